// The picture classes: loading and byte-exact saving of every format, decoded pixels, icons,
// assignment between classes, damaged data, metafile headers, record walk, playback and the
// WMF conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include <cstdio>  // before the JPEG library, which needs FILE
#include <jpeglib.h>

#include "Classes.h"
#include "PictureFixtures.h"
#include "PaintCompare.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Metafile.h"
#include "Picture.h"
#include "Pictures.h"
#include "SysUtils.h"
#include "GdiText.h"
#include "WinPictures.h"

namespace {

template <typename T>
std::unique_ptr<T> Load(const std::string& bytes) {
  auto g = std::make_unique<T>();
  TBytesStream s(bytes);
  g->LoadFromStream(&s);
  return g;
}

std::string Save(TGraphic& g) {
  TMemoryStream out;
  g.SaveToStream(&out);
  return out.Bytes();
}

// The colour of a bitmap pixel as 0xRRGGBB.
uint32_t PixelRgb(TBitmap& b, int x, int y) {
  const TColor c = b.Canvas()->GetPixel(x, y);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

std::unique_ptr<TGraphic> Make(TClass cls) { return std::unique_ptr<TGraphic>(dynamic_cast<TGraphic*>(cls->Create())); }

TEST(Pictures, EveryFormatLoadsAndSavesByteForByte) {
  struct Row {
    const char* File;
    TClass Class;
    int Width, Height;
  } rows[] = {
      {"alpha.png", TPngImage::StaticClass(), 4, 3},     {"small.jpg", TJPEGImage::StaticClass(), 16, 8},
      {"small.gif", TWICImage::StaticClass(), 3, 2},     {"small.tif", TWICImage::StaticClass(), 3, 2},
      {"two.ico", TIcon::StaticClass(), 32, 32},         {"bitmap1.bmp", TBitmap::StaticClass(), 9, 3},
      {"bitmap8.bmp", TBitmap::StaticClass(), 5, 4},     {"shapes.emf", TMetafile::StaticClass(), 40, 30},
      {"placeable.wmf", TMetafile::StaticClass(), 40, 30}, {"alpha.png", TWICImage::StaticClass(), 4, 3},
      {"small.jpg", TWICImage::StaticClass(), 16, 8},    {"bitmap8.bmp", TWICImage::StaticClass(), 5, 4},
      {"chart.wmf", TMetafile::StaticClass(), 192, 144}, {"curves.emf", TMetafile::StaticClass(), 40, 30},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.File) + " as " + r.Class->Name);
    const std::string bytes = PictureFixture(r.File);
    ASSERT_FALSE(bytes.empty());
    auto g = Make(r.Class);
    TBytesStream in(bytes);
    g->LoadFromStream(&in);
    EXPECT_EQ(g->GetWidth(), r.Width);
    EXPECT_EQ(g->GetHeight(), r.Height);
    EXPECT_EQ(Save(*g), bytes);
    // A copy saves the same bytes, and so does the copy of a copy.
    auto copy = Make(r.Class);
    copy->Assign(g.get());
    EXPECT_EQ(Save(*copy), bytes);
  }
}

TEST(Pictures, PngKeepsAlphaAndWritesAChangedPictureAnew) {
  auto png = Load<TPngImage>(PictureFixture("alpha.png"));
  ASSERT_TRUE(png->HasAlpha());
  EXPECT_TRUE(png->GetTransparent());
  EXPECT_EQ(png->AlphaScanline(0)[0], 0);
  EXPECT_EQ(png->AlphaScanline(0)[1], 128);
  EXPECT_EQ(png->AlphaScanline(2)[3], 255);
  // Blue, green, red of pixel (3, 2): 200, 200, 180.
  const Byte* row = png->Scanline(2);
  EXPECT_EQ(row[9], 200);
  EXPECT_EQ(row[10], 200);
  EXPECT_EQ(row[11], 180);
  // Scanline access counts as a change: the saved PNG is encoded again and reads back equal.
  const std::string again = Save(*png);
  EXPECT_NE(again, PictureFixture("alpha.png"));
  auto back = Load<TPngImage>(again);
  EXPECT_EQ(back->AlphaScanline(0)[1], 128);
  EXPECT_EQ(back->Scanline(2)[11], 180);
}

