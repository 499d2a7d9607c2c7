// Device-independent bitmaps and palettes: DIB headers and bits read with every size checked
// against the bytes given, turned into bitmap objects, drawn through the blits of GdiDraw.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ByteOrder.h"
#include "DCInternal.h"
#include "RasterCodecs.h"
#include "System.h"
#include "WinPictures.h"

namespace {


// Reads DIB headers, masks, colour tables and rows into 32-bit images, and writes images back out
// as DIB bytes. ReadLayout parses the header and applies the size limits; DecodeDib relies on the
// layout it fills, and the decoded image then becomes a bitmap object or, for the stretch calls, a
// temporary bitmap blitted from a memory context. The entry points that are given no byte counts
// work them out from the header and pass them to the Ex forms. Palettes are kept as lists of
// entries, and selecting one just records its handle in the context's state.
struct TDibLayout {
  int Width = 0, Height = 0;  // Height > 0
  bool TopDown = false;
  int Bits = 0;
  DWORD Compression = BI_RGB;
  // Colours counts table entries, while TableBytes also takes in the three masks that follow a
  // 40-byte header, so HeaderSize + TableBytes is where the bits of a packed DIB begin.
  size_t HeaderSize = 0, Colours = 0, TableBytes = 0;
  size_t Stride = 0;
  // Red, green, blue, alpha; a zero mask means the pixel has no such field.
  uint32_t Masks[4] = {0, 0, 0, 0};
};

// The layout of a DIB's header; bytes is how much of header, masks and colour table there is.
// With whole false only the header's own fields are needed (for the size of the bits).
bool ReadLayout(const uint8_t* p, size_t bytes, UINT usage, TDibLayout& d, bool whole = true) {
  if (bytes < 12) return false;
  const uint32_t hs = ReadLE32(p);
  if (hs == 12) {
    // The 12-byte header has unsigned 16-bit sizes, so its rows are bottom-up, and its table
    // entries take three bytes rather than four.
    d.Width = ReadLE16(p + 4);
    d.Height = ReadLE16(p + 6);
    d.Bits = ReadLE16(p + 10);
    d.HeaderSize = 12;
    d.Colours = d.Bits <= 8 ? (size_t(1) << d.Bits) : 0;
    d.TableBytes = d.Colours * 3;
  } else {
    if (hs < 40 || hs > bytes) return false;
    const int32_t h = int32_t(ReadLE32(p + 8));
    d.Width = int32_t(ReadLE32(p + 4));
    d.TopDown = h < 0;
    // INT32_MIN has no positive counterpart; it becomes 0, which the size check below refuses.
    d.Height = h < 0 ? (h == INT32_MIN ? 0 : -h) : h;
    d.Bits = ReadLE16(p + 14);
    d.Compression = ReadLE32(p + 16);
    const uint32_t used = ReadLE32(p + 32);
    d.HeaderSize = hs;
    // Up to 8 bits, a count of zero or one too large means a full table: at 8 bits, 16 gives 16
    // entries and 0 gives 256.
    if (d.Bits <= 8)
      d.Colours = used && used < (1u << d.Bits) ? used : (size_t(1) << d.Bits);
    else
      d.Colours = used <= 256 ? used : 0;
    d.TableBytes = d.Colours * (usage == DIB_PAL_COLORS ? 2 : 4);
    if (d.Compression == BI_BITFIELDS) {
      // The masks start at byte 40 either way: after a 40-byte header, where they count as table
      // bytes, or inside a longer one. When only the size of the bits is wanted they may be
      // absent, as the stride does not depend on them.
      if (hs == 40) {
        d.TableBytes += 12;
        if (bytes >= 52)
          for (int k = 0; k < 3; ++k) d.Masks[k] = ReadLE32(p + 40 + k * 4);
        else if (whole)
          return false;
      } else if (hs >= 52) {
        for (int k = 0; k < 3; ++k) d.Masks[k] = ReadLE32(p + 40 + k * 4);
        if (hs >= 56) d.Masks[3] = ReadLE32(p + 52);
      }
    }
  }
  // The product is taken in 64 bits so that it cannot wrap before it is compared. Everything later
  // that multiplies sizes counts on these limits.
  if (d.Width <= 0 || d.Height <= 0 || (d.Width > kMaxPictureSide) || d.Height > kMaxPictureSide ||
      int64_t(d.Width) * d.Height > kMaxPicturePixels)
    return false;
  if (d.Bits != 1 && d.Bits != 4 && d.Bits != 8 && d.Bits != 16 && d.Bits != 24 && d.Bits != 32) return false;
  // Run-length and other compressed forms are refused, so from here on rows have a fixed stride.
  if (d.Compression != BI_RGB && !(d.Compression == BI_BITFIELDS && (d.Bits == 16 || d.Bits == 32))) return false;
  // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
  d.Stride = ((size_t(d.Width) * size_t(d.Bits) + 31) / 32) * 4;
  // A table of palette indexes may run past the given bytes here; DecodeDib refuses that usage
  // before it touches the table.
  return !whole || d.HeaderSize + d.TableBytes <= bytes || usage == DIB_PAL_COLORS;
}

// Counts the zero bits below a mask's lowest set bit: 0x7C00 gives 10. An empty mask gives 0;
// without the test of m the loop would not end.
int MaskShift(uint32_t m) {
  int s = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}
// A colour field widened to 8 bits by repeating its high bits (31 of 5 bits gives 255, 16 gives
// 132), as Windows reads DIBs; fields wider than 8 bits keep their top 8.
uint8_t MaskValue(uint32_t v, uint32_t m) {
  if (!m) return 0;
  const int s = MaskShift(m);
  // The width of the field; the limit of 32 keeps a full mask from being shifted by its whole
  // size, which is undefined.
  int bits = 0;
  while (bits < 32 && (m >> s) >> bits) ++bits;
  const uint32_t x = (v & m) >> s;
  if (bits >= 8) return uint8_t(x >> (bits - 8));
  uint32_t out = 0;
  // For 16 in 5 bits, k runs 3, -2: 16 << 3 is 128 and 16 >> 2 is 4, together 132. A 1-bit field
  // is copied into all eight places.
  for (int k = 8 - bits; k > -bits; k -= bits) out |= k >= 0 ? x << k : x >> -k;
  return uint8_t(out);
}

}  // namespace

