// The RTF reading settings of a viewer (its RTFReadProperties): how read runs and paragraphs get
// styles, the folder that relative picture and link locations are resolved against, and the
// outcome of the last read. The reader itself belongs to the import layer, which installs its
// entry points through RVSetRTFReadingHooks; until it does, every read answers rtf_ec_Assertion
// and changes nothing.
#pragma once

#include <functional>
#include <memory>

#include "Graphics.h"
#include "Persistent.h"
#include "RVDataRootProps.h"
#include "RVFReader.h"

class TCustomRVData;
class TCustomRVFontInfo;
class TFontInfo;
class TRVRTFCharProperties;
class TRVRTFReader;
class TRVRTFPicture;
class TGraphic;
class TCustomRVItemInfo;
class TStream;

// How the reader finds a style for what it reads: the one given, the closest existing one, or a
// new one when none is equal.
enum TRVReaderStyleMode { rvrsUseSpecified, rvrsUseClosest, rvrsAddIfNeeded };
// How Unicode text is read; only rvruOnlyUnicode is supported (the option cannot be changed).
enum TRVReaderUnicode { rvruMixed, rvruNoUnicode, rvruOnlyUnicode };
// What highlighted text gets: fixed colours, the colour table of the file, or nothing.
enum TRVRTFHighlight { rtfhlFixedColors, rtfhlColorTable, rtfhlIgnore };

// An application's own comparison of text styles with RTF character properties, taking part in
// the text-style searches and in filling new text styles. The reading properties own it.
class TRVRTFStyleComparer : public TObject {
  RV_DECLARE_CLASS(TRVRTFStyleComparer)
 public:
  // The exact search accepts TextStyle only when this is true.
  virtual bool AreMatched(TFontInfo* TextStyle, const TRVRTFCharProperties& RTFCharProps) = 0;
  // Added to the closest search's score of TextStyle.
  virtual Integer SimilarityValue(TCustomRVFontInfo* TextStyle, const TRVRTFCharProperties& RTFCharProps) = 0;
  // Called last when a text style is filled from RTF.
  virtual void AssignFromRTF(TCustomRVFontInfo* TextStyle, const TRVRTFCharProperties& RTFCharProps) = 0;
};

class TRVRTFReaderProperties : public TPersistent {
  RV_DECLARE_CLASS(TRVRTFReaderProperties)
 public:
  // ARVData: the document of the control that owns the settings.
  explicit TRVRTFReaderProperties(TCustomRVData* ARVData = nullptr);

  ~TRVRTFReaderProperties() override;

  // Copies the reading options from other RTF reading properties (not IgnoreBookmarks,
  // BasePathLinks, ReadDocParameters, the table options or the charset options).
  void Assign(TPersistent* Source) override;
  // Called by the reader for every keyword; DoDefault starts true and leaves the reader's own
  // handling. Nothing is changed here.
  virtual void TranslateKeyword(TRVRTFReader* Sender, const TRVAnsiString& Keyword, Integer Param, bool fParam,
                                TRVAnsiString& Text, bool& DoDefault);
  // Told whenever an option really changes.
  virtual void OptionsChanged() {}
  // The class of reader a read creates (a descendant of the RTF reader registered by the import
  // layer; nullptr while none is registered).
  virtual TClass GetRVRTFReaderClass();

