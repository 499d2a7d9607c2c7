// Device contexts and text against the values Windows gives: one row per behaviour, the value
// Windows answers written in the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FontEngine.h"
#include "GdiText.h"
#include "Graphics.h"
#include "ScriptString.h"
#include "WinGdi.h"

namespace {

// Checks a GDI implementation against expected answers by turning drawing, clipping, object and
// text calls into short strings. A row pairs a function that produces such a string with the
// string expected; the two tests build lists of rows and hand them to RunRows, which calls the
// functions and compares. The drawing rows work on a Surface, a memory context whose pixels can be
// read and written beside the GDI calls, and the helpers before the tests hold sequences that
// several rows share. State is set up inside the row's own function, so a row does not rely on an
// earlier one having run.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}
// The 64-bit parameter takes int, LONG, UINT, BOOL and bool alike, so a truth value prints as "1"
// or "0" and can be joined with other numbers in one expected string.
std::string Num(int64_t v) { return std::to_string(v); }
std::string Box(const RECT& r) { return Num(r.left) + "," + Num(r.top) + "," + Num(r.right) + "," + Num(r.bottom); }

// A memory context over a 32-bit DIB section whose bytes the rows read and write directly.
struct Surface {
  // Owns the bitmap behind dc and bmp. Both handles are borrowed from it and are not released
  // here, so they must not be used after the Surface is gone. A temporary such as Surface(10,
  // 10).dc lasts until the end of the full expression, which is long enough for one call.
  TBitmap bitmap;
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  int W, H;
  Surface(int w, int h, uint32_t fill = 0xFFFFFFFFu, TPixelFormat pf = pf32bit) : W(w), H(h) {
    bitmap.SetPixelFormat(pf);
    bitmap.SetSize(w, h);
    dc = bitmap.Canvas()->GetHandle();
    bmp = bitmap.GetHandle();
    // The fill argument takes effect at 32 bits only, because the loop writes one 32-bit value per
    // pixel. A 24-bit surface 100 pixels wide has rows of 300 bytes, and the loop would write 400
    // for each of them. Rows that use other formats set their pixels through GDI calls.
    if (pf == pf32bit)
      for (int i = 0; i < w * h; ++i) Bits()[i] = fill;
  }
  // The rows of a DIB section follow each other, padded to 32 bits (none at 32 bits a pixel).
  uint32_t* Bits() {
    // The address is asked for again on each call. GetObjectW reports it for a DIB section; for a
    // device bitmap bmBits is null, as rows further down expect, so this accessor suits DIB
    // sections only.
    BITMAP b{};
    GetObjectW(bmp, sizeof b, &b);
    return static_cast<uint32_t*>(b.bmBits);
  }
  // Uses the width as the row stride, which holds only at 32 bits per pixel, and takes row 0 to be
  // the first in memory. For 24-bit surfaces the rows read with GetPixel instead.
  uint32_t At(int x, int y) { return Bits()[y * W + x]; }
  // Row y as '#' for painted (not the fill) and '.' for untouched pixels.
  std::string Row(int y, uint32_t fill = 0xFFFFFFFFu) {
    std::string s;
    // The comparison covers the whole 32-bit value, so the fourth byte counts: a pixel of
    // 0x00FFFFFF on the default fill 0xFFFFFFFF shows as '#', although both are white.
    for (int x = 0; x < W; ++x) s += At(x, y) == fill ? '.' : '#';
    return s;
  }
};

// The rectangle is larger than the surfaces this is used on, so the surface edge and the clip
// region alone decide which pixels change. That is what lets a row read the clip from the painted
// pixels.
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
// GetClipRgn copies into a region that must already exist, hence the empty one made first. It
// returns 1 only when a clip region is set, and other answers add the "no clip " prefix. Only the
// bounding box is printed, so a hole inside does not show: 100 x 10 without 10,2,20,5 still gives
// 0,0,100,10.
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
// The argument at indexes the target in memory order, y * 2 + x. A negative extent mirrors the
// blit: with x = 1 and w = -2 columns 1 and 0 are covered, in that order, and the same holds for
// y. Target pixel 0 therefore gets the last source pixel, 0x76543210, and pixel 1 gets 0xFEDCBA98.
std::string Stretch2x2(int x, int y, int w, int h, int sx, int sy, int sw, int sh, int at, int mode = COLORONCOLOR) {
  Surface src(2, 2), dst(2, 2, 0);
  for (int i = 0; i < 4; ++i) src.Bits()[i] = kSrc2x2[i];
  SetStretchBltMode(dst.dc, mode);
  if (!StretchBlt(dst.dc, x, y, w, h, src.dc, sx, sy, sw, sh, SRCCOPY)) return "failed";
  return Hex(dst.Bits()[at]);
}

// One pixel of target 0x12345678 after a blit of source 0x87654321 with the brush RGB(0x21,
// 0x43, 0x65) (pattern pixel 0x00214365) selected. Every operation works on whole 32-bit values,
// those without a source too.
std::string Rop(DWORD rop, COLORREF brush = RGB(0x21, 0x43, 0x65)) {
  Surface src(1, 1, 0x87654321u), dst(1, 1, 0x12345678u);
  HBRUSH br = CreateSolidBrush(brush);
  HGDIOBJ old = SelectObject(dst.dc, br);
  // With SRCAND, for example, 0x87654321 & 0x12345678 gives 02244220, and with PATINVERT
  // 0x00214365 ^ 0x12345678 gives 1215151D. The top byte of the second result is the target's own
  // 0x12, since the pattern has zero there.
  BOOL ok = BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, rop);
  // The brush has to leave the context before it is deleted, because GDI does not delete an object
  // that is still selected. The other rows that select a pen, brush, font or bitmap of their own
  // keep the same order.
  SelectObject(dst.dc, old);
  DeleteObject(br);
  return ok ? Hex(dst.At(0, 0)) : "failed";
}