// Returns a null image for whatever it cannot read. Rows come out top first whatever their order
// in the DIB, with bytes in the order blue, green, red, fourth. The fourth byte of 32-bit pixels
// is passed on as stored and may well be zero, so callers decide whether it means anything.
QImage DecodeDib(const BITMAPINFO* info, size_t infoBytes, const void* bitsPtr, size_t bitsBytes, UINT usage) {
  TDibLayout d;
  const auto* p = reinterpret_cast<const uint8_t*>(info);
  if (!info || !bitsPtr || !ReadLayout(p, infoBytes, usage, d) || usage != DIB_RGB_COLORS) return QImage();
  // Covers every row with its padding, so the loops below need no bounds checks on the bits.
  if (d.Stride * size_t(d.Height) > bitsBytes) return QImage();
  QImage img(d.Width, d.Height, QImage::Format_ARGB32);
  if (img.isNull()) return img;
  const auto* bits = static_cast<const uint8_t*>(bitsPtr);
  const uint8_t* table = p + d.HeaderSize;
  const size_t entry = d.HeaderSize == 12 ? 3 : 4;
  uint32_t masks[4] = {d.Masks[0], d.Masks[1], d.Masks[2], d.Masks[3]};
  // Without masks, 16-bit pixels hold 5 bits a colour and the top bit is ignored; masks[3] stays
  // 0, which makes them opaque.
  if (d.Bits == 16 && d.Compression == BI_RGB) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  }
  for (int y = 0; y < d.Height; ++y) {
    // In a bottom-up DIB of 10 rows, image row 0 is stored row 9.
    const uint8_t* row = bits + size_t(d.TopDown ? y : d.Height - 1 - y) * d.Stride;
    auto* out = reinterpret_cast<uint8_t*>(img.scanLine(y));
    for (int x = 0; x < d.Width; ++x, out += 4) {
      switch (d.Bits) {
        case 32:
          if (d.Compression == BI_BITFIELDS) {
            const uint32_t v = ReadLE32(row + size_t(x) * 4);
            out[0] = MaskValue(v, masks[2]);
            out[1] = MaskValue(v, masks[1]);
            out[2] = MaskValue(v, masks[0]);
            out[3] = masks[3] ? MaskValue(v, masks[3]) : row[size_t(x) * 4 + 3];
          } else {
            std::memcpy(out, row + size_t(x) * 4, 4);
          }
          break;
        case 24:
          std::memcpy(out, row + size_t(x) * 3, 3);
          out[3] = 0xFF;
          break;
        case 16: {
          const uint32_t v = ReadLE16(row + size_t(x) * 2);
          out[0] = MaskValue(v, masks[2]);
          out[1] = MaskValue(v, masks[1]);
          out[2] = MaskValue(v, masks[0]);
          out[3] = masks[3] ? MaskValue(v, masks[3]) : 0xFF;
          break;
        }
        default: {
          // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12, which
          // is the low half of byte 1.
          const size_t bit = size_t(x) * size_t(d.Bits);
          const unsigned v = (row[bit / 8] >> (8 - d.Bits - bit % 8)) & ((1u << d.Bits) - 1);
          // A table may be shorter than the depth allows; an index beyond it gives black instead
          // of reading past the table.
          if (v < d.Colours) {
            std::memcpy(out, table + v * entry, 3);
          } else {
            out[0] = out[1] = out[2] = 0;
          }
          out[3] = 0xFF;
        }
      }
    }
  }
  return img;
}

