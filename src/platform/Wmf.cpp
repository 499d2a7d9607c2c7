// Windows metafiles (WMF) to and from enhanced metafiles, for the records documents use: state,
// objects, shapes, text and DIB pictures. WMF keeps its objects in the lowest free slot of its
// table, EMF in the index the record names; both directions keep the two tables in step, and a
// creation record we do not translate still takes its slot so that later indexes stay right.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "CodePage.h"
#include "EmfWriter.h"
#include "FontTypes.h"
#include "Metafile.h"
#include "System.h"
#include "WinPictures.h"

namespace {

int16_t GetWmfI16(const uint8_t* p) { return int16_t(ReadLE16(p)); }
void PutWmfI32(std::string& s, int32_t v) { AppendLE32(s, uint32_t(v)); }

// WMF record functions.
enum : uint16_t {
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
  META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E, META_DELETEOBJECT = 0x01F0,
  META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E, META_LINETO = 0x0213, META_MOVETO = 0x0214,
  META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538,
  META_ROUNDRECT = 0x061C, META_EXTTEXTOUT = 0x0A32, META_DIBBITBLT = 0x0940, META_DIBSTRETCHBLT = 0x0B41,
  META_SETDIBTODEV = 0x0D33, META_STRETCHDIB = 0x0F43, META_CREATEPALETTE = 0x00F7,
  META_CREATEPATTERNBRUSH = 0x01F9, META_DIBCREATEPATTERNBRUSH = 0x0142, META_CREATEREGION = 0x06FF,
  META_PATBLT = 0x061D, META_SELECTCLIPREGION = 0x012C, META_FILLREGION = 0x0228, META_FRAMEREGION = 0x0429,
  META_INVERTREGION = 0x012A, META_PAINTREGION = 0x012B, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
  META_SETPIXEL = 0x041F, META_OFFSETCLIPRGN = 0x0220, META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412,
};

constexpr int kRefPixels = 960, kRefMillimetres = 254;  // a 96-dpi reference device

// ---- WMF to EMF ------------------------------------------------------------------------------------

class TWmfToEmf {
 public:
  // window: the placeable header's bounding box, which is the picture's window until its
  // records set one (nullptr: the picture's size in pixels).
  std::string Convert(const std::string& wmf, int mmW, int mmH, const RECT* window) {
    const auto* p = reinterpret_cast<const uint8_t*>(wmf.data());
    const int pw = std::max(1, MulDiv(mmW, 96, 2540)), ph = std::max(1, MulDiv(mmH, 96, 2540));
    FOut.Ints(EMR_SETMAPMODE, {MM_ANISOTROPIC});
    const bool boxed = window && window->right != window->left && window->bottom != window->top;
    if (boxed) FOut.Ints(EMR_SETWINDOWORGEX, {window->left, window->top});
    FOut.Ints(EMR_SETWINDOWEXTEX, {boxed ? window->right - window->left : pw, boxed ? window->bottom - window->top : ph});
    FOut.Ints(EMR_SETVIEWPORTEXTEX, {pw, ph});
    for (size_t pos = 18; pos + 6 <= wmf.size();) {
      const size_t bytes = size_t(ReadLE32(p + pos)) * 2;
      if (bytes < 6 || bytes > wmf.size() - pos) break;
      const uint16_t fn = ReadLE16(p + pos + 4);
      if (fn == META_EOF) break;
      Translate(fn, p + pos + 6, bytes - 6);
      pos += bytes;
    }
    TEmfHeaderInfo info;
    info.Bounds = {0, 0, pw, ph};
    info.Frame = {0, 0, mmW, mmH};
    info.Device = {kRefPixels, kRefPixels};
    info.Millimetres = {kRefMillimetres, kRefMillimetres};
    info.Handles = uint16_t(std::min<size_t>(FSlots.size() + 1, 0xFFFF));
    return FOut.Finish(info);
  }

 private:
  // Words of the parameters, with a check of how many there are.
  struct TParams {
    const uint8_t* P;
    size_t N;  // bytes
    bool Has(size_t words) const { return words * 2 <= N; }
    int16_t I(size_t k) const { return k * 2 + 2 <= N ? GetWmfI16(P + k * 2) : 0; }
    uint16_t U(size_t k) const { return k * 2 + 2 <= N ? ReadLE16(P + k * 2) : 0; }
    uint32_t U32(size_t k) const { return uint32_t(U(k)) | (uint32_t(U(k + 1)) << 16); }
  };

  uint32_t TakeSlot() {
    for (size_t k = 0; k < FSlots.size(); ++k)
      if (!FSlots[k]) {
        FSlots[k] = true;
        return uint32_t(k + 1);
      }
    FSlots.push_back(true);
    return uint32_t(FSlots.size());
  }

  void Points(uint32_t type, const TParams& a, size_t first, size_t count) {
    std::string s;
    for (int32_t v : {0, 0, -1, -1}) PutWmfI32(s, v);
    AppendLE32(s, uint32_t(count));
    for (size_t k = 0; k < count; ++k) {
      PutWmfI32(s, a.I(first + k * 2));
      PutWmfI32(s, a.I(first + k * 2 + 1));
    }
    FOut.Record(type, s);
  }

  // A StretchDIBits record with the DIB that starts at word dibWord.
  void Dib(const TParams& a, size_t dibWord, int x, int y, int w, int h, int sx, int sy, int sw, int sh, uint32_t rop,
           uint32_t usage) {
    const size_t off = dibWord * 2;
    if (off >= a.N) return;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(a.P + off);
    const DWORD infoBytes = DWORD(a.N - off);
    if (infoBytes < 40) return;
    const DWORD hdr = DibHeaderSize(info, infoBytes, usage);
    if (!hdr) return;
    const DWORD bits = std::min<DWORD>(DibImageSize(reinterpret_cast<const BITMAPINFOHEADER*>(a.P + off)), infoBytes - hdr);
    std::string s;
    for (int32_t v : {0, 0, -1, -1, x, y, sx, sy, sw, sh}) PutWmfI32(s, v);
    AppendLE32(s, 80);
    AppendLE32(s, hdr);
    AppendLE32(s, 80 + hdr);
    AppendLE32(s, bits);
    AppendLE32(s, usage);
    AppendLE32(s, rop);
    PutWmfI32(s, w);
    PutWmfI32(s, h);
    s.append(reinterpret_cast<const char*>(a.P + off), hdr + bits);
    FOut.Record(EMR_STRETCHDIBITS, s);
  }

  // Text stays bytes, as the records hold it: the player reads them in the code page of the
  // font's character set.
  void Text(int x, int y, uint32_t options, const int32_t* rect, const uint8_t* str, size_t count,
            const std::vector<int32_t>& dx) {
    std::string s;
    for (int32_t v : {0, 0, -1, -1}) PutWmfI32(s, v);
    AppendLE32(s, GM_COMPATIBLE);
    AppendLE32(s, 0);
    AppendLE32(s, 0);
    PutWmfI32(s, x);
    PutWmfI32(s, y);
    AppendLE32(s, uint32_t(count));
    const uint32_t offString = 76;
    const uint32_t strBytes = uint32_t((count + 3) & ~size_t(3));
    AppendLE32(s, offString);
    AppendLE32(s, options);
    for (int k = 0; k < 4; ++k) PutWmfI32(s, rect ? rect[k] : 0);
    AppendLE32(s, dx.size() == count && !dx.empty() ? offString + strBytes : 0);
    s.append(reinterpret_cast<const char*>(str), count);
    s.resize(offString - 8 + strBytes, '\0');
    if (dx.size() == count)
      for (int32_t d : dx) PutWmfI32(s, d);
    FOut.Record(EMR_EXTTEXTOUTA, s);
  }

  // A region object (ObjectType 6): after its header and bounding box, scans of a top, a bottom
  // and left-right pairs. Rectangles that the data does not hold whole are not taken.
  static std::vector<RECT> RegionRects(const TParams& a) {
    std::vector<RECT> rects;
    if (!a.Has(11)) return rects;
    const size_t scans = a.U(5);
    size_t at = 11;  // words
    for (size_t k = 0; k < scans && a.Has(at + 3); ++k) {
      const size_t count = a.U(at);
      const int top = a.I(at + 1), bottom = a.I(at + 2);
      if (count % 2 || !a.Has(at + 3 + count + 1)) break;
      for (size_t j = 0; j + 1 < count; j += 2) rects.push_back(RECT{a.I(at + 3 + j), top, a.I(at + 4 + j), bottom});
      at += 4 + count;
    }
    return rects;
  }

