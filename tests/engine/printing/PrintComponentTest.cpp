// The printing component: its source, pagination counter, printed range, page lookups and saved
// pages, units and millimetre properties (also from older stored forms), header and footer boxes,
// previews at any scale and the canvas they leave as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ComponentStream.h"
#include "PrintViewTestDocs.h"
#include "RVDocParams.h"
#include "RVErrors.h"
#include "RVFuncs.h"
#include "RVGraphicItem.h"
#include "RVGrIn.h"
#include "RVRectItem.h"
#include "SysUtils.h"
#include "WinGdi.h"

namespace {

namespace fs = std::filesystem;

// One-line paragraphs "Line n" (from 0), so that every page begins with an item.
void AddLines(TPrintViewFixture& f, Integer Count) {
  // The number is made as narrow text and converted before it is joined to the UTF-16 literal. In
  // a document that was empty before, item n carries the text "Line n", so AddLines(f, 3) gives
  // items 0 to 2.
  for (Integer i = 0; i < Count; ++i) f.Add((u"Line " + UTF8ToString(std::to_string(i))).c_str());
}

// A formatted component over the fixture's source (the real source assignment and pagination).
Integer Format(TPrintViewFixture& f) {
  // The source is assigned again on every call, so a test may format repeatedly, or after the
  // source was taken away. The result is the page count, which the tests check before they touch
  // the pages.
  f.Print->AssignSource(f.Source.get());
  return f.Print->FormatPages();
}

// The texts of a viewer's items.
std::vector<UnicodeString> Texts(TCustomRVData* Data) {
  std::vector<UnicodeString> texts;
  for (Integer i = 0; i < Data->ItemCount(); ++i) texts.push_back(Data->GetItemText(i));
  return texts;
}

// The place where page 2 begins is read from the layout, not written as a constant, so the lookups
// are checked against the real break whatever the font widths are.
TEST(PrintComponentTest, PositionsResolveToTheirPages) {
  TPrintViewFixture f;
  // One paragraph long enough to run onto the second page.
  UnicodeString text;
  // All 900 words go into one string and one Add call, so they form item 0 alone and the page
  // break has to fall inside that item.
  for (Integer i = 0; i < 900; ++i) text += u"word" + UTF8ToString(std::to_string(i)) + u" ";
  f.Add(text.c_str());
  AddLines(f, 60);
  ASSERT_GE(Format(f), 2);
  TPrintableRVData* m = f.Main();
  // Pages are numbered from 1 but the list counts from 0, so GetItem(1) is page 2. Its
  // StartDrawItemNo is an index into DrawItems, whose ItemNo and Offs lead back to the position in
  // the source document.
  const TRVDrawLineInfo* first2 = m->DrawItems[m->Pages->GetItem(1)->StartDrawItemNo];
  ASSERT_EQ(first2->ItemNo, 0);
  const Integer k = first2->Offs;
  // Text offsets begin at 1. A greater k means that page 2 starts in the middle of the item, and
  // that k - 1 is still a valid position to look up on page 1.
  ASSERT_GT(k, 1);
  EXPECT_EQ(f.Print->GetPageNo(f.Doc(), 0, k), 2);
  EXPECT_EQ(f.Print->GetPageNo(f.Doc(), 0, k - 1), 1);
  Integer item = 0, offs = 0, extra = 0;
  f.Print->GetFirstItemOnPageEx(2, item, offs, extra);
  // The third value describes a position inside a picture. A page that begins with text gives -1
  // there.
  EXPECT_EQ(std::vector<Integer>({item, offs, extra}), std::vector<Integer>({0, k, -1}));
  // The end of the item before a page's first item is on the page before.
  const Integer last = f.Print->PagesCount();
  f.Print->GetFirstItemOnPage(last, item, offs);
  // Item 0 is the long paragraph, so with item above 1 the item before it is a one-line paragraph
  // too, and its end can only be on the previous page.
  ASSERT_GT(item, 1);
  EXPECT_EQ(offs, 1);
  EXPECT_EQ(f.Print->GetPageNo(f.Doc(), item, 1), last);
  EXPECT_EQ(f.Print->GetPageNo(f.Doc(), item - 1, f.Doc()->GetOffsAfterItem(item - 1)), last - 1);
  // A document that is not printed.
  RUrozEzad* other = f.MakeHeader(u"Elsewhere");
  EXPECT_EQ(f.Print->GetPageNo(other->RVData, 0, 1), -1);
  // Pages that do not exist, in the component and in the document.
  for (Integer page : {0, last + 1, -3}) {
    f.Print->GetFirstItemOnPageEx(page, item, offs, extra);
    EXPECT_EQ(std::vector<Integer>({item, offs, extra}), std::vector<Integer>({-1, -1, -1})) << page;
    EXPECT_FALSE(f.Print->IsComplexSoftPageBreak(page)) << page;
    m->GetFirstItemOnPageEx(page, item, offs, extra);
    EXPECT_EQ(item, -1) << page;
    EXPECT_FALSE(m->IsComplexSoftPageBreak(page));
    // There is nothing to compare here: the call must simply return for a page that does not
    // exist.
    f.Print->AssignComplexSoftPageBreakToItem(page, f.Doc());
    // The same stream is offered to three saving calls. Its size at the end shows that a refusal
    // leaves no partial data behind.
    TRVMemoryStream s;
    EXPECT_FALSE(f.Print->SavePageAsRVF(s, page)) << page;
    EXPECT_FALSE(f.Print->SaveFromPageAsRVF(s, page)) << page;
    EXPECT_FALSE(m->SavePageAsRVF(s, page, clNone, nullptr, nullptr)) << page;
    EXPECT_EQ(s.GetSize(), 0) << page;
  }
}

TEST(PrintComponentTest, APageBeginningWithASplitPictureTellsItsImageTop) {
  TPrintViewFixture f;
  AddLines(f, 3);
  // The bitmap is far taller than the space the three lines leave on page 1, so it has to be
  // divided between the two pages.
  auto* picture = new TBitmap(60, 1500);
  f.Doc()->AddPictureEx(u"", picture, 0, rvvaBaseline);
  static_cast<TRVGraphicItemInfo*>(f.Doc()->GetItem(3))->SetMinHeightOnPage(20);
  AddLines(f, 3);
  ASSERT_EQ(Format(f), 2);
  TPrintableRVData* m = f.Main();
  TRVPageInfo* page2 = m->Pages->GetItem(1);
  // Parts are counted from 1 while the parts list counts from 0: StartPart 2 is the entry Get(1)
  // used below.
  ASSERT_EQ(page2->StartPart, 2);
  auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(m->DrawItems[page2->StartDrawItemNo]);
  ASSERT_NE(multi, nullptr);
  Integer item = 0, offs = 0, extra = 0;
  f.Print->GetFirstItemOnPageEx(2, item, offs, extra);
  EXPECT_EQ(item, 3);
  EXPECT_EQ(offs, 0);
  // For a page that begins inside a picture, the extra value is the image row at which the page's
  // part starts. It must be above 0, since the rows before it are on page 1.
  EXPECT_EQ(extra, static_cast<TRVImagePrintPart*>(multi->PartsList().Get(1))->ImgTop);
  EXPECT_GT(extra, 0);
  // A picture keeps no break of its own: the break is an ordinary one.
  EXPECT_FALSE(f.Print->IsComplexSoftPageBreak(2));
}

TEST(PrintComponentTest, SavedPagesLoadIntoAViewer) {
  TPrintViewFixture f;
  AddLines(f, 150);
  ASSERT_EQ(Format(f), 3);
  // Builds the expected texts from the half-open item range first to next. next starts as the item
  // count, which serves the last page and saving to the end. For page 2 alone it becomes the first
  // item of page 3, which is left out. This works because the paragraphs take one line, so no item
  // is shared by two pages.
  auto pageItems = [&](Integer PageNo, bool ToEnd) {
    Integer first = 0, offs = 0, next = f.Doc()->ItemCount();
    f.Print->GetFirstItemOnPage(PageNo, first, offs);
    if (!ToEnd && PageNo < f.Print->PagesCount()) f.Print->GetFirstItemOnPage(PageNo + 1, next, offs);
    std::vector<UnicodeString> texts;
    for (Integer i = first; i < next; ++i) texts.push_back(f.Doc()->GetItemText(i));
    return texts;
  };
  // Single pages and page-to-end saving are both covered. Page 3 is the last one, so there saving
  // from the page gives that page alone, while from page 2 it gives pages 2 and 3.
  const struct {
    Integer Page;
    bool FromPage;
  } cases[] = {{2, false}, {1, false}, {3, true}, {2, true}};
  for (const auto& c : cases) {
    TRVMemoryStream s;
    ASSERT_TRUE(c.FromPage ? f.Print->SaveFromPageAsRVF(s, c.Page) : f.Print->SavePageAsRVF(s, c.Page));
    // The state belongs to the saving call alone; left set, it would still mark the document as
    // being saved when it is next used.
    EXPECT_FALSE(f.Main()->State.Contains(rvstSavingPage));
    // Writing left the position at the end of the stream, so without going back to 0 the loader
    // would find nothing to read.
    s.SetPosition(0);
    RUrozEzad loaded;
    loaded.SetStyle(&f.Style);
    ASSERT_TRUE(loaded.LoadRVFFromStream(s)) << c.Page;
    EXPECT_EQ(Texts(loaded.RVData), pageItems(c.Page, c.FromPage)) << c.Page << " " << c.FromPage;
  }
}

// A stream that refuses every byte.
class TFailingStream : public TStream {
 public:
  Integer Read(void*, Integer) override { return 0; }
  // The error is raised and not reported as a short count, so the saving code is left through an
  // exception. Read and Seek do nothing and cannot fail.
  Integer Write(const void*, Integer) override { throw EWriteError(u"Stream write error"); }
  Int64 Seek(Int64, TSeekOrigin) override { return 0; }
};

TEST(PrintComponentTest, TheSourceTakesItsSoftPageBreaksFromThePages) {
  TPrintViewFixture f;
  AddLines(f, 150);
  ASSERT_EQ(Format(f), 3);
  // The breaks are copied from the formatted pages, so pagination has to come first.
  f.Doc()->AssignSoftPageBreaks(f.Main());
  TRVSoftPageBreakList* breaks = f.Doc()->SoftPageBreaks();
  ASSERT_NE(breaks, nullptr);
  ASSERT_EQ(breaks->Count(), 2);
  // Page 1 begins without a break, so three pages give two entries and page p is found at p - 2:
  // page 2 at index 0, page 3 at index 1.
  for (Integer page = 2; page <= 3; ++page) {
    Integer item = 0, offs = 0;
    f.Print->GetFirstItemOnPage(page, item, offs);
    EXPECT_EQ(breaks->Get(page - 2)->ItemNo, item);
    // Lines are never divided here, so a break stands before the first character of its item,
    // which is offset 1.
    EXPECT_EQ(breaks->Get(page - 2)->Offset, 1);
    EXPECT_EQ(breaks->Get(page - 2)->ExtraData, -1);
  }
}

TEST(PrintComponentTest, AFailingStreamGivesFalseAndEndsTheSaving) {
  TPrintViewFixture f;
  AddLines(f, 150);
  ASSERT_EQ(Format(f), 3);
  TFailingStream s;
  // The stream's exception must not reach the caller: both saving methods turn it into false.
  EXPECT_FALSE(f.Print->SavePageAsRVF(s, 2));
  EXPECT_FALSE(f.Print->SaveFromPageAsRVF(s, 2));
  // The state has to be cleared on the way out through the exception too, not only after a
  // successful save.
  EXPECT_FALSE(f.Main()->State.Contains(rvstSavingPage));
}

TEST(PrintComponentTest, PageNumbersRangesAndTheFormattingCounter) {
  // Declared before the fixture so that it outlives it: locals are destroyed in reverse order. The
  // file is removed at the end of the test.
  TPdfPrinterScope pdf(UTF8ToString((fs::temp_directory_path() / "rv_component_range.pdf").string()));
  TPrintViewFixture f;
  f.Print->VirtualPrinter()->Active = false;
  AddLines(f, 150);
  // Starting close to the limit shows the wrap in four rounds: 9997 goes to 9998, 9999, 0 and 1.
  // The counter therefore stays between 0 and 9999, and 0 is an ordinary value.
  f.Print->FormattingID = 9997;
  std::vector<Integer> ids;
  for (Integer i = 0; i < 4; ++i) {
    ASSERT_EQ(Format(f), 3);
    ids.push_back(f.Print->FormattingID);
  }
  EXPECT_EQ(ids, std::vector<Integer>({9998, 9999, 0, 1}));
  // The number shown is the page's own number plus the start number less one: page 1 shows 5 and
  // page 3 shows 3 + 5 - 1 = 7.
  f.Print->FPageNoFromNumber = 5;
  EXPECT_EQ(f.Print->GetDispPageNo(1), 5);
  EXPECT_EQ(f.Print->GetDispPageNo(3), 7);
  // The printed items are those of page 2.
  Integer first = 0, next = 0, offs = 0;
  f.Print->GetFirstItemOnPage(2, first, offs);
  f.Print->GetFirstItemOnPage(3, next, offs);
  // Both bounds are inclusive item numbers, not page numbers, hence next - 1 for the last item
  // before page 3. The page range is derived from them.
  f.Print->FMinPrintedItemNo = first;
  f.Print->FMaxPrintedItemNo = next - 1;
  EXPECT_EQ(f.Print->FirstPageNo(), 2);
  EXPECT_EQ(f.Print->LastPageNo(), 2);
  std::vector<Integer> printed;
  // The handler is called for other steps as well, so only the step for a page being printed is
  // recorded.
  f.Print->FOnPrinting = [&](TCustomVazeVeda*, Integer PageNo, TRVPrintingStep Step) {
    if (Step == rvpsProceeding) printed.push_back(PageNo);
  };
  f.Print->Print(u"Range", 1, true);
  EXPECT_EQ(printed, std::vector<Integer>({2}));
  // With an error code, a file that cannot be removed does not throw and spoil the result of the
  // test.
  std::error_code ec;
  fs::remove(fs::temp_directory_path() / "rv_component_range.pdf", ec);
}

TEST(PrintComponentTest, UnitsAndMillimetres) {
  TRVPrint print;
  print.SetUnits(rvuInches);
  // The margin is kept in the current units: 25 mm becomes about 0.984 inches and must still read
  // back as the whole number 25.
  print.SetLeftMarginMM(25);
  EXPECT_NEAR(print.Margins()->GetLeft(), 25 / 25.4, 1e-9);
  EXPECT_EQ(print.LeftMarginMM(), 25);
  // Conversion keeps the lengths.
  print.SetHeaderYMM(12);
  // The numbers change and the lengths do not: 25 mm is now 2.5 and 12 mm is 1.2.
  print.ConvertToUnits(rvuCentimeters);
  EXPECT_EQ(print.Units(), rvuCentimeters);
  EXPECT_NEAR(print.Margins()->GetLeft(), 2.5, 1e-9);
  EXPECT_NEAR(print.HeaderY(), 1.2, 1e-9);
  // An older stored form: the millimetre values land in the current units.
  TRVMemoryStream s;
  {
    // The component is written by hand in the streaming format: signature, class name, component
    // name, then pairs of property name and value.
    TWriter w(s);
    w.WriteSignature();
    w.WriteStr(u"TRVPrint");
    w.WriteStr(u"Print1");
    // Six different values, so that a value landing in the wrong property would be noticed.
    const struct {
      const char16_t* Name;
      Integer Value;
    } stored[] = {{u"LeftMarginMM", 10}, {u"RightMarginMM", 15}, {u"TopMarginMM", 30},
                  {u"BottomMarginMM", 35}, {u"HeaderYMM", 5},    {u"FooterYMM", 7}};
    for (const auto& p : stored) {
      w.WriteStr(p.Name);
      w.WriteInteger(p.Value);
    }
    // The first end mark closes the properties and the second closes the list of child components,
    // which is empty.
    w.WriteListEnd();
    w.WriteListEnd();
  }
  s.SetPosition(0);
  TReader r(s);
  r.ReadRootComponent(&print);
  // The component still works in centimetres, so the stored 30 mm is kept as 3.0.
  EXPECT_NEAR(print.Margins()->GetTop(), 3.0, 1e-9);
  EXPECT_EQ(std::vector<Integer>({print.LeftMarginMM(), print.RightMarginMM(), print.TopMarginMM(),
                                  print.BottomMarginMM(), print.HeaderYMM(), print.FooterYMM()}),
            std::vector<Integer>({10, 15, 30, 35, 5, 7}));
  // They are never written.
  TRVMemoryStream out;
  {
    TWriter w(out);
    w.IgnoreChildren = true;
    w.WriteRootComponent(&print);
  }
  // The length is given explicitly because the stream is binary and may contain zero bytes, at
  // which a plain C string would end.
  const std::string bytes(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.GetSize()));
  EXPECT_EQ(bytes.find("MarginMM"), std::string::npos);
}

