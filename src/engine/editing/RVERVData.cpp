/*
 * Keeps the editing state of a document and supplies the parts that edits are built from: opening
 * undo steps, recording style changes and telling where the caret is. Opening a step points
 * UndoDest at the undo or redo list, GetUndoList turns that into a list or nullptr, and the style
 * primitives append their record there before they change the item. Undoing such a record calls
 * the same primitive again, so the opposite record lands in whichever list is the destination
 * then. The caret is held as a draw item and an index into CharEnds, and is converted to an item
 * and offset when asked for.
 */
#include "RVERVData.h"

#include <algorithm>

#include "Graphics.h"
#include "RVErrors.h"
#include "RVEventHandlers.h"
#include "RVItem.h"
#include "RVDragDrop.h"
#include "RVParaInfo.h"
#include "RVResize.h"
#include "RVScroll.h"
#include "RVStyle.h"
#include "VazeVeda.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVCharPos, TCollectionItem, TCollection*)
RV_IMPLEMENT_CLASS(TRVCharPosCollection, TCollection)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVEditRVData, RUrozEzadRVData, TRVScroller*)

Integer RVCaretWidth = 0;
Byte RVCaretMode = 0;
Integer RVCaretExtraHeight = 0;
Integer RVMinCaretHeight = 0;
Integer RVMaxCaretHeight = 1000;
Byte RVCaretAlignment = 0;
bool RVMeasureStandardCaret = false;
bool RVResizeKeepsAspectRatio = true;
bool RVEnterKeepsEmptyListItems = false;

namespace {
// The window timer of the custom caret.
constexpr uintptr_t CustomCaretTimerID = 3;
}  // namespace

void RVInvalidateWithCellEditors(TCustomRVFormattedData& Root) {
  if (auto* viewer = dynamic_cast<TCustomVazeVeda*>(Root.GetParentControl()))
    viewer->InvalidateAll();
  else
    Root.Invalidate();
}

void TRVCharPos::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVCharPos*>(Source)) {
    X = src->X;
    DrawItemNo = src->DrawItemNo;
    Offset = src->Offset;
  }
}

// ---------------------------------------------------------------------------------------------
// Life cycle

TRVEditRVData::TRVEditRVData(TRVScroller* AVazeVeda)
    : RUrozEzadRVData(AVazeVeda),
      FRootEditEvents(std::make_unique<TRVEditRootEvents>()),
      FRootEditProperties(std::make_unique<TRVEditRootProperties>()),
      CharEnds(std::make_unique<TRVCharPosCollection>()) {
  // Records reach the root through their list. A document whose absolute root is another
  // editor's data (a cell editor's) binds its lists to that root once it knows it.
  auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
  // Both lists get the same root pointer, which is null when the absolute root is not formatted
  // data.
  UndoList = std::make_unique<TRVUndoList>(root);
  RedoList = std::make_unique<TRVRedoList>(root);
  TabNavigation = rvtnNone;
}

TRVEditRVData::~TRVEditRVData() {
  // With both pointers null, Clear skips the lists and GetUndoList answers nullptr whatever
  // UndoDest holds, so nothing done while clearing is recorded.
  UndoList.reset();
  RedoList.reset();
  // The editing document's own clearing, while its overrides still answer (the lists are gone).
  try {
    // An exception that left the destructor would end the program, so whatever Clear raises is
    // dropped.
    Clear();
  } catch (...) {
  }
  CharEnds.reset();
}

// The cast gives nullptr both without a control and for a control that does not implement the
// interface, so callers test the answer.
IRVEditorControl* TRVEditRVData::GetEditorControl() { return dynamic_cast<IRVEditorControl*>(FVazeVeda); }

// Each editing data creates its own objects, but those of the absolute root are the ones used. Its
// own serve as the fallback when the root is not editing data.
TRVEditRootEvents* TRVEditRVData::RootEditEvents() {
  auto* root = dynamic_cast<TRVEditRVData*>(GetAbsoluteRootData());
  return (root ? root : this)->FRootEditEvents.get();
}

TRVEditRootProperties* TRVEditRVData::RootEditProperties() {
  auto* root = dynamic_cast<TRVEditRVData*>(GetAbsoluteRootData());
  return (root ? root : this)->FRootEditProperties.get();
}

