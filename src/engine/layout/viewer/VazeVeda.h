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
#include <vector>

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
class TCustomImageList;
class TRVCPInfo;
class TStream;
enum TRVBreakStyle : int;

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

// ---- search, loading and saving
// How the viewer searches (SearchText): case, direction, whole words, from the document's start,
// across neighbouring items, and overlapping occurrences on repeated searches.
enum TRVSearchOption { rvsroMatchCase, rvsroDown, rvsroWholeWord, rvsroFromStart, rvsroMultiItem, rvsroSmartStart };
using TRVSearchOptions = TSet<TRVSearchOption>;
// Whether a stream of text is UTF-16: no, yes, or as its bytes suggest.
enum TRVYesNoAuto { rvynaNo, rvynaYes, rvynaAuto };
using TRVLoadFormats = TSet<TRVLoadFormat>;

// How a pan gesture drags the touch selection handles (X, Y in the handles' document); their
// unit installs it, and until then a pan always scrolls. rvhpBegin: true when a handle lies under
// the point and its drag starts; rvhpMove: true when the handles moved; rvhpEnd: the drag ends.
enum TRVHandlePanStep { rvhpBegin, rvhpMove, rvhpEnd };
extern bool (*RVPanSelectionHandles)(TRVSelectionHandles* Handles, TRVHandlePanStep Step, Integer X, Integer Y);

// Scrolling while the mouse selects beyond the window's edge is allowed (on unless an
// application turns it off).
extern bool RVAutoScrollAllowed;

