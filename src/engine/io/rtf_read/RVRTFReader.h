// The RTF reader: parses an RTF byte stream and reports what it finds through events (text runs,
// table structure, pictures, objects, fields, bookmarks, notes, headers and footers); it builds no
// document itself. While it reads, the current formatting, the destination and the document's
// tables are in its records (RVRTFReaderRecords.h), which every handler may read while its event
// runs.
//
// Outside input is hostile: groups nest at most RVRTFMaxGroupDepth deep, control words keep at
// most 32 letters, numbers that do not fit 32 bits count as 0, binary data may not claim more
// bytes than the input still has, picture data are checked by the picture classes, and every
// outcome is one TRVRTFErrorCode.
//
// The reader is split over three sources: RVRTFReader.cpp (input, groups, keywords,
// destinations), RVRTFReaderText.cpp (text runs and table events) and RVRTFReaderPictures.cpp
// (pictures, objects, fields, bookmarks, notes, headers and footers).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"
#include "RVFReader.h"
#include "RVRTFReaderRecords.h"
#include "TypInfo.h"

class TGraphic;
class TMemoryStream;
class TStream;

// Where a delivered run, picture, object or field starts relative to what came before.
enum TRVRTFPosition : Byte { rtf_ts_ContinuePara, rtf_ts_NewLine, rtf_ts_NewPara };
enum TRVRTFTableEventKind : Byte {
  rvf_tbl_TableStart, rvf_tbl_TableEnd, rvf_tbl_TableForcedEnd, rvf_tbl_RowEnd, rvf_tbl_CellEnd,
  rvf_tbl_TableLastRowEnd
};
enum TRVRTFNoteEventType : Byte { rtf_ne_Start, rtf_ne_Character, rtf_ne_EndNote, rtf_ne_End };
enum TRVRTFSeqType : Byte { rtf_seqDecimal, rtf_seqLowerAlpha, rtf_seqUpperAlpha, rtf_seqLowerRoman, rtf_seqUpperRoman };
enum TRVRTFPageNumberType : Byte {
  rtf_pntDefault, rtf_pntDecimal, rtf_pntDecimalDash, rtf_pntLowerAlpha, rtf_pntUpperAlpha, rtf_pntLowerRoman,
  rtf_pntUpperRoman
};
enum TRVRTFProgressStage : Byte { rvprtfprStarting, rvprtfprRunning, rvprtfprEnding };
// The values are those of the picture keywords in the keyword table.
enum TRVRTFPictureType : Byte {
  rtf_pict_EMF, rtf_pict_PNG, rtf_pict_JPEG, rtf_pict_MacPict, rtf_pict_PmMetafile, rtf_pict_WMF, rtf_pict_DIB,
  rtf_pict_DDB
};
enum TRVRTFObjectType : Byte {
  rtf_obj_Emb, rtf_obj_Link, rtf_obj_AutLink, rtf_obj_Sub, rtf_obj_Pub, rtf_obj_ICEmb, rtf_obj_HTML, rtf_obj_OCX
};

// The most groups that may be open at once; the next "{" gives rtf_ec_StackOverflow.
constexpr Integer RVRTFMaxGroupDepth = 4096;

// A picture group (\pict) while it lasts.
class TRVRTFPicture : public TObject {
  RV_DECLARE_CLASS(TRVRTFPicture)
 public:
  TRVRTFPicture();
  ~TRVRTFPicture() override;

  TRVRTFPictureType PicType = rtf_pict_EMF;
  Integer FMetafileMapMode = 0;
  Integer PicW = 0, PicH = 0;
  Integer PicWGoalTw = 0, PicHGoalTw = 0;
  Integer PicScaleX = 100, PicScaleY = 100;
  Integer FWBMWidthBytes = 0, FWBMBitsPixel = 1, FWBMPlanes = 1;
  bool MetafileWithBitmap = false;
  bool ShpPict = false;
  Integer SuggestedWidthTw = 0, SuggestedHeightTw = 0;
  TMemoryStream& Data() { return *FData; }

 private:
  std::unique_ptr<TMemoryStream> FData;
};

// An embedded object (\object) while its group lasts.
class TRVRTFObject : public TObject {
  RV_DECLARE_CLASS(TRVRTFObject)
 public:
  TRVRTFObject();
  ~TRVRTFObject() override;