void TRVEditRVData::Clear() {
  FPrevTextStyleNo = 0;
  // While the editor is being destroyed nobody is to hear of style changes.
  const bool destroying =
      FVazeVeda && FVazeVeda->ComponentState().Contains(TComponentStateFlag::csDestroying);
  if (!destroying) {
    // The current styles are set to 0 on both sides of the inherited clearing, so they start at 0
    // there and are put back to 0 whatever it did to them.
    SetCurTextStyleNo(0);
    SetCurParaStyleNo(0);
  }
  RUrozEzadRVData::Clear();
  if (IRVEditorControl* editor = GetEditorControl()) editor->SetModified(false);
  // The null tests serve the destructor, which frees the lists before it calls Clear. Old records
  // name items by index, which means nothing once the document is empty.
  if (UndoList) UndoList->Clear();
  if (RedoList) RedoList->Clear();
  if (!destroying) {
    SetCurTextStyleNo(0);
    SetCurParaStyleNo(0);
  }
  State.Include(rvstEditorUnformatted);
}

void TRVEditRVData::ClearTemporal() {
  if (CharEnds) CharEnds->Clear();
  // Both numbers are indexes, into the draw items and into CharEnds, so they are reset together
  // with the stops just removed.
  CaretDrawItemNo = -1;
  CaretOffs = -1;
  DestroyResizer();
  FCurTag.clear();
  FCurTagStyleNo = -1;
  State.Exclude(rvstDoNotClearCurTag);
  DeactivateCustomCaretTimer();
  DestroyCustomCaretBack();
  // The x is kept by the absolute root, so a reset from a cell editor's data would wipe the root's
  // value; these two states keep it.
  if (!State.Contains(rvstPreserveSoftPageBreaks) && !GetAbsoluteRootData()->State.Contains(rvstCreatingInplace))
    ResetUpDownMovingX();
  RUrozEzadRVData::ClearTemporal();
}

void TRVEditRVData::StartPartialFormatting() { DestroyResizer(); }

void TRVEditRVData::DeactivateCustomCaretTimer() {
  // The flag goes down only together with KillTimer; without a window it stays as it was.
  if (!FCustomCaretActive || !FVazeVeda || !FVazeVeda->HandleAllocated()) return;
  KillTimer(FVazeVeda->WindowHandle(), CustomCaretTimerID);
  FCustomCaretActive = false;
}

void TRVEditRVData::DestroyCustomCaretBack() { FCustomCaretBack.reset(); }

// ---------------------------------------------------------------------------------------------
// Undo steps

TRVUndoList* TRVEditRVData::GetUndoList() {
  switch (UndoDest) {
    case udUndo:
      // A Limit of 0 turns undo recording off: the primitives still change the document but make
      // no record.
      return UndoList && UndoList->Limit() != 0 ? UndoList.get() : nullptr;
    case udRedo:
      return RedoList.get();
    default:
      return nullptr;
  }
}

// On success UndoDest stays at Dest, so the records that follow join the new step. A null list, a
// refusal by BeginItem or an exception puts it at udNone. The caret's item and offset are stored
// with the step.
bool TRVEditRVData::BeginListItem(TRVUndoList* List, TRVUndoDest Dest, TRVUndoType UndoType,
                                  const TRVUnicodeString& Caption) {
  UndoDest = Dest;
  bool accepted = false;
  try {
    const Integer itemNo = GetCurItemNo();
    const Integer offs = GetOffsetInCurItem();
    accepted = List && List->BeginItem(UndoType, Caption, itemNo, offs);
  } catch (...) {
    UndoDest = udNone;
    throw;
  }
  if (!accepted) UndoDest = udNone;
  return accepted;
}

void TRVEditRVData::BeginUndoSequence(TRVUndoType UndoType, bool AllowFinalize) {
  BeginNamedUndoSequence(UndoType, u"", AllowFinalize);
}

void TRVEditRVData::BeginNamedUndoSequence(TRVUndoType UndoType, const TRVUnicodeString& Caption,
                                           bool AllowFinalize) {
  if (AllowFinalize) FinalizeUndoGroup();
  // The answer can be ignored: a refused step has left UndoDest at udNone, and primitives that ask
  // GetUndoList then record nothing.
  BeginListItem(UndoList.get(), udUndo, UndoType, Caption);
}

void TRVEditRVData::BeginRedoSequence(TRVUndoType UndoType, const TRVUnicodeString& Caption) {
  BeginListItem(RedoList.get(), udRedo, UndoType, Caption);
}

