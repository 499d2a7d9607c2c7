// The undo records of items, text, paragraph flags, item styles, tags and checkpoints. Each is
// made by one undoable primitive of the editing document, holds what that change destroyed, and
// undoes itself by calling the inverse primitive, which (the document then recording into the
// other list) makes the opposite record there. Besides, each answers what its replay needs
// formatted: the touched paragraphs, the whole document, or nothing.
//
// Records that hold items or a checkpoint own them: freeing the record frees them (an item is
// announced to the application as destroyed in the undo list first). A record that hands its
// item or checkpoint back to the document drops its reference before, so nothing is freed twice.
#pragma once

#include <memory>

#include "RVClasses.h"
#include "RVItem.h"
#include "RVUndo.h"

// Whether a minimal width changing from W0 to W1 needs the whole document formatted: the width
// changed and it was at least, or now is beyond, the document's width (the rule of
// RVItemWidthChangeNeedsFullFormat, for widths of ranges too).
bool RVWidthChangeNeedsFullFormat(Integer W0, Integer W1, Integer DocumentWidth);

// Frees an item that an undo record holds: the document that owns the record's list hears of
// its destruction (item action rviaDestroying with no text, control action
// rvcaDestroyInUndoList with item -1), then the item goes with its checkpoint. Item is nullptr
// afterwards; nothing happens for nullptr.
void FreeItemInUndoList(const TRVUndoInfo& Record, TCustomRVItemInfo*& Item);

// ---------------------------------------------------------------------------------------------
// Intermediate bases

// An item taken out of the document (with its text in s), owned by the record.
class TRVUndoItemInfo : public TRVUndoRawStringInfo {
 public:
  ~TRVUndoItemInfo() override;
  TCustomRVItemInfo* Item = nullptr;
};

// Items taken out of the document, owned by the record.
class TRVUndoItemListInfo : public TRVUndoInfo {
 public:
  ~TRVUndoItemListInfo() override;
  TRVItemList List;
};

// Items taken out from StartItemNo on; LastAffectedItemNo ends the touched range when set.
class TRVUndoItemRangeInfo : public TRVUndoItemListInfo {
 public:
  Integer StartItemNo = 0;
  Integer LastAffectedItemNo = -1;
  void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) override;
};

// A list of numbers (paragraph styles of items), owned by the record.
class TRVUndoListInfo : public TRVUndoInfo {
 public:
  TRVIntegerList List;
};

// ---------------------------------------------------------------------------------------------
// Items

class TRVUndoInsertItemInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoInsertItemInfo() { Action = rvuInsertItem; }
  Integer ItemsAdded() override { return -1; }
  bool RequiresFullReformat1(TCustomRVData* RVData) override;
  bool RequiresFullReformat2(TCustomRVData* RVData) override { return FR; }
  void Undo(TCustomRVData* RVData) override;

 private:
  bool FR = false;
};

class TRVUndoInsertItemsInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoInsertItemsInfo() { Action = rvuInsertItems; }
  Integer Count = 0;
  Integer ItemsAdded() override { return -Count; }
  bool RequiresFullReformat1(TCustomRVData* RVData) override;
  bool RequiresFullReformat2(TCustomRVData* RVData) override { return FR; }
  void Undo(TCustomRVData* RVData) override;

 private:
  bool FR = false;
};

class TRVUndoDeleteItemInfo : public TRVUndoItemInfo {
 public:
  TRVUndoDeleteItemInfo() { Action = rvuDeleteItem; }
  Integer ItemsAdded() override { return 1; }
  bool RequiresFullReformat2(TCustomRVData* RVData) override;
  void Undo(TCustomRVData* RVData) override;

 private:
  bool FR = false;
};

// List holds the deleted items last first.
class TRVUndoDeleteItemsInfo : public TRVUndoItemRangeInfo {
 public:
  TRVUndoDeleteItemsInfo() { Action = rvuDeleteItems; }
  Integer ItemsAdded() override { return List.Count(); }
  bool RequiresFullReformat2(TCustomRVData* RVData) override;
  void Undo(TCustomRVData* RVData) override;

 private:
  Integer EndItemNo = -1;
  bool FR = false;
};

// Item: the item object that a modification replaced.
class TRVUndoModifyItemInfo : public TRVUndoItemInfo {
 public:
  TRVUndoModifyItemInfo() { Action = rvuModifyItem; }
  bool RequiresFullReformat1(TCustomRVData* RVData) override;
  void Undo(TCustomRVData* RVData) override;
};

// Item: the item that another took the place and properties of.
class TRVUndoReplaceItemInfo : public TRVUndoItemInfo {
 public:
  TRVUndoReplaceItemInfo() { Action = rvuModifyItem; }
  bool RequiresFormat() override { return false; }
  void Undo(TCustomRVData* RVData) override;
};

// ---------------------------------------------------------------------------------------------
// Text

// s: the deleted characters, Index: where they were.
class TRVUndoDeleteSubstringInfo : public TRVUndoSubStringInfo {
 public:
  TRVUndoDeleteSubstringInfo() { Action = rvuDeleteSubstring; }
  bool RequiresFullReformat2(TCustomRVData* RVData) override;
  bool ShowsOnlyInItsLines() override { return true; }
  void Undo(TCustomRVData* RVData) override;

