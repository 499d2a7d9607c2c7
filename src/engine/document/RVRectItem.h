// Items that sit in a line as a box: the simple box (tabs, list markers) and the box with a
// vertical alignment, padding, border, outer spacing and background (controls, pictures,
// bullets, hotspots, labels and the fields built on labels). The box paints its own background
// and border and describes itself in CSS for the HTML writers.
#pragma once

#include "RVNonTextItem.h"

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
};

// The HTML align attribute of a box without CSS (empty with CSS and for the baseline).
TRVAnsiString RVGetHTMLAlignAttribute(TRVVAlign VAlign, bool XHTML, bool UseCSS);
// Draw items belong to layout: the object height of a draw item (0 until layout installs it).
extern Integer (*RVDrawItemObjectHeightHook)(TRVDrawLineInfo* dli);
