// Building a document from RTF: one read turns the reader's events into items of a target
// document and into text and paragraph styles of its style sheet. The reading properties of the
// document hold the options and the results; this state lives for one read only. The import is
// reached through the document's RTF reading hooks, installed at start-up.
//
// Handled: text runs (8-bit and Unicode), paragraph and line breaks, a run that is one tab, page
// breaks, the placement of items into the root document (load, insertion, and the first item
// through the document's own first-item insertion, which an editor may refuse), text and
// paragraph styles in the three style modes, the RTF style sheet as style templates (made on a
// load, merged by name on an insertion) with new styles linked to them, progress, and the
// document parameters of a load, tables, and list markers with their list styles (old-style
// numbering and list tables, made only where styles may be added), footnotes and endnotes as
// note items with their own documents. Headers and footers go into the
// root's header and footer documents when it has them.
#pragma once

#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <unordered_map>

#include "Graphics.h"
#include "RVFReader.h"
#include "RVMarker.h"
#include "RVDataRootProps.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVRTFImportTables.h"
#include "RVRTFReader.h"
#include "RVStyleHashIndex.h"

class TCustomRVData;
class TCustomRVFontInfo;
class TCustomRVItemInfo;
class TCustomRVParaInfo;
class TFontInfo;
class TParaInfo;
class TRVStyle;
class TRVStyleTemplate;
class TRVStyleTemplateCollection;
class TRVIntegerList;
class TRVListLevel;
class TRVMarkerItemInfo;

// How many comparisons, per list style of the document, a list table makes one by one before it
// looks its lists up by hash (2, and 64 more in all). Tests set 0 to look up from the first
// list, or a large number never to.
extern Integer RVRTFImportListScanFactor;

class TRVRTFImport {
 public:
  TRVRTFImport(TRVRTFReaderProperties& AProps, TCustomRVData* ARVData, bool AEditFlag, bool AInsertFlag,
               Integer AInsertPoint);
  ~TRVRTFImport();
  // Reads the stream to its end and returns the reader's result (rtf_ec_Aborted when the target
  // refused the first item).
  TRVRTFErrorCode Read(TStream& AStream);

  // The text style for the current character properties in paragraph style ParaNo (NoteChar:
  // the reference mark of a note).
  Integer FindOrAddTextStyle(Integer ParaNo) { return FindOrAddTextStyle(false, ParaNo); }
  Integer FindOrAddTextStyle(bool NoteChar, Integer ParaNo);
  // Fills a text style from RTF character properties (ParaNo -1: no paragraph involved).
  void AssignTextStyleFromRTF(const TRVRTFCharProperties& RTFCharProps, TCustomRVFontInfo* TextStyle, Integer ParaNo);
  // The paragraph style for the current paragraph properties.
  Integer FindOrAddParaStyle();
  // A plain paragraph style with only an alignment and a left indent (tables and the placeholder
  // paragraphs of empty cells); the left/0 answer is kept for the read.
  Integer FindOrAddSimpleParaStyle(TRVAlignment Alignment, Integer LeftIndentTw);
  // The text style of an empty placeholder item in paragraph style ParaNo.
  Integer DefaultTextStyleForPara(Integer ParaNo);

  // A paragraph border of the file as one border of a paragraph style: the style, widths and
  // colour of its reference side, and the offsets of the four sides.
  struct TParaBorderInfo {
    bool HasBorder = false;
    TRVBorderStyle Style = rvbNone;
    TRVStyleLength Width = 0;
    TRVStyleLength InternalWidth = 0;
    TColor Color = clNone;
    TRVStyleLength OffsLeft = 0, OffsTop = 0, OffsRight = 0, OffsBottom = 0;
  };
  TParaBorderInfo ConvertParaBorder(const TRVRTFParaProperties& RTFParaProps) const;
  // Fills a paragraph style from RTF paragraph properties and their converted border.
  void AssignParaStyleFromRTF(const TRVRTFParaProperties& RTFParaProps, TCustomRVParaInfo* ParaStyle,
                              const TParaBorderInfo& Border);

 private:
  void InitReader();
  void ReaderNewText(const TRVAnsiString& Text, TRVRTFPosition Position);
  void ReaderNewUnicodeText(const UnicodeString& Text, TRVRTFPosition Position);
  void HandleRun(const TRVAnsiString* AnsiText, const UnicodeString* UnicodeText, TRVRTFPosition Position);
  Integer ParaNoForPosition(TRVRTFPosition Position);
  std::unique_ptr<TCustomRVItemInfo> CreateTextItem(const TRVAnsiString* AnsiText, const UnicodeString* UnicodeText,
                                                    Integer ParaNo, Integer StyleNo, TRVUnicodeString& ItemText);
  void InsertItem(TRVUnicodeString& Text, std::unique_ptr<TCustomRVItemInfo> Item, TRVRTFPosition Position);

