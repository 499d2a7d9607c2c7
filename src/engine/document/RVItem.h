// Items: the base of every element of a document (a text run, a picture, a break, a table ...),
// its placement options, the checkpoint record, the live-spelling marks, the extra properties
// read and written by number, the record of styles in use, the registry that turns an RVF kind
// number into an item, the document's item list and the text item.
//
// Memory: an item is walked by the formatter and changed by the editor, so the record of every
// item is small and fixed (the text plus about 40 bytes): what few items have (checkpoint, tag,
// hint, live-spelling marks) lives in a side record made on first use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"
#include "RVDocTypes.h"
#include "RVFuncs.h"
#include "RVHTMLFuncs.h"
#include "RVStyleUnits.h"
#include "GraphicsNames.h"
#include "Classes.h"
#include "RVDataRootProps.h"

class TStream;
class TCanvas;
class TGraphic;
class TControl;
class TRVStyle;
class TRVIntegerList;
class TRVGraphicInterface;
class TCustomRVData;
class TCustomRVFormattedData;
class TRVDrawLineInfo;
class TRVMultiDrawItemPart;
class TRVHTMLSavingData;
class TRVRTFSavingData;
class TRVDocXSavingData;
class TRVTextSavingData;
class TCustomRVRTFTables;
class TRVUndoInfo;
class TCustomRVItemInfo;
class TParaInfo;
struct tagLOGPALETTE;

// The id and name under which an exporter writes an object (HTML id, DocX drawing).
class TRVObjectExportProperties {
 public:
  TRVUnicodeString Id;
  TRVUnicodeString Name;
};

// ---------------------------------------------------------------------------------------------
// Options and properties

enum TRVItemOption {
  rvioSameAsPrev, rvioPageBreakBefore, rvioBR, rvioUnicode, rvioClearLeft, rvioClearRight, rvioGroupWithNext
};
using TRVItemOptions = TSet<TRVItemOption>;
enum TRVItemState { rvisSpellChecked };
using TRVItemStates = TSet<TRVItemState>;

// The number that an RVF item header stores for the options (the six low bits).
Integer RVGetItemOptionsForRVF(TRVItemOptions Options, bool ForceSameAsPrev, bool DropUnicode);

enum TRVItemBoolProperty {
  rvbpIgnorePara, rvbpFullWidth, rvbpSpecialPrintImageWidth, rvbpValid, rvbpRequiresRVFLines,
  rvbpDrawingChangesFont, rvbpAlwaysInText, rvbpImmediateControlOwner, rvbpResizable,
  rvbpResizeHandlesOutside, rvbpHasSubRVData, rvbpClickSelect, rvbpNoHTML_P, rvbpSwitchToAssStyleNo,
  rvbpFloating, rvbpKeepWithPrior, rvbpDocXInRun, rvbpDocXOnlyBeforeAfter, rvbpPlaceholder, rvbpIsNote,
  rvbpIsPrintField, rvbpItemPrintsBackground
};
enum TRVItemBoolPropertyEx {
  rvbpDisplayActiveState, rvbpPrintToBMP, rvbpPrintToBMPIfNoMetafiles, rvbpPrintSupportsMetafiles, rvbpJump,
  rvbpAllowsFocus, rvbpHotColdJump, rvbpXORFocus, rvbpActualPrintSize, rvbpHasPrintingWidth,
  rvbpImageSizeInDocDPI
};

// Numbered extra properties; the id is the position in the enumeration.
enum TRVExtraItemProperty {
  rvepUnknown, rvepVShift, rvepVShiftAbs, rvepImageWidth, rvepImageHeight, rvepTransparent,
  rvepTransparentMode, rvepTransparentColor, rvepMinHeightOnPage, rvepSpacing, rvepResizable,
  rvepDeleteProtect, rvepNoHTMLImageSize, rvepAnimationInterval, rvepVisible, rvepHidden, rvepShared,
  rvepBorderWidth, rvepColor, rvepBorderColor, rvepOuterHSpacing, rvepOuterVSpacing, rvepVAlign
};
constexpr Integer RVLastExtraItemProperty = rvepVAlign;
enum TRVExtraItemStrProperty { rvespUnknown, rvespHint, rvespAlt, rvespImageFileName, rvespTag };
constexpr Integer RVLastExtraItemStrProperty = rvespTag;

// Ids of the ...Ex operations that belong to single kinds.
constexpr Integer rveipcControlPercentWidth = 200, rveipcControlDPIScalable = 201;
constexpr Integer rveipcBulletImageIndex = 200, rveipcHotspotHotImageIndex = 201;
constexpr Integer rveipcBreakLineWidth = 200, rveipcBreakStyle = 201, rveipcBreakColor = 202;

