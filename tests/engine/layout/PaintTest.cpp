// Painting formatted documents: properties of the pixels (ink where the text is, the colours of the
// selection and of backgrounds, marks and misspellings where they belong, a repaint of a band
// equal to a full paint) and the rules of the passes, read from items that record how they were
// asked to paint.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "RVBack.h"
#include "RVDataRootProps.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVNonTextItem.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleValues.h"
#include "RVWordPaint.h"
#include "WinGdi.h"

namespace {

// White has equal bytes, so it reads the same in either byte order.
constexpr Cardinal kWhite = 0xFFFFFF;

// The colour of a pixel of a 32-bit bitmap as ColorToRGB gives colours (0xBBGGRR).
Cardinal Pixel(TBitmap& bmp, Integer x, Integer y) {
  // The bitmap stores 0xRRGGBB, so the outer bytes are swapped: red is stored as 0xFF0000 and
  // returned as 0x0000FF. Bitmaps must be pf32bit, or the index x lands on the wrong bytes.
  const uint32_t v = static_cast<const uint32_t*>(bmp.ScanLine(y))[x];
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Pixels of the rectangle that are not white, or not of Color when given.
Integer CountPixels(TBitmap& bmp, const TRect& r, Cardinal color, bool equal) {
  Integer n = 0;
  // The rectangle is cut to the bitmap, so callers may pass boxes that reach outside it. An empty
  // or wholly outside rectangle counts 0, which lets a check for "no ink" pass without looking at
  // a pixel.
  for (Integer y = std::max<Integer>(r.Top, 0); y < std::min<Integer>(r.Bottom, bmp.GetHeight()); ++y)
    for (Integer x = std::max<Integer>(r.Left, 0); x < std::min<Integer>(r.Right, bmp.GetWidth()); ++x)
      if ((Pixel(bmp, x, y) == color) == equal) ++n;
  return n;
}
// Anything that is not white counts as ink, so backgrounds and selection colours do too.
Integer Ink(TBitmap& bmp, const TRect& r) { return CountPixels(bmp, r, kWhite, false); }

// The first differing pixel of two bitmaps, A's region at (ax, ay) against all of B.
std::string Difference(TBitmap& a, Integer ax, Integer ay, TBitmap& b) {
  Integer left = -1, top = -1, right = -1, bottom = -1, count = 0;
  // B sets the size of the comparison, so A must reach at least B's width and height beyond (ax,
  // ay).
  for (Integer y = 0; y < b.GetHeight(); ++y)
    for (Integer x = 0; x < b.GetWidth(); ++x)
      if (Pixel(a, ax + x, ay + y) != Pixel(b, x, y)) {
        if (count++ == 0) left = right = x, top = bottom = y;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // An empty string means equal. Tests compare the result with "", so a failure prints the number
  // of differing pixels and the box around them.
  if (count == 0) return {};
  return std::to_string(count) + " pixels differ in (" + std::to_string(left) + ", " + std::to_string(top) + ") - (" +
         std::to_string(right) + ", " + std::to_string(bottom) + ")";
}

// An object that records how painting asked it to paint itself.
class TPaintProbe : public TRVNonTextItemInfo {
 public:
  TPaintProbe(TCustomRVData* data, bool placeholder = false) : TRVNonTextItemInfo(data), Placeholder(placeholder) {
    StyleNo = -100;
  }
  Integer GetWidth(TRVStyle*, Integer) override { return 20; }
  Integer GetHeight(TRVStyle*, Integer) override { return 16; }
  bool GetBoolValue(TRVItemBoolProperty p) const override {
    return (p == rvbpPlaceholder && Placeholder) || TRVNonTextItemInfo::GetBoolValue(p);
  }
  // Answering no for rvbpPrintToBMP makes print mode call Paint as well, so Calls records both
  // screen and paper.
  bool GetBoolValueEx(TRVItemBoolPropertyEx p, TRVStyle* s) const override {
    return p != rvbpPrintToBMP && TRVNonTextItemInfo::GetBoolValueEx(p, s);
  }
  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo*, TCustomRVData*,
             bool) override {
    // The state is kept before drawing. The filled box has the same 20 by 16 as GetWidth and
    // GetHeight, so the ink matches the item's place in the layout.
    Calls.push_back(State);
    Canvas->Brush()->SetColor(clBlue);
    Canvas->FillRect(Bounds(X, Y, 20, 16));
  }
  bool Placeholder;
  // One entry is added for each call of Paint. Tests that count calls clear it between paints.
  std::vector<TRVItemDrawStates> Calls;
};

class PaintTest : public ::testing::Test {
 protected:
  PaintTest() : doc(&style) {
    style.SetFontQuality(fqNonAntialiased);
    doc.ClientWidth = 300;
    doc.ClientHeight = 160;
  }

  // An empty Clip stands for the whole window. The defaults are those of a screen paint with word
  // painters on.
  struct TPaintArgs {
    TRect Clip;
    bool StrictTop = false, StrictBottom = false, PrintMode = false, WordPainters = true;
  };

  std::unique_ptr<TBitmap> Paint() { return Paint(TPaintArgs()); }
  // The bitmap is as large as the clip, and the clip's top left corner is painted at (0, 0). A
  // pixel at window row y is therefore at row y - Clip.Top of the result.
  std::unique_ptr<TBitmap> Paint(const TPaintArgs& a) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf32bit);
    // Just the bitmap's size uses the replacement area; PaintTo still gets the empty rectangle as
    // it was passed.
    const TRect area = a.Clip == TRect() ? TRect(0, 0, doc.ClientWidth, doc.ClientHeight) : a.Clip;
    bmp->SetSize(area.Width(), area.Height());
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(TRect(0, 0, area.Width(), area.Height()));
    doc.PaintTo(bmp->Canvas(), a.Clip, a.StrictTop, a.StrictBottom, false, a.PrintMode, a.WordPainters, 0, 0, 0,
                doc.DrawItems.Count() - 1, nullptr, nullptr, false);
    return bmp;
  }

