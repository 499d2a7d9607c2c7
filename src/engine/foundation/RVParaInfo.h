// Paragraph styles: indents, spacing, line spacing, alignment, border, background, tab stops,
// options, direction and outline level; the paragraph style of a style sheet with its links to
// the next paragraph style and the default text style; the error style for bad indexes; and the
// style sheet's collection of them with its searches.
#pragma once

#include <memory>

#include "RVStyleInfos.h"
#include "RVStyleValues.h"

class TCustomRVRTFTables;
class TStream;

using TRVLineSpacingValue = Integer;
enum TRVLineSpacingType { rvlsPercent, rvlsSpaceBetween, rvlsLineHeightAtLeast, rvlsLineHeightExact };
RV_ENUM_NAMES(TRVLineSpacingType, "rvlsPercent", "rvlsSpaceBetween", "rvlsLineHeightAtLeast", "rvlsLineHeightExact")
enum TRVAlignment { rvaLeft, rvaRight, rvaCenter, rvaJustify, rvaDistribute };
RV_ENUM_NAMES(TRVAlignment, "rvaLeft", "rvaRight", "rvaCenter", "rvaJustify", "rvaDistribute")
enum TRVLastLineAlignment { rvllaDefault, rvllaLeft, rvllaRight, rvllaCenter, rvllaJustify };
RV_ENUM_NAMES(TRVLastLineAlignment, "rvllaDefault", "rvllaLeft", "rvllaRight", "rvllaCenter", "rvllaJustify")
enum TRVParaOption {
  rvpaoNoWrap, rvpaoReadOnly, rvpaoStyleProtect, rvpaoDoNotWantReturns, rvpaoKeepLinesTogether, rvpaoKeepWithNext,
  rvpaoWidowOrphanControl
};
RV_ENUM_NAMES(TRVParaOption, "rvpaoNoWrap", "rvpaoReadOnly", "rvpaoStyleProtect", "rvpaoDoNotWantReturns",
              "rvpaoKeepLinesTogether", "rvpaoKeepWithNext", "rvpaoWidowOrphanControl")
using TRVParaOptions = TSet<TRVParaOption>;

