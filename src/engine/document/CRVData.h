// The document container: an ordered list of items with their texts, the paragraph structure
// their options express, the checkpoints attached to items, and the operations that build a
// document item by item, delete from it and move items between documents. Every document of the
// engine is one (a viewer's root, the editor's data, table cells, notes, text boxes); the
// subclasses answer the virtual operations that depend on where the document lives.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Persistent.h"
#include "SysUtils.h"
#include "RVDocTypes.h"
#include "RVItem.h"
#include "RVStyleInfos.h"
#include "RVThumbCache.h"

class TRVStyle;
class TControl;
class TStrings;
class TComponent;
class TCustomRVInfo;
class TRVDataRootProperties;
class TRVDataRootEvents;
class TRVDocParameters;
class TRVDocObjectCollection;
class TRVRTFReaderProperties;
class TRVRTFSavingData;
class TRVTextSavingData;
class TRVHTMLSavingData;
class TRVDocXSavingData;
class TRVMultiDrawItemPart;
class TRVSeqList;
class TRVMarkerList;
class TList;
class IRVVudizOderEzuvInterface;
class IRVFBackgroundTarget;
class TRVStyleTemplateCollection;
struct TRVFHeader;
struct TRVFGlobalReadData;
enum TRVRTFErrorCode : int;
class TRVLayoutInfo;
class TFontInfo;
class TParaInfo;
class TGraphic;
class TCustomImageList;
class TStream;
class TCustomMemoryStream;
class IRVFBackgroundTarget;
class TRVStyleTemplateCollection;
struct TRVFHeader;
struct TRVFGlobalReadData;
enum TRVRTFErrorCode : int;
enum TRVBreakStyle : int;

// Where one style map of an RVF read lives. The reader that merges a style block makes the map
// there, and every reader of the sub-documents read with it, handed the same place, maps through
// it.
using PRVIntegerList = std::unique_ptr<TRVIntegerList>*;

// What the RVF writer reads of a document's background (layout's background object answers).
class IRVBackgroundInfo {
 public:
  virtual ~IRVBackgroundInfo() = default;
  // The background style's ordinal, and its picture (nullptr when none).
  virtual Integer GetStyleOrdinal() const = 0;
  virtual TGraphic* GetImage() const = 0;
};

class TRVGraphicCache;
class TRVThumbnailCache;
// The picture and thumbnail caches of a document's root; nullptr without root properties.
TRVGraphicCache* RVGetGraphicCache(TCustomRVData* RVData);
TRVThumbnailCache* RVGetThumbnailCache(TCustomRVData* RVData);

// A selection inside one item (cells of a table) is saved by the item itself (on by default).
extern bool RVFSaveItemSelection;
// Replaces the documents' beep when set; without it a beep is the platform's Beep, which reaches
// the application's beep hook.
extern void (*RVBeepHook)();

// A choice among items (a search passes over the items it refuses).
using TRVItemFilter = bool (*)(TCustomRVItemInfo* Item, void* Context);

class TCustomRVData : public TPersistent, public IRVThumbnailOwner, public IRVFImageListSource, public IRVStyleAddListener {
  RV_DECLARE_CLASS(TCustomRVData)
 public:
  TCustomRVData();
  ~TCustomRVData() override;

  // ---- fields. The checkpoint links are raw: a linked checkpoint belongs to its item, the
  // pending one to the document.
  Integer FFirstJumpNo = 0;
  // Checkpoints, the pending one included.
  Integer CPCount = 0;
  TRVCPInfo* FirstCP = nullptr;
  TRVCPInfo* LastCP = nullptr;
  // The pending checkpoint: attaches to the next added or read item (owned by the document).
  TRVCPInfo* NotAddedCP = nullptr;
  TRVStates State;
  Integer FFirstParaListNo = -1;
  Integer FFirstParaLevel = -1;

  TRVItemList* Items() const { return FItems; }
  Integer ItemCount() const { return FItems ? FItems->Count() : 0; }
  Integer FirstJumpNo() const { return FFirstJumpNo; }
  void SetFirstJumpNo(Integer Value) { FFirstJumpNo = Value; }
  bool AllowNewPara() const { return FAllowNewPara; }
  TRVOptions Options() { return GetOptions(); }
  TRVFlags Flags() { return GetFlags(); }

