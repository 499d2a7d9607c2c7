// Playback of metafiles as other programs write them: mapping modes that turn the y axis up or
// put the picture at negative coordinates, Bezier curves and arcs in paths, gradients, text in
// its several record forms, region drawing and monochrome brushes; placeable WMFs whose window is
// their bounding box, with regions, pattern brushes and pies. Every metafile here is written from
// the record grammar, in the test (each record its type, its size and its fields) or by
// tests/data/pictures/make_fixtures.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "GdiText.h"
#include "Graphics.h"
#include "Metafile.h"
#include "PaintCompare.h"
#include "PictureFixtures.h"
#include "WinPictures.h"

namespace {

// Little-endian fields of a record.
struct TFields {
  std::string B;
  TFields& I(int32_t v) {
    for (int k = 0; k < 4; ++k) B.push_back(char((uint32_t(v) >> (8 * k)) & 0xFF));
    return *this;
  }
  TFields& Is(std::initializer_list<int32_t> v) {
    for (int32_t x : v) I(x);
    return *this;
  }
  TFields& H(int16_t v) {
    B.push_back(char(v & 0xFF));
    B.push_back(char((uint16_t(v) >> 8) & 0xFF));
    return *this;
  }
  TFields& F(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return I(int32_t(v));
  }
  TFields& Raw(const std::string& s) {
    B += s;
    return *this;
  }
};

// One EMF record: type, size (a whole number of 32-bit words), fields.
std::string Emr(uint32_t type, const TFields& f) {
  std::string body = f.B;
  body.resize((body.size() + 3) & ~size_t(3), '\0');
  TFields r;
  r.I(int32_t(type)).I(int32_t(8 + body.size()));
  return r.B + body;
}
std::string Emr(uint32_t type, std::initializer_list<int32_t> v) { return Emr(type, TFields().Is(v)); }

// A whole EMF: the 88-byte header (bounds, frame in hundredths of a millimetre, signature,
// version, size, record count, handle count, no description or palette, the reference device in
// pixels and millimetres), the records, the end record.
std::string Emf(const std::vector<std::string>& records, RECTL frame, SIZEL device = {960, 960},
                SIZEL mm = {254, 254}) {
  std::string body;
  for (const std::string& r : records) body += r;
  body += Emr(EMR_EOF, {0, 16, 20});
  TFields h;
  h.Is({EMR_HEADER, 88, 0, 0, 0, 0, frame.left, frame.top, frame.right, frame.bottom, int32_t(ENHMETA_SIGNATURE),
        0x10000, int32_t(88 + body.size()), int32_t(records.size() + 2)});
  h.H(8).H(0).Is({0, 0, 0, device.cx, device.cy, mm.cx, mm.cy});
  return h.B + body;
}

// A frame of w x h pixels of the 96-dpi reference device, in hundredths of a millimetre.
RECTL FrameOf(int l, int t, int w, int h) {
  auto mm = [](int px) { return LONG(std::lround(px * 2540.0 / 96)); };
  return RECTL{mm(l), mm(t), mm(l + w), mm(t + h)};
}

std::unique_ptr<TMetafile> LoadMetafile(const std::string& bytes) {
  auto m = std::make_unique<TMetafile>();
  TBytesStream s(bytes);
  m->LoadFromStream(&s);
  return m;
}

// The picture stretched over a white bitmap of w x h pixels.
void PlayInto(TBitmap& b, TMetafile& m, int w, int h) {
  b.SetSize(w, h);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(TRect(0, 0, w, h));
  b.Canvas()->StretchDraw(TRect(0, 0, w, h), &m);
}

uint32_t Rgb(TBitmap& b, int x, int y) {
  const TColor c = b.Canvas()->GetPixel(x, y);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}
bool Ink(TBitmap& b, int l, int t, int r, int bottom) {
  for (int y = t; y < bottom; ++y)
    for (int x = l; x < r; ++x)
      if (Rgb(b, x, y) != 0xFFFFFF) return true;
  return false;
}

constexpr int32_t kBlackBrush = int32_t(0x80000000u | BLACK_BRUSH), kNullPen = int32_t(0x80000000u | NULL_PEN);

TEST(MetafilePlayback, MappingModesPutThePictureOnItsFrame) {
  // A y-up picture of 660 x 413 pixels whose window runs 9360 units right and 7020 up: a black
  // triangle in its top-left quarter lands in the top-left quarter, in both scalable modes.
  for (int mode : {MM_ANISOTROPIC, MM_ISOTROPIC}) {
    SCOPED_TRACE(mode);
    auto m = LoadMetafile(Emf({Emr(EMR_SETMAPMODE, {mode}), Emr(EMR_SETWINDOWORGEX, {0, 7020}),
                          Emr(EMR_SETWINDOWEXTEX, {9360, -7020}), Emr(EMR_SETVIEWPORTORGEX, {0, 0}),
                          Emr(EMR_SETVIEWPORTEXTEX, {660, 413}), Emr(EMR_SELECTOBJECT, {kBlackBrush}),
                          Emr(EMR_SELECTOBJECT, {kNullPen}),
                          Emr(EMR_POLYGON, {0, 0, 0, 0, 3, 0, 7020, 4680, 7020, 0, 3510})},
                         FrameOf(0, 0, 660, 413)));
    TBitmap b;
    PlayInto(b, *m, 66, 41);
    EXPECT_EQ(Rgb(b, 3, 3), 0x000000u);
    EXPECT_EQ(Rgb(b, 12, 5), 0x000000u);
    EXPECT_EQ(Rgb(b, 5, 35), 0xFFFFFFu);   // bottom left
    EXPECT_EQ(Rgb(b, 60, 3), 0xFFFFFFu);   // top right
    EXPECT_EQ(Rgb(b, 50, 30), 0xFFFFFFu);  // bottom right
  }
  // The metric modes count up from the origin: a rectangle from 10 to 50 mm across and from 10
  // to 40 mm above the origin, in a frame from 50 mm above it down to it, fills the frame's
  // middle whatever the unit.
  struct Row {
    int Mode;
    double UnitsPerMm;
  } rows[] = {{MM_LOMETRIC, 10}, {MM_HIMETRIC, 100}, {MM_LOENGLISH, 100 / 25.4}, {MM_HIENGLISH, 1000 / 25.4},
              {MM_TWIPS, 1440 / 25.4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Mode);
    auto u = [&](double mm) { return int32_t(std::lround(mm * r.UnitsPerMm)); };
    auto m = LoadMetafile(Emf({Emr(EMR_SETMAPMODE, {r.Mode}), Emr(EMR_SELECTOBJECT, {kBlackBrush}),
                          Emr(EMR_SELECTOBJECT, {kNullPen}), Emr(EMR_RECTANGLE, {u(10), u(40), u(50), u(10)})},
                         RECTL{0, -5000, 6000, 0}));
    TBitmap b;
    PlayInto(b, *m, 60, 50);  // a pixel a millimetre
    EXPECT_EQ(Rgb(b, 12, 12), 0x000000u);
    EXPECT_EQ(Rgb(b, 47, 37), 0x000000u);
    EXPECT_EQ(Rgb(b, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(b, 55, 45), 0xFFFFFFu);
  }
}

TEST(MetafilePlayback, CurvesAndArcsDrawInPathsAndOutside) {
  // A circle of radius 10 around (20, 15) from four Bezier curves of a path, filled.
  const double k = 0.5523 * 10;
  auto quarter = [&](bool small, double x1, double y1, double x2, double y2, double x3, double y3) {
    const int32_t v[6] = {int32_t(std::lround(x1)), int32_t(std::lround(y1)), int32_t(std::lround(x2)),
                          int32_t(std::lround(y2)), int32_t(std::lround(x3)), int32_t(std::lround(y3))};
    TFields f;
    f.Is({0, 0, 0, 0, 3});
    for (int32_t x : v) small ? (void)f.H(int16_t(x)) : (void)f.I(x);
    return Emr(small ? EMR_POLYBEZIERTO16 : EMR_POLYBEZIERTO, f);
  };
  for (bool small : {false, true}) {
    SCOPED_TRACE(small);
    auto m = LoadMetafile(Emf({Emr(EMR_SELECTOBJECT, {kBlackBrush}), Emr(EMR_BEGINPATH, {}), Emr(EMR_MOVETOEX, {30, 15}),
                          quarter(small, 30, 15 + k, 20 + k, 25, 20, 25), quarter(small, 20 - k, 25, 10, 15 + k, 10, 15),
                          quarter(small, 10, 15 - k, 20 - k, 5, 20, 5), quarter(small, 20 + k, 5, 30, 15 - k, 30, 15),
                          Emr(EMR_CLOSEFIGURE, {}), Emr(EMR_ENDPATH, {}), Emr(EMR_FILLPATH, {0, 0, -1, -1})},
                         FrameOf(0, 0, 40, 30)));
    TBitmap b;
    PlayInto(b, *m, 40, 30);
    for (auto [x, y] : {std::pair{20, 15}, {28, 15}, {12, 15}, {20, 7}, {20, 23}, {25, 20}, {15, 10}})
      EXPECT_EQ(Rgb(b, x, y), 0x000000u) << x << "," << y;
    // Just outside the circle on the diagonals, and the corners.
    for (auto [x, y] : {std::pair{28, 23}, {11, 6}, {1, 1}, {38, 28}}) EXPECT_EQ(Rgb(b, x, y), 0xFFFFFFu) << x << "," << y;
  }
  // Outside a path: a curve from a point, an arc reached by a line, and a poly-draw of a line
  // and a curve; each inks where it runs and nowhere else.
  TFields curve;
  curve.Is({0, 0, 0, 0, 4}).H(2).H(2).H(12).H(2).H(12).H(8).H(2).H(8);
  TFields draw;
  draw.Is({0, 0, 0, 0, 5, 20, 22, 38, 22, 38, 28, 20, 28, 20, 22}).Raw(std::string("\x06\x02\x04\x04\x04", 5));
  // The arc: a quarter of the circle around (32, 8) from its left point down to its bottom.
  auto m = LoadMetafile(Emf({Emr(EMR_POLYBEZIER16, curve), Emr(EMR_MOVETOEX, {20, 8}),
                        Emr(EMR_ARCTO, {26, 2, 38, 14, 26, 8, 32, 14}), Emr(EMR_LINETO, {38, 20}),
                        Emr(EMR_POLYDRAW, draw)},
                       FrameOf(0, 0, 40, 30)));
  TBitmap b;
  PlayInto(b, *m, 40, 30);
  EXPECT_TRUE(Ink(b, 1, 1, 4, 4));      // the curve's start
  EXPECT_TRUE(Ink(b, 5, 4, 10, 7));     // its middle
  EXPECT_FALSE(Ink(b, 0, 10, 18, 30));  // below it
  EXPECT_TRUE(Ink(b, 21, 7, 25, 10));   // the line to the arc
  EXPECT_TRUE(Ink(b, 26, 9, 30, 14));   // the arc
  EXPECT_TRUE(Ink(b, 33, 15, 38, 20));  // the line from the arc's end
  EXPECT_FALSE(Ink(b, 31, 1, 39, 8));   // the rest of the circle
  EXPECT_TRUE(Ink(b, 22, 21, 36, 23));  // the poly-draw's line
  EXPECT_TRUE(Ink(b, 24, 24, 36, 28));  // and its curve
}

TEST(MetafilePlayback, GradientsShadeFromTheirCorners) {
  // Vertices: position, then red, green, blue and alpha in the high bytes of 16 bits.
  auto vertex = [](TFields& f, int x, int y, uint32_t rgb) {
    f.I(x).I(y).H(int16_t((rgb >> 16) << 8)).H(int16_t(((rgb >> 8) & 0xFF) << 8)).H(int16_t((rgb & 0xFF) << 8)).H(0);
  };
  struct Row {
    ULONG Mode;
    uint32_t TopLeft, TopRight, BottomLeft, BottomRight;
  } rows[] = {{GRADIENT_FILL_RECT_H, 0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF},
              {GRADIENT_FILL_RECT_V, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Mode);
    TFields f;
    f.Is({0, 0, 39, 29, 2, 1, int32_t(r.Mode)});
    vertex(f, 0, 0, 0xFF0000);
    vertex(f, 40, 30, 0x0000FF);
    f.Is({0, 1});
    auto m = LoadMetafile(Emf({Emr(EMR_GRADIENTFILL, f)}, FrameOf(0, 0, 40, 30)));
    TBitmap b;
    PlayInto(b, *m, 40, 30);
    EXPECT_EQ(Rgb(b, 0, 0), r.TopLeft);
    EXPECT_TRUE(Near(Rgb(b, 39, 0), r.TopRight, 10)) << std::hex << Rgb(b, 39, 0);
    EXPECT_TRUE(Near(Rgb(b, 0, 29), r.BottomLeft, 10)) << std::hex << Rgb(b, 0, 29);
    EXPECT_TRUE(Near(Rgb(b, 39, 29), r.BottomRight, 10)) << std::hex << Rgb(b, 39, 29);
    EXPECT_TRUE(Near(Rgb(b, 20, 15), 0x800080, 8)) << std::hex << Rgb(b, 20, 15);
  }
  // A triangle: each corner's colour near it, a mix inside, nothing outside.
  TFields f;
  f.Is({0, 0, 39, 29, 3, 1, int32_t(GRADIENT_FILL_TRIANGLE)});
  vertex(f, 0, 0, 0xFF0000);
  vertex(f, 40, 0, 0x00FF00);
  vertex(f, 0, 30, 0x0000FF);
  f.Is({0, 1, 2});
  auto m = LoadMetafile(Emf({Emr(EMR_GRADIENTFILL, f)}, FrameOf(0, 0, 40, 30)));
  TBitmap b;
  PlayInto(b, *m, 40, 30);
  EXPECT_TRUE(Near(Rgb(b, 0, 0), 0xFF0000, 16));
  EXPECT_TRUE(Near(Rgb(b, 38, 0), 0x00FF00, 16));
  EXPECT_TRUE(Near(Rgb(b, 0, 28), 0x0000FF, 16));
  // At (10.5, 7.5) the weights are 0.4875, 0.2625 and 0.25.
  EXPECT_TRUE(Near(Rgb(b, 10, 7), 0x7C4340, 3)) << std::hex << Rgb(b, 10, 7);
  EXPECT_EQ(Rgb(b, 35, 25), 0xFFFFFFu);
  // An index past the vertices draws nothing.
  TFields bad;
  bad.Is({0, 0, 39, 29, 2, 1, int32_t(GRADIENT_FILL_RECT_H)});
  vertex(bad, 0, 0, 0xFF0000);
  vertex(bad, 40, 30, 0x0000FF);
  bad.Is({0, 2});
  auto none = LoadMetafile(Emf({Emr(EMR_GRADIENTFILL, bad)}, FrameOf(0, 0, 40, 30)));
  PlayInto(b, *none, 40, 30);
  EXPECT_FALSE(Ink(b, 0, 0, 40, 30));
}

// Records of a font (Liberation Sans, 12 pixels) selected, a transparent background and navy
// text colour.
std::vector<std::string> TextSetup() {
  TFields font;
  font.Is({1, -12, 0, 0, 0, FW_NORMAL, 0, 0});
  std::string face(64, '\0');
  const char* name = "Liberation Sans";
  for (size_t k = 0; name[k]; ++k) face[k * 2] = name[k];
  font.Raw(face);
  font.B.resize(4 + 332, '\0');
  return {Emr(EMR_EXTCREATEFONTINDIRECTW, font), Emr(EMR_SELECTOBJECT, {1}), Emr(EMR_SETBKMODE, {TRANSPARENT}),
          Emr(EMR_SETTEXTCOLOR, {0x800000})};
}

// The same text drawn directly at (3, 4).
void DirectText(TBitmap& b, const std::u16string& text) {
  Paint(b, [&](TCanvas* c) {
    HDC dc = c->GetHandle();
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    const std::u16string face = u"Liberation Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0x800000);
    ExtTextOutW(dc, 3, 4, 0, nullptr, text.data(), UINT(text.size()), nullptr);
    SelectObject(dc, old);
    DeleteObject(font);
  });
}

TEST(MetafilePlayback, TextRecordsDrawTheirText) {
  // Every form of a text record, and text of the compatible mode on a y-up mapping (which
  // stays upright), draws what the same text drawn directly draws.
  auto ansi = [](const std::string& bytes) {
    TFields f;
    f.Is({0, 0, -1, -1, GM_COMPATIBLE, 0, 0, 3, 4, int32_t(bytes.size()), 76, 0, 0, 0, -1, -1, 0}).Raw(bytes);
    return Emr(EMR_EXTTEXTOUTA, f);
  };
  auto small = [](bool bytes, const std::u16string& text) {
    TFields f;
    f.Is({3, 4, int32_t(text.size()), int32_t(ETO_NO_RECT | (bytes ? ETO_SMALL_CHARS : 0)), GM_COMPATIBLE, 0, 0});
    for (char16_t c : text) bytes ? (void)f.B.push_back(char(c)) : (void)f.H(int16_t(c));
    return Emr(EMR_SMALLTEXTOUT, f);
  };
  auto wideUp = [](const std::u16string& text) {
    TFields f;
    f.Is({0, 0, -1, -1, GM_COMPATIBLE, 0, 0, 3, 26, int32_t(text.size()), 76, 0, 0, 0, -1, -1, 0});
    for (char16_t c : text) f.H(int16_t(c));
    return Emr(EMR_EXTTEXTOUTW, f);
  };
  const std::vector<std::string> yUp = {Emr(EMR_SETMAPMODE, {MM_ANISOTROPIC}), Emr(EMR_SETWINDOWORGEX, {0, 30}),
                                        Emr(EMR_SETWINDOWEXTEX, {40, -30}), Emr(EMR_SETVIEWPORTEXTEX, {40, 30})};
  struct Row {
    const char* Name;
    std::vector<std::string> Records;
    std::u16string Text;
  } rows[] = {
      {"ansi", {ansi("Hi \xE9t\xE9")}, u"Hi \u00E9t\u00E9"},
      {"small chars", {small(true, u"Hi \u00E9")}, u"Hi \u00E9"},
      {"small wide", {small(false, u"Hi \u0416")}, u"Hi \u0416"},
      {"y-up", {yUp[0], yUp[1], yUp[2], yUp[3], wideUp(u"Hg!")}, u"Hg!"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    std::vector<std::string> records = TextSetup();
    records.insert(records.end(), r.Records.begin(), r.Records.end());
    auto m = LoadMetafile(Emf(records, FrameOf(0, 0, 40, 30)));
    TBitmap played, direct;
    Paint(played, [&](TCanvas* c) { c->Draw(0, 0, m.get()); });
    DirectText(direct, r.Text);
    EXPECT_TRUE(Ink(played, 0, 0, 40, 30));
    EXPECT_TRUE(SamePixels(played, direct));
  }
}

// Region data: the 32-byte header (size, kind, count, bytes, bounds), then the rectangles.
std::string RegionData(std::initializer_list<RECT> rects) {
  TFields f;
  f.Is({32, 1, int32_t(rects.size()), int32_t(rects.size() * 16), 0, 0, 0, 0});
  for (const RECT& r : rects) f.Is({r.left, r.top, r.right, r.bottom});
  return f.B;
}

TEST(MetafilePlayback, RegionsAreFilledFramedInvertedAndPainted) {
  // Each record: bounds, the size of its region data, the brush (fill, frame), the frame's
  // width and height, then the data.
  const std::string two = RegionData({RECT{2, 2, 12, 8}, RECT{2, 8, 6, 14}});
  const std::string square = RegionData({RECT{20, 2, 30, 12}});
  const std::string low = RegionData({RECT{2, 18, 12, 28}}), lowRight = RegionData({RECT{20, 18, 30, 28}});
  auto sized = [](const std::string& data) { return int32_t(data.size()); };
  auto m = LoadMetafile(Emf({Emr(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, 0x0000FF, 0}),
                        Emr(EMR_CREATEBRUSHINDIRECT, {2, BS_SOLID, 0xFF0000, 0}),
                        Emr(EMR_FILLRGN, TFields().Is({0, 0, 0, 0, sized(two), 1}).Raw(two)),
                        Emr(EMR_FRAMERGN, TFields().Is({0, 0, 0, 0, sized(square), 2, 1, 1}).Raw(square)),
                        Emr(EMR_SELECTOBJECT, {1}), Emr(EMR_PAINTRGN, TFields().Is({0, 0, 0, 0, sized(low)}).Raw(low)),
                        Emr(EMR_INVERTRGN, TFields().Is({0, 0, 0, 0, sized(lowRight)}).Raw(lowRight)),
                        // Region data that claims more rectangles than it holds is passed over.
                        Emr(EMR_PAINTRGN, TFields().Is({0, 0, 0, 0, 48, 32, 1, 9, 144, 0, 0, 0, 0, 30, 0, 40, 30}))},
                       FrameOf(0, 0, 40, 30)));
  TBitmap b;
  PlayInto(b, *m, 40, 30);
  EXPECT_EQ(Rgb(b, 10, 4), 0xFF0000u);   // filled red, both rectangles
  EXPECT_EQ(Rgb(b, 3, 12), 0xFF0000u);
  EXPECT_EQ(Rgb(b, 9, 12), 0xFFFFFFu);   // outside them
  EXPECT_EQ(Rgb(b, 20, 5), 0x0000FFu);   // the frame's edge, blue
  EXPECT_EQ(Rgb(b, 29, 11), 0x0000FFu);
  EXPECT_EQ(Rgb(b, 25, 7), 0xFFFFFFu);   // inside the frame
  EXPECT_EQ(Rgb(b, 7, 23), 0xFF0000u);   // painted with the selected brush
  EXPECT_EQ(Rgb(b, 25, 23), 0x000000u);  // white inverted
  EXPECT_EQ(Rgb(b, 31, 23), 0xFFFFFFu);
  EXPECT_EQ(Rgb(b, 35, 5), 0xFFFFFFu);   // the bad region drew nothing
}

TEST(MetafilePlayback, MonochromeBrushesTakeTheTextAndBackgroundColours) {
  // An 8 x 8 one-bit pattern, left half 0 bits and right half 1 bits, with black and white in its
  // table; filling with it gives the text colour on the left, the background colour on the right.
  TFields dib;
  dib.Is({40, 8, 8}).H(1).H(1).Is({BI_RGB, 32, 0, 0, 2, 0, 0x000000, 0xFFFFFF});
  for (int y = 0; y < 8; ++y) dib.Is({0x0F});  // each row: 0000 1111, padded to 32 bits
  TFields brush;
  brush.Is({1, DIB_RGB_COLORS, 32, 48, 80, 32}).Raw(dib.B);
  auto m = LoadMetafile(Emf({Emr(EMR_CREATEMONOBRUSH, brush), Emr(EMR_SELECTOBJECT, {1}), Emr(EMR_SELECTOBJECT, {kNullPen}),
                        Emr(EMR_SETTEXTCOLOR, {0x0000FF}), Emr(EMR_SETBKCOLOR, {0x00FF00}),
                        Emr(EMR_RECTANGLE, {0, 0, 17, 17}), Emr(9999, {1, 2, 3}),  // a record nobody knows
                        Emr(EMR_SETTEXTCOLOR, {0xFF0000}), Emr(EMR_RECTANGLE, {24, 0, 41, 17})},
                       FrameOf(0, 0, 40, 30)));
  TBitmap b;
  PlayInto(b, *m, 40, 30);
  EXPECT_EQ(Rgb(b, 1, 1), 0xFF0000u);
  EXPECT_EQ(Rgb(b, 5, 1), 0x00FF00u);
  EXPECT_EQ(Rgb(b, 9, 9), 0xFF0000u);
  EXPECT_EQ(Rgb(b, 25, 1), 0x0000FFu);  // after the unknown record, with the text colour of then
  EXPECT_EQ(Rgb(b, 29, 1), 0x00FF00u);
}

TEST(MetafilePlayback, PlaceableChartDrawsWhereItIsPut) {
  // chart.wmf (make_fixtures.py): a 2 x 1.5 inch chart whose window is its bounding box, bars
  // under a clip region selected as an object, a hatched bar, a title and a legend swatch;
  // stretched to half its size at (10, 10).
  TMetafile m;
  TBytesStream s(PictureFixture("chart.wmf"));
  m.LoadFromStream(&s);
  EXPECT_EQ(m.GetWidth(), 192);
  EXPECT_EQ(m.GetHeight(), 144);
  TBitmap b;
  b.SetSize(120, 100);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(TRect(0, 0, 120, 100));
  b.Canvas()->StretchDraw(TRect(10, 10, 106, 82), &m);
  EXPECT_EQ(Rgb(b, 12, 78), 0xE0E0E0u);  // the background
  EXPECT_EQ(Rgb(b, 35, 55), 0x0000FFu);  // the bars
  EXPECT_EQ(Rgb(b, 55, 35), 0x0000FFu);
  EXPECT_EQ(Rgb(b, 45, 35), 0xE0E0E0u);  // between them
  EXPECT_EQ(Rgb(b, 98, 18), 0xFF0000u);  // the legend
  bool navy = false, white = false;       // the hatched bar
  for (int y = 48; y < 72; ++y)
    for (int x = 71; x < 79; ++x) {
      navy |= Rgb(b, x, y) == 0x000080u;
      white |= Rgb(b, x, y) == 0xFFFFFFu;
    }
  EXPECT_TRUE(navy && white);
  bool title = false;  // dark ink where the title goes
  for (int y = 13; y < 22; ++y)
    for (int x = 20; x < 45; ++x) title |= Near(Rgb(b, x, y), 0x000000, 0x50);
  EXPECT_TRUE(title);
  EXPECT_FALSE(Ink(b, 0, 0, 120, 10));  // nothing outside the rectangle
  EXPECT_FALSE(Ink(b, 106, 0, 120, 100));
  EXPECT_FALSE(Ink(b, 0, 82, 120, 100));
}

// A placeable WMF: the 22-byte header (key, handle, bounding box, units per inch, reserved,
// checksum), the 18-byte WMF header, then records of a size in words, a function and words.
std::string PlaceableWmf(RECT box, const std::vector<std::pair<uint16_t, std::vector<int16_t>>>& records) {
  TFields body;
  size_t largest = 3;
  for (const auto& [fn, words] : records) {
    body.I(int32_t(3 + words.size())).H(int16_t(fn));
    for (int16_t w : words) body.H(w);
    largest = std::max(largest, 3 + words.size());
  }
  body.I(3).H(0);
  TFields place;
  place.I(int32_t(0x9AC6CDD7)).H(0).H(int16_t(box.left)).H(int16_t(box.top)).H(int16_t(box.right)).H(int16_t(box.bottom));
  place.H(1440).I(0);
  uint16_t sum = 0;
  for (size_t k = 0; k < place.B.size(); k += 2) sum ^= uint16_t(uint8_t(place.B[k]) | (uint8_t(place.B[k + 1]) << 8));
  place.H(int16_t(sum));
  TFields header;
  header.H(1).H(9).H(0x300).I(int32_t((18 + body.B.size()) / 2)).H(1).I(int32_t(largest)).H(0);
  return place.B + header.B + body.B;
}

TEST(MetafilePlayback, PlaceableBoundingBoxIsTheWindowAndIsKept) {
  // No window records: the box from (1000, 1000), 600 x 450 units at 1440 an inch, is the window;
  // a green rectangle from (1100, 1100) to (1400, 1300) lands at a sixth of the way in.
  const std::string bytes = PlaceableWmf(RECT{1000, 1000, 1600, 1450},
                                         {{0x02FC, {0, int16_t(0xFF00), 0, 0}}, {0x012D, {0}},
                                          {0x041B, {1300, 1400, 1100, 1100}}});
  auto m = LoadMetafile(bytes);
  TBitmap b;
  PlayInto(b, *m, 40, 30);
  EXPECT_EQ(Rgb(b, 16, 13), 0x00FF00u);
  EXPECT_EQ(Rgb(b, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(Rgb(b, 30, 24), 0xFFFFFFu);
  // Written anew after a change, the box stays where the records are.
  m->SetMMWidth(m->GetMMWidth() + 1);
  m->SetMMWidth(m->GetMMWidth() - 1);
  TMemoryStream out;
  m->SaveToStream(&out);
  EXPECT_EQ(out.Bytes().substr(6, 4), bytes.substr(6, 4));
  TBitmap c;
  PlayInto(c, *LoadMetafile(out.Bytes()), 40, 30);
  EXPECT_TRUE(SamePixels(b, c));
}

// A WMF region object of one rectangle: its header (next, object type 6, count, size, one scan,
// the widest scan), its box, then the scan (count, top, bottom, left, right, count).
std::vector<int16_t> WmfRegion(int16_t l, int16_t t, int16_t r, int16_t b) {
  return {0, 6, 0, 0, 34, 1, 2, l, t, r, b, 2, t, b, l, r, 2};
}

TEST(MetafilePlayback, WindowsRegionBrushAndArcRecordsPlay) {
  // Window 40 x 30 units on 40 x 30 pixels: units are pixels. Regions filled with the region
  // first and with the brush first (players write both), framed, inverted and painted with a
  // one-bit brush; a pie; a region selected as the clip, then the clip taken away.
  auto bitmapBrush = [] {
    std::vector<int16_t> w = {0, 8, 8, 2, 0x0101, 0, 0};  // type, size, row bytes, planes and bits
    w.resize(w.size() + 9, 0);                             // reserved
    for (int y = 0; y < 8; ++y) w.push_back(0x00F0);      // 1111 0000: background, then text
    return w;
  };
  const std::string bytes = PlaceableWmf(
      RECT{0, 0, 600, 450},
      {{0x020C, {30, 40}},
       {0x02FC, {0, 0x00FF, 0, 0}},        // red: slot 0
       {0x06FF, WmfRegion(2, 2, 10, 8)},   // slot 1
       {0x0228, {1, 0}},                   // fill: region, brush
       {0x06FF, WmfRegion(12, 2, 20, 8)},  // slot 2
       {0x0228, {0, 2}},                   // fill: brush, region
       {0x02FC, {0, 0, 0x00FF, 0}},        // blue: slot 3
       {0x06FF, WmfRegion(22, 2, 32, 12)},  // slot 4
       {0x0429, {1, 1, 3, 4}},              // frame: height, width, brush, region
       {0x012A, {2}},                       // invert region 2
       {0x01F9, bitmapBrush()},             // slot 5
       {0x012D, {5}},
       {0x0209, {int16_t(0xFF00), 0}},      // text colour green
       {0x0201, {int16_t(0xFFFF), 0}},      // background colour yellow
       {0x06FF, WmfRegion(2, 14, 18, 22)},  // slot 6
       {0x012B, {6}},                       // paint
       {0x012D, {0}},
       {0x081A, {14, 30, 21, 38, 28, 38, 14, 22}},  // pie: end, start, box
       {0x012C, {1}},                                // clip to region 1
       {0x041B, {30, 10, 24, 0}},                    // clipped away
       {0x012C, {0}},                                // slot 0 holds no region: no clip
       {0x041B, {30, 40, 27, 30}}});
  auto m = LoadMetafile(bytes);
  TBitmap b;
  PlayInto(b, *m, 40, 30);
  EXPECT_EQ(Rgb(b, 5, 5), 0xFF0000u);    // filled
  EXPECT_EQ(Rgb(b, 15, 5), 0x00FFFFu);   // filled, then inverted
  EXPECT_EQ(Rgb(b, 22, 5), 0x0000FFu);   // the frame
  EXPECT_EQ(Rgb(b, 27, 7), 0xFFFFFFu);   // inside it
  EXPECT_EQ(Rgb(b, 3, 16), 0xFFFF00u);   // painted: 1 bits in the background colour
  EXPECT_EQ(Rgb(b, 5, 16), 0x00FF00u);   // 0 bits in the text colour
  EXPECT_EQ(Rgb(b, 34, 18), 0xFF0000u);  // the pie's quarter
  EXPECT_EQ(Rgb(b, 26, 25), 0xFFFFFFu);  // the rest of its circle
  EXPECT_EQ(Rgb(b, 5, 26), 0xFFFFFFu);   // outside the clip
  EXPECT_EQ(Rgb(b, 35, 28), 0xFF0000u);  // after the clip went
}

TEST(MetafilePlayback, FarOutCoordinatesAreSafe) {
  // Records of any coordinates draw what lies on the target (here nothing) and nothing else.
  constexpr int32_t kFar = 2000000000;
  TFields text;
  text.Is({0, 0, -1, -1, GM_COMPATIBLE, 0, 0, kFar, kFar, 2, 76, 0, 0, 0, -1, -1, 84}).H('H').H('i');
  text.Is({kFar, kFar});
  TFields curve;
  curve.Is({0, 0, 0, 0, 4, -kFar, -kFar, kFar, -kFar, kFar, kFar, -kFar, kFar});
  TFields gradient;
  gradient.Is({0, 0, 0, 0, 3, 1, int32_t(GRADIENT_FILL_TRIANGLE), -kFar, -kFar, 0, 0, kFar, -kFar, 0, 0, -kFar, kFar, 0, 0,
               0, 1, 2});
  TFields region;
  region.Is({0, 0, 0, 0, 48, 32, 1, 1, 16, 0, 0, 0, 0, -kFar, kFar, kFar, -kFar});
  TFields angle;
  angle.Is({kFar, -kFar, 100000000}).F(1e30f).F(-1e30f);
  auto m = LoadMetafile(Emf({Emr(EMR_SETTEXTALIGN, {TA_RIGHT | TA_BOTTOM | TA_UPDATECP}), Emr(EMR_EXTTEXTOUTW, text),
                        Emr(EMR_SETTEXTALIGN, {TA_CENTER}), Emr(EMR_EXTTEXTOUTW, text), Emr(EMR_POLYBEZIER, curve),
                        Emr(EMR_GRADIENTFILL, gradient), Emr(EMR_PAINTRGN, region), Emr(EMR_ANGLEARC, angle),
                        Emr(EMR_ARCTO, {-kFar, -kFar, kFar, kFar, kFar, 0, 0, kFar}),
                        Emr(EMR_PIE, {kFar, kFar, kFar, kFar, kFar, kFar, 0, 0}),
                        Emr(EMR_SCALEWINDOWEXTEX, {kFar, 1, kFar, 1}), Emr(EMR_RECTANGLE, {0, 0, 10, 10})},
                       FrameOf(0, 0, 40, 30)));
  TBitmap b;
  PlayInto(b, *m, 40, 30);
  EXPECT_TRUE(Ink(b, 0, 0, 40, 30));  // the shapes that reach the picture
}

}  // namespace
