// Device contexts and text against the values Windows gives: one row per behaviour, the value
// Windows answers written in the row.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FontEngine.h"
#include "GdiText.h"
#include "Graphics.h"
#include "WinGdi.h"

namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}
std::string Num(int64_t v) { return std::to_string(v); }
std::string Box(const RECT& r) { return Num(r.left) + "," + Num(r.top) + "," + Num(r.right) + "," + Num(r.bottom); }

// A memory context over a 32-bit DIB section whose bytes the rows read and write directly.
struct Surface {
  TBitmap bitmap;
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  int W, H;
  Surface(int w, int h, uint32_t fill = 0xFFFFFFFFu, TPixelFormat pf = pf32bit) : W(w), H(h) {
    bitmap.SetPixelFormat(pf);
    bitmap.SetSize(w, h);
    dc = bitmap.Canvas()->GetHandle();
    bmp = bitmap.GetHandle();
    if (pf == pf32bit)
      for (int i = 0; i < w * h; ++i) Bits()[i] = fill;
  }
  // The rows of a DIB section follow each other, padded to 32 bits (none at 32 bits a pixel).
  uint32_t* Bits() {
    BITMAP b{};
    GetObjectW(bmp, sizeof b, &b);
    return static_cast<uint32_t*>(b.bmBits);
  }
  uint32_t At(int x, int y) { return Bits()[y * W + x]; }
  // Row y as '#' for painted (not the fill) and '.' for untouched pixels.
  std::string Row(int y, uint32_t fill = 0xFFFFFFFFu) {
    std::string s;
    for (int x = 0; x < W; ++x) s += At(x, y) == fill ? '.' : '#';
    return s;
  }
};

void Fill(HDC dc, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  RECT r{0, 0, 1000, 1000};
  FillRect(dc, &r, b);
  DeleteObject(b);
}

std::string ClipBoxOf(HDC dc) {
  RECT r{};
  GetClipBox(dc, &r);
  return Box(r);
}
std::string ClipRgnBoxOf(HDC dc) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  std::string s = GetClipRgn(dc, rgn) == 1 ? "" : "no clip ";
  RECT r{};
  GetRgnBox(rgn, &r);
  DeleteObject(rgn);
  return s + Box(r);
}

// The pixel of a blit from a 2 x 2 source with the four pixels below (row by row) onto a 2 x 2
// target cleared to zero.
constexpr uint32_t kSrc2x2[4] = {0xCAFED00Du, 0xFEEDFACEu, 0xFEDCBA98u, 0x76543210u};
std::string Stretch2x2(int x, int y, int w, int h, int sx, int sy, int sw, int sh, int at, int mode = COLORONCOLOR) {
  Surface src(2, 2), dst(2, 2, 0);
  for (int i = 0; i < 4; ++i) src.Bits()[i] = kSrc2x2[i];
  SetStretchBltMode(dst.dc, mode);
  if (!StretchBlt(dst.dc, x, y, w, h, src.dc, sx, sy, sw, sh, SRCCOPY)) return "failed";
  return Hex(dst.Bits()[at]);
}

// One pixel of target 0x12345678 after a blit of source 0x87654321 with the brush RGB(0x21,
// 0x43, 0x65) (pattern pixel 0x00214365) selected. The operations without a source fill as the
// layer's brush drawing does, with opaque pixels: of them only the colour bytes are compared.
std::string Rop(DWORD rop, uint32_t mask = 0xFFFFFFFFu) {
  Surface src(1, 1, 0x87654321u), dst(1, 1, 0x12345678u);
  HBRUSH br = CreateSolidBrush(RGB(0x21, 0x43, 0x65));
  HGDIOBJ old = SelectObject(dst.dc, br);
  BOOL ok = BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, rop);
  SelectObject(dst.dc, old);
  DeleteObject(br);
  return ok ? Hex(dst.At(0, 0) & mask) : "failed";
}
constexpr uint32_t kColour = 0x00FFFFFFu;

struct TRow {
  const char* What;
  std::function<std::string()> Ours;
  std::string Windows;
};

void RunRows(const std::vector<TRow>& rows) {
  for (const TRow& r : rows) EXPECT_EQ(r.Ours(), r.Windows) << r.What;
}

