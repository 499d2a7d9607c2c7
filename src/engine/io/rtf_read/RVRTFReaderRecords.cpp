/*
 * Turns the keywords and text of an RTF document's tables and property groups into records.
 * ChangeTableDestination sets the destination in FState->rds; CollectByte, CollectUnicodeChar and
 * ApplyPropChange then use it to decide where text and keywords go, and EndDestination completes
 * what the group described. A table item is added first and filled afterwards, so much of the code
 * works on the last entry of a table. Names are collected as raw bytes in FTmpString and converted
 * when the item ends or a Unicode character follows. A false result from the collecting and
 * applying methods leaves the byte, character or keyword to the caller.
 */
#include "RVRTFReaderRecords.h"

#include <array>
#include <climits>

#include "CodePage.h"
#include "RVUni.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVRTFReaderState, TObject)
RV_IMPLEMENT_CLASS(TRVRTFReaderRecords, TObject)

namespace {

// Red is in the low byte, so pure blue is 0xFF0000.
constexpr TColor RVRTFRGB(Byte r, Byte g, Byte b) { return TColor(r | (g << 8) | (b << 16)); }

// \highlight 1 to 16; every other value gives no colour.
TColor RVRTFFixedHighlight(Integer Value) {
  // Value 6 takes index 5, which is red. The 0 that switches highlighting off is outside the range
  // and gives clNone.
  static constexpr TColor colors[16] = {
      RVRTFRGB(0, 0, 0),       RVRTFRGB(0, 0, 255),     RVRTFRGB(0, 255, 255), RVRTFRGB(0, 255, 0),
      RVRTFRGB(255, 0, 255),   RVRTFRGB(255, 0, 0),     RVRTFRGB(255, 255, 0), RVRTFRGB(255, 255, 255),
      RVRTFRGB(0, 0, 128),     RVRTFRGB(0, 128, 128),   RVRTFRGB(0, 128, 0),   RVRTFRGB(128, 0, 128),
      RVRTFRGB(128, 0, 0),     RVRTFRGB(128, 128, 0),   RVRTFRGB(128, 128, 128), RVRTFRGB(192, 192, 192)};
  return Value >= 1 && Value <= 16 ? colors[Value - 1] : clNone;
}

// An enumeration takes the value's low byte only when it names a member; otherwise the field
// keeps what it had.
template <class E>
void RVRTFSetEnum(E& Field, Integer Value, E Last) {
  // A value of 258 passes as 2, while -1 becomes 255, lies past Last and is ignored. The test
  // relies on enumerations whose members run from 0 to Last without gaps.
  const Byte b = static_cast<Byte>(Value & 0xFF);
  if (b <= static_cast<Byte>(Last)) Field = static_cast<E>(b);
}

void RVRTFSetStyleBit(TFontStyles& Style, TFontStyle Bit, bool On) {
  if (On)
    Style.Include(Bit);
  else
    Style.Exclude(Bit);
}

// The style keywords of a list level and of an old-style marker: the bit each sets and the
// property it marks as defined.
struct TRVRTFStyleKeyword {
  TRVRTFPropAction Action;
  TFontStyle Bit;
  TRVRTFMarkerProp Defined;
};
// Two tables are needed because the same four styles arrive under different actions in the two
// destinations.
constexpr TRVRTFStyleKeyword RVRTFLevelStyleKeywords[] = {{rtf_prop_Bold, fsBold, rtfmp_Bold},
                                                          {rtf_prop_Italic, fsItalic, rtfmp_Italic},
                                                          {rtf_prop_Underline, fsUnderline, rtfmp_Underline},
                                                          {rtf_prop_Strike, fsStrikeOut, rtfmp_StrikeOut}};
constexpr TRVRTFStyleKeyword RVRTFMarkerStyleKeywords[] = {{rtf_prop_PNBold, fsBold, rtfmp_Bold},
                                                           {rtf_prop_PNItalic, fsItalic, rtfmp_Italic},
                                                           {rtf_prop_PNUnderline, fsUnderline, rtfmp_Underline},
                                                           {rtf_prop_PNStrike, fsStrikeOut, rtfmp_StrikeOut}};

// Applies Action when Keywords has it (answers whether it had).
template <size_t N>
bool RVRTFApplyStyleKeyword(const TRVRTFStyleKeyword (&Keywords)[N], TRVRTFPropAction Action, Integer Value,
                            TFontStyles& Style, TRVRTFMarkerProps& Defined) {
  for (const TRVRTFStyleKeyword& k : Keywords)
    if (k.Action == Action) {
      // A value of 0 switches the bit off and still marks the property as defined, so an explicit
      // "not bold" is kept apart from "nothing said".
      RVRTFSetStyleBit(Style, k.Bit, Value != 0);
      Defined.Include(k.Defined);
      return true;
    }
  return false;
}

// Integer results that cannot overflow: values saturate at the ends of the 32-bit range.
Integer RVRTFClamp(Int64 Value) {
  return static_cast<Integer>(std::clamp<Int64>(Value, INT_MIN, INT_MAX));
}

// Points from half points, halves to even.
Integer RVRTFHalf(Integer Value) { return static_cast<Integer>(Round(static_cast<long double>(Value) / 2)); }

// Pixels at 96 per inch in twips, for the engine's own width words (below 1 as given).
Integer RVRTFPixelsToTwips(Integer Value) { return RVRTFClamp(static_cast<Int64>(Value) * 15); }

// The width of a row or a cell: positive twips, or (after the percentage mark) negative
// fiftieths of a percent.
template <class T>
void RVRTFSetBestWidth(T& Owner, Integer Value) {
  // The width and its type may come in either order. Here the type is known already: after a
  // percentage mark, 2500 is stored as -2500, which is 50 percent. The negation is done in 64 bits
  // because the smallest 32-bit value has no positive counterpart.
  Owner.BestWidth = Owner.InvertWidth ? RVRTFClamp(-static_cast<Int64>(Value)) : Value;
}

// The type of that width: 2 a percentage, 3 twips, any other no width.
template <class T>
void RVRTFSetWidthType(T& Owner, Integer Value) {
  // This covers the other order, where the width came before its type and has to be negated
  // afterwards. Type 3 needs no work, as widths are stored in twips anyway.
  if (Value == 2) {
    // A second percentage mark must not turn the percentage back into twips.
    if (!Owner.InvertWidth) Owner.BestWidth = RVRTFClamp(-static_cast<Int64>(Owner.BestWidth));
    // Set only after the test above, and kept so that a width that follows is negated as well.
    Owner.InvertWidth = true;
  } else if (Value != 3) {
    Owner.BestWidth = 0;
  }
}

// Keeps the first character and as many more as its code gives.
template <class S>
void RVRTFCutCounted(S& s) {
  if (s.empty()) return;
  // The first character is a count. It is made unsigned before widening, as a char of 0xFF would
  // otherwise turn into a huge size instead of 255.
  const size_t count = static_cast<size_t>(static_cast<std::make_unsigned_t<typename S::value_type>>(s[0]));
  // With a count of 2, a five-character string is cut to three: the count and two more. A string
  // shorter than its count stays as it is.
  if (s.size() > count + 1) s.resize(count + 1);
}

// The Mac font charsets with their Mac code pages, and the Windows page of the same script that
// reads their text where the platform converts no table of the Mac page (iconv has the Mac Roman,
// Cyrillic and Central European pages, none of the two-byte ones).
struct TRVRTFMacCharset {
  Byte Charset;
  Cardinal MacCodePage, ScriptCodePage;
};
constexpr TRVRTFMacCharset RVRTFMacCharsets[] = {
    {78, 10001, 932},  {79, 10003, 949},  {80, 10008, 936},  {81, 10002, 950},  {83, 10005, 1255}, {84, 10004, 1256},
    {85, 10006, 1253}, {86, 10081, 1254}, {87, 10021, 874},  {88, 10029, 1250}, {89, 10007, 1251}};

Cardinal RVRTFReadableMacPage(const TRVRTFMacCharset& Mac) {
  return IsValidCodePage(Mac.MacCodePage) ? Mac.MacCodePage : Mac.ScriptCodePage;
}

// The page that reads text said to be in CodePage (a font's \cpg): the page itself when the
// platform converts it, a Mac page's script page when only that converts, 0 when nothing does.
Cardinal RVRTFReadableCodePage(Integer CodePage) {
  // 0 stands for "no page of its own": FontCodePage then goes on to the font's charset.
  if (CodePage <= 0) return 0;
  const Cardinal cp = static_cast<Cardinal>(CodePage);
  if (IsValidCodePage(cp)) return cp;
  for (const TRVRTFMacCharset& mac : RVRTFMacCharsets)
    if (mac.MacCodePage == cp) return mac.ScriptCodePage;
  return 0;
}

// The page of a Mac font charset (0 for the other charsets), found once per charset.
Cardinal RVRTFMacCharsetCodePage(Byte Charset) {
  // A static local is initialised once, on the first call, so the platform is asked about each Mac
  // page a single time. Charsets without an entry stay at 0.
  static const std::array<Cardinal, 256> pages = [] {
    std::array<Cardinal, 256> a{};
    for (const TRVRTFMacCharset& mac : RVRTFMacCharsets) a[mac.Charset] = RVRTFReadableMacPage(mac);
    return a;
  }();
  return pages[Charset];
}

// The names of national variants of a font carry the charset's suffix.
struct TRVRTFCharsetSuffix {
  Byte Charset;
  const char16_t* Suffix;
};
// The suffixes have no leading space; FinishFontTable puts one in front before it compares.
constexpr TRVRTFCharsetSuffix RVRTFCharsetSuffixes[] = {
    {161, u"greek"},   {162, u"tur"},    {163, u"(vietnamese)"}, {177, u"(hebrew)"},
    {178, u"(arabic)"}, {186, u"baltic"}, {204, u"cyr"},          {238, u"ce"}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TRVRTFReaderState

TRVRTFReaderState::TRVRTFReaderState() : FCharProps(RVCreateRTFCharProperties()) { Reset(); }

TRVRTFReaderState::~TRVRTFReaderState() = default;

void TRVRTFReaderState::Reset() {
  DefLanguage = 0;
  FCharProps->Reset(0, 0);
  FParaProps.Reset();
  FSectProps.Reset();
  // Only lets go of the row; another state that shares it keeps it.
  FRowProps.Free();
  FInNote = false;
  FCurrentBorderType = rtf_bt_Para;
  rds = rdsNorm;
  ris = risNorm;
  FieldCode.clear();
  FBmkStartName.clear();
  FFieldPictureIncluded = false;
  FFieldInserted = false;
  FInvalidFieldPicture.reset();
  DefFontNumber = 0;
  // Marks the default font as not looked up yet; the first \plain does that, when the font table
  // can be expected to be filled.
  DefFontIndex = -1;
  FHFType = rtf_hf_MainText;
}

// Copies what a group passes on. The default font number and index, the bookmark name and the
// field picture members are left out and stay this state's own.
void TRVRTFReaderState::Assign(const TRVRTFReaderState& Source) {
  if (&Source == this) return;
  DefLanguage = Source.DefLanguage;
  FCharProps->Assign(*Source.FCharProps);
  FParaProps.Assign(Source.FParaProps);
  FSectProps.Assign(Source.FSectProps);
  if (!Source.FRowProps.Exists()) {
    FRowProps.Free();
  } else if (!FRowProps.SameAs(Source.FRowProps)) {
    // The row is shared with the source; what Assign leaves out (the heading mark and each
    // cell's InvertWidth) stays this state's, so the row is copied when those differ.
    const TRVRTFRowProperties* mine = FRowProps.Get();
    const TRVRTFRowProperties* theirs = Source.FRowProps.Get();
    const bool heading = mine && mine->Heading;
    // When this state has no row, or fewer cells than the source, the flag of the cell counts as
    // not set.
    const auto keptInvert = [mine](Integer i) {
      return mine && i < mine->CellProps.Count() && mine->CellProps.Get(i)->InvertWidth;
    };
    bool differs = heading != theirs->Heading;
    for (Integer i = 0; !differs && i < theirs->CellProps.Count(); ++i)
      differs = keptInvert(i) != theirs->CellProps.Get(i)->InvertWidth;
    // The row is cloned only when a kept flag really differs, so that the common copy between
    // states costs no more than sharing a pointer.
    if (differs) {
      auto copy = theirs->Clone();
      copy->Heading = heading;
      for (Integer i = 0; i < copy->CellProps.Count(); ++i) copy->CellProps.Get(i)->InvertWidth = keptInvert(i);
      // This may free the old row that mine points into, so the kept flags have to be written into
      // the copy before it.
      FRowProps.Take(std::move(copy));
    } else {
      FRowProps.Share(Source.FRowProps);
    }
  }
  FInNote = Source.FInNote;
  FCurrentBorderType = Source.FCurrentBorderType;
  rds = Source.rds;
  ris = Source.ris;
  FieldCode = Source.FieldCode;
  FFieldInserted = Source.FFieldInserted;
  FHFType = Source.FHFType;
}

TRVRTFCellProperties* TRVRTFReaderState::LastCell() { return RowProps()->CellProps.GetLast(); }

// ---------------------------------------------------------------------------------------------
// TRVRTFReaderRecords: tables, conversions

TRVRTFReaderRecords::TRVRTFReaderRecords()
    : FState(std::make_unique<TRVRTFReaderState>()),
      FFontTable(std::make_unique<TRVRTFFontList>()),
      FColorTable(std::make_unique<TRVRTFColorList>()),
      FStyleSheet(std::make_unique<TRVRTFStyleSheet>()),
      FListTable(std::make_unique<TRVRTFListTable97>()),
      FListOverrideTable(std::make_unique<TRVRTFListOverrideTable97>()),
      FDocProps(std::make_unique<TRVRTFDocProperties>()) {}

TRVRTFReaderRecords::~TRVRTFReaderRecords() = default;

void TRVRTFReaderRecords::Clear() {
  // A lookup index holds positions in its table, so the font numbers, list ids and override
  // numbers are cleared together with the tables they describe.
  FTmpString.clear();
  FStyleSheet->Clear();
  FFontTable->Clear();
  FFontNumbers.Clear();
  FColorTable->Clear();
  FListTable->Clear();
  FListOverrideTable->Clear();
  FListIds.Clear();
  FOverrideNumbers.Clear();
  FState->Reset();
  FPNMarker.reset();
  // A code page that the last document set must not carry over to the next one.
  CodePage = DefCodePage;
  FFieldCodePage = DefCodePage;
  WidowOrphanControl = false;
  FCurPNSecLvl = 0;
}

// The most specific information wins: the page given for the font, then its charset, then the
// document's page. A page stored in a font has already passed RVRTFReadableCodePage, so it can be
// used as it is.
Cardinal TRVRTFReaderRecords::FontCodePage(const TRVRTFFont* Font) const {
  if (!Font) return CodePage;
  if (Font->CodePage != 0) return Font->CodePage;
  // A font of the default charset writes in the document's code page.
  if (Font->Charset == DEFAULT_CHARSET) return CodePage;
  // Charset 82 lies in this range without an entry in the Mac table. It gives 0 here and is left
  // to the general conversion below.
  if (Font->Charset >= 78 && Font->Charset <= 89)
    if (const Cardinal mac = RVRTFMacCharsetCodePage(Font->Charset)) return mac;
  return RVCharsetToCodePage(Font->Charset);
}

Cardinal TRVRTFReaderRecords::GetCurrentCodePage() const {
  return FontCodePage(FontAt(FState->CharProps().FontIndex));
}

UnicodeString TRVRTFReaderRecords::AnsiToUnicode(const TRVAnsiString& s, Cardinal ACodePage) const {
  return s.empty() ? UnicodeString() : RVAnsiToUnicode(ACodePage, s);
}

void TRVRTFReaderRecords::AppendCollectedTo(UnicodeString& Target) {
  // Names are converted in the document's page, not in that of the current font. Emptying the
  // buffer afterwards keeps the same bytes from being added twice when a destination ends after a
  // Unicode character.
  Target += AnsiToUnicode(FTmpString, CodePage);
  FTmpString.clear();
}

bool TRVRTFReaderRecords::ColorExists(Integer Index) const { return Index >= 0 && Index < FColorTable->Count(); }

// Callers mostly pass the colour they have now as Default, so a keyword with an index outside the
// table changes nothing.
TColor TRVRTFReaderRecords::ColorOr(Integer Index, TColor Default) const {
  return ColorExists(Index) ? FColorTable->Get(Index) : Default;
}

Integer TRVRTFReaderRecords::FontIndexOf(Integer Number) const {
  return IndexedFontIndex(Number, FState->DefFontNumber);
}

Integer TRVRTFReaderRecords::IndexedFontIndex(Integer Number, Integer Default) const {
  // The fallbacks run from Number to Default to the first font. If font 7 is missing and the
  // default font 3 is at position 2, the answer is 2. If both are missing it is 0, even for an
  // empty table.
  const Integer count = FFontTable->Count();
  const auto numberAt = [this](Integer i) { return FFontTable->Get(i)->Number; };
  // A font renumbered in place: the table's own search answers, and the index starts again.
  bool stale = false;
  const auto search = [&stale] {
    stale = true;
    return Integer(-1);
  };
  Integer index = FFontNumbers.Find(Number, count, numberAt, search);
  // The default is tried only when it could give another answer, and not once the index has turned
  // out to be stale.
  if (index < 0 && !stale && Number != Default) index = FFontNumbers.Find(Default, count, numberAt, search);
  if (stale) return FFontTable->GetFontIndex(Number, Default);
  return index < 0 ? 0 : index;
}

// Keywords and text of a level arrive after the level was added, so they belong to the last level
// of the last list. Null means that there is no list or no level yet, and callers must test for
// it.
TRVRTFListLevel97* TRVRTFReaderRecords::CurrentListLevel() {
  TRVRTFList97* list = FListTable->GetLast();
  return list ? list->GetLast() : nullptr;
}

TRVRTFListLevel97* TRVRTFReaderRecords::CurrentOverrideListLevel() {
  TRVRTFListOverride97* item = FListOverrideTable->GetLast();
  // An override may exist without any level, so each step of the chain is tested before the next
  // one.
  TRVRTFListOverrideLevel97* level = item ? item->GetLastLevel() : nullptr;
  return level ? level->ListLevel() : nullptr;
}

TRVRTFListLevel97* TRVRTFReaderRecords::CollectingListLevel() {
  const TRTFrds rds = FState->rds;
  // The destination tells the two kinds of level apart; one that is not an override's text or
  // numbers is taken to belong to the list table.
  return rds == rdsLOListLevelText || rds == rdsLOListLevelNumbers ? CurrentOverrideListLevel() : CurrentListLevel();
}

TRVRTFMarkerProperties* TRVRTFReaderRecords::CurrentPNMarker() {
  // Inside a \pn group this is the marker being built, which is null after TakeOldStyleMarker has
  // used it up.
  if (FState->rds == rdsPN) return FPNMarker.get();
  TRVRTFSectionProperties& sect = FState->SectProps();
  // The test with DefMarkerPropsListIfAny avoids creating the list just for asking.
  // DefMarkerPropsList then gives the section's own copy, so that changing the marker does not
  // reach other states that share the list.
  return sect.DefMarkerPropsListIfAny() ? sect.DefMarkerPropsList()->Level(FCurPNSecLvl) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Destinations and their text

bool TRVRTFReaderRecords::ChangeTableDestination(TRVRTFDestAction Dest, bool StyleSheetWanted) {
  // A reference to the field of the current state, so each assignment below switches the
  // destination of the current group at once.
  TRTFrds& rds = FState->rds;
  // A destination that means something only inside Parent: Enter runs and the reader goes into
  // Child there; elsewhere the group is skipped.
  const auto within = [&rds](TRTFrds Parent, TRTFrds Child, auto Enter) {
    if (rds == Parent) {
      Enter();
      rds = Child;
    } else {
      rds = rdsSkip;
    }
    return true;
  };
  switch (Dest) {
    case rtf_dst_FontTbl:
      // A further font table replaces the first one instead of adding to it.
      FFontTable->Clear();
      FFontNumbers.Clear();
      rds = rdsFontTable;
      return true;
    case rtf_dst_StyleSheet:
      FStyleSheet->Clear();
      // The old styles are dropped even when the new sheet is not wanted and its group is skipped.
      rds = StyleSheetWanted ? rdsStyleSheet : rdsSkip;
      return true;
    case rtf_dst_ColorTbl:
      FColorTable->Clear();
      // The colour keywords change the last entry, so one has to be there before the first of
      // them. Each semicolon then opens another, and EndOfRead removes the one left over.
      FColorTable->Add();
      rds = rdsColorTable;
      return true;
    case rtf_dst_Info:
      rds = rdsInfo;
      return true;
    case rtf_dst_Author:
    case rtf_dst_Title:
    case rtf_dst_DocComm:
      // Bytes left from an earlier destination must not get into the new text, so the buffer is
      // emptied on entering.
      return within(rdsInfo, Dest == rtf_dst_Author ? rdsAuthor : Dest == rtf_dst_Title ? rdsTitle : rdsDocComm,
                    [this] { FTmpString.clear(); });
    case rtf_dst_PN:
      // Each group starts from a new marker; one that was not taken by a paragraph is discarded.
      FPNMarker = std::make_unique<TRVRTFMarkerProperties>();
      rds = rdsPN;
      return true;
    case rtf_dst_PNTextAfter:
    case rtf_dst_PNTextBefore:
      return within(rdsPN, Dest == rtf_dst_PNTextAfter ? rdsPNTextAfter : rdsPNTextBefore, [] {});
    case rtf_dst_ListTable:
      FListTable->Clear();
      FListIds.Clear();
      rds = rdsListTable;
      return true;
    case rtf_dst_List:
      return within(rdsListTable, rdsList, [this] { FListTable->AddNew(); });
    case rtf_dst_ListName:
      // Outside a list the destination is left as it is, and the keyword still counts as handled.
      if (rds == rdsList) rds = rdsListName;
      return true;
    case rtf_dst_ListLevel:
      // The keyword has two possible parents. In a list it adds a level. In an override level
      // nothing is added, because that level holds the list level it describes itself.
      if (rds == rdsList) {
        if (TRVRTFList97* list = FListTable->GetLast()) list->AddNew();
        rds = rdsListLevel;
      } else if (rds == rdsLOLevel) {
        rds = rdsLOListLevel;
      } else {
        rds = rdsSkip;
      }
      return true;
    case rtf_dst_LevelText:
    case rtf_dst_LevelNumbers: {
      const bool text = Dest == rtf_dst_LevelText;
      TRVRTFListLevel97* level = nullptr;
      if (rds == rdsListLevel) {
        level = CurrentListLevel();
        rds = text ? rdsListLevelText : rdsListLevelNumbers;
      } else if (rds == rdsLOListLevel) {
        level = CurrentOverrideListLevel();
        rds = text ? rdsLOListLevelText : rdsLOListLevelNumbers;
      } else {
        rds = rdsSkip;
      }
      // Marked on entering, so that a text or number group that turns out empty still counts as
      // given.
      if (level) level->FDefinedProperties97.Include(text ? rtfmp_Text : rtfmp_Numbers);
      return true;
    }
    case rtf_dst_LOTable:
      FListOverrideTable->Clear();
      FOverrideNumbers.Clear();
      rds = rdsLOTable;
      return true;
    case rtf_dst_LO:
      return within(rdsLOTable, rdsLO, [this] { FListOverrideTable->AddNew(); });
    case rtf_dst_LOLevel:
      // The override level is added here, before its properties and its nested list level arrive
      // and look for it as the last one.
      return within(rdsLO, rdsLOLevel, [this] {
        if (TRVRTFListOverride97* item = FListOverrideTable->GetLast()) item->AddNew();
      });
    default:
      // Not a destination of the tables; the caller has to deal with it.
      return false;
  }
}

void TRVRTFReaderRecords::StartGroup() {
  // Each group directly inside the style sheet is one style. The change of destination below keeps
  // groups nested in the entry from starting further entries.
  if (FState->rds != rdsStyleSheet) return;
  TRVRTFStyleSheetEntry* entry = FStyleSheet->AddNew();
  // An entry without a style keyword stays paragraph style 0; StyleSheetEntryProp overwrites both
  // values when such a keyword comes.
  entry->Number = 0;
  entry->StyleType = rtf_sst_Par;
  FState->rds = rdsStyleSheetEntry;
  FTmpString.clear();
}

// False means that the byte belongs to the document text, a picture, an object or a field
// instruction and the caller must handle it. True means that it is dealt with, which includes
// being dropped.
bool TRVRTFReaderRecords::CollectByte(Byte b) {
  // The marker and level texts are converted at once in the page of the current font, not
  // collected like the names.
  const auto converted = [this, b]() { return AnsiToUnicode(TRVAnsiString(1, static_cast<char>(b)), GetCurrentCodePage()); };
  switch (FState->rds) {
    case rdsNorm:
    case rdsPict:
    case rdsObjData:
    case rdsFldInst:
      return false;
    case rdsFontTable:
      // The semicolon ends the name and is not part of it. Before the first \f there is no font to
      // name, so nothing is collected.
      if (b != ';' && FFontTable->Count() > 0) FTmpString += static_cast<char>(b);
      break;
    case rdsColorTable:
      // A semicolon completes the current colour and opens the entry that the next colour keywords
      // will fill.
      if (b == ';') FColorTable->Add();
      break;
    case rdsStyleSheetEntry:
      if (b != ';') FTmpString += static_cast<char>(b);
      break;
    case rdsBmkStart:
    case rdsAuthor:
    case rdsTitle:
    case rdsDocComm:
      // The bytes stay raw until the text is complete, so that a character of two bytes is
      // converted in one piece.
      FTmpString += static_cast<char>(b);
      break;
    case rdsPNTextAfter:
      if (FPNMarker) FPNMarker->TextAfter += converted();
      break;
    case rdsPNTextBefore:
      if (FPNMarker) FPNMarker->TextBefore += converted();
      break;
    case rdsListName:
      if (TRVRTFList97* list = FListTable->GetLast()) list->Name += static_cast<char>(b);
      break;
    case rdsListLevelText:
    case rdsLOListLevelText:
      if (TRVRTFListLevel97* level = CollectingListLevel()) level->Text += converted();
      break;
    case rdsListLevelNumbers:
    case rdsLOListLevelNumbers:
      // Kept as bytes, since they are values and not text; the first is the count that
      // RVRTFCutCounted reads when the destination ends.
      if (TRVRTFListLevel97* level = CollectingListLevel()) level->Numbers += static_cast<char>(b);
      break;
    default:
      break;
  }
  return true;
}

bool TRVRTFReaderRecords::CollectUnicodeChar(Char c) {
  // The bytes collected before the character go first.
  const auto append = [this, c](UnicodeString& Target) {
    // Without this, bytes collected earlier would be added at the end of the destination, behind
    // the character: "ab" followed by a Unicode c would come out as "cab".
    AppendCollectedTo(Target);
    Target += c;
  };
  switch (FState->rds) {
    case rdsNorm:
    case rdsFldInst:
      // Unlike in CollectByte, a character inside picture or object data is not handed back; it is
      // dropped by the default branch.
      return false;
    case rdsFontTable:
      if (c != u';')
        if (TRVRTFFont* font = FFontTable->GetLast()) append(font->Name);
      break;
    case rdsStyleSheetEntry:
      if (TRVRTFStyleSheetEntry* entry = FStyleSheet->GetLast()) append(entry->Name);
      break;
    case rdsBmkStart: append(FState->FBmkStartName); break;
    case rdsAuthor: append(FDocProps->Author); break;
    case rdsTitle: append(FDocProps->Title); break;
    case rdsDocComm: append(FDocProps->Comments); break;
    case rdsPNTextAfter:
      // The bytes of marker texts were converted on arrival, so there is nothing waiting that
      // would have to go first.
      if (FPNMarker) FPNMarker->TextAfter += c;
      break;
    case rdsPNTextBefore:
      if (FPNMarker) FPNMarker->TextBefore += c;
      break;
    case rdsListLevelText:
    case rdsLOListLevelText:
      if (TRVRTFListLevel97* level = CollectingListLevel()) level->Text += c;
      break;
    default:
      break;
  }
  return true;
}

void TRVRTFReaderRecords::CompleteLastFontName() {
  // Runs when the next font begins and when the table ends, as only then is the name known to be
  // complete.
  if (TRVRTFFont* font = FFontTable->GetLast()) AppendCollectedTo(font->Name);
  // Needed when the table has no font: AppendCollectedTo has not run then, and the bytes would end
  // up in the next text collected.
  FTmpString.clear();
}

void TRVRTFReaderRecords::FinishFontTable() {
  // The last font has no successor to complete its name, so this comes before the names are
  // examined.
  CompleteLastFontName();
  for (Integer i = 0; i < FFontTable->Count(); ++i) {
    TRVRTFFont* font = FFontTable->Get(i);
    for (const TRVRTFCharsetSuffix& entry : RVRTFCharsetSuffixes) {
      if (entry.Charset != font->Charset) continue;
      // For charset 204 the tail is " cyr" with its space, so "Arial Cyr" becomes "Arial". The
      // comparison ignores case.
      const UnicodeString tail = UnicodeString(u" ") + entry.Suffix;
      // Only a name that keeps something besides the suffix loses it.
      const UnicodeString& name = font->Name;
      if (name.size() > tail.size() && AnsiSameText(name.substr(name.size() - tail.size()), tail))
        font->Name.resize(name.size() - tail.size());
      // A charset has a single suffix in the table, so the search ends with the first match.
      break;
    }
  }
}

void TRVRTFReaderRecords::EndDestination(TRTFrds Ending, TRTFrds Into) {
  switch (Ending) {
    case rdsFontTable:
      FinishFontTable();
      break;
    case rdsStyleSheetEntry:
      // Groups nested in an entry end with the same destination but return into the entry. Only
      // the group that returns to the style sheet itself completes the style.
      if (Into != rdsStyleSheet) break;
      if (TRVRTFStyleSheetEntry* entry = FStyleSheet->GetLast()) {
        // The formatting keywords of the entry went into FState, so this has to run while FState
        // still holds what the entry's group has set.
        entry->Assign(*FState);
        AppendCollectedTo(entry->Name);
      }
      FTmpString.clear();
      break;
    case rdsStyleSheet:
      // An entry keeps the numbers of its base, linked and next styles, and these may name styles
      // further down, so the links wait until the whole sheet is read.
      FStyleSheet->CalculateLinks();
      break;
    case rdsAuthor:
      AppendCollectedTo(FDocProps->Author);
      break;
    case rdsTitle:
      AppendCollectedTo(FDocProps->Title);
      break;
    case rdsDocComm:
      AppendCollectedTo(FDocProps->Comments);
      break;
    case rdsListLevelText:
      // The closing semicolon of the text was collected with it. A count of 2 followed by a level
      // number, a dot and a semicolon keeps the count, the number and the dot.
      if (TRVRTFListLevel97* level = CurrentListLevel()) RVRTFCutCounted(level->Text);
      break;
    case rdsListLevelNumbers:
      if (TRVRTFListLevel97* level = CurrentListLevel()) RVRTFCutCounted(level->Numbers);
      break;
    case rdsLOListLevelText:
      if (TRVRTFListLevel97* level = CurrentOverrideListLevel()) RVRTFCutCounted(level->Text);
      break;
    case rdsLOListLevelNumbers:
      if (TRVRTFListLevel97* level = CurrentOverrideListLevel()) RVRTFCutCounted(level->Numbers);
      break;
    default:
      break;
  }
}

void TRVRTFReaderRecords::TakeOldStyleMarker() {
  if (!FPNMarker) return;
  // The source is a full \pn marker, so its level and its texts before and after go along with the
  // common fields.
  FState->ParaProps().MarkerProps()->Assign(*FPNMarker);
  // A marker is used once; a second call finds none and leaves the paragraph alone.
  FPNMarker.reset();
}

void TRVRTFReaderRecords::FinishRow() { FState->RowProps()->FinishCellList(); }

void TRVRTFReaderRecords::EndOfRead() {
  // Removes the entry that the last semicolon opened. It must run only once for a read, as a
  // second call would take away a real colour.
  if (FColorTable->Count() > 0) FColorTable->Delete(FColorTable->Count() - 1);
}

void TRVRTFReaderRecords::CreateListsFromOverrides() {
  for (Integer i = 0; i < FListOverrideTable->Count(); ++i) {
    TRVRTFListOverride97* item = FListOverrideTable->Get(i);
    // An override that changes no formatting goes on using the original list, and one that points
    // to no list has nothing to copy.
    if (!item->HasFormatOverride() || item->ListIndex < 0 || item->ListIndex >= FListTable->Count()) continue;
    const TRVRTFList97* source = FListTable->Get(item->ListIndex);
    // The changed levels go into a new list, because other overrides may refer to the same source
    // and must still see it unchanged.
    TRVRTFList97* list = FListTable->AddNew();
    for (Integer j = 0; j < source->Count(); ++j) list->AddNew()->Assign(*source->Level(j));
    // The override may have fewer or more levels than the list; only those present in both are
    // merged.
    for (Integer j = 0; j < item->Count() && j < list->Count(); ++j) {
      TRVRTFListOverrideLevel97* level = item->Get(j);
      // Only what the override defines replaces the copied values. The index given to Level starts
      // at 0 here, while TRVRTFMarkerPropsList::Level counts from 1.
      if (level->OverrideFormat) list->Level(j)->AssignDefinedProperties(*level->ListLevel());
    }
    // From here on the override uses its own list. In a table that had three lists, the new one
    // has index 3.
    item->ListIndex = FListTable->Count() - 1;
  }
}

Integer TRVRTFReaderRecords::ListIndexOfId(Integer Id) {
  // The first function gives the id at a position, for building and checking the index; the second
  // is the table's own search, for when the index cannot answer.
  return FListIds.Find(
      Id, FListTable->Count(), [this](Integer i) { return FListTable->Get(i)->Id; },
      [this, Id] { return FListTable->FindListById(Id); });
}

Integer TRVRTFReaderRecords::OverrideIndexOfNumber(Integer Number) {
  return FOverrideNumbers.Find(
      Number, FListOverrideTable->Count(), [this](Integer i) { return FListOverrideTable->Get(i)->Number; },
      [this, Number] { return FListOverrideTable->FindOverrideByNumber(Number); });
}

// ---------------------------------------------------------------------------------------------
// Property keywords

bool TRVRTFReaderRecords::ApplyPropChange(TRVRTFPropAction Action, Integer Value) {
  // The destination comes first because the same keyword means different things: a font size may
  // belong to a run, a list level or a style. The table destinations take every keyword and drop
  // those they do not know.
  switch (FState->rds) {
    case rdsSkip:
    case rdsUpr:
      return true;
    case rdsColorTable:
      ColorTableProp(Action, Value);
      return true;
    case rdsList:
      ListProp(Action, Value);
      return true;
    case rdsListLevel:
      ListLevelProp(CurrentListLevel(), Action, Value);
      return true;
    case rdsLO:
      ListOverrideProp(Action, Value);
      return true;
    case rdsLOLevel:
      ListOverrideLevelProp(Action, Value);
      return true;
    case rdsLOListLevel:
      ListLevelProp(CurrentOverrideListLevel(), Action, Value);
      return true;
    case rdsPN:
    case rdsPNSecLvl:
      OldStyleMarkerProp(CurrentPNMarker(), Action, Value);
      return true;
    case rdsPict:
    case rdsObject:
      // Pictures and objects have keywords of their own, which the caller handles.
      return false;
    case rdsStyleSheetEntry:
      // Keywords about the style itself end here. Formatting keywords go on to GeneralProp and
      // change FState, from which EndDestination copies them into the entry.
      if (StyleSheetEntryProp(Action, Value)) return true;
      break;
    default:
      break;
  }
  return GeneralProp(Action, Value);
}

void TRVRTFReaderRecords::ColorTableProp(TRVRTFPropAction Action, Integer Value) {
  Integer shift;
  switch (Action) {
    case rtf_prop_Red: shift = 0; break;
    case rtf_prop_Green: shift = 8; break;
    case rtf_prop_Blue: shift = 16; break;
    default: return;
  }
  const Integer last = FColorTable->Count() - 1;
  if (last < 0) return;
  TColor color = FColorTable->Get(last);
  // The automatic colour is not an RGB value, so bits must not be added to it. The first
  // component, even \red0, turns the entry into a real colour starting from black.
  if (color == clWindowText) color = 0;
  // Each component fills its own byte, so their order does not matter: red 255 and green 128 give
  // 0x0080FF.
  color |= static_cast<TColor>((Value & 0xFF) << shift);
  FColorTable->Put(last, color);
}

void TRVRTFReaderRecords::ListProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFList97* list = FListTable->GetLast();
  if (!list) return;
  if (Action == rtf_prop_ListId) {
    // The list was added before its id arrived and may have been indexed under the old one, so the
    // index is told both values.
    const Integer old = list->Id;
    list->Id = Value;
    FListIds.LastKeyChanged(FListTable->Count() - 1, old, Value);
  } else if (Action == rtf_prop_ListSimple) {
    list->Simple = Value != 0;
  }
}

void TRVRTFReaderRecords::ListLevelProp(TRVRTFListLevel97* Level, TRVRTFPropAction Action, Integer Value) {
  if (!Level) return;
  TRVRTFMarkerProps& defined = Level->FDefinedProperties;
  TRVRTFMarkerProps97& defined97 = Level->FDefinedProperties97;
  // The style bits are tried first; the switch below sees only the other actions.
  if (RVRTFApplyStyleKeyword(RVRTFLevelStyleKeywords, Action, Value, Level->FontStyle, defined)) return;
  switch (Action) {
    case rtf_prop_FontSize:
      // Rounds halves to even: 25 half points give 12 points and 27 give 14.
      Level->FontSize = RVRTFHalf(Value);
      Level->FFontSizeDefined = true;
      defined.Include(rtfmp_Size);
      break;
    case rtf_prop_Color:
      // An index outside the colour table leaves the colour undefined, not only unchanged.
      if (ColorExists(Value)) {
        Level->Color = FColorTable->Get(Value);
        defined.Include(rtfmp_Color);
      }
      break;
    case rtf_prop_Font:
      Level->FontIndex = FontIndexOf(Value);
      defined.Include(rtfmp_FontIndex);
      break;
    case rtf_prop_AssocFont:
      // The associated font only fills a gap: it is used while no font is set, and it is not
      // marked as defined. A later \f replaces it.
      if (Level->FontIndex < 0) Level->FontIndex = FontIndexOf(Value);
      break;
    case rtf_prop_LeftIndent:
      Level->LeftIndentTw = Value;
      defined97.Include(rtfmp_LeftIndent);
      break;
    case rtf_prop_FirstIndent:
      Level->FirstIndentTw = Value;
      defined97.Include(rtfmp_FirstIndent);
      break;
    case rtf_prop_TabPos:
      Level->TabPosTw = Value;
      defined97.Include(rtfmp_TabPos);
      break;
    case rtf_prop_LevelStartAt:
      Level->Start = Value;
      defined.Include(rtfmp_Start);
      break;
    case rtf_prop_LevelNfc:
      switch (Value) {
        case 1: Level->ListType = rtf_pn_UpperRoman; break;
        case 2: Level->ListType = rtf_pn_LowerRoman; break;
        case 3: Level->ListType = rtf_pn_UpperLetter; break;
        case 4: Level->ListType = rtf_pn_LowerLetter; break;
        case 23: Level->ListType = rtf_pn_Bullet; break;
        // Number formats without a marker type of their own are shown as decimal numbers.
        default: Level->ListType = rtf_pn_Decimal; break;
      }
      defined.Include(rtfmp_ListType);
      break;
    case rtf_prop_LevelJc:
      // Any other value leaves the alignment as it was, but the property still counts as defined.
      if (Value == 0)
        Level->Alignment = rtf_al_Left;
      else if (Value == 1)
        Level->Alignment = rtf_al_Center;
      else if (Value == 2)
        Level->Alignment = rtf_al_Right;
      defined.Include(rtfmp_Alignment);
      break;
    case rtf_prop_LevelOld:
      Level->OldStyle = Value != 0;
      defined97.Include(rtfmp_OldStyle);
      break;
    case rtf_prop_LevelLegal:
      Level->Legal = Value != 0;
      defined97.Include(rtfmp_Legal);
      break;
    case rtf_prop_LevelNoRestart:
      Level->NoRestart = Value != 0;
      defined97.Include(rtfmp_NoRestart);
      break;
    case rtf_prop_LevelIndent:
      Level->IndentTw = Value;
      defined.Include(rtfmp_Indent);
      break;
    case rtf_prop_LevelSpace:
      Level->SpaceTw = Value;
      defined.Include(rtfmp_Space);
      break;
    case rtf_prop_LevelFollow:
      RVRTFSetEnum(Level->Follow, Value, rtf_lf_None);
      defined97.Include(rtfmp_Follow);
      break;
    default:
      break;
  }
}

void TRVRTFReaderRecords::ListOverrideProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFListOverride97* item = FListOverrideTable->GetLast();
  if (!item) return;
  if (Action == rtf_prop_ListId) {
    // The id is turned into a position in the list table right away, so the lists have to be read
    // before the overrides that name them.
    item->ListIndex = ListIndexOfId(Value);
  } else if (Action == rtf_prop_LOCount) {
    item->OverrideCount = Value;
  } else if (Action == rtf_prop_ListOverride) {
    // As with list ids, the entry exists before its number is known, and the index has to follow
    // the change.
    const Integer old = item->Number;
    item->Number = Value;
    FOverrideNumbers.LastKeyChanged(FListOverrideTable->Count() - 1, old, Value);
  }
}

void TRVRTFReaderRecords::ListOverrideLevelProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFListOverride97* item = FListOverrideTable->GetLast();
  TRVRTFListOverrideLevel97* level = item ? item->GetLastLevel() : nullptr;
  if (!level) return;
  // A start number directly in the override level is the override's own. The same keyword inside
  // its nested list level goes to ListLevelProp instead.
  if (Action == rtf_prop_LevelStartAt)
    level->Start = Value;
  else if (Action == rtf_prop_LOStartAt)
    level->UseStart = Value != 0;
  else if (Action == rtf_prop_LOFormat)
    level->OverrideFormat = Value != 0;
}

