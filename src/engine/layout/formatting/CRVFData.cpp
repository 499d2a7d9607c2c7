/*
 * Keeps the formatted side of a document: a list of draw items, each showing one item or a piece
 * of one, and the selection, hover and focus state that points into that list. A selection is held
 * as draw item numbers and offsets, and DrawItem2Item and Item2DrawItem translate between those
 * and item positions, which do not depend on how lines are wrapped. Hidden text is handled by a
 * group of methods that work out which item starts a paragraph or line once undisplayed items are
 * left out. Questions about the canvas, events and editing are passed up to the absolute root,
 * where the base version gives a neutral answer. The draw item numbers are valid only for the
 * current layout, so clearing or deleting items first drops the selection.
 */
#include "CRVFData.h"

#include "ByteOrder.h"
#include "Controls.h"
#include "RVBreakItem.h"
#include "RVDataRootProps.h"
#include "RVFloatingBox.h"
#include "RVFontCache.h"
#include "RVFormattingState.h"
#include "RVLabelItem.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVStyle.h"

#include <typeinfo>

RV_IMPLEMENT_CLASS(TRVSelectingInfo, TObject)
RV_IMPLEMENT_CLASS(TRVSoftPageBreakInfo, TObject)
RV_IMPLEMENT_CLASS(TRVSoftPageBreakList, TRVList)
RV_IMPLEMENT_CLASS(TCustomRVFormattedData, TCustomRVData)

TCustomRVFormattedData::TCustomRVFormattedData() = default;

// A destructor is noexcept by default, so an exception leaving it would end the program; whatever
// the cleanup throws is swallowed here.
TCustomRVFormattedData::~TCustomRVFormattedData() {
  try {
    ClearTemporal();
  } catch (...) {
  }
}

namespace {

// The root of a document is asked for its formatted side at every step of laying out every cell:
// the last class found to be formatted is remembered, so that a root of that class (nearly always
// the same one) is converted without a dynamic cast. A class not recognised takes the full cast.
TCustomRVFormattedData* RVFDataAsFormatted(TCustomRVData* Data) {
  if (!Data) return nullptr;
  // One remembered class for each thread, so reading and writing it needs no lock.
  static thread_local const std::type_info* lastFormattedClass = nullptr;
  const std::type_info* cls = &typeid(*Data);
  // The test compares the exact dynamic class, not a base of it, so the static cast repeats a
  // conversion that already succeeded for this class. If the same type had its type_info at
  // another address, the result would still be right and would just cost the dynamic cast.
  if (cls == lastFormattedClass) return static_cast<TCustomRVFormattedData*>(Data);
  auto* formatted = dynamic_cast<TCustomRVFormattedData*>(Data);
  if (formatted) lastFormattedClass = cls;
  return formatted;
}

}  // namespace

// Null data and data that is not formatted both answer 0, the same as a formatted document whose
// counter is 0.
uint32_t RVWholeNoCachingPassOf(TCustomRVData* Data) {
  TCustomRVFormattedData* formatted = RVFDataAsFormatted(Data);
  return formatted ? formatted->WholeNoCachingPass : 0;
}

