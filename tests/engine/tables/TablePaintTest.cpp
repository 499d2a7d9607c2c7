// Painting of tables on 32-bit bitmaps at 96 dpi, checked by properties: colours at computed
// points, ink inside a box, and paints of parts of the window equal to the same area of a full
// paint. Cell texts go through the real layout and fonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "CRVFData.h"
#include "Graphics.h"
#include "RVGrIn.h"
#include "TableTestDocs.h"

namespace {

constexpr Integer kW = 640, kH = 400;

class TablePaintTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Viewer->SetBounds(0, 0, kW, kH);
    (void)Viewer->Handle();
    Viewer->SetColor(clYellow);
  }
  // A table of Rows x Cols put into the viewer's document (after a line of text) and formatted.
  TRVTableItemInfo* MakeTable(Integer Rows, Integer Cols) {
    Doc()->AddNL(u"Text above the table.", 0, 0);
    Table = AddTable(Doc(), Rows, Cols);
    return Table;
  }
  void Format() { Viewer->Format(); }
  // The table's top-left corner in the window (the document is not scrolled).
  TPoint Corner() {
    Integer x = 0, y = 0;
    Doc()->GetItemCoords(Table->GetMyItemNo(), x, y);
    return TPoint(x - Doc()->GetHOffs(), y - Doc()->GetVOffs());
  }
  // The window's area Clip painted as the viewer paints it: into a buffer of that size.
  std::unique_ptr<TBitmap> PaintWindow(const TRect& Clip) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf32bit);
    bmp->SetSize(Clip.Width(), Clip.Height());
    Doc()->DrawBackground(bmp->Canvas(), Clip, Style.GraphicInterface(), true, false);
    Doc()->PaintTo(bmp->Canvas(), Clip, false, false, false, false, true, 0, 0, 0, Doc()->DrawItems.Count() - 1,
                   nullptr, nullptr, false);
    return bmp;
  }
  // The table alone painted at its own corner (0, 0) onto a bitmap filled with Fill.
  std::unique_ptr<TBitmap> PaintTable(TColor Fill, TRVItemDrawStates States = {}, const TRect& Clip = TRect()) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf32bit);
    bmp->SetSize(kW, kH);
    bmp->Canvas()->Brush()->SetStyle(bsSolid);
    bmp->Canvas()->Brush()->SetColor(Fill);
    bmp->Canvas()->FillRect(TRect(0, 0, kW, kH));
    Table->DrawTable(0, 0, bmp->Canvas(), States, &Style, Table->GetFormattingInfo(), false, Clip, rvcmColor, nullptr,
                     nullptr, nullptr, 0, 0, 0, false, -1);
    return bmp;
  }
  static COLORREF Px(TBitmap* B, Integer x, Integer y) { return B->Canvas()->GetPixel(x, y); }
  static bool Is(TBitmap* B, Integer x, Integer y, TColor c) { return Px(B, x, y) == ColorToRGB(c); }
  // Each channel within Tol of the expected one.
  static bool Near(TBitmap* B, Integer x, Integer y, COLORREF Expected, int Tol = 3) {
    const COLORREF p = Px(B, x, y);
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((Expected >> shift) & 255)) > Tol)
        return false;
    return true;
  }
  static COLORREF Mid(TColor a, TColor b) {
    const COLORREF x = ColorToRGB(a), y = ColorToRGB(b);
    COLORREF m = 0;
    for (int shift : {0, 8, 16}) m |= ((((x >> shift) & 255) + ((y >> shift) & 255)) / 2) << shift;
    return m;
  }
  // The window's area Clip, painted alone, shows the pixels of Full there.
  void ExpectPartEquals(TBitmap* Full, const TRect& Clip) {
    auto part = PaintWindow(Clip);
    int differ = 0;
    for (Integer y = 0; y < Clip.Height(); ++y)
      for (Integer x = 0; x < Clip.Width(); ++x)
        differ += Px(part.get(), x, y) != Px(Full, Clip.Left + x, Clip.Top + y);
    EXPECT_EQ(differ, 0) << "scroll " << Doc()->GetVOffs() << " clip " << Clip.Left << "," << Clip.Top << ","
                         << Clip.Right << "," << Clip.Bottom;
  }
  // Count random rectangles of the window, each painted alone, show the pixels of Full there.
  void ExpectPartsEqual(TBitmap* Full, std::mt19937& Rng, int Count) {
    for (int i = 0; i < Count; ++i) {
      const Integer x1 = Rng() % (kW - 1), y1 = Rng() % (kH - 1);
      ExpectPartEquals(Full, TRect(x1, y1, std::min<Integer>(kW, x1 + 1 + Rng() % (kW - x1)),
                                   std::min<Integer>(kH, y1 + 1 + Rng() % (kH - y1))));
    }
  }
  TRect CellRect(Integer Row, Integer Col, TPoint At = TPoint(0, 0)) {
    TRVTableCellData* c = Table->GetCells(Row, Col);
    return Bounds(At.X + c->Left(), At.Y + c->Top(), c->Width(), c->Height());
  }

  TRVTableItemInfo* Table = nullptr;
};