TEST(GdiConformance, DeviceContexts) {
  std::vector<TRow> rows = {
      // Clipping without a clip region starts from the surface.
      {"ExcludeClipRect without a clip: the clip region is the surface minus the hole",
       [] {
         Surface s(100, 10);
         ExcludeClipRect(s.dc, 10, 2, 20, 5);
         return ClipRgnBoxOf(s.dc);
       },
       "0,0,100,10"},
      {"ExcludeClipRect without a clip: the clip box",
       [] {
         Surface s(100, 10);
         ExcludeClipRect(s.dc, 10, 2, 20, 5);
         return ClipBoxOf(s.dc);
       },
       "0,0,100,10"},
      {"ExtSelectClipRgn RGN_DIFF without a clip: the clip region",
       [] {
         Surface s(100, 10);
         HRGN hole = CreateRectRgn(0, 0, 50, 10);
         int kind = ExtSelectClipRgn(s.dc, hole, RGN_DIFF);
         DeleteObject(hole);
         return Num(kind) + " " + ClipRgnBoxOf(s.dc);
       },
       "2 50,0,100,10"},  // SIMPLEREGION
      {"ExtSelectClipRgn RGN_DIFF without a clip: pixels painted",
       [] {
         Surface s(10, 1);
         HRGN hole = CreateRectRgn(2, 0, 4, 1);
         ExtSelectClipRgn(s.dc, hole, RGN_DIFF);
         DeleteObject(hole);
         Fill(s.dc, 0);
         return s.Row(0);
       },
       "##..######"},

      // A memory context answers for its device (the screen), not for its 10 x 10 bitmap.
      {"memory context HORZRES", [] { return Num(GetDeviceCaps(Surface(10, 10).dc, HORZRES)); }, "1920"},
      {"memory context VERTRES", [] { return Num(GetDeviceCaps(Surface(10, 10).dc, VERTRES)); }, "1080"},
      {"memory context HORZSIZE", [] { return Num(GetDeviceCaps(Surface(10, 10).dc, HORZSIZE)); }, "508"},
      {"memory context VERTSIZE", [] { return Num(GetDeviceCaps(Surface(10, 10).dc, VERTSIZE)); }, "286"},
      {"memory context MM_LOMETRIC extents (window, viewport)",
       [] {
         Surface s(10, 10);
         SetMapMode(s.dc, MM_LOMETRIC);
         SIZE we, ve;
         GetWindowExtEx(s.dc, &we);
         GetViewportExtEx(s.dc, &ve);
         return Num(we.cx) + "," + Num(we.cy) + " " + Num(ve.cx) + "," + Num(ve.cy);
       },
       "5080,2860 1920,-1080"},
      {"memory context MM_HIENGLISH window extent",
       [] {
         Surface s(10, 10);
         SetMapMode(s.dc, MM_HIENGLISH);
         SIZE we;
         GetWindowExtEx(s.dc, &we);
         return Num(we.cx) + "," + Num(we.cy);
       },
       "20000,11260"},
      {"memory context of a memory context: the screen still",
       [] {
         Surface s(10, 10);
         HDC inner = CreateCompatibleDC(s.dc);
         int w = GetDeviceCaps(inner, HORZRES);
         DeleteDC(inner);
         return Num(w);
       },
       "1920"},

      // Paths and save levels.
      {"SaveDC inside an open path returns a level",
       [] {
         Surface s(10, 10);
         BeginPath(s.dc);
         return Num(SaveDC(s.dc));
       },
       "1"},
      {"RestoreDC brings back the open path (EndPath succeeds again)",
       [] {
         Surface s(10, 10);
         BeginPath(s.dc);
         int level = SaveDC(s.dc);
         Rectangle(s.dc, 1, 1, 5, 5);
         EndPath(s.dc);
         RestoreDC(s.dc, level);
         return Num(EndPath(s.dc));
       },
       "1"},
      {"RestoreDC brings back a finished path that was used after the save",
       [] {
         Surface s(10, 10);
         BeginPath(s.dc);
         Rectangle(s.dc, 1, 1, 5, 5);
         EndPath(s.dc);
         int level = SaveDC(s.dc);
         HRGN first = PathToRegion(s.dc);
         RestoreDC(s.dc, level);
         HRGN again = PathToRegion(s.dc);
         bool both = first && again && EqualRgn(first, again);
         DeleteObject(first);
         DeleteObject(again);
         return Num(both);
       },
       "1"},
      {"SelectClipPath of an empty path fails and keeps the clip",
       [] {
         Surface s(10, 10);
         IntersectClipRect(s.dc, 0, 0, 5, 5);
         BeginPath(s.dc);
         EndPath(s.dc);
         return Num(SelectClipPath(s.dc, RGN_COPY)) + " " + ClipBoxOf(s.dc);
       },
       "0 0,0,5,5"},
      {"PathToRegion of an empty path gives no region",
       [] {
         Surface s(10, 10);
         BeginPath(s.dc);
         EndPath(s.dc);
         return Num(PathToRegion(s.dc) != nullptr);
       },
       "0"},

      // Blits between 32-bit surfaces.
      {"BitBlt SRCCOPY", [] { return Rop(SRCCOPY); }, "87654321"},
      {"BitBlt SRCCOPY of 0xFEDCBA98",
       [] {
         Surface src(1, 1, 0xFEDCBA98u), dst(1, 1, 0);
         BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, SRCCOPY);
         return Hex(dst.At(0, 0));
       },
       "FEDCBA98"},
      {"BitBlt SRCAND", [] { return Rop(SRCAND); }, "02244220"},
      {"BitBlt SRCPAINT", [] { return Rop(SRCPAINT); }, "97755779"},
      {"BitBlt SRCINVERT", [] { return Rop(SRCINVERT); }, "95511559"},
      {"BitBlt SRCERASE", [] { return Rop(SRCERASE); }, "85410101"},
      {"BitBlt NOTSRCCOPY", [] { return Rop(NOTSRCCOPY); }, "789ABCDE"},
      {"BitBlt NOTSRCERASE", [] { return Rop(NOTSRCERASE); }, "688AA886"},
      {"BitBlt MERGECOPY", [] { return Rop(MERGECOPY); }, "00214321"},
      {"BitBlt MERGEPAINT", [] { return Rop(MERGEPAINT); }, "7ABEFEFE"},
      {"BitBlt PATPAINT", [] { return Rop(PATPAINT); }, "7ABFFFFF"},
      {"BitBlt PATCOPY (colour)", [] { return Rop(PATCOPY, kColour); }, "00214365"},
      {"BitBlt PATINVERT (colour)", [] { return Rop(PATINVERT, kColour); }, "0015151D"},
      {"BitBlt DSTINVERT (colour)", [] { return Rop(DSTINVERT, kColour); }, "00CBA987"},
      {"BitBlt BLACKNESS (colour)", [] { return Rop(BLACKNESS, kColour); }, "00000000"},
      {"BitBlt WHITENESS (colour)", [] { return Rop(WHITENESS, kColour); }, "00FFFFFF"},
      {"BitBlt SRCAND onto a 24-bit DIB section (GetPixel)",
       [] {
         Surface src(3, 1, 0, pf24bit), dst(3, 1, 0, pf24bit);
         for (int x = 0; x < 3; ++x) {
           SetPixel(src.dc, x, 0, RGB(0x3C, 0xFF, 0x0F));
           SetPixel(dst.dc, x, 0, RGB(0xF0, 0x0F, 0xFF));
         }
         BitBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, SRCAND);
         return Hex(GetPixel(dst.dc, 0, 0)) + " " + Hex(GetPixel(dst.dc, 2, 0));
       },
       "000F0F30 000F0F30"},
      {"StretchBlt to a negative extent covers x + w + 1 to x: pixel (0, 0)",
       [] { return Stretch2x2(1, 1, -2, -2, 0, 0, 2, 2, 0); }, "76543210"},
      {"StretchBlt to a negative extent: pixel (1, 0)", [] { return Stretch2x2(1, 1, -2, -2, 0, 0, 2, 2, 1); },
       "FEDCBA98"},
      {"StretchBlt from a negative extent: pixel (0, 0)", [] { return Stretch2x2(0, 0, 2, 2, 1, 1, -2, -2, 0); },
       "76543210"},
      {"StretchBlt from a negative extent: pixel (1, 1)", [] { return Stretch2x2(0, 0, 2, 2, 1, 1, -2, -2, 3); },
       "CAFED00D"},
      {"StretchBlt of 2 x 2 onto one pixel takes the first", [] { return Stretch2x2(0, 0, 1, 1, 0, 0, 2, 2, 0); },
       "CAFED00D"},
      {"StretchBlt of one pixel onto 2 x 2 repeats it", [] { return Stretch2x2(0, 0, 2, 2, 0, 0, 1, 1, 3); },
       "CAFED00D"},

      // A union with a saved clip region is exactly the union.
      {"ExtSelectClipRgn RGN_OR after SaveDC paints exactly the union",
       [] {
         Surface s(100, 10);
         IntersectClipRect(s.dc, 50, 0, 60, 10);
         Fill(s.dc, 0);
         SelectClipRgn(s.dc, nullptr);
         for (int i = 0; i < 100 * 10; ++i) s.Bits()[i] = 0xFFFFFFFFu;
         SaveDC(s.dc);
         IntersectClipRect(s.dc, 0, 0, 10, 10);
         HRGN saved = CreateRectRgn(0, 0, 0, 0);
         GetClipRgn(s.dc, saved);
         SelectClipRgn(s.dc, nullptr);
         IntersectClipRect(s.dc, 70, 0, 80, 10);
         ExtSelectClipRgn(s.dc, saved, RGN_OR);
         DeleteObject(saved);
         Fill(s.dc, 0);
         return s.Row(5);
       },
       std::string(10, '#') + std::string(60, '.') + std::string(10, '#') + std::string(20, '.')},

      // Colours keep all 32 bits.
      {"SetBkColor keeps and returns 32 bits",
       [] {
         Surface s(1, 1);
         SetBkColor(s.dc, 0x01000005u);
         std::string previous = Hex(SetBkColor(s.dc, 0));
         return previous + " " + Hex(GetBkColor(s.dc));
       },
       "01000005 00000000"},
      {"SetTextColor keeps and returns 32 bits",
       [] {
         Surface s(1, 1);
         SetTextColor(s.dc, 0x02123456u);
         std::string previous = Hex(SetTextColor(s.dc, 0x01000001u));
         return previous + " " + Hex(GetTextColor(s.dc));
       },
       "02123456 01000001"},

      // Pens and brushes.
      {"CreatePen with a negative width: GetObject (style, width, colour)",
       [] {
         HPEN p = CreatePen(PS_DASH, -5, RGB(1, 2, 3));
         LOGPEN lp{};
         GetObjectW(p, sizeof lp, &lp);
         DeleteObject(p);
         return Num(lp.lopnStyle) + " " + Num(lp.lopnWidth.x) + " " + Hex(lp.lopnColor);
       },
       "1 5 00030201"},
      {"CreatePen PS_NULL gives the stock null pen",
       [] { return Num(CreatePen(PS_NULL, 5, RGB(1, 2, 3)) == GetStockObject(NULL_PEN)); }, "1"},
      {"GetObject of a null pen (style, width, colour)",
       [] {
         LOGPEN lp{};
         GetObjectW(CreatePen(PS_NULL, 5, RGB(1, 2, 3)), sizeof lp, &lp);
         return Num(lp.lopnStyle) + " " + Num(lp.lopnWidth.x) + " " + Hex(lp.lopnColor);
       },
       "5 1 00000000"},
      {"GetCurrentObject OBJ_EXTPEN gives the selected pen",
       [] {
         Surface s(1, 1);
         HPEN p = CreatePen(PS_SOLID, 1, 0);
         SelectObject(s.dc, p);
         bool same = GetCurrentObject(s.dc, OBJ_EXTPEN) == p;
         SelectObject(s.dc, GetStockObject(BLACK_PEN));
         DeleteObject(p);
         return Num(same);
       },
       "1"},
      {"CreateHatchBrush 12 fails", [] { return Num(CreateHatchBrush(12, 0) != nullptr); }, "0"},
      {"CreateHatchBrush -1 fails", [] { return Num(CreateHatchBrush(-1, 0) != nullptr); }, "0"},
      {"a pattern brush names its bitmap and keeps its pattern after the bitmap is deleted",
       [] {
         Surface s(4, 1);
         const uint32_t pattern[2] = {0xFF000000u, 0xFFFFFFFFu};  // black, white
         HBITMAP pb = CreateBitmap(2, 1, 1, 32, pattern);
         HBRUSH br = CreatePatternBrush(pb);
         LOGBRUSH lb{};
         GetObjectW(br, sizeof lb, &lb);
         bool names = lb.lbStyle == BS_PATTERN && lb.lbHatch == reinterpret_cast<uintptr_t>(pb);
         DeleteObject(pb);
         RECT r{0, 0, 4, 1};
         FillRect(s.dc, &r, br);
         DeleteObject(br);
         return Num(names) + " " + s.Row(0);
       },
       "1 #.#."},
      {"SetGraphicsMode(GM_COMPATIBLE) keeps the world transform, which still maps",
       [] {
         Surface s(1, 1);
         SetGraphicsMode(s.dc, GM_ADVANCED);
         XFORM scale{2, 0, 0, 3, 1, 0};
         SetWorldTransform(s.dc, &scale);
         SetGraphicsMode(s.dc, GM_COMPATIBLE);
         XFORM got{};
         GetWorldTransform(s.dc, &got);
         POINT p{10, 10};
         LPtoDP(s.dc, &p, 1);
         return Num(int(got.eM11)) + " " + Num(p.x) + "," + Num(p.y);
       },
       "2 21,30"},
  };
  // Styles a plain pen cannot have are accepted and report solid; hatch numbers after the six
  // patterns make a solid brush of the colour.
  for (int style = 7; style <= 15; ++style)
    rows.push_back({"CreatePen style 7 to 15 reports PS_SOLID",
                    [style] {
                      HPEN p = CreatePen(style, 1, 0);
                      LOGPEN lp{99, {0, 0}, 0};
                      if (p) GetObjectW(p, sizeof lp, &lp);
                      DeleteObject(p);
                      return p ? Num(lp.lopnStyle) : "failed";
                    },
                    "0"});
  for (int hatch = 6; hatch <= 11; ++hatch)
    rows.push_back({"CreateHatchBrush 6 to 11: a solid brush (style, colour, hatch)",
                    [hatch] {
                      HBRUSH b = CreateHatchBrush(hatch, RGB(12, 34, 56));
                      LOGBRUSH lb{99, 0, 99};
                      if (b) GetObjectW(b, sizeof lb, &lb);
                      DeleteObject(b);
                      return b ? Num(lb.lbStyle) + " " + Hex(lb.lbColor) + " " + Num(lb.lbHatch) : "failed";
                    },
                    "0 0038220C 0"});
  RunRows(rows);
}

