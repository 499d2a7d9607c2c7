/*
 * Tests the label item: its defaults, its data lines written and read back, its measuring, and its
 * RTF, OOXML, HTML and painted output. The fixture holds one style sheet and one document built on
 * it, and labels made on that document are measured and drawn with the sheet's text styles.
 * Writing tests save a label to a memory stream and split it into lines; reading tests hand lines
 * straight to the item, without a document around it. The closing test covers the field text
 * formatter, which needs neither.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocTestKinds.h"
#include "FieldTestDocs.h"
#include "Graphics.h"
#include "RVClasses.h"
#include "RVFontInfo.h"
#include "RVLabelItem.h"
#include "WinGdi.h"
#include "RVStyle.h"

namespace {

// The header's count equals the data lines written after it.
void ExpectCountMatches(const std::vector<std::string>& lines) {
  // A failed ASSERT leaves just this helper, not the test that called it. The check comes first
  // because lines[0] is read next.
  ASSERT_FALSE(lines.empty());
  const char* p = lines[0].c_str();
  Integer styleNo = 0, count = 0;
  ASSERT_EQ(std::sscanf(p, "%d %d", &styleNo, &count), 2);
  // The header is itself one of the lines but is not in its own count: "-200 7 ..." stands at the
  // head of 8 lines.
  EXPECT_EQ(count + 1, static_cast<Integer>(lines.size())) << lines[0];
}

class RVLabelItemTest : public testing::Test {
 protected:
  // Declared before doc, which takes its address: members are built in this order and destroyed in
  // reverse, so the style outlives the document.
  TRVStyle style;
  TTestRVData doc{&style};

  // Feeds hand-written data lines to an item as the RVF reader does.
  static void Feed(TCustomRVItemInfo& item, TCustomRVData& data, const std::vector<std::string>& lines,
                   TRVUnicodeString* name = nullptr) {
    // Kept outside the loop so that one set serves the whole item. The name comes from one line in
    // the middle and must still be there after the property lines that follow it.
    TRVUnicodeString n;
    TRVFReadMode mode = rmText;
    TRVFReadState state = rstData;
    bool complete = true, nameUsed = false;
    // Index 0 is the first data line, the label's text. The header line must be left out by the
    // caller.
    for (size_t i = 0; i < lines.size(); ++i)
      item.ReadRVFLine(lines[i], &data, 0, static_cast<Integer>(i), static_cast<Integer>(lines.size()), n, mode,
                       state, true, complete, nameUsed, 96);
    if (name) *name = n;
  }
};

TEST_F(RVLabelItemTest, NewLabelDefaultsAndTypoMetricLine) {
  // The item is made from its style number alone, so this also checks that -200 is registered for
  // the label class. The variable item keeps ownership; label is a second view of the same object.
  auto item = RVCreateItemByStyleNo(-200, &doc);
  auto* label = dynamic_cast<TRVLabelItemInfo*>(item.get());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->VAlign, rvvaBaseline);
  EXPECT_EQ(label->Spacing, 0);
  EXPECT_TRUE(label->UseTypoMetric);
  EXPECT_EQ(label->Cursor, 0);
  EXPECT_EQ(label->ParentRVData(), &doc);
  EXPECT_TRUE(label->GetBoolValue(rvbpAlwaysInText));
  EXPECT_TRUE(label->GetBoolValue(rvbpSwitchToAssStyleNo));

  label->SetText(u"Caption");
  {
    TRVMemoryStream ms;
    label->SaveRVF(ms, &doc, 0, 0, u"lbl", nullptr, false, nullptr);
    auto lines = SplitLines(StreamBytes(ms));
    ExpectCountMatches(lines);
    // A label has no padding, so it differs from the box default and is written.
    ASSERT_EQ(lines.size(), 8u);
    // The 7 counts the text, five fixed lines (among them the text style, the protection word and
    // the name) and one property line, spacing=0.
    EXPECT_EQ(lines[0], "-200 7 0 0 0 0 0");
    EXPECT_EQ(lines[7], "spacing=0");
    EXPECT_EQ(lines[1], "Caption");
    EXPECT_EQ(lines[2], "0");
    EXPECT_EQ(lines[3], "0");
    EXPECT_EQ(lines[4], "0");
    EXPECT_EQ(lines[5], "no-protect");
    EXPECT_EQ(lines[6], "lbl");
  }
  // The typographic-metric switch off, and leading removed: both written and counted.
  label->UseTypoMetric = false;
  label->RemoveInternalLeading = true;
  TRVMemoryStream ms;
  label->SaveRVF(ms, &doc, 0, 0, u"", nullptr, false, nullptr);
  auto lines = SplitLines(StreamBytes(ms));
  ExpectCountMatches(lines);
  // Two more properties give 7 + 2 = 9, so the empty name still takes up its line. If it were
  // dropped, the property lines below would not be at 8 and 9.
  EXPECT_EQ(lines[0].substr(0, 7), "-200 9 ");
  EXPECT_EQ(lines[8], "removeinternalleading=1");
  EXPECT_EQ(lines[9], "usetypometric=0");

  TRVLabelItemInfo back(&doc);
  // Drops the header, since Feed counts from the first data line.
  std::vector<std::string> data(lines.begin() + 1, lines.end());
  Feed(back, doc, data);
  EXPECT_FALSE(back.UseTypoMetric);
  EXPECT_TRUE(back.RemoveInternalLeading);
  EXPECT_EQ(back.Text(), u"Caption");
}

TEST_F(RVLabelItemTest, ReadsHandWrittenLines) {
  while (style.TextStyles()->Count() < 3) style.TextStyles()->Add();
  struct Case {
    const char* protect;
    const char* align;
    bool protectedStyle;
    TAlignment alignment;
  };
  // The protection word is matched by exact case, so "PROTECT" and an empty line both mean
  // unprotected. Alignment numbers outside the known values, here 7 and -1, fall back to left.
  for (Case c : {Case{"protect", "1", true, taRightJustify}, Case{"no-protect", "2", false, taCenter},
                 Case{"PROTECT", "7", false, taLeftJustify}, Case{"", "-1", false, taLeftJustify}}) {
    TRVLabelItemInfo label(&doc);
    // Starts from the opposite of the expected value, so a reader that ignored the protection line
    // would fail in every case.
    label.ProtectTextStyleNo = !c.protectedStyle;
    TRVUnicodeString name;
    // Byte 1 in the text line stands for a line break inside the label and is read as \r; a real
    // break would end the data line. The C++ escape stops at the t because that is no hex digit.
    Feed(label, doc, {"Fig\x01two", "2", "150", c.align, c.protect, "mylabel", "minwidth=30", "cursor=5"}, &name);
    EXPECT_EQ(label.Text(), u"Fig\rtwo");
    EXPECT_EQ(label.TextStyleNo(), 2);
    EXPECT_EQ(label.ProtectTextStyleNo, c.protectedStyle) << c.protect;
    EXPECT_EQ(label.Alignment(), c.alignment) << c.align;
    EXPECT_EQ(name, u"mylabel");
    // Extra lines after the name go through the named properties.
    EXPECT_EQ(label.MinWidth(), 30);
    EXPECT_EQ(label.Cursor, 5);
    EXPECT_EQ(label.GetBoolValue(rvbpSwitchToAssStyleNo), !c.protectedStyle);
  }
  TRVLabelItemInfo label(&doc);
  EXPECT_FALSE(label.SetExtraIntPropertyEx(rveipcAlignment, 3));
  EXPECT_TRUE(label.SetExtraIntPropertyEx(rveipcAlignment, taCenter));
  // A new alignment moves the text within a box of the same size, so repainting is enough; a
  // minimum width can change the box and needs a reformat.
  EXPECT_EQ(label.GetExtraIntPropertyReformat(rveipcAlignment), rvrfRepaint);
  EXPECT_EQ(label.GetExtraIntPropertyReformat(rveipcMinWidth), rvrfNormal);
  EXPECT_TRUE(label.SetExtraStrPropertyEx(rvespcText, u"abc"));
  EXPECT_EQ(label.Text(), u"abc");
}

TEST_F(RVLabelItemTest, MeasuresOnceWithMinimumWidth) {
  TRVLabelItemInfo label(&doc, 0, u"Figure");
  // Asking for the width is what triggers the measuring; Height and Descend are filled in by the
  // same pass and are read directly below.
  Integer w = label.GetWidth(&style, 96);
  EXPECT_GT(w, 10);
  EXPECT_TRUE(label.Updated());
  EXPECT_GT(label.Height, 0);
  EXPECT_GT(label.Descend, 0);
  EXPECT_LT(label.Descend, label.Height);
  // A minimum width wider than the text sets the width; the setter drops the measurement.
  label.SetMinWidth(300);
  EXPECT_FALSE(label.Updated());
  EXPECT_EQ(label.GetWidth(&style, 96), 300);
  label.Spacing = 2;
  // The spacing is added outside the minimum width, once on either side: 300 + 2 + 2.
  EXPECT_EQ(label.GetWidth(&style, 96), 304);
  // Removing the internal leading makes the text area lower and moves the text up.
  TRVLabelItemInfo plain(&doc, 0, u"Figure"), cut(&doc, 0, u"Figure");
  cut.RemoveInternalLeading = true;
  cut.UseTypoMetric = false;
  Integer hp = plain.GetHeight(&style, 96), hc = cut.GetHeight(&style, 96);
  EXPECT_LT(hc, hp);
  // The offset is negative, as hc is less than hp: the text goes up by exactly the height that was
  // cut.
  EXPECT_EQ(cut.YOffs, hc - hp);
}

// The style sheet is edited in place: a label measured in a text style that then changes is
// measured again in the style as it is now, as a fresh load of the document would measure it.
TEST_F(RVLabelItemTest, FollowsChangesOfItsTextStyle) {
  TRVLabelItemInfo label(&doc, 0, u"Figure");
  const Integer w = label.GetWidth(&style, 96), h = label.GetHeight(&style, 96);
  // Nothing tells the label of this edit; it has to notice by itself at the next query. The size
  // is tripled but only more than double is expected below, which leaves room for rounding in the
  // font's metrics.
  style.TextStyles()->GetItem(0)->SetSize(style.TextStyles()->GetItem(0)->Size() * 3);
  EXPECT_GT(label.GetWidth(&style, 96), 2 * w);
  EXPECT_GT(label.GetHeight(&style, 96), 2 * h);
  TRVLabelItemInfo fresh(&doc, 0, u"Figure");
  EXPECT_EQ(label.GetWidth(&style, 96), fresh.GetWidth(&style, 96));
  EXPECT_EQ(label.GetDescend(&style, 96), fresh.GetDescend(&style, 96));
}

TEST_F(RVLabelItemTest, SymbolFontWritesOneSymPerCharacter) {
  TFontInfo* sym = style.TextStyles()->Add();
  sym->SetFontName(u"Symbol");
  sym->SetCharset(SYMBOL_CHARSET);
  TRVLabelItemInfo label(&doc, style.TextStyles()->Count() - 1, u"\uF0A7ab");
  // Each character becomes its own element with a four-digit hex code: F0A7 is kept as it is, and
  // a is written as 0061.
  EXPECT_EQ(label.GetOOXMLText(&doc, label.Text()),
            "<w:sym w:font=\"Symbol\" w:char=\"F0A7\"/><w:sym w:font=\"Symbol\" w:char=\"0061\"/>"
            "<w:sym w:font=\"Symbol\" w:char=\"0062\"/>");
  TRVLabelItemInfo text(&doc, 0, u"a<b");
  EXPECT_EQ(text.GetOOXMLText(&doc, text.Text()), "<w:t>a&lt;b</w:t>");
}

TEST_F(RVLabelItemTest, RTFHiddenAndBordered) {
  TRVLabelItemInfo label(&doc, 0, u"A1");
  EXPECT_EQ(label.GetRTFCode(&doc, 0, false), "A1");
  label.Hidden = true;
  EXPECT_EQ(label.GetRTFCode(&doc, 0, false), "{\\v A1}");
  label.Hidden = false;
  label.BorderWidth = 1;
  label.Spacing = 2;
  // One pixel is 15 twips at 96 per inch (1440 / 96), so width 1 gives brdrw15 and spacing 2 gives
  // brsp30. The argument 3 becomes the colour index, and the last argument adds the outer hidden
  // group although Hidden is false.
  EXPECT_EQ(label.GetRTFCode(&doc, 3, true), "{\\v {\\chbrdr\\brdrs\\brdrw15\\brsp30\\brdrcf3 A1}}");
  EXPECT_EQ(label.GetAdditionalOOXMLRunProperties(&doc, 0, nullptr),
            "<w:bdr w:val=\"single\" w:sz=\"6\" w:space=\"2\" w:color=\"000000\"/>");
  // No colour means no border, even with the width still at 1.
  label.BorderColor = clNone;
  EXPECT_EQ(label.GetAdditionalOOXMLRunProperties(&doc, 0, nullptr), "");
}

TEST_F(RVLabelItemTest, HTMLWithAndWithoutCSS) {
  TRVLabelItemInfo label(&doc, 0, u"x&y");
  EXPECT_EQ(label.GetHTMLCode(&doc, false, true), "x&amp;y");
  EXPECT_EQ(label.GetHTMLCode(&doc, true, true), "x&amp;y");
  label.SetMinWidth(40);
  label.SetAlignment(taCenter);
  label.VAlign = rvvaRight;
  // The plain label above needed no element at all; a minimum width, an alignment and a side
  // position need a box, hence the span and the floating div.
  EXPECT_EQ(label.GetHTMLCode(&doc, true, true),
            "<div style=\"float: right;\"><span style=\"display: inline-block; float: right; min-width : 40px; "
            "text-align : center;\">x&amp;y</span></div>");
}

// Painting: the highlight fills the text area, the text sits where the alignment puts it, and a
// selected label is never highlighted.
TEST_F(RVLabelItemTest, PaintsHighlightAndAlignment) {
  style.SetFieldHighlightType(rvfhAlways);
  style.SetFieldHighlightColor(clRed);
  struct Case {
    TAlignment align;
    TRVItemDrawStates state;
    bool highlighted;
  };
  for (Case c : {Case{taLeftJustify, {}, true}, Case{taRightJustify, {}, true},
                 Case{taRightJustify, TRVItemDrawStates{rvidsSelected}, false}}) {
    TRVLabelItemInfo label(&doc, 0, u"Ab");
    label.SetMinWidth(200);
    label.SetAlignment(c.align);
    TBitmap bmp;
    bmp.SetSize(220, 40);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(TRect(0, 0, 220, 40));
    label.Paint(0, 0, bmp.Canvas(), c.state, nullptr, &doc, false);
    int red = 0, inkLeft = 0, inkRight = 0;
    // Height is usable here because Paint has measured the label.
    for (int y = 0; y < label.Height; ++y)
      for (int x = 0; x < 200; ++x) {
        // The pixel value holds blue, green, red from high to low, so pure red is 0x0000FF.
        COLORREF px = GetPixel(bmp.Canvas()->GetHandle(), x, y) & 0xFFFFFF;
        if (px == 0x0000FF)
          ++red;
        else if ((px & 0xFF) < 0x80 && ((px >> 8) & 0xFF) < 0x80 && (px >> 16) < 0x80)
          (x < 100 ? inkLeft : inkRight) += 1;  // dark: the text
      }
    // More than half of the area must be red; the rest is left to the glyphs and their blended
    // edges.
    EXPECT_EQ(red > 200 * label.Height / 2, c.highlighted) << c.align;
    if (!c.highlighted) continue;  // selected text is drawn in the selection's colours
    EXPECT_GT(inkLeft + inkRight, 10) << c.align;
    if (c.align == taLeftJustify) { EXPECT_EQ(inkRight, 0); }
    if (c.align == taRightJustify) { EXPECT_EQ(inkLeft, 0); }
  }
}

// The text goes over what lies behind it, whatever background the drawing before left on the
// canvas (a selected text leaves its colour, to be painted opaque).
TEST_F(RVLabelItemTest, TextLeavesWhatLiesBehindIt) {
  TRVLabelItemInfo label(&doc, 0, u"12");
  TBitmap bmp;
  bmp.SetSize(60, 30);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect(0, 0, 60, 30));
  c->Brush()->SetColor(clBlue);
  c->RequiredState(false, true, false);
  label.Paint(0, 0, c, {}, nullptr, &doc, false);
  int blue = 0, ink = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      blue += (c->GetPixel(x, y) & 0xFFFFFF) == static_cast<TColor>(clBlue);
      ink += (c->GetPixel(x, y) & 0xFFFFFF) != static_cast<TColor>(clWhite);
    }
  // Without this check, a label that drew nothing would pass the test for blue.
  EXPECT_GT(ink, 0);
  EXPECT_EQ(blue, 0);
}

TEST(RVFormatFieldStringTest, SubstitutesOnlyItsPlaceholders) {
  struct Case {
    const char16_t* fmt;
    const char16_t* want;
  };
  // Both %s and %0:s take the value, and %% gives one percent sign. A format that cannot be
  // carried out comes back whole: in "%s %1:s" even the valid %s stays, because there is no second
  // value.
  for (Case c : {Case{u"Figure %s", u"Figure IV"}, Case{u"(%0:s)", u"(IV)"}, Case{u"100%% %s", u"100% IV"},
                 Case{u"", u""}, Case{u"%d", u"%d"}, Case{u"%s %1:s", u"%s %1:s"}, Case{u"50%", u"50%"},
                 Case{u"%s%s", u"IVIV"}, Case{u"%0:", u"%0:"}}) {
    // Prints the format's length, as a narrow stream cannot show UTF-16 text.
    EXPECT_EQ(RVFormatFieldString(c.fmt, u"IV"), c.want) << std::u16string(c.fmt).size();
  }
}

}  // namespace