TEST_F(TablePaintTest, DocumentShowsThroughAColourlessTable) {
  MakeTable(2, 2);
  Table->SetColor(rvtcColor, clNone);
  Table->GetCells(0, 0)->SetColor(clRed);
  Format();
  const TPoint at = Corner();
  auto bmp = PaintWindow(TRect(0, 0, kW, kH));
  const TRect r = CellRect(0, 0, at);
  // The padded area, its corners included, is filled; the spacing next to it is the document.
  for (TPoint p : {TPoint(r.Left, r.Top), TPoint(r.Right - 1, r.Bottom - 1), TPoint((r.Left + r.Right) / 2, r.Top)})
    EXPECT_TRUE(Is(bmp.get(), p.X, p.Y, clRed)) << p.X << "," << p.Y;
  EXPECT_TRUE(Is(bmp.get(), r.Right + 1, r.Top + 2, clYellow));
  EXPECT_TRUE(Is(bmp.get(), r.Left + 3, r.Bottom + 1, clYellow));
  const TRect r11 = CellRect(1, 1, at);
  EXPECT_TRUE(Is(bmp.get(), r11.Right - 2, r11.Bottom - 2, clYellow));  // no colour: no fill
  // A table colour fills the spacing.
  Table->SetColor(rvtcColor, clAqua);
  bmp = PaintWindow(TRect(0, 0, kW, kH));
  EXPECT_TRUE(Is(bmp.get(), r.Right + 1, r.Top + 2, clAqua));
  EXPECT_TRUE(Is(bmp.get(), r11.Right - 2, r11.Bottom - 2, clAqua));
  EXPECT_TRUE(Is(bmp.get(), r.Left + 2, r.Top + 2, clRed));
}

TEST_F(TablePaintTest, SelectedTableCellsTakeTheSelectionColour) {
  MakeTable(1, 2);
  Table->GetCells(0, 1)->SetColor(clRed);
  Style.SetSelColor(clNavy);
  Style.SetInactiveSelColor(clGray);
  Format();
  const TRect r = CellRect(0, 1);
  auto bmp = PaintTable(clWhite, {rvidsSelected});
  EXPECT_TRUE(Is(bmp.get(), r.Left + 2, r.Bottom - 2, clGray));  // the viewer has no focus
  EXPECT_TRUE(Is(bmp.get(), CellRect(0, 0).Left + 2, r.Bottom - 2, clGray));
  EXPECT_FALSE(Table->GetCells(0, 1)->State.Contains(rvstCompletelySelected));  // the mark is dropped
  Viewer->SetFocus();
  if (Viewer->FocusedEx()) {
    bmp = PaintTable(clWhite, {rvidsSelected});
    EXPECT_TRUE(Is(bmp.get(), r.Left + 2, r.Bottom - 2, clNavy));
  }
  // A selection colour of none is no selection: the cell keeps its own colour.
  Style.SetSelColor(clNone);
  Style.SetInactiveSelColor(clNone);
  bmp = PaintTable(clWhite, {rvidsSelected});
  EXPECT_TRUE(Is(bmp.get(), r.Left + 2, r.Bottom - 2, clRed));
  // Without the selection state the cell's colour.
  Style.SetInactiveSelColor(clGray);
  bmp = PaintTable(clWhite);
  EXPECT_TRUE(Is(bmp.get(), r.Left + 2, r.Bottom - 2, clRed));
}

