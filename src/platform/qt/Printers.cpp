// The printer over QPrinter (system printers) and QPdfWriter (the PDF-file printer).
#include "Printers.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <memory>

#include "Classes.h"
#include "DCInternal.h"
#include "Graphics.h"
#include "QtStrings.h"
#include "GuiApplication.h"
#include "SysUtils.h"

// Runs print jobs and answers page measurements, drawing through QPrinter or, when the PDF entry
// is in use, QPdfWriter. BeginDoc turns the stored settings into a page layout, opens the device,
// wraps it in a backend owned by a device context and points the canvas at that context; EndDoc or
// Abort takes this chain down again. Outside a job, a cached information context stands in for
// measuring. FPrinting separates the two states, and CheckPrinting throws when a call comes in the
// wrong one.
const char16_t* const RVPdfPrinterName = u"PDF file";

// A device context on the pages of a printer or PDF writer (outside the anonymous namespace, for
// the printer's implementation record, which the header declares, points to one).
class TPageBackend : public TDCBackend {
 public:
  // The device is borrowed and must outlive this backend, since the painter draws on it until it
  // ends.
  explicit TPageBackend(QPagedPaintDevice* device) : FDevice(device) {}
  ~TPageBackend() override { FPainter.reset(); }
  TDCKind Kind() const override { return TDCKind::Printer; }
  // Starts painting on first use. A painter that cannot start is dropped and null returned, so a
  // later call tries again.
  QPainter* Painter() override {
    if (!FPainter) {
      FPainter = std::make_unique<QPainter>(FDevice);
      if (!FPainter->isActive()) {
        FPainter.reset();
        return nullptr;
      }
      ++PainterGeneration;
    }
    return FPainter.get();
  }
  bool NewPage() { return FDevice->newPage(); }
  // Ending the painter completes the document on the device, so this must run while the device
  // still exists.
  void End() {
    if (FPainter) FPainter->end();
    FPainter.reset();
  }
  int Resolution() const { return FDevice->logicalDpiY(); }
  int Width() const override { return FDevice->width(); }
  int Height() const override { return FDevice->height(); }
  int PixelsPerInchX() const override { return FDevice->logicalDpiX(); }
  int PixelsPerInchY() const override { return FDevice->logicalDpiY(); }
  int BitsPerPixel() const override { return 24; }
  // The physical size is the whole sheet, while Width and Height cover the printable part; the
  // offsets give that part's corner on the sheet.
  int PhysicalWidth() const override { return FDevice->pageLayout().fullRectPixels(Resolution()).width(); }
  int PhysicalHeight() const override { return FDevice->pageLayout().fullRectPixels(Resolution()).height(); }
  int PhysicalOffsetX() const override { return FDevice->pageLayout().paintRectPixels(Resolution()).left(); }
  int PhysicalOffsetY() const override { return FDevice->pageLayout().paintRectPixels(Resolution()).top(); }

 private:
  QPagedPaintDevice* FDevice;
  std::unique_ptr<QPainter> FPainter;
};

namespace {

// Margins in tenths of a millimetre, on the page as it is oriented.
QPageLayout LayoutOf(Integer w, Integer h, TPrinterOrientation o, const QMarginsF& margins = QMarginsF(0, 0, 0, 0)) {
  // Sizes come in tenths of a millimetre for the upright sheet: 2100 by 2970 gives 210 by 297 mm.
  // Landscape makes the layout turn it to 297 by 210, so callers must not swap the sides
  // themselves.
  QPageSize size(QSizeF(w / 10.0, h / 10.0), QPageSize::Millimeter);
  return QPageLayout(size, o == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins / 10.0,
                     QPageLayout::Millimeter);
}

}  // namespace

// During a job exactly one of Pdf and Device is set, and Backend draws on it. Margins is a setting
// and outlasts jobs.
struct TPrinterImpl {
  std::unique_ptr<QPdfWriter> Pdf;
  QString PdfFile;  // the file the PDF writer writes
  std::unique_ptr<QPrinter> Device;
  TPageBackend* Backend = nullptr;  // owned by the context
  HDC DC = nullptr;
  QMarginsF Margins;  // unprintable, tenths of a millimetre
};

RV_IMPLEMENT_CLASS(TPrinter, TObject)

TPrinter::TPrinter() : FImpl(std::make_unique<TPrinterImpl>()) {}

// A job still open is aborted, not finished. The canvas goes before the information context
// because it may hold that handle.
TPrinter::~TPrinter() {
  if (FPrinting) Abort();
  FCanvas.reset();
  if (FInfoDC) DeleteDC(FInfoDC);
}

// The list is built once and kept, so printers installed later do not appear. The PDF entry comes
// last: with two system printers it has index 2.
TStringList* TPrinter::Printers() {
  if (!FPrinters) {
    RVEnsureGuiApplication();
    FPrinters = std::make_unique<TStringList>();
    for (const QString& n : QPrinterInfo::availablePrinterNames()) FPrinters->Add(UStr(n));
    FPrinters->Add(RVPdfPrinterName);
  }
  return FPrinters.get();
}

