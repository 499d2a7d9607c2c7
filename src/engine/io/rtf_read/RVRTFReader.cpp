#include "RVRTFReader.h"

#include <climits>
#include <cstring>

#include "Classes.h"
#include "RVFuncs.h"
#include "RVUni.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVRTFReader, TComponent, TComponent*)
RV_PUBLISHED(TRVRTFReader,
             Prop("DefCodePage", &TRVRTFReader::GetDefCodePage, &TRVRTFReader::SetDefCodePage).Default(0),
             Prop("ConvertHighlight", &TRVRTFReader::GetConvertHighlight, &TRVRTFReader::SetConvertHighlight)
                 .Default(rtf_hl_FixedColors),
             Prop("ExtractMetafileBitmaps", &TRVRTFReader::GetExtractMetafileBitmaps,
                  &TRVRTFReader::SetExtractMetafileBitmaps)
                 .Default(true),
             Prop("PixelsPerInch", &TRVRTFReader::GetPixelsPerInch, &TRVRTFReader::SetPixelsPerInch).Default(0),
             Prop("ProcessFinalPar", &TRVRTFReader::GetProcessFinalPar, &TRVRTFReader::SetProcessFinalPar)
                 .Default(false))

namespace {

constexpr size_t RVRTFInputBlock = 4096;
constexpr Int64 RVRTFProgressThreshold = 20480;
constexpr Integer RVRTFProgressRefills = 500;
// Longer control words are kept to one letter more than any keyword has, so that they stay
// unknown whatever they begin with.
constexpr size_t RVRTFMaxKeywordLetters = 32;

inline bool RVRTFIsLetter(Byte c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool RVRTFIsDigit(Byte c) { return c >= '0' && c <= '9'; }

}  // namespace

TRVRTFReader::TRVRTFReader(TComponent* AOwner) : TComponent(AOwner) {}

TRVRTFReader::~TRVRTFReader() {
  // Clear frees the group stack, the picture, the object and the marker before the records go.
  Clear();
}

void TRVRTFReader::Clear() {
  FRecords.DefCodePage = DefCodePage;
  FRecords.ConvertHighlight = ConvertHighlight;
  FRecords.Clear();
  SaveList.clear();
  Text.clear();
  TextW.clear();
  Position = rtf_ts_NewPara;
  UseLastChar = false;
  FPicture.reset();
  FObject.reset();
  SkipNext = 0;
  cGroup = 0;
  cbBin = 0;
  CurrentNestingLevel = 0;
  FNestingLevelBeforeHF = 0;
  ForceEvenEmptyNewLine = false;
  ShpPictInserted = false;
  ObjectInserted = false;
  AfterTableRow = false;
  FSpltPgPar = false;
  FEndingCell = false;
  fSkipDestIfUnk = false;
  FInputEnded = false;
  if (PixelsPerInch == 0) PixelsPerInch = RVGlobalPixelsPerInch > 0 ? RVGlobalPixelsPerInch : RVGetScreenPPI(nullptr);
}

UnicodeString TRVRTFReader::AnsiToUnicode(const TRVAnsiString& s, Cardinal ACodePage) const {
  return FRecords.AnsiToUnicode(s, ACodePage);
}

TRVAnsiString TRVRTFReader::UnicodeToAnsi(const UnicodeString& s) const {
  return s.empty() ? TRVAnsiString() : RVUnicodeToAnsi(FRecords.CodePage, s);
}

bool TRVRTFReader::GetWidowOrphanControl(const TRVRTFParaProperties& ParaProps) const {
  switch (ParaProps.WidowOrphanControl) {
    case rtf_woc_On: return true;
    case rtf_woc_Off: return false;
    default: return FRecords.WidowOrphanControl;
  }
}

// ---------------------------------------------------------------------------------------------
// Input

TRVRTFErrorCode TRVRTFReader::ReadFromFile(const UnicodeString& AFileName) {
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception&) {
    return rtf_ec_FileOpenError;
  }
  return ReadFromStream(*file);
}

TRVRTFErrorCode TRVRTFReader::ReadFromStream(TStream& AStream) {
  TRVRTFErrorCode result;
  try {
    Stream = &AStream;
    StreamSize = AStream.Size();
    Clear();
    InputString.assign(RVRTFInputBlock, 0);
    InputStringLength = 0;
    InputStringIndex = 0;
    FInputExhausted = false;
    FCallProgress = StreamSize > RVRTFProgressThreshold && OnProgress;
    if (FCallProgress) OnProgress(this, rvprtfprStarting, 0);
    FProgress = 0;
    FProgressCounter = RVRTFProgressRefills;
    result = ParseRTF();
  } catch (...) {
    result = rtf_ec_Exception;
  }
  InputString.clear();
  InputString.shrink_to_fit();
  Stream = nullptr;
  if (FCallProgress) {
    try {
      OnProgress(this, rvprtfprEnding, 0);
    } catch (...) {
      if (result == rtf_ec_OK) result = rtf_ec_Exception;
    }
  }
  return result;
}

