#include "GlyphBlit.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "FontEngine.h"

namespace {

// Larger glyphs the painter fills as outlines, not from its glyph images.
constexpr int kMaxPpem = 63;
// Glyph images kept per strike before the strike starts afresh (a face of many glyphs would
// otherwise hold them all), and strikes kept before they all start afresh (every zoom makes sizes
// of its own): some 32 MB at most, where text of one script at a few sizes takes a few dozen
// kilobytes.
constexpr size_t kMaxStrikeBytes = size_t(1) << 20;
constexpr size_t kMaxStrikes = 32;

struct TGlyphImage {
  int16_t Left = 0, Top = 0;  // of the image from the origin, y upwards
  uint16_t Width = 0, Height = 0;
  uint16_t Stride = 0;  // of the rows, a multiple of four pixels (the rest uncovered)
  uint32_t Offset = 0;  // into the strike's pixels
  bool Known = false;
  bool Outline = true;  // false: a glyph the library gives as a bitmap of its own
};

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// The glyph images of one face at one size (antialiased grey), rendered on first use.
class TGlyphStrike {
 public:
  TGlyphStrike(TFontFace* face, int ppem) {
    FT_Library lib = Library();
    if (!lib || FT_New_Face(lib, face->FileName().c_str(), face->Index(), &FFace) != 0) {
      FFace = nullptr;
      return;
    }
    if (!FT_IS_SCALABLE(FFace) || FT_Set_Pixel_Sizes(FFace, 0, FT_UInt(ppem)) != 0) return;
    FGlyphs = size_t(std::max<FT_Long>(FFace->num_glyphs, 0));
    FPages.resize((FGlyphs + kPage - 1) / kPage);
    FUsable = true;
  }
  ~TGlyphStrike() {
    if (FFace) FT_Done_Face(FFace);
  }
  TGlyphStrike(const TGlyphStrike&) = delete;
  TGlyphStrike& operator=(const TGlyphStrike&) = delete;

  bool Usable() const { return FUsable; }
  void Refuse() { FUsable = false; }

  // The image of a glyph, rendered on first use; nullptr for a glyph outside the face.
  const TGlyphImage* Image(uint32_t glyph) {
    if (glyph >= FGlyphs) return nullptr;
    auto& page = FPages[glyph / kPage];
    if (!page) page = std::make_unique<TGlyphImage[]>(kPage);
    TGlyphImage& g = page[glyph % kPage];
    if (!g.Known) Render(glyph, g);
    return &g;
  }
  const uint8_t* Pixels(const TGlyphImage& g) const { return FPixels.data() + g.Offset; }

  // Starts afresh past a bound; called between draws, while no image of it is held.
  void Trim() {
    if (FPixels.size() <= kMaxStrikeBytes) return;
    for (auto& page : FPages) page.reset();
    FPixels.clear();
  }

 private:
  void Render(uint32_t glyph, TGlyphImage& g) {
    g = TGlyphImage();
    g.Known = true;
    // Unhinted, as the painter's raw fonts are asked for; a glyph that does not load draws nothing
    // there either.
    if (FT_Load_Glyph(FFace, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH) != 0)
      return;
    FT_GlyphSlot slot = FFace->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
      g.Outline = false;
      return;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& b = slot->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.num_grays != 256) {
      g.Outline = false;
      return;
    }
    if (b.width > 1024 || b.rows > 1024) {  // a glyph far beyond its em: the painter draws it
      g.Outline = false;
      return;
    }
    if (b.width == 0 || b.rows == 0) return;
    g.Left = int16_t(slot->bitmap_left);
    g.Top = int16_t(slot->bitmap_top);
    g.Width = uint16_t(b.width);
    g.Height = uint16_t(b.rows);
    g.Stride = uint16_t((b.width + 3) & ~3u);
    g.Offset = uint32_t(FPixels.size());
    FPixels.resize(FPixels.size() + size_t(g.Stride) * b.rows);  // the padding uncovered
    uint8_t* out = FPixels.data() + g.Offset;
    for (unsigned row = 0; row < b.rows; ++row)
      std::memcpy(out + size_t(row) * g.Stride, b.buffer + std::ptrdiff_t(row) * b.pitch, b.width);
  }

