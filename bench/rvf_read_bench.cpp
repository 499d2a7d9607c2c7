// Loading the 4-million-character document of the RVF write benchmark from what the writer makes
// of it (style blocks included), one or six runs per paragraph, in the text form (hexadecimal
// UTF-16 lines) and the binary form (raw UTF-16 ended by U+2029). Targets (release build): under
// 200 ms for the text form, 120 ms for the binary form.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchDocument.h"
#include "Classes.h"
#include "RVClasses.h"
#include "RVFReader.h"

namespace {

using namespace bench_document;

std::string SavedDocument(int runsPerPara, bool binary) {
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  props.DocumentPixelsPerInch = 96;
  props.RVFOptions = {rvfoSaveTextStyles, rvfoSaveParaStyles};
  if (binary) props.RVFOptions.Include(rvfoSaveBinary);
  TBenchRVData doc(&style, &props);
  Build(doc, Runs(runsPerPara), runsPerPara);
  TRVMemoryStream ms;
  doc.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true);
  return std::string(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}

// range(0): runs per paragraph; range(1): 1 for the binary form.
void BM_LoadRVF(benchmark::State& state) {
  const int runsPerPara = static_cast<int>(state.range(0));
  const bool binary = state.range(1) != 0;
  const std::string bytes = SavedDocument(runsPerPara, binary);
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  Integer items = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<TBenchRVData>(&style, &props);
    TBytesStream stream(bytes);
    TColor color = clNone;
    if (!doc->LoadRVFFromStream(stream, color, nullptr, nullptr)) state.SkipWithError("read failed");
    items = doc->ItemCount();
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
  state.counters["bytes"] = double(bytes.size());
}

BENCHMARK(BM_LoadRVF)
    ->ArgNames({"runs", "binary"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({kStyles, 0})
    ->Args({kStyles, 1})
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
