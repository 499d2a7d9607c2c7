/*
 * Holds the fonts, styles, lists and list overrides read from the start of an RTF input and turns
 * the numbers used in its text into positions in these tables. Entries are appended with a
 * new-entry method and then filled in by the caller. Lookups walk from the front, so the first of
 * several equal numbers wins; the style sheet adds a hash index and two remembered positions to
 * the same rule. Links between styles become positions only in CalculateLinks, which has to wait
 * until the whole sheet is read.
 */
#include "RVRTFReaderTables.h"

#include "RVRTFReaderRecords.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVRTFFont, TObject)
RV_IMPLEMENT_CLASS(TRVRTFFontList, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFColorList, TRVIntegerList)
RV_IMPLEMENT_CLASS(TRVRTFStyleSheetEntry, TObject)
RV_IMPLEMENT_CLASS(TRVRTFStyleSheet, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFListLevel97, TRVRTFCustomMarkerProperties)
RV_IMPLEMENT_CLASS(TRVRTFList97, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFListTable97, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFListOverrideLevel97, TObject)
RV_IMPLEMENT_CLASS(TRVRTFListOverride97, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFListOverrideTable97, TRVList)

// ---------------------------------------------------------------------------------------------
// Fonts

void TRVRTFFontList::Put(Integer Index, TRVRTFFont* Value) { RVRTFPutOwned(*this, Index, Value); }

// This Add hides the inherited one, so the base version has to be named in full to append the
// pointer.
TRVRTFFont* TRVRTFFontList::Add(Integer Number) {
  auto* font = new TRVRTFFont();
  font->Number = Number;
  TList::Add(font);
  return font;
}

// With fonts numbered 0, 5 and 7, Number 9 and Default 5 give index 1. An empty list also gives 0,
// so the result does not prove that a font exists there.
Integer TRVRTFFontList::GetFontIndex(Integer Number, Integer Default) const {
  const auto find = [this](Integer n) {
    for (Integer i = 0; i < Count(); ++i)
      if (Get(i)->Number == n) return i;
    return Integer(-1);
  };
  Integer index = find(Number);
  if (index < 0 && Number != Default) index = find(Default);
  return index < 0 ? 0 : index;
}

// ---------------------------------------------------------------------------------------------
// Style sheet

TRVRTFStyleSheetEntry::TRVRTFStyleSheetEntry()
    : FParaProps(std::make_unique<TRVRTFParaProperties>()), FCharProps(RVCreateRTFCharProperties()) {
  FCharProps->Reset(0, 0);
}

TRVRTFStyleSheetEntry::~TRVRTFStyleSheetEntry() = default;

// Copies just the two property records; the number, name, type and links of the entry stay as they
// are.
void TRVRTFStyleSheetEntry::Assign(const TRVRTFReaderState& State) {
  FParaProps->Assign(State.ParaProps());
  FCharProps->Assign(State.CharProps());
}

// The new entry may carry another number, so the index is dropped. The two remembered positions
// may stay, because CachedEntry compares the number before using them.
void TRVRTFStyleSheet::Put(Integer Index, TRVRTFStyleSheetEntry* Value) {
  RVRTFPutOwned(*this, Index, Value);
  ForgetNumbers();
}

void TRVRTFStyleSheet::Clear() {
  TRVList::Clear();
  FLastParaIndex = -1;
  FLastCharIndex = -1;
  ForgetNumbers();
}

// Entries behind Index move down by one, which makes the indexed and remembered positions wrong.
void TRVRTFStyleSheet::Delete(Integer Index) {
  TRVList::Delete(Index);
  FLastParaIndex = -1;
  FLastCharIndex = -1;
  ForgetNumbers();
}

void TRVRTFStyleSheet::ForgetNumbers() const {
  FFirstOfNumber.clear();
  FNumbered = 0;
}

TRVRTFStyleSheetEntry* TRVRTFStyleSheet::AddNew() {
  auto* entry = new TRVRTFStyleSheetEntry();
  Add(entry);
  return entry;
}

