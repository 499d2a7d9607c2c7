// Pictures and image-list images as RTF picture groups: which body each kind of picture gets
// under which options, the goal size, tags, hexadecimal and binary data.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Metafile.h"
#include "PictureFixtures.h"
#include "Pictures.h"
#include "RVGrHandler.h"
#include "RVRTFPicture.h"
#include "RVStyle.h"
#include "SysUtils.h"

namespace {

// Two lower-case digits a byte, high half first, without line breaks: 0x89 becomes "89". The bytes
// are taken as unsigned, since a negative char would index outside kHex.
std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string r;
  for (unsigned char c : bytes) {
    r += kHex[c >> 4];
    r += kHex[c & 15];
  }
  return r;
}

// The class must descend from TGraphic, because the result of the cast is used unchecked.
std::unique_ptr<TGraphic> Load(TClass cls, const std::string& bytes) {
  std::unique_ptr<TGraphic> g(dynamic_cast<TGraphic*>(cls->Create()));
  TBytesStream in(bytes);
  g->LoadFromStream(&in);
  return g;
}

// A w or h of 0 leaves that side at the picture's own size. The 7 is the tag number, which shows
// up as \bliptag7 only when tag is true.
std::string Picture(TGraphic* g, TRVRTFOptions options, TRVStyle* style = nullptr, Integer w = 0, Integer h = 0,
                    bool tag = false) {
  TMemoryStream ms;
  RVWriteRTFPicture(ms, style, g, w, h, options, 7, tag);
  // Built from pointer and length because binary picture data may contain zero bytes.
  return std::string(static_cast<const char*>(ms.Memory()), size_t(ms.GetSize()));
}