void TRVEditRVData::AddModifyItemUndo(std::unique_ptr<TRVUndoItemNoInfo> Info) {
  // Info is owned by this call, so when no list records it is freed here with everything it owns.
  if (TRVUndoList* list = GetUndoList()) list->AddInfo(std::move(Info));
}

void TRVEditRVData::EndUndoSequence() {
  if (UndoList) UndoList->EndItem();
}

void TRVEditRVData::SetUndoGroupMode(bool GroupUndo) {
  if (UndoList) UndoList->SetUndoGroupMode(GroupUndo);
}

void TRVEditRVData::FinalizeUndoGroup() {
  if (State.Contains(rvstFinalizingUndo)) return;
  State.Include(rvstFinalizingUndo);
  try {
    // A partially selected item goes before the chosen one; with neither there is nothing to
    // close.
    TCustomRVItemInfo* item = PointerState().PartialSelectedItem ? PointerState().PartialSelectedItem : GetChosenItem();
    if (item) item->FinalizeUndoGroup();
  } catch (...) {
    // If the flag stayed set after an exception, every later call would return at once and no item
    // would close its step again.
    State.Exclude(rvstFinalizingUndo);
    throw;
  }
  State.Exclude(rvstFinalizingUndo);
}

// UndoDest names the list only while the caret is read and the marker is added. A step has to be
// opened afterwards before primitives that ask GetUndoList record again.
void TRVEditRVData::AddGroup2Marker(TRVUndoList* List, bool Begin, TRVUndoType UndoType) {
  UndoDest = List == RedoList.get() ? udRedo : udUndo;
  try {
    const Integer itemNo = GetCurItemNo();
    const Integer offs = GetOffsetInCurItem();
    if (List) {
      if (Begin)
        List->AddBeginGroup2(UndoType, u"", itemNo, offs);
      else
        List->AddEndGroup2(UndoType, u"", itemNo, offs);
    }
  } catch (...) {
    UndoDest = udNone;
    throw;
  }
  UndoDest = udNone;
}

void TRVEditRVData::BeginUndoGroup2(TRVUndoType UndoType) {
  // The check comes first, so a refused call has neither finalized the item's step nor touched
  // UndoDest.
  if (UndoList && UndoList->GroupModeCount > 0) RaiseVazeVedaError(TRVErrorMessage::rverrUndoGroupStart);
  FinalizeUndoGroup();
  AddGroup2Marker(UndoList.get(), true, UndoType);
}

void TRVEditRVData::EndUndoGroup2(TRVUndoType UndoType) {
  if (UndoList && UndoList->GroupModeCount > 0) RaiseVazeVedaError(TRVErrorMessage::rverrUndoGroupEnd);
  FinalizeUndoGroup();
  AddGroup2Marker(UndoList.get(), false, UndoType);
}

void TRVEditRVData::BeginRedoGroup2(TRVUndoType UndoType) { AddGroup2Marker(RedoList.get(), true, UndoType); }

void TRVEditRVData::EndRedoGroup2(TRVUndoType UndoType) { AddGroup2Marker(RedoList.get(), false, UndoType); }

void TRVEditRVData::ModifyStyleNoByTemplate(TCustomRVItemInfo* Item, Integer NewStyleNo) {
  // Records go to the undo list for this change only: a later primitive must not record into
  // whatever step happens to be the newest.
  const TRVUndoDest saved = UndoDest;
  UndoDest = udUndo;
  try {
    TRVUndoList* list = GetUndoList();
    const Integer itemNo = list ? GetItemNo(Item) : -1;
    // An item without an index in this document is still changed below, but not recorded.
    if (itemNo >= 0) {
      std::unique_ptr<TRVUndoStyleNoInfo> info;
      // A negative StyleNo gives the kind of a non-text item, not a text style. A list marker
      // (-11), for example, is recorded with its associated text style, and undo restores that.
      if (Item->StyleNo < 0) {
        info = std::make_unique<TRVUndoAssociatedTextStyleNoInfo>();
        info->WasStyleNo = Item->GetAssociatedTextStyleNo();
      } else {
        info = std::make_unique<TRVUndoStyleNoInfo>();
        info->WasStyleNo = Item->StyleNo;
      }
      info->ItemNo = itemNo;
      list->AddInfoIfPossible(std::move(info));
    }
    // The old number had to be read above, because this call replaces it.
    RUrozEzadRVData::ModifyStyleNoByTemplate(Item, NewStyleNo);
  } catch (...) {
    UndoDest = saved;
    throw;
  }
  UndoDest = saved;
}

