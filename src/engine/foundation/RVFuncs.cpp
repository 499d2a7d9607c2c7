/*
 * Converts pixels between screen, document and device resolutions and lengths between units,
 * adapts colours to an output mode, cleans and encodes text for markup and URLs, and draws lines
 * and pictures on a canvas. Small helpers feed larger ones: luminance gives grey, grey and printer
 * colours give the colour for a mode, and hex digit parsing gives URL decoding. The state kept
 * between calls is a handful of globals: a screen PPI override, a DocX flag and hook pointers, and
 * changing one affects every later caller. Bitmaps returned through a reference and metrics
 * returned through a smart pointer belong to the caller.
 */
#include "RVFuncs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "FontTypes.h"
#include "Graphics.h"
#include "Printers.h"
#include "RVGrIn.h"
#include "RVHTMLFuncs.h"
#include "RVDocXSaveFuncs.h"
#include "SysUtils.h"
#include "WinUser.h"

// ---- resolution and scaling -----------------------------------------------------------------

Integer RVScreenToDeviceX(Integer v, const TRVScreenAndDevice& s) { return MulDiv(v, s.ppixDevice, s.ppixScreen); }
Integer RVScreenToDeviceY(Integer v, const TRVScreenAndDevice& s) { return MulDiv(v, s.ppiyDevice, s.ppiyScreen); }
// The document has one resolution for both axes, while screen and device keep separate horizontal
// and vertical values, so only the multiplier differs between the X and Y forms.
Integer RVDocumentToDeviceX(Integer v, const TRVScreenAndDevice& s) { return MulDiv(v, s.ppixDevice, s.ppiDocument); }
Integer RVDocumentToDeviceY(Integer v, const TRVScreenAndDevice& s) { return MulDiv(v, s.ppiyDevice, s.ppiDocument); }
Integer RVDeviceToScreenX(Integer v, const TRVScreenAndDevice& s) { return MulDiv(v, s.ppixScreen, s.ppixDevice); }
Integer RVDeviceToScreenY(Integer v, const TRVScreenAndDevice& s) { return MulDiv(v, s.ppiyScreen, s.ppiyDevice); }

// Each edge is converted by itself instead of as a position plus a size, so two rectangles that
// share an edge still share it after rounding.
void RVDeviceToScreenRect(TRect& r, const TRVScreenAndDevice& s) {
  r.Left = RVDeviceToScreenX(r.Left, s);
  r.Right = RVDeviceToScreenX(r.Right, s);
  r.Top = RVDeviceToScreenY(r.Top, s);
  r.Bottom = RVDeviceToScreenY(r.Bottom, s);
}

Integer (*RVControlPPIHook)(TControl* control) = nullptr;
Integer RVScreenPPIOverride = 0;

// Falls back to 96 when there is no control or no hook, or when the hook answers zero or less, so
// callers can divide by the result.
Integer RVGetControlPPI(TControl* control) {
  if (control && RVControlPPIHook) {
    Integer ppi = RVControlPPIHook(control);
    if (ppi > 0) return ppi;
  }
  return 96;
}

// A positive override wins over the control here only; RVScaleToControlPPI asks RVGetControlPPI
// directly and does not see it.
Integer RVGetScreenPPI(TControl* control) {
  return RVScreenPPIOverride > 0 ? RVScreenPPIOverride : RVGetControlPPI(control);
}

// Values are taken as designed for 96 PPI: 10 at 144 PPI becomes 15.
Integer RVScaleToControlPPI(Integer value, TControl* control) { return MulDiv(value, RVGetControlPPI(control), 96); }
Integer RVScaleToPPI(Integer value, Integer ppi) { return MulDiv(value, ppi, 96); }

// ---- units ----------------------------------------------------------------------------------

namespace {
// A rounded length that does not fit 32 bits stops at the end of the range instead of wrapping
// round to a length of the other sign.
Integer RoundToInteger(long double value) {
  return static_cast<Integer>(std::clamp<Int64>(Round(value), INT32_MIN, INT32_MAX));
}
}  // namespace

// There are 1440 twips to an inch, so 1.5 of a unit that counts 1 per inch gives 2160. A unit with
// no size per inch yields 0 instead of a division by zero.
Integer RVUnitsToTwips(TRVUnits units, Integer ppi, Extended value) {
  Extended per = RVUnitsPerInch(units, ppi);
  if (per == 0) return 0;
  return RoundToInteger(value * 1440 / per);
}

// Needs no zero check, unlike the opposite direction, because the count per inch is a factor here
// and not the divisor.
Extended RVTwipsToUnits(Integer twips, TRVUnits units, Integer ppi) {
  return twips * RVUnitsPerInch(units, ppi) / 1440;
}

Extended RVConvertUnits(TRVUnits fromUnits, TRVUnits toUnits, Integer ppi, Extended value) {
  Extended from = RVUnitsPerInch(fromUnits, ppi);
  if (from == 0) return 0;
  return value * RVUnitsPerInch(toUnits, ppi) / from;
}