TEST(PrintComponentTest, DocumentParametersAndHeaderBoxes) {
  TPrintViewFixture f;
  AddLines(f, 150);
  TRVDocParameters params;
  params.SetUnits(rvuCentimeters);
  params.SetLeftMargin(2);
  params.SetTopMargin(3);
  params.SetHeaderY(1);
  params.SetTitlePage(true);
  // The parameters are in centimetres and the component in millimetres, so 2, 3 and 1 must arrive
  // as 20, 30 and 10.
  f.Print->AssignDocParameters(&params);
  EXPECT_NEAR(f.Print->Margins()->GetLeft(), 20, 1e-9);
  EXPECT_NEAR(f.Print->Margins()->GetTop(), 30, 1e-9);
  EXPECT_NEAR(f.Print->HeaderY(), 10, 1e-9);
  EXPECT_TRUE(f.Print->TitlePage());
  RUrozEzad* header = f.MakeHeader(u"Header");
  // Only the normal header is set. Page 1 is a title page and does not fall back to it, which is
  // why its box is empty below.
  f.Print->SetHeader(header->RVData, rvhftNormal);
  ASSERT_GE(Format(f), 2);
  // A title page without a header of its own has none, while the other pages have theirs.
  EXPECT_EQ(f.Print->GetHeaderRect(1), TRect(0, 0, 0, 0));
  EXPECT_EQ(f.Print->GetFooterRect(2), TRect(0, 0, 0, 0));
  const TRect r = f.Print->GetHeaderRect(2);
  EXPECT_EQ(r.Left, f.Main()->GetPrintableAreaLeft(2));
  EXPECT_EQ(r.Top, 38);  // 10 mm at 96 pixels per inch
  EXPECT_GT(r.Height(), 0);
  // Taking the header away empties its box at once, without formatting again.
  f.Print->SetHeader(nullptr, rvhftNormal);
  EXPECT_EQ(f.Print->GetHeaderRect(2), TRect(0, 0, 0, 0));
}