TEST(Pictures, DecodedPixelsOfEachFormat) {
  TBitmap b;
  b.Assign(Load<TWICImage>(PictureFixture("small.tif")).get());
  EXPECT_EQ(PixelRgb(b, 0, 0), 0x0A141Eu);
  EXPECT_EQ(PixelRgb(b, 2, 1), 0xA0AAB4u);

  auto gif = Load<TWICImage>(PictureFixture("small.gif"));
  EXPECT_EQ(gif->GetImageFormat(), wifGif);
  EXPECT_TRUE(gif->GetTransparent());
  b.Assign(gif.get());
  EXPECT_EQ(PixelRgb(b, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelRgb(b, 2, 0), 0x0000FFu);
  EXPECT_EQ(static_cast<Byte*>(b.ScanLine(1))[3], 0);  // index 3 is the transparent one

  TBitmap one;
  TBytesStream s1(PictureFixture("bitmap1.bmp"));
  one.LoadFromStream(&s1);
  EXPECT_EQ(PixelRgb(one, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelRgb(one, 1, 0), 0x000000u);
  EXPECT_EQ(PixelRgb(one, 8, 0), 0xFFFFFFu);  // the first bit of the second byte
  EXPECT_EQ(PixelRgb(one, 8, 1), 0x000000u);

  TBitmap eight;
  TBytesStream s8(PictureFixture("bitmap8.bmp"));
  eight.LoadFromStream(&s8);
  EXPECT_EQ(PixelRgb(eight, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelRgb(eight, 1, 0), 0x00FF00u);
  EXPECT_EQ(PixelRgb(eight, 3, 0), 0x808080u);

  TBitmap jpg;
  jpg.Assign(Load<TJPEGImage>(PictureFixture("small.jpg")).get());
  const uint32_t c = PixelRgb(jpg, 15, 7);
  EXPECT_NEAR(int(c >> 16), 240, 6);
  EXPECT_NEAR(int((c >> 8) & 0xFF), 224, 6);
  EXPECT_NEAR(int(c & 0xFF), 128, 20);  // chroma is subsampled
}

// A 2 x 1 BMP of 16 bits a pixel: BI_RGB (5-5-5) or bit fields with the masks after the header.
std::string SixteenBitBmp(bool fields, uint32_t r, uint32_t g, uint32_t b, uint16_t first, uint16_t second) {
  std::string out = "BM";
  auto le32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) out.push_back(char((v >> (8 * k)) & 0xFF)); };
  auto le16 = [&](uint16_t v) { out.push_back(char(v & 0xFF)); out.push_back(char(v >> 8)); };
  const uint32_t bitsAt = 14 + 40 + (fields ? 12 : 0);
  le32(bitsAt + 4);
  le32(0);
  le32(bitsAt);
  for (uint32_t v : {40u, 2u, 1u}) le32(v);
  le16(1);
  le16(16);
  for (uint32_t v : {fields ? 3u : 0u, 4u, 3780u, 3780u, 0u, 0u}) le32(v);
  if (fields)
    for (uint32_t m : {r, g, b}) le32(m);
  le16(first);
  le16(second);
  return out;
}

// A JPEG of 16 x 16 pixels in four solid quarters (red, green, blue-grey, dark yellow), encoded
// from RGB, or as CMYK (with Adobe's marker and the inverted channels Adobe's programs write),
// or as YCCK.
std::string QuarterJpeg(J_COLOR_SPACE space) {
  const uint8_t quarters[4][3] = {{220, 30, 40}, {30, 200, 60}, {90, 110, 160}, {120, 110, 20}};
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = 16;
  c.image_height = 16;
  const bool four = space != JCS_RGB;
  c.input_components = four ? 4 : 3;
  c.in_color_space = four ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  if (space == JCS_YCCK) jpeg_set_colorspace(&c, JCS_YCCK);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(16 * 4);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t* q = quarters[(y / 8) * 2 + x / 8];
      if (!four) {
        std::memcpy(&row[size_t(x) * 3], q, 3);
        continue;
      }
      // Black is what the lightest channel leaves; each ink the rest. Stored inverted: what
      // of white each channel keeps.
      const int top = std::max({q[0], q[1], q[2]});
      for (int k = 0; k < 3; ++k) row[size_t(x) * 4 + k] = uint8_t(top ? q[k] * 255 / top : 255);
      row[size_t(x) * 4 + 3] = uint8_t(top);
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&c, &line, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  free(buffer);
  return out;
}

TEST(Pictures, SixteenBitBmpsAndCmykJpegsReadTheirColours) {
  // Colour fields widen by repeating their high bits: 31 of 5 bits is 255, 16 is 132, 32 of 6
  // bits is 130.
  struct Row {
    std::string Bytes;
    uint32_t First, Second;
  } rows[] = {
      {SixteenBitBmp(true, 0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410), 0xFFFFFF, 0x848284},
      {SixteenBitBmp(false, 0, 0, 0, 0x7FFF, 0x4210), 0xFFFFFF, 0x848484},
      {SixteenBitBmp(true, 0x7C00, 0x03E0, 0x001F, 0x7C00, 0x001F), 0xFF0000, 0x0000FF},
  };
  for (const Row& r : rows) {
    TBitmap bmp;
    TBytesStream s(r.Bytes);
    bmp.LoadFromStream(&s);
    EXPECT_EQ(PixelRgb(bmp, 0, 0), r.First);
    EXPECT_EQ(PixelRgb(bmp, 1, 0), r.Second);
    TBitmap viaWic;
    viaWic.Assign(Load<TWICImage>(r.Bytes).get());
    EXPECT_EQ(PixelRgb(viaWic, 0, 0), r.First);
  }
  // CMYK and YCCK files read with the colours of their RGB twin.
  TBitmap twin;
  twin.Assign(Load<TJPEGImage>(QuarterJpeg(JCS_RGB)).get());
  for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
    SCOPED_TRACE(int(space));
    TBitmap b;
    b.Assign(Load<TJPEGImage>(QuarterJpeg(space)).get());
    ASSERT_EQ(b.GetWidth(), 16);
    for (auto [x, y] : {std::pair{3, 3}, {12, 3}, {3, 12}, {12, 12}}) {
      const uint32_t a = PixelRgb(b, x, y), t = PixelRgb(twin, x, y);
      for (int shift : {0, 8, 16}) EXPECT_NEAR(int((a >> shift) & 0xFF), int((t >> shift) & 0xFF), 8) << x << "," << y;
    }
  }
}

