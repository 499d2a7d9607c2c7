// Typing and text insertion in the editing data, and RVF read in at the caret. Every case checks
// the invariants, the layout against a fresh format, and that Undo gives back the RVF bytes from
// before and Redo those from after.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EditTestDocs.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVNote.h"
#include "RVTabItem.h"
#include "SysUtils.h"

namespace {

Integer& GTypingBeeps = TBeepCounter::Count();

enum : Integer { tsNoModify = 7 };

// The document in a short notation: "¶" between paragraphs, "|" between items, "⏎" before an
// item that starts a line, "[pb]" a page break before, "[m]" a list marker, "[tab]" a tab;
// text in quotes with ":n" for a text style other than 0.
std::string Notation(TCustomRVData& D) {
  std::string r;
  for (Integer i = 0; i < D.ItemCount(); ++i) {
    TCustomRVItemInfo* item = D.GetItem(i);
    if (i > 0) r += item->SameAsPrev() ? "|" : item->BR() ? "|⏎" : "¶";
    if (item->PageBreakBefore()) r += "[pb]";
    if (item->StyleNo >= 0) {
      r += "\"" + UnicodeToUTF8(item->ItemText) + "\"";
      if (item->StyleNo != 0) r += ":" + std::to_string(item->StyleNo);
    } else if (item->StyleNo == -11) {
      r += "[m]";
    } else if (item->StyleNo == -12) {
      r += "[tab]";
    } else if (item->StyleNo == -3) {
      r += "[pic]";
    } else {
      r += "#";
    }
  }
  return r;
}

class TextInsertTest : public ::testing::Test {
 public:
  TextInsertTest() { PrepareEditStyleWithProtectedText(Style); }

  TBeepCounter Beeps;
  TRVStyle Style;
  TEditTestControl Control{&Style};
  TRVEditRVData& D() { return *Control.Data; }

  TCustomRVItemInfo* Text(const std::u16string& s, Integer ParaNo = -1, Integer StyleNo = 0) {
    D().AddNL(s, StyleNo, ParaNo);
    return D().GetItem(D().ItemCount() - 1);
  }
  void Marker() {
    D().AddItem(u"", std::make_unique<TRVMarkerItemInfo>(&D(), 0, 0, 1, false));
    D().GetItem(D().ItemCount() - 1)->ParaNo = 0;
  }
  void Caret(Integer ItemNo, Integer Offs) { PlaceCaretAt(D(), ItemNo, Offs); }

  // What went wrong with the document right after an edit ("" when nothing): its invariants and
  // its layout against a fresh format. The fresh format moves the caret: it is put back.
  std::string Consistent() {
    const Integer itemNo = D().GetCurItemNo(), offs = D().GetOffsetInCurItem();
    std::string fault = DocInvariantFault(D()) + LayoutFault(D());
    if (itemNo >= 0 && itemNo < D().ItemCount()) {
      const Integer para = D().FCurParaStyleNo;
      Caret(itemNo, offs);
      D().FCurParaStyleNo = para;
    }
    return fault;
  }