  TPaintProbe* AddProbe(bool newPara, bool placeholder = false) {
    auto item = std::make_unique<TPaintProbe>(&doc, placeholder);
    // The pointer is taken before the item moves into the document, which owns it from then on. It
    // is valid only as long as the document keeps the item.
    TPaintProbe* p = item.get();
    if (!newPara) item->SetSameAsPrev(true);
    doc.AddItemAsIs(u"", std::move(item));
    return p;
  }

  // The width of a text in text style StyleNo.
  Integer TextWidth(const std::u16string& s, Integer styleNo = 0) {
    // The width is measured on a canvas with the same text style applied, at 96 pixels per inch,
    // so that expected positions agree with where painting puts the characters.
    TBitmap b;
    style.ApplyStyle(b.Canvas(), styleNo, rvbdUnspecified, true, false, nullptr, false, false, false, nullptr, 96);
    return b.Canvas()->TextWidth(s);
  }

  // Gives the draw item in window coordinates: the vertical scroll is taken off and no horizontal
  // one is considered. The document must be formatted, as d indexes its draw items.
  TRect Box(Integer d) {
    const TRVDrawLineInfo* di = doc.DrawItems[d];
    return Bounds(di->Left, di->Top - doc.VOffs, di->Width, di->Height);
  }

  // The style is declared before the document that points to it, so it is constructed first and
  // destroyed last.
  TRVStyle style;
  TTestFormattedData doc;

 public:
  // HandMark is a free function and can't reach the protected members, so it gets the style
  // through this.
  TRVStyle& Style() { return style; }
};

TEST(WordPaint, ZigZagPoints) {
  std::vector<TPoint> pts;
  RVGetMisspellZigZag(TRect(10, 0, 20, 10), pts);
  // Points step by 2 pixels and alternate between bottom - 2 and bottom. The last one is moved to
  // the right edge, hence 16 is followed by 20 and not by 18.
  EXPECT_EQ(pts, (std::vector<TPoint>{{10, 8}, {12, 10}, {14, 8}, {16, 10}, {20, 8}}));
  // A width of 1 leaves no room for a step. The vector still holds the five points of the first
  // call, so this also checks that it is cleared.
  RVGetMisspellZigZag(TRect(10, 0, 11, 10), pts);
  EXPECT_TRUE(pts.empty());
  // At 2 pixels a step 3000 pixels would need about 1500 points, but the number stops at 1024.
  // Point 1022 is still on the grid (2 * 1022 = 2044, even, so the upper row), and the last is
  // stretched to the right edge.
  RVGetMisspellZigZag(TRect(0, 0, 3000, 10), pts);
  ASSERT_EQ(pts.size(), 1024u);
  EXPECT_EQ(pts.back(), TPoint(3000, 10));
  EXPECT_EQ(pts[1022], TPoint(2044, 8));
}

TEST_F(PaintTest, InkLiesInsideTheDrawItemsAndEveryRunHasSome) {
  const Integer big = style.AddTextStyle();
  style.TextStyles()->GetItem(big)->SetSize(16);
  style.TextStyles()->GetItem(big)->SetColor(clRed);
  doc.AddNL(u"Paint the first paragraph,", 0, 0);
  doc.AddNL(u" larger and red", big, -1);
  doc.AddNL(u"and a second one that wraps over more than one line of the control", 0, 0);
  doc.FormatNow();
  auto bmp = Paint();
  // Outside every box, nothing (a pixel of slack for glyphs that reach beyond their advance).
  for (Integer y = 0; y < bmp->GetHeight(); ++y)
    for (Integer x = 0; x < bmp->GetWidth(); ++x) {
      if (Pixel(*bmp, x, y) == kWhite) continue;
      bool inside = false;
      for (Integer d = 0; d < doc.DrawItems.Count() && !inside; ++d) {
        TRect r = Box(d);
        // Only the sides are widened; ink above or below a box still fails.
        r.Inflate(1, 0);
        inside = r.Contains(TPoint(x, y));
      }
      // The assertion ends the test at the first stray pixel, where an expectation could report
      // thousands.
      ASSERT_TRUE(inside) << x << ", " << y;
    }
  for (Integer d = 0; d < doc.DrawItems.Count(); ++d) EXPECT_GT(Ink(*bmp, Box(d)), 0) << d;
  // The red style paints red.
  EXPECT_GT(CountPixels(*bmp, Box(1), ColorToRGB(clRed), true), 0);
  // Draw items 0 and 1 stand for items 0 and 1 only while the first text fits on one line of the
  // 300 pixel window.
  EXPECT_EQ(CountPixels(*bmp, Box(0), ColorToRGB(clRed), true), 0);
}

