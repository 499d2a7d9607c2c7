// TBitmap: a bitmap object with its own memory context as canvas, direct scan-line access and the
// BMP file form.
#include <QByteArray>
#include <QImage>
#include <cstring>

#include "ByteOrder.h"
#include "Classes.h"
#include "DCInternal.h"
#include "Graphics.h"
#include "Pictures.h"
#include "RasterCodecs.h"

// Holds a bitmap as one GDI handle whose object carries a QImage and, for palette formats, index
// rows beside it. Changes of size or format go through ReplaceImage, which builds a new bitmap,
// swaps it in, moves the canvas context onto it and only then deletes the old one. Code that
// touches pixels directly calls FlushBitmap first, and SyncBitmapIndexes where it needs the index
// rows. Loading parses the bytes in LoadBody and then keeps them, so that saving can repeat them
// until the canvas or a scan line is handed out.
RV_IMPLEMENT_CLASS_CREATABLE(TBitmap, TGraphic)

class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* owner) : FOwner(owner) {}
  ~TBitmapCanvas() override { FreeContext(); }
  // The bitmap leaves the context by selecting FOld back before DeleteDC, so its handle is free to
  // be deleted or given away afterwards. Without a context this does nothing, so the destructor
  // may run it again after ReleaseHandle did.
  void FreeContext() {
    if (!FDC) return;
    DeselectHandles();
    SetHandle(nullptr);
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
    FDC = nullptr;
  }
  // The bitmap got a new handle: the context follows it.
  void Reselect() {
    // Callers set FHandle first, call this, and only then delete the old handle, which the context
    // still holds until now. An empty bitmap puts FOld back. Without a context there is nothing to
    // move, as CreateHandle picks up the current FHandle itself.
    if (FDC) SelectObject(FDC, FOwner->FHandle ? static_cast<HGDIOBJ>(FOwner->FHandle) : FOld);
  }
  HDC DC() { return GetHandle(); }

 protected:
  void CreateHandle() override {
    FDC = CreateCompatibleDC(nullptr);
    // SelectObject returns the bitmap the new context was born with. When there is nothing to
    // select, that same bitmap is asked for directly, so FOld is valid in both cases.
    FOld = FOwner->FHandle ? SelectObject(FDC, FOwner->FHandle) : GetCurrentObject(FDC, OBJ_BITMAP);
    SetHandle(FDC);
  }

 private:
  TBitmap* FOwner;
  HDC FDC = nullptr;
  HGDIOBJ FOld = nullptr;
};

namespace {

// The default also serves the palette formats: their colours live in an RGB32 image, and the
// indexes are kept separately.
QImage::Format QtFormatOf(TPixelFormat pf) {
  switch (pf) {
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit: return QImage::Format_ARGB32_Premultiplied;
    default: return QImage::Format_RGB32;
  }
}

TGdiBitmap* Obj(HBITMAP h) { return BitmapFromHandle(h); }

// Bits per pixel of the palette formats; 0 for the others.
int IndexedBits(TPixelFormat pf) { return pf == pf1bit ? 1 : pf == pf4bit ? 4 : pf == pf8bit ? 8 : 0; }
TPixelFormat IndexedFormat(int bits) { return bits == 1 ? pf1bit : bits == 4 ? pf4bit : pf8bit; }
void SaveIndexed(TStream* stream, TGdiBitmap* b, int width, int height);



}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(Integer w, Integer h) { SetSize(w, h); }

TBitmap::~TBitmap() {
  // The canvas goes first because its context may still have the bitmap selected, and GDI does not
  // delete a selected bitmap.
  FCanvas.reset();
  if (FHandle) DeleteObject(FHandle);
}

bool TBitmap::GetEmpty() const { return FWidth <= 0 || FHeight <= 0; }

