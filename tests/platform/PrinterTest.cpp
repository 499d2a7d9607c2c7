// The printer: a document printed to the PDF-file printer, canvas text through TFont.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Classes.h"
#include "FontTypes.h"
#include "GdiText.h"
#include "Graphics.h"
#include "Printers.h"
#include "SysUtils.h"
#include "ToolOutput.h"

namespace {

// Runs whole print jobs through a TPrinter and checks the file they produce. The tests take the
// PDF printer to be the last entry of Printers(), so each selects index Count() - 1 first. A job
// goes from BeginDoc through drawing on Canvas(), with NewPage between pages, to EndDoc or Abort;
// NewPage and EndDoc outside a job are expected to throw EPrinter. ReadFile gives an empty string
// when the file can't be opened, so a missing file shows up as empty text.
std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string TempPdf(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

// The shell's "command -v" exits with 0 only when it finds the tool, so checks that need an
// optional program are skipped where it isn't installed.
bool HaveTool(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace

TEST(Printer, PdfPrinterIsTheDefaultAndListed) {
  TPrinter printer;
  TStringList* list = printer.Printers();
  ASSERT_GE(list->Count(), 1);
  EXPECT_EQ(list->Get(list->Count() - 1), UnicodeString(RVPdfPrinterName));
  printer.SetPrinterIndex(list->Count() - 1);
  EXPECT_TRUE(printer.IsPdfPrinter());
  EXPECT_EQ(printer.MaxCopies(), 1);
  EXPECT_THROW(printer.NewPage(), EPrinter);
  EXPECT_THROW(printer.SetPrinterIndex(list->Count()), EPrinter);
}

TEST(Printer, TestPageHasEmbeddedFontsAtPrinterResolution) {
  std::string file = TempPdf("zv_printer_test.pdf");
  // A file left by an earlier run could satisfy the checks below without this run having written
  // anything.
  std::remove(file.c_str());
  TPrinter printer;
  printer.SetPrinterIndex(printer.Printers()->Count() - 1);
  printer.SetFileName(UTF8ToUnicode(file));
  printer.SetTitle(u"Test page");
  printer.SetResolution(300);
  EXPECT_EQ(GetDeviceCaps(printer.Canvas()->GetHandle(), LOGPIXELSY), 300);  // measuring outside a document
  printer.SetResolution(600);
  EXPECT_EQ(GetDeviceCaps(printer.Canvas()->GetHandle(), LOGPIXELSY), 600);
  int widthBefore = printer.PageWidth(), heightBefore = printer.PageHeight();
  // The width is 2100 tenths of a millimetre and an inch has 254 of them, so 2100 * 600 / 254
  // gives about 4961 dots; 5 are allowed for rounding.
  EXPECT_NEAR(widthBefore, MulDiv(2100, 600, 254), 5);  // A4 at 600 dpi
  EXPECT_GT(heightBefore, widthBefore);
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  TCanvas* c = printer.Canvas();
  EXPECT_EQ(GetDeviceCaps(c->GetHandle(), LOGPIXELSY), 600);
  EXPECT_EQ(printer.PageWidth(), widthBefore);
  EXPECT_EQ(printer.PageHeight(), heightBefore);
  c->Font()->SetName(u"Arial");
  c->Font()->SetSize(12);
  // 12 * 600 / 72 = 100. The minus sign means character height without internal leading, which the
  // text metrics below confirm.
  EXPECT_EQ(c->Font()->GetHeight(), -100);  // 12 pt at 600 dpi
  c->Brush()->SetStyle(bsClear);
  c->TextOut(600, 600, u"Hello printer");
  TEXTMETRICW tm{};
  GetTextMetricsW(c->GetHandle(), &tm);
  EXPECT_EQ(c->TextHeight(u"H"), tm.tmHeight);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 100);
  EXPECT_EQ(tm.tmDigitizedAspectX, 600);  // realized for the printer
  EXPECT_EQ(tm.tmDigitizedAspectY, 600);
  printer.NewPage();
  // The canvas pointer taken before NewPage stays in use on the second page. The Hebrew letters
  // add right-to-left text, but only the Latin part is searched for later.
  c->TextOut(600, 600, u"Second page \u05E9\u05DC\u05D5\u05DD");
  EXPECT_EQ(printer.PageNumber(), 2);
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());

  std::string pdf = ReadFile(file);
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("FontFile2"), std::string::npos);  // TrueType fonts embedded
  // The canvas asked for Arial, so this holds only where Liberation Sans is substituted for it.
  EXPECT_NE(pdf.find("LiberationSans"), std::string::npos);
  if (HaveTool("pdftotext")) {
    std::string text = RunTool("pdftotext -layout '" + file + "' -");
    EXPECT_NE(text.find("Hello printer"), std::string::npos) << text;
    EXPECT_NE(text.find("Second page"), std::string::npos) << text;
  }
  if (HaveTool("pdffonts")) {
    std::string fonts = RunTool("pdffonts '" + file + "'");
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;  // embedded
  }
  if (!::testing::Test::HasFailure()) std::remove(file.c_str());
}

TEST(Printer, AFileThatCannotBeWrittenFailsAtTheStart) {
  TPrinter printer;
  printer.SetPrinterIndex(printer.Printers()->Count() - 1);
  printer.SetFileName(u"/nonexistent-folder-of-zv/out.pdf");
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  // A failed BeginDoc must leave the printer outside a job, or the second BeginDoc below could not
  // start.
  EXPECT_FALSE(printer.Printing());
  EXPECT_THROW(printer.EndDoc(), EPrinter);
  // The printer is usable again with a file that can be written.
  std::string file = TempPdf("zv_printer_retry.pdf");
  printer.SetFileName(UTF8ToUnicode(file));
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  printer.Canvas()->TextOut(100, 100, u"Again");
  printer.EndDoc();
  EXPECT_EQ(ReadFile(file).substr(0, 5), "%PDF-");
  std::remove(file.c_str());
}

TEST(Printer, AnAbortedPdfJobLeavesNoFile) {
  std::string file = TempPdf("zv_printer_abort.pdf");
  std::remove(file.c_str());
  TPrinter printer;
  printer.SetPrinterIndex(printer.Printers()->Count() - 1);
  printer.SetFileName(UTF8ToUnicode(file));
  printer.BeginDoc();
  printer.Canvas()->TextOut(100, 100, u"Half a page");
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(ReadFile(file).empty());
  std::remove(file.c_str());
}
