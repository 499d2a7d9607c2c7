/*
 * Holds the formatting attributes of a text style and the collection of such styles, and copies,
 * compares, scores, searches and saves them. A set of rvfi members steers much of this: it selects
 * which attributes are copied, compared, reported as changed or written. TCustomRVFontInfo does
 * the work for the shared attributes, and TFontInfo adds the hyperlink flag, the next-style
 * reference and the record of modified properties on top of each result. The searches of
 * TFontInfos rest on IsEqual, while merging uses the hashes, IsSimpleEqualEx and, once the index
 * map is complete, FixReferencesAfterMerge. Sizes are kept in half points, negative for pixels,
 * and every writer converts from that.
 */
#include "RVFontInfo.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "ComponentStream.h"
#include "Graphics.h"
#include "IniFiles.h"
#include "RVClasses.h"
#include "RVDocXSaveFuncs.h"
#include "RVErrors.h"
#include "RVFMisc.h"
#include "RVHTMLFuncs.h"
#include "RVIniValues.h"
#include "RVRTFSave.h"
#include "RVUni.h"
#include "RVSimilarity.h"
#include "RVStrFuncs.h"
#include "RVStyleValues.h"
#include "SysUtils.h"

namespace {

// Walks the enumeration from rvfiFontName to rvfiCustom5, as the other property loops here do. A
// member added outside these two ends would be missed by all of them, so new members belong
// between them.
TRVFontInfoProperties AllMembers() {
  TRVFontInfoProperties all;
  for (int i = rvfiFontName; i <= rvfiCustom5; ++i) all += static_cast<TRVFontInfoProperty>(i);
  return all;
}

// Members that select nothing in a text style, or a field only the style-sheet item has.
const TRVFontInfoProperties kNeverCompared{rvfiUnicode, rvfiCustom, rvfiCustom2, rvfiCustom3, rvfiCustom4,
                                           rvfiCustom5};
// Jump and NextStyleNo are fields of TFontInfo, so the shared comparison leaves them out and the
// TFontInfo overrides check them themselves.
const TRVFontInfoProperties kItemOnly{rvfiJump, rvfiNextStyleNo};
// Members that the modified-property calculations never report.
const TRVFontInfoProperties kNeverModified{rvfiUnicode, rvfiNextStyleNo, rvfiBaseStyleNo, rvfiCustom,
                                           rvfiCustom2, rvfiCustom3, rvfiCustom4, rvfiCustom5};

// Pairs a font style flag with its property member, so that scoring can loop over the flags and
// FindStyleWithFontStyle can turn a mask of flags into a set of properties to ignore.
struct TStyleBit {
  TRVFontInfoProperty prop;
  TFontStyle style;
};
const TStyleBit kStyleBits[] = {
    {rvfiBold, fsBold}, {rvfiItalic, fsItalic}, {rvfiUnderline, fsUnderline}, {rvfiStrikeout, fsStrikeOut}};

// True when e is in both sets or in neither; the other members of the sets do not matter.
template <typename S, typename E>
bool SameMember(S a, S b, E e) {
  return a.Contains(e) == b.Contains(e);
}

// Carries over absence as well as presence: if src lacks e, it is removed from dst. The remaining
// members of dst stay as they were, which lets one flag be copied without touching its neighbours.
template <typename S, typename E>
void CopyMember(S& dst, S src, E e) {
  if (src.Contains(e))
    dst += e;
  else
    dst -= e;
}

}  // namespace

// Computed by a function call during start-up, so the constructor of a static object in another
// source file must not count on it being filled yet.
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
  // Inside a constructor a virtual call does not reach overrides of derived classes, so the name
  // set here is the one this class returns, whatever class is being built.
  FStyleName = GetDefaultStyleName();
}

UnicodeString TCustomRVFontInfo::GetDefaultStyleName() const { return u"Font Style"; }

// SingleSymbols is given a reader but no writer, so streams that hold it can still be loaded while
// new ones never get it.
void TCustomRVFontInfo::DefineProperties(TFiler& Filer) {
  TCustomFontOrParaRVInfo::DefineProperties(Filer);
  Filer.DefineProperty(u"SingleSymbols", [this](TReader& r) { ReadSingleSymbols(r); }, nullptr, false);
}

// The value must be read from the stream even when it is false, or the reader would stand at the
// wrong place for the next property. True adds two protection options to those already set; false
// changes nothing.
void TCustomRVFontInfo::ReadSingleSymbols(TReader& Reader) {
  if (Reader.ReadBoolean()) FProtection += TRVProtectOptions{rvprStyleProtect, rvprDoNotAutoSwitch};
}

// Fields are copied directly instead of through setters, and FSizeDouble is taken as it is, so a
// size such as 10.5 points (21) survives. A field added to the class must be added here too, or
// copies made by AddCopy will lack it.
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
  // Called whatever the class of Source is, so the base class also gets to handle its own part, or
  // a source that is no text style.
  TCustomFontOrParaRVInfo::Assign(Source);
}

// Takes over only the five attributes a TFont has; back colour, protection, spacing and the rest
// keep their values. SetSize works in whole units, so the size in half points is even afterwards.
void TCustomRVFontInfo::Assign(const TFont* Source) {
  FFontName = Source->GetName();
  SetSize(Source->GetSize());
  FColor = Source->GetColor();
  FStyle = Source->GetStyle();
  FCharset = Source->GetCharset();
}

// The opposite direction of the TFont overload of Assign. A TFont takes a whole-number size, so an
// odd FSizeDouble such as 21 cannot be passed on exactly. Destinations that are not a TFont are
// left to the base class.
void TCustomRVFontInfo::AssignTo(TPersistent* Dest) {
  auto* font = dynamic_cast<TFont*>(Dest);
  if (!font) {
    TCustomFontOrParaRVInfo::AssignTo(Dest);
    return;
  }
  font->SetName(FFontName);
  font->SetSize(Size());
  font->SetColor(FColor);
  font->SetStyle(FStyle);
  font->SetCharset(FCharset);
}

