// The picture-class registry: detection from bytes, streams and extensions, loading that never
// raises, class lookup by name, conversions to bitmaps and PNG, and bitmaps inside metafiles.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "Classes.h"
#include "PictureFixtures.h"
#include "Metafile.h"
#include "Pictures.h"
#include "RVFMisc.h"
#include "RVGrHandler.h"
#include "SysUtils.h"

namespace {

// Puts eight bytes before the bitmap: 01 00 00 01, then the bitmap's size, lowest byte first. A
// size of 300 (0x12C) is written as 2C 01 00 00.
std::string Wrapped(const std::string& bmp) {
  // The count of 4 is required: without it the string would end at the first zero byte and the
  // header would be one byte long.
  std::string w = std::string("\x01\x00\x00\x01", 4);
  const uint32_t n = uint32_t(bmp.size());
  for (int i = 0; i < 4; ++i) w.push_back(char((n >> (8 * i)) & 0xFF));
  return w + bmp;
}

// Fills with zero bytes up to n and never shortens, because the larger of the two sizes is used.
// The default of 44 lets a bare signature reach the length at which the PNG row below changes from
// rvgtOther to rvgtPNG.
std::string Pad(std::string s, size_t n = 44) {
  s.resize(std::max(s.size(), n), '\0');
  return s;
}

// A file holding bytes, removed at the end of the test.
struct TTempFile {
  // The path is built from the running test's name and ext alone, so two live objects in one test
  // need different extensions; otherwise they would share a file, and the first one destroyed
  // would remove it.
  explicit TTempFile(const std::string& bytes, const char* ext = ".bin") {
    Name = std::string(::testing::TempDir()) + "rvgrhandler_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ext;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before a test opens the path.
    std::ofstream(Name, std::ios::binary) << bytes;
  }
  // Tests declare this object before the stream that reads it; destruction runs in reverse, so the
  // stream goes first and the file is removed after it.
  ~TTempFile() { std::remove(Name.c_str()); }
  UnicodeString Path() const { return UTF8ToUnicode(Name); }
  std::string Name;
};

// The rows pair a signature with near misses. GIF8 and P3 are enough at four bytes, while a PNG
// cut to 43 bytes is refused. The TIFF mark must agree with its byte order: MM 00 2A passes, MM 2A
// 00 does not.
TEST(RVGraphicHandler, DetectionFromBytes) {
  TRVGraphicHandler& h = *RVGraphicHandler();
  const std::string png = PictureFixture("alpha.png");
  struct Row {
    std::string Bytes;
    TRVGraphicType Type;
  } rows[] = {
      {"GIF8", rvgtGIF},
      {"GIF", rvgtOther},
      {"P3\n1", rvgtAnyMap},
      {"P6 1 1 255", rvgtAnyMap},
      {"P7 1", rvgtOther},
      {png.substr(0, 43), rvgtOther},
      {png, rvgtPNG},
      {PictureFixture("small.jpg"), rvgtJPEG},
      {PictureFixture("small.jpg").substr(0, 20), rvgtOther},
      {PictureFixture("small.tif"), rvgtTIFF},
      {Pad(std::string("MM\x00\x2a", 4)), rvgtTIFF},
      {Pad("II\x2b\x00"), rvgtOther},
      {Pad("MM\x2a\x00"), rvgtOther},
      {PictureFixture("bitmap8.bmp"), rvgtBitmap},
      {Wrapped(PictureFixture("bitmap8.bmp")), rvgtBitmap},
      {PictureFixture("two.ico"), rvgtIcon},
      {PictureFixture("two.ico").substr(0, 30), rvgtOther},
      {PictureFixture("shapes.emf"), rvgtMetafile},
      {PictureFixture("placeable.wmf"), rvgtMetafile},
      {Pad("hello, this is not a picture"), rvgtOther},
  };
  for (const Row& r : rows) {
    // Names the failing row by its first bytes; rows shorter than eight bytes are shown whole.
    SCOPED_TRACE(r.Bytes.substr(0, 8));
    EXPECT_EQ(h.GetDataGraphicType(r.Bytes.data(), Integer(r.Bytes.size())), r.Type);
  }
}

TEST(RVGraphicHandler, DetectionFromStreamsKeepsThePosition) {
  TRVGraphicHandler& h = *RVGraphicHandler();
  // Two stray bytes put the picture at offset 2, so detection succeeds only if it starts from the
  // current position instead of the beginning of the stream.
  const std::string data = "xx" + PictureFixture("alpha.png");
  TBytesStream mem(data);
  mem.SetPosition(2);
  EXPECT_EQ(h.GetStreamGraphicType(&mem), rvgtPNG);
  EXPECT_EQ(mem.Position(), 2);
  TBytesStream tiny("GIF");
  EXPECT_EQ(h.GetStreamGraphicType(&tiny), rvgtOther);
  // A file stream is read (44 bytes at most) and moved back.
  TTempFile f(data);
  TFileStream fs(f.Path(), fmOpenRead);
  fs.SetPosition(2);
  EXPECT_EQ(h.GetStreamGraphicType(&fs), rvgtPNG);
  EXPECT_EQ(fs.Position(), 2);
}

TEST(RVGraphicHandler, WrappedBitmapLoadsFromAnyStream) {
  TRVGraphicHandler& h = *RVGraphicHandler();
  const std::string wrapped = Wrapped(PictureFixture("bitmap8.bmp"));
  TBytesStream mem(wrapped);
  // The loader returns a raw pointer that the caller owns, hence the unique_ptr here and around
  // the other loads.
  std::unique_ptr<TGraphic> g(h.LoadFromStream(&mem));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ClassName(), u"TBitmap");
  EXPECT_EQ(g->GetWidth(), 5);
  // The length in the wrapper is checked against what the file truly holds after it.
  TTempFile f(wrapped);
  TFileStream fs(f.Path(), fmOpenRead);
  EXPECT_EQ(h.GetStreamGraphicType(&fs), rvgtBitmap);
  // This load depends on the detection above leaving the position at 0; from any other place the
  // wrapper's header would be missed.
  std::unique_ptr<TGraphic> g2(h.LoadFromStream(&fs));
  ASSERT_NE(g2, nullptr);
  EXPECT_EQ(g2->GetHeight(), 4);
}

