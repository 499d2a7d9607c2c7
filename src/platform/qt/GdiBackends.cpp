// The targets a device context draws on: raster images (memory bitmaps, the screen, window back
// buffers), PDF pages and measuring-only contexts; and the bitmap objects behind HBITMAP.
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegion>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "DCInternal.h"

namespace {

// Begins a painter on the device when none is active; counts the painters begun.
QPainter* EnsurePainter(std::unique_ptr<QPainter>& painter, QPaintDevice* device, int& generation) {
  if (!painter) {
    painter = std::make_unique<QPainter>(device);
    if (!painter->isActive()) {
      painter.reset();
      return nullptr;
    }
    ++generation;
  }
  return painter.get();
}

class TRasterBackend;

// Qt lets one painter at a time paint an image, while any number of contexts may draw on one
// window or bitmap (the window's own context, a control's canvas, the system caret's): the
// context that begins painting ends the painter of the one that painted the image before. Its
// next drawing begins a new painter, which its context sets up again (DCPreparePainter).
std::mutex gPaintersLock;
std::unordered_map<const QImage*, TRasterBackend*> gPainters;

class TRasterBackend : public TDCBackend {
 public:
  TRasterBackend(QImage* image, TDCKind kind, int ppiX = 96, int ppiY = 96, TGdiBitmap* bitmap = nullptr)
      : FImage(image), FKind(kind), FPpiX(ppiX > 0 ? ppiX : 96), FPpiY(ppiY > 0 ? ppiY : 96), FBitmap(bitmap) {}
  ~TRasterBackend() override { Flush(); }
  TDCKind Kind() const override { return FKind; }
  QPainter* Painter() override {
    if (!FPainter && (!FImage || FImage->isNull())) return nullptr;
    if (!FPainter) EndOtherPainter();
    if (FBitmap && FBitmap->Indexed) {
      // Drawing goes onto the image: it takes the scan lines' changes first, and the indexes
      // follow it afterwards.
      if (!FPainter) SyncBitmapImage(FBitmap);
      FBitmap->Indexed->ImageNewer = true;
    }
    const bool begun = !FPainter;
    QPainter* p = EnsurePainter(FPainter, FImage, PainterGeneration);
    if (p && begun) {
      std::lock_guard<std::mutex> lock(gPaintersLock);
      gPainters[FImage] = this;
    }
    return p;
  }
  void Flush() override {
    if (!FPainter) return;
    FPainter.reset();
    std::lock_guard<std::mutex> lock(gPaintersLock);
    if (auto it = gPainters.find(FImage); it != gPainters.end() && it->second == this) gPainters.erase(it);
  }
  QImage* Image() override {
    if (FBitmap && !FPainter) SyncBitmapImage(FBitmap);
    return FImage;
  }
  int Width() const override { return FImage ? FImage->width() : 0; }
  int Height() const override { return FImage ? FImage->height() : 0; }
  int BitsPerPixel() const override { return FImage && FImage->depth() == 24 ? 24 : 32; }
  bool SupportsRasterOps() const override { return true; }
  int PixelsPerInchX() const override { return FPpiX; }
  int PixelsPerInchY() const override { return FPpiY; }

 private:
  QImage* FImage;
  TDCKind FKind;
  int FPpiX, FPpiY;
  TGdiBitmap* FBitmap;
  std::unique_ptr<QPainter> FPainter;

  void EndOtherPainter() {
    TRasterBackend* other = nullptr;
    {
      std::lock_guard<std::mutex> lock(gPaintersLock);
      if (auto it = gPainters.find(FImage); it != gPainters.end() && it->second != this) other = it->second;
    }
    if (other) other->Flush();
  }
};

class TMeasureBackend : public TDCBackend {
 public:
  TMeasureBackend(int px, int py) : FPx(px > 0 ? px : 96), FPy(py > 0 ? py : 96) {}
  TDCKind Kind() const override { return TDCKind::Measure; }
  QPainter* Painter() override { return nullptr; }
  int Width() const override { return 0; }
  int Height() const override { return 0; }
  int PixelsPerInchX() const override { return FPx; }
  int PixelsPerInchY() const override { return FPy; }

