// Canvas, pens, brushes, fonts and bitmaps over the device-context layer; the PDF back-end.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>

#include "Classes.h"
#include "DCInternal.h"
#include "Graphics.h"

namespace {

TEST(Colors, SystemColoursResolveThroughTheTable) {
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
  EXPECT_EQ(ColorToRGB(clWindowText), 0u);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clNone), 0u);
}

TEST(Font, SizeAndHeightFollowThePixelsPerInch) {
  TFont f;
  f.SetSize(12);
  EXPECT_EQ(f.GetHeight(), -16);
  f.SetPixelsPerInch(9600);
  EXPECT_EQ(f.GetSize(), 12);
  EXPECT_EQ(f.GetHeight(), -1600);
  f.SetStyle({fsBold, fsItalic});
  f.SetName(u"Liberation Serif");
  LOGFONTW lf = f.GetLogFont();
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(UnicodeString(lf.lfFaceName), u"Liberation Serif");
  HFONT h = f.GetHandle();
  EXPECT_EQ(GetObjectType(h), OBJ_FONT);
  // Taking over a handle reads its properties back.
  TFont g;
  LOGFONTW other = lf;
  other.lfHeight = -20;
  other.lfWeight = FW_NORMAL;
  g.SetHandle(CreateFontIndirectW(&other));
  EXPECT_EQ(g.GetHeight(), -20);
  EXPECT_FALSE(g.GetStyle().Contains(fsBold));
  EXPECT_TRUE(g.GetStyle().Contains(fsItalic));
  EXPECT_EQ(g.GetName(), u"Liberation Serif");
}

TEST(Canvas, CanvasWithoutAContextRefusesToDraw) {
  TCanvas c;
  EXPECT_THROW(c.Rectangle(0, 0, 1, 1), EInvalidOperation);
}

TEST(Bitmap, CanvasDrawsAndScanLinesSeeIt) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(20, 10);
  EXPECT_EQ(b.BytesPerScanLine() >= 60, true);
  b.Canvas()->Brush()->SetColor(clRed);
  b.Canvas()->FillRect(Rect(0, 0, 20, 10));
  b.Canvas()->Pen()->SetColor(clBlue);
  b.Canvas()->MoveTo(0, 5);
  b.Canvas()->LineTo(20, 5);
  auto* row = static_cast<uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[0], 0);    // B
  EXPECT_EQ(row[2], 255);  // R
  row = static_cast<uint8_t*>(b.ScanLine(5));
  EXPECT_EQ(row[3 * 7 + 0], 255);
  EXPECT_EQ(row[3 * 7 + 2], 0);
  // Writing through a scan line shows on the canvas.
  row[0] = 0;
  row[1] = 255;
  row[2] = 0;
  EXPECT_EQ(b.Canvas()->GetPixel(0, 5), clLime);
  EXPECT_THROW(b.ScanLine(10), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, ThirtyTwoBitScanLinesAndPixelFormatChange) {
  TBitmap b(4, 2);
  b.Canvas()->Brush()->SetColor(TColor(RGB(10, 20, 30)));
  b.Canvas()->FillRect(Rect(0, 0, 4, 2));
  b.SetPixelFormat(pf32bit);
  auto* px = static_cast<uint8_t*>(b.ScanLine(1));
  EXPECT_EQ(px[0], 30);
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 10);
  b.SetPixelFormat(pf24bit);
  px = static_cast<uint8_t*>(b.ScanLine(1));
  EXPECT_EQ(px[3], 30);
  EXPECT_EQ(px[5], 10);
  // Resizing keeps what was there; new areas are white.
  b.SetSize(8, 8);
  EXPECT_EQ(b.Canvas()->GetPixel(1, 1), TColor(RGB(10, 20, 30)));
  EXPECT_EQ(b.Canvas()->GetPixel(7, 7), clWhite);
  EXPECT_EQ(b.GetWidth(), 8);
}