// A hand-made 4-bit BMP of 3 x 2 pixels: indexes 1, 2, 3 on the top row and 3, 2, 1 below,
// of a palette of black, red, green and blue.
std::string FourBitBmp() {
  std::string b = "BM";
  auto le32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) b.push_back(char((v >> (8 * k)) & 0xFF)); };
  auto le16 = [&](uint16_t v) { b.push_back(char(v & 0xFF)); b.push_back(char(v >> 8)); };
  le32(14 + 40 + 16 + 8);
  le32(0);
  le32(14 + 40 + 16);
  le32(40);
  le32(3);
  le32(2);
  le16(1);
  le16(4);
  le32(0);
  le32(8);
  le32(3780);  // 96 dpi
  le32(3780);
  le32(4);
  le32(0);
  for (uint32_t c : {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu}) le32(c);  // B, G, R, 0 bytes
  for (uint8_t v : {0x32, 0x10, 0, 0, 0x12, 0x30, 0, 0}) b.push_back(char(v));  // bottom row first
  return b;
}

TEST(Pictures, PaletteBitmapsKeepTheirIndexesInScanLines) {
  // 8 bits: the scan line holds the file's index bytes, top row first.
  const std::string file8 = PictureFixture("bitmap8.bmp");
  auto eight = Load<TBitmap>(file8);
  EXPECT_EQ(eight->GetPixelFormat(), pf8bit);
  EXPECT_EQ(eight->BytesPerScanLine(), 8);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file8.data());
  const uint32_t off = bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (uint32_t(bytes[13]) << 24);
  const auto* top = static_cast<const uint8_t*>(eight->ScanLine(0));
  EXPECT_EQ(std::memcmp(top, bytes + off + 3 * 8, 5), 0);
  // An index written through the scan line shows; a colour drawn shows as its index.
  const uint8_t red = top[0], green = top[1];
  static_cast<uint8_t*>(eight->ScanLine(0))[0] = green;
  EXPECT_EQ(PixelRgb(*eight, 0, 0), 0x00FF00u);
  eight->Canvas()->SetPixel(2, 1, clRed);
  EXPECT_EQ(static_cast<const uint8_t*>(eight->ScanLine(1))[2], red);
  // Drawn elsewhere, its colours come along.
  TBitmap target(5, 4);
  target.Canvas()->Draw(0, 0, eight.get());
  EXPECT_EQ(PixelRgb(target, 0, 0), 0x00FF00u);
  EXPECT_EQ(PixelRgb(target, 2, 1), 0xFF0000u);
  // Changed, it is written as an 8-bit file and reads back the same.
  const std::string saved = Save(*eight);
  EXPECT_EQ(uint8_t(saved[28]), 8);
  auto again = Load<TBitmap>(saved);
  EXPECT_EQ(again->GetPixelFormat(), pf8bit);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(std::memcmp(again->ScanLine(y), eight->ScanLine(y), 5), 0) << y;

  // 1 bit: the file's bits; 4 bits: two pixels a byte, the left one high.
  const std::string file1 = PictureFixture("bitmap1.bmp");
  auto one = Load<TBitmap>(file1);
  EXPECT_EQ(one->GetPixelFormat(), pf1bit);
  EXPECT_EQ(one->BytesPerScanLine(), 4);
  const auto* b1 = reinterpret_cast<const uint8_t*>(file1.data());
  const uint32_t off1 = b1[10] | (b1[11] << 8);
  const auto* row1 = static_cast<const uint8_t*>(one->ScanLine(0));
  EXPECT_EQ(row1[0], b1[off1 + 2 * 4]);
  EXPECT_EQ(row1[1] & 0x80, b1[off1 + 2 * 4 + 1] & 0x80);
  auto four = Load<TBitmap>(FourBitBmp());
  EXPECT_EQ(four->GetPixelFormat(), pf4bit);
  EXPECT_EQ(static_cast<const uint8_t*>(four->ScanLine(0))[0], 0x12);
  EXPECT_EQ(static_cast<const uint8_t*>(four->ScanLine(1))[1], 0x10);
  EXPECT_EQ(PixelRgb(*four, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelRgb(*four, 2, 0), 0x0000FFu);
  EXPECT_EQ(Save(*four), FourBitBmp());

  // A true-colour bitmap turned to 8 bits takes the nearest colours of the default palette, and
  // turned back it keeps them.
  TBitmap b(2, 1);
  b.SetPixelFormat(pf24bit);
  b.Canvas()->SetPixel(0, 0, clRed);
  b.Canvas()->SetPixel(1, 0, TColor(RGB(250, 250, 250)));
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(b.BytesPerScanLine(), 4);
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(PixelRgb(b, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelRgb(b, 1, 0), 0xFFFFFFu);
}

TEST(Pictures, IconHasItsImagesColourAndMask) {
  auto icon = Load<TIcon>(PictureFixture("two.ico"));
  EXPECT_EQ(icon->ImageCount(), 2);
  EXPECT_TRUE(icon->GetTransparent());
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon->GetHandle(), &info));
  TBitmap colour, mask;
  colour.SetHandle(info.hbmColor);
  mask.SetHandle(info.hbmMask);
  EXPECT_EQ(colour.GetWidth(), 32);
  // The 4-bit image has no alpha: its fourth bytes are 0 and the mask tells transparency
  // (white, the first 8 rows).
  EXPECT_EQ(static_cast<Byte*>(colour.ScanLine(0))[3], 0);
  EXPECT_EQ(PixelRgb(mask, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelRgb(mask, 0, 8), 0x000000u);
  EXPECT_EQ(PixelRgb(colour, 1, 10), 0xEF0010u);  // index 1: blue 16, red 239
  // Drawing leaves the masked rows alone.
  TBitmap target(32, 32);
  target.Canvas()->Brush()->SetColor(clLime);
  target.Canvas()->FillRect(TRect(0, 0, 32, 32));
  target.Canvas()->Draw(0, 0, icon.get());
  EXPECT_EQ(PixelRgb(target, 5, 2), 0x00FF00u);
  EXPECT_EQ(PixelRgb(target, 1, 10), 0xEF0010u);
  // An icon cannot be resized, nor turned into a bitmap by Assign.
  EXPECT_THROW(icon->SetWidth(16), EInvalidGraphicOperation);
  TBitmap b;
  try {
    b.Assign(icon.get());
    FAIL() << "an icon was assigned to a bitmap";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a TIcon to a TBitmap");
  }
  // Saved from a handle alone, an icon is a one-image file that reads back the same.
  TIcon fromHandle;
  fromHandle.Assign(icon.get());
  TIcon made;
  made.SetHandle(fromHandle.ReleaseHandle());
  auto again = Load<TIcon>(Save(made));
  EXPECT_EQ(again->ImageCount(), 1);
  EXPECT_EQ(again->GetWidth(), 32);
}

