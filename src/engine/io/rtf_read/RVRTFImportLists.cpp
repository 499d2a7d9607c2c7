// List markers of an RTF read: old-style paragraph numbering (\pn) and the list tables become
// list styles of the target style sheet, and each numbered paragraph gets a marker item as its
// first item. Lists are made only where styles may be added.
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CRVData.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVRTFImport.h"
#include "RVStyle.h"
#include "SysUtils.h"

Integer RVRTFImportListScanFactor = 2;

namespace {

TRVListType RVRTFListsType(TRVRTFParaListType Type) {
  switch (Type) {
    case rtf_pn_LowerLetter: return rvlstLowerAlpha;
    case rtf_pn_UpperLetter: return rvlstUpperAlpha;
    case rtf_pn_LowerRoman: return rvlstLowerRoman;
    case rtf_pn_UpperRoman: return rvlstUpperRoman;
    case rtf_pn_Bullet: return rvlstBullet;
    default: return rvlstDecimal;
  }
}

TRVMarkerAlignment RVRTFListsAlignment(TRVRTFAlignment Alignment) {
  switch (Alignment) {
    case rtf_al_Right: return rvmaRight;
    case rtf_al_Center: return rvmaCenter;
    default: return rvmaLeft;
  }
}

// Marker text is shown through a formatter: a literal "%" must not read as a placeholder.
UnicodeString RVRTFListsEscape(const UnicodeString& s) {
  UnicodeString r;
  r.reserve(s.size());
  for (char16_t c : s) {
    r += c;
    if (c == u'%') r += u'%';
  }
  return r;
}

// The format of a level text (its first character is the count of those that follow): codes 0
// to 9 are level placeholders. ZeroIndexed writes "%0:s" for code 0 instead of "%s".
UnicodeString RVRTFListsLevelFormat(const UnicodeString& Text, bool ZeroIndexed) {
  UnicodeString r;
  if (Text.empty()) return r;
  const size_t n = std::min<size_t>(Text[0], Text.size() - 1);
  for (size_t i = 1; i <= n; ++i) {
    const char16_t c = Text[i];
    if (c <= 9) {
      if (c == 0 && !ZeroIndexed) {
        r += u"%s";
      } else {
        r += u'%';
        r += char16_t(u'0' + c);
        r += u":s";
      }
    } else {
      r += c;
      if (c == u'%') r += u'%';
    }
  }
  return r;
}

bool RVRTFListsTypeHasFormat(TRVListType t) {
  return t == rvlstBullet || (t >= rvlstDecimal && t <= rvlstUpperRoman);
}

// Whether a level of the document stands for a level of the file, filled as a new level would be
// (C) and with its level text also formatted with "%0:s" (Format0). Only Level's font is made
// when it has none, as reading it does.
bool RVRTFListsLevelMatches(const TRVListLevel* Level, const TRVListLevel* C, const UnicodeString& Format0) {
  if (Level->ListType() != C->ListType() || Level->StartFrom() != C->StartFrom() ||
      Level->MarkerAlignment() != C->MarkerAlignment() || Level->LeftIndent() != C->LeftIndent() ||
      Level->MarkerIndent() != C->MarkerIndent() || Level->FirstIndent() != C->FirstIndent())
    return false;
  if (Level->Options().Contains(rvloLevelReset) != C->Options().Contains(rvloLevelReset) ||
      Level->Options().Contains(rvloLegalStyleNumbering) != C->Options().Contains(rvloLegalStyleNumbering))
    return false;
  const TRVMarkerFont* lf = Level->Font();
  const TRVMarkerFont* cf = C->Font();
  if (lf->GetStyle() != cf->GetStyle() || lf->GetColor() != cf->GetColor() || lf->GetSize() != cf->GetSize() ||
      !SameText(lf->GetName(), cf->GetName()))
    return false;
  if (RVRTFListsTypeHasFormat(C->ListType()) && Level->FormatString() != C->FormatString() &&
      Level->FormatString() != Format0)
    return false;
  return true;
}

// Whether a list style of the document stands for a list of the file: its first levels match
// the file's (Levels, filled as new levels would be, with their "%0:s" formats).
bool RVRTFListsListMatches(const TRVListInfo* List, const TRVListLevelCollection& Levels,
                           const std::vector<UnicodeString>& Formats0) {
  const TRVListLevelCollection* own = List->Levels();
  if (own->Count() < Levels.Count()) return false;
  bool match = true;
  for (Integer k = 0; k < Levels.Count() && match; ++k)
    match = RVRTFListsLevelMatches((*own)[k], Levels[k], Formats0[size_t(k)]);
  return match;
}

// ---- The hashes by which a list table finds the list styles worth comparing: each covers what
// RVRTFListsLevelMatches compares, so that levels it takes for equal hash alike.

// The name as SameText compares it: ASCII letters in one case.
size_t RVRTFListsNameHash(UnicodeString Name) {
  for (char16_t& c : Name)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return std::hash<UnicodeString>{}(Name);
}

// A level format as the comparison takes it: the "%0:s" of a level text written the other way,
// "%s" (the two forms one level text gives; "%%" is a literal percent sign).
UnicodeString RVRTFListsPlainFormat(const UnicodeString& s) {
  UnicodeString r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    r += s[i];
    if (s[i] != u'%' || i + 1 >= s.size()) continue;
    if (s[i + 1] == u'%') {
      r += s[++i];
    } else if (s.compare(i + 1, 3, u"0:s") == 0) {
      r += u's';
      i += 3;
    }
  }
  return r;
}

