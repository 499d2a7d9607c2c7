// Notes: footnotes and endnotes are numbered marks in the text that own a document with the
// note's content; a note reference stands inside that document and repeats the number of the
// note that owns it. Notes are sequence items with reserved names, so each kind is numbered
// apart in its document tree, in the number type the style sheet sets for the kind. The note's
// document (TRVNoteData) shares the style sheet, and the style mappings of a read, of the text
// the note is in.
#pragma once

#include <memory>

#include "RVDocX.h"
#include "RVSeqItem.h"
#include "RVSubData.h"
#include "RVUndoInfo.h"

class TCustomRVNoteItemInfo;
class TRVFootnoteItemInfo;
class TRVMemoryStream;

// The kind of document an RTF writer is writing, passed to every item's RTF operation.
enum TRVRTFDocType { rvrtfdtMain, rvrtfdtHeaderFooter, rvrtfdtNote, rvrtfdtSidenote, rvrtfdtTextBox };

// The writers of the export formats put a note's document in their own form: the RTF writer
// installs how a sub-document is written as RTF (of the given TRVRTFDocType, with the same
// saving data), the plain-text writer how a document is written as text.
extern TRVAnsiString (*RVNoteDocumentRTFHook)(TCustomRVData* Document, Integer DocType, TRVRTFSavingData* SavingData);
extern TRVUnicodeString (*RVNoteDocumentTextHook)(TCustomRVData* Document, TRVTextSavingData* SavingData);
// Whether the text saving data asks for text only (notes then give nothing); false when unset.
extern bool (*RVTextSavingTextOnlyHook)(TRVTextSavingData* SavingData);
// Footnotes numbered on every printed page get their numbers from the pagination, which the
// printing code installs: the number on its page of the footnote whose reference a print draw
// item shows (0 when the draw item carries none), and the footnote whose printed document holds
// RVData, at any depth, with its number on its page (nullptr when RVData lies in none).
extern Integer (*RVFootnoteNumberOnPageHook)(TRVDrawLineInfo* DrawItem);
extern TRVFootnoteItemInfo* (*RVPrintedFootnoteOfDataHook)(TCustomRVData* RVData, Integer& NumberOnPage);

// The sub-document of a note, sidenote or text box.
class TRVNoteData : public TRVSubData {
  RV_DECLARE_CLASS(TRVNoteData)
 public:
  using TRVSubData::TRVSubData;
  // The number text shown while the note is printed, when the printing code sets one.
  TRVUnicodeString FNoteTextForPrinting;

  // The style sheet of the document that holds the owner.
  TRVStyle* GetRVStyle() override;
  // The owning note's number as displayed.
  TRVUnicodeString GetNoteText() override;
  TRVUnicodeString GetNoteTextForPrinting();
  // RVF read into a note maps its styles as the text around the note does.
  void InitStyleMappings(PRVIntegerList& PTextStylesMapping, PRVIntegerList& PParaStylesMapping,
                         Integer*& PPixelsPerInch, TRVStyleUnits*& PUnits,
                         PRVIntegerList& PListStylesMapping) override;
  void DoneStyleMappings(bool AsSubDoc) override;
  void SetRVFUseUnits(bool Value) override;

 private:
  // The document that holds the owning item.
  TCustomRVData* Holder() const;
};

// Formatting data that an attached page-layout host keeps per note. Only what its formatter
// needs is written: the class identifier, then the fields the class itself writes.
class TRVNoteFormattingData : public TObject {
 public:
  virtual Integer GetDataClassId() const = 0;
  void SaveToStream(TStream& Stream);
  // The identifier has been read by the caller.
  void LoadFromStream(TStream& Stream) { LoadFields(Stream); }

 protected:
  virtual void SaveFields(TStream& Stream) = 0;
  virtual void LoadFields(TStream& Stream) = 0;
};

// A page-layout host that keeps formatting data per note makes it for an identifier.
class IRVNoteFormattingFactory {
 public:
  virtual ~IRVNoteFormattingFactory() = default;
  virtual std::unique_ptr<TRVNoteFormattingData> CreateNoteFormattingData(Integer ClassId) = 0;
};

// The undo record of a replaced note document: the document as it was, as RVF.
class TRVUndoChangeItemDocInfo : public TRVUndoItemNoInfo {
 public:
  TRVUndoChangeItemDocInfo();
  ~TRVUndoChangeItemDocInfo() override;
  std::unique_ptr<TRVMemoryStream> Stream;
  bool RequiresFormat() override { return false; }
  bool RequiresRepagination(TCustomRVData* RVData) override { return true; }
  // The item at ItemNo must be a note (else the platform's invalid-cast error).
  void Undo(TCustomRVData* RVData) override;
};

