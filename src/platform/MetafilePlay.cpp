// Playing enhanced-metafile records onto a device context: the state, drawing, text, bitmap and
// clipping records that documents use. Every record is checked against its own size before a
// field is read; records we do not play, and records too short for their fields, are skipped.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ByteOrder.h"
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

}  // namespace

// The state of one playback: the transform that puts the picture's frame on the target
// rectangle, the clip the target had, and the object table.
struct TMetafilePlayback {
  HDC DC = nullptr;
  XFORM Base{1, 0, 0, 1, 0, 0};
  HRGN StartClip = nullptr;  // nullptr: none
  std::vector<HGDIOBJ>* Table = nullptr;
  int Saves = 0;  // levels the picture saved, which it may restore
};

std::string EnhMetafileBytes(HENHMETAFILE h);

namespace {

thread_local TMetafilePlayback* GPlayback = nullptr;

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
  const uint8_t* p = Bytes(rec);
  const size_t n = rec->nSize;
  auto u = [&](size_t off) -> uint32_t { return off + 4 <= n ? ReadLE32(p + off) : 0; };
  auto i = [&](size_t off) -> int32_t { return int32_t(u(off)); };
  auto has = [&](size_t bytes) { return n >= bytes; };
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
      if (has(12)) SetMapMode(dc, i(8));
      break;
    case EMR_SETWINDOWEXTEX:
      if (has(16)) SetWindowExtEx(dc, i(8), i(12), nullptr);
      break;
    case EMR_SETWINDOWORGEX:
      if (has(16)) SetWindowOrgEx(dc, i(8), i(12), nullptr);
      break;
    case EMR_SETVIEWPORTEXTEX:
      if (has(16)) SetViewportExtEx(dc, i(8), i(12), nullptr);
      break;
    case EMR_SETVIEWPORTORGEX:
      if (has(16)) SetViewportOrgEx(dc, i(8), i(12), nullptr);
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
      if (SaveDC(dc)) ++pb.Saves;
      break;
    case EMR_RESTOREDC:
      // Levels are relative (negative); a level beyond what the picture saved is refused.
      if (has(12) && i(8) < 0 && -i(8) <= pb.Saves && RestoreDC(dc, i(8))) pb.Saves += i(8);
      break;
    case EMR_SETWORLDTRANSFORM:
      if (has(32)) {
        XFORM x{GetF32(p + 8), GetF32(p + 12), GetF32(p + 16), GetF32(p + 20), GetF32(p + 24), GetF32(p + 28)};
        XFORM w = Multiply(x, pb.Base);
        if (SaneTransform(x) && SaneTransform(w)) SetWorldTransform(dc, &w);
      }
      break;
    case EMR_MODIFYWORLDTRANSFORM:
      if (has(36)) {
        XFORM x{GetF32(p + 8), GetF32(p + 12), GetF32(p + 16), GetF32(p + 20), GetF32(p + 24), GetF32(p + 28)};
        const uint32_t mode = u(32);
        if (!SaneTransform(x)) break;
        if (mode == MWT_IDENTITY) {
          SetWorldTransform(dc, &pb.Base);
        } else if (mode == MWT_LEFTMULTIPLY || mode == MWT_RIGHTMULTIPLY) {
          // The picture's own transform sits before the playback's base transform.
          XFORM cur{}, inv{};
          GetWorldTransform(dc, &cur);
          const float det = pb.Base.eM11 * pb.Base.eM22 - pb.Base.eM12 * pb.Base.eM21;
          if (det == 0) break;
          inv.eM11 = pb.Base.eM22 / det;
          inv.eM12 = -pb.Base.eM12 / det;
          inv.eM21 = -pb.Base.eM21 / det;
          inv.eM22 = pb.Base.eM11 / det;
          inv.eDx = -(pb.Base.eDx * inv.eM11 + pb.Base.eDy * inv.eM21);
          inv.eDy = -(pb.Base.eDx * inv.eM12 + pb.Base.eDy * inv.eM22);
          XFORM own = Multiply(cur, inv);
          own = mode == MWT_LEFTMULTIPLY ? Multiply(x, own) : Multiply(own, x);
          XFORM w = Multiply(own, pb.Base);
          if (SaneTransform(w)) SetWorldTransform(dc, &w);
        }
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
    case EMR_CHORD:
    case EMR_PIE:
      if (has(40)) {
        auto fn = rec->iType == EMR_ARC ? Arc : rec->iType == EMR_CHORD ? Chord : Pie;
        fn(dc, i(8), i(12), i(16), i(20), i(24), i(28), i(32), i(36));
      }
      break;
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYLINETO:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYLINETO16:
      if (has(28)) {
        const bool small = rec->iType >= EMR_POLYBEZIER16;
        auto pts = ReadPoints(rec, 28, u(24), small);
        if (pts.empty()) break;
        const int c = int(pts.size());
        if (rec->iType == EMR_POLYGON || rec->iType == EMR_POLYGON16) {
          Polygon(dc, pts.data(), c);
        } else if (rec->iType == EMR_POLYLINE || rec->iType == EMR_POLYLINE16) {
          Polyline(dc, pts.data(), c);
        } else {
          for (const POINT& pt : pts) LineTo(dc, pt.x, pt.y);
        }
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
      // Bounds, graphics mode, x and y scale, then the text record: reference point, count,
      // string offset, options, rectangle, offset of the advances.
      if (has(76)) {
        const uint32_t count = u(44), offString = u(48), options = u(52), offDx = u(72);
        if (!Fits(rec, offString, count, 2)) break;
        std::vector<WCHAR> text(count);
        std::memcpy(text.data(), p + offString, size_t(count) * 2);
        std::vector<int> dx;
        if (offDx && Fits(rec, offDx, count, 4)) {
          dx.resize(count);
          for (uint32_t k = 0; k < count; ++k) dx[k] = int(u(offDx + k * 4u));
        }
        RECT r{i(56), i(60), i(64), i(68)};
        ExtTextOutW(dc, i(36), i(40), options, (options & 6) ? &r : nullptr, text.data(), count,
                    dx.empty() ? nullptr : dx.data());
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
        // Region data: a 32-byte header, then rectangles in the picture's device space.
        if (!Fits(rec, 16, cb, 1) || cb < 32) break;
        const uint32_t rects = u(24);
        if (!Fits(rec, 48, rects, 16)) break;
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        for (uint32_t k = 0; k < rects; ++k) {
          const size_t o = 48 + size_t(k) * 16;
          // Through the playback's base transform into the target's device space.
          const float l = pb.Base.eM11 * float(i(o)) + pb.Base.eDx, t = pb.Base.eM22 * float(i(o + 4)) + pb.Base.eDy;
          const float r = pb.Base.eM11 * float(i(o + 8)) + pb.Base.eDx, b = pb.Base.eM22 * float(i(o + 12)) + pb.Base.eDy;
          HRGN part = CreateRectRgn(int(l + 0.5f), int(t + 0.5f), int(r + 0.5f), int(b + 0.5f));
          CombineRgn(rgn, rgn, part, RGN_OR);
          DeleteObject(part);
        }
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
  const double fw = std::max(1.0, std::round(fr - fl)), fh = std::max(1.0, std::round(fb - ft));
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
