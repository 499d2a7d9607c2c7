// The device-context graphic interface: glyph data, placement paths, clipping handles, canvases,
// the tiled alpha fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Classes.h"
#include "FontTypes.h"
#include "Graphics.h"
#include "Metafile.h"
#include "Printers.h"
#include "RVWinGrIn.h"
#include "SysUtils.h"
#include "ToolOutput.h"

namespace {

using IntVec = std::vector<Integer>;

// The array comes from the glyph data's own allocator because it is handed over to such an object
// and the tests do not free it. The allocator deals in Integers, which are as wide as the
// Cardinals stored here.
PCardinal Order(std::initializer_list<Cardinal> v) {
  auto* p = reinterpret_cast<PCardinal>(TCustomRVGlyphDXData::AllocBlock(Integer(v.size())));
  Integer i = 0;
  for (Cardinal c : v) p[i++] = c;
  return p;
}

// Like Order, for the array of advances.
PInteger DxArray(std::initializer_list<Integer> v) {
  PInteger p = TCustomRVGlyphDXData::AllocBlock(Integer(v.size()));
  Integer i = 0;
  for (Integer c : v) p[i++] = c;
  return p;
}

}  // namespace

TEST(RVWinGlyphDXData, OrderChecksAndReverseOrder) {
  struct Case {
    std::initializer_list<Cardinal> order;
    Integer length;
    // An order is good when it is a permutation of the run's positions: 1 lies outside a run of
    // one, and three zeros repeat a position, while a plain reversal passes.
    bool ok;
  } cases[] = {{{0}, 1, true}, {{1}, 1, false}, {{0, 0, 0}, 3, false}, {{2, 1, 0}, 3, true}};
  for (auto& k : cases) {
    TRVWinGlyphDXData d;
    d.POrder = Order(k.order);
    EXPECT_EQ(d.CheckOrder(k.length), k.ok);
  }
  TRVWinGlyphDXData none;
  // An empty run without an order array counts as in order.
  EXPECT_TRUE(none.CheckOrder(0));

  // Placement reports display positions past the run (one character shown as several glyphs):
  // they are left out instead of being written past the array.
  TRVWinGlyphDXData d;
  d.POrder = Order({4, 0, 7});
  // Eight advances, because the order above names positions up to 7.
  d.PDX = DxArray({5, 6, 7, 8, 9, 10, 11, 12});
  d.FillReverseOrder(3);
  // Of the three characters, the one at index 1 has a position inside the run, namely 0. So entry
  // 0 names character 1, and the other two entries stay without a character.
  EXPECT_EQ(d.POrderRev[0], 1u);
  EXPECT_EQ(d.POrderRev[1], Cardinal(-1));
  EXPECT_EQ(d.POrderRev[2], Cardinal(-1));
  d.FillCoordsBiDi(3);
  EXPECT_EQ(d.PXL[1], 0);
  // Character 1 is shown first and takes the first advance, so it spans 0 to 5.
  EXPECT_EQ(d.PXR[1], 5);
  EXPECT_EQ(d.PXL[0], -1);  // no display position of its own
  EXPECT_EQ(d.PXR[2], -1);

  TRVWinGlyphDXData l;
  // These are running right edges, not widths: character 1 spans 3 to 7 and character 2 spans 7 to
  // 12.
  l.PDX = DxArray({3, 7, 12});
  l.FillCoordsLTR(3);
  EXPECT_EQ(l.PXL[1], 3);
  EXPECT_EQ(l.PXR[2], 12);
  // Turns the right edges into widths in place, 12 - 7 = 5 for the last one. From here on the
  // array has to be read by FillCoordsLTR2, which adds the widths up again and arrives at the same
  // coordinates.
  l.MakeCharWidthsLTR(3);
  EXPECT_EQ(l.PDX[2], 5);
  l.FillCoordsLTR2(3);
  EXPECT_EQ(l.PXL[2], 7);
  EXPECT_EQ(l.PXR[2], 12);
}

namespace {

// A white 200 by 40 bitmap with a 13 pixel font for the plain interface. The canvas belongs to the
// bitmap, so c is good for as long as bmp is.
class WinGrInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bmp = std::make_unique<TBitmap>(200, 40);
    c = bmp->Canvas();
    c->Font()->SetName(u"Arial");
    c->Font()->SetHeight(-13);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 200, 40));
  }
  TRVWinGraphicInterface gi;
  std::unique_ptr<TBitmap> bmp;
  TCanvas* c = nullptr;
};