// A W x 1 source of the pixels given, stretched onto a 4 x 1 target cleared to zero: the target.
std::string StretchRow(std::vector<uint32_t> source, int x, int w, int sx, int sw, int mode = COLORONCOLOR) {
  Surface src(int(source.size()), 1), dst(4, 1, 0);
  for (size_t i = 0; i < source.size(); ++i) src.Bits()[i] = source[i];
  SetStretchBltMode(dst.dc, mode);
  // Six pixels shrunk to four start at source pixels 0, 1, 3 and 4, so the groups are {0}, {1, 2},
  // {3} and {4, 5}. BLACKONWHITE ANDs a group: 0x000F0FF0 & 0x00FFFF0F gives 000F0F00. With x = 8
  // and w = -6 the blit covers columns 8 down to 3, two per source pixel, so of three pixels only
  // the last, 0x33, reaches column 3.
  if (!StretchBlt(dst.dc, x, 0, w, 1, src.dc, sx, 0, sw, 1, SRCCOPY)) return "failed";
  std::string s;
  // Target pixels the blit did not reach stay 00000000, so the string shows both where the blit
  // landed and what it wrote there.
  for (int i = 0; i < 4; ++i) s += (i ? " " : "") + Hex(dst.At(i, 0));
  return s;
}

// The clip sequence of painting inside a saved state, as the graphic interface makes it: a clip
// made, removed and freed; a clear; then, inside a saved state, a clip taken out, another made
// and the first added back; a fill of everything. The middle row: '#' where the fill landed.
std::string ClipUnionRow(HDC dc, int width) {
  auto fill = [&](COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{0, 0, width, 10};
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  IntersectClipRect(dc, 50, 0, 60, 10);
  fill(0);
  HRGN old = CreateRectRgn(0, 0, 0, 0);
  GetClipRgn(dc, old);
  SelectClipRgn(dc, nullptr);
  DeleteObject(old);
  // The clip is gone by now, so this has to clear the full width. Had the removal failed, only
  // columns 50 to 59 would be painted here and the rest would keep what the bitmap held before.
  fill(0xFFFFFF);
  int level = SaveDC(dc);
  IntersectClipRect(dc, 0, 0, 10, 10);
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  GetClipRgn(dc, saved);
  // Without this the next rectangle would be intersected with columns 0 to 9, giving an empty
  // clip. Taking the clip away first makes columns 70 to 79 a clip of their own, to which the
  // saved region is then added.
  SelectClipRgn(dc, nullptr);
  IntersectClipRect(dc, 70, 0, 80, 10);
  ExtSelectClipRgn(dc, saved, RGN_OR);
  DeleteObject(saved);
  RECT box{};
  // The box is taken while the union is in force. It bounds both parts, 0 to 10 and 70 to 80, so
  // it reads 0,0,80,10 although the columns between them are outside the clip.
  GetClipBox(dc, &box);
  fill(0);
  // Restoring comes before the pixels are read because GetPixel answers CLR_INVALID outside the
  // clip region. With the union still selected, paint that strayed outside it would read as '.'
  // and go unnoticed.
  RestoreDC(dc, level);
  std::string s = Box(box) + " ";
  for (int x = 0; x < width; ++x) s += GetPixel(dc, x, 5) == 0 ? '#' : '.';
  return s;
}

// An 8 x 8 block of 0x00FF8040 shrunk onto a 4 x 4 target: two of its pixels.
std::string ShrinkBlock(int mode) {
  // All pixels are equal, so merging them by AND or by OR must give back the same value. The zero
  // fourth byte is the point: code that took it for alpha would change the colour or the byte. Two
  // opposite corners of the target are reported.
  Surface src(8, 8, 0x00FF8040u), dst(4, 4, 0);
  SetStretchBltMode(dst.dc, mode);
  if (!StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 8, 8, SRCCOPY)) return "failed";
  return Hex(dst.At(0, 0)) + " " + Hex(dst.At(3, 3));
}