// These values repeat the defaults declared for the published properties, for example 101 for the
// cursor and 100 for the character scale. Change both places together, otherwise a reset style no
// longer equals one that was streamed without those properties.
void TCustomRVFontInfo::ResetMainProperties() {
  FFontName = u"Arial";
  // Half points: 20 is a size of 10.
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

// Virtual parts are reset from the base outwards; the hover attributes have a step of their own,
// so they can be reset separately from the attributes of the text at rest.
void TCustomRVFontInfo::Reset() {
  TCustomFontOrParaRVInfo::Reset();
  ResetMainProperties();
  ResetHoverProperties();
}

// Decides whether one attribute is the same in both styles, for IsEqual and for
// DifferingProperties. asciiCaseOnly affects the font name alone: SameText folds only the letters
// A to Z, while AnsiSameText also folds letters such as Ä and ä. V must not be null; the callers
// here check that or pass an object of their own.
bool TCustomRVFontInfo::PropertyEqual(const TCustomRVFontInfo* V, TRVFontInfoProperty Prop, bool asciiCaseOnly) const {
  switch (Prop) {
    case rvfiFontName:
      return asciiCaseOnly ? SameText(FFontName, V->FFontName)
                           : FFontName == V->FFontName || AnsiSameText(FFontName, V->FFontName);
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
    // One member stands for two options, so both must agree. AssignSelectedProperties copies the
    // same two for this member.
    case rvfiDocXCode:
      return SameMember(FOptions, V->FOptions, rvteoDocXCode) && SameMember(FOptions, V->FOptions, rvteoDocXInRunCode);
    case rvfiHidden: return SameMember(FOptions, V->FOptions, rvteoHidden);
    case rvfiUnderlineType: return FUnderlineType == V->FUnderlineType;
    case rvfiUnderlineColor: return FUnderlineColor == V->FUnderlineColor;
    case rvfiHoverUnderlineColor: return FHoverUnderlineColor == V->FHoverUnderlineColor;
    case rvfiEmptyWidth: return FEmptyWidth == V->FEmptyWidth;
    // Answering true means these members never count as a difference, so a caller that cares about
    // Jump or NextStyleNo has to compare them itself.
    default: return true;  // Unicode, Jump, NextStyleNo and the custom members
  }
}

// Copies just the attributes named in Props and leaves the others alone. For members that stand
// for one flag of a set, CopyMember keeps the other flags: with Props holding only rvfiBold, an
// italic target stays italic even if S is not. A new attribute needs a case both here and in
// PropertyEqual, or it would be compared but not copied.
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

// Everything counts except the ignored members and those this class cannot compare. A null Value
// is never equal. The style name joins in only while RVStyleNamesMatter is set, and no member of
// IgnoreList can switch that off.
bool TCustomRVFontInfo::IsEqual(const TCustomRVFontInfo* Value, TRVFontInfoProperties IgnoreList) const {
  if (!Value) return false;
  // The removal is by set difference, so listing a member in IgnoreList that is left out anyway
  // does no harm.
  TRVFontInfoProperties compared = RVAllFontInfoProperties - IgnoreList - kNeverCompared - kItemOnly;
  for (int i = rvfiFontName; i <= rvfiCustom5; ++i) {
    auto p = static_cast<TRVFontInfoProperty>(i);
    if (compared.Contains(p) && !PropertyEqual(Value, p, false)) return false;
  }
  return !RVStyleNamesMatter || FStyleName == Value->FStyleName;
}

// Compares all attributes at once, without a property loop, for merging. Numbers and sets come
// first, so most differing styles are told apart before any string is looked at. The two flags are
// of no use at this level, as the reference and the template ids are compared in TFontInfo.
bool TCustomRVFontInfo::IsSimpleEqual(const TCustomRVInfo* Value, bool, bool) const {
  auto* v = dynamic_cast<const TCustomRVFontInfo*>(Value);
  if (!v) return false;
  // Names that are the same need no case folding, which is slow.
  return FSizeDouble == v->FSizeDouble && FCharset == v->FCharset && FStyle == v->FStyle && FStyleEx == v->FStyleEx &&
         (FFontName == v->FFontName || AnsiSameText(FFontName, v->FFontName)) && FVShift == v->FVShift &&
         FEmptyWidth == v->FEmptyWidth &&
         FColor == v->FColor && FBackColor == v->FBackColor && FHoverColor == v->FHoverColor &&
         FHoverEffects == v->FHoverEffects && FHoverBackColor == v->FHoverBackColor &&
         FHoverUnderlineColor == v->FHoverUnderlineColor && FJumpCursor == v->FJumpCursor &&
         FProtection == v->FProtection && FOptions == v->FOptions && FCharScale == v->FCharScale &&
         FCharSpacing == v->FCharSpacing && FBiDiMode == v->FBiDiMode &&
         FSubSuperScriptType == v->FSubSuperScriptType && FUnderlineType == v->FUnderlineType &&
         FUnderlineColor == v->FUnderlineColor && (!RVStyleNamesMatter || FStyleName == v->FStyleName);
}

// Expects a font name already in lower case, since two names that differ in case must give one
// hash. Only a few of the attributes that IsSimpleEqual compares are mixed in: styles that are
// equal then always share a hash, while a shared hash still needs the full comparison. Never add a
// field here that IsSimpleEqual ignores.
size_t TCustomRVFontInfo::EqualityHash(const UnicodeString& LowerFontName, Integer SizeDouble, TFontCharset Charset,
                                       TColor Color, TColor BackColor) {
  size_t h = std::hash<UnicodeString>{}(LowerFontName);
  for (Int64 v : {Int64(SizeDouble), Int64(Charset), Int64(Color), Int64(BackColor)})
    h = RVStyleHashMix(h, static_cast<uint64_t>(v));
  return h;
}

// Lower-cases with AnsiLowerCase to go with the AnsiSameText test in IsSimpleEqual; folding only
// ASCII letters would give equal styles different hashes.
size_t TCustomRVFontInfo::EqualityHash() const {
  return EqualityHash(AnsiLowerCase(FFontName), FSizeDouble, FCharset, FColor, FBackColor);
}

// The result true tells the caller that Hash has been filled and may be used to narrow the search.
bool TCustomRVFontInfo::MergeHash(size_t& Hash) const {
  Hash = EqualityHash();
  return true;
}

// Adds up a score in which a higher value means more alike; it only has meaning when compared with
// scores against the same style. A null Value or one of another class scores 0, which is not the
// lowest result possible, because unequal protection subtracts.
Integer TCustomRVFontInfo::SimilarityValue(const TCustomRVInfo* Value) const {
  auto* v = dynamic_cast<const TCustomRVFontInfo*>(Value);
  if (!v) return 0;
  // A style outside any sheet scores as in a pixel sheet.
  TRVStyleSheetBase* sheet = GetStyleSheet();
  // Divides the weight of the character spacing below. That is an integer division, so the scale
  // must not be zero.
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
  // Each of the four flags that agrees brings 50000, whether it is set in both styles or in
  // neither.
  for (const TStyleBit& b : kStyleBits)
    if (SameMember(FStyle, v->FStyle, b.style)) r += 50000;
  if (SameMember(FStyleEx, v->FStyleEx, rvfsOverline)) r += 50000;
  if (SameMember(FStyleEx, v->FStyleEx, rvfsAllCaps)) r += 50000;
  // Rewards two styles that are both plain or both decorated. Bold against italic agrees in two of
  // the four basic flags and gets this bonus, 150000; bold against plain agrees in three and gets
  // none, also 150000. Without the bonus plain text would be the closer match for bold.
  if ((FStyle.Empty() && FStyleEx.Empty()) == (v->FStyle.Empty() && v->FStyleEx.Empty())) r += 50000;
  // Unequal protection takes away as much as two agreeing flags bring, so a style with other
  // protection is picked only when little else fits.
  if (FProtection != v->FProtection) r -= 100000;
  if (SameMember(FOptions, v->FOptions, rvteoHTMLCode)) r += 50000;
  if (SameMember(FOptions, v->FOptions, rvteoRTFCode)) r += 50000;
  if (SameMember(FOptions, v->FOptions, rvteoDocXCode) && SameMember(FOptions, v->FOptions, rvteoDocXInRunCode))
    r += 50000;
  if (SameMember(FOptions, v->FOptions, rvteoHidden)) r += 5000;
  // Charset 1 is the default one, so against another charset it counts as a weak match worth a
  // quarter of a full one; two different specific charsets add nothing.
  if (FCharset == v->FCharset)
    r += 50000;
  else if (FCharset == 1 || v->FCharset == 1)
    r += 12500;
  return static_cast<Integer>(std::clamp<Int64>(r, INT32_MIN, INT32_MAX));
}

// Only these two attributes are lengths in the units of the style sheet. The font size has its own
// unit, and VShift and CharScale are percentages, so converting them would change the look of the
// text.
void TCustomRVFontInfo::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                                TRVStyleUnits NewUnits) {
  FCharSpacing = ARVStyle->GetAsDifferentUnitsEx(FCharSpacing, OldUnits, NewUnits);
  FEmptyWidth = ARVStyle->GetAsDifferentUnitsEx(FEmptyWidth, OldUnits, NewUnits);
}