// Null when this object is itself the absolute root, as well as when the root is not formatted.
// The methods further down that forward a question to the root rely on this: without it the root
// would call itself without end.
TCustomRVFormattedData* TCustomRVFormattedData::AbsoluteRootFormatted() {
  auto* root = RVFDataAsFormatted(GetAbsoluteRootData());
  return root != this ? root : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void TCustomRVFormattedData::ClearTemporal() {
  // The draw items go first, so everything below that holds a draw item number has to be reset
  // with them. ClearJumps is passed false because a mouse move event raised now would run against
  // an empty list.
  DrawItems.FreeAndClear();
  ClearJumps(false);
  nJmps = 0;
  // The pointer state may not exist; then there is nothing in it to reset, and it is not created
  // just for that.
  if (TPointerState* ps = FPointerState.get()) {
    ps->ActiveItem = nullptr;
    ps->CaptureMouseItem = nullptr;
    ps->LastDIMovedAbove = -1;
    ps->LastRaisedCP = nullptr;
    ps->ClickedDrawItemNo = -1;
    ps->SelectingInfo.reset();
  }
  State.Exclude(rvstMakingSelection);
  State.Exclude(rvstLineSelection);
  State.Exclude(rvstDrawHover);
  LastItemFormatted = -1;
  DocumentHeight = 0;
}

// Empties the document with rvstClearing set. The flag is taken off only by the call that set it,
// so a Clear nested in another one leaves it on until the outer call ends, whether that ends
// normally or by an exception.
void TCustomRVFormattedData::Clear() {
  const bool wasClearing = State.Contains(rvstClearing);
  State.Include(rvstClearing);
  try {
    // These steps need the items still in place: clearing soft page breaks walks them, and
    // Deselect calls ClearFocus on the focused one. The base Clear, which removes the items,
    // therefore comes last.
    ClearSoftPageBreaks();
    Deselect(nullptr, true);
    ClearTemporal();
    TCustomRVData::Clear();
  } catch (...) {
    if (!wasClearing) State.Exclude(rvstClearing);
    throw;
  }
  if (!wasClearing) State.Exclude(rvstClearing);
}

void TCustomRVFormattedData::DeleteItems(Integer FirstItemNo, Integer Count) {
  // The selection and the focused item are kept as numbers, which would point at other items after
  // the deletion, so they are dropped while the numbers still fit.
  Deselect(nullptr, true);
  TCustomRVData::DeleteItems(FirstItemNo, Count);
}

void TCustomRVFormattedData::FreeItemObject(TCustomRVItemInfo* Item, bool Clearing) {
  if (Item) {
    // The pointer state holds bare pointers to items. They are compared with the item and cleared
    // before the base class disposes of it, since afterwards they would dangle.
    if (TPointerState* ps = FPointerState.get()) {
      if (ps->CaptureMouseItem == Item) ps->CaptureMouseItem = nullptr;
      if (ps->ActiveItem == Item) ps->ActiveItem = nullptr;
      // A partially selected item that goes would be left behind as well.
      if (ps->PartialSelectedItem == Item) ps->PartialSelectedItem = nullptr;
      // The raised checkpoint is matched in two ways, as the item's own checkpoint and through its
      // link back to the item, so either relation is enough to forget it.
      if (ps->LastRaisedCP && (ps->LastRaisedCP == Item->Checkpoint() || ps->LastRaisedCP->ItemInfo == Item))
        ps->LastRaisedCP = nullptr;
    }
  }
  TCustomRVData::FreeItemObject(Item, Clearing);
}

// Answers true only when there were page breaks and they were removed; a caller can tell from it
// whether anything changed. With rvstPreserveSoftPageBreaks set, they are left alone.
bool TCustomRVFormattedData::ClearSoftPageBreaks() {
  if (State.Contains(rvstPreserveSoftPageBreaks) || !FPointerState || !FPointerState->SoftPageBreaks) return false;
  FPointerState->SoftPageBreaks.reset();
  // The items are reached through GetRVData() and not through this object directly, so the data it
  // returns decides whose breaks are cleared.
  TCustomRVData* data = GetRVData();
  for (Integer i = 0; i < data->ItemCount(); ++i) data->GetItem(i)->ClearSoftPageBreaks();
  return true;
}

void TCustomRVFormattedData::Hiding() {
  for (Integer i = 0; i < ItemCount(); ++i) GetItem(i)->Hiding(this);
}

void TCustomRVFormattedData::Normalize() {
  // Going from the end, joining items i - 1 and i shifts only numbers already visited. The count
  // is read again at each step, because a join shortens the list and i could otherwise point past
  // its end.
  for (Integer i = ItemCount() - 1; i >= 1; --i)
    if (i < ItemCount() && CanConcateWithNext(i - 1, nullptr, true, false, nullptr)) ConcateWithNext(i - 1, nullptr, nullptr);
}

// Data flagged as a root refuses here, and other data asks the absolute root. Without a formatted
// root above it, the answer is no.
bool TCustomRVFormattedData::AllowChanging() {
  if (GetFlags().Contains(rvflRoot)) return false;
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  return root && root->AllowChanging();
}

// ---------------------------------------------------------------------------------------------
// Hyperlink hover

void TCustomRVFormattedData::ClearJumps(bool CallEvent) {
  if (!FPointerState) return;
  TPointerState& ps = *FPointerState;
  // A first hovered number of 0 or more means that a link is hovered; only then is the hover
  // drawing flag removed and the leave event raised. The event comes before the numbers are reset,
  // so a handler still finds the old range.
  if (ps.LastJumpDIMovedAboveFirst >= 0) {
    State.Exclude(rvstDrawHover);
    if (CallEvent) DoRVMouseMove(-1);
  }
  ps.LastJumpDIMovedAboveFirst = -1;
  ps.LastJumpDIMovedAboveLast = -1;
  ps.LastJumpDIDowned = -1;
}

void TCustomRVFormattedData::ExpandHoveredJumpByTag() {
  // Without the state nothing is hovered (both ends are -1 already).
  if (!FPointerState) return;
  TPointerState& ps = *FPointerState;
  // The range is first shrunk to its first draw item, then grown both ways. With draw items 3 to 6
  // carrying the same tag and 4 hovered, the last end goes from 4 to 6 and the first end from 4 to
  // 3.
  ps.LastJumpDIMovedAboveLast = ps.LastJumpDIMovedAboveFirst;
  const Integer first = ps.LastJumpDIMovedAboveFirst;
  if (first < 0 || first >= DrawItems.Count()) return;
  const TRVTag tag = GetItem(DrawItems[first]->ItemNo)->Tag();
  // An empty tag does not tie items together; without this exit, neighbouring untagged items would
  // be joined into one link.
  if (tag.empty()) return;
  auto sameTag = [&](Integer d) { return GetItem(DrawItems[d]->ItemNo)->Tag() == tag; };
  while (ps.LastJumpDIMovedAboveLast + 1 < DrawItems.Count() && sameTag(ps.LastJumpDIMovedAboveLast + 1))
    ++ps.LastJumpDIMovedAboveLast;
  while (ps.LastJumpDIMovedAboveFirst > 0 && sameTag(ps.LastJumpDIMovedAboveFirst - 1)) --ps.LastJumpDIMovedAboveFirst;
}

// ---------------------------------------------------------------------------------------------
// Selection

void TCustomRVFormattedData::Deselect(TCustomRVItemInfo* NewPartiallySelected, bool MakeEvent) {
  // Deselecting calls into items and raises events, which may lead back here. The flag makes such
  // an inner call return at once.
  if (State.Contains(rvstDeselecting)) return;
  State.Include(rvstDeselecting);
  try {
    State.Exclude(rvstMakingSelection);
    State.Exclude(rvstLineSelection);
    // A draw item number of -1 means no selection, and the offsets go back to 0 with it.
    FSelStartNo = -1;
    FSelEndNo = -1;
    FSelStartOffs = 0;
    FSelEndOffs = 0;
    if (TPointerState* ps = FPointerState.get()) {
      // The number is checked against the item count, since items may have gone since the focus
      // was set.
      if (ps->FocusedItemNo >= 0 && ps->FocusedItemNo < ItemCount()) GetItem(ps->FocusedItemNo)->ClearFocus();
      ps->FocusedItemNo = -1;
    }
    // The item passed in is about to become, or already is, the partially selected one, so it is
    // spared while a different one is deselected.
    DeselectPartiallySelectedItem(NewPartiallySelected);
    if (MakeEvent) DoSelect();
  } catch (...) {
    // Left in place after an exception, the flag would turn later Deselect calls into no-ops.
    State.Exclude(rvstDeselecting);
    throw;
  }
  State.Exclude(rvstDeselecting);
}

void TCustomRVFormattedData::DeselectPartiallySelectedItem(TCustomRVItemInfo* Item) {
  if (PointerState().PartialSelectedItem && PointerState().PartialSelectedItem != Item) {
    TCustomRVItemInfo* partial = PointerState().PartialSelectedItem;
    // The pointer is cleared before the item is told, so that a call coming back from
    // DeselectPartial finds no partial item and does not deselect it twice.
    EditPointerState().PartialSelectedItem = nullptr;
    partial->DeselectPartial();
  }
  TCustomRVItemInfo* chosen = GetChosenItem();
  if (!chosen || chosen == Item) return;
  TControl* control = GetParentControl();
  // While the parent control is being destroyed, the chosen data is left as it is.
  if (control && control->ComponentState().Contains(TComponentStateFlag::csDestroying)) return;
  UnassignChosenRVData(GetChosenRVData());
}

// Here this just sets rvstForceStyleChangeEvent; the data passed in is not used.
void TCustomRVFormattedData::UnassignChosenRVData(TCustomRVData* RVData) { State.Include(rvstForceStyleChangeEvent); }

void TCustomRVFormattedData::SetPartialSelectedItem(TCustomRVItemInfo* Item) {
  if (PointerState().PartialSelectedItem == Item) return;
  // This drops the ordinary selection and a different partially selected item, so the two kinds of
  // selection do not stand side by side. The selection event it raises comes before the new item
  // is recorded, which is why DoSelect is called once more at the end.
  Deselect(Item, true);
  EditPointerState().PartialSelectedItem = Item;
  DoSelect();
}

void TCustomRVFormattedData::SelectAll() {
  // Pending spelling work and the inplace editor are finished before the draw items are counted,
  // so that the last number taken below belongs to the list as it is after them.
  if (ItemCount() == 0) return;
  LiveSpellCurrentItem();
  DestroyInplace();
  DeselectPartiallySelectedItem(nullptr);
  // A document that is not formatted has no draw items to select.
  if (DrawItems.Count() == 0) return;
  const Integer last = DrawItems.Count() - 1;
  FSelStartNo = 0;
  FSelStartOffs = GetOffsBeforeDrawItem(0);
  FSelEndNo = last;
  FSelEndOffs = GetOffsAfterDrawItem(last);
  DoOnSelection(false);
  DoSelect();
}

// Text offsets count from 1, while an item with a negative style has just two positions, 0 before
// it and 1 after it.
Integer TCustomRVFormattedData::GetOffsBeforeDrawItem(Integer DrawItemNo) {
  return GetItem(DrawItems.Get(DrawItemNo)->ItemNo)->StyleNo >= 0 ? 1 : 0;
}

Integer TCustomRVFormattedData::GetOffsAfterDrawItem(Integer DrawItemNo) {
  const TRVDrawLineInfo* d = DrawItems.Get(DrawItemNo);
  // A text piece of 5 characters has positions 1 to 6, so its end is TextLength + 1. An item with
  // a negative style ends at 1.
  if (GetItem(d->ItemNo)->StyleNo < 0) return 1;
  // An empty text item that counts as wide has two positions, 1 and 2, although it has no
  // characters.
  if (d->TextLength == 0 && IsWideEmptyTextItem(d->ItemNo)) return 2;
  return d->TextLength + 1;
}

// Note the order of the arguments: both numbers, then both offsets. Without ANormalize the ends
// come as stored, and the end may lie before the start; with it, a start of (7, 3) and an end of
// (2, 1) come back as (2, 1) and (7, 3).
void TCustomRVFormattedData::GetSelBounds(Integer& StartNo, Integer& EndNo, Integer& StartOffs, Integer& EndOffs,
                                          bool ANormalize) {
  StartNo = FSelStartNo;
  EndNo = FSelEndNo;
  StartOffs = FSelStartOffs;
  EndOffs = FSelEndOffs;
  if (ANormalize && (EndNo < StartNo || (EndNo == StartNo && EndOffs < StartOffs))) {
    std::swap(StartNo, EndNo);
    std::swap(StartOffs, EndOffs);
  }
}

void TCustomRVFormattedData::GetSelStart(Integer& DINo, Integer& DIOffs) {
  DINo = FSelStartNo;
  DIOffs = FSelStartOffs;
}

// Gives the selection as item positions, which stay meaningful after the draw items are built
// again. With no selection, both item numbers are -1.
void TCustomRVFormattedData::StoreSelBounds(Integer& StartNo, Integer& EndNo, Integer& StartOffs, Integer& EndOffs,
                                            bool ANormalize) {
  Integer sn, en, so, eo;
  GetSelBounds(sn, en, so, eo, ANormalize);
  DrawItem2Item(sn, so, StartNo, StartOffs);
  DrawItem2Item(en, eo, EndNo, EndOffs);
}

// The way back from StoreSelBounds. It writes the selection fields and nothing else: no clamping
// and no events, which DoSetSelectionBounds adds. An item number of -1 gives an empty selection.
void TCustomRVFormattedData::RestoreSelBounds(Integer StartNo, Integer EndNo, Integer StartOffs, Integer EndOffs,
                                              bool PreferLineBeginning) {
  Item2DrawItem(StartNo, StartOffs, FSelStartNo, FSelStartOffs, rvdpBetterBelow);
  Item2DrawItem(EndNo, EndOffs, FSelEndNo, FSelEndOffs, rvdpBetterBelow);
  // A position on a wrap is both the end of one line and the start of the next; this picks the
  // start of the next.
  if (PreferLineBeginning) {
    ShiftPosToTheNewLine(FSelStartNo, FSelStartOffs);
    ShiftPosToTheNewLine(FSelEndNo, FSelEndOffs);
  }
}

// Same values as StoreSelBounds with the arguments in another order: here each number is followed
// by its own offset.
void TCustomRVFormattedData::GetSelectionBounds(Integer& StartItemNo, Integer& StartItemOffs, Integer& EndItemNo,
                                                Integer& EndItemOffs, bool ANormalize) {
  StoreSelBounds(StartItemNo, EndItemNo, StartItemOffs, EndItemOffs, ANormalize);
}

void TCustomRVFormattedData::GetSelectionBoundsEx(Integer& StartItemNo, Integer& StartItemOffs, Integer& EndItemNo,
                                                  Integer& EndItemOffs, bool ANormalize) {
  GetSelectionBounds(StartItemNo, StartItemOffs, EndItemNo, EndItemOffs, ANormalize);
}

// Callers who set a selection come in here, so the word being checked is finished first; a
// position on a wrap stays at the end of the upper line.
void TCustomRVFormattedData::SetSelectionBounds(Integer StartItemNo, Integer StartItemOffs, Integer EndItemNo,
                                                Integer EndItemOffs) {
  LiveSpellCurrentItem();
  DoSetSelectionBounds(StartItemNo, StartItemOffs, EndItemNo, EndItemOffs, false);
}

void TCustomRVFormattedData::DoSetSelectionBounds(Integer StartItemNo, Integer StartItemOffs, Integer EndItemNo,
                                                  Integer EndItemOffs, bool PreferLineBeginning) {
  // Dropping the old partial selection and the inplace editor can raise selection events of its
  // own. They are locked out so that listeners do not see the state in between, and the lock is
  // released on both ways out.
  LockSelectionEvents();
  try {
    DeselectPartiallySelectedItem(nullptr);
    DestroyInplace();
  } catch (...) {
    UnlockSelectionEvents();
    throw;
  }
  UnlockSelectionEvents();
  // Negative item numbers are allowed and lead to no selection, so the marker step is skipped for
  // them.
  if (StartItemNo >= 0 && EndItemNo >= 0) {
    // A selection does not begin or end on a list marker, but at the start of what follows it.
    auto offMarker = [&](Integer& No, Integer& Offs) {
      // A marker that is the last item has nothing after it to move to, so the position stays on
      // it.
      if (No < ItemCount() - 1 && GetItem(No)->StyleNo == -11) {
        ++No;
        Offs = GetOffsBeforeItem(No);
      }
    };
    offMarker(StartItemNo, StartItemOffs);
    offMarker(EndItemNo, EndItemOffs);
  }
  RestoreSelBounds(StartItemNo, EndItemNo, StartItemOffs, EndItemOffs, PreferLineBeginning);
  // Clamping has to follow the conversion, since the limits depend on the draw items the ends
  // landed on, and it has to precede the events, so that listeners see the final offsets.
  ClampSelectionOffsets();
  DoOnSelection(true);
  DoSelect();
}

// Brings both offsets into the range of their draw items: in a text piece of 5 characters, 9
// becomes 6 and 0 becomes 1. If either end has no draw item, neither offset is touched.
void TCustomRVFormattedData::ClampSelectionOffsets() {
  auto valid = [&](Integer d) { return d >= 0 && d < DrawItems.Count(); };
  if (!valid(FSelStartNo) || !valid(FSelEndNo)) return;
  auto clamp = [&](Integer d, Integer& Offs) {
    Offs = std::min(std::max(Offs, GetOffsBeforeDrawItem(d)), GetOffsAfterDrawItem(d));
  };
  clamp(FSelStartNo, FSelStartOffs);
  clamp(FSelEndNo, FSelEndOffs);
}

// Does nothing without a root events object. Every lock needs its unlock, also when an exception
// passes between them.
void TCustomRVFormattedData::LockSelectionEvents() {
  if (TRVDataRootEvents* events = GetRootEvents()) events->LockOnSelect();
}

void TCustomRVFormattedData::UnlockSelectionEvents() {
  if (TRVDataRootEvents* events = GetRootEvents()) events->UnlockOnSelect();
}

// The base reaction to a changed selection is to reset the animation background; AllowScrolling
// has no effect at this level.
void TCustomRVFormattedData::DoOnSelection(bool AllowScrolling) { ResetAniBackground(); }

// ---------------------------------------------------------------------------------------------
// Positions

void TCustomRVFormattedData::DrawItem2Item(Integer DrawItemNo, Integer DrawItemOffs, Integer& ItemNo,
                                           Integer& ItemOffs) {
  // A number outside the list, such as the -1 of an empty selection, becomes item -1 and keeps its
  // offset.
  if (DrawItemNo < 0 || DrawItemNo >= DrawItems.Count()) {
    ItemNo = -1;
    ItemOffs = DrawItemOffs;
    return;
  }
  const TRVDrawLineInfo* d = DrawItems[DrawItemNo];
  ItemNo = d->ItemNo;
  // Both text offsets count from 1, hence the - 1. For a piece that starts at character 11 of its
  // item, draw offset 3 is item offset 3 + 11 - 1 = 13. Items with a negative style pass their
  // offset through.
  ItemOffs = GetItem(ItemNo)->StyleNo >= 0 ? DrawItemOffs + d->Offs - 1 : DrawItemOffs;
}

void TCustomRVFormattedData::Item2DrawItem(Integer ItemNo, Integer ItemOffs, Integer& DrawItemNo,
                                           Integer& DrawItemOffs, TRVDrawItemPosition PosIfHidden) {
  // Set before the first exit, so each return that finds no place leaves -1 and 0.
  DrawItemNo = -1;
  DrawItemOffs = 0;
  if (ItemNo < 0 || ItemNo >= ItemCount()) return;
  // A hidden item that still has a draw item is handled like a displayed one; the search for a
  // neighbour is for items without one.
  if (IsItemNotDisplayed(ItemNo) && GetItem(ItemNo)->DrawItemNo < 0) {
    // The nearest displayed position on the preferred side, else on the other.
    const Integer above = GetPrevDisplayedItemNo(ItemNo), below = GetNextDisplayedItemNo(ItemNo);
    if (PosIfHidden == rvdpStrict) return;
    const bool useAbove = PosIfHidden == rvdpBetterAbove ? above >= 0 : below < 0;
    if (useAbove && above >= 0) {
      ItemNo = above;
      // The position moves to the near edge of the neighbour: the end of the item above, or the
      // start of the item below.
      ItemOffs = GetOffsAfterItem(above);
    } else if (below >= 0) {
      ItemNo = below;
      ItemOffs = GetOffsBeforeItem(below);
    } else {
      return;
    }
  }
  // An item remembers the number of its first draw item, and the further pieces of a wrapped text
  // follow it in the list. An item not formatted yet has no valid number.
  const Integer first = GetItem(ItemNo)->DrawItemNo;
  if (first < 0 || first >= DrawItems.Count()) return;
  const TRVDrawLineInfo* d = DrawItems[first];
  if (GetItem(ItemNo)->StyleNo < 0) {
    DrawItemNo = first;
    DrawItemOffs = ItemOffs - d->Offs;
    return;
  }
  // An empty text has no characters to search through, so its first draw item takes the position.
  if (GetItem(ItemNo)->ItemText.empty()) {
    DrawItemNo = first;
    DrawItemOffs = ItemOffs - d->Offs + 1;
    return;
  }
  // The draw item whose characters hold the offset; a position at the boundary of two belongs
  // to the first.
  Integer j = first + 1;
  // Take pieces of 10 characters starting at 1 and 11. Offset 11 stops at once, because the next
  // piece starts at 11 and the first ends at 1 + 10 = 11, so it becomes offset 11 of the first
  // piece. Offset 12 goes on to the second piece and becomes 12 - 11 + 1 = 2.
  for (; j < DrawItems.Count(); ++j) {
    const TRVDrawLineInfo* next = DrawItems[j];
    const TRVDrawLineInfo* prev = DrawItems[j - 1];
    if (next->ItemNo != ItemNo) break;
    if (next->Offs >= ItemOffs && prev->Offs + prev->TextLength >= ItemOffs) break;
  }
  DrawItemNo = j - 1;
  d = DrawItems[DrawItemNo];
  DrawItemOffs = ItemOffs - d->Offs + 1;
  // Getting here means the offset lies past the item's last piece, so j is the end of the list or
  // the first draw item after this item. If that one begins its own item, its start takes the
  // position; otherwise the end of the last piece does.
  if (ItemOffs > d->Offs + d->TextLength) {
    // Characters that a wrap left out (a space at the end of the line).
    if (j < DrawItems.Count() && DrawItems[j]->Offs <= 1) {
      DrawItemNo = j;
      DrawItemOffs = GetOffsBeforeDrawItem(j);
    } else {
      DrawItemOffs = GetOffsAfterDrawItem(DrawItemNo);
    }
  }
}

// For an item that is not displayed, this gives the draw item of a displayed neighbour, the one
// below being preferred. The number found therefore need not belong to ItemNo.
void TCustomRVFormattedData::Item2FirstDrawItem(Integer ItemNo, Integer& DrawItemNo) {
  Integer offs;
  if (ItemNo < 0 || ItemNo >= ItemCount()) {
    DrawItemNo = -1;
    return;
  }
  Item2DrawItem(ItemNo, GetOffsBeforeItem(ItemNo), DrawItemNo, offs, rvdpBetterBelow);
}

void TCustomRVFormattedData::Item2LastDrawItem(Integer ItemNo, Integer& DrawItemNo) {
  Integer offs;
  if (ItemNo < 0 || ItemNo >= ItemCount()) {
    DrawItemNo = -1;
    return;
  }
  // The preference is below here as well, so a hidden item gets the same draw item from this
  // method as from Item2FirstDrawItem.
  Item2DrawItem(ItemNo, GetOffsAfterItem(ItemNo), DrawItemNo, offs, rvdpBetterBelow);
}

// Moves a position from the end of one piece to the start of the next piece of the same item, if
// the two touch. With pieces of 10 characters at 1 and 11, offset 11 of the first becomes offset 1
// of the second. If the wrap left a character out, so that the first piece ends at 10, the
// position stays.
void TCustomRVFormattedData::ShiftPosToTheNewLine(Integer& DItemNo, Integer& DOffs) {
  if (DItemNo < 0 || DItemNo + 1 >= DrawItems.Count()) return;
  const TRVDrawLineInfo* d = DrawItems[DItemNo];
  const TRVDrawLineInfo* next = DrawItems[DItemNo + 1];
  if (next->ItemNo != d->ItemNo || DOffs < GetOffsAfterDrawItem(DItemNo) || d->Offs + d->TextLength != next->Offs)
    return;
  ++DItemNo;
  DOffs = GetOffsBeforeDrawItem(DItemNo);
}

// Gives the number of the piece of an item that holds an offset, counted from 0, or -1 if the item
// has no draw item.
Integer TCustomRVFormattedData::GetItemPart(Integer ItemNo, Integer OffsetInItem, bool PreferPartAfter) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return -1;
  Integer d, offs;
  Item2DrawItem(ItemNo, OffsetInItem, d, offs, rvdpStrict);
  const Integer first = GetItem(ItemNo)->DrawItemNo;
  if (d < 0 || first < 0 || d < first || DrawItems[d]->ItemNo != ItemNo) return -1;
  // An offset on a boundary belongs to the earlier piece. With pieces starting at 1 and 11, offset
  // 11 is in part 0, and PreferPartAfter makes it part 1.
  if (PreferPartAfter && d + 1 < DrawItems.Count() && DrawItems[d + 1]->ItemNo == ItemNo &&
      DrawItems[d + 1]->Offs == OffsetInItem)
    ++d;
  return d - first;
}