// Short sheets are walked; longer ones fill the index lazily up to the entry before the last. With
// 20 entries the map covers 0 to 18, and entry 19 is compared directly.
Integer TRVRTFStyleSheet::GetEntry(Integer Number) const {
  if (Number < 0) return -1;
  const Integer count = Count();
  const auto walk = [&] {
    for (Integer i = 0; i < count; ++i)
      if (Get(i)->Number == Number) return i;
    return Integer(-1);
  };
  // The few styles of most files are walked: cheaper than the index.
  constexpr Integer WalkedEntries = 16;
  if (count <= WalkedEntries) return walk();
  // More indexed entries than the sheet now allows means that it has shrunk, so the positions
  // cannot be relied on.
  if (FNumbered > count - 1) ForgetNumbers();
  // emplace keeps the position already stored for a number, so for numbers 3, 5, 3 the map holds 0
  // for number 3.
  for (; FNumbered < count - 1; ++FNumbered) FFirstOfNumber.emplace(Get(FNumbered)->Number, FNumbered);
  auto it = FFirstOfNumber.find(Number);
  if (it != FFirstOfNumber.end()) {
    if (Get(it->second)->Number == Number) return it->second;
    // An entry renumbered after it was taken in: the walk answers, and the index starts again.
    ForgetNumbers();
    return walk();
  }
  // The last entry is tried after the map, which keeps the first of two equal numbers the winner.
  return count > 0 && Get(count - 1)->Number == Number ? count - 1 : -1;
}

// Cache is the caller's own member, so alternating paragraph and character lookups do not displace
// each other. A failed lookup stores -1, and the next call searches again.
Integer TRVRTFStyleSheet::CachedEntry(Integer& Cache, Integer Number) {
  if (Number >= 0 && Cache >= 0 && Cache < Count() && Get(Cache)->Number == Number) return Cache;
  Cache = GetEntry(Number);
  return Cache;
}

Integer TRVRTFStyleSheet::GetCharEntry(Integer Number) { return CachedEntry(FLastCharIndex, Number); }

Integer TRVRTFStyleSheet::GetParaEntry(Integer Number) { return CachedEntry(FLastParaIndex, Number); }

// Run this after the last entry is added: a style may name one declared later, and a number not
// found yet becomes -1. The indices are not adjusted when entries are deleted afterwards.
void TRVRTFStyleSheet::CalculateLinks() {
  for (Integer i = 0; i < Count(); ++i) {
    TRVRTFStyleSheetEntry* entry = Get(i);
    entry->Name = Trim(entry->Name);
    entry->LinkIndex = GetEntry(entry->FLinkNumber);
    entry->BasedOnIndex = GetEntry(entry->FBasedOnNumber);
    entry->NextIndex = GetEntry(entry->FNextNumber);
  }
}

// ---------------------------------------------------------------------------------------------
// Lists

void TRVRTFListLevel97::Reset() { *this = TRVRTFListLevel97(); }

// The whole-object copy would overwrite FFontSizeDefined, so it is saved first and put back. A
// source of another marker class supplies only the base properties.
void TRVRTFListLevel97::Assign(const TRVRTFCustomMarkerProperties& Source) {
  if (&Source == this) return;
  const bool sizeDefined = FFontSizeDefined;
  if (auto* src = dynamic_cast<const TRVRTFListLevel97*>(&Source))
    *this = *src;
  else
    TRVRTFCustomMarkerProperties::Assign(Source);
  FFontSizeDefined = sizeDefined;
}