// Reports which of PossibleProps have another value in Other. Font names are compared with ASCII
// case folding here, unlike in IsEqual, so names that differ only in the case of an accented
// letter are reported as different.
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

// Without a source style the defaults take its place, so a null Source is allowed.
TRVFontInfoProperties TCustomRVFontInfo::CalculateModifiedProperties(const TCustomRVFontInfo* Source,
                                                                     TRVFontInfoProperties PossibleProps) const {
  if (!Source) return CalculateModifiedProperties2(PossibleProps);
  return DifferingProperties(Source, PossibleProps);
}

TRVFontInfoProperties TCustomRVFontInfo::CalculateModifiedProperties2(TRVFontInfoProperties PossibleProps) const {
  // A style made without a collection holds the constructor's values, so nothing has to list the
  // defaults a second time. It lives only for this call.
  const TCustomRVFontInfo defaults(nullptr);
  return DifferingProperties(&defaults, PossibleProps);
}

// Symbol fonts are recognised by charset 2, the Windows symbol charset, or by a known font name,
// since a style may name such a font and still have another charset. The index that the lookup
// returns is not needed. SaveCSSToStream uses the answer to choose the font family text.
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

// The set of modified properties is no published property, so it is streamed by hand. It is
// written only when it has members and style templates are kept; reading accepts it at any time.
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

// A source that is a text style but not a TFontInfo changes only the shared attributes: the
// hyperlink flag, the next style and the modified set then stay as they are.
void TFontInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TFontInfo*>(Source)) {
    FNextStyleNo = src->FNextStyleNo;
    FJump = src->FJump;
    FModifiedProperties = src->FModifiedProperties;
  }
  TCustomRVFontInfo::Assign(Source);
}

// FModifiedProperties is left alone, so a caller that resets a style must decide itself what
// happens to that record.
void TFontInfo::Reset() {
  TCustomRVFontInfo::Reset();
  FNextStyleNo = -1;
  FJump = false;
}

// Adds what only sheet items have. Jump and the next style can be ignored through IgnoreList, but
// the two template ids cannot: FindSuchStyle therefore never returns a style tied to another
// template, however small its mask is.
bool TFontInfo::IsEqual(const TCustomRVFontInfo* Value, TRVFontInfoProperties IgnoreList) const {
  if (!TCustomRVFontInfo::IsEqual(Value, IgnoreList)) return false;
  auto* v = dynamic_cast<const TFontInfo*>(Value);
  if (!v) return true;
  return (IgnoreList.Contains(rvfiJump) || FJump == v->FJump) &&
         (IgnoreList.Contains(rvfiNextStyleNo) || FNextStyleNo == v->FNextStyleNo) &&
         FStyleTemplateId == v->FStyleTemplateId && FParaStyleTemplateId == v->FParaStyleTemplateId;
}

// IgnoreReferences skips only the next style, whose index has a meaning just within its own
// collection. The template ids are compared in every case between two TFontInfo objects.
bool TFontInfo::IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const {
  if (!TCustomRVFontInfo::IsSimpleEqual(Value, IgnoreReferences, IgnoreID)) return false;
  auto* v = dynamic_cast<const TFontInfo*>(Value);
  if (!v) return true;
  return FJump == v->FJump && FStyleTemplateId == v->FStyleTemplateId &&
         FParaStyleTemplateId == v->FParaStyleTemplateId && (IgnoreReferences || FNextStyleNo == v->FNextStyleNo);
}

// The template ids may be mixed in because IsSimpleEqual compares them too. FNextStyleNo may not:
// IsSimpleEqualEx can treat styles as equal although their raw indexes differ, and different
// hashes would keep them from ever being compared.
size_t TFontInfo::TemplateEqualityHash() const {
  size_t h = EqualityHash();
  h = RVStyleHashMix(h, static_cast<uint64_t>(Int64(FStyleTemplateId)));
  return RVStyleHashMix(h, static_cast<uint64_t>(Int64(FParaStyleTemplateId)));
}

bool TFontInfo::MergeHash(size_t& Hash) const {
  Hash = TemplateEqualityHash();
  return true;
}

// Compares a style of this collection with an incoming one, whose next-style index counts in the
// other collection and has to go through Mapping first. With Mapping holding 0, 5, 7, an incoming
// reference to 2 matches only if FNextStyleNo here is 7.
bool TFontInfo::IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList* Mapping) const {
  if (!IsSimpleEqual(Value, true, false)) return false;
  auto* v = dynamic_cast<const TFontInfo*>(Value);
  // An incoming style without a next style accepts whatever this one has.
  if (!v || v->FNextStyleNo < 0) return true;
  // A reference to an incoming style not mapped yet cannot be compared here; the styles count as
  // equal for now, and the merge checks the reference once its map is complete. The incoming
  // style keeps it either way.
  if (!Mapping || v->FNextStyleNo >= Mapping->Count()) return true;
  return Mapping->Get(v->FNextStyleNo) == FNextStyleNo;
}

// Hover attributes and the cursor are scored only when both styles are hyperlinks, because they
// say little about ordinary text. The colour terms weigh half as much as those of the resting
// text.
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

// Called after a merge, when each index of the incoming collection has its place in the merged
// one. A negative index means that there is no next style and must not be mapped.
void TFontInfo::FixReferencesAfterMerge(const TRVIntegerList* Mapping, const TRVIntegerList* TextStyleMapping) {
  TCustomRVFontInfo::FixReferencesAfterMerge(Mapping, TextStyleMapping);
  if (FNextStyleNo >= 0) FNextStyleNo = MapIndex(Mapping, FNextStyleNo);
}

// The shared calculation never reports Jump, so it is added here. A source that is null or no
// TFontInfo counts as not being a hyperlink, which makes Jump a modified property exactly when it
// is set.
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

// Adds to the recorded set and never takes members out, so a property recorded earlier stays
// recorded even if its value equals that of Source now.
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

// Attributes that are not parameters keep the values the constructor gave them. The returned style
// belongs to the collection, so the caller must not delete it.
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

// An index outside the collection gives the error style instead of null, so callers may use the
// result without a check. They must not take that result as proof that the index is valid.
TFontInfo* TFontInfos::GetItem(Integer Index) const {
  if (Index < 0 || Index >= Count()) return InvalidItem();
  return static_cast<TFontInfo*>(Items(Index));
}

// Copies Value into the existing item, so pointers to that item stay good. Index must be inside
// the collection, as there is no fallback to the error style here.
void TFontInfos::SetItem(Integer Index, TFontInfo* Value) { Items(Index)->Assign(Value); }

// Made on first use and kept from then on, so it shows the look of style 0 at that moment and does
// not follow later changes. An empty collection leaves it with default attributes. It is owned
// here but is no item: Count and the searches do not include it.
TFontInfo* TFontInfos::InvalidItem() const {
  if (!FInvalidItem) {
    FInvalidItem = std::make_unique<TErrFontInfo>(dynamic_cast<TRVStyleSheetBase*>(Owner()));
    if (Count() > 0) FInvalidItem->Assign(Items(0));
    // Has to follow the copy above, which would otherwise overwrite the two warning colours.
    FInvalidItem->SetBackColor(clRed);
    FInvalidItem->SetColor(clWhite);
  }
  return FInvalidItem.get();
}