 private:
  int FPx, FPy;
};

class TPrinterInfoBackend : public TMeasureBackend {
 public:
  TPrinterInfoBackend(int px, int py, int w, int h, int pw, int ph, int ox, int oy)
      : TMeasureBackend(px, py), FW(w), FH(h), FPW(pw), FPH(ph), FOX(ox), FOY(oy) {}
  TDCKind Kind() const override { return TDCKind::Printer; }
  int Width() const override { return FW; }
  int Height() const override { return FH; }
  int BitsPerPixel() const override { return 24; }
  int PhysicalWidth() const override { return FPW; }
  int PhysicalHeight() const override { return FPH; }
  int PhysicalOffsetX() const override { return FOX; }
  int PhysicalOffsetY() const override { return FOY; }

 private:
  int FW, FH, FPW, FPH, FOX, FOY;
};

class TPdfBackend : public TDCBackend {
 public:
  explicit TPdfBackend(QPdfWriter* writer) : FWriter(writer) {}
  // Ending the painter finishes the document, so it only ends with the context. A page on which
  // nothing was drawn is still a page: the writer only writes a document once painting began.
  ~TPdfBackend() override {
    if (!FPainter) EnsurePainter(FPainter, FWriter, PainterGeneration);
    FPainter.reset();
  }
  TDCKind Kind() const override { return TDCKind::Pdf; }
  QPainter* Painter() override { return EnsurePainter(FPainter, FWriter, PainterGeneration); }
  int Width() const override { return FWriter->width(); }
  int Height() const override { return FWriter->height(); }
  int PixelsPerInchX() const override { return FWriter->resolution(); }
  int PixelsPerInchY() const override { return FWriter->resolution(); }
  int BitsPerPixel() const override { return 24; }
  int PhysicalWidth() const override { return FWriter->pageLayout().fullRectPixels(FWriter->resolution()).width(); }
  int PhysicalHeight() const override {
    return FWriter->pageLayout().fullRectPixels(FWriter->resolution()).height();
  }
  int PhysicalOffsetX() const override { return FWriter->pageLayout().paintRectPixels(FWriter->resolution()).left(); }
  int PhysicalOffsetY() const override { return FWriter->pageLayout().paintRectPixels(FWriter->resolution()).top(); }

 private:
  QPdfWriter* FWriter;
  std::unique_ptr<QPainter> FPainter;
};

}  // namespace

std::unique_ptr<TDCBackend> CreateRasterBackend(QImage* image, TDCKind kind, int ppiX, int ppiY, TGdiBitmap* bitmap) {
  return std::make_unique<TRasterBackend>(image, kind, ppiX, ppiY, bitmap);
}
std::unique_ptr<TDCBackend> CreateMeasureBackend(int ppiX, int ppiY) {
  return std::make_unique<TMeasureBackend>(ppiX, ppiY);
}
HDC CreatePrinterInfoDC(int ppiX, int ppiY, int width, int height, int physicalWidth, int physicalHeight,
                        int offsetX, int offsetY) {
  return CreateDCOnBackend(OBJ_DC, std::make_unique<TPrinterInfoBackend>(ppiX, ppiY, width, height, physicalWidth,
                                                                         physicalHeight, offsetX, offsetY));
}
std::unique_ptr<TDCBackend> CreatePdfBackend(QPdfWriter* writer) { return std::make_unique<TPdfBackend>(writer); }

// The screen: a surface of a common desktop size, allocated only when something draws on it.
namespace {
class TOwnedRasterBackend : public TDCBackend {
 public:
  TOwnedRasterBackend() = default;
  TDCKind Kind() const override { return TDCKind::Screen; }
  QPainter* Painter() override {
    if (!FImage) {
      FImage = std::make_unique<QImage>(Width(), Height(), QImage::Format_RGB32);
      FImage->fill(Qt::white);
      FInner = std::make_unique<TRasterBackend>(FImage.get(), TDCKind::Screen);
    }
    QPainter* p = FInner->Painter();
    PainterGeneration = FInner->PainterGeneration;
    return p;
  }
  void Flush() override {
    if (FInner) FInner->Flush();
  }
  QImage* Image() override { return FImage.get(); }
  int Width() const override { return 1920; }
  int Height() const override { return 1080; }
  bool SupportsRasterOps() const override { return true; }
  ~TOwnedRasterBackend() override { FInner.reset(); }

 private:
  std::unique_ptr<QImage> FImage;
  std::unique_ptr<TRasterBackend> FInner;
};
}  // namespace

