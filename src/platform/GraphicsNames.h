// Names of the graphics unit's values as streams and style files write them: the colour
// identifiers ("clRed", "clWindowText") and the value names of font styles and pitches; and the
// cursor number that styles store.
#pragma once

#include "Graphics.h"
#include "System.h"
#include "TypInfo.h"

using TCursor = SmallInt;

RV_ENUM_NAMES(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
RV_ENUM_NAMES(TFontPitch, "fpDefault", "fpVariable", "fpFixed")
RV_ENUM_NAMES(TPenStyle, "psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame",
              "psUserStyle", "psAlternate")
RV_ENUM_NAMES(TFontQuality, "fqDefault", "fqDraft", "fqProof", "fqNonAntialiased", "fqAntialiased", "fqClearType",
              "fqClearTypeNatural")

// The colour's identifier ("clRed", "clWindowText", "clNone") or "$" and eight upper-case
// hexadecimal digits.
UnicodeString ColorToString(TColor color);
// An identifier (without regard to case) or a number ("$" hexadecimal or decimal); anything
// else raises EConvertError "'%s' is not a valid integer value".
TColor StringToColor(const UnicodeString& s);
bool IdentToColor(const UnicodeString& ident, TColor& color);
bool ColorToIdent(TColor color, UnicodeString& ident);
// The identifiers of the common charsets ("ANSI_CHARSET", "DEFAULT_CHARSET", "RUSSIAN_CHARSET"),
// with which streams name a font's charset; other values have none and stay numbers.
bool CharsetToIdent(Integer charset, UnicodeString& ident);
bool IdentToCharset(const UnicodeString& ident, Integer& charset);
// The identifiers of the standard cursor numbers ("crDefault", "crHandPoint"), with which
// streams name a cursor property; other numbers (a program's own cursors) stay numbers.
bool CursorToIdent(Integer cursor, UnicodeString& ident);
bool IdentToCursor(const UnicodeString& ident, Integer& cursor);
