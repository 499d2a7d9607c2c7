/*
 * Checks the break item, a horizontal rule in a document, from creation by style number to painted
 * pixels. The fixture registers its class under -1 and lends the tests one style and one document,
 * from which they build their own items. The text, RTF, DocX and HTML tests pin output strings,
 * sizes are checked at 96 and 192 dpi, and painting is checked by reading single pixels of a white
 * bitmap.
 */
#include <gtest/gtest.h>

#include "DocTestKinds.h"
#include "Graphics.h"
#include "RVBreakItem.h"
#include "RVFontInfo.h"

namespace {

class RVBreakItemTest : public testing::Test {
 protected:
  RVBreakItemTest() { RVSetBuiltInItemClass(-1, TRVBreakItemInfo::StaticClass()); }
  TRVStyle style;
  // Takes the address of style, so it is declared after it: style is built first and destroyed
  // last.
  TTestRVData doc{&style};
};

TEST_F(RVBreakItemTest, DefaultsAndFactory) {
  auto item = RVCreateItemByStyleNo(-1, &doc);
  auto* br = dynamic_cast<TRVBreakItemInfo*>(item.get());
  ASSERT_NE(br, nullptr);
  EXPECT_EQ(br->LineWidth, 1);
  EXPECT_EQ(br->Style, rvbsLine);
  EXPECT_EQ(br->Color, clNone);
  EXPECT_TRUE(br->GetBoolValue(rvbpFullWidth));
  EXPECT_TRUE(br->GetBoolValue(rvbpIgnorePara));
  EXPECT_FALSE(br->GetBoolValueEx(rvbpPrintToBMP, &style));
  EXPECT_FALSE(br->GetBoolValueEx(rvbpPrintToBMPIfNoMetafiles, &style));
  EXPECT_TRUE(br->GetBoolValueEx(rvbpActualPrintSize, &style));
  br->SetBR(true);  // refused for a full-line item
  EXPECT_FALSE(br->BR());
}

TEST_F(RVBreakItemTest, ExtraPropertiesAndCopy) {
  TRVBreakItemInfo br(&doc, 4, rvbs3d, clBlue);
  Integer v;
  ASSERT_TRUE(br.GetExtraIntPropertyEx(rveipcBreakLineWidth, v));
  EXPECT_EQ(v, 4);
  EXPECT_TRUE(br.SetExtraIntPropertyEx(rveipcBreakStyle, rvbsDotted));
  EXPECT_FALSE(br.SetExtraIntPropertyEx(rveipcBreakStyle, 9));  // no such look
  EXPECT_EQ(br.Style, rvbsDotted);
  EXPECT_TRUE(br.SetExtraIntProperty(rvepDeleteProtect, 5));
  EXPECT_TRUE(br.DeleteProtect);
  auto copy = br.CreateCopy(&doc, false);
  auto* c = static_cast<TRVBreakItemInfo*>(copy.get());
  EXPECT_EQ(c->LineWidth, 4);
  EXPECT_EQ(c->Style, rvbsDotted);
  EXPECT_EQ(c->Color, clBlue);
  EXPECT_TRUE(c->DeleteProtect);
}

TEST_F(RVBreakItemTest, ZeroWidthWritesDashAndBecomesOne) {
  TRVBreakItemInfo br(&doc, 0, rvbsLine, clNone);
  // A width of 0 gives the dash, and after the call the width is 1, so the order of these two
  // checks matters.
  EXPECT_EQ(br.AsText(&doc, 0, u"", nullptr), u"-");
  EXPECT_EQ(br.LineWidth, 1);
  br.LineWidth = 3;
  // Here the text has one sign per unit of width; the cap of 65535 below keeps a huge width from
  // producing a string of MaxInt characters.
  EXPECT_EQ(br.AsText(&doc, 0, u"", nullptr), u"===");
  br.LineWidth = MaxInt;  // from a damaged file
  EXPECT_EQ(br.AsText(&doc, 0, u"", nullptr).size(), 65535u);
}

TEST_F(RVBreakItemTest, SizeOnFormatting) {
  struct Case {
    Integer width, height, desc;
  };
  // The descent is half the width, rounded down but at least 5, and the height is twice the
  // descent plus one. So 12 gives 6 and 13, 4 is lifted to 5 and 11, and 21 gives 10 and 21.
  for (Case c : {Case{12, 13, 6}, Case{4, 11, 5}, Case{10, 11, 5}, Case{21, 21, 10}}) {
    TRVBreakItemInfo br(&doc, Byte(c.width), rvbsLine, clNone);
    Integer w, h, d;
    br.GetSize(500, &style, nullptr, 96, w, h, d);
    EXPECT_EQ(h, c.height) << c.width;
    EXPECT_EQ(d, c.desc) << c.width;
    EXPECT_EQ(w, 490);
  }
  // For a 192-dpi device the margins and the half line scale with it.
  TRVScreenAndDevice sad{96, 96, 192, 192, 96};
  TRVBreakItemInfo br(&doc, 12, rvbsLine, clNone);
  Integer w, h, d;
  br.GetSize(1000, &style, &sad, 96, w, h, d);
  EXPECT_EQ(w, 980);
  EXPECT_EQ(d, 12);
  EXPECT_EQ(h, 25);
}

TEST_F(RVBreakItemTest, RTFAtNestingLevels) {
  TRVBreakItemInfo br(&doc, 2, rvbsLine, clRed);
  // Two pixels at 96 dpi are 1.5 points, or 30 twips, hence brdrw30; the third argument, 3,
  // becomes the colour index after brdrcf.
  EXPECT_EQ(br.GetRTFCode(&style, 0, 3, false), "\\pard\\plain\\fs6\\brdrb\\brdrs\\brdrw30\\brdrcf3\\par\\pard");
  EXPECT_EQ(br.GetRTFCode(&style, 1, 3, false),
            "\\pard\\intbl\\itap1\\plain\\fs6\\brdrb\\brdrs\\brdrw30\\brdrcf3\\par\\pard\\intbl\\itap1");
  // Level 2 writes itap2 without intbl. The table words are repeated after the closing pard
  // because pard resets the paragraph properties.
  EXPECT_EQ(br.GetRTFCode(&style, 2, 0, false),
            "\\pard\\itap2\\plain\\fs6\\brdrb\\brdrs\\brdrw30\\brdrcf0\\par\\pard\\itap2");
  EXPECT_EQ(br.GetRTFCode(&style, 0, 0, true), "{\\v\\pard\\plain\\fs6\\brdrb\\brdrs\\brdrw30\\brdrcf0\\par\\pard}");
}

TEST_F(RVBreakItemTest, DocXAndHTML) {
  TRVBreakItemInfo br3d(&doc, 2, rvbs3d, clRed);
  // The 3D break is filled with grey, not with its own red; the second argument numbers the id.
  EXPECT_EQ(br3d.GetOOXMLCode(&style, 1),
            "<w:pict><v:rect id=\"hr1\" style=\"width:0;height:2px\" o:hralign=\"center\" o:hrstd=\"t\" o:hr=\"t\" "
            "fillcolor=\"#a0a0a0\" stroked=\"f\"/></w:pict>");
  // TColor keeps red in the low byte, so 0x0000ff is written as FF0000.
  TRVBreakItemInfo line(&doc, 1, rvbsLine, TColor(0x0000ff));
  EXPECT_NE(line.GetOOXMLCode(&style, 2).find("o:hrnoshade=\"t\" o:hr=\"t\" fillcolor=\"#FF0000\""), std::string::npos);
  TRVBreakItemInfo plain(&doc, 1, rvbsLine, clNone);
  EXPECT_NE(plain.GetOOXMLCode(&style, 3).find("fillcolor=\"#000000\""), std::string::npos);
  // No noshade for a 3D break; a plain one carries it.
  EXPECT_EQ(br3d.GetHTMLCode(&doc, false, "", "", "noshade", true), "<hr size=2 color=\"#FF0000\">");
  // XHTML (empty elements ended by a slash) quotes the size.
  EXPECT_EQ(plain.GetHTMLCode(&doc, false, "  ", " /", "noshade=\"noshade\"", true)
                .rfind("  <hr noshade=\"noshade\" size=\"1\" ", 0),
            0u);
  EXPECT_EQ(line.GetHTMLCode(&doc, true, "", "", "", true),
            "<hr style=\"height: 1px; color : #FF0000; background-color : #FF0000; border-width : 0px;\">");
}

TEST_F(RVBreakItemTest, RVFHeaderTail) {
  TRVBreakItemInfo br(&doc);
  bool used = false;
  // The tail holds colour, style and width, in that order.
  const char* p = "255 2 7";
  ASSERT_TRUE(br.ReadRVFHeaderTail(p, &doc, true, used));
  EXPECT_EQ(br.Color, 255);
  EXPECT_EQ(br.Style, rvbs3d);
  EXPECT_EQ(br.LineWidth, 7);
  p = "";
  ASSERT_TRUE(br.ReadRVFHeaderTail(p, &doc, true, used));
  EXPECT_EQ(br.Color, clNone);
  EXPECT_EQ(br.LineWidth, style.StandardPixelsToUnits(1));
  p = "1 2";  // only two numbers: the item fails
  EXPECT_FALSE(br.ReadRVFHeaderTail(p, &doc, true, used));
}

TEST_F(RVBreakItemTest, PaintsASolidLineCentred) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(40, 20);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect(0, 0, 40, 20));
  TRVBreakItemInfo br(&doc, 4, rvbsLine, clBlack);
  br.PaintLine(bmp.Canvas(), 5, 0, 30, 13, {}, &style, &doc);
  // Centre line at 6, four pixels thick: rows 4..7 inked inside the box, none outside.
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(20, 6)), 0);
  // The box covers columns 5 to 34, so 2 and 38 lie outside it, while row 1 is inside the box but
  // above the line.
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(20, 1)), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(2, 6)), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(38, 6)), 0xFFFFFF);
}

