// Saving a 4-million-character document as RVF: 40,000 paragraphs of 100 characters built
// through AddNL in the 6 text styles of a default style sheet, one run per paragraph (styles
// taking turns) or six runs per paragraph, written to memory in the text form (hexadecimal
// lines) and the binary form (raw UTF-16). Target: under 120 ms per save in a release build.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "CRVData.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVStyle.h"

namespace {

class TBenchRVData : public TCustomRVData {
  RV_DECLARE_CLASS(TBenchRVData)
 public:
  TBenchRVData(TRVStyle* style, TRVDataRootProperties* props) : FStyle(style), FProps(props) {}
  ~TBenchRVData() override { Clear(); }
  TRVFlags GetFlags() override { return {rvflRoot}; }
  void SetFlags(TRVFlags) override {}
  TRVStyle* GetRVStyle() override { return FStyle; }
  TRVDataRootProperties* GetRootProperties() override { return FProps; }

 private:
  TRVStyle* FStyle;
  TRVDataRootProperties* FProps;
};

RV_IMPLEMENT_CLASS(TBenchRVData, TCustomRVData)

constexpr int kParagraphs = 40000;
constexpr int kParaChars = 100;
constexpr int kStyles = 6;

void Build(TCustomRVData& doc, int runsPerPara) {
  const std::u16string source =
      u"The quick brown fox jumps over the lazy dog; 0123456789 \u00E9t\u00E9, na\u00EFve text for a paragraph. ";
  size_t pos = 0;
  for (int p = 0; p < kParagraphs; ++p) {
    int left = kParaChars;
    for (int r = 0; r < runsPerPara; ++r) {
      int len = r + 1 == runsPerPara ? left : kParaChars / runsPerPara;
      left -= len;
      std::u16string s(static_cast<size_t>(len), u' ');
      for (int i = 0; i < len; ++i) s[i] = source[pos++ % source.size()];
      doc.AddNL(s, runsPerPara == 1 ? p % kStyles : r % kStyles, r == 0 ? p % 2 : -1);
    }
  }
}

// range(0): runs per paragraph; range(1): 1 for the binary form.
void BM_SaveRVF(benchmark::State& state) {
  const int runsPerPara = static_cast<int>(state.range(0));
  const bool binary = state.range(1) != 0;
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  props.DocumentPixelsPerInch = 96;
  props.RVFOptions = {rvfoSaveTextStyles, rvfoSaveParaStyles};
  if (binary) props.RVFOptions.Include(rvfoSaveBinary);
  TBenchRVData doc(&style, &props);
  Build(doc, runsPerPara);
  size_t bytes = 0;
  for (auto _ : state) {
    TRVMemoryStream ms;
    if (!doc.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true)) state.SkipWithError("save failed");
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["items"] = double(doc.ItemCount());
}

BENCHMARK(BM_SaveRVF)
    ->ArgNames({"runs", "binary"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({kStyles, 0})
    ->Args({kStyles, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