namespace {

// With keepFourthByte the image must have 4 bytes a pixel; they are copied raw, since a conversion
// to the premultiplied format would scale the colours by the fourth byte. Otherwise going through
// RGB32 drops that byte first, so a zero there does not blacken the picture. The caller owns the
// handle.
HBITMAP BitmapOfImage(const QImage& img, bool keepFourthByte) {
  TGdiBitmap* b = NewGdiBitmap(img.width(), img.height(), keepFourthByte ? 32 : 24);
  if (!b) return nullptr;
  if (keepFourthByte) {
    for (int y = 0; y < img.height(); ++y)
      std::memcpy(b->Image->scanLine(y), img.constScanLine(y), size_t(img.width()) * 4);
  } else {
    *b->Image = img.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_BGR888);
  }
  return static_cast<HBITMAP>(RegisterGdiObject(b));
}

struct TGdiPalette : TGdiObject {
  TGdiPalette() : TGdiObject(OBJ_PAL) {}
  std::vector<PALETTEENTRY> Entries;
};

}  // namespace

// The offset of the bits in a packed DIB, or 0 for an unreadable header: a 40-byte header with a
// full 8-bit table gives 40 + 1024 = 1064.
DWORD DibHeaderSize(const BITMAPINFO* info, DWORD headerBytes, UINT usage) {
  TDibLayout d;
  if (!info || !ReadLayout(reinterpret_cast<const uint8_t*>(info), headerBytes, usage, d)) return 0;
  return DWORD(d.HeaderSize + d.TableBytes);
}

// Computed from width, depth and height, without looking at biSizeImage. The header's own size
// field serves as the number of bytes present, so the caller must know that many are there.
DWORD DibImageSize(const BITMAPINFOHEADER* header) {
  TDibLayout d;
  // Headers inside metafile records need not be aligned: every field is read byte by byte.
  const auto* p = reinterpret_cast<const uint8_t*>(header);
  if (!header || !ReadLayout(p, ReadLE32(p), DIB_RGB_COLORS, d, false)) return 0;
  return DWORD(d.Stride * size_t(d.Height));
}

