// The platform's font and text records and constants: logical fonts, text metrics, character
// placement results, character types. Plain data, shared by the font engine, the device
// contexts and the engine's graphic interfaces.
#pragma once

#include <cstdint>

#include "System.h"
#include "WinGdi.h"

// Counts UTF-16 units with the terminating zero, so a full font name in such a buffer has at most
// 63 units of text.
constexpr int LF_FULLFACESIZE = 64;

using TLogFontW = LOGFONTW;
using TLogFont = LOGFONTW;

// Values the logical-font header does not name.
constexpr int32_t FW_EXTRALIGHT = 200, FW_EXTRABOLD = 800;
constexpr uint8_t MAC_CHARSET = 77;

// Output precision, clip precision, quality.
constexpr uint8_t OUT_DEFAULT_PRECIS = 0, OUT_TT_PRECIS = 4, OUT_TT_ONLY_PRECIS = 7,
                  OUT_OUTLINE_PRECIS = 8;
constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;

// Pitch and family.
constexpr uint8_t FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30,
                  FF_SCRIPT = 0x40, FF_DECORATIVE = 0x50;
// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable-pitch font).
constexpr uint8_t TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_DEVICE = 0x08,
                  TMPF_TRUETYPE = 0x04;

// Members keep the platform's order and widths, because callers may treat the record as raw bytes.
// Eleven 32-bit values (44 bytes), four UTF-16 units (8) and five bytes make 57, padded to 60 for
// alignment.
struct TEXTMETRICW {
  int32_t tmHeight = 0;
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  // Part of tmHeight, not an addition to it: a height of 16 with an internal leading of 3 means an
  // em height of 13. tmExternalLeading lies outside tmHeight and is added between lines.
  int32_t tmInternalLeading = 0;
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  int32_t tmWeight = 0;
  int32_t tmOverhang = 0;
  int32_t tmDigitizedAspectX = 0;
  int32_t tmDigitizedAspectY = 0;
  char16_t tmFirstChar = 0;
  char16_t tmLastChar = 0;
  char16_t tmDefaultChar = 0;
  char16_t tmBreakChar = 0;
  uint8_t tmItalic = 0;
  uint8_t tmUnderlined = 0;
  uint8_t tmStruckOut = 0;
  // Two fields in one byte: the low four bits take the TMPF_ flags, the high four an FF_ family. A
  // variable-pitch TrueType sans serif gives 0x20 + 0x04 + 0x02 + 0x01 = 0x27.
  uint8_t tmPitchAndFamily = 0;
  uint8_t tmCharSet = 0;
};
using TTextMetricW = TEXTMETRICW;
using TTextMetric = TEXTMETRICW;

// Ten single bytes without padding; OUTLINETEXTMETRICW relies on that for the offsets of the
// members after it.
struct PANOSE {
  uint8_t bFamilyType = 0;
  uint8_t bSerifStyle = 0;
  uint8_t bWeight = 0;
  uint8_t bProportion = 0;
  uint8_t bContrast = 0;
  uint8_t bStrokeVariation = 0;
  uint8_t bArmStyle = 0;
  uint8_t bLetterform = 0;
  uint8_t bMidline = 0;
  uint8_t bXHeight = 0;
};

struct TFontPoint {
  int32_t x = 0;
  int32_t y = 0;
};
struct TFontRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The name members hold byte offsets from the start of the record, as the platform's do; the
// four names follow the record in the same buffer as zero-terminated UTF-16 strings.
struct OUTLINETEXTMETRICW {
  uint32_t otmSize = 0;
  TEXTMETRICW otmTextMetrics;
  // Sits at offset 64, after the 4 bytes of otmSize and the 60 of the text metrics. The PANOSE
  // bytes then take 65 to 74, and alignment puts otmfsSelection at 76.
  uint8_t otmFiller = 0;
  PANOSE otmPanoseNumber;
  uint32_t otmfsSelection = 0;
  uint32_t otmfsType = 0;
  int32_t otmsCharSlopeRise = 0;
  int32_t otmsCharSlopeRun = 0;
  int32_t otmItalicAngle = 0;
  uint32_t otmEMSquare = 0;
  int32_t otmAscent = 0;
  // Signed, with depths below the baseline negative, whereas tmDescent counts the same depth as a
  // positive number. Code that mixes the two records has to turn the sign.
  int32_t otmDescent = 0;
  uint32_t otmLineGap = 0;
  uint32_t otmsCapEmHeight = 0;
  uint32_t otmsXHeight = 0;
  TFontRect otmrcFontBox;
  int32_t otmMacAscent = 0;
  int32_t otmMacDescent = 0;
  uint32_t otmMacLineGap = 0;
  uint32_t otmusMinimumPPEM = 0;
  TFontPoint otmptSubscriptSize;
  TFontPoint otmptSubscriptOffset;
  TFontPoint otmptSuperscriptSize;
  TFontPoint otmptSuperscriptOffset;
  uint32_t otmsStrikeoutSize = 0;
  int32_t otmsStrikeoutPosition = 0;
  int32_t otmsUnderscoreSize = 0;
  int32_t otmsUnderscorePosition = 0;
  // As wide as a pointer, which is what the platform declares here. Being offsets, the four values
  // stay right when the whole buffer is copied elsewhere; add the record's address to read a name.
  uintptr_t otmpFamilyName = 0;
  uintptr_t otmpFaceName = 0;
  uintptr_t otmpStyleName = 0;
  uintptr_t otmpFullName = 0;
};
using TOutlineTextMetricW = OUTLINETEXTMETRICW;

