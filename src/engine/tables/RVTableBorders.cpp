// Borders of a table and of its cells: the five styles, hidden sides with grid lines where no
// neighbouring border covers them, the application's own drawing through OnDrawBorder, and thick
// print lines for halftone borders.
#include <algorithm>

#include "CRVData.h"
#include "Graphics.h"
#include "RVFuncs.h"
#include "RVStyle.h"
#include "RVTable.h"

namespace {

// Four zero sides mean that no clipping is asked for. One non-zero side makes the rectangle count,
// so a real clip area at the origin, such as 0, 0, 300, 200, still limits drawing.
bool RVBorderClipGiven(const TRect& Clip) {
  return Clip.Left != 0 || Clip.Top != 0 || Clip.Right != 0 || Clip.Bottom != 0;
}

// A whole number of periods of every dash pattern of a thin pen (dot 3 + 3, the others 24).
constexpr Integer RVBorderDashPeriod = 24;

// One line; a vertical one is limited to a pixel beyond the clip rectangle, so that borders of
// tall cells cost no more than the visible part. Its start moves only by whole dash periods: a
// dotted grid line keeps the phase it has when drawn whole, so a band painted after a scroll
// meets the pixels scrolled in beside it.
void RVBorderLine(TCanvas* Canvas, Integer x1, Integer y1, Integer x2, Integer y2, const TRect& Clip) {
  if (x1 == x2 && y1 != y2 && RVBorderClipGiven(Clip)) {
    const Int64 lo = Int64(Clip.Top) - 1, hi = std::max(lo, Int64(Clip.Bottom) + 1);
    const bool down = y1 < y2;
    const Int64 top = down ? y1 : y2, bottom = down ? y2 : y1;
    if (bottom < lo || top > hi) return;
    const Int64 P = RVBorderDashPeriod;
    if (down) {
      // With y1 = 0 and lo = 100 the start moves by 100 / 24 * 24 = 96, so it stays less than one
      // period above the visible part and in the same phase.
      if (y1 < lo) y1 = static_cast<Integer>(y1 + (lo - y1) / P * P);
      y2 = static_cast<Integer>(std::min<Int64>(y2, hi));
    } else {
      // Drawn upwards, the start is the lower end: from y1 = 500 with hi = 300 it moves up by 200
      // / 24 * 24 = 192, to 308.
      if (y1 > hi) y1 = static_cast<Integer>(y1 - (y1 - hi) / P * P);
      y2 = static_cast<Integer>(std::max<Int64>(y2, lo));
    }
  }
  Canvas->MoveTo(x1, y1);
  Canvas->LineTo(x2, y2);
}

// The sides of a halftone print border, one line each with the thick pen already chosen: top
// and left in First, bottom and right in Second; the pen is thin again afterwards.
void RVBorderThickSides(TCanvas* Canvas, const TRect& R, TColor First, TColor Second, bool ShowL, bool ShowT,
                        bool ShowR, bool ShowB, const TRect& Clip) {
  Canvas->Pen()->SetColor(First);
  if (ShowT) RVBorderLine(Canvas, R.Left, R.Top, R.Right, R.Top, Clip);
  if (ShowL) RVBorderLine(Canvas, R.Left, R.Bottom, R.Left, R.Top, Clip);
  // Bottom and right come second, so at the corners they share with left and top their colour lies
  // on top.
  Canvas->Pen()->SetColor(Second);
  if (ShowB) RVBorderLine(Canvas, R.Left, R.Bottom, R.Right, R.Bottom, Clip);
  if (ShowR) RVBorderLine(Canvas, R.Right, R.Bottom, R.Right, R.Top, Clip);
  Canvas->Pen()->SetWidth(1);
}

}  // namespace

// True when another border lies where this side is hidden: the neighbouring cell's, or the table's
// own at the edge of the grid. DrawBorder then leaves out the grid line. It takes negative spacing
// in that direction; with zero or more the two borders lie apart.
bool TRVTableItemInfo::IsBorderSideCovered(Integer Row, Integer Col, TRVBorderSide Side) const {
  // The table's outer border never yields its grid lines.
  if (Row < 0 || Col < 0) return false;
  TRVTableCellData* cell = GetCells(Row, Col);
  if (!cell) return false;
  const bool vertical = Side == rvbsideTop || Side == rvbsideBottom;
  Integer nRow = Row, nCol = Col;
  bool edge;
  switch (Side) {
    case rvbsideTop:
      nRow = Row - 1;
      edge = nRow < 0;
      break;
    case rvbsideBottom:
      // A merged cell's neighbour comes after its whole span: row 2 with FRowSpan 3 looks at row
      // 5, which is the edge in a table of 5 rows.
      nRow = Row + cell->FRowSpan;
      edge = nRow >= RowCount();
      break;
    case rvbsideLeft:
      nCol = Col - 1;
      edge = nCol < 0;
      break;
    default:
      nCol = Col + cell->FColSpan;
      edge = nCol >= ColCount();
      break;
  }
  if (edge) {
    if ((vertical ? FBorderVSpacing : FBorderHSpacing) >= 0 || FBorderWidth <= 0) return false;
    const TRVBooleanRect* vb = FVisibleBorders.get();
    switch (Side) {
      case rvbsideTop: return vb->Top();
      case rvbsideBottom: return vb->Bottom();
      case rvbsideLeft: return vb->Left();
      default: return vb->Right();
    }
  }
  if ((vertical ? FCellVSpacing : FCellHSpacing) >= 0) return false;
  Integer mr, mc;
  // The slot beyond may belong to a merged cell, so the cell that owns it is asked, and for the
  // side that faces this one: its bottom for our top.
  const TRVBooleanRect* vb = FRows->GetMainCell(nRow, nCol, mr, mc)->VisibleBorders();
  switch (Side) {
    case rvbsideTop: return vb->Bottom();
    case rvbsideBottom: return vb->Top();
    case rvbsideLeft: return vb->Right();
    default: return vb->Left();
  }
}

