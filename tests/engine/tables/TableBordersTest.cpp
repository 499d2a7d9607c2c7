// Borders drawn on a 32-bit bitmap: grid outlines, the 3D colours, hidden sides, nested frames
// and overlapping corners, grid lines under a neighbour's border, the clip and the application's
// handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Graphics.h"
#include "TableTestDocs.h"
#include "WinPictures.h"

namespace {

class TableBordersTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Bmp = std::make_unique<TBitmap>(30, 24);
    Bmp->SetPixelFormat(pf32bit);
    Clear(clWhite);
    Style.SetGridColor(clRed);
    Table = AddTable(EditDoc(), 2, 1);
  }
  void Clear(TColor Color) {
    Bmp->Canvas()->Brush()->SetStyle(bsSolid);
    Bmp->Canvas()->Brush()->SetColor(Color);
    Bmp->Canvas()->FillRect(TRect(0, 0, 30, 24));
    Background = ColorToRGB(Color);
  }
  COLORREF Px(Integer x, Integer y) { return Bmp->Canvas()->GetPixel(x, y); }
  bool Is(Integer x, Integer y, TColor c) { return Px(x, y) == ColorToRGB(c); }
  bool Inked(Integer x, Integer y) { return Px(x, y) != Background; }
  int InkCount() {
    int n = 0;
    for (Integer y = 0; y < 24; ++y)
      for (Integer x = 0; x < 30; ++x) n += Inked(x, y);
    return n;
  }
  // A border with the outer edge (2, 2, 22, 17).
  void Draw(TRVStyleLength Width, TRVTableBorderStyle BStyle, TColor Back = clWhite, bool ShowGrid = true,
            bool Printing = false, TRVBooleanRect* Visible = nullptr, const TRect& Clip = TRect(), Integer Row = -1,
            Integer Col = -1) {
    Table->DrawBorder(Bmp->Canvas(), 2, 2, 22, 17, Width, clLime, clBlue, Back, BStyle, ShowGrid, true, Printing, Clip,
                      Visible, Row, Col, rvcmColor, &Style, 1);
  }

  std::unique_ptr<TBitmap> Bmp;
  COLORREF Background = 0;
  TRVTableItemInfo* Table = nullptr;
};

TEST_F(TableBordersTest, WidthZeroIsAGridOutlineOnScreenOnly) {
  Draw(0, rvtbColor);
  int top = 0;
  for (Integer x = 2; x < 22; ++x) top += Is(x, 2, clRed);
  EXPECT_GT(top, 4);   // dotted: some pixels of the top edge ...
  EXPECT_LT(top, 18);  // ... not all
  EXPECT_FALSE(Inked(10, 10));
  EXPECT_FALSE(Inked(25, 10));

  const struct {
    const char* what;
    bool showGrid, printing;
    TPenStyle pen;
  } none[] = {{"print", true, true, psDot}, {"grid hidden", false, false, psDot}, {"clear pen", true, false, psClear}};
  for (const auto& c : none) {
    Clear(clWhite);
    Style.SetGridStyle(c.pen);
    Draw(0, rvtbColor, clWhite, c.showGrid, c.printing);
    EXPECT_EQ(InkCount(), 0) << c.what;
  }
}

TEST_F(TableBordersTest, ThreeDColours) {
  Clear(clBlack);
  Draw(1, rvtbRaised, clYellow);
  EXPECT_TRUE(Is(10, 2, clBtnHighlight));
  EXPECT_TRUE(Is(2, 10, clBtnHighlight));
  EXPECT_TRUE(Is(10, 16, clBtnShadow));
  EXPECT_TRUE(Is(21, 10, clBtnShadow));
  EXPECT_FALSE(Inked(10, 17));  // the rectangle's right and bottom are outside it
  EXPECT_FALSE(Inked(10, 3));
  // On a button-highlight background the light side turns to button face.
  Clear(clBlack);
  Draw(1, rvtbRaised, clBtnHighlight);
  EXPECT_TRUE(Is(10, 2, clBtnFace));
  EXPECT_TRUE(Is(21, 10, clBtnShadow));
  Clear(clBlack);
  Draw(1, rvtbLoweredColor);
  EXPECT_TRUE(Is(10, 2, clBlue));
  EXPECT_TRUE(Is(10, 16, clLime));
}