// Character placement.
constexpr uint32_t GCP_DBCS = 0x0001, GCP_REORDER = 0x0002, GCP_USEKERNING = 0x0008,
                   GCP_GLYPHSHAPE = 0x0010, GCP_LIGATE = 0x0020, GCP_DIACRITIC = 0x0100,
                   GCP_KASHIDA = 0x0400, GCP_ERROR = 0x8000, GCP_JUSTIFY = 0x00010000,
                   GCP_CLASSIN = 0x00080000, GCP_MAXEXTENT = 0x00100000,
                   GCP_JUSTIFYIN = 0x00200000, GCP_DISPLAYZWG = 0x00400000,
                   GCP_SYMSWAPOFF = 0x00800000, GCP_NUMERICOVERRIDE = 0x01000000,
                   GCP_NEUTRALOVERRIDE = 0x02000000, GCP_NUMERICSLATIN = 0x04000000,
                   GCP_NUMERICSLOCAL = 0x08000000;
// The mask joins 0x1000 with GCP_LIGATE, GCP_GLYPHSHAPE, GCP_USEKERNING, GCP_REORDER and GCP_DBCS
// (0x20 + 0x10 + 0x08 + 0x02 + 0x01 = 0x3B). FLI_GLYPHS, GCP_DIACRITIC and GCP_KASHIDA fall
// outside it.
constexpr uint32_t FLI_GLYPHS = 0x00040000, FLI_MASK = 0x103B;

// Hebrew and Arabic share the value 2, so a class byte tells right-to-left text but not which of
// the two scripts it is.
constexpr uint8_t GCPCLASS_LATIN = 1, GCPCLASS_HEBREW = 2, GCPCLASS_ARABIC = 2,
                  GCPCLASS_NEUTRAL = 3, GCPCLASS_LOCALNUMBER = 4, GCPCLASS_LATINNUMBER = 5,
                  GCPCLASS_LATINNUMERICTERMINATOR = 6, GCPCLASS_LATINNUMERICSEPARATOR = 7,
                  GCPCLASS_NUMERICSEPARATOR = 8;

// The caller owns each array; a null pointer means that result is not wanted.
struct GCP_RESULTSW {
  uint32_t lStructSize = 0;
  char16_t* lpOutString = nullptr;
  uint32_t* lpOrder = nullptr;
  int32_t* lpDx = nullptr;
  int32_t* lpCaretPos = nullptr;
  char* lpClass = nullptr;
  char16_t* lpGlyphs = nullptr;
  // Goes both ways: on entry the room in the arrays, on return the number of glyphs written.
  uint32_t nGlyphs = 0;
  int32_t nMaxFit = 0;
};
using TGCPResultsW = GCP_RESULTSW;

// Character types (CT_CTYPE2: bidirectional layout classes).
constexpr uint32_t CT_CTYPE1 = 1, CT_CTYPE2 = 2, CT_CTYPE3 = 4;
// Plain numbers, not bits: 3 is a class of its own and not 1 and 2 together, so compare with
// equality.
constexpr uint16_t C2_LEFTTORIGHT = 1, C2_RIGHTTOLEFT = 2, C2_EUROPENUMBER = 3,
                   C2_EUROPESEPARATOR = 4, C2_EUROPETERMINATOR = 5, C2_ARABICNUMBER = 6,
                   C2_COMMONSEPARATOR = 7, C2_BLOCKSEPARATOR = 8, C2_SEGMENTSEPARATOR = 9,
                   C2_WHITESPACE = 10, C2_OTHERNEUTRAL = 11, C2_NOTAPPLICABLE = 0;

// Text output options.
constexpr uint32_t TA_MASK = TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING;
constexpr uint32_t ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004, ETO_GLYPH_INDEX = 0x0010,
                   ETO_RTLREADING = 0x0080, ETO_NUMERICSLOCAL = 0x0400,
                   ETO_NUMERICSLATIN = 0x0800, ETO_IGNORELANGUAGE = 0x1000, ETO_PDY = 0x2000;