  // Region data of an EMF record: the 32-byte header, then the rectangles.
  static std::string RegionData(const std::vector<RECT>& rects) {
    std::string s;
    RECT box{0, 0, 0, 0};
    for (size_t k = 0; k < rects.size(); ++k)
      box = k == 0 ? rects[0]
                   : RECT{std::min(box.left, rects[k].left), std::min(box.top, rects[k].top),
                          std::max(box.right, rects[k].right), std::max(box.bottom, rects[k].bottom)};
    for (uint32_t v : {32u, 1u, uint32_t(rects.size()), uint32_t(rects.size() * 16)}) AppendLE32(s, v);
    for (int32_t v : {box.left, box.top, box.right, box.bottom}) PutWmfI32(s, v);
    for (const RECT& r : rects)
      for (int32_t v : {r.left, r.top, r.right, r.bottom}) PutWmfI32(s, v);
    return s;
  }

  // Every use of a region writes it out again: their sum is bounded, so that a large region used
  // many times cannot make an enhanced metafile of any size. Uses past the bound are dropped.
  bool Spend(const std::vector<RECT>& rects) {
    const size_t bytes = 32 + rects.size() * 16;
    if (bytes > FRegionBudget) return false;
    FRegionBudget -= bytes;
    return true;
  }

  const std::vector<RECT>* Region(size_t slot) const {
    auto it = FRegions.find(slot);
    return it == FRegions.end() ? nullptr : &it->second;
  }

  // The clip made the region's (in the picture's device units, as WMF players select it); a
  // slot that holds no region takes the clip away.
  void SelectClipRegion(size_t slot) {
    std::string s;
    if (const std::vector<RECT>* r = Region(slot)) {
      if (!Spend(*r)) return;
      const std::string data = RegionData(*r);
      AppendLE32(s, uint32_t(data.size()));
      AppendLE32(s, RGN_COPY);
      s += data;
    } else {
      AppendLE32(s, 0);
      AppendLE32(s, RGN_COPY);
    }
    FOut.Record(EMR_EXTSELECTCLIPRGN, s);
  }

  // A region drawn: filled or framed with a brush, inverted or painted with the selected brush.
  // Players disagree on the order of the region's and the brush's slots in the fill and frame
  // records; the slot that holds a region is the region.
  void DrawRegion(uint16_t fn, const TParams& a) {
    size_t rgn = 0, brush = 0;
    int w = 0, h = 0;
    if (fn == META_FILLREGION) {
      // Region then brush, as the format describes them, or the reverse.
      if (!a.Has(2)) return;
      const bool described = Region(a.U(0)) && !Region(a.U(1));
      if (!described && !Region(a.U(1))) return;
      rgn = a.U(described ? 0 : 1);
      brush = a.U(described ? 1 : 0);
    } else if (fn == META_FRAMEREGION) {
      // Region, brush, height and width, or width and height, brush and region.
      if (!a.Has(4)) return;
      const bool described = Region(a.U(0)) && !Region(a.U(3));
      if (!described && !Region(a.U(3))) return;
      rgn = a.U(described ? 0 : 3);
      brush = a.U(described ? 1 : 2);
      h = described ? a.I(2) : a.I(0);
      w = described ? a.I(3) : a.I(1);
    } else {
      if (!a.Has(1) || !Region(a.U(0))) return;
      rgn = a.U(0);
    }
    if (!Spend(*Region(rgn))) return;
    const std::string data = RegionData(*Region(rgn));
    std::string s;
    for (int32_t v : {0, 0, -1, -1}) PutWmfI32(s, v);
    AppendLE32(s, uint32_t(data.size()));
    if (fn == META_FILLREGION || fn == META_FRAMEREGION) AppendLE32(s, uint32_t(brush + 1));
    if (fn == META_FRAMEREGION) {
      PutWmfI32(s, w);
      PutWmfI32(s, h);
    }
    s += data;
    FOut.Record(fn == META_FILLREGION    ? EMR_FILLRGN
                : fn == META_FRAMEREGION ? EMR_FRAMERGN
                : fn == META_INVERTREGION ? EMR_INVERTRGN
                                          : EMR_PAINTRGN,
                s);
  }

  // A brush of a packed DIB (dibWord: where it starts), as a DIB pattern brush or, mono, as a
  // brush of the text and background colours.
  void PatternBrush(uint32_t type, uint32_t slot, const TParams& a, size_t dibWord, uint32_t usage) {
    const size_t off = dibWord * 2;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(a.P + off);
    const DWORD infoBytes = off < a.N ? DWORD(a.N - off) : 0;
    const DWORD hdr = infoBytes >= 40 ? DibHeaderSize(info, infoBytes, usage) : 0;
    if (!hdr) {
      FOut.Ints(EMR_CREATEBRUSHINDIRECT, {int32_t(slot), BS_NULL, 0, 0});
      return;
    }
    const DWORD bits = std::min<DWORD>(DibImageSize(reinterpret_cast<const BITMAPINFOHEADER*>(a.P + off)), infoBytes - hdr);
    std::string s;
    for (uint32_t v : {slot, usage, 32u, uint32_t(hdr), uint32_t(32 + hdr), uint32_t(bits)}) AppendLE32(s, v);
    s.append(reinterpret_cast<const char*>(a.P + off), hdr + bits);
    FOut.Record(type, s);
  }

  // META_CREATEPATTERNBRUSH: a device bitmap's header (type, width, height, bytes a row, planes,
  // bits a pixel, a pointer), 18 reserved bytes, then its rows from the top. One-bit bitmaps make
  // a brush of the text and background colours; others keep the slot with a hollow brush.
  void BitmapBrush(uint32_t slot, const TParams& a) {
    const int w = a.I(1), h = a.I(2), rowBytes = a.I(3);
    const bool mono = a.Has(16) && a.P[8] == 1 && a.P[9] == 1;
    if (!mono || w <= 0 || h <= 0 || w > 4096 || h > 4096 || rowBytes < (w + 7) / 8 ||
        size_t(rowBytes) * size_t(h) > a.N - 32) {
      FOut.Ints(EMR_CREATEBRUSHINDIRECT, {int32_t(slot), BS_NULL, 0, 0});
      return;
    }
    const uint32_t stride = uint32_t((w + 31) / 32 * 4), bits = stride * uint32_t(h);
    std::string s;
    for (uint32_t v : {slot, uint32_t(DIB_RGB_COLORS), 32u, 48u, 80u, bits, 40u, uint32_t(w), uint32_t(h)}) AppendLE32(s, v);
    AppendLE16(s, 1);
    AppendLE16(s, 1);
    for (uint32_t v : {uint32_t(BI_RGB), bits, 0u, 0u, 2u, 0u, 0x000000u, 0xFFFFFFu}) AppendLE32(s, v);
    for (int y = h - 1; y >= 0; --y) {
      std::string row(reinterpret_cast<const char*>(a.P + 32 + size_t(y) * size_t(rowBytes)), size_t((w + 7) / 8));
      row.resize(stride, '\0');
      s += row;
    }
    FOut.Record(EMR_CREATEMONOBRUSH, s);
  }

