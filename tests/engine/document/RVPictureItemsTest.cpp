// Tabs, bullets, hotspots, pictures and hot pictures: sizes, CSS and HTML, RTF, DocX names, RVF
// lines and reading (with damaged input), and painting on a raster canvas at 96 and 600 dpi.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <iterator>
#include <string>
#include <vector>

#include "DocTestKinds.h"
#include "FontTypes.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Picture.h"
#include "Pictures.h"
#include "RVBreakItem.h"
#include "RVBulletItem.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVErrors.h"
#include "RVFMisc.h"
#include "RVFontInfo.h"
#include "RVGrCache.h"
#include "RVGrHandler.h"
#include "RVGrIn.h"
#include "RVGraphicItem.h"
#include "RVTabItem.h"
#include "StdCtrls.h"
#include "StreamTestBytes.h"
#include "WinGdi.h"

namespace {

// A 24-bit bitmap of W x H pixels, all white; answers its canvas.
TCanvas* WhiteBitmap(TBitmap& Bmp, Integer W, Integer H) {
  // The canvas handed back belongs to Bmp and is usable only while Bmp lives. Its brush is still
  // white afterwards, so a test that wants another fill has to set the colour itself.
  Bmp.SetPixelFormat(pf24bit);
  Bmp.SetSize(W, H);
  TCanvas* c = Bmp.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(0, 0, W, H));
  return c;
}

// Splits at CR LF pairs and drops whatever follows the last pair: "a\r\nb" gives just "a", and
// empty input gives no entries. A lone CR or LF stays inside its piece. Writing the bound as i + 1
// < size() keeps the unsigned arithmetic from wrapping on empty input.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> r;
  size_t start = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == '\r' && bytes[i + 1] == '\n') {
      r.push_back(bytes.substr(start, i - start));
      start = i + 2;
    }
  return r;
}

// A file that cannot be opened is recorded as a failure and read as an empty string. EXPECT is
// used because gtest's ASSERT macros need a void function. Binary mode matters, since callers
// compare the bytes exactly.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  EXPECT_TRUE(f.good()) << path;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Root events that hand back the test's image list by tag.
class TTestEvents : public TRVDataRootEvents {
 public:
  TTestEvents() : TRVDataRootEvents(nullptr) {}
  // Answers the list only when its tag equals the one asked for, and null when there is no list or
  // the tag differs. The fixture gives its list tag 7, so header tails that begin with 7 find it.
  TCustomImageList* RVFImageListNeeded(Integer Tag) override { return List && List->Tag() == Tag ? List : nullptr; }
  // Pictures in RTF are tagged with their item number plus 100.
  void GetObjectPropertiesForSaving(TPersistent*, Integer ItemNo, TRVSaveFormat, TRVObjectExportProperties* Props) override {
    // Item 0 thus gets the id "100", which shows up as \bliptag100 in the picture group that
    // PictureRTFGroupAtTheItemSize expects.
    Props->Id = IntToStr(ItemNo + 100);
  }
  // Borrowed, not owned: the fixture's constructor points it at its own list member.
  TCustomImageList* List = nullptr;
};

// A document whose root events are a plain pointer that a test may swap at any moment, even to
// null. The pointer is borrowed, so a test that installs a local handler must put the old one back
// before that handler goes out of scope.
class TPicDoc : public TTestRVData {
 public:
  using TTestRVData::TTestRVData;
  TRVDataRootEvents* GetRootEvents() override { return Events; }
  TRVDataRootEvents* Events = nullptr;
};

// A bitmap of one colour.
TBitmap* SolidBitmap(Integer w, Integer h, TColor c) {
  // The new bitmap belongs to the caller. Tests either keep it in a unique_ptr or hand it to a
  // picture item, which then frees it unless its holder is marked shared.
  auto* bmp = new TBitmap();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetColor(c);
  bmp->Canvas()->FillRect(TRect(0, 0, w, h));
  return bmp;
}

// Holds two root documents on one style, one set of properties and one events object. The usual
// path is to fill doc, turn it into bytes with Save, read those into back with Load and compare
// the two item by item. Because the properties are shared, an option or warning changed through
// props applies to both documents.
class RVPictureItemsTest : public testing::Test {
 protected:
  RVPictureItemsTest() {
    RVCreateGraphicHandler();
    // Other tests put stand-ins in these places.
    RVSetBuiltInItemClass(-3, TRVGraphicItemInfo::StaticClass());
    RVSetBuiltInItemClass(-10, TRVHotGraphicItemInfo::StaticClass());
    RVSetBuiltInItemClass(-6, TRVBulletItemInfo::StaticClass());
    RVSetBuiltInItemClass(-4, TRVHotspotItemInfo::StaticClass());
    RVSetBuiltInItemClass(-12, TRVTabItemInfo::StaticClass());
    props.DocumentPixelsPerInch = 96;
    // Save toggles only the binary option, so this one stays on through the round-trip tests.
    // Tests that assign RVFOptions as a whole drop it.
    props.RVFOptions = {rvfoSavePicturesBody};
    for (TPicDoc* d : {&doc, &back}) {
      d->RootProps = &props;
      d->FFlags = {rvflRoot};
      d->Events = &events;
    }
    list.SetWidth(8);
    list.SetHeight(6);
    // The first number of a bullet's or hotspot's header tail is this tag; in "7 2" it names this
    // list and 2 is the image index.
    list.SetTag(7);
    // Index 0 is red, 1 is lime and 2 is blue. The drawing tests look for these colours, and the
    // index checks rely on 2 being the last valid index.
    for (int i = 0; i < 3; ++i) {
      std::unique_ptr<TBitmap> b(SolidBitmap(8, 6, i == 0 ? clRed : i == 1 ? clLime : clBlue));
      list.Add(b.get(), nullptr);
    }
    events.List = &list;
  }
  // Sets or clears the binary option in the shared properties and leaves it that way, so the form
  // chosen here stays in force until the next Save or a direct assignment. A failed write is
  // recorded, and whatever was written is still returned.
  std::string Save(TCustomRVData& d, bool binary) {
    if (binary)
      props.RVFOptions.Include(rvfoSaveBinary);
    else
      props.RVFOptions.Exclude(rvfoSaveBinary);
    TRVMemoryStream ms;
    EXPECT_TRUE(d.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true));
    return StreamBytes(ms);
  }
  // Reads from a fresh stream on each call. Tests load into the same document several times and
  // count its items from zero, so reading has to replace the earlier content rather than add to
  // it.
  bool Load(TCustomRVData& d, const std::string& bytes) {
    TBytesStream s(bytes);
    TColor color = clNone;
    return d.LoadRVFFromStream(s, color, nullptr, nullptr);
  }
  // Feeds hand-written data lines to an item as the RVF reader does; false when a line fails.
  bool Feed(TCustomRVItemInfo& item, const std::vector<std::string>& lines, Integer readType = 0) {
    // These variables live outside the loop so that whatever one data line leaves in them is there
    // for the next. The item is also told the position and total: for {"name", "TBitmap", ...,
    // hex} the first entry is the item's name, the second the picture class and the last the data.
    TRVUnicodeString n;
    TRVFReadMode mode = rmText;
    TRVFReadState state = rstData;
    bool complete = true, nameUsed = false;
    for (size_t i = 0; i < lines.size(); ++i)
      if (!item.ReadRVFLine(lines[i], &doc, readType, static_cast<Integer>(i), static_cast<Integer>(lines.size()), n,
                            mode, state, true, complete, nameUsed, 96))
        return false;
    return true;
  }
  // The order of these members matters. Destruction runs backwards, so doc and back go first,
  // while the style, properties, events and image list they point to still exist.
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TTestEvents events;
  TCustomImageList list;
  TPicDoc doc{&style};
  TPicDoc back{&style};
};

// ---------------------------------------------------------------------------------------------
// Rect items

TEST_F(RVPictureItemsTest, BoxCSSAndSpacing) {
  TRVGraphicItemInfo pic(&doc, SolidBitmap(10, 40, clRed), rvvaBaseline);
  // The shift is a percentage of the image height here: 50 % of 40 pixels gives the 20px expected
  // below.
  pic.VShift = 50;
  EXPECT_EQ(pic.GetVShiftCSS(&style), "vertical-align : 20px;");
  // A picture at the side is out of the text line, so the vertical shift yields no CSS and a float
  // rule takes its place.
  pic.VAlign = rvvaLeft;
  EXPECT_EQ(pic.GetVShiftCSS(&style), "");
  EXPECT_EQ(pic.GetVAlignCSS(), "float: left;");
  EXPECT_TRUE(pic.GetBoolValue(rvbpFloating));
  // A negative spacing is accepted as a known property but stored as 0, so the call still answers
  // true.
  EXPECT_TRUE(pic.SetExtraIntProperty(rvepSpacing, -5));
  EXPECT_EQ(pic.Spacing, 0);
}

