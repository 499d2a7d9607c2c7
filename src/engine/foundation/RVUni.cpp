/*
 * Converts text between code pages, UTF-8, raw little-endian bytes and 16-bit strings, guesses
 * whether data is Unicode, steps through text by character and prepares it for display. The
 * stream, string and file forms mostly wrap one core routine, such as RVReadRawUnicode or
 * RVTestStreamUnicode. Code page conversions fall back to question marks instead of raising, while
 * raw data of odd length raises the Unicode error. The platform flags are shared state that the
 * stepping and display routines read on each call.
 */
#include "RVUni.h"

#include <algorithm>

#include "Classes.h"
#include "CodePage.h"
#include "SysUtils.h"

#include "RVErrors.h"
#define RV_RAISE_UNICODE_ERROR() RaiseVazeVedaError(TRVErrorMessage::rverrUnicode)

Boolean RVIsNTPlatform = true;
Boolean RVIsVistaOrLater = true;
Boolean RVIsWin10OrLater = true;
// While this is null, the ShowSoftHyphens argument alone decides; once set, both must be true for
// soft hyphens to be shown.
Boolean (*RVSoftHyphenIsShownSpecialCharacter)() = nullptr;

namespace {
// What the platform layer reports as the system: the NT family (platform identifier 2), 10.0.
constexpr Integer kPlatformIdNT = 2;
constexpr Integer kPlatformMajorVersion = 10;

constexpr Char kSoftHyphen = 0x00AD;
constexpr Char kNotSign = 0x00AC;
constexpr Char kNonBreakingHyphen = 0x2011;
constexpr Char kZeroWidthSpace = 0x200B;
constexpr Char kWordJoiner = 0x2060;
// Even, so that a string cut to this length still ends on a whole 16-bit unit.
constexpr Integer kUnicodeTestBytes = 500;
}  // namespace

// With the constants above, 2 and 10, all three flags come out true, the same as their initial
// values.
void RVInitOSVersionFlags() {
  RVIsNTPlatform = kPlatformIdNT == 2;
  RVIsVistaOrLater = RVIsNTPlatform && kPlatformMajorVersion >= 6;
  RVIsWin10OrLater = RVIsNTPlatform && kPlatformMajorVersion >= 10;
  // Outside the NT family the formatting canvas would drop to a tenfold scale; our platform is
  // always of the NT family, so the formatting canvas keeps its defaults.
}

// ---------------------------------------------------------------------------------------------

Boolean RVIsMultiByteSystem() { return CodePageMaxCharSize(CP_ACP) > 1; }

// Charset 2 depends on the system: 1252 where the ANSI code page is multibyte, otherwise 0.
// Charsets that are not listed, 1 among them, get CP_ACP.
Cardinal RVCharsetToCodePage(TFontCharset Charset) {
  switch (Charset) {
    case 0:
    case 254: return 1252;
    case 2: return RVIsMultiByteSystem() ? 1252 : 0;
    case 77: return CP_MACCP;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return CP_OEMCP;
    default: return CP_ACP;
  }
}

// The result 0 marks listed charsets for which no single language is chosen; a charset missing
// from the list gives 1024 instead, so callers can tell the two apart.
Word RVCharsetToLanguage(TFontCharset Charset) {
  switch (Charset) {
    case 128: return 1041;
    case 129: return 1042;
    case 130: return 2066;
    case 134: return 2052;
    case 136: return 1028;
    case 161: return 1032;
    case 162: return 1055;
    case 163: return 1066;
    case 177: return 1037;
    case 204: return 1049;
    case 222: return 1054;
    case 0:
    case 1:
    case 178:
    case 186:
    case 238: return 0;
    default: return 1024;
  }
}

// The primary language fills the low ten bits and the sublanguage the bits above: 9 with
// SUBLANG_DEFAULT (1) gives 0x0409.
Cardinal RVPrimaryLanguageToLocale(Word PrimaryLanguage) {
  return MAKELCID(MAKELANGID(PrimaryLanguage, SUBLANG_DEFAULT), SORT_DEFAULT);
}

// The locale data arrives as text, so a missing or non-numeric answer falls through to the
// system's ANSI code page.
Cardinal RVLocaleToCodePage(Cardinal Locale) {
  Integer cp;
  if (TryStrToInt(GetLocaleInfo(Locale, LOCALE_IDEFAULTANSICODEPAGE), cp)) return static_cast<Cardinal>(cp);
  return GetACP();
}

// ---------------------------------------------------------------------------------------------

