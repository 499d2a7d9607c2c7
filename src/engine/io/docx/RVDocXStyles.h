// The DocX parts that the document body refers to: the styles part (the style templates as Word
// paragraph and character styles: template N is the paragraph style "N" and the character style
// "cN"), the font table (the fonts the RTF font table of the document collects) and the numbering
// part (each list style an abstract numbering with its picture bullets, one numbering instance
// per list and one more for each list marker that restarts its numbering). The package writer
// calls them; the body writer takes the numbering instances from the saving data's list-override
// offsets, which the numbering part leaves there.
#pragma once

#include "RVIOServices.h"

class TCustomRVData;
class TRVDocXSavingData;
class TStream;

// "word/styles.xml".
void SaveOOXMLStylesToStream(TCustomRVData* RVData, TStream& Stream);
// "word/fontTable.xml".
void SaveOOXMLFontTableToStream(TCustomRVData* RVData, TStream& Stream);
// "word/numbering.xml". On entry ListOverrideOffsetsList1 holds, for each list style, the count of
// numbering instances it needs (its own and one per restarting marker, as the RTF tables count
// them); afterwards it and ListOverrideOffsetsList2 hold the number of each list's own instance.
// The header and footer documents (any may be absent) give restarts before the document's own.
// CurPart is the numbering part while pictures are stored, and is restored afterwards.
void SaveOOXMLListTable(TCustomRVData* RVData, TStream& Stream, TRVDocXSavingData* SavingData,
                        const TRVRTFHeadersFooters& HeadersFooters);