  FT_Face FFace = nullptr;
  bool FUsable = false;
  // The glyphs' entries in pages made on first use (faces of many scripts have tens of thousands).
  static constexpr size_t kPage = 256;
  size_t FGlyphs = 0;
  std::vector<std::unique_ptr<TGlyphImage[]>> FPages;
  std::vector<uint8_t> FPixels;
};

std::mutex gLock;

// The painter's source-over blend of an opaque colour at a coverage, to the bit: the colour and
// the pixel each scaled per channel by (x * a + (x * a >> 8) + 128) >> 8, the pixel by 255 less
// the scaled colour's alpha.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint64_t t = ((uint64_t(x) | (uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
  t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
  t &= 0x00ff00ff00ff00ffULL;
  return uint32_t(t) | uint32_t(t >> 24);
}

inline void BlendPixel(uint32_t& dst, uint32_t src, uint32_t coverage) {
  if (coverage == 0) return;
  if (coverage == 255) {
    dst = src;
    return;
  }
  const uint32_t s = ByteMul(src, coverage);
  dst = s + ByteMul(dst, 255 - (s >> 24));
}

#if defined(__SSE2__)
inline __m128i ByteMul16(__m128i x, __m128i a) {
  __m128i t = _mm_mullo_epi16(x, a);
  t = _mm_add_epi16(t, _mm_srli_epi16(t, 8));
  t = _mm_add_epi16(t, _mm_set1_epi16(0x80));
  return _mm_srli_epi16(t, 8);
}
#endif

// One row of a glyph's coverage onto N pixels. The arithmetic is the same for every coverage
// (0 keeps the pixel, 255 gives the colour), so four pixels go together.
void BlendRowNarrow(uint32_t* dst, const uint8_t* coverage, int n, uint32_t src) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i src16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(src)), zero);
  const __m128i all = _mm_set1_epi16(255);
  const __m128i srcx4 = _mm_set1_epi32(int(src));
  for (; i + 4 <= n; i += 4) {
    uint32_t c4;
    std::memcpy(&c4, coverage + i, 4);
    if (c4 == 0) continue;
    __m128i* d = reinterpret_cast<__m128i*>(dst + i);
    if (c4 == 0xFFFFFFFFu) {
      _mm_storeu_si128(d, srcx4);
      continue;
    }
    __m128i c = _mm_cvtsi32_si128(int(c4));
    c = _mm_unpacklo_epi8(c, c);
    c = _mm_unpacklo_epi16(c, c);  // each coverage four times, one per channel
    const __m128i cLo = _mm_unpacklo_epi8(c, zero), cHi = _mm_unpackhi_epi8(c, zero);
    const __m128i sLo = ByteMul16(src16, cLo), sHi = ByteMul16(src16, cHi);
    const __m128i aLo = _mm_sub_epi16(all, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF));
    const __m128i aHi = _mm_sub_epi16(all, _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF));
    const __m128i p = _mm_loadu_si128(d);
    const __m128i dLo = ByteMul16(_mm_unpacklo_epi8(p, zero), aLo);
    const __m128i dHi = ByteMul16(_mm_unpackhi_epi8(p, zero), aHi);
    _mm_storeu_si128(d, _mm_packus_epi16(_mm_add_epi16(sLo, dLo), _mm_add_epi16(sHi, dHi)));
  }
#endif
  for (; i < n; ++i) BlendPixel(dst[i], src, coverage[i]);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define RV_BLEND_WIDE 1
// The same eight pixels at a time where the processor has the wider registers (each half of a
// register takes four pixels as the narrow form does); the rest of the row goes the narrow way.
__attribute__((target("avx2"), always_inline)) inline __m256i ByteMul16Wide(__m256i x, __m256i a) {
  __m256i t = _mm256_mullo_epi16(x, a);
  t = _mm256_add_epi16(t, _mm256_srli_epi16(t, 8));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(0x80)), 8);
}

