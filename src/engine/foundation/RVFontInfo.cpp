#include "RVFontInfo.h"

#include <algorithm>
#include <climits>

#include "ComponentStream.h"
#include "Graphics.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVSimilarity.h"
#include "RVStrFuncs.h"
#include "RVStyleValues.h"
#include "SysUtils.h"

namespace {

TRVFontInfoProperties AllMembers() {
  TRVFontInfoProperties all;
  for (int i = rvfiFontName; i <= rvfiCustom5; ++i) all += static_cast<TRVFontInfoProperty>(i);
  return all;
}

// Members that select nothing in a text style, or a field only the style-sheet item has.
const TRVFontInfoProperties kNeverCompared{rvfiUnicode, rvfiCustom, rvfiCustom2, rvfiCustom3, rvfiCustom4,
                                           rvfiCustom5};
const TRVFontInfoProperties kItemOnly{rvfiJump, rvfiNextStyleNo};
// Members that the modified-property calculations never report.
const TRVFontInfoProperties kNeverModified{rvfiUnicode, rvfiNextStyleNo, rvfiBaseStyleNo, rvfiCustom,
                                           rvfiCustom2, rvfiCustom3, rvfiCustom4, rvfiCustom5};

struct TStyleBit {
  TRVFontInfoProperty prop;
  TFontStyle style;
};
const TStyleBit kStyleBits[] = {
    {rvfiBold, fsBold}, {rvfiItalic, fsItalic}, {rvfiUnderline, fsUnderline}, {rvfiStrikeout, fsStrikeOut}};

template <typename S, typename E>
bool SameMember(S a, S b, E e) {
  return a.Contains(e) == b.Contains(e);
}

template <typename S, typename E>
void CopyMember(S& dst, S src, E e) {
  if (src.Contains(e))
    dst += e;
  else
    dst -= e;
}

}  // namespace

const TRVFontInfoProperties RVAllFontInfoProperties = AllMembers();

// ---------------------------------------------------------------------------------------------
// TCustomRVFontInfo

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomRVFontInfo, TCustomFontOrParaRVInfo, TCollection*)

RV_PUBLISHED(TCustomRVFontInfo,
             Prop("BiDiMode", &TCustomRVFontInfo::BiDiMode, &TCustomRVFontInfo::SetBiDiMode).Default(rvbdUnspecified),
             Prop("JumpCursor", &TCustomRVFontInfo::JumpCursor, &TCustomRVFontInfo::SetJumpCursor)
                 .Default(101)
                 .Idents(&CursorToIdent, &IdentToCursor),
             Prop("FontName", &TCustomRVFontInfo::FontName, &TCustomRVFontInfo::SetFontName),
             // No default: an even size is always written, in points.
             Prop("Size", &TCustomRVFontInfo::Size, &TCustomRVFontInfo::SetSize).Stored(&TCustomRVFontInfo::StoreSize),
             Prop("SizeDouble", &TCustomRVFontInfo::SizeDouble, &TCustomRVFontInfo::SetSizeDouble)
                 .Stored(&TCustomRVFontInfo::StoreSizeDouble),
             Prop("Color", &TCustomRVFontInfo::Color, &TCustomRVFontInfo::SetColor)
                 .Default(clWindowText)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("BackColor", &TCustomRVFontInfo::BackColor, &TCustomRVFontInfo::SetBackColor)
                 .Default(clNone)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("HoverColor", &TCustomRVFontInfo::HoverColor, &TCustomRVFontInfo::SetHoverColor)
                 .Default(clNone)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("HoverBackColor", &TCustomRVFontInfo::HoverBackColor, &TCustomRVFontInfo::SetHoverBackColor)
                 .Default(clNone)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("UnderlineColor", &TCustomRVFontInfo::UnderlineColor, &TCustomRVFontInfo::SetUnderlineColor)
                 .Default(clNone)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("HoverUnderlineColor", &TCustomRVFontInfo::HoverUnderlineColor,
                  &TCustomRVFontInfo::SetHoverUnderlineColor)
                 .Default(clNone)
                 .Idents(&ColorToIdent, &IdentToColor),
             Prop("UnderlineType", &TCustomRVFontInfo::UnderlineType, &TCustomRVFontInfo::SetUnderlineType)
                 .Default(rvutNormal),
             Prop("HoverEffects", &TCustomRVFontInfo::HoverEffects, &TCustomRVFontInfo::SetHoverEffects)
                 .Default(TRVHoverEffects{}),
             Prop("Style", &TCustomRVFontInfo::Style, &TCustomRVFontInfo::SetStyle).Default(TFontStyles{}),
             Prop("StyleEx", &TCustomRVFontInfo::StyleEx, &TCustomRVFontInfo::SetStyleEx).Default(TRVFontStyles{}),
             Prop("VShift", &TCustomRVFontInfo::VShift, &TCustomRVFontInfo::SetVShift).Default(0),
             Prop("Charset", &TCustomRVFontInfo::Charset, &TCustomRVFontInfo::SetCharset)
                 .Default(1)
                 .Idents(&CharsetToIdent, &IdentToCharset),
             Prop("Protection", &TCustomRVFontInfo::Protection, &TCustomRVFontInfo::SetProtection)
                 .Default(TRVProtectOptions{}),
             Prop("Options", &TCustomRVFontInfo::Options, &TCustomRVFontInfo::SetOptions).Default(TRVTextOptions{}),
             Prop("CharScale", &TCustomRVFontInfo::CharScale, &TCustomRVFontInfo::SetCharScale).Default(100),
             Prop("CharSpacing", &TCustomRVFontInfo::CharSpacing, &TCustomRVFontInfo::SetCharSpacing).Default(0),
             Prop("EmptyWidth", &TCustomRVFontInfo::EmptyWidth, &TCustomRVFontInfo::SetEmptyWidth).Default(0),
             Prop("SubSuperScriptType", &TCustomRVFontInfo::SubSuperScriptType,
                  &TCustomRVFontInfo::SetSubSuperScriptType)
                 .Default(rvsssNormal),
             Prop("ParaStyleTemplateId", &TCustomRVFontInfo::ParaStyleTemplateId,
                  &TCustomRVFontInfo::SetParaStyleTemplateId)
                 .Default(-1)
                 .Stored(&TCustomRVFontInfo::StoreParaStyleTemplateId))

