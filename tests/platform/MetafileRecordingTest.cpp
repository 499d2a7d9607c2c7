// The recording device context: what is drawn on it comes back, played, as the same pixels as
// drawing directly; the header counts what the records hold; text stays text; the conversion to
// a Windows metafile plays the same, alpha and transparent blits as mask-and-paint pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Classes.h"
#include "EmfWriter.h"
#include "GdiText.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Metafile.h"
#include "PaintCompare.h"
#include "WinPictures.h"

namespace {

// A 3 x 2 picture of four colours.
void MakePicture(TBitmap& pic) {
  pic.SetPixelFormat(pf24bit);
  pic.SetSize(3, 2);
  const TColor colours[6] = {clRed, clLime, clBlue, clYellow, clFuchsia, clAqua};
  for (int k = 0; k < 6; ++k) pic.Canvas()->SetPixel(k % 3, k / 3, colours[k]);
}

HFONT SceneFont() {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  lf.lfQuality = NONANTIALIASED_QUALITY;
  const UnicodeString face = u"Liberation Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// A rectangle, a filled strip, a clipped line of text with character extra, and the picture
// stretched and copied: the calls a document makes.
void DrawScene(HDC dc, TBitmap& pic) {
  HBRUSH brush = CreateSolidBrush(0x00C0FF);
  HPEN pen = CreatePen(PS_SOLID, 1, 0x203040);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, 2, 2, 30, 20);
  RECT strip{1, 24, 15, 27};
  FillRect(dc, &strip, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  HFONT font = SceneFont();
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x000080);
  SetTextCharacterExtra(dc, 1);
  SaveDC(dc);
  IntersectClipRect(dc, 0, 0, 26, 30);
  ExtTextOutW(dc, 3, 4, 0, nullptr, u"Wax!", 4, nullptr);
  RestoreDC(dc, -1);
  SetTextCharacterExtra(dc, 0);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(font);
  DeleteObject(brush);
  DeleteObject(pen);
  StretchBlt(dc, 31, 21, 9, 6, pic.Canvas()->GetHandle(), 0, 0, 3, 2, SRCCOPY);
  BitBlt(dc, 33, 2, 3, 2, pic.Canvas()->GetHandle(), 0, 0, SRCCOPY);
}

struct TRecordList {
  std::vector<DWORD> Types;
  std::vector<std::string> Bytes;
};

int Collect(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, void* data) {
  auto* list = static_cast<TRecordList*>(data);
  list->Types.push_back(rec->iType);
  list->Bytes.emplace_back(reinterpret_cast<const char*>(rec), rec->nSize);
  return 1;
}

int32_t Field(const std::string& rec, size_t off) {
  int32_t v = 0;
  std::memcpy(&v, rec.data() + off, 4);
  return v;
}

TEST(MetafileRecording, RecordedScenePlaysAsDrawnDirectly) {
  TBitmap pic;
  MakePicture(pic);
  TMetafile mf;
  mf.SetWidth(40);
  mf.SetHeight(30);
  {
    TMetafileCanvas canvas(&mf, nullptr, u"ZVTranslator", u"scene");
    DrawScene(canvas.GetHandle(), pic);
  }
  ASSERT_FALSE(mf.GetEmpty());
  EXPECT_EQ(mf.GetWidth(), 40);
  EXPECT_EQ(mf.GetHeight(), 30);
  TBitmap played, direct;
  Paint(played, [&](TCanvas* c) { c->Draw(0, 0, &mf); });
  Paint(direct, [&](TCanvas* c) { DrawScene(c->GetHandle(), pic); });
  EXPECT_TRUE(SamePixels(played, direct));
  // The text came through, cut at the clip.
  int inked = 0, beyondClip = 0;
  for (int y = 4; y < 20; ++y)
    for (int x = 3; x < 31; ++x)
      if (played.Canvas()->GetPixel(x, y) == TColor(0x000080)) ++(x < 26 ? inked : beyondClip);
  EXPECT_GT(inked, 10);
  EXPECT_EQ(beyondClip, 0);
  // The picture's own pixels came through.
  EXPECT_EQ(played.Canvas()->GetPixel(33, 2), clRed);
  EXPECT_EQ(played.Canvas()->GetPixel(35, 3), clAqua);

  // Saved and read again, it is the same picture.
  TMemoryStream saved;
  mf.SaveToStream(&saved);
  saved.SetPosition(0);
  TMetafile again;
  again.LoadFromStream(&saved);
  TBitmap replayed;
  Paint(replayed, [&](TCanvas* c) { c->Draw(0, 0, &again); });
  EXPECT_TRUE(SamePixels(replayed, direct));
}

// Shapes, a path, a clip region, a pattern brush, a world transform and text with vertical
// advances.
void DrawShapes(HDC dc) {
  SetGraphicsMode(dc, GM_ADVANCED);
  const XFORM shift{1, 0, 0, 1, 2, 1};
  SetWorldTransform(dc, &shift);
  HBRUSH green = CreateSolidBrush(0x00A000);
  HGDIOBJ oldBrush = SelectObject(dc, green);
  Ellipse(dc, 0, 0, 12, 9);
  const POINT tri[3] = {{14, 0}, {24, 8}, {14, 8}};
  Polygon(dc, tri, 3);
  const POINT zig[4] = {{26, 0}, {30, 6}, {33, 0}, {36, 6}};
  Polyline(dc, zig, 4);
  Pie(dc, 0, 10, 10, 20, 10, 15, 5, 10);
  BeginPath(dc);
  MoveToEx(dc, 12, 12, nullptr);
  LineTo(dc, 20, 12);
  LineTo(dc, 16, 19);
  CloseFigure(dc);
  EndPath(dc);
  FillPath(dc);
  HBITMAP stripes = CreateBitmap(8, 8, 1, 32, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBmp = SelectObject(mem, stripes);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(mem, x, y, (x + y) % 4 < 2 ? 0x0000FF : 0xFFFF00);
  SelectObject(mem, oldBmp);
  DeleteDC(mem);
  HBRUSH pattern = CreatePatternBrush(stripes);
  DeleteObject(stripes);
  HRGN round = CreateEllipticRgn(22, 10, 36, 24);
  ExtSelectClipRgn(dc, round, RGN_COPY);
  DeleteObject(round);
  RECT all{20, 8, 38, 26};
  FillRect(dc, &all, pattern);
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, oldBrush);
  DeleteObject(pattern);
  DeleteObject(green);
  SetBkColor(dc, 0xE0E0E0);
  const int pairs[6] = {5, 1, 5, 1, 5, 1};
  RECT back{0, 21, 16, 28};
  ExtTextOutW(dc, 1, 21, ETO_PDY | ETO_OPAQUE, &back, u"iii", 3, pairs);
  // Vertical advances asked for without advances; an opaque rectangle of no text.
  ExtTextOutW(dc, -30, 20, ETO_PDY, nullptr, u"ab", 2, nullptr);
  RECT patch{36, 10, 39, 13};
  ExtTextOutW(dc, 36, 10, ETO_OPAQUE, &patch, nullptr, 0, nullptr);
  // Blended with its own alpha (premultiplied red at half), and copied but for its red pixels.
  const uint8_t half[16] = {0, 0, 128, 128, 0, 0, 128, 128, 0, 0, 128, 128, 0, 0, 128, 128};
  const uint8_t keyed[8] = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
  HBITMAP blend = CreateBitmap(2, 2, 1, 32, half), key = CreateBitmap(2, 1, 1, 32, keyed);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ was = SelectObject(src, blend);
  AlphaBlend(dc, 26, 0, 6, 4, src, 0, 0, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  SelectObject(src, key);
  TransparentBlt(dc, 30, 24, 6, 3, src, 0, 0, 2, 1, 0x0000FF);
  SelectObject(src, was);
  DeleteDC(src);
  DeleteObject(blend);
  DeleteObject(key);
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
}

// What draw draws, recorded into a 40 x 30 metafile and played, and drawn directly.
void PlayedAndDirect(const std::function<void(HDC)>& draw, TBitmap& played, TBitmap& direct) {
  TMetafile mf;
  mf.SetWidth(40);
  mf.SetHeight(30);
  {
    TMetafileCanvas canvas(&mf, nullptr);
    draw(canvas.GetHandle());
  }
  Paint(played, [&](TCanvas* c) { c->Draw(0, 0, &mf); });
  Paint(direct, [&](TCanvas* c) {
    const int level = SaveDC(c->GetHandle());
    draw(c->GetHandle());
    RestoreDC(c->GetHandle(), level);
  });
}

TEST(MetafileRecording, ShapesPathsClipsAndPatternsPlayAsDrawnDirectly) {
  TBitmap played, direct;
  PlayedAndDirect(DrawShapes, played, direct);
  EXPECT_TRUE(SamePixels(played, direct));
  EXPECT_EQ(played.Canvas()->GetPixel(8, 5), TColor(0x00A000));  // inside the ellipse, shifted
  EXPECT_EQ(played.Canvas()->GetPixel(17, 14), TColor(0x00A000));  // the filled path
  EXPECT_EQ(played.Canvas()->GetPixel(28, 17), TColor(0x0000FF));  // the pattern, in the clip
  EXPECT_EQ(played.Canvas()->GetPixel(22, 10), clWhite);            // ... and outside it
  const TColor half = played.Canvas()->GetPixel(29, 2);  // half red on white
  EXPECT_EQ(GetRValue(half), 255);
  EXPECT_NEAR(GetGValue(half), 127, 1);
  EXPECT_EQ(played.Canvas()->GetPixel(33, 25), clWhite);  // the transparent half
  EXPECT_EQ(played.Canvas()->GetPixel(36, 25), clBlue);
}

// Curves, an arc reached by a line, a gradient, region drawing and a one-bit pattern brush.
void DrawCurvesAndRegions(HDC dc) {
  const POINT curve[4] = {{2, 2}, {14, 2}, {14, 10}, {2, 10}};
  PolyBezier(dc, curve, 4);
  MoveToEx(dc, 16, 2, nullptr);
  const POINT on[3] = {{20, 12}, {24, 2}, {28, 8}};
  PolyBezierTo(dc, on, 3);
  ArcTo(dc, 28, 2, 38, 12, 38, 7, 33, 12);
  // A palette DIB (2 x 2, 8 bits: red, green / blue, black), stretched.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[4];
  } info{{40, 2, 2, 1, 8, BI_RGB, 8, 0, 0, 4, 0}, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}}};
  const uint8_t indexes[8] = {2, 3, 0, 0, 0, 1, 0, 0};  // bottom row first
  StretchDIBits(dc, 10, 22, 8, 6, 0, 0, 2, 2, indexes, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                SRCCOPY);
  TRIVERTEX v[2] = {{0, 14, 0xFF00, 0, 0, 0}, {20, 20, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT r{0, 1};
  GradientFill(dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H);
  HRGN rgn = CreateRectRgn(22, 14, 30, 22);
  HRGN more = CreateRectRgn(22, 22, 26, 28);
  CombineRgn(rgn, rgn, more, RGN_OR);
  HBRUSH blue = CreateSolidBrush(0xFF0000);
  FrameRgn(dc, rgn, blue, 1, 1);
  OffsetRgn(rgn, 9, 0);
  InvertRgn(dc, rgn);
  const uint8_t checks[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, checks);
  HBRUSH pattern = CreatePatternBrush(mono);
  DeleteObject(mono);
  HGDIOBJ old = SelectObject(dc, pattern);
  SetTextColor(dc, 0x0000FF);
  SetBkColor(dc, 0x00FF00);
  OffsetRgn(rgn, -31, 0);
  PaintRgn(dc, rgn);
  SelectObject(dc, old);
  DeleteObject(pattern);
  DeleteObject(blue);
  DeleteObject(more);
  DeleteObject(rgn);
}

TEST(MetafileRecording, CurvesGradientsRegionsAndMonochromeBrushesPlayAsDrawnDirectly) {
  TBitmap played, direct;
  PlayedAndDirect(DrawCurvesAndRegions, played, direct);
  EXPECT_TRUE(SamePixels(played, direct));
  const TColor shade = played.Canvas()->GetPixel(9, 16);  // the gradient, 9/20 of the way to blue
  EXPECT_NEAR(GetRValue(shade), 140, 1);
  EXPECT_NEAR(GetBValue(shade), 115, 1);
  EXPECT_EQ(played.Canvas()->GetPixel(22, 16), TColor(0xFF0000));  // the blue frame
  EXPECT_EQ(played.Canvas()->GetPixel(33, 16), clBlack);           // white inverted
  EXPECT_EQ(played.Canvas()->GetPixel(11, 23), clRed);             // the palette DIB
  EXPECT_EQ(played.Canvas()->GetPixel(16, 27), clBlack);
  // The checked brush in the text (red) and background (green) colours.
  EXPECT_EQ(played.Canvas()->GetPixel(0, 15), TColor(0x0000FF));
  EXPECT_EQ(played.Canvas()->GetPixel(1, 15), TColor(0x00FF00));
}

TEST(MetafileRecording, AMetafileDrawnIntoARecordingPlaysInside) {
  TBitmap pic;
  MakePicture(pic);
  TMetafile inner, outer;
  inner.SetWidth(40);
  inner.SetHeight(30);
  {
    TMetafileCanvas canvas(&inner, nullptr);
    DrawScene(canvas.GetHandle(), pic);
  }
  auto drawOuter = [&](TCanvas* c) {
    c->StretchDraw(TRect(4, 3, 24, 18), &inner);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(TRect(1, 1, 39, 29));
  };
  outer.SetWidth(40);
  outer.SetHeight(30);
  {
    TMetafileCanvas canvas(&outer, nullptr);
    drawOuter(&canvas);
  }
  TBitmap played, direct;
  Paint(played, [&](TCanvas* c) { c->Draw(0, 0, &outer); });
  Paint(direct, drawOuter);
  EXPECT_TRUE(SamePixels(played, direct));
  EXPECT_EQ(played.Canvas()->GetPixel(1, 15), clBlack);
}

TEST(MetafileRecording, HeaderCountsTheRecordsAndTextStaysText) {
  TBitmap pic;
  MakePicture(pic);
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"me\0pic\0");
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetObjectType(dc), OBJ_ENHMETADC);
  // The context answers for its reference device, the screen.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  const int resX = GetDeviceCaps(dc, HORZRES), resY = GetDeviceCaps(dc, VERTRES);
  const int mmX = GetDeviceCaps(dc, HORZSIZE), mmY = GetDeviceCaps(dc, VERTSIZE);
  DrawScene(dc, pic);
  SIZE ext{};
  HDC screen = GetDC(nullptr);
  HFONT font = SceneFont();
  HGDIOBJ old = SelectObject(screen, font);
  SetTextCharacterExtra(screen, 1);
  GetTextExtentPoint32W(screen, u"Wax!", 4, &ext);
  SelectObject(screen, old);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  ASSERT_NE(mf, nullptr);
  EXPECT_EQ(GetObjectType(dc), 0u);  // the context is gone
  EXPECT_EQ(CloseEnhMetaFile(dc), nullptr);

  ENHMETAHEADER h{};
  ASSERT_GT(GetEnhMetaFileHeader(mf, sizeof(h), &h), 0u);
  TRecordList list;
  EnumEnhMetaFile(nullptr, mf, Collect, &list, nullptr);
  EXPECT_EQ(h.nRecords, list.Types.size());
  EXPECT_EQ(h.nBytes, GetEnhMetaFileBits(mf, 0, nullptr));
  EXPECT_EQ(list.Types.front(), EMR_HEADER);
  EXPECT_EQ(list.Types.back(), EMR_EOF);
  EXPECT_EQ(h.szlDevice.cx, resX);
  EXPECT_EQ(h.szlDevice.cy, resY);
  EXPECT_EQ(h.szlMillimeters.cx, mmX);
  EXPECT_EQ(h.szlMillimeters.cy, mmY);
  EXPECT_EQ(h.nDescription, 8u);  // "me", "pic" and three nulls
  // Drawn: (2, 2) to the picture's right edge at 39 and the strip's bottom at 26, inclusive.
  EXPECT_EQ(h.rclBounds.left, 1);
  EXPECT_EQ(h.rclBounds.top, 2);
  EXPECT_EQ(h.rclBounds.right, 39);
  EXPECT_EQ(h.rclBounds.bottom, 26);
  // Without a frame of ours, the frame is the bounds in hundredths of a millimetre.
  EXPECT_EQ(h.rclFrame.left, MulDiv(1, mmX * 100, resX));
  EXPECT_EQ(h.rclFrame.right, 40 * mmX * 100 / resX);
  // The table holds every object the records create at once: brush, pen and font are selected
  // together (and the fill's stock brush needs none).
  uint32_t highest = 0;
  for (size_t k = 0; k < list.Types.size(); ++k)
    if (list.Types[k] == EMR_CREATEPEN || list.Types[k] == EMR_CREATEBRUSHINDIRECT ||
        list.Types[k] == EMR_EXTCREATEFONTINDIRECTW)
      highest = std::max<uint32_t>(highest, uint32_t(Field(list.Bytes[k], 8)));
  EXPECT_EQ(highest, 3u);
  EXPECT_EQ(h.nHandles, 4u);
  // The text record holds the text and the advances, the character extra taken in.
  auto text = std::find(list.Types.begin(), list.Types.end(), EMR_EXTTEXTOUTW);
  ASSERT_NE(text, list.Types.end());
  const std::string& rec = list.Bytes[size_t(text - list.Types.begin())];
  ASSERT_EQ(Field(rec, 44), 4);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rec.data() + Field(rec, 48)), 4), u"Wax!");
  const int32_t offDx = Field(rec, 72);
  ASSERT_GT(offDx, 0);
  int32_t sum = 0;
  for (int k = 0; k < 4; ++k) sum += Field(rec, size_t(offDx) + size_t(k) * 4);
  EXPECT_EQ(sum, ext.cx);
  // Objects deleted while recording are deleted in the picture too.
  EXPECT_EQ(std::count(list.Types.begin(), list.Types.end(), EMR_DELETEOBJECT), 3);
  DeleteEnhMetaFile(mf);

  // Nothing drawn: bounds (0, 0, -1, -1); a file name is refused.
  HDC empty = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  HENHMETAFILE none = CloseEnhMetaFile(empty);
  ASSERT_GT(GetEnhMetaFileHeader(none, sizeof(h), &h), 0u);
  EXPECT_EQ(h.rclBounds.right, -1);
  EXPECT_EQ(h.nRecords, 2u);
  DeleteEnhMetaFile(none);
  EXPECT_EQ(CreateEnhMetaFileW(nullptr, u"x.emf", nullptr, nullptr), nullptr);
}

