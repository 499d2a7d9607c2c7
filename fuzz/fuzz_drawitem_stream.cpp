// libFuzzer target: a document's formatting stream (the layout header and the draw items, with
// the formatting data of a tab, a label, an item holding a nested document's stream and a table
// holding its cells' streams, one cell with a table of its own). A refused stream must leave the
// layout as it was, the tables' included; a taken one must hold only draw items inside their
// items, and write itself back the same way again.
//
// With RV_FUZZ_WRITE_SEED set to a file name, the stream of the document as built is written
// there first (a seed holding nested tables).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/engine/layout/LayoutTestDocs.h"
#include "RVLabelItem.h"
#include "RVTabItem.h"
#include "RVTable.h"

namespace {

// A table's layout by hand: every list as long as the grid, every cell a 30 x 20 box holding one
// draw item per item.
void LayOutTable(TRVTableItemInfo* t) {
  TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
  for (Integer c = 0; c < t->ColCount(); ++c) {
    f->ColWidths.Add(30);
    f->ColStarts.Add(2 + 32 * c);
  }
  for (Integer r = 0; r < t->RowCount(); ++r) {
    f->RowHeights.Add(20);
    f->RowStarts.Add(2 + 22 * r);
  }
  f->FWidth = 2 + 32 * t->ColCount();
  f->FHeight = 2 + 22 * t->RowCount();
  for (Integer r = 0; r < t->RowCount(); ++r)
    for (Integer c = 0; c < t->ColCount(); ++c)
      if (TRVTableCellData* cell = t->GetCells(r, c)) {
        cell->FLeft = 2 + 32 * c;
        cell->FTop = 2 + 22 * r;
        cell->FWidth = 30 * cell->ColSpan();
        cell->FHeight = 20 * cell->RowSpan();
        for (Integer i = 0; i < cell->ItemCount(); ++i)
          AddDrawItem(*cell, i, cell->GetItem(i)->StyleNo < 0 ? 0 : 1,
                      static_cast<Integer>(cell->GetItem(i)->ItemText.size()), true);
        cell->DocumentHeight = 20;
        cell->DocumentWidth = cell->TextWidth = 30;
        cell->LastItemFormatted = cell->ItemCount() - 1;
      }
}

// A 2 x 2 table whose first row is one cell; cell (1,1) holds text and a 1 x 2 table.
TRVTableItemInfo* AddTable(TTestFormattedData& doc) {
  auto table = std::make_unique<TRVTableItemInfo>(2, 2, &doc);
  TRVTableItemInfo* t = table.get();
  doc.AddItem(u"", std::move(table));
  t->Rows()->MergeCells(0, 0, 2, 1, true, false);
  TRVTableCellData* host = t->GetCells(1, 1);
  host->Clear();
  host->AddNL(u"cell", 0, 0);
  auto inner = std::make_unique<TRVTableItemInfo>(1, 2, host);
  TRVTableItemInfo* in = inner.get();
  host->AddItem(u"", std::move(inner));
  LayOutTable(in);
  LayOutTable(t);
  return t;
}

// Text, a tab, a label, an empty text, a table and a nesting item whose document holds the same
// again, Depth levels deep; each level laid out by hand, the text on two lines.
void Build(TTestFormattedData& doc, TRVStyle& style, int depth) {
  doc.AddNL(u"hello world", 0, 0);
  doc.AddTab(0, -1);
  doc.AddItem(u"", std::make_unique<TRVLabelItemInfo>(&doc, 0, u"label"));
  doc.AddNL(u"", 0, -1);
  AddTable(doc);
  auto nesting = std::make_unique<TNestingItem>(&doc, &style);
  TTestFormattedData* inner = &nesting->Inner;
  doc.AddItem(u"", std::move(nesting));
  AddDrawItem(doc, 0, 1, 6, true);
  AddDrawItem<TRVJustifyDrawLineInfo>(doc, 0, 7, 5, true);
  AddDrawItem<TRVComplexLineHeightDrawLineInfo>(doc, 1, 0, 0, false);
  AddDrawItem<TRVFloatingDrawLineInfo>(doc, 2, 0, 0, false);
  AddDrawItem(doc, 3, 1, 0, false);
  AddDrawItem(doc, 4, 0, 0, true);
  AddDrawItem(doc, 5, 0, 0, true);
  if (depth > 1) Build(*inner, style, depth - 1);
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every draw item stands on an item of the document, in order, with its piece inside the text.
void CheckTaken(TCustomRVFormattedData& d) {
  Integer prev = -1;
  for (Integer i = 0; i < d.DrawItems.Count(); ++i) {
    const TRVDrawLineInfo* dli = d.DrawItems[i];
    Check(dli->ItemNo >= prev && dli->ItemNo < d.ItemCount());
    if (dli->ItemNo != prev) Check(d.GetItem(dli->ItemNo)->DrawItemNo == i);
    prev = dli->ItemNo;
    Check(d.DrawItems.GetString(i, d.Items()).size() == static_cast<size_t>(dli->TextLength));
  }
}

// The layout of every table of a document and of the tables in their cells, with the cells' draw
// items themselves.
void TableLayouts(TCustomRVData& d, std::vector<intptr_t>& out) {
  for (Integer i = 0; i < d.ItemCount(); ++i) {
    auto* t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i));
    if (!t) continue;
    TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
    for (const TRVIntegerList* l : {&f->ColWidths, &f->RowHeights, &f->ColStarts, &f->RowStarts})
      for (Integer k = 0; k < l->Count(); ++k) out.push_back(l->Get(k));
    out.push_back(f->FWidth);
    out.push_back(f->FHeight);
    for (Integer r = 0; r < t->RowCount(); ++r)
      for (Integer c = 0; c < t->ColCount(); ++c)
        if (TRVTableCellData* cell = t->GetCells(r, c)) {
          for (Integer v : {cell->Left(), cell->Top(), cell->Width(), cell->Height()}) out.push_back(v);
          TLayoutSnapshot snap(*cell);
          for (TRVDrawLineInfo* dli : snap.DrawItems) out.push_back(reinterpret_cast<intptr_t>(dli));
          out.insert(out.end(), snap.Header.begin(), snap.Header.end());
          out.insert(out.end(), snap.FirstDrawItems.begin(), snap.FirstDrawItems.end());
          TableLayouts(*cell, out);
        }
  }
}