// The two resolutions play different parts: unitsPPI fixes the size of the source unit, targetPPI
// the density of the resulting pixels.
Integer RVUnitsToPixels(TRVUnits units, Integer unitsPPI, Integer targetPPI, Extended value) {
  Extended per = RVUnitsPerInch(units, unitsPPI);
  if (per == 0) return 0;
  return RoundToInteger(value * targetPPI / per);
}

// ---- colours --------------------------------------------------------------------------------

namespace {

// 240 divides evenly by 6, 3 and 2, so the hue boundaries used below (40, 80, 120, 160) are exact
// integers.
constexpr int HLSMAX = 240, RGBMAX = 255;

// Integer conversion to hue, lightness and saturation on a 0 to 240 scale. Pure red (255, 0, 0)
// gives l = 61455 / 510 = 120, s = 240 and h = 0.
void RGBToHLS(Cardinal rgb, int& h, int& l, int& s) {
  int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
  // Adding RGBMAX, half of the divisor, rounds to nearest; the later divisions add half of their
  // divisor for the same reason.
  l = ((cMax + cMin) * HLSMAX + RGBMAX) / (2 * RGBMAX);
  if (cMax == cMin) {
    // A grey has no hue, and the formulas below would divide by zero. The hue stored here is a
    // placeholder that HLSToRGB ignores when saturation is 0.
    s = 0;
    h = HLSMAX * 2 / 3;
    return;
  }
  // Past the middle, saturation is measured against the distance to white instead of to black. The
  // largest and smallest channels differ at this point, so neither divisor can be zero.
  if (l <= HLSMAX / 2)
    s = ((cMax - cMin) * HLSMAX + (cMax + cMin) / 2) / (cMax + cMin);
  else
    s = ((cMax - cMin) * HLSMAX + (2 * RGBMAX - cMax - cMin) / 2) / (2 * RGBMAX - cMax - cMin);
  // These are the distances of each channel from the largest one, scaled to 0..40; the largest
  // channel itself gets 0.
  int rd = ((cMax - r) * (HLSMAX / 6) + (cMax - cMin) / 2) / (cMax - cMin);
  int gd = ((cMax - g) * (HLSMAX / 6) + (cMax - cMin) / 2) / (cMax - cMin);
  int bd = ((cMax - b) * (HLSMAX / 6) + (cMax - cMin) / 2) / (cMax - cMin);
  // The strongest channel picks the base hue (red 0, green 80, blue 160), and the other two shift
  // it by up to 40 either way.
  if (r == cMax)
    h = bd - gd;
  else if (g == cMax)
    h = HLSMAX / 3 + rd - bd;
  else
    h = 2 * HLSMAX / 3 + gd - rd;
  // Reds that lean towards blue come out negative and wrap: -20 becomes 220.
  if (h < 0) h += HLSMAX;
  if (h > HLSMAX) h -= HLSMAX;
}

// Gives one channel as a trapezoid over the hue circle: it rises from n1 to n2 up to 40, holds n2
// up to 120, falls back by 160 and then stays at n1.
int HueToRGB(int n1, int n2, int hue) {
  // One wrap in each direction is enough, because HLSToRGB shifts a hue of 0..240 by no more than
  // 80.
  if (hue < 0) hue += HLSMAX;
  if (hue > HLSMAX) hue -= HLSMAX;
  if (hue < HLSMAX / 6) return n1 + ((n2 - n1) * hue + HLSMAX / 12) / (HLSMAX / 6);
  if (hue < HLSMAX / 2) return n2;
  if (hue < HLSMAX * 2 / 3) return n1 + ((n2 - n1) * (HLSMAX * 2 / 3 - hue) + HLSMAX / 12) / (HLSMAX / 6);
  return n1;
}

// Inverse of RGBToHLS. For h = 0, l = 120, s = 240 it finds m2 = 240 and m1 = 0, then red reads
// hue 80 (240), green hue 0 (0) and blue hue 160 (0), which gives back pure red.
Cardinal HLSToRGB(int h, int l, int s) {
  auto clamp = [](int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); };
  if (s == 0) {
    // The grey path truncates: l = 120 gives 127.
    BYTE v = clamp(l * RGBMAX / HLSMAX);
    return RGB(v, v, v);
  }
  // m2 is the highest channel level and m1 the lowest. They lie evenly around l, so their mean
  // keeps the requested lightness.
  int m2 = l <= HLSMAX / 2 ? (l * (HLSMAX + s) + HLSMAX / 2) / HLSMAX : l + s - (l * s + HLSMAX / 2) / HLSMAX;
  int m1 = 2 * l - m2;
  int r = (HueToRGB(m1, m2, h + HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
  int g = (HueToRGB(m1, m2, h) * RGBMAX + HLSMAX / 2) / HLSMAX;
  int b = (HueToRGB(m1, m2, h - HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
  return RGB(clamp(r), clamp(g), clamp(b));
}

}  // namespace

// ColorToRGB comes first so that system colour constants are weighed by their actual channels. The
// weights add up to 1, so white gives 255.
Integer RVGetColorLuminance(TColor color) {
  Cardinal rgb = ColorToRGB(color);
  return static_cast<Integer>(Round(0.3L * GetRValue(rgb) + 0.59L * GetGValue(rgb) + 0.11L * GetBValue(rgb)));
}

TColor RVColorToGray(TColor color) {
  // clNone means that there is no colour, so it must pass through and not turn into a visible
  // grey.
  if (color == clNone) return color;
  auto v = static_cast<BYTE>(std::min(RVGetColorLuminance(color), 255));
  return static_cast<TColor>(RGB(v, v, v));
}

// Multiplies lightness and keeps hue and saturation; the result is limited to 0..240, from black
// to white. The trip through the coarser 240 scale can move a channel slightly even with a factor
// of 1: grey 128 becomes l = 120 and returns as 127.
TColor RVScaleColorLuminance(TColor color, Double factor) {
  if (color == clNone) return color;
  int h, l, s;
  RGBToHLS(ColorToRGB(color), h, l, s);
  l = static_cast<int>(std::clamp<Int64>(Round(l * static_cast<long double>(factor)), 0, HLSMAX));
  return static_cast<TColor>(HLSToRGB(h, l, s));
}

// Gives a few system colours fixed values, so paper output does not follow the colours of the
// user's desktop. Other colours come back unchanged.
TColor RVGetPrinterSysColor(TColor color) {
  if (color == clScrollBar || color == clBtnFace) return 0xC0C0C0;
  if (color == clWindow || color == clBtnHighlight) return 0xFFFFFF;
  if (color == clWindowText) return 0;
  if (color == clBtnShadow) return 0x808080;
  return color;
}

// Returns the colour as given whatever the control, so rvcmVCLThemeColor currently yields the same
// result as rvcmColor.
TColor RVGetVCLStyleColor(TControl*, TColor color) { return color; }

TColor RVGetColorForMode(TControl* control, TColor color, TRVColorMode mode) {
  if (color == clNone) return color;
  switch (mode) {
    case rvcmColor: return color;
    case rvcmVCLThemeColor: return RVGetVCLStyleColor(control, color);
    case rvcmPrinterColor: return RVGetPrinterSysColor(color);
    // System colours are replaced by their printer values before the grey is computed, so the grey
    // does not depend on the desktop either.
    case rvcmGrayScale: return RVColorToGray(RVGetPrinterSysColor(color));
    case rvcmBlackAndWhite:
    // Only the exact value 0xFFFFFF stays white; every other colour except clNone, which has
    // already returned, becomes black.
    case rvcmBlackOnWhite: return color == 0xFFFFFF ? clWhite : clBlack;
  }
  return color;
}

TColor RVGetBackColorForMode(TControl* control, TColor color, TRVColorMode mode) {
  if (color == clNone) return color;
  // Backgrounds need their own rule: RVGetColorForMode would turn a pale fill black and hide the
  // black text on it.
  if (mode == rvcmBlackAndWhite || mode == rvcmBlackOnWhite) return clWhite;
  return RVGetColorForMode(control, color, mode);
}

// Opacity runs from 0 to 100000 for fully opaque. Values outside are limited, and 50000 gives
// 127.5, rounded to 128.
Byte RVOpacityToAlpha(TRVOpacity opacity) {
  if (opacity <= 0) return 0;
  if (opacity >= 100000) return 255;
  return static_cast<Byte>(Round(static_cast<long double>(opacity) * 255 / 100000));
}

// ---- numbers and small values ---------------------------------------------------------------

UnicodeString RVIntToRoman(Integer n) {
  // The table must stay in descending order with the subtractive pairs included, because the loop
  // takes the largest fitting value each time: 1994 becomes M, CM, XC, IV.
  static const struct {
    Integer value;
    const char16_t* text;
  } pairs[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
               {40, u"XL"},  {10, u"X"},   {9, u"IX"},  {5, u"V"},    {4, u"IV"},  {1, u"I"}};
  if (n < 1) return u"?";
  UnicodeString s;
  for (const auto& p : pairs)
    while (n >= p.value) {
      s += p.text;
      n -= p.value;
    }
  return s;
}

UnicodeString RVIntToAlpha(Integer n) {
  if (n < 1) return u"?";
  UnicodeString s;
  while (n > 0) {
    // There is no digit for zero in this numbering, so each place is shifted down by one before
    // the division. 26 gives Z, 27 gives AA, and 28 becomes 27, yields B, then leaves 1 for A: AB.
    --n;
    s.insert(s.begin(), static_cast<Char>(u'A' + n % 26));
    n /= 26;
  }
  return s;
}

// The multiplication is done in floating point, so doubling a large n cannot overflow.
Integer RVRoundTwoThirds(Integer n) { return static_cast<Integer>(Round(static_cast<long double>(n) * 2 / 3)); }
Integer RVSign(Integer n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }
Integer RVZeroIfNegative(Integer n) { return n < 0 ? 0 : n; }

// Thickness is 1 up to size 22 and then grows by one for every 15: 23 to 37 give 2, 38 gives 3.
// The sign is ignored, and widening to 64 bits first keeps the absolute value of the lowest
// integer defined.
Integer RVGetDefaultLineThickness(Integer fontSize) {
  Int64 s = std::abs(static_cast<Int64>(fontSize));
  if (s <= 22) return 1;
  return static_cast<Integer>((s - 23) / 15 + 2);
}

// The right and bottom edges are outside, so adjoining rectangles never both contain a point, and
// a zero or negative size contains nothing. The sums are 64-bit so that a rectangle near the end
// of the range does not wrap.
bool RVPointInRect(Integer x, Integer y, Integer left, Integer top, Integer width, Integer height) {
  return x >= left && Int64(x) < Int64(left) + width && y >= top && Int64(y) < Int64(top) + height;
}

bool RVIsHexDigit(Char c) { return RVHexDigitValue(c) >= 0; }

Integer RVHexDigitValue(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// ---- texts ----------------------------------------------------------------------------------

TRVTag RVCopyTag(const TRVTag& tag) { return tag; }
bool RVAreTagsEqual(const TRVTag& a, const TRVTag& b) { return a == b; }

// Each tab becomes a fixed number of spaces with no alignment to tab stops; a zero or negative
// count removes the tabs.
UnicodeString RVReplaceTabs(const UnicodeString& s, Integer spaces) {
  UnicodeString out;
  for (Char c : s) {
    if (c == u'\t')
      out.append(static_cast<size_t>(std::max(0, spaces)), u' ');
    else
      out += c;
  }
  return out;
}

// Replaces one character by one, so lengths and offsets stay valid. Line breaks are replaced too
// and only tabs survive; RVReplaceXMLInvalidChars is the variant that keeps CR and LF.
UnicodeString RVReplaceControlCharsW(const UnicodeString& s) {
  UnicodeString out = s;
  for (Char& c : out)
    if ((c < 32 && c != u'\t') || c == 0xFFFE || c == 0xFFFF) c = u'?';
  return out;
}

TRVAnsiString RVReplaceControlCharsA(const TRVAnsiString& s) {
  TRVAnsiString out = s;
  // The cast inside this loop matters where char is signed: bytes from 0x80 up would be negative,
  // count as below 32 and be lost.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 && c != '\t') c = '?';
  return out;
}

UnicodeString RVReplaceXMLInvalidChars(const UnicodeString& s) {
  UnicodeString out = s;
  for (Char& c : out)
    if ((c < 32 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) c = u'?';
  return out;
}

UnicodeString RVEscapeXMLText(const UnicodeString& s) { return RVMakeXMLStrW(s); }

// The set is consulted only for codes below 256; higher characters are left alone.
void RVReplaceCharsInSet(UnicodeString& s, Char replacement, const TRVAnsiCharSet& set) {
  for (Char& c : s)
    if (c < 256 && set.test(c)) c = replacement;
}

// The separator is added only between two non-empty parts, so building a list from values that may
// be empty leaves no stray separators.
void RVAppendWithSeparatorA(TRVAnsiString& s, const TRVAnsiString& value, const TRVAnsiString& separator) {
  if (s.empty())
    s = value;
  else if (!value.empty())
    s += separator + value;
}

void RVAppendWithSeparatorW(UnicodeString& s, const UnicodeString& value, const UnicodeString& separator) {
  if (s.empty())
    s = value;
  else if (!value.empty())
    s += separator + value;
}

void RVAppendWithSpaceA(TRVAnsiString& s, const TRVAnsiString& value) { RVAppendWithSeparatorA(s, value, " "); }
void RVAppendWithSpaceW(UnicodeString& s, const UnicodeString& value) { RVAppendWithSeparatorW(s, value, u" "); }
void RVSwapAnsiStrings(TRVAnsiString& a, TRVAnsiString& b) { a.swap(b); }
// A leading @ marks the vertical variant of a font on Windows. An empty name does not count as
// horizontal.
bool RVIsHorizontalFontName(const UnicodeString& name) { return !name.empty() && name[0] != u'@'; }

// Selects how a DocX hint is written: as a field's \o switch when true, or as a w:tooltip
// attribute when false.
bool RVDocXHyperlinksAsFields = false;

UnicodeString RVMakeHintAttribute(TRVSaveFormat format, const UnicodeString& hint) {
  // An empty hint yields an empty string, so no attribute with an empty value is written.
  if (hint.empty()) return hint;
  switch (format) {
    case rvsfHTML: return u"title=\"" + RVMakeHTMLAttrStrW(hint) + u"\"";
    case rvsfRTF: {
      UnicodeString h = hint;
      // A double quote inside the hint would end the quoted \o argument early, so it becomes an
      // apostrophe.
      std::replace(h.begin(), h.end(), u'"', u'\'');
      return u"\\o \"" + h + u"\"";
    }
    case rvsfDocX:
      if (RVDocXHyperlinksAsFields) return u"\\o \"" + RVMakeXMLStrW(hint) + u"\"";
      return u"w:tooltip=\"" + RVMakeXMLStrW(hint) + u"\"";
    default: return hint;
  }
}

// ---- URLs -----------------------------------------------------------------------------------

namespace {
// Writes two hex digits per character, so the characters in which must have codes below 256.
UnicodeString EncodeChars(const UnicodeString& s, const char16_t* which) {
  static const char16_t hex[] = u"0123456789ABCDEF";
  UnicodeString out;
  for (Char c : s) {
    // The search uses the explicit length, so a null character in s does not match the terminator
    // of which.
    if (std::char_traits<char16_t>::find(which, std::char_traits<char16_t>::length(which), c)) {
      out += u'%';
      out += hex[(c >> 4) & 0xF];
      out += hex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

// Percent and plus are escaped as well because RVDecodeURL gives both a meaning: "a b+c" becomes
// "a%20b%2Bc" and decodes back. Text that already holds escapes is escaped again, %20 turning into
// %2520.
UnicodeString RVEncodeURL(const UnicodeString& s) { return EncodeChars(s, u"\n\r \"%+"); }
// Leaves percent and plus alone, so an address that is already escaped keeps its escapes and only
// blanks and line breaks change.
UnicodeString RVEncodeURLBlanks(const UnicodeString& s) { return EncodeChars(s, u"\n\r "); }

namespace {
// The length of the well-formed UTF-8 sequence that starts at b[i]; 0 when none starts there.
size_t UTF8SequenceLength(const std::string& b, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(b[k]); };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
  // characters.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The length test must come first: it ensures that the second byte, and the later ones read by
  // the loop, exist.
  if (i + len > b.size() || at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  return len;
}
}  // namespace

// Runs of adjacent escapes are gathered as bytes and decoded together, since one character may
// span several escapes: %C3%A9 gives a single é, while a lone %E9 is not valid UTF-8 and stays as
// written.
UnicodeString RVDecodeURL(const UnicodeString& s, bool decodeLineBreaks) {
  UnicodeString out;
  std::string bytes;
  std::vector<size_t> starts;  // where the escape of each collected byte stands in s
  // Collected bytes become their UTF-8 decoding; a byte that is not part of a well-formed
  // sequence keeps its escape, so that no character of the address is lost.
  auto flush = [&] {
    size_t k = 0;
    while (k < bytes.size()) {
      size_t len = UTF8SequenceLength(bytes, k);
      if (len == 0) {
        // The escape is copied from the source text, three characters long, so the case of its hex
        // digits is preserved.
        out += s.substr(starts[k], 3);
        ++k;
      } else {
        out += UTF8ToUnicode(bytes.substr(k, len));
        k += len;
      }
    }
    bytes.clear();
    starts.clear();
  };
  size_t i = 0;
  while (i < s.size()) {
    Char c = s[i];
    if (c == u'%' && i + 2 < s.size() && RVIsHexDigit(s[i + 1]) && RVIsHexDigit(s[i + 2])) {
      int v = RVHexDigitValue(s[i + 1]) * 16 + RVHexDigitValue(s[i + 2]);
      // A line break escape that must stay falls through to the ordinary path: the percent sign is
      // copied here and its two digits follow in the next rounds.
      if (decodeLineBreaks || (v != 13 && v != 10)) {
        bytes += static_cast<char>(v);
        starts.push_back(i);
        i += 3;
        continue;
      }
    }
    // Pending bytes must go out before this character, or the text would change order.
    flush();
    // Only a literal plus becomes a space; %2B went through the byte path and stays a plus.
    out += c == u'+' ? u' ' : c;
    ++i;
  }
  flush();
  return out;
}

// Text without the file: prefix, compared without regard to case, is returned untouched. Percent
// escapes are not decoded here, so a caller that needs this has to call RVDecodeURL itself.
UnicodeString RVFileURLToPath(const UnicodeString& s) {
  if (s.size() < 5 || !SameText(s.substr(0, 5), u"file:")) return s;
  size_t i = 5;
  while (i < s.size() && (s[i] == u'/' || s[i] == u'\\')) ++i;
  UnicodeString rest = s.substr(i);
  std::replace(rest.begin(), rest.end(), u'\\', u'/');
  // A name with a drive ("C:/...") stays as it is; any other names a place from the root here.
  bool drive = rest.size() >= 2 && rest[1] == u':' &&
               ((rest[0] >= u'A' && rest[0] <= u'Z') || (rest[0] >= u'a' && rest[0] <= u'z'));
  return drive ? rest : u"/" + rest;
}

// ---- platform queries -----------------------------------------------------------------------

namespace {
// The pointer where the windowing layer keeps it (the window host tells it of every move).
bool PlatformCursorPos(TPoint& pos) {
  POINT p{0, 0};
  if (!GetCursorPos(&p)) return false;
  pos = TPoint(p.x, p.y);
  return true;
}
}  // namespace

bool (*RVCursorPosHook)(TPoint& pos) = PlatformCursorPos;
Integer (*RVPrinterCopiesHook)() = nullptr;

// A missing hook and a hook that reports failure both give (0, 0), which callers cannot tell from
// a real pointer position there.
TPoint RVGetCursorPos() {
  TPoint p;
  if (RVCursorPosHook && RVCursorPosHook(p)) return p;
  return TPoint(0, 0);
}

TShiftState (*RVAsyncShiftStateHook)() = nullptr;

TShiftState RVGetAsyncShiftState() {
  if (!RVAsyncShiftStateHook) return TShiftState();
  // The intersection keeps only Shift, Alt and Ctrl, so any mouse button state the hook reports is
  // dropped.
  return RVAsyncShiftStateHook() * TShiftState{ssShift, ssAlt, ssCtrl};
}

bool RVPrinterSupportsCopies(Integer copies) {
  // When the hook is set it replaces the printer query, and Printer() is not called at all.
  Integer caps = RVPrinterCopiesHook ? RVPrinterCopiesHook() : Printer()->MaxCopies();
  return caps >= copies;
}

// The block comes from calloc, so it has to be released with free and not with delete.
void RVFreeOutlineTextMetricsDeleter::operator()(OUTLINETEXTMETRICW* otm) const { std::free(otm); }

TRVOutlineTextMetricsPtr RVGetOutlineTextMetrics(TCanvas* canvas, TRVGraphicInterface* gi) {
  if (!canvas || !gi) return nullptr;
  // The first call only asks for the size, because variable-length names follow the fixed record;
  // the second call fills the block.
  Cardinal size = gi->GetOutlineTextMetrics(canvas, 0, nullptr);
  if (size == 0) return nullptr;
  // Never smaller than the record itself, whatever a font answers.
  size = std::max<Cardinal>(size, sizeof(OUTLINETEXTMETRICW));
  void* block = std::calloc(1, size);
  if (!block) throw EOutOfMemory("Out of memory");
  TRVOutlineTextMetricsPtr otm(new (block) OUTLINETEXTMETRICW());
  std::memset(block, 0, size);
  // From here on the smart pointer owns the block, so this early return releases it.
  if (gi->GetOutlineTextMetrics(canvas, size, otm.get()) == 0) return nullptr;
  // A font may report an underline of zero thickness; at least 1 keeps it visible.
  if (otm->otmsUnderscoreSize == 0) otm->otmsUnderscoreSize = 1;
  return otm;
}

// ---- drawing --------------------------------------------------------------------------------

void RVDrawPatternHLine(TCanvas* canvas, TColor color, Integer pattern, Integer T, Integer left, Integer right,
                        Integer y, Integer baseLength, TRVGraphicInterface* gi) {
  if (!canvas || !gi || T < 1) return;
  gi->SetPen(canvas, color, 1, psInsideFrame);
  gi->SetBrush(canvas, clNone, 255);
  // Positions are carried in 64 bits: steps past a right end near the top of the range must not
  // wrap round to the far left and start the line again.
  const Int64 top = Int64(y) - T / 2;
  const Int64 t = T;
  // u is the length of one pattern period in pixels, scaled from 96 PPI: a baseLength of 16 at 192
  // PPI gives 32. Zero means that the patterns are sized from the thickness instead.
  const Integer u = baseLength > 0 ? MulDiv(baseLength, canvas->Font()->GetPixelsPerInch(), 96) : 0;
  auto part = [&](Integer num, Integer den) { return Round(static_cast<long double>(u) * num / den); };
  auto coord = [](Int64 v) { return static_cast<Integer>(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); };
  // Filled shapes: the brush takes the colour, the pen is cleared. A null pen leaves out the
  // last column and row, so boxes are given one pixel larger.
  auto fillMode = [&] {
    gi->SetPen(canvas, color, 1, psClear);
    gi->SetBrush(canvas, color, 255);
  };
  auto dash = [&](Int64 x, Int64 len) {
    // The last dash is cut off at the right end, and one with no length left is not drawn.
    Int64 r = std::min<Int64>(right, x + len);
    if (r > x) gi->Rectangle(canvas, coord(x), coord(top), coord(r + 1), coord(top + t + 1));
  };
  // Only the part of the line that can show is walked, in whole periods so that the pattern keeps
  // its phase: a line spanning most of the coordinate range would otherwise take billions of
  // shapes. A context without a surface (a recorder) gets every shape.
  Int64 visL = INT64_MIN, visR = INT64_MAX;
  RECT box;
  int kind = GetClipBox(canvas->GetHandle(), &box);
  // An empty clip region or a failed query leaves the range unbounded, so every shape is then
  // issued.
  if ((kind == SIMPLEREGION || kind == COMPLEXREGION) && box.right > box.left) {
    visL = Int64(box.left) - 2;
    visR = Int64(box.right) + 2;
  }
  // The first start to draw from: no shape of a period ends more than two periods after its start.
  auto firstStart = [&](Int64 period) {
    // With left 0, a visible edge at 1000 and a period of 30 this skips 33 - 1 = 32 periods and
    // starts at 960. Comparing first also keeps the subtraction away from the unbounded INT64_MIN.
    Int64 skip = visL > left ? (visL - left) / period - 1 : 0;
    return Int64(left) + std::max<Int64>(skip, 0) * period;
  };
  const Int64 end = std::min<Int64>(right, visR);
  // Steps (length, advance) repeated until the right end; a zero advance would never end.
  auto run = [&](const std::vector<std::pair<Int64, Int64>>& steps) {
    Int64 total = 0;
    for (const auto& st : steps) total += st.second;
    if (total <= 0) return;
    fillMode();
    Int64 x = firstStart(total);
    while (x < end) {
      for (const auto& st : steps) {
        if (x >= end) break;
        dash(x, st.first);
        x += st.second;
      }
    }
  };
  switch (pattern) {
    case 0:
      // A one-pixel line uses the pen set at the top; thicker ones are filled boxes.
      if (T == 1) {
        gi->Line(canvas, left, y, right, y);
      } else {
        fillMode();
        dash(left, Int64(right) - left);
      }
      break;
    case 1: {
      fillMode();
      // Unlike dashes, a dot is drawn only if it fits whole before the right end. Dots of one or
      // two pixels are drawn as boxes instead of ellipses.
      for (Int64 x = firstStart(2 * t); x + t < right && x < visR; x += 2 * t) {
        if (T > 2)
          gi->Ellipse(canvas, coord(x), coord(top), coord(x + t + 1), coord(top + t + 1));
        else
          dash(x, t);
      }
      break;
    }
    case 2:
      if (u > 0)
        run({{part(1, 2), u}});
      else
        run({{t, 2 * t}});
      break;
    case 3:
      if (u > 0)
        run({{part(2, 3), u}});
      else
        run({{2 * t, 3 * t}});
      break;
    case 4:
      // Each pair is a drawn length and the advance to the next start. With u = 70 this draws 40,
      // moves 50, draws 10 and moves 20, which adds up to one full period.
      if (u > 0)
        run({{part(4, 7), part(5, 7)}, {part(1, 7), part(2, 7)}});
      else
        run({{2 * t, 3 * t}, {t, 2 * t}});
      break;
    case 5:
      // With u = 80: a dash of 30 with an advance of 40, then two dots of 10 with an advance of 20
      // each, 80 in all.
      if (u > 0)
        run({{part(3, 8), part(1, 2)}, {part(1, 8), part(1, 4)}, {part(1, 8), part(1, 4)}});
      else
        run({{2 * t, 3 * t}, {t, 2 * t}, {t, 2 * t}});
      break;
    // This pattern follows the thickness only; baseLength has no effect on it.
    case 6: run({{t, 3 * t}}); break;
    default: break;
  }
}

// The axes are solved separately, each picking the closest of the four edge pairs, so both ends
// fall on corners. Spans 0..10 and 30..50 give 10 and 30. On a tie the earlier pair stays.
void RVDrawLineBetweenNearestCorners(TRVGraphicInterface* gi, TCanvas* canvas, const TRect& r1, const TRect& r2) {
  auto nearest = [](Integer a1, Integer b1, Integer a2, Integer b2, Integer& p1, Integer& p2) {
    const Integer pairs[4][2] = {{a1, a2}, {b1, a2}, {a1, b2}, {b1, b2}};
    p1 = a1;
    p2 = a2;
    Int64 best = std::abs(Int64(a1) - a2);
    for (const auto& pr : pairs) {
      Int64 d = std::abs(Int64(pr[0]) - pr[1]);
      if (d < best) {
        best = d;
        p1 = pr[0];
        p2 = pr[1];
      }
    }
  };
  Integer x1, x2, y1, y2;
  nearest(r1.Left, r1.Right, r2.Left, r2.Right, x1, x2);
  nearest(r1.Top, r1.Bottom, r2.Top, r2.Bottom, y1, y2);
  gi->Line(canvas, x1, y1, x2, y2);
}

void RVDrawOrPrintGraphic(TCanvas* canvas, Integer x, Integer y, TRVGraphicInterface* gi, bool stretch,
                          TGraphic* graphic, const TRVScreenAndDevice* sad, Integer height, Integer width) {
  if (!graphic || !gi) return;
  // A negative size asks for the graphic's own. It is filled in before the scaling below, so sizes
  // passed in are screen pixels too, while x and y are used as device coordinates unchanged.
  if (width < 0) width = graphic->GetWidth();
  if (height < 0) height = graphic->GetHeight();
  if (sad) {
    width = RVScreenToDeviceX(width, *sad);
    height = RVScreenToDeviceY(height, *sad);
  }
  if (stretch) {
    gi->StretchDrawGraphic(canvas, Bounds(x, y, width, height), graphic);
  } else if (auto* bmp = dynamic_cast<TBitmap*>(graphic)) {
    gi->PrintBitmap(canvas, Bounds(x, y, width, height), bmp);
  }
}

// Fills a transform where x' = m11*x + m21*y + dx and y' = m12*x + m22*y + dy. Mode 1 moves
// content of extent d to the middle of the free space and mode 2 to its far end: h = 100 and d =
// 40 without rotation give dy = 30 or 60.
void RVGetRotationTransform(XFORM& xf, TRVDocRotation rotation, Double x, Double y, Double w, Double h, Double d,
                            Integer mode) {
  Double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  switch (rotation) {
    case rvrotNone:
      if (mode == 1) dy = (h - d) / 2;
      if (mode == 2) dy = h - d;
      break;
    case rvrot90:
      m11 = 0, m12 = 1, m21 = -1, m22 = 0;
      dx = w - x - y;
      dy = x - y;
      // After a quarter turn the content's y axis runs along the width, so the free space is w -
      // d. It is subtracted here because y now grows to the left; for rvrot270 it grows to the
      // right and the shift is added.
      if (mode == 1) dx -= (w - d) / 2;
      if (mode == 2) dx -= w - d;
      break;
    case rvrot180:
      m11 = -1, m12 = 0, m21 = 0, m22 = -1;
      dx = w - 2 * x;
      dy = h - 2 * y;
      if (mode == 1) dy -= (h - d) / 2;
      if (mode == 2) dy -= h - d;
      break;
    case rvrot270:
      m11 = 0, m12 = -1, m21 = 1, m22 = 0;
      dx = y - x;
      dy = h - x - y;
      if (mode == 1) dx += (w - d) / 2;
      if (mode == 2) dx += w - d;
      break;
  }
  xf = XFORM{FLOAT(m11), FLOAT(m12), FLOAT(m21), FLOAT(m22), FLOAT(dx), FLOAT(dy)};
}

// The picture loses its one-pixel frame and turns by a quarter or half turn. The new bitmap's
// canvas maps the source through a world transform: pixel areas of the source, drawn at (-1, -1),
// land exactly on the pixels of the smaller rotated bitmap.
void RVRotateBitmap(TBitmap*& bitmap, TRVDocRotation rotation, TRVGraphicInterface* gi) {
  if (rotation == rvrotNone || !bitmap || !gi) return;
  bool quarter = rotation == rvrot90 || rotation == rvrot270;
  // Two pixels less in each direction for the frame; a picture too small to have an inside gives 0
  // and not a negative size.
  Integer w = std::max(0, bitmap->GetWidth() - 2), h = std::max(0, bitmap->GetHeight() - 2);
  auto* nb = new TBitmap();
  try {
    nb->SetPixelFormat(bitmap->GetPixelFormat() == pf32bit ? pf32bit : pf24bit);
    nb->SetSize(quarter ? h : w, quarter ? w : h);
    TRVDocRotation opposite = rotation == rvrot90 ? rvrot270 : rotation == rvrot270 ? rvrot90 : rotation;
    XFORM xf;
    // The transform is built for the opposite turn. For rvrot90 and a 102 x 52 source the new
    // bitmap is 50 x 100 and the mapping is x' = y, y' = 100 - x, so the 100 x 50 inside fills it
    // exactly. Mode 0 leaves the d argument without effect.
    RVGetRotationTransform(xf, opposite, 0, 0, nb->GetWidth(), nb->GetHeight(), bitmap->GetWidth(), 0);
    if (!nb->GetEmpty()) {
      TCanvas* c = nb->Canvas();
      // World transforms work only in the advanced graphics mode; the previous mode is restored on
      // both the normal and the failing path, before the bitmap can be deleted.
      bool wasAdvanced = gi->SetGraphicsMode(c, true);
      try {
        gi->SetWorldTransform(c, xf);
        c->Draw(-1, -1, bitmap);
      } catch (...) {
        gi->SetGraphicsMode(c, wasAdvanced);
        throw;
      }
      gi->SetGraphicsMode(c, wasAdvanced);
    }
  } catch (...) {
    // On failure the half-made bitmap goes and the caller's pointer still refers to the untouched
    // original.
    delete nb;
    throw;
  }
  // The original is destroyed only after everything has succeeded, so other pointers to it become
  // invalid here.
  delete bitmap;
  bitmap = nb;
}

// Note the parameter order: height comes before width, the reverse of StretchBlt.
void RVStretchPrintBitmapDIB(HDC dc, Integer x, Integer y, TBitmap* bitmap, Integer height, Integer width) {
  if (!bitmap || bitmap->GetEmpty()) return;
  // The bits travel as a 24-bit picture: the alpha byte of 32-bit bitmaps means nothing on paper.
  HDC src = bitmap->Canvas()->GetHandle();
  StretchBlt(dc, x, y, width, height, src, 0, 0, bitmap->GetWidth(), bitmap->GetHeight(), SRCCOPY);
}

void RVStretchPrintBitmapHalftone(TCanvas* canvas, Integer x, Integer y, TBitmap* bitmap, Integer height,
                                  Integer width) {
  if (!canvas || !bitmap || bitmap->GetEmpty()) return;
  HDC dc = canvas->GetHandle();
  int oldMode = SetStretchBltMode(dc, HALFTONE);
  POINT oldOrg{0, 0};
  // GDI requires the brush origin to be set again after switching to HALFTONE, otherwise the brush
  // pattern can be misaligned. The old origin is saved to be put back afterwards.
  SetBrushOrgEx(dc, 0, 0, &oldOrg);
  RVStretchPrintBitmapDIB(dc, x, y, bitmap, height, width);
  SetBrushOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
  // Zero means that the mode change failed, so there is no earlier mode to restore.
  if (oldMode) SetStretchBltMode(dc, oldMode);
}