TCustomRVFontInfo::TCustomRVFontInfo(TCollection* ACollection) : TCustomFontOrParaRVInfo(ACollection) {
  FStyleName = GetDefaultStyleName();
}

UnicodeString TCustomRVFontInfo::GetDefaultStyleName() const { return u"Font Style"; }

void TCustomRVFontInfo::DefineProperties(TFiler& Filer) {
  TCustomFontOrParaRVInfo::DefineProperties(Filer);
  Filer.DefineProperty(u"SingleSymbols", [this](TReader& r) { ReadSingleSymbols(r); }, nullptr, false);
}

void TCustomRVFontInfo::ReadSingleSymbols(TReader& Reader) {
  if (Reader.ReadBoolean()) FProtection += TRVProtectOptions{rvprStyleProtect, rvprDoNotAutoSwitch};
}

void TCustomRVFontInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCustomRVFontInfo*>(Source)) {
    FBiDiMode = src->FBiDiMode;
    FJumpCursor = src->FJumpCursor;
    FFontName = src->FFontName;
    FSizeDouble = src->FSizeDouble;
    FColor = src->FColor;
    FBackColor = src->FBackColor;
    FHoverColor = src->FHoverColor;
    FHoverBackColor = src->FHoverBackColor;
    FUnderlineColor = src->FUnderlineColor;
    FHoverUnderlineColor = src->FHoverUnderlineColor;
    FUnderlineType = src->FUnderlineType;
    FHoverEffects = src->FHoverEffects;
    FStyle = src->FStyle;
    FStyleEx = src->FStyleEx;
    FVShift = src->FVShift;
    FCharset = src->FCharset;
    FProtection = src->FProtection;
    FOptions = src->FOptions;
    FCharScale = src->FCharScale;
    FCharSpacing = src->FCharSpacing;
    FEmptyWidth = src->FEmptyWidth;
    FSubSuperScriptType = src->FSubSuperScriptType;
    FParaStyleTemplateId = src->FParaStyleTemplateId;
  }
  TCustomFontOrParaRVInfo::Assign(Source);
}

void TCustomRVFontInfo::Assign(const TFont* Source) {
  FFontName = Source->GetName();
  SetSize(Source->GetSize());
  FColor = Source->GetColor();
  FStyle = Source->GetStyle();
  FCharset = Source->GetCharset();
}

void TCustomRVFontInfo::AssignTo(TFont* Dest) const {
  Dest->SetName(FFontName);
  Dest->SetSize(Size());
  Dest->SetColor(FColor);
  Dest->SetStyle(FStyle);
  Dest->SetCharset(FCharset);
}

