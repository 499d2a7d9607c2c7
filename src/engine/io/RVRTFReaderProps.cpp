/*
 * Holds the formatting state that an RTF reader gathers: records for characters, borders, tabs,
 * list markers, paragraphs, sections and the document. Reset puts a record at its starting values,
 * and Assign carries one record's state over to another. Paragraph and section records keep their
 * larger parts (border, marker, tabs, marker levels) in holders that Assign shares, so changes
 * have to go through accessors such as Border() and Tabs(). Tabs are built one at a time through
 * PendingTab. Finalize then settles the paragraph: it mixes the shading into the colour, drops the
 * unfinished tab and turns a list tab into the marker's tab position.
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

// Makes the record through the class held in RVRTFCharPropertiesClass, so a descendant put there
// is created instead of the standard record. The InheritsFrom test has to come first, because
// Create gives a plain TObject and static_cast checks nothing itself. A null class, an unrelated
// class or a null from Create all end in the standard record, so the result is never null. The
// caller owns it.
std::unique_ptr<TRVRTFCharProperties> RVCreateRTFCharProperties() {
  TClass cls = RVRTFCharPropertiesClass;
  if (cls && cls->InheritsFrom(TRVRTFCharProperties::StaticClass()))
    if (TObject* obj = cls->Create()) return std::unique_ptr<TRVRTFCharProperties>(static_cast<TRVRTFCharProperties*>(obj));
  return std::make_unique<TRVRTFCharProperties>();
}

TRVRTFCharProperties::TRVRTFCharProperties() = default;

void TRVRTFCharProperties::Reset(Cardinal ADefLanguage, Integer ADefFontIndex) {
  Hidden = false;
  IsProtected = false;
  BiDiMode = rtf_bidi_Unspecified;
  Color = clWindowText;
  BackColor = clNone;
  UnderlineColor = clNone;
  BorderColor = clNone;
  // Counted in half points: UpdateFrom halves it for a marker, so 24 becomes 12 points.
  SizeDouble = 24;
  FontIndex = ADefFontIndex;
  CharScaleX = 100;
  VShiftPt = 0;
  CharSpacingTw = 0;
  FHighlight = -1;
  // RTF's own default: one fallback character follows each Unicode character until the file sets
  // another count.
  FSkipAnsiCount = 1;
  // Style number 0 is a real style in RTF, so having no style needs a negative value.
  StyleSheetIndex = -1;
  BorderWidthTw = 0;
  BorderSpacingTw = 0;
  Style = {};
  StyleEx = {};
  SScriptType = rtf_ss_Normal;
  Language = ADefLanguage;
  FontName.clear();
  UnderlineType = rtf_rvut_Normal;
  BorderType = rtf_brdr_None;
}

void TRVRTFCharProperties::Assign(const TRVRTFCharProperties& Source) {
  if (&Source == this) return;
  Hidden = Source.Hidden;
  IsProtected = Source.IsProtected;
  BiDiMode = Source.BiDiMode;
  Color = Source.Color;
  BackColor = Source.BackColor;
  UnderlineColor = Source.UnderlineColor;
  BorderColor = Source.BorderColor;
  SizeDouble = Source.SizeDouble;
  FontIndex = Source.FontIndex;
  CharScaleX = Source.CharScaleX;
  VShiftPt = Source.VShiftPt;
  CharSpacingTw = Source.CharSpacingTw;
  FHighlight = Source.FHighlight;
  FSkipAnsiCount = Source.FSkipAnsiCount;
  StyleSheetIndex = Source.StyleSheetIndex;
  BorderWidthTw = Source.BorderWidthTw;
  BorderSpacingTw = Source.BorderSpacingTw;
  Style = Source.Style;
  StyleEx = Source.StyleEx;
  SScriptType = Source.SScriptType;
  Language = Source.Language;
  UnderlineType = Source.UnderlineType;
  BorderType = Source.BorderType;
}

// Refuses whatever keyword it is given, and ParseKeyword below does nothing, so the plain record
// adds no keywords of its own.
bool TRVRTFCharProperties::CanParseKeyword(const TRVAnsiString&) { return false; }

void TRVRTFCharProperties::ParseKeyword(const TRVAnsiString&, Integer, bool) {}

// ---------------------------------------------------------------------------------------------
// Borders

void TRVRTFBorderSide::Reset() {
  BorderType = rtf_brdr_None;
  WidthTw = 0;
  Color = clNone;
  SpaceTw = 0;
}

void TRVRTFBorderSide::Assign(const TRVRTFBorderSide& Source) {
  BorderType = Source.BorderType;
  WidthTw = Source.WidthTw;
  Color = Source.Color;
  SpaceTw = Source.SpaceTw;
}

// Works out the thickness of the whole border, lines and gaps together, from the width of one
// line. A triple border with WidthTw 15 gives 75: three lines and two gaps of 15 each. Kinds
// without a case of their own count as a single line.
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
    // A hairline counts as one twip whatever WidthTw holds, even 0.
    case rtf_brdr_Hairline:
      return 1;
    case rtf_brdr_Triple:
      return 5 * w;
    // The small and large kinds add a fixed amount that does not grow with the line: a WidthTw of
    // 40 gives 70 here and 85 in the large form.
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

// The room a border takes beside the text. A plain line of 15 twips with SpaceTw 80 gives 95.
// Without a border the answer is 0 even when SpaceTw is set, so a leftover spacing value does not
// move the text.
Integer TRVRTFBorderSide::GetAdditionalSpaceTw() const {
  return BorderType == rtf_brdr_None ? 0 : GetTotalBorderWidthTw() + SpaceTw;
}

// Creates the side on first request, so even a caller that just looks leaves an object behind;
// SideIfAny reads without creating. The border owns the side. The pointer lasts until Assign
// copies from a border that lacks this side, or until the border goes. An index past the bottom
// side gives null instead of reading beyond FSides.
TRVRTFBorderSide* TRVRTFParaBorder::GetSides(TRVRTFSide Index) {
  if (Index > rtf_side_Bottom) return nullptr;
  if (!FSides[Index]) FSides[Index] = std::make_unique<TRVRTFBorderSide>();
  return FSides[Index].get();
}

const TRVRTFBorderSide* TRVRTFParaBorder::SideIfAny(TRVRTFSide Index) const {
  return Index > rtf_side_Bottom ? nullptr : FSides[Index].get();
}

// Sides are reset in place and not destroyed, so pointers handed out by GetSides stay valid.
void TRVRTFParaBorder::Reset() {
  for (auto& side : FSides)
    if (side) side->Reset();
}

// Makes the set of existing sides match Source as well as their values: a side that Source lacks
// is destroyed here, and one that exists in both is overwritten in place.
void TRVRTFParaBorder::Assign(const TRVRTFParaBorder& Source) {
  if (&Source == this) return;
  for (int i = 0; i < 4; ++i) {
    if (!Source.FSides[i]) {
      FSides[i].reset();
      continue;
    }
    if (!FSides[i]) FSides[i] = std::make_unique<TRVRTFBorderSide>();
    FSides[i]->Assign(*Source.FSides[i]);
  }
}

// The sides are copied too, so a later change to either border leaves the other alone.
std::unique_ptr<TRVRTFParaBorder> TRVRTFParaBorder::Clone() const {
  auto copy = std::make_unique<TRVRTFParaBorder>();
  copy->Assign(*this);
  return copy;
}

// A side object alone does not count, since GetSides may have created it without a border type
// being set afterwards.
bool TRVRTFParaBorder::HasLines() const {
  for (const auto& side : FSides)
    if (side && side->BorderType != rtf_brdr_None) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Tabs

void RVRTFPutOwned(TList& List, Integer Index, TObject* Value) {
  // The old object must be fetched before Put overwrites the slot, or nothing would point to it
  // any more and it could not be freed.
  auto* old = static_cast<TObject*>(List.Get(Index));
  List.Put(Index, Value);
  // Putting back the object already in the slot must not free it, or the list would keep a
  // dangling pointer.
  if (old != Value) delete old;
}

void TRVRTFTabList::Put(Integer Index, TRVRTFTab* Value) { RVRTFPutOwned(*this, Index, Value); }

// Copies each tab into a new object. A null Source leaves the list empty. The test for
// self-assignment has to stand before Clear, which would otherwise destroy the tabs about to be
// copied.
void TRVRTFTabList::Assign(const TRVRTFTabList* Source) {
  if (Source == this) return;
  Clear();
  if (!Source) return;
  for (Integer i = 0; i < Source->Count(); ++i) *AddNew() = *Source->Get(i);
}

// The list holds the new tab; the caller fills it in through the pointer and must not free it.
TRVRTFTab* TRVRTFTabList::AddNew() {
  auto* tab = new TRVRTFTab();
  Add(tab);
  return tab;
}

std::unique_ptr<TRVRTFTabList> TRVRTFTabList::Clone() const {
  auto copy = std::make_unique<TRVRTFTabList>();
  copy->Assign(this);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// List-marker formatting

void TRVRTFCustomMarkerProperties::Reset() {
  ListType = rtf_pn_Default;
  FontIndex = -1;
  IndentTw = 0;
  SpaceTw = 0;
  Start = 0;
  FontStyle = {};
  Color = clWindowText;
  Alignment = rtf_al_Left;
  // With nothing marked as defined, the colour, font and size above are mere defaults, which
  // UpdateFrom replaces with those of the text.
  FDefinedProperties = {};
  FontSize = 12;
}

void TRVRTFCustomMarkerProperties::Assign(const TRVRTFCustomMarkerProperties& Source) {
  ListType = Source.ListType;
  FontIndex = Source.FontIndex;
  IndentTw = Source.IndentTw;
  SpaceTw = Source.SpaceTw;
  Start = Source.Start;
  FontStyle = Source.FontStyle;
  Color = Source.Color;
  Alignment = Source.Alignment;
  FDefinedProperties = Source.FDefinedProperties;
  FontSize = Source.FontSize;
}

// Takes over the values that Source marks as defined and leaves the others as they are. The set of
// marks itself is replaced, not merged: if a colour was defined here and Source defines just an
// indent, the colour value stays but loses its mark, and a later UpdateFrom overwrites it.
void TRVRTFCustomMarkerProperties::AssignDefinedProperties(const TRVRTFCustomMarkerProperties& Source) {
  const TRVRTFMarkerProps defined = Source.FDefinedProperties;
  FDefinedProperties = defined;
  if (defined.Contains(rtfmp_ListType)) ListType = Source.ListType;
  if (defined.Contains(rtfmp_Alignment)) Alignment = Source.Alignment;
  if (defined.Contains(rtfmp_Indent)) IndentTw = Source.IndentTw;
  if (defined.Contains(rtfmp_Space)) SpaceTw = Source.SpaceTw;
  if (defined.Contains(rtfmp_Start)) Start = Source.Start;
  if (defined.Contains(rtfmp_Color)) Color = Source.Color;
  if (defined.Contains(rtfmp_FontIndex)) FontIndex = Source.FontIndex;
  if (defined.Contains(rtfmp_Size)) FontSize = Source.FontSize;
  // A style bit is copied in both directions: bold that Source defines as off switches bold off
  // here, which a plain union of the two sets would miss.
  const auto takeBit = [&](TRVRTFMarkerProp prop, TFontStyle bit) {
    if (!defined.Contains(prop)) return;
    if (Source.FontStyle.Contains(bit))
      FontStyle.Include(bit);
    else
      FontStyle.Exclude(bit);
  };
  takeBit(rtfmp_Bold, fsBold);
  takeBit(rtfmp_Italic, fsItalic);
  takeBit(rtfmp_Underline, fsUnderline);
  takeBit(rtfmp_StrikeOut, fsStrikeOut);
}

// Fills in from the text's formatting whatever the marker did not define itself. The marks stay
// unchanged, so calling it again with other character properties refreshes the same values and
// still respects the defined ones.
void TRVRTFCustomMarkerProperties::UpdateFrom(const TRVRTFCharProperties& CharProps) {
  if (!FDefinedProperties.Contains(rtfmp_Color)) Color = CharProps.Color;
  if (!FDefinedProperties.Contains(rtfmp_FontIndex)) FontIndex = CharProps.FontIndex;
  if (!FDefinedProperties.Contains(rtfmp_Size)) FontSize = CharProps.SizeDouble / 2;
  const auto takeBit = [&](TRVRTFMarkerProp prop, TFontStyle bit) {
    if (FDefinedProperties.Contains(prop)) return;
    if (CharProps.Style.Contains(bit))
      FontStyle.Include(bit);
    else
      FontStyle.Exclude(bit);
  };
  // Underline is not in this group, so an underlined text does not underline its marker.
  takeBit(rtfmp_Bold, fsBold);
  takeBit(rtfmp_Italic, fsItalic);
  takeBit(rtfmp_StrikeOut, fsStrikeOut);
}

void TRVRTFMarkerProperties::Reset() {
  TRVRTFCustomMarkerProperties::Reset();
  Level = 0;
  Hanging = false;
  TextAfter.clear();
  TextBefore.clear();
}

// Accepts the base type, so a marker can also be filled from a plain custom record. Level, Hanging
// and the two texts then keep their old values, as such a source has none to give.
void TRVRTFMarkerProperties::Assign(const TRVRTFCustomMarkerProperties& Source) {
  if (&Source == this) return;
  TRVRTFCustomMarkerProperties::Assign(Source);
  if (auto* src = dynamic_cast<const TRVRTFMarkerProperties*>(&Source)) {
    Level = src->Level;
    Hanging = src->Hanging;
    TextAfter = src->TextAfter;
    TextBefore = src->TextBefore;
  }
}

std::unique_ptr<TRVRTFMarkerProperties> TRVRTFMarkerProperties::Clone() const {
  auto copy = std::make_unique<TRVRTFMarkerProperties>();
  copy->Assign(*this);
  return copy;
}

// The list starts out full, with one record per level, so Level can hand out a record at once
// without creating it.
TRVRTFMarkerPropsList::TRVRTFMarkerPropsList() {
  for (Integer i = 0; i < LevelCount; ++i) Add(new TRVRTFMarkerProperties());
}

// Levels count from 1 while the list counts from 0: level 1 is item 0. A level of 0, or one above
// Count, gives null, which callers have to expect.
TRVRTFMarkerProperties* TRVRTFMarkerPropsList::Level(Integer ALevel) const {
  return ALevel >= 1 && ALevel <= Count() ? Get(ALevel - 1) : nullptr;
}

// The constructor has already filled the copy, so the records are assigned in place; adding new
// ones would double the levels. Both counts bound the loop in case this list has been made longer
// or shorter.
std::unique_ptr<TRVRTFMarkerPropsList> TRVRTFMarkerPropsList::Clone() const {
  auto copy = std::make_unique<TRVRTFMarkerPropsList>();
  for (Integer i = 0; i < Count() && i < copy->Count(); ++i) copy->Get(i)->Assign(*Get(i));
  return copy;
}

// ---------------------------------------------------------------------------------------------
// Paragraph properties

void TRVRTFParaProperties::Reset() {
  // NoResetLev holds for a single reset: it keeps NestingLevel and InTable this time and is
  // cleared below, so the next Reset puts those two back as well.
  const bool keepLevel = NoResetLev;
  LeftIndentTw = 0;
  RightIndentTw = 0;
  FirstIndentTw = 0;
  MarkerTabTw = NoMarkerTab;
  OutlineLevel = 0;
  SpaceBeforeTw = 0;
  SpaceAfterTw = 0;
  Alignment = rtf_al_Left;
  BiDiMode = rtf_bidi_Unspecified;
  // The border, markers and tabs are let go instead of being reset in place, because Assign may
  // have shared them with another paragraph record.
  FBorder.Free();
  FMarkerProps.Free();
  FCurBorderSide = rtf_side_Left;
  // Together with LineSpacingMulti this means single spacing, as RTF counts in 240ths of a line;
  // 360 would be one and a half lines.
  LineSpacing = 240;
  LineSpacingMulti = true;
  PageBreakBefore = false;
  Color = clNone;
  if (!keepLevel) {
    NestingLevel = 1;
    InTable = false;
  }
  Shading = 0;
  ForeColor = 0;
  ListOverrideIndex = -1;
  ListLevel = 0;
  StyleSheetIndex = -1;
  KeepLinesTogether = false;
  KeepWithNext = false;
  NoTableEv = false;
  NoResetLev = false;
  WidowOrphanControl = rtf_woc_Default;
  PageBreakPara = false;
  FTabs.Free();
  FTabsReady = false;
}

// The border, marker and tab holders are shared with Source, not copied item by item, which keeps
// the copy cheap. Code that wants to change them has to use Border(), MarkerProps() or Tabs().
void TRVRTFParaProperties::Assign(const TRVRTFParaProperties& Source) {
  if (&Source == this) return;
  LeftIndentTw = Source.LeftIndentTw;
  RightIndentTw = Source.RightIndentTw;
  FirstIndentTw = Source.FirstIndentTw;
  MarkerTabTw = Source.MarkerTabTw;
  OutlineLevel = Source.OutlineLevel;
  SpaceBeforeTw = Source.SpaceBeforeTw;
  SpaceAfterTw = Source.SpaceAfterTw;
  Alignment = Source.Alignment;
  BiDiMode = Source.BiDiMode;
  FBorder.Share(Source.FBorder);
  FMarkerProps.Share(Source.FMarkerProps);
  FCurBorderSide = Source.FCurBorderSide;
  LineSpacing = Source.LineSpacing;
  LineSpacingMulti = Source.LineSpacingMulti;
  PageBreakBefore = Source.PageBreakBefore;
  Color = Source.Color;
  NestingLevel = Source.NestingLevel;
  InTable = Source.InTable;
  Shading = Source.Shading;
  ForeColor = Source.ForeColor;
  ListOverrideIndex = Source.ListOverrideIndex;
  ListLevel = Source.ListLevel;
  StyleSheetIndex = Source.StyleSheetIndex;
  KeepLinesTogether = Source.KeepLinesTogether;
  KeepWithNext = Source.KeepWithNext;
  NoTableEv = Source.NoTableEv;
  NoResetLev = Source.NoResetLev;
  WidowOrphanControl = Source.WidowOrphanControl;
  PageBreakPara = Source.PageBreakPara;
  FTabs.Share(Source.FTabs);
  // The flag has to travel with the tabs: a finalized list marked as unfinished would lose its
  // last real tab in the next Finalize.
  FTabsReady = Source.FTabsReady;
}

// Asking creates the border when there is none, so use HasBorder to test for one.
TRVRTFParaBorder* TRVRTFParaProperties::Border() { return FBorder.EditOrCreate(); }

TRVRTFMarkerProperties* TRVRTFParaProperties::MarkerProps() { return FMarkerProps.EditOrCreate(); }

TRVRTFTabList* TRVRTFParaProperties::Tabs() { return FTabs.EditOrCreate(); }

bool TRVRTFParaProperties::HasTabs() const { return FTabs.Exists() && FTabs.Get()->Count() > 0; }

// An existing border object is not enough: at least one side must have a border type.
bool TRVRTFParaProperties::HasBorder() const { return FBorder.Exists() && FBorder.Get()->HasLines(); }

// Gives the tab that tab keywords now describe, which is the last one in the list. An empty list
// gets its first tab here.
TRVRTFTab* TRVRTFParaProperties::PendingTab() {
  TRVRTFTabList* tabs = Tabs();
  // Tab keywords after the list was finalized describe a further tab, not the last one kept.
  if (FTabsReady || tabs->Count() == 0) {
    // Tells Finalize that the list ends in an unfinished tab once more, so that it will drop that
    // one.
    FTabsReady = false;
    return tabs->AddNew();
  }
  return tabs->GetLast();
}

// Settles the paragraph once its keywords are read. Calling it twice changes nothing more, as
// Shading is zeroed and FTabsReady is set on the first pass.
void TRVRTFParaProperties::Finalize() {
  if (Shading != 0) {
    Color = RVRTFMixShading(Color, ForeColor, Shading);
    // Without this, a second call would mix the foreground into a colour that already contains it.
    Shading = 0;
  }
  if (FTabs.Exists() && !FTabsReady) {
    TRVRTFTabList* tabs = FTabs.Edit();
    // The last entry is the one PendingTab still had open, not a finished tab stop: a list of
    // three leaves two.
    if (tabs->Count() > 0) tabs->Delete(tabs->Count() - 1);
    for (Integer i = tabs->Count() - 1; i >= 0; --i)
      if (tabs->Get(i)->IsListTab) {
        // The loop runs from the end so that Delete does not shift the entries still to be
        // visited. With several list tabs the one nearest the start of the list is handled last,
        // and its position is the one kept.
        MarkerTabTw = tabs->Get(i)->PositionTW;
        tabs->Delete(i);
      }
    FTabsReady = true;
  }
}

// Mixes two colours channel by channel, with Shading in hundredths of a percent: 0 gives Back and
// 10000 gives Fore. Black at 2500 over white gives 255 * 7500 / 10000 = 191 in each channel.
// ColorToRGB comes first because system colours hold no channel values of their own.
TColor RVRTFMixShading(TColor Back, TColor Fore, Integer Shading) {
  // clNone is not a colour that can be mixed, so shading without a background is laid over white.
  if (Back == clNone) Back = clWhite;
  const Cardinal back = ColorToRGB(Back);
  const Cardinal fore = ColorToRGB(Fore);
  Cardinal result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // 64-bit: a shading far outside 0..10000 must not overflow; the channel keeps its low byte.
    const Int64 b = (back >> shift) & 0xFF;
    const Int64 f = (fore >> shift) & 0xFF;
    const Int64 mixed = (b * (10000 - static_cast<Int64>(Shading)) + f * Shading) / 10000;
    result |= static_cast<Cardinal>(mixed & 0xFF) << shift;
  }
  return static_cast<TColor>(result);
}

// ---------------------------------------------------------------------------------------------
// Section and document properties

void TRVRTFSectionProperties::Reset() {
  ColumnCount = 1;
  SectionBreakType = rtf_sbk_Page;
  // 720 twips are half an inch, RTF's default for these distances.
  PageNumberXTw = 720;
  PageNumberYTw = 720;
  PageNumberFormat = rtf_pg_Decimal;
  HeaderYTw = 720;
  FooterYTw = 720;
  FDefMarkerPropsList.Free();
  HasTitlePage = false;
}

void TRVRTFSectionProperties::Assign(const TRVRTFSectionProperties& Source) {
  if (&Source == this) return;
  ColumnCount = Source.ColumnCount;
  SectionBreakType = Source.SectionBreakType;
  PageNumberXTw = Source.PageNumberXTw;
  PageNumberYTw = Source.PageNumberYTw;
  PageNumberFormat = Source.PageNumberFormat;
  FDefMarkerPropsList.Share(Source.FDefMarkerPropsList);
  HasTitlePage = Source.HasTitlePage;
}

TRVRTFMarkerPropsList* TRVRTFSectionProperties::DefMarkerPropsList() { return FDefMarkerPropsList.EditOrCreate(); }

// The defaults come from a newly constructed record, so a field added with an initial value needs
// no line here.
void TRVRTFDocProperties::Reset() { *this = TRVRTFDocProperties(); }

void TRVRTFDocProperties::Assign(const TRVRTFDocProperties& Source) {
  if (&Source != this) *this = Source;
}
