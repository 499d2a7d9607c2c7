/*
 * Holds the formatting of paragraph styles and compares, merges, converts, stores and exports it.
 * The base class owns the border, background and tab objects next to plain fields; the derived
 * style adds index links to a following paragraph style and a text style, plus a record of which
 * properties were changed. Property sets steer most of the work: copying, comparing, diffing, INI
 * saving and OOXML output act on the members named in a set. The list class searches and adds
 * styles, and answers a bad index with a lazily built error style. When lists are merged, styles
 * are matched by hash and simple equality, and their links are renumbered through index maps.
 * Default values recur in reset, INI and diff code and have to agree.
 */
#include "RVParaInfo.h"

#include <algorithm>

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
#include "RVSimilarity.h"
#include "RVStrFuncs.h"
#include "SysUtils.h"

namespace {

// Ties one paragraph option to the property-set member that selects it and to the key it has in
// INI files, so that the methods below can loop over the options instead of naming them one by
// one.
struct TOptionKey {
  TRVParaOption Option;
  TRVParaInfoProperty Member;
  const char16_t* Word;
};
// The row order matters: SimilarityValue uses the same index here and in OptionWeights, so a new
// row needs a weight at the same position, or the loop would read past the end of the weights. The
// words are stored in INI files; renaming one makes saved values for that option read as false.
constexpr TOptionKey OptionKeys[] = {
    {rvpaoNoWrap, rvpiNoWrap, u"NoWrap"},
    {rvpaoReadOnly, rvpiReadOnly, u"ReadOnly"},
    {rvpaoStyleProtect, rvpiStyleProtect, u"StyleProtect"},
    {rvpaoDoNotWantReturns, rvpiDoNotWantReturns, u"DoNotWantReturns"},
    {rvpaoKeepLinesTogether, rvpiKeepLinesTogether, u"KeepLinesTogether"},
    {rvpaoKeepWithNext, rvpiKeepWithNext, u"KeepWithNext"},
    {rvpaoWidowOrphanControl, rvpiWidowOrphanControl, u"WidowOrphanControl"},
};

// The score of an option that both styles have or both lack.
constexpr Integer OptionWeights[] = {1000, 100000, 1000, 10000, 500, 500, 500};

}  // namespace

// =============================================================================================
// TCustomRVParaInfo

RV_IMPLEMENT_CLASS(TCustomRVParaInfo, TCustomFontOrParaRVInfo)
RV_PUBLISHED(TCustomRVParaInfo,
             Prop("FirstIndent", &TCustomRVParaInfo::FirstIndent, &TCustomRVParaInfo::SetFirstIndent).Default(0),
             Prop("LeftIndent", &TCustomRVParaInfo::LeftIndent, &TCustomRVParaInfo::SetLeftIndent).Default(0),
             Prop("RightIndent", &TCustomRVParaInfo::RightIndent, &TCustomRVParaInfo::SetRightIndent).Default(0),
             Prop("SpaceBefore", &TCustomRVParaInfo::SpaceBefore, &TCustomRVParaInfo::SetSpaceBefore).Default(0),
             Prop("SpaceAfter", &TCustomRVParaInfo::SpaceAfter, &TCustomRVParaInfo::SetSpaceAfter).Default(0),
             Prop("LineSpacing", &TCustomRVParaInfo::LineSpacing, &TCustomRVParaInfo::SetLineSpacing).Default(100),
             Prop("LineSpacingType", &TCustomRVParaInfo::LineSpacingType, &TCustomRVParaInfo::SetLineSpacingType)
                 .Default(rvlsPercent),
             Prop("Alignment", &TCustomRVParaInfo::Alignment, &TCustomRVParaInfo::SetAlignment).Default(rvaLeft),
             Prop("LastLineAlignment", &TCustomRVParaInfo::LastLineAlignment,
                  &TCustomRVParaInfo::SetLastLineAlignment)
                 .Default(rvllaDefault),
             Prop("Border", &TCustomRVParaInfo::Border, &TCustomRVParaInfo::SetBorder),
             Prop("Background", &TCustomRVParaInfo::Background, &TCustomRVParaInfo::SetBackground),
             Prop("Options", &TCustomRVParaInfo::Options, &TCustomRVParaInfo::SetOptions).Default(TRVParaOptions{}),
             Prop("BiDiMode", &TCustomRVParaInfo::BiDiMode, &TCustomRVParaInfo::SetBiDiMode).Default(rvbdUnspecified),
             Prop("OutlineLevel", &TCustomRVParaInfo::OutlineLevel, &TCustomRVParaInfo::SetOutlineLevel).Default(0),
             Prop("Tabs", &TCustomRVParaInfo::Tabs, &TCustomRVParaInfo::SetTabs))

TCustomRVParaInfo::TCustomRVParaInfo(TCollection* ACollection)
    : TCustomFontOrParaRVInfo(ACollection),
      FBorder(new TRVBorder(this)),
      FBackground(new TRVBackgroundRect(this)),
      FTabs(new TRVTabInfos(this)) {
  FStyleName = GetDefaultStyleName();
}

TCustomRVParaInfo::~TCustomRVParaInfo() = default;

// A source of another class skips the block and goes straight to the inherited Assign, which
// decides what to do with it. Lengths are copied as plain numbers, so both styles are taken to use
// the same units; ConvertToDifferentUnits is the separate step for changing them.
void TCustomRVParaInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCustomRVParaInfo*>(Source)) {
    FFirstIndent = src->FFirstIndent;
    FLeftIndent = src->FLeftIndent;
    FRightIndent = src->FRightIndent;
    SetSpaceBefore(src->FSpaceBefore);
    SetSpaceAfter(src->FSpaceAfter);
    FAlignment = src->FAlignment;
    FLastLineAlignment = src->FLastLineAlignment;
    FLineSpacing = src->FLineSpacing;
    FLineSpacingType = src->FLineSpacingType;
    FBorder->Assign(src->FBorder.get());
    FBackground->Assign(src->FBackground.get());
    FOptions = src->FOptions;
    FBiDiMode = src->FBiDiMode;
    FOutlineLevel = src->FOutlineLevel;
    // The tab lists are the same object only when a style is assigned to itself; the copy is
    // skipped then, so that the list is never its own source.
    if (src->FTabs.get() != FTabs.get()) FTabs->Assign(src->FTabs.get());
  }
  TCustomFontOrParaRVInfo::Assign(Source);
}

// Copies just the members named in Props and leaves the others as they were. Source must not be
// null, since its fields are read without a check.
void TCustomRVParaInfo::AssignSelectedProperties(const TCustomRVParaInfo* Source, TRVParaInfoProperties Props) {
  const auto has = [&](TRVParaInfoProperty p) { return Props.Contains(p); };
  if (has(rvpiFirstIndent)) FFirstIndent = Source->FFirstIndent;
  if (has(rvpiLeftIndent)) FLeftIndent = Source->FLeftIndent;
  if (has(rvpiRightIndent)) FRightIndent = Source->FRightIndent;
  if (has(rvpiSpaceBefore)) SetSpaceBefore(Source->FSpaceBefore);
  if (has(rvpiSpaceAfter)) SetSpaceAfter(Source->FSpaceAfter);
  if (has(rvpiAlignment)) FAlignment = Source->FAlignment;
  if (has(rvpiLastLineAlignment)) FLastLineAlignment = Source->FLastLineAlignment;
  // A value means nothing without its type, so the two travel together.
  if (has(rvpiLineSpacing) || has(rvpiLineSpacingType)) {
    FLineSpacing = Source->FLineSpacing;
    FLineSpacingType = Source->FLineSpacingType;
  }
  // Border and background receive the whole set and pick out their own members, so there is no
  // test for them here.
  FBorder->AssignValidProperties(Source->FBorder.get(), Props);
  FBackground->AssignValidProperties(Source->FBackground.get(), Props);
  for (const TOptionKey& k : OptionKeys)
    if (has(k.Member)) {
      // A selected option is copied in both directions: one that Source lacks is removed here.
      // Merely including options would make it impossible to switch one off through this method.
      if (Source->FOptions.Contains(k.Option))
        FOptions.Include(k.Option);
      else
        FOptions.Exclude(k.Option);
    }
  if (has(rvpiTabs) && Source->FTabs.get() != FTabs.get()) FTabs->Assign(Source->FTabs.get());
  if (has(rvpiBiDiMode)) FBiDiMode = Source->FBiDiMode;
  if (has(rvpiOutlineLevel)) FOutlineLevel = Source->FOutlineLevel;
}

// These values have to stay equal to the published defaults, to the fallbacks in LoadFromINI and
// to the comparisons in CalculateModifiedProperties2. If one of them moved alone, a freshly reset
// style would be reported as modified. Border and background are left to
// ResetBorderAndBackProperties, so a caller can clear either half.
void TCustomRVParaInfo::ResetMainProperties() {
  FFirstIndent = FLeftIndent = FRightIndent = FSpaceBefore = FSpaceAfter = 0;
  FAlignment = rvaLeft;
  FLastLineAlignment = rvllaDefault;
  FLineSpacing = 100;
  FLineSpacingType = rvlsPercent;
  FTabs->Clear();
  FOptions = {};
  FBiDiMode = rvbdUnspecified;
  FOutlineLevel = 0;
}