  // Edit as one insertion step (the editor opens it), then Undo and Redo checked by RVF bytes
  // and layout; the document is left as after the edit.
  std::string InsertStep(const std::function<void()>& Edit) {
    std::string o;
    D().RedoList->Clear();
    const std::string before = SaveRVFText(D());
    const Integer steps = D().UndoList->Count();
    D().BeginUndoSequence(rvutInsert, true);
    Edit();
    D().EndUndoSequence();
    D().UndoDest = udNone;
    CaretItemNo = D().GetCurItemNo();
    CaretOffs = D().GetOffsetInCurItem();
    o += Consistent();
    const std::string after = SaveRVFText(D());
    if (D().UndoList->Count() != steps + 1) return o + "not one step; ";
    D().UndoList->Undo(&D());
    if (SaveRVFText(D()) != before) o += "undo differs; ";
    o += Consistent();
    D().RedoList->Redo(&D());
    if (SaveRVFText(D()) != after) o += "redo differs; ";
    o += Consistent();
    return o;
  }
  // The caret right after the last InsertStep's edit.
  Integer CaretItemNo = -1, CaretOffs = -1;
};

// ---------------------------------------------------------------------------------------------
// Typing

TEST_F(TextInsertTest, TypedCharactersFormOneStepUndoneOneByOne) {
  Text(u"", 0);
  Control.FormatNow();
  Caret(0, 1);
  for (Char ch : std::u16string(u"abc")) {
    D().KeyPress(ch);
    EXPECT_EQ(Consistent(), "");
  }
  EXPECT_EQ(Notation(D()), "\"abc\"");
  ASSERT_EQ(D().UndoList->Count(), 1);
  EXPECT_EQ(D().UndoList->CurrentUndoType(), rvutTyping);
  EXPECT_EQ(D().GetOffsetInCurItem(), 4);
  for (const char* expected : {"\"ab\"", "\"a\"", "\"\""}) {
    D().UndoList->Undo(&D());
    EXPECT_EQ(Notation(D()), expected);
    EXPECT_EQ(Consistent(), "");
  }
  for (Integer n = 0; n < 3; ++n) D().RedoList->Redo(&D());
  EXPECT_EQ(Notation(D()), "\"abc\"");
  EXPECT_EQ(Consistent(), "");
  EXPECT_EQ(Control.ChangeCalls, 3);
}

TEST_F(TextInsertTest, TypingChoosesItsItem) {
  struct TCase {
    const char* Name;
    std::function<void(TextInsertTest&)> Build;  // builds, formats, places the caret and style
    const char16_t* Typed;
    const char* Expected;
    Integer Steps;  // undo steps after typing
    Integer Beeps;
  };
  const std::vector<TCase> cases = {
      {"another current style between letters makes a new item and step",
       [](TextInsertTest& t) {
         t.Text(u"", 0);
         t.Control.FormatNow();
         t.Caret(0, 1);
       },
       u"ab", "\"a\"|\"b\":1", 2, 0},
      {"at an item's end the next item of the current style takes the text",
       [](TextInsertTest& t) {
         t.Text(u"ab", 0, 1);
         t.D().AddNL(u"cd", 0, -1);
         t.Control.FormatNow();
         t.Caret(0, 3);
         t.D().FCurTextStyleNo = 0;
       },
       u"x", "\"ab\":1|\"xcd\"", 1, 0},
      {"inside a modify-protected item nothing is typed",
       [](TextInsertTest& t) {
         t.Text(u"abcd", 0, tsNoModify);
         t.Control.FormatNow();
         t.Caret(0, 3);
         t.D().FCurTextStyleNo = tsNoModify;
       },
       u"x", "\"abcd\":7", 0, 1},
      {"at a modify-protected item's edge a new item starts",
       [](TextInsertTest& t) {
         t.Text(u"abcd", 0, tsNoModify);
         t.Control.FormatNow();
         t.Caret(0, 5);
         t.D().FCurTextStyleNo = tsNoModify;
       },
       u"x", "\"abcd\":7|\"x\":7", 1, 0},
      {"an empty line takes the current paragraph style with its first character",
       [](TextInsertTest& t) {
         t.Text(u"", 0);
         t.Control.FormatNow();
         t.Caret(0, 1);
         t.D().FCurParaStyleNo = 2;
       },
       u"q", "\"q\"", 1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    c.Build(*this);
    const std::string before = SaveRVFText(D());
    GTypingBeeps = 0;
    const std::u16string typed = c.Typed;
    for (size_t i = 0; i < typed.size(); ++i) {
      // The second letter of the first case comes in another style.
      if (i == 1) D().FCurTextStyleNo = 1;
      D().KeyPress(typed[i]);
    }
    EXPECT_EQ(Notation(D()), c.Expected);
    EXPECT_EQ(Consistent(), "");
    EXPECT_EQ(D().UndoList->Count(), c.Steps);
    EXPECT_EQ(GTypingBeeps, c.Beeps);
    while (D().UndoList->Count() > 0) D().UndoList->Undo(&D());
    EXPECT_EQ(SaveRVFText(D()), before);
    EXPECT_EQ(Consistent(), "");
  }
}

TEST_F(TextInsertTest, TypingWithoutUndoRecordsNothing) {
  Text(u"ab", 0);
  Control.FormatNow();
  Caret(0, 3);
  D().UndoList->SetLimit(0);
  D().KeyPress(u'c');
  D().InsertTextTyping(u"de");
  EXPECT_EQ(Notation(D()), "\"abcde\"");
  EXPECT_EQ(D().UndoList->Count(), 0);
  EXPECT_EQ(Consistent(), "");
}

// ---------------------------------------------------------------------------------------------
// Text with breaks

TEST_F(TextInsertTest, InsertedTextIsCutIntoItemsAndParagraphs) {
  struct TCase {
    std::u16string Inserted;
    const char* Expected;
    Integer SpacesInTab = 0;
  };
  const std::vector<TCase> cases = {
      {u"a\r\nb", "\"xa\"¶\"by\""},
      {u"a\n\rb", "\"xa\"¶\"by\""},
      {u"a\r\rb", "\"xa\"¶\"\"¶\"by\""},
      {u"a\vb", "\"xa\"|⏎\"by\""},
      {u"a\u2028b", "\"xa\"|⏎\"by\""},
      {u"a\fb", "\"xa\"¶[pb]\"by\""},
      {u"a\u2029b", "\"xa\"¶\"by\""},
      {std::u16string(u"a\0b", 3), "\"xa?by\""},
      {u"\t", "\"x\"|[tab]|\"y\""},
      {u"\t", "\"x    y\"", 4},
      {u"\uFEFFab", "\"xaby\""},
      {u"a\r\n", "\"xa\"¶\"y\""},
  };
  for (const TCase& c : cases) {
    const std::u16string& inserted = c.Inserted;
    SCOPED_TRACE(c.Expected);
    D().Clear();
    Style.SetSpacesInTab(c.SpacesInTab);
    Text(u"xy", 0);
    Control.FormatNow();
    Caret(0, 2);
    EXPECT_EQ(InsertStep([&] { D().InsertTextW(inserted, false, false); }), "");
    EXPECT_EQ(Notation(D()), c.Expected);
    if (c.SpacesInTab == 0 && inserted == u"\t") {
      auto* tab = dynamic_cast<TRVTabItemInfo*>(D().GetItem(1));
      ASSERT_NE(tab, nullptr);
      EXPECT_EQ(tab->FTextStyleNo, D().FCurTextStyleNo);
    }
  }
  Style.SetSpacesInTab(0);
}

TEST_F(TextInsertTest, NewParagraphsInsideAListGetMarkerCopies) {
  Marker();
  Text(u"a", -1);
  Control.FormatNow();
  Caret(1, 2);
  EXPECT_EQ(InsertStep([&] { D().InsertTextW(u"b\r\nc\r\nd", false, false); }), "");
  EXPECT_EQ(Notation(D()), "[m]|\"ab\"¶[m]|\"c\"¶[m]|\"d\"");
  // The caret after the text.
  EXPECT_EQ(CaretItemNo, 5);
  EXPECT_EQ(CaretOffs, 2);
}

TEST_F(TextInsertTest, CaretBeforeAndTagsOfInsertedText) {
  Text(u"xy", 0);
  Control.FormatNow();
  Caret(0, 2);
  D().FCurTag = u"t";
  D().FCurTagStyleNo = 1;
  D().FCurTextStyleNo = 1;
  EXPECT_EQ(InsertStep([&] { D().InsertTextW(u"ab\ncd", true, true); }), "");
  EXPECT_EQ(Notation(D()), "\"x\"|\"ab\":1¶\"cd\":1|\"y\"");
  EXPECT_EQ(D().GetItem(1)->Tag(), u"t");
  EXPECT_EQ(D().GetItem(2)->Tag(), u"t");
  // Before the text: the start of "ab" shows as the end of "x".
  EXPECT_EQ(CaretItemNo, 0);
  EXPECT_EQ(CaretOffs, 2);
}

// ---------------------------------------------------------------------------------------------
// Streams and files

TEST_F(TextInsertTest, StreamsAndFiles) {
  Text(u"", 0);
  Control.FormatNow();
  Caret(0, 1);
  // An odd number of UTF-16 bytes.
  TRVMemoryStream odd;
  odd.WriteBuffer("a\0b", 3);
  odd.SetPosition(0);
  EXPECT_THROW(D().InsertTextFromStreamW(odd, false), EVazeVedaError);
  const std::string dir = ::testing::TempDir();
  const std::string oddFile = dir + "odd-utf16.txt";
  std::ofstream(oddFile, std::ios::binary).write("a\0b", 3);
  EXPECT_FALSE(D().InsertTextFromFileW(UTF8ToUnicode(oddFile), false));
  EXPECT_FALSE(D().InsertTextFromFile(UTF8ToUnicode(dir + "no-such-file.txt"), false, false, 1252));
  EXPECT_EQ(Notation(D()), "\"\"");
  // OEM bytes, with a NUL.
  const std::string oemFile = dir + "oem.txt";
  std::ofstream(oemFile, std::ios::binary).write("\x82\0x", 3);
  EXPECT_EQ(InsertStep([&] { EXPECT_TRUE(D().InsertTextFromFile(UTF8ToUnicode(oemFile), true, false, 1252)); }), "");
  EXPECT_EQ(Notation(D()), "\"é?x\"");
  // UTF-16 with a byte-order mark.
  TRVMemoryStream wide;
  wide.WriteBuffer(u"\uFEFFz", 4);
  wide.SetPosition(0);
  EXPECT_EQ(InsertStep([&] { EXPECT_TRUE(D().InsertTextFromStreamW(wide, false)); }), "");
  EXPECT_EQ(Notation(D()), "\"é?xz\"");
  std::remove(oddFile.c_str());
  std::remove(oemFile.c_str());
}

// ---------------------------------------------------------------------------------------------
// RVF at the caret

class RVFInsertTest : public TextInsertTest {
 public:
  // The RVF of a document of two paragraphs "PQ" and "RS".
  std::string TwoParagraphs() {
    TEditTestControl source(&Style);
    source.Data->AddNL(u"PQ", 0, 0);
    source.Data->AddNL(u"RS", 0, 0);
    // As text, with the styles: its lines can be damaged one by one.
    return SaveRVFText(*source.Data);
  }
  bool InsertRVF(const std::string& Bytes) {
    TRVMemoryStream stream;
    stream.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
    stream.SetPosition(0);
    return D().InsertRVFFromStreamEd_(stream);
  }
};

TEST_F(RVFInsertTest, TwoParagraphsMergeAtBothEndsInOneStep) {
  Text(u"abcd", 0);
  Control.FormatNow();
  Caret(0, 3);
  const std::string rvf = TwoParagraphs();
  const std::string before = SaveRVFText(D());
  ASSERT_TRUE(InsertRVF(rvf));
  D().EndUndoSequence();
  D().UndoDest = udNone;
  EXPECT_EQ(Notation(D()), "\"abPQ\"¶\"RScd\"");
  EXPECT_EQ(D().GetCurItemNo(), 1);
  EXPECT_EQ(D().GetOffsetInCurItem(), 3);
  EXPECT_EQ(Consistent(), "");
  ASSERT_EQ(D().UndoList->Count(), 1);
  EXPECT_EQ(D().UndoList->CurrentUndoType(), rvutInsert);
  const std::string after = SaveRVFText(D());
  D().UndoList->Undo(&D());
  EXPECT_EQ(SaveRVFText(D()), before);
  EXPECT_EQ(Consistent(), "");
  D().RedoList->Redo(&D());
  EXPECT_EQ(SaveRVFText(D()), after);
  EXPECT_EQ(Consistent(), "");
}

// Reading a note in recounts only from it: a note before the caret keeps the layout of its line,
// and the insertion's partial format matches a fresh one. Its text style changed after it was
// first measured; the document formatted since measures it in the style as it is now.
TEST_F(RVFInsertTest, NoteReadInLeavesTheLayoutOfEarlierNotes) {
  Text(u"ab", 0, 2);
  D().AddItem(u"", NewFootnoteItem(D(), u"first", 0, true));
  Text(u"cd", 0, 2);
  Text(u"ef", 0, 2);
  Text(u"gh", 0, 2);
  Control.FormatNow();
  // The note's style grows after it was measured; the plain text does not use that style.
  Style.TextStyles()->GetItem(0)->SetSize(40);
  Control.FormatNow();
  ASSERT_EQ(Consistent(), "");
  TEditTestControl source(&Style);
  source.Data->AddNL(u"x", 2, 0);
  source.Data->AddItem(u"", NewFootnoteItem(*source.Data, u"second", 0, true));
  const std::string rvf = SaveRVFText(*source.Data);
  Caret(3, 3);
  ASSERT_TRUE(InsertRVF(rvf));
  D().EndUndoSequence();
  EXPECT_EQ(Notation(D()), "\"ab\":2¶#¶\"cd\":2¶\"efx\":2¶#¶\"gh\":2");
  EXPECT_EQ(static_cast<TRVFootnoteItemInfo*>(D().GetItem(4))->Text(), u"2");
  EXPECT_EQ(Consistent(), "");
}

// A fragment that ends with a break, read in before an empty text that goes on with a picture on
// the caret's line: the break takes the empty text, and the picture, which cannot go on in a line
// after a break, starts a paragraph (as a reader of the saved file makes it one).
TEST_F(RVFInsertTest, WhatFollowsABreakReadInStartsAParagraph) {
  Text(u"ab", 0);
  Text(u"", -1, 1);
  D().AddItem(u"", NewPictureItem(D(), 20, 10, -1, true));
  Control.FormatNow();
  TEditTestControl source(&Style);
  source.Data->AddNL(u"PQ", 0, 0);
  source.Data->AddBreak();
  const std::string rvf = SaveRVFText(*source.Data);
  Caret(0, 3);
  EXPECT_EQ(InsertStep([&] { EXPECT_TRUE(InsertRVF(rvf)); }), "");
  EXPECT_EQ(Notation(D()), "\"abPQ\"¶#¶[pic]");
}

TEST_F(RVFInsertTest, DamagedStreamsAreRefusedAndChangeNothing) {
  const std::string good = TwoParagraphs();
  // A truncated stream, one cut inside the first text's line, a damaged count, and bytes that
  // are no RVF at all.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"truncated", good.substr(0, good.size() * 2 / 3)},
      {"cut in the header", good.substr(0, 12)},
      {"a damaged text line", [&] {
         std::string s = good;
         const size_t p = s.rfind("5200");
         s.replace(p, 4, "52Z0");
         return s;
       }()},
      {"not RVF", std::string("-8 1 3\r\n\x01\x02garbage")},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    D().Clear();
    Text(u"abcd", 0);
    Text(u"ef", 1);
    Control.FormatNow();
    // A selection is deleted first, as the editor does, inside the insertion's step.
    Caret(0, 2);
    D().SetSelectionBounds(0, 2, 1, 2);
    const Integer steps = D().UndoList->Count();
    D().BeginUndoSequence(rvutInsert, true);
    D().SetUndoGroupMode(true);
    D().MarkInsertionStart();
    const std::string before = SaveRVFText(D());
    D().DeleteSelection_();
    GTypingBeeps = 0;
    EXPECT_FALSE(InsertRVF(bytes));
    D().SetUndoGroupMode(false);
    D().EndUndoSequence();
    D().UndoDest = udNone;
    EXPECT_EQ(GTypingBeeps, 1);
    EXPECT_EQ(SaveRVFText(D()), before);
    EXPECT_EQ(D().UndoList->Count(), steps);
    Integer a, ao, b, bo;
    D().GetSelectionBounds(a, ao, b, bo, true);
    EXPECT_EQ(std::vector<Integer>({a, ao, b, bo}), std::vector<Integer>({0, 2, 1, 2}));
    EXPECT_EQ(Consistent(), "");
  }
}

}  // namespace