__attribute__((target("avx2"))) void BlendRowWide(uint32_t* dst, const uint8_t* coverage, int n, uint32_t src) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i srcx8 = _mm256_set1_epi32(int(src));
  const __m256i src16 = _mm256_unpacklo_epi8(srcx8, zero);
  const __m256i all = _mm256_set1_epi16(255);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t c8;
    std::memcpy(&c8, coverage + i, 8);
    if (c8 == 0) continue;
    __m256i* d = reinterpret_cast<__m256i*>(dst + i);
    if (c8 == ~uint64_t(0)) {
      _mm256_storeu_si256(d, srcx8);
      continue;
    }
    __m128i c = _mm_cvtsi64_si128(static_cast<long long>(c8));
    c = _mm_unpacklo_epi8(c, c);
    // Pixels 0-3 in the low half, 4-7 in the high one, each coverage four times.
    const __m256i cy = _mm256_set_m128i(_mm_unpackhi_epi16(c, c), _mm_unpacklo_epi16(c, c));
    const __m256i cLo = _mm256_unpacklo_epi8(cy, zero), cHi = _mm256_unpackhi_epi8(cy, zero);
    const __m256i sLo = ByteMul16Wide(src16, cLo), sHi = ByteMul16Wide(src16, cHi);
    const __m256i aLo = _mm256_sub_epi16(all, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLo, 0xFF), 0xFF));
    const __m256i aHi = _mm256_sub_epi16(all, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHi, 0xFF), 0xFF));
    const __m256i p = _mm256_loadu_si256(d);
    const __m256i dLo = ByteMul16Wide(_mm256_unpacklo_epi8(p, zero), aLo);
    const __m256i dHi = ByteMul16Wide(_mm256_unpackhi_epi8(p, zero), aHi);
    _mm256_storeu_si256(d, _mm256_packus_epi16(_mm256_add_epi16(sLo, dLo), _mm256_add_epi16(sHi, dHi)));
  }
  if (i < n) BlendRowNarrow(dst + i, coverage + i, n - i, src);
}
#endif

void BlendRow(uint32_t* dst, const uint8_t* coverage, int n, uint32_t src) {
#if defined(RV_BLEND_WIDE)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    BlendRowWide(dst, coverage, n, src);
    return;
  }
#endif
  BlendRowNarrow(dst, coverage, n, src);
}

// Where glyphs are blended: the image's rows and the clip's rectangles as edges, [Left, Right) and
// [Top, Bottom), with their bounds.
struct TBlendTarget {
  uchar* Bits;
  qsizetype BytesPerLine;
  int Width;
  struct TEdges {
    int Left, Top, Right, Bottom;
  };
  std::vector<TEdges> Clip;
  TEdges Bounds;

  TBlendTarget(QImage& image, const QRect* clip, int clipCount)
      : Bits(image.bits()), BytesPerLine(image.bytesPerLine()), Width(image.width()), Bounds{0, 0, 0, 0} {
    for (int k = 0; k < clipCount; ++k) {
      const QRect& c = clip[k];
      if (c.isEmpty()) continue;
      const TEdges e{c.left(), c.top(), c.right() + 1, c.bottom() + 1};
      Bounds = Clip.empty() ? e
                            : TEdges{std::min(Bounds.Left, e.Left), std::min(Bounds.Top, e.Top),
                                     std::max(Bounds.Right, e.Right), std::max(Bounds.Bottom, e.Bottom)};
      Clip.push_back(e);
    }
  }
};

void BlendGlyph(const TGlyphStrike& strike, const TGlyphImage& g, const TBlendTarget& to, QPoint origin, uint32_t src) {
  if (g.Width == 0) return;
  const int gl = origin.x() + g.Left, gt = origin.y() - g.Top;
  const int gr = gl + g.Width, gb = gt + g.Height;
  if (gr <= to.Bounds.Left || gl >= to.Bounds.Right || gb <= to.Bounds.Top || gt >= to.Bounds.Bottom) return;
  const uint8_t* pixels = strike.Pixels(g);
  for (const TBlendTarget::TEdges& c : to.Clip) {
    const int l = std::max(gl, c.Left), r = std::min(gr, c.Right);
    const int t = std::max(gt, c.Top), b = std::min(gb, c.Bottom);
    if (l >= r || t >= b) continue;
    // A row that ends at the glyph's own right edge runs on over its uncovered padding (which
    // leaves the pixels as they are) where the image row goes that far: whole groups of four.
    int n = r - l;
    if (r == gr && gl + g.Stride <= to.Width) n = gl + g.Stride - l;
    for (int y = t; y < b; ++y)
      BlendRow(reinterpret_cast<uint32_t*>(to.Bits + y * to.BytesPerLine) + l,
               pixels + size_t(y - gt) * g.Stride + (l - gl), n, src);
  }
}