// A descent is vertical: it scales with the vertical resolutions only.
TEST_F(RVPictureItemsTest, DescentScalesVertically) {
  // A fixed descent of 10 keeps fonts and images out of the sum, so that only the scaling is
  // measured.
  struct TDescItem : TRVNonTextItemInfo {
    using TRVNonTextItemInfo::TRVNonTextItemInfo;
    Integer GetDescend(TRVStyle*, Integer) override { return 10; }
  } item(&doc);
  TRVScreenAndDevice sad{};
  sad.ppixScreen = sad.ppiyScreen = 96;
  sad.ppixDevice = 300;
  sad.ppiyDevice = 600;
  EXPECT_EQ(item.GetDescendEx(&style, &sad, 96), 63);  // 62.5 rounded; horizontally it would be 31
  // With no device given there is nothing to scale to, and the descent at 96 dpi comes back
  // unchanged.
  EXPECT_EQ(item.GetDescendEx(&style, nullptr, 96), 10);
}

// The spacing of 1 counts as one pixel even when the style measures in twips: 100 + 1 + 1 = 102
// and 50 + 1 + 1 = 52. Taken as a twip it would be a fifteenth of a pixel at 96 dpi and would
// vanish in rounding.
TEST_F(RVPictureItemsTest, TwipsSheetSpacingIsOnePixelPerSide) {
  style.SetUnits(rvstuTwips);
  TRVGraphicItemInfo pic(&doc, SolidBitmap(100, 50, clRed), rvvaBaseline);
  EXPECT_EQ(pic.Spacing, 1);
  EXPECT_EQ(pic.GetWidth(&style, 96), 102);
  EXPECT_EQ(pic.GetHeight(&style, 96), 52);
}

TEST_F(RVPictureItemsTest, SplittingOverPages) {
  TRVGraphicItemInfo pic(&doc, SolidBitmap(10, 100, clRed), rvvaBaseline);
  // Without spacing, the heights below are pure image pixels: 100 in all, with at least 20 to be
  // kept on either side of a cut.
  pic.Spacing = 0;
  pic.SetMinHeightOnPage(20);
  TRVScreenAndDevice sad{};
  sad.ppixScreen = sad.ppiyScreen = sad.ppixDevice = sad.ppiyDevice = 96;
  TRVMultiImagePrintInfo info(&pic, &doc);
  Integer maxH = 0;
  // Splitting needs the first part that InitSplit creates, so calling SplitAt before it is an
  // error and not a quiet refusal.
  EXPECT_THROW(info.SplitAt(50, sad, true, nullptr, maxH, false, false), EVazeVedaError);
  ASSERT_TRUE(info.InitSplit(sad, false));
  EXPECT_TRUE(info.CanSplitFirst(60, sad, true, false, false, false));
  // 90 would leave 10 below: refused, parts unchanged.
  EXPECT_FALSE(info.SplitAt(90, sad, true, nullptr, maxH, false, false));
  ASSERT_EQ(info.PartsList.size(), 1u);
  // 60 leaves 40 below, and both are at least 20, so the cut is made. The second part starts at
  // row 60, where the first ends, and the two heights add up to the full 100.
  ASSERT_TRUE(info.SplitAt(60, sad, true, nullptr, maxH, false, false));
  ASSERT_EQ(info.PartsList.size(), 2u);
  EXPECT_EQ(info.PartsList[0]->ImgHeight, 60);
  EXPECT_EQ(info.PartsList[1]->ImgTop, 60);
  EXPECT_EQ(info.PartsList[1]->ImgHeight, 40);
}

// ---------------------------------------------------------------------------------------------
// Tabs

TEST_F(RVPictureItemsTest, TabTextRTFAndHTML) {
  TRVTabItemInfo tab(&doc);
  EXPECT_EQ(tab.GetRTFCode(false), "\\tab ");
  tab.Hidden = true;
  EXPECT_EQ(tab.GetRTFCode(false), "{\\v\\tab}");
  tab.Hidden = false;
  // The argument hides the tab as well, even though the item itself is visible again; either of
  // the two is enough.
  EXPECT_EQ(tab.GetRTFCode(true), "{\\v\\tab}");
  // Without a leader the tab becomes pairs of a space and a no-break space, rounded up to whole
  // pairs: 3 spaces give two pairs, and 0 stands for the default of four pairs. With a leader,
  // whole copies are repeated until the width is reached: 8 spaces with "..." need three copies,
  // which makes nine dots.
  struct Case {
    Integer spaces;
    std::u16string leader;
    std::string want;
  } cases[] = {
      {0, u"", " &nbsp; &nbsp; &nbsp; &nbsp;"},
      {8, u"...", "........."},
      {3, u"", " &nbsp; &nbsp;"},
  };
  for (const Case& c : cases) {
    style.SetSpacesInTab(c.spaces);
    tab.Leader = c.leader;
    EXPECT_EQ(tab.GetHTMLCode(&style, {}, false, false), c.want) << c.spaces;
  }
  tab.Hidden = true;
  tab.Leader = u"...";
  style.SetSpacesInTab(8);
  EXPECT_EQ(tab.GetHTMLCode(&style, {}, true, false), "<span style=\"{display: none}\">.........</span>");
  // Plain text ignores both the leader and the hidden state set above.
  EXPECT_EQ(tab.AsText(&doc, 0, u"", nullptr), u"\t");
}

TEST_F(RVPictureItemsTest, TabKeepsHintHiddenAndProtectionInRVF) {
  doc.AddNL(u"a", 0, 0);
  // Paragraph -1 continues the current paragraph instead of starting one, which is why SameAsPrev
  // is expected after reading.
  doc.AddTab(1, -1);
  auto* tab = static_cast<TRVTabItemInfo*>(doc.Items()->Last());
  tab->SetHint(u"tip");
  tab->Hidden = true;
  tab->DeleteProtect = true;
  for (bool binary : {false, true}) {
    std::string bytes = Save(doc, binary);
    ASSERT_TRUE(Load(back, bytes));
    ASSERT_EQ(back.ItemCount(), 2);
    auto* got = dynamic_cast<TRVTabItemInfo*>(back.Items()->At(1));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->TextStyleNo(), 1);
    EXPECT_EQ(got->Hint(), u"tip");
    EXPECT_TRUE(got->Hidden);
    EXPECT_TRUE(got->DeleteProtect);
    EXPECT_TRUE(got->SameAsPrev());
  }
}

TEST_F(RVPictureItemsTest, TabFormattingStreamChecksTheLeaderLength) {
  TRVTabItemInfo tab(&doc);
  tab.Leader = u"-.";
  tab.Align = rvtaCenter;
  TRVMemoryStream ms;
  tab.SaveFormattingToStream(ms);
  // Four bytes come first, then one for the alignment, four for the leader's length and two UTF-16
  // characters of two bytes each: 13 in all. Reading starts after the first four, hence the
  // position set below.
  EXPECT_EQ(ms.Size(), 4 + 1 + 4 + 4);
  ms.SetPosition(4);
  TRVTabItemInfo copy(&doc);
  copy.LoadFormattingFromStream(ms);
  EXPECT_EQ(copy.Leader, u"-.");
  EXPECT_EQ(copy.Align, rvtaCenter);
  // A length far beyond the stream: refused before anything is allocated.
  std::string bad("\x00\xFF\xFF\xFF\x7F", 5);
  // The explicit length of 5 is needed because the bytes begin with a zero, which would otherwise
  // end the literal at once. After the alignment byte the length reads 0x7FFFFFFF, while the
  // stream has nothing left.
  TBytesStream bs(bad);
  TRVTabItemInfo other(&doc);
  other.Leader = u"x";
  EXPECT_THROW(other.LoadFormattingFromStream(bs), EReadError);
  // The failed read must not touch the tab: its old leader is still there.
  EXPECT_EQ(other.Leader, u"x");
}

