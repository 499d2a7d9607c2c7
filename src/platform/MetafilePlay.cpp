// Playing enhanced-metafile records onto a device context: state, mapping, drawing, text, bitmap,
// region, gradient and clipping records. Every record is checked against its own size before a
// field is read; records we do not play, and records too short for their fields, are skipped.
//
// The picture's own mapping (mapping mode, window and viewport, world transform, their save
// levels) is kept on a context of the picture's reference device that draws nothing, so that
// GDI's own rules set it up (metric modes from the device's size, isotropic extents); what it
// maps to is then put onto the target as one world transform, followed by the transform that
// takes the picture's frame onto the target rectangle, as Windows plays pictures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ByteOrder.h"
#include "CodePage.h"
#include "DCInternal.h"
#include "GdiText.h"
#include "Metafile.h"
#include "WinPictures.h"

namespace {

int32_t GetI32(const uint8_t* p) { return int32_t(ReadLE32(p)); }
int16_t GetI16(const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); }
float GetF32(const uint8_t* p) {
  uint32_t v = ReadLE32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// A transform the player accepts: finite and of a sensible scale.
bool SaneTransform(const XFORM& x) {
  for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy})
    if (!std::isfinite(v) || std::fabs(v) > 1e7f) return false;
  return true;
}

XFORM Multiply(const XFORM& a, const XFORM& b) {  // a then b
  XFORM r;
  CombineTransform(&r, &a, &b);
  return r;
}

// The device a picture was made for, as its header describes it: its size in pixels and its
// resolution. Sizes are kept within what the mapping arithmetic takes.
class TReferenceDevice : public TDCBackend {
 public:
  TReferenceDevice(LONG px, LONG py, LONG mmX, LONG mmY) {
    auto ppi = [](LONG pixels, LONG mm) {
      if (pixels <= 0 || mm <= 0) return 96;
      return int(std::clamp(std::lround(double(pixels) * 25.4 / mm), 10L, 10000L));
    };
    FPpiX = ppi(px, mmX);
    FPpiY = ppi(py, mmY);
    FWidth = mmX > 0 ? int(std::clamp<LONG>(px, 0, 100000)) : 0;
    FHeight = mmY > 0 ? int(std::clamp<LONG>(py, 0, 100000)) : 0;
  }
  TDCKind Kind() const override { return TDCKind::Measure; }
  QPainter* Painter() override { return nullptr; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  int PixelsPerInchX() const override { return FPpiX; }
  int PixelsPerInchY() const override { return FPpiY; }

 private:
  int FWidth = 0, FHeight = 0, FPpiX = 96, FPpiY = 96;
};

}  // namespace

// The state of one playback: the transform that puts the picture's frame on the target
// rectangle, the picture's own mapping, the clip the target had, and the object table.
struct TMetafilePlayback {
  HDC DC = nullptr;
  XFORM Base{1, 0, 0, 1, 0, 0};
  HDC Picture = nullptr;     // the picture's mapping, on its reference device
  HRGN StartClip = nullptr;  // nullptr: none
  std::vector<HGDIOBJ>* Table = nullptr;
  int Saves = 0;  // levels the picture saved, which it may restore
};

std::string EnhMetafileBytes(HENHMETAFILE h);

namespace {

thread_local TMetafilePlayback* GPlayback = nullptr;

// The picture's mapping followed by the frame's transform, as the target's world transform.
void ApplyMapping(TMetafilePlayback& pb) {
  const TDC* pic = DCFromHandle(pb.Picture);
  if (!pic) return;
  const TDCMatrix m = pic->LogicalToDevice();
  const XFORM own{float(m.M11), float(m.M12), float(m.M21), float(m.M22), float(m.Dx), float(m.Dy)};
  const XFORM w = Multiply(own, pb.Base);
  if (SaneTransform(w)) SetWorldTransform(pb.DC, &w);
}

// Records from offset off: n items of size each must lie inside the record.
bool Fits(const ENHMETARECORD* rec, size_t off, size_t n, size_t size) {
  const size_t total = rec->nSize;
  return off <= total && n <= (total - off) / (size ? size : 1);
}

const uint8_t* Bytes(const ENHMETARECORD* rec) { return reinterpret_cast<const uint8_t*>(rec); }

std::vector<POINT> ReadPoints(const ENHMETARECORD* rec, size_t off, size_t count, bool small) {
  std::vector<POINT> pts;
  if (!Fits(rec, off, count, small ? 4 : 8)) return pts;
  const uint8_t* p = Bytes(rec) + off;
  pts.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (small)
      pts[i] = {GetI16(p + i * 4), GetI16(p + i * 4 + 2)};
    else
      pts[i] = {GetI32(p + i * 8), GetI32(p + i * 8 + 4)};
  }
  return pts;
}

HGDIOBJ TableObject(TMetafilePlayback& pb, uint32_t index) {
  if (index & 0x80000000u) return GetStockObject(int(index & 0x7FFFFFFF));
  if (!pb.Table || index >= pb.Table->size()) return nullptr;
  return (*pb.Table)[index];
}

void SetTableObject(TMetafilePlayback& pb, uint32_t index, HGDIOBJ obj) {
  // Index 0 stands for the metafile itself and is never an object.
  if (!pb.Table || index == 0 || index >= pb.Table->size()) {
    if (obj) DeleteObject(obj);
    return;
  }
  if ((*pb.Table)[index]) DeleteObject((*pb.Table)[index]);
  (*pb.Table)[index] = obj;
}