// The class of the live-spelling workers that viewers make (TRVWordEnumThread unless replaced).
extern TClass RVWordEnumThreadClass;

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
  // Writes a picture file for the savers (Path + ImagePrefix + the next number): the root
  // document's SavePicture.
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

  // =============================================================================================
  // Building and reading the document (VazeVedaBuild.cpp). Everything goes to RVData, appending
  // at its end; ParaNo -1 continues the current paragraph, another value starts a paragraph of
  // that style. Nothing here formats or repaints unless said: the application calls Format,
  // Reformat or FormatTail afterwards.

  // ---- adding items
  void AddItem(const TRVUnicodeString& AText, std::unique_ptr<TCustomRVItemInfo> Item);
  void AddNLW(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag = {});
  void AddNL(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag = {});
  void AddNLTag(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag);
  void AddNLWTag(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag);
  // 8-bit text in the code page of its text style.
  void AddNLA(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag = {});
  void AddNLATag(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo, const TRVTag& ATag);
  // Text continuing the current paragraph.
  void Add(const TRVUnicodeString& s, Integer StyleNo);
  void AddTag(const TRVUnicodeString& s, Integer StyleNo, const TRVTag& ATag);
  void AddFmt(const TRVUnicodeString& FormatStr, std::initializer_list<TVarRec> Args, Integer StyleNo, Integer ParaNo);
  void AddFmtW(const TRVUnicodeString& FormatStr, std::initializer_list<TVarRec> Args, Integer StyleNo,
               Integer ParaNo);
  // Multi-line text: each line a paragraph (FirstParaNo, then OtherParaNo) unless AsSingleParagraph.
  void AddTextNL(const TRVUnicodeString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                 bool AsSingleParagraph = false, const TRVTag& ATag = {});
  void AddTextNLW(const TRVUnicodeString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                  bool AsSingleParagraph = false, const TRVTag& ATag = {});
  void AddTextNLA(const TRVAnsiString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                  bool AsSingleParagraph = false, const TRVTag& ATag = {}, Cardinal CodePage = 0);
  // Multi-line 8-bit text as one paragraph whose lines are line breaks.
  void AddTextBlockNLA(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo);
  void AddTab(Integer TextStyleNo, Integer ParaNo);
  void AddBreak(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor, const TRVTag& ATag);
  void AddBreakEx(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor);
  void AddBreakExTag(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor, const TRVTag& ATag);
  // A one-pixel line in the default colour.
  void AddBreakTag(const TRVTag& ATag);
  // The checkpoint goes to the next item added; the answer is its number.
  Integer AddCheckpoint(const TRVUnicodeString& CpName, bool RaiseEvent, const TRVTag& CpTag);
  Integer AddNamedCheckpoint(const TRVUnicodeString& CpName);
  Integer AddNamedCheckpointEx(const TRVUnicodeString& CpName, bool RaiseEvent);
  Integer AddNamedCheckpointExTag(const TRVUnicodeString& CpName, bool RaiseEvent, const TRVTag& ATag);
  Integer AddCheckpointTag(const TRVTag& ATag);
  // The item takes the picture.
  void AddPicture(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo, TRVVAlign AVAlign,
                  const TRVTag& ATag = {});
  void AddPictureExTag(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo, TRVVAlign AVAlign,
                       const TRVTag& ATag);
  void AddPictureEx(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo, TRVVAlign AVAlign);
  void AddHotPicture(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo, TRVVAlign AVAlign,
                     const TRVTag& ATag = {});
  void AddHotPictureTag(const TRVUnicodeString& AName, TGraphic* gr, Integer ParaNo, TRVVAlign AVAlign,
                        const TRVTag& ATag);
  void AddBullet(const TRVUnicodeString& AName, Integer ImageIndex, TCustomImageList* ImageList, Integer ParaNo,
                 TRVVAlign AVAlign, const TRVTag& ATag = {});
  // On the baseline.
  void AddBulletEx(const TRVUnicodeString& AName, Integer ImageIndex, TCustomImageList* ImageList, Integer ParaNo);
  void AddBulletExTag(const TRVUnicodeString& AName, Integer ImageIndex, TCustomImageList* ImageList, Integer ParaNo,
                      const TRVTag& ATag);
  void AddHotspot(const TRVUnicodeString& AName, Integer ImageIndex, Integer HotImageIndex,
                  TCustomImageList* ImageList, Integer ParaNo, TRVVAlign AVAlign, const TRVTag& ATag = {});
  // On the baseline.
  void AddHotspotEx(const TRVUnicodeString& AName, Integer ImageIndex, Integer HotImageIndex,
                    TCustomImageList* ImageList, Integer ParaNo);
  void AddHotspotExTag(const TRVUnicodeString& AName, Integer ImageIndex, Integer HotImageIndex,
                       TCustomImageList* ImageList, Integer ParaNo, const TRVTag& ATag);
  // The item owns the control.
  void AddControl(const TRVUnicodeString& AName, TControl* ctrl, Integer ParaNo, TRVVAlign AVAlign,
                  const TRVTag& ATag = {});
  void AddControlEx(const TRVUnicodeString& AName, TControl* ctrl, Integer ParaNo, TRVVAlign AVAlign);
  void AddControlExTag(const TRVUnicodeString& AName, TControl* ctrl, Integer ParaNo, TRVVAlign AVAlign,
                       const TRVTag& ATag);
  // The items of another viewer's document, appended.
  void AppendFrom(TCustomVazeVeda* Source);
  // With false, items that would start a paragraph start a line instead.
  void SetAddParagraphMode(bool AllowNewPara);

  // ---- items (the getters that answer through var arguments empty their strings first)
  TCustomRVItemInfo* GetItem(Integer ItemNo);
  Integer GetItemNo(TCustomRVItemInfo* Item);
  Integer GetItemStyle(Integer ItemNo);
  Integer GetItemPara(Integer ItemNo);
  bool IsParaStart(Integer ItemNo);
  bool IsFromNewLine(Integer ItemNo);
  TRVTag GetItemTag(Integer ItemNo);
  void SetItemTag(Integer ItemNo, const TRVTag& ATag);
  TRVVAlign GetItemVAlign(Integer ItemNo);
  void SetItemVAlign(Integer ItemNo, TRVVAlign AVAlign);
  TRVUnicodeString GetItemText(Integer ItemNo);
  TRVUnicodeString GetItemTextW(Integer ItemNo);
  TRVAnsiString GetItemTextA(Integer ItemNo);
  void SetItemText(Integer ItemNo, const TRVUnicodeString& s);
  void SetItemTextW(Integer ItemNo, const TRVUnicodeString& s);
  void SetItemTextA(Integer ItemNo, const TRVAnsiString& s);
  Integer GetOffsBeforeItem(Integer ItemNo);
  Integer GetOffsAfterItem(Integer ItemNo);
  void GetBreakInfo(Integer ItemNo, TRVStyleLength& AWidth, TRVBreakStyle& AStyle, TColor& AColor, TRVTag& ATag);
  void SetBreakInfo(Integer ItemNo, TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor, const TRVTag& ATag);
  void GetBulletInfo(Integer ItemNo, TRVUnicodeString& AName, Integer& AImageIndex, TCustomImageList*& AImageList,
                     TRVTag& ATag);
  void SetBulletInfo(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex,
                     TCustomImageList* AImageList, const TRVTag& ATag);
  void GetHotspotInfo(Integer ItemNo, TRVUnicodeString& AName, Integer& AImageIndex, Integer& AHotImageIndex,
                      TCustomImageList*& AImageList, TRVTag& ATag);
  void SetHotspotInfo(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex, Integer AHotImageIndex,
                      TCustomImageList* AImageList, const TRVTag& ATag);
  void GetPictureInfo(Integer ItemNo, TRVUnicodeString& AName, TGraphic*& Agr, TRVVAlign& AVAlign, TRVTag& ATag);
  bool SetPictureInfo(Integer ItemNo, const TRVUnicodeString& AName, TGraphic* Agr, TRVVAlign AVAlign,
                      const TRVTag& ATag);
  void GetControlInfo(Integer ItemNo, TRVUnicodeString& AName, TControl*& Actrl, TRVVAlign& AVAlign, TRVTag& ATag);
  bool SetControlInfo(Integer ItemNo, const TRVUnicodeString& AName, TRVVAlign AVAlign, const TRVTag& ATag);
  void GetTextInfo(Integer ItemNo, TRVUnicodeString& AText, TRVTag& ATag);
  bool GetItemExtraIntProperty(Integer ItemNo, TRVExtraItemProperty Prop, Integer& Value);
  bool SetItemExtraIntProperty(Integer ItemNo, TRVExtraItemProperty Prop, Integer Value);
  bool GetItemExtraStrProperty(Integer ItemNo, TRVExtraItemStrProperty Prop, TRVUnicodeString& Value);
  bool SetItemExtraStrProperty(Integer ItemNo, TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value);
  bool GetItemExtraIntPropertyEx(Integer ItemNo, Integer Prop, Integer& Value);
  bool SetItemExtraIntPropertyEx(Integer ItemNo, Integer Prop, Integer Value);
  bool GetItemExtraStrPropertyEx(Integer ItemNo, Integer Prop, TRVUnicodeString& Value);
  bool SetItemExtraStrPropertyEx(Integer ItemNo, Integer Prop, const TRVUnicodeString& Value);
  bool GetPageBreaksBeforeItems(Integer Index);
  // Repaints when page breaks are shown.
  void SetPageBreaksBeforeItems(Integer Index, bool Value);
  bool GetClearLeft(Integer Index);
  void SetClearLeft(Integer Index, bool Value);
  bool GetClearRight(Integer Index);
  void SetClearRight(Integer Index, bool Value);
  Integer FindControlItemNo(TControl* actrl);
  Integer SetListMarkerInfo(Integer AItemNo, Integer AListNo, Integer AListLevel, Integer AStartFrom, Integer AParaNo,
                            bool AUseStartFrom);
  void RemoveListMarker(Integer ItemNo);
  Integer GetListMarkerInfo(Integer AItemNo, Integer& AListNo, Integer& AListLevel, Integer& AStartFrom,
                            bool& AUseStartFrom);
  void DeleteItems(Integer FirstItemNo, Integer Count);
  // Also drops the keyboard focus.
  void DeleteParas(Integer FirstItemNo, Integer LastItemNo);
  void DeleteSection(const TRVUnicodeString& CpName);
  void DeleteUnusedStyles(bool TextStyles, bool ParaStyles, bool ListStyles);
  void MarkStylesInUse(TRVDeleteUnusedStylesData& Data);
  void DeleteMarkedStyles(TRVDeleteUnusedStylesData& Data);
  // Repaints when there were soft page breaks.
  void ClearSoftPageBreaks();
  // The item position under a point of the document (a client point plus the scroll position, as
  // GetItemCoords gives them), in the innermost sub-document there; false when nothing is there.
  bool GetItemAt(Integer X, Integer Y, TCustomRVData*& ARVData, Integer& ItemNo, Integer& OffsetInItem, bool Strict);
  bool GetItemCoords(Integer ItemNo, Integer& ALeft, Integer& ATop);
  bool GetItemClientCoords(Integer ItemNo, Integer& ALeft, Integer& ATop);
  // The box of a draw item of an item of ARVData (any document of this viewer) in the window.
  bool GetItemCoordsEx(TCustomRVFormattedData* ARVData, Integer ItemNo, Integer Part, bool AllowFloating, TRect& R);

  // ---- checkpoints
  TRVCPInfo* GetFirstCheckpoint();
  TRVCPInfo* GetNextCheckpoint(TRVCPInfo* CheckpointData);
  TRVCPInfo* GetLastCheckpoint();
  TRVCPInfo* GetPrevCheckpoint(TRVCPInfo* CheckpointData);
  TRVCPInfo* FindCheckpointByName(const TRVUnicodeString& Name);
  TRVCPInfo* FindCheckpointByTag(const TRVTag& Tag);
  TRVCPInfo* GetCheckpointByNo(Integer No);
  Integer GetCheckpointNo(TRVCPInfo* CheckpointData);
  Integer GetCheckpointItemNo(TRVCPInfo* CheckpointData);
  TRVCPInfo* GetItemCheckpoint(Integer ItemNo);
  void GetCheckpointInfo(TRVCPInfo* CheckpointData, TRVTag& ATag, TRVUnicodeString& AName, bool& RaiseEvent);
  void SetCheckpointInfo(Integer ItemNo, const TRVTag& ATag, const TRVUnicodeString& AName, bool RaiseEvent);
  bool RemoveCheckpoint(Integer ItemNo);
  // Where checkpoints and hyperlink targets are in the formatted document (the end checkpoint at
  // the document's bottom); a checkpoint of an unformatted item raises.
  void GetCheckpointXY(TRVCPInfo* CheckpointData, Integer& X, Integer& Y);
  Integer GetCheckpointYEx(TRVCPInfo* CheckpointData);
  Integer GetCheckpointY(Integer No);
  Integer GetJumpPointY(Integer id);
  void GetJumpPointLocation(Integer id, TCustomRVFormattedData*& RVData, Integer& ItemNo);
  Integer GetJumpPointItemNo(Integer id);
  // The 1-based line of a position, counted in lines started from the document's top.
  Integer GetLineNo(Integer ItemNo, Integer ItemOffs);

  // ---- selection, words and search
  // Removes the selection, raising the selection event.
  void Deselect();
  void SelectAll();
  bool SelectionExists();
  void GetSelectionBounds(Integer& StartItemNo, Integer& StartItemOffs, Integer& EndItemNo, Integer& EndItemOffs,
                          bool Normalize);
  void SetSelectionBounds(Integer StartItemNo, Integer StartItemOffs, Integer EndItemNo, Integer EndItemOffs);
  TRect GetSelectionRect();
  TGraphic* GetSelectedImage();
  bool SelectControl(TControl* Actrl);
  void SelectWordAt(Integer X, Integer Y);
  TRVUnicodeString GetSelTextW();
  TRVUnicodeString GetSelText();
  TRVAnsiString GetSelTextA();
  void GetWordAt(Integer X, Integer Y, TCustomRVData*& ARVData, Integer& AItemNo, TRVUnicodeString& AWord);
  TRVUnicodeString GetWordAtW(Integer X, Integer Y);
  // In the style sheet's default code page.
  TRVAnsiString GetWordAtA(Integer X, Integer Y);
  TRVUnicodeString GetWordAt(Integer X, Integer Y);
  bool SearchTextW(const TRVUnicodeString& s, TRVSearchOptions SrchOptions);
  bool SearchText(const TRVUnicodeString& s, TRVSearchOptions SrchOptions);
  // s in the style sheet's default code page.
  bool SearchTextA(const TRVAnsiString& s, TRVSearchOptions SrchOptions);

  // ---- copying the selection: Copy and CopyDef with the colour shown, CopyRVF with Color as set
  void Copy();
  bool CopyDef();
  void CopyRVF();
  void CopyText();
  void CopyTextW();
  void CopyTextA();
  void CopyRTF();
  void CopyImage();

  // =============================================================================================
  // Loading and saving (VazeVedaIO.cpp). No load formats the document. RVF carries the viewer's
  // colour and background (rvfoSaveBack, rvfoLoadBack) and its margins, text widths and direction
  // (rvfoSaveLayout, rvfoLoadLayout), applied without formatting.

  bool LoadRVFFromStream(TStream& Stream);
  bool LoadRVF(const UnicodeString& FileName);
  bool InsertRVFFromStream(TStream& Stream, Integer Index);
  // What an RVF read gives the viewer's background (the editor's insertion reads through it).
  std::unique_ptr<IRVFBackgroundTarget> CreateRVFBackgroundTarget();
  bool AppendRVFFromStream(TStream& Stream, Integer ParaNo);
  bool SaveRVFToStream(TStream& Stream, bool SelectionOnly);
  bool SaveRVF(const UnicodeString& FileName, bool SelectionOnly);
  // Plain text, appended.
  bool LoadText(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                Cardinal CodePage);
  bool LoadTextFromStream(TStream& Stream, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                          Cardinal CodePage);
  bool LoadTextW(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo, bool DefAsSingleParagraph);
  bool LoadTextFromStreamW(TStream& Stream, Integer StyleNo, Integer ParaNo, bool DefAsSingleParagraph);
  bool SaveText(const UnicodeString& FileName, Integer LineWidth, Cardinal CodePage);
  bool SaveTextW(const UnicodeString& FileName, Integer LineWidth);
  // SelectionOnly writes the selection of the innermost chosen document (a cell being worked in).
  bool SaveTextToStream(const UnicodeString& Path, TStream& Stream, Integer LineWidth, bool SelectionOnly,
                        bool TextOnly, Cardinal CodePage);
  bool SaveTextToStreamW(const UnicodeString& Path, TStream& Stream, Integer LineWidth, bool SelectionOnly,
                         bool TextOnly, bool WriteSignature);
  // RTF through the installed reader, appended; true exactly when the reader reports success.
  bool LoadRTFFromStream(TStream& Stream);
  bool LoadRTF(const UnicodeString& FileName);
  // Recognises RTF, RVF or text from the stream's position on and loads it.
  bool LoadFromStream(TStream& Stream, TRVYesNoAuto IsTextUnicode);
  // The same among AllowedFormats: RTF when the stream begins with "{\rtf" (8-bit, or UTF-16 of
  // ASCII characters: Unicode), else RVF when it begins with "-8 1 " and a digit 2 to 9, else (and
  // when those readers fail) text, UTF-16 or 8-bit as IsTextUnicode says or the bytes suggest.
  // Text is added only with AllowLoadText. False when no allowed format took the stream, or when
  // it held text that cannot be loaded (a character below 9, or UTF-16 of an odd byte count);
  // an empty or all-zero stream loads as empty text.
  bool LoadFromStreamEx(TStream& Stream, TRVYesNoAuto IsTextUnicode, TRVLoadFormats AllowedFormats,
                        bool AllowLoadText, bool& Unicode, TRVLoadFormat& LoadedFormat);
  // ---- HTML export in the classic form (font and style tags): the page with its pictures saved
  // beside it (ImagesPrefix before their names), anchors of unnamed checkpoints named
  // "VazeVedaCheckpoint" and a number, the viewer's margins, colour and background. SaveHTML
  // replaces an earlier file only with a complete page; SaveHTMLToStream saves pictures in Path.
  bool SaveHTML(const UnicodeString& FileName, const UnicodeString& Title, const UnicodeString& ImagesPrefix,
                TRVSaveOptions Options);
  bool SaveHTMLToStream(TStream& Stream, const UnicodeString& Path, const UnicodeString& Title,
                        const UnicodeString& ImagesPrefix, TRVSaveOptions Options);
  // ---- HTML 4.01 or XHTML 1.0 with a style sheet (classes, or inline declarations with
  // rvsoInlineCSS): ExtraStyles is added to the page's style element, ExternalCSS (when given)
  // is linked instead of writing the sheet, CPPrefix names the anchors of unnamed checkpoints.
  bool SaveHTMLEx(const UnicodeString& FileName, const UnicodeString& Title, const UnicodeString& ImagesPrefix,
                  const UnicodeString& ExtraStyles, const UnicodeString& ExternalCSS, const UnicodeString& CPPrefix,
                  TRVSaveOptions Options);
  bool SaveHTMLToStreamEx(TStream& Stream, const UnicodeString& Path, const UnicodeString& Title,
                          const UnicodeString& ImagesPrefix, const UnicodeString& ExtraStyles,
                          const UnicodeString& ExternalCSS, const UnicodeString& CPPrefix, TRVSaveOptions Options);
  // RTF through the installed writer: the document, or the selection of the innermost chosen
  // document, with the viewer's colour. With rvrtfSaveHeaderFooter in RTFOptions, a whole
  // document that has headers or footers is written with them, their styles put into this
  // viewer's style sheet for the length of the export (TRVHFSavingData). A file is replaced only
  // once the RTF is complete.
  bool SaveRTF(const UnicodeString& FileName, bool SelectionOnly);
  bool SaveRTFToStream(TStream& Stream, bool SelectionOnly);
  // ---- DocX export: through the writer that the export unit installs (RVDocXWriter); false
  // while none is installed. The editor makes its hyperlinks live around it.
  virtual bool SaveDocXToStream(TStream& Stream, bool SelectionOnly);
  // The package is made in memory and replaces the file only once it is complete: a failed
  // export leaves an earlier file as it was.
  bool SaveDocX(const UnicodeString& FileName, bool SelectionOnly);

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

  // ---- live spelling and animation control (VazeVedaLiveSpell.cpp). The editor calls the
  // adjusting operations after each change, so that the marks follow the text.
  // Starts checking the whole document (a root viewer with OnSpellingCheck and a style sheet).
  void StartLiveSpelling();
  // Drops AWord's marks everywhere (repainting when some went).
  void LiveSpellingValidateWord(const TRVUnicodeString& AWord);
  void LaterSetBackLiveSpellingTo(TCustomRVData* ARVData, Integer ItemNo, Integer Offs);
  void RemoveRVDataFromLiveSpelling(TCustomRVData* ARVData);
  // A character Ch (one unit, or the two of a surrogate pair) was typed at Index of the item, or
  // Count characters deleted there.
  void AdjustLiveSpellingOnKeyPress(TCustomRVData* ARVData, Integer ItemNo, Integer Index, const TRVUnicodeString& Ch);
  void AdjustLiveSpellingOnDelete(TCustomRVData* ARVData, Integer ItemNo, Integer Index, Integer Count);
  // The item whose word was modified is checked again now.
  void LiveSpellingCheckCurrentItem(TCustomRVData* ARVData, Integer ItemNo);
  void ContinueLiveSpelling();
  // The animators start again from their first frames.
  void ResetAnimation();
  // Timer 2: one tick of the animators; the timer follows their shortest interval.
  void AnimationTimer();

  // ---- what the live-spelling worker asks of its viewer
  TCustomRVFormattedData* GetLiveSpellingRVData() override;
  bool IsAssignedSpellingCheck() override { return static_cast<bool>(FOnSpellingCheck); }
  void DoSpellingCheck(const TRVUnicodeString& AWord, Integer StyleNo, bool& Misspelled) override;
  TCustomRVData* GetViewerRVData() override;
  // The in-place editor of the chosen sub-document is the one that document names.
  TWinControl* GetChosenDataEditor(TCustomRVData* ChosenRVData) override;

  // ---- messages, timers and events (VazeVedaMessages.cpp)
  // Copies the handlers of another viewer (not those of cursors, checkpoints, progress, live
  // spelling, the smart popup and scrolling).
  void AssignEvents(TCustomVazeVeda* Source);
  // Gives the focus to the first (GoForward) or last of the viewer's own child controls in tab
  // order that can take it and is a tab stop.
  void SelectNext_(bool GoForward);
  // Timer 1 scrolls while the mouse selects beyond the window: 300 ms steps when Slow, else 100.
  void ActivateScrollTimer(bool Slow);
  void DeactivateScrollTimer();
  // The copy shortcut (Ctrl+C, Ctrl+Insert) sends WM_COPY to the viewer and clears Key.
  virtual void ProcessShortCut(Word& Key, TShiftState Shift);
  // The viewer joins the tab order before each of its own children and after the rest.
  void GetTabOrderList(std::vector<TWinControl*>& List) override;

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
  void SetAnimationMode(TRVAnimationMode Value);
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
  TCustomRVData* HeaderRVData() { return GetHeaderFooterRVData(rvfhftNormalHeader); }
  TCustomRVData* FooterRVData() { return GetHeaderFooterRVData(rvfhftNormalFooter); }
  TCustomRVData* FirstPageHeaderRVData() { return GetHeaderFooterRVData(rvfhftFirstPageHeader); }
  TCustomRVData* FirstPageFooterRVData() { return GetHeaderFooterRVData(rvfhftFirstPageFooter); }
  TCustomRVData* EvenPagesHeaderRVData() { return GetHeaderFooterRVData(rvfhftEvenPagesHeader); }
  TCustomRVData* EvenPagesFooterRVData() { return GetHeaderFooterRVData(rvfhftEvenPagesFooter); }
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
  TColor GetEffectiveColor() { return GetColor(); }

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

  // ---- text and edit-control messages, and timer 2 (VazeVedaEditMessages.cpp). Each answers
  // its messages and tells whether it did; a viewer without rvflCanProcessGetText leaves the text
  // messages to the default handler.
  bool DispatchEditMessage(TMessage& Message);
  bool DispatchAnimationTimer(TMessage& Message);
  LRESULT EMGetSel(WPARAM StartPtr, LPARAM EndPtr);
  void EMSetSel(Integer Start, Integer End);
  LRESULT EMGetTextRange(TEXTRANGEW* Range);
  Integer EMLineFromChar(Integer Pos);
  Integer EMLineIndex(Integer Line);
  Integer EMLineLength(Integer Pos);
  // The innermost chosen document (nullptr when it is not formatted).
  TCustomRVFormattedData* InnermostChosenData();
  // The item position of a linear position (clamped to 0) in the document tree; false beyond the
  // end.
  bool PositionFromLinear(Integer LinearPos, TCustomRVFormattedData*& Data, Integer& ItemNo, Integer& Offs);

  // ---- the mouse (VazeVedaMouse.cpp): presses, moves, releases and double clicks go to the
  // document; a third press soon after a double click is a triple click; the events that the
  // document posts (WM_RVEVENT) run from the message queue, and leaving the window ends the
  // hover. A left press starts the autoscroll timer, its release stops it; a right release opens
  // the context popup.
  void WndProc(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void DblClick() override;
  void DispatchPostedEvent(TRVMessageData* Data);
  // After a vertical scroll the document announces the checkpoint in view (the root's scroll
  // handlers and the mouse move that follows a scroll belong to the viewer's scrolling).
  void DoOnVScrolled() override;

  // ---- messages, timers and events (VazeVedaMessages.cpp)
  // Answers the viewer's window messages (focus, dialog code, context menu, timer 1, copying,
  // the drag message, colour and hint notices); false for the others.
  bool DispatchViewerMessage(TMessage& Message);
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoOnHScrolled() override;
  // May move the point where a context popup opens (client coordinates); the viewer leaves it.
  virtual void AdjustPopupMenuPos(TPoint& Point) {}
  // A mouse move at the pointer's place with the keys and buttons held now, when the pointer is
  // inside the client area (after scrolling, the document under a still pointer changed).
  void GenerateMouseMove();
  // The context popup of a right-button release.
  void ShowContextPopup(TMouseButton Button, Integer X, Integer Y);
  // The viewer of the absolute root (this one when it is the root).
  TCustomVazeVeda* RootViewer();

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

// The header and footer documents of one RTF or DocX export of a viewer, made to use the viewer's
// style sheet: a document in another style sheet is copied into a hidden viewer of this one, whose
// styles join the sheet; RestoreStylesCount takes them out again. Index 0 to 5: header, footer,
// first-page header, first-page footer, even-page header, even-page footer.
class TRVHFSavingData : public TObject {
  RV_DECLARE_CLASS(TRVHFSavingData)
 public:
  TRVHFSavingData() = default;
  ~TRVHFSavingData() override;
  TRVHFSavingData(const TRVHFSavingData&) = delete;
  TRVHFSavingData& operator=(const TRVHFSavingData&) = delete;

  // The hidden copies (owned); false for an index outside 0 to 5.
  bool GetRVByIndex(Integer Index, TCustomVazeVeda*& RV) const;
  bool SetRVByIndex(Integer Index, std::unique_ptr<TCustomVazeVeda> RV);
  // The documents to export (not owned).
  bool GetRVDataByIndex(Integer Index, TCustomRVData*& RVData) const;
  bool SetRVDataByIndex(Integer Index, TCustomRVData* RVData);
  // Takes RVData as the document of place Index: itself when it uses MainRV's style sheet, else
  // a hidden copy in it. Raises EVazeVedaError when its style templates do not fit MainRV's.
  void ProcessRVData(Integer Index, TCustomRVData* RVData, TCustomVazeVeda* MainRV);
  void StoreStylesCount(TRVStyle* Style);
  // Removes every text, paragraph and list style past the stored counts.
  void RestoreStylesCount(TRVStyle* Style);
  static void CheckStyleTemplates(TCustomRVData* RVData, TCustomVazeVeda* MainRV);

  std::unique_ptr<TCustomVazeVeda> rvH, rvF, rvH_1, rvF_1, rvH_E, rvF_E;
  TCustomRVData *rvdH = nullptr, *rvdF = nullptr, *rvdH_1 = nullptr, *rvdF_1 = nullptr, *rvdH_E = nullptr,
                *rvdF_E = nullptr;
  Integer TextStylesCount = 0, ParaStylesCount = 0, ListStylesCount = 0;

 private:
  std::unique_ptr<TCustomVazeVeda>* RVSlot(Integer Index);
  TCustomRVData** RVDataSlot(Integer Index);
};

// The DocX writer of the viewer's document (the whole document, or the selection of the innermost
// chosen document); empty until the export unit installs one.
extern std::function<bool(TCustomVazeVeda& Viewer, TStream& Stream, bool SelectionOnly)> RVDocXWriter;