// Widens a range of item positions to whole lines of draw items. Both results are -1 if either end
// has no place in the layout.
void TCustomRVFormattedData::ExpandToLines(Integer ItemNo1, Integer Offs1, Integer ItemNo2, Integer Offs2,
                                           Integer& DItemNo1, Integer& DItemNo2) {
  Integer offs;
  Item2DrawItem(ItemNo1, Offs1, DItemNo1, offs, rvdpBetterBelow);
  // A range that starts exactly where a line begins must not take in the line above, which is
  // where Item2DrawItem puts a boundary position.
  if (DItemNo1 >= 0 && DItemNo1 + 1 < DrawItems.Count() && DrawItems[DItemNo1 + 1]->ItemNo == ItemNo1 &&
      DrawItems[DItemNo1 + 1]->Offs == Offs1)
    ++DItemNo1;
  Item2DrawItem(ItemNo2, Offs2, DItemNo2, offs, rvdpBetterAbove);
  if (DItemNo1 < 0 || DItemNo2 < 0) {
    DItemNo1 = DItemNo2 = -1;
    return;
  }
  while (DItemNo1 > 0 && !DrawItems[DItemNo1]->FromNewLine) --DItemNo1;
  while (DItemNo2 + 1 < DrawItems.Count() && !DrawItems[DItemNo2 + 1]->FromNewLine) ++DItemNo2;
  // A list marker at the front of the first line is left out, unless it is the only draw item in
  // the range.
  if (DItemNo1 < DItemNo2 && GetItem(DrawItems[DItemNo1]->ItemNo)->StyleNo == -11) ++DItemNo1;
}

