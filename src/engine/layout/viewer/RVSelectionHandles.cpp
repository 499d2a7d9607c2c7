/*
 * Places, draws and hit-tests the two handles that hang below the ends of a selection, and turns
 * dragging one into new selection bounds. The caret places are set from outside.
 * CalculatePositions derives the offsets from them, and drawing and hit testing read both, so it
 * has to run again whenever the carets move. A pan gesture enters through PanSelectionHandles,
 * which a static object installs as a hook: its first step picks a handle, and later steps move
 * that end of the selection.
 */
#include "RVSelectionHandles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CRVFData.h"
#include "Graphics.h"
#include "RVFormatUtils.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "SysUtils.h"
#include "VazeVeda.h"

RV_IMPLEMENT_CLASS(TRVSelectionHandles, TObject)

namespace {

// The handles' fill: grey at alpha 135, premultiplied, which darkens what lies beneath.
constexpr BYTE kFillAlpha = 135;

using rvformat::Formatted;

Integer Distance(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  const long double dx = X1 - X2, dy = Y1 - Y2;
  return static_cast<Integer>(Round(std::sqrt(dx * dx + dy * dy)));
}

// The device region of a shape given in the canvas's logical coordinates.
HRGN ShapeRegion(HDC DC, bool Circle, std::vector<POINT> Points) {
  // Clip regions are measured in device units while the canvas draws in logical ones. Points is a
  // copy, so the caller's coordinates stay logical.
  LPtoDP(DC, Points.data(), static_cast<int>(Points.size()));
  if (Circle) return CreateEllipticRgn(Points[0].x, Points[0].y, Points[1].x, Points[1].y);
  return CreatePolygonRgn(Points.data(), static_cast<int>(Points.size()), WINDING);
}

// Fills the box with the handles' translucent grey, only inside the region.
void FillShape(TCanvas* Canvas, const TRect& Box, HRGN Shape) {
  const Integer w = Box.Width(), h = Box.Height();
  if (w <= 0 || h <= 0) return;
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(w, h);
  for (Integer y = 0; y < h; ++y) {
    auto* row = static_cast<BYTE*>(bmp.ScanLine(y));
    // With colour equal to alpha, a pixel blends to 135 plus 120/255 of what lies beneath: black
    // becomes 135 and white stays 255.
    std::fill(row, row + 4 * w, kFillAlpha);
  }
  bmp.SetAlphaFormat(afPremultiplied);
  HDC dc = Canvas->GetHandle();
  // GetClipRgn copies into an existing region, so one has to be created first. It returns 1 only
  // when a clip region is set; otherwise null is selected at the end, which removes the clipping
  // again.
  HRGN old = CreateRectRgn(0, 0, 0, 0);
  const bool hadClip = GetClipRgn(dc, old) == 1;
  SelectClipRgn(dc, Shape);
  const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, Box.Left, Box.Top, w, h, bmp.Canvas()->GetHandle(), 0, 0, w, h, bf);
  SelectClipRgn(dc, hadClip ? old : nullptr);
  DeleteObject(old);
}

}  // namespace

TRVSelectionHandles* (*RVCreateSelectionHandles)() = [] { return new TRVSelectionHandles(); };

TRVSelectionHandles::~TRVSelectionHandles() {
  if (RgnValid1) DeleteObject(Rgn1);
  if (RgnValid2) DeleteObject(Rgn2);
}

// ---------------------------------------------------------------------------------------------
// Sizes

long double TRVSelectionHandles::Zoom() {
  // A host at 200 percent gives 0.5, so at 96 ppi the 19-pixel handle becomes 10 document units. A
  // percentage of zero or less counts as no zoom.
  if (RVData)
    if (IRVVudizOderEzuvInterface* host = RVData->GetVudizOderEzuvInterface())
      if (host->GetZoomPercent() > 0) return 100.0L / host->GetZoomPercent();
  return 1;
}

long double TRVSelectionHandles::Scale() { return Zoom() * RVGetScreenPPI(nullptr) / 96.0L; }

