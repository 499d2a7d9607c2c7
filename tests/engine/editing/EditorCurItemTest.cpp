// The editor's operations on the current item and on items by number, as one undo step each,
// and their forwarding to an active cell editor.
#include <gtest/gtest.h>

#include "EditTestDocs.h"
#include "EditorTestFixture.h"
#include "ImgList.h"
#include "RVBulletItem.h"
#include "RVErrors.h"
#include "RVGraphicItem.h"

namespace {

class EditorCurItemTest : public EditorOnFormTest {
 protected:
  void Caret(TTestEditor* Editor, Integer ItemNo, Integer Offs) {
    TRVEditRVData* d = Editor->EditData();
    Integer di = -1, dOffs = 0;
    d->Item2DrawItem(ItemNo, Offs, di, dOffs, rvdpBetterBelow);
    d->CaretDrawItemNo = di;
    d->OnChangeCaretLine(dOffs - 2);
    d->ChangeCaret(false, false, true);
  }
  TBitmap* Bitmap(Integer W, Integer H) { return new TBitmap(W, H); }
};

TEST_F(EditorCurItemTest, PictureInformation) {
  MakeEditor();
  E->AddNL(u"text before", 0, 0);
  E->AddPicture(u"pic", Bitmap(30, 20), -1, rvvaBaseline);
  E->Format();
  auto* item = static_cast<TRVGraphicItemInfo*>(D().GetItem(1));
  TGraphic* own = item->Image();
  const std::string before = SaveRVFText(D());
  // The item's own picture, another name and tag: nothing is laid out, the new item holds a copy.
  const Int64 formats = RVGetFullFormatCount();
  const std::vector<std::string> layout = LayoutFields(D());
  E->SetPictureInfoEd(1, u"renamed", own, rvvaBaseline, TRVTag(u"t"));
  EXPECT_EQ(RVGetFullFormatCount(), formats);
  EXPECT_EQ(LayoutFields(D()), layout);
  auto* now = static_cast<TRVGraphicItemInfo*>(D().GetItem(1));
  EXPECT_NE(now, item);
  EXPECT_NE(now->Image(), own);
  EXPECT_EQ(now->Image()->GetWidth(), 30);
  EXPECT_EQ(D().GetItemTextW(1), u"renamed");
  EXPECT_EQ(E->UndoAction(), rvutModifyItem);
  D().UndoList->Undo(&D());
  EXPECT_EQ(D().GetItem(1), item);
  EXPECT_EQ(item->Image(), own);
  EXPECT_EQ(SaveRVFText(D()), before);
  // A bigger picture lays the paragraph out again.
  E->SetPictureInfoEd(1, u"pic", Bitmap(60, 40), rvvaBaseline, TRVTag());
  EXPECT_EQ(D().DrawItems[D().FindDrawItemByItem(1)]->Width, 62);  // a pixel of spacing each side
  EXPECT_EQ(LayoutFault(D()), "");
}

TEST_F(EditorCurItemTest, BulletsKeepTheirImageList) {
  MakeEditor();
  TCustomImageList first, second;
  E->AddBulletEx(u"b", 0, &first, 0);
  E->Format();
  E->SetBulletInfoEd(0, u"b2", 1, &second, TRVTag(u"t"));
  auto* bullet = static_cast<TRVBulletItemInfo*>(D().GetItem(0));
  EXPECT_EQ(bullet->ImageList, &first);
  EXPECT_EQ(bullet->ImageIndex, 1);
  EXPECT_EQ(D().GetItemTextW(0), u"b2");
}

// A new image changes nothing else of a bullet or hotspot: the document after the step is the one
// built with that image from the start, and the step undoes to the old bytes and lays out as a
// fresh format after each replay.
TEST_F(EditorCurItemTest, BulletsAndHotspotsKeepTheirPropertiesWhenTheirImageChanges) {
  struct Property {
    const char* Name;
    std::function<void(TRVBulletItemInfo*)> Set;
  };
  const std::vector<Property> properties = {
      {"alt", [](TRVBulletItemInfo* b) { b->SetExtraStrProperty(rvespAlt, u"alt text"); }},
      {"hint", [](TRVBulletItemInfo* b) { b->SetExtraStrProperty(rvespHint, u"hint"); }},
      {"border", [](TRVBulletItemInfo* b) { b->SetExtraIntProperty(rvepBorderWidth, 9); }},
      {"spacing", [](TRVBulletItemInfo* b) { b->SetExtraIntProperty(rvepSpacing, 7); }},
      {"outer spacing", [](TRVBulletItemInfo* b) { b->SetExtraIntProperty(rvepOuterHSpacing, 5); }},
      {"colour", [](TRVBulletItemInfo* b) { b->SetExtraIntProperty(rvepColor, clRed); }},
      {"hidden", [](TRVBulletItemInfo* b) { b->SetExtraIntProperty(rvepHidden, 1); }},
      {"protected", [](TRVBulletItemInfo* b) { b->SetExtraIntProperty(rvepDeleteProtect, 1); }},
      {"no HTML size", [](TRVBulletItemInfo* b) { b->SetExtraIntProperty(rvepNoHTMLImageSize, 1); }},
      {"middle", [](TRVBulletItemInfo* b) { b->VAlign = rvvaMiddle; }},
  };
  TCustomImageList list, other;
  list.SetWidth(18);
  list.SetHeight(18);
  for (bool hotspot : {false, true})
    for (bool current : {false, true})
      for (const Property& p : properties) {
        if (current && std::string(p.Name) == "hidden") continue;  // the caret does not stop at it
        SCOPED_TRACE(std::string(hotspot ? "hotspot, " : "bullet, ") + (current ? "current, " : "by number, ") + p.Name);
        MakeEditor();
        auto build = [&](Integer Index, Integer HotIndex) {
          E->Clear();
          E->AddNL(u"before ", 0, 0);
          if (hotspot)
            E->AddHotspotEx(u"pic", Index, HotIndex, &list, -1);
          else
            E->AddBulletEx(u"pic", Index, &list, -1);
          E->AddNL(u" after", 0, -1);
          p.Set(static_cast<TRVBulletItemInfo*>(D().GetItem(1)));
          E->Format();
          return SaveRVFText(D());
        };
        const std::string expected = build(2, 3);
        const std::string before = build(0, 1);
        const Integer steps = D().UndoList->Count();
        if (current) {
          Caret(E, 1, 1);
          if (hotspot)
            E->SetCurrentHotspotInfo(u"pic", 2, 3, &other, TRVTag());
          else
            E->SetCurrentBulletInfo(u"pic", 2, &other, TRVTag());
        } else if (hotspot) {
          E->SetHotspotInfoEd(1, u"pic", 2, 3, &other, TRVTag());
        } else {
          E->SetBulletInfoEd(1, u"pic", 2, &other, TRVTag());
        }
        EXPECT_EQ(D().GetItemStyle(1), hotspot ? -4 : -6);
        EXPECT_EQ(SaveRVFText(D()), expected);
        EXPECT_EQ(EditReplayFault(D(), before, D().UndoList->Count() - steps, "the new image"), "");
      }
}

// So does a break: a new width keeps its hint and protection and lays its line out again.
TEST_F(EditorCurItemTest, BreaksKeepTheirPropertiesAndLayOutTheirNewWidth) {
  MakeEditor();
  auto build = [&](TRVStyleLength Width, TColor Color) {
    E->Clear();
    E->AddNL(u"before", 0, 0);
    E->AddBreakEx(Width, rvbsLine, Color);
    E->AddNL(u"after", 0, 0);
    D().GetItem(1)->SetExtraStrProperty(rvespHint, u"hint");
    D().GetItem(1)->SetExtraIntProperty(rvepDeleteProtect, 1);
    E->Format();
    return SaveRVFText(D());
  };
  const std::string expected = build(12, clRed);
  const std::string before = build(1, clNone);
  E->SetBreakInfoEd(1, 12, rvbsLine, clRed, TRVTag());
  EXPECT_EQ(SaveRVFText(D()), expected);
  EXPECT_EQ(EditReplayFault(D(), before, 1, "the new width"), "");
}

TEST_F(EditorCurItemTest, ClassChecksRaiseBeforeAStepOpens) {
  MakeEditor();
  E->AddNL(u"text", 0, 0);
  E->Format();
  const Integer steps = D().UndoList->Count();
  try {
    E->SetBreakInfoEd(0, 1, rvbsLine, clNone, TRVTag());
    ADD_FAILURE() << "no error";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Can't get or set this kind of information for this item");
  }
  EXPECT_THROW(E->SetItemVAlignEd(0, rvvaMiddle), EVazeVedaError);
  EXPECT_THROW(E->ResizeControl(0, 10, 10), EVazeVedaError);
  EXPECT_EQ(D().UndoList->Count(), steps);
}

TEST_F(EditorCurItemTest, ExtraPropertiesAndTags) {
  MakeEditor();
  E->AddPicture(u"pic", Bitmap(30, 20), 0, rvvaBaseline);
  E->Format();
  Caret(E, 0, 1);
  // The value already set: no step.
  Integer width = 0;
  ASSERT_TRUE(E->GetCurrentItemExtraIntProperty(rvepImageWidth, width));
  E->SetCurrentItemExtraIntProperty(rvepSpacing, [&] {
    Integer v = 0;
    E->GetCurrentItemExtraIntProperty(rvepSpacing, v);
    return v;
  }(), true);
  EXPECT_EQ(D().UndoList->Count(), 0);
  // Another value: one step, laid out as a fresh format would.
  E->SetCurrentItemExtraIntProperty(rvepImageWidth, 80, true);
  EXPECT_EQ(D().UndoList->Count(), 1);
  EXPECT_EQ(D().DrawItems[0]->Width, 82);
  EXPECT_EQ(LayoutFault(D()), "");
  E->SetCurrentTag(TRVTag(u"x"));
  EXPECT_EQ(E->GetCurrentTag(), TRVTag(u"x"));
  EXPECT_EQ(E->UndoAction(), rvutTag);
  E->SetCurrentTag(TRVTag(u"x"));
  EXPECT_EQ(D().UndoList->Count(), 2);
}

TEST_F(EditorCurItemTest, RefusedSettersChangeNothing) {
  // Each setter on a read-only editor and under an OnChanging veto: the document, the undo list,
  // Modified and OnChange stay as they were, and the refusal beeps.
  struct {
    const char* Name;
    void (*Set)(TCustomVazeVedaEdit&);
  } setters[] = {
      {"SetItemTagEd", [](TCustomVazeVedaEdit& e) { e.SetItemTagEd(1, TRVTag(u"new")); }},
      {"SetItemVAlignEd", [](TCustomVazeVedaEdit& e) { e.SetItemVAlignEd(1, rvvaMiddle); }},
      {"SetCurrentTag", [](TCustomVazeVedaEdit& e) { e.SetCurrentTag(TRVTag(u"new")); }},
      {"SetCurrentItemVAlign", [](TCustomVazeVedaEdit& e) { e.SetCurrentItemVAlign(rvvaMiddle); }},
      {"SetItemExtraIntPropertyEd",
       [](TCustomVazeVedaEdit& e) { e.SetItemExtraIntPropertyEd(1, rvepSpacing, 9, true); }},
  };
  for (bool readOnly : {true, false}) {
    for (auto& s : setters) {
      SCOPED_TRACE(std::string(s.Name) + (readOnly ? ", read-only" : ", vetoed"));
      MakeEditor();
      E->AddNL(u"text before", 0, 0);
      E->AddPicture(u"pic", Bitmap(30, 20), -1, rvvaBaseline);
      E->Format();
      Caret(E, 1, 1);
      Integer changes = 0;
      E->FOnChange = [&](TObject*) { ++changes; };
      E->FOnChanging = [&](TCustomVazeVedaEdit*, bool& CanEdit) { CanEdit = readOnly; };
      E->SetReadOnly(readOnly);
      Style.SetUseSound(true);
      const std::string before = SaveRVFText(D());
      Beeps.clear();
      s.Set(*E);
      EXPECT_EQ(SaveRVFText(D()), before);
      EXPECT_EQ(D().UndoList->Count(), 0);
      EXPECT_FALSE(E->Modified());
      EXPECT_EQ(changes, 0);
      EXPECT_EQ(Beeps.size(), 1u);
      // Permitted, the same call changes the item.
      E->SetReadOnly(false);
      E->FOnChanging = nullptr;
      s.Set(*E);
      EXPECT_NE(SaveRVFText(D()), before);
      EXPECT_EQ(D().UndoList->Count(), 1);
      EXPECT_TRUE(E->Modified());
    }
  }
}

TEST_F(EditorCurItemTest, HotPicturesAndCellEditors) {
  MakeEditor();
  E->AddPicture(u"pic", Bitmap(30, 20), 0, rvvaBaseline);
  E->Format();
  Caret(E, 0, 1);
  E->ConvertToHotPicture(-1);
  EXPECT_EQ(D().GetItemStyle(0), -10);
  EXPECT_EQ(E->UndoAction(), rvutToHypertext);
  D().UndoList->Undo(&D());
  EXPECT_EQ(D().GetItemStyle(0), -3);

  // Inside the cell editor, the cell's current item answers and is converted.
  MakeCellEditor();
  Cell->AddPicture(u"cellpic", Bitmap(10, 10), -1, rvvaBaseline);
  Cell->Format();
  Caret(Cell, 1, 1);
  TCustomVazeVedaEdit* editor = nullptr;
  TCustomRVItemInfo* item = nullptr;
  EXPECT_TRUE(E->GetCurrentItemEx(TRVGraphicItemInfo::StaticClass(), editor, item));
  EXPECT_EQ(editor, Cell);
  EXPECT_EQ(item, CellData().GetItem(1));
  E->ConvertToHotPicture(-1);
  EXPECT_EQ(CellData().GetItemStyle(1), -10);
  EXPECT_EQ(D().GetItemStyle(0), -3);
  // A page break has no place in a cell: one message beep.
  Beeps.clear();
  E->InsertPageBreak();
  EXPECT_EQ(Beeps, std::vector<TBeepKind>{bkMessageBeep});
}

TEST_F(EditorCurItemTest, MisspellingAtTheCaret) {
  MakeEditor();
  E->AddPicture(u"pic", Bitmap(10, 10), 0, rvvaBaseline);
  E->AddNL(u"wrnog word", 0, -1);
  E->Format();
  D().GetItem(1)->AddMisspelling(1, 5);
  // Just before the misspelled word, which starts the next item of the same line.
  Caret(E, 0, 1);
  TRVUnicodeString word;
  Integer styleNo = -1;
  EXPECT_TRUE(E->GetCurrentMisspelling(true, word, styleNo));
  EXPECT_EQ(word, u"wrnog");
  EXPECT_EQ(styleNo, 0);
  Integer sn, so, en, eo;
  E->GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({1, 1, 1, 6}));
  // In the correct word: nothing.
  Caret(E, 1, 9);
  EXPECT_FALSE(E->GetCurrentMisspelling(false, word, styleNo));
}

}  // namespace