  void Translate(uint16_t fn, const uint8_t* params, size_t n) {
    const TParams a{params, n};
    switch (fn) {
      case META_SAVEDC: FOut.Ints(EMR_SAVEDC, {}); break;
      case META_RESTOREDC:
        if (a.Has(1)) FOut.Ints(EMR_RESTOREDC, {a.I(0) < 0 ? a.I(0) : -1});
        break;
      case META_SETBKMODE:
        if (a.Has(1)) FOut.Ints(EMR_SETBKMODE, {a.I(0)});
        break;
      case META_SETMAPMODE:
        if (a.Has(1)) FOut.Ints(EMR_SETMAPMODE, {a.I(0)});
        break;
      case META_SETROP2:
        if (a.Has(1)) FOut.Ints(EMR_SETROP2, {a.I(0)});
        break;
      case META_SETPOLYFILLMODE:
        if (a.Has(1)) FOut.Ints(EMR_SETPOLYFILLMODE, {a.I(0)});
        break;
      case META_SETSTRETCHBLTMODE:
        if (a.Has(1)) FOut.Ints(EMR_SETSTRETCHBLTMODE, {a.I(0)});
        break;
      case META_SETTEXTALIGN:
        if (a.Has(1)) FOut.Ints(EMR_SETTEXTALIGN, {int32_t(a.U(0))});
        break;
      case META_SETBKCOLOR:
        if (a.Has(2)) FOut.Ints(EMR_SETBKCOLOR, {int32_t(a.U32(0))});
        break;
      case META_SETTEXTCOLOR:
        if (a.Has(2)) FOut.Ints(EMR_SETTEXTCOLOR, {int32_t(a.U32(0))});
        break;
      case META_SETWINDOWORG:
        if (a.Has(2)) FOut.Ints(EMR_SETWINDOWORGEX, {a.I(1), a.I(0)});
        break;
      case META_SETWINDOWEXT:
        if (a.Has(2)) FOut.Ints(EMR_SETWINDOWEXTEX, {a.I(1), a.I(0)});
        break;
      case META_SETVIEWPORTORG:
        if (a.Has(2)) FOut.Ints(EMR_SETVIEWPORTORGEX, {a.I(1), a.I(0)});
        break;
      case META_SETVIEWPORTEXT:
        if (a.Has(2)) FOut.Ints(EMR_SETVIEWPORTEXTEX, {a.I(1), a.I(0)});
        break;
      case META_MOVETO:
        if (a.Has(2)) FOut.Ints(EMR_MOVETOEX, {a.I(1), a.I(0)});
        break;
      case META_LINETO:
        if (a.Has(2)) FOut.Ints(EMR_LINETO, {a.I(1), a.I(0)});
        break;
      case META_RECTANGLE:
      case META_ELLIPSE:
      case META_INTERSECTCLIPRECT:
      case META_EXCLUDECLIPRECT:
        if (a.Has(4)) {
          const uint32_t t = fn == META_RECTANGLE ? EMR_RECTANGLE : fn == META_ELLIPSE ? EMR_ELLIPSE
                             : fn == META_INTERSECTCLIPRECT ? EMR_INTERSECTCLIPRECT : EMR_EXCLUDECLIPRECT;
          FOut.Ints(t, {a.I(3), a.I(2), a.I(1), a.I(0)});
        }
        break;
      case META_ROUNDRECT:
        if (a.Has(6)) FOut.Ints(EMR_ROUNDRECT, {a.I(5), a.I(4), a.I(3), a.I(2), a.I(1), a.I(0)});
        break;
      case META_POLYGON:
      case META_POLYLINE:
        if (a.Has(1)) {
          const size_t count = a.U(0);
          if (a.Has(1 + count * 2)) Points(fn == META_POLYGON ? EMR_POLYGON : EMR_POLYLINE, a, 1, count);
        }
        break;
      case META_POLYPOLYGON:
        if (a.Has(1)) {
          const size_t polys = a.U(0);
          if (!a.Has(1 + polys)) break;
          size_t total = 0;
          for (size_t k = 0; k < polys; ++k) total += a.U(1 + k);
          if (!a.Has(1 + polys + total * 2)) break;
          std::string s;
          for (int32_t v : {0, 0, -1, -1}) PutWmfI32(s, v);
          AppendLE32(s, uint32_t(polys));
          AppendLE32(s, uint32_t(total));
          for (size_t k = 0; k < polys; ++k) AppendLE32(s, a.U(1 + k));
          for (size_t k = 0; k < total * 2; ++k) PutWmfI32(s, a.I(1 + polys + k));
          FOut.Record(EMR_POLYPOLYGON, s);
        }
        break;
      case META_TEXTOUT:
        if (a.Has(1)) {
          const size_t count = a.U(0), words = (count + 1) / 2;
          if (a.Has(1 + words + 2)) Text(a.I(1 + words + 1), a.I(1 + words), 0, nullptr, params + 2, count, {});
        }
        break;
      case META_EXTTEXTOUT:
        if (a.Has(4)) {
          const int y = a.I(0), x = a.I(1);
          const size_t count = a.U(2);
          const uint16_t options = a.U(3);
          size_t at = 4;
          int32_t rect[4] = {0, 0, 0, 0};
          const bool hasRect = (options & 6) != 0;
          if (hasRect) {
            if (!a.Has(8)) break;
            for (int k = 0; k < 4; ++k) rect[k] = a.I(4 + size_t(k));
            at = 8;
          }
          const size_t words = (count + 1) / 2;
          if (!a.Has(at + words)) break;
          std::vector<int32_t> dx;
          if (a.Has(at + words + count))
            for (size_t k = 0; k < count; ++k) dx.push_back(a.I(at + words + k));
          Text(x, y, options, hasRect ? rect : nullptr, params + at * 2, count, dx);
        }
        break;
      case META_CREATEPENINDIRECT:
        if (a.Has(5)) FOut.Ints(EMR_CREATEPEN, {int32_t(TakeSlot()), a.I(0), a.I(1), 0, int32_t(a.U32(3))});
        else FOut.Ints(EMR_CREATEPEN, {int32_t(TakeSlot()), PS_NULL, 0, 0, 0});
        break;
      case META_CREATEBRUSHINDIRECT:
        if (a.Has(4)) FOut.Ints(EMR_CREATEBRUSHINDIRECT, {int32_t(TakeSlot()), a.I(0), int32_t(a.U32(1)), a.I(3)});
        else FOut.Ints(EMR_CREATEBRUSHINDIRECT, {int32_t(TakeSlot()), BS_NULL, 0, 0});
        break;
      case META_CREATEFONTINDIRECT: {
        LOGFONTW lf{};
        if (a.Has(9)) {
          lf.lfHeight = a.I(0);
          lf.lfWidth = a.I(1);
          lf.lfEscapement = a.I(2);
          lf.lfOrientation = a.I(3);
          lf.lfWeight = a.I(4);
          const uint8_t* b = params + 10;
          lf.lfItalic = b[0];
          lf.lfUnderline = b[1];
          lf.lfStrikeOut = b[2];
          lf.lfCharSet = b[3];
          lf.lfOutPrecision = b[4];
          lf.lfClipPrecision = b[5];
          lf.lfQuality = b[6];
          lf.lfPitchAndFamily = b[7];
          std::string face;
          for (size_t k = 18; k < n && k < 18 + 32 && params[k]; ++k) face.push_back(char(params[k]));
          const UnicodeString wface = CodePageToUnicode(face, GetACP());
          for (size_t k = 0; k < wface.size() && k < LF_FACESIZE - 1; ++k) lf.lfFaceName[k] = wface[k];
        }
        std::string s;
        AppendLE32(s, TakeSlot());
        s.append(reinterpret_cast<const char*>(&lf), sizeof(lf));
        // The rest of an extended logical font: full name, style, script (all empty).
        s.resize(4 + 332, '\0');
        FOut.Record(EMR_EXTCREATEFONTINDIRECTW, s);
        break;
      }
      case META_CREATEPALETTE:
        // Not played; the slot is taken by a hollow brush so that later indexes match.
        FOut.Ints(EMR_CREATEBRUSHINDIRECT, {int32_t(TakeSlot()), BS_NULL, 0, 0});
        break;
      case META_CREATEREGION: {
        // EMF has no region objects: the slot holds a hollow brush, the region is kept here for
        // the records that select or draw it.
        const uint32_t slot = TakeSlot();
        FRegions[slot - 1] = RegionRects(a);
        FOut.Ints(EMR_CREATEBRUSHINDIRECT, {int32_t(slot), BS_NULL, 0, 0});
        break;
      }
      case META_CREATEPATTERNBRUSH: BitmapBrush(TakeSlot(), a); break;
      case META_DIBCREATEPATTERNBRUSH:
        // Style and colour use (ignored for BS_PATTERN), then the DIB.
        PatternBrush(EMR_CREATEDIBPATTERNBRUSHPT, TakeSlot(), a, 2,
                     a.Has(2) && a.U(0) != BS_PATTERN ? a.U(1) : DIB_RGB_COLORS);
        break;
      case META_SELECTOBJECT:
        // Selecting a region clips to it.
        if (a.Has(1) && Region(a.U(0)))
          SelectClipRegion(a.U(0));
        else if (a.Has(1))
          FOut.Ints(EMR_SELECTOBJECT, {int32_t(a.U(0)) + 1});
        break;
      case META_SELECTCLIPREGION:
        if (a.Has(1)) SelectClipRegion(a.U(0));
        break;
      case META_FILLREGION:
      case META_FRAMEREGION:
      case META_INVERTREGION:
      case META_PAINTREGION: DrawRegion(fn, a); break;
      case META_ARC:
      case META_PIE:
      case META_CHORD:
        // End and start points, then the box, each last coordinate first.
        if (a.Has(8))
          FOut.Ints(fn == META_ARC ? EMR_ARC : fn == META_PIE ? EMR_PIE : EMR_CHORD,
                    {a.I(7), a.I(6), a.I(5), a.I(4), a.I(3), a.I(2), a.I(1), a.I(0)});
        break;
      case META_SETPIXEL:
        if (a.Has(4)) FOut.Ints(EMR_SETPIXELV, {a.I(3), a.I(2), int32_t(a.U32(0))});
        break;
      case META_OFFSETCLIPRGN:
        if (a.Has(2)) FOut.Ints(EMR_OFFSETCLIPRGN, {a.I(1), a.I(0)});
        break;
      case META_SCALEWINDOWEXT:
      case META_SCALEVIEWPORTEXT:
        // y denominator and numerator, then x's.
        if (a.Has(4))
          FOut.Ints(fn == META_SCALEWINDOWEXT ? EMR_SCALEWINDOWEXTEX : EMR_SCALEVIEWPORTEXTEX,
                    {a.I(3), a.I(2), a.I(1), a.I(0)});
        break;
      case META_DELETEOBJECT:
        if (a.Has(1)) {
          const size_t k = a.U(0);
          FRegions.erase(k);
          if (k < FSlots.size()) FSlots[k] = false;
          FOut.Ints(EMR_DELETEOBJECT, {int32_t(k) + 1});
        }
        break;
      case META_PATBLT:
        // Raster operation, then height, width, y and x.
        if (a.Has(6)) PatternBlit(a.U32(0), a.I(5), a.I(4), a.I(3), a.I(2));
        break;
      case META_STRETCHDIB:
        if (a.Has(11)) Dib(a, 11, a.I(10), a.I(9), a.I(8), a.I(7), a.I(6), a.I(5), a.I(4), a.I(3), a.U32(0), a.U(2));
        break;
      case META_DIBSTRETCHBLT:
        // Without a bitmap (a reserved word before the destination) it is a pattern blit.
        if (n == 11 * 2)
          PatternBlit(a.U32(0), a.I(10), a.I(9), a.I(8), a.I(7));
        else if (a.Has(10))
          Dib(a, 10, a.I(9), a.I(8), a.I(7), a.I(6), a.I(5), a.I(4), a.I(3), a.I(2), a.U32(0), DIB_RGB_COLORS);
        break;
      case META_DIBBITBLT:
        if (n == 9 * 2)
          PatternBlit(a.U32(0), a.I(8), a.I(7), a.I(6), a.I(5));
        else if (a.Has(8))
          Dib(a, 8, a.I(7), a.I(6), a.I(5), a.I(4), a.I(3), a.I(2), a.I(5), a.I(4), a.U32(0), DIB_RGB_COLORS);
        break;
      case META_SETDIBTODEV:
        if (a.Has(9)) Dib(a, 9, a.I(8), a.I(7), a.I(6), a.I(5), a.I(4), a.I(3), a.I(6), a.I(5), SRCCOPY, a.U(0));
        break;
      default: break;  // escapes, palettes and the rest are not played
    }
  }

