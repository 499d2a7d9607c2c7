// A printing component over a source viewer for the tests of printable views: the source's
// document is shared with the view and its margins and style sheet taken over, and the pages are
// formatted in the order a printing component formats them (text, footnotes, endnotes). The
// virtual printer is on by default (794 x 1123 pixels at 96 pixels per inch); the PDF-file
// printer can be chosen instead.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "GuiApplication.h"
#include "Printers.h"
#include "PtblRV.h"
#include "RVFontInfo.h"
#include "RVNote.h"
#include "RVStyle.h"
#include "VazeVeda.h"

class TPrintViewFixture {
 public:
  TPrintViewFixture() {
    RVEnsureGuiApplication();
    Source = std::make_unique<RUrozEzad>();
    Source->SetStyle(&Style);
    Print = std::make_unique<TRVPrint>();
    Print->VirtualPrinter()->Active = true;
    Print->VirtualPrinter()->PixelsPerInch = 96;
    Print->FOnFormatting = [this](TCustomVazeVeda*, Integer Page, TRVPrintingStep Step) {
      Steps.push_back({Page, Step});
    };
  }
  ~TPrintViewFixture() {
    Print.reset();
    Source.reset();
  }

  RUrozEzadRVData* Doc() { return Source->RVData; }
  TPrintableRV* View() { return static_cast<TPrintableRV*>(Print->rv); }
  TPrintableRVData* Main() { return View()->PrintableData(); }

  // A paragraph of the source (ParaNo -1 continues the paragraph).
  void Add(const char16_t* Text, Integer StyleNo = 0, Integer ParaNo = 0) { Doc()->AddNL(Text, StyleNo, ParaNo); }
  template <class TNote>
  TNote* AddNote(const std::u16string& Content, Integer Paragraphs = 1, Integer StyleNo = 0) {
    auto note = std::make_unique<TNote>(Doc(), 0, 1, false);
    TNote* raw = note.get();
    raw->ParaNo = -1;
    for (Integer i = 0; i < Paragraphs; ++i) raw->Document()->AddNL(Content, StyleNo, 0);
    Doc()->AddItem(u"", std::move(note));
    return raw;
  }
  // Count paragraphs of two or three lines each.
  void AddParagraphs(Integer Count, Integer StyleNo = 0) {
    for (Integer i = 0; i < Count; ++i)
      Add(u"A paragraph of the printed document that wraps over two or three lines of the page at its width, "
          u"long enough to wrap at least once on a page of the virtual printer with its margins of twenty millimetres.",
          StyleNo, 0);
  }
  // A header or footer document of the style sheet with one line of text.
  RUrozEzad* MakeHeader(const char16_t* Text, Integer Lines = 1, Integer StyleNo = 0) {
    auto hf = std::make_unique<RUrozEzad>();
    hf->SetStyle(&Style);
    for (Integer i = 0; i < Lines; ++i) hf->RVData->AddNL(Text, StyleNo, 0);
    Headers.push_back(std::move(hf));
    return Headers.back().get();
  }

  // What the component's source assignment does.
  void Assign() {
    Print->FPrintMe = Source.get();
    Print->FPrintMePixelsPerInch = 96;
    Print->FUnitsPixelsPerInch = Style.UnitsPixelsPerInch();
    TPrintableRV* view = View();
    view->RVData->ShareItemsFrom(Source->RVData);
    view->SetLeftMargin(Source->LeftMargin());
    view->SetRightMargin(Source->RightMargin());
    Main()->FTopMarginPix = Source->TopMargin();
    Main()->FBottomMarginPix = Source->BottomMargin();
    view->SetStyle(&Style);
    view->SetColor(Source->Color());
    view->SetBiDiMode(Source->BiDiMode());
  }
  // What the component's FormatPages does; the number of pages.
  Integer FormatPages() {
    Steps.clear();
    TPrintableRV* view = View();
    view->InitFormatPages();
    if (!Print->IsDestinationReady()) return 0;
    Print->PrepareFootnotes();
    const Integer n = view->FormatPages();
    Print->AdjustFootnotePositions();
    const Integer a = Print->FormatEndnotes();
    if (view->FEndnotes) view->FEndnotes->PostFormat();
    view->FinalizeFormatPages();
    Print->Ready = true;
    return n + a;
  }
  // Page PageNo of the printout on a white bitmap of the virtual page.
  std::unique_ptr<TBitmap> Draw(Integer PageNo) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf32bit);
    bmp->SetSize(Print->VirtualPrinter()->PageWidth, Print->VirtualPrinter()->PageHeight);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(TRect(0, 0, bmp->GetWidth(), bmp->GetHeight()));
    bmp->Canvas()->Font()->SetPixelsPerInch(96);
    View()->DrawPage(PageNo, bmp->Canvas(), false, true, false);
    return bmp;
  }
  // A text style of another colour.
  Integer ColoredStyle(TColor Color) {
    TFontInfo* fi = Style.TextStyles()->Add();
    fi->SetColor(Color);
    return fi->Index();
  }

  TRVStyle Style;
  std::unique_ptr<RUrozEzad> Source;
  std::vector<std::unique_ptr<RUrozEzad>> Headers;
  std::unique_ptr<TRVPrint> Print;
  std::vector<std::pair<Integer, TRVPrintingStep>> Steps;
};

// The PDF-file printer writing to File at Ppi pixels per inch, for the duration of a test.
class TPdfPrinterScope {
 public:
  explicit TPdfPrinterScope(const UnicodeString& File, Integer Ppi = 96) {
    auto* printer = new TPrinter();
    printer->SetPrinterIndex(printer->Printers()->Count() - 1);
    printer->SetFileName(File);
    printer->SetResolution(Ppi);
    SetPrinter(printer);
  }
  ~TPdfPrinterScope() { SetPrinter(nullptr); }
};