TEST_F(WinGrInTest, AdviceAndCounts) {
  EXPECT_TRUE(gi.DoesTextOutSupportSpacing(5, false));
  EXPECT_FALSE(gi.DoesTextOutSupportSpacing(5, true));
  EXPECT_FALSE(gi.PreferMaxFit(c, false, false, 100, 1));
  // The limit lies below a ratio of 6: 50 / 10 = 5 is accepted and 60 / 10 = 6 is not. A fit of 0
  // is accepted without a division.
  EXPECT_TRUE(gi.PreferMaxFit(c, false, true, 50, 10));
  EXPECT_FALSE(gi.PreferMaxFit(c, false, true, 60, 10));
  EXPECT_TRUE(gi.PreferMaxFit(c, false, true, 5, 0));
  const std::u16string s = u"a b";
  // The space counts like any other character.
  EXPECT_EQ(gi.GetExpandableCharCount(c, s.data(), 3, false, false), 3);
  EXPECT_EQ(gi.GetExpandableCharCount(c, s.data(), 0, false, false), 0);
  // A lam-alef ligature: one glyph for two characters, through placement.
  const std::u16string ar = u"\u0644\u0627";
  // The count is one or two, depending on whether the font joins the letters, so a lower bound is
  // checked.
  EXPECT_GE(gi.GetExpandableCharCount(c, ar.data(), 2, true, false), 1);
  TEXTMETRICW tm;
  EXPECT_TRUE(gi.GetTextMetrics(c, tm));
  // The font height was set as -13, which means the height without internal leading.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13);
  // Without a buffer the call answers the size needed, which exceeds the structure because the
  // font's names follow it.
  EXPECT_GT(gi.GetOutlineTextMetrics(c, 0, nullptr), sizeof(OUTLINETEXTMETRICW));
}

TEST_F(WinGrInTest, BidiGlyphDataWithCharacterExtra) {
  const std::u16string h = u"\u05D0\u05D1\u05D2";
  Integer plain = gi.TextSizeBasic(c, h.data(), 3, true).cx;
  gi.SetTextCharacterExtra(c, 2);
  // Two more pixels for each of the three letters.
  EXPECT_EQ(gi.TextSizeBasic(c, h.data(), 3, true).cx, plain + 6);
  std::unique_ptr<TCustomRVGlyphDXData> d(gi.GetGlyphDX(c, h.data(), 3, 0, 0, true, false, true, true, -1, -1));
  auto* w = dynamic_cast<TRVWinGlyphDXData*>(d.get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->nGlyphs, 3);
  EXPECT_NE(w->PGlyphs, nullptr);
  // The first letter in reading order ends at the right edge of the widened run.
  EXPECT_EQ(w->PXR[0], plain + 6);
  EXPECT_EQ(gi.GetTextCharacterExtra(c), 2);  // restored
  Integer cp[4];
  gi.GetCaretPositions(c, h.data(), 3, 0, 0, true, false, cp, -1, -1);
  // The extra is still in force here, so the carets include it.
  EXPECT_EQ(cp[0], plain + 6);
  EXPECT_EQ(cp[3], 0);
  gi.SetTextCharacterExtra(c, 0);
}

