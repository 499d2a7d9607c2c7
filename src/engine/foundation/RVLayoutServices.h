// What the foundation and the document model ask of the layout layer (formatted documents, the
// viewer control that owns a document root, the optional page-layout host, printing), as
// abstract contracts. The layout layer implements them; until a document is formatted or shown
// by a viewer, the helpers below give the answers of a document with no viewer.
//
// The document model reaches a formatted document through RVGetFormattedData: the formatted
// document data derives from IRVFormattedData as well as from the document data, so a document
// that is not formatted answers nullptr and the callers take the "no viewer" answer.
#pragma once

#include "System.h"
#include "Types.h"
#include "WinGdi.h"
#include "RVFuncs.h"

class TCanvas;
class TControl;
class TParaInfo;
class TRVStyle;
class TRVFontInfoCache;
class TCustomRVItemInfo;

using TCursor = SmallInt;

// ---------------------------------------------------------------------------------------------
// The optional page-layout host of a document root. None is attached in this program; every
// call made on it is skipped when a root has no host. Other parts of the engine add the further
// questions they put to it.

class IRVVudizOderEzuvInterface {
 public:
  virtual ~IRVVudizOderEzuvInterface();
  // Whether the host lets the viewer's event handler of that name run (asked only when the
  // viewer has a handler).
  virtual bool IsOnCopyAssigned() = 0;
  virtual bool IsOnReadHyperlinkAssigned() = 0;
  virtual bool IsOnWriteHyperlinkAssigned() = 0;
  virtual bool IsOnReadMergeFieldAssigned() = 0;
  // How the host shows colours (documents map their screen colours through it).
  virtual TRVColorMode GetColorMode() { return rvcmColor; }
  // The host's zoom in percent (pictures size their thumbnails by it).
  virtual Integer GetZoomPercent() { return 100; }
  // The scale at which the host shows the page; at 1.45 or more table borders draw their line
  // ends exactly, without the extra pixel that keeps corners closed on screen.
  virtual Double GetPaintScale() { return 1.0; }
  // The host hears that a note item was read, and that the root starts saving.
  virtual void AfterReadNote(TObject* RVData, Integer ItemNo) {}
  virtual void BeforeSaving() {}
  // The host hears that the root starts formatting.
  virtual void BeforeFormat() {}
  // The host turns a point on the screen into Control's client coordinates.
  virtual void GetMouseClientCoords(TControl* Control, Integer& X, Integer& Y) {}
  // The host hears that a rectangle of the document (client coordinates of the viewer) needs
  // repainting, and whether live spelling asks for it.
  virtual void InvalidateRect(const TRect& R, bool FromLiveSpelling) {}
  // ---- the viewer control's questions and notices
  // The canvas the host formats documents on, and the class of RTF reading settings it wants
  // (nullptr: the viewer's own).
  virtual TCanvas* GetFormatCanvas() { return nullptr; }
  virtual TClass GetRTFReadPropertiesClass() { return nullptr; }
  // The viewer formatted (true) or cleared (false) all its documents.
  virtual void AfterFormatAll(bool Formatted) {}
  // The viewer was invalidated (Kind 0) or updated (Kind 2).
  virtual void ControlInvalidated(TControl* Control, Integer Kind) {}
  // The viewer's text direction changed.
  virtual void BiDiModeChanged(TControl* Control) {}
  // ---- the root document of a viewer: the document was cleared; the viewer's hint changed (the
  // host shows it); the place of the smart popup button (a point of the absolute root's client
  // area) turned into the host's coordinates.
  virtual void AfterClear(TObject* RVData) {}
  virtual void HintChanged(TControl* Control) {}
  virtual void ConvertSmartPopupPoint(TControl* Control, Integer& X, Integer& Y) {}
  // ---- the editor: the host scrolls draw item DrawItemNo of a document (a formatted data) into
  // view, to the middle of the view with ToCenter.
  virtual void ScrollToDrawItem(TObject* RVData, Integer DrawItemNo, bool ToCenter) {}
};

// ---------------------------------------------------------------------------------------------
// The control that owns a document root (the viewer): what the root properties and events read
// of it. A root whose owner gives none of this (no viewer) has no style sheet for its page
// setup, and no event handlers.

