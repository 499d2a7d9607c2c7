// Decoders and encoders of the raster picture formats, over the system's libraries (libpng,
// libjpeg, libtiff; GIF through Qt's image reader). Every decoder checks the size a file declares
// against a bound and against the data before it allocates, and raises EInvalidGraphic for data
// it cannot read; none of them keeps a pointer into the caller's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pixels in rows from the top, 4 bytes each: blue, green, red, alpha (straight, not
// premultiplied). HasAlpha tells whether the source had an alpha channel or a transparent colour.
struct TRasterImage {
  int Width = 0, Height = 0;
  bool HasAlpha = false;
  bool Grayscale = false;  // the file stored grey levels only (JPEG)
  std::vector<uint8_t> Pixels;
  uint8_t* Row(int y) { return Pixels.data() + size_t(y) * size_t(Width) * 4; }
  const uint8_t* Row(int y) const { return Pixels.data() + size_t(y) * size_t(Width) * 4; }
  // Allocates Width x Height pixels after checking the size against the bound.
  void Allocate(int w, int h);
};

// The largest picture any decoder makes: sides up to 32768 and at most 64 M pixels.
constexpr int64_t kMaxPictureSide = 32768;
constexpr int64_t kMaxPicturePixels = int64_t(64) << 20;
// Raises EInvalidGraphic when w x h is not a picture we make: a side below 1 or above the bound,
// more pixels than the bound, or (dataSize > 0) more pixels than dataSize bytes of compressed data
// can describe at pixelsPerByte.
void CheckPictureSize(int64_t w, int64_t h, int64_t dataSize = 0, int64_t pixelsPerByte = 0);

TRasterImage DecodePng(const std::string& data);
// 8-bit RGB, or RGBA when alpha is set.
std::string EncodePng(const TRasterImage& img, bool alpha);

TRasterImage DecodeJpeg(const std::string& data);
std::string EncodeJpeg(const TRasterImage& img, int quality, bool grayscale);

// The first image of a TIFF file.
TRasterImage DecodeTiff(const std::string& data);
// Uncompressed RGB or RGBA TIFF.
std::string EncodeTiff(const TRasterImage& img, bool alpha);

// The first frame of a GIF file (qt/, Qt's GIF reader).
TRasterImage DecodeGif(const std::string& data);
