// The resize handles of the editing data: when they exist, drawing them after the document, the
// mouse taken by them before the viewer's own handling, and the resize of the item after a drag
// as one undo step. Also the mouse-related answers of an editor: the caret-move lock that goes
// with the selection lock, clicks that select a picture whole, sticking items and the cursor of
// vertical text.
#include <algorithm>

#include "Controls.h"
#include "Cursors.h"
#include "RVControlItem.h"
#include "RVERVData.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "RVRectItem.h"
#include "RVResize.h"
#include "RVStyle.h"
#include "RVUndo.h"
#include "WinUser.h"

namespace {

// A client point in document coordinates: the scroll offsets added, rotation undone.
void ClientToDoc(TRVEditRVData* Data, Integer& X, Integer& Y) {
  // Both arguments are changed in place. The mouse methods therefore pass copies and keep the
  // client point for XorDrawingEx and the inherited handlers.
  X += Data->GetHOffs();
  Y += Data->GetVOffs();
  Data->RotateCoordsFromScreenToDoc(X, Y, false, false);
}

// The cursor is shown at once, not at the next mouse move.
void ShowCursorNow(TCursor Cursor) { ::SetCursor(ScreenCursorHandle(Cursor)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The resizer's life

void TRVEditRVData::DestroyResizer() { FResizer.reset(); }

// Gives the number of the one item that the selection covers from edge to edge, or -1. Ends that
// merely touch a neighbour are moved inwards first: a selection from the end of item 4 to the
// start of item 6 becomes the whole of item 5, so the result is 5.
Integer TRVEditRVData::SingleSelectedItem() {
  if (FSelStartNo < 0 || FSelEndNo < 0 || ItemCount() == 0) return -1;
  Integer sn, en, so, eo;
  StoreSelBounds(sn, en, so, eo, true);
  if (sn < 0 || en < 0 || sn >= ItemCount() || en >= ItemCount()) return -1;
  // An end that touches the next or previous item only does not select it.
  if (so >= GetOffsAfterItem(sn)) {
    if (++sn >= ItemCount()) return -1;
    // The offset has to move with the number, because the offsets before and after an item depend
    // on the item.
    so = GetOffsBeforeItem(sn);
  }
  if (eo <= GetOffsBeforeItem(en)) {
    if (--en < 0) return -1;
    eo = GetOffsAfterItem(en);
  }
  // An empty range at the border of items 4 and 5 can end here with sn = 5 and en = 4, so crossed
  // bounds count as no item. A partly selected item fails on its offsets.
  if (sn != en || so > GetOffsBeforeItem(sn) || eo < GetOffsAfterItem(sn)) return -1;
  return sn;
}

// Text items (StyleNo >= 0) never get handles. The result is an index into DrawItems, not an item
// number.
Integer TRVEditRVData::SelectedResizableDrawItem() {
  const Integer itemNo = SingleSelectedItem();
  if (itemNo < 0) return -1;
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (item->StyleNo >= 0 || !item->GetBoolValue(rvbpResizable)) return -1;
  Integer d = -1;
  Item2FirstDrawItem(itemNo, d);
  return IsValidDrawItemNo(d) ? d : -1;
}

void TRVEditRVData::CreateResizer() {
  // The selection cannot be relied on while a layout is running, so this leaves before touching
  // the present resizer.
  if (State.Contains(rvstInvalidSelection)) return;
  // The old handles go first, so each return below leaves the document without any.
  DestroyResizer();
  IRVEditorControl* editor = GetEditorControl();
  const TRVEditorOptions options = editor ? editor->GetEditorOptions() : RVDefaultEditorOptions;
  TRVStyle* style = GetRVStyle();
  if (!style || !AllowChanging() || options.Contains(rvoNoImageResize)) return;
  const Integer d = SelectedResizableDrawItem();
  if (d < 0) return;
  const Integer itemNo = DrawItems[d]->ItemNo;
  if (IsItemParaProtected(itemNo)) return;
  TCustomRVItemInfo* item = GetItem(itemNo);
  const Integer ppi = GetPixelsPerInch();
  FResizer = std::make_unique<TRVItemResizer>(DrawItems[d], item, d, style->GetAsPixels(item->GetBorderWidth(), ppi, 1),
                                              style->GetAsPixels(item->GetBorderHeight(), ppi, 1),
                                              IsReallyVerticalText(), this);
  if (item->GetBoolValue(rvbpResizeHandlesOutside)) FResizer->SetPosition(rvhpOutside);
}

void TRVEditRVData::UpdateResizer() {
  if (!FResizer) return;
  const Integer d = FResizer->DrawItemNo();
  // A new layout can put another object at the same index, so the pointers are compared as well as
  // the range. The range check must come first, as the list may have become shorter.
  if (d >= DrawItems.Count() || DrawItems[d] != FResizer->DrawItem()) CreateResizer();
}

// ---------------------------------------------------------------------------------------------
// Drawing and hit testing

void TRVEditRVData::PaintOverlay(TCanvas* Canvas, Integer XOffs, Integer YOffs, Integer FirstDrawItemNo,
                                 Integer LastDrawItemNo, bool PrintMode, bool, bool) {
  if (PrintMode || !FResizer) return;
  const Integer d = FResizer->DrawItemNo();
  // The handles are painted only in a pass whose range includes their own draw item.
  if (d < FirstDrawItemNo || d > LastDrawItemNo) return;
  TRVStyle* style = GetRVStyle();
  auto* control = dynamic_cast<TWinControl*>(GetParentControl());
  const bool focused = control && control->Focused();
  // Without the focus, an inactive selection colour of clNone hides the handles too. A parent that
  // is not a TWinControl counts as unfocused.
  if (!style || (!focused && style->InactiveSelColor() == clNone)) return;
  FResizer->Draw(Canvas, XOffs, YOffs, style->GraphicInterface(), GetPixelsPerInch());
}

bool TRVEditRVData::GetResizeHandleAt(Integer X, Integer Y, bool ExtraRadius, TRVResizeHandleIndex& Index) {
  if (!FResizer) return false;
  ClientToDoc(this, X, Y);
  return FResizer->GetResizeHandleAt(X, Y, ExtraRadius, GetPixelsPerInch(), Index);
}

void TRVEditRVData::XorDrawing() {
  if (!FResizer || !FResizer->Dragging()) {
    RUrozEzadRVData::XorDrawing();
    return;
  }
  TCanvas* canvas = GetCanvas();
  // Nothing has been drawn without a canvas, so the flag below must keep its value.
  if (!canvas) return;
  {
    TRVDocTransformScope transform(this, canvas, 0, 0, rvtrbAbsRoot);
    FResizer->XorDrawing(canvas, GetHOffs(), GetVOffs());
  }
  TPointerState& ps = EditPointerState();
  // Drawing the same frame twice erases it, so each drawing flips the flag: false becomes true
  // when the frame appears, and true becomes false when it is wiped out.
  ps.XorImageDrawn = !ps.XorImageDrawn;
}

// ---------------------------------------------------------------------------------------------
// The mouse

void TRVEditRVData::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FResizer && FResizer->Dragging()) {
    // The old frame must be erased while the resizer still has the old size. After DragTo it would
    // be drawn elsewhere and the old one would stay on the screen.
    ClearXorDrawing();
    Integer x = X, y = Y;
    ClientToDoc(this, x, y);
    FResizer->DragTo(Shift, x, y);
    XorDrawingEx(X, Y);
    return;
  }
  TRVResizeHandleIndex index;
  if (GetResizeHandleAt(X, Y, false, index)) {
    SetCursor(FResizer->GetResizeHandleCursor(index));
    return;
  }
  RUrozEzadRVData::MouseMove(Shift, X, Y);
}

void TRVEditRVData::MouseDown(Integer Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft || Button == mbRight) ResetUpDownMovingX();
  if (FResizer) {
    Integer x = X, y = Y;
    ClientToDoc(this, x, y);
    // A press taken by a handle does not reach the inherited handler, which would treat it as a
    // click in the document.
    if (FResizer->MouseDown(x, y, Shift.Contains(ssTouch), GetPixelsPerInch())) {
      XorDrawingEx(X, Y);
      SetCursor(crCross);
      ShowCursorNow(crCross);
      return;
    }
  }
  RUrozEzadRVData::MouseDown(Button, Shift, X, Y);
}