class TCustomRVNoteItemInfo : public TRVSeqItemInfo {
  RV_DECLARE_CLASS(TCustomRVNoteItemInfo)
 public:
  explicit TCustomRVNoteItemInfo(TCustomRVData* RVData);
  TCustomRVNoteItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom, bool AReset);
  ~TCustomRVNoteItemInfo() override;

  std::unique_ptr<TRVNoteFormattingData> SRVFormattingData;
  // The number an attached page-layout host gives the note; -1 when none.
  Integer SRVCounter = -1;

  TRVNoteData* Document() const { return FDocument.get(); }
  TRVUnicodeString NoteText() { return GetNoteText(); }
  virtual TRVUnicodeString GetNoteText() { return Text(); }
  // A note's number type is the style sheet's setting for its kind.
  void SetNumberType(TRVSeqType Value) override {}
  virtual Integer GetSubDocRTFDocType() const { return rvrtfdtNote; }
  virtual TRVAnsiString GetHTMLAnchorName() { return {}; }
  virtual bool IsFixedHeight() { return false; }
  // The style sheet of the document that holds the note (nullptr without one).
  TRVStyle* HolderStyle() const;

  void SetParentRVData(TCustomRVData* Value) override;
  void MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) override;
  void MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) override;
  // The document travels as RVF; the sequence fields follow.
  void Assign(TPersistent* Source) override;
  // The same, but the document object itself moves here and Source gets this note's (empty) one:
  // a note replaced by one of another kind while its document is still being filled keeps every
  // item, and whatever points into the document stays valid.
  void AssignTakingDocument(TCustomRVNoteItemInfo* Source);
  // Replaces the note's document by the RVF in Stream (emptied for nullptr). In an edited
  // document the old content is recorded for undo first; ItemNo below 0 is looked up.
  void ReplaceDocument(TStream* Stream, Integer ItemNo);
  // The items of the note's document as RVF without styles, background or layout, and back.
  void SaveItems(TStream& Stream);
  void LoadItems(TStream* Stream);
  // The same as one undoable modification of the editor; a note in a table's cell is replaced
  // through the cell's editor, opened on it when it is closed, and a note inside another note or
  // box as a modification of the outermost one, whose document the editor holds.
  void ReplaceDocumentEd(TStream* Stream);
  void MarkStylesInUse(TRVDeleteUnusedStylesData& Data) override;
  void UpdateStyles(TRVDeleteUnusedStylesData& Data) override;
  void ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                             TRVIntegerList* OldIndices, Integer& Index) override;
  void ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                        TRVIntegerList* OldIndices, Integer& Index) override;
  void FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                     TCustomRVData* ARVData) override;
  TColor GetSubDocColor() const override;
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  // "<a href=\"#anchor\">", the label's HTML, "</a>".
  TRVAnsiString GetNoteHTMLCode(TCustomRVData* ARVData, bool CSSVersion, bool UTF8);
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;
  bool SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) override;
  void SaveFormattingToStream(TStream& Stream) override;
  // A host's data is made by the page-layout host of the holding document when it makes such
  // data; without one the data cannot be read, and the stream is left after the identifier.
  void LoadFormattingFromStream(TStream& Stream) override;

  // RVF: the label's lines, restart, start, name, extra properties, then the note's document.
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;
  bool ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                   Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode, TRVFReadState& ReadState,
                   bool UTF8Strings, bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) override;

  // "[" + the document's text + "]" (a blank before it with LeadingBlank); empty for text only.
  TRVUnicodeString GetNoteAsText(TCustomRVData* RVData, Integer ItemNo, bool LeadingBlank,
                                 TRVTextSavingData* SaveData);
  // A format string of one character without a placeholder: the note shows that mark.
  bool HasCustomMark() const;

 protected:
  // Makes the note's document, with the kind's style number and sequence name.
  void InitNote(TCustomRVData* RVData, Integer AStyleNo, const char16_t* ASeqName);
  std::unique_ptr<TRVNoteData> FDocument;
};

class TRVFootOrEndnoteItemInfo : public TCustomRVNoteItemInfo {
  RV_DECLARE_CLASS(TRVFootOrEndnoteItemInfo)
 public:
  using TCustomRVNoteItemInfo::TCustomRVNoteItemInfo;
  virtual TRVAnsiString GetRTFNoteStart() { return " "; }
  // The mark (or "\chftn") and the "\footnote" group holding DocumentRTF; nothing outside a
  // main document.
  TRVAnsiString GetRTFCode(TCustomRVData* ARVData, Integer DocType, bool HiddenParent,
                           const TRVAnsiString& DocumentRTF);
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  // No sequence field around a note.
  void SaveOOXMLBeforeRun(TStream&, TCustomRVData*, Integer, TRVDocXSavingData*, bool) override {}
  void SaveOOXMLAfterRun(TStream&, TCustomRVData*, Integer, TRVDocXSavingData*, bool) override {}
  // The DocX pieces, which the writer places with its own note counter and streams: the run's
  // content for note Index, and the note element holding DocumentXML.
  TRVAnsiString GetOOXMLReference(Integer Index);
  TRVAnsiString GetOOXMLNote(Integer Index, const TRVAnsiString& DocumentXML);
  // Whether the note is written in the part being written.
  virtual bool CanSaveOOXML(bool InTextBox, TRVDocXPart CurPart) { return true; }
  // The reference in the run; the note itself, numbered by the export's counter of its kind,
  // into the export's notes stream of its kind (written while the part being written is the
  // notes part).
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;
  virtual const char* OOXMLElement() const = 0;
};

