/*
 * Decodes PNG, JPEG and TIFF bytes into rows of four-byte pixels (blue, green, red, alpha) and
 * encodes such rows again, through libpng, libjpeg and libtiff. The decoders check the picture's
 * size against the limits and the length of the data before they allocate pixels. libpng and
 * libjpeg report errors by a long jump, so their work is split: a body function holds the setjmp
 * and returns false on failure, and the outer function owns the state on the heap and raises
 * EInvalidGraphic. libtiff returns error codes and works on a string through a set of read, write
 * and seek callbacks.
 */
#include "RasterCodecs.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "System.h"

namespace {

[[noreturn]] void Invalid(const char* what) { throw EInvalidGraphic(what); }

}  // namespace

void CheckPictureSize(int64_t w, int64_t h, int64_t dataSize, int64_t pixelsPerByte) {
  // The sides are tested before the product, so w * h is formed only from sides within
  // kMaxPictureSide.
  if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels)
    Invalid("Picture size is not valid");
  // Refuses a header that claims more pixels than its data could hold. With 100 bytes at 8300
  // pixels a byte, 900 x 900 passes (810000 / 8300 = 97) and 1000 x 1000 fails (120). A data size
  // of 0 skips the test.
  if (dataSize > 0 && pixelsPerByte > 0 && w * h / pixelsPerByte > dataSize) Invalid("Picture size is not valid");
}

// A refused size raises before any field changes. The pixels start as zero, which is transparent
// black, so a decoder has to write the fourth byte too.
void TRasterImage::Allocate(int w, int h) {
  CheckPictureSize(w, h);
  Width = w;
  Height = h;
  Pixels.assign(size_t(w) * size_t(h) * 4, 0);
}

// ---- PNG ------------------------------------------------------------------------------------

