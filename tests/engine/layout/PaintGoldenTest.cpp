// Painted documents compared pixel for pixel with reference pictures (tests/data/paint), at 96 and
// at 192 pixels per inch, with antialiasing off: styles and backgrounds, a selection across items
// with special characters shown, a right-to-left line with a picture, tab leaders and a list.
// The references are written anew, after a change that is meant, with RV_UPDATE_PAINT_REFERENCES=1
// (look at them before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "Pictures.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleValues.h"
#include "SysUtils.h"

namespace {

// A root that keeps the markers of its lists and reads its resolution from its properties.
class TGoldenDoc : public TTestFormattedData {
 public:
  // The base is constructed before Props exists, so the resolution and the pointer to the
  // properties are set here in the body. RootProps points into this object, so it must not outlive
  // it.
  TGoldenDoc(TRVStyle* style, Integer ppi) : TTestFormattedData(style), Props(nullptr) {
    Props.DocumentPixelsPerInch = ppi;
    RootProps = &Props;
    Flags.Include(rvflRoot);
  }
  // Clear runs here, while the object is still a TGoldenDoc, so items that go can still reach the
  // properties and the overridden marker methods. In the base destructor both would be gone.
  ~TGoldenDoc() override {
    Clear();
    RootProps = nullptr;  // the properties go before the base clears again
  }
  // Returns null while there is no list and AllowCreate is false. The list stays owned by this
  // object, so callers must not delete it.
  TRVMarkerList* GetMarkers(bool AllowCreate) override {
    if (!Markers && AllowCreate) Markers = std::make_unique<TRVMarkerList>();
    return Markers.get();
  }
  void DestroyMarkers() override { Markers.reset(); }
  TRVDataRootProperties Props;
  std::unique_ptr<TRVMarkerList> Markers;
};

using TBuild = std::function<void(TRVStyle&, TGoldenDoc&)>;

// Style numbers come from Count() taken before the Add calls: first is bold, first + 1 large,
// first + 2 marked, and framed + 1 is the right-aligned paragraph. In AddNL a paragraph number of
// -1 continues the current paragraph.
void StylesAndBackgrounds(TRVStyle& style, TGoldenDoc& doc) {
  const Integer first = style.TextStyles()->Count();
  TFontInfo* bold = style.TextStyles()->Add();
  bold->SetStyle({fsBold});
  bold->SetColor(clNavy);
  TFontInfo* big = style.TextStyles()->Add();
  big->SetSize(16);
  big->SetStyle({fsItalic, fsUnderline});
  TFontInfo* marked = style.TextStyles()->Add();
  marked->SetBackColor(clYellow);
  marked->SetFontName(u"Times New Roman");
  const Integer framed = style.ParaStyles()->Count();
  TParaInfo* para = style.ParaStyles()->Add();
  // TColor holds red in its low byte, so this is red 0xFF, green 0xF0, blue 0xE0.
  para->Background()->SetColor(TColor(0xE0F0FF));
  para->Border()->SetStyle(rvbDouble);
  para->Border()->SetColor(clMaroon);
  para->Border()->SetWidth(1);
  para->SetLeftIndent(12);
  para->SetRightIndent(12);
  TParaInfo* right = style.ParaStyles()->Add();
  right->SetAlignment(rvaRight);
  doc.AddNL(u"Plain text, ", 0, 0);
  doc.AddNL(u"bold navy", first, -1);
  doc.AddNL(u" and ", 0, -1);
  doc.AddNL(u"marked", first + 2, -1);
  doc.AddNL(u"Large italic underlined", first + 1, framed);
  doc.AddNL(u"inside a framed and coloured paragraph that wraps.", 0, -1);
  doc.AddNL(u"Aligned to the right", 0, framed + 1);
}

void SelectionAndMarks(TRVStyle& style, TGoldenDoc& doc) {
  doc.Options.Include(rvoShowSpecialCharacters);
  const Integer red = style.TextStyles()->Count();
  style.TextStyles()->Add()->SetColor(clRed);
  // The no-break space stands next to an ordinary one, so the picture holds the marks of both
  // kinds.
  doc.AddNL(u"One\u00A0two three", 0, 0);
  doc.AddNL(u" red words", red, -1);
  doc.AddNL(u"after a line break", 0, 0);
  // Item 2 starts a new line but stays in the paragraph of items 0 and 1, so a line break mark is
  // painted as well as paragraph marks.
  doc.GetItem(2)->SetBR(true);
  doc.AddNL(u"Second paragraph ends here", 0, 0);
  doc.AddNL(u"teh misspelling", 0, 0);
  // Text offsets count from 1: three characters from offset 1 are "teh".
  doc.GetItem(4)->AddMisspelling(1, 3);
  doc.FormatNow();
  // The bounds are set on a formatted document. They run from before the "t" of "two" (offset 5 of
  // item 0) to behind "Second" (offset 7 of item 3), so items 1 and 2 are selected whole.
  doc.SetSelectionBounds(0, 5, 3, 7);
}

void RightToLeftAndPicture(TRVStyle& style, TGoldenDoc& doc) {
  const Integer rtl = style.ParaStyles()->Count();
  style.ParaStyles()->Add()->SetBiDiMode(rvbdRightToLeft);
  // Hebrew words stand on both sides of the Latin "abc", so the order of the runs on the line
  // shows in the picture, not just the alignment.
  doc.AddNL(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD abc \u05D8\u05E7\u05E1\u05D8", 0, rtl);
  auto* picture = new TBitmap();
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(24, 16);
  picture->Canvas()->Brush()->SetColor(clTeal);
  picture->Canvas()->FillRect(TRect(0, 0, 24, 16));
  picture->Canvas()->Brush()->SetColor(clOlive);
  // The olive square has 4 pixels of teal on its left and 12 on its right, so a mirrored picture
  // would not match.
  picture->Canvas()->FillRect(TRect(4, 4, 12, 12));
  doc.AddNL(u"A picture ", 0, 0);
  doc.AddPictureEx(u"", picture, -1, rvvaBaseline);
  doc.AddNL(u" in a line.", 0, -1);
}

void TabsAndList(TRVStyle& style, TGoldenDoc& doc) {
  const Integer tabbed = style.ParaStyles()->Count();
  TParaInfo* para = style.ParaStyles()->Add();
  TRVTabInfo* tab = para->Tabs()->Add();
  tab->SetPosition(150);
  tab->SetLeader(u".");
  TRVTabInfo* right = para->Tabs()->Add();
  right->SetPosition(260);
  right->SetAlign(rvtaRight);
  right->SetLeader(u"-");
  // The last column has two and three digits, so a right tab that aligned by the left edge would
  // show. Each row uses both tab stops, one AddTab for each.
  for (auto [a, b, c] : {std::tuple(u"Name", u"Value", u"12"), std::tuple(u"Longer name", u"Other", u"345")}) {
    doc.AddNL(a, 0, tabbed);
    doc.AddTab(0, -1);
    doc.AddNL(b, 0, -1);
    doc.AddTab(0, -1);
    doc.AddNL(c, 0, -1);
  }
  TRVListInfo* list = style.ListStyles()->Add();
  TRVListLevel* level = list->Levels()->Add();
  level->SetListType(rvlstDecimal);
  level->SetFormatString(u"%0:s.");
  level->SetLeftIndent(24);
  level->SetMarkerIndent(6);
  for (const char16_t* text : {u"first point", u"second point", u"third point"}) {
    // A marker is an item of its own that opens the paragraph, so the text after it is added with
    // -1 to stay on its line. The list must exist by now, because the marker refers to it by
    // index.
    auto marker = std::make_unique<TRVMarkerItemInfo>(&doc, list->Index(), 0, 1, false);
    marker->ParaNo = 0;
    doc.AddItem(u"", std::move(marker));
    doc.AddNL(text, 0, -1);
  }
}

// Name becomes part of both the picture's file name and the test's name, so it should keep to
// letters, digits and underscores.
struct TGoldenCase {
  const char* Name;
  TBuild Build;
};

class PaintGoldenTest : public ::testing::TestWithParam<std::tuple<TGoldenCase, Integer>> {};

TEST_P(PaintGoldenTest, MatchesTheReference) {
  const auto& [c, ppi] = GetParam();
  TRVStyle style;
  style.SetFontQuality(fqNonAntialiased);
  TGoldenDoc doc(&style, ppi);
  // Multiplying before dividing keeps the integers exact: 320 * 192 / 96 is 640. The window grows
  // with the resolution, so lines have about the same room at both.
  doc.ClientWidth = 320 * ppi / 96;
  doc.ClientHeight = 140 * ppi / 96;
  // Text is measured and drawn at the canvases' resolution.
  doc.GetCanvas()->Font()->SetPixelsPerInch(ppi);
  c.Build(style, doc);
  // A document that selects formats itself first.
  if (doc.DrawItems.Count() == 0) doc.FormatNow();
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(doc.ClientWidth, doc.ClientHeight);
  bmp.Canvas()->Font()->SetPixelsPerInch(ppi);
  // The bitmap is filled first, so pixels that the document leaves alone are white and not
  // undefined.
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect(0, 0, doc.ClientWidth, doc.ClientHeight));
  doc.PaintTo(bmp.Canvas(), TRect(0, 0, doc.ClientWidth, doc.ClientHeight), false, false, false, false, true, 0, 0, 0,
              doc.DrawItems.Count() - 1, nullptr, nullptr, false);
  const std::string file = std::string(TEST_DATA_DIR) + "/paint/" + c.Name + "_" + std::to_string(ppi) + ".png";
  const UnicodeString path = UTF8ToString(file);
  // Just the first character is compared, and an unset variable means a normal comparison.
  if (const char* update = std::getenv("RV_UPDATE_PAINT_REFERENCES"); update && *update == '1') {
    TPngImage png;
    png.Assign(&bmp);
    png.SaveToFile(path);
    // The skip also leaves the test, so a picture just written is not compared with its own
    // source.
    GTEST_SKIP() << "reference written: " << file;
  }
  TPngImage png;
  ASSERT_NO_THROW(png.LoadFromFile(path)) << file;
  TBitmap expected;
  expected.Assign(&png);
  // Both bitmaps need 32 bits a pixel, because the loop below reads their rows as uint32_t.
  expected.SetPixelFormat(pf32bit);
  // Sizes are asserted, not expected: with a smaller reference the loop would read past its rows.
  ASSERT_EQ(expected.GetWidth(), bmp.GetWidth());
  ASSERT_EQ(expected.GetHeight(), bmp.GetHeight());
  // The box starts inside out, so the first differing pixel sets all four sides.
  Integer count = 0, left = bmp.GetWidth(), top = bmp.GetHeight(), right = -1, bottom = -1;
  for (Integer y = 0; y < bmp.GetHeight(); ++y) {
    const auto* a = static_cast<const uint32_t*>(bmp.ScanLine(y));
    const auto* b = static_cast<const uint32_t*>(expected.ScanLine(y));
    // The top byte of a pixel is masked off, since it carries no colour and may differ between a
    // painted and a loaded bitmap.
    for (Integer x = 0; x < bmp.GetWidth(); ++x)
      if ((a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF)) {
        ++count;
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  EXPECT_EQ(count, 0) << file << ": pixels differ in (" << left << ", " << top << ") - (" << right << ", " << bottom
                      << ")";
}

const TGoldenCase kCases[] = {{"styles", StylesAndBackgrounds},
                              {"selection", SelectionAndMarks},
                              {"rtl_picture", RightToLeftAndPicture},
                              {"tabs_list", TabsAndList}};

// Four documents at two resolutions give eight tests, with names such as "styles_96" that match
// the names of the picture files.
INSTANTIATE_TEST_SUITE_P(Documents, PaintGoldenTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(96, 192)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
