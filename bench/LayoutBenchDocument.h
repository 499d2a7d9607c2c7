// The 4-million-character benchmark document as the layout benchmarks format it: the six text
// styles in a Times-like face at 12 pt (their weights, slants and colours kept), in a control
// whose text is 602 pixels wide, the text width of an A4 page.
#pragma once

#include "BenchDocument.h"
#include "engine/layout/LayoutTestDocs.h"

namespace bench_document {

constexpr Integer kTextWidth = 602;

// The text styles in the Times-like face at 12 pt.
inline void SetTimesLike(TRVStyle& style) {
  for (Integer i = 0; i < style.TextStyles()->Count(); ++i) {
    style.TextStyles()->GetItem(i)->SetFontName(u"Times New Roman");
    style.TextStyles()->GetItem(i)->SetSize(12);
  }
}

struct TLayoutDocument {
  TLayoutDocument() : doc(&style) {
    SetTimesLike(style);
    doc.ClientWidth = kTextWidth + 10;  // the margins are 5 on each side
    doc.ClientHeight = 1000;
    static const auto runs = Runs(1);
    Build(doc, runs, 1);
  }
  TRVStyle style;
  TTestFormattedData doc;
};

}  // namespace bench_document