TEST(Bitmap, BmpRoundTripAndBadInput) {
  for (TPixelFormat pf : {pf24bit, pf32bit, pfDevice}) {
    TBitmap b;
    b.SetPixelFormat(pf);
    b.SetSize(5, 3);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(Rect(0, 0, 5, 3));
    b.Canvas()->SetPixel(4, 2, clRed);
    b.Canvas()->SetPixel(0, 0, clBlue);
    TMemoryStream s;
    b.SaveToStream(&s);
    s.SetPosition(0);
    TBitmap c;
    c.LoadFromStream(&s);
    EXPECT_EQ(c.GetWidth(), 5);
    EXPECT_EQ(c.GetHeight(), 3);
    EXPECT_EQ(c.Canvas()->GetPixel(4, 2), clRed) << pf;
    EXPECT_EQ(c.Canvas()->GetPixel(0, 0), clBlue) << pf;
    EXPECT_EQ(c.Canvas()->GetPixel(2, 1), clWhite) << pf;
  }
  // Truncated and forged headers are refused without reading past the data.
  TBitmap b(3, 3);
  TMemoryStream s;
  b.SaveToStream(&s);
  s.SetPosition(0);
  std::string bytes = s.ReadAll();
  std::string cut = bytes.substr(0, 60);
  TMemoryStream t;
  t.WriteString(cut);
  t.SetPosition(0);
  TBitmap c;
  EXPECT_THROW(c.LoadFromStream(&t), Exception);
  std::string forged = bytes;
  forged[18] = '\xFF';
  forged[19] = '\xFF';  // width 65535 with three rows of data
  TMemoryStream u;
  u.WriteString(forged);
  u.SetPosition(0);
  EXPECT_THROW(c.LoadFromStream(&u), Exception);
}

// An empty bitmap is saved as a header without pixels and reads back empty, replacing what the
// reader held before.
TEST(Bitmap, EmptyBitmapRoundTrips) {
  for (TPixelFormat pf : {pf24bit, pf32bit, pfDevice}) {
    TBitmap empty;
    empty.SetPixelFormat(pf);
    TMemoryStream s;
    empty.SaveToStream(&s);
    s.SetPosition(0);
    TBitmap c(3, 3);
    ASSERT_NO_THROW(c.LoadFromStream(&s)) << pf;
    EXPECT_TRUE(c.GetEmpty()) << pf;
    EXPECT_EQ(s.Position(), s.Size()) << pf;
  }
}

// The bytes of 32-bit bitmaps stand as they are: a file with bit fields (as many programs write
// them, with an alpha mask) keeps its alpha in the same byte form as one without; a file whose
// alpha bytes are all zero (the common form) keeps its colours; changing the pixel format keeps
// the colour bytes whatever the alpha bytes hold.
TEST(Bitmap, ThirtyTwoBitBytesStandAsTheyAre) {
  for (uint8_t alpha : {uint8_t(0), uint8_t(0x40)}) {
    TBitmap c;
    c.SetPixelFormat(pf32bit);
    c.SetSize(1, 1);
    auto* px = static_cast<uint8_t*>(c.ScanLine(0));
    px[0] = 0x10, px[1] = 0x20, px[2] = 0x30, px[3] = alpha;
    c.SetPixelFormat(pf24bit);
    const auto* row = static_cast<const uint8_t*>(c.ScanLine(0));
    EXPECT_EQ(row[0], 0x10) << int(alpha);
    EXPECT_EQ(row[1], 0x20) << int(alpha);
    EXPECT_EQ(row[2], 0x30) << int(alpha);
  }

  auto le = [](std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  };
  for (uint32_t hdr : {108u, 40u})
  for (uint8_t alpha : {uint8_t(0x80), uint8_t(0)}) {
    SCOPED_TRACE(testing::Message() << "header " << hdr << " alpha " << int(alpha));
    std::string f = "BM";
    const uint32_t pixels = 2 * 1 * 4;
    le(f, 14 + hdr + pixels, 4);
    le(f, 0, 4);
    le(f, 14 + hdr, 4);
    le(f, hdr, 4);
    le(f, 2, 4);  // width
    le(f, 1, 4);  // height
    le(f, 1, 2);
    le(f, 32, 2);
    le(f, hdr > 40 ? 3 : 0, 4);  // bit fields, or none
    le(f, pixels, 4);
    le(f, 3780, 4);
    le(f, 3780, 4);
    le(f, 0, 4);
    le(f, 0, 4);
    if (hdr > 40) {
      le(f, 0x00FF0000, 4);  // red
      le(f, 0x0000FF00, 4);  // green
      le(f, 0x000000FF, 4);  // blue
      le(f, 0xFF000000, 4);  // alpha
      f.append(size_t(hdr - 56), '\0');  // colour space and end points
    }
    f += std::string{char(0x10), char(0x20), char(0x30), char(alpha), char(0x40), char(0x50), char(0x60), char(alpha)};
    TMemoryStream m;
    m.WriteString(f);
    m.SetPosition(0);
    TBitmap b;
    b.LoadFromStream(&m);
    ASSERT_EQ(b.GetWidth(), 2);
    if (alpha) {
      EXPECT_EQ(b.GetPixelFormat(), pf32bit);
      const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
      EXPECT_EQ(row[0], 0x10);
      EXPECT_EQ(row[2], 0x30);
      EXPECT_EQ(row[3], 0x80);
      EXPECT_EQ(row[6], 0x60);
    } else {
      EXPECT_EQ(b.GetPixelFormat(), pfDevice);
      EXPECT_EQ(b.Canvas()->GetPixel(1, 0), TColor(RGB(0x60, 0x50, 0x40)));
    }
  }
}

