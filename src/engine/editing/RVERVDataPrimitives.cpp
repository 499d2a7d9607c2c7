// The undoable primitives of the editing document: the only way an edited document changes.
// Each checks its arguments, appends the record of what it destroys to the current undo step,
// and only then changes the document; records are undone by calling the inverse primitive.
#include <algorithm>
#include <vector>

#include "Controls.h"
#include "RVControlItem.h"
#include "RVERVData.h"
#include "RVErrors.h"
#include "RVRectItem.h"
#include "SysUtils.h"

namespace {

// A primitive refuses arguments that do not fit the document before it records anything.
[[noreturn]] void UndoError() { throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo)); }

// Appends a record to the list and answers it (the list owns it).
template <typename T>
T* Record(TRVUndoList* List, std::unique_ptr<T> Info) {
  T* info = Info.get();
  List->AddInfo(std::move(Info));
  return info;
}

template <typename T>
std::unique_ptr<T> ItemRecord(Integer ItemNo) {
  auto info = std::make_unique<T>();
  info->ItemNo = ItemNo;
  return info;
}

void SetItemOption(TCustomRVItemInfo* Item, TRVItemOption Option, bool Value) {
  if (Value)
    Item->IncludeOption(Option);
  else
    Item->ExcludeOption(Option);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

void CheckItemNo(TCustomRVData& Data, Integer ItemNo) {
  if (ItemNo < 0 || ItemNo >= Data.ItemCount()) UndoError();
}

TCustomRVItemInfo* TextItem(TCustomRVData& Data, Integer ItemNo) {
  CheckItemNo(Data, ItemNo);
  TCustomRVItemInfo* item = Data.GetItem(ItemNo);
  if (item->StyleNo < 0) UndoError();
  return item;
}

// The widest line section among those of items First .. Last, clamped to the document (0 when
// nothing is left of the range).
Integer SectionsWidth(TRVEditRVData& Data, Integer First, Integer Last) {
  First = std::max(First, 0);
  Last = std::min(Last, Data.ItemCount() - 1);
  return Last < First ? 0 : Data.CalculateParaSectionsMinWidthDef(First, Last);
}

// The item whose paragraph flags are meant: a list paragraph keeps them on its marker. An item
// after a marker that starts a paragraph of its own (while a marker is being removed, or such a
// removal undone) has its own.
Integer ParaFlagsItemNo(TCustomRVData& Data, Integer ItemNo) {
  return ItemNo > 0 && Data.GetItem(ItemNo - 1)->StyleNo == -11 && Data.GetItem(ItemNo)->SameAsPrev() ? ItemNo - 1
                                                                                                       : ItemNo;
}

}  // namespace

// What the formatted document keeps of an item that leaves it for an undo record: the record
// may free the item long after, so nothing may point to it then.
static void ForgetItem(TCustomRVFormattedData& Data, TCustomRVItemInfo* Item, TCustomRVItemInfo* Successor) {
  if (TCustomRVFormattedData::TPointerState* ps = Data.FPointerState.get()) {
    if (ps->CaptureMouseItem == Item) ps->CaptureMouseItem = nullptr;
    if (ps->ActiveItem == Item) ps->ActiveItem = Successor;
    if (ps->PartialSelectedItem == Item) ps->PartialSelectedItem = Successor;
  }
}

// Live spelling after the text of a text item changed through a primitive: Expected is what the
// edit made of the text, DeleteCount characters at Index replaced by InsertCount. The marks follow
// the text (those of words the edit may have changed go) and the item is checked again from the
// first word the edit reached, also by a walk that comes to it later. When the text-modifying
// handler made something else of the text, nothing of the old marks is known to fit.
static void SpellTextEdited(TRVEditRVData& Data, Integer ItemNo, Integer Index, Integer DeleteCount,
                            Integer InsertCount, const TRVUnicodeString& Expected) {
  TCustomRVItemInfo* item = Data.GetItem(ItemNo);
  if (item->ItemText != Expected) {
    Data.LaterSetBackLiveSpellingTo(ItemNo, 0, true);
    return;
  }
  item->AdjustWordPaintersOnEdit(Index, DeleteCount, InsertCount, item->ItemText, &Data);
  item->SetItemState(item->ItemState() - rvisSpellChecked);
  Data.LaterSetBackLiveSpellingTo(ItemNo, Index, false);
}

// Items First .. Last are new in the document (an item back from an undo list included, which
// kept its checked state but not its marks, as did the items of its documents): they are checked
// when the walk comes to them, and the walk goes back to them.
static void SpellItemsInserted(TRVEditRVData& Data, Integer First, Integer Last) {
  for (Integer i = First; i <= Last; ++i) {
    TCustomRVItemInfo* item = Data.GetItem(i);
    item->ClearLiveSpellingResult();
    std::unique_ptr<TRVStoreSubRVData> store;
    for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
         sub = item->GetSubRVData(store, rvdNext, sub))
      sub->EnumItems([](TCustomRVData* D, Integer ItemNo, Integer, const UnicodeString&,
                        bool&) { D->GetItem(ItemNo)->ClearLiveSpellingResult(); },
                     0, UnicodeString());
  }
  Data.LaterSetBackLiveSpellingTo(First, 0, false);
}

