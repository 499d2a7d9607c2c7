// Glyphs blended straight into an image, against Qt's painter drawing the same glyphs at the same
// places under the same clip: the pixels must be the same, to the bit.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegion>

#include <string>
#include <vector>

#include "FontEngine.h"
#include "GuiApplication.h"
#include "qt/GlyphBlit.h"

namespace {

QRawFont PainterFont(TFontFace* face, int ppem) {
  return QRawFont(QString::fromStdString(face->FileName()), ppem, QFont::PreferNoHinting);
}

// A background that is nowhere one colour, so that every blended pixel shows what it was blended on.
QImage Background(int w, int h, QImage::Format format) {
  QImage image(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, ((x + y) * 3) & 255));
  return image;
}

struct TLine {
  std::vector<uint32_t> Glyphs;
  std::vector<QPoint> Origins;
};

// A line of text from X on baseline Y, the glyphs side by side at their rounded advances.
TLine LineOf(TFontFace* face, int ppem, const char16_t* text, int x, int y) {
  TLine line;
  for (const char16_t* c = text; *c; ++c) {
    const uint32_t g = face->GlyphOf(*c);
    line.Glyphs.push_back(g);
    line.Origins.emplace_back(x, y);
    x += (face->DesignAdvance(g) * ppem + face->UnitsPerEm() / 2) / face->UnitsPerEm();
  }
  return line;
}

std::string FirstDifference(const QImage& a, const QImage& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return "at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.pixel(x, y)) +
               " against the painter's " + std::to_string(b.pixel(x, y));
  return "";
}

TEST(GlyphBlitTest, BlendsThePaintersPixelsWithinTheClip) {
  RVEnsureGuiApplication();
  int compared = 0;
  for (const char16_t* family : {u"Liberation Serif", u"Liberation Sans", u"DejaVu Sans", u"Liberation Mono"}) {
    TFontFace* face = RVMatchFontFace(family, FW_NORMAL, false);
    ASSERT_NE(face, nullptr);
    if (face->Index() != 0) continue;  // the painter's font below is the file's first face
    for (int ppem : {8, 11, 16, 24, 37, 63}) {
      for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(QString::fromStdU16String(face->FamilyName).toStdString() + " at " + std::to_string(ppem) +
                     (format == QImage::Format_RGB32 ? " on RGB" : " on premultiplied ARGB"));
        const int w = 11 * ppem, h = 3 * ppem;
        // Lines that run off every edge of the image: left and right, above and below.
        std::vector<TLine> lines = {
            LineOf(face, ppem, u"The quick brown fox, jumps: 0123 Wg@&", -ppem / 3, ppem / 2),
            LineOf(face, ppem, u"Mjy{}|fi\u00E9\u00C5gq", 2, 3 * ppem - ppem / 8),
        };
        // A clip of two rectangles that cut glyphs in the middle, one of them reaching out of the image.
        const std::vector<QRect> clipRects = {QRect(0, 0, w / 2 + 3, h), QRect(w / 2 + 9, h / 3, w, h)};
        std::vector<QRect> clip;
        for (const QRect& r : clipRects) clip.push_back(r & QRect(0, 0, w, h));
        for (QRgb ink : {qRgb(0, 0, 0), qRgb(30, 96, 170), qRgb(255, 255, 255)}) {
          QImage mine = Background(w, h, format);
          QImage theirs = mine.copy();
          for (const TLine& line : lines)
            ASSERT_TRUE(RVBlendGlyphs(face, ppem, [&] { return PainterFont(face, ppem); }, mine, clip.data(),
                                      int(clip.size()), line.Glyphs.data(), line.Origins.data(),
                                      int(line.Glyphs.size()), ink));
          {
            QPainter p(&theirs);
            QRegion region;
            for (const QRect& r : clipRects) region += r;
            p.setClipRegion(region);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setPen(QColor(ink));
            for (const TLine& line : lines) {
              QGlyphRun run;
              run.setRawFont(PainterFont(face, ppem));
              QList<quint32> glyphs(line.Glyphs.begin(), line.Glyphs.end());
              QList<QPointF> at;
              for (const QPoint& o : line.Origins) at.push_back(QPointF(o));
              run.setGlyphIndexes(glyphs);
              run.setPositions(at);
              p.drawGlyphRun(QPointF(0, 0), run);
            }
          }
          EXPECT_EQ(FirstDifference(mine, theirs), "");
          EXPECT_NE(mine, Background(w, h, format));  // something was drawn
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 0);
}

TEST(GlyphBlitTest, LeavesToThePainterWhatItCannotMatch) {
  RVEnsureGuiApplication();
  TFontFace* face = RVMatchFontFace(u"Liberation Sans", FW_NORMAL, false);
  ASSERT_NE(face, nullptr);
  const uint32_t glyph = face->GlyphOf(u'A');
  const QPoint origin(4, 20);
  const QRect all(0, 0, 40, 40);
  auto blend = [&](QImage& image, int ppem, QRgb ink) {
    return RVBlendGlyphs(face, ppem, [&] { return PainterFont(face, ppem); }, image, &all, 1, &glyph, &origin, 1, ink);
  };
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QImage before = image.copy();
  // Sizes the painter fills as outlines; a colour that is not opaque.
  EXPECT_FALSE(blend(image, 200, qRgb(0, 0, 0)));
  EXPECT_FALSE(blend(image, 16, qRgba(0, 0, 0, 128)));
  // Pixels shared with another image, which writing into them would change too.
  const QImage shared = image;
  EXPECT_FALSE(blend(image, 16, qRgb(0, 0, 0)));
  EXPECT_EQ(shared, before);
  // Images of other pixel formats.
  QImage straight(40, 40, QImage::Format_ARGB32);
  straight.fill(Qt::white);
  EXPECT_FALSE(blend(straight, 16, qRgb(0, 0, 0)));
  // A face whose painter's font is some other face: checked once and left to the painter.
  TFontFace* other = RVMatchFontFace(u"Liberation Serif", FW_NORMAL, false);
  ASSERT_NE(other, nullptr);
  QImage fresh(40, 40, QImage::Format_RGB32);
  fresh.fill(Qt::white);
  EXPECT_FALSE(RVBlendGlyphs(face, 17, [&] { return PainterFont(other, 17); }, fresh, &all, 1, &glyph, &origin, 1,
                             qRgb(0, 0, 0)));
  EXPECT_EQ(fresh, before);
}

}  // namespace
