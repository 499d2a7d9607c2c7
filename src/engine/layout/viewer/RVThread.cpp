#include "RVThread.h"

#include <algorithm>

#include "CRVFData.h"
#include "RVFileNames.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "WinGdi.h"

RV_IMPLEMENT_CLASS_CREATABLE(TRVWordEnumThread, TThread)

bool RVApostropheInWords = true;

namespace {

// The pause after an edit before checking goes on, and the worker's idle sleep.
constexpr uint32_t kEditPause = 50;
constexpr uint32_t kIdleSleep = 10;
// How long the main thread waits for synchronized calls at a time while the worker stops.
constexpr Integer kStopWaitStep = 10;

}  // namespace

TRVWordEnumThread::TRVWordEnumThread() { SetPriority(tpLowest); }

TRVWordEnumThread::~TRVWordEnumThread() { EndThread(); }

Integer TRVWordEnumThread::GetWorkingStatus() { return FThreadWorkingStatus.Value.fetch_add(0); }
void TRVWordEnumThread::SetWorkingStatus(Integer Value) { FThreadWorkingStatus.Value.exchange(Value); }

TCustomRVFormattedData* TRVWordEnumThread::RootData() {
  return FVazeVeda ? FVazeVeda->GetLiveSpellingRVData() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The worker

void TRVWordEnumThread::Execute() {
  try {
    while (!Terminated()) {
      if (Delaying) {
        EditedWhileDelayed = false;
        Sleep(kEditPause);
        // An edit during the pause renews it. ContinueCheck raises EditedWhileDelayed before
        // Delaying, so reading it again after lowering Delaying catches an edit that came between.
        if (!EditedWhileDelayed) {
          Delaying = false;
          if (EditedWhileDelayed) Delaying = true;
        }
        continue;
      }
      // Stop reads FInStep after asking: a step that began on status 0 is always waited for.
      FInStep = true;
      const Integer status = GetWorkingStatus();
      // A continue that came since the pause was looked at brought a new pause with it (Delaying is
      // raised before the status).
      if (status == 0 && Delaying) {
        FInStep = false;
        continue;
      }
      if (status == 0 && FVazeVeda) {
        Step();
        FInStep = false;
        continue;
      }
      FInStep = false;
      // Stopped only when still asked to: a continue that came meanwhile is not lost.
      Integer asked = 1;
      if (status != 1 || !FThreadWorkingStatus.Value.compare_exchange_strong(asked, 2)) Sleep(kIdleSleep);
    }
  } catch (...) {
  }
  FInStep = false;
  SetWorkingStatus(3);
  CurText.clear();
}

void TRVWordEnumThread::Step() {
  TCustomRVFormattedData* root = RootData();
  if (!root) return;
  if (FForceSetBack || !CurRVData) {
    // The document being walked went away without a new position: start again from the top.
    FForceSetBack = false;
    CurRVData = root;
    CurItemNo = 0;
    CurItemCheckStarted = false;
  }
  TCustomRVData* data = CurRVData->GetRVData();
  if (CurItemNo < data->ItemCount()) {
    TCustomRVItemInfo* item = data->GetItem(CurItemNo);
    // An item already under way goes on (a set-back into a checked item scans it again).
    if (!CurItemCheckStarted &&
        (item->StyleNo < 0 || (item->ItemState().Contains(rvisSpellChecked) && !CheckUnchecked))) {
      std::unique_ptr<TRVStoreSubRVData> store;
      TCustomRVData* sub = item->StyleNo < 0 ? item->GetSubRVData(store, rvdFirst, nullptr) : nullptr;
      if (sub) {
        CurRVData = sub;
        CurItemNo = 0;
      } else {
        ++CurItemNo;
      }
      return;
    }
    const Integer styleNo = data->GetActualStyle(item);
    if (!CurItemCheckStarted) {
      CurText = item->ItemText;
      TRVStyle* style = data->GetRVStyle();
      TFontInfo* fi = style && styleNo >= 0 && styleNo < style->TextStyles()->Count()
                          ? style->TextStyles()->GetItem(styleNo)
                          : nullptr;
      const bool unchecked =
          fi && ((fi->Jump() && (RVIsURL(CurText) || RVIsEmailAddress(CurText))) || fi->Charset() == SYMBOL_CHARSET);
      // Painting reads the marks: they are cleared on the main thread, never during a paint.
      if ((unchecked || !CheckUnchecked) && (item->WordPaintList() || unchecked)) {
        TCustomRVData* rvData = CurRVData;
        const Integer itemNo = CurItemNo;
        Synchronize([&] { ClearResultSync(rvData, itemNo, item); });
      }
      if (unchecked) CurText.clear();
      CurTextPos = CurTextStart = 0;
      CurItemCheckStarted = true;
    }
    TRVUnicodeString word;
    if (GetNextWord(word)) {
      bool misspelled = false;
      if (FVazeVeda->IsAssignedSpellingCheck()) FVazeVeda->DoSpellingCheck(word, styleNo, misspelled);
      if (misspelled) {
        TCustomRVData* rvData = CurRVData;
        const Integer itemNo = CurItemNo;
        Synchronize([&] { AddMisspellingSync(rvData, itemNo, item, word); });
      }
    } else {
      item->SetItemState(item->ItemState() + rvisSpellChecked);
      ++CurItemNo;
      CurItemCheckStarted = false;
    }
    return;
  }
  if (CurRVData == root) {
    if (!Terminated()) {
      Synchronize([this] { EmptySync(); });
      if (GetWorkingStatus() == 0) Suspend();
    }
    return;
  }
  // The end of a sub-document: its owner's next sub-document, or back to the item after the owner.
  Integer parentItemNo = -1;
  std::unique_ptr<TRVStoreSubRVData> location;
  CurRVData->GetParentInfo(parentItemNo, location);
  TCustomRVData* parent = CurRVData->GetAbsoluteParentData();
  TCustomRVData* parentItems = parent ? parent->GetRVData() : nullptr;
  if (!parentItems || parentItemNo < 0 || parentItemNo >= parentItems->ItemCount()) {
    CurRVData = root;
    CurItemNo = 0;
    CurItemCheckStarted = false;
    return;
  }
  TCustomRVData* next = parentItems->GetItem(parentItemNo)->GetSubRVData(location, rvdNext, CurRVData);
  if (next) {
    CurRVData = next;
    CurItemNo = 0;
  } else {
    CurRVData = parent;
    CurItemNo = parentItemNo + 1;
  }
  CurRVData = CurRVData->GetSourceRVData();
  CurItemCheckStarted = false;
}

bool TRVWordEnumThread::IsSeparator(Char c) {
  return CurRVData->IsDelimiterW(c) || c == u'&' || (RVApostropheInWords && RVIsApostrophe(c));
}

bool TRVWordEnumThread::EndsWord(Integer Index) {
  const Char c = CurText[Index];
  // An apostrophe (even one that is also a delimiter) stays inside a word unless the word ends
  // with it.
  if (RVApostropheInWords && RVIsApostrophe(c)) {
    if (Index + 1 >= static_cast<Integer>(CurText.size())) return true;
    const Char next = CurText[Index + 1];
    return CurRVData->IsDelimiterW(next) || next == u'&';
  }
  return CurRVData->IsDelimiterW(c) || c == u'&';
}

Integer TRVWordEnumThread::WordStartBefore(Integer Offs) {
  // The words are those of the scan itself: a word ends where the characters that decide its end
  // (itself and, for an apostrophe, the one after it) lie before the character before Offs, so
  // the first word that reaches that far is the first that an edit at Offs may have changed.
  const Integer len = static_cast<Integer>(CurText.size());
  Integer pos = 0;
  for (;;) {
    while (pos < len && IsSeparator(CurText[pos])) ++pos;
    if (pos >= len) return len;
    Integer end = pos + 1;
    while (end < len && !EndsWord(end)) ++end;
    if (end >= Offs - 2) return pos;
    pos = end;
  }
}

bool TRVWordEnumThread::GetNextWord(TRVUnicodeString& Word) {
  const Integer len = static_cast<Integer>(CurText.size());
  TCustomRVItemInfo* item = CheckUnchecked ? CurRVData->GetRVData()->GetItem(CurItemNo) : nullptr;
  for (;;) {
    while (CurTextPos < len && IsSeparator(CurText[CurTextPos])) ++CurTextPos;
    if (CurTextPos >= len) {
      CheckUnchecked = false;
      return false;
    }
    const Integer start = CurTextPos;
    Integer end = start + 1;
    while (end < len && !EndsWord(end)) ++end;
    CurTextPos = end;
    if (item && item->IsMisspelled(start + 1)) continue;
    WordOffs = start + 1;
    WordLen = end - start;
    Word = CurText.substr(static_cast<size_t>(start), static_cast<size_t>(WordLen));
    return true;
  }
}

void TRVWordEnumThread::GetWordDrawItems(TCustomRVFormattedData* RVData, Integer ItemNo, Integer& First,
                                         Integer& Last) {
  First = Last = -1;
  if (!RVData || RVData->DrawItems.Count() == 0) return;
  Integer offs = 0;
  RVData->Item2DrawItem(ItemNo, WordOffs, First, offs, rvdpStrict);
  RVData->Item2DrawItem(ItemNo, WordOffs + WordLen, Last, offs, rvdpStrict);
  if (First < 0 || Last < 0) First = Last = -1;
}

void TRVWordEnumThread::AddMisspellingSync(TCustomRVData* RVData, Integer ItemNo, TCustomRVItemInfo* Item,
                                           const TRVUnicodeString& Word) {
  try {
    // A word whose item moved or changed since it was read is dropped.
    TCustomRVData* data = RVData->GetRVData();
    if (ItemNo < 0 || ItemNo >= data->ItemCount() || data->GetItem(ItemNo) != Item) return;
    const TRVUnicodeString& text = Item->ItemText;
    if (WordOffs < 1 || WordLen < 1 || static_cast<size_t>(WordOffs - 1 + WordLen) > text.size() ||
        text.compare(static_cast<size_t>(WordOffs - 1), static_cast<size_t>(WordLen), Word) != 0)
      return;
    // A word checked again after a set-back keeps the one mark it has.
    if (TRVWordPainterList* list = Item->WordPaintList())
      for (const auto& p : *list)
        if (p->StartOffs == WordOffs && p->Length == WordLen &&
            p->ClassType()->InheritsFrom(TRVWordMisspellPainter::StaticClass()))
          return;
    Item->AddMisspelling(WordOffs, WordLen);
    auto* formatted = dynamic_cast<TCustomRVFormattedData*>(data);
    Integer first = -1, last = -1;
    GetWordDrawItems(formatted, ItemNo, first, last);
    if (first >= 0 && last >= first)
      for (Integer d = first; d <= last; ++d) formatted->InvalidateDrawItem(d, 3, true);
  } catch (...) {
  }
}

void TRVWordEnumThread::ClearResultSync(TCustomRVData* RVData, Integer ItemNo, TCustomRVItemInfo* Item) {
  try {
    TCustomRVData* data = RVData->GetRVData();
    if (ItemNo < 0 || ItemNo >= data->ItemCount() || data->GetItem(ItemNo) != Item) return;
    const bool marked = Item->WordPaintList() && !Item->WordPaintList()->empty();
    Item->ClearLiveSpellingResult();
    // The underlines go from the screen too: the check may not mark the words again.
    auto* formatted = dynamic_cast<TCustomRVFormattedData*>(data);
    if (!marked || !formatted || formatted->DrawItems.Count() == 0) return;
    Integer first = -1, last = -1;
    formatted->Item2FirstDrawItem(ItemNo, first);
    formatted->Item2LastDrawItem(ItemNo, last);
    if (first >= 0 && last >= first)
      for (Integer d = first; d <= last; ++d) formatted->InvalidateDrawItem(d, 3, true);
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------
// The main thread

void TRVWordEnumThread::Reset(IRVWordEnumViewer* VazeVeda) {
  FVazeVeda = VazeVeda;
  CurRVData = RootData();
  CurItemNo = 0;
  CurItemCheckStarted = false;
  CurText.clear();
  CurTextPos = CurTextStart = 0;
  NextRVData = nullptr;
  NextItemNo = NextOffs = -1;
  FForceSetBack = false;
  CheckUnchecked = false;
  HasModifiedWord = false;
}

void TRVWordEnumThread::WaitWhileStopAsked() {
  while (GetWorkingStatus() == 1 && !Suspended()) CheckSynchronize(kStopWaitStep);
}

void TRVWordEnumThread::Stop(bool ResetNexts, bool IgnoreDelayed) {
  if (GetWorkingStatus() == 3) return;
  if (ResetNexts) {
    NextRVData = nullptr;
    NextItemNo = NextOffs = -1;
  }
  if (!Suspended()) {
    SetWorkingStatus(1);
    // A worker in its pause after edits reads nothing of the document; one that has begun a step
    // is waited for even then.
    if (!Delaying || IgnoreDelayed || FInStep) {
      SetPriority(tpHigher);
      WaitWhileStopAsked();
    }
    if (!Suspended()) Suspend();
  }
  if (ResetNexts && CurRVData && !FForceSetBack) {
    TCustomRVData* data = CurRVData->GetRVData();
    if (CurItemNo >= 0 && CurItemNo < data->ItemCount()) data->GetItem(CurItemNo)->ClearLiveSpellingResult();
  }
  CurItemCheckStarted = false;
  SetPriority(tpLowest);
}

void TRVWordEnumThread::Finish() {
  if (GetWorkingStatus() != 3) {
    SetWorkingStatus(1);
    SetPriority(tpHigher);
    WaitWhileStopAsked();
  }
  Terminate();
  if (Suspended()) Resume();
}

void TRVWordEnumThread::DoContinueCheck() {
  SetWorkingStatus(0);
  if (Suspended()) Resume();
}

void TRVWordEnumThread::ContinueCheck() {
  ApplySetBack();
  EditedWhileDelayed = true;
  Delaying = true;
  DoContinueCheck();
}

void TRVWordEnumThread::ContinueCheckWithoutResuming() { ApplySetBack(); }

void TRVWordEnumThread::LaterSetBackTo(TCustomRVData* RVData, Integer ItemNo, Integer Offs) {
  bool earlier = !NextRVData;
  if (!earlier && NextRVData == RVData) {
    earlier = ItemNo < NextItemNo || (ItemNo == NextItemNo && Offs < NextOffs);
  } else if (!earlier) {
    // One edit can touch a cell and the document around its table: the walk goes back to the
    // first of the places, wherever each lies, or it never comes to the other again. A place in
    // another tree (the comparison fails) replaces the pending one.
    try {
      earlier = RVData->CompareItemPositions(ItemNo, NextRVData, NextItemNo) < 0;
    } catch (const Exception&) {
      earlier = true;
    }
  }
  if (earlier) {
    NextRVData = RVData;
    NextItemNo = ItemNo;
    NextOffs = Offs;
  }
}

namespace {

// Positive when (Data, ItemNo) lies after (Other, OtherItemNo); documents of different trees
// compare as after, so that the worker goes back.
Integer ComparePositions(TCustomRVData* Data, Integer ItemNo, TCustomRVData* Other, Integer OtherItemNo) {
  try {
    return Data->CompareItemPositions(ItemNo, Other, OtherItemNo);
  } catch (const Exception&) {
    return 1;
  }
}

}  // namespace

void TRVWordEnumThread::ApplySetBack() {
  if (!NextRVData) {
    if (FForceSetBack) Reset(FVazeVeda);
    return;
  }
  TCustomRVData* rvData = NextRVData;
  Integer itemNo = NextItemNo, offs = NextOffs;
  NextRVData = nullptr;
  NextItemNo = NextOffs = -1;
  const Integer cmp = FForceSetBack || !CurRVData ? 1 : ComparePositions(CurRVData, CurItemNo, rvData, itemNo);
  FForceSetBack = false;
  if (cmp < 0) return;  // the worker has not got there yet
  TCustomRVData* data = rvData->GetRVData();
  itemNo = std::clamp<Integer>(itemNo, 0, data->ItemCount());
  CurRVData = rvData;
  CurItemNo = itemNo;
  CurItemCheckStarted = false;
  if (itemNo >= data->ItemCount()) return;
  TCustomRVItemInfo* item = data->GetItem(itemNo);
  // The item is checked again: it is not passed over as checked, also when a later stop makes the
  // worker begin it anew.
  item->SetItemState(item->ItemState() - rvisSpellChecked);
  if (cmp > 0) {
    if (offs > 1 && item->StyleNo >= 0) {
      // Resume at the start of the word that touches the edit, so that it is checked again.
      CurText = item->ItemText;
      CurTextPos = WordStartBefore(offs);
      CurTextStart = 0;
      CurItemCheckStarted = true;
    }
  } else if (!CheckUnchecked) {
    item->ClearLiveSpellingResult();
  }
}

void TRVWordEnumThread::SetBackToCurItem(TCustomRVData* RVData, Integer ItemNo) {
  if (!HasModifiedWord) return;
  HasModifiedWord = false;
  const Integer cmp = FForceSetBack || !CurRVData ? 1 : ComparePositions(CurRVData, CurItemNo, RVData, ItemNo);
  if (cmp > 0) {
    TCustomRVData* data = RVData->GetRVData();
    if (ItemNo >= 0 && ItemNo < data->ItemCount()) data->GetItem(ItemNo)->ClearLiveSpellingResult();
  }
  if (cmp >= 0) {
    NextRVData = RVData;
    NextItemNo = ItemNo;
    NextOffs = 0;
    CheckUnchecked = false;
    ApplySetBack();
  }
}

namespace {

// Whether Data is Removed or lies inside it.
bool IsInside(TCustomRVData* Data, TCustomRVData* Removed) {
  for (int depth = 0; Data && depth < 1000; ++depth) {
    if (Data == Removed || Data->GetSourceRVData() == Removed) return true;
    Data = Data->GetAbsoluteParentData();
  }
  return false;
}

}  // namespace

void TRVWordEnumThread::RemoveRVData(TCustomRVData* RVData) {
  // Once forced back, the current document may be gone already: it is not looked at again.
  if (!FForceSetBack && IsInside(CurRVData, RVData)) FForceSetBack = true;
  if (NextRVData && IsInside(NextRVData, RVData)) {
    NextRVData = nullptr;
    NextItemNo = NextOffs = -1;
  }
}

bool TRVWordEnumThread::IsChecked(TCustomRVData* RVData, Integer ItemNo) {
  if (FForceSetBack || !CurRVData) return false;
  return ComparePositions(CurRVData, CurItemNo, RVData, ItemNo) >= 0;
}
