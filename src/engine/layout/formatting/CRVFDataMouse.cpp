// The mouse in a formatted document: hover feedback (the hovered draw item, the highlighted
// hyperlink, the cursor, item hints), selection by dragging in the modes of the style sheet and
// in the line-selection margin, clicks passed to items and to the control's events, the start of
// a drag from inside the selection, and the selections of double and triple clicks. Points are
// client points of the control; a sub-document gets them from its owner item relative to itself.
// The events themselves are raised by the absolute root.
#include <algorithm>

#include "CRVFData.h"
#include "Controls.h"
#include "Cursors.h"
#include "RVCtrlData.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVFormatUtils.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "RVStyle.h"
#include "RVViewerLink.h"
#include "WinUser.h"

namespace {

using rvformat::Formatted;

// Selection events stay locked for the life of the object, however the scope ends.
class TSelectionEventsLock {
 public:
  // The object keeps a plain pointer and does not own the data, so the data has to outlive the
  // scope that holds the lock.
  explicit TSelectionEventsLock(TCustomRVFormattedData* Data) : FData(Data) { FData->LockSelectionEvents(); }
  ~TSelectionEventsLock() { FData->UnlockSelectionEvents(); }
  // A copy would call UnlockSelectionEvents a second time for one LockSelectionEvents, so the pair
  // is kept to one object.
  TSelectionEventsLock(const TSelectionEventsLock&) = delete;
  TSelectionEventsLock& operator=(const TSelectionEventsLock&) = delete;

