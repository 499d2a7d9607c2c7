// Tables in RVF. Targets: the table benchmark document (200 tables of 50 x 6 cells, 60,000 short
// cell texts) saved as RVF in under 100 ms and loaded from it in under 100 ms, in the binary form
// and in the text form (every table's component stream as one hexadecimal line).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Classes.h"
#include "RVDataRootProps.h"
#include "TableBenchDocument.h"

namespace {

void SetBinary(bench_tables::TTableBenchDocument& Doc, bool Binary) {
  TRVDataRootProperties* props = Doc.data().GetRootProperties();
  if (Binary)
    props->RVFOptions.Include(rvfoSaveBinary);
  else
    props->RVFOptions.Exclude(rvfoSaveBinary);
}

std::string SaveDocument(bench_tables::TTableBenchDocument& Doc) {
  TRVMemoryStream ms;
  Doc.data().SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true);
  return std::string(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}

// range(0): 1 for the binary form.
void BM_SaveTableDocumentRVF(benchmark::State& state) {
  bench_tables::TTableBenchDocument doc;
  SetBinary(doc, state.range(0) != 0);
  size_t bytes = 0;
  for (auto _ : state) bytes = SaveDocument(doc).size();
  state.counters["cells"] = bench_tables::kTables * bench_tables::kRows * bench_tables::kCols;
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_SaveTableDocumentRVF)->ArgName("binary")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_LoadTableDocumentRVF(benchmark::State& state) {
  bench_tables::TTableBenchDocument source;
  SetBinary(source, state.range(0) != 0);
  const std::string bytes = SaveDocument(source);
  bench_tables::TTableBenchDocument target(0);
  Integer items = 0;
  for (auto _ : state) {
    TBytesStream stream(bytes);
    TColor color = clNone;
    if (!target.data().LoadRVFFromStream(stream, color, nullptr, nullptr)) state.SkipWithError("read failed");
    items = target.data().ItemCount();
    state.PauseTiming();
    target.data().Clear();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
  state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadTableDocumentRVF)->ArgName("binary")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
