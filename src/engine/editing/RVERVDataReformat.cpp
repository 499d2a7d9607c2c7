// Laying out again after one item changed in place (its size, text or a property): only the
// item's paragraph, unless the change of the item's minimal width can change the document's
// width; inserted controls following their draw items and the other way round; and the caret
// commands that split text at the caret, select the word there and insert a page break.
#include <algorithm>

#include "Controls.h"
#include "RVControlItem.h"
#include "RVERVData.h"
#include "RVItem.h"
#include "RVScroll.h"
#include "RVSeqItem.h"
#include "RVStyle.h"
#include "RVUndo.h"

// ---------------------------------------------------------------------------------------------
// Reformatting an item's paragraph or the document

void TRVEditRVData::Reformat(bool FullFormat, bool ForceFormat, bool NoScroll, Integer ItemNo, bool AUpdateView,
                             bool ThisLevelOnly) {
  Integer sn, en, so, eo;
  StoreSelBounds(sn, en, so, eo, false);
  ReformatEx(FullFormat, ForceFormat, NoScroll, ItemNo, AUpdateView, sn, so, en, eo, ThisLevelOnly);
}

void TRVEditRVData::ReformatEx(bool FullFormat, bool ForceFormat, bool NoScroll, Integer ItemNo, bool AUpdateView,
                               Integer SelStartNo, Integer SelStartOffs, Integer SelEndNo, Integer SelEndOffs,
                               bool ThisLevelOnly) {
  Integer caretItemNo = -1, caretItemOffs = -1;
  CaretItemPosition(caretItemNo, caretItemOffs);
  bool formatted = false;
  if (FullFormat) {
    formatted = Format_(true, ForceFormat, NoScroll, 0, GetFormatCanvas(), false, false, false, false, false);
    Invalidate();
  }
  if (!formatted && ItemNo >= 0 && ItemNo < ItemCount()) {
    Integer d = -1, o = 0;
    if (ItemNo == caretItemNo && IsValidDrawItemNo(CaretDrawItemNo))
      d = CaretDrawItemNo;
    else
      Item2DrawItem(ItemNo, 0, d, o, rvdpBetterBelow);
    if (IsValidDrawItemNo(d)) FormatParas(d, d, 0, ThisLevelOnly);
  }
  if (caretItemNo >= 0 && caretItemNo < ItemCount()) {
    Integer o = 0;
    Item2DrawItem(caretItemNo, caretItemOffs, CaretDrawItemNo, o, rvdpBetterBelow);
    if (IsValidDrawItemNo(CaretDrawItemNo)) OnChangeCaretLine(o - 2);
  }
  if (SelStartNo >= 0 && SelEndNo >= 0) RestoreSelBounds(SelStartNo, SelEndNo, SelStartOffs, SelEndOffs, false);
  if (IsValidDrawItemNo(CaretDrawItemNo) && CaretOffs >= 0 && CaretOffs < CharEnds->Count())
    ChangeCaret(false, AUpdateView, false, AUpdateView);
  DoAfterFormatAndCaretPositioning(true);
}

bool TRVEditRVData::LaysOutSubDocuments(Integer First, Integer Last) {
  for (Integer i = std::max(First, 0); i <= Last && i < ItemCount(); ++i)
    if (GetItem(i)->GetBoolValue(rvbpHasSubRVData) && !dynamic_cast<TRVSeqItemInfo*>(GetItem(i))) return true;
  return false;
}

void TRVEditRVData::BeginItemModify(Integer ItemNo, Integer& ModifyData) {
  ModifyData = CalculateMinItemWidthPlusEx(ItemNo);
}

void TRVEditRVData::EndItemModify(Integer ItemNo, Integer ModifyData) {
  Integer sn, en, so, eo;
  StoreSelBounds(sn, en, so, eo, false);
  EndItemModifyEx(ItemNo, ModifyData, sn, so, en, eo);
}

void TRVEditRVData::EndItemModifyEx(Integer ItemNo, Integer ModifyData, Integer SelStartNo, Integer SelStartOffs,
                                    Integer SelEndNo, Integer SelEndOffs) {
  const bool full = RVItemWidthChangeNeedsFullFormat(ModifyData, this, ItemNo);
  ReformatEx(full, true, false, ItemNo, false, SelStartNo, SelStartOffs, SelEndNo, SelEndOffs, false);
}

