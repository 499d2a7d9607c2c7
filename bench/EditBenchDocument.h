// The formatted 4-million-character benchmark document (40,000 paragraphs, Times-like 12 pt, 602
// pixels wide) in an editing document, as the editing benchmarks start from it.
#pragma once

#include "BenchDocument.h"
#include "engine/editing/EditTestControl.h"

struct TEditBenchDocument {
  TEditBenchDocument() : control(&style) {
    for (Integer i = 0; i < style.TextStyles()->Count(); ++i) {
      style.TextStyles()->GetItem(i)->SetFontName(u"Times New Roman");
      style.TextStyles()->GetItem(i)->SetSize(12);
    }
    control.SetBounds(0, 0, 612, 1000);
    static const auto runs = bench_document::Runs(1);
    bench_document::Build(data(), runs, 1);
    control.FormatNow();
  }
  TRVEditRVData& data() { return *control.Data; }

  // The caret at an offset of the item, the current styles kept.
  void PlaceCaretAt(Integer ItemNo, Integer Offs) {
    TRVEditRVData& d = data();
    Integer di = -1, dOffs = 0;
    d.Item2DrawItem(ItemNo, Offs, di, dOffs, rvdpBetterBelow);
    d.CaretDrawItemNo = di;
    d.OnChangeCaretLine(dOffs - 2);
    d.ChangeCaret(false, false, true);
  }

  TRVStyle style;
  TEditTestControl control;
};