TEST_F(RVBreakItemTest, Paints3DFrameAndRectangle) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(40, 20);
  auto clear = [&] {
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(TRect(0, 0, 40, 20));
  };
  clear();
  // 4 pixels in a 13-pixel box at 5,0: y1 = 6 - 2 = 4, y2 = 8; the frame is (5,4)-(34,7).
  TRVBreakItemInfo br(&doc, 4, rvbs3d, clNone);
  br.PaintLine(bmp.Canvas(), 5, 0, 30, 13, {}, &style, &doc);
  // System colours are resolved by the same call as the pixels, so the test holds under another
  // colour scheme.
  TColor shadow = ColorToRGB(clBtnShadow), face = ColorToRGB(clBtnFace);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(5, 5)), shadow);   // left edge
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(20, 4)), shadow);  // top edge
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(34, 5)), face);    // right edge
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(20, 7)), face);    // bottom edge
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(20, 5)), 0xFFFFFF);  // hollow
  clear();
  TRVBreakItemInfo rect(&doc, 4, rvbsRectangle, clBlack);
  rect.PaintLine(bmp.Canvas(), 5, 0, 30, 13, {}, &style, &doc);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(5, 5)), 0);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(20, 7)), 0);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(20, 5)), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(bmp.Canvas()->GetPixel(20, 8)), 0xFFFFFF);
}

}  // namespace
