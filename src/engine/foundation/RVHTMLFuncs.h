// The text, colour and font routines of HTML output: attribute escaping, colours in HTML, CSS and
// OOXML form, CSS numbers, font sizes, character-set names, font families and font CSS.
#pragma once

#include <string>

#include "RVClasses.h"
#include "System.h"

class TFont;
class TStream;

using TRVAnsiString = std::string;
using TRVOpacity = Integer;

// The options of an HTML export (bit 0 first).
enum TRVSaveOption {
  rvsoOverrideImages, rvsoFirstOnly, rvsoMiddleOnly, rvsoLastOnly, rvsoDefault0Style, rvsoNoHypertextImageBorders,
  rvsoImageSizes, rvsoForceNonTextCSS, rvsoUseCheckpointsNames, rvsoMarkersAsText, rvsoInlineCSS, rvsoNoDefCSSStyle,
  rvsoUseItemImageFileNames, rvsoXHTML, rvsoUTF8, rvsoHeaderFooter
};
using TRVSaveOptions = TSet<TRVSaveOption>;

// The options of a style sheet written as CSS (bit 0 first): a style with a base writes only
// what differs from it; left alignment is not written; style 0 is a class like any other
// instead of the page's defaults; names and font families in UTF-8 (else in the sheet's code
// page); text style 0 is not written; list markers are written as text.
enum TRVSaveCSSOption {
  rvcssOnlyDifference, rvcssIgnoreLeftAlignment, rvcssNoDefCSSStyle, rvcssUTF8, rvcssDefault0Style,
  rvcssMarkersAsText
};
using TRVSaveCSSOptions = TSet<TRVSaveCSSOption>;

// The distinct CSS texts of list levels met by one export; the index of a text is the number of
// its CSS class ("list" or "bullet" followed by the number).
class TRVHTMLListCSSList : public TRVList {
  RV_DECLARE_CLASS(TRVHTMLListCSSList)
 public:
  // The index of the first text equal to Text byte for byte, else -1.
  Integer Find(const TRVAnsiString& Text) const;
  // Appends Text unless it is there; true when it was appended.
  bool Add(const TRVAnsiString& Text);
  const TRVAnsiString& Text(Integer Index) const;
};

// The stream writers of CSS text: the bytes of s; s and CR LF; s, and CR LF when LineEnd.
void RVWriteAnsiStr(TStream* Stream, const TRVAnsiString& s);
void RVWriteAnsiStrLn(TStream* Stream, const TRVAnsiString& s);
void RVWriteAnsiStrOptLn(TStream* Stream, const TRVAnsiString& s, bool LineEnd);

// The HTML text of a text item in its font: symbol fonts mapped to Unicode first; UTF-8, or pure
// ASCII with numeric references. SpacesAsNbsp keeps runs of blanks visible; NextItemFromSpace
// says that the next item on the line begins with a blank.
TRVAnsiString RVMakeHTMLText(const UnicodeString& s, bool isHTMLCode, bool nextItemFromSpace,
                             const UnicodeString& fontName, bool utf8, bool escapeQuotes, bool spacesAsNbsp);
// UTF-8 text made HTML text (unchanged when it is HTML code already).
TRVAnsiString RVMakeHTMLStrUTF8(const TRVAnsiString& s, bool isHTMLCode, bool nextItemFromSpace, bool spacesAsNbsp);
UnicodeString RVMakeHTMLAttrStrW(const UnicodeString& s);
TRVAnsiString RVQuoteHTMLAttrVal(const TRVAnsiString& value, TRVSaveOptions options);
TRVAnsiString RVGetHTMLColorStrA(TColor color, bool quoted);
UnicodeString RVGetHTMLColorStrW(TColor color, bool quoted);
TRVAnsiString RVGetCSSBackColorStr(TColor color);
TRVAnsiString RVGetCSSBackColorStrEx(TColor color, TRVOpacity opacity);
TRVAnsiString RVGetCSSRGBAColorStr(TColor color, TRVOpacity opacity);
TRVAnsiString RVFloatToCSSStr(Extended value);
TRVAnsiString RVGetOOXMLColorStr(TColor color, bool allowAuto);
Integer RVGetHTMLFontSize(Integer pointSize);
TRVAnsiString RVGetHTMLCharsetName(Byte charset);
// Text from a document made safe inside a CSS string or comment of an HTML page: every "<" and
// "&", and the ">" of "]]>", becomes its CSS escape ("\3C ", "\26 ", "\3E ", the same character
// to CSS), so that nothing such as "</style>" can end the page's style element, open an element,
// start a reference that an XML parser of XHTML would read, or close a section that XHTML never
// opened (XML forbids "]]>" in text).
UnicodeString RVMakeCSSTextSafe(const UnicodeString& s);
// An address made safe inside CSS url('...') or url("..."): quotes, parentheses, backslashes,
// line ends and what RVMakeCSSTextSafe escapes become CSS escapes.
UnicodeString RVMakeCSSURLSafe(const UnicodeString& s);
// 8-bit CSS made safe inside a double-quoted HTML attribute (style="..."): "&", "<", ">" and the
// double quote become character references.
TRVAnsiString RVMakeCSSAttrSafe(const TRVAnsiString& s);
// HTML text whose named character references that XML does not predefine (nbsp, the direction
// marks, the Greek and mathematical names) become numeric references, so that an XML parser
// reads XHTML without its DTD; other text is unchanged.
TRVAnsiString RVHTMLNamedRefsToNumeric(const TRVAnsiString& s);
// A font's family list in CSS: a known font's list, any other name as a CSS string.
UnicodeString RVGetCSSFontFamily(const UnicodeString& fontName);
// The family list of a font in CSS; a symbol font gets a fixed list of fonts that cover its
// characters at their Unicode places.
UnicodeString RVGetCSSFontFamilyEx(const UnicodeString& fontName, bool symbolFont);
UnicodeString RVGetFontCSS(TFont* font, bool withFamily);
// "ltr" for left to right (1), "rtl" for right to left (2), "inherit" otherwise; takes a
// TRVBiDiMode, whose values convert to these numbers.
TRVAnsiString RVGetCSSDirectionStr(Integer biDiMode);
