// Printable views: the hidden viewer that a printing component owns. It shares the items of the
// document to print, formats them at the printer's resolution and draws any page on any canvas,
// with the footnote and endnote documents of the printout and the line that separates notes from
// the text. TPrintableRV adds the page options of the component and sends pages to the printer.
//
// The printing component's settings and events that the views and their documents read are here
// as data (TCustomRVPrint, TRVPrint, TRVVirtualPrinterProperties), with the layout of the notes
// of a printout and its page count and range.
#pragma once

#include <functional>
#include <memory>

#include "PtRVData.h"
#include "RVClasses.h"
#include "RVStyleUnits.h"
#include "VazeVeda.h"

class TRVUnitsRect;
class TRVDocParameters;
class TStream;

// The display options a caller may give to the pagination; pagination does not read them.
using TRVDisplayOptions = Cardinal;

// Which pages of a range are printed.
enum TRVPageSet { rvpsAll, rvpsOdd, rvpsEven };
// Margins outside the printable area of the printer: corrected, or left as they are.
enum TRVFixMarginsMode { rvfmmAutoCorrect, rvfmmIgnore };

using TRVPrintingEvent = std::function<void(TCustomVazeVeda* Sender, Integer PageCompleted, TRVPrintingStep Step)>;
class TRVPrint;
using TRVPagePrepaintEvent = std::function<void(TRVPrint* Sender, Integer PageNo, TCanvas* ACanvas, bool Preview,
                                                const TRect& PageRect, const TRect& PrintAreaRect)>;
using TRVPrintHyperlinkEvent =
    std::function<void(TCustomRVPrint* Sender, TCustomRVData* RVData, Integer ItemNo, const TRect& R)>;
using TRVPrintCheckpointEvent =
    std::function<void(TCustomRVPrint* Sender, TCustomRVData* RVData, Integer ItemNo, Integer X, Integer Y)>;
using TRVPrintComponentEvent = std::function<void(TCustomRVPrint* Sender, TControl* PrintMe, TBitmap* ComponentImage)>;

// ---------------------------------------------------------------------------------------------
// Notes of a printout

// The printable documents of every footnote of the printout (owned).
class TRVFootnoteList : public TRVList {
  RV_DECLARE_CLASS(TRVFootnoteList)
 public:
  explicit TRVFootnoteList(TCustomRVPrint* AOwner) : FOwner(AOwner) {}
  TRVFootnotePtblRVData* Get(Integer Index) const;
  // By the identity of the footnote items, for FindByFootnote.
  void SortByFootnotes();
  // The document of a footnote item; nullptr when there is none.
  TRVFootnotePtblRVData* FindByFootnote(TRVFootnoteItemInfo* Footnote) const;
  TCustomRVPrint* FOwner;
};

// Which endnote, and which of its own pages, a page of the printout begins with.
class TRVEndnotePage : public TObject {
  RV_DECLARE_CLASS(TRVEndnotePage)
 public:
  TRVEndnotePage() = default;
  TRVEndnotePage(Integer AIndex, Integer APage) : Index(AIndex), Page(APage) {}
  // The index of the endnote drawn first on the page and the page of it; -1 for none.
  Integer Index = -1;
  Integer Page = -1;
};

// One record per printed page from the last page of text on (record 0 is that page) (owned).
class TRVEndnotePageList : public TRVList {
  RV_DECLARE_CLASS(TRVEndnotePageList)
 public:
  TRVEndnotePage* Get(Integer Index) const {
    return static_cast<TRVEndnotePage*>(static_cast<TObject*>(TList::Get(Index)));
  }
};

// The printable documents of every endnote, in document order, and their pages (owned).
class TRVEndnoteList : public TRVList {
  RV_DECLARE_CLASS(TRVEndnoteList)
 public:
  explicit TRVEndnoteList(TCustomRVPrint* AOwner) : FOwner(AOwner) {}
  TRVEndnotePtblRVData* Get(Integer Index) const;
  // Page numbers of every endnote, the first endnote page being the last page of text.
  void PostFormat();
  // Draws record PageNo of the endnote pages as global page GlobalPageNo.
  void DrawPage(Integer GlobalPageNo, Integer GlobalPageCount, Integer GlobalFirstPageNumber, Integer PageNo,
                TCanvas* Canvas, bool Printing, bool Preview, bool Correction);
  TCustomRVPrint* FOwner;
  TRVEndnotePageList Pages;
};

// ---------------------------------------------------------------------------------------------
// The printing component's settings