// What the comparison looks at before the font.
size_t RVRTFListsPreFontHash(const TRVListLevel* L) {
  size_t h = RVStyleHashMix(0, static_cast<uint64_t>(L->ListType()));
  h = RVStyleHashMix(h, static_cast<uint64_t>(L->StartFrom()));
  h = RVStyleHashMix(h, static_cast<uint64_t>(L->MarkerAlignment()));
  h = RVStyleHashMix(h, static_cast<uint64_t>(L->LeftIndent()));
  h = RVStyleHashMix(h, static_cast<uint64_t>(L->MarkerIndent()));
  h = RVStyleHashMix(h, static_cast<uint64_t>(L->FirstIndent()));
  h = RVStyleHashMix(h, L->Options().Contains(rvloLevelReset) ? 1 : 0);
  return RVStyleHashMix(h, L->Options().Contains(rvloLegalStyleNumbering) ? 1 : 0);
}

// Everything the comparison looks at; a level without a font as a new font is (NewFont), without
// making one.
size_t RVRTFListsLevelHash(const TRVListLevel* L, const TRVMarkerFont& NewFont) {
  size_t h = RVRTFListsPreFontHash(L);
  const TRVMarkerFont* f = L->FontIfAny() ? L->FontIfAny() : &NewFont;
  h = RVStyleHashMix(h, f->GetStyle().Bits());
  h = RVStyleHashMix(h, static_cast<uint64_t>(f->GetColor()));
  h = RVStyleHashMix(h, static_cast<uint64_t>(f->GetSize()));
  h = RVStyleHashMix(h, RVRTFListsNameHash(f->GetName()));
  if (RVRTFListsTypeHasFormat(L->ListType()))
    h = RVStyleHashMix(h, std::hash<UnicodeString>{}(RVRTFListsPlainFormat(L->FormatString())));
  return h;
}

// The hash of the first Count levels (whose hashes the first Count - 1 gave as Before).
size_t RVRTFListsPrefixKey(size_t Before, Integer Count, size_t LevelHash) {
  return RVStyleHashMix(RVStyleHashMix(Before, LevelHash), static_cast<uint64_t>(Count));
}

