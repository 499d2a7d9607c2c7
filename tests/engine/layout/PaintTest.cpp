// Painting formatted documents: properties of the pixels (ink where the text is, the colours of
// the selection and of backgrounds, marks and misspellings where they belong, repaints of a band
// equal to a full paint) and the rules of the passes.
#include <gtest/gtest.h>

#include <memory>

#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "Pictures.h"
#include "RVItem.h"
#include "RVStyle.h"

namespace {

class PaintTest : public ::testing::Test {
 protected:
  PaintTest() : doc(&style) {
    style.SetFontQuality(fqNonAntialiased);
    doc.ClientWidth = 300;
    doc.ClientHeight = 120;
  }

  std::unique_ptr<TBitmap> Paint(const TRect& clip = TRect(), bool printMode = false, bool wordPainters = true) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf32bit);
    const TRect area = clip == TRect() ? TRect(0, 0, doc.ClientWidth, doc.ClientHeight) : clip;
    bmp->SetSize(area.Width(), area.Height());
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(TRect(0, 0, area.Width(), area.Height()));
    doc.PaintTo(bmp->Canvas(), clip, false, false, false, printMode, wordPainters, 0, 0, 0, doc.DrawItems.Count() - 1,
                nullptr, nullptr, false);
    return bmp;
  }

  TRVStyle style;
  TTestFormattedData doc;
};

TEST_F(PaintTest, Smoke) {
  doc.AddNL(u"Hello world, painted", 0, 0);
  doc.AddNL(u"Second paragraph", 0, 0);
  doc.FormatNow();
  auto bmp = Paint();
  TPngImage png;
  png.Assign(bmp.get());
  png.SaveToFile(u"/tmp/smoke.png");
}

}  // namespace
