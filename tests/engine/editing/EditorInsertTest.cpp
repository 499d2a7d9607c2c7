// The editor's insertion operations: the selection replaced as one undoable step, refusals that
// leave the document and the undo list as they were, strings in the code page of their style,
// text files, the current item's text and checkpoints at the caret.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "EditorTestFixture.h"
#include "EditTestDocs.h"
#include "RVBreakItem.h"
#include "RVFontInfo.h"
#include "RVGraphicItem.h"
#include "SysUtils.h"

namespace {

class EditorInsertTest : public EditorOnFormTest {
 public:
  void Build(const std::vector<std::u16string>& Paragraphs) {
    MakeEditor();
    for (const std::u16string& p : Paragraphs) E->AddNL(p, 0, 0);
    E->Format();
  }
  void Caret(Integer ItemNo, Integer Offs) { D().SetSelectionBounds(ItemNo, Offs, ItemNo, Offs); }
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> r;
    for (Integer i = 0; i < D().ItemCount(); ++i)
      r.push_back(D().GetItem(i)->StyleNo >= 0 ? D().GetItemTextW(i) : u"#");
    return r;
  }
  TBitmap* Bitmap() {
    auto* bmp = new TBitmap();
    bmp->SetSize(16, 12);
    return bmp;
  }
  std::string Consistent() { return DocInvariantFault(D()) + LayoutFault(D()); }
};

TEST_F(EditorInsertTest, APictureReplacesTheSelectionInOneStep) {
  Build({u"abcd"});
  D().SetSelectionBounds(0, 2, 0, 4);
  ASSERT_TRUE(E->InsertPicture(u"pic", Bitmap(), rvvaBaseline));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"a", u"#", u"d"}));
  EXPECT_EQ(Consistent(), "");
  EXPECT_EQ(D().UndoList->Count(), 1);
  EXPECT_EQ(E->UndoAction(), rvutInsert);
  EXPECT_TRUE(E->Modified());
  E->DoUndo(false);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"abcd"}));
  EXPECT_EQ(Consistent(), "");
  E->DoRedo(false);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"a", u"#", u"d"}));
}

TEST_F(EditorInsertTest, RefusedInsertionsLeaveNoStep) {
  Build({u"abcd"});
  // A read-only editor frees the item it was given.
  E->SetReadOnly(true);
  EXPECT_FALSE(E->InsertItem(u"", new TRVGraphicItemInfo(E->RVData, Bitmap(), rvvaBaseline)));
  EXPECT_FALSE(E->InsertPicture(u"", Bitmap(), rvvaBaseline));
  // A read-only editor refuses a file insertion, which still answers true.
  const std::string file = ::testing::TempDir() + "insert-utf8.txt";
  std::ofstream(file, std::ios::binary) << "\xC3\xA9t\xC3\xA9";
  EXPECT_TRUE(E->InsertTextFromFile(UTF8ToUnicode(file), 1252));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"abcd"}));
  E->SetReadOnly(false);
  // A step before; then an insertion the caret's paragraph refuses keeps it the newest.
  Caret(0, 5);
  E->InsertTextW(u"x", false);
  ASSERT_EQ(E->UndoAction(), rvutInsert);
  const Integer steps = D().UndoList->Count();
  TParaInfo* readOnly = Style.ParaStyles()->Add();
  readOnly->SetOptions(TRVParaOptions{rvpaoReadOnly});
  D().GetItem(0)->ParaNo = Style.ParaStyles()->Count() - 1;
  E->Format();
  Caret(0, 2);
  EXPECT_FALSE(E->InsertPicture(u"", Bitmap(), rvvaBaseline));
  EXPECT_EQ(D().UndoList->Count(), steps);
  EXPECT_EQ(E->UndoAction(), rvutInsert);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"abcdx"}));
  D().GetItem(0)->ParaNo = 0;
  // The UTF-8 file decodes.
  E->Format();
  Caret(0, 1);
  EXPECT_TRUE(E->InsertTextFromFileUTF8(UTF8ToUnicode(file)));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"étéabcdx"}));
  EXPECT_FALSE(E->InsertTextFromFileUTF8(UTF8ToUnicode(file + ".missing")));
  std::remove(file.c_str());
  EXPECT_EQ(Consistent(), "");
}

