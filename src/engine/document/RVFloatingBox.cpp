/*
 * Holds the settings of a floating box: its size, border, background and content alignment in one
 * class, its anchors, offsets and alignment in another. Both expose their values as integers by
 * id, and two tables tie each id to a name and a default. Loading goes from name to id to setter;
 * counting and saving go through the getter and leave out values equal to the default. The size
 * class also turns border and padding into device pixels, from which the smallest box size and the
 * content rectangle follow. A change of style units must be passed to both classes.
 */
#include "RVFloatingBox.h"

#include <algorithm>

#include "RVItem.h"
#include "SysUtils.h"

namespace {

// One numbered value: its id, RVF name (after "box") and the default that is not written. The
// tables are in the order of the RVF lines.
struct TBoxPropDesc {
  // Must not be 0, since FindBoxName returns 0 for a name it does not find.
  Integer Id;
  const char* Name;
  // Has to equal the value a newly created object holds. A value equal to it is not saved, so
  // after loading the object keeps whatever its constructor set.
  Integer Default;
};

// The offsets and paddings of 10 and 5 repeat what the TRVBoxPaddingRect constructor sets, and the
// colour and style defaults repeat those of the border and background classes. A default changed
// in one place has to be changed in the others too. Renaming an entry makes values saved under the
// old name unreadable.
constexpr TBoxPropDesc GBoxProps[] = {
    {rveipcBoxWidth, "width", 100},
    {rveipcBoxHeight, "height", 100},
    {rveipcBoxVAlign, "contentvalign", tlTop},
    {rveipcBoxWidthType, "widthtype", rvbwtAbsolute},
    {rveipcBoxHeightType, "heighttype", rvbhtAuto},
    {rveipcBoxBorderColor, "bordercolor", Integer(clWindowText)},
    {rveipcBoxBorderWidth, "borderwidth", 1},
    {rveipcBoxBorderIntWidth, "borderiwidth", 1},
    {rveipcBoxBorderStyle, "borderstyle", rvbSingle},
    {rveipcBoxBorderVisibleLeft, "vb_left", 1},
    {rveipcBoxBorderVisibleTop, "vb_top", 1},
    {rveipcBoxBorderVisibleRight, "vb_right", 1},
    {rveipcBoxBorderVisibleBottom, "vb_bottom", 1},
    {rveipcBoxBorderLeftOffs, "bo_left", 10},
    {rveipcBoxBorderTopOffs, "bo_top", 5},
    {rveipcBoxBorderRightOffs, "bo_right", 10},
    {rveipcBoxBorderBottomOffs, "bo_bottom", 5},
    {rveipcBoxColor, "color", Integer(clWindow)},
    {rveipcBoxOpacity, "opacity", 100000},
    {rveipcBoxLeftPadding, "padding_left", 10},
    {rveipcBoxTopPadding, "padding_top", 5},
    {rveipcBoxRightPadding, "padding_right", 10},
    {rveipcBoxBottomPadding, "padding_bottom", 5},
};

// No name here occurs in the first table, so the order in which the two are tried does not matter.
// The content alignment is called "contentvalign" there because "valign" here means the alignment
// of the box itself.
constexpr TBoxPropDesc GBoxPosProps[] = {
    {rveipcBoxHAnchor, "hanchor", rvhanCharacter},
    {rveipcBoxHPosKind, "hposkind", rvfpkAbsPosition},
    {rveipcBoxHAlign, "halign", rvfphalLeft},
    {rveipcBoxHOffset, "hoffs", 0},
    {rveipcBoxVAnchor, "vanchor", rvvanLine},
    {rveipcBoxVPosKind, "vposkind", rvfpkAbsPosition},
    {rveipcBoxVAlignment, "valign", rvfpvalTop},
    {rveipcBoxVOffset, "voffs", 0},
    {rveipcBoxPositionInText, "posintext", rvpitAboveText},
    {rveipcBoxRelativeToCell, "reltocell", 1},
};

// The id of "box" + a name of the table (exact, case-sensitive; the lowest id first), or 0.
template <size_t N>
Integer FindBoxName(const TBoxPropDesc (&Table)[N], const TRVAnsiString& PropName) {
  // A name shorter than three characters fails this test, so the comparison from position 3 below
  // starts within the string. The bare name "box" passes but matches no entry, as none has an
  // empty name.
  if (PropName.compare(0, 3, "box") != 0) return 0;
  Integer found = 0;
  // The whole rest of the name is compared: "boxbordercolor" finds "bordercolor" and not "color".
  // The loop runs to the end so that the lowest id wins if a name is listed twice.
  for (const TBoxPropDesc& d : Table)
    if (PropName.compare(3, TRVAnsiString::npos, d.Name) == 0 && (found == 0 || d.Id < found)) found = d.Id;
  return found;
}

// Uses the same test as SaveChanged, so the count agrees with the number of properties written.
// The two conditions must stay identical.
template <size_t N, typename TOwner>
Integer CountChanged(const TBoxPropDesc (&Table)[N], const TOwner& Owner) {
  Integer n = 0;
  for (const TBoxPropDesc& d : Table) {
    Integer v = 0;
    // An id the owner does not know is skipped rather than compared as 0.
    if (Owner.GetExtraIntPropertyEx(d.Id, v) && v != d.Default) ++n;
  }
  return n;
}

// Writes in table order. A box 250 wide gives a property "boxwidth" with the value 250, while one
// 100 wide writes nothing for its width.
template <size_t N, typename TOwner>
void SaveChanged(const TBoxPropDesc (&Table)[N], const TOwner& Owner, TStream& Stream) {
  for (const TBoxPropDesc& d : Table) {
    Integer v = 0;
    if (Owner.GetExtraIntPropertyEx(d.Id, v) && v != d.Default)
      RVWriteRVFExtraNamedIntProperty(Stream, TRVAnsiString("box") + d.Name, v);
  }
}

// "box" + a name of the table: the value set by id when Value is a number; false for other names.
template <size_t N, typename TOwner>
bool SetByName(const TBoxPropDesc (&Table)[N], TOwner& Owner, const TRVAnsiString& PropName,
               const TRVUnicodeString& Value) {
  Integer id = FindBoxName(Table, PropName);
  if (id == 0) return false;
  Integer v = 0;
  // The result says only that the name belongs to the table. "boxwidth" with the text "abc", or an
  // enumerated value out of range, leaves the old setting and still returns true, so the caller
  // does not look for the name elsewhere.
  if (TryStrToInt(Value, v)) Owner.SetExtraIntPropertyEx(id, v);
  return true;
}

// Sets an enumerated field when Value is one of the type's Count values; refuses it otherwise.
template <typename TEnum>
bool SetEnum(TEnum& Field, Integer Value, Integer Count) {
  // Callers pass the last enumerator plus one as Count, which works only while the enumeration
  // starts at 0 and has no gaps. An enumerator added at the end needs the callers' limits changed
  // as well.
  if (Value < 0 || Value >= Count) return false;
  Field = static_cast<TEnum>(Value);
  return true;
}

// Pixel sums held within 32 bits (offsets from a damaged file must not wrap).
Integer Sat32(Int64 v) { return static_cast<Integer>(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// =============================================================================================
// The value objects

RV_IMPLEMENT_CLASS(TRVBoxPaddingRect, TRVRect)
RV_PUBLISHED(TRVBoxPaddingRect,
             Prop("Left", &TRVBoxPaddingRect::Left, &TRVBoxPaddingRect::SetLeft).Default(10),
             Prop("Right", &TRVBoxPaddingRect::Right, &TRVBoxPaddingRect::SetRight).Default(10),
             Prop("Top", &TRVBoxPaddingRect::Top, &TRVBoxPaddingRect::SetTop).Default(5),
             Prop("Bottom", &TRVBoxPaddingRect::Bottom, &TRVBoxPaddingRect::SetBottom).Default(5))

TRVBoxPaddingRect::TRVBoxPaddingRect(TPersistent* AOwner) : TRVRect(AOwner) {
  // The sides get twice the space of the top and bottom. The border offsets and the background
  // padding both use this class, so a change here moves both.
  SetLeft(10);
  SetRight(10);
  SetTop(5);
  SetBottom(5);
}

RV_IMPLEMENT_CLASS(TRVBoxBorder, TRVBorder)
RV_PUBLISHED(TRVBoxBorder, Prop("Style", &TRVBoxBorder::Style, &TRVBoxBorder::SetStyle).Default(rvbSingle))

TRVBoxBorder::TRVBoxBorder(TPersistent* AOwner) : TRVBorder(AOwner, TRVBoxPaddingRect::CreateOwned(this)) {
  // The border's offsets are a TRVBoxPaddingRect, so a new box keeps its border 10 from the
  // content at the sides and 5 above and below.
  SetStyle(rvbSingle);
}

RV_IMPLEMENT_CLASS(TRVBoxBackgroundRect, TRVBackgroundRect)
RV_PUBLISHED(TRVBoxBackgroundRect,
             Prop("Color", &TRVBoxBackgroundRect::Color, &TRVBoxBackgroundRect::SetColor)
                 .Default(clWindow)
                 .Idents(&ColorToIdent, &IdentToColor))

TRVBoxBackgroundRect::TRVBoxBackgroundRect(TPersistent* AOwner)
    : TRVBackgroundRect(AOwner, TRVBoxPaddingRect::CreateOwned(this)) {
  // Matches the default in the property table, so an untouched background colour is not saved.
  SetColor(clWindow);
}

// =============================================================================================
// TRVBoxProperties

RV_IMPLEMENT_CLASS(TRVBoxProperties, TPersistent)
RV_PUBLISHED(TRVBoxProperties,
             Prop("Border", &TRVBoxProperties::Border, &TRVBoxProperties::SetBorder),
             Prop("Background", &TRVBoxProperties::Background, &TRVBoxProperties::SetBackground),
             Prop("Width", &TRVBoxProperties::Width, &TRVBoxProperties::SetWidth).Default(100),
             Prop("Height", &TRVBoxProperties::Height, &TRVBoxProperties::SetHeight).Default(100),
             Prop("WidthType", &TRVBoxProperties::WidthType, &TRVBoxProperties::SetWidthType)
                 .Default(rvbwtAbsolute),
             Prop("HeightType", &TRVBoxProperties::HeightType, &TRVBoxProperties::SetHeightType)
                 .Default(rvbhtAuto),
             Prop("VAlign", &TRVBoxProperties::VAlign, &TRVBoxProperties::SetVAlign).Default(tlTop))

TRVBoxProperties::TRVBoxProperties()
    : FBorder(std::make_unique<TRVBoxBorder>(this)), FBackground(std::make_unique<TRVBoxBackgroundRect>(this)) {}

TRVBoxProperties::~TRVBoxProperties() = default;

// Border and background are copied by value into the objects this instance already owns, so the
// two boxes share nothing afterwards and pointers to this box's border stay valid. A source of
// another class is left to the base class.
void TRVBoxProperties::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVBoxProperties*>(Source)) {
    FBorder->Assign(src->FBorder.get());
    FBackground->Assign(src->FBackground.get());
    FWidth = src->FWidth;
    FHeight = src->FHeight;
    FWidthType = src->FWidthType;
    FHeightType = src->FHeightType;
    FVAlign = src->FVAlign;
    return;
  }
  TPersistent::Assign(Source);
}

// Gives each setting as a plain integer: enumerations by their ordinal, colours by their numeric
// value, visible sides as 0 or 1. For an unknown id it returns false and leaves Value untouched,
// so a caller can ask another object. An id added here also needs a case in the setter and an
// entry in GBoxProps to be saved and loaded.
bool TRVBoxProperties::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  const TRVRect* bo = FBorder->BorderOffsets();
  const TRVRect* pad = FBackground->BorderOffsets();
  const TRVBooleanRect* vb = FBorder->VisibleBorders();
  switch (Prop) {
    case rveipcBoxWidth: Value = FWidth; break;
    case rveipcBoxHeight: Value = FHeight; break;
    case rveipcBoxWidthType: Value = FWidthType; break;
    case rveipcBoxHeightType: Value = FHeightType; break;
    case rveipcBoxBorderColor: Value = Integer(FBorder->Color()); break;
    case rveipcBoxBorderWidth: Value = FBorder->Width(); break;
    case rveipcBoxBorderIntWidth: Value = FBorder->InternalWidth(); break;
    case rveipcBoxBorderStyle: Value = FBorder->Style(); break;
    case rveipcBoxBorderVisibleLeft: Value = vb->Left(); break;
    case rveipcBoxBorderVisibleTop: Value = vb->Top(); break;
    case rveipcBoxBorderVisibleRight: Value = vb->Right(); break;
    case rveipcBoxBorderVisibleBottom: Value = vb->Bottom(); break;
    case rveipcBoxBorderLeftOffs: Value = bo->Left(); break;
    case rveipcBoxBorderTopOffs: Value = bo->Top(); break;
    case rveipcBoxBorderRightOffs: Value = bo->Right(); break;
    case rveipcBoxBorderBottomOffs: Value = bo->Bottom(); break;
    case rveipcBoxColor: Value = Integer(FBackground->Color()); break;
    case rveipcBoxLeftPadding: Value = pad->Left(); break;
    case rveipcBoxTopPadding: Value = pad->Top(); break;
    case rveipcBoxRightPadding: Value = pad->Right(); break;
    case rveipcBoxBottomPadding: Value = pad->Bottom(); break;
    case rveipcBoxVAlign: Value = FVAlign; break;
    case rveipcBoxOpacity: Value = FBackground->Opacity(); break;
    default: return false;
  }
  return true;
}

