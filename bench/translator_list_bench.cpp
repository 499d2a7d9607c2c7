// The row list's header click and search edit on a full-size file of 3034 rows: sorting by each
// column, and a text search that runs from the top to the last row. Target: each under 10 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes.h"
#include "RowListView.h"
#include "SysUtils.h"

namespace {

constexpr int kRows = 3034;

// A base as the word processor's: two sections, 2973 messages and 61 page-layout texts, about a
// third of them translated, identifiers and texts in mixed case.
std::unique_ptr<TStringList> MakeRows() {
  auto rows = std::make_unique<TStringList>();
  const char* words[] = {"Open", "file", "Save", "table", "Cell", "page", "Insert", "style", "font", "Paragraph"};
  for (int i = 0; i < kRows; ++i) {
    std::string line;
    if (i == 0) {
      line = "[CONTROLS]";
    } else if (i == 40) {
      line = "[MESSAGES]";
    } else {
      line = "rvam_Msg_" + std::to_string((i * 7919) % kRows) + "=";
      for (int w = 0; w < 3 + i % 6; ++w) line += std::string(words[(i + w * 3) % 10]) + " ";
      line += "\\nsecond line";
      if (i % 3 == 0) line += "=Văn bản dịch số " + std::to_string(i);
    }
    rows->Add(UTF8ToUnicode(line));
    rows->SetInt(rows->Count() - 1, rows->Count());
  }
  rows->Put(kRows - 1, u"last_row=A needle only here");
  return rows;
}

void BM_SortByColumn(benchmark::State& state) {
  auto rows = MakeRows();
  const Integer column = static_cast<Integer>(state.range(0));
  bool ascending = false;
  for (auto _ : state) {
    // Each click turns the direction, so every iteration really reorders the rows.
    SortDataLines(*rows, column, ascending);
    ascending = !ascending;
    benchmark::DoNotOptimize(rows->Ref(0));
  }
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, ListColumnCount - 1)->Unit(benchmark::kMillisecond);

void BM_SearchToLastRow(benchmark::State& state) {
  auto rows = MakeRows();
  for (auto _ : state) {
    Integer resume = 0;
    Integer found = SearchRows(*rows, TSearchField::English, u"NEEDLE", resume);
    if (found != kRows - 1) state.SkipWithError("the search missed the last row");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchToLastRow)->Unit(benchmark::kMillisecond);

void BM_NumberSearchToLastRow(benchmark::State& state) {
  auto rows = MakeRows();
  const UnicodeString last = IntToStr(kRows);
  for (auto _ : state) {
    Integer resume = 0;
    benchmark::DoNotOptimize(SearchRows(*rows, TSearchField::Number, last, resume));
  }
}
BENCHMARK(BM_NumberSearchToLastRow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