// With a start position of 0, rfind tries the prefix only at the beginning and does not search the
// rest of the text.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TEST(RVRTFPicture, EachKindGetsItsBody) {
  RVGraphicHandler();
  const std::string jpg = PictureFixture("small.jpg"), png = PictureFixture("alpha.png"),
                    wmf = PictureFixture("placeable.wmf"), emf = PictureFixture("shapes.emf"),
                    bmp = PictureFixture("bitmap8.bmp"), gif = PictureFixture("small.gif");
  auto jpeg = Load(TJPEGImage::StaticClass(), jpg);
  auto pngPic = Load(TPngImage::StaticClass(), png);
  auto wmfPic = Load(TMetafile::StaticClass(), wmf);
  auto emfPic = Load(TMetafile::StaticClass(), emf);
  auto bmpPic = Load(TBitmap::StaticClass(), bmp);
  auto gifPic = Load(TWICImage::StaticClass(), gif);
  auto* wmfMeta = static_cast<TMetafile*>(wmfPic.get());
  auto* emfMeta = static_cast<TMetafile*>(emfPic.get());
  // For metafiles \picw and \pich carry the size in hundredths of a millimetre, not in pixels as
  // for the other kinds, so the expected text is made from the loaded picture.
  const std::string wmfSize = "\\picw" + std::to_string(wmfMeta->GetMMWidth()) + "\\pich" +
                              std::to_string(wmfMeta->GetMMHeight()) + " ";
  const std::string emfSize = "\\picw" + std::to_string(emfMeta->GetMMWidth()) + "\\pich" +
                              std::to_string(emfMeta->GetMMHeight()) + " ";
  // The records after the WMF header: mapping mode 8, window origin 0, 0 and extent 450 x 600
  // (each last coordinate first), 14 words more in the header's count.
  std::string wmfRecords = wmf.substr(22);
  // Byte 6 is the low byte of the header's 32-bit file size in words. Only this byte is raised,
  // which is right as long as the fixture's value there is at most 241 and needs no carry.
  wmfRecords[6] = char(wmfRecords[6] + 14);
  // Offset 18 is the end of the WMF header, so the three records come before all others. Each
  // begins with its own size in words, 4 + 5 + 5 = 14, or 28 bytes. The length is passed
  // explicitly because the literal contains zeros. In the extent, c2 01 is 450, the height, and 58
  // 02 is 600, the width.
  wmfRecords.insert(18, std::string("\x04\0\0\0\x03\x01\x08\0"
                                    "\x05\0\0\0\x0b\x02\0\0\0\0"
                                    "\x05\0\0\0\x0c\x02\xc2\x01\x58\x02",
                                    28));
  const TRVRTFOptions defaults = RVDefaultRTFOptions;
  struct Case {
    const char* Name;
    // Borrowed from the unique_ptrs above, which must outlive the table.
    TGraphic* Graphic;
    TRVRTFOptions Options;
    std::string Whole;   // the whole group, when known
    // Used where the body comes from a conversion, so that only its opening is fixed: 89504e47 is
    // the PNG signature, 010009000003 the start of a WMF header, and 28000000 the 40-byte size of
    // a bitmap info header.
    std::string Prefix;  // else its start
  };
  // Goal sizes are in twips, 15 to a pixel at 96 dpi: the 16 x 8 JPEG gives 240 x 120.
  // \wbmwidthbytes is the row length rounded up to a multiple of 4: 5 pixels of 8 bits take 8
  // bytes, 3 pixels of 24 bits take 9 and become 12, and 16 such pixels take exactly 48.
  const Case cases[] = {
      {"jpeg", jpeg.get(), defaults, "{\\pict\\picwgoal240\\pichgoal120\\jpegblip\\picw16\\pich8 " + Hex(jpg) + "}", ""},
      {"png", pngPic.get(), defaults, "{\\pict\\picwgoal60\\pichgoal45\\pngblip\\picw4\\pich3 " + Hex(png) + "}", ""},
      // A placeable Windows metafile loses its 22-byte header; its records set the header's box
      // as their window first.
      {"wmf", wmfPic.get(), defaults, "{\\pict\\picwgoal600\\pichgoal450\\wmetafile8" + wmfSize + Hex(wmfRecords) + "}",
       ""},
      {"emf", emfPic.get(), {}, "{\\pict\\picwgoal600\\pichgoal450\\emfblip" + emfSize + Hex(emf) + "}", ""},
      // Converted to a Windows metafile: its records start with the WMF header.
      {"emf as wmf", emfPic.get(), defaults, "", "{\\pict\\picwgoal600\\pichgoal450\\wmetafile8" + emfSize + "010009000003"},
      // A bitmap's file bytes lose their 14-byte file header.
      {"bitmap", bmpPic.get(), defaults, "{\\pict\\picwgoal75\\pichgoal60\\dibitmap0\\wbmwidthbytes8\\picw5\\pich4 " +
       Hex(bmp.substr(14)) + "}", ""},
      {"bitmap as png", bmpPic.get(), {rvrtfPNGInsteadOfBitmap}, "", "{\\pict\\picwgoal75\\pichgoal60\\pngblip\\picw5\\pich4 89504e47"},
      // Pictures RTF has no blip for: drawn into a metafile, or a bitmap on request.
      {"gif", gifPic.get(), defaults, "", "{\\pict\\picwgoal45\\pichgoal30\\wmetafile1\\picw3\\pich2 010009000003"},
      {"gif emf", gifPic.get(), {rvrtfSaveEMFDefault}, "", "{\\pict\\picwgoal45\\pichgoal30\\emfblip\\picw"},
      {"gif bitmap", gifPic.get(), {rvrtfSaveBitmapDefault}, "",
       "{\\pict\\picwgoal45\\pichgoal30\\dibitmap0\\wbmwidthbytes12\\picw3\\pich2 28000000030000000200000001001800"},
      {"gif png", gifPic.get(), {rvrtfSaveBitmapDefault, rvrtfPNGInsteadOfBitmap}, "",
       "{\\pict\\picwgoal45\\pichgoal30\\pngblip\\picw3\\pich2 89504e47"},
      {"jpeg without its blip", jpeg.get(), {rvrtfSaveBitmapDefault}, "",
       "{\\pict\\picwgoal240\\pichgoal120\\dibitmap0\\wbmwidthbytes48\\picw16\\pich8 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rtf = Picture(c.Graphic, c.Options);
    // A case must fill Whole or Prefix, since an empty Prefix would match any text.
    if (!c.Whole.empty())
      EXPECT_EQ(rtf, c.Whole);
    else
      EXPECT_TRUE(StartsWith(rtf, c.Prefix)) << rtf.substr(0, 160);
    // For the cases with only a prefix, this is the one check on how the group ends.
    EXPECT_EQ(rtf.back(), '}');
  }
  // Nothing at all for no picture.
  EXPECT_EQ(Picture(nullptr, defaults), "");
}

