// The small pieces of WordprocessingML that every DocX writer shares: escaped text and property
// elements, namespace declarations, a picture's drawing, text elements and the run properties of
// a font. The helpers that take UTF-16 text never fail on it: characters that XML does not allow
// and halves of surrogate pairs that stand alone come out as "?".
#pragma once

#include <string>
#include <vector>

#include "RVFuncs.h"
#include "System.h"

class TFont;
class TStream;

using TRVAnsiString = std::string;

TRVAnsiString RVMakeXMLStrA(const TRVAnsiString& s, bool quotes, bool controls);
// UTF-16 XML text: markup characters and quotes escaped, control characters made "?".
UnicodeString RVMakeXMLStrW(const UnicodeString& s);
TRVAnsiString RVMakeOOXMLStr(const UnicodeString& s);
TRVAnsiString RVMakeOOXMLStr2(const UnicodeString& s);
TRVAnsiString RVMakeOOXMLMultilineStr(const UnicodeString& s);
TRVAnsiString RVMakeOOXMLAttrStr(const UnicodeString& s);
TRVAnsiString RVMakeOOXMLLinkStr(const UnicodeString& link, bool blanksOnly);
TRVAnsiString RVGetOOXMLBoolProp(const TRVAnsiString& name, bool value);
// "<w:name w:val="value"/>" with value inserted as it is: callers pass markup (escaped) text.
TRVAnsiString RVGetOOXMLStrProp(const TRVAnsiString& name, const TRVAnsiString& value);
TRVAnsiString RVGetOOXMLIntProp(const TRVAnsiString& name, Integer value);
TRVAnsiString RVGetOOXMLColorProp(const TRVAnsiString& name, TColor color);
TRVAnsiString RVGetOOXMLFontsProp(const UnicodeString& fontName);
// The declarations xmlns:p="namespace" of the known prefixes, in the order given, separated by
// single blanks: cp, dc, m, mc, v, ve, w, wp, w10, w14, wne, wp14, wps, and any prefix beginning
// with "o" (VML office extensions) or "r" (relationships). Other prefixes give nothing.
TRVAnsiString RVGetOOXMLNamespaces(const std::vector<TRVAnsiString>& prefixes);
// Writes a picture's "<w:drawing>": inline, or anchored at the column's side for rvvaLeft and
// rvvaRight with the text wrapped on the other side. Lengths are EMU; FileName, Title and Name are
// plain text (escaped here, quotes included); the border colour is not written, its width widens
// the effect extent on every side; BackgroundColor clNone gives no fill.
void RVWriteOOXMLPicture(TStream* Stream, const UnicodeString& FileName, const TRVAnsiString& RelId,
                         const UnicodeString& Title, const UnicodeString& Name, Integer Width, Integer Height,
                         TRVVAlign VAlign, Integer VSpacing, Integer HSpacing, Integer DrawingId, Integer BorderWidth,
                         TColor BorderColor, TColor BackgroundColor);
void RVWriteOOXMLTextElement(TStream* stream, const TRVAnsiString& tag, const TRVAnsiString& text);
// The run properties of a list marker's font: all of them, or only what differs from Arial,
// 10 points, the window-text colour and no styles.
TRVAnsiString RVGetOOXMLFontRunProps(TFont* font, bool full);