void TRVRTFReader::Refill() {
  if (FCallProgress && --FProgressCounter <= 0) {
    FProgressCounter = RVRTFProgressRefills;
    const Integer percent = StreamSize > 0 ? static_cast<Integer>(Round(static_cast<long double>(Stream->Position()) * 100 / StreamSize)) : 0;
    if (percent != FProgress) {
      FProgress = percent;
      OnProgress(this, rvprtfprRunning, static_cast<Byte>(percent));
    }
  }
  const Int64 left = StreamSize - Stream->Position();
  const Integer wanted = static_cast<Integer>(std::min<Int64>(std::max<Int64>(left, 0), RVRTFInputBlock));
  const Integer got = wanted > 0 ? Stream->Read(InputString.data(), wanted) : 0;
  InputStringLength = got > 0 ? static_cast<size_t>(got) : 0;
  InputStringIndex = 0;
  // A stream that gives less than its size promised ends the input there.
  if (got <= 0) {
    FInputExhausted = true;
    // ReadChar is only called after IsEOF said False; never hand out a stale byte.
    throw EReadError("Stream read error");
  }
}

bool TRVRTFReader::IsEOF() {
  if (UseLastChar || InputStringIndex < InputStringLength) return false;
  return FInputExhausted || Stream->Position() >= StreamSize;
}

Int64 TRVRTFReader::BytesLeft() {
  Int64 left = static_cast<Int64>(InputStringLength - InputStringIndex) + (UseLastChar ? 1 : 0);
  if (!FInputExhausted) left += std::max<Int64>(StreamSize - Stream->Position(), 0);
  return left;
}

// ---------------------------------------------------------------------------------------------
// The main loop

TRVRTFErrorCode TRVRTFReader::ParseRTF() {
  const TRVRTFErrorCode ec = ReadGroups();
  // A handler that failed (or a target that refused the first item) stops the read where it
  // stands; damage in the input stops it as the input's end does.
  if (ec == rtf_ec_Aborted) return ec;
  return EndOfInput(ec);
}