TEST_F(TablePaintTest, CellColourUnderBordersOnlyWhenAsked) {
  MakeTable(1, 2);
  Table->SetCellBorderWidth(2);
  Table->SetCellBorderStyle(rvtbColor);
  Table->SetColor(rvtcCellBorderColor, clNone);
  Table->SetColor(rvtcCellBorderLightColor, clNone);
  Table->GetCells(0, 0)->SetColor(clRed);
  Format();
  const TRect r = CellRect(0, 0);
  for (bool below : {false, true}) {
    Table->SetOptions(below ? Table->Options() + rvtoCellBelowBorders : Table->Options() - rvtoCellBelowBorders);
    auto bmp = PaintTable(clWhite);
    EXPECT_TRUE(Is(bmp.get(), r.Left, r.Top, clRed)) << below;
    for (Integer d : {1, 2}) {
      EXPECT_EQ(Is(bmp.get(), r.Left - d, r.Top + 5, clRed), below) << d;
      EXPECT_EQ(Is(bmp.get(), r.Right - 1 + d, r.Top + 5, clRed), below) << d;
      EXPECT_EQ(Is(bmp.get(), r.Left + 5, r.Bottom - 1 + d, clRed), below) << d;
    }
    EXPECT_FALSE(Is(bmp.get(), r.Left - 3, r.Top + 5, clRed));
  }
}

TEST_F(TablePaintTest, SemiTransparentCellBlendsWithWhatIsUnder) {
  MakeTable(1, 1);
  Table->SetColor(rvtcColor, clNone);
  Table->GetCells(0, 0)->SetColor(clBlue);
  Table->GetCells(0, 0)->SetOpacity(50000);
  Format();
  const TRect r = CellRect(0, 0);
  const Integer x = (r.Left + r.Right) / 2, y = r.Bottom - 2;
  // Print simulation composes the document's background under the cell; the screen blends with
  // whatever the canvas holds.
  auto bmp = PaintTable(clBlack, {rvidsPrintSimulation});
  EXPECT_TRUE(Near(bmp.get(), x, y, Mid(clYellow, clBlue))) << std::hex << Px(bmp.get(), x, y);
  bmp = PaintTable(clBlack);
  EXPECT_TRUE(Near(bmp.get(), x, y, Mid(clBlack, clBlue))) << std::hex << Px(bmp.get(), x, y);
  // A semi-transparent table colour in print simulation: the document under it, then the table's
  // colour, then the cell's.
  Table->SetColor(rvtcColor, clRed);
  Table->SetOpacity(50000);
  Table->GetCells(0, 0)->SetOpacity(100000);
  bmp = PaintTable(clBlack, {rvidsPrintSimulation});
  EXPECT_TRUE(Near(bmp.get(), r.Left - 1, r.Top - 1, Mid(clYellow, clRed)))
      << std::hex << Px(bmp.get(), r.Left - 1, r.Top - 1);
  EXPECT_TRUE(Is(bmp.get(), x, y, clBlue));
}

TEST_F(TablePaintTest, HandlerThatSkipsACellBackgroundKeepsTextAndBorder) {
  MakeTable(1, 2);
  Table->SetCellBorderWidth(1);
  Table->SetCellBorderStyle(rvtbColor);
  Table->SetColor(rvtcCellBorderColor, clBlue);
  for (Integer c = 0; c < 2; ++c) {
    Table->GetCells(0, c)->SetColor(clLime);
    SetCellText(Table->GetCells(0, c), u"Wide text WWW");
  }
  Style.TextStyles()->GetItem(0)->SetColor(clBlack);
  Format();
  std::vector<std::pair<Integer, Integer>> calls;
  Table->FOnDrawBackground = [&](TObject*, TCanvas*, Integer, Integer, Integer, Integer, bool, bool, bool,
                                 Integer Row, Integer Col, bool& DoDefault) {
    calls.emplace_back(Row, Col);
    if (Col == 0) DoDefault = false;
  };
  auto bmp = PaintTable(clWhite);
  EXPECT_EQ(calls, (std::vector<std::pair<Integer, Integer>>{{-1, -1}, {0, 0}, {0, 1}}));
  const TRect r0 = CellRect(0, 0), r1 = CellRect(0, 1);
  EXPECT_TRUE(Is(bmp.get(), r0.Right - 2, r0.Bottom - 2, clWhite));
  EXPECT_TRUE(Is(bmp.get(), r1.Right - 2, r1.Bottom - 2, clLime));
  // Both borders and both texts: black ink inside each padded area.
  for (const TRect& r : {r0, r1}) {
    EXPECT_TRUE(Is(bmp.get(), r.Left - 1, r.Top + 3, clBlue));
    EXPECT_TRUE(Is(bmp.get(), r.Left + 3, r.Bottom, clBlue));
    int dark = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x) dark += (Px(bmp.get(), x, y) & 0xFF) < 96;
    EXPECT_GT(dark, 30) << r.Left;
  }
}