// A repaint of a band of the window gives the pixels that a full paint gives there, for documents
// with styles, backgrounds, borders, a selection, marks and special characters, scrolled.
TEST_F(PaintTest, RepaintOfABandEqualsTheFullPaint) {
  // A fixed seed gives the same documents on every run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (Integer s = 0; s < 4; ++s) {
    TFontInfo* f = style.TextStyles()->Add();
    // The sizes are 8, 12, 16 and 20 points, so lines of mixed height occur and a band often cuts
    // through tall text.
    f->SetSize(8 + 4 * s);
    f->SetColor(s % 2 ? clNavy : clMaroon);
    if (s == 2) f->SetBackColor(clYellow);
  }
  for (Integer p = 0; p < 4; ++p) {
    TParaInfo* para = style.ParaStyles()->Add();
    if (p == 3) {
      para->Background()->SetColor(clFuchsia);
      // A partly transparent colour shows when it is blended twice over the same pixels, which an
      // opaque one would hide.
      para->Background()->SetOpacity(40000);
    }
    if (p == 0) {
      para->Background()->SetColor(clAqua);
      para->SetOutlineLevel(2);
      para->SetBiDiMode(rvbdLeftToRight);
    }
    if (p == 1) {
      para->Border()->SetStyle(rvbSingle);
      para->Border()->SetColor(clGreen);
      para->SetLeftIndent(20);
    }
    if (p == 2) para->SetAlignment(rvaCenter);
  }
  const std::u16string words[] = {u"alpha", u"beta", u"gamma", u"delta", u"teh", u"epsilon", u"zeta"};
  // The settings change at different rates: special characters and wrap spaces in odd rounds, line
  // selection in rounds 2 and 5, the three kinds of text background in turn, and print mode in
  // rounds 4 and 5.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    doc.Clear();
    doc.Options = TRVOptions();
    if (round % 2) doc.Options.Include(rvoShowSpecialCharacters);
    style.SetSelectionStyle(round % 3 == 2 ? rvssLines : rvssItems);
    style.SetTextBackgroundKind(static_cast<TRVTextBackgroundKind>(round % 3));
    RVShowWrapSpace = round % 2 == 1;
    TPaintArgs mode;
    mode.PrintMode = round >= 4;
    for (int i = 0; i < 30; ++i) {
      std::u16string text;
      // The count is drawn once, from 1 to 6. Every word brings a space, so the shortest text,
      // "teh ", has four characters.
      for (int w = 1 + rng() % 6; w > 0; --w) text += words[rng() % std::size(words)] + u" ";
      doc.AddNL(text, rng() % style.TextStyles()->Count(), rng() % 3 == 0 ? -1 : rng() % style.ParaStyles()->Count());
      // Four characters from offset 1 fit even the shortest text.
      if (rng() % 4 == 0) doc.GetItem(doc.ItemCount() - 1)->AddMisspelling(1, 4);
    }
    doc.FormatNow();
    // The lower limit of 1 keeps the divisor from being zero or negative when the document is no
    // taller than the window; the offset is then 0.
    doc.VOffs = rng() % std::max<Integer>(doc.DocumentHeight - doc.ClientHeight, 1);
    const Integer a = rng() % doc.ItemCount(), b = rng() % doc.ItemCount();
    // The items are put in order, so the selection never ends before it starts. If both are the
    // same item, offsets 2 and 3 select one character.
    doc.SetSelectionBounds(std::min(a, b), 2, std::max(a, b), 3);
    auto full = Paint(mode);
    // Painting must not change what the next paint shows. If it did, the band checks below would
    // fail for a reason that has nothing to do with bands.
    EXPECT_EQ(Difference(*full, 0, 0, *Paint(mode)), "") << "two paints differ";
    for (int band = 0; band < 5; ++band) {
      // With a height of 160 top lies in 0 to 158 and bottom in top + 1 to 160, so a band has at
      // least one row and stays within the window.
      const Integer top = rng() % (doc.ClientHeight - 1);
      const Integer bottom = top + 1 + rng() % (doc.ClientHeight - top);
      TPaintArgs args = mode;
      args.Clip = TRect(0, top, doc.ClientWidth, bottom);
      auto part = Paint(args);
      EXPECT_EQ(Difference(*full, 0, top, *part), "") << "band " << top << " - " << bottom;
    }
  }
  // The flag is global and would carry over into later tests.
  RVShowWrapSpace = false;
}

TEST_F(PaintTest, PartialSelectionDrawsTheSelectedCharactersInTheSelectionColours) {
  doc.AddNL(u"abc defgh ijk", 0, 0);
  doc.AddNL(u"next", 0, 0);
  doc.FormatNow();
  const Cardinal sel = ColorToRGB(style.SelColor()), selText = ColorToRGB(style.SelTextColor());
  const TRect line = Box(0);
  // Item offsets 5..9 select "defg" (the draw item starts at offset 1).
  doc.SetSelectionBounds(0, 5, 0, 9);
  auto bmp = Paint();
  // Offset 5 lies before "d" and offset 9 before "h", so the selected part spans from the width of
  // "abc " to the width of "abc defg".
  const Integer x0 = line.Left + TextWidth(u"abc "), x1 = line.Left + TextWidth(u"abc defg");
  // The samples are taken one row below the top of the line, where the background shows above the
  // letters, and a pixel or two off the edges to allow for rounding.
  EXPECT_EQ(Pixel(*bmp, x0 + 1, line.Top + 1), sel);
  EXPECT_EQ(Pixel(*bmp, x1 - 2, line.Top + 1), sel);
  EXPECT_EQ(Pixel(*bmp, x0 - 2, line.Top + 1), kWhite);
  EXPECT_EQ(Pixel(*bmp, x1 + 1, line.Top + 1), kWhite);
  // Inside the selection the letters take the selected text colour, outside they stay black.
  EXPECT_GT(CountPixels(*bmp, TRect(x0, line.Top, x1, line.Bottom), selText, true), 0);
  EXPECT_EQ(CountPixels(*bmp, TRect(line.Left, line.Top, x0 - 1, line.Bottom), sel, true), 0);
  // Colour 0 is black, the colour of the unselected letters.
  EXPECT_GT(CountPixels(*bmp, TRect(line.Left, line.Top, x0 - 1, line.Bottom), 0, true), 0);
  EXPECT_GT(CountPixels(*bmp, TRect(x1 + 1, line.Top, line.Right, line.Bottom), 0, true), 0);
  // A selection that ends at offset 1 of the next item selects nothing of it.
  doc.SetSelectionBounds(0, 12, 1, 1);
  bmp = Paint();
  EXPECT_GT(CountPixels(*bmp, Box(0), sel, true), 0);
  EXPECT_EQ(CountPixels(*bmp, Box(1), sel, true), 0);
  // A whole draw item selected is drawn selected throughout.
  doc.SetSelectionBounds(0, 1, 1, 5);
  bmp = Paint();
  // Right is the first column outside the box, so Right - 1 is the last one inside.
  EXPECT_EQ(Pixel(*bmp, Box(1).Right - 1, Box(1).Top + 1), sel);
}

TEST_F(PaintTest, ObjectsAreSelectedByTheirOffsets) {
  doc.AddNL(u"text", 0, 0);
  TPaintProbe* probe = AddProbe(false);
  doc.AddNL(u"more", 0, -1);
  doc.FormatNow();
  // An object has offset 0 before it and 1 behind it, and counts as selected when the bounds
  // enclose both. {0, 2, 1, 1} runs from inside "text" to behind the object and selects it, while
  // {0, 1, 1, 0} stops in front of it.
  const struct {
    Integer StartItem, StartOffs, EndItem, EndOffs;
    bool Selected;
  } cases[] = {
      {0, 1, 1, 0, false},  // ends before the object
      {1, 1, 2, 3, false},  // starts after it
      {0, 2, 1, 1, true},   {1, 0, 1, 1, true}, {0, 1, 2, 2, true},
  };
  for (const auto& c : cases) {
    doc.SetSelectionBounds(c.StartItem, c.StartOffs, c.EndItem, c.EndOffs);
    probe->Calls.clear();
    Paint();
    // Exactly one call is required, and the assertion guards the access to Calls[0] below.
    ASSERT_EQ(probe->Calls.size(), 1u);
    EXPECT_EQ(probe->Calls[0].Contains(rvidsSelected), c.Selected)
        << c.StartItem << ":" << c.StartOffs << " - " << c.EndItem << ":" << c.EndOffs;
  }
}