// Works in a fixed order: the clip test, the application's handler, grid lines, then the border
// itself, so that visible sides paint over grid lines at the corners. Right and Bottom arrive one
// past the last pixel. LastPixel lengthens the far end of a line and so decides whether its final
// pixel is reached.
void TRVTableItemInfo::DrawBorder(TCanvas* Canvas, Integer Left, Integer Top, Integer Right, Integer Bottom,
                                  TRVStyleLength Width, TColor LightColor, TColor Color, TColor BackgroundColor,
                                  TRVTableBorderStyle Style, bool ShowGrid, bool Editing, bool Printing,
                                  const TRect& ClipRect, TRVBooleanRect* VisibleBorders, Integer Row, Integer Col,
                                  TRVColorMode ColorMode, TRVStyle* RVStyle, Integer LastPixel) {
  if (RVBorderClipGiven(ClipRect) && (Right < ClipRect.Left || Left > ClipRect.Right || Bottom < ClipRect.Top ||
                                      Top > ClipRect.Bottom))
    return;
  // The handler is asked before the pen or brush is changed here; if it clears doDefault, grid
  // lines are left out as well.
  if (FOnDrawBorder) {
    bool doDefault = true;
    FOnDrawBorder(this, Canvas, Left, Top, Right, Bottom, Width, LightColor, Color, BackgroundColor, Style, Printing,
                  VisibleBorders, Row, Col, doDefault);
    if (!doDefault) return;
  }
  TPen* pen = Canvas->Pen();
  auto mode = [&](TColor c) { return RVGetColorForMode(nullptr, c, ColorMode); };

  // The grid pen, and whether grid lines show at all.
  const TPenStyle gridStyle = Editing ? RVStyle->GridStyle() : RVStyle->GridReadOnlyStyle();
  const TColor gridColor = Editing ? RVStyle->GridColor() : RVStyle->GridReadOnlyColor();
  TCustomRVData* main = FRows->MainRVData();
  const bool rootShowsGrid = main && main->GetAbsoluteRootData()->GetOptions().Contains(rvoShowGridLines);
  const bool grid = ShowGrid && !Printing && gridStyle != psClear && gridColor != clNone && rootShowsGrid;
  auto useGridPen = [&]() {
    pen->SetWidth(1);
    pen->SetStyle(gridStyle);
    pen->SetColor(mode(gridColor));
  };

  // A border without width has no sides to tell apart: the grid pen outlines the whole rectangle,
  // and neither VisibleBorders nor the neighbours are asked.
  if (Width <= 0) {
    if (grid) {
      useGridPen();
      Canvas->Brush()->SetStyle(bsClear);
      Canvas->Rectangle(Left, Top, Right, Bottom);
      pen->SetMode(pmCopy);
    }
    pen->SetStyle(psSolid);
    return;
  }

  const bool showL = !VisibleBorders || VisibleBorders->Left(), showT = !VisibleBorders || VisibleBorders->Top(),
             showR = !VisibleBorders || VisibleBorders->Right(), showB = !VisibleBorders || VisibleBorders->Bottom();
  if (grid && !(showL && showT && showR && showB)) {
    useGridPen();
    if (!showT && !IsBorderSideCovered(Row, Col, rvbsideTop))
      RVBorderLine(Canvas, Left, Top, Right - 1 + LastPixel, Top, ClipRect);
    if (!showB && !IsBorderSideCovered(Row, Col, rvbsideBottom))
      RVBorderLine(Canvas, Left, Bottom - 1, Right - 1 + LastPixel, Bottom - 1, ClipRect);
    if (!showL && !IsBorderSideCovered(Row, Col, rvbsideLeft))
      RVBorderLine(Canvas, Left, Top, Left, Bottom - 1 + LastPixel, ClipRect);
    if (!showR && !IsBorderSideCovered(Row, Col, rvbsideRight))
      RVBorderLine(Canvas, Right - 1, Top, Right - 1, Bottom - 1 + LastPixel, ClipRect);
    pen->SetMode(pmCopy);
    pen->SetStyle(psSolid);
  }
  Canvas->Brush()->SetStyle(bsClear);

  const bool halftone = Printing && FPrintOptions.Contains(rvtoHalftoneBorders);
  const bool finerDevice = Printing && cursad && cursad->ppiyDevice > cursad->ppiyScreen;
  Integer w = PxY(Width);
  // A border wider than its rectangle draws no more lines than the rectangle has pixels.
  const auto capLines = [&](Integer n) {
    // Right and Bottom are captured by reference, so this must run after they are lowered: Left 0
    // and Right 10 become 0 and 9, and 9 - 0 + 1 allows 10 lines.
    return std::clamp<Integer>(n, 0, std::max<Integer>(0, std::max(Right - Left, Bottom - Top) + 1));
  };

  if (Style != rvtbColor) {
    TColor first, second;
    // On a background of the highlight colour the light sides would vanish, so they take clBtnFace
    // instead.
    const bool onHighlight = mode(BackgroundColor) == mode(clBtnHighlight);
    const TColor light = onHighlight ? clBtnFace : clBtnHighlight;
    switch (Style) {
      case rvtbRaised:
        first = light;
        second = clBtnShadow;
        break;
      case rvtbLowered:
        first = clBtnShadow;
        second = light;
        break;
      case rvtbRaisedColor:
        first = LightColor;
        second = Color;
        break;
      default:
        first = Color;
        second = LightColor;
        break;
    }
    first = mode(first);
    second = mode(second);
    --Right;
    --Bottom;
    if (halftone) {
      // A thick pen paints to both sides of its line, so the line moves in by half the width: for
      // w = 6 it runs 3 pixels inside the edge.
      const Integer d = w / 2;
      pen->SetStyle(psInsideFrame);
      pen->SetWidth(finerDevice ? w + 1 : w);
      if (finerDevice) {
        --Left;
        --Top;
      }
      RVBorderThickSides(Canvas, TRect(Left + d, Top + d, Right - d, Bottom - d), first, second, showL, showT,
                         showR, showB, ClipRect);
    } else {
      pen->SetWidth(1);
      w = capLines(w);
      // Step i draws a ring i pixels inside the outer one, so the two colours meet in a slanted
      // corner: for Left 0 and Right 9 the top lines start at 0, 1, 2 and aim at 9, 8, 7.
      for (Integer i = 0; i < w; ++i) {
        pen->SetColor(first);
        if (showT) RVBorderLine(Canvas, Left + i, Top + i, Right - i + LastPixel, Top + i, ClipRect);
        if (showL) RVBorderLine(Canvas, Left + i, Bottom - i + LastPixel, Left + i, Top + i, ClipRect);
        pen->SetColor(second);
        if (showB) RVBorderLine(Canvas, Left + i, Bottom - i, Right - i + LastPixel, Bottom - i, ClipRect);
        if (showR) RVBorderLine(Canvas, Right - i, Bottom - i + LastPixel, Right - i, Top + i, ClipRect);
      }
    }
  } else if (Color != clNone) {
    pen->SetColor(mode(Color));
    // On a device finer than the screen the border grows by one pixel, outwards to the left and
    // top.
    if (finerDevice) {
      ++w;
      --Left;
      --Top;
    }
    --Right;
    --Bottom;
    if (halftone) {
      const Integer d = w / 2;
      pen->SetStyle(psInsideFrame);
      pen->SetWidth(w);
      const TColor c = mode(Color);
      RVBorderThickSides(Canvas, TRect(Left + d, Top + d, Right - d, Bottom - d), c, c, showL, showT, showR, showB,
                         ClipRect);
    } else {
      pen->SetWidth(1);
      w = capLines(w);
      // Overlapping corners use lines of full length, so a corner stays square even where the
      // other side is hidden. Otherwise the lines lose a pixel at both ends with each step: with
      // the left side hidden, the third top line still starts at Left + 2.
      const bool overlapping = FOptions.Contains(rvtoOverlappingCorners);
      Integer l = Left, t = Top, r = Right, b = Bottom;
      for (Integer i = 0; i < w; ++i) {
        if (overlapping) {
          if (showL) RVBorderLine(Canvas, Left + i, Bottom + LastPixel, Left + i, Top, ClipRect);
          if (showR) RVBorderLine(Canvas, Right - i, Bottom + LastPixel, Right - i, Top, ClipRect);
          if (showT) RVBorderLine(Canvas, Left, Top + i, Right + LastPixel, Top + i, ClipRect);
          if (showB) RVBorderLine(Canvas, Left, Bottom - i, Right + LastPixel, Bottom - i, ClipRect);
        } else {
          if (showT) RVBorderLine(Canvas, l, t, r + LastPixel, t, ClipRect);
          if (showB) RVBorderLine(Canvas, l, b, r + LastPixel, b, ClipRect);
          if (showL) RVBorderLine(Canvas, l, t, l, b + LastPixel, ClipRect);
          if (showR) RVBorderLine(Canvas, r, t, r, b + LastPixel, ClipRect);
          ++l;
          ++t;
          --r;
          --b;
        }
      }
    }
  }
  pen->SetStyle(psSolid);
}
