// Enter, Delete and Backspace in the editing document. Every case presses one key at a caret and
// checks the document (paragraphs, lines, items), the caret, the beeps, the invariants, the layout
// against a fresh format and how often the whole document was formatted; a change must be one
// undo step whose Undo gives back the RVF bytes from before and whose Redo those from after, a
// refusal must leave the bytes and the undo list as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestDocs.h"
#include "RVFontInfo.h"

namespace enter_delete_keys {

// The beep hook is a plain function pointer, so its lambda can't capture a fixture and the count
// has to live at namespace scope. Press sets it to zero just before the key.
Integer GBeeps = 0;

// These are indexes into the style sheet, valid only while PrepareEditStyle leaves seven text
// styles (0 to 6). Their order has to match the protections array in the constructor, whose first
// entry becomes style 7.
enum : Integer { tsDeleteProtect = 7, tsModifyProtect, tsSticking, tsEmptyWidth, tsParaStartProtect, tsLink, tsNext };
// Paragraph styles 0 to 5 must exist beforehand; the three names follow the order of the Add calls
// in the constructor.
enum : Integer { psReadOnly = 6, psNoReturns, psWithNext };
enum : Integer { lsNumbered = 1 };

// A case builds a document with Text, Line, Marker and Break, places the caret with Caret, and
// hands a key to Press, which measures its effects; RunCases compares these with the expected
// Shape. A fresh fixture per test gives each test its own style sheet and document.
class KeysTest : public ::testing::Test {
 public:
  KeysTest() {
    // The number -11 is also the StyleNo by which Shape recognises a list marker.
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareEditStyle(Style);
    // One entry per ts constant, in enum order. Entries 3, 5 and 6 are empty because those styles
    // get their special property after the loop.
    const TRVProtectOptions protections[] = {TRVProtectOptions{rvprDeleteProtect}, TRVProtectOptions{rvprModifyProtect},
                                             TRVProtectOptions{rvprSticking}, TRVProtectOptions{},
                                             TRVProtectOptions{rvprParaStartProtect}, TRVProtectOptions{},
                                             TRVProtectOptions{}};
    for (const TRVProtectOptions& p : protections) {
      TFontInfo* fi = Style.TextStyles()->Add();
      // Each new style starts as a copy of style 0, so it differs from plain text just in what is
      // set afterwards. The protection has to follow the copy, which would otherwise overwrite it.
      fi->Assign(Style.TextStyles()->GetItem(0));
      fi->SetProtection(p);
    }
    Style.TextStyles()->GetItem(tsEmptyWidth)->SetEmptyWidth(12);
    Style.TextStyles()->GetItem(tsLink)->SetJump(true);
    Style.TextStyles()->GetItem(tsNext)->SetNextStyleNo(2);
    // The order of these three Add calls gives the styles their numbers 6, 7 and 8; inserting
    // another one between them would shift the ps constants.
    Style.ParaStyles()->Add()->SetOptions(TRVParaOptions{rvpaoReadOnly});
    Style.ParaStyles()->Add()->SetOptions(TRVParaOptions{rvpaoDoNotWantReturns});
    Style.ParaStyles()->Add()->SetNextParaNo(2);
    TRVListLevel* level = Style.ListStyles()->Add()->Levels()->Add();
    level->SetListType(rvlstDecimal);
    level->SetFormatString(u"%0:s.");
    level->SetLeftIndent(24);
    Style.SetUseSound(true);
    // The hook is global, so the former one is kept here and put back by the destructor.
    oldBeep = RVBeepHook;
    RVBeepHook = [] { ++GBeeps; };
  }
  ~KeysTest() override {
    RVBeepHook = oldBeep;
    // EnterKeepsEmptyListItemsWhenAsked turns this global flag on and relies on the reset here,
    // which also runs when the test fails.
    RVEnterKeepsEmptyListItems = false;
  }

  void (*oldBeep)() = nullptr;
  // Declared before Control, which takes its address: members are built in this order and
  // destroyed in reverse, so the style sheet outlives the control using it.
  TRVStyle Style;
  TEditTestControl Control{&Style};
  TRVEditRVData& D() { return *Control.Data; }

