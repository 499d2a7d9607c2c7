// Reading a 200 MB text file that is one line (words and spaces, no line break) into an empty
// document with LoadText, in code page 1252 and as UTF-8: the time of the read alone (the
// document is freed outside the timing). The heap is left as the system sets it up, so that every
// read gets its text's 400 MB afresh, as the first read of a program does. Target: under 4 s on a
// loaded machine; use repetitions and take the median.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchDocument.h"
#include "SysUtils.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileBytes = 200'000'000;

fs::path FilePath() { return fs::temp_directory_path() / ("zvt_one_line_" + std::to_string(::getpid()) + ".txt"); }

// Written once per run of the program, removed at its end.
const fs::path& OneLineFile() {
  static const fs::path path = [] {
    fs::path p = FilePath();
    std::string words;
    for (int i = 0; i < 10'000; ++i) words += "word" + std::to_string(i % 97) + ' ';
    std::ofstream out(p, std::ios::binary);
    for (size_t written = 0; written < kFileBytes; written += words.size())
      out.write(words.data(), static_cast<std::streamsize>(std::min(words.size(), kFileBytes - written)));
    return p;
  }();
  return path;
}

void BM_ReadTextOnOneLine(benchmark::State& state) {
  const Cardinal codePage = static_cast<Cardinal>(state.range(0));
  const UnicodeString file = OneLineFile().u16string();
  TRVStyle style;
  for (auto _ : state) {
    auto doc = std::make_unique<TBenchRVData>(&style);
    if (!doc->LoadText(file, 0, 0, false, codePage) || doc->ItemCount() != 1 ||
        doc->GetItemText(0).size() != kFileBytes)
      state.SkipWithError("the file was not read as one item of its text");
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(kFileBytes) / 1e6;
}
BENCHMARK(BM_ReadTextOnOneLine)->Arg(1252)->Arg(65001)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove(FilePath(), ec);
  return 0;
}
