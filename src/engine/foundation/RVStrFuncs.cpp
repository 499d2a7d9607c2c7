/*
 * Supplies string helpers for 8-bit and UTF-16 text: numbers, searching with positions from 1,
 * case, trimming, formatting, replacing, quoting, and the translation of symbol-font codes.
 * Several 8-bit forms widen their input, run the UTF-16 routine and narrow the result, either byte
 * for byte or through the system code page where the letters themselves matter. Symbol text goes
 * from a font name to an index, from a character to a code of 32 to 255, and from there to Unicode
 * through the constant table or to an ASCII look-alike. The functions keep nothing between calls.
 */
#include "RVStrFuncs.h"

#include <string_view>

#include <algorithm>

#include "CodePage.h"
#include "RVUni.h"

// ---------------------------------------------------------------------------------------------
// Numbers

TRVAnsiString RVIntToStrA(Integer Value) { return RVNarrowToAnsi(RVIntToStrW(Value)); }
TRVUnicodeString RVIntToStrW(Integer Value) { return IntToStr(Value); }

// Hexadecimal digits are ASCII, so keeping just the low byte of each character loses nothing.
TRVAnsiString RVIntToHexA(Integer Value, Integer Digits) { return RVNarrowToAnsi(RVIntToHexW(Value, Digits)); }
TRVUnicodeString RVIntToHexW(Integer Value, Integer Digits) {
  // The 32-bit value: -1 is FFFFFFFF, not sixteen digits.
  return IntToHex(static_cast<Int64>(static_cast<Cardinal>(Value)), Digits);
}

Integer RVStrToIntA(const TRVAnsiString& s) { return StrToInt(RVAnsiToUnicode(CP_ACP, s)); }
Integer RVStrToIntW(const TRVUnicodeString& s) { return StrToInt(s); }
Extended RVStrToFloatA(const TRVAnsiString& s) { return StrToFloat(RVAnsiToUnicode(CP_ACP, s)); }
Extended RVStrToFloatW(const TRVUnicodeString& s) { return StrToFloat(s); }

// ---------------------------------------------------------------------------------------------
// Searching

Integer RVPosExA(const TRVAnsiString& Sub, const TRVAnsiString& s, Integer Offset) {
  // Offset counts from 1 and 0 means "not found", so an empty Sub or an offset below 1 is answered
  // like a missing match.
  if (Offset < 1 || Sub.empty()) return 0;
  // A match from Offset on needs room: a Sub of 3 bytes at Offset 4 takes a text of at least 3 + 4
  // - 1 = 6 bytes. The sum is 64-bit, so a huge Offset cannot overflow it.
  if (static_cast<Int64>(s.size()) < static_cast<Int64>(Sub.size()) + Offset - 1) return 0;
  size_t from = static_cast<size_t>(Offset - 1);
  // The text ends at its first zero byte; that byte itself may be part of a match.
  size_t zero = s.find('\0', from);
  // A match may begin at the zero byte or run across it, but not begin after it. In the bytes a,
  // b, 0, c, d the limit is 2: "cd" is found at 3 and refused, while b, 0, c is found at 1 and
  // reported as 2. The first match is the lowest one, so if it lies past the limit no other needs
  // trying.
  size_t lastStart = zero == std::string::npos ? s.size() : zero;
  size_t at = s.find(Sub, from);
  if (at == std::string::npos || at > lastStart) return 0;
  return static_cast<Integer>(at) + 1;
}

Integer RVPosA(const TRVAnsiString& Sub, const TRVAnsiString& s) { return RVPosExA(Sub, s, 1); }

Integer RVPosW(const TRVUnicodeString& Sub, const TRVUnicodeString& s) { return RVPosExW(Sub, s, 1); }

// Zero characters are ordinary text here, so matches after one count too, unlike in RVPosExA. An
// Offset of length + 1 is accepted and finds nothing; anything larger is turned away before the
// search.
Integer RVPosExW(const TRVUnicodeString& Sub, const TRVUnicodeString& s, Integer Offset) {
  if (Offset < 1 || Sub.empty() || static_cast<size_t>(Offset - 1) > s.size()) return 0;
  size_t at = s.find(Sub, static_cast<size_t>(Offset - 1));
  return at == TRVUnicodeString::npos ? 0 : static_cast<Integer>(at) + 1;
}

// Looks at exactly Length characters and does not stop at a zero, so Buffer must hold that many
// and c may itself be 0. A Length of 0 or less gives nullptr.
const Char* RVStrLScanW(const Char* Buffer, Char c, Integer Length) {
  if (!Buffer) return nullptr;
  for (Integer i = 0; i < Length; ++i)
    if (Buffer[i] == c) return Buffer + i;
  return nullptr;
}

// The comparison with c comes before the test for the terminator, so a search for 0 returns the
// terminator's position instead of nullptr.
const Char* RVStrScanW(const Char* s, Char c) {
  if (!s) return nullptr;
  for (;; ++s) {
    if (*s == c) return s;
    if (*s == 0) return nullptr;
  }
}

// Compares UTF-16 units as unsigned numbers, without regard to language or letter case: "ab"
// against "ac" gives -1. A zero at the same place in both ends the comparison as equal, so what
// follows it does not count; a Count of 0 or less is equal as well. The pointers are not tested,
// which leaves that to the caller.
Integer RVStrLCompW(const Char* s1, const Char* s2, Integer Count) {
  for (Integer i = 0; i < Count; ++i) {
    if (s1[i] != s2[i]) return static_cast<Integer>(s1[i]) - static_cast<Integer>(s2[i]);
    if (s1[i] == 0) break;
  }
  return 0;
}