// Whether this strike's glyphs are the painter's, to the pixel: a line of glyphs of common letters,
// marks and digits drawn both ways, black on white and in a colour on a colour.
bool SameAsPainter(TGlyphStrike& strike, TFontFace* face, int ppem, const QRawFont& raw) {
  if (!raw.isValid()) return false;
  std::vector<uint32_t> glyphs;
  for (char16_t ch : std::u16string_view(u"HamburgefonstivWQ@&%0189jy,.")) {
    const uint32_t g = face->GlyphOf(ch);
    if (g != 0) glyphs.push_back(g);
  }
  if (glyphs.empty()) return false;
  const int step = ppem + 2, width = step * int(glyphs.size()) + 2 * ppem, height = 3 * ppem + 4;
  QList<quint32> indexes;
  QList<QPointF> positions;
  std::vector<QPoint> origins;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const QPoint o(ppem / 2 + step * int(i), 2 * ppem);
    indexes.push_back(glyphs[i]);
    positions.push_back(QPointF(o));
    origins.push_back(o);
  }
  for (const auto& [back, ink] : {std::pair<QRgb, QRgb>(qRgb(255, 255, 255), qRgb(0, 0, 0)),
                                  std::pair<QRgb, QRgb>(qRgb(250, 236, 190), qRgb(30, 96, 170))}) {
    QImage theirs(width, height, QImage::Format_RGB32);
    theirs.fill(back);
    QImage mine = theirs.copy();
    {
      QPainter p(&theirs);
      p.setRenderHint(QPainter::TextAntialiasing, true);
      p.setPen(QColor(ink));
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes(indexes);
      run.setPositions(positions);
      p.drawGlyphRun(QPointF(0, 0), run);
    }
    const QRect all(0, 0, width, height);
    const TBlendTarget to(mine, &all, 1);
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const TGlyphImage* g = strike.Image(glyphs[i]);
      if (!g || !g->Outline) return false;
      BlendGlyph(strike, *g, to, origins[i], ink);
    }
    if (mine != theirs) return false;
  }
  return true;
}

}  // namespace

bool RVCanBlendGlyphsInto(const QImage& image) {
  return (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied) &&
         image.isDetached();
}

bool RVBlendGlyphs(TFontFace* face, int ppem, const std::function<QRawFont()>& qtFont, QImage& image,
                   const QRect* clip, int clipCount, const uint32_t* glyphs, const QPoint* origins, int count,
                   QRgb color) {
  if (!face || ppem <= 0 || ppem > kMaxPpem || qAlpha(color) != 255 || !RVCanBlendGlyphsInto(image)) return false;
  std::lock_guard<std::mutex> guard(gLock);
  static auto* strikes = new std::map<std::pair<TFontFace*, int>, std::unique_ptr<TGlyphStrike>>();
  auto key = std::make_pair(face, ppem);
  auto it = strikes->find(key);
  if (it == strikes->end()) {
    if (strikes->size() >= kMaxStrikes) strikes->clear();
    auto strike = std::make_unique<TGlyphStrike>(face, ppem);
    if (strike->Usable() && !SameAsPainter(*strike, face, ppem, qtFont())) strike->Refuse();
    it = strikes->emplace(key, std::move(strike)).first;
  }
  TGlyphStrike& strike = *it->second;
  if (!strike.Usable()) return false;
  strike.Trim();
  // Every glyph looked up first: one the painter must draw sends the whole run there.
  thread_local std::vector<const TGlyphImage*> images;
  images.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    images[size_t(i)] = strike.Image(glyphs[i]);
    if (images[size_t(i)] && !images[size_t(i)]->Outline) return false;
  }
  const TBlendTarget to(image, clip, clipCount);
  if (to.Clip.empty()) return true;
  for (int i = 0; i < count; ++i)
    if (images[size_t(i)]) BlendGlyph(strike, *images[size_t(i)], to, origins[i], color);
  return true;
}
