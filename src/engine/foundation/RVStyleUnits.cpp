/*
 * Converts lengths between pixels, twips (1440 per inch) and EMU (914400 per inch), and between
 * these and real-valued units such as points or centimetres, and writes them as CSS text. Integer
 * results are rounded and then saturated to 32 bits, so a huge length ends at the limit instead of
 * wrapping. The converter's methods share two pieces of state: the units its lengths are held in,
 * and the pixels per inch that give a "standard" pixel its size. Many conversions between two
 * units pass through whole twips, so two routes between the same units can differ by a rounding
 * step. Switching the converter to other units first converts the styles and only then records the
 * new units.
 */
#include "RVStyleUnits.h"

#include <cmath>

#include "SysUtils.h"

// The two values belong together: 9600 pixels per inch is 100 times the standard 96, so a change
// to one needs the matching change to the other.
Integer RVFormatCanvasFactor = 100;
Integer RVFormatCanvasPixelsPerInch = 9600;

namespace {

using LD = long double;

constexpr Integer kStandardPPI = 96;

// The lower bound is written as -MaxInt - 1 because the negative range reaches one further than
// the positive one.
Integer ClampToInteger(Int64 v) {
  if (v > MaxInt) return MaxInt;
  if (v < -MaxInt - 1) return -MaxInt - 1;
  return static_cast<Integer>(v);
}

// Round (half to even), saturated to 32 bits; NaN gives 0.
Integer RoundSat(LD v) { return ClampToInteger(Round(v)); }

// A non-zero input that rounded to 0 keeps the minimum with its sign.
Integer NonZero(Integer result, LD input, Integer minValue) {
  // The sign comes from the input, since the rounded result has lost it: -1 twip at 96 pixels per
  // inch is -0.07 pixel, rounds to 0 and becomes -minValue. A minValue of 0 turns the rule off.
  if (result == 0 && input != 0) return input > 0 ? minValue : -minValue;
  return result;
}

// A resolution of zero or below counts as 96, which keeps the divisions by a resolution below from
// dividing by zero.
Integer SafePPI(Integer ppi) { return ppi > 0 ? ppi : kStandardPPI; }

// Multiply-divide with halves away from zero, saturated instead of failing on overflow; the
// divisor is positive here.
Integer MulDivSat(Integer number, Integer numerator, Integer denominator) {
  // The product of two 32-bit numbers fits in 64 bits, so only the quotient needs clamping. For -3
  // * 1 / 2 the quotient is -1 and the remainder -1; twice the remainder reaches the divisor, so
  // the result moves away from zero to -2.
  Int64 p = static_cast<Int64>(number) * numerator;
  Int64 q = p / denominator;
  Int64 r = p % denominator;
  if (2 * (r < 0 ? -r : r) >= denominator) q += (p < 0) ? -1 : 1;
  return ClampToInteger(q);
}

// Twips to units for a length that may lie beyond 32 bits (an intermediate of a conversion), so
// that only the final result saturates.
Integer TwipsToUnits64(Int64 value, TRVStyleUnits units, Integer ppi) {
  // The limit also keeps the multiplication by 635 below well inside 64 bits.
  constexpr Int64 kLimit = Int64(1) << 40;  // beyond this every unit saturates anyway
  value = value > kLimit ? kLimit : (value < -kLimit ? -kLimit : value);
  switch (units) {
    case rvstuPixels: return NonZero(RoundSat(static_cast<LD>(value) / 1440 * SafePPI(ppi)), value, 1);
    case rvstuTwips: return ClampToInteger(value);
    case rvstuEMU: return ClampToInteger(value * 635);
  }
  return 0;
}

bool ValidUnits(TRVStyleUnits u) { return u == rvstuPixels || u == rvstuTwips || u == rvstuEMU; }

}  // namespace

// Halves go to the even neighbour: with the factor at 100, 250 gives 2 and 350 gives 4. A factor
// of zero or below leaves the value as it is, which avoids the division.
Integer RVFromFormatCanvas(Integer V, bool UseFormatCanvas) {
  if (!UseFormatCanvas || RVFormatCanvasFactor <= 0) return V;
  return RoundSat(static_cast<LD>(V) / RVFormatCanvasFactor);
}