HBITMAP CreateDIBitmapEx(HDC, const BITMAPINFO* info, DWORD infoBytes, const void* bits, DWORD bitsBytes, UINT usage) {
  QImage img = DecodeDib(info, infoBytes, bits, bitsBytes, usage);
  if (img.isNull()) return nullptr;
  // A 32-bit DIB's fourth bytes are kept, as a 32-bit device bitmap keeps them.
  return BitmapOfImage(img, ReadLE16(reinterpret_cast<const uint8_t*>(info) + 14) == 32);
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) return nullptr;
  // With nothing to initialise from, the header gives just the size of a zeroed 32-bit bitmap; a
  // zero size ends in the stock bitmap, as CreateBitmap has it.
  if (!(init & CBM_INIT) || !bits || !info) {
    const LONG h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    return CreateBitmap(header->biWidth, h, 1, 32, nullptr);
  }
  // Without sizes, the header and bits are taken to be as large as the header says.
  const DWORD infoBytes = 40 + 256 * 4 + 16;
  // The larger of the two lets a header longer than the assumed size pass the check in ReadLayout.
  return CreateDIBitmapEx(dc, info, std::max<DWORD>(info->bmiHeader.biSize, infoBytes), bits,
                          DibImageSize(&info->bmiHeader), usage);
}

// Returns the DIB's full height on success, however few rows were visible, and 0 when nothing was
// drawn.
int StretchDIBitsEx(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                    DWORD bitsBytes, const BITMAPINFO* info, DWORD infoBytes, UINT usage, DWORD rop) {
  QImage img = DecodeDib(info, infoBytes, bits, bitsBytes, usage);
  TDC* target = DCFromHandle(dc);
  if (img.isNull() || !target) return 0;
  TBitmapCall call;
  call.Type = EMR_STRETCHDIBITS;
  call.X = x, call.Y = y, call.W = w, call.H = h;
  call.SrcX = sx, call.SrcY = sy, call.SrcW = sw, call.SrcH = sh;
  call.Rop = rop;
  call.Info = info, call.InfoBytes = infoBytes, call.Bits = bits, call.BitsBytes = bitsBytes, call.Usage = usage;
  // Recorded before the clipping below alters the rectangles, so a recording gets the caller's own
  // values.
  target->Backend->RecordBitmap(*target, call);
  // A context that does not draw (a recording, a measuring one) is done.
  if (!DCPreparePainter(target)) return img.height();
  // Source rows count from the bottom of a bottom-up DIB.
  const bool bottomUp = int32_t(ReadLE32(reinterpret_cast<const uint8_t*>(info) + 8)) > 0;
  // Turned into a row counted from the top, as the decoded image is: with 100 rows, sy = 10 and sh
  // = 20 give 70.
  int64_t top = bottomUp ? int64_t(img.height()) - sy - sh : int64_t(sy);
  // The source rectangle is clipped to the DIB, and the destination with it in proportion, so
  // that a rectangle far larger than the picture costs nothing.
  if (sw > 0 && sh > 0 && w != 0 && h != 0) {
    const int64_t x0 = std::max<int64_t>(sx, 0), y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(sx) + sw, img.width()), y1 = std::min<int64_t>(top + sh, img.height());
    if (x0 >= x1 || y0 >= y1) return 0;
    // With sx = -10, sw = 20, x = 0 and w = 40 the scale is 2; the source shrinks to 0..10 and the
    // destination to 20..40. A negative w makes the scale negative and so stays mirrored.
    const double kx = double(w) / sw, ky = double(h) / sh;
    const double dx0 = x + (x0 - sx) * kx, dx1 = x + (x1 - sx) * kx;
    const double dy0 = y + (y0 - top) * ky, dy1 = y + (y1 - top) * ky;
    // Converting a double outside int's range is undefined; within these limits even the
    // difference of two edges fits an int.
    auto clampInt = [](double v) { return int(std::clamp(std::round(v), -1e9, 1e9)); };
    x = clampInt(dx0);
    y = clampInt(dy0);
    w = clampInt(dx1) - x;
    h = clampInt(dy1) - y;
    sx = int(x0);
    top = y0;
    sw = int(x1 - x0);
    sh = int(y1 - y0);
    if (w == 0 || h == 0) return 0;
  } else if (std::abs(int64_t(sw)) > 4 * int64_t(img.width()) || std::abs(int64_t(sh)) > 4 * int64_t(img.height())) {
    // Mirrored source rectangles are not clipped, so their size is bounded instead: for a picture
    // 100 wide, an sw of -401 is refused.
    return 0;
  }
  HBITMAP bmp = BitmapOfImage(img, false);
  if (!bmp) return 0;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp);
  const BOOL ok = StretchBlt(dc, x, y, w, h, mem, sx, int(top), sw, sh, rop);
  // The bitmap leaves the memory context before either is deleted, because a bitmap's destructor
  // flushes the context it is still selected into.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  return ok ? img.height() : 0;
}