TEST(Pictures, AssignmentBetweenClasses) {
  auto png = Load<TPngImage>(PictureFixture("alpha.png"));
  TBitmap b;
  b.Assign(png.get());
  EXPECT_EQ(b.GetPixelFormat(), pf32bit);
  EXPECT_EQ(b.GetWidth(), 4);
  // A bitmap into a JPEG and back: the size survives and the JPEG encodes when saved.
  TJPEGImage jpg;
  jpg.Assign(&b);
  EXPECT_EQ(jpg.GetWidth(), 4);
  const std::string bytes = Save(jpg);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(Byte(bytes[0]), 0xFF);
  EXPECT_EQ(Byte(bytes[1]), 0xD8);
  TMetafile mf;
  EXPECT_THROW(mf.Assign(png.get()), EConvertError);
  EXPECT_THROW(jpg.Assign(&mf), EConvertError);
  // A bitmap's copy writes the bitmap's own file bytes.
  TBitmap one, copy;
  TBytesStream s(PictureFixture("bitmap1.bmp"));
  one.LoadFromStream(&s);
  copy.Assign(&one);
  EXPECT_EQ(Save(copy), PictureFixture("bitmap1.bmp"));
  // Drawing on it makes it a changed picture, written anew.
  copy.Canvas()->SetPixel(0, 0, clRed);
  EXPECT_NE(Save(copy), PictureFixture("bitmap1.bmp"));
}