// The RVF names of the properties ("" for the unknown ones) and the reverse look-ups (0 when
// the name is none of them; names compare exactly, case included).
const char* RVGetRVFExtraIntPropertyName(TRVExtraItemProperty Prop);
const char* RVGetRVFExtraStrPropertyName(TRVExtraItemStrProperty Prop);
TRVExtraItemProperty RVFindRVFExtraIntPropertyName(const TRVAnsiString& Name);
TRVExtraItemStrProperty RVFindRVFExtraStrPropertyName(const TRVAnsiString& Name);

// One extra-property line each ("name=value", CR LF).
void RVWriteRVFExtraIntProperty(TStream& Stream, TRVExtraItemProperty Prop, Integer Value);
void RVWriteRVFExtraStrProperty(TStream& Stream, TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value);
void RVWriteRVFExtraCustomProperty(TStream& Stream, const TRVAnsiString& Name, const TRVUnicodeString& Value);
void RVWriteRVFExtraNamedIntProperty(TStream& Stream, const TRVAnsiString& Name, Integer Value);

// ---------------------------------------------------------------------------------------------
// Checkpoints, sub-document positions, live-spelling marks

// A named anchor attached to an item. The document keeps its checkpoints in a doubly linked
// list in item order (Next, Prev) and frees them.
class TRVCPInfo : public TObject {
  RV_DECLARE_CLASS(TRVCPInfo)
 public:
  TRVUnicodeString Name;
  TRVCPInfo* Next = nullptr;
  TRVCPInfo* Prev = nullptr;
  bool RaiseEvent = false;
  bool Persistent = false;
  TCustomRVItemInfo* ItemInfo = nullptr;
  TRVTag Tag;
  // Name, RaiseEvent, Tag and Persistent; never the links or the item.
  void Assign(const TRVCPInfo& Source, bool TagsArePChars);
  std::unique_ptr<TRVCPInfo> CreateCopy(bool TagsArePChars) const;
};

// The position of a sub-document inside an item (items with several sub-documents subclass it).
class TRVStoreSubRVData : public TObject {
  RV_DECLARE_CLASS(TRVStoreSubRVData)
 public:
  virtual std::unique_ptr<TRVStoreSubRVData> Duplicate() const { return nullptr; }
  virtual Integer Compare(const TRVStoreSubRVData* StoreSub) const { return 0; }
};

// A live-spelling mark over the characters StartOffs .. StartOffs + Length - 1 (1-based) of an
// item's text. Layout draws them; the item keeps their offsets right while text changes.
class TRVWordPainter : public TObject {
  RV_DECLARE_CLASS(TRVWordPainter)
 public:
  TRVWordPainter(Integer AStartOffs, Integer ALength) : StartOffs(AStartOffs), Length(ALength) {}
  Integer StartOffs;
  Integer Length;
};

class TRVWordMisspellPainter : public TRVWordPainter {
  RV_DECLARE_CLASS(TRVWordMisspellPainter)
 public:
  using TRVWordPainter::TRVWordPainter;
};

using TRVWordPainterList = std::vector<std::unique_ptr<TRVWordPainter>>;

// Which styles are in use while unused styles are deleted; after ConvertFlagsToShifts each list
// holds, for a kept style at index i, 1 + the number of unused styles before it.
class TRVDeleteUnusedStylesData : public TObject {
  RV_DECLARE_CLASS(TRVDeleteUnusedStylesData)
 public:
  TRVDeleteUnusedStylesData(bool ATextStyles, bool AParaStyles, bool AListStyles);
  ~TRVDeleteUnusedStylesData() override;
  // Makes the lists (once); called again before the shifts, takes in the styles added since.
  void Init(TRVStyle* ARVStyle);
  void ConvertFlagsToShifts(TRVStyle* ARVStyle);
  TRVIntegerList* UsedTextStyles() const { return FUsedTextStyles.get(); }
  TRVIntegerList* UsedParaStyles() const { return FUsedParaStyles.get(); }
  TRVIntegerList* UsedListStyles() const { return FUsedListStyles.get(); }
  bool TextStyles() const { return FTextStyles; }
  bool ParaStyles() const { return FParaStyles; }
  bool ListStyles() const { return FListStyles; }
  bool ConvertedToShifts() const { return FConvertedToShifts; }
  // The new index of a reference to a style of a kind with the given list (after shifting):
  // r - entry[r] + 1 for a kept style, -1 for a deleted one or one outside the list, negative
  // references unchanged.
  static Integer RenumberReference(const TRVIntegerList* List, Integer r);
  // Marks index as used when it is an index of the list.
  static void MarkUsed(TRVIntegerList* List, Integer index);

