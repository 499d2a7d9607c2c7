// Speed of the code-page conversions on 10 MB of text. Target: at least 300 MB/s from 1252 and
// from UTF-8 to UTF-16; the two-byte page 936 (both ways) no slower than through iconv (about
// 30 MB/s read, 150 MB/s written).
#include <benchmark/benchmark.h>

#include <random>

#include "CodePage.h"
#include "RVUni.h"
#include "SysUtils.h"

namespace {
constexpr size_t kSize = 10 * 1024 * 1024;

// Western text: mostly ASCII letters and spaces, some accented letters and typographic marks.
const std::string& Text1252() {
  static const std::string text = [] {
    std::mt19937 rng(7);
    const char extra[] = "\xE9\xE8\xE0\xFC\xF6\xDF\x93\x94\x96\x80";
    std::string s(kSize, ' ');
    for (char& c : s) {
      unsigned r = rng() % 100;
      c = r < 15 ? ' ' : r < 95 ? static_cast<char>('a' + rng() % 26) : extra[rng() % 10];
    }
    return s;
  }();
  return text;
}

// The same kind of text in UTF-8, with a share of Cyrillic and CJK characters.
const std::string& TextUTF8() {
  static const std::string text = [] {
    std::mt19937 rng(7);
    std::string s;
    s.reserve(kSize + 8);
    while (s.size() < kSize) {
      unsigned r = rng() % 100;
      if (r < 80)
        s.push_back(static_cast<char>('a' + rng() % 26));
      else if (r < 90)
        s.push_back(' ');
      else if (r < 97)
        s += "\xD0\xB6";  // U+0436
      else
        s += "\xE4\xB8\x80";  // U+4E00
    }
    return s;
  }();
  return text;
}

// Chinese text in code page 936: two-byte characters of the GB2312 rows mixed with ASCII.
const std::string& Text936() {
  static const std::string text = [] {
    std::mt19937 rng(7);
    std::string s;
    s.reserve(kSize + 2);
    while (s.size() < kSize) {
      if (rng() % 4 == 0) {
        s.push_back(static_cast<char>(rng() % 3 == 0 ? ' ' : 'a' + rng() % 26));
      } else {
        s.push_back(static_cast<char>(0xB0 + rng() % 0x28));
        s.push_back(static_cast<char>(0xA1 + rng() % 0x5E));
      }
    }
    return s;
  }();
  return text;
}

void BM_1252ToUnicode(benchmark::State& state) {
  const std::string& text = Text1252();
  for (auto _ : state) benchmark::DoNotOptimize(CodePageToUnicode(text, 1252));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_RVAnsiToUnicode1252(benchmark::State& state) {
  const std::string& text = Text1252();
  for (auto _ : state) benchmark::DoNotOptimize(RVAnsiToUnicode(1252, text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_UTF8ToUnicode(benchmark::State& state) {
  const std::string& text = TextUTF8();
  for (auto _ : state) benchmark::DoNotOptimize(RVUTF8ToUnicode(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_UnicodeTo1252(benchmark::State& state) {
  static const UnicodeString text = CodePageToUnicode(Text1252(), 1252);
  for (auto _ : state) benchmark::DoNotOptimize(RVUnicodeToAnsi(1252, text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_1251ToUnicode(benchmark::State& state) {
  const std::string& text = Text1252();
  for (auto _ : state) benchmark::DoNotOptimize(RVAnsiToUnicode(1251, text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_936ToUnicode(benchmark::State& state) {
  const std::string& text = Text936();
  for (auto _ : state) benchmark::DoNotOptimize(RVAnsiToUnicode(936, text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_UnicodeTo936(benchmark::State& state) {
  static const UnicodeString text = RVAnsiToUnicode(936, Text936());
  for (auto _ : state) benchmark::DoNotOptimize(RVUnicodeToAnsi(936, text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
}  // namespace

BENCHMARK(BM_1252ToUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RVAnsiToUnicode1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTF8ToUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnicodeTo1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_1251ToUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_936ToUnicode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnicodeTo936)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