  TRVRTFObjectType ObjType = rtf_obj_Emb;
  Integer WidthTw = 0, HeightTw = 0;
  TMemoryStream& Data() { return *FData; }

 private:
  std::unique_ptr<TMemoryStream> FData;
};

RV_ENUM_NAMES(TRVRTFHighlightConvert, "rtf_hl_FixedColors", "rtf_hl_ColorTable", "rtf_hl_Ignore")

class TRVRTFReader : public TComponent {
  RV_DECLARE_CLASS(TRVRTFReader)
  RV_DECLARE_PUBLISHED
 public:
  using TNotify = std::function<void(TRVRTFReader* Sender)>;

  explicit TRVRTFReader(TComponent* AOwner = nullptr);
  ~TRVRTFReader() override;

  // Prepares a read; the document properties, the header and footer kinds already read and
  // PixelsPerInch stay.
  void Clear();
  // From the stream's position to its end.
  TRVRTFErrorCode ReadFromStream(TStream& AStream);
  TRVRTFErrorCode ReadFromFile(const UnicodeString& AFileName);

  UnicodeString AnsiToUnicode(const TRVAnsiString& s, Cardinal ACodePage) const;
  TRVAnsiString UnicodeToAnsi(const UnicodeString& s) const;
  Cardinal GetCurrentCodePage() const { return FRecords.GetCurrentCodePage(); }
  // The code page of the 8-bit run that OnNewText delivers: the current font's, except for a
  // PC-437 or Mac charset font without a code page of its own, whose run the delivery has already
  // recoded into Windows-1252.
  Cardinal GetTextCodePage();
  bool GetWidowOrphanControl(const TRVRTFParaProperties& ParaProps) const;
  bool GetCurrentWidowOrphanControl() { return GetWidowOrphanControl(RTFState().ParaProps()); }
  void CreateListsFromOverrides() { FRecords.CreateListsFromOverrides(); }

  // The first argument of a field instruction (switches skipped with IgnorePrefixes; with it
  // off, a switch before any argument gives ""); StartIndex (1-based) and Len tell where it was.
  static UnicodeString GetFieldCommandValueEx(const UnicodeString& s, Integer& StartIndex, Integer& Len,
                                              bool IgnorePrefixes);
  static UnicodeString GetFieldCommandValue(const UnicodeString& s);
  static bool IsHyperlinkField(const UnicodeString& FieldCode);
  static bool IsMergeField(const UnicodeString& FieldCode);

  // What the handlers read.
  TRVRTFReaderState& RTFState() { return FRecords.RTFState(); }
  // The states of the enclosing groups, outermost first.
  const std::vector<std::unique_ptr<TRVRTFReaderState>>& SavedStates() const { return SaveList; }
  TRVRTFStyleSheet& StyleSheet() { return FRecords.StyleSheet(); }
  TRVRTFFontList& FontTable() { return FRecords.FontTable(); }
  TRVRTFColorList& ColorTable() { return FRecords.ColorTable(); }
  TRVRTFListTable97& ListTable() { return FRecords.ListTable(); }
  TRVRTFListOverrideTable97& ListOverrideTable() { return FRecords.ListOverrideTable(); }
  TRVRTFDocProperties& DocProps() { return FRecords.DocProps(); }
  Cardinal CodePage() const { return FRecords.CodePage; }
  bool WidowOrphanControl() const { return FRecords.WidowOrphanControl; }
  bool EndingCell() const { return FEndingCell; }
  // While a nested table is being ended: its last row was followed by the paragraph mark that
  // writers give readers without nested tables (a \nonesttables group), so the paragraph that
  // follows in the cell is the mark every nested table needs rather than one of the cell's own.
  bool NestedTableMarked() const { return FNestedTableMarked; }
  // The last read came to the end of its input, or to damage that stopped it, and ended there
  // what the input left open (text, tables, a header or footer); false when a handler failed or
  // threw, which leaves everything where it stood.
  bool InputEnded() const { return FInputEnded; }

