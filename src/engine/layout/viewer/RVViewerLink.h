// What a viewer's root document reads and calls of the viewer control that owns it: the
// viewer's document-facing fields and event handlers (held here, so that every viewer class and
// the root document share one definition), the operations the viewer implements, and the
// events that are posted to the viewer's window to run after the operation that raised them.
//
// A viewer control derives from TRVScroller and from TRVViewerLink; its root document finds the
// link through the control (a scroller that is no viewer gives none, and the document then
// answers as a document without a viewer).
#pragma once

#include <functional>

#include "CRVFData.h"  // TCPEventKind
#include "Controls.h"
#include "RVDataRootProps.h"
#include "RVDocTypes.h"
#include "RVFloatingBox.h"  // TTextLayout
#include "RVLayoutServices.h"

class TCanvas;
class TGraphic;
class TCustomImageList;
class TCustomRVData;
class TCustomRVItemInfo;
class TCustomRVInfo;
class TRVCPInfo;
class TRVStyle;
class TRVBackground;
class TRVRTFReaderProperties;
class TRVDocObjectCollection;
class TRVObjectExportProperties;
class TRVDestroyInformer;
class TRVScroller;

// Whether animated pictures play: never, when the application starts them, or after each Format.
enum TRVAnimationMode { rvaniDisabled, rvaniManualStart, rvaniOnFormat };
// When live spelling starts: when the application starts it, or at the first change.
enum TRVLiveSpellingMode { rvlspManualStart, rvlspOnChange };

// ---- the viewer's events (Sender is the viewer)
using TJumpEvent = std::function<void(TObject* Sender, Integer id)>;
using TRVMouseMoveEvent = std::function<void(TObject* Sender, Integer id)>;
using TRVMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer ItemNo,
                                         Integer X, Integer Y)>;
using TRVRightClickEvent =
    std::function<void(TObject* Sender, const TRVUnicodeString& ClickedWord, Integer StyleNo, Integer X, Integer Y)>;
using TRVDblClickEvent = std::function<void(TObject* Sender, const TRVUnicodeString& ClickedWord, Integer StyleNo)>;
using TRVGetItemCursorEvent =
    std::function<void(TObject* Sender, TCustomRVData* RVData, Integer ItemNo, TCursor& Cursor)>;
using TRVCheckpointVisibleEvent = std::function<void(TObject* Sender, TRVCPInfo* CheckpointData)>;
using TRVItemActionEvent = std::function<void(TObject* Sender, TRVItemAction ItemAction, TCustomRVItemInfo* Item,
                                              TRVUnicodeString& Text, TCustomRVData* RVData)>;
using TRVControlActionEvent =
    std::function<void(TObject* Sender, TRVControlAction ControlAction, Integer ItemNo, TControl* Control)>;
using TRVAddStyleEvent = std::function<void(TObject* Sender, TCustomRVInfo* StyleInfo)>;
using TRVItemHintEvent =
    std::function<void(TObject* Sender, TCustomRVData* RVData, Integer ItemNo, TRVUnicodeString& HintText)>;
using TRVGetVudizOderEzuvInterfaceEvent = std::function<void(IRVVudizOderEzuvInterface*& Ifc)>;
using TRVReadHyperlinkEvent =
    std::function<void(TObject* Sender, const UnicodeString& Target, const UnicodeString& Extras,
                       TRVLoadFormat DocFormat, Integer& StyleNo, TRVTag& ItemTag, TRVUnicodeString& ItemName)>;
using TRVWriteHyperlinkEvent =
    std::function<void(TObject* Sender, Integer id, TCustomRVData* RVData, Integer ItemNo, TRVSaveFormat SaveFormat,
                       UnicodeString& Target, UnicodeString& Extras)>;
using TRVWriteObjectPropertiesEvent = std::function<void(TObject* Sender, TCustomRVData* RVData, Integer ItemNo,
                                                         TRVSaveFormat SaveFormat, TRVObjectExportProperties* Props)>;
using TRVReadMergeFieldEvent =
    std::function<void(TObject* Sender, const UnicodeString& FieldName, const UnicodeString& Extras,
                       TRVLoadFormat DocFormat, Integer& StyleNo, TRVTag& ItemTag, TRVUnicodeString& ItemName)>;
using TRVProgressEvent =
    std::function<void(TObject* Sender, TRVLongOperation Operation, TRVProgressStage Stage, Byte PercentDone)>;
using TRVSaveItemToFileEvent =
    std::function<void(TObject* Sender, const UnicodeString& Path, TCustomRVData* RVData, Integer ItemNo,
                       TRVSaveFormat SaveFormat, TRVUnicodeString& OutStr, bool& DoDefault)>;
using TRVSaveComponentToFileEvent = std::function<void(TObject* Sender, const UnicodeString& Path,
                                                       TComponent* SaveMe, TRVSaveFormat SaveFormat,
                                                       UnicodeString& OutStr)>;