// ---------------------------------------------------------------------------------------------
// Displayed items

namespace {
bool ShowsHiddenText(TCustomRVData* Data) { return Data->GetOptions().Contains(rvoShowHiddenText); }
}  // namespace

bool TCustomRVFormattedData::IsItemNotDisplayed(Integer ItemNo) {
  return !ShowsHiddenText(this) && IsHiddenItem(ItemNo);
}

// Works from the item alone, for when its number is not at hand: a text item is hidden by its
// style, another item by its rvepHidden property. Without a style object, text counts as
// displayed.
bool TCustomRVFormattedData::IsItemInfoNotDisplayed(TCustomRVItemInfo* Item) {
  if (ShowsHiddenText(this)) return false;
  if (Item->StyleNo >= 0) {
    TRVStyle* style = GetRVStyle();
    return style && style->TextStyles()->GetItem(GetActualStyle(Item))->Options().Contains(rvteoHidden);
  }
  Integer hidden = 0;
  return Item->GetExtraIntProperty(rvepHidden, hidden) && hidden != 0;
}

// Looks from ItemNo up to the next item that starts a line by its own flag, and answers true if
// nothing in between is displayed.
bool TCustomRVFormattedData::IsLineSectionNotDisplayed(Integer ItemNo) {
  for (Integer i = ItemNo; i < ItemCount(); ++i) {
    if (i > ItemNo && IsFromNewLine(i)) break;
    if (!IsItemNotDisplayed(i)) return false;
  }
  return true;
}