  // ---- building
  TCustomRVItemInfo* Text(const std::u16string& s, Integer ParaNo = 0, Integer StyleNo = 0) {
    // Note the swapped order: Text takes the paragraph before the text style, AddNL the style
    // first. ParaNo -1 continues the paragraph of the item before; another value starts a new one.
    // The last item is returned, so s should hold a single line.
    D().AddNL(s, StyleNo, ParaNo);
    return D().GetItem(D().ItemCount() - 1);
  }
  // A new line of the paragraph.
  TCustomRVItemInfo* Line(const std::u16string& s, Integer StyleNo = 0) {
    // Adding with -1 puts the item into the current paragraph. Clearing the same-as-previous
    // option then makes it start a line, and the BR flag makes that start a line break instead of
    // a new paragraph.
    TCustomRVItemInfo* item = Text(s, -1, StyleNo);
    item->ExcludeOption(rvioSameAsPrev);
    item->SetBR(true);
    return item;
  }
  // The marker begins a paragraph, so the text of the list item must be added after it with ParaNo
  // -1.
  void Marker(Integer ListNo = lsNumbered, Integer ParaNo = 0) {
    D().AddItem(u"", std::make_unique<TRVMarkerItemInfo>(&D(), ListNo, 0, 1, false));
    D().GetItem(D().ItemCount() - 1)->ParaNo = ParaNo;
  }
  void Break() { D().AddBreak(); }
  void Checkpoint(Integer ItemNo, bool Persistent) {
    D().SetCheckpointInfo(ItemNo, u"", u"cp", false);
    D().GetItem(ItemNo)->Checkpoint()->Persistent = Persistent;
  }
  // Text offsets count from 1: in "abc", 1 is before the "a" and 4 after the "c". For other items
  // 0 is before and 1 after, as the full-width item cases show.
  void Caret(Integer ItemNo, Integer Offs) {
    // The caret is kept as a draw item and an offset in it, so the document must be formatted
    // before the item position can be translated.
    Control.FormatNow();
    Integer di = -1, dOffs = 0;
    D().Item2DrawItem(ItemNo, Offs, di, dOffs, rvdpBetterBelow);
    D().CaretDrawItemNo = di;
    D().OnChangeCaretLine(dOffs - 2);
    D().ChangeCaret(false, false, true);
    // The current styles are set by hand to those of the item at the caret. Items with a negative
    // StyleNo have no text style, so the current one stays. A case that wants another current
    // style must set it after calling Caret.
    D().FCurParaStyleNo = D().GetItem(ItemNo)->ParaNo;
    if (D().GetItem(ItemNo)->StyleNo >= 0) D().FCurTextStyleNo = D().GetItem(ItemNo)->StyleNo;
  }

  // The document in short: items joined by "|", "¶" before a paragraph, "⏎" before a line
  // break, "[pb]" before an item with a page break, "[m]" a list marker, "#" another object.
  std::string Shape() {
    std::string r;
    for (Integer i = 0; i < D().ItemCount(); ++i) {
      TCustomRVItemInfo* item = D().GetItem(i);
      if (i > 0) r += item->SameAsPrev() ? "|" : item->BR() ? "\u23CE" : "\u00B6";
      if (item->PageBreakBefore()) r += "[pb]";
      if (item->StyleNo == -11)
        r += "[m]";
      else if (item->StyleNo < 0)
        r += "#";
      else
        for (Char ch : item->ItemText) r += ch < 0x80 ? char(ch) : '?';
    }
    return r;
  }

