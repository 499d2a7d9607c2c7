// Tables in print: the printable cell documents page by page, the table split into page parts at
// fixed page heights (heading rows, page breaks, cells cut over pages, the lookups of a part),
// random tables split at random heights, and a long table printed to PDF and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RVFieldItems.h"
#include "RVGrIn.h"
#include "RVParaInfo.h"
#include "RVSidenote.h"
#include "RVTablePrint.h"
#include "SysUtils.h"
#include "engine/printing/PrintViewTestDocs.h"

namespace {

namespace fs = std::filesystem;

std::u16string U(const std::string& S) { return UTF8ToString(S); }

class TablePrintTest : public testing::Test {
 protected:
  void SetUp() override { f = std::make_unique<TPrintViewFixture>(); }

  // A table of Rows x Cols one-line cells "R{row}C{col}" in the source.
  TRVTableItemInfo* AddTable(Integer Rows, Integer Cols) {
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, f->Doc());
    TRVTableItemInfo* raw = table.get();
    for (Integer r = 0; r < Rows; ++r)
      for (Integer c = 0; c < Cols; ++c) SetText(raw->Cells(r, c), "R" + std::to_string(r) + "C" + std::to_string(c));
    f->Doc()->AddItem(u"", std::move(table));
    return raw;
  }
  static void SetText(TRVTableCellData* Cell, const std::string& Text) {
    Cell->Clear();
    Cell->AddNL(U(Text).c_str(), 0, 0);
  }
  // Count paragraphs "{Prefix}{n}" from 1.
  static void SetLines(TRVTableCellData* Cell, const std::string& Prefix, Integer Count) {
    Cell->Clear();
    for (Integer n = 1; n <= Count; ++n) Cell->AddNL(U(Prefix + std::to_string(n)).c_str(), 0, 0);
  }
  Integer Format() {
    f->Print->AssignSource(f->Source.get());
    return f->Print->FormatPages();
  }
  // The print draw item of the K-th table of the printed document.
  TRVTablePrintInfo* Info(Integer K = 0) {
    TPrintableRVData* m = f->Main();
    for (Integer d = 0; d < m->DrawItems.Count(); ++d)
      if (auto* info = dynamic_cast<TRVTablePrintInfo*>(m->DrawItems[d]))
        if (K-- == 0) return info;
    return nullptr;
  }
  // Splits the table again at a fixed height per part, each part on a page of its own with a list
  // of footnotes of its own; the number of parts (0: not split, -1: splitting did not end).
  static Integer Split(TRVTablePrintInfo* I, Integer Height, bool IgnorePB = false, bool Notes = false) {
    if (!I->InitSplit(I->sad, IgnorePB)) return 0;
    for (Integer calls = 0; calls < 100000; ++calls) {
      TRVFootnoteRefList* list = nullptr;
      Integer maxHeight = Height;
      const bool more = I->SplitAt(Height, I->sad, true, list, maxHeight, Notes, IgnorePB);
      delete list;
      if (!more) return I->PartCount();
    }
    return -1;
  }
  // A footnote of Lines lines at the end of a cell.
  static TRVFootnoteItemInfo* AddNote(TRVTableCellData* Cell, Integer Lines) {
    auto note = std::make_unique<TRVFootnoteItemInfo>(Cell, 0, 1, false);
    for (Integer i = 0; i < Lines; ++i) note->Document()->AddNL(u"A line of the note", 0, 0);
    note->ParaNo = -1;
    TRVFootnoteItemInfo* raw = note.get();
    Cell->AddItem(u"", std::move(note));
    return raw;
  }

  // The table's picture stretched over it, and cell (0, 1) at CellRect named as the cell being
  // printed.
  static void PrintCellOverPicture(TRVTableItemInfo* Table, TBitmap* Picture, TRVTablePrintData& Data,
                                   const TRect& CellRect) {
    Table->SetBackgroundStyle(rvbsStretched);
    Table->SetBackgroundImage(Picture);
    Data.CellRow = 0;
    Data.CellCol = 1;
    Data.CellRect = CellRect;
    Table->FPrintData = &Data;
  }

  std::unique_ptr<TPrintViewFixture> f;
};

// ---------------------------------------------------------------------------------------------
// Printable cell documents

TEST_F(TablePrintTest, ACellDocumentFormsUndoesAndResetsItsPages) {
  TRVTableItemInfo* table = AddTable(1, 1);
  SetLines(table->Cells(0, 0), "L", 30);
  ASSERT_GT(Format(), 0);
  TRVTablePrintInfo* info = Info();
  ASSERT_NE(info, nullptr);
  TCellPtblRVData* doc = info->CellDoc(0, 0);
  ASSERT_NE(doc, nullptr);
  TRVFootnoteRefList* list = nullptr;
  Integer released = 0;
  doc->ResetPages(list, released, false, false);

  // Fits on one page: finished after one call; a second call answers false and changes nothing.
  Integer room = doc->DocumentHeight + 10;
  EXPECT_TRUE(doc->FormatNextPage(room, list, false));
  EXPECT_TRUE(doc->Finished());
  EXPECT_EQ(doc->CurPageNo, 1);
  EXPECT_EQ(doc->EndAt, doc->DocumentHeight);
  room = 1000;
  EXPECT_FALSE(doc->FormatNextPage(room, list, false));
  EXPECT_EQ(doc->CurPageNo, 1);
  EXPECT_EQ(room, 1000);

  // Undoing the only page equals a reset.
  doc->UnformatLastPage(list, released, false);
  EXPECT_EQ(doc->CurPageNo, 0);
  EXPECT_EQ(doc->DrawItemNo, 0);
  EXPECT_FALSE(doc->Pages);
  EXPECT_EQ(list, nullptr);

  // A third of the height per page: every page holds something, undoing one page and forming it
  // again gives the same page.
  const Integer third = doc->DocumentHeight / 3;
  std::vector<Integer> ends;
  while (!doc->Finished()) {
    Integer r = third;
    ASSERT_TRUE(doc->FormatNextPage(r, list, false));
    ends.push_back(doc->EndAt);
    ASSERT_LE(doc->CurPageNo, 10);
  }
  ASSERT_GE(ends.size(), 3u);
  const Integer pages = doc->CurPageNo;
  doc->UnformatLastPage(list, released, false);
  EXPECT_EQ(doc->CurPageNo, pages - 1);
  EXPECT_FALSE(doc->Finished());
  Integer r = third;
  ASSERT_TRUE(doc->FormatNextPage(r, list, false));
  EXPECT_TRUE(doc->Finished());
  EXPECT_EQ(doc->EndAt, ends.back());
}

