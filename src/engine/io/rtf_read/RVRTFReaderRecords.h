// What an RTF read keeps besides the input: the formatting state that every group saves and
// restores (TRVRTFReaderState), the document-wide tables, the document properties, and the step
// from a keyword's action to the change it makes in them (TRVRTFReaderRecords).
//
// TRVRTFReaderRecords holds no parser. The reader finds a control word in the keyword table
// (RVRTFKeywords.h) and calls, by the keyword's kind:
// - a property: ApplyPropChange with the action and the value; False tells that the keyword
//   acts on the reader itself (\u, \page, \spltpgpar, \ftnalt, \chftn, \row, \nestrow, \cell,
//   \nestcell, \v; and every keyword in the picture and object destinations).
// - a destination: ChangeTableDestination; False leaves the destination to the reader (pictures,
//   objects, fields, notes, headers and footers, \upr, and the skipped ones).
// Bytes that reach a destination go to CollectByte, Unicode units to CollectUnicodeChar; both
// answer False for the destinations whose text the reader handles itself.
// The reader saves the state at "{" (a new state assigned from RTFState, then StartGroup) and at
// "}" calls EndDestination when the group's destination differs from the one it returns to,
// assigns the saved state back, and calls TakeOldStyleMarker when an old-style numbering group
// (\pn) ended. At \row and \nestrow it calls FinishRow before the row event; at the end of the
// input EndOfRead.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "RVFReader.h"
#include "RVRTFKeywords.h"
#include "RVRTFReaderProps.h"
#include "RVRTFReaderRows.h"
#include "RVRTFReaderTables.h"

// The destination of a group: where its characters go and which keywords act there.
enum TRTFrds : Byte {
  rdsNorm, rdsSkip, rdsFontTable, rdsStyleSheet, rdsColorTable, rdsStyleSheetEntry, rdsPict, rdsShpPict,
  rdsObject, rdsObjData, rdsBmkStart, rdsInfo, rdsAuthor, rdsTitle, rdsDocComm, rdsField, rdsFldInst, rdsPN,
  rdsPNTextAfter, rdsPNTextBefore, rdsPNSecLvl, rdsListTable, rdsList, rdsListLevel, rdsListName,
  rdsListLevelText, rdsListLevelNumbers, rdsLOTable, rdsLO, rdsLOLevel, rdsLOListLevel, rdsLOListLevelText,
  rdsLOListLevelNumbers, rdsUpr
};
// How input bytes are read: as characters, as binary data, as the hex digits of one byte.
enum TRTFris : Byte { risNorm, risBin, risHex };

// The formatting and destination state that a group saves and restores. The fields that Assign
// leaves out belong to the one state that stays current for the whole read: a value set inside a
// group survives the group's end.
class TRVRTFReaderState : public TObject {
  RV_DECLARE_CLASS(TRVRTFReaderState)
 public:
  TRVRTFReaderState();
  ~TRVRTFReaderState() override;
  void Reset();
  void Assign(const TRVRTFReaderState& Source);

  TRVRTFCharProperties& CharProps() { return *FCharProps; }
  const TRVRTFCharProperties& CharProps() const { return *FCharProps; }
  TRVRTFParaProperties& ParaProps() { return FParaProps; }
  const TRVRTFParaProperties& ParaProps() const { return FParaProps; }
  TRVRTFSectionProperties& SectProps() { return FSectProps; }
  const TRVRTFSectionProperties& SectProps() const { return FSectProps; }
  // The row definition, created on first use (and this state's own from then on).
  TRVRTFRowProperties* RowProps() { return FRowProps.EditOrCreate(); }
  const TRVRTFRowProperties* RowPropsIfAny() const { return FRowProps.Get(); }
  // The last cell of the row (the pending one), when there is a row with cells.
  TRVRTFCellProperties* LastCell();

  Cardinal DefLanguage = 0;
  bool FInNote = false;
  TRVRTFCurrentBorderType FCurrentBorderType = rtf_bt_Para;
  TRTFrds rds = rdsNorm;
  TRTFris ris = risNorm;
  UnicodeString FieldCode;
  UnicodeString FBmkStartName;         // not saved by groups
  bool FFieldPictureIncluded = false;  // not saved by groups
  bool FFieldInserted = false;
  // A placeholder picture of an included file that could not be shown; not saved by groups.
  std::unique_ptr<TGraphic> FInvalidFieldPicture;
  Integer DefFontNumber = 0;  // not saved by groups
  Integer DefFontIndex = -1;  // not saved by groups; fixed by the first \plain
  TRVRTFHeaderFooterType FHFType = rtf_hf_MainText;