// A tab is as high as its font; its width is layout's; the descent is the font's.
TEST_F(RVPictureItemsTest, TabHeightFromTheFont) {
  // Static because the hook is a lambda without captures, so it cannot reach locals of the test.
  // The starting value of -1 shows whether the hook was called at all.
  static Integer gotW = -1, gotH = -1;
  auto saved = RVSetDrawItemSizeHook;
  RVSetDrawItemSizeHook = [](TRVDrawLineInfo*, Integer w, Integer h) {
    gotW = w;
    gotH = h;
  };
  style.TextStyles()->GetItem(1)->SetSize(20);
  TRVTabItemInfo tab(&doc);
  tab.SetAssociatedTextStyleNo(1);
  TBitmap bmp;
  TCanvas* c = bmp.Canvas();
  Integer hshift = 5, desc = -1;
  // The line info is only a non-null address here: the hook ignores its first argument, so nothing
  // may read through this pointer. The shift starts at 5 to prove that the call resets it to 0.
  tab.OnDocWidthChange(500, reinterpret_cast<TRVDrawLineInfo*>(&tab), c, &doc, nullptr, hshift, desc, {});
  RVSetDrawItemSizeHook = saved;
  // Applies text style 1 to the same canvas independently of the tab, so that the expected height
  // and descent come from the font itself and not from the code under test.
  style.ApplyStyle(c, 1, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
  TEXTMETRICW tm{};
  style.GraphicInterface()->GetTextMetrics(c, tm);
  EXPECT_EQ(hshift, 0);
  EXPECT_EQ(gotW, 0);
  EXPECT_EQ(gotH, tm.tmHeight);
  EXPECT_EQ(desc, tm.tmDescent);
  // Style 0 is half the size: the tab measured its own style.
  style.ApplyStyle(c, 0, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
  TEXTMETRICW tm0{};
  style.GraphicInterface()->GetTextMetrics(c, tm0);
  EXPECT_GT(gotH, tm0.tmHeight);
}

// A 5-leader-wide tab draws copies in the middle three cells only, at any resolution.
TEST_F(RVPictureItemsTest, TabLeaderCopiesLeaveOneLeaderEmptyAtEachEnd) {
  style.TextStyles()->GetItem(0)->SetSize(10);
  for (Integer ppi : {96, 600}) {
    SCOPED_TRACE(ppi);
    props.DocumentPixelsPerInch = ppi;
    TRVTabItemInfo tab(&doc);
    // The full block glyph fills its cell, so a copy of the leader leaves ink in the cell wherever
    // it is drawn.
    tab.Leader = u"\u2588";
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    TCanvas* c = bmp.Canvas();
    style.ApplyStyle(c, 0, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, ppi);
    // The leader has to be measured before the bitmap gets its size, because the width is a
    // multiple of it. Style and resolution must match those DrawTab uses, or the cells would not
    // line up with the copies.
    Integer lw = style.GraphicInterface()->TextWidth(c, tab.Leader, false, false);
    ASSERT_GT(lw, 0);
    // The bitmap is six pixels wider than the tab, three on each side, so drawing that strays
    // outside the tab shows up in the printed columns and does not get cut off.
    Integer W = 5 * lw, H = 3 * lw, X = 3;
    bmp.SetSize(W + 6, H);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, W + 6, H));
    tab.DrawTab(c, X, 0, W, H, &doc, {}, nullptr, rvcmColor, false, true);
    // A column counts as inked as soon as one of its pixels is not pure white, so even a faint
    // antialiased edge counts.
    auto inkedColumn = [&](Integer x) {
      for (Integer y = 0; y < H; ++y)
        if (ColorToRGB(c->GetPixel(x, y)) != 0xFFFFFF) return true;
      return false;
    };
    for (Integer k = 0; k < 5; ++k) {
      bool ink = false;
      // The cell's inner columns (a glyph may touch the boundary column by antialiasing).
      for (Integer x = X + k * lw + 1; x < X + (k + 1) * lw - 1; ++x) ink = ink || inkedColumn(x);
      // Only for the failure message: one character per column, with # for ink, so the position of
      // misplaced copies can be read off directly.
      std::string cols;
      for (Integer x = 0; x < W + 6; ++x) cols += inkedColumn(x) ? '#' : '.';
      EXPECT_EQ(ink, k >= 1 && k <= 3) << "cell " << k << " lw " << lw << " " << cols;
    }
  }
}

// The leader goes over what lies behind it, whatever background the drawing before left on the
// canvas (a selected text leaves its colour, to be painted opaque).
TEST_F(RVPictureItemsTest, TabLeaderLeavesWhatLiesBehindIt) {
  TRVTabItemInfo tab(&doc);
  tab.Leader = u".";
  TBitmap bmp;
  TCanvas* c = WhiteBitmap(bmp, 80, 20);
  c->Brush()->SetColor(clBlue);
  // The blue brush is brought into effect on the canvas before DrawTab runs. If the leader were
  // painted opaque, blue boxes would appear around the dots.
  c->RequiredState(false, true, false);
  tab.DrawTab(c, 0, 0, 80, 20, &doc, {}, nullptr, rvcmColor, false, false);
  // Both counts are needed: no blue pixel would also be true of a tab that draws nothing, so some
  // ink must be found as well.
  int blue = 0, ink = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) {
      blue += ColorToRGB(c->GetPixel(x, y)) == ColorToRGB(clBlue);
      ink += ColorToRGB(c->GetPixel(x, y)) != 0xFFFFFFu;
    }
  EXPECT_GT(ink, 0);
  EXPECT_EQ(blue, 0);
}

// The arrow over a shown tab: at most 10 pixels long, centred, only when the tab mark is shown.
TEST_F(RVPictureItemsTest, TabArrowWhenTheMarkIsShown) {
  // This setting is global, so it is saved here and put back at the end. The checks in between are
  // all EXPECTs, which do not leave the test early and so cannot skip the restoring.
  TRVShownSpecialCharacters saved = RVShownSpecialCharacters;
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    RVShownSpecialCharacters = shown ? TRVShownSpecialCharacters{rvsscTab} : TRVShownSpecialCharacters{};
    TRVTabItemInfo tab(&doc);
    TBitmap bmp;
    TCanvas* c = WhiteBitmap(bmp, 40, 20);
    tab.DrawTab(c, 0, 0, 40, 20, &doc, {rvidsShowSpecialCharacters}, nullptr, rvcmColor, false, false);
    // xm = (0 + 40 + 10) div 2 = 25, x0 = 15: the shaft runs from 25 back to 15 on row 10.
    EXPECT_EQ(ColorToRGB(c->GetPixel(20, 10)) != 0xFFFFFFu, shown);
    EXPECT_EQ(ColorToRGB(c->GetPixel(16, 10)) != 0xFFFFFFu, shown);
    // Columns 12 and 28 lie just outside the span from 15 to 25 and stay white in both cases,
    // which pins the arrow to its ten pixels in the centre.
    EXPECT_EQ(ColorToRGB(c->GetPixel(12, 10)), 0xFFFFFFu);
    EXPECT_EQ(ColorToRGB(c->GetPixel(28, 10)), 0xFFFFFFu);
    // The head: three short strokes just left of xm.
    EXPECT_EQ(ColorToRGB(c->GetPixel(22, 8)) != 0xFFFFFFu, shown);
  }
  RVShownSpecialCharacters = saved;
}

// ---------------------------------------------------------------------------------------------
// Bullets and hotspots

TEST_F(RVPictureItemsTest, BulletValignLineAndHotspotTails) {
  doc.AddBullet(u"b1", 2, &list, 0, rvvaMiddle);
  doc.AddHotspot(u"h1", 0, 1, &list, -1, rvvaMiddle);
  static_cast<TRVBulletItemInfo*>(doc.Items()->At(0))->Alt = u"alt text";
  std::string bytes = Save(doc, false);
  std::vector<std::string> lines = Lines(bytes);
  // Compares whole lines, so a longer line that merely contains the text does not count.
  auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  // The record starts with the bullet's style number -6 and ends with the list's tag 7 and image
  // index 2.
  EXPECT_TRUE(at("-6 3 0 0 0 0 7 2")) << bytes;
  EXPECT_TRUE(at("valign=1"));
  EXPECT_TRUE(at("alt=alt text"));
  ASSERT_TRUE(Load(back, bytes));
  ASSERT_EQ(back.ItemCount(), 2);
  auto* b = dynamic_cast<TRVBulletItemInfo*>(back.Items()->At(0));
  auto* h = dynamic_cast<TRVHotspotItemInfo*>(back.Items()->At(1));
  ASSERT_TRUE(b && h);
  EXPECT_EQ(b->VAlign, rvvaMiddle);
  EXPECT_EQ(b->ImageList, &list);
  EXPECT_EQ(b->ImageIndex, 2);
  EXPECT_EQ(b->Alt, u"alt text");
  EXPECT_EQ(b->ItemText, u"b1");
  // A hotspot keeps its alignment like a bullet.
  EXPECT_EQ(h->VAlign, rvvaMiddle);
  EXPECT_EQ(h->HotImageIndex, 1);
  // The cold image is 0 and the hot one 1. They differ, so passing the mouse over it changes the
  // picture.
  EXPECT_TRUE(h->GetBoolValueEx(rvbpHotColdJump, &style));

  // A hotspot tail without the hot index takes the index.
  TRVHotspotItemInfo hs(&doc);
  const char* p = "7 2";
  bool used = false;
  ASSERT_TRUE(hs.ReadRVFHeaderTail(p, &doc, true, used));
  EXPECT_EQ(hs.HotImageIndex, 2);
  // With both indexes at 2 there is nothing to swap, so the property is false.
  EXPECT_FALSE(hs.GetBoolValueEx(rvbpHotColdJump, &style));
}