  TRVReaderStyleMode TextStyleMode() const { return FTextStyleMode; }
  void SetTextStyleMode(TRVReaderStyleMode Value);
  TRVReaderStyleMode ParaStyleMode() const { return FParaStyleMode; }
  void SetParaStyleMode(TRVReaderStyleMode Value);
  // The styles of every run and paragraph under rvrsUseSpecified; a negative value raises
  // "Value must not be negative" and keeps the old one.
  Integer TextStyleNo() const { return FTextStyleNo; }
  void SetTextStyleNo(Integer Value);
  Integer ParaStyleNo() const { return FParaStyleNo; }
  void SetParaStyleNo(Integer Value);
  // Hidden runs are dropped (else read as hidden text).
  bool SkipHiddenText() const { return FSkipHiddenText; }
  void SetSkipHiddenText(bool Value);
  // A line break starts a new paragraph.
  bool LineBreaksAsParagraphs() const { return FLineBreaksAsParagraphs; }
  void SetLineBreaksAsParagraphs(bool Value);
  // The closest-style search may give a hyperlink style to ordinary text.
  bool UseHypertextStyles() const { return FUseHypertextStyles; }
  void SetUseHypertextStyles(bool Value);
  // Text styles made or matched from RTF take CharsetForUnicode as their charset.
  bool UseCharsetForUnicode() const { return FUseCharsetForUnicode; }
  void SetUseCharsetForUnicode(bool Value);
  TFontCharset CharsetForUnicode() const { return FCharsetForUnicode; }
  void SetCharsetForUnicode(TFontCharset Value);
  // Fixed at rvruOnlyUnicode: assignments are ignored.
  TRVReaderUnicode UnicodeMode() const { return rvruOnlyUnicode; }
  void SetUnicodeMode(TRVReaderUnicode) {}
  // What a read leaves out: pictures, tables (their cells become paragraphs), bookmarks, notes,
  // numbered sequences, page-number and page-count fields.
  bool IgnorePictures() const { return FIgnorePictures; }
  void SetIgnorePictures(bool Value);
  bool IgnoreTables() const { return FIgnoreTables; }
  void SetIgnoreTables(bool Value);
  bool IgnoreBookmarks() const { return FIgnoreBookmarks; }
  void SetIgnoreBookmarks(bool Value);
  bool IgnoreNotes() const { return FIgnoreNotes; }
  void SetIgnoreNotes(bool Value);
  bool IgnoreSequences() const { return FIgnoreSequences; }
  void SetIgnoreSequences(bool Value);
  bool IgnoreFields() const { return FIgnoreFields; }
  void SetIgnoreFields(bool Value);
  // Read tables hide their grid lines.
  bool AutoHideTableGridLines() const { return FAutoHideTableGridLines; }
  void SetAutoHideTableGridLines(bool Value);
  // A load copies page size, margins and document properties into the document parameters.
  bool ReadDocParameters() const { return FReadDocParameters; }
  void SetReadDocParameters(bool Value);
  // Read tables get one cell padding instead of separate horizontal and vertical ones.
  bool UseSingleCellPadding() const { return FUseSingleCellPadding; }
  void SetUseSingleCellPadding(bool Value);
  // Bitmaps inside metafiles are read as bitmaps.
  bool ExtractMetafileBitmaps() const { return FExtractMetafileBitmaps; }
  void SetExtractMetafileBitmaps(bool Value);
  TRVRTFHighlight ConvertHighlight() const { return FConvertHighlight; }
  void SetConvertHighlight(TRVRTFHighlight Value);
  // Relative hyperlink targets are made absolute against BasePath.
  bool BasePathLinks() const { return FBasePathLinks; }
  void SetBasePathLinks(bool Value);

  // Owned; nullptr for none. Setting frees the previous comparer.
  TRVRTFStyleComparer* StyleComparer() const { return FStyleComparer.get(); }
  void SetStyleComparer(std::unique_ptr<TRVRTFStyleComparer> Value);

  // Asked before the closest-style searches consider an existing style (Allow starts true).
  std::function<void(TRVRTFReaderProperties* Sender, Integer StyleNo, bool TextStyle, bool& Allow)> OnAllowUseStyle;
  // Makes the item of each picture of a read instead of the import: Item starts nullptr (the
  // import takes the item the handler leaves there when it returns); Name is the item's text.
  // Graphic (an embedded picture's, an included file's or a placeholder's) has one owner at every
  // moment:
  // - While the handler runs, Graphic is the read's, also when the handler fails: the read frees
  //   it then.
  // - With no item made, the read frees it, FreeGraphic or not.
  // - With an item that shows it (the item's AsImage returns Graphic), it is the item's, FreeGraphic
  //   or not: freeing it would leave the item a freed picture.
  // - With an item that does not show it, FreeGraphic True (an item of a copy) has the read free it
  //   at once; with FreeGraphic false the read lets go of it: it is the item's, or the handler's
  //   when the item does not hold it.
  // Once the read has let go of Graphic, whether the item is inserted changes nothing: an item
  // that a read-only paragraph refuses, or that a failing hyperlink event drops, is freed with
  // what it owns.
  // The read tells whether an item shows Graphic by AsImage alone, so a handler that breaks this
  // contract gets:
  // - An item that holds Graphic but is not an image item (its AsImage does not return Graphic),
  //   with FreeGraphic True: the read frees the graphic at once, and the item, left with a freed
  //   picture, frees it a second time when it goes.
  // - A shared image item of Graphic (Shared set: it shows the graphic while another owner keeps
  //   it), with FreeGraphic True: the read leaves the graphic to the item, and a shared item never
  //   frees its picture, so it leaks. A shared item is right only with FreeGraphic false, from a
  //   handler that keeps the graphic and frees it after the item is gone.
  std::function<void(TCustomRVData* RVData, TGraphic* Graphic, bool Hypertext, TCustomRVItemInfo*& Item,
                     bool& FreeGraphic, TRVRTFPicture* RTFPicture, const UnicodeString& FileName,
                     TRVUnicodeString& Name)>
      OnCustomImageItem;