void TCustomRVParaInfo::ResetBorderAndBackProperties() {
  FBorder->Reset();
  FBackground->Reset();
}

void TCustomRVParaInfo::Reset() {
  TCustomFontOrParaRVInfo::Reset();
  ResetMainProperties();
  ResetBorderAndBackProperties();
}

// Names take part in equality only while the global RVStyleNamesMatter is on. With the switch off,
// two styles that look the same but have different names count as equal.
bool TCustomRVParaInfo::NamesMatch(const TCustomRVInfo* Value) const {
  return !RVStyleNamesMatter || FStyleName == Value->StyleName();
}

// Compares property by property, treating a member of IgnoreList as equal whatever its values. The
// style name is outside the reach of IgnoreList: NamesMatch is applied even when the whole set is
// ignored. Unlike copying and diffing, line spacing and its type are tested separately here, so
// ignoring one of them still compares the other.
bool TCustomRVParaInfo::IsEqual(const TCustomRVParaInfo* Value, TRVParaInfoProperties IgnoreList) const {
  // The comparison is an argument and so is worked out before the ignore test; ignoring a property
  // changes the result but does not skip the work, which for the tabs is a comparison of two
  // lists.
  const auto same = [&](TRVParaInfoProperty p, bool eq) { return IgnoreList.Contains(p) || eq; };
  if (!(same(rvpiAlignment, FAlignment == Value->FAlignment) &&
        same(rvpiLastLineAlignment, FLastLineAlignment == Value->FLastLineAlignment) &&
        same(rvpiFirstIndent, FFirstIndent == Value->FFirstIndent) &&
        same(rvpiLeftIndent, FLeftIndent == Value->FLeftIndent) &&
        same(rvpiRightIndent, FRightIndent == Value->FRightIndent) &&
        same(rvpiSpaceBefore, FSpaceBefore == Value->FSpaceBefore) &&
        same(rvpiSpaceAfter, FSpaceAfter == Value->FSpaceAfter) &&
        same(rvpiLineSpacing, FLineSpacing == Value->FLineSpacing) &&
        same(rvpiLineSpacingType, FLineSpacingType == Value->FLineSpacingType)))
    return false;
  // Options are compared one at a time rather than as whole sets, because IgnoreList may exclude
  // some of them and not others.
  for (const TOptionKey& k : OptionKeys)
    if (!same(k.Member, FOptions.Contains(k.Option) == Value->FOptions.Contains(k.Option))) return false;
  return same(rvpiBiDiMode, FBiDiMode == Value->FBiDiMode) &&
         same(rvpiOutlineLevel, FOutlineLevel == Value->FOutlineLevel) &&
         same(rvpiTabs, FTabs->IsEqual(Value->FTabs.get())) &&
         FBackground->IsEqual_Para(Value->FBackground.get(), IgnoreList) &&
         FBorder->IsEqual_Para(Value->FBorder.get(), IgnoreList) && NamesMatch(Value);
}

// A null Value or one of another class fails the cast and gives false. The class-qualified call
// keeps to the comparison of this class, so the links that TParaInfo::IsEqual also checks stay
// out; TParaInfo::IsSimpleEqual adds them itself, depending on its IgnoreReferences argument.
bool TCustomRVParaInfo::IsSimpleEqual(const TCustomRVInfo* Value, bool, bool) const {
  auto* v = dynamic_cast<const TCustomRVParaInfo*>(Value);
  return v && TCustomRVParaInfo::IsEqual(v, TRVParaInfoProperties{});
}

// Mixes only fields that IsEqual compares too, so styles equal under an empty ignore list get the
// same hash. A field that equality does not look at must not be added, or equal styles would hash
// apart. Tabs, border, background, options and line spacing are left out, which means that
// different styles can share a hash and a match still needs a full comparison.
size_t TCustomRVParaInfo::EqualityHash() const {
  size_t h = 0;
  for (Int64 v : {Int64(FAlignment), Int64(FFirstIndent), Int64(FLeftIndent), Int64(FRightIndent), Int64(FSpaceBefore),
                  Int64(FSpaceAfter), Int64(FOutlineLevel)})
    h = RVStyleHashMix(h, static_cast<uint64_t>(v));
  return h;
}

// Returns true to say that a hash was produced. TParaInfo replaces this with a version that also
// mixes in the style template.
bool TCustomRVParaInfo::MergeHash(size_t& Hash) const {
  Hash = EqualityHash();
  return true;
}

// Adds up points for likeness, so a higher result means a closer style; a null Value or one of
// another class scores 0. The sum is kept in 64 bits, since many weighted parts are added, and is
// clamped to the 32-bit range at the end.
Integer TCustomRVParaInfo::SimilarityValue(const TCustomRVInfo* Value) const {
  auto* v = dynamic_cast<const TCustomRVParaInfo*>(Value);
  if (!v) return 0;
  TRVStyleSheetBase* sheet = GetStyleSheet();
  // Without a sheet the scale is 1, and a scale of zero or less is raised to 1 because it is used
  // as a divisor below. The weight of a length shrinks as the scale grows, so that finer units do
  // not inflate the score: scale 1 gives a weight of 1000, scale 20 gives 1000 / 20 = 50.
  Integer Wht = sheet ? RVStyleUnitsScale(sheet->GetUnits()) : 1;
  if (Wht <= 0) Wht = 1;
  const Integer lw = 1000 / Wht;
  Int64 r = Int64(RVIntSimilarityValue(FFirstIndent, v->FFirstIndent, lw)) +
            RVIntSimilarityValue(FLeftIndent, v->FLeftIndent, lw) +
            RVIntSimilarityValue(FRightIndent, v->FRightIndent, lw) +
            RVIntSimilarityValue(FSpaceBefore, v->FSpaceBefore, lw) +
            RVIntSimilarityValue(FSpaceAfter, v->FSpaceAfter, lw);
  r += FBackground->SimilarityValue(v->FBackground.get(), Wht);
  r += FTabs->SimilarityValue(v->FTabs.get(), Wht);
  r += FBorder->SimilarityValue(v->FBorder.get(), Wht);
  // The last-line alignment counts only when the main alignment matches: both equal give 66666
  // points, the main one alone gives 50000, and a different main alignment gives nothing.
  if (FAlignment == v->FAlignment) r += FLastLineAlignment == v->FLastLineAlignment ? 66666 : 50000;
  if (FBiDiMode == v->FBiDiMode) r += 10000;
  if (FOutlineLevel == v->FOutlineLevel) r += 50000;
  // An option scores when both styles agree on it, including when neither has it.
  for (size_t i = 0; i < std::size(OptionKeys); ++i)
    if (FOptions.Contains(OptionKeys[i].Option) == v->FOptions.Contains(OptionKeys[i].Option)) r += OptionWeights[i];
  if (FLineSpacingType == v->FLineSpacingType) {
    // A percentage does not depend on units, so its weight stays at 5000, while a length has its
    // weight divided by the scale like the indents above.
    r += RVIntSimilarityValue(FLineSpacing, v->FLineSpacing, FLineSpacingType == rvlsPercent ? 5000 : 5000 / Wht);
  } else {
    // Values of different types cannot be compared as numbers, so the question becomes whether a
    // style departs from normal spacing at all. 100 percent against an exact height of 300 costs
    // 20000 points, because only one of them departs; 150 percent against the same exact height
    // costs nothing, as both do.
    const auto nonDefault = [](const TCustomRVParaInfo* p) {
      return p->FLineSpacingType == rvlsPercent ? p->FLineSpacing != 100 : p->FLineSpacing > 0;
    };
    if (nonDefault(this) != nonDefault(v)) r -= 20000;
  }
  return static_cast<Integer>(std::clamp<Int64>(r, INT32_MIN, INT32_MAX));
}

