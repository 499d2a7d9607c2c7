// The numbers of list markers and sequence items (captions, notes) depend on every earlier one of
// their list or name, and with them the widths of the lines that show them. After an edit the
// paragraphs down to the last marker or sequence item the change reaches are formatted again,
// and the range is recorded so that undo and redo format it again too.
#include <algorithm>
#include <utility>
#include <unordered_set>

#include "Classes.h"
#include "RVERVData.h"
#include "RVEdit.h"
#include "RVFuncs.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "RVFReader.h"
#include "RVStyle.h"

namespace {

// Calls Visit for every item of items First..Last of Data and of the documents inside them (table
// cells, notes, boxes, at any depth), in document order: a table put in or taken out with notes
// or list markers in its cells renumbers those after it as its own paragraph's would. A cell that
// a cell editor edits is read in the editor.
template <class TVisit>
void VisitItemsAndInside(TCustomRVData& Data, Integer First, Integer Last, TVisit& Visit, int Depth) {
  for (Integer i = First; i <= Last; ++i) {
    TCustomRVItemInfo* item = Data.GetItem(i);
    Visit(item);
    if (Depth >= RVMaxWalkedNesting || !item->GetBoolValue(rvbpHasSubRVData)) continue;
    std::unique_ptr<TRVStoreSubRVData> store;
    for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
         sub = item->GetSubRVData(store, rvdNext, sub)) {
      TCustomRVData* shown = sub->GetRVData();
      if (shown && shown->ItemCount() > 0) VisitItemsAndInside(*shown, 0, shown->ItemCount() - 1, Visit, Depth + 1);
    }
  }
}

}  // namespace

void TRVEditRVData::PrepareForUpdateRangeAfterMarkersOrSeq(Integer StartNo, Integer EndNo, bool ForDeletion,
                                                           Integer& FirstItemNo, Integer& LastMarkerIndex,
                                                           Integer& LastSeqIndex,
                                                           std::unique_ptr<TRVIntegerList>& ListNos,
                                                           std::unique_ptr<TStringList>& SeqNames) {
  ListNos.reset();
  SeqNames.reset();
  LastMarkerIndex = -1;
  LastSeqIndex = -1;
  FirstItemNo = -1;
  TRVMarkerList* markers = GetMarkers(false);
  TRVSeqList* seqs = GetSeqList(false);
  if (StartNo < 0 || ItemCount() == 0 || ((!markers || markers->Count() == 0) && (!seqs || seqs->Count() == 0)))
    return;
  StartNo = std::clamp(StartNo, 0, ItemCount() - 1);
  EndNo = std::clamp(EndNo, StartNo, ItemCount() - 1);
  Integer first = StartNo, last = EndNo;
  ExpandToDisplayedPara(StartNo, EndNo, first, last);
  ListNos = std::make_unique<TRVIntegerList>();
  SeqNames = std::make_unique<TStringList>();
  SeqNames->SetSorted(true);
  SeqNames->Duplicates = dupIgnore;
  TRVStyle* style = GetRVStyle();
  bool markerFound = false, seqFound = false;
  // The lists named so far (a range may hold paragraphs of thousands of lists).
  std::unordered_set<Integer> listed;
  auto visit = [&](TCustomRVItemInfo* Item) {
    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(Item)) {
      // A deletion takes every marker of the range out of the list, of whatever list: the markers
      // after it are searched from before the first of them.
      if (ForDeletion && !markerFound) {
        LastMarkerIndex = marker->GetIndexInList(markers);
        markerFound = true;
      }
      if (marker->ListNo < 0 || !style || marker->ListNo >= style->ListStyles()->Count() ||
          !style->ListStyles()->GetItem(marker->ListNo)->HasVariableWidth())
        return;
      if (listed.insert(marker->ListNo).second) ListNos->Add(marker->ListNo);
      if (!ForDeletion) LastMarkerIndex = marker->GetIndexInList(markers);
    } else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(Item)) {
      SeqNames->Add(seq->SeqName);
      if (!ForDeletion || !seqFound) LastSeqIndex = seq->GetIndexInList(seqs);
      seqFound = true;
    }
  };
  VisitItemsAndInside(*this, first, last, visit, 0);
  if (ForDeletion) {
    --LastMarkerIndex;
    --LastSeqIndex;
  }
  FirstItemNo = last;
}