// Text is searched over its full TextLength, past any zero in it. Sub counts only up to its first
// zero, because RVStrLCompW stops at a zero both sides share. Starts on a zero character are
// skipped; otherwise a Sub beginning with zero would match there at once.
const Char* RVStrLPosW(const Char* Text, const Char* Sub, Integer TextLength, Integer SubLength) {
  if (!Text || !Sub || TextLength <= 0 || SubLength <= 0 || SubLength > TextLength) return nullptr;
  // The last start still leaves room for the whole of Sub: with lengths 5 and 2 the starts run
  // from 0 to 3, so no read goes past TextLength.
  for (Integer i = 0; i <= TextLength - SubLength; ++i)
    if (Text[i] != 0 && RVStrLCompW(Text + i, Sub, SubLength) == 0) return Text + i;
  return nullptr;
}

Boolean RVCharInSet(Char c, std::string_view Set) {
  // Has to come before the cast, which would fold a wide character onto an unrelated byte: U+0141
  // would turn into 0x41 and be found as "A".
  if (c >= 128) return false;
  return Set.find(static_cast<char>(c)) != std::string_view::npos;
}

// ---------------------------------------------------------------------------------------------
// Case, trimming, formatting

TRVUnicodeString RVUpperCaseW(const TRVUnicodeString& s) { return RVIsNTPlatform ? CharUpperString(s) : s; }
TRVUnicodeString RVLowerCaseW(const TRVUnicodeString& s) { return RVIsNTPlatform ? CharLowerString(s) : s; }

// Works on the Unicode form of the text, then puts back each letter whose capital the system code
// page cannot hold, so that the final conversion has no capital to replace with "?".
TRVAnsiString RVUpperCaseA(const TRVAnsiString& s) {
  if (s.empty()) return s;
  const TRVUnicodeString text = RVAnsiToUnicode(CP_ACP, s);
  TRVUnicodeString upper = CharUpperString(text);  // same length: positions correspond
  // A letter whose capital the page lacks (the micro sign, the hooked f of 1252) stays as it was,
  // as the system's 8-bit upper-casing leaves it; writing the capital would give "?".
  for (size_t i = 0; i < upper.size(); ++i) {
    // A surrogate pair is compared and converted as a whole, since half of one stands for no
    // character. A lone surrogate is taken as a single unit.
    size_t len = RVIsHighSurrogate(upper[i]) && i + 1 < upper.size() && RVIsLowSurrogate(upper[i + 1]) ? 2 : 1;
    if (upper.compare(i, len, text, i, len) != 0) {
      bool lacking = false;
      // Just the flag is wanted; the converted bytes are dropped.
      UnicodeToCodePage(upper.substr(i, len), CP_ACP, &lacking);
      // Both ranges are len units long, so the positions after them still correspond in the two
      // strings.
      if (lacking) upper.replace(i, len, text, i, len);
    }
    // Together with the loop's own step this passes over the second half of a pair.
    i += len - 1;
  }
  return RVUnicodeToAnsi(CP_ACP, upper);
}

TRVAnsiString RVTrimA(const TRVAnsiString& s) {
  // Control characters count as blanks along with the space. The cast is needed where char is
  // signed: bytes from 0x80 up would be negative there and accented letters would be trimmed away.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  // When the text is nothing but blanks, b has reached e and the result is empty.
  return s.substr(b, e - b);
}

// Widened byte for byte and not through a code page, so that RVNarrowToAnsi gives back the very
// same bytes after formatting.
TRVAnsiFormatArg::TRVAnsiFormatArg(const std::string& v) : TVarRec(RVWidenToUnicode(v)) {}
// A std::string cannot be built from a null pointer, so null is formatted as empty text.
TRVAnsiFormatArg::TRVAnsiFormatArg(const char* v) : TVarRec(RVWidenToUnicode(v ? v : "")) {}

// Formats in UTF-16 between two byte-for-byte conversions: byte 0xE9 goes in as U+00E9 and comes
// out as 0xE9, whatever code page the text is in.
TRVAnsiString RVFormatA(const TRVAnsiString& Format, std::initializer_list<TRVAnsiFormatArg> Args) {
  std::vector<TVarRec> args(Args.begin(), Args.end());
  // The leading "::" is needed because the parameter Format hides the function of the same name.
  return RVNarrowToAnsi(::Format(RVWidenToUnicode(Format), args));
}

TRVUnicodeString RVFormatW(const TRVUnicodeString& Format, std::initializer_list<TVarRec> Args) {
  return ::Format(Format, Args);
}

// Text that already has CR LF throughout comes out unchanged, so a second run does nothing more.
TRVUnicodeString RVAdjustLineBreaksW(const TRVUnicodeString& s) {
  TRVUnicodeString r;
  r.reserve(s.size() + s.size() / 8);
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    if (c == u'\r' || c == u'\n') {
      r += u"\r\n";
      // CR LF and LF CR are one break each.
      Char other = c == u'\r' ? u'\n' : u'\r';
      // Only the opposite character joins the break. CR CR LF is therefore two breaks: the first
      // CR stands alone and the second takes the LF. LF LF is two breaks as well, which keeps
      // empty lines.
      if (i + 1 < s.size() && s[i + 1] == other) ++i;
    } else {
      r.push_back(c);
    }
  }
  return r;
}

TRVUnicodeString RVStringOfCharW(Char c, Integer Count) {
  // A negative Count has to be caught before the cast to size_t, which would make an enormous
  // length of it.
  return Count > 0 ? TRVUnicodeString(static_cast<size_t>(Count), c) : TRVUnicodeString();
}

// ---------------------------------------------------------------------------------------------

