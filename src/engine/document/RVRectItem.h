// Items that sit in a line as a box: the simple box (tabs, list markers) and the box with a
// vertical alignment, padding, border, outer spacing and background (controls, pictures,
// bullets, hotspots, labels and the fields built on labels). The box paints its own background
// and border and describes itself in CSS for the HTML writers.
#pragma once

#include <memory>
#include <vector>

#include "RVNonTextItem.h"

class TList;

class TRVSimpleRectItemInfo : public TRVNonTextItemInfo {
  RV_DECLARE_CLASS(TRVSimpleRectItemInfo)
 public:
  using TRVNonTextItemInfo::TRVNonTextItemInfo;
};

class TRVRectItemInfo : public TRVSimpleRectItemInfo {
  RV_DECLARE_CLASS(TRVRectItemInfo)
 public:
  // Padding one unit of the document's style sheet (one unit whatever the units are).
  explicit TRVRectItemInfo(TCustomRVData* ARVData);

  // When above 0, the content may be split over pages in pieces of at least this many pixels.
  Integer FMinHeightOnPage = 0;
  TRVVAlign VAlign = rvvaBaseline;
  // A percentage of the height, or a length when VShiftAbs.
  Integer VShift = 0;
  bool VShiftAbs = false;
  TRVStyleLength Spacing = 1;
  TRVStyleLength BorderWidth = 0;
  TRVStyleLength OuterHSpacing = 0;
  TRVStyleLength OuterVSpacing = 0;
  TColor BackgroundColor = clNone;
  TColor BorderColor = clBlack;

  void Assign(TPersistent* Source) override;
  // The space added on each side of the content.
  TRVStyleLength GetBorderWidth() const override { return Spacing + BorderWidth + OuterHSpacing; }
  TRVStyleLength GetBorderHeight() const override { return Spacing + BorderWidth + OuterVSpacing; }
  TRVStyleLength GetPadding() const override { return Spacing; }
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
  // A box with a minimum height on page is printed through a draw item that splits it over pages
  // (the one layout installs in RVCreateSplitBoxDrawItemHook).
  TObject* CreatePrintingDrawItem(TCustomRVData* ARVData, TParaInfo* ParaStyle,
                                  const TRVScreenAndDevice* sad) override;
  void ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                               bool Recursive) override;
  // The header tail is the vertical alignment; an empty tail means the baseline.
  TRVAnsiString GetRVFHeaderTail(TCustomRVData* ARVData) override;
  bool ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings, bool& AssStyleNameUsed) override;
  bool SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) override;
  bool GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const override;
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;
  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
             TCustomRVData* ARVData, bool ForMetafile) override;
  // Background (or the selection), border, current-item frame and hidden mark of a W x H box at
  // X, Y (the draw item's object size).
  void PaintDef(Integer X, Integer Y, Integer W, Integer H, TCanvas* Canvas, TRVItemDrawStates State,
                TCustomRVData* ARVData, bool PaintBackground);

  // ---- CSS of the box
  TRVAnsiString GetVShiftCSS(TRVStyle* ARVStyle);
  TRVAnsiString GetVAlignCSS() const;
  virtual void GetCSS(TRVStyle* ARVStyle, bool SpacingInSize, TRVAnsiString& CSS, bool NoBackground);
  // The attributes of an HTML image of the box, with a blank before and after (a single blank
  // when there are none).
  void GetHTMLImageAttributes(TRVStyle* ARVStyle, bool NoHTMLImageSize, TRVAnsiString& Attrs,
                              TRVSaveOptions SaveOptions, bool UseCSS, bool NoBackground, bool SpacingInSize,
                              const TRVUnicodeString& Alt);

  // ---- sizes of a box around an image: the image size plus twice the border on each axis, in
  // pixels at PixelsPerInch or, with sad, in device pixels. Kinds whose size is their image's
  // answer their sizes with these.
  Integer GetBoxWidth(TRVStyle* ARVStyle, Integer PixelsPerInch);
  Integer GetBoxHeight(TRVStyle* ARVStyle, Integer PixelsPerInch);
  Integer GetBoxWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch);
  Integer GetBoxHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch);

  // ---- RTF and DocX pieces of a box with a visible border
  // Content inside the character-border group (when the border shows) and the hidden group.
  TRVAnsiString WrapRTFBorderAndHidden(TRVStyle* ARVStyle, Integer ColorIndex, const TRVAnsiString& Content,
                                       bool HiddenParent) const;
  // The w:bdr run property of the border, or empty.
  TRVAnsiString GetOOXMLBorderRunProperty(TRVStyle* ARVStyle) const;
};