// A page size and resolution chosen by the application instead of the platform printer's.
class TRVVirtualPrinterProperties : public TPersistent {
  RV_DECLARE_CLASS(TRVVirtualPrinterProperties)
 public:
  TRVVirtualPrinterProperties() = default;
  void Assign(TPersistent* Source) override;
  // PixelsPerInch when above 0, else the process-wide resolution, else the screen's.
  Integer GetActualPixelsPerInchX() const;
  Integer GetActualPixelsPerInchY() const;
  Integer PageWidth = 794;
  Integer PixelsPerInch = 0;
  Integer PageHeight = 1123;
  bool Active = false;
};

class TCustomPrintableRV;

// The base of printing components: what does not depend on the concrete view.
class TCustomRVPrint : public TComponent {
  RV_DECLARE_CLASS(TCustomRVPrint)
 public:
  explicit TCustomRVPrint(TComponent* AOwner = nullptr);
  ~TCustomRVPrint() override;

  bool FPreviewCorrection = true;
  TRVPrintComponentEvent FOnPrintComponent;
  // The items of the source that are printed (the last to the end when below 0).
  Integer FMinPrintedItemNo = 0, FMaxPrintedItemNo = -1;
  bool FIgnorePageBreaks = false;
  // The number shown on the first page.
  Integer FPageNoFromNumber = 1;
  bool FMetafileCompatibility = false;
  TRVPrintHyperlinkEvent FOnDrawHyperlink;
  TRVPrintCheckpointEvent FOnDrawCheckpoint;
  // The printable view (owned as a component).
  TCustomPrintableRV* rv = nullptr;
  bool Ready = false;
  // Height used on the first page above the document, and where the last page's content ends.
  Integer StartAt = 0, EndAt = 0;
  Integer FormattingID = 0;

  // ---- virtual operations
  virtual Integer GetOriginalDocumentPixelsPerInch() { return 0; }
  // The number shown on a page.
  virtual Integer GetDispPageNo(Integer PageNo) { return PageNo + FPageNoFromNumber - 1; }
  // The viewer whose document is printed.
  virtual TCustomVazeVeda* GetSourceVazeVeda();
  virtual TCustomPrintableRV* CreatePrintableView() { return nullptr; }
  virtual bool IgnoresEndnotes() { return false; }

  // ---- the printout's pages
  // Pages of text, plus the endnote pages after the last page of text.
  Integer PagesCount();
  // The first and last pages that hold the printed items.
  Integer FirstPageNo();
  Integer LastPageNo();
  // The page of a position of the source's document; -1 when it is not printed.
  Integer GetPageNo(TCustomRVData* RVData, Integer ItemNo, Integer OffsetInItem);
  bool IsDestinationReady();

  // ---- the notes of a printout, after the view's InitFormatPages, in this order
  // Makes the footnote documents and the separator's metrics.
  void PrepareFootnotes();
  // (the view's FormatPages)
  // Moves the footnotes of each page below its text when the text reaches them.
  void AdjustFootnotePositions();
  // Paginates the endnotes after the text; the number of pages added.
  Integer FormatEndnotes();

  // ---- settings kept in the view's document
  TCustomMainPtblRVData* MainData();
  bool NoMetafiles();
  void SetNoMetafiles(bool Value);
  Integer MetafilePixelsPerInch();
  void SetMetafilePixelsPerInch(Integer Value);
  bool TransparentBackground();
  void SetTransparentBackground(bool Value);
  TRVColorMode ColorMode();
  void SetColorMode(TRVColorMode Value);

  // ---- the component's operations (PtblRVComponent.cpp)
  void Loaded() override;
  // Forgets the formatted pages and the notes of the printout.
  virtual void Clear();
  // What page PageNo begins with; page lookups and saving of the main document, checked at both
  // ends of the page range (-1 results, false, or nothing for a page that does not exist).
  void GetFirstItemOnPage(Integer PageNo, Integer& ItemNo, Integer& OffsetInItem);
  void GetFirstItemOnPageEx(Integer PageNo, Integer& ItemNo, Integer& OffsetInItem, Integer& ExtraData);
  bool IsComplexSoftPageBreak(Integer PageNo);
  void AssignComplexSoftPageBreakToItem(Integer PageNo, TCustomRVFormattedData* RVData);
  // Page PageNo, or every page from FirstPageNo on, as RVF with the view's colour, background
  // and layout.
  bool SavePageAsRVF(TStream& Stream, Integer PageNo);
  bool SaveFromPageAsRVF(TStream& Stream, Integer FirstPageNo);
  // The printer's unprintable margins, in device pixels or, with ScreenResolution, screen pixels.
  void GetMinimalMargins(TRect& MarginsRect, bool ScreenResolution);
  // The size of a page at 100 % for a resolution, or for a control's (the screen's for nullptr).
  Integer GetPreview100PercentWidth(Integer APixelsPerInch);
  Integer GetPreview100PercentHeight(Integer APixelsPerInch);
  Integer GetPreview100PercentWidth(TControl* AControlForDPI);
  Integer GetPreview100PercentHeight(TControl* AControlForDPI);
  Integer Preview100PercentWidth();
  Integer Preview100PercentHeight();
  // Draws page pgNo scaled into PageRect (nothing but the white page for a page that does not
  // exist); the canvas's mapping and font resolution come back however drawing ends.
  void DrawPreview(Integer pgNo, TCanvas* Canvas, const TRect& PageRect);
  // The text area of page PageNo, scaled into PageRect, with the canvas's pen and brush.
  void DrawMarginsRect(TCanvas* Canvas, const TRect& PageRect, Integer PageNo);
  void UpdatePaletteInfo();

