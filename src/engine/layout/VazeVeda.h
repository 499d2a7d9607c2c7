// The viewer control: the scrolling window that shows one document. It owns the document's root
// data (RVData), the background, the option sets and margins that formatting reads, the event
// handlers that the document raises through its root, the live-spelling worker and the objects
// made on first use (RTF reading settings, smart popup settings, document objects). It formats
// the document to its width when asked and when resized, paints it through the root data's
// off-screen painting, and links a style sheet that several viewers may share. RUrozEzad is the
// component that applications put on a form; it publishes the viewer's properties. The editor and
// the printable views derive from TCustomVazeVeda.
#pragma once

#include <functional>
#include <memory>

#include "CRVFData.h"
#include "RVBack.h"
#include "RVDataRootProps.h"
#include "RVDocTypes.h"
#include "RVCtrlData.h"
#include "RVFloatingBox.h"
#include "RVPopup.h"
#include "RVScroll.h"
#include "RVThread.h"
#include "RVViewerLink.h"

class RUrozEzadRVData;
class TRVStyle;
class TRVRTFReaderProperties;
class TRVDocParameters;
class TRVDocObjectCollection;
class TRVLayoutInfo;
class TGraphic;
class TStringList;
class TRVSelectionHandles;

// The viewer's properties that are read and set by identifier (the editor records them for undo).
// The "DP" ones are the document's page setup.
enum TRVIntProperty {
  rvipLeftMargin, rvipRightMargin, rvipTopMargin, rvipBottomMargin, rvipMaxTextWidth, rvipMinTextWidth,
  rvipBackgroundStyle, rvipColor, rvipBiDiMode, rvipDPUnits, rvipDPOrientation, rvipDPTitlePage,
  rvipDPFacingPages, rvipDPMirrorMargins
};
enum TRVStrProperty { rvspDPTitle, rvspDPAuthor, rvspDPComments };
enum TRVFloatProperty {
  rvfpDPLeftMargin, rvfpDPRightMargin, rvfpDPTopMargin, rvfpDPBottomMargin, rvfpDPHeaderY, rvfpDPFooterY
};

// How a pan gesture drags the touch selection handles (X, Y in the handles' document); their
// unit installs it, and until then a pan always scrolls. rvhpBegin: true when a handle lies under
// the point and its drag starts; rvhpMove: true when the handles moved; rvhpEnd: the drag ends.
enum TRVHandlePanStep { rvhpBegin, rvhpMove, rvhpEnd };
extern bool (*RVPanSelectionHandles)(TRVSelectionHandles* Handles, TRVHandlePanStep Step, Integer X, Integer Y);

using TRVSmartPopupClickEvent = std::function<void(TObject* Sender, TObject* Button)>;
using TRVPaintEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, bool Prepaint)>;
using TRVSpellingCheckEvent =
    std::function<void(TObject* Sender, const TRVUnicodeString& AWord, Integer StyleNo, bool& Misspelled)>;
using TRVCMHintShowEvent = std::function<void(TObject* Sender, TMessage& AMessage)>;

class TCustomVazeVeda : public TRVScroller, public TRVViewerLink, public IRVWordEnumViewer {
  RV_DECLARE_CLASS(TCustomVazeVeda)
 public:
  explicit TCustomVazeVeda(TComponent* AOwner = nullptr);
  ~TCustomVazeVeda() override;
  // GetDataClass is virtual, and a constructor calls only its own class's operations: the
  // viewer classes that make other root data pass their data class here.
  TCustomVazeVeda(TComponent* AOwner, TClass ADataClass);

  // ---- fields (those that the root document reads are the viewer link's)
  bool FResizing = false;
  TRVCMHintShowEvent FOnCMHintShow;
  std::unique_ptr<TRVDocObjectCollection> FDocObjects;
  bool ScrollTimerActive = false;
  std::unique_ptr<TRVRTFReaderProperties> FRTFReadProperties;
  std::unique_ptr<TRVSmartPopupProperties> FSmartPopupProperties;
  TRVSmartPopupClickEvent FOnSmartPopupClick;
  TRVPaintEvent FOnPaint;
  TRVSpellingCheckEvent FOnSpellingCheck;
  TRVLiveSpellingMode FLiveSpellingMode = rvlspManualStart;
  Integer VScrollDelta = 0, HScrollDelta = 0;
  std::unique_ptr<TRVWordEnumThread> FWordEnumThread;
  Integer FDblClickTime = 0;
  RUrozEzadRVData* RVData = nullptr;  // owned
  std::unique_ptr<TRVBackground> Background;
  Integer imgSaveNo = 0;