// ---------------------------------------------------------------------------------------------
// Inserted controls

namespace {

TRVControlItemInfo* ControlItemOf(TRVEditRVData& Data, Integer ItemNo) {
  return static_cast<TRVControlItemInfo*>(Data.CheckItemClass(ItemNo, TRVControlItemInfo::StaticClass()));
}

}  // namespace

void TRVEditRVData::ResizeControlItem(Integer ItemNo, Integer OldWidth, Integer OldHeight, Integer NewWidth,
                                      Integer NewHeight) {
  // The item's minimal width before is the one now with the control's old width; heights take
  // no part, so a control that only grew taller lays out its paragraph alone.
  const Integer w1 = CalculateMinItemWidthPlusEx(ItemNo);
  const Integer w0 = w1 - NewWidth + OldWidth;
  const bool full = w0 != w1 && (w0 >= DocumentWidth || DocumentWidth < w1);
  Reformat(full, false, false, ItemNo, true, true);
  Invalidate();
}

void TRVEditRVData::AdjustControlPlacement(Integer ItemNo) {
  TRVControlItemInfo* item = ControlItemOf(*this, ItemNo);
  const Integer d = FindDrawItemByItem(ItemNo);
  if (d < 0) return;
  TControl* control = item->Control;
  if (!control || control == ResizingControl) return;
  const TRVDrawLineInfo* dli = DrawItems[d];
  if (control->Width() != dli->Width - 2 || control->Height() != dli->Height - 2) {
    ResizeControlItem(ItemNo, dli->Width - 2, dli->Height - 2, control->Width(), control->Height());
  } else {
    control->SetLeft(dli->Left + 1 - GetHOffs());
    control->SetTag(GetTransformedDItemTop(d) + 1 - GetVOffs());
    RVSetControlTopByTag(control);
  }
  CreateResizer();
}

void TRVEditRVData::ResizeControl(Integer ItemNo, Integer Width, Integer Height, bool Reformat) {
  TRVControlItemInfo* item = ControlItemOf(*this, ItemNo);
  TControl* control = item->Control;
  if (!control || (control->Width() == Width && control->Height() == Height)) return;
  const Integer oldWidth = control->Width(), oldHeight = control->Height();
  // The control's own size notification reaches AdjustControlPlacement, which must not lay out
  // the paragraph for a size the layout is about to follow.
  ResizingControl = control;
  try {
    control->SetBounds(control->Left(), control->Top(), Width, Height);
  } catch (...) {
    ResizingControl = nullptr;
    throw;
  }
  ResizingControl = nullptr;
  if (Reformat) ResizeControlItem(ItemNo, oldWidth, oldHeight, Width, Height);
}

// ---------------------------------------------------------------------------------------------
// Caret commands

void TRVEditRVData::SelectCurrentWord() {
  PrepareForEdit();
  const Integer itemNo = GetCurItemNo();
  if (itemNo < 0 || GetItemStyle(itemNo) < 0) return;
  const Integer p = GetOffsetInCurItem();
  const TRVUnicodeString s = GetItemTextW(itemNo);
  const Integer len = static_cast<Integer>(s.size());
  Integer e = p;
  while (e <= len && !IsDelimiterAtW(s, e)) ++e;
  Integer st = p - 1;
  while (st > 0) {
    if (IsDelimiterAtW(s, st)) {
      ++st;
      break;
    }
    --st;
  }
  if (st <= 0) st = 1;
  SetSelectionBounds(itemNo, st, itemNo, e);
  Invalidate();
}

namespace {

// The undo group mode of an edit that runs several primitives as one record group; off again
// however the edit ends.
class TGroupModeScope {
 public:
  explicit TGroupModeScope(TRVEditRVData& AData) : Data(AData) { Data.SetUndoGroupMode(true); }
  ~TGroupModeScope() { Off(); }
  void Off() {
    if (On) Data.SetUndoGroupMode(false);
    On = false;
  }