TEST(Pictures, PictureFilesChooseTheClassByExtension) {
  TPicture pic;
  pic.LoadFromFile(UTF8ToUnicode(std::string(TEST_DATA_DIR) + "/pictures/two.ico"));
  EXPECT_EQ(pic.Graphic()->ClassName(), u"TIcon");
  pic.LoadFromFile(UTF8ToUnicode(std::string(TEST_DATA_DIR) + "/pictures/small.tif"));
  EXPECT_EQ(pic.Graphic()->ClassName(), u"TWICImage");
  try {
    pic.LoadFromFile(u"picture.xyz");
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), u"Unknown picture file extension (.xyz)");
  }
  EXPECT_EQ(GraphicExtension(TBitmap::StaticClass()), u"bmp");
  EXPECT_EQ(GraphicExtension(TMetafile::StaticClass()), u"emf");
  EXPECT_EQ(GraphicExtension(TJPEGImage::StaticClass()), u"jpg");
  EXPECT_EQ(FileFormatClass(u".PNG"), TPngImage::StaticClass());
}

TEST(Pictures, DamagedDataRaisesAndKeepsThePicture) {
  const std::string png = PictureFixture("alpha.png");
  // IHDR of 30000 x 30000 on a few bytes of data: refused before anything is allocated.
  std::string huge = png;
  const Byte side[4] = {0, 0, 0x75, 0x30};
  std::memcpy(huge.data() + 16, side, 4);
  std::memcpy(huge.data() + 20, side, 4);
  struct Row {
    TClass Class;
    std::string Bytes;
  } rows[] = {
      {TPngImage::StaticClass(), png.substr(0, 40)},
      {TPngImage::StaticClass(), huge},
      {TJPEGImage::StaticClass(), PictureFixture("small.jpg").substr(0, 100)},
      {TIcon::StaticClass(), PictureFixture("two.ico").substr(0, 60)},
      {TBitmap::StaticClass(), PictureFixture("bitmap8.bmp").substr(0, 70)},
      {TWICImage::StaticClass(), PictureFixture("small.tif").substr(0, 40)},
      {TWICImage::StaticClass(), std::string("GIF89a\xff\x7f\xff\x7f", 10)},
      {TMetafile::StaticClass(), PictureFixture("shapes.emf").substr(0, 150)},
      {TMetafile::StaticClass(), PictureFixture("placeable.wmf").substr(0, 60)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Class->Name);
    auto g = Make(r.Class);
    TBytesStream s(r.Bytes);
    EXPECT_THROW(g->LoadFromStream(&s), Exception);
  }
  // A picture that fails to load keeps what it held.
  auto good = Load<TPngImage>(png);
  TBytesStream bad(png.substr(0, 40));
  EXPECT_THROW(good->LoadFromStream(&bad), EInvalidGraphic);
  EXPECT_EQ(good->GetWidth(), 4);
  EXPECT_EQ(Save(*good), png);
}