 private:
  bool FInitialized = false, FConvertedToShifts = false;
  std::unique_ptr<TRVIntegerList> FUsedTextStyles, FUsedParaStyles, FUsedListStyles;
  bool FTextStyles, FParaStyles, FListStyles;
};

// ---------------------------------------------------------------------------------------------
// The item base

class TCustomRVItemInfo : public TPersistent {
  RV_DECLARE_CLASS(TCustomRVItemInfo)
 public:
  // The virtual constructor: the factory calls it through the class (ARVData: the document
  // that will hold the item; may be nil).
  explicit TCustomRVItemInfo(TCustomRVData* ARVData);
  ~TCustomRVItemInfo() override;

  // ---- fields
  TRVUnicodeString ItemText;
  Integer StyleNo = 0;
  Integer ParaNo = 0;
  Integer JumpID = 0;
  Integer DrawItemNo = -1;

  TRVItemOptions ItemOptions() const { return TRVItemOptions::FromBits(FItemOptions); }
  // Raw store, for readers that take options as written (the setters below keep the rules).
  void SetItemOptions(TRVItemOptions Value) { FItemOptions = static_cast<uint8_t>(Value.Bits()); }
  bool HasOption(TRVItemOption o) const { return (FItemOptions >> o) & 1; }
  void IncludeOption(TRVItemOption o) { FItemOptions |= uint8_t(1u << o); }
  void ExcludeOption(TRVItemOption o) { FItemOptions &= uint8_t(~(1u << o)); }
  TRVItemStates ItemState() const { return TRVItemStates::FromBits(FItemState); }
  void SetItemState(TRVItemStates Value) { FItemState = static_cast<uint8_t>(Value.Bits()); }

  const TRVTag& Tag() const;
  void SetTag(const TRVTag& Value);
  const TRVUnicodeString& Hint() const;
  void SetHint(const TRVUnicodeString& Value);
  // The attached checkpoint (owned by the item; the document links it).
  TRVCPInfo* Checkpoint() const { return FExtra ? FExtra->Checkpoint.get() : nullptr; }
  void SetCheckpoint(std::unique_ptr<TRVCPInfo> Value);
  // Gives up the checkpoint without freeing it.
  std::unique_ptr<TRVCPInfo> ReleaseCheckpoint();
  TRVWordPainterList* WordPaintList() const { return FExtra ? FExtra->WordPaintList.get() : nullptr; }

  // ---- options
  bool SameAsPrev() const { return HasOption(rvioSameAsPrev); }
  void SetSameAsPrev(bool Value);
  bool BR() const { return HasOption(rvioBR); }
  void SetBR(bool Value);
  bool PageBreakBefore() const { return HasOption(rvioPageBreakBefore); }
  void SetPageBreakBefore(bool Value);
  bool ClearLeft() const { return HasOption(rvioClearLeft); }
  void SetClearLeft(bool Value);
  bool ClearRight() const { return HasOption(rvioClearRight); }
  void SetClearRight(bool Value);
  bool ParaStart(bool CountBR) const;
  bool CanBeBorderStart() const;
  Integer AssociatedTextStyleNo() const { return GetAssociatedTextStyleNo(); }
  void SetAssociatedTextStyleNoProp(Integer Value) { SetAssociatedTextStyleNo(Value); }

  // ---- copying
  // A new item of this class with StyleNo, Assign, the tag and (when asked) a checkpoint copy.
  std::unique_ptr<TCustomRVItemInfo> CreateCopy(TCustomRVData* ARVData, bool CopyCheckpoint) const;
  // StyleNo only from an item of exactly this class; always ParaNo, options and Hint.
  void Assign(TPersistent* Source) override;
  void AssignParaProperties(const TCustomRVItemInfo* Source);
  virtual void TransferProperties(TCustomRVItemInfo* Source, TCustomRVData* ARVData) {}

  // The text style of the item: StyleNo for text, else AssociatedTextStyleNo; with a document
  // (or a style sheet) MaxInt is resolved through the paragraph style.
  Integer GetActualTextStyleNo(TCustomRVData* RVData) const;
  Integer GetActualTextStyleNo(TRVStyle* RVStyle) const;

