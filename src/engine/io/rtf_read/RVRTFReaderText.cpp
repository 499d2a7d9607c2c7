// The RTF reader's text runs and table events.
#include <algorithm>

#include "RVRTFReader.h"

namespace {

// The sentinel "no position yet" of a run's end: a flush keeps the pending line or paragraph
// start for the next run.
constexpr Integer RVRTFNoNextPos = -1;

// Bytes 128 to 255 of the PC-437 (charset 254) and Mac (charset 77) character sets as
// Windows-1252 bytes; "?" where 1252 lacks the character, "|", "+" and "-" for box drawing.
constexpr Byte RVRTFPC437To1252[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x3F, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x3F, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x3F, 0x3F, 0x3F, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0xDF, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0xB1, 0x3F, 0x3F, 0x3F, 0x3F, 0xF7, 0x3F, 0xB0, 0xB7, 0xB7, 0x3F, 0x6E, 0xB2, 0x3F, 0xA0};
constexpr Byte RVRTFMacTo1252[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x3F, 0xC6, 0xD8,
    0x3F, 0xB1, 0x3F, 0x3F, 0xA5, 0xB5, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xAA, 0xBA, 0x3F, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x3F, 0x83, 0x3F, 0x3F, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x3F, 0xFF, 0x9F, 0x2F, 0x80, 0x8B, 0x9B, 0x3F, 0x3F,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0x3F, 0xD2, 0xDA, 0xDB, 0xD9, 0x49, 0x88, 0x98, 0xAF, 0x3F, 0xB7, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};

// Table: 128 entries, for the bytes from 128 up.
void RVRTFRecodeHigh(TRVAnsiString& s, const Byte* Table) {
  for (char& c : s) {
    const Byte b = static_cast<Byte>(c);
    if (b >= 128) c = static_cast<char>(Table[b - 128]);
  }
}

// The table through which a run in Font is recoded into 1252 bytes before it is delivered:
// PC-437 and Mac charsets, unless the font names a code page of its own; nullptr otherwise.
const Byte* RVRTFRecodeTable(const TRVRTFFont* Font) {
  if (!Font || Font->CodePage != 0) return nullptr;
  if (Font->Charset == 254) return RVRTFPC437To1252;
  if (Font->Charset == 77) return RVRTFMacTo1252;
  return nullptr;
}

// A surrogate without its partner is no character: it becomes U+FFFD (a pair written as two \u
// keywords arrives whole in one run).
void RVRTFReplaceLoneSurrogates(UnicodeString& s) {
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    const Char c = s[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      ++i;
    else
      s[i] = 0xFFFD;
  }
}

}  // namespace