// The counterpart of the getter, used both by id and, through SetByName, when loading. Enumerated
// values out of range are refused with false and change nothing; plain numbers are passed on
// without a range check here.
bool TRVBoxProperties::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  TRVRect* bo = FBorder->BorderOffsets();
  TRVRect* pad = FBackground->BorderOffsets();
  TRVBooleanRect* vb = FBorder->VisibleBorders();
  switch (Prop) {
    case rveipcBoxWidth: FWidth = Value; break;
    case rveipcBoxHeight: FHeight = Value; break;
    case rveipcBoxWidthType: return SetEnum(FWidthType, Value, rvbwtRelOuterMargin + 1);
    case rveipcBoxHeightType: return SetEnum(FHeightType, Value, rvbhtAuto + 1);
    case rveipcBoxBorderColor: FBorder->SetColor(TColor(Value)); break;
    case rveipcBoxBorderWidth: FBorder->SetWidth(Value); break;
    case rveipcBoxBorderIntWidth: FBorder->SetInternalWidth(Value); break;
    case rveipcBoxBorderStyle: {
      // The style lies behind a setter, so SetEnum works on a local copy and the border is touched
      // only after the value has been accepted.
      TRVBorderStyle s = FBorder->Style();
      if (!SetEnum(s, Value, rvbThickOutside + 1)) return false;
      FBorder->SetStyle(s);
      break;
    }
    // Any non-zero number means visible and reads back as 1. A loaded value of 5 therefore equals
    // the default and is not written again.
    case rveipcBoxBorderVisibleLeft: vb->SetLeft(Value != 0); break;
    case rveipcBoxBorderVisibleTop: vb->SetTop(Value != 0); break;
    case rveipcBoxBorderVisibleRight: vb->SetRight(Value != 0); break;
    case rveipcBoxBorderVisibleBottom: vb->SetBottom(Value != 0); break;
    case rveipcBoxBorderLeftOffs: bo->SetLeft(Value); break;
    case rveipcBoxBorderTopOffs: bo->SetTop(Value); break;
    case rveipcBoxBorderRightOffs: bo->SetRight(Value); break;
    case rveipcBoxBorderBottomOffs: bo->SetBottom(Value); break;
    case rveipcBoxColor: FBackground->SetColor(TColor(Value)); break;
    case rveipcBoxLeftPadding: pad->SetLeft(Value); break;
    case rveipcBoxTopPadding: pad->SetTop(Value); break;
    case rveipcBoxRightPadding: pad->SetRight(Value); break;
    case rveipcBoxBottomPadding: pad->SetBottom(Value); break;
    case rveipcBoxVAlign: return SetEnum(FVAlign, Value, tlBottom + 1);
    case rveipcBoxOpacity: FBackground->SetOpacity(Value); break;
    default: return false;
  }
  return true;
}

