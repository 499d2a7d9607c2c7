/*
 * Resets, copies and completes the formatting records of the RTF reader, and works out a few
 * values from them, such as border widths and mixed shading colours. Most resets assign a newly
 * built record and most copies assign the whole record, with a few fields put back afterwards. The
 * border, marker and tab list of a paragraph and the default markers of a section are reached for
 * writing through EditOrCreate, which gives a record its own copy before it changes a shared part.
 * Tab keywords fill a pending entry at the end of the tab list, so Finalize has to run after them
 * and before the tabs are used.
 */
#include "RVRTFReaderProps.h"

RV_IMPLEMENT_CLASS_CREATABLE(TRVRTFCharProperties, TObject)
RV_IMPLEMENT_CLASS(TRVRTFBorderSide, TObject)
RV_IMPLEMENT_CLASS(TRVRTFParaBorder, TObject)
RV_IMPLEMENT_CLASS(TRVRTFTab, TObject)
RV_IMPLEMENT_CLASS(TRVRTFTabList, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFCustomMarkerProperties, TObject)
RV_IMPLEMENT_CLASS(TRVRTFMarkerProperties, TRVRTFCustomMarkerProperties)
RV_IMPLEMENT_CLASS(TRVRTFMarkerPropsList, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFParaProperties, TObject)
RV_IMPLEMENT_CLASS(TRVRTFSectionProperties, TObject)
RV_IMPLEMENT_CLASS(TRVRTFDocProperties, TObject)

// ---------------------------------------------------------------------------------------------
// Character properties

TRVRTFCharPropertiesClass RVRTFCharPropertiesClass = TRVRTFCharProperties::StaticClass();

std::unique_ptr<TRVRTFCharProperties> RVCreateRTFCharProperties() {
  TClass cls = RVRTFCharPropertiesClass;
  // The descendant test is what makes the static_cast valid. A class that fails it, or whose
  // Create gives no object, falls through to the plain record, so the result is never null.
  if (cls && cls->InheritsFrom(TRVRTFCharProperties::StaticClass()))
    if (TObject* obj = cls->Create()) return std::unique_ptr<TRVRTFCharProperties>(static_cast<TRVRTFCharProperties*>(obj));
  return std::make_unique<TRVRTFCharProperties>();
}

TRVRTFCharProperties::TRVRTFCharProperties() = default;

void TRVRTFCharProperties::Reset(Cardinal ADefLanguage, Integer ADefFontIndex) {
  // The fields of this class only: a descendant's stay as they are.
  static_cast<TRVRTFCharProperties&>(*this) = TRVRTFCharProperties();
  // Set after the whole record was assigned, which would otherwise put both back to 0.
  FontIndex = ADefFontIndex;
  Language = ADefLanguage;
}

void TRVRTFCharProperties::Assign(const TRVRTFCharProperties& Source) {
  if (&Source == this) return;
  // Put back after the copy, so the target keeps its own font override and the source's does not
  // spread to it.
  const UnicodeString fontName = FontName;
  static_cast<TRVRTFCharProperties&>(*this) = Source;
  FontName = fontName;
}

bool TRVRTFCharProperties::CanParseKeyword(const TRVAnsiString&) { return false; }

void TRVRTFCharProperties::ParseKeyword(const TRVAnsiString&, Integer, bool) {}

// ---------------------------------------------------------------------------------------------
// Borders

void TRVRTFBorderSide::Reset() { *this = TRVRTFBorderSide(); }

void TRVRTFBorderSide::Assign(const TRVRTFBorderSide& Source) { *this = Source; }

// The width keyword gives the width of one line, and the style decides how it counts. With WidthTw
// 15, a double border takes 45, a triple one 75 and a small thick-thin one 15 + 30 = 45. A
// hairline takes 1 whatever its width.
Integer TRVRTFBorderSide::GetTotalBorderWidthTw() const {
  const Integer w = WidthTw;
  switch (BorderType) {
    case rtf_brdr_None:
    case rtf_brdr_DoubleWavy:
      return 0;
    case rtf_brdr_DoubleThickness:
    case rtf_brdr_ThickThinMed:
    case rtf_brdr_ThinThickMed:
      return 2 * w;
    case rtf_brdr_Double:
    case rtf_brdr_ThinThickThinMed:
      return 3 * w;
    case rtf_brdr_Hairline:
      return 1;
    case rtf_brdr_Triple:
      return 5 * w;
    case rtf_brdr_ThickThinSmall:
    case rtf_brdr_ThinThickSmall:
      return w + 30;
    case rtf_brdr_ThinThickThinSmall:
      return w + 60;
    case rtf_brdr_ThickThinLarge:
    case rtf_brdr_ThinThickLarge:
      return w + 45;
    case rtf_brdr_ThinThickThinLarge:
      return 2 * w + 60;
    default:
      return w;
  }
}