// Where the comparison would reach the font of a level after Count equal levels (whose hashes
// gave Before).
size_t RVRTFListsFontReachKey(size_t Before, Integer Count, size_t PreFontHash) {
  return RVStyleHashMix(RVStyleHashMix(RVStyleHashMix(Before, 0x5f0f), static_cast<uint64_t>(Count)), PreFontHash);
}

// The list styles of a sheet that a list table may take (the first Count), each at most once.
// It answers what comparing an RTF list with every style not taken yet, in index order, would,
// fonts made where that comparison reads a level's font included. The first lists are compared
// so; once that has cost about as much as an index of the styles, they are looked up by the
// hashes of their first levels instead (a table of one list, as a paste of a numbered paragraph
// brings, never pays for the index).
class TRVRTFListFinder {
 public:
  TRVRTFListFinder(TRVListInfos& Lists, Integer Count)
      : FLists(Lists),
        FCount(Count),
        FBudget(RVRTFImportListScanFactor > 0 ? Int64(RVRTFImportListScanFactor) * Count + 64 : 0),
        FTaken(size_t(Count), false) {}

  // The first style not taken yet that stands for the list of the file whose levels, filled as
  // new levels would be, are Levels (with their "%0:s" formats); -1 when none does.
  Integer FindFirst(const TRVListLevelCollection& Levels, const std::vector<UnicodeString>& Formats0) {
    if (Levels.Count() == 0) {
      // No level to compare: the first style not taken.
      while (FFirstFree < FCount && FTaken[size_t(FFirstFree)]) ++FFirstFree;
      return FFirstFree < FCount ? FFirstFree : -1;
    }
    if (!FIndexed && FSteps < FBudget) {
      for (Integer j = FFirstFree; j < FCount; ++j) {
        ++FSteps;
        if (!FTaken[size_t(j)] && RVRTFListsListMatches(FLists[j], Levels, Formats0)) return j;
      }
      return -1;
    }
    if (!FIndexed) BuildIndex();
    return FindIndexed(Levels, Formats0);
  }
  void Take(Integer j) {
    if (j < 0 || j >= FCount || FTaken[size_t(j)]) return;
    FTaken[size_t(j)] = true;
    ++FTakenCount;
  }
  // Every style is taken (or there is none): nothing is left to compare.
  bool AllTaken() const { return FTakenCount >= FCount; }

 private:
  // The styles with the same first levels, in index order; those before First are taken.
  struct TSameLevels {
    std::vector<Integer> Lists;
    size_t First = 0;
  };
  // A level without a font (list, level) where a comparison would read it.
  using TFontless = std::vector<std::pair<Integer, Integer>>;

  void BuildIndex() {
    FIndexed = true;
    for (Integer j = 0; j < FCount; ++j) {
      const TRVListLevelCollection* levels = FLists[j]->Levels();
      size_t before = 0;
      for (Integer k = 0; k < levels->Count(); ++k) {
        const TRVListLevel* lv = (*levels)[k];
        if (!lv->FontIfAny())
          FFontless[RVRTFListsFontReachKey(before, k, RVRTFListsPreFontHash(lv))].emplace_back(j, k);
        before = RVRTFListsPrefixKey(before, k + 1, RVRTFListsLevelHash(lv, FNewFont));
        FByLevels[before].Lists.push_back(j);
      }
    }
  }

