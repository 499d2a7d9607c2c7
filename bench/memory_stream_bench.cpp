// Writing a document piece by piece into the engine's memory stream: 4 MB in writes of a few
// bytes, as the RVF and RTF writers do. The 256 KB growth step keeps reallocations to one per
// 256 KB; the platform stream's 8 KB step is measured beside it for comparison.
//
// The growth benchmarks write 4 to 20 MB the same way while the writer's other allocations
// (small blocks, kept) land behind the stream's block, and after the allocator has raised its
// threshold for mapping large blocks to 32 MB (as it does in a long-running program once it has
// freed a large block): reallocation then copies the block, and fixed steps copy it once per
// step, quadratic in the output. "reallocs" counts the capacity changes, "copied_MB" what they
// may copy (the capacity before each). Target: the time per MB flat from 4 to 20 MB. (Beyond
// that the block outgrows the threshold: it is mapped afresh and grown without copies, and what
// is timed is mostly the system's first touch of its pages.)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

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

// Frees a mapped block of 32 MB, once: the allocator then keeps blocks up to that size in the
// heap instead of mapping them (32 MB is as far as it raises the threshold by itself).
void RaiseMappingThreshold() {
  static const bool raised = [] {
    void* big = std::malloc((32u << 20) - 4096);
    benchmark::DoNotOptimize(big);
    std::free(big);
    return true;
  }();
  benchmark::DoNotOptimize(raised);
}

// range(0): megabytes written.
template <class TStreamClass>
void GrowWithNeighbours(benchmark::State& state) {
  RaiseMappingThreshold();
  const int64_t total = state.range(0) << 20;
  const char piece[kPiece] = {'a', 'b', 'c', 'd', 'e', '\r', '\n'};
  int64_t reallocs = 0, copied = 0;
  for (auto _ : state) {
    TStreamClass ms;
    std::vector<std::unique_ptr<char[]>> neighbours;
    neighbours.reserve(static_cast<size_t>(total / 4096 + 1));
    reallocs = copied = 0;
    Int64 capacity = 0;
    for (int64_t written = 0; written < total; written += kPiece) {
      ms.WriteBuffer(piece, kPiece);
      if (ms.Capacity() != capacity) {
        ++reallocs;
        copied += capacity;
        capacity = ms.Capacity();
      }
      if (written % 4096 < kPiece) neighbours.emplace_back(new char[48]);
    }
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.counters["reallocs"] = double(reallocs);
  state.counters["copied_MB"] = double(copied) / (1 << 20);
  state.SetBytesProcessed(state.iterations() * total);
}

void BM_RVMemoryStreamGrowth(benchmark::State& state) { GrowWithNeighbours<TRVMemoryStream>(state); }
void BM_PlatformMemoryStreamGrowth(benchmark::State& state) { GrowWithNeighbours<TMemoryStream>(state); }
}  // namespace

BENCHMARK(BM_RVMemoryStreamPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformMemoryStreamPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RVMemoryStreamGrowth)->ArgNames({"MB"})->Arg(4)->Arg(8)->Arg(16)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlatformMemoryStreamGrowth)->ArgNames({"MB"})->Arg(4)->Arg(8)->Arg(16)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