 private:
  std::unique_ptr<TRVRTFCharProperties> FCharProps;
  TRVRTFParaProperties FParaProps;
  TRVRTFSectionProperties FSectProps;
  TRVRTFShared<TRVRTFRowProperties> FRowProps;
};

class TRVRTFReaderRecords : public TObject {
  RV_DECLARE_CLASS(TRVRTFReaderRecords)
 public:
  TRVRTFReaderRecords();
  ~TRVRTFReaderRecords() override;

  // Prepares a read: empties the tables, the collector and the marker of a \pn group, resets the
  // current state, takes DefCodePage as the code page. The document properties stay.
  void Clear();

  // Options of the reader.
  Cardinal DefCodePage = 0;  // 0: the system ANSI code page
  TRVRTFHighlightConvert ConvertHighlight = rtf_hl_FixedColors;

  TRVRTFReaderState& RTFState() { return *FState; }
  TRVRTFFontList& FontTable() { return *FFontTable; }
  TRVRTFColorList& ColorTable() { return *FColorTable; }
  TRVRTFStyleSheet& StyleSheet() { return *FStyleSheet; }
  TRVRTFListTable97& ListTable() { return *FListTable; }
  TRVRTFListOverrideTable97& ListOverrideTable() { return *FListOverrideTable; }
  TRVRTFDocProperties& DocProps() { return *FDocProps; }
  // The marker of the open \pn group (the reader's FMarkerProps).
  TRVRTFMarkerProperties* PNMarker() const { return FPNMarker.get(); }

  // The code page in force (DefCodePage, or \ansicpg), and that of the current field instruction.
  Cardinal CodePage = 0;
  Cardinal FFieldCodePage = 0;
  // \widowctrl was read.
  bool WidowOrphanControl = false;
  // The 8-bit collector of names (fonts, styles, bookmarks) and information texts.
  TRVAnsiString FTmpString;
  // The level of the last \pnseclvl.
  Integer FCurPNSecLvl = 0;

  // The font at Index of the font table; nullptr outside it.
  const TRVRTFFont* FontAt(Integer Index) const {
    return Index >= 0 && Index < FFontTable->Count() ? FFontTable->Get(Index) : nullptr;
  }
  // The code page that reads the 8-bit text of Font: its own \cpg when one that can be read, else
  // that of its charset (the document's CodePage for the default charset; a Mac page, or the
  // Windows page of its script where the platform has no table of it, for a Mac charset);
  // CodePage for no font.
  Cardinal FontCodePage(const TRVRTFFont* Font) const;
  // The same for the current font.
  Cardinal GetCurrentCodePage() const;
  UnicodeString AnsiToUnicode(const TRVAnsiString& s, Cardinal ACodePage) const;
  // Appends the collected bytes, converted with CodePage, to Target and empties the collector.
  void AppendCollectedTo(UnicodeString& Target);

  // A property keyword's change, by the current destination (Value: the parameter, or the
  // keyword's own value). False: the keyword is the reader's own (see above); nothing changed.
  bool ApplyPropChange(TRVRTFPropAction Action, Integer Value);
  // Enters the destinations of the tables, the document information and old-style numbering
  // (\stylesheet is skipped unless StyleSheetWanted: the reader has a style-sheet handler).
  // Called outside rdsSkip and rdsUpr only. False for the destinations the reader enters itself.
  bool ChangeTableDestination(TRVRTFDestAction Dest, bool StyleSheetWanted);
  // After "{" was saved: a group inside the style sheet starts its next entry.
  void StartGroup();
  // A byte of the current destination's text. False in rdsNorm, rdsPict, rdsObjData and
  // rdsFldInst, whose bytes the reader takes; bytes of destinations without text are dropped.
  bool CollectByte(Byte b);
  // A UTF-16 unit (\u) of the current destination's text. False in rdsNorm and rdsFldInst.
  bool CollectUnicodeChar(Char c);
  // The end of a group of destination Ending that returns into Into (before the state is
  // restored): finishes font names, a style-sheet entry, the style sheet's links, the document
  // information, level texts and numbers.
  void EndDestination(TRTFrds Ending, TRTFrds Into);
  // After the state of a \pn group's end is restored: the paragraph takes the group's marker.
  void TakeOldStyleMarker();
  // \row and \nestrow: the row's cell list is finished.
  void FinishRow();
  // The end of the input: the colour entry opened by the last ";" is dropped.
  void EndOfRead();
  // Appends, for every override that changes the formatting of its list, a list made of that
  // list's levels with the overridden ones, and points the override at it.
  void CreateListsFromOverrides();