TEST_F(WinGrInTest, RunsShownAsMoreGlyphsThanCharacters) {
  // Thai SARA AM is shown as two glyphs: later characters get display positions past the run.
  const std::u16string s = u"\u0E01\u0E33 \u0E01\u0E33 \u0E01\u0E33";
  const Integer n = Integer(s.size());
  std::unique_ptr<TCustomRVGlyphDXData> d(gi.GetGlyphDX(c, s.data(), n, 0, 0, true, false, true, true, -1, -1));
  auto* w = dynamic_cast<TRVWinGlyphDXData*>(d.get());
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->nGlyphs, n);
  // Advances are counted by glyph here, so an array sized by the number of characters would be too
  // short.
  EXPECT_EQ(w->AdvanceCount(n), w->nGlyphs);
  Cardinal maxPos = 0;
  for (Integer i = 0; i < n; ++i) maxPos = std::max(maxPos, w->POrder[i]);
  // Makes sure the run does contain a character placed past its end, which is the case the carets
  // below are about.
  ASSERT_GE(maxPos, Cardinal(n));

  // Justified carets: the spacing goes only to characters with a display position in the run,
  // all of it, and never past the advances.
  IntVec plain(n + 1);
  gi.GetCaretPositions(c, s.data(), n, 0, 0, true, false, plain.data(), -1, -1);
  // The right edge of the line without justification.
  Integer right = *std::max_element(plain.begin(), plain.end());
  // 37 is prime, so sharing it out between several places leaves a remainder that must not get
  // lost; -5 narrows the line instead.
  for (auto [spaces, extra] : {std::pair{-100, 37}, {2, 37}, {-100, -5}}) {
    IntVec cp(n + 1);
    gi.GetCaretPositions(c, s.data(), n, spaces, extra, true, false, cp.data(), -1, -1);
    // Whatever the share of each place, the outermost caret moves by exactly the whole extra.
    EXPECT_EQ(*std::max_element(cp.begin(), cp.end()), right + extra) << spaces << " " << extra;
    for (Integer v : cp) EXPECT_GE(v, 0);
  }

}

TEST_F(WinGrInTest, ClipHandlesAndCanvases) {
  // A value other than 0, so that the call has to write its answer.
  NativeUInt r = 7;
  gi.GetClipRgn(c, r);
  EXPECT_EQ(r, 0u);
  gi.IntersectClipRectEx(c, 0, 0, 10, 10, r);
  // The call hands back the clipping that was in force before it, and there was none.
  EXPECT_EQ(r, 0u);
  NativeUInt cur = 0;
  gi.GetClipRgn(c, cur);
  EXPECT_NE(cur, 0u);
  gi.UnionClipRgn(c, 0);  // nothing
  NativeUInt same = 0;
  gi.GetClipRgn(c, same);
  // Every request returns a region of its own, so the contents are compared and not the handles.
  EXPECT_TRUE(EqualRgn(reinterpret_cast<HRGN>(cur), reinterpret_cast<HRGN>(same)));
  gi.FreeClipRgn(same);
  gi.IntersectClipRgn(c, 0);  // removes all clipping
  NativeUInt none = 9;
  gi.GetClipRgn(c, none);
  EXPECT_EQ(none, 0u);
  gi.RestoreClipRgn(c, cur);  // frees cur
  // cur was used up by the line above; this call puts a new region into it, which is then freed
  // once.
  gi.RemoveClipRgn(c, cur);
  EXPECT_NE(cur, 0u);
  gi.FreeClipRgn(cur);

  gi.SetGraphicsMode(c, true);
  // Doubles both directions and shifts by 5. A world transform needs the advanced mode, so the
  // mode is set first.
  XFORM xf{2, 0, 0, 2, 5, 0};
  gi.SetWorldTransform(c, xf);
  c->Font()->SetPixelsPerInch(120);
  // The canvas has to go back through the interface that made it, so the pointer gets that call as
  // its deleter.
  std::unique_ptr<TCanvas, std::function<void(TCanvas*)>> cc(gi.CreateCompatibleCanvas(c),
                                                             [this](TCanvas* x) { gi.DestroyCompatibleCanvas(x); });
  // A compatible canvas takes over the mode, the transform and the font resolution of its model,
  // all changed above so that a default would not pass.
  EXPECT_TRUE(gi.IsAdvancedGraphicsMode(cc.get()));
  XFORM got;
  gi.GetWorldTransform(cc.get(), got);
  EXPECT_FLOAT_EQ(got.eM11, 2);
  EXPECT_FLOAT_EQ(got.eDx, 5);
  EXPECT_EQ(cc->Font()->GetPixelsPerInch(), 120);
  // The canvas still holds the scaling set above, and the switch back has to succeed all the same.
  EXPECT_TRUE(gi.SetGraphicsMode(c, false));
  EXPECT_FALSE(gi.IsAdvancedGraphicsMode(c));

  TCanvas* printer = gi.CreatePrinterCanvas();
  ASSERT_NE(printer, nullptr);
  // Font sizes on a printer follow its vertical resolution.
  EXPECT_EQ(printer->Font()->GetPixelsPerInch(), gi.GetDeviceCaps(printer, LOGPIXELSY));
  gi.DestroyCompatibleCanvas(printer);
  EXPECT_TRUE(gi.PrinterSupportsCopies(1));
  EXPECT_FALSE(gi.PrinterSupportsCopies(2));  // the PDF-file printer makes one copy
}