namespace {

struct TPngReadSource {
  const std::string* Data;
  size_t Pos = 0;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<TPngReadSource*>(png_get_io_ptr(png));
  // Pos never passes the end, so the subtraction cannot wrap, whereas Pos + count could. png_error
  // does not return, so the copy below runs only when all the bytes are there.
  if (count > src->Data->size() - src->Pos) png_error(png, "truncated");
  std::memcpy(out, src->Data->data() + src->Pos, count);
  src->Pos += count;
}

void PngWarning(png_structp, png_const_charp) {}
// libpng requires that its error handler does not return; this lands in the setjmp of the body
// function, which then returns false.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Everything the decoder changes after setjmp lives here, on the heap, so that a long jump back
// leaves nothing indeterminate.
struct TPngDecode {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  TPngReadSource Source;
  TRasterImage Image;
  // Pointers into Image's pixels, so Image must not be reallocated or moved while libpng is
  // reading.
  std::vector<png_bytep> Rows;
  // Tells DecodePng which message to raise, since the body itself reports no more than false.
  bool SizeError = false;
  // libpng does nothing when Png is null, so this also covers a failed create.
  ~TPngDecode() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
};

// Keep objects with destructors out of this function's locals: a long jump from libpng skips their
// destruction. Whatever must survive the jump belongs in TPngDecode.
bool PngDecodeBody(TPngDecode& d) {
  if (setjmp(png_jmpbuf(d.Png))) return false;
  png_set_read_fn(d.Png, &d.Source, PngRead);
  // Sides beyond the limit make png_read_info fail by the long jump. The next two calls bound the
  // memory for one chunk (16 MiB) and the number of ancillary chunks kept.
  png_set_user_limits(d.Png, kMaxPictureSide, kMaxPictureSide);
  png_set_chunk_malloc_max(d.Png, 16 << 20);
  png_set_chunk_cache_max(d.Png, 128);
  png_read_info(d.Png, d.Info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(d.Png, d.Info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  // 1032 * 8 is 8256, so 8300 leaves a little room. The exception is caught here and turned into a
  // flag and false, like the other failures.
  try {
    // Deflate expands at most about 1032 times; 1-bit rows put 8 pixels in a byte.
    CheckPictureSize(w, h, int64_t(d.Source.Data->size()), 8300);
    d.Image.Allocate(int(w), int(h));
  } catch (const Exception&) {
    d.SizeError = true;
    return false;
  }
  // A tRNS chunk counts as alpha because png_set_expand turns it into a full alpha channel.
  d.Image.HasAlpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(d.Png, d.Info, PNG_INFO_tRNS);
  // From here the transformations bring every colour type to 8-bit blue, green, red and a fourth
  // byte: palettes and low-depth greys are expanded, 16-bit samples cut to 8, and grey is repeated
  // in three channels.
  png_set_expand(d.Png);
  png_set_strip_16(d.Png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(d.Png);
  png_set_bgr(d.Png);
  // Adds an opaque fourth byte only where the expanded row has no alpha of its own.
  png_set_filler(d.Png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(d.Png);
  png_read_update_info(d.Png, d.Info);
  // Each image row has room for exactly w * 4 bytes; any other length would make libpng write
  // across row bounds.
  if (png_get_rowbytes(d.Png, d.Info) != size_t(w) * 4) return false;
  d.Rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) d.Rows[y] = d.Image.Row(int(y));
  png_read_image(d.Png, d.Rows.data());
  // Reads the chunks after the pixels; an error raised here still fails the whole decode.
  png_read_end(d.Png, nullptr);
  return true;
}

void PngWrite(png_structp png, png_bytep data, png_size_t count) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}
void PngFlush(png_structp) {}

struct TPngEncode {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::string Out;
  std::vector<uint8_t> Row;
  ~TPngEncode() { png_destroy_write_struct(&Png, Info ? &Info : nullptr); }
};

// Follows the same pattern as PngDecodeBody: the row buffer and output live in TPngEncode so that
// they are freed after a long jump.
bool PngEncodeBody(TPngEncode& e, const TRasterImage& img, bool alpha) {
  if (setjmp(png_jmpbuf(e.Png))) return false;
  png_set_write_fn(e.Png, &e.Out, PngWrite, PngFlush);
  png_set_IHDR(e.Png, e.Info, png_uint_32(img.Width), png_uint_32(img.Height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(e.Png, e.Info);
  const int channels = alpha ? 4 : 3;
  e.Row.resize(size_t(img.Width) * size_t(channels));
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* s = img.Row(y);
    uint8_t* d = e.Row.data();
    for (int x = 0; x < img.Width; ++x, s += 4, d += channels) {
      // PNG stores red first, so the outer two colours change places. Without alpha the fourth
      // byte is dropped.
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (alpha) d[3] = s[3];
    }
    png_write_row(e.Png, e.Row.data());
  }
  png_write_end(e.Png, nullptr);
  return true;
}

}  // namespace

// Checks the eight signature bytes before libpng is set up. The source keeps a pointer to data,
// not a copy, and a raise frees the libpng structures through the destructor of d.
TRasterImage DecodePng(const std::string& data) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data.size() < 8 || std::memcmp(data.data(), sig, 8) != 0) Invalid("PNG image is not valid");
  auto d = std::make_unique<TPngDecode>();
  d->Source.Data = &data;
  d->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!d->Png) Invalid("PNG image is not valid");
  d->Info = png_create_info_struct(d->Png);
  if (!d->Info || !PngDecodeBody(*d)) Invalid(d->SizeError ? "Picture size is not valid" : "PNG image is not valid");
  return std::move(d->Image);
}

std::string EncodePng(const TRasterImage& img, bool alpha) {
  if (img.Width < 1 || img.Height < 1) Invalid("PNG image is empty");
  auto e = std::make_unique<TPngEncode>();
  e->Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!e->Png) Invalid("PNG image cannot be written");
  e->Info = png_create_info_struct(e->Png);
  if (!e->Info || !PngEncodeBody(*e, img, alpha)) Invalid("PNG image cannot be written");
  return std::move(e->Out);
}

// ---- JPEG -----------------------------------------------------------------------------------

namespace {

struct TJpegError {
  // Must stay the first member: JpegErrorExit casts libjpeg's pointer to Mgr back to the whole
  // TJpegError.
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
};

void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->Jump, 1); }
// Drops messages that libjpeg would print to stderr; warnings do not stop the work.
void JpegMessage(j_common_ptr) {}