// Builds the new bitmap before any field changes, so a refused size or a failed CreateBitmap
// leaves the object as it was. If either side is zero the result is fully empty: 5 x 0 ends as a
// null handle and 0 x 0, with the pixel format still recorded.
void TBitmap::ReplaceImage(Integer w, Integer h, TPixelFormat pf, bool keepPixels) {
  if (w < 0 || h < 0) throw EInvalidGraphicOperation("Invalid image size");
  HBITMAP nh = nullptr;
  if (w > 0 && h > 0) {
    nh = CreateBitmap(w, h, 1, pf == pf24bit ? 24 : pf == pf32bit ? 32 : pf == pf1bit ? 1 : 32, nullptr);
    if (!nh) throw EOutOfResources("Out of system resources");
    TGdiBitmap* nb = Obj(nh);
    nb->DeviceDependent = false;  // the framework's bitmaps are DIB sections of their format
    if (pf != pf1bit && pf != pf24bit && pf != pf32bit) {
      // The device format ignores alpha.
      nb->Image = NewBitmapImage(w, h, 0);
      nb->BitsPerPixel = 32;
    }
    // New areas of the component framework's bitmaps start white (32-bit ones transparent).
    if (pf != pf32bit) nb->Image->fill(0xFFFFFFFF);
    TGdiBitmap* ob = Obj(FHandle);
    if (keepPixels && ob && ob->Image) {
      FlushBitmap(ob);
      // Converting to the target format first gives both images the same pixel layout, so whole
      // rows can be copied as bytes. Alpha is carried over only into pf32bit.
      QImage src = (pf == pf32bit ? *ob->Image : OpaqueImageCopy(*ob->Image)).convertToFormat(QtFormatOf(pf));
      QImage& dst = *nb->Image;
      int rows = std::min(h, src.height());
      int bytes = std::min(dst.bytesPerLine(), src.bytesPerLine());
      // Keeps the source's row padding out of the new area. Growing a 24-bit image from 5 to 10
      // pixels, the strides are 16 and 32, but only 5 * 3 = 15 bytes are copied; the sixteenth
      // would land in pixel 5. When shrinking, the narrower destination row sets the limit.
      if (src.width() < w) bytes = std::min<int>(bytes, src.width() * (dst.depth() / 8));
      for (int y = 0; y < rows; ++y) std::memcpy(dst.scanLine(y), src.constScanLine(y), size_t(bytes));
    }
    // Palette formats keep their pixels as indexes: into the palette they had at this depth, or
    // the default one.
    if (const int bits = IndexedBits(pf)) {
      std::vector<uint32_t> palette;
      if (ob && ob->Indexed && ob->Indexed->Bits == bits) palette = ob->Indexed->Palette;
      MakeBitmapIndexed(nb, bits, std::move(palette));
    }
  }
  // The order matters from here: the fields take the new handle, the context moves to it, and only
  // then is the old one deleted. Changed comes last, when handle, size and format agree.
  HBITMAP old = FHandle;
  FHandle = nh;
  FWidth = nh ? w : 0;
  FHeight = nh ? h : 0;
  FPixelFormat = pf;
  if (FCanvas) FCanvas->Reselect();
  if (old) DeleteObject(old);
  Changed();
}

void TBitmap::SetSize(Integer w, Integer h) {
  if (w == FWidth && h == FHeight) return;
  ReplaceImage(w, h, FPixelFormat, true);
}

void TBitmap::SetPixelFormat(TPixelFormat v) {
  if (v == FPixelFormat) return;
  // With no pixels to convert, the format is only noted for the next SetSize, and Changed is not
  // called.
  if (GetEmpty()) {
    FPixelFormat = v;
    return;
  }
  ReplaceImage(FWidth, FHeight, v, true);
}