void TRVRTFListLevel97::AssignDefinedProperties(const TRVRTFCustomMarkerProperties& Source) {
  TRVRTFCustomMarkerProperties::AssignDefinedProperties(Source);
  auto* src = dynamic_cast<const TRVRTFListLevel97*>(&Source);
  if (!src) return;
  const TRVRTFMarkerProps97 defined = src->FDefinedProperties97;
  // The set is replaced by that of Source, not merged with it, while values that Source does not
  // define keep their old contents.
  FDefinedProperties97 = defined;
  if (defined.Contains(rtfmp_OldStyle)) OldStyle = src->OldStyle;
  if (defined.Contains(rtfmp_Legal)) Legal = src->Legal;
  if (defined.Contains(rtfmp_NoRestart)) NoRestart = src->NoRestart;
  if (defined.Contains(rtfmp_Text)) Text = src->Text;
  if (defined.Contains(rtfmp_Numbers)) Numbers = src->Numbers;
  if (defined.Contains(rtfmp_Follow)) Follow = src->Follow;
  if (defined.Contains(rtfmp_TabPos)) TabPosTw = src->TabPosTw;
  if (defined.Contains(rtfmp_FirstIndent)) FirstIndentTw = src->FirstIndentTw;
  if (defined.Contains(rtfmp_LeftIndent)) LeftIndentTw = src->LeftIndentTw;
  FIndentsUpdated = src->FIndentsUpdated;
}

// A lookup may therefore lengthen the list; Level is the one that leaves it unchanged.
TRVRTFListLevel97* TRVRTFList97::Get(Integer Index) {
  if (Index < 0 || Count() == 0) return nullptr;
  if (Index >= Count() && Index < MaxLevelCount) {
    const TRVRTFListLevel97* last = GetLast();
    const Integer lastIndex = Count() - 1;
    while (Count() <= Index) {
      TRVRTFListLevel97* level = AddNew();
      level->Assign(*last);
      // The new level is already counted, so Count() - 1 is its index. From a single level
      // indented 720, asking for index 2 appends levels at 1440 and 2160.
      level->LeftIndentTw = last->LeftIndentTw + 720 * (Count() - 1 - lastIndex);
      // The flag was copied from a level with a different left indent.
      level->FIndentsUpdated = false;
    }
  }
  return Level(Index);
}

void TRVRTFList97::Put(Integer Index, TRVRTFListLevel97* Value) { RVRTFPutOwned(*this, Index, Value); }

TRVRTFListLevel97* TRVRTFList97::AddNew() {
  auto* level = new TRVRTFListLevel97();
  Add(level);
  return level;
}

void TRVRTFListTable97::Put(Integer Index, TRVRTFList97* Value) { RVRTFPutOwned(*this, Index, Value); }

TRVRTFList97* TRVRTFListTable97::AddNew() {
  auto* list = new TRVRTFList97();
  Add(list);
  return list;
}

Integer TRVRTFListTable97::FindListById(Integer Id) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Get(i)->Id == Id) return i;
  return -1;
}

// The override level owns the result, which lives as long as it does; ListLevelIfAny looks without
// creating.
TRVRTFListLevel97* TRVRTFListOverrideLevel97::ListLevel() {
  if (!FListLevel) FListLevel = std::make_unique<TRVRTFListLevel97>();
  return FListLevel.get();
}

void TRVRTFListOverride97::Put(Integer Index, TRVRTFListOverrideLevel97* Value) { RVRTFPutOwned(*this, Index, Value); }

TRVRTFListOverrideLevel97* TRVRTFListOverride97::AddNew() {
  auto* level = new TRVRTFListOverrideLevel97();
  Add(level);
  return level;
}

bool TRVRTFListOverride97::HasFormatOverride() const {
  for (Integer i = 0; i < Count(); ++i)
    if (Get(i)->OverrideFormat) return true;
  return false;
}

void TRVRTFListOverrideTable97::Put(Integer Index, TRVRTFListOverride97* Value) { RVRTFPutOwned(*this, Index, Value); }

TRVRTFListOverride97* TRVRTFListOverrideTable97::AddNew() {
  auto* item = new TRVRTFListOverride97();
  Add(item);
  return item;
}

Integer TRVRTFListOverrideTable97::FindOverrideByNumber(Integer Number) const {
  for (Integer i = 0; i < Count(); ++i)
    if (Get(i)->Number == Number) return i;
  return -1;
}
