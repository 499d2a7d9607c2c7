// Free-standing routines the whole engine shares: scaling between resolutions, page units,
// colour treatment by colour mode, opacity, Roman and alphabetic numbers, text clean-up, URLs,
// patterned lines, rotation transforms and bitmap printing.
#pragma once

#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "RVStyleUnits.h"
#include "System.h"
#include "Types.h"
#include "WinGdi.h"

class TCanvas;
class TControl;
class TGraphic;
class TBitmap;
class TRVGraphicInterface;
struct OUTLINETEXTMETRICW;

using TRVAnsiString = std::string;
using TRVRawByteString = std::string;
using TRVUnicodeString = UnicodeString;
using TRVOpacity = Integer;  // thousandths of a percent; 100000 is opaque
using TRVTag = UnicodeString;

enum TRVColorMode { rvcmColor, rvcmVCLThemeColor, rvcmPrinterColor, rvcmGrayScale, rvcmBlackAndWhite, rvcmBlackOnWhite };
enum TRVDocRotation { rvrotNone, rvrot90, rvrot180, rvrot270 };
// The document formats the engine writes.
enum TRVSaveFormat { rvsfText, rvsfHTML, rvsfRTF, rvsfRVF, rvsfDocX };
// How an item in a line is placed: vertically, or floating at the left or right side.
enum TRVVAlign { rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom, rvvaAbsMiddle, rvvaLeft, rvvaRight };

// ---- resolution and scaling (the platform's multiply-divide) --------------------------------
Integer RVScreenToDeviceX(Integer value, const TRVScreenAndDevice& sad);
Integer RVScreenToDeviceY(Integer value, const TRVScreenAndDevice& sad);
Integer RVDocumentToDeviceX(Integer value, const TRVScreenAndDevice& sad);
Integer RVDocumentToDeviceY(Integer value, const TRVScreenAndDevice& sad);
Integer RVDeviceToScreenX(Integer value, const TRVScreenAndDevice& sad);
Integer RVDeviceToScreenY(Integer value, const TRVScreenAndDevice& sad);
void RVDeviceToScreenRect(TRect& r, const TRVScreenAndDevice& sad);
// The pixels per inch of a control comes from the control layer, which installs this hook; the
// screen's 96 when no hook is installed or the control is nil.
extern Integer (*RVControlPPIHook)(TControl* control);
Integer RVGetControlPPI(TControl* control);
// A process-wide override of the screen resolution (used when above 0).
extern Integer RVScreenPPIOverride;
// The same setting under the name the readers use (the RTF reader's resolution when it has none).
inline Integer& RVGlobalPixelsPerInch = RVScreenPPIOverride;
Integer RVGetScreenPPI(TControl* control);
Integer RVScaleToControlPPI(Integer value, TControl* control);
Integer RVScaleToPPI(Integer value, Integer ppi);

// ---- units (RVUnitsPerInch and the unit types are the style-units unit's) -------------------
Integer RVUnitsToTwips(TRVUnits units, Integer ppi, Extended value);
Extended RVTwipsToUnits(Integer twips, TRVUnits units, Integer ppi);
Extended RVConvertUnits(TRVUnits fromUnits, TRVUnits toUnits, Integer ppi, Extended value);
Integer RVUnitsToPixels(TRVUnits units, Integer unitsPPI, Integer targetPPI, Extended value);

// ---- colours (clNone passes through every routine unchanged) --------------------------------
Integer RVGetColorLuminance(TColor color);
TColor RVColorToGray(TColor color);
TColor RVScaleColorLuminance(TColor color, Double factor);
TColor RVGetPrinterSysColor(TColor color);
// No visual-style machinery here: the colour comes back unchanged.
TColor RVGetVCLStyleColor(TControl* control, TColor color);
TColor RVGetColorForMode(TControl* control, TColor color, TRVColorMode mode);
TColor RVGetBackColorForMode(TControl* control, TColor color, TRVColorMode mode);
Byte RVOpacityToAlpha(TRVOpacity opacity);

// ---- numbers and small values ---------------------------------------------------------------
UnicodeString RVIntToRoman(Integer n);
UnicodeString RVIntToAlpha(Integer n);
Integer RVRoundTwoThirds(Integer n);
Integer RVSign(Integer n);
Integer RVZeroIfNegative(Integer n);
Integer RVGetDefaultLineThickness(Integer fontSize);
bool RVPointInRect(Integer x, Integer y, Integer left, Integer top, Integer width, Integer height);
bool RVIsHexDigit(Char c);
Integer RVHexDigitValue(Char c);  // -1 for a unit that is not a hexadecimal digit

