// Pasting into the editor: the order in which the accepted formats are taken, the checks on
// blocks from other programs, links with and without a hyperlink reader, picture files in one
// step, copying and pasting back, cutting, fragments that end with a checkpoint, and the
// paste-availability message. Each case looks at the document the paste left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ClipboardBytes.h"
#include "Clipbrd.h"
#include "EditTestDocs.h"
#include "EditorTestFixture.h"
#include "Graphics.h"
#include "Messages.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVClipboard.h"
#include "RVIOServices.h"
#include "RVMarker.h"
#include "RVUndo.h"
#include "SysUtils.h"

namespace {

const TClipboardFormat kRVF = RegisterClipboardFormat(u"VazeVeda Format");
const TClipboardFormat kRTF = RegisterClipboardFormat(u"Rich Text Format");
const TClipboardFormat kURLW = RegisterClipboardFormat(u"UniformResourceLocatorW");
const TClipboardFormat kDescW = RegisterClipboardFormat(u"FileGroupDescriptorW");

using TBlocks = std::vector<std::pair<TClipboardFormat, std::string>>;

// The blocks as another program leaves them; "<no handle>" is a format announced without data.
void Put(const TBlocks& Blocks) {
  Clipboard()->Open();
  Clipboard()->Clear();
  for (const auto& [f, bytes] : Blocks)
    Clipboard()->SetAsHandle(f, bytes == "<no handle>" ? nullptr : RVGlobalFromBytes(bytes.data(), bytes.size()));
  Clipboard()->Close();
}

class PasteTest : public EditorOnFormTest {
 protected:
  void SetUp() override {
    EditorOnFormTest::SetUp();
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareEditStyle(Style);
    MakeEditor();
    // RVF as text with its styles, for the copies and the comparisons alike.
    SaveRVFText(D());
    Reset();
  }
  // "alpha beta" with the caret at its end.
  void Reset() {
    E->Clear();
    E->AddNL(u"alpha beta", 0, 0);
    E->Format();
    D().SetSelectionBounds(0, 11, 0, 11);
  }
  // The document: items split by "|", paragraphs by "¶", "#" for an item that is not text.
  std::string Items() {
    std::string r;
    for (Integer i = 0; i < D().ItemCount(); ++i) {
      TCustomRVItemInfo* item = D().GetItem(i);
      if (i > 0) r += item->SameAsPrev() ? "|" : "¶";
      r += item->StyleNo >= 0 ? UTF8Encode(D().GetItemTextW(i)) : "#";
    }
    return r;
  }
  std::string RVF() { return SaveRVFText(D()); }
  std::string SelectionRVF() {
    TRVMemoryStream s;
    D().SaveRVFToStream(s, true, clNone, nullptr, nullptr, true);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  // The clipboard block of RVF holding the text of style 0.
  std::string RVFBlockOf(const std::u16string& Text) {
    E->Clear();
    E->AddNL(Text, 0, 0);
    E->Format();
    D().SetSelectionBounds(0, 1, 0, Integer(Text.size()) + 1);
    const std::string rvf = SelectionRVF();
    Reset();
    return LE32Bytes(uint32_t(rvf.size())) + rvf;
  }
  std::string Consistent() { return DocInvariantFault(D()) + LayoutFault(D()); }
};

TEST_F(PasteTest, FormatsAreTakenInTheirOrderOfPreference) {
  const TRVDragDropFormats all = RVDefaultAcceptPasteFormats + rvddURL;
  const std::string rvf = RVFBlockOf(u"X");
  struct Case {
    const char* what;
    TBlocks blocks;
    TRVDragDropFormats accept;
    std::string after;
  };
  const Case cases[] = {
      {"RVF before RTF and text", {{kRVF, rvf}, {kRTF, "{\\rtf1 Y}"}, {CF_UNICODETEXT, UTF16Bytes(u"Y", true)}}, all,
       "alpha betaX"},
      {"without RVF and RTF the text", {{kRVF, rvf}, {kRTF, "{\\rtf1 Y}"}, {CF_UNICODETEXT, UTF16Bytes(u"Y", true)}},
       all - rvddRVF - rvddRTF, "alpha betaY"},
      // Without an RTF reader the block found is refused: it is not passed over for the text.
      {"RTF before text", {{kRTF, "{\\rtf1 Y}"}, {CF_UNICODETEXT, UTF16Bytes(u"Y", true)}}, all, "alpha beta"},
      {"an RTF block without a handle falls back", {{kRTF, "<no handle>"}, {CF_UNICODETEXT, UTF16Bytes(u"Y", true)}}, all,
       "alpha betaY"},
      {"a link before text", {{kURLW, UTF16Bytes(u"http://e.com/", true)}, {CF_UNICODETEXT, UTF16Bytes(u"Y", true)}}, all,
       "alpha betahttp://e.com/"},
      {"8-bit text in the keyboard's code page", {{CF_TEXT, std::string("caf\xe9\0", 5)}}, all, "alpha betacaf\xc3\xa9"},
      {"UTF-16 text not accepted: the 8-bit text", {{CF_UNICODETEXT, UTF16Bytes(u"w", true)}, {CF_TEXT, std::string("a\0", 2)}},
       all - rvddUnicodeText, "alpha betaa"},
      {"text with a paragraph break", {{CF_UNICODETEXT, UTF16Bytes(u"one\r\ntwo", true)}}, all, "alpha betaone¶two"},
      {"nothing accepted", {{CF_UNICODETEXT, UTF16Bytes(u"w", true)}}, TRVDragDropFormats(), "alpha beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Put(c.blocks);
    E->SetAcceptPasteFormats(c.accept);
    E->Paste();
    EXPECT_EQ(Items(), c.after);
    EXPECT_EQ(Consistent(), "");
  }
}

TEST_F(PasteTest, APasteReplacesTheSelectionInOneStep) {
  const std::string before = RVF();
  D().SetSelectionBounds(0, 1, 0, 6);  // "alpha"
  Put({{CF_UNICODETEXT, UTF16Bytes(u"omega", true)}});
  E->Paste();
  EXPECT_EQ(Items(), "omega beta");
  EXPECT_EQ(Consistent(), "");
  const std::string after = RVF();
  ASSERT_EQ(D().UndoList->Count(), 1);
  E->DoUndo(false);
  EXPECT_EQ(RVF(), before);
  EXPECT_EQ(Consistent(), "");
  E->DoRedo(false);
  EXPECT_EQ(RVF(), after);
}

TEST_F(PasteTest, ThePasteHandlerMaySuppressPastingWithoutABeep) {
  Put({{CF_UNICODETEXT, UTF16Bytes(u"Y", true)}});
  int calls = 0;
  E->FOnPaste = [&](TObject* Sender, bool& DoDefault) {
    EXPECT_EQ(Sender, E);
    ++calls;
    DoDefault = false;
  };
  E->Paste();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Items(), "alpha beta");
  EXPECT_TRUE(Beeps.empty());
}

TEST_F(PasteTest, AnRVFBlockIsReadOnlyWithinItsCount) {
  Put({{kRVF, RVFBlockOf(u"X") + "TAIL"}});
  E->Paste();
  EXPECT_EQ(Items(), "alpha betaX");
  // A count beyond the block, a block too short for a count, and RVF that cannot be read are
  // refused with a beep: the document and the selection as they were, and no step.
  const std::string damaged("-8 1 3\r\n\x01\x02garbage");
  for (const std::string& bad : {LE32Bytes(7) + "abc", std::string("\x01\0", 2), LE32Bytes(uint32_t(damaged.size())) + damaged}) {
    SCOPED_TRACE(bad);
    Reset();
    D().SetSelectionBounds(0, 1, 0, 6);
    const std::string before = RVF();
    Put({{kRVF, bad}});
    Beeps.clear();
    E->Paste();
    EXPECT_EQ(RVF(), before);
    EXPECT_FALSE(Beeps.empty());
    EXPECT_EQ(E->UndoAction(), rvutNone);
    Integer sn, so, en, eo;
    D().GetSelectionBounds(sn, so, en, eo, true);
    EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 1, 0, 6}));
  }
}