void TCustomRVFontInfo::ResetMainProperties() {
  FFontName = u"Arial";
  FSizeDouble = 20;
  FColor = clWindowText;
  FBackColor = clNone;
  FStyle = {};
  FStyleEx = {};
  FCharset = 1;
  FJumpCursor = 101;
  FProtection = {};
  FOptions = {};
  FVShift = 0;
  FEmptyWidth = 0;
  FCharScale = 100;
  FCharSpacing = 0;
  FBiDiMode = rvbdUnspecified;
  FSubSuperScriptType = rvsssNormal;
  FUnderlineType = rvutNormal;
  FUnderlineColor = clNone;
}

void TCustomRVFontInfo::ResetHoverProperties() {
  FHoverBackColor = clNone;
  FHoverColor = clNone;
  FHoverUnderlineColor = clNone;
  FHoverEffects = {};
}

void TCustomRVFontInfo::Reset() {
  TCustomFontOrParaRVInfo::Reset();
  ResetMainProperties();
  ResetHoverProperties();
}

bool TCustomRVFontInfo::PropertyEqual(const TCustomRVFontInfo* V, TRVFontInfoProperty Prop, bool asciiCaseOnly) const {
  switch (Prop) {
    case rvfiFontName: return asciiCaseOnly ? SameText(FFontName, V->FFontName) : AnsiSameText(FFontName, V->FFontName);
    case rvfiSize: return FSizeDouble == V->FSizeDouble;
    case rvfiCharset: return FCharset == V->FCharset;
    case rvfiBold: return SameMember(FStyle, V->FStyle, fsBold);
    case rvfiItalic: return SameMember(FStyle, V->FStyle, fsItalic);
    case rvfiUnderline: return SameMember(FStyle, V->FStyle, fsUnderline);
    case rvfiStrikeout: return SameMember(FStyle, V->FStyle, fsStrikeOut);
    case rvfiOverline: return SameMember(FStyleEx, V->FStyleEx, rvfsOverline);
    case rvfiAllCaps: return SameMember(FStyleEx, V->FStyleEx, rvfsAllCaps);
    case rvfiSubSuperScriptType: return FSubSuperScriptType == V->FSubSuperScriptType;
    case rvfiVShift: return FVShift == V->FVShift;
    case rvfiColor: return FColor == V->FColor;
    case rvfiBackColor: return FBackColor == V->FBackColor;
    case rvfiHoverBackColor: return FHoverBackColor == V->FHoverBackColor;
    case rvfiHoverColor: return FHoverColor == V->FHoverColor;
    case rvfiHoverUnderline: return SameMember(FHoverEffects, V->FHoverEffects, rvheUnderline);
    case rvfiJumpCursor: return FJumpCursor == V->FJumpCursor;
    case rvfiProtection: return FProtection == V->FProtection;
    case rvfiCharScale: return FCharScale == V->FCharScale;
    case rvfiBaseStyleNo: return FBaseStyleNo == V->FBaseStyleNo;
    case rvfiBiDiMode: return FBiDiMode == V->FBiDiMode;
    case rvfiCharSpacing: return FCharSpacing == V->FCharSpacing;
    case rvfiHTMLCode: return SameMember(FOptions, V->FOptions, rvteoHTMLCode);
    case rvfiRTFCode: return SameMember(FOptions, V->FOptions, rvteoRTFCode);
    case rvfiDocXCode:
      return SameMember(FOptions, V->FOptions, rvteoDocXCode) && SameMember(FOptions, V->FOptions, rvteoDocXInRunCode);
    case rvfiHidden: return SameMember(FOptions, V->FOptions, rvteoHidden);
    case rvfiUnderlineType: return FUnderlineType == V->FUnderlineType;
    case rvfiUnderlineColor: return FUnderlineColor == V->FUnderlineColor;
    case rvfiHoverUnderlineColor: return FHoverUnderlineColor == V->FHoverUnderlineColor;
    case rvfiEmptyWidth: return FEmptyWidth == V->FEmptyWidth;
    default: return true;  // Unicode, Jump, NextStyleNo and the custom members
  }
}

