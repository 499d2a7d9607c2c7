// List markers of an RTF read: old-style paragraph numbering (\pn) and the list tables become
// list styles of the target style sheet, and each numbered paragraph gets a marker item as its
// first item. Lists are made only where styles may be added.
#include <algorithm>

#include "CRVData.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVRTFImport.h"
#include "RVStyle.h"
#include "SysUtils.h"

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

bool TRVRTFImport::ListLevelMatches(const TRVListLevel* Level, const TRVRTFListLevel97& RTFLevel) {
  TRVListLevelCollection scratch(nullptr);
  TRVListLevel* c = scratch.Add();
  FillListLevel(c, RTFLevel);
  if (Level->ListType() != c->ListType() || Level->StartFrom() != c->StartFrom() ||
      Level->MarkerAlignment() != c->MarkerAlignment() || Level->LeftIndent() != c->LeftIndent() ||
      Level->MarkerIndent() != c->MarkerIndent() || Level->FirstIndent() != c->FirstIndent())
    return false;
  if (Level->Options().Contains(rvloLevelReset) != c->Options().Contains(rvloLevelReset) ||
      Level->Options().Contains(rvloLegalStyleNumbering) != c->Options().Contains(rvloLegalStyleNumbering))
    return false;
  const TRVMarkerFont* lf = Level->Font();
  const TRVMarkerFont* cf = c->Font();
  if (lf->GetStyle() != cf->GetStyle() || lf->GetColor() != cf->GetColor() || lf->GetSize() != cf->GetSize() ||
      !SameText(lf->GetName(), cf->GetName()))
    return false;
  if (RVRTFListsTypeHasFormat(c->ListType()) && Level->FormatString() != c->FormatString() &&
      Level->FormatString() != RVRTFListsLevelFormat(RTFLevel.Text, true))
    return false;
  return true;
}

void TRVRTFImport::MapListTable() {
  if (Props.ParaStyleMode() != rvrsAddIfNeeded || FListTableMap97) return;
  Reader.CreateListsFromOverrides();
  TRVListInfos* lists = FRVStyle->ListStyles();
  ListStylesCountBefore = lists->Count();
  auto& map = ListTableMaps97[HFType];
  map = std::make_unique<std::vector<Integer>>();
  FListTableMap97 = map.get();
  std::vector<bool> taken(lists->Count(), false);
  TRVRTFListTable97& table = Reader.ListTable();
  for (Integer i = 0; i < table.Count(); ++i) {
    TRVRTFList97* rtfList = table[i];
    Integer found = -1;
    // An existing style serves at most one RTF list of the file (a style made here serves the
    // list it was made for).
    for (Integer j = 0; j < ListStylesCountBefore && found < 0; ++j) {
      if (taken[j]) continue;
      TRVListLevelCollection* levels = (*lists)[j]->Levels();
      if (levels->Count() < rtfList->Count()) continue;
      bool match = true;
      for (Integer k = 0; k < rtfList->Count() && match; ++k)
        match = ListLevelMatches((*levels)[k], *rtfList->Level(k));
      if (match) found = j;
    }
    if (found < 0) {
      TRVListInfo* list = lists->Add();
      list->SetStandard(false);
      for (Integer k = 0; k < rtfList->Count(); ++k) FillListLevel(list->Levels()->Add(), *rtfList->Level(k));
      found = lists->Count() - 1;
      taken.push_back(false);
      CurrentRVData->AfterAddStyle(list);
    }
    taken[found] = true;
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
