// The classic HTML writer: a document as a page that says text formatting with font and style
// tags, paragraph formatting with align and dir attributes and the page's look with body
// attributes; lists as nested list elements, pictures as files beside the page, notes after the
// body, the header before and the footer after it. It is installed into the documents' writing
// hooks (RVIOServices.h) at start-up, behind every document's SaveHTMLToStream and SaveHTML.
#pragma once

#include <functional>

#include "System.h"

class IRVBackgroundInfo;
class TCustomRVData;
class TRVHTMLSavingData;
class TStream;

// The tag of an ordinary paragraph: "p" (the default), else "div".
extern bool RVHTMLParagraphTagP;

// The writer itself; false without a style sheet or when anything raised (what was written stays
// in the stream).
bool RVSaveHTMLToStreamClassic(TCustomRVData* RVData, TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                               TRVHTMLSavingData& SavingData);

// The writer of pages with style sheets, which SaveHTMLToStreamEx reaches; none yet, and then
// such a save answers false.
using TRVHTMLWriterFunc = std::function<bool(TCustomRVData* RVData, TStream& Stream, TColor Color,
                                             IRVBackgroundInfo* Background, TRVHTMLSavingData& SavingData)>;
TRVHTMLWriterFunc& RVCSSHTMLWriter();

// Installs the writer into the documents' writing hooks; idempotent.
void RVInstallHTMLWriter();
