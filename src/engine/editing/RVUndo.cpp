#include "RVUndo.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "RVERVData.h"
#include "RVErrors.h"
#include "RVItem.h"
#include "RVUndoRecords.h"
#include "RVUni.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVUndoInfos, TRVList)
RV_IMPLEMENT_CLASS(TRVUndoInfosBeginOrEnd2, TRVUndoInfos)
RV_IMPLEMENT_CLASS(TRVUndoInfosBegin2, TRVUndoInfosBeginOrEnd2)
RV_IMPLEMENT_CLASS(TRVUndoInfosEnd2, TRVUndoInfosBeginOrEnd2)
RV_IMPLEMENT_CLASS(TRVUndoList, TRVList)
RV_IMPLEMENT_CLASS(TRVRedoList, TRVUndoList)

namespace {

[[maybe_unused]] const bool GUndoListOwnerHookInstalled = [] {
  RVUndoListOwnerHook = [](TRVUndoList* List) -> TCustomRVData* { return List->FRVData; };
  return true;
}();

TRVEditRVData* EditData(TCustomRVData* RVData) { return dynamic_cast<TRVEditRVData*>(RVData); }

TCustomRVFormattedData* FormattedData(TCustomRVData* RVData) {
  return dynamic_cast<TCustomRVFormattedData*>(RVData);
}

bool IsMarker(const TRVUndoInfos* Step) { return dynamic_cast<const TRVUndoInfosBeginOrEnd2*>(Step) != nullptr; }

// A step of one typing record: nothing else may join it.
bool IsLoneTyping(const TRVUndoInfos* Step) { return Step->Count() == 1 && Step->Get(0)->Action == rvuTyping; }

template <typename T>
T* FirstRecordAs(const TRVUndoInfos* Step) {
  return Step && Step->Count() > 0 ? dynamic_cast<T*>(Step->Get(0)) : nullptr;
}

// A field that a replay changes (the editor's UndoDest, the origin a list gives its new steps) is
// put back as it was when the replay ends, whatever it did.
template <typename T>
class TFieldKeeper {
 public:
  explicit TFieldKeeper(T* Field) : FField(Field), FSaved(Field ? *Field : T()) {}
  ~TFieldKeeper() {
    if (FField) *FField = FSaved;
  }
  TFieldKeeper(const TFieldKeeper&) = delete;
  TFieldKeeper& operator=(const TFieldKeeper&) = delete;

 private:
  T* FField;
  T FSaved;
};

// The document is never narrower than its widest unbreakable content, and a partial format keeps
// the document's width. The line sections that a replay formats again (draw items First..Last of
// the formatting before it) are measured before and after the replay: when they held the
// document's width and their minimum changed, or they now need more than it, the width that a
// fresh format gives may differ, and only a full format gives it. The measuring is bounded by
// the sections formatted again anyway.
class TReplayWidthGuard {
 public:
  enum TVerdict { wvKept, wvMayChange, wvWider };

  TReplayWidthGuard(TCustomRVFormattedData* Data, Integer FirstDrawItemNo, Integer LastDrawItemNo, bool Active)
      : FData(Data) {
    const Integer count = Data->DrawItems.Count();
    FActive = Active && count > 0 && FirstDrawItemNo <= LastDrawItemNo;
    if (!FActive) return;
    // The items of those sections, as the partial format takes them.
    FFirstItemNo = FirstDrawItemNo > 0 ? Data->DrawItems[FirstDrawItemNo - 1]->ItemNo + 1 : 0;
    FToEnd = LastDrawItemNo + 1 >= count;
    FLastItemNo = FToEnd ? Data->ItemCount() - 1 : Data->DrawItems[LastDrawItemNo + 1]->ItemNo - 1;
    FDocumentWidth = Data->DocumentWidth;
    FWidthBefore = Measure(FLastItemNo);
  }

  // Asked after the replay, which added ItemsAdded items (negative: removed) inside the sections.
  TVerdict After(Integer ItemsAdded) const {
    if (!FActive) return wvKept;
    const Integer w1 = Measure(FToEnd ? FData->ItemCount() - 1 : FLastItemNo + ItemsAdded);
    if (w1 > FDocumentWidth) return wvWider;
    return RVWidthChangeNeedsFullFormat(FWidthBefore, w1, FDocumentWidth) ? wvMayChange : wvKept;
  }