TRVAnsiString RVNarrowToAnsi(const TRVUnicodeString& s) {
  TRVAnsiString r(s.size(), '\0');
  // Drops the high byte, so this is exact up to U+00FF and lossy above: U+0141 becomes 0x41. Use
  // it for ASCII or for text that RVWidenToUnicode made, not for text in general.
  for (size_t i = 0; i < s.size(); ++i) r[i] = static_cast<char>(s[i] & 0xFF);
  return r;
}

TRVUnicodeString RVWidenToUnicode(const TRVAnsiString& s) {
  TRVUnicodeString r(s.size(), u'\0');
  // The unsigned cast stops sign extension where char is signed: 0xE9 must give U+00E9, not
  // U+FFE9.
  for (size_t i = 0; i < s.size(); ++i) r[i] = static_cast<unsigned char>(s[i]);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Replacing and quoting

namespace {
// One pass from left to right that copies the stretches between matches. The replacement is never
// searched again and matches do not overlap: replacing "aa" by "b" in "aaa" gives "ba".
template <typename S>
S ReplaceAll(const S& Text, const S& Search, const S& Replacement) {
  // An empty Search would match at every position without moving from forward, and the loop would
  // not end.
  if (Text.empty() || Search.empty()) return Text;
  S r;
  size_t from = 0;
  for (;;) {
    size_t at = Text.find(Search, from);
    if (at == S::npos) break;
    r.append(Text, from, at - from);
    r += Replacement;
    // Continues behind the match in the source text, so a Replacement that contains Search cannot
    // cause endless growth.
    from = at + Search.size();
  }
  // Adds the tail after the last match, or the whole text when there was none; after a match at
  // the very end it adds nothing.
  r.append(Text, from, S::npos);
  return r;
}

// Doubles each Quote inside the text, so a reader can tell it from the closing one: with a double
// quote, a"b becomes "a""b". Empty text gives the two outer quotes. The reserved size covers just
// those, so inner quotes may make the string grow.
template <typename S, typename C>
S Quoted(const S& s, C Quote) {
  S r;
  r.reserve(s.size() + 2);
  r.push_back(Quote);
  for (C c : s) {
    r.push_back(c);
    if (c == Quote) r.push_back(c);
  }
  r.push_back(Quote);
  return r;
}
}  // namespace

TRVAnsiString RVReplaceAllA(const TRVAnsiString& Text, const TRVAnsiString& Search, const TRVAnsiString& Replacement) {
  return ReplaceAll(Text, Search, Replacement);
}

TRVUnicodeString RVReplaceAllW(const TRVUnicodeString& Text, const TRVUnicodeString& Search,
                               const TRVUnicodeString& Replacement) {
  return ReplaceAll(Text, Search, Replacement);
}

TRVAnsiString RVQuotedStrA(const TRVAnsiString& s, char Quote) { return Quoted(s, Quote); }
TRVUnicodeString RVQuotedStrW(const TRVUnicodeString& s, Char Quote) { return Quoted(s, Quote); }

// Reads back what RVQuotedStrA writes, starting at Cursor and never reading at or past End.
// Without an opening quote Cursor stays where it is; otherwise it moves on. That movement is how a
// caller tells an empty quoted string from no quoted string, as both return empty text.
TRVAnsiString RVExtractQuotedStrA(const char*& Cursor, const char* End, char Quote) {
  TRVAnsiString r;
  if (!Cursor || Cursor >= End || *Cursor != Quote) return r;
  const char* p = Cursor + 1;
  while (p < End) {
    if (*p == Quote) {
      // Two quotes in a row stand for one in the content. The bound is tested first, so that a
      // quote in the last position is not followed by a read at End. From "a""b",x the result is
      // a"b and Cursor stops at the comma.
      if (p + 1 < End && p[1] == Quote) {
        r.push_back(Quote);
        p += 2;
        continue;
      }
      Cursor = p + 1;
      return r;
    }
    r.push_back(*p++);
  }
  // The closing quote is missing: the text collected so far is returned and the input counts as
  // used up.
  Cursor = End;
  return r;
}

TRVAnsiString RVExtractQuotedStrA(const char*& Cursor, char Quote) {
  if (!Cursor) return TRVAnsiString();
  // The end is the terminating zero, so this form needs zero-terminated text, and null has to be
  // ruled out before the length is taken.
  return RVExtractQuotedStrA(Cursor, Cursor + std::char_traits<char>::length(Cursor), Quote);
}

// ---------------------------------------------------------------------------------------------
// Symbol fonts

// The fonts' codes 32 to 255 and the Unicode characters they show, including the symbols that
// Unicode added for these fonts; 0 where a code shows nothing Unicode has. The codes that no text
// of ours fixes were taken from the data of the dingbat-to-unicode package (BSD-2-Clause,
// copyright its authors), which records the same published equivalents.
const Cardinal RVSymbolFontTable[RVSymbolFontCount][224] = {
    // Symbol
    {
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, // 0x20
        0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F, // 0x28
        0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 0x30
        0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 0x38
        0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, // 0x40
        0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, // 0x48
        0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, // 0x50
        0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, // 0x58
        0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, // 0x60
        0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, // 0x68
        0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, // 0x70
        0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000, // 0x78
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 0x80
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 0x88
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 0x90
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 0x98
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, // 0xA0
        0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193, // 0xA8
        0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, // 0xB0
        0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, // 0xB8
        0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, // 0xC0
        0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, // 0xC8
        0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, // 0xD0
        0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, // 0xD8
        0x25CA, 0x3008, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, // 0xE0
        0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, // 0xE8
        0x0000, 0x3009, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, // 0xF0
        0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000, // 0xF8
    },
    // Wingdings
    {
        0x0020, 0x1F589, 0x2702, 0x2701, 0x1F453, 0x1F56D, 0x1F56E, 0x1F56F, // 0x20
        0x1F57F, 0x2706, 0x1F582, 0x1F583, 0x1F4EA, 0x1F4EB, 0x1F4EC, 0x1F4ED, // 0x28
        0x1F5C0, 0x1F5C1, 0x1F5CE, 0x1F5CF, 0x1F5D0, 0x1F5C4, 0x231B, 0x1F5AE, // 0x30
        0x1F5B0, 0x1F5B2, 0x1F5B3, 0x1F5B4, 0x1F5AB, 0x1F5AC, 0x2707, 0x270D, // 0x38
        0x1F58E, 0x270C, 0x1F58F, 0x1F44D, 0x1F44E, 0x261C, 0x261E, 0x261D, // 0x40
        0x261F, 0x1F590, 0x263A, 0x1F610, 0x2639, 0x1F4A3, 0x1F571, 0x1F3F3, // 0x48
        0x1F3F1, 0x2708, 0x263C, 0x1F322, 0x2744, 0x1F546, 0x271E, 0x1F548, // 0x50
        0x2720, 0x2721, 0x262A, 0x262F, 0x1F549, 0x2638, 0x2648, 0x2649, // 0x58
        0x264A, 0x264B, 0x264C, 0x264D, 0x264E, 0x264F, 0x2650, 0x2651, // 0x60
        0x2652, 0x2653, 0x1F670, 0x1F675, 0x26AB, 0x1F53E, 0x25FC, 0x1F78F, // 0x68
        0x1F790, 0x2751, 0x2752, 0x1F79F, 0x29EB, 0x25C6, 0x2756, 0x2B29, // 0x70
        0x2327, 0x2BB9, 0x2318, 0x1F3F5, 0x1F3F6, 0x1F676, 0x1F677, 0x25AF, // 0x78
        0x1F10B, 0x2780, 0x2781, 0x2782, 0x2783, 0x2784, 0x2785, 0x2786, // 0x80
        0x2787, 0x2788, 0x2789, 0x1F10C, 0x278A, 0x278B, 0x278C, 0x278D, // 0x88
        0x278E, 0x278F, 0x2790, 0x2791, 0x2792, 0x2793, 0x1F662, 0x1F660, // 0x90
        0x1F661, 0x1F663, 0x1F65E, 0x1F65C, 0x1F65D, 0x1F65F, 0x2219, 0x2022, // 0x98
        0x2B1D, 0x2B58, 0x1F786, 0x1F788, 0x1F78A, 0x1F78B, 0x1F53F, 0x25AA, // 0xA0
        0x1F78E, 0x1F7C1, 0x1F7C5, 0x2605, 0x1F7CB, 0x1F7CF, 0x1F7D3, 0x1F7D1, // 0xA8
        0x2BD0, 0x2316, 0x2BCE, 0x2BCF, 0x2BD1, 0x272A, 0x2730, 0x1F550, // 0xB0
        0x1F551, 0x1F552, 0x1F553, 0x1F554, 0x1F555, 0x1F556, 0x1F557, 0x1F558, // 0xB8
        0x1F559, 0x1F55A, 0x1F55B, 0x2BB0, 0x2BB1, 0x2BB2, 0x2BB3, 0x2BB4, // 0xC0
        0x2BB5, 0x2BB6, 0x2BB7, 0x1F66A, 0x1F66B, 0x1F655, 0x1F654, 0x1F657, // 0xC8
        0x1F656, 0x1F650, 0x1F651, 0x1F652, 0x1F653, 0x232B, 0x2326, 0x2B98, // 0xD0
        0x2B9A, 0x2B99, 0x2B9B, 0x2B88, 0x2B8A, 0x2B89, 0x2B8B, 0x1F868, // 0xD8
        0x1F86A, 0x1F869, 0x1F86B, 0x1F86C, 0x1F86D, 0x1F86F, 0x1F86E, 0x1F878, // 0xE0
        0x1F87A, 0x1F879, 0x1F87B, 0x1F87C, 0x1F87D, 0x1F87F, 0x1F87E, 0x21E6, // 0xE8
        0x21E8, 0x21E7, 0x21E9, 0x2B04, 0x21F3, 0x2B01, 0x2B00, 0x2B03, // 0xF0
        0x2B02, 0x1F8AC, 0x1F8AD, 0x1F5F6, 0x2713, 0x1F5F7, 0x1F5F9, 0x0000, // 0xF8
    },
    // Wingdings 2
    {
        0x0020, 0x1F58A, 0x1F58B, 0x1F58C, 0x1F58D, 0x2704, 0x2700, 0x1F57E, // 0x20
        0x1F57D, 0x1F5C5, 0x1F5C6, 0x1F5C7, 0x1F5C8, 0x1F5C9, 0x1F5CA, 0x1F5CB, // 0x28
        0x1F5CC, 0x1F5CD, 0x1F4CB, 0x1F5D1, 0x1F5D4, 0x1F5B5, 0x1F5B6, 0x1F5B7, // 0x30
        0x1F5B8, 0x1F5AD, 0x1F5AF, 0x1F5B1, 0x1F592, 0x1F593, 0x1F598, 0x1F599, // 0x38
        0x1F59A, 0x1F59B, 0x1F448, 0x1F449, 0x1F59C, 0x1F59D, 0x1F59E, 0x1F59F, // 0x40
        0x1F5A0, 0x1F5A1, 0x1F446, 0x1F447, 0x1F5A2, 0x1F5A3, 0x1F591, 0x1F5F4, // 0x48
        0x1F5F8, 0x1F5F5, 0x2611, 0x2BBD, 0x2612, 0x2BBE, 0x2BBF, 0x1F6C7, // 0x50
        0x29B8, 0x1F671, 0x1F674, 0x1F672, 0x1F673, 0x203D, 0x1F679, 0x1F67A, // 0x58
        0x1F67B, 0x1F666, 0x1F664, 0x1F665, 0x1F667, 0x1F65A, 0x1F658, 0x1F659, // 0x60
        0x1F65B, 0x24EA, 0x2460, 0x2461, 0x2462, 0x2463, 0x2464, 0x2465, // 0x68
        0x2466, 0x2467, 0x2468, 0x2469, 0x24FF, 0x2776, 0x2777, 0x2778, // 0x70
        0x2779, 0x277A, 0x277B, 0x277C, 0x277D, 0x277E, 0x277F, 0x0000, // 0x78
        0x2609, 0x1F315, 0x263D, 0x263E, 0x2E3F, 0x271D, 0x1F547, 0x1F55C, // 0x80
        0x1F55D, 0x1F55E, 0x1F55F, 0x1F560, 0x1F561, 0x1F562, 0x1F563, 0x1F564, // 0x88
        0x1F565, 0x1F566, 0x1F567, 0x1F668, 0x1F669, 0x22C5, 0x1F784, 0x2981, // 0x90
        0x25CF, 0x25CB, 0x1F785, 0x1F787, 0x1F789, 0x2299, 0x29BF, 0x1F78C, // 0x98
        0x1F78D, 0x25FE, 0x25A0, 0x25A1, 0x1F791, 0x1F792, 0x1F793, 0x1F794, // 0xA0
        0x25A3, 0x1F795, 0x1F796, 0x1F797, 0x1F798, 0x2B29, 0x2B25, 0x25C7, // 0xA8
        0x1F79A, 0x25C8, 0x1F79B, 0x1F79C, 0x1F79D, 0x1F79E, 0x2B2A, 0x2B27, // 0xB0
        0x25CA, 0x1F7A0, 0x25D6, 0x25D7, 0x2BCA, 0x2BCB, 0x2BC0, 0x2BC1, // 0xB8
        0x2B1F, 0x2BC2, 0x2B23, 0x2B22, 0x2BC3, 0x2BC4, 0x1F7A1, 0x1F7A2, // 0xC0
        0x1F7A3, 0x1F7A4, 0x1F7A5, 0x1F7A6, 0x1F7A7, 0x1F7A8, 0x1F7A9, 0x1F7AA, // 0xC8
        0x1F7AB, 0x1F7AC, 0x1F7AD, 0x1F7AE, 0x1F7AF, 0x1F7B0, 0x1F7B1, 0x1F7B2, // 0xD0
        0x1F7B3, 0x1F7B4, 0x1F7B5, 0x1F7B6, 0x1F7B7, 0x1F7B8, 0x1F7B9, 0x1F7BA, // 0xD8
        0x1F7BB, 0x1F7BC, 0x1F7BD, 0x1F7BE, 0x1F7BF, 0x1F7C0, 0x1F7C2, 0x1F7C4, // 0xE0
        0x1F7C6, 0x1F7C9, 0x1F7CA, 0x2736, 0x1F7CC, 0x1F7CE, 0x1F7D0, 0x1F7D2, // 0xE8
        0x2739, 0x1F7C3, 0x1F7C7, 0x272F, 0x1F7CD, 0x1F7D4, 0x2BCC, 0x2BCD, // 0xF0
        0x203B, 0x2042, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 0xF8
    },
    // Wingdings 3
    {
        0x0020, 0x2B60, 0x2B62, 0x2B61, 0x2B63, 0x2B66, 0x2B67, 0x2B69, // 0x20
        0x2B68, 0x2B70, 0x2B72, 0x2B71, 0x2B73, 0x2B76, 0x2B78, 0x2B7B, // 0x28
        0x2B7D, 0x2B64, 0x2B65, 0x2B6A, 0x2B6C, 0x2B6B, 0x2B6D, 0x2B4D, // 0x30
        0x2BA0, 0x2BA1, 0x2BA2, 0x2BA3, 0x2BA4, 0x2BA5, 0x2BA6, 0x2BA7, // 0x38
        0x2B90, 0x2B91, 0x2B92, 0x2B93, 0x2B80, 0x2B83, 0x2B7E, 0x2B7F, // 0x40
        0x2B84, 0x2B86, 0x2B85, 0x2B87, 0x2B8F, 0x2B8D, 0x2B8E, 0x2B8C, // 0x48
        0x2B6E, 0x2B6F, 0x238B, 0x2324, 0x2303, 0x2325, 0x2423, 0x237D, // 0x50
        0x21EA, 0x2BB8, 0x1F8A0, 0x1F8A1, 0x1F8A2, 0x1F8A3, 0x1F8A4, 0x1F8A5, // 0x58
        0x1F8A6, 0x1F8A7, 0x1F8A8, 0x1F8A9, 0x1F8AA, 0x1F8AB, 0x1F850, 0x1F852, // 0x60
        0x1F851, 0x1F853, 0x1F854, 0x1F855, 0x1F857, 0x1F856, 0x1F858, 0x1F859, // 0x68
        0x25B2, 0x25BC, 0x25B3, 0x25BD, 0x25C0, 0x25B6, 0x25C1, 0x25B7, // 0x70
        0x25E3, 0x25E2, 0x25E4, 0x25E5, 0x1F780, 0x1F782, 0x1F781, 0x0000, // 0x78
        0x1F783, 0x2BC5, 0x2BC6, 0x2BC7, 0x2BC8, 0x2B9C, 0x2B9E, 0x2B9D, // 0x80
        0x2B9F, 0x1F810, 0x1F812, 0x1F811, 0x1F813, 0x1F814, 0x1F816, 0x1F815, // 0x88
        0x1F817, 0x1F818, 0x1F81A, 0x1F819, 0x1F81B, 0x1F81C, 0x1F81E, 0x1F81D, // 0x90
        0x1F81F, 0x1F800, 0x1F802, 0x1F801, 0x1F803, 0x1F804, 0x1F806, 0x1F805, // 0x98
        0x1F807, 0x1F808, 0x1F80A, 0x1F809, 0x1F80B, 0x1F820, 0x1F822, 0x1F824, // 0xA0
        0x1F826, 0x1F828, 0x1F82A, 0x1F82C, 0x1F89C, 0x1F89D, 0x1F89E, 0x1F89F, // 0xA8
        0x1F82E, 0x1F830, 0x1F832, 0x1F834, 0x1F836, 0x1F838, 0x1F83A, 0x1F839, // 0xB0
        0x1F83B, 0x1F898, 0x1F89A, 0x1F899, 0x1F89B, 0x1F83C, 0x1F83E, 0x1F83D, // 0xB8
        0x1F83F, 0x1F840, 0x1F842, 0x1F841, 0x1F843, 0x1F844, 0x1F846, 0x1F845, // 0xC0
        0x1F847, 0x2BA8, 0x2BA9, 0x2BAA, 0x2BAB, 0x2BAC, 0x2BAD, 0x2BAE, // 0xC8
        0x2BAF, 0x1F860, 0x1F862, 0x1F861, 0x1F863, 0x1F864, 0x1F865, 0x1F867, // 0xD0
        0x1F866, 0x1F870, 0x1F872, 0x1F871, 0x1F873, 0x1F874, 0x1F875, 0x1F877, // 0xD8
        0x1F876, 0x1F880, 0x1F882, 0x1F881, 0x1F883, 0x1F884, 0x1F885, 0x1F887, // 0xE0
        0x1F886, 0x1F890, 0x1F892, 0x1F891, 0x1F893, 0x1F894, 0x1F896, 0x1F895, // 0xE8
        0x1F897, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 0xF0
        0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, // 0xF8
    },
    // Webdings
    {
        0x0020, 0x1F577, 0x1F578, 0x1F572, 0x1F576, 0x1F3C6, 0x1F396, 0x1F587, // 0x20
        0x1F5E8, 0x1F5E9, 0x1F5F0, 0x1F5F1, 0x1F336, 0x1F397, 0x1F67E, 0x1F67C, // 0x28
        0x1F5D5, 0x1F5D6, 0x1F5D7, 0x23F4, 0x23F5, 0x23F6, 0x23F7, 0x23EA, // 0x30
        0x23E9, 0x23EE, 0x23ED, 0x23F8, 0x23F9, 0x23FA, 0x1F5DA, 0x1F5F3, // 0x38
        0x1F6E0, 0x1F3D7, 0x1F3D8, 0x1F3D9, 0x1F3DA, 0x1F3DC, 0x1F3ED, 0x1F3DB, // 0x40
        0x1F3E0, 0x1F3D6, 0x1F3DD, 0x1F6E3, 0x1F50D, 0x1F3D4, 0x1F441, 0x1F442, // 0x48
        0x1F3DE, 0x1F3D5, 0x1F6E4, 0x1F3DF, 0x1F6F3, 0x1F56C, 0x1F56B, 0x1F568, // 0x50
        0x1F508, 0x1F394, 0x1F395, 0x1F5EC, 0x1F67D, 0x1F5ED, 0x1F5EA, 0x1F5EB, // 0x58
        0x2B94, 0x2714, 0x1F6B2, 0x2B1C, 0x1F6E1, 0x1F4E6, 0x1F6F1, 0x2B1B, // 0x60
        0x1F691, 0x1F6C8, 0x1F6E9, 0x1F6F0, 0x1F7C8, 0x1F574, 0x2B24, 0x1F6E5, // 0x68
        0x1F694, 0x1F5D8, 0x1F5D9, 0x2753, 0x1F6F2, 0x1F687, 0x1F68D, 0x26F3, // 0x70
        0x29B8, 0x2296, 0x1F6AD, 0x1F5EE, 0x23D0, 0x1F5EF, 0x1F5F2, 0x0000, // 0x78
        0x1F6B9, 0x1F6BA, 0x1F6C9, 0x1F6CA, 0x1F6BC, 0x1F47D, 0x1F3CB, 0x26F7, // 0x80
        0x1F3C2, 0x1F3CC, 0x1F3CA, 0x1F3C4, 0x1F3CD, 0x1F3CE, 0x1F698, 0x1F5E0, // 0x88
        0x1F6E2, 0x1F4B0, 0x1F3F7, 0x1F4B3, 0x1F46A, 0x1F5E1, 0x1F5E2, 0x1F5E3, // 0x90
        0x272F, 0x1F584, 0x1F585, 0x1F583, 0x1F586, 0x1F5B9, 0x1F5BA, 0x1F5BB, // 0x98
        0x1F575, 0x1F570, 0x1F5BD, 0x1F5BE, 0x1F4CB, 0x1F5D2, 0x1F5D3, 0x1F56E, // 0xA0
        0x1F4DA, 0x1F5DE, 0x1F5DF, 0x1F5C3, 0x1F5C2, 0x1F5BC, 0x1F3AD, 0x1F39C, // 0xA8
        0x1F398, 0x1F399, 0x1F3A7, 0x1F4BF, 0x1F39E, 0x1F4F7, 0x1F39F, 0x1F3AC, // 0xB0
        0x1F4FD, 0x1F4F9, 0x1F4FE, 0x1F4FB, 0x1F39A, 0x1F39B, 0x1F4FA, 0x1F4BB, // 0xB8
        0x1F5A5, 0x1F5A6, 0x1F5A7, 0x1F579, 0x1F3AE, 0x1F57B, 0x1F57C, 0x1F4DF, // 0xC0
        0x1F581, 0x1F580, 0x1F5A8, 0x1F5A9, 0x1F5BF, 0x1F5AA, 0x1F5DC, 0x1F512, // 0xC8
        0x1F513, 0x1F5DD, 0x1F4E5, 0x1F4E4, 0x1F573, 0x1F323, 0x1F324, 0x1F325, // 0xD0
        0x1F326, 0x2601, 0x1F328, 0x1F327, 0x1F329, 0x1F32A, 0x1F32C, 0x1F32B, // 0xD8
        0x1F31C, 0x1F321, 0x1F6CB, 0x1F6CF, 0x1F37D, 0x1F378, 0x1F6CE, 0x1F6CD, // 0xE0
        0x24C5, 0x267F, 0x1F6C6, 0x1F588, 0x1F393, 0x1F5E4, 0x1F5E5, 0x1F5E6, // 0xE8
        0x1F5E7, 0x1F6EA, 0x1F43F, 0x1F426, 0x1F41F, 0x1F415, 0x1F408, 0x1F66C, // 0xF0
        0x1F66E, 0x1F66D, 0x1F66F, 0x1F5FA, 0x1F30D, 0x1F30F, 0x1F30E, 0x1F54A, // 0xF8
    },
};

namespace {
// Kept in the order of the rows of RVSymbolFontTable, because a name's position here is used as
// the row number there.
const char16_t* const kSymbolFontNames[RVSymbolFontCount] = {u"Symbol", u"Wingdings", u"Wingdings 2", u"Wingdings 3",
                                                            u"Webdings"};

// Characters above U+FFFF, of which the symbol table has many, take two UTF-16 units, so one code
// may lengthen the text by two.
void AppendCodePoint(TRVUnicodeString& r, Cardinal cp) {
  if (cp <= 0xFFFF) {
    r.push_back(static_cast<Char>(cp));
  } else {
    // For 0x1F453 the remainder is 0xF453; its upper bits, 0x3D, give 0xD83D and its lower ten,
    // 0x53, give 0xDC53.
    cp -= 0x10000;
    r.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
    r.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
  }
}

// A code whose glyph is the ASCII character of the same code (the space, digits and punctuation of
// Symbol, the space of Wingdings) is its own look-alike: writing "?" for it would lose text.
bool ShowsItsOwnAscii(Integer font, unsigned char c) {
  // The range test runs first and keeps the index from going negative, as the rows begin at code
  // 32. In Symbol, code 0x35 maps to itself and passes, while 0x41 maps to U+0391 and does not.
  return c >= 0x20 && c < 0x7F && RVSymbolFontTable[font][c - 32] == c;
}

std::string SymbolLookAlike(unsigned char c) {
  // The table decides first, so the switch needs to list just the codes whose glyph differs from
  // their ASCII character. Letters such as 0x61, which the table maps to Greek, fall through to
  // "?".
  if (ShowsItsOwnAscii(rvsfSymbol, c)) return std::string(1, static_cast<char>(c));
  switch (c) {
    case 0x2A: return "*";  // the mathematical asterisk
    case 0x7E: return "~";  // the similarity sign
    // In the table these are the card suits, the bullet, the dot operator and the lozenge; all
    // become the one ASCII mark.
    case 0xA7: case 0xA8: case 0xA9: case 0xAA: case 0xB7: case 0xD7: case 0xE0: return "*";
    case 0xAB: return "<->";
    case 0xAC: return "<-";
    case 0xAE: return "->";
    case 0xDB: return "<=>";
    // A double arrow, not a comparison: the table's less-or-equal sign is 0xA3, which ends up as
    // "?".
    case 0xDC: return "<=";
    case 0xDE: return "=>";
    default: return "?";
  }
}

std::string WingdingsLookAlike(unsigned char c) {
  if (ShowsItsOwnAscii(rvsfWingdings, c)) return std::string(1, static_cast<char>(c));
  // Circled numbers 0 to 10, then the same on black circles.
  if (c >= 0x80 && c <= 0x95) {
    // Both runs have eleven codes and start again at 0: 0x8A gives "(10)", 0x8B gives "(0)" and
    // 0x8C gives "(1)".
    int n = c <= 0x8A ? c - 0x80 : c - 0x8B;
    return "(" + std::to_string(n) + ")";
  }
  // The gaps between the letter ranges are deliberate in effect: "o", "p" and "x" get their own
  // forms in the switch below, and "y" ends as "?". The last range also takes in the clock faces
  // at 0xB7 to 0xC2.
  if ((c >= 'l' && c <= 'n') || (c >= 'q' && c <= 'w') || (c >= 'z' && c <= '|') || (c >= 0x9E && c <= 0xC2))
    return "*";
  switch (c) {
    case 'J': return ":)";
    case 'K': return ":|";
    case 'L': return ":(";
    case 'j': return "et";
    case 'k': return "&";
    case 'o': case 'p': return "[ ]";
    case 'x': case 0xFD: return "[x]";
    case 0xFE: return "[v]";
    case 0xD7: case 0xDB: case 0xDF: return "<-";
    case 0xD8: case 0xDC: case 0xE0: return "->";
    case 0xD9: case 0xDD: case 0xE1: case 0xE9: case 0xF1: return "^";
    case 0xDE: case 0xE2: case 0xEA: case 0xF2: case 0xFC: return "v";
    case 0xE7: case 0xEF: return "=>";
    case 0xE8: case 0xF0: return "<=";
    case 0xF3: return "<=>";
    default: return "?";
  }
}
}  // namespace

// Index is written only when a name matches, so it must not be read after a false result. Case is
// ignored for the letters A to Z alone, which is all these names contain.
Boolean RVGetSymbolFontIndex(const UnicodeString& FontName, Integer& Index) {
  // Writers ask this for every text item: the names are compared in place, letter case aside.
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (Integer i = 0; i < RVSymbolFontCount; ++i) {
    const std::u16string_view name(kSymbolFontNames[i]);
    // Equal lengths make FontName[k] valid in the loop below and keep "Wingdings" from being taken
    // for "Wingdings 2".
    if (name.size() != FontName.size()) continue;
    bool same = true;
    for (size_t k = 0; same && k < name.size(); ++k) same = lower(name[k]) == lower(FontName[k]);
    if (same) {
      Index = i;
      return true;
    }
  }
  return false;
}

// Turns text in which symbol codes are written as U+F000 to U+F0FF into bytes: U+F041 gives 0x41.
// Ordinary text between them is converted by the system code page, so both kinds may be mixed.
TRVAnsiString RVSymbolUnicodeToAnsi(const TRVUnicodeString& s) {
  TRVAnsiString r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] < 0xF000) {
      // A run of ordinary characters goes through the system page in one conversion.
      size_t e = i;
      while (e < s.size() && s[e] < 0xF000) ++e;
      // Surrogates lie below 0xF000, so a pair stays within one run and is not torn between two
      // conversions.
      r += RVUnicodeToAnsi(CP_ACP, s.substr(i, e - i));
      i = e;
      continue;
    }
    // Characters above 0xF0FF add nothing to the result, so it can be shorter than s.
    if (s[i] <= 0xF0FF) r.push_back(static_cast<char>(s[i] & 0xFF));
    ++i;
  }
  return r;
}

