// The RTF reading settings of a viewer (its RTFReadProperties): how read runs and paragraphs get
// styles, the folder that relative picture and link locations are resolved against, and the
// outcome of the last read. The reader itself belongs to the import layer, which installs its
// entry points through RVSetRTFReadingHooks; until it does, every read answers rtf_ec_Assertion
// and changes nothing.
#pragma once

#include <functional>

#include "Graphics.h"
#include "Persistent.h"
#include "RVFReader.h"

class TCustomRVData;
class TStream;

// How the reader finds a style for what it reads: the one given, the closest existing one, or a
// new one when none is equal.
enum TRVReaderStyleMode { rvrsUseSpecified, rvrsUseClosest, rvrsAddIfNeeded };

class TRVRTFReaderProperties : public TPersistent {
  RV_DECLARE_CLASS(TRVRTFReaderProperties)
 public:
  // ARVData: the document of the control that owns the settings.
  explicit TRVRTFReaderProperties(TCustomRVData* ARVData = nullptr);

  // Copies the reading options from other RTF reading properties.
  void Assign(TPersistent* Source) override;
  // Told whenever an option really changes.
  virtual void OptionsChanged() {}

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
  // Tables: not read as tables at all (cell text flows as paragraphs); read tables hide their
  // grid lines; read tables get one cell padding instead of separate horizontal and vertical ones.
  bool IgnoreTables() const { return FIgnoreTables; }
  void SetIgnoreTables(bool Value);
  bool AutoHideTableGridLines() const { return FAutoHideTableGridLines; }
  void SetAutoHideTableGridLines(bool Value);
  bool UseSingleCellPadding() const { return FUseSingleCellPadding; }
  void SetUseSingleCellPadding(bool Value);
  // A read table without a width of its own gets the width of its rows.
  bool ExplicitTableWidth = false;

  // Asked before the closest-style searches consider an existing style (Allow starts true).
  std::function<void(TRVRTFReaderProperties* Sender, Integer StyleNo, bool TextStyle, bool& Allow)> OnAllowUseStyle;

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
  bool FIgnoreTables = false;
  bool FAutoHideTableGridLines = false;
  bool FUseSingleCellPadding = false;
};