 private:
  Integer OldWidth = 0;
};

// s: the former text.
class TRVUndoChangeTextInfo : public TRVUndoRawStringInfo {
 public:
  TRVUndoChangeTextInfo() { Action = rvuChangeText; }
  bool RequiresFullReformat2(TCustomRVData* RVData) override;
  void Undo(TCustomRVData* RVData) override;

 private:
  Integer OldWidth = 0;
};

// ---------------------------------------------------------------------------------------------
// Paragraphs and breaks

class TRVUndoNewLineInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoNewLineInfo() { Action = rvuNewLine; }
  bool WasSameAsPrev = false;
  Integer WasParaNo = 0;
  bool RequiresFullReformat2(TCustomRVData* RVData) override { return FR; }
  void Undo(TCustomRVData* RVData) override;

 private:
  bool FR = false;
};

// List: the former paragraph style of each item from StartItemNo on.
class TRVUndoParaListInfo : public TRVUndoListInfo {
 public:
  TRVUndoParaListInfo() { Action = rvuPara; }
  Integer StartItemNo = 0;
  void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) override;
  bool RequiresFullReformat2(TCustomRVData* RVData) override { return FR; }
  void Undo(TCustomRVData* RVData) override;

 private:
  bool FR = false;
};

// A line break mostly leaves the widths of lines as they were (a line and a paragraph start
// both begin a line), but not in a list paragraph (the marker's indent) or where the first
// line's indent differs: the undo asks for a full format when its own change of the line's width
// needs one, whatever the primitive that recorded it answered.
class TRVUndoBRInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoBRInfo() { Action = rvuBR; }
  bool WasBR = false;
  bool RequiresFullReformat2(TCustomRVData* RVData) override { return FR; }
  void Undo(TCustomRVData* RVData) override;

 private:
  bool FR = false;
};

class TRVUndoPageBreakInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoPageBreakInfo() { Action = rvuPageBreak; }
  bool WasPageBreak = false;
  void Undo(TCustomRVData* RVData) override;
};

class TRVUndoClearTextFlowInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoClearTextFlowInfo() { Action = rvuPageBreak; }
  bool WasClearLeft = false;
  bool WasClearRight = false;
  void Undo(TCustomRVData* RVData) override;
};

// ---------------------------------------------------------------------------------------------
// Item properties, tags and checkpoints

class TRVUndoChangeVAlignInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoChangeVAlignInfo() { Action = rvuChangeText; }
  TRVVAlign VAlign = rvvaBaseline;
  void Undo(TCustomRVData* RVData) override;
};

// Width, Height: the control's former size.
class TRVUndoResizeInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoResizeInfo() { Action = rvuModifyItem; }
  Integer Width = 0;
  Integer Height = 0;
  bool RequiresFullReformat2(TCustomRVData* RVData) override;
  void Undo(TCustomRVData* RVData) override;

 private:
  Integer OldWidth = 0;
};

class TRVUndoTagInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoTagInfo() { Action = rvuTag; }
  TRVTag WasTag;
  bool TagsArePChars = false;
  bool RequiresFormat() override { return false; }
  void Undo(TCustomRVData* RVData) override;
};

class TRVUndoAddCPInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoAddCPInfo() { Action = rvuCheckpoint; }
  void Undo(TCustomRVData* RVData) override;
};

// Checkpoint: the deleted checkpoint, unlinked from the document and owned by the record.
class TRVUndoDeleteCPInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoDeleteCPInfo() { Action = rvuCheckpoint; }
  std::unique_ptr<TRVCPInfo> Checkpoint;
  bool TagsArePChars = false;
  void Undo(TCustomRVData* RVData) override;
};

// The base of numbered extra properties: how the property's change is to be formatted.
// OldWidth -1: the item's width was not taken (a change that needs no formatting).
class TRVUndoExtraProperty : public TRVUndoItemNoInfo {
 public:
  TRVUndoExtraProperty() { Action = rvuModifyItem; }
  Integer Prop = 0;
  TRVReformatType ReformatType = rvrfNormal;
  bool RequiresFormat() override;
  bool RequiresFullReformat2(TCustomRVData* RVData) override;

 protected:
  // Takes the item's minimal width before the inverse change, when formatting is needed.
  void RememberWidth(TCustomRVData* RVData);
  Integer OldWidth = -1;
};

class TRVUndoExtraIntProperty : public TRVUndoExtraProperty {
 public:
  Integer OldValue = 0;
  void Undo(TCustomRVData* RVData) override;
};

class TRVUndoExtraStrProperty : public TRVUndoExtraProperty {
 public:
  TRVUnicodeString OldValue;
  void Undo(TCustomRVData* RVData) override;
};

// Changes nothing: its replay formats ItemNo .. LastAffectedItemNo again (and the root as for a
// resize with SuperReformat), recording the same range on the other list.
class TRVUndoReformateRange : public TRVUndoItemNoInfo {
 public:
  TRVUndoReformateRange() { Action = rvuMisc; }
  bool SuperReformat = false;
  bool RequiresSuperFormat() override { return SuperReformat; }
  // Recorded where a count's numbers reached other documents.
  bool SuperFormatsForNumbersOnly() override { return true; }
  void Undo(TCustomRVData* RVData) override;
};