TEST_F(RVPictureItemsTest, BulletIndexesFromAFileAreChecked) {
  // The list has three images, so 5 is too large: with the conversion option it becomes 0 and the
  // item is kept, without it the tail is refused. A negative index is refused even with the
  // option, and so is a tail that stops after the tag.
  struct Case {
    const char* tail;
    bool toZero;
    bool ok;
    Integer index;
  } cases[] = {
      {"7 5", true, true, 0}, {"7 5", false, false, -1}, {"7 -1", true, false, -1},
      {"7 2", false, true, 2}, {"7", false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // The warnings gather in the shared properties, so they are emptied for each case; otherwise
    // the first "7 5" would satisfy the check for the second.
    props.RVFWarnings = {};
    props.RVFOptions = c.toZero ? TRVFOptions{rvfoConvLargeImageIdxToZero} : TRVFOptions{};
    TRVBulletItemInfo b(&doc);
    const char* p = c.tail;
    bool used = false;
    EXPECT_EQ(b.ReadRVFHeaderTail(p, &doc, true, used), c.ok);
    if (c.ok) { EXPECT_EQ(b.ImageIndex, c.index); }
    // The warning is given whether the index is converted or the item refused.
    if (std::string(c.tail) == "7 5") { EXPECT_TRUE(props.RVFWarnings.Contains(rvfwConvLargeImageIdx)); }
  }
  // The hot index is checked the same way.
  props.RVFOptions = {};
  TRVHotspotItemInfo hs(&doc);
  // Index 1 is valid; it is the hot index 9 that makes the whole tail fail.
  const char* p = "7 1 9";
  bool used = false;
  EXPECT_FALSE(hs.ReadRVFHeaderTail(p, &doc, true, used));
}

// A hotspot shows its hot image only under the mouse.
TEST_F(RVPictureItemsTest, HotspotDrawsItsHotImageUnderTheMouse) {
  TRVHotspotItemInfo hs(&doc, 0, 2, &list, rvvaBaseline);
  // With no spacing the 8 x 6 image starts right at (1, 1), so the probe at (3, 3) falls inside
  // it.
  hs.Spacing = 0;
  for (bool hover : {false, true}) {
    TBitmap bmp;
    WhiteBitmap(bmp, 10, 10);
    TRVItemDrawStates st;
    if (hover) st.Include(rvidsHover);
    hs.Paint(1, 1, bmp.Canvas(), st, nullptr, &doc, false);
    EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(3, 3)), ColorToRGB(hover ? clBlue : clRed)) << hover;
  }
}

TEST_F(RVPictureItemsTest, BulletHTMLAndRTF) {
  TRVBulletItemInfo b(&doc, 1, &list, rvvaBaseline);
  b.Alt = u"a\"b";
  b.SetHint(u"h");
  EXPECT_EQ(b.GetHTMLCode(&style, {}, false, "", "", u"img/50%.png", ""),
            "<img alt=\"a&quot;b\" title=\"h\" hspace=1 vspace=1 src=\"img/50%.png\">");
  // One pixel at 96 dpi is 15 twips, which gives \brdrw15, and the 3 passed in becomes the colour
  // number in \brdrcf3. The hidden group is outermost, so it covers the border as well as the
  // image.
  b.BorderWidth = 1;
  b.Hidden = true;
  EXPECT_EQ(b.GetRTFCode(&style, 3, "{\\pict}", false), "{\\v{\\chbrdr\\brdrs\\brdrw15\\brsp15\\brdrcf3{\\pict}}}");
  // The image itself, as the root's options say; nothing for an image the list lacks.
  props.RTFOptions = {rvrtfSaveBitmapDefault};
  // rfind with position 0 can only match at the very start, so this is a test for the prefix.
  EXPECT_EQ(b.GetRTFImageCode(&doc, -1).rfind("{\\pict\\picwgoal", 0), 0u);
  // Count() is the first index past the end: the smallest value for which there is no image.
  b.ImageIndex = list.Count();
  EXPECT_EQ(b.GetRTFImageCode(&doc, -1), "");
}

// A picture item's RTF picture group has the item's size as its goal size.
TEST_F(RVPictureItemsTest, PictureRTFGroupAtTheItemSize) {
  doc.AddPicture(u"pic", new TBitmap(4, 2), 0, rvvaBaseline);
  auto* item = static_cast<TRVGraphicItemInfo*>(doc.Items()->Last());
  // Only the width is set. The goal width is 8 x 15 = 120 twips, while the height falls back to
  // the bitmap's own 2 pixels, 30 twips. \picw4 and \pich2 keep the true pixel size.
  item->ImageWidth = 8;
  props.RTFOptions = {};
  EXPECT_EQ(item->GetRTFPictureCode(&doc, 0).rfind("{\\pict\\picwgoal120\\pichgoal30\\bliptag100\\dibitmap0\\wbmwidthbytes16\\picw4\\pich2 ", 0), 0u)
      << item->GetRTFPictureCode(&doc, 0).substr(0, 80);
}

