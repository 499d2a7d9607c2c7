// The picture classes beside the bitmap: PNG, JPEG, icons and the any-format picture (BMP, PNG,
// JPEG, GIF, TIFF). Each keeps the bytes it was loaded from and writes them back unchanged until
// the picture itself changes; decoding is the system libraries' (RasterCodecs.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "WinPictures.h"

struct TRasterImage;

// A picture that draws through a bitmap made from its pixels on first use.
class TRasterGraphic : public TGraphic {
  RV_DECLARE_CLASS(TRasterGraphic)
 public:
  TRasterGraphic();
  ~TRasterGraphic() override;
  void Draw(TCanvas* canvas, const TRect& r) override;
  // Read-only access to the decoded pixels, rows from the top: blue, green, red (and a fourth
  // byte when bytesPerPixel is 4). nullptr for a row outside the picture.
  virtual const Byte* PixelRow(Integer row, Integer& bytesPerPixel) const = 0;

 protected:
  void Changed() override;
  // The bitmap to draw with: the picture assigned to a bitmap, kept until the next change.
  TBitmap* DrawBitmap();

 private:
  std::unique_ptr<TBitmap> FDrawBitmap;
};

// PNG: 8-bit colour rows (blue, green, red) and an optional alpha plane.
class TPngImage : public TRasterGraphic {
  RV_DECLARE_CLASS(TPngImage)
 public:
  TPngImage();
  ~TPngImage() override;
  bool GetEmpty() const override { return FWidth == 0 || FHeight == 0; }
  Integer GetWidth() const override { return FWidth; }
  Integer GetHeight() const override { return FHeight; }
  void SetWidth(Integer v) override { SetSize(v, FHeight); }
  void SetHeight(Integer v) override { SetSize(FWidth, v); }
  void SetSize(Integer w, Integer h) override;
  // A PNG is transparent when it has an alpha channel.
  bool GetTransparent() const override { return HasAlpha(); }
  void SetTransparent(bool v) override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  // From another PNG, or from a bitmap (its colour, without alpha); else the assignment error.
  void Assign(const TGraphic* source) override;
  bool AssignTo(TGraphic* dest) const override;

  bool HasAlpha() const { return !FAlpha.empty(); }
  // Adds an alpha plane of 255 (opaque) when there is none.
  void CreateAlpha();
  void RemoveTransparency();
  // Three bytes a pixel; the caller may change them (the picture then counts as changed).
  Byte* Scanline(Integer row);
  // One byte a pixel, nullptr without alpha.
  Byte* AlphaScanline(Integer row);
  const Byte* PixelRow(Integer row, Integer& bytesPerPixel) const override;

 private:
  void FromRaster(const TRasterImage& img, bool alpha);
  TRasterImage ToRaster() const;
  Integer FWidth = 0, FHeight = 0;
  std::vector<Byte> FPixels;  // rows of FWidth * 3 bytes
  std::vector<Byte> FAlpha;   // rows of FWidth bytes, or empty
};

// A picture held as its decoded pixels (a file's size cannot be changed).
class TDecodedGraphic : public TRasterGraphic {
  RV_DECLARE_CLASS(TDecodedGraphic)
 public:
  TDecodedGraphic();
  ~TDecodedGraphic() override;
  bool GetEmpty() const override;
  Integer GetWidth() const override;
  Integer GetHeight() const override;
  // The size comes from the data; setting another raises EInvalidGraphicOperation.
  void SetWidth(Integer v) override;
  void SetHeight(Integer v) override;
  const Byte* PixelRow(Integer row, Integer& bytesPerPixel) const override;

 protected:
  std::unique_ptr<TRasterImage> FImage;
};

enum TJPEGPixelFormat { jf24Bit, jf8Bit };
enum TJPEGPerformance { jpBestQuality, jpBestSpeed };