TEST(RVRTFPicture, EmptyPicturesKeepAGroupOfGoalZero) {
  RVGraphicHandler();
  TBitmap bitmap;
  TMetafile wmf, emf;
  // The only difference between the two empty metafiles, so that both metafile kinds are tried.
  emf.SetEnhanced(true);
  TPngImage png;
  TJPEGImage jpeg;
  TWICImage wic;
  TRVStyle style;
  for (TGraphic* g : std::initializer_list<TGraphic*>{&bitmap, &wmf, &emf, &png, &jpeg, &wic})
    for (TRVRTFOptions options :
         {RVDefaultRTFOptions, TRVRTFOptions{}, TRVRTFOptions{rvrtfSaveBitmapDefault},
          TRVRTFOptions{rvrtfSaveBitmapDefault, rvrtfPNGInsteadOfBitmap}, TRVRTFOptions{rvrtfSaveEMFDefault},
          TRVRTFOptions{rvrtfPNGInsteadOfBitmap, rvrtfSavePicturesBinary}}) {
      // With or without an item size: the item's size replaces only a picture side above 0.
      for (Integer size : {0, 300}) {
        SCOPED_TRACE(UnicodeToUTF8(g->ClassName()) + " " + std::to_string(size));
        const std::string rtf = Picture(g, options, &style, size, size);
        // An item size of 300 must not turn a side of 0 into 300, while in
        // GoalSizeTagsAndBinaryData a width of 1000 does replace the picture's 60.
        EXPECT_TRUE(StartsWith(rtf, "{\\pict\\picwgoal0\\pichgoal0")) << rtf;
        EXPECT_EQ(rtf.back(), '}');
      }
    }
}

TEST(RVRTFPicture, GoalSizeTagsAndBinaryData) {
  RVGraphicHandler();
  const std::string png = PictureFixture("alpha.png");
  auto pic = Load(TPngImage::StaticClass(), png);
  TRVStyle style;
  // With the sheet in twips, item sizes go into the goal unconverted: a width of 1000 is written
  // as 1000, and the height of 0 leaves the picture's own 45.
  style.SetUnits(rvstuTwips);
  // The item's size replaces the picture's; RTF's limit scales both sides alike.
  EXPECT_TRUE(StartsWith(Picture(pic.get(), {rvrtfSavePngAsPng}, &style, 1000, 0), "{\\pict\\picwgoal1000\\pichgoal45\\png"));
  // The width is held to 31681 and the height follows in proportion: 20000 * 31681 / 40000 =
  // 15840.5, written as 15841.
  EXPECT_TRUE(StartsWith(Picture(pic.get(), {rvrtfSavePngAsPng}, &style, 40000, 20000),
                         "{\\pict\\picwgoal31681\\pichgoal15841\\png"));
  EXPECT_TRUE(StartsWith(Picture(pic.get(), {rvrtfSavePngAsPng}, &style, 0, 0, true),
                         "{\\pict\\picwgoal60\\pichgoal45\\bliptag7\\pngblip"));
  // Binary data stands raw after \bin, its byte count and one blank. The count tells a reader
  // where the data ends, as the bytes themselves may be braces. The first closing brace ends the
  // \bin group, the second the picture.
  EXPECT_EQ(Picture(pic.get(), {rvrtfSavePngAsPng, rvrtfSavePicturesBinary}),
            "{\\pict\\picwgoal60\\pichgoal45\\pngblip\\picw4\\pich3 {\\bin" + std::to_string(png.size()) + " " + png + "}}");
}

// The 3 is the tag number, written as \bliptag3 only when tag is true.
std::string ImageListImage(TCustomImageList* list, Integer index, TRVRTFOptions options, bool tag = false) {
  TMemoryStream ms;
  RVWriteRTFImageListImage(ms, list, index, 3, tag, options);
  return std::string(static_cast<const char*>(ms.Memory()), size_t(ms.GetSize()));
}

