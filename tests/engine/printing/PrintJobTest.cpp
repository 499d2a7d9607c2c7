// Printing pages: the pages, sets, orders and copies sent to the PDF-file printer, a job that
// fails, the virtual printer's refusal and printing into the caller's job; the order in which the
// layers of a page are drawn; and a printed document read back from its PDF with poppler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FontEngine.h"
#include "Metafile.h"
#include "Pictures.h"
#include "PrintViewTestDocs.h"
#include "RVErrors.h"
#include "RVFuncs.h"
#include "RVListInfo.h"
#include "RVParaInfo.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "WinPictures.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class TTempDir {
 public:
  // The folder's name is built from the run's random seed and the current test's name, so an
  // object can be made only while a test is running. A folder left by an earlier run under the
  // same name is emptied first; otherwise a PDF from that run could pass for the output of this
  // one.
  TTempDir() {
    Path =
        fs::temp_directory_path() / ("rv_print_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TTempDir() { fs::remove_all(Path); }
  UnicodeString File(const std::string& Name) const { return UTF8ToString((Path / Name).string()); }
  fs::path Path;
};

// A three-page document printed on the PDF-file printer; the pages sent are logged.
class PrintJobTest : public testing::Test {
 protected:
  void SetUp() override {
    // The printer scope is made here and not as an initialised member because it needs the file
    // name from Dir.
    Pdf = std::make_unique<TPdfPrinterScope>(Dir.File("job.pdf"), 96);
    // With the virtual printer active PrintPages raises EVazeVedaError, so each job in these tests
    // needs it switched off.
    f.Print->VirtualPrinter()->Active = false;
    f.AddParagraphs(95);
    f.Assign();
    // The page numbers in the tests rely on these 95 paragraphs filling three pages. A fatal
    // failure in SetUp keeps the test body from running, so a changed layout is reported here and
    // not as wrong page lists.
    ASSERT_EQ(f.FormatPages(), 3);
    // Printed takes a page number just for the proceeding step, while Steps takes each step. A job
    // of three pages thus leaves three numbers in Printed, and the starting and finished steps
    // around them in Steps.
    f.Print->FOnPrinting = [this](TCustomVazeVeda*, Integer PageNo, TRVPrintingStep Step) {
      if (Step == rvpsProceeding) {
        Printed.push_back(PageNo);
        // The copy count has to be sampled during the job, because the printer is back at its
        // former count by the time PrintPages returns. The value of the last page sent remains.
        CopiesWhilePrinting = Printer()->GetCopies();
      }
      Steps.push_back(Step);
    };
  }
  // The hook is a global, so a value left behind would decide how the jobs of later tests make
  // their copies.
  void TearDown() override { RVPrinterCopiesHook = nullptr; }

  // Declared first, so destroyed last: the printer scope and the document are gone before the
  // folder with their file is removed.
  TTempDir Dir;
  std::unique_ptr<TPdfPrinterScope> Pdf;
  TPrintViewFixture f;
  std::vector<Integer> Printed;
  std::vector<TRVPrintingStep> Steps;
  Integer CopiesWhilePrinting = 0;
};

// Stands in for the driver's answer on how many copies it can make: 99 lets the printer make them,
// 1 makes the job send the pages repeatedly. The unary plus turns each lambda into a plain
// function pointer, which gives both branches of the conditional one type.
Integer (*DriverCopies(bool Can))() {
  return Can ? +[]() -> Integer { return 99; } : +[]() -> Integer { return 1; };
}

TEST_F(PrintJobTest, PagesSetsOrdersAndCopies) {
  // NewPages counts the page breaks after the first page sent, and PrinterCopies is the count set
  // at the printer during the job. Two collated copies of three pages send six pages: five breaks
  // and a printer count of 1. When the driver makes the copies, three pages go out with two breaks
  // and a count of 2.
  const struct {
    const char* Name;
    Integer First, Last, Copies;
    bool Collate;
    TRVPageSet Set;
    bool Ascending, DriverCopies;
    std::vector<Integer> Pages;
    Integer NewPages, PrinterCopies;
  } cases[] = {
      {"even pages", 1, 3, 1, true, rvpsEven, true, false, {2}, 0, 1},
      {"collated", 1, 3, 2, true, rvpsAll, true, false, {1, 2, 3, 1, 2, 3}, 5, 1},
      {"uncollated", 1, 3, 2, false, rvpsAll, true, false, {1, 1, 2, 2, 3, 3}, 5, 1},
      {"driver copies", 1, 3, 2, false, rvpsAll, true, true, {1, 2, 3}, 2, 2},
      {"descending", 1, 3, 1, true, rvpsAll, false, false, {3, 2, 1}, 2, 1},
      {"odd pages of 2..3", 2, 3, 1, true, rvpsOdd, true, false, {3}, 0, 1},
  };
  for (const auto& c : cases) {
    // The hook must be in place before PrintPages, which chooses between repeating pages and
    // setting the printer's count.
    RVPrinterCopiesHook = DriverCopies(c.DriverCopies);
    // The cases share one fixture, so the logs of the previous job have to go before the next one
    // begins.
    Printed.clear();
    Steps.clear();
    f.View()->PrintPages(c.First, c.Last, u"Job", c.Copies, c.Collate, c.Set, c.Ascending);
    EXPECT_EQ(Printed, c.Pages) << c.Name;
    // The page number can still be read after the job has ended. For the even pages of 1..3 just
    // page 2 is sent, so it is 1 and no break is expected.
    EXPECT_EQ(Printer()->PageNumber() - 1, c.NewPages) << c.Name;
    EXPECT_EQ(CopiesWhilePrinting, c.PrinterCopies) << c.Name;
    // The driver copies case raises the count to 2 for its job; it must be 1 again afterwards, or
    // the next job would be multiplied.
    EXPECT_EQ(Printer()->GetCopies(), 1) << c.Name;
    EXPECT_FALSE(Printer()->Printing()) << c.Name;
    // Fatal on purpose: front() and back() below are undefined on an empty vector.
    ASSERT_FALSE(Steps.empty());
    EXPECT_EQ(Steps.front(), rvpsStarting) << c.Name;
    EXPECT_EQ(Steps.back(), rvpsFinished) << c.Name;
  }
}

TEST_F(PrintJobTest, AnEmptySelectionBeginsNoJob) {
  // The range holds page 2 alone and the set asks for odd pages, so nothing is left to print.
  f.View()->PrintPages(2, 2, u"Job", 1, true, rvpsOdd, true);
  EXPECT_TRUE(Steps.empty());
  // A job with no pages must leave no trace: no step reported, no page counted and no file
  // created.
  EXPECT_EQ(Printer()->PageNumber(), 0);
  EXPECT_FALSE(fs::exists(Dir.Path / "job.pdf"));
}

TEST_F(PrintJobTest, AFailingJobIsClosedAndReported) {
  // A page that raises while drawn.
  Printer()->SetCopies(3);
  // Page 1 passes and page 2 raises, so the failure comes in the middle of a begun job. The
  // printer's count of 3 differs from the single copy asked for, which makes its restoration
  // visible.
  f.Print->FOnPagePrepaint = [](TRVPrint*, Integer PageNo, TCanvas*, bool, const TRect&, const TRect&) {
    if (PageNo == 2) throw Exception("page two fails");
  };
  EXPECT_THROW(f.View()->PrintPages(1, 3, u"Job", 1, true, rvpsAll, true), Exception);
  // Page 2 is missing from the log because a page is reported as proceeding after it has been
  // drawn, not before.
  EXPECT_EQ(Printed, std::vector<Integer>({1}));
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_EQ(Printer()->GetCopies(), 3);
  // The finished step has to come even when the job ends by an exception, so that a handler which
  // reacted to the start can clean up.
  EXPECT_EQ(Steps.back(), rvpsFinished);
  // The canvas belongs to the job that has just ended; a pointer kept past it would be used by
  // later measuring or drawing.
  EXPECT_EQ(f.Main()->PrinterCanvas, nullptr);
  // A job that cannot begin: no end of a job never begun.
  f.Print->FOnPagePrepaint = nullptr;
  // The log still holds the steps of the first job, and the whole sequence of the second is
  // compared below.
  Steps.clear();
  // The folders in this path are never created, so the file cannot be opened and beginning the job
  // raises EPrinter.
  Printer()->SetFileName(Dir.File("missing/folder/job.pdf"));
  EXPECT_THROW(f.View()->PrintPages(1, 3, u"Job", 1, true, rvpsAll, true), EPrinter);
  // The starting step is reported before the printer begins its job, which is why it appears here
  // and why it is paired with a finished step although no page was sent.
  EXPECT_EQ(Steps, std::vector<TRVPrintingStep>({rvpsStarting, rvpsFinished}));
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_EQ(Printer()->GetCopies(), 3);
}

TEST_F(PrintJobTest, TheVirtualPrinterRefusesAndContinuousPrintNeedsAJob) {
  f.Print->VirtualPrinter()->Active = true;
  // The refused calls would carry the title "Job", so a title that stays the same shows that the
  // refusal comes before anything is set at the printer.
  Printer()->SetTitle(u"untouched");
  // Three entry points must refuse alike. The unary plus turns the lambdas into function pointers
  // of one type, which the braced list needs to deduce its element type.
  for (auto print : {+[](TPrintableRV* v) { v->PrintPages(1, 3, u"Job", 1, true, rvpsAll, true); },
                     +[](TPrintableRV* v) { v->Print(u"Job", 1, true, rvpsAll, true); },
                     +[](TPrintableRV* v) { v->ContinuousPrint(); }}) {
    try {
      print(f.View());
      // Reached just when the call returns normally. The failure is recorded without leaving the
      // loop, so the other entry points are still tried.
      ADD_FAILURE() << "printed on the virtual printer";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), u"This operation is not supported for virtual printer");
    }
  }
  EXPECT_EQ(Printer()->GetTitle(), u"untouched");
  EXPECT_TRUE(Steps.empty());
  // Switched off so that the next refusal is due to the absent job and not to the virtual printer.
  f.Print->VirtualPrinter()->Active = false;
  // Outside a job there is nothing to print into.
  try {
    f.View()->ContinuousPrint();
    ADD_FAILURE() << "printed outside a job";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), u"Printing not in progress");
  }
  // Inside the caller's job: every page, no events.
  Printer()->BeginDoc();
  // ContinuousPrint neither begins nor ends the job; both stay with the caller, who could print
  // more into the same job before or after it.
  f.View()->ContinuousPrint();
  // The first page goes on the one that BeginDoc opened, so the three pages need two breaks and
  // the number stands at 3. It is read while the job is still open.
  EXPECT_EQ(Printer()->PageNumber(), 3);
  Printer()->EndDoc();
  EXPECT_TRUE(Steps.empty());
}