// Tells how much work a change needs. The range test assumes that the ids of this class lie
// between rveipcBoxWidth and rveipcBoxLastProperty; outside it the result is false and
// ReformatType is not set.
bool TRVBoxProperties::GetExtraIntPropertyReformat(Integer Prop, TRVReformatType& ReformatType) const {
  if (Prop < rveipcBoxWidth || Prop > rveipcBoxLastProperty) return false;
  switch (Prop) {
    // These settings do not enter TotalPadding, so the content keeps its place and a repaint is
    // enough. That covers the visible sides too: hiding one leaves its space reserved.
    case rveipcBoxBorderColor:
    case rveipcBoxBorderVisibleLeft:
    case rveipcBoxBorderVisibleTop:
    case rveipcBoxBorderVisibleRight:
    case rveipcBoxBorderVisibleBottom:
    case rveipcBoxColor:
    case rveipcBoxOpacity: ReformatType = rvrfSRVRepaint; break;
    // Sizes, paddings, offsets and border widths move the content or change the box, so anything
    // not listed above gets a full reformat. A new id falls here too, which costs time but cannot
    // leave an outdated layout.
    default: ReformatType = rvrfSRVReformat;
  }
  return true;
}

// False means that the name is not in this class's table, and the caller may then offer it to the
// position object.
bool TRVBoxProperties::SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) {
  return SetByName(GBoxProps, *this, PropName, Value);
}

