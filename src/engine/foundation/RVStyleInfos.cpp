#include "RVStyleInfos.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "IniFiles.h"
#include "RVClasses.h"
#include "RVIniValues.h"
#include "RVStyleHashIndex.h"
#include "SysUtils.h"

bool RVMarkAddedStylesNonStandard = true;
bool RVStyleNamesMatter = false;
bool RVNeverMergeNumberedLists = false;

Integer RVRandom(Integer Range) { return Random(Range); }

namespace {
UnicodeString StyleKeyOf(const UnicodeString& fs, const char16_t* word) { return Format(fs, {UnicodeString(word)}); }

// The styles of a collection by their merge hashes, kept for one merge (which alone changes the
// collection meanwhile, and tells of each style it appends). It answers what a walk over the
// whole collection in index order would: the first style that fits. Styles with an identifier
// drawn on first use (lists) are also kept by that identifier, once drawn: a style that has one
// is compared only with those of the same identifier and those without one yet (which the
// comparison gives one), as the comparison with any other ends at the identifiers.
class TRVMergeIndex {
 public:
  explicit TRVMergeIndex(const TCustomRVInfos& Styles) : FStyles(Styles) {
    for (Integer i = 0; i < Styles.Count(); ++i) Added(i);
  }
  // The style at Index, the last of the collection, was appended.
  void Added(Integer Index) {
    const TCustomRVInfo* style = FStyles.InfoItem(Index);
    size_t hash = 0;
    if (!style->MergeHash(hash)) {
      FByHash.AddUnhashed(Index);
      return;
    }
    FByHash.Add(Index, hash);
    Integer id = 0;
    if (!style->MergeLazyId(id)) return;
    TLazy& l = FLazy[hash];
    if (id != 0)
      l.ById[id].push_back(Index);
    else
      l.Undrawn.push_back(Index);
  }
  // The lowest index j for which Fits(j) holds, or -1; only styles that may equal S are tried.
  template <class TFits>
  Integer FindFirst(const TCustomRVInfo* S, TFits&& Fits) {
    size_t hash = 0;
    if (!S->MergeHash(hash)) {
      for (Integer j = 0; j < FStyles.Count(); ++j)
        if (Fits(j)) return j;
      return -1;
    }
    Integer id = 0;
    if (!S->MergeLazyId(id)) return FByHash.FindFirst(hash, 0, FStyles.Count(), Fits);
    auto it = FLazy.find(hash);
    TLazy* lazy = it != FLazy.end() ? &it->second : nullptr;
    // Until a comparison gives S its identifier, the styles of its hash and those without a hash
    // in index order, as for any style; from then on only those that may still fit.
    Integer last = -1;
    const Integer found = FByHash.FindFirst(hash, 0, FStyles.Count(), [&](Integer j) {
      if (id != 0) return true;  // stops the walk: j is looked at again below
      if (Fits(j)) return true;
      last = j;
      S->MergeLazyId(id);
      return false;
    });
    if (found >= 0 && id == 0) {
      if (lazy) Settle(*lazy, found);
      return found;
    }
    if (id == 0) {
      if (lazy) Settle(*lazy, last);
      return -1;
    }
    // S has its identifier: the styles of the same one, those without one and those without a
    // hash, after the last one tried. A style in Undrawn may have been given one since.
    auto from = [last](const std::vector<Integer>& v, size_t start) {
      return size_t(std::upper_bound(v.begin() + std::ptrdiff_t(start), v.end(), last) - v.begin());
    };
    static const std::vector<Integer> kNone;
    const std::vector<Integer>* ofId = &kNone;
    if (lazy)
      if (auto f = lazy->ById.find(id); f != lazy->ById.end()) ofId = &f->second;
    const std::vector<Integer>& undrawn = lazy ? lazy->Undrawn : kNone;
    const std::vector<Integer>& unhashed = FByHash.Unhashed();
    size_t p = from(*ofId, 0), q = from(undrawn, lazy ? lazy->Start : 0), u = from(unhashed, 0);
    Integer result = -1;
    for (;;) {
      Integer j = MaxInt;
      int source = -1;
      if (p < ofId->size() && (*ofId)[p] < j) j = (*ofId)[p], source = 0;
      if (q < undrawn.size() && undrawn[q] < j) j = undrawn[q], source = 1;
      if (u < unhashed.size() && unhashed[u] < j) j = unhashed[u], source = 2;
      if (source < 0) break;
      (source == 0 ? p : source == 1 ? q : u)++;
      Integer other = 0;
      if (source == 1 && FStyles.InfoItem(j)->MergeLazyId(other) && other != 0 && other != id) continue;
      if (Fits(j)) {
        result = j;
        break;
      }
    }
    if (lazy) Settle(*lazy, result >= 0 ? result : MaxInt);
    return result;
  }