void TRVRTFReaderRecords::OldStyleMarkerProp(TRVRTFMarkerProperties* Marker, TRVRTFPropAction Action,
                                             Integer Value) {
  if (!Marker) return;
  TRVRTFMarkerProps& defined = Marker->FDefinedProperties;
  if (RVRTFApplyStyleKeyword(RVRTFMarkerStyleKeywords, Action, Value, Marker->FontStyle, defined)) return;
  switch (Action) {
    case rtf_prop_PNLevel: {
      // Level would return nullptr outside this range, and the result is dereferenced below.
      if (Value < 1 || Value > TRVRTFMarkerPropsList::LevelCount) break;
      TRVRTFSectionProperties& sect = FState->SectProps();
      // The section's default for that level replaces the whole marker, including what earlier
      // keywords of the group have set. The level number is written afterwards, since Assign
      // copies that field too.
      if (sect.DefMarkerPropsListIfAny()) Marker->Assign(*sect.DefMarkerPropsList()->Level(Value));
      Marker->Level = Value;
      break;
    }
    case rtf_prop_PNHanging:
      Marker->Hanging = true;
      break;
    case rtf_prop_PNType:
      RVRTFSetEnum(Marker->ListType, Value, rtf_pn_Bullet);
      break;
    case rtf_prop_PNColor:
      // An index outside the table keeps the colour the marker has, and the property is still
      // marked as defined.
      if (ColorExists(Value)) Marker->Color = FColorTable->Get(Value);
      defined.Include(rtfmp_Color);
      break;
    case rtf_prop_PNFont:
      Marker->FontIndex = FontIndexOf(Value);
      defined.Include(rtfmp_FontIndex);
      break;
    case rtf_prop_PNFontSize:
      Marker->FontSize = RVRTFHalf(Value);
      defined.Include(rtfmp_Size);
      break;
    case rtf_prop_PNIndent:
      Marker->IndentTw = Value;
      break;
    case rtf_prop_PNSpace:
      Marker->SpaceTw = Value;
      break;
    case rtf_prop_PNAlign:
      RVRTFSetEnum(Marker->Alignment, Value, rtf_al_Distribute);
      break;
    case rtf_prop_PNStart:
      Marker->Start = Value;
      defined.Include(rtfmp_Start);
      break;
    default:
      break;
  }
}

