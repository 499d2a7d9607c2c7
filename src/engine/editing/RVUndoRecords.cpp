/*
 * Replays records of item, text, paragraph and item property changes through the reverse primitive
 * of the editing document: a recorded insertion is deleted, a recorded deletion is inserted again.
 * Width tests decide whether the whole document needs formatting. RequiresFullReformat1 measures
 * before Undo, and RequiresFullReformat2 judges the result after it, often against an OldWidth
 * that Undo stored. Removed items belong to their record until Undo hands them to the document;
 * those still held when the record dies go through FreeItemInUndoList.
 */
#include "RVUndoRecords.h"

#include "RVERVData.h"
#include "RVErrors.h"
#include "SysUtils.h"

namespace {

// The editing document that replays a record; a record replayed anywhere else is a fault of
// its caller.
TRVEditRVData& EditDataOf(TCustomRVData* RVData) {
  auto* edit = dynamic_cast<TRVEditRVData*>(RVData);
  if (!edit) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  return *edit;
}

// The minimal width of an item's line section; 0 for an index outside the document.
Integer ItemMinWidth(TRVEditRVData& Data, Integer ItemNo) {
  return ItemNo >= 0 && ItemNo < Data.ItemCount() ? Data.CalculateMinItemWidthPlusEx(ItemNo) : 0;
}

Integer ItemsMinWidth(TRVEditRVData& Data, Integer StartItemNo, Integer EndItemNo) {
  // Both ends are inclusive and the whole range must exist. An empty range, such as a Count of 0
  // produces, has its end before its start and gives 0.
  if (StartItemNo < 0 || EndItemNo >= Data.ItemCount() || EndItemNo < StartItemNo) return 0;
  return Data.CalculateMinItemsWidthPlusEx(StartItemNo, EndItemNo);
}

}  // namespace

// With DocumentWidth 500, a change from 500 to 400 returns true, since the item filled the width
// before, and 300 to 520 returns true because it no longer fits. 300 to 500 returns false, and so
// does 600 to 600, where nothing changed.
bool RVWidthChangeNeedsFullFormat(Integer W0, Integer W1, Integer DocumentWidth) {
  return W0 != W1 && (W0 >= DocumentWidth || W1 > DocumentWidth);
}

// Takes the pointer by reference and clears it before any handler runs, so code that reaches the
// record meanwhile finds no item. A null item is accepted and does nothing.
void FreeItemInUndoList(const TRVUndoInfo& Record, TCustomRVItemInfo*& Item) {
  std::unique_ptr<TCustomRVItemInfo> item(Item);
  Item = nullptr;
  if (!item) return;
  // What the application hears must not keep the item alive or free it twice: whatever a
  // handler raises, the item goes here, and a record being freed raises nothing.
  if (TCustomRVData* owner = Record.GetUndoListOwnerRVData()) {
    // Callers include destructors, where an escaping exception would end the program. Both
    // notifications share the block, so if ItemAction throws, ControlAction is skipped, but the
    // checkpoint and the item are still released.
    try {
      TRVUnicodeString noText;
      owner->ItemAction(rviaDestroying, item.get(), owner, noText);
      owner->ControlAction(owner, rvcaDestroyInUndoList, -1, item.get());
    } catch (...) {
    }
  }
  // The checkpoint is no longer linked in any document (it left with the item or was moved to
  // the item's successor): it goes with the item, its tag with it.
  item->ReleaseCheckpoint();
}

// ---------------------------------------------------------------------------------------------
// Bases

TRVUndoItemInfo::~TRVUndoItemInfo() { FreeItemInUndoList(*this, Item); }

TRVUndoItemListInfo::~TRVUndoItemListInfo() {
  for (Integer i = 0; i < List.Count(); ++i) {
    TCustomRVItemInfo* item = List.At(i);
    // The entry is cleared before its item is freed, so the list never points to a dead object
    // while handlers run or when Clear is called.
    List.SetObject(i, nullptr);
    FreeItemInUndoList(*this, item);
  }
  List.Clear();
}

void TRVUndoItemRangeInfo::GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData*) {
  StartItem = StartItemNo;
  // Without an explicit last item the range takes in one item beyond the list: start 3 with two
  // entries gives 3 to 5. Count is read at the time of the call, so the answer depends on whether
  // List is still filled.
  EndItem = LastAffectedItemNo >= 0 ? LastAffectedItemNo : StartItemNo + List.Count();
}

// ---------------------------------------------------------------------------------------------
// Items

bool TRVUndoInsertItemInfo::RequiresFullReformat1(TCustomRVData* RVData) {
  // Undoing an insertion removes the item, so its width can only be measured beforehand.
  TRVEditRVData& data = EditDataOf(RVData);
  return ItemMinWidth(data, ItemNo) >= data.DocumentWidth;
}