namespace {

// Numbers that changed width change the minimal width of their lines (Data's items First..Last).
// The document keeps its width in a partial format: when one of those lines now needs more, or
// the document is as wide as its widest content rather than its window and that content may have
// been one of those lines, only a full format gives the width a fresh one would. (Their widths
// before are gone with the old numbers, hence the measure of the whole document, needed only for
// documents wider than their window.)
bool RenumberedLinesNeedFullFormat(TRVEditRVData& Data, Integer First, Integer Last) {
  const Integer w1 = Data.CalculateParaSectionsMinWidthDef(First, Last);
  if (w1 > Data.DocumentWidth) return true;
  TRVScreenAndDevice sad;
  Data.FillScreenAndDevice(sad);
  const Integer window =
      std::max(Data.GetWidthRot() - RVScreenToDeviceX(Data.GetLeftMargin(), sad) - RVScreenToDeviceX(Data.GetRightMargin(), sad),
               RVScreenToDeviceX(Data.GetMinTextWidth(), sad));
  if (Data.DocumentWidth <= window) return false;
  return std::max(window, Data.CalculateMinDocWidthPlus(0, nullptr, Data.GetFormatCanvas())) != Data.DocumentWidth;
}

}  // namespace

void TRVEditRVData::UpdateAfterMarkersOrSeq(Integer FirstItemNo, Integer LastMarkerIndex, Integer LastSeqIndex,
                                            const TRVIntegerList* ListNos, const TStrings* SeqNames, bool Formatted) {
  TRVMarkerList* markers = GetMarkers(false);
  TRVSeqList* seqs = GetSeqList(false);
  if (!markers && !seqs) return;
  const bool lists = ListNos && ListNos->Count() > 0, names = SeqNames && SeqNames->Count() > 0;
  if (!lists && !names) return;
  TCustomRVItemInfo* lastMarker = nullptr;
  TCustomRVItemInfo* lastSeq = nullptr;
  if (lists && markers) {
    const Integer index = FindLastMarkerWithListNo(LastMarkerIndex, ListNos);
    if (index >= 0) lastMarker = markers->GetMarker(index);
  }
  if (names && seqs) {
    const Integer index = FindLastSeqWithName(LastSeqIndex, SeqNames);
    if (index >= 0) lastSeq = seqs->Item(index);
  }
  ReformatNumbersAfter(FirstItemNo, lastMarker, lastSeq, Formatted);
}

namespace {

// The last item of List to which a count gave another text since Stamp. The list's own stamp
// tells whether there is one at all: a change that renumbered nothing walks no list.
template <class TItem, class TList>
TItem* LastRenumberedSince(TList* List, Int64 Stamp) {
  if (!List || List->NumbersStamp <= Stamp) return nullptr;
  for (Integer i = List->Count() - 1; i >= 0; --i)
    if (auto* item = static_cast<TItem*>(List->Get(i)); item->NumbersStamp > Stamp) return item;
  return nullptr;
}

}  // namespace

void TRVEditRVData::UpdateAfterRenumbering(Integer FirstItemNo, Int64 Stamp) {
  TCustomRVItemInfo* lastMarker = LastRenumberedSince<TRVMarkerItemInfo>(GetMarkers(false), Stamp);
  TCustomRVItemInfo* lastSeq = LastRenumberedSince<TRVSeqItemInfo>(GetSeqList(false), Stamp);
  if (lastMarker || lastSeq) ReformatNumbersAfter(FirstItemNo, lastMarker, lastSeq, false);
}

void TRVEditRVData::FormatOuterCellEditors(bool Anew) {
  auto* editor = dynamic_cast<TCustomVazeVedaEdit*>(GetParentControl());
  for (TCustomVazeVedaEdit* outer = editor ? editor->ChainOuterEditor() : nullptr; outer && outer->ChainOuterEditor();
       outer = outer->ChainOuterEditor()) {
    TRVEditRVData* data = outer->EditData();
    data->Format_(true, true, true, 0, data->GetFormatCanvas(), false, Anew, false, false, false);
  }
}

