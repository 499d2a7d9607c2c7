// Packing DocX parts: 20 MB of WordprocessingML (the benchmark document's 40,000 paragraphs, four
// runs each, as paragraphs with styled runs) deflated and written as four ZIP entries with the
// central directory. Target: under 200 ms for the 20 MB. Deflate and the CRC alone are timed
// beside it: zlib's deflate at the default level is nearly all of the time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchDocument.h"
#include "Deflate.h"
#include "RVClasses.h"
#include "RVDocXSaveFuncs.h"
#include "RVZip.h"

namespace {

constexpr int kRunsPerPara = 4;
constexpr size_t kTotalBytes = size_t(20) << 20;

// The parts, made once: each paragraph as the body writer writes one, until 20 MB are reached
// (the document's paragraphs again from the start when they run out).
std::vector<std::pair<std::string, std::string>> MakeParts() {
  const std::vector<std::u16string> runs = bench_document::Runs(kRunsPerPara);
  const char* names[] = {"word/document.xml", "word/header.xml", "word/footnotes.xml", "word/endnotes.xml"};
  std::vector<std::pair<std::string, std::string>> parts;
  const size_t partBytes = kTotalBytes / 4;
  size_t k = 0;
  for (const char* name : names) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document " +
        RVGetOOXMLNamespaces({"ve", "o", "r", "m", "v", "wp", "w10", "w", "wne"}) + "><w:body>";
    const std::string tail = "</w:body></w:document>";
    while (xml.size() + tail.size() < partBytes) {
      const size_t para = k / kRunsPerPara;
      xml += "<w:p><w:pPr><w:pStyle w:val=\"" + std::to_string(para % 2) + "\"/></w:pPr>";
      for (int r = 0; r < kRunsPerPara; r++, k++) {
        xml += "<w:r><w:rPr><w:rStyle w:val=\"c" + std::to_string(r % bench_document::kStyles) +
               "\"/><w:sz w:val=\"20\"/></w:rPr>";
        TMemoryStream text;
        RVWriteOOXMLTextElement(&text, "w:t", RVMakeOOXMLStr(runs[k % runs.size()]));
        xml += text.Bytes() + "</w:r>";
      }
      xml += "</w:p>";
    }
    xml += tail;
    parts.emplace_back(name, std::move(xml));
  }
  return parts;
}

void BM_PackDocXParts(benchmark::State& state) {
  static const auto parts = MakeParts();
  size_t bytes = 0, packed = 0;
  for (const auto& p : parts) bytes += p.second.size();
  for (auto _ : state) {
    TRVMemoryStream target;
    TRVZipPacker zip;
    zip.CreateZipInStream(&target);
    for (const auto& [name, xml] : parts)
      if (!zip.Add(name, xml.data(), Cardinal(xml.size()))) state.SkipWithError("Add failed");
    if (!zip.Close()) state.SkipWithError("Close failed");
    packed = size_t(target.Size());
    benchmark::DoNotOptimize(target.Memory());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["MB"] = double(bytes) / (1 << 20);
  state.counters["packedKB"] = double(packed) / 1024;
}
BENCHMARK(BM_PackDocXParts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What the packer cannot go below: zlib's deflate of the same parts, and the CRC, alone.
void BM_DeflateAlone(benchmark::State& state) {
  static const auto parts = MakeParts();
  for (auto _ : state)
    for (const auto& p : parts) benchmark::DoNotOptimize(DeflateBytes(p.second.data(), p.second.size()).Size);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotalBytes));
}
BENCHMARK(BM_DeflateAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CRC32(benchmark::State& state) {
  static const auto parts = MakeParts();
  for (auto _ : state)
    for (const auto& p : parts) benchmark::DoNotOptimize(RVCalcCRC32(p.second.data(), p.second.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotalBytes));
}
BENCHMARK(BM_CRC32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
