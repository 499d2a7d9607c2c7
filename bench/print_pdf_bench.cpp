// Printing the 4-million-character benchmark document (40,000 paragraphs in the six text styles,
// Times-like 12 pt text) through the printing component to the PDF-file printer: A4 pages at 96
// pixels per inch with margins of an inch, every page drawn and written. The pagination runs once,
// untimed; the figures are pages per second of printing and the file's size. Target: under 5 s and
// under 6 MB, whatever versions of the faces are installed (every run is text in an embedded face;
// a face drawn from its file's bytes alone would be filled as outlines, a hundred times larger).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "BenchDocument.h"
#include "GuiApplication.h"
#include "Printers.h"
#include "PtblRV.h"
#include "RVFontInfo.h"
#include "SysUtils.h"
#include "VazeVeda.h"

namespace {

struct TPrintFixture {
  TPrintFixture() {
    RVEnsureGuiApplication();
    for (Integer i = 0; i < style.TextStyles()->Count(); ++i) {
      style.TextStyles()->GetItem(i)->SetFontName(u"Times New Roman");
      style.TextStyles()->GetItem(i)->SetSize(12);
    }
    viewer = std::make_unique<RUrozEzad>();
    viewer->SetStyle(&style);
    // The text is the whole text area of the page (602 pixels wide), as in the pagination benchmark.
    viewer->SetLeftMargin(0);
    viewer->SetRightMargin(0);
    viewer->SetTopMargin(0);
    viewer->SetBottomMargin(0);
    static const auto runs = bench_document::Runs(1);
    bench_document::Build(*viewer->RVData, runs, 1);
    auto* printer = new TPrinter();
    printer->SetPrinterIndex(printer->Printers()->Count() - 1);
    printer->SetFileName(UTF8ToString(file.string()));
    printer->SetResolution(96);
    SetPrinter(printer);
    print = std::make_unique<TRVPrint>();
    print->Margins()->SetAll(25.4L);
    print->AssignSource(viewer.get());
    pages = print->FormatPages();
  }
  ~TPrintFixture() {
    print.reset();
    viewer.reset();
    SetPrinter(nullptr);
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
  std::filesystem::path file = std::filesystem::temp_directory_path() / "rv_print_bench.pdf";
  TRVStyle style;
  std::unique_ptr<RUrozEzad> viewer;
  std::unique_ptr<TRVPrint> print;
  Integer pages = 0;
};

void BM_PrintToPdf(benchmark::State& state) {
  static TPrintFixture f;
  for (auto _ : state) f.print->Print(u"Benchmark", 1, true);
  state.counters["pages"] = f.pages;
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(f.pages), benchmark::Counter::kIsIterationInvariantRate);
  std::error_code ec;
  state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(f.file, ec)) / (1 << 20);
}
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
