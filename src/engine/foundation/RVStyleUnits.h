// Units of the lengths a style sheet stores, and every conversion between them, to the pixels of
// a screen, a device, HTML (96 per inch) and the high-resolution formatting canvas, and to the
// CSS text of a length.
//
// Rounding: Round (half to even) of the exact floating-point value, and a multiply-divide with
// halves away from zero for pixel-to-pixel conversions. Where a conversion keeps small lengths
// visible, a non-zero input that rounds to 0 gives the minimum with its sign instead.
//
// Results that do not fit 32 bits saturate, and a pixels-per-inch value of 0 or below (a damaged
// file, a device that answered nothing) stands for the standard 96, so no conversion divides by
// zero.
#pragma once

#include <string>

#include "Persistent.h"
#include "System.h"

using TRVAnsiString = std::string;

// The unit of the lengths a style sheet stores.
enum TRVStyleUnits : int32_t {
  rvstuPixels,  // pixels at the sheet's UnitsPixelsPerInch
  rvstuTwips,   // 1440 per inch
  rvstuEMU      // 914400 per inch; 1 twip = 635 EMU
};

using TRVStyleLength = Integer;    // a length in the sheet's units
using TRVPixelLength = Integer;    // pixels at the sheet's UnitsPixelsPerInch ("standard pixels")
using TRVPixel96Length = Integer;  // pixels at 96 per inch, as HTML counts them

// Page-setup units.
enum TRVUnits : int32_t { rvuInches, rvuCentimeters, rvuMillimeters, rvuPicas, rvuPixels, rvuPoints };
using TRVLength = Extended;  // a length in TRVUnits

// Resolutions by which lengths are scaled when formatting for another device.
struct TRVScreenAndDevice {
  Integer ppixScreen = 0, ppiyScreen = 0, ppixDevice = 0, ppiyDevice = 0, ppiDocument = 0;
};
using PRVScreenAndDevice = TRVScreenAndDevice*;

// The formatting canvas measures text at a fixed multiple of the screen's resolution. The OS
// start-up sets 10 and 960 on systems outside the NT family; nothing changes them afterwards.
extern Integer RVFormatCanvasFactor;          // 100
extern Integer RVFormatCanvasPixelsPerInch;   // 9600

// With the flag, Round(V / factor); else V.
Integer RVFromFormatCanvas(Integer V, bool UseFormatCanvas);
// With the flag, V x factor; else V.
Integer RVToFormatCanvas(Integer V, bool UseFormatCanvas);

// Border drawing asks to scale its rectangle to the device; lengths reach it already in device
// pixels, so the rectangle stays as it is. Any rectangle record with Left, Top, Right, Bottom.
template <typename TRectT>
void RVScaleRectToDevice(TRectT& R, const TRVScreenAndDevice& sad) {}
template <typename TRectT>
bool RVAreRectsEqual(const TRectT& R1, const TRectT& R2) {
  return R1.Left == R2.Left && R1.Top == R2.Top && R1.Right == R2.Right && R1.Bottom == R2.Bottom;
}

// Units of a page-setup unit per inch; rvuPixels counts pixelsPerInch.
Extended RVUnitsPerInch(TRVUnits RVUnits, Integer PixelsPerInch);

// The points text: "12pt", "10.5pt", "0.75pt", "-1.5pt" (hundredths at most, one trailing zero
// dropped). CSS lengths and font sizes are written with it.
TRVAnsiString RVGetPointsText(Extended Points);

// The conversions of a style sheet. They read only Units and UnitsPixelsPerInch; the style sheet
// keeps both here. Converting the whole sheet calls ConvertStylesToDifferentUnits, which the
// sheet overrides to convert its own lengths and styles.
class TRVStyleUnitsConverter {
 public:
  TRVStyleUnitsConverter() = default;
  virtual ~TRVStyleUnitsConverter() = default;

  TRVStyleUnits GetUnits() const { return FUnits; }
  // Changes the unit the lengths are read in without converting them (as reading a file does).
  void SetUnits(TRVStyleUnits Value) { FUnits = Value; }
  Integer GetUnitsPixelsPerInch() const { return FUnitsPixelsPerInch; }
  void SetUnitsPixelsPerInch(Integer Value) { FUnitsPixelsPerInch = Value; }