bool TRVSelectionHandles::IsCircle() {
  TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
  return style && style->SelectionHandleKind() == rvshkCircle;
}

Integer TRVSelectionHandles::HandleSize() { return static_cast<Integer>(Round(19 * Scale())); }
// Halved before rounding: at scale 1 this is 10, not the 9 that halving the integer 19 would give.
Integer TRVSelectionHandles::HalfHandleSize() { return static_cast<Integer>(Round(19 * Scale() / 2)); }
Integer TRVSelectionHandles::LayoutHeight() { return static_cast<Integer>(Round(21 * Scale())); }
Integer TRVSelectionHandles::LayoutWidth() {
  return IsCircle() ? LayoutHeight() : static_cast<Integer>(Round(11.5L * Scale()));
}

// ---------------------------------------------------------------------------------------------
// Positions

void TRVSelectionHandles::CalculatePositions() {
  // Starting from zero keeps repeated calls from adding up earlier shifts.
  Offset1 = Offset2 = TSize(0, 0);
  const bool circle = IsCircle();
  const Integer W = LayoutWidth(), H = LayoutHeight();
  // Circles on about the same line are pushed apart until their centres are W + 3 apart. With W
  // 21, X1 100 and X2 110, d is 7 and the centres land on 93 and 117. Wedges need no such shift
  // because they extend to opposite sides.
  if (circle && std::abs(Bottom1 - Bottom2) <= 3 && std::abs(X1 - X2) < W + 3) {
    Integer d = static_cast<Integer>(Round((W - std::abs(X1 - X2) + 3) / 2.0L));
    if (X1 > X2) d = -d;
    Offset1.cx = -d;
    Offset2.cx = d;
  }
  TCustomRVFormattedData* data = Formatted(RVData);
  // Inside a page-layout host the handles are not held to the document's edges; the shift between
  // circles remains.
  if (!data || data->GetVudizOderEzuvInterface()) return;
  const Integer maxY = std::max(data->GetHeight(), data->GetFullDocumentHeight());
  const Integer maxX = std::max(data->GetWidth(), data->GetAreaWidth());
  if (Bottom1 + H > maxY) Offset1.cy = maxY - Bottom1 - H;
  if (Bottom2 + H > maxY) Offset2.cy = maxY - Bottom2 - H;
  // Tested after the lower edge, so in a document shorter than a handle the top edge wins.
  if (Bottom1 + Offset1.cy < 0) Offset1.cy = -Bottom1;
  if (Bottom2 + Offset2.cy < 0) Offset2.cy = -Bottom2;
  // A circle is centred on its caret and reaches half its width to each side; a wedge lies wholly
  // on one side.
  const Integer reach = circle ? W / 2 : W;
  if (X1 + Offset1.cx - reach < 0) Offset1.cx = reach - X1;
  if (X2 + Offset2.cx + reach > maxX) Offset2.cx = maxX - reach - X2;
}