Integer RVToFormatCanvas(Integer V, bool UseFormatCanvas) {
  if (!UseFormatCanvas) return V;
  // The product is formed in 64 bits and then saturated: with a factor of 100, 30000000 would give
  // 3000000000 and ends at MaxInt.
  return ClampToInteger(static_cast<Int64>(V) * RVFormatCanvasFactor);
}

// Dividing the results for two units gives the factor between them, for example 72 / 2.54 points
// per centimetre. The resolution matters for pixels only.
Extended RVUnitsPerInch(TRVUnits RVUnits, Integer PixelsPerInch) {
  switch (RVUnits) {
    case rvuInches: return 1;
    case rvuCentimeters: return 2.54L;
    case rvuMillimeters: return 25.4L;
    case rvuPicas: return 6;
    case rvuPixels: return SafePPI(PixelsPerInch);
    case rvuPoints: return 72;
  }
  return 1;  // not a unit: the length stays as it is rather than divide by nothing
}

TRVAnsiString RVGetPointsText(Extended Points) {
  // Infinity and NaN must be caught here, because the integer conversion below has no defined
  // result for them.
  if (!std::isfinite(Points)) return "0pt";
  if (Points < 0) {
    // A length too small to show a hundredth is written as zero, without a sign.
    TRVAnsiString magnitude = RVGetPointsText(-Points);
    return magnitude == "0pt" ? magnitude : "-" + magnitude;
  }
  // Beyond any length a sheet can hold the text saturates rather than overflow the integer part.
  constexpr LD kMaxPoints = 1e18L;
  if (Points > kMaxPoints) Points = kMaxPoints;
  LD intPart = std::truncl(Points);
  Int64 hundredths = Round((Points - intPart) * 100 + 1e-19L);
  Int64 whole = static_cast<Int64>(intPart);
  // A fraction of .995 or more rounds to a whole point: carry it, rather than write ".1" for it.
  if (hundredths >= 100) {
    ++whole;
    hundredths = 0;
  }
  TRVAnsiString s = std::to_string(whole);
  if (hundredths != 0) {
    // The fraction is built digit by digit, so the separator is a period whatever the locale. A
    // leading zero stays and a trailing one is cut: 5 hundredths give ".05", 50 give ".5" and 25
    // give ".25".
    char digits[3] = {static_cast<char>('0' + hundredths / 10), static_cast<char>('0' + hundredths % 10), 0};
    if (digits[1] == '0') digits[1] = 0;
    s += ".";
    s += digits;
  }
  return s + "pt";
}

// ---------------------------------------------------------------------------------------------
// TRVStyleUnitsConverter

Integer TRVStyleUnitsConverter::UPPI() const { return SafePPI(FUnitsPixelsPerInch); }

// MinNonZeroValue acts on twips and EMU only: 7 twips at 96 pixels per inch are 0.47 pixel, round
// to 0 and come back as the minimum. Pixel lengths are just rescaled from the converter's
// resolution to the requested one, and a small one may become 0.
Integer TRVStyleUnitsConverter::GetAsPixels(TRVStyleLength Value, Integer PixelsPerInch,
                                            Integer MinNonZeroValue) const {
  const Integer ppi = SafePPI(PixelsPerInch);
  switch (FUnits) {
    case rvstuPixels: return MulDivSat(Value, ppi, UPPI());
    case rvstuTwips: return NonZero(RoundSat(ppi * (static_cast<LD>(Value) / 1440)), Value, MinNonZeroValue);
    case rvstuEMU: return NonZero(RoundSat(static_cast<LD>(Value) / 914400 * ppi), Value, MinNonZeroValue);
  }
  return 0;
}

// The target is fixed at 96 pixels per inch, whatever resolution the converter has: 30 pixels at
// 144 per inch give 20.
TRVPixel96Length TRVStyleUnitsConverter::GetAsHTMLPixels(TRVStyleLength Value) const {
  switch (FUnits) {
    case rvstuPixels: return MulDivSat(Value, 96, UPPI());
    case rvstuTwips: return NonZero(RoundSat(static_cast<LD>(Value) / 1440 * 96), Value, 1);
    case rvstuEMU: return NonZero(RoundSat(static_cast<LD>(Value) / 914400 * 96), Value, 1);
  }
  return 0;
}