// ---------------------------------------------------------------------------------------------
// The layers of a page, recorded into a metafile: the first use of each layer's colour.

std::vector<TColor>* GColours = nullptr;

// Called by EnumEnhMetaFile once for each record. It looks at the records that set a colour or
// create a brush or pen, not at those that draw, so a layer is noticed when its colour is first
// selected or made. GColours must point to a list before the enumeration starts.
int CollectColours(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, void*) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(rec);
  // Reads a colour at a byte offset from the start of the record, or gives clNone when the record
  // is too short to hold four bytes there. The copy by memcpy avoids reading through a pointer of
  // another type.
  auto at = [&](size_t offset) -> TColor {
    if (offset + 4 > rec->nSize) return clNone;
    uint32_t v;
    std::memcpy(&v, bytes + offset, 4);
    return static_cast<TColor>(v);
  };
  TColor c = clNone;
  // The offsets include the 8-byte record header. In a pen record the handle index, style and
  // two-part width follow it, 4 + 4 + 8 bytes, so the colour is at 8 + 16 = 24. A brush has just
  // the index and style before its colour: 8 + 8 = 16.
  switch (rec->iType) {
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR: c = at(8); break;
    case EMR_CREATEBRUSHINDIRECT: c = at(16); break;
    case EMR_CREATEPEN: c = at(24); break;
    case EMR_EXTCREATEPEN: c = at(40); break;
    default: break;
  }
  // Keeping the first use alone turns a long recording into a short list: a colour selected again
  // for a later line does not appear a second time.
  if (c != clNone && std::find(GColours->begin(), GColours->end(), c) == GColours->end()) GColours->push_back(c);
  // Zero would stop the enumeration at this record.
  return 1;
}