void TCustomRVFontInfo::AssignSelectedProperties(const TCustomRVFontInfo* S, TRVFontInfoProperties Props) {
  for (int i = rvfiFontName; i <= rvfiCustom5; ++i) {
    auto p = static_cast<TRVFontInfoProperty>(i);
    if (!Props.Contains(p)) continue;
    switch (p) {
      case rvfiFontName: FFontName = S->FFontName; break;
      case rvfiSize: FSizeDouble = S->FSizeDouble; break;
      case rvfiCharset: FCharset = S->FCharset; break;
      case rvfiBold: CopyMember(FStyle, S->FStyle, fsBold); break;
      case rvfiItalic: CopyMember(FStyle, S->FStyle, fsItalic); break;
      case rvfiUnderline: CopyMember(FStyle, S->FStyle, fsUnderline); break;
      case rvfiStrikeout: CopyMember(FStyle, S->FStyle, fsStrikeOut); break;
      case rvfiOverline: CopyMember(FStyleEx, S->FStyleEx, rvfsOverline); break;
      case rvfiAllCaps: CopyMember(FStyleEx, S->FStyleEx, rvfsAllCaps); break;
      case rvfiSubSuperScriptType: FSubSuperScriptType = S->FSubSuperScriptType; break;
      case rvfiVShift: FVShift = S->FVShift; break;
      case rvfiColor: FColor = S->FColor; break;
      case rvfiBackColor: FBackColor = S->FBackColor; break;
      case rvfiHoverBackColor: FHoverBackColor = S->FHoverBackColor; break;
      case rvfiHoverColor: FHoverColor = S->FHoverColor; break;
      case rvfiHoverUnderline: CopyMember(FHoverEffects, S->FHoverEffects, rvheUnderline); break;
      case rvfiJumpCursor: FJumpCursor = S->FJumpCursor; break;
      case rvfiProtection: FProtection = S->FProtection; break;
      case rvfiCharScale: FCharScale = S->FCharScale; break;
      case rvfiBiDiMode: FBiDiMode = S->FBiDiMode; break;
      case rvfiCharSpacing: FCharSpacing = S->FCharSpacing; break;
      case rvfiHTMLCode: CopyMember(FOptions, S->FOptions, rvteoHTMLCode); break;
      case rvfiRTFCode: CopyMember(FOptions, S->FOptions, rvteoRTFCode); break;
      case rvfiDocXCode:
        CopyMember(FOptions, S->FOptions, rvteoDocXCode);
        CopyMember(FOptions, S->FOptions, rvteoDocXInRunCode);
        break;
      case rvfiHidden: CopyMember(FOptions, S->FOptions, rvteoHidden); break;
      case rvfiUnderlineType: FUnderlineType = S->FUnderlineType; break;
      case rvfiUnderlineColor: FUnderlineColor = S->FUnderlineColor; break;
      case rvfiHoverUnderlineColor: FHoverUnderlineColor = S->FHoverUnderlineColor; break;
      case rvfiEmptyWidth: FEmptyWidth = S->FEmptyWidth; break;
      default: break;  // Unicode, Jump, NextStyleNo, BaseStyleNo and the custom members
    }
  }
}

bool TCustomRVFontInfo::IsEqual(const TCustomRVFontInfo* Value, TRVFontInfoProperties IgnoreList) const {
  if (!Value) return false;
  TRVFontInfoProperties compared = RVAllFontInfoProperties - IgnoreList - kNeverCompared - kItemOnly;
  for (int i = rvfiFontName; i <= rvfiCustom5; ++i) {
    auto p = static_cast<TRVFontInfoProperty>(i);
    if (compared.Contains(p) && !PropertyEqual(Value, p, false)) return false;
  }
  return !RVStyleNamesMatter || FStyleName == Value->FStyleName;
}

bool TCustomRVFontInfo::IsSimpleEqual(const TCustomRVInfo* Value, bool, bool) const {
  auto* v = dynamic_cast<const TCustomRVFontInfo*>(Value);
  if (!v) return false;
  return FSizeDouble == v->FSizeDouble && FCharset == v->FCharset && FStyle == v->FStyle && FStyleEx == v->FStyleEx &&
         AnsiSameText(FFontName, v->FFontName) && FVShift == v->FVShift && FEmptyWidth == v->FEmptyWidth &&
         FColor == v->FColor && FBackColor == v->FBackColor && FHoverColor == v->FHoverColor &&
         FHoverEffects == v->FHoverEffects && FHoverBackColor == v->FHoverBackColor &&
         FHoverUnderlineColor == v->FHoverUnderlineColor && FJumpCursor == v->FJumpCursor &&
         FProtection == v->FProtection && FOptions == v->FOptions && FCharScale == v->FCharScale &&
         FCharSpacing == v->FCharSpacing && FBiDiMode == v->FBiDiMode &&
         FSubSuperScriptType == v->FSubSuperScriptType && FUnderlineType == v->FUnderlineType &&
         FUnderlineColor == v->FUnderlineColor && (!RVStyleNamesMatter || FStyleName == v->FStyleName);
}