 private:
  Integer Measure(Integer LastItemNo) const {
    if (FData->ItemCount() == 0 || LastItemNo < FFirstItemNo || FFirstItemNo >= FData->ItemCount()) return 0;
    return FData->CalculateParaSectionsMinWidthDef(FFirstItemNo, LastItemNo);
  }

  TCustomRVFormattedData* FData;
  bool FActive = false, FToEnd = false;
  Integer FFirstItemNo = 0, FLastItemNo = -1, FDocumentWidth = 0, FWidthBefore = 0;
};

}  // namespace

namespace {
std::atomic<Int64> GUndoFullFormatRequests{0};
std::atomic<Int64> GUndoStepOrigins{0};
}  // namespace

Int64 RVGetUndoFullFormatRequests() { return GUndoFullFormatRequests.load(); }

bool RVItemWidthChangeNeedsFullFormat(Integer OldWidth, TCustomRVData* RVData, Integer ItemNo) {
  TCustomRVFormattedData* data = FormattedData(RVData);
  if (!data) return false;
  const Integer w1 = data->CalculateMinItemWidthPlusEx(ItemNo);
  return OldWidth != w1 && (OldWidth >= data->DocumentWidth || w1 > data->DocumentWidth);
}

// ---------------------------------------------------------------------------------------------
// Steps

TRVUndoInfos::TRVUndoInfos() : Origin(++GUndoStepOrigins) {}

void TRVUndoInfos::Undo(RUrozEzadRVData* RVData, bool Reformat) {
  TRVEditRVData* edit = EditData(RVData);
  TFieldKeeper<TRVUndoDest> keep(edit ? &edit->UndoDest : nullptr);
  // The redo list knows the origin of the step replayed while it lasts.
  TRVUndoList* dest = edit ? edit->RedoList.get() : nullptr;
  TFieldKeeper<Int64> origin(dest ? &dest->ReplayOrigin : nullptr);
  if (dest) dest->ReplayOrigin = Origin;
  if (edit) edit->BeginRedoSequence(UndoType, Caption);
  ReplayAndReformat(RVData, Reformat);
}

void TRVUndoInfos::Redo(RUrozEzadRVData* RVData, bool Reformat) {
  TRVEditRVData* edit = EditData(RVData);
  TFieldKeeper<TRVUndoDest> keep(edit ? &edit->UndoDest : nullptr);
  TRVUndoList* dest = edit ? edit->UndoList.get() : nullptr;
  TFieldKeeper<Int64> origin(dest ? &dest->ReplayOrigin : nullptr);
  if (dest) dest->ReplayOrigin = Origin;
  if (edit) edit->BeginNamedUndoSequence(UndoType, Caption, true);
  ReplayAndReformat(RVData, Reformat);
}

bool TRVUndoInfos::CanDelete() const {
  if (Count() == 0) return true;
  if (auto* typing = FirstRecordAs<TRVUndoTypingInfo>(this)) return typing->Length == 0;
  if (auto* untyping = FirstRecordAs<TRVRedoTypingInfo>(this)) return untyping->s.empty();
  if (auto* nested = FirstRecordAs<IRVNestedUndoRecord>(this)) return nested->IsNestedListEmpty();
  return true;
}

void TRVUndoInfos::ChangeUndoList(TRVUndoList* UndoList) {
  for (Integer i = 0; i < Count(); ++i) Get(i)->FUndoList = UndoList;
}