// The text styles that the text items First .. Last show (a paragraph's default text style and
// its style template may depend on the paragraph's style).
static std::vector<Integer> ShownTextStyles(TRVEditRVData& Data, Integer First, Integer Last) {
  std::vector<Integer> styles;
  for (Integer i = First; i <= Last; ++i) {
    TCustomRVItemInfo* item = Data.GetItem(i);
    styles.push_back(item->StyleNo >= 0 ? Data.GetActualStyle(item) : -1);
  }
  return styles;
}

// A text item that shows another text style after a paragraph change is checked again: the
// spelling check is told the style.
static void SpellStylesChanged(TRVEditRVData& Data, Integer First, const std::vector<Integer>& Before) {
  const std::vector<Integer> after = ShownTextStyles(Data, First, First + Integer(Before.size()) - 1);
  for (size_t k = 0; k < Before.size(); ++k)
    if (after[k] != Before[k]) Data.LaterSetBackLiveSpellingTo(First + Integer(k), 0, true);
}

// Checkpoints that inserted items First .. Last brought along are added through their primitive.
static void AddInsertedCheckpoints(TRVEditRVData& Data, Integer First, Integer Last) {
  for (Integer i = First; i <= Last; ++i)
    if (std::unique_ptr<TRVCPInfo> checkpoint = Data.GetItem(i)->ReleaseCheckpoint())
      Data.Do_AddCP(i, std::move(checkpoint));
}

// ---------------------------------------------------------------------------------------------
// Items

void TRVEditRVData::Do_InsertItem(Integer ItemNo, TRVUnicodeString& s, std::unique_ptr<TCustomRVItemInfo> Item,
                                  bool FromUndo, bool& FullReformat) {
  FullReformat = false;
  if (!Item || ItemNo < 0 || ItemNo > ItemCount()) UndoError();
  // A paragraph start put inside a paragraph splits it: the rest takes the new item's style
  // (not in a replay, whose paragraph changes have records of their own).
  Integer lastAffected = -1;
  if (!FromUndo && Item->CanBeBorderStart() && ItemNo < ItemCount() && !IsParaStart(ItemNo))
    lastAffected = GetDisplayedParaEndItemNo(ItemNo);
  // The lines around the place, whose widths the new item and a split change.
  const Integer lastAround = lastAffected >= 0 ? lastAffected : ItemNo;
  const Integer w0 = SectionsWidth(*this, ItemNo - 1, lastAround);
  // The checkpoint is added through its own primitive, once the item is in place.
  std::unique_ptr<TRVCPInfo> checkpoint = Item->ReleaseCheckpoint();
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoInsertItemInfo>(ItemNo);
    info->LastAffectedItemNo = lastAffected;
    list->AddInfo(std::move(info));
  }
  Item->Inserting(this, s, true);
  TCustomRVItemInfo* item = Item.get();
  FItems->InsertObject(ItemNo, s, item);
  Item.release();
  // An item back from an undo list takes this document before it is numbered among the
  // document's sequences: the document it left may be gone (a cell editor's steps outlive it).
  if (FromUndo) item->MovingFromUndoList(ItemNo, this);
  DoOnAddSpecialItem(item, ItemNo);
  item->Inserted(this, ItemNo);
  if (const TRVPaletteAction pa = GetDoInPaletteMode(); pa != rvpaDoNothing)
    item->UpdatePaletteInfo(pa, false, GetRVPalette(), GetRVLogPalette());
  SpellItemsInserted(*this, ItemNo, ItemNo);
  if (lastAffected >= 0) Do_Para(ItemNo + 1, lastAffected + 1, item->ParaNo, FullReformat);
  FullReformat = FullReformat ||
                 RVWidthChangeNeedsFullFormat(w0, SectionsWidth(*this, ItemNo - 1, lastAround + 1), DocumentWidth);
  if (checkpoint) Do_AddCP(ItemNo, std::move(checkpoint));
}