// A standard pixel is one at the converter's own resolution, which need not be 96, so pixel
// lengths pass through unchanged.
TRVPixelLength TRVStyleUnitsConverter::GetAsStandardPixels(TRVStyleLength Value) const {
  return GetAsStandardPixelsEx(Value, FUnits, 1);
}

TRVPixelLength TRVStyleUnitsConverter::GetAsStandardPixelsEx(Integer Value, TRVStyleUnits AUnits,
                                                             Integer MinNonZeroValue) const {
  switch (AUnits) {
    case rvstuPixels: return Value;
    case rvstuTwips: return NonZero(RoundSat(UPPI() * (static_cast<LD>(Value) / 1440)), Value, MinNonZeroValue);
    case rvstuEMU: return NonZero(RoundSat(static_cast<LD>(Value) / 914400 * UPPI()), Value, MinNonZeroValue);
  }
  return 0;
}

namespace {

// The device form of GetAsDevicePixelsX/Y for a device resolution.
Integer DevicePixels(TRVStyleUnits units, Integer uppi, Integer value, Integer devicePPI, Integer minValue) {
  const Integer ppi = SafePPI(devicePPI);
  switch (units) {
    // Unlike the rescaling in GetAsPixels, halves go to the even neighbour here instead of away
    // from zero. The minimum is not applied to pixel lengths here either.
    case rvstuPixels: return RoundSat(static_cast<LD>(value) / uppi * ppi);
    case rvstuTwips: return NonZero(RoundSat(ppi * (static_cast<LD>(value) / 1440)), value, minValue);
    case rvstuEMU: return NonZero(RoundSat(ppi * (static_cast<LD>(value) / 914400)), value, minValue);
  }
  return 0;
}

}  // namespace

Integer TRVStyleUnitsConverter::GetAsDevicePixelsX(TRVStyleLength Value, const TRVScreenAndDevice* PSaD,
                                                   Integer PixelsPerInch, Integer MinNonZeroValue) const {
  // PixelsPerInch counts only when there is no device record; otherwise the device's own
  // horizontal resolution decides.
  if (!PSaD) return GetAsPixels(Value, PixelsPerInch, MinNonZeroValue);
  return DevicePixels(FUnits, UPPI(), Value, PSaD->ppixDevice, MinNonZeroValue);
}

Integer TRVStyleUnitsConverter::GetAsDevicePixelsY(TRVStyleLength Value, const TRVScreenAndDevice* PSaD,
                                                   Integer PixelsPerInch, Integer MinNonZeroValue) const {
  if (!PSaD) return GetAsPixels(Value, PixelsPerInch, MinNonZeroValue);
  // The vertical resolution is used here, so a device whose two resolutions differ gets different
  // results for X and Y.
  return DevicePixels(FUnits, UPPI(), Value, PSaD->ppiyDevice, MinNonZeroValue);
}

Integer TRVStyleUnitsConverter::GetAsTwipsEx(Integer Value, TRVStyleUnits AUnits) const {
  switch (AUnits) {
    case rvstuPixels:
      // Whole twips per pixel (96, 72, 144 ... pixels per inch): the same result without the
      // rounding, which writers of large documents would otherwise pay for every length.
      if (1440 % UPPI() == 0) return ClampToInteger(static_cast<Int64>(Value) * (1440 / UPPI()));
      return RoundSat(static_cast<LD>(Value) / UPPI() * 1440);
    case rvstuTwips: return Value;
    // There is no minimum here: 300 EMU are less than half a twip and give 0.
    case rvstuEMU: return RoundSat(static_cast<LD>(Value) / 635);
  }
  return 0;
}

Integer TRVStyleUnitsConverter::GetAsEMUEx(Integer Value, TRVStyleUnits AUnits) const {
  switch (AUnits) {
    case rvstuPixels: return RoundSat(static_cast<LD>(Value) / UPPI() * 914400);
    // One twip is 914400 / 1440 = 635 EMU, so lengths above 3381864 twips saturate.
    case rvstuTwips: return ClampToInteger(static_cast<Int64>(Value) * 635);
    case rvstuEMU: return Value;
  }
  return 0;
}