  // ---- one key as the editor presses it
  struct TOutcome {
    bool Result = false;
    std::string Fault;
    Int64 FullFormats = 0;
    Integer Beeps = 0;
    Integer CaretItemNo = -1, CaretOffs = -1;
    // The current styles right after the key (the checks below format afresh and move the caret).
    Integer CurTextStyleNo = -1, CurParaStyleNo = -1;
    bool Recorded = false;
  };
  TOutcome Last;
  // Runs the key once and collects what it did. The order matters: bytes, step count and format
  // count are taken before the key, the caret, styles and counts right after it, and the replay
  // comes last because it alters the document state being measured.
  TOutcome Press(const std::function<bool()>& Key) {
    TOutcome r;
    std::string& o = r.Fault;
    // Redo steps left by an earlier case must not be mistaken for those of this key.
    D().RedoList->Clear();
    const std::string before = SaveRVFText(D());
    const Integer steps = D().UndoList->Count();
    // Kept to notice a key that adds no step but still alters the newest one, which the step count
    // alone would not show.
    const TRVUndoType undoType = D().UndoList->CurrentUndoType();
    const Int64 formats = RVGetFullFormatCount();
    GBeeps = 0;
    r.Result = Key();
    r.CaretItemNo = D().GetCurItemNo();
    r.CaretOffs = D().GetOffsetInCurItem();
    r.CurTextStyleNo = D().FCurTextStyleNo;
    r.CurParaStyleNo = D().FCurParaStyleNo;
    // Read before EditReplayFault, so that formatting done by the check is not charged to the key.
    r.FullFormats = RVGetFullFormatCount() - formats;
    r.Beeps = GBeeps;
    // A group left open would make later changes join this key's step.
    if (D().UndoList->GroupModeCount != 0) o += "group mode left on; ";
    D().UndoDest = udNone;
    const Integer recorded = D().UndoList->Count() - steps;
    if (recorded == 0 && D().UndoList->CurrentUndoType() != undoType) o += "the newest undo step changed; ";
    if (recorded > 1) o += "more than one undo step; ";
    r.Recorded = recorded > 0;
    std::string after;
    // At most one step is replayed; a larger count has already been reported as a fault. The call
    // also fills in the bytes after the key, which the next check needs.
    o += EditReplayFault(D(), before, std::min<Integer>(recorded, 1), "the key", &after);
    // A recorded step with equal bytes on both sides would cost the user an Undo that visibly does
    // nothing.
    if (r.Recorded && after == before) o += "a step that changes nothing; ";
    return r;
  }