TRVUnicodeString RVAnsiToUnicode(Cardinal CodePage, const TRVAnsiString& s) {
  // Tries the wanted code page, then the system's ANSI one unless that was the first try. If both
  // fail, the result has one question mark per input byte, so it is never empty for non-empty
  // input.
  TRVUnicodeString r;
  if (s.empty()) return r;
  if (TryCodePageToUnicode(s, CodePage, r, MB_PRECOMPOSED)) return r;
  if (CodePage != CP_ACP && TryCodePageToUnicode(s, CP_ACP, r, MB_PRECOMPOSED)) return r;
  return TRVUnicodeString(s.size(), u'?');
}

// Follows the same order of attempts as RVAnsiToUnicode; the last resort is one question mark per
// 16-bit unit, so a surrogate pair yields two.
TRVAnsiString RVUnicodeToAnsi(Cardinal CodePage, const TRVUnicodeString& s) {
  TRVAnsiString r;
  if (s.empty()) return r;
  if (TryUnicodeToCodePage(s, CodePage, r, "?")) return r;
  if (CodePage != CP_ACP && TryUnicodeToCodePage(s, CP_ACP, r, "?")) return r;
  return TRVAnsiString(s.size(), '?');
}

// Each byte moves to the range 0xF000..0xF0FF, for example 0x41 to 0xF041. The cast to unsigned
// char keeps bytes from 0x80 up from being sign-extended and landing below 0xF000.
TRVUnicodeString RVSymbolAnsiToPrivateUse(const TRVAnsiString& s) {
  TRVUnicodeString r(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); ++i) r[i] = static_cast<Char>(0xF000 + static_cast<unsigned char>(s[i]));
  return r;
}

TRVUnicodeString RVAnsiOrUTF8ToUnicode(const TRVAnsiString& s, Boolean UTF8) {
  return UTF8 ? RVUTF8ToUnicode(s) : RVAnsiToUnicode(CP_ACP, s);
}

TRVAnsiString RVUnicodeToAnsiOrUTF8(const TRVUnicodeString& s, Boolean UTF8) {
  return UTF8 ? UnicodeToUTF8(s) : RVUnicodeToAnsi(CP_ACP, s);
}

TRVUnicodeString RVUTF8ToUnicode(const TRVRawByteString& s) {
  TRVUnicodeString r;
  TryCodePageToUnicode(s, CP_UTF8, r);
  return r;
}

UnicodeString RVUTF8ToStr(const TRVRawByteString& s) { return RVUTF8ToUnicode(s); }

// The low byte comes first whatever the machine's byte order: the bytes 0x41 0x04 give 0x0441. A
// byte order mark is kept as an ordinary unit.
TRVUnicodeString RVRawBytesToUnicode(const TRVRawByteString& s) {
  if (s.size() % 2 != 0) RV_RAISE_UNICODE_ERROR();
  TRVUnicodeString r(s.size() / 2, u'\0');
  for (size_t i = 0; i < r.size(); ++i)
    r[i] = static_cast<Char>(static_cast<unsigned char>(s[2 * i]) | (static_cast<unsigned char>(s[2 * i + 1]) << 8));
  return r;
}