TRVUndoReplayRange TRVUndoInfos::GetReplayRange(TCustomRVData* RVData) const {
  // Records are replayed from the last to the first; a record undone earlier shifts the end of
  // those undone after it by the items it adds. s and e keep their values from record to record
  // (records that refer to no item leave them).
  TRVUndoReplayRange r;
  Integer s = -1, e = -1;
  r.MinStart = RVData->ItemCount() - 1;
  r.MaxEnd = 0;
  // Whether a record had a range.
  bool ranged = false;
  for (Integer i = Count() - 1; i >= 0; --i) {
    TRVUndoInfo* info = Get(i);
    r.NeedsFormat = r.NeedsFormat || info->RequiresFormat();
    r.ChangesStyles = r.ChangesStyles || info->ChangesStyles();
    if (info->RequiresSuperFormat()) {
      r.SuperFormat = true;
      r.SuperFormatAnew = r.SuperFormatAnew || !info->SuperFormatsForNumbersOnly();
    }
    r.OnlyInItsLines = r.OnlyInItsLines && info->ShowsOnlyInItsLines();
    info->GetItemsRange(s, e, RVData);
    const Integer a = info->ItemsAdded();
    // A record that removes items names the first of them: it reaches the item after the last.
    if (a < 0 && s >= 0) e = std::max(e, s - a);
    if (r.Added > 0) e += r.Added;
    // Items that the records undone before this one removed are still in the document that
    // the range is taken from: this record's end lies that much further in it.
    if (r.Added < 0) e -= r.Added;
    if (a > 0) e += a;
    r.Added += a;
    // A record replayed first that refers to no item and adds none (a document property) has no
    // range: taken as item -1, it would start the range at the first item, and the range would
    // then end short of items that a later record removes.
    if (s < 0 && e < 0 && a == 0) continue;
    ranged = true;
    r.MinStart = std::min(r.MinStart, s);
    r.MaxEnd = std::max(r.MaxEnd, e);
  }
  // A step made only of such records replays within the first item.
  if (Count() > 0 && !ranged) {
    r.MinStart = 0;
    r.MaxEnd = 0;
  }
  if (r.MaxEnd < r.MinStart) std::swap(r.MinStart, r.MaxEnd);
  r.MinStart = std::max(r.MinStart, 0);
  r.MaxEnd = std::max(r.MaxEnd, r.MinStart);
  if (r.MaxEnd + r.Added < r.MinStart) r.MaxEnd = r.MinStart - r.Added;
  r.MaxEnd = std::min(r.MaxEnd, RVData->ItemCount() - 1);
  return r;
}

