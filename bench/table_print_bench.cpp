// Paginating a printed document that holds one table of 10,000 rows (4 columns, one short line in
// every cell, 2 heading rows) into A4 pages of the pagination benchmark's text area (602 x 931
// pixels at 96 pixels per inch: A4 with margins of an inch), through the printing component with
// its virtual printer. The print layout (the table and its printable cell documents formatted for
// the device) is made once outside the timed loop; each iteration splits the table into its page
// parts again, page after page, as the main printable document does it. Target: under 100 ms.
#include <benchmark/benchmark.h>

#include "RVTablePrint.h"
#include "TableBenchDocument.h"
#include "engine/printing/PrintViewTestDocs.h"

namespace {

struct TTablePrintFixture {
  TTablePrintFixture() {
    TRVTableItemInfo* table = bench_tables::AddBenchTable(*f.Doc(), 10000, 4, 0);
    table->SetIntegerProperty(rvtipHeadingRowCount, 2);
    // The printed text fills the area inside the page margins.
    f.Source->SetLeftMargin(0);
    f.Source->SetRightMargin(0);
    f.Source->SetTopMargin(0);
    f.Source->SetBottomMargin(0);
    f.Print->SetUnits(rvuInches);
    f.Print->Margins()->SetAll(1);
    f.Print->AssignSource(f.Source.get());
    f.Print->FormatPages();
  }
  TPrintViewFixture f;
};

void BM_PaginateTableA4(benchmark::State& state) {
  static TTablePrintFixture fixture;
  TPrintableRVData* main = fixture.f.Main();
  for (auto _ : state) benchmark::DoNotOptimize(main->FormatPages());
  state.counters["pages"] = main->Pages->Count();
  state.counters["text_width"] = main->TextWidth;
  state.counters["page_height"] = main->GetContentHeightForPage(1) - main->TmpTMPix - main->TmpBMPix;
}
BENCHMARK(BM_PaginateTableA4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
