// Pictures in the text flow: one picture of any registered picture class, at its own size or a
// size of its own, with the box properties of rect items. The picture lives in a holder bound to
// the root's picture cache; a downscaled copy (a thumbnail) may paint large pictures fast; an
// animator, made by layout, may play animated ones. A hot picture is the same item as a link.
#pragma once

#include <memory>

#include "RVRectItem.h"
#include "RVThumbCache.h"

class TGraphic;
class TRVGraphicHolder;
class TRVGraphicItemInfo;

// What layout's animators give the picture item: drawing the current frame, the resizing
// answer and a still frame for export.
class TRVItemAnimator : public TObject {
 public:
  virtual void SetItem(TRVGraphicItemInfo* Item) = 0;
  virtual void Draw(Integer X, Integer Y, TCanvas* Canvas) = 0;
  virtual bool AllowsResizing() = 0;
  // Whether export takes a still frame drawn by the animator instead of the picture.
  virtual bool SpecialDocXSaving() = 0;
  virtual bool ExportIgnoresScale() = 0;
  virtual TSize GetExportImageSize() = 0;
  // Draws the still frame for export on a canvas of the export size.
  virtual void DrawForExport(TCanvas* Canvas) = 0;
};

// Layout creates or updates the animator of a picture in a formatted document that allows
// animation (nothing is animated until it installs this).
extern void (*RVUpdateAnimatorForItemHook)(TCustomRVData* RVData, TRVGraphicItemInfo* Item,
                                           std::unique_ptr<TRVItemAnimator>& Animator);
// Layout's metafile resolution of a printing document (0: none; until installed, 0).
extern Integer (*RVMetafilePixelsPerInchHook)(TCustomRVData* RVData);

class TRVGraphicItemInfo : public TRVRectItemInfo, public IRVThumbnailOwner {
  RV_DECLARE_CLASS(TRVGraphicItemInfo)
 public:
  explicit TRVGraphicItemInfo(TCustomRVData* ARVData);
  // StyleNo -3, the picture (owned by the item unless Shared) and the alignment.
  TRVGraphicItemInfo(TCustomRVData* ARVData, TGraphic* AImage, TRVVAlign AVAlign);
  ~TRVGraphicItemInfo() override;

  std::unique_ptr<TRVItemAnimator> FAnimator;
  bool FResizable = true;
  bool FHasThumbnail = false;
  std::unique_ptr<TRVGraphicHolder> GraphicHolder;
  // A thumbnail (FHasThumbnail) or a palette-adapted copy.
  std::unique_ptr<TGraphic> ImageCopy;
  // 0 or less: the picture's own size; the two are independent.
  TRVStyleLength ImageWidth = 0;
  TRVStyleLength ImageHeight = 0;
  Integer Interval = 0;
  bool NoHTMLImageSize = false;
  TRVUnicodeString Alt;
  TRVUnicodeString ImageFileName;

  TGraphic* Image() const;
  void SetImage(TGraphic* AImage, TCustomRVData* ARVData);
  bool Shared() const;
  void SetShared(bool Value);
  Integer MinHeightOnPage() const { return FMinHeightOnPage; }
  void SetMinHeightOnPage(Integer Value) { FMinHeightOnPage = Value; }

  TGraphic* AsImage() override { return Image(); }
  bool HasThumbnail() const override { return ImageCopy && FHasThumbnail; }
  void FreeThumbnail() override;
  void FreeThumbnailForCache() override { FreeThumbnail(); }
  void Assign(TPersistent* Source) override;
  void TransferProperties(TCustomRVItemInfo* Source, TCustomRVData* ARVData) override;