using TRVRVFControlNeededEvent =
    std::function<void(TObject* Sender, const UnicodeString& Name, const TRVTag& Tag, TControl*& ctrl)>;
using TRVRVFImageListNeededEvent = std::function<void(TObject* Sender, Integer ImageListTag, TCustomImageList*& il)>;
using TRVRVFPictureNeededEvent = std::function<void(TObject* Sender, const UnicodeString& Name, TPersistent* Item,
                                                    Integer Index1, Integer Index2, TGraphic*& gr)>;
using TRVSaveRTFExtraEvent = std::function<void(TObject* Sender, TRVRTFSaveArea Area, TObject* Obj, Integer Index1,
                                                Integer Index2, bool InStyleSheet, TRVUnicodeString& RTFCode)>;
using TRVSaveDocXExtraEvent = std::function<void(TObject* Sender, TRVDocXSaveArea Area, TObject* Obj,
                                                 Integer Index1, Integer Index2, TRVUnicodeString& OOXMLCode)>;
using TRVSaveHTMLExtraEvent =
    std::function<void(TObject* Sender, TRVHTMLSaveArea Area, bool CSSVersion, TRVUnicodeString& HTMLCode)>;
using TRVSaveParaToHTMLEvent = std::function<void(TObject* Sender, TCustomRVData* RVData, Integer ItemNo,
                                                  bool ParaStart, bool CSSVersion, TRVUnicodeString& HTMLCode)>;
using TRVHTMLSaveImageEvent =
    std::function<void(TObject* Sender, TCustomRVData* RVData, Integer ItemNo, const UnicodeString& Path,
                       TColor BackgroundColor, UnicodeString& Location, bool& DoDefault)>;
using TRVSaveImageEvent2 =
    std::function<void(TObject* Sender, TGraphic* Graphic, TRVSaveFormat SaveFormat, const UnicodeString& Path,
                       const UnicodeString& ImagePrefix, Integer& ImageSaveNo, UnicodeString& Location,
                       bool& DoDefault)>;
using TRVImportPictureEvent = std::function<void(TObject* Sender, const UnicodeString& Location, Integer Width,
                                                 Integer Height, TGraphic*& Graphic)>;
using TRVAssignImageFileNameEvent = std::function<void(TObject* Sender, UnicodeString& FileName)>;

// The viewer's default option and flag sets.
inline const TRVOptions RVDefaultViewerOptions{
    rvoAllowSelection,     rvoScrollToEnd,       rvoShowPageBreaks, rvoAutoCopyUnicodeText, rvoAutoCopyRVF,
    rvoAutoCopyImage,      rvoAutoCopyRTF,       rvoFormatInvalidate, rvoDblClickSelectsWord, rvoRClickDeselects,
    rvoShowGridLines,      rvoFastFormatting};
inline const TRVFlags RVDefaultViewerFlags{rvflUseJumps, rvflTrim, rvflRoot, rvflCanUseCustomPPI,
                                           rvflCanProcessGetText};

class TRVViewerLink : public IRVRootOwner {
 public:
  TRVViewerLink();
  ~TRVViewerLink() override;

  // ---- fields the root document reads
  TRVOptions FOptions = RVDefaultViewerOptions;
  TRVFlags Flags = RVDefaultViewerFlags;
  Integer FMaxLength = 0;
  TCPEventKind FCPEventKind = cpeNone;
  Integer FMaxTextWidth = 0, FMinTextWidth = 0;
  Integer FLeftMargin = 5, FRightMargin = 5, FTopMargin = 5, FBottomMargin = 5;
  bool FWordWrap = true;
  TRVAnimationMode FAnimationMode = rvaniManualStart;
  TTextLayout FVAlign = tlTop;
  // The linked style sheet (not owned).
  TRVStyle* FStyle = nullptr;
  // The document's normal cursor (the viewer's Cursor property).
  TCursor FRVCursor = 0;
  // Set by an OnImportPicture handler to say that the picture it gave is invalid.
  bool CurPictureInvalid = false;
  // Made while a context-menu message is handled; it learns when the viewer goes.
  TRVDestroyInformer* FDestroyInformer = nullptr;

