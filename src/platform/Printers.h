// The printer object: the chosen printer (or a PDF file when no printer is configured), its page
// size, orientation, resolution, copies and document title; BeginDoc, NewPage and EndDoc around
// pages drawn on its canvas. The printer's device context draws at the printer's resolution.
#pragma once

#include <memory>

#include "System.h"
#include "WinGdi.h"

class TCanvas;
class TStringList;
struct TPrinterImpl;

enum TPrinterOrientation { poPortrait, poLandscape };

// The name under which the PDF-file printer is listed.
extern const char16_t* const RVPdfPrinterName;

class TPrinter : public TObject {
  RV_DECLARE_CLASS(TPrinter)
 public:
  TPrinter();
  ~TPrinter() override;

  // Printers: the system's printers, and last the PDF-file printer. PrinterIndex -1 means the
  // default printer (the system's default, else the PDF-file printer).
  TStringList* Printers();
  Integer GetPrinterIndex() const { return FPrinterIndex; }
  void SetPrinterIndex(Integer index);
  UnicodeString PrinterName();
  bool IsPdfPrinter();
  // The PDF file the PDF-file printer writes; by default the title (or "document") with ".pdf"
  // in the current directory.
  UnicodeString GetFileName() const { return FFileName; }
  void SetFileName(const UnicodeString& v) { FFileName = v; }

  UnicodeString GetTitle() const { return FTitle; }
  void SetTitle(const UnicodeString& v) { FTitle = v; }
  Integer GetCopies() const { return FCopies; }
  void SetCopies(Integer v);
  TPrinterOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation v);
  // Paper size in tenths of a millimetre (A4 by default).
  void SetPaperSize(Integer widthTenthsMM, Integer heightTenthsMM);
  // The unprintable margins of the page in tenths of a millimetre (none by default): the canvas's
  // origin is the printable area's corner, and GetDeviceCaps reports them as physical offsets.
  void SetUnprintableMargins(Integer leftTenthsMM, Integer topTenthsMM, Integer rightTenthsMM, Integer bottomTenthsMM);
  Integer GetResolution() const { return FResolution; }
  void SetResolution(Integer dpi);
  // How many copies the printer makes itself (1 for the PDF-file printer).
  Integer MaxCopies();

  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  bool Printing() const { return FPrinting; }
  bool Aborted() const { return FAborted; }
  Integer PageNumber() const { return FPageNumber; }
  // Printable page in device pixels.
  Integer PageWidth();
  Integer PageHeight();
  // The canvas of the document being printed (valid between BeginDoc and EndDoc); outside a
  // document a canvas on an information context of the printer.
  TCanvas* Canvas();
  HDC Handle();
  // A new information context of the current printer (for measuring at its resolution, and for
  // its page geometry through GetDeviceCaps); the caller deletes it. nullptr when none can be made.
  HDC CreateInfoDC();

 private:
  void CheckPrinting(bool value);
  std::unique_ptr<TPrinterImpl> FImpl;
  std::unique_ptr<TStringList> FPrinters;
  std::unique_ptr<TCanvas> FCanvas;
  Integer FPrinterIndex = -1;
  UnicodeString FFileName;
  UnicodeString FTitle;
  Integer FCopies = 1;
  TPrinterOrientation FOrientation = poPortrait;
  Integer FPaperWidth = 2100, FPaperHeight = 2970;
  Integer FResolution = 600;
  bool FPrinting = false;
  bool FAborted = false;
  Integer FPageNumber = 0;
  HDC FInfoDC = nullptr;
};

// The process's printer object (made on first use) and its replacement (the old one is freed;
// nullptr makes a fresh one on next use).
TPrinter* Printer();
TPrinter* SetPrinter(TPrinter* printer);