namespace {

// Whether an item starts a paragraph (or a line) as displayed. Flag is the plain document's
// answer for an item.
template <typename Data, typename Flag>
bool DisplayedStart(Data* D, Integer ItemNo, Flag flag) {
  // Hidden text not shown past the first test: the items' own hidden state decides.
  if (ShowsHiddenText(D) || flag(ItemNo) || D->IsHiddenItem(ItemNo)) return flag(ItemNo);
  // Past this line the item is displayed, does not start anything by itself, and has a hidden item
  // right before it.
  if (ItemNo == 0 || !D->IsHiddenItem(ItemNo - 1)) return false;
  // Hidden items stand before it: it takes the start of the first of them.
  const Integer prev = D->GetPrevDisplayedItemNo(ItemNo);
  // With nothing displayed before it, the item is the first one seen and so starts the paragraph
  // and the line.
  if (prev < 0) return true;
  // An item of full width leaves no room beside it, so what follows begins anew.
  if (D->GetItem(prev)->GetBoolValue(rvbpFullWidth)) return true;
  // The hidden run begins right after prev. If item 4 is displayed, 5 and 6 are hidden and 5
  // starts a paragraph, then item 7 starts it on screen. If 6 starts it and 5 does not, item 7 is
  // no start.
  return flag(prev + 1);
}

}  // namespace

bool TCustomRVFormattedData::IsDisplayedParaStart(Integer ItemNo) {
  return DisplayedStart(this, ItemNo, [this](Integer i) { return IsParaStart(i); });
}

bool TCustomRVFormattedData::IsDisplayedFromNewLine(Integer ItemNo) {
  return DisplayedStart(this, ItemNo, [this](Integer i) { return IsFromNewLine(i); });
}

// No displayed item after this one counts as yes, so the last displayed item also ends its
// paragraph; the line version below does the same.
bool TCustomRVFormattedData::IsNextDisplayedParaStart(Integer ItemNo) {
  const Integer next = GetNextDisplayedItemNo(ItemNo);
  return next < 0 || IsDisplayedParaStart(next);
}

bool TCustomRVFormattedData::IsNextDisplayedFromNewLine(Integer ItemNo) {
  const Integer next = GetNextDisplayedItemNo(ItemNo);
  return next < 0 || IsDisplayedFromNewLine(next);
}

Integer TCustomRVFormattedData::GetDisplayedParaStartItemNo(Integer ItemNo, TRVDisplayedParaWalks* Walks) {
  // A walk that reaches the item asked before it has that item's answer.
  const Integer floor = Walks && Walks->StartAsked >= 0 && ItemNo >= Walks->StartAsked ? Walks->StartAsked : -1;
  // If item 50 was asked before and its paragraph starts at 42, asking for 53 checks 53, 52 and
  // 51, stops at 50 and answers 42. The memo helps when questions come in rising order; a smaller
  // number walks the whole way. It must not outlive a change to the items or to what is displayed.
  Integer i = ItemNo;
  while (i > 0 && i > floor && !IsDisplayedParaStart(i)) --i;
  const Integer start = i == floor ? Walks->StartFound : i;
  if (Walks) {
    Walks->StartAsked = ItemNo;
    Walks->StartFound = start;
  }
  return start;
}