std::unique_ptr<TDCBackend> CreateScreenBackend() { return std::make_unique<TOwnedRasterBackend>(); }

void DCApplyClip(QPainter* p, const TDC& dc) {
  if (!dc.State.HasClip) {
    // Dropping the clip rather than switching clipping off: once switched off, the raster engine
    // keeps the next region of several rectangles switched off too, and would paint everywhere.
    p->setClipRegion(QRegion(), Qt::NoClip);
    return;
  }
  std::vector<QRect> rects;
  for (const auto& b : dc.State.Clip.Bands())
    for (const auto& s : b.Spans) rects.emplace_back(s.Left, b.Top, s.Right - s.Left, b.Bottom - b.Top);
  if (rects.empty()) {
    p->setClipRect(QRect(0, 0, 0, 0));
    return;
  }
  QRegion rgn;
  rgn.setRects(rects.data(), static_cast<int>(rects.size()));
  p->setClipRegion(rgn);
}

QPainter* DCPreparePainter(TDC* dc) {
  if (!dc || !dc->Backend) return nullptr;
  QPainter* p = dc->Backend->Painter();
  if (!p) return nullptr;
  if (dc->PainterDirty || dc->SeenGeneration != dc->Backend->PainterGeneration) {
    p->resetTransform();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Pictures go onto a page with their exact pixels: a lossy encoding would blur line art and
    // change the colours a picture was given.
    p->setRenderHint(QPainter::LosslessImageRendering, true);
    // Whoever else sets the painter's clip does so between a save and a restore.
    TDCBackend& b = *dc->Backend;
    if (b.ClipGivenFor != dc || b.ClipGivenInGeneration != b.PainterGeneration ||
        b.ClipGivenHasClip != dc->State.HasClip || (dc->State.HasClip && !(b.ClipGiven == dc->State.Clip))) {
      DCApplyClip(p, *dc);
      b.ClipGivenFor = dc;
      b.ClipGivenInGeneration = b.PainterGeneration;
      b.ClipGivenHasClip = dc->State.HasClip;
      b.ClipGiven = dc->State.HasClip ? dc->State.Clip : TRegionData();
    }
    dc->PainterDirty = false;
    dc->SeenGeneration = dc->Backend->PainterGeneration;
  }
  return p;
}

// ---------------------------------------------------------------------------------------------
// Bitmaps

TGdiBrush::TGdiBrush() : TGdiObject(OBJ_BRUSH) {}
TGdiBrush::~TGdiBrush() = default;
TGdiBitmap::TGdiBitmap() : TGdiObject(OBJ_BITMAP) {}

TGdiBitmap::~TGdiBitmap() {
  if (SelectedInto) SelectedInto->Backend->Flush();
}

std::unique_ptr<QImage> NewBitmapImage(int w, int h, int bitsPerPixel) {
  constexpr int64_t maxPixels = int64_t(1) << 28;
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || int64_t(w) * h > maxPixels) return nullptr;
  QImage::Format f = QImage::Format_RGB32;
  if (bitsPerPixel == 24) f = QImage::Format_BGR888;
  if (bitsPerPixel == 32) f = QImage::Format_ARGB32_Premultiplied;
  auto img = std::make_unique<QImage>(w, h, f);
  if (img->isNull()) return nullptr;
  // New bitmaps are black (all bits zero); monochrome ones start white as GDI's do.
  if (bitsPerPixel == 1)
    img->fill(0xFFFFFFFF);
  else
    img->fill(0);
  return img;
}

QImage OpaqueImageCopy(const QImage& img) {
  if (img.format() != QImage::Format_ARGB32_Premultiplied && img.format() != QImage::Format_ARGB32) return img;
  QImage out(img.size(), QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < img.width(); ++x) dst[x] = src[x] | 0xFF000000u;
  }
  return out;
}

void FlushBitmap(TGdiBitmap* bmp) {
  if (bmp && bmp->SelectedInto && bmp->SelectedInto->Backend) bmp->SelectedInto->Backend->Flush();
  SyncBitmapImage(bmp);
}

// ---- indexed pixels ---------------------------------------------------------------------------