TEST_F(PaintTest, PrintModeLeavesOutWhatBelongsToTheScreen) {
  doc.Options.Include(rvoShowCheckpoints);
  doc.Options.Include(rvoShowSpecialCharacters);
  style.SetCheckpointColor(clLime);
  doc.AddNL(u"one teh two", 0, 0);
  // Characters 5 to 7 of "one teh two" are "teh".
  doc.GetItem(0)->AddMisspelling(5, 3);
  doc.AddCheckpoint(u"mark", false, {});
  TPaintProbe* shown = AddProbe(true, true);
  TPaintProbe* object = AddProbe(false);
  doc.FormatNow();
  // The checkpoint takes no item number: the placeholder is item 1 and the plain object item 2, so
  // the selection ends behind the object.
  doc.SetSelectionBounds(0, 1, 2, 1);
  const Cardinal sel = ColorToRGB(style.SelColor()), red = ColorToRGB(clRed), lime = ColorToRGB(clLime);
  const TRect all(0, 0, doc.ClientWidth, doc.ClientHeight);

  auto screen = Paint();
  EXPECT_GT(CountPixels(*screen, all, sel, true), 0);
  EXPECT_GT(CountPixels(*screen, all, red, true), 0);
  EXPECT_GT(CountPixels(*screen, all, lime, true), 0);
  ASSERT_EQ(shown->Calls.size(), 1u);  // placeholders show while special characters are shown
  EXPECT_TRUE(object->Calls.back().Contains(rvidsSelected));
  EXPECT_TRUE(object->Calls.back().Contains(rvidsShowSpecialCharacters));

  // Cleared so that an empty list after the next paint proves that the placeholder was skipped on
  // paper. For the object the last entry is enough.
  shown->Calls.clear();
  TPaintArgs print;
  print.PrintMode = true;
  auto paper = Paint(print);
  EXPECT_EQ(CountPixels(*paper, all, sel, true), 0);
  EXPECT_EQ(CountPixels(*paper, all, red, true), 0);
  EXPECT_EQ(CountPixels(*paper, all, lime, true), 0);
  EXPECT_TRUE(shown->Calls.empty());
  EXPECT_FALSE(object->Calls.back().Contains(rvidsSelected));
  EXPECT_TRUE(object->Calls.back().Contains(rvidsPrint));
  EXPECT_FALSE(object->Calls.back().Contains(rvidsShowSpecialCharacters));
  // Special characters on paper only when asked for.
  RVSpecialCharactersInPrint = true;
  Paint(print);
  EXPECT_TRUE(object->Calls.back().Contains(rvidsShowSpecialCharacters));
  // Set back at once, because this global would affect the paints of other tests.
  RVSpecialCharactersInPrint = false;
  // Without special characters a placeholder shows only as the active item.
  doc.Options.Exclude(rvoShowSpecialCharacters);
  Paint();
  EXPECT_TRUE(shown->Calls.empty());
  doc.EditPointerState().ActiveItem = shown;
  Paint();
  ASSERT_EQ(shown->Calls.size(), 1u);
  EXPECT_TRUE(shown->Calls[0].Contains(rvidsCurrent));
  // The state holds a bare pointer to the item, so it is reset before the document is torn down.
  doc.EditPointerState().ActiveItem = nullptr;
}

// An object that prints itself into a bitmap on paper, and tells which part it was given.
class TBitmapProbe : public TPaintProbe {
 public:
  using TPaintProbe::TPaintProbe;
  Integer GetImageWidth(TRVStyle*, Integer) override { return 20; }
  Integer GetImageHeight(TRVStyle*, Integer) override { return 16; }
  // Calls the grandparent on purpose: TPaintProbe answers no for rvbpPrintToBMP, which would keep
  // PrintToBitmap from being used.
  bool GetBoolValueEx(TRVItemBoolPropertyEx p, TRVStyle* s) const override {
    return p == rvbpPrintToBMP || TRVNonTextItemInfo::GetBoolValueEx(p, s);
  }
  // The clip of the canvas is recorded in the object's own coordinates, with (0, 0) at its top
  // left corner. The whole object is filled all the same, so it is the caller's clip that limits
  // what reaches the page.
  bool PrintToBitmap(TCanvas* Bkgnd, bool, TCustomRVData*, Integer, TRVMultiDrawItemPart*, TRVColorMode) override {
    Parts.push_back(Bkgnd->GetClipRect());
    Bkgnd->Brush()->SetColor(clBlue);
    Bkgnd->FillRect(TRect(0, 0, 20, 16));
    return true;
  }
  std::vector<TRect> Parts;
};

TEST_F(PaintTest, ItemsPrintedIntoBitmapsComposeOnlyTheirPartInTheClip) {
  doc.AddNL(u"before", 0, 0);
  auto item = std::make_unique<TBitmapProbe>(&doc);
  TBitmapProbe* probe = item.get();
  doc.AddItemAsIs(u"", std::move(item));
  doc.FormatNow();
  const TRVDrawLineInfo* d = doc.DrawItems[1];
  TPaintArgs print;
  print.PrintMode = true;
  auto full = Paint(print);
  ASSERT_EQ(probe->Parts.size(), 1u);
  EXPECT_EQ(probe->Parts[0], TRect(0, 0, 20, 16));
  // All 320 pixels must be blue, so a row or column lost in composing is noticed.
  EXPECT_EQ(CountPixels(*full, Bounds(d->Left, d->Top, 20, 16), ColorToRGB(clBlue), true), 20 * 16);
  // A band through the middle of the object: only that part is composed, at its place.
  print.Clip = TRect(0, d->Top + 5, doc.ClientWidth, d->Top + 11);
  auto band = Paint(print);
  ASSERT_EQ(probe->Parts.size(), 2u);
  EXPECT_EQ(probe->Parts[1], TRect(0, 5, 20, 11));
  EXPECT_EQ(Difference(*full, 0, print.Clip.Top, *band), "");
}