// Returns the members of PossibleProps in which this style differs from Source.
// IncludeModifiedProperties adds the result to the record kept in TParaInfo.
TRVParaInfoProperties TCustomRVParaInfo::CalculateModifiedProperties(const TCustomRVParaInfo* Source,
                                                                     TRVParaInfoProperties PossibleProps) const {
  // Without a source (no style template) the style is measured against the defaults, as text
  // styles are.
  if (!Source) return CalculateModifiedProperties2(PossibleProps);
  // The set starts empty, and a member enters it only when it is both allowed by PossibleProps and
  // different.
  TRVParaInfoProperties r;
  const auto check = [&](TRVParaInfoProperty p, bool differs) {
    if (PossibleProps.Contains(p) && differs) r.Include(p);
  };
  check(rvpiFirstIndent, FFirstIndent != Source->FFirstIndent);
  check(rvpiLeftIndent, FLeftIndent != Source->FLeftIndent);
  check(rvpiRightIndent, FRightIndent != Source->FRightIndent);
  check(rvpiSpaceBefore, FSpaceBefore != Source->FSpaceBefore);
  check(rvpiSpaceAfter, FSpaceAfter != Source->FSpaceAfter);
  check(rvpiAlignment, FAlignment != Source->FAlignment);
  check(rvpiLastLineAlignment, FLastLineAlignment != Source->FLastLineAlignment);
  // Line spacing and its type are reported as a pair even if PossibleProps names just one of them
  // and just one of them differs. With only rvpiLineSpacingType allowed and 100 percent changed to
  // 150 percent, both members are returned.
  if ((PossibleProps.Contains(rvpiLineSpacing) || PossibleProps.Contains(rvpiLineSpacingType)) &&
      (FLineSpacing != Source->FLineSpacing || FLineSpacingType != Source->FLineSpacingType))
    r += TRVParaInfoProperties{rvpiLineSpacing, rvpiLineSpacingType};
  const TRVBackgroundRect *b1 = FBackground.get(), *b2 = Source->FBackground.get();
  check(rvpiBackground_Color, b1->Color() != b2->Color());
  check(rvpiBackground_Opacity, b1->Opacity() != b2->Opacity());
  check(rvpiBackground_BO_Left, b1->BorderOffsets()->Left() != b2->BorderOffsets()->Left());
  check(rvpiBackground_BO_Top, b1->BorderOffsets()->Top() != b2->BorderOffsets()->Top());
  check(rvpiBackground_BO_Right, b1->BorderOffsets()->Right() != b2->BorderOffsets()->Right());
  check(rvpiBackground_BO_Bottom, b1->BorderOffsets()->Bottom() != b2->BorderOffsets()->Bottom());
  const TRVBorder *d1 = FBorder.get(), *d2 = Source->FBorder.get();
  check(rvpiBorder_Color, d1->Color() != d2->Color());
  check(rvpiBorder_Style, d1->Style() != d2->Style());
  check(rvpiBorder_Width, d1->Width() != d2->Width());
  check(rvpiBorder_InternalWidth, d1->InternalWidth() != d2->InternalWidth());
  check(rvpiBorder_BO_Left, d1->BorderOffsets()->Left() != d2->BorderOffsets()->Left());
  check(rvpiBorder_BO_Top, d1->BorderOffsets()->Top() != d2->BorderOffsets()->Top());
  check(rvpiBorder_BO_Right, d1->BorderOffsets()->Right() != d2->BorderOffsets()->Right());
  check(rvpiBorder_BO_Bottom, d1->BorderOffsets()->Bottom() != d2->BorderOffsets()->Bottom());
  check(rvpiBorder_Vis_Left, d1->VisibleBorders()->Left() != d2->VisibleBorders()->Left());
  check(rvpiBorder_Vis_Top, d1->VisibleBorders()->Top() != d2->VisibleBorders()->Top());
  check(rvpiBorder_Vis_Right, d1->VisibleBorders()->Right() != d2->VisibleBorders()->Right());
  check(rvpiBorder_Vis_Bottom, d1->VisibleBorders()->Bottom() != d2->VisibleBorders()->Bottom());
  // An option counts as modified in either direction, whether it was added to or removed from what
  // Source has.
  for (const TOptionKey& k : OptionKeys)
    check(k.Member, FOptions.Contains(k.Option) != Source->FOptions.Contains(k.Option));
  check(rvpiTabs, !FTabs->IsEqual(Source->FTabs.get()));
  check(rvpiBiDiMode, FBiDiMode != Source->FBiDiMode);
  check(rvpiOutlineLevel, FOutlineLevel != Source->FOutlineLevel);
  return r;
}

// Measures the style against fixed defaults instead of another style. The constants here must
// follow those in ResetMainProperties.
TRVParaInfoProperties TCustomRVParaInfo::CalculateModifiedProperties2(TRVParaInfoProperties PossibleProps) const {
  TRVParaInfoProperties r;
  const auto check = [&](TRVParaInfoProperty p, bool differs) {
    if (PossibleProps.Contains(p) && differs) r.Include(p);
  };
  check(rvpiFirstIndent, FFirstIndent != 0);
  check(rvpiLeftIndent, FLeftIndent != 0);
  check(rvpiRightIndent, FRightIndent != 0);
  check(rvpiSpaceBefore, FSpaceBefore != 0);
  check(rvpiSpaceAfter, FSpaceAfter != 0);
  check(rvpiAlignment, FAlignment != rvaLeft);
  check(rvpiLastLineAlignment, FLastLineAlignment != rvllaDefault);
  // The same pairing as in the comparison with a source: a change in the value or in the type
  // reports both members.
  if ((PossibleProps.Contains(rvpiLineSpacing) || PossibleProps.Contains(rvpiLineSpacingType)) &&
      (FLineSpacing != 100 || FLineSpacingType != rvlsPercent))
    r += TRVParaInfoProperties{rvpiLineSpacing, rvpiLineSpacingType};
  const TRVRect* bo = FBackground->BorderOffsets();
  check(rvpiBackground_Color, FBackground->Color() != clNone);
  check(rvpiBackground_Opacity, FBackground->Opacity() != 100000);
  check(rvpiBackground_BO_Left, bo->Left() != 0);
  check(rvpiBackground_BO_Top, bo->Top() != 0);
  check(rvpiBackground_BO_Right, bo->Right() != 0);
  check(rvpiBackground_BO_Bottom, bo->Bottom() != 0);
  const TRVRect* o = FBorder->BorderOffsets();
  const TRVBooleanRect* vis = FBorder->VisibleBorders();
  check(rvpiBorder_Style, FBorder->Style() != rvbNone);
  check(rvpiBorder_Color, FBorder->Color() != clWindowText);
  check(rvpiBorder_Width, FBorder->Width() != 1);
  check(rvpiBorder_InternalWidth, FBorder->InternalWidth() != 1);
  check(rvpiBorder_BO_Left, o->Left() != 0);
  check(rvpiBorder_BO_Top, o->Top() != 0);
  check(rvpiBorder_BO_Right, o->Right() != 0);
  check(rvpiBorder_BO_Bottom, o->Bottom() != 0);
  // A border side is visible by default, so it is the hidden side that counts as a change, hence
  // the negation.
  check(rvpiBorder_Vis_Left, !vis->Left());
  check(rvpiBorder_Vis_Top, !vis->Top());
  check(rvpiBorder_Vis_Right, !vis->Right());
  check(rvpiBorder_Vis_Bottom, !vis->Bottom());
  // Options are off by default, so having one is already the modification.
  for (const TOptionKey& k : OptionKeys) check(k.Member, FOptions.Contains(k.Option));
  check(rvpiTabs, FTabs->Count() > 0);
  check(rvpiBiDiMode, FBiDiMode != rvbdUnspecified);
  check(rvpiOutlineLevel, FOutlineLevel != 0);
  return r;
}

// Rewrites the stored lengths in place from OldUnits to NewUnits. Nothing in the style records
// that this has happened, so a second call with the same arguments would scale the numbers again.
void TCustomRVParaInfo::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                                TRVStyleUnits NewUnits) {
  const auto conv = [&](Integer v) { return ARVStyle->GetAsDifferentUnitsEx(v, OldUnits, NewUnits); };
  FLeftIndent = conv(FLeftIndent);
  FFirstIndent = conv(FFirstIndent);
  FRightIndent = conv(FRightIndent);
  SetSpaceBefore(conv(FSpaceBefore));
  SetSpaceAfter(conv(FSpaceAfter));
  // A percentage is not a length: 150 percent must still be 150 after the change, whereas an exact
  // or minimum line height is converted like the indents.
  if (FLineSpacingType != rvlsPercent) FLineSpacing = conv(FLineSpacing);
  FTabs->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
  FBorder->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
  // Of the background only the offsets are lengths, so they are converted directly, without going
  // through the background object.
  FBackground->BorderOffsets()->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
}

// Saves with the full property set. Callers that want part of the style written use SaveToINIEx.
void TCustomRVParaInfo::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  SaveToINIEx(ini, Section, fs, RVAllParaInfoProperties);
}

// Writes the selected properties under keys built from the pattern fs and a property word. The
// default passed with each value has to be the one LoadFromINI falls back on, since a key missing
// from the file is read back as that fallback.
void TCustomRVParaInfo::SaveToINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                                    TRVParaInfoProperties Properties) {
  TCustomFontOrParaRVInfo::SaveToINI(ini, Section, fs);
  const auto has = [&](TRVParaInfoProperty p) { return Properties.Contains(p); };
  const auto key = [&](const char16_t* w) { return RVStyleKey(fs, w); };
  if (has(rvpiSpaceBefore)) RVIniWriteInteger(ini, Section, key(u"SpaceBefore"), 0, FSpaceBefore);
  if (has(rvpiSpaceAfter)) RVIniWriteInteger(ini, Section, key(u"SpaceAfter"), 0, FSpaceAfter);
  if (has(rvpiLeftIndent)) RVIniWriteInteger(ini, Section, key(u"LeftIndent"), 0, FLeftIndent);
  if (has(rvpiRightIndent)) RVIniWriteInteger(ini, Section, key(u"RightIndent"), 0, FRightIndent);
  if (has(rvpiFirstIndent)) RVIniWriteInteger(ini, Section, key(u"FirstIndent"), 0, FFirstIndent);
  // Selecting either member writes both keys, because a number such as 150 cannot be read back
  // correctly without knowing whether it is a percentage or a length.
  if (has(rvpiLineSpacing) || has(rvpiLineSpacingType)) {
    RVIniWriteInteger(ini, Section, key(u"LineSpacing"), 100, FLineSpacing);
    RVIniWriteInteger(ini, Section, key(u"LSType"), 0, FLineSpacingType);
  }
  if (has(rvpiAlignment)) RVIniWriteInteger(ini, Section, key(u"Alignment"), 0, FAlignment);
  if (has(rvpiLastLineAlignment)) RVIniWriteInteger(ini, Section, key(u"LastLineAlignment"), 0, FLastLineAlignment);
  if (has(rvpiBiDiMode)) RVIniWriteInteger(ini, Section, key(u"BiDiMode"), 0, FBiDiMode);
  if (has(rvpiOutlineLevel)) RVIniWriteInteger(ini, Section, key(u"OutlineLevel"), 0, FOutlineLevel);
  for (const TOptionKey& k : OptionKeys)
    if (has(k.Member)) RVIniWriteBoolean(ini, Section, key(k.Word), false, FOptions.Contains(k.Option));
  // The nested objects get a longer pattern that still contains a %s slot, which they need for
  // their own words. They also receive the property set, so that they can leave out their
  // unselected parts.
  FBorder->SaveToINI(ini, Section, key(u"Border%s"), Properties);
  FBackground->SaveToINI(ini, Section, key(u"Background%s"), Properties);
  if (has(rvpiTabs)) FTabs->SaveToINI(ini, Section, key(u"Tab%s"));
}

