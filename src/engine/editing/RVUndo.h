// The undo and redo lists of an editor. An editing operation opens a step, its undoable
// primitives append one record per elementary change, and the step is closed. Undo replays the
// newest step's records backwards while the editor's document records the inverse changes into
// the redo list, so replaying a step builds the matching step of the other list; afterwards
// exactly the range the records touched is formatted again (or the whole document, when an
// item's minimal width requires it).
#pragma once

#include <memory>

#include "RVClasses.h"
#include "RVFuncs.h"
#include "RVUndoInfo.h"

class TCustomRVFormattedData;
class RUrozEzadRVData;

// The kind of an undo step.
enum TRVUndoType {
  rvutNone,
  rvutDelete,
  rvutInsert,
  rvutPara,
  rvutMiscTyping,
  rvutInsertPageBreak,
  rvutRemovePageBreak,
  rvutTyping,
  rvutTag,
  rvutStyleNo,
  rvutAddCheckpoint,
  rvutRemoveCheckpoint,
  rvutModifyCheckpoint,
  rvutModifyItem,
  rvutToHypertext,
  rvutFromHypertext,
  rvutTextFlow,
  rvutList,
  rvutProperty,
  rvutLayout,
  rvutBackground,
  rvutStyleTemplate,
  rvutSubDoc,
  rvutResize,
  rvutTableCell,
  rvutTableRow,
  rvutTable,
  rvutTableInsertRows,
  rvutTableInsertCols,
  rvutTableDeleteRows,
  rvutTableDeleteCols,
  rvutTableMerge,
  rvutTableSplit,
  rvutCustom
};

// What replaying a step touches, asked of its records before anything changes: the item range
// (of the document before the replay) and the number of items the replay adds (negative when it
// removes items), and whether it needs formatting at all, reports style changes or formats the
// root again as for a resize.
struct TRVUndoReplayRange {
  Integer MinStart = 0, MaxEnd = 0, Added = 0;
  bool NeedsFormat = false, ChangesStyles = false, SuperFormat = false;
  // A record's layout of the root follows more than numbers: nothing laid out before is kept.
  bool SuperFormatAnew = false;
  // Every record's change shows only in the lines of its items.
  bool OnlyInItsLines = true;
};

// One step: its records in the order in which they were recorded (the step owns them).
class TRVUndoInfos : public TRVList {
  RV_DECLARE_CLASS(TRVUndoInfos)
 public:
  // Empty for every step except the named ones (custom groups and the steps replayed from them).
  TRVUnicodeString Caption;
  TRVUndoType UndoType = rvutNone;
  // The caret (item and offset in it) to restore after the step is replayed; a typing step moves
  // CaretOffs along with its characters.
  Integer CaretItemNo = 0;
  Integer CaretOffs = 0;
  // The step this one was made from through any number of undos and redos (itself when it was
  // recorded): a typing step replayed one character at a time leaves its characters on the
  // other list in steps of its own origin, and only those join one another there.
  Int64 Origin;

  TRVUndoInfos();
  TRVUndoInfo* Get(Integer Index) const { return static_cast<TRVUndoInfo*>(TList::Get(Index)); }

  // Replays the records backwards in RVData (an editor's document); the inverse changes go to
  // the redo list (Undo) or to the undo list (Redo). Without Reformat nothing is formatted.
  virtual void Undo(RUrozEzadRVData* RVData, bool Reformat);
  virtual void Redo(RUrozEzadRVData* RVData, bool Reformat);
  virtual bool IsEmpty() const { return Count() == 0; }
  // Whether a replayed step can go: a typing step stays while it has characters left, a step of
  // nested steps while its nested list has steps.
  bool CanDelete() const;
  // Re-points every record to the list that now holds the step.
  void ChangeUndoList(TRVUndoList* UndoList);
  // The range that replaying the step in RVData touches.
  TRVUndoReplayRange GetReplayRange(TCustomRVData* RVData) const;

 protected:
  void ReplayAndReformat(RUrozEzadRVData* RVData, bool Reformat);
};

// A marker step of a Group2 bracket: never empty, so the rules that drop empty steps leave it.
class TRVUndoInfosBeginOrEnd2 : public TRVUndoInfos {
  RV_DECLARE_CLASS(TRVUndoInfosBeginOrEnd2)
 public:
  bool IsEmpty() const override { return false; }
};

// Replaying a marker writes the mirrored marker onto the other list.
class TRVUndoInfosBegin2 : public TRVUndoInfosBeginOrEnd2 {
  RV_DECLARE_CLASS(TRVUndoInfosBegin2)
 public:
  void Undo(RUrozEzadRVData* RVData, bool Reformat) override;
  void Redo(RUrozEzadRVData* RVData, bool Reformat) override;
};

class TRVUndoInfosEnd2 : public TRVUndoInfosBeginOrEnd2 {
  RV_DECLARE_CLASS(TRVUndoInfosEnd2)
 public:
  void Undo(RUrozEzadRVData* RVData, bool Reformat) override;
  void Redo(RUrozEzadRVData* RVData, bool Reformat) override;
};