bool TRVRTFReaderRecords::StyleSheetEntryProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFStyleSheetEntry* entry = FStyleSheet->GetLast();
  // Shared by the four style keywords. Bytes collected before the number are thrown away, so the
  // name starts after it.
  const auto numbered = [&](TRVRTFStyleSheetType type) {
    if (entry) {
      entry->Number = Value;
      entry->StyleType = type;
    }
    FTmpString.clear();
  };
  switch (Action) {
    case rtf_prop_ParaStyle: numbered(rtf_sst_Par); return true;
    case rtf_prop_CharStyle: numbered(rtf_sst_Char); return true;
    case rtf_prop_SectStyle: numbered(rtf_sst_Sect); return true;
    case rtf_prop_TableStyle: numbered(rtf_sst_Table); return true;
    case rtf_prop_FontSize:
      if (entry) entry->SizeGiven = true;
      return false;  // the size itself goes to the entry's character properties
    case rtf_prop_BasedOn: if (entry) entry->FBasedOnNumber = Value; return true;
    case rtf_prop_StyleLink: if (entry) entry->FLinkNumber = Value; return true;
    case rtf_prop_NextStyle: if (entry) entry->FNextNumber = Value; return true;
    case rtf_prop_Additive: if (entry) entry->Additive = true; return true;
    case rtf_prop_StyleHidden: if (entry) entry->Hidden = true; return true;
    case rtf_prop_QuickAccess: if (entry) entry->QuickAccess = true; return true;
    // Not about the style itself: ApplyPropChange passes the keyword on as ordinary formatting.
    default: return false;
  }
}