  // ---- handlers
  TJumpEvent FOnJump;
  TRVGetItemCursorEvent FOnGetItemCursor;
  TRVMouseMoveEvent FOnRVMouseMove;
  TRVSaveComponentToFileEvent FOnSaveComponentToFile;
  TRVSaveItemToFileEvent FOnSaveItemToFile;
  TRVDblClickEvent FOnRVDblClick;
  TRVRightClickEvent FOnRVRightClick;
  TRVMouseEvent FOnRVMouseUp;
  TRVMouseEvent FOnRVMouseDown;
  TRVControlActionEvent FOnControlAction;
  TRVItemActionEvent FOnItemAction;
  TRVRVFPictureNeededEvent FOnRVFPictureNeeded;
  TRVGetVudizOderEzuvInterfaceEvent FOnGetVudizOderEzuvInterface;
  TRVReadHyperlinkEvent FOnReadHyperlink;
  TRVWriteHyperlinkEvent FOnWriteHyperlink;
  TRVWriteObjectPropertiesEvent FOnWriteObjectProperties;
  TRVReadMergeFieldEvent FOnReadMergeField;
  TRVProgressEvent FOnProgress;
  TNotifyEvent FOnStyleTemplatesChange;
  TNotifyEvent FOnCopy;
  TRVRVFControlNeededEvent FOnRVFControlNeeded;
  TRVRVFImageListNeededEvent FOnRVFImageListNeeded;
  TRVCheckpointVisibleEvent FOnCheckpointVisible;
  TRVAddStyleEvent FOnAddStyle;
  TRVAssignImageFileNameEvent FOnAssignImageFileName;
  TRVHTMLSaveImageEvent FOnHTMLSaveImage;
  TRVSaveImageEvent2 FOnSaveImage2;
  TRVSaveRTFExtraEvent FOnSaveRTFExtra;
  TRVSaveDocXExtraEvent FOnSaveDocXExtra;
  TRVSaveHTMLExtraEvent FOnSaveHTMLExtra;
  TRVSaveParaToHTMLEvent FOnSaveParaToHTML;
  TRVImportPictureEvent FOnImportPicture;
  TRVItemHintEvent FOnItemHint;
  TNotifyEvent FOnSelect;

  // ---- what the viewer implements
  // The viewer itself.
  virtual TRVScroller* GetViewerControl() = 0;
  virtual TRVBackground* GetViewerBackground() = 0;
  // Made on first use.
  virtual TRVRTFReaderProperties* GetRTFReadProperties() = 0;
  virtual TRVDocObjectCollection* GetDocObjects() = 0;
  // The canvas documents are formatted on (a page-layout host's, else DefCanvas).
  virtual TCanvas* GetFormatCanvas(TCanvas* DefCanvas) { return DefCanvas; }
  // A point of the document in the viewer's client coordinates.
  virtual TPoint DocumentToClient(const TPoint& P) = 0;
  virtual void StartAnimation() = 0;
  virtual void StopAnimation() = 0;
  virtual void ClearLiveSpellingResults() = 0;
  // The root events' save and clear handlers (for a root viewer).
  virtual void DoBeforeSaving() = 0;
  virtual void DoOnClear() = 0;
  // The class of the drop source of a drag that starts in the viewer (created with the viewer).
  virtual TClass GetRVDropSourceClass();

  // ---- IRVRootOwner
  TRVStyle* GetRootOwnerStyle() override { return FStyle; }
  bool IsRootOwnerEventAssigned(TRVRootOwnerEvent Event) override;
  IRVVudizOderEzuvInterface* GetRootOwnerVudizOderEzuvInterface() override;
};

// The viewer a root document's owner is, or nullptr.
TRVViewerLink* RVViewerLinkOf(TObject* Control);

// ---------------------------------------------------------------------------------------------
// Events posted to the viewer's window (WM_USER+15, LParam the message object, owned by the
// queue): they run after the operation that raised them has returned.

constexpr UINT WM_RVEVENT = WM_USER + 15;
constexpr UINT WM_RVDRAGDROP = WM_USER + 16;

enum TRVEventType {
  rvetRVDblClick, rvetJump, rvetRVMouseUp, rvetRVMouseDown, rvetClick, rvetDblClick, rvetTripleClick,
  rvetMouseMove, rvetDragDrop, rvetEndDrag
};

class TRVMessageData : public TObject {
  RV_DECLARE_CLASS(TRVMessageData)
 public:
  TRVEventType Event = rvetClick;
};

class TRVClickMessageData : public TRVMessageData {
  RV_DECLARE_CLASS(TRVClickMessageData)
};

class TRVTripleClickMessageData : public TRVMessageData {
  RV_DECLARE_CLASS(TRVTripleClickMessageData)
};

class TRVDblClickMessageData : public TRVMessageData {
  RV_DECLARE_CLASS(TRVDblClickMessageData)
 public:
  TRVUnicodeString ClickedWord;
  Integer StyleNo = 0;
};

class TRVJumpMessageData : public TRVMessageData {
  RV_DECLARE_CLASS(TRVJumpMessageData)
 public:
  Integer id = 0;
};

class TRVMouseMoveMessageData : public TRVMessageData {
  RV_DECLARE_CLASS(TRVMouseMoveMessageData)
 public:
  Integer X = 0, Y = 0, ItemNo = 0;
  TShiftState Shift;
};

class TRVMouseUpDownMessageData : public TRVMouseMoveMessageData {
  RV_DECLARE_CLASS(TRVMouseUpDownMessageData)
 public:
  TMouseButton Button = mbLeft;
};

class TRVDNDMessageData : public TRVMessageData {
  RV_DECLARE_CLASS(TRVDNDMessageData)
 public:
  Integer X = 0, Y = 0;
  TObject* Obj = nullptr;
};