  // Expected doubles as the choice of outcome: empty means refused. A key that quietly does
  // nothing has to name the unchanged shape instead, and a result that is an empty document can't
  // be expressed.
  struct TCase {
    const char* Name;
    std::function<void(KeysTest&)> Build;  // builds the document and puts the caret
    std::function<bool(KeysTest&)> Key;
    std::string Expected;                  // the shape after the key ("" : unchanged, refused)
    Integer CaretItemNo = -1, CaretOffs = -1;  // -1: not checked
    std::function<void(KeysTest&)> Check = nullptr;
    // Zero by default: an ordinary key must get by without formatting the whole document. The
    // cases that remove a page break ask for 1.
    Int64 FullFormats = 0;
  };
  // Runs the cases one after another on the same document object, cleared in between. The trace
  // puts the case name into each failure message.
  void RunCases(const std::vector<TCase>& Cases) {
    for (const TCase& c : Cases) {
      SCOPED_TRACE(c.Name);
      D().Clear();
      c.Build(*this);
      const std::string before = Shape();
      // The outcome is also stored in Last, so that a Check function, which receives just the
      // fixture, can read the styles as they were right after the key.
      const TOutcome r = Last = Press([&] { return c.Key(*this); });
      EXPECT_EQ(r.Fault, "") << DescribeItems(D());
      EXPECT_EQ(r.FullFormats, c.FullFormats);
      if (c.Expected.empty()) {
        // Refused: one beep, nothing changed or recorded.
        EXPECT_FALSE(r.Result);
        EXPECT_EQ(r.Beeps, 1);
        EXPECT_FALSE(r.Recorded);
        EXPECT_EQ(Shape(), before);
        // Caret and Check are skipped for refusals, so a refused key's caret needs a test of its
        // own.
        continue;
      }
      EXPECT_EQ(r.Beeps, 0);
      EXPECT_EQ(Shape(), c.Expected) << DescribeItems(D());
      if (c.CaretItemNo >= 0) {
        EXPECT_EQ(r.CaretItemNo, c.CaretItemNo);
        EXPECT_EQ(r.CaretOffs, c.CaretOffs);
      }
      if (c.Check) c.Check(*this);
    }
  }
};

// The flag is captured by value, since the returned key runs after this function has ended.
auto Backspace(bool Ctrl = false) {
  return [Ctrl](KeysTest& t) { return t.D().OnBackSpacePress_(Ctrl, false, 0, false); };
}
auto Delete(bool Ctrl = false) {
  return [Ctrl](KeysTest& t) { return t.D().OnDeletePress_(Ctrl, false); };
}
auto Enter(bool Shift = false) {
  return [Shift](KeysTest& t) { return t.D().OnEnterPress_(Shift, false); };
}

// ---------------------------------------------------------------------------------------------
// Character and word lengths

TEST_F(KeysTest, CharactersAndWordsGoWhole) {
  // In the first case "ab cd  " has 7 characters and the caret is at 8, the end. The two spaces
  // and "cd" go together, 4 characters, which leaves the caret at 4. The surrogate pair takes two
  // units: from offset 4 to 2.
  RunCases({
      {"Ctrl+Backspace after a word and two spaces", [](KeysTest& t) { t.Text(u"ab cd  "); t.Caret(0, 8); },
       Backspace(true), "ab ", 0, 4},
      {"Ctrl+Backspace after a full stop", [](KeysTest& t) { t.Text(u"cd."); t.Caret(0, 4); }, Backspace(true), "cd"},
      {"Backspace after a surrogate pair", [](KeysTest& t) { t.Text(u"x\U0001F600"); t.Caret(0, 4); }, Backspace(),
       "x", 0, 2},
      {"Ctrl+Delete before a word, two spaces and a word", [](KeysTest& t) { t.Text(u"ab  cd"); t.Caret(0, 1); },
       Delete(true), "cd", 0, 1},
      {"Delete before a combining sequence", [](KeysTest& t) { t.Text(u"e\u0301x"); t.Caret(0, 1); }, Delete(), "x",
       0, 1},
      {"Delete inside a word", [](KeysTest& t) { t.Text(u"abc"); t.Caret(0, 2); }, Delete(), "ac", 0, 2},
  });
  // The counts themselves.
  TRVEditRVData& d = D();
  // Positions here count the characters before the caret from 0, unlike caret offsets. The letter
  // and its two combining marks go as one, hence 3.
  EXPECT_EQ(d.GetBackspaceLength(u"a\u0301\u0302", 3, false, true, 0), 3);
  // With 2 as the last argument the answer is 2, though the word before position 7, "def", has
  // three characters.
  EXPECT_EQ(d.GetBackspaceLength(u"abc def", 7, true, false, 2), 2);
  EXPECT_EQ(d.GetForwardWordLength(u"ab", 1), 1);
  // Two full stops and the two spaces after them make 4; the "x" stays.
  EXPECT_EQ(d.GetForwardWordLength(u"..  x", 0), 4);
}

// ---------------------------------------------------------------------------------------------
// Backspace

TEST_F(KeysTest, BackspaceAtLineStartsAndItems) {
  RunCases({
      {"at the start of a list item the marker goes",
       [](KeysTest& t) {
         // The items are marker, "a", marker, "b". Removing the second marker moves "b" from index
         // 3 to 2, and it remains a paragraph of its own.
         t.Marker();
         t.Text(u"a", -1);
         t.Marker();
         t.Text(u"b", -1);
         t.Caret(3, 1);
       },
       Backspace(), "[m]|a\u00B6b", 2, 1},
      {"a second Backspace joins the paragraph to the one before",
       [](KeysTest& t) {
         // Both texts have style 0, so they merge into item 1 with the caret between them, at
         // offset 2. The joined paragraph keeps the style of the upper one, 0, not the 3 of the
         // lower.
         t.Marker();
         t.Text(u"a", -1);
         t.Text(u"b", 3);
         t.Caret(2, 1);
       },
       Backspace(), "[m]|ab", 1, 2,
       [](KeysTest& t) { EXPECT_EQ(t.D().GetItem(1)->ParaNo, 0); }},
      {"a page break before the paragraph goes alone (the whole document is formatted)",
       [](KeysTest& t) {
         t.Text(u"a");
         t.Text(u"b")->SetPageBreakBefore(true);
         t.Caret(1, 1);
       },
       Backspace(), "a\u00B6b", 1, 1, nullptr, 1},
      {"a page break at the start of the document",
       [](KeysTest& t) {
         t.Text(u"a")->SetPageBreakBefore(true);
         t.Caret(0, 1);
       },
       Backspace(), "a", 0, 1, nullptr, 1},
      {"next to a full-width item the caret only moves",
       [](KeysTest& t) {
         // The shape stays the same and the caret goes from the start of "b" to behind the
         // full-width item, offset 1 of item 1.
         t.Text(u"a");
         t.Break();
         t.Text(u"b");
         t.Caret(2, 1);
       },
       Backspace(), "a\u00B6#\u00B6b", 1, 1},
      {"the only text of a paragraph leaves an empty item of the current style with its checkpoint",
       [](KeysTest& t) {
         t.Text(u"x");
         t.Text(u"c");
         t.Checkpoint(1, false);
         t.Caret(1, 2);
         // Set after Caret, which would have reset it to the item's style 0. The emptied item must
         // take this style 2.
         t.D().FCurTextStyleNo = 2;
       },
       Backspace(), "x\u00B6", 1, 1,
       [](KeysTest& t) {
         EXPECT_EQ(t.D().GetItem(1)->StyleNo, 2);
         EXPECT_NE(t.D().GetItem(1)->Checkpoint(), nullptr);
       }},
      {"the last character of an item shown with a width when empty leaves the item",
       [](KeysTest& t) {
         // The item survives empty, as the trailing "|" shows, and the caret is expected at offset
         // 2, where an ordinary empty text has it at 1.
         t.Text(u"x");
         t.Text(u"a", -1, tsEmptyWidth);
         t.Caret(1, 2);
       },
       Backspace(), "x|", 1, 2},
      {"an empty paragraph goes",
       [](KeysTest& t) {
         t.Text(u"a");
         t.Text(u"");
         t.Caret(1, 1);
       },
       Backspace(), "a", 0, 2},
      {"an empty line above goes",
       [](KeysTest& t) {
         // The caret is at the start of "b", yet it is the empty paragraph above that disappears;
         // "b" is not joined to "a" and just moves up to index 1.
         t.Text(u"a");
         t.Text(u"");
         t.Text(u"b", 2);
         t.Caret(2, 1);
       },
       Backspace(), "a\u00B6b", 1, 1},
      {"a line break joins its line to the one before",
       [](KeysTest& t) {
         // The text styles differ (1 and 0), so the joined line keeps two items and the caret goes
         // to the end of the first.
         t.Text(u"a", 0, 1);
         t.Line(u"b");
         t.Caret(1, 1);
       },
       Backspace(), "a|b", 0, 2},
      {"a picture goes; the texts around it merge",
       [](KeysTest& t) {
         // The picture stands between two texts of the same style and paragraph. Once it is gone
         // they become one item, with the caret where it was.
         t.Text(u"a");
         t.D().AddItem(u"", NewPictureItem(t.D(), 20, 10, -1, true));
         t.Text(u"b", -1);
         t.Caret(1, 1);
       },
       Backspace(), "ab", 0, 2},
      {"at the start of the document without a page break nothing happens",
       [](KeysTest& t) {
         // Expected names the unchanged shape because this is no refusal: RunCases then demands
         // silence, where an empty Expected would demand one beep.
         t.Text(u"a");
         t.Caret(0, 1);
       },
       [](KeysTest& t) { return !t.D().OnBackSpacePress_(false, false, 0, false); }, "a"},
  });
}

TEST_F(KeysTest, RefusedBackspacesChangeNothing) {
  RunCases({
      {"joining a paragraph that holds a persistent checkpoint",
       [](KeysTest& t) {
         // Joining would remove the paragraph start that carries the checkpoint, and a persistent
         // one must not be lost that way; compare the ordinary checkpoint above, which survives on
         // the emptied item.
         t.Text(u"abc");
         t.Text(u"def", 1);
         t.Checkpoint(1, true);
         t.Caret(1, 1);
       },
       Backspace(), ""},
      {"a character of a modify-protected text",
       [](KeysTest& t) {
         t.Text(u"abc", 0, tsModifyProtect);
         t.Caret(0, 3);
       },
       Backspace(), ""},
      {"in a read-only paragraph",
       [](KeysTest& t) {
         t.Text(u"abc", psReadOnly);
         t.Caret(0, 3);
       },
       Backspace(), ""},
      {"a delete-protected picture",
       [](KeysTest& t) {
         t.Text(u"a");
         auto picture = NewPictureItem(t.D(), 20, 10, -1, true);
         // The protection is a property of the item here, not of a text style. It has to be set
         // before the move, which leaves the local pointer empty.
         picture->SetExtraIntProperty(rvepDeleteProtect, 1);
         t.D().AddItem(u"", std::move(picture));
         t.Caret(1, 1);
       },
       Backspace(), ""},
      {"Delete whose Backspace part is refused",
       [](KeysTest& t) {
         t.Text(u"abc", 0, tsModifyProtect);
         t.Caret(0, 2);
       },
       Delete(), "",
       -1, -1},
  });
  // The caret of a refused Delete is where it was.
  D().Clear();
  // RunCases does not look at the caret of a refused key, so the last case is repeated by hand.
  Text(u"abc", 0, tsModifyProtect);
  Caret(0, 2);
  D().OnDeletePress_(false, false);
  EXPECT_EQ(D().GetCurItemNo(), 0);
  EXPECT_EQ(D().GetOffsetInCurItem(), 2);
}

TEST_F(KeysTest, RefusedBackspaceAfterAnInsertionKeepsTheInsertionStep) {
  // The protected text and the place of the insertion are separate paragraphs, so the picture can
  // be inserted while a Backspace in "abc" is still refused.
  Text(u"abc", 0, tsModifyProtect);
  Text(u"x");
  Caret(1, 2);
  D().BeginUndoSequence(rvutInsert, true);
  TRVUnicodeString s, split;
  ASSERT_TRUE(D().InsertSomething(NewPictureItem(D(), 20, 10, 0, false), s, true, false, false, split));
  D().EndUndoSequence();
  D().UndoDest = udNone;
  ASSERT_EQ(D().UndoList->CurrentUndoType(), rvutInsert);
  // Moves into the protected text after the insertion step has been closed.
  Caret(0, 3);
  GBeeps = 0;
  EXPECT_FALSE(D().OnBackSpacePress_(false, false, 0, false));
  EXPECT_EQ(GBeeps, 1);
  EXPECT_EQ(D().UndoList->CurrentUndoType(), rvutInsert);
  // The undo must take out the picture. Had the refused Backspace left a step of its own on top,
  // that one would be undone and the picture would still show as "#".
  D().UndoList->Undo(&D());
  EXPECT_EQ(Shape(), "abc\u00B6x");
}

// ---------------------------------------------------------------------------------------------
// Delete

TEST_F(KeysTest, DeleteAtParagraphEnds) {
  RunCases({
      {"two texts of one style become one item",
       [](KeysTest& t) {
         // The merged item keeps paragraph style 0 of the upper paragraph, not the 2 of the one
         // that joined it.
         t.Text(u"ab");
         t.Text(u"cd", 2);
         t.Caret(0, 3);
       },
       Delete(), "abcd", 0, 3,
       [](KeysTest& t) { EXPECT_EQ(t.D().GetItem(0)->ParaNo, 0); }},
      {"the list marker of the next paragraph goes",
       [](KeysTest& t) {
         // One Delete removes the marker and joins the paragraphs, where Backspace from the other
         // side takes two presses.
         t.Text(u"a");
         t.Marker();
         t.Text(u"b", -1);
         t.Caret(0, 2);
       },
       Delete(), "ab", 0, 2},
      {"the next paragraph of another style joins",
       [](KeysTest& t) {
         t.Text(u"a");
         t.Text(u"b", 3, 1);
         t.Caret(0, 2);
       },
       Delete(), "a|b", 0, 2},
      {"an empty last paragraph goes",
       [](KeysTest& t) {
         // Nothing follows the caret, so Delete works backwards here: the empty paragraph itself
         // goes and the caret lands at the end of "a".
         t.Text(u"a");
         t.Text(u"");
         t.Caret(1, 1);
       },
       Delete(), "a", 0, 2},
      {"an empty paragraph goes forward",
       [](KeysTest& t) {
         t.Text(u"");
         t.Text(u"b", 2);
         t.Caret(0, 1);
       },
       Delete(), "b", 0, 1},
      {"at the end of a non-empty last paragraph nothing happens",
       [](KeysTest& t) {
         t.Text(u"a");
         t.Text(u"b");
         t.Caret(1, 2);
       },
       [](KeysTest& t) { return !t.D().OnDeletePress_(false, false); }, "a\u00B6b"},
      {"before a full-width item the caret only moves",
       [](KeysTest& t) {
         // The caret ends at offset 0 of item 1, in front of the full-width item. A Backspace from
         // the other side stops behind it, at offset 1.
         t.Text(u"a");
         t.Break();
         t.Text(u"b");
         t.Caret(0, 2);
       },
       Delete(), "a\u00B6#\u00B6b", 1, 0},
  });
}

// ---------------------------------------------------------------------------------------------
// Enter

TEST_F(KeysTest, EnterSplitsAndAddsParagraphs) {
  RunCases({
      {"inside a text", [](KeysTest& t) { t.Text(u"abcd"); t.Caret(0, 3); }, Enter(), "ab\u00B6cd", 1, 1},
      {"Shift inside a text", [](KeysTest& t) { t.Text(u"abcd"); t.Caret(0, 3); }, Enter(true), "ab\u23CEcd", 1, 1},
      {"at the end of a list item: a new list item",
       [](KeysTest& t) {
         // The new list item consists of two items, a marker (index 2) and an empty text (index 3)
         // that takes the caret. Its counter of 2 shows that the numbering goes on.
         t.Marker();
         t.Text(u"one", -1);
         t.Caret(1, 4);
       },
       Enter(), "[m]|one\u00B6[m]|", 3, 1,
       [](KeysTest& t) { EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(t.D().GetItem(2))->Counter, 2); }},
      {"in an empty list item: the item leaves the list, then a new paragraph",
       [](KeysTest& t) {
         // One key does both: the second marker goes, then an empty paragraph is added below. The
         // indexes are marker 0, "a" 1, the former list item 2 and the new paragraph 3, all within
         // a single undo step.
         t.Marker();
         t.Text(u"a", -1);
         t.Marker();
         t.Text(u"", -1);
         t.Caret(3, 1);
       },
       Enter(), "[m]|a\u00B6\u00B6", 3, 1},
      {"at the start of a paragraph with a page break: the break stays with the text",
       [](KeysTest& t) {
         // The two properties part ways: the page break follows the text down to item 1, while the
         // checkpoint stays at the old place, on the new empty item 0.
         t.Text(u"abc")->SetPageBreakBefore(true);
         t.Checkpoint(0, false);
         t.Caret(0, 1);
       },
       Enter(), "\u00B6[pb]abc", 1, 1,
       [](KeysTest& t) {
         EXPECT_NE(t.D().GetItem(0)->Checkpoint(), nullptr);
         EXPECT_EQ(t.D().GetItem(1)->Checkpoint(), nullptr);
       }},
      {"at the end of a paragraph whose style names the next: the next styles",
       [](KeysTest& t) {
         // Both the paragraph style and the text style name style 2 as their successor. The new
         // empty item must have them, and so must the current styles, or the next typed text would
         // look different.
         t.Text(u"ab", psWithNext, tsNext);
         t.Caret(0, 3);
       },
       Enter(), "ab\u00B6", 1, 1,
       [](KeysTest& t) {
         EXPECT_EQ(t.D().GetItem(1)->ParaNo, 2);
         EXPECT_EQ(t.D().GetItem(1)->StyleNo, 2);
         EXPECT_EQ(t.Last.CurTextStyleNo, 2);
         EXPECT_EQ(t.Last.CurParaStyleNo, 2);
       }},
      {"Shift at the end of a full-width item's line: a new paragraph",
       [](KeysTest& t) {
         // Shift normally gives a line break, but after a full-width item the result is a new
         // paragraph.
         t.Text(u"a");
         t.Break();
         t.Caret(1, 1);
       },
       Enter(true), "a\u00B6#\u00B6", 2, 1},
      {"at the start of a read-only paragraph: a new paragraph above in style 0",
       [](KeysTest& t) {
         // Allowed since the protected text itself isn't changed. The paragraph above gets style
         // 0; taking over the read-only style would make it impossible to type in.
         t.Text(u"abc", psReadOnly);
         t.Caret(0, 1);
       },
       Enter(), "\u00B6abc", 1, 1,
       [](KeysTest& t) {
         EXPECT_EQ(t.D().GetItem(0)->ParaNo, 0);
         EXPECT_EQ(t.Last.CurParaStyleNo, 0);
       }},
      {"at the start of a line break's line: the line begins a paragraph",
       [](KeysTest& t) {
         // The empty item takes the old line's place as a paragraph, and "b" changes from a line
         // start to a paragraph start at index 2.
         t.Text(u"a");
         t.Line(u"b");
         t.Caret(1, 1);
       },
       Enter(), "a\u00B6\u00B6b", 2, 1},
  });
}

