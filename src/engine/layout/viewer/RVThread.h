// Live spelling: a worker thread walks the words of a viewer's document and of all its
// sub-documents, asks the viewer's spelling check about each word (in the worker), and marks the
// misspelled ones on their items (word painters) through synchronized calls to the main thread,
// which repaints them.
//
// The document is read without a lock. Its consistency rests on one rule: the main thread changes
// a document the worker may read only while the worker is stopped. Stop asks (status 1) and waits,
// serving synchronized calls, until the worker answers between two steps (status 2) or has paused
// itself; the worker reads the document only inside a step. After the change the main thread moves
// the worker's position back where needed (LaterSetBackTo) and lets it go on (ContinueCheck),
// after a pause that every further edit renews. Only the status word and the pause flags are
// shared between the threads; every other field is written by the main thread only while the
// worker is stopped or paused.
#pragma once

#include <atomic>
#include <string>

#include "Threads.h"

using TRVUnicodeString = std::u16string;

class TCustomRVData;
class TCustomRVFormattedData;
class TCustomRVItemInfo;

// Apostrophes (U+0027, U+0092, U+2019) inside a word belong to it; on by default.
extern bool RVApostropheInWords;

// What the worker needs of the viewer whose document it checks (the viewer control answers).
class IRVWordEnumViewer {
 public:
  virtual ~IRVWordEnumViewer() = default;
  // The viewer's root document.
  virtual TCustomRVFormattedData* GetLiveSpellingRVData() = 0;
  // Whether the viewer has a spelling check (OnSpellingCheck), and the check itself, called in
  // the worker thread: Misspelled comes in false.
  virtual bool IsAssignedSpellingCheck() = 0;
  virtual void DoSpellingCheck(const TRVUnicodeString& AWord, Integer StyleNo, bool& Misspelled) = 0;
};

// The worker's status: 0 running, 1 stop asked, 2 stopped, 3 done. Read with a locked
// exchange-add of 0, written with a locked exchange.
struct TRVThreadWorkingStatus {
  std::atomic<Integer> Value{0};
};

class TRVWordEnumThread : public TThread {
  RV_DECLARE_CLASS(TRVWordEnumThread)
 public:
  // Made paused, at the lowest priority.
  TRVWordEnumThread();
  ~TRVWordEnumThread() override;

  // ---- fields
  TRVThreadWorkingStatus FThreadWorkingStatus;
  // The pending position to go back to; -1 (and no document) when none.
  Integer NextItemNo = -1, NextOffs = -1;
  // The text of the item being checked and the scan position in it (0-based index; the start is
  // index 0).
  TRVUnicodeString CurText;
  Integer CurTextPos = 0, CurTextStart = 0;
  IRVWordEnumViewer* FVazeVeda = nullptr;
  Integer CurItemNo = 0;
  // The word found last: 1-based offset in the item's text, and length.
  Integer WordOffs = 0, WordLen = 0;
  // CurText holds the current item and its scan is under way.
  bool CurItemCheckStarted = false;
  TCustomRVData* NextRVData = nullptr;
  TCustomRVData* CurRVData = nullptr;
  // The current document was removed: the worker goes back on the next occasion.
  bool FForceSetBack = false;
  // The pause after edits, and whether an edit came during the last 50 ms of it.
  std::atomic<bool> Delaying{false};
  std::atomic<bool> EditedWhileDelayed{false};
  // The editor modified a word since the last set-back.
  bool HasModifiedWord = false;
  // Scan an item again, checking only the words not marked already.
  bool CheckUnchecked = false;

  // ---- main thread
  // Starts from the beginning of the viewer's root document.
  void Reset(IRVWordEnumViewer* VazeVeda);
  // Asks the worker to stop and waits for it (unless it is pausing after edits and
  // IgnoreDelayed is false); ResetNexts drops the pending position and clears the current item's
  // result. Nothing when the worker is done.
  void Stop(bool ResetNexts, bool IgnoreDelayed);
  // Before the thread is freed: stops it and lets Execute return.
  void Finish();
  // Applies the pending position, pauses 50 ms after the edit, then lets the worker go on.
  void ContinueCheck();
  // Status 0 and the worker resumed.
  void DoContinueCheck();
  // Only applies the pending position.
  void ContinueCheckWithoutResuming();
  // Records the earliest place an edit touched.
  void LaterSetBackTo(TCustomRVData* RVData, Integer ItemNo, Integer Offs);
  // After the word at the caret changed (HasModifiedWord): the item is checked again.
  void SetBackToCurItem(TCustomRVData* RVData, Integer ItemNo);
  // RVData (or a document it holds) is being removed: the worker leaves it.
  void RemoveRVData(TCustomRVData* RVData);
  // The item lies at or before the worker's position.
  bool IsChecked(TCustomRVData* RVData, Integer ItemNo);

  Integer GetWorkingStatus();
  void SetWorkingStatus(Integer Value);

 protected:
  void Execute() override;
  // One step of work at the current position.
  void Step();
  // The next word of CurText from CurTextPos (WordOffs, WordLen), or false at the text's end.
  bool GetNextWord(TRVUnicodeString& Word);
  // The first and last draw items of the word found last in item ItemNo; -1 and -1 when there
  // are none.
  void GetWordDrawItems(TCustomRVFormattedData* RVData, Integer ItemNo, Integer& First, Integer& Last);
  // Main thread (synchronized): marks the word found last, when its item still holds it there,
  // and repaints its draw items.
  void AddMisspellingSync(TCustomRVData* RVData, Integer ItemNo, TCustomRVItemInfo* Item,
                          const TRVUnicodeString& Word);
  // Main thread (synchronized): clears the result of an item whose check begins, when it still
  // holds that place, and repaints the underlines it had.
  void ClearResultSync(TCustomRVData* RVData, Integer ItemNo, TCustomRVItemInfo* Item);
  void EmptySync() {}

 private:
  // The worker is inside a step (set before it reads the status, so that Stop sees it).
  std::atomic<bool> FInStep{false};
  void ApplySetBack();
  // Serves synchronized calls until the worker leaves status 1 or is paused.
  void WaitWhileStopAsked();
  // Whether the character separates words at the start of a word, and whether it ends a word.
  bool IsSeparator(Char c);
  bool EndsWord(Integer Index);
  // The index in CurText where the scan resumes after an edit at Offs (1-based): the start of the
  // first word the edit may have changed (the text's length when none).
  Integer WordStartBefore(Integer Offs);
  TCustomRVFormattedData* RootData();
};