// All properties of a paragraph style; also the paragraph part of style templates.
class TCustomRVParaInfo : public TCustomFontOrParaRVInfo {
  RV_DECLARE_CLASS(TCustomRVParaInfo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TCustomRVParaInfo(TCollection* ACollection);
  ~TCustomRVParaInfo() override;
  void Assign(TPersistent* Source) override;
  UnicodeString GetDefaultStyleName() const override { return u"Paragraph Style"; }
  void AssignSelectedProperties(const TCustomRVParaInfo* Source, TRVParaInfoProperties Props);
  void Reset() override;
  bool IsHeading(Integer MaxLevel) const { return FOutlineLevel >= 1 && FOutlineLevel <= MaxLevel; }
  virtual bool IsEqual(const TCustomRVParaInfo* Value, TRVParaInfoProperties IgnoreList) const;
  bool IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const override;
  // A hash of the alignment, the indents, the spacing before and after and the outline level:
  // what IsEqual with nothing ignored, IsSimpleEqual and the RTF import's search for an equal
  // style always compare. Styles they take for equal share it.
  size_t EqualityHash() const;
  bool MergeHash(size_t& Hash) const override;
  Integer SimilarityValue(const TCustomRVInfo* Value) const override;
  virtual TRVParaInfoProperties CalculateModifiedProperties(const TCustomRVParaInfo* Source,
                                                            TRVParaInfoProperties PossibleProps) const;
  virtual TRVParaInfoProperties CalculateModifiedProperties2(TRVParaInfoProperties PossibleProps) const;
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits) override;
  // The keys of the properties in Properties that differ from their defaults.
  virtual void SaveToINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                           TRVParaInfoProperties Properties);
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) override;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                   const UnicodeString& DefName) override;

  // Spacing before and after as RTF and OOXML state it: without the width and positive offset
  // of a visible border on that side, which they count in the spacing; never below 0.
  TRVStyleLength GetBorderCorrectedSpaceBefore() const;
  TRVStyleLength GetBorderCorrectedSpaceAfter() const;
  // The paragraph control words (no group, no \pard); colours are numbered by RTFTables.
  // FILIText, when given, stands for the first-line and left indents (list paragraphs); tabs at
  // or left of MinAllowedTabPos are left out.
  void SaveRTFToStream(TStream* Stream, TCustomRVRTFTables* RTFTables, TRVStyleLength MinAllowedTabPos,
                       const TRVAnsiString& FILIText, const TRVStyleUnitsConverter* RVStyle) const;
  // The paragraph-property elements of the members in Properties. ParentTabs, when given, are
  // the tabs the paragraph inherits; the elements override them (tabs it lacks are cleared).
  TRVAnsiString GetOOXMLStr(const TRVStyleUnitsConverter* RVStyle, TRVStyleLength MinAllowedTabPos,
                            const TRVTabInfos* ParentTabs, TRVParaInfoProperties Properties) const;
  // The CSS declarations, each Indent + text (+ CR LF when Multiline); with a BaseStyle only
  // what differs from it. IgnoreStartIndents leaves the first-line indent and the start margin
  // to the caller (whose side follows the direction, or MainBiDiMode when unspecified).
  void SaveCSSToStream(TStream* Stream, const TCustomRVParaInfo* BaseStyle, bool Multiline, bool IgnoreLeftAlignment,
                       bool IgnoreStartIndents, TRVBiDiMode MainBiDiMode, const TRVAnsiString& Indent) const;

  TRVStyleLength FirstIndent() const { return FFirstIndent; }
  void SetFirstIndent(TRVStyleLength v) { FFirstIndent = v; }
  TRVStyleLength LeftIndent() const { return FLeftIndent; }
  void SetLeftIndent(TRVStyleLength v) { FLeftIndent = v; }
  TRVStyleLength RightIndent() const { return FRightIndent; }
  void SetRightIndent(TRVStyleLength v) { FRightIndent = v; }
  TRVStyleLength SpaceBefore() const { return FSpaceBefore; }
  // Never negative: a negative value stores 0.
  void SetSpaceBefore(TRVStyleLength v) { FSpaceBefore = v < 0 ? 0 : v; }
  TRVStyleLength SpaceAfter() const { return FSpaceAfter; }
  void SetSpaceAfter(TRVStyleLength v) { FSpaceAfter = v < 0 ? 0 : v; }
  TRVLineSpacingValue LineSpacing() const { return FLineSpacing; }
  void SetLineSpacing(TRVLineSpacingValue v) { FLineSpacing = v; }
  TRVLineSpacingType LineSpacingType() const { return FLineSpacingType; }
  void SetLineSpacingType(TRVLineSpacingType v) { FLineSpacingType = v; }
  TRVAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TRVAlignment v) { FAlignment = v; }
  TRVLastLineAlignment LastLineAlignment() const { return FLastLineAlignment; }
  void SetLastLineAlignment(TRVLastLineAlignment v) { FLastLineAlignment = v; }
  TRVBorder* Border() const { return FBorder.get(); }
  void SetBorder(TRVBorder* v) { FBorder->Assign(v); }
  TRVBackgroundRect* Background() const { return FBackground.get(); }
  void SetBackground(TRVBackgroundRect* v) { FBackground->Assign(v); }
  TRVParaOptions Options() const { return FOptions; }
  void SetOptions(TRVParaOptions v) { FOptions = v; }
  TRVBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TRVBiDiMode v) { FBiDiMode = v; }
  Integer OutlineLevel() const { return FOutlineLevel; }
  void SetOutlineLevel(Integer v) { FOutlineLevel = v; }
  TRVTabInfos* Tabs() const { return FTabs.get(); }
  // Assigning the own tabs keeps them (a collection assigned to itself would clear first).
  void SetTabs(TRVTabInfos* v) {
    if (v != FTabs.get()) FTabs->Assign(v);
  }

 protected:
  void ResetMainProperties();
  void ResetBorderAndBackProperties();
  // StyleName compared when the process-wide switch asks for it.
  bool NamesMatch(const TCustomRVInfo* Value) const;

  TRVStyleLength FFirstIndent = 0, FLeftIndent = 0, FRightIndent = 0, FSpaceBefore = 0, FSpaceAfter = 0;
  TRVLineSpacingValue FLineSpacing = 100;
  TRVLineSpacingType FLineSpacingType = rvlsPercent;
  TRVAlignment FAlignment = rvaLeft;
  TRVLastLineAlignment FLastLineAlignment = rvllaDefault;
  std::unique_ptr<TRVBorder> FBorder;
  std::unique_ptr<TRVBackgroundRect> FBackground;
  TRVParaOptions FOptions;
  TRVBiDiMode FBiDiMode = rvbdUnspecified;
  Integer FOutlineLevel = 0;
  std::unique_ptr<TRVTabInfos> FTabs;
};