Integer TCustomRVFormattedData::GetDisplayedLineStartItemNo(Integer ItemNo) {
  while (ItemNo > 0 && !IsDisplayedFromNewLine(ItemNo)) --ItemNo;
  return ItemNo;
}

Integer TCustomRVFormattedData::GetDisplayedItemParaNo(Integer ItemNo, TRVDisplayedParaWalks* Walks) {
  // Asked for every line of every cell: each item's hidden state is looked up once on the way back.
  const bool showsHidden = ShowsHiddenText(this);
  // A hidden item answers with its own paragraph and returns before the memo is written, so a
  // remembered item is a displayed one.
  if (!showsHidden && IsHiddenItem(ItemNo)) return GetItem(ItemNo)->ParaNo;
  // A walk that reaches the (displayed) item asked before it has that item's answer.
  const Integer floor = Walks && Walks->ParaNoAsked >= 0 && ItemNo >= Walks->ParaNoAsked ? Walks->ParaNoAsked : -1;
  // A value of -1 means no start was found on the way back; the item's own paragraph is then used.
  Integer from = -1;
  bool reached = false;
  // When hidden text is shown, the displayed starts are the plain paragraph starts, so the hidden
  // state need not be looked up at all.
  if (showsHidden) {
    for (Integer i = ItemNo; i >= 0; --i) {
      if (i == floor) {
        reached = true;
        break;
      }
      if (IsParaStart(i)) {
        from = i;
        break;
      }
    }
  } else {
    bool hidden = false;
    for (Integer i = ItemNo; i >= 0; --i) {
      if (i == floor) {
        reached = true;
        break;
      }
      // (A paragraph start answers before the item before it is looked at: in a long document
      // that item lies elsewhere in memory.)
      if (!hidden && IsParaStart(i)) {
        from = i;
        break;
      }
      // The state found for item i - 1 becomes the state of the current item in the next round,
      // which is how each item is looked up once. ItemNo itself is known to be displayed here, so
      // the loop starts with hidden as false.
      const bool prevHidden = i > 0 && IsHiddenItem(i - 1);
      // A displayed item that is no paragraph start of its own starts its displayed paragraph only
      // through hidden items right before it.
      if (!hidden && prevHidden && IsDisplayedParaStart(i)) {
        from = i;
        break;
      }
      hidden = prevHidden;
    }
  }
  if (reached) from = Walks->ParaNoFrom;
  // What is remembered is the item at which the paragraph starts, not its ParaNo, which is read
  // afresh on return. A remembered -1 means that no start was found.
  if (Walks) {
    Walks->ParaNoAsked = ItemNo;
    Walks->ParaNoFrom = from;
  }
  return GetItem(from >= 0 ? from : ItemNo)->ParaNo;
}

Integer TCustomRVFormattedData::GetDisplayedParaNoOrCurrent(Integer ItemNo, Integer CurrentParaNo) {
  // Only an item that starts its displayed paragraph (itself, or through the hidden items right
  // before it) changes the paragraph in force.
  if (IsItemNotDisplayed(ItemNo) || IsDisplayedParaStart(ItemNo)) return GetItem(ItemNo)->ParaNo;
  // For a caller that goes through the items in order and carries the paragraph along, so no walk
  // back is needed.
  return CurrentParaNo;
}

// Starting from -1 makes item 0 the first candidate. The result is -1 if no item is displayed.
Integer TCustomRVFormattedData::GetFirstDisplayedItemNo() { return GetNextDisplayedItemNo(-1); }

Integer TCustomRVFormattedData::GetLastDisplayedItemNo() { return GetPrevDisplayedItemNo(ItemCount()); }

Integer TCustomRVFormattedData::GetPrevDisplayedItemNo(Integer ItemNo) {
  // ItemNo itself is not a candidate, and a number past the end is brought back to the item count,
  // so the search starts at the last item.
  for (Integer i = std::min(ItemNo, ItemCount()) - 1; i >= 0; --i)
    if (!IsItemNotDisplayed(i)) return i;
  return -1;
}

Integer TCustomRVFormattedData::GetNextDisplayedItemNo(Integer ItemNo) {
  for (Integer i = std::max(ItemNo, -1) + 1; i < ItemCount(); ++i)
    if (!IsItemNotDisplayed(i)) return i;
  return -1;
}

// Widens a range to whole paragraphs as displayed. Hidden items do not stop it on either side, so
// hidden items after the last paragraph are taken in up to the next displayed start. The walk to
// the front stops at item 0 even if that one is hidden.
void TCustomRVFormattedData::ExpandToDisplayedPara(Integer First, Integer Last, Integer& NewFirst,
                                                   Integer& NewLast) {
  NewFirst = First;
  while (NewFirst > 0 && (IsItemNotDisplayed(NewFirst) || !IsDisplayedParaStart(NewFirst))) --NewFirst;
  NewLast = Last;
  while (NewLast + 1 < ItemCount() && (IsItemNotDisplayed(NewLast + 1) || !IsDisplayedParaStart(NewLast + 1)))
    ++NewLast;
}

// As ExpandToDisplayedPara, but stopping at displayed line starts, so the range found can be
// shorter.
void TCustomRVFormattedData::ExpandToDisplayedLines(Integer First, Integer Last, Integer& NewFirst,
                                                    Integer& NewLast) {
  NewFirst = First;
  while (NewFirst > 0 && (IsItemNotDisplayed(NewFirst) || !IsDisplayedFromNewLine(NewFirst))) --NewFirst;
  NewLast = Last;
  while (NewLast + 1 < ItemCount() && (IsItemNotDisplayed(NewLast + 1) || !IsDisplayedFromNewLine(NewLast + 1)))
    ++NewLast;
}

bool TCustomRVFormattedData::AreSpecialCharactersShown() {
  // The state flag wins over the option, so the marks can be suppressed without changing the
  // document's options.
  return GetOptions().Contains(rvoShowSpecialCharacters) && !State.Contains(rvstNoSpecialCharacters);
}

// ---------------------------------------------------------------------------------------------
// The formatting stream