// Has to be taken from the same state that SaveRVFExtraProperties writes: a setting changed
// between the two calls would make the count disagree with the lines.
Integer TRVBoxProperties::GetChangedPropertyCount() const { return CountChanged(GBoxProps, *this); }

void TRVBoxProperties::SaveRVFExtraProperties(TStream& Stream) const { SaveChanged(GBoxProps, *this, Stream); }

// Side: 0 left, 1 top, 2 right, 3 bottom.
Integer TRVBoxProperties::TotalPadding(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                                       Integer PixelsPerInch, Integer Side) const {
  // Horizontal and vertical lengths are converted separately, because a device can have different
  // resolutions along its two axes.
  const bool horz = Side == 0 || Side == 2;
  auto px = [&](TRVStyleLength v) {
    return horz ? RVStyle->GetAsDevicePixelsX(v, PSaD, PixelsPerInch, 1)
                : RVStyle->GetAsDevicePixelsY(v, PSaD, PixelsPerInch, 1);
  };
  auto side = [Side](const TRVRect* r) {
    switch (Side) {
      case 0: return r->Left();
      case 1: return r->Top();
      case 2: return r->Right();
      default: return r->Bottom();
    }
  };
  // Negative lengths count as zero, so neither a padding nor an offset can push the content
  // outside the box.
  const Integer padding = px(RVZeroIfNegative(side(FBackground->BorderOffsets())));
  // The space the border needs is its offset plus its whole thickness, with the inner gaps and
  // lines of compound styles counted by GetTotalWidth. The first term is widened to 64 bits so
  // that the addition cannot overflow.
  const Int64 frame = Int64(px(RVZeroIfNegative(side(FBorder->BorderOffsets())))) + px(FBorder->GetTotalWidth());
  // Padding and border space overlap rather than add up, so the larger one decides. With a padding
  // of 10 pixels, an offset of 10 and a border 1 thick the result is max(10, 11) = 11; with a
  // padding of 20 it is 20.
  return Sat32(std::max<Int64>(padding, frame));
}

