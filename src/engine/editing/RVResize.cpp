/*
 * Turns mouse movement over the eight handles of a selected object into a new size. MouseDown
 * finds the handle and remembers where it was gripped, DragTo rebuilds the drag rectangle from the
 * object's original box, and MouseUp takes the size from that rectangle. Hit testing and drawing
 * share the same shifted handle points, so a square is picked where it is seen. The draw item is
 * held by plain pointer and read throughout, so UpdateItem must supply the new one after
 * reformatting, before other calls.
 */
#include "RVResize.h"

#include <algorithm>

#include "CRVFData.h"
#include "Cursors.h"
#include "DLines.h"
#include "RVERVData.h"
#include "RVFuncs.h"
#include "RVGrIn.h"

RV_IMPLEMENT_CLASS(TRVItemResizer, TObject)

namespace {

// A corner handle passes two of these four tests and so moves two edges; a side handle passes one.
bool IsLeftHandle(TRVResizeHandleIndex i) { return i == rvrhLeftTop || i == rvrhLeftBottom || i == rvrhLeft; }
bool IsRightHandle(TRVResizeHandleIndex i) { return i == rvrhRightTop || i == rvrhRightBottom || i == rvrhRight; }
bool IsTopHandle(TRVResizeHandleIndex i) { return i == rvrhLeftTop || i == rvrhRightTop || i == rvrhTop; }
bool IsBottomHandle(TRVResizeHandleIndex i) { return i == rvrhRightBottom || i == rvrhLeftBottom || i == rvrhBottom; }

}  // namespace

TRVItemResizer::TRVItemResizer(TRVDrawLineInfo* ADrawItem, TCustomRVItemInfo* AItem, Integer ADrawItemNo,
                               Integer ABorderWidth, Integer ABorderHeight, bool ARotated,
                               TCustomRVFormattedData* ARVData) {
  UpdateItem(ADrawItem, AItem, ADrawItemNo, ABorderWidth, ABorderHeight, ARotated, ARVData);
}

void TRVItemResizer::UpdateItem(TRVDrawLineInfo* ADrawItem, TCustomRVItemInfo* AItem, Integer ADrawItemNo,
                                Integer ABorderWidth, Integer ABorderHeight, bool ARotated,
                                TCustomRVFormattedData* ARVData) {
  FDrawItem = ADrawItem;
  FDrawItemNo = ADrawItemNo;
  // The top is stored here because it may come from the document's transformation; the left is
  // read from the draw item on every use.
  FObjectTop = ARVData ? ARVData->GetTransformedDItemObjectTop(ADrawItemNo) : ADrawItem->GetObjectTop();
  FWidth = ADrawItem->GetObjectWidth();
  FHeight = ADrawItem->GetObjectHeight();
  FItemNo = ADrawItem->ItemNo;
  FItem = AItem;
  FBorderWidth = ABorderWidth;
  FBorderHeight = ABorderHeight;
  FRotated = ARotated;
}

Integer TRVItemResizer::ObjectLeft() const { return FDrawItem->GetObjectLeft(); }

Integer TRVItemResizer::HandleSize(Integer PixelsPerInch) {
  const Integer s = RVScaleToPPI(6, PixelsPerInch);
  // Rounded up to even, so that half a side is exact and the square centres on its point: 9
  // becomes 10.
  return s % 2 ? s + 1 : s;
}

Integer TRVItemResizer::TouchRadius(Integer PixelsPerInch) { return RVScaleToPPI(18, PixelsPerInch); }

// ---------------------------------------------------------------------------------------------
// Geometry

void TRVItemResizer::GetResizeHandleShift(TRVResizeHandleIndex Index, Integer PixelsPerInch, Integer& DX,
                                          Integer& DY) const {
  const Integer s = HandleSize(PixelsPerInch);
  // Squares inside a small object would hide it and each other.
  const bool outside = FPosition == rvhpOutside || FWidth < 2 * s || FHeight < 2 * s;
  // A positive shift moves left and top handles inward, and the sign is reversed for right and
  // bottom ones. With a side of 6, inside gives +3 at the left edge and -3 at the right; outside
  // swaps them. A side handle is not shifted along its own edge.
  const Integer c = outside ? -(s / 2) : s / 2;
  DX = IsLeftHandle(Index) ? c : IsRightHandle(Index) ? -c : 0;
  DY = IsTopHandle(Index) ? c : IsBottomHandle(Index) ? -c : 0;
}