  // ---- live-spelling marks (1-based offsets in ItemText)
  void AddMisspelling(Integer StartOffs, Integer Length);
  bool IsMisspelled(Integer Index) const;
  bool GetMisspelling(Integer Offs, Integer& MisOffs, Integer& MisLength) const;
  bool ValidateMisspelledWord(const TRVUnicodeString& AItemText, const TRVUnicodeString& AWord);
  void ClearLiveSpellingResult();
  void ClearWordPainters(Integer Index);
  // The marks follow a character typed at Index into AText (the text before it): a mark whose
  // word the character may change goes, the others move with the text. True when a mark went or
  // the character is a delimiter (the word before it is complete).
  bool AdjustWordPaintersOnInsert(Integer Index, const TRVUnicodeString& AText, Char ch, TCustomRVData* ARVData);
  // Count characters deleted at Index, knowing no text: a mark goes unless two characters stand
  // between it and the deletion. True when a mark went.
  bool AdjustWordPaintersOnDelete(Integer Index, Integer Count);
  // DeleteCount characters at Index replaced by InsertCount characters, NewText being the
  // result: a mark stays (moved with the text) only while its word is unchanged and still a word
  // of NewText, bounded by delimiters of ARVData. True when a mark went.
  bool AdjustWordPaintersOnEdit(Integer Index, Integer DeleteCount, Integer InsertCount,
                                const TRVUnicodeString& NewText, TCustomRVData* ARVData);