// The image sits inside spacing, border and outer spacing; the border is drawn inside its frame.
TEST_F(RVPictureItemsTest, BulletAndPicturePlacementWithBorderAndSpacing) {
  for (Integer ppi : {96, 600}) {
    SCOPED_TRACE(ppi);
    props.DocumentPixelsPerInch = ppi;
    // Converts a measure of the style to pixels at the resolution being tested: 4 stays 4 at 96
    // dpi and becomes 25 at 600.
    auto px = [&](Integer v) { return style.GetAsPixels(v, ppi, 1); };
    auto check = [&](TRVRectItemInfo& item, TColor want) {
      item.Spacing = 1;
      item.BorderWidth = 1;
      item.OuterHSpacing = 2;
      item.OuterVSpacing = 2;
      item.BorderColor = clBlack;
      Integer iw = item.GetImageWidth(&style, ppi), ih = item.GetImageHeight(&style, ppi);
      Integer W = item.GetWidth(&style, ppi), H = item.GetHeight(&style, ppi);
      // Spacing 1, border 1 and outer spacing 2 make 4 on each side. The expected frame is the
      // converted sum, not the sum of three separately rounded parts.
      Integer b = px(4);
      EXPECT_EQ(W, iw + 2 * b);
      EXPECT_EQ(H, ih + 2 * b);
      TBitmap bmp;
      WhiteBitmap(bmp, W + 10, H + 10);
      // Painting at (5, 5) leaves a margin of five pixels all round, so every probe below is
      // offset by 5.
      item.Paint(5, 5, bmp.Canvas(), {}, nullptr, &doc, false);
      TCanvas* c = bmp.Canvas();
      // The first and last pixels of the image must have its colour, and the pixel diagonally past
      // the last one must be white again. Together they fix both the position and the size.
      EXPECT_EQ(ColorToRGB(c->GetPixel(5 + b, 5 + b)), ColorToRGB(want));
      EXPECT_EQ(ColorToRGB(c->GetPixel(5 + b + iw - 1, 5 + b + ih - 1)), ColorToRGB(want));
      EXPECT_EQ(ColorToRGB(c->GetPixel(5 + b + iw, 5 + b + ih)), 0xFFFFFFu);
      // Spacing stays clear, the border is black, the outer spacing clear.
      EXPECT_EQ(ColorToRGB(c->GetPixel(5 + b - 1, 5 + b + 2)), 0xFFFFFFu);
      // The outer spacing takes px(2) columns, so this is the first column of the border, and the
      // one before it is still clear.
      EXPECT_EQ(ColorToRGB(c->GetPixel(5 + px(2), 5 + b + 2)), 0u);
      EXPECT_EQ(ColorToRGB(c->GetPixel(5 + px(2) - 1, 5 + b + 2)), 0xFFFFFFu);
    };
    TRVBulletItemInfo bullet(&doc, 1, &list, rvvaBaseline);
    check(bullet, clLime);
    // A bullet's image keeps its 8 pixels at either resolution, whereas the picture below scales:
    // its 12 pixels become 75 at 600 dpi.
    EXPECT_EQ(bullet.GetImageWidth(&style, ppi), 8);
    TRVGraphicItemInfo pic(&doc, SolidBitmap(12, 9, clBlue), rvvaBaseline);
    check(pic, clBlue);
    EXPECT_EQ(pic.GetImageWidth(&style, ppi), style.StandardPixelsToPixels(12, ppi));
  }
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST_F(RVPictureItemsTest, PictureSizes) {
  TRVGraphicItemInfo pic(&doc, SolidBitmap(100, 50, clRed), rvvaBaseline);
  pic.Spacing = 0;
  pic.ImageWidth = 200;
  EXPECT_EQ(pic.GetImageWidth(&style, 96), 200);
  // Setting only the width does not scale the height in proportion; it stays at the bitmap's own
  // 50.
  EXPECT_EQ(pic.GetImageHeight(&style, 96), 50);
  pic.Spacing = 1;
  pic.BorderWidth = 1;
  pic.OuterHSpacing = 2;
  // 200 for the image plus twice 1 + 1 + 2 for spacing, border and outer spacing.
  EXPECT_EQ(pic.GetWidth(&style, 96), 208);
  EXPECT_TRUE(pic.GetBoolValue(rvbpValid));
  EXPECT_TRUE(pic.GetBoolValueEx(rvbpPrintToBMP, &style));
  TRVHotGraphicItemInfo hot(&doc, SolidBitmap(2, 2, clRed), rvvaBaseline);
  EXPECT_EQ(hot.StyleNo, -10);
  EXPECT_TRUE(hot.GetBoolValueEx(rvbpJump, &style));
}

// Printing through a bitmap: a whole picture grows the background to its size; a page part
// shows the slice from its top.
TEST_F(RVPictureItemsTest, PrintToBitmapGrowsTheBackgroundAndShiftsParts) {
  TBitmap* src = SolidBitmap(4, 6, clRed);
  // The upper three rows stay red and the lower three turn blue, so a pixel's colour tells which
  // half of the picture it came from. The item takes over the bitmap, so it is not deleted here.
  src->Canvas()->Brush()->SetColor(clBlue);
  src->Canvas()->FillRect(TRect(0, 3, 4, 6));
  TRVGraphicItemInfo pic(&doc, src, rvvaBaseline);
  TBitmap bk;
  bk.SetPixelFormat(pf24bit);
  bk.SetSize(2, 2);
  ASSERT_TRUE(pic.PrintToBitmapEx(&bk, clNone, false, &doc, nullptr));
  EXPECT_EQ(bk.GetWidth(), 4);
  EXPECT_EQ(bk.GetHeight(), 6);
  EXPECT_EQ(ColorToRGB(bk.Canvas()->GetPixel(1, 1)), ColorToRGB(clRed));
  EXPECT_EQ(ColorToRGB(bk.Canvas()->GetPixel(1, 4)), ColorToRGB(clBlue));
  TRVImagePrintPart part;
  // The part covers rows 3 to 5, all of them blue. Row 0 of the slice must therefore show row 3 of
  // the picture, and the slice must keep its height of 3 instead of growing to 6.
  part.ImgTop = 3;
  part.ImgHeight = 3;
  TBitmap slice;
  slice.SetPixelFormat(pf24bit);
  slice.SetSize(4, 3);
  ASSERT_TRUE(pic.PrintToBitmapEx(&slice, clWhite, false, &doc, &part));
  EXPECT_EQ(slice.GetHeight(), 3);
  EXPECT_EQ(ColorToRGB(slice.Canvas()->GetPixel(1, 0)), ColorToRGB(clBlue));
  EXPECT_EQ(ColorToRGB(slice.Canvas()->GetPixel(1, 2)), ColorToRGB(clBlue));
}

TEST_F(RVPictureItemsTest, TransparencyLinesOnlyForBitmaps) {
  TRVGraphicItemInfo pic(&doc, SolidBitmap(4, 4, clRed), rvvaBaseline);
  pic.GraphicHolder->SetTransparent(true);
  pic.GraphicHolder->SetTransparentMode(tmFixed);
  pic.GraphicHolder->SetTransparentColor(clRed);
  // Counting what a plain box writes keeps the test independent of the properties that all boxes
  // share; the bitmap adds exactly three.
  Integer base = TRVRectItemInfo(&doc).GetRVFExtraPropertyCount();
  EXPECT_EQ(pic.GetRVFExtraPropertyCount(), base + 3);
  TRVMemoryStream ms;
  pic.SaveRVFExtraProperties(ms);
  // A TColor has red in its lowest byte, so clRed is written as 255.
  EXPECT_EQ(Lines(StreamBytes(ms)), (std::vector<std::string>{"transparent=1", "tmode=1", "tcolor=255"}));

  auto* png = new TPngImage();
  std::string bytes = ReadFile(std::string(TEST_DATA_DIR) + "/pictures/alpha.png");
  TBytesStream in(bytes);
  png->LoadFromStream(&in);
  TRVGraphicItemInfo pngItem(&doc, png, rvvaBaseline);
  // Switching transparency on changes nothing for a PNG: it writes no more properties than a plain
  // box.
  pngItem.GraphicHolder->SetTransparent(true);
  EXPECT_EQ(pngItem.GetRVFExtraPropertyCount(), base);
}

TEST_F(RVPictureItemsTest, DocXNamesAndBorder) {
  EXPECT_EQ(TRVGraphicItemInfo::GetOOXMLRelationshipId(3), "prId3");
  std::unique_ptr<TBitmap> bmp(SolidBitmap(2, 2, clRed));
  EXPECT_EQ(TRVGraphicItemInfo::GetOOXMLImageFileName(4, bmp.get()), "img4.bmp");
  TRVGraphicItemInfo pic(&doc, SolidBitmap(10, 10, clRed), rvvaBaseline);
  EXPECT_EQ(pic.GetAdditionalOOXMLRunProperties(&doc, 0, nullptr), "");
  // Word measures borders in eighths of a point: 2 pixels at 96 dpi are 1.5 points, which is 12.
  pic.BorderWidth = 2;
  EXPECT_EQ(pic.GetAdditionalOOXMLRunProperties(&doc, 0, nullptr),
            "<w:bdr w:val=\"single\" w:sz=\"12\" w:space=\"1\" w:color=\"000000\"/>");
  // A border without a colour is not drawn, so it is left out even though its width is still 2.
  pic.BorderColor = clNone;
  EXPECT_EQ(pic.GetAdditionalOOXMLRunProperties(&doc, 0, nullptr), "");
  // The flag says whether the answer is a new picture that the caller must delete. The bitmap is
  // converted to PNG here, so it is one, and the test frees it below.
  bool owned = false;
  TGraphic* g = pic.GetExportGraphic(owned);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(owned);
  EXPECT_EQ(RVGraphicHandler()->GetGraphicType(g), rvgtPNG);
  if (owned) delete g;
}

TEST_F(RVPictureItemsTest, PictureHTMLEscapesTheSource) {
  TRVGraphicItemInfo pic(&doc, SolidBitmap(10, 10, clRed), rvvaMiddle);
  pic.Alt = u"x";
  pic.Spacing = 0;
  EXPECT_EQ(pic.GetHTMLCode(&doc, 0, u"a\"b&c\\d.png", u"", {}, false, "", ""),
            "<img align=middle alt=\"x\" src=\"a&quot;b&amp;c/d.png\">");
  // Without a location there is nothing to refer to, and no tag is written at all.
  EXPECT_EQ(pic.GetHTMLCode(&doc, 0, u"", u"", {}, false, "", ""), "");
  pic.ImageFileName = u"/tmp/site/pics/p.png";
  // The path of the page is cut off the front of the item's file name, leaving a relative link.
  // Without the option the item's file name is not used.
  EXPECT_EQ(pic.GetDefaultHTMLLocation(u"/tmp/site/", {rvsoUseItemImageFileNames}), u"pics/p.png");
  EXPECT_EQ(pic.GetDefaultHTMLLocation(u"/tmp/site/", {}), u"");
}

// Pictures saved as files for the writers: pages keep PNG and JPEG as they are, other pictures
// are drawn on the file's colour and become JPEG for HTML, bitmaps for the other formats; the
// application may save a picture itself; the HTML piece of a picture item asks in that order.
TEST_F(RVPictureItemsTest, PicturesSavedAsFilesForTheWriters) {
  // mkdtemp replaces the X's in place, so it needs a writable array and not a string literal.
  char dirTemplate[] = "/tmp/rvpicsXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const UnicodeString path = UTF8ToUnicode(dir + "/");
  std::filesystem::create_directories(dir + "/pics");
  const std::string pngBytes = ReadFile(std::string(TEST_DATA_DIR) + "/pictures/alpha.png");
  std::unique_ptr<TPngImage> png(new TPngImage());
  {
    TBytesStream s(pngBytes);
    png->LoadFromStream(&s);
  }
  std::unique_ptr<TBitmap> red(SolidBitmap(3, 2, clRed));
  // Each saved file raises the counter first and then uses it in its name, whatever the format: 1
  // for the PNG, 2 for the JPEG, 3 for the bitmap. The later checks in this test go on from that
  // value.
  Integer no = 0;
  EXPECT_EQ(doc.SavePicture(rvsfHTML, u"img", path, no, false, clNone, png.get()), u"img1.png");
  EXPECT_EQ(ReadFile(dir + "/img1.png"), pngBytes) << "written as it is";
  EXPECT_EQ(doc.SavePicture(rvsfHTML, u"pics/img", path, no, false, clNone, red.get()), u"pics/img2.jpg");
  EXPECT_EQ(ReadFile(dir + "/pics/img2.jpg").substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(no, 2);
  const UnicodeString bmpName = doc.SavePicture(rvsfRTF, u"img", path, no, false, clNone, red.get());
  EXPECT_EQ(bmpName, u"img3.bmp");
  TBitmap back;
  TRVGraphicHandler::LoadGraphicFromFile(&back, path + bmpName);
  EXPECT_EQ(back.GetWidth(), 3);
  EXPECT_EQ(back.GetHeight(), 2);
  EXPECT_EQ(ColorToRGB(back.Canvas()->GetPixel(1, 1)), 0x0000FFu);

  // An application that saves the picture itself, or leaves it to the document.
  class TSaving : public TTestEvents {
   public:
    void SaveImage2(TPersistent*, Integer ItemNo, TGraphic*, TRVSaveFormat, const UnicodeString&,
                    const UnicodeString&, Integer& ImageSaveNo, UnicodeString& Location, bool& DoDefault) override {
      // Notes each item it is asked about, even when it leaves the saving to the document.
      // Clearing DoDefault is what tells the document that Location already holds the answer.
      Items.push_back(ItemNo);
      DoDefault = !Own;
      if (Own) Location = u"own.png";
    }
    void HTMLSaveImage(TPersistent*, Integer, const UnicodeString&, TColor, UnicodeString& Location,
                       bool& DoDefault) override {
      DoDefault = !OwnHTML;
      if (OwnHTML) Location = u"http://example.invalid/p.png";
    }
    bool Own = true, OwnHTML = false;
    std::vector<Integer> Items;
  } saving;
  doc.Events = &saving;
  EXPECT_EQ(doc.DoSavePicture(rvsfHTML, &doc, 7, u"img", path, no, false, clNone, red.get()), u"own.png");
  // The application named the file itself, so no number was used up; the next picture the document
  // saves is img4.
  EXPECT_EQ(no, 3);
  saving.Own = false;
  EXPECT_EQ(doc.DoSavePicture(rvsfHTML, &doc, 8, u"img", path, no, false, clNone, red.get()), u"img4.jpg");
  EXPECT_EQ(saving.Items, (std::vector<Integer>{7, 8}));
  doc.Events = &events;  // no handler: the document saves
  EXPECT_EQ(doc.DoSavePicture(rvsfHTML, &doc, 0, u"img", path, no, false, clNone, red.get()), u"img5.jpg");

  // The picture item: the application's location, the item's own file, or a saved file.
  doc.AddPicture(u"p", SolidBitmap(4, 4, clBlue));
  auto* pic = static_cast<TRVGraphicItemInfo*>(doc.GetItem(0));
  doc.Events = &saving;
  saving.OwnHTML = true;
  // HTMLSaveImage is asked before anything else, so its address wins although SaveImage2 is there
  // as well.
  EXPECT_EQ(pic->GetHTMLLocation(&doc, 0, path, u"img", no, {}, clNone), u"http://example.invalid/p.png");
  saving.OwnHTML = false;
  pic->ImageFileName = path + u"pics/p.png";
  // With HTMLSaveImage declining, the item's own file name comes next, and only if the option
  // allows it. No file is written, so the counter stays at 5.
  EXPECT_EQ(pic->GetHTMLLocation(&doc, 0, path, u"img", no, {rvsoUseItemImageFileNames}, clNone), u"pics/p.png");
  EXPECT_EQ(no, 5) << "nothing saved";
  saving.Own = true;
  EXPECT_EQ(pic->GetHTMLLocation(&doc, 0, path, u"img", no, {}, clNone), u"own.png");
  saving.Own = false;
  EXPECT_EQ(pic->GetHTMLLocation(&doc, 0, path, u"img", no, {}, clNone), u"img6.jpg");
  // The handler is a local object and the document outlives it, so the pointer goes back to the
  // fixture's events before the test ends.
  doc.Events = &events;
  std::filesystem::remove_all(dir);
}

// A picture read from the file's own bytes is the item's, even when its record says "shared"
// (a shared holder never frees its picture; under the leak checker this test also shows that
// the picture is freed).
TEST_F(RVPictureItemsTest, PictureReadFromAFileIsOwnedEvenWhenMarkedShared) {
  auto* gr = new TBitmap(3, 2);
  doc.AddPicture(u"pic", gr, 0, rvvaBaseline);
  static_cast<TRVGraphicItemInfo*>(doc.Items()->Last())->GraphicHolder->SetShared(true);
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    std::string bytes = Save(doc, binary);
    // Makes sure the record really carries the mark; otherwise the check for an unshared holder
    // below would prove nothing.
    EXPECT_NE(bytes.find("shared"), std::string::npos);
    ASSERT_TRUE(Load(back, bytes));
    auto* got = dynamic_cast<TRVGraphicItemInfo*>(back.Items()->At(0));
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(got->GraphicHolder->GetShared());
    EXPECT_EQ(got->GraphicHolder->GetGraphic()->GetWidth(), 3);
  }
  // The document's own picture is the caller's: it stays shared and is freed here.
  doc.Clear();
  // The document is emptied first so that no item still points to the bitmap when it is deleted.
  delete gr;
}

TEST_F(RVPictureItemsTest, PNGRoundTripsByteForByte) {
  std::string png = ReadFile(std::string(TEST_DATA_DIR) + "/pictures/alpha.png");
  auto* gr = new TPngImage();
  TBytesStream in(png);
  gr->LoadFromStream(&in);
  doc.AddPicture(u"pic", gr, 0, rvvaAbsTop);
  auto* item = static_cast<TRVGraphicItemInfo*>(doc.Items()->Last());
  item->Alt = u"alt";
  item->ImageWidth = 30;
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    std::string bytes = Save(doc, binary);
    ASSERT_TRUE(Load(back, bytes));
    ASSERT_EQ(back.ItemCount(), 1);
    auto* got = dynamic_cast<TRVGraphicItemInfo*>(back.Items()->At(0));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->ItemText, u"pic");
    EXPECT_EQ(got->VAlign, rvvaAbsTop);
    EXPECT_EQ(got->Alt, u"alt");
    EXPECT_EQ(got->ImageWidth, 30);
    TRVMemoryStream out;
    got->GraphicHolder->SaveToStream(out, false);
    // The holder gives back the very bytes it was loaded from, so the PNG is not decoded and
    // compressed again on the way through the file.
    EXPECT_EQ(StreamBytes(out), png);
    // Writing the document that was read must give the same bytes again, which also catches
    // differences in properties not compared one by one.
    EXPECT_EQ(Save(back, binary), bytes);
  }
}