  // ---- virtual operations answered by where the document lives
  virtual TRVDataRootProperties* GetRootProperties();
  virtual TRVDataRootEvents* GetRootEvents();
  virtual bool GetWordWrap();
  // True for a document that borrows another document's item list.
  virtual bool ShareItems() const { return false; }
  virtual bool CanLoadLayout() const { return false; }
  virtual TRVOptions GetOptions();
  virtual void SetOptions(TRVOptions Value);
  // The range an RVF save covers: the whole document here.
  virtual void GetRVFSaveRange(TRVFSaveScope SaveScope, Integer& StartItem, Integer& EndItem, Integer& StartOffs,
                               Integer& EndOffs, TRVMultiDrawItemPart*& FirstPart,
                               TRVMultiDrawItemPart*& LastPart, TCustomRVItemInfo*& SelectedItem);
  // Takes the item out of the special lists, frees its checkpoint (unlinked, counted down) and
  // frees the item.
  virtual void FreeItemObject(TCustomRVItemInfo* Item, bool Clearing);
  virtual bool SupportsPageBreaks() const { return true; }
  virtual TRVFlags GetFlags() = 0;
  virtual void SetFlags(TRVFlags Value) = 0;
  virtual void AfterDeleteStyles(TRVDeleteUnusedStylesData& Data) {}
  virtual Integer GetMaxLength();
  virtual void ModifyStyleNoByTemplate(TCustomRVItemInfo* Item, Integer NewStyleNo);
  virtual TRVRTFReaderProperties* GetRTFProperties();
  virtual TCustomRVData* GetRVData() { return this; }
  virtual TCustomRVData* GetSourceRVData() { return this; }
  virtual TRVStyle* GetRVStyle();
  virtual TControl* GetParentControl();
  virtual void GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location);
  virtual TCustomRVData* GetChosenRVData() { return nullptr; }
  virtual TCustomRVItemInfo* GetChosenItem() { return nullptr; }
  virtual TCustomRVData* GetParentData() { return nullptr; }
  virtual TCustomRVData* GetRootData() { return this; }
  virtual TCustomRVData* GetAbsoluteParentData() { return nullptr; }
  virtual TCustomRVData* GetAbsoluteRootData() { return this; }
  // The absolute root, or this document when it is in no tree (a sub-document on its own): where
  // a pass over every document of the tree starts.
  TCustomRVData* GetTreeRoot() {
    TCustomRVData* root = GetAbsoluteRootData();
    return root ? root : this;
  }
  virtual TRVUnicodeString GetNoteText();
  virtual HPALETTE GetRVPalette();
  virtual tagLOGPALETTE* GetRVLogPalette();
  virtual TRVPaletteAction GetDoInPaletteMode();
  virtual void FreeBackgroundThumbnail() {}
  // The root's thumbnail cache evicts a document by freeing its background thumbnail.
  void FreeThumbnailForCache() override { FreeBackgroundThumbnail(); }
  virtual TRVBiDiMode GetBiDiMode();
  virtual void Clear();
  virtual void DeleteItems(Integer FirstItemNo, Integer Count);
  // Forwards an item action to the absolute root (whose viewer raises its event).
  virtual void ItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, TCustomRVData* RVData,
                          TRVUnicodeString& Text);
  virtual void ControlAction2(TCustomRVData* RVData, TRVControlAction AControlAction, Integer ItemNo,
                              TControl* Control) {}
  // A style added for this document's items (found or added by the document, or merged in by a
  // read into it): the root's viewer hears of it.
  void AfterAddStyle(TCustomRVInfo* StyleInfo) override;
  // A list level read from RVF into this document finds the image list its tag names through
  // the root's events, as bullets do.
  TComponent* RVFImageListNeeded(Integer ImageListTag) override;
  virtual TColor GetColor() { return clNone; }
  virtual TRVDocParameters* GetDocParameters(bool AllowCreate);
  virtual bool KeepTogether() { return false; }
  virtual Integer GetCurParaStyleNo() { return 0; }
  virtual TRVDocRotation GetRotation() { return rvrotNone; }
  virtual bool UseVerticalFonts() { return false; }
  virtual TRVDocObjectCollection* GetDocObjects() { return nullptr; }
  // The shared style maps of an RVF read (the root keeps them; others ask their parent): the
  // places of the maps, of the stream's units and of its resolution.
  virtual void InitStyleMappings(PRVIntegerList& PTextStylesMapping, PRVIntegerList& PParaStylesMapping,
                                 Integer*& PPixelsPerInch, TRVStyleUnits*& PUnits,
                                 PRVIntegerList& PListStylesMapping);
  virtual void DoneStyleMappings(bool AsSubDoc);
  virtual void SetRVFUseUnits(bool Value);
  // The root's lists of sequences, markers and print fields (others ask their absolute parent).
  virtual TRVSeqList* GetSeqList(bool AllowCreate);
  virtual TRVMarkerList* GetMarkers(bool AllowCreate);
  virtual TList* GetPrintFieldList(bool AllowCreate);
  virtual void DestroySeqList() {}
  virtual void DestroyMarkers() {}
  virtual void DestroyPrintFieldList() {}
  virtual TRVMarkerList* GetPrevMarkers() { return nullptr; }
  // The page-layout host of the absolute root (none without a viewer).
  virtual IRVVudizOderEzuvInterface* GetVudizOderEzuvInterface();

  // ---- seams filled by the document-wide operations
  // The text style that the paragraph's style template gives for StyleNo.
  virtual Integer GetStyleFromStyleTemplate(Integer StyleNo, Integer ParaNo);
  // Register an added item in (and remove a deleted one from) the sequence, marker and
  // print-field lists.
  // ItemNo: where the item is, when the caller knows (else it is searched from the end).
  virtual void DoOnAddSpecialItem(TCustomRVItemInfo* Item, Integer ItemNo = -1);
  virtual void DoOnDeleteSpecialItem(TCustomRVItemInfo* Item);
  // Drops a non-text item's thumbnail from the root's thumbnail cache (the picture kinds do it).
  virtual void FreeItemThumbnail(TCustomRVItemInfo* Item) {}
  // Parents a control of a control item to the viewer (the control kinds do it).
  virtual void ControlAction(TCustomRVData* RVData, TRVControlAction AControlAction, Integer ItemNo,
                             TCustomRVItemInfo* Item);
  // The hint for an item (ItemNo -1: the hint of the document's own enclosing item); asked of
  // the absolute parent, whose viewer answers.
  virtual TRVUnicodeString GetItemHint(TCustomRVData* RVData, Integer ItemNo, const TRVUnicodeString& UpperRVDataHint);
  // A tab or one of the root properties' Delimiters (the default set without root properties).
  virtual bool IsDelimiterW(Char ch);
  virtual TCustomRVData* Edit() { return this; }

  // ---- the effective text style
  Integer GetActualStyleEx(Integer StyleNo, Integer ParaNo);
  Integer GetActualStyle(TCustomRVItemInfo* Item);

  // ---- adding items (at the end; ParaNo -1 continues the current paragraph)
  // The text is taken by value, so that a caller done with its text hands it over uncopied.
  void AddNLW(TRVUnicodeString s, Integer StyleNo, Integer ParaNo, const TRVTag& Tag = {}, bool ProcessTabs = true);
  void AddNL(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo) { AddNLW(s, StyleNo, ParaNo); }
  void AddNLTag(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& Tag) {
    AddNLW(s, StyleNo, ParaNo, Tag);
  }
  void AddNLWTag(const TRVUnicodeString& s, Integer StyleNo, Integer ParaNo, const TRVTag& Tag) {
    AddNLW(s, StyleNo, ParaNo, Tag);
  }
  // 8-bit text in the code page of the effective text style.
  void AddNLATag(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo, const TRVTag& Tag);
  void AddNLA(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo) { AddNLATag(s, StyleNo, ParaNo, {}); }
  void AddFmt(const TRVUnicodeString& FormatStr, std::initializer_list<TVarRec> Args, Integer StyleNo, Integer ParaNo);
  // Multi-line text: CR, LF, CR LF, LF CR and U+2029 end paragraphs (only lines when
  // AsSingleParagraph), U+2028 and VT end lines, FF breaks the page before the next item, TAB
  // becomes a tab item when the style sheet's SpacesInTab is below 1, NUL becomes "?".
  void AddTextNLW(const TRVUnicodeString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                  bool AsSingleParagraph, const TRVTag& Tag = {});
  void AddTextNL(const TRVUnicodeString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                 bool AsSingleParagraph = false, const TRVTag& Tag = {}) {
    AddTextNLW(s, StyleNo, FirstParaNo, OtherParaNo, AsSingleParagraph, Tag);
  }
  void AddTextNLA(const TRVAnsiString& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                  bool AsSingleParagraph = false, const TRVTag& Tag = {}, Cardinal CodePage = 0);
  void AddTextBlockNLA(const TRVAnsiString& s, Integer StyleNo, Integer ParaNo, const TRVTag& Tag = {},
                       Cardinal CodePage = 0) {
    AddTextNLA(s, StyleNo, ParaNo, ParaNo, true, Tag, CodePage);
  }
  // A break item (made by its kind's class) that always starts a paragraph in paragraph style 0;
  // Width 0 is one standard pixel in the style sheet's units. Style is the break's line style.
  void AddBreakExTag(TRVStyleLength Width, Integer Style, TColor Color, const TRVTag& Tag);
  void AddBreakEx(TRVStyleLength Width, Integer Style, TColor Color) { AddBreakExTag(Width, Style, Color, {}); }
  void AddBreak(TRVStyleLength Width = 0, Integer Style = 0, TColor Color = clNone, const TRVTag& Tag = {}) {
    AddBreakExTag(Width, Style, Color, Tag);
  }
  void AddBreakTag(const TRVTag& Tag) { AddBreakExTag(0, 0, clNone, Tag); }
  // A tab item in its associated text style.
  void AddTab(Integer TextStyleNo, Integer ParaNo);
  // Picture items (hot pictures are links) that take the graphic, and image-list bullets and
  // hotspots (the list is the application's). ParaNo -1 continues the paragraph.
  void AddPictureExTag(const TRVUnicodeString& Name, TGraphic* gr, Integer ParaNo, TRVVAlign VAlign,
                       const TRVTag& Tag);
  void AddPictureEx(const TRVUnicodeString& Name, TGraphic* gr, Integer ParaNo, TRVVAlign VAlign) {
    AddPictureExTag(Name, gr, ParaNo, VAlign, {});
  }
  void AddPicture(const TRVUnicodeString& Name, TGraphic* gr, Integer ParaNo = -1, TRVVAlign VAlign = rvvaBaseline,
                  const TRVTag& Tag = {}) {
    AddPictureExTag(Name, gr, ParaNo, VAlign, Tag);
  }
  void AddHotPictureTag(const TRVUnicodeString& Name, TGraphic* gr, Integer ParaNo, TRVVAlign VAlign,
                        const TRVTag& Tag);
  void AddHotPicture(const TRVUnicodeString& Name, TGraphic* gr, Integer ParaNo = -1,
                     TRVVAlign VAlign = rvvaBaseline, const TRVTag& Tag = {}) {
    AddHotPictureTag(Name, gr, ParaNo, VAlign, Tag);
  }
  void AddBulletExTag(const TRVUnicodeString& Name, Integer ImageIndex, TCustomImageList* ImageList, Integer ParaNo,
                      TRVVAlign VAlign, const TRVTag& Tag);
  void AddBulletEx(const TRVUnicodeString& Name, Integer ImageIndex, TCustomImageList* ImageList, Integer ParaNo) {
    AddBulletExTag(Name, ImageIndex, ImageList, ParaNo, rvvaBaseline, {});
  }
  void AddBullet(const TRVUnicodeString& Name, Integer ImageIndex, TCustomImageList* ImageList, Integer ParaNo = -1,
                 TRVVAlign VAlign = rvvaBaseline, const TRVTag& Tag = {}) {
    AddBulletExTag(Name, ImageIndex, ImageList, ParaNo, VAlign, Tag);
  }
  void AddHotspotExTag(const TRVUnicodeString& Name, Integer ImageIndex, Integer HotImageIndex,
                       TCustomImageList* ImageList, Integer ParaNo, TRVVAlign VAlign, const TRVTag& Tag);
  void AddHotspotEx(const TRVUnicodeString& Name, Integer ImageIndex, Integer HotImageIndex,
                    TCustomImageList* ImageList, Integer ParaNo) {
    AddHotspotExTag(Name, ImageIndex, HotImageIndex, ImageList, ParaNo, rvvaBaseline, {});
  }
  void AddHotspot(const TRVUnicodeString& Name, Integer ImageIndex, Integer HotImageIndex,
                  TCustomImageList* ImageList, Integer ParaNo = -1, TRVVAlign VAlign = rvvaBaseline,
                  const TRVTag& Tag = {}) {
    AddHotspotExTag(Name, ImageIndex, HotImageIndex, ImageList, ParaNo, VAlign, Tag);
  }
  // A control item named Name that owns ctrl; adding parents the control to the viewer.
  void AddControlExTag(const TRVUnicodeString& Name, TControl* ctrl, Integer ParaNo, TRVVAlign VAlign,
                       const TRVTag& Tag);
  void AddControlEx(const TRVUnicodeString& Name, TControl* ctrl, Integer ParaNo, TRVVAlign VAlign) {
    AddControlExTag(Name, ctrl, ParaNo, VAlign, {});
  }
  void AddControl(const TRVUnicodeString& Name, TControl* ctrl, Integer ParaNo, TRVVAlign VAlign = rvvaBaseline,
                  const TRVTag& Tag = {}) {
    AddControlExTag(Name, ctrl, ParaNo, VAlign, Tag);
  }
  // Paragraph rule, checkpoint, item actions, append; then the special lists.
  void AddItem(TRVUnicodeString Text, std::unique_ptr<TCustomRVItemInfo> Item);
  // Appends keeping the item's paragraph options as they are.
  void AddItemAsIs(const TRVUnicodeString& Text, std::unique_ptr<TCustomRVItemInfo> Item);
  void SetAddParagraphMode(bool AllowNewPara) { FAllowNewPara = AllowNewPara; }

  // ---- checkpoints
  Integer AddCheckpoint(const TRVUnicodeString& CpName, bool RaiseEvent, const TRVTag& Tag);
  Integer AddNamedCheckpoint(const TRVUnicodeString& CpName) { return AddCheckpoint(CpName, false, {}); }
  Integer AddNamedCheckpointEx(const TRVUnicodeString& CpName, bool RaiseEvent) {
    return AddCheckpoint(CpName, RaiseEvent, {});
  }
  Integer AddNamedCheckpointExTag(const TRVUnicodeString& CpName, bool RaiseEvent, const TRVTag& Tag) {
    return AddCheckpoint(CpName, RaiseEvent, Tag);
  }
  Integer AddCheckpointTag(const TRVTag& Tag) { return AddCheckpoint({}, false, Tag); }
  // Links cp after PrevCP (at the head for nil) and gives it to Item; cp is cleared.
  void SetCP(TCustomRVItemInfo* Item, TRVCPInfo*& PrevCP, TRVCPInfo*& cp);
  void UnlinkCheckpoint(TRVCPInfo* cp, bool DecCPCount);
  // Frees a checkpoint; one held by an item is taken from it first.
  void FreeCheckpoint(TRVCPInfo*& cp, bool AdjustLinks, bool DecCPCount);
  bool RemoveCheckpoint(Integer ItemNo);
  void SetCheckpointInfo(Integer ItemNo, const TRVTag& ATag, const TRVUnicodeString& AName, bool ARaiseEvent);
  void UpdateCPPos(TRVCPInfo* cp, Integer ItemNo);
  void GetCheckpointInfo(TRVCPInfo* cp, TRVTag& Tag, bool& RaiseEvent, TRVUnicodeString& Name);
  TRVCPInfo* GetItemCheckpoint(Integer ItemNo) const;
  TRVCPInfo* FindCheckpointByName(const TRVUnicodeString& Name) const;
  TRVCPInfo* FindCheckpointByTag(const TRVTag& Tag);
  TRVCPInfo* GetFirstCheckpoint() const;
  TRVCPInfo* GetLastCheckpoint() const;
  TRVCPInfo* GetNextCheckpoint(TRVCPInfo* cp) const;
  TRVCPInfo* GetPrevCheckpoint(TRVCPInfo* cp) const;
  TRVCPInfo* GetCheckpointByNo(Integer No) const;
  Integer GetCheckpointNo(TRVCPInfo* cp) const;
  Integer GetCheckpointItemNo(TRVCPInfo* cp) const;

  // ---- deleting
  void FreeItem(Integer ItemNo, bool Clearing);
  void DeleteSection(const TRVUnicodeString& CpName);

  // ---- palette
  void UpdateItemsPaletteInfo();

  // ---- RVF reading (CRVDataRVFRead.cpp). Results are success; exceptions give false.
  // Color receives the background colour of the stream when the background is read.
  bool LoadRVF(const UnicodeString& FileName, TColor& Color, IRVFBackgroundTarget* Background,
               TRVLayoutInfo* Layout);
  bool LoadRVFFromStream(TStream& Stream, TColor& Color, IRVFBackgroundTarget* Background, TRVLayoutInfo* Layout,
                         TRVStyleTemplateCollection* ReadStyleTemplates = nullptr);
  bool InsertRVFFromStream(TStream& Stream, Integer Index, TColor& Color, IRVFBackgroundTarget* Background,
                           TRVLayoutInfo* Layout, bool AllowReplaceStyles,
                           TRVStyleTemplateCollection* ReadStyleTemplates = nullptr);
  bool AppendRVFFromStream(TStream& Stream, Integer ParaNo, TColor& Color, IRVFBackgroundTarget* Background);
  bool DoInsertRVFFromStream(TStream& Stream, Integer& Index, TRVStyleTemplateCollection* ReadStyleTemplates,
                             bool& FullReformat, bool& RVFInserted, bool& FailedBecauseOfProtect,
                             Integer& ItemsAdded, TRVLayoutInfo* Layout, IRVFBackgroundTarget* Background,
                             TColor& Color, bool EditFlag, bool AppendMode, bool AllowReplaceStyles,
                             Integer ParaNo);
  // The frame of a streamed sub-document; raises EReadError "Error in reading RVF subdocument".
  void ReadRVFSubDoc(TStream& Stream);
  // Inserts the first read item (the editor inserts it undoably and may refuse it; Index -1 with
  // true: the item was dropped, and the next item read is the first).
  virtual bool InsertFirstRVFItem(Integer& Index, TRVUnicodeString& s, Integer& NewListNo, bool& FullReformat,
                                  bool EditFlag, std::unique_ptr<TCustomRVItemInfo>& Item);
  void DoOnCtrlReaderError(TObject* Reader, const UnicodeString& Message, bool& Handled);
  // Within the paragraph holding Index, every item takes the paragraph index of its first item.
  void NormalizeInsertedParaNo(Integer Index);

  // ---- merging and normalising items (CRVDataConcate.cpp)
  bool CanConcateItems(TCustomRVItemInfo* item1, TCustomRVItemInfo* item2, bool IgnoreTags, bool AllowNonText,
                       bool AllowParaStart, const TRVUnicodeString& Text2, const TRVUnicodeString& Text1);
  bool CanConcateWithNext(Integer ItemNo, TCustomRVItemInfo* item1, bool AllowNonText, bool AllowParaStart,
                          TCustomRVItemInfo* item2);
  void ConcateWithNext(Integer ItemNo, TCustomRVItemInfo* item1, TCustomRVItemInfo* item2);
  void MassSimpleConcateRange(Integer FirstItemNo, Integer LastItemNo);
  void MassSimpleConcateAll() { MassSimpleConcateRange(0, ItemCount() - 1); }
  void MassSimpleConcateSubDocs(Integer ItemNo);
  void NormalizeDocument(Integer FirstItemNo, bool Recursive);
  // RTF through the root's RTF reader properties, appended; rtf_ec_Assertion without them.
  TRVRTFErrorCode LoadRTF(const UnicodeString& FileName);
  TRVRTFErrorCode LoadRTFFromStream(TStream& Stream);

  // ---- borrowing and moving items
  void ShareItemsFrom(TCustomRVData* Source);
  void AssignItemsFrom(TCustomRVData* Source);
  void AppendFrom(TCustomRVData* Source);
  void DrainFrom(TCustomRVData* Victim);

  // =============================================================================================
  // Item access (CRVDataItems.cpp). Getters and setters check the index and raise the list-index
  // error outside 0 .. ItemCount - 1.

  TCustomRVItemInfo* GetItem(Integer ItemNo) const { return FItems->GetObject(ItemNo); }
  Integer GetItemNo(const TCustomRVItemInfo* Item) const { return FItems->IndexOfObject(Item); }
  Integer GetItemCount() const { return ItemCount(); }
  void AdjustInItemsRange(Integer& ItemNo) const;
  // The effective style (negative for the kinds that are not text).
  Integer GetItemStyle(Integer ItemNo);
  Integer GetItemPara(Integer ItemNo) const { return GetItem(ItemNo)->ParaNo; }
  TRVItemOptions GetItemOptions(Integer ItemNo) const { return GetItem(ItemNo)->ItemOptions(); }
  bool IsParaStart(Integer ItemNo) const;
  bool IsFromNewLine(Integer ItemNo) const;
  const TRVUnicodeString& GetItemTextW(Integer ItemNo) const { return GetItem(ItemNo)->ItemText; }
  const TRVUnicodeString& GetItemText(Integer ItemNo) const { return GetItemTextW(ItemNo); }
  // The code page is not used: texts are UTF-16.
  const TRVUnicodeString& GetItemTextEx(Integer ItemNo, Cardinal CodePage) const { return GetItemTextW(ItemNo); }
  void SetItemTextW(Integer ItemNo, const TRVUnicodeString& s) { GetItem(ItemNo)->ItemText = s; }
  void SetItemText(Integer ItemNo, const TRVUnicodeString& s) { SetItemTextW(ItemNo, s); }
  // In the code page of the item's effective style, or in CodePage (symbol fonts: their 8-bit
  // codes first).
  TRVAnsiString GetItemTextA(Integer ItemNo);
  TRVAnsiString GetItemTextExA(Integer ItemNo, Cardinal CodePage);
  void SetItemTextA(Integer ItemNo, const TRVAnsiString& s);
  // 1 for items that are not text, else the text length.
  Integer GetItemTextLength(Integer ItemNo) const;
  // As GetItemTextLength, and 1 for an empty text whose style has an EmptyWidth.
  Integer GetItemLength(Integer ItemNo);
  Integer GetOffsBeforeItem(Integer ItemNo) const;
  Integer GetOffsAfterItem(Integer ItemNo);
  bool IsWideEmptyTextItem(Integer ItemNo);
  bool IsEmpty() const;
  void GetTextInfo(Integer ItemNo, TRVUnicodeString& AText, TRVTag& ATag) const;
  const TRVTag& GetItemTag(Integer ItemNo) const { return GetItem(ItemNo)->Tag(); }
  void SetItemTag(Integer ItemNo, const TRVTag& ATag);
  Integer FindControlItemNo(TControl* actrl) const;
  // Raises "Can't get or set this kind of information for this item" unless the item at ItemNo
  // is of class cls (or derives from it).
  TCustomRVItemInfo* CheckItemClass(Integer ItemNo, TClass cls) const;
  void CheckItemIndex(Integer Index) const;
  void GetBreakInfo(Integer ItemNo, TRVStyleLength& AWidth, TRVBreakStyle& AStyle, TColor& AColor, TRVTag& ATag) const;
  void SetBreakInfo(Integer ItemNo, TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor, const TRVTag& ATag);
  // Bullets and hotspots (a hotspot is a bullet too). The image list is the application's: it is
  // given out, never changed.
  void GetBulletInfo(Integer ItemNo, TRVUnicodeString& AName, Integer& AImageIndex, TCustomImageList*& AImageList,
                     TRVTag& ATag) const;
  void SetBulletInfo(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex,
                     TCustomImageList* AImageList, const TRVTag& ATag);
  void GetHotspotInfo(Integer ItemNo, TRVUnicodeString& AName, Integer& AImageIndex, Integer& AHotImageIndex,
                      TCustomImageList*& AImageList, TRVTag& ATag) const;
  void SetHotspotInfo(Integer ItemNo, const TRVUnicodeString& AName, Integer AImageIndex, Integer AHotImageIndex,
                      TCustomImageList* AImageList, const TRVTag& ATag);
  // The control is given out, never replaced; the setter answers whether the alignment changed.
  void GetControlInfo(Integer ItemNo, TRVUnicodeString& AName, TControl*& Actrl, TRVVAlign& AVAlign,
                      TRVTag& ATag) const;
  bool SetControlInfo(Integer ItemNo, const TRVUnicodeString& AName, TRVVAlign AVAlign, const TRVTag& ATag);
  // Pictures and hot pictures. The setter's item takes Agr; it answers whether the picture's size
  // or the alignment changed (what needs a new layout).
  void GetPictureInfo(Integer ItemNo, TRVUnicodeString& AName, TGraphic*& Agr, TRVVAlign& AVAlign,
                      TRVTag& ATag) const;
  bool SetPictureInfo(Integer ItemNo, const TRVUnicodeString& AName, TGraphic* Agr, TRVVAlign AVAlign,
                      const TRVTag& ATag);
  // The vertical alignment of a box item (every box kind holds rvepVAlign); other items raise
  // "Can't get or set this kind of information for this item".
  TRVVAlign GetItemVAlign(Integer ItemNo) const;
  void SetItemVAlign(Integer ItemNo, TRVVAlign AVAlign);
  void SetGrouped(Integer ItemNo, bool Grouped);
  bool GetPageBreaksBeforeItems(Integer Index) const;
  void SetPageBreaksBeforeItems(Integer Index, bool Value);
  bool GetClearLeft(Integer Index) const;
  bool GetClearRight(Integer Index) const;
  void SetClearLeft(Integer Index, bool Value);
  void SetClearRight(Integer Index, bool Value);
  bool SetItemExtraIntProperty(Integer ItemNo, TRVExtraItemProperty Prop, Integer Value);
  bool GetItemExtraIntProperty(Integer ItemNo, TRVExtraItemProperty Prop, Integer& Value) const;
  bool SetItemExtraIntPropertyEx(Integer ItemNo, Integer Prop, Integer Value);
  bool GetItemExtraIntPropertyEx(Integer ItemNo, Integer Prop, Integer& Value) const;
  bool SetItemExtraStrProperty(Integer ItemNo, TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value);
  bool GetItemExtraStrProperty(Integer ItemNo, TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) const;
  bool SetItemExtraStrPropertyEx(Integer ItemNo, Integer Prop, const TRVUnicodeString& Value);
  bool GetItemExtraStrPropertyEx(Integer ItemNo, Integer Prop, TRVUnicodeString& Value) const;
  // Code pages and locales of styles.
  Cardinal GetStyleCodePage(Integer StyleNo);
  Cardinal GetCodePageByCharset(Byte Charset);
  Cardinal GetItemCodePage(Integer ItemNo);
  Cardinal GetItemCodePage2(TCustomRVItemInfo* Item);
  bool IsSymbolCharset(Integer ItemNo);
  Cardinal GetStyleLocale(Integer StyleNo);
  Cardinal GetDefaultCodePage();
  // Services for the writers.
  TRVUnicodeString ReplaceTabs(const TRVUnicodeString& s);
  static void ReplaceNullCharsA(TRVAnsiString& s);
  // The next name base + number + Ext that no file has (or, with OverrideFiles, whose file may
  // be written); imgSaveNo counts up. Stops after a bounded number of tries with the last name.
  UnicodeString GetNextFileName(const UnicodeString& ImagesPrefix, const UnicodeString& Path,
                                const UnicodeString& Ext, Integer& imgSaveNo, bool OverrideFiles);
  // Saves a picture as a file for a document writer and answers the name to write into the
  // document: the folder of imgSavePrefix followed by the new file's name. HTML keeps pictures
  // that pages show as they are; any other picture is drawn on CurrentFileColor (white for none)
  // and saved as JPEG for HTML, as a bitmap otherwise. A picture that cannot be saved raises.
  UnicodeString SavePicture(TRVSaveFormat DocumentSaveFormat, const UnicodeString& imgSavePrefix,
                            const UnicodeString& Path, Integer& imgSaveNo, bool OverrideFiles, TColor CurrentFileColor,
                            TGraphic* gr);
  // What the items' writers call: the root events' image-saving event may save the picture
  // itself and give its name; otherwise SavePicture does.
  virtual UnicodeString DoSavePicture(TRVSaveFormat DocumentSaveFormat, TCustomRVData* RVData, Integer ItemNo,
                                      const UnicodeString& imgSavePrefix, const UnicodeString& Path,
                                      Integer& imgSaveNo, bool OverrideFiles, TColor CurrentFileColor, TGraphic* gr);
  // Asks the root events; for DocX (and RTF with an Id) the Id must be an integer.
  void GetObjectPropertiesForSaving(Integer ItemNo, TRVSaveFormat Format, TRVObjectExportProperties& Props);
  // The RTF object id of the item the root events give (false: none, or no such item).
  bool GetRTFObjectId(Integer ItemNo, Integer& Id);
  // Extra HTML of a paragraph from the root events, as RVStringToHTMLString gives it.
  TRVAnsiString GetParaHTMLCode2(TCustomRVData* RVData, Integer ItemNo, bool ParaStart, bool CSSVersion,
                                 TRVSaveOptions Options, TRVStyle* RVStyle);

  // =============================================================================================
  // The document tree and document-wide operations (CRVDataTree.cpp)

  Integer GetAbsoluteRootItemNo(Integer ItemNo);
  TCustomRVData* GetTopLevelChosenRVData();
  // From StartItemNo on, the first item that is Item or holds it at any depth; -1 when none.
  Integer FindContainingItemNo(Integer StartItemNo, TCustomRVItemInfo* Item);
  // Negative when (this, ItemNo) comes before (RVData, ItemNo2), 0 when equal, positive after.
  Integer CompareItemPositions(Integer ItemNo, TCustomRVData* RVData, Integer ItemNo2);
  using TRVEnumItemsProc = std::function<void(TCustomRVData* RVData, Integer ItemNo, Integer UserData1,
                                              const UnicodeString& UserData2, bool& ContinueEnum)>;
  using TRVEnumItemsProcEx = std::function<void(TCustomRVData* RVData, Integer& ItemNo, Integer UserData,
                                                bool& GoInsideItem, bool& ContinueEnum, bool& ItemDeleted)>;
  bool EnumItems(const TRVEnumItemsProc& Proc, Integer UserData1, const UnicodeString& UserData2);
  bool EnumItemsW(const TRVEnumItemsProc& Proc, Integer UserData1, const UnicodeString& UserData2) {
    return EnumItems(Proc, UserData1, UserData2);
  }
  bool EnumItemsEx(const TRVEnumItemsProcEx& Proc, Integer UserData, Integer FirstItemNo);
  Integer GetFirstParaItem(Integer ItemNo) const;
  Integer GetFirstParaSectionItem(Integer ItemNo) const;
  void ExpandToPara(Integer ItemNo1, Integer ItemNo2, Integer& FirstItemNo, Integer& LastItemNo) const;
  void ExpandToParaSection(Integer ItemNo1, Integer ItemNo2, Integer& FirstItemNo, Integer& LastItemNo) const;
  void SetParagraphStyleToAll(Integer ParaNo);
  void Inserting(TCustomRVData* RVData, bool Safe);
  void Inserted(TCustomRVData* RVData);
  static Integer GetNextCharOffs(const TRVUnicodeString& s, Integer Offs);
  static Integer GetPrevCharOffs(const TRVUnicodeString& s, Integer Offs);
  bool IsHiddenItem(Integer ItemNo);
  bool IsHiddenParaEnd(Integer FirstItemNo);
  TRVBiDiMode GetParaBiDiMode(Integer ParaNo);
  TRVBiDiMode GetItemBiDiMode(Integer ItemNo);
  TRVBiDiMode GetItemBiDiMode2(TCustomRVItemInfo* Item);
  void GetItemBiDiModeEx(Integer ItemNo, TRVBiDiMode& Start, TRVBiDiMode& Ending);
  TRVDocRotation GetRealRotation(bool FromAbsRoot);
  bool IsVerticalText() { return GetRotation() == rvrot90 || GetRotation() == rvrot270; }
  bool IsReallyVerticalText();
  bool IsRotationUsed();
  TRVColorMode GetScreenColorMode();
  TColor GetActualColor(TColor Color);
  void AfterReadNote(TCustomRVData* RVData, Integer ItemNo);
  Integer GetPixelsPerInch();
  void Beep();
  bool IsDelimiterAtW(const TRVUnicodeString& s, Integer i);
  Integer GetActualTextStyle(TCustomRVItemInfo* Item);
  Integer GetFirstTextStyleNo(bool OnlyWithEmptyTags);
  Integer GetFirstParaStyleNo() const;
  Integer GetOrAddTextStyle(TFontInfo* TextStyle);
  Integer GetOrAddParaStyle(TParaInfo* ParaStyle);
  // Counts the styles in use over every document that uses the style sheet (the whole tree
  // from the absolute root, open cell editors included, and the documents kept with the root
  // that use the same sheet: headers, footers) and renumbers them all.
  void DeleteUnusedStyles(bool TextStyles, bool ParaStyles, bool ListStyles);
  // The documents kept with the absolute root beside its tree (headers, footers: the root
  // properties' extra documents), each once, without the root itself.
  std::vector<TCustomRVData*> GetExtraDocumentsOfRoot();
  virtual void MarkStylesInUse(TRVDeleteUnusedStylesData& Data);
  void DeleteMarkedStyles(TRVDeleteUnusedStylesData& Data);
  void DoMarkStylesInUse(TRVDeleteUnusedStylesData& Data);
  void DoUpdateStyles(TRVDeleteUnusedStylesData& Data);
  virtual void ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                                     TRVIntegerList* OldIndices, Integer& Index);
  virtual void ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                                TRVIntegerList* OldIndices, Integer& Index);
  virtual void ConvertToDifferentUnits(TRVStyleUnits OldUnits, TRVStyleUnits NewUnits, bool ConvertItems);
  // The nearest item of class cls before ItemNo in document order, across sub-documents and up
  // to the absolute root; its document in RVData.
  // Accept (when given) picks which items of the class count; the others are passed over.
  TCustomRVItemInfo* FindPrevItemOfClass(Integer ItemNo, TClass cls, TCustomRVData*& RVData,
                                         TRVItemFilter Accept = nullptr, void* Context = nullptr);
  void AddPrintFieldInList(Integer ItemNo);
  // Lists a sequence item after the nearest sequence item before it in document order and
  // recounts its name from there; removes one (recounting unless the document is being cleared).
  void AddSeqInList(Integer ItemNo);
  void DeleteSeqFromList(TCustomRVItemInfo* Item, bool Clearing);
  // The last index above FromIndex of the sequence list whose item's name is one of Names
  // (compared as Names compares), or of the marker list whose marker's list is one of ListNos;
  // -1 when none (or without the list).
  Integer FindLastSeqWithName(Integer FromIndex, const TStrings* Names);
  Integer FindLastMarkerWithListNo(Integer FromIndex, const TRVIntegerList* ListNos);
  // Takes every sequence item of this document's own item list out of the sequence list at once
  // (the list goes when it empties); used when the whole document is cleared.
  // The sequence items among Count items from First leave the sequence list in one pass; with
  // Recount, the list is recounted once from where the first of them was.
  void RemoveSeqItemsFromList(Integer First, Integer Count, bool Recount);
  // The same for the markers among those items and the marker list.
  void RemoveMarkerItemsFromList(Integer First, Integer Count, bool Recount);
  // Recounts the sequence list after an item's name, start or restart changed.
  void RecountSeqItem(TCustomRVItemInfo* Item);
  // A sequence item's text again from its counter (after its numbering or format changed).
  void RefreshSeqText(TCustomRVItemInfo* Item);
  void DeletePrintFieldFromList(TCustomRVItemInfo* Item);
  // Deletes the list marker that begins the paragraph of ItemNo.
  void RemoveListMarker(Integer ItemNo);
  // Makes the paragraph of AItemNo (an index outside the items: a new paragraph at the end, in
  // paragraph style AParaNo, or the last item's when negative) a paragraph of list AListNo at
  // AListLevel: its marker takes the values, or a new marker is put before its first item.
  // Answers the marker's index; -1 for a paragraph of a full-width item, which holds no marker.
  Integer SetListMarkerInfo(Integer AItemNo, Integer AListNo, Integer AListLevel, Integer AStartFrom, Integer AParaNo,
                            bool AUseStartFrom);
  // The values of the marker that begins the paragraph of AItemNo, and its index; -1 (values
  // untouched) when the paragraph has none.
  Integer GetListMarkerInfo(Integer AItemNo, Integer& AListNo, Integer& AListLevel, Integer& AStartFrom,
                            bool& AUseStartFrom);
  // The marker list (RVMarker.cpp): a marker joins it after the previous marker in document
  // order and the counters are recomputed from it; leaving it recomputes from its place unless
  // the document is being cleared.
  void AddMarkerInList(Integer ItemNo);
  void DeleteMarkerFromList(TCustomRVItemInfo* Item, bool Clearing);
  void RecalcMarker(Integer AItemNo, bool AllowCreateList);
  void LockRecalcMarkers();
  void UnlockRecalcMarkers();

  // =============================================================================================
  // RVF writing (CRVDataRVF.cpp)

  bool SaveRVF(const UnicodeString& FileName, bool SelectionOnly, TColor Color, IRVBackgroundInfo* Background,
               TRVLayoutInfo* Layout, bool Root);
  bool SaveRVFToStream(TStream& Stream, bool SelectionOnly, TColor Color, IRVBackgroundInfo* Background,
                       TRVLayoutInfo* Layout, bool Root);
  bool SaveRVFToStreamEx(TStream& Stream, TRVFSaveScope SaveScope, TColor Color, IRVBackgroundInfo* Background,
                         TRVLayoutInfo* Layout, bool Root, const TRVScreenAndDevice* sad);
  TRVFSaveScope GetRVFSaveScope(bool SelectionOnly);
  // The sub-document frame: a 4-byte size (patched afterwards) and the document as RVF.
  virtual void WriteRVFSubDoc(TStream& Stream);
  virtual void DoBeforeSaving();
  bool SaveProgressInit(Integer& Progress, Integer Max, TRVLongOperation Operation);
  void SaveProgressRun(Integer& Progress, Integer Position, Integer Max, TRVLongOperation Operation);
  void SaveProgressDone(TRVLongOperation Operation);
  // The common header line "StyleNo DataCount ParaNo Options ReadType Tag[ Tail]" of an item's
  // record, with style references as names under rvfoUseStyleNames; ParaNo -1 stays -1.
  TRVAnsiString RVFFormatItemHeader(Integer AStyleNo, Integer DataCount, Integer AParaNo, Integer Options,
                                    Integer ReadType, const TRVTag& ATag, const TRVAnsiString& Tail);
  // The root's RVF options (none without root properties).
  TRVFOptions GetRVFOptions();
  // The root's RTF options (a new root's without root properties).
  TRVRTFOptions GetRTFOptions();

  // =============================================================================================
  // Plain text, RTF and HTML (CRVDataIO.cpp). The writers belong to the import and export layer
  // and are reached through RVIOServices.h: without them the writing operations answer false and
  // write nothing. Results are success; exceptions give false.

  // The rest of the stream as 8-bit text in CodePage (0: the style sheet's), NUL bytes as "?",
  // each line a paragraph of ParaNo unless AsSingleParagraph; nothing for an empty rest.
  bool LoadText(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                Cardinal CodePage);
  bool LoadTextFromStream(TStream& Stream, Integer StyleNo, Integer ParaNo, bool AsSingleParagraph,
                          Cardinal CodePage);
  // The same for UTF-16LE (an odd byte count fails); a byte-order mark is the caller's to skip.
  // An error in opening the file reaches the caller of LoadTextW.
  bool LoadTextW(const UnicodeString& FileName, Integer StyleNo, Integer ParaNo, bool DefAsSingleParagraph);
  bool LoadTextFromStreamW(TStream& Stream, Integer StyleNo, Integer ParaNo, bool DefAsSingleParagraph);
  // The whole document as a file, UTF-16 with a byte-order mark or 8-bit in CodePage; an
  // existing file is replaced only once the new text is complete.
  bool SaveText(const UnicodeString& FileName, Integer LineWidth, bool Unicode, Cardinal CodePage);
  // The document or its selection as UTF-16LE plain text, lines of full-width items LineWidth
  // characters long; Path is the folder of the target file (empty for a stream).
  bool SaveTextToStreamW(const TRVUnicodeString& Path, TStream& Stream, Integer LineWidth, bool SelectionOnly,
                         bool TextOnly, bool ForANSI, bool UnicodeWriteSignature, bool Root);
  // The same converted to CodePage.
  bool SaveTextToStreamA(const TRVUnicodeString& Path, TStream& Stream, Integer LineWidth, bool SelectionOnly,
                         bool TextOnly, Cardinal CodePage, bool Root);
  // The writer itself, with the saving state of the export in progress (notes and cells write
  // their documents through it).
  bool DoSaveTextToStreamW(TStream& Stream, bool SelectionOnly, bool Root, TRVTextSavingData* SaveData);
  // A complete RTF document (or the selection) as a file, without headers and footers; an
  // existing file is replaced only once the RTF is complete.
  bool SaveRTF(const UnicodeString& FileName, bool SelectionOnly, TColor Color, IRVBackgroundInfo* Background);
  // RTF of the document or its selection at nesting Level; DocType is a TRVRTFDocType.
  virtual bool SaveRTFToStream(TStream& Stream, bool SelectionOnly, Integer Level, TColor Color,
                       IRVBackgroundInfo* Background, TRVRTFSavingData* SavingData, Integer DocType,
                       bool CompleteDocument, bool HiddenParent, TCustomRVData* Header, TCustomRVData* Footer,
                       TCustomRVData* FirstPageHeader, TCustomRVData* FirstPageFooter,
                       TCustomRVData* EvenPagesHeader, TCustomRVData* EvenPagesFooter);
  // The tables of an RTF export (CRVDataRTFTables.cpp). Each accepts no tables (a DocX export
  // only counts list overrides). MakeFontTable: the fonts of the text styles (their numbers into
  // StyleToFont, when given), of the style templates when the root uses them (their numbers into
  // a new StyleTemplateToFont, else none) and of the list levels that draw text.
  void MakeFontTable(TCustomRVRTFTables* RTFTables, TRVIntegerList* StyleToFont,
                     std::unique_ptr<TRVIntegerList>& StyleTemplateToFont);
  // The colours of the style sheet (the window-text colour first with AddDefaultColor, so that it
  // takes colour 0), and one list override for each list style in ListOverrideCountList.
  void MakeRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList, bool AddDefaultColor);
  // What the items that are not text add, in item order (restarting list markers count one more
  // override of their list).
  void FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList);
  // HTML in the classic form and with style sheets; Color is the page colour (clNone: none).
  virtual bool SaveHTMLToStream(TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                                TRVHTMLSavingData* SavingData);
  virtual bool SaveHTMLToStreamEx(TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                                  TRVHTMLSavingData* SavingData);
  // The page built in memory, then put in the file's place (an earlier file stays when the export
  // fails); SavingData.Path becomes the file's folder.
  bool SaveHTML(const UnicodeString& FileName, TColor Color, IRVBackgroundInfo* Background,
                TRVHTMLSavingData* SavingData);
  // The same with the style sheet (SaveHTMLToStreamEx).
  bool SaveHTMLEx(const UnicodeString& FileName, TColor Color, IRVBackgroundInfo* Background,
                  TRVHTMLSavingData* SavingData);
  // What both HTML writers and the items share (CRVDataHTML.cpp).
  // The anchor of a checkpoint ("<a name=...></a>", nothing without one); Counter numbers the
  // anchors made from the prefix and advances for every anchor.
  void SaveHTMLCheckpoint(TStream& Stream, TRVCPInfo* Checkpoint, TRVHTMLSavingData* SavingData, Integer& Counter);
  // The "<a ...>" of the hyperlink item from the root events' hyperlink hook; empty when it gives
  // neither target nor extras. A script target gives an "a" without "href".
  TRVAnsiString GetHTMLHyperlinkOpenTag(Integer ItemNo, const TRVAnsiString& ClassAttr, TRVSaveOptions SaveOptions);
  // The HTML of a text item: the save-item hook's text, a line break for an empty item alone on
  // its last line, or the escaped text.
  TRVAnsiString GetTextItemHTML(Integer ItemNo, TRVHTMLSavingData* SavingData);
  // The notes of NoteClass (of item kind StyleNo when not 0) after the root document's body:
  // one separating rule, then each note's anchor and document.
  void SaveHTMLNotes(TStream& Stream, TClass NoteClass, TRVHTMLSavingData* SavingData, TColor Color,
                     Integer StyleNo);
  // The location of the background picture (the root events' image hook first).
  UnicodeString SaveBackgroundToHTML(TGraphic* bmp, TColor Color, TRVHTMLSavingData* SavingData);
  // The next item continues the line and is text beginning with a blank.
  bool NextItemFromSpace(Integer ItemNo);
  // " id=\"...\"" from the item's and the application's export properties, else empty.
  TRVAnsiString GetHTMLImgIdAttr(Integer ItemNo, bool CSSVersion, TRVSaveOptions SaveOptions);
  // Text of the style goes into HTML (not when it is meant as RTF or DocX code).
  bool ShouldSaveTextToHTML(Integer StyleNo);
  // DocX: the document or its selection as WordprocessingML for the part SavingData is writing.
  // RootDocument writes the part's frame around it; InCell: the document is a table cell's;
  // HiddenParent hides everything written; Color is the page colour; Path goes to the save-item
  // hook. Nothing without the writer; exceptions reach the caller, which ends the export.
  virtual void SaveOOXMLDocumentToStream(TStream& Stream, const TRVUnicodeString& Path, bool SelectionOnly,
                                         bool RootDocument, bool InCell, bool HiddenParent, TColor Color,
                                         IRVBackgroundInfo* Background, TRVDocXSavingData* SavingData);
  // The bookmark of a named checkpoint, numbered by the export's BookmarkIndex (which then counts
  // up); empty for none or an unnamed one.
  TRVAnsiString GetOOXMLCheckpointStr(TRVCPInfo* cp, TRVDocXSavingData* SavingData);
  // Whether DocX writes text of the style: not when it is HTML or RTF code only, or when it is
  // both kinds of DocX code at once.
  bool ShouldSaveTextToDocX(Integer StyleNo);

 protected:
  // True while the item list is another document's.
  bool ItemsBorrowed() const { return FItems != &FOwnItems; }
  void AdjustAddedItemPara(TCustomRVItemInfo* Item);
  void DoAddItem(TRVUnicodeString Text, std::unique_ptr<TCustomRVItemInfo> Item);
  // AddTextNLW on a text the caller hands over: a text of one segment becomes the item's own.
  void AddTextNLWOwned(TRVUnicodeString&& s, Integer StyleNo, Integer FirstParaNo, Integer OtherParaNo,
                       bool AsSingleParagraph, const TRVTag& Tag);
  // own: s itself, when its storage may go to an item; else nullptr.
  void DoAddTextNLW(const TRVUnicodeString& s, TRVUnicodeString* own, Integer StyleNo, Integer FirstParaNo,
                    Integer OtherParaNo, bool AsSingleParagraph, const TRVTag& Tag);
  // The code page of 8-bit text: the one given, or the style sheet's default one for 0.
  Cardinal TextCodePage(Cardinal CodePage);
  // A text item of the current text item class.
  std::unique_ptr<TCustomRVItemInfo> NewTextItem(Integer StyleNo, Integer ParaNo, const TRVTag& Tag);

  TRVItemList* FItems = nullptr;
  bool FAllowNewPara = true;

 private:
  void LinkCPAfter(TRVCPInfo* Prev, TRVCPInfo* cp);
  // Turns a checkpoint an item brings into the pending checkpoint (a pending one wins).
  void TakeItemCheckpoint(TCustomRVItemInfo* Item);
  void AddTextItemAt(TRVUnicodeString Text, Integer StyleNo, Integer ParaNo, bool BR, bool PageBreak,
                     const TRVTag& Tag);
  void ClearItems(bool Destroying);
  // The document's own list, inside the document (it is made with every document).
  TRVItemList FOwnItems;

  // ---- RVF reading
  friend class TRVFReadRun;
  // The shared record of a read, while one runs (only in a document without a parent).
  std::unique_ptr<TRVFGlobalReadData> FRVFReadData;
};