TEST_F(PasteTest, ALinkTakesTheShortcutsNameWhenAHyperlinkReaderMakesIt) {
  auto descriptor = [](const std::u16string& name) {
    std::string block(4 + 592, '\0');
    block[0] = 1;
    const std::string bytes(reinterpret_cast<const char*>(name.data()), name.size() * 2);
    block.replace(76, bytes.size(), bytes);
    return block;
  };
  E->SetAcceptPasteFormats(RVDefaultAcceptPasteFormats + rvddURL);
  struct Case {
    const char* what;
    bool reader;
    std::u16string name;
    std::string after;
    std::u16string tag;
  };
  const Case cases[] = {
      {"the shortcut's name without its extension", true, u"Example Site.url", "alpha beta|Example Site", u"tag"},
      {"without the reader the address is typed", false, u"Example Site.url", "alpha betahttp://example.com/", u""},
      {"a name under 5 characters gives the address", true, u"a.ur", "alpha beta|http://example.com/", u"tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Put({{kURLW, UTF16Bytes(u"http://example.com/", true)}, {kDescW, descriptor(c.name)}});
    if (c.reader)
      E->FOnReadHyperlink = [](TObject*, const UnicodeString& Target, const UnicodeString&, TRVLoadFormat Format,
                               Integer&, TRVTag& Tag, TRVUnicodeString&) {
        EXPECT_EQ(Target, u"http://example.com/");
        EXPECT_EQ(Format, rvlfURL);
        Tag = u"tag";
      };
    else
      E->FOnReadHyperlink = nullptr;
    E->Paste();
    EXPECT_EQ(Items(), c.after);
    EXPECT_EQ(D().GetItem(D().ItemCount() - 1)->Tag(), c.tag);
    EXPECT_EQ(Consistent(), "");
  }
}

TEST_F(PasteTest, PictureFilesArePastedInOneStepOnlyWhenFilesAreAccepted) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rv_paste_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::u16string> files;
  for (int i = 0; i < 2; ++i) {
    TBitmap bmp(3 + i, 2);
    files.push_back(UTF8ToString((dir / ("p" + std::to_string(i) + ".bmp")).string()));
    bmp.SaveToFile(files.back());
  }
  std::string drop = LE32Bytes(20) + std::string(12, '\0') + LE32Bytes(1);
  for (const auto& f : files) drop += UTF16Bytes(f, true);
  drop += std::string(2, '\0');
  Put({{CF_HDROP, drop}});
  E->SetAcceptPasteFormats(RVDefaultAcceptPasteFormats - rvddFiles);
  EXPECT_FALSE(E->CanPaste());
  E->SetAcceptPasteFormats(RVDefaultAcceptPasteFormats);
  EXPECT_TRUE(E->CanPaste());
  std::vector<std::u16string> told;
  E->FOnDropFile = [&](TObject*, const TRVUnicodeString& Name, bool&) { told.push_back(Name); };
  const std::string before = RVF();
  E->Paste();
  EXPECT_EQ(told, files);
  EXPECT_EQ(Items(), "alpha beta|#|#");
  EXPECT_EQ(Consistent(), "");
  EXPECT_EQ(D().UndoList->Count(), 1);
  E->DoUndo(false);
  EXPECT_EQ(RVF(), before);
  std::filesystem::remove_all(dir);
}