// A paragraph style of the style sheet.
class TParaInfo : public TCustomRVParaInfo {
  RV_DECLARE_CLASS(TParaInfo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TParaInfo(TCollection* ACollection);
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler& Filer) override;
  void Reset() override;
  bool IsEqual(const TCustomRVParaInfo* Value, TRVParaInfoProperties IgnoreList) const override;
  bool IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const override;
  bool IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList* Mapping) const override;
  // EqualityHash with the style's template, which IsSimpleEqual of two paragraph styles compares
  // too (paragraph styles of many templates may differ in nothing else).
  bool MergeHash(size_t& Hash) const override;
  void FixReferencesAfterMerge(const TRVIntegerList* Mapping, const TRVIntegerList* TextStyleMapping) override;
  Integer MergeNextStyle() const override { return FNextParaNo; }
  void SaveToINIEx(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                   TRVParaInfoProperties Properties) override;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                   const UnicodeString& DefName) override;
  void IncludeModifiedProperties(const TCustomRVParaInfo* Source, TRVParaInfoProperties PossibleProps);
  void IncludeModifiedProperties2(TRVParaInfoProperties PossibleProps);

  Integer NextParaNo() const { return FNextParaNo; }
  void SetNextParaNo(Integer v) { FNextParaNo = v; }
  Integer DefStyleNo() const { return FDefStyleNo; }
  void SetDefStyleNo(Integer v) { FDefStyleNo = v; }
  TRVParaInfoProperties ModifiedProperties() const { return FModifiedProperties; }
  void SetModifiedProperties(TRVParaInfoProperties v) { FModifiedProperties = v; }

 protected:
  void ReadModifiedProps(TReader& Reader);
  void WriteModifiedProps(TWriter& Writer);

  // Mutable: a merge may drop a reference that points past the incoming collection.
  mutable Integer FNextParaNo = -1;
  Integer FDefStyleNo = -1;
  TRVParaInfoProperties FModifiedProperties;
};

// The style that the collection returns for an index outside it; it belongs to no collection.
class TErrParaInfo : public TParaInfo {
  RV_DECLARE_CLASS(TErrParaInfo)
 public:
  explicit TErrParaInfo(TRVStyleSheetBase* RVStyle);
  TRVStyleSheetBase* GetStyleSheet() const override { return FSheet; }

 private:
  TRVStyleSheetBase* FSheet;
};

// The paragraph styles of a style sheet.
class TParaInfos : public TCustomRVInfos {
  RV_DECLARE_CLASS(TParaInfos)
 public:
  TParaInfos(TClass AItemClass, TPersistent* AOwner);
  ~TParaInfos() override;
  TParaInfo* Add() { return static_cast<TParaInfo*>(TCollection::Add()); }
  // The style at Index; the error style for an index outside the collection.
  TParaInfo* GetItem(Integer Index) const;
  TParaInfo* operator[](Integer Index) const { return GetItem(Index); }
  void SetItem(Integer Index, TParaInfo* Value);
  // A copy of style 0 (when there is one) with error spacing and a red border, made at first use.
  TParaInfo* InvalidItem() const;
  void SetInvalidItem(TParaInfo* Value);
  Integer FindSuchStyle(Integer BaseStyle, const TParaInfo* Style, TRVParaInfoProperties Mask) const;
  Integer FindSuchStyleEx(Integer BaseStyle, const TParaInfo* Style, TRVParaInfoProperties Mask);
  // A non-standard copy of Style, appended.
  TParaInfo* AddCopy(const TParaInfo* Style);
  Integer FindStyleWithAlignment(Integer BaseStyle, TRVAlignment Alignment) const;
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section) const;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section);
  // The error style's lengths follow the sheet's units.
  void ConvertErrorStyleToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                         TRVStyleUnits NewUnits);

 protected:
  bool AreStylesEqual(const TCustomRVInfo* A, const TCustomRVInfo* B) const override;

 private:
  mutable std::unique_ptr<TErrParaInfo> FInvalidItem;
};