void TRVEditRVData::ReformatNumbersAfter(Integer FirstItemNo, TCustomRVItemInfo* LastMarker,
                                         TCustomRVItemInfo* LastSeq, bool Formatted) {
  Integer a = -1, b = -1;
  bool outside = false;
  // Where the last item that the numbers reach lies: after FirstItemNo, at or before it (inside
  // what was formatted already: nothing more to do), or in another document.
  auto locate = [&](TCustomRVItemInfo* Item, Integer& At) {
    if (!Item || outside) return;
    At = FindContainingItemNo(FirstItemNo + 1, Item);
    if (At < 0 && FindContainingItemNo(0, Item) < 0) outside = true;
  };
  locate(LastMarker, a);
  locate(LastSeq, b);
  // Lays out this document's paragraphs of items From..To where they take their new numbers,
  // after a format of their own that lays them out whole (answered) or as they are.
  auto layOut = [&](Integer From, Integer To) {
    Integer first = From, last = To;
    ExpandToDisplayedPara(From, To, first, last);
    Do_ReformateRange(first, last, false);
    if (Formatted) return false;
    if (RenumberedLinesNeedFullFormat(*this, first, last)) {
      Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false);
      return true;
    }
    Integer firstDI = -1, lastDI = -1;
    Item2FirstDrawItem(first, firstDI);
    Item2LastDrawItem(last, lastDI);
    // Numbers in the documents of items (a table's cells) are laid out with those items.
    if (firstDI >= 0 && lastDI >= firstDI) FormatParasExact(firstDI, lastDI, 0, true, !LaysOutSubDocuments(first, last));
    return false;
  };
  if (outside) {
    // The numbers reach into another document: the whole root is laid out again. Its tables keep
    // the layout of the cells whose numbers did not change (the stamps of the lists tell them).
    // This document's own lines after FirstItemNo go first: a cell editor's document is no cell
    // that the root's tables lay out, and the edited row takes its height from it.
    if (!Formatted && FirstItemNo + 1 < ItemCount()) layOut(FirstItemNo + 1, ItemCount() - 1);
    FormatOuterCellEditors(false);
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
    if (!root) root = this;
    root->Format_(true, true, true, 0, root->GetFormatCanvas(), false, false, false, false, false);
    Do_ReformateRange(-1, -1, true);
    RVInvalidateWithCellEditors(*root);
    return;
  }
  const Integer e = std::max(a, b);
  if (e < 0 || FirstItemNo + 1 > e) return;
  if (layOut(FirstItemNo + 1, e)) Invalidate();
}

namespace {

bool ListHasVariableWidth(TRVStyle* Style, Integer ListNo) {
  return Style && ListNo >= 0 && ListNo < Style->ListStyles()->Count() &&
         Style->ListStyles()->GetItem(ListNo)->HasVariableWidth();
}

}  // namespace

void TRVEditRVData::UpdateRangeAfterMarkersOrSeq(Integer StartNo, Integer EndNo, bool Formatted,
                                                 Integer TakenListNo) {
  Integer firstItemNo = -1, lastMarkerIndex = -1, lastSeqIndex = -1;
  std::unique_ptr<TRVIntegerList> listNos;
  std::unique_ptr<TStringList> seqNames;
  PrepareForUpdateRangeAfterMarkersOrSeq(StartNo, EndNo, false, firstItemNo, lastMarkerIndex, lastSeqIndex, listNos,
                                         seqNames);
  if (ListHasVariableWidth(GetRVStyle(), TakenListNo) && StartNo >= 0 && StartNo < ItemCount()) {
    if (!listNos) listNos = std::make_unique<TRVIntegerList>();
    if (listNos->IndexOf(TakenListNo) < 0) listNos->Add(TakenListNo);
    // Its markers after the range are searched from the range's end.
    if (firstItemNo < 0) {
      Integer first = StartNo, last = std::clamp(EndNo, StartNo, ItemCount() - 1);
      ExpandToDisplayedPara(StartNo, last, first, last);
      firstItemNo = last;
    }
  }
  UpdateAfterMarkersOrSeq(firstItemNo, lastMarkerIndex, lastSeqIndex, listNos.get(), seqNames.get(), Formatted);
}

