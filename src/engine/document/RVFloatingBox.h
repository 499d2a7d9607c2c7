// Floating boxes: the box of a sidenote or text box (size, frame, fill, padding, the vertical
// place of its content) and where the box stands (anchors, offsets or alignments, over or under
// the text). Every value is also a numbered extra property, so that an editing action can change
// one value with undo; the values that differ from the defaults travel as "box..." lines among the
// extra-property lines of the owning item.
#pragma once

#include "RVDocTypes.h"
#include "RVStyleValues.h"

class TStream;

// The enumerations have a fixed underlying type, so a value cast in from outside the type is
// still a value (the exporters then write their first choice).

// Where the content of a box taller than the content stands.
enum TTextLayout : Integer { tlTop, tlCenter, tlBottom };
RV_ENUM_NAMES(TTextLayout, "tlTop", "tlCenter", "tlBottom")

// A box width: a length, or a share (thousandths of a percent) of a reference width.
enum TRVBoxWidthType : Integer {
  rvbwtAbsolute, rvbwtRelPage, rvbwtRelMainTextArea, rvbwtRelLeftMargin, rvbwtRelRightMargin,
  rvbwtRelInnerMargin, rvbwtRelOuterMargin
};
RV_ENUM_NAMES(TRVBoxWidthType, "rvbwtAbsolute", "rvbwtRelPage", "rvbwtRelMainTextArea", "rvbwtRelLeftMargin",
              "rvbwtRelRightMargin", "rvbwtRelInnerMargin", "rvbwtRelOuterMargin")
// A box height; rvbhtAuto follows the content.
enum TRVBoxHeightType : Integer {
  rvbhtAbsolute, rvbhtRelPage, rvbhtRelMainTextArea, rvbhtRelTopMargin, rvbhtRelBottomMargin, rvbhtAuto
};
RV_ENUM_NAMES(TRVBoxHeightType, "rvbhtAbsolute", "rvbhtRelPage", "rvbhtRelMainTextArea", "rvbhtRelTopMargin",
              "rvbhtRelBottomMargin", "rvbhtAuto")

enum TRVHorizontalAnchor : Integer {
  rvhanCharacter, rvhanPage, rvhanMainTextArea, rvhanLeftMargin, rvhanRightMargin, rvhanInnerMargin,
  rvhanOuterMargin
};
RV_ENUM_NAMES(TRVHorizontalAnchor, "rvhanCharacter", "rvhanPage", "rvhanMainTextArea", "rvhanLeftMargin",
              "rvhanRightMargin", "rvhanInnerMargin", "rvhanOuterMargin")
enum TRVVerticalAnchor : Integer {
  rvvanLine, rvvanParagraph, rvvanPage, rvvanMainTextArea, rvvanTopMargin, rvvanBottomMargin
};
RV_ENUM_NAMES(TRVVerticalAnchor, "rvvanLine", "rvvanParagraph", "rvvanPage", "rvvanMainTextArea",
              "rvvanTopMargin", "rvvanBottomMargin")
// How a position is given: by an alignment, a length from the reference, or a share of it.
enum TRVFloatPositionKind : Integer { rvfpkAlignment, rvfpkAbsPosition, rvfpkPercentPosition };
RV_ENUM_NAMES(TRVFloatPositionKind, "rvfpkAlignment", "rvfpkAbsPosition", "rvfpkPercentPosition")
enum TRVFloatHorizontalAlignment : Integer { rvfphalLeft, rvfphalCenter, rvfphalRight };
RV_ENUM_NAMES(TRVFloatHorizontalAlignment, "rvfphalLeft", "rvfphalCenter", "rvfphalRight")
enum TRVFloatVerticalAlignment : Integer { rvfpvalTop, rvfpvalCenter, rvfpvalBottom };
RV_ENUM_NAMES(TRVFloatVerticalAlignment, "rvfpvalTop", "rvfpvalCenter", "rvfpvalBottom")
enum TRVFloatPositionInText : Integer { rvpitAboveText, rvpitBelowText };
RV_ENUM_NAMES(TRVFloatPositionInText, "rvpitAboveText", "rvpitBelowText")