TCanvas* TBitmap::Canvas() {
  // The caller may draw: the file bytes are written anew from then on.
  DropOriginal();
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

// Unlike Canvas, this leaves the kept file bytes alone. Draw uses it to read the bitmap as a
// source, which must not cost a loaded picture its original form.
HDC TBitmap::CanvasDC() {
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas->DC();
}

HBITMAP TBitmap::GetHandle() { return FHandle; }

// Takes ownership of the handle: the previous one is deleted here, and the new one later by the
// destructor or the next replacement. A null handle empties the bitmap but keeps its pixel format.
void TBitmap::SetHandle(HBITMAP h) {
  if (h == FHandle) return;
  TGdiBitmap* nb = h ? Obj(h) : nullptr;
  if (h && !nb) throw EInvalidGraphicOperation("Invalid bitmap handle");
  HBITMAP old = FHandle;
  FHandle = h;
  FWidth = nb && nb->Image ? nb->Image->width() : 0;
  FHeight = nb && nb->Image ? nb->Image->height() : 0;
  // Index rows are tested before the depth because ReplaceImage gives pf4bit and pf8bit bitmaps a
  // 32-bit colour image, so the depth alone need not show a palette format.
  FPixelFormat = !nb ? FPixelFormat : nb->Indexed ? IndexedFormat(nb->Indexed->Bits) : nb->BitsPerPixel == 24 ? pf24bit
                 : nb->BitsPerPixel == 1 ? pf1bit
                 : nb->Image && nb->Image->format() == QImage::Format_ARGB32_Premultiplied ? pf32bit : pfDevice;
  if (FCanvas) FCanvas->Reselect();
  if (old) DeleteObject(old);
  Changed();
}

// Ownership passes to the caller. The context is freed first, since GDI lets a bitmap be selected
// into only one context at a time. The canvas object itself survives.
HBITMAP TBitmap::ReleaseHandle() {
  if (FCanvas) FCanvas->FreeContext();
  HBITMAP h = FHandle;
  FHandle = nullptr;
  FWidth = FHeight = 0;
  Changed();
  return h;
}

// Has to match what ScanLine returns: the stride of the index rows for palette formats, otherwise
// that of the image.
Integer TBitmap::BytesPerScanLine() const {
  TGdiBitmap* b = Obj(FHandle);
  if (b && b->Indexed) return static_cast<Integer>(b->Indexed->Stride);
  return b && b->Image ? static_cast<Integer>(b->Image->bytesPerLine()) : 0;
}

// Row 0 is the top row, whatever the row order of the file was. The pointer leads into the
// bitmap's own storage, so it must not be used after a call that replaces the handle, such as
// SetSize or SetPixelFormat.
void* TBitmap::ScanLine(Integer row) {
  TGdiBitmap* b = Obj(FHandle);
  if (!b || !b->Image || row < 0 || row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  DropOriginal();
  FlushBitmap(b);
  if (b->Indexed) {
    // DIB rows of palette indexes; what the caller writes shows when the image is next used.
    SyncBitmapIndexes(b);
    // Set only after the sync, because from here the index rows count as the newer side and must
    // already contain earlier drawing. The mark is set per call, not per write, so a pointer kept
    // from before does not set it again.
    b->Indexed->IndexesNewer = true;
    return b->Indexed->Rows.data() + size_t(row) * b->Indexed->Stride;
  }
  return b->Image->scanLine(row);
}

TColor TBitmap::GetTransparentColor() {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (GetEmpty()) return clDefault;
  // The automatic transparent colour is the bottom-left pixel.
  return PixelAt(0, FHeight - 1);
}

TColor TBitmap::PixelAt(Integer x, Integer y) const {
  TGdiBitmap* b = Obj(FHandle);
  if (!b || !b->Image || x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
  FlushBitmap(b);
  const QRgb c = b->Image->pixel(x, y);
  // QRgb has blue in its low byte and TColor has red there, so the channels are taken apart and
  // rebuilt: 0xFF102030 becomes 0x302010.
  return static_cast<TColor>(RGB(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c))));
}

void TBitmap::SetTransparentColor(TColor v) {
  FTransparentColor = v;
  FTransparentMode = v == clDefault ? tmAuto : tmFixed;
  Changed();
}

// Choosing tmFixed while the colour is still clDefault has no visible effect yet:
// GetTransparentColor goes on using the bottom-left pixel until a colour is set.
void TBitmap::SetTransparentMode(TTransparentMode v) {
  if (v == FTransparentMode) return;
  FTransparentMode = v;
  if (v == tmAuto) FTransparentColor = clDefault;
  Changed();
}

void TBitmap::Assign(const TGraphic* source) {
  auto* src = dynamic_cast<const TBitmap*>(source);
  if (!src) {
    // Other pictures copy themselves into a bitmap when their class knows how.
    TGraphic::Assign(source);
    return;
  }
  if (src == this) return;
  HBITMAP nh = nullptr;
  if (TGdiBitmap* sb = Obj(src->FHandle)) {
    // Both steps bring the source up to date before copying, as its image and its index rows are
    // copied separately and must show the same picture.
    FlushBitmap(sb);
    SyncBitmapIndexes(sb);
    auto* nb = new TGdiBitmap();
    // QImage::copy makes a deep copy, so later drawing into either bitmap does not reach the
    // other.
    nb->Image = std::make_unique<QImage>(sb->Image->copy());
    nb->BitsPerPixel = sb->BitsPerPixel;
    if (sb->Indexed) nb->Indexed = std::make_unique<TIndexedPixels>(*sb->Indexed);
    if (nb->Image->isNull()) {
      delete nb;
      throw EOutOfResources("Out of system resources");
    }
    nh = static_cast<HBITMAP>(RegisterGdiObject(nb));
  }
  HBITMAP old = FHandle;
  FHandle = nh;
  FWidth = src->FWidth;
  FHeight = src->FHeight;
  FPixelFormat = src->FPixelFormat;
  FAlphaFormat = src->FAlphaFormat;
  FTransparent = src->FTransparent;
  FTransparentColor = src->FTransparentColor;
  FTransparentMode = src->FTransparentMode;
  if (FCanvas) FCanvas->Reselect();
  if (old) DeleteObject(old);
  Changed();
  CopyOriginal(src);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
  if (GetEmpty() || !canvas) return;
  HDC src = CanvasDC();
  HDC dst = canvas->GetHandle();
  // Per-pixel alpha wins over the transparent colour. A pf32bit bitmap with afIgnored falls
  // through to the other two branches, and the canvas's copy mode counts only in the last one.
  if (FPixelFormat == pf32bit && FAlphaFormat != afIgnored) {
    // The constant alpha of 255 leaves the blending to the pixels' own alpha, and AC_SRC_ALPHA
    // expects colours already multiplied by it.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, FWidth, FHeight, bf);
  } else if (FTransparent) {
    TransparentBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, FWidth, FHeight,
                   ColorToRGB(GetTransparentColor()));
  } else {
    StretchBlt(dst, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, FWidth, FHeight, canvas->GetCopyMode());
  }
}

