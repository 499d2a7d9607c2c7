// What documents ask of the import and export layer. The writers of RTF, HTML, DocX and plain
// text live above layout; they install their entry points here at start-up, and the document's
// own operations (TCustomRVData::SaveTextToStreamW, SaveRTFToStream ...) reach them through these
// hooks, so that layout and editing can write documents without seeing the writers. A writer that
// is not installed answers false, writes nothing and says so once on standard error.
#pragma once

#include <functional>
#include <string>

#include "System.h"

using TRVUnicodeString = std::u16string;

class TCustomRVData;
class TCustomRVRTFTables;
class TRVRTFWordCache;
class TRVIntegerList;
class TRVTextSavingData;
class TRVHTMLSavingData;
class TRVDocXSavingData;
class TStream;
class IRVBackgroundInfo;

// The state of one RTF export, handed by reference to every nested writer (cells, notes, headers,
// items). Only the top-level writer fills the tables and lists and frees them; whoever starts an
// export of a selection (copying) passes a record with every field empty.
class TRVRTFSavingData {
 public:
  // The folder of the file being written (empty for a stream).
  TRVUnicodeString Path;
  TCustomRVRTFTables* RTFTables = nullptr;
  // For each text style, its index in the font table.
  TRVIntegerList* StyleToFont = nullptr;
  // For each list style, the number of list overrides it needs, then its first override.
  TRVIntegerList* ListOverrideOffsetsList1 = nullptr;
  TRVIntegerList* ListOverrideOffsetsList2 = nullptr;
  // A page break is due before the next paragraph.
  bool SavePageBreakBeforePara = false;
  // The RTF words of the styles, remembered for the whole export so that the writers of nested
  // documents (table cells by the thousand) do not make them again; the top level owns it.
  TRVRTFWordCache* WordCache = nullptr;
};

// The header and footer documents an RTF export writes beside the main text (none: nullptr).
struct TRVRTFHeadersFooters {
  TCustomRVData* Header = nullptr;
  TCustomRVData* Footer = nullptr;
  TCustomRVData* FirstPageHeader = nullptr;
  TCustomRVData* FirstPageFooter = nullptr;
  TCustomRVData* EvenPagesHeader = nullptr;
  TCustomRVData* EvenPagesFooter = nullptr;
};

struct TRVWritingHooks {
  // Plain text: the document (or its selection) as UTF-16LE, with a fresh saving state of the
  // given settings, or with the saving state of the export that writes a nested document.
  std::function<bool(TCustomRVData* RVData, const TRVUnicodeString& Path, TStream& Stream, Integer LineWidth,
                     bool SelectionOnly, bool TextOnly, bool ForANSI, bool WriteSignature, bool Root)>
      SaveTextToStreamW;
  std::function<bool(TCustomRVData* RVData, TStream& Stream, bool SelectionOnly, bool Root,
                     TRVTextSavingData* SaveData)>
      DoSaveTextToStreamW;
  // RTF of the document or its selection; DocType is a TRVRTFDocType.
  std::function<bool(TCustomRVData* RVData, TStream& Stream, bool SelectionOnly, Integer Level, TColor Color,
                     IRVBackgroundInfo* Background, TRVRTFSavingData* SavingData, Integer DocType,
                     bool CompleteDocument, bool HiddenParent, const TRVRTFHeadersFooters& HeadersFooters)>
      SaveRTFToStream;
  // HTML: CSSVersion chooses the writer of style sheets over the classic one.
  std::function<bool(TCustomRVData* RVData, TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                     TRVHTMLSavingData* SavingData, bool CSSVersion)>
      SaveHTMLToStream;
  // DocX: the document (or its selection) as WordprocessingML into the part being written (the
  // saving data's CurPart); with RootDocument inside the part's frame, otherwise only the
  // paragraphs and tables (cells, notes, text boxes). Exceptions reach the caller.
  std::function<void(TCustomRVData* RVData, TStream& Stream, const TRVUnicodeString& Path, bool SelectionOnly,
                     bool RootDocument, bool InCell, bool HiddenParent, TColor Color,
                     IRVBackgroundInfo* Background, TRVDocXSavingData* SavingData)>
      SaveOOXMLDocumentToStream;
};

// Each writer sets its own members and leaves the others as they are.
TRVWritingHooks& RVWritingHooks();