 private:
  TRVEditRVData& Data;
  bool On = true;
};

// A primitive that raised inside an edit has left items whose draw items no longer match: the
// document is laid out afresh (the caret goes to its start) before the error goes on.
template <typename TEdit>
void RunFormattingOnFailure(TRVEditRVData& Data, TEdit Edit) {
  try {
    Edit();
  } catch (...) {
    try {
      Data.Format_(false, true, false, 0, Data.GetFormatCanvas(), false, false, false, false, false);
      Data.Invalidate();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace

void TRVEditRVData::SplitAtCaret() {
  const Integer itemNo = GetCurItemNo();
  const Integer p = GetOffsetInCurItem();
  if (itemNo < 0 || GetItemStyle(itemNo) < 0) return;
  if (!(GetOffsBeforeItem(itemNo) < p && p < GetOffsAfterItem(itemNo))) return;
  if (IsProtected(itemNo, rvprModifyProtect)) {
    Beep();
    return;
  }
  Deselect(nullptr, true);
  BeginUndoSequence(rvutModifyItem, true);
  RunFormattingOnFailure(*this, [&] {
    TGroupModeScope group(*this);
    TCustomRVItemInfo* item = GetItem(itemNo);
    TRVUnicodeString tail = GetItemTextW(itemNo).substr(static_cast<size_t>(p - 1));
    Do_DeleteSubstring(itemNo, p, static_cast<Integer>(tail.size()));
    bool fr = false;
    InsertNewTextItem(tail, itemNo + 1, fr, false, true, item->StyleNo, item->ParaNo, RVCopyTag(item->Tag()));
  });
  // The caret stays after the first half.
  FormatParas(CaretDrawItemNo, CaretDrawItemNo, 1, true);
  Integer d = -1, o = 0;
  Item2DrawItem(itemNo, p, d, o, rvdpBetterBelow);
  if (IsValidDrawItemNo(d)) {
    CaretDrawItemNo = d;
    OnChangeCaretLine(o - 2);
    ChangeCaret(false, true, true, false);
  }
  LaterSetBackLiveSpellingTo(itemNo, 0, true);
  DoAfterFormatAndCaretPositioning(true);
}

void TRVEditRVData::InsertPageBreak() {
  Deselect(nullptr, true);
  BeginUndoSequence(rvutInsertPageBreak, true);
  bool fullReformat = false, refused = false;
  RunFormattingOnFailure(*this, [&] {
    TGroupModeScope group(*this);
    const Integer itemNo = GetCurItemNo();
    if (itemNo < 0) return;
    const Integer p = GetOffsetInCurItem();
    const bool atItemStart = p <= GetOffsBeforeItem(itemNo);
    auto isMarker = [&](Integer i) { return i >= 0 && i < ItemCount() && GetItemStyle(i) == -11; };
    const bool notParaStart =
        !atItemStart || (GetItem(itemNo)->SameAsPrev() && (itemNo == 0 || !isMarker(itemNo - 1)));
    const bool atDocStart = atItemStart && (itemNo == 0 || (itemNo == 1 && isMarker(0)));
    const bool hasBreak = !atDocStart && atItemStart &&
                          (GetPageBreaksBeforeItems(itemNo) || (isMarker(itemNo - 1) && GetPageBreaksBeforeItems(itemNo - 1)));
    // Enter splits the paragraph at the caret, or makes an empty one at the document's start and
    // before an existing break; its records join this step. A split that Enter refuses (it has
    // beeped) leaves no place for the break.
    if ((notParaStart || atDocStart || hasBreak) && !OnEnterPress_(false, false)) {
      refused = true;
      return;
    }
    Integer n = GetCurItemNo();
    if (hasBreak && n >= 0 && GetPageBreaksBeforeItems(n)) {
      --n;
      if (isMarker(n)) --n;
      n = std::max(n, 0);
    }
    if (n < 0) return;
    Do_BR(n, false, fullReformat);
    Do_PageBreak(n, true);
  });
  if (refused) return;
  Reformat(fullReformat, true, false, GetCurItemNo(), true, true);
  Change();
  Refresh();
}