void TCustomRVFormattedData::SaveFormattingToStream(TStream& Stream) {
  // The selection of the document being worked in is kept as item positions while this
  // document's is moved to its start, and put back whatever happens to the writing.
  TCustomRVFormattedData* source = nullptr;
  Integer startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
  // For an empty document source stays null, which makes restore below do nothing.
  if (ItemCount() > 0) {
    TCustomRVData* top = GetAbsoluteRootData()->GetTopLevelChosenRVData();
    source = dynamic_cast<TCustomRVFormattedData*>(top ? top->GetSourceRVData() : nullptr);
    // If no data is chosen inside the document, or the source is not formatted, this document's
    // own selection is the one saved.
    if (!source) source = this;
    // Not normalised, so a selection made backwards is put back with its ends in the same order.
    source->GetSelectionBoundsEx(startNo, startOffs, endNo, endOffs, false);
    const Integer start = GetOffsBeforeItem(0);
    SetSelectionBounds(0, start, 0, start);
  }
  auto restore = [&] {
    if (!source) return;
    // The selection is set on what Edit() returns, and that may be no formatted document; it is
    // then not restored.
    if (auto* target = dynamic_cast<TCustomRVFormattedData*>(source->Edit()))
      target->SetSelectionBounds(startNo, startOffs, endNo, endOffs);
  };
  try {
    std::string header;
    // Four 32-bit little-endian numbers, 16 bytes in all. LoadFormattingFromStream reads them in
    // this order, so the two methods have to change together.
    for (Integer v : {LastItemFormatted, DocumentWidth, DocumentHeight, TextWidth})
      AppendLE32(header, static_cast<uint32_t>(v));
    Stream.WriteBuffer(header.data(), static_cast<Integer>(header.size()));
    DrawItems.SaveToStream(Stream, Items());
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TCustomRVFormattedData::LoadFormattingFromStream(TStream& Stream) {
  // The remembered minimum widths belong to the layout being replaced, so they are dropped before
  // the new one is read.
  if (TRVMinDocWidthMemo* memo = MinDocWidthMemo()) memo->Reset();
  uint8_t header[16];
  if (Stream.Read(header, 16) != 16)
    throw EReadError(UnicodeString(RTLConsts::SReadError) + u": the layout header is missing");
  // The draw items are read before the four numbers are assigned, so if reading them throws, the
  // old sizes and LastItemFormatted stay as they were.
  DrawItems.LoadFromStream(Stream, Items());
  LastItemFormatted = static_cast<Integer>(ReadLE32(header));
  DocumentWidth = static_cast<Integer>(ReadLE32(header + 4));
  DocumentHeight = static_cast<Integer>(ReadLE32(header + 8));
  TextWidth = static_cast<Integer>(ReadLE32(header + 12));
}

// ---------------------------------------------------------------------------------------------
// Answers of a document that nothing else tells

void TCustomRVFormattedData::NotifyLayoutHostBeforeFormat() {
  // Nested data is formatted as part of its root, so only data flagged as a root tells the host.
  if (!GetFlags().Contains(rvflRoot)) return;
  if (IRVVudizOderEzuvInterface* host = GetVudizOderEzuvInterface()) host->BeforeFormat();
}

// Printing is taken from the data's own flags; the other states mirror the arguments.
TRVDocWidthChangeStates TCustomRVFormattedData::GetDocWidthChangeStates(bool NoCaching, bool Reformatting,
                                                                        bool UseFormatCanvas, bool ThisLevelOnly) {
  TRVDocWidthChangeStates states;
  if (GetFlags().Contains(rvflPrinting)) states.Include(rvdwcsPrinting);
  if (NoCaching) states.Include(rvdwcsNoCaching);
  if (Reformatting) states.Include(rvdwcsReformatting);
  if (UseFormatCanvas) states.Include(rvdwcsUseFormatCanvas);
  if (ThisLevelOnly) states.Include(rvdwcsThisLevelOnly);
  return states;
}

// The screen resolution comes from the style, or from the system when there is none. The device
// gets the document's resolution, the same in both directions.
void TCustomRVFormattedData::FillScreenAndDevice(TRVScreenAndDevice& SaD) {
  TRVStyle* style = GetRVStyle();
  const Integer screen = style ? style->UnitsPixelsPerInch() : RVGetScreenPPI(nullptr);
  const Integer document = GetPixelsPerInch();
  SaD.ppixScreen = SaD.ppiyScreen = screen;
  SaD.ppixDevice = SaD.ppiyDevice = SaD.ppiDocument = document;
}

bool TCustomRVFormattedData::GetAbortedFirstParaList(Integer& ListNo, Integer& Level) {
  ListNo = -1;
  Level = -1;
  return false;
}

void TCustomRVFormattedData::DestroyFontInfoCache(TRVFontInfoCache*& Cache) {
  // Only the data that owns the cache deletes it. A cache borrowed from the root through
  // GetFontInfoCache passes through here untouched, and the caller's pointer keeps its value.
  if (!Cache || Cache->Owner() != this) return;
  delete Cache;
  Cache = nullptr;
}

TRVFontInfoCache* TCustomRVFormattedData::GetFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas,
                                                           TCustomRVFormattedData* RVData) {
  auto* root = RVFDataAsFormatted(GetRootData());
  // Asks the root, and gives null when this is the root itself or the root is not formatted. The
  // comparison with this keeps the root from calling itself.
  return root && root != this ? root->GetFontInfoCache(ACanvas, AFormatCanvas, RVData) : nullptr;
}

TCanvas* TCustomRVFormattedData::GetFormatCanvasEx(TCanvas* DefCanvas) {
  auto* root = RVFDataAsFormatted(GetRootData());
  return root && root != this ? root->GetFormatCanvasEx(DefCanvas) : DefCanvas;
}

TCanvas* TCustomRVFormattedData::GetFormatCanvas() {
  auto* root = RVFDataAsFormatted(GetRootData());
  // The default canvas is this document's own, while the root decides whether another one replaces
  // it.
  return (root ? root : this)->GetFormatCanvasEx(GetCanvas());
}

// Passes on NoCaching and AbsRotation; the other arguments of Format_ are fixed here, and the
// canvas is the one GetFormatCanvas() picks.
void TCustomRVFormattedData::Format(bool NoCaching, bool AbsRotation) {
  Format_(false, true, false, 0, GetFormatCanvas(), false, NoCaching, false, false, AbsRotation);
}

// X and Y go in as screen coordinates and come out as client ones. A host interface, if there is
// one, does the conversion; without it and without a control they stay unchanged.
void TCustomRVFormattedData::GetMouseClientCoords(TControl* Control, Integer& X, Integer& Y) {
  if (IRVVudizOderEzuvInterface* host = GetVudizOderEzuvInterface()) {
    host->GetMouseClientCoords(Control, X, Y);
    return;
  }
  if (!Control) return;
  TPoint p = Control->ScreenToClient(TPoint(X, Y));
  X = p.X;
  Y = p.Y;
}

void TCustomRVFormattedData::GetOrigin(Integer& ALeft, Integer& ATop) {
  ALeft = 0;
  ATop = 0;
}

void TCustomRVFormattedData::GetOriginEx(Integer& ALeft, Integer& ATop) {
  ALeft = 0;
  ATop = 0;
}

void TCustomRVFormattedData::GetPrerotatedSize(Integer& W, Integer& H) {
  W = GetWidth();
  H = GetHeight();
}

TPoint TCustomRVFormattedData::ClientToScreen(const TPoint& P) {
  TControl* control = GetParentControl();
  return control ? control->ClientToScreen(P) : P;
}

TPoint TCustomRVFormattedData::ScreenToClient(const TPoint& P) {
  TControl* control = GetParentControl();
  return control ? control->ScreenToClient(P) : P;
}

TTextLayout TCustomRVFormattedData::GetVerticalAlign() { return tlTop; }

void TCustomRVFormattedData::SetCursor(TCursor Cursor) {
  if (TControl* control = GetParentControl()) control->SetCursor(Cursor);
}

// Picks the kind of draw item by how much the line layout needs to store. Floating items come
// first, whatever the paragraph is, and without a paragraph style the plain class is enough.
TClass TCustomRVFormattedData::GetStandardDrawLineInfoClass(TCustomRVItemInfo* Item, TParaInfo* ParaStyle) {
  if (Item && Item->GetBoolValue(rvbpFloating)) return TRVFloatingDrawLineInfo::StaticClass();
  if (!ParaStyle) return TRVDrawLineInfo::StaticClass();
  switch (ParaStyle->LineSpacingType()) {
    case rvlsPercent:
    case rvlsSpaceBetween: {
      // Single spacing is 100 for the percent type and 0 for the space between type. A
      // left-aligned paragraph at 100 percent gets the plain class, a justified one or a list
      // marker the justify class, and 150 percent the simple line height class whatever the
      // alignment.
      const bool single = ParaStyle->LineSpacingType() == rvlsPercent ? ParaStyle->LineSpacing() == 100
                                                                        : ParaStyle->LineSpacing() == 0;
      if (!single) return TRVSimpleLineHeightDrawLineInfo::StaticClass();
      const bool justified = ParaStyle->Alignment() == rvaJustify || ParaStyle->Alignment() == rvaDistribute;
      return justified || (Item && Item->StyleNo == -11) ? TRVJustifyDrawLineInfo::StaticClass()
                                                         : TRVDrawLineInfo::StaticClass();
    }
    default:
      return TRVComplexLineHeightDrawLineInfo::StaticClass();
  }
}

// ---------------------------------------------------------------------------------------------
// Questions the absolute root answers

void TCustomRVFormattedData::LiveSpellCurrentItem() {
  // This and the methods after it reach the root's override through AbsoluteRootFormatted(). On
  // the root itself that gives null, so the base version does nothing, or answers false, cpeNone
  // or null.
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->LiveSpellCurrentItem();
}

bool TCustomRVFormattedData::AllowAnimation() {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  return root && root->AllowAnimation();
}

void TCustomRVFormattedData::InsertAnimator(TRVAnimator*& Animator) {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->InsertAnimator(Animator);
}

void TCustomRVFormattedData::ResetAniBackground() {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->ResetAniBackground();
}

bool TCustomRVFormattedData::IsAssignedRVRightClick() {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  return root && root->IsAssignedRVRightClick();
}

bool TCustomRVFormattedData::IsAssignedRVDblClick() {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  return root && root->IsAssignedRVDblClick();
}

void TCustomRVFormattedData::DoGetItemCursor(TCustomRVData* RVData, Integer ItemNo, TCursor& Cursor) {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->DoGetItemCursor(RVData, ItemNo, Cursor);
}

void TCustomRVFormattedData::DoCurrentTextStyleConversion(Integer& StyleNo, Integer ParaStyleNo, Integer ItemNo,
                                                          Integer UserData, bool ToWholeParagraphs) {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted())
    root->DoCurrentTextStyleConversion(StyleNo, ParaStyleNo, ItemNo, UserData, ToWholeParagraphs);
}