void TRVItemResizer::GetResizeHandleCoords(TRVResizeHandleIndex Index, bool Shifted, Integer PixelsPerInch,
                                           Integer& X, Integer& Y) const {
  switch (Index) {
    case rvrhLeftTop: X = 0; Y = 0; break;
    case rvrhRightTop: X = FWidth; Y = 0; break;
    case rvrhRightBottom: X = FWidth; Y = FHeight; break;
    case rvrhLeftBottom: X = 0; Y = FHeight; break;
    case rvrhTop: X = FWidth / 2; Y = 0; break;
    case rvrhRight: X = FWidth; Y = FHeight / 2; break;
    case rvrhBottom: X = FWidth / 2; Y = FHeight; break;
    case rvrhLeft: X = 0; Y = FHeight / 2; break;
  }
  if (Shifted) {
    Integer dx, dy;
    GetResizeHandleShift(Index, PixelsPerInch, dx, dy);
    X += dx;
    Y += dy;
  }
}

bool TRVItemResizer::GetResizeHandleAt(Integer X, Integer Y, bool ExtraRadius, Integer PixelsPerInch,
                                       TRVResizeHandleIndex& Index) const {
  X -= ObjectLeft();
  Y -= FObjectTop;
  if (ExtraRadius) {
    // Squared distances are compared in 64 bits, where far-away points do not overflow the
    // product.
    const Int64 r = TouchRadius(PixelsPerInch);
    Int64 best = r * r;
    bool found = false;
    for (Integer i = 0; i < RVResizeHandleCount; ++i) {
      Integer hx, hy;
      GetResizeHandleCoords(TRVResizeHandleIndex(i), true, PixelsPerInch, hx, hy);
      const Int64 d = Int64(hx - X) * (hx - X) + Int64(hy - Y) * (hy - Y);
      // The equality case admits a first handle lying exactly on the radius: with a radius of 18,
      // a squared distance of 324 is accepted. After that only a strictly nearer handle replaces
      // it.
      if (d < best || (!found && d == best)) {
        best = d;
        Index = TRVResizeHandleIndex(i);
        found = true;
      }
    }
    // Index is written only when a handle is found; callers must not read it after false.
    return found;
  }
  // Both ends count, so a side of 6 accepts distances from -3 to 3 on each axis.
  const Integer half = (HandleSize(PixelsPerInch) + 1) / 2;
  for (Integer i = 0; i < RVResizeHandleCount; ++i) {
    Integer hx, hy;
    GetResizeHandleCoords(TRVResizeHandleIndex(i), true, PixelsPerInch, hx, hy);
    if (std::abs(hx - X) <= half && std::abs(hy - Y) <= half) {
      Index = TRVResizeHandleIndex(i);
      return true;
    }
  }
  return false;
}