// Hyperlinks tell the root's events where they are drawn, in document coordinates.
class TLinkEvents : public TRVDataRootEvents {
 public:
  TLinkEvents() : TRVDataRootEvents(nullptr) {}
  // Each report is stored in the order of drawing, with its rectangle as it was given.
  void DoDrawHyperlink(TPersistent* RVData, Integer ItemNo, const TRect& R) override { Drawn.push_back({ItemNo, R}); }
  std::vector<std::pair<Integer, TRect>> Drawn;
};

TEST_F(PaintTest, DrawnHyperlinksAreReported) {
  TLinkEvents events;
  doc.RootEvents = &events;
  const Integer link = style.TextStyles()->Count();
  style.TextStyles()->Add()->SetJump(true);
  doc.AddNL(u"see ", 0, 0);
  doc.AddNL(u"the link", link, -1);
  doc.FormatNow();
  // The scroll makes document and window coordinates differ by 2 rows. The expected rectangle
  // below uses d->Top without taking VOffs off, so a report in window coordinates would fail.
  doc.VOffs = 2;
  Paint();
  // One report for two items: plain text is not reported.
  ASSERT_EQ(events.Drawn.size(), 1u);
  const TRVDrawLineInfo* d = doc.DrawItems[1];
  EXPECT_EQ(events.Drawn[0].first, 1);
  EXPECT_EQ(events.Drawn[0].second, Bounds(d->Left, d->Top, d->Width, d->Height));
  // The events object is a local and goes before the fixture's document, so the pointer must be
  // cleared first.
  doc.RootEvents = nullptr;
}

TEST_F(PaintTest, ASpaceSwallowedByAWrapShowsWhenAsked) {
  doc.Options.Include(rvoShowSpecialCharacters);
  doc.AddNL(u"wrapping words wrapping words", 0, 0);
  // There is room for two words and their space, plus 10 pixels, so the line breaks after "words "
  // and that space is the one swallowed.
  doc.ClientWidth = 10 + TextWidth(u"wrapping words ");
  doc.FormatNow();
  ASSERT_GE(doc.DrawItems.Count(), 2);
  const TRect first = Box(0);
  // This is the strip between the end of the first line and the edge of the window. The
  // paragraph's end mark belongs to the last line, so ink here comes from the space.
  const TRect after(first.Right, first.Top, doc.ClientWidth, first.Bottom);
  RVShowWrapSpace = true;
  EXPECT_GT(Ink(*Paint(), after), 0);
  RVShowWrapSpace = false;
  EXPECT_EQ(Ink(*Paint(), after), 0);
}

TEST_F(PaintTest, PageBreaksShowAboveTheirLines) {
  style.SetPageBreakColor(clRed);
  style.SetSoftPageBreakColor(clBlue);
  for (int i = 0; i < 4; ++i) doc.AddNL(u"Line", 0, 0);
  doc.GetItem(1)->SetPageBreakBefore(true);
  doc.EditPointerState().SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
  auto soft = std::make_unique<TRVSoftPageBreakInfo>();
  soft->ItemNo = 3;
  soft->Offset = 1;
  soft->ExtraData = -1;
  // The list takes over the object, hence release() and not get().
  doc.EditPointerState().SoftPageBreaks->Add(soft.release());
  doc.FormatNow();
  const Cardinal red = ColorToRGB(clRed), blue = ColorToRGB(clBlue);
  // Each text fills one line, so draw item numbers equal item numbers here. The break is looked
  // for in the single row above the top of the line.
  auto rowOf = [&](Integer d) { return Box(d).Top - 1; };
  auto hidden = Paint();
  EXPECT_EQ(CountPixels(*hidden, TRect(0, 0, doc.ClientWidth, doc.ClientHeight), red, true), 0);
  doc.Options.Include(rvoShowPageBreaks);
  auto bmp = Paint();
  // More than 100 of the 300 pixels are asked for, not the full width, so the check does not
  // depend on how the line is patterned.
  EXPECT_GT(CountPixels(*bmp, TRect(0, rowOf(1), doc.ClientWidth, rowOf(1) + 1), red, true), 100);
  EXPECT_GT(CountPixels(*bmp, TRect(0, rowOf(3), doc.ClientWidth, rowOf(3) + 1), blue, true), 100);
  EXPECT_EQ(CountPixels(*bmp, TRect(0, rowOf(2), doc.ClientWidth, rowOf(2) + 1), red, true), 0);
  EXPECT_EQ(CountPixels(*bmp, TRect(0, rowOf(2), doc.ClientWidth, rowOf(2) + 1), blue, true), 0);
}

// A page break runs to the right of the document's area, whatever part of it is painted: the left
// half painted alone is the left half of the whole paint (the folded corner stays at the right).
TEST_F(PaintTest, APageBreakPaintedInPartIsPartOfTheWholeOne) {
  style.SetPageBreakColor(clRed);
  doc.Options.Include(rvoShowPageBreaks);
  for (int i = 0; i < 3; ++i) doc.AddNL(u"Line", 0, 0);
  doc.GetItem(1)->SetPageBreakBefore(true);
  doc.FormatNow();
  auto whole = Paint();
  TPaintArgs left;
  // Both paints start at the window's left edge, so the same x can be used in both bitmaps.
  left.Clip = TRect(0, 0, doc.ClientWidth / 2, doc.ClientHeight);
  auto part = Paint(left);
  // Each comparison adds 0 or 1, so this is the number of differing pixels.
  Integer differ = 0;
  for (Integer y = 0; y < doc.ClientHeight; ++y)
    for (Integer x = 0; x < left.Clip.Right; ++x)
      differ += whole->Canvas()->GetPixel(x, y) != part->Canvas()->GetPixel(x, y);
  EXPECT_EQ(differ, 0);
}