  // A blit record without a picture: the pattern (or the target alone) through the operation.
  void PatternBlit(uint32_t rop, int x, int y, int w, int h) {
    std::string s;
    for (int32_t v : {0, 0, -1, -1, x, y, w, h}) PutWmfI32(s, v);
    AppendLE32(s, rop);
    s.append(100 - 8 - s.size(), '\0');
    for (size_t k : {size_t(52 - 8), size_t(64 - 8)}) {  // identity source transform
      const float one = 1.f;
      std::memcpy(s.data() + k, &one, 4);
    }
    FOut.Record(EMR_BITBLT, s);
  }

  TEmfWriter FOut;
  std::vector<bool> FSlots;
  std::map<size_t, std::vector<RECT>> FRegions;  // region objects by slot
  size_t FRegionBudget = size_t(1) << 26;          // bytes of region data still to be written
};

// ---- EMF to WMF ------------------------------------------------------------------------------------

class TEmfToWmf {
 public:
  // Whether every record that the player draws has been carried (after Convert).
  bool Whole() const { return FWhole; }

  std::string Convert(const std::string& emf) {
    const auto* p = reinterpret_cast<const uint8_t*>(emf.data());
    const int32_t fl = int32_t(ReadLE32(p + 24)), ft = int32_t(ReadLE32(p + 28));
    const int32_t fr = int32_t(ReadLE32(p + 32)), fb = int32_t(ReadLE32(p + 36));
    // The frame in the reference device's pixels, as the picture's window.
    const int32_t devW = int32_t(ReadLE32(p + 72)), devH = int32_t(ReadLE32(p + 76));
    const int32_t mmW = int32_t(ReadLE32(p + 80)), mmH = int32_t(ReadLE32(p + 84));
    // Frame values in the reference device's pixels, kept within 16 bits.
    auto px = [](int64_t v, int64_t dev, int64_t mm) -> int32_t {
      const double r = mm > 0 && dev > 0 ? double(v) * double(dev) / (double(mm) * 100.0) : double(v) * 96.0 / 2540.0;
      return int32_t(std::clamp(std::round(r), -32768.0, 32767.0));
    };
    Rec(META_SETMAPMODE, {MM_ANISOTROPIC});
    Rec(META_SETWINDOWORG, {px(ft, devH, mmH), px(fl, devW, mmW)});
    Rec(META_SETWINDOWEXT, {px(int64_t(fb) - ft, devH, mmH), px(int64_t(fr) - fl, devW, mmW)});
    for (size_t pos = 0; pos + 8 <= emf.size();) {
      const uint32_t type = ReadLE32(p + pos), n = ReadLE32(p + pos + 4);
      if (n < 8 || n > emf.size() - pos) break;
      if (type == EMR_EOF) break;
      Translate(type, p + pos, n);
      pos += n;
    }
    Rec(META_EOF, {});
    std::string out;
    AppendLE16(out, 1);
    AppendLE16(out, 9);
    AppendLE16(out, 0x0300);
    AppendLE32(out, uint32_t((18 + FRecords.size()) / 2));
    AppendLE16(out, uint16_t(std::min<size_t>(FSlots.size(), 0xFFFF)));
    AppendLE32(out, FMaxRecord);
    AppendLE16(out, 0);
    return out + FRecords;
  }

 private:
  void Raw(uint16_t fn, const std::string& params) {
    std::string r;
    const uint32_t words = uint32_t(3 + (params.size() + 1) / 2);
    AppendLE32(r, words);
    AppendLE16(r, fn);
    r += params;
    if (params.size() % 2) r.push_back('\0');
    FRecords += r;
    FMaxRecord = std::max(FMaxRecord, words);
  }
  void Rec(uint16_t fn, std::initializer_list<int32_t> words) {
    std::string s;
    for (int32_t w : words) AppendLE16(s, uint16_t(int16_t(std::clamp<int32_t>(w, -32768, 65535))));
    Raw(fn, s);
  }
  static int16_t S(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

  // EMF index to WMF slot: creation takes the lowest free slot, as WMF players assign them.
  uint16_t TakeSlot(uint32_t ih) {
    size_t k = 0;
    while (k < FSlots.size() && FSlots[k]) ++k;
    if (k == FSlots.size()) FSlots.push_back(true);
    FSlots[k] = true;
    FMap[ih] = int(k);
    return uint16_t(k);
  }
  int Slot(uint32_t ih) const {
    auto it = FMap.find(ih);
    return it == FMap.end() ? -1 : it->second;
  }
  void FreeSlot(uint32_t ih) {
    const int k = Slot(ih);
    if (k < 0) return;
    FSlots[size_t(k)] = false;
    FMap.erase(ih);
  }
  void Delete(uint32_t ih) {
    const int k = Slot(ih);
    if (k < 0) return;
    Rec(META_DELETEOBJECT, {k});
    FreeSlot(ih);
  }

  void Points(uint16_t fn, const uint8_t* r, uint32_t n, bool small) {
    if (n < 28) return;
    const uint32_t count = ReadLE32(r + 24);
    const size_t each = small ? 4 : 8;
    if (count > (n - 28) / each || count > 0x7FFF) return;
    std::string s;
    AppendLE16(s, uint16_t(count));
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* q = r + 28 + k * each;
      AppendLE16(s, uint16_t(small ? GetWmfI16(q) : S(int32_t(ReadLE32(q)))));
      AppendLE16(s, uint16_t(small ? GetWmfI16(q + 2) : S(int32_t(ReadLE32(q + 4)))));
    }
    Raw(fn, s);
  }

  // A StretchDIB record; v holds the source height, width, y and x, then the destination's.
  void StretchDib(uint32_t rop, uint32_t usage, std::initializer_list<int32_t> v, const uint8_t* bmi, size_t cbBmi,
                  const uint8_t* bits, size_t cbBits) {
    std::string s;
    AppendLE16(s, uint16_t(rop & 0xFFFF));
    AppendLE16(s, uint16_t(rop >> 16));
    AppendLE16(s, uint16_t(usage));
    for (int32_t x : v) AppendLE16(s, uint16_t(S(x)));
    s.append(reinterpret_cast<const char*>(bmi), cbBmi);
    s.append(reinterpret_cast<const char*>(bits), cbBits);
    Raw(META_STRETCHDIB, s);
  }

