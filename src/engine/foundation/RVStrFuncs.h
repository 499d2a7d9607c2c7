// The small string operations of the engine's readers and writers, in an 8-bit (A) and a UTF-16
// (W) form where both exist, and the conversion of text in the symbol fonts (Symbol, Wingdings,
// Wingdings 2, Wingdings 3, Webdings) into Unicode or into plain-text look-alikes.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "SysUtils.h"

using TRVUnicodeString = std::u16string;
using TRVAnsiString = std::string;

// ---------------------------------------------------------------------------------------------
// Numbers

TRVAnsiString RVIntToStrA(Integer Value);
TRVUnicodeString RVIntToStrW(Integer Value);
// Upper-case hexadecimal of the 32-bit value with at least Digits digits.
TRVAnsiString RVIntToHexA(Integer Value, Integer Digits);
TRVUnicodeString RVIntToHexW(Integer Value, Integer Digits);
// EConvertError "'%s' is not a valid integer value" on bad text; the A form reads its bytes in the
// system code page.
Integer RVStrToIntA(const TRVAnsiString& s);
Integer RVStrToIntW(const TRVUnicodeString& s);
// EConvertError "'%s' is not a valid floating point value" on bad text.
Extended RVStrToFloatA(const TRVAnsiString& s);
Extended RVStrToFloatW(const TRVUnicodeString& s);

// ---------------------------------------------------------------------------------------------
// Searching (positions are 1-based, 0 when absent)

// s is searched as a zero-terminated text: a match must start before its first zero byte, which
// itself can be found, while text after it is not searched.
Integer RVPosA(const TRVAnsiString& Sub, const TRVAnsiString& s);
// As RVPosA from Offset on; 0 when Offset is below 1 or s is shorter than Length(Sub) + Offset - 1.
Integer RVPosExA(const TRVAnsiString& Sub, const TRVAnsiString& s, Integer Offset);
Integer RVPosW(const TRVUnicodeString& Sub, const TRVUnicodeString& s);
Integer RVPosExW(const TRVUnicodeString& Sub, const TRVUnicodeString& s, Integer Offset);
// First occurrence of c among Length units of Buffer; nullptr when absent or Buffer is nullptr.
const Char* RVStrLScanW(const Char* Buffer, Char c, Integer Length);
// First occurrence of c in a zero-terminated text (its terminator for c = 0); nullptr when absent.
const Char* RVStrScanW(const Char* s, Char c);
// Compares up to Count units, stopping after a zero unit both share: the difference of the first
// unequal units, else 0.
Integer RVStrLCompW(const Char* s1, const Char* s2, Integer Count);
// The first position of Text whose unit is not zero and where Sub matches; nullptr when a length
// is 0 or Sub is the longer.
const Char* RVStrLPosW(const Char* Text, const Char* Sub, Integer TextLength, Integer SubLength);
// c is one of the 8-bit characters of Set; false for units of 128 and above.
Boolean RVCharInSet(Char c, std::string_view Set);

// ---------------------------------------------------------------------------------------------
// Case, trimming, formatting

TRVUnicodeString RVUpperCaseW(const TRVUnicodeString& s);
TRVUnicodeString RVLowerCaseW(const TRVUnicodeString& s);
TRVAnsiString RVUpperCaseA(const TRVAnsiString& s);
// Removes leading and trailing bytes whose code is 32 or less.
TRVAnsiString RVTrimA(const TRVAnsiString& s);

// An argument of RVFormatA: 8-bit strings keep their bytes (they are not read as UTF-8).
struct TRVAnsiFormatArg : TVarRec {
  using TVarRec::TVarRec;
  TRVAnsiFormatArg(const std::string& v);
  TRVAnsiFormatArg(const char* v);
};
TRVAnsiString RVFormatA(const TRVAnsiString& Format, std::initializer_list<TRVAnsiFormatArg> Args);
TRVUnicodeString RVFormatW(const TRVUnicodeString& Format, std::initializer_list<TVarRec> Args);
// Every CR, LF and LF CR becomes CR LF.
TRVUnicodeString RVAdjustLineBreaksW(const TRVUnicodeString& s);
TRVUnicodeString RVStringOfCharW(Char c, Integer Count);