struct TJpegDecode {
  jpeg_decompress_struct Info{};
  TJpegError Err{};
  bool Created = false;
  TRasterImage Image;
  std::vector<uint8_t> Row;
  bool SizeError = false;
  ~TJpegDecode() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

bool JpegDecodeBody(TJpegDecode& d, const std::string& data) {
  // The error manager and the setjmp come before jpeg_create_decompress, because creation can
  // itself raise an error.
  d.Info.err = jpeg_std_error(&d.Err.Mgr);
  d.Err.Mgr.error_exit = JpegErrorExit;
  d.Err.Mgr.output_message = JpegMessage;
  if (setjmp(d.Err.Jump)) return false;
  jpeg_create_decompress(&d.Info);
  d.Created = true;
  jpeg_mem_src(&d.Info, reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&d.Info, TRUE);
  // 4096 pixels a byte is 64 blocks a byte, a loose bound: 4000 x 4000 needs at least 3906 bytes.
  // It is tested before jpeg_start_decompress, which sets aside memory for the whole picture when
  // the file is progressive.
  try {
    // A JPEG spends at least a few bits on every 8x8 block of every component.
    CheckPictureSize(d.Info.image_width, d.Info.image_height, int64_t(data.size()), 4096);
  } catch (const Exception&) {
    d.SizeError = true;
    return false;
  }
  d.Image.Grayscale = d.Info.jpeg_color_space == JCS_GRAYSCALE;
  // Four-channel files (CMYK, or YCCK that the library turns into CMYK) are read as CMYK and
  // turned into RGB here; files with Adobe's marker store the channels inverted, as Adobe's
  // programs write them.
  const bool cmyk = d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK;
  const bool inverted = cmyk && d.Info.saw_Adobe_marker;
  d.Info.out_color_space = d.Image.Grayscale ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&d.Info);
  const int w = int(d.Info.output_width), h = int(d.Info.output_height);
  const int comps = d.Info.output_components;
  // The loop below picks its branch and its offsets by comps, so a count that does not match the
  // requested colour space is refused.
  if (comps != (d.Image.Grayscale ? 1 : cmyk ? 4 : 3)) return false;
  try {
    d.Image.Allocate(w, h);
  } catch (const Exception&) {
    d.SizeError = true;
    return false;
  }
  d.Row.resize(size_t(w) * size_t(comps));
  while (d.Info.output_scanline < d.Info.output_height) {
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const int y = int(d.Info.output_scanline);
    JSAMPROW row = d.Row.data();
    if (jpeg_read_scanlines(&d.Info, &row, 1) != 1) return false;
    uint8_t* o = d.Image.Row(y);
    for (int x = 0; x < w; ++x, o += 4) {
      const uint8_t* s = d.Row.data() + size_t(x) * size_t(comps);
      if (comps == 4) {
        // Each colour is what its ink and the black leave of white.
        auto white = [&](uint8_t v) { return unsigned(inverted ? v : 255 - v); };
        // Channels 0 to 2 are cyan, magenta and yellow, which take away red, green and blue. With
        // 200 left by the ink and 100 by the black, the result is (200 * 100 + 127) / 255 = 78;
        // adding 127 rounds to nearest.
        const unsigned k = white(s[3]);
        o[0] = uint8_t((white(s[2]) * k + 127) / 255);
        o[1] = uint8_t((white(s[1]) * k + 127) / 255);
        o[2] = uint8_t((white(s[0]) * k + 127) / 255);
      } else {
        // A grey sample is repeated in all three colours; for RGB the outer two change places.
        o[0] = comps == 3 ? s[2] : s[0];
        o[1] = comps == 3 ? s[1] : s[0];
        o[2] = s[0];
      }
      o[3] = 0xFF;
    }
  }
  jpeg_finish_decompress(&d.Info);
  return true;
}

struct TJpegEncode {
  jpeg_compress_struct Info{};
  TJpegError Err{};
  bool Created = false;
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  std::vector<uint8_t> Row;
  ~TJpegEncode() {
    if (Created) jpeg_destroy_compress(&Info);
    // jpeg_mem_dest allocates the buffer with malloc and jpeg_destroy_compress leaves it to the
    // caller.
    free(Buffer);
  }
};