using TRVFloatSize = Integer;      // a length, or thousandths of a percent
using TRVFloatPosition = Integer;  // the same for offsets

// The numbered extra properties of a box ("box" + the RVF name in the comment).
enum : Integer {
  rveipcBoxWidth = 600,          // width
  rveipcBoxHeight,               // height
  rveipcBoxWidthType,            // widthtype
  rveipcBoxHeightType,           // heighttype
  rveipcBoxBorderColor,          // bordercolor
  rveipcBoxBorderWidth,          // borderwidth
  rveipcBoxBorderIntWidth,       // borderiwidth
  rveipcBoxBorderStyle,          // borderstyle
  rveipcBoxBorderVisibleLeft,    // vb_left
  rveipcBoxBorderVisibleTop,     // vb_top
  rveipcBoxBorderVisibleRight,   // vb_right
  rveipcBoxBorderVisibleBottom,  // vb_bottom
  rveipcBoxBorderLeftOffs,       // bo_left
  rveipcBoxBorderTopOffs,        // bo_top
  rveipcBoxBorderRightOffs,      // bo_right
  rveipcBoxBorderBottomOffs,     // bo_bottom
  rveipcBoxColor,                // color
  rveipcBoxLeftPadding,          // padding_left
  rveipcBoxTopPadding,           // padding_top
  rveipcBoxRightPadding,         // padding_right
  rveipcBoxBottomPadding,        // padding_bottom
  rveipcBoxVAlign,               // contentvalign
  rveipcBoxOpacity,              // opacity
  rveipcBoxLastProperty = rveipcBoxOpacity
};
enum : Integer {
  rveipcBoxHAnchor = 500,  // hanchor
  rveipcBoxHPosKind,       // hposkind
  rveipcBoxHOffset,        // hoffs
  rveipcBoxHAlign,         // halign
  rveipcBoxVAnchor,        // vanchor
  rveipcBoxVPosKind,       // vposkind
  rveipcBoxVOffset,        // voffs
  rveipcBoxVAlignment,     // valign
  rveipcBoxRelativeToCell, // reltocell
  rveipcBoxPositionInText, // posintext
  rveipcBoxLastPosition = rveipcBoxPositionInText
};

// ---------------------------------------------------------------------------------------------
// The three value objects with the box's own defaults.

// Padding and frame offsets of a box: 10 at the sides, 5 above and below.
class TRVBoxPaddingRect : public TRVRect {
  RV_DECLARE_CLASS(TRVBoxPaddingRect)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVBoxPaddingRect(TPersistent* AOwner = nullptr);
  static TRVBoxPaddingRect* CreateOwned(TPersistent* AOwner) { return new TRVBoxPaddingRect(AOwner); }
};

// A single-line frame whose offsets start as the box padding; offsets are never negative.
class TRVBoxBorder : public TRVBorder {
  RV_DECLARE_CLASS(TRVBoxBorder)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVBoxBorder(TPersistent* AOwner = nullptr);
  bool AllowNegativeOffsets() const override { return false; }

 protected:
  TRVRect* CreateBorderOffsets() override { return TRVBoxPaddingRect::CreateOwned(this); }
};

// A fill in the window colour whose offsets are the box padding.
class TRVBoxBackgroundRect : public TRVBackgroundRect {
  RV_DECLARE_CLASS(TRVBoxBackgroundRect)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVBoxBackgroundRect(TPersistent* AOwner = nullptr);
  bool AllowNegativeOffsets() const override { return false; }

 protected:
  TRVRect* CreateBorderOffsets() override { return TRVBoxPaddingRect::CreateOwned(this); }
};

// ---------------------------------------------------------------------------------------------
// The box: size, frame, fill and padding, vertical place of the content.