class TJPEGImage : public TDecodedGraphic {
  RV_DECLARE_CLASS(TJPEGImage)
 public:
  TJPEGImage();
  ~TJPEGImage() override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Assign(const TGraphic* source) override;
  bool AssignTo(TGraphic* dest) const override;
  Integer GetCompressionQuality() const { return FQuality; }
  void SetCompressionQuality(Integer v) { FQuality = v; }
  bool GetGrayscale() const { return FGrayscale; }
  void SetGrayscale(bool v);
  TJPEGPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat v) { FPixelFormat = v; }
  TJPEGPerformance GetPerformance() const { return FPerformance; }
  void SetPerformance(TJPEGPerformance v) { FPerformance = v; }

 private:
  Integer FQuality = 90;
  bool FGrayscale = false;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
  TJPEGPerformance FPerformance = jpBestQuality;
};

// An icon file of one or more images, each with colour and mask; the image drawn and measured
// is the one nearest the system icon size (32 x 32) with the most colours.
class TIcon : public TGraphic {
  RV_DECLARE_CLASS(TIcon)
 public:
  TIcon();
  ~TIcon() override;
  bool GetEmpty() const override { return !FHandle; }
  Integer GetWidth() const override;
  Integer GetHeight() const override;
  // An icon's size comes from its images; setting another raises EInvalidGraphicOperation.
  void SetWidth(Integer v) override;
  void SetHeight(Integer v) override;
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Assign(const TGraphic* source) override;
  void Draw(TCanvas* canvas, const TRect& r) override;
  // Icons are always drawn through their masks.
  bool GetTransparent() const override { return true; }
  HICON GetHandle() const { return FHandle; }
  // Takes the icon over (the picture destroys it); the file bytes are made from it when saved.
  void SetHandle(HICON h);
  HICON ReleaseHandle();
  Integer ImageCount() const { return Integer(FImageCount); }

 private:
  void Clear();
  HICON FHandle = nullptr;
  size_t FImageCount = 0;
};

enum TWICImageFormat { wifBmp, wifPng, wifJpeg, wifGif, wifTiff, wifWMPhoto, wifOther };

// A picture of any format that the system's decoders read; it reports the format of its content.
class TWICImage : public TDecodedGraphic {
  RV_DECLARE_CLASS(TWICImage)
 public:
  TWICImage();
  ~TWICImage() override;
  bool GetTransparent() const override;
  void LoadFromStream(TStream* stream) override;
  // The loaded bytes; a changed picture is encoded in its format (GIF cannot be encoded: raises
  // EInvalidGraphicOperation).
  void SaveToStream(TStream* stream) override;
  void Assign(const TGraphic* source) override;
  bool AssignTo(TGraphic* dest) const override;
  TWICImageFormat GetImageFormat() const { return FFormat; }
  void SetImageFormat(TWICImageFormat v);

 private:
  TWICImageFormat FFormat = wifBmp;
};

// Pixels between a bitmap and a decoded image (platform-internal).
struct TBitmapPixels {
  // 32-bit bitmaps keep their four bytes as they stand (HasAlpha set); others give opaque pixels.
  static TRasterImage Get(const TBitmap& bmp);
  // With alpha the bitmap becomes 32-bit premultiplied (afPremultiplied); without, 24-bit.
  static void Set(TBitmap& bmp, const TRasterImage& img, bool alpha);
  // A row of pixels to read, without counting as a change of the bitmap (its file bytes stay);
  // bytesPerPixel is 3 for 24-bit bitmaps and 4 otherwise (blue, green, red, fourth byte).
  static const Byte* Row(const TBitmap& bmp, Integer row, Integer& bytesPerPixel);
};

// A new icon of the image (straight alpha; transparent where the alpha is 0), nullptr for an
// empty image; the caller destroys it (platform-internal).
HICON CreateIconFromImage(const TRasterImage& img);

// File formats by extension, for TPicture's files and for the extension a class saves with.
void RegisterFileFormat(const UnicodeString& ext, const UnicodeString& description, TGraphicClass cls);
void UnregisterGraphicClass(TGraphicClass cls);
// The class registered for an extension (with or without its dot, any case); nullptr if none.
TGraphicClass FileFormatClass(const UnicodeString& ext);
// The extension (without dot) registered for exactly this class or, failing that, for the
// nearest class it inherits from; empty when none.
UnicodeString GraphicExtension(TGraphicClass cls);