// The cell's text is painted where the layout put it: its ink starts after the padding, and its
// width is what the font measures.
TEST_F(TablePaintTest, CellTextFollowsTheLayout) {
  MakeTable(1, 1);
  Table->SetCellPadding(6);
  Style.TextStyles()->GetItem(0)->SetColor(clBlack);
  Style.TextStyles()->GetItem(0)->SetFontName(u"Liberation Sans");
  Style.TextStyles()->GetItem(0)->SetSize(20);
  SetCellText(Table->GetCells(0, 0), u"HIH");
  Format();
  const TRect r = CellRect(0, 0);
  auto bmp = PaintTable(clWhite);
  Integer minX = kW, maxX = -1, minY = kH, maxY = -1;
  for (Integer y = 0; y < kH; ++y)
    for (Integer x = 0; x < kW; ++x)
      if ((Px(bmp.get(), x, y) & 0xFFFFFF) == 0) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0);
  EXPECT_GE(minX, r.Left + 6);
  EXPECT_LE(minX, r.Left + 6 + 3);  // the H's side bearing
  EXPECT_GE(minY, r.Top + 6);
  EXPECT_LT(maxY, r.Bottom - 6);
  TCustomRVFormattedData* cell = Table->GetCells(0, 0);
  ASSERT_GT(cell->DrawItems.Count(), 0);
  EXPECT_NEAR(maxX + 1 - minX, cell->DrawItems[0]->Width, 6);
}

// A cell turned by a quarter writes its word down (90) or up (270) the cell: the ink is a
// vertical run inside the cell, and the word's first letter, painted alone, lands at the top of
// that run for 90 and at its bottom for 270. The row is given a height: a turned cell takes its
// line length from the row and never raises the row by its content.
TEST_F(TablePaintTest, QuarterTurnedCellTextRunsAlongTheCell) {
  Style.TextStyles()->GetItem(0)->SetColor(clBlack);
  Style.TextStyles()->GetItem(0)->SetFontName(u"Liberation Sans");
  Style.TextStyles()->GetItem(0)->SetSize(14);
  // The ink's bounding box left of the second cell of a 1 x 2 table whose first cell holds Text
  // turned by Rotation; Cell gets the first cell's rectangle.
  auto inkOf = [&](const TRVUnicodeString& Text, TRVDocRotation Rotation, TRect& Cell) {
    Doc()->Clear();
    // The turned cell's column is as narrow as the other column's long text leaves it.
    MakeTable(1, 2);
    Table->SetCellPadding(4);
    SetCellText(Table->GetCells(0, 1), u"A long text that takes most of the table's width, more than a line of it");
    TRVTableCellData* cell = Table->GetCells(0, 0);
    SetCellText(cell, Text);
    cell->SetRotation(Rotation);
    cell->SetBestHeight(200);
    Format();
    Cell = CellRect(0, 0);
    auto bmp = PaintTable(clWhite);
    // Parts of the window painted alone show the turned text where a full paint does.
    auto full = PaintWindow(TRect(0, 0, kW, kH));
    std::mt19937 rng(Rotation);
    ExpectPartsEqual(full.get(), rng, 3);
    TRect ink(kW, kH, -1, -1);
    // Everything left of the other cell: ink outside the turned cell shows too.
    const Integer right = CellRect(0, 1).Left;
    for (Integer y = 0; y < kH; ++y)
      for (Integer x = 0; x < right; ++x)
        if ((Px(bmp.get(), x, y) & 0xFF) < 96) {
          ink.Left = std::min(ink.Left, x);
          ink.Top = std::min(ink.Top, y);
          ink.Right = std::max(ink.Right, x + 1);
          ink.Bottom = std::max(ink.Bottom, y + 1);
        }
    return ink;
  };
  for (TRVDocRotation rotation : {rvrot90, rvrot270}) {
    TRect cell, letterCell;
    const TRect word = inkOf(u"HWWWW", rotation, cell);
    const TRect letter = inkOf(u"H", rotation, letterCell);
    ASSERT_GT(word.Right, 0) << rotation;
    ASSERT_GT(letter.Right, 0) << rotation;
    EXPECT_GT(word.Height(), 3 * word.Width()) << rotation;
    EXPECT_TRUE(word.Left >= cell.Left && word.Right <= cell.Right && word.Top >= cell.Top &&
                word.Bottom <= cell.Bottom)
        << rotation;
    ASSERT_EQ(cell, letterCell);
    if (rotation == rvrot90) {
      EXPECT_NEAR(letter.Top, word.Top, 1);
      EXPECT_LT(letter.Bottom, word.Top + word.Height() / 3);
    } else {
      EXPECT_NEAR(letter.Bottom, word.Bottom, 1);
      EXPECT_GT(letter.Top, word.Bottom - word.Height() / 3);
    }
  }
}