  // ---- virtual operations with neutral answers
  virtual Integer GetAssociatedTextStyleNo() const { return -1; }
  virtual void SetAssociatedTextStyleNo(Integer Value) {}
  virtual TCustomRVData* GetSubRVDataAt(Integer X, Integer Y, bool ReturnClosest) { return nullptr; }
  virtual Integer GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData);
  virtual TGraphic* AsImage() { return nullptr; }
  virtual void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                          TRVHTMLSavingData* SavingData) {}
  virtual TRVUnicodeString AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                  TRVTextSavingData* SavingData) {
    return {};
  }
  // P points into the header line, after the tag; false fails the read of the whole item.
  virtual bool ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings, bool& AssStyleNameUsed) {
    return true;
  }
  virtual bool GetBoolValue(TRVItemBoolProperty Prop) const;
  virtual bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const;
  // Every line of the base is an extra-property line.
  virtual bool ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                           Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode,
                           TRVFReadState& ReadState, bool UTF8Strings, bool& UTF8Complete, bool& AssStyleNameUsed,
                           Integer PixelsPerInch);
  virtual void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                       const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                       const TRVScreenAndDevice* PSaD) {}
  // The header line of the item's RVF record: its kind, DataCount data lines, its paragraph (-1
  // when it continues the previous one's), its options, ReadType, tag and header tail.
  void SaveRVFHeaderLine(TStream& Stream, TCustomRVData* ARVData, Integer DataCount, Integer AParaNo,
                         bool ForceSameAsPrev, Integer ReadType);
  virtual void SaveTextSelectionW(TStream& Stream, TCustomRVData* ARVData, TRVTextSavingData* SavingData) {}
  virtual void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                       TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {}
  // The selected part of a partially selected item (which is then the whole selection) in RTF;
  // the whole item for a kind without parts of its own to select.
  virtual void SaveRTFSelection(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
    SaveRTF(Stream, ARVData, ItemNo, ALevel, SavingData, DocType, HiddenParent);
  }
  virtual void FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                             TCustomRVData* ARVData) {}
  virtual void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                         bool HiddenParent) {}
  // The selected part of a partially selected item in DocX, as SaveRTFSelection in RTF.
  virtual void SaveOOXMLSelection(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                  TRVDocXSavingData* SavingData, bool HiddenParent) {
    SaveOOXML(Stream, ARVData, ItemNo, SavingData, HiddenParent);
  }
  virtual void SaveOOXMLBeforeRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                  TRVDocXSavingData* SavingData, bool HiddenParent) {}
  virtual void SaveOOXMLAfterRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                 TRVDocXSavingData* SavingData, bool HiddenParent) {}
  virtual TRVAnsiString GetAdditionalOOXMLRunProperties(TCustomRVData* ARVData, Integer ItemNo,
                                                        TRVDocXSavingData* SavingData) {
    return {};
  }
  virtual void PaintFullWidth(Integer Left, Integer Right, Integer Top, TCanvas* Canvas, TRVItemDrawStates State,
                              TRVStyle* AStyle, const TRect& ClipRect, TCustomRVData* ARVData, Integer ADrawItemNo,
                              Integer ExtraX, Integer ExtraY, TRVMultiDrawItemPart* PaintPart, bool ForMetafile) {}
  virtual void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                     TCustomRVData* ARVData, bool ForMetafile) {}
  virtual bool PrintToBitmap(TCanvas* Bkgnd, bool Preview, TCustomRVData* ARVData, Integer DItemNo,
                             TRVMultiDrawItemPart* Part, TRVColorMode ColorMode) {
    return false;
  }
  virtual void Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview,
                     bool Correction, const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part,
                     TRVColorMode ColorMode, TCustomRVData* ARVData, Integer DItemNo, Integer PageNo,
                     bool ForMetafile) {}
  virtual Integer GetImageWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) { return 0; }
  virtual Integer GetImageHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) { return 0; }
  virtual Integer GetImageWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch);
  virtual Integer GetImageHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch);
  virtual TRVStyleLength GetBorderWidth() const { return 0; }
  virtual TRVStyleLength GetBorderHeight() const { return 0; }
  virtual TRVStyleLength GetPadding() const { return 0; }
  virtual bool PartiallySelected() const { return false; }
  virtual void ApplyStyleConversionToSubRVDatas(Integer UserData, bool SelectedOnly, Integer ConvType) {}
  virtual void BeforeLoading(TRVLoadFormat FileFormat) {}
  virtual void AfterLoading(TRVLoadFormat FileFormat) {}
  // A new draw item of the class that the formatted document gives for this item in ParaStyle
  // (nullptr for a document that is not formatted); the caller owns it.
  virtual TObject* CreatePrintingDrawItem(TCustomRVData* ARVData, TParaInfo* ParaStyle,
                                          const TRVScreenAndDevice* sad);
  virtual void StartExport() {}
  virtual void EndExport() {}
  // Raise the document's item actions (a handler may change AText).
  virtual void Inserting(TCustomRVData* ARVData, TRVUnicodeString& AText, bool Safe);
  virtual void Inserted(TCustomRVData* ARVData, Integer ItemNo);
  virtual TCursor GetHypertextCursor(TRVStyle* ARVStyle) const;
  virtual void OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                                const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                                TRVDocWidthChangeStates State);
  virtual void ChooseSubRVData(TRVStoreSubRVData* StoreState) {}
  virtual void CleanUpChosen() {}
  virtual void ResetSubCoords() {}
  virtual Integer GetSoftPageBreakDY(Integer Data) { return Data; }
  virtual void DrawBackgroundForPrinting(TCanvas* Canvas, const TRect& Rect, const TRect& FullRect,
                                         TRVColorMode ColorMode, Integer ItemBackgroundLayer,
                                         TRVGraphicInterface* GraphicInterface, bool AllowBitmaps,
                                         TControl* AControl) {}
  virtual void UpdateAnimator(TCustomRVData* ARVData) {}
  virtual void RemoveLinkToAnimator() {}
  virtual TColor GetSubDocColor() const { return clNone; }
  virtual void AdjustSubitemsDIWidth(Integer PageNo, Integer PageCount, TRVMultiDrawItemPart* Part,
                                     TRVDrawLineInfo* DrawItem, const TRVScreenAndDevice* PSaD) {}
  // The width the item prints with: the draw item's object width.
  virtual Integer GetFinalPrintingWidth(TCanvas* Canvas, TRVDrawLineInfo* dli, TCustomRVData* ARVData,
                                        Integer PageNo, Integer PageCount, const TRVScreenAndDevice* PSaD);
  virtual void SaveFormattingToStream(TStream& Stream) {}
  virtual void LoadFormattingFromStream(TStream& Stream) {}

  // ---- operations of the second table (all overridable)
  virtual TRVAnsiString GetRVFHeaderTail(TCustomRVData* ARVData) { return {}; }
  // The number of extra-property lines SaveRVFExtraProperties writes (base: the hint line).
  virtual Integer GetRVFExtraPropertyCount() const;
  virtual void SaveRVFExtraProperties(TStream& Stream) const;
  virtual bool OwnsControl(TControl* AControl) const { return false; }
  virtual bool OwnsInplaceEditor(TControl* AEditor) const { return false; }
  virtual void InitAdditionalHTMLProperties(TCustomRVData* ARVData, Integer ItemNo, bool CSSVersion,
                                            TRVSaveOptions SaveOptions, TRVObjectExportProperties& Props) {
    Props = TRVObjectExportProperties();
  }
  // The id and name of the item's DocX drawing before the application may change them: the
  // export's drawing counter and "Pic %d" with it.
  virtual void InitAdditionalOOXMLProperties(TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                                             TRVObjectExportProperties& Props);
  virtual void UpdatePaletteInfo(TRVPaletteAction PaletteAction, bool ForceRecreateCopy, HPALETTE Palette,
                                 tagLOGPALETTE* LogPalette) {}
  virtual void SaveRVFSelection(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo) {}
  virtual void MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem);
  virtual void MovingFromUndoList(Integer ItemNo, TCustomRVData* ARVData) {}
  virtual void Hiding(TCustomRVData* ARVData) {}
  virtual void Unhiding(TCustomRVData* ARVData) {}
  virtual void FinalizeUndoGroup() {}
  virtual bool MouseMove(TShiftState Shift, Integer X, Integer Y, Integer ItemNo, TCustomRVData* ARVData);
  virtual bool MouseDown(Integer Button, TShiftState Shift, Integer X, Integer Y, Integer ItemNo,
                         TCustomRVData* ARVData) {
    return false;
  }
  virtual bool MouseUp(Integer Button, TShiftState Shift, Integer X, Integer Y, Integer ItemNo,
                       TCustomRVData* ARVData) {
    return false;
  }
  virtual void DeselectPartial() {}
  virtual bool CanDeletePartiallySelected() { return false; }
  virtual void DeletePartiallySelected() {}
  virtual void ApplyStyleConversion(TCustomRVData* ARVData, Integer ItemNo, Integer UserData, Integer ConvType,
                                    bool Recursive);
  virtual void BeforeUndoChangeProperty() {}
  virtual void AfterUndoChangeProperty() {}
  virtual bool EnterItem(Integer From, Integer Coord) { return false; }
  virtual void BuildJumps(Integer& StartJumpNo) {}
  virtual void Focusing() {}
  virtual bool MoveFocus(bool GoForward, TCustomRVData*& TopLevelRVData, Integer& TopLevelItemNo) { return false; }
  virtual void ClearFocus() {}
  virtual void Execute(TCustomRVData* ARVData) {}
  virtual bool AdjustFocusToControl(TControl* Control, TCustomRVData*& TopLevelRVData, Integer& TopLevelItemNo) {
    return false;
  }
  virtual void MarkStylesInUse(TRVDeleteUnusedStylesData& Data);
  virtual void UpdateStyles(TRVDeleteUnusedStylesData& Data);
  virtual TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& StoreState, TRVSubRVDataPos Position,
                                      TCustomRVData* CurRVData) {
    StoreState.reset();
    return nullptr;
  }
  virtual bool SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) { return false; }
  virtual bool GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const { return false; }
  virtual bool SetExtraIntPropertyEx(Integer Prop, Integer Value);
  virtual bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const;
  virtual bool SetExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value);
  virtual bool GetExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) const;
  virtual bool SetExtraStrPropertyEx(Integer Prop, const TRVUnicodeString& Value);
  virtual bool GetExtraStrPropertyEx(Integer Prop, TRVUnicodeString& Value) const;
  virtual TRVReformatType GetExtraIntPropertyReformat(Integer Prop) const { return rvrfNormal; }
  virtual TRVReformatType GetExtraStrPropertyReformat(Integer Prop) const { return rvrfNone; }
  virtual bool SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) {
    return false;
  }
  virtual void ClearSoftPageBreaks() {}
  virtual void KeyDown(Word Key, TShiftState Shift) {}
  virtual void ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                                       bool Recursive) {}
  // Renumbering by a map (ParaMapList given) or by replaying recorded numbers (NewIndices from
  // Index on); the old numbers are appended to OldIndices when it is given.
  virtual void ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                                     TRVIntegerList* OldIndices, Integer& Index);
  virtual void ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                                TRVIntegerList* OldIndices, Integer& Index);
  virtual void MouseLeave() {}

  // Routes one "name=value" line to the item's extra properties (malformed lines are skipped).
  void ReadRVFExtraProperty(const TRVRawByteString& s, bool UTF8Strings, Cardinal CodePage);

 private:
  // What few items carry.
  struct TExtra {
    TRVTag Tag;
    TRVUnicodeString Hint;
    std::unique_ptr<TRVCPInfo> Checkpoint;
    std::unique_ptr<TRVWordPainterList> WordPaintList;
  };
  TExtra& Extra();
  void DropEmptyPainterList();
  std::unique_ptr<TExtra> FExtra;
  uint8_t FItemOptions = 1u << rvioUnicode;
  uint8_t FItemState = 0;
};