// The result is not rounded. A point is 1/72 inch, hence 20 twips or 12700 EMU.
Extended TRVStyleUnitsConverter::GetAsPoints(TRVStyleLength Value) const {
  switch (FUnits) {
    case rvstuPixels: return static_cast<LD>(Value) / UPPI() * 72;
    case rvstuTwips: return static_cast<LD>(Value) / 20;
    case rvstuEMU: return static_cast<LD>(Value) / 12700;
  }
  return 0;
}

Integer TRVStyleUnitsConverter::GetAsDifferentUnits(TRVStyleLength Value, TRVStyleUnits AUnits) const {
  switch (AUnits) {
    case rvstuPixels: return GetAsStandardPixels(Value);
    case rvstuTwips: return GetAsTwipsEx(Value, FUnits);
    case rvstuEMU: return GetAsEMUEx(Value, FUnits);
  }
  return 0;
}

// Pixels and EMU are converted into each other through whole twips, so results can differ from the
// direct methods. At 110 pixels per inch 1 pixel becomes 13 twips and then 8255 EMU, where
// GetAsEMUEx gives 8313; 300 EMU become 0 twips and so 0 pixels, where EMUToStandardPixels gives
// 1.
Integer TRVStyleUnitsConverter::GetAsDifferentUnitsEx(Integer Value, TRVStyleUnits OldUnits,
                                                      TRVStyleUnits NewUnits) const {
  if (!ValidUnits(OldUnits) || !ValidUnits(NewUnits)) return 0;
  if (OldUnits == NewUnits) return Value;
  switch (OldUnits) {
    case rvstuPixels:
      if (NewUnits == rvstuTwips) return StandardPixelsToTwips(Value);
      return ClampToInteger(static_cast<Int64>(StandardPixelsToTwips(Value)) * 635);
    case rvstuTwips:
      if (NewUnits == rvstuPixels) return TwipsToStandardPixels(Value);
      return ClampToInteger(static_cast<Int64>(Value) * 635);
    case rvstuEMU: {
      const Integer twips = RoundSat(static_cast<LD>(Value) / 635);
      if (NewUnits == rvstuTwips) return twips;
      return TwipsToStandardPixels(twips);
    }
  }
  return 0;
}

// The opposite direction of GetAsDifferentUnits: AUnits describes Value, and the result is in the
// converter's own units.
TRVStyleLength TRVStyleUnitsConverter::DifferentUnitsToUnits(Integer Value, TRVStyleUnits AUnits) const {
  switch (AUnits) {
    case rvstuPixels: return StandardPixelsToUnits(Value);
    case rvstuTwips: return TwipsToUnits(Value);
    case rvstuEMU: return EMUToUnits(Value);
  }
  return 0;
}

Integer TRVStyleUnitsConverter::TwipsToUnitsExEx(Integer Value, TRVStyleUnits AUnits, Integer AUnitsPixelsPerInch) {
  return TwipsToUnits64(Value, AUnits, AUnitsPixelsPerInch);
}

Integer TRVStyleUnitsConverter::EMUToUnitsExEx(Integer Value, TRVStyleUnits AUnits, Integer AUnitsPixelsPerInch) {
  switch (AUnits) {
    case rvstuPixels:
      // Only the pixel result is kept from vanishing; a small EMU length may still become 0 twips.
      return NonZero(RoundSat(static_cast<LD>(Value) / 914400 * SafePPI(AUnitsPixelsPerInch)), Value, 1);
    case rvstuTwips: return RoundSat(static_cast<LD>(Value) / 635);
    case rvstuEMU: return Value;
  }
  return 0;
}

// Value is in pixels of the given resolution, not in standard pixels: 30 pixels at 144 per inch
// are 20 at a converter resolution of 96. The product is formed in 64 bits so that it cannot
// overflow before the division.
Integer TRVStyleUnitsConverter::PixelsToUnitsEx(Integer Value, Integer PixelsPerInch, TRVStyleUnits AUnits) const {
  const Integer ppi = SafePPI(PixelsPerInch);
  switch (AUnits) {
    case rvstuPixels: return RoundSat(static_cast<LD>(static_cast<Int64>(Value) * UPPI()) / ppi);
    case rvstuTwips: return RoundSat(static_cast<LD>(Value) / ppi * 1440);
    case rvstuEMU: return RoundSat(static_cast<LD>(Value) / ppi * 914400);
  }
  return 0;
}