TEST_F(TablePaintTest, ClipOverMiddleRowsPaintsOnlyThoseAndCellsReachingIn) {
  MakeTable(6, 2);
  for (Integer r = 0; r < 6; ++r)
    for (Integer c = 0; c < 2; ++c) Table->GetCells(r, c)->SetColor(clLime);
  Table->Rows()->MergeCells(2, 1, 1, 2, true, false);  // column 1, rows 2-3
  Table->GetCells(2, 1)->SetColor(clRed);
  Format();
  TRVTableItemFormattingInfo* fmt = Table->GetFormattingInfo();
  const TRect clip(0, fmt->RowStarts[3], kW, fmt->RowStarts[5] - 1);
  auto bmp = PaintTable(clFuchsia, {}, clip);
  const TRect spanning = CellRect(2, 1);
  EXPECT_TRUE(Is(bmp.get(), spanning.Left + 2, clip.Top + 1, clRed));
  EXPECT_TRUE(Is(bmp.get(), spanning.Left + 2, clip.Top - 2, clFuchsia));  // its part in row 2 is outside
  EXPECT_TRUE(Is(bmp.get(), CellRect(3, 0).Left + 2, CellRect(3, 0).Top + 2, clLime));
  EXPECT_TRUE(Is(bmp.get(), CellRect(4, 1).Left + 2, CellRect(4, 1).Top + 2, clLime));
  for (Integer r : {0, 1, 2, 5})
    for (Integer c = 0; c < 2; ++c) {
      if (r == 2 && c == 1) continue;
      const TRect cr = CellRect(r, c);
      EXPECT_TRUE(Is(bmp.get(), cr.Left + 2, cr.Top + 2, clFuchsia)) << r << "," << c;
    }
}

TEST_F(TablePaintTest, RulePositions) {
  MakeTable(2, 2);
  Table->SetColor(rvtcVRuleColor, clRed);
  Table->SetColor(rvtcHRuleColor, clBlue);
  Table->SetVOutermostRule(true);
  Table->FormatTable(600, Table->GetFormattingInfo(), Doc()->GetFormatCanvas(), {}, Style.GraphicInterface());
  TRVTableItemFormattingInfo* fmt = Table->GetFormattingInfo();
  ASSERT_EQ(fmt->FWidth, 600);
  ASSERT_EQ(fmt->ColWidths[0], 295);
  const Integer W = fmt->FWidth, y = fmt->RowStarts[0] + 2;
  auto redColumns = [&](TBitmap* b) {
    std::vector<Integer> xs;
    for (Integer x = 0; x < W + 2; ++x)
      if (Is(b, x, y, clRed)) xs.push_back(x);
    return xs;
  };
  Table->SetVRuleWidth(1);
  auto bmp = PaintTable(clWhite);
  EXPECT_EQ(redColumns(bmp.get()), (std::vector<Integer>{1, 300, W - 3}));
  Table->SetVRuleWidth(2);
  bmp = PaintTable(clWhite);
  EXPECT_EQ(redColumns(bmp.get()), (std::vector<Integer>{0, 1, 299, 300, W - 3, W - 2}));
  // A rule with no colour is not drawn; horizontal rules sit in the spacing between rows.
  Table->SetColor(rvtcVRuleColor, clNone);
  Table->SetHRuleWidth(1);
  bmp = PaintTable(clWhite);
  EXPECT_TRUE(redColumns(bmp.get()).empty());
  const Integer ry = fmt->RowStarts[1] - (2 + 1) / 2;
  EXPECT_TRUE(Is(bmp.get(), 100, ry, clBlue));
  EXPECT_FALSE(Is(bmp.get(), 100, ry - 1, clBlue));
  EXPECT_FALSE(Is(bmp.get(), 100, ry + 1, clBlue));
}

