// libFuzzer target: a document's formatting stream (the layout header and the draw items, with
// the formatting data of a tab, a label and an item holding a nested document's stream, as a
// table holds its cells'). A refused stream must leave the layout as it was; a taken one must
// hold only draw items inside their items, and write itself back the same way again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../tests/engine/layout/LayoutTestDocs.h"
#include "RVLabelItem.h"
#include "RVTabItem.h"

namespace {

// Text, a tab, a label, an empty text and a nesting item whose document holds the same again,
// Depth levels deep; each level laid out by hand, the text on two lines.
void Build(TTestFormattedData& doc, TRVStyle& style, int depth) {
  doc.AddNL(u"hello world", 0, 0);
  doc.AddTab(0, -1);
  doc.AddItem(u"", std::make_unique<TRVLabelItemInfo>(&doc, 0, u"label"));
  doc.AddNL(u"", 0, -1);
  auto nesting = std::make_unique<TNestingItem>(&doc, &style);
  TTestFormattedData* inner = &nesting->Inner;
  doc.AddItem(u"", std::move(nesting));
  AddDrawItem(doc, 0, 1, 6, true);
  AddDrawItem<TRVJustifyDrawLineInfo>(doc, 0, 7, 5, true);
  AddDrawItem<TRVComplexLineHeightDrawLineInfo>(doc, 1, 0, 0, false);
  AddDrawItem<TRVFloatingDrawLineInfo>(doc, 2, 0, 0, false);
  AddDrawItem(doc, 3, 1, 0, false);
  AddDrawItem(doc, 4, 0, 0, false);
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
  TBytesStream in(bytes);
  try {
    doc.LoadFormattingFromStream(in);
  } catch (const EReadError&) {
    Check(TLayoutSnapshot(doc) == before);
    return 0;
  }
  CheckTaken(doc);
  // What was taken writes itself out again, and reads back to the same stream.
  const std::string again = Saved(doc);
  TTestFormattedData copy(&style);
  Build(copy, style, 3);
  TBytesStream back(again);
  copy.LoadFormattingFromStream(back);
  Check(Saved(copy) == again);
  return 0;
}