TEST_F(TablePrintTest, FootnotesOfACellAreChargedOncePerPageAndGivenBack) {
  TRVTableItemInfo* table = AddTable(1, 1);
  TRVTableCellData* cell = table->Cells(0, 0);
  AddNote(cell, 1);
  AddNote(cell, 2);
  ASSERT_GT(Format(), 0);
  TCellPtblRVData* doc = Info()->CellDoc(0, 0);
  std::vector<TRVFootnotePtblRVData*> notes;
  for (Integer i = 0; i < cell->ItemCount(); ++i)
    if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(cell->GetItem(i))) notes.push_back(doc->GetFootnoteRVData(note));
  ASSERT_EQ(notes.size(), 2u);
  ASSERT_TRUE(notes[0] && notes[1]);
  const Integer separator = doc->GetNoteSeparatorHeight();
  ASSERT_GT(separator, 0);
  const Integer charged = notes[0]->DocumentHeight + notes[1]->DocumentHeight + separator;

  TRVFootnoteRefList* list = nullptr;
  Integer height = 1000;
  doc->AddFootnotes(0, list, height, true);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(height, 1000 - charged);
  // Added twice: nothing more.
  doc->AddFootnotes(0, list, height, true);
  EXPECT_EQ(height, 1000 - charged);
  // Taking the heights without a list: the same amounts.
  Integer room = 1000;
  bool hasNotes = false;
  EXPECT_TRUE(doc->DecHeightByFootnotes(0, room, hasNotes));
  EXPECT_EQ(room, 1000 - charged);
  EXPECT_TRUE(hasNotes);
  room = charged - 1;
  hasNotes = false;
  EXPECT_FALSE(doc->DecHeightByFootnotes(0, room, hasNotes));
  // Removing gives back exactly what was charged and frees the list.
  doc->RemoveFootnotes(0, list, height, true);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(height, 1000);
  // A note that is not in the list is not given back.
  doc->RemoveFootnotes(0, list, height, true);
  EXPECT_EQ(height, 1000);

  // A page formed with the notes charges them; undoing it releases them.
  doc->ResetPages(list, height, false, false);
  Integer pageRoom = 1000;
  ASSERT_TRUE(doc->FormatNextPage(pageRoom, list, true));
  EXPECT_EQ(pageRoom, 1000 - charged);
  Integer released = 0;
  doc->UnformatLastPage(list, released, true);
  EXPECT_EQ(released, charged);
  EXPECT_EQ(list, nullptr);
}

TEST_F(TablePrintTest, ReversedLineOrderMirrorsLinePositions) {
  TRVTableItemInfo* table = AddTable(1, 2);
  table->Cells(0, 0)->SetCellOptions(TRVTableCellOptions{rvtcoReverseLineOrder});
  ASSERT_GT(Format(), 0);
  TCellPtblRVData* reversed = Info()->CellDoc(0, 0);
  TCellPtblRVData* plain = Info()->CellDoc(0, 1);
  reversed->DocumentHeight = plain->DocumentHeight = 100;
  EXPECT_TRUE(reversed->IsLineOrderReversed());
  EXPECT_EQ(reversed->GetTransformedY(10, 10, 30), 70);
  EXPECT_FALSE(plain->IsLineOrderReversed());
  EXPECT_EQ(plain->GetTransformedY(10, 10, 30), 10);
}

TEST_F(TablePrintTest, AnItemInASemiTransparentCellPrintsOnTheTablePictureBlendedWithTheCellColour) {
  TRVTableItemInfo* table = AddTable(1, 2);
  TBitmap picture(8, 8);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(TRect(0, 0, 8, 8));
  TRVTableCellData* cell = table->Cells(0, 1);
  cell->SetColor(clBlue);
  cell->SetOpacity(50000);
  TRVGraphicInterface* gi = f->Style.GraphicInterface();
  TRVTablePrintData data;
  PrintCellOverPicture(table, &picture, data, TRect(20, 0, 40, 20));
  struct {
    Integer Layer;
    bool Cell;
  } cases[] = {{1, false}, {-1, true}};
  for (const auto& c : cases) {
    TBitmap bmp(10, 10);
    bmp.SetPixelFormat(pf32bit);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(TRect(0, 0, 10, 10));
    table->DrawBackgroundForPrinting(bmp.Canvas(), TRect(0, 0, 10, 10), TRect(-25, -5, 15, 15), rvcmColor, c.Layer, gi,
                                     true, nullptr);
    const TColor px = bmp.Canvas()->GetPixel(5, 5);
    const Integer r = px & 0xFF, b = (px >> 16) & 0xFF;
    if (c.Cell) {
      EXPECT_NEAR(r, 128, 3) << c.Layer;
      EXPECT_NEAR(b, 128, 3) << c.Layer;
    } else {
      EXPECT_EQ(r, 255) << c.Layer;
      EXPECT_EQ(b, 0) << c.Layer;
    }
  }
  // Layer 0 draws nothing.
  TBitmap bmp(10, 10);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect(0, 0, 10, 10));
  table->DrawBackgroundForPrinting(bmp.Canvas(), TRect(0, 0, 10, 10), TRect(0, 0, 10, 10), rvcmColor, 0, gi, true,
                                   nullptr);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(5, 5)), ColorToRGB(clWhite));
  table->FPrintData = nullptr;
}

// A semi-transparent table colour is blended, on a printed page, over what the page shows behind
// the table (here its paragraph's colour), not over white paper: a table with a small centred
// picture shows its red at half opacity over the paragraph's blue around the picture.
TEST_F(TablePrintTest, ASemiTransparentTableColourPrintsOverWhatLiesBehindTheTable) {
  TParaInfo* para = f->Style.ParaStyles()->Add();
  para->Background()->SetColor(clBlue);
  TRVTableItemInfo* table = AddTable(2, 2);
  table->ParaNo = f->Style.ParaStyles()->Count() - 1;
  table->SetColor(rvtcColor, clRed);
  table->SetOpacity(50000);
  TBitmap picture(4, 4);
  table->SetBackgroundStyle(rvbsCentered);
  table->SetBackgroundImage(&picture);
  ASSERT_EQ(Format(), 1);
  auto page = f->Draw(1);
  Integer overBlue = 0, overWhite = 0;
  for (Integer y = 0; y < page->GetHeight(); ++y)
    for (Integer x = 0; x < page->GetWidth(); ++x) {
      const TColor px = ColorToRGB(page->Canvas()->GetPixel(x, y));
      const Integer r = px & 0xFF, g = (px >> 8) & 0xFF, b = (px >> 16) & 0xFF;
      overBlue += std::abs(r - 128) <= 3 && g <= 3 && std::abs(b - 128) <= 3;
      overWhite += r >= 252 && std::abs(g - 128) <= 3 && std::abs(b - 128) <= 3;
    }
  EXPECT_GT(overBlue, 100);
  EXPECT_EQ(overWhite, 0);
}

// Under an item of a turned cell the table's picture stays upright on the page: the item's bitmap
// is in the cell's turned frame, so a picture red on its left and green on its right comes out
// red at the bottom (90) or at the top (270) of the bitmap.
TEST_F(TablePrintTest, TheTablePictureUnderAnItemOfATurnedCellStaysUpright) {
  TRVTableItemInfo* table = AddTable(1, 2);
  TBitmap picture(2, 1);
  picture.Canvas()->SetPixel(0, 0, clRed);
  picture.Canvas()->SetPixel(1, 0, clLime);
  TRVTablePrintData data;
  PrintCellOverPicture(table, &picture, data, TRect(0, 0, 10, 10));
  struct {
    TRVDocRotation Rotation;
    TPoint Red, Green;
  } cases[] = {{rvrotNone, {1, 5}, {8, 5}}, {rvrot90, {5, 8}, {5, 1}}, {rvrot270, {5, 1}, {5, 8}},
               {rvrot180, {8, 5}, {1, 5}}};
  for (const auto& c : cases) {
    table->Cells(0, 1)->SetRotation(c.Rotation);
    TBitmap bmp(10, 10);
    bmp.SetPixelFormat(pf32bit);
    table->DrawBackgroundForPrinting(bmp.Canvas(), TRect(0, 0, 10, 10), TRect(0, 0, 10, 10), rvcmColor, 1,
                                     f->Style.GraphicInterface(), true, nullptr);
    EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(c.Red.X, c.Red.Y)), ColorToRGB(clRed)) << c.Rotation;
    EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(c.Green.X, c.Green.Y)), ColorToRGB(clLime)) << c.Rotation;
  }
  table->FPrintData = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Splitting at fixed heights