bool JpegEncodeBody(TJpegEncode& e, const TRasterImage& img, int quality, bool gray) {
  e.Info.err = jpeg_std_error(&e.Err.Mgr);
  e.Err.Mgr.error_exit = JpegErrorExit;
  e.Err.Mgr.output_message = JpegMessage;
  if (setjmp(e.Err.Jump)) return false;
  jpeg_create_compress(&e.Info);
  e.Created = true;
  // Buffer and Size hold the finished file only after jpeg_finish_compress.
  jpeg_mem_dest(&e.Info, &e.Buffer, &e.Size);
  e.Info.image_width = JDIMENSION(img.Width);
  e.Info.image_height = JDIMENSION(img.Height);
  e.Info.input_components = gray ? 1 : 3;
  e.Info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  // Reads in_color_space, so that must be set first; it also resets the quality, so
  // jpeg_set_quality must follow.
  jpeg_set_defaults(&e.Info);
  jpeg_set_quality(&e.Info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&e.Info, TRUE);
  e.Row.resize(size_t(img.Width) * 3);
  for (int y = 0; y < img.Height; ++y) {
    const uint8_t* s = img.Row(y);
    for (int x = 0; x < img.Width; ++x, s += 4) {
      if (gray) {
        // The weights add up to 256, so white stays 255 and the shift replaces a division; 128
        // rounds. Pure green gives (150 * 255 + 128) >> 8 = 149.
        e.Row[size_t(x)] = uint8_t((s[2] * 77 + s[1] * 150 + s[0] * 29 + 128) >> 8);
      } else {
        e.Row[size_t(x) * 3] = s[2];
        e.Row[size_t(x) * 3 + 1] = s[1];
        e.Row[size_t(x) * 3 + 2] = s[0];
      }
    }
    JSAMPROW row = e.Row.data();
    jpeg_write_scanlines(&e.Info, &row, 1);
  }
  jpeg_finish_compress(&e.Info);
  return true;
}

}  // namespace

TRasterImage DecodeJpeg(const std::string& data) {
  // The casts matter where char is signed: 0xFF would otherwise compare as -1.
  if (data.size() < 4 || uint8_t(data[0]) != 0xFF || uint8_t(data[1]) != 0xD8) Invalid("JPEG image is not valid");
  auto d = std::make_unique<TJpegDecode>();
  if (!JpegDecodeBody(*d, data)) Invalid(d->SizeError ? "Picture size is not valid" : "JPEG image is not valid");
  return std::move(d->Image);
}

std::string EncodeJpeg(const TRasterImage& img, int quality, bool grayscale) {
  if (img.Width < 1 || img.Height < 1) Invalid("JPEG image is empty");
  auto e = std::make_unique<TJpegEncode>();
  if (!JpegEncodeBody(*e, img, quality, grayscale)) Invalid("JPEG image cannot be written");
  // Copies the bytes out before e frees its buffer.
  return std::string(reinterpret_cast<const char*>(e->Buffer), e->Size);
}

// ---- TIFF -----------------------------------------------------------------------------------

namespace {

// One of Out and In is set for a given open; Pos is the file position that the callbacks share.
struct TTiffMemory {
  std::string* Out = nullptr;      // writing
  const std::string* In = nullptr;  // reading
  toff_t Pos = 0;
};

// Gives a short count near the end and 0 at the end, from which libtiff sees that data is missing.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto* m = static_cast<TTiffMemory*>(h);
  if (!m->In || size < 0 || m->Pos >= m->In->size()) return 0;
  const size_t n = std::min<size_t>(size_t(size), m->In->size() - size_t(m->Pos));
  std::memcpy(buf, m->In->data() + m->Pos, n);
  m->Pos += n;
  return tsize_t(n);
}

tsize_t TiffWrite(thandle_t h, tdata_t buf, tsize_t size) {
  auto* m = static_cast<TTiffMemory*>(h);
  if (!m->Out || size < 0) return 0;
  // Grows the string only as far as the write reaches, because libtiff also goes back to fill in
  // offsets. With 100 bytes and Pos 90, writing 20 gives 110 bytes, the first 10 of them
  // overwritten.
  if (m->Out->size() < m->Pos + size_t(size)) m->Out->resize(size_t(m->Pos) + size_t(size));
  std::memcpy(m->Out->data() + m->Pos, buf, size_t(size));
  m->Pos += toff_t(size);
  return size;
}

toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TTiffMemory*>(h);
  const toff_t size = m->In ? m->In->size() : m->Out->size();
  toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->Pos : size;
  // toff_t is unsigned, so a negative offset arrives as a huge value and the sum wraps to the
  // right place: 100 and -10 give 90. A result below zero stays huge and is refused by the tests
  // below.
  const toff_t np = base + off;
  // Seeking past the end of data being read would only feed the reader zeroes.
  if (m->In && np > size) return toff_t(-1);
  if (np > (toff_t(1) << 31)) return toff_t(-1);
  m->Pos = np;
  return np;
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) {
  auto* m = static_cast<TTiffMemory*>(h);
  return m->In ? m->In->size() : m->Out->size();
}
// Returning 0 says that mapping is not available, so libtiff goes through TiffRead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

void TiffQuiet(const char*, const char*, va_list) {}

// The handlers apply to the whole process; a static object in each TIFF function sets them on its
// first call.
struct TTiffSilence {
  TTiffSilence() {
    TIFFSetErrorHandler(TiffQuiet);
    TIFFSetWarningHandler(TiffQuiet);
  }
};

}  // namespace

TRasterImage DecodeTiff(const std::string& data) {
  static TTiffSilence silence;
  TTiffMemory mem;
  mem.In = &data;
  TIFF* tif = TIFFClientOpen("picture", "rm", &mem, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                             TiffUnmap);
  if (!tif) Invalid("TIFF image is not valid");
  // Declared after mem, so the TIFF is closed while the memory its callbacks use still exists.
  std::unique_ptr<TIFF, void (*)(TIFF*)> guard(tif, TIFFClose);
  // A missing size tag leaves 0, which CheckPictureSize refuses.
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  CheckPictureSize(w, h, int64_t(data.size()), 8300);
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  TRasterImage img;
  img.Allocate(int(w), int(h));
  std::vector<uint32_t> raster(size_t(w) * size_t(h));
  // Asks for the top row first, matching the image's rows. The final 0 lets libtiff continue past
  // damaged parts.
  if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) Invalid("TIFF image is not valid");
  img.HasAlpha = extra > 0;
  for (size_t i = 0; i < raster.size(); ++i) {
    const uint32_t p = raster[i];
    uint8_t* o = img.Pixels.data() + i * 4;
    const uint8_t a = uint8_t(TIFFGetA(p));
    // The RGBA reader gives premultiplied colour; give straight colour back.
    auto un = [a](uint32_t c) { return uint8_t(a == 0 || a == 255 ? c : std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
    const bool associated = img.HasAlpha;
    o[0] = associated ? un(TIFFGetB(p)) : uint8_t(TIFFGetB(p));
    o[1] = associated ? un(TIFFGetG(p)) : uint8_t(TIFFGetG(p));
    o[2] = associated ? un(TIFFGetR(p)) : uint8_t(TIFFGetR(p));
    o[3] = img.HasAlpha ? a : 0xFF;
  }
  return img;
}

std::string EncodeTiff(const TRasterImage& img, bool alpha) {
  static TTiffSilence silence;
  if (img.Width < 1 || img.Height < 1) Invalid("TIFF image is empty");
  std::string out;
  TTiffMemory mem;
  mem.Out = &out;
  TIFF* tif =
      TIFFClientOpen("picture", "w", &mem, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
  if (!tif) Invalid("TIFF image cannot be written");
  const int channels = alpha ? 4 : 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.Width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.Height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(img.Height));
  if (alpha) {
    // Declares the alpha as not multiplied into the colour, since the samples are written as they
    // stand.
    uint16_t types[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), types);
  }
  std::vector<uint8_t> row(size_t(img.Width) * size_t(channels));
  bool ok = true;
  for (int y = 0; y < img.Height && ok; ++y) {
    const uint8_t* s = img.Row(y);
    for (int x = 0; x < img.Width; ++x, s += 4) {
      uint8_t* d = row.data() + size_t(x) * size_t(channels);
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      if (alpha) d[3] = s[3];
    }
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
  }
  // Closing writes the directory into out, so it must come before the return; it also comes before
  // the raise, so that the handle is freed on failure.
  TIFFClose(tif);
  if (!ok) Invalid("TIFF image cannot be written");
  return out;
}