  Integer FindIndexed(const TRVListLevelCollection& Levels, const std::vector<UnicodeString>& Formats0) {
    const Integer n = Levels.Count();
    std::vector<size_t> before(size_t(n) + 1, 0);
    for (Integer k = 0; k < n; ++k)
      before[size_t(k) + 1] = RVRTFListsPrefixKey(before[size_t(k)], k + 1, RVRTFListsLevelHash(Levels[k], FNewFont));
    Integer found = -1;
    if (auto it = FByLevels.find(before[size_t(n)]); it != FByLevels.end()) {
      TSameLevels& same = it->second;
      while (same.First < same.Lists.size() && FTaken[size_t(same.Lists[same.First])]) ++same.First;
      for (size_t i = same.First; i < same.Lists.size() && found < 0; ++i) {
        const Integer j = same.Lists[i];
        if (!FTaken[size_t(j)] && RVRTFListsListMatches(FLists[j], Levels, Formats0)) found = j;
      }
    }
    // The styles compared before the one found (all, when none is) give a font to each level
    // without one whose font the comparison reads: these are compared too. (A level that has
    // its font now leaves the index.)
    if (!FFontless.empty()) {
      const Integer limit = found >= 0 ? found : FCount;
      for (Integer k = 0; k < n; ++k) {
        auto it = FFontless.find(RVRTFListsFontReachKey(before[size_t(k)], k, RVRTFListsPreFontHash(Levels[k])));
        if (it == FFontless.end()) continue;
        TFontless& levels = it->second;
        for (size_t i = 0; i < levels.size();) {
          const auto [j, level] = levels[i];
          if (j < limit && !FTaken[size_t(j)]) RVRTFListsListMatches(FLists[j], Levels, Formats0);
          if ((*FLists[j]->Levels())[level]->FontIfAny()) {
            levels[i] = levels.back();
            levels.pop_back();
          } else {
            ++i;
          }
        }
      }
    }
    return found;
  }

  TRVListInfos& FLists;
  const Integer FCount;
  // The comparisons that may be made one by one before the index is built.
  const Int64 FBudget;
  Int64 FSteps = 0;
  std::vector<bool> FTaken;
  Integer FTakenCount = 0;
  Integer FFirstFree = 0;
  bool FIndexed = false;
  // A level without a font is hashed as a font made for it would be.
  const TRVMarkerFont FNewFont;
  std::unordered_map<size_t, TSameLevels> FByLevels;
  std::unordered_map<size_t, TFontless> FFontless;
};

}  // namespace

void TRVRTFImport::ResetListState() {
  LevelToListNo.clear();
  for (auto& m : ListTableMaps97) m.reset();
  FListTableMap97 = nullptr;
  ListStylesCountBefore = 0;
  LastMarkerIndex = -1;
  LastMarker = nullptr;
  LastMarkerRVData = nullptr;
  LastMarkerFirstIndent = 0;
  IsLastMarkerWord97 = false;
}

TRVMarkerItemInfo* TRVRTFImport::PendingMarker() {
  if (!LastMarker || !LastMarkerRVData || LastMarkerIndex < 0 || LastMarkerIndex >= LastMarkerRVData->ItemCount())
    return nullptr;
  return LastMarkerRVData->GetItem(LastMarkerIndex) == LastMarker ? LastMarker : nullptr;
}

bool TRVRTFImport::InsertMarker(Integer ParaNo) {
  if (Props.ParaStyleMode() != rvrsAddIfNeeded) return false;
  const TRVRTFParaProperties& pp = Reader.RTFState().ParaProps();
  const TRVRTFMarkerProperties* mp = pp.MarkerPropsIfAny();
  if (!mp) LevelToListNo.clear();
  if (pp.ListOverrideIndex >= 0) {
    MapListTable();
    return InsertListTableMarker(ParaNo);
  }
  if (!mp || mp->Level <= 0) return false;
  if (LevelToListNo.empty()) LevelToListNo.assign(TRVRTFMarkerPropsList::LevelCount, -1);
  const Integer level = std::min(mp->Level, TRVRTFMarkerPropsList::LevelCount);
  const bool reset = LevelToListNo[level - 1] < 0;
  LastMarkerFirstIndent = 0;
  PlaceMarker(std::make_unique<TRVMarkerItemInfo>(CurrentRVData, -1, -1, mp->Start, reset), ParaNo, false);
  return true;
}

