// Printable views: the page geometry of the three page kinds on the virtual and the PDF-file
// printer, headers and footers, the page events around the printed item range, footnotes stacked
// at the bottom of their pages with their separator, and endnotes after the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PrintViewTestDocs.h"
#include "RVErrors.h"
#include "RVParaInfo.h"
#include "RVStyleUnits.h"
#include "SysUtils.h"
#include "WinGdi.h"

namespace {

constexpr TColor kSeparator = TColor(0x808080);

// The calls of the sidenote drawing: which document, above or below the text.
std::vector<std::pair<TCustomMultiPagePtblRVData*, TRVFloatPositionInText>>* GSidenoteCalls = nullptr;

class TSidenoteRecorder {
 public:
  TSidenoteRecorder() : Saved(RVDrawSidenotes) {
    GSidenoteCalls = &Calls;
    RVDrawSidenotes = [](TCustomMultiPagePtblRVData* RVData, TCanvas*, Integer, Integer, bool, bool, bool,
                         TRVFloatPositionInText Position, bool) {
      GSidenoteCalls->push_back({RVData, Position});
    };
  }
  ~TSidenoteRecorder() {
    RVDrawSidenotes = Saved;
    GSidenoteCalls = nullptr;
  }
  bool Drew(TCustomMultiPagePtblRVData* RVData) const {
    return std::any_of(Calls.begin(), Calls.end(), [&](const auto& c) { return c.first == RVData; });
  }
  std::vector<std::pair<TCustomMultiPagePtblRVData*, TRVFloatPositionInText>> Calls;
  decltype(RVDrawSidenotes) Saved;
};

// The separator lines of a page: runs of the separator's colour of 8 pixels or more (smoothed
// text has single grey pixels), with their first and last pixel.
struct TGreyRow {
  Integer Y, From, To;
};
std::vector<TGreyRow> SeparatorRows(TBitmap& Bmp) {
  std::vector<TGreyRow> rows;
  for (Integer y = 0; y < Bmp.GetHeight(); ++y)
    for (Integer x = 0; x < Bmp.GetWidth(); ++x) {
      Integer end = x;
      while (end < Bmp.GetWidth() && Bmp.Canvas()->GetPixel(end, y) == kSeparator) ++end;
      if (end - x >= 8) rows.push_back({y, x, end - 1});
      x = end;
    }
  return rows;
}

Integer CountColor(TBitmap& Bmp, TColor Color) {
  Integer n = 0;
  for (Integer y = 0; y < Bmp.GetHeight(); ++y)
    for (Integer x = 0; x < Bmp.GetWidth(); ++x) n += Bmp.Canvas()->GetPixel(x, y) == Color;
  return n;
}

std::u16string Words(Integer Count) {
  std::u16string s;
  for (Integer i = 0; i < Count; ++i) s += u"words ";
  return s;
}

void ExpectInvalidPage(TPrintableRVData* Main, Integer PageNo) {
  try {
    Main->ValidatePageNo(PageNo);
    ADD_FAILURE() << "page " << PageNo << " was accepted";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Invalid page number is specified for printing");
  }
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(PrintableViewTest, VirtualPrinterGeometryAndFormattingSteps) {
  TPrintViewFixture f;
  f.AddParagraphs(60);
  f.Assign();
  const Integer pages = f.FormatPages();
  TPrintableRVData* m = f.Main();
  ASSERT_GE(pages, 2);
  EXPECT_EQ(m->PhysM, TRect(0, 0, 0, 0));
  EXPECT_EQ(m->TmpMNormal, TRect(76, 76, 76, 76));
  EXPECT_EQ(f.View()->ClientWidth(), 642);
  EXPECT_EQ(m->ContentHeightNormal, 971);
  EXPECT_EQ(m->ContentHeightNormal - m->TmpTMPix - m->TmpBMPix, 961);
  for (Integer p = 1; p <= pages; ++p) EXPECT_LE(m->Pages->GetItem(p - 1)->DocumentHeight, 961) << p;
  // Starting, proceeding ... finished with the number of pages.
  ASSERT_GE(f.Steps.size(), 3u);
  EXPECT_EQ(f.Steps.front(), std::make_pair(0, rvpsStarting));
  EXPECT_EQ(f.Steps[1], std::make_pair(0, rvpsProceeding));
  EXPECT_EQ(f.Steps.back(), std::make_pair(pages, rvpsFinished));
  for (size_t k = 1; k + 1 < f.Steps.size(); ++k) EXPECT_EQ(f.Steps[k].second, rvpsProceeding);
  // Page 0 draws nothing; numbers outside the printout are refused.
  auto blank = f.Draw(0);
  EXPECT_EQ(CountColor(*blank, clWhite), blank->GetWidth() * blank->GetHeight());
  ExpectInvalidPage(m, 0);
  ExpectInvalidPage(m, pages + 1);
  EXPECT_NO_THROW(m->ValidatePageNo(pages));
  // Without a style sheet there is no canvas: nothing is formatted and no page is kept.
  f.View()->SetStyle(nullptr);
  EXPECT_EQ(f.FormatPages(), 0);
  EXPECT_EQ(m->Pages->Count(), 0);
  EXPECT_EQ(m->DrawItems.Count(), 0);
}

TEST(PrintableViewTest, PageKindsHeadersFootersAndMirroredMargins) {
  TPrintViewFixture f;
  f.Print->SetTitlePage(true);
  f.Print->SetFacingPages(true);
  f.Print->SetMirrorMargins(true);
  f.Print->Margins()->SetRight(30);
  RUrozEzad* header = f.MakeHeader(u"A header of several lines", 6);
  RUrozEzad* footer = f.MakeHeader(u"A footer", 5);
  f.AddParagraphs(80);
  f.Assign();
  TPrintableRVData* m = f.Main();
  m->SetHeaderOrFooter(header->RVData, rvhftNormal, true);
  m->SetHeaderOrFooter(footer->RVData, rvhftNormal, false);
  ASSERT_GE(f.FormatPages(), 3);
  EXPECT_EQ(m->GetPageKind(1), rvhftFirstPage);
  EXPECT_EQ(m->GetPageKind(2), rvhftEvenPages);
  EXPECT_EQ(m->GetPageKind(3), rvhftNormal);
  // Only normal pages have the header and footer.
  EXPECT_EQ(m->GetHeaderForPage(1), nullptr);
  EXPECT_EQ(m->GetFooterForPage(2), nullptr);
  TRVHeaderFooterRVData* hd = m->GetHeaderForPage(3);
  TRVHeaderFooterRVData* ft = m->GetFooterForPage(3);
  ASSERT_TRUE(hd && ft);
  // The tall header pushes the text down, the footer raises its bottom; other kinds keep theirs.
  EXPECT_EQ(hd->Top, 38);
  EXPECT_GT(hd->Top + hd->DocumentHeight, 76);
  EXPECT_EQ(m->TmpMNormal.Top, hd->Top + hd->DocumentHeight);
  EXPECT_EQ(m->TmpMNormal.Bottom, ft->DocumentHeight + 38);
  EXPECT_EQ(ft->Top, 1123 - m->TmpMNormal.Bottom);
  EXPECT_EQ(m->ContentHeightNormal, 1123 - m->TmpMNormal.Top - m->TmpMNormal.Bottom);
  EXPECT_EQ(m->TmpMFirstPage.Top, 76);
  EXPECT_EQ(m->TmpMEvenPages.Bottom, 76);
  EXPECT_EQ(m->ContentHeightFirstPage, 971);
  // Mirrored: even pages start at the right margin's width.
  EXPECT_EQ(m->TmpLMMir, 113);
  EXPECT_EQ(m->GetPrintableAreaLeft(2), 113);
  EXPECT_EQ(m->GetPrintableAreaLeft(3), 76);
  // The title page prints no header: the normal one is not drawn there.
  TSidenoteRecorder recorder;
  f.Draw(1);
  EXPECT_FALSE(recorder.Drew(hd));
  f.Draw(3);
  EXPECT_TRUE(recorder.Drew(hd));
  EXPECT_TRUE(recorder.Drew(ft));
}

// The PDF-file printer with an unprintable strip of 30 mm at its left: the left margin of 20 mm
// lies inside it.
TEST(PrintableViewTest, MarginsInsideTheUnprintableArea) {
  const struct {
    TRVFixMarginsMode Mode;
    bool Corrected;
  } cases[] = {{rvfmmAutoCorrect, true}, {rvfmmIgnore, false}};
  for (const auto& c : cases) {
    TPdfPrinterScope pdf(u"unused.pdf", 96);
    Printer()->SetUnprintableMargins(300, 0, 0, 0);
    TPrintViewFixture f;
    f.Print->VirtualPrinter()->Active = false;
    f.Print->FFixMarginsMode = c.Mode;
    f.AddParagraphs(3);
    f.Assign();
    ASSERT_EQ(f.FormatPages(), 1);
    TPrintableRVData* m = f.Main();
    EXPECT_EQ(m->PhysM, TRect(113, 0, 0, 0));
    EXPECT_EQ(m->GetPageWidth(), Printer()->PageWidth());
    EXPECT_EQ(m->PhysM.Left + m->GetPageWidth() + m->PhysM.Right, GetDeviceCaps(Printer()->Handle(), PHYSICALWIDTH));
    if (c.Corrected) {
      EXPECT_EQ(m->TmpMNormal.Left, 0);
      EXPECT_EQ(m->TmpMNormal.Right, 76 - 37);
      EXPECT_EQ(m->TmpLMMir, 0);
    } else {
      EXPECT_EQ(m->TmpMNormal.Left, 76 - 113);
      EXPECT_EQ(m->TmpMNormal.Right, 76);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Page events around the printed range

TEST(PrintableViewTest, PageEventsAndHeadersFollowThePrintedRange) {
  TPrintViewFixture f;
  RUrozEzad* header = f.MakeHeader(u"Header");
  f.AddParagraphs(100);
  f.Assign();
  f.Main()->SetHeaderOrFooter(header->RVData, rvhftNormal, true);
  ASSERT_GE(f.FormatPages(), 3);
  std::vector<std::string> events;
  f.Print->FOnPagePrepaint = [&](TRVPrint*, Integer PageNo, TCanvas*, bool, const TRect&, const TRect&) {
    events.push_back("pre" + std::to_string(PageNo));
  };
  f.Print->FOnPagePostPaint = [&](TRVPrint*, Integer PageNo, TCanvas*, bool, const TRect&, const TRect&) {
    events.push_back("post" + std::to_string(PageNo));
  };
  // Items that lie inside page 2, away from its first and last draw items.
  TPrintableRVData* m = f.Main();
  const Integer firstItem = m->DrawItems[m->Pages->GetItem(1)->StartDrawItemNo]->ItemNo;
  const Integer lastItem = m->DrawItems[m->Pages->GetItem(2)->StartDrawItemNo - 1]->ItemNo;
  ASSERT_GT(lastItem - firstItem, 2);
  const struct {
    Integer Min, Max;
    bool Header;
    std::vector<std::string> Events;
  } cases[] = {
      {0, -1, true, {"pre2", "post2"}},
      {firstItem + 1, -1, false, {"pre2", "post2"}},
      {0, lastItem - 1, true, {"pre2"}},
  };
  for (const auto& c : cases) {
    f.Print->FMinPrintedItemNo = c.Min;
    f.Print->FMaxPrintedItemNo = c.Max;
    events.clear();
    TSidenoteRecorder recorder;
    f.Draw(2);
    EXPECT_EQ(events, c.Events) << c.Min << ".." << c.Max;
    EXPECT_EQ(recorder.Drew(m->Header.get()), c.Header) << c.Min << ".." << c.Max;
  }
}

// A page that raises while its text is drawn inside the clipped margins gets its clip back.
TEST(PrintableViewTest, APageThatFailsGivesBackTheMarginClip) {
  TPrintViewFixture f;
  f.AddParagraphs(3);
  f.Assign();
  ASSERT_EQ(f.FormatPages(), 1);
  f.Print->FClipMargins = true;
  f.Style.OnDrawParaBack = [](TRVStyle*, TCanvas*, Integer, const TRect&, bool&) { throw Exception("drawing fails"); };
  auto bmp = f.Draw(0);
  HRGN clip = CreateRectRgn(0, 0, 1, 1);
  ASSERT_EQ(GetClipRgn(bmp->Canvas()->GetHandle(), clip), 0);
  EXPECT_THROW(f.View()->DrawPage(1, bmp->Canvas(), false, true, false), Exception);
  EXPECT_EQ(GetClipRgn(bmp->Canvas()->GetHandle(), clip), 0);
  EXPECT_FALSE(f.Main()->RgnSaved);
  EXPECT_EQ(f.Main()->Rgn, 0u);
  DeleteObject(clip);
  // Drawn whole, the page leaves no clip either.
  f.Style.OnDrawParaBack = nullptr;
  f.View()->DrawPage(1, bmp->Canvas(), false, true, false);
  EXPECT_EQ(GetClipRgn(bmp->Canvas()->GetHandle(), clip = CreateRectRgn(0, 0, 1, 1)), 0);
  DeleteObject(clip);
}

// ---------------------------------------------------------------------------------------------
// Footnotes

class FootnoteTest : public testing::Test {
 protected:
  void Build(Integer NoteStyle) {
    f.Add(u"A paragraph with three notes", 0, 0);
    for (Integer k = 0; k < 3; ++k)
      Notes.push_back(f.AddNote<TRVFootnoteItemInfo>(u"The text of a footnote", 1 + k, NoteStyle));
    f.AddParagraphs(4);
    f.Assign();
    ASSERT_EQ(f.FormatPages(), 1);
    Page = f.Main()->Pages->GetItem(0);
    ASSERT_TRUE(Page->FootnoteRVDataList);
  }
  TPrintViewFixture f;
  std::vector<TRVFootnoteItemInfo*> Notes;
  TRVPageInfo* Page = nullptr;
};

TEST_F(FootnoteTest, NotesStackUpFromTheBottomMarginAndMoveBelowTheText) {
  Build(0);
  TRVFootnoteRefList& list = *Page->FootnoteRVDataList;
  ASSERT_EQ(list.Count(), 3);
  Integer bottom = 1123 - 76;
  for (Integer k = 2; k >= 0; --k) {
    EXPECT_EQ(list[k]->Footnote, Notes[k]);
    EXPECT_EQ(list[k]->IndexOnPage, k + 1);
    EXPECT_EQ(list[k]->Left, 76 + 5);
    EXPECT_EQ(list[k]->Top + list[k]->DocumentHeight, bottom);
    bottom = list[k]->Top;
  }
  // Text reaching below the first note moves every note of the page down by as much.
  std::vector<Integer> tops;
  for (Integer k = 0; k < 3; ++k) tops.push_back(list[k]->Top);
  TPrintableRVData* m = f.Main();
  const Integer T = list[0]->Top + 25;
  Page->DocumentHeight = T - 76 - m->TmpTMPix - f.View()->NoteSeparatorHeight();
  f.Print->AdjustFootnotePositions();
  for (Integer k = 0; k < 3; ++k) EXPECT_EQ(list[k]->Top, tops[k] + 25);
  f.Print->AdjustFootnotePositions();
  EXPECT_EQ(list[0]->Top, T);
}

// The separator is a third of the text width at the start of the line (the end for right to
// left), at the first note's top less half its height.
TEST_F(FootnoteTest, TheSeparatorIsAThirdOfTheTextWidth) {
  for (TRVBiDiMode mode : {rvbdLeftToRight, rvbdRightToLeft}) {
    f.Source->SetBiDiMode(mode);
    Notes.clear();
    f.Source->RVData->Clear();
    Build(0);
    auto bmp = f.Draw(1);
    const Integer H = f.View()->NoteSeparatorHeight();
    ASSERT_GT(H, 2);
    const Integer W = 642 - 10, W3 = W / 3;
    const Integer X = 81 + (mode == rvbdRightToLeft ? W - W3 : 0);
    const auto rows = SeparatorRows(*bmp);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Y, (*Page->FootnoteRVDataList)[0]->Top - H / 2);
    EXPECT_EQ(rows[0].From, X + H / 2);
    EXPECT_EQ(rows[0].To, X + W3 - H - 1);
  }
}

// A note whose reference is not printed is not drawn, nor, for the page's first, the separator.
TEST_F(FootnoteTest, NotesOfReferencesOutsideThePrintedRangeAreNotDrawn) {
  Build(f.ColoredStyle(clRed));
  // Items: the paragraph, the three references, the paragraphs after them.
  const struct {
    Integer MinItem;
    bool NotesDrawn, Separator;
  } cases[] = {{0, true, true}, {2, true, false}, {4, false, false}};
  for (const auto& c : cases) {
    f.Print->FMinPrintedItemNo = c.MinItem;
    auto bmp = f.Draw(1);
    EXPECT_EQ(CountColor(*bmp, clRed) > 0, c.NotesDrawn) << c.MinItem;
    EXPECT_EQ(SeparatorRows(*bmp).size(), c.Separator ? 1u : 0u) << c.MinItem;
  }
}

// ---------------------------------------------------------------------------------------------
// Endnotes

TEST(EndnoteTest, AShortEndnoteFollowsTheTextAfterAShortSeparator) {
  TPrintViewFixture f;
  f.AddParagraphs(3);
  f.AddNote<TRVEndnoteItemInfo>(u"An endnote");
  f.Assign();
  ASSERT_EQ(f.FormatPages(), 1);
  TRVEndnoteList& notes = *f.View()->FEndnotes;
  ASSERT_EQ(notes.Count(), 1);
  ASSERT_EQ(notes.Pages.Count(), 1);
  EXPECT_EQ(notes.Pages.Get(0)->Index, 0);
  EXPECT_FALSE(notes.Get(0)->FromNewPage);
  EXPECT_EQ(f.Print->PagesCount(), 1);
  auto bmp = f.Draw(1);
  const auto rows = SeparatorRows(*bmp);
  ASSERT_EQ(rows.size(), 1u);
  const Integer H = f.View()->NoteSeparatorHeight();
  EXPECT_EQ(rows[0].Y, 76 + f.Main()->TmpTMPix + notes.Get(0)->StartAt - H / 2);
  EXPECT_LT(rows[0].To - rows[0].From, 632 / 3);
}

TEST(EndnoteTest, AnEndnoteThatDoesNotFitStartsANewPage) {
  TPrintViewFixture f;
  TParaInfo* together = f.Style.ParaStyles()->Add();
  together->SetOptions({rvpaoKeepLinesTogether});
  for (Integer i = 0; i < 42; ++i) f.Add(u"A line", 0, 0);
  auto* note = f.AddNote<TRVEndnoteItemInfo>(u"", 0);
  note->Document()->AddNL(Words(500), 0, together->Index());
  f.Assign();
  const Integer textPages = 1;
  ASSERT_EQ(f.FormatPages(), textPages + 1);
  TRVEndnoteList& notes = *f.View()->FEndnotes;
  ASSERT_EQ(notes.Pages.Count(), 2);
  EXPECT_EQ(notes.Pages.Get(0)->Index, -1);
  EXPECT_EQ(notes.Pages.Get(1)->Index, 0);
  EXPECT_TRUE(notes.Get(0)->FromNewPage);
  EXPECT_EQ(f.Print->PagesCount(), 2);
  // The last page of text shows none; the new page has a full-width separator.
  auto text = f.Draw(1);
  EXPECT_TRUE(SeparatorRows(*text).empty());
  auto next = f.Draw(2);
  const auto rows = SeparatorRows(*next);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_GT(rows[0].To - rows[0].From, 632 / 2);
  // An out-of-range record draws nothing.
  auto canvas = f.Draw(0);
  EXPECT_NO_THROW(notes.DrawPage(3, 3, 3, 5, canvas->Canvas(), false, true, false));
}

TEST(EndnoteTest, ALongEndnoteRepeatsItsSeparatorAndShortOnesShareItsLastPage) {
  TPrintViewFixture f;
  f.AddParagraphs(2);
  f.AddNote<TRVEndnoteItemInfo>(u"A line of a long endnote", 90);
  f.AddNote<TRVEndnoteItemInfo>(u"Short");
  f.AddNote<TRVEndnoteItemInfo>(u"Short too");
  f.Assign();
  const Integer pages = f.FormatPages();
  ASSERT_GE(pages, 2);
  TRVEndnoteList& notes = *f.View()->FEndnotes;
  ASSERT_EQ(notes.Count(), 3);
  EXPECT_GE(notes.Get(0)->Pages->Count(), 2);
  EXPECT_FALSE(notes.Get(1)->FromNewPage);
  EXPECT_FALSE(notes.Get(2)->FromNewPage);
  EXPECT_EQ(f.Print->PagesCount(), 1 + notes.Pages.Count() - 1);
  EXPECT_EQ(pages, f.Print->PagesCount());
  for (Integer k = 1; k < notes.Pages.Count(); ++k) {
    EXPECT_EQ(notes.Pages.Get(k)->Index, 0);
    EXPECT_EQ(notes.Pages.Get(k)->Page, k + 1);
  }
  // Every page after the first has one full-width separator at its top, and no other.
  const Integer H = f.View()->NoteSeparatorHeight();
  for (Integer p = 2; p <= pages; ++p) {
    auto bmp = f.Draw(p);
    const auto rows = SeparatorRows(*bmp);
    ASSERT_EQ(rows.size(), 1u) << p;
    EXPECT_EQ(rows[0].Y, 76 + f.Main()->TmpTMPix + H - H / 2) << p;
    EXPECT_GT(rows[0].To - rows[0].From, 632 / 2) << p;
  }
}

}  // namespace