// Matches a surface 100 pixels wide: 10 painted columns, 60 untouched, 10 painted and 20
// untouched, preceded by the clip box.
const std::string kUnionRow =
    "0,0,80,10 " + std::string(10, '#') + std::string(60, '.') + std::string(10, '#') + std::string(20, '.');

// Where the Windows values of the rows come from.
const char* const kWineDibTests = "Wine's gdi32 DIB tests on 32-bit DIB sections, whose results were taken on Windows";
const char* const kWineBitmapTests = "Wine's gdi32 bitmap tests (StretchBlt, CreateBitmap, SelectObject, GetObject)";
const char* const kWineClipTests = "Wine's gdi32 clipping tests (GetClipRgn)";
const char* const kStretchDoc = "the StretchBlt documentation: the merging modes AND or OR the colour values of the eliminated pixels";
const char* const kClipDoc = "the ExtSelectClipRgn, SaveDC and RestoreDC documentation";

// Ours runs when RunRows reaches the row, while Windows is worked out as the list is built, even
// where it is computed rather than written out. What and From are not owned and point at string
// constants. From may be empty but not null, since RunRows reads its first character.
struct TRow {
  const char* What;
  std::function<std::string()> Ours;
  std::string Windows;
  const char* From = "";  // where the Windows value comes from
};

// EXPECT_EQ records a mismatch and goes on, so one run reports all the rows that differ. The
// source is added in brackets only when the row names one.
void RunRows(const std::vector<TRow>& rows) {
  for (const TRow& r : rows) EXPECT_EQ(r.Ours(), r.Windows) << r.What << (*r.From ? " (" : "") << r.From << (*r.From ? ")" : "");
}

