// The RTF document writer: a complete document (the header with its font, colour, style-sheet and
// list tables and the header and footer groups, the body, the closing brace) or, nested, only the
// body of a cell, note or header into its caller's stream with the caller's tables. Documents
// reach it through RVWritingHooks().SaveRTFToStream, which this unit installs.
#pragma once

#include "RVIOServices.h"
#include "System.h"

class IRVBackgroundInfo;
class TCustomRVData;
class TStream;

// DocType is a TRVRTFDocType. SavingData may be nullptr (a fresh record is used). False when
// anything raised; what was written stays in the stream.
bool RVSaveRTFToStream(TCustomRVData* RVData, TStream& Stream, bool SelectionOnly, Integer Level, TColor Color,
                       IRVBackgroundInfo* Background, TRVRTFSavingData* SavingData, Integer DocType,
                       bool CompleteDocument, bool HiddenParent, const TRVRTFHeadersFooters& HeadersFooters);

void RVInstallRTFWriter();
