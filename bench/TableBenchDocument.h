// The table benchmark document: 200 tables of 50 rows x 6 columns with a short text in every cell
// (60,000 cells, about 0.9 million characters), each table after a paragraph of text, in an editing
// document 602 pixels wide with the Times-like 12 pt text styles of the layout benchmark document.
// The formatting, painting and RVF benchmarks build it here; AddBenchTable makes a table of any
// size with the same cell texts.
#pragma once

#include <memory>
#include <string>

#include "GuiApplication.h"
#include "LayoutBenchDocument.h"
#include "RVEdit.h"
#include "RVTable.h"
#include "engine/editing/EditTestControl.h"

namespace bench_tables {

constexpr Integer kTables = 200, kRows = 50, kCols = 6;

// A short text of 15 characters, different from cell to cell.
inline std::u16string CellText(Integer Table, Integer Row, Integer Col) {
  static const char16_t* const words[] = {u"Alpha", u"Bravo", u"Delta", u"Gamma", u"Kappa", u"Sigma", u"Omega"};
  std::u16string s = words[(Table + Row * 7 + Col * 3) % 7];
  s += u" ";
  const Integer n = (Table * 997 + Row * 31 + Col * 7) % 100000;
  for (Integer d = 10000; d > 0; d /= 10) s += static_cast<char16_t>(u'0' + n / d % 10);
  s += u" ok";
  return s;
}

// A table of Rows x Cols cells with their texts, appended to Data as a paragraph of its own.
inline TRVTableItemInfo* AddBenchTable(TCustomRVData& Data, Integer Rows, Integer Cols, Integer TableNo) {
  auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, &Data);
  for (Integer r = 0; r < Rows; ++r)
    for (Integer c = 0; c < Cols; ++c) table->GetCells(r, c)->SetItemTextW(0, CellText(TableNo, r, c));
  TRVTableItemInfo* raw = table.get();
  Data.AddItem(u"", std::move(table));
  return raw;
}

// An editor window of 612 x 1000 pixels on Style (given the Times-like text styles) holding the
// paragraph before a table of the typing benchmarks; the application is made first.
inline std::unique_ptr<RUrozEzadEdit> NewReportEditor(TRVStyle& Style) {
  RVEnsureGuiApplication();
  bench_document::SetTimesLike(Style);
  auto editor = std::make_unique<RUrozEzadEdit>();
  editor->SetStyle(&Style);
  editor->SetBounds(0, 0, 612, 1000);
  editor->AddNL(u"The table that follows holds the figures of the report.", 0, 0);
  return editor;
}

// The document: for every table a paragraph, then the table.
inline void Build(TCustomRVData& Data, Integer Tables = kTables, Integer Rows = kRows, Integer Cols = kCols) {
  for (Integer t = 0; t < Tables; ++t) {
    Data.AddNL(u"The table that follows holds the figures of one more section of the report.", t % 6, 0);
    AddBenchTable(Data, Rows, Cols, t);
  }
}

// The editing document of the benchmarks, built and not yet formatted.
struct TTableBenchDocument {
  explicit TTableBenchDocument(Integer Tables = kTables, Integer Rows = kRows, Integer Cols = kCols) : control(&style) {
    bench_document::SetTimesLike(style);
    control.SetBounds(0, 0, bench_document::kTextWidth + 10, 1000);  // margins of 5 on each side
    Build(data(), Tables, Rows, Cols);
  }
  TRVEditRVData& data() { return *control.Data; }
  // Every table and every cell laid out again.
  void FormatFully() { data().Format(true, false); }

  TRVStyle style;
  TEditTestControl control;
};

}  // namespace bench_tables