TEST_F(RVPictureItemsTest, UnknownPictureBecomesTheInvalidPicture) {
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    props.RVFWarnings = {};
    props.RVFOptions = ignore ? TRVFOptions{rvfoIgnoreUnknownPicFmt} : TRVFOptions{};
    TRVGraphicItemInfo pic(&doc);
    // The option decides only whether reading goes on: without it the data line fails, with it the
    // item is accepted. In both cases the warning is given and the invalid picture put in place.
    EXPECT_EQ(Feed(pic, {"name", "TNoSuchPicture", "4142434445"}), ignore);
    EXPECT_TRUE(props.RVFWarnings.Contains(rvfwUnknownPicFmt));
    ASSERT_FALSE(pic.GraphicHolder->IsEmpty());
    EXPECT_EQ(pic.GraphicHolder->GetWidth(), style.InvalidPicture()->Width());
  }
  // A class that is not a picture class makes nothing of its name.
  props.RVFWarnings = {};
  props.RVFOptions = {rvfoIgnoreUnknownPicFmt};
  TRVGraphicItemInfo pic(&doc);
  EXPECT_TRUE(Feed(pic, {"name", "TRVTabItemInfo", "00"}));
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwUnknownPicFmt));
  // A known class with data it cannot read: the invalid picture, the item kept.
  props.RVFWarnings = {};
  props.RVFOptions = {};
  TRVGraphicItemInfo bad(&doc);
  // No option is set here, and the item is accepted all the same: unreadable data in a known
  // format is forgiven, an unknown format only on request.
  EXPECT_TRUE(Feed(bad, {"name", "TPngImage", "89504E470D0A1A0A0000"}));
  EXPECT_TRUE(props.RVFWarnings.Contains(rvfwInvalidPicture));
  EXPECT_FALSE(bad.GraphicHolder->IsEmpty());
}