TEST_F(TablePrintTest, ATableIsSplitOnlyWhenAllowedOrAtAPageBreak) {
  TRVTableItemInfo* whole = AddTable(8, 2);
  whole->SetPrintOptions(TRVTablePrintOptions{});
  TRVTableItemInfo* broken = AddTable(8, 2);
  broken->SetPrintOptions(TRVTablePrintOptions{});
  broken->Rows()->Get(5)->SetPageBreakBefore(true);
  SetLines(broken->Cells(6, 1), "L", 40);
  ASSERT_GT(Format(), 0);
  EXPECT_FALSE(Info(0)->InitSplit(Info(0)->sad, false));

  TRVTablePrintInfo* info = Info(1);
  ASSERT_EQ(Split(info, 10000), 2);
  EXPECT_EQ(info->Part(0)->FirstRow(), 0);
  EXPECT_EQ(info->Part(1)->FirstRow(), 5);
  EXPECT_TRUE(info->Part(0)->FRowFinished);
  // Page breaks ignored: one part.
  EXPECT_EQ(Split(info, 10000, true), 1);
  // A row too tall for its page is cut inside its cells like in any split table.
  const Integer height = info->CellDoc(6, 1)->DocumentHeight / 2;
  const Integer parts = Split(info, height);
  ASSERT_GE(parts, 3);
  EXPECT_EQ(info->Part(1)->FirstRow(), 5);
  EXPECT_FALSE(info->Part(1)->FRowFinished);
  EXPECT_EQ(info->Part(1)->LastRow(), 6);
  EXPECT_EQ(info->Part(2)->FirstRow(), 6);
}

TEST_F(TablePrintTest, HeadingRowsBeginEveryPartButTheFirstOfAContinuedTable) {
  TRVTableItemInfo* table = AddTable(30, 2);
  table->SetIntegerProperty(rvtipHeadingRowCount, 2);
  ASSERT_GT(Format(), 0);
  TRVTablePrintInfo* info = Info();
  const Integer height = info->Fmt->FHeight / 2;
  const Integer parts = Split(info, height);
  ASSERT_GE(parts, 3);
  const Integer heading = info->Fmt->RowStarts[2] - info->Fmt->RowStarts[0];
  for (Integer k = 0; k < parts; ++k) {
    EXPECT_EQ(info->Part(k)->FHeadingHeight, heading) << k;
    EXPECT_LE(info->Part(k)->Height, height) << k;
  }
  EXPECT_EQ(info->Part(0)->FirstRow(), 2);

  table->SetPrintOptions(table->PrintOptions() + TRVTablePrintOptions{rvtoContinue});
  ASSERT_GE(Split(info, height), 3);
  EXPECT_EQ(info->Part(0)->FHeadingHeight, 0);
  EXPECT_EQ(info->Part(0)->FirstRow(), 2);
  EXPECT_EQ(info->Part(1)->FHeadingHeight, heading);

  // A heading-row position: part 0 of all parts; with the continued table part 1 of one fewer.
  Integer partNo = -1, local = 0, count = 0;
  TCustomPrintableRVData* doc = nullptr;
  const Integer n = info->PartCount();
  ASSERT_TRUE(info->GetPartNo(table->Cells(0, 0), 0, 1, partNo, local, count, doc));
  EXPECT_EQ(partNo, 1);
  EXPECT_EQ(count, n - 1);
  table->SetPrintOptions(table->PrintOptions() - TRVTablePrintOptions{rvtoContinue});
  ASSERT_TRUE(info->GetPartNo(table->Cells(0, 0), 0, 1, partNo, local, count, doc));
  EXPECT_EQ(partNo, 0);
  EXPECT_EQ(count, n);
  EXPECT_EQ(doc, info->CellDoc(0, 0));
}

TEST_F(TablePrintTest, ACellTallerThanAPageIsCutAndContinuedOnTheNextPart) {
  TRVTableItemInfo* table = AddTable(4, 3);
  SetLines(table->Cells(1, 1), "L", 60);
  ASSERT_GT(Format(), 0);
  TRVTablePrintInfo* info = Info();
  TCellPtblRVData* tall = info->CellDoc(1, 1);
  const Integer height = tall->DocumentHeight / 3 + 60;
  const Integer parts = Split(info, height);
  ASSERT_GE(parts, 3);
  // Part 0: rows 0 and 1, row 1 cut; part 1 begins with row 1 at the cell's second page.
  EXPECT_EQ(info->Part(0)->FirstRow(), 0);
  EXPECT_EQ(info->Part(0)->LastRow(), 1);
  EXPECT_FALSE(info->Part(0)->FRowFinished);
  EXPECT_EQ(info->Part(1)->FirstRow(), 1);
  EXPECT_EQ(info->Part(1)->FTableTopCutLine, (std::vector<Integer>{0, 2, 0}));
  EXPECT_TRUE(info->Part(1)->IsComplexSoftPageBreak(nullptr));
  EXPECT_GE(tall->CurPageNo, 2);
  // Every page of the tall cell is shown by exactly one part.
  std::vector<Integer> shown;
  for (Integer k = 0; k < parts; ++k) {
    TRVTableStoreSubRVData loc(1, 1);
    const TRVTablePrintPart* p = info->Part(k);
    if (p->FirstRow() <= 1 && p->LastRow() >= 1) shown.push_back(info->GetLocalPageNoFor(&loc, k));
  }
  std::vector<Integer> expected;
  for (Integer p = 1; p <= tall->CurPageNo; ++p) expected.push_back(p);
  EXPECT_EQ(shown, expected);
  // Each line of the cell is found on the part that shows its page.
  TRVTableCellData* cell = table->Cells(1, 1);
  for (Integer item = 0; item < cell->ItemCount(); ++item) {
    Integer partNo = -1, local = 0, count = 0;
    TCustomPrintableRVData* doc = nullptr;
    ASSERT_TRUE(info->GetPartNo(cell, item, 1, partNo, local, count, doc)) << item;
    TRVTableStoreSubRVData loc(1, 1);
    EXPECT_EQ(info->GetLocalPageNoFor(&loc, partNo), local) << item;
    EXPECT_EQ(doc, tall);
  }
  // Undoing the last part and splitting again gives the same part.
  const std::vector<Integer> starts = info->Part(parts - 1)->FRowStarts;
  TRVFootnoteRefList* list = nullptr;
  Integer released = 0, maxHeight = height;
  info->UnformatLastPage(list, released, false);
  EXPECT_EQ(info->PartCount(), parts - 1);
  EXPECT_FALSE(info->SplitAt(height, info->sad, true, list, maxHeight, false, false));
  ASSERT_EQ(info->PartCount(), parts);
  EXPECT_EQ(info->Part(parts - 1)->FRowStarts, starts);
}

