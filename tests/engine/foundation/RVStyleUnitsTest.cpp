/*
 * Pins down how lengths move between pixels, twips and EMU, and where a result is rounded, kept
 * from vanishing or held at the 32-bit limits. Nearly everything rests on one inch being 1440
 * twips, 914400 EMU or the sheet's own number of pixels. The tests build small converters and
 * compare single results, while a recording subclass follows the conversion of a whole sheet
 * through its virtual hook. The rectangle of four sides is tested for conversion, copying and its
 * exact bytes in a stream. No test depends on another having run.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Classes.h"
#include "ComponentStream.h"
#include "RVStyleUnits.h"
#include "SysUtils.h"

namespace {

// Only labels the converter with a unit and a resolution; there are no stored lengths to convert.
// The resolution is passed on unchecked, which later tests use to store 0 and negative values.
TRVStyleUnitsConverter Sheet(TRVStyleUnits units, Integer uppi = 96) {
  TRVStyleUnitsConverter s;
  s.SetUnits(units);
  s.SetUnitsPixelsPerInch(uppi);
  return s;
}

}  // namespace

TEST(RVStyleUnits, PixelsWithTheNonZeroRuleOnlyWhereStated) {
  auto twips = Sheet(rvstuTwips), emu = Sheet(rvstuEMU), px = Sheet(rvstuPixels);
  EXPECT_EQ(twips.GetAsPixels(7, 96, 1), 1);  // 0.47 px rounds to 0, kept visible
  EXPECT_EQ(twips.GetAsPixels(7, 96, 0), 0);
  EXPECT_EQ(twips.GetAsPixels(-7, 96, 1), -1);
  EXPECT_EQ(twips.GetAsPixels(0, 96, 1), 0);
  EXPECT_EQ(twips.GetAsPixels(1440, 96, 1), 96);
  // The last argument is the smallest size a non-zero result may have, not just a switch: 1 EMU is
  // far below a pixel and comes out as 3. Zero stays 0, and a negative length keeps its sign.
  EXPECT_EQ(emu.GetAsPixels(1, 96, 3), 3);
  EXPECT_EQ(emu.GetAsPixels(914400, 120, 1), 120);
  EXPECT_EQ(px.GetAsPixels(1, 40, 1), 0);  // MulDiv(1, 40, 96): pixels have no such rule
  EXPECT_EQ(px.GetAsPixels(1, 48, 1), 1);  // 0.5 goes away from zero
  EXPECT_EQ(px.GetAsPixels(-1, 48, 1), -1);

  // Standard and HTML pixels.
  EXPECT_EQ(twips.GetAsStandardPixels(7), 1);
  // Without the Ex suffix the minimum of one pixel applies; here a minimum of 0 turns it off, and
  // 0.47 pixels rounds away.
  EXPECT_EQ(twips.GetAsStandardPixelsEx(7, rvstuTwips, 0), 0);
  EXPECT_EQ(twips.GetAsHTMLPixels(-7), -1);
  EXPECT_EQ(px.GetAsStandardPixels(5), 5);
  // HTML pixels are fixed at 96 per inch, so 3 pixels of a 72 per inch sheet become 3 * 96 / 72 =
  // 4.
  EXPECT_EQ(Sheet(rvstuPixels, 72).GetAsHTMLPixels(3), 4);

  // Twips and EMU to the sheet's pixels keep the rule; EMU to twips does not.
  EXPECT_EQ(px.TwipsToUnits(7), 1);
  EXPECT_EQ(px.TwipsToUnits(-7), -1);
  EXPECT_EQ(px.EMUToUnits(1), 1);
  EXPECT_EQ(twips.EMUToUnits(1), 0);
  EXPECT_EQ(px.TwipsToStandardPixels(7), 1);
  EXPECT_EQ(px.EMUToStandardPixels(-1), -1);
  EXPECT_EQ(TRVStyleUnitsConverter::TwipsToUnitsExEx(1440, rvstuPixels, 120), 120);
  EXPECT_EQ(TRVStyleUnitsConverter::EMUToUnitsExEx(635, rvstuTwips, 96), 1);
}

TEST(RVStyleUnits, HalvesGoToTheEvenNeighbour) {
  // Half an inch at 5 and 7 per inch: 2.5 and 3.5 pixels.
  auto twips = Sheet(rvstuTwips);
  EXPECT_EQ(twips.GetAsPixels(720, 5, 0), 2);
  EXPECT_EQ(twips.GetAsPixels(720, 7, 0), 4);
  EXPECT_EQ(twips.GetAsPixels(-720, 5, 0), -2);
  // Going from 192 to 96 per inch halves the number: 5 gives 2.5 and then 2, while 7 gives 3.5 and
  // then 4. A rule that always rounded up would give 3 for the first.
  EXPECT_EQ(Sheet(rvstuPixels).PixelsToUnits(5, 192), 2);
  EXPECT_EQ(Sheet(rvstuPixels).PixelsToUnits(7, 192), 4);
  EXPECT_EQ(Sheet(rvstuPixels, 5).GetAsTwips(0), 0);
  // Pixel to pixel goes through the multiply-divide: halves away from zero.
  EXPECT_EQ(Sheet(rvstuPixels).GetAsPixels(5, 48, 0), 3);
  EXPECT_EQ(Sheet(rvstuPixels).GetAsPixels(-5, 48, 0), -3);
}

TEST(RVStyleUnits, ConversionsBetweenSheetUnits) {
  auto px = Sheet(rvstuPixels), twips = Sheet(rvstuTwips), emu = Sheet(rvstuEMU);
  // Each row names both units, so the unit of the converter used in the loop plays no part; only
  // its 96 pixels per inch does. The last row has a source unit outside the enumeration and must
  // answer 0.
  struct {
    Integer value;
    TRVStyleUnits from, to;
    Integer expected;
  } table[] = {
      {1, rvstuEMU, rvstuPixels, 0},     // 1 EMU rounds to 0 twips first: no rule for 0
      {635, rvstuEMU, rvstuPixels, 1},   // 1 twip, 0.067 px, kept visible
      {-635, rvstuEMU, rvstuPixels, -1},
      {10, rvstuPixels, rvstuTwips, 150},
      {10, rvstuPixels, rvstuEMU, 95250},
      {150, rvstuTwips, rvstuPixels, 10},
      {150, rvstuTwips, rvstuEMU, 95250},
      {95250, rvstuEMU, rvstuTwips, 150},
      {7, rvstuTwips, rvstuTwips, 7},
      {7, static_cast<TRVStyleUnits>(9), rvstuTwips, 0},
  };
  for (auto& c : table)
    EXPECT_EQ(px.GetAsDifferentUnitsEx(c.value, c.from, c.to), c.expected)
        << c.value << " " << c.from << "->" << c.to;

  EXPECT_EQ(twips.GetAsTwips(33), 33);
  EXPECT_EQ(px.GetAsTwips(1), 15);
  // A twip is 635 EMU, so 952 is 1.499 twips and rounds down to 1.
  EXPECT_EQ(emu.GetAsTwips(952), 1);
  EXPECT_EQ(twips.GetAsEMU(2), 1270);
  EXPECT_EQ(px.GetAsEMU(1), 9525);
  EXPECT_EQ(twips.GetAsDifferentUnits(15, rvstuPixels), 1);
  EXPECT_EQ(twips.GetAsDifferentUnits(15, rvstuEMU), 9525);
  EXPECT_EQ(px.DifferentUnitsToUnits(9525, rvstuEMU), 1);
  EXPECT_EQ(emu.DifferentUnitsToUnits(1, rvstuPixels), 9525);
  EXPECT_EQ(twips.HTMLPixelsToUnits(96), 1440);
  EXPECT_EQ(Sheet(rvstuPixels, 120).HTMLPixelsToStandardPixels(96), 120);
  EXPECT_EQ(Sheet(rvstuPixels, 120).StandardPixelsToHTMLPixels(120), 96);
  EXPECT_EQ(Sheet(rvstuPixels, 72).GetAsPoints(72), 72.0L);
  EXPECT_EQ(twips.GetAsPoints(-30), -1.5L);
  EXPECT_EQ(emu.GetAsPoints(12700), 1.0L);
}

TEST(RVStyleUnits, DevicePixels) {
  auto twips = Sheet(rvstuTwips), px = Sheet(rvstuPixels);
  TRVScreenAndDevice sad;
  // The two directions have different resolutions, so a mix-up of X and Y would show as 300 in
  // place of 600.
  sad.ppixDevice = 600;
  sad.ppiyDevice = 300;
  EXPECT_EQ(twips.GetAsDevicePixelsX(1440, &sad, 96, 1), 600);
  EXPECT_EQ(twips.GetAsDevicePixelsY(1440, sad, 1), 300);
  EXPECT_EQ(twips.GetAsDevicePixelsX(1, sad, 1), 1);  // 0.42 -> kept visible
  EXPECT_EQ(px.GetAsDevicePixelsX(96, sad, 1), 600);
  // Zero stays zero even with a minimum of 5. With no device given, the resolution passed next to
  // it is used, so the inch in the next check becomes 72.
  EXPECT_EQ(px.GetAsDevicePixelsY(0, nullptr, 96, 5), 0);
  EXPECT_EQ(twips.GetAsDevicePixelsX(1440, nullptr, 72, 1), 72);
}

TEST(RVStyleUnits, PageSetupUnits) {
  auto px = Sheet(rvstuPixels), px120 = Sheet(rvstuPixels, 120), twips = Sheet(rvstuTwips);
  EXPECT_DOUBLE_EQ(static_cast<double>(twips.GetAsRVUnits(1440, rvuInches)), 1.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(twips.GetAsRVUnits(1440, rvuMillimeters)), 25.4);
  EXPECT_DOUBLE_EQ(static_cast<double>(px.GetAsRVUnits(96, rvuPixels)), 96.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(px.GetAsRVUnits(96, rvuPoints)), 72.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(px.GetAsRVUnitsEx(914400, rvstuEMU, rvuCentimeters)), 2.54);
  EXPECT_EQ(twips.RVUnitsToUnits(1, rvuInches), 1440);
  EXPECT_EQ(px.RVUnitsToUnits(25.4L, rvuMillimeters), 96);
  EXPECT_EQ(px.RVUnitsToUnitsEx(2.54L, rvuCentimeters, rvstuEMU), 914400);
  EXPECT_EQ(px.RVUnitsToUnits(10.5L, rvuPixels), 10);  // half to even
  EXPECT_EQ(px.RVUnitsToStandardPixels(1, rvuInches), 96);
  EXPECT_EQ(px120.RVUnitsToStandardPixels(1, rvuInches), 120);
  // The value is rounded to whole twips before it becomes pixels. 0.001 mm is 0.057 twips and is
  // lost at that step, while 0.01 mm is 0.57 twips, becomes 1 and is then kept visible as one
  // pixel.
  EXPECT_EQ(px.RVUnitsToStandardPixels(0.001L, rvuMillimeters), 0);  // rounds to 0 twips
  EXPECT_EQ(px.RVUnitsToStandardPixels(0.01L, rvuMillimeters), 1);   // 1 twip, kept visible
  EXPECT_EQ(px120.RVUnitsToStandardPixels(-0.01L, rvuMillimeters), -1);
  EXPECT_DOUBLE_EQ(static_cast<double>(px.StandardPixelsToRVUnits(96, rvuInches)), 1.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(px120.StandardPixelsToRVUnits(60, rvuInches)), 0.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(px.StandardPixelsToRVUnits(7, rvuPixels)), 7.0);
}

TEST(RVStyleUnits, CssTextAndPointsText) {
  EXPECT_EQ(Sheet(rvstuTwips).GetCSSSize(15), "0.75pt");
  EXPECT_EQ(Sheet(rvstuPixels).GetCSSSize(15), "15px");
  EXPECT_EQ(Sheet(rvstuPixels, 192).GetCSSSize(15), "8px");  // 7.5 HTML pixels, away from zero
  // One EMU is 1/12700 of a point and vanishes at two decimals. The negative one must also print
  // without a sign, as "-0pt" is not wanted.
  EXPECT_EQ(Sheet(rvstuEMU).GetCSSSize(1), "0pt");
  EXPECT_EQ(Sheet(rvstuEMU).GetCSSSize(-1), "0pt");
  EXPECT_EQ(Sheet(rvstuTwips).GetCSSSize(-30), "-1.5pt");
  EXPECT_EQ(Sheet(rvstuTwips).GetCSSSizeW(201), u"10.05pt");
  EXPECT_EQ(Sheet(rvstuEMU).GetCSSSizeInPoints(12700 * 12), "12pt");

  // The text has at most two decimals and drops trailing zeros. Rounding comes before the split
  // into whole and fraction, so 0.996 gives "1pt" and not "0.100pt"; the sign is decided after
  // rounding too.
  struct {
    long double points;
    const char* text;
  } texts[] = {{0.75L, "0.75pt"}, {10.5L, "10.5pt"}, {10.05L, "10.05pt"}, {12, "12pt"},
               {-1.5L, "-1.5pt"},  {0, "0pt"},        {0.1L, "0.1pt"},     {0.01L, "0.01pt"},
               // A fraction that rounds to a whole point is carried into it.
               {0.996L, "1pt"},    {-2.999L, "-3pt"},
               // Below half a hundredth a negative length has no sign to show.
               {-0.004L, "0pt"},   {-0.006L, "-0.01pt"},
               // Absurd values saturate instead of overflowing the integer part.
               {1e30L, "1000000000000000000pt"}, {-1e30L, "-1000000000000000000pt"}};
  for (auto& c : texts) EXPECT_EQ(RVGetPointsText(c.points), c.text) << static_cast<double>(c.points);
}

TEST(RVStyleUnits, FormattingCanvas) {
  EXPECT_EQ(RVFormatCanvasFactor, 100);
  EXPECT_EQ(RVFormatCanvasPixelsPerInch, 9600);
  // 1.5 goes to 2 and 2.5 also goes to 2, as halves go to the even neighbour. With the flag off
  // the value passes through unscaled.
  EXPECT_EQ(RVFromFormatCanvas(150, true), 2);
  EXPECT_EQ(RVFromFormatCanvas(250, true), 2);
  EXPECT_EQ(RVFromFormatCanvas(-150, true), -2);
  EXPECT_EQ(RVFromFormatCanvas(150, false), 150);
  EXPECT_EQ(RVToFormatCanvas(3, true), 300);
  EXPECT_EQ(RVToFormatCanvas(3, false), 3);
  // Multiplying by 100 would overflow, so the result is held at the limit. On the negative side
  // that limit is INT32_MIN, one below -MaxInt.
  EXPECT_EQ(RVToFormatCanvas(MaxInt, true), MaxInt);
  EXPECT_EQ(RVToFormatCanvas(-MaxInt, true), INT32_MIN);
}

TEST(RVStyleUnits, BadResolutionsAndExtremeValuesAreSafe) {
  // A resolution of 0 or below stands for 96, stored or given.
  for (Integer bad : {0, -5}) {
    auto px = Sheet(rvstuPixels, bad);
    auto twips = Sheet(rvstuTwips, bad);
    EXPECT_EQ(px.GetAsPixels(10, 96, 1), 10);
    EXPECT_EQ(px.GetAsTwips(1), 15);
    // Here the resolution passed as an argument is the bad one as well, so the fallback to 96 has
    // to work in both places: in the stored value and in the parameter.
    EXPECT_EQ(twips.GetAsPixels(1440, bad, 1), 96);
    EXPECT_EQ(twips.PixelsToUnits(96, bad), 1440);
    EXPECT_EQ(px.PixelsToStandardPixels(96, bad), 96);
    EXPECT_EQ(twips.GetAsStandardPixels(1440), 96);
    EXPECT_EQ(px.RVUnitsToStandardPixels(1, rvuInches), 96);
    EXPECT_DOUBLE_EQ(static_cast<double>(px.GetAsRVUnits(96, rvuPixels)), 96.0);
  }
  // Results beyond 32 bits saturate.
  auto px = Sheet(rvstuPixels), twips = Sheet(rvstuTwips), px1 = Sheet(rvstuPixels, 1);
  EXPECT_EQ(px.GetAsEMU(MaxInt), MaxInt);
  EXPECT_EQ(px.GetAsEMU(-MaxInt), INT32_MIN);
  EXPECT_EQ(twips.GetAsEMU(MaxInt), MaxInt);
  EXPECT_EQ(px.GetAsDifferentUnitsEx(MaxInt, rvstuPixels, rvstuEMU), MaxInt);
  EXPECT_EQ(px1.GetAsPixels(MaxInt, 9600, 1), MaxInt);
  // At one pixel per inch on both sides nothing is scaled, so the largest Integer has to come back
  // exactly, without being lost in an intermediate step.
  EXPECT_EQ(px1.PixelsToUnits(MaxInt, 1), MaxInt);
  EXPECT_EQ(px.RVUnitsToUnits(1e30L, rvuInches), MaxInt);
  EXPECT_EQ(px.RVUnitsToUnits(-1e30L, rvuInches), INT32_MIN);
  // NaN makes every ordered comparison false, so limit checks alone would let it reach the integer
  // conversion, which is undefined for it. It has to be caught separately and gives 0.
  EXPECT_EQ(px.RVUnitsToUnits(std::numeric_limits<long double>::quiet_NaN(), rvuInches), 0);
  EXPECT_EQ(px.RVUnitsToStandardPixels(1e30L, rvuPoints), MaxInt);
  // Not a unit at all: 0, as every conversion answers for units outside the three.
  EXPECT_EQ(Sheet(static_cast<TRVStyleUnits>(7)).GetAsPixels(10, 96, 1), 0);
  EXPECT_EQ(px.GetAsTwipsEx(10, static_cast<TRVStyleUnits>(7)), 0);
}

namespace {

// A sheet that records what it was asked to convert, as the style sheet converts its styles.
class TRecordingSheet : public TRVStyleUnitsConverter {
 public:
  Integer DefTabWidth = 48;
  // Counts the hook calls, so a test can tell a conversion that was skipped from one that happened
  // to leave the numbers unchanged.
  int Calls = 0;

 protected:
  void ConvertStylesToDifferentUnits(TRVStyleUnits NewUnits) override {
    ++Calls;
    // GetAsDifferentUnits converts from the unit the sheet has now. The base class must therefore
    // call this hook before it stores the new unit; afterwards both units would be the same and 48
    // would stay 48.
    DefTabWidth = GetAsDifferentUnits(DefTabWidth, NewUnits);
  }
};

}  // namespace

TEST(RVStyleUnits, ConvertingTheWholeSheet) {
  TRecordingSheet sheet;
  sheet.ConvertToPixels();  // already pixels: nothing at all happens
  EXPECT_EQ(sheet.Calls, 0);
  sheet.ConvertToTwips();
  EXPECT_EQ(sheet.Calls, 1);
  EXPECT_EQ(sheet.GetUnits(), rvstuTwips);
  EXPECT_EQ(sheet.DefTabWidth, 720);
  sheet.ConvertToEMU();
  EXPECT_EQ(sheet.DefTabWidth, 457200);
  // A value outside the enumeration leaves the unit alone and does not reach the hook, so the
  // count stays at 2.
  sheet.ConvertToDifferentUnits(static_cast<TRVStyleUnits>(5));  // refused
  EXPECT_EQ(sheet.GetUnits(), rvstuEMU);
  EXPECT_EQ(sheet.Calls, 2);
  // 48 pixels became 720 twips and then 720 * 635 = 457200 EMU. Dividing by 9525 EMU per pixel
  // gives exactly 48 again, so nothing was lost on the way.
  sheet.ConvertToPixels();
  EXPECT_EQ(sheet.DefTabWidth, 48);
  EXPECT_EQ(sheet.GetUnitsPixelsPerInch(), 96);
}

TEST(RVStyleUnits, UnitsRect) {
  TRVUnitsRect owner(nullptr);
  TRVUnitsRect r(&owner), copy(nullptr);
  EXPECT_EQ(r.GetOwner(), &owner);
  EXPECT_EQ(r.GetLeft(), 0);
  r.SetAll(20);
  r.SetTop(10);
  // The rectangle does not remember a unit; the caller names both. That is why the 2.0 just
  // obtained as centimetres can be taken as inches in the next call, giving 2 * 120 = 240.
  r.ConvertToUnits(rvuMillimeters, rvuCentimeters, 96);
  EXPECT_DOUBLE_EQ(static_cast<double>(r.GetLeft()), 2.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(r.GetTop()), 1.0);
  r.ConvertToUnits(rvuInches, rvuPixels, 120);
  EXPECT_DOUBLE_EQ(static_cast<double>(r.GetBottom()), 240.0);
  r.ConvertToUnits(rvuPixels, rvuPoints, 0);  // 0 per inch stands for 96
  EXPECT_DOUBLE_EQ(static_cast<double>(r.GetBottom()), 180.0);
  copy.Assign(&r);
  EXPECT_EQ(copy.GetRight(), r.GetRight());
  EXPECT_EQ(copy.GetTop(), r.GetTop());
  TPersistent other;
  // A source of another class and a null source are both refused with the same exception, not
  // silently ignored.
  EXPECT_THROW(copy.Assign(&other), EConvertError);
  EXPECT_THROW(copy.Assign(nullptr), EConvertError);
}

// The four sides are published in their order and stream as extended floats, a side of 0 not
// at all.
TEST(RVStyleUnits, UnitsRectStreamsItsSides) {
  TRVUnitsRect r(nullptr);
  const TPropList& props = GetPropList(TRVUnitsRect::StaticClass());
  ASSERT_EQ(props.size(), 4u);
  EXPECT_EQ(props[0]->Name, "Left");
  EXPECT_EQ(props[3]->Name, "Bottom");
  r.SetRight(1);
  TMemoryStream ms;
  TWriter writer(ms);
  writer.WriteProperties(&r);
  // The value 1.0 as a ten-byte extended float, lowest byte first: eight mantissa bytes with only
  // the top bit set, then the exponent 0x3FFF. The length is given because the text contains zero
  // bytes.
  const std::string one("\0\0\0\0\0\0\0\x80\xff\x3f", 10);
  // Only Right was set, so only it is written: the name length 5, the name, type byte 5 for an
  // extended float and the ten bytes. The three zero sides leave no trace.
  EXPECT_EQ(ms.Bytes(), std::string("\x05Right\x05", 7) + one);

  TRVUnitsRect back(nullptr);
  TMemoryStream in;
  // The closing zero byte stands where the next name length would be and ends the property list;
  // the read loop stops on it.
  in.WriteString(std::string("\x03Top\x05", 5) + one + '\0');
  in.SetPosition(0);
  TReader reader(in);
  while (!reader.EndOfList()) reader.ReadProperty(&back);
  EXPECT_EQ(back.GetTop(), 1);
  EXPECT_EQ(back.GetLeft(), 0);
}

TEST(RVStyleUnits, RectHelpers) {
  // A local type with the four fields is enough for both helpers, so they do not require one
  // particular rectangle class.
  struct TR {
    Integer Left, Top, Right, Bottom;
  };
  TR a{1, 2, 3, 4}, b{1, 2, 3, 4}, c{1, 2, 3, 5};
  EXPECT_TRUE(RVAreRectsEqual(a, b));
  EXPECT_FALSE(RVAreRectsEqual(a, c));
  TRVScreenAndDevice sad{96, 96, 600, 600, 96};
  RVScaleRectToDevice(a, sad);
  EXPECT_TRUE(RVAreRectsEqual(a, b));
}