TEST_F(TableBordersTest, ColourBordersNestedOrOverlapping) {
  TRVBooleanRect noLeft;
  noLeft.SetValues(false, true, true, true);
  for (bool overlapping : {false, true}) {
    Clear(clWhite);
    if (overlapping) Table->SetOptions(Table->Options() + rvtoOverlappingCorners);
    Draw(3, rvtbColor, clWhite, false, false, &noLeft);
    EXPECT_EQ(Inked(2, 4), overlapping);
    for (Integer y : {2, 3, 4}) EXPECT_TRUE(Is(10, y, clBlue)) << overlapping;
    EXPECT_FALSE(Inked(10, 5));
    for (Integer y : {14, 15, 16}) EXPECT_TRUE(Is(10, y, clBlue)) << overlapping;
    EXPECT_FALSE(Inked(10, 13));
    for (Integer x : {19, 20, 21}) EXPECT_TRUE(Is(x, 10, clBlue)) << overlapping;
    EXPECT_FALSE(Inked(18, 10));
    for (Integer x : {2, 3, 4}) EXPECT_FALSE(Inked(x, 10)) << overlapping;
  }
  // No colour, no border.
  Clear(clWhite);
  Table->DrawBorder(Bmp->Canvas(), 2, 2, 22, 17, 3, clNone, clNone, clWhite, rvtbColor, false, true, false, TRect(),
                    nullptr, -1, -1, rvcmColor, &Style, 1);
  EXPECT_EQ(InkCount(), 0);
  // A border far wider than its rectangle stays inside it.
  Table->DrawBorder(Bmp->Canvas(), 2, 2, 6, 6, 1000, clLime, clBlue, clWhite, rvtbColor, false, true, false, TRect(),
                    nullptr, -1, -1, rvcmColor, &Style, 1);
  EXPECT_FALSE(Inked(7, 7));
  EXPECT_FALSE(Inked(1, 1));
  EXPECT_TRUE(Inked(3, 3));
}

// A hidden top side gets a grid line unless the cell above shows its bottom over it.
TEST_F(TableBordersTest, GridLinesUnderNeighbouringBorders) {
  Style.SetGridStyle(psSolid);
  TRVBooleanRect noTop;
  noTop.SetValues(true, false, true, true);
  for (TRVStyleLength spacing : {-1, 2}) {
    Clear(clWhite);
    Table->SetCellVSpacing(spacing);
    Draw(1, rvtbColor, clWhite, true, false, &noTop, TRect(), 1, 0);
    EXPECT_EQ(Is(10, 2, clRed), spacing > 0) << spacing;
    EXPECT_TRUE(Is(10, 16, clBlue));
  }
  // The table's own border never yields its grid lines.
  Clear(clWhite);
  Table->SetCellVSpacing(-1);
  Draw(1, rvtbColor, clWhite, true, false, &noTop);
  EXPECT_TRUE(Is(10, 2, clRed));
  // The upper cell hiding its bottom leaves the grid line.
  Clear(clWhite);
  Table->GetCells(0, 0)->VisibleBorders()->SetValues(true, true, true, false);
  Draw(1, rvtbColor, clWhite, true, false, &noTop, TRect(), 1, 0);
  EXPECT_TRUE(Is(10, 2, clRed));
}