TEST_F(EditorInsertTest, StringsTakeTheCodePageOfTheirStyleAndTheTag) {
  Build({u"ab"});
  TFontInfo* cyrillic = Style.TextStyles()->Add();
  cyrillic->Assign(Style.TextStyles()->GetItem(0));
  cyrillic->SetCharset(204);  // RUSSIAN_CHARSET: code page 1251
  Caret(0, 3);
  E->SetCurTextStyleNo(Style.TextStyles()->Count() - 1);
  ASSERT_TRUE(E->InsertStringATag("\xC0\xE1", u"t"));
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"ab", u"\u0410\u0431"}));
  EXPECT_EQ(D().GetItem(1)->Tag(), u"t");
  // Text inserted with InsertTextW inherits the tag of the caret's text.
  E->SetCurTextStyleNo(0);
  D().GetItem(0)->SetTag(u"z");
  Caret(0, 2);
  E->InsertTextW(u"q", false);
  EXPECT_EQ(D().GetItem(0)->ItemText, u"aqb");
  EXPECT_EQ(D().GetItem(0)->Tag(), u"z");
  EXPECT_EQ(Consistent(), "");
}

TEST_F(EditorInsertTest, CurrentItemTextKeepsTheSelectionInside) {
  Build({u"abcdef", u"next"});
  D().SetSelectionBounds(0, 2, 0, 6);
  E->SetItemTextEdW(0, u"xyz");
  EXPECT_EQ(D().GetItemTextW(0), u"xyz");
  Integer a, ao, b, bo;
  D().GetSelectionBounds(a, ao, b, bo, true);
  EXPECT_EQ((std::vector<Integer>{a, ao, b, bo}), (std::vector<Integer>{0, 2, 0, 4}));
  EXPECT_EQ(E->UndoAction(), rvutModifyItem);
  EXPECT_EQ(Consistent(), "");
  Caret(1, 2);
  EXPECT_EQ(E->GetCurrentItemTextW(), u"next");
  E->SetCurrentItemTextA("ne\xE9");
  EXPECT_EQ(D().GetItemTextW(1), u"ne\u00E9");
  E->DoUndo(false);
  E->DoUndo(false);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"abcdef", u"next"}));
}

TEST_F(EditorInsertTest, CheckpointsAtTheCaret) {
  Build({u"ab", u"cd"});
  D().SetCheckpointInfo(1, u"", u"second", false);
  Caret(0, 3);
  ASSERT_NE(E->GetCheckpointAtCaret(), nullptr);
  EXPECT_EQ(E->GetCheckpointAtCaret()->Name, u"second");
  E->RemoveCheckpointAtCaret();
  EXPECT_EQ(D().GetItem(1)->Checkpoint(), nullptr);
  EXPECT_EQ(E->UndoAction(), rvutRemoveCheckpoint);
  // Inside a text the item is split and the checkpoint goes to the tail, in one step.
  Caret(0, 2);
  const Integer steps = D().UndoList->Count();
  E->InsertCheckpoint(u"", u"mid", false);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"a", u"b", u"cd"}));
  ASSERT_NE(D().GetItem(1)->Checkpoint(), nullptr);
  EXPECT_EQ(D().GetItem(1)->Checkpoint()->Name, u"mid");
  EXPECT_EQ(D().UndoList->Count(), steps + 1);
  EXPECT_EQ(Consistent(), "");
  E->DoUndo(false);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"ab", u"cd"}));
  EXPECT_EQ(Consistent(), "");
  // At the end of the last item there is nowhere to put it.
  Beeps.clear();
  Caret(1, 3);
  EXPECT_NO_THROW(E->InsertCheckpoint(u"", u"end", false));
  EXPECT_EQ(D().GetItem(1)->Checkpoint(), nullptr);
  EXPECT_EQ(Beeps, (std::vector<TBeepKind>{bkMessageBeep}));
  EXPECT_EQ(Consistent(), "");
  // Setting the current checkpoint replaces it as one step.
  Caret(1, 1);
  E->SetCurrentCheckpointInfo(u"tag", u"one", true);
  E->SetCurrentCheckpointInfo(u"tag", u"two", true);
  ASSERT_NE(E->GetCurrentCheckpoint(), nullptr);
  EXPECT_EQ(E->GetCurrentCheckpoint()->Name, u"two");
  EXPECT_EQ(E->UndoAction(), rvutModifyCheckpoint);
  E->RemoveCurrentCheckpoint();
  EXPECT_EQ(E->GetCurrentCheckpoint(), nullptr);
  EXPECT_EQ(DocInvariantFault(D()), "");
}

TEST_F(EditorInsertTest, OtherItemsAndTextGoInAtTheCaret) {
  Build({u"ab"});
  Caret(0, 2);
  EXPECT_TRUE(E->InsertTab());
  EXPECT_TRUE(E->InsertBreak(1, rvbsLine, clNone));
  EXPECT_TRUE(E->InsertStringWTag(u"c\td", u""));
  E->InsertTextA("e\r\nf", false);
  EXPECT_EQ(Consistent(), "");
  EXPECT_EQ(D().UndoList->Count(), 4);
  for (Integer n = 0; n < 4; ++n) E->DoUndo(false);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"ab"}));
  EXPECT_EQ(Consistent(), "");
}

}  // namespace