Integer TCustomRVFontInfo::SimilarityValue(const TCustomRVInfo* Value) const {
  auto* v = dynamic_cast<const TCustomRVFontInfo*>(Value);
  if (!v) return 0;
  // A style outside any sheet scores as in a pixel sheet.
  TRVStyleSheetBase* sheet = GetStyleSheet();
  Integer scale = RVStyleUnitsScale(sheet ? sheet->GetUnits() : rvstuPixels);
  // Summed in 64 bits: lengths from a damaged file can bring several terms to the Integer limit.
  Int64 r = Int64(RVIntSimilarityValue(FSizeDouble, v->FSizeDouble, 5000)) + RVIntSimilarityValue(FVShift, v->FVShift, 1000) +
              RVIntSimilarityValue(FEmptyWidth, v->FEmptyWidth, 50000) +
              RVIntSimilarityValue(FCharScale, v->FCharScale, 300) +
              RVIntSimilarityValue(FCharSpacing, v->FCharSpacing, 1000 / scale);
  r += RVColorSimilarityValue(FColor, v->FColor, 3333, 3000) + RVColorSimilarityValue(FBackColor, v->FBackColor, 10000, 50000);
  if (FBiDiMode == v->FBiDiMode) r += 1000;
  if (FSubSuperScriptType == v->FSubSuperScriptType) r += 50000;
  if (AnsiSameText(FFontName, v->FFontName)) r += 10000;
  for (const TStyleBit& b : kStyleBits)
    if (SameMember(FStyle, v->FStyle, b.style)) r += 50000;
  if (SameMember(FStyleEx, v->FStyleEx, rvfsOverline)) r += 50000;
  if (SameMember(FStyleEx, v->FStyleEx, rvfsAllCaps)) r += 50000;
  if ((FStyle.Empty() && FStyleEx.Empty()) == (v->FStyle.Empty() && v->FStyleEx.Empty())) r += 50000;
  if (FProtection != v->FProtection) r -= 100000;
  if (SameMember(FOptions, v->FOptions, rvteoHTMLCode)) r += 50000;
  if (SameMember(FOptions, v->FOptions, rvteoRTFCode)) r += 50000;
  if (SameMember(FOptions, v->FOptions, rvteoDocXCode) && SameMember(FOptions, v->FOptions, rvteoDocXInRunCode))
    r += 50000;
  if (SameMember(FOptions, v->FOptions, rvteoHidden)) r += 5000;
  if (FCharset == v->FCharset)
    r += 50000;
  else if (FCharset == 1 || v->FCharset == 1)
    r += 12500;
  return static_cast<Integer>(std::clamp<Int64>(r, INT32_MIN, INT32_MAX));
}

void TCustomRVFontInfo::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                                TRVStyleUnits NewUnits) {
  FCharSpacing = ARVStyle->GetAsDifferentUnitsEx(FCharSpacing, OldUnits, NewUnits);
  FEmptyWidth = ARVStyle->GetAsDifferentUnitsEx(FEmptyWidth, OldUnits, NewUnits);
}

TRVFontInfoProperties TCustomRVFontInfo::DifferingProperties(const TCustomRVFontInfo* Other,
                                                             TRVFontInfoProperties PossibleProps) const {
  TRVFontInfoProperties r;
  TRVFontInfoProperties considered = PossibleProps - kNeverModified - kItemOnly;
  for (int i = rvfiFontName; i <= rvfiCustom5; ++i) {
    auto p = static_cast<TRVFontInfoProperty>(i);
    if (considered.Contains(p) && !PropertyEqual(Other, p, true)) r += p;
  }
  return r;
}

TRVFontInfoProperties TCustomRVFontInfo::CalculateModifiedProperties(const TCustomRVFontInfo* Source,
                                                                     TRVFontInfoProperties PossibleProps) const {
  if (!Source) return CalculateModifiedProperties2(PossibleProps);
  return DifferingProperties(Source, PossibleProps);
}

TRVFontInfoProperties TCustomRVFontInfo::CalculateModifiedProperties2(TRVFontInfoProperties PossibleProps) const {
  const TCustomRVFontInfo defaults(nullptr);
  return DifferingProperties(&defaults, PossibleProps);
}