void TRVRTFReaderRecords::FontTableProp(TRVRTFPropAction Action, Integer Value) {
  if (Action == rtf_prop_Font) {
    // The collected name belongs to the previous font, so it must be stored before Add makes
    // another font the last one.
    CompleteLastFontName();
    FFontTable->Add(Value);
    return;
  }
  TRVRTFFont* font = FFontTable->GetLast();
  if (!font) return;
  if (Action == rtf_prop_FontFamily)
    RVRTFSetEnum(font->Family, Value, rtf_ff_BiDi);
  else if (Action == rtf_prop_Charset)
    font->Charset = Value >= 0 && Value < 256 ? static_cast<Byte>(Value) : 77;
  else if (Action == rtf_prop_FontCodePage)
    // A page that nothing converts is no better than none: the charset decides then.
    font->CodePage = RVRTFReadableCodePage(Value);
}

bool TRVRTFReaderRecords::GeneralProp(TRVRTFPropAction Action, Integer Value) {
  switch (Action) {
    // these act on the reader itself
    case rtf_prop_Unicode:
    case rtf_prop_Page:
    case rtf_prop_SplitPageParagraph:
    case rtf_prop_EndNote:
    case rtf_prop_NoteCharacter:
    case rtf_prop_Row:
    case rtf_prop_Cell:
    case rtf_prop_Hidden:
      return false;
    default:
      break;
  }
  // The handlers are asked in turn only the first time an action comes: a long table repeats its
  // few keywords hundreds of thousands of times.
  Byte& handler = FPropHandler[Action];
  // 0 means that the action has not come before. Remembering the handler works only because each
  // handler accepts or refuses by the action alone; one that decided by the value or the state
  // would break it.
  switch (handler) {
    case 1: CharProp(Action, Value); return true;
    case 2: ParaProp(Action, Value); return true;
    case 3: BorderProp(Action, Value); return true;
    case 4: SectionProp(Action, Value); return true;
    case 5: RowProp(Action, Value); return true;
    case 6: CellProp(Action, Value); return true;
    default: break;
  }
  if (CharProp(Action, Value)) {
    handler = 1;
  } else if (ParaProp(Action, Value)) {
    handler = 2;
  } else if (BorderProp(Action, Value)) {
    handler = 3;
  } else if (SectionProp(Action, Value)) {
    handler = 4;
  } else if (RowProp(Action, Value)) {
    handler = 5;
  } else {
    // The last handler is not asked for its answer. An action that nobody knows is remembered as 6
    // too, and CellProp refuses it each time without touching anything.
    CellProp(Action, Value);
    handler = 6;
  }
  return true;
}