TEST_F(WinGrInTest, AlphaFillCoversLargeRectanglesInTiles) {
  TBitmap big(2600, 320);
  TCanvas* bc = big.Canvas();
  bc->Brush()->SetColor(clWhite);
  bc->FillRect(TRect(0, 0, 2600, 320));
  // A rectangle of 2500 by 300 pixels, half transparent.
  gi.FillRectAlpha(bc, TRect(50, 10, 2550, 310), clBlack, 128);
  // Full tiles, the right strip and the bottom edge are blended alike.
  TColor in = bc->GetPixel(60, 20);
  EXPECT_NE(in, clWhite);
  EXPECT_NE(in, clBlack);
  // The first two points are neighbours at 1000 pixels from the left edge, where a seam between
  // tiles would show as a pixel blended twice or not at all.
  for (auto [x, y] : {std::pair{1049, 20}, {1050, 20}, {2049, 300}, {2549, 309}, {2100, 150}})
    EXPECT_EQ(bc->GetPixel(x, y), in) << x << "," << y;
  // The right and bottom edges are exclusive: column 2549 is filled and column 2550 is not.
  EXPECT_EQ(bc->GetPixel(2550, 150), clWhite);
  EXPECT_EQ(bc->GetPixel(49, 150), clWhite);
  EXPECT_EQ(bc->GetPixel(100, 310), clWhite);
  // Nothing for opacity 0 or no colour; opaque at 255.
  gi.FillRectAlpha(bc, TRect(0, 0, 10, 10), clBlack, 0);
  gi.FillRectAlpha(bc, TRect(0, 0, 10, 10), clNone, 200);
  EXPECT_EQ(bc->GetPixel(5, 5), clWhite);
  gi.FillRectAlpha(bc, TRect(0, 0, 10, 10), clBlack, 255);
  EXPECT_EQ(bc->GetPixel(5, 5), clBlack);
}

TEST_F(WinGrInTest, DiagonalBrushHatchesOnAnOpaqueBackground) {
  gi.SetDiagonalBrush(c, clYellow, clBlue, 0, 0);
  gi.FillRect(c, TRect(0, 0, 16, 16));
  int blue = 0, yellow = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      TColor p = c->GetPixel(x, y);
      // A comparison adds 0 or 1. Since the two counts must come to 16 * 16 = 256, no pixel has a
      // third colour or was left out.
      blue += p == clBlue;
      yellow += p == clYellow;
    }
  EXPECT_GT(blue, 0);
  // The lines are thinner than the gaps, so the background colour has to prevail.
  EXPECT_GT(yellow, blue);
  EXPECT_EQ(blue + yellow, 256);
}

// The clip sequence of painting a cell inside a saved state: a clip made, removed (kept) and
// freed; then, inside a saved state, a clip taken out, another made and the first added to it.
// Returns the clip box the canvas reports after the union.
TRect PaintClipSequence(TRVWinGraphicInterface& gi, TCanvas* c) {
  const TRect all(0, 0, 100, 10);
  gi.IntersectClipRect(c, 50, 0, 60, 10);
  // Reaches columns 50 to 59.
  gi.FillColorRect(c, all, clBlack);
  NativeUInt old = 0;
  gi.RemoveClipRgn(c, old);
  gi.FreeClipRgn(old);
  // The clip is gone, so this covers the whole row again and the black from above must not show in
  // the result.
  gi.FillColorRect(c, all, clWhite);
  Integer state = gi.SaveCanvasState(c);
  gi.IntersectClipRect(c, 0, 0, 10, 10);
  NativeUInt r = 0;
  // Takes the clip of columns 0 to 9 out of the canvas and keeps it in r for the union.
  gi.RemoveClipRgn(c, r);
  gi.IntersectClipRect(c, 70, 0, 80, 10);
  gi.UnionClipRgn(c, r);
  // The region is freed before the fill, so the canvas has to keep the union without depending on
  // r.
  gi.FreeClipRgn(r);
  // Read before the state is restored, since restoring drops the clip.
  TRect box = c->GetClipRect();
  gi.FillColorRect(c, all, clBlack);
  gi.RestoreCanvasState(c, state);
  return box;
}