  // Text-style helpers.
  void RunFont(const TRVRTFCharProperties& CharProps, UnicodeString& FontName, Byte& Charset);
  // What the style searches compare of the current run, as a style would hold it.
  struct TRunKey {
    UnicodeString LowerFontName;
    Byte Charset = 1;
    Integer SizeDouble = 1;
    Integer Scale = 100;
    Integer VShift = 0;
    bool AllCaps = false;
  };
  TRunKey CurrentRunKey();
  void InitNewTextStyle(TFontInfo* TextStyle, bool IsHyperlink, bool NoteChar, Integer ParaNo);
  Integer FindExactTextStyle(bool IsHyperlink, bool NoteChar, Integer ParaNo);
  Integer FindClosestTextStyle(bool IsHyperlink, bool NoteChar, Integer ParaNo);
  Integer AddTextStyleIfNeeded(bool IsHyperlink, bool NoteChar, Integer ParaNo);
  bool AllowUseStyle(Integer StyleNo, bool TextStyle) const;
  // The direction a run's style gets: none when the document has none or when the paragraph
  // style ParaNo has the same one.
  TRVBiDiMode RunDirection(const TRVRTFCharProperties& CharProps, Integer ParaNo);

  // Paragraph-style helpers.
  void ConvertBorderSide(const TRVRTFBorderSide& Side, bool FarSide, TRVBorderStyle& Style, TRVStyleLength& Width,
                         TRVStyleLength& InternalWidth) const;
  TRVBiDiMode ParaDirection(const TRVRTFParaProperties& RTFParaProps);
  void InitNewParaStyle(TParaInfo* ParaStyle, const TParaBorderInfo& Border);
  Integer FindExactParaStyle(const TParaBorderInfo& Border);
  Integer FindClosestParaStyle();
  Integer AddParaStyleIfNeeded();

  // Set-up and clean-up of a read, and the reader's events beside the text.
  void DoneReader();
  void ReaderProgress(TRVRTFProgressStage Stage, Byte PercentDone);
  void ReaderEndParsing();
  void CheckHeaderFooterTemplates(TCustomRVData* HFData);
  // A header or footer group of the file starts or ends: its document (when the root has one)
  // becomes the target, with its own style sheet and list-table map.
  void ReaderHeaderFooter(TRVRTFHeaderFooterType AHFType, bool Starting, bool& Supported);

  // The hyperlink (target, extras, screen tip) or merge field that encloses the current run, from
  // the field codes the reader keeps in its saved states (innermost first).
  bool GetHyperlinkInfo(UnicodeString& Target, UnicodeString& Extras, UnicodeString& Hint);
  bool InsideHyperlink();
  bool GetMergeFieldName(UnicodeString& FieldName);
  // The code of the innermost enclosing field that IsField accepts (trimmed; empty for none).
  UnicodeString EnclosingFieldCode(bool (*IsField)(const UnicodeString&));
  void ReaderBookmarkStart(const UnicodeString& BookmarkName);
  // Gives the pending bookmark to Item when it went into Data (at Index when known, else last).
  void TakePendingBookmark(TCustomRVData* Data, TCustomRVItemInfo* Item, Integer Index);
  UnicodeString FPendingBookmark;
  // Sequences, page numbers and page counts: label items placed like text, told to the link
  // handler when a hyperlink encloses them.
  void InsertLabelItem(std::unique_ptr<TCustomRVItemInfo> Item, TRVRTFPosition Position);
  void ReaderNewSeq(TRVRTFPosition Position, const UnicodeString& SeqName, TRVRTFSeqType NumberingType, bool Reset,
                    Integer StartFrom);
  void ReaderNewPageField(TRVRTFPosition Position, TRVRTFPageNumberType NumberingType, bool PageCount);

  // ---- footnotes and endnotes (RVRTFImportNotes.cpp)
  void ReaderNote(TRVRTFNoteEventType What, TRVRTFPosition Position);
  void InsertNoteReference(TRVRTFPosition Position);
  bool InsertNoteAsNewItem(std::unique_ptr<TCustomRVItemInfo> Note, TRVRTFPosition Position);
  void ReplaceNoteItem(TCustomRVData* doc, Integer index, std::unique_ptr<TCustomRVItemInfo> Note);
  // The index of the last item placed into Data by this read (-1 for none).
  Integer LastItemIndexOf(TCustomRVData* Data) const;
  // Whether the last note reference recorded still stands where it was recorded.
  bool NoteRefStillThere() const;
  Integer LastNoteRefIndex = -1;
  TCustomRVData* LastNoteRefData = nullptr;
  TCustomRVItemInfo* LastNoteRef = nullptr;
  Integer NoteCharTextStyleNo = -1;
  // Notes whose reference the target refused: their text is read into these and dropped.
  std::vector<std::unique_ptr<TCustomRVItemInfo>> FScratchNotes;