// Reads the whole style and does not merge with what was there: a missing key sets its property to
// the fallback. Paragraph styles from an INI file therefore end up the same whatever the object
// held before.
void TCustomRVParaInfo::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                                    const UnicodeString& DefName) {
  TCustomFontOrParaRVInfo::LoadFromINI(ini, Section, fs, DefName);
  const auto key = [&](const char16_t* w) { return RVStyleKey(fs, w); };
  SetSpaceBefore(ini->ReadInteger(Section, key(u"SpaceBefore"), 0));
  SetSpaceAfter(ini->ReadInteger(Section, key(u"SpaceAfter"), 0));
  FLeftIndent = ini->ReadInteger(Section, key(u"LeftIndent"), 0);
  FRightIndent = ini->ReadInteger(Section, key(u"RightIndent"), 0);
  FFirstIndent = ini->ReadInteger(Section, key(u"FirstIndent"), 0);
  FLineSpacing = ini->ReadInteger(Section, key(u"LineSpacing"), 100);
  FLineSpacingType = RVIniReadOrdinal(ini, Section, key(u"LSType"), rvlsPercent);
  FAlignment = RVIniReadOrdinal(ini, Section, key(u"Alignment"), rvaLeft);
  FLastLineAlignment = RVIniReadOrdinal(ini, Section, key(u"LastLineAlignment"), rvllaDefault);
  FBiDiMode = RVIniReadOrdinal(ini, Section, key(u"BiDiMode"), rvbdUnspecified);
  FOutlineLevel = ini->ReadInteger(Section, key(u"OutlineLevel"), 0);
  // Cleared first because the loop only includes options; without this, an option set earlier
  // would survive a file that does not mention it.
  FOptions = {};
  for (const TOptionKey& k : OptionKeys)
    if (RVIniReadBoolean(ini, Section, key(k.Word), false)) FOptions.Include(k.Option);
  FBorder->LoadFromINI(ini, Section, key(u"Border%s"));
  FBackground->LoadFromINI(ini, Section, key(u"Background%s"));
  FTabs->LoadFromINI(ini, Section, key(u"Tab%s"));
}

// =============================================================================================
// TParaInfo

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TParaInfo, TCustomRVParaInfo, TCollection*)
RV_PUBLISHED(TParaInfo, Prop("NextParaNo", &TParaInfo::NextParaNo, &TParaInfo::SetNextParaNo).Default(-1),
             Prop("DefStyleNo", &TParaInfo::DefStyleNo, &TParaInfo::SetDefStyleNo).Default(-1))

TParaInfo::TParaInfo(TCollection* ACollection) : TCustomRVParaInfo(ACollection) {}

// Copies the links as plain indices. They refer to positions in the lists of the source, so when
// the styles come from another sheet the numbers need FixReferencesAfterMerge afterwards.
void TParaInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TParaInfo*>(Source)) {
    FNextParaNo = src->FNextParaNo;
    FDefStyleNo = src->FDefStyleNo;
    FModifiedProperties = src->FModifiedProperties;
  }
  TCustomRVParaInfo::Assign(Source);
}

// Streams the set of modified properties as an extra property, since it is not among the published
// ones. It is written only when it is not empty and StyleTemplatesKept agrees; reading is
// registered in either case.
void TParaInfo::DefineProperties(TFiler& Filer) {
  TCustomRVParaInfo::DefineProperties(Filer);
  Filer.DefineProperty(
      u"ModifiedProps", [this](TReader& r) { ReadModifiedProps(r); }, [this](TWriter& w) { WriteModifiedProps(w); },
      !FModifiedProperties.Empty() && StyleTemplatesKept());
}

void TParaInfo::ReadModifiedProps(TReader& Reader) {
  RVReadPropertySet(Reader, FModifiedProperties, u"ModifiedProps (text)");
}

void TParaInfo::WriteModifiedProps(TWriter& Writer) { RVWritePropertySet(Writer, FModifiedProperties); }

// Sets both links to -1, which stands for no link in the merge and INI code below.
void TParaInfo::Reset() {
  TCustomRVParaInfo::Reset();
  FNextParaNo = -1;
  FDefStyleNo = -1;
}

// Adds the two links to the inherited comparison; IgnoreList can switch off each of them. The
// style template id is compared regardless of IgnoreList, so styles from different templates never
// match here. A Value that is not a TParaInfo has no links to compare, and the inherited result
// stands.
bool TParaInfo::IsEqual(const TCustomRVParaInfo* Value, TRVParaInfoProperties IgnoreList) const {
  if (!TCustomRVParaInfo::IsEqual(Value, IgnoreList)) return false;
  auto* v = dynamic_cast<const TParaInfo*>(Value);
  if (!v) return true;
  return (IgnoreList.Contains(rvpiNextParaNo) || FNextParaNo == v->FNextParaNo) &&
         (IgnoreList.Contains(rvpiDefStyleNo) || FDefStyleNo == v->FDefStyleNo) &&
         FStyleTemplateId == v->FStyleTemplateId;
}

// Stricter than IsEqual in one respect: the sets of modified properties must match as well.
// IgnoreReferences drops both index links from the test, which is needed when the two styles live
// in different collections and their numbers are not comparable.
bool TParaInfo::IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const {
  if (!TCustomRVParaInfo::IsSimpleEqual(Value, IgnoreReferences, IgnoreID)) return false;
  auto* v = dynamic_cast<const TParaInfo*>(Value);
  if (!v) return true;
  return FModifiedProperties == v->FModifiedProperties && FStyleTemplateId == v->FStyleTemplateId &&
         (IgnoreReferences || (FNextParaNo == v->FNextParaNo && FDefStyleNo == v->FDefStyleNo));
}

// Adds the template id, which IsSimpleEqual also requires to be equal. The links must stay out of
// the hash: during a merge the same target can have different numbers in the two lists, and styles
// that should match would hash apart.
bool TParaInfo::MergeHash(size_t& Hash) const {
  Hash = RVStyleHashMix(EqualityHash(), static_cast<uint64_t>(Int64(FStyleTemplateId)));
  return true;
}

// Decides whether an incoming style can be replaced by this one during a merge. Mapping holds, for
// an index in the incoming list, the index of that style in the list being merged into.
bool TParaInfo::IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList* Mapping) const {
  // The links are left out at first because the number in Value counts positions in another
  // collection; the next-style link is then checked below through Mapping.
  if (!IsSimpleEqual(Value, true, false)) return false;
  auto* v = dynamic_cast<const TParaInfo*>(Value);
  if (!v || v->FNextParaNo < 0) return true;
  // A link to an incoming style not mapped yet (a forward link) cannot be compared here; the
  // styles count as equal for now, and the merge checks the link once its map is complete. The
  // incoming style keeps it either way: it belongs to the caller's collection.
  if (!Mapping || v->FNextParaNo >= Mapping->Count()) return true;
  // The incoming link is translated before comparing: with an incoming link of 2 and an entry of 5
  // at position 2 of Mapping, the styles match only if the link here is 5.
  return Mapping->Get(v->FNextParaNo) == FNextParaNo;
}

// Turns links that still count in the old list into positions in the merged one. It must run once
// for a style and only when the maps are complete, as translating an already translated number
// would point it at another style.
void TParaInfo::FixReferencesAfterMerge(const TRVIntegerList* Mapping, const TRVIntegerList* TextStyleMapping) {
  TCustomRVParaInfo::FixReferencesAfterMerge(Mapping, TextStyleMapping);
  if (FNextParaNo >= 0) FNextParaNo = MapIndex(Mapping, FNextParaNo);
  // Without a text style map the default text style keeps its number. Negative links mean no link
  // and are never looked up.
  if (FDefStyleNo >= 0 && TextStyleMapping) FDefStyleNo = MapIndex(TextStyleMapping, FDefStyleNo);
}