// Code 65 in the first row reads entry 33, which is U+0391. A code or font index out of range
// gives a question mark instead of reading outside the table.
Cardinal RVSymbolCharToUnicode(Integer Code, Integer FontIndex) {
  if (Code < 32 || Code > 255 || FontIndex < 0 || FontIndex >= RVSymbolFontCount) return u'?';
  Cardinal cp = RVSymbolFontTable[FontIndex][Code - 32];
  // An entry of 0 marks a code without a Unicode equivalent; passing it on would put a zero
  // character into the text.
  return cp != 0 ? cp : u'?';
}

// Treats each byte as a symbol code, control characters included: a CR LF in Codes comes out as
// two question marks. Text with line breaks or tabs keeps them in RVSymbolTextToUnicode instead.
TRVUnicodeString RVSymbolAnsiToUnicode(const TRVAnsiString& Codes, Integer FontIndex) {
  TRVUnicodeString r;
  r.reserve(Codes.size());
  // Without the unsigned cast, codes from 0x80 up would arrive as negative numbers where char is
  // signed, and turn into question marks.
  for (char c : Codes) AppendCodePoint(r, RVSymbolCharToUnicode(static_cast<unsigned char>(c), FontIndex));
  return r;
}

// The same code can be written in two ways: U+00B7 and U+F0B7 both give 0xB7. The result is -1 for
// whatever is no printable code, such as control characters, U+F000 to U+F01F and the rest of
// Unicode.
Integer RVSymbolCodeOf(Char c) {
  if (c >= 0x20 && c <= 0xFF) return c;
  if (c >= 0xF020 && c <= 0xF0FF) return c & 0xFF;
  return -1;
}