std::string DarkColumns(TCanvas* c) {
  std::string row;
  // The drawing is black on white, so the red channel is enough to tell the two apart.
  for (int x = 0; x < 100; ++x) row += GetRValue(ColorToRGB(c->GetPixel(x, 5))) < 128 ? '#' : '.';
  return row;
}

// Columns 0 to 9 and 70 to 79 painted out of 100.
const std::string kUnionColumns = std::string(10, '#') + std::string(60, '.') + std::string(10, '#') + std::string(20, '.');
// The box encloses both parts, so it also covers the gap between them.
const TRect kUnionBox(0, 0, 80, 10);

}  // namespace

TEST(WinGrInClip, UnionInsideASavedStatePaintsTheUnionOnEveryCanvas) {
  TRVWinGraphicInterface gi;
  for (TPixelFormat pf : {pf24bit, pf32bit, pfDevice}) {
    TBitmap b(100, 10);
    b.SetPixelFormat(pf);
    TRect box = PaintClipSequence(gi, b.Canvas());
    EXPECT_EQ(DarkColumns(b.Canvas()), kUnionColumns) << "pixel format " << int(pf);
    EXPECT_EQ(box, kUnionBox) << "pixel format " << int(pf);
  }

  // Recorded, then played back onto a bitmap.
  TMetafile mf;
  mf.SetWidth(100);
  mf.SetHeight(10);
  TRect recordedBox;
  {
    // The inner block ends the canvas, and with it the recording, before the metafile is played.
    TMetafileCanvas canvas(&mf, nullptr);
    recordedBox = PaintClipSequence(gi, &canvas);
  }
  EXPECT_EQ(recordedBox, kUnionBox);
  TBitmap played(100, 10);
  played.SetPixelFormat(pf24bit);
  played.Canvas()->Draw(0, 0, &mf);
  EXPECT_EQ(DarkColumns(played.Canvas()), kUnionColumns) << "metafile played back";
}

TEST(WinGrInClip, UnionInsideASavedStatePaintsTheUnionOnThePrinter) {
  const char* tmp = std::getenv("TMPDIR");
  // The process number keeps test runs at the same time from sharing a file.
  const std::string file = std::string(tmp ? tmp : "/tmp") + "/zv_clip_union_" + std::to_string(::getpid()) + ".pdf";
  TRVWinGraphicInterface gi;
  TPrinter printer;
  printer.SetPrinterIndex(printer.Printers()->Count() - 1);
  printer.SetFileName(UTF8ToUnicode(file));
  // At 96 dots per inch one printer pixel becomes 4 by 4 pixels in the rendering at 384 below.
  printer.SetResolution(96);
  printer.BeginDoc();
  TRect box = PaintClipSequence(gi, printer.Canvas());
  printer.EndDoc();
  EXPECT_EQ(box, kUnionBox);
  // The page as pixels at four times the printer's resolution, without smoothing; each printer
  // pixel is read at its centre.
  const std::string cmd = "pdftoppm -r 384 -x 0 -y 0 -W 400 -H 40 -aa no -aaVector no -gray '" + file + "' 2>/dev/null";
  const std::string pgm = RunTool(cmd);
  std::remove(file.c_str());
  // An absent tool gives little or no output; a whole page needs 400 * 40 = 16000 bytes.
  if (pgm.size() < 16000) GTEST_SKIP() << "pdftoppm is not available to turn the page into pixels";
  const std::string pixels = pgm.substr(pgm.size() - 16000);  // 400 x 40 grey bytes after the header
  std::string row;
  // Row 22 is 5 * 4 + 2 and column 4 * x + 2, the middle of the block that stands for pixel (x,
  // 5), the same row DarkColumns reads.
  for (int x = 0; x < 100; ++x) row += static_cast<unsigned char>(pixels[22 * 400 + 4 * x + 2]) < 128 ? '#' : '.';
  EXPECT_EQ(row, kUnionColumns);
}
