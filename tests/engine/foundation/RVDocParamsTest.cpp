/*
 * Checks the page setup and information values of a document: their defaults, their conversion
 * between units and their exact written forms in RVF, RTF and DocX. Small helpers let a writer
 * fill a memory stream and return its raw bytes, and RVF text is also read back line by line.
 * Lengths are plain numbers in the current unit. RVF writes those numbers beside the unit, while
 * RTF and DocX get twips, 1440 to the inch. The last part checks how a collection of document
 * objects finds or creates an item by class.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <string>
#include <vector>

#include "Classes.h"
#include "CommaLocale.h"
#include "RVDocParams.h"
#include "RVStyle.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace {

// Returns raw bytes, so the tests see line ends and control characters exactly as written.
std::string RVFOf(const TRVDocParameters& p) {
  TMemoryStream ms;
  p.SaveToRVF(ms);
  return ms.Bytes();
}

// The flag decides whether an 8-bit fallback follows each Unicode escape. It matters only for
// texts outside ASCII.
std::string RTFOf(const TRVDocParameters& p, bool saveAnsi = true) {
  TMemoryStream ms;
  p.SaveToRTF(ms, saveAnsi);
  return ms.Bytes();
}

// Takes the writing call as a function, because the DocX parts are saved by several methods that
// each need a stream.
template <typename F>
std::string ParamsWritten(F write) {
  TMemoryStream ms;
  write(ms);
  return ms.Bytes();
}

// Applies every CR LF-ended line of an RVF block, as the document reader does after a reset.
void ReadLines(TRVDocParameters& p, const std::string& block) {
  // For "Units=1\r\nPageWidth=21\r\n" the first search finds 7, so the line is the first 7
  // characters and the next one starts at 9. Values are applied on top of what p already holds, so
  // a value that was not written keeps its number.
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find("\r\n", start);
    // In a helper, ASSERT leaves only the helper and not the calling test. It also keeps npos from
    // being used as a position, which would wrap around in the addition below.
    ASSERT_NE(end, std::string::npos) << "line without CR LF";
    p.ReadProperyFromString(block.substr(start, end - start), true, 1252);
    start = end + 2;
  }
}

// Covers all 18 published values but not the style sheet, which belongs to the owner and is not
// copied. A newly added value has to be listed here, or the round trips would pass without
// checking it.
void ExpectSameValues(const TRVDocParameters& a, const TRVDocParameters& b) {
  EXPECT_EQ(a.PageWidth(), b.PageWidth());
  EXPECT_EQ(a.PageHeight(), b.PageHeight());
  EXPECT_EQ(a.LeftMargin(), b.LeftMargin());
  EXPECT_EQ(a.RightMargin(), b.RightMargin());
  EXPECT_EQ(a.TopMargin(), b.TopMargin());
  EXPECT_EQ(a.BottomMargin(), b.BottomMargin());
  EXPECT_EQ(a.HeaderY(), b.HeaderY());
  EXPECT_EQ(a.FooterY(), b.FooterY());
  EXPECT_EQ(a.Units(), b.Units());
  EXPECT_EQ(a.Orientation(), b.Orientation());
  EXPECT_EQ(a.ZoomPercent(), b.ZoomPercent());
  EXPECT_EQ(a.ZoomMode(), b.ZoomMode());
  EXPECT_EQ(a.MirrorMargins(), b.MirrorMargins());
  EXPECT_EQ(a.FacingPages(), b.FacingPages());
  EXPECT_EQ(a.TitlePage(), b.TitlePage());
  EXPECT_EQ(a.Author(), b.Author());
  EXPECT_EQ(a.Title(), b.Title());
  EXPECT_EQ(a.Comments(), b.Comments());
}

// Every value away from its default.
void SetAll(TRVDocParameters& p) {
  // Changes the unit without converting any number, unlike ConvertToUnits. The zoom mode is the
  // one value left at its default here, since the zoom percent is written to RVF only in the
  // custom mode. Tests that need the mode changed as well set it themselves.
  p.SetUnits(rvuMillimeters);
  p.SetOrientation(poLandscape);
  p.SetPageWidth(210);
  p.SetPageHeight(297);
  p.SetLeftMargin(20.5L);
  p.SetRightMargin(15);
  p.SetTopMargin(10);
  p.SetBottomMargin(12.25L);
  p.SetHeaderY(5);
  p.SetFooterY(6);
  p.SetZoomPercent(150);
  p.SetMirrorMargins(true);
  p.SetFacingPages(true);
  p.SetTitlePage(true);
  p.SetAuthor(u"Ann");
  p.SetTitle(u"T");
  p.SetComments(u"a\r\nb");
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// Values, units and conversions

TEST(RVDocParameters, DefaultsAreAnA4PageInInches) {
  TRVDocParameters p;
  EXPECT_TRUE(p.AreAllValuesDefault());
  EXPECT_EQ(p.Units(), rvuInches);
  EXPECT_EQ(p.PageWidth(), 8.2677165354L);
  EXPECT_EQ(p.PageHeight(), 11.692913386L);
  EXPECT_EQ(p.LeftMargin(), 1.25L);
  EXPECT_EQ(p.TopMargin(), 1.0L);
  EXPECT_EQ(p.HeaderY(), 0.5L);
  EXPECT_EQ(p.ZoomPercent(), 100);
  EXPECT_EQ(p.ZoomMode(), rvzmCustom);
  // The product is rounded to the nearest twip: 8.2677165354 times 1440 is about 11905.51, which
  // gives 11906, and 11.692913386 times 1440 is about 16837.8, which gives 16838.
  EXPECT_EQ(p.ToTwips(p.PageWidth()), 11906);
  EXPECT_EQ(p.ToTwips(p.PageHeight()), 16838);

  // Each change alone makes the parameters not default; Reset brings all back.
  std::vector<std::function<void(TRVDocParameters&)>> changes = {
      [](TRVDocParameters& q) { q.SetUnits(rvuPoints); },
      [](TRVDocParameters& q) { q.SetOrientation(poLandscape); },
      [](TRVDocParameters& q) { q.SetZoomPercent(99); },
      [](TRVDocParameters& q) { q.SetZoomMode(rvzmPageWidth); },
      [](TRVDocParameters& q) { q.SetFooterY(0.25L); },
      [](TRVDocParameters& q) { q.SetTitlePage(true); },
      [](TRVDocParameters& q) { q.SetComments(u"c"); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    // A new object for each change, so that one changed value alone has to be enough to make the
    // whole not default.
    TRVDocParameters q;
    changes[i](q);
    EXPECT_FALSE(q.AreAllValuesDefault()) << i;
    q.Reset();
    EXPECT_TRUE(q.AreAllValuesDefault()) << i;
  }
}

TEST(RVDocParameters, UnitsConvertThroughInches) {
  TRVStyle style;
  // Pixels are the one unit whose size depends on the style sheet. 120 is chosen to differ from
  // the 96 used when there is none.
  style.SetUnitsPixelsPerInch(120);
  TRVDocParameters p(&style);
  const struct {
    TRVUnits units;
    long double perInch;
  } table[] = {{rvuInches, 1},  {rvuCentimeters, 2.54L}, {rvuMillimeters, 25.4L},
               {rvuPicas, 6},   {rvuPixels, 120},        {rvuPoints, 72}};
  for (const auto& c : table) EXPECT_NEAR(p.UnitsPerInch(c.units), c.perInch, 1e-12) << c.units;
  EXPECT_EQ(TRVDocParameters().UnitsPerInch(rvuPixels), 96);  // no style sheet

  // Rescales every length: 8.2677165354 inches times 2.54 is just under 21, hence the tolerance,
  // and the left margin of 1.25 inches becomes 3.175.
  p.ConvertToUnits(rvuCentimeters);
  EXPECT_EQ(p.Units(), rvuCentimeters);
  EXPECT_NEAR(p.PageWidth(), 21.0, 1e-9);
  EXPECT_NEAR(p.PageHeight(), 29.7, 1e-9);
  EXPECT_NEAR(p.LeftMargin(), 3.175, 1e-12);
  EXPECT_NEAR(p.FooterY(), 1.27, 1e-12);
  // Twips are counted from the current unit, now centimetres: 2.54 of them make one inch, or 1440
  // twips. In the other direction 720 twips are half an inch, or 1.27.
  EXPECT_EQ(p.ToTwips(2.54L), 1440);
  EXPECT_NEAR(p.FromTwips(720), 1.27, 1e-12);
  p.ConvertToUnits(rvuCentimeters);  // same units: nothing changes
  EXPECT_NEAR(p.PageWidth(), 21.0, 1e-9);

  // ResetLayout keeps the units, zoom and texts, and puts back the page in those units.
  p.SetPageWidth(5);
  // These changes, like the page width above, all have to be undone by the layout reset, while the
  // zoom and author set below them have to survive it.
  p.SetOrientation(poLandscape);
  p.SetMirrorMargins(true);
  p.SetFacingPages(true);
  p.SetTitlePage(true);
  p.SetZoomPercent(75);
  p.SetAuthor(u"A");
  p.ConvertToUnits(rvuPixels);
  // The defaults are held in inches, so they must be converted to the unit in use: at 120 pixels
  // per inch the header distance of 0.5 becomes 60.
  p.ResetLayout();
  EXPECT_EQ(p.Units(), rvuPixels);
  EXPECT_NEAR(p.PageWidth(), 8.2677165354 * 120, 1e-9);
  EXPECT_NEAR(p.HeaderY(), 60, 1e-12);
  EXPECT_EQ(p.Orientation(), poPortrait);
  EXPECT_FALSE(p.MirrorMargins() || p.FacingPages() || p.TitlePage());
  EXPECT_EQ(p.ZoomPercent(), 75);
  EXPECT_EQ(p.Author(), u"A");
}

TEST(RVDocParameters, AssignCopiesEveryValueButTheStyleSheet) {
  TRVStyle style;
  TRVDocParameters a(&style), b;
  SetAll(a);
  a.SetZoomMode(rvzmFullPage);
  b.Assign(&a);
  ExpectSameValues(a, b);
  // Copying the style pointer would tie b to a style sheet that its own owner knows nothing about
  // and that might be destroyed first.
  EXPECT_EQ(b.RVStyle(), nullptr);
  TPersistent other;
  // An object of an unrelated class has no values to give, so the assignment raises instead of
  // leaving b partly filled.
  EXPECT_THROW(b.Assign(&other), EConvertError);
}

TEST(RVDocParameters, PublishedPropertiesAreStoredOnlyAwayFromTheirDefaults) {
  TRVDocParameters p;
  const TPropList& props = GetPropList(TRVDocParameters::StaticClass());
  // A fixed count makes a newly published property fail here first, as a reminder to extend SetAll
  // and ExpectSameValues too.
  ASSERT_EQ(props.size(), 18u);
  for (const TPropInfo* prop : props) EXPECT_FALSE(IsStoredProp(&p, *prop)) << prop->Name;
  SetAll(p);
  // The one property SetAll leaves at its default, so it is set here to make all 18 count as
  // stored.
  p.SetZoomMode(rvzmPageWidth);
  for (const TPropInfo* prop : props) EXPECT_TRUE(IsStoredProp(&p, *prop)) << prop->Name;
  // A length of 0 is not its default: RVF keeps it.
  TRVDocParameters z;
  z.SetLeftMargin(0);
  EXPECT_EQ(RVFOf(z), "LeftMargin=0\r\n");
  EXPECT_NEAR(GetFloatProp(&z, u"PageWidth"), 8.2677165354, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// RVF

TEST(RVDocParametersRVF, DefaultsWriteNoLine) {
  TRVDocParameters p;
  EXPECT_EQ(p.GetRVFLineCount(), 0);
  EXPECT_EQ(RVFOf(p), "");
  // A custom zoom of 100 % writes nothing either.
  p.SetZoomMode(rvzmCustom);
  // The percent is checked against its own default of 100, so choosing the custom mode explicitly
  // does not add a line.
  p.SetZoomPercent(100);
  EXPECT_EQ(RVFOf(p), "");
}

TEST(RVDocParametersRVF, CentimetresWriteUnitsFirstAndLeaveTheDefaultNumberOut) {
  TRVDocParameters p;
  p.SetUnits(rvuCentimeters);
  p.SetPageWidth(21);
  // The unit comes before the lengths it applies to. The page height still holds its default
  // number, so it gets no line even though that number now means centimetres.
  EXPECT_EQ(RVFOf(p), "Units=1\r\nPageWidth=21\r\n");
  EXPECT_EQ(p.GetRVFLineCount(), 2);

  TRVDocParameters r;
  ReadLines(r, RVFOf(p));
  EXPECT_EQ(r.Units(), rvuCentimeters);
  EXPECT_EQ(r.PageWidth(), 21);
  // The height was never written: it reads back as the default number, now in centimetres.
  EXPECT_EQ(r.PageHeight(), 11.692913386L);
}

TEST(RVDocParametersRVF, EveryValueHasItsLineInOrder) {
  TRVDocParameters p;
  SetAll(p);
  // The line break in the comments is stored as the bytes 1 and 2, because a real CR LF would end
  // the line early. The literal is split before the b, since b is a hexadecimal digit and would
  // otherwise become part of the escape.
  const std::string expected =
      "Units=2\r\nOrientation=1\r\nPageHeight=297\r\nPageWidth=210\r\nLeftMargin=20.5\r\nRightMargin=15\r\n"
      "TopMargin=10\r\nBottomMargin=12.25\r\nHeaderY=5\r\nFooterY=6\r\nZoomPercent=150\r\nMirrorMargins=1\r\n"
      "FacingPages=1\r\nTitlePage=1\r\nAuthor=Ann\r\nTitle=T\r\nComments=a\x01\x02"
      "b\r\n";
  EXPECT_EQ(RVFOf(p), expected);
  // One line for each value but the zoom mode, which is custom here and shows itself through the
  // percent line. Full page mode below swaps the percent line for a mode line, so the count stays
  // at 17.
  EXPECT_EQ(p.GetRVFLineCount(), 17);

  // A zoom mode other than custom writes the mode and no percent.
  p.SetZoomMode(rvzmFullPage);
  std::string s = RVFOf(p);
  EXPECT_NE(s.find("ZoomMode=0\r\n"), std::string::npos);
  EXPECT_EQ(s.find("ZoomPercent"), std::string::npos);
  EXPECT_EQ(p.GetRVFLineCount(), 17);
}

TEST(RVDocParametersRVF, EveryValueSurvivesARoundTripUnderACommaLocale) {
  // Guards against numbers formatted by the locale. With a comma as the decimal sign, 0.1 would be
  // written as 0,1, which the reader rejects.
  CommaLocale comma;
  if (!comma.CComma()) std::cerr << "no comma-decimal C locale is installed; C++ streams only\n";
  TRVDocParameters p;
  SetAll(p);
  // The values from here on are picked to strain number formatting: a fraction that binary cannot
  // hold exactly, one small enough for an exponent, and one with many digits. The shortest text
  // that reads back to the same value is what keeps the first as 0.1.
  p.SetLeftMargin(0.1L);           // no exact binary form
  p.SetRightMargin(1.0e-7L);       // scientific notation
  p.SetBottomMargin(12345678.9L);  // many digits
  p.SetAuthor(u"Zoë \u0416");
  p.SetComments(u"line 1\r\nline 2 = x");
  const std::string block = RVFOf(p);
  // None of the texts contains a comma, so one found anywhere in the block must come from a
  // number.
  EXPECT_EQ(block.find(','), std::string::npos) << block;
  EXPECT_NE(block.find("LeftMargin=0.1\r\n"), std::string::npos) << block;

  TRVDocParameters r;
  ReadLines(r, block);
  ExpectSameValues(p, r);
  // Saving the copy again must give the same bytes, which also catches a value that reads back
  // almost but not quite equal.
  EXPECT_EQ(RVFOf(r), block);

  // Outside the custom zoom the percent is the viewer's to compute and is not kept.
  p.SetZoomMode(rvzmPageWidth);
  // Set back to the default because the block will have no percent line. With the 150 from SetAll
  // the comparison would fail, since the reader would leave its own percent at 100.
  p.SetZoomPercent(100);
  TRVDocParameters z;
  ReadLines(z, RVFOf(p));
  ExpectSameValues(p, z);
}

TEST(RVDocParametersRVF, ReadingALine) {
  // Readable but unknown input is skipped, so "Units=6" leaves the defaults, while a number that
  // cannot be parsed, as in "Units=x" further down, raises. Only the first equals sign separates
  // name from value, so the title "a=b" stays whole.
  struct Case {
    const char* line;
    std::function<bool(const TRVDocParameters&)> check;
  } cases[] = {
      {"MirrorMargins=yes", [](const TRVDocParameters& p) { return p.MirrorMargins(); }},
      {"FacingPages=1", [](const TRVDocParameters& p) { return p.FacingPages(); }},
      {"TitlePage=0", [](const TRVDocParameters& p) { return !p.TitlePage(); }},
      {"ZoomPercent=250", [](const TRVDocParameters& p) { return p.ZoomPercent() == 250; }},
      {"ZoomMode=1", [](const TRVDocParameters& p) { return p.ZoomMode() == rvzmPageWidth; }},
      {"Orientation=1", [](const TRVDocParameters& p) { return p.Orientation() == poLandscape; }},
      {"Units=5", [](const TRVDocParameters& p) { return p.Units() == rvuPoints; }},
      {"HeaderY=0.75", [](const TRVDocParameters& p) { return p.HeaderY() == 0.75L; }},
      {"Title=a=b", [](const TRVDocParameters& p) { return p.Title() == u"a=b"; }},
      {"Comments=x\x01\x02y", [](const TRVDocParameters& p) { return p.Comments() == u"x\r\ny"; }},
      // Skipped: no "=", unknown or differently cased names, values outside their enumeration.
      {"MirrorMargins", [](const TRVDocParameters& p) { return p.AreAllValuesDefault(); }},
      {"Colour=1", [](const TRVDocParameters& p) { return p.AreAllValuesDefault(); }},
      {"units=1", [](const TRVDocParameters& p) { return p.AreAllValuesDefault(); }},
      {"Units=6", [](const TRVDocParameters& p) { return p.AreAllValuesDefault(); }},
      {"Units=-1", [](const TRVDocParameters& p) { return p.AreAllValuesDefault(); }},
      {"Orientation=2", [](const TRVDocParameters& p) { return p.AreAllValuesDefault(); }},
      {"ZoomMode=3", [](const TRVDocParameters& p) { return p.AreAllValuesDefault(); }},
  };
  for (const auto& c : cases) {
    TRVDocParameters p;
    // The flag selects the text form that SaveToRVF writes. With false, as used further down, the
    // bytes are read in the given code page.
    p.ReadProperyFromString(c.line, true, 1252);
    EXPECT_TRUE(c.check(p)) << c.line;
  }

  // The 8-bit form of a text goes through the code page.
  TRVDocParameters p;
  // The byte EB is the letter ë in code page 1252, so the code page passed in decides what the
  // author's name becomes.
  p.ReadProperyFromString("Author=Zo\xEB", false, 1252);
  EXPECT_EQ(p.Author(), u"Zoë");

  // A number that does not parse is the reader's error.
  for (const char* bad : {"PageWidth=abc", "PageWidth=1,5", "Units=x", "ZoomPercent="})
    EXPECT_THROW(TRVDocParameters().ReadProperyFromString(bad, true, 1252), EConvertError) << bad;
}

// ---------------------------------------------------------------------------------------------
// RTF

TEST(RVDocParametersRTF, PageSetup) {
  TRVDocParameters p;
  // The margins are 1.25 and 1 inch, giving 1800 and 1440 twips. Header and footer distances are
  // left out while they have their default values, unlike the page size and margins.
  EXPECT_EQ(RTFOf(p), "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\viewscale100\\viewzk0\r\n");

  // Landscape comes first; the stored width and height are written as they are.
  p.SetOrientation(poLandscape);
  // A search that may match at position 0 alone, which makes it a test of how the text begins.
  // Width and height are not swapped for landscape.
  EXPECT_EQ(RTFOf(p).rfind("\\landscape\\paperw11906\\paperh16838\\margl", 0), 0u);

  TRVDocParameters q;
  q.SetHeaderY(0.25L);
  q.SetZoomMode(rvzmFullPage);
  q.SetFacingPages(true);
  q.SetTitlePage(true);
  q.SetMirrorMargins(true);
  // A quarter of an inch for the header gives 360 twips, and the footer is still left out. Outside
  // the custom zoom the scale is dropped and viewzk alone tells the mode: 1 for the full page and
  // 2 for the page width.
  EXPECT_EQ(RTFOf(q),
            "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\headery360\\viewzk1\\facingp"
            "\\titlepg\\margmirror\r\n");
  q.SetZoomMode(rvzmPageWidth);
  q.SetFooterY(1);
  EXPECT_NE(RTFOf(q).find("\\headery360\\footery1440\\viewzk2\\facingp"), std::string::npos);
}

TEST(RVDocParametersRTF, InformationGroup) {
  // The page part is the same for all the texts below, so each check shows only the information
  // group that follows it.
  const std::string page = "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\viewscale100\\viewzk0";
  TRVDocParameters p;
  p.SetAuthor(u"Ann");
  EXPECT_EQ(RTFOf(p), page + "{\\info{\\author Ann}}\r\n");

  // Escaping of the RTF specials; comments' line breaks become CR LF first.
  p.SetAuthor(u"");
  p.SetTitle(u"a{b}\\");
  p.SetComments(u"x\ny");
  // The empty author leaves no group behind. The single line feed in the comments is first widened
  // to CR LF and then written as two hexadecimal escapes, so no real line break lands in the
  // group.
  EXPECT_EQ(RTFOf(p), page + "{\\info{\\title a\\{b\\}\\\\}{\\doccomm x\\'0d\\'0ay}}\r\n");

  // A non-ASCII text: the 8-bit form and the Unicode form.
  TRVDocParameters u;
  u.SetAuthor(u"Zoë");
  // The first half of the pair is for readers that know only 8-bit text, the second for those that
  // know Unicode. The letter ë is 235 in Unicode and EB in the code page. With the flag off, the
  // fallback after the Unicode number goes away, but the space that ends the number stays.
  EXPECT_EQ(RTFOf(u, true), page + "{\\info{\\upr{\\author Zo\\'eb}{\\*\\ud\\author Zo\\u235 \\'eb}}}\r\n");
  EXPECT_EQ(RTFOf(u, false), page + "{\\info{\\upr{\\author Zo\\'eb}{\\*\\ud\\author Zo\\u235 }}}\r\n");
}

// ---------------------------------------------------------------------------------------------
// DocX

TEST(RVDocParametersDocX, SectionPropertiesAndSettings) {
  TRVDocParameters p;
  // Header and footer distances are written here even at their defaults of half an inch, 720
  // twips, whereas RTF leaves them out.
  EXPECT_EQ(ParamsWritten([&](TStream& s) { p.SaveOOXMLSectionProperties(s); }),
            "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" "
            "w:left=\"1800\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>");
  EXPECT_EQ(ParamsWritten([&](TStream& s) { p.SaveOOXMLDocumentSettings(s); }), "<w:zoom w:percent=\"100\"/>");

  p.SetOrientation(poLandscape);
  p.SetTitlePage(true);
  // Half an inch, so only the left margin moves, from 1800 to 720 twips. The orientation is added
  // as an attribute and does not swap width and height.
  p.SetLeftMargin(0.5L);
  EXPECT_EQ(ParamsWritten([&](TStream& s) { p.SaveOOXMLSectionProperties(s); }),
            "<w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"landscape\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
            "w:bottom=\"1440\" w:left=\"720\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:titlePg/>");

  const struct {
    TRVZoomMode mode;
    const char* zoom;
  } zooms[] = {{rvzmFullPage, "<w:zoom w:val=\"fullPage\" w:percent=\"80\"/>"},
               {rvzmPageWidth, "<w:zoom w:val=\"bestFit\" w:percent=\"80\"/>"},
               {rvzmCustom, "<w:zoom w:percent=\"80\"/>"}};
  // The percent is written in every mode, unlike in RVF and RTF, and the custom mode is the one
  // without a named value. Facing pages turn into the setting for different even and odd headers.
  for (const auto& z : zooms) {
    TRVDocParameters q;
    q.SetZoomPercent(80);
    q.SetZoomMode(z.mode);
    q.SetMirrorMargins(true);
    q.SetFacingPages(true);
    EXPECT_EQ(ParamsWritten([&](TStream& s) { q.SaveOOXMLDocumentSettings(s); }),
              std::string(z.zoom) + "<w:mirrorMargins/><w:evenAndOddHeaders/>");
  }
}

TEST(RVDocParametersDocX, CoreProperties) {
  TRVDocParameters p;
  // Lets a caller find out beforehand whether there is anything to write. It agrees with the
  // writer, which gives no bytes at all in that case.
  EXPECT_FALSE(p.HasOOXMLCoreProperties());
  EXPECT_EQ(ParamsWritten([&](TStream& s) { p.SaveOOXMLCoreProperties(s); }), "");
  // In these XML texts an underscore followed by x could start a character escape, so such an
  // underscore is itself written as _x005f_. The one before the line break is not followed by x
  // and stays. The line feed becomes CR LF.
  p.SetComments(u"a_xb_\nc_x");
  EXPECT_TRUE(p.HasOOXMLCoreProperties());
  EXPECT_EQ(ParamsWritten([&](TStream& s) { p.SaveOOXMLCoreProperties(s); }),
            "<dc:description>a_x005f_xb_\r\nc_x005f_x</dc:description>");
  p.SetAuthor(u"A&B");
  p.SetTitle(u"<T>");
  // The order is fixed as author, title, comments, whatever the order of the setters. Markup
  // characters are escaped separately from the underscores.
  EXPECT_EQ(ParamsWritten([&](TStream& s) { p.SaveOOXMLCoreProperties(s); }),
            "<dc:creator>A&amp;B</dc:creator><dc:title>&lt;T&gt;</dc:title>"
            "<dc:description>a_x005f_xb_\r\nc_x005f_x</dc:description>");
}

// ---------------------------------------------------------------------------------------------
// Document objects

namespace {
// Gives the search a class below the plain document object. Passing the collection to the
// constructor also adds the object to it.
class TDocParamsTestObject : public TRVDocObject {
  RV_DECLARE_CLASS(TDocParamsTestObject)
 public:
  explicit TDocParamsTestObject(TCollection* c) : TRVDocObject(c) {}
};
// One level deeper, to show that a search by class accepts descendants and not just exact matches.
class TTestDocObject2 : public TDocParamsTestObject {
  RV_DECLARE_CLASS(TTestDocObject2)
 public:
  explicit TTestDocObject2(TCollection* c) : TDocParamsTestObject(c) {}
};
}  // namespace
// Registers the classes as creatable with a collection argument, which the collection needs to
// make an object when it knows only the class reference.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TDocParamsTestObject, TRVDocObject, TCollection*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestDocObject2, TDocParamsTestObject, TCollection*)

TEST(RVDocObjectCollection, GetFirstObjectFindsDescendantsOrCreates) {
  TRVDocObjectCollection c(nullptr);
  EXPECT_EQ(c.GetFirstObject(TDocParamsTestObject::StaticClass(), false), nullptr);
  EXPECT_EQ(c.Count(), 0);

  // Placed first on purpose: it is of the parent class, so a search for the test class has to pass
  // over it and go on to the second item.
  c.Add();  // a plain document object
  // Joins the collection through its constructor, so there is no Add call for it and no delete
  // here.
  auto* derived = new TTestDocObject2(&c);
  EXPECT_EQ(c.GetFirstObject(TDocParamsTestObject::StaticClass(), false), derived);
  // Both items match the base class, so the first in order wins.
  EXPECT_EQ(c.GetFirstObject(TRVDocObject::StaticClass(), false), c.Items(0));

  TRVDocObjectCollection d(nullptr);
  TRVDocObject* made = d.GetFirstObject(TDocParamsTestObject::StaticClass(), true);
  ASSERT_NE(made, nullptr);
  // The new object must be of exactly the requested class, not merely of the base class that Add
  // makes.
  EXPECT_EQ(made->ClassType(), TDocParamsTestObject::StaticClass());
  EXPECT_EQ(d.Count(), 1);
  // Asking again with creation allowed must find the object made before. Creating without
  // searching first would add another at each call and raise the count to 2.
  EXPECT_EQ(d.GetFirstObject(TDocParamsTestObject::StaticClass(), true), made);
  EXPECT_EQ(d.Count(), 1);
}