// The result says whether the action is a character keyword, not whether its value changed
// something. ParaProp, BorderProp, SectionProp, RowProp and CellProp follow the same rule, which
// GeneralProp depends on.
bool TRVRTFReaderRecords::CharProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFCharProperties& cp = FState->CharProps();
  switch (Action) {
    case rtf_prop_Protect:
      cp.IsProtected = Value != 0;
      break;
    case rtf_prop_Bold:
      RVRTFSetStyleBit(cp.Style, fsBold, Value != 0);
      break;
    case rtf_prop_Italic:
      RVRTFSetStyleBit(cp.Style, fsItalic, Value != 0);
      break;
    case rtf_prop_Strike:
      RVRTFSetStyleBit(cp.Style, fsStrikeOut, Value != 0);
      break;
    case rtf_prop_Underline:
      RVRTFSetStyleBit(cp.Style, fsUnderline, Value != 0);
      // Plain underlining also ends a special type set before, such as a dotted one.
      cp.UnderlineType = rtf_rvut_Normal;
      break;
    case rtf_prop_UnderlineType:
      RVRTFSetStyleBit(cp.Style, fsUnderline, Value != 0);
      // A value of 0 only switches the underline off and leaves the type alone.
      if (Value > 0) RVRTFSetEnum(cp.UnderlineType, Value, rtf_rvut_ThickDashDotDotted);
      break;
    case rtf_prop_UnderlineColor:
      cp.UnderlineColor = ColorOr(Value, cp.UnderlineColor);
      break;
    case rtf_prop_CharBiDi:
      RVRTFSetEnum(cp.BiDiMode, Value, rtf_bidi_RTL);
      break;
    case rtf_prop_CharScaleX:
      cp.CharScaleX = Value;
      break;
    case rtf_prop_CharSpacing:
      cp.CharSpacingTw = Value;
      break;
    case rtf_prop_SScript:
      RVRTFSetEnum(cp.SScriptType, Value, rtf_ss_Superscript);
      break;
    case rtf_prop_Up:
      cp.VShiftPt = Value;
      break;
    case rtf_prop_Down:
      // Down is stored as a negative shift: \dn6 gives -6. The 64-bit step keeps the smallest
      // integer from overflowing.
      cp.VShiftPt = RVRTFClamp(-static_cast<Int64>(Value));
      break;
    case rtf_prop_Caps:
      if (Value != 0)
        cp.StyleEx.Include(rtf_fs_AllCaps);
      else
        cp.StyleEx.Exclude(rtf_fs_AllCaps);
      break;
    case rtf_prop_FontSize:
      cp.SizeDouble = Value;
      break;
    case rtf_prop_Color:
      cp.Color = ColorOr(Value, cp.Color);
      break;
    case rtf_prop_CharBackColor:
      // Highlighting takes precedence. Once a highlight value was given, 0 included, the
      // background keyword has no effect until a reset puts FHighlight back to -1.
      if (cp.FHighlight < 0) cp.BackColor = ColorOr(Value, cp.BackColor);
      // The automatic colour is a text colour; as a background it means that there is none.
      if (cp.BackColor == clWindowText) cp.BackColor = clNone;
      break;
    case rtf_prop_Highlight:
      // Recorded whatever the conversion mode is, also when no colour is derived from it.
      cp.FHighlight = Value;
      if (ConvertHighlight == rtf_hl_FixedColors) {
        cp.BackColor = RVRTFFixedHighlight(Value);
      } else if (ConvertHighlight == rtf_hl_ColorTable) {
        cp.BackColor = ColorOr(Value, cp.BackColor);
        if (cp.BackColor == clWindowText) cp.BackColor = clNone;
      }
      break;
    case rtf_prop_Language:
      cp.Language = static_cast<Cardinal>(Value);
      break;
    case rtf_prop_Plain: {
      // The default font is looked up once per read, at the first \plain.
      if (FState->DefFontIndex < 0)
        FState->DefFontIndex = IndexedFontIndex(FState->DefFontNumber, FState->DefFontNumber);
      // The count tells how many bytes to skip after a Unicode character. It is about reading the
      // text, not about its look, so it outlives \plain.
      const Integer skipAnsiCount = cp.FSkipAnsiCount;
      cp.Reset(FState->DefLanguage, FState->DefFontIndex);
      cp.FSkipAnsiCount = skipAnsiCount;
      break;
    }
    case rtf_prop_Font:
      // In the font table \f begins a font, while in text it selects one. In destinations not
      // listed here it is ignored.
      switch (FState->rds) {
        case rdsNorm:
        case rdsStyleSheetEntry:
        case rdsBmkStart:
        case rdsFldInst:
        case rdsListLevelText:
        case rdsLOListLevelText:
          cp.FontIndex = FontIndexOf(Value);
          // The field's own code page is remembered for its instruction text, but only when there
          // is a font table to take it from.
          if (FState->rds == rdsFldInst && FFontTable->Count() > 0)
            FFieldCodePage = FontCodePage(FontAt(cp.FontIndex));
          break;
        case rdsFontTable:
          FontTableProp(Action, Value);
          break;
        default:
          break;
      }
      break;
    case rtf_prop_FontFamily:
    case rtf_prop_Charset:
    case rtf_prop_FontCodePage:
      // Elsewhere these are ignored, but they still count as character keywords so that no other
      // handler is asked.
      if (FState->rds == rdsFontTable) FontTableProp(Action, Value);
      break;
    case rtf_prop_SkipAnsiCount:
      cp.FSkipAnsiCount = Value;
      break;
    case rtf_prop_CharStyle:
      // The style number is turned into a position in the style sheet, which therefore has to come
      // before the text.
      cp.StyleSheetIndex = FStyleSheet->GetCharEntry(Value);
      break;
    case rtf_prop_DefLanguage:
      FState->DefLanguage = static_cast<Cardinal>(Value);
      break;
    case rtf_prop_AnsiCodePage:
      CodePage = static_cast<Cardinal>(Value);
      break;
    case rtf_prop_DefFont:
      if (FState->rds == rdsNorm) FState->DefFontNumber = Value;
      break;
    default:
      return false;
  }
  return true;
}