// Damaged files: every mutation either loads or raises, never reads outside the data.
TEST(Bitmap, MutatedBmpFilesLoadOrRaise) {
  std::vector<std::string> seeds;
  for (TPixelFormat pf : {pf24bit, pf32bit}) {
    TBitmap b;
    b.SetPixelFormat(pf);
    b.SetSize(7, 5);
    TMemoryStream s;
    b.SaveToStream(&s);
    s.SetPosition(0);
    seeds.push_back(s.ReadAll());
  }
  uint32_t rnd = 12345;
  auto next = [&] { return rnd = rnd * 1103515245u + 12345u; };
  int loaded = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string data = seeds[i % seeds.size()];
    int edits = 1 + next() % 4;
    for (int k = 0; k < edits; ++k) {
      size_t at = next() % data.size();
      // Headers get most of the damage: sizes, offsets, bit counts, compression.
      if (next() % 3 != 0) at = next() % std::min<size_t>(data.size(), 54);
      data[at] = static_cast<char>(next() >> 8);
    }
    if (next() % 5 == 0) data.resize(next() % data.size());
    TMemoryStream m;
    m.WriteString(data);
    m.SetPosition(0);
    TBitmap c;
    try {
      c.LoadFromStream(&m);
      ++loaded;
      EXPECT_LE(int64_t(c.GetWidth()) * c.GetHeight(), int64_t(1) << 28);
    } catch (const Exception&) {
    }
  }
  EXPECT_GT(loaded, 0);
}

TEST(Bitmap, DrawOntoAnotherCanvasTransparentAndStretched) {
  TBitmap src(2, 2);
  src.Canvas()->Brush()->SetColor(clWhite);
  src.Canvas()->FillRect(Rect(0, 0, 2, 2));
  src.Canvas()->SetPixel(0, 0, clRed);
  TBitmap dst(10, 10);
  dst.Canvas()->Brush()->SetColor(clBlack);
  dst.Canvas()->FillRect(Rect(0, 0, 10, 10));
  dst.Canvas()->StretchDraw(Rect(0, 0, 4, 4), &src);
  EXPECT_EQ(dst.Canvas()->GetPixel(1, 1), clRed);
  EXPECT_EQ(dst.Canvas()->GetPixel(3, 3), clWhite);
  // Transparent: the bottom-left colour (white) is left out.
  src.SetTransparent(true);
  dst.Canvas()->Draw(6, 6, &src);
  EXPECT_EQ(dst.Canvas()->GetPixel(6, 6), clRed);
  EXPECT_EQ(dst.Canvas()->GetPixel(7, 7), clBlack);
  // Assign copies the pixels.
  TBitmap copy;
  copy.Assign(&src);
  EXPECT_EQ(copy.Canvas()->GetPixel(0, 0), clRed);
  src.Canvas()->SetPixel(0, 0, clBlue);
  EXPECT_EQ(copy.Canvas()->GetPixel(0, 0), clRed);
}