  // To pixels at PixelsPerInch.
  Integer GetAsPixels(TRVStyleLength Value, Integer PixelsPerInch, Integer MinNonZeroValue) const;
  TRVPixel96Length GetAsHTMLPixels(TRVStyleLength Value) const;
  TRVPixelLength GetAsStandardPixels(TRVStyleLength Value) const;
  TRVPixelLength GetAsStandardPixelsEx(Integer Value, TRVStyleUnits AUnits, Integer MinNonZeroValue) const;
  // To device pixels: with PSaD its device resolution, else as GetAsPixels.
  Integer GetAsDevicePixelsX(TRVStyleLength Value, const TRVScreenAndDevice* PSaD, Integer PixelsPerInch,
                             Integer MinNonZeroValue) const;
  Integer GetAsDevicePixelsX(TRVStyleLength Value, const TRVScreenAndDevice& SaD, Integer MinNonZeroValue) const {
    return GetAsDevicePixelsX(Value, &SaD, 0, MinNonZeroValue);
  }
  Integer GetAsDevicePixelsY(TRVStyleLength Value, const TRVScreenAndDevice* PSaD, Integer PixelsPerInch,
                             Integer MinNonZeroValue) const;
  Integer GetAsDevicePixelsY(TRVStyleLength Value, const TRVScreenAndDevice& SaD, Integer MinNonZeroValue) const {
    return GetAsDevicePixelsY(Value, &SaD, 0, MinNonZeroValue);
  }

  Integer GetAsTwips(TRVStyleLength Value) const { return GetAsTwipsEx(Value, FUnits); }
  Integer GetAsTwipsEx(Integer Value, TRVStyleUnits AUnits) const;
  Integer GetAsEMU(TRVStyleLength Value) const { return GetAsEMUEx(Value, FUnits); }
  Integer GetAsEMUEx(Integer Value, TRVStyleUnits AUnits) const;
  Extended GetAsPoints(TRVStyleLength Value) const;

  // The sheet's length in AUnits.
  Integer GetAsDifferentUnits(TRVStyleLength Value, TRVStyleUnits AUnits) const;
  // A length in OldUnits expressed in NewUnits; pixels and EMU pass through whole twips.
  Integer GetAsDifferentUnitsEx(Integer Value, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits) const;
  // A length in AUnits expressed in the sheet's units.
  TRVStyleLength DifferentUnitsToUnits(Integer Value, TRVStyleUnits AUnits) const;

  TRVStyleLength TwipsToUnits(Integer Value) const { return TwipsToUnitsExEx(Value, FUnits, FUnitsPixelsPerInch); }
  Integer TwipsToUnitsEx(Integer Value, TRVStyleUnits AUnits) const {
    return TwipsToUnitsExEx(Value, AUnits, FUnitsPixelsPerInch);
  }
  static Integer TwipsToUnitsExEx(Integer Value, TRVStyleUnits AUnits, Integer AUnitsPixelsPerInch);
  TRVStyleLength EMUToUnits(Integer Value) const { return EMUToUnitsExEx(Value, FUnits, FUnitsPixelsPerInch); }
  Integer EMUToUnitsEx(Integer Value, TRVStyleUnits AUnits) const {
    return EMUToUnitsExEx(Value, AUnits, FUnitsPixelsPerInch);
  }
  static Integer EMUToUnitsExEx(Integer Value, TRVStyleUnits AUnits, Integer AUnitsPixelsPerInch);
  TRVStyleLength PixelsToUnits(Integer Value, Integer PixelsPerInch) const {
    return PixelsToUnitsEx(Value, PixelsPerInch, FUnits);
  }
  Integer PixelsToUnitsEx(Integer Value, Integer PixelsPerInch, TRVStyleUnits AUnits) const;
  TRVStyleLength StandardPixelsToUnits(TRVPixelLength Value) const;
  TRVStyleLength HTMLPixelsToUnits(TRVPixel96Length Value) const { return PixelsToUnitsEx(Value, 96, FUnits); }
  TRVPixelLength HTMLPixelsToStandardPixels(TRVPixel96Length Value) const { return PixelsToStandardPixels(Value, 96); }
  TRVPixel96Length StandardPixelsToHTMLPixels(TRVPixelLength Value) const { return StandardPixelsToPixels(Value, 96); }
  Integer StandardPixelsToPixels(TRVPixelLength Value, Integer PixelsPerInch) const;
  TRVPixelLength PixelsToStandardPixels(Integer Value, Integer PixelsPerInch) const;
  Integer StandardPixelsToTwips(TRVPixelLength Value) const;
  Integer StandardPixelsToEMU(TRVPixelLength Value) const;
  TRVPixelLength TwipsToStandardPixels(Integer Value) const;
  TRVPixelLength EMUToStandardPixels(Integer Value) const;