// Writes the inherited properties first, then the two links with -1 as default, the same value
// LoadFromINI uses for a missing key.
void TParaInfo::SaveToINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                            TRVParaInfoProperties Properties) {
  TCustomRVParaInfo::SaveToINIEx(ini, Section, fs, Properties);
  if (Properties.Contains(rvpiNextParaNo)) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"NextParaNo"), -1, FNextParaNo);
  if (Properties.Contains(rvpiDefStyleNo)) RVIniWriteInteger(ini, Section, RVStyleKey(fs, u"DefStyleNo"), -1, FDefStyleNo);
}

void TParaInfo::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                            const UnicodeString& DefName) {
  TCustomRVParaInfo::LoadFromINI(ini, Section, fs, DefName);
  FNextParaNo = ini->ReadInteger(Section, RVStyleKey(fs, u"NextParaNo"), -1);
  FDefStyleNo = ini->ReadInteger(Section, RVStyleKey(fs, u"DefStyleNo"), -1);
}

// Only adds to the recorded set. A property that has become equal to Source again stays marked as
// modified until the set is replaced, for example by Assign.
void TParaInfo::IncludeModifiedProperties(const TCustomRVParaInfo* Source, TRVParaInfoProperties PossibleProps) {
  FModifiedProperties += CalculateModifiedProperties(Source, PossibleProps);
}

// The variant for styles without a source to compare with: what differs from the fixed defaults is
// added to the record.
void TParaInfo::IncludeModifiedProperties2(TRVParaInfoProperties PossibleProps) {
  FModifiedProperties += CalculateModifiedProperties2(PossibleProps);
}

// =============================================================================================
// TErrParaInfo

RV_IMPLEMENT_CLASS(TErrParaInfo, TParaInfo)

TErrParaInfo::TErrParaInfo(TRVStyleSheetBase* RVStyle) : TParaInfo(nullptr), FSheet(RVStyle) {}

// =============================================================================================
// TParaInfos

RV_IMPLEMENT_CLASS(TParaInfos, TCustomRVInfos)

TParaInfos::TParaInfos(TClass AItemClass, TPersistent* AOwner) : TCustomRVInfos(AItemClass, AOwner) {}

TParaInfos::~TParaInfos() = default;

// Never returns null: an index outside the list, such as -1 or Count(), gives the shared error
// style instead. A caller that has to tell the two apart must check the index itself, and changing
// the returned object for a bad index changes the error style for later callers too.
TParaInfo* TParaInfos::GetItem(Integer Index) const {
  if (Index < 0 || Index >= Count()) return InvalidItem();
  return static_cast<TParaInfo*>(Items(Index));
}

// Copies Value into the existing item; the list keeps its own object and does not take over Value.
// Unlike GetItem, it does not redirect a bad index to the error style.
void TParaInfos::SetItem(Integer Index, TParaInfo* Value) { static_cast<TParaInfo*>(Items(Index))->Assign(Value); }

// Builds the error style on first use and keeps it for later calls. The list owns the object, so
// callers must not delete it.
TParaInfo* TParaInfos::InvalidItem() const {
  if (!FInvalidItem) {
    // Pixel sizes can be turned into style units only with the sheet's help, so a list whose owner
    // is not a style sheet cannot make an error style and throws.
    auto* sheet = dynamic_cast<TRVStyleSheetBase*>(Owner());
    if (!sheet) throw EInvalidCast(u"Invalid class typecast");
    auto err = std::make_unique<TErrParaInfo>(sheet);
    // Starts from the first style, if there is one, so that the text keeps a familiar look; this
    // has to come before the marking below, which would otherwise be overwritten.
    if (Count() > 0) err->Assign(Items(0));
    // Sizes are given in standard pixels and converted, so the red frame has the same size
    // whatever units the sheet uses.
    const TRVStyleLength three = sheet->StandardPixelsToUnits(3);
    err->SetSpaceBefore(three);
    err->SetSpaceAfter(three);
    err->SetLeftIndent(three);
    err->SetRightIndent(three);
    err->Border()->SetStyle(rvbSingle);
    err->Border()->SetColor(clRed);
    err->Border()->SetWidth(sheet->StandardPixelsToUnits(2));
    err->Border()->BorderOffsets()->SetAll(sheet->StandardPixelsToUnits(1));
    // Stored only when it is fully set up. If one of the steps above throws, the member stays
    // empty and the next call starts afresh.
    FInvalidItem = std::move(err);
  }
  return FInvalidItem.get();
}

// Asking for the current item first makes sure there is one to assign to. Assigning the item to
// itself is skipped.
void TParaInfos::SetInvalidItem(TParaInfo* Value) {
  TParaInfo* item = InvalidItem();
  if (Value != item) item->Assign(Value);
}

// The error style is not an item of the list, so converting the items does not reach it. If it
// does not exist yet there is nothing to convert: it will be built later with sizes taken from the
// sheet.
void TParaInfos::ConvertErrorStyleToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                                   TRVStyleUnits NewUnits) {
  if (FInvalidItem) FInvalidItem->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
}

// Finds a style that agrees with Style in the properties of Mask and returns its index, or -1.
// BaseStyle is tried first, so a paragraph keeps its present style when that already fits;
// otherwise the lowest matching index wins. A BaseStyle outside the list is harmless to the search
// and just means there is no preferred candidate.
Integer TParaInfos::FindSuchStyle(Integer BaseStyle, const TParaInfo* Style, TRVParaInfoProperties Mask) const {
  // Equality takes the properties to ignore, so the mask is inverted. Name, when names matter, and
  // template id are compared in any case.
  TRVParaInfoProperties ignore = RVAllParaInfoProperties - Mask;
  if (BaseStyle >= 0 && BaseStyle < Count() && Style->IsEqual(GetItem(BaseStyle), ignore)) return BaseStyle;
  for (Integer i = 0; i < Count(); ++i)
    if (i != BaseStyle && Style->IsEqual(GetItem(i), ignore)) return i;
  return -1;
}

// Always returns a usable index, adding a style when none matches. The new style is a copy of the
// whole of Style, including properties outside Mask. The list may grow, so indices stay valid
// while a count taken before the call may not.
Integer TParaInfos::FindSuchStyleEx(Integer BaseStyle, const TParaInfo* Style, TRVParaInfoProperties Mask) {
  Integer r = FindSuchStyle(BaseStyle, Style, Mask);
  return r >= 0 ? r : AddCopy(Style)->Index();
}

// Assign takes a non-const source although it only reads from it, hence the cast.
TParaInfo* TParaInfos::AddCopy(const TParaInfo* Style) {
  TParaInfo* added = Add();
  added->Assign(const_cast<TParaInfo*>(Style));
  // Set after Assign, so that nothing copied from Style can turn the flag back on.
  added->SetStandard(false);
  return added;
}

// Looks for a style that differs from the base at most in alignment. It returns the base itself if
// it already has the wanted alignment, and -1 if the base index is bad or no such style exists; it
// does not create one, so that step is up to the caller.
Integer TParaInfos::FindStyleWithAlignment(Integer BaseStyle, TRVAlignment Alignment) const {
  if (BaseStyle < 0 || BaseStyle >= Count()) return -1;
  const TParaInfo* base = GetItem(BaseStyle);
  if (base->Alignment() == Alignment) return BaseStyle;
  for (Integer i = 0; i < Count(); ++i) {
    if (i == BaseStyle) continue;
    const TParaInfo* s = GetItem(i);
    if (s->Alignment() == Alignment && s->IsEqual(base, TRVParaInfoProperties{rvpiAlignment})) return i;
  }
  return -1;
}

// Gives false if either argument is null or not a TParaInfo. Nothing is ignored, so the index
// links count too, which makes sense only for styles of the same collection.
bool TParaInfos::AreStylesEqual(const TCustomRVInfo* A, const TCustomRVInfo* B) const {
  auto* a = dynamic_cast<const TParaInfo*>(A);
  auto* b = dynamic_cast<const TParaInfo*>(B);
  return a && b && a->IsEqual(b, TRVParaInfoProperties{});
}

// The count is written first because LoadFromINI relies on it to know how many numbered styles to
// read. The item number goes at the end of the key pattern, after the slot for the property word.
void TParaInfos::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section) const {
  ini->WriteInteger(Section, u"ParasCount", Count());
  for (Integer i = 0; i < Count(); ++i) GetItem(i)->SaveToINI(ini, Section, u"Para%s" + IntToStr(i));
}

// A style sheet never holds this many paragraph styles; a larger count is a damaged file, whose
// styles (missing keys read as defaults) would only fill memory.
static constexpr Integer MaxParaStylesInINI = 10000;

// Replaces the contents of the list. A missing count gives 2 styles, a negative one gives none,
// and 50000 is cut to 10000. The key pattern must be the same as in SaveToINI, or the values would
// all read as their fallbacks.
void TParaInfos::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section) {
  Integer n = std::clamp(ini->ReadInteger(Section, u"ParasCount", 2), 0, MaxParaStylesInINI);
  Clear();
  for (Integer i = 0; i < n; ++i) Add()->LoadFromINI(ini, Section, u"Para%s" + IntToStr(i), u"Paragraph Style");
}

// =============================================================================================
// Paragraph styles in RTF, OOXML and CSS