TEST_F(KeysTest, EnterKeepsEmptyListItemsWhenAsked) {
  // Must be set before the key runs; the fixture's destructor turns it off again.
  RVEnterKeepsEmptyListItems = true;
  RunCases({{"an empty list item gets a new list item after it",
             [](KeysTest& t) {
               // Same document as the list case above, but the empty item keeps its marker and
               // another pair follows, so the caret is in item 5, not 3.
               t.Marker();
               t.Text(u"a", -1);
               t.Marker();
               t.Text(u"", -1);
               t.Caret(3, 1);
             },
             Enter(), "[m]|a\u00B6[m]|\u00B6[m]|", 5, 1}});
}

TEST_F(KeysTest, HyperlinkStyleDoesNotGoOnWithStyleTemplates) {
  D().GetRootProperties()->UseStyleTemplates = true;
  Text(u"link", 0, tsLink);
  Caret(0, 5);
  // Press is called directly because the resulting style number isn't known in advance; the test
  // asks whether that style is a hyperlink instead of comparing numbers.
  const TOutcome r = Press([&] { return D().OnEnterPress_(false, false); });
  EXPECT_EQ(r.Fault, "");
  EXPECT_FALSE(Style.TextStyles()->GetItem(r.CurTextStyleNo)->Jump());
  EXPECT_FALSE(Style.TextStyles()->GetItem(D().GetItem(1)->StyleNo)->Jump());
}