// The list starts with rows written out one by one; loops then append rows for ranges of pen
// styles, hatch numbers and raster operations. Those must be added before the RunRows call at the
// end, or they would not be checked.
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
         // Taking the left half away from the surface leaves the single rectangle 50,0,100,10,
         // hence the result 2. The region given is copied into the context, so it can be deleted
         // straight afterwards without changing the clip.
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
         // The expected extents follow from the screen's size. 508 x 286 mm is 5080 x 2860 in
         // tenths of a millimetre for the window, and 1920 x 1080 pixels for the viewport. The
         // viewport's height is negative because y grows upwards in the metric modes.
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
         // In thousandths of an inch 508 mm is 20000, and 286 mm is 11259.8, which rounds to
         // 11260.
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
         // The EndPath before this closed the path, so another one would fail for want of an open
         // path. The second can succeed only because the saved state, path bracket included, has
         // come back.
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
         // PathToRegion uses up the path of the context, so the second conversion depends on
         // RestoreDC having returned it. Comparing the two regions shows that the same outline
         // came back and not merely some path.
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
         // The clip is set beforehand so that the failed call has something to damage: the row
         // expects the result 0 and the box 0,0,5,5 unchanged.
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
      // The operations without a source: the pattern pixel has a fourth byte of zero, and the
      // operation runs on the whole 32-bit value.
      {"BitBlt PATCOPY", [] { return Rop(PATCOPY); }, "00214365", kWineDibTests},
      {"BitBlt PATCOPY with RGB(0x78, 0x56, 0x34)", [] { return Rop(PATCOPY, RGB(0x78, 0x56, 0x34)); }, "00785634",
       kWineDibTests},
      {"BitBlt PATINVERT", [] { return Rop(PATINVERT); }, "1215151D", kWineDibTests},
      {"BitBlt DSTINVERT", [] { return Rop(DSTINVERT); }, "EDCBA987", kWineDibTests},
      {"BitBlt BLACKNESS", [] { return Rop(BLACKNESS); }, "00000000", kWineDibTests},
      {"BitBlt WHITENESS", [] { return Rop(WHITENESS); }, "FFFFFFFF", kWineDibTests},
      {"PatBlt DSTINVERT",
       [] {
         Surface s(1, 1, 0x12345678u);
         PatBlt(s.dc, 0, 0, 1, 1, DSTINVERT);
         return Hex(s.At(0, 0));
       },
       "EDCBA987", kWineDibTests},
      {"PatBlt PATCOPY onto a 24-bit DIB section",
       [] {
         Surface s(1, 1, 0, pf24bit);
         HBRUSH br = CreateSolidBrush(RGB(0x78, 0x56, 0x34));
         HGDIOBJ old = SelectObject(s.dc, br);
         PatBlt(s.dc, 0, 0, 1, 1, PATCOPY);
         SelectObject(s.dc, old);
         DeleteObject(br);
         // GetPixel returns a COLORREF, with red in the lowest byte, so RGB(0x78, 0x56, 0x34)
         // reads back as 00345678. The 32-bit rows read memory directly, where red is the third
         // byte, and so expect 00785634 for the same brush.
         return Hex(GetPixel(s.dc, 0, 0));
       },
       "00345678", kWineDibTests},
      {"BitBlt SRCAND onto a 24-bit DIB section (GetPixel)",
       [] {
         Surface src(3, 1, 0, pf24bit), dst(3, 1, 0, pf24bit);
         for (int x = 0; x < 3; ++x) {
           SetPixel(src.dc, x, 0, RGB(0x3C, 0xFF, 0x0F));
           SetPixel(dst.dc, x, 0, RGB(0xF0, 0x0F, 0xFF));
         }
         BitBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, SRCAND);
         // By channel, 0x3C & 0xF0 is 0x30, 0xFF & 0x0F is 0x0F and 0x0F & 0xFF is 0x0F, which as
         // a COLORREF is 000F0F30. The last pixel is checked too; it starts at byte 6 of the row,
         // off a 32-bit boundary.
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
      // Shrinking in the merging modes combines whole values: the fourth byte is no alpha.
      {"StretchBlt BLACKONWHITE of 8 x 8 of 0x00FF8040 onto 4 x 4", [] { return ShrinkBlock(BLACKONWHITE); },
       "00FF8040 00FF8040", kStretchDoc},
      {"StretchBlt WHITEONBLACK of 8 x 8 of 0x00FF8040 onto 4 x 4", [] { return ShrinkBlock(WHITEONBLACK); },
       "00FF8040 00FF8040", kStretchDoc},
      {"StretchBlt BLACKONWHITE merges the pixels after the one taken",
       [] { return StretchRow({0x00F0F0F0u, 0x000F0FF0u, 0x00FFFF0Fu, 0x00FF0FFFu, 0x0000FFFFu, 0x00F00F00u}, 0, 4, 0, 6,
                              BLACKONWHITE); },
       "00F0F0F0 000F0F00 00FF0FFF 00000F00", kStretchDoc},
      {"StretchBlt WHITEONBLACK merges the pixels after the one taken",
       [] { return StretchRow({0x00F00000u, 0x000F0000u, 0x00000F00u, 0x0000F000u, 0x000000F0u, 0x0000000Fu}, 0, 4, 0, 6,
                              WHITEONBLACK); },
       "00F00000 000F0F00 0000F000 000000FF", kStretchDoc},
      // Cutting a blit to the target changes neither where its pixels land nor which meet.
      {"StretchBlt BLACKONWHITE reaching left of the target merges as uncut",
       [] { return StretchRow({0x00F0F0F0u, 0x000F0FF0u, 0x00FFFF0Fu, 0x00FF0FFFu, 0x0000FFFFu, 0x00F00F00u}, -1, 4, 0, 6,
                              BLACKONWHITE); },
       "000F0F00 00FF0FFF 00000F00 00000000", kWineBitmapTests},
      {"StretchBlt mirrored, reaching left of the target",
       [] { return StretchRow({0x11u, 0x22u, 0x33u}, 1, -3, 0, 3); }, "00000022 00000011 00000000 00000000",
       kWineBitmapTests},
      {"StretchBlt mirrored and enlarged, reaching right of the target",
       [] { return StretchRow({0x11u, 0x22u, 0x33u}, 8, -6, 0, 3); }, "00000000 00000000 00000000 00000033",
       kWineBitmapTests},
      {"StretchBlt mirrored and shrunk, reaching left of the target",
       [] { return StretchRow({0x11u, 0x22u, 0x33u, 0x44u, 0x55u, 0x66u}, 1, -3, 0, 6); },
       "00000033 00000011 00000000 00000000", kWineBitmapTests},
      {"StretchBlt from a mirrored source, reaching right of the target",
       [] { return StretchRow({0x11u, 0x22u, 0x33u}, 2, 3, 2, -3); }, "00000000 00000000 00000033 00000022",
       kWineBitmapTests},

      // A union with a saved clip region is exactly the union, and the clip box says so, on
      // every kind of bitmap a memory context holds.
      {"ExtSelectClipRgn RGN_OR after SaveDC on a 32-bit DIB section: clip box and pixels painted",
       [] { return ClipUnionRow(Surface(100, 10).dc, 100); }, kUnionRow, kClipDoc},
      {"ExtSelectClipRgn RGN_OR after SaveDC on a 24-bit DIB section: clip box and pixels painted",
       [] { return ClipUnionRow(Surface(100, 10, 0, pf24bit).dc, 100); }, kUnionRow, kClipDoc},
      {"ExtSelectClipRgn RGN_OR after SaveDC on a device bitmap: clip box and pixels painted",
       [] {
         HDC screen = GetDC(nullptr), dc = CreateCompatibleDC(screen);
         // The bitmap is made for the screen and not for dc, because a new memory context holds a
         // monochrome bitmap and a bitmap compatible with it would be monochrome as well.
         HBITMAP b = CreateCompatibleBitmap(screen, 100, 10);
         ReleaseDC(nullptr, screen);
         HGDIOBJ old = SelectObject(dc, b);
         std::string row = ClipUnionRow(dc, 100);
         SelectObject(dc, old);
         DeleteObject(b);
         DeleteDC(dc);
         return row;
       },
       kUnionRow, kClipDoc},
      {"GetClipRgn(dc, NULL) without a clip", [] { return Num(GetClipRgn(Surface(4, 4).dc, nullptr)); }, "0",
       kWineClipTests},
      {"GetClipRgn(dc, NULL) with a clip",
       [] {
         Surface s(4, 4);
         IntersectClipRect(s.dc, 0, 0, 2, 2);
         // The expected answers differ by state even though no region is passed: -1 here, where
         // there is a clip to copy and nowhere to put it, but 0 when the context has no clip.
         return Num(GetClipRgn(s.dc, nullptr));
       },
       "-1", kWineClipTests},
      {"GetClipRgn(NULL, NULL)", [] { return Num(GetClipRgn(nullptr, nullptr)); }, "-1", kWineClipTests},
      {"GetClipRgn(dc, region) after the clip was removed",
       [] {
         Surface s(4, 4);
         IntersectClipRect(s.dc, 0, 0, 2, 2);
         SelectClipRgn(s.dc, nullptr);
         HRGN r = CreateRectRgn(0, 0, 1, 1);
         int got = GetClipRgn(s.dc, r);
         DeleteObject(r);
         return Num(got);
       },
       "0", kWineClipTests},

      // Bitmaps: no size is the stock bitmap; a device bitmap goes only into a context of its
      // depth (or is monochrome) and keeps its bits to itself.
      {"CreateBitmap and CreateCompatibleBitmap of no size give one stock bitmap",
       [] {
         HDC dc = CreateCompatibleDC(nullptr);
         HGDIOBJ held = GetCurrentObject(dc, OBJ_BITMAP);
         // One zero dimension is enough, and the depth asked for does not matter: b has only its
         // width zero and asks for 32 bits, c has only its height zero. All must equal the bitmap
         // a new memory context already holds.
         HBITMAP a = CreateBitmap(0, 0, 1, 1, nullptr), b = CreateBitmap(0, 5, 1, 32, nullptr),
                 c = CreateBitmap(7, 0, 0, 0, nullptr), d = CreateCompatibleBitmap(dc, 0, 0);
         bool same = a && a == b && a == c && a == d && a == held;
         DeleteObject(a);  // the stock bitmap stays
         BITMAP bm{};
         GetObjectW(a, sizeof bm, &bm);
         DeleteDC(dc);
         return Num(same) + " " + Num(bm.bmWidth) + "x" + Num(bm.bmHeight) + " " + Num(bm.bmBitsPixel) + " " +
                Num(bm.bmWidthBytes) + " " + Num(bm.bmBits != nullptr);
       },
       "1 1x1 1 2 0", kWineBitmapTests},
      {"SelectObject of device bitmaps of 1, 24 and 32 bits into a memory context of the 32-bit screen",
       [] {
         std::string s;
         for (UINT bpp : {1u, 24u, 32u}) {
           HDC dc = CreateCompatibleDC(nullptr);
           HBITMAP b = CreateBitmap(4, 4, 1, bpp, nullptr);
           HGDIOBJ old = SelectObject(dc, b);
           s += (s.empty() ? "" : " ") + Num(old != nullptr);
           // SelectObject returns null when it refuses the bitmap, as the 24-bit one is expected
           // to be. There is nothing to put back then; after a success the old bitmap must return
           // before b is deleted.
           if (old) SelectObject(dc, old);
           DeleteObject(b);
           DeleteDC(dc);
         }
         return s;
       },
       "1 0 1", kWineBitmapTests},
      {"GetObject of device bitmaps 3 pixels wide at 1, 24 and 32 bits: row bytes, bits",
       [] {
         std::string s;
         for (UINT bpp : {1u, 24u, 32u}) {
           HBITMAP b = CreateBitmap(3, 2, 1, bpp, nullptr);
           BITMAP bm{};
           GetObjectW(b, sizeof bm, &bm);
           // Rows of a device bitmap are padded to 16 bits: three pixels take 1 byte at 1 bit,
           // rounded up to 2; 9 bytes at 24 bits, rounded up to 10; and 12 at 32 bits.
           s += (s.empty() ? "" : " ") + Num(bm.bmWidthBytes) + "," + Num(bm.bmBits != nullptr);
           DeleteObject(b);
         }
         return s;
       },
       "2,0 10,0 12,0", kWineBitmapTests},
      {"GetObject of a 24-bit DIB section 3 pixels wide: row bytes, bits",
       [] {
         Surface s(3, 2, 0, pf24bit);
         BITMAP bm{};
         GetObjectW(s.bmp, sizeof bm, &bm);
         // A DIB section pads its rows to 32 bits, so the same 9 bytes become 12 here and not 10,
         // and its bits have an address.
         return Num(bm.bmWidthBytes) + "," + Num(bm.bmBits != nullptr);
       },
       "12,1", kWineBitmapTests},

      // Colours keep all 32 bits.
      {"SetBkColor keeps and returns 32 bits",
       [] {
         Surface s(1, 1);
         // The value has a nonzero top byte, which an implementation that keeps only red, green
         // and blue would lose. It is read back through the return value of the next call, which
         // is the previous colour.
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
         // The width loses its sign, -5 becoming 5, and RGB(1, 2, 3) prints as 00030201 because
         // red is the lowest byte.
         return Num(lp.lopnStyle) + " " + Num(lp.lopnWidth.x) + " " + Hex(lp.lopnColor);
       },
       "1 5 00030201"},
      {"CreatePen PS_NULL gives the stock null pen",
       [] { return Num(CreatePen(PS_NULL, 5, RGB(1, 2, 3)) == GetStockObject(NULL_PEN)); }, "1"},
      {"GetObject of a null pen (style, width, colour)",
       [] {
         LOGPEN lp{};
         // The pen is not deleted because CreatePen answers with the stock null pen for this
         // style. That is also why the width and colour passed in are ignored, giving 1 and 0.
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
         // A pattern brush reports the handle of the bitmap it was made from in lbHatch. The check
         // compares handle values only, and the fill after the deletion shows that the brush has
         // its own copy of the pixels.
         bool names = lb.lbStyle == BS_PATTERN && lb.lbHatch == reinterpret_cast<uintptr_t>(pb);
         DeleteObject(pb);
         RECT r{0, 0, 4, 1};
         FillRect(s.dc, &r, br);
         DeleteObject(br);
         // The two-pixel pattern repeats across four columns. Its white is 0xFFFFFFFF, equal to
         // the surface's fill, so it shows as '.' and the row reads "#.#.".
         return Num(names) + " " + s.Row(0);
       },
       "1 #.#."},
      {"SetGraphicsMode(GM_COMPATIBLE) keeps the world transform, which still maps",
       [] {
         Surface s(1, 1);
         // SetWorldTransform works only in the advanced mode, so the mode is switched on for
         // setting the transform and then back. The point (10, 10) maps to 10 * 2 + 1 = 21 and 10
         // * 3 = 30.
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
                      // The style starts at 99 because the expected answer is 0: if GetObjectW
                      // wrote nothing, a zeroed structure would pass for a solid pen.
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
                      // Style and hatch start at 99 for the same reason, as both are expected to
                      // be 0. RGB(12, 34, 56) is 0C, 22 and 38 in hex, hence 0038220C.
                      LOGBRUSH lb{99, 0, 99};
                      if (b) GetObjectW(b, sizeof lb, &lb);
                      DeleteObject(b);
                      return b ? Num(lb.lbStyle) + " " + Hex(lb.lbColor) + " " + Num(lb.lbHatch) : "failed";
                    },
                    "0 0038220C 0"});
  // Every ternary raster operation works bit by bit on the whole 32-bit values: result bit k is
  // bit (4 P + 2 S + D) of the operation's index, P, S and D being bit k of the pattern (the
  // fourth byte zero), the source and the destination.
  for (int code = 0; code < 256; ++code)
    rows.push_back({"BitBlt of every ternary raster operation on whole 32-bit values",
                    [code] { return Num(code) + " " + Rop(DWORD(code) << 16); },
                    [code] {
                      // Computed at once, since the lambda is called where it is written, from the
                      // same three values that Rop uses; changing them there means changing them
                      // here. The row's own side passes the operation's index in bits 16 to 23 of
                      // the raster code.
                      const uint32_t p = 0x00214365u, s = 0x87654321u, d = 0x12345678u;
                      uint32_t v = 0;
                      for (int k = 0; k < 32; ++k) {
                        // For code 204 (0xCC) bits 2, 3, 6 and 7 are set, which are the indexes
                        // where the source bit is 1, so the result is the source, 87654321. For
                        // 136 (0x88) only 3 and 7 are set, where source and destination are both
                        // 1, which is SRCAND.
                        const int index = int((p >> k) & 1) * 4 + int((s >> k) & 1) * 2 + int((d >> k) & 1);
                        v |= uint32_t((code >> index) & 1) << k;
                      }
                      return Num(code) + " " + Hex(v);
                    }(),
                    "the ternary raster operation codes of the GDI documentation"});
  RunRows(rows);
}

