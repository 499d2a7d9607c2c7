// Conversion between Windows code pages and UTF-16, code-page information, the locales' default
// ANSI pages, and the character services that work on UTF-16 text (casing, character steps).
#pragma once

#include <string>

#include "System.h"

constexpr Cardinal CP_ACP = 0;
constexpr Cardinal CP_OEMCP = 1;
constexpr Cardinal CP_MACCP = 2;
constexpr Cardinal CP_THREAD_ACP = 3;
constexpr Cardinal CP_UTF7 = 65000;
constexpr Cardinal CP_UTF8 = 65001;

// Flags of the bytes-to-UTF-16 conversion.
constexpr Cardinal MB_PRECOMPOSED = 0x1;
constexpr Cardinal MB_ERR_INVALID_CHARS = 0x8;

// The system ANSI code page: 1252 unless the process is told otherwise; OEM is 437; the Mac page
// is 10000 (Mac Roman).
Cardinal GetACP();
Cardinal GetOEMCP();
Cardinal GetMacCP();
// Tells the process which ANSI code page to take as the system's (for tests and start-up).
void SetSystemAnsiCodePage(Cardinal codePage);

// Bytes of the code page to UTF-16. Never fails: a byte that the page does not define maps as
// Windows maps it (the undefined bytes of 1252 become U+0081 and its kin), and a page we cannot
// convert from is read as the system page.
UnicodeString CodePageToUnicode(const std::string& bytes, Cardinal codePage);
// UTF-16 to the code page, with the page's best fit. Characters the page cannot hold become "?";
// usedDefault (when given) tells whether that happened.
std::string UnicodeToCodePage(const UnicodeString& s, Cardinal codePage, bool* usedDefault = nullptr);

// ---------------------------------------------------------------------------------------------
// The same conversions with a report of failure, as the system's conversion functions give it.
// The Windows pages 874, 932, 936, 949, 950 and 1250 to 1258 follow Microsoft's own tables; other
// pages go through iconv.
//
// Reading fails (returns false and leaves out empty) when the code page is not one we can
// convert, or, with MB_ERR_INVALID_CHARS, when the bytes hold what the page does not define: a
// pair it does not list, a lead byte at the end, a single byte it maps to private use only
// because it leaves it undefined. Without that flag a lead byte takes the next byte with it and a
// pair the page does not list reads as the page's default character (U+30FB in 932, "?"
// elsewhere), as does a lead byte at the end. Stateful pages are always flushed, so no last
// character is kept back.
bool TryCodePageToUnicode(const std::string& bytes, Cardinal codePage, UnicodeString& out,
                          Cardinal flags = MB_PRECOMPOSED);
// Writing takes the page's best fit (as without WC_NO_BEST_FIT_CHARS) and nothing the tables do
// not list: every UTF-16 unit the page cannot hold, each half of a surrogate pair included,
// becomes defaultChar (nullptr: the page's default character, "?"); usedDefault, when given,
// tells whether it was written.
bool TryUnicodeToCodePage(const UnicodeString& s, Cardinal codePage, std::string& out,
                          const char* defaultChar = nullptr, bool* usedDefault = nullptr);

// ---------------------------------------------------------------------------------------------
// Code-page information

constexpr int MAX_DEFAULTCHAR = 2;
constexpr int MAX_LEADBYTES = 12;

struct TCPInfo {
  Cardinal MaxCharSize = 0;              // longest character in bytes (1 for single-byte pages)
  Byte DefaultChar[MAX_DEFAULTCHAR] = {};
  Byte LeadByte[MAX_LEADBYTES] = {};     // ranges of lead bytes, pairs, ended by two zeros
};

bool IsValidCodePage(Cardinal codePage);
// False for a code page we cannot convert.
bool GetCPInfo(Cardinal codePage, TCPInfo& info);
// The longest character of the page in bytes; 0 for a page we cannot convert.
Integer CodePageMaxCharSize(Cardinal codePage);

// ---------------------------------------------------------------------------------------------
// Locales. A locale identifier is a language identifier (primary language in the low 10 bits,
// sublanguage above them) with a sort order in bits 16 to 19.

using LCID = Cardinal;
using LANGID = Word;

constexpr Word LANG_NEUTRAL = 0x00;
constexpr Word SUBLANG_NEUTRAL = 0x00;
constexpr Word SUBLANG_DEFAULT = 0x01;
constexpr Word SORT_DEFAULT = 0x0;
constexpr LANGID LANG_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr Cardinal LOCALE_IDEFAULTCODEPAGE = 0x000B;      // the OEM page
constexpr Cardinal LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr Cardinal LOCALE_IDEFAULTMACCODEPAGE = 0x1011;

constexpr LANGID MAKELANGID(Word primary, Word sub) { return static_cast<LANGID>((sub << 10) | primary); }
constexpr Word PRIMARYLANGID(LANGID lang) { return static_cast<Word>(lang & 0x3FF); }
constexpr Word SUBLANGID(LANGID lang) { return static_cast<Word>(lang >> 10); }
constexpr LCID MAKELCID(LANGID lang, Word sort) { return (static_cast<LCID>(sort) << 16) | lang; }
constexpr LANGID LANGIDFROMLCID(LCID lcid) { return static_cast<LANGID>(lcid & 0xFFFF); }

// The user's locale: English (United States).
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
// The locale's information of the given type as text ("1252"); empty for a type we do not
// know. Only the code-page types are served: they are what the engine asks.
UnicodeString GetLocaleInfo(LCID locale, Cardinal type);
// The locale's default ANSI code page; 0 (CP_ACP) for a locale whose script has no ANSI page,
// as the system answers for such locales.
Cardinal LocaleDefaultAnsiCodePage(LCID locale);

// ---------------------------------------------------------------------------------------------
// Character services on UTF-16 text

// Upper- or lower-cases length characters of buffer in place, as the system's character services
// do: every character by its own simple mapping, independent of the locale, so that the text keeps
// its length (offsets into it stay valid). Returns length.
Cardinal CharUpperBuffW(Char* buffer, Cardinal length);
Cardinal CharLowerBuffW(Char* buffer, Cardinal length);
// The whole string cased that way.
UnicodeString CharUpperString(const UnicodeString& s);
UnicodeString CharLowerString(const UnicodeString& s);

// The next character of a zero-terminated text: past a surrogate pair as one character and past
// the combining marks that follow it; p itself at the terminator.
const Char* CharNextW(const Char* p);
// The previous character: back over combining marks to their base and over a surrogate pair as one
// character; start when current is not after start.
const Char* CharPrevW(const Char* start, const Char* current);