void TRVEditRVData::MouseUp(Integer Button, TShiftState Shift, Integer X, Integer Y) {
  // After a cancelled drag the button is still down. Its release belongs to that drag and is
  // swallowed here instead of being passed on as a click.
  if (FResizer && (FResizer->Dragging() || FResizer->DragCancelled())) {
    ClearXorDrawing();
    // Read before the resizer's MouseUp, so the answer does not depend on what that call does to
    // the drag state.
    const bool cancelled = FResizer->DragCancelled();
    Integer x = X, y = Y;
    ClientToDoc(this, x, y);
    FResizer->MouseUp(x, y);
    if (cancelled) return;
    SetCursor(GetNormalCursor());
    // The number and the size are passed by value, so the resizer may be replaced while the item
    // is laid out again. It is not used after this call.
    ResizeItem(FResizer->ItemNo(), FResizer->Width(), FResizer->Height());
    return;
  }
  RUrozEzadRVData::MouseUp(Button, Shift, X, Y);
}

bool TRVEditRVData::CancelResize() {
  if (RUrozEzadRVData::CancelResize()) return true;
  if (!FResizer || !FResizer->Dragging()) return false;
  // XorDrawing draws the resizer's frame only while Dragging() is true, so the frame is erased
  // before the drag is cancelled.
  ClearXorDrawing();
  FResizer->CancelDrag();
  const TCursor cursor = GetNormalCursor();
  SetCursor(cursor);
  ShowCursorNow(cursor);
  return true;
}