// Index -1 selects the default printer; with three entries, -1 to 2 are accepted.
void TPrinter::SetPrinterIndex(Integer index) {
  CheckPrinting(false);
  if (index < -1 || index >= Printers()->Count()) throw EPrinter("Printer selected is not valid");
  FPrinterIndex = index;
}

UnicodeString TPrinter::PrinterName() {
  if (FPrinterIndex >= 0) return Printers()->Get(FPrinterIndex);
  RVEnsureGuiApplication();
  QPrinterInfo def = QPrinterInfo::defaultPrinter();
  return def.isNull() ? UnicodeString(RVPdfPrinterName) : UStr(def.printerName());
}

// Compares names, not indexes, so it also holds when index -1 falls back to the PDF entry for want
// of a default printer.
bool TPrinter::IsPdfPrinter() { return PrinterName() == RVPdfPrinterName; }

// Allowed during a job, but BeginDoc has already handed the count to the device, so a change
// counts from the next job.
void TPrinter::SetCopies(Integer v) { FCopies = v < 1 ? 1 : v; }

void TPrinter::SetOrientation(TPrinterOrientation v) {
  CheckPrinting(false);
  FOrientation = v;
}

void TPrinter::SetPaperSize(Integer w, Integer h) {
  CheckPrinting(false);
  // Both sides must be positive, otherwise the old paper size stays whole.
  if (w > 0 && h > 0) {
    FPaperWidth = w;
    FPaperHeight = h;
  }
}

void TPrinter::SetUnprintableMargins(Integer l, Integer t, Integer r, Integer b) {
  CheckPrinting(false);
  FImpl->Margins = QMarginsF(std::max<Integer>(l, 0), std::max<Integer>(t, 0), std::max<Integer>(r, 0),
                             std::max<Integer>(b, 0));
  // An information context answers for the page it was made for.
  if (FInfoDC) {
    HDC old = FInfoDC;
    // The new context is made and given to the canvas before the old one is deleted, so the canvas
    // never holds a dead handle.
    FInfoDC = CreateInfoDC();
    if (FCanvas) FCanvas->SetHandle(FInfoDC);
    DeleteDC(old);
  }
}

void TPrinter::SetResolution(Integer dpi) {
  CheckPrinting(false);
  // Values outside 72 to 4800 are ignored without an error, and an unchanged value skips
  // rebuilding the context.
  if (dpi < 72 || dpi > 4800 || dpi == FResolution) return;
  FResolution = dpi;
  // The information context measures at the resolution it was made for: the canvas moves to
  // one of the new resolution.
  if (FInfoDC) {
    HDC old = FInfoDC;
    FInfoDC = CreateInfoDC();
    if (FCanvas) {
      FCanvas->SetHandle(FInfoDC);
      FCanvas->SetPixelsPerInch(FResolution);
    }
    DeleteDC(old);
  }
}

Integer TPrinter::MaxCopies() {
  if (IsPdfPrinter()) return 1;
  QPrinter p(QPrinterInfo::printerInfo(QStr(PrinterName())), QPrinter::HighResolution);
  // The device only tells whether it supports several copies; 9999 is a fixed ceiling, not a
  // figure from the driver.
  return p.supportsMultipleCopies() ? 9999 : 1;
}

// The argument is the state the caller needs: true demands a running job, false demands none.
void TPrinter::CheckPrinting(bool value) {
  if (FPrinting != value) throw EPrinter(value ? "Printing not in progress" : "Printing in progress");
}

// FPrinting is set only once the first page has started. On failure everything made here is
// released before the throw, so the printer can be used again.
void TPrinter::BeginDoc() {
  CheckPrinting(false);
  RVEnsureGuiApplication();
  FAborted = false;
  FPageNumber = 1;
  QPageLayout layout = LayoutOf(FPaperWidth, FPaperHeight, FOrientation, FImpl->Margins);
  QPagedPaintDevice* device = nullptr;
  if (IsPdfPrinter()) {
    UnicodeString file = FFileName;
    if (file.empty()) {
      UnicodeString t = FTitle.empty() ? UnicodeString(u"document") : FTitle;
      // Only a name derived from the title is cleaned, as a title may hold path characters:
      // "a/b:c" becomes a_b_c.pdf in the current directory. FFileName is used as given.
      for (auto& c : t)
        if (c == u'/' || c == u'\\' || c == u':' || c < 0x20) c = u'_';
      file = UStr(QDir::currentPath()) + u"/" + t + u".pdf";
    }
    FImpl->PdfFile = QStr(file);
    FImpl->Pdf = std::make_unique<QPdfWriter>(FImpl->PdfFile);
    FImpl->Pdf->setResolution(FResolution);
    FImpl->Pdf->setTitle(QStr(FTitle));
    FImpl->Pdf->setCreator(QStringLiteral("ZVTranslator"));
    FImpl->Pdf->setPageLayout(layout);
    device = FImpl->Pdf.get();
  } else {
    FImpl->Device = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(QStr(PrinterName())), QPrinter::HighResolution);
    FImpl->Device->setResolution(FResolution);
    FImpl->Device->setDocName(QStr(FTitle));
    FImpl->Device->setCopyCount(FCopies);
    FImpl->Device->setPageLayout(layout);
    device = FImpl->Device.get();
  }
  auto backend = std::make_unique<TPageBackend>(device);
  // The raw pointer is kept because ownership moves into the context on the next line; it is valid
  // only as long as that context.
  FImpl->Backend = backend.get();
  FImpl->DC = CreateDCOnBackend(OBJ_DC, std::move(backend));
  // Starts the first page at once, so that an empty document still has its page; a file that
  // cannot be written or a printer that refuses the job fails here, not silently page by page.
  if (FImpl->DC && !FImpl->Backend->Painter()) {
    DeleteDC(FImpl->DC);
    FImpl->DC = nullptr;
  }
  if (!FImpl->DC) {
    FImpl->Backend = nullptr;
    FImpl->Pdf.reset();
    FImpl->Device.reset();
    throw EPrinter("Printer is not currently printing");
  }
  FPrinting = true;
  FCanvas = std::make_unique<TCanvas>();
  FCanvas->SetHandle(FImpl->DC);
  // Asks the context, not FResolution, since a system printer may settle on another resolution
  // than the one requested.
  FCanvas->SetPixelsPerInch(GetDeviceCaps(FImpl->DC, LOGPIXELSY));
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  FCanvas->Refresh();
  if (FImpl->Backend) FImpl->Backend->NewPage();
  if (TDC* dc = DCFromHandle(FImpl->DC)) dc->PainterDirty = true;
  ++FPageNumber;
}