  // ---- virtual operations of the viewer, in their slot order
  virtual bool IsTransparentControl() { return false; }
  // Stops the autoscroll timer and drops the document's temporary layout state.
  virtual void ResetTemporalState();
  virtual void SetStyle(TRVStyle* Value);
  // Repaints the document when asked, and a viewer that edits in place under FullRedraw.
  virtual void RefreshAfterScroll(bool Repaint);
  // The class of the root data a viewer of this class makes (with the viewer as its argument).
  virtual TClass GetDataClass();
  TRVRTFReaderProperties* GetRTFReadProperties() override;
  virtual TClass GetRTFReadPropertiesClass();
  // Writes a picture file for the savers (Path + ImagePrefix + the next number); the saving
  // units fill it in: here no file is written and the answer is "".
  virtual UnicodeString SavePicture(TRVSaveFormat DocumentSaveFormat, const UnicodeString& ImagePrefix,
                                    const UnicodeString& Path, Integer& ImageSaveNo, bool OverrideFiles,
                                    TColor CurrentFileColor, TGraphic* gr);
  TClass GetRVDropSourceClass() override;
  // The live-spelling worker of the control of the absolute root.
  virtual TRVWordEnumThread* GetRootWordEnumThread();

  // ---- formatting
  void Format();
  void Reformat();
  void FormatTail();
  // The extra documents of a root first, then this viewer.
  void FormatAll();
  void ReformatAll();
  void ClearAll();
  void Clear();
  // Invalidates the control and, recursively, every windowed control inside it.
  void InvalidateAll();
  TCanvas* GetFormatCanvas(TCanvas* DefCanvas) override;

  // ---- coordinates: client points and document points (scroll position and alignment applied)
  TPoint ClientToDocument(const TPoint& P);
  TPoint DocumentToClient(const TPoint& P) override;

  // ---- properties by identifier (an identifier outside its enumeration reads 0 or "" and is
  // ignored when set)
  Integer GetIntProperty(TRVIntProperty Prop);
  void SetIntProperty(TRVIntProperty Prop, Integer Value);
  TRVUnicodeString GetStrProperty(TRVStrProperty Prop);
  void SetStrProperty(TRVStrProperty Prop, const TRVUnicodeString& Value);
  TRVLength GetFloatProperty(TRVFloatProperty Prop);
  void SetFloatProperty(TRVFloatProperty Prop, TRVLength Value);

  // ---- document setup
  virtual bool DocParametersAssigned();
  // Made on first read; setting copies (nullptr frees them).
  TRVDocParameters* DocParameters();
  void SetDocParameters(TRVDocParameters* Value);
  // The layout that RVF keeps with a document, from this viewer (the caller owns it) and back.
  TRVLayoutInfo* CreateLayoutInfo();
  virtual void ApplyLayoutInfo(TRVLayoutInfo* Layout);
  Integer DocumentPixelsPerInch() const;
  void SetDocumentPixelsPerInch(Integer Value);
  void ConvertDocToDifferentUnits(TRVStyleUnits NewUnits);
  void ConvertDocToTwips() { ConvertDocToDifferentUnits(rvstuTwips); }
  void ConvertDocToPixels() { ConvertDocToDifferentUnits(rvstuPixels); }
  void ConvertDocToEMU() { ConvertDocToDifferentUnits(rvstuEMU); }
  void RefreshSequences();
  void RefreshListMarkers();

  // ---- handlers that other components register with the root (nothing without RVData)
  void RegisterStyleTemplatesChangeHandler(TComponent* Component, TNotifyEvent Event) override;
  void UnregisterStyleTemplatesChangeHandler(TComponent* Component) override;
  void RegisterHScrollHandler(TComponent* Component, TNotifyEvent Event);
  void UnregisterHScrollHandler(TComponent* Component);
  void RegisterVScrollHandler(TComponent* Component, TNotifyEvent Event);
  void UnregisterVScrollHandler(TComponent* Component);
  void RegisterSaveHandler(TComponent* Component, TNotifyEvent Event);
  void UnRegisterSaveHandler(TComponent* Component);
  void RegisterClearHandler(TComponent* Component, TNotifyEvent Event);
  void UnRegisterClearHandler(TComponent* Component);
  void RegisterResizeHandler(TComponent* Component, TNotifyEvent Event);
  void UnregisterResizeHandler(TComponent* Component);
  // Fails (changing nothing) when Event is assigned and another handler is installed.
  bool SetInsertControlHandler(std::function<void(TObject* Sender, TControl* Control)> Event) override;