  // Reads RTF and appends it to ARVData (InsertMode: as an insertion rather than a load);
  // ErrorCode gets the result. An exception of the reader gives rtf_ec_Exception.
  TRVRTFErrorCode ReadFromStream(TStream& AStream, TCustomRVData* ARVData, bool InsertMode);
  // The same from a file (rtf_ec_FileOpenError when it cannot be opened); BasePath is the file's
  // folder while it is read and empty afterwards.
  TRVRTFErrorCode ReadFromFile(const UnicodeString& AFileName, TCustomRVData* ARVData, bool InsertMode);
  // Reads RTF and inserts it at item AIndex of an editor's document; AIndex gets the item index
  // of the first item inserted (-1 for none). Exceptions reach the caller.
  TRVRTFErrorCode InsertFromStreamEd(TStream& AStream, TCustomRVData* ARVData, Integer& AIndex);

  TCustomRVData* RVData() const { return FRVData; }

  // The header or footer document of the root of the settings' document that a read fills with
  // a kind of the file's headers and footers; nullptr for the main text or when the root has
  // none. The second form asks the root of RVData.
  TCustomRVData* GetHFRVData(TRVRTFHeaderFooterType AHFType) const { return GetHFRVData(FRVData, AHFType); }
  static TCustomRVData* GetHFRVData(TCustomRVData* RVData, TRVRTFHeaderFooterType AHFType);
  // Give that root a header or footer document (nullptr: none) before a read, so that the read
  // imports the file's headers or footers of that kind into it; without a document or root
  // properties nothing changes.
  void SetHeader(TCustomRVData* Header, TRVHFType HeaderType);
  void SetFooter(TCustomRVData* Footer, TRVHFType FooterType);

  // Set by the read while it runs (the reader, and whether it inserts into an editor or into
  // a document that was not empty); left as they were afterwards except RTFReader.
  TRVRTFReader* RTFReader = nullptr;
  bool EditFlag = false;
  bool InsertFlag = false;
  // Read tables keep the widths the file gives them.
  bool ExplicitTableWidth = false;
  // The header and footer distances (millimetres) of the last read; -1 unless it read one.
  Integer HeaderYMM = -1;
  Integer FooterYMM = -1;

  // The folder that relative picture and link locations are resolved against.
  UnicodeString BasePath;
  // The outcome of the last read.
  TRVRTFErrorCode ErrorCode = rtf_ec_OK;
  // When false, every paragraph break of the read becomes a line break.
  bool AllowNewPara = true;
  // Results of the last read: where the first item went in the target (-1 none), how many items
  // followed it, whether the first insertion was refused (protected text) and whether the
  // editor must reformat the whole document.
  Integer Index = -1;
  Integer NonFirstItemsAdded = 0;
  bool FailedBecauseOfProtect = false;
  bool FullReformat = false;

 private:
  TCustomRVData* FRVData;
  TRVReaderStyleMode FTextStyleMode = rvrsUseClosest;
  TRVReaderStyleMode FParaStyleMode = rvrsUseClosest;
  Integer FTextStyleNo = 0;
  Integer FParaStyleNo = 0;
  bool FSkipHiddenText = true;
  bool FLineBreaksAsParagraphs = false;
  bool FUseHypertextStyles = false;
  bool FUseCharsetForUnicode = false;
  TFontCharset FCharsetForUnicode = 1;
  bool FIgnorePictures = false;
  bool FIgnoreTables = false;
  bool FIgnoreBookmarks = false;
  bool FIgnoreNotes = false;
  bool FIgnoreSequences = false;
  bool FIgnoreFields = false;
  bool FAutoHideTableGridLines = false;
  bool FReadDocParameters = false;
  bool FUseSingleCellPadding = false;
  bool FExtractMetafileBitmaps = true;
  TRVRTFHighlight FConvertHighlight = rtfhlColorTable;
  bool FBasePathLinks = true;
  std::unique_ptr<TRVRTFStyleComparer> FStyleComparer;
};