TEST(Canvas, XorOnThirtyTwoBitBitmapsKeepsAlpha) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(4, 1);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 4, 1));
  b.Canvas()->Pen()->SetMode(pmXor);
  b.Canvas()->Pen()->SetColor(clRed);
  b.Canvas()->MoveTo(0, 0);
  b.Canvas()->LineTo(4, 0);
  auto* px = static_cast<uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(px[0], 255);  // B
  EXPECT_EQ(px[2], 0);    // R
  EXPECT_EQ(px[3], 255);  // A
}

TEST(Canvas, PenModeXorAndLocking) {
  TBitmap b(10, 10);
  TCanvas* c = b.Canvas();
  c->Lock();
  EXPECT_EQ(c->LockCount(), 1);
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 10, 10));
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->MoveTo(0, 0);
  c->LineTo(5, 0);
  EXPECT_EQ(c->GetPixel(2, 0), clBlack);
  c->MoveTo(0, 0);
  c->LineTo(5, 0);
  EXPECT_EQ(c->GetPixel(2, 0), clWhite);
  c->Unlock();
  EXPECT_EQ(c->LockCount(), 0);
  EXPECT_EQ(c->GetPenPos(), Point(5, 0));
}

// PDF pages at 96 dpi without margins, rendered back with pdftoppm.
class PdfBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "test";
      static char* argv[] = {name, nullptr};
      new QGuiApplication(argc, argv);
    }
    ASSERT_TRUE(dir.isValid());
  }
  static void Configure(QPdfWriter& writer) {
    writer.setResolution(96);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  }
  void Render(const QString& file, int dpi, QImage& img) {
    QProcess p;
    p.start("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", file, dir.filePath("out")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    img = QImage(dir.filePath("out.png"));
    ASSERT_FALSE(img.isNull());
  }
  QTemporaryDir dir;
};

// The same drawing on a PDF page gives a page that a renderer accepts and inks.
TEST_F(PdfBackend, DrawingMakesAValidPage) {
  QString file = dir.filePath("page.pdf");
  {
    QPdfWriter writer(file);
    Configure(writer);
    HDC dc = CreatePdfDC(&writer);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), 700);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 10, 10, 200, 100);
    HPEN dash = CreatePen(PS_DASH, 0, RGB(255, 0, 0));
    SelectObject(dc, dash);
    MoveToEx(dc, 10, 150, nullptr);
    LineTo(dc, 300, 150);
    Ellipse(dc, 300, 10, 400, 100);
    SetROP2(dc, R2_XORPEN);  // no bitwise operations on paper: drawn plainly
    LineTo(dc, 300, 300);
    RECT fr{20, 200, 120, 260};
    DrawFocusRect(dc, &fr);
    PatBlt(dc, 500, 700, 200, 200, DSTINVERT);  // nothing to invert on paper: stays white
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(dc, 400, 400, 8, 8, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(dash);
    DeleteDC(dc);
  }
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
  QImage img;
  ASSERT_NO_FATAL_FAILURE(Render(file, 24, img));
  // The filled rectangle (10..200 x 10..100 at 96 dpi) is dark at 24 dpi around (25, 13).
  EXPECT_LT(qGray(img.pixel(25, 13)), 64);
  EXPECT_GT(qGray(img.pixel(150, 200)), 200);
}

// A page context on which nothing was drawn still leaves its (blank) page behind; its clip box is
// the page.
TEST_F(PdfBackend, NothingDrawnIsABlankPage) {
  QString file = dir.filePath("blank.pdf");
  {
    QPdfWriter writer(file);
    Configure(writer);
    HDC dc = CreatePdfDC(&writer);
    ASSERT_NE(dc, nullptr);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)}));
    DeleteDC(dc);
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
  f.close();
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
  QImage img;
  ASSERT_NO_FATAL_FAILURE(Render(file, 12, img));
  EXPECT_GT(qGray(img.pixel(img.width() / 2, img.height() / 2)), 200);
}

}  // namespace

// Files store colours as numbers, so the system colours must have the platform's own values.
TEST(Colours, SystemColoursAreHighByteFFPlusTheirIndex) {
  EXPECT_EQ(clWindowText, -16777208);  // 0xFF000008
  EXPECT_EQ(static_cast<uint32_t>(clWindow), 0xFF000005u);
  EXPECT_EQ(static_cast<uint32_t>(clHighlight), 0xFF00000Du);
  EXPECT_EQ(ColorToRGB(clWindow), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
}