 private:
  TCustomRVFormattedData* FData;
};

// The parent control's window takes the keyboard focus.
void FocusParentWindow(TCustomRVFormattedData* Data) {
  // A parent control without a window of its own fails the cast, and the focus stays where it is.
  auto* control = dynamic_cast<TWinControl*>(Data->GetParentControl());
  if (!control) return;
  if (HWND wnd = control->Handle()) ::SetFocus(wnd);
}

// A client point in the document's coordinates (scroll offsets added, rotation undone).
void ToDocument(TCustomRVFormattedData* Data, Integer X, Integer Y, Integer HOffs, Integer VOffs, Integer& Xd,
                Integer& Yd) {
  // The scroll offsets go in before the rotation. A client X of 10 in a document scrolled by 200
  // enters the rotation as 210.
  Xd = X + HOffs;
  Yd = Y + VOffs;
  Data->RotateCoordsFromScreenToDoc(Xd, Yd, false, false);
}

bool ButtonDownIn(TShiftState Shift, TShiftStateItem Item) { return Shift.Contains(Item); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Forwarders of the drag hooks and the touch handles to the absolute root: the points go to the
// absolute root's coordinates first.

bool TCustomRVFormattedData::CanStartDrag() {
  // The call is passed on under the same name, so the class of the absolute root has to override
  // it; a root that finds itself here would call itself without end. The same holds for the other
  // forwarders below.
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  return root && root->CanStartDrag();
}

// X and Y are copies, so rotating them into the root's coordinates leaves the caller's point as it
// was. IsBeyondDragThreshold converts the same way, which keeps the two points comparable.
void TCustomRVFormattedData::StoreDragStartPoint(Integer X, Integer Y) {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  if (!root) return;
  RotateCoordsFromDocToScreen(X, Y, rvtrbAbsRoot);
  root->StoreDragStartPoint(X, Y);
}

bool TCustomRVFormattedData::IsBeyondDragThreshold(Integer X, Integer Y) {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  if (!root) return false;
  RotateCoordsFromDocToScreen(X, Y, rvtrbAbsRoot);
  return root->IsBeyondDragThreshold(X, Y);
}

void TCustomRVFormattedData::CreateSelectionHandlesAfterTap() {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->CreateSelectionHandlesAfterTap();
}

// ---------------------------------------------------------------------------------------------
// Capture

void TCustomRVFormattedData::SetMouseCapture(TCustomRVItemInfo* Item, Integer& Left, Integer& Top) {
  // Item may be null: no item then holds the mouse, and Left and Top come back as 0 unless a valid
  // hovered draw item is found for it.
  EditPointerState().CaptureMouseItem = Item;
  Integer d = PointerState().LastDIMovedAbove;
  // One item can be laid out as several draw items. The hovered one is kept when it belongs to
  // Item; otherwise the item's own DrawItemNo takes its place, or -1 when that is out of range.
  if (!IsValidDrawItemNo(d) || GetItem(DrawItems[d]->ItemNo) != Item) {
    d = Item ? Item->DrawItemNo : -1;
    EditPointerState().LastDIMovedAbove = IsValidDrawItemNo(d) ? d : -1;
  }
  if (!IsValidDrawItemNo(d)) {
    Left = Top = 0;
    return;
  }
  Left = DrawItems[d]->Left;
  Top = GetTransformedDItemTop(d);
}

void TCustomRVFormattedData::ReleaseMouseCapture(TCustomRVItemInfo* Item) {
  // A release from an item that does not hold the capture changes nothing, so one item cannot end
  // the capture of another.
  if (PointerState().CaptureMouseItem == Item) EditPointerState().CaptureMouseItem = nullptr;
}

bool TCustomRVFormattedData::CancelResize() {
  // A resize is taken to be running only when an item holds the mouse and a handler for the
  // tracking drawing is assigned. With either one missing the method answers false and touches
  // nothing.
  if (!PointerState().CaptureMouseItem || !XorHandler()) return false;
  UnAssignXorDrawing(XorHandler());
  ReleaseMouseCapture(PointerState().CaptureMouseItem);
  SetCursor(GetNormalCursor());
  return true;
}

// ---------------------------------------------------------------------------------------------
// Hover

void TCustomRVFormattedData::UpdateHoveredDrawItem(Integer X, Integer Y, Integer HOffs, Integer VOffs) {
  // While an item holds the mouse, the hovered draw item stays fixed, so moves and the release
  // keep going to that item even when the point leaves its rectangle.
  if (PointerState().CaptureMouseItem) return;
  Integer x, y;
  ToDocument(this, X, Y, HOffs, VOffs, x, y);
  if (IsValidDrawItemNo(PointerState().LastDIMovedAbove)) {
    const TRVDrawLineInfo* d = DrawItems[PointerState().LastDIMovedAbove];
    const Integer above = d->GetExtraSpaceAbove();
    // The search is skipped while the point stays in the current draw item. The rectangle also
    // takes in the extra space above: with a top of 100, a height of 20 and 6 pixels above, it
    // runs from 94 to 120.
    if (RVPointInRect(x, y, d->Left, GetTransformedDItemTop(PointerState().LastDIMovedAbove) - above, d->Width, d->Height + above))
      return;
  }
  EditPointerState().LastDIMovedAbove = -1;
  EditPointerState().LastDIMovedAbove = IsLineOrderReversed() ? FindDrawItemAtPointReversed(x, y) : FindDrawItemAtPoint(x, y);
}

// N is the draw item now under the mouse and O the one before it, with -1 for none. The answer
// tells whether N is a hyperlink, in which case the cursor has already been set.
bool TCustomRVFormattedData::UpdateHoveredJump(Integer N, Integer O, bool JumpsJustBuilt) {
  TCustomRVData* root = GetAbsoluteRootData();
  TRVStyle* style = GetRVStyle();
  if (!root || !style || !root->GetFlags().Contains(rvflUseJumps)) return false;
  // O was stored during an earlier event and the document may have been formatted again since, so
  // a number out of range counts as no draw item.
  if (!IsValidDrawItemNo(N)) N = -1;
  if (!IsValidDrawItemNo(O)) O = -1;
  TCustomRVItemInfo* item = N >= 0 ? GetItem(DrawItems[N]->ItemNo) : nullptr;
  const bool isJump = item && item->GetBoolValueEx(rvbpJump, style);
  if (isJump)
    SetCursor(item->StyleNo < 0 ? item->GetHypertextCursor(style)
                                : style->TextStyles()->GetItem(GetActualStyle(item))->JumpCursor());
  // Within one draw item there is nothing to announce or repaint, unless the hyperlinks were just
  // rebuilt and their highlight has to be worked out anew.
  if (N == O && !JumpsJustBuilt) return isJump;
  // MouseLeave goes out when the item changes, not when the mouse crosses between two draw items
  // of the same item, such as two lines of one wrapped text.
  if (O >= 0 && (N < 0 || DrawItems[N]->ItemNo != DrawItems[O]->ItemNo)) GetItem(DrawItems[O]->ItemNo)->MouseLeave();
  // The event gets the item's JumpID counted on from this document's FirstJumpNo: a JumpID of 2
  // with a FirstJumpNo of 5 is reported as 7. Leaving a highlighted hyperlink for something else
  // reports -1.
  if (isJump)
    DoRVMouseMove(item->JumpID + FirstJumpNo());
  else if (PointerState().LastJumpDIMovedAboveFirst >= 0)
    DoRVMouseMove(-1);
  // The highlight is invalidated twice, before the range changes to erase the old one and after it
  // to draw the new one. Dropping the first call would leave the old hyperlink painted as hovered.
  InvalidateHighlightedJump();
  EditPointerState().LastJumpDIMovedAboveFirst = isJump ? N : -1;
  ExpandHoveredJumpByTag();
  State.Include(rvstDrawHover);
  InvalidateHighlightedJump();
  return isJump;
}

void TCustomRVFormattedData::ClearItemHint() {
  if (GetOptions().Contains(rvoShowItemHints)) SetControlHint(GetItemHint(this, -1, TRVUnicodeString()));
}

// The answer tells whether a cursor has been chosen; on false, MouseMove sets the normal one.
// Hover is false while an item holds the mouse, which leaves the highlighted hyperlink alone.
bool TCustomRVFormattedData::ProcessItemUnderMouse(TShiftState Shift, Integer X, Integer Y, Integer HOffs,
                                                   Integer VOffs, bool Hover, bool JumpsJustBuilt) {
  // The old number has to be read before UpdateHoveredDrawItem overwrites it, since
  // UpdateHoveredJump compares the two.
  const Integer old = PointerState().LastDIMovedAbove;
  UpdateHoveredDrawItem(X, Y, HOffs, VOffs);
  const Integer n = PointerState().LastDIMovedAbove;
  if (!IsValidDrawItemNo(n)) {
    EditPointerState().LastDIMovedAbove = -1;
    if (Hover) UpdateHoveredJump(-1, old, JumpsJustBuilt);
    if (!State.Contains(rvstMakingSelection)) ClearItemHint();
    return false;
  }
  Integer xd, yd;
  ToDocument(this, X, Y, HOffs, VOffs, xd, yd);
  const Integer itemNo = DrawItems[n]->ItemNo;
  TCustomRVItemInfo* item = GetItem(itemNo);
  const Integer left = DrawItems[n]->Left, top = GetTransformedDItemTop(n);
  // A hyperlink's cursor goes before the others. The item still gets the move, but its answer is
  // not looked at.
  if (Hover && UpdateHoveredJump(n, old, JumpsJustBuilt)) {
    item->MouseMove(Shift, xd - left, yd - top, itemNo, this);
    return true;
  }
  // An item that answers true has set the cursor itself (a table over its rules and borders).
  const bool itemSetCursor = item->MouseMove(Shift, xd - left, yd - top, itemNo, this);
  // With Shift held a press extends the selection instead of starting a drag, as in MouseDown, so
  // the arrow is not offered then.
  if (!itemSetCursor && !Shift.Contains(ssShift) && CanStartDrag()) {
    // Over the selection, the arrow tells that a drag may start here.
    Integer no, offs;
    // The search takes the same arguments as the second search in MouseDown, so that the arrow and
    // the start of a drag judge the point alike.
    FindDrawItemForSel(X + HOffs, Y + VOffs, no, offs, true, false, false, false);
    if (no >= 0 && IsDrawItemInsideSelection(no, offs, true)) {
      SetCursor(crArrow);
      return true;
    }
  }
  // A cursor still at -1 after the call means that none was chosen for this item, and the item's
  // own answer then decides.
  TCursor cursor = -1;
  DoGetItemCursor(this, itemNo, cursor);
  if (cursor == -1) return itemSetCursor;
  SetCursor(cursor);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The line-selection margin

bool TCustomRVFormattedData::IsAboveLineSelectMargin(Integer X, Integer Y) {
  // The point already includes the scroll offsets, unlike that of IsLineSelectMarginActive, which
  // takes a client point and adds them itself.
  TRVStyle* style = GetRVStyle();
  if (!style) return false;
  RotateCoordsFromScreenToDoc(X, Y, false, false);
  // The margin's right edge is not part of it: with a margin of 40 pixels, 39 is inside and 40 is
  // not.
  return X < style->StandardPixelsToPixels(GetLeftMargin(), GetPixelsPerInch());
}

bool TCustomRVFormattedData::IsLineSelectMarginActive(Integer X, Integer Y) {
  TRVStyle* style = GetRVStyle();
  // A style sheet whose line-selection cursor is -1 switches the margin off altogether, and so
  // does a document that does not allow selection.
  if (!style || style->LineSelectCursor() == -1 || !GetOptions().Contains(rvoAllowSelection)) return false;
  const Integer x = X + GetHOffs(), y = Y + GetVOffs();
  if (!IsAboveLineSelectMargin(x, y)) return false;
  // A right-to-left paragraph has its line starts on the other side.
  Integer no, offs;
  FindDrawItemForSel(x, y, no, offs, false, true, false, false);
  const Integer paraNo = no >= 0 ? GetDisplayedItemParaNo(DrawItems[no]->ItemNo) : -1;
  // The paragraph beside the point decides the direction. Where no draw item is found, the
  // direction of the whole document is used.
  return (paraNo >= 0 ? GetParaBiDiMode(paraNo) : GetBiDiMode()) != rvbdRightToLeft;
}

// ---------------------------------------------------------------------------------------------
// Selecting by dragging

void TCustomRVFormattedData::ExtendSelectionWhileDragging(Integer X, Integer Y, Integer HOffs, Integer VOffs) {
  if (!State.Contains(rvstMakingSelection)) return;
  // The old bounds are kept so that a move which leaves the selection as it was raises no event
  // and causes no repaint.
  const Integer sn = FSelStartNo, so = FSelStartOffs, en = FSelEndNo, eo = FSelEndOffs;
  auto changed = [&] { return sn != FSelStartNo || so != FSelStartOffs || en != FSelEndNo || eo != FSelEndOffs; };
  if (!GetFlags().Contains(rvflMouseXYAlwaysCorrect)) {
    // Clamping comes before the scroll offsets are added, because the limits are those of the
    // control: with a height of 400, a Y of 450 becomes 400 and -30 becomes 0. The inner maximum
    // keeps the upper limit from falling below the lower one, which std::clamp does not allow.
    Y = std::clamp(Y, 0, std::max(GetHeight(), 0));
    X = std::clamp(X, 0, std::max(GetWidth(), 0));
  }
  X += HOffs;
  Y += VOffs;
  if (State.Contains(rvstLineSelection)) {
    if (ExtendLineSelectionTo(X, Y)) {
      // The bounds are compared after they have grown to whole lines, so moving the mouse along
      // one line does not repaint.
      ExpandSelectionToLines(false);
      if (changed()) {
        DoOnSelection(false);
        Refresh();
      }
    }
  } else if (ExtendSelectionTo(X, Y) && changed()) {
    DoOnSelection(true);
    Refresh();
  }
}

// MouseUp calls this in two cases: with OnlyOutside false after a press in the selection that did
// not become a drag, and with true for a right click, which then leaves a selection under the
// point alone.
void TCustomRVFormattedData::CollapseSelectionToPoint(Integer X, Integer Y, bool OnlyOutside) {
  Integer sn, en, so, eo;
  GetSelBounds(sn, en, so, eo, true);
  Integer no, offs;
  FindDrawItemForSel(X, Y, no, offs, false, false, false, false);
  if (no < 0 && sn < 0) return;  // nothing found and nothing selected
  // Positions are ordered by draw item first and by offset within it second, and both ends count
  // as inside. For a selection from (3, 2) to (5, 4), the point (3, 1) lies before it, (5, 4) in
  // it and (5, 5) after it.
  const bool inRange = !(no < sn || (no == sn && offs < so)) && !(no > en || (no == en && offs > eo));
  if (inRange && (OnlyOutside || no < 0)) return;
  FSelStartNo = FSelEndNo = no;
  FSelStartOffs = FSelEndOffs = offs;
  AdjustMouseUpSelection();
  DoOnSelection(true);
  if (FSelStartNo >= 0) ChooseMe();
  DoSelect();
  Refresh();
}

// ---------------------------------------------------------------------------------------------
// Moves, presses and releases

void TCustomRVFormattedData::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomRVData* root = GetAbsoluteRootData();
  const bool jumpsJustBuilt = root->State.Contains(rvstJumpsJustBuilt);
  // The flag is read and cleared in one move, so rebuilt hyperlinks force the hover update once
  // even if the mouse is still over the same draw item.
  root->State.Exclude(rvstJumpsJustBuilt);
  TRVStyle* style = GetRVStyle();
  if (!style) return;
  if (State.Contains(rvstMakingSelection) && !ButtonDownIn(Shift, ssLeft)) {
    // The release went elsewhere: the drag is over.
    State.Exclude(rvstMakingSelection);
    EditPointerState().SelectingInfo.reset();
  }
  const Integer hOffs = GetHOffs(), vOffs = GetVOffs();
  // The tracking drawing is taken off the screen before anything beneath it can change, and
  // XorDrawingEx puts it back at the new point at the end.
  ClearXorDrawing();
  if (!PointerState().CaptureMouseItem) {
    // The distance is measured with the scroll offsets added, as they were when MouseDown stored
    // the start point.
    if (root->State.Contains(rvstStartingDragDrop) && IsBeyondDragThreshold(X + hOffs, Y + vOffs)) {
      auto* control = dynamic_cast<TWinControl*>(root->GetParentControl());
      // The drag is posted as a message instead of being run here, so this handler returns before
      // the drag begins.
      if (HWND wnd = control ? control->Handle() : nullptr) PostMessage(wnd, WM_RVDRAGDROP, 0, 0);
      return;
    }
    ExtendSelectionWhileDragging(X, Y, hOffs, vOffs);
    // A selection in progress keeps its usual cursor when it passes over the margin; the margin
    // cursor is for a mouse that is not selecting.
    if (!State.Contains(rvstMakingSelection) && IsLineSelectMarginActive(X, Y)) {
      ClearItemHint();
      SetCursor(style->LineSelectCursor());
    } else if (!ProcessItemUnderMouse(Shift, X, Y, hOffs, vOffs, true, jumpsJustBuilt)) {
      SetCursor(GetNormalCursor());
    }
  } else if (!ProcessItemUnderMouse(Shift, X, Y, hOffs, vOffs, false, jumpsJustBuilt)) {
    SetCursor(GetNormalCursor());
  }
  XorDrawingEx(X, Y);
}

// The order matters: the item under the mouse gets the press first, then the control's event, then
// the hyperlink is noted for MouseUp, and a selection starts only if no item took the mouse and no
// in-place editor is open.
void TCustomRVFormattedData::MouseDown(Integer Button, TShiftState Shift, Integer X, Integer Y) {
  LiveSpellCurrentItem();
  const Integer hOffs = GetHOffs(), vOffs = GetVOffs();
  UpdateHoveredDrawItem(X, Y, hOffs, vOffs);
  if (!IsValidDrawItemNo(PointerState().LastDIMovedAbove)) EditPointerState().LastDIMovedAbove = -1;
  EditPointerState().ClickedDrawItemNo = PointerState().LastDIMovedAbove;
  const bool dbl = Shift.Contains(ssDouble);
  Integer itemNo = -1;
  TCustomRVItemInfo* item = nullptr;
  if (PointerState().LastDIMovedAbove < 0) {
    DestroyInplace();
    if (!dbl) FocusParentWindow(this);
  } else {
    itemNo = DrawItems[PointerState().LastDIMovedAbove]->ItemNo;
    item = GetItem(itemNo);
    // A press on another item ends the partial selection inside the earlier one. The lock keeps
    // selection events quiet during that step and is released before the focus moves.
    if (item != PointerState().PartialSelectedItem && item != GetChosenItem()) {
      {
        TSelectionEventsLock lock(this);
        DeselectPartiallySelectedItem(nullptr);
      }
      if (!dbl) FocusParentWindow(this);
    }
    // An editor that belongs to the pressed item stays open; one that belongs to another item is
    // closed before the new item sees the press.
    if (TControl* editor = GetInplaceEditor(); editor && !item->OwnsInplaceEditor(editor)) {
      DestroyInplace();
      if (!dbl) FocusParentWindow(this);
    }
    Integer xd, yd;
    ToDocument(this, X, Y, hOffs, vOffs, xd, yd);
    const Integer left = DrawItems[PointerState().LastDIMovedAbove]->Left, top = GetTransformedDItemTop(PointerState().LastDIMovedAbove);
    // The lock lasts until the end of this block, so what the item does with the press raises no
    // selection event, while the DoOnSelection calls further down are not locked by it.
    TSelectionEventsLock lock(this);
    item->MouseDown(Button, Shift, xd - left, yd - top, itemNo, this);
  }
  if (!GetInplaceEditor() && IsAssignedRVMouseDown()) DoRVMouseDown(Button, Shift, itemNo, X, Y);
  TCustomRVData* root = GetAbsoluteRootData();
  TRVStyle* style = GetRVStyle();
  // The press may have reformatted the document under the mouse.
  if (!IsValidDrawItemNo(PointerState().LastDIMovedAbove)) EditPointerState().LastDIMovedAbove = -1;
  EditPointerState().LastJumpDIDowned = -1;
  // MouseUp follows a hyperlink only when the release finds this same draw item under the mouse.
  if (PointerState().LastDIMovedAbove >= 0 && style && root->GetFlags().Contains(rvflUseJumps) &&
      GetItem(DrawItems[PointerState().LastDIMovedAbove]->ItemNo)->GetBoolValueEx(rvbpJump, style))
    EditPointerState().LastJumpDIDowned = PointerState().LastDIMovedAbove;
  // The item has taken over the mouse or opened an editor. The selection shrinks to a point on it,
  // and no selection by dragging begins.
  if (PointerState().CaptureMouseItem || GetInplaceEditor()) {
    if (PointerState().LastDIMovedAbove >= 0) {
      FSelStartNo = FSelEndNo = PointerState().LastDIMovedAbove;
      FSelStartOffs = FSelEndOffs = 1;
      DoOnSelection(true);
    }
    return;
  }
  if (Button != mbLeft || dbl || root->State.Contains(rvstStartingDragDrop)) return;
  const TRVOptions options = GetOptions();
  // With this option a single press already raises the double-click event. DblClickAt then stays
  // silent, unless double clicks are set to select words.
  if (options.Contains(rvoSingleClick) && IsAssignedRVDblClick()) {
    TRVUnicodeString word;
    Integer styleNo, wordItemNo, offs;
    TCustomRVData* data;
    if (FindWordAt(word, X, Y, styleNo, wordItemNo, offs, data)) DoRVDblClick(word, styleNo);
  }
  if (!options.Contains(rvoAllowSelection) || !Shift.Contains(ssLeft)) return;
  State.Exclude(rvstLineSelection);
  DeselectPartiallySelectedItem(nullptr);
  // The start of the existing selection is loaded as the anchor that a press with Shift extends
  // from.
  GetSelStart(FSelStartNo, FSelStartOffs);
  const bool shift = Shift.Contains(ssShift);
  Integer no, offs;
  FindDrawItemForSel(X + hOffs, Y + vOffs, no, offs, false, false, false, false);
  if (no >= 0 && IsDrawItemInsideSelection(no, offs, true)) {
    // A press inside the selection may start a drag; until the mouse moves far enough it
    // changes nothing.
    Integer sNo, sOffs;
    FindDrawItemForSel(X + hOffs, Y + vOffs, sNo, sOffs, true, false, false, false);
    if (sNo >= 0 && !shift && !IsAboveLineSelectMargin(X + hOffs, Y + vOffs) &&
        IsDrawItemInsideSelection(sNo, sOffs, true) && CanStartDrag()) {
      // The flag sits on the root, where MouseMove turns it into a drag once the threshold is
      // passed and MouseUp turns it into a plain click.
      root->State.Include(rvstStartingDragDrop);
      StoreDragStartPoint(X + hOffs, Y + vOffs);
      return;
    }
  }
  const bool hadAnchor = IsValidDrawItemNo(FSelStartNo);
  FSelEndNo = no;
  FSelEndOffs = offs;
  // Without Shift both ends go to the pressed place. With Shift and a valid anchor the start
  // stays: an anchor at (2, 4) and a press at (6, 1) select from the one to the other.
  if (!shift || !hadAnchor) {
    FSelStartNo = no;
    FSelStartOffs = offs;
  }
  if (no < 0) {
    State.Exclude(rvstMakingSelection);
  } else {
    State.Include(rvstMakingSelection);
    EditPointerState().SelectingInfo.reset();
    const TRVSelectionMode mode = style ? style->SelectionMode() : rvsmChar;
    // Shift keeps to extending from the anchor, so a press with it in the margin does not switch
    // to whole lines.
    if (!shift && IsLineSelectMarginActive(X, Y)) {
      State.Include(rvstLineSelection);
      ExpandSelectionToLines(true);
    } else if (mode == rvsmWord || mode == rvsmParagraph) {
      auto info = std::make_unique<TRVSelectingInfo>();
      info->DrawItemSNo = FSelStartNo;
      info->DrawItemSOffs = FSelStartOffs;
      // Outside a word the anchor is a word of no characters, so that the end snaps away from it
      // on either side.
      info->DrawItemSWordOffs1 = info->DrawItemSWordOffs2 = FSelStartOffs;
      EditPointerState().SelectingInfo = std::move(info);
      if (mode == rvsmParagraph) {
        PointerState().SelectingInfo->InitE(rvsesParaMode);
        if (shift) ExtendSelectionTo(X + hOffs, Y + vOffs);
      } else if (IsInsideWord(FSelStartNo, FSelStartOffs)) {
        // The anchor word's bounds replace the empty word set above, so both edges of the word are
        // known while the mouse moves.
        GetWordBounds(FSelStartNo, FSelStartOffs, PointerState().SelectingInfo->DrawItemSWordOffs1,
                      PointerState().SelectingInfo->DrawItemSWordOffs2);
        PointerState().SelectingInfo->InitE(rvsesInWord);
      } else {
        PointerState().SelectingInfo->InitE(rvsesFreeMode);
      }
    }
  }
  DoOnSelection(!State.Contains(rvstMakingSelection));
  Invalidate();
}

void TCustomRVFormattedData::MouseUp(Integer Button, TShiftState Shift, Integer X, Integer Y) {
  const Integer hOffs = GetHOffs(), vOffs = GetVOffs(), height = GetHeight(), width = GetWidth();
  TCustomRVData* root = GetAbsoluteRootData();
  if (Button == mbLeft && root->State.Contains(rvstStartingDragDrop)) {
    // The press inside the selection did not become a drag: it is a click there.
    root->State.Exclude(rvstStartingDragDrop);
    CollapseSelectionToPoint(X + hOffs, Y + vOffs, false);
  }
  // This is read after the collapse above, so a click inside the old selection is judged by what
  // is left of it, and before a drag is completed below.
  const bool hadSelection = SelectionExists(true, true);
  if (!PointerState().CaptureMouseItem) {
    if (State.Contains(rvstMakingSelection) && Button == mbLeft) {
      // The clamped point serves the last extension alone; the hover search, the item and the
      // events further down still get the real one.
      Integer x = X, y = Y;
      if (!GetFlags().Contains(rvflMouseXYAlwaysCorrect)) {
        y = std::clamp(y, 0, std::max(height, 0));
        x = std::clamp(x, 0, std::max(width, 0));
      }
      if (State.Contains(rvstLineSelection))
        ExtendLineSelectionTo(x + hOffs, y + vOffs);
      else
        ExtendSelectionTo(x + hOffs, y + vOffs);
      // The two flags are cleared after the last extension, because rvstLineSelection has just
      // chosen how to extend.
      State.Exclude(rvstMakingSelection);
      State.Exclude(rvstLineSelection);
      EditPointerState().SelectingInfo.reset();
      UpdateHoveredDrawItem(X, Y, hOffs, vOffs);
      AdjustMouseUpSelection();
      DoOnSelection(true);
      if (FSelStartNo >= 0) ChooseMe();
      DoSelect();
      Invalidate();
    }
    if (Button == mbRight && GetOptions().Contains(rvoRClickDeselects))
      CollapseSelectionToPoint(X + hOffs, Y + vOffs, true);
  }
  UpdateHoveredDrawItem(X, Y, hOffs, vOffs);
  if (!IsValidDrawItemNo(PointerState().LastDIMovedAbove)) EditPointerState().LastDIMovedAbove = -1;
  Integer itemNo = -1;
  if (PointerState().LastDIMovedAbove >= 0) {
    itemNo = DrawItems[PointerState().LastDIMovedAbove]->ItemNo;
    Integer xd, yd;
    ToDocument(this, X, Y, hOffs, vOffs, xd, yd);
    GetItem(itemNo)->MouseUp(Button, Shift, xd - DrawItems[PointerState().LastDIMovedAbove]->Left,
                             yd - GetTransformedDItemTop(PointerState().LastDIMovedAbove), itemNo, this);
    // The item may have changed the document under the mouse.
    if (!IsValidDrawItemNo(PointerState().LastDIMovedAbove) || itemNo >= ItemCount()) {
      EditPointerState().LastDIMovedAbove = -1;
      itemNo = -1;
    }
  }
  // While an item still holds the mouse, the release is its own affair: no focus change, event or
  // hyperlink follows.
  if (PointerState().CaptureMouseItem) return;
  TRVStyle* style = GetRVStyle();
  if (!hadSelection && (Button == mbLeft || Button == mbRight) && itemNo >= 0 &&
      GetItem(itemNo)->GetBoolValueEx(rvbpAllowsFocus, style)) {
    auto* controlData = dynamic_cast<TRVControlData*>(root);
    if (controlData && controlData->TabNavigation != rvtnNone) {
      AdjustFocus(itemNo, this, itemNo);
      GetItem(itemNo)->Focusing();
    }
  }
  if (IsAssignedRVMouseUp()) DoRVMouseUp(Button, Shift, itemNo, X, Y);
  if (Button == mbRight && IsAssignedRVRightClick()) {
    TRVUnicodeString word;
    Integer styleNo, wordItemNo, offs;
    TCustomRVData* data;
    if (FindWordAt(word, X, Y, styleNo, wordItemNo, offs, data)) {
      // The right-click event gets screen coordinates, while the mouse-up event above gets client
      // ones.
      const TPoint p = ClientToScreen(TPoint(X, Y));
      DoRVRightClick(word, styleNo, p.X, p.Y);
    }
  }
  // A hyperlink is followed when press and release meet on one draw item and no selection existed.
  // Pressing on draw item 7 and releasing on 8 does not follow it, even if both belong to the same
  // link.
  if (Button == mbLeft && PointerState().LastJumpDIDowned >= 0 && PointerState().LastJumpDIDowned == PointerState().LastDIMovedAbove && !hadSelection) {
    TCustomRVFormattedData* rootData = Formatted(root);
    TCustomRVItemInfo* item = GetItem(DrawItems[PointerState().LastJumpDIDowned]->ItemNo);
    if (rootData && rootData->IsAssignedJump()) rootData->DoJump(item->JumpID + FirstJumpNo());
  }
  EditPointerState().LastJumpDIDowned = -1;
  EditPointerState().ClickedDrawItemNo = -1;
}

// ---------------------------------------------------------------------------------------------
// Double and triple clicks

void TCustomRVFormattedData::DblClick() {
  const TPoint p = ScreenToClient(RVGetCursorPos());
  DblClickAt(p);
}

void TCustomRVFormattedData::DblClickAt(const TPoint& p) {
  const TRVOptions options = GetOptions();
  const bool selectsWord = options.Contains(rvoDblClickSelectsWord);
  // With neither word selection nor an event left to raise here, the double click has nothing to
  // do.
  if ((options.Contains(rvoSingleClick) || !IsAssignedRVDblClick()) && !selectsWord) return;
  TRVUnicodeString word;
  Integer styleNo, itemNo, offs;
  TCustomRVData* data;
  if (selectsWord && options.Contains(rvoAllowSelection)) {
    if (!FindWordAt(word, p.X, p.Y, styleNo, itemNo, offs, data)) return;
    TCustomRVFormattedData* target = Formatted(data);
    if (!target) return;
    // A text item is selected by the word's characters: a word of 5 characters at offset 3 gives 3
    // to 8. An object or an empty wide text item is selected as a whole.
    if (target->GetItemStyle(itemNo) >= 0 && !target->IsWideEmptyTextItem(itemNo))
      target->SetSelectionBounds(itemNo, offs, itemNo, offs + static_cast<Integer>(word.size()));
    else
      target->SetSelectionBounds(itemNo, target->GetOffsBeforeItem(itemNo), itemNo, target->GetOffsAfterItem(itemNo));
    target->ChooseMe();
    // The button may still be down after the second press, so selecting stops in the document that
    // holds the word and in this one; otherwise the next move would stretch the word's selection.
    target->State.Exclude(rvstMakingSelection);
    State.Exclude(rvstMakingSelection);
    CreateSelectionHandlesAfterTap();
    DoRVDblClick(word, styleNo);
    Invalidate();
    return;
  }
  if (IsAssignedRVDblClick() && FindWordAt(word, p.X, p.Y, styleNo, itemNo, offs, data)) DoRVDblClick(word, styleNo);
}

void TCustomRVFormattedData::TripleClick() {
  // The double click before it may have chosen a sub-document, and the paragraph to select is then
  // the one in there.
  if (TCustomRVFormattedData* chosen = Formatted(GetChosenRVData()); chosen && chosen != this) {
    chosen->TripleClick();
    return;
  }
  const TRVOptions options = GetOptions();
  if (!options.Contains(rvoDblClickSelectsWord) || !options.Contains(rvoAllowSelection)) return;
  Integer startNo, startOffs, endNo, endOffs;
  GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  if (startNo < 0 || endNo < 0) return;
  Integer first, last;
  // The selection grows from the items it touches to the displayed paragraphs around them, so a
  // selection that spans two paragraphs ends up covering both.
  ExpandToDisplayedPara(startNo, endNo, first, last);
  SetSelectionBounds(first, GetOffsBeforeItem(first), last, GetOffsAfterItem(last));
  CreateSelectionHandlesAfterTap();
  Invalidate();
}