// ---- BMP files ------------------------------------------------------------------------------

void TBitmap::SaveToStream(TStream* stream) {
  if (!stream) return;
  if (WriteOriginal(stream)) return;
  if (TGdiBitmap* b = Obj(FHandle); b && b->Indexed) {
    SaveIndexed(stream, b, FWidth, FHeight);
    return;
  }
  int bits = FPixelFormat == pf24bit ? 24 : 32;
  int w = FWidth, h = FHeight;
  // BMP rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16. An empty
  // bitmap gets stride 0 and is written as the 54 header bytes alone, which LoadBody accepts.
  int stride = ((w * bits / 8) + 3) & ~3;
  std::string out;
  uint32_t dataSize = uint32_t(stride) * uint32_t(h);
  out += "BM";
  AppendLE32(out, 14 + 40 + dataSize);
  AppendLE32(out, 0);
  AppendLE32(out, 14 + 40);
  AppendLE32(out, 40);
  AppendLE32(out, uint32_t(w));
  AppendLE32(out, uint32_t(h));
  AppendLE16(out, 1);
  AppendLE16(out, uint16_t(bits));
  AppendLE32(out, 0);  // BI_RGB
  AppendLE32(out, dataSize);
  AppendLE32(out, 3780);  // 96 dpi in pixels per metre
  AppendLE32(out, 3780);
  AppendLE32(out, 0);
  AppendLE32(out, 0);
  if (TGdiBitmap* b = Obj(FHandle)) {
    FlushBitmap(b);
    // For 32 bits the image's own format is requested, so the bytes go out unconverted, with
    // premultiplied colours staying as they are.
    QImage img = b->Image->convertToFormat(bits == 24 ? QImage::Format_BGR888 : b->Image->format());
    std::string row(size_t(stride), '\0');
    // A positive height in the header means bottom-up rows, so the last row is written first. The
    // copy never reaches the padding at the end of the row buffer, which stays zero.
    for (int y = h - 1; y >= 0; --y) {
      std::memcpy(row.data(), img.constScanLine(y), size_t(w * bits / 8));
      out += row;
    }
  }
  stream->WriteString(out);
}

