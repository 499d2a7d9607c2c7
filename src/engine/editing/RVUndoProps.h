// The undo records of changes that leave the items and their text alone: published properties of
// an item or of a part of it (changed by name), the style sheet's text and paragraph styles and
// style templates, the style numbers of a whole document, the editor's layout and page
// properties and background picture, a whole sub-document, and nested undo lists. Each is made by
// one undoable primitive of the editing document and undoes itself through the same primitive,
// which records the opposite record on the other list.
#pragma once

#include <memory>

#include "Classes.h"
#include "RVClasses.h"
#include "RVUndo.h"
#include "VazeVeda.h"  // the editor's properties by identifier

class TGraphic;
class TFontInfos;
class TParaInfos;
class TRVStyleTemplateCollection;
class TRVMemoryStream;
class RUrozEzadRVData;

// Lays out the document of the control whose root document Data is: through the control when it
// is a viewer, else Data itself.
void RVFormatControlOfData(RUrozEzadRVData* Data);

// ---------------------------------------------------------------------------------------------
// Published properties of items

// The base of records of published properties. SubObject is the object whose property changed:
// the item itself, or a part of it (a table cell). AffectWidth and AffectSize tell whether the
// property can change the item's width and its size, and so what the replay formats: nothing
// without AffectSize; with both, the item's minimal width before and after decides whether the
// whole document is formatted.
class TRVUndoModifyItemProps : public TRVUndoItemNoInfo {
  RV_DECLARE_CLASS(TRVUndoModifyItemProps)
 public:
  TRVUndoModifyItemProps() { Action = rvuModifyItem; }
  bool AffectWidth = false;
  bool AffectSize = false;
  TObject* SubObject = nullptr;

  // The class of record that the inverse change records: the record's own class.
  virtual TClass GetOppositeClass() const { return ClassType(); }
  // Copies the record's own extra fields into the record that its Undo produced.
  virtual void SetOppositeUndoInfoProps(TRVUndoModifyItemProps* UndoInfo) {}

  bool RequiresFormat() override { return AffectSize; }
  bool RequiresFullReformat1(TCustomRVData* RVData) override;
  bool RequiresFullReformat2(TCustomRVData* RVData) override;

 protected:
  // The item's minimal width before the record was undone.
  Integer OldW = 0;
};

// Brackets the records of one compound change of an item: an opening record before them and a
// closing one after. The replay asks none of the records inside about full formatting; the
// closing record, replayed first, remembers the item's width before the whole bracket and hands
// it to the opening one, which compares it with the width after it.
class TRVUndoModifyItemTerminator : public TRVUndoModifyItemProps, public IRVUndoItemModifyBracket {
  RV_DECLARE_CLASS(TRVUndoModifyItemTerminator)
 public:
  TRVUndoModifyItemTerminator();
  bool Opening = false;
  // Records the mirrored terminator on the other list.
  void Undo(TCustomRVData* RVData) override;
  bool IsOpeningBracket() const override { return Opening; }
  Integer GetRememberedWidth() const override { return OldW; }
  void SetRememberedWidth(Integer Width) override { OldW = Width; }
};

// Value: the former ordinal value of the property.
class TRVUndoModifyItemIntProperty : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoModifyItemIntProperty)
 public:
  UnicodeString PropertyName;
  Integer Value = 0;
  void Undo(TCustomRVData* RVData) override;
};

// Value: the former text of the property.
class TRVUndoModifyItemStrProperty : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoModifyItemStrProperty)
 public:
  UnicodeString PropertyName;
  TRVUnicodeString Value;
  void Undo(TCustomRVData* RVData) override;
};

// PropList: the names of the properties that changed, each with its former ordinal value in the
// entry's integer slot.
class TRVUndoModifyItemIntProperties : public TRVUndoModifyItemProps {
  RV_DECLARE_CLASS(TRVUndoModifyItemIntProperties)
 public:
  TStringList PropList;
  void Undo(TCustomRVData* RVData) override;
};

// ---------------------------------------------------------------------------------------------
// Nested undo lists

// A whole undo list (owned) replayed one step, or one Group2 bracket, per Undo: the step that
// holds the record stays in its list until the nested list is empty.
class TRVCompositeUndo : public TRVUndoInfo, public IRVNestedUndoRecord {
 public:
  TRVCompositeUndo();
  ~TRVCompositeUndo() override;
  Integer ItemNo = -1;
  bool IsRedo = false;
  std::unique_ptr<TRVUndoList> UndoList;

  bool RequiresFormat() override { return false; }
  void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) override;
  void Undo(TCustomRVData* RVData) override;
  bool IsNestedListEmpty() const override;
};

// ---------------------------------------------------------------------------------------------
// Styles

// The style sheet's style templates before the change (a copy, owned).
class TRVUndoStyleTemplate : public TRVUndoInfo {
 public:
  TRVUndoStyleTemplate();
  ~TRVUndoStyleTemplate() override;
  std::unique_ptr<TRVStyleTemplateCollection> OldStyleTemplates;
  bool RequiresFormat() override { return false; }
  void Undo(TCustomRVData* RVData) override;
};