TEST_F(TablePrintTest, FootnotesInCellsShrinkTheRoomOfTheirPart) {
  TRVTableItemInfo* table = AddTable(40, 2);
  TRVFootnoteItemInfo* raw = AddNote(table->Cells(2, 1), 6);
  ASSERT_GT(Format(), 0);
  TRVTablePrintInfo* info = Info();
  TCellPtblRVData* doc = info->CellDoc(2, 1);
  const Integer charged = doc->GetFootnoteRVData(raw)->DocumentHeight + doc->GetNoteSeparatorHeight();
  ASSERT_GT(charged, 0);
  const Integer height = info->Fmt->FHeight / 2;
  // Without the notes' heights the first part takes the whole room.
  ASSERT_GE(Split(info, height), 2);
  const Integer plain = info->Part(0)->LastRow();
  // With them, the part is laid out again in the room they leave and MaxHeight loses them.
  ASSERT_TRUE(info->InitSplit(info->sad, false));
  TRVFootnoteRefList* list = nullptr;
  Integer maxHeight = height;
  ASSERT_TRUE(info->SplitAt(height, info->sad, true, list, maxHeight, true, false));
  EXPECT_EQ(maxHeight, height - charged);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_LE(info->Part(0)->Height, height - charged);
  EXPECT_LT(info->Part(0)->LastRow(), plain);
  // Undoing the part gives the note back.
  Integer released = 0;
  info->UnformatLastPage(list, released, true);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(released, charged);

  // A note in a heading row goes to the page of the first part only.
  table->SetIntegerProperty(rvtipHeadingRowCount, 1);
  TRVFootnoteItemInfo* heading = AddNote(table->Cells(0, 0), 1);
  ASSERT_GT(Format(), 0);
  info = Info();
  ASSERT_TRUE(info->InitSplit(info->sad, false));
  std::vector<Integer> notesPerPart;
  for (bool more = true; more;) {
    TRVFootnoteRefList* page = nullptr;
    Integer room = height;
    more = info->SplitAt(height, info->sad, true, page, room, true, false);
    notesPerPart.push_back(page && page->GetFootnoteIndex(heading) >= 0 ? 1 : 0);
    delete page;
    ASSERT_LT(notesPerPart.size(), 20u);
  }
  ASSERT_GE(notesPerPart.size(), 2u);
  EXPECT_EQ(notesPerPart[0], 1);
  EXPECT_EQ(std::count(notesPerPart.begin(), notesPerPart.end(), 1), 1);
}

TEST_F(TablePrintTest, AFirstRowThatCannotStartHereMovesTheTable) {
  TRVTableItemInfo* table = AddTable(3, 2);
  SetLines(table->Cells(0, 0), "L", 5);
  table->Rows()->Get(0)->SetKeepTogether(true);
  ASSERT_GT(Format(), 0);
  TRVTablePrintInfo* info = Info();
  ASSERT_TRUE(info->InitSplit(info->sad, false));
  const Integer full = info->CellDoc(0, 0)->DocumentHeight;
  EXPECT_TRUE(info->CanSplitFirst(full + 100, info->sad, false, false, false, false));
  EXPECT_FALSE(info->CanSplitFirst(full / 2, info->sad, false, false, false, false));
}

TEST_F(TablePrintTest, TheFirstRowsFootnotesCountWhereTheTableWouldStart) {
  TRVTableItemInfo* table = AddTable(3, 1);
  TRVFootnoteItemInfo* note = AddNote(table->Cells(0, 0), 8);
  ASSERT_GT(Format(), 0);
  TRVTablePrintInfo* info = Info();
  ASSERT_TRUE(info->InitSplit(info->sad, false));
  TCellPtblRVData* doc = info->CellDoc(0, 0);
  const Integer noteHeight = doc->GetFootnoteRVData(note)->DocumentHeight + doc->GetNoteSeparatorHeight();
  ASSERT_GT(noteHeight, 80);
  // The content fits; with the note it does not, unless the room holds the note too.
  const Integer room = doc->DocumentHeight + noteHeight / 2;
  EXPECT_TRUE(info->CanSplitFirst(room, info->sad, false, false, false, false));
  EXPECT_FALSE(info->CanSplitFirst(room, info->sad, false, false, true, false));
  EXPECT_TRUE(info->CanSplitFirst(room + noteHeight, info->sad, false, false, true, false));
}

TEST_F(TablePrintTest, SubDocumentCoordinatesFollowTheVerticalAlignment) {
  TRVTableItemInfo* table = AddTable(1, 3);
  SetLines(table->Cells(0, 0), "L", 6);
  table->Cells(0, 1)->SetVAlign(rvcMiddle);
  table->Cells(0, 2)->SetVAlign(rvcBottom);
  ASSERT_GT(Format(), 0);
  TRVTablePrintInfo* info = Info();
  for (Integer c = 1; c <= 2; ++c) {
    TRVTableStoreSubRVData loc(0, c);
    TRect inner, outer;
    TPoint origin;
    ASSERT_TRUE(info->GetSubDocCoords(&loc, -1, inner, outer, origin));
    const Integer F = inner.Height() - info->CellDoc(0, c)->DocumentHeight;
    ASSERT_GT(F, 0);
    EXPECT_EQ(origin.Y - inner.Top, c == 1 ? F / 2 : F);
    EXPECT_EQ(origin.X, inner.Left);
    EXPECT_LT(outer.Left, inner.Left);
  }
  // Slots outside the table and parts that do not exist.
  TRect inner, outer;
  TPoint origin;
  for (auto [row, col] : {std::pair{5, 0}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, 3}}) {
    TRVTableStoreSubRVData outside(row, col);
    EXPECT_FALSE(info->GetSubDocCoords(&outside, -1, inner, outer, origin)) << row << "," << col;
    EXPECT_EQ(info->GetPrintableRVDataFor(&outside), nullptr);
    EXPECT_EQ(info->GetLocalPageNoFor(&outside, -1), -1);
  }
  TRVTableStoreSubRVData inside(0, 0);
  EXPECT_FALSE(info->GetSubDocCoords(&inside, 7, inner, outer, origin));
  EXPECT_EQ(info->GetLocalPageNoFor(&inside, 7), -1);
  EXPECT_EQ(info->Part(7), nullptr);
}