bool TCustomRVFontInfo::IsSymbolCharset() const {
  Integer index;
  return FCharset == 2 || RVGetSymbolFontIndex(FFontName, index);
}

// ---------------------------------------------------------------------------------------------
// TFontInfo

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TFontInfo, TCustomRVFontInfo, TCollection*)

RV_PUBLISHED(TFontInfo, Prop("Jump", &TFontInfo::Jump, &TFontInfo::SetJump).Default(false),
             Prop("NextStyleNo", &TFontInfo::NextStyleNo, &TFontInfo::SetNextStyleNo).Default(-1))

TFontInfo::TFontInfo(TCollection* ACollection) : TCustomRVFontInfo(ACollection) {}

void TFontInfo::DefineProperties(TFiler& Filer) {
  TCustomRVFontInfo::DefineProperties(Filer);
  Filer.DefineProperty(
      u"ModifiedProps", [this](TReader& r) { ReadModifiedProps(r); }, [this](TWriter& w) { WriteModifiedProps(w); },
      !FModifiedProperties.Empty() && StyleTemplatesKept());
}

void TFontInfo::ReadModifiedProps(TReader& Reader) {
  RVReadPropertySet(Reader, FModifiedProperties, u"ModifiedProps (text)");
}

void TFontInfo::WriteModifiedProps(TWriter& Writer) { RVWritePropertySet(Writer, FModifiedProperties); }

void TFontInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TFontInfo*>(Source)) {
    FNextStyleNo = src->FNextStyleNo;
    FJump = src->FJump;
    FModifiedProperties = src->FModifiedProperties;
  }
  TCustomRVFontInfo::Assign(Source);
}

void TFontInfo::Reset() {
  TCustomRVFontInfo::Reset();
  FNextStyleNo = -1;
  FJump = false;
}

bool TFontInfo::IsEqual(const TCustomRVFontInfo* Value, TRVFontInfoProperties IgnoreList) const {
  if (!TCustomRVFontInfo::IsEqual(Value, IgnoreList)) return false;
  auto* v = dynamic_cast<const TFontInfo*>(Value);
  if (!v) return true;
  return (IgnoreList.Contains(rvfiJump) || FJump == v->FJump) &&
         (IgnoreList.Contains(rvfiNextStyleNo) || FNextStyleNo == v->FNextStyleNo) &&
         FStyleTemplateId == v->FStyleTemplateId && FParaStyleTemplateId == v->FParaStyleTemplateId;
}

bool TFontInfo::IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const {
  if (!TCustomRVFontInfo::IsSimpleEqual(Value, IgnoreReferences, IgnoreID)) return false;
  auto* v = dynamic_cast<const TFontInfo*>(Value);
  if (!v) return true;
  return FJump == v->FJump && FStyleTemplateId == v->FStyleTemplateId &&
         FParaStyleTemplateId == v->FParaStyleTemplateId && (IgnoreReferences || FNextStyleNo == v->FNextStyleNo);
}

bool TFontInfo::IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList* Mapping) const {
  if (!IsSimpleEqual(Value, true, false)) return false;
  auto* v = dynamic_cast<const TFontInfo*>(Value);
  if (!v || v->FNextStyleNo < 0) return true;
  // A reference to an incoming style not mapped yet cannot be compared here; the styles count as
  // equal for now, and the merge checks the reference once its map is complete. The incoming
  // style keeps it either way.
  if (!Mapping || v->FNextStyleNo >= Mapping->Count()) return true;
  return Mapping->Get(v->FNextStyleNo) == FNextStyleNo;
}

Integer TFontInfo::SimilarityValue(const TCustomRVInfo* Value) const {
  Int64 r = TCustomRVFontInfo::SimilarityValue(Value);
  auto* v = dynamic_cast<const TFontInfo*>(Value);
  if (v && FJump && v->FJump) {
    if (SameMember(FHoverEffects, v->FHoverEffects, rvheUnderline)) r += 10000;
    if (FJumpCursor == v->FJumpCursor) r += 5000;
    r += RVColorSimilarityValue(FHoverColor, v->FHoverColor, 3333, 3000) / 2 +
         RVColorSimilarityValue(FHoverBackColor, v->FHoverBackColor, 10000, 50000) / 2;
  }
  return static_cast<Integer>(std::clamp<Int64>(r, INT32_MIN, INT32_MAX));
}

