// Loading a 4-million-character RVF document: 40,000 paragraphs of 100 characters, each made of
// six runs in the six text styles of a default style sheet (240,000 text records, as the writer
// gives them), in the text form (hexadecimal UTF-16 lines) and in the binary form (raw UTF-16
// ended by U+2029). Targets (release build): under 200 ms for the text form, 120 ms for the binary.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "CRVData.h"
#include "Classes.h"
#include "RVDataRootProps.h"
#include "RVFReader.h"
#include "RVStyle.h"

namespace {

class TBenchRVData : public TCustomRVData {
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

constexpr int kParagraphs = 40000;
constexpr int kParaChars = 100;
constexpr int kStyles = 6;

std::string Hex(const std::u16string& s) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 4);
  for (char16_t c : s) {
    unsigned lo = c & 0xFF, hi = c >> 8;
    out += digits[lo >> 4];
    out += digits[lo & 15];
    out += digits[hi >> 4];
    out += digits[hi & 15];
  }
  return out;
}

// The document's RVF, record by record as the grammar gives it.
std::string MakeRVF(bool binary) {
  const std::u16string source =
      u"The quick brown fox jumps over the lazy dog; 0123456789 \u00E9t\u00E9, na\u00EFve text for a paragraph. ";
  std::string out = "-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n";
  size_t pos = 0;
  char header[64];
  for (int p = 0; p < kParagraphs; ++p) {
    int left = kParaChars;
    for (int r = 0; r < kStyles; ++r) {
      int len = r + 1 == kStyles ? left : kParaChars / kStyles;
      left -= len;
      std::u16string s(static_cast<size_t>(len), u' ');
      for (int i = 0; i < len; ++i) s[i] = source[pos++ % source.size()];
      std::snprintf(header, sizeof header, "%d 1 %d %d %d 0\r\n", r, r == 0 ? p % 2 : -1, r == 0 ? 8 : 9,
                    binary ? 0 : 3);
      out += header;
      if (binary) {
        out.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
        out.append("\x29\x20", 2);
      } else {
        out += Hex(s);
        out += "\r\n";
      }
    }
  }
  return out;
}

void BM_LoadRVF(benchmark::State& state) {
  const bool binary = state.range(0) != 0;
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  const std::string bytes = MakeRVF(binary);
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
  state.SetLabel(binary ? "binary" : "text");
}

BENCHMARK(BM_LoadRVF)->Arg(0)->Arg(1)->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace

// As the document benchmark: the heap is kept between iterations, as a running editor keeps it.
int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