// A DIB carried by a bitmap record: header and bits, checked to lie within the record.
bool RecordDib(const ENHMETARECORD* rec, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
               const BITMAPINFO*& info, const void*& bits) {
  if (!cbBmi || !Fits(rec, offBmi, cbBmi, 1) || !Fits(rec, offBits, cbBits, 1) || cbBmi < sizeof(BITMAPINFOHEADER))
    return false;
  info = reinterpret_cast<const BITMAPINFO*>(Bytes(rec) + offBmi);
  bits = Bytes(rec) + offBits;
  return true;
}

// The union of rectangles, built by halves so that well-formed region data (rectangles in
// bands) costs little; false when the halves would make a region too intricate to hold.
bool UnionOfRects(const std::vector<TRegionRect>& rects, size_t lo, size_t hi, TRegionData& out) {
  if (hi - lo == 1) {
    const TRegionRect& r = rects[lo];
    out = TRegionData::FromRect(r.Left, r.Top, r.Right, r.Bottom);
    return true;
  }
  TRegionData a, b;
  const size_t mid = lo + (hi - lo) / 2;
  if (!UnionOfRects(rects, lo, mid, a) || !UnionOfRects(rects, mid, hi, b)) return false;
  // The union has at most the bands of both, each with at most the spans of both.
  auto widest = [](const TRegionData& r) {
    size_t w = 0;
    for (const TRegionBand& band : r.Bands()) w = std::max(w, band.Spans.size());
    return w;
  };
  constexpr size_t kMaxSpans = size_t(1) << 22;
  if ((a.Bands().size() + b.Bands().size()) * (widest(a) + widest(b)) > kMaxSpans) return false;
  out = TRegionData::Combine(a, b, TRegionOp::Or);
  return true;
}

// The region of a record's region data at off, cb bytes (a 32-byte header, then rectangles),
// each rectangle taken through xf when one is given; nullptr when the data does not hold
// together. The caller deletes the region.
HRGN RecordRegion(const ENHMETARECORD* rec, size_t off, uint32_t cb, const XFORM* xf) {
  constexpr uint32_t kMaxRects = 1 << 16;
  if (cb < 32 || !Fits(rec, off, cb, 1)) return nullptr;
  const uint8_t* p = Bytes(rec) + off;
  const uint32_t count = ReadLE32(p + 8);
  if (count > kMaxRects || count > (cb - 32) / 16) return nullptr;
  std::vector<TRegionRect> rects;
  rects.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* r = p + 32 + size_t(k) * 16;
    double l = GetI32(r), t = GetI32(r + 4), rt = GetI32(r + 8), b = GetI32(r + 12);
    if (xf) {
      l = xf->eM11 * l + xf->eDx;
      rt = xf->eM11 * rt + xf->eDx;
      t = xf->eM22 * t + xf->eDy;
      b = xf->eM22 * b + xf->eDy;
    }
    auto whole = [](double v) {
      return int32_t(std::clamp(std::floor(v + 0.5), double(-TRegionData::Limit), double(TRegionData::Limit)));
    };
    const int32_t x1 = whole(std::min(l, rt)), x2 = whole(std::max(l, rt));
    const int32_t y1 = whole(std::min(t, b)), y2 = whole(std::max(t, b));
    if (x1 < x2 && y1 < y2) rects.push_back({x1, y1, x2, y2});
  }
  TRegionData data;
  if (!rects.empty() && !UnionOfRects(rects, 0, rects.size(), data)) return nullptr;
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  if (TGdiRegion* obj = RegionFromHandle(rgn)) obj->Data = std::move(data);
  return rgn;
}

// A brush of a one-bit DIB: drawn in the text and background colours of where it fills (its 0
// bits in the text colour). Other DIBs make an ordinary pattern brush.
HBRUSH MonoBrush(HDC dc, const BITMAPINFO* info, uint32_t cbBmi, const void* bitsPtr, uint32_t cbBits, uint32_t usage) {
  const auto* h = reinterpret_cast<const uint8_t*>(info);
  const uint32_t hdr = ReadLE32(h);
  const int32_t w = GetI32(h + 4), rawH = GetI32(h + 8);
  if (hdr < 40 || hdr > cbBmi || ReadLE16(h + 14) != 1) {
    HBITMAP bmp = CreateDIBitmapEx(dc, info, cbBmi, bitsPtr, cbBits, usage);
    HBRUSH brush = bmp ? CreatePatternBrush(bmp) : nullptr;
    if (bmp) DeleteObject(bmp);
    return brush;
  }
  const int64_t height = rawH < 0 ? -int64_t(rawH) : rawH;
  if (w <= 0 || height <= 0 || w > 0x8000 || height > 0x8000 || int64_t(w) * height > (int64_t(1) << 24)) return nullptr;
  const size_t stride = (size_t(w) + 31) / 32 * 4, out = (size_t(w) + 15) / 16 * 2;
  if (stride * size_t(height) > cbBits) return nullptr;
  // With a colour table, a bit stands for white when its colour is the lighter of the two.
  bool invert = false;
  constexpr uint32_t kPalIndices = 2;
  if (usage == DIB_RGB_COLORS && hdr + 8 <= cbBmi) {
    auto light = [&](size_t k) { return int(h[hdr + k * 4]) + h[hdr + k * 4 + 1] + h[hdr + k * 4 + 2]; };
    invert = light(0) > light(1);
  } else if (usage != kPalIndices && usage != DIB_RGB_COLORS) {
    return nullptr;
  }
  const auto* bits = static_cast<const uint8_t*>(bitsPtr);
  std::vector<uint8_t> rows(out * size_t(height));
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* src = bits + size_t(rawH < 0 ? y : height - 1 - y) * stride;
    for (size_t k = 0; k < out; ++k) rows[size_t(y) * out + k] = uint8_t((k < stride ? src[k] : 0) ^ (invert ? 0xFF : 0));
  }
  HBITMAP bmp = CreateBitmap(w, int(height), 1, 1, rows.data());
  HBRUSH brush = bmp ? CreatePatternBrush(bmp) : nullptr;
  if (bmp) DeleteObject(bmp);
  return brush;
}