// A text style reference of an item's RVF line (a name under rvfoUseStyleNames), and its reading.
TRVAnsiString RVFFormatTextStyleRefFor(TCustomRVData* RVData, Integer StyleNo);
bool RVFReadTextStyleRefFor(TCustomRVData* RVData, const char*& P, Integer& StyleNo, bool& NameUsed, bool UTF8);
// Raises "Can't perform Unicode operation" for UTF-16 data of an odd byte count.
void RVCheckUnicodeByteCount(Integer Count);
// UTF-8 under rvsoUTF8, else the style sheet's (or the given) code page.
TRVAnsiString RVStringToHTMLString(const TRVUnicodeString& s, TRVSaveOptions Options, TRVStyle* RVStyle);
TRVAnsiString RVStringToHTMLStringCP(const TRVUnicodeString& s, TRVSaveOptions Options, Cardinal CodePage);
TRVAnsiString RVStringToUTF8OrAnsi(const TRVUnicodeString& s, bool UTF8, Cardinal CodePage);
// Puts Content in the file's place (replacing an existing file) only once it is completely
// written; false, with the old file untouched, when that fails.
bool RVReplaceFileWith(const UnicodeString& FileName, TCustomMemoryStream& Content);
// Cuts a hyperlink target into its file part and its anchor: "#top" is all anchor; otherwise the
// anchor begins after the first "#" whose preceding part (since the last "#" passed) names a
// file, holding a "." ("a#b.htm#x": "a#b.htm" and "x").
void RVSplitHyperlinkTarget(UnicodeString& Target, UnicodeString& Anchor);
