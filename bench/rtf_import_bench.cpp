// Loading the RTF benchmark document (bench/make_rtf_bench.py, about 4.9 MB) into an empty
// document with its styles: the RTF reader, text and paragraph styles found or added
// (rvrsAddIfNeeded and rvrsUseClosest), and the items placed. Target (release build, text and
// paragraph styles added as needed): under 150 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "CRVData.h"
#include "Classes.h"
#include "RTFBenchInput.h"
#include "RVDataRootProps.h"
#include "RVRTFProps.h"
#include "RVStyle.h"

namespace {

class TBenchImportData : public TCustomRVData {
 public:
  explicit TBenchImportData(TRVStyle* style) : Style(style) {}
  ~TBenchImportData() override { Clear(); }
  TRVFlags GetFlags() override { return Flags; }
  void SetFlags(TRVFlags v) override { Flags = v; }
  TRVStyle* GetRVStyle() override { return Style; }
  TRVStyle* Style;
  TRVFlags Flags{rvflRoot};
};

void BM_ImportBenchDocument(benchmark::State& state) {
  static const std::string rtf = RTFBenchDocument();
  const auto mode = static_cast<TRVReaderStyleMode>(state.range(0));
  TBytesStream stream(rtf);
  Integer items = 0, textStyles = 0, paraStyles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto style = std::make_unique<TRVStyle>();
    auto doc = std::make_unique<TBenchImportData>(style.get());
    TRVRTFReaderProperties props(doc.get());
    props.SetTextStyleMode(mode);
    props.SetParaStyleMode(mode);
    stream.SetPosition(0);
    state.ResumeTiming();
    if (props.ReadFromStream(stream, doc.get(), false) != rtf_ec_OK)
      state.SkipWithError("the benchmark document did not load");
    state.PauseTiming();
    items = doc->ItemCount();
    textStyles = style->TextStyles()->Count();
    paraStyles = style->ParaStyles()->Count();
    doc.reset();
    style.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = double(items);
  state.counters["text_styles"] = double(textStyles);
  state.counters["para_styles"] = double(paraStyles);
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(rtf.size()));
}

BENCHMARK(BM_ImportBenchDocument)
    ->Arg(rvrsAddIfNeeded)
    ->Arg(rvrsUseClosest)
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