void TRVRTFImport::PlaceMarker(std::unique_ptr<TRVMarkerItemInfo> Marker, Integer ParaNo, bool Word97) {
  Marker->ParaNo = ParaNo;
  Marker->BeforeLoading(rvlfRTF);
  TRVMarkerItemInfo* raw = Marker.get();
  TCustomRVData* target = CurrentRVData;
  TRVUnicodeString empty;
  InsertItem(empty, std::move(Marker), rtf_ts_NewPara);
  // The marker now ends the document it went into (the main text: just before InsertPoint).
  LastMarkerRVData = target;
  LastMarker = raw;
  LastMarkerIndex = target == RVData ? InsertPoint - 1 : target->ItemCount() - 1;
  IsLastMarkerWord97 = Word97;
  if (!PendingMarker()) LastMarker = nullptr, LastMarkerIndex = -1;
}

bool TRVRTFImport::InsertListTableMarker(Integer ParaNo) {
  const TRVRTFParaProperties& pp = Reader.RTFState().ParaProps();
  TRVRTFListOverrideTable97& overrides = Reader.ListOverrideTable();
  if (!FListTableMap97 || pp.ListOverrideIndex >= overrides.Count()) return false;
  TRVRTFListOverride97* o = overrides[pp.ListOverrideIndex];
  // An override naming no list, or a list that has no style, leaves the paragraph unnumbered.
  if (o->ListIndex < 0 || o->ListIndex >= Integer(FListTableMap97->size())) return false;
  const Integer listNo = (*FListTableMap97)[o->ListIndex];
  TRVListInfos* lists = FRVStyle->ListStyles();
  if (listNo < 0 || listNo >= lists->Count()) return false;
  const Integer level = std::clamp(pp.ListLevel, 0, TRVRTFList97::MaxLevelCount - 1);
  Integer start = 1;
  bool reset = false;
  // An override's restart applies to the first marker of that level only.
  if (level < o->Count() && !o->Get(level)->Used) {
    TRVRTFListOverrideLevel97* ol = o->Get(level);
    start = ol->Start;
    reset = ol->UseStart;
    ol->Used = true;
  }
  TRVListInfo* list = (*lists)[listNo];
  LastMarkerFirstIndent = level < list->Levels()->Count() ? (*list->Levels())[level]->FirstIndent() : 0;
  PlaceMarker(std::make_unique<TRVMarkerItemInfo>(CurrentRVData, listNo, level, start, reset), ParaNo, true);
  return true;
}

void TRVRTFImport::FillListLevel(TRVListLevel* Level, const TRVRTFListLevel97& RTFLevel) {
  const TRVListType type = RVRTFListsType(RTFLevel.ListType);
  Level->SetListType(type);
  Level->SetFormatString(RVRTFListsLevelFormat(RTFLevel.Text, false));
  Level->SetMarkerAlignment(RVRTFListsAlignment(RTFLevel.Alignment));
  TRVMarkerFont* font = Level->Font();
  const Integer fontIndex = std::max(RTFLevel.FontIndex, 0);
  if (fontIndex < Reader.FontTable().Count()) {
    const TRVRTFFont* f = Reader.FontTable().Get(fontIndex);
    font->SetName(f->Name);
    font->SetCharset(f->Charset);
  }
  font->SetStyle(RTFLevel.FontStyle);
  font->SetColor(RTFLevel.Color);
  font->SetSize(RTFLevel.FontSize);
  Level->SetLeftIndent(FRVStyle->TwipsToUnits(RTFLevel.LeftIndentTw));
  Level->SetMarkerIndent(FRVStyle->TwipsToUnits(RTFLevel.FirstIndentTw + RTFLevel.LeftIndentTw));
  Level->SetFirstIndent(RTFLevel.TabPosTw == TRVRTFListLevel97::NoTabPos
                            ? 0
                            : FRVStyle->TwipsToUnits(RTFLevel.TabPosTw - RTFLevel.LeftIndentTw));
  Level->SetStartFrom(RTFLevel.Start);
  TRVListLevelOptions options = Level->Options();
  if (RTFLevel.NoRestart) options.Exclude(rvloLevelReset);
  if (RTFLevel.Legal) options.Include(rvloLegalStyleNumbering);
  Level->SetOptions(options);
}