// ---------------------------------------------------------------------------------------------
// Applying, changing, removing and re-levelling list markers

namespace {

// An item position that follows an item inserted at (Delta 1) or deleted from (Delta -1) ItemNo;
// a position on a deleted item moves to the start of the item that takes its place.
void FollowListEdit(TRVEditRVData& Data, Integer ItemNo, Integer Delta, Integer& No, Integer& Offs) {
  if (Delta > 0) {
    if (No >= ItemNo) ++No;
    return;
  }
  if (No > ItemNo) {
    --No;
  } else if (No == ItemNo && ItemNo < Data.ItemCount()) {
    Offs = Data.GetOffsBeforeItem(ItemNo);
  }
}

}  // namespace

void TRVEditRVData::ApplyListStyle_(Integer AListNo, Integer AListLevel, Integer AStartFrom, bool AUseStartFrom,
                                    TRVParaListOperation Operation, Integer& ItemsAdded, Integer& StartNo,
                                    Integer& EndNo, Integer& SelStartNo, Integer& SelStartOffs, Integer& SelEndNo,
                                    Integer& SelEndOffs, TRVIntegerList* ListNos, Integer& LastVWMarkerIndex,
                                    Integer& LastChangedNo) {
  TRVStyle* style = GetRVStyle();
  bool fr = false;
  Integer lastChanged = -1;
  // The items from the end of the last changed paragraph to EndNo: the changes before it keep
  // their count.
  Integer tail = -1;
  auto changed = [&](Integer ItemNo) {
    lastChanged = ItemNo;
    if (tail >= 0) return;
    Integer end = ItemNo;
    while (end + 1 < ItemCount() && !IsParaStart(end + 1)) ++end;
    tail = EndNo - end;
  };
  auto follow = [&](Integer ItemNo, Integer Delta) {
    FollowListEdit(*this, ItemNo, Delta, SelStartNo, SelStartOffs);
    FollowListEdit(*this, ItemNo, Delta, SelEndNo, SelEndOffs);
    EndNo += Delta;
  };
  for (Integer i = std::min(EndNo, ItemCount() - 1); i >= StartNo && i >= 0; --i) {
    if (!IsParaStart(i)) continue;
    TCustomRVItemInfo* item = GetItem(i);
    if (item->GetBoolValue(rvbpFullWidth) || IsParaProtected(item->ParaNo, rvpaoReadOnly)) continue;
    bool hadMarker = false;
    Integer oldListNo = -1, oldLevel = 0, oldStartFrom = 1;
    bool oldReset = false, oldDeleteProtect = false, pageBreak = false, clearLeft = false, clearRight = false;
    std::unique_ptr<TRVCPInfo> checkpoint;
    TRVTag tag;
    if (item->StyleNo == -11) {
      auto* marker = static_cast<TRVMarkerItemInfo*>(item);
      if (Operation == rvplopRemove && marker->DeleteProtect) continue;
      if (Operation == rvplopLevel && (marker->Level < 0 || marker->ListNo < 0)) continue;
      if (ListHasVariableWidth(style, marker->ListNo)) {
        if (ListNos && ListNos->IndexOf(marker->ListNo) < 0) ListNos->Add(marker->ListNo);
        LastVWMarkerIndex = marker->GetIndexInList(GetMarkers(false));
      }
      oldListNo = marker->ListNo;
      oldLevel = marker->Level;
      oldStartFrom = marker->StartFrom;
      oldReset = marker->Reset;
      oldDeleteProtect = marker->DeleteProtect;
      pageBreak = marker->PageBreakBefore();
      clearLeft = marker->ClearLeft();
      clearRight = marker->ClearRight();
      if (marker->Checkpoint()) checkpoint = marker->Checkpoint()->CreateCopy(GetOptions().Contains(rvoTagsArePChars));
      tag = RVCopyTag(marker->Tag());
      const bool removed = Operation == rvplopRemove && i + 1 < ItemCount();
      if (removed) Do_NewLine(i + 1, false, -1, fr);
      Do_DeleteItem(i, fr);
      // The paragraph's page break stays with it.
      if (removed && pageBreak) Do_PageBreak(i, true);
      if (removed && (clearLeft || clearRight)) Do_ClearTextFlow(i, clearLeft, clearRight);
      --ItemsAdded;
      follow(i, -1);
      hadMarker = true;
      changed(std::min(i, ItemCount() - 1));
    }
    if (Operation == rvplopRemove || (Operation == rvplopLevel && !hadMarker) || i >= ItemCount()) continue;
    if (Operation == rvplopChange && !hadMarker && i > 0 && IsSticking(i - 1, true)) continue;
    auto marker = std::make_unique<TRVMarkerItemInfo>(this);
    if (Operation == rvplopLevel) {
      const Integer levels =
          style && oldListNo < style->ListStyles()->Count() ? style->ListStyles()->GetItem(oldListNo)->Levels()->Count() : 0;
      marker->ListNo = oldListNo;
      marker->Reset = oldReset;
      marker->StartFrom = oldStartFrom;
      // A list without levels has only level 0 to give.
      marker->Level = std::clamp(oldLevel + AListLevel, 0, std::max(levels - 1, 0));
    } else {
      marker->ListNo = AListNo;
      marker->Level = AListLevel >= 0 ? AListLevel : (hadMarker ? oldLevel : 0);
      marker->Reset = AUseStartFrom && i == StartNo;
      marker->StartFrom = AStartFrom;
    }
    if (hadMarker) {
      marker->SetCheckpoint(std::move(checkpoint));
      marker->SetTag(tag);
      marker->DeleteProtect = oldDeleteProtect;
    } else {
      pageBreak = GetItem(i)->PageBreakBefore();
      clearLeft = GetItem(i)->ClearLeft();
      clearRight = GetItem(i)->ClearRight();
    }
    marker->ParaNo = GetItem(i)->ParaNo;
    TRVUnicodeString s;
    Do_InsertItem(i, s, std::move(marker), false, fr);
    follow(i, 1);
    Do_NewLine(i + 1, true, -1, fr);
    // The marker starts the paragraph now, with its page break.
    if (pageBreak) Do_PageBreak(i, true);
    if (clearLeft || clearRight) Do_ClearTextFlow(i, clearLeft, clearRight);
    ++ItemsAdded;
    changed(i);
  }
  LastChangedNo = tail >= 0 ? std::max(EndNo - tail, 0) : -1;
  if (lastChanged >= 0) LaterSetBackLiveSpellingTo(std::min(lastChanged, ItemCount() - 1), 0, false);
}