// A positive height asks for a cell height and a negative one for the em size. The name is cut to
// leave room for the terminating zero, which the zeroed structure supplies. The caller owns the
// font and must take it out of its context before deleting it.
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
  // A stock font replaces the one under test so that the latter can be deleted; the metrics have
  // been copied into tm by then.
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
  // Doubling the numerator and adding one em before dividing by two ems rounds to the nearest
  // pixel. A box 2000 units wide at 2048 units per em gives (52000 + 2048) / 4096 = 13, where
  // plain division of 26000 by 2048 would give 12.
  return Num((int64_t(f.Head.xMax - f.Head.xMin) * 13 * 2 + f.UnitsPerEm()) / (2 * f.UnitsPerEm()));
}

// Where an acute accent inks when "e" and its mark are drawn through a script string whose
// given widths add 20 pixels to the letter: "over its letter" when the mark's ink lies within
// the columns the letter alone inks.
std::string AcuteThroughScriptString() {
  Surface s(120, 50);
  HFONT f = Font(u"DejaVu Sans", -30);
  HGDIOBJ old = SelectObject(s.dc, f);
  SetBkMode(s.dc, TRANSPARENT);
  auto ink = [&](const std::u16string& text) {
    // Both texts are drawn on the same surface, so the ink of the first has to go before the
    // second is drawn.
    Fill(s.dc, RGB(255, 255, 255));
    const int n = int(text.size());
    std::vector<int> ext(n), dx(n);
    SIZE sz{};
    int fit = 0;
    GetTextExtentExPointW(s.dc, text.data(), n, 10000, &fit, ext.data(), &sz);
    // The extents are running totals, so the difference of neighbours is a character's own
    // advance. Extents of 18 and 18, a letter and a mark without width, give advances of 38 and 0
    // once the 20 pixels are added to the first.
    for (int i = 0; i < n; ++i) dx[i] = ext[i] - (i ? ext[i - 1] : 0) + (i == 0 ? 20 : 0);
    SCRIPT_STRING_ANALYSIS ssa = nullptr;
    ScriptStringAnalyse(s.dc, text.data(), n, 16, -1, SSA_GLYPHS, 0, nullptr, nullptr, dx.data(), nullptr, nullptr, &ssa);
    ScriptStringOut(ssa, 30, 5, 0, nullptr, 0, 0, FALSE);
    ScriptStringFree(&ssa);
    std::vector<bool> v(120 * 50);
    // The top byte is masked off because a brush fill leaves it zero while the surface starts with
    // 0xFF there; comparing whole values would count the background as ink.
    for (int i = 0; i < 120 * 50; ++i) v[i] = (s.Bits()[i] & 0xFFFFFF) != 0xFFFFFF;
    return v;
  };
  std::vector<bool> letter = ink(u"e"), both = ink(u"e\u0301");
  SelectObject(s.dc, old);
  DeleteObject(f);
  // The ranges start empty, with the minimum past the last column and the maximum at -1, so a
  // maximum still negative after the loop means no ink was found.
  int l0 = 120, l1 = -1, m0 = 120, m1 = -1;
  for (int i = 0; i < 120 * 50; ++i) {
    const int x = i % 120;
    if (letter[i]) l0 = std::min(l0, x), l1 = std::max(l1, x);
    // The mark's ink is what appears with the accent but not without it. This works because both
    // texts start at the same point, with the letter in the same place.
    if (both[i] && !letter[i]) m0 = std::min(m0, x), m1 = std::max(m1, x);
  }
  if (m1 < 0) return "no mark";
  // One pixel of slack on either side allows for the accent's edges. A mark placed after the
  // widened advance would lie about 20 pixels further right and be reported as beside the letter.
  return m0 >= l0 - 1 && m1 <= l1 + 1 ? "over its letter" : "beside its letter";
}

// The expected bounding box widths are computed from the font's own tables while this list is
// built, so those rows compare two ways through the font code and hold no fixed number.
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
         // Starting at -1 shows that the call writes the size even with no characters to measure;
         // with zeros the row would pass if nothing were written.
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
         // A negative maximum stands for no limit, so all four characters fit, while the next
         // row's maximum of 0 leaves room for none. The null argument means the running widths are
         // not wanted.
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
      {"ScriptStringOut with widened advances: a combining mark", [] { return AcuteThroughScriptString(); },
       "over its letter", "the ScriptStringAnalyse documentation: given widths are logical widths, and marks are "
       "placed by their offsets from their base glyph"},
  };
  RunRows(rows);
}

}  // namespace
