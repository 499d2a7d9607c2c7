// The HTML writer with a style sheet: a document as HTML 4.01 or XHTML 1.0 (Strict when list
// markers are written as text, else Transitional) whose text styles are the classes rvts<N> and
// paragraph styles the classes rvps<N> of the page's style element, or, with rvsoInlineCSS, the
// same declarations in style attributes. It is the writer behind every document's
// SaveHTMLToStreamEx (cells, notes, headers and footers write themselves through it too) and is
// installed at start-up beside the classic writer of RVHTMLWriter.
#pragma once

#include "System.h"

class IRVBackgroundInfo;
class TCustomRVData;
class TRVHTMLSavingData;
class TStream;

// The writer itself; false without a style sheet or when anything raised (what was written stays
// in the stream).
bool RVSaveHTMLToStreamCSS(TCustomRVData* RVData, TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                           TRVHTMLSavingData& SavingData);

// Installs the writer as the one pages with style sheets use; idempotent.
void RVInstallHTMLCSSWriter();
