// What all styles of a style sheet share: the base style item with its name, base style and
// standard flag, the style-template reference of text and paragraph styles, and the base style
// collection with merging (and its index map), finding duplicates and unit conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Classes.h"
#include "Persistent.h"
#include "RVStyleUnits.h"

class TCustomIniFile;
class TRVIntegerList;
class TRVStyle;
class TCustomRVInfo;

using TRVStyleTemplateId = Integer;

enum TRVBiDiMode { rvbdUnspecified, rvbdLeftToRight, rvbdRightToLeft };
RV_ENUM_NAMES(TRVBiDiMode, "rvbdUnspecified", "rvbdLeftToRight", "rvbdRightToLeft")

// How the styles of inserted content join a style sheet.
enum TRVStyleMergeMode {
  rvs_merge_SmartMerge,  // reuse an equal existing style, else append a copy
  rvs_merge_Map,         // never add; map to the most similar existing style
  rvs_merge_Append       // append copies of all
};

// Process-wide switches, read at the moment of use; the engine never changes them.
// Styles that merging appends (and list styles that find-or-add appends) become non-standard.
extern bool RVMarkAddedStylesNonStandard;  // true
// Equal text, paragraph and list styles must also have the same name (case-sensitive).
extern bool RVStyleNamesMatter;  // false
// Smart merge never reuses an existing list style for an incoming numbered one.
extern bool RVNeverMergeNumberedLists;  // false

// Mixes Value into Hash: the hashes that searches for equal styles use.
inline size_t RVStyleHashMix(size_t Hash, uint64_t Value) {
  return Hash ^ (static_cast<size_t>(Value) + size_t(0x9e3779b97f4a7c15ULL) + (Hash << 6) + (Hash >> 2));
}

// The platform's random generator as Random(Range) gives it: 0 to Range - 1 (0 for a Range of 0
// or below). List identifiers and style-template ids are drawn from it.
Integer RVRandom(Integer Range);

// The style sheet as its styles and collections see it: its units and their conversions, and
// whether style-template references are kept. The style sheet component (TRVStyle) derives from
// it; the styles come before the sheet, so they reach it through this.
class TRVStyleSheetBase : public TRVStyleUnitsConverter {
 public:
  // Style-template references are neither stored nor streamed.
  bool IgnoreStyleTemplates = false;
  // The component itself (nullptr for a sheet that is not a TRVStyle).
  virtual TRVStyle* AsRVStyle() = 0;
};

// The document data that streams a list collection (TRVListInfos::FRVData) finds the image list
// a level names by its tag ("ILTag"); its root events answer.
class IRVFImageListSource {
 public:
  virtual ~IRVFImageListSource() = default;
  virtual TComponent* RVFImageListNeeded(Integer ImageListTag) = 0;
};

// The document whose items use the styles being merged; it is told of every style added.
class IRVStyleAddListener {
 public:
  virtual ~IRVStyleAddListener() = default;
  virtual void AfterAddStyle(TCustomRVInfo* StyleInfo) = 0;
};

// The base of text, paragraph and list styles.
class TCustomRVInfo : public TCollectionItem {
  RV_DECLARE_CLASS(TCustomRVInfo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TCustomRVInfo(TCollection* ACollection);
  ~TCustomRVInfo() override;
  // From any TCustomRVInfo: StyleName, BaseStyleNo, Standard; other sources raise the platform's
  // conversion error. Descendants copy their own fields and then call this.
  void Assign(TPersistent* Source) override;
  UnicodeString GetDisplayName() const override;
  virtual UnicodeString GetDefaultStyleName() const;
  // The sheet that owns the collection holding the style; nullptr outside a sheet.
  virtual TRVStyleSheetBase* GetStyleSheet() const;
  TRVStyle* GetRVStyle() const;

  // Whether this style may stand for Value (all visible properties; with IgnoreReferences,
  // references to other styles of the sheet are skipped).
  virtual bool IsSimpleEqual(const TCustomRVInfo* Value, bool IgnoreReferences, bool IgnoreID) const;
  // Whether this existing style may stand for Value, an incoming style, when the incoming
  // collection's indexes are mapped through Mapping (filled for the incoming styles so far).
  virtual bool IsSimpleEqualEx(const TCustomRVInfo* Value, const TRVIntegerList* Mapping) const;
  virtual Integer SimilarityValue(const TCustomRVInfo* Value) const;
  // A hash of properties that IsSimpleEqual and IsSimpleEqualEx always compare, so that two
  // styles they take for equal have the same hash; merging looks for equal styles among those of
  // the incoming style's hash only. False (the default) for a style without one: merging then
  // compares it with every style. A descendant whose equality ignores a property hashed here
  // overrides this too.
  virtual bool MergeHash(size_t& Hash) const { return false; }
  // An identifier that IsSimpleEqualEx compares (drawing it for either style that has none yet)
  // and that MergeHash therefore leaves out: true for a style that has such an identifier, with
  // Id its value, 0 while none is drawn. Asking draws nothing.
  virtual bool MergeLazyId(Integer& Id) const { return false; }
  virtual void Reset();
  virtual void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                       TRVStyleUnits NewUnits) = 0;