void TRVUndoInsertItemInfo::Undo(TCustomRVData* RVData) { EditDataOf(RVData).Do_DeleteItem(ItemNo, FR); }

bool TRVUndoInsertItemsInfo::RequiresFullReformat1(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  // The last index is inclusive: ItemNo 4 with Count 3 measures items 4 to 6.
  return ItemsMinWidth(data, ItemNo, ItemNo + Count - 1) >= data.DocumentWidth;
}

void TRVUndoInsertItemsInfo::Undo(TCustomRVData* RVData) {
  EditDataOf(RVData).Do_DeleteItems(ItemNo, ItemNo + Count - 1, FR);
}

// Meaningful only after Undo, when the returned item is in the document; before that, ItemNo
// refers to whatever stands in its place.
bool TRVUndoDeleteItemInfo::RequiresFullReformat2(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  return FR || ItemMinWidth(data, ItemNo) > data.DocumentWidth;
}

void TRVUndoDeleteItemInfo::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  if (!Item) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  // The document owns the item from here on.
  std::unique_ptr<TCustomRVItemInfo> item(Item);
  // Cleared before the call so that the item has one owner throughout. If the insertion throws,
  // the record's destructor finds null and does not free the item a second time.
  Item = nullptr;
  data.Do_InsertItem(ItemNo, s, std::move(item), true, FR);
}

bool TRVUndoDeleteItemsInfo::RequiresFullReformat2(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  // Relies on EndItemNo, which Undo sets.
  return FR || ItemsMinWidth(data, StartItemNo, EndItemNo) > data.DocumentWidth;
}

void TRVUndoDeleteItemsInfo::Undo(TCustomRVData* RVData) {
  // Counted first, because List is empty by the time EndItemNo is worked out. Three items put back
  // at 2 give an end of 4.
  const Integer count = List.Count();
  // Do_InsertItems empties List as the items go back.
  EditDataOf(RVData).Do_InsertItems(StartItemNo, List, true, FR);
  EndItemNo = StartItemNo + count - 1;
}

// Predicts the width before the swap, while the current and the stored item both exist: the
// difference between their own widths is added to the present width. With a = 120, c = 100, k =
// 450 and DocumentWidth 460, the prediction is 470 and the answer true; with k = 430 it is 450 and
// the answer false.
bool TRVUndoModifyItemInfo::RequiresFullReformat1(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  if (!Item || ItemNo < 0 || ItemNo >= data.ItemCount()) return false;
  TCanvas* canvas = data.GetFormatCanvas();
  const Integer a = ItemMinWidth(data, ItemNo);
  const Integer c = data.GetItem(ItemNo)->GetMinWidth(nullptr, canvas, &data);
  const Integer k = Item->GetMinWidth(nullptr, canvas, &data);
  return c != k && (data.DocumentWidth < a + k - c || a >= data.DocumentWidth);
}

void TRVUndoModifyItemInfo::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  // A second replay of the same record ends here, since the first one gave the item away.
  if (!Item) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  std::unique_ptr<TCustomRVItemInfo> item(Item);
  Item = nullptr;
  data.Do_ModifyItem(ItemNo, s, std::move(item));
}

void TRVUndoReplaceItemInfo::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  if (!Item) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  std::unique_ptr<TCustomRVItemInfo> item(Item);
  Item = nullptr;
  data.Do_ReplaceItem(ItemNo, std::move(item));
}

// ---------------------------------------------------------------------------------------------
// Text

void TRVUndoInsertSubstringInfo::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  // Measured while the inserted text is still present, as the deletion may narrow the item.
  OldWidth = ItemMinWidth(data, ItemNo);
  data.Do_DeleteSubstring(ItemNo, Index, Length);
}

bool TRVUndoDeleteSubstringInfo::RequiresFullReformat2(TCustomRVData* RVData) {
  // Compares the width stored by Undo with the item's present one, so it must be asked after the
  // replay.
  return RVItemWidthChangeNeedsFullFormat(OldWidth, RVData, ItemNo);
}

void TRVUndoDeleteSubstringInfo::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  OldWidth = ItemMinWidth(data, ItemNo);
  data.Do_InsertSubstring(ItemNo, Index, s);
}

bool TRVUndoChangeTextInfo::RequiresFullReformat2(TCustomRVData* RVData) {
  return RVItemWidthChangeNeedsFullFormat(OldWidth, RVData, ItemNo);
}