TRVRawByteString RVUnicodeToRawBytes(const TRVUnicodeString& s) {
  TRVRawByteString r(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    r[2 * i] = static_cast<char>(s[i] & 0xFF);
    r[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  return r;
}

// Works in place and returns the position just after the last swapped unit; a count of zero or
// less changes nothing.
Char* RVSwapWordBytes(Char* p, Integer Count) {
  for (Integer i = 0; i < Count; ++i, ++p) *p = static_cast<Char>((*p >> 8) | (*p << 8));
  return p;
}

// The result points into s, so it lasts only until s is changed or destroyed. Text with a reversed
// mark is swapped in place, but the mark itself stays 0xFFFE, so a second call on the same string
// would swap the text back.
Char* RVSkipUnicodeBOM(TRVUnicodeString& s) {
  Char* p = s.data();
  if (s.empty()) return p;
  if (p[0] == 0xFEFF) return p + 1;
  if (p[0] == 0xFFFE) {
    RVSwapWordBytes(p + 1, static_cast<Integer>(s.size()) - 1);
    return p + 1;
  }
  return p;
}

TRVUnicodeString RVReadRawUnicode(TCustomMemoryStream& Stream) {
  // Reads from the current position to the end, not from the start. The length is checked before
  // reading, so an odd remainder raises with the position unmoved.
  Int64 pos = Stream.Position();
  Int64 size = Stream.Size();
  Int64 count = size > pos ? size - pos : 0;
  if (count % 2 != 0) RV_RAISE_UNICODE_ERROR();
  TRVUnicodeString r(static_cast<size_t>(count / 2), u'\0');
  if (count > 0) Stream.ReadBuffer(r.data(), static_cast<Integer>(count));
  // The stream holds little-endian units; this machine reads them as they are.
  return r;
}

TRVAnsiString RVReadUnicodeAsAnsi(TCustomMemoryStream& Stream, Cardinal CodePage) {
  return RVUnicodeToAnsi(CodePage, RVReadRawUnicode(Stream));
}

void RVCopyUnicodeAsAnsi(TCustomMemoryStream& Source, TStream& Target, Cardinal CodePage) {
  TRVAnsiString s = RVReadUnicodeAsAnsi(Source, CodePage);
  if (!s.empty()) Target.WriteBuffer(s.data(), static_cast<Integer>(s.size()));
}

// ---------------------------------------------------------------------------------------------

Integer RVTestStreamUnicode(TStream& Stream) {
  // The size is that of the whole stream but reading begins at the current position, so the stream
  // should be at its start. The position is not restored afterwards.
  try {
    Int64 size = Stream.Size();
    if (size == 0) return rvutEmpty;
    if (size % 2 != 0) return rvutOddSize;
    unsigned char mark[2];
    Stream.ReadBuffer(mark, 2);
    if ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)) return rvutUnicode;
    Integer count = static_cast<Integer>(std::min<Int64>(size - 2, kUnicodeTestBytes));
    std::string buf(static_cast<size_t>(count), '\0');
    if (count > 0) Stream.ReadBuffer(buf.data(), count);
    // Without a mark, a zero byte is the evidence: Latin letters stored as 16-bit units have a
    // zero high byte, which plain 8-bit text does not contain. Text in other scripts may hold
    // none, hence the separate rvutNoZero answer.
    return buf.find('\0') != std::string::npos ? rvutUnicode : rvutNoZero;
  } catch (...) {
    return rvutError;
  }
}

namespace {
// Runs a stream test on the file opened for reading (writing denied to others); onError when the
// file cannot be opened.
template <typename R, typename Test>
R TestFile(const UnicodeString& FileName, R onError, Test test) {
  try {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    return test(f);
  } catch (...) {
    return onError;
  }
}
}  // namespace

Integer RVTestFileUnicode(const UnicodeString& FileName) {
  return TestFile(FileName, rvutError, [](TStream& f) { return RVTestStreamUnicode(f); });
}

Integer RVTestStringUnicode(const TRVRawByteString& s) {
  // Parity is checked on the full length, since the cut below would turn a long odd string into an
  // even one.
  if (s.size() % 2 != 0) return rvutOddSize;
  TBytesStream stream(s.substr(0, std::min<size_t>(s.size(), kUnicodeTestBytes)));
  return RVTestStreamUnicode(stream);
}

Boolean RVStreamHasUTF8BOM(TStream& Stream) {
  try {
    // Too short for the three-byte mark. Otherwise the test advances the stream by three bytes and
    // leaves it there, whether or not the mark is found.
    if (Stream.Size() <= 2) return false;
    unsigned char mark[3];
    Stream.ReadBuffer(mark, 3);
    return mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF;
  } catch (...) {
    return false;
  }
}

Boolean RVFileHasUTF8BOM(const UnicodeString& FileName) {
  return TestFile(FileName, false, [](TStream& f) { return RVStreamHasUTF8BOM(f); });
}

// ---------------------------------------------------------------------------------------------

Cardinal RVSurrogatePairToCodePoint(Char High, Char Low) {
  if (!RVIsHighSurrogate(High) || !RVIsLowSurrogate(Low)) return 0;
  // For 0xD83D 0xDE00: 0x3D * 1024 + 0x200 + 0x10000 = 0x1F600. A valid pair gives at least
  // 0x10000, so the 0 returned above cannot be mistaken for one.
  return (static_cast<Cardinal>(High) - 0xD800) * 1024 + (static_cast<Cardinal>(Low) - 0xDC00) + 0x10000;
}

TRVUnicodeString RVCodePointToString(Cardinal CodePoint) {
  if (CodePoint <= 0xFFFF) return TRVUnicodeString(1, static_cast<Char>(CodePoint));
  // Beyond the last plane there is no pair; the replacement character keeps the text valid.
  if (CodePoint > 0x10FFFF) return TRVUnicodeString(1, static_cast<Char>(0xFFFD));
  // The 20 bits left are split ten and ten: 0x1F600 leaves 0xF600, whose halves 0x3D and 0x200
  // give 0xD83D 0xDE00.
  Cardinal v = CodePoint - 0x10000;
  return TRVUnicodeString{static_cast<Char>(0xD800 + (v >> 10)), static_cast<Char>(0xDC00 + (v & 0x3FF))};
}