void TRVRTFImport::MapListTable() {
  if (Props.ParaStyleMode() != rvrsAddIfNeeded || FListTableMap97) return;
  Reader.CreateListsFromOverrides();
  TRVListInfos* lists = FRVStyle->ListStyles();
  ListStylesCountBefore = lists->Count();
  auto& map = ListTableMaps97[HFType];
  map = std::make_unique<std::vector<Integer>>();
  FListTableMap97 = map.get();
  // An existing style serves at most one RTF list of the file (a style made here serves the list
  // it was made for). Past the first lists, the styles are found by hash rather than compared
  // with each list of the file: a file of many lists pasted into a document of many lists
  // compared each with each.
  TRVRTFListFinder finder(*lists, ListStylesCountBefore);
  TRVRTFListTable97& table = Reader.ListTable();
  for (Integer i = 0; i < table.Count(); ++i) {
    TRVRTFList97* rtfList = table[i];
    Integer found = -1;
    if (!finder.AllTaken()) {
      // The file's levels as new levels, made once for all the comparisons.
      TRVListLevelCollection levels(nullptr);
      std::vector<UnicodeString> formats0;
      for (Integer k = 0; k < rtfList->Count(); ++k) {
        FillListLevel(levels.Add(), *rtfList->Level(k));
        formats0.push_back(RVRTFListsLevelFormat(rtfList->Level(k)->Text, true));
      }
      found = finder.FindFirst(levels, formats0);
    }
    if (found < 0) {
      TRVListInfo* list = lists->Add();
      list->SetStandard(false);
      for (Integer k = 0; k < rtfList->Count(); ++k) FillListLevel(list->Levels()->Add(), *rtfList->Level(k));
      found = lists->Count() - 1;
      CurrentRVData->AfterAddStyle(list);
    }
    finder.Take(found);
    map->push_back(found);
  }
}

void TRVRTFImport::AddMissingListLevels(Integer ListNo, const TRVRTFList97& List) {
  TRVListLevelCollection* levels = (*FRVStyle->ListStyles())[ListNo]->Levels();
  for (Integer k = levels->Count(); k < List.Count(); ++k) FillListLevel(levels->Add(), *List.Level(k));
}