 private:
  // The styles of a hash with a lazy identifier: by identifier, and those without one (from
  // Start; a comparison may have given some of them one since).
  struct TLazy {
    std::unordered_map<Integer, std::vector<Integer>> ById;
    std::vector<Integer> Undrawn;
    size_t Start = 0;
  };
  // A search went over the styles of Undrawn up to index UpTo: those that have an identifier now
  // move to ById, the others stay, in order.
  void Settle(TLazy& B, Integer UpTo) {
    size_t end = B.Start;
    while (end < B.Undrawn.size() && B.Undrawn[end] <= UpTo) ++end;
    size_t keep = end;
    for (size_t r = end; r-- > B.Start;) {
      const Integer j = B.Undrawn[r];
      Integer id = 0;
      FStyles.InfoItem(j)->MergeLazyId(id);
      if (id == 0) {
        B.Undrawn[--keep] = j;
      } else {
        std::vector<Integer>& v = B.ById[id];
        v.insert(std::upper_bound(v.begin(), v.end(), j), j);
      }
    }
    B.Start = keep;
  }

  const TCustomRVInfos& FStyles;
  TRVStyleHashIndex FByHash;
  std::unordered_map<size_t, TLazy> FLazy;
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// TCustomRVInfo

RV_IMPLEMENT_CLASS(TCustomRVInfo, TCollectionItem)

RV_PUBLISHED(TCustomRVInfo,
             Prop("StyleName", &TCustomRVInfo::StyleName, &TCustomRVInfo::SetStyleName)
                 .Stored(&TCustomRVInfo::StoreStyleName),
             Prop("BaseStyleNo", &TCustomRVInfo::BaseStyleNo, &TCustomRVInfo::SetBaseStyleNo).Default(-1),
             Prop("Standard", &TCustomRVInfo::Standard, &TCustomRVInfo::SetStandard).Default(true))

TCustomRVInfo::TCustomRVInfo(TCollection* ACollection) : TCollectionItem(ACollection) {
  FStyleName = GetDefaultStyleName();
}

TCustomRVInfo::~TCustomRVInfo() = default;

void TCustomRVInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCustomRVInfo*>(Source)) {
    FStyleName = src->FStyleName;
    FBaseStyleNo = src->FBaseStyleNo;
    FStandard = src->FStandard;
    return;
  }
  TCollectionItem::Assign(Source);
}

UnicodeString TCustomRVInfo::GetDisplayName() const { return FStyleName; }

UnicodeString TCustomRVInfo::GetDefaultStyleName() const { return UnicodeString(); }

TRVStyleSheetBase* TCustomRVInfo::GetStyleSheet() const {
  auto* infos = dynamic_cast<TCustomRVInfos*>(Collection());
  return infos ? dynamic_cast<TRVStyleSheetBase*>(infos->Owner()) : nullptr;
}

const TRVStyleUnitsConverter* RVStyleUnitsOf(const TCustomRVInfo* Style) {
  static const TRVStyleUnitsConverter newSheet;
  const TRVStyleUnitsConverter* sheet = Style ? Style->GetStyleSheet() : nullptr;
  return sheet ? sheet : &newSheet;
}

TRVStyle* TCustomRVInfo::GetRVStyle() const {
  TRVStyleSheetBase* sheet = GetStyleSheet();
  return sheet ? sheet->AsRVStyle() : nullptr;
}