Integer TRVRTFBorderSide::GetAdditionalSpaceTw() const {
  // Without lines the spacing does not count either. A double border of width 15 with SpaceTw 20
  // gives 45 + 20 = 65.
  return BorderType == rtf_brdr_None ? 0 : GetTotalBorderWidthTw() + SpaceTw;
}

TRVRTFBorderSide* TRVRTFParaBorder::GetSides(TRVRTFSide Index) {
  if (Index > rtf_side_Bottom) return nullptr;
  // A side marked as missing may still hold old values, because Assign clears only its flag. It is
  // therefore reset at the moment it comes into being.
  if (!FHas[Index]) {
    FSides[Index].Reset();
    FHas[Index] = true;
  }
  return &FSides[Index];
}

const TRVRTFBorderSide* TRVRTFParaBorder::SideIfAny(TRVRTFSide Index) const {
  return Index > rtf_side_Bottom || !FHas[Index] ? nullptr : &FSides[Index];
}

void TRVRTFParaBorder::Reset() {
  // The flags stay set: a side that existed goes on existing, with default values, and SideIfAny
  // still returns it.
  for (int i = 0; i < 4; ++i)
    if (FHas[i]) FSides[i].Reset();
}

void TRVRTFParaBorder::Assign(const TRVRTFParaBorder& Source) {
  if (&Source == this) return;
  for (int i = 0; i < 4; ++i) {
    FHas[i] = Source.FHas[i];
    if (FHas[i]) FSides[i].Assign(Source.FSides[i]);
  }
}

std::unique_ptr<TRVRTFParaBorder> TRVRTFParaBorder::Clone() const { return std::make_unique<TRVRTFParaBorder>(*this); }