// The recording as a Windows metafile, saved and read again.
std::unique_ptr<TMetafile> AsWindowsMetafile(TMetafile& mf) {
  TMetafile asWmf;
  asWmf.Assign(&mf);
  asWmf.SetEnhanced(false);
  TMemoryStream saved;
  asWmf.SaveToStream(&saved);
  saved.SetPosition(0);
  auto back = std::make_unique<TMetafile>();
  back->LoadFromStream(&saved);
  return back;
}

TEST(MetafileRecording, WindowsMetafileOfARecordingPlaysTheSame) {
  TBitmap pic;
  MakePicture(pic);
  TMetafile mf;
  mf.SetWidth(40);
  mf.SetHeight(30);
  {
    TMetafileCanvas canvas(&mf, nullptr);
    DrawScene(canvas.GetHandle(), pic);
  }
  std::unique_ptr<TMetafile> back = AsWindowsMetafile(mf);
  EXPECT_FALSE(back->GetEnhanced());
  TBitmap a, b;
  Paint(a, [&](TCanvas* c) { c->Draw(0, 0, &mf); });
  Paint(b, [&](TCanvas* c) { c->Draw(0, 0, back.get()); });
  EXPECT_TRUE(SamePixels(a, b));
}

uint32_t RgbAt(TBitmap& b, int x, int y) {
  const TColor c = b.Canvas()->GetPixel(x, y);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TEST(MetafileRecording, AlphaAndTransparentBlitsKeepTheirOpaquePixelsInAWindowsMetafile) {
  constexpr uint32_t kBack = 0x40C080;  // the background rectangle, as 0xRRGGBB
  // 3 x 2 premultiplied pixels, top row first: red, clear, blue at half; clear, lime, red at a
  // quarter.
  const uint8_t pixels[24] = {0, 0, 255, 255, 0, 0, 0, 0, 128, 0, 0, 128, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 64, 64};
  HBITMAP alpha = CreateBitmap(3, 2, 1, 32, pixels);
  const uint8_t plain[8] = {255, 0, 0, 0, 0, 0, 255, 0};  // blue, red
  HBITMAP opaque = CreateBitmap(2, 1, 1, 32, plain);
  // An image list image with a masked left column, and a bitmap with lime for transparent.
  TCustomImageList list;
  list.SetWidth(4);
  list.SetHeight(4);
  TBitmap strip;
  strip.SetPixelFormat(pf24bit);
  strip.SetSize(4, 4);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(TRect(0, 0, 4, 4));
  strip.Canvas()->Brush()->SetColor(clLime);
  strip.Canvas()->FillRect(TRect(0, 0, 1, 4));
  ASSERT_EQ(list.AddMasked(&strip, clLime), 0);
  TBitmap keyed;
  keyed.SetPixelFormat(pf24bit);
  keyed.SetSize(3, 2);
  const TColor keyedColours[6] = {clLime, clBlue, clLime, clYellow, clLime, clNavy};
  for (int k = 0; k < 6; ++k) keyed.Canvas()->SetPixel(k % 3, k / 3, keyedColours[k]);
  keyed.SetTransparentColor(clLime);
  keyed.SetTransparent(true);

  TMetafile mf;
  mf.SetWidth(40);
  mf.SetHeight(30);
  {
    TMetafileCanvas canvas(&mf, nullptr);
    canvas.Brush()->SetColor(TColor(0x80C040));
    canvas.FillRect(TRect(2, 2, 38, 28));
    HDC dc = canvas.GetHandle();
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ was = SelectObject(src, alpha);
    AlphaBlend(dc, 4, 4, 6, 4, src, 0, 0, 3, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    // Without per-pixel alpha the constant decides: faint draws nothing, strong all.
    SelectObject(src, opaque);
    AlphaBlend(dc, 4, 14, 2, 1, src, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 100, 0});
    AlphaBlend(dc, 4, 16, 2, 1, src, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 200, 0});
    SelectObject(src, was);
    DeleteDC(src);
    list.Draw(&canvas, 14, 4, 0, dsTransparent, itImage);
    canvas.Draw(22, 4, &keyed);
  }
  DeleteObject(alpha);
  DeleteObject(opaque);
  std::unique_ptr<TMetafile> wmf = AsWindowsMetafile(mf);
  ASSERT_FALSE(wmf->GetEnhanced());
  TBitmap a, b;
  Paint(a, [&](TCanvas* c) { c->Draw(0, 0, &mf); });
  Paint(b, [&](TCanvas* c) { c->Draw(0, 0, wmf.get()); });
  // Partly transparent pixels become opaque (in their full colour) or clear; all others match.
  auto partial = [](int x, int y) {
    return (x >= 8 && x < 10 && y >= 4 && y < 8) || (x >= 4 && x < 6 && y >= 14 && y < 17);
  };
  int differing = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (!partial(x, y) && RgbAt(a, x, y) != RgbAt(b, x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  struct {
    int X, Y;
    uint32_t Emf, Wmf;  // 0 where the EMF blends
  } const cases[] = {
      {4, 4, 0xFF0000, 0xFF0000},    // opaque red
      {6, 5, kBack, kBack},          // clear
      {6, 6, 0x00FF00, 0x00FF00},    // opaque lime
      {9, 5, 0, 0x0000FF},           // blue at half: opaque, its colour in full
      {9, 7, 0, kBack},              // red at a quarter: clear
      {4, 14, 0, kBack},             // constant alpha 100
      {5, 16, 0, 0xFF0000},          // constant alpha 200
      {14, 5, kBack, kBack},         // the image list's masked column
      {16, 6, 0xFF0000, 0xFF0000},
      {22, 4, kBack, kBack},         // lime is transparent
      {23, 4, 0x0000FF, 0x0000FF},
      {24, 5, 0x000080, 0x000080},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    if (c.Emf) {
      EXPECT_EQ(RgbAt(a, c.X, c.Y), c.Emf);
    }
    EXPECT_EQ(RgbAt(b, c.X, c.Y), c.Wmf);
  }
}

// One blit record in a 96 x 96 picture at 96 dpi, converted to a Windows metafile and that
// played onto white; false when a conversion fails.
bool PlayConverted(uint32_t type, const std::string& params, TBitmap& out) {
  TEmfWriter w;
  w.Record(type, params);
  TEmfHeaderInfo info;
  info.Bounds = {0, 0, 95, 95};
  info.Frame = {0, 0, 2540, 2540};
  info.Device = {960, 960};
  info.Millimetres = {254, 254};
  const std::string emf = w.Finish(info);
  HENHMETAFILE h = SetEnhMetaFileBits(UINT(emf.size()), reinterpret_cast<const BYTE*>(emf.data()));
  if (!h) return false;
  const UINT n = GetWinMetaFileBits(h, 0, nullptr, MM_ANISOTROPIC, nullptr);
  std::string wmf(n, '\0');
  const bool got = n && GetWinMetaFileBits(h, n, reinterpret_cast<BYTE*>(wmf.data()), MM_ANISOTROPIC, nullptr) == n;
  DeleteEnhMetaFile(h);
  if (!got) return false;
  const METAFILEPICT mfp{MM_ANISOTROPIC, 2540, 2540, nullptr};
  HENHMETAFILE back = SetWinMetaFileBits(n, reinterpret_cast<const BYTE*>(wmf.data()), nullptr, &mfp);
  if (!back) return false;
  out.SetPixelFormat(pf24bit);
  out.SetSize(96, 96);
  out.Canvas()->Brush()->SetColor(clWhite);
  out.Canvas()->FillRect(TRect(0, 0, 96, 96));
  const RECT all{0, 0, 96, 96};
  PlayEnhMetaFile(out.Canvas()->GetHandle(), back, &all);
  DeleteEnhMetaFile(back);
  return true;
}

// The parameters of a blit record as the recorder lays it out (offsets below count from the
// record's start): destination at 24, blend function or transparent colour at 40, source
// corner at 44, DIB header offset and size at 84, bits at 92, source size at 100, the DIB at 108.
std::string BlitParams(int x, int y, int w, int h, uint32_t v, int sx, int sy, int sw, int sh, const std::string& bmi,
                       const std::string& bits) {
  std::string s;
  for (int32_t k : {x, y, x + w - 1, y + h - 1, x, y, w, h}) AppendLE32(s, uint32_t(k));
  AppendLE32(s, v);
  AppendLE32(s, uint32_t(sx));
  AppendLE32(s, uint32_t(sy));
  const float unit[6] = {1, 0, 0, 1, 0, 0};
  s.append(reinterpret_cast<const char*>(unit), sizeof unit);
  for (uint32_t k : {0xFFFFFFu, uint32_t(DIB_RGB_COLORS), 108u, uint32_t(bmi.size()), uint32_t(108 + bmi.size()),
                     uint32_t(bits.size()), uint32_t(sw), uint32_t(sh)})
    AppendLE32(s, k);
  return s + bmi + bits;
}

std::string DibHeader(int w, int h, int bpp, uint32_t colours) {
  std::string s;
  for (uint32_t k : {40u, uint32_t(w), uint32_t(h)}) AppendLE32(s, k);
  AppendLE16(s, 1);
  AppendLE16(s, uint16_t(bpp));
  for (uint32_t k : {uint32_t(BI_RGB), 0u, 0u, 0u, colours, 0u}) AppendLE32(s, k);
  return s;
}

void PutAt(std::string& params, size_t recordOffset, uint32_t v) {
  const size_t at = recordOffset - 8;
  for (int k = 0; k < 4; ++k) params[at + size_t(k)] = char(v >> (8 * k));
}

TEST(MetafileRecording, HandMadeBlitRecordsConvertSafely) {
  // 2 x 3 premultiplied pixels, bottom-up: rows from the top red red / blue clear / clear lime.
  const std::string bits("\0\0\0\0\0\xFF\0\xFF" "\xFF\0\0\xFF\0\0\0\0" "\0\0\xFF\xFF\0\0\xFF\xFF", 24);
  const uint32_t blend = AC_SRC_OVER | 255u << 16 | uint32_t(AC_SRC_ALPHA) << 24;
  // The source rectangle is the lower two rows: it counts from the top.
  const std::string alpha = BlitParams(4, 4, 2, 2, blend, 0, 1, 2, 2, DibHeader(2, 3, 32, 0), bits);
  TBitmap out;
  ASSERT_TRUE(PlayConverted(EMR_ALPHABLEND, alpha, out));
  EXPECT_EQ(RgbAt(out, 4, 4), 0x0000FFu);
  EXPECT_EQ(RgbAt(out, 5, 4), 0xFFFFFFu);
  EXPECT_EQ(RgbAt(out, 4, 5), 0xFFFFFFu);
  EXPECT_EQ(RgbAt(out, 5, 5), 0x00FF00u);
  // Palette sources for a transparent colour: 8 bits (red, lime, blue; lime is transparent)
  // and 1 bit (black, white; white is transparent), both a row of 3 then a second row.
  const std::string palette8("\0\0\xFF\0\0\xFF\0\0\xFF\0\0\0", 12), rows8("\1\1\0\0\0\1\2\0", 8);
  const std::string palette1("\0\0\0\0\xFF\xFF\xFF\0", 8), rows1("\xA0\0\0\0\x40\0\0\0", 8);
  struct {
    int Bpp;
    std::string Palette, Rows;
    uint32_t Key, Top[3];
  } const palettes[] = {
      {8, palette8, rows8, 0x00FF00, {0xFF0000, 0xFFFFFF, 0x0000FF}},
      {1, palette1, rows1, 0xFFFFFF, {0, 0xFFFFFF, 0}},
  };
  for (const auto& p : palettes) {
    SCOPED_TRACE(p.Bpp);
    TBitmap played;
    ASSERT_TRUE(PlayConverted(EMR_TRANSPARENTBLT, BlitParams(10, 10, 3, 2, p.Key, 0, 0, 3, 2,
                                                             DibHeader(3, 2, p.Bpp, 0) + p.Palette, p.Rows),
                              played));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(RgbAt(played, 10 + x, 10), p.Top[x]) << x;
  }

  // Damaged records: each converts to a picture that draws nothing of it.
  struct {
    const char* What;
    size_t Offset;
    uint32_t Value;
  } const damaged[] = {
      {"header beyond the record", 84, 0xFFFFFFF0u},
      {"header size beyond the record", 88, 0xFFFFFFF0u},
      {"bits beyond the record", 92, 0xFFFFFFF0u},
      {"bits size beyond the record", 96, 0x7FFFFFFFu},
      {"huge width", 108 + 4, 0x7FFFFFFFu},
      {"huge height", 108 + 8, 0x7FFFFFFFu},
      {"most negative height", 108 + 8, 0x80000000u},
      {"16 bits", 108 + 12, 0x00100001u},
      {"compressed", 108 + 16, BI_RLE8},
      {"header smaller than its fields", 108, 12},
      {"source wider than the picture", 100, 3},
      {"source past the bottom", 48, 2},
      {"source before the left", 44, 0xFFFFFFFFu},
      {"huge source", 104, 0x7FFFFFFFu},
      {"mirrored destination", 32, 0xFFFFFFFEu},
      {"another blend operation", 40, blend | 1},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.What);
    std::string params = alpha;
    PutAt(params, d.Offset, d.Value);
    TBitmap played;
    ASSERT_TRUE(PlayConverted(EMR_ALPHABLEND, params, played));
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) ASSERT_EQ(RgbAt(played, x, y), 0xFFFFFFu) << x << "," << y;
  }
  // Records cut short: before the DIB fields end, and inside the bits.
  for (size_t keep : {size_t(100 - 8), alpha.size() - 4}) {
    TBitmap played;
    ASSERT_TRUE(PlayConverted(EMR_ALPHABLEND, alpha.substr(0, keep), played));
    EXPECT_EQ(RgbAt(played, 4, 4), 0xFFFFFFu);
  }
}

}  // namespace