Integer TRVBoxProperties::GetTotalLeftPaddingSaD(const TRVStyleUnitsConverter* RVStyle,
                                                 const TRVScreenAndDevice* PSaD, Integer PixelsPerInch) const {
  return TotalPadding(RVStyle, PSaD, PixelsPerInch, 0);
}
Integer TRVBoxProperties::GetTotalTopPaddingSaD(const TRVStyleUnitsConverter* RVStyle,
                                                const TRVScreenAndDevice* PSaD, Integer PixelsPerInch) const {
  return TotalPadding(RVStyle, PSaD, PixelsPerInch, 1);
}
Integer TRVBoxProperties::GetTotalRightPaddingSaD(const TRVStyleUnitsConverter* RVStyle,
                                                  const TRVScreenAndDevice* PSaD, Integer PixelsPerInch) const {
  return TotalPadding(RVStyle, PSaD, PixelsPerInch, 2);
}
Integer TRVBoxProperties::GetTotalBottomPaddingSaD(const TRVStyleUnitsConverter* RVStyle,
                                                   const TRVScreenAndDevice* PSaD, Integer PixelsPerInch) const {
  return TotalPadding(RVStyle, PSaD, PixelsPerInch, 3);
}

// The width at which nothing is left for the content: 11 pixels on the left and 11 on the right
// give 22.
Integer TRVBoxProperties::GetMinWidth(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                                      Integer PixelsPerInch) const {
  return Sat32(Int64(GetTotalLeftPaddingSaD(RVStyle, PSaD, PixelsPerInch)) +
               GetTotalRightPaddingSaD(RVStyle, PSaD, PixelsPerInch));
}