class TRVBoxProperties : public TPersistent {
  RV_DECLARE_CLASS(TRVBoxProperties)
  RV_DECLARE_PUBLISHED
 public:
  TRVBoxProperties();
  ~TRVBoxProperties() override;
  // From another box: frame, fill, both sizes, both size types and VAlign; any other source
  // raises the conversion error.
  void Assign(TPersistent* Source) override;

  // Ids 600 .. 622; false for any other id. Booleans are set from any non-zero value; an
  // enumerated value outside its type is refused (false, the old value kept).
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value);
  bool GetExtraIntPropertyReformat(Integer Prop, TRVReformatType& ReformatType) const;
  // "box" + the name of a property: sets it from the decimal Value (text that is no number
  // leaves it as it is) and answers true; false for other names.
  bool SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value);
  // The values that differ from the defaults, and their RVF lines in a fixed order.
  Integer GetChangedPropertyCount() const;
  void SaveRVFExtraProperties(TStream& Stream) const;

  // Total padding on each side in device pixels (with PSaD) or pixels at PixelsPerInch: the
  // larger of the fill offset and the frame offset plus the frame's width; negative offsets
  // count as 0.
  Integer GetTotalLeftPaddingSaD(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                                 Integer PixelsPerInch) const;
  Integer GetTotalRightPaddingSaD(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                                  Integer PixelsPerInch) const;
  Integer GetTotalTopPaddingSaD(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                                Integer PixelsPerInch) const;
  Integer GetTotalBottomPaddingSaD(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                                   Integer PixelsPerInch) const;
  Integer GetTotalLeftPadding(const TRVStyleUnitsConverter* RVStyle, Integer PixelsPerInch) const {
    return GetTotalLeftPaddingSaD(RVStyle, nullptr, PixelsPerInch);
  }
  Integer GetTotalRightPadding(const TRVStyleUnitsConverter* RVStyle, Integer PixelsPerInch) const {
    return GetTotalRightPaddingSaD(RVStyle, nullptr, PixelsPerInch);
  }
  Integer GetTotalTopPadding(const TRVStyleUnitsConverter* RVStyle, Integer PixelsPerInch) const {
    return GetTotalTopPaddingSaD(RVStyle, nullptr, PixelsPerInch);
  }
  Integer GetTotalBottomPadding(const TRVStyleUnitsConverter* RVStyle, Integer PixelsPerInch) const {
    return GetTotalBottomPaddingSaD(RVStyle, nullptr, PixelsPerInch);
  }
  Integer GetMinWidth(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                      Integer PixelsPerInch) const;
  Integer GetMinHeight(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                       Integer PixelsPerInch) const;
  // ExternalRect shrunk by the four total paddings.
  TRect GetInternalRect(const TRect& ExternalRect, const TRVStyleUnitsConverter* RVStyle,
                        Integer PixelsPerInch) const;
  // Lengths only: a relative width or height stays a share.
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits);

  TRVBoxBorder* Border() const { return FBorder.get(); }
  void SetBorder(TRVBoxBorder* v) { FBorder->Assign(v); }
  TRVBoxBackgroundRect* Background() const { return FBackground.get(); }
  void SetBackground(TRVBoxBackgroundRect* v) { FBackground->Assign(v); }
  TRVFloatSize Width() const { return FWidth; }
  void SetWidth(TRVFloatSize v) { FWidth = v; }
  TRVFloatSize Height() const { return FHeight; }
  void SetHeight(TRVFloatSize v) { FHeight = v; }
  TRVBoxWidthType WidthType() const { return FWidthType; }
  void SetWidthType(TRVBoxWidthType v) { FWidthType = v; }
  TRVBoxHeightType HeightType() const { return FHeightType; }
  void SetHeightType(TRVBoxHeightType v) { FHeightType = v; }
  TTextLayout VAlign() const { return FVAlign; }
  void SetVAlign(TTextLayout v) { FVAlign = v; }

 private:
  Integer TotalPadding(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                       Integer PixelsPerInch, Integer Side) const;
  std::unique_ptr<TRVBoxBorder> FBorder;
  std::unique_ptr<TRVBoxBackgroundRect> FBackground;
  TRVFloatSize FWidth = 100;
  TRVFloatSize FHeight = 100;
  TRVBoxWidthType FWidthType = rvbwtAbsolute;
  TRVBoxHeightType FHeightType = rvbhtAuto;
  TTextLayout FVAlign = tlTop;
};

