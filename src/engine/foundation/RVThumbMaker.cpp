#include "RVThumbMaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "Pictures.h"
#include "RVFuncs.h"
#include "RVGrCache.h"
#include "RVGrHandler.h"

RV_IMPLEMENT_CLASS(TRVThumbnailMaker, TObject)

TRVThumbnailMaker::TRVThumbnailMaker()
    : FClassList{TBitmap::StaticClass(), TPngImage::StaticClass(), TJPEGImage::StaticClass(),
                 TWICImage::StaticClass()} {}

TRVThumbnailMaker::~TRVThumbnailMaker() = default;

void TRVThumbnailMaker::AllowThumbnailsFor(TGraphicClass Cls) {
  if (Cls && std::find(FClassList.begin(), FClassList.end(), Cls) == FClassList.end()) FClassList.push_back(Cls);
}

void TRVThumbnailMaker::DisallowThumbnailsFor(TGraphicClass Cls) {
  FClassList.erase(std::remove(FClassList.begin(), FClassList.end(), Cls), FClassList.end());
}

bool TRVThumbnailMaker::IsAllowedFor(TGraphic* Gr) {
  if (!Gr) return false;
  if (std::find(FClassList.begin(), FClassList.end(), Gr->ClassType()) == FClassList.end()) return false;
  return !RVGraphicHandler()->IsTransparent(Gr);
}

void TRVThumbnailMaker::AdjustThumbnailSize(Integer& Width, Integer& Height) const {
  const Integer larger = std::max(Width, Height);
  if (larger <= FMaxThumbnailSize || larger <= 0) return;
  const long double k = static_cast<long double>(FMaxThumbnailSize) / larger;
  Width = Integer(Round(Width * k));
  Height = Integer(Round(Height * k));
}

// ---- resampling ------------------------------------------------------------------------------