  // ---- pictures (RVRTFImportPictures.cpp)
  void ReaderNewPicture(TRVRTFPicture* RTFPicture, TGraphic* Graphic, TRVRTFPosition Position,
                        const UnicodeString& FileName, bool& Inserted);
  void ReaderImportPicture(const UnicodeString& Location, TGraphic*& Graphic, bool& Invalid);
  // Inserts the list marker of the current paragraph (of paragraph style ParaNo) before its
  // first item; false for none.
  bool InsertMarker(Integer ParaNo);

  // ---- list markers and list styles (RVRTFImportLists.cpp)
  // Finishes the pending marker: its list style (made or matched now), the indents and font of
  // a list level made by this read, and the final paragraph style of its paragraph.
  void ReaderUpdateMarker();
  // The same at the end of a read, where a failure only loses the marker's finishing.
  void FinishLastMarker();
  bool InsertListTableMarker(Integer ParaNo);
  // Inserts a marker as the first item of the paragraph and makes it the pending one.
  void PlaceMarker(std::unique_ptr<TRVMarkerItemInfo> Marker, Integer ParaNo, bool Word97);
  Integer FindOrAddOldStyleList(const TRVRTFMarkerProperties* MarkerProps, const TRVRTFParaProperties& ParaProps);
  // Maps each list of the file's list table to a list style: the first existing one not taken
  // yet whose first levels match the list's, else a new one.
  void MapListTable();
  // Appends the levels that list style ListNo lacks up to the count of RTF list List.
  void AddMissingListLevels(Integer ListNo, const TRVRTFList97& List);
  void FillListLevel(TRVListLevel* Level, const TRVRTFListLevel97& RTFLevel);
  // The pending marker when it still stands at LastMarkerIndex of its document; else nullptr.
  TRVMarkerItemInfo* PendingMarker();
  void ResetListState();
  // The list style of each old-style level (1 to 11) in the current numbering run; empty when
  // no run is open.
  std::vector<Integer> LevelToListNo;
  // RTF list index -> list style index, one map per document kind of the file (main text and
  // the six headers and footers); FListTableMap97 is the map of the document being read.
  std::unique_ptr<std::vector<Integer>> ListTableMaps97[7];
  std::vector<Integer>* FListTableMap97 = nullptr;
  Integer ListStylesCountBefore = 0;
  Integer LastMarkerIndex = -1;
  TRVMarkerItemInfo* LastMarker = nullptr;
  TCustomRVData* LastMarkerRVData = nullptr;
  TRVStyleLength LastMarkerFirstIndent = 0;
  bool IsLastMarkerWord97 = false;

  // The file's style sheet as style templates.
  void ReaderStyleSheet();
  // Makes the templates of the file's style sheet into Templates (cleared first) and fills
  // FStyleTemplateMap.
  void MakeStyleTemplates(TRVStyleTemplateCollection* Templates);
  TRVStyleTemplate* MappedTemplate(Integer StyleSheetIndex, bool TargetSide);
  void ResetStylesForTemplates();

  TRVRTFReaderProperties& Props;
  TCustomRVData* RVData;
  TCustomRVData* CurrentRVData;
  TRVStyle* FRVStyle = nullptr;
  std::unique_ptr<TRVRTFReader> FReaderOwner;
  TRVRTFReader& Reader;
  bool EditFlag;
  bool InsertFlag;
  Integer InsertPoint;
  bool FirstTime = true;
  bool PageBreak = false;
  TCustomRVData* PageBreakRVData = nullptr;
  Integer FEmptyPara = -1;
  TRVRTFHeaderFooterType HFType = rtf_hf_MainText;
  // The document being read when the header or footer group began.
  TCustomRVData* FDataBeforeHF = nullptr;
  // The header or footer being read counts its markers once, at its end or the read's.
  std::optional<TRVNumberingHold> FHFNumbering;
  TRVStyleTemplateInsertMode FInsertMode = rvstimUseTargetFormatting;

  // Style templates of one read: file style-sheet entry -> template index (nullptr when the
  // style sheet is not turned into templates); on an insertion the file's own templates and
  // their indices in the target's collection; the templates of the current paragraph.
  std::unique_ptr<TRVIntegerList> FStyleTemplateMap;
  std::unique_ptr<TRVStyleTemplateCollection> FRTFStyleTemplates;
  std::unique_ptr<TRVIntegerList> FStyleTemplateToTemplateMap;
  TRVStyleTemplate* FRTFParaStyleTemplate = nullptr;
  TRVStyleTemplate* FParaStyleTemplate = nullptr;
  bool FStyleSheetRead = false;
  // Set once an item of this read, in any document (the body, a table's cells, a note, a header
  // or footer), may hold a text or paragraph style number: every item but a table takes its
  // paragraph style through ParaNoForPosition, and tables with their cells are made through
  // ReaderTable. From then on the styles must not be replaced.
  bool FStylesInUse = false;