void TFontInfo::FixReferencesAfterMerge(const TRVIntegerList* Mapping, const TRVIntegerList* TextStyleMapping) {
  TCustomRVFontInfo::FixReferencesAfterMerge(Mapping, TextStyleMapping);
  if (FNextStyleNo >= 0) FNextStyleNo = MapIndex(Mapping, FNextStyleNo);
}

TRVFontInfoProperties TFontInfo::CalculateModifiedProperties(const TCustomRVFontInfo* Source,
                                                             TRVFontInfoProperties PossibleProps) const {
  TRVFontInfoProperties r = TCustomRVFontInfo::CalculateModifiedProperties(Source, PossibleProps);
  auto* s = dynamic_cast<const TFontInfo*>(Source);
  bool sourceJump = s && s->FJump;
  if (PossibleProps.Contains(rvfiJump) && FJump != sourceJump) r += rvfiJump;
  return r;
}

TRVFontInfoProperties TFontInfo::CalculateModifiedProperties2(TRVFontInfoProperties PossibleProps) const {
  TRVFontInfoProperties r = TCustomRVFontInfo::CalculateModifiedProperties2(PossibleProps);
  if (PossibleProps.Contains(rvfiJump) && FJump) r += rvfiJump;
  return r;
}

void TFontInfo::IncludeModifiedProperties(const TCustomRVFontInfo* Source, TRVFontInfoProperties PossibleProps) {
  FModifiedProperties += CalculateModifiedProperties(Source, PossibleProps);
}

void TFontInfo::IncludeModifiedProperties2(TRVFontInfoProperties PossibleProps) {
  FModifiedProperties += CalculateModifiedProperties2(PossibleProps);
}

// ---------------------------------------------------------------------------------------------
// TErrFontInfo

RV_IMPLEMENT_CLASS(TErrFontInfo, TFontInfo)

TErrFontInfo::TErrFontInfo(TRVStyleSheetBase* RVStyle) : TFontInfo(nullptr), FSheet(RVStyle) {}

// ---------------------------------------------------------------------------------------------
// TFontInfos

RV_IMPLEMENT_CLASS(TFontInfos, TCustomRVInfos)

TFontInfos::TFontInfos(TClass AItemClass, TPersistent* AOwner) : TCustomRVInfos(AItemClass, AOwner) {}

TFontInfos::~TFontInfos() = default;

TFontInfo* TFontInfos::Add() { return static_cast<TFontInfo*>(TCollection::Add()); }

TFontInfo* TFontInfos::AddFont(const TFontName& Name, Integer Size, TColor Color, TColor BackColor, TFontStyles Style) {
  TFontInfo* fi = Add();
  fi->SetFontName(Name);
  fi->SetSize(Size);
  fi->SetColor(Color);
  fi->SetBackColor(BackColor);
  fi->SetStyle(Style);
  return fi;
}

TFontInfo* TFontInfos::AddFontEx(const TFontName& Name, Integer Size, TColor Color, TColor BackColor,
                                 TFontStyles Style, TFontCharset Charset) {
  TFontInfo* fi = AddFont(Name, Size, Color, BackColor, Style);
  fi->SetCharset(Charset);
  return fi;
}

TFontInfo* TFontInfos::GetItem(Integer Index) const {
  if (Index < 0 || Index >= Count()) return InvalidItem();
  return static_cast<TFontInfo*>(Items(Index));
}

void TFontInfos::SetItem(Integer Index, TFontInfo* Value) { Items(Index)->Assign(Value); }

TFontInfo* TFontInfos::InvalidItem() const {
  if (!FInvalidItem) {
    FInvalidItem = std::make_unique<TErrFontInfo>(dynamic_cast<TRVStyleSheetBase*>(Owner()));
    if (Count() > 0) FInvalidItem->Assign(Items(0));
    FInvalidItem->SetBackColor(clRed);
    FInvalidItem->SetColor(clWhite);
  }
  return FInvalidItem.get();
}

void TFontInfos::SetInvalidItem(TFontInfo* Value) {
  TFontInfo* item = InvalidItem();
  if (Value != item) item->Assign(Value);
}

bool TFontInfos::AreStylesEqual(const TCustomRVInfo* A, const TCustomRVInfo* B) const {
  return static_cast<const TFontInfo*>(A)->IsEqual(static_cast<const TFontInfo*>(B), TRVFontInfoProperties{});
}