namespace {

typedef float v4sf __attribute__((vector_size(16)));

// Mitchell-Netravali with B = C = 1/3.
inline float Mitchell(float t) {
  const float x = std::fabs(t);
  if (x < 1.0f) return (7.0f * x * x * x - 12.0f * x * x + 16.0f / 3.0f) / 6.0f;
  if (x < 2.0f) return (-7.0f / 3.0f * x * x * x + 12.0f * x * x - 20.0f * x + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

// Clamped to 0..255 and rounded to the nearest integer, halves to even.
inline uint8_t ToByte(float v) {
  v = v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v;
#if defined(__SSE__) || defined(__x86_64__)
  return uint8_t(_mm_cvtss_si32(_mm_set_ss(v)));
#else
  return uint8_t(std::nearbyint(v));
#endif
}

// The contributors of every target pixel of one direction: source indices and weights, kept
// flat with each target's first entry and count.
struct TContributions {
  std::vector<int> Index;
  std::vector<float> Weight;
  std::vector<int> First, Count;
};

// Indices outside the picture are mirrored at its edges (below 0 about the first pixel, from the
// size on about the last), again while they still fall outside, so that every weight lands on a
// pixel and the weights keep their sum.
int Mirror(int j, int size) {
  for (int k = 0; k < 64 && (j < 0 || j >= size); ++k) j = j < 0 ? -j : 2 * size - j - 1;
  return std::clamp(j, 0, size - 1);
}

TContributions Contributions(int targetSize, int sourceSize, float support) {
  // The scale of the sides: by the pixel centres from end to end, except that a target side of
  // one pixel (or a one-pixel source) takes the ratio of the sides.
  float scale = sourceSize >= 2 && targetSize >= 2 ? float(targetSize - 1) / float(sourceSize - 1)
                                                   : float(targetSize) / float(sourceSize);
  const float inverse = scale < 1e-20f ? float(sourceSize) / 2.0f : 1.0f / scale;
  TContributions c;
  c.First.resize(size_t(targetSize));
  c.Count.resize(size_t(targetSize));
  const bool shrink = scale < 1.0f;
  const float width = shrink ? support * inverse : support;
  if (shrink) {
    const size_t room = size_t(std::max(1.0f, std::trunc(2.0f * width + 1.0f)));
    c.Index.reserve(room * size_t(targetSize));
    c.Weight.reserve(room * size_t(targetSize));
  }
  for (int i = 0; i < targetSize; ++i) {
    const float centre = float(i) * inverse;
    const int left = int(std::floor(centre - width)), right = int(std::ceil(centre + width));
    c.First[size_t(i)] = int(c.Index.size());
    for (int j = left; j <= right; ++j) {
      const float w = shrink ? scale * Mitchell(scale * (centre - float(j))) : Mitchell(centre - float(j));
      if (w == 0.0f) continue;
      c.Index.push_back(Mirror(j, sourceSize));
      c.Weight.push_back(w);
    }
    c.Count[size_t(i)] = int(c.Index.size()) - c.First[size_t(i)];
  }
  return c;
}

}  // namespace

namespace {

using TRowReader = std::function<const uint8_t*(int)>;

// The two passes over source rows of bytesPerPixel bytes (blue, green, red first) into the rows
// of a 24-bit target.
void Resample(int sw, int sh, int bytesPerPixel, const TRowReader& sourceRow, int tw, int th,
              const std::function<uint8_t*(int)>& targetRow, float support) {
  if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
  const TContributions cx = Contributions(tw, sw, support);
  // Horizontal pass into a work image of tw x sh pixels. The buffer is kept for the next
  // thumbnail of this thread unless it is large.
  const size_t workStride = size_t(tw) * 3;
  thread_local std::vector<uint8_t> work;
  work.resize(workStride * size_t(sh));
  std::vector<v4sf> row;
  row.resize(size_t(sw));
  for (int y = 0; y < sh; ++y) {
    const uint8_t* s = sourceRow(y);
    if (!s) throw EInvalidGraphicOperation("Scan line index out of range");
    for (int x = 0; x < sw; ++x, s += bytesPerPixel) row[size_t(x)] = v4sf{float(s[0]), float(s[1]), float(s[2]), 0.0f};
    uint8_t* out = work.data() + size_t(y) * workStride;
    for (int i = 0; i < tw; ++i, out += 3) {
      const int* idx = cx.Index.data() + cx.First[size_t(i)];
      const float* wt = cx.Weight.data() + cx.First[size_t(i)];
      const int n = cx.Count[size_t(i)];
      v4sf sum = {0, 0, 0, 0};
      for (int k = 0; k < n; ++k) sum += row[size_t(idx[k])] * wt[k];
      out[0] = ToByte(sum[0]);
      out[1] = ToByte(sum[1]);
      out[2] = ToByte(sum[2]);
    }
  }
  // Vertical pass: each target row sums its contributing work rows, channel by channel.
  const TContributions cy = Contributions(th, sh, support);
  std::vector<float> acc(workStride);
  for (int y = 0; y < th; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    const int first = cy.First[size_t(y)], n = cy.Count[size_t(y)];
    for (int k = 0; k < n; ++k) {
      const uint8_t* src = work.data() + size_t(cy.Index[size_t(first + k)]) * workStride;
      const float w = cy.Weight[size_t(first + k)];
      float* a = acc.data();
      for (size_t x = 0; x < workStride; ++x) a[x] += float(src[x]) * w;
    }
    uint8_t* out = targetRow(y);
    for (size_t x = 0; x < workStride; ++x) out[x] = ToByte(acc[x]);
  }
  if (work.capacity() > (size_t(16) << 20)) std::vector<uint8_t>().swap(work);
}

uint8_t* TargetRow(TBitmap& target, int y) { return static_cast<uint8_t*>(target.ScanLine(y)); }

}  // namespace

void RVResampleBitmap(TBitmap& Source, TBitmap& Target, float Support) {
  Integer bpp = 3;
  TBitmapPixels::Row(Source, 0, bpp);
  Resample(
      Source.GetWidth(), Source.GetHeight(), bpp,
      [&](int y) {
        Integer b;
        return TBitmapPixels::Row(Source, y, b);
      },
      Target.GetWidth(), Target.GetHeight(), [&](int y) { return TargetRow(Target, y); }, Support);
}

TBitmap* TRVThumbnailMaker::MakeThumbnail(TGraphic* Gr, Integer Width, Integer Height) {
  try {
    if (!IsAllowedFor(Gr)) return nullptr;
    const Integer gw = Gr->GetWidth(), gh = Gr->GetHeight();
    if (gw + gh == 0 || Width <= 0 || Height <= 0 || (Width == gw && Height == gh)) return nullptr;
    // A huge picture is never enlarged into a thumbnail.
    const Integer maxSize = FMaxThumbnailSize;
    if ((gw > maxSize || gh > maxSize) && (Width > maxSize || Height > maxSize) && Width > gw && Height > gh)
      return nullptr;
    AdjustThumbnailSize(Width, Height);
    if (Width <= 0 || Height <= 0 || gw <= 0 || gh <= 0) return nullptr;
    auto thumb = std::make_unique<TBitmap>();
    thumb->SetPixelFormat(pf24bit);
    thumb->SetSize(Width, Height);
    auto out = [&](int y) { return TargetRow(*thumb, y); };
    // Pictures whose decoded pixels are at hand are read in place: the same colours that a
    // 24-bit copy of them would hold, without copying a large picture first.
    if (auto* bmp = dynamic_cast<TBitmap*>(Gr)) {
      RVResampleBitmap(*bmp, *thumb, 2.0f);
      return thumb.release();
    }
    auto* raster = dynamic_cast<TRasterGraphic*>(Gr);
    Integer bpp = 0;
    if (raster && raster->PixelRow(0, bpp)) {
      Resample(
          gw, gh, bpp,
          [&](int y) {
            Integer b;
            return raster->PixelRow(y, b);
          },
          Width, Height, out, 2.0f);
      return thumb.release();
    }
    TBitmap work;
    try {
      work.Assign(Gr);
      work.SetPixelFormat(pf24bit);
    } catch (const Exception&) {
      work.SetPixelFormat(pf24bit);
      work.SetSize(gw, gh);
      work.Canvas()->Draw(0, 0, Gr);
    }
    if (work.GetEmpty()) return nullptr;
    RVResampleBitmap(work, *thumb, 2.0f);
    return thumb.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

namespace {
std::unique_ptr<TRVThumbnailMaker> GMaker;
}

void RVCreateThumbnailMaker() {
  if (!GMaker) GMaker = std::make_unique<TRVThumbnailMaker>();
}

void RVFreeThumbnailMaker() { GMaker.reset(); }

TRVThumbnailMaker* RVThumbnailMaker() {
  if (!GMaker) RVCreateThumbnailMaker();
  return GMaker.get();
}

void RVRefreshThumbnail(TRVGraphicHolder* Holder, Integer Width, Integer Height, std::unique_ptr<TGraphic>& ImageCopy,
                        bool& HasThumbnail) {
  if (!Holder) return;
  bool remake = !ImageCopy;
  if (ImageCopy && HasThumbnail) {
    Integer w = Width, h = Height;
    RVThumbnailMaker()->AdjustThumbnailSize(w, h);
    remake = ImageCopy->GetWidth() != w || ImageCopy->GetHeight() != h;
  }
  if (!remake) return;
  ImageCopy.reset(RVThumbnailMaker()->MakeThumbnail(Holder->GetGraphic(), Width, Height));
  HasThumbnail = ImageCopy != nullptr;
}