  void SetHeader(TCustomRVData* Header, TRVHFType HeaderType);
  void SetFooter(TCustomRVData* Footer, TRVHFType FooterType);
  // The document and item that hold the keyboard focus.
  void GetFocusedItem(TCustomRVFormattedData*& ARVData, Integer& AItemNo);

  // ---- the smart popup and the touch selection handles
  bool SmartPopupVisible();
  void SetSmartPopupVisible(bool Value);
  TRVSmartPopupProperties* SmartPopupProperties();
  void SetSmartPopupProperties(TRVSmartPopupProperties* Value);
  bool SelectionHandlesVisible();
  void SetSelectionHandlesVisible(bool Value);

  // ---- what the root document asks of its viewer
  TRVScroller* GetViewerControl() override { return this; }
  TRVBackground* GetViewerBackground() override { return Background.get(); }
  TRVDocObjectCollection* GetDocObjects() override { return DocObjects(); }
  void DoBeforeSaving() override;
  void DoOnClear() override;
  // Finishes and frees the worker, then clears every mark it left.
  void ClearLiveSpellingResults() override;
  void StartAnimation() override;
  void StopAnimation() override;

  // ---- what the live-spelling worker asks of its viewer
  TCustomRVFormattedData* GetLiveSpellingRVData() override;
  bool IsAssignedSpellingCheck() override { return static_cast<bool>(FOnSpellingCheck); }
  void DoSpellingCheck(const TRVUnicodeString& AWord, Integer StyleNo, bool& Misspelled) override;
  TCustomRVData* GetViewerRVData() override;