// The list of steps, oldest first (the list owns them).
class TRVUndoList : public TRVList {
  RV_DECLARE_CLASS(TRVUndoList)
 public:
  // ARVData: the document the list belongs to (the editor's absolute root data).
  explicit TRVUndoList(TCustomRVFormattedData* ARVData);
  // The steps go while the list is still whole: the items they hold are announced through the
  // list's document as they are freed.
  ~TRVUndoList() override { Clear(); }

  // While above 0, Undo and Redo replay without formatting.
  Integer FReformatLock = 0;
  TCustomRVFormattedData* FRVData;
  // The group-mode counter: while above 0, new operations join the newest step.
  Integer GroupModeCount = 0;
  // While a step is replayed into this list, its origin (0 otherwise): the steps opened then
  // take it.
  Int64 ReplayOrigin = 0;

  // 0: the list takes no steps; above 0: the greatest number of steps kept; below 0: unlimited
  // (Group2 markers are recorded only then). Lowering it below the number of steps held drops
  // the oldest steps at once, a Group2 bracket as a whole.
  Integer Limit() const { return FLimit; }
  void SetLimit(Integer Value);

  TRVUndoInfos* Get(Integer Index) const { return static_cast<TRVUndoInfos*>(TList::Get(Index)); }
  // The newest step; nullptr when there is none.
  TRVUndoInfos* Newest() const { return Count() > 0 ? Get(Count() - 1) : nullptr; }

  // Opens a step; false when the list takes nothing (Limit 0). In group mode the newest step is
  // reused unless it is a lone typing record or a marker.
  bool BeginItem(TRVUndoType UndoType, const TRVUnicodeString& Caption, Integer CaretItemNo, Integer CaretOffs);
  // Closes the current step: an empty newest step is dropped.
  void EndItem();
  // Appends a record to the newest step, which then owns it. Raises "Can't modify empty undo
  // list" without a step or onto a marker, "Incorrect adding into undo list" after a lone typing
  // record (the record is freed then).
  void AddInfo(std::unique_ptr<TRVUndoInfo> Info);
  // The same where it is possible; otherwise the record is freed silently.
  void AddInfoIfPossible(std::unique_ptr<TRVUndoInfo> Info);
  // Appends a whole step built elsewhere (a table cell editor's).
  void AddInfos(std::unique_ptr<TRVUndoInfos> Infos);
  // A character of Units UTF-16 units (2 for a surrogate pair) is typed at (CaretItemNo,
  // CaretOffs): it joins the newest typing step when that continues at the same place, else a
  // new typing step opens. A character that a redo gives back joins only a step of the same
  // origin, so that a redo keeps steps apart as they were.
  void AddTyping(Integer CaretItemNo, Integer CaretOffs, Integer Units = 1);
  // A typed character c (a surrogate pair whole) was taken away by undo; CaretOffs is the offset
  // just after its former place. Joins the newest redo typing step of the same origin when
  // adjacent.
  void AddUntyping(const TRVUnicodeString& c, Integer CaretItemNo, Integer CaretOffs);
  // The markers of a Group2 bracket; false (nothing recorded) unless Limit is negative.
  bool AddBeginGroup2(TRVUndoType UndoType, const TRVUnicodeString& Caption, Integer CaretItemNo,
                      Integer CaretOffs);
  bool AddEndGroup2(TRVUndoType UndoType, const TRVUnicodeString& Caption, Integer CaretItemNo, Integer CaretOffs);
  // Drops an empty newest step, outside group mode only.
  void PopIfEmpty();

  // Replays the newest step (a whole Group2 bracket when the newest step closes one) in RVData.
  // Raises "Undo buffer is empty" on an empty list. A record that raises leaves a half-replayed
  // step: both lists of the editor are cleared, the document is formatted completely and the
  // error passes on.
  void Undo(RUrozEzadRVData* RVData);
  void Redo(RUrozEzadRVData* RVData);

  // Of the newest step: rvutNone and an empty caption when there is none.
  TRVUndoType CurrentUndoType() const;
  TRVUnicodeString CurrentUndoCaption() const;

  void LockRFR() { ++FReformatLock; }
  void UnlockRFR() { --FReformatLock; }
  void SetUndoGroupMode(bool GroupUndo) { GroupModeCount += GroupUndo ? 1 : -1; }

 private:
  Integer FLimit = -1;
  void Replay(RUrozEzadRVData* RVData, bool Redo);
  // Readies the newest step for a typing record outside group mode: an empty one goes, so that
  // the record may join the typing step before it, unless a replay opened it and that step has
  // another origin (steps that were apart stay apart). Answers the empty step kept.
  TRVUndoInfos* EmptyStepForTyping();
  // Frees the oldest step, and with an opening marker everything up to its closing one.
  void DropOldest();
  void AddMarker(std::unique_ptr<TRVUndoInfos> Marker, TRVUndoType UndoType, const TRVUnicodeString& Caption,
                 Integer CaretItemNo, Integer CaretOffs);
};