bool TRVRTFParaBorder::HasLines() const {
  for (int i = 0; i < 4; ++i)
    if (FHas[i] && FSides[i].BorderType != rtf_brdr_None) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Tabs

void RVRTFPutOwned(TList& List, Integer Index, TObject* Value) {
  // Read before Put overwrites the entry. Putting the same object back must not delete it, hence
  // the comparison afterwards.
  auto* old = static_cast<TObject*>(List.Get(Index));
  List.Put(Index, Value);
  if (old != Value) delete old;
}

void TRVRTFTabList::Put(Integer Index, TRVRTFTab* Value) { RVRTFPutOwned(*this, Index, Value); }

void TRVRTFTabList::Assign(const TRVRTFTabList* Source) {
  // This test has to come before Clear, which would empty the source as well when the two are the
  // same list.
  if (Source == this) return;
  Clear();
  if (!Source) return;
  for (Integer i = 0; i < Source->Count(); ++i) *AddNew() = *Source->Get(i);
}

TRVRTFTab* TRVRTFTabList::AddNew() {
  auto* tab = new TRVRTFTab();
  Add(tab);
  return tab;
}

// TRVRTFShared calls this when a record is about to change a tab list that other records still
// hold.
std::unique_ptr<TRVRTFTabList> TRVRTFTabList::Clone() const {
  auto copy = std::make_unique<TRVRTFTabList>();
  copy->Assign(this);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// List-marker formatting

namespace {

// Target takes Source's bold, italic, underline and strike-out bits whose marker property is in
// Props (Inside) or not in it (!Inside).
void RVRTFTakeStyleBits(TFontStyles& Target, TFontStyles Source, TRVRTFMarkerProps Props, bool Inside) {
  static constexpr std::pair<TRVRTFMarkerProp, TFontStyle> bits[] = {
      {rtfmp_Bold, fsBold}, {rtfmp_Italic, fsItalic}, {rtfmp_Underline, fsUnderline}, {rtfmp_StrikeOut, fsStrikeOut}};
  // A bit that is not selected stays as Target had it. A selected one is also switched off when
  // Source lacks it, so "not bold" carries over just as "bold" does.
  for (const auto& [prop, bit] : bits) {
    if (Props.Contains(prop) != Inside) continue;
    if (Source.Contains(bit))
      Target.Include(bit);
    else
      Target.Exclude(bit);
  }
}

}  // namespace

void TRVRTFCustomMarkerProperties::Reset() {
  // Only the fields of this class are assigned; TRVRTFMarkerProperties overrides the method to
  // reset its own as well.
  static_cast<TRVRTFCustomMarkerProperties&>(*this) = TRVRTFCustomMarkerProperties();
}

void TRVRTFCustomMarkerProperties::Assign(const TRVRTFCustomMarkerProperties& Source) {
  static_cast<TRVRTFCustomMarkerProperties&>(*this) = Source;
}

void TRVRTFCustomMarkerProperties::AssignDefinedProperties(const TRVRTFCustomMarkerProperties& Source) {
  const TRVRTFMarkerProps defined = Source.FDefinedProperties;
  // The set is replaced, not merged. A property defined here before but not in Source keeps its
  // value and loses its mark, so UpdateFrom may later overwrite it.
  FDefinedProperties = defined;
  if (defined.Contains(rtfmp_ListType)) ListType = Source.ListType;
  if (defined.Contains(rtfmp_Alignment)) Alignment = Source.Alignment;
  if (defined.Contains(rtfmp_Indent)) IndentTw = Source.IndentTw;
  if (defined.Contains(rtfmp_Space)) SpaceTw = Source.SpaceTw;
  if (defined.Contains(rtfmp_Start)) Start = Source.Start;
  if (defined.Contains(rtfmp_Color)) Color = Source.Color;
  if (defined.Contains(rtfmp_FontIndex)) FontIndex = Source.FontIndex;
  if (defined.Contains(rtfmp_Size)) FontSize = Source.FontSize;
  RVRTFTakeStyleBits(FontStyle, Source.FontStyle, defined, true);
}

void TRVRTFCustomMarkerProperties::UpdateFrom(const TRVRTFCharProperties& CharProps) {
  if (!FDefinedProperties.Contains(rtfmp_Color)) Color = CharProps.Color;
  if (!FDefinedProperties.Contains(rtfmp_FontIndex)) FontIndex = CharProps.FontIndex;
  // Integer division drops the half point: 27 half points become 13 points.
  if (!FDefinedProperties.Contains(rtfmp_Size)) FontSize = CharProps.SizeDouble / 2;
  // Everything but the underline is taken where not defined.
  RVRTFTakeStyleBits(FontStyle, CharProps.Style, FDefinedProperties + rtfmp_Underline, false);
}

void TRVRTFMarkerProperties::Reset() { *this = TRVRTFMarkerProperties(); }

void TRVRTFMarkerProperties::Assign(const TRVRTFCustomMarkerProperties& Source) {
  if (&Source == this) return;
  // A source of the same kind also brings its level, hanging flag and texts. From any other source
  // only the common fields are taken and those four stay as they are.
  if (auto* src = dynamic_cast<const TRVRTFMarkerProperties*>(&Source))
    *this = *src;
  else
    TRVRTFCustomMarkerProperties::Assign(Source);
}

std::unique_ptr<TRVRTFMarkerProperties> TRVRTFMarkerProperties::Clone() const {
  return std::make_unique<TRVRTFMarkerProperties>(*this);
}

TRVRTFMarkerPropsList::TRVRTFMarkerPropsList() {
  // All levels exist from the start, so Level needs only a range test.
  for (Integer i = 0; i < LevelCount; ++i) Add(new TRVRTFMarkerProperties());
}

TRVRTFMarkerProperties* TRVRTFMarkerPropsList::Level(Integer ALevel) const {
  return ALevel >= 1 && ALevel <= Count() ? Get(ALevel - 1) : nullptr;
}

std::unique_ptr<TRVRTFMarkerPropsList> TRVRTFMarkerPropsList::Clone() const {
  auto copy = std::make_unique<TRVRTFMarkerPropsList>();
  // The constructor has already filled the copy with markers, so they are assigned to and none is
  // added.
  for (Integer i = 0; i < Count() && i < copy->Count(); ++i) copy->Get(i)->Assign(*Get(i));
  return copy;
}

// ---------------------------------------------------------------------------------------------
// Paragraph properties

void TRVRTFParaProperties::Reset() {
  // Saved first, because the assignment below overwrites them. That assignment also lets go of the
  // border, marker and tabs, which stay alive for other records that share them.
  const bool keepLevel = NoResetLev;
  const Integer nestingLevel = NestingLevel;
  const bool inTable = InTable;
  *this = TRVRTFParaProperties();
  if (keepLevel) {
    NestingLevel = nestingLevel;
    InTable = inTable;
  }
}

void TRVRTFParaProperties::Assign(const TRVRTFParaProperties& Source) {
  // The border, marker and tabs are shared with the source until one of the two changes them.
  if (&Source != this) *this = Source;
}

// Ask again after this record has been copied: a pointer kept from before the copy would change
// the part for both records.
TRVRTFParaBorder* TRVRTFParaProperties::Border() { return FBorder.EditOrCreate(); }

TRVRTFMarkerProperties* TRVRTFParaProperties::MarkerProps() { return FMarkerProps.EditOrCreate(); }

TRVRTFTabList* TRVRTFParaProperties::Tabs() { return FTabs.EditOrCreate(); }

// Before Finalize has run, the pending tab counts here too.
bool TRVRTFParaProperties::HasTabs() const { return FTabs.Exists() && FTabs.Get()->Count() > 0; }

bool TRVRTFParaProperties::HasBorder() const { return FBorder.Exists() && FBorder.Get()->HasLines(); }

TRVRTFTab* TRVRTFParaProperties::PendingTab() {
  TRVRTFTabList* tabs = Tabs();
  // Tab keywords after the list was finalized describe a further tab, not the last one kept.
  if (FTabsReady || tabs->Count() == 0) {
    // Clearing the flag lets the next Finalize run over the list again and drop the new pending
    // tab.
    FTabsReady = false;
    return tabs->AddNew();
  }
  return tabs->GetLast();
}

void TRVRTFParaProperties::Finalize() {
  if (Shading != 0) {
    Color = RVRTFMixShading(Color, ForeColor, Shading);
    // With the shading at 0, a second call does not mix the colour again.
    Shading = 0;
  }
  if (FTabs.Exists() && !FTabsReady) {
    TRVRTFTabList* tabs = FTabs.Edit();
    // Each tab position opens a blank entry for the next tab, so two positions leave three entries
    // and the last describes nothing.
    if (tabs->Count() > 0) tabs->Delete(tabs->Count() - 1);
    // Going backwards keeps the indexes of the entries still to be visited valid. With several
    // list tabs, the first in the list sets MarkerTabTw last and wins.
    for (Integer i = tabs->Count() - 1; i >= 0; --i)
      if (tabs->Get(i)->IsListTab) {
        MarkerTabTw = tabs->Get(i)->PositionTW;
        tabs->Delete(i);
      }
    FTabsReady = true;
  }
}

TColor RVRTFMixShading(TColor Back, TColor Fore, Integer Shading) {
  if (Back == clNone) Back = clWhite;
  const Cardinal back = ColorToRGB(Back);
  const Cardinal fore = ColorToRGB(Fore);
  Cardinal result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // 64-bit: a shading far outside 0..10000 must not overflow; the channel keeps its low byte.
    const Int64 b = (back >> shift) & 0xFF;
    const Int64 f = (fore >> shift) & 0xFF;
    // A quarter of black over white (Shading 2500) gives 255 * 7500 / 10000 = 191 for each
    // channel, the fraction being cut off.
    const Int64 mixed = (b * (10000 - static_cast<Int64>(Shading)) + f * Shading) / 10000;
    result |= static_cast<Cardinal>(mixed & 0xFF) << shift;
  }
  return static_cast<TColor>(result);
}

// ---------------------------------------------------------------------------------------------
// Section and document properties

void TRVRTFSectionProperties::Reset() { *this = TRVRTFSectionProperties(); }

void TRVRTFSectionProperties::Assign(const TRVRTFSectionProperties& Source) {
  // The assignment shares the default marker list with the source; the header and footer distances
  // are put back after it.
  if (&Source == this) return;
  const Integer headerY = HeaderYTw;
  const Integer footerY = FooterYTw;
  *this = Source;
  HeaderYTw = headerY;
  FooterYTw = footerY;
}

TRVRTFMarkerPropsList* TRVRTFSectionProperties::DefMarkerPropsList() { return FDefMarkerPropsList.EditOrCreate(); }

void TRVRTFDocProperties::Reset() { *this = TRVRTFDocProperties(); }

void TRVRTFDocProperties::Assign(const TRVRTFDocProperties& Source) { *this = Source; }
