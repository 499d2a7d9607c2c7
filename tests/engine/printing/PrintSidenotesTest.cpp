// Sidenotes and text boxes on printed pages: their sizes and places by anchors, margins of either
// parity, shares and alignments, the content inside a box of fixed height, and their drawing
// under or over the text, with composed translucent fills and the printed item range. The virtual
// printer's pages are 794 x 1123 pixels at 96 pixels per inch with margins of 20 mm (76 pixels).
#include <gtest/gtest.h>
#include <algorithm>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PrintViewTestDocs.h"
#include "Pictures.h"
#include "RVErrors.h"
#include "RVFieldItems.h"
#include "RVGrIn.h"
#include "RVSidenote.h"
#include "SysUtils.h"

namespace {

// 20 mm at 96 pixels per inch is 20 / 25.4 * 96 = 75.6, rounded to 76. The main text area is then
// 794 - 2 * 76 = 642 pixels wide.
constexpr Integer kMargin = 76, kPageWidth = 794;

// No frame and no padding: the content box is the whole box.
void NoPadding(TRVSidenoteItemInfo* Box) {
  // With frame and offsets gone, FullRect can be compared directly with the widths, heights and
  // places the tests set; otherwise each expected number would have to include them.
  TRVBoxProperties* p = Box->BoxProperties();
  p->Border()->SetStyle(rvbNone);
  for (TRVRect* r : {p->Background()->BorderOffsets(), p->Border()->BorderOffsets()}) {
    r->SetLeft(0);
    r->SetTop(0);
    r->SetRight(0);
    r->SetBottom(0);
  }
}

class PrintSidenotesTest : public testing::Test {
 protected:
  // A text box whose content is Content, anchored after the text of paragraph Para (from 0) of
  // Paragraphs one-line paragraphs; no padding, width Width pixels, drawn above the text.
  TRVTextBoxItemInfo* AddBox(const std::u16string& Content, Integer Width = 100) {
    // The box is appended after what has been added so far, so the order of AddBox and AddLines
    // decides which line, and hence which page, it is anchored to.
    auto* box = f->AddNote<TRVTextBoxItemInfo>(Content);
    TRVBoxProperties* p = box->BoxProperties();
    p->SetWidth(Width);
    p->SetWidthType(rvbwtAbsolute);
    NoPadding(box);
    TRVBoxPosition* pos = box->BoxPosition();
    // Both anchors are the main text area and both positions are alignments, a common start from
    // which each test changes just what it examines.
    pos->SetHorizontalAnchor(rvhanMainTextArea);
    pos->SetVerticalAnchor(rvvanMainTextArea);
    pos->SetHorizontalPositionKind(rvfpkAlignment);
    pos->SetVerticalPositionKind(rvfpkAlignment);
    return box;
  }
  void AddLines(Integer From, Integer Count) {
    for (Integer i = From; i < From + Count; ++i) f->Add((u"Line " + UTF8ToString(std::to_string(i))).c_str());
  }
  Integer Format() {
    // The boxes must have their final properties before this call, as their places are worked out
    // while the pages are formatted.
    f->Print->AssignSource(f->Source.get());
    return f->Print->FormatPages();
  }
  // The boxes placed for an item, with their pages.
  std::vector<std::pair<Integer, TRVSidenotePtblRVData*>> Placed(TRVSidenoteItemInfo* Item) {
    // Walks the pages from 1 and skips those without a sidenote list. A box is recognised by the
    // item it was made from, so the result is empty for an item that was not placed and has
    // several entries for one placed repeatedly.
    std::vector<std::pair<Integer, TRVSidenotePtblRVData*>> found;
    for (Integer p = 1; p <= f->Main()->Pages->Count(); ++p)
      if (TRVSidenoteList* list = f->Main()->GetSidenoteList(p))
        for (Integer k = 0; k < list->Count(); ++k)
          if (auto* d = static_cast<TRVSidenotePtblRVData*>(list->GetItems(k)); d->Sidenote == Item)
            found.push_back({p, d});
    return found;
  }
  TRVSidenotePtblRVData* Only(TRVSidenoteItemInfo* Item) {
    // Records a failure unless there is exactly one placement. The check is not fatal here, so the
    // result is null when there is none and the first when there are more.
    auto placed = Placed(Item);
    EXPECT_EQ(placed.size(), 1u);
    return placed.empty() ? nullptr : placed[0].second;
  }

