// The numbers of list markers and sequence items (captions, notes) depend on every earlier one of
// their list or name, and with them the widths of the lines that show them. After an edit the
// paragraphs down to the last marker or sequence item the change reaches are formatted again,
// and the range is recorded so that undo and redo format it again too.
#include <algorithm>

#include "Classes.h"
#include "RVERVData.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "RVStyle.h"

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
  for (Integer i = first; i <= last; ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
      if (marker->ListNo < 0 || !style || marker->ListNo >= style->ListStyles()->Count() ||
          !style->ListStyles()->GetItem(marker->ListNo)->HasVariableWidth())
        continue;
      if (ListNos->IndexOf(marker->ListNo) < 0) ListNos->Add(marker->ListNo);
      if (!ForDeletion || !markerFound) LastMarkerIndex = marker->GetIndexInList(markers);
      markerFound = true;
    } else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item)) {
      SeqNames->Add(seq->SeqName);
      if (!ForDeletion || !seqFound) LastSeqIndex = seq->GetIndexInList(seqs);
      seqFound = true;
    }
  }
  if (ForDeletion) {
    --LastMarkerIndex;
    --LastSeqIndex;
  }
  FirstItemNo = last;
}

void TRVEditRVData::UpdateAfterMarkersOrSeq(Integer FirstItemNo, Integer LastMarkerIndex, Integer LastSeqIndex,
                                            const TRVIntegerList* ListNos, const TStrings* SeqNames) {
  TRVMarkerList* markers = GetMarkers(false);
  TRVSeqList* seqs = GetSeqList(false);
  if (!markers && !seqs) return;
  const bool lists = ListNos && ListNos->Count() > 0, names = SeqNames && SeqNames->Count() > 0;
  if (!lists && !names) return;
  Integer a = -1, b = -1;
  bool outside = false;
  // Where the last item that the numbers reach lies: after FirstItemNo, at or before it (inside
  // what was formatted already: nothing more to do), or in another document.
  auto locate = [&](TCustomRVItemInfo* Item, Integer& At) {
    At = FindContainingItemNo(FirstItemNo + 1, Item);
    if (At < 0 && FindContainingItemNo(0, Item) < 0) outside = true;
  };
  if (lists && markers) {
    const Integer index = FindLastMarkerWithListNo(LastMarkerIndex, ListNos);
    if (index >= 0) locate(markers->GetMarker(index), a);
  }
  if (names && seqs && !outside) {
    const Integer index = FindLastSeqWithName(LastSeqIndex, SeqNames);
    if (index >= 0) locate(seqs->Item(index), b);
  }
  if (outside) {
    // The numbers reach into another document: the whole root is laid out again.
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
    if (!root) root = this;
    root->Format_(true, true, true, 0, root->GetFormatCanvas(), false, true, false, false, false);
    Do_ReformateRange(-1, -1, true);
    root->Invalidate();
    return;
  }
  const Integer e = std::max(a, b);
  if (e < 0 || FirstItemNo + 1 > e) return;
  Integer first = FirstItemNo + 1, last = e;
  ExpandToDisplayedPara(FirstItemNo + 1, e, first, last);
  Do_ReformateRange(first, last, false);
  Integer firstDI = -1, lastDI = -1;
  Item2FirstDrawItem(first, firstDI);
  Item2LastDrawItem(last, lastDI);
  if (firstDI < 0 || lastDI < firstDI) return;
  FormatParasExact(firstDI, lastDI, 0, true, true);
}

void TRVEditRVData::UpdateRangeAfterMarkersOrSeq(Integer StartNo, Integer EndNo) {
  Integer firstItemNo = -1, lastMarkerIndex = -1, lastSeqIndex = -1;
  std::unique_ptr<TRVIntegerList> listNos;
  std::unique_ptr<TStringList> seqNames;
  PrepareForUpdateRangeAfterMarkersOrSeq(StartNo, EndNo, false, firstItemNo, lastMarkerIndex, lastSeqIndex, listNos,
                                         seqNames);
  UpdateAfterMarkersOrSeq(firstItemNo, lastMarkerIndex, lastSeqIndex, listNos.get(), seqNames.get());
}

bool TRVEditRVData::InsertParaMarkerCopy(Integer ItemNo, Integer DestItemNo, bool SkipHidden, bool WithUndo,
                                         bool& FullReformat) {
  FullReformat = false;
  if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
  Integer first = ItemNo;
  while (first > 0 && !IsParaStart(first)) --first;
  auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(first));
  if (!marker || (SkipHidden && marker->Hidden)) return false;
  auto copy = std::make_unique<TRVMarkerItemInfo>(this);
  copy->Assign(marker);
  copy->StyleNo = marker->StyleNo;
  copy->ParaNo = marker->ParaNo;
  copy->SetItemOptions(TRVItemOptions{});
  copy->DeleteProtect = false;
  copy->Hidden = false;
  copy->Reset = false;
  TRVUnicodeString s;
  if (WithUndo) {
    Do_InsertItem(DestItemNo, s, std::move(copy), false, FullReformat);
    return true;
  }
  TCustomRVItemInfo* raw = copy.get();
  raw->Inserting(this, s, true);
  Items()->InsertObject(DestItemNo, s, raw);
  copy.release();
  raw->Inserted(this, DestItemNo);
  AddMarkerInList(DestItemNo);
  return true;
}