Integer TRVRTFImport::FindOrAddOldStyleList(const TRVRTFMarkerProperties* MarkerProps,
                                            const TRVRTFParaProperties& ParaProps) {
  if (Props.ParaStyleMode() != rvrsAddIfNeeded || !MarkerProps || MarkerProps->Level <= 0) return -1;
  const Integer fontIndex = std::max(MarkerProps->FontIndex, 0);
  if (fontIndex >= Reader.FontTable().Count()) return -1;
  // 1. A level of this numbering run that has its list already.
  if (LevelToListNo.empty()) LevelToListNo.assign(TRVRTFMarkerPropsList::LevelCount, -1);
  const Integer level = std::min(MarkerProps->Level, TRVRTFMarkerPropsList::LevelCount);
  if (level <= 10 && LevelToListNo[level - 1] >= 0) return LevelToListNo[level - 1];
  // 2. The wanted level.
  const UnicodeString fontName = Reader.FontTable().Get(fontIndex)->Name;
  TRVListType type;
  UnicodeString format, format0;
  if (level == 11 || (level == 10 && MarkerProps->ListType == rtf_pn_Default)) {
    type = rvlstBullet;
    format = format0 = RVRTFListsEscape(MarkerProps->TextBefore);
  } else {
    type = RVRTFListsType(MarkerProps->ListType);
    if (type == rvlstBullet) type = rvlstDecimal;
    const UnicodeString before = RVRTFListsEscape(MarkerProps->TextBefore);
    const UnicodeString after = RVRTFListsEscape(MarkerProps->TextAfter);
    format = before + u"%s" + after;
    format0 = before + u"%0:s" + after;
  }
  const TRVMarkerAlignment align = level == 11 ? rvmaLeft : RVRTFListsAlignment(MarkerProps->Alignment);
  const TRVStyleLength L = FRVStyle->TwipsToUnits(ParaProps.LeftIndentTw);
  const TRVStyleLength F = FRVStyle->TwipsToUnits(ParaProps.FirstIndentTw);
  const TRVStyleLength I = FRVStyle->TwipsToUnits(MarkerProps->IndentTw);
  const TRVStyleLength S = FRVStyle->TwipsToUnits(MarkerProps->SpaceTw);
  const TRVStyleLength first = MarkerProps->Hanging ? std::max(S, F + I) : std::max<TRVStyleLength>(std::max(I, S) + F, 0);
  // 3. A list style that already has that first level.
  TRVListInfos* lists = FRVStyle->ListStyles();
  for (Integer i = 0; i < lists->Count(); ++i) {
    TRVListLevelCollection* levels = (*lists)[i]->Levels();
    if (levels->Count() == 0) continue;
    const TRVListLevel* lv = (*levels)[0];
    if (lv->ListType() != type || lv->MarkerAlignment() != align || lv->LeftIndent() != L ||
        lv->FirstIndent() != first)
      continue;
    TRVStyleLength markerIndent = L + F;
    if (align == rvmaRight) markerIndent = lv->FirstIndent() + lv->LeftIndent();
    if (align == rvmaCenter) markerIndent = (L + F + lv->FirstIndent() + lv->LeftIndent()) / 2;
    if (lv->MarkerIndent() != markerIndent) continue;
    const TRVMarkerFont* font = lv->Font();
    if (font->GetSize() != MarkerProps->FontSize || font->GetStyle() != MarkerProps->FontStyle ||
        font->GetColor() != MarkerProps->Color || !SameText(font->GetName(), fontName))
      continue;
    if (lv->FormatString() != format && lv->FormatString() != format0) continue;
    LevelToListNo[level - 1] = i;
    return i;
  }
  // 4. A new one-level list style.
  TRVListInfo* list = lists->Add();
  list->SetStandard(false);
  TRVListLevel* lv = list->Levels()->Add();
  lv->SetListType(type);
  lv->SetLeftIndent(L);
  lv->SetFirstIndent(first);
  lv->SetMarkerAlignment(align);
  TRVStyleLength markerIndent = L + F;
  if (align == rvmaRight) markerIndent = first + L;
  if (align == rvmaCenter) markerIndent = (first + L + markerIndent) / 2;
  lv->SetMarkerIndent(markerIndent);
  TRVMarkerFont* font = lv->Font();
  font->SetSize(MarkerProps->FontSize);
  font->SetStyle(MarkerProps->FontStyle);
  font->SetColor(MarkerProps->Color);
  font->SetName(fontName);
  lv->SetFormatString(format);
  const Integer no = lists->Count() - 1;
  LevelToListNo[level - 1] = no;
  CurrentRVData->AfterAddStyle(list);
  return no;
}

