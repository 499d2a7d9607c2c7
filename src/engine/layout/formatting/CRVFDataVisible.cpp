// What lies in a vertical band of a formatted document (painting and the viewer's first and last
// visible items), the vertical bounds of lines and where lines are drawn, repainting parts of the
// control, the one XOR image a document may show, and the palette copies of a background.
#include <algorithm>

#include "CRVFData.h"
#include "Controls.h"
#include "RVBack.h"
#include "RVGrIn.h"
#include "RVStyle.h"

// ---------------------------------------------------------------------------------------------
// The visible range (GetDrawItemNo itself stands with the formatting pass, which uses it too)

Integer TCustomRVFormattedData::GetFirstVisible(Integer TopLine) { return GetDrawItemNo(TopLine, 1); }

namespace {

Integer ItemOfDrawItem(TCustomRVFormattedData* Data, Integer DrawItemNo) {
  if (DrawItemNo < 0) return -1;
  return Data->DrawItems[std::min(DrawItemNo, Data->DrawItems.Count() - 1)]->ItemNo;
}

}  // namespace

Integer TCustomRVFormattedData::GetFirstItemVisible() { return ItemOfDrawItem(this, GetDrawItemNo(GetVOffs(), 1)); }

Integer TCustomRVFormattedData::GetLastItemVisible() {
  return ItemOfDrawItem(this, GetDrawItemNo(GetVOffs() + GetHeight(), 3));
}

// ---------------------------------------------------------------------------------------------
// Line bounds and where lines are drawn

void TCustomRVFormattedData::GetLineVerticalBoundsOrig(Integer FirstDrawItemNo, Integer& LineTopY,
                                                       Integer& LineBottomY, Integer& LastDrawItemNo) {
  const TRVDrawLineInfo* d = DrawItems[FirstDrawItemNo];
  LineTopY = d->Top;
  LineBottomY = d->Top + d->Height + d->GetExtraSpaceBelow();
  LastDrawItemNo = DrawItems.Count() - 1;
  for (Integer i = FirstDrawItemNo + 1; i < DrawItems.Count(); ++i) {
    d = DrawItems[i];
    if (d->FromNewLine) {
      LastDrawItemNo = i - 1;
      break;
    }
    LineTopY = std::min(LineTopY, d->Top);
    LineBottomY = std::max(LineBottomY, d->Top + d->Height + d->GetExtraSpaceBelow());
  }
}

void TCustomRVFormattedData::GetLineVerticalBoundsOrigEx(Integer DrawItemNo, Integer& LineTopY, Integer& LineBottomY,
                                                         Integer& FirstDrawItemNo, Integer& LastDrawItemNo) {
  FirstDrawItemNo = DrawItemNo;
  while (FirstDrawItemNo > 0 && !DrawItems[FirstDrawItemNo]->FromNewLine) --FirstDrawItemNo;
  GetLineVerticalBoundsOrig(FirstDrawItemNo, LineTopY, LineBottomY, LastDrawItemNo);
}

std::unique_ptr<TRVIntegerList> TCustomRVFormattedData::BuildTransformedYCoords() {
  if (!IsLineOrderReversed()) return nullptr;
  const Integer count = DrawItems.Count();
  std::unique_ptr<TRVIntegerList> coords(TRVIntegerList::CreateEx(count, 0));
  for (Integer first = 0; first < count;) {
    Integer top = 0, bottom = 0, last = first;
    GetLineVerticalBoundsOrig(first, top, bottom, last);
    for (Integer i = first; i <= last; ++i) coords->Put(i, GetTransformedY(DrawItems[i]->Top, top, bottom));
    first = last + 1;
  }
  return coords;
}

// ---------------------------------------------------------------------------------------------
// Repainting

void TCustomRVFormattedData::InvalidateDrawItem(Integer DrawItemNo, Integer Spacing, bool FromLiveSpelling) {
  ResetSubCoords();
  if (DrawItemNo < 0 || DrawItemNo >= DrawItems.Count()) return;
  const TRVDrawLineInfo* d = DrawItems[DrawItemNo];
  const Integer top = GetTransformedDItemTop(DrawItemNo);
  TRect r(d->Left - Spacing, top - Spacing, d->Left + d->Width + Spacing, top + d->Height + Spacing);
  r.Offset(-GetHOffs(), -GetVOffs());
  InvalidateRect(r, FromLiveSpelling);
}

void TCustomRVFormattedData::InvalidateHighlightedJump() {
  const TPointerState& ps = PointerState();
  if (ps.LastJumpDIMovedAboveFirst < 0) return;
  const Integer last = std::min(ps.LastJumpDIMovedAboveLast, DrawItems.Count() - 1);
  for (Integer i = ps.LastJumpDIMovedAboveFirst; i <= last; ++i) InvalidateDrawItem(i, 5, false);
}

