// The small pieces of WordprocessingML that every DocX writer shares: escaped text and property
// elements, text elements and the run properties of a font.
#pragma once

#include <string>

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
TRVAnsiString RVGetOOXMLStrProp(const TRVAnsiString& name, const TRVAnsiString& value);
TRVAnsiString RVGetOOXMLIntProp(const TRVAnsiString& name, Integer value);
TRVAnsiString RVGetOOXMLColorProp(const TRVAnsiString& name, TColor color);
TRVAnsiString RVGetOOXMLFontsProp(const UnicodeString& fontName);
void RVWriteOOXMLTextElement(TStream* stream, const TRVAnsiString& tag, const TRVAnsiString& text);
// The run properties of a list marker's font: all of them, or only what differs from Arial,
// 10 points, the window-text colour and no styles.
TRVAnsiString RVGetOOXMLFontRunProps(TFont* font, bool full);