class TRVFootnoteItemInfo : public TRVFootOrEndnoteItemInfo {
  RV_DECLARE_CLASS(TRVFootnoteItemInfo)
 public:
  explicit TRVFootnoteItemInfo(TCustomRVData* RVData);
  TRVFootnoteItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom, bool AReset);
  TRVSeqType GetNumberType() const override;
  TRVAnsiString GetRTFNoteStart() override { return "{}"; }
  TRVAnsiString GetHTMLAnchorName() override;
  TRVUnicodeString GetPrintMeasureText(TCustomRVData* ARVData) override;
  // With numbers restarting on every page, the number on the page where DrawItem prints it.
  TRVUnicodeString GetTextForPrinting(TCustomRVData* ARVData, TRVDrawLineInfo* DrawItem, Integer DispPageNo,
                                      Integer PageCount) override;
  // The text of number N of this footnote on its page.
  TRVUnicodeString GetNumberOnPageText(Integer N);
  void CalcDisplayString(TRVSeqList* List) override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override;
  // Only in the main part or a header or footer, never inside a text box.
  bool CanSaveOOXML(bool InTextBox, TRVDocXPart CurPart) override;
  const char* OOXMLElement() const override { return "footnote"; }
};

class TRVEndnoteItemInfo : public TRVFootOrEndnoteItemInfo {
  RV_DECLARE_CLASS(TRVEndnoteItemInfo)
 public:
  explicit TRVEndnoteItemInfo(TCustomRVData* RVData);
  TRVEndnoteItemInfo(TCustomRVData* RVData, Integer ATextStyleNo, Integer AStartFrom, bool AReset);
  TRVSeqType GetNumberType() const override;
  TRVAnsiString GetRTFNoteStart() override { return "\\ftnalt "; }
  TRVAnsiString GetHTMLAnchorName() override;
  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override;
  const char* OOXMLElement() const override { return "endnote"; }
};

// Inside a note's document: the number of the note that owns the document.
class TRVNoteReferenceItemInfo : public TRVLabelItemInfo {
  RV_DECLARE_CLASS(TRVNoteReferenceItemInfo)
 public:
  explicit TRVNoteReferenceItemInfo(TCustomRVData* RVData);
  TRVNoteReferenceItemInfo(TCustomRVData* RVData, Integer ATextStyleNo);
  // The note whose document holds this reference (at any depth); nullptr outside notes.
  TCustomRVNoteItemInfo* GetOwnerNote() const;
  void OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                        TRVDocWidthChangeStates State) override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  // Inside a printed footnote numbered on its page, that number; otherwise the note's number.
  TRVUnicodeString GetTextForPrinting(TCustomRVData* ARVData, TRVDrawLineInfo* DrawItem, Integer DispPageNo,
                                      Integer PageCount) override;
  TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVTextSavingData* SavingData) override;
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;
  bool ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                   Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode, TRVFReadState& ReadState,
                   bool UTF8Strings, bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) override;
  // By the kind of document being written: the automatic note number in a note, a REF field in
  // a sidenote (its text escaped), nothing elsewhere.
  TRVAnsiString GetRTFCode(TCustomRVData* ARVData, Integer DocType, bool HiddenParent);
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  void SaveOOXMLBeforeRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                          bool HiddenParent) override;
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;
  void SaveOOXMLAfterRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                         bool HiddenParent) override;
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;
};

// The first note of class NoteClass (or a subclass) after Item in RVData's sequence list (from
// its start for nullptr); AllowHidden false skips hidden notes.
TCustomRVNoteItemInfo* RVGetNextNoteOfClass(TCustomRVData* RVData, TCustomRVNoteItemInfo* Item, TClass NoteClass,
                                            bool AllowHidden);
TRVFootnoteItemInfo* RVGetFirstFootnoteInRVData(TCustomRVData* RVData, bool AllowHidden);
TRVEndnoteItemInfo* RVGetFirstEndnoteInRVData(TCustomRVData* RVData, bool AllowHidden);