  // Alpha and transparent blits have no WMF record: they go as devices without alpha draw them,
  // a mask (white where transparent) ANDed onto the target, then the picture (black where
  // transparent) ORed in. A pixel is opaque when at least half of it covers the target. The
  // source is cut to its rectangle; 24- and 32-bit sources are carried, and palette ones for a
  // transparent colour.
  void MaskedBlit(uint32_t type, const uint8_t* r, uint32_t n) {
    auto i = [&](size_t off) -> int32_t { return off + 4 <= n ? int32_t(ReadLE32(r + off)) : 0; };
    const uint32_t v = uint32_t(i(40)), usage = uint32_t(i(80)), offBmi = uint32_t(i(84)), cbBmi = uint32_t(i(88));
    const uint32_t offBits = uint32_t(i(92)), cbBits = uint32_t(i(96));
    if (cbBmi < 40 || offBmi > n || cbBmi > n - offBmi || offBits > n || cbBits > n - offBits) return;
    const uint8_t* bmi = r + offBmi;
    const uint32_t hdr = ReadLE32(bmi), compression = ReadLE32(bmi + 16), used = ReadLE32(bmi + 32);
    const int64_t width = int32_t(ReadLE32(bmi + 4)), height = int32_t(ReadLE32(bmi + 8));
    const unsigned bpp = ReadLE16(bmi + 14);
    const bool blend = type == EMR_ALPHABLEND;
    if (hdr < 40 || hdr > cbBmi || compression != BI_RGB || width <= 0 || height == 0) return;
    if (bpp != 24 && bpp != 32 && (blend || (bpp != 1 && bpp != 4 && bpp != 8) || usage != DIB_RGB_COLORS)) return;
    // The colour table (indexes past it stand for black).
    const uint8_t* palette = bmi + hdr;
    const size_t colours = bpp > 8 ? 0 : std::min<size_t>({used ? used : 1u << bpp, 1u << bpp, (cbBmi - hdr) / 4});
    const uint64_t stride = (uint64_t(width) * bpp + 31) / 32 * 4, rows = uint64_t(height < 0 ? -height : height);
    if (stride > cbBits || rows > cbBits / stride) return;
    // Neither blit mirrors: a negative size draws nothing.
    const int32_t w = i(32), h = i(36);
    const int64_t sx = i(44), sy = i(48), sw = i(100), sh = i(104);
    if (w <= 0 || h <= 0 || sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sw > 0x7FFF || sh > 0x7FFF || sx + sw > width ||
        sy + sh > int64_t(rows))
      return;
    const unsigned constant = (v >> 16) & 0xFF;
    const bool perPixel = blend && bpp == 32 && ((v >> 24) & AC_SRC_ALPHA);
    if (blend && ((v & 0xFF) != AC_SRC_OVER || (!perPixel && constant < 128))) return;
    const size_t outStride = (size_t(sw) * 3 + 3) & ~size_t(3);
    std::string mask(outStride * size_t(sh), '\0'), image(mask.size(), '\0');
    bool anyOpaque = false, anyClear = false;
    for (int64_t y = 0; y < sh; ++y) {
      // Source rows count from the top; the DIB's from its bottom unless its height is negative.
      const uint64_t row = height > 0 ? rows - 1 - uint64_t(sy + y) : uint64_t(sy + y);
      const uint8_t* in = r + offBits + row * stride;
      uint8_t* m = reinterpret_cast<uint8_t*>(mask.data()) + size_t(sh - 1 - y) * outStride;
      uint8_t* o = reinterpret_cast<uint8_t*>(image.data()) + size_t(sh - 1 - y) * outStride;
      for (int64_t x = sx; x < sx + sw; ++x, m += 3, o += 3) {
        uint8_t c[3] = {0, 0, 0};  // blue, green, red
        unsigned alpha = 255;
        if (bpp >= 24) {
          const uint8_t* q = in + size_t(x) * (bpp / 8);
          std::memcpy(c, q, 3);
          if (bpp == 32) alpha = q[3];
        } else {
          const uint64_t bit = uint64_t(x) * bpp;
          const size_t index = (in[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          if (index < colours) std::memcpy(c, palette + index * 4, 3);
        }
        bool opaque = true;
        if (!blend) {
          opaque = RGB(c[2], c[1], c[0]) != (v & 0xFFFFFF);
        } else if (perPixel) {
          opaque = alpha * constant >= 128 * 255;
          // Premultiplied colours are taken back to their full strength.
          if (opaque && alpha < 255)
            for (uint8_t& k : c) k = uint8_t(std::min(255u, (k * 255u + alpha / 2) / alpha));
        }
        anyOpaque |= opaque;
        anyClear |= !opaque;
        if (opaque) std::memcpy(o, c, 3);
        else std::memset(m, 0xFF, 3);
      }
    }
    if (!anyOpaque) return;
    std::string info;
    for (uint32_t x : {40u, uint32_t(sw), uint32_t(sh)}) AppendLE32(info, x);
    AppendLE16(info, 1);
    AppendLE16(info, 24);
    for (uint32_t x : {uint32_t(BI_RGB), uint32_t(image.size()), 0u, 0u, 0u, 0u}) AppendLE32(info, x);
    // A stretch keeps whole pixels, so that mask and picture stay in register.
    const bool stretched = sw != w || sh != h;
    if (stretched) {
      Rec(META_SAVEDC, {});
      Rec(META_SETSTRETCHBLTMODE, {COLORONCOLOR});
    }
    auto put = [&](uint32_t rop, const std::string& bits) {
      StretchDib(rop, DIB_RGB_COLORS, {int32_t(sh), int32_t(sw), 0, 0, h, w, i(28), i(24)},
                 reinterpret_cast<const uint8_t*>(info.data()), info.size(), reinterpret_cast<const uint8_t*>(bits.data()),
                 bits.size());
    };
    if (anyClear) {
      put(SRCAND, mask);
      put(SRCPAINT, image);
    } else {
      put(SRCCOPY, image);
    }
    if (stretched) Rec(META_RESTOREDC, {-1});
  }

  // A region of RGNDATA (its 32-byte header, then rectangles in bands) as a WMF region object,
  // or "" when it does not fit one (16-bit coordinates).
  static std::string WinRegion(const uint8_t* data, uint32_t cb) {
    if (cb < 32 || ReadLE32(data) != 32 || ReadLE32(data + 4) != 1) return {};
    const uint32_t count = ReadLE32(data + 8);
    if (count > (cb - 32) / 16 || count > 0x3FFF) return {};
    auto fits = [](int32_t v) { return v >= -32768 && v <= 32767; };
    struct TScan {
      int32_t Top, Bottom;
      std::vector<int32_t> Edges;
    };
    std::vector<TScan> scans;
    int32_t box[4] = {0, 0, 0, 0};
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* q = data + 32 + size_t(k) * 16;
      const int32_t l = int32_t(ReadLE32(q)), t = int32_t(ReadLE32(q + 4)), rr = int32_t(ReadLE32(q + 8)),
                    b = int32_t(ReadLE32(q + 12));
      if (!fits(l) || !fits(t) || !fits(rr) || !fits(b) || l >= rr || t >= b) return {};
      if (scans.empty() || scans.back().Top != t || scans.back().Bottom != b) scans.push_back({t, b, {}});
      scans.back().Edges.push_back(l);
      scans.back().Edges.push_back(rr);
      if (k == 0) {
        box[0] = l, box[1] = t, box[2] = rr, box[3] = b;
      } else {
        box[0] = std::min(box[0], l), box[1] = std::min(box[1], t);
        box[2] = std::max(box[2], rr), box[3] = std::max(box[3], b);
      }
    }
    std::string body;
    size_t maxScan = 0;
    for (const TScan& sc : scans) {
      AppendLE16(body, uint16_t(sc.Edges.size()));
      AppendLE16(body, uint16_t(int16_t(sc.Top)));
      AppendLE16(body, uint16_t(int16_t(sc.Bottom)));
      for (int32_t e : sc.Edges) AppendLE16(body, uint16_t(int16_t(e)));
      AppendLE16(body, uint16_t(sc.Edges.size()));
      maxScan = std::max(maxScan, sc.Edges.size() / 2);
    }
    std::string out;
    AppendLE16(out, 0);  // next in chain
    AppendLE16(out, 6);  // a region
    AppendLE32(out, 0);  // object count
    AppendLE16(out, uint16_t(std::min<size_t>(22 + body.size(), 0xFFFF)));
    AppendLE16(out, uint16_t(scans.size()));
    AppendLE16(out, uint16_t(maxScan));
    for (int32_t v : box) AppendLE16(out, uint16_t(int16_t(v)));
    return out + body;
  }

  // The slot of an EMF object for a record that uses it; a stock object is made in a slot of its
  // own (WMF has none of them). -1 when there is no such object.
  int UseSlot(uint32_t ih) {
    if (!(ih & 0x80000000u)) return Slot(ih);
    const int stock = int(ih & 0x7FFFFFFF);
    const uint32_t tmp = 0x7FFFFFF0u + uint32_t(stock & 0xF);
    Delete(tmp);
    const uint16_t k = TakeSlot(tmp);
    if (stock == NULL_PEN)
      Rec(META_CREATEPENINDIRECT, {PS_NULL, 0, 0, 0, 0});
    else if (stock == BLACK_PEN || stock == WHITE_PEN)
      Rec(META_CREATEPENINDIRECT, {PS_SOLID, 0, 0, stock == WHITE_PEN ? 0xFFFF : 0, stock == WHITE_PEN ? 0xFF : 0});
    else if (stock <= NULL_BRUSH) {
      static const uint32_t grey[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
      const uint32_t c = stock == NULL_BRUSH ? 0 : grey[stock];
      Rec(META_CREATEBRUSHINDIRECT,
          {stock == NULL_BRUSH ? int32_t(BS_NULL) : int32_t(BS_SOLID), int32_t(c & 0xFFFF), int32_t(c >> 16), 0});
    } else {
      FreeSlot(tmp);
      return -1;
    }
    return k;
  }

  // A region drawn (EMR_FILLRGN and its kin) as a region object drawn and deleted again.
  void DrawRegion(uint32_t type, const uint8_t* r, uint32_t n) {
    auto i = [&](size_t off) -> int32_t { return off + 4 <= n ? int32_t(ReadLE32(r + off)) : 0; };
    const size_t at = type == EMR_FILLRGN ? 32 : type == EMR_FRAMERGN ? 40 : 28;
    const uint32_t cb = uint32_t(i(24));
    const std::string region = at <= n && cb <= n - at ? WinRegion(r + at, cb) : std::string();
    if (region.empty()) {
      FWhole = false;
      return;
    }
    int brush = -1;
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN) {
      brush = UseSlot(uint32_t(i(28)));
      if (brush < 0) return;  // no brush: the player draws nothing either
    }
    const uint32_t key = 0x7FFFFFE0u;
    Delete(key);
    const uint16_t k = TakeSlot(key);
    Raw(META_CREATEREGION, region);
    if (type == EMR_FILLRGN) Rec(META_FILLREGION, {k, brush});
    else if (type == EMR_FRAMERGN) Rec(META_FRAMEREGION, {k, brush, S(i(36)), S(i(32))});
    else Rec(type == EMR_INVERTRGN ? META_INVERTREGION : META_PAINTREGION, {k});
    Delete(key);
  }

  // A brush of a DIB: mono ones (drawn in the text and background colours) as a WMF bitmap
  // brush, others as a DIB pattern brush.
  void PatternBrush(uint32_t type, const uint8_t* r, uint32_t n) {
    auto i = [&](size_t off) -> int32_t { return off + 4 <= n ? int32_t(ReadLE32(r + off)) : 0; };
    const uint32_t ih = uint32_t(i(8)), usage = uint32_t(i(12)), offBmi = uint32_t(i(16)), cbBmi = uint32_t(i(20));
    const uint32_t offBits = uint32_t(i(24)), cbBits = uint32_t(i(28));
    if (n < 32 || cbBmi < 40 || offBmi > n || cbBmi > n - offBmi || offBits > n || cbBits > n - offBits) {
      FWhole = false;
      return;
    }
    const uint8_t* bmi = r + offBmi;
    const uint32_t hdr = ReadLE32(bmi);
    const int32_t w = int32_t(ReadLE32(bmi + 4)), rawH = int32_t(ReadLE32(bmi + 8));
    const int64_t h = rawH < 0 ? -int64_t(rawH) : rawH;
    std::string params;
    uint16_t fn = META_DIBCREATEPATTERNBRUSH;
    if (type == EMR_CREATEMONOBRUSH) {
      // Rows from the top, a bit set where the background colour goes (the lighter colour of
      // the table), rows of whole words.
      const size_t stride = (size_t(std::max(w, 0)) + 31) / 32 * 4, out = (size_t(std::max(w, 0)) + 15) / 16 * 2;
      if (hdr < 40 || hdr > cbBmi || ReadLE16(bmi + 14) != 1 || w <= 0 || h <= 0 || w > 4096 || h > 4096 ||
          stride * size_t(h) > cbBits || (usage != DIB_RGB_COLORS && usage != 2)) {
        FWhole = false;
        return;
      }
      bool invert = false;
      if (usage == DIB_RGB_COLORS && hdr + 8 <= cbBmi) {
        auto light = [&](size_t k) { return int(bmi[hdr + k * 4]) + bmi[hdr + k * 4 + 1] + bmi[hdr + k * 4 + 2]; };
        invert = light(0) > light(1);
      }
      fn = META_CREATEPATTERNBRUSH;
      for (int32_t v : {0, w, int32_t(h), int32_t(out)}) AppendLE16(params, uint16_t(v));
      params.push_back('\x01');  // planes
      params.push_back('\x01');  // bits a pixel
      params.append(4 + 18, '\0');
      const uint8_t* bits = r + offBits;
      for (int64_t y = 0; y < h; ++y) {
        const uint8_t* src = bits + size_t(rawH < 0 ? y : h - 1 - y) * stride;
        for (size_t k = 0; k < out; ++k) params.push_back(char(src[k] ^ (invert ? 0xFF : 0)));
      }
    } else {
      AppendLE16(params, 5);  // BS_DIBPATTERN: the colour use that follows counts
      AppendLE16(params, uint16_t(usage));
      params.append(reinterpret_cast<const char*>(bmi), cbBmi);
      params.append(reinterpret_cast<const char*>(r + offBits), cbBits);
    }
    Delete(ih);
    TakeSlot(ih);
    Raw(fn, params);
  }

  // Text: its characters in the system code page, as WMF holds them; text that the code page
  // does not hold whole is not carried.
  void Text(int32_t x, int32_t y, uint32_t options, const int32_t* rect, const UnicodeString& text,
            const std::vector<int32_t>& dx) {
    const std::string bytes = UnicodeToCodePage(text, GetACP());
    if (bytes.size() != text.size() || CodePageToUnicode(bytes, GetACP()) != text || text.size() > 0x7FFF) {
      FWhole = false;
      return;
    }
    std::string s;
    AppendLE16(s, uint16_t(S(y)));
    AppendLE16(s, uint16_t(S(x)));
    AppendLE16(s, uint16_t(bytes.size()));
    AppendLE16(s, uint16_t(options & 0xFFFF));
    if (options & 6)
      for (int k = 0; k < 4; ++k) AppendLE16(s, uint16_t(S(rect[k])));
    s += bytes;
    if (bytes.size() % 2) s.push_back('\0');
    if (dx.size() == bytes.size())
      for (int32_t d : dx) AppendLE16(s, uint16_t(S(d)));
    Raw(META_EXTTEXTOUT, s);
  }

  void Translate(uint32_t type, const uint8_t* r, uint32_t n) {
    auto i = [&](size_t off) -> int32_t { return off + 4 <= n ? int32_t(ReadLE32(r + off)) : 0; };
    switch (type) {
      case EMR_HEADER:
      case EMR_GDICOMMENT:
      case EMR_SETMAPPERFLAGS:
      case EMR_SETICMMODE:
      case EMR_SELECTPALETTE:
      case EMR_SETLAYOUT: break;  // nothing that the player draws by
      case EMR_SETBRUSHORGEX:
        // Patterns start at the origin in WMF.
        if (i(8) || i(12)) FWhole = false;
        break;
      case EMR_SETMAPMODE: Rec(META_SETMAPMODE, {i(8)}); break;
      case EMR_SETWINDOWORGEX: Rec(META_SETWINDOWORG, {S(i(12)), S(i(8))}); break;
      case EMR_SETWINDOWEXTEX: Rec(META_SETWINDOWEXT, {S(i(12)), S(i(8))}); break;
      case EMR_SETVIEWPORTORGEX: Rec(META_SETVIEWPORTORG, {S(i(12)), S(i(8))}); break;
      case EMR_SETVIEWPORTEXTEX: Rec(META_SETVIEWPORTEXT, {S(i(12)), S(i(8))}); break;
      case EMR_SETBKMODE: Rec(META_SETBKMODE, {i(8)}); break;
      case EMR_SETPOLYFILLMODE: Rec(META_SETPOLYFILLMODE, {i(8)}); break;
      case EMR_SETROP2: Rec(META_SETROP2, {i(8)}); break;
      case EMR_SETSTRETCHBLTMODE: Rec(META_SETSTRETCHBLTMODE, {i(8)}); break;
      case EMR_SETTEXTALIGN: Rec(META_SETTEXTALIGN, {i(8) & 0xFFFF}); break;
      case EMR_SETTEXTCOLOR: Rec(META_SETTEXTCOLOR, {i(8) & 0xFFFF, (i(8) >> 16) & 0xFFFF}); break;
      case EMR_SETBKCOLOR: Rec(META_SETBKCOLOR, {i(8) & 0xFFFF, (i(8) >> 16) & 0xFFFF}); break;
      case EMR_SAVEDC:
        Rec(META_SAVEDC, {});
        FSavedClockwise.push_back(FClockwise);
        break;
      case EMR_RESTOREDC:
        Rec(META_RESTOREDC, {i(8)});
        if (i(8) < 0 && size_t(-int64_t(i(8))) <= FSavedClockwise.size()) {
          FSavedClockwise.resize(FSavedClockwise.size() - size_t(-int64_t(i(8))) + 1);
          FClockwise = FSavedClockwise.back();
          FSavedClockwise.pop_back();
        }
        break;
      case EMR_MOVETOEX: Rec(META_MOVETO, {S(i(12)), S(i(8))}); break;
      case EMR_LINETO: Rec(META_LINETO, {S(i(12)), S(i(8))}); break;
      // WMF arcs run counter-clockwise only.
      case EMR_SETARCDIRECTION: FClockwise = i(8) == AD_CLOCKWISE; break;
      case EMR_ARC:
      case EMR_CHORD:
      case EMR_PIE:
        // The box, then the start and end points; a clockwise arc is the counter-clockwise one
        // between the same points taken the other way round.
        if (n >= 40) {
          const uint16_t fn = type == EMR_ARC ? META_ARC : type == EMR_CHORD ? META_CHORD : META_PIE;
          const int32_t a = FClockwise ? 32 : 24, b = FClockwise ? 24 : 32;
          Rec(fn, {S(i(size_t(b) + 4)), S(i(size_t(b))), S(i(size_t(a) + 4)), S(i(size_t(a))), S(i(20)), S(i(16)),
                   S(i(12)), S(i(8))});
        }
        break;
      case EMR_SETPIXELV:
        if (n >= 20) Rec(META_SETPIXEL, {i(16) & 0xFFFF, (i(16) >> 16) & 0xFFFF, S(i(12)), S(i(8))});
        break;
      case EMR_OFFSETCLIPRGN: Rec(META_OFFSETCLIPRGN, {S(i(12)), S(i(8))}); break;
      case EMR_SCALEVIEWPORTEXTEX:
      case EMR_SCALEWINDOWEXTEX:
        // x numerator and denominator, then y's; WMF lists them the other way round.
        Rec(type == EMR_SCALEWINDOWEXTEX ? META_SCALEWINDOWEXT : META_SCALEVIEWPORTEXT,
            {S(i(20)), S(i(16)), S(i(12)), S(i(8))});
        break;
      case EMR_POLYLINETO:
      case EMR_POLYLINETO16:
        // Lines on from the current position, one to each point, as the player draws them.
        if (n >= 28) {
          const bool small = type == EMR_POLYLINETO16;
          const uint32_t count = uint32_t(i(24));
          const size_t each = small ? 4 : 8;
          if (count > (n - 28) / each) break;
          for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* q = r + 28 + k * each;
            const int32_t x = small ? GetWmfI16(q) : int32_t(ReadLE32(q));
            const int32_t y = small ? GetWmfI16(q + 2) : int32_t(ReadLE32(q + 4));
            Rec(META_LINETO, {S(y), S(x)});
          }
        }
        break;
      case EMR_POLYPOLYGON:
      case EMR_POLYPOLYGON16:
      case EMR_POLYPOLYLINE:
      case EMR_POLYPOLYLINE16:
        // The counts, then all the points; WMF has polygons of several figures, and polylines
        // one at a time.
        if (n >= 32) {
          const bool small = type == EMR_POLYPOLYGON16 || type == EMR_POLYPOLYLINE16;
          const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
          const uint32_t polys = uint32_t(i(24)), total = uint32_t(i(28));
          const size_t each = small ? 4 : 8;
          if (polys > (n - 32) / 4 || total > (n - 32 - size_t(polys) * 4) / each || total > 0x7FFF || polys > 0x7FFF)
            break;
          std::vector<uint32_t> counts(polys);
          uint64_t sum = 0;
          for (uint32_t k = 0; k < polys; ++k) sum += counts[k] = ReadLE32(r + 32 + size_t(k) * 4);
          if (sum != total) break;
          const uint8_t* pts = r + 32 + size_t(polys) * 4;
          auto point = [&](std::string& s, size_t k) {
            const uint8_t* q = pts + k * each;
            AppendLE16(s, uint16_t(small ? GetWmfI16(q) : S(int32_t(ReadLE32(q)))));
            AppendLE16(s, uint16_t(small ? GetWmfI16(q + 2) : S(int32_t(ReadLE32(q + 4)))));
          };
          if (polygon) {
            std::string s;
            AppendLE16(s, uint16_t(polys));
            for (uint32_t c : counts) AppendLE16(s, uint16_t(c));
            for (size_t k = 0; k < total; ++k) point(s, k);
            Raw(META_POLYPOLYGON, s);
          } else {
            size_t at = 0;
            for (uint32_t c : counts) {
              std::string s;
              AppendLE16(s, uint16_t(c));
              for (size_t k = 0; k < c; ++k) point(s, at + k);
              Raw(META_POLYLINE, s);
              at += c;
            }
          }
        }
        break;
      case EMR_SMALLTEXTOUT:
        // Reference point, count, options, graphics mode and scales, a rectangle unless
        // ETO_NO_RECT, then the characters (single bytes with ETO_SMALL_CHARS).
        if (n >= 36) {
          const uint32_t count = uint32_t(i(16)), options = uint32_t(i(20));
          const bool withRect = !(options & ETO_NO_RECT), bytes = (options & ETO_SMALL_CHARS) != 0;
          const size_t offString = withRect ? 52 : 36;
          if (offString > n || count > (n - offString) / (bytes ? 1 : 2)) break;
          UnicodeString text(count, u'\0');
          for (size_t k = 0; k < count; ++k)
            text[k] = bytes ? char16_t(r[offString + k]) : char16_t(ReadLE16(r + offString + k * 2));
          const int32_t rect[4] = {i(36), i(40), i(44), i(48)};
          const uint32_t drawn = options & ~uint32_t(ETO_NO_RECT | ETO_SMALL_CHARS | ETO_PDY);
          Text(i(8), i(12), withRect ? drawn : drawn & ~6u, rect, text, {});
        }
        break;
      case EMR_CREATEMONOBRUSH:
      case EMR_CREATEDIBPATTERNBRUSHPT: PatternBrush(type, r, n); break;
      case EMR_FILLRGN:
      case EMR_FRAMERGN:
      case EMR_INVERTRGN:
      case EMR_PAINTRGN:
        if (n >= 28) DrawRegion(type, r, n);
        break;
      case EMR_SETDIBITSTODEVICE:
        // Drawn at the size of its source rectangle.
        if (n >= 76) {
          const uint32_t offBmi = uint32_t(i(48)), cbBmi = uint32_t(i(52)), offBits = uint32_t(i(56)),
                         cbBits = uint32_t(i(60));
          if (!cbBmi || offBmi > n || cbBmi > n - offBmi || offBits > n || cbBits > n - offBits) break;
          StretchDib(SRCCOPY, uint32_t(i(64)), {i(44), i(40), i(36), i(32), i(44), i(40), i(28), i(24)}, r + offBmi,
                     cbBmi, r + offBits, cbBits);
        }
        break;
      case EMR_RECTANGLE: Rec(META_RECTANGLE, {S(i(20)), S(i(16)), S(i(12)), S(i(8))}); break;
      case EMR_ELLIPSE: Rec(META_ELLIPSE, {S(i(20)), S(i(16)), S(i(12)), S(i(8))}); break;
      case EMR_ROUNDRECT: Rec(META_ROUNDRECT, {S(i(28)), S(i(24)), S(i(20)), S(i(16)), S(i(12)), S(i(8))}); break;
      case EMR_INTERSECTCLIPRECT: Rec(META_INTERSECTCLIPRECT, {S(i(20)), S(i(16)), S(i(12)), S(i(8))}); break;
      case EMR_EXCLUDECLIPRECT: Rec(META_EXCLUDECLIPRECT, {S(i(20)), S(i(16)), S(i(12)), S(i(8))}); break;
      case EMR_POLYGON: Points(META_POLYGON, r, n, false); break;
      case EMR_POLYLINE: Points(META_POLYLINE, r, n, false); break;
      case EMR_POLYGON16: Points(META_POLYGON, r, n, true); break;
      case EMR_POLYLINE16: Points(META_POLYLINE, r, n, true); break;
      case EMR_CREATEPEN:
        if (n >= 28) {
          Delete(uint32_t(i(8)));
          TakeSlot(uint32_t(i(8)));
          Rec(META_CREATEPENINDIRECT, {i(12), S(i(16)), 0, i(24) & 0xFFFF, (i(24) >> 16) & 0xFFFF});
        }
        break;
      case EMR_EXTCREATEPEN:
        if (n >= 52) {
          Delete(uint32_t(i(8)));
          TakeSlot(uint32_t(i(8)));
          Rec(META_CREATEPENINDIRECT, {i(28) & 0xF, S(i(32)), 0, i(40) & 0xFFFF, (i(40) >> 16) & 0xFFFF});
        }
        break;
      case EMR_CREATEBRUSHINDIRECT:
        if (n >= 24) {
          Delete(uint32_t(i(8)));
          TakeSlot(uint32_t(i(8)));
          Rec(META_CREATEBRUSHINDIRECT, {i(12), i(16) & 0xFFFF, (i(16) >> 16) & 0xFFFF, i(20)});
        }
        break;
      case EMR_EXTCREATEFONTINDIRECTW:
        if (n >= 12 + sizeof(LOGFONTW)) {
          LOGFONTW lf;
          std::memcpy(&lf, r + 12, sizeof(lf));
          Delete(uint32_t(i(8)));
          TakeSlot(uint32_t(i(8)));
          std::string s;
          for (int32_t v : {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight}) AppendLE16(s, uint16_t(S(v)));
          for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision,
                         lf.lfQuality, lf.lfPitchAndFamily})
            s.push_back(char(b));
          UnicodeString face(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
          std::string f = UnicodeToCodePage(face, GetACP());
          f.resize(32, '\0');
          s += f;
          Raw(META_CREATEFONTINDIRECT, s);
        }
        break;
      case EMR_SELECTOBJECT: {
        const uint32_t ih = uint32_t(i(8));
        if (ih & 0x80000000u) {
          // Stock objects have no WMF form: an equal object is made for the selection.
          const int k = UseSlot(ih);
          if (k >= 0) Rec(META_SELECTOBJECT, {k});
        } else if (Slot(ih) >= 0) {
          Rec(META_SELECTOBJECT, {Slot(ih)});
        }
        break;
      }
      case EMR_DELETEOBJECT: Delete(uint32_t(i(8))); break;
      case EMR_EXTTEXTOUTW:
      case EMR_EXTTEXTOUTA:
        if (n >= 76) {
          const uint32_t count = uint32_t(i(44)), offString = uint32_t(i(48)), options = uint32_t(i(52));
          const uint32_t offDx = uint32_t(i(72));
          const uint32_t unit = type == EMR_EXTTEXTOUTW ? 2 : 1;
          if (offString > n || count > (n - offString) / unit || count > 0x7FFF) break;
          UnicodeString text;
          if (type == EMR_EXTTEXTOUTW) {
            text.assign(count, u'\0');
            std::memcpy(text.data(), r + offString, size_t(count) * 2);
          } else {
            text = CodePageToUnicode(std::string(reinterpret_cast<const char*>(r) + offString, count), GetACP());
          }
          // With ETO_PDY every character has an x and a y advance, which WMF cannot hold.
          std::vector<int32_t> dx;
          if (offDx && offDx <= n && count <= (n - offDx) / 4) {
            if (options & ETO_PDY) {
              FWhole = false;
              break;
            }
            for (uint32_t k = 0; k < count; ++k) dx.push_back(i(offDx + k * 4));
          }
          const int32_t rect[4] = {i(56), i(60), i(64), i(68)};
          Text(i(36), i(40), options, rect, text, dx);
        }
        break;
      case EMR_BITBLT:
      case EMR_STRETCHBLT:
        if (n >= (type == EMR_STRETCHBLT ? 108u : 100u)) {
          const uint32_t rop = uint32_t(i(40)), offBmi = uint32_t(i(84)), cbBmi = uint32_t(i(88));
          const uint32_t offBits = uint32_t(i(92)), cbBits = uint32_t(i(96));
          const int32_t w = i(32), h = i(36);
          if (!cbBmi) {
            Rec(META_PATBLT, {int32_t(rop & 0xFFFF), int32_t(rop >> 16), S(h), S(w), S(i(28)), S(i(24))});
            break;
          }
          if (cbBmi < 40 || offBmi > n || cbBmi > n - offBmi || offBits > n || cbBits > n - offBits) break;
          const int32_t sw = type == EMR_STRETCHBLT ? i(100) : w, sh = type == EMR_STRETCHBLT ? i(104) : h;
          // The source row counts from the top here, from the bottom in a bottom-up DIB there.
          const int32_t dibH = int32_t(ReadLE32(r + offBmi + 8));
          const int32_t sy = dibH > 0 ? dibH - i(48) - sh : i(48);
          StretchDib(rop, uint32_t(i(80)), {sh, sw, sy, i(44), h, w, i(28), i(24)}, r + offBmi, cbBmi, r + offBits, cbBits);
        }
        break;
      case EMR_STRETCHDIBITS:
        if (n >= 80) {
          const uint32_t offBmi = uint32_t(i(48)), cbBmi = uint32_t(i(52)), offBits = uint32_t(i(56)),
                         cbBits = uint32_t(i(60));
          if (!cbBmi || offBmi > n || cbBmi > n - offBmi || offBits > n || cbBits > n - offBits) break;
          StretchDib(uint32_t(i(68)), uint32_t(i(64)), {i(44), i(40), i(36), i(32), i(76), i(72), i(28), i(24)}, r + offBmi,
                     cbBmi, r + offBits, cbBits);
        }
        break;
      case EMR_ALPHABLEND:
      case EMR_TRANSPARENTBLT:
        if (n >= 108) MaskedBlit(type, r, n);
        break;
      case EMR_SETWORLDTRANSFORM:
      case EMR_MODIFYWORLDTRANSFORM:
      case EMR_POLYBEZIER:
      case EMR_POLYBEZIERTO:
      case EMR_POLYBEZIER16:
      case EMR_POLYBEZIERTO16:
      case EMR_POLYDRAW:
      case EMR_POLYDRAW16:
      case EMR_ANGLEARC:
      case EMR_ARCTO:
      case EMR_GRADIENTFILL:
      case EMR_EXTSELECTCLIPRGN:
      case EMR_BEGINPATH:
      case EMR_ENDPATH:
      case EMR_CLOSEFIGURE:
      case EMR_ABORTPATH:
      case EMR_FILLPATH:
      case EMR_STROKEPATH:
      case EMR_STROKEANDFILLPATH:
      case EMR_SELECTCLIPPATH:
        // Drawn by the player, but WMF has no form of them (transforms, curves, paths, gradients,
        // clipping regions): the picture is not carried whole.
        FWhole = false;
        break;
      default: break;  // not played, nor carried over
    }
  }