namespace {

// A border that is drawn: a style and a colour.
bool HasDrawnBorder(const TRVBorder* b) { return b->Style() != rvbNone && b->Color() != clNone; }

// Spacing less the width and positive offset of the border on that side.
TRVStyleLength BorderCorrectedSpace(const TRVBorder* b, TRVStyleLength space, bool sideVisible,
                                    TRVStyleLength offset) {
  // Worked out in 64 bits so the subtraction cannot overflow. With a space of 10, a total border
  // width of 3 and an offset of 4 the result is 3; a space of 5 would give -2 and becomes 0. A
  // negative offset counts as 0, and a hidden side leaves the space as it is.
  Int64 v = space;
  if (b->Style() != rvbNone && b->Width() > 0 && sideVisible) v -= Int64(b->GetTotalWidth()) + std::max(offset, 0);
  return static_cast<TRVStyleLength>(std::clamp<Int64>(v, 0, INT32_MAX));
}

// The leader's RTF word and OOXML value, by its first character.
const char* RTFLeaderWord(const UnicodeString& leader) {
  // A tab without a leader adds no word at all, whereas a leader character that is not listed
  // below falls back to dots.
  if (leader.empty()) return "";
  switch (leader[0]) {
    case u'-': return "\\tlhyph";
    case u'=': return "\\tleq";
    case u'_': return "\\tlul";
    case u'\u00B7': return "\\tlmdot";
    default: return "\\tldot";
  }
}

// Has to recognise the same characters as RTFLeaderWord, so that a tab gets the same leader in
// both formats. It takes a character, not a string, so the caller checks for an empty leader
// first.
const char* OOXMLLeader(Char c) {
  switch (c) {
    case u'-': return "hyphen";
    case u'=': return "heavy";
    case u'_': return "underscore";
    case u'\u00B7': return "middleDot";
    default: return "dot";
  }
}

// The RTF kind of a border line; the right and bottom sides mirror the thick-thin kinds.
const char* RTFBorderKind(TRVBorderStyle style, bool mirrored) {
  switch (style) {
    case rvbDouble: return "\\brdrdb";
    case rvbTriple: return "\\brdrtriple";
    case rvbThickInside: return mirrored ? "\\brdrtnthmg" : "\\brdrthtnmg";
    case rvbThickOutside: return mirrored ? "\\brdrthtnmg" : "\\brdrtnthmg";
    default: return "\\brdrs";
  }
}

// Swaps the two thick-thin kinds for mirrored sides just as RTFBorderKind does; the two functions
// should be changed together.
const char* OOXMLBorderKind(TRVBorderStyle style, bool mirrored) {
  switch (style) {
    case rvbDouble: return "double";
    case rvbTriple: return "triple";
    case rvbThickInside: return mirrored ? "thinThickMediumGap" : "thickThinMediumGap";
    case rvbThickOutside: return mirrored ? "thickThinMediumGap" : "thinThickMediumGap";
    default: return "single";
  }
}

// Both exporters write the border width doubled for these two kinds.
bool IsThick(TRVBorderStyle style) { return style == rvbThickInside || style == rvbThickOutside; }

// Puts the value between the quotes as it is, without escaping, so callers must pass text that
// contains no quotes or markup characters.
TRVAnsiString Attr(const char* name, const TRVAnsiString& value) { return TRVAnsiString(" ") + name + "=\"" + value + "\""; }
TRVAnsiString Attr(const char* name, Integer value) { return Attr(name, RVIntToStrA(value)); }

// Four lengths: left, top, right, bottom.
struct TSides {
  // The zero defaults describe a paragraph without padding, which is what the CSS export starts
  // from. The sides are 64-bit so that the sums and differences built on 32-bit lengths cannot
  // overflow.
  Int64 L = 0, T = 0, R = 0, B = 0;
  bool operator==(const TSides&) const = default;
};

TSides SidesOf(const TRVRect* r) { return {r->Left(), r->Top(), r->Right(), r->Bottom()}; }

// Brings a 64-bit intermediate result back to the length type by limiting it to the 32-bit range
// instead of letting it wrap round.
TRVStyleLength Clamp32(Int64 v) { return static_cast<TRVStyleLength>(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); }

// Indents and spacing less padding and border, none below 0: the CSS margins.
TSides CSSMargins(const TCustomRVParaInfo* p, const TSides& padding) {
  // A border without a colour takes up no room, so its width is not subtracted. An indent of 20
  // with padding 5 and a border width of 1 leaves a margin of 14; an indent of 4 with the same
  // values would be -2 and becomes 0.
  const Int64 bw = p->Border()->Color() == clNone ? 0 : p->Border()->GetTotalWidth();
  const auto m = [&](Int64 v, Int64 pad) { return std::max<Int64>(v - pad - bw, 0); };
  return {m(p->LeftIndent(), padding.L), m(p->SpaceBefore(), padding.T), m(p->RightIndent(), padding.R),
          m(p->SpaceAfter(), padding.B)};
}

}  // namespace

// Used by the RTF and OOXML writers, which write the border separately from the spacing; giving
// them the full space would count the width of the border and its offset twice. The CSS writer has
// its own calculation in CSSMargins.
TRVStyleLength TCustomRVParaInfo::GetBorderCorrectedSpaceBefore() const {
  return BorderCorrectedSpace(FBorder.get(), FSpaceBefore, FBorder->VisibleBorders()->Top(),
                              FBorder->BorderOffsets()->Top());
}

TRVStyleLength TCustomRVParaInfo::GetBorderCorrectedSpaceAfter() const {
  return BorderCorrectedSpace(FBorder.get(), FSpaceAfter, FBorder->VisibleBorders()->Bottom(),
                              FBorder->BorderOffsets()->Bottom());
}

// Collects the paragraph's control words in one string and writes it with a single call at the
// end. MinAllowedTabPos drops tabs at or left of that position. RTFTables supplies the numbers of
// the colours used by background and border.
void TCustomRVParaInfo::SaveRTFToStream(TStream* Stream, TCustomRVRTFTables* RTFTables,
                                        TRVStyleLength MinAllowedTabPos, const TRVAnsiString& FILIText,
                                        const TRVStyleUnitsConverter* RVStyle) const {
  const auto twips = [&](TRVStyleLength v) { return RVIntToStrA(RVStyle->GetAsTwips(v)); };
  TRVAnsiString s;
  if (FBiDiMode == rvbdLeftToRight) s += "\\ltrpar";
  if (FBiDiMode == rvbdRightToLeft) s += "\\rtlpar";
  switch (FLineSpacingType) {
    case rvlsPercent:
      // RTF counts proportional spacing in 240ths of a line and marks it with slmult1: 150 percent
      // becomes 150 * 240 / 100 = 360. The product is formed in 64 bits to avoid overflow. 100
      // percent is normal spacing and needs no words.
      if (FLineSpacing != 100) s += "\\sl" + RVIntToStrA(static_cast<Integer>(Int64(FLineSpacing) * 240 / 100)) + "\\slmult1";
      break;
    case rvlsLineHeightAtLeast: s += "\\sl" + twips(FLineSpacing) + "\\slmult0"; break;
    case rvlsLineHeightExact:
      // RTF tells an exact height from a minimum height by the sign: a negative number means
      // exact. The negation is done in 64 bits, since the smallest 32-bit value has no positive
      // counterpart.
      s += "\\sl" + RVIntToStrA(Clamp32(-Int64(RVStyle->GetAsTwips(FLineSpacing)))) + "\\slmult0";
      break;
    default: break;
  }
  if (FOptions.Contains(rvpaoKeepLinesTogether)) s += "\\keep";
  if (FOptions.Contains(rvpaoKeepWithNext)) s += "\\keepn";
  if (FOptions.Contains(rvpaoWidowOrphanControl)) s += "\\widctlpar";
  // A text given by the caller replaces both the first-line and the left indent, so it has to
  // contain its own words for them if they are wanted.
  if (!FILIText.empty())
    s += FILIText;
  else
    s += "\\fi" + twips(FFirstIndent) + "\\li" + twips(FLeftIndent);
  for (Integer i = 0; i < FTabs->Count(); ++i) {
    const TRVTabInfo* tab = FTabs->GetItem(i);
    if (tab->Position() <= MinAllowedTabPos) continue;
    // In RTF the alignment and leader words apply to the tab position that follows them, so they
    // have to come before the tx word. A left-aligned tab needs no word.
    if (tab->Align() == rvtaRight) s += "\\tqr";
    if (tab->Align() == rvtaCenter) s += "\\tqc";
    s += RTFLeaderWord(tab->Leader());
    s += "\\tx" + twips(tab->Position());
  }
  // Indexed by the alignment value, so the letters must keep the order of the enumeration; the
  // clamp keeps an out-of-range value within the table.
  static const char* const alignLetters[] = {"l", "r", "c", "j", "d"};
  s += TRVAnsiString("\\q") + alignLetters[std::clamp<Integer>(FAlignment, 0, 4)] + "\\ri" + twips(FRightIndent);
  // RTF numbers outline levels from 0, so level 1 is written as 0.
  if (IsHeading(9)) s += "\\outlinelevel" + RVIntToStrA(FOutlineLevel - 1);
  if (FBackground->Color() != clNone)
    s += "\\cbpat" + RVIntToStrA(RVGetRTFColorNumber(RTFTables, FBackground->Color()));
  if (HasDrawnBorder(FBorder.get())) {
    s += "\\brdrbtw";
    // Thick kinds get twice the width: a 15 twip border is written as 30. The product is 64-bit
    // and then limited to the 32-bit range.
    const TRVStyleLength width = Clamp32(Int64(RVStyle->GetAsTwips(FBorder->Width())) * (IsThick(FBorder->Style()) ? 2 : 1));
    const TRVAnsiString tail =
        "\\brdrcf" + RVIntToStrA(RVGetRTFColorNumber(RTFTables, FBorder->Color())) + "\\brdrw" + RVIntToStrA(width);
    const TRVAnsiString kind = RTFBorderKind(FBorder->Style(), false) + tail;
    const TRVAnsiString mirrored = RTFBorderKind(FBorder->Style(), true) + tail;
    const TRVBooleanRect* vis = FBorder->VisibleBorders();
    const TRVRect* off = FBorder->BorderOffsets();
    // Writes one side: its word, the distance to the text, and then the line kind with colour and
    // width. A negative offset is written as 0.
    const auto side = [&](const char* word, TRVStyleLength offset, const TRVAnsiString& k) {
      s += TRVAnsiString(word) + "\\brsp" + twips(std::max(offset, 0)) + k;
    };
    if (vis->Left()) side("\\brdrl", off->Left(), kind);
    if (vis->Top()) side("\\brdrt", off->Top(), kind);
    if (vis->Right()) side("\\brdrr", off->Right(), mirrored);
    if (vis->Bottom()) side("\\brdrb", off->Bottom(), mirrored);
  }
  s += "\\sb" + twips(GetBorderCorrectedSpaceBefore()) + "\\sa" + twips(GetBorderCorrectedSpaceAfter());
  RVFWrite(*Stream, s);
}