TRVUnicodeString RVSymbolTextToUnicode(const TRVUnicodeString& s, Integer FontIndex) {
  TRVUnicodeString r;
  r.reserve(s.size());
  for (Char c : s) {
    const Integer code = RVSymbolCodeOf(c);
    // Characters that are no symbol code stay as they are, so tabs, line breaks and text already
    // in Unicode survive. A valid code without a table entry still becomes a question mark.
    if (code < 0)
      r += c;
    else
      AppendCodePoint(r, RVSymbolCharToUnicode(code, FontIndex));
  }
  return r;
}

// The look-alikes are pure ASCII, so widening them is exact. One code may give up to three
// characters, as "<->" does, so positions in the result do not match those in Codes.
TRVUnicodeString RVSymbolCodesToPlainText(const TRVAnsiString& Codes) {
  std::string r;
  for (char c : Codes) r += SymbolLookAlike(static_cast<unsigned char>(c));
  return RVWidenToUnicode(r);
}

// Here one code may give as many as four characters, "(10)" being the longest.
TRVUnicodeString RVWingdingsCodesToPlainText(const TRVAnsiString& Codes) {
  std::string r;
  for (char c : Codes) r += WingdingsLookAlike(static_cast<unsigned char>(c));
  return RVWidenToUnicode(r);
}

