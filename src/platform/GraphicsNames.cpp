/*
 * Translates colours, charsets and cursor numbers to identifiers and back through constant tables.
 * The Ident functions only pick a table; the scan itself is done by two templates, one for each
 * direction, so a row added to a table serves both reading and writing. ColorToString and
 * StringToColor build on the colour pair and add a numeric form for colours without a name. For
 * charsets and cursors there is no such fallback here: the caller gets false and has to handle the
 * number itself.
 */
#include "GraphicsNames.h"

#include "SysUtils.h"

namespace {

struct TColorIdent {
  TColor value;
  const char16_t* name;
};

// The name of a value, and the value of a name (without regard to case), in a table of both.
template <typename TEntry, size_t N, typename TValue>
bool ValueToName(const TEntry (&table)[N], TValue value, UnicodeString& name) {
  // The first matching row wins, so if two rows ever share a value, the name to be written must
  // stand above the other.
  for (const TEntry& e : table)
    if (e.value == value) {
      name = e.name;
      return true;
    }
  // On a miss name keeps what the caller had in it, so the result has to be tested before name is
  // used.
  return false;
}

// The reverse scan over the same rows; value is likewise left untouched when no name matches.
template <typename TEntry, size_t N, typename TValue>
bool NameToValue(const TEntry (&table)[N], const UnicodeString& name, TValue& value) {
  for (const TEntry& e : table)
    if (SameText(name, e.name)) {
      value = e.value;
      return true;
    }
  return false;
}

// System colours are stored as their tagged values, not as the RGB they resolve to. clWindow is
// 0xFF000005 and is written as "clWindow", so it is still a system colour when read back.
const TColorIdent kColors[] = {
    {clBlack, u"clBlack"}, {clMaroon, u"clMaroon"}, {clGreen, u"clGreen"}, {clOlive, u"clOlive"},
    {clNavy, u"clNavy"}, {clPurple, u"clPurple"}, {clTeal, u"clTeal"}, {clGray, u"clGray"},
    {clSilver, u"clSilver"}, {clRed, u"clRed"}, {clLime, u"clLime"}, {clYellow, u"clYellow"},
    {clBlue, u"clBlue"}, {clFuchsia, u"clFuchsia"}, {clAqua, u"clAqua"}, {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"}, {clSkyBlue, u"clSkyBlue"}, {clCream, u"clCream"},
    {clMedGray, u"clMedGray"}, {clActiveBorder, u"clActiveBorder"}, {clActiveCaption, u"clActiveCaption"},
    {clAppWorkSpace, u"clAppWorkSpace"}, {clBackground, u"clBackground"}, {clBtnFace, u"clBtnFace"},
    {clBtnHighlight, u"clBtnHighlight"}, {clBtnShadow, u"clBtnShadow"}, {clBtnText, u"clBtnText"},
    {clCaptionText, u"clCaptionText"}, {clDefault, u"clDefault"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"}, {clGrayText, u"clGrayText"},
    {clHighlight, u"clHighlight"}, {clHighlightText, u"clHighlightText"}, {clHotLight, u"clHotLight"},
    {clInactiveBorder, u"clInactiveBorder"}, {clInactiveCaption, u"clInactiveCaption"},
    {clInactiveCaptionText, u"clInactiveCaptionText"}, {clInfoBk, u"clInfoBk"}, {clInfoText, u"clInfoText"},
    {clMenu, u"clMenu"}, {clMenuBar, u"clMenuBar"}, {clMenuHighlight, u"clMenuHighlight"},
    {clMenuText, u"clMenuText"}, {clNone, u"clNone"}, {clScrollBar, u"clScrollBar"},
    {cl3DDkShadow, u"cl3DDkShadow"}, {cl3DLight, u"cl3DLight"}, {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"}, {clWindowText, u"clWindowText"},
};

// Serves the charset and the cursor table alike; value must be signed, as most cursor numbers are
// negative.
struct TCharsetIdent {
  Integer value;
  const char16_t* name;
};

const TCharsetIdent kCharsets[] = {
    {0, u"ANSI_CHARSET"},         {1, u"DEFAULT_CHARSET"},       {2, u"SYMBOL_CHARSET"},
    {77, u"MAC_CHARSET"},         {128, u"SHIFTJIS_CHARSET"},    {129, u"HANGEUL_CHARSET"},
    {130, u"JOHAB_CHARSET"},      {134, u"GB2312_CHARSET"},      {136, u"CHINESEBIG5_CHARSET"},
    {161, u"GREEK_CHARSET"},      {162, u"TURKISH_CHARSET"},     {177, u"HEBREW_CHARSET"},
    {178, u"ARABIC_CHARSET"},     {186, u"BALTIC_CHARSET"},      {204, u"RUSSIAN_CHARSET"},
    {222, u"THAI_CHARSET"},       {238, u"EASTEUROPE_CHARSET"},  {255, u"OEM_CHARSET"}};

// -22 has two names; streams know it as crSizeAll.
const TCharsetIdent kCursors[] = {
    {0, u"crDefault"},     {-2, u"crArrow"},     {-3, u"crCross"},     {-4, u"crIBeam"},
    {-6, u"crSizeNESW"},   {-7, u"crSizeNS"},    {-8, u"crSizeNWSE"},  {-9, u"crSizeWE"},
    {-10, u"crUpArrow"},   {-11, u"crHourGlass"}, {-12, u"crDrag"},    {-13, u"crNoDrop"},
    {-14, u"crHSplit"},    {-15, u"crVSplit"},   {-16, u"crMultiDrag"}, {-17, u"crSQLWait"},
    {-18, u"crNo"},        {-19, u"crAppStart"}, {-20, u"crHelp"},     {-21, u"crHandPoint"},
    {-22, u"crSizeAll"},   {-1, u"crNone"}};

}  // namespace

bool CursorToIdent(Integer cursor, UnicodeString& ident) { return ValueToName(kCursors, cursor, ident); }

bool IdentToCursor(const UnicodeString& ident, Integer& cursor) { return NameToValue(kCursors, ident, cursor); }

bool ColorToIdent(TColor color, UnicodeString& ident) { return ValueToName(kColors, color, ident); }

bool IdentToColor(const UnicodeString& ident, TColor& color) { return NameToValue(kColors, ident, color); }

bool CharsetToIdent(Integer charset, UnicodeString& ident) { return ValueToName(kCharsets, charset, ident); }

bool IdentToCharset(const UnicodeString& ident, Integer& charset) { return NameToValue(kCharsets, ident, charset); }

UnicodeString ColorToString(TColor color) {
  UnicodeString s;
  if (ColorToIdent(color, s)) return s;
  // Going through uint32_t fills the upper half of the Int64 with zeros, so a value with its top
  // bit set still gives eight digits. 0xFF000019 has no row in the table and becomes "$FF000019";
  // 0x123456 becomes "$00123456".
  return u"$" + IntToHex(static_cast<Int64>(static_cast<uint32_t>(color)), 8);
}

TColor StringToColor(const UnicodeString& s) {
  // Holds no value until IdentToColor returns true, so it must not be read after a miss.
  TColor c;
  if (IdentToColor(s, c)) return c;
  // A 64-bit parse is needed because system colours exceed a signed 32-bit integer: "$FF000005" is
  // 4278190085. The conversion error for other text comes from this call and passes through to the
  // caller.
  Int64 v = StrToInt64(s);
  // Keeps the low 32 bits, which turns 4278190085 back into clWindow.
  return static_cast<TColor>(static_cast<uint32_t>(v));
}