// Assigning through InvalidItem makes the error style first if needed. The test keeps it from
// being copied onto itself when a caller passes back the pointer it got.
void TFontInfos::SetInvalidItem(TFontInfo* Value) {
  TFontInfo* item = InvalidItem();
  if (Value != item) item->Assign(Value);
}

bool TFontInfos::AreStylesEqual(const TCustomRVInfo* A, const TCustomRVInfo* B) const {
  return static_cast<const TFontInfo*>(A)->IsEqual(static_cast<const TFontInfo*>(B), TRVFontInfoProperties{});
}

// Looks first only among styles with the same hyperlink flag, so text does not turn into a link or
// a link into text just because the fonts are alike. If no such style exists, all styles are
// candidates.
Integer TFontInfos::FindMostSimilar(const TCustomRVInfo* S) const {
  auto* incoming = dynamic_cast<const TFontInfo*>(S);
  bool jump = incoming && incoming->Jump();
  Integer r = FindMostSimilarIn(S, [jump](const TCustomRVInfo* c) { return static_cast<const TFontInfo*>(c)->Jump() == jump; });
  return r >= 0 ? r : FindMostSimilarIn(S, nullptr);
}

// Mask names the properties that must agree, while IsEqual wants those to ignore, hence the
// subtraction. BaseStyle is tried first, so text keeps its style when there are duplicates: if
// styles 1 and 3 are both suitable and BaseStyle is 3, the answer is 3. The result is -1 if
// nothing fits.
Integer TFontInfos::FindSuchStyle(Integer BaseStyle, const TFontInfo* Style, TRVFontInfoProperties Mask) const {
  TRVFontInfoProperties ignore = RVAllFontInfoProperties - Mask;
  if (BaseStyle >= 0 && BaseStyle < Count() && Style->IsEqual(GetItem(BaseStyle), ignore)) return BaseStyle;
  for (Integer i = 0; i < Count(); ++i)
    if (i != BaseStyle && Style->IsEqual(GetItem(i), ignore)) return i;
  return -1;
}

// Never returns -1: where the search fails, a copy of Style is added. This can make the collection
// grow, so do not call it while looping up to a count taken earlier.
Integer TFontInfos::FindSuchStyleEx(Integer BaseStyle, const TFontInfo* Style, TRVFontInfoProperties Mask) {
  Integer r = FindSuchStyle(BaseStyle, Style, Mask);
  return r >= 0 ? r : AddCopy(Style)->Index();
}

TFontInfo* TFontInfos::AddCopy(const TFontInfo* Style) {
  TFontInfo* added = Add();
  // Assign takes a pointer to a non-const object, which is the only reason for the cast.
  added->Assign(const_cast<TFontInfo*>(Style));
  // Comes after Assign so that the new style is non-standard whatever was copied from Style.
  added->SetStandard(false);
  return added;
}