namespace {

// The default palettes: black and white; the sixteen colours of the VGA; and for 8 bits those
// sixteen, a 6 x 6 x 6 colour cube and 24 greys.
std::vector<uint32_t> DefaultPalette(int bits) {
  static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                   0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  std::vector<uint32_t> p;
  if (bits == 1) return {0xFF000000u, 0xFFFFFFFFu};
  for (uint32_t c : vga) p.push_back(0xFF000000u | c);
  if (bits == 4) return p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back(0xFF000000u | uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51));
  for (int k = 0; k < 24; ++k) p.push_back(0xFF000000u | uint32_t(8 + k * 10) * 0x010101u);
  return p;
}

unsigned IndexAt(const TIndexedPixels& ix, int x, int y) {
  const uint8_t* row = ix.Rows.data() + size_t(y) * ix.Stride;
  const size_t bit = size_t(x) * size_t(ix.Bits);
  return (row[bit / 8] >> (8 - ix.Bits - bit % 8)) & ((1u << ix.Bits) - 1);
}

void SetIndexAt(TIndexedPixels& ix, int x, int y, unsigned v) {
  uint8_t* row = ix.Rows.data() + size_t(y) * ix.Stride;
  const size_t bit = size_t(x) * size_t(ix.Bits);
  const int shift = int(8 - ix.Bits - bit % 8);
  const unsigned mask = ((1u << ix.Bits) - 1) << shift;
  row[bit / 8] = uint8_t((row[bit / 8] & ~mask) | ((v << shift) & mask));
}

}  // namespace

void SyncBitmapImage(TGdiBitmap* bmp) {
  if (!bmp || !bmp->Indexed || !bmp->Indexed->IndexesNewer || !bmp->Image) return;
  TIndexedPixels& ix = *bmp->Indexed;
  ix.IndexesNewer = false;
  QImage& img = *bmp->Image;
  if (img.depth() != 32) return;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const unsigned v = IndexAt(ix, x, y);
      // An index beyond the palette shows black, as a DIB's does.
      line[x] = v < ix.Palette.size() ? ix.Palette[v] : 0xFF000000u;
    }
  }
}

void SyncBitmapIndexes(TGdiBitmap* bmp) {
  if (!bmp || !bmp->Indexed || !bmp->Indexed->ImageNewer || !bmp->Image) return;
  TIndexedPixels& ix = *bmp->Indexed;
  ix.ImageNewer = false;
  const QImage img = bmp->Image->format() == QImage::Format_RGB32 ? *bmp->Image
                                                                  : bmp->Image->convertToFormat(QImage::Format_RGB32);
  // Each colour takes the nearest palette entry (the first of equals); most pictures have few
  // colours, so the answers are kept.
  std::unordered_map<uint32_t, unsigned> nearest;
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const uint32_t c = line[x] | 0xFF000000u;
      auto it = nearest.find(c);
      if (it == nearest.end()) {
        unsigned best = 0;
        int64_t bestDist = INT64_MAX;
        for (size_t k = 0; k < ix.Palette.size() && k < (size_t(1) << ix.Bits); ++k) {
          const uint32_t p = ix.Palette[k];
          const int64_t dr = int64_t((c >> 16) & 0xFF) - ((p >> 16) & 0xFF), dg = int64_t((c >> 8) & 0xFF) - ((p >> 8) & 0xFF),
                        db = int64_t(c & 0xFF) - (p & 0xFF);
          const int64_t d = dr * dr + dg * dg + db * db;
          if (d < bestDist) {
            bestDist = d;
            best = unsigned(k);
          }
        }
        it = nearest.emplace(c, best).first;
      }
      SetIndexAt(ix, x, y, it->second);
    }
  }
}

void MakeBitmapIndexed(TGdiBitmap* bmp, int bits, std::vector<uint32_t> palette) {
  if (!bmp || !bmp->Image || (bits != 1 && bits != 4 && bits != 8)) return;
  FlushBitmap(bmp);
  auto ix = std::make_unique<TIndexedPixels>();
  ix->Bits = bits;
  ix->Palette = palette.empty() ? DefaultPalette(bits) : std::move(palette);
  for (uint32_t& c : ix->Palette) c |= 0xFF000000u;
  ix->Stride = ((size_t(bmp->Image->width()) * size_t(bits) + 31) / 32) * 4;
  ix->Rows.assign(ix->Stride * size_t(bmp->Image->height()), 0);
  ix->ImageNewer = true;
  bmp->Indexed = std::move(ix);
  SyncBitmapIndexes(bmp);
  // The image shows the palette's colours from now on.
  bmp->Indexed->IndexesNewer = true;
}

