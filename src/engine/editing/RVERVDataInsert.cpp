// Putting one item into the document at the caret: where it goes relative to the caret, which
// paragraph it joins, whether a text item is split or an empty line replaced, and which
// paragraph-start flags move to it. Every change goes through the undoable primitives, so the
// step that the editor opened holds the whole insertion.
#include <algorithm>

#include "RVERVData.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "RVStyle.h"

namespace {

bool IsFullWidth(TCustomRVItemInfo* Item) { return Item->GetBoolValue(rvbpFullWidth); }

bool HasPersistent(TCustomRVItemInfo* Item) { return Item->Checkpoint() && Item->Checkpoint()->Persistent; }

void SetOption(TCustomRVItemInfo* Item, TRVItemOption Option, bool Value) {
  if (Value)
    Item->IncludeOption(Option);
  else
    Item->ExcludeOption(Option);
}

// Only rvioUnicode of the source's item options survives in a text item made like it.
void ReduceOptions(TCustomRVItemInfo* Item, TCustomRVItemInfo* Source) {
  Item->SetItemOptions(TRVItemOptions{});
  SetOption(Item, rvioUnicode, Source->HasOption(rvioUnicode));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text items

std::unique_ptr<TCustomRVItemInfo> TRVEditRVData::CreateTextItem(const TRVTag& Tag, Integer ParaNo, bool BR,
                                                                  bool SameAsPrev, Integer StyleNo) {
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(std::max(StyleNo, 0), this);
  item->StyleNo = StyleNo;
  item->ParaNo = ParaNo;
  SetOption(item.get(), rvioSameAsPrev, SameAsPrev);
  SetOption(item.get(), rvioBR, BR && !SameAsPrev);
  item->SetTag(Tag);
  return item;
}

std::unique_ptr<TCustomRVItemInfo> TRVEditRVData::CreateTextItemLike(const TRVTag& Tag, TCustomRVItemInfo* Source,
                                                                     bool BR, bool SameAsPrev) {
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(std::max(Source->StyleNo, 0), this);
  item->Assign(Source);
  item->StyleNo = Source->StyleNo;
  ReduceOptions(item.get(), Source);
  SetOption(item.get(), rvioSameAsPrev, SameAsPrev);
  SetOption(item.get(), rvioBR, BR && !SameAsPrev);
  item->SetTag(Tag);
  return item;
}

TCustomRVItemInfo* TRVEditRVData::InsertNewTextItem(TRVUnicodeString& s, Integer ItemNo, bool& FullReformat, bool BR,
                                                    bool SameAsPrev, Integer StyleNo, Integer ParaNo,
                                                    const TRVTag& Tag) {
  std::unique_ptr<TCustomRVItemInfo> item = CreateTextItem(Tag, ParaNo, BR, SameAsPrev, StyleNo);
  TCustomRVItemInfo* result = item.get();
  Do_InsertItem(ItemNo, s, std::move(item), false, FullReformat);
  return result;
}

TCustomRVItemInfo* TRVEditRVData::InsertTextItemLike(TRVUnicodeString& s, Integer ItemNo, bool& FullReformat, bool BR,
                                                     bool SameAsPrev, TCustomRVItemInfo* Source, const TRVTag& Tag) {
  std::unique_ptr<TCustomRVItemInfo> item = CreateTextItemLike(Tag, Source, BR, SameAsPrev);
  TCustomRVItemInfo* result = item.get();
  Do_InsertItem(ItemNo, s, std::move(item), false, FullReformat);
  return result;
}

TCustomRVItemInfo* TRVEditRVData::InsertEmptyTextItem(Integer ItemNo, const TRVTag& Tag, bool BR, bool SameAsPrev,
                                                      Integer StyleNo, Integer ParaNo) {
  TRVUnicodeString s;
  bool fr = false;
  return InsertNewTextItem(s, ItemNo, fr, BR, SameAsPrev, StyleNo, ParaNo, Tag);
}

std::unique_ptr<TCustomRVItemInfo> TRVEditRVData::CreateSplitTextItem(TCustomRVItemInfo* Source) {
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(std::max(Source->StyleNo, 0), this);
  item->Assign(Source);
  item->StyleNo = Source->StyleNo;
  ReduceOptions(item.get(), Source);
  SetOption(item.get(), rvioSameAsPrev, Source->SameAsPrev());
  item->SetTag(RVCopyTag(Source->Tag()));
  return item;
}

// ---------------------------------------------------------------------------------------------
// The current tag and the item-text-edit event

bool TRVEditRVData::IsTagCompatible(Integer StyleA, Integer StyleB) {
  if (StyleA == StyleB) return true;
  IRVEditorControl* editor = GetEditorControl();
  if (editor && editor->ClearTagOnStyleApp()) return false;
  TRVStyle* style = GetRVStyle();
  if (!style || StyleA < 0 || StyleB < 0) return false;
  TFontInfos* styles = style->TextStyles();
  if (StyleA >= styles->Count() || StyleB >= styles->Count()) return false;
  TFontInfo* a = styles->GetItem(StyleA);
  TFontInfo* b = styles->GetItem(StyleB);
  return a->Jump() == b->Jump() && a->Protection() == b->Protection();
}

namespace {

// The editor's OnItemTextEdit for the item; a changed tag or style is recorded, after a step of
// *UndoType is opened when one is given.
bool RaiseItemTextEdit(TRVEditRVData& Data, const TRVUnicodeString& OldText, Integer ItemNo,
                       const TRVUndoType* UndoType) {
  IRVEditorControl* editor = Data.GetEditorControl();
  if (!editor || ItemNo < 0 || ItemNo >= Data.ItemCount()) return false;
  TCustomRVItemInfo* item = Data.GetItem(ItemNo);
  TRVTag tag = item->Tag();
  Integer styleNo = Data.GetActualStyle(item);
  if (!editor->DoItemTextEdit(OldText, &Data, ItemNo, tag, styleNo)) return false;
  const bool changed = tag != item->Tag() || styleNo != item->StyleNo;
  if (changed && UndoType) Data.BeginUndoSequence(*UndoType, true);
  Data.Do_Tag(ItemNo, tag, true);
  Data.Do_StyleNo(ItemNo, styleNo);
  return changed;
}

}  // namespace

bool TRVEditRVData::ApplyItemTextEditEventNoUndo(const TRVUnicodeString& OldText, Integer ItemNo) {
  return RaiseItemTextEdit(*this, OldText, ItemNo, nullptr);
}

bool TRVEditRVData::ApplyItemTextEditEvent(const TRVUnicodeString& OldText, Integer ItemNo, TRVUndoType UndoType) {
  return RaiseItemTextEdit(*this, OldText, ItemNo, &UndoType);
}

// ---------------------------------------------------------------------------------------------
// The core

namespace {

// What one insertion at the caret knows while its cases decide.
struct TInsertion {
  TRVEditRVData& Data;
  std::unique_ptr<TCustomRVItemInfo> Item;
  TRVUnicodeString& s;
  bool NewPara;
  bool CallItemTextEdit;
  bool InheritTag;
  TRVUnicodeString& SplitText;
  Integer ParaToApply = -1;
  Integer ListNo = -1;
  Integer TakenListNo = -1;
  Integer Count = 1;
  Integer ItemNo = -1;
  bool FullReformat = false;
  bool Result = true;

  TCustomRVItemInfo* At(Integer i) const { return Data.GetItem(i); }

  // The new item's place would part two items that stick together. Two sticking items may only
  // be parted by an item that merges into one of them. Silent: the caller beeps once for the
  // refusal.
  bool BreaksSticking(Integer No) {
    bool sticking = Data.IsSticking(No - 1, true);
    if (sticking && No > 0) sticking = !Data.CanConcateItems(At(No - 1), Item.get(), false, false, false, s, At(No - 1)->ItemText);
    if (sticking && No < Data.ItemCount())
      sticking = !Data.CanConcateItems(Item.get(), At(No), false, false, false, At(No)->ItemText, s);
    return sticking;
  }

  void InheritTagFromNeighbours(Integer A, Integer B) {
    if (!InheritTag || Item->StyleNo < 0 || A < 0 || A >= Data.ItemCount()) return;
    Integer candidate = A;
    if (At(A)->StyleNo != Item->StyleNo && B >= 0 && B < Data.ItemCount() && At(std::max(A, B))->SameAsPrev())
      candidate = B;
    TCustomRVItemInfo* c = At(candidate);
    if (!c->Tag().empty() && c->StyleNo == Item->StyleNo) Item->SetTag(RVCopyTag(c->Tag()));
  }

  void Drop() {
    Item.reset();
    ItemNo = -1;
  }

  void AtNonTextItem(Integer CaretItemNo, Integer Offs);
  void IntoTextItem(Integer CaretItemNo, Integer P);
  void ReplaceEmptyTextItem(Integer E);
};

void TInsertion::AtNonTextItem(Integer CaretItemNo, Integer Offs) {
  if (RVIsListMarkerItem(Item.get())) return Drop();
  if (Offs != 0) {
    ItemNo = CaretItemNo + 1;
    ParaToApply = -1;
    if (BreaksSticking(ItemNo)) return Drop();
    if (IsFullWidth(At(CaretItemNo))) Item->ExcludeOption(rvioSameAsPrev);
    return;
  }
  ItemNo = CaretItemNo;
  if (Data.IsSticking(ItemNo - 1, true)) return Drop();
  TCustomRVItemInfo* caretItem = At(ItemNo);
  bool fr = false;
  if (caretItem->SameAsPrev()) {
    ParaToApply = -1;
    if (ItemNo > 0 && RVIsListMarkerItem(At(ItemNo - 1)) &&
        (IsFullWidth(Item.get()) || (HasPersistent(Item.get()) && HasPersistent(At(ItemNo - 1))))) {
      // The marker keeps a line of its own: an empty text item stays after it.
      Data.InsertEmptyTextItem(ItemNo, {}, false, true, Data.FCurTextStyleNo, caretItem->ParaNo);
      ++ItemNo;
      ++Count;
    }
    return;
  }
  // The new item takes over the paragraph start.
  Item->ExcludeOption(rvioSameAsPrev);
  SetOption(Item.get(), rvioBR, caretItem->BR());
  if (caretItem->PageBreakBefore()) Item->IncludeOption(rvioPageBreakBefore);
  SetOption(Item.get(), rvioClearLeft, caretItem->ClearLeft());
  SetOption(Item.get(), rvioClearRight, caretItem->ClearRight());
  if (Item->BR()) ParaToApply = -1;
  Data.Do_NewLine(ItemNo, true, -1, fr);
  FullReformat = FullReformat || fr;
}

void TInsertion::IntoTextItem(Integer CaretItemNo, Integer P) {
  if (RVIsListMarkerItem(Item.get())) return Drop();
  TCustomRVItemInfo* caretItem = At(CaretItemNo);
  const Integer length = Integer(caretItem->ItemText.size());
  const bool afterMarker = CaretItemNo > 0 && RVIsListMarkerItem(At(CaretItemNo - 1));
  const bool pastStart = P > 1 || (P == 1 && afterMarker &&
                                   (IsFullWidth(Item.get()) ||
                                    (HasPersistent(Item.get()) && HasPersistent(At(CaretItemNo - 1)))));
  bool fr = false;
  if (pastStart && P > length) {
    ItemNo = CaretItemNo + 1;
    ParaToApply = -1;
    InheritTagFromNeighbours(CaretItemNo, ItemNo);
    if (BreaksSticking(ItemNo)) {
      Item.reset();
      Result = false;
    }
    return;
  }
  if (pastStart) {
    if (Data.IsProtected(CaretItemNo, rvprModifyProtect)) {
      Item.reset();
      Result = false;
      return;
    }
    // The item is split at P; the new item goes between head and tail.
    ParaToApply = -1;
    ++Count;
    Data.LaterSetBackLiveSpellingTo(CaretItemNo, P, false);
    ItemNo = CaretItemNo + 1;
    SplitText = caretItem->ItemText;
    TRVUnicodeString tailText = Copy(SplitText, P, MaxInt);
    Data.Do_DeleteSubstring(CaretItemNo, P, -1);
    std::unique_ptr<TCustomRVItemInfo> tail = Data.CreateSplitTextItem(caretItem);
    tail->IncludeOption(rvioSameAsPrev);
    if (CallItemTextEdit) Data.ApplyItemTextEditEventNoUndo(SplitText, CaretItemNo);
    Data.Do_InsertItem(ItemNo, tailText, std::move(tail), false, fr);
    FullReformat = FullReformat || fr;
    if (CallItemTextEdit) {
      Data.ApplyItemTextEditEventNoUndo(SplitText, ItemNo);
      SplitText.clear();
    }
    InheritTagFromNeighbours(ItemNo, -1);
    return;
  }
  ItemNo = CaretItemNo;
  InheritTagFromNeighbours(ItemNo, ItemNo - 1);
  if (BreaksSticking(ItemNo)) {
    Item.reset();
    Result = false;
    return;
  }
  if (IsFullWidth(Item.get()) || caretItem->SameAsPrev() ||
      (NewPara && Item->StyleNo >= 0 && !Item->SameAsPrev() && s.empty())) {
    ParaToApply = -1;
    return;
  }
  Item->ExcludeOption(rvioSameAsPrev);
  SetOption(Item.get(), rvioBR, caretItem->BR());
  SetOption(Item.get(), rvioPageBreakBefore, caretItem->PageBreakBefore());
  SetOption(Item.get(), rvioClearLeft, caretItem->ClearLeft());
  SetOption(Item.get(), rvioClearRight, caretItem->ClearRight());
  if (Item->BR()) ParaToApply = -1;
  Data.Do_NewLine(ItemNo, true, -1, fr);
  FullReformat = FullReformat || fr;
}

void TInsertion::ReplaceEmptyTextItem(Integer E) {
  if (Data.IsSticking(E - 1, true) || Data.IsSticking(E, true)) {
    Item.reset();
    Result = false;
    return;
  }
  TCustomRVItemInfo* empty = At(E);
  const bool afterMarker = E > 0 && RVIsListMarkerItem(At(E - 1));
  if (afterMarker && (IsFullWidth(Item.get()) || (NewPara && !Item->SameAsPrev()) ||
                      (HasPersistent(Item.get()) && Data.ParaHasPersistentCheckpoint(E)))) {
    ItemNo = E + 1;
    return;
  }
  auto* marker = dynamic_cast<TRVMarkerItemInfo*>(Item.get());
  TRVStyle* style = Data.GetRVStyle();
  if (marker && marker->ListNo >= 0 && style && marker->ListNo < style->ListStyles()->Count() &&
      style->ListStyles()->GetItem(marker->ListNo)->HasNumbering()) {
    // Right after a paragraph of an equal list the numbering goes on.
    Integer startOfE = E;
    while (startOfE > 0 && !Data.IsParaStart(startOfE)) --startOfE;
    Integer prevStart = startOfE - 1;
    while (prevStart > 0 && !Data.IsParaStart(prevStart)) --prevStart;
    auto* before = prevStart >= 0 ? dynamic_cast<TRVMarkerItemInfo*>(At(prevStart)) : nullptr;
    TRVListInfos* lists = style->ListStyles();
    if (before && before->ListNo >= 0 && before->ListNo < lists->Count() &&
        lists->GetItem(before->ListNo)->IsSimpleEqual(lists->GetItem(marker->ListNo), true, true)) {
      marker->ListNo = before->ListNo;
      ListNo = before->ListNo;
    }
  }
  // An empty line of its own (a paragraph, or a line break) gives the new item its start.
  if (!empty->SameAsPrev()) {
    Item->ExcludeOption(rvioSameAsPrev);
    if (!marker) SetOption(Item.get(), rvioBR, empty->BR());
  }
  if (Item->BR()) ParaToApply = -1;
  if (empty->PageBreakBefore()) Item->IncludeOption(rvioPageBreakBefore);
  SetOption(Item.get(), rvioClearLeft, empty->ClearLeft());
  SetOption(Item.get(), rvioClearRight, empty->ClearRight());
  // A paragraph has one style. The new item takes its paragraph's: the current paragraph style
  // only when the empty item was the whole paragraph, which the new item then is; an item that
  // fills a line of a longer paragraph (a line-break line, or the first line of one that goes
  // on) keeps the style of the rest.
  const Integer ownParaNo = empty->ParaNo;
  const bool wholePara = !empty->SameAsPrev() && !empty->BR() && !(E > 0 && RVIsListMarkerItem(At(E - 1))) &&
                         (E + 1 >= Data.ItemCount() || Data.IsParaStart(E + 1));
  bool fr = false;
  Data.Do_DeleteItem(E, fr);
  FullReformat = FullReformat || fr;
  ItemNo = E;
  --Count;
  Item->ParaNo = wholePara ? Data.FCurParaStyleNo : ownParaNo;
  if (!wholePara) ParaToApply = -1;
  if (marker && E > 0 && RVIsListMarkerItem(At(E - 1))) {
    // The new marker replaces the paragraph's marker, whose list goes down by one after it.
    TakenListNo = static_cast<TRVMarkerItemInfo*>(At(E - 1))->ListNo;
    Data.Do_DeleteItem(E - 1, fr);
    FullReformat = FullReformat || fr;
    ItemNo = E - 1;
    --Count;
  }
}

}  // namespace

bool TRVEditRVData::InsertItemAtCaret(std::unique_ptr<TCustomRVItemInfo> Item, TRVUnicodeString& s, bool NewPara,
                                      Integer& ListNo, Integer& TakenListNo, bool& FullReformat, Integer& Count,
                                      Integer& ItemNo, bool CallItemTextEdit, bool InheritTag,
                                      TRVUnicodeString& SplitText) {
  SplitText.clear();
  ListNo = -1;
  TakenListNo = -1;
  FullReformat = false;
  Count = 1;
  ItemNo = -1;
  if (!Item) return false;
  TInsertion ins{*this, std::move(Item), s, NewPara, CallItemTextEdit, InheritTag, SplitText};
  TCustomRVItemInfo* item = ins.Item.get();
  TRVStyle* style = GetRVStyle();
  ins.ParaToApply = item->SameAsPrev() || !style || item->ParaNo < 0 || item->ParaNo >= style->ParaStyles()->Count()
                        ? -1
                        : item->ParaNo;

  // The caret's item and offset in it.
  Integer caretItemNo = -1, caretOffs = -1;
  if (CaretDrawItemNo >= 0 && CaretDrawItemNo < DrawItems.Count() && CaretOffs >= 0 && CaretOffs < CharEnds->Count()) {
    const TRVCharPos* stop = CharEnds->Items(CaretOffs);
    const TRVDrawLineInfo* d = DrawItems[stop->DrawItemNo];
    caretItemNo = d->ItemNo;
    caretOffs = GetItemStyle(caretItemNo) < 0 ? stop->Offset : d->Offs + stop->Offset - 1;
  }
  if (caretItemNo < 0 && ItemCount() > 0) return false;

  if (NewPara || DrawItems.Count() == 0 || IsFullWidth(item) || HasPersistent(item) || RVIsListMarkerItem(item)) {
    item->ExcludeOption(rvioSameAsPrev);
    item->ParaNo = FCurParaStyleNo;
  } else {
    // What only a paragraph start carries goes (a pasted first item may bring it along).
    item->IncludeOption(rvioSameAsPrev);
    item->ExcludeOption(rvioBR);
    item->ExcludeOption(rvioPageBreakBefore);
    item->ExcludeOption(rvioClearLeft);
    item->ExcludeOption(rvioClearRight);
    item->ParaNo = GetItem(caretItemNo)->ParaNo;
  }
  if (IsParaProtected(item->ParaNo, rvpaoReadOnly)) return false;
  if (InheritTag && item->Tag().empty() && IsTagCompatible(item->StyleNo, FCurTagStyleNo))
    item->SetTag(RVCopyTag(FCurTag));

  if (caretItemNo < 0) {
    ins.ItemNo = 0;
  } else if (GetItemStyle(caretItemNo) < 0) {
    ins.AtNonTextItem(caretItemNo, caretOffs);
  } else if (!GetItem(caretItemNo)->ItemText.empty() || IsWideEmptyTextItem(caretItemNo)) {
    ins.IntoTextItem(caretItemNo, caretOffs);
  } else {
    ins.ReplaceEmptyTextItem(caretItemNo);
  }
  Count = ins.Count;
  ListNo = ins.ListNo;
  TakenListNo = ins.TakenListNo;
  FullReformat = ins.FullReformat;
  if (!ins.Result) {
    Count = 0;
    return false;
  }
  if (!ins.Item) {
    Count = 0;
    return true;
  }
  Integer no = ins.ItemNo;
  bool fr = false;
  if (no > 0 && RVIsListMarkerItem(GetItem(no - 1))) item->IncludeOption(rvioSameAsPrev);
  if (IsFullWidth(item)) {
    item->ExcludeOption(rvioSameAsPrev);
    item->ExcludeOption(rvioBR);
    if (no < ItemCount()) {
      Do_NewLine(no, false, -1, fr);
      FullReformat = FullReformat || fr;
      Do_BR(no, false, fr);
      FullReformat = FullReformat || fr;
    }
    if (item->StyleNo == -1) item->ParaNo = 0;
  }
  {
    TCustomRVData* root = GetAbsoluteRootData();
    const bool wasSet = root->State.Contains(rvstNoStyleTemplateAdustment);
    root->State.Include(rvstNoStyleTemplateAdustment);
    try {
      Do_InsertItem(no, s, std::move(ins.Item), false, fr);
    } catch (...) {
      if (!wasSet) root->State.Exclude(rvstNoStyleTemplateAdustment);
      throw;
    }
    if (!wasSet) root->State.Exclude(rvstNoStyleTemplateAdustment);
    FullReformat = FullReformat || fr;
  }
  // A persistent checkpoint right after the new item stays at its place: on the new item.
  if (no + 1 < ItemCount() && !IsParaStart(no + 1) && HasPersistentCheckpoint(no + 1) && !item->Checkpoint())
    Do_MoveCP(no + 1, no);
  if (ins.ParaToApply >= 0 && item->ParaNo != ins.ParaToApply && item->StyleNo != -1) {
    Integer first = no, last = no;
    ExpandToPara(no, no, first, last);
    Do_Para(first, last, ins.ParaToApply, fr);
    FullReformat = FullReformat || fr;
  }
  if (no + 1 < ItemCount() && !IsParaStart(no + 1) && HasPersistentCheckpoint(no + 1)) {
    Do_NewLine(no + 1, false, -1, fr);
    FullReformat = FullReformat || fr;
  }
  LaterSetBackLiveSpellingTo(no, 0, false);
  ItemNo = no;
  return true;
}

bool TRVEditRVData::InsertSomething(std::unique_ptr<TCustomRVItemInfo> Item, TRVUnicodeString& s,
                                    bool CallItemTextEdit, bool CaretAtItemStart, bool InheritTag,
                                    TRVUnicodeString& SplitText) {
  SplitText.clear();
  if (!Item) return false;
  if (Item->StyleNo != -1 && !HasPersistent(Item.get())) Item->ParaNo = FCurParaStyleNo;
  if (PointerState().PartialSelectedItem) {
    Beep();
    return false;
  }
  // The caret line's draw items before the change, widened to the caret's whole paragraph (its
  // style may be applied to all its lines): the range formatted again.
  Integer firstDI = -1, lastDI = -1;
  if (CharEnds->Count() > 0) {
    firstDI = CharEnds->Items(0)->DrawItemNo;
    lastDI = CharEnds->Items(CharEnds->Count() - 1)->DrawItemNo;
    const Integer caretItemNo = DrawItems[firstDI]->ItemNo;
    Integer paraFirstDI = firstDI, paraLastDI = lastDI;
    Item2FirstDrawItem(GetDisplayedParaStartItemNo(caretItemNo), paraFirstDI);
    Item2LastDrawItem(GetDisplayedParaEndItemNo(caretItemNo), paraLastDI);
    if (paraFirstDI >= 0) firstDI = std::min(firstDI, paraFirstDI);
    lastDI = std::max(lastDI, paraLastDI);
  }
  const bool marker = RVIsListMarkerItem(Item.get());
  Integer listNo = -1, takenListNo = -1, count = 0, itemNo = -1;
  bool fullReformat = false;
  if (!InsertItemAtCaret(std::move(Item), s, false, listNo, takenListNo, fullReformat, count, itemNo, CallItemTextEdit,
                         InheritTag, SplitText)) {
    Beep();
    return false;
  }
  if (itemNo < 0) {
    // Dropped (a list marker outside an empty line, an item that would part sticking items):
    // nothing went in, which the caller must hear.
    Beep();
    return false;
  }
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (marker && (itemNo + 1 == ItemCount() || !GetItem(itemNo + 1)->SameAsPrev())) {
    // A list marker never stands alone on its line: an empty text of the current style follows.
    InsertEmptyTextItem(itemNo + 1, {}, false, true, FCurTextStyleNo, item->ParaNo);
    ++count;
  }
  const bool partial = firstDI >= 0 && ((!fullReformat && CalculateMinItemWidthPlusEx(itemNo) <= DocumentWidth) ||
                                        CalculateMinDocWidthPlus(0, nullptr, GetFormatCanvas()) == DocumentWidth);
  if (partial) {
    // The lines around the caret's too: an item that takes over or leaves a line start moves
    // content between neighbouring line sections.
    Integer paraStart = firstDI, paraEnd = lastDI;
    GetParaBoundsEx(firstDI, lastDI, paraStart, paraEnd, true);
    FormatParas(paraStart, paraEnd, count, true);
  } else {
    Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false);
    Invalidate();
    ChangeCaret(false, true, true);
  }
  // A list marker changes the numbers after it as a sequence item does, and so does an item whose
  // documents hold either (a table with notes in its cells).
  if (marker || dynamic_cast<TRVSeqItemInfo*>(item) || item->GetBoolValue(rvbpHasSubRVData))
    UpdateRangeAfterMarkersOrSeq(itemNo, itemNo, !partial, takenListNo);
  Integer offs;
  if (item->StyleNo >= 0)
    offs = CaretAtItemStart ? 1 : Integer(item->ItemText.size()) + 1;
  else
    offs = CaretAtItemStart ? 0 : 1;
  if (marker && itemNo + 1 < ItemCount()) {
    // The caret does not stand on a list marker: it goes to the start of the marker's line.
    ++itemNo;
    offs = GetOffsBeforeItem(itemNo);
  }
  Integer drawOffs = 0;
  Item2DrawItem(itemNo, offs, CaretDrawItemNo, drawOffs, rvdpBetterBelow);
  OnChangeCaretLine(drawOffs - 2);
  ChangeCaret(false, true);
  DoAfterFormatAndCaretPositioning(true);
  return true;
}