TEST_F(PaintTest, ADocumentWithoutDrawItemsPaintsNothing) {
  doc.Options.Include(rvoShowCheckpoints);
  doc.AddNL(u"not formatted", 0, 0);
  doc.AddCheckpoint(u"end", false, {});
  // There are no draw items yet, so Paint passes -1 as the last one to draw. Not even the
  // checkpoint may show in that state.
  auto bmp = Paint();
  EXPECT_EQ(Ink(*bmp, TRect(0, 0, doc.ClientWidth, doc.ClientHeight)), 0);
  doc.FormatNow();
  bmp = Paint();
  // Formatted, the checkpoint after the last item shows.
  EXPECT_GT(CountPixels(*bmp, TRect(0, 0, doc.ClientWidth, doc.ClientHeight), ColorToRGB(style.CheckpointColor()), true), 0);
}

TEST_F(PaintTest, StrictEdgesLeaveOutTheLinesTheyCut) {
  for (int i = 0; i < 4; ++i) doc.AddNL(u"Line of text", 0, 0);
  doc.FormatNow();
  const TRect l0 = Box(0), l2 = Box(2);
  // A band from the middle of the first line to the middle of the third.
  TPaintArgs args;
  args.Clip = TRect(0, (l0.Top + l0.Bottom) / 2, doc.ClientWidth, (l2.Top + l2.Bottom) / 2);
  // Boxes are in window coordinates, while the bitmap starts at the clip's top, so the box is
  // moved up by that much. Ink then cuts off whatever lies outside the bitmap.
  auto inBand = [&](TBitmap& b, const TRect& r) {
    TRect m = r;
    m.Offset(0, -args.Clip.Top);
    return Ink(b, m);
  };
  auto loose = Paint(args);
  EXPECT_GT(inBand(*loose, l0), 0);
  EXPECT_GT(inBand(*loose, l2), 0);
  args.StrictTop = true;
  auto strictTop = Paint(args);
  EXPECT_EQ(inBand(*strictTop, l0), 0);
  EXPECT_GT(inBand(*strictTop, Box(1)), 0);
  EXPECT_GT(inBand(*strictTop, l2), 0);
  // The two edges are tested one at a time, so each flag is shown to act on its own side only.
  args.StrictTop = false;
  args.StrictBottom = true;
  auto strictBottom = Paint(args);
  EXPECT_GT(inBand(*strictBottom, l0), 0);
  EXPECT_EQ(inBand(*strictBottom, l2), 0);
}

TEST_F(PaintTest, MisspellingsAreUnderlinedUnderTheirWords) {
  doc.AddNL(u"one teh two teh", 0, 0);
  // Just the first "teh" is recorded. The second stays unmarked, which shows that the line follows
  // the recorded range and not the word.
  doc.GetItem(0)->AddMisspelling(5, 3);
  doc.FormatNow();
  const TRect line = Box(0);
  const Cardinal red = ColorToRGB(style.LiveSpellingColor());
  auto bmp = Paint();
  const Integer x0 = line.Left + TextWidth(u"one "), x1 = line.Left + TextWidth(u"one teh");
  // The zigzag lies in the lowest rows of the line. Red pixels in more than half as many places as
  // the word has columns mean that it runs along the word and is not a stray dot.
  EXPECT_GT(CountPixels(*bmp, TRect(x0, line.Bottom - 3, x1 + 1, line.Bottom + 1), red, true), (x1 - x0) / 2);
  // Nothing red elsewhere: not under the other words, not above the bottom band.
  EXPECT_EQ(CountPixels(*bmp, TRect(0, 0, x0, doc.ClientHeight), red, true), 0);
  EXPECT_EQ(CountPixels(*bmp, TRect(x1 + 1, 0, doc.ClientWidth, doc.ClientHeight), red, true), 0);
  EXPECT_EQ(CountPixels(*bmp, TRect(0, 0, doc.ClientWidth, line.Bottom - 3), red, true), 0);
  // Without word painters nothing is underlined.
  TPaintArgs off;
  off.WordPainters = false;
  EXPECT_EQ(CountPixels(*Paint(off), TRect(0, 0, doc.ClientWidth, doc.ClientHeight), red, true), 0);
}

// The pixels of one mark drawn by hand with the font that painting must choose.
std::unique_ptr<TBitmap> HandMark(PaintTest* t, Integer w, Integer h, const char16_t* face, Integer charset,
                                  Integer size, Char mark, Integer x, Integer baseLine) {
  // The bitmap has the size of the window, so the same coordinates can be compared in it and in
  // the painted one.
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf32bit);
  bmp->SetSize(w, h);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(0, 0, w, h));
  c->Font()->SetName(face);
  c->Font()->SetCharset(charset);
  c->Font()->SetSize(size);
  c->Font()->SetColor(clBlack);
  c->Font()->SetQuality(fqNonAntialiased);
  // With a clear brush just the glyph is drawn and the cell around it stays as it was.
  c->Brush()->SetStyle(bsClear);
  c->RequiredState(false, true, false);
  // With TA_BASELINE the y passed to TextOut is the baseline, so the draw item's BaseLine can be
  // used directly.
  t->Style().GraphicInterface()->SetTextAlign(c, TA_BASELINE);
  t->Style().GraphicInterface()->TextOut(c, x, baseLine, &mark, 1, false);
  return bmp;
}