void TRVEditRVData::ApplyListStyle(Integer AListNo, Integer AListLevel, Integer AStartFrom, bool AUseStartFrom,
                                   bool ARecursive, TRVParaListOperation Operation) {
  BeginUndoSequence(rvutList, true);
  SetUndoGroupMode(true);
  TRVIntegerList listNos;
  Integer lastItemNo = -1, lastVWMarkerIndex = -1, lastChangedNo = -1;
  auto closing = [&] {
    SetUndoGroupMode(false);
    // Removed and re-levelled markers shifted the marker list: the last marker of their lists is
    // searched in the whole list.
    if (lastItemNo >= 0 && lastItemNo < ItemCount()) UpdateAfterMarkersOrSeq(lastItemNo, -1, -1, &listNos, nullptr);
    DoAfterFormatAndCaretPositioning(true);
    Change();
  };
  try {
    Integer startNo, endNo, startOffs, endOffs;
    StoreSelBounds(startNo, endNo, startOffs, endOffs, true);
    Integer selStartNo, selEndNo, selStartOffs, selEndOffs;
    StoreSelBounds(selStartNo, selEndNo, selStartOffs, selEndOffs, false);
    if (startNo < 0 || endNo < 0 || ItemCount() == 0) {
      closing();
      return;
    }
    while (startNo > 0 && !IsParaStart(startNo)) --startNo;
    while (endNo + 1 < ItemCount() && !IsParaStart(endNo + 1)) ++endNo;
    // The draw items of the whole paragraphs (their line-break lines included) and their
    // neighbours: a marker changes the indents of every line of its paragraph.
    Integer sd = -1, ed = -1, paraStart, paraEnd;
    Item2FirstDrawItem(startNo, sd);
    Item2LastDrawItem(endNo, ed);
    GetParaBoundsEx(sd, ed, paraStart, paraEnd, true);
    const Integer oldMinWidth = CalculateParaSectionsMinWidthDef(startNo, endNo);
    const bool hadResizer = Resizer() != nullptr;
    Integer itemsAdded = 0;
    if (Operation == rvplopChange && ListHasVariableWidth(GetRVStyle(), AListNo)) listNos.Add(AListNo);
    ApplyListStyle_(AListNo, AListLevel, AStartFrom, AUseStartFrom, Operation, itemsAdded, startNo, endNo, selStartNo,
                    selStartOffs, selEndNo, selEndOffs, &listNos, lastVWMarkerIndex, lastChangedNo);
    // The numbers after the last changed paragraph are renewed from there, not from the end of
    // the selection: the selected paragraphs are formatted below, but the records of the changed
    // ones do not reach the markers after them (those in a table among the selected paragraphs,
    // say), which undo and redo must lay out too.
    lastItemNo = lastChangedNo >= 0 ? lastChangedNo : endNo;
    const Integer newMinWidth = CalculateParaSectionsMinWidthDef(startNo, std::min(endNo, ItemCount() - 1));
    const bool fullReformat =
        newMinWidth != oldMinWidth && (newMinWidth > DocumentWidth || oldMinWidth >= DocumentWidth);
    State.Include(rvstInvalidSelection);
    try {
      Reformat_(fullReformat, paraStart, paraEnd, itemsAdded, !ARecursive);
    } catch (...) {
      State.Exclude(rvstInvalidSelection);
      throw;
    }
    State.Exclude(rvstInvalidSelection);
    // The selection as it was, moved with the markers; the caret at its end.
    SetSelectionBounds(selStartNo, selStartOffs, selEndNo, selEndOffs);
    Integer di = -1, dOffs = 0;
    Item2DrawItem(selEndNo, selEndOffs, di, dOffs, rvdpBetterBelow);
    if (di >= 0) {
      if (GetItemStyle(DrawItems[di]->ItemNo) == -11 && di + 1 < DrawItems.Count()) {
        ++di;
        dOffs = GetOffsBeforeDrawItem(di);
      }
      CaretDrawItemNo = di;
      OnChangeCaretLine(dOffs - 2);
    }
    if (hadResizer) CreateResizer();
    ChangeCaret(false, false, true);
  } catch (...) {
    closing();
    throw;
  }
  closing();
  Invalidate();
}