namespace {
// A palette bitmap is written as one: its palette, then its index rows from the bottom up.
void SaveIndexed(TStream* stream, TGdiBitmap* b, int width, int height) {
  FlushBitmap(b);
  SyncBitmapIndexes(b);
  const TIndexedPixels& ix = *b->Indexed;
  // A palette shorter than the depth allows is written at its real length and counted in the
  // header. A full 8-bit one has 256 entries, or 1024 bytes, so its pixels start at 14 + 40 + 1024
  // = 1078.
  const size_t colours = std::min(ix.Palette.size(), size_t(1) << ix.Bits);
  const uint32_t table = uint32_t(colours * 4), dataSize = uint32_t(ix.Rows.size());
  std::string out = "BM";
  AppendLE32(out, 14 + 40 + table + dataSize);
  AppendLE32(out, 0);
  AppendLE32(out, 14 + 40 + table);
  AppendLE32(out, 40);
  AppendLE32(out, uint32_t(width));
  AppendLE32(out, uint32_t(height));
  AppendLE16(out, 1);
  AppendLE16(out, uint16_t(ix.Bits));
  AppendLE32(out, 0);  // BI_RGB
  AppendLE32(out, dataSize);
  AppendLE32(out, 3780);
  AppendLE32(out, 3780);
  AppendLE32(out, uint32_t(colours));
  AppendLE32(out, 0);
  // The mask clears the top byte, which LoadBody fills with 0xFF but which is reserved in a file's
  // palette entries.
  for (size_t k = 0; k < colours; ++k) AppendLE32(out, ix.Palette[k] & 0xFFFFFF);
  for (int y = height - 1; y >= 0; --y)
    out.append(reinterpret_cast<const char*>(ix.Rows.data()) + size_t(y) * ix.Stride, ix.Stride);
  stream->WriteString(out);
}
}  // namespace

// A 32-bit file whose alpha bytes are all zero carries no alpha.
void TBitmap::DropEmptyAlpha() {
  TGdiBitmap* b = Obj(FHandle);
  if (!b || !b->Image) return;
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* row = b->Image->constScanLine(y);
    for (int x = 0; x < FWidth; ++x)
      if (row[x * 4 + 3]) return;
  }
  ReplaceImage(FWidth, FHeight, pfDevice, true);
}

void TBitmap::LoadFromStream(TStream* stream) {
  if (!stream) return;
  uint8_t fh[14];
  stream->ReadBuffer(fh, 14);
  if (fh[0] != 'B' || fh[1] != 'M') throw EInvalidGraphic("Bitmap image is not valid");
  Int64 declared = ReadLE32(fh + 2);
  Int64 remaining = stream->Size() - stream->Position();
  // Only the declared length is consumed, so data following the picture stays in the stream: a
  // declared 1078 leaves 1064 bytes after the file header. A declared size of 14 or less means
  // taking everything that remains.
  Int64 take = declared > 14 ? std::min<Int64>(declared - 14, remaining) : remaining;
  // The lower limit also covers LoadBody, which reads fixed header fields up to offset 36 without
  // checking the length itself.
  if (take < 40 || take > (Int64(1) << 30)) throw EInvalidGraphic("Bitmap image is not valid");
  std::string body(size_t(take), '\0');
  stream->ReadBuffer(body.data(), static_cast<Integer>(take));
  LoadBody(fh, body);
  // Reached only when LoadBody did not throw, so bytes that could not be decoded are not kept for
  // saving.
  KeepOriginal(std::string(reinterpret_cast<const char*>(fh), 14) + body);
}