TEST_F(PaintTest, ParagraphAndLineBreakMarks) {
  doc.Options.Include(rvoShowSpecialCharacters);
  const Integer symbol = style.AddTextStyle();
  style.TextStyles()->GetItem(symbol)->SetFontName(u"Wingdings");
  doc.AddNL(u"First", 0, 0);
  doc.AddNL(u"broken", 0, 0);
  // The break joins items 0 and 1 into one paragraph: the first line ends with a line break mark
  // and the second with a paragraph mark.
  doc.GetItem(1)->SetBR(true);
  doc.AddNL(u"abc", symbol, 0);
  doc.FormatNow();
  const struct {
    bool Alternative;
    Integer DrawItem;
    const char16_t* Face;
    Integer Charset;
    Char Mark;
  } cases[] = {
      {false, 0, u"Symbol", SYMBOL_CHARSET, 0xF0BF},   // line break
      {false, 1, u"Arial", DEFAULT_CHARSET, 0x00B6},   // paragraph end
      {false, 2, u"Arial", DEFAULT_CHARSET, 0x00B6},   // a symbol font's paragraph: Arial
      {true, 0, u"Symbol", SYMBOL_CHARSET, 0xF0AF},
      {true, 1, u"Symbol", SYMBOL_CHARSET, 0xF0BF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.DrawItem) + (c.Alternative ? " alternative" : ""));
    RVAlternativeSpecialMarks = c.Alternative;
    auto bmp = Paint();
    const TRVDrawLineInfo* d = doc.DrawItems[c.DrawItem];
    const Integer x = d->Left + d->Width;
    // Text style 0 is 10 points: the marks are drawn at 12.
    auto hand = HandMark(this, doc.ClientWidth, doc.ClientHeight, c.Face, c.Charset, 12, c.Mark, x, d->BaseLine);
    TBitmap measure;
    measure.Canvas()->Font()->SetName(c.Face);
    measure.Canvas()->Font()->SetCharset(c.Charset);
    measure.Canvas()->Font()->SetSize(12);
    // The area is the mark's own width plus a column, and a few rows more than the line, because a
    // 12 point mark can reach beyond 10 point text.
    const TRect area(x, d->Top - 3, x + measure.Canvas()->TextWidth(UnicodeString(1, c.Mark)) + 1,
                     d->Top + d->Height + 2);
    // If the hand-drawn mark were blank, two empty areas would match and the test would prove
    // nothing.
    EXPECT_GT(Ink(*hand, area), 0);
    EXPECT_EQ(CountPixels(*bmp, area, 0, true), CountPixels(*hand, area, 0, true));
    for (Integer y = area.Top; y < area.Bottom; ++y)
      for (Integer px = area.Left; px < area.Right; ++px) ASSERT_EQ(Pixel(*bmp, px, y), Pixel(*hand, px, y));
  }
  RVAlternativeSpecialMarks = false;
  // Without their kind among the shown characters there are no marks.
  const TRVShownSpecialCharacters saved = RVShownSpecialCharacters;
  // Taking out this one kind must remove the line break mark as well, since all three lines are
  // checked below.
  RVShownSpecialCharacters = saved - rvsscParagraphMark;
  auto bmp = Paint();
  for (Integer d = 0; d < 3; ++d) {
    const TRect r = Box(d);
    EXPECT_EQ(Ink(*bmp, TRect(r.Right + 1, r.Top, doc.ClientWidth, r.Bottom)), 0) << d;
  }
  // The set is global, so the saved value is put back for the tests that follow.
  RVShownSpecialCharacters = saved;
}

TEST_F(PaintTest, ParagraphAttributeMarks) {
  doc.Options.Include(rvoShowSpecialCharacters);
  const Integer heading = style.ParaStyles()->Count();
  style.ParaStyles()->Add()->SetOutlineLevel(1);
  // This style is heading + 1 and has no outline level, so the two attribute marks can be checked
  // apart.
  style.ParaStyles()->Add()->SetOptions({rvpaoKeepWithNext});
  doc.AddNL(u"Heading", 0, heading);
  doc.AddNL(u"Kept", 0, heading + 1);
  doc.AddNL(u"Plain", 0, 0);
  doc.FormatNow();
  auto bmp = Paint();
  const TRVDrawLineInfo* d = doc.DrawItems[0];
  // After the pilcrow, the outline level in the dingbat face.
  auto pilcrow = HandMark(this, doc.ClientWidth, doc.ClientHeight, u"Arial", DEFAULT_CHARSET, 12, 0x00B6, 0, 0);
  TBitmap measure;
  measure.Canvas()->Font()->SetName(u"Arial");
  measure.Canvas()->Font()->SetSize(12);
  const Integer markW = measure.Canvas()->TextWidth(u"\u00B6");
  // The level mark starts where the pilcrow ends, so its position is the end of the text plus the
  // pilcrow's measured width.
  const Integer x = d->Left + d->Width + markW;
  auto hand = HandMark(this, doc.ClientWidth, doc.ClientHeight, u"Wingdings", SYMBOL_CHARSET, 12, 0xF08C, x, d->BaseLine);
  const TRect after(x, d->Top - 4, doc.ClientWidth, d->Top + d->Height + 4);
  EXPECT_GT(Ink(*hand, after), 0);
  for (Integer y = after.Top; y < after.Bottom; ++y)
    for (Integer px = after.Left; px < after.Right; ++px) ASSERT_EQ(Pixel(*bmp, px, y), Pixel(*hand, px, y));
  // Keep-with-next: a filled square beside the mark; a plain paragraph has nothing there.
  const TRect kept = Box(1), plain = Box(2);
  // The area starts behind the pilcrow, so the ink found there belongs to the attribute mark.
  EXPECT_GT(Ink(*bmp, TRect(kept.Right + markW, kept.Top, doc.ClientWidth, kept.Bottom)), 4);
  EXPECT_EQ(Ink(*bmp, TRect(plain.Right + markW + 1, plain.Top, doc.ClientWidth, plain.Bottom)), 0);
  const TRVShownSpecialCharacters saved = RVShownSpecialCharacters;
  RVShownSpecialCharacters = saved - rvsscParagraphAttributes;
  bmp = Paint();
  EXPECT_EQ(Ink(*bmp, TRect(kept.Right + markW + 1, kept.Top, doc.ClientWidth, kept.Bottom)), 0);
  RVShownSpecialCharacters = saved;
}

TEST_F(PaintTest, SpacesShowTheirDotsOnlyWhenTheirKindIsShown) {
  doc.Options.Include(rvoShowSpecialCharacters);
  doc.AddNL(u"a b", 0, 0);
  doc.FormatNow();
  const TRect line = Box(0);
  // The cell of the space lies between the widths of "a" and "a ", so neither letter adds to the
  // ink counted in it.
  const Integer x0 = line.Left + TextWidth(u"a"), x1 = line.Left + TextWidth(u"a ");
  const TRect space(x0, line.Top, x1, line.Bottom);
  EXPECT_GT(Ink(*Paint(), space), 0);
  const TRVShownSpecialCharacters saved = RVShownSpecialCharacters;
  RVShownSpecialCharacters = saved - rvsscSpace;
  EXPECT_EQ(Ink(*Paint(), space), 0);
  // The kinds are restored before the option is switched off, so the last check shows that the
  // option alone hides the dots.
  RVShownSpecialCharacters = saved;
  doc.Options.Exclude(rvoShowSpecialCharacters);
  EXPECT_EQ(Ink(*Paint(), space), 0);
}