void TRVEditRVData::AdjustMouseUpSelection() {
  // Goes on only if the draw item clicked is also the last one the mouse was above.
  if (PointerState().ClickedDrawItemNo < 0 || PointerState().LastDIMovedAbove != PointerState().ClickedDrawItemNo || !IsValidDrawItemNo(PointerState().ClickedDrawItemNo))
    return;
  if (SelectionExists(false, false)) return;
  TCustomRVItemInfo* item = GetItem(DrawItems[PointerState().ClickedDrawItemNo]->ItemNo);
  IRVEditorControl* editor = GetEditorControl();
  const bool noResize = (editor ? editor->GetEditorOptions() : RVDefaultEditorOptions).Contains(rvoNoImageResize);
  // One of three properties is enough. With rvoNoImageResize, being resizable no longer counts, so
  // such a picture is selected only if it is floating or has rvbpClickSelect.
  if (!(item->GetBoolValue(rvbpResizable) && !noResize) && !item->GetBoolValue(rvbpFloating) &&
      !item->GetBoolValue(rvbpClickSelect))
    return;
  // The selection fields hold draw item numbers, and offsets 0 to 1 span a non-text item
  // completely.
  FSelStartNo = FSelEndNo = PointerState().ClickedDrawItemNo;
  FSelStartOffs = 0;
  FSelEndOffs = 1;
}

// ---------------------------------------------------------------------------------------------
// Resizing the item

