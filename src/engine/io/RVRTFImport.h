// Building a document from RTF: one read turns the reader's events into items of a target
// document and into text and paragraph styles of its style sheet. The reading properties of the
// document hold the options and the results; this state lives for one read only. The import is
// reached through the document's RTF reading hooks, installed at start-up.
//
// Handled so far: text runs (8-bit and Unicode), paragraph and line breaks, a run that is one tab,
// page breaks, the placement of items into the root document (load, insertion, and the first item
// through the document's own first-item insertion, which an editor may refuse), and text styles
// in the three style modes without style templates. Not handled yet, so those events are not
// hooked and the reader's defaults apply: paragraph properties (every paragraph of a mode other
// than rvrsUseSpecified takes paragraph style 0), the RTF style sheet and style templates, list
// markers, tables (cells arrive as paragraphs), notes, fields, pictures, links, bookmarks,
// headers and footers, progress and document parameters.
#pragma once

#include <memory>

#include "RVFReader.h"
#include "RVRTFProps.h"
#include "RVRTFReader.h"

class TCustomRVData;
class TCustomRVItemInfo;
class TFontInfo;
class TRVStyle;

class TRVRTFImport {
 public:
  TRVRTFImport(TRVRTFReaderProperties& AProps, TCustomRVData* ARVData, bool AEditFlag, bool AInsertFlag,
               Integer AInsertPoint);
  // Reads the stream to its end and returns the reader's result (rtf_ec_Aborted when the target
  // refused the first item).
  TRVRTFErrorCode Read(TStream& AStream);

  // The text style for the current character properties in paragraph style ParaNo.
  Integer FindOrAddTextStyle(Integer ParaNo);
  // Fills a text style from RTF character properties (ParaNo -1: no paragraph involved).
  void AssignTextStyleFromRTF(const TRVRTFCharProperties& RTFCharProps, TFontInfo* TextStyle, Integer ParaNo);
  // The paragraph style for the current paragraph properties.
  Integer FindOrAddParaStyle();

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
  void InitNewTextStyle(TFontInfo* TextStyle, Integer ParaNo);
  Integer FindExactTextStyle(Integer ParaNo);
  Integer FindClosestTextStyle(Integer ParaNo);
  bool AllowUseStyle(Integer StyleNo, bool TextStyle) const;

  TRVRTFReaderProperties& Props;
  TCustomRVData* RVData;
  TCustomRVData* CurrentRVData;
  TRVStyle* FRVStyle = nullptr;
  TRVRTFReader Reader;
  bool EditFlag;
  bool InsertFlag;
  Integer InsertPoint;
  bool FirstTime = true;
  bool PageBreak = false;
  TCustomRVData* PageBreakRVData = nullptr;
};

// Installs the RTF reading hooks of documents (also done at start-up).
void RVInstallRTFImport();