  std::string FRecords;
  bool FWhole = true;
  bool FClockwise = false;              // the arc direction, which WMF does not keep
  std::vector<bool> FSavedClockwise;  // by save level
  uint32_t FMaxRecord = 0;
  std::vector<bool> FSlots;
  std::map<uint32_t, int> FMap;  // EMF index to WMF slot
};

}  // namespace

std::string EnhMetafileBytes(HENHMETAFILE h);

HENHMETAFILE WinMetafileToEnhanced(const std::string& records, int mmW, int mmH, const RECT* window) {
  std::string wmf = records;
  size_t used = 0;
  if (!CheckWinMetafile(wmf, used)) return nullptr;
  wmf.resize(used);
  if (mmW <= 0 || mmH <= 0) {
    // Without a size, the picture is as large as its window extent at 96 dpi.
    mmW = mmH = 2540;
  }
  const std::string emf = TWmfToEmf().Convert(wmf, mmW, mmH, window);
  return SetEnhMetaFileBits(UINT(emf.size()), reinterpret_cast<const BYTE*>(emf.data()));
}

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC, const METAFILEPICT* mfp) {
  if (!data) return nullptr;
  return WinMetafileToEnhanced(std::string(reinterpret_cast<const char*>(data), size), mfp ? mfp->xExt : 0,
                               mfp ? mfp->yExt : 0, nullptr);
}

bool EnhMetafileHasWinForm(HENHMETAFILE h) {
  const std::string emf = EnhMetafileBytes(h);
  if (emf.empty()) return false;
  TEmfToWmf conversion;
  conversion.Convert(emf);
  return conversion.Whole();
}

UINT GetWinMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* out, int, HDC) {
  const std::string emf = EnhMetafileBytes(mf);
  if (emf.empty()) return 0;
  const std::string wmf = TEmfToWmf().Convert(emf);
  if (!out) return UINT(wmf.size());
  if (size < wmf.size()) return 0;
  std::memcpy(out, wmf.data(), wmf.size());
  return UINT(wmf.size());
}