bool TCustomRVInfo::IsSimpleEqual(const TCustomRVInfo*, bool, bool) const { return false; }

bool TCustomRVInfo::IsSimpleEqualEx(const TCustomRVInfo*, const TRVIntegerList*) const { return false; }

Integer TCustomRVInfo::SimilarityValue(const TCustomRVInfo*) const { return 0; }

void TCustomRVInfo::Reset() { FBaseStyleNo = -1; }

Integer TCustomRVInfo::MapIndex(const TRVIntegerList* Mapping, Integer Index) {
  if (!Mapping || Index < 0 || Index >= Mapping->Count()) return -1;
  return Mapping->Get(Index);
}

void TCustomRVInfo::FixReferencesAfterMerge(const TRVIntegerList* Mapping, const TRVIntegerList*) {
  if (FBaseStyleNo >= 0) FBaseStyleNo = MapIndex(Mapping, FBaseStyleNo);
}

void TCustomRVInfo::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  RVIniWriteUnicodeString(ini, Section, StyleKeyOf(fs, u"StyleName"), UnicodeString(), FStyleName);
  RVIniWriteInteger(ini, Section, StyleKeyOf(fs, u"BaseStyleNo"), -1, FBaseStyleNo);
  RVIniWriteInteger(ini, Section, StyleKeyOf(fs, u"Standard"), 1, FStandard ? 1 : 0);
}

void TCustomRVInfo::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                                const UnicodeString& DefName) {
  RVIniReadUnicodeString(ini, Section, StyleKeyOf(fs, u"StyleName"), FStyleName, DefName);
  FBaseStyleNo = ini->ReadInteger(Section, StyleKeyOf(fs, u"BaseStyleNo"), -1);
  FStandard = ini->ReadInteger(Section, StyleKeyOf(fs, u"Standard"), 1) != 0;
}

// ---------------------------------------------------------------------------------------------
// TCustomFontOrParaRVInfo

RV_IMPLEMENT_CLASS(TCustomFontOrParaRVInfo, TCustomRVInfo)

RV_PUBLISHED(TCustomFontOrParaRVInfo,
             Prop("StyleTemplateId", &TCustomFontOrParaRVInfo::StyleTemplateId,
                  &TCustomFontOrParaRVInfo::SetStyleTemplateId)
                 .Stored(&TCustomFontOrParaRVInfo::StoreStyleTemplateId))

TCustomFontOrParaRVInfo::TCustomFontOrParaRVInfo(TCollection* ACollection) : TCustomRVInfo(ACollection) {}

void TCustomFontOrParaRVInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCustomFontOrParaRVInfo*>(Source)) FStyleTemplateId = src->FStyleTemplateId;
  TCustomRVInfo::Assign(Source);
}

bool TCustomFontOrParaRVInfo::StyleTemplatesKept() const {
  TRVStyleSheetBase* sheet = GetStyleSheet();
  return !sheet || !sheet->IgnoreStyleTemplates;
}

void TCustomFontOrParaRVInfo::SaveToINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs) {
  TCustomRVInfo::SaveToINI(ini, Section, fs);
  if (StyleTemplatesKept()) RVIniWriteInteger(ini, Section, StyleKeyOf(fs, u"StyleTemplateId"), -1, FStyleTemplateId);
}

void TCustomFontOrParaRVInfo::LoadFromINI(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& fs,
                                          const UnicodeString& DefName) {
  TCustomRVInfo::LoadFromINI(ini, Section, fs, DefName);
  FStyleTemplateId = ini->ReadInteger(Section, StyleKeyOf(fs, u"StyleTemplateId"), -1);
}

// ---------------------------------------------------------------------------------------------
// TCustomRVInfos

RV_IMPLEMENT_CLASS(TCustomRVInfos, TCollection)

TCustomRVInfos::TCustomRVInfos(TClass AItemClass, TPersistent* AOwner) : TCollection(AItemClass), FOwner(AOwner) {}

TCustomRVInfos::~TCustomRVInfos() = default;

TCustomRVInfo* TCustomRVInfos::InfoItem(Integer Index) const { return static_cast<TCustomRVInfo*>(Items(Index)); }