const Char* RVNextCharPtr(const Char* p) {
  // At the terminator there is no next character to step to.
  if (!p || *p == 0) return p;
  if (RVIsHighSurrogate(*p)) {
    // A high surrogate without its partner counts as a character of one unit.
    if (!RVIsLowSurrogate(p[1])) return p + 1;
    // A pair is one character, and the marks after it belong to it as they do to any other
    // character: the step forward ends where the step back from there begins.
    return RVIsNTPlatform ? CharNextW(p) : p + 2;
  }
  const Char* q = RVIsNTPlatform ? CharNextW(p) : p + 1;
  if (RVIsLowSurrogate(*q)) {
    // The step must not end on a low surrogate. After a longer step it backs up one unit, to where
    // a pair would begin; a low surrogate right after the first unit is taken in with it.
    if (q - p > 1)
      --q;
    else
      ++q;
  }
  return q;
}

const Char* RVPrevCharPtr(const Char* Start, const Char* Current) {
  if (!Start || !Current || Current <= Start) return Current;
  const Char* c = Current;
  // Current is read here, so it must point at a readable unit, such as the terminator at the end
  // of the text. From the middle of a pair the step starts at its high half, which cannot lie
  // before Start because Current is beyond it.
  if (RVIsLowSurrogate(*c)) --c;
  const Char* q = RVIsNTPlatform ? CharPrevW(Start, c) : (c > Start ? c - 1 : Start);
  if (q > Start && RVIsLowSurrogate(*q)) --q;
  return q;
}

// ---------------------------------------------------------------------------------------------

void RVGetDisplayTextEx(const TRVUnicodeString& Text, Boolean AllCaps, Boolean RunEndsLine, Boolean ShowSoftHyphens,
                        Boolean DeleteHiddenChars, Boolean LeaveAsIs, Integer& Offset1, Integer& Offset2,
                        TRVUnicodeString& Result) {
  Result = Text;
  if (LeaveAsIs) return;
  ShowSoftHyphens = ShowSoftHyphens && (!RVSoftHyphenIsShownSpecialCharacter || RVSoftHyphenIsShownSpecialCharacter());
  // Upper-casing works unit by unit in place and keeps the length, so the offsets still fit.
  if (AllCaps && RVIsNTPlatform) CharUpperBuffW(Result.data(), static_cast<Cardinal>(Result.size()));
  const size_t n = Result.size();
  for (size_t i = 0; i < n; ++i) {
    if (Result[i] == kSoftHyphen) {
      // Only a soft hyphen at the very end of a run that ends the line becomes a real hyphen.
      // Others turn into the not sign when shown, or stay as they are for the deletion below.
      if (i + 1 == n && RunEndsLine)
        Result[i] = u'-';
      else if (ShowSoftHyphens)
        Result[i] = kNotSign;
    } else if (Result[i] == kNonBreakingHyphen) {
      Result[i] = u'-';
    }
  }
  if (!DeleteHiddenChars) return;
  // Going backwards keeps the indices still to be visited valid after an erase, and lets each
  // offset be compared with positions in the text before it was shortened.
  for (size_t i = n; i-- > 0;) {
    Char c = Result[i];
    if (c == kSoftHyphen || (!RVIsVistaOrLater && (c == kZeroWidthSpace || c == kWordJoiner))) {
      Result.erase(i, 1);
      Integer pos = static_cast<Integer>(i) + 1;
      // Offsets are 1-based and move only when the deleted character lies before them. With a soft
      // hyphen as the second character, offset 3 becomes 2, while offset 2 stays and now denotes
      // the character that followed.
      if (pos < Offset1) --Offset1;
      if (pos < Offset2) --Offset2;
    }
  }
}

void RVGetDisplayText(const TRVUnicodeString& Text, Boolean AllCaps, Boolean RunEndsLine, Boolean ShowSoftHyphens,
                      Boolean DeleteHiddenChars, Boolean LeaveAsIs, TRVUnicodeString& Result) {
  // Deleted positions start at 1, so zero offsets are never adjusted.
  Integer o1 = 0, o2 = 0;
  RVGetDisplayTextEx(Text, AllCaps, RunEndsLine, ShowSoftHyphens, DeleteHiddenChars, LeaveAsIs, o1, o2, Result);
}
