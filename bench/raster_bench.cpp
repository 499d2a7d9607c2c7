// Speed of the raster back-end: small filled and outlined rectangles, and full blits of a
// 1000 x 1000 bitmap. Time per operation is reported through items per second.
#include <benchmark/benchmark.h>

#include "WinGdi.h"

namespace {

struct Surface {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp;
  HGDIOBJ old;
  Surface(int w, int h) {
    HDC screen = GetDC(nullptr);
    bmp = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bmp);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

// 100,000 rectangles of 8 x 6 pixels, filled with a brush and outlined with the pen.
void BM_FillAndOutlineSmallRectangles(benchmark::State& state) {
  Surface s(1024, 768);
  HBRUSH brush = CreateSolidBrush(RGB(200, 30, 30));
  SelectObject(s.dc, brush);
  SelectObject(s.dc, GetStockObject(BLACK_PEN));
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      int x = (i * 37) % 1000, y = (i * 53) % 750;
      Rectangle(s.dc, x, y, x + 8, y + 6);
    }
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}
BENCHMARK(BM_FillAndOutlineSmallRectangles)->Unit(benchmark::kMillisecond);

// 100 copies of a 1000 x 1000 bitmap.
void BM_BlitLargeBitmap(benchmark::State& state) {
  Surface src(1000, 1000), dst(1000, 1000);
  RECT r{0, 0, 1000, 1000};
  HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
  FillRect(src.dc, &r, brush);
  DeleteObject(brush);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) BitBlt(dst.dc, 0, 0, 1000, 1000, src.dc, 0, 0, SRCCOPY);
    benchmark::DoNotOptimize(GetPixel(dst.dc, 5, 5));
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_BlitLargeBitmap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