// A handler that raises leaves neither the clip, nor the selection mark of the cell, nor the
// table's position of painting behind.
TEST_F(TablePaintTest, RaisingHandlerLeavesNoPaintingState) {
  MakeTable(2, 2);
  Format();
  Table->MyClientLeft = 7;
  Table->MyClientTop = 9;
  Table->FOnDrawBorder = [](TObject*, TCanvas*, Integer, Integer, Integer, Integer, Integer, TColor, TColor, TColor,
                            TRVTableBorderStyle, bool, TRVBooleanRect*, Integer Row, Integer, bool&) {
    if (Row == 1) throw Exception(u"handler failed");
  };
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(200, 200);
  EXPECT_THROW(Table->DrawTable(0, 0, bmp.Canvas(), {rvidsSelected}, &Style, Table->GetFormattingInfo(), false,
                                TRect(0, 0, 50, 50), rvcmColor, nullptr, nullptr, nullptr, 0, 0, 0, false, -1),
               Exception);
  EXPECT_FALSE(Table->GetCells(1, 0)->State.Contains(rvstCompletelySelected));
  EXPECT_EQ(Table->MyClientLeft, 7);
  EXPECT_EQ(Table->MyClientTop, 9);
  bmp.Canvas()->Brush()->SetColor(clLime);
  bmp.Canvas()->FillRect(TRect(0, 0, 200, 200));
  EXPECT_TRUE(Is(&bmp, 150, 150, clLime));
}

// A row that starts a new page shows the page-break mark above it when the viewer shows them.
TEST_F(TablePaintTest, PageBreakMarkAboveARow) {
  MakeTable(4, 2);
  Table->Rows()->Get(2)->SetPageBreakBefore(true);
  Style.SetPageBreakColor(clRed);
  Format();
  const TPoint at = Corner();
  const Integer y = at.Y + Table->GetFormattingInfo()->RowStarts[2] - 1;
  for (bool shown : {false, true}) {
    TRVOptions options = Doc()->GetOptions();
    if (shown)
      options.Include(rvoShowPageBreaks);
    else
      options.Exclude(rvoShowPageBreaks);
    Doc()->SetOptions(options);
    auto bmp = PaintWindow(TRect(0, 0, kW, kH));
    EXPECT_EQ(Is(bmp.get(), at.X + 20, y, clRed), shown);
    EXPECT_FALSE(Is(bmp.get(), at.X + 20, at.Y + Table->GetFormattingInfo()->RowStarts[1] - 1, clRed));
  }
}