// A picture saved without its data (the application keeps it) that no application supplies when
// the file is read keeps its place as the invalid picture, with the warning; one that is supplied
// is the item's as given.
TEST_F(RVPictureItemsTest, PictureWithoutDataKeepsItsPlace) {
  const std::string bytes = ReadFile(std::string(TEST_DATA_DIR) + "/rvf/damaged/picture_without_data.rvf");
  // Both casts are needed to give the braces one common pointer type. The two cases must end
  // alike: a handler that supplies nothing and no events object at all.
  for (TRVDataRootEvents* e : {static_cast<TRVDataRootEvents*>(&events), static_cast<TRVDataRootEvents*>(nullptr)}) {
    SCOPED_TRACE(e ? "events without a handler" : "no events");
    back.Events = e;
    props.RVFWarnings = {};
    ASSERT_TRUE(Load(back, bytes));
    ASSERT_EQ(back.ItemCount(), 3);
    auto* pic = dynamic_cast<TRVGraphicItemInfo*>(back.GetItem(1));
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->ItemText, u"pic");
    EXPECT_TRUE(pic->SameAsPrev());
    EXPECT_EQ(pic->GraphicHolder->GetWidth(), style.InvalidPicture()->Width());
    EXPECT_TRUE(props.RVFWarnings.Contains(rvfwUnknownPicFmt));
    EXPECT_EQ(back.GetItem(2)->ItemText, u"B");
  }
  class TSupplying : public TTestEvents {
   public:
    TGraphic* RVFPictureNeeded(const UnicodeString& Name, TPersistent*, Integer, Integer, bool) override {
      Asked = Name;
      // A new bitmap on each call; the item that asked for it takes it over.
      return SolidBitmap(4, 3, clRed);
    }
    UnicodeString Asked;
  } supplying;
  back.Events = &supplying;
  props.RVFWarnings = {};
  ASSERT_TRUE(Load(back, bytes));
  EXPECT_EQ(supplying.Asked, u"pic");
  auto* pic = dynamic_cast<TRVGraphicItemInfo*>(back.GetItem(1));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GraphicHolder->GetWidth(), 4);
  // A supplied picture leaves no trace of the missing data, so the warning from the first part
  // must not return.
  EXPECT_TRUE(props.RVFWarnings.Empty());
  back.Events = &events;
}

// Get and set the data of bullets, hotspots, pictures and controls: the class is checked, and the
// setters that answer say whether the layout changes.
TEST_F(RVPictureItemsTest, TypedItemInformation) {
  // The calls below go by index: 0 text, 1 bullet, 2 hotspot, 3 picture, 4 hot picture, 5 control.
  // Adding an item in between would shift them all.
  doc.AddNL(u"text", 0, 0);
  doc.AddBullet(u"b", 1, &list, -1, rvvaMiddle, u"tb");
  doc.AddHotspot(u"h", 0, 2, &list, -1);
  doc.AddPicture(u"p", SolidBitmap(10, 5, clRed), -1, rvvaAbsTop, u"tp");
  doc.AddHotPicture(u"hp", SolidBitmap(3, 3, clBlue));
  auto* button = new TButton();
  doc.AddControl(u"c", button, -1, rvvaBaseline, u"tc");
  TRVUnicodeString name;
  TRVTag tag;
  Integer index = -1, hot = -1;
  TCustomImageList* il = nullptr;

  doc.GetBulletInfo(1, name, index, il, tag);
  EXPECT_EQ(name, u"b");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(il, &list);
  EXPECT_EQ(tag, u"tb");
  TCustomImageList other;
  doc.SetBulletInfo(1, u"b2", 2, &other, u"t2");
  doc.GetBulletInfo(1, name, index, il, tag);
  EXPECT_EQ(name, u"b2");
  EXPECT_EQ(index, 2);
  EXPECT_EQ(il, &list) << "the image list is the application's: never set";
  EXPECT_EQ(tag, u"t2");
  // A hotspot is a bullet too; a bullet is no hotspot.
  doc.GetBulletInfo(2, name, index, il, tag);
  EXPECT_EQ(name, u"h");
  doc.SetHotspotInfo(2, u"h2", 1, 0, nullptr, u"");
  doc.GetHotspotInfo(2, name, index, hot, il, tag);
  EXPECT_EQ(name, u"h2");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(hot, 0);
  EXPECT_EQ(il, &list);

  TGraphic* gr = nullptr;
  TRVVAlign va = rvvaBaseline;
  doc.GetPictureInfo(3, name, gr, va, tag);
  EXPECT_EQ(name, u"p");
  EXPECT_EQ(gr->GetWidth(), 10);
  EXPECT_EQ(va, rvvaAbsTop);
  EXPECT_EQ(tag, u"tp");
  // The same size and alignment: nothing to lay out again, though name, tag and picture change.
  TGraphic* same = SolidBitmap(10, 5, clGreen);
  EXPECT_FALSE(doc.SetPictureInfo(3, u"p2", same, rvvaAbsTop, u"t3"));
  // The picture was replaced, so the pointer fetched earlier must not be used any more and is read
  // anew.
  doc.GetPictureInfo(3, name, gr, va, tag);
  EXPECT_EQ(gr, same);
  EXPECT_EQ(name, u"p2");
  EXPECT_EQ(tag, u"t3");
  // Setting the picture the item already has must not free it; the next call passes the same
  // pointer again.
  EXPECT_FALSE(doc.SetPictureInfo(3, u"p2", same, rvvaAbsTop, u"t3")) << "the item's own picture";
  EXPECT_TRUE(doc.SetPictureInfo(3, u"p2", same, rvvaMiddle, u"t3"));
  // One more row in height is enough to need a new layout, even with the alignment unchanged.
  EXPECT_TRUE(doc.SetPictureInfo(3, u"p2", SolidBitmap(10, 6, clGreen), rvvaMiddle, u"t3"));
  // A hot picture is a picture.
  EXPECT_TRUE(doc.SetPictureInfo(4, u"hp", SolidBitmap(4, 3, clBlue), rvvaBaseline, u""));

  TControl* ctrl = nullptr;
  doc.GetControlInfo(5, name, ctrl, va, tag);
  EXPECT_EQ(name, u"c");
  EXPECT_EQ(ctrl, button);
  EXPECT_EQ(va, rvvaBaseline);
  EXPECT_EQ(tag, u"tc");
  // Name and tag do not affect the layout, so the answer is false; the change of alignment after
  // it makes it true.
  EXPECT_FALSE(doc.SetControlInfo(5, u"c2", rvvaBaseline, u""));
  EXPECT_TRUE(doc.SetControlInfo(5, u"c2", rvvaMiddle, u""));
  doc.GetControlInfo(5, name, ctrl, va, tag);
  EXPECT_EQ(name, u"c2");
  EXPECT_EQ(va, rvvaMiddle);
  EXPECT_EQ(ctrl, button);

  // Any other class: the error, and the item left as it was.
  const auto wrong = [](const std::function<void()>& call) {
    // True only for this error with exactly this message. A call that does not throw gives false,
    // and an exception of another type leaves the lambda and fails the test.
    try {
      call();
    } catch (const EVazeVedaError& e) {
      return e.Message() == u"Can't get or set this kind of information for this item";
    }
    return false;
  };
  EXPECT_TRUE(wrong([&] { doc.GetBulletInfo(0, name, index, il, tag); }));
  EXPECT_TRUE(wrong([&] { doc.GetHotspotInfo(1, name, index, hot, il, tag); }));
  EXPECT_TRUE(wrong([&] { doc.SetHotspotInfo(1, u"x", 0, 0, nullptr, u""); }));
  EXPECT_TRUE(wrong([&] { doc.GetPictureInfo(1, name, gr, va, tag); }));
  // The null picture does no harm because the class is checked before the arguments are used.
  EXPECT_TRUE(wrong([&] { doc.SetPictureInfo(5, u"x", nullptr, va, u""); }));
  EXPECT_TRUE(wrong([&] { doc.GetControlInfo(3, name, ctrl, va, tag); }));
  EXPECT_TRUE(wrong([&] { doc.SetControlInfo(0, u"x", va, u""); }));
  EXPECT_TRUE(wrong([&] { doc.SetBulletInfo(3, u"x", 0, nullptr, u""); }));
  // The refused setters were given the name "x"; the earlier names show that nothing was stored
  // before the check.
  EXPECT_EQ(doc.GetItem(1)->ItemText, u"b2");
  EXPECT_EQ(doc.GetItem(5)->ItemText, u"c2");
}