// As for the width, but from the vertical paddings: 6 pixels above and 6 below give 12.
Integer TRVBoxProperties::GetMinHeight(const TRVStyleUnitsConverter* RVStyle, const TRVScreenAndDevice* PSaD,
                                       Integer PixelsPerInch) const {
  return Sat32(Int64(GetTotalTopPaddingSaD(RVStyle, PSaD, PixelsPerInch)) +
               GetTotalBottomPaddingSaD(RVStyle, PSaD, PixelsPerInch));
}

// Moves each edge inwards by its own padding. A rectangle from 0 to 100 with 11 on both sides
// becomes 11 to 89. The result is not clamped: from 0 to 15 it would run from 11 to 4, so the
// caller needs a rectangle at least as large as the minimum width and height.
TRect TRVBoxProperties::GetInternalRect(const TRect& ExternalRect, const TRVStyleUnitsConverter* RVStyle,
                                        Integer PixelsPerInch) const {
  return TRect(Sat32(Int64(ExternalRect.Left) + GetTotalLeftPadding(RVStyle, PixelsPerInch)),
               Sat32(Int64(ExternalRect.Top) + GetTotalTopPadding(RVStyle, PixelsPerInch)),
               Sat32(Int64(ExternalRect.Right) - GetTotalRightPadding(RVStyle, PixelsPerInch)),
               Sat32(Int64(ExternalRect.Bottom) - GetTotalBottomPadding(RVStyle, PixelsPerInch)));
}