// The body starts after the 14-byte file header, so file offsets are reduced by 14 here. Plain
// 24-bit and 32-bit files are copied row by row; the others are checked, decoded to a QImage and
// then stored as an alpha, palette or device bitmap.
void TBitmap::LoadBody(const uint8_t* fh, const std::string& body) {
  const Int64 take = Int64(body.size());
  const auto* p = reinterpret_cast<const uint8_t*>(body.data());
  uint32_t hdrSize = ReadLE32(p);
  // These fields follow the layout of headers of 40 bytes or more. In a 12-byte header they lie
  // elsewhere, which is why later uses also test hdrSize.
  int32_t w = static_cast<int32_t>(ReadLE32(p + 4)), hRaw = static_cast<int32_t>(ReadLE32(p + 8));
  uint16_t bits = ReadLE16(p + 14);
  uint32_t compression = ReadLE32(p + 16);
  uint32_t offBits = ReadLE32(fh + 10);
  bool topDown = hRaw < 0;
  // Widened before negating, because the lowest 32-bit value has no positive counterpart in 32
  // bits.
  int64_t h = topDown ? -int64_t(hRaw) : hRaw;
  // An empty bitmap is saved as a header of no pixels; it reads back as an empty bitmap.
  if (hdrSize >= 40 && compression == 0 && (bits == 24 || bits == 32) && w >= 0 && (w == 0 || h == 0)) {
    ReplaceImage(0, 0, bits == 24 ? pf24bit : pfDevice, false);
    return;
  }
  if (hdrSize >= 40 && compression == 0 && (bits == 24 || bits == 32) && w > 0 && h > 0 && w <= 65535 && h <= 65535) {
    int64_t stride = ((int64_t(w) * bits / 8) + 3) & ~int64_t(3);
    // The usual offset of 54 becomes 40 in the body. An offset below 14 cannot be real, so the
    // pixels are then expected directly after the header.
    int64_t start = offBits >= 14 ? int64_t(offBits) - 14 : int64_t(hdrSize);
    // Needs 64-bit arithmetic: at 65535 x 65535 with 32 bits the rows add up to about 17 billion
    // bytes.
    if (start < 0 || start + stride * h > take) throw EInvalidGraphic("Bitmap image is not valid");
    ReplaceImage(w, static_cast<Integer>(h), bits == 24 ? pf24bit : pf32bit, false);
    TGdiBitmap* b = Obj(FHandle);
    for (int64_t y = 0; y < h; ++y) {
      // In a bottom-up file of 3 rows, image row 0 comes from file row 2.
      int64_t srcRow = topDown ? y : h - 1 - y;
      std::memcpy(b->Image->scanLine(int(y)), p + start + srcRow * stride, size_t(w) * bits / 8);
    }
    if (bits == 32) DropEmptyAlpha();
    return;
  }
  // Palette, RLE and bit-field forms go through the image reader, once the size the header
  // declares is one the data can hold.
  if (hdrSize >= 40 && take >= 40) {
    if (w <= 0 || h <= 0 || compression > 6 || compression == 4 || compression == 5)
      throw EInvalidGraphic("Bitmap image is not valid");
    try {
      // Run-length rows have no fixed length, so the stride check below cannot apply; the size
      // check is given the amount of data instead.
      if (compression == 1 || compression == 2)
        CheckPictureSize(w, h, take, 16384);
      else
        CheckPictureSize(w, h);
    } catch (const Exception&) {
      throw EInvalidGraphic("Bitmap image is not valid");
    }
    if (compression == 0 || compression == 3 || compression == 6) {
      // Rounds the row up to whole 32-bit units: 5 pixels of 4 bits are 20 bits, which gives one
      // unit, or 4 bytes.
      const int64_t stride = ((int64_t(w) * std::max<int>(bits, 1) + 31) / 32) * 4;
      const int64_t start = offBits >= 14 ? int64_t(offBits) - 14 : int64_t(hdrSize);
      if (bits == 0 || start < 0 || start + stride * h > take) throw EInvalidGraphic("Bitmap image is not valid");
    }
  } else if (hdrSize == 12 && take >= 12) {
    // The 12-byte header holds 16-bit width and height at offsets 4 and 6 and the depth at 10. Its
    // height is unsigned, so its rows are always bottom-up.
    const int64_t cw = ReadLE16(p + 4), ch = ReadLE16(p + 6), cbits = ReadLE16(p + 10);
    const int64_t stride = ((cw * std::max<int64_t>(cbits, 1) + 31) / 32) * 4;
    const int64_t start = offBits >= 14 ? int64_t(offBits) - 14 : 12;
    if (cw == 0 || ch == 0 || start + stride * ch > take) throw EInvalidGraphic("Bitmap image is not valid");
  } else {
    throw EInvalidGraphic("Bitmap image is not valid");
  }
  QImage img;
  if (hdrSize >= 40 && bits == 16 && (compression == BI_RGB || compression == BI_BITFIELDS)) {
    // Sixteen-bit colour fields are widened by repeating their high bits (31 of 5 bits is 255),
    // which the image reader does not do.
    const int64_t start = offBits >= 14 ? int64_t(offBits) - 14 : int64_t(hdrSize);
    // The length passed cannot go negative: the stride check above has already refused a start
    // beyond the end of the data.
    img = DecodeDib(reinterpret_cast<const BITMAPINFO*>(p), size_t(take), p + start, size_t(take - start), DIB_RGB_COLORS);
    if (img.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
    // The alpha mask occupies bytes 52 to 55, so only headers of at least 56 bytes contain one.
    const bool alpha = compression == BI_BITFIELDS && hdrSize >= 56 && ReadLE32(p + 52) != 0;
    if (!alpha) img = img.convertToFormat(QImage::Format_RGB32);
  } else {
    // The image reader expects a complete file, so the 14 header bytes are put back in front.
    QByteArray all(reinterpret_cast<const char*>(fh), 14);
    all.append(body.data(), qsizetype(body.size()));
    if (!img.loadFromData(all, "BMP") || img.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  }
  if (img.hasAlphaChannel()) {
    // Bit-field files with an alpha mask keep their alpha, stored as 32-bit files without bit
    // fields are: the bytes as they stand (blue, green, red, alpha).
    QImage straight = img.convertToFormat(QImage::Format_ARGB32);
    ReplaceImage(straight.width(), straight.height(), pf32bit, false);
    TGdiBitmap* b = Obj(FHandle);
    FlushBitmap(b);
    for (int y = 0; y < straight.height(); ++y)
      std::memcpy(b->Image->scanLine(y), straight.constScanLine(y), size_t(straight.width()) * 4);
    DropEmptyAlpha();
    return;
  }
  const int fileBits = hdrSize == 12 ? ReadLE16(p + 10) : bits;
  if (fileBits == 1 || fileBits == 4 || fileBits == 8) {
    // Palette files stay palette bitmaps with the file's palette; the indexes are the file's
    // rows as they stand, or, for run-length files, the palette entries of the decoded colours.
    const size_t entry = hdrSize == 12 ? 3 : 4;
    const uint32_t used = hdrSize >= 40 ? ReadLE32(p + 32) : 0;
    // For 8 bits, a stated count of 16 gives 16 entries, while 0 or 300 gives the full 256.
    const size_t count = used && used < (1u << fileBits) ? used : (size_t(1) << fileBits);
    std::vector<uint32_t> palette;
    // Also stops where the data ends, so the palette may come out shorter than the count.
    for (size_t k = 0; k < count && hdrSize + (k + 1) * entry <= size_t(take); ++k) {
      const uint8_t* c = p + hdrSize + k * entry;
      // File entries are blue, green, red: the bytes 10 20 30 (hex) become 0xFF302010.
      palette.push_back(0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0]);
    }
    ReplaceImage(img.width(), img.height(), pfDevice, false);
    TGdiBitmap* b = Obj(FHandle);
    FlushBitmap(b);
    *b->Image = img.convertToFormat(QImage::Format_RGB32);
    MakeBitmapIndexed(b, fileBits, std::move(palette));
    TIndexedPixels& ix = *b->Indexed;
    const int64_t start = offBits >= 14 ? int64_t(offBits) - 14 : int64_t(hdrSize);
    const int rows = img.height();
    // The file's own rows replace the indexes derived from colours, since a lookup by colour
    // cannot tell apart two entries of the same colour. Run-length files, or rows that would run
    // past the data, keep the derived ones.
    if ((hdrSize == 12 || compression == 0) && start >= 0 && start + int64_t(ix.Stride) * rows <= take) {
      const bool down = hdrSize >= 40 && topDown;  // core headers have no top-down form
      for (int y = 0; y < rows; ++y) {
        const int64_t srcRow = down ? y : rows - 1 - y;
        std::memcpy(ix.Rows.data() + size_t(y) * ix.Stride, p + start + srcRow * int64_t(ix.Stride), ix.Stride);
      }
    }
    // ReplaceImage was called with pfDevice to get a plain colour image, so the real format has to
    // be recorded here.
    FPixelFormat = IndexedFormat(fileBits);
    // ReplaceImage has already reselected, but the image under the same handle was exchanged after
    // that, so the context selects it once more.
    if (FCanvas) FCanvas->Reselect();
    return;
  }
  ReplaceImage(img.width(), img.height(), pfDevice, false);
  TGdiBitmap* b = Obj(FHandle);
  FlushBitmap(b);
  *b->Image = img.convertToFormat(QImage::Format_RGB32);
  if (FCanvas) FCanvas->Reselect();
}

// ---- pixels for the other picture classes ----------------------------------------------------

TRasterImage TBitmapPixels::Get(const TBitmap& bmp) {
  TRasterImage img;
  TGdiBitmap* b = Obj(bmp.FHandle);
  if (!b || !b->Image || bmp.GetEmpty()) return img;
  FlushBitmap(b);
  img.Allocate(b->Image->width(), b->Image->height());
  const bool raw = b->Image->format() == QImage::Format_ARGB32_Premultiplied;
  img.HasAlpha = raw;
  QImage src = raw ? *b->Image : b->Image->convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.Height; ++y) std::memcpy(img.Row(y), src.constScanLine(y), size_t(img.Width) * 4);
  if (!raw)
    for (size_t i = 3; i < img.Pixels.size(); i += 4) img.Pixels[i] = 0xFF;
  return img;
}