// Draw items belong to layout, which installs how their object width is read (0 until then).
extern Integer (*RVDrawItemObjectWidthHook)(TRVDrawLineInfo* dli);

// A class reference of an item kind (its factory takes the document).
using TCustomRVItemInfoClass = TClass;

// ---------------------------------------------------------------------------------------------
// The item-type registry and factory

class RUrozEzadItemTypeInfo : public TObject {
  RV_DECLARE_CLASS(RUrozEzadItemTypeInfo)
 public:
  Integer StyleNo = 0;
  TCustomRVItemInfoClass ItemClass = nullptr;
};

// The class of every text item (StyleNo 0 or more).
extern TCustomRVItemInfoClass RVTextItemClass;

// Also keeps every unit of an item kind in the program (RVKeepItemKindUnits), so that each
// registers its kind at start-up.
void RVInitItemTypeRegistry();
void RVKeepItemKindUnits();
void RVFreeItemTypeRegistry();
// Only numbers below -9; a number taken by another class raises EVazeVedaError.
void RVRegisterItemClass(Integer StyleNo, TCustomRVItemInfoClass ItemClass);
void RVUnregisterItemClass(TCustomRVItemInfoClass ItemClass);
// Built-in kinds, text (0 and more) and registered kinds; nullptr for an unknown number.
std::unique_ptr<TCustomRVItemInfo> RVCreateItemByStyleNo(Integer StyleNo, TCustomRVData* ARVData);