  // Page-setup lengths.
  TRVLength GetAsRVUnits(TRVStyleLength Value, TRVUnits RVUnits) const { return GetAsRVUnitsEx(Value, FUnits, RVUnits); }
  TRVLength GetAsRVUnitsEx(Integer Value, TRVStyleUnits AUnits, TRVUnits RVUnits) const;
  TRVStyleLength RVUnitsToUnits(TRVLength Value, TRVUnits RVUnits) const { return RVUnitsToUnitsEx(Value, RVUnits, FUnits); }
  Integer RVUnitsToUnitsEx(TRVLength Value, TRVUnits RVUnits, TRVStyleUnits AUnits) const;
  TRVPixelLength RVUnitsToStandardPixels(TRVLength Value, TRVUnits RVUnits) const;
  TRVLength StandardPixelsToRVUnits(TRVPixelLength Value, TRVUnits RVUnits) const;

  // CSS: "15px" in a pixel sheet (HTML pixels), else the points text.
  TRVAnsiString GetCSSSize(TRVStyleLength Value) const;
  UnicodeString GetCSSSizeW(TRVStyleLength Value) const;
  TRVAnsiString GetCSSSizeInPoints(TRVStyleLength Value) const { return RVGetPointsText(GetAsPoints(Value)); }

  // Converts every length of the sheet to NewUnits and then takes NewUnits as the sheet's units
  // (UnitsPixelsPerInch stays); nothing happens when NewUnits are the current units.
  void ConvertToDifferentUnits(TRVStyleUnits NewUnits);
  void ConvertToTwips() { ConvertToDifferentUnits(rvstuTwips); }
  void ConvertToPixels() { ConvertToDifferentUnits(rvstuPixels); }
  void ConvertToEMU() { ConvertToDifferentUnits(rvstuEMU); }

 protected:
  // The sheet converts its default tab width, its error styles, its style collections and its own
  // style templates from GetUnits() to NewUnits (with GetAsDifferentUnits/GetAsDifferentUnitsEx).
  virtual void ConvertStylesToDifferentUnits(TRVStyleUnits NewUnits) {}
  // UnitsPixelsPerInch as the conversions use it: 96 when the stored value is 0 or below.
  Integer UPPI() const;

  TRVStyleUnits FUnits = rvstuPixels;
  Integer FUnitsPixelsPerInch = 96;
};

// A rectangle of four page-setup lengths (the page margins of the document parameters). Left,
// Right, Top and Bottom are published (default 0), so the rectangle streams with its owner.
class TRVUnitsRect : public TPersistent {
  RV_DECLARE_CLASS(TRVUnitsRect)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVUnitsRect(TPersistent* AOwner) : FOwner(AOwner) {}
  // Another TRVUnitsRect gives its four sides; any other source goes to the inherited
  // assignment, which raises EConvertError unless the source knows how to copy itself here.
  void Assign(TPersistent* Source) override;
  void SetAll(TRVLength Value) { FLeft = FRight = FTop = FBottom = Value; }
  // Each side becomes side x F(NewUnits) / F(OldUnits), unrounded; F(rvuPixels) is PixelsPerInch.
  void ConvertToUnits(TRVUnits OldUnits, TRVUnits NewUnits, Integer PixelsPerInch);
  TPersistent* GetOwner() const override { return FOwner; }

  TRVLength GetLeft() const { return FLeft; }
  void SetLeft(TRVLength Value) { FLeft = Value; }
  TRVLength GetRight() const { return FRight; }
  void SetRight(TRVLength Value) { FRight = Value; }
  TRVLength GetTop() const { return FTop; }
  void SetTop(TRVLength Value) { FTop = Value; }
  TRVLength GetBottom() const { return FBottom; }
  void SetBottom(TRVLength Value) { FBottom = Value; }

 private:
  TPersistent* FOwner;
  TRVLength FLeft = 0, FRight = 0, FTop = 0, FBottom = 0;
};