// ---------------------------------------------------------------------------------------------
// Where the box stands.

class TRVBoxPosition : public TPersistent {
  RV_DECLARE_CLASS(TRVBoxPosition)
  RV_DECLARE_PUBLISHED
 public:
  TRVBoxPosition() = default;
  // From another position: all ten values; any other source raises the conversion error.
  void Assign(TPersistent* Source) override;
  // Absolute offsets only: a share stays a share.
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits);

  // Ids 500 .. 509, as for the box properties.
  bool GetExtraIntPropertyEx(Integer Prop, Integer& Value) const;
  bool SetExtraIntPropertyEx(Integer Prop, Integer Value);
  bool GetExtraIntPropertyReformat(Integer Prop, TRVReformatType& ReformatType) const;
  bool SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value);
  Integer GetChangedPropertyCount() const;
  void SaveRVFExtraProperties(TStream& Stream) const;

  TRVHorizontalAnchor HorizontalAnchor() const { return FHorizontalAnchor; }
  void SetHorizontalAnchor(TRVHorizontalAnchor v) { FHorizontalAnchor = v; }
  TRVVerticalAnchor VerticalAnchor() const { return FVerticalAnchor; }
  void SetVerticalAnchor(TRVVerticalAnchor v) { FVerticalAnchor = v; }
  TRVFloatPositionKind HorizontalPositionKind() const { return FHorizontalPositionKind; }
  void SetHorizontalPositionKind(TRVFloatPositionKind v) { FHorizontalPositionKind = v; }
  TRVFloatPositionKind VerticalPositionKind() const { return FVerticalPositionKind; }
  void SetVerticalPositionKind(TRVFloatPositionKind v) { FVerticalPositionKind = v; }
  TRVFloatPosition HorizontalOffset() const { return FHorizontalOffset; }
  void SetHorizontalOffset(TRVFloatPosition v) { FHorizontalOffset = v; }
  TRVFloatPosition VerticalOffset() const { return FVerticalOffset; }
  void SetVerticalOffset(TRVFloatPosition v) { FVerticalOffset = v; }
  TRVFloatHorizontalAlignment HorizontalAlignment() const { return FHorizontalAlignment; }
  void SetHorizontalAlignment(TRVFloatHorizontalAlignment v) { FHorizontalAlignment = v; }
  TRVFloatVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(TRVFloatVerticalAlignment v) { FVerticalAlignment = v; }
  TRVFloatPositionInText PositionInText() const { return FPositionInText; }
  void SetPositionInText(TRVFloatPositionInText v) { FPositionInText = v; }
  bool RelativeToCell() const { return FRelativeToCell; }
  void SetRelativeToCell(bool v) { FRelativeToCell = v; }

 private:
  TRVHorizontalAnchor FHorizontalAnchor = rvhanCharacter;
  TRVVerticalAnchor FVerticalAnchor = rvvanLine;
  TRVFloatPositionKind FHorizontalPositionKind = rvfpkAbsPosition;
  TRVFloatPositionKind FVerticalPositionKind = rvfpkAbsPosition;
  TRVFloatPosition FHorizontalOffset = 0;
  TRVFloatPosition FVerticalOffset = 0;
  TRVFloatHorizontalAlignment FHorizontalAlignment = rvfphalLeft;
  TRVFloatVerticalAlignment FVerticalAlignment = rvfpvalTop;
  TRVFloatPositionInText FPositionInText = rvpitAboveText;
  bool FRelativeToCell = true;
};