TRVRTFErrorCode TRVRTFReader::ReadGroups() {
  TRVRTFErrorCode ec = rtf_ec_OK;
  while (!IsEOF()) {
    const Byte ch = ReadChar();
    if (cGroup < 0) return rtf_ec_StackUnderflow;
    TRVRTFReaderState& state = RTFState();
    if (state.ris == risBin) {
      ec = ParseChar(ch);
    } else if (ch == 13 || ch == 10) {
      continue;
    } else if (ch == '\\') {
      ec = ParseKeyword();
    } else if (ch == '{') {
      SkipNext = 0;
      ec = PushState();
    } else if (ch == '}') {
      SkipNext = 0;
      ec = PopState();
      if (ec == rtf_ec_OK && cGroup == 0) break;
    } else if (state.ris == risNorm) {
      if (SkipNext > 0) {
        --SkipNext;
      } else {
        ec = ParseChar(ch);
        // The plain text that follows in the buffer goes to the run at once: byte by byte it
        // would take the same way, with nothing to change between two of them.
        if (ec == rtf_ec_OK && state.rds == rdsNorm && state.ris == risNorm && !UseLastChar && TextW.empty() &&
            !Text.empty() && SkipNext == 0 && !(SkipHiddenText && state.CharProps().Hidden)) {
          const Byte* p = InputString.data() + InputStringIndex;
          const Byte* end = InputString.data() + InputStringLength;
          const Byte* q = p;
          while (q < end && *q != '\\' && *q != '{' && *q != '}' && *q != 10 && *q != 13 &&
                 !(*q == 9 && TabAsSeparateChar))
            ++q;
          if (q > p) {
            Text.append(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
            InputStringIndex += static_cast<size_t>(q - p);
          }
        }
      }
    } else if (state.ris == risHex) {
      const Integer digit = HexDigitValue(ch);
      if (digit < 0) return rtf_ec_InvalidHex;
      if (!HexLow) {
        HexVal = static_cast<Byte>(digit << 4);
        HexLow = true;
      } else {
        const Byte b = static_cast<Byte>(HexVal | digit);
        HexLow = false;
        state.ris = risNorm;
        if (SkipNext > 0)
          --SkipNext;
        else
          ec = ParseChar(b);
      }
    } else {
      return rtf_ec_Assertion;
    }
    if (ec != rtf_ec_OK) return ec;
  }
  return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::EndOfInput(TRVRTFErrorCode ReadResult) {
  TRVRTFErrorCode result = ReadResult;
  if (!Text.empty() || !TextW.empty()) {
    // Text without any group around it is still document text, in the tables its paragraph asks
    // for. Text of a group the input left open goes out as at the group's end, in the formatting
    // it was read with, into the cell, note or header it was read in.
    const TRVRTFErrorCode ec = result == rtf_ec_OK && cGroup == 0 ? Flush(true, true) : FlushOpenGroupText();
    // A target that refuses the first item takes nothing more.
    if (ec == rtf_ec_Aborted) return ec;
    if (result == rtf_ec_OK) result = ec;
  }
  UpdateMarker();
  for (Integer i = 0; i < CurrentNestingLevel; ++i) DoTable(rvf_tbl_TableForcedEnd);
  CurrentNestingLevel = 0;
  // A header or footer left open ends with the input, then the main text's tables around it.
  if (const TRVRTFHeaderFooterType hf = RTFState().FHFType; hf != rtf_hf_MainText) {
    if (OnHeaderFooter) {
      bool supported = true;
      OnHeaderFooter(this, hf, false, supported);
    }
    for (Integer i = 0; i < FNestingLevelBeforeHF; ++i) DoTable(rvf_tbl_TableForcedEnd);
    FNestingLevelBeforeHF = 0;
  }
  FRecords.EndOfRead();
  FInputEnded = true;
  if (result != rtf_ec_OK) return result;
  if (cGroup < 0) return rtf_ec_StackUnderflow;
  if (cGroup > 0) return rtf_ec_UnmatchedBrace;
  return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::FlushOpenGroupText() {
  TRVRTFReaderState& state = RTFState();
  if (state.rds == rdsNorm) return Flush();
  // The input ended inside a destination that reads no text (a picture, a font table, the
  // information group): the text waiting goes out in the formatting of the group it was read in,
  // whose end would have sent it, not in what the destination's keywords changed since.
  const TRVRTFReaderState* body = nullptr;
  for (auto it = SaveList.rbegin(); it != SaveList.rend() && !body; ++it)
    if ((*it)->rds == rdsNorm) body = it->get();
  if (!body) return Flush();
  TRVRTFReaderState current;
  current.Assign(state);
  state.Assign(*body);
  const TRVRTFErrorCode ec = Flush();
  state.Assign(current);
  return ec;
}

TRVRTFErrorCode TRVRTFReader::PushState() {
  if (SaveList.size() >= static_cast<size_t>(RVRTFMaxGroupDepth)) return rtf_ec_StackOverflow;
  try {
    auto saved = std::make_unique<TRVRTFReaderState>();
    saved->Assign(RTFState());
    SaveList.push_back(std::move(saved));
  } catch (const std::bad_alloc&) {
    return rtf_ec_StackOverflow;
  }
  RTFState().ris = risNorm;
  ++cGroup;
  FRecords.StartGroup();
  return rtf_ec_OK;
}

TRVRTFErrorCode TRVRTFReader::PopState() {
  if (SaveList.empty()) return rtf_ec_StackUnderflow;
  TRVRTFReaderState& state = RTFState();
  TRVRTFReaderState& source = *SaveList.back();
  TRVRTFErrorCode ec = rtf_ec_OK;
  const TRTFrds ending = state.rds;
  // 2. a style-sheet entry takes the formatting its group gave (the records do it at the end of
  //    the entry's destination, below).
  // 3. the code of a hyperlink or merge field is kept while the field's result is read
  bool codeHandedOn = false;
  if (ending == rdsFldInst) {
    const UnicodeString code = Trim(state.FieldCode);
    if (IsHyperlinkField(code) || IsMergeField(code)) {
      source.FieldCode = code;
      codeHandedOn = true;
    }
    source.FFieldInserted = state.FFieldInserted;
  }
  // 4, 5.
  const bool noteEnd = state.FInNote && !source.FInNote;
  if (ending == rdsNorm) {
    if (noteEnd) {
      ec = OutputChar(13, false, false);
      Position = rtf_ts_ContinuePara;
    } else if (ProcessFinalPar && cGroup == 1) {
      ec = OutputChar(13, false, false);
    } else {
      ec = Flush();
    }
    if (ec != rtf_ec_OK) return ec;
  }
  // 6.
  if (cGroup == 1) {
    UpdateMarker();
    if (OnEndParsing) OnEndParsing(this);
  }
  // 7.
  if (source.rds != ending ||
      (ending == rdsFldInst && !codeHandedOn && !state.FieldCode.empty() && state.FieldCode != source.FieldCode)) {
    ec = EndDestination(ending, source.rds);
    if (ec != rtf_ec_OK) return ec;
  }
  // 8.
  if (state.FHFType != source.FHFType && state.FHFType != rtf_hf_MainText) {
    CloseAllTables();
    if (OnHeaderFooter) {
      bool supported = true;
      OnHeaderFooter(this, state.FHFType, false, supported);
    }
    Position = FPositionBeforeHF;
    CurrentNestingLevel = FNestingLevelBeforeHF;
    FNestingLevelBeforeHF = 0;
  }
  // 9, 10.
  if (ending == rdsFldInst && state.FFieldInserted) source.FFieldInserted = true;
  state.Assign(source);
  // 11.
  if (noteEnd) {
    CloseTables();
    if (OnNote) OnNote(this, rtf_ne_End, Position);
  }
  // 12.
  if (ending == rdsPN && state.rds != rdsPN) FRecords.TakeOldStyleMarker();
  if (FPicture && cGroup <= FPictureGroup) FPicture.reset();
  if (FObject && cGroup <= FObjectGroup) FObject.reset();
  // 13.
  SaveList.pop_back();
  --cGroup;
  return rtf_ec_OK;
}

TRVRTFReaderState* TRVRTFReader::SavedStateBut(TRTFrds Skip1, TRTFrds Skip2) const {
  for (auto it = SaveList.rbegin(); it != SaveList.rend(); ++it)
    if ((*it)->rds != Skip1 && (*it)->rds != Skip2) return it->get();
  return nullptr;
}

TRTFrds TRVRTFReader::SavedDestinationBut(TRTFrds Skip1, TRTFrds Skip2) const {
  const TRVRTFReaderState* state = SavedStateBut(Skip1, Skip2);
  return state ? state->rds : rdsNorm;
}

// ---------------------------------------------------------------------------------------------
// Keywords

TRVRTFErrorCode TRVRTFReader::ParseKeyword() {
  lParam = 0;
  if (IsEOF()) return rtf_ec_EndOfFile;
  Byte ch = ReadChar();
  if (!RVRTFIsLetter(ch)) {
    const char symbol = static_cast<char>(ch);
    return TranslateKeyword(std::string_view(&symbol, 1), 0, false);
  }
  char word[RVRTFMaxKeywordLetters + 1];
  size_t length = 0;
  // Most control words lie in the buffer whole, with the byte that ends them: they are taken
  // from there at once.
  if (!UseLastChar) {
    const Byte* begin = InputString.data() + InputStringIndex;
    const Byte* end = InputString.data() + InputStringLength;
    const Byte* q = begin;
    while (q < end && RVRTFIsLetter(*q)) ++q;
    const Byte* r = q;
    const bool negative = r < end && *r == '-';
    if (negative) ++r;
    const Byte* digits = r;
    while (r < end && RVRTFIsDigit(*r) && r - digits < 12) ++r;
    if (r < end && !RVRTFIsDigit(*r) && r - digits < 12) {
      length = std::min<size_t>(static_cast<size_t>(q - begin), sizeof word - 1);
      word[0] = static_cast<char>(ch);
      std::memcpy(word + 1, begin, length);
      ++length;
      Int64 value = 0;
      for (const Byte* d = digits; d < r; ++d) value = value * 10 + (*d - '0');
      const bool fParam = r > digits;
      const Integer param = !fParam || value > INT_MAX ? 0 : static_cast<Integer>(negative ? -value : value);
      InputStringIndex = static_cast<size_t>(r - InputString.data()) + (*r == ' ' ? 1 : 0);
      lParam = param;
      return TranslateKeyword(std::string_view(word, length), param, fParam);
    }
  }
  // The input must not end inside a control word: what follows it decides where it ends.
  do {
    if (length < sizeof word) word[length++] = static_cast<char>(ch);
    if (IsEOF()) return rtf_ec_Exception;
    ch = ReadChar();
  } while (RVRTFIsLetter(ch));
  bool negative = false;
  if (ch == '-') {
    negative = true;
    if (IsEOF()) return rtf_ec_Exception;
    ch = ReadChar();
  }
  bool fParam = false;
  Integer param = 0;
  if (RVRTFIsDigit(ch)) {
    fParam = true;
    Int64 value = 0;
    bool tooLarge = false;
    do {
      if (!tooLarge) {
        value = value * 10 + (ch - '0');
        tooLarge = value > INT_MAX;
      }
      if (IsEOF()) return rtf_ec_Exception;
      ch = ReadChar();
    } while (RVRTFIsDigit(ch));
    param = tooLarge ? 0 : static_cast<Integer>(negative ? -value : value);
  }
  if (ch != ' ') UnreadChar();
  lParam = param;
  return TranslateKeyword(std::string_view(word, length), param, fParam);
}

TRVRTFErrorCode TRVRTFReader::TranslateKeyword(std::string_view Keyword, Integer Param, bool fParam) {
  if (OnTranslateKeyword) {
    TRVAnsiString text;
    bool doDefault = true;
    OnTranslateKeyword(this, TRVAnsiString(Keyword), Param, fParam, text, doDefault);
    for (char c : text)
      if (const TRVRTFErrorCode ec = ParseChar(static_cast<Byte>(c)); ec != rtf_ec_OK) return ec;
    if (!doDefault) return rtf_ec_OK;
  }
  const Integer index = CachedFindKeyword(Keyword);
  if (index < 0) {
    TRVRTFCharProperties& cp = RTFState().CharProps();
    if (RTFState().rds == rdsNorm && cp.CanParseKeyword(TRVAnsiString(Keyword))) {
      const TRVRTFErrorCode ec = Flush(false, true);
      if (ec != rtf_ec_OK) return ec;
      RTFState().CharProps().ParseKeyword(TRVAnsiString(Keyword), Param, fParam);
    } else if (fSkipDestIfUnk) {
      RTFState().rds = rdsSkip;
    }
    fSkipDestIfUnk = false;
    return rtf_ec_OK;
  }
  fSkipDestIfUnk = false;
  return DispatchKeyword(RVRTFKeywordTable()[index], Param, fParam);
}

Integer TRVRTFReader::CachedFindKeyword(std::string_view Keyword) {
  constexpr size_t slots = 512;
  if (Keyword.empty() || Keyword.size() > RVRTFMaxKeywordLetters) return FindKeyword(Keyword);
  if (!FKeywordCache) FKeywordCache = std::make_unique<TKeywordCacheEntry[]>(slots);
  // Most words have at most 8 letters: they are hashed and compared as one number. Two entries
  // share a hash, so that two words met in turn do not keep taking each other's place.
  const size_t n = Keyword.size();
  uint64_t head = 0;
  std::memcpy(&head, Keyword.data(), std::min<size_t>(n, 8));
  uint64_t h = head ^ (static_cast<uint64_t>(n) << 56);
  for (size_t i = 8; i < n; ++i) h = (h ^ static_cast<Byte>(Keyword[i])) * 0x100000001B3ull;
  static_assert(slots == 512, "256 pairs: the pair is the hash's top 8 bits");
  TKeywordCacheEntry* pair = &FKeywordCache[((h * 0x9E3779B97F4A7C15ull) >> 56) * 2];
  const auto same = [&](const TKeywordCacheEntry& e) {
    return e.Length == n && e.Head == head && (n <= 8 || std::memcmp(e.Word + 8, Keyword.data() + 8, n - 8) == 0);
  };
  if (same(pair[0])) return pair[0].Index;
  if (same(pair[1])) return pair[1].Index;
  pair[1] = pair[0];
  TKeywordCacheEntry& e = pair[0];
  e.Index = FindKeyword(Keyword);
  e.Length = static_cast<Byte>(n);
  e.Head = head;
  std::memcpy(e.Word, Keyword.data(), n);
  return e.Index;
}

TRVRTFErrorCode TRVRTFReader::DispatchKeyword(const TRVRTFsymbol& Entry, Integer Param, bool fParam) {
  const Byte idx = static_cast<Byte>(Entry.Idx);
  switch (Entry.Kwd) {
    case rtf_kwd_Char:
      if (SkipNext > 0) {
        --SkipNext;
        return rtf_ec_OK;
      }
      return ParseChar(idx);
    case rtf_kwd_WideChar:
      if (SkipNext > 0) {
        --SkipNext;
        return rtf_ec_OK;
      }
      if (RTFState().rds == rdsNorm && OnNewUnicodeText) return OutputUnicodeChar(static_cast<Char>(Entry.DefValue));
      if (idx != 0) return ParseChar(idx);
      return rtf_ec_OK;
    case rtf_kwd_Dest:
      return ChangeDestination(static_cast<TRVRTFDestAction>(idx));
    case rtf_kwd_Prop: {
      const Integer value = Entry.UseDef || !fParam ? Entry.DefValue : Param;
      const auto action = static_cast<TRVRTFPropAction>(idx);
      if (RTFState().rds == rdsNorm && (Entry.AffectTo == rtf_af_CharProp || Entry.AffectTo == rtf_af_BothProp)) {
        if (action != rtf_prop_Hidden && HighSurrogatePending()) return ApplyCharPropKeepingPair(action, value);
        const TRVRTFErrorCode ec = Flush(false, true);
        if (ec != rtf_ec_OK) return ec;
      }
      return ApplyProp(action, value);
    }
    case rtf_kwd_Spec:
      lParam = Param;
      return ParseSpecialKeyword(idx);
    default:
      return rtf_ec_BadTable;
  }
}

TRVRTFErrorCode TRVRTFReader::ApplyProp(TRVRTFPropAction Action, Integer Value) {
  if (FRecords.ApplyPropChange(Action, Value)) return rtf_ec_OK;
  return ReaderPropChange(Action, Value);
}

bool TRVRTFReader::HighSurrogatePending() const { return !TextW.empty() && TextW.back() >= 0xD800 && TextW.back() <= 0xDBFF; }

namespace {
// Whether two character records give text the same look (the \uc count is no formatting).
bool RVRTFSameTextFormatting(const TRVRTFCharProperties& a, const TRVRTFCharProperties& b) {
  return a.Hidden == b.Hidden && a.IsProtected == b.IsProtected && a.BiDiMode == b.BiDiMode && a.Color == b.Color &&
         a.BackColor == b.BackColor && a.UnderlineColor == b.UnderlineColor && a.BorderColor == b.BorderColor &&
         a.SizeDouble == b.SizeDouble && a.FontIndex == b.FontIndex && a.CharScaleX == b.CharScaleX &&
         a.VShiftPt == b.VShiftPt && a.CharSpacingTw == b.CharSpacingTw && a.FHighlight == b.FHighlight &&
         a.StyleSheetIndex == b.StyleSheetIndex && a.BorderWidthTw == b.BorderWidthTw &&
         a.BorderSpacingTw == b.BorderSpacingTw && a.Style == b.Style && a.StyleEx == b.StyleEx &&
         a.SScriptType == b.SScriptType && a.Language == b.Language && a.FontName == b.FontName &&
         a.UnderlineType == b.UnderlineType && a.BorderType == b.BorderType;
}
}  // namespace

// Writers split a character beyond the basic plane with \uc (or another word that changes nothing
// of the look) between its two halves: the first half then waits for its partner in the same run.
// A word that does change the look ends the run as any would, in the look it was collected in,
// but the first half goes on waiting in the new run: a character is never cut in two.
TRVRTFErrorCode TRVRTFReader::ApplyCharPropKeepingPair(TRVRTFPropAction Action, Integer Value) {
  TRVRTFCharProperties& props = RTFState().CharProps();
  const std::unique_ptr<TRVRTFCharProperties> before = RVCreateRTFCharProperties();
  before->Assign(props);
  before->FontName = props.FontName;
  TRVRTFErrorCode ec = ApplyProp(Action, Value);
  if (ec != rtf_ec_OK) return ec;
  TRVRTFCharProperties& now = RTFState().CharProps();
  if (RVRTFSameTextFormatting(*before, now)) return rtf_ec_OK;
  const std::unique_ptr<TRVRTFCharProperties> after = RVCreateRTFCharProperties();
  after->Assign(now);
  after->FontName = now.FontName;
  now.Assign(*before);
  const Char high = TextW.back();
  TextW.pop_back();
  ec = Flush(false, true);
  TRVRTFCharProperties& restored = RTFState().CharProps();
  restored.Assign(*after);
  restored.FontName = after->FontName;
  if (ec == rtf_ec_OK) TextW += high;
  return ec;
}

TRVRTFErrorCode TRVRTFReader::ParseSpecialKeyword(Integer Action) {
  TRVRTFReaderState& state = RTFState();
  if ((state.rds == rdsSkip || state.rds == rdsUpr) && Action != rtf_spec_Bin) return rtf_ec_OK;
  switch (Action) {
    case rtf_spec_Bin:
      if (lParam > 0) {
        // Binary data cannot be longer than what is left: a count beyond it is a cut file.
        if (lParam > BytesLeft()) return rtf_ec_UnmatchedBrace;
        state.ris = risBin;
        cbBin = lParam;
      }
      return rtf_ec_OK;
    case rtf_spec_Hex:
      state.ris = risHex;
      HexLow = false;
      HexVal = 0;
      return rtf_ec_OK;
    case rtf_spec_SkipDest:
      fSkipDestIfUnk = true;
      return rtf_ec_OK;
    default:
      return rtf_ec_BadTable;
  }
}

// The property keywords that act on the reader itself, and those of pictures and objects.
TRVRTFErrorCode TRVRTFReader::ReaderPropChange(TRVRTFPropAction Action, Integer Value) {
  TRVRTFReaderState& state = RTFState();
  if (state.rds == rdsPict) {
    PictureProp(Action, Value);
    return rtf_ec_OK;
  }
  if (state.rds == rdsObject) {
    ObjectProp(Action, Value);
    return rtf_ec_OK;
  }
  switch (Action) {
    case rtf_prop_Unicode:
      return UnicodeKeyword(Value);
    case rtf_prop_Page:
      return PageBreak();
    case rtf_prop_SplitPageParagraph:
      FSpltPgPar = Value != 0;
      return rtf_ec_OK;
    case rtf_prop_EndNote:
      return NoteKeyword(Action);
    // A note's mark is a character of body text: in the font and colour tables, the style
    // sheet, the information group, the list tables, a bookmark's name or a field's instructions
    // it marks nothing.
    case rtf_prop_NoteCharacter:
      return state.rds == rdsNorm ? NoteKeyword(Action) : rtf_ec_OK;
    // Cell and row marks end a cell of the document's text only where a paragraph mark ends a
    // paragraph: in the font table, the style sheet, the information group, the list tables, a
    // bookmark's name or a field's instructions they mean nothing.
    case rtf_prop_Row:
      return state.rds == rdsNorm ? EndRow() : rtf_ec_OK;
    case rtf_prop_Cell:
      return state.rds == rdsNorm ? EndCell() : rtf_ec_OK;
    case rtf_prop_Hidden:
      return HiddenChange(Value != 0);
    default:
      return rtf_ec_OK;
  }
}

TRVRTFErrorCode TRVRTFReader::UnicodeKeyword(Integer Value) {
  TRVRTFReaderState& state = RTFState();
  const Char c = static_cast<Char>(static_cast<uint32_t>(Value) & 0xFFFF);
  const Integer skip = state.CharProps().FSkipAnsiCount;
  switch (state.rds) {
    case rdsNorm:
      if (!OnNewUnicodeText) return rtf_ec_OK;
      SkipNext = skip;
      return OutputUnicodeChar(c);
    case rdsFontTable:
    case rdsStyleSheetEntry:
    case rdsBmkStart:
    case rdsAuthor:
    case rdsTitle:
    case rdsDocComm:
    case rdsFldInst:
    case rdsPNTextAfter:
    case rdsPNTextBefore:
    case rdsListLevelText:
    case rdsLOListLevelText:
      SkipNext = skip;
      return OutputUnicodeChar(c);
    default: {
      if (skip <= 0) return rtf_ec_OK;
      SkipNext = skip;
      for (char b : UnicodeToAnsi(UnicodeString(1, c)))
        if (const TRVRTFErrorCode ec = ParseChar(static_cast<Byte>(b)); ec != rtf_ec_OK) return ec;
      return rtf_ec_OK;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Characters and destinations

TRVRTFErrorCode TRVRTFReader::ParseChar(Byte b) {
  TRVRTFReaderState& state = RTFState();
  TRVRTFErrorCode ec = rtf_ec_OK;
  switch (state.rds) {
    case rdsNorm:
      if ((b == 10 || b == 13) && OnUpdateMarker) {
        UpdateMarker();
        ec = OutputChar(b, true, true);
        UpdateMarker();
      } else {
        ec = OutputChar(b, true, true);
      }
      break;
    case rdsPict:
      ec = PictureData(b);
      break;
    case rdsObjData:
      ec = ObjectData(b);
      break;
    case rdsFldInst:
      if (b < 0x80)
        state.FieldCode += static_cast<Char>(b);
      else
        state.FieldCode += AnsiToUnicode(TRVAnsiString(1, static_cast<char>(b)), FRecords.FFieldCodePage);
      break;
    default:
      FRecords.CollectByte(b);
      break;
  }
  // The picture reader may have moved on to text mode already; the count belongs to the group
  // that was binary when the byte came.
  if (state.ris == risBin && --cbBin < 1) state.ris = risNorm;
  return ec;
}

TRVRTFErrorCode TRVRTFReader::ChangeDestination(TRVRTFDestAction Dest) {
  TRVRTFReaderState& state = RTFState();
  if (state.rds == rdsUpr) {
    if (Dest == rtf_dst_UD) state.rds = SavedDestinationBut(rdsUpr, rdsUpr);
    return rtf_ec_OK;
  }
  if (state.rds == rdsSkip) return rtf_ec_OK;
  switch (Dest) {
    case rtf_dst_ShpPict:
      state.rds = state.rds == rdsFldInst ? rdsSkip : rdsShpPict;
      return rtf_ec_OK;
    // The stand-in of a shape picture, for readers without shapes, is body text only where the
    // group around it is: in the font and colour tables, the style sheet, the information group,
    // the list tables or a field's instructions it would carry its picture or text into the
    // document.
    case rtf_dst_NonShpPict:
      state.rds = state.rds != rdsNorm || ShpPictInserted ? rdsSkip : rdsNorm;
      return rtf_ec_OK;
    case rtf_dst_Pict:
      if (state.rds == rdsFldInst) {
        state.rds = rdsSkip;
        return rtf_ec_OK;
      }
      if (FPicture) return rtf_ec_InvalidPicture;
      if (OnNewPicture) {
        FPicture = std::make_unique<TRVRTFPicture>();
        FPicture->ShpPict = state.rds == rdsShpPict;
        FPictureGroup = cGroup;
      }
      state.rds = rdsPict;
      PicHexStrt = true;
      PicHexVal = 0;
      return rtf_ec_OK;
    case rtf_dst_BkmkStart: {
      const TRVRTFErrorCode ec = Flush(true, true);
      if (ec != rtf_ec_OK) return ec;
      RTFState().FBmkStartName.clear();
      FRecords.FTmpString.clear();
      RTFState().rds = rdsBmkStart;
      return rtf_ec_OK;
    }
    case rtf_dst_Field: {
      const TRVRTFErrorCode ec = Flush(true, true);
      if (ec != rtf_ec_OK) return ec;
      RTFState().rds = rdsField;
      return rtf_ec_OK;
    }
    case rtf_dst_FldInst:
      if (state.rds == rdsField) {
        state.FieldCode.clear();
        state.FFieldInserted = false;
        state.FFieldPictureIncluded = false;
        state.FInvalidFieldPicture.reset();
        state.rds = rdsFldInst;
        FRecords.FFieldCodePage = FRecords.GetCurrentCodePage();
      }
      return rtf_ec_OK;
    case rtf_dst_FldRslt:
      if (state.FFieldInserted) {
        state.rds = rdsSkip;
        state.FFieldInserted = false;
      } else {
        state.rds = rdsNorm;
      }
      return rtf_ec_OK;
    case rtf_dst_NestTableProps:
      state.rds = rdsNorm;
      return rtf_ec_OK;
    case rtf_dst_NoNestTables:
      if (FNestedRowEnded) FNestedTableMarked = true;
      state.rds = rdsSkip;
      return rtf_ec_OK;
    case rtf_dst_Header:
    case rtf_dst_HeaderR:
      return HeaderFooterStart(rtf_hf_Header);
    case rtf_dst_Footer:
    case rtf_dst_FooterR:
      return HeaderFooterStart(rtf_hf_Footer);
    case rtf_dst_HeaderL:
      return HeaderFooterStart(rtf_hf_HeaderL);
    case rtf_dst_FooterL:
      return HeaderFooterStart(rtf_hf_FooterL);
    case rtf_dst_HeaderF:
      return HeaderFooterStart(rtf_hf_HeaderF);
    case rtf_dst_FooterF:
      return HeaderFooterStart(rtf_hf_FooterF);
    case rtf_dst_Footnote:
      return FootnoteStart();
    case rtf_dst_Object:
      if (OnNewObject) {
        FObject = std::make_unique<TRVRTFObject>();
        FObjectGroup = cGroup;
        state.rds = rdsObject;
      } else {
        state.rds = rdsNorm;
      }
      return rtf_ec_OK;
    case rtf_dst_ObjData:
      if (state.rds == rdsObject) {
        state.rds = rdsObjData;
        ObjectInserted = false;
        PicHexStrt = true;
        PicHexVal = 0;
      } else {
        state.rds = rdsSkip;
      }
      return rtf_ec_OK;
    case rtf_dst_Result:
      state.rds = ObjectInserted ? rdsSkip : rdsNorm;
      return rtf_ec_OK;
    case rtf_dst_Upr:
      state.rds = rdsUpr;
      return rtf_ec_OK;
    default:
      if (!FRecords.ChangeTableDestination(Dest, static_cast<bool>(OnStyleSheet))) state.rds = rdsSkip;
      return rtf_ec_OK;
  }
}

TRVRTFErrorCode TRVRTFReader::EndDestination(TRTFrds Ending, TRTFrds Into) {
  switch (Ending) {
    case rdsPict:
      return EndPicture();
    case rdsObjData:
      return EndObjectData();
    case rdsObject:
      FObject.reset();
      return rtf_ec_OK;
    case rdsBmkStart: {
      TRVRTFReaderState& state = RTFState();
      FRecords.AppendCollectedTo(state.FBmkStartName);
      if (OnBookmarkStart) OnBookmarkStart(this, state.FBmkStartName);
      state.FBmkStartName.clear();
      return rtf_ec_OK;
    }
    case rdsFldInst:
      return EndFieldInstruction();
    case rdsField:
      return EndField();
    case rdsStyleSheet:
      FRecords.EndDestination(Ending, Into);
      if (OnStyleSheet) OnStyleSheet(this);
      return rtf_ec_OK;
    default:
      FRecords.EndDestination(Ending, Into);
      return rtf_ec_OK;
  }
}
