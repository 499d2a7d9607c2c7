// Drawing pages of printable documents formatted at 300 pixels per inch: page backgrounds and the
// printed item range, text backgrounds of lines, semi-transparent paragraph backgrounds over a
// page picture, pictures composed over what lies behind them, an item that fails while drawn, and
// the pages of a document with a split picture, a keep-together paragraph and footnotes compared
// with reference pictures (tests/data/print; written anew with RV_UPDATE_PAINT_REFERENCES=1 after
// a change that is meant, and looked at before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PrintTestDocs.h"
#include "Pictures.h"
#include "RVBack.h"
#include "RVErrors.h"
#include "RVFieldItems.h"
#include "RVLabelItem.h"
#include "RVStyleValues.h"
#include "SysUtils.h"

namespace {

// Used both for the layout and for the font resolution of the bitmaps, which must agree for drawn
// text to fit the measured widths.
constexpr Integer kPpi = 300;

// A source document and its printable document, formatted Width pixels wide, with pages of
// PageHeight pixels drawn AreaLeft, AreaTop from the canvas's corner.
struct TPrintedDoc {
  explicit TPrintedDoc(Integer Width = 600, Integer PageHeight = 450) : Source(&Style) {
    // Without smoothing, glyph edges have no blended colours, so tests can look for exact colours
    // and compare whole pages pixel by pixel.
    Style.SetFontQuality(fqNonAntialiased);
    Source.Flags.Include(rvflRoot);
    Print = std::make_unique<TTestPrintableData>(&Style, &Source, kPpi);
    Print->Width = Width;
    Print->PageHeight = PageHeight;
    Print->AreaLeft = Print->AreaTop = 30;
  }
  Integer Paginate() {
    // Pagination works on the formatted lines, so formatting has to come first. The result is the
    // page count, 0 for an empty document.
    Print->FormatNow();
    return Print->Paginate();
  }
  // The page drawn on a white bitmap with room around its area.
  std::unique_ptr<TBitmap> Draw(Integer PageNo) {
    auto bmp = std::make_unique<TBitmap>();
    // PrintPixel reads the rows as 32-bit values, so the format is set explicitly.
    bmp->SetPixelFormat(pf32bit);
    // The area's offset is added on both sides: with the default sizes the bitmap is 660 by 510.
    bmp->SetSize(Print->Width + 2 * Print->AreaLeft, Print->PageHeight + 2 * Print->AreaTop);
    bmp->Canvas()->Font()->SetPixelsPerInch(kPpi);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(TRect(0, 0, bmp->GetWidth(), bmp->GetHeight()));
    Print->DrawPage(PageNo, PageNo, bmp->Canvas(), false, false, false);
    return bmp;
  }
  // The order of the members matters: Source takes the address of Style, and Print takes both.
  // They are built from top to bottom and destroyed in reverse, so nothing outlives what it points
  // to.
  TRVStyle Style;
  TTestFormattedData Source;
  std::unique_ptr<TTestPrintableData> Print;
};

// Gives 0xRRGGBB with the top byte masked off, as it carries no colour. The bitmap must have 32
// bits per pixel and x must lie inside the row, since nothing is checked here.
uint32_t PrintPixel(TBitmap& bmp, Integer x, Integer y) { return static_cast<const uint32_t*>(bmp.ScanLine(y))[x] & 0xFFFFFF; }
// TColor keeps red in the lowest byte while the pixel value has blue there, so the two are
// exchanged: clRed, 0x0000FF, becomes 0xFF0000.
uint32_t Rgb(TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The box of the pixels of one colour; empty when there are none.
TRect BoxOf(TBitmap& bmp, TColor Color) {
  // Starts inside out, so that the first matching pixel sets all four sides. Right stays at -1
  // when no pixel matches, which is the test for the empty result.
  TRect r(bmp.GetWidth(), bmp.GetHeight(), -1, -1);
  for (Integer y = 0; y < bmp.GetHeight(); ++y)
    for (Integer x = 0; x < bmp.GetWidth(); ++x)
      if (PrintPixel(bmp, x, y) == Rgb(Color)) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        // Right and bottom are exclusive, as in other rectangles: a single pixel at 30, 30 gives
        // 30, 30, 31, 31.
        r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.Right < 0 ? TRect() : r;
}

TBitmap* Solid(Integer W, Integer H, TColor Color) {
  // Returned as a plain pointer; the callers hand it on to a background or a picture item and do
  // not delete it.
  auto* bmp = new TBitmap(W, H);
  bmp->Canvas()->Brush()->SetStyle(bsSolid);
  bmp->Canvas()->Brush()->SetColor(Color);
  bmp->Canvas()->FillRect(TRect(0, 0, W, H));
  return bmp;
}

TEST(PrintDrawTest, WithoutStyleSheetDrawingRaises) {
  TPrintedDoc doc;
  doc.Print->Style = nullptr;
  TBitmap bmp(10, 10);
  // The exception is caught by hand because its message is compared as well as its type.
  try {
    doc.Print->DrawPage(1, 1, bmp.Canvas(), false, false, false);
    FAIL() << "no error";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Style of printable RUrozEzad component is not assigned");
  }
}

TEST(PrintDrawTest, PageBackgroundAndThePrintedRange) {
  // An empty document: the page colour on the area only, and both notices in range.
  TPrintedDoc empty;
  empty.Print->Color = clYellow;
  EXPECT_EQ(empty.Paginate(), 0);
  auto page = empty.Draw(1);
  // Bounds takes a width and a height, so the colour must end at 630 and 480 and leave the
  // 30-pixel border white.
  EXPECT_EQ(BoxOf(*page, clYellow), Bounds(30, 30, 600, 450));
  EXPECT_EQ(empty.Print->InRangeBefore, std::vector<bool>({true}));
  EXPECT_EQ(empty.Print->InRangeAfter, std::vector<bool>({true}));

  // A page whose first item is before the printed range gets no background.
  TPrintedDoc doc;
  doc.Source.AddNL(u"First", 0, 0);
  doc.Source.AddNL(u"Second", 0, 0);
  doc.Print->Color = clYellow;
  // Item numbers count from 0, so "First" is outside the range and "Second" inside. The page
  // starts out of range and ends within it, hence false for the notice before and true for the one
  // after.
  doc.Print->MinPrinted = 1;
  ASSERT_EQ(doc.Paginate(), 1);
  page = doc.Draw(1);
  EXPECT_EQ(BoxOf(*page, clYellow), TRect());
  EXPECT_EQ(doc.Print->InRangeBefore, std::vector<bool>({false}));
  EXPECT_EQ(doc.Print->InRangeAfter, std::vector<bool>({true}));
  // Only the second item's text is drawn.
  Integer firstInk = page->GetHeight();
  // Rows are searched from the top and both loops stop at the first pixel that is not white, so
  // firstInk is the upper edge of whatever was drawn.
  for (Integer y = 0; y < page->GetHeight() && firstInk == page->GetHeight(); ++y)
    for (Integer x = 0; x < page->GetWidth(); ++x)
      if (PrintPixel(*page, x, y) != 0xFFFFFF) {
        firstInk = y;
        break;
      }
  // Top is measured from the page area, so the area's offset of 30 is added to reach bitmap
  // coordinates.
  EXPECT_GE(firstInk, 30 + doc.Print->DrawItems[1]->Top);
}

TEST(PrintDrawTest, LineBackgroundOfSmallTextSpansItsLine) {
  for (TRVTextBackgroundKind kind : {rvtbkItems, rvtbkLines}) {
    TPrintedDoc doc;
    doc.Style.SetTextBackgroundKind(kind);
    TFontInfo* big = doc.Style.TextStyles()->Add();
    big->SetSize(24);
    TFontInfo* small = doc.Style.TextStyles()->Add();
    small->SetSize(8);
    small->SetBackColor(clRed);
    doc.Source.AddNL(u"BIG ", big->Index(), 0);
    // Paragraph number -1 continues the current paragraph, which puts the small text on the same
    // line as the big one.
    doc.Source.AddNL(u"small", small->Index(), -1);
    doc.Paginate();
    auto page = doc.Draw(1);
    const TRVDrawLineInfo *bigDI = doc.Print->DrawItems[0], *smallDI = doc.Print->DrawItems[1];
    const TRect red = BoxOf(*page, clRed);
    // The tall item determines the height of the line, so its top and height are the expected
    // limits when backgrounds span lines. In the other mode the red keeps to the small item's own
    // box.
    if (kind == rvtbkLines) {
      EXPECT_EQ(red.Top, 30 + bigDI->Top);
      EXPECT_EQ(red.Bottom, 30 + bigDI->Top + bigDI->Height);
    } else {
      EXPECT_EQ(red.Top, 30 + smallDI->Top);
      EXPECT_EQ(red.Bottom, 30 + smallDI->Top + smallDI->Height);
    }
  }
}

TEST(PrintDrawTest, SemiTransparentParagraphBackgroundShowsThePagePicture) {
  TPrintedDoc doc;
  TParaInfo* para = doc.Style.ParaStyles()->Add();
  para->Background()->SetColor(clBlue);
  para->Background()->SetOpacity(50000);
  doc.Source.AddNL(u"Over the picture", 0, para->Index());
  TRVBackground back(false, nullptr);
  back.AssignImage(Solid(8, 8, clLime), nullptr, false, nullptr);
  back.Style = bsTiledAndScrolled;
  doc.Print->PageBackground = &back;
  doc.Paginate();
  auto page = doc.Draw(1);
  // The style was set to bsTiledAndScrolled above, so using the background for a page changes the
  // caller's object itself.
  EXPECT_EQ(back.Style, bsTiled);
  // Outside the paragraph the picture; inside it blended with the paragraph's blue.
  EXPECT_EQ(PrintPixel(*page, 100, 400), Rgb(clLime));
  const TRVDrawLineInfo* d = doc.Print->DrawItems[0];
  // The sample is taken 20 pixels past the end of the text, where the paragraph's background
  // continues but no glyph can cover it.
  const uint32_t inside = PrintPixel(*page, 30 + d->Left + d->Width + 20, 30 + d->Top + 2);
  // Lime has no blue and blue has no green, so finding both in one pixel shows that the colours
  // were mixed and neither simply covered the other.
  EXPECT_GT(inside & 0xFF, 0x40u) << std::hex << inside;          // blue
  EXPECT_GT((inside >> 8) & 0xFF, 0x40u) << std::hex << inside;   // green
  EXPECT_EQ(doc.Print->FBackgroundBmp, nullptr);
}

TEST(PrintDrawTest, TransparentPictureShowsTheParagraphBackground) {
  TPrintedDoc doc;
  TParaInfo* para = doc.Style.ParaStyles()->Add();
  para->Background()->SetColor(clYellow);
  // A white square with a black middle from 5 to 14. White is the transparent colour, so only the
  // middle should be painted.
  TBitmap* picture = Solid(20, 20, clWhite);
  picture->Canvas()->Brush()->SetColor(clBlack);
  picture->Canvas()->FillRect(TRect(5, 5, 15, 15));
  picture->SetTransparentColor(clWhite);
  picture->SetTransparent(true);
  doc.Source.AddPictureEx(u"", picture, para->Index(), rvvaBaseline);
  doc.Paginate();
  auto page = doc.Draw(1);
  const TRVDrawLineInfo* d = doc.Print->DrawItems[0];
  const Integer x = 30 + d->Left, y = 30 + d->Top;
  // The picture's transparent corner shows yellow, its middle black.
  EXPECT_EQ(PrintPixel(*page, x + d->Width / 2, y + d->Height / 2), 0u);
  // The picture is drawn enlarged for the printing resolution, which keeps 8, 8 in the transparent
  // border. At its own size that point would already be inside the black square.
  EXPECT_EQ(PrintPixel(*page, x + 8, y + 8), Rgb(clYellow));
}

// An object that fails when it prints.
class TFailingPrintItem : public TRVNonTextItemInfo {
 public:
  TFailingPrintItem(TCustomRVData* Data, bool ThroughBitmap) : TRVNonTextItemInfo(Data), Bitmap(ThroughBitmap) {
    StyleNo = -100;
  }
  Integer GetWidth(TRVStyle*, Integer) override { return 20; }
  Integer GetHeight(TRVStyle*, Integer) override { return 20; }
  Integer GetImageWidth(TRVStyle*, Integer) override { return 20; }
  Integer GetImageHeight(TRVStyle*, Integer) override { return 20; }
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* Style) const override {
    // Only the question about printing through a bitmap is answered here; other properties keep
    // the base class's answers.
    return Prop == rvbpPrintToBMP ? Bitmap : TRVNonTextItemInfo::GetBoolValueEx(Prop, Style);
  }
  void Print(TCanvas*, Integer, Integer, Integer, bool, bool, bool, const TRVScreenAndDevice&, TRVMultiDrawItemPart*,
             TRVColorMode, TCustomRVData*, Integer, Integer, bool) override {
    throw Exception(u"printing failed");
  }
  bool PrintToBitmap(TCanvas*, bool, TCustomRVData*, Integer, TRVMultiDrawItemPart*, TRVColorMode) override {
    throw Exception(u"printing failed");
  }
  bool Bitmap;
};

TEST(PrintDrawTest, AFailingItemLeavesNoTemporaries) {
  for (bool throughBitmap : {false, true}) {
    TPrintedDoc doc;
    doc.Source.AddNL(u"Before", 0, 0);
    doc.Source.AddItem(u"", std::make_unique<TFailingPrintItem>(&doc.Source, throughBitmap));
    TRVBackground back(false, nullptr);
    back.AssignImage(Solid(8, 8, clLime), nullptr, false, nullptr);
    back.Style = bsTiled;
    // With a page background in place, the drawing has something to compose the item over when it
    // goes through a bitmap.
    doc.Print->PageBackground = &back;
    doc.Paginate();
    TBitmap bmp(700, 600);
    bmp.Canvas()->Font()->SetPixelsPerInch(kPpi);
    EXPECT_THROW(doc.Print->DrawPage(1, 1, bmp.Canvas(), false, false, false), Exception);
    // The exception passes through DrawPage, which must still drop its current item and background
    // bitmap and release the canvas lock. Anything left would be carried into the next page drawn.
    EXPECT_EQ(doc.Print->FDrawItem, nullptr);
    EXPECT_EQ(doc.Print->FBackgroundBmp, nullptr);
    EXPECT_EQ(bmp.Canvas()->LockCount(), 0);
  }
}

TEST(PrintDrawTest, PageNumbersAreMeasuredForTheirPages) {
  TPrintedDoc doc;
  for (Integer k = 0; k < 2; ++k) {
    doc.Source.AddNL(u"Page ", 0, 0);
    // Only the second "Page " starts a new page, so the two number fields end up on pages 1 and 2.
    doc.Source.GetItem(doc.Source.ItemCount() - 1)->SetPageBreakBefore(k == 1);
    doc.Source.AddItem(u"", std::make_unique<TRVPageNumberItemInfo>(&doc.Source, rvpntDecimal, 0));
    // Keeps the field on the line of the text before it and not in a paragraph of its own.
    doc.Source.GetItem(doc.Source.ItemCount() - 1)->SetSameAsPrev(true);
  }
  ASSERT_EQ(doc.Paginate(), 2);
  // Shown as 9 and 10.
  doc.Print->View.DispOffset = 8;
  // The widths depend on the numbers shown, which are known only once the pages exist, so this
  // step follows pagination.
  doc.Print->PostFormat(1);
  // Texts are items 0 and 2, fields items 1 and 3. Here nothing wraps, so the draw items have the
  // same indices.
  TRVDrawLineInfo *first = doc.Print->DrawItems[1], *second = doc.Print->DrawItems[3];
  TCanvas* canvas = doc.Print->GetFormatCanvas();
  EXPECT_EQ(first->Width, doc.Source.GetItem(1)->GetFinalPrintingWidth(canvas, first, doc.Print.get(), 9, 2, nullptr));
  EXPECT_EQ(second->Width,
            doc.Source.GetItem(3)->GetFinalPrintingWidth(canvas, second, doc.Print.get(), 10, 2, nullptr));
  // Two digits need more room than one, so equal widths would mean that the shown number was not
  // used.
  EXPECT_LT(first->Width, second->Width);
}

// ---------------------------------------------------------------------------------------------
// Reference pages

TRVFootnoteItemInfo* AddFootnote(TPrintedDoc& Doc, const char16_t* Mark, Integer NoteHeight) {
  auto owned = std::make_unique<TRVFootnoteItemInfo>(&Doc.Source, 0, 1, false);
  // The document takes over the item below, so a plain pointer is kept first. It is valid as long
  // as the item stays in the document.
  TRVFootnoteItemInfo* note = owned.get();
  note->ParaNo = -1;
  note->SetText(Mark);
  Doc.Source.AddItem(u"", std::move(owned));
  // The note's height is handed to the view as a plain number, in pixels of the page, so the test
  // controls it directly.
  Doc.Print->View.AddNote(note, NoteHeight);
  return note;
}

// The content is tied to the stored pictures: changing a text, size or colour here changes the
// pages and calls for new references.
void BuildReferenceDocument(TPrintedDoc& Doc) {
  TRVStyle& style = Doc.Style;
  TParaInfo* framed = style.ParaStyles()->Add();
  framed->SetOptions({rvpaoKeepLinesTogether});
  framed->Background()->SetColor(TColor(0xF0E0D0));
  framed->Border()->SetStyle(rvbSingle);
  framed->Border()->SetColor(clNavy);
  TFontInfo* marked = style.TextStyles()->Add();
  marked->SetBackColor(clYellow);
  Doc.Print->Color = TColor(0xF8F8F8);
  Doc.Source.AddNL(u"The first page begins with a paragraph that carries a note", 0, 0);
  AddFootnote(Doc, u"1", 60);
  Doc.Source.AddNL(u" and wraps over a few lines of ", 0, -1);
  Doc.Source.AddNL(u"marked", marked->Index(), -1);
  Doc.Source.AddNL(u" text before the picture.", 0, -1);
  auto* picture = new TBitmap(60, 150);
  // Bands of 10 pixels alternate: 0, 20 and 40 are maroon, 10, 30 and 50 teal. A picture split at
  // the wrong row therefore shows a visibly different pattern.
  for (Integer band = 0; band < 150; band += 10) {
    picture->Canvas()->Brush()->SetColor(band % 20 ? clTeal : clMaroon);
    picture->Canvas()->FillRect(TRect(0, band, 60, band + 10));
  }
  Doc.Source.AddPictureEx(u"", picture, 0, rvvaBaseline);
  // The cast relies on the picture being the item added last.
  static_cast<TRVGraphicItemInfo*>(Doc.Source.GetItem(Doc.Source.ItemCount() - 1))->SetMinHeightOnPage(20);
  Doc.Source.AddNL(u"A paragraph kept together: its lines stay on one page, so it moves to the next page "
                   u"whole when they do not fit below the end of the picture.",
                   0, framed->Index());
  Doc.Source.AddNL(u"The last paragraph has a second note", 0, 0);
  AddFootnote(Doc, u"2", 40);
  Doc.Source.AddNL(u" after its first words.", 0, -1);
}

TEST(PrintGoldenTest, PagesMatchTheReferences) {
  TPrintedDoc doc;
  BuildReferenceDocument(doc);
  ASSERT_EQ(doc.Paginate(), 3);
  for (Integer n = 1; n <= 3; ++n) {
    auto bmp = doc.Draw(n);
    const std::string file = std::string(TEST_DATA_DIR) + "/print/page_" + std::to_string(n) + ".png";
    const UnicodeString path = UTF8ToString(file);
    // Only a value beginning with 1 rewrites the files. In that mode the loop saves the page and
    // goes on without comparing anything.
    if (const char* update = std::getenv("RV_UPDATE_PAINT_REFERENCES"); update && *update == '1') {
      TPngImage png;
      png.Assign(bmp.get());
      png.SaveToFile(path);
      continue;
    }
    TPngImage png;
    ASSERT_NO_THROW(png.LoadFromFile(path)) << file;
    TBitmap expected;
    expected.Assign(&png);
    // A loaded image may come in another pixel format, and PrintPixel needs 32 bits.
    expected.SetPixelFormat(pf32bit);
    // The sizes are checked first because the loops below use the drawn page's coordinates to read
    // the reference as well.
    ASSERT_EQ(expected.GetWidth(), bmp->GetWidth());
    ASSERT_EQ(expected.GetHeight(), bmp->GetHeight());
    Integer count = 0;
    for (Integer y = 0; y < bmp->GetHeight(); ++y)
      for (Integer x = 0; x < bmp->GetWidth(); ++x) count += PrintPixel(*bmp, x, y) != PrintPixel(expected, x, y);
    // There is no tolerance: one differing pixel fails the page, and the count tells how large the
    // difference is.
    EXPECT_EQ(count, 0) << file;
  }
}

}  // namespace