// The code page of the selected font's character set, for text recorded as bytes.
Cardinal FontCodePage(HDC dc) {
  LOGFONTW lf{};
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  if (!font || GetObjectW(font, sizeof lf, &lf) != int(sizeof lf)) return GetACP();
  switch (lf.lfCharSet) {
    case ANSI_CHARSET: case SYMBOL_CHARSET: return 1252;
    case OEM_CHARSET: return GetOEMCP();
    case MAC_CHARSET: return GetMacCP();
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    default: return GetACP();
  }
}

// Text in the graphics mode it was recorded in: the compatible mode keeps it upright on a
// mapping that turns the y axis up.
void PlayText(HDC dc, uint32_t graphicsMode, int x, int y, UINT options, const RECT* rect, const std::u16string& text,
              const std::vector<int>& dx) {
  const int old = SetGraphicsMode(dc, graphicsMode == GM_COMPATIBLE ? GM_COMPATIBLE : GM_ADVANCED);
  ExtTextOutW(dc, x, y, options, rect, text.data(), UINT(text.size()), dx.empty() ? nullptr : dx.data());
  if (old) SetGraphicsMode(dc, old);
}

// Points of a poly-draw record in order: moves, lines and Bezier curves in threes, each of
// which may close its figure. Nothing is drawn unless every kind is one of these.
void PolyDraw(HDC dc, const std::vector<POINT>& pts, const uint8_t* kinds) {
  const size_t n = pts.size();
  for (size_t k = 0; k < n; ++k) {
    const uint8_t kind = kinds[k] & ~PT_CLOSEFIGURE;
    if (kind == PT_BEZIERTO) {
      if (k + 2 >= n || (kinds[k + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO || (kinds[k + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
        return;
      k += 2;
    } else if (kind != PT_MOVETO && kind != PT_LINETO) {
      return;
    }
  }
  POINT start{};
  GetCurrentPositionEx(dc, &start);
  for (size_t k = 0; k < n; ++k) {
    const uint8_t kind = kinds[k] & ~PT_CLOSEFIGURE;
    bool close = (kinds[k] & PT_CLOSEFIGURE) != 0;
    if (kind == PT_MOVETO) {
      MoveToEx(dc, pts[k].x, pts[k].y, nullptr);
      start = pts[k];
    } else if (kind == PT_LINETO) {
      LineTo(dc, pts[k].x, pts[k].y);
    } else {
      PolyBezierTo(dc, &pts[k], 3);
      k += 2;
      close = (kinds[k] & PT_CLOSEFIGURE) != 0;
    }
    if (!close) continue;
    // In a path the figure is closed; elsewhere a line goes back to where it began.
    if (!CloseFigure(dc)) LineTo(dc, start.x, start.y);
    MoveToEx(dc, start.x, start.y, nullptr);
  }
}

}  // namespace

BOOL PlayEnhMetaFileRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* rec, UINT objects) {
  if (!dc || !rec || rec->nSize < 8) return FALSE;
  TMetafilePlayback local;
  TMetafilePlayback& pb = GPlayback && GPlayback->DC == dc ? *GPlayback : local;
  std::vector<HGDIOBJ> tableView;
  if (&pb == &local && table) {
    // Played outside a playback: the caller's table is used as it is.
    tableView.assign(table->objectHandle, table->objectHandle + objects);
    local.Table = &tableView;
  }
  // Mapping records change the picture's own mapping during a playback, the target's otherwise.
  HDC map = pb.Picture ? pb.Picture : dc;
  bool remap = false;
  const uint8_t* p = Bytes(rec);
  const size_t n = rec->nSize;
  auto u = [&](size_t off) -> uint32_t { return off + 4 <= n ? ReadLE32(p + off) : 0; };
  auto i = [&](size_t off) -> int32_t { return int32_t(u(off)); };
  auto has = [&](size_t bytes) { return n >= bytes; };
  auto xform = [&](size_t off) {
    return XFORM{GetF32(p + off), GetF32(p + off + 4), GetF32(p + off + 8), GetF32(p + off + 12), GetF32(p + off + 16),
                 GetF32(p + off + 20)};
  };
  BOOL ok = TRUE;
  switch (rec->iType) {
    case EMR_HEADER:
    case EMR_EOF:
    case EMR_GDICOMMENT:
    case EMR_SETMAPPERFLAGS:
    case EMR_SETICMMODE:
    case EMR_SELECTPALETTE:
    case EMR_SETLAYOUT: break;
    case EMR_SETMAPMODE:
      if (has(12)) remap = SetMapMode(map, i(8)) != 0;
      break;
    case EMR_SETWINDOWEXTEX:
      if (has(16)) remap = SetWindowExtEx(map, i(8), i(12), nullptr);
      break;
    case EMR_SETWINDOWORGEX:
      if (has(16)) remap = SetWindowOrgEx(map, i(8), i(12), nullptr);
      break;
    case EMR_SETVIEWPORTEXTEX:
      if (has(16)) remap = SetViewportExtEx(map, i(8), i(12), nullptr);
      break;
    case EMR_SETVIEWPORTORGEX:
      if (has(16)) remap = SetViewportOrgEx(map, i(8), i(12), nullptr);
      break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
      // Each extent times its numerator over its denominator.
      if (has(24) && i(12) != 0 && i(20) != 0) {
        const bool viewport = rec->iType == EMR_SCALEVIEWPORTEXTEX;
        SIZE e{};
        (viewport ? GetViewportExtEx : GetWindowExtEx)(map, &e);
        auto scaled = [](LONG v, int32_t num, int32_t den) {
          return int(std::clamp<int64_t>(int64_t(v) * num / den, INT32_MIN, INT32_MAX));
        };
        remap = (viewport ? SetViewportExtEx : SetWindowExtEx)(map, scaled(e.cx, i(8), i(12)), scaled(e.cy, i(16), i(20)),
                                                              nullptr);
      }
      break;
    case EMR_SETBRUSHORGEX:
      if (has(16)) SetBrushOrgEx(dc, i(8), i(12), nullptr);
      break;
    case EMR_SETBKMODE:
      if (has(12)) SetBkMode(dc, i(8));
      break;
    case EMR_SETPOLYFILLMODE:
      if (has(12)) SetPolyFillMode(dc, i(8));
      break;
    case EMR_SETROP2:
      if (has(12)) SetROP2(dc, i(8));
      break;
    case EMR_SETSTRETCHBLTMODE:
      if (has(12)) SetStretchBltMode(dc, i(8));
      break;
    case EMR_SETTEXTALIGN:
      if (has(12)) SetTextAlign(dc, u(8));
      break;
    case EMR_SETTEXTCOLOR:
      if (has(12)) SetTextColor(dc, u(8));
      break;
    case EMR_SETBKCOLOR:
      if (has(12)) SetBkColor(dc, u(8));
      break;
    case EMR_SETARCDIRECTION:
      if (has(12)) SetArcDirection(dc, i(8));
      break;
    case EMR_MOVETOEX:
      if (has(16)) MoveToEx(dc, i(8), i(12), nullptr);
      break;
    case EMR_LINETO:
      if (has(16)) LineTo(dc, i(8), i(12));
      break;
    case EMR_SETPIXELV:
      if (has(20)) SetPixel(dc, i(8), i(12), u(16));
      break;
    case EMR_SAVEDC:
      if (SaveDC(dc)) {
        if (pb.Picture) SaveDC(pb.Picture);
        ++pb.Saves;
      }
      break;
    case EMR_RESTOREDC:
      // Levels are relative (negative); a level beyond what the picture saved is refused.
      if (has(12) && i(8) < 0 && -i(8) <= pb.Saves && RestoreDC(dc, i(8))) {
        pb.Saves += i(8);
        if (pb.Picture) remap = RestoreDC(pb.Picture, i(8));
      }
      break;
    case EMR_SETWORLDTRANSFORM:
      if (has(32)) {
        const XFORM x = xform(8);
        if (SaneTransform(x)) remap = SetWorldTransform(map, &x);
      }
      break;
    case EMR_MODIFYWORLDTRANSFORM:
      if (has(36)) {
        const XFORM x = xform(8);
        if (SaneTransform(x)) remap = ModifyWorldTransform(map, &x, u(32));
      }
      break;
    case EMR_CREATEPEN:
      if (has(28)) SetTableObject(pb, u(8), CreatePen(int(u(12)), i(16), u(24)));
      break;
    case EMR_EXTCREATEPEN:
      if (has(52)) {
        const uint32_t style = u(28);
        SetTableObject(pb, u(8), CreatePen(int(style & 0xF), i(32), u(40)));
      }
      break;
    case EMR_CREATEBRUSHINDIRECT:
      if (has(24)) {
        LOGBRUSH lb{u(12), u(16), u(20)};
        SetTableObject(pb, u(8), CreateBrushIndirect(&lb));
      }
      break;
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
      if (has(32)) {
        const BITMAPINFO* info;
        const void* bits;
        HBRUSH brush = nullptr;
        if (RecordDib(rec, u(16), u(20), u(24), u(28), info, bits)) {
          if (rec->iType == EMR_CREATEMONOBRUSH) {
            brush = MonoBrush(dc, info, u(20), bits, u(28), u(12));
          } else if (HBITMAP bmp = CreateDIBitmapEx(dc, info, u(20), bits, u(28), u(12))) {
            brush = CreatePatternBrush(bmp);
            DeleteObject(bmp);
          }
        }
        SetTableObject(pb, u(8), brush);
      }
      break;
    case EMR_EXTCREATEFONTINDIRECTW:
      if (has(12 + sizeof(LOGFONTW))) {
        LOGFONTW lf;
        std::memcpy(&lf, p + 12, sizeof(lf));
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        SetTableObject(pb, u(8), CreateFontIndirectW(&lf));
      }
      break;
    case EMR_SELECTOBJECT:
      if (has(12))
        if (HGDIOBJ o = TableObject(pb, u(8))) SelectObject(dc, o);
      break;
    case EMR_DELETEOBJECT:
      if (has(12)) SetTableObject(pb, u(8), nullptr);
      break;
    case EMR_RECTANGLE:
      if (has(24)) Rectangle(dc, i(8), i(12), i(16), i(20));
      break;
    case EMR_ELLIPSE:
      if (has(24)) Ellipse(dc, i(8), i(12), i(16), i(20));
      break;
    case EMR_ROUNDRECT:
      if (has(32)) RoundRect(dc, i(8), i(12), i(16), i(20), i(24), i(28));
      break;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
      if (has(40)) {
        auto fn = rec->iType == EMR_ARC ? Arc : rec->iType == EMR_ARCTO ? ArcTo : rec->iType == EMR_CHORD ? Chord : Pie;
        fn(dc, i(8), i(12), i(16), i(20), i(24), i(28), i(32), i(36));
      }
      break;
    case EMR_ANGLEARC:
      // A line to the arc's start, then the arc from the start angle through the sweep
      // (counter-clockwise for a positive sweep), as an arc of the circle's box.
      if (has(28)) {
        const double x = i(8), y = i(12), r = u(16), a = GetF32(p + 20), sweep = GetF32(p + 24);
        if (!std::isfinite(a) || !std::isfinite(sweep) || r > 1e8) break;
        auto coord = [](double v) { return std::fabs(v) < 2e9; };
        const double a1 = a * M_PI / 180, a2 = (a + sweep) * M_PI / 180;
        const double x1 = x + std::cos(a1) * r, y1 = y - std::sin(a1) * r;
        const double x2 = x + std::cos(a2) * r, y2 = y - std::sin(a2) * r;
        if (!coord(x - r) || !coord(x + r) || !coord(y - r) || !coord(y + r)) break;
        if (r == 0 || sweep == 0) {
          LineTo(dc, int(std::lround(x1)), int(std::lround(y1)));
          break;
        }
        const int oldDir = SetArcDirection(dc, sweep > 0 ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
        // A whole turn or more: the radial points coincide, and the whole circle is drawn.
        const bool whole = std::fabs(sweep) >= 360;
        ArcTo(dc, int(x - r), int(y - r), int(x + r), int(y + r), int(std::lround(x1)), int(std::lround(y1)),
              int(std::lround(whole ? x1 : x2)), int(std::lround(whole ? y1 : y2)));
        if (oldDir) SetArcDirection(dc, oldDir);
      }
      break;
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIERTO:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIER16:
    case EMR_POLYBEZIERTO16:
      if (has(28)) {
        const bool small = rec->iType >= EMR_POLYBEZIER16;
        auto pts = ReadPoints(rec, 28, u(24), small);
        if (pts.empty()) break;
        const int c = int(pts.size());
        switch (rec->iType) {
          case EMR_POLYGON:
          case EMR_POLYGON16: Polygon(dc, pts.data(), c); break;
          case EMR_POLYLINE:
          case EMR_POLYLINE16: Polyline(dc, pts.data(), c); break;
          case EMR_POLYBEZIER:
          case EMR_POLYBEZIER16: PolyBezier(dc, pts.data(), DWORD(c)); break;
          case EMR_POLYBEZIERTO:
          case EMR_POLYBEZIERTO16: PolyBezierTo(dc, pts.data(), DWORD(c)); break;
          default:
            for (const POINT& pt : pts) LineTo(dc, pt.x, pt.y);
            break;
        }
      }
      break;
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
      if (has(28)) {
        const bool small = rec->iType == EMR_POLYDRAW16;
        const uint32_t count = u(24);
        auto pts = ReadPoints(rec, 28, count, small);
        const size_t kinds = 28 + size_t(count) * (small ? 4 : 8);
        if (pts.size() == count && count > 0 && Fits(rec, kinds, count, 1)) PolyDraw(dc, pts, p + kinds);
      }
      break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON16:
    case EMR_POLYPOLYLINE16:
      if (has(32)) {
        const bool small = rec->iType >= EMR_POLYBEZIER16;
        const uint32_t polys = u(24), total = u(28);
        if (!Fits(rec, 32, polys, 4)) break;
        std::vector<int> counts(polys);
        uint64_t sum = 0;
        bool valid = true;
        for (uint32_t k = 0; k < polys; ++k) {
          const uint32_t c = u(32 + k * 4u);
          valid = valid && c <= total;
          counts[k] = int(c);
          sum += c;
        }
        if (!valid || sum != total) break;
        auto pts = ReadPoints(rec, 32 + size_t(polys) * 4, total, small);
        if (pts.size() != total) break;
        if (rec->iType == EMR_POLYPOLYGON || rec->iType == EMR_POLYPOLYGON16) {
          PolyPolygon(dc, pts.data(), counts.data(), int(polys));
        } else {
          size_t at = 0;
          for (int c : counts) {
            Polyline(dc, pts.data() + at, c);
            at += size_t(c);
          }
        }
      }
      break;
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
      // Bounds, graphics mode, x and y scale, then the text record: reference point, count,
      // string offset, options, rectangle, offset of the advances (one per character, or per
      // byte of single-byte text).
      if (has(76)) {
        const bool wide = rec->iType == EMR_EXTTEXTOUTW;
        const uint32_t count = u(44), offString = u(48), options = u(52), offDx = u(72);
        if (!Fits(rec, offString, count, wide ? 2 : 1)) break;
        std::u16string text(count, u'\0');
        if (wide) {
          if (count) std::memcpy(text.data(), p + offString, size_t(count) * 2);
        } else {
          text = CodePageToUnicode(std::string(reinterpret_cast<const char*>(p) + offString, count), FontCodePage(dc));
        }
        // With ETO_PDY every character has an x and a y advance.
        const size_t dxCount = size_t(count) * ((options & ETO_PDY) ? 2 : 1);
        std::vector<int> dx;
        // Single-byte text whose bytes did not each make one character keeps its own advances.
        if (offDx && Fits(rec, offDx, dxCount, 4) && text.size() == count) {
          dx.resize(dxCount);
          for (size_t k = 0; k < dxCount; ++k) dx[k] = int(u(offDx + k * 4));
        }
        RECT r{i(56), i(60), i(64), i(68)};
        PlayText(dc, u(24), i(36), i(40), dx.empty() ? options & ~UINT(ETO_PDY) : options, (options & 6) ? &r : nullptr,
                 text, dx);
      }
      break;
    case EMR_SMALLTEXTOUT:
      // Reference point, count, options, graphics mode, x and y scale, a rectangle unless
      // ETO_NO_RECT, then the characters (single bytes with ETO_SMALL_CHARS); no advances.
      if (has(36)) {
        const uint32_t count = u(16), options = u(20);
        const bool withRect = !(options & ETO_NO_RECT), bytes = (options & ETO_SMALL_CHARS) != 0;
        const size_t offString = withRect ? 52 : 36;
        if (!Fits(rec, offString, count, bytes ? 1 : 2)) break;
        std::u16string text(count, u'\0');
        for (size_t k = 0; k < count; ++k)
          text[k] = bytes ? char16_t(p[offString + k]) : char16_t(ReadLE16(p + offString + k * 2));
        RECT r{i(36), i(40), i(44), i(48)};
        const UINT drawn = options & ~UINT(ETO_NO_RECT | ETO_SMALL_CHARS | ETO_PDY);
        PlayText(dc, u(24), i(8), i(12), drawn, withRect && (drawn & 6) ? &r : nullptr, text, {});
      }
      break;
    case EMR_STRETCHDIBITS:
      if (has(80)) {
        const BITMAPINFO* info;
        const void* bits;
        if (RecordDib(rec, u(48), u(52), u(56), u(60), info, bits))
          StretchDIBitsEx(dc, i(24), i(28), i(72), i(76), i(32), i(36), i(40), i(44), bits, u(60), info, u(52), u(64),
                          u(68));
      }
      break;
    case EMR_SETDIBITSTODEVICE:
      if (has(76)) {
        const BITMAPINFO* info;
        const void* bits;
        if (RecordDib(rec, u(48), u(52), u(56), u(60), info, bits))
          StretchDIBitsEx(dc, i(24), i(28), i(40), i(44), i(32), i(36), i(40), i(44), bits, u(60), info, u(52), u(64),
                          SRCCOPY);
      }
      break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
      if (has(rec->iType == EMR_BITBLT ? 100 : 108)) {
        const int x = i(24), y = i(28), w = i(32), h = i(36);
        const uint32_t rop = u(40);
        const BITMAPINFO* info;
        const void* bits;
        if (RecordDib(rec, u(84), u(88), u(92), u(96), info, bits)) {
          const int sw = rec->iType == EMR_STRETCHBLT ? i(100) : w, sh = rec->iType == EMR_STRETCHBLT ? i(104) : h;
          // The source position counts from the top; a bottom-up DIB counts from its bottom.
          const LONG dh = LONG(ReadLE32(reinterpret_cast<const uint8_t*>(info) + 8));
          const int sy = dh > 0 ? int(dh) - i(48) - sh : i(48);
          StretchDIBitsEx(dc, x, y, w, h, i(44), sy, sw, sh, bits, u(96), info, u(88), u(80), rop);
        } else {
          PatBlt(dc, x, y, w, h, rop);
        }
      }
      break;
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
      // As a stretched blit, with the blend function or the transparent colour where the raster
      // operation stands; the source goes through a bitmap so that its alpha bytes stay.
      if (has(108)) {
        const BITMAPINFO* info;
        const void* bits;
        if (!RecordDib(rec, u(84), u(88), u(92), u(96), info, bits)) break;
        HBITMAP bmp = CreateDIBitmapEx(dc, info, u(88), bits, u(96), u(80));
        if (!bmp) break;
        // The source rectangle must lie on the picture (a larger one would be stretched out of
        // nothing, at any cost).
        BITMAP bm{};
        GetObjectW(bmp, sizeof bm, &bm);
        const int64_t sx = i(44), sy = i(48), sw = i(100), sh = i(104);
        if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sx + sw > bm.bmWidth || sy + sh > bm.bmHeight) {
          DeleteObject(bmp);
          break;
        }
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bmp);
        const uint32_t v = u(40);
        if (rec->iType == EMR_ALPHABLEND)
          AlphaBlend(dc, i(24), i(28), i(32), i(36), mem, i(44), i(48), i(100), i(104),
                     BLENDFUNCTION{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)});
        else
          TransparentBlt(dc, i(24), i(28), i(32), i(36), mem, i(44), i(48), i(100), i(104), v);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bmp);
      }
      break;
    case EMR_GRADIENTFILL:
      // Bounds, vertex count, rectangle or triangle count, mode, the vertices (16 bytes each),
      // then the rectangles (8 bytes) or triangles (12 bytes) of vertex indexes.
      if (has(36)) {
        const uint32_t nv = u(24), count = u(28), mode = u(32);
        const size_t each = mode == GRADIENT_FILL_TRIANGLE ? 12 : 8;
        if (!Fits(rec, 36, nv, 16) || !Fits(rec, 36 + size_t(nv) * 16, count, each) || nv == 0) break;
        std::vector<TRIVERTEX> v(nv);
        for (uint32_t k = 0; k < nv; ++k) {
          const uint8_t* q = p + 36 + size_t(k) * 16;
          v[k] = TRIVERTEX{GetI32(q), GetI32(q + 4), ReadLE16(q + 8), ReadLE16(q + 10), ReadLE16(q + 12), ReadLE16(q + 14)};
        }
        std::vector<ULONG> mesh(size_t(count) * (each / 4));
        for (size_t k = 0; k < mesh.size(); ++k) mesh[k] = u(36 + size_t(nv) * 16 + k * 4);
        GradientFill(dc, v.data(), nv, mesh.data(), count, mode);
      }
      break;
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
      // Bounds, size of the region data, then the brush (fill and frame), the frame's width and
      // height, and the region data, in logical units.
      if (has(28)) {
        const uint32_t type = rec->iType;
        const size_t data = type == EMR_FILLRGN ? 32 : type == EMR_FRAMERGN ? 40 : 28;
        HRGN rgn = RecordRegion(rec, data, u(24), nullptr);
        if (!rgn) break;
        auto* brush = static_cast<HBRUSH>(type == EMR_FILLRGN || type == EMR_FRAMERGN ? TableObject(pb, u(28)) : nullptr);
        if (type == EMR_FILLRGN)
          FillRgn(dc, rgn, brush);
        else if (type == EMR_FRAMERGN)
          FrameRgn(dc, rgn, brush, i(32), i(36));
        else if (type == EMR_INVERTRGN)
          InvertRgn(dc, rgn);
        else
          PaintRgn(dc, rgn);
        DeleteObject(rgn);
      }
      break;
    case EMR_INTERSECTCLIPRECT:
      if (has(24)) IntersectClipRect(dc, i(8), i(12), i(16), i(20));
      break;
    case EMR_EXCLUDECLIPRECT:
      if (has(24)) ExcludeClipRect(dc, i(8), i(12), i(16), i(20));
      break;
    case EMR_OFFSETCLIPRGN:
      if (has(16)) OffsetClipRgn(dc, i(8), i(12));
      break;
    case EMR_EXTSELECTCLIPRGN:
      if (has(16)) {
        const uint32_t cb = u(8);
        const int mode = i(12);
        if (cb == 0) {
          // No region: back to the clip the target had when playing began.
          if (mode == RGN_COPY) SelectClipRgn(dc, pb.StartClip);
          break;
        }
        // Region data in the picture's device space, taken into the target's through the
        // playback's base transform.
        HRGN rgn = RecordRegion(rec, 16, cb, &pb.Base);
        if (!rgn) break;
        if (pb.StartClip && mode == RGN_COPY) CombineRgn(rgn, rgn, pb.StartClip, RGN_AND);
        ExtSelectClipRgn(dc, rgn, mode);
        DeleteObject(rgn);
      }
      break;
    case EMR_BEGINPATH: BeginPath(dc); break;
    case EMR_ENDPATH: EndPath(dc); break;
    case EMR_CLOSEFIGURE: CloseFigure(dc); break;
    case EMR_ABORTPATH: AbortPath(dc); break;
    case EMR_FILLPATH: FillPath(dc); break;
    case EMR_STROKEPATH: StrokePath(dc); break;
    case EMR_STROKEANDFILLPATH: StrokeAndFillPath(dc); break;
    case EMR_SELECTCLIPPATH:
      if (has(12)) SelectClipPath(dc, i(8));
      break;
    default: ok = FALSE; break;  // not played
  }
  if (remap && pb.Picture) ApplyMapping(pb);
  if (&pb == &local && table) std::copy(tableView.begin(), tableView.end(), table->objectHandle);
  return ok;
}