// Expects four bytes per pixel with colours not yet multiplied by alpha. With alpha they are
// premultiplied and marked so, which sends Draw down its AlphaBlend branch; without it the fourth
// byte is skipped and a 24-bit bitmap results.
void TBitmapPixels::Set(TBitmap& bmp, const TRasterImage& img, bool alpha) {
  if (img.Width <= 0 || img.Height <= 0) {
    bmp.SetSize(0, 0);
    return;
  }
  bmp.ReplaceImage(img.Width, img.Height, alpha ? pf32bit : pf24bit, false);
  bmp.FAlphaFormat = alpha ? afPremultiplied : afIgnored;
  TGdiBitmap* b = Obj(bmp.FHandle);
  FlushBitmap(b);
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* s = img.Row(y);
    uint8_t* d = b->Image->scanLine(y);
    for (int x = 0; x < img.Width; ++x, s += 4) {
      if (alpha) {
        const unsigned a = s[3];
        // Adding 127 rounds to the nearest value: 10 at alpha 200 gives 2127 / 255 = 8, where
        // plain division would give 7.
        d[0] = uint8_t((s[0] * a + 127) / 255);
        d[1] = uint8_t((s[1] * a + 127) / 255);
        d[2] = uint8_t((s[2] * a + 127) / 255);
        d[3] = uint8_t(a);
        d += 4;
      } else {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d += 3;
      }
    }
  }
}

// Palette bitmaps yield four-byte colours here, not indexes as in ScanLine. The pixel size is set
// even when the result is null, and the pointer is good only while the bitmap keeps its image.
const Byte* TBitmapPixels::Row(const TBitmap& bmp, Integer row, Integer& bytesPerPixel) {
  TGdiBitmap* b = Obj(bmp.FHandle);
  bytesPerPixel = b && b->Image && b->Image->format() == QImage::Format_BGR888 ? 3 : 4;
  if (!b || !b->Image || row < 0 || row >= b->Image->height()) return nullptr;
  FlushBitmap(b);
  return b->Image->constScanLine(row);
}