// The redo list; the editor's undo limit never applies to it.
class TRVRedoList : public TRVUndoList {
  RV_DECLARE_CLASS(TRVRedoList)
 public:
  using TRVUndoList::TRVUndoList;
};

// ---------------------------------------------------------------------------------------------
// Record bases of item text

// A string that the change destroyed.
class TRVUndoRawStringInfo : public TRVUndoItemNoInfo {
 public:
  TRVUnicodeString s;
};

// Characters of an item's text and where they were (1 = before the first character).
class TRVUndoSubStringInfo : public TRVUndoRawStringInfo {
 public:
  Integer Index = 0;
};

// Characters inserted into an item's text: Length characters from Index. The item's minimal
// width before the record is undone decides whether the document must be formatted completely.
class TRVUndoInsertSubstringInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoInsertSubstringInfo() { Action = rvuInsertSubstring; }
  Integer Index = 0;
  Integer Length = 0;
  bool RequiresFullReformat2(TCustomRVData* RVData) override;
  bool ShowsOnlyInItsLines() override { return true; }
  // Deletes the inserted characters again (RVUndoRecords.cpp).
  void Undo(TCustomRVData* RVData) override;

 protected:
  Integer OldWidth = 0;
};

// A run of typed characters: Index is where the run began, Length how many UTF-16 units are
// still there. Each replay takes the last character away (a surrogate pair whole: a half alone
// is no character the document may hold) and gives it to the redo list.
class TRVUndoTypingInfo : public TRVUndoInsertSubstringInfo {
 public:
  TRVUndoTypingInfo() { Action = rvuTyping; }
  bool Unicode = false;
  void Undo(TCustomRVData* RVData) override;
  // Where the caret goes once the next replay has taken the last character away: its start.
  Integer NextCaretOffs(TCustomRVData* RVData) const;
  // All characters still in the run go at once, recorded as deleted text: the replay of a step
  // in which group mode put other records beside this one.
  void UndoWhole(TCustomRVData* RVData);
};

// Typed characters taken away by undo, the most recently taken last, each in its own order (a
// surrogate pair stays high half first); Index is the offset after the last typed character.
// Each replay puts one character back and gives it to the undo list.
class TRVRedoTypingInfo : public TRVUndoSubStringInfo {
 public:
  TRVRedoTypingInfo() { Action = rvuTyping; }
  // Where the caret goes once the next replay has put the most recently taken character back:
  // after it.
  Integer NextCaretOffs() const;
  bool RequiresFullReformat2(TCustomRVData* RVData) override;
  bool ShowsOnlyInItsLines() override { return true; }
  void Undo(TCustomRVData* RVData) override;
  // All characters taken away go back at once, recorded as inserted text.
  void UndoWhole(TCustomRVData* RVData);

 private:
  Integer OldWidth = 0;
};

// Replays whose records asked for the whole document to be formatted (the root laid out again
// as for a resize, which the records of a count reaching other documents ask for, among them),
// in this process: tests read the count to see that a replay formatted everything only when a
// record asked for it.
Int64 RVGetUndoFullFormatRequests();

// Whether an item's minimal width changing from OldWidth to what it is now needs the whole
// document formatted: the width changed and it was, or now is, beyond the document width.
bool RVItemWidthChangeNeedsFullFormat(Integer OldWidth, TCustomRVData* RVData, Integer ItemNo);

// ---------------------------------------------------------------------------------------------
// What the replay reads of records that come with later record families.

// The two records that bracket the records of one compound change of an item: inside the
// bracket the full-reformat questions are not asked, and the closing record (replayed first)
// hands the minimal width it remembered to the opening one.
class IRVUndoItemModifyBracket {
 public:
  virtual ~IRVUndoItemModifyBracket() = default;
  virtual bool IsOpeningBracket() const = 0;
  virtual Integer GetRememberedWidth() const = 0;
  virtual void SetRememberedWidth(Integer Width) = 0;
};

// A record that holds a whole nested undo list and replays one nested step at a time: its step
// stays in the list until the nested list is empty.
class IRVNestedUndoRecord {
 public:
  virtual ~IRVNestedUndoRecord() = default;
  virtual bool IsNestedListEmpty() const = 0;
};

// While a scope of this kind lasts, the steps that a replayed record hands back to a cell
// editor (a table's cell record) are replayed there at once, not through a posted message: the
// replay that holds the record goes on to other cells, which closes that editor, before a
// posted message would run. A bracket replayed by one call opens one, and so does a cell record
// whose steps belong to a larger step, for the cell records nested in its steps.
class TRVWholeCellReplayScope {
 public:
  explicit TRVWholeCellReplayScope(bool Open = true) : FOpen(Open) {
    if (FOpen) ++FDepth;
  }
  ~TRVWholeCellReplayScope() {
    if (FOpen) --FDepth;
  }
  TRVWholeCellReplayScope(const TRVWholeCellReplayScope&) = delete;
  TRVWholeCellReplayScope& operator=(const TRVWholeCellReplayScope&) = delete;
  static bool Inside() { return FDepth > 0; }

 private:
  bool FOpen;
  static inline Integer FDepth = 0;
};