bool TRVRTFReaderRecords::ParaProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFParaProperties& pp = FState->ParaProps();
  switch (Action) {
    case rtf_prop_LineSpacing:
      pp.LineSpacing = Value;
      // An exact value is assumed until \slmult says otherwise, so that keyword takes effect only
      // when it follows \sl.
      pp.LineSpacingMulti = false;
      break;
    case rtf_prop_LineSpacingMulti:
      pp.LineSpacingMulti = Value != 0;
      break;
    case rtf_prop_PageBreakBefore:
      pp.PageBreakBefore = true;
      break;
    case rtf_prop_LeftIndent:
      pp.LeftIndentTw = Value;
      break;
    case rtf_prop_RightIndent:
      pp.RightIndentTw = Value;
      break;
    case rtf_prop_FirstIndent:
      pp.FirstIndentTw = Value;
      break;
    case rtf_prop_SpaceBefore:
      pp.SpaceBeforeTw = Value;
      break;
    case rtf_prop_SpaceAfter:
      pp.SpaceAfterTw = Value;
      break;
    case rtf_prop_Alignment:
      RVRTFSetEnum(pp.Alignment, Value, rtf_al_Distribute);
      break;
    case rtf_prop_ParaBiDi:
      RVRTFSetEnum(pp.BiDiMode, Value, rtf_bidi_RTL);
      break;
    case rtf_prop_Pard:
      // Also lets go of the border, marker and tabs; only the table nesting can survive, when
      // NoResetLev is set.
      pp.Reset();
      break;
    case rtf_prop_ParaBackColor:
      pp.Color = ColorOr(Value, pp.Color);
      // As with characters, the automatic colour is no background.
      if (pp.Color == clWindowText) pp.Color = clNone;
      break;
    case rtf_prop_ParaForeColor:
      pp.ForeColor = ColorOr(Value, pp.ForeColor);
      break;
    case rtf_prop_Shading:
      // Only stored here. The background and pattern colours may still follow, so the mixing waits
      // for Finalize.
      pp.Shading = Value;
      break;
    case rtf_prop_OutlineLevel:
      // Level 0 is stored as 1, because 0 stands for "no outline level"; the sum saturates at the
      // largest integer.
      pp.OutlineLevel = RVRTFClamp(static_cast<Int64>(Value) + 1);
      break;
    case rtf_prop_KeepLines:
      pp.KeepLinesTogether = Value != 0;
      break;
    case rtf_prop_KeepNext:
      pp.KeepWithNext = Value != 0;
      break;
    case rtf_prop_WidowControl:
      RVRTFSetEnum(pp.WidowOrphanControl, Value, rtf_woc_Off);
      break;
    // Like the cell and row marks, these act only where the destination is the body: written
    // in a field's group or instructions they would open a table around what the field delivers.
    case rtf_prop_InTable:
      if (FState->rds != rdsNorm) break;
      pp.InTable = true;
      // A paragraph in a table is at least on the first level; a deeper level given before stays.
      if (pp.NestingLevel == 0) pp.NestingLevel = 1;
      break;
    case rtf_prop_NestingLevel:
      if (FState->rds != rdsNorm) break;
      pp.NestingLevel = Value;
      // Level 0 does not take the paragraph out of the table: InTable keeps its value.
      if (Value > 0) pp.InTable = true;
      break;
    case rtf_prop_ListOverride:
      pp.ListOverrideIndex = OverrideIndexOfNumber(Value);
      break;
    case rtf_prop_ListLevel:
      pp.ListLevel = Value;
      break;
    case rtf_prop_NoTableEvents:
      pp.NoTableEv = true;
      break;
    case rtf_prop_ParaStyle:
      pp.StyleSheetIndex = FStyleSheet->GetParaEntry(Value);
      break;
    case rtf_prop_TabPos:
      // The position ends the description of a tab, after its alignment and leader. For
      // \tqr\tx1440 the pending tab becomes a right tab at 1440, and the blank entry added below
      // receives the keywords of the next one.
      pp.PendingTab()->PositionTW = Value;
      pp.Tabs()->AddNew();
      break;
    case rtf_prop_TabAlign:
      RVRTFSetEnum(pp.PendingTab()->Align, Value, rtf_tab_Decimal);
      break;
    case rtf_prop_TabLeader:
      RVRTFSetEnum(pp.PendingTab()->Leader, Value, rtf_tl_EqualSign);
      break;
    case rtf_prop_ListTab:
      pp.PendingTab()->IsListTab = true;
      break;
    default:
      return false;
  }
  return true;
}