void TRVEditRVData::Do_DeleteItem(Integer ItemNo, bool& FullReformat) {
  CheckItemNo(*this, ItemNo);
  // The item that sets the document's width takes it along; and the lines around it change
  // (a deleted paragraph start lets the lines after it join the paragraph before).
  FullReformat = CalculateMinItemWidthPlusEx(ItemNo) == DocumentWidth;
  // A list marker sets the indents of its whole paragraph, and with them where its tabs end.
  const Integer lastAround = GetItem(ItemNo)->StyleNo == -11 ? GetDisplayedParaEndItemNo(ItemNo) : ItemNo + 1;
  const Integer w0 = SectionsWidth(*this, ItemNo - 1, lastAround);
  if (GetItem(ItemNo)->Checkpoint()) Do_DeleteCP(ItemNo);
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (TRVUndoList* list = GetUndoList()) {
    auto owned = ItemRecord<TRVUndoDeleteItemInfo>(ItemNo);
    owned->s = item->ItemText;
    TRVUndoDeleteItemInfo* info = Record(list, std::move(owned));
    item->MovingToUndoList(ItemNo, this, info);
    ForgetItem(*this, item, nullptr);
    FItems->Delete(ItemNo);
    info->Item = item;
  } else {
    try {
      FreeItem(ItemNo, false);
    } catch (...) {
      FItems->Delete(ItemNo);
      throw;
    }
    FItems->Delete(ItemNo);
  }
  FullReformat = FullReformat ||
                 RVWidthChangeNeedsFullFormat(w0, SectionsWidth(*this, ItemNo - 1, std::max(ItemNo, lastAround - 1)),
                                              DocumentWidth);
  // A walk past the place would miss the items that moved up into it.
  LaterSetBackLiveSpellingTo(ItemNo, 0, false);
}

void TRVEditRVData::Do_DeleteItems(Integer StartItemNo, Integer EndItemNo, bool& FullReformat) {
  FullReformat = false;
  if (EndItemNo < StartItemNo) return;
  if (StartItemNo < 0 || EndItemNo >= ItemCount()) UndoError();
  FullReformat = CalculateMinItemsWidthPlusEx(StartItemNo, EndItemNo) == DocumentWidth;
  const Integer w0 = SectionsWidth(*this, StartItemNo - 1, EndItemNo + 1);
  for (Integer i = EndItemNo; i >= StartItemNo; --i)
    if (GetItem(i)->Checkpoint()) Do_DeleteCP(i);
  if (TRVUndoList* list = GetUndoList()) {
    auto owned = std::make_unique<TRVUndoDeleteItemsInfo>();
    owned->StartItemNo = StartItemNo;
    TRVUndoDeleteItemsInfo* info = Record(list, std::move(owned));
    // The last item first: inserting them one by one at StartItemNo gives the order back.
    for (Integer i = EndItemNo; i >= StartItemNo; --i) {
      TCustomRVItemInfo* item = GetItem(i);
      item->MovingToUndoList(i, this, info);
      ForgetItem(*this, item, nullptr);
      FItems->Delete(i);
      info->List.AddObject(item->ItemText, item);
    }
  } else {
    TCustomRVData::DeleteItems(StartItemNo, EndItemNo - StartItemNo + 1);
  }
  FullReformat = FullReformat || RVWidthChangeNeedsFullFormat(w0, SectionsWidth(*this, StartItemNo - 1, StartItemNo),
                                                              DocumentWidth);
  LaterSetBackLiveSpellingTo(StartItemNo, 0, false);
}

void TRVEditRVData::Do_InsertItems(Integer ItemNo, TRVItemList& List, bool FromUndo, bool& FullReformat) {
  FullReformat = false;
  const Integer count = List.Count();
  if (count == 0) return;
  if (ItemNo < 0 || ItemNo > ItemCount()) UndoError();
  TRVUndoInsertItemsInfo* info = Do_InsertItems_1(ItemNo, count);
  const Integer w0 = SectionsWidth(*this, ItemNo - 1, ItemNo < ItemCount() ? GetDisplayedParaEndItemNo(ItemNo) : ItemNo);
  const TRVPaletteAction pa = GetDoInPaletteMode();
  for (Integer i = 0; i < count; ++i) {
    // Each item leaves List as it enters the document: it always has exactly one owner.
    std::unique_ptr<TCustomRVItemInfo> owned(List.At(i));
    List.SetObject(i, nullptr);
    TRVUnicodeString s = owned->ItemText;
    owned->Inserting(this, s, true);
    TCustomRVItemInfo* item = owned.get();
    FItems->InsertObject(ItemNo, s, item);
    owned.release();
    if (FromUndo) item->MovingFromUndoList(ItemNo, this);
    DoOnAddSpecialItem(item, ItemNo);
    item->Inserted(this, ItemNo);
    if (pa != rvpaDoNothing) item->UpdatePaletteInfo(pa, false, GetRVPalette(), GetRVLogPalette());
  }
  List.Clear();
  SpellItemsInserted(*this, ItemNo, ItemNo + count - 1);
  // A replay leaves the paragraph after the block as it is (see Do_InsertItem).
  if (FromUndo)
    AddInsertedCheckpoints(*this, ItemNo, ItemNo + count - 1);
  else
    Do_InsertItems_2(ItemNo, count, FullReformat, info);
  const Integer after = ItemNo + count;
  const Integer w1 = SectionsWidth(*this, ItemNo - 1, after < ItemCount() ? GetDisplayedParaEndItemNo(after) : after);
  FullReformat = FullReformat || RVWidthChangeNeedsFullFormat(w0, w1, DocumentWidth);
}