void TRVUndoChangeTextInfo::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  // The old width has to be taken before the text is replaced; afterwards it could not be
  // recovered for RequiresFullReformat2.
  OldWidth = ItemMinWidth(data, ItemNo);
  data.Do_ChangeText(ItemNo, s);
}

// ---------------------------------------------------------------------------------------------
// Paragraphs and breaks

void TRVUndoNewLineInfo::Undo(TCustomRVData* RVData) {
  EditDataOf(RVData).Do_NewLine(ItemNo, WasSameAsPrev, WasParaNo, FR, true);
}

void TRVUndoParaListInfo::GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData*) {
  StartItem = StartItemNo;
  // Reaches one item past the listed ones: start 2 with three entries gives 2 to 5.
  EndItem = StartItemNo + List.Count();
}

void TRVUndoParaListInfo::Undo(TCustomRVData* RVData) { EditDataOf(RVData).Do_ParaList(StartItemNo, List, FR); }

void TRVUndoBRInfo::Undo(TCustomRVData* RVData) { EditDataOf(RVData).Do_BR(ItemNo, WasBR, FR); }

void TRVUndoPageBreakInfo::Undo(TCustomRVData* RVData) { EditDataOf(RVData).Do_PageBreak(ItemNo, WasPageBreak); }

void TRVUndoClearTextFlowInfo::Undo(TCustomRVData* RVData) {
  EditDataOf(RVData).Do_ClearTextFlow(ItemNo, WasClearLeft, WasClearRight);
}

// ---------------------------------------------------------------------------------------------
// Item properties, tags and checkpoints

void TRVUndoChangeVAlignInfo::Undo(TCustomRVData* RVData) { EditDataOf(RVData).Do_ChangeVAlign(ItemNo, VAlign); }

bool TRVUndoResizeInfo::RequiresFullReformat2(TCustomRVData* RVData) {
  return RVItemWidthChangeNeedsFullFormat(OldWidth, RVData, ItemNo);
}

void TRVUndoResizeInfo::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditDataOf(RVData);
  // Do_Resize overwrites the size, so the width for the later comparison is taken first.
  OldWidth = ItemMinWidth(data, ItemNo);
  data.Do_Resize(ItemNo, Width, Height, false);
}

void TRVUndoTagInfo::Undo(TCustomRVData* RVData) { EditDataOf(RVData).Do_Tag(ItemNo, WasTag, false); }

void TRVUndoAddCPInfo::Undo(TCustomRVData* RVData) { EditDataOf(RVData).Do_DeleteCP(ItemNo); }

void TRVUndoDeleteCPInfo::Undo(TCustomRVData* RVData) {
  if (!Checkpoint) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  // The checkpoint moves to the document, leaving this record empty; replaying it again would
  // raise rverrUndo.
  EditDataOf(RVData).Do_AddCP(ItemNo, std::move(Checkpoint));
}

bool TRVUndoExtraProperty::RequiresFormat() {
  return ReformatType == rvrfNormal || ReformatType == rvrfFull || ReformatType == rvrfSRVReformat;
}

// Tries the cheap answers first: a full reformat needs no measuring, and rvrfSRVReformat counts as
// full only when the document provides the interface. The remaining cases compare widths, unless
// OldWidth is negative.
bool TRVUndoExtraProperty::RequiresFullReformat2(TCustomRVData* RVData) {
  if (ReformatType == rvrfFull) return true;
  if (ReformatType == rvrfSRVReformat && RVData->GetVudizOderEzuvInterface()) return true;
  return OldWidth >= 0 && RVItemWidthChangeNeedsFullFormat(OldWidth, RVData, ItemNo);
}

// Must be called before the property changes. The value -1 marks a width that was not measured,
// which differs from the 0 that ItemMinWidth returns for an index outside the document.
void TRVUndoExtraProperty::RememberWidth(TCustomRVData* RVData) {
  OldWidth = RequiresFormat() ? ItemMinWidth(EditDataOf(RVData), ItemNo) : -1;
}

void TRVUndoExtraIntProperty::Undo(TCustomRVData* RVData) {
  RememberWidth(RVData);
  EditDataOf(RVData).Do_ExtraIntProperty(ItemNo, Prop, OldValue, ReformatType);
}

void TRVUndoExtraStrProperty::Undo(TCustomRVData* RVData) {
  RememberWidth(RVData);
  EditDataOf(RVData).Do_ExtraStrProperty(ItemNo, Prop, OldValue, ReformatType);
}

// Holds no former value: the record passes on just an item range and the SuperReformat flag.
void TRVUndoReformateRange::Undo(TCustomRVData* RVData) {
  EditDataOf(RVData).Do_ReformateRange(ItemNo, LastAffectedItemNo, SuperReformat);
}