bool TRVSelectionHandles::GetHandleAt(Integer X, Integer Y, bool& UpperBound) {
  const Integer S = HandleSize(), half = HalfHandleSize();
  // The centres are taken one pixel further apart, so that handles at the same caret can be told
  // apart: with both at 100, a touch at 90 level with them is 9 from the start handle and 11 from
  // the end handle.
  const Integer d1 = Distance(X, Y, X1 + Offset1.cx - 1, Bottom1 + half);
  const Integer d2 = Distance(X, Y, X2 + Offset2.cx + 1, Bottom2 + half);
  if (d1 <= S) {
    UpperBound = d2 > d1;
    return true;
  }
  if (d2 <= S) {
    UpperBound = false;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Dragging

void TRVSelectionHandles::StartDrag(Integer X, Integer Y, bool UpperBound) {
  FDragging = true;
  FStartPoint = TPoint(X, Y);
  FDraggingUpperBound = UpperBound;
}

bool TRVSelectionHandles::MoveTo(Integer X, Integer Y) {
  TCustomRVFormattedData* data = Formatted(RVData);
  if (!data) return false;
  // Read before the selection is set, because that replaces the caret places.
  const Integer baseX = FDraggingUpperBound ? X1 : X2, baseBottom = FDraggingUpperBound ? Bottom1 : Bottom2;
  Integer no = -1, offs = 0;
  // The caret moves by the pointer's travel, not to the pointer: grabbed at 92 with the caret at
  // 100, a pointer at 112 looks up 120. The 2 pixels keep the point above the line's bottom edge.
  data->FindDrawItemForSel(baseX + X - FStartPoint.X, baseBottom + Y - FStartPoint.Y - 2, no, offs, false, true, true,
                           false);
  if (no < 0) return false;
  Integer itemNo = -1, itemOffs = 0;
  data->DrawItem2Item(no, offs, itemNo, itemOffs);
  Integer startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
  data->GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  auto before = [](Integer No1, Integer Offs1, Integer No2, Integer Offs2) {
    return No1 < No2 || (No1 == No2 && Offs1 < Offs2);
  };
  bool changed;
  if (FDraggingUpperBound) {
    changed = itemNo != startNo || itemOffs != startOffs;
    startNo = itemNo;
    startOffs = itemOffs;
    // With a selection from 3 to 8 in one item, dragging the start to 10 gives 8 to 10, and the
    // drag goes on with the end handle. When both ends meet, the dragged handle keeps its role.
    FDraggingUpperBound = !before(endNo, endOffs, itemNo, itemOffs);  // target <= end
  } else {
    changed = itemNo != endNo || itemOffs != endOffs;
    endNo = itemNo;
    endOffs = itemOffs;
    FDraggingUpperBound = before(itemNo, itemOffs, startNo, startOffs);  // target < start
  }
  if (!changed) return false;
  const Integer oldX = baseX, oldBottom = baseBottom;
  // The selection stays normalised: the ends cross over when the handles do.
  if (before(endNo, endOffs, startNo, startOffs)) {
    std::swap(startNo, endNo);
    std::swap(startOffs, endOffs);
  }
  data->SetSelectionBounds(startNo, startOffs, endNo, endOffs);
  // Setting the selection makes the root place the handles again: the pointer's start follows
  // the dragged handle's new base.
  FStartPoint.X += (FDraggingUpperBound ? X1 : X2) - oldX;
  // Base and start point shift by the same amount, so a resting pointer keeps looking up the same
  // place, even after the roles change.
  FStartPoint.Y += (FDraggingUpperBound ? Bottom1 : Bottom2) - oldBottom;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TRVSelectionHandles::Draw(TCanvas* Canvas, Integer XOffs, Integer YOffs, TRVStyle* RVStyle, bool Draw1,
                               bool Draw2) {
  if (!Draw1 && !Draw2) return;
  if (!Canvas || !RVStyle) return;
  TRVGraphicInterface* gi = RVStyle->GraphicInterface();
  NativeUInt rgn = 0;
  // The saved clipping has to be put back on both ways out, hence the catch that rethrows.
  gi->RemoveClipRgn(Canvas, rgn);
  try {
    if (Draw1) DrawHandle(Canvas, X1 - XOffs, Bottom1 - YOffs, Offset1, true, RVStyle);
    if (Draw2) DrawHandle(Canvas, X2 - XOffs, Bottom2 - YOffs, Offset2, false, RVStyle);
  } catch (...) {
    gi->RestoreClipRgn(Canvas, rgn);
    throw;
  }
  gi->RestoreClipRgn(Canvas, rgn);
}

void TRVSelectionHandles::DrawHandle(TCanvas* Canvas, Integer X, Integer Bottom, TSize Offset, bool IsStart,
                                     TRVStyle* RVStyle) {
  const bool circle = IsCircle();
  TPen* pen = Canvas->Pen();
  TBrush* brush = Canvas->Brush();
  if (!(Offset == TSize(0, 0))) {
    if (!circle) {
      // A line from the handle's natural place to where it is drawn.
      pen->SetColor(clRed);
      pen->SetWidth(2);
      pen->SetStyle(psSolid);
      Canvas->MoveTo(X, Bottom + Offset.cy);
      Canvas->LineTo(X + Offset.cx, Bottom);
    }
    X += Offset.cx;
    Bottom += Offset.cy;
  }
  HDC dc = Canvas->GetHandle();
  const bool manyColours = GetDeviceCaps(dc, BITSPIXEL) >= 16;
  if (manyColours) {
    const TColor sel = RVStyle->SelColor() == clNone ? clHighlight : RVStyle->SelColor();
    pen->SetColor(RVScaleColorLuminance(sel, 0.65));
    // A clear brush keeps the outline calls from painting over the translucent fill.
    brush->SetStyle(bsClear);
  } else {
    pen->SetColor(clBlack);
    brush->SetColor(clWhite);
    brush->SetStyle(bsSolid);
  }
  pen->SetWidth(static_cast<Integer>(Round(2 * Zoom())));
  pen->SetStyle(psInsideFrame);
  const Integer S = HandleSize(), half = HalfHandleSize();
  TRect box;
  std::vector<TPoint> wedge;
  if (circle) {
    box = TRect(X - half, Bottom, X - half + S, Bottom + S);
  } else {
    const Integer xw = IsStart ? X - half : X + half;
    // For a start handle at X 100 and Bottom 50, with S 19 and half 10, the corners are (100,50),
    // (100,69), (90,69) and (90,60): the tip touches the caret and the body lies to the left.
    wedge = {TPoint(X, Bottom), TPoint(X, Bottom + S), TPoint(xw, Bottom + S), TPoint(xw, Bottom + half)};
    box = TRect(std::min(X, xw), Bottom, std::min(X, xw) + half, Bottom + S);
  }
  std::vector<POINT> logical;
  if (circle)
    logical = {POINT{box.Left, box.Top}, POINT{box.Right, box.Bottom}};
  else
    for (const TPoint& p : wedge) logical.push_back(POINT{p.X, p.Y});
  HRGN shape = ShapeRegion(dc, circle, logical);
  if (manyColours) FillShape(Canvas, box, shape);
  if (circle)
    Canvas->Ellipse(box);
  else
    Canvas->Polygon(wedge);
  if (RVData && RVData->GetVudizOderEzuvInterface()) {
    // The field takes ownership of the new region, so the one from the previous drawing is deleted
    // first.
    HRGN& keep = IsStart ? Rgn1 : Rgn2;
    bool& valid = IsStart ? RgnValid1 : RgnValid2;
    if (valid) DeleteObject(keep);
    keep = shape;
    valid = true;
  } else {
    DeleteObject(shape);
  }
}

// Uses the regions left by the last drawing, in device units, so they match only a canvas with the
// same device origin. The clip calls copy them, and the fields keep ownership.
void TRVSelectionHandles::ExcludeRegions(TCanvas* Canvas) {
  if (!Canvas) return;
  if (RgnValid1) ExtSelectClipRgn(Canvas->GetHandle(), Rgn1, RGN_DIFF);
  if (RgnValid2) ExtSelectClipRgn(Canvas->GetHandle(), Rgn2, RGN_DIFF);
}

// ---------------------------------------------------------------------------------------------
// The pan gesture of the viewer drags the handles.

namespace {

bool PanSelectionHandles(TRVSelectionHandles* Handles, TRVHandlePanStep Step, Integer X, Integer Y) {
  switch (Step) {
    case rvhpBegin: {
      bool upper = false;
      if (!Handles->GetHandleAt(X, Y, upper)) return false;
      Handles->StartDrag(X, Y, upper);
      return true;
    }
    // False here means that the selection did not change, not that the drag has ended.
    case rvhpMove: return Handles->MoveTo(X, Y);
    case rvhpEnd: Handles->EndDrag(); return true;
  }
  return false;
}

struct TRVSelectionHandlesUnit {
  TRVSelectionHandlesUnit() { RVPanSelectionHandles = &PanSelectionHandles; }
} RVSelectionHandlesUnit;

}  // namespace
