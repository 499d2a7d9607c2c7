// Looking up every control word and control symbol of the RTF benchmark document (split out
// before timing, as the reader meets them) in the RTF keyword table. Target (release build): the
// whole document's words in under 10 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "RTFBenchInput.h"
#include "RVRTFKeywords.h"

namespace {

// The control words of an RTF text without their backslashes and parameters; control symbols
// as their one character (a \' escape's hex digits are data, not words).
std::vector<std::string_view> ControlWords(const std::string& rtf) {
  std::vector<std::string_view> words;
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (size_t i = 0; i + 1 < rtf.size(); ++i) {
    if (rtf[i] != '\\') continue;
    size_t j = i + 1;
    if (!isLetter(rtf[j])) {
      words.emplace_back(rtf.data() + j, 1);
      i = rtf[j] == '\'' ? j + 2 : j;
      continue;
    }
    while (j < rtf.size() && isLetter(rtf[j])) ++j;
    words.emplace_back(rtf.data() + i + 1, j - i - 1);
    i = j - 1;
  }
  return words;
}

void BM_FindEveryControlWord(benchmark::State& state) {
  static const std::string rtf = RTFBenchDocument();
  const std::vector<std::string_view> words = ControlWords(rtf);
  Integer unknown = 0;
  for (auto _ : state) {
    unknown = 0;
    for (std::string_view w : words) unknown += FindKeyword(w) < 0;
    benchmark::DoNotOptimize(unknown);
  }
  state.counters["words"] = double(words.size());
  state.counters["unknown"] = double(unknown);
  state.counters["bytes"] = double(rtf.size());
}

BENCHMARK(BM_FindEveryControlWord)->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