// Rescales the stored lengths in place, so it must run exactly once for each change of units; a
// second call would scale them again.
void TRVBoxProperties::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                               TRVStyleUnits NewUnits) {
  // Only an absolute size is a length in style units. A relative width of 50 must stay 50, and a
  // height kept while the type is automatic is left alone too.
  if (FWidthType == rvbwtAbsolute) FWidth = ARVStyle->GetAsDifferentUnitsEx(FWidth, OldUnits, NewUnits);
  if (FHeightType == rvbhtAbsolute) FHeight = ARVStyle->GetAsDifferentUnitsEx(FHeight, OldUnits, NewUnits);
  FBorder->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
  // Of the background only the padding is converted, since its colour and opacity are not lengths.
  FBackground->BorderOffsets()->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
}

// =============================================================================================
// TRVBoxPosition

RV_IMPLEMENT_CLASS(TRVBoxPosition, TPersistent)
RV_PUBLISHED(TRVBoxPosition,
             Prop("HorizontalAnchor", &TRVBoxPosition::HorizontalAnchor, &TRVBoxPosition::SetHorizontalAnchor)
                 .Default(rvhanCharacter),
             Prop("VerticalAnchor", &TRVBoxPosition::VerticalAnchor, &TRVBoxPosition::SetVerticalAnchor)
                 .Default(rvvanLine),
             Prop("HorizontalPositionKind", &TRVBoxPosition::HorizontalPositionKind,
                  &TRVBoxPosition::SetHorizontalPositionKind)
                 .Default(rvfpkAbsPosition),
             Prop("VerticalPositionKind", &TRVBoxPosition::VerticalPositionKind,
                  &TRVBoxPosition::SetVerticalPositionKind)
                 .Default(rvfpkAbsPosition),
             Prop("HorizontalOffset", &TRVBoxPosition::HorizontalOffset, &TRVBoxPosition::SetHorizontalOffset)
                 .Default(0),
             Prop("VerticalOffset", &TRVBoxPosition::VerticalOffset, &TRVBoxPosition::SetVerticalOffset).Default(0),
             Prop("HorizontalAlignment", &TRVBoxPosition::HorizontalAlignment,
                  &TRVBoxPosition::SetHorizontalAlignment)
                 .Default(rvfphalLeft),
             Prop("VerticalAlignment", &TRVBoxPosition::VerticalAlignment, &TRVBoxPosition::SetVerticalAlignment)
                 .Default(rvfpvalTop),
             Prop("PositionInText", &TRVBoxPosition::PositionInText, &TRVBoxPosition::SetPositionInText)
                 .Default(rvpitAboveText),
             Prop("RelativeToCell", &TRVBoxPosition::RelativeToCell, &TRVBoxPosition::SetRelativeToCell)
                 .Default(true))

void TRVBoxPosition::Assign(TPersistent* Source) {
  // All settings are plain values, so copying the fields is enough. A field added to the class has
  // to be added here as well, or copies would silently keep their old value for it.
  if (auto* src = dynamic_cast<TRVBoxPosition*>(Source)) {
    FHorizontalAnchor = src->FHorizontalAnchor;
    FVerticalAnchor = src->FVerticalAnchor;
    FHorizontalPositionKind = src->FHorizontalPositionKind;
    FVerticalPositionKind = src->FVerticalPositionKind;
    FHorizontalOffset = src->FHorizontalOffset;
    FVerticalOffset = src->FVerticalOffset;
    FHorizontalAlignment = src->FHorizontalAlignment;
    FVerticalAlignment = src->FVerticalAlignment;
    FPositionInText = src->FPositionInText;
    FRelativeToCell = src->FRelativeToCell;
    return;
  }
  TPersistent::Assign(Source);
}

void TRVBoxPosition::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                             TRVStyleUnits NewUnits) {
  // An offset is a length only while the position is absolute. With a percent position the number
  // stays as it is: 25 percent is the same in any unit. Each axis is tested by its own kind, as
  // one can be absolute and the other not.
  if (FVerticalPositionKind == rvfpkAbsPosition)
    FVerticalOffset = ARVStyle->GetAsDifferentUnitsEx(FVerticalOffset, OldUnits, NewUnits);
  if (FHorizontalPositionKind == rvfpkAbsPosition)
    FHorizontalOffset = ARVStyle->GetAsDifferentUnitsEx(FHorizontalOffset, OldUnits, NewUnits);
}

