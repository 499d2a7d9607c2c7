// Text speed: measuring and drawing Latin text and Arabic/Hebrew text through the device-context
// text calls, reported as characters per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FontTypes.h"
#include "GdiText.h"
#include "WinGdi.h"

namespace {

// Times GDI text calls on batches of generated 80-character lines. The benchmarks share one memory
// device context, set up with its bitmap and font at the first call of Ctx(). Lines() builds the
// batch before the timed loop and hands back its character count, which Rate() turns into a speed
// afterwards. Measure() and Draw() hold the loops common to the Latin and complex texts; the
// extents and placement benchmarks have their own.
struct TTextBenchContext {
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HFONT font = nullptr;
  TTextBenchContext() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // Made from the screen's context: a new memory context holds a 1 x 1 monochrome bitmap, and a
    // bitmap compatible with that would be monochrome too.
    bmp = CreateCompatibleBitmap(screen, 1200, 60);
    ReleaseDC(nullptr, screen);
    SelectObject(dc, bmp);
    LOGFONTW lf{};
    // A negative height asks for the character height; a positive one would mean the cell height,
    // with internal leading.
    lf.lfHeight = -13;
    const char16_t name[] = u"Arial";
    // Six units: the five letters and the terminating zero.
    std::copy(name, name + 6, lf.lfFaceName);
    font = CreateFontIndirectW(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
};

TTextBenchContext& Ctx() {
  static TTextBenchContext c;
  return c;
}

// Lines of 80 characters, as layout measures them.
std::vector<std::u16string> Lines(const std::u16string& text, size_t totalChars, size_t& chars) {
  std::vector<std::u16string> lines;
  // Kept from line to line, so each line goes on in the text where the last one stopped.
  size_t pos = 0;
  chars = 0;
  // Only whole lines are made, so the count can pass the total: 1 << 20 gives 13,108 lines with
  // 1,048,640 characters, while 100 * 1024 gives exactly 1,280 lines.
  while (chars < totalChars) {
    // Every line differs (its number first), as the lines of a document do.
    std::u16string line;
    for (char d : std::to_string(lines.size())) line += char16_t(d);
    line += u' ';
    while (line.size() < 80) line += text[pos++ % text.size()];
    chars += line.size();
    lines.push_back(std::move(line));
  }
  return lines;
}

const std::u16string kLatin =
    u"The quick brown fox jumps over the lazy dog; 0123456789 \u00E9t\u00E9, na\u00EFve \u2014 \u201Cquoted\u201D text. ";
const std::u16string kComplex =
    u"\u0627\u0644\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645 \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD abc 123 ";

void Rate(benchmark::State& state, size_t chars) {
  // kIsRate divides by the elapsed time, so the characters of all iterations must be multiplied in
  // here.
  state.counters["chars/s"] = benchmark::Counter(double(chars) * state.iterations(), benchmark::Counter::kIsRate);
}

void Measure(benchmark::State& state, const std::u16string& text, size_t total) {
  size_t chars;
  auto lines = Lines(text, total, chars);
  HDC dc = Ctx().dc;
  for (auto _ : state) {
    int64_t width = 0;
    for (auto& l : lines) {
      SIZE sz;
      GetTextExtentPoint32W(dc, l.data(), int(l.size()), &sz);
      width += sz.cx;
    }
    benchmark::DoNotOptimize(width);
  }
  Rate(state, chars);
}

void Draw(benchmark::State& state, const std::u16string& text, size_t total) {
  size_t chars;
  auto lines = Lines(text, total, chars);
  HDC dc = Ctx().dc;
  for (auto _ : state)
    for (auto& l : lines) TextOutW(dc, 0, 10, l.data(), int(l.size()));
  Rate(state, chars);
}

void BM_MeasureLatin(benchmark::State& state) { Measure(state, kLatin, 1 << 20); }
BENCHMARK(BM_MeasureLatin)->Unit(benchmark::kMillisecond);

void BM_ExtentsLatin(benchmark::State& state) {
  size_t chars;
  auto lines = Lines(kLatin, 1 << 20, chars);
  HDC dc = Ctx().dc;
  std::vector<int> dx(200);
  for (auto _ : state) {
    for (auto& l : lines) {
      SIZE sz;
      int fit;
      // fit receives how many characters stay within 400 units, dx their running widths; its 200
      // entries are ample for 80 characters.
      GetTextExtentExPointW(dc, l.data(), int(l.size()), 400, &fit, dx.data(), &sz);
      benchmark::DoNotOptimize(fit);
    }
  }
  Rate(state, chars);
}
BENCHMARK(BM_ExtentsLatin)->Unit(benchmark::kMillisecond);

void BM_DrawLatin(benchmark::State& state) { Draw(state, kLatin, 1 << 20); }
BENCHMARK(BM_DrawLatin)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MeasureComplex(benchmark::State& state) { Measure(state, kComplex, 100 * 1024); }
BENCHMARK(BM_MeasureComplex)->Unit(benchmark::kMillisecond);

void BM_DrawComplex(benchmark::State& state) { Draw(state, kComplex, 100 * 1024); }
BENCHMARK(BM_DrawComplex)->Unit(benchmark::kMillisecond)->Iterations(2);

// What layout and painting do with one complex run: measure, place, draw.
void BM_MeasurePlaceDrawComplex(benchmark::State& state) {
  size_t chars;
  auto lines = Lines(kComplex, 100 * 1024, chars);
  HDC dc = Ctx().dc;
  std::vector<int> dx(400), caret(200);
  std::vector<uint32_t> order(200);
  std::vector<WCHAR> glyphs(400);
  for (auto _ : state) {
    for (auto& l : lines) {
      SIZE sz;
      int n = int(l.size());
      GetTextExtentPoint32W(dc, l.data(), n, &sz);
      GCP_RESULTSW r{};
      r.lStructSize = sizeof(r);
      r.lpOrder = order.data();
      r.lpDx = dx.data();
      r.lpCaretPos = caret.data();
      r.lpGlyphs = glyphs.data();
      // Capacity on entry, number of glyphs produced on return, so it must be set again for each
      // line.
      r.nGlyphs = 400;
      GetCharacterPlacementW(dc, l.data(), n, 0, &r, GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE | GCP_DIACRITIC);
      // The glyph indexes are already shaped and ordered, so they are drawn as they are, with the
      // advances from the placement.
      ExtTextOutW(dc, 0, 10, ETO_GLYPH_INDEX, nullptr, glyphs.data(), r.nGlyphs, dx.data());
    }
  }
  Rate(state, chars);
}
BENCHMARK(BM_MeasurePlaceDrawComplex)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