// Case is ignored and one leading dot is dropped, so "..png" stays unknown.
TEST(RVGraphicHandler, Extensions) {
  TRVGraphicHandler& h = *RVGraphicHandler();
  struct Row {
    const char16_t* Ext;
    bool Known;
    TRVGraphicType Type;
  } rows[] = {{u"BMP", true, rvgtBitmap}, {u".bmp", true, rvgtBitmap}, {u"bmp", true, rvgtBitmap},
              {u"jpe", false, rvgtOther}, {u".JPEG", true, rvgtJPEG},  {u"emf", true, rvgtMetafile},
              {u"tiff", true, rvgtTIFF},  {u"gif", true, rvgtGIF},     {u"..png", false, rvgtOther}};
  for (const Row& r : rows) {
    SCOPED_TRACE(UnicodeToUTF8(r.Ext));
    // Starts as a type that no row expects, which proves that an unknown extension still writes
    // rvgtOther into t.
    TRVGraphicType t = rvgtIcon;
    EXPECT_EQ(h.GetGraphicTypeByExt(r.Ext, t), r.Known);
    EXPECT_EQ(t, r.Type);
  }
  TRVGraphicType t = rvgtIcon;
  // An empty extension differs from an unknown one: the call fails and t keeps its earlier value.
  EXPECT_FALSE(h.GetGraphicTypeByExt(u"", t));
  EXPECT_EQ(t, rvgtIcon);
  TPngImage png;
  EXPECT_EQ(h.GetGraphicExt(&png), u"png");
  TWICImage wic;
  TBytesStream s(PictureFixture("small.gif"));
  wic.LoadFromStream(&s);
  // The class alone cannot give this answer, since a TWICImage holds several formats; it follows
  // from the GIF just loaded.
  EXPECT_EQ(h.GetGraphicExt(&wic), u"gif");
}