TEST_F(TableBordersTest, ClipAndHandler) {
  Draw(2, rvtbColor, clWhite, true, false, nullptr, TRect(25, 0, 30, 24));
  EXPECT_EQ(InkCount(), 0);
  Draw(2, rvtbColor, clWhite, true, false, nullptr, TRect(21, 0, 30, 24));
  EXPECT_GT(InkCount(), 0);

  Clear(clWhite);
  TRVStyleLength seen = -1;
  Integer seenRow = -2;
  Table->FOnDrawBorder = [&](TObject*, TCanvas*, Integer, Integer, Integer, Integer, Integer Width, TColor, TColor,
                             TColor, TRVTableBorderStyle, bool, TRVBooleanRect*, Integer Row, Integer,
                             bool& DoDefault) {
    seen = Width;
    seenRow = Row;
    DoDefault = false;
  };
  Style.SetUnits(rvstuTwips);
  Draw(45, rvtbColor, clWhite, true, false, nullptr, TRect(), 1, 0);
  EXPECT_EQ(InkCount(), 0);
  EXPECT_EQ(seen, 45);
  EXPECT_EQ(seenRow, 1);
}

struct TBorderRecords {
  std::vector<DWORD> Types;
  std::vector<std::string> Bytes;
};

int CollectBorderRecord(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, void* data) {
  auto* list = static_cast<TBorderRecords*>(data);
  list->Types.push_back(rec->iType);
  list->Bytes.emplace_back(reinterpret_cast<const char*>(rec), rec->nSize);
  return 1;
}

// A border drawn in print on a 300-dpi device, recorded.
TBorderRecords RecordPrintBorder(TRVTableItemInfo* Table, TRVStyle& Style, TRVTableBorderStyle BStyle) {
  TRVScreenAndDevice sad;
  sad.ppixScreen = sad.ppiyScreen = sad.ppiDocument = 96;
  sad.ppixDevice = sad.ppiyDevice = 300;
  TBorderRecords list;
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  if (!dc) return list;
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    Table->cursad = &sad;
    Table->DrawBorder(&canvas, 10, 10, 150, 120, 2, clLime, clBlue, clWhite, BStyle, true, true, true, TRect(),
                      nullptr, -1, -1, rvcmColor, &Style, 1);
    Table->cursad = nullptr;
    canvas.SetHandle(nullptr);
  }
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  EnumEnhMetaFile(nullptr, mf, CollectBorderRecord, &list, nullptr);
  DeleteEnhMetaFile(mf);
  return list;
}

// In print on a 300-dpi device a halftone border is one thick inside-frame line per side (the
// width converted, plus one for the finer device), recorded as such, not many thin lines.
TEST_F(TableBordersTest, HalftonePrintBordersAreOneThickLinePerSide) {
  for (TRVTableBorderStyle bstyle : {rvtbColor, rvtbRaised}) {
    const TBorderRecords list = RecordPrintBorder(Table, Style, bstyle);
    ASSERT_FALSE(list.Types.empty());
    int lines = 0, thickPens = 0;
    for (size_t k = 0; k < list.Types.size(); ++k) {
      if (list.Types[k] == EMR_LINETO) ++lines;
      if (list.Types[k] == EMR_CREATEPEN) {
        int32_t style = 0, width = 0;
        std::memcpy(&style, list.Bytes[k].data() + 12, 4);
        std::memcpy(&width, list.Bytes[k].data() + 16, 4);
        if (style == PS_INSIDEFRAME && width == 7) ++thickPens;
      }
    }
    EXPECT_EQ(lines, 4) << bstyle;
    EXPECT_GE(thickPens, 1) << bstyle;
  }
  // Without the option the same border is drawn as seven thin lines per side.
  Table->SetPrintOptions(Table->PrintOptions() - rvtoHalftoneBorders);
  const TBorderRecords list = RecordPrintBorder(Table, Style, rvtbColor);
  EXPECT_EQ(std::count(list.Types.begin(), list.Types.end(), DWORD(EMR_LINETO)), 28);
}

}  // namespace