TEST_F(KeysTest, RefusedEntersChangeNothing) {
  RunCases({
      {"a paragraph style that wants no returns",
       [](KeysTest& t) {
         t.Text(u"abc", psNoReturns);
         t.Caret(0, 2);
       },
       Enter(), ""},
      {"inside a read-only paragraph",
       [](KeysTest& t) {
         t.Text(u"abc", psReadOnly);
         t.Caret(0, 2);
       },
       Enter(), ""},
      {"before an item whose start is protected",
       [](KeysTest& t) {
         // Splitting here would make "cd" the first item of a paragraph, which its style forbids,
         // even though the caret is in the unprotected "ab".
         t.Text(u"ab");
         t.Text(u"cd", -1, tsParaStartProtect);
         t.Caret(0, 3);
       },
       Enter(), ""},
      {"inside a modify-protected text",
       [](KeysTest& t) {
         t.Text(u"abcd", 0, tsModifyProtect);
         t.Caret(0, 3);
       },
       Enter(), ""},
  });
}

}  // namespace

namespace enter_delete_keys {

// A paragraph start that goes while the line-break lines of its paragraph stay hands the
// paragraph on: to the next line, or to the paragraph the deletion joins.
TEST_F(KeysTest, RemovedParagraphStartsHandTheirLinesOn) {
  // Has its own table because two of the cases delete a selection, which the caret-only cases of
  // RunCases can't describe.
  struct TSelCase {
    const char* Name;
    std::function<void(KeysTest&)> Build;
    Integer A, AOffs, B, BOffs;  // the selection; A < 0: Backspace at (B, BOffs)
    std::string Expected;
  };
  const std::vector<TSelCase> cases = {
      {"Backspace in an empty paragraph start",
       [](KeysTest& t) {
         // The emptied start is removed and the line "b" is promoted from a line break to a
         // paragraph start, so it isn't pulled into the paragraph of "a".
         t.Text(u"a");
         t.Text(u"", 3);
         t.Line(u"b");
       },
       -1, 0, 1, 1, "a\u00B6b"},
      {"a selection ending after an empty paragraph start",
       [](KeysTest& t) {
         // The selection covers "b" and the paragraph boundary. The start with style 3 vanishes,
         // and "c" keeps its line break but now belongs to the paragraph of "a".
         t.Text(u"ab");
         t.Text(u"", 3);
         t.Line(u"c");
       },
       0, 2, 1, 1, "a\u23CEc"},
      {"a selection from a line's start to the end of the next paragraph's first line",
       [](KeysTest& t) {
         // Both "y" and "z" are deleted, yet the line where the selection began stays as an empty
         // one. That gives two line breaks in a row, with "w" now in the paragraph of "x".
         t.Text(u"x");
         t.Line(u"y");
         t.Text(u"z", 2);
         t.Line(u"w");
       },
       1, 1, 2, 2, "x\u23CE\u23CEw"},
  };
  for (const TSelCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    c.Build(*this);
    // Comes before the selection because it formats the document and sets the current styles; the
    // selection then ends at the same place.
    Caret(c.B, c.BOffs);
    if (c.A >= 0) D().SetSelectionBounds(c.A, c.AOffs, c.B, c.BOffs);
    const TOutcome r = Press([&] {
      if (c.A < 0) return D().OnBackSpacePress_(false, false, 0, false);
      const bool done = D().DeleteSelection_();
      // The undo sequence is ended inside the key, before Press counts the steps and looks for a
      // group still open.
      D().EndUndoSequence();
      return done;
    });
    EXPECT_EQ(r.Fault, "") << DescribeItems(D());
    EXPECT_EQ(Shape(), c.Expected) << DescribeItems(D());
  }
}

}  // namespace