enum TRVRootOwnerEvent {
  rvroeCopy,
  rvroeReadHyperlink,
  rvroeWriteHyperlink,
  rvroeReadMergeField,
  rvroeProgress,
  rvroeSaveItemToFile
};

class IRVRootOwner {
 public:
  virtual ~IRVRootOwner();
  // The viewer's style sheet (given to new document parameters); nullptr when it has none.
  virtual TRVStyle* GetRootOwnerStyle() = 0;
  // Whether the viewer's event of that kind has a handler.
  virtual bool IsRootOwnerEventAssigned(TRVRootOwnerEvent Event) = 0;
  // The page-layout host of the viewer's root document; nullptr when none.
  virtual IRVVudizOderEzuvInterface* GetRootOwnerVudizOderEzuvInterface() = 0;
};

// ---------------------------------------------------------------------------------------------
// Formatted document data: what items ask of the document that lays them out.

// What drawing a page break needs of the document being drawn; the formatted document data
// answers it.
class IRVDrawnDocument {
 public:
  virtual ~IRVDrawnDocument() = default;
  // The width of the document's formatted area.
  virtual Integer GetDrawnDocumentWidth() const = 0;
};

class IRVFormattedData {
 public:
  virtual ~IRVFormattedData();
  // The width in pixels of the area in which the document is laid out.
  virtual Integer GetWidth() = 0;
  // The high-resolution canvas on which the document is formatted, or nullptr.
  virtual TCanvas* GetFormatCanvasEx(TCanvas* DefCanvas) = 0;
  // Converts a text style number in place for the style conversion in progress.
  virtual void DoCurrentTextStyleConversion(Integer& StyleNo, Integer ParaStyleNo, Integer ItemNo, Integer UserData,
                                            bool ToWholeParagraphs) = 0;
  // Whether field items are highlighted although the control is not focused.
  virtual bool GetForceFieldHighlight() = 0;
  // Runs the hyperlink with this document-wide jump number.
  virtual void DoJump(Integer JumpNo) = 0;
  virtual void SetControlHint(const UnicodeString& Hint) = 0;
  virtual void SetCursor(TCursor Cursor) = 0;
  // Whether the document plays animated pictures.
  virtual bool AllowAnimation() = 0;
  // The class of draw item that layout makes for an item in a paragraph style.
  virtual TClass GetStandardDrawLineInfoClass(TCustomRVItemInfo* Item, TParaInfo* ParaStyle) = 0;
  // A control's root document: replaces the document's font-info cache with a new one for these
  // canvases (the fast or the low-resource kind, as the control's options say) and returns it.
  // Other documents answer nullptr.
  virtual TRVFontInfoCache* CreateFontInfoCache(TCanvas* ACanvas, TCanvas* AFormatCanvas) = 0;
};

// The formatted side of a document data object; nullptr for a document that is not formatted.
IRVFormattedData* RVGetFormattedData(TObject* RVData);

// The answers for any document data: the formatted document's own, else those of a document
// with no viewer (width 0, no format canvas, style numbers unchanged, no highlight, jumps and
// hints and cursors ignored, no animation, no draw-item class, no font cache).
Integer RVFormattedGetWidth(TObject* RVData);
TCanvas* RVFormattedGetFormatCanvasEx(TObject* RVData, TCanvas* DefCanvas);
void RVFormattedDoCurrentTextStyleConversion(TObject* RVData, Integer& StyleNo, Integer ParaStyleNo, Integer ItemNo,
                                             Integer UserData, bool ToWholeParagraphs);
bool RVFormattedGetForceFieldHighlight(TObject* RVData);
void RVFormattedDoJump(TObject* RVData, Integer JumpNo);
void RVFormattedSetControlHint(TObject* RVData, const UnicodeString& Hint);
void RVFormattedSetCursor(TObject* RVData, TCursor Cursor);
bool RVFormattedAllowAnimation(TObject* RVData);
TClass RVFormattedGetStandardDrawLineInfoClass(TObject* RVData, TCustomRVItemInfo* Item, TParaInfo* ParaStyle);
TRVFontInfoCache* RVFormattedCreateFontInfoCache(TObject* RVData, TCanvas* ACanvas, TCanvas* AFormatCanvas);

// ---------------------------------------------------------------------------------------------
// Printing

// A device context for the current printer (the caller deletes it with DeleteDC), or nullptr
// when none can be made. Never raises.
HDC RVCreatePrinterDC();