TEST(PrintLayersTest, ThePageIsDrawnLayerByLayer) {
  // The seven colours must all differ, since the collector drops repeats and two layers with one
  // colour would merge into a single entry. The separator's grey is not assigned anywhere in this
  // test; it is expected from the engine itself.
  const TColor page = TColor(0xE0F0F0), header = TColor(0x0000C0), paraBack = TColor(0xC0FFC0), text = TColor(0x800000),
               footnote = TColor(0x008000), separator = TColor(0x808080), endnote = TColor(0x800080);
  TPrintViewFixture f;
  TParaInfo* para = f.Style.ParaStyles()->Add();
  para->Background()->SetColor(paraBack);
  const Integer textStyle = f.ColoredStyle(text);
  RUrozEzad* hd = f.MakeHeader(u"Header", 1, f.ColoredStyle(header));
  f.Add(u"The text of the page", textStyle, para->Index());
  f.AddNote<TRVFootnoteItemInfo>(u"A footnote", 1, f.ColoredStyle(footnote));
  f.AddNote<TRVEndnoteItemInfo>(u"An endnote", 1, f.ColoredStyle(endnote));
  f.Source->SetColor(page);
  f.Assign();
  f.Main()->SetHeaderOrFooter(hd->RVData, rvhftNormal, true);
  ASSERT_EQ(f.FormatPages(), 1);
  TMetafile mf;
  // An A4 sheet at 96 pixels per inch: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 = 1122.5,
  // rounded up.
  mf.SetWidth(794);
  mf.SetHeight(1123);
  {
    // The recording is handed to the metafile when its canvas is destroyed, so the canvas has a
    // block of its own that ends before the handle is read.
    TMetafileCanvas canvas(&mf, nullptr);
    f.View()->DrawPage(1, &canvas, false, true, false);
  }
  std::vector<TColor> colours;
  // The callback finds its list through this global. It points to a local vector and is therefore
  // cleared as soon as the enumeration returns.
  GColours = &colours;
  EnumEnhMetaFile(nullptr, mf.GetHandle(), CollectColours, nullptr, nullptr);
  GColours = nullptr;
  std::vector<TColor> order;
  // Colours that belong to none of the layers, such as default pens or brushes, are left out so
  // that they do not disturb the comparison.
  for (TColor c : colours)
    if (c == page || c == header || c == paraBack || c == text || c == footnote || c == separator || c == endnote)
      order.push_back(c);
  // The header comes over the page colour and before the body; within the body the paragraph's
  // background precedes its text. The footnote's text comes before the separator line above it,
  // and endnotes come last.
  EXPECT_EQ(order, std::vector<TColor>({page, header, paraBack, text, footnote, separator, endnote}));
}