void TCustomRVInfos::AssignToStrings(TStrings* Dest) const {
  Dest->BeginUpdate();
  Dest->Clear();
  for (Integer i = 0; i < Count(); ++i) Dest->Add(InfoItem(i)->StyleName());
  Dest->EndUpdate();
}

void TCustomRVInfos::ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                                             TRVStyleUnits NewUnits) {
  for (Integer i = 0; i < Count(); ++i) InfoItem(i)->ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits);
}

Integer TCustomRVInfos::FindDuplicate(Integer Index) const {
  if (Index < 0 || Index >= Count()) return -1;
  const TCustomRVInfo* style = InfoItem(Index);
  for (Integer i = 0; i < Count(); ++i)
    if (i != Index && AreStylesEqual(style, InfoItem(i))) return i;
  return -1;
}

Integer TCustomRVInfos::FindMostSimilarIn(const TCustomRVInfo* S,
                                          const std::function<bool(const TCustomRVInfo*)>& consider) const {
  Integer best = -1, bestScore = 0;
  for (Integer i = 0; i < Count(); ++i) {
    const TCustomRVInfo* candidate = InfoItem(i);
    if (consider && !consider(candidate)) continue;
    Integer score = candidate->SimilarityValue(S);
    if (best < 0 || score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

Integer TCustomRVInfos::FindMostSimilar(const TCustomRVInfo* S) const { return FindMostSimilarIn(S, nullptr); }

void TCustomRVInfos::KeepNextStylesAfterMerge(TCustomRVInfos* Styles, TRVIntegerList* Mapping, Integer OldCount,
                                              std::vector<bool>& Copied,
                                              const std::function<TCustomRVInfo*(TCustomRVInfo*)>& AppendCopy) {
  const Integer incoming = Mapping->Count();
  // Whether the style at index m here continues as incoming style i does, were i mapped to m.
  const auto nextAgrees = [&](Integer i, Integer m) {
    Integer next = Styles->InfoItem(i)->MergeNextStyle();
    if (next < 0) return true;
    Integer theirs = next == i ? m : TCustomRVInfo::MapIndex(Mapping, next);
    Integer ours = InfoItem(m)->MergeNextStyle();
    // A copy made in this merge still names incoming indexes.
    if (m >= OldCount && ours >= 0) ours = TCustomRVInfo::MapIndex(Mapping, ours);
    // A style that continues with itself continues with "the same" style, as -1 says.
    if (theirs == m) theirs = -1;
    if (ours == m) ours = -1;
    return ours == theirs;
  };
  // What an existing style continues with, as nextAgrees compares it.
  const auto ownNext = [this](Integer j) {
    const Integer next = InfoItem(j)->MergeNextStyle();
    return next == j ? -1 : next;
  };
  const auto nextKey = [](size_t Hash, Integer Next) {
    return RVStyleHashMix(Hash, static_cast<uint64_t>(static_cast<Int64>(Next)));
  };

  // The existing styles by their merge hashes mixed with what they continue with: a style that
  // may stand for incoming style i and continues as it does is among those of one such key (or
  // is the style that i continues with), so a style moving on is compared with a few styles
  // rather than with every later one. Made at the first move.
  TRVStyleHashIndex byHashAndNext;
  bool indexed = false;
  // The first existing style after m that may stand for incoming style i and continues as it
  // does, or -1 (as a walk over the existing styles after m finds it).
  const auto findLater = [&](Integer i, Integer m) {
    TCustomRVInfo* S = Styles->InfoItem(i);
    const auto fits = [&](Integer j) { return InfoItem(j)->IsSimpleEqualEx(S, nullptr) && nextAgrees(i, j); };
    size_t hash = 0;
    if (!S->MergeHash(hash)) {
      for (Integer j = m + 1; j < OldCount; ++j)
        if (fits(j)) return j;
      return -1;
    }
    if (!indexed) {
      indexed = true;
      for (Integer j = 0; j < OldCount; ++j) {
        size_t h = 0;
        if (InfoItem(j)->MergeHash(h))
          byHashAndNext.Add(j, nextKey(h, ownNext(j)));
        else
          byHashAndNext.AddUnhashed(j);
      }
    }
    // (A style moves on only when it has a next style: one without agrees with every style.)
    const Integer next = S->MergeNextStyle();
    const Integer theirs = next == i ? -1 : TCustomRVInfo::MapIndex(Mapping, next);
    Integer found = byHashAndNext.FindFirst(nextKey(hash, theirs), m + 1, OldCount, fits);
    // The style that i continues with fits as well when it continues with itself or with none.
    if (next != i && theirs > m && theirs < OldCount && (found < 0 || theirs < found) && fits(theirs)) found = theirs;
    return found;
  };

  // Which incoming styles read the mapping of incoming style k in nextAgrees: those that
  // continue with k, and those taken for a copy made in this merge of a style that continues
  // with k. Made at the first move (no mapping has changed before it), as lists of dependents.
  std::vector<Integer> dependentsStart, dependents;
  const auto listDependents = [&] {
    std::vector<std::pair<Integer, Integer>> reads;  // (k, i): i reads the mapping of k
    for (Integer i = 0; i < incoming; ++i) {
      if (Copied[static_cast<size_t>(i)]) continue;
      const Integer next = Styles->InfoItem(i)->MergeNextStyle();
      if (next >= 0 && next < incoming && next != i) reads.emplace_back(next, i);
      const Integer m = Mapping->Get(i);
      if (m >= OldCount) {
        const Integer copyNext = InfoItem(m)->MergeNextStyle();
        if (copyNext >= 0 && copyNext < incoming) reads.emplace_back(copyNext, i);
      }
    }
    dependentsStart.assign(static_cast<size_t>(incoming) + 1, 0);
    for (const auto& r : reads) ++dependentsStart[static_cast<size_t>(r.first) + 1];
    for (size_t k = 0; k < static_cast<size_t>(incoming); ++k) dependentsStart[k + 1] += dependentsStart[k];
    dependents.resize(reads.size());
    std::vector<Integer> fill(dependentsStart.begin(), dependentsStart.end() - 1);
    for (const auto& r : reads) dependents[static_cast<size_t>(fill[static_cast<size_t>(r.first)]++)] = r.second;
  };

  // Passes over the incoming styles in index order: each either confirms every style taken for
  // an existing one or moves one of them on to a later existing style or to a copy (whose
  // references the final fix-up translates); a style only ever moves forward, so the passes end.
  // A style is checked again only when a mapping that its check reads has changed since its last
  // check (a style that moved continues as its new style does): in the pass of the change when
  // it comes later, else in the next pass. The moves are those of passes that check every style
  // (in the same order, so the copies come in the same order), without walking a long chain of
  // next styles once per style of it.
  std::priority_queue<Integer, std::vector<Integer>, std::greater<Integer>> thisPass;
  std::vector<Integer> nextPass;
  std::vector<char> inThisPass(static_cast<size_t>(incoming)), inNextPass(static_cast<size_t>(incoming));
  bool firstPass = true;
  const auto check = [&](Integer i) {
    if (Copied[static_cast<size_t>(i)]) return;
    const Integer m = Mapping->Get(i);
    if (nextAgrees(i, m)) return;
    if (dependentsStart.empty()) listDependents();
    // Another existing style may continue as the incoming one does (content pasted twice finds
    // the copy made the first time) before a new copy is made.
    Integer found = findLater(i, m);
    if (found < 0) {
      found = AppendCopy(Styles->InfoItem(i))->Index();
      Copied[static_cast<size_t>(i)] = true;
    }
    Mapping->Put(i, found);
    for (Integer n = dependentsStart[static_cast<size_t>(i)]; n < dependentsStart[static_cast<size_t>(i) + 1]; ++n) {
      const Integer d = dependents[static_cast<size_t>(n)];
      const size_t du = static_cast<size_t>(d);
      if (Copied[du]) continue;
      if (d > i) {
        // The first pass checks every style anyway.
        if (!firstPass && !inThisPass[du]) {
          inThisPass[du] = 1;
          thisPass.push(d);
        }
      } else if (!inNextPass[du]) {
        inNextPass[du] = 1;
        nextPass.push_back(d);
      }
    }
  };
  for (Integer i = 0; i < incoming; ++i) check(i);
  firstPass = false;
  while (!nextPass.empty()) {
    for (Integer d : nextPass) {
      inNextPass[static_cast<size_t>(d)] = 0;
      inThisPass[static_cast<size_t>(d)] = 1;
      thisPass.push(d);
    }
    nextPass.clear();
    while (!thisPass.empty()) {
      const Integer i = thisPass.top();
      thisPass.pop();
      inThisPass[static_cast<size_t>(i)] = 0;
      check(i);
    }
  }
}

void TCustomRVInfos::MergeWith(TCustomRVInfos* Styles, TRVStyleMergeMode Mode, TRVIntegerList* Mapping,
                               const TRVIntegerList* TextStyleMapping, IRVStyleAddListener* RVData) {
  TRVIntegerList ownMapping;
  if (!Mapping) Mapping = &ownMapping;
  // Counted once: a collection merged into itself grows while it is read.
  const Integer incoming = Styles->Count();
  Mapping->Clear();
  Mapping->SetCapacity(incoming);
  const Integer oldCount = Count();
  const bool lists = IsListCollection();
  auto appendCopy = [&](TCustomRVInfo* S) {
    auto* added = static_cast<TCustomRVInfo*>(Add());
    added->Assign(S);
    // A list copied by smart merge is the incoming list itself, before the document learns of it.
    if (lists && Mode == rvs_merge_SmartMerge) added->TakeListIdFrom(S);
    if (RVData) RVData->AfterAddStyle(added);
    return added;
  };
  switch (Mode) {
    case rvs_merge_SmartMerge: {
      // Existing list styles that an incoming numbered list was mapped to: each serves one only,
      // so that two lists of the incoming content keep their own numbering.
      // (Flags by index: every candidate of a merge of many numbered lists is asked.)
      std::vector<bool> used;
      std::vector<bool> copied(static_cast<size_t>(incoming));
      auto isUsed = [&](Integer i) { return static_cast<size_t>(i) < used.size() && used[static_cast<size_t>(i)]; };
      // Incoming styles are compared with those of their own hash only (the copies appended
      // here included), which keeps a merge of many new styles from comparing each with all.
      TRVMergeIndex byHash(*this);
      for (Integer i = 0; i < incoming; ++i) {
        TCustomRVInfo* S = Styles->InfoItem(i);
        Integer index = -1;
        if (!(lists && RVNeverMergeNumberedLists && S->HasNumbering())) {
          auto fits = [&](Integer j) { return !isUsed(j) && InfoItem(j)->IsSimpleEqualEx(S, Mapping); };
          if (i < Count() && fits(i)) {
            index = i;
          } else {
            index = byHash.FindFirst(S, fits);
          }
        }
        if (index < 0) {
          index = appendCopy(S)->Index();
          byHash.Added(index);
          copied[static_cast<size_t>(i)] = true;
        }
        Mapping->Add(index);
        if (lists && S->HasNumbering()) {
          if (used.size() <= static_cast<size_t>(index)) used.resize(static_cast<size_t>(index) + 1);
          used[static_cast<size_t>(index)] = true;
        }
      }
      KeepNextStylesAfterMerge(Styles, Mapping, oldCount, copied, appendCopy);
      break;
    }
    case rvs_merge_Map:
      for (Integer i = 0; i < incoming; ++i) Mapping->Add(FindMostSimilar(Styles->InfoItem(i)));
      break;
    case rvs_merge_Append:
      for (Integer i = 0; i < incoming; ++i) Mapping->Add(appendCopy(Styles->InfoItem(i))->Index());
      break;
  }
  // The styles appended above still refer to indexes of the incoming collection; the map now
  // covers every incoming style, forward references included.
  for (Integer i = oldCount; i < Count(); ++i) {
    TCustomRVInfo* added = InfoItem(i);
    if (RVMarkAddedStylesNonStandard) added->SetStandard(false);
    added->FixReferencesAfterMerge(Mapping, TextStyleMapping);
  }
}