namespace {

int PlayProc(HDC dc, HANDLETABLE* table, const ENHMETARECORD* rec, int objects, void*) {
  PlayEnhMetaFileRecord(dc, table, rec, UINT(objects));
  return 1;
}

}  // namespace

// Playback: the picture's frame (hundredths of a millimetre, turned into the reference device's
// pixels) is mapped onto rect through the world transform; the target's state is saved before
// and restored after, so that nothing the picture sets leaks out.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE mf, const RECT* rect) {
  ENHMETAHEADER h{};
  if (!dc || !rect || GetEnhMetaFileHeader(mf, sizeof(h), &h) == 0) return FALSE;
  return EnumEnhMetaFile(dc, mf, PlayProc, nullptr, rect);
}

namespace {

// Sets up a playback; returns the level to restore.
int BeginMetafilePlayback(HDC dc, const ENHMETAHEADER& h, const RECT& rect, TMetafilePlayback& pb,
                          std::vector<HGDIOBJ>& table) {
  const int level = SaveDC(dc);
  pb.DC = dc;
  pb.Table = &table;
  auto framePx = [](LONG v, LONG dev, LONG mm) { return mm > 0 ? double(v) * dev / (double(mm) * 100.0) : double(v) * 96 / 2540; };
  const double fl = framePx(h.rclFrame.left, h.szlDevice.cx, h.szlMillimeters.cx);
  const double ft = framePx(h.rclFrame.top, h.szlDevice.cy, h.szlMillimeters.cy);
  const double fr = framePx(h.rclFrame.right, h.szlDevice.cx, h.szlMillimeters.cx);
  const double fb = framePx(h.rclFrame.bottom, h.szlDevice.cy, h.szlMillimeters.cy);
  // A frame whose sides run backwards turns the picture over, as it does on Windows; an empty
  // side counts as one pixel.
  auto side = [](double a, double b) {
    const double v = std::round(b - a);
    return v == 0 ? 1.0 : v;
  };
  const double fw = side(fl, fr), fh = side(ft, fb);
  const double sx = (rect.right - rect.left) / fw, sy = (rect.bottom - rect.top) / fh;
  pb.Base = {float(sx), 0, 0, float(sy), float(rect.left - std::round(fl) * sx), float(rect.top - std::round(ft) * sy)};
  // The picture draws in its own device space: the target's mapping becomes part of the base.
  XFORM cur{};
  GetWorldTransform(dc, &cur);
  POINT vo{}, wo{};
  GetViewportOrgEx(dc, &vo);
  GetWindowOrgEx(dc, &wo);
  pb.Base.eDx += float(vo.x - wo.x);
  pb.Base.eDy += float(vo.y - wo.y);
  pb.Base = Multiply(pb.Base, cur);
  if (!SaneTransform(pb.Base)) pb.Base = XFORM{1, 0, 0, 1, float(rect.left), float(rect.top)};
  // The picture's mapping starts as a new context's: text mode, no world transform.
  pb.Picture = CreateDCOnBackend(OBJ_DC, std::make_unique<TReferenceDevice>(h.szlDevice.cx, h.szlDevice.cy,
                                                                           h.szlMillimeters.cx, h.szlMillimeters.cy));
  SetGraphicsMode(pb.Picture, GM_ADVANCED);
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetGraphicsMode(dc, GM_ADVANCED);
  SetWorldTransform(dc, &pb.Base);
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(dc, clip) == 1)
    pb.StartClip = clip;
  else
    DeleteObject(clip);
  // Defaults of a new device context, as the records expect them.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SetBkColor(dc, 0xFFFFFF);
  SetTextColor(dc, 0);
  SetBkMode(dc, OPAQUE);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  MoveToEx(dc, 0, 0, nullptr);
  GPlayback = &pb;
  return level;
}