  // ---- sizes
  Integer GetImageWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetImageHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetImageWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetImageHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) override;
  Integer GetWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) override;
  Integer GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) override;
  void ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                               bool Recursive) override;

  // ---- queries and properties
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  bool SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) override;
  bool GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const override;
  bool SetExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value) override;
  bool GetExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) const override;

  // ---- life in the document
  void Inserting(TCustomRVData* ARVData, TRVUnicodeString& AText, bool Safe) override;
  void MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) override;
  void UpdateAnimator(TCustomRVData* ARVData) override;
  void RemoveLinkToAnimator() override { (void)FAnimator.release(); }
  void UpdatePaletteInfo(TRVPaletteAction PaletteAction, bool ForceRecreateCopy, HPALETTE Palette,
                         tagLOGPALETTE* LogPalette) override;

  // ---- painting and printing
  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
             TCustomRVData* ARVData, bool ForMetafile) override;
  void Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview, bool Correction,
             const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part, TRVColorMode ColorMode,
             TCustomRVData* ARVData, Integer DItemNo, Integer PageNo, bool ForMetafile) override;
  bool PrintToBitmap(TCanvas* Bkgnd, bool Preview, TCustomRVData* ARVData, Integer DItemNo,
                     TRVMultiDrawItemPart* Part, TRVColorMode ColorMode) override;
  // The background bitmap variant that PrintToBitmap draws into (sized as it says).
  bool PrintToBitmapEx(TBitmap* Bkgnd, TColor BkColor, bool Preview, TCustomRVData* ARVData,
                       TRVMultiDrawItemPart* Part);

  // ---- RVF
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;
  void SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo, const TRVUnicodeString& Name,
               TRVMultiDrawItemPart* Part, bool ForceSameAsPrev, const TRVScreenAndDevice* PSaD) override;
  bool ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                   Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode, TRVFReadState& ReadState,
                   bool UTF8Strings, bool& UTF8Complete, bool& AssStyleNameUsed, Integer PixelsPerInch) override;

  // ---- the other formats (the writers supply what their saving data holds)
  // Further attributes of the img element (none here).
  virtual TRVUnicodeString GetMoreImgAttributes(TCustomRVData* ARVData, Integer ItemNo, const UnicodeString& Path,
                                                TRVSaveOptions SaveOptions, bool UseCSS) {
    return {};
  }
  // The location of the picture: ImageFileName relative to Path when the options ask for item
  // file names, else empty (the writer then saves the picture and gives its location).
  UnicodeString GetDefaultHTMLLocation(const UnicodeString& Path, TRVSaveOptions Options) const;
  // The location the HTML writer puts in the img element: the one the root events' image event
  // gives, else ImageFileName relative to Path when the options ask for item file names, else
  // the picture (or the animator's still frame) saved through the document's DoSavePicture on
  // the item's background colour (CurrentFileColor without one). imgSaveNo counts the files.
  UnicodeString GetHTMLLocation(TCustomRVData* ARVData, Integer ItemNo, const UnicodeString& Path,
                                const UnicodeString& imgSavePrefix, Integer& imgSaveNo, TRVSaveOptions Options,
                                TColor CurrentFileColor);
  // The picture saved beside the page (or where the application says) and its img element.
  void SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                  TRVHTMLSavingData* SavingData) override;
  // "<img" id, align, attributes, src (escaped), more attributes, ending slash and ">"; empty for
  // an empty location.
  TRVAnsiString GetHTMLCode(TCustomRVData* ARVData, Integer ItemNo, const UnicodeString& Location,
                            const UnicodeString& Path, TRVSaveOptions Options, bool UseCSS,
                            const TRVAnsiString& IdAttr, const TRVAnsiString& EndingSlash);
  // The picture export writes: the animator's still frame, a PNG of a bitmap or icon, or the
  // picture itself (Owned tells whether the caller frees it).
  TGraphic* GetExportGraphic(bool& Owned);
  // The size written to DocX in style units.
  void GetOOXMLSize(TRVStyle* RVStyle, TRVStyleLength& Width, TRVStyleLength& Height);
  // The package file name of the ImageNo-th picture ("img<n>.<ext>") and the relationship id of
  // the PartImageCount-th picture of the current part ("prId<n>").
  static TRVAnsiString GetOOXMLImageFileName(Integer ImageNo, TGraphic* Graphic);
  static TRVAnsiString GetOOXMLRelationshipId(Integer PartImageCount);
  TRVAnsiString GetAdditionalOOXMLRunProperties(TCustomRVData* ARVData, Integer ItemNo,
                                                TRVDocXSavingData* SavingData) override;
  // The export picture as a package entry "imgN" of the current part and its drawing.
  void SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, TRVDocXSavingData* SavingData,
                 bool HiddenParent) override;
  // ColorIndex: the RTF colour table's index of BorderColor; PictureCode: the picture group the
  // RTF writer made of the picture.
  TRVAnsiString GetRTFCode(TRVStyle* RVStyle, Integer ColorIndex, const TRVAnsiString& PictureCode,
                           bool HiddenParent) const;
  // The picture group of the picture at the item's size, as the root's RTF options say, tagged
  // with the item's RTF object id when it has one.
  TRVAnsiString GetRTFPictureCode(TCustomRVData* ARVData, Integer ItemNo);
  void SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel, TRVRTFSavingData* SavingData,
               Integer DocType, bool HiddenParent) override;
  void FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                     TCustomRVData* ARVData) override;

 protected:
  // b and h of the box in pixels at PixelsPerInch.
  Integer BorderX(TRVStyle* ARVStyle, Integer PixelsPerInch) const;
  Integer BorderY(TRVStyle* ARVStyle, Integer PixelsPerInch) const;
  void DropThumbnail(TCustomRVData* ARVData);
  // Draws the holder's picture, a thumbnail or the copy into (X, Y, iw, ih).
  void DrawImage(TCanvas* Canvas, Integer X, Integer Y, Integer iw, Integer ih, bool UseCopy, TRVStyle* Style);

 private:
  // Reading state: whether loading the picture data raised.
  bool FReadFailed = false;
};

class TRVHotGraphicItemInfo : public TRVGraphicItemInfo {
  RV_DECLARE_CLASS(TRVHotGraphicItemInfo)
 public:
  explicit TRVHotGraphicItemInfo(TCustomRVData* ARVData);
  TRVHotGraphicItemInfo(TCustomRVData* ARVData, TGraphic* AImage, TRVVAlign AVAlign);
  bool GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const override;
  void Execute(TCustomRVData* ARVData) override;
};

// Picture sides read from a file are bounded to this many standard pixels before any bitmap is
// made of them.
constexpr Integer RVMaxPictureSidePixels = 32767;