TRVStyleLength TRVStyleUnitsConverter::StandardPixelsToUnits(TRVPixelLength Value) const {
  switch (FUnits) {
    case rvstuPixels: return Value;
    case rvstuTwips: return StandardPixelsToTwips(Value);
    case rvstuEMU: return StandardPixelsToEMU(Value);
  }
  return 0;
}

Integer TRVStyleUnitsConverter::StandardPixelsToPixels(TRVPixelLength Value, Integer PixelsPerInch) const {
  return RoundSat(static_cast<LD>(static_cast<Int64>(Value) * SafePPI(PixelsPerInch)) / UPPI());
}

TRVPixelLength TRVStyleUnitsConverter::PixelsToStandardPixels(Integer Value, Integer PixelsPerInch) const {
  return RoundSat(static_cast<LD>(static_cast<Int64>(Value) * UPPI()) / SafePPI(PixelsPerInch));
}

Integer TRVStyleUnitsConverter::StandardPixelsToTwips(TRVPixelLength Value) const {
  // No minimum applies, so at high resolutions a pixel can vanish: at 9600 per inch it is 0.15
  // twip and gives 0.
  return RoundSat(static_cast<LD>(Value) / UPPI() * 1440);
}

Integer TRVStyleUnitsConverter::StandardPixelsToEMU(TRVPixelLength Value) const {
  return RoundSat(static_cast<LD>(Value) / UPPI() * 914400);
}

TRVPixelLength TRVStyleUnitsConverter::TwipsToStandardPixels(Integer Value) const {
  return NonZero(RoundSat(static_cast<LD>(Value) / 1440 * UPPI()), Value, 1);
}

TRVPixelLength TRVStyleUnitsConverter::EMUToStandardPixels(Integer Value) const {
  return NonZero(RoundSat(static_cast<LD>(Value) / 914400 * UPPI()), Value, 1);
}

TRVLength TRVStyleUnitsConverter::GetAsRVUnitsEx(Integer Value, TRVStyleUnits AUnits, TRVUnits RVUnits) const {
  // Returning early keeps the pixel count exact; the route through twips below could change it.
  if (AUnits == rvstuPixels && RVUnits == rvuPixels) return Value;
  const LD f = RVUnitsPerInch(RVUnits, UPPI());
  if (AUnits == rvstuEMU) return f * Value / 914400;
  // A pixel length is first rounded to whole twips.
  return f * GetAsTwipsEx(Value, AUnits) / 1440;
}

Integer TRVStyleUnitsConverter::RVUnitsToUnitsEx(TRVLength Value, TRVUnits RVUnits, TRVStyleUnits AUnits) const {
  if (AUnits == rvstuPixels && RVUnits == rvuPixels) return RoundSat(Value);
  const LD f = RVUnitsPerInch(RVUnits, UPPI());
  if (AUnits == rvstuEMU) return RoundSat(Value * 914400 / f);
  // The twips stay in 64 bits until the final step, so a large intermediate does not saturate
  // early. One centimetre is 566.93 twips, rounded to 567, which at 96 pixels per inch is 37.8 and
  // gives 38 pixels.
  return TwipsToUnits64(Round(Value * 1440 / f), AUnits, UPPI());
}

TRVPixelLength TRVStyleUnitsConverter::RVUnitsToStandardPixels(TRVLength Value, TRVUnits RVUnits) const {
  if (RVUnits == rvuPixels) return RoundSat(Value);
  const LD f = RVUnitsPerInch(RVUnits, UPPI());
  // At 96 per inch the length passes through whole twips, at other resolutions through whole EMU.
  Int64 intermediate;
  Integer result;
  if (UPPI() == kStandardPPI) {
    intermediate = Round(Value * 1440 / f);
    result = RoundSat(UPPI() * (static_cast<LD>(intermediate) / 1440));
  } else {
    intermediate = Round(Value * 914400 / f);
    result = RoundSat(UPPI() * (static_cast<LD>(intermediate) / 914400));
  }
  // The test is on the rounded intermediate, not on Value. At 96 pixels per inch 0.1 point is 2
  // twips and gives 1 pixel, while 0.02 point is 0.4 twip, already rounds to 0 and stays 0.
  if (result == 0 && intermediate != 0) result = intermediate > 0 ? 1 : -1;
  return result;
}