TEST(RVGraphicHandler, KindsAndPropertiesOfLivePictures) {
  TRVGraphicHandler& h = *RVGraphicHandler();
  TWICImage gif, png;
  TBytesStream s1(PictureFixture("small.gif")), s2(PictureFixture("alpha.png"));
  gif.LoadFromStream(&s1);
  png.LoadFromStream(&s2);
  // A GIF held by TWICImage is reported as rvgtTIFF, although GetGraphicExt gives "gif" for the
  // same kind of object. Code that needs the real format must not rely on the type alone.
  EXPECT_EQ(h.GetGraphicType(&gif), rvgtTIFF);
  EXPECT_EQ(h.GetGraphicType(&png), rvgtPNG);
  TBitmap bmp;
  TIcon icon;
  TMetafile mf;
  TJPEGImage jpg;
  EXPECT_EQ(h.GetGraphicType(&bmp), rvgtBitmap);
  EXPECT_EQ(h.GetGraphicType(&icon), rvgtIcon);
  EXPECT_EQ(h.GetGraphicType(&mf), rvgtMetafile);
  EXPECT_EQ(h.GetGraphicType(&jpg), rvgtJPEG);
  EXPECT_FALSE(h.IsResizeable(&icon));
  for (TGraphic* g : std::initializer_list<TGraphic*>{&bmp, &mf, &jpg, &gif}) EXPECT_TRUE(h.IsResizeable(g));
  EXPECT_TRUE(h.IsVectorGraphic(&mf));
  EXPECT_FALSE(h.IsTransparent(&bmp));
  EXPECT_FALSE(h.IsTransparent(&jpg));
  EXPECT_TRUE(h.IsTransparent(&icon));
  EXPECT_TRUE(h.IsTransparent(&mf));
  EXPECT_TRUE(h.IsHTMLGraphic(&jpg));
  EXPECT_FALSE(h.IsHTMLGraphic(&bmp));
  // Names are matched without regard to case, and "tpngobject" is accepted as another name for
  // TPngImage. A name that is not a registered picture class gives nullptr.
  EXPECT_EQ(h.GetGraphicClass(u"tpngobject"), TPngImage::StaticClass());
  EXPECT_EQ(h.GetGraphicClass(u"TMetafile"), TMetafile::StaticClass());
  EXPECT_EQ(h.GetGraphicClass(u"TStringList"), nullptr);
  EXPECT_EQ(h.GetGraphicClass(u"TNoSuchPicture"), nullptr);
  // Palettes: a JPEG turns to 8-bit output; no class keeps the palette.
  LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
  h.SetPalette(&jpg, &lp);
  EXPECT_EQ(jpg.GetPixelFormat(), jf8Bit);
  // Scan-line width: the row step, or the width for a single row.
  TBitmap b24;
  b24.SetPixelFormat(pf24bit);
  b24.SetSize(5, 4);
  // Five pixels of three bytes make 15, rounded up to a multiple of four: 16.
  EXPECT_EQ(h.GetBitmapScanLineWidth(&b24), 16);
  b24.SetHeight(1);
  // With one row there is no second row to measure a step from, so the result is 5, a count of
  // pixels and not of bytes.
  EXPECT_EQ(h.GetBitmapScanLineWidth(&b24), 5);
  EXPECT_EQ(h.GetBitmapScanLineWidth(&jpg), 0);
}

TEST(RVGraphicHandler, LoadingNeverRaises) {
  // A separate handler, so the GIF class set below is not registered through the shared one that
  // the other tests use.
  TRVGraphicHandler h;
  // GIF is recognized but has no class until one is set.
  TBytesStream gif(PictureFixture("small.gif"));
  EXPECT_EQ(h.LoadFromStream(&gif), nullptr);
  h.SetDefaultGraphicClass(rvgtGIF, TWICImage::StaticClass());
  // The stream must be rewound, as the second load has to begin at the signature whatever the
  // first attempt consumed.
  gif.SetPosition(0);
  std::unique_ptr<TGraphic> g(h.LoadFromStream(&gif));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetWidth(), 3);
  // Each sample has at least 44 bytes, so it is not turned down for length alone; damaged content
  // must end in nullptr and not in an exception.
  for (const std::string& bad : {PictureFixture("alpha.png").substr(0, 60), PictureFixture("two.ico").substr(0, 50),
                                 Pad("\xff\xd8 broken jpeg"), PictureFixture("shapes.emf").substr(0, 120)}) {
    TBytesStream s(bad);
    EXPECT_EQ(h.LoadFromStream(&s), nullptr);
  }
  // A file named for another format loads by its content; a missing file gives nil.
  TTempFile misnamed(PictureFixture("alpha.png"), ".bmp");
  std::unique_ptr<TGraphic> f(h.LoadFromFile(misnamed.Path()));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ClassName(), u"TPngImage");
  EXPECT_EQ(h.LoadFromFile(u"/nonexistent/picture.png"), nullptr);
  TTempFile wmf(PictureFixture("placeable.wmf"), ".wmf");
  std::unique_ptr<TGraphic> m(h.LoadFromFile(wmf.Path()));
  ASSERT_NE(m, nullptr);
  // The cast is unchecked and relies on the .wmf loading as TMetafile. The value comes from the
  // placeable header, which stores the units per inch.
  EXPECT_EQ(static_cast<TMetafile*>(m.get())->GetInch(), 1440);
}