// ---------------------------------------------------------------------------------------------
// A printed document read back with poppler

bool HaveTool(const char* Name) {
  // The shell's "command -v" exits with 0 when it finds the name; its output is discarded to keep
  // the test log readable.
  return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that cannot be opened gives an empty string, which then fails the caller's search for
// text.
std::string ReadFile(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where each piece of text lies on the page: in this order, each found.
void ExpectInOrder(const std::string& Text, const std::vector<std::string>& Pieces, Integer PageNo) {
  // Each search starts after the end of the previous find, so a piece that stands earlier on the
  // page counts as missing.
  size_t at = 0;
  for (const std::string& piece : Pieces) {
    const size_t found = Text.find(piece, at);
    // The fatal check leaves this helper but not the calling test. It also keeps the position from
    // being computed from npos.
    ASSERT_NE(found, std::string::npos) << "page " << PageNo << ": \"" << piece << "\" in\n" << Text;
    at = found + piece.size();
  }
}

TEST(PrintPdfTest, APrintedDocumentReadsBackInOrderAndLooksAsBefore) {
  if (!HaveTool("pdftotext") || !HaveTool("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  TTempDir dir;
  TPdfPrinterScope pdf(dir.File("printed.pdf"), 96);
  TPrintViewFixture f;
  f.Print->VirtualPrinter()->Active = false;
  RUrozEzad* header = f.MakeHeader(u"Running header");
  RUrozEzad* footer = f.MakeHeader(u"Running footer");
  // The number in each paragraph lets the text read back from the PDF be matched with the items on
  // a page.
  for (Integer i = 1; i <= 80; ++i)
    f.Add((u"Paragraph " + UTF8ToString(std::to_string(i)) +
           u" of the printed document, which wraps over two lines of the printed page at its width, "
           u"as its words do not fit on one line.")
              .c_str());
  f.AddNote<TRVFootnoteItemInfo>(u"Footnote of the last paragraph");
  f.Assign();
  f.Main()->SetHeaderOrFooter(header->RVData, rvhftNormal, true);
  f.Main()->SetHeaderOrFooter(footer->RVData, rvhftNormal, false);
  ASSERT_EQ(f.FormatPages(), 3);
  f.View()->Print(u"Printed", 1, true, rvpsAll, true);
  const fs::path file = dir.Path / "printed.pdf";
  ASSERT_TRUE(fs::exists(file));
  // The first and last paragraph of each page, between the header and the footer.
  TPrintableRVData* m = f.Main();
  for (Integer p = 1; p <= 3; ++p) {
    // Each paragraph is one item, but wraps into several draw items. The page's first draw item
    // leads to its item, and item numbers start at 0 while paragraphs start at 1: item 0 is
    // "Paragraph 1".
    const Integer first = m->DrawItems[m->Pages->GetItem(p - 1)->StartDrawItemNo]->ItemNo + 1;
    // Pages are indexed from 0, so GetItem(p) is the page after page p, and the draw item before
    // its start is the last one on page p. The last page has no successor and its body ends with
    // the footnote's item, so its last paragraph is given as 80.
    const Integer last = p < 3 ? m->DrawItems[m->Pages->GetItem(p)->StartDrawItemNo - 1]->ItemNo + 1 : 80;
    const fs::path txt = dir.Path / ("page" + std::to_string(p) + ".txt");
    // The same number for -f and -l limits the extraction to one page, so text from a neighbouring
    // page cannot satisfy the search.
    const std::string cmd =
        "pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " " + file.string() + " " + txt.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The space after the number matters: without it "Paragraph 1" would also be found in
    // "Paragraph 10".
    std::vector<std::string> pieces = {"Running header", "Paragraph " + std::to_string(first) + " ",
                                       "Paragraph " + std::to_string(last) + " "};
    if (p == 3) pieces.push_back("Footnote of the last paragraph");
    pieces.push_back("Running footer");
    ExpectInOrder(ReadFile(txt), pieces, p);
    if (p < 3) {
      // Looks for last + 1 and not for the next page's first paragraph, because a paragraph split
      // between two pages is the last of one and the first of the other.
      EXPECT_EQ(ReadFile(txt).find("Paragraph " + std::to_string(last + 1) + " "), std::string::npos);
    }
  }
  // The rendered pages against the references, within the smoothing that renderers differ in.
  const std::string cmd = "pdftoppm -r 24 -png " + file.string() + " " + (dir.Path / "page").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (Integer p = 1; p <= 3; ++p) {
    TPngImage rendered;
    // pdftoppm pads page numbers to the width of the highest one; with three pages that is a
    // single digit, as in "page-1.png".
    rendered.LoadFromFile(UTF8ToString((dir.Path / ("page-" + std::to_string(p) + ".png")).string()));
    TBitmap actual;
    actual.Assign(&rendered);
    actual.SetPixelFormat(pf32bit);
    const std::string ref = std::string(TEST_DATA_DIR) + "/print/pdf_page_" + std::to_string(p) + ".png";
    // With this variable set to a value beginning with 1, the rendered pages replace the
    // references and the comparison is skipped, so such a run says nothing about the look of the
    // pages.
    if (const char* update = std::getenv("RV_UPDATE_PAINT_REFERENCES"); update && *update == '1') {
      rendered.SaveToFile(UTF8ToString(ref));
      continue;
    }
    TPngImage png;
    ASSERT_NO_THROW(png.LoadFromFile(UTF8ToString(ref))) << ref;
    TBitmap expected;
    expected.Assign(&png);
    expected.SetPixelFormat(pf32bit);
    // The loops run over the size of the rendered page, so both sizes must agree before pixels are
    // read from the reference.
    ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
    ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
    Integer differ = 0;
    for (Integer y = 0; y < actual.GetHeight(); ++y)
      for (Integer x = 0; x < actual.GetWidth(); ++x) {
        const TColor a = actual.Canvas()->GetPixel(x, y), e = expected.Canvas()->GetPixel(x, y);
        // Compares the three colour bytes one by one. The break counts a pixel once, even if two
        // or three of its channels are off by more than 64.
        for (Integer shift : {0, 8, 16})
          if (std::abs(Integer((a >> shift) & 0xFF) - Integer((e >> shift) & 0xFF)) > 64) {
            ++differ;
            break;
          }
      }
    // Fewer than one pixel in 200 may differ. For a page of 200 x 280 pixels that is 56000 / 200,
    // so at most 279.
    EXPECT_LT(differ, actual.GetWidth() * actual.GetHeight() / 200) << ref;
  }
}

// The text styles of the default style sheet (regular, bold, italic and underlined) and bold
// italic, in the face the benchmark document prints in, printed to Pdf: the number of faces the
// engine measured with, and an error message for each fault found.
Integer PrintStyles(const fs::path& Pdf, std::vector<std::string>& Faults) {
  // Holds the distinct faces the styles resolve to. Styles that differ just by underlining share a
  // face and are counted once.
  std::set<TFontFace*> faces;
  {
    // The block ends the printer scope and the document before the PDF is read by the tools below.
    TPdfPrinterScope pdf(UTF8ToString(Pdf.string()), 96);
    TPrintViewFixture f;
    f.Print->VirtualPrinter()->Active = false;
    TFontInfo* boldItalic = f.Style.TextStyles()->Add();
    boldItalic->SetStyle(TFontStyles{fsBold, fsItalic});
    for (Integer i = 0; i < f.Style.TextStyles()->Count(); ++i) {
      TFontInfo* fi = f.Style.TextStyles()->GetItem(i);
      fi->SetFontName(u"Times New Roman");
      fi->SetSize(12);
      // Asks for the face by weight and slant, the two properties that choose between the faces of
      // a family.
      faces.insert(RVMatchFontFace(u"Times New Roman", fi->Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL,
                                   fi->Style().Contains(fsItalic)));
      f.Add((u"Style" + UTF8ToString(std::to_string(i)) + u" prints the quick brown fox").c_str(), i);
    }
    f.Assign();
    // Faults are collected instead of asserted because fatal gtest checks need a function
    // returning void, and this one returns a count.
    if (f.FormatPages() != 1) Faults.push_back("not one page");
    f.View()->Print(u"Styles", 1, true, rvpsAll, true);
  }
  const std::string text = RunTool("pdftotext -layout '" + Pdf.string() + "' -");
  // Expects seven styles, bold italic included. With fewer in the style sheet, the lines of the
  // absent ones are reported as not read back.
  for (Integer i = 0; i < 7; ++i)
    if (text.find("Style" + std::to_string(i) + " prints the quick brown fox") == std::string::npos)
      Faults.push_back("line of style " + std::to_string(i) + " not read back from:\n" + text);
  // pdffonts: two heading lines, then one line a font: name, type, encoding, emb, sub, uni, object.
  std::istringstream fonts(RunTool("pdffonts '" + Pdf.string() + "'"));
  std::set<std::string> embedded;
  std::string line;
  for (Integer n = 0; std::getline(fonts, line); ++n) {
    if (n < 2) continue;
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; fields >> w;) words.push_back(w);
    // Too short for a font line, so the index from the end below would not point to the right
    // column.
    if (words.size() < 6) continue;
    // The type may consist of several words, so the column is counted from the end. The object
    // takes two words, number and generation: in "Name CID TrueType Identity-H yes yes yes 12 0"
    // there are nine words, and index 9 - 5 = 4 is the first "yes", the one for embedding.
    if (words[words.size() - 5] == "yes")
      embedded.insert(words[0]);
    else
      Faults.push_back("a font not embedded: " + line);
  }
  // More embedded fonts than faces means that a face was written twice or that printing chose
  // another one than measuring; fewer means that styles were merged into one face.
  if (embedded.size() != faces.size())
    Faults.push_back(std::to_string(embedded.size()) + " embedded fonts for " + std::to_string(faces.size()) +
                     " faces");
  return static_cast<Integer>(faces.size());
}

// The paragraphs of a numbered list print with their numbers (the markers take their places from
// their draw items on the page).
TEST(PrintPdfTest, ANumberedListPrintsItsNumbers) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  TTempDir dir;
  TPdfPrinterScope pdf(dir.File("list.pdf"), 96);
  TPrintViewFixture f;
  f.Print->VirtualPrinter()->Active = false;
  TRVListLevel* level = f.Style.ListStyles()->Add()->Levels()->Add();
  level->SetListType(rvlstDecimal);
  // The placeholder takes the number of level 0 and the dot follows it, which gives "1." and "2."
  // in the text.
  level->SetFormatString(u"%0:s.");
  f.Add(u"first item");
  f.Add(u"second item");
  // A marker becomes an item before the text of its paragraph. After this call the first text has
  // moved from item 0 to 1 and the second from 1 to 2, which is why the next call names item 2.
  f.Source->SetListMarkerInfo(0, 0, 0, 1, 0, false);
  f.Source->SetListMarkerInfo(2, 0, 0, 1, 0, false);
  f.Assign();
  ASSERT_EQ(f.FormatPages(), 1);
  f.View()->Print(u"List", 1, true, rvpsAll, true);
  const std::string text = RunTool("pdftotext '" + (dir.Path / "list.pdf").string() + "' -");
  // White space of any length, line breaks included, may stand between number and text, as the
  // extraction can separate the two.
  EXPECT_TRUE(std::regex_search(text, std::regex("1\\.\\s*first item"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("2\\.\\s*second item"))) << text;
}

// Footnotes numbered on every printed page show their place on that page, in the text and in the
// reference that begins each note's text; numbered through the document, the document's numbers.
// Three pages of two footnotes each, read back from the PDF page by page.
TEST(PrintPdfTest, FootnotesShowTheNumbersOfTheirPageOrOfTheDocument) {
  if (!HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  // Each mode gets its own document and file. The folder has the same name both times; the
  // destructor has removed it before the second round makes it again.
  for (const bool perPage : {true, false}) {
    SCOPED_TRACE(perPage ? "numbered per page" : "numbered through the document");
    TTempDir dir;
    TPdfPrinterScope pdf(dir.File("notes.pdf"), 96);
    TPrintViewFixture f;
    f.Print->VirtualPrinter()->Active = false;
    f.Style.SetFootnotePageReset(perPage);
    for (Integer n = 0; n < 6; ++n) {
      const std::u16string letter(1, char16_t(u'A' + n));
      f.Add((u"Mark" + letter).c_str());
      // Notes 2 and 4 start a new page, which puts A and B on page 1, C and D on page 2, E and F
      // on page 3. The break is set while the mark's text is still the last item, before the note
      // is appended.
      if (n % 2 == 0 && n > 0) f.Doc()->GetItem(f.Doc()->ItemCount() - 1)->SetPageBreakBefore(true);
      auto* note = f.AddNote<TRVFootnoteItemInfo>(u"");
      TRVNoteData* text = note->Document();
      // The note's content is rebuilt from nothing so that the reference item is its very first
      // item, with the text following it in the same paragraph.
      text->Clear();
      auto ref = std::make_unique<TRVNoteReferenceItemInfo>(text);
      ref->ParaNo = 0;
      text->AddItem(u"", std::move(ref));
      text->AddNL((u" Note" + letter).c_str(), 0, -1);
    }
    f.Assign();
    ASSERT_EQ(f.FormatPages(), 3);
    f.View()->Print(u"Notes", 1, true, rvpsAll, true);
    const fs::path file = dir.Path / "notes.pdf";
    for (Integer page = 1; page <= 3; ++page) {
      const std::string text = RunTool("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                       file.string() + "' -");
      for (Integer k = 0; k < 2; ++k) {
        // On page 2 with k = 1 the letter is 'A' + 3, so "D". Its number is 2 when counted per
        // page and 4 when counted through the document.
        const std::string letter(1, char('A' + (page - 1) * 2 + k));
        const std::string number = std::to_string(perPage ? k + 1 : (page - 1) * 2 + k + 1);
        // The word boundary keeps an expected 1 from being satisfied by a longer number such as
        // 12.
        EXPECT_TRUE(std::regex_search(text, std::regex("Mark" + letter + "\\s*" + number + "\\b")))
            << "the mark of note " << letter << " on page " << page << " is not " << number << " in:\n" << text;
        // Here the boundary stands before the number, so that the tail of a longer number does not
        // count as a match.
        EXPECT_TRUE(std::regex_search(text, std::regex("\\b" + number + "\\s*Note" + letter)))
            << "note " << letter << " on page " << page << " does not begin with " << number << " in:\n" << text;
      }
    }
  }
}

// Every text style prints as text in an embedded face, whatever versions of the faces are
// installed: with those of this machine, and in a process of its own for each set of font
// folders (the newer version alone, both versions), under a font configuration naming them.
TEST(PrintPdfTest, EveryTextStylePrintsAsTextInAnEmbeddedFace) {
  if (!HaveTool("pdftotext") || !HaveTool("pdffonts")) GTEST_SKIP() << "poppler-utils is not installed";
  // Four faces are expected: regular, bold, italic and bold italic. Further faults are reported
  // one by one, so a failing run shows all of them together.
  auto check = [](const fs::path& Pdf) {
    std::vector<std::string> faults;
    EXPECT_EQ(PrintStyles(Pdf, faults), 4);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
  };
  // A process of its own prints into the folder its parent names (and keeps).
  if (const char* parentDir = std::getenv("RV_FONT_SET_CHILD")) {
    // The child stops after this check. Going on would start further children, and would also make
    // a TTempDir, whose constructor could empty the parent's folder, since the name depends on
    // just the seed and the test's name.
    check(fs::path(parentDir) / "styles.pdf");
    return;
  }
  TTempDir dir;
  check(dir.Path / "styles.pdf");

  const std::string v1 = "/usr/share/fonts/truetype/liberation", v2 = "/usr/share/fonts/truetype/liberation2";
  const std::vector<std::vector<std::string>> sets = {{v2}, {v1, v2}};
  for (size_t k = 0; k < sets.size(); ++k) {
    std::string folders;
    // A set is used if all its folders exist. A missing one skips the set with a message instead
    // of failing, since the installed fonts differ between machines.
    bool all = true;
    for (const std::string& folder : sets[k]) {
      all = all && fs::exists(folder);
      folders += "<dir>" + folder + "</dir>";
    }
    if (!all) {
      std::cout << "font set " << k << " skipped: its folders are not installed\n";
      continue;
    }
    const fs::path conf = dir.Path / ("fonts" + std::to_string(k) + ".conf");
    // The stream is a temporary, closed at the end of this statement, so the whole configuration
    // is on disk before the child starts. A second cache folder inside the test's own gives
    // fontconfig a place it can write to.
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                        << "<fontconfig>" << folders << "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>"
                        << "<cachedir>/var/cache/fontconfig</cachedir><cachedir>" << (dir.Path / "cache").string()
                        << "</cachedir></fontconfig>\n";
    const fs::path log = dir.Path / ("child" + std::to_string(k) + ".log");
    // Fontconfig reads its configuration when it is first set up in a process, so a different set
    // of fonts needs a new one. The link /proc/self/exe leads to this test program, and the filter
    // makes the child run this test alone.
    const std::string cmd = "FONTCONFIG_FILE='" + conf.string() + "' RV_FONT_SET_CHILD='" + dir.Path.string() + "' '" +
                            fs::read_symlink("/proc/self/exe").string() +
                            "' --gtest_filter=PrintPdfTest.EveryTextStylePrintsAsTextInAnEmbeddedFace >'" +
                            log.string() + "' 2>&1";
    // A gtest program exits with a value other than 0 when a test fails. The child's output went
    // to the log, which is shown here to explain the failure.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "font set " << k << ":\n" << ReadFile(log);
  }
}

}  // namespace