// The shared search behind the FindStyleWith methods. A style qualifies if has accepts it and it
// equals the base style in everything outside Ignore. Ignore must name the very properties that
// has tests; otherwise IsEqual would demand the base's old value while has demands the new one,
// and nothing could be found.
Integer TFontInfos::FindStyleWithAttribute(Integer BaseStyle, TRVFontInfoProperties Ignore,
                                           const std::function<bool(const TFontInfo*)>& has) const {
  // Only an index of the collection is ever answered, even when BaseStyle is outside it (its
  // style is then the error style).
  const TFontInfo* base = GetItem(BaseStyle);
  bool baseInside = BaseStyle >= 0 && BaseStyle < Count();
  // The base style needs no comparison with itself, and answering it first avoids a needless
  // change of style.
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

// Flags outside Mask must be as in the base style, and flags of Value outside Mask have no effect.
// With Mask bold and italic and Value italic, a bold base leads to a style that is italic and not
// bold, with the same underline and strikeout as the base.
Integer TFontInfos::FindStyleWithFontStyle(Integer BaseStyle, TFontStyles Value, TFontStyles Mask) const {
  TRVFontInfoProperties ignore;
  for (const TStyleBit& b : kStyleBits)
    if (Mask.Contains(b.style)) ignore += b.prop;
  return FindStyleWithAttribute(BaseStyle, ignore, [Value, Mask](const TFontInfo* s) {
    return (s->Style() * Mask) == (Value * Mask);
  });
}

Integer TFontInfos::FindStyleWithFontSize(Integer BaseStyle, Integer Size) const {
  // The size must also be a whole one: 21 half points is 10.5 and must not pass for 10 or 11.
  return FindStyleWithAttribute(BaseStyle, {rvfiSize},
                                [Size](const TFontInfo* s) { return s->Size() == Size && s->SizeDouble() % 2 == 0; });
}

Integer TFontInfos::FindStyleWithColor(Integer BaseStyle, TColor Color, TColor BackColor) const {
  return FindStyleWithAttribute(BaseStyle, {rvfiColor, rvfiBackColor}, [Color, BackColor](const TFontInfo* s) {
    return s->Color() == Color && s->BackColor() == BackColor;
  });
}

Integer TFontInfos::FindStyleWithFontName(Integer BaseStyle, const TFontName& FontName) const {
  // The name must match exactly, including case, which is stricter than the comparison in IsEqual.
  // FontName is captured by reference, which is fine because the function runs only during this
  // call.
  return FindStyleWithAttribute(BaseStyle, {rvfiFontName},
                                [&FontName](const TFontInfo* s) { return s->FontName() == FontName; });
}

// Overline, capitals, back colour and all else that a TFont cannot express must be as in the base
// style. That keeps these attributes when only the font of some text is changed.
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

// =============================================================================================
// Text styles in INI sections, RTF, OOXML and CSS

namespace {

// The yes/no keys of the font's flags, in writing order.
struct TFlagKey {
  const char16_t* Word;
  // Two keys may share a member: DocXCode and DocXInRunCode both have rvfiDocXCode, so a property
  // set can only write both or neither.
  TRVFontInfoProperty Member;
  bool (*Get)(const TCustomRVFontInfo&);
  // Can only switch the flag on. The loader therefore has to clear the flag sets before it goes
  // through the keys.
  void (*Set)(TCustomRVFontInfo&);
};

template <TFontStyle S>
bool HasStyle(const TCustomRVFontInfo& f) { return f.Style().Contains(S); }
template <TFontStyle S>
void AddStyle(TCustomRVFontInfo& f) { f.SetStyle(f.Style().Include(S)); }
template <TRVFontStyle S>
bool HasStyleEx(const TCustomRVFontInfo& f) { return f.StyleEx().Contains(S); }
template <TRVFontStyle S>
void AddStyleEx(TCustomRVFontInfo& f) { f.SetStyleEx(f.StyleEx().Include(S)); }
template <TRVTextOption O>
bool HasOption(const TCustomRVFontInfo& f) { return f.Options().Contains(O); }
template <TRVTextOption O>
void AddOption(TCustomRVFontInfo& f) { f.SetOptions(f.Options().Include(O)); }

const TFlagKey StyleFlagKeys[] = {
    {u"Bold", rvfiBold, HasStyle<fsBold>, AddStyle<fsBold>},
    {u"Underline", rvfiUnderline, HasStyle<fsUnderline>, AddStyle<fsUnderline>},
    {u"StrikeOut", rvfiStrikeout, HasStyle<fsStrikeOut>, AddStyle<fsStrikeOut>},
    {u"Italic", rvfiItalic, HasStyle<fsItalic>, AddStyle<fsItalic>},
    {u"Overline", rvfiOverline, HasStyleEx<rvfsOverline>, AddStyleEx<rvfsOverline>},
    {u"Caps", rvfiAllCaps, HasStyleEx<rvfsAllCaps>, AddStyleEx<rvfsAllCaps>},
};
// Written after "Protection".
const TFlagKey OptionFlagKeys[] = {
    {u"Hidden", rvfiHidden, HasOption<rvteoHidden>, AddOption<rvteoHidden>},
    {u"RTFCode", rvfiRTFCode, HasOption<rvteoRTFCode>, AddOption<rvteoRTFCode>},
    {u"HTMLCode", rvfiHTMLCode, HasOption<rvteoHTMLCode>, AddOption<rvteoHTMLCode>},
    {u"DocXCode", rvfiDocXCode, HasOption<rvteoDocXCode>, AddOption<rvteoDocXCode>},
    {u"DocXInRunCode", rvfiDocXCode, HasOption<rvteoDocXInRunCode>, AddOption<rvteoDocXInRunCode>},
};

// The hand cursor of hyperlinks that INI files leave out.
constexpr TCursor DefaultJumpCursor = 101;

// Protection kept in files: rvprStyleProtect to rvprSticking2.
constexpr uint64_t INIProtectionMask = 0x3FF;

// A text style is never written with this many styles; a larger count is a damaged file whose
// styles (missing keys read as defaults) would only fill memory.
constexpr Integer MaxTextStylesInINI = 10000;

// Indexed by the value of TRVUnderlineType, as is the OOXML table below. Both must follow the
// order of that enumeration; the first entry is the plain underline.
const char* const RTFUnderlineWords[] = {"ul",       "ulth",       "uldb",      "uld",        "ulthd",
                                         "uldash",   "ulthdash",   "ulldash",   "ulthldash",  "uldashd",
                                         "ulthdashd", "uldashdd",  "ulthdashdd"};
const char* const OOXMLUnderlineKinds[] = {"single",     "thick",        "double",    "dotted",
                                           "dottedHeavy", "dash",        "dashedHeavy", "dashLong",
                                           "dashLongHeavy", "dotDash",   "dashDotHeavy", "dotDotDash",
                                           "dashDotDotHeavy"};

// The array size is part of the parameter type, so a table with another number of entries does not
// compile. A value out of range gives the plain underline; a negative one becomes a huge size_t
// and takes the same way.
TRVAnsiString UnderlineWord(const char* const (&words)[13], TRVUnderlineType t) {
  const auto i = static_cast<size_t>(t);
  return i < 13 ? words[i] : words[0];
}

// VShift (percent of the font size) in half points; a shift of an absurd style saturates.
Integer VShiftInHalfPoints(Integer vShift, Integer sizeDouble) {
  // The sign comes from vShift alone, because the size of a style in pixels is negative. A shift
  // of -25 at 24 half points gives -25 * 24 / 100 = -6. Floating point keeps the product of two
  // large values from overflowing before the clamp.
  const long double v = static_cast<long double>(vShift) * std::abs(static_cast<long double>(sizeDouble)) / 100;
  const Int64 r = Round(v);
  return static_cast<Integer>(std::clamp<Int64>(r, INT32_MIN, INT32_MAX));
}

// The amount of a size in half points: RTF and OOXML sizes are positive, so a size in pixels
// (negative) is written by its amount; an absurd size saturates.
Integer HalfPointsOf(Integer sizeDouble) { return sizeDouble == INT32_MIN ? INT32_MAX : std::abs(sizeDouble); }

// Looks at the script type only. Text that is just shifted by VShift keeps its full size.
bool IsSubOrSuper(const TCustomRVFontInfo* f) { return f->SubSuperScriptType() != rvsssNormal; }

// The value of font-size; a sub- or superscript is two thirds of the size.
TRVAnsiString CSSFontSize(const TCustomRVFontInfo* f) {
  const bool small = IsSubOrSuper(f);
  // Positive sizes go out in points, where 21 becomes 10.5. Zero and negative sizes take the pixel
  // way below: -20 half units are 10 at 72 to the inch, and MulDiv(-20, 96, 144) rounds that to
  // -13, written as 13px.
  if (f->SizeDouble() > 0) {
    if (small) return RVGetPointsText(RVRoundTwoThirds(f->Size()));
    return RVGetPointsText(static_cast<Extended>(f->SizeDouble()) / 2);
  }
  const Integer px = small ? -MulDiv(RVRoundTwoThirds(f->Size()), 96, 72) : -MulDiv(f->SizeDouble(), 96, 144);
  return RVIntToStrA(px) + "px";
}

// "sub", "super" or empty.
TRVAnsiString CSSVerticalAlign(const TCustomRVFontInfo* f) {
  // The script type wins; only a normal style is judged by its shift. The amount of the shift is
  // lost, since just its direction is turned into a keyword.
  switch (f->SubSuperScriptType()) {
    case rvsssSubscript: return "sub";
    case rvsssSuperScript: return "super";
    default: break;
  }
  if (f->VShift() < 0) return "sub";
  if (f->VShift() > 0) return "super";
  return "";
}

}  // namespace

void TCustomRVFontInfo::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  SaveToINIEx(ini, Section, fs, RVAllFontInfoProperties);
}

void TCustomRVFontInfo::SaveToINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                                    TRVFontInfoProperties Properties) {
  // The base part does not depend on Properties, and neither does the paragraph template id at the
  // end.
  TCustomFontOrParaRVInfo::SaveToINI(ini, Section, fs);
  const auto has = [&](TRVFontInfoProperty p) { return Properties.Contains(p); };
  const auto key = [&](const char16_t* w) { return RVStyleKey(fs, w); };
  // The default passed to each of these calls is also the value taken when the key is missing on
  // loading. Change the two together, or a style would come back different from how it was saved.
  const auto writeInt = [&](TRVFontInfoProperty p, const char16_t* w, Integer def, Integer v) {
    if (has(p)) RVIniWriteInteger(ini, Section, key(w), def, v);
  };
  const auto writeFlags = [&](const auto& keys) {
    for (const TFlagKey& k : keys)
      if (has(k.Member)) RVIniWriteBoolean(ini, Section, key(k.Word), false, k.Get(*this));
  };
  if (has(rvfiFontName)) RVIniWriteUnicodeString(ini, Section, key(u"Name"), UnicodeString(), FFontName);
  // The test is for unequal to zero because the remainder of a negative odd size is -1. A size of
  // 24 is stored as Size 12, and 21 as SizeDouble 21.
  if (has(rvfiSize)) {
    // Half points only when the size needs them; whole points keep older readers working.
    if (FSizeDouble % 2 != 0)
      RVIniWriteInteger(ini, Section, key(u"SizeDouble"), 20, FSizeDouble);
    else
      RVIniWriteInteger(ini, Section, key(u"Size"), 10, FSizeDouble / 2);
  }
  writeInt(rvfiColor, u"Color", clWindowText, FColor);
  writeInt(rvfiBackColor, u"BackColor", clNone, FBackColor);
  writeInt(rvfiHoverBackColor, u"HoverBackColor", clNone, FHoverBackColor);
  writeInt(rvfiHoverColor, u"HoverColor", clNone, FHoverColor);
  if (has(rvfiHoverUnderline))
    RVIniWriteBoolean(ini, Section, key(u"HoverUnderline"), false, FHoverEffects.Contains(rvheUnderline));
  writeInt(rvfiJumpCursor, u"JumpCursor", DefaultJumpCursor, FJumpCursor);
  writeInt(rvfiCharset, u"Charset", 1, FCharset);
  writeInt(rvfiCharScale, u"CharScale", 100, FCharScale);
  writeInt(rvfiCharSpacing, u"CharSpacing", 0, FCharSpacing);
  writeInt(rvfiBiDiMode, u"BiDiMode", 0, FBiDiMode);
  writeFlags(StyleFlagKeys);
  // Masked in the same way when loading, so only the options meant for files pass in either
  // direction.
  writeInt(rvfiProtection, u"Protection", 0, static_cast<Integer>(FProtection.Bits() & INIProtectionMask));
  writeFlags(OptionFlagKeys);
  writeInt(rvfiVShift, u"VShift", 0, FVShift);
  writeInt(rvfiEmptyWidth, u"EmptyWidth", 0, FEmptyWidth);
  writeInt(rvfiSubSuperScriptType, u"Script", 0, FSubSuperScriptType);
  writeInt(rvfiUnderlineType, u"UnderlineType", 0, FUnderlineType);
  writeInt(rvfiUnderlineColor, u"UnderlineColor", clNone, FUnderlineColor);
  writeInt(rvfiHoverUnderlineColor, u"HoverUnderlineColor", clNone, FHoverUnderlineColor);
  RVIniWriteInteger(ini, Section, key(u"ParaStyleTemplateId"), -1, FParaStyleTemplateId);
}