TRVLength TRVStyleUnitsConverter::StandardPixelsToRVUnits(TRVPixelLength Value, TRVUnits RVUnits) const {
  if (RVUnits == rvuPixels) return Value;
  const LD f = RVUnitsPerInch(RVUnits, UPPI());
  // The same choice of intermediate as in RVUnitsToStandardPixels, so change both together. At 96
  // pixels per inch 1 pixel is 15 twips, or 0.75 point.
  if (UPPI() == kStandardPPI) {
    const Int64 twips = Round(static_cast<LD>(Value) / UPPI() * 1440);
    return f * twips / 1440;
  }
  const Int64 emu = Round(static_cast<LD>(Value) / UPPI() * 914400);
  return f * emu / 914400;
}

TRVAnsiString TRVStyleUnitsConverter::GetCSSSize(TRVStyleLength Value) const {
  // Pixel lengths are restated at 96 per inch before they get "px"; twips and EMU are written in
  // points.
  if (FUnits == rvstuPixels) return std::to_string(GetAsHTMLPixels(Value)) + "px";
  return GetCSSSizeInPoints(Value);
}

UnicodeString TRVStyleUnitsConverter::GetCSSSizeW(TRVStyleLength Value) const {
  // The text is ASCII, so widening byte by byte is exact.
  const TRVAnsiString s = GetCSSSize(Value);
  return UnicodeString(s.begin(), s.end());
}

void TRVStyleUnitsConverter::ConvertToDifferentUnits(TRVStyleUnits NewUnits) {
  if (NewUnits == FUnits || !ValidUnits(NewUnits)) return;
  // The styles must be converted while FUnits still holds the old units, because methods such as
  // GetAsDifferentUnits take it as the units of their input. With the new value set first they
  // would return the lengths unchanged.
  ConvertStylesToDifferentUnits(NewUnits);
  FUnits = NewUnits;
}

// ---------------------------------------------------------------------------------------------
// TRVUnitsRect

RV_IMPLEMENT_CLASS(TRVUnitsRect, TPersistent)

RV_PUBLISHED(TRVUnitsRect, Prop("Left", &TRVUnitsRect::GetLeft, &TRVUnitsRect::SetLeft),
             Prop("Right", &TRVUnitsRect::GetRight, &TRVUnitsRect::SetRight),
             Prop("Top", &TRVUnitsRect::GetTop, &TRVUnitsRect::SetTop),
             Prop("Bottom", &TRVUnitsRect::GetBottom, &TRVUnitsRect::SetBottom))

void TRVUnitsRect::Assign(TPersistent* Source) {
  // Sources of another class, and null, fail the cast and go to the base class.
  if (auto* src = dynamic_cast<TRVUnitsRect*>(Source)) {
    FLeft = src->FLeft;
    FRight = src->FRight;
    FTop = src->FTop;
    FBottom = src->FBottom;
    return;
  }
  TPersistent::Assign(Source);
}

void TRVUnitsRect::ConvertToUnits(TRVUnits OldUnits, TRVUnits NewUnits, Integer PixelsPerInch) {
  if (OldUnits == NewUnits) return;
  const LD newF = RVUnitsPerInch(NewUnits, PixelsPerInch);
  const LD oldF = RVUnitsPerInch(OldUnits, PixelsPerInch);
  // The sides are real numbers, so nothing is rounded: 2.54 centimetres become 2.54 * 72 / 2.54 =
  // 72 points. The caller has to pass the units the sides are really in, as they are not checked
  // here.
  for (TRVLength* side : {&FLeft, &FRight, &FTop, &FBottom}) *side = *side * newF / oldF;
}
