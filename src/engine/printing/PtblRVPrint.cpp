// Sending pages of a printout to the platform printer: a range of pages, odd or even ones, in
// either order, with collated or uncollated copies (made by the driver when it can), and the
// drawing of every page into a print job that the caller runs.
#include <algorithm>
#include <vector>

#include "Printers.h"
#include "PtblRV.h"
#include "RVErrors.h"
#include "RVFuncs.h"

namespace {

void CheckNotVirtual(TRVPrint* Print) {
  if (Print && Print->VirtualPrinter()->Active) RaiseVazeVedaError(TRVErrorMessage::rverrVirtualPrinter);
}

}  // namespace

void TPrintableRV::Print(const UnicodeString& Title, Integer Copies, bool Collate, TRVPageSet PageSet, bool Ascending) {
  if (!FRVPrint) return;
  PrintPages(FRVPrint->FirstPageNo(), FRVPrint->LastPageNo(), Title, Copies, Collate, PageSet, Ascending);
}

void TPrintableRV::PrintPages(Integer firstPgNo, Integer lastPgNo, const UnicodeString& Title, Integer Copies,
                              bool Collate, TRVPageSet PageSet, bool Ascending) {
  TRVPrint* print = PrintComponent();
  TCustomMainPtblRVData* main = MainData();
  // 1.
  CheckNotVirtual(print);
  if (!FRVPrint || !main) return;
  // 2. The pages of the range and the set.
  auto belongs = [&](Integer p) {
    return PageSet == rvpsAll || (PageSet == rvpsOdd && p % 2 == 1) || (PageSet == rvpsEven && p % 2 == 0);
  };
  Integer first = std::max(firstPgNo, FRVPrint->FirstPageNo());
  Integer last = std::min(lastPgNo, FRVPrint->LastPageNo());
  if (!belongs(first)) ++first;
  if (!belongs(last)) --last;
  if (last < first) return;
  // 3.
  std::vector<Integer> order;
  for (Integer p = first; p <= last; ++p) order.push_back(p);
  if (!Ascending) std::reverse(order.begin(), order.end());
  // 4.
  FRVPrint->StartAt = 0;
  auto report = [&](Integer PageNo, TRVPrintingStep Step) {
    if (print && print->FOnPrinting) print->FOnPrinting(this, PageNo, Step);
  };
  report(0, rvpsStarting);
  // 5. Copies by the driver when it can make them and they need not be collated.
  TPrinter* printer = Printer();
  printer->SetTitle(Title);
  const Integer savedCopies = printer->GetCopies();
  const bool driverCopies = !Collate && RVPrinterSupportsCopies(Copies);
  const Integer copies = driverCopies ? 1 : std::max<Integer>(Copies, 1);
  printer->SetCopies(driverCopies ? Copies : 1);
  bool begun = false;
  try {
    // 6.
    printer->BeginDoc();
    begun = true;
    main->PrinterCanvas = printer->Canvas();
    // 7-8.
    auto printPage = [&](Integer p) {
      if (!belongs(p)) return false;
      DrawPage(p, printer->Canvas(), true, false, false);
      report(p, rvpsProceeding);
      return true;
    };
    const Integer lastInOrder = order.back();
    if (Collate) {
      for (Integer c = 1; c <= copies; ++c)
        for (Integer p : order)
          if (printPage(p) && !(c == copies && p == lastInOrder)) printer->NewPage();
    } else {
      for (Integer p : order)
        for (Integer c = 1; c <= copies; ++c)
          if (printPage(p) && !(c == copies && p == lastInOrder)) printer->NewPage();
    }
  } catch (...) {
    // 9. However the job went.
    main->PrinterCanvas = nullptr;
    if (begun) {
      try {
        printer->EndDoc();
      } catch (...) {
      }
    }
    printer->SetCopies(savedCopies);
    report(0, rvpsFinished);
    throw;
  }
  main->PrinterCanvas = nullptr;
  printer->EndDoc();
  printer->SetCopies(savedCopies);
  report(0, rvpsFinished);
}

void TPrintableRV::ContinuousPrint() {
  CheckNotVirtual(PrintComponent());
  TCustomMainPtblRVData* main = MainData();
  if (!FRVPrint || !main) return;
  TPrinter* printer = Printer();
  // Drawing on the printer's information context would print nothing and report success.
  if (!printer->Printing()) throw EPrinter("Printing not in progress");
  main->PrinterCanvas = printer->Canvas();
  try {
    const Integer count = FRVPrint->PagesCount();
    for (Integer p = 1; p <= count; ++p) {
      if (p > 1) printer->NewPage();
      DrawPage(p, printer->Canvas(), true, false, false);
    }
  } catch (...) {
    main->PrinterCanvas = nullptr;
    throw;
  }
  main->PrinterCanvas = nullptr;
}