// The built-in kinds whose classes other units define register their makers here (the
// factory never looks them up in the registry).
void RVSetBuiltInItemClass(Integer StyleNo, TCustomRVItemInfoClass ItemClass);

// ---------------------------------------------------------------------------------------------
// The item list of a document: the items in document order; the "string" of an entry is the
// item's ItemText. Removing an entry never frees its item (the document frees items); items
// still listed when the list itself is destroyed are freed with it. A const member only reads: it
// maps an index across the gap of the entries and never moves them, because the spelling worker
// reads a document without a lock on the rule that the main thread leaves it alone meanwhile, and
// a read that moved entries would change the document under it. Only the changing members move
// the gap.

class TRVItemList : public TObject {
  RV_DECLARE_CLASS(TRVItemList)
 public:
  TRVItemList();
  ~TRVItemList() override;
  TRVItemList(const TRVItemList&) = delete;
  TRVItemList& operator=(const TRVItemList&) = delete;

  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  Integer AddObject(const TRVUnicodeString& ItemText, TCustomRVItemInfo* Item);
  Integer AddObject(TRVUnicodeString&& ItemText, TCustomRVItemInfo* Item);
  void InsertObject(Integer Index, const TRVUnicodeString& ItemText, TCustomRVItemInfo* Item);
  Integer IndexOfObject(const TCustomRVItemInfo* Item) const;
  const TRVUnicodeString& GetItem(Integer Index) const { return GetObject(Index)->ItemText; }
  void SetItem(Integer Index, const TRVUnicodeString& Value) { GetObject(Index)->ItemText = Value; }
  // Out-of-range indexes raise the list-index error. An entry before the gap (every entry while
  // the gap is at the end) is read at once, the range check included; one after it, one test
  // later, so that reads cost about the same wherever the last edit left the gap.
  TCustomRVItemInfo* GetObject(Integer Index) const {
    const uint32_t i = static_cast<uint32_t>(Index);
    if (i < FItems.gap_at()) return FItems.data()[i];
    if (i < FItems.size()) return FItems.data()[i + FItems.gap()];
    RaiseIndexError(Index);
  }
  void SetObject(Integer Index, TCustomRVItemInfo* Value);
  TCustomRVItemInfo* operator[](Integer Index) const { return GetObject(Index); }
  // Unchecked access for loops that already know the index is valid.
  TCustomRVItemInfo* At(Integer Index) const { return FItems[static_cast<size_t>(Index)]; }
  TCustomRVItemInfo* Last() const { return FItems.empty() ? nullptr : FItems.back(); }
  void Delete(Integer Index);
  void DeleteRange(Integer Index, Integer Count);
  // Removes the empty (null) entries among Count entries from Index in one pass, the others
  // keeping their order.
  void Pack(Integer Index, Integer Count);
  // Empties the list without freeing the items.
  void Clear() {
    FItems.clear();
    Changed();
  }
  void Capacity(Integer n) { FItems.reserve(static_cast<size_t>(n)); }
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  // A number that stays the same while the entries do and that no other state of any list ever
  // has: what was found (or not found) in the list holds while its stamp is unchanged.
  uint64_t Stamp() const {
    const uint64_t stamp = FStamp.load(std::memory_order_relaxed);
    return stamp != 0 ? stamp : NewStamp();
  }