TRVUndoInsertItemsInfo* TRVEditRVData::Do_InsertItems_1(Integer ItemNo, Integer Count) {
  TRVUndoList* list = Count != 0 ? GetUndoList() : nullptr;
  if (!list) return nullptr;
  auto info = ItemRecord<TRVUndoInsertItemsInfo>(ItemNo);
  info->Count = Count;
  return Record(list, std::move(info));
}

void TRVEditRVData::Do_InsertItems_2(Integer ItemNo, Integer Count, bool& FullReformat,
                                     TRVUndoInsertItemsInfo* Record) {
  FullReformat = false;
  if (Count == 0) return;
  const Integer last = ItemNo + Count - 1;
  if (ItemNo < 0 || last >= ItemCount()) UndoError();
  // Items after the block that continue its last paragraph take that paragraph's style.
  const Integer lastAffected =
      last + 1 >= ItemCount() || IsDisplayedParaStart(last + 1) ? -1 : GetDisplayedParaEndItemNo(last);
  if (Record) Record->LastAffectedItemNo = lastAffected;
  if (lastAffected >= 0) Do_Para(last, lastAffected, GetItem(last)->ParaNo, FullReformat);
  AddInsertedCheckpoints(*this, ItemNo, last);
}

void TRVEditRVData::Do_ModifyItem(Integer ItemNo, const TRVUnicodeString& s,
                                  std::unique_ptr<TCustomRVItemInfo> NewItem) {
  CheckItemNo(*this, ItemNo);
  if (!NewItem) UndoError();
  TCustomRVItemInfo* old = GetItem(ItemNo);
  TRVUndoModifyItemInfo* info = nullptr;
  if (TRVUndoList* list = GetUndoList()) {
    auto owned = ItemRecord<TRVUndoModifyItemInfo>(ItemNo);
    owned->s = old->ItemText;
    info = Record(list, std::move(owned));
  }
  TCustomRVItemInfo* item = NewItem.get();
  if (std::unique_ptr<TRVCPInfo> checkpoint = old->ReleaseCheckpoint()) {
    checkpoint->ItemInfo = item;
    item->SetCheckpoint(std::move(checkpoint));
  }
  item->ParaNo = old->ParaNo;
  item->SetItemOptions(old->ItemOptions());
  item->JumpID = old->JumpID;
  item->DrawItemNo = old->DrawItemNo;
  item->TransferProperties(old, this);
  ForgetItem(*this, old, item);
  FItems->SetObject(ItemNo, item);
  item->ItemText = s;
  NewItem.release();
  if (info)
    info->Item = old;
  else
    FreeItemObject(old, false);
  SpellItemsInserted(*this, ItemNo, ItemNo);
}

void TRVEditRVData::Do_ReplaceItem(Integer ItemNo, std::unique_ptr<TCustomRVItemInfo> NewItem) {
  CheckItemNo(*this, ItemNo);
  if (!NewItem) UndoError();
  TCustomRVItemInfo* old = GetItem(ItemNo);
  const TRVUnicodeString text = old->ItemText;
  TRVUndoReplaceItemInfo* info = nullptr;
  if (TRVUndoList* list = GetUndoList()) {
    auto owned = ItemRecord<TRVUndoReplaceItemInfo>(ItemNo);
    owned->s = text;
    info = Record(list, std::move(owned));
    old->MovingToUndoList(ItemNo, this, info);
  }
  TCustomRVItemInfo* item = NewItem.get();
  const Integer styleNo = item->StyleNo;
  item->Assign(old);
  item->StyleNo = styleNo;
  item->DrawItemNo = old->DrawItemNo;
  item->SetTag(old->Tag());
  old->SetTag({});
  item->SetItemOptions(old->ItemOptions());
  item->JumpID = old->JumpID;
  if (std::unique_ptr<TRVCPInfo> checkpoint = old->ReleaseCheckpoint()) {
    checkpoint->ItemInfo = item;
    item->SetCheckpoint(std::move(checkpoint));
  }
  ForgetItem(*this, old, item);
  if (FPointerState && FPointerState->PartialSelectedItem == item) FPointerState->PartialSelectedItem = nullptr;
  if (info) {
    FItems->SetObject(ItemNo, nullptr);
    info->Item = old;
  } else {
    FreeItem(ItemNo, false);
  }
  TRVUnicodeString s = text;
  item->Inserting(this, s, true);
  FItems->SetObject(ItemNo, item);
  item->ItemText = s;
  NewItem.release();
  item->Inserted(this, ItemNo);
  SpellItemsInserted(*this, ItemNo, ItemNo);
}