TEST(RVGraphicHandler, PngConversions) {
  TRVGraphicHandler& h = *RVGraphicHandler();
  // A transparent 24-bit bitmap stays as it was; its PNG has no alpha.
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(3, 2);
  bmp.SetTransparent(true);
  std::unique_ptr<TGraphic> p1(h.BitmapToPng(&bmp));
  ASSERT_NE(p1, nullptr);
  EXPECT_FALSE(static_cast<TPngImage*>(p1.get())->HasAlpha());
  EXPECT_EQ(bmp.GetPixelFormat(), pf24bit);
  EXPECT_TRUE(bmp.GetTransparent());
  // A 32-bit bitmap with alpha keeps it.
  TBitmap a;
  a.SetPixelFormat(pf32bit);
  a.SetSize(2, 1);
  auto* row = static_cast<Byte*>(a.ScanLine(0));
  // Bytes run blue, green, red, alpha: the first pixel is red 200 with alpha 200, the second is
  // fully transparent. The PNG must give back 200 and 0.
  const Byte px[8] = {0, 0, 200, 200, 0, 0, 0, 0};
  std::memcpy(row, px, 8);
  std::unique_ptr<TGraphic> p2(h.GraphicToPng(&a));
  auto* png = static_cast<TPngImage*>(p2.get());
  ASSERT_TRUE(png->HasAlpha());
  EXPECT_EQ(png->AlphaScanline(0)[0], 200);
  EXPECT_EQ(png->AlphaScanline(0)[1], 0);
  // An icon: alpha from its mask (white, the first 8 rows, is transparent).
  TIcon icon;
  TBytesStream s(PictureFixture("two.ico"));
  icon.LoadFromStream(&s);
  std::unique_ptr<TGraphic> p3(h.GraphicToPng(&icon));
  png = dynamic_cast<TPngImage*>(p3.get());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->GetWidth(), 32);
  EXPECT_EQ(png->AlphaScanline(0)[0], 0);
  EXPECT_EQ(png->AlphaScanline(8)[0], 255);
  // A metafile through a bitmap of it.
  TMetafile mf;
  TBytesStream ms(PictureFixture("shapes.emf"));
  mf.LoadFromStream(&ms);
  std::unique_ptr<TGraphic> p4(h.GraphicToPng(&mf));
  ASSERT_NE(p4, nullptr);
  EXPECT_EQ(p4->GetWidth(), 40);
  EXPECT_EQ(p4->GetHeight(), 30);
  // Assigning what a bitmap cannot take draws it on white instead.
  TBitmap drawn;
  h.AssignToBitmap(&icon, &drawn);
  EXPECT_EQ(drawn.GetWidth(), 32);
  // Pixel (0, 0) lies in the icon's transparent rows, so the white beneath shows through.
  EXPECT_EQ(drawn.Canvas()->GetPixel(0, 0), TColor(0xFFFFFF));
  h.MakeBitmapTransparent(&drawn);
  // Byte 3 is the first pixel's alpha only when a pixel takes four bytes, so this also expects a
  // 32-bit bitmap after the call. Row 3 was drawn white, and its alpha must now be 0.
  EXPECT_EQ(static_cast<Byte*>(drawn.ScanLine(3))[3], 0);
}

TEST(RVGraphicHandler, BitmapInsideAMetafile) {
  TRVGraphicHandler& h = *RVGraphicHandler();
  // The metafile keeps what it read, as the stream over the bytes is gone once the lambda returns.
  auto load = [](const std::string& bytes) {
    auto m = std::make_unique<TMetafile>();
    TBytesStream s(bytes);
    m->LoadFromStream(&s);
    return m;
  };
  auto one = load(PictureFixture("bitmap_only.emf"));
  std::unique_ptr<TGraphic> b(h.ExtractBitmapFromMetafile(one.get()));
  ASSERT_NE(b, nullptr);
  auto* bmp = dynamic_cast<TBitmap*>(b.get());
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->GetWidth(), 2);
  EXPECT_EQ(bmp->Canvas()->GetPixel(0, 0), TColor(0x0000FF));  // red
  EXPECT_EQ(bmp->Canvas()->GetPixel(1, 1), TColor(0xFFFFFF));
  // A single extra line beside the bitmap is enough to refuse extraction, since the bitmap would
  // no longer be the whole picture. The temporary metafile lives until the end of the statement,
  // so the raw pointer stays valid during the call.
  EXPECT_EQ(h.ExtractBitmapFromMetafile(load(PictureFixture("bitmap_and_line.emf")).get()), nullptr);
  EXPECT_EQ(h.ExtractBitmapFromMetafile(load(PictureFixture("shapes.emf")).get()), nullptr);
  TBitmap notMeta;
  EXPECT_EQ(h.ExtractBitmapFromMetafile(&notMeta), nullptr);
}

TEST(RVGraphicHandler, CloneAndRvfHelpersGoThroughTheRegistry) {
  TRVGraphicHandler& h = *RVGraphicHandler();
  EXPECT_EQ(h.Clone(nullptr), nullptr);
  const std::string bytes = PictureFixture("small.jpg");
  std::unique_ptr<TGraphic> g(RVFCreatePictureFromBinary(bytes));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->ClassName(), u"TJPEGImage");
  std::unique_ptr<TGraphic> c(h.Clone(g.get()));
  // Byte equality shows that the JPEG passes through loading, cloning and saving with its
  // compressed data intact; encoding it again would be expected to change the bytes.
  EXPECT_EQ(RVFSavePictureToBinary(c.get()), bytes);
}

}  // namespace