void TRVUndoInfos::ReplayAndReformat(RUrozEzadRVData* RVData, bool Reformat) {
  // Style templates are not applied to what the records put back; the state goes in every case.
  TCustomRVData* root = RVData->GetAbsoluteRootData();
  root->State.Include(rvstNoStyleTemplateAdustment);
  struct TStateGuard {
    TCustomRVData* Root;
    bool Done = false;
    void Release() {
      if (!Done) Root->State.Exclude(rvstNoStyleTemplateAdustment);
      Done = true;
    }
    ~TStateGuard() { Release(); }
  } guard{root};
  if (IsEmpty() || Count() == 0) return;
  TRVEditRVData* edit = EditData(RVData);

  // A selection shown before the replay is painted away with the whole view.
  const bool hadSelection = RVData->SelectionExists(false, true) || RVData->GetChosenRVData();
  RVData->Deselect(nullptr, true);

  const TRVUndoReplayRange range = GetReplayRange(RVData);
  bool needsFormat = range.NeedsFormat;
  Integer minStart = range.MinStart, maxEnd = range.MaxEnd;
  const Integer added = range.Added;

  // The same range in draw items of the present formatting, widened to whole paragraphs.
  Integer paraStart = 0, paraEnd = -1;
  if (RVData->DrawItems.Count() > 0) {
    Integer startDI, endDI, offs;
    RVData->Item2DrawItem(minStart, 1, startDI, offs, rvdpBetterBelow);
    if (startDI < 0) startDI = 0;
    RVData->Item2DrawItem(maxEnd, 1, endDI, offs, rvdpBetterBelow);
    if (endDI < 0) endDI = RVData->DrawItems.Count() - 1;
    RVData->GetParaBoundsEx(startDI, endDI, paraStart, paraEnd, true);
  }
  TReplayWidthGuard widthGuard(RVData, paraStart, paraEnd, Reformat && needsFormat);

  // Replay, last record first. Inside a bracket of one compound item change the records are not
  // asked about full formatting; the bracket as a whole is.
  bool fullReformat = false;
  Integer depth = 0, bracketWidth = 0;
  // Whether a record replayed so far changed what the layout shows: until one has, the layout
  // is the complete one the replay began with.
  bool layoutChanged = RVData->DrawItems.Count() == 0 && RVData->ItemCount() > 0;
  for (Integer i = Count() - 1; i >= 0; --i) {
    TRVUndoInfo* info = Get(i);
    if (depth == 0) fullReformat = needsFormat && (fullReformat || info->RequiresFullReformat1(RVData));
    if (auto* bracket = dynamic_cast<IRVUndoItemModifyBracket*>(info)) {
      if (!bracket->IsOpeningBracket()) {
        if (depth == 0) bracketWidth = bracket->GetRememberedWidth();
        ++depth;
      } else if (depth > 0) {
        --depth;
        if (depth == 0) bracket->SetRememberedWidth(bracketWidth);
      }
    }
    // A record that needs the whole layout (one that opens a cell editor over its cell) gets it
    // formatted afresh only when the records before it changed it: a cell editor's own step
    // undone from the outer editor does not lay out the whole document.
    if (info->RequiresFormattedDocBefore() && layoutChanged) {
      RVData->Format(false, false);
      needsFormat = false;
      layoutChanged = false;
    }
    // A typing record beside other records (group mode joined them) is replayed whole: its
    // inverse then joins the step of the other list with theirs instead of opening a typing step
    // of its own there, which the next inverse record could not be added to.
    if (Count() > 1 && dynamic_cast<TRVUndoTypingInfo*>(info))
      static_cast<TRVUndoTypingInfo*>(info)->UndoWhole(RVData);
    else if (Count() > 1 && dynamic_cast<TRVRedoTypingInfo*>(info))
      static_cast<TRVRedoTypingInfo*>(info)->UndoWhole(RVData);
    else
      info->Undo(RVData);
    layoutChanged = layoutChanged || info->RequiresFormat();
    if (depth == 0) fullReformat = needsFormat && (fullReformat || info->RequiresFullReformat2(RVData));
  }

  // Live spelling checks the touched paragraph sections again.
  if (RVData->ItemCount() > 0) {
    RVData->AdjustInItemsRange(minStart);
    RVData->AdjustInItemsRange(maxEnd);
    Integer first, last;
    RVData->ExpandToParaSection(std::min(minStart, maxEnd), std::max(minStart, maxEnd), first, last);
    for (Integer i = first; i <= last; ++i) RVData->GetItem(i)->ClearLiveSpellingResult();
    // From the first item cleared: a worker past it would never come back to the ones before
    // the range.
    if (edit) edit->LaterSetBackLiveSpellingTo(first, 0, false);
  }
  guard.Release();

  // Only the paragraphs formatted again change on screen when every record's change shows in
  // their lines: the partial format invalidated them (and the lines it moved), and the rest of
  // the view keeps its pixels.
  bool repaintAll = true;
  if (Reformat && needsFormat) {
    // The records answer for the widths of their own items; the guard for the line sections
    // that the partial format rebuilds, whatever the records changed in them.
    const TReplayWidthGuard::TVerdict width = widthGuard.After(added);
    fullReformat = fullReformat || width != TReplayWidthGuard::wvKept;
    if (fullReformat) ++GUndoFullFormatRequests;
    if (fullReformat && range.ChangesStyles) {
      // The document's styles changed under every line: it is laid out afresh, as the control
      // formats it, with nothing kept from before (a table's cells keep their lines while their
      // text stays the same, whatever the style sheet says).
      RVData->Format(true, false);
    } else if (RVData->DrawItems.Count() == 0 || width == TReplayWidthGuard::wvWider ||
               (fullReformat &&
                RVData->CalculateMinDocWidthPlus(0, nullptr, RVData->GetFormatCanvas()) != RVData->DocumentWidth)) {
      RVData->Format(false, false);
    } else {
      RVData->FormatParas(paraStart, paraEnd, added, false);
      repaintAll = !range.OnlyInItsLines || hadSelection || range.SuperFormat || range.ChangesStyles;
    }
  }
  if (!RVData->GetInplaceEditor() && CaretItemNo >= 0 && CaretItemNo < RVData->ItemCount())
    RVData->DoSetSelectionBounds(CaretItemNo, CaretOffs, CaretItemNo, CaretOffs, false);
  if (repaintAll) RVData->Invalidate();
  if (range.SuperFormat) {
    // What the root's layout changed (the numbers of its notes and list markers after an edit in
    // a cell) is shown too: in the root's window and its cell editors', not only this document's.
    // After a count alone, tables keep the layout of the cells whose content and numbers did not
    // change.
    if (TCustomRVFormattedData* absRoot = FormattedData(root)) {
      ++GUndoFullFormatRequests;
      absRoot->Format_(true, true, true, 0, absRoot->GetFormatCanvas(), false, range.SuperFormatAnew, false, false,
                       false);
      RVInvalidateWithCellEditors(*absRoot);
    }
  }
  if (edit) {
    edit->DoAfterFormatAndCaretPositioning(true);
    if (range.ChangesStyles) edit->CallStyleChangeEvents();
  }
}

