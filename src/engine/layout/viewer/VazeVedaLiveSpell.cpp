// The viewer's control of its two background activities: the live-spelling worker, and the
// animators of animated pictures with timer 2.
#include "RVAnimate.h"
#include "RVRVData.h"
#include "VazeVeda.h"
#include "WinUser.h"

TClass RVWordEnumThreadClass = TRVWordEnumThread::StaticClass();

namespace {

// Clears the live-spelling marks of every item of the document and its sub-documents.
void ClearAllLiveSpellingResults(TCustomRVData* Data) {
  Data->EnumItems(
      [](TCustomRVData* D, Integer ItemNo, Integer, const UnicodeString&, bool&) {
        D->GetItem(ItemNo)->ClearLiveSpellingResult();
      },
      0, UnicodeString());
}

// An edit inside an item: the item's marks follow it (Adjust tells whether a marked word was
// touched) and the item is no longer checked, so that any walk that comes to it checks it again.
// In an item the worker has checked, a touched word is checked again at once (only the words
// without marks), otherwise the word at the caret waits until the caret leaves it; an item the
// worker has not reached yet is checked whole when it gets there.
template <class TAdjust>
void AdjustAfterEdit(TRVWordEnumThread* Thread, TCustomRVData* ARVData, Integer ItemNo, TAdjust Adjust) {
  if (!Thread || !ARVData) return;
  TCustomRVData* source = ARVData->GetSourceRVData();
  TCustomRVData* data = ARVData->GetRVData();
  if (ItemNo < 0 || ItemNo >= data->ItemCount()) return;
  TCustomRVItemInfo* item = data->GetItem(ItemNo);
  const bool checked = Thread->IsChecked(source, ItemNo);
  const bool touched = Adjust(data, item);
  item->SetItemState(item->ItemState() - rvisSpellChecked);
  if (!checked) return;
  if (touched) {
    Thread->HasModifiedWord = false;
    Thread->CheckUnchecked = true;
    Thread->LaterSetBackTo(source, ItemNo, 0);
  } else {
    Thread->HasModifiedWord = true;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Live spelling

void TCustomVazeVeda::StartLiveSpelling() {
  if (!IsRoot() || !FOnSpellingCheck || !FStyle || !RVData) return;
  if (FWordEnumThread) {
    FWordEnumThread->Stop(true, true);
  } else {
    TObject* made = RVWordEnumThreadClass ? RVWordEnumThreadClass->Create() : nullptr;
    auto* thread = dynamic_cast<TRVWordEnumThread*>(made);
    if (!thread) {
      delete made;
      thread = new TRVWordEnumThread();
    }
    FWordEnumThread.reset(thread);
  }
  ClearAllLiveSpellingResults(RVData);
  FWordEnumThread->Reset(this);
  FWordEnumThread->SetPriority(tpLowest);
  FWordEnumThread->DoContinueCheck();
}

void TCustomVazeVeda::LiveSpellingValidateWord(const TRVUnicodeString& AWord) {
  if (!RVData) return;
  bool changed = false;
  RVData->EnumItems(
      [&](TCustomRVData* D, Integer ItemNo, Integer, const UnicodeString&, bool&) {
        if (D->GetItem(ItemNo)->ValidateMisspelledWord(D->GetItemTextW(ItemNo), AWord)) changed = true;
      },
      0, UnicodeString());
  if (changed) InvalidateAll();
}

void TCustomVazeVeda::LaterSetBackLiveSpellingTo(TCustomRVData* ARVData, Integer ItemNo, Integer Offs) {
  if (TRVWordEnumThread* thread = GetRootWordEnumThread()) thread->LaterSetBackTo(ARVData->GetSourceRVData(), ItemNo, Offs);
}

void TCustomVazeVeda::RemoveRVDataFromLiveSpelling(TCustomRVData* ARVData) {
  if (TRVWordEnumThread* thread = GetRootWordEnumThread()) thread->RemoveRVData(ARVData);
}

// The worker knows documents by their source: an in-place editor's document is asked as the
// cell it edits (for a key press as for a deletion).
void TCustomVazeVeda::AdjustLiveSpellingOnKeyPress(TCustomRVData* ARVData, Integer ItemNo, Integer Index,
                                                   const TRVUnicodeString& Ch) {
  AdjustAfterEdit(GetRootWordEnumThread(), ARVData, ItemNo, [&](TCustomRVData* Data, TCustomRVItemInfo* Item) {
    // The marks move over every unit of the character, one after the other.
    TRVUnicodeString text = Data->GetItemTextW(ItemNo);
    bool touched = false;
    for (size_t k = 0; k < Ch.size(); ++k) {
      const Integer at = Index + Integer(k);
      touched = Item->AdjustWordPaintersOnInsert(at, text, Ch[k], Data) || touched;
      if (at >= 1 && at <= Integer(text.size()) + 1) text.insert(size_t(at - 1), 1, Ch[k]);
    }
    return touched;
  });
}

void TCustomVazeVeda::AdjustLiveSpellingOnDelete(TCustomRVData* ARVData, Integer ItemNo, Integer Index,
                                                 Integer Count) {
  AdjustAfterEdit(GetRootWordEnumThread(), ARVData, ItemNo, [&](TCustomRVData*, TCustomRVItemInfo* Item) {
    return Item->AdjustWordPaintersOnDelete(Index, Count);
  });
}

void TCustomVazeVeda::LiveSpellingCheckCurrentItem(TCustomRVData* ARVData, Integer ItemNo) {
  TRVWordEnumThread* thread = GetRootWordEnumThread();
  if (!thread || !thread->HasModifiedWord || !ARVData) return;
  thread->Stop(true, false);
  thread->HasModifiedWord = false;
  thread->CheckUnchecked = true;
  thread->LaterSetBackTo(ARVData->GetSourceRVData(), ItemNo, 0);
  thread->ContinueCheck();
}

void TCustomVazeVeda::ContinueLiveSpelling() {
  if (!FWordEnumThread) return;
  FWordEnumThread->Stop(false, false);
  FWordEnumThread->ContinueCheck();
}

// ---------------------------------------------------------------------------------------------
// Animation

void TCustomVazeVeda::ResetAnimation() {
  if (RVData && RVData->FAnimatorList) RVData->FAnimatorList->Reset();
}

void TCustomVazeVeda::SetAnimationMode(TRVAnimationMode Value) {
  if (Value == FAnimationMode) return;
  FAnimationMode = Value;
  if (!RVData) return;
  if (Value == rvaniDisabled) {
    StopAnimation();
    if (RVData->FAnimatorList) RVData->FAnimatorList->FreeAnimators();
    RVData->FAnimatorList.reset();
    return;
  }
  RVData->EnumItems([](TCustomRVData* D, Integer ItemNo, Integer, const UnicodeString&,
                       bool&) { D->GetItem(ItemNo)->UpdateAnimator(D); },
                    0, UnicodeString());
}

void TCustomVazeVeda::AnimationTimer() {
  TRVAnimatorList* list = RVData ? RVData->FAnimatorList.get() : nullptr;
  if (!list || list->Count() == 0) {
    if (HandleAllocated()) KillTimer(WindowHandle(), 2);
    return;
  }
  list->TimerEvent();
  // Setting a timer again restarts its period: only a new shortest interval does so.
  if (list->MinInterval != list->LastMinInterval && HandleAllocated()) {
    SetTimer(WindowHandle(), 2, static_cast<UINT>(list->MinInterval));
    list->LastMinInterval = list->MinInterval;
  }
}