// The order matters: the painter ends while its device lives, the canvas lets go of the context,
// deleting the context destroys the backend, and only then do the devices go.
void TPrinter::EndDoc() {
  CheckPrinting(true);
  if (FImpl->Backend) FImpl->Backend->End();
  FCanvas.reset();
  if (FImpl->DC) DeleteDC(FImpl->DC);
  FImpl->DC = nullptr;
  FImpl->Backend = nullptr;
  FImpl->Pdf.reset();
  FImpl->Device.reset();
  FPrinting = false;
}

void TPrinter::Abort() {
  CheckPrinting(true);
  FAborted = true;
  // The printer is told to abort before EndDoc ends the painter, which would otherwise complete
  // the job.
  if (FImpl->Device) FImpl->Device->abort();
  // Noted now because EndDoc clears Pdf; the file itself is removed afterwards, when the writer
  // has let go of it.
  bool pdf = FImpl->Pdf != nullptr;
  EndDoc();
  // An aborted job prints nothing: the PDF-file printer leaves no partial document behind.
  if (pdf && !FImpl->PdfFile.isEmpty()) QFile::remove(FImpl->PdfFile);
  FAborted = true;
}

// Gives the printable width, without margins. Between jobs it is computed from the settings: at
// 254 dpi, 2100 wide paper with side margins of 100 each gives about 1900 pixels.
Integer TPrinter::PageWidth() {
  if (FPrinting) return GetDeviceCaps(FImpl->DC, HORZRES);
  return LayoutOf(FPaperWidth, FPaperHeight, FOrientation, FImpl->Margins).paintRectPixels(FResolution).width();
}

Integer TPrinter::PageHeight() {
  if (FPrinting) return GetDeviceCaps(FImpl->DC, VERTRES);
  return LayoutOf(FPaperWidth, FPaperHeight, FOrientation, FImpl->Margins).paintRectPixels(FResolution).height();
}

// The printer keeps ownership of either handle, so callers must not delete it. A job's handle dies
// with EndDoc.
HDC TPrinter::Handle() {
  if (FPrinting) return FImpl->DC;
  if (!FInfoDC) FInfoDC = CreateInfoDC();
  return FInfoDC;
}

// Between jobs this makes a measuring canvas. BeginDoc and EndDoc both discard the current canvas,
// so a pointer must not be kept across them.
TCanvas* TPrinter::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TCanvas>();
    FCanvas->SetHandle(Handle());
    FCanvas->SetPixelsPerInch(FResolution);
  }
  return FCanvas.get();
}

// Uses the same layout as BeginDoc, so that measurements agree with the page a job will ask for.
HDC TPrinter::CreateInfoDC() {
  const QPageLayout layout = LayoutOf(FPaperWidth, FPaperHeight, FOrientation, FImpl->Margins);
  const QRect full = layout.fullRectPixels(FResolution), paint = layout.paintRectPixels(FResolution);
  return CreatePrinterInfoDC(FResolution, FResolution, paint.width(), paint.height(), full.width(), full.height(),
                             paint.left(), paint.top());
}

namespace {
std::unique_ptr<TPrinter>& PrinterSlot() {
  static std::unique_ptr<TPrinter> p;
  return p;
}
}  // namespace

TPrinter* Printer() {
  auto& p = PrinterSlot();
  if (!p) p = std::make_unique<TPrinter>();
  return p.get();
}

// Takes ownership and deletes the previous printer, aborting its open job. The result is the new
// printer, not the old one; after null, the next Printer() call creates a fresh one.
TPrinter* SetPrinter(TPrinter* printer) {
  auto& p = PrinterSlot();
  p.reset(printer);
  return p.get();
}