// Property: a part of the window painted alone (into a buffer of its size, as the viewer repaints
// an invalid rectangle) shows exactly the pixels a full paint shows there, at any scroll position.
TEST_F(TablePaintTest, PartialPaintsEqualAFullPaint) {
  std::mt19937 rng(81);
  Style.TextStyles()->GetItem(0)->SetColor(clBlack);
  const TColor colours[] = {clNone, clRed, clAqua, clLime, clSilver};
  for (Integer t = 0; t < 8; ++t) {
    MakeTable(6 + t % 3, 2 + t % 4);
    Table->SetColor(rvtcColor, colours[t % 5]);
    Table->SetBorderWidth(t % 3);
    Table->SetCellBorderWidth(1 + t % 2);
    Table->SetBorderStyle(static_cast<TRVTableBorderStyle>(t % 5));
    Table->SetCellBorderStyle(static_cast<TRVTableBorderStyle>((t + 2) % 5));
    Table->SetColor(rvtcCellBorderColor, clMaroon);
    Table->SetColor(rvtcCellBorderLightColor, clOlive);
    if (t % 2) {
      Table->SetVRuleWidth(1 + t % 3);
      Table->SetHRuleWidth(1);
      Table->SetColor(rvtcVRuleColor, clGreen);
      Table->SetColor(rvtcHRuleColor, clPurple);
      Table->SetVOutermostRule(true);
      Table->SetHOutermostRule(t % 4 == 1);
    }
    for (Integer r = 0; r < Table->RowCount(); ++r)
      for (Integer c = 0; c < Table->ColCount(); ++c) {
        TRVTableCellData* cell = Table->GetCells(r, c);
        cell->SetColor(colours[(r + c + t) % 5]);
        if ((r + c) % 4 == 0) cell->SetOpacity(60000);
        SetCellText(cell, (r + c) % 3 ? u"Cell text that wraps over lines" : u"x");
      }
    Table->Rows()->MergeCells(1, 0, 2, 3, true, false);
  }
  Format();
  const Integer docHeight = Doc()->DocumentHeight;
  ASSERT_GT(docHeight, 2 * kH);
  for (int scroll = 0; scroll < 4; ++scroll) {
    Viewer->ScrollTo(static_cast<Integer>(rng() % static_cast<unsigned>(docHeight - kH)));
    auto full = PaintWindow(TRect(0, 0, kW, kH));
    ExpectPartsEqual(full.get(), rng, 6);
  }
}

// The dotted grid lines of a table without cell borders, rows touching, and of a table nested in
// a quarter-turned cell: a band painted alone (into a bitmap of its size, which cuts the lines
// the band crosses) whose top lies on any row of pixels about a row's edge (the grid line that
// ends the row above lies a pixel above it) or anywhere over the turned cell shows the pixels
// of a full paint.
TEST_F(TablePaintTest, GridLinesOfBandsEqualAFullPaint) {
  Viewer->SetOptions(Viewer->Options() + TRVOptions{rvoShowGridLines});
  Style.SetGridReadOnlyStyle(psDot);
  Style.SetGridReadOnlyColor(clBlack);
  MakeTable(3, 2);
  Table->SetBorderWidth(0);
  Table->SetCellBorderWidth(0);
  Table->SetCellVSpacing(0);
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 2; ++c)
      SetCellText(Table->GetCells(r, c), r == 1 ? u"x" : u"Cell text that wraps over lines");
  TRVTableCellData* turned = Table->GetCells(0, 1);
  auto nested = std::make_unique<TRVTableItemInfo>(2, 2, turned);
  nested->SetBorderWidth(0);
  nested->SetCellBorderWidth(0);
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) SetCellText(nested->GetCells(r, c), u"Nested words");
  turned->AddItem(u"", std::move(nested));
  turned->SetRotation(rvrot90);
  Format();
  auto full = PaintWindow(TRect(0, 0, kW, kH));
  const Integer top = Corner().Y;
  for (Integer r = 1; r < 3; ++r) {
    const Integer edge = top + Table->GetFormattingInfo()->RowStarts[r];
    for (Integer y = edge - 2; y <= edge + 1; ++y) ExpectPartEquals(full.get(), TRect(0, y, kW, y + 20));
  }
  const TRect cell = CellRect(0, 1, Corner());
  for (Integer y = cell.Top - 5; y < cell.Bottom; y += 7) ExpectPartEquals(full.get(), TRect(0, y, kW, y + 13));
}

// The same property on the large table document of the benchmarks (200 tables of 50 x 6 cells
// with short texts, each after a paragraph), in the viewer scrolled to random positions.
TEST_F(TablePaintTest, PartialPaintsOfTheLargeTableDocumentEqualAFullPaint) {
  static const char16_t* const words[] = {u"Alpha", u"Bravo", u"Delta", u"Gamma", u"Kappa", u"Sigma", u"Omega"};
  for (Integer t = 0; t < 200; ++t) {
    MakeTable(50, 6);
    for (Integer r = 0; r < 50; ++r)
      for (Integer c = 0; c < 6; ++c) {
        std::u16string text = words[(t + r * 7 + c * 3) % 7];
        text += u" " + std::u16string(1, static_cast<char16_t>(u'0' + (t * 997 + r * 31 + c * 7) % 10)) + u" ok";
        Table->GetCells(r, c)->SetItemTextW(0, text);
      }
  }
  Format();
  std::mt19937 rng(200);
  const Integer docHeight = Doc()->DocumentHeight;
  ASSERT_GT(docHeight, 100 * kH);
  for (int scroll = 0; scroll < 5; ++scroll) {
    Viewer->ScrollTo(static_cast<Integer>(rng() % static_cast<unsigned>(docHeight - kH)));
    auto full = PaintWindow(TRect(0, 0, kW, kH));
    ExpectPartsEqual(full.get(), rng, 4);
  }
}

