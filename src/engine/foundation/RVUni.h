// Unicode and code pages: conversions between 8-bit text and UTF-16, the character sets of fonts,
// detection of UTF-16 streams, surrogates and character steps, the displayed form of a text run,
// and the flags that tell which system generation runs.
#pragma once

#include <string>

#include "System.h"

class TStream;
class TCustomMemoryStream;

using TRVUnicodeString = std::u16string;
using TRVAnsiString = std::string;
using TRVRawByteString = std::string;
using TFontCharset = Byte;

// ---------------------------------------------------------------------------------------------
// OS flags: set once at start-up by RVInitOSVersionFlags, read wherever behaviour depends on the
// system generation. Our platform is of the NT family at version 10, so all three are true.
extern Boolean RVIsNTPlatform;
extern Boolean RVIsVistaOrLater;
extern Boolean RVIsWin10OrLater;
void RVInitOSVersionFlags();

// ---------------------------------------------------------------------------------------------
// Character sets, locales and code pages (code page 0 is the system ANSI code page)

Boolean RVIsMultiByteSystem();
Cardinal RVCharsetToCodePage(TFontCharset Charset);
Word RVCharsetToLanguage(TFontCharset Charset);
Cardinal RVPrimaryLanguageToLocale(Word PrimaryLanguage);
Cardinal RVLocaleToCodePage(Cardinal Locale);

// Conversions never fail: a code page that cannot convert falls back to the system page, and
// when that fails too every byte (or character) becomes "?".
TRVUnicodeString RVAnsiToUnicode(Cardinal CodePage, const TRVAnsiString& s);
TRVAnsiString RVUnicodeToAnsi(Cardinal CodePage, const TRVUnicodeString& s);
// Each byte b becomes U+F000 + b: the private-use form of symbol-font text.
TRVUnicodeString RVSymbolAnsiToPrivateUse(const TRVAnsiString& s);
TRVUnicodeString RVAnsiOrUTF8ToUnicode(const TRVAnsiString& s, Boolean UTF8);
TRVAnsiString RVUnicodeToAnsiOrUTF8(const TRVUnicodeString& s, Boolean UTF8);
TRVUnicodeString RVUTF8ToUnicode(const TRVRawByteString& s);
UnicodeString RVUTF8ToStr(const TRVRawByteString& s);
// The native string type is UTF-16, so these are identities.
inline UnicodeString RVUnicodeToString(const TRVUnicodeString& s) { return s; }
inline TRVUnicodeString RVStringToUnicode(const UnicodeString& s) { return s; }
inline UnicodeString RVUnicodeToStringCP(const TRVUnicodeString& s, Cardinal) { return s; }
inline TRVUnicodeString RVStringToUnicodeCP(const UnicodeString& s, Cardinal) { return s; }

// Raw UTF-16 bytes (little-endian) held in an 8-bit string. An odd byte count raises
// EVazeVedaError "Can't perform Unicode operation".
TRVUnicodeString RVRawBytesToUnicode(const TRVRawByteString& s);
TRVRawByteString RVUnicodeToRawBytes(const TRVUnicodeString& s);
// Swaps the two bytes of each of Count units in place; returns the position past the last.
Char* RVSwapWordBytes(Char* p, Integer Count);
// Skips a leading U+FEFF; a leading U+FFFE (the mark of the other byte order) has the rest of the
// text byte-swapped in place and is skipped too. Returns the first character (the start when there
// is no mark; s.data() for an empty string).
Char* RVSkipUnicodeBOM(TRVUnicodeString& s);
// The stream from its position to the end as UTF-16 (odd byte count: the error above).
TRVUnicodeString RVReadRawUnicode(TCustomMemoryStream& Stream);
TRVAnsiString RVReadUnicodeAsAnsi(TCustomMemoryStream& Stream, Cardinal CodePage);
void RVCopyUnicodeAsAnsi(TCustomMemoryStream& Source, TStream& Target, Cardinal CodePage);

// ---------------------------------------------------------------------------------------------
// Detection of UTF-16 and UTF-8

constexpr Integer rvutOddSize = 0;   // odd size: cannot be UTF-16
constexpr Integer rvutUnicode = 1;   // UTF-16
constexpr Integer rvutNoZero = 2;    // no zero byte: 8-bit text
constexpr Integer rvutEmpty = 3;
constexpr Integer rvutError = 4;     // reading failed

Integer RVTestStreamUnicode(TStream& Stream);
Integer RVTestFileUnicode(const UnicodeString& FileName);
Integer RVTestStringUnicode(const TRVRawByteString& s);
Boolean RVStreamHasUTF8BOM(TStream& Stream);
Boolean RVFileHasUTF8BOM(const UnicodeString& FileName);

// ---------------------------------------------------------------------------------------------
// Surrogates and character steps

inline Boolean RVIsHighSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
inline Boolean RVIsLowSurrogate(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }
// 0 unless High and Low are a high and a low surrogate.
Cardinal RVSurrogatePairToCodePoint(Char High, Char Low);
// One unit up to U+FFFF, else the surrogate pair; a value beyond U+10FFFF gives U+FFFD.
TRVUnicodeString RVCodePointToString(Cardinal CodePoint);
inline Boolean RVIsApostrophe(Char c) { return c == 0x0027 || c == 0x0092 || c == 0x2019; }
// Steps over one character of a zero-terminated text, never splitting a surrogate pair.
const Char* RVNextCharPtr(const Char* p);
const Char* RVPrevCharPtr(const Char* Start, const Char* Current);
inline Char* RVNextCharPtr(Char* p) { return const_cast<Char*>(RVNextCharPtr(static_cast<const Char*>(p))); }
inline Char* RVPrevCharPtr(Char* Start, Char* Current) {
  return const_cast<Char*>(RVPrevCharPtr(static_cast<const Char*>(Start), static_cast<const Char*>(Current)));
}

// ---------------------------------------------------------------------------------------------
// Displayed form of a text run

// Whether the soft hyphen is among the special characters the engine shows. The unit that owns
// the shown-characters switch installs this; without it the soft hyphen counts as shown, as in the
// switch's default (every kind shown).
extern Boolean (*RVSoftHyphenIsShownSpecialCharacter)();

// The text as drawn. AllCaps: the run's text style has rvfsAllCaps. Offset1 and Offset2 (1-based
// positions in the text) follow deletions of hidden characters.
void RVGetDisplayTextEx(const TRVUnicodeString& Text, Boolean AllCaps, Boolean RunEndsLine, Boolean ShowSoftHyphens,
                        Boolean DeleteHiddenChars, Boolean LeaveAsIs, Integer& Offset1, Integer& Offset2,
                        TRVUnicodeString& Result);
void RVGetDisplayText(const TRVUnicodeString& Text, Boolean AllCaps, Boolean RunEndsLine, Boolean ShowSoftHyphens,
                      Boolean DeleteHiddenChars, Boolean LeaveAsIs, TRVUnicodeString& Result);
