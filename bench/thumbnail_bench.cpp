// Thumbnails of photographs: a 4000 x 3000 picture made into a 400 x 300 thumbnail (the picture
// copied into the work bitmap and resampled in two passes), as a bitmap and as a JPEG. Target:
// under 60 ms per thumbnail in a release build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "Classes.h"
#include "Pictures.h"
#include "RVThumbMaker.h"

namespace {

// A photo-like picture: smooth gradients with some noise.
std::unique_ptr<TBitmap> Photo(int w, int h) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<Byte*>(bmp->ScanLine(y));
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      row[x * 3] = Byte(std::clamp(x * 255 / w + noise, 0, 255));
      row[x * 3 + 1] = Byte(std::clamp(y * 255 / h + noise, 0, 255));
      row[x * 3 + 2] = Byte(std::clamp((x + y) * 255 / (w + h) + noise, 0, 255));
    }
  }
  return bmp;
}

void BM_ThumbnailOfBitmap4000x3000(benchmark::State& state) {
  auto photo = Photo(4000, 3000);
  TRVThumbnailMaker maker;
  for (auto _ : state) {
    std::unique_ptr<TBitmap> t(maker.MakeThumbnail(photo.get(), 400, 300));
    benchmark::DoNotOptimize(t.get());
  }
}
BENCHMARK(BM_ThumbnailOfBitmap4000x3000)->Unit(benchmark::kMillisecond);

void BM_ThumbnailOfJpeg4000x3000(benchmark::State& state) {
  TJPEGImage jpg;
  {
    auto photo = Photo(4000, 3000);
    jpg.Assign(photo.get());
    TMemoryStream s;
    jpg.SaveToStream(&s);
    s.SetPosition(0);
    jpg.LoadFromStream(&s);
  }
  TRVThumbnailMaker maker;
  for (auto _ : state) {
    std::unique_ptr<TBitmap> t(maker.MakeThumbnail(&jpg, 400, 300));
    benchmark::DoNotOptimize(t.get());
  }
}
BENCHMARK(BM_ThumbnailOfJpeg4000x3000)->Unit(benchmark::kMillisecond);

// The resampling alone, from a 24-bit work bitmap.
void BM_Resample4000x3000To400x300(benchmark::State& state) {
  auto photo = Photo(4000, 3000);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(400, 300);
  for (auto _ : state) RVResampleBitmap(*photo, target);
}
BENCHMARK(BM_Resample4000x3000To400x300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