  // ---- properties
  TRVStyle* Style() const { return FStyle; }
  TRVOptions Options() const { return FOptions; }
  void SetOptions(TRVOptions Value) { FOptions = Value; }
  bool AllowSelection() const { return FOptions.Contains(rvoAllowSelection); }
  void SetAllowSelection(bool Value);
  bool SingleClick() const { return FOptions.Contains(rvoSingleClick); }
  void SetSingleClick(bool Value);
  TRVPixelLength LeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(TRVPixelLength Value) { FLeftMargin = Value; }
  TRVPixelLength RightMargin() const { return FRightMargin; }
  void SetRightMargin(TRVPixelLength Value) { FRightMargin = Value; }
  TRVPixelLength TopMargin() const { return FTopMargin; }
  void SetTopMargin(TRVPixelLength Value) { FTopMargin = Value; }
  TRVPixelLength BottomMargin() const { return FBottomMargin; }
  void SetBottomMargin(TRVPixelLength Value) { FBottomMargin = Value; }
  TRVPixelLength MaxTextWidth() const { return FMaxTextWidth; }
  void SetMaxTextWidth(TRVPixelLength Value) { FMaxTextWidth = Value; }
  TRVPixelLength MinTextWidth() const { return FMinTextWidth; }
  void SetMinTextWidth(TRVPixelLength Value) { FMinTextWidth = Value; }
  Integer MaxLength() const { return FMaxLength; }
  void SetMaxLength(Integer Value) { FMaxLength = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  // The document's normal pointer (the published Cursor).
  TCursor RVCursor() const { return FRVCursor; }
  void SetRVCursor(TCursor Value) { FRVCursor = Value; }
  TCPEventKind CPEventKind() const { return FCPEventKind; }
  void SetCPEventKind(TCPEventKind Value) { FCPEventKind = Value; }
  TTextLayout VAlign() const { return FVAlign; }
  void SetVAlign(TTextLayout Value) { FVAlign = Value; }
  TRVLiveSpellingMode LiveSpellingMode() const { return FLiveSpellingMode; }
  void SetLiveSpellingMode(TRVLiveSpellingMode Value) { FLiveSpellingMode = Value; }
  TRVAnimationMode AnimationMode() const { return FAnimationMode; }
  void SetAnimationMode(TRVAnimationMode Value) { FAnimationMode = Value; }
  TBackgroundStyle BackgroundStyle() const;
  void SetBackgroundStyle(TBackgroundStyle Value);
  // The background's picture; setting copies.
  TGraphic* BackgroundBitmap() const;
  void SetBackgroundBitmap(TGraphic* Value);
  TRVTabNavigationType TabNavigation();
  void SetTabNavigation(TRVTabNavigationType Value);
  Integer FirstJumpNo() const;
  void SetFirstJumpNo(Integer Value);
  TRVDocObjectCollection* DocObjects();
  void SetDocObjects(TRVDocObjectCollection* Value);
  TRVRTFReaderProperties* RTFReadProperties() { return GetRTFReadProperties(); }
  void SetRTFReadProperties(TRVRTFReaderProperties* Value);
  Integer ItemCount();
  Integer LineCount() { return ItemCount(); }
  Integer DocumentHeight();
  Integer FirstItemVisible();
  Integer LastItemVisible();
  // The six header and footer documents of the root properties.
  TCustomRVData* GetHeaderFooterRVData(TRVFullHeaderFooterType HFType);
  // Settings kept in the root properties, so that a viewer that is not the root shows those of
  // its absolute root.
  TRVUnicodeString NoteText();
  void SetNoteText(const TRVUnicodeString& Value);
  bool UseStyleTemplates();
  void SetUseStyleTemplates(bool Value);
  TRVStyleTemplateInsertMode StyleTemplateInsertMode();
  void SetStyleTemplateInsertMode(TRVStyleTemplateInsertMode Value);
  TRVFReaderStyleMode RVFParaStylesReadMode();
  void SetRVFParaStylesReadMode(TRVFReaderStyleMode Value);
  TRVFReaderStyleMode RVFTextStylesReadMode();
  void SetRVFTextStylesReadMode(TRVFReaderStyleMode Value);
  TRVFWarnings RVFWarnings();
  void SetRVFWarnings(TRVFWarnings Value);
  TRVFOptions RVFOptions();
  void SetRVFOptions(TRVFOptions Value);
  TRVRTFOptions RTFOptions();
  void SetRTFOptions(TRVRTFOptions Value);
  TRVUnicodeString Delimiters();
  void SetDelimiters(const TRVUnicodeString& Value);
  bool UseVCLThemes();
  void SetUseVCLThemes(bool Value);
  TStringList* DocProperties();
  void SetDocProperties(TStringList* Value);

  // The colour the viewer shows: Color, else the style sheet's, else the window colour.
  TColor GetColor();

  // The vertical scroll unit is taken only while the range it gives fits 32000 units.
  void SetVSmallStep(Integer Value) override;
  TRVBiDiMode BiDiMode() const { return TRVScroller::BiDiMode(); }
  // A new direction: the window is made again, the selection goes and the document is formatted.
  void SetBiDiMode(TRVBiDiMode Value) override;

  // The background's picture changed (also called when the background style is set).
  void DoOnBackBitmapChange(TObject* Sender);
  void UpdatePaletteInfo() override;
  void Loaded() override;
  void Invalidate() override;
  void Update() override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AlignControls() override {}
  void Paint() override;
  void Resize() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override;
  void Dispatch(TMessage& Message) override;
  // Window creation: the scroll positions are kept and the document formatted when it has items.
  void InitScrollPositions() override;
  void InitScrollRanges() override;

  // Runs before the smart popup button is shown; the viewer leaves it where it is.
  virtual void BeforeShowSmartPopup() {}
  // The page-layout host of the absolute root, or nullptr.
  IRVVudizOderEzuvInterface* LayoutHost();
  bool Designing() const;
  bool Destroying() const;
  bool IsRoot() { return Flags.Contains(rvflRoot); }
  // Finishes, terminates, waits for and frees the live-spelling worker. A step that raises does
  // not keep the later ones from running: the worker is always joined before it is freed.
  void FreeWordEnumThread();

 private:
  // The formatting pass of every entry point (the flags of RVData's Format_).
  void DoFormat(bool OnlyResized, bool ForceFormat, bool OnlyTail, bool NoCaching, bool Reformatting);
  void DrawNotice(const UnicodeString& Text);
  // Sets the direction with the document's formatting skipped.
  void SetBiDiModeWithoutFormatting(TRVBiDiMode Value);
  void WMSize(TMessage& Message);
  // Set while the window is made: its first size message formats nothing, the window-creation
  // hook formats right after.
  bool FCreatingWindow = false;
};

// The published viewer component.
class RUrozEzad : public TCustomVazeVeda {
  RV_DECLARE_CLASS(RUrozEzad)
  RV_DECLARE_PUBLISHED
 public:
  explicit RUrozEzad(TComponent* AOwner = nullptr) : TCustomVazeVeda(AOwner) {}
};