std::vector<intptr_t> TableLayouts(TCustomRVData& d) {
  std::vector<intptr_t> out;
  TableLayouts(d, out);
  return out;
}

void CheckTakenTables(TCustomRVData& d) {
  for (Integer i = 0; i < d.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i)))
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->GetCells(r, c)) {
            CheckTaken(*cell);
            CheckTakenTables(*cell);
          }
}

std::string Saved(TCustomRVFormattedData& d) {
  TMemoryStream s;
  d.SaveFormattingToStream(s);
  return s.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TRVStyle style;
  TTestFormattedData doc(&style);
  Build(doc, style, 3);
  TLayoutSnapshot before(doc);
  const std::vector<intptr_t> tablesBefore = TableLayouts(doc);
  TBytesStream in(bytes);
  try {
    doc.LoadFormattingFromStream(in);
  } catch (const EReadError&) {
    Check(TLayoutSnapshot(doc) == before);
    Check(TableLayouts(doc) == tablesBefore);
    return 0;
  }
  CheckTaken(doc);
  CheckTakenTables(doc);
  // What was taken writes itself out again, and reads back to the same stream.
  const std::string again = Saved(doc);
  TTestFormattedData copy(&style);
  Build(copy, style, 3);
  TBytesStream back(again);
  copy.LoadFormattingFromStream(back);
  Check(Saved(copy) == again);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* path = std::getenv("RV_FUZZ_WRITE_SEED")) {
    TRVStyle style;
    TTestFormattedData doc(&style);
    Build(doc, style, 3);
    std::ofstream(path, std::ios::binary) << Saved(doc);
  }
  return 0;
}