TEST(Metafiles, HeadersGiveSizesAndUnits) {
  auto emf = Load<TMetafile>(PictureFixture("shapes.emf"));
  EXPECT_TRUE(emf->GetEnhanced());
  EXPECT_EQ(emf->GetMMWidth(), 1058);
  EXPECT_EQ(emf->GetMMHeight(), 794);
  EXPECT_EQ(emf->GetInch(), 0);
  ENHMETAHEADER h{};
  ASSERT_EQ(GetEnhMetaFileHeader(emf->GetHandle(), sizeof(h), &h), 88u);
  EXPECT_EQ(h.nHandles, 3);
  auto wmf = Load<TMetafile>(PictureFixture("placeable.wmf"));
  EXPECT_FALSE(wmf->GetEnhanced());
  EXPECT_EQ(wmf->GetInch(), 1440);
  EXPECT_EQ(wmf->GetMMWidth(), 1058);  // 600 units at 1440 per inch
  EXPECT_EQ(wmf->GetMMHeight(), 794);
  // Records are walked in order, and the procedure can stop the walk.
  std::vector<DWORD> types;
  auto proc = [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, void* d) -> int {
    static_cast<std::vector<DWORD>*>(d)->push_back(r->iType);
    return r->iType == EMR_RECTANGLE ? 0 : 1;
  };
  EXPECT_FALSE(EnumEnhMetaFile(nullptr, emf->GetHandle(), proc, &types, nullptr));
  EXPECT_EQ(types, (std::vector<DWORD>{EMR_HEADER, EMR_CREATEBRUSHINDIRECT, EMR_SELECTOBJECT, EMR_RECTANGLE}));
  // A record that runs past the end makes no handle.
  std::string bad = PictureFixture("shapes.emf");
  bad[108 + 4] = char(0x7F);
  EXPECT_EQ(SetEnhMetaFileBits(UINT(bad.size()), reinterpret_cast<const BYTE*>(bad.data())), nullptr);
}

TEST(Metafiles, PlaybackDrawsWhatTheRecordsSay) {
  auto emf = Load<TMetafile>(PictureFixture("shapes.emf"));
  TBitmap played, direct;
  Paint(played, [&](TCanvas* c) { c->Draw(0, 0, emf.get()); });
  Paint(direct, [](TCanvas* c) {
    c->Brush()->SetColor(clRed);
    c->Pen()->SetColor(clBlack);
    c->Rectangle(2, 2, 20, 12);
    c->Brush()->SetStyle(bsClear);
    c->Pen()->SetColor(clBlue);
    c->Rectangle(24, 4, 36, 26);
  });
  EXPECT_TRUE(SamePixels(played, direct));
  // The picture's state does not leak into the canvas.
  EXPECT_EQ(GetMapMode(played.Canvas()->GetHandle()), MM_TEXT);
  EXPECT_EQ(GetGraphicsMode(played.Canvas()->GetHandle()), GM_COMPATIBLE);

  // A bitmap record stretches its DIB over the rectangle.
  auto pic = Load<TMetafile>(PictureFixture("bitmap_only.emf"));
  TBitmap b;
  Paint(b, [&](TCanvas* c) { c->Draw(0, 0, pic.get()); });
  EXPECT_EQ(PixelRgb(b, 5, 5), 0xFF0000u);    // top left: red
  EXPECT_EQ(PixelRgb(b, 35, 5), 0x00FF00u);   // top right: green
  EXPECT_EQ(PixelRgb(b, 5, 25), 0x0000FFu);   // bottom left: blue
  EXPECT_EQ(PixelRgb(b, 35, 25), 0xFFFFFFu);

  // A placeable WMF plays through its conversion: a green rectangle from (100, 100) to
  // (400, 300) of 600 x 450 units, on 40 x 30 pixels.
  auto wmf = Load<TMetafile>(PictureFixture("placeable.wmf"));
  TBitmap w;
  Paint(w, [&](TCanvas* c) { c->Draw(0, 0, wmf.get()); });
  EXPECT_EQ(PixelRgb(w, 16, 13), 0x00FF00u);
  EXPECT_EQ(PixelRgb(w, 3, 3), 0xFFFFFFu);
  EXPECT_EQ(PixelRgb(w, 30, 25), 0xFFFFFFu);
}