TEST_F(TablePrintTest, PrintingAnotherDrawItemRaisesAndLeavesNoPrintState) {
  TRVTableItemInfo* table = AddTable(2, 2);
  f->Add(u"A paragraph after the table");
  ASSERT_GT(Format(), 0);
  TPrintableRVData* m = f->Main();
  const Integer text = m->DrawItems.Count() - 1;
  ASSERT_EQ(dynamic_cast<TRVTablePrintInfo*>(m->DrawItems[text]), nullptr);
  TBitmap bmp(50, 50);
  TRVScreenAndDevice sad = Info()->sad;
  EXPECT_THROW(table->Print(bmp.Canvas(), 0, 0, 0, true, false, false, sad, nullptr, rvcmColor, m, text, 1, false),
               EInvalidCast);
  TRVImagePrintPart wrongPart;
  Integer tableItem = 0;
  while (!dynamic_cast<TRVTablePrintInfo*>(m->DrawItems[tableItem])) ++tableItem;
  EXPECT_THROW(
      table->Print(bmp.Canvas(), 0, 0, 0, true, false, false, sad, &wrongPart, rvcmColor, m, tableItem, 1, false),
      EInvalidCast);
  EXPECT_EQ(table->FPrintData, nullptr);
  EXPECT_EQ(table->cursad, nullptr);
  // The whole table prints and leaves no state behind.
  table->Print(bmp.Canvas(), 0, 0, 0, true, false, false, sad, nullptr, rvcmColor, m, tableItem, 1, false);
  EXPECT_EQ(table->FPrintData, nullptr);
  EXPECT_EQ(table->cursad, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Random tables at random heights

struct TPartRecord {
  std::vector<Integer> Starts, Rows, Top, Bottom;
  bool Finished;
  Integer Height;
  bool operator==(const TPartRecord&) const = default;
};

// The parts of a split table, for failure messages.
std::string DumpParts(TRVTablePrintInfo* I) {
  std::ostringstream out;
  auto list = [&](const std::vector<Integer>& v) {
    out << "[";
    for (Integer x : v) out << x << " ";
    out << "]";
  };
  for (Integer k = 0; k < I->PartCount(); ++k) {
    const TRVTablePrintPart* p = I->Part(k);
    out << "\npart " << k << " rows ";
    list(p->FRowIndices);
    out << " starts ";
    list(p->FRowStarts);
    out << " top ";
    list(p->FTableTopCutLine);
    out << " bottom ";
    list(p->FTableBottomCutLine);
    out << " finished " << p->FRowFinished << " height " << p->Height;
  }
  return out.str();
}

TPartRecord Record(const TRVTablePrintPart* P) {
  return {P->FRowStarts, P->FRowIndices, P->FTableTopCutLine, P->FTableBottomCutLine, P->FRowFinished, P->Height};
}

TEST_F(TablePrintTest, RandomTablesSplitIntoSoundParts) {
  std::mt19937 rng(8812);
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  // How much of the ground the rounds covered: tables split into several parts, cut cells.
  Integer splitTables = 0, cutCells = 0;
  for (Integer round = 0; round < 12; ++round) {
    f = std::make_unique<TPrintViewFixture>();
    const Integer nRows = rnd(1, 60), nCols = rnd(1, 5);
    TRVTableItemInfo* table = AddTable(nRows, nCols);
    for (Integer k = rnd(0, 4); k > 0; --k) {
      const Integer r = rnd(0, nRows - 1), c = rnd(0, nCols - 1);
      const Integer rs = rnd(1, 3), cs = rnd(1, 2);
      if (table->Rows()->CanMergeCells(r, c, std::min(cs, nCols - c), std::min(rs, nRows - r), false))
        table->Rows()->MergeCells(r, c, std::min(cs, nCols - c), std::min(rs, nRows - r), false, false);
    }
    for (Integer k = rnd(0, 3); k > 0; --k) {
      Integer r = rnd(0, nRows - 1), c = rnd(0, nCols - 1), mr = r, mc = c;
      if (TRVTableCellData* cell = table->Rows()->GetMainCell(r, c, mr, mc)) SetLines(cell, "X", rnd(5, 90));
    }
    for (Integer k = rnd(0, 2); k > 0; --k) table->Rows()->Get(rnd(0, nRows - 1))->SetPageBreakBefore(true);
    const bool notes = rnd(0, 1);
    for (Integer k = notes ? rnd(1, 4) : 0; k > 0; --k) {
      Integer r = rnd(0, nRows - 1), c = rnd(0, nCols - 1), mr = r, mc = c;
      if (TRVTableCellData* cell = table->Rows()->GetMainCell(r, c, mr, mc)) AddNote(cell, rnd(1, 3));
    }
    table->SetIntegerProperty(rvtipHeadingRowCount, rnd(0, 3));
    if (rnd(0, 1)) table->SetPrintOptions(table->PrintOptions() + TRVTablePrintOptions{rvtoContinue});
    ASSERT_GT(Format(), 0);
    TRVTablePrintInfo* info = Info();
    ASSERT_NE(info, nullptr);
    const Integer h = info->FHeadingRowCount;
    for (Integer attempt = 0; attempt < 3; ++attempt) {
      const Integer height = rnd(150, 900);
      SCOPED_TRACE(testing::Message() << "round " << round << " rows " << nRows << " cols " << nCols << " heading "
                                      << h << " height " << height);
      const Integer parts = Split(info, height, false, notes);
      ASSERT_GE(parts, 0) << "pagination did not end";
      if (parts == 0) continue;
      if (parts > 1) ++splitTables;
      // Body rows in order, each finished in exactly one part.
      std::vector<Integer> finished;
      Integer prevFirst = -1;
      for (Integer k = 0; k < parts; ++k) {
        const TRVTablePrintPart* p = info->Part(k);
        ASSERT_GE(p->FirstRow(), prevFirst);
        prevFirst = p->FirstRow();
        for (Integer r = p->FirstRow(); r <= p->LastRow(); ++r)
          if (r < p->LastRow() || p->FRowFinished) finished.push_back(r);
        // Heading rows begin the parts, none on the first part of a continued table.
        const bool cont = table->PrintOptions().Contains(rvtoContinue);
        const Integer full = info->Fmt->RowStarts[h] - info->Fmt->RowStarts[0];
        if (k == 0 && cont) {
          EXPECT_EQ(p->FHeadingHeight, 0);
        } else if (p->FHeadingHeight != full) {
          // Left out only when they leave no room for a row on the page (less its notes).
          EXPECT_EQ(p->FHeadingHeight, 0);
          if (!notes) {
            EXPECT_GT(full + 20, height);
          }
        }
        // Each part fits unless it holds one row alone.
        if (p->FRowIndices.size() > 2) {
          EXPECT_LE(p->Height, height) << "part " << k;
          if (p->Height > height) {
            for (size_t q = 0; q < p->FRowStarts.size(); ++q) std::cout << p->FRowIndices[q] << ":" << p->FRowStarts[q] << " ";
            std::cout << " finished " << p->FRowFinished << " top " << p->FTableTopCutLine.size() << "\n";
          }
        }
      }
      std::vector<Integer> expected;
      for (Integer r = h; r < nRows; ++r) expected.push_back(r);
      EXPECT_EQ(finished, expected);
      // Every page of every body cell is shown once.
      for (Integer r = h; r < nRows; ++r)
        for (Integer c = 0; c < nCols; ++c) {
          TCellPtblRVData* doc = info->CellDoc(r, c);
          if (!doc) continue;
          const Integer span = table->GetCells(r, c)->RowSpan();
          std::map<Integer, Integer> shown, partOfPage;
          for (Integer k = 0; k < parts; ++k) {
            const TRVTablePrintPart* p = info->Part(k);
            if (r > p->LastRow() || r + span - 1 < p->FirstRow()) continue;
            const bool continued = r < p->FirstRow() || (r == p->FirstRow() && !p->FTableTopCutLine.empty());
            const bool deferred = !continued && r == p->LastRow() && !p->FTableBottomCutLine.empty() &&
                                  p->FTableBottomCutLine[c] == 1;
            const Integer page = continued ? p->TopCut(c) : deferred ? 0 : 1;
            if (page > 0) {
              ++shown[page];
              partOfPage[page] = k;
            }
          }
          // The position lookup finds the part that shows the page of the cell's last item.
          TRVTableCellData* cell = table->GetCells(r, c);
          Integer partNo = -1, local = 0, count = 0;
          TCustomPrintableRVData* where = nullptr;
          if (doc->Pages && info->GetPartNo(cell, cell->ItemCount() - 1, 1, partNo, local, count, where) &&
              partOfPage.count(local)) {
            EXPECT_EQ(partNo, partOfPage[local]) << "cell " << r << "," << c << " page " << local << DumpParts(info);
          }
          const Integer pages = std::max(doc->CurPageNo, 1);
          if (pages > 1) ++cutCells;
          ASSERT_EQ(static_cast<Integer>(shown.size()), pages) << "cell " << r << "," << c << DumpParts(info);
          for (auto [page, times] : shown) {
            ASSERT_EQ(times, 1) << "cell " << r << "," << c << " page " << page << DumpParts(info);
            EXPECT_LE(page, pages);
          }
        }
      // Undoing the last part and splitting again gives the same part.
      const TPartRecord last = Record(info->Part(parts - 1));
      TRVFootnoteRefList* list = nullptr;
      Integer released = 0, maxHeight = height;
      info->UnformatLastPage(list, released, false);
      EXPECT_FALSE(info->SplitAt(height, info->sad, true, list, maxHeight, notes, false));
      delete list;
      ASSERT_EQ(info->PartCount(), parts);
      EXPECT_TRUE(Record(info->Part(parts - 1)) == last);
    }
  }
  EXPECT_GE(splitTables, 10);
  EXPECT_GE(cutCells, 5);
  std::cout << "split tables " << splitTables << ", cut cells " << cutCells << "\n";
}

// ---------------------------------------------------------------------------------------------
// Printed to PDF and read back

bool HaveTool(const char* Name) {
  return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> Words(const fs::path& Path) {
  std::ifstream in(Path);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

TEST_F(TablePrintTest, ALongTablePrintedToPdfShowsEveryCellOnceAndHeadingsOnEveryPage) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  const fs::path dir = fs::temp_directory_path() / ("rv_table_pdf_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "table.pdf";
  Integer pages = 0;
  {
    TPdfPrinterScope pdf(UTF8ToString(file.string()), 96);
    f->Print->VirtualPrinter()->Active = false;
    TRVTableItemInfo* table = AddTable(120, 3);
    table->SetIntegerProperty(rvtipHeadingRowCount, 2);
    SetLines(table->Cells(60, 1), "L", 80);
    pages = Format();
    ASSERT_GE(pages, 3);
    f->Print->Print(u"Table", 1, false);
  }
  ASSERT_TRUE(fs::exists(file));
  std::map<std::string, Integer> count;
  std::vector<Integer> rowsInOrder, linesInOrder;
  for (Integer p = 1; p <= pages; ++p) {
    const fs::path txt = dir / ("page" + std::to_string(p) + ".txt");
    const std::string cmd =
        "pdftotext -layout -f " + std::to_string(p) + " -l " + std::to_string(p) + " " + file.string() + " " + txt.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<std::string> words = Words(txt);
    std::set<std::string> onPage(words.begin(), words.end());
    for (const char* heading : {"R0C0", "R0C1", "R0C2", "R1C0", "R1C1", "R1C2"})
      EXPECT_TRUE(onPage.count(heading)) << heading << " on page " << p;
    for (const std::string& w : words) {
      ++count[w];
      if (w.size() > 1 && w[0] == 'L') linesInOrder.push_back(std::stoi(w.substr(1)));
      if (w.size() > 3 && w[0] == 'R' && w.find('C') != std::string::npos) {
        const Integer row = std::stoi(w.substr(1, w.find('C') - 1));
        if (row >= 2) rowsInOrder.push_back(row);
      }
    }
  }
  for (Integer r = 2; r < 120; ++r)
    for (Integer c = 0; c < 3; ++c) {
      if (r == 60 && c == 1) continue;
      const std::string name = "R" + std::to_string(r) + "C" + std::to_string(c);
      EXPECT_EQ(count[name], 1) << name;
    }
  EXPECT_TRUE(std::is_sorted(rowsInOrder.begin(), rowsInOrder.end()));
  std::vector<Integer> expected;
  for (Integer n = 1; n <= 80; ++n) expected.push_back(n);
  EXPECT_EQ(linesInOrder, expected);
  fs::remove_all(dir);
}


// A page of a PDF rendered at 96 pixels per inch (pdftoppm's plain RGB image).
struct TPageImage {
  Integer Width = 0, Height = 0;
  std::vector<unsigned char> Rgb;
  bool Is(Integer X, Integer Y, unsigned R, unsigned G, unsigned B) const {
    const size_t i = (static_cast<size_t>(Y) * Width + X) * 3;
    return Rgb[i] == R && Rgb[i + 1] == G && Rgb[i + 2] == B;
  }
};

TPageImage RenderPage(const fs::path& Pdf, Integer Page, const fs::path& Dir) {
  TPageImage img;
  const fs::path base = Dir / ("img" + std::to_string(Page));
  const std::string cmd = "pdftoppm -r 96 -singlefile -f " + std::to_string(Page) + " -l " + std::to_string(Page) +
                          " " + Pdf.string() + " " + base.string();
  if (std::system(cmd.c_str()) != 0) return img;
  std::ifstream in(base.string() + ".ppm", std::ios::binary);
  std::string magic;
  Integer maxValue = 0;
  in >> magic >> img.Width >> img.Height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255) return TPageImage{};
  img.Rgb.resize(static_cast<size_t>(img.Width) * img.Height * 3);
  in.read(reinterpret_cast<char*>(img.Rgb.data()), static_cast<std::streamsize>(img.Rgb.size()));
  return img;
}

// Printing goes through the table's painter: rules between rows and columns, the table's colour
// and a cell's picture reach the paper, the background event is raised for the printout, and the
// repeated heading row shows the number of the page it is printed on.
TEST_F(TablePrintTest, PrintedPagesShowRulesBackgroundsAndPageNumbersOfTheirHeadingRows) {
  if (!HaveTool("pdftotext") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  const fs::path dir = fs::temp_directory_path() / ("rv_table_paint_pdf_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "table.pdf";
  constexpr Integer kRows = 60;
  Integer pages = 0, tableEvents = 0;
  std::set<std::pair<Integer, Integer>> cellEvents;
  bool allPrinting = true;
  {
    TPdfPrinterScope pdf(UTF8ToString(file.string()), 96);
    f->Print->VirtualPrinter()->Active = false;
    TRVTableItemInfo* table = AddTable(kRows, 2);
    table->SetIntegerProperty(rvtipHeadingRowCount, 1);
    TRVTableCellData* heading = table->Cells(0, 0);
    SetText(heading, "Page ");
    auto number = std::make_unique<TRVPageNumberItemInfo>(heading, rvpntDecimal, 0);
    number->ParaNo = -1;
    heading->AddItem(u"", std::move(number));
    table->SetCellHSpacing(8);
    table->SetCellVSpacing(8);
    table->SetVRuleWidth(2);
    table->SetHRuleWidth(2);
    table->SetColor(rvtcVRuleColor, clRed);
    table->SetColor(rvtcHRuleColor, clRed);
    table->SetColor(rvtcColor, clYellow);
    TBitmap picture(8, 8);
    picture.Canvas()->Brush()->SetColor(clBlue);
    picture.Canvas()->FillRect(TRect(0, 0, 8, 8));
    TRVTableCellData* pictured = table->Cells(kRows / 2, 1);
    pictured->SetBackgroundStyle(rvbsStretched);
    pictured->SetBackgroundImage(&picture);
    table->FOnDrawBackground = [&](TObject*, TCanvas*, Integer, Integer, Integer, Integer, bool, bool, bool Printing,
                                   Integer Row, Integer Col, bool& DoDefault) {
      allPrinting = allPrinting && Printing;
      if (Row < 0)
        ++tableEvents;
      else
        cellEvents.insert({Row, Col});
      DoDefault = true;
    };
    pages = Format();
    ASSERT_GE(pages, 2);
    f->Print->Print(u"Table", 1, false);
  }
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(allPrinting);
  EXPECT_EQ(tableEvents, pages);
  EXPECT_EQ(cellEvents.size(), static_cast<size_t>(kRows * 2));
  Integer bluePixels = 0;
  for (Integer p = 1; p <= pages; ++p) {
    const fs::path txt = dir / ("page" + std::to_string(p) + ".txt");
    const std::string cmd =
        "pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " " + file.string() + " " + txt.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<std::string> words = Words(txt);
    const auto at = std::find(words.begin(), words.end(), "Page");
    ASSERT_TRUE(at != words.end() && at + 1 != words.end()) << "page " << p;
    EXPECT_EQ(*(at + 1), std::to_string(p)) << "page " << p;

    const TPageImage img = RenderPage(file, p, dir);
    ASSERT_GT(img.Width, 0);
    // A horizontal rule: a line of red across most of the table; a vertical one likewise down it.
    Integer longestRedRow = 0, longestRedCol = 0, yellow = 0;
    for (Integer y = 0; y < img.Height; ++y) {
      Integer n = 0;
      for (Integer x = 0; x < img.Width; ++x) {
        n += img.Is(x, y, 255, 0, 0);
        yellow += img.Is(x, y, 255, 255, 0);
        bluePixels += img.Is(x, y, 0, 0, 255);
      }
      longestRedRow = std::max(longestRedRow, n);
    }
    for (Integer x = 0; x < img.Width; ++x) {
      Integer n = 0;
      for (Integer y = 0; y < img.Height; ++y) n += img.Is(x, y, 255, 0, 0);
      longestRedCol = std::max(longestRedCol, n);
    }
    EXPECT_GT(longestRedRow, img.Width / 2) << "page " << p;
    EXPECT_GT(longestRedCol, img.Height / 2) << "page " << p;
    EXPECT_GT(yellow, 1000) << "page " << p;
  }
  // The pictured cell is printed once, its picture covering its area.
  EXPECT_GT(bluePixels, 300);
  fs::remove_all(dir);
}

// A cell turned by a quarter prints its word down (90) or up (270) the cell, as on screen: the ink
// is a vertical run, and the word's first letter printed alone lands at the run's top for 90 and
// at its bottom for 270.
TEST_F(TablePrintTest, AQuarterTurnedCellPrintsItsTextAlongTheCell) {
  if (!HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  const fs::path dir = fs::temp_directory_path() / ("rv_table_turned_pdf_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  f->Style.TextStyles()->GetItem(0)->SetColor(clBlack);
  f->Style.TextStyles()->GetItem(0)->SetSize(14);
  // The ink's box on the printed page of a 1 x 2 table whose first cell holds Text turned by
  // Rotation (the second cell is empty).
  Integer run = 0;
  auto inkOf = [&](const std::string& Text, TRVDocRotation Rotation) {
    const fs::path file = dir / ("turned" + std::to_string(run++) + ".pdf");
    {
      TPdfPrinterScope pdf(UTF8ToString(file.string()), 96);
      f->Print->VirtualPrinter()->Active = false;
      f->Doc()->Clear();
      TRVTableItemInfo* table = AddTable(1, 2);
      SetText(table->Cells(0, 1), "");
      TRVTableCellData* cell = table->Cells(0, 0);
      SetText(cell, Text);
      cell->SetRotation(Rotation);
      cell->SetBestHeight(200);
      table->SetCellBorderWidth(0);
      table->SetBorderWidth(0);
      Format();
      f->Print->Print(u"Turned", 1, false);
    }
    const TPageImage img = RenderPage(file, 1, dir);
    TRect ink(img.Width, img.Height, -1, -1);
    for (Integer y = 0; y < img.Height; ++y)
      for (Integer x = 0; x < img.Width; ++x) {
        const size_t i = (static_cast<size_t>(y) * img.Width + x) * 3;
        if (img.Rgb[i] < 96 && img.Rgb[i + 1] < 96 && img.Rgb[i + 2] < 96) {
          ink.Left = std::min(ink.Left, x);
          ink.Top = std::min(ink.Top, y);
          ink.Right = std::max(ink.Right, x + 1);
          ink.Bottom = std::max(ink.Bottom, y + 1);
        }
      }
    return ink;
  };
  for (TRVDocRotation rotation : {rvrot90, rvrot270}) {
    const TRect word = inkOf("HWWWW", rotation);
    const TRect letter = inkOf("H", rotation);
    ASSERT_GT(word.Right, 0) << rotation;
    ASSERT_GT(letter.Right, 0) << rotation;
    EXPECT_GT(word.Height(), 3 * word.Width()) << rotation;
    if (rotation == rvrot90) {
      EXPECT_NEAR(letter.Top, word.Top, 2);
      EXPECT_LT(letter.Bottom, word.Top + word.Height() / 3);
    } else {
      EXPECT_NEAR(letter.Bottom, word.Bottom, 2);
      EXPECT_GT(letter.Top, word.Bottom - word.Height() / 3);
    }
    std::cout << "rotation " << rotation << " word " << word.Left << "," << word.Top << "-" << word.Right << ","
              << word.Bottom << "\n";
  }
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// Notes in cells and rows kept together, printed to PDF and read back

// The fixture's document printed to a PDF file and read back: the words of each page.
std::vector<std::vector<std::string>> PrintAndRead(TPrintViewFixture& F, const std::string& Name) {
  const fs::path dir = fs::temp_directory_path() / ("rv_" + Name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "out.pdf";
  Integer pages = 0;
  {
    TPdfPrinterScope pdf(UTF8ToString(file.string()), 96);
    F.Print->VirtualPrinter()->Active = false;
    F.Print->AssignSource(F.Source.get());
    pages = F.Print->FormatPages();
    F.Print->Print(U(Name), 1, false);
  }
  std::vector<std::vector<std::string>> words;
  for (Integer p = 1; p <= pages; ++p) {
    const fs::path txt = dir / ("page" + std::to_string(p) + ".txt");
    const std::string cmd = "pdftotext -layout -f " + std::to_string(p) + " -l " + std::to_string(p) + " " +
                            file.string() + " " + txt.string();
    if (std::system(cmd.c_str()) != 0) break;
    words.push_back(Words(txt));
  }
  fs::remove_all(dir);
  return words;
}

// The pages (1-based) whose words contain Token, once per occurrence.
std::vector<Integer> PagesOf(const std::vector<std::vector<std::string>>& Pages, const std::string& Token) {
  std::vector<Integer> found;
  for (size_t p = 0; p < Pages.size(); ++p)
    for (const std::string& w : Pages[p])
      if (w.find(Token) != std::string::npos) found.push_back(static_cast<Integer>(p + 1));
  return found;
}

// A note (or box) of the given class reading Text, referenced right after the word Anchor in a
// paragraph of its own at the end of Data.
template <class TNote>
void AddAnchoredNote(TCustomRVData* Data, const std::string& Anchor, const std::string& Text) {
  Data->AddNL(U(Anchor + " ").c_str(), 0, 0);
  auto note = std::make_unique<TNote>(Data, 0, 1, false);
  note->Document()->AddNL(U(Text).c_str(), 0, 0);
  note->ParaNo = -1;
  Data->AddItem(u"", std::move(note));
}

// A note referenced from a table cell prints with the page that shows its reference, the table
// holding the reference standing for it in the printed range: a footnote at the foot of that page
// (in a table of the text, in a table nested in a cell, in a cell cut over pages), an endnote
// after the text, a text box on the page.
TEST_F(TablePrintTest, NotesReferencedFromCellsPrintWithTheirReferences) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  for (const std::string kind : {"flat", "nested", "cut"}) {
    SCOPED_TRACE(kind);
    f = std::make_unique<TPrintViewFixture>();
    f->Add(u"The text before the table.");
    TRVTableItemInfo* table = AddTable(3, 2);
    if (kind == "flat") {
      AddAnchoredNote<TRVFootnoteItemInfo>(table->Cells(1, 1), "AnchorA", "CellNoteA");
      AddAnchoredNote<TRVEndnoteItemInfo>(table->Cells(2, 0), "AnchorC", "CellEndC");
      AddAnchoredNote<TRVTextBoxItemInfo>(table->Cells(0, 1), "AnchorD", "CellBoxD");
    } else if (kind == "nested") {
      auto inner = std::make_unique<TRVTableItemInfo>(2, 2, table->Cells(1, 0));
      for (Integer r = 0; r < 2; ++r)
        for (Integer c = 0; c < 2; ++c) SetText(inner->Cells(r, c), "I" + std::to_string(r) + std::to_string(c));
      AddAnchoredNote<TRVFootnoteItemInfo>(inner->Cells(1, 1), "AnchorA", "CellNoteA");
      table->Cells(1, 0)->AddItem(u"", std::move(inner));
    } else {
      // The reference lies on the cell's second page.
      TRVTableCellData* cell = table->Cells(1, 0);
      SetLines(cell, "L", 80);
      AddAnchoredNote<TRVFootnoteItemInfo>(cell, "AnchorA", "CellNoteA");
      for (Integer n = 81; n <= 90; ++n) cell->AddNL(U("L" + std::to_string(n)).c_str(), 0, 0);
    }
    AddAnchoredNote<TRVFootnoteItemInfo>(f->Doc(), "AnchorB", "MainNoteB");
    const auto pages = PrintAndRead(*f, "cell_notes_" + kind);
    ASSERT_FALSE(pages.empty());
    const std::vector<Integer> anchor = PagesOf(pages, "AnchorA");
    ASSERT_EQ(anchor.size(), 1u);
    EXPECT_EQ(anchor[0], kind == "cut" ? 2 : 1);
    EXPECT_EQ(PagesOf(pages, "CellNoteA"), anchor);
    EXPECT_EQ(PagesOf(pages, "MainNoteB"), PagesOf(pages, "AnchorB"));
    if (kind == "flat") {
      EXPECT_EQ(PagesOf(pages, "CellEndC"), std::vector<Integer>{static_cast<Integer>(pages.size())});
      EXPECT_EQ(PagesOf(pages, "CellBoxD"), PagesOf(pages, "AnchorD"));
    }
  }
}

// A row kept together whose first column is merged with the rows above it begins whole on the
// next page when it does not fit: the merged cell is cut, the row's own cells stay together.
TEST_F(TablePrintTest, ARowKeptTogetherUnderAMergedCellMovesWholeToTheNextPage) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  // The table with its row K kept together or not.
  auto build = [&](Integer K, bool Keep) {
    f = std::make_unique<TPrintViewFixture>();
    TRVTableItemInfo* table = AddTable(70, 3);
    table->Rows()->MergeCells(K - 2, 0, 1, 3, false, false);
    SetText(table->Cells(K - 2, 0), "Merged");
    SetLines(table->Cells(K, 1), "KL", 8);
    table->Rows()->Get(K)->SetKeepTogether(Keep);
    return table;
  };
  // A row at the end of page 1 that is cut there when it need not be kept together.
  Integer K = -1;
  for (Integer k = 30; k < 69 && K < 0; ++k) {
    build(k, false);
    Format();
    TRVTablePrintInfo* info = Info();
    ASSERT_NE(info, nullptr);
    if (info->PartCount() > 1 && info->Part(0)->LastRow() == k && !info->Part(0)->FRowFinished &&
        info->Part(0)->FTableBottomCutLine[1] > 1)
      K = k;
  }
  ASSERT_GT(K, 0) << "no row is cut at the end of page 1";
  build(K, true);
  const auto pages = PrintAndRead(*f, "kept_row");
  ASSERT_GE(pages.size(), 2u);
  const std::string row = "R" + std::to_string(K) + "C";
  EXPECT_EQ(PagesOf(pages, row + "2"), std::vector<Integer>{2});
  for (Integer n = 1; n <= 8; ++n) EXPECT_EQ(PagesOf(pages, "KL" + std::to_string(n)), std::vector<Integer>{2}) << n;
  EXPECT_EQ(PagesOf(pages, "Merged"), std::vector<Integer>{1});
  EXPECT_EQ(PagesOf(pages, "R" + std::to_string(K - 1) + "C2"), std::vector<Integer>{1});
}

// Random tables with cells merged over three or four rows and rows kept together, printed: every
// cell's words once, and no row kept together (none taller than a page) on two pages.
TEST_F(TablePrintTest, RandomTablesWithMergedCellsAndKeptRowsPrintEveryCellOnceAndKeepTheirRows) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  std::mt19937 rng(4417);
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  Integer keptRows = 0, keptAcrossMerges = 0;
  for (Integer round = 0; round < 4; ++round) {
    f = std::make_unique<TPrintViewFixture>();
    const Integer nRows = rnd(40, 80), nCols = rnd(2, 4);
    auto table = std::make_unique<TRVTableItemInfo>(nRows, nCols, f->Doc());
    for (Integer k = rnd(8, 16); k > 0; --k) {
      const Integer r = rnd(0, nRows - 4), c = rnd(0, nCols - 1), rs = rnd(3, 4);
      if (table->Rows()->CanMergeCells(r, c, 1, rs, false)) table->Rows()->MergeCells(r, c, 1, rs, false, false);
    }
    std::set<Integer> kept;
    for (Integer k = rnd(8, 16); k > 0; --k) kept.insert(rnd(1, nRows - 1));
    // Each cell: its name, then some lines; a row kept together has a cell of several lines and
    // stays well below a page.
    std::map<std::string, std::pair<Integer, Integer>> cellOf;  // word -> (first row, lines)
    for (Integer r = 0; r < nRows; ++r)
      for (Integer c = 0; c < nCols; ++c)
        if (TRVTableCellData* cell = table->Cells(r, c)) {
          const std::string name = "R" + std::to_string(r) + "C" + std::to_string(c);
          const Integer lines = kept.count(r) ? (c % 2 ? rnd(4, 12) : 0) : rnd(0, 4) == 0 ? rnd(2, 30) : 0;
          SetText(cell, name);
          for (Integer n = 1; n <= lines; ++n) cell->AddNL(U(name + "L" + std::to_string(n)).c_str(), 0, 0);
          cellOf[name] = {r, lines};
        }
    for (Integer r : kept) {
      table->Rows()->Get(r)->SetKeepTogether(true);
      for (Integer c = 0; c < nCols; ++c) {
        Integer mr = r, mc = c;
        if (table->Rows()->GetMainCell(r, c, mr, mc) && mr < r) ++keptAcrossMerges;
      }
    }
    keptRows += static_cast<Integer>(kept.size());
    f->Doc()->AddItem(u"", std::move(table));
    SCOPED_TRACE(testing::Message() << "round " << round << " rows " << nRows << " cols " << nCols);
    const auto pages = PrintAndRead(*f, "random_kept_" + std::to_string(round));
    ASSERT_FALSE(pages.empty());
    std::map<std::string, std::vector<Integer>> seen;
    for (size_t p = 0; p < pages.size(); ++p)
      for (const std::string& w : pages[p]) seen[w].push_back(static_cast<Integer>(p + 1));
    std::map<Integer, std::set<Integer>> pagesOfRow;  // kept row -> pages of its own cells' words
    for (const auto& [name, cellAt] : cellOf) {
      // A structured binding is captured through a reference of its own.
      const auto& where = cellAt;
      auto check = [&](const std::string& word) {
        ASSERT_EQ(seen[word].size(), 1u) << word;
        if (kept.count(where.first)) pagesOfRow[where.first].insert(seen[word][0]);
      };
      check(name);
      for (Integer n = 1; n <= where.second; ++n) check(name + "L" + std::to_string(n));
    }
    for (const auto& [row, onPages] : pagesOfRow) EXPECT_EQ(onPages.size(), 1u) << "kept row " << row;
  }
  EXPECT_GE(keptAcrossMerges, 3);
  std::cout << "kept rows " << keptRows << ", kept rows under merged cells " << keptAcrossMerges << "\n";
}

// The printable document of a cell whose first paragraph continues a list carries on that list.
TEST_F(TablePrintTest, ACellContinuingAListKeepsItsListInPrint) {
  TRVTableItemInfo* table = AddTable(1, 2);
  TRVTableCellData* cell = table->Cells(0, 1);
  cell->State.Include(rvstFirstParaAborted);
  cell->FFirstParaListNo = 3;
  cell->FFirstParaLevel = 1;
  Format();
  TRVTablePrintInfo* info = Info();
  ASSERT_TRUE(info);
  Integer list = -1, level = -1;
  EXPECT_TRUE(info->CellDoc(0, 1)->GetAbortedFirstParaList(list, level));
  EXPECT_EQ(list, 3);
  EXPECT_EQ(level, 1);
  EXPECT_FALSE(info->CellDoc(0, 0)->GetAbortedFirstParaList(list, level));
  EXPECT_EQ(list, -1);
}
}  // namespace