  // Options; the first five are published (stored with the component).
  Cardinal DefCodePage = 0;
  TRVRTFHighlightConvert ConvertHighlight = rtf_hl_FixedColors;
  bool ExtractMetafileBitmaps = true;
  Integer PixelsPerInch = 0;
  bool ProcessFinalPar = false;
  UnicodeString BasePath;
  bool TabAsSeparateChar = false;
  bool SkipHiddenText = false;
  Cardinal GetDefCodePage() const { return DefCodePage; }
  void SetDefCodePage(Cardinal Value) { DefCodePage = Value; }
  TRVRTFHighlightConvert GetConvertHighlight() const { return ConvertHighlight; }
  void SetConvertHighlight(TRVRTFHighlightConvert Value) { ConvertHighlight = Value; }
  bool GetExtractMetafileBitmaps() const { return ExtractMetafileBitmaps; }
  void SetExtractMetafileBitmaps(bool Value) { ExtractMetafileBitmaps = Value; }
  Integer GetPixelsPerInch() const { return PixelsPerInch; }
  void SetPixelsPerInch(Integer Value) { PixelsPerInch = Value; }
  bool GetProcessFinalPar() const { return ProcessFinalPar; }
  void SetProcessFinalPar(bool Value) { ProcessFinalPar = Value; }

  // Events. A graphic passed to OnNewPicture has one owner at every moment; what the import's
  // application handler may do with it: see RVRTFProps.h where OnCustomImageItem is declared. The
  // hand-over between the reader and this handler: a picture group's graphic (RTFPicture set) is
  // the handler's from the call on, whatever it answers, also when it fails. An included file's,
  // or the placeholder of one that cannot be shown (RTFPicture nullptr), stays the reader's, which
  // frees it, until the handler answers Inserted True: the handler answers so as soon as the
  // graphic is no longer the reader's (an item of its own holds it, or it freed it), before
  // anything that may fail, and the reader lets go of it then, also when the handler fails
  // afterwards.
  std::function<void(TRVRTFReader* Sender, const TRVAnsiString& Text, TRVRTFPosition Position)> OnNewText;
  std::function<void(TRVRTFReader* Sender, const UnicodeString& Text, TRVRTFPosition Position)> OnNewUnicodeText;
  std::function<void(TRVRTFReader* Sender, TRVRTFPicture* RTFPicture, TGraphic* Graphic, TRVRTFPosition Position,
                     const UnicodeString& FileName, bool& Inserted)>
      OnNewPicture;
  std::function<void(TRVRTFReader* Sender, TRVRTFObject* RTFObject, TRVRTFPosition Position, bool& Inserted)>
      OnNewObject;
  std::function<void(TRVRTFReader* Sender, const UnicodeString& Location, TGraphic*& Graphic, bool& Invalid)>
      OnImportPicture;
  std::function<void(TRVRTFReader* Sender, TRVRTFPosition Position, const UnicodeString& SeqName,
                     TRVRTFSeqType NumberingType, bool Reset, Integer StartFrom)>
      OnNewSeq;
  std::function<void(TRVRTFReader* Sender, TRVRTFPosition Position, TRVRTFPageNumberType NumberingType)>
      OnNewPageNumber;
  std::function<void(TRVRTFReader* Sender, TRVRTFPosition Position, TRVRTFPageNumberType NumberingType)>
      OnNewPageCount;
  std::function<void(TRVRTFReader* Sender, TRVRTFTableEventKind WhatHappens, bool& Processed)> OnTable;
  std::function<void(TRVRTFReader* Sender, TRVRTFHeaderFooterType HFType, bool Starting, bool& Supported)>
      OnHeaderFooter;
  std::function<void(TRVRTFReader* Sender, TRVRTFNoteEventType What, TRVRTFPosition Position)> OnNote;
  std::function<void(TRVRTFReader* Sender, const UnicodeString& BookmarkName)> OnBookmarkStart;
  TNotify OnStyleSheet;
  TNotify OnUpdateMarker;
  TNotify OnRequiredPageBreak;
  std::function<void(TRVRTFReader* Sender, const TRVAnsiString& Keyword, Integer Param, bool fParam,
                     TRVAnsiString& Text, bool& DoDefault)>
      OnTranslateKeyword;
  std::function<void(TRVRTFReader* Sender, TRVRTFProgressStage Stage, Byte PercentDone)> OnProgress;
  TNotify OnEndParsing;