TCPEventKind TCustomRVFormattedData::GetCPEventKind() {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  return root ? root->GetCPEventKind() : cpeNone;
}

TCanvas* TCustomRVFormattedData::GetCanvas() {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  // Null without a formatted root above this data, so callers have to expect no canvas.
  return root ? root->GetCanvas() : nullptr;
}

void TCustomRVFormattedData::DoRVRightClick(const TRVUnicodeString& ClickedWord, Integer StyleNo, Integer X,
                                            Integer Y) {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->DoRVRightClick(ClickedWord, StyleNo, X, Y);
}

void TCustomRVFormattedData::DoRVDblClick(const TRVUnicodeString& ClickedWord, Integer StyleNo) {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->DoRVDblClick(ClickedWord, StyleNo);
}

void TCustomRVFormattedData::DoSelect() {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->DoSelect();
}

void TCustomRVFormattedData::SetControlHint(const UnicodeString& Hint) {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->SetControlHint(Hint);
}

// ---------------------------------------------------------------------------------------------
// Sizes of a document whose text may be vertical, and vertical places of draw items: a document
// draws its lines where they are stored unless a descendant reverses their order.

Integer TCustomRVFormattedData::GetWidthRot() { return IsVerticalText() ? GetHeight() : GetWidth(); }
Integer TCustomRVFormattedData::GetHeightRot() { return IsVerticalText() ? GetWidth() : GetHeight(); }
// Vertical text swaps the two directions, so the width available to lines is the height of the
// area.
Integer TCustomRVFormattedData::GetAreaWidthRot() { return IsVerticalText() ? GetAreaHeight() : GetAreaWidth(); }
Integer TCustomRVFormattedData::GetFullDocumentHeight() { return DocumentHeight; }
Integer TCustomRVFormattedData::GetTransformedY(Integer Y, Integer, Integer) { return Y; }
// No range check is made: the draw item number has to be valid.
Integer TCustomRVFormattedData::GetTransformedDItemTop(Integer DrawItemNo) { return DrawItems[DrawItemNo]->Top; }
Integer TCustomRVFormattedData::GetTransformedDItemObjectTop(Integer DrawItemNo) {
  return DrawItems[DrawItemNo]->GetObjectTop();
}
bool TCustomRVFormattedData::IsLineOrderReversed() { return false; }

// ---------------------------------------------------------------------------------------------
// Formatting, painting, hit testing, mouse, dragging, search and scrolling: their own units
// fill these in.

// ---------------------------------------------------------------------------------------------
// What the document model asks of a formatted document's draw items. Installed when this unit is
// part of the program, which it is wherever a formatted document can exist.

namespace {

bool GetDrawItemSize(TCustomRVData* RVData, Integer DrawItemNo, Integer& Width, Integer& Height) {
  auto* data = dynamic_cast<TCustomRVFormattedData*>(RVData);
  // On false, Width and Height are left as the caller set them.
  if (!data || DrawItemNo < 0 || DrawItemNo >= data->DrawItems.Count()) return false;
  const TRVDrawLineInfo* d = data->DrawItems[DrawItemNo];
  Width = d->Width;
  Height = d->Height;
  return true;
}

// The constant exists for its initializer, which sets the three hooks while the program's static
// objects are set up; its value is not used.
[[maybe_unused]] const bool GDrawItemSizeHookInstalled = [] {
  RVGetDrawItemSizeHook = GetDrawItemSize;
  RVDrawItemOfDataHook = [](TCustomRVData* RVData, Integer DrawItemNo) -> TRVDrawLineInfo* {
    auto* data = dynamic_cast<TCustomRVFormattedData*>(RVData);
    return data && DrawItemNo >= 0 && DrawItemNo < data->DrawItems.Count() ? data->DrawItems[DrawItemNo] : nullptr;
  };
  // A list marker printed on a page takes its offset from its draw item there, as on screen.
  RVGetPrintMarkerOffsetHook = [](TCustomRVData* RVData, Integer DrawItemNo, Integer& MarkerOffset) {
    TRVDrawLineInfo* dli = RVDrawItemOfDataHook(RVData, DrawItemNo);
    // The marker hook is looked up when a marker is printed, not when this one is installed, so it
    // may be set later. Without it, or without a draw item, the answer is false.
    return dli && RVGetMarkerOffsetHook && RVGetMarkerOffsetHook(dli, MarkerOffset);
  };
  return true;
}();

}  // namespace