  void Fresh() {
    // The old document is destroyed before the new one is built. Pointers to its boxes are invalid
    // from here on, so tests add their boxes again after this call.
    f.reset();
    f = std::make_unique<TPrintViewFixture>();
  }
  std::unique_ptr<TPrintViewFixture> f = std::make_unique<TPrintViewFixture>();
};

TEST_F(PrintSidenotesTest, InnerAndOuterMarginsFollowThePageParity) {
  // The columns give the box's left edge and width on page 1 (odd) and page 2 (even). The inner
  // margin is the left one on odd pages and the right one on even pages. Mirrored, page 2 has 151
  // pixels on the left and 76 on the right, so its inner margin starts at 794 - 76 = 718.
  const struct {
    TRVHorizontalAnchor Anchor;
    bool Mirror;
    Integer Left1, Width1, Left2, Width2;
  } cases[] = {
      // The right margin is 40 mm (151 pixels).
      {rvhanInnerMargin, false, 0, kMargin, kPageWidth - 151, 151},
      {rvhanOuterMargin, false, kPageWidth - 151, 151, 0, kMargin},
      // Mirrored: even pages have the wide margin on the left.
      {rvhanInnerMargin, true, 0, kMargin, kPageWidth - kMargin, kMargin},
      {rvhanOuterMargin, true, kPageWidth - 151, 151, 0, 151},
  };
  for (const auto& c : cases) {
    Fresh();
    f->Print->Margins()->SetRight(40);
    f->Print->SetMirrorMargins(c.Mirror);
    TRVTextBoxItemInfo* box1 = AddBox(u"one");
    // These lines separate the two anchors: the first box stays on page 1 and the second, added
    // after them, falls on page 2.
    AddLines(0, 80);
    TRVTextBoxItemInfo* box2 = AddBox(u"two");
    for (auto* box : {box1, box2}) {
      box->BoxPosition()->SetHorizontalAnchor(c.Anchor);
      box->BoxProperties()->SetWidthType(c.Anchor == rvhanInnerMargin ? rvbwtRelInnerMargin : rvbwtRelOuterMargin);
      // Widths relative to a margin are in thousandths of a percent: 100000 is the whole margin,
      // so the box's width shows which margin was used.
      box->BoxProperties()->SetWidth(100000);
    }
    ASSERT_EQ(Format(), 2);
    const auto p1 = Placed(box1), p2 = Placed(box2);
    // Fatal, because the first entries are read without a further check below.
    ASSERT_EQ(p1.size(), 1u);
    ASSERT_EQ(p2.size(), 1u);
    EXPECT_EQ(p1[0].first, 1);
    EXPECT_EQ(p2[0].first, 2);
    // Comparing the four numbers as vectors shows them together when one of them is wrong.
    EXPECT_EQ(std::vector<Integer>({p1[0].second->FullRect.Left, p1[0].second->FullRect.Width(),
                                    p2[0].second->FullRect.Left, p2[0].second->FullRect.Width()}),
              std::vector<Integer>({c.Left1, c.Width1, c.Left2, c.Width2}))
        << c.Anchor << " mirror " << c.Mirror;
  }
}

TEST_F(PrintSidenotesTest, SharesAndAlignments) {
  // Centred in the main text area: 642 - 200 = 442 pixels of free space, 221 on each side.
  TRVTextBoxItemInfo* centred = AddBox(u"centred", 200);
  centred->BoxPosition()->SetHorizontalAlignment(rvfphalCenter);
  // Wider than the text area: it starts left of it.
  TRVTextBoxItemInfo* wide = AddBox(u"wide", 700);
  // The free space is negative here: (642 - 700) / 2 = -29, so the box begins 29 pixels to the
  // left of the text area.
  wide->BoxPosition()->SetHorizontalAlignment(rvfphalCenter);
  // Half of the 101-pixel left margin: 50.5 rounds to the even 50.
  TRVTextBoxItemInfo* share = AddBox(u"share", 20);
  share->BoxPosition()->SetHorizontalAnchor(rvhanLeftMargin);
  share->BoxPosition()->SetHorizontalPositionKind(rvfpkPercentPosition);
  // 50000 stands for 50 percent. In this first document the left margin is 76 pixels, which puts
  // the box at 38; the margin of 101 pixels belongs to the second document below.
  share->BoxPosition()->SetHorizontalOffset(50000);
  // At the bottom of the page, and 30 pixels below the top of the text area.
  TRVTextBoxItemInfo* bottom = AddBox(u"bottom");
  bottom->BoxPosition()->SetVerticalAnchor(rvvanPage);
  bottom->BoxPosition()->SetVerticalAlignment(rvfpvalBottom);
  TRVTextBoxItemInfo* offset = AddBox(u"offset");
  offset->BoxPosition()->SetVerticalPositionKind(rvfpkAbsPosition);
  offset->BoxPosition()->SetVerticalOffset(30);
  AddLines(0, 5);
  ASSERT_EQ(Format(), 1);
  EXPECT_EQ(Only(centred)->FullRect.Left, 297);
  EXPECT_EQ(Only(centred)->FullRect.Left - kMargin, 221);
  // The right edge is 297 + 200 = 497 and the text area ends at 76 + 642 = 718, which leaves the
  // same 221 pixels as on the left.
  EXPECT_EQ(kMargin + 642 - Only(centred)->FullRect.Right, 221);
  EXPECT_EQ(Only(wide)->FullRect.Left, kMargin - 29);
  EXPECT_EQ(Only(share)->FullRect.Left, 0 + 38);  // 76 pixels: 38
  EXPECT_EQ(Only(bottom)->FullRect.Bottom, 1123);
  EXPECT_EQ(Only(offset)->FullRect.Top, kMargin + 30);
  // A left margin of 101 pixels.
  Fresh();
  // The units are changed first, so that 101 is meant as pixels. An odd margin has a half that is
  // not a whole number, which is what the rounding check needs.
  f->Print->SetUnits(rvuPixels);
  f->Print->Margins()->SetLeft(101);
  TRVTextBoxItemInfo* half = AddBox(u"half", 20);
  half->BoxPosition()->SetHorizontalAnchor(rvhanLeftMargin);
  half->BoxPosition()->SetHorizontalPositionKind(rvfpkPercentPosition);
  half->BoxPosition()->SetHorizontalOffset(50000);
  AddLines(0, 2);
  ASSERT_EQ(Format(), 1);
  // Rounding halves upwards would give 51 here.
  EXPECT_EQ(Only(half)->FullRect.Left, 50);
}

TEST_F(PrintSidenotesTest, HeightsAndThePlaceOfTheContent) {
  TRVTextBoxItemInfo* autoBox = AddBox(u"auto");
  TRVTextBoxItemInfo* bottom = AddBox(u"bottom");
  // Fixed height with more room than the single line needs, so the bottom alignment has free space
  // to move the content down.
  bottom->BoxProperties()->SetHeightType(rvbhtAbsolute);
  bottom->BoxProperties()->SetHeight(200);
  bottom->BoxProperties()->SetVAlign(tlBottom);
  TRVTextBoxItemInfo* tall = AddBox(u"tall", 100);
  // Ten further paragraphs make the content much taller than the 20 pixels the box is given.
  for (Integer i = 0; i < 10; ++i) tall->Document()->AddNL(u"more", 0, 0);
  tall->BoxProperties()->SetHeightType(rvbhtAbsolute);
  tall->BoxProperties()->SetHeight(20);
  tall->BoxProperties()->SetVAlign(tlBottom);
  AddLines(0, 3);
  ASSERT_EQ(Format(), 1);
  TRVSidenotePtblRVData* a = Only(autoBox);
  // Without a height type set by the test, the box takes the height of its content.
  EXPECT_EQ(a->FullRect.Height(), a->DocumentHeight);
  EXPECT_GT(a->DocumentHeight, 0);
  TRVSidenotePtblRVData* b = Only(bottom);
  EXPECT_EQ(b->FullRect.Height(), 200);
  // The content ends at the lower edge of the box, so its top is the edge less its own height.
  EXPECT_EQ(b->Top, b->FullRect.Bottom - b->DocumentHeight);
  TRVSidenotePtblRVData* t = Only(tall);
  EXPECT_GT(t->DocumentHeight, 20);
  // Bottom alignment would put this content above the box, as it is taller than 20 pixels. The
  // shift stops at zero instead, and the content starts at the top edge.
  EXPECT_EQ(t->Top, t->FullRect.Top);
}

TEST_F(PrintSidenotesTest, AnchoredToTheLineOfItsAnchor) {
  AddLines(0, 10);
  // After the text of line 9, on its line.
  TRVTextBoxItemInfo* box = AddBox(u"at the line");
  box->BoxPosition()->SetHorizontalAnchor(rvhanCharacter);
  box->BoxPosition()->SetVerticalAnchor(rvvanLine);
  box->BoxPosition()->SetVerticalPositionKind(rvfpkAbsPosition);
  box->BoxPosition()->SetHorizontalPositionKind(rvfpkAbsPosition);
  box->BoxPosition()->SetHorizontalOffset(4);
  AddLines(10, 5);
  ASSERT_EQ(Format(), 1);
  TPrintableRVData* m = f->Main();
  Integer d = 0;
  while (d < m->DrawItems.Count() && m->DrawItems[d]->ItemNo != 10) ++d;
  // If no draw item belongs to the anchor, the search ends at Count, which must not be used as an
  // index.
  ASSERT_LT(d, m->DrawItems.Count());
  Integer lineTop = m->DrawItems[d]->Top;
  // The line's top is the smallest top of its draw items, with the extra space above each one
  // included. Walking back from the anchor ends at the item that starts the line, so earlier lines
  // do not count.
  for (Integer k = d; k >= 0; --k) {
    lineTop = std::min(lineTop, m->DrawItems[k]->Top - m->DrawItems[k]->GetExtraSpaceAbove());
    if (m->DrawItems[k]->FromNewLine) break;
  }
  TRVSidenotePtblRVData* placed = Only(box);
  // A draw item's left is measured from the text area, so the page margin is added, and then the
  // offset of 4 set above.
  EXPECT_EQ(placed->FullRect.Left, m->DrawItems[d]->Left + kMargin + 4);
  // Draw items have their tops in the coordinates of the whole document; subtracting the top of
  // page 1 gives the place on the page.
  EXPECT_EQ(placed->FullRect.Top, lineTop - m->GetPageTop(1, 1));
  EXPECT_LT(placed->FullRect.Top, m->DrawItems[d]->Top - m->GetPageTop(1, 1) + 1);
}

// The page of the fixture drawn, and how many pixels of a colour lie in a rectangle.
Integer CountColour(TBitmap& Bmp, const TRect& R, TColor Colour) {
  // The right and bottom edges are excluded, so a rectangle filled entirely gives exactly Width *
  // Height. Just exact matches count: a smoothed edge pixel of a letter does not.
  Integer n = 0;
  for (Integer y = R.Top; y < R.Bottom; ++y)
    for (Integer x = R.Left; x < R.Right; ++x)
      if (Bmp.Canvas()->GetPixel(x, y) == Colour) ++n;
  return n;
}

TEST_F(PrintSidenotesTest, BelowTheTextItIsCoveredAboveItCovers) {
  const TColor fill = TColor(0x00FFFF), ink = TColor(0x0000C0);
  const Integer inkStyle = f->ColoredStyle(ink);
  TRVTextBoxItemInfo* below = AddBox(u"", 300);
  TRVTextBoxItemInfo* above = AddBox(u"", 300);
  for (auto* box : {below, above}) {
    box->BoxProperties()->SetHeightType(rvbhtAbsolute);
    box->BoxProperties()->SetHeight(60);
    box->BoxProperties()->Background()->SetColor(fill);
    // The lower box stays at offset 0 and the upper one is moved down by 200 below, so their
    // heights of 60 do not overlap and each can be counted separately.
    box->BoxPosition()->SetVerticalPositionKind(rvfpkAbsPosition);
  }
  below->BoxPosition()->SetPositionInText(rvpitBelowText);
  above->BoxPosition()->SetVerticalOffset(200);
  // Wide letters in one pure colour give the lines many pixels of exactly that ink to be counted.
  for (Integer i = 0; i < 20; ++i) f->Add(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", inkStyle);
  ASSERT_EQ(Format(), 1);
  auto bmp = f->Draw(1);
  const TRect rb = Only(below)->FullRect, ra = Only(above)->FullRect;
  // Both colours are found in the lower box: the fill has been drawn, and the letters over it.
  EXPECT_GT(CountColour(*bmp, rb, fill), 0);
  EXPECT_GT(CountColour(*bmp, rb, ink), 0);
  // Each pixel of the upper box has the fill's colour, so no part of a letter shows through.
  EXPECT_EQ(CountColour(*bmp, ra, fill), ra.Width() * ra.Height());
  EXPECT_EQ(CountColour(*bmp, ra, ink), 0);
  // Outside the printed items, a box is not drawn.
  f->Print->FMinPrintedItemNo = 2;
  auto skipped = f->Draw(1);
  // The two boxes are items 0 and 1, since they were added before any text. A first printed item
  // of 2 leaves them out.
  EXPECT_EQ(CountColour(*skipped, ra, fill), 0);
}

TEST_F(PrintSidenotesTest, ATranslucentFillIsComposedEvenly) {
  TRVTextBoxItemInfo* box = AddBox(u"", 120);
  box->BoxProperties()->SetHeightType(rvbhtAbsolute);
  box->BoxProperties()->SetHeight(80);
  // The lowest byte of a TColor is red, so this is pure red, and the opacity of 50000 below means
  // 50 percent.
  box->BoxProperties()->Background()->SetColor(TColor(0x0000FF));
  box->BoxProperties()->Background()->SetOpacity(50000);
  AddLines(0, 1);
  ASSERT_EQ(Format(), 1);
  auto bmp = f->Draw(1);
  const TRect r = Only(box)->FullRect;
  // Half red over the white page, the same everywhere: no stray line crosses the fill.
  const TColor first = bmp->Canvas()->GetPixel(r.Left, r.Top);
  // Neither the paper's white nor full red: the fill was mixed with what lies under it.
  EXPECT_NE(first, clWhite);
  EXPECT_NE(first, TColor(0x0000FF));
  // If the fill were composed from overlapping pieces, the pixels in the overlap would be mixed
  // twice and differ from the first one.
  EXPECT_EQ(CountColour(*bmp, r, first), r.Width() * r.Height());
}

TEST_F(PrintSidenotesTest, ABoxThatFailsToDrawForgetsItsItem) {
  TRVTextBoxItemInfo* box = AddBox(u"");
  // The checkpoint is inside the box's own content, so the handler below runs while the box is
  // being drawn and not during the body text.
  box->Document()->AddNamedCheckpoint(u"mark");
  box->Document()->AddNL(u"content", 0, 0);
  AddLines(0, 2);
  ASSERT_EQ(Format(), 1);
  f->Print->FOnDrawCheckpoint = [](TCustomRVPrint*, TCustomRVData*, Integer, Integer, Integer) {
    throw Exception("checkpoint fails");
  };
  EXPECT_THROW(f->Draw(1), Exception);
  // The main document refers to the current box's item while drawing it. The reference must be
  // cleared when the drawing raises too, or later drawing would still take itself to be inside
  // that box.
  EXPECT_EQ(f->Main()->FTextBoxItem, nullptr);
}

TEST_F(PrintSidenotesTest, HiddenBoxesAndHeaderBoxes) {
  TRVTextBoxItemInfo* hidden = AddBox(u"hidden");
  hidden->SetExtraIntProperty(rvepHidden, 1);
  AddLines(0, 3);
  RUrozEzad* header = f->MakeHeader(u"Header");
  // Made by hand, as the fixture's AddNote appends to the main document and this box has to belong
  // to the header's.
  auto note = std::make_unique<TRVTextBoxItemInfo>(header->RVData, 0, 1, false);
  // Ownership moves to the header's document below, after which the unique pointer is empty; this
  // plain pointer is kept for the comparison at the end.
  TRVTextBoxItemInfo* inHeader = note.get();
  note->Document()->AddNL(u"in the header", 0, 0);
  NoPadding(inHeader);
  note->BoxPosition()->SetHorizontalAnchor(rvhanInnerMargin);
  note->BoxPosition()->SetHorizontalPositionKind(rvfpkAlignment);
  note->ParaNo = -1;
  header->RVData->AddItem(u"", std::move(note));
  f->Print->SetHeader(header->RVData, rvhftNormal);
  ASSERT_EQ(Format(), 1);
  EXPECT_TRUE(Placed(hidden).empty());
  // A header's box is placed once, on a normal (odd) page: in the left margin.
  TRVHeaderFooterRVData* hf = f->Main()->Header.get();
  // Checked first because the list is dereferenced in the following lines.
  ASSERT_TRUE(hf->Sidenotes);
  ASSERT_EQ(hf->Sidenotes->Count(), 1);
  auto* d = static_cast<TRVSidenotePtblRVData*>(hf->Sidenotes->GetItems(0));
  EXPECT_EQ(d->Sidenote, inHeader);
  // The inner margin of an odd page is the left one, which begins at the edge of the sheet.
  EXPECT_EQ(d->FullRect.Left, 0);
  // Shown with hidden text.
  TRVOptions options = f->Print->rv->Options();
  // The option is added to a copy of the current set, so the other options keep their values when
  // it is put back.
  options.Include(rvoShowHiddenText);
  f->Print->rv->SetOptions(options);
  // Formatting again is enough for the option to take effect; the source is not assigned a second
  // time.
  ASSERT_EQ(f->Print->FormatPages(), 1);
  EXPECT_EQ(Placed(hidden).size(), 1u);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A whole printout through the component, read back from its PDF with poppler.

namespace fs = std::filesystem;

bool HaveCommand(const char* Name) {
  // Exit status 0 means that the shell has found the command.
  return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadText(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Mean colour of Size x Size blocks, so that renderers' smoothing of edges does not count.
std::vector<Integer> Blocks(TBitmap& Bmp, Integer W, Integer H, Integer Size) {
  // The result runs over the blocks row by row with three values for each, one per colour byte.
  // Strips narrower than a block at the right and bottom are ignored. Two results can be compared
  // index by index just when W, H and Size were the same for both.
  std::vector<Integer> out;
  for (Integer by = 0; by + Size <= H; by += Size)
    for (Integer bx = 0; bx + Size <= W; bx += Size)
      for (Integer shift : {0, 8, 16}) {
        Integer sum = 0;
        for (Integer y = by; y < by + Size; ++y)
          for (Integer x = bx; x < bx + Size; ++x) sum += (Bmp.Canvas()->GetPixel(x, y) >> shift) & 0xFF;
        // Integer mean of one channel. With Size 4 that is a sum of at most 16 * 255 = 4080
        // divided by 16.
        out.push_back(sum / (Size * Size));
      }
  return out;
}

TEST(PrintEndToEndTest, APrintoutWithNotesAndBoxesReadsBackAndLooksLikeItsPreview) {
  if (!HaveCommand("pdftotext") || !HaveCommand("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  // The process number keeps runs at the same time from sharing a folder.
  const fs::path dir = fs::temp_directory_path() / ("rv_e2e_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "printed.pdf";
  {
    TPdfPrinterScope pdf(UTF8ToString(file.string()), 96);
    TPrintViewFixture f;
    f.Print->VirtualPrinter()->Active = false;
    // 45 mm is 170 pixels, so the right margin has room for the boxes of 140 pixels with 15 on
    // each side.
    f.Print->Margins()->SetRight(45);
    RUrozEzad* header = f.MakeHeader(u"Running header");
    RUrozEzad* footer = f.MakeHeader(u"Page ");
    footer->RVData->AddItem(u"", std::make_unique<TRVPageNumberItemInfo>(footer->RVData, rvpntDefault, 0));
    f.Add(u"The first paragraph of the body carries a footnote");
    f.AddNote<TRVFootnoteItemInfo>(u"Footnote text");
    f.Add(u"The second paragraph has a sidenote");
    auto* side = f.AddNote<TRVSidenoteItemInfo>(u"Sidenote text");
    f.Add(u"The third paragraph has a text box");
    auto* box = f.AddNote<TRVTextBoxItemInfo>(u"Boxed words");
    // The cast gives both pointers the type of the sidenote, from which the text box derives, as a
    // braced list needs a single type.
    for (TRVSidenoteItemInfo* b : {side, static_cast<TRVSidenoteItemInfo*>(box)}) {
      b->BoxProperties()->SetWidth(140);
      b->BoxProperties()->Border()->SetStyle(rvbSingle);
      b->BoxProperties()->Border()->SetColor(clNavy);
      b->BoxPosition()->SetHorizontalAnchor(rvhanRightMargin);
      b->BoxPosition()->SetHorizontalPositionKind(rvfpkAlignment);
      b->BoxPosition()->SetHorizontalAlignment(rvfphalCenter);
    }
    box->BoxPosition()->SetVerticalAnchor(rvvanMainTextArea);
    // Moves the text box well down the page, away from the sidenote that shares its margin.
    box->BoxPosition()->SetVerticalOffset(400);
    box->BoxProperties()->Background()->SetColor(TColor(0xC0FFC0));
    for (Integer i = 0; i < 8; ++i) f.Add(u"More of the body text fills the page with ordinary lines.");
    f.Print->SetHeader(header->RVData, rvhftNormal);
    f.Print->SetFooter(footer->RVData, rvhftNormal);
    // The first page then shows the number 5, which cannot be confused with its real number 1.
    f.Print->FPageNoFromNumber = 5;
    f.Print->AssignSource(f.Source.get());
    ASSERT_EQ(f.Print->FormatPages(), 1);
    f.Print->Print(u"Printed", 1, true);
    ASSERT_TRUE(fs::exists(file));
    // The text of the page.
    const fs::path txt = dir / "page.txt";
    ASSERT_EQ(std::system(("pdftotext -f 1 -l 1 " + file.string() + " " + txt.string()).c_str()), 0);
    const std::string text = ReadText(txt);
    // The footer's page number counts from 5 (the field may stand apart from its label).
    const size_t label = text.find("Page");
    ASSERT_NE(label, std::string::npos) << text;
    // The search begins at the label, so a 5 earlier in the text is not taken for the page number.
    EXPECT_NE(text.find('5', label), std::string::npos) << text;
    for (const char* piece : {"Running header", "footnote", "Footnote text", "Sidenote text", "Boxed words",
                              "More of the body text"})
      EXPECT_NE(text.find(piece), std::string::npos) << piece << " in\n" << text;
    // The preview against the printed page.
    TBitmap preview;
    preview.SetPixelFormat(pf32bit);
    f.Print->MakePreview(1, &preview);
    // Rendering at 96 dots per inch gives the size of the preview, and -singlefile leaves the page
    // number out of the name, which makes it "page.png".
    ASSERT_EQ(std::system(("pdftoppm -r 96 -f 1 -l 1 -png -singlefile " + file.string() + " " +
                           (dir / "page").string())
                              .c_str()),
              0);
    TPngImage png;
    png.LoadFromFile(UTF8ToString((dir / "page.png").string()));
    TBitmap printed;
    printed.Assign(&png);
    printed.SetPixelFormat(pf32bit);
    // The page's size in pixels is not whole before rounding, so the two renderers may differ by
    // one pixel; the common part is compared.
    ASSERT_LE(std::abs(printed.GetWidth() - preview.GetWidth()), 1);
    ASSERT_LE(std::abs(printed.GetHeight() - preview.GetHeight()), 1);
    const Integer W = std::min(printed.GetWidth(), preview.GetWidth()),
                  H = std::min(printed.GetHeight(), preview.GetHeight());
    const auto a = Blocks(preview, W, H, 4), b = Blocks(printed, W, H, 4);
    Integer differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i] - b[i]) > 48) ++differ;
    // Each entry is one channel of a block. For 794 x 1123 pixels there are 198 * 280 * 3 = 166320
    // entries, so fewer than 831 of them may differ by more than 48.
    EXPECT_LT(differ, Integer(a.size() / 200)) << differ << " of " << a.size();
  }
  // By now the block above has closed the printer and the document that used the folder.
  fs::remove_all(dir);
}