HFONT Font(const char16_t* face, int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// A value of the text metrics of a font on a memory context.
std::string Metric(const char16_t* face, int height, LONG TEXTMETRICW::*field) {
  Surface s(1, 1);
  HFONT f = Font(face, height);
  SelectObject(s.dc, f);
  TEXTMETRICW tm{};
  GetTextMetricsW(s.dc, &tm);
  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  return Num(tm.*field);
}

// The font's bounding box (head xMax - xMin) at 13 pixels to the em.
std::string BoundingBoxWidth(const char16_t* face) {
  LOGFONTW lf{};
  lf.lfHeight = -13;
  for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
  auto font = TFontInstance::Get(lf);
  const TFontFace& f = *font->Face();
  return Num((int64_t(f.Head.xMax - f.Head.xMin) * 13 * 2 + f.UnitsPerEm()) / (2 * f.UnitsPerEm()));
}

TEST(GdiConformance, Text) {
  std::vector<TRow> rows = {
      {"Liberation Sans lfHeight 14: cell height", [] { return Metric(u"Liberation Sans", 14, &TEXTMETRICW::tmHeight); },
       "14"},
      {"Liberation Sans lfHeight 71: cell height", [] { return Metric(u"Liberation Sans", 71, &TEXTMETRICW::tmHeight); },
       "70"},
      {"Liberation Mono lfHeight 21: cell height", [] { return Metric(u"Liberation Mono", 21, &TEXTMETRICW::tmHeight); },
       "20"},
      {"Liberation Sans lfHeight 15: cell height (exact)",
       [] { return Metric(u"Liberation Sans", 15, &TEXTMETRICW::tmHeight); }, "15"},
      {"tmMaxCharWidth is the bounding box, Liberation Sans -13",
       [] { return Metric(u"Liberation Sans", -13, &TEXTMETRICW::tmMaxCharWidth); },
       BoundingBoxWidth(u"Liberation Sans")},
      {"tmMaxCharWidth is the bounding box, Liberation Mono -13",
       [] { return Metric(u"Liberation Mono", -13, &TEXTMETRICW::tmMaxCharWidth); },
       BoundingBoxWidth(u"Liberation Mono")},
      {"GetTextExtentPoint32W of no characters",
       [] {
         Surface s(1, 1);
         SIZE sz{-1, -1};
         BOOL ok = GetTextExtentPoint32W(s.dc, u"abc", 0, &sz);
         return Num(ok) + " " + Num(sz.cx) + "x" + Num(sz.cy);
       },
       "1 0x0"},
      {"GetTextExtentExPointW of no characters",
       [] {
         Surface s(1, 1);
         SIZE sz{-1, -1};
         int fit = -1;
         BOOL ok = GetTextExtentExPointW(s.dc, u"abc", 0, 10, &fit, nullptr, &sz);
         return Num(ok) + " " + Num(fit) + " " + Num(sz.cx) + "x" + Num(sz.cy);
       },
       "1 0 0x0"},
      {"GetTextExtentExPointW with a negative maximum extent fits the whole string",
       [] {
         Surface s(1, 1);
         SIZE sz{};
         int fit = -1;
         GetTextExtentExPointW(s.dc, u"abcd", 4, -1, &fit, nullptr, &sz);
         return Num(fit);
       },
       "4"},
      {"GetTextExtentExPointW with a maximum extent of 0 fits nothing",
       [] {
         Surface s(1, 1);
         SIZE sz{};
         int fit = -1;
         GetTextExtentExPointW(s.dc, u"abcd", 4, 0, &fit, nullptr, &sz);
         return Num(fit);
       },
       "0"},
  };
  RunRows(rows);
}

}  // namespace
