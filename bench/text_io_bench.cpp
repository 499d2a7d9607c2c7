// Plain text of the 4-million-character benchmark document (40,000 paragraphs of 100 characters,
// CR LF between them) as UTF-8: reading it into an empty document with LoadTextFromStream at code
// page 65001, and writing that document back as UTF-8 with SaveTextToStreamA.
// Targets: reading under 30 ms, writing under 15 ms, in a release build.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchDocument.h"
#include "Classes.h"
#include "RVClasses.h"
#include "RVUni.h"

namespace {

using namespace bench_document;

constexpr Cardinal kUTF8 = 65001;

// The document's text in UTF-8, made once.
const std::string& TextUTF8() {
  static const std::string bytes = [] {
    std::u16string text;
    for (const std::u16string& run : Runs(1)) {
      if (!text.empty()) text += u"\r\n";
      text += run;
    }
    return RVUnicodeToAnsi(kUTF8, text);
  }();
  return bytes;
}

void BM_ReadTextUTF8(benchmark::State& state) {
  TRVStyle style;
  const std::string& bytes = TextUTF8();
  Integer items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<TBenchRVData>(&style);
    TBytesStream in(bytes);
    state.ResumeTiming();
    if (!doc->LoadTextFromStream(in, 0, 0, false, kUTF8)) state.SkipWithError("read failed");
    state.PauseTiming();
    items = doc->ItemCount();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(bytes.size());
  state.counters["paragraphs"] = double(items);
}
BENCHMARK(BM_ReadTextUTF8)->Unit(benchmark::kMillisecond);

void BM_WriteTextUTF8(benchmark::State& state) {
  TRVStyle style;
  TBenchRVData doc(&style);
  TBytesStream in(TextUTF8());
  if (!doc.LoadTextFromStream(in, 0, 0, false, kUTF8)) state.SkipWithError("read failed");
  size_t bytes = 0;
  for (auto _ : state) {
    TRVMemoryStream ms;
    if (!doc.SaveTextToStreamA(u"", ms, 80, false, false, kUTF8, true)) state.SkipWithError("write failed");
    bytes = static_cast<size_t>(ms.Size());
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["bytes"] = double(bytes);
  if (bytes != TextUTF8().size()) state.SkipWithError("the text written differs in length from the text read");
}
BENCHMARK(BM_WriteTextUTF8)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