bool TRVEditRVData::InsertParaMarkerCopy(Integer ItemNo, Integer DestItemNo, bool SkipHidden, bool WithUndo,
                                         bool& FullReformat) {
  FullReformat = false;
  if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
  Integer p = ItemNo;
  while (p > 0 && !IsParaStart(p)) --p;
  auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(p));
  if (!marker || (SkipHidden && IsHiddenItem(p))) return false;
  // The copy continues the list: it neither restarts it nor keeps the protection, the hiding,
  // the checkpoint, the page break or the float clearing of the first marker.
  auto copy = std::make_unique<TRVMarkerItemInfo>(this);
  copy->Assign(marker);
  copy->ReleaseCheckpoint();
  copy->DeleteProtect = false;
  copy->Hidden = false;
  copy->Reset = false;
  copy->ParaNo = marker->ParaNo;
  for (TRVItemOption o : {rvioSameAsPrev, rvioBR, rvioPageBreakBefore, rvioClearLeft, rvioClearRight})
    copy->ExcludeOption(o);
  TRVUnicodeString s;
  if (WithUndo) {
    Do_InsertItem(DestItemNo, s, std::move(copy), false, FullReformat);
    return true;
  }
  TCustomRVItemInfo* item = copy.get();
  item->Inserting(this, s, false);
  FItems->InsertObject(DestItemNo, s, item);
  copy.release();
  item->Inserted(this, DestItemNo);
  AddMarkerInList(DestItemNo);
  return true;
}