// Clips area in place, so the caller learns which part was really taken; an empty string means
// nothing was left. The alpha form keeps premultiplied colours.
std::string PackedDibOfImage(const QImage& img, RECT& area, bool withAlpha) {
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, img.width());
  area.bottom = std::min<LONG>(area.bottom, img.height());
  if (area.left >= area.right || area.top >= area.bottom) return std::string();
  const QImage cut = img.copy(area.left, area.top, area.right - area.left, area.bottom - area.top);
  const QImage part = withAlpha ? (cut.format() == QImage::Format_ARGB32_Premultiplied
                                       ? cut
                                       : cut.convertToFormat(QImage::Format_ARGB32_Premultiplied))
                                : OpaqueImageCopy(cut).convertToFormat(QImage::Format_BGR888);
  if (part.isNull()) return std::string();
  const int bpp = withAlpha ? 32 : 24;
  const size_t stride = ((size_t(part.width()) * size_t(bpp) + 31) / 32) * 4;
  std::string out;
  AppendLE32(out, 40);
  AppendLE32(out, uint32_t(part.width()));
  AppendLE32(out, uint32_t(part.height()));
  AppendLE16(out, 1);
  AppendLE16(out, uint16_t(bpp));
  AppendLE32(out, BI_RGB);
  AppendLE32(out, uint32_t(stride * size_t(part.height())));
  for (int k = 0; k < 4; ++k) AppendLE32(out, 0);
  // One buffer serves all rows: the copy covers just the pixels, so the padding stays zero.
  std::string row(stride, '\0');
  for (int r = part.height() - 1; r >= 0; --r) {
    std::memcpy(row.data(), part.constScanLine(r), size_t(part.width()) * size_t(bpp / 8));
    out += row;
  }
  return out;
}

std::string MonoDibOfImage(const QImage& img) {
  const size_t stride = (size_t(img.width()) + 31) / 32 * 4;
  std::string out;
  for (uint32_t v : {40u, uint32_t(img.width()), uint32_t(img.height())}) AppendLE32(out, v);
  AppendLE16(out, 1);
  AppendLE16(out, 1);
  // Ends the header with two colours used, then the table itself: index 0 black, index 1 white.
  for (uint32_t v : {uint32_t(BI_RGB), uint32_t(stride * size_t(img.height())), 0u, 0u, 2u, 0u, 0x000000u, 0xFFFFFFu})
    AppendLE32(out, v);
  for (int y = img.height() - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    // Light pixels set their bit, highest bit leftmost: x = 10 is 0x20 in byte 1.
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) >= 128) row[size_t(x) / 8] = char(row[size_t(x) / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

// The bits must be as long as DibImageSize works out from the header, since no count comes with
// them.
int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!info) return 0;
  return StretchDIBitsEx(dc, x, y, w, h, sx, sy, sw, sh, bits, DibImageSize(&info->bmiHeader), info,
                         std::max<DWORD>(info->bmiHeader.biSize, 40 + 256 * 4 + 16), usage, rop);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT, UINT, const void* bits,
                      const BITMAPINFO* info, UINT usage) {
  return StretchDIBits(dc, x, y, int(w), int(h), sx, sy, int(w), int(h), bits, info, usage, SRCCOPY);
}