// One page piece of an object split over pages (tables subclass it).
class TRVMultiDrawItemPart : public TObject {
  RV_DECLARE_CLASS(TRVMultiDrawItemPart)
 public:
  explicit TRVMultiDrawItemPart(TRVDrawLineInfo* AOwner = nullptr) : FOwner(AOwner) {}
  TRVDrawLineInfo* Owner() const { return FOwner; }
  // Device pixels of this piece.
  Integer Height = 0;
  virtual Integer GetSoftPageBreakInfo() { return -1; }
  virtual bool IsComplexSoftPageBreak(TRVDrawLineInfo* DrawItem) { return false; }
  virtual void AssignSoftPageBreaksToItem(TRVDrawLineInfo* DrawItem, TCustomRVItemInfo* Item) {}
  virtual Integer GetImageHeight() { return 0; }

 private:
  TRVDrawLineInfo* FOwner;
};

// The slice of a picture or control that one page shows (screen pixels).
class TRVImagePrintPart : public TRVMultiDrawItemPart {
  RV_DECLARE_CLASS(TRVImagePrintPart)
 public:
  using TRVMultiDrawItemPart::TRVMultiDrawItemPart;
  Integer ImgTop = 0;
  Integer ImgHeight = 0;
  Integer GetSoftPageBreakInfo() override { return ImgTop; }
  Integer GetImageHeight() override { return ImgHeight; }
};

// How a box with a minimum height on page is split over pages while printing: the parts list
// holds one part per page. Layout's paginator calls InitSplit, then for each page CanSplitFirst
// and SplitAt (Y in device pixels).
class TRVMultiImagePrintInfo : public TObject {
  RV_DECLARE_CLASS(TRVMultiImagePrintInfo)
 public:
  TRVMultiImagePrintInfo(TRVRectItemInfo* AItem, TCustomRVData* ARVData) : FItem(AItem), FRVData(ARVData) {}
  bool InitSplit(const TRVScreenAndDevice& sad, bool IgnorePageBreaks);
  bool CanSplitFirst(Integer Y, const TRVScreenAndDevice& sad, bool FirstOnPage, bool PageHasFootnotes,
                     bool FootnotesChangeHeight, bool IgnorePageBreaks);
  // Raises "Internal printing error" when there is no part.
  bool SplitAt(Integer Y, const TRVScreenAndDevice& sad, bool FirstOnPage, TList* FootnoteRVDataList,
               Integer& MaxHeight, bool FootnotesChangeHeight, bool IgnorePageBreaks);
  // The size of a split object is fixed when it is made.
  void SetSize(Integer AWidth, Integer AHeight) {}
  std::vector<std::unique_ptr<TRVImagePrintPart>> PartsList;

 private:
  // 2b in screen pixels (b: the border height of the box).
  Integer BorderTwice(const TRVScreenAndDevice& sad) const;
  TRVRectItemInfo* FItem;
  TCustomRVData* FRVData;
};

// The HTML align attribute of a box without CSS (empty with CSS and for the baseline).
TRVAnsiString RVGetHTMLAlignAttribute(TRVVAlign VAlign, bool XHTML, bool UseCSS);
// Draw items belong to layout: the draw item that splits a box over pages (nullptr until layout
// installs it; the box then gets the standard draw item).
extern TObject* (*RVCreateSplitBoxDrawItemHook)(TRVRectItemInfo* Item, TCustomRVData* RVData);
// Draw items belong to layout: the object height of a draw item (0 until layout installs it).
extern Integer (*RVDrawItemObjectHeightHook)(TRVDrawLineInfo* dli);