TEST(Metafiles, TextAndBitmapsPlayAsDrawnDirectly) {
  // Rectangle, text ("Hi!" in Liberation Sans at 12 pixels, navy, transparent background) and a
  // stretched 2 x 2 bitmap: played, they give the pixels of the same calls made directly, and the
  // text reaches the target as text.
  auto emf = Load<TMetafile>(PictureFixture("scene.emf"));
  TBitmap played, direct;
  Paint(played, [&](TCanvas* c) { c->Draw(0, 0, emf.get()); });
  auto pic = Load<TMetafile>(PictureFixture("bitmap_only.emf"));
  TBitmap bits;
  Paint(bits, [&](TCanvas* c) { c->Draw(0, 0, pic.get()); });  // the 2 x 2 DIB over 40 x 30
  Paint(direct, [&](TCanvas* c) {
    HDC dc = c->GetHandle();
    HBRUSH brush = CreateSolidBrush(0x00C0FF);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, 2, 2, 30, 20);
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    const UnicodeString face = u"Liberation Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0x000080);
    ExtTextOutW(dc, 3, 4, 0, nullptr, u"Hi!", 3, nullptr);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    DeleteObject(font);
    DeleteObject(brush);
    StretchBlt(dc, 32, 20, 6, 6, bits.Canvas()->GetHandle(), 0, 0, 40, 30, SRCCOPY);
  });
  EXPECT_TRUE(SamePixels(played, direct));
  bool navy = false;
  for (int y = 4; y < 18 && !navy; ++y)
    for (int x = 3; x < 25 && !navy; ++x) navy = PixelRgb(played, x, y) == 0x800000u;
  EXPECT_TRUE(navy);
}

TEST(Metafiles, EnhancedToWindowsAndBackDrawsTheSame) {
  for (const char* file : {"scene.emf", "shapes.emf"}) {
    SCOPED_TRACE(file);
    auto emf = Load<TMetafile>(PictureFixture(file));
    TMetafile asWmf;
    asWmf.Assign(emf.get());
    asWmf.SetEnhanced(false);
    auto back = Load<TMetafile>(Save(asWmf));
    TBitmap a, b;
    Paint(a, [&](TCanvas* c) { c->Draw(0, 0, emf.get()); });
    Paint(b, [&](TCanvas* c) { c->Draw(0, 0, back.get()); });
    EXPECT_TRUE(SamePixels(a, b));
  }
  auto emf = Load<TMetafile>(PictureFixture("shapes.emf"));
  // Saved as a Windows metafile, then read again.
  TMetafile asWmf;
  asWmf.Assign(emf.get());
  asWmf.SetEnhanced(false);
  const std::string wmfBytes = Save(asWmf);
  auto back = Load<TMetafile>(wmfBytes);
  EXPECT_FALSE(back->GetEnhanced());
  EXPECT_EQ(back->GetInch(), 1440);
  TBitmap a, b;
  Paint(a, [&](TCanvas* c) { c->Draw(0, 0, emf.get()); });
  Paint(b, [&](TCanvas* c) { c->Draw(0, 0, back.get()); });
  EXPECT_TRUE(SamePixels(a, b));
  // The bitmap record survives too.
  auto pic = Load<TMetafile>(PictureFixture("bitmap_only.emf"));
  const UINT n = GetWinMetaFileBits(pic->GetHandle(), 0, nullptr, MM_ANISOTROPIC, nullptr);
  ASSERT_GT(n, 0u);
  std::string wmf(n, '\0');
  GetWinMetaFileBits(pic->GetHandle(), n, reinterpret_cast<BYTE*>(wmf.data()), MM_ANISOTROPIC, nullptr);
  METAFILEPICT mfp{MM_ANISOTROPIC, pic->GetMMWidth(), pic->GetMMHeight(), nullptr};
  HENHMETAFILE h = SetWinMetaFileBits(n, reinterpret_cast<const BYTE*>(wmf.data()), nullptr, &mfp);
  ASSERT_NE(h, nullptr);
  TMetafile again;
  again.SetHandle(h);
  TBitmap c, d;
  Paint(c, [&](TCanvas* cv) { cv->Draw(0, 0, pic.get()); });
  Paint(d, [&](TCanvas* cv) { cv->Draw(0, 0, &again); });
  EXPECT_TRUE(SamePixels(c, d));
}

}  // namespace