int GetDIBits(HDC, HBITMAP bmp, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
  TGdiBitmap* b = BitmapFromHandle(bmp);
  if (!b || !b->Image || !info) return 0;
  // Ends any painter on the bitmap and brings the image up to date with changed indexes before it
  // is read.
  FlushBitmap(b);
  BITMAPINFOHEADER& h = info->bmiHeader;
  const int bpp = h.biBitCount == 24 ? 24 : 32;
  if (!bits) {
    h.biWidth = b->Image->width();
    h.biHeight = b->Image->height();
    h.biPlanes = 1;
    // The depth is settled before DibImageSize needs it; that call also reads biSize, which the
    // caller must have set.
    if (h.biBitCount == 0) h.biBitCount = WORD(b->BitsPerPixel == 24 ? 24 : 32);
    h.biCompression = BI_RGB;
    h.biSizeImage = DibImageSize(&h);
    return b->Image->height();
  }
  if (h.biWidth != b->Image->width()) return 0;
  const int height = b->Image->height();
  // Both formats have 4 bytes a pixel, which the copy below counts on; a premultiplied image is
  // used as it is, so its alpha survives.
  QImage src = b->Image->format() == QImage::Format_ARGB32_Premultiplied ? *b->Image
                                                                         : b->Image->convertToFormat(QImage::Format_RGB32);
  const size_t stride = ((size_t(h.biWidth) * size_t(bpp) + 31) / 32) * 4;
  auto* out = static_cast<uint8_t*>(bits);
  int done = 0;
  // Stops at the top of the picture, so asking for too many lines is harmless and the result
  // counts those copied.
  for (UINT k = 0; k < lines && int(start + k) < height; ++k, ++done) {
    // Line start + k from the bottom.
    const uint8_t* row = src.constScanLine(height - 1 - int(start + k));
    uint8_t* d = out + size_t(k) * stride;
    for (int x = 0; x < h.biWidth; ++x)
      std::memcpy(d + size_t(x) * (bpp / 8), row + size_t(x) * 4, size_t(bpp / 8));
  }
  return done;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries == 0) return nullptr;
  auto* pal = new TGdiPalette();
  // The entries are copied; the caller's structure may go afterwards.
  pal->Entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return static_cast<HPALETTE>(RegisterGdiObject(pal));
}

UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, PALETTEENTRY* out) {
  auto* pal = dynamic_cast<TGdiPalette*>(GdiObjectFromHandle(h));
  if (!pal) return 0;
  // Without a buffer the answer is the number of entries in the palette.
  if (!out) return UINT(pal->Entries.size());
  UINT n = 0;
  for (; n < count && start + n < pal->Entries.size(); ++n) out[n] = pal->Entries[start + n];
  return n;
}

HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL) {
  TDC* d = DCFromHandle(dc);
  if (!d) return nullptr;
  // A handle of another kind is refused and the current palette stays; a null one clears it.
  if (pal && !dynamic_cast<TGdiPalette*>(GdiObjectFromHandle(pal))) return nullptr;
  HPALETTE old = d->State.Palette;
  d->State.Palette = pal;
  return old;
}

UINT RealizePalette(HDC dc) { return DCFromHandle(dc) ? 0 : GDI_ERROR; }