TRVRTFBorderSide* TRVRTFReaderRecords::CurrentBorderSide() {
  // Finds the side that the last side keyword selected. Null sends BorderProp to its handling of
  // all sides.
  switch (FState->FCurrentBorderType) {
    case rtf_bt_Para: {
      TRVRTFParaProperties& pp = FState->ParaProps();
      // After \box the side is rtf_side_All, which gives null, so the keywords go to all four
      // sides.
      return pp.FCurBorderSide <= rtf_side_Bottom ? pp.Border()->GetSides(pp.FCurBorderSide) : nullptr;
    }
    case rtf_bt_Row: {
      TRVRTFRowProperties* row = FState->RowProps();
      return row->Border.GetSides(row->FCurBorderSide);
    }
    case rtf_bt_Cell: {
      TRVRTFCellProperties* cell = FState->LastCell();
      // Null when the row has no cell to describe.
      return cell ? cell->Border.GetSides(cell->FCurBorderSide) : nullptr;
    }
    default:
      return nullptr;
  }
}

bool TRVRTFReaderRecords::BorderProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFCharProperties& cp = FState->CharProps();
  // Without a side of its own a keyword describes the character border or all four sides of
  // the paragraph border.
  const auto forAll = [&](auto setSide, auto setChar) {
    // Row and cell borders need a selected side and the inner row borders are not kept, so for
    // those types nothing happens here.
    if (FState->FCurrentBorderType == rtf_bt_Char) {
      setChar();
    } else if (FState->FCurrentBorderType == rtf_bt_Para) {
      TRVRTFParaBorder* border = FState->ParaProps().Border();
      // GetSides creates the sides that are missing, so \box gives the paragraph all four.
      for (TRVRTFSide s : {rtf_side_Left, rtf_side_Top, rtf_side_Right, rtf_side_Bottom}) setSide(border->GetSides(s));
    }
  };
  switch (Action) {
    case rtf_prop_CharBorder:
      // The keywords that name a border only select it; the style, width, colour and space that
      // follow are written to the selection.
      FState->FCurrentBorderType = rtf_bt_Char;
      break;
    case rtf_prop_ParaBorderSide:
      FState->FCurrentBorderType = rtf_bt_Para;
      RVRTFSetEnum(FState->ParaProps().FCurBorderSide, Value, rtf_side_All);
      break;
    case rtf_prop_RowBorderSide:
      FState->FCurrentBorderType = rtf_bt_Row;
      RVRTFSetEnum(FState->RowProps()->FCurBorderSide, Value, rtf_side_Bottom);
      break;
    case rtf_prop_RowInnerBorder:
      // No record holds the inner borders. This type makes the keywords that follow have no
      // effect, so that they do not change the side selected before.
      FState->FCurrentBorderType = rtf_bt_Other;
      break;
    case rtf_prop_CellBorderSide:
      FState->FCurrentBorderType = rtf_bt_Cell;
      if (TRVRTFCellProperties* cell = FState->LastCell()) RVRTFSetEnum(cell->FCurBorderSide, Value, rtf_side_Bottom);
      break;
    case rtf_prop_BorderStyle: {
      // Starts as no border, so a style value outside the enumeration counts as none.
      TRVRTFBorderType style = rtf_brdr_None;
      RVRTFSetEnum(style, Value, rtf_brdr_Outset);
      const auto setSide = [style](TRVRTFBorderSide* side) {
        side->BorderType = style;
        // A line without a width gets 10 twips, so that it can be seen even if no width keyword
        // follows. One that does follow replaces it.
        if (style != rtf_brdr_None && side->WidthTw == 0) side->WidthTw = 10;
      };
      TRVRTFBorderSide* side = CurrentBorderSide();
      if (side && side->BorderType == rtf_brdr_None) {
        setSide(side);
      } else {
        forAll(setSide, [&] {
          cp.BorderType = style;
          if (style != rtf_brdr_None && cp.BorderWidthTw == 0) cp.BorderWidthTw = 10;
        });
      }
      break;
    }
    case rtf_prop_BorderWidth:
      if (TRVRTFBorderSide* side = CurrentBorderSide())
        side->WidthTw = Value;
      else
        forAll([Value](TRVRTFBorderSide* s) { s->WidthTw = Value; }, [&] { cp.BorderWidthTw = Value; });
      break;
    case rtf_prop_BorderColor:
      // An unknown colour changes neither a side nor the character border.
      if (!ColorExists(Value)) break;
      if (TRVRTFBorderSide* side = CurrentBorderSide())
        side->Color = FColorTable->Get(Value);
      else
        forAll([this, Value](TRVRTFBorderSide* s) { s->Color = FColorTable->Get(Value); },
               [&] { cp.BorderColor = FColorTable->Get(Value); });
      break;
    case rtf_prop_BorderSpace:
      if (TRVRTFBorderSide* side = CurrentBorderSide())
        side->SpaceTw = Value;
      else
        forAll([Value](TRVRTFBorderSide* s) { s->SpaceTw = Value; }, [&] { cp.BorderSpacingTw = Value; });
      break;
    default:
      return false;
  }
  return true;
}

