// libFuzzer target (tables): any bytes read as RTF into an empty root document by the import (tables
// built as table items, or, by the first byte, read as paragraphs), then every table checked:
// each grid slot covered by exactly one cell and every span inside the grid, nested tables too.
// Seeds: tests/data/rtf/ (tables.rtf, tables_malformed.rtf, tables_grid_lines.rtf); dictionary:
// fuzz/rtf_tables.dict.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/engine/layout/LayoutTestDocs.h"
#include "Classes.h"
#include "RVRTFProps.h"
#include "RVRTFImportTables.h"
#include "RVTable.h"

namespace {

void FuzzCheckTables(TCustomRVData& Doc) {
  for (Integer i = 0; i < Doc.ItemCount(); ++i) {
    if (Doc.GetItem(i)->StyleNo != -60) continue;
    auto* t = static_cast<TRVTableItemInfo*>(Doc.GetItem(i));
    const Integer rows = t->RowCount(), cols = t->ColCount();
    if (rows == 0 || cols == 0) abort();  // an empty table is never inserted
    std::vector<int> cover(static_cast<size_t>(rows) * cols, 0);
    for (Integer r = 0; r < rows; ++r) {
      if (t->Rows()->Get(r)->Count() != cols) abort();
      for (Integer c = 0; c < cols; ++c) {
        TRVTableCellData* cell = t->Cells(r, c);
        if (!cell) continue;
        if (cell->RowSpan() < 1 || cell->ColSpan() < 1 || r + cell->RowSpan() > rows || c + cell->ColSpan() > cols)
          abort();
        for (Integer rr = r; rr < r + cell->RowSpan(); ++rr)
          for (Integer cc = c; cc < c + cell->ColSpan(); ++cc) ++cover[static_cast<size_t>(rr) * cols + cc];
        FuzzCheckTables(*cell);
      }
    }
    for (int n : cover)
      if (n != 1) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A tenth of the read's cell limit keeps a run within -rss_limit_mb=512; the limit's own
  // path is the same.
  RVRTFImportMaxTableCells = 100000;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t flags = size > 0 ? data[0] : 0;
  TRVStyle style;
  TTestFormattedData doc(&style);
  doc.Flags = {rvflRoot};
  TRVRTFReaderProperties props(&doc);
  props.SetIgnoreTables(flags & 1);
  props.SetSkipHiddenText(flags & 2);
  props.SetUseSingleCellPadding(flags & 4);
  props.ExplicitTableWidth = flags & 8;
  if (flags & 16) {
    props.SetTextStyleMode(rvrsAddIfNeeded);
    props.SetParaStyleMode(rvrsAddIfNeeded);
  }
  TBytesStream stream(bytes);
  (void)props.ReadFromStream(stream, &doc, false);
  FuzzCheckTables(doc);
  return 0;
}