// Returns the child elements for the selected Properties, without an enclosing element, so the
// caller has to supply that. An unselected property produces nothing and so remains inherited,
// while a selected one is written even at its default value, which lets a style cancel what it
// inherits.
TRVAnsiString TCustomRVParaInfo::GetOOXMLStr(const TRVStyleUnitsConverter* RVStyle, TRVStyleLength MinAllowedTabPos,
                                             const TRVTabInfos* ParentTabs, TRVParaInfoProperties Properties) const {
  const auto has = [&](TRVParaInfoProperty p) { return Properties.Contains(p); };
  const auto tw = [&](TRVStyleLength v) { return RVStyle->GetAsTwips(v); };
  TRVAnsiString s;
  // The elements in the order of the schema's paragraph properties: readers that check the
  // schema reject any other order.
  if (has(rvpiKeepWithNext)) s += RVGetOOXMLBoolProp("keepNext", FOptions.Contains(rvpaoKeepWithNext));
  if (has(rvpiKeepLinesTogether)) s += RVGetOOXMLBoolProp("keepLines", FOptions.Contains(rvpaoKeepLinesTogether));
  if (has(rvpiWidowOrphanControl))
    s += RVGetOOXMLBoolProp("widowControl", FOptions.Contains(rvpaoWidowOrphanControl));
  {
    const TRVBorder* b = FBorder.get();
    const TRVBooleanRect* vis = b->VisibleBorders();
    const TRVRect* off = b->BorderOffsets();
    struct TSide {
      const char* Name;
      TRVParaInfoProperty OffsetMember;
      bool Visible;
      TRVStyleLength Offset;
      bool Mirrored;
    };
    // Listed in the order the schema wants for the sides of a paragraph border. The last column
    // marks the sides whose thick-thin kinds are swapped.
    const TSide sides[] = {{"top", rvpiBorder_BO_Top, vis->Top(), off->Top(), false},
                           {"left", rvpiBorder_BO_Left, vis->Left(), off->Left(), false},
                           {"bottom", rvpiBorder_BO_Bottom, vis->Bottom(), off->Bottom(), true},
                           {"right", rvpiBorder_BO_Right, vis->Right(), off->Right(), true}};
    TRVAnsiString borders;
    for (const TSide& side : sides) {
      // Style, width and colour are shared by the four sides, so selecting one of them writes all
      // sides; selecting just an offset writes only the side it belongs to.
      if (!has(rvpiBorder_Style) && !has(rvpiBorder_Width) && !has(rvpiBorder_Color) && !has(side.OffsetMember))
        continue;
      borders += TRVAnsiString("<w:") + side.Name;
      // A hidden side is written as none instead of being left out, so that it also overrides a
      // border inherited for that side.
      borders += Attr("w:val", !side.Visible || b->Style() == rvbNone ? "none" : OOXMLBorderKind(b->Style(), side.Mirrored));
      if (has(rvpiBorder_Width)) {
        // Eighths of a point.
        const Int64 eighths = Round(static_cast<long double>(tw(b->Width())) * 8 / 20);
        borders += Attr("w:sz", Clamp32(eighths * (IsThick(b->Style()) ? 2 : 1)));
      }
      // The distance is in whole points, so twips are divided by 20 with the remainder dropped:
      // 100 gives 5 and 15 gives 0. Negative offsets become 0.
      if (has(side.OffsetMember)) borders += Attr("w:space", std::max(tw(side.Offset) / 20, 0));
      if (has(rvpiBorder_Color)) borders += Attr("w:color", RVGetOOXMLColorStr(b->Color(), true));
      borders += "/>";
    }
    if (!borders.empty()) s += "<w:pBdr>" + borders + "</w:pBdr>";
  }
  if (has(rvpiBackground_Color))
    s += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + RVGetOOXMLColorStr(FBackground->Color(), true) + "\"/>";
  if (has(rvpiTabs)) {
    // With inherited tabs, the written set is theirs with the own ones over them; inherited tabs
    // that the paragraph lacks are cleared.
    TRVTabInfos merged;
    const TRVTabInfos* tabs = FTabs.get();
    if (ParentTabs) {
      // Assign wants a non-const source but the parent's list is only copied. The own tabs are
      // added afterwards so that they win over inherited ones at the same position.
      merged.Assign(const_cast<TRVTabInfos*>(ParentTabs));
      merged.AddFrom(FTabs.get());
      tabs = &merged;
    }
    TRVAnsiString items;
    for (Integer i = 0; i < tabs->Count(); ++i) {
      const TRVTabInfo* tab = tabs->GetItem(i);
      const Integer pos = tw(tab->Position());
      // With inherited tabs at 720 and 1440 and an own tab at 1440 only, the merged list has both:
      // 720 is not found among the own tabs and is written as clear, 1440 is written normally.
      // Tabs at or below MinAllowedTabPos are cleared too, with or without a parent, rather than
      // silently dropped as in RTF.
      if (tab->Position() <= MinAllowedTabPos || (ParentTabs && FTabs->Find(tab->Position()) < 0)) {
        items += "<w:tab" + Attr("w:val", "clear") + Attr("w:pos", pos) + "/>";
        continue;
      }
      static const char* const aligns[] = {"left", "right", "center"};
      items += "<w:tab" + Attr("w:val", aligns[std::clamp<Integer>(tab->Align(), 0, 2)]) + Attr("w:pos", pos);
      if (!tab->Leader().empty()) items += Attr("w:leader", OOXMLLeader(tab->Leader()[0]));
      items += "/>";
    }
    if (!items.empty()) s += "<w:tabs>" + items + "</w:tabs>";
  }
  // The option and the element have opposite meanings, so the value is negated.
  if (has(rvpiNoWrap)) s += RVGetOOXMLBoolProp("wordWrap", !FOptions.Contains(rvpaoNoWrap));
  // Left-to-right and unspecified direction are both written as false, so the difference between
  // them is not kept.
  if (has(rvpiBiDiMode)) s += RVGetOOXMLBoolProp("bidi", FBiDiMode == rvbdRightToLeft);
  const bool lineSpacing = has(rvpiLineSpacing) || has(rvpiLineSpacingType);
  if (has(rvpiSpaceBefore) || has(rvpiSpaceAfter) || lineSpacing) {
    s += "<w:spacing";
    if (has(rvpiSpaceBefore)) s += Attr("w:before", tw(GetBorderCorrectedSpaceBefore()));
    if (has(rvpiSpaceAfter)) s += Attr("w:after", tw(GetBorderCorrectedSpaceAfter()));
    if (lineSpacing) {
      switch (FLineSpacingType) {
        case rvlsPercent:
          // The same 240ths of a line as in RTF: 150 percent gives 360. For the other two types
          // the rule attribute carries the meaning, so an exact height stays positive here.
          s += Attr("w:lineRule", "auto") + Attr("w:line", static_cast<Integer>(Int64(FLineSpacing) * 240 / 100));
          break;
        case rvlsLineHeightAtLeast: s += Attr("w:lineRule", "atLeast") + Attr("w:line", tw(FLineSpacing)); break;
        case rvlsLineHeightExact: s += Attr("w:lineRule", "exact") + Attr("w:line", tw(FLineSpacing)); break;
        default: break;
      }
    }
    s += "/>";
  }
  if (has(rvpiFirstIndent) || has(rvpiLeftIndent) || has(rvpiRightIndent)) {
    s += "<w:ind";
    if (has(rvpiLeftIndent)) s += Attr("w:left", tw(FLeftIndent));
    if (has(rvpiRightIndent)) s += Attr("w:right", tw(FRightIndent));
    if (has(rvpiFirstIndent)) {
      const Integer first = tw(FFirstIndent);
      // OOXML has separate attributes for the two directions and wants a positive hanging value: a
      // first indent of -360 twips is written as a hanging indent of 360.
      s += first < 0 ? Attr("w:hanging", Clamp32(-Int64(first))) : Attr("w:firstLine", first);
    }
    s += "/>";
  }
  if (has(rvpiAlignment)) {
    // Indexed by the alignment value, in the same order as the letters of the RTF writer. The word
    // for justified text is both.
    static const char* const words[] = {"left", "right", "center", "both", "distribute"};
    s += RVGetOOXMLStrProp("jc", words[std::clamp<Integer>(FAlignment, 0, 4)]);
  }
  // As in RTF, levels are counted from 0, so level 1 is written as 0.
  if (has(rvpiOutlineLevel) && IsHeading(9)) s += RVGetOOXMLIntProp("outlineLvl", FOutlineLevel - 1);
  return s;
}