TRVRTFErrorCode TRVRTFReader::OutputChar(Byte b, bool AllowClose, bool Check) {
  if (Check) CheckTableNesting(AllowClose);
  TRVRTFReaderState& state = RTFState();
  if (SkipHiddenText && state.CharProps().Hidden) return rtf_ec_OK;
  if (TabAsSeparateChar && b == 9) {
    TRVRTFErrorCode ec = Flush();
    if (ec != rtf_ec_OK) return ec;
    Text.assign(1, '\t');
    return Flush();
  }
  if (b == 0 || b == 10 || b == 13) {
    Integer nextPos = b == 10 ? rtf_ts_NewPara : b == 13 ? rtf_ts_NewLine : RVRTFNoNextPos;
    if (!TextW.empty() && state.rds == rdsNorm) CheckTableNesting(true);
    const TRVRTFErrorCode ec = DoNewText(Position, nextPos);
    if (ec != rtf_ec_OK) return ec;
    Position = nextPos != RVRTFNoNextPos ? static_cast<TRVRTFPosition>(nextPos) : rtf_ts_ContinuePara;
    return rtf_ec_OK;
  }
  if (!TextW.empty()) {
    const TRVRTFErrorCode ec = Flush();
    if (ec != rtf_ec_OK) return ec;
  }
  Text += static_cast<char>(b);
  return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::OutputUnicodeChar(Char c) {
  TRVRTFReaderState& state = RTFState();
  switch (state.rds) {
    case rdsNorm:
      CheckTableNesting(true);
      if ((SkipHiddenText && state.CharProps().Hidden) || !OnNewUnicodeText) return rtf_ec_OK;
      if (!Text.empty())
        if (const TRVRTFErrorCode ec = Flush(); ec != rtf_ec_OK) return ec;
      if (c != 0) TextW += c;
      return rtf_ec_OK;
    case rdsFldInst:
      state.FieldCode += c;
      return rtf_ec_OK;
    default:
      FRecords.CollectUnicodeChar(c);
      return rtf_ec_OK;
  }
}

TRVRTFErrorCode TRVRTFReader::DoNewText(TRVRTFPosition Pos, Integer& NextPos) {
  if (!ForceEvenEmptyNewLine && Text.empty() && TextW.empty()) {
    if (Pos == rtf_ts_ContinuePara) return rtf_ec_OK;
    if (NextPos == RVRTFNoNextPos) {
      NextPos = Pos;
      return rtf_ec_OK;
    }
  }
  TRVRTFReaderState& state = RTFState();
  state.ParaProps().Finalize();
  TRVRTFErrorCode ec = rtf_ec_OK;
  try {
    if (OnNewUnicodeText && !TextW.empty()) {
      RVRTFReplaceLoneSurrogates(TextW);
      OnNewUnicodeText(this, TextW, Pos);
    } else if (OnNewText) {
      if (const Byte* table = RVRTFRecodeTable(FRecords.FontAt(state.CharProps().FontIndex)))
        RVRTFRecodeHigh(Text, table);
      if (!Text.empty() || Pos != rtf_ts_ContinuePara) OnNewText(this, Text, Pos);
    }
  } catch (...) {
    ec = rtf_ec_Aborted;
  }
  Text.clear();
  TextW.clear();
  AfterTableRow = false;
  FNestedRowEnded = false;
  return ec;
}

Cardinal TRVRTFReader::GetTextCodePage() {
  const TRVRTFFont* font = FRecords.FontAt(RTFState().CharProps().FontIndex);
  return RVRTFRecodeTable(font) ? 1252 : FRecords.FontCodePage(font);
}

// ---------------------------------------------------------------------------------------------
// Tables

Integer TRVRTFReader::TableLevelOfPara() const {
  const TRVRTFParaProperties& pp = const_cast<TRVRTFReader*>(this)->RTFState().ParaProps();
  if (!pp.InTable) return 0;
  // \itap may ask for any depth; deeper than a document may nest counts as the deepest.
  return std::clamp<Integer>(pp.NestingLevel, 0, RVFMaxNestingDepth);
}

bool TRVRTFReader::DoTable(TRVRTFTableEventKind Kind) {
  UpdateMarker();
  bool processed = true;
  if (OnTable) OnTable(this, Kind, processed);
  AfterTableRow = Kind == rvf_tbl_TableEnd || Kind == rvf_tbl_TableForcedEnd || Kind == rvf_tbl_RowEnd;
  // The mark after a nested row counts only for the table event right after it: the table's end.
  FNestedRowEnded = Kind == rvf_tbl_RowEnd && CurrentNestingLevel > 1;
  FNestedTableMarked = false;
  return processed;
}

bool TRVRTFReader::InBodyText() {
  TRTFrds rds = RTFState().rds;
  for (auto saved = SaveList.rbegin();; ++saved) {
    switch (rds) {
      case rdsNorm:
        return true;
      case rdsPict:
      case rdsShpPict:
      case rdsObject:
      case rdsObjData:
      case rdsField:
      case rdsFldInst:
      case rdsBmkStart:
        break;
      default:
        return false;
    }
    if (saved == SaveList.rend()) return false;
    rds = (*saved)->rds;
  }
}

void TRVRTFReader::CheckTableNesting(bool AllowClose) {
  // A paragraph of the font table, the style sheet or the like may say it lies in a table (or in
  // none): that is no table of the document, and the table around the group goes on.
  if (!InBodyText()) return;
  const Integer level = TableLevelOfPara();
  if (level > CurrentNestingLevel) {
    while (CurrentNestingLevel < level) {
      ++CurrentNestingLevel;
      DoTable(rvf_tbl_TableStart);
    }
  } else if (AllowClose && !RTFState().ParaProps().NoTableEv && level < CurrentNestingLevel) {
    while (CurrentNestingLevel > level) {
      if (!DoTable(rvf_tbl_TableEnd)) break;
      --CurrentNestingLevel;
    }
  }
}

void TRVRTFReader::CloseTables() {
  for (Integer i = CurrentNestingLevel; i > 0; --i)
    if (!DoTable(rvf_tbl_TableEnd)) break;
  CurrentNestingLevel = TableLevelOfPara();
}

void TRVRTFReader::CloseAllTables() {
  while (CurrentNestingLevel > 0) {
    if (!DoTable(rvf_tbl_TableEnd)) break;
    --CurrentNestingLevel;
  }
  CurrentNestingLevel = 0;
}

void TRVRTFReader::UpdateMarker() {
  if (!OnUpdateMarker) return;
  TRVRTFReaderState& state = RTFState();
  if (state.ParaProps().HasMarker()) state.ParaProps().MarkerProps()->UpdateFrom(state.CharProps());
  OnUpdateMarker(this);
}

TRVRTFErrorCode TRVRTFReader::EndCell() {
  CheckTableNesting(true);
  FEndingCell = true;
  const TRVRTFErrorCode ec = OutputChar(13, true, true);
  FEndingCell = false;
  if (ec != rtf_ec_OK) return ec;
  Position = rtf_ts_NewPara;
  DoTable(rvf_tbl_CellEnd);
  return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::EndRow() {
  FRecords.FinishRow();
  CheckTableNesting(true);
  Text.clear();
  TextW.clear();
  DoTable(rvf_tbl_RowEnd);
  return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::PageBreak() {
  if (OnRequiredPageBreak) {
    const TRVRTFErrorCode ec = Flush(true, true);
    if (ec != rtf_ec_OK) return ec;
    OnRequiredPageBreak(this);
  }
  RTFState().ParaProps().PageBreakPara = FSpltPgPar;
  return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::HiddenChange(bool Hidden) {
  TRVRTFReaderState& state = RTFState();
  TRVRTFErrorCode ec = rtf_ec_OK;
  if (Hidden != state.CharProps().Hidden && state.rds != rdsStyleSheetEntry) {
    if (Hidden) {
      ForceEvenEmptyNewLine = true;
      if (Text.empty() && TextW.empty()) state.CharProps().Hidden = true;
    }
    if (!AfterTableRow) ec = Flush();
    ForceEvenEmptyNewLine = false;
  }
  RTFState().CharProps().Hidden = Hidden;
  return ec;
}