// ---------------------------------------------------------------------------------------------
// Text

void TRVEditRVData::Do_DeleteSubstring(Integer ItemNo, Integer Index, Integer Length) {
  TCustomRVItemInfo* item = TextItem(*this, ItemNo);
  const Integer textLength = static_cast<Integer>(item->ItemText.size());
  if (Length == -1) Length = textLength - Index + 1;
  if (Index < 1 || Length < 0 || Index > textLength + 1 || Index + Length - 1 > textLength) UndoError();
  if (Length == 0) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoDeleteSubstringInfo>(ItemNo);
    info->Index = Index;
    info->s = Copy(item->ItemText, Index, Length);
    list->AddInfo(std::move(info));
  }
  TRVUnicodeString text = item->ItemText;
  Delete(text, Index, Length);
  const TRVUnicodeString expected = text;
  ItemAction(rviaTextModifying, item, this, text);
  item->ItemText = text;
  SpellTextEdited(*this, ItemNo, Index, Length, 0, expected);
}

void TRVEditRVData::Do_InsertSubstring(Integer ItemNo, Integer Index, const TRVUnicodeString& s) {
  TCustomRVItemInfo* item = TextItem(*this, ItemNo);
  if (Index < 1 || Index > static_cast<Integer>(item->ItemText.size()) + 1) UndoError();
  if (s.empty()) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoInsertSubstringInfo>(ItemNo);
    info->Index = Index;
    info->Length = static_cast<Integer>(s.size());
    list->AddInfo(std::move(info));
  }
  TRVUnicodeString text = item->ItemText;
  Insert(s, text, Index);
  const TRVUnicodeString expected = text;
  ItemAction(rviaTextModifying, item, this, text);
  item->ItemText = text;
  SpellTextEdited(*this, ItemNo, Index, 0, static_cast<Integer>(s.size()), expected);
}

void TRVEditRVData::Do_ChangeText(Integer ItemNo, const TRVUnicodeString& s) {
  CheckItemNo(*this, ItemNo);
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (item->ItemText == s) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoChangeTextInfo>(ItemNo);
    info->s = item->ItemText;
    list->AddInfo(std::move(info));
  }
  TRVUnicodeString text = s;
  ItemAction(rviaTextModifying, item, this, text);
  item->ItemText = text;
  LaterSetBackLiveSpellingTo(ItemNo, 0, true);
}

// ---------------------------------------------------------------------------------------------
// Paragraphs and breaks

bool TRVEditRVData::Do_Para(Integer FirstItemNo, Integer EndItemNo, Integer ParaNo, bool& FullReformat) {
  FullReformat = false;
  if (EndItemNo < FirstItemNo) return false;
  if (FirstItemNo < 0 || EndItemNo >= ItemCount()) UndoError();
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoParaListInfo>();
    info->StartItemNo = FirstItemNo;
    for (Integer i = FirstItemNo; i <= EndItemNo; ++i) info->List.Add(GetItem(i)->ParaNo);
    list->AddInfo(std::move(info));
  }
  const std::vector<Integer> shown = ShownTextStyles(*this, FirstItemNo, EndItemNo);
  const bool changed = SetParaNoInRange(FirstItemNo, EndItemNo, ParaNo, FullReformat);
  SpellStylesChanged(*this, FirstItemNo, shown);
  return changed;
}

bool TRVEditRVData::Do_ParaList(Integer StartItemNo, const TRVIntegerList& ParaList, bool& FullReformat) {
  FullReformat = false;
  const Integer count = ParaList.Count();
  if (count == 0) return false;
  const Integer endItemNo = StartItemNo + count - 1;
  if (StartItemNo < 0 || endItemNo >= ItemCount()) UndoError();
  if (TRVUndoList* list = GetUndoList()) {
    auto info = std::make_unique<TRVUndoParaListInfo>();
    info->StartItemNo = StartItemNo;
    for (Integer i = StartItemNo; i <= endItemNo; ++i) info->List.Add(GetItem(i)->ParaNo);
    list->AddInfo(std::move(info));
  }
  const Integer w0 = CalculateParaSectionsMinWidthDef(StartItemNo, endItemNo);
  const std::vector<Integer> shown = ShownTextStyles(*this, StartItemNo, endItemNo);
  bool changed = false;
  for (Integer i = 0; i < count; ++i) {
    TCustomRVItemInfo* item = GetItem(StartItemNo + i);
    if (item->ParaNo == ParaList.Get(i)) continue;
    item->ParaNo = ParaList.Get(i);
    changed = true;
  }
  if (changed) SpellStylesChanged(*this, StartItemNo, shown);
  if (changed)
    FullReformat =
        RVWidthChangeNeedsFullFormat(w0, CalculateParaSectionsMinWidthDef(StartItemNo, endItemNo), DocumentWidth);
  return changed;
}

