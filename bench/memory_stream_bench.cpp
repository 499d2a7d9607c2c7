// Writing a document piece by piece into the engine's memory stream: 4 MB in writes of a few
// bytes, as the RVF and RTF writers do. The 256 KB growth step keeps reallocations to one per
// 256 KB; the platform stream's 8 KB step is measured beside it for comparison.
#include <benchmark/benchmark.h>

#include "RVClasses.h"

namespace {
constexpr int kTotal = 4 * 1024 * 1024;
constexpr int kPiece = 7;

template <class TStreamClass>
void WritePieces(benchmark::State& state) {
  const char piece[kPiece] = {'a', 'b', 'c', 'd', 'e', '\r', '\n'};
  for (auto _ : state) {
    TStreamClass ms;
    for (int written = 0; written < kTotal; written += kPiece) ms.WriteBuffer(piece, kPiece);
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kTotal));
}

void BM_RVMemoryStreamPieces(benchmark::State& state) { WritePieces<TRVMemoryStream>(state); }
void BM_PlatformMemoryStreamPieces(benchmark::State& state) { WritePieces<TMemoryStream>(state); }
}  // namespace

BENCHMARK(BM_RVMemoryStreamPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformMemoryStreamPieces)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