// Writes the style as CSS declarations. With a BaseStyle, properties equal to the base are mostly
// left out, on the assumption that the base's rule applies to the same element; without one the
// style has to stand alone. Most conditions below thus have two halves: no base and not the
// default, or a base with another value.
void TCustomRVParaInfo::SaveCSSToStream(TStream* Stream, const TCustomRVParaInfo* BaseStyle, bool Multiline,
                                        bool IgnoreLeftAlignment, bool IgnoreStartIndents,
                                        TRVBiDiMode MainBiDiMode, const TRVAnsiString& Indent) const {
  const TCustomRVParaInfo* b = BaseStyle;
  const TRVStyleUnitsConverter* units = RVStyleUnitsOf(this);
  const auto css = [&](Int64 v) { return units->GetCSSSize(Clamp32(v)); };
  const auto write = [&](const TRVAnsiString& text) { RVWriteAnsiStrOptLn(Stream, Indent + text, Multiline); };
  static const char* const alignWords[] = {"left", "right", "center", "justify", "justify"};
  const bool justified = FAlignment == rvaJustify || FAlignment == rvaDistribute;
  // Without a base, left alignment is left out only if the caller allows it through
  // IgnoreLeftAlignment; with a base, only a difference counts.
  if ((!b && (!IgnoreLeftAlignment || FAlignment != rvaLeft)) || (b && b->FAlignment != FAlignment)) {
    write(TRVAnsiString("text-align: ") + alignWords[std::clamp<Integer>(FAlignment, 0, 4)] + ";");
    // Written just when there is a base, since a base with distributed text would otherwise pass
    // its text-justify value on to this style.
    if (FAlignment == rvaJustify && b) write("text-justify: inter-word;");
    if (FAlignment == rvaDistribute) write("text-justify: distribute;");
  }
  // The last line needs its own alignment only in justified or distributed text. A change of the
  // main alignment writes it again even if the last-line setting is the same as in the base, which
  // may not have been justified and so not have written it.
  if (justified && (!b || b->FAlignment != FAlignment || b->FLastLineAlignment != FLastLineAlignment)) {
    static const char* const lastWords[] = {"auto", "left", "right", "center", "justify"};
    write(TRVAnsiString("text-align-last: ") + lastWords[std::clamp<Integer>(FLastLineAlignment, 0, 4)] + ";");
  }
  if ((!b && FBiDiMode != rvbdUnspecified) || (b && b->FBiDiMode != FBiDiMode))
    write("direction: " + RVGetCSSDirectionStr(FBiDiMode) + ";");
  if (!IgnoreStartIndents && (!b || b->FFirstIndent != FFirstIndent)) write("text-indent: " + css(FFirstIndent) + ";");
  const bool lineDiffers = b && (b->FLineSpacingType != FLineSpacingType || b->FLineSpacing != FLineSpacing);
  switch (FLineSpacingType) {
    case rvlsLineHeightAtLeast:
    case rvlsLineHeightExact:
      if (!b || lineDiffers) write("line-height: " + css(FLineSpacing) + ";");
      break;
    case rvlsPercent:
      // A percentage becomes a factor with two decimals, built from integers: 150 gives 1.50 and
      // 105 gives 1.05, where the two-digit format keeps the zero.
      if ((!b && FLineSpacing != 100) || lineDiffers)
        write(RVFormatA("line-height: %d.%.2d;", {FLineSpacing / 100, std::abs(FLineSpacing % 100)}));
      break;
    default: break;
  }
  struct TOptionCSS {
    TRVParaOption Option;
    const char *On, *Off;
  };
  static const TOptionCSS optionCSS[] = {
      {rvpaoNoWrap, "white-space: nowrap;", "white-space: normal;"},
      {rvpaoKeepLinesTogether, "page-break-inside: avoid;", "page-break-inside: auto;"},
      {rvpaoKeepWithNext, "page-break-after: avoid;", "page-break-after: auto;"}};
  // The off text is needed only to cancel an option that the base has; otherwise the absence of
  // the option is already the normal state.
  for (const TOptionCSS& o : optionCSS) {
    if (FOptions.Contains(o.Option))
      write(o.On);
    else if (b && b->FOptions.Contains(o.Option))
      write(o.Off);
  }
  // Works like the options above but takes two declarations, so it does not fit the table.
  if (FOptions.Contains(rvpaoWidowOrphanControl)) {
    write("widows: 2;");
    write("orphans: 2;");
  } else if (b && b->FOptions.Contains(rvpaoWidowOrphanControl)) {
    write("widows: 1;");
    write("orphans: 1;");
  }
  TSides padding;
  if (HasDrawnBorder(FBorder.get())) {
    write("border-color: " + RVGetHTMLColorStrA(FBorder->Color(), false) + ";");
    // CSS has no counterpart for the triple and thick-thin kinds, so whatever is not single is
    // written as a double line.
    write(TRVAnsiString("border-style: ") + (FBorder->Style() == rvbSingle ? "solid" : "double") + ";");
    // The total width is used because a CSS border width covers the whole border, including the
    // gap between its lines.
    write("border-width: " + css(FBorder->GetTotalWidth()) + ";");
    const TRVBooleanRect* vis = FBorder->VisibleBorders();
    // The declarations above apply to four sides, so hidden sides are taken away afterwards;
    // written earlier, these lines would be overridden.
    if (!vis->Top()) write("border-top: none;");
    if (!vis->Right()) write("border-right: none;");
    if (!vis->Bottom()) write("border-bottom: none;");
    if (!vis->Left()) write("border-left: none;");
    // The distance between border and text becomes padding. Without a drawn border it stays 0,
    // unless the background below asks for more.
    padding = SidesOf(FBorder->BorderOffsets());
  } else if (b && HasDrawnBorder(b->FBorder.get())) {
    write("border: none;");
  }
  const TSides basePadding = b && HasDrawnBorder(b->FBorder.get()) ? SidesOf(b->FBorder->BorderOffsets()) : TSides{};
  const TColor back = FBackground->Color();
  if ((!b && back != clNone) || (b && b->FBackground->Color() != back))
    write("background: " + RVGetCSSBackColorStr(back) + ";");
  if (back != clNone) {
    const TRVOpacity opacity = FBackground->Opacity();
    // Has to follow the background declaration: that shorthand also sets the colour, so coming
    // later it would wipe out the colour with opacity.
    if ((!b && opacity != 100000) || (b && b->FBackground->Opacity() != opacity))
      write("background-color: " + RVGetCSSBackColorStrEx(back, opacity) + ";");
    // The background reaches as far as its own offsets.
    const TSides bo = SidesOf(FBackground->BorderOffsets());
    // CSS has one padding for border and background, so the larger offset is taken for each side:
    // 5 for the border and 8 for the background give 8.
    padding = {std::max(padding.L, bo.L), std::max(padding.T, bo.T), std::max(padding.R, bo.R),
               std::max(padding.B, bo.B)};
  }
  if (!b || !(basePadding == padding))
    write("padding: " + css(padding.T) + " " + css(padding.R) + " " + css(padding.B) + " " + css(padding.L) + ";");
  // Computed after the padding is final, because what the padding and border take up is deducted
  // from the indents and spacing.
  const TSides margins = CSSMargins(this, padding);
  // Leaves the method when the base has the same margins, so a declaration unrelated to margins
  // must be added above this line.
  if (b && CSSMargins(b, basePadding) == margins) return;
  if (IgnoreStartIndents) {
    // The paragraph's own direction decides which side is the start; if it has none, that of the
    // surrounding document is used. The margin at the start side is then left out: the left one,
    // or the right one in right-to-left text. Top, bottom and the end side are still written.
    const TRVBiDiMode dir = FBiDiMode != rvbdUnspecified ? FBiDiMode : MainBiDiMode;
    if (dir == rvbdRightToLeft) write("margin-left: " + css(margins.L) + ";");
    write("margin-top: " + css(margins.T) + ";");
    if (dir != rvbdRightToLeft) write("margin-right: " + css(margins.R) + ";");
    write("margin-bottom: " + css(margins.B) + ";");
  } else {
    write("margin: " + css(margins.T) + " " + css(margins.R) + " " + css(margins.B) + " " + css(margins.L) + ";");
  }
}
