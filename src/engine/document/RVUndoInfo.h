// The editing seam that document items use: undo records (the editor's undo list owns and runs
// them), and what an item asks of the editing document that holds it. The editor's document data
// implements IRVEditingData; a document that is not edited does not, and items then change it
// without recording anything.
#pragma once

#include <memory>

#include "System.h"

class TCustomRVData;
class TRVUndoList;  // the editor's undo list (editing layer): opaque here

// The kind of a record; the undo list tests rvuTyping, the other values only label records.
enum TRVUndoAction {
  rvuMisc,
  rvuDeleteItem,
  rvuDeleteItems,
  rvuDeleteSubstring,
  rvuInsertItem,
  rvuInsertItems,
  rvuInsertSubstring,
  rvuNewLine,
  rvuBR,
  rvuPara,
  rvuPageBreak,
  rvuTyping,
  rvuTag,
  rvuStyleNo,
  rvuCheckpoint,
  rvuModifyItem,
  rvuChangeText,
  rvuChangeVAlign,
  rvuChangeListMarker,
  rvuProperty
};

// One elementary change of a document that can be reversed. Besides undoing itself, a record
// answers what replaying it needs: some paragraphs formatted again, the whole document, or
// nothing. RVData is the document being replayed (the root document of an editor).
class TRVUndoInfo : public TObject {
 public:
  TRVUndoAction Action = rvuMisc;
  // The list that holds the record; set when the record is added and when its step moves.
  TRVUndoList* FUndoList = nullptr;

  // Asked before the record is undone, and after: whether the whole document must be formatted.
  virtual bool RequiresFullReformat1(TCustomRVData* RVData) { return false; }
  virtual bool RequiresFullReformat2(TCustomRVData* RVData) { return false; }
  // Whether undoing needs the document formatted again at all.
  virtual bool RequiresFormat() { return true; }
  // Whether the root must be formatted again as for a resize after the step.
  virtual bool RequiresSuperFormat() { return false; }
  // Whether that layout of the root follows numbers alone (a count reached other documents): its
  // tables keep the cells whose content and shown numbers stayed. Any other change (a property of
  // the document, its styles) may reach every cell.
  virtual bool SuperFormatsForNumbersOnly() { return false; }
  virtual bool RequiresRepagination(TCustomRVData* RVData) { return false; }
  // Whether the document must be formatted completely before the record is undone.
  virtual bool RequiresFormattedDocBefore() { return false; }
  // Whether undoing changes the style sheet's styles (the current styles are reported again).
  virtual bool ChangesStyles() { return false; }
  // Whether all that undoing changes on screen lies in the lines of the items it touches (the
  // characters of a text item): a replay that formats those paragraphs again then repaints what
  // that formatting invalidated, not the whole view.
  virtual bool ShowsOnlyInItsLines() { return false; }
  // Restores what the record saved, in RVData.
  virtual void Undo(TCustomRVData* RVData) {}
  // The items the record touches; records that refer to no item leave both unchanged.
  virtual void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) {}
  // The number of items that undoing the record adds (negative when it removes items).
  virtual Integer ItemsAdded() { return 0; }

  // The document that the holding list belongs to (the editor's absolute root data); nullptr
  // while the record is in no list.
  TCustomRVData* GetUndoListOwnerRVData() const;
};

// The editing layer answers which document an undo list belongs to.
extern TCustomRVData* (*RVUndoListOwnerHook)(TRVUndoList* List);

// A record that refers to an item of its document by index; LastAffectedItemNo, when set, ends
// the range of items that the change touched.
class TRVUndoItemNoInfo : public TRVUndoInfo {
 public:
  Integer ItemNo = -1;
  Integer LastAffectedItemNo = -1;
  void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) override;
};

class IRVEditingData {
 public:
  virtual ~IRVEditingData() = default;
  // True when the editor keeps undo records (it has an undo list).
  virtual bool HasUndoList() = 0;
  // Appends a record of an item modification to the undo list, which then owns it.
  virtual void AddModifyItemUndo(std::unique_ptr<TRVUndoItemNoInfo> Info) = 0;
  // Opens the undo step of an item modification (later records join it).
  virtual void BeginModifyItemUndoSequence() = 0;
  // The document was modified (the change event and the modified flag).
  virtual void Change() = 0;
};

// The editing side of a document; nullptr for a document that is not edited.
inline IRVEditingData* RVGetEditingData(TObject* RVData) { return dynamic_cast<IRVEditingData*>(RVData); }
