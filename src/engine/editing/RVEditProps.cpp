// The editor's operations on its whole document: the document's layout, page and background
// properties as undoable steps, the DocX export with live hyperlinks, resizing an item by a touch
// pan on its resize handles, and scrolling a draw item into view.
#include <algorithm>
#include <cmath>

#include "DLines.h"
#include "RVEdit.h"
#include "RVLayoutServices.h"
#include "RVResize.h"
#include "RVUndoProps.h"
#include "WinUser.h"

namespace {

// The kind of step a change of the property is: what its undo and redo must do to the view.
TRVUndoType IntPropertyStepType(TRVIntProperty Prop) {
  if (RVIntPropertyNeedsLayout(Prop)) return rvutLayout;
  return Prop == rvipBackgroundStyle ? rvutBackground : rvutProperty;
}

// The keys held now (the pan carries no shift state of its own).
TShiftState KeysHeldForPan() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Document properties

void TCustomVazeVedaEdit::SetIntPropertyEd(TRVIntProperty Prop, Integer Value, bool AutoReformat) {
  if (GetIntProperty(Prop) == Value || !BeforeChange(false)) return;
  const TRVUndoType type = IntPropertyStepType(Prop);
  EditData()->BeginUndoSequence(type, true);
  EditData()->Do_SetIntProperty(Prop, Value);
  if (!AutoReformat) return;
  if (type == rvutLayout)
    ReformatAll();
  else if (type == rvutBackground)
    RefreshAll();
  Change();
}

void TCustomVazeVedaEdit::SetStrPropertyEd(TRVStrProperty Prop, const TRVUnicodeString& Value, bool AutoReformat) {
  if (GetStrProperty(Prop) == Value || !BeforeChange(false)) return;
  EditData()->BeginUndoSequence(rvutProperty, true);
  EditData()->Do_SetStrProperty(Prop, Value);
  if (AutoReformat) Change();
}

void TCustomVazeVedaEdit::SetFloatPropertyEd(TRVFloatProperty Prop, TRVLength Value, bool AutoReformat) {
  if (std::fabs(GetFloatProperty(Prop) - Value) <= 1e-20 || !BeforeChange(false)) return;
  EditData()->BeginUndoSequence(rvutProperty, true);
  EditData()->Do_SetFloatProperty(Prop, Value);
  if (AutoReformat) Change();
}

void TCustomVazeVedaEdit::SetBackgroundImageEd(TGraphic* Graphic, bool AutoReformat) {
  if (!BeforeChange(false)) return;
  EditData()->BeginUndoSequence(rvutBackground, true);
  EditData()->Do_SetBackgroundImage(Graphic);
  if (AutoReformat) Change();
}

// ---------------------------------------------------------------------------------------------
// Export

bool TCustomVazeVedaEdit::SaveDocXToStream(TStream& Stream, bool SelectionOnly) {
  // An editor's hyperlinks are not live; the export writes only live ones.
  TRVEditRVData* data = EditData();
  data->BuildJumpsInfo(false);
  struct TClearJumps {
    TRVEditRVData* Data;
    ~TClearJumps() { Data->ClearJumpsInfo(); }
  } clear{data};
  return TCustomVazeVeda::SaveDocXToStream(Stream, SelectionOnly);
}

// ---------------------------------------------------------------------------------------------
// Gestures and scrolling

void TCustomVazeVedaEdit::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  TRVEditRVData* data = EditData();
  TRVItemResizer* resizer = data ? data->Resizer() : nullptr;
  const TPoint client = EventInfo.Location;
  const bool begin = EventInfo.Flags.Contains(gfBegin);
  TRVResizeHandleIndex handle;
  if (EventInfo.GestureID != igiPan || !resizer ||
      (!(begin && data->GetResizeHandleAt(client.X, client.Y, true, handle)) && !resizer->Dragging())) {
    TCustomVazeVeda::DoGesture(EventInfo, Handled);
    return;
  }
  Handled = true;
  // The document point: scrolled, rotation undone.
  Integer x = client.X + data->GetHOffs(), y = client.Y + data->GetVOffs();
  data->RotateCoordsFromScreenToDoc(x, y, false, false);
  if (begin) {
    if (resizer->MouseDown(x, y, true, data->GetPixelsPerInch())) data->XorDrawingEx(client.X, client.Y);
    return;
  }
  // Coasting after the finger left moves nothing.
  if (!EventInfo.Flags.Contains(gfInertia) && resizer->Dragging()) {
    data->ClearXorDrawing();
    resizer->DragTo(KeysHeldForPan(), x, y);
    data->XorDrawingEx(client.X, client.Y);
  }
  if (EventInfo.Flags.Contains(gfEnd)) {
    data->ClearXorDrawing();
    const bool dragging = resizer->Dragging();
    resizer->MouseUp(x, y);
    if (dragging) data->ResizeItem(resizer->ItemNo(), resizer->Width(), resizer->Height());
  }
}

void TCustomVazeVedaEdit::ScrollToDrawItem(TCustomRVFormattedData* ARVData, Integer DrawItemNo, bool ToCenter) {
  if (!ARVData || DrawItemNo < 0 || DrawItemNo >= ARVData->DrawItems.Count()) return;
  if (IRVVudizOderEzuvInterface* host = ARVData->GetVudizOderEzuvInterface()) {
    host->ScrollToDrawItem(ARVData, DrawItemNo, ToCenter);
    return;
  }
  // A draw item's rectangle in the root's screen coordinates.
  auto rectOf = [&](Integer No) {
    TRVDrawLineInfo* di = ARVData->DrawItems[No];
    const Integer top = ARVData->GetTransformedDItemTop(No);
    TRect r(di->Left, top, di->Left + di->Width, top + di->Height);
    ARVData->RotateRectFromDocToScreen(r, rvtrbRoot);
    return r;
  };
  const TRect r = rectOf(DrawItemNo);
  if (ToCenter) {
    ScrollTo((r.Top + r.Bottom - ClientHeight()) / 2);
    return;
  }
  // The top of the whole line: a taller item beside this one may start above it.
  Integer first = DrawItemNo;
  while (first > 0 && !ARVData->DrawItems[first]->FromNewLine) --first;
  Integer last = DrawItemNo + 1;
  while (last < ARVData->DrawItems.Count() && !ARVData->DrawItems[last]->FromNewLine) ++last;
  Integer top = r.Top;
  for (Integer i = first; i < last; ++i) top = std::min(top, rectOf(i).Top);
  ScrollTo(top + 1);
}