void TRVEditRVData::ResizeItem(Integer ItemNo, Integer Width, Integer Height) {
  // Width and Height come in pixels, and w and h are the same size in the style's units. Controls
  // use the first pair, other items the second.
  TRVStyle* style = GetRVStyle();
  if (!style || ItemNo < 0 || ItemNo >= ItemCount()) return;
  TCustomRVItemInfo* item = GetItem(ItemNo);
  const Integer ppi = GetPixelsPerInch();
  Integer w = style->PixelsToUnits(Width, ppi), h = style->PixelsToUnits(Height, ppi);
  // The borders keep their size: what the mouse gave is the size with them.
  if (auto* rect = dynamic_cast<TRVRectItemInfo*>(item)) {
    // With a width of 110 pixels and a border of 5, 110 - 2 * 5 = 100 is left. A very small drag
    // can give zero or less here, which the later std::max calls raise to 1.
    Width -= 2 * style->GetAsPixels(rect->GetBorderWidth(), ppi, 1);
    Height -= 2 * style->GetAsPixels(rect->GetBorderHeight(), ppi, 1);
    w -= 2 * rect->GetBorderWidth();
    h -= 2 * rect->GetBorderHeight();
  }
  // The editor may refuse the change. It is asked before the undo sequence begins, so a refusal
  // leaves no undo step behind.
  if (IRVEditorControl* editor = GetEditorControl(); editor && !editor->BeforeChange(false)) return;
  Integer oldWidth = -1, oldHeight = -1;
  BeginUndoSequence(rvutResize, true);
  // Group mode goes off however the step ends.
  SetUndoGroupMode(true);
  struct TGroupMode {
    TRVEditRVData* Data;
    bool On = true;
    void Off() {
      if (On) Data->SetUndoGroupMode(false);
      On = false;
    }
    ~TGroupMode() { Off(); }
  } groupMode{this};
  Integer modifyData = 0;
  // Notes the minimal width before the change. EndItemModify compares it with the new one to
  // choose between laying out the paragraph and the whole document, so this must precede the Do_
  // calls.
  BeginItemModify(ItemNo, modifyData);
  if (auto* ctrl = dynamic_cast<TRVControlItemInfo*>(item); ctrl && ctrl->Control) {
    oldWidth = ctrl->Control->Width();
    oldHeight = ctrl->Control->Height();
    Do_Resize(ItemNo, std::max(Width, 1), std::max(Height, 1), true);
  } else {
    h = std::max(h, 1);
    if (dynamic_cast<TRVRectItemInfo*>(item)) {
      // A size the item cannot report stays -1 and is passed to the event that way.
      if (!item->GetExtraIntPropertyEx(rvepImageWidth, oldWidth)) oldWidth = -1;
      if (!item->GetExtraIntPropertyEx(rvepImageHeight, oldHeight)) oldHeight = -1;
    }
    // The width again after the height: a picture may follow its height with its width.
    Do_ExtraIntProperty(ItemNo, rvepImageWidth, std::max(w, 1), item->GetExtraIntPropertyReformat(rvepImageWidth));
    Do_ExtraIntProperty(ItemNo, rvepImageHeight, h, item->GetExtraIntPropertyReformat(rvepImageHeight));
    Do_ExtraIntProperty(ItemNo, rvepImageWidth, std::max(w, 1), item->GetExtraIntPropertyReformat(rvepImageWidth));
  }
  EndItemModify(ItemNo, modifyData);
  // Ended here rather than by the destructor, so that Change and the resize event run outside
  // group mode.
  groupMode.Off();
  Change();
  Invalidate();
  // The event goes to the root's editor, or to this one's if the root is not editing data. ItemNo
  // counts within this document, which is why it is passed along. The old size is in pixels for a
  // control and in property units otherwise.
  auto* root = dynamic_cast<TRVEditRVData*>(GetAbsoluteRootData());
  if (IRVEditorControl* rootEditor = (root ? root : this)->GetEditorControl())
    rootEditor->DoItemResize(this, ItemNo, oldWidth, oldHeight);
}

// ---------------------------------------------------------------------------------------------
// Locks, sticking items, the cursor

void TRVEditRVData::LockSelectionEvents() {
  RUrozEzadRVData::LockSelectionEvents();
  if (TRVEditRootEvents* events = RootEditEvents()) events->LockOnCaretMove();
}

void TRVEditRVData::UnlockSelectionEvents() {
  RUrozEzadRVData::UnlockSelectionEvents();
  if (TRVEditRootEvents* events = RootEditEvents()) events->UnlockOnCaretMove();
}

bool TRVEditRVData::IsSticking(Integer FirstItemNo, bool NoSound) {
  // Asked silently, so that at most one beep sounds, after the application has answered too.
  bool sticking = RUrozEzadRVData::IsSticking(FirstItemNo, true);
  // The application is asked only when the inherited check says no. It can make items stick but
  // cannot release those that already do.
  if (!sticking)
    if (IRVEditorControl* editor = GetRootEditorControl()) editor->DoCheckStickingItems(this, FirstItemNo, sticking);
  if (sticking && !NoSound) Beep();
  return sticking;
}

TCursor TRVEditRVData::GetNormalCursor() {
  // MouseUp and CancelResize also put this cursor back when a drag ends.
  return IsReallyVerticalText() ? crRVLayingIBeam : RUrozEzadRVData::GetNormalCursor();
}
