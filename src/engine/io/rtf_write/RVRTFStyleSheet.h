// The RTF header's style sheet (the standard styles, or the style templates with the character
// styles linked to paragraph templates) and its Word 97 list table with the list overrides, and
// the paragraph and character formatting that the body and the style sheet write for a style.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "RVDataRootProps.h"
#include "RVIOServices.h"
#include "System.h"

class TCustomRVData;
class TRVDataRootEvents;
class TCustomRVFontInfo;
class TCustomRVParaInfo;
class TCustomRVRTFTables;
class TRVIntegerList;
class TRVStyle;
class TStream;

// What one run of the writer remembers between paragraphs and runs, and what it needs to write
// formatting: the formatting words look at it, and change it.
// The RTF words of the styles of one style sheet (by text style; by paragraph style and list
// level), made on first use.
class TRVRTFWordCache {
 public:
  TRVStyle* Style = nullptr;
  std::vector<std::optional<std::string>> TextWords;
  std::unordered_map<int64_t, std::string> ParaWords;
};

struct TRVRTFFormatState {
  TCustomRVData* RVData = nullptr;
  TRVStyle* Style = nullptr;
  TRVRTFSavingData* SavingData = nullptr;
  TRVRTFOptions Options;
  bool UseStyleTemplates = false;
  // The nesting level of the document (0: the main text; 1 and more: inside tables).
  Integer Level = 0;
  bool HiddenParent = false;
  // The root's events (extra code, hyperlinks, the save-item hook); nullptr without.
  TRVDataRootEvents* Events = nullptr;

  Integer LastParaStyle = -1;
  Integer LastTextStyle = -1;
  // The list and level of the marker that began the last paragraph written (-1: none).
  Integer LastListNo = -1;
  Integer LastListLevel = -1;
  // The style numbers of the last paragraph and text templates looked up (by template id).
  Integer LastParaTemplateId = -1;
  Integer LastParaTemplateStyleNo = -1;
  Integer LastTextTemplateId = -1;
  Integer LastTextTemplateStyleNo = -1;

  // The words of the export when it keeps them for this style sheet, else this document's own.
  TRVRTFWordCache OwnWords;
  TRVRTFWordCache& Words() {
    TRVRTFWordCache* shared = SavingData ? SavingData->WordCache : nullptr;
    return shared && shared->Style == Style ? *shared : OwnWords;
  }

  TCustomRVRTFTables* Tables() const { return SavingData ? SavingData->RTFTables : nullptr; }
  bool DuplicateUnicode() const { return Options.Contains(rvrtfDuplicateUnicode); }
  // The code page of names and other 8-bit text: the style sheet's, or the system's for 0.
  Cardinal CodePage() const;
  // The root's extra RTF code for an area ("" without root events).
  TRVAnsiString ExtraCode(TRVRTFSaveArea Area, TObject* Obj, Integer Index1, Integer Index2, bool InStyleSheet) const;
};

// The paragraph formatting of paragraph style ParaNo (an index past the sheet counts as 0),
// appended to Out. In the body (not InStyleSheet) the style reference comes first and "\intbl" or
// "\itap%d" last. The paragraph's list marker (ListNo, ListLevel; -1 for none), when its level is
// known, gives the list indents. Ends with a blank.
void RVAppendRTFParaFormatting(std::string& Out, TRVRTFFormatState& State, Integer ParaNo, bool InStyleSheet,
                               Integer ListNo, Integer ListLevel);
// The character formatting of text style StyleNo in the body (an index past the sheet counts as
// 0), appended to Out: the style reference, the font, the style's words. Ends with a blank.
void RVAppendRTFTextFormatting(std::string& Out, TRVRTFFormatState& State, Integer StyleNo);

// "{\stylesheet...}" of the standard paragraph and text styles.
void RVWriteRTFClassicStyleSheet(TStream& Stream, TRVRTFFormatState& State);
// Fills the tables' style-sheet map and writes "{\stylesheet...}" of the style templates;
// StyleTemplateToFont holds each template's font number (-1: none).
void RVWriteRTFStyleTemplateSheet(TStream& Stream, TRVRTFFormatState& State, const TRVIntegerList* StyleTemplateToFont);

// The list table and the list-override table; a line end alone without list styles. Counts holds
// the overrides each list needs and receives each list's first override number. Identifiers are
// drawn from the process's random generator.
void RVSaveRTFListTable97(TStream& Stream, TRVRTFFormatState& State, const TRVRTFHeadersFooters& HeadersFooters,
                          TRVIntegerList* Counts);