void TRVEditRVData::Do_NewLine(Integer ItemNo, bool SameAsPrev, Integer ParaNo, bool& FullReformat,
                               bool FromUndo) {
  FullReformat = false;
  CheckItemNo(*this, ItemNo);
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (item->GetBoolValue(rvbpFullWidth) || (!SameAsPrev && IsParaStart(ItemNo))) return;
  // A line that joins the paragraph before it loses its break and page break first. Their
  // records come before this one, so that undoing gives the item back its own line before
  // they are put back (an item that continues a paragraph takes neither).
  Integer lastAffected =
      ItemNo == ItemCount() - 1 || IsParaStart(ItemNo + 1) ? -1 : GetDisplayedParaEndItemNo(ItemNo + 1);
  if (lastAffected < 0) lastAffected = ItemNo;
  // The line's own change of paragraph counts too: joining a paragraph that does not wrap to one
  // that does (or the reverse) changes its minimal width although no paragraph style changes.
  const Integer w0 = CalculateParaSectionsMinWidthDef(ItemNo, lastAffected);
  bool brReformat = false, paraReformat = false;
  if (SameAsPrev && !FromUndo) {
    Do_BR(ItemNo, false, brReformat);
    Do_PageBreak(ItemNo, false);
    // Clearing the text flow belongs to a paragraph start as well.
    Do_ClearTextFlow(ItemNo, false, false);
  }
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoNewLineInfo>(ItemNo);
    info->WasSameAsPrev = item->SameAsPrev();
    info->WasParaNo = item->ParaNo;
    info->LastAffectedItemNo = lastAffected;
    list->AddInfo(std::move(info));
  }
  if (!FromUndo) {
    if (SameAsPrev) {
      if (ItemNo > 0) Do_Para(ItemNo, lastAffected, GetItem(ItemNo - 1)->ParaNo, paraReformat);
    } else if (ParaNo != -1) {
      Do_Para(ItemNo, lastAffected, ParaNo, paraReformat);
    }
  }
  SetItemOption(item, rvioSameAsPrev, SameAsPrev);
  FullReformat = brReformat || paraReformat ||
                 RVWidthChangeNeedsFullFormat(w0, CalculateParaSectionsMinWidthDef(ItemNo, lastAffected), DocumentWidth);
}

void TRVEditRVData::Do_BR(Integer ItemNo, bool BR, bool& FullReformat) {
  FullReformat = false;
  CheckItemNo(*this, ItemNo);
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (item->SameAsPrev() || item->BR() == BR || item->GetBoolValue(rvbpFullWidth)) return;
  // The lines after the item in its paragraph change their paragraph with it (the first line's
  // indent and a list's marker indent): the replay formats them too, and what they need counts
  // with the item's own line (a line that held the document's width under a list's indent may
  // no longer hold it).
  const Integer last = GetDisplayedParaEndItemNo(ItemNo);
  const Integer w0 = CalculateParaSectionsMinWidthDef(ItemNo, last);
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoBRInfo>(ItemNo);
    info->WasBR = item->BR();
    info->LastAffectedItemNo = last;
    list->AddInfo(std::move(info));
  }
  SetItemOption(item, rvioBR, BR);
  FullReformat = RVWidthChangeNeedsFullFormat(w0, CalculateParaSectionsMinWidthDef(ItemNo, last), DocumentWidth);
}

void TRVEditRVData::Do_PageBreak(Integer ItemNo, bool PageBreak) {
  CheckItemNo(*this, ItemNo);
  TCustomRVItemInfo* item = GetItem(ParaFlagsItemNo(*this, ItemNo));
  // An item that continues a paragraph counts as having one: it never takes a page break.
  if ((item->SameAsPrev() || item->PageBreakBefore()) == PageBreak) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoPageBreakInfo>(ItemNo);
    info->WasPageBreak = item->PageBreakBefore();
    list->AddInfo(std::move(info));
  }
  SetItemOption(item, rvioPageBreakBefore, PageBreak);
}

void TRVEditRVData::Do_ClearTextFlow(Integer ItemNo, bool ClearLeft, bool ClearRight) {
  CheckItemNo(*this, ItemNo);
  TCustomRVItemInfo* item = GetItem(ParaFlagsItemNo(*this, ItemNo));
  if (item->SameAsPrev() || (item->ClearLeft() == ClearLeft && item->ClearRight() == ClearRight)) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoClearTextFlowInfo>(ItemNo);
    info->WasClearLeft = item->ClearLeft();
    info->WasClearRight = item->ClearRight();
    list->AddInfo(std::move(info));
  }
  SetItemOption(item, rvioClearLeft, ClearLeft);
  SetItemOption(item, rvioClearRight, ClearRight);
}

// ---------------------------------------------------------------------------------------------
// Item properties and tags