// Text in a font that is not one of the five comes back untouched. Otherwise PlainText chooses
// between ASCII look-alikes and the Unicode characters of the table.
TRVUnicodeString RVConvertSymbolFontText(const TRVUnicodeString& s, Boolean PlainText, const UnicodeString& FontName) {
  Integer index;
  if (!RVGetSymbolFontIndex(FontName, index)) return s;
  if (!PlainText) return RVSymbolTextToUnicode(s, index);
  // Look-alikes exist for these two fonts alone; text in the other three is returned with its
  // codes unchanged. The test must follow the Unicode branch, which serves all five.
  if (index != rvsfSymbol && index != rvsfWingdings) return s;
  TRVUnicodeString r;
  r.reserve(s.size());
  for (Char c : s) {
    const Integer code = RVSymbolCodeOf(c);
    // As in RVSymbolTextToUnicode, line breaks, tabs and other characters without a code are kept,
    // not turned into "?".
    if (code < 0) {
      r += c;
      continue;
    }
    const auto b = static_cast<unsigned char>(code);
    // Either way of writing a code leads to the same text: in Wingdings both "J" and U+F04A become
    // ":)".
    r += RVWidenToUnicode(index == rvsfSymbol ? SymbolLookAlike(b) : WingdingsLookAlike(b));
  }
  return r;
}