Integer TFontInfos::FindMostSimilar(const TCustomRVInfo* S) const {
  auto* incoming = dynamic_cast<const TFontInfo*>(S);
  bool jump = incoming && incoming->Jump();
  Integer r = FindMostSimilarIn(S, [jump](const TCustomRVInfo* c) { return static_cast<const TFontInfo*>(c)->Jump() == jump; });
  return r >= 0 ? r : FindMostSimilarIn(S, nullptr);
}

Integer TFontInfos::FindSuchStyle(Integer BaseStyle, const TFontInfo* Style, TRVFontInfoProperties Mask) const {
  TRVFontInfoProperties ignore = RVAllFontInfoProperties - Mask;
  if (BaseStyle >= 0 && BaseStyle < Count() && Style->IsEqual(GetItem(BaseStyle), ignore)) return BaseStyle;
  for (Integer i = 0; i < Count(); ++i)
    if (i != BaseStyle && Style->IsEqual(GetItem(i), ignore)) return i;
  return -1;
}

Integer TFontInfos::FindSuchStyleEx(Integer BaseStyle, const TFontInfo* Style, TRVFontInfoProperties Mask) {
  Integer r = FindSuchStyle(BaseStyle, Style, Mask);
  if (r >= 0) return r;
  TFontInfo* added = Add();
  added->Assign(const_cast<TFontInfo*>(Style));
  added->SetStandard(false);
  return added->Index();
}

Integer TFontInfos::FindStyleWithAttribute(Integer BaseStyle, TRVFontInfoProperties Ignore,
                                           const std::function<bool(const TFontInfo*)>& has) const {
  // Only an index of the collection is ever answered, even when BaseStyle is outside it (its
  // style is then the error style).
  const TFontInfo* base = GetItem(BaseStyle);
  bool baseInside = BaseStyle >= 0 && BaseStyle < Count();
  if (baseInside && has(base)) return BaseStyle;
  for (Integer i = 0; i < Count(); ++i) {
    if (i == BaseStyle) continue;
    const TFontInfo* s = GetItem(i);
    if (has(s) && base->IsEqual(s, Ignore)) return i;
  }
  return -1;
}

Integer TFontInfos::FindStyleWithCharset(Integer BaseStyle, TFontCharset Charset) const {
  return FindStyleWithAttribute(BaseStyle, {rvfiCharset}, [Charset](const TFontInfo* s) { return s->Charset() == Charset; });
}

Integer TFontInfos::FindStyleWithFontStyle(Integer BaseStyle, TFontStyles Value, TFontStyles Mask) const {
  TRVFontInfoProperties ignore;
  for (const TStyleBit& b : kStyleBits)
    if (Mask.Contains(b.style)) ignore += b.prop;
  return FindStyleWithAttribute(BaseStyle, ignore, [Value, Mask](const TFontInfo* s) {
    return (s->Style() * Mask) == (Value * Mask);
  });
}

Integer TFontInfos::FindStyleWithFontSize(Integer BaseStyle, Integer Size) const {
  return FindStyleWithAttribute(BaseStyle, {rvfiSize},
                                [Size](const TFontInfo* s) { return s->Size() == Size && s->SizeDouble() % 2 == 0; });
}

Integer TFontInfos::FindStyleWithColor(Integer BaseStyle, TColor Color, TColor BackColor) const {
  return FindStyleWithAttribute(BaseStyle, {rvfiColor, rvfiBackColor}, [Color, BackColor](const TFontInfo* s) {
    return s->Color() == Color && s->BackColor() == BackColor;
  });
}

Integer TFontInfos::FindStyleWithFontName(Integer BaseStyle, const TFontName& FontName) const {
  return FindStyleWithAttribute(BaseStyle, {rvfiFontName},
                                [&FontName](const TFontInfo* s) { return s->FontName() == FontName; });
}

Integer TFontInfos::FindStyleWithFont(Integer BaseStyle, const TFont* Font) const {
  return FindStyleWithAttribute(
      BaseStyle,
      {rvfiFontName, rvfiSize, rvfiCharset, rvfiBold, rvfiItalic, rvfiUnderline, rvfiStrikeout, rvfiColor},
      [Font](const TFontInfo* s) {
        return s->Size() == Font->GetSize() && s->SizeDouble() % 2 == 0 && s->Style() == Font->GetStyle() &&
               s->FontName() == Font->GetName() && s->Charset() == Font->GetCharset() &&
               s->Color() == Font->GetColor();
      });
}