void TCustomRVFontInfo::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                                    const UnicodeString& DefName) {
  TCustomFontOrParaRVInfo::LoadFromINI(ini, Section, fs, DefName);
  const auto key = [&](const char16_t* w) { return RVStyleKey(fs, w); };
  const auto readInt = [&](const char16_t* w, Integer def) { return ini->ReadInteger(Section, key(w), def); };
  RVIniReadUnicodeString(ini, Section, key(u"Name"), FFontName, u"Arial");
  // Any size in half points that is there wins, an odd size in pixels (negative) included.
  const Integer sizeDouble = readInt(u"SizeDouble", 0);
  // Zero is also what a missing key gives, so it cannot be stored as a size in half points. The
  // fallback of 10 leads to 20 half points, the default of the class.
  if (sizeDouble == 0)
    SetSize(readInt(u"Size", 10));
  else
    FSizeDouble = sizeDouble;
  FColor = readInt(u"Color", clWindowText);
  FBackColor = readInt(u"BackColor", clNone);
  FHoverBackColor = readInt(u"HoverBackColor", clNone);
  FHoverColor = readInt(u"HoverColor", clNone);
  FCharset = static_cast<TFontCharset>(readInt(u"Charset", 1));
  FCharScale = readInt(u"CharScale", 100);
  FCharSpacing = readInt(u"CharSpacing", 0);
  FBiDiMode = RVIniReadOrdinal(ini, Section, key(u"BiDiMode"), rvbdUnspecified);
  // These sets are cleared first because the flag keys below only add members; without this, flags
  // from before the load would remain.
  FHoverEffects = {};
  FStyle = {};
  FStyleEx = {};
  FOptions = {};
  if (RVIniReadBoolean(ini, Section, key(u"HoverUnderline"), false)) FHoverEffects.Include(rvheUnderline);
  for (const TFlagKey& k : StyleFlagKeys)
    if (RVIniReadBoolean(ini, Section, key(k.Word), false)) k.Set(*this);
  // Bits outside the mask are dropped, so a number from a damaged file cannot set options that
  // files do not carry.
  FProtection = TRVProtectOptions::FromBits(static_cast<uint32_t>(readInt(u"Protection", 0)) & INIProtectionMask);
  for (const TFlagKey& k : OptionFlagKeys)
    if (RVIniReadBoolean(ini, Section, key(k.Word), false)) k.Set(*this);
  // Files of old versions protect single-symbol styles this way.
  if (RVIniReadBoolean(ini, Section, key(u"SingleSymbols"), false))
    FProtection.Include(rvprStyleProtect).Include(rvprDoNotAutoSwitch);
  FVShift = readInt(u"VShift", 0);
  FEmptyWidth = readInt(u"EmptyWidth", 0);
  FSubSuperScriptType = RVIniReadOrdinal(ini, Section, key(u"Script"), rvsssNormal);
  FUnderlineType = RVIniReadOrdinal(ini, Section, key(u"UnderlineType"), rvutNormal);
  FUnderlineColor = readInt(u"UnderlineColor", clNone);
  FHoverUnderlineColor = readInt(u"HoverUnderlineColor", clNone);
  FParaStyleTemplateId = readInt(u"ParaStyleTemplateId", -1);
}

// The two hyperlink arguments have no use here because this class has no Jump field; TFontInfo
// takes them up after calling this.
void TCustomRVFontInfo::LoadFromINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                                      bool JumpByDefault, TCursor DefJumpCursor) {
  LoadFromINI(ini, Section, fs, u"Font Style");
}

void TFontInfo::SaveToINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                            TRVFontInfoProperties Properties) {
  TCustomRVFontInfo::SaveToINIEx(ini, Section, fs, Properties);
  // Written in full for both values, since a missing key does not mean No on loading: it means the
  // default for the position of the style, which is a hyperlink for styles 4 and 5.
  if (Properties.Contains(rvfiJump)) ini->WriteString(Section, RVStyleKey(fs, u"Jump"), FJump ? u"Yes" : u"No");
  if (Properties.Contains(rvfiNextStyleNo)) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"NextStyleNo"), -1, FNextStyleNo);
  if (Properties.Contains(rvfiUnicode)) RVIniWriteBoolean(ini, Section, RVStyleKey(fs, u"Unicode"), false, FUnicode);
}

void TFontInfo::LoadFromINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                              bool JumpByDefault, TCursor DefJumpCursor) {
  TCustomRVFontInfo::LoadFromINIEx(ini, Section, fs, JumpByDefault, DefJumpCursor);
  const UnicodeString jumpKey = RVStyleKey(fs, u"Jump");
  FNextStyleNo = ini->ReadInteger(Section, RVStyleKey(fs, u"NextStyleNo"), -1);
  const UnicodeString jump = ini->ReadString(Section, jumpKey, UnicodeString());
  // An absent or empty key means that the file says nothing about hyperlinks, so both the flag and
  // the cursor come from the caller. Once the key is there, the cursor is read from the file as
  // well.
  if (jump.empty()) {
    FJump = JumpByDefault;
    FJumpCursor = DefJumpCursor;
  } else {
    // The case of the word does not matter; any text other than "yes" counts as no.
    FJump = UpperCase(jump) == u"YES";
    FJumpCursor = static_cast<TCursor>(ini->ReadInteger(Section, RVStyleKey(fs, u"JumpCursor"), DefaultJumpCursor));
  }
  // Loading also writes to ini: the outcome is stored, so a later load finds the key and no longer
  // uses JumpByDefault.
  ini->WriteString(Section, jumpKey, FJump ? u"Yes" : u"No");
}

void TFontInfos::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section) const {
  ini->WriteInteger(Section, u"FontsCount", Count());
  // The key prefix must stay exactly as LoadFromINI builds it, or saved styles will not be found.
  for (Integer i = 0; i < Count(); ++i) GetItem(i)->SaveToINI(ini, Section, u"Font%s" + IntToStr(i));
}