 protected:
  // Takes the view that the class makes (with this component as its owner).
  void SetView(TCustomPrintableRV* View);
  // The page size in device pixels (the view's client size and the normal margins).
  TSize PageSizeInDevicePixels();
};

// The printing component.
class TRVPrint : public TCustomRVPrint {
  RV_DECLARE_CLASS(TRVPrint)
 public:
  explicit TRVPrint(TComponent* AOwner = nullptr);
  ~TRVPrint() override;

  TRVPrintingEvent FOnFormatting;
  // OnSendingToPrinter.
  TRVPrintingEvent FOnPrinting;
  TRVPagePrepaintEvent FOnPagePrepaint, FOnPagePostPaint;
  bool FClipMargins = false;
  TCustomVazeVeda* FPrintMe = nullptr;
  Integer FPrintMePixelsPerInch = 96;
  Integer FUnitsPixelsPerInch = 96;
  TRVFixMarginsMode FFixMarginsMode = rvfmmAutoCorrect;
  std::unique_ptr<TRVVirtualPrinterProperties> FVirtualPrinter;

  Integer GetOriginalDocumentPixelsPerInch() override { return FPrintMePixelsPerInch; }
  TCustomVazeVeda* GetSourceVazeVeda() override { return FPrintMe; }
  TCustomPrintableRV* CreatePrintableView() override;
  Integer UnitsPixelsPerInch() const { return FUnitsPixelsPerInch; }
  TRVVirtualPrinterProperties* VirtualPrinter() { return FVirtualPrinter.get(); }
  void SetVirtualPrinter(TRVVirtualPrinterProperties* Value) { FVirtualPrinter->Assign(Value); }

  // ---- settings kept in the view and its document
  TRVUnitsRect* Margins();
  TRVUnits Units();
  void SetUnits(TRVUnits Value);
  TRVLength HeaderY();
  void SetHeaderY(TRVLength Value);
  TRVLength FooterY();
  void SetFooterY(TRVLength Value);
  bool MirrorMargins();
  void SetMirrorMargins(bool Value);
  bool FacingPages();
  void SetFacingPages(bool Value);
  bool TitlePage();
  void SetTitlePage(bool Value);

  // ---- the component's operations (PtblRVComponent.cpp)
  // The viewer whose document is printed (nullptr forgets it, as Clear does).
  void AssignSource(TCustomVazeVeda* PrintMe);
  // Margins, header and footer positions (in the component's units) and the page options.
  void AssignDocParameters(TRVDocParameters* DocParameters);
  // The header or footer of a page kind (nullptr removes it).
  void SetHeader(TCustomRVFormattedData* RVData, TRVHFType HeaderType = rvhftNormal);
  void SetFooter(TCustomRVFormattedData* RVData, TRVHFType FooterType = rvhftNormal);
  // Paginates the source; the number of pages (0 without a printer or a style sheet).
  Integer FormatPages(TRVDisplayOptions PrintOptions = 0);
  void Print(const UnicodeString& Title, Integer Copies, bool Collate, TRVPageSet PageSet = rvpsAll,
             bool Ascending = true);
  void PrintPages(Integer firstPgNo, Integer lastPgNo, const UnicodeString& Title, Integer Copies, bool Collate,
                  TRVPageSet PageSet = rvpsAll, bool Ascending = true);
  void ContinuousPrint();
  // Page pgNo into a bitmap of the 100 % size for a control's resolution, or into the whole
  // bitmap as it is.
  void MakePreview(Integer pgNo, TBitmap* bmp, TControl* AControlForDPI = nullptr);
  void MakeScaledPreview(Integer pgNo, TBitmap* bmp);
  // Page APageNo on a canvas of the device's resolution, at its origin or at (Left, Top).
  void DrawPage(Integer APageNo, TCanvas* ACanvas, bool APreview);
  void DrawPageAt(Integer Left, Integer Top, Integer APageNo, TCanvas* ACanvas, bool APreview);
  // The header's (footer's) box on page PageNo, device pixels; empty when the page has none.
  TRect GetHeaderRect(Integer PageNo);
  TRect GetFooterRect(Integer PageNo);
  // The margins, HeaderY and FooterY in other units.
  void ConvertToUnits(TRVUnits AUnits);
  // The margins and header and footer positions in whole millimetres.
  Integer LeftMarginMM();
  void SetLeftMarginMM(Integer Value);
  Integer RightMarginMM();
  void SetRightMarginMM(Integer Value);
  Integer TopMarginMM();
  void SetTopMarginMM(Integer Value);
  Integer BottomMarginMM();
  void SetBottomMarginMM(Integer Value);
  Integer HeaderYMM();
  void SetHeaderYMM(Integer Value);
  Integer FooterYMM();
  void SetFooterYMM(Integer Value);

