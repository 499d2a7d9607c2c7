/*
 * Replays undo records of properties, styles and sub-documents by passing the stored former value
 * to the matching Do_ method of the editing document. The records hold data and answer questions
 * about layout; the document carries out the change, and for item properties it can return the
 * opposite record, which then receives extra fields. For those properties RequiresFullReformat1
 * must run before Undo and RequiresFullReformat2 after it, because the first stores in OldW the
 * width that the second compares. Replaying on an object of the wrong type, or without data that a
 * record checks for, raises rverrUndo.
 */
#include "RVUndoProps.h"

#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVERVData.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"

// GetOppositeClass hands the record's own run-time class to the Do_ModifyItem methods, which is
// how a replay yields a record of the same kind.
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyItemProps, TRVUndoItemNoInfo)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyItemTerminator, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyItemIntProperty, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyItemStrProperty, TRVUndoModifyItemProps)
RV_IMPLEMENT_CLASS_CREATABLE(TRVUndoModifyItemIntProperties, TRVUndoModifyItemProps)

namespace {

// The editing document that replays a record; a record replayed anywhere else is a fault of its
// caller.
TRVEditRVData& EditingData(TCustomRVData* RVData) {
  auto* edit = dynamic_cast<TRVEditRVData*>(RVData);
  if (!edit) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  return *edit;
}

// The minimal width of an item; 0 for an index outside the document.
Integer MinItemWidth(TRVEditRVData& Data, Integer ItemNo) {
  return ItemNo >= 0 && ItemNo < Data.ItemCount() ? Data.CalculateMinItemWidthPlusEx(ItemNo) : 0;
}

// A record that changes what every item of the replayed document looks like (styles, margins)
// names the whole document as its range: when the replay does not format everything anew, it
// formats the range, and a range of no item would leave all other paragraphs laid out as before.
void WholeDocument(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) {
  // With no document or no items the caller's range stays as it was. Otherwise both ends are
  // inclusive: five items give 0 to 4.
  if (!RVData || RVData->ItemCount() == 0) return;
  StartItem = 0;
  EndItem = RVData->ItemCount() - 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Published properties of items

bool TRVUndoModifyItemProps::RequiresFullReformat1(TCustomRVData* RVData) {
  // Leaves OldW alone when the flags rule out a width change; RequiresFullReformat2 tests the same
  // flags, so it never reads a width that was not measured here.
  if (!AffectSize || !AffectWidth) return false;
  TRVEditRVData& data = EditingData(RVData);
  OldW = MinItemWidth(data, ItemNo);
  return OldW >= data.DocumentWidth;
}

// Asks for full formatting only if the width changed and the item no longer fits. With
// DocumentWidth 500 and OldW 300, a new width of 520 returns true, while 500 returns false because
// it still fits.
bool TRVUndoModifyItemProps::RequiresFullReformat2(TCustomRVData* RVData) {
  if (!AffectSize || !AffectWidth) return false;
  TRVEditRVData& data = EditingData(RVData);
  const Integer w = MinItemWidth(data, ItemNo);
  return w != OldW && w > data.DocumentWidth;
}

// Both flags must be set, or the inherited width tests would return early and OldW would never be
// measured for the bracket.
TRVUndoModifyItemTerminator::TRVUndoModifyItemTerminator() {
  AffectWidth = true;
  AffectSize = true;
  Action = rvuModifyItem;
}

void TRVUndoModifyItemTerminator::Undo(TCustomRVData* RVData) {
  // Replay runs backwards, so the role is flipped: open, a, b, close is replayed as close, b, a,
  // open, and the other list again starts with an opening record and ends with a closing one.
  EditingData(RVData).Do_ItemModifyTerminator(ItemNo, !Opening);
}

void TRVUndoModifyItemIntProperty::Undo(TCustomRVData* RVData) {
  // The primitive may return null, in which case there is no record to fill in. Otherwise a
  // derived class gets the chance to copy its own fields across.
  if (TRVUndoModifyItemProps* opposite = EditingData(RVData).Do_ModifyItemIntProperty(
          ItemNo, SubObject, PropertyName, Value, AffectSize, AffectWidth, GetOppositeClass()))
    SetOppositeUndoInfoProps(opposite);
}

void TRVUndoModifyItemStrProperty::Undo(TCustomRVData* RVData) {
  // Unlike the integer forms, this call passes neither AffectSize nor AffectWidth, so the opposite
  // record cannot take them from the arguments.
  if (TRVUndoModifyItemProps* opposite =
          EditingData(RVData).Do_ModifyItemStrProperty(ItemNo, SubObject, PropertyName, Value, GetOppositeClass()))
    SetOppositeUndoInfoProps(opposite);
}

void TRVUndoModifyItemIntProperties::Undo(TCustomRVData* RVData) {
  // All the properties go in one call, so a single opposite record covers them together. PropList
  // is passed by address and stays a member of this record.
  if (TRVUndoModifyItemProps* opposite = EditingData(RVData).Do_ModifyItemIntProperties(
          ItemNo, SubObject, &PropList, AffectSize, AffectWidth, GetOppositeClass()))
    SetOppositeUndoInfoProps(opposite);
}

// ---------------------------------------------------------------------------------------------
// Nested undo lists

TRVCompositeUndo::TRVCompositeUndo() = default;
TRVCompositeUndo::~TRVCompositeUndo() = default;

// The nested changes belong to one item, so the outer document's range is that item alone.
void TRVCompositeUndo::GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData*) {
  StartItem = ItemNo;
  EndItem = ItemNo;
}

void TRVCompositeUndo::Undo(TCustomRVData* RVData) {
  auto* data = dynamic_cast<RUrozEzadRVData*>(RVData);
  if (!data || !UndoList) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  // A nested step that fails clears the editor's lists, this record with them: the nested list
  // is held here while it replays, and the record is not touched after a failure.
  std::unique_ptr<TRVUndoList> nested = std::move(UndoList);
  nested->Undo(data);
  // Giving the list back lets the next Undo continue with the steps that remain. If the replay
  // throws, this line is skipped and the local owner frees the list.
  UndoList = std::move(nested);
}

// Undo moves the list out while it replays, so a call made during that time returns true.
bool TRVCompositeUndo::IsNestedListEmpty() const { return !UndoList || UndoList->Count() == 0; }

// ---------------------------------------------------------------------------------------------
// Styles

TRVUndoStyleTemplate::TRVUndoStyleTemplate() = default;
// Defined here because the header only forward-declares TRVStyleTemplateCollection, and unique_ptr
// needs the complete type to delete it. The same holds for the other owned classes that the header
// only declares.
TRVUndoStyleTemplate::~TRVUndoStyleTemplate() = default;

void TRVUndoStyleTemplate::Undo(TCustomRVData* RVData) {
  EditingData(RVData).Do_ChangeStyleTemplates(OldStyleTemplates.get());
}

TRVUndoTextParaStyles::TRVUndoTextParaStyles() = default;
TRVUndoTextParaStyles::~TRVUndoTextParaStyles() = default;

void TRVUndoTextParaStyles::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditingData(RVData);
  TRVStyle* style = SubDoc ? SubDoc->GetRVStyle() : nullptr;
  if (!style || !OldTextStyles || !OldParaStyles) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  // The current styles must be recorded before the two setters replace them, or the opposite
  // record would hold the restored styles and redo would change nothing.
  data.Do_RememberStyles(SubDoc, data.GetUndoList());
  style->SetTextStyles(OldTextStyles.get());
  style->SetParaStyles(OldParaStyles.get());
  // Another control's document is laid out again at once; the editor's own follows the replay.
  if (SubDoc != RVData)
    if (auto* root = dynamic_cast<RUrozEzadRVData*>(SubDoc)) RVFormatControlOfData(root);
}