// A marker replays as the mirrored marker on the other list.

void TRVUndoInfosBegin2::Undo(RUrozEzadRVData* RVData, bool) {
  if (TRVEditRVData* edit = EditData(RVData)) edit->EndRedoGroup2(UndoType);
}

void TRVUndoInfosBegin2::Redo(RUrozEzadRVData* RVData, bool) {
  if (TRVEditRVData* edit = EditData(RVData)) edit->EndUndoGroup2(UndoType);
}

void TRVUndoInfosEnd2::Undo(RUrozEzadRVData* RVData, bool) {
  if (TRVEditRVData* edit = EditData(RVData)) edit->BeginRedoGroup2(UndoType);
}

void TRVUndoInfosEnd2::Redo(RUrozEzadRVData* RVData, bool) {
  if (TRVEditRVData* edit = EditData(RVData)) edit->BeginUndoGroup2(UndoType);
}

// ---------------------------------------------------------------------------------------------
// The list

TRVUndoList::TRVUndoList(TCustomRVFormattedData* ARVData) : FRVData(ARVData) {}

void TRVUndoList::SetLimit(Integer Value) {
  FLimit = Value;
  if (Value >= 0)
    while (Count() > Value) DropOldest();
}

void TRVUndoList::DropOldest() {
  if (Count() == 0) return;
  Integer last = 0;
  if (dynamic_cast<TRVUndoInfosBegin2*>(Get(0))) {
    // The bracket goes as a whole: up to the End2 that closes it (nesting counted), or to the
    // end of the list when it is still open.
    Integer depth = 0;
    for (last = 0; last < Count(); ++last) {
      if (dynamic_cast<TRVUndoInfosBegin2*>(Get(last)))
        ++depth;
      else if (dynamic_cast<TRVUndoInfosEnd2*>(Get(last)) && --depth == 0)
        break;
    }
    last = std::min(last, Count() - 1);
  }
  for (Integer i = last; i >= 0; --i) Delete(i);
}

bool TRVUndoList::BeginItem(TRVUndoType UndoType, const TRVUnicodeString& Caption, Integer CaretItemNo,
                            Integer CaretOffs) {
  if (FLimit == 0) return false;
  // In group mode the records that follow join the newest step. A lone typing record takes no
  // other records; a marker takes none at all (they would be refused).
  if (GroupModeCount > 0 && Count() > 0 && !IsLoneTyping(Newest()) && !IsMarker(Newest())) return true;
  if (Count() == FLimit) DropOldest();
  TRVUnicodeString caption = Caption;
  if (TRVUndoInfos* newest = Newest(); newest && newest->IsEmpty()) {
    // The new step takes the place of the empty one, with its caret and caption.
    CaretItemNo = newest->CaretItemNo;
    CaretOffs = newest->CaretOffs;
    caption = newest->Caption;
    Delete(Count() - 1);
  }
  auto step = std::make_unique<TRVUndoInfos>();
  if (ReplayOrigin != 0) step->Origin = ReplayOrigin;
  step->UndoType = UndoType;
  step->Caption = caption;
  step->CaretItemNo = CaretItemNo;
  step->CaretOffs = CaretOffs;
  Add(step.release());
  return true;
}

void TRVUndoList::EndItem() {
  if (TRVUndoInfos* newest = Newest(); newest && newest->IsEmpty()) Delete(Count() - 1);
}

void TRVUndoList::PopIfEmpty() {
  if (GroupModeCount > 0) return;
  EndItem();
}

void TRVUndoList::AddInfo(std::unique_ptr<TRVUndoInfo> Info) {
  TRVUndoInfos* newest = Newest();
  if (!newest || IsMarker(newest)) RaiseVazeVedaError(TRVErrorMessage::rverrModifyEmptyUndo);
  if (IsLoneTyping(newest)) RaiseVazeVedaError(TRVErrorMessage::rverrIncorrectUndoAdding);
  Info->FUndoList = this;
  newest->Add(Info.release());
}