// A descendant's hooks: the overlay after each painted cell, and AfterPaint with the painted
// rows and the distances between cells.
class THookedTable : public TRVTableItemInfo {
 public:
  using TRVTableItemInfo::TRVTableItemInfo;
  std::vector<std::pair<Integer, Integer>> Overlays;
  std::vector<Integer> After;
  bool FlagSeen = true;
  void BeforePaint(bool Flag) override { FlagSeen = Flag; }
  void DrawCellOverlay(Integer Row, Integer Col, Integer, Integer, Integer, Integer, TCanvas*) override {
    Overlays.emplace_back(Row, Col);
  }
  void AfterPaint(Integer Left, Integer Top, TCanvas*, Integer FirstRow, Integer LastRow, Integer H, Integer G,
                  Integer VP, Integer HP) override {
    After = {Left, Top, FirstRow, LastRow, H, G, VP, HP};
  }
};

TEST_F(TablePaintTest, HooksOfDescendants) {
  Doc()->AddNL(u"Text above the table.", 0, 0);
  auto owned = std::make_unique<THookedTable>(4, 2, Doc());
  THookedTable* hooked = owned.get();
  Doc()->AddItem(u"", std::move(owned));
  Table = hooked;
  Table->SetCellVPadding(3);
  Format();
  TRVTableItemFormattingInfo* fmt = Table->GetFormattingInfo();
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(kW, kH);
  const TRect clip(0, 10 + fmt->RowStarts[1], kW, 10 + fmt->RowStarts[3] - 3);
  Table->PaintFullWidth(5, kW, 10, bmp.Canvas(), {}, &Style, clip, Doc(), -1, 0, 0, nullptr, false);
  EXPECT_FALSE(hooked->FlagSeen);
  EXPECT_EQ(hooked->Overlays, (std::vector<std::pair<Integer, Integer>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  // H = 2 x 3 + 2, G = 2 x 1 + 2 (paddings, spacings 2, no cell borders).
  EXPECT_EQ(hooked->After, (std::vector<Integer>{5, 10, 1, 3, 8, 4, 3, 1}));
}

TEST_F(TablePaintTest, BackgroundServices) {
  MakeTable(2, 2);
  Format();
  EXPECT_FALSE(Table->IsSemiTransparentBackground());
  EXPECT_FALSE(Table->HasThumbnail());
  Table->FreeThumbnail();  // nothing to free
  // Under a cell: the table's colour at its opacity, over the table's paragraph background.
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(20, 10);
  bmp.Canvas()->Brush()->SetColor(clBlack);
  bmp.Canvas()->FillRect(TRect(0, 0, 20, 10));
  Table->SetColor(rvtcColor, clRed);
  Table->DrawBackgroundUnderCell(bmp.Canvas(), Table->GetCells(1, 1), TRect(5, 5, 15, 10), nullptr, false);
  EXPECT_TRUE(Is(&bmp, 0, 0, clRed));
  EXPECT_TRUE(Is(&bmp, 9, 4, clRed));
  EXPECT_FALSE(Is(&bmp, 10, 5, clRed));  // only the rectangle's size
  Table->SetOpacity(50000);
  bmp.Canvas()->Brush()->SetColor(clBlack);
  bmp.Canvas()->FillRect(TRect(0, 0, 20, 10));
  Table->DrawBackgroundUnderCell(bmp.Canvas(), Table->GetCells(1, 1), TRect(5, 5, 15, 10), nullptr, false);
  EXPECT_TRUE(Near(&bmp, 3, 3, Mid(clBlack, clRed))) << std::hex << Px(&bmp, 3, 3);
}

}  // namespace