// ---- texts ----------------------------------------------------------------------------------
TRVTag RVCopyTag(const TRVTag& tag);
bool RVAreTagsEqual(const TRVTag& a, const TRVTag& b);
UnicodeString RVReplaceTabs(const UnicodeString& s, Integer spaces);
UnicodeString RVReplaceControlCharsW(const UnicodeString& s);
TRVAnsiString RVReplaceControlCharsA(const TRVAnsiString& s);
UnicodeString RVReplaceXMLInvalidChars(const UnicodeString& s);
UnicodeString RVEscapeXMLText(const UnicodeString& s);
using TRVAnsiCharSet = std::bitset<256>;
void RVReplaceCharsInSet(UnicodeString& s, Char replacement, const TRVAnsiCharSet& set);
void RVAppendWithSeparatorA(TRVAnsiString& s, const TRVAnsiString& value, const TRVAnsiString& separator);
void RVAppendWithSeparatorW(UnicodeString& s, const UnicodeString& value, const UnicodeString& separator);
void RVAppendWithSpaceA(TRVAnsiString& s, const TRVAnsiString& value);
void RVAppendWithSpaceW(UnicodeString& s, const UnicodeString& value);
void RVSwapAnsiStrings(TRVAnsiString& a, TRVAnsiString& b);
bool RVIsHorizontalFontName(const UnicodeString& name);
// The DocX writer's process-wide switch: hyperlinks written as fields (off by default).
extern bool RVDocXHyperlinksAsFields;
UnicodeString RVMakeHintAttribute(TRVSaveFormat format, const UnicodeString& hint);

// ---- URLs -----------------------------------------------------------------------------------
UnicodeString RVEncodeURL(const UnicodeString& s);
UnicodeString RVEncodeURLBlanks(const UnicodeString& s);
UnicodeString RVDecodeURL(const UnicodeString& s, bool decodeLineBreaks);
// "file:" URLs to paths; names we produce use "/".
UnicodeString RVFileURLToPath(const UnicodeString& s);

// ---- objects --------------------------------------------------------------------------------
template <typename T>
void RVFreeAndNil(T*& obj) {
  T* o = obj;
  obj = nullptr;
  delete o;
}

// ---- platform queries -----------------------------------------------------------------------
// The mouse position in screen coordinates, from the hook (the windowing layer's pointer unless
// replaced); (0, 0) when the system cannot tell (no hook, or the hook fails).
extern bool (*RVCursorPosHook)(TPoint& pos);
TPoint RVGetCursorPos();
// Shift, Alt (the menu key) and Ctrl as the keyboard holds them right now, from the windowing
// layer's hook; nothing pressed without a hook. Only those three are ever reported.
extern TShiftState (*RVAsyncShiftStateHook)();
TShiftState RVGetAsyncShiftState();
// The current printer's capability for copies (a hook may answer in its place); true when it
// prints at least that many copies itself.
extern Integer (*RVPrinterCopiesHook)();
bool RVPrinterSupportsCopies(Integer copies);

// The outline text metrics of the canvas font through the graphic interface, in a newly
// allocated zero-filled block of the size the font needs (names follow the record); nil for a
// font without outline metrics. An underscore size of 0 is made 1. The caller owns the block.
struct RVFreeOutlineTextMetricsDeleter {
  void operator()(OUTLINETEXTMETRICW* otm) const;
};
using TRVOutlineTextMetricsPtr = std::unique_ptr<OUTLINETEXTMETRICW, RVFreeOutlineTextMetricsDeleter>;
TRVOutlineTextMetricsPtr RVGetOutlineTextMetrics(TCanvas* canvas, TRVGraphicInterface* gi);

// ---- drawing through the graphic interface --------------------------------------------------
void RVDrawPatternHLine(TCanvas* canvas, TColor color, Integer pattern, Integer thickness, Integer left, Integer right,
                        Integer y, Integer baseLength, TRVGraphicInterface* gi);
void RVDrawLineBetweenNearestCorners(TRVGraphicInterface* gi, TCanvas* canvas, const TRect& r1, const TRect& r2);
void RVDrawOrPrintGraphic(TCanvas* canvas, Integer x, Integer y, TRVGraphicInterface* gi, bool stretch,
                          TGraphic* graphic, const TRVScreenAndDevice* sad, Integer height, Integer width);
void RVGetRotationTransform(XFORM& xf, TRVDocRotation rotation, Double x, Double y, Double w, Double h, Double d,
                            Integer mode);
void RVRotateBitmap(TBitmap*& bitmap, TRVDocRotation rotation, TRVGraphicInterface* gi);
void RVStretchPrintBitmapDIB(HDC dc, Integer x, Integer y, TBitmap* bitmap, Integer height, Integer width);
void RVStretchPrintBitmapHalftone(TCanvas* canvas, Integer x, Integer y, TBitmap* bitmap, Integer height,
                                  Integer width);