void TRVUndoList::AddInfoIfPossible(std::unique_ptr<TRVUndoInfo> Info) {
  TRVUndoInfos* newest = Newest();
  if (!newest || IsMarker(newest) || IsLoneTyping(newest)) return;
  Info->FUndoList = this;
  newest->Add(Info.release());
}

void TRVUndoList::AddInfos(std::unique_ptr<TRVUndoInfos> Infos) {
  // The list's limit holds for steps taken over as for steps opened here.
  if (FLimit == 0) return;
  if (Count() == FLimit) DropOldest();
  Infos->ChangeUndoList(this);
  Add(Infos.release());
}

TRVUndoInfos* TRVUndoList::EmptyStepForTyping() {
  TRVUndoInfos* newest = Newest();
  // Group mode keeps an empty step for the records that join it.
  if (!newest || !newest->IsEmpty() || GroupModeCount > 0) return nullptr;
  if (ReplayOrigin != 0 && (Count() < 2 || Get(Count() - 2)->Origin != ReplayOrigin)) return newest;
  Delete(Count() - 1);
  return nullptr;
}

void TRVUndoList::AddTyping(Integer CaretItemNo, Integer CaretOffs, Integer Units) {
  if (FLimit == 0) return;
  TRVUndoInfos* opened = EmptyStepForTyping();
  TRVUndoInfos* newest = Newest();
  if (auto* typing = opened ? nullptr : FirstRecordAs<TRVUndoTypingInfo>(newest);
      typing && typing->ItemNo == CaretItemNo && typing->Index + typing->Length == CaretOffs) {
    typing->Length += Units;
    // Undoing this character puts the caret where it begins.
    newest->CaretOffs = CaretOffs;
    return;
  }
  if (opened) {
    opened->CaretItemNo = CaretItemNo;
    opened->CaretOffs = CaretOffs;
  } else {
    BeginItem(rvutTyping, u"", CaretItemNo, CaretOffs);
  }
  auto info = std::make_unique<TRVUndoTypingInfo>();
  info->ItemNo = CaretItemNo;
  info->Index = CaretOffs;
  info->Length = Units;
  AddInfo(std::move(info));
}

void TRVUndoList::AddUntyping(const TRVUnicodeString& c, Integer CaretItemNo, Integer CaretOffs) {
  TRVUndoInfos* opened = EmptyStepForTyping();
  TRVUndoInfos* newest = Newest();
  if (auto* untyping = opened ? nullptr : FirstRecordAs<TRVRedoTypingInfo>(newest);
      untyping && untyping->ItemNo == CaretItemNo &&
      untyping->Index - static_cast<Integer>(untyping->s.size()) == CaretOffs) {
    untyping->s += c;
    // Redoing this character puts the caret after it.
    newest->CaretOffs = CaretOffs;
    return;
  }
  if (opened) {
    opened->CaretItemNo = CaretItemNo;
    opened->CaretOffs = CaretOffs;
  } else {
    BeginItem(rvutTyping, u"", CaretItemNo, CaretOffs);
  }
  auto info = std::make_unique<TRVRedoTypingInfo>();
  info->ItemNo = CaretItemNo;
  info->Index = CaretOffs;
  info->s = c;
  AddInfo(std::move(info));
}

void TRVUndoList::AddMarker(std::unique_ptr<TRVUndoInfos> Marker, TRVUndoType UndoType,
                            const TRVUnicodeString& Caption, Integer CaretItemNo, Integer CaretOffs) {
  Marker->UndoType = UndoType;
  Marker->Caption = Caption;
  Marker->CaretItemNo = CaretItemNo;
  Marker->CaretOffs = CaretOffs;
  Add(Marker.release());
}

bool TRVUndoList::AddBeginGroup2(TRVUndoType UndoType, const TRVUnicodeString& Caption, Integer CaretItemNo,
                                 Integer CaretOffs) {
  if (FLimit >= 0) return false;
  AddMarker(std::make_unique<TRVUndoInfosBegin2>(), UndoType, Caption, CaretItemNo, CaretOffs);
  return true;
}

bool TRVUndoList::AddEndGroup2(TRVUndoType UndoType, const TRVUnicodeString& Caption, Integer CaretItemNo,
                               Integer CaretOffs) {
  if (FLimit >= 0) return false;
  AddMarker(std::make_unique<TRVUndoInfosEnd2>(), UndoType, Caption, CaretItemNo, CaretOffs);
  return true;
}