bool TRVRTFReaderRecords::SectionProp(TRVRTFPropAction Action, Integer Value) {
  TRVRTFSectionProperties& sp = FState->SectProps();
  TRVRTFDocProperties& dp = *FDocProps;
  switch (Action) {
    // The default markers of the section go too, as they are part of the record.
    case rtf_prop_Sectd: sp.Reset(); break;
    // Section values go into the state and are saved with its group, while those written to dp
    // belong to the whole document.
    case rtf_prop_Columns: sp.ColumnCount = Value; break;
    case rtf_prop_PageNumberX: sp.PageNumberXTw = Value; break;
    case rtf_prop_PageNumberY: sp.PageNumberYTw = Value; break;
    case rtf_prop_HeaderY: sp.HeaderYTw = Value; break;
    case rtf_prop_FooterY: sp.FooterYTw = Value; break;
    case rtf_prop_TitlePage: sp.HasTitlePage = true; break;
    case rtf_prop_SectionBreak: RVRTFSetEnum(sp.SectionBreakType, Value, rtf_sbk_Page); break;
    case rtf_prop_PageNumberFormat: RVRTFSetEnum(sp.PageNumberFormat, Value, rtf_pg_LowerLetter); break;
    case rtf_prop_DocWidowControl: WidowOrphanControl = true; break;
    case rtf_prop_PaperWidth: dp.PaperWidthTw = Value; break;
    case rtf_prop_PaperHeight: dp.PaperHeightTw = Value; break;
    case rtf_prop_LeftMargin: dp.LeftMarginTw = Value; break;
    case rtf_prop_RightMargin: dp.RightMarginTw = Value; break;
    case rtf_prop_TopMargin: dp.TopMarginTw = Value; break;
    case rtf_prop_BottomMargin: dp.BottomMarginTw = Value; break;
    case rtf_prop_PageNumberStart: dp.PageNumberStart = Value; break;
    case rtf_prop_FacingPages: dp.FacingPages = Value != 0; break;
    case rtf_prop_MirrorMargins: dp.MirrorMargins = Value != 0; break;
    case rtf_prop_Landscape: dp.Landscape = Value != 0; break;
    case rtf_prop_ViewScale: dp.ViewScale = Value; break;
    case rtf_prop_ViewZoomKind: RVRTFSetEnum(dp.ZoomKind, Value, rtf_zk_BestFit); break;
    case rtf_prop_NoteRestart: dp.FootnotePageRestart = Value != 0; break;
    case rtf_prop_PNSecLevel:
      // A level outside the eleven has no default marker: its group is skipped.
      FCurPNSecLvl = Value;
      if (Value >= 1 && Value <= TRVRTFMarkerPropsList::LevelCount) {
        // Called only to create the list if there is none: CurrentPNMarker does not create it and
        // would find no marker for the keywords that follow.
        sp.DefMarkerPropsList();
        FState->rds = rdsPNSecLvl;
      } else {
        FState->rds = rdsSkip;
      }
      break;
    default:
      return false;
  }
  return true;
}

bool TRVRTFReaderRecords::RowProp(TRVRTFPropAction Action, Integer Value) {
  const auto side = [](TRVRTFPropAction first, TRVRTFPropAction action) {
    // The keywords of each group come left, right, top, bottom.
    static constexpr TRVRTFSide order[4] = {rtf_side_Left, rtf_side_Right, rtf_side_Top, rtf_side_Bottom};
    // The offset within the group picks the side: two places after the first action is the top.
    // The enumeration must keep each group of four in this order.
    return order[action - first];
  };
  // This first switch only sorts out foreign actions, so that the row is not asked for on behalf
  // of a keyword that does not concern it.
  switch (Action) {
    case rtf_prop_Trowd:
    case rtf_prop_RowAlign:
    case rtf_prop_RowGapH:
    case rtf_prop_RowLeft:
    case rtf_prop_RowHeight:
    case rtf_prop_RowHeading:
    case rtf_prop_RowKeep:
    case rtf_prop_LastRow:
    case rtf_prop_RowWidth:
    case rtf_prop_RowWidthType:
    case rtf_prop_EngineRowWidth:
    case rtf_prop_EngineRowWidthTw:
      break;
    default:
      if (Action >= rtf_prop_RowPaddL && Action <= rtf_prop_RowSpdFB) break;
      return false;
  }
  TRVRTFRowProperties* row = FState->RowProps();
  switch (Action) {
    case rtf_prop_Trowd: row->Reset(); break;
    case rtf_prop_RowAlign:
      RVRTFSetEnum(row->Alignment, Value, rtf_al_Center);
      row->AlignmentDefined = true;
      break;
    case rtf_prop_RowGapH: row->GapHTw = Value; break;
    case rtf_prop_RowLeft: row->LeftTw = Value; break;
    // A negative height is stored by its size alone: -400 gives 400. Taking the absolute value in
    // 64 bits avoids an overflow.
    case rtf_prop_RowHeight: row->HeightTw = RVRTFClamp(std::abs(static_cast<Int64>(Value))); break;
    case rtf_prop_RowHeading: row->Heading = true; break;
    case rtf_prop_RowKeep: row->KeepTogether = true; break;
    case rtf_prop_LastRow: row->LastRow = true; break;
    case rtf_prop_RowWidth: RVRTFSetBestWidth(*row, Value); break;
    case rtf_prop_RowWidthType: RVRTFSetWidthType(*row, Value); break;
    case rtf_prop_EngineRowWidth:
      // Widths here come in pixels: 100 become 1500 twips. Zero and negative values are not pixels
      // and are stored unchanged.
      row->BestWidth = Value >= 1 ? RVRTFPixelsToTwips(Value) : Value;
      row->VazeVedaSpecial = true;
      break;
    case rtf_prop_EngineRowWidthTw:
      row->BestWidth = Value;
      row->VazeVedaSpecial = true;
      break;
    default:
      // Only paddings and spacings are left here. The chain of upper bounds relies on the
      // enumeration holding the padding values, padding units, spacing values and spacing units in
      // that order. Unit 3 is twips; with any other unit the value is not used.
      if (Action <= rtf_prop_RowPaddB)
        row->FPaddingTw[side(rtf_prop_RowPaddL, Action)] = Value;
      else if (Action <= rtf_prop_RowPaddFB)
        row->FUsePadding[side(rtf_prop_RowPaddFL, Action)] = Value == 3;
      else if (Action <= rtf_prop_RowSpdB)
        row->FSpacingTw[side(rtf_prop_RowSpdL, Action)] = Value;
      else
        row->FUseSpacing[side(rtf_prop_RowSpdFL, Action)] = Value == 3;
      break;
  }
  return true;
}

bool TRVRTFReaderRecords::CellProp(TRVRTFPropAction Action, Integer Value) {
  // Sorts out foreign actions before the row is touched, as in RowProp.
  switch (Action) {
    case rtf_prop_CellVMerge:
    case rtf_prop_CellHMerge:
    case rtf_prop_CellTextFlow:
    case rtf_prop_CellWidth:
    case rtf_prop_CellWidthType:
    case rtf_prop_CellBackColor:
    case rtf_prop_CellForeColor:
    case rtf_prop_CellShading:
    case rtf_prop_CellVAlign:
    case rtf_prop_CellX:
    case rtf_prop_EngineCellWidth:
    case rtf_prop_EngineCellHeight:
    case rtf_prop_EngineCellWidthTw:
    case rtf_prop_EngineCellHeightTw:
      break;
    default:
      return false;
  }
  TRVRTFRowProperties* row = FState->RowProps();
  TRVRTFCellProperties* cell = row->CellProps.GetLast();
  // The keyword belongs to cells even when there is none to take it, so the answer is still true.
  if (!cell) return true;
  switch (Action) {
    case rtf_prop_CellVMerge:
      // A cell that starts a merged area stays its start; a later keyword cannot turn it into a
      // continuation. The horizontal merge below follows the same rule.
      if (cell->VMerge != rtf_cm_First) RVRTFSetEnum(cell->VMerge, Value, rtf_cm_Merged);
      break;
    case rtf_prop_CellHMerge:
      if (cell->HMerge != rtf_cm_First) RVRTFSetEnum(cell->HMerge, Value, rtf_cm_Merged);
      break;
    case rtf_prop_CellTextFlow: RVRTFSetEnum(cell->TextFlow, Value, rtf_ctf_BottomUp); break;
    case rtf_prop_CellWidth: RVRTFSetBestWidth(*cell, Value); break;
    case rtf_prop_CellWidthType: RVRTFSetWidthType(*cell, Value); break;
    case rtf_prop_CellBackColor:
      cell->Color = ColorOr(Value, cell->Color);
      if (cell->Color == clWindowText) cell->Color = clNone;
      break;
    case rtf_prop_CellForeColor: cell->ForeColor = ColorOr(Value, cell->ForeColor); break;
    case rtf_prop_CellShading: cell->Shading = Value; break;
    case rtf_prop_CellVAlign: RVRTFSetEnum(cell->VAlign, Value, rtf_val_Center); break;
    case rtf_prop_CellX:
      // \cellx comes last in a cell's description, so the cell is completed here and a new one
      // opened for the keywords that follow. AssumedLastCell notes that the list now ends in a
      // cell opened this way.
      cell->RightBoundaryTw = Value;
      row->CellProps.AddNew();
      row->AssumedLastCell = true;
      break;
    case rtf_prop_EngineCellWidth:
      // Converted like the row's width: 20 pixels become 300 twips, and values below 1 are kept as
      // they are.
      cell->BestWidth = Value >= 1 ? RVRTFPixelsToTwips(Value) : Value;
      row->VazeVedaSpecial = true;
      break;
    case rtf_prop_EngineCellHeight:
      // Heights are converted without exception, as 0 stays 0 and a negative value keeps its sign.
      cell->BestHeightTw = RVRTFPixelsToTwips(Value);
      row->VazeVedaSpecial = true;
      break;
    case rtf_prop_EngineCellWidthTw:
      cell->BestWidth = Value;
      row->VazeVedaSpecial = true;
      break;
    case rtf_prop_EngineCellHeightTw:
      cell->BestHeightTw = Value;
      row->VazeVedaSpecial = true;
      break;
    default:
      break;
  }
  return true;
}