  // ---- tables (RVRTFImportTables.cpp)
  friend struct TRVRTFTableBuilder;
  void ReaderTable(TRVRTFTableEventKind WhatHappens, bool& Processed);
  // The innermost open table of the document being read; nullptr for none (a header or footer
  // reaches none of the main text's tables).
  TTableSubDataInfo* CurrentTable();
  // Places an item into the current sub-document (a table cell).
  void InsertItemIntoSubData(TRVUnicodeString& Text, std::unique_ptr<TCustomRVItemInfo> Item);
  // Ends the tables on top of SubDataList down to Depth entries or the first note: a note or a
  // header whose group closes inside a row (the empty paragraph that ends a note after its last
  // row begins one) ends the tables in it, whose rows go in and whose unended row follows them
  // as paragraphs; left open, they would take the text after the group with them.
  void EndTablesDownTo(size_t Depth);
  // After a read that the input's end or damage in it stopped: the notes still open end, and the
  // tables around them, as the input's end ends the tables it knows of, so that what was read
  // of them is placed.
  void EndOpenSubData();
  // The open tables and notes, innermost last.
  std::vector<std::unique_ptr<TSubDataInfo>> SubDataList;
  // Their count when the header or footer being read began.
  size_t FHFSubDataDepth = 0;
  // A scratch row kept between a table ended by its last row and the table that follows.
  std::unique_ptr<TRVTableItemInfo> LastRowForNewTable;
  // The nested table just ended, when the reader saw the paragraph mark after its last row: the
  // empty paragraph that ends its cell right after it is that mark, not a paragraph of the cell.
  // Only compared with items, never used.
  const TCustomRVItemInfo* MarkedNestedTable = nullptr;
  Integer CurrentRow = -1;
  Integer CurrentCol = -1;
  // Cells given to tables in this read (bounded).
  Int64 FTableCellsRead = 0;
  // The styles already found in this read for a description of a run or a paragraph: long
  // documents repeat a few formats many thousand times. Cleared whenever the style sheet or the
  // file's templates change; not used while an application takes part in the choice.
  struct TParaCacheEntry {
    Integer StyleNo;
    TRVStyleTemplate* RTFTemplate;
    TRVStyleTemplate* Template;
  };
  std::unordered_map<std::string, Integer> FTextStyleCache;
  std::unordered_map<std::string, TParaCacheEntry> FParaStyleCache;
  bool StyleCachesUsable() const;
  void ClearStyleCaches();
  // The styles of each collection that the searches for an equal style walk (text and paragraph
  // styles of the sheets of the documents read into), by the hash of what every such search
  // compares (EqualityHash): each new format of a long file is compared with the few styles that
  // may equal it rather than with all. Styles appended since the last search are taken in at the
  // next one; an index whose collection lost, replaced or moved styles is built again
  // (TRVStyleHashIndex::TakeIn); cleared with the caches.
  std::unordered_map<const TCollection*, TRVStyleHashIndex> FStyleIndexes;
  // The indexes of the styles of Styles whose hash (HashOf) is Hash, ascending.
  const std::vector<Integer>& IndexedStyles(TCollection* Styles, size_t Hash, size_t (*HashOf)(TCollectionItem*));
  // The first paragraph style of the sheet equal to Style in all properties, or -1 (the sheet's
  // FindSuchStyle from style 0).
  Integer FindEqualParaStyle(TParaInfo* Style);
  // Whether the sheet is of the style-sheet class itself, whose FindTextStyle and FindParaStyle
  // the index may stand for (a descendant may search in a way of its own).
  bool SheetSearchesAreOwn() const;
  // The sheet's FindTextStyle and FindParaStyle: an equal style, else a copy appended.
  Integer FindTextStyleInSheet(TFontInfo* Style);
  Integer FindParaStyleInSheet(TParaInfo* Style);
  // The keys are built into Key (its storage kept from run to run: a key is built for every run).
  void TextStyleKey(std::string& Key, bool IsHyperlink, bool NoteChar, Integer ParaNo);
  void ParaStyleKey(std::string& Key);
  std::string FTextKeyBuffer, FParaKeyBuffer;
};

// A link as seen from Base: a relative one gets the base (a rooted one only its scheme and host,
// or drive) in front; fragments, absolute links and network paths stay as they are.
UnicodeString RVRTFMakeLinkAbsolute(const UnicodeString& Link, const UnicodeString& Base);

// Installs the RTF reading hooks of documents (also done at start-up).
void RVInstallRTFImport();