TEST(PrintComponentTest, ResolutionsAndPreviewSizes) {
  TPrintViewFixture f;
  AddLines(f, 10);
  // A printer that reports no resolution cannot be used for scaling, so the screen's resolution
  // has to take its place.
  f.Print->VirtualPrinter()->PixelsPerInch = 0;
  ASSERT_EQ(Format(f), 1);
  EXPECT_EQ(f.Main()->PrnSad.ppiyDevice, RVGetScreenPPI(nullptr));
  EXPECT_EQ(f.Print->Preview100PercentWidth(), 794);
  EXPECT_EQ(f.Print->Preview100PercentHeight(), 1123);
  // Twice the resolution gives exactly twice the width: 794 * 2 = 1588.
  EXPECT_EQ(f.Print->GetPreview100PercentWidth(192), 1588);
  TBitmap bmp;
  // The bitmap starts empty; MakePreview gives it the size of the page at 100 percent.
  f.Print->MakePreview(1, &bmp);
  EXPECT_EQ(std::vector<Integer>({bmp.GetWidth(), bmp.GetHeight()}), std::vector<Integer>({794, 1123}));
  // The rectangle starts with ones, so the zeros below must have been written by the call.
  TRect minimal(1, 1, 1, 1);
  f.Print->GetMinimalMargins(minimal, true);
  EXPECT_EQ(minimal, TRect(0, 0, 0, 0));
  // Without a style sheet nothing is formatted.
  TPrintViewFixture bare;
  bare.Source->SetStyle(nullptr);
  bare.Print->AssignSource(bare.Source.get());
  EXPECT_EQ(bare.Print->FormatPages(), 0);
}