// The text and paragraph styles of SubDoc's style sheet before the change (copies, owned). A
// style sheet of another control's document: that control is formatted, and the editor's own
// document only repaginated.
class TRVUndoTextParaStyles : public TRVUndoInfo {
 public:
  TRVUndoTextParaStyles();
  ~TRVUndoTextParaStyles() override;
  TCustomRVData* SubDoc = nullptr;
  std::unique_ptr<TFontInfos> OldTextStyles;
  std::unique_ptr<TParaInfos> OldParaStyles;
  bool ChangesStyles() override { return true; }
  bool RequiresFullReformat2(TCustomRVData* RVData) override { return RVData == SubDoc; }
  bool RequiresRepagination(TCustomRVData* RVData) override { return RVData != SubDoc; }
  // The editor's own styles: every item of the document.
  void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) override;
  void Undo(TCustomRVData* RVData) override;
};

// The former style number of every item that a document-wide renumbering touched, in the order
// in which the renumbering wrote them.
class TRVUndoChangeAllInfos : public TRVUndoInfo {
 public:
  TCustomRVData* SubDoc = nullptr;
  TRVIntegerList Indices;
  bool ChangesStyles() override { return true; }
  bool RequiresFullReformat2(TCustomRVData* RVData) override { return true; }
  // Every item of the document, when it is the one replayed.
  void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) override;
};

class TRVUndoChangeAllParasInfo : public TRVUndoChangeAllInfos {
 public:
  TRVUndoChangeAllParasInfo() { Action = rvuPara; }
  void Undo(TCustomRVData* RVData) override;
};

class TRVUndoChangeAllTextStyleInfo : public TRVUndoChangeAllInfos {
 public:
  TRVUndoChangeAllTextStyleInfo() { Action = rvuPara; }
  void Undo(TCustomRVData* RVData) override;
};

// ---------------------------------------------------------------------------------------------
// The editor's own properties

// Margins, text widths and the direction lay the document out anew; the background, the colour
// and the page setup need no formatting.
bool RVIntPropertyNeedsLayout(TRVIntProperty Prop);

// A change of one of the editor's own properties. PageSetupMade: the document had no page setup
// and the change made one; its undo drops it again while every value in it is the default, so
// that the document saves as it did before the change.
class TRVUndoEditorProp : public TRVUndoInfo {
 public:
  TRVUndoEditorProp() { Action = rvuProperty; }
  bool PageSetupMade = false;

 protected:
  void DropPageSetupMade(TCustomRVData* RVData);
};

// OldValue: the editor's value before the change.
class TRVUndoEditorIntProp : public TRVUndoEditorProp {
 public:
  TRVIntProperty Prop = rvipLeftMargin;
  Integer OldValue = 0;
  bool RequiresFormat() override;
  bool RequiresFullReformat2(TCustomRVData* RVData) override { return RequiresFormat(); }
  // The width that the document is laid out in changes with these: the whole document is laid
  // out again as for a resize (formatting the touched paragraphs would keep the former width
  // whenever the document's minimal width did not change).
  bool RequiresSuperFormat() override { return RequiresFormat(); }
  // A property that formats touches every item.
  void GetItemsRange(Integer& StartItem, Integer& EndItem, TCustomRVData* RVData) override;
  void Undo(TCustomRVData* RVData) override;
};

// The document's title, author or comments.
class TRVUndoEditorStrProp : public TRVUndoEditorProp {
 public:
  TRVStrProperty Prop = rvspDPTitle;
  TRVUnicodeString OldValue;
  bool RequiresFormat() override { return false; }
  void Undo(TCustomRVData* RVData) override;
};

// A length of the page setup.
class TRVUndoEditorFloatProp : public TRVUndoEditorProp {
 public:
  TRVFloatProperty Prop = rvfpDPLeftMargin;
  TRVLength OldValue = 0;
  bool RequiresFormat() override { return false; }
  void Undo(TCustomRVData* RVData) override;
};

// OldGraphic: a bitmap copy of the background picture before the change (owned; undoing copies
// it back and keeps it).
class TRVUndoBackgroundImage : public TRVUndoInfo {
 public:
  TRVUndoBackgroundImage();
  ~TRVUndoBackgroundImage() override;
  std::unique_ptr<TGraphic> OldGraphic;
  bool RequiresFormat() override { return false; }
  void Undo(TCustomRVData* RVData) override;
};

// ---------------------------------------------------------------------------------------------
// A whole sub-document

// Stream: SubDoc saved as RVF before the change (owned).
class TRVUndoChangeSubDoc : public TRVUndoInfo {
 public:
  TRVUndoChangeSubDoc();
  ~TRVUndoChangeSubDoc() override;
  TCustomRVData* SubDoc = nullptr;
  std::unique_ptr<TRVMemoryStream> Stream;
  bool RequiresFormat() override { return false; }
  bool RequiresRepagination(TCustomRVData* RVData) override { return true; }
  void Undo(TCustomRVData* RVData) override;
};