void TRVEditRVData::Do_ChangeVAlign(Integer ItemNo, TRVVAlign VAlign) {
  CheckItemNo(*this, ItemNo);
  auto* item = dynamic_cast<TRVRectItemInfo*>(GetItem(ItemNo));
  if (!item) UndoError();
  if (item->VAlign == VAlign) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoChangeVAlignInfo>(ItemNo);
    info->VAlign = item->VAlign;
    list->AddInfo(std::move(info));
  }
  item->VAlign = VAlign;
}

void TRVEditRVData::Do_Resize(Integer ItemNo, Integer Width, Integer Height, bool Reformat) {
  CheckItemNo(*this, ItemNo);
  auto* item = dynamic_cast<TRVControlItemInfo*>(GetItem(ItemNo));
  if (!item || !item->Control) UndoError();
  TControl* control = item->Control;
  if (control->Width() == Width && control->Height() == Height) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoResizeInfo>(ItemNo);
    info->Width = control->Width();
    info->Height = control->Height();
    list->AddInfo(std::move(info));
  }
  ResizeControl(ItemNo, Width, Height, Reformat);
}

void TRVEditRVData::Do_Tag(Integer ItemNo, const TRVTag& Tag, bool AssignAsIs) {
  CheckItemNo(*this, ItemNo);
  TCustomRVItemInfo* item = GetItem(ItemNo);
  if (item->Tag() == Tag) return;
  if (TRVUndoList* list = GetUndoList()) {
    auto info = ItemRecord<TRVUndoTagInfo>(ItemNo);
    info->WasTag = RVCopyTag(item->Tag());
    info->TagsArePChars = GetOptions().Contains(rvoTagsArePChars);
    list->AddInfo(std::move(info));
  }
  item->SetTag(AssignAsIs ? Tag : RVCopyTag(Tag));
}

namespace {

// An extra property of either kind: nothing when the item has no such property or it already has
// the value; otherwise its old value is recorded and the new one set.
template <typename TRecord, typename TValue, typename TGet, typename TSet>
void DoExtraProperty(TRVEditRVData& Data, Integer ItemNo, Integer Prop, const TValue& Value,
                     TRVReformatType ReformatType, TGet Get, TSet Set) {
  CheckItemNo(Data, ItemNo);
  TValue old{};
  if (!Get(Data.GetItem(ItemNo), old) || old == Value) return;
  if (TRVUndoList* list = Data.GetUndoList()) {
    auto info = ItemRecord<TRecord>(ItemNo);
    info->OldValue = old;
    info->Prop = Prop;
    info->ReformatType = ReformatType;
    list->AddInfo(std::move(info));
  }
  Set();
}

}  // namespace

void TRVEditRVData::Do_ExtraIntProperty(Integer ItemNo, Integer Prop, Integer Value, TRVReformatType ReformatType) {
  DoExtraProperty<TRVUndoExtraIntProperty>(
      *this, ItemNo, Prop, Value, ReformatType,
      [Prop](TCustomRVItemInfo* Item, Integer& Old) { return Item->GetExtraIntPropertyEx(Prop, Old); },
      [&] { SetItemExtraIntPropertyEx(ItemNo, Prop, Value); });
}

void TRVEditRVData::Do_ExtraStrProperty(Integer ItemNo, Integer Prop, const TRVUnicodeString& Value,
                                        TRVReformatType ReformatType) {
  DoExtraProperty<TRVUndoExtraStrProperty>(
      *this, ItemNo, Prop, Value, ReformatType,
      [Prop](TCustomRVItemInfo* Item, TRVUnicodeString& Old) { return Item->GetExtraStrPropertyEx(Prop, Old); },
      [&] { SetItemExtraStrPropertyEx(ItemNo, Prop, Value); });
}

// ---------------------------------------------------------------------------------------------
// Checkpoints

void TRVEditRVData::Do_AddCP(Integer ItemNo, std::unique_ptr<TRVCPInfo> Checkpoint) {
  if (!Checkpoint) return;
  if (ItemNo == -1) {
    if (NotAddedCP) RaiseVazeVedaError(TRVErrorMessage::rverrCheckpoint);
  } else {
    CheckItemNo(*this, ItemNo);
    if (GetItem(ItemNo)->Checkpoint()) RaiseVazeVedaError(TRVErrorMessage::rverrCheckpoint);
  }
  if (TRVUndoList* list = GetUndoList()) list->AddInfo(ItemRecord<TRVUndoAddCPInfo>(ItemNo));
  TRVCPInfo* cp = Checkpoint.get();
  cp->Next = cp->Prev = nullptr;
  if (ItemNo == -1) {
    cp->ItemInfo = nullptr;
    NotAddedCP = Checkpoint.release();
    ++CPCount;
    return;
  }
  TCustomRVItemInfo* item = GetItem(ItemNo);
  cp->ItemInfo = item;
  item->SetCheckpoint(std::move(Checkpoint));
  ++CPCount;
  UpdateCPPos(cp, ItemNo);
}