 private:
  // The entries in a gap buffer: an array that grows geometrically, its free room one gap that
  // goes where the list is changed. An entry goes in at the lower edge of the gap, so a run
  // inserted first entry first moves no other entry, and one inserted last entry first (as undo
  // puts a block back) moves one for each, the entry it goes in front of; erasing next to the
  // gap moves none. Moving the gap further costs the entries between its old and new place. So a run
  // of items inserted or removed at one place, in either order (a paste, its undo and its redo),
  // moves the rest of the document at most once instead of once per item. A list of one entry
  // (the content of most table cells) keeps it inline, without an array of its own.
  class TSlots {
   public:
    TSlots() = default;
    TSlots(const TSlots&) = delete;
    TSlots& operator=(const TSlots&) = delete;
    ~TSlots() {
      if (FCapacity > 1) delete[] FHeap;
    }
    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    TCustomRVItemInfo* operator[](size_t i) const { return data()[slot(i)]; }
    TCustomRVItemInfo*& operator[](size_t i) { return data()[slot(i)]; }
    TCustomRVItemInfo* back() const { return (*this)[FSize - 1]; }
    // The array; the entries before gap_at() are at their own index in it (all of them while the
    // gap is at the end or the array is full), those after it gap() further on.
    TCustomRVItemInfo* const* data() const { return FCapacity > 1 ? FHeap : &FInline; }
    size_t gap_at() const { return FGapAt; }
    size_t gap() const { return FCapacity - FSize; }
    // The Count entries from Index as one run of the array, the gap moved out of them from the
    // nearer end.
    TCustomRVItemInfo** contiguous(size_t Index, size_t Count);
    // The index of the first entry equal to Item; -1 when none is.
    Integer find(const TCustomRVItemInfo* Item) const;
    void reserve(size_t n);
    void insert(size_t Index, TCustomRVItemInfo* Item);
    void push_back(TCustomRVItemInfo* Item) {
      // An append with the gap at the end, as a document is read.
      if (FGapAt == FSize && FSize < FCapacity) {
        data()[FSize] = Item;
        FGapAt = ++FSize;
      } else {
        insert(FSize, Item);
      }
    }
    void erase(size_t Index, size_t Count);
    void clear() { FSize = FGapAt = 0; }

   private:
    TCustomRVItemInfo** data() { return FCapacity > 1 ? FHeap : &FInline; }
    // Where entry i is in the array.
    size_t slot(size_t i) const { return i < FGapAt ? i : i + gap(); }
    // The gap before entry Index, the entries between its old and new place moved across it.
    void move_gap(size_t Index);
    // Copies the entries From .. To - 1 to Out, in at most two runs of the array.
    void copy_out(size_t From, size_t To, TCustomRVItemInfo** Out) const;
    // A new array of Capacity slots, the gap before entry Index.
    void reallocate(size_t Capacity, size_t Index);
    union {
      TCustomRVItemInfo* FInline = nullptr;  // while FCapacity is 1
      TCustomRVItemInfo** FHeap;
    };
    uint32_t FSize = 0, FCapacity = 1;
    // The index of the entry after the gap; the count of entries while the array is full, so
    // that every entry reads as one before the gap.
    uint32_t FGapAt = 0;
  };
  void CheckIndex(Integer Index) const;
  [[noreturn]] void RaiseIndexError(Integer Index) const;
  // A stamp given out is given up: the next one asked for is new.
  void Changed() { FStamp.store(0, std::memory_order_relaxed); }
  // Draws the stamp of the entries as they are, once: of two readers asking at once, both get
  // the one drawn first (the one thing a read writes, and never the entries).
  uint64_t NewStamp() const;
  TSlots FItems;
  // 0 while no stamp was given out for the entries as they are.
  mutable std::atomic<uint64_t> FStamp{0};
};

// ---------------------------------------------------------------------------------------------
// Text items

class TRVTextItemInfo : public TCustomRVItemInfo {
  RV_DECLARE_CLASS(TRVTextItemInfo)
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  // The tail is empty or the hint as a quoted string.
  bool ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings, bool& AssStyleNameUsed) override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  void Execute(TCustomRVData* ARVData) override;
  void MarkStylesInUse(TRVDeleteUnusedStylesData& Data) override;
  void UpdateStyles(TRVDeleteUnusedStylesData& Data) override;
};