TEST(PrintComponentTest, APreviewLeavesTheCanvasAsItWas) {
  TPrintViewFixture f;
  AddLines(f, 10);
  ASSERT_EQ(Format(f), 1);
  TBitmap bmp(400, 600);
  TCanvas* c = bmp.Canvas();
  TRVGraphicInterface* gi = f.Style.GraphicInterface();
  // The font resolution and the origin get unusual values on purpose. With the defaults, code that
  // resets the canvas could not be told from code that restores it.
  c->Font()->SetPixelsPerInch(72);
  gi->SetViewportOrgEx(c, 3, 4, nullptr);
  // Reads the canvas anew at each call and puts mapping mode, extents, origin and font resolution
  // into one vector, so that a single comparison covers them all.
  auto state = [&] {
    TSize we, ve;
    TPoint vo;
    gi->GetWindowExtEx(c, we);
    gi->GetViewportExtEx(c, ve);
    gi->GetViewportOrgEx(c, vo);
    return std::vector<Integer>({gi->GetMapMode(c), we.cx, we.cy, ve.cx, ve.cy, vo.X, vo.Y,
                                 c->Font()->GetPixelsPerInch()});
  };
  const auto before = state();
  f.Print->DrawPreview(1, c, TRect(0, 0, 400, 600));
  EXPECT_EQ(state(), before);
  // The page is drawn scaled: its text lies inside the preview.
  Integer ink = 0;
  for (Integer y = 20; y < 580; y += 2)
    for (Integer x = 20; x < 380; x += 2)
      if (c->GetPixel(x, y) != clWhite) ++ink;
  EXPECT_GT(ink, 0);
  // The handler throws while the page is being drawn, when the canvas is already set up for the
  // preview. The old state must come back on this path too.
  f.Print->FOnPagePrepaint = [](TRVPrint*, Integer, TCanvas*, bool, const TRect&, const TRect&) {
    throw Exception("page fails");
  };
  EXPECT_THROW(f.Print->DrawPreview(1, c, TRect(0, 0, 400, 600)), Exception);
  EXPECT_EQ(state(), before);
  // The handler would throw again in the page drawing below if it stayed set.
  f.Print->FOnPagePrepaint = nullptr;
  // The text area of a half-size page: its corner at half the 76-pixel margins.
  TBitmap half(397, 562);
  half.Canvas()->Brush()->SetColor(clWhite);
  half.Canvas()->FillRect(TRect(0, 0, 397, 562));
  half.Canvas()->Pen()->SetColor(clBlack);
  // With a clear brush only the outline is drawn, so a black pixel belongs to the pen's line.
  half.Canvas()->Brush()->SetStyle(bsClear);
  f.Print->DrawMarginsRect(half.Canvas(), TRect(0, 0, 397, 562), 1);
  EXPECT_EQ(half.Canvas()->GetPixel(38, 38), clBlack);
  EXPECT_EQ(half.Canvas()->GetPixel(37, 37), clWhite);
  EXPECT_EQ(half.Canvas()->GetPixel(358, 200), clBlack);
  // A page drawn at an offset: the same picture, moved; the canvas's origin as it was.
  auto page = [&](Integer Left, Integer Top) {
    // Large enough for the page at the greatest offset used: 794 + 40 = 834 wide and 1123 + 30 =
    // 1153 high.
    auto bmp = std::make_unique<TBitmap>(900, 1200);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(TRect(0, 0, 900, 1200));
    f.Print->DrawPageAt(Left, Top, 1, bmp->Canvas(), true);
    TPoint origin;
    gi->GetWindowOrgEx(bmp->Canvas(), origin);
    EXPECT_EQ(origin, TPoint(0, 0));
    return bmp;
  };
  auto at0 = page(0, 0), moved = page(40, 30);
  Integer same = 0, inked = 0;
  for (Integer y = 60; y < 400; y += 3)
    for (Integer x = 60; x < 700; x += 3) {
      const TColor a = at0->Canvas()->GetPixel(x, y);
      // White is skipped, since blank paper would match at almost any offset and hide a page that
      // was moved wrongly.
      if (a == clWhite) continue;
      ++inked;
      if (moved->Canvas()->GetPixel(x + 40, y + 30) == a) ++same;
    }
  // Without a fair number of inked samples the equality below would prove little: two blank pages
  // would satisfy it.
  EXPECT_GT(inked, 50);
  EXPECT_EQ(same, inked);
}

TEST(PrintComponentTest, ASourceThatGoesIsForgotten) {
  TPrintViewFixture f;
  AddLines(f, 30);
  ASSERT_EQ(Format(f), 1);
  // Assigning null also clears the printable copy and its pages, and the component stops being
  // ready. Formatting again with the same source must then work as before.
  f.Print->AssignSource(nullptr);
  EXPECT_EQ(f.Print->FPrintMe, nullptr);
  EXPECT_EQ(f.Main()->ItemCount(), 0);
  EXPECT_EQ(f.Print->PagesCount(), 0);
  EXPECT_FALSE(f.Print->Ready);
  ASSERT_EQ(Format(f), 1);
  EXPECT_EQ(f.Main()->ItemCount(), 30);
  // Here the source is destroyed while still assigned. The component has to drop its pointer by
  // itself, or FPrintMe would refer to freed memory.
  f.Source.reset();
  EXPECT_EQ(f.Print->FPrintMe, nullptr);
  EXPECT_EQ(f.Main()->ItemCount(), 0);
  EXPECT_EQ(f.Print->PagesCount(), 0);
}

}  // namespace
