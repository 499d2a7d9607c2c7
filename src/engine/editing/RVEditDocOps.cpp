/*
 * Applies whole-document operations to an editor through its root editing data. The property
 * setters share one path: a change that passes its checks opens an undo sequence, sets the value
 * through the data's Do_ method and, with AutoReformat, is shown and reported. The kind of undo
 * step also decides how much is redrawn. The other functions run an export between building and
 * clearing the hyperlink list, feed pan gestures to the item resizer, and turn draw item positions
 * into a scroll position.
 */
#include "RVEditDocOps.h"

#include <algorithm>
#include <cmath>

#include "DLines.h"
#include "RVERVData.h"
#include "RVResize.h"
#include "RVUndoProps.h"
#include "WinUser.h"

namespace {

// The cast is unchecked, so the Editor passed in must have a TRVEditRVData as its root data.
TRVEditRVData& DataOf(TCustomVazeVeda& Editor) { return *static_cast<TRVEditRVData*>(Editor.RVData); }

// The editor allows the change (an editing data without an editor allows every change).
bool MayChange(TRVEditRVData& Data) {
  IRVEditorControl* editor = Data.GetEditorControl();
  return !editor || editor->BeforeChange(false);
}

// A plain property step redraws nothing and is only reported; the report comes last, after any new
// layout.
void ShowAndReport(TCustomVazeVeda& Editor, TRVUndoType Type) {
  TRVEditRVData& data = DataOf(Editor);
  if (Type == rvutLayout)
    Editor.ReformatAll();
  else if (Type == rvutBackground) {
    if (IRVEditorControl* editor = data.GetEditorControl())
      editor->RefreshAll();
    else
      Editor.Invalidate();
  }
  data.Change();
}

// The keys held now.
TShiftState CurrentShiftState() {
  TShiftState s;
  // GetKeyState sets the high bit of its result while a key is down, which makes the value
  // negative.
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

}  // namespace

TRVUndoType RVIntPropertyUndoType(TRVIntProperty Prop) {
  // Layout is tested first, so a property that needs it gets a layout step whatever else it
  // affects.
  if (RVIntPropertyNeedsLayout(Prop)) return rvutLayout;
  return Prop == rvipBackgroundStyle ? rvutBackground : rvutProperty;
}

void RVEditSetIntPropertyEd(TCustomVazeVeda& Editor, TRVIntProperty Prop, Integer Value, bool AutoReformat) {
  TRVEditRVData& data = DataOf(Editor);
  // Equality is tested first, so BeforeChange is not asked about a change that would do nothing.
  if (Editor.GetIntProperty(Prop) == Value || !MayChange(data)) return;
  const TRVUndoType type = RVIntPropertyUndoType(Prop);
  data.BeginUndoSequence(type, true);
  data.Do_SetIntProperty(Prop, Value);
  // Without AutoReformat the change is neither shown nor reported here, which leaves both to the
  // caller.
  if (AutoReformat) ShowAndReport(Editor, type);
}

void RVEditSetStrPropertyEd(TCustomVazeVeda& Editor, TRVStrProperty Prop, const TRVUnicodeString& Value,
                            bool AutoReformat) {
  TRVEditRVData& data = DataOf(Editor);
  if (Editor.GetStrProperty(Prop) == Value || !MayChange(data)) return;
  data.BeginUndoSequence(rvutProperty, true);
  data.Do_SetStrProperty(Prop, Value);
  if (AutoReformat) ShowAndReport(Editor, rvutProperty);
}

void RVEditSetFloatPropertyEd(TCustomVazeVeda& Editor, TRVFloatProperty Prop, TRVLength Value, bool AutoReformat) {
  TRVEditRVData& data = DataOf(Editor);
  if (std::fabs(Editor.GetFloatProperty(Prop) - Value) <= 1e-20 || !MayChange(data)) return;
  data.BeginUndoSequence(rvutProperty, true);
  data.Do_SetFloatProperty(Prop, Value);
  if (AutoReformat) ShowAndReport(Editor, rvutProperty);
}

void RVEditSetBackgroundImageEd(TCustomVazeVeda& Editor, TGraphic* Graphic, bool AutoReformat) {
  TRVEditRVData& data = DataOf(Editor);
  if (!MayChange(data)) return;
  // There is no comparison with the current picture, so each permitted call opens a step.
  data.BeginUndoSequence(rvutBackground, true);
  data.Do_SetBackgroundImage(Graphic);
  if (AutoReformat) data.Change();
}

bool RVEditSaveDocXToStream(TCustomVazeVeda& Editor, const std::function<bool()>& ViewerExport) {
  TRVEditRVData& data = DataOf(Editor);
  data.BuildJumpsInfo(false);
  struct TClearJumps {
    TRVEditRVData& Data;
    // The destructor clears the list on a normal return and also when ViewerExport throws.
    ~TClearJumps() { Data.ClearJumpsInfo(); }
  } clear{data};
  return ViewerExport();
}

bool RVEditDoGesture(TCustomVazeVeda& Editor, const TGestureEventInfo& EventInfo, bool& Handled) {
  if (EventInfo.GestureID != igiPan) return false;
  TRVEditRVData& data = DataOf(Editor);
  TRVItemResizer* resizer = data.Resizer();
  if (!resizer) return false;
  const TPoint client = EventInfo.Location;
  TRVResizeHandleIndex handle;
  const bool begin = EventInfo.Flags.Contains(gfBegin);
  // A pan is taken over when it begins on a handle or a drag is already running; otherwise Handled
  // stays untouched.
  if (!(begin && data.GetResizeHandleAt(client.X, client.Y, true, handle)) && !resizer->Dragging()) return false;
  Handled = true;
  // The document point: scrolled, rotation undone.
  Integer x = client.X + data.GetHOffs(), y = client.Y + data.GetVOffs();
  // The resizer works in document coordinates, while the outline drawing keeps the client point.
  data.RotateCoordsFromScreenToDoc(x, y, false, false);
  if (begin) {
    if (resizer->MouseDown(x, y, true, data.GetPixelsPerInch())) data.XorDrawingEx(client.X, client.Y);
    return true;
  }
  if (!EventInfo.Flags.Contains(gfInertia) && resizer->Dragging()) {
    // The old outline is removed before DragTo changes the size it is drawn from, then drawn at
    // the new place.
    data.ClearXorDrawing();
    resizer->DragTo(CurrentShiftState(), x, y);
    data.XorDrawingEx(client.X, client.Y);
  }
  if (EventInfo.Flags.Contains(gfEnd)) {
    data.ClearXorDrawing();
    // Read before MouseUp, because releasing can end the drag and the resize depends on whether
    // one was running.
    const bool dragging = resizer->Dragging();
    resizer->MouseUp(x, y);
    if (dragging) data.ResizeItem(resizer->ItemNo(), resizer->Width(), resizer->Height());
  }
  return true;
}

void RVEditScrollToDrawItem(TCustomVazeVeda& Editor, TCustomRVFormattedData* ARVData, Integer DrawItemNo,
                            bool ToCenter) {
  // (An outside page-layout host would scroll itself; none exists here.)
  if (!ARVData || DrawItemNo < 0 || DrawItemNo >= ARVData->DrawItems.Count()) return;
  auto rectOf = [&](Integer No) {
    TRVDrawLineInfo* di = ARVData->DrawItems[No];
    const Integer top = ARVData->GetTransformedDItemTop(No);
    TRect r(di->Left, top, di->Left + di->Width, top + di->Height);
    ARVData->RotateRectFromDocToScreen(r, rvtrbRoot);
    return r;
  };
  const TRect r = rectOf(DrawItemNo);
  if (ToCenter) {
    // With a rectangle from 500 to 540 and a window 300 high this scrolls to 370, which puts the
    // middle, 520, at 150.
    Editor.ScrollTo((r.Top + r.Bottom - Editor.ClientHeight()) / 2);
    return;
  }
  // The line is the range from first up to but excluding last: if items 4 and 8 start lines, item
  // 6 gives 4 and 8.
  Integer first = DrawItemNo;
  while (first > 0 && !ARVData->DrawItems[first]->FromNewLine) --first;
  Integer last = DrawItemNo + 1;
  while (last < ARVData->DrawItems.Count() && !ARVData->DrawItems[last]->FromNewLine) ++last;
  Integer top = r.Top;
  // Items of one line can have different tops, so the highest one counts: tops 120 and 100 scroll
  // to 101.
  for (Integer i = first; i < last; ++i) top = std::min(top, rectOf(i).Top);
  Editor.ScrollTo(top + 1);
}