  // The dispatch of one keyword-table entry, and of a special keyword's action. Public so that
  // entries no table holds (an unknown kind, an unknown special action) can be tried.
  TRVRTFErrorCode DispatchKeyword(const TRVRTFsymbol& Entry, Integer Param, bool fParam);
  TRVRTFErrorCode ParseSpecialKeyword(Integer Action);

 private:
  // Input
  Byte ReadChar() {
    if (UseLastChar) {
      UseLastChar = false;
      return LastChar;
    }
    if (InputStringIndex >= InputStringLength) Refill();
    LastChar = InputString[InputStringIndex++];
    return LastChar;
  }
  void UnreadChar() { UseLastChar = true; }
  // 0 to 15 for a hex digit of either case; -1 for any other byte.
  static Integer HexDigitValue(Byte c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool IsEOF();
  void Refill();
  Int64 BytesLeft();
  TRVRTFErrorCode ParseRTF();
  // The groups of the input, until it ends, its outermost group closes or damage stops the read.
  TRVRTFErrorCode ReadGroups();
  // Ends what the input left open where the read stopped (ReadResult: how it stopped) and gives
  // the read's result.
  TRVRTFErrorCode EndOfInput(TRVRTFErrorCode ReadResult);
  // Delivers the text waiting when the input ended inside groups, as their ends would.
  TRVRTFErrorCode FlushOpenGroupText();
  TRVRTFErrorCode PushState();
  TRVRTFErrorCode PopState();
  TRVRTFErrorCode ParseKeyword();
  TRVRTFErrorCode TranslateKeyword(std::string_view Keyword, Integer Param, bool fParam);
  TRVRTFErrorCode ParseChar(Byte b);
  TRVRTFErrorCode ChangeDestination(TRVRTFDestAction Dest);
  TRVRTFErrorCode ReaderPropChange(TRVRTFPropAction Action, Integer Value);
  TRVRTFErrorCode UnicodeKeyword(Integer Value);
  TRVRTFErrorCode EndDestination(TRTFrds Ending, TRTFrds Into);
  // The destination of the nearest saved state that is none of Skip1, Skip2.
  TRTFrds SavedDestinationBut(TRTFrds Skip1, TRTFrds Skip2) const;
  TRVRTFReaderState* SavedStateBut(TRTFrds Skip1, TRTFrds Skip2) const;

  // Text and tables (RVRTFReaderText.cpp)
  TRVRTFErrorCode OutputChar(Byte b, bool AllowClose, bool Check);
  TRVRTFErrorCode Flush(bool AllowClose = false, bool Check = false) { return OutputChar(0, AllowClose, Check); }
  // A property keyword's change of the records, or of the reader's own state.
  TRVRTFErrorCode ApplyProp(TRVRTFPropAction Action, Integer Value);
  bool HighSurrogatePending() const;
  TRVRTFErrorCode ApplyCharPropKeepingPair(TRVRTFPropAction Action, Integer Value);
  TRVRTFErrorCode OutputUnicodeChar(Char c);
  TRVRTFErrorCode DoNewText(TRVRTFPosition Pos, Integer& NextPos);
  // Opens and closes tables up to the level the paragraph asks for; only in body text.
  void CheckTableNesting(bool AllowClose);
  // Whether the current group reads body text (of the document, a header or footer, a note, a
  // cell, a field's result), or a picture, object, field or bookmark that stands in body text.
  bool InBodyText();
  bool DoTable(TRVRTFTableEventKind Kind);
  void CloseTables();
  void CloseAllTables();
  void UpdateMarker();
  TRVRTFErrorCode EndCell();
  TRVRTFErrorCode EndRow();
  TRVRTFErrorCode PageBreak();
  TRVRTFErrorCode HiddenChange(bool Hidden);
  Integer TableLevelOfPara() const;

  // Pictures, objects, fields, notes, headers and footers (RVRTFReaderPictures.cpp)
  TRVRTFErrorCode PictureData(Byte b);
  TRVRTFErrorCode ObjectData(Byte b);
  void PictureProp(TRVRTFPropAction Action, Integer Value);
  void ObjectProp(TRVRTFPropAction Action, Integer Value);
  TRVRTFErrorCode EndPicture();
  void LoadPictureData(TGraphic*& Graphic);
  TRVRTFErrorCode EndObjectData();
  TRVRTFErrorCode EndFieldInstruction();
  TRVRTFErrorCode EndField();
  TRVRTFErrorCode DeliverPlaceholder();
  // Offers Graphic (RTFPicture nullptr) to OnNewPicture. Graphic keeps it unless the handler
  // answers Inserted; an answer given before the handler fails counts too, and the failure passes
  // on with Graphic empty, so that the reader never frees what an item of the handler holds.
  void OfferOwnPicture(std::unique_ptr<TGraphic>& Graphic, const UnicodeString& FileName);
  TRVRTFErrorCode IncludePicture(const UnicodeString& Code);
  TGraphic* LoadIncludedPicture(const UnicodeString& FileName, bool& Invalid);
  TRVRTFErrorCode SymbolField(const UnicodeString& Code);
  TRVRTFErrorCode SeqField(const UnicodeString& Code);
  TRVRTFErrorCode PageField(const UnicodeString& Code, bool Count);
  TRVRTFErrorCode DocPropertyField(const UnicodeString& Code);
  TRVRTFErrorCode RaiseFieldEvent(const std::function<void()>& Raise);
  TRVRTFErrorCode HeaderFooterStart(TRVRTFHeaderFooterType Kind);
  TRVRTFErrorCode FootnoteStart();
  TRVRTFErrorCode NoteKeyword(TRVRTFPropAction Action);

  TRVRTFReaderRecords FRecords;

  TStream* Stream = nullptr;
  Int64 StreamSize = 0;
  std::vector<Byte> InputString;
  size_t InputStringIndex = 0;
  size_t InputStringLength = 0;
  bool FInputExhausted = false;
  Byte LastChar = 0;
  bool UseLastChar = false;

  TRVAnsiString Text;
  UnicodeString TextW;
  std::unique_ptr<TRVRTFPicture> FPicture;
  std::unique_ptr<TRVRTFObject> FObject;
  // The group counts at which they were opened: a group that changed its destination again
  // ends without their destination's end, and must not leave them open.
  Integer FPictureGroup = 0;
  Integer FObjectGroup = 0;

  bool FSpltPgPar = false;
  Integer SkipNext = 0;
  Integer CurrentNestingLevel = 0;
  bool FCallProgress = false;
  Integer FProgress = 0;
  Integer FProgressCounter = 0;
  bool ShpPictInserted = false;
  bool ObjectInserted = false;
  bool FHFRead[7] = {};
  // Where the main text stood when a header or footer group began: the group's text starts a
  // paragraph of its own document and leaves the main text's position as it was.
  TRVRTFPosition FPositionBeforeHF = rtf_ts_NewPara;
  // The tables of the main text open when a header or footer group began: the group's paragraphs
  // nest tables of their own document from none, and the main text's go on after the group (or
  // are ended after it at the end of the input).
  Integer FNestingLevelBeforeHF = 0;
  bool ForceEvenEmptyNewLine = false;
  bool AfterTableRow = false;
  TRVRTFPosition Position = rtf_ts_NewPara;
  Integer cGroup = 0;
  Integer cbBin = 0;
  Integer lParam = 0;
  bool lParamGiven = false;
  // The hex decoders: of a \' escape, and of picture and object data.
  Byte HexVal = 0;
  bool HexLow = false;
  Byte PicHexVal = 0;
  bool PicHexStrt = true;
  bool fSkipDestIfUnk = false;
  std::vector<std::unique_ptr<TRVRTFReaderState>> SaveList;
  bool FEndingCell = false;
  // The last table event ended a row of a nested table, and no text has come since.
  bool FNestedRowEnded = false;
  bool FNestedTableMarked = false;
  bool FInputEnded = false;
  // The keywords met last, by a hash of their letters: documents use few of the table's words
  // again and again.
  struct TKeywordCacheEntry {
    uint64_t Head = 0;  // the first 8 letters, zero-filled
    char Word[33];
    Byte Length = 0xFF;
    Integer Index = -1;
  };
  std::unique_ptr<TKeywordCacheEntry[]> FKeywordCache;
  Integer CachedFindKeyword(std::string_view Keyword);
};