void TFontInfos::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, TCursor DefJumpCursor) {
  // A missing count means the six styles of a new sheet. A negative count becomes 0 and leaves the
  // collection empty.
  const Integer n = std::clamp(ini->ReadInteger(Section, u"FontsCount", 6), 0, MaxTextStylesInINI);
  Clear();
  // Styles 4 and 5 are the hyperlinks of a new sheet.
  for (Integer i = 0; i < n; ++i)
    Add()->LoadFromINIEx(ini, Section, u"Font%s" + IntToStr(i), i == 4 || i == 5, DefJumpCursor);
}

// Gathers the control words of the style in one string and writes it at once. Nothing ends the
// last control word, so the caller has to write a delimiter before any text that follows.
void TCustomRVFontInfo::SaveRTFToStream(TStream* Stream, const TRVIntegerList* StyleToFont,
                                        TCustomRVRTFTables* RTFTables, const TRVStyleUnitsConverter* RVStyle,
                                        bool InheritedStyle) const {
  TRVAnsiString s;
  const auto num = [](const char* word, Integer v) { return TRVAnsiString(word) + RVIntToStrA(v); };
  if (FStyle.Contains(fsBold)) s += "\\b";
  if (FStyle.Contains(fsItalic)) s += "\\i";
  if (FStyle.Contains(fsUnderline)) {
    s += "\\" + UnderlineWord(RTFUnderlineWords, FUnderlineType);
    // RTF refers to colours by their number in the colour table, so a colour has to be in
    // RTFTables for this to give a usable number.
    if (FUnderlineColor != clNone) s += num("\\ulc", RVGetRTFColorNumber(RTFTables, FUnderlineColor));
  }
  if (FStyle.Contains(fsStrikeOut)) s += "\\strike";
  if (FSubSuperScriptType == rvsssSubscript) s += "\\sub";
  if (FSubSuperScriptType == rvsssSuperScript) s += "\\super";
  const Integer shift = VShiftInHalfPoints(FVShift, FSizeDouble);
  if (FVShift > 0) s += num("\\up", shift);
  // This word takes a positive amount, so the sign is turned. The smallest Integer has no positive
  // counterpart and is replaced by the largest one.
  if (FVShift < 0) s += num("\\dn", shift == INT32_MIN ? INT32_MAX : -shift);
  if (FCharScale != 100) s += num("\\charscalex", FCharScale);
  if (FCharSpacing != 0) s += num("\\expndtw", RVStyle->GetAsTwips(FCharSpacing));
  if (FStyleEx.Contains(rvfsAllCaps)) s += "\\caps";
  if (FBiDiMode == rvbdLeftToRight) s += "\\ltrch";
  if (FBiDiMode == rvbdRightToLeft) s += "\\rtlch";
  if (FCharset != 1) {
    // A charset without a known language gives 0, and then no language is written.
    const Word lang = RVCharsetToLanguage(FCharset);
    if (lang != 0) s += num("\\lang", lang);
  }
  if (FOptions.Contains(rvteoHidden)) s += "\\v";
  // RTF has a single word for protected text, so it is used only when both changing and deleting
  // are forbidden.
  if (FProtection.Contains(rvprModifyProtect) && FProtection.Contains(rvprDeleteProtect)) s += "\\protect";
  // An RTF reader that finds no \fs assumes 24 half points, so the size is written even when it is
  // the default of this class. Only for an inherited style is a size of 20 left out.
  if (!InheritedStyle || FSizeDouble != 20) s += num("\\fs", HalfPointsOf(FSizeDouble));
  if (FBackColor != clNone) s += num("\\chcbpat", RVGetRTFColorNumber(RTFTables, FBackColor));
  if (FColor != clWindowText) s += num("\\cf", RVGetRTFColorNumber(RTFTables, FColor));
  RVFWrite(*Stream, s);
}

// Writes one element for each selected property, even for default values, because an explicit
// "off" is what overrides a value coming from a parent style. Choose Properties accordingly:
// everything in it becomes direct formatting.
TRVAnsiString TCustomRVFontInfo::GetOOXMLStr(const TRVStyleUnitsConverter* RVStyle,
                                             TRVFontInfoProperties Properties) const {
  const auto has = [&](TRVFontInfoProperty p) { return Properties.Contains(p); };
  // The elements in the order of the schema's run properties: readers that check the schema
  // reject any other order.
  TRVAnsiString s;
  if (has(rvfiFontName)) s += RVGetOOXMLFontsProp(FFontName);
  if (has(rvfiBold)) s += RVGetOOXMLBoolProp("b", FStyle.Contains(fsBold));
  if (has(rvfiItalic)) s += RVGetOOXMLBoolProp("i", FStyle.Contains(fsItalic));
  if (has(rvfiAllCaps)) s += RVGetOOXMLBoolProp("caps", FStyleEx.Contains(rvfsAllCaps));
  if (has(rvfiStrikeout)) s += RVGetOOXMLBoolProp("strike", FStyle.Contains(fsStrikeOut));
  if (has(rvfiColor)) s += RVGetOOXMLColorProp("color", FColor);
  if (has(rvfiCharSpacing)) s += RVGetOOXMLIntProp("spacing", RVStyle->GetAsTwips(FCharSpacing));
  if (has(rvfiCharScale)) s += RVGetOOXMLIntProp("w", FCharScale);
  if (has(rvfiVShift)) s += RVGetOOXMLIntProp("position", VShiftInHalfPoints(FVShift, FSizeDouble));
  if (has(rvfiSize)) s += RVGetOOXMLIntProp("sz", HalfPointsOf(FSizeDouble));
  // The colour is an attribute of the underline element, not an element of its own, so it is
  // prepared first and joined to whichever form is written.
  const TRVAnsiString underlineColor =
      has(rvfiUnderlineColor) ? " w:color=\"" + RVGetOOXMLColorStr(FUnderlineColor, true) + "\"" : TRVAnsiString();
  // Three outcomes: an underline with its kind and, if selected, its colour; an explicit "none",
  // which needs no colour; or, if only the colour is selected, an element without a kind, which
  // leaves the kind to the parent style.
  if (has(rvfiUnderline)) {
    if (FStyle.Contains(fsUnderline))
      s += "<w:u w:val=\"" + UnderlineWord(OOXMLUnderlineKinds, FUnderlineType) + "\"" + underlineColor + "/>";
    else
      s += "<w:u w:val=\"none\"/>";
  } else if (has(rvfiUnderlineColor)) {
    s += "<w:u" + underlineColor + "/>";
  }
  if (has(rvfiBackColor))
    s += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + RVGetOOXMLColorStr(FBackColor, true) + "\"/>";
  // "baseline" is written for normal text so that it undoes a script position of the parent style.
  if (has(rvfiSubSuperScriptType))
    s += RVGetOOXMLStrProp("vertAlign", FSubSuperScriptType == rvsssSubscript     ? "subscript"
                                        : FSubSuperScriptType == rvsssSuperScript ? "superscript"
                                                                                  : "baseline");
  if (has(rvfiBiDiMode)) s += RVGetOOXMLBoolProp("rtl", FBiDiMode == rvbdRightToLeft);
  return s;
}