TEST_F(PaintTest, ParagraphBackgroundsAndBorders) {
  const Integer coloured = style.ParaStyles()->Count();
  TParaInfo* para = style.ParaStyles()->Add();
  para->Background()->SetColor(clYellow);
  para->Border()->SetStyle(rvbSingle);
  para->Border()->SetColor(clBlue);
  doc.AddNL(u"before", 0, 0);
  doc.AddNL(u"in a coloured paragraph that takes two lines of the narrow control", 0, coloured);
  doc.AddNL(u"after", 0, 0);
  // The width is narrowed before formatting, since the wrapping is decided there.
  doc.ClientWidth = 200;
  doc.FormatNow();
  auto bmp = Paint();
  const Cardinal yellow = ColorToRGB(clYellow), blue = ColorToRGB(clBlue);
  // The loop finds the first and last draw items of item 1, whose number depends on how the text
  // wraps.
  Integer first = -1, last = -1;
  for (Integer d = 0; d < doc.DrawItems.Count(); ++d)
    if (doc.DrawItems[d]->ItemNo == 1) {
      if (first < 0) first = d;
      last = d;
    }
  // At least two lines are needed, or the sample halfway between top and bottom would not lie
  // between lines.
  ASSERT_GT(last, first);
  // Between the lines' text, across the text area, the paragraph's colour; its frame around it.
  const Integer top = Box(first).Top, bottom = Box(last).Bottom;
  // Column 190 of 200 and column 6 below lie near the two sides of the window: the colour must
  // fill the paragraph's width, not just the area under its text.
  EXPECT_EQ(Pixel(*bmp, 190, (top + bottom) / 2), yellow);
  EXPECT_EQ(Pixel(*bmp, 6, top + 1), yellow);
  EXPECT_GT(CountPixels(*bmp, TRect(0, top - 2, doc.ClientWidth, top + 1), blue, true), 100);
  EXPECT_EQ(CountPixels(*bmp, Box(0), yellow, true), 0);
  // Draw item last + 1 is the paragraph "after", which must keep a plain background.
  EXPECT_EQ(CountPixels(*bmp, Box(last + 1), yellow, true), 0);
}

// A document with a background colour of its own, and backgrounds under items.
class TColoredDoc : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  TColor GetColor() override { return DocColor; }
  TRVBackground* GetBackground() override { return Background.get(); }
  // With clNone and no Background the document has no background of its own until a test sets one.
  TColor DocColor = clNone;
  std::unique_ptr<TRVBackground> Background;
};

TEST(PaintBackground, DocumentAndItemBackgrounds) {
  TRVStyle style;
  TColoredDoc doc(&style);
  doc.DocColor = clSilver;
  const Integer opaque = style.ParaStyles()->Count();
  style.ParaStyles()->Add()->Background()->SetColor(clYellow);
  TParaInfo* half = style.ParaStyles()->Add();
  half->Background()->SetColor(clRed);
  half->Background()->SetOpacity(50000);
  doc.AddNL(u"plain", 0, 0);
  doc.AddNL(u"opaque", 0, opaque);
  doc.AddNL(u"half", 0, opaque + 1);
  doc.FormatNow();
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(50, 40);
  doc.DrawBackground(bmp.Canvas(), TRect(0, 0, 50, 40), style.GraphicInterface(), false, false);
  // Two opposite corners stand for the whole area being filled.
  EXPECT_EQ(Pixel(bmp, 0, 0), ColorToRGB(clSilver));
  EXPECT_EQ(Pixel(bmp, 49, 39), ColorToRGB(clSilver));
  TColor color = clNone;
  // It starts as true, so the check for false below shows that the call really set it.
  bool useBitmap = true;
  TBitmap* none = nullptr;
  doc.GetItemBackground(0, TRect(0, 0, 10, 10), false, color, none, useBitmap, style.GraphicInterface(), false, false, 0);
  EXPECT_EQ(color, clSilver);
  EXPECT_FALSE(useBitmap);
  doc.GetItemBackground(1, TRect(0, 0, 10, 10), false, color, none, useBitmap, style.GraphicInterface(), false, false, 0);
  EXPECT_EQ(color, clYellow);
  // Without a picture, a semi-transparent paragraph colour stands for what lies under the item.
  doc.GetItemBackground(2, TRect(0, 0, 10, 10), false, color, none, useBitmap, style.GraphicInterface(), false, false, 0);
  EXPECT_EQ(color, clRed);
  EXPECT_EQ(none, nullptr);
  // With a picture the background is composed in a bitmap: the document colour, then the
  // paragraph's colour at half opacity over it.
  doc.Background = std::make_unique<TRVBackground>(false, nullptr);
  // No picture is put into the background, yet its presence and style are enough to make the call
  // compose a bitmap.
  doc.Background->Style = bsTiled;
  TBitmap* under = nullptr;
  doc.GetItemBackground(2, TRect(0, 0, 10, 10), false, color, under, useBitmap, style.GraphicInterface(), false, false,
                        0);
  // The caller owns the bitmap that comes back, so it is wrapped before an assertion can leave the
  // test.
  std::unique_ptr<TBitmap> owned(under);
  ASSERT_TRUE(useBitmap);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->GetWidth(), 10);
  // Pixel reads 32-bit rows, so the bitmap is converted whatever format it was made in.
  under->SetPixelFormat(pf32bit);
  const Cardinal mixed = Pixel(*under, 5, 5);
  // Silver is 0xC0 (192) in each channel. Half of it mixed with red's 255 gives 223, and in green,
  // where red has 0, it gives 96. The tolerance of 2 allows for rounding in the blend.
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), (0xC0 + 0xFF) / 2, 2);          // red
  EXPECT_NEAR(static_cast<int>((mixed >> 8) & 0xFF), 0xC0 / 2, 2);            // green
}

}  // namespace