namespace {

TEST(ImageLists, DrawTransparentlyAndBlended) {
  TCustomImageList list;
  list.SetWidth(4);
  list.SetHeight(4);
  list.SetTag(7);
  EXPECT_EQ(list.Tag(), 7);
  // Two images in one strip: red with a lime mask colour in its left column, then blue.
  TBitmap strip;
  strip.SetPixelFormat(pf24bit);
  strip.SetSize(8, 4);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(TRect(0, 0, 4, 4));
  strip.Canvas()->Brush()->SetColor(clLime);
  strip.Canvas()->FillRect(TRect(0, 0, 1, 4));
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect(TRect(4, 0, 8, 4));
  EXPECT_EQ(list.AddMasked(&strip, clLime), 0);
  EXPECT_EQ(list.Count(), 2);
  TBitmap target;
  Paint(target, [&](TCanvas* c) {
    list.Draw(c, 10, 10, 0, dsTransparent, itImage);
    list.SetBlendColor(clWhite);
    list.Draw(c, 20, 10, 1, dsSelected, itImage);
  });
  EXPECT_EQ(PixelRgb(target, 10, 10), 0xFFFFFFu);  // masked: the background shows
  EXPECT_EQ(PixelRgb(target, 11, 10), 0xFF0000u);
  EXPECT_EQ(PixelRgb(target, 14, 10), 0xFFFFFFu);  // outside the image
  // Blended half with white: blue becomes (127, 127, 255).
  EXPECT_EQ(PixelRgb(target, 21, 11), 0x7F7FFFu);
  // An image outside the list draws nothing.
  EXPECT_FALSE(ImageList_DrawEx(list.GetHandle(), 5, target.Canvas()->GetHandle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE,
                                ILD_TRANSPARENT));
  // Resizing the list empties it.
  list.SetWidth(8);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace

namespace {

TEST(Dibs, SourceRectanglesAreClippedToThePicture) {
  // A 2 x 2 red DIB, top-down (its source rectangle counts from the top), 24 bits.
  struct {
    BITMAPINFOHEADER h;
    Byte bits[16];
  } dib{{40, 2, -2, 1, 24, BI_RGB, 16, 0, 0, 0, 0}, {0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0}};
  TBitmap b;
  Paint(b, [&](TCanvas* c) {
    // A source far larger than the picture: only the picture's part is drawn, scaled as asked.
    EXPECT_EQ(StretchDIBitsEx(c->GetHandle(), 0, 0, 20000, 20000, 0, 0, 2000, 2000, dib.bits, 16,
                              reinterpret_cast<const BITMAPINFO*>(&dib.h), 40, DIB_RGB_COLORS, SRCCOPY),
              2);
  });
  EXPECT_EQ(PixelRgb(b, 5, 5), 0xFF0000u);
  EXPECT_EQ(PixelRgb(b, 19, 19), 0xFF0000u);
  EXPECT_EQ(PixelRgb(b, 25, 25), 0xFFFFFFu);
  // Bits shorter than the header asks for are refused.
  EXPECT_EQ(StretchDIBitsEx(b.Canvas()->GetHandle(), 0, 0, 2, 2, 0, 0, 2, 2, dib.bits, 15,
                            reinterpret_cast<const BITMAPINFO*>(&dib.h), 40, DIB_RGB_COLORS, SRCCOPY),
            0);
}

}  // namespace