// Works like the getter of the box properties, with ids that do not overlap in meaning:
// rveipcBoxVAlignment places the box, while rveipcBoxVAlign there places its content.
bool TRVBoxPosition::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  switch (Prop) {
    case rveipcBoxHAnchor: Value = FHorizontalAnchor; break;
    case rveipcBoxHPosKind: Value = FHorizontalPositionKind; break;
    case rveipcBoxHOffset: Value = FHorizontalOffset; break;
    case rveipcBoxHAlign: Value = FHorizontalAlignment; break;
    case rveipcBoxVAnchor: Value = FVerticalAnchor; break;
    case rveipcBoxVPosKind: Value = FVerticalPositionKind; break;
    case rveipcBoxVOffset: Value = FVerticalOffset; break;
    case rveipcBoxVAlignment: Value = FVerticalAlignment; break;
    case rveipcBoxRelativeToCell: Value = FRelativeToCell; break;
    case rveipcBoxPositionInText: Value = FPositionInText; break;
    default: return false;
  }
  return true;
}

// An enumerated value out of range returns false and keeps the previous setting, so a damaged file
// cannot store an anchor or kind that the layout does not know. Offsets accept any integer,
// negative ones included.
bool TRVBoxPosition::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  switch (Prop) {
    case rveipcBoxHAnchor: return SetEnum(FHorizontalAnchor, Value, rvhanOuterMargin + 1);
    // Both axes share one enumeration of position kinds, so a kind added after
    // rvfpkPercentPosition means changing this limit and the vertical one below.
    case rveipcBoxHPosKind: return SetEnum(FHorizontalPositionKind, Value, rvfpkPercentPosition + 1);
    case rveipcBoxHOffset: FHorizontalOffset = Value; break;
    case rveipcBoxHAlign: return SetEnum(FHorizontalAlignment, Value, rvfphalRight + 1);
    case rveipcBoxVAnchor: return SetEnum(FVerticalAnchor, Value, rvvanBottomMargin + 1);
    case rveipcBoxVPosKind: return SetEnum(FVerticalPositionKind, Value, rvfpkPercentPosition + 1);
    case rveipcBoxVOffset: FVerticalOffset = Value; break;
    case rveipcBoxVAlignment: return SetEnum(FVerticalAlignment, Value, rvfpvalBottom + 1);
    // Stored as a Boolean, so it reads back as 0 or 1 and compares correctly with the default of 1
    // when saving.
    case rveipcBoxRelativeToCell: FRelativeToCell = Value != 0; break;
    case rveipcBoxPositionInText: return SetEnum(FPositionInText, Value, rvpitBelowText + 1);
    default: return false;
  }
  return true;
}

bool TRVBoxPosition::GetExtraIntPropertyReformat(Integer Prop, TRVReformatType& ReformatType) const {
  // Every id within the range gets the same answer, since each of these settings can move the box
  // or change how text and box overlap. Outside it the result is false and ReformatType stays as
  // the caller left it.
  if (Prop < rveipcBoxHAnchor || Prop > rveipcBoxLastPosition) return false;
  ReformatType = rvrfSRVReformat;
  return true;
}

// Takes names such as "boxhoffs"; with the text "-20" the horizontal offset becomes -20. Names of
// the size and border table return false here.
bool TRVBoxPosition::SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) {
  return SetByName(GBoxPosProps, *this, PropName, Value);
}

// A box whose position was never changed counts 0 and writes nothing, so its place after loading
// comes from the defaults of the class.
Integer TRVBoxPosition::GetChangedPropertyCount() const { return CountChanged(GBoxPosProps, *this); }

void TRVBoxPosition::SaveRVFExtraProperties(TStream& Stream) const { SaveChanged(GBoxPosProps, *this, Stream); }