int GetBitmapInfo(TGdiBitmap* bmp, int size, void* out) {
  if (!out) return sizeof(BITMAP);
  if (size < int(sizeof(BITMAP)) || !bmp) return 0;
  BITMAP b{};
  if (bmp->Image) {
    b.bmWidth = bmp->Image->width();
    b.bmHeight = bmp->Image->height();
    // A device bitmap's rows are counted in 16-bit words and its bits are not the caller's; a DIB
    // section's rows are padded to 32 bits, and its bits are there to be read and written.
    const bool device = bmp->DeviceDependent || bmp->BitsPerPixel == 1;
    b.bmWidthBytes = device ? ((b.bmWidth * bmp->BitsPerPixel + 15) / 16) * 2 : bmp->Image->bytesPerLine();
    b.bmBits = device ? nullptr : bmp->Image->bits();
  }
  b.bmPlanes = 1;
  b.bmBitsPixel = static_cast<WORD>(bmp->BitsPerPixel);
  *static_cast<BITMAP*>(out) = b;
  return sizeof(BITMAP);
}

TGdiBitmap* NewGdiBitmap(int w, int h, int bpp) {
  auto img = NewBitmapImage(w, h, bpp);
  if (!img) return nullptr;
  auto* b = new TGdiBitmap();
  b->BitsPerPixel = bpp == 0 ? 32 : bpp;
  b->Image = std::move(img);
  return b;
}

namespace {
// A device bitmap (bpp 0: the device format, 32 bits with the alpha byte ignored).
HBITMAP NewDeviceBitmap(int w, int h, int bpp) {
  TGdiBitmap* b = NewGdiBitmap(w, h, bpp);
  if (!b) return nullptr;
  b->DeviceDependent = true;
  return static_cast<HBITMAP>(RegisterGdiObject(b));
}
HBITMAP StockBitmapHandle() { return static_cast<HBITMAP>(static_cast<HGDIOBJ>(GdiStockBitmap())); }
}  // namespace

HBITMAP CreateCompatibleBitmap(HDC h, int w, int hh) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return nullptr;
  // As in GDI: no size gives the stock bitmap; a negative one, or a memory context still holding
  // the stock bitmap, a monochrome bitmap; otherwise one of the device's depth.
  if (w == 0 || hh == 0) return StockBitmapHandle();
  if (w < 0 || hh < 0) return NewDeviceBitmap(1, 1, 1);
  if (dc->Kind == OBJ_MEMDC && dc->State.Bitmap && dc->State.Bitmap->Stock) return NewDeviceBitmap(w, hh, 1);
  const int bits = dc->Kind == OBJ_MEMDC ? dc->DeviceBits : dc->Backend ? dc->Backend->BitsPerPixel() : 32;
  return NewDeviceBitmap(w, hh, bits == 32 ? 0 : bits);
}

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (w == 0 || h == 0) return StockBitmapHandle();
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) return nullptr;
  HBITMAP hb = NewDeviceBitmap(w, h, static_cast<int>(bitsPerPixel));
  if (!hb || !bits) return hb;
  TGdiBitmap* b = BitmapFromHandle(hb);
  QImage& img = *b->Image;
  // Rows of device bitmaps are padded to 16 bits.
  const auto* src = static_cast<const uint8_t*>(bits);
  if (bitsPerPixel == 1) {
    int stride = ((w + 15) / 16) * 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool set = (src[y * stride + x / 8] >> (7 - x % 8)) & 1;
        img.setPixel(x, y, set ? 0xFFFFFFFF : 0xFF000000);
      }
  } else {
    int bytes = w * int(bitsPerPixel / 8);
    int stride = ((bytes + 1) / 2) * 2;
    for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), src + size_t(y) * stride, size_t(bytes));
  }
  return hb;
}

HBRUSH CreatePatternBrush(HBITMAP hb) {
  TGdiBitmap* b = BitmapFromHandle(hb);
  if (!b || !b->Image) return nullptr;
  FlushBitmap(b);
  auto* br = new TGdiBrush();
  br->Style = BS_PATTERN;
  br->PatternBitmap = hb;
  br->Mono = b->BitsPerPixel == 1;
  br->Pattern = std::make_unique<QImage>(OpaqueImageCopy(*b->Image).convertToFormat(QImage::Format_RGB32));
  return static_cast<HBRUSH>(RegisterGdiObject(br));
}