 private:
  // The index of the first entry of each key among the entries of a table taken in so far; the
  // entries added since are taken in at the next look-up. The records make every change of the
  // tables: they clear a map with its table and tell it when the last entry's key changes.
  struct TFirstOfKey {
    std::unordered_map<Integer, Integer> First;
    Integer Taken = 0;
    void Clear() {
      First.clear();
      Taken = 0;
    }
    // The key of the last entry (at Last) went from Old to New.
    void LastKeyChanged(Integer Last, Integer Old, Integer New) {
      if (Last < 0 || Last >= Taken) return;
      const auto old = First.find(Old);
      if (old != First.end() && old->second == Last) First.erase(old);
      First.emplace(New, Last);
    }
    // KeyAt(i): the key of entry i of the Count entries; Search: the table's own search, which
    // answers when the table was changed otherwise.
    template <class TKeyAt, class TSearch>
    Integer Find(Integer Key, Integer Count, const TKeyAt& KeyAt, const TSearch& Search) {
      if (Taken > Count) Clear();
      for (; Taken < Count; ++Taken) First.emplace(KeyAt(Taken), Taken);
      const auto found = First.find(Key);
      const Integer i = found == First.end() ? -1 : found->second;
      if (i >= 0 && KeyAt(i) != Key) {
        Clear();
        return Search();
      }
      return i;
    }
  };

  TColor ColorOr(Integer Index, TColor Default) const;
  bool ColorExists(Integer Index) const;
  // The font table's GetFontIndex (Number, else the default font's number, else 0), by the index.
  Integer FontIndexOf(Integer Number) const;
  Integer IndexedFontIndex(Integer Number, Integer Default) const;
  TRVRTFListLevel97* CurrentListLevel();
  TRVRTFListLevel97* CurrentOverrideListLevel();
  // The level whose text or numbers the current destination collects (a list's or an override's).
  TRVRTFListLevel97* CollectingListLevel();
  TRVRTFMarkerProperties* CurrentPNMarker();
  void CompleteLastFontName();
  void FinishFontTable();
  // The first list of the table with Id, the first override with Number (-1: none), through maps:
  // every numbered paragraph names an override, and every override a list, which searches of the
  // tables made quadratic.
  Integer ListIndexOfId(Integer Id);
  Integer OverrideIndexOfNumber(Integer Number);

  void ColorTableProp(TRVRTFPropAction Action, Integer Value);
  void ListProp(TRVRTFPropAction Action, Integer Value);
  void ListLevelProp(TRVRTFListLevel97* Level, TRVRTFPropAction Action, Integer Value);
  void ListOverrideProp(TRVRTFPropAction Action, Integer Value);
  void ListOverrideLevelProp(TRVRTFPropAction Action, Integer Value);
  void OldStyleMarkerProp(TRVRTFMarkerProperties* Marker, TRVRTFPropAction Action, Integer Value);
  bool StyleSheetEntryProp(TRVRTFPropAction Action, Integer Value);
  bool GeneralProp(TRVRTFPropAction Action, Integer Value);
  // For each action, which of the six handlers below takes it (1 to 6 in their order; 0 not yet
  // known): the action alone decides it.
  Byte FPropHandler[256] = {};
  bool CharProp(TRVRTFPropAction Action, Integer Value);
  bool ParaProp(TRVRTFPropAction Action, Integer Value);
  bool BorderProp(TRVRTFPropAction Action, Integer Value);
  bool SectionProp(TRVRTFPropAction Action, Integer Value);
  bool RowProp(TRVRTFPropAction Action, Integer Value);
  bool CellProp(TRVRTFPropAction Action, Integer Value);
  void FontTableProp(TRVRTFPropAction Action, Integer Value);
  TRVRTFBorderSide* CurrentBorderSide();

  std::unique_ptr<TRVRTFReaderState> FState;
  std::unique_ptr<TRVRTFFontList> FFontTable;
  std::unique_ptr<TRVRTFColorList> FColorTable;
  std::unique_ptr<TRVRTFStyleSheet> FStyleSheet;
  std::unique_ptr<TRVRTFListTable97> FListTable;
  std::unique_ptr<TRVRTFListOverrideTable97> FListOverrideTable;
  std::unique_ptr<TRVRTFDocProperties> FDocProps;
  std::unique_ptr<TRVRTFMarkerProperties> FPNMarker;
  TFirstOfKey FListIds, FOverrideNumbers;
  // Font numbers: a file may number thousands of fonts, and every \f looks one up.
  mutable TFirstOfKey FFontNumbers;
};
