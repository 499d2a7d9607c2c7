// Writing the DocX document part of the 4-million-character document: 40,000 paragraphs of 100
// characters built through AddNL in the 6 text styles of a default style sheet, one run per
// paragraph (styles taking turns) or six runs per paragraph, written to memory as
// WordprocessingML without the package around it. No target of its own: the whole package has
// one in the package writer's benchmark.
#include <benchmark/benchmark.h>

#include "BenchDocument.h"
#include "RVClasses.h"
#include "RVDocX.h"

namespace {

using namespace bench_document;

// Pictures are not written here: the saving state needs no package.
class TNoPackage : public IRVDocXPackage {
 public:
  bool Add(const TRVAnsiString&, const void*, Cardinal) override { return true; }
};

// range(0): runs per paragraph.
void BM_SaveDocXBody(benchmark::State& state) {
  const int runsPerPara = static_cast<int>(state.range(0));
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  TBenchRVData doc(&style, &props);
  Build(doc, Runs(runsPerPara), runsPerPara);
  TNoPackage package;
  size_t bytes = 0;
  for (auto _ : state) {
    TRVDocXSavingData saving(&package);
    TRVMemoryStream ms;  // the package writer's stream for its parts
    doc.SaveOOXMLDocumentToStream(ms, u"", false, true, false, false, clNone, nullptr, &saving);
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["items"] = double(doc.ItemCount());
}

BENCHMARK(BM_SaveDocXBody)->ArgNames({"runs"})->Arg(1)->Arg(kStyles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