// Takes on only the plain underline without colours; all others are drawn by GetCSSBottomBorder.
// The two conditions complement each other, so an underline never appears twice. Keep them in
// step.
TRVAnsiString TCustomRVFontInfo::GetCSSTextDecoration(bool Hover) const {
  TRVAnsiString s;
  // A hover colour alone is enough to move the underline to the border, even at rest. Otherwise
  // the line would jump from one kind to the other when the mouse enters.
  if ((FStyle.Contains(fsUnderline) || (Hover && FHoverEffects.Contains(rvheUnderline))) &&
      FUnderlineType == rvutNormal && FUnderlineColor == clNone && FHoverUnderlineColor == clNone)
    RVAppendWithSpaceA(s, "underline");
  if (FStyle.Contains(fsStrikeOut)) RVAppendWithSpaceA(s, "line-through");
  if (FStyleEx.Contains(rvfsOverline)) RVAppendWithSpaceA(s, "overline");
  // Gives "none" instead of an empty string so that the result is always a valid value and can
  // switch off an inherited decoration.
  return s.empty() ? "none" : s;
}

// Stands in for text-decoration where an underline has a kind or a colour of its own. Returns a
// whole declaration without the closing semicolon, or an empty string if there is no line or it is
// a plain one.
TRVAnsiString TCustomRVFontInfo::GetCSSBottomBorder(bool Hover) const {
  if (!FStyle.Contains(fsUnderline) && !(Hover && FHoverEffects.Contains(rvheUnderline))) return "";
  TColor color = FUnderlineColor;
  if (Hover && FHoverUnderlineColor != clNone) color = FHoverUnderlineColor;
  // A plain underline without colours is text-decoration's.
  if (FUnderlineType == rvutNormal && color == clNone && FHoverUnderlineColor == clNone) return "";
  const Integer w = RVGetDefaultLineThickness(Size());
  TRVAnsiString s;
  switch (FUnderlineType) {
    case rvutNormal: s = "solid " + RVIntToStrA(w) + "px"; break;
    case rvutThick: s = "solid " + RVIntToStrA(2 * w) + "px"; break;
    // Has no width, so CSS uses its medium default; a thin line would leave no room for two
    // strokes.
    case rvutDouble: s = "double"; break;
    case rvutDotted: s = "dotted " + RVIntToStrA(w) + "px"; break;
    case rvutThickDotted: s = "dotted " + RVIntToStrA(2 * w) + "px"; break;
    // CSS borders know neither long dashes nor dash-dot patterns, so these kinds become plain
    // dashes. The remaining heavy kinds end in the default branch at double width.
    case rvutDashed:
    case rvutLongDashed:
    case rvutDashDotted:
    case rvutDashDotDotted: s = "dashed " + RVIntToStrA(w) + "px"; break;
    default: s = "dashed " + RVIntToStrA(2 * w) + "px"; break;
  }
  // If no colour is set, none is written, and CSS then draws the border in the text colour.
  if (color != clNone) s += " " + RVGetHTMLColorStrA(color, false);
  return "border-bottom: " + s;
}

// With a base style, most attributes are written only where they differ from it, on the assumption
// that the output is applied on top of the base's CSS. Without one, the main font attributes are
// always written and the rarer ones only when set.
void TCustomRVFontInfo::SaveCSSToStream(TStream* Stream, const TCustomRVFontInfo* BaseStyle, bool Multiline,
                                        bool UTF8, bool Jump, const TRVAnsiString& Indent) const {
  const TCustomRVFontInfo* b = BaseStyle;
  const auto write = [&](const TRVAnsiString& text) { RVWriteAnsiStrOptLn(Stream, Indent + text, Multiline); };
  // 1. Size. Sub- and superscripts are two thirds of their size; between a normal style and a
  // sub- or superscript the sizes as written decide.
  {
    bool differs = !b;
    if (b) {
      // Like is compared with like where possible, and the written text decides in the mixed case.
      // A 12-point subscript and a normal 8-point style both come out as 8 points, so no size is
      // needed.
      if (!IsSubOrSuper(this) && !IsSubOrSuper(b))
        differs = FSizeDouble != b->FSizeDouble;
      else if (IsSubOrSuper(this) && IsSubOrSuper(b))
        differs = RVRoundTwoThirds(Size()) != RVRoundTwoThirds(b->Size());
      else
        differs = CSSFontSize(this) != CSSFontSize(b);
    }
    if (differs) write("font-size: " + CSSFontSize(this) + ";");
  }
  const bool hidden = FOptions.Contains(rvteoHidden);
  if (hidden && !(b && b->FOptions.Contains(rvteoHidden))) write("display: none;");
  // Without a base, only a direction that is actually specified is written, so the text otherwise
  // follows its paragraph.
  if (b ? FBiDiMode != b->FBiDiMode : FBiDiMode != rvbdUnspecified)
    write(" direction: " + RVGetCSSDirectionStr(FBiDiMode) + ";");
  if (!b || !SameText(FFontName, b->FFontName))
    write("font-family: " + RVUnicodeToAnsiOrUTF8(RVGetCSSFontFamilyEx(FFontName, IsSymbolCharset()), UTF8) + ";");
  const bool italic = FStyle.Contains(fsItalic), bold = FStyle.Contains(fsBold);
  if (!b || italic != b->FStyle.Contains(fsItalic))
    write(TRVAnsiString("font-style: ") + (italic ? "italic" : "normal") + ";");
  if (!b || bold != b->FStyle.Contains(fsBold)) write(TRVAnsiString("font-weight: ") + (bold ? "bold" : "normal") + ";");
  if (!b || FColor != b->FColor) write("color: " + RVGetHTMLColorStrA(FColor, false) + ";");
  // The spacing is a length in the units of the style sheet, so it needs a converter to become a
  // CSS size.
  if (b ? FCharSpacing != b->FCharSpacing : FCharSpacing != 0)
    write("letter-spacing: " + RVStyleUnitsOf(this)->GetCSSSize(FCharSpacing) + ";");
  const bool caps = FStyleEx.Contains(rvfsAllCaps), baseCaps = b && b->FStyleEx.Contains(rvfsAllCaps);
  // Inherited capitals have to be undone explicitly, but without a base there is nothing to undo
  // and normal text gets no declaration.
  if (caps && !baseCaps) write("text-transform: uppercase;");
  if (!caps && baseCaps) write("text-transform: none;");
  // Without a base, a transparent background is left out of multi-line output but written in the
  // single-line form.
  if (b ? FBackColor != b->FBackColor : (FBackColor != clNone || !Multiline))
    write("background-color: " + RVGetCSSBackColorStr(FBackColor) + ";");
  // A base shifted where this style is not: "baseline" undoes the base's shift (an empty value
  // would be no CSS at all).
  const TRVAnsiString vAlign = CSSVerticalAlign(this);
  if (!vAlign.empty() && (!b || CSSVerticalAlign(b) != vAlign))
    write("vertical-align: " + vAlign + ";");
  else if (vAlign.empty() && b && !CSSVerticalAlign(b).empty())
    write("vertical-align: baseline;");
  const TRVAnsiString decoration = GetCSSTextDecoration(false);
  // Browsers underline links by themselves, so for a hyperlink "none" is written even if the base
  // style has it too.
  if (!b || decoration != b->GetCSSTextDecoration(false) || (Jump && decoration == "none"))
    write("text-decoration: " + decoration + ";");
  const TRVAnsiString border = GetCSSBottomBorder(false);
  // The border takes part like any other attribute: the finished texts are compared, so a change
  // of kind, width or colour is enough to write it again.
  if (!border.empty() && (!b || border != b->GetCSSBottomBorder(false))) write(border + ";");
}
