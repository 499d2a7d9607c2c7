// Typing into the formatted 4-million-character benchmark document (40,000 paragraphs, Times-like
// 12 pt, 602 pixels wide): a character goes into the paragraph in the middle, the minimal-width
// rule is asked, and the paragraph is formatted again with the band to repaint. Target: under
// 0.5 ms a keystroke (a general-purpose rich-text engine needs about 20 ms on this machine).
// The second benchmark inserts enough to add a line, so that the rest of the document (about
// 40,000 lines) moves: the one step of partial reformatting that is linear in the document.
#include <benchmark/benchmark.h>

#include "LayoutBenchDocument.h"

namespace {

struct TTypingFixture : bench_document::TLayoutDocument {
  TTypingFixture() {
    doc.FormatNow();
    item = doc.ItemCount() / 2;
  }

  // One keystroke: the text changes, the minimal-width rule decides, the paragraph is formatted
  // again. Returns whether the whole document had to be formatted.
  bool Type(const std::u16string& text) {
    const Integer w0 = doc.CalculateMinItemWidthPlusEx(item);
    doc.SetItemTextW(item, text);
    const Integer w1 = doc.CalculateMinItemWidthPlusEx(item);
    if (w0 != w1 && (w0 >= doc.DocumentWidth || doc.DocumentWidth < w1)) {
      doc.FormatNow();
      return true;
    }
    const Integer first = doc.GetItem(item)->DrawItemNo;
    const Integer last = doc.GetItem(item + 1)->DrawItemNo - 1;
    doc.FormatParas(first, last, 0, false);
    return false;
  }

  Integer Lines(Integer ItemNo) { return doc.GetItem(ItemNo + 1)->DrawItemNo - doc.GetItem(ItemNo)->DrawItemNo; }

  Integer item = 0;
};

// A character in and out of the middle of the paragraph, by turns.
void BM_TypeOneCharacter(benchmark::State& state) {
  TTypingFixture f;
  const std::u16string original = f.doc.GetItemTextW(f.item);
  std::u16string typed = original;
  typed.insert(typed.begin() + typed.size() / 2, u'x');
  bool in = false, whole = false;
  const Integer lines = f.Lines(f.item);
  for (auto _ : state) {
    in = !in;
    whole |= f.Type(in ? typed : original);
  }
  state.counters["whole_formats"] = whole ? 1 : 0;
  state.counters["paragraph_lines"] = lines;
  state.counters["band_height"] = f.doc.PointerState().LastReformattedArea.Bottom - f.doc.PointerState().LastReformattedArea.Top;
}
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMicrosecond);

// Text that adds a line to the paragraph, in and out by turns: every draw item after it moves.
void BM_TypeALineMovingTheRest(benchmark::State& state) {
  TTypingFixture f;
  const std::u16string original = f.doc.GetItemTextW(f.item);
  const std::u16string longer = original + u" " + original;
  const Integer before = f.Lines(f.item);
  f.Type(longer);
  const Integer after = f.Lines(f.item);
  f.Type(original);
  bool in = false;
  for (auto _ : state) {
    in = !in;
    f.Type(in ? longer : original);
  }
  state.counters["lines_added"] = after - before;
  state.counters["draw_items_moved"] = f.doc.DrawItems.Count() - f.doc.GetItem(f.item + 1)->DrawItemNo;
}
BENCHMARK(BM_TypeALineMovingTheRest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