void TCustomRVFormattedData::InvalidateRect(const TRect& R, bool FromLiveSpelling) {
  TControl* control = GetParentControl();
  // Where lines are not drawn where they stand, a rectangle of the document is no rectangle of
  // the control.
  if (IsRotationUsed() || IsLineOrderReversed()) {
    if (control) control->Invalidate();
    return;
  }
  auto* win = dynamic_cast<TWinControl*>(control);
  TRVStyle* style = GetRVStyle();
  if (win && win->HandleAllocated() && style) style->GraphicInterface()->InvalidateRect(win, &R);
  if (IRVVudizOderEzuvInterface* host = GetVudizOderEzuvInterface()) host->InvalidateRect(R, FromLiveSpelling);
}

void TCustomRVFormattedData::Invalidate() {
  if (TControl* control = GetParentControl()) control->Invalidate();
}

void TCustomRVFormattedData::Refresh() {
  if (TControl* control = GetParentControl()) control->Refresh();
}

void TCustomRVFormattedData::UpdateView() {
  if (TControl* control = GetParentControl()) control->Update();
}

// ---------------------------------------------------------------------------------------------
// The XOR image

namespace {

// Handlers have the same code when they call the same function, or are callables of one kind
// (one lambda expression, one function-object class) whatever their captured data: a handler
// made again by the same code for another object is the same handler.
bool SameHandlerCode(const TMouseMoveEvent& A, const TMouseMoveEvent& B) {
  if (!A || !B) return !A && !B;
  if (A.target_type() != B.target_type()) return false;
  using TFunction = void (*)(TObject*, TShiftState, Integer, Integer);
  const TFunction* fa = A.target<TFunction>();
  return !fa || *fa == *B.target<TFunction>();
}

}  // namespace

const TCustomRVFormattedData::TPointerState& TCustomRVFormattedData::NoPointerState() {
  static const TPointerState none;
  return none;
}

TCustomRVFormattedData::TPointerState& TCustomRVFormattedData::EditPointerState() {
  if (!FPointerState) FPointerState = std::make_unique<TPointerState>();
  return *FPointerState;
}

void TCustomRVFormattedData::XorDrawing() {
  if (!FPointerState || !FPointerState->XorDrawing) return;
  TPointerState& ps = *FPointerState;
  TCanvas* canvas = GetCanvas();
  TRVStoreDocTransform old;
  PrepareTransform(canvas, old, 0, 0, rvtrbAbsRoot, -1);
  try {
    ps.XorDrawing(this, TShiftState(), ps.XorMouseX, ps.XorMouseY);
  } catch (...) {
    RestoreTransform(canvas, old);
    throw;
  }
  RestoreTransform(canvas, old);
  ps.XorImageDrawn = !ps.XorImageDrawn;
}

void TCustomRVFormattedData::XorDrawingEx(Integer X, Integer Y) {
  TPointerState& state = EditPointerState();
  state.XorMouseX = X;
  state.XorMouseY = Y;
  RotateCoordsFromScreenToDoc(state.XorMouseX, state.XorMouseY, false, false);
  XorDrawing();
}

void TCustomRVFormattedData::AssignXorDrawing(const TMouseMoveEvent& p) {
  ClearXorDrawing();
  EditPointerState().XorDrawing = p;
}

void TCustomRVFormattedData::UnAssignXorDrawing(const TMouseMoveEvent& p) {
  if (!SameHandlerCode(XorHandler(), p) || !FPointerState) return;
  TControl* control = GetParentControl();
  const bool destroying = control && control->ComponentState().Contains(TComponentStateFlag::csDestroying);
  if (FPointerState->XorImageDrawn && !destroying) XorDrawing();
  // What was drawn goes with the handler: a later handler must not take it for its own.
  FPointerState->XorImageDrawn = false;
  FPointerState->XorDrawing = nullptr;
}

bool TCustomRVFormattedData::UsingThisXorDrawing(const TMouseMoveEvent& p) { return SameHandlerCode(XorHandler(), p); }

bool TCustomRVFormattedData::ClearXorDrawing() {
  if (!XorImageDrawn()) return false;
  XorDrawing();
  if (!FPointerState->XorDrawing) FPointerState->XorImageDrawn = false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Background palette

void TCustomRVFormattedData::UpdateBackgroundPaletteInfo(TRVBackground* Background) {
  State.Include(rvstChangingBkPalette);
  try {
    if (Background) Background->UpdatePaletted(GetDoInPaletteMode(), GetRVPalette(), GetRVLogPalette());
  } catch (...) {
    State.Exclude(rvstChangingBkPalette);
    throw;
  }
  State.Exclude(rvstChangingBkPalette);
}

bool TCustomRVFormattedData::UpdatingBackgroundPalette() { return State.Contains(rvstChangingBkPalette); }