// ---------------------------------------------------------------------------------------------
// Helpers of the data model

Integer TRVEditRVData::GetDisplayedParaEndItemNo(Integer ItemNo) {
  while (ItemNo + 1 < ItemCount() && !IsDisplayedParaStart(ItemNo + 1)) ++ItemNo;
  // With six items and displayed paragraph starts at 0 and 3, ItemNo 1 gives 2 and ItemNo 4 gives
  // 5, the last item.
  return ItemNo;
}

Integer TRVEditRVData::WholeParasMinWidth(Integer First, Integer Last) {
  // An empty document must leave here: the clamps below would get an upper bound of -1 under a
  // lower bound of 0, which std::clamp does not allow.
  if (ItemCount() == 0) return 0;
  First = std::clamp(First, 0, ItemCount() - 1);
  // Last is clamped from First upwards, so a reversed range shrinks to one item: with five items,
  // First 7 and Last 2 both become 4.
  Last = std::clamp(Last, First, ItemCount() - 1);
  return CalculateParaSectionsMinWidthDef(GetDisplayedParaStartItemNo(First), GetDisplayedParaEndItemNo(Last));
}

bool TRVEditRVData::SetParaNoInRange(Integer StartItemNo, Integer EndItemNo, Integer ParaNo, bool& FullReformat) {
  FullReformat = false;
  StartItemNo = std::max(StartItemNo, 0);
  EndItemNo = std::min(EndItemNo, ItemCount() - 1);
  // Measured before the loop changes anything, to be compared with the width afterwards.
  const Integer w0 = CalculateParaSectionsMinWidthDef(StartItemNo, EndItemNo);
  TRVStyle* style = GetRVStyle();
  auto isProtected = [&](Integer No) {
    // Without a style sheet, or with a paragraph number outside it, the item counts as
    // unprotected.
    return style && No >= 0 && No < style->ParaStyles()->Count() &&
           style->ParaStyles()->GetItem(No)->Options().Contains(rvpaoStyleProtect);
  };
  bool changed = false;
  for (Integer i = StartItemNo; i <= EndItemNo; ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (item->ParaNo == ParaNo) continue;
    // An item of a protected paragraph style keeps it unless it continues a paragraph that has
    // just been changed.
    const bool continues = i > 0 && (item->HasOption(rvioSameAsPrev) || item->HasOption(rvioBR)) &&
                           GetItem(i - 1)->ParaNo == ParaNo;
    // The loop runs upwards, so the item before already has its final number. If item 4 got ParaNo
    // 2, item 5 of the same paragraph follows it even from a protected style; if item 4 kept its
    // protected style, so does item 5.
    if (!isProtected(item->ParaNo) || continues) {
      item->ParaNo = ParaNo;
      changed = true;
    }
  }
  if (changed) {
    const Integer w1 = CalculateParaSectionsMinWidthDef(StartItemNo, EndItemNo);
    // Two cases need the whole document: the range no longer fits, or its old width may have been
    // what set the document's. At DocumentWidth 500, a change from 400 to 520 or from 500 to 300
    // needs it, one from 400 to 450 does not.
    FullReformat = DocumentWidth < w1 || w0 >= DocumentWidth;
  }
  return changed;
}

// ---------------------------------------------------------------------------------------------
// The caret's item

Integer TRVEditRVData::GetCurItemNo() {
  PrepareForEdit();
  if (TCustomRVItemInfo* item = PointerState().PartialSelectedItem ? PointerState().PartialSelectedItem : GetChosenItem()) {
    // The caret's draw item gives the index directly, but counts only if it really holds this
    // item. During partial formatting it is not consulted, and GetItemNo answers instead.
    if (CaretDrawItemNo >= 0 && CaretDrawItemNo < DrawItems.Count() && !State.Contains(rvstFormattingPart)) {
      const Integer no = DrawItems[CaretDrawItemNo]->ItemNo;
      if (no >= 0 && no < ItemCount() && GetItem(no) == item) return no;
    }
    return GetItemNo(item);
  }
  if (CaretDrawItemNo < 0 || CaretDrawItemNo >= DrawItems.Count()) return -1;
  return DrawItems[CaretDrawItemNo]->ItemNo;
}