TRVUndoType TRVUndoList::CurrentUndoType() const { return Count() > 0 ? Newest()->UndoType : rvutNone; }

TRVUnicodeString TRVUndoList::CurrentUndoCaption() const { return Count() > 0 ? Newest()->Caption : u""; }

void TRVUndoList::Undo(RUrozEzadRVData* RVData) { Replay(RVData, false); }

void TRVUndoList::Redo(RUrozEzadRVData* RVData) { Replay(RVData, true); }

void TRVUndoList::Replay(RUrozEzadRVData* RVData, bool Redo) {
  if (Count() == 0) RaiseVazeVedaError(TRVErrorMessage::rverrUndoBufferEmpty);
  TRVEditRVData* edit = EditData(RVData);
  IRVEditorControl* editor = edit ? edit->GetEditorControl() : nullptr;
  bool updating = false;
  try {
    Integer depth = 0;
    while (Count() > 0) {
      TRVUndoInfos* step = Newest();
      if (Redo)
        step->Redo(RVData, FReformatLock <= 0);
      else
        step->Undo(RVData, FReformatLock <= 0);
      if (dynamic_cast<TRVUndoInfosEnd2*>(step)) {
        ++depth;
        if (!updating && editor) {
          editor->BeginUpdate();
          updating = true;
        }
      } else if (dynamic_cast<TRVUndoInfosBegin2*>(step) && depth > 0) {
        --depth;
      }
      // A replayed step goes, unless it is a typing step with characters left, whose caret then
      // follows the character that the next replay takes or gives back.
      if (Integer index = IndexOf(step); index >= 0) {
        if (step->CanDelete())
          Delete(index);
        else if (auto* typing = FirstRecordAs<TRVUndoTypingInfo>(step))
          step->CaretOffs = typing->NextCaretOffs(RVData);
        else if (auto* untyping = FirstRecordAs<TRVRedoTypingInfo>(step))
          step->CaretOffs = untyping->NextCaretOffs();
        else
          ++step->CaretOffs;
      }
      if (depth == 0) break;
      // Inside a bracket, the cell editors active in this editor replay all their own steps,
      // the innermost first.
      std::vector<IRVEditorControl*> cellEditors;
      for (IRVEditorControl* e = editor ? editor->GetActiveCellEditor() : nullptr; e; e = e->GetActiveCellEditor())
        cellEditors.push_back(e);
      for (auto it = cellEditors.rbegin(); it != cellEditors.rend(); ++it) {
        if (Redo)
          while ((*it)->RedoAction() != rvutNone) (*it)->DoRedo(false);
        else
          while ((*it)->UndoAction() != rvutNone) (*it)->DoUndo(false);
      }
    }
  } catch (...) {
    // A half-replayed step cannot be replayed again: both lists go, and the document is laid
    // out completely so that it is consistent with what the records left.
    if (updating) editor->EndUpdate();
    if (edit) {
      if (edit->UndoList) edit->UndoList->Clear();
      if (edit->RedoList) edit->RedoList->Clear();
    }
    Clear();
    try {
      RVData->Format(false, false);
    } catch (...) {
    }
    throw;
  }
  if (updating) editor->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Records of item text

bool TRVUndoInsertSubstringInfo::RequiresFullReformat2(TCustomRVData* RVData) {
  return RVItemWidthChangeNeedsFullFormat(OldWidth, RVData, ItemNo);
}

namespace {

// The units of the last character of Text[From..To] (1-based, inclusive): 2 for a surrogate pair
// that lies whole in the range, else 1.
Integer LastCharUnits(const TRVUnicodeString& Text, Integer From, Integer To) {
  if (To - 1 < From || To > static_cast<Integer>(Text.size())) return 1;
  return RVIsLowSurrogate(Text[static_cast<size_t>(To - 1)]) && RVIsHighSurrogate(Text[static_cast<size_t>(To - 2)]) ? 2
                                                                                                                     : 1;
}

}  // namespace

Integer TRVUndoTypingInfo::NextCaretOffs(TCustomRVData* RVData) const {
  const Integer end = Index + Length - 1;
  if (Length <= 0 || !RVData || ItemNo < 0 || ItemNo >= RVData->ItemCount()) return Index;
  return end + 1 - LastCharUnits(RVData->GetItemTextW(ItemNo), Index, end);
}

void TRVUndoTypingInfo::Undo(TCustomRVData* RVData) {
  TCustomRVFormattedData* data = FormattedData(RVData);
  TRVEditRVData* edit = EditData(RVData);
  const Integer end = Index + Length - 1;
  if (!data || ItemNo < 0 || ItemNo >= data->ItemCount() || Length <= 0 || Index < 1 ||
      end > static_cast<Integer>(data->GetItemTextW(ItemNo).size()))
    RaiseVazeVedaError(TRVErrorMessage::rverrUndo);
  OldWidth = data->CalculateMinItemWidthPlusEx(ItemNo);
  TRVUnicodeString text = data->GetItemTextW(ItemNo);
  const Integer units = LastCharUnits(text, Index, end);
  const Integer p = end - units + 1;
  const TRVUnicodeString c = Copy(text, p, units);
  Delete(text, p, units);
  data->SetItemTextW(ItemNo, text);
  Length -= units;
  if (edit && edit->RedoList) edit->RedoList->AddUntyping(c, ItemNo, p + units);
}

void TRVUndoTypingInfo::UndoWhole(TCustomRVData* RVData) {
  TCustomRVFormattedData* data = FormattedData(RVData);
  TRVEditRVData* edit = EditData(RVData);
  if (!data || !edit || ItemNo < 0 || ItemNo >= data->ItemCount() || Length < 0 || Index < 1 ||
      Index + Length - 1 > static_cast<Integer>(data->GetItemTextW(ItemNo).size()))
    RaiseVazeVedaError(TRVErrorMessage::rverrUndo);
  OldWidth = data->CalculateMinItemWidthPlusEx(ItemNo);
  edit->Do_DeleteSubstring(ItemNo, Index, Length);
  Length = 0;
}

void TRVRedoTypingInfo::UndoWhole(TCustomRVData* RVData) {
  TCustomRVFormattedData* data = FormattedData(RVData);
  TRVEditRVData* edit = EditData(RVData);
  const Integer n = static_cast<Integer>(s.size());
  const Integer p = Index - n;
  if (!data || !edit || ItemNo < 0 || ItemNo >= data->ItemCount() || p < 1 ||
      p > static_cast<Integer>(data->GetItemTextW(ItemNo).size()) + 1)
    RaiseVazeVedaError(TRVErrorMessage::rverrUndo);
  OldWidth = data->CalculateMinItemWidthPlusEx(ItemNo);
  // The most recently taken character is the first of the run; a surrogate pair keeps its order.
  TRVUnicodeString run;
  for (Integer k = n; k >= 1;) {
    const Integer units = LastCharUnits(s, 1, k);
    run += Copy(s, k - units + 1, units);
    k -= units;
  }
  edit->Do_InsertSubstring(ItemNo, p, run);
  s.clear();
}

Integer TRVRedoTypingInfo::NextCaretOffs() const {
  const Integer n = static_cast<Integer>(s.size());
  return Index - n + (n > 0 ? LastCharUnits(s, 1, n) : 0);
}

bool TRVRedoTypingInfo::RequiresFullReformat2(TCustomRVData* RVData) {
  return RVItemWidthChangeNeedsFullFormat(OldWidth, RVData, ItemNo);
}

void TRVRedoTypingInfo::Undo(TCustomRVData* RVData) {
  TCustomRVFormattedData* data = FormattedData(RVData);
  TRVEditRVData* edit = EditData(RVData);
  const Integer n = static_cast<Integer>(s.size());
  const Integer p = Index - n;
  if (!data || ItemNo < 0 || ItemNo >= data->ItemCount() || n == 0 || p < 1 ||
      p > static_cast<Integer>(data->GetItemTextW(ItemNo).size()) + 1)
    RaiseVazeVedaError(TRVErrorMessage::rverrUndo);
  OldWidth = data->CalculateMinItemWidthPlusEx(ItemNo);
  TRVUnicodeString text = data->GetItemTextW(ItemNo);
  const Integer units = LastCharUnits(s, 1, n);
  Insert(Copy(s, n - units + 1, units), text, p);
  data->SetItemTextW(ItemNo, text);
  s = Copy(s, 1, n - units);
  if (edit && edit->UndoList) edit->UndoList->AddTyping(ItemNo, p, units);
}