// ---------------------------------------------------------------------------------------------
// Conversion without a code page (for ASCII text: numbers, keywords)

TRVAnsiString RVNarrowToAnsi(const TRVUnicodeString& s);     // each unit's low byte
TRVUnicodeString RVWidenToUnicode(const TRVAnsiString& s);   // each byte as the unit of its value

// ---------------------------------------------------------------------------------------------
// Replacing and quoting

// Replaces every occurrence from left to right; the search goes on after the inserted text.
TRVAnsiString RVReplaceAllA(const TRVAnsiString& Text, const TRVAnsiString& Search, const TRVAnsiString& Replacement);
TRVUnicodeString RVReplaceAllW(const TRVUnicodeString& Text, const TRVUnicodeString& Search,
                               const TRVUnicodeString& Replacement);
TRVAnsiString RVQuotedStrA(const TRVAnsiString& s, char Quote);
TRVUnicodeString RVQuotedStrW(const TRVUnicodeString& s, Char Quote);
// When Cursor is at Quote: the text up to the closing quote with doubled quotes made single, and
// Cursor moved past the closing quote (to End when there is none). Otherwise empty, Cursor kept.
TRVAnsiString RVExtractQuotedStrA(const char*& Cursor, const char* End, char Quote);
// The same on a zero-terminated text.
TRVAnsiString RVExtractQuotedStrA(const char*& Cursor, char Quote);

// ---------------------------------------------------------------------------------------------
// Symbol fonts: 0 Symbol, 1 Wingdings, 2 Wingdings 2, 3 Wingdings 3, 4 Webdings

constexpr Integer rvsfSymbol = 0;
constexpr Integer rvsfWingdings = 1;
constexpr Integer rvsfWingdings2 = 2;
constexpr Integer rvsfWingdings3 = 3;
constexpr Integer rvsfWebdings = 4;
constexpr Integer RVSymbolFontCount = 5;

// The Unicode equivalent of each code 32 to 255 of each symbol font, 0 where there is none.
extern const Cardinal RVSymbolFontTable[RVSymbolFontCount][224];

Boolean RVGetSymbolFontIndex(const UnicodeString& FontName, Integer& Index);
// Units below U+F000 through the system ANSI code page; U+F000 to U+F0FF their low byte; units
// above U+F0FF are dropped.
TRVAnsiString RVSymbolUnicodeToAnsi(const TRVUnicodeString& s);
// "?" (63) for codes outside 32 to 255, unknown fonts and codes without an equivalent.
Cardinal RVSymbolCharToUnicode(Integer Code, Integer FontIndex);
TRVUnicodeString RVSymbolAnsiToUnicode(const TRVAnsiString& Codes, Integer FontIndex);
// The symbol code a unit of symbol-font text stands for: 32 to 255 for the units of those values and
// for U+F020 to U+F0FF (the private area where fonts put their codes); -1 for a unit that is
// already a character of its own (Greek read as Unicode, say), which passes unchanged.
Integer RVSymbolCodeOf(Char c);
// Symbol codes become the characters they stand for; other units pass unchanged.
TRVUnicodeString RVSymbolTextToUnicode(const TRVUnicodeString& s, Integer FontIndex);
// Plain-text look-alikes of symbol codes ("->" for an arrow, "(3)" for a circled 3); a code the
// font draws as the ASCII character of the same code stays that character; anything else is "?".
TRVUnicodeString RVSymbolCodesToPlainText(const TRVAnsiString& Codes);
TRVUnicodeString RVWingdingsCodesToPlainText(const TRVAnsiString& Codes);
// Unchanged when FontName is not a symbol font. PlainText: the symbol codes of Symbol and
// Wingdings text become look-alikes, the other fonts stay unchanged; otherwise the codes become
// real Unicode. Units that are no symbol codes pass unchanged either way.
TRVUnicodeString RVConvertSymbolFontText(const TRVUnicodeString& s, Boolean PlainText, const UnicodeString& FontName);