TEST(RVRTFPicture, ImageListImages) {
  RVGraphicHandler();
  TCustomImageList list;
  list.SetWidth(4);
  list.SetHeight(2);
  TBitmap image(4, 2);
  image.Canvas()->Brush()->SetColor(clRed);
  image.Canvas()->FillRect(TRect(0, 0, 4, 2));
  image.Canvas()->SetPixel(0, 0, clLime);
  // Only pixel (0, 0) has the mask colour. The expected bitmap below stores its rows bottom-up
  // with blue, green, red in each pixel, so this pixel is the ffffff that begins the second row,
  // and the red ones are 0000ff.
  list.AddMasked(&image, clLime);  // the top-left pixel is transparent
  EXPECT_EQ(ImageListImage(nullptr, 0, {}), "");
  // The list holds one image, so 1 is just past the end; like -1 and a null list it gives no text
  // at all.
  EXPECT_EQ(ImageListImage(&list, 1, {}), "");
  EXPECT_EQ(ImageListImage(&list, -1, {}), "");
  // As a bitmap: the transparent pixel on white.
  EXPECT_EQ(ImageListImage(&list, 0, {rvrtfSaveBitmapDefault}, true),
            "{\\pict\\bliptag3\\picwgoal60\\pichgoal30\\dibitmap0\\wbmwidthbytes12\\picw4\\pich2 "
            "280000000400000002000000010018000000000018000000c40e0000c40e00000000000000000000"
            "0000ff0000ff0000ff0000ff" "ffffff0000ff0000ff0000ff}");
  // As a PNG it keeps the transparency.
  const std::string png = ImageListImage(&list, 0, {rvrtfSaveBitmapDefault, rvrtfPNGInsteadOfBitmap});
  EXPECT_TRUE(StartsWith(png, "{\\pict\\pngblip\\picw4\\pich2 89504e47")) << png.substr(0, 80);
  // As an enhanced metafile: playing it draws the image without its transparent pixel.
  const std::string emf = ImageListImage(&list, 0, {rvrtfSaveEMFDefault});
  const std::string head = "{\\pict\\emfblip\\picw";
  // An ASSERT, because the decoding below makes sense only if the group has this start.
  ASSERT_TRUE(StartsWith(emf, head)) << emf.substr(0, 80);
  // The first blank ends the last control word, so the hexadecimal data begins right after it.
  const size_t data = emf.find(' ') + 1;
  std::string bytes;
  // Two digits make one byte; the bound of size() - 1 keeps the closing brace out of the data.
  for (size_t i = data; i + 1 < emf.size() - 1; i += 2) bytes += char(std::stoi(emf.substr(i, 2), nullptr, 16));
  TMetafile mf;
  TBytesStream in(bytes);
  mf.LoadFromStream(&in);
  TBitmap out(4, 2);
  // Blue occurs nowhere in the image, so a pixel left undrawn can be told from one filled with
  // white, as in the bitmap case.
  out.Canvas()->Brush()->SetColor(clBlue);
  out.Canvas()->FillRect(TRect(0, 0, 4, 2));
  out.Canvas()->Draw(0, 0, &mf);
  // The mask drops the high byte of the colour value, leaving only red, green and blue to compare.
  EXPECT_EQ(out.Canvas()->GetPixel(0, 0) & 0xFFFFFF, static_cast<TColor>(clBlue));
  EXPECT_EQ(out.Canvas()->GetPixel(3, 1) & 0xFFFFFF, static_cast<TColor>(clRed));
  // As a Windows metafile (the default), likewise.
  const std::string wmf = ImageListImage(&list, 0, {});
  ASSERT_TRUE(StartsWith(wmf, "{\\pict\\wmetafile1\\picw4\\pich2 010009000003")) << wmf.substr(0, 80);
  std::string records;
  for (size_t i = wmf.find(' ') + 1; i + 1 < wmf.size() - 1; i += 2)
    records += char(std::stoi(wmf.substr(i, 2), nullptr, 16));
  // The extents are in hundredths of a millimetre: at 96 dpi 4 pixels are 4 * 2540 / 96 = 105.8,
  // rounded to 106, and 2 pixels are 52.9, rounded to 53.
  METAFILEPICT mfp{MM_ANISOTROPIC, 106, 53, nullptr};
  TMetafile wmfPic;
  wmfPic.SetHandle(SetWinMetaFileBits(UINT(records.size()), reinterpret_cast<const BYTE*>(records.data()), nullptr, &mfp));
  // A failed conversion gives a null handle and so an empty picture; stopping here keeps that
  // apart from a wrong pixel.
  ASSERT_FALSE(wmfPic.GetEmpty());
  TBitmap out2(4, 2);
  out2.Canvas()->Brush()->SetColor(clBlue);
  out2.Canvas()->FillRect(TRect(0, 0, 4, 2));
  // Stretched to exactly 4 x 2 pixels, so the rounded millimetre size does not decide which pixels
  // are covered.
  out2.Canvas()->StretchDraw(TRect(0, 0, 4, 2), &wmfPic);
  EXPECT_EQ(out2.Canvas()->GetPixel(0, 0) & 0xFFFFFF, static_cast<TColor>(clBlue));
  EXPECT_EQ(out2.Canvas()->GetPixel(3, 1) & 0xFFFFFF, static_cast<TColor>(clRed));
}

}  // namespace