void EndMetafilePlayback(HDC dc, int level, TMetafilePlayback& pb, std::vector<HGDIOBJ>& table) {
  GPlayback = nullptr;
  RestoreDC(dc, level);
  for (size_t k = 1; k < table.size(); ++k)
    if (table[k]) DeleteObject(table[k]);
  if (pb.StartClip) DeleteObject(pb.StartClip);
  if (pb.Picture) DeleteDC(pb.Picture);
}

}  // namespace

BOOL EnumEnhMetaFile(HDC dc, HENHMETAFILE mf, ENHMFENUMPROC proc, void* data, const RECT* rect) {
  // The records are read from a copy: the procedure may delete the metafile.
  const std::string bytes = EnhMetafileBytes(mf);
  if (bytes.empty() || !proc) return FALSE;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  ENHMETAHEADER h{};
  std::memcpy(&h, p, std::min(bytes.size(), sizeof(h)));
  const int objects = std::max<int>(1, h.nHandles);
  std::vector<HGDIOBJ> table(size_t(objects), nullptr);
  TMetafilePlayback pb;
  TMetafilePlayback* outer = GPlayback;
  const bool playing = dc && rect;
  const int level = playing ? BeginMetafilePlayback(dc, h, *rect, pb, table) : 0;
  BOOL ok = TRUE;
  // Every record was checked whole when the handle was made.
  for (size_t pos = 0; pos + 8 <= bytes.size();) {
    const auto* rec = reinterpret_cast<const ENHMETARECORD*>(p + pos);
    if (!proc(dc, reinterpret_cast<HANDLETABLE*>(table.data()), rec, objects, data)) {
      ok = FALSE;
      break;
    }
    if (rec->iType == EMR_EOF) break;
    pos += rec->nSize;
  }
  if (playing) EndMetafilePlayback(dc, level, pb, table);
  GPlayback = outer;
  return ok;
}