Integer TRVEditRVData::GetOffsetInCurItem() {
  PrepareForEdit();
  if (PointerState().PartialSelectedItem || GetChosenItem()) return 1;
  // The draw item and the stop are both range-checked, as either index can be -1 while the caret
  // is not placed.
  if (CaretDrawItemNo < 0 || CaretDrawItemNo >= DrawItems.Count() || CaretOffs < 0 || CaretOffs >= CharEnds->Count())
    return -1;
  const TRVDrawLineInfo* d = DrawItems[CaretDrawItemNo];
  const Integer offset = CharEnds->Items(CaretOffs)->Offset;
  // A text draw item may begin in the middle of its item, and both offsets count from 1, hence the
  // minus 1: with d->Offs 11, stop offset 1 gives 11 and stop offset 4 gives 14. For other items
  // the stop's 0 or 1 is already the item offset.
  return GetItemStyle(d->ItemNo) < 0 ? offset : d->Offs + offset - 1;
}

void TRVEditRVData::ResetUpDownMovingX() {
  // Only the absolute root's editing data keeps it.
  auto* root = dynamic_cast<TRVEditRVData*>(GetAbsoluteRootData());
  (root ? root : this)->FUpDownMovingX = MaxInt;
}

// With an editor, FCurTextStyleNo is not written here; the value goes to the editor's setter
// instead.
void TRVEditRVData::SetCurTextStyleNo(Integer Value) {
  if (IRVEditorControl* editor = GetEditorControl())
    editor->SetCurTextStyleNo(Value);
  else
    FCurTextStyleNo = Value;
}

void TRVEditRVData::SetCurParaStyleNo(Integer Value) {
  if (IRVEditorControl* editor = GetEditorControl())
    editor->SetCurParaStyleNo(Value);
  else
    FCurParaStyleNo = Value;
}

// ---------------------------------------------------------------------------------------------
// Style primitives and their records

void TRVEditRVData::Do_StyleNo(Integer ItemNo, Integer StyleNo) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  // Non-text items are left alone, since their negative StyleNo is their kind. An unchanged style
  // returns before a record is made, so it adds nothing to the step.
  if (item->StyleNo < 0 || item->StyleNo == StyleNo) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoStyleNoInfo>();
    info->ItemNo = ItemNo;
    info->WasStyleNo = item->StyleNo;
    list->AddInfo(std::move(info));
  }
  item->StyleNo = StyleNo;
  // The spelling check is told the style (and some styles are never checked).
  LaterSetBackLiveSpellingTo(ItemNo, 0, true);
}

// Unlike Do_StyleNo, it does not test for a text item and does not restart live spelling.
void TRVEditRVData::Do_AssociatedTextStyleNo(Integer ItemNo, Integer TextStyleNo) {
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (item->GetAssociatedTextStyleNo() == TextStyleNo) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoAssociatedTextStyleNoInfo>();
    info->ItemNo = ItemNo;
    info->WasStyleNo = item->GetAssociatedTextStyleNo();
    list->AddInfo(std::move(info));
  }
  item->SetAssociatedTextStyleNo(TextStyleNo);
}

// Meaningful only after Undo, which fills OldWidth; until then it is 0.
bool TRVUndoStyleNoInfo::RequiresFullReformat2(TCustomRVData* RVData) {
  return RVItemWidthChangeNeedsFullFormat(OldWidth, RVData, ItemNo);
}

void TRVUndoStyleNoInfo::Undo(TCustomRVData* RVData) {
  auto* edit = dynamic_cast<TRVEditRVData*>(RVData);
  if (!edit) RaiseVazeVedaError(TRVErrorMessage::rverrUndo);
  // The width must be taken while the item still has the style being undone, because
  // RequiresFullReformat2 compares against it later.
  OldWidth = edit->CalculateMinItemWidthPlusEx(ItemNo);
  // An item changed from style 2 to 5 has WasStyleNo 2. This call sets 2 again and, if a list is
  // the destination, records 5 there for the opposite replay.
  edit->Do_StyleNo(ItemNo, WasStyleNo);
}

// Sets OldWidth just as the base class does, so the inherited RequiresFullReformat2 works for this
// record too.
void TRVUndoAssociatedTextStyleNoInfo::Undo(TCustomRVData* RVData) {
  auto* edit = dynamic_cast<TRVEditRVData*>(RVData);
  if (!edit) RaiseVazeVedaError(TRVErrorMessage::rverrUndo);
  OldWidth = edit->CalculateMinItemWidthPlusEx(ItemNo);
  edit->Do_AssociatedTextStyleNo(ItemNo, WasStyleNo);
}