void TRVUndoTextParaStyles::GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) {
  // For a style sheet of another document the range is left untouched, in line with
  // RequiresRepagination, which is then the true answer.
  if (RVData == SubDoc) WholeDocument(StartItem, EndItem, RVData);
}

void TRVUndoChangeAllInfos::GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) {
  if (RVData == SubDoc) WholeDocument(StartItem, EndItem, RVData);
}

void TRVUndoChangeAllParasInfo::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditingData(RVData);
  // Indices is matched to items by order alone, so SubDoc must hold the same items in the same
  // order as when the numbers were recorded; later changes have to be undone first.
  data.Do_ChangeAllParas(nullptr, SubDoc, &Indices, data.GetUndoList());
}

void TRVUndoChangeAllTextStyleInfo::Undo(TCustomRVData* RVData) {
  TRVEditRVData& data = EditingData(RVData);
  data.Do_ChangeAllTextStyles(nullptr, SubDoc, &Indices, data.GetUndoList());
}

// ---------------------------------------------------------------------------------------------
// The editor's own properties

bool TRVUndoEditorIntProp::RequiresFormat() { return RVIntPropertyNeedsLayout(Prop); }

// This one answer drives RequiresFormat, RequiresFullReformat2, RequiresSuperFormat and
// GetItemsRange of the integer record. A new property that affects layout must be listed here,
// since the default is no formatting.
bool RVIntPropertyNeedsLayout(TRVIntProperty Prop) {
  switch (Prop) {
    case rvipLeftMargin:
    case rvipRightMargin:
    case rvipTopMargin:
    case rvipBottomMargin:
    case rvipMaxTextWidth:
    case rvipMinTextWidth:
    case rvipBiDiMode: return true;
    default: return false;
  }
}

