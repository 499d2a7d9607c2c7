// How style values are written to and read from the keys of an INI section (a file, or a
// registry key seen as one), and the letter forms of font styles and marker fonts.
//
// Every writer except RVIniWriteLongString writes a key only when its value differs from the
// default given with it, so that a missing key always means the default.
#pragma once

#include "GraphicsNames.h"
#include "System.h"

class TFont;

class TCustomIniFile;

// Integers in signed decimal.
void RVIniWriteInteger(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                       Integer Default, Integer Value);
// "Yes" or "No"; read as true exactly when the value, upper-cased, is "YES".
void RVIniWriteBoolean(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                       bool Default, bool Value);
bool RVIniReadBoolean(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key, bool Default);
// A string with a character above 127 is also written under Key + "_Hex", four hexadecimal
// digits per UTF-16 unit, which the reader prefers.
void RVIniWriteUnicodeString(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                             const UnicodeString& Default, const UnicodeString& Value);
void RVIniReadUnicodeString(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                            UnicodeString& Value, const UnicodeString& Default);
// A long string in pieces of 500 characters under Key + "_0", "_1", ...; always written.
void RVIniWriteLongString(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                          const UnicodeString& Value);
void RVIniReadLongString(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                         UnicodeString& Value);

// "B" bold, "I" italic, "U" underline, "S" strike-out, in this order; reading takes the letters
// in either case and ignores other characters.
UnicodeString RVFontStylesToString(TFontStyles Styles);
TFontStyles RVStringToFontStyles(const UnicodeString& s);

// A font's name and the platform's Unicode string are the same here.
inline UnicodeString RVFontNameToUnicode(const UnicodeString& s) { return s; }
inline UnicodeString RVUnicodeToFontName(const UnicodeString& s) { return s; }

// A marker font as the text "%s,%d,%s,%d,%s,%d": name, height, style letters, pitch, colour text,
// charset. Reading splits at commas and assigns the fields in this order, the last field running
// to the end; a malformed number raises EConvertError (the font keeps the fields read before it).
UnicodeString RVMarkerFontToString(const TFont* Font);
void RVStringToMarkerFont(const UnicodeString& s, TFont* Font);