TCursor TRVItemResizer::GetResizeHandleCursor(TRVResizeHandleIndex Index) const {
  // A quarter turn swaps the diagonals and the axes.
  switch (Index) {
    case rvrhLeftTop: case rvrhRightBottom: return FRotated ? crSizeNESW : crSizeNWSE;
    case rvrhRightTop: case rvrhLeftBottom: return FRotated ? crSizeNWSE : crSizeNESW;
    case rvrhTop: case rvrhBottom: return FRotated ? crSizeWE : crSizeNS;
    default: return FRotated ? crSizeNS : crSizeWE;
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TRVItemResizer::Draw(TCanvas* Canvas, Integer HOffs, Integer VOffs, TRVGraphicInterface* GraphicInterface,
                          Integer PixelsPerInch) {
  NativeUInt rgn = 0;
  if (GraphicInterface) GraphicInterface->RemoveClipRgn(Canvas, rgn);
  // The destructor puts back the pen mode and the clipping on leaving, also when a drawing call
  // throws.
  struct TClipRestore {
    TRVGraphicInterface* GI;
    TCanvas* Canvas;
    NativeUInt Rgn;
    ~TClipRestore() {
      Canvas->Pen()->SetMode(pmCopy);
      if (GI) GI->RestoreClipRgn(Canvas, Rgn);
    }
  } restore{GraphicInterface, Canvas, rgn};
  TPen* pen = Canvas->Pen();
  pen->SetWidth(1);
  pen->SetColor(clBlack);
  pen->SetStyle(psSolid);
  Canvas->Brush()->SetStyle(bsClear);
  const Integer s = HandleSize(PixelsPerInch);
  const Integer left = ObjectLeft() - HOffs, top = FObjectTop - VOffs;
  for (Integer i = 0; i < RVResizeHandleCount; ++i) {
    Integer x, y;
    GetResizeHandleCoords(TRVResizeHandleIndex(i), true, PixelsPerInch, x, y);
    const Integer x1 = left + x - s / 2, y1 = top + y - s / 2;
    pen->SetMode(pmCopy);
    Canvas->Rectangle(x1, y1, x1 + s, y1 + s);
    // The inside is inverted, square by square, so that the handle shows on any picture.
    pen->SetMode(pmNot);
    // Nested outlines with a clear brush touch each inner pixel once; touching one twice would
    // invert it back. For a side of 6 they have sides 4 and 2, and the loop stops at 0.
    for (Integer k = 1; s - 2 * k > 1; ++k) Canvas->Rectangle(x1 + k, y1 + k, x1 + s - k, y1 + s - k);
  }
}

void TRVItemResizer::XorDrawing(TCanvas* Canvas, Integer HOffs, Integer VOffs) {
  TPen* pen = Canvas->Pen();
  // Inverting twice restores the pixels, so the erasing call needs the same rectangle and offsets
  // as the drawing one: erase before DragTo changes FDragRect.
  pen->SetMode(pmNot);
  pen->SetWidth(1);
  pen->SetStyle(psDot);
  Canvas->Brush()->SetStyle(bsClear);
  const Integer dx = ObjectLeft() - HOffs, dy = FObjectTop - VOffs;
  Canvas->Rectangle(FDragRect.Left + dx, FDragRect.Top + dy, FDragRect.Right + dx, FDragRect.Bottom + dy);
  pen->SetMode(pmCopy);
}

// ---------------------------------------------------------------------------------------------
// Dragging

bool TRVItemResizer::MouseDown(Integer X, Integer Y, bool ExtraRadius, Integer PixelsPerInch) {
  TRVResizeHandleIndex index;
  if (!GetResizeHandleAt(X, Y, ExtraRadius, PixelsPerInch, index)) return false;
  FDragging = true;
  FDraggedResizeHandle = index;
  Integer hx, hy;
  GetResizeHandleCoords(index, false, PixelsPerInch, hx, hy);
  // The grip offset is measured from the unshifted edge point, so the edge does not jump when the
  // drag begins. Pressing at 97 on the right handle of an object 100 wide stores -3, and DragTo at
  // 97 gives 100 again.
  FDx = X - ObjectLeft() - hx;
  FDy = Y - FObjectTop - hy;
  // Starting from the full box lets a click without movement end with the object's present size.
  FDragRect = TRect(0, 0, FDrawItem->GetObjectWidth(), FDrawItem->GetObjectHeight());
  FDragCancelled = false;
  return true;
}

void TRVItemResizer::DragTo(TShiftState Shift, Integer X, Integer Y) {
  // Each move starts again from the original box, so mirroring and rounding from earlier moves do
  // not add up.
  FDragRect = TRect(0, 0, FDrawItem->GetObjectWidth(), FDrawItem->GetObjectHeight());
  const Integer x = X - FDx - ObjectLeft(), y = Y - FDy - FObjectTop;
  const TRVResizeHandleIndex h = FDraggedResizeHandle;
  const bool l = IsLeftHandle(h), r = IsRightHandle(h), t = IsTopHandle(h), b = IsBottomHandle(h);
  if (l) FDragRect.Left = x;
  if (r) FDragRect.Right = x;
  if (t) FDragRect.Top = y;
  if (b) FDragRect.Bottom = y;
  AdjustDragRect(Shift, l, t, r, b);
}

void TRVItemResizer::AdjustDragRect(TShiftState Shift, bool MovedLeft, bool MovedTop, bool MovedRight,
                                    bool MovedBottom) {
  TRect& R = FDragRect;
  const Integer w = FDrawItem->GetObjectWidth(), h = FDrawItem->GetObjectHeight();
  // At least 2 pixels each way: a handle dragged past the opposite edge stops short of it.
  if (R.Left >= R.Right - 1) {
    // Only the dragged edge gives way: in a width of 100, a left edge pulled to 150 stops at 98.
    if (MovedLeft) R.Left = R.Right - 2;
    else if (MovedRight) R.Right = R.Left + 2;
  }
  if (R.Top >= R.Bottom - 1) {
    if (MovedTop) R.Top = R.Bottom - 2;
    else if (MovedBottom) R.Bottom = R.Top + 2;
  }
  const bool ctrl = Shift.Contains(ssCtrl);
  if (ctrl) {
    // Mirrors the moved edge about the centre of the original box: with a width of 100, a left
    // edge at 10 puts the right one at 90.
    if (MovedLeft) R.Right = w - R.Left;
    if (MovedTop) R.Bottom = h - R.Top;
    if (MovedRight) R.Left = w - R.Right;
    if (MovedBottom) R.Top = h - R.Bottom;
  }
  const bool keepAspect = Shift.Contains(ssShift) || (RVResizeKeepsAspectRatio && IsCornerResizeHandle(FDraggedResizeHandle));
  if (!keepAspect) return;
  // The borders keep their size; only the content scales.
  const Integer bw = 2 * FBorderWidth, bh = 2 * FBorderHeight;
  // Content less than a pixel wide or high has no ratio to keep, and a zero here would be divided
  // by below.
  if (w - bw < 1 || h - bh < 1) return;
  const Integer e = std::max(R.Right - R.Left - bw, 1), f = std::max(R.Bottom - R.Top - bh, 1);
  const long double sy = static_cast<long double>(f) / (h - bh), sx = static_cast<long double>(e) / (w - bw);
  // The larger scale wins and the other side is extended to match. Without borders, 100 by 50
  // dragged to 150 by 60 scales by 1.5 and 1.2, so the height grows by 15 to 75.
  if (sy >= sx) {
    const Integer m = static_cast<Integer>(Round(sy * (w - bw))) - e;
    if (ctrl) {
      // With Ctrl the extension is split evenly to keep the centre; integer halves leave out the
      // odd pixel, so 15 adds 7 on each side.
      R.Left -= m / 2;
      R.Right += m / 2;
    } else if (MovedLeft) {
      // Grows on the dragged side, so that the opposite edge stays where it was.
      R.Left -= m;
    } else {
      R.Right += m;
    }
  } else {
    const Integer m = static_cast<Integer>(Round(sx * (h - bh))) - f;
    if (ctrl) {
      R.Top -= m / 2;
      R.Bottom += m / 2;
    } else if (MovedTop) {
      R.Top -= m;
    } else {
      R.Bottom += m;
    }
  }
}

void TRVItemResizer::MouseUp(Integer, Integer) {
  // After a cancelled drag the former size stays. Otherwise Width and Height now hold the new size
  // while the draw item still has the old one.
  if (!FDragCancelled) {
    FWidth = FDragRect.Right - FDragRect.Left;
    FHeight = FDragRect.Bottom - FDragRect.Top;
  }
  FDragging = false;
  FDragCancelled = false;
}

void TRVItemResizer::CancelDrag() {
  FDragging = false;
  // The mark outlasts the drag so that the MouseUp still to come discards the rectangle; that call
  // or the next successful MouseDown clears it.
  FDragCancelled = true;
}