void TRVEditRVData::Do_DeleteCP(Integer ItemNo) {
  TRVCPInfo* cp = nullptr;
  if (ItemNo == -1) {
    cp = NotAddedCP;
  } else {
    CheckItemNo(*this, ItemNo);
    cp = GetItem(ItemNo)->Checkpoint();
  }
  if (!cp) RaiseVazeVedaError(TRVErrorMessage::rverrCheckpoint);
  TRVUndoDeleteCPInfo* info = nullptr;
  if (TRVUndoList* list = GetUndoList()) {
    auto owned = ItemRecord<TRVUndoDeleteCPInfo>(ItemNo);
    owned->TagsArePChars = GetOptions().Contains(rvoTagsArePChars);
    info = Record(list, std::move(owned));
  }
  if (FPointerState && FPointerState->LastRaisedCP == cp) FPointerState->LastRaisedCP = nullptr;
  std::unique_ptr<TRVCPInfo> unlinked;
  if (ItemNo == -1) {
    NotAddedCP = nullptr;
    unlinked.reset(cp);
  } else {
    UnlinkCheckpoint(cp, false);
    unlinked = GetItem(ItemNo)->ReleaseCheckpoint();
  }
  --CPCount;
  // Without a list the checkpoint goes here, its tag with it.
  if (info) info->Checkpoint = std::move(unlinked);
}

void TRVEditRVData::Do_MoveCP(Integer FromItemNo, Integer ToItemNo) {
  CheckItemNo(*this, FromItemNo);
  CheckItemNo(*this, ToItemNo);
  TRVCPInfo* source = GetItem(FromItemNo)->Checkpoint();
  // Moving a checkpoint onto its own item changes nothing (and would delete the source first).
  if (!source || FromItemNo == ToItemNo) return;
  std::unique_ptr<TRVCPInfo> copy = source->CreateCopy(GetOptions().Contains(rvoTagsArePChars));
  if (GetItem(ToItemNo)->Checkpoint()) Do_DeleteCP(ToItemNo);
  Do_AddCP(ToItemNo, std::move(copy));
  Do_DeleteCP(FromItemNo);
}

// ---------------------------------------------------------------------------------------------
// Merging and reformatting

void TRVEditRVData::Do_Concate(Integer ItemNo) {
  CheckItemNo(*this, ItemNo);
  CheckItemNo(*this, ItemNo + 1);
  TCustomRVItemInfo* first = GetItem(ItemNo);
  TCustomRVItemInfo* next = GetItem(ItemNo + 1);
  const bool tagsArePChars = GetOptions().Contains(rvoTagsArePChars);
  bool fr = false;
  if (next->StyleNo >= 0 && next->ItemText.empty()) {
    // The empty item's checkpoint stays in the document, on the item it merges into.
    if (next->Checkpoint() && !first->Checkpoint())
      Do_AddCP(ItemNo, next->Checkpoint()->CreateCopy(tagsArePChars));
    Do_DeleteItem(ItemNo + 1, fr);
    return;
  }
  if (first->StyleNo >= 0 && first->ItemText.empty()) {
    // The next item takes over the empty item's place in its paragraph, with its line and
    // paragraph flags (a page break included: it belongs to the paragraph, not to the text).
    if (first->SameAsPrev()) {
      Do_NewLine(ItemNo + 1, true, first->ParaNo, fr);
    } else {
      Do_NewLine(ItemNo + 1, false, first->ParaNo, fr);
      Do_BR(ItemNo + 1, first->BR(), fr);
      Do_ClearTextFlow(ItemNo + 1, first->ClearLeft(), first->ClearRight());
      Do_PageBreak(ItemNo + 1, first->PageBreakBefore());
    }
    if (first->Checkpoint() && !next->Checkpoint()) Do_AddCP(ItemNo + 1, first->Checkpoint()->CreateCopy(tagsArePChars));
    Do_DeleteItem(ItemNo, fr);
    return;
  }
  if (first->StyleNo < 0 || next->StyleNo < 0) return;
  Do_InsertSubstring(ItemNo, static_cast<Integer>(first->ItemText.size()) + 1, next->ItemText);
  if (!first->Checkpoint() && next->Checkpoint()) Do_AddCP(ItemNo, next->Checkpoint()->CreateCopy(tagsArePChars));
  Do_DeleteItem(ItemNo + 1, fr);
}

void TRVEditRVData::Do_ReformateRange(Integer StartNo, Integer EndNo, bool SuperReformat) {
  TRVUndoList* list = GetUndoList();
  if (!list) return;
  auto info = ItemRecord<TRVUndoReformateRange>(StartNo);
  info->LastAffectedItemNo = EndNo;
  info->SuperReformat = SuperReformat;
  list->AddInfo(std::move(info));
}