  // Merging: whether the style is a list style with numbering, and the list identifier that a
  // copy made by merging takes over (list styles only).
  virtual bool HasNumbering() const { return false; }
  virtual void TakeListIdFrom(const TCustomRVInfo* Source) {}
  // Turns the references of a style just appended by merging into indexes of this collection.
  // Mapping (and TextStyleMapping, for references to text styles) map incoming indexes.
  virtual void FixReferencesAfterMerge(const TRVIntegerList* Mapping, const TRVIntegerList* TextStyleMapping);
  // The style of the same collection that this one continues with (text styles: NextStyleNo), or
  // -1. Smart merge checks it once the map is complete (see MergeWith).
  virtual Integer MergeNextStyle() const { return -1; }

  // The keys "StyleName", "BaseStyleNo" and "Standard"; fs is the key format with one "%s".
  virtual void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs);
  virtual void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                           const UnicodeString& DefName);

  Integer BaseStyleNo() const { return FBaseStyleNo; }
  void SetBaseStyleNo(Integer Value) { FBaseStyleNo = Value; }
  const UnicodeString& StyleName() const { return FStyleName; }
  void SetStyleName(const UnicodeString& Value) { FStyleName = Value; }
  bool Standard() const { return FStandard; }
  void SetStandard(bool Value) { FStandard = Value; }

  // Maps an index of an incoming collection; -1 for an index the map does not cover (a corrupt
  // reference), so that nothing points at a style that is not there.
  static Integer MapIndex(const TRVIntegerList* Mapping, Integer Index);

  // The name is streamed only when it differs from the class's default name.
  bool StoreStyleName() const { return FStyleName != GetDefaultStyleName(); }

 protected:

  Integer FBaseStyleNo = -1;
  UnicodeString FStyleName;
  bool FStandard = true;
};

// The units in which a style's lengths are written out: its sheet's, or those of a new sheet
// (pixels at 96 dpi) for a style outside any sheet.
const TRVStyleUnitsConverter* RVStyleUnitsOf(const TCustomRVInfo* Style);

// The base of text and paragraph styles: adds the style template that the style follows.
class TCustomFontOrParaRVInfo : public TCustomRVInfo {
  RV_DECLARE_CLASS(TCustomFontOrParaRVInfo)
  RV_DECLARE_PUBLISHED
 public:
  explicit TCustomFontOrParaRVInfo(TCollection* ACollection);
  void Assign(TPersistent* Source) override;
  void SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) override;
  void LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                   const UnicodeString& DefName) override;
  TRVStyleTemplateId StyleTemplateId() const { return FStyleTemplateId; }
  void SetStyleTemplateId(TRVStyleTemplateId Value) { FStyleTemplateId = Value; }
  // Streamed only when above 0 and the sheet keeps style-template references.
  bool StoreStyleTemplateId() const { return FStyleTemplateId > 0 && StyleTemplatesKept(); }

 protected:
  // True when the sheet that owns the style keeps style-template references.
  bool StyleTemplatesKept() const;
  TRVStyleTemplateId FStyleTemplateId = -1;
};

// The base of the text, paragraph and list style collections.
class TCustomRVInfos : public TCollection {
  RV_DECLARE_CLASS(TCustomRVInfos)
 public:
  TCustomRVInfos(TClass AItemClass, TPersistent* AOwner);
  ~TCustomRVInfos() override;
  TPersistent* Owner() const { return FOwner; }
  TPersistent* GetOwner() const override { return FOwner; }
  // The names of the styles in index order (a string list takes them in place of an assignment).
  void AssignToStrings(TStrings* Dest) const;
  TCustomRVInfo* InfoItem(Integer Index) const;

  // Merges Styles into this collection; Mapping gets one entry per style of Styles (its index
  // here, or -1). TextStyleMapping is the map of an earlier merge of text styles (given when
  // paragraph styles are merged). RVData, when given, learns of every style added.
  // An incoming style whose next style comes later in Styles is taken for an equal existing
  // style on trust; once the map is complete, a style whose next style then differs is appended
  // after all, so that the reference is kept and translated like every appended one.
  void MergeWith(TCustomRVInfos* Styles, TRVStyleMergeMode Mode, TRVIntegerList* Mapping,
                 const TRVIntegerList* TextStyleMapping, IRVStyleAddListener* RVData);
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits);
  // The lowest index other than Index of a style equal to it in all properties; -1 when none.
  Integer FindDuplicate(Integer Index) const;

 protected:
  // Equality in all properties for FindDuplicate; none here (list styles have no duplicates).
  virtual bool AreStylesEqual(const TCustomRVInfo* A, const TCustomRVInfo* B) const { return false; }
  // Whether this is the list-style collection, whose numbered lists are reused once each.
  virtual bool IsListCollection() const { return false; }
  // The existing style that Map mode takes for S (-1 when the collection is empty).
  virtual Integer FindMostSimilar(const TCustomRVInfo* S) const;
  Integer FindMostSimilarIn(const TCustomRVInfo* S, const std::function<bool(const TCustomRVInfo*)>& consider) const;
  // After smart merge: appends a copy of every incoming style that was taken for a style whose
  // next style is not the one the incoming style's next style was mapped to.
  void KeepNextStylesAfterMerge(TCustomRVInfos* Styles, TRVIntegerList* Mapping, Integer OldCount,
                                std::vector<bool>& Copied,
                                const std::function<TCustomRVInfo*(TCustomRVInfo*)>& AppendCopy);

 private:
  TPersistent* FOwner;
};
