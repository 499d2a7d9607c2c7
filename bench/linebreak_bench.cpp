// Line-breaking speed on a long text that mixes Latin and Cyrillic words, digits, punctuation and
// brackets, ideographs and kana, combining marks and surrogate pairs: the class of every code
// unit, every break opportunity walked backwards and forwards, and lines of 60 code units broken
// as layout breaks them. Reported as MB/s of UTF-16 text.
#include <benchmark/benchmark.h>

#include <string>

#include "RVLineBreak.h"

namespace {

const std::u16string& MixedText() {
  static const std::u16string text = [] {
    const std::u16string pieces[] = {
        u"The quick brown fox jumps over the lazy dog; ",
        u"well-known (bracketed) text, 12,345.67 $50 or 25% \u2014 ",
        u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440! ",
        u"\u6F22\u5B57\u3068\u304B\u306A\u3001\u3053\u308C\u306F\u30C6\u30B9\u30C8\u3002",
        u"\U0001F600 emoji\U0001F44D and \u201Cquoted\u201D words\u2026 ",
        u"e\u0301te\u0301 na\u00EFve\t\u00ABcaf\u00E9\u00BB ",
    };
    std::u16string s;
    size_t n = 0;
    while (s.size() < (1u << 20)) s += pieces[n++ % std::size(pieces)];
    return s;
  }();
  return text;
}

void BM_CharClass(benchmark::State& state) {
  const std::u16string& s = MixedText();
  for (auto _ : state) {
    Integer sum = 0;
    for (Char ch : s) sum += RVLBCharClass(ch);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * s.size() * sizeof(Char));
}
BENCHMARK(BM_CharClass);

// Runs Pass (text, length) -> count over the whole text, reporting the text's bytes per second
// and the last count under Counter.
template <class TPass>
void RunOverText(benchmark::State& state, const char* Counter, TPass Pass) {
  const std::u16string& s = MixedText();
  Integer count = 0;
  for (auto _ : state) {
    count = Pass(s.data(), static_cast<Integer>(s.size()));
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(state.iterations() * s.size() * sizeof(Char));
  state.counters[Counter] = count;
}

// From the end back to the start, each search asking for the break before the last one found.
void BM_FindBreakBeforeAll(benchmark::State& state) {
  RunOverText(state, "breaks", [](const Char* text, Integer len) {
    Integer breaks = 0;
    Integer index = len - 1;
    while (const Char* p = RVLBFindBreakBefore(text, len, index, false, true)) {
      ++breaks;
      index = static_cast<Integer>(p - text);
    }
    return breaks;
  });
}
BENCHMARK(BM_FindBreakBeforeAll);

// From the start to the end: each search starts at the first character after a break, which
// stands in for the previous one.
void BM_FindFirstBreakAll(benchmark::State& state) {
  RunOverText(state, "breaks", [](const Char* text, Integer len) {
    Integer breaks = 0;
    Integer pos = 0;
    while (pos < len) {
      Integer lastClass = 12;
      Char lastChar = 0;
      Integer r = RVLBFindFirstBreak(text + pos, len - pos, 0, 0, lastClass, lastChar, false);
      if (lastChar != 0) break;
      ++breaks;
      pos += r;
      while (pos < len && text[pos] == u' ') ++pos;
    }
    return breaks;
  });
}
BENCHMARK(BM_FindFirstBreakAll);

// Lines of at most 60 code units, each broken at the last opportunity before the one that does
// not fit (a word longer than the line is cut).
void BM_BreakLines(benchmark::State& state) {
  RunOverText(state, "lines", [](const Char* text, Integer len) {
    const Integer width = 60;
    Integer lines = 0;
    Integer pos = 0;
    while (len - pos > width) {
      const Char* p = RVLBFindBreakBefore(text + pos, len - pos, width, false, false);
      pos = p ? static_cast<Integer>(p - text) + 1 : pos + width;
      ++lines;
    }
    return lines;
  });
}
BENCHMARK(BM_BreakLines);

}  // namespace

BENCHMARK_MAIN();