void TRVRTFImport::ReaderUpdateMarker() {
  if (Props.ParaStyleMode() != rvrsAddIfNeeded) return;
  TRVMarkerItemInfo* marker = PendingMarker();
  if (!marker) {
    LastMarker = nullptr;
    LastMarkerIndex = -1;
    return;
  }
  TRVRTFParaProperties& pp = Reader.RTFState().ParaProps();
  TRVListInfos* lists = FRVStyle->ListStyles();
  if (IsLastMarkerWord97) {
    // 1. A list-table marker: a list style made by this read takes the indents and the font of
    // the first paragraph that uses each of its levels.
    TRVRTFListOverrideTable97& overrides = Reader.ListOverrideTable();
    const Integer listNo = marker->ListNo;
    if (pp.ListOverrideIndex >= 0 && pp.ListOverrideIndex < overrides.Count() && listNo >= 0 &&
        listNo < lists->Count()) {
      pp.Finalize();
      TRVRTFListOverride97* o = overrides[pp.ListOverrideIndex];
      TRVRTFListTable97& table = Reader.ListTable();
      if (o->ListIndex >= 0 && o->ListIndex < table.Count()) {
        TRVRTFList97* rtfList = table[o->ListIndex];
        const Integer i = std::clamp(pp.ListLevel, 0, TRVRTFList97::MaxLevelCount - 1);
        TRVRTFListLevel97* rl = rtfList->Get(i);
        const bool ownStyle = listNo >= ListStylesCountBefore;
        TRVListLevelCollection* levels = (*lists)[listNo]->Levels();
        if (rl && !rl->FIndentsUpdated) {
          AddMissingListLevels(listNo, *rtfList);
          if (ownStyle && i < levels->Count()) {
            TRVListLevel* lv = (*levels)[i];
            const Integer e = pp.BiDiMode == rtf_bidi_RTL ? pp.RightIndentTw : pp.LeftIndentTw;
            const TRVStyleLength oldLeft = lv->LeftIndent(), oldFirst = lv->FirstIndent();
            const TRVStyleLength oldMarker = lv->MarkerIndent();
            lv->SetMarkerIndent(FRVStyle->TwipsToUnits(e + pp.FirstIndentTw));
            lv->SetLeftIndent(FRVStyle->TwipsToUnits(e));
            Integer markerTab = pp.MarkerTabTw;
            if (pp.FirstIndentTw < 0 && markerTab == TRVRTFParaProperties::NoMarkerTab) markerTab = e;
            const TRVStyleLength newFirst = markerTab != TRVRTFParaProperties::NoMarkerTab
                                                ? FRVStyle->TwipsToUnits(markerTab)
                                                : oldLeft + oldFirst + lv->MarkerIndent() - oldMarker;
            LastMarkerFirstIndent = newFirst - lv->LeftIndent();
            lv->SetFirstIndent(LastMarkerFirstIndent);
          }
          rl->FIndentsUpdated = true;
        }
        if (rl && !rl->FFontSizeDefined) {
          AddMissingListLevels(listNo, *rtfList);
          if (ownStyle && i < levels->Count()) {
            const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
            TRVMarkerFont* font = (*levels)[i]->Font();
            font->SetSize(cp.SizeDouble / 2);
            font->SetStyle(font->GetStyle() + cp.Style);
            font->SetColor(cp.Color);
            rl->FontSize = cp.SizeDouble / 2;
          }
          rl->FFontSizeDefined = true;
        }
      }
    }
  } else {
    // 2. An old-style marker finds its list now that the paragraph is complete.
    marker->ListNo = FindOrAddOldStyleList(pp.MarkerPropsIfAny(), pp);
    if (marker->ListNo >= 0) {
      marker->Level = 0;
      LastMarkerRVData->RecalcMarker(LastMarkerIndex, true);
    }
  }
  // 3. The paragraph's final style, with the marker's first indent.
  const Integer paraNo = FindOrAddParaStyle();
  if (paraNo != marker->ParaNo) {
    for (Integer j = LastMarkerIndex; j < LastMarkerRVData->ItemCount(); ++j) {
      if (j > LastMarkerIndex && LastMarkerRVData->IsParaStart(j)) break;
      LastMarkerRVData->GetItem(j)->ParaNo = paraNo;
    }
  }
  // 4.
  LastMarker = nullptr;
  LastMarkerIndex = -1;
}

void TRVRTFImport::FinishLastMarker() {
  try {
    if (PendingMarker()) ReaderUpdateMarker();
  } catch (...) {
    // The read is over; the marker keeps what it had.
  }
  LastMarker = nullptr;
  LastMarkerIndex = -1;
}
