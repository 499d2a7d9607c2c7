// Finding things in a formatted document by number: hyperlinks by their numbers, checkpoints by
// their place (and the event that tells which one the view shows), line numbers of positions
// and positions of line numbers, counted through sub-documents, and the page starts of a print
// layout kept as soft page breaks.
#include <algorithm>
#include <memory>

#include "CRVFData.h"
#include "RVErrors.h"
#include "RVFormatUtils.h"
#include "RVItem.h"
#include "RVStyle.h"

namespace {

using rvformat::Formatted;

using rvformat::kListMarkerStyle;

// Calls f on each formatted sub-document of an item, in order, until it answers true.
template <typename F>
bool ForEachSubDocument(TCustomRVItemInfo* Item, F f) {
  std::unique_ptr<TRVStoreSubRVData> store;
  for (TCustomRVData* sub = Item->GetSubRVData(store, rvdFirst, nullptr); sub;
       sub = Item->GetSubRVData(store, rvdNext, sub))
    if (TCustomRVFormattedData* data = Formatted(sub->GetRVData()); data && f(data)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hyperlinks

Integer TCustomRVFormattedData::GetJumpPointItemNo(Integer id) {
  TRVStyle* style = GetRVStyle();
  for (Integer i = 0; i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (item->GetBoolValueEx(rvbpJump, style) && item->JumpID == id - FirstJumpNo()) return i;
  }
  return -1;
}

Integer TCustomRVFormattedData::GetJumpPointY(Integer id) {
  const Integer itemNo = GetJumpPointItemNo(id);
  if (itemNo < 0) return -1;
  const Integer d = GetItem(itemNo)->DrawItemNo;
  return IsValidDrawItemNo(d) ? GetTransformedDItemTop(d) : -1;
}

void TCustomRVFormattedData::GetJumpPointLocation(Integer id, TCustomRVFormattedData*& RVData, Integer& ItemNo) {
  RVData = nullptr;
  ItemNo = -1;
  TRVStyle* style = GetRVStyle();
  for (Integer i = 0; i < ItemCount(); ++i) {
    if (IsItemNotDisplayed(i)) continue;
    TCustomRVItemInfo* item = GetItem(i);
    if (item->GetBoolValueEx(rvbpJump, style) && item->JumpID + FirstJumpNo() == id) {
      RVData = this;
      ItemNo = i;
      return;
    }
    if (ForEachSubDocument(item, [&](TCustomRVFormattedData* sub) {
          sub->GetJumpPointLocation(id, RVData, ItemNo);
          return RVData != nullptr;
        }))
      return;
  }
}

// ---------------------------------------------------------------------------------------------
// Checkpoints

Integer TCustomRVFormattedData::GetCheckpointYEx(TRVCPInfo* CheckpointData) {
  Integer x, y;
  GetCheckpointXY(CheckpointData, x, y);
  return y;
}

void TCustomRVFormattedData::GetCheckpointXY(TRVCPInfo* CheckpointData, Integer& X, Integer& Y) {
  if (!CheckpointData) RaiseVazeVedaError(TRVErrorMessage::rverrNil);
  if (CheckpointData == NotAddedCP) {
    X = 0;
    Y = DocumentHeight;
    return;
  }
  const Integer d = CheckpointData->ItemInfo ? CheckpointData->ItemInfo->DrawItemNo : -1;
  if (!IsValidDrawItemNo(d)) RaiseVazeVedaError(TRVErrorMessage::rverrNotFormatted);
  X = DrawItems[d]->Left;
  Y = GetTransformedDItemTop(d);
}

TRVCPInfo* TCustomRVFormattedData::PrevRaisingCheckpoint(TRVCPInfo* cp) {
  while (cp && !cp->RaiseEvent) cp = cp->Prev;
  return cp;
}

void TCustomRVFormattedData::AfterVScroll() {
  if (!IsAssignedCheckpointVisible()) return;
  const TCPEventKind kind = GetCPEventKind();
  if (kind == cpeNone) return;
  const Integer vTop = GetVOffs(), vBottom = vTop + GetHeight();
  auto raise = [&](TRVCPInfo* cp) {
    if (cp == PointerState().LastRaisedCP) return;
    EditPointerState().LastRaisedCP = cp;
    DoCheckpointVisible(cp);
  };
  // The top of a checkpoint's item; false for an item without draw items.
  auto topOf = [&](TRVCPInfo* cp, Integer& Top) {
    const Integer d = cp->ItemInfo ? cp->ItemInfo->DrawItemNo : -1;
    if (!IsValidDrawItemNo(d)) return false;
    Top = GetTransformedDItemTop(d);
    return true;
  };
  for (TRVCPInfo* cp = FirstCP; cp; cp = cp->Next) {
    if (!cp->RaiseEvent) continue;
    Integer top;
    if (!topOf(cp, top)) return;  // not formatted
    if (top < vTop) continue;
    if (top <= vBottom)
      raise(cp);
    else if (kind == cpeAsSectionStart) {
      // The section that began above the view.
      if (TRVCPInfo* prev = PrevRaisingCheckpoint(cp->Prev)) raise(prev);
    } else if (PointerState().LastRaisedCP) {
      raise(nullptr);
    }
    return;
  }
  // Every checkpoint starts above the view.
  if (NotAddedCP && NotAddedCP->RaiseEvent && DocumentHeight < vBottom) {
    raise(NotAddedCP);
    return;
  }
  if (kind == cpeAsSectionStart) {
    TRVCPInfo* cp = PrevRaisingCheckpoint(LastCP);
    Integer top;
    if (cp && topOf(cp, top) && vTop >= top) raise(cp);
  } else if (PointerState().LastRaisedCP) {
    raise(nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Line numbers

Integer TCustomRVFormattedData::GetItemLineCount(Integer ItemNo) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return 0;
  Integer count = 0;
  ForEachSubDocument(GetItem(ItemNo), [&](TCustomRVFormattedData* sub) {
    count += sub->GetLineCount(-1, false);
    return false;
  });
  return count;
}

Integer TCustomRVFormattedData::GetLineCount(Integer DrawItemNo, bool BeforeItem) {
  const Integer n = DrawItems.Count();
  if (n == 0) return 0;
  if (DrawItemNo < 0 || DrawItemNo >= n) DrawItemNo = n - 1;
  Integer count = 0;
  const Integer last = BeforeItem ? DrawItemNo - 1 : DrawItemNo;
  for (Integer i = 0; i <= last; ++i) {
    const TRVDrawLineInfo* d = DrawItems[i];
    if (i > 0 && DrawItems[i - 1]->ItemNo == d->ItemNo) {
      if (d->FromNewLine) ++count;
      continue;
    }
    // An item with sub-documents stands for their lines and a line before and after them.
    const Integer inner = GetItemLineCount(d->ItemNo);
    if (inner > 0)
      count += inner + 2;
    else if (d->FromNewLine)
      ++count;
  }
  if (BeforeItem && DrawItems[DrawItemNo]->FromNewLine) ++count;
  return count;
}

Integer TCustomRVFormattedData::GetLineNo(Integer ItemNo, Integer ItemOffs) {
  Integer d, offs;
  Item2DrawItem(ItemNo, ItemOffs, d, offs, rvdpBetterBelow);
  if (!IsValidDrawItemNo(d)) return 0;
  Integer count = 0;
  for (Integer i = 0; i <= d; ++i)
    if (DrawItems[i]->FromNewLine) ++count;
  return count;
}

Integer TCustomRVFormattedData::GetLineNoEx(Integer ItemNo, Integer ItemOffs, bool IsLineBegin,
                                            TCustomRVData* RootRVData) {
  Integer d, offs;
  Item2DrawItem(ItemNo, ItemOffs, d, offs, rvdpStrict);
  if (!IsValidDrawItemNo(d)) return 0;
  // A position at a wrap belongs to the next line.
  if (IsLineBegin && d + 1 < DrawItems.Count() && DrawItems[d + 1]->ItemNo == ItemNo &&
      DrawItems[d + 1]->Offs == ItemOffs)
    ++d;
  Integer count = GetLineCount(d, ItemOffs <= GetOffsBeforeItem(ItemNo));
  if (RootRVData == this || RootRVData == GetSourceRVData() || RootRVData == GetRVData()) return count;
  Integer ownerNo;
  std::unique_ptr<TRVStoreSubRVData> location;
  GetParentInfo(ownerNo, location);
  TCustomRVFormattedData* parent = Formatted(GetParentData());
  if (ownerNo < 0 || !parent || ownerNo >= parent->ItemCount()) return count;
  // The lines of the owner's sub-documents before this one, and the line before them.
  TCustomRVItemInfo* owner = parent->GetItem(ownerNo);
  std::unique_ptr<TRVStoreSubRVData> store;
  for (TCustomRVData* sub = owner->GetSubRVData(store, rvdPrev, GetSourceRVData()); sub;
       sub = owner->GetSubRVData(store, rvdPrev, sub))
    if (TCustomRVFormattedData* data = Formatted(sub->GetRVData())) count += data->GetLineCount(-1, false);
  ++count;
  // The lines of the parent before the owner, counted up to the root. For an owner that is the
  // parent's first item these are only the lines above the parent itself (none in the root).
  if (ownerNo > 0)
    count += parent->GetLineNoEx(ownerNo - 1, parent->GetOffsAfterItem(ownerNo - 1), false, RootRVData);
  else
    count += std::max(parent->GetLineNoEx(0, parent->GetOffsBeforeItem(0), false, RootRVData) - 1, 0);
  return count;
}

bool TCustomRVFormattedData::GetPositionAtLine(Integer& LineNo, TCustomRVData*& RVData, Integer& ItemNo,
                                               Integer& Offs) {
  for (Integer i = 0; i < DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* d = DrawItems[i];
    if (d->FromNewLine) --LineNo;
    if (LineNo <= 0) {
      RVData = this;
      ItemNo = d->ItemNo;
      Offs = d->Offs;
      // A line does not begin on its list marker but on what the marker numbers.
      if (GetItem(ItemNo)->StyleNo == kListMarkerStyle) {
        const Integer next = GetNextDisplayedItemNo(ItemNo);
        if (next >= 0) {
          ItemNo = next;
          Offs = GetOffsBeforeItem(next);
        }
      }
      return true;
    }
    if ((i == 0 || DrawItems[i - 1]->ItemNo != d->ItemNo) && GetPositionInItem(d->ItemNo, LineNo, RVData, ItemNo, Offs))
      return true;
  }
  return false;
}

bool TCustomRVFormattedData::GetPositionInItem(Integer ThisItemNo, Integer& LineNo, TCustomRVData*& RVData,
                                               Integer& ItemNo, Integer& Offs) {
  if (ThisItemNo < 0 || ThisItemNo >= ItemCount()) return false;
  bool hasSub = false;
  if (ForEachSubDocument(GetItem(ThisItemNo), [&](TCustomRVFormattedData* sub) {
        hasSub = true;
        return sub->GetPositionAtLine(LineNo, RVData, ItemNo, Offs);
      }))
    return true;
  if (!hasSub) return false;
  // The line after the sub-documents.
  --LineNo;
  if (LineNo >= 1) return false;
  RVData = this;
  ItemNo = ThisItemNo;
  Offs = GetOffsAfterItem(ThisItemNo);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Soft page breaks

void TCustomRVFormattedData::AssignSoftPageBreaks(IRVSoftPageBreakSource* PrintData) {
  ClearSoftPageBreaks();
  EditPointerState().SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
  if (PrintData)
    for (Integer page = 2; page <= PrintData->PagesCount(); ++page) AssignSoftPageBreak(PrintData, page);
  if (GetOptions().Contains(rvoShowPageBreaks)) Invalidate();
}

void TCustomRVFormattedData::AssignSoftPageBreak(IRVSoftPageBreakSource* PrintData, Integer PageNo) {
  if (!PointerState().SoftPageBreaks) EditPointerState().SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
  if (!PrintData) return;
  if (PrintData->IsComplexSoftPageBreak(PageNo)) {
    PrintData->AssignComplexSoftPageBreakToItem(PageNo, this);
    return;
  }
  auto info = std::make_unique<TRVSoftPageBreakInfo>();
  PrintData->GetFirstItemOnPageEx(PageNo, info->ItemNo, info->Offset, info->ExtraData);
  EditPointerState().SoftPageBreaks->Add(info.release());
}