TEST_F(RVPictureItemsTest, HugeSidesFromAFileAreBounded) {
  TRVGraphicItemInfo pic(&doc);
  // The temporary bitmap lives until the end of the full expression, so the pointer is still valid
  // while it is turned into hex.
  std::string hex = RVFSavePictureToHex(std::unique_ptr<TBitmap>(SolidBitmap(2, 2, clRed)).get());
  ASSERT_TRUE(Feed(pic, {"name", "TBitmap", "width=2000000000", "height=2000000000", hex}));
  EXPECT_EQ(pic.ImageWidth, RVMaxPictureSidePixels);
  EXPECT_EQ(pic.ImageHeight, RVMaxPictureSidePixels);
  // The limit applies to the size at which the picture is shown; the picture itself keeps its own
  // 2 pixels.
  EXPECT_EQ(pic.GraphicHolder->GetWidth(), 2);
}

// ---------------------------------------------------------------------------------------------
// Random documents of every kind here, with text between, in both RVF forms.

void ExpectSameBox(TRVRectItemInfo* a, TRVRectItemInfo* b) {
  // Compares with EXPECTs, so one run reports every property that differs. Alignment and the
  // hidden state are left to the caller.
  EXPECT_EQ(a->VShift, b->VShift);
  EXPECT_EQ(a->VShiftAbs, b->VShiftAbs);
  EXPECT_EQ(a->Spacing, b->Spacing);
  EXPECT_EQ(a->BorderWidth, b->BorderWidth);
  EXPECT_EQ(a->BorderColor, b->BorderColor);
  EXPECT_EQ(a->BackgroundColor, b->BackgroundColor);
  EXPECT_EQ(a->OuterHSpacing, b->OuterHSpacing);
  EXPECT_EQ(a->OuterVSpacing, b->OuterVSpacing);
}

TEST_F(RVPictureItemsTest, RandomDocumentsOfEveryKindRoundTrip) {
  // The fixed seed makes a failing round repeatable with the same build. Another compiler may
  // build different documents, since C++ leaves open the order in which arguments such as word()
  // and pick(3) are evaluated.
  std::mt19937 rng(20261223);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Chosen to strain the file format: an empty name, a space, quotes with an accented letter, a
  // character outside Latin, and text that looks like a property line.
  const std::vector<std::u16string> words = {u"", u"a b", u"\u00e9\"q\"", u"\u4e2d", u"x=1"};
  auto word = [&]() { return words[static_cast<size_t>(pick(static_cast<int>(words.size())))]; };
  std::string png = ReadFile(std::string(TEST_DATA_DIR) + "/pictures/alpha.png");
  for (int round = 0; round < 60; ++round) {
    doc.Clear();
    int count = 1 + pick(12);
    for (int i = 0; i < count; ++i) {
      // One time in three the item starts a paragraph of style 0 or 1; otherwise -1 keeps it in
      // the current one.
      Integer para = pick(3) == 0 ? pick(2) : -1;
      TRVVAlign va = static_cast<TRVVAlign>(pick(7));
      // Values 3 and 4 both fall to the default branch, so pictures come up twice as often as each
      // other kind.
      switch (pick(5)) {
        // The added letter keeps a text item from being empty when the empty word is drawn.
        case 0: doc.AddNL(word() + u"t", pick(3), para); break;
        case 1: {
          doc.AddTab(pick(3), para);
          auto* t = static_cast<TRVTabItemInfo*>(doc.Items()->Last());
          t->Hidden = pick(2);
          t->DeleteProtect = pick(2);
          if (pick(2)) t->SetHint(word());
          break;
        }
        case 2:
          if (pick(2))
            doc.AddBullet(word(), pick(3), &list, para, va, pick(2) ? word() : u"");
          else
            doc.AddHotspot(word(), pick(3), pick(3), &list, para, va);
          break;
        default: {
          TGraphic* g;
          if (pick(2)) {
            auto* p = new TPngImage();
            TBytesStream in(png);
            p->LoadFromStream(&in);
            g = p;
          } else {
            g = SolidBitmap(1 + pick(5), 1 + pick(5), TColor(pick(0x1000000)));
          }
          if (pick(2))
            doc.AddPicture(word(), g, para, va);
          else
            doc.AddHotPicture(word(), g, para, va);
          auto* pic = static_cast<TRVGraphicItemInfo*>(doc.Items()->Last());
          pic->ImageWidth = pick(3) * 10;
          pic->Alt = word();
          pic->FResizable = pick(2);
          // Limited to bitmaps because a PNG writes no transparency lines, so the setting would be
          // lost and the comparison below would fail.
          if (pick(3) == 0 && dynamic_cast<TBitmap*>(pic->Image())) {
            pic->GraphicHolder->SetTransparent(true);
            pic->GraphicHolder->SetTransparentMode(pick(2) ? tmFixed : tmAuto);
            pic->GraphicHolder->SetTransparentColor(clRed);
          }
        }
      }
      // Reaches bullets, hotspots and pictures, which are all boxes; text and tabs are left alone.
      if (auto* box = dynamic_cast<TRVRectItemInfo*>(doc.Items()->Last())) {
        box->Spacing = pick(3);
        box->BorderWidth = pick(2);
        box->BorderColor = pick(2) ? clBlack : TColor(0x00FF00);
        box->BackgroundColor = pick(2) ? clNone : TColor(0x123456);
        box->OuterHSpacing = pick(3);
        box->VShift = pick(3) * 10 - 10;
        box->Hidden = pick(4) == 0;
      }
    }
    for (bool binary : {false, true}) {
      SCOPED_TRACE(testing::Message() << "round " << round << (binary ? " binary" : " text"));
      std::string bytes = Save(doc, binary);
      ASSERT_TRUE(Load(back, bytes));
      ASSERT_EQ(back.ItemCount(), doc.ItemCount());
      for (Integer i = 0; i < doc.ItemCount(); ++i) {
        SCOPED_TRACE(i);
        TCustomRVItemInfo* a = doc.Items()->At(i);
        TCustomRVItemInfo* b = back.Items()->At(i);
        // Must be an ASSERT: the static_casts below rely on both items being of the same class.
        ASSERT_EQ(a->ClassName(), b->ClassName());
        EXPECT_EQ(a->ItemText, b->ItemText);
        EXPECT_EQ(a->ParaNo, b->ParaNo);
        EXPECT_EQ(a->Tag(), b->Tag());
        EXPECT_EQ(a->Hint(), b->Hint());
        if (auto* ta = dynamic_cast<TRVTabItemInfo*>(a)) {
          auto* tb = static_cast<TRVTabItemInfo*>(b);
          EXPECT_EQ(ta->TextStyleNo(), tb->TextStyleNo());
          EXPECT_EQ(ta->Hidden, tb->Hidden);
          EXPECT_EQ(ta->DeleteProtect, tb->DeleteProtect);
        }
        auto* ra = dynamic_cast<TRVRectItemInfo*>(a);
        // Text and tabs have no box, so their comparison ends here.
        if (!ra) continue;
        auto* rb = static_cast<TRVRectItemInfo*>(b);
        ExpectSameBox(ra, rb);
        EXPECT_EQ(ra->VAlign, rb->VAlign);
        EXPECT_EQ(ra->Hidden, rb->Hidden);
        if (auto* ba = dynamic_cast<TRVBulletItemInfo*>(a)) {
          auto* bb = static_cast<TRVBulletItemInfo*>(b);
          EXPECT_EQ(ba->ImageIndex, bb->ImageIndex);
          EXPECT_EQ(ba->ImageList, bb->ImageList);
        }
        if (auto* ha = dynamic_cast<TRVHotspotItemInfo*>(a)) {
          EXPECT_EQ(ha->HotImageIndex, static_cast<TRVHotspotItemInfo*>(b)->HotImageIndex);
        }
        if (auto* pa = dynamic_cast<TRVGraphicItemInfo*>(a)) {
          auto* pb = static_cast<TRVGraphicItemInfo*>(b);
          EXPECT_EQ(pa->ImageWidth, pb->ImageWidth);
          EXPECT_EQ(pa->Alt, pb->Alt);
          EXPECT_EQ(pa->FResizable, pb->FResizable);
          EXPECT_EQ(pa->GraphicHolder->GetTransparent(), pb->GraphicHolder->GetTransparent());
          TRVMemoryStream ma, mb;
          pa->GraphicHolder->SaveToStream(ma, false);
          pb->GraphicHolder->SaveToStream(mb, false);
          EXPECT_EQ(StreamBytes(ma), StreamBytes(mb));
        }
      }
      EXPECT_EQ(Save(back, binary), bytes);
      // Stops at the first bad document, so the log shows one round and one form rather than the
      // errors of all the following rounds.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