TEST_F(PasteTest, TheCanPasteMessageAnswersPerFormat) {
  Put({{CF_UNICODETEXT, UTF16Bytes(u"Y", true)}, {kRVF, LE32Bytes(0)}});
  struct Case {
    WPARAM format;
    LRESULT answer;
  };
  const Case cases[] = {{0, 1}, {CF_UNICODETEXT, 1}, {CF_TEXT, 1}, {kRVF, 1}, {kRTF, 0}, {CF_BITMAP, 0}, {0xC0DE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(E->Perform(EM_CANPASTE, c.format, 0), c.answer);
  }
  E->SetAcceptPasteFormats(RVDefaultAcceptPasteFormats - rvddUnicodeText);
  EXPECT_EQ(E->Perform(EM_CANPASTE, CF_UNICODETEXT, 0), 0);
  E->SetReadOnly(true);
  for (const Case& c : cases) EXPECT_EQ(E->Perform(EM_CANPASTE, c.format, 0), 0);
}

TEST_F(PasteTest, AnOddSizedUnicodeBlockIsReadWithoutAnOverRead) {
  Put({{CF_UNICODETEXT, std::string("a\0b\0c", 5)}});
  E->Paste();
  EXPECT_EQ(Items(), "alpha betaab");
}

TEST_F(PasteTest, CutCopiesTheSelectionAndDeletesItInOneStepThatUndoReverses) {
  const std::string before = RVF();
  D().SetSelectionBounds(0, 7, 0, 11);  // "beta"
  const std::string selection = SelectionRVF();
  E->Perform(WM_CUT, 0, 0);
  std::string block;
  ASSERT_TRUE(RVGetClipboardBlock(kRVF, block));
  EXPECT_EQ(block, LE32Bytes(static_cast<uint32_t>(selection.size())) + selection);
  EXPECT_EQ(Items(), "alpha ");
  ASSERT_EQ(D().UndoList->Count(), 1);
  E->DoUndo(false);
  EXPECT_EQ(RVF(), before);
  EXPECT_EQ(E->UndoAction(), rvutNone);
  // What was cut pastes back to the same document.
  D().SetSelectionBounds(0, 7, 0, 11);
  E->Perform(WM_CUT, 0, 0);
  E->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(RVF(), before);
  EXPECT_EQ(Consistent(), "");
}

// A list paragraph, a tab, a picture and a checkpoint copied and pasted into an empty paragraph
// give the same items: the pasted range saves to the bytes that were copied; Undo and Redo give
// the bytes from before and after, and the layout is a fresh format's.
TEST_F(PasteTest, CopiedItemsPasteAsTheSameItems) {
  E->Clear();
  E->AddNL(u"start", 0, 0);
  E->AddItem(u"", NewMarkerItem(D(), 1));
  E->AddNL(u"item one", 1, -1);
  E->AddNL(u"a", 0, 0);
  E->AddTab(0, -1);
  E->AddNamedCheckpoint(u"cp");
  E->AddNL(u"b", 2, -1);
  auto* bmp = new TBitmap();
  bmp->SetSize(7, 5);
  E->AddPicture(u"pic", bmp, -1, rvvaBaseline);
  E->AddNL(u"c", 0, -1);
  E->AddNL(u"", 0, 0);
  E->Format();
  ASSERT_EQ(Items(), "start¶#|item one¶a|#|b|#|c¶");
  D().SetSelectionBounds(1, 0, 7, 2);
  const std::string copied = SelectionRVF();
  E->Copy();
  std::string block;
  ASSERT_TRUE(RVGetClipboardBlock(kRVF, block));
  EXPECT_EQ(block, LE32Bytes(uint32_t(copied.size())) + copied);
  const Integer target = D().ItemCount() - 1;
  D().SetSelectionBounds(target, 1, target, 1);
  const std::string before = RVF();
  E->Paste();
  EXPECT_EQ(Items(), "start¶#|item one¶a|#|b|#|c¶#|item one¶a|#|b|#|c");
  EXPECT_EQ(Consistent(), "");
  const std::string after = RVF();
  D().SetSelectionBounds(target, 0, D().ItemCount() - 1, 2);
  EXPECT_EQ(SelectionRVF(), copied);
  ASSERT_EQ(D().UndoList->Count(), 1);
  E->DoUndo(false);
  EXPECT_EQ(RVF(), before);
  EXPECT_EQ(Consistent(), "");
  E->DoRedo(false);
  EXPECT_EQ(RVF(), after);
  EXPECT_EQ(Consistent(), "");
}

// A fragment that begins inside a list paragraph brings its marker along, and a marker never ends
// its paragraph in the document it is pasted into: copied after a picture that ends the list
// paragraph (as after text that ends it), or written with the marker alone on its line, it pastes
// into an empty line as a list paragraph with an empty text after its marker. Pasted into text,
// the marker is dropped and the rest goes in. Undo gives back the bytes from before.
TEST_F(PasteTest, APastedListFragmentNeverLeavesAMarkerAlone) {
  // [marker First] [""] with the caret in the empty paragraph; First a 20x20 picture or "ab".
  auto listDoc = [&](bool Picture) {
    E->Clear();
    if (Picture) {
      auto* bmp = new TBitmap();
      bmp->SetSize(20, 20);
      E->AddPicture(u"", bmp, 0, rvvaBaseline);
    } else {
      E->AddNL(u"ab", 0, 0);
    }
    E->AddNL(u"", 0, 0);
    E->Format();
    D().SetSelectionBounds(0, 0, 0, 1);
    E->ApplyListStyle(0, 0, 1, false, false);
    E->ClearUndo();
    ASSERT_EQ(Items(), Picture ? "#|#¶" : "#|ab¶");
  };
  // The selection from the end of the list paragraph's first item to the empty paragraph.
  auto copied = [&](bool Picture) {
    listDoc(Picture);
    D().SetSelectionBounds(1, Picture ? 1 : 3, 2, 1);
    TRVMemoryStream s;
    E->SaveRVFToStream(s, true);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  };
  const std::string v = "-8 1 3 2\r\n", marker = "-11 0 0 0 0 0 0 0 1 0\r\n";
  const std::string empty = "0 1 0 8 3 0\r\n\r\n", emptyCont = "0 1 -1 9 3 0\r\n\r\n";
  // The marker taken along keeps an empty text on its line, as after text that ends the paragraph.
  EXPECT_NE(copied(true).find("\r\n-11 0 0 0 0 0 0 0 1 0\r\n0 1 -1 9 3 0\r\n\r\n0 1 0 8 3 0\r\n"), std::string::npos);
  struct Case {
    const char* name;
    std::string fragment;
    bool intoText;  // pasted into "alpha beta" before "beta", else into the empty list document line
    const char* want;
  } cases[] = {
      {"copied after a picture", copied(true), false, "#|#¶#|¶"},
      {"copied after text", copied(false), false, "#|#¶#|¶"},
      {"a marker alone on its line", v + marker + empty, false, "#|#¶#|¶"},
      {"a marker alone, at the end", v + marker, false, "#|#¶#|"},
      {"copied after a picture, into text", copied(true), true, "alpha ¶beta"},
      {"a marker alone, into text", v + marker + empty, true, "alpha ¶beta"},
      {"a list paragraph, into text", v + marker + "0 1 -1 9 3 0\r\n7800\r\n" + empty, true, "alpha x¶beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.intoText) {
      Reset();
      D().SetSelectionBounds(0, 7, 0, 7);
    } else {
      listDoc(true);
      D().SetSelectionBounds(2, 1, 2, 1);
    }
    const std::string before = RVF();
    TRVMemoryStream s;
    s.WriteBuffer(c.fragment.data(), Integer(c.fragment.size()));
    s.SetPosition(0);
    EXPECT_TRUE(E->InsertRVFFromStreamEd(s));
    EXPECT_EQ(Items(), c.want);
    EXPECT_EQ(Consistent(), "");
    if (D().UndoList->Count() != 1) {
      ADD_FAILURE() << "undo steps: " << D().UndoList->Count();
      continue;
    }
    E->DoUndo(false);
    EXPECT_EQ(RVF(), before);
    EXPECT_EQ(Consistent(), "");
  }
}

// A checkpoint written after a fragment's last item marks none of the items the fragment brings:
// an insertion drops it wherever the caret or the selection stands, as it always did inside the
// document, so that a paste is one step whose Undo and Redo give back the bytes, or no step and
// no change. A checkpoint before an item of the fragment stays with that item. Each fragment goes
// in through InsertRVFFromStreamEd and through Paste.
TEST_F(PasteTest, AFragmentsTrailingCheckpointIsDroppedWhereverItGoes) {
  // The editor's own copy of a range that reaches the end of a document with an end checkpoint.
  E->Clear();
  E->AddNL(u"alpha", 0, 0);
  E->AddNL(u"beta", 0, 0);
  E->AddNamedCheckpoint(u"end");
  E->Format();
  D().SetSelectionBounds(0, 1, 1, 5);
  const std::string copied = SelectionRVF();
  ASSERT_EQ(copied.substr(copied.size() - 7), "\r\nend\r\n");
  const std::string alone = "-2 1 0 0 0\r\ncp\r\n";
  const std::string v = "-8 1 3 2\r\n", cp = "-2 1 0 0 0 0 0 0\r\ncp\r\n", x = "0 1 -1 8 3 0\r\n7800\r\n";
  enum TWhere { atEnd, inMiddle, atStart, onEmptyLastLine, overSelectionToEnd };
  struct Case {
    const char* name;
    std::string fragment;
    TWhere where;
    const char* want;    // the items after it
    Integer checkpoints;  // after it
  } cases[] = {
      {"a checkpoint alone at the end", alone, atEnd, "alpha beta¶gamma", 0},
      {"a checkpoint alone in the middle", alone, inMiddle, "alpha beta¶gamma", 0},
      {"a checkpoint alone at the start", alone, atStart, "alpha beta¶gamma", 0},
      {"a checkpoint alone on an empty last line", alone, onEmptyLastLine, "alpha beta¶gamma¶", 0},
      {"a checkpoint alone over a selection to the end", alone, overSelectionToEnd, "alpha ", 0},
      {"text and a checkpoint at the end", v + x + cp, atEnd, "alpha beta¶gammax", 0},
      {"text and a checkpoint in the middle", v + x + cp, inMiddle, "alphax beta¶gamma", 0},
      {"text and a checkpoint on an empty last line", v + x + cp, onEmptyLastLine, "alpha beta¶gamma¶x", 0},
      {"text and a checkpoint over a selection to the end", v + x + cp, overSelectionToEnd, "alpha x", 0},
      {"a copy that took the end checkpoint, at the end", copied, atEnd, "alpha beta¶gammaalpha¶beta", 0},
      {"a checkpoint before text, at the end", v + cp + x, atEnd, "alpha beta¶gamma|x", 1},
  };
  for (const bool paste : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (paste ? ", pasted" : ", inserted"));
      E->Clear();
      E->AddNL(u"alpha beta", 0, 0);
      E->AddNL(u"gamma", 0, 0);
      if (c.where == onEmptyLastLine) E->AddNL(u"", 0, 0);
      E->Format();
      switch (c.where) {
        case atEnd: D().SetSelectionBounds(1, 6, 1, 6); break;
        case inMiddle: D().SetSelectionBounds(0, 6, 0, 6); break;
        case atStart: D().SetSelectionBounds(0, 1, 0, 1); break;
        case onEmptyLastLine: D().SetSelectionBounds(2, 1, 2, 1); break;
        case overSelectionToEnd: D().SetSelectionBounds(0, 7, 1, 6); break;
      }
      E->ClearUndo();
      const std::string before = RVF();
      if (paste) {
        Put({{kRVF, LE32Bytes(uint32_t(c.fragment.size())) + c.fragment}});
        E->Paste();
      } else {
        TRVMemoryStream s;
        s.WriteBuffer(c.fragment.data(), Integer(c.fragment.size()));
        s.SetPosition(0);
        EXPECT_TRUE(E->InsertRVFFromStreamEd(s));
      }
      EXPECT_EQ(Items(), c.want);
      EXPECT_EQ(D().CPCount, c.checkpoints);
      EXPECT_EQ(Consistent(), "");
      const std::string after = RVF();
      const Integer steps = D().UndoList->Count();
      EXPECT_EQ(steps, c.where == overSelectionToEnd || c.fragment != alone ? 1 : 0);
      if (steps == 0) {
        EXPECT_EQ(after, before);
        continue;
      }
      E->DoUndo(false);
      EXPECT_EQ(RVF(), before);
      EXPECT_EQ(Consistent(), "");
      E->DoRedo(false);
      EXPECT_EQ(RVF(), after);
      EXPECT_EQ(Consistent(), "");
    }
}

}  // namespace