  void Clear() override;
  // Older stored forms kept the margins in millimetres: read, never written.
  void DefineProperties(TFiler& Filer) override;
  // A source viewer that goes is forgotten.
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Millimetres to and from the component's units.
  TRVLength FromMM(Integer Value);
  Integer ToMM(TRVLength Value);
  void FreeHeaderFooterSidenotes();
};

// ---------------------------------------------------------------------------------------------
// The views

class TCustomPrintableRV : public TCustomVazeVeda, public IRVPrintableView {
  RV_DECLARE_CLASS(TCustomPrintableRV)
 public:
  explicit TCustomPrintableRV(TComponent* AOwner = nullptr);
  ~TCustomPrintableRV() override;

  TCustomRVPrint* FRVPrint = nullptr;
  Integer FNoteSeparatorHeight = 0;
  Integer FNoteLineWidth = 0;
  std::unique_ptr<TRVEndnoteList> FEndnotes;
  std::unique_ptr<TRVFootnoteList> FFootnotes;

  TCustomRVPrint* RVPrint() const { return FRVPrint; }
  void SetRVPrint(TCustomRVPrint* Value) { FRVPrint = Value; }
  Integer NoteSeparatorHeight() const { return FNoteSeparatorHeight; }
  TCustomMainPtblRVData* MainData() const;

  // Font selection is told that the page drawing may not use a custom resolution.
  virtual bool CanUseCustomPPI() override { return false; }
  // Records whether the layout's first paragraph continues a list and its last one is cut.
  void ApplyLayoutInfo(TRVLayoutInfo* Layout) override;

  void FreeNotesLists();
  void InitFormatPages();
  Integer FormatPages();
  void FinalizeFormatPages();
  TRVFootnotePtblRVData* GetFootnoteRVData(TRVFootnoteItemInfo* Footnote) override;
  // Stacks the footnotes of a page of the main document upwards from its bottom margin.
  void CalcFootnotesCoords(TRVFootnoteRefList* References, Integer PageNo) override;
  // The line between text and notes: a third of the text width at the start of the line, or
  // the whole width.
  void DrawNoteSeparatorAbove(Integer PageNo, Integer Y, TCanvas* ACanvas, bool FullSize);
  // Draws page PageNo of the printout.
  void DrawPage(Integer PageNo, TCanvas* ACanvas, bool Printing, bool Preview, bool Correction);

  // ---- what the printable documents ask
  TControl* GetViewControl() override { return this; }
  bool MetafileCompatibility() override;
  Integer GetDispPageNo(Integer PageNo) override;
  Integer PagesCount() override;
  Integer GetNoteSeparatorHeight() override { return FNoteSeparatorHeight; }

 protected:
  TCustomPrintableRV(TComponent* AOwner, TClass ADataClass);
  void CreateParams(TCreateParams& Params) override;
  void Paint() override {}
  void InitScrollRanges() override {}

 private:
  void Init();
};

class TPrintableRV : public TCustomPrintableRV {
  RV_DECLARE_CLASS(TPrintableRV)
 public:
  explicit TPrintableRV(TComponent* AOwner = nullptr);
  ~TPrintableRV() override;

  bool FMirrorMargins = false;
  bool FFacingPages = false;
  bool FTitlePage = false;
  std::unique_ptr<TRVUnitsRect> FMargins;
  TRVUnits FUnits = rvuMillimeters;

  TClass GetDataClass() override;
  TPrintableRVData* PrintableData() const;
  TRVPrint* PrintComponent() const;

  // Prints the component's page range.
  void Print(const UnicodeString& Title, Integer Copies, bool Collate, TRVPageSet PageSet, bool Ascending);
  void PrintPages(Integer firstPgNo, Integer lastPgNo, const UnicodeString& Title, Integer Copies, bool Collate,
                  TRVPageSet PageSet, bool Ascending);
  // Draws every page of the printout into the print job that the caller runs.
  void ContinuousPrint();
};
