// RTF is 8-bit text: the escaping of 8-bit text, the Unicode writer with its \u escapes and 8-bit
// fallbacks, bookmark names, the character formatting of a font, and the interface through which
// items and styles reach the font and colour tables of an export.
#pragma once

#include <string>

#include "RVFontInfo.h"
#include "System.h"

class TCustomRVRTFTables;
class TFont;
class TRVStyle;
class TStream;

using TRVAnsiString = std::string;

// Letters and digits kept, everything else "_", at most 43 characters.
UnicodeString RVMakeBookmarkName(const UnicodeString& name);
TRVAnsiString RVMakeRTFStr(const TRVAnsiString& s, bool noEscaping, bool nbspAsTilde, bool hexSpecials,
                           bool fieldQuotes);
void RVWriteRTFUnicodeText(TStream* stream, const UnicodeString& s, Cardinal codePage, bool defaultFallback,
                           bool forceFallback, bool raw, bool fieldText, bool hexSpecials, bool fieldQuotes);
// The same text appended to Out.
void RVAppendRTFUnicodeText(TRVAnsiString& Out, const UnicodeString& s, Cardinal codePage, bool defaultFallback,
                            bool forceFallback, bool raw, bool fieldText, bool hexSpecials, bool fieldQuotes);
TRVAnsiString RVMakeRTFUnicodeStr(const UnicodeString& s, Cardinal codePage, bool defaultFallback);
TRVAnsiString RVMakeRTFFieldStr(const UnicodeString& s, Cardinal codePage, bool defaultFallback);
TRVAnsiString RVMakeRTFUnicodeStrEx(const UnicodeString& s, Cardinal codePage, bool defaultFallback,
                                    bool hexSpecials, bool raw, bool forceFallback);

// The character formatting of a list marker's font: "\f%d" when the font table lists it, "\b",
// "\i", "\ul", "\strike", "\fs%d", "\lang%d" for a character set of its own that names a
// language, and "\cf%d" unless the colour is the window-text colour.
void RVWriteRTFFontProps(TStream* Stream, TFont* Font, TCustomRVRTFTables* RTFTables, TRVStyle* RVStyle);

// The font, colour and style-sheet tables of one RTF export, as the items, styles and tables
// see them: they add what they will use while the tables are filled, then ask for the numbers
// while they write. The RTF writer's own tables implement it (engine_io, RVRTFTables).
class TCustomRVRTFTables : public TObject {
  RV_DECLARE_CLASS(TCustomRVRTFTables)
 public:
  TCustomRVRTFTables() = default;
  TCustomRVRTFTables(const TCustomRVRTFTables&) = delete;
  TCustomRVRTFTables& operator=(const TCustomRVRTFTables&) = delete;

  virtual void ClearColors() = 0;
  virtual void ClearFonts() = 0;
  // Adds the colour unless it is clNone or already listed.
  virtual void AddColor(TColor Color) = 0;
  // The font of a text style; returns its font number.
  virtual Integer AddFontFromStyle(TCustomRVFontInfo* TextStyle) = 0;
  // The font of a style template's text properties (ValidProperties say which are set); -1 when
  // neither the name nor the character set is set and Root is false.
  virtual Integer AddFontFromStyleEx(TCustomRVFontInfo* TextStyle, TRVFontInfoProperties ValidProperties,
                                     bool Root) = 0;
  virtual Integer AddFont(TFont* Font) = 0;
  // The colour's number, -1 for a colour that was never added (clNone among them).
  virtual Integer GetColorIndex(TColor Color) = 0;
  // The font number of a text style or a font, -1 when it is not listed.
  virtual Integer GetFontStyleIndex(TCustomRVFontInfo* TextStyle) = 0;
  virtual Integer GetFontIndex(TFont* Font) = 0;
  // The style-sheet map: RTF style number i is the i-th entry (a style template index, or -1).
  virtual void ClearStyleSheetMap() {}
  virtual void AddStyleSheetMap(Integer StyleTemplateNo) {}
  virtual Integer GetStyleSheetIndex(Integer StyleTemplateNo, bool CharStyle) { return -1; }
};

// The number to write after "\cf", "\chcbpat", "\ulc", "\cbpat", "\brdrcf" and their kin: the
// colour's number in the tables, or 0 (RTF's automatic colour) when there are no tables or they
// do not list it, so that no colour word points before or past the written colour table.
Integer RVGetRTFColorNumber(TCustomRVRTFTables* RTFTables, TColor Color);