void TRVUndoEditorIntProp::GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) {
  if (RequiresFormat()) WholeDocument(StartItem, EndItem, RVData);
}

// Has to run after the former value is back, because it tests the current values: one that still
// differs from its default keeps the page setup.
void TRVUndoEditorProp::DropPageSetupMade(TCustomRVData* RVData) {
  if (!PageSetupMade) return;
  TRVDataRootProperties* props = RVData->GetRootProperties();
  if (props && props->AreAllDocParametersDefault()) props->SetDocParameters(nullptr);
}

void TRVUndoEditorIntProp::Undo(TCustomRVData* RVData) {
  EditingData(RVData).Do_SetIntProperty(Prop, OldValue);
  // RVData can be used without a null check here, as EditingData has already thrown for a null or
  // unsuitable document.
  DropPageSetupMade(RVData);
}

void TRVUndoEditorStrProp::Undo(TCustomRVData* RVData) {
  EditingData(RVData).Do_SetStrProperty(Prop, OldValue);
  DropPageSetupMade(RVData);
}

void TRVUndoEditorFloatProp::Undo(TCustomRVData* RVData) {
  EditingData(RVData).Do_SetFloatProperty(Prop, OldValue);
  DropPageSetupMade(RVData);
}

TRVUndoBackgroundImage::TRVUndoBackgroundImage() { Action = rvuProperty; }
TRVUndoBackgroundImage::~TRVUndoBackgroundImage() = default;

void TRVUndoBackgroundImage::Undo(TCustomRVData* RVData) {
  // A null graphic counts as a broken record, so a change from having no picture must still store
  // a graphic object.
  if (!OldGraphic) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  EditingData(RVData).Do_SetBackgroundImage(OldGraphic.get());
}

// ---------------------------------------------------------------------------------------------
// A whole sub-document

TRVUndoChangeSubDoc::TRVUndoChangeSubDoc() { Action = rvuMisc; }
TRVUndoChangeSubDoc::~TRVUndoChangeSubDoc() = default;

void TRVUndoChangeSubDoc::Undo(TCustomRVData* RVData) {
  if (!Stream) throw Exception(RVErrorMessage(TRVErrorMessage::rverrUndo));
  EditingData(RVData).Do_ChangeSubDoc(*Stream, SubDoc);
}
