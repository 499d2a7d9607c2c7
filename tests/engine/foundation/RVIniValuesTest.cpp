/*
 * Checks the helpers that keep integers, booleans, strings, long strings, font styles and marker
 * fonts as text in an INI file. Most tests write through a helper into an in-memory file, look at
 * the raw keys, and read the value back through the matching reader. The rule behind the writers
 * is that a value equal to its default adds no key, so reader and writer must be given the same
 * default. Text that a plain INI value cannot hold gets a second key with the suffix _Hex, which
 * the reader prefers when it is well formed.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "IniFiles.h"
#include "RVIniValues.h"
#include "SysUtils.h"

namespace {

// Returns section S as key=value lines in the order they were written, so one comparison checks
// values, order and the keys that were left out.
UnicodeString SectionText(TMemIniFile& ini) {
  TStringList lines;
  ini.ReadSectionValues(u"S", &lines);
  return lines.Text();
}

}  // namespace

TEST(RVIniValues, WritersLeaveDefaultsOut) {
  TMemIniFile ini(u"");
  RVIniWriteInteger(&ini, u"S", u"Same", -1, -1);
  // The default comes before the value in these calls, so it is the last argument that ends up in
  // the file.
  RVIniWriteInteger(&ini, u"S", u"Color", 536870911, -16777208);
  RVIniWriteBoolean(&ini, u"S", u"B1", true, true);
  RVIniWriteBoolean(&ini, u"S", u"B2", true, false);
  RVIniWriteBoolean(&ini, u"S", u"B3", false, true);
  RVIniWriteUnicodeString(&ini, u"S", u"Empty", u"", u"");
  // \x7F is still within ASCII and needs no second key. The é in the next call does, and its _Hex
  // key holds four digits for each UTF-16 unit of the whole string.
  RVIniWriteUnicodeString(&ini, u"S", u"Ascii", u"", u"Plain 127\x7F");
  RVIniWriteUnicodeString(&ini, u"S", u"Name", u"", u"Caf\u00E9");
  EXPECT_EQ(SectionText(ini),
            u"Color=-16777208\r\nB2=No\r\nB3=Yes\r\nAscii=Plain 127\x7F\r\nName=Caf\u00E9\r\n"
            u"Name_Hex=00430061006600E9\r\n");
  // A value equal to the default leaves an existing key as it was.
  RVIniWriteInteger(&ini, u"S", u"Color", -16777208, -16777208);
  EXPECT_EQ(ini.ReadInteger(u"S", u"Color", 0), -16777208);
}

TEST(RVIniValues, BooleansAndStringsReadBack) {
  TMemIniFile ini(u"");
  TStringList text;
  text.SetText(u"[S]\r\nY1=yes\r\nY2=YES\r\nN1=1\r\nN2=\r\nN3=No\r\n"
               u"Both=plain\r\nBoth_Hex=00E9\r\nBad=plain\r\nBad_Hex=00E\r\nEmptyHex=plain\r\nEmptyHex_Hex=\r\n");
  ini.SetStrings(&text);
  // Only "yes", in any letter case, reads as true. Any other text that is present, even "1" or
  // nothing, reads as false whatever the default, which counts only for a missing key.
  struct {
    const char16_t* key;
    bool def, expected;
  } bools[] = {{u"Y1", false, true}, {u"Y2", false, true}, {u"N1", true, false}, {u"N2", true, false},
               {u"N3", true, false}, {u"Missing", true, true}, {u"Missing", false, false}};
  for (auto& c : bools) EXPECT_EQ(RVIniReadBoolean(&ini, u"S", c.key, c.def), c.expected) << UnicodeToUTF8(c.key);

  // A sound hexadecimal form wins over the plain one. Three digits or an empty value are no sound
  // form, so the reader falls back to the plain text.
  struct {
    const char16_t *key, *expected;
  } strings[] = {{u"Both", u"\u00E9"}, {u"Bad", u"plain"}, {u"EmptyHex", u"plain"}, {u"Missing", u"dflt"}};
  for (auto& c : strings) {
    UnicodeString v;
    RVIniReadUnicodeString(&ini, u"S", c.key, v, u"dflt");
    EXPECT_EQ(v, c.expected) << UnicodeToUTF8(c.key);
  }
  // A plain value written over a non-ASCII one is not hidden by the old hexadecimal form.
  RVIniWriteUnicodeString(&ini, u"S", u"Both", u"", u"new");
  UnicodeString v;
  RVIniReadUnicodeString(&ini, u"S", u"Both", v, u"");
  EXPECT_EQ(v, u"new");
  // A name from a document may hold line breaks, which an INI value cannot: it is still saved,
  // and read back exactly through its hexadecimal form.
  RVIniWriteUnicodeString(&ini, u"S", u"Lines", u"", u"one\r\ntwo\n");
  // Carriage return and line feed each become a space, so the pair in the middle leaves two.
  EXPECT_EQ(ini.ReadString(u"S", u"Lines", u""), u"one  two ");
  RVIniReadUnicodeString(&ini, u"S", u"Lines", v, u"");
  EXPECT_EQ(v, u"one\r\ntwo\n");
}

TEST(RVIniValues, LongStringsAreCutIntoPiecesOf500) {
  // Pieces are numbered from 0 and all but the last hold 500 characters; an empty string writes no
  // key at all.
  struct {
    Integer length;
    std::vector<Integer> pieces;
  } cases[] = {{1200, {500, 500, 200}}, {500, {500}}, {501, {500, 1}}, {0, {}}};
  for (auto& c : cases) {
    TMemIniFile ini(u"");
    UnicodeString value;
    // The letters repeat every 26 characters and 500 is no multiple of 26, so pieces joined in the
    // wrong order would not compare equal.
    for (Integer i = 0; i < c.length; ++i) value += static_cast<Char>(u'a' + i % 26);
    RVIniWriteLongString(&ini, u"S", u"Pic", value);
    TStringList keys;
    ini.ReadSection(u"S", &keys);
    ASSERT_EQ(keys.Count(), static_cast<Integer>(c.pieces.size())) << c.length;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(keys.Get(static_cast<Integer>(i)), u"Pic_" + IntToStr(static_cast<Int64>(i)));
      EXPECT_EQ(Length(ini.ReadString(u"S", keys.Get(static_cast<Integer>(i)), u"")), c.pieces[i]);
    }
    // The old content shows, in the case of length 0, that reading clears the variable when there
    // are no pieces.
    UnicodeString back = u"old";
    RVIniReadLongString(&ini, u"S", u"Pic", back);
    EXPECT_EQ(back, value) << c.length;
  }
  // A shorter value written over a longer one reads back alone.
  TMemIniFile ini(u"");
  // 1200 characters make Pic_0 to Pic_2 and 600 make only two pieces. If Pic_2 stayed behind, the
  // reader would add its 200 old characters to the new value.
  RVIniWriteLongString(&ini, u"S", u"Pic", UnicodeString(1200, u'x'));
  RVIniWriteLongString(&ini, u"S", u"Pic", UnicodeString(600, u'y'));
  UnicodeString back;
  RVIniReadLongString(&ini, u"S", u"Pic", back);
  EXPECT_EQ(back, UnicodeString(600, u'y'));
  EXPECT_FALSE(ini.ValueExists(u"S", u"Pic_2"));
}

TEST(RVIniValues, FontStyleLetters) {
  // The letters come out in the fixed order B, I, U, S. Reading accepts them in any order and case
  // and skips characters it does not know.
  EXPECT_EQ(RVFontStylesToString(TFontStyles{fsUnderline, fsBold}), u"BU");
  EXPECT_EQ(RVFontStylesToString(TFontStyles{fsStrikeOut, fsItalic, fsBold, fsUnderline}), u"BIUS");
  EXPECT_EQ(RVFontStylesToString(TFontStyles{}), u"");
  EXPECT_EQ(RVStringToFontStyles(u"ub"), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(RVStringToFontStyles(u"x-S?i"), (TFontStyles{fsItalic, fsStrikeOut}));
}

TEST(RVIniValues, MarkerFontText) {
  TFont f;
  f.SetName(u"Wingdings");
  f.SetHeight(-16);
  f.SetStyle({fsBold, fsItalic});
  f.SetPitch(fpVariable);
  f.SetColor(clRed);
  f.SetCharset(2);
  // The fields are name, height, style letters, pitch number, colour and charset. A colour without
  // a name is written as $ and eight hexadecimal digits.
  EXPECT_EQ(RVMarkerFontToString(&f), u"Wingdings,-16,BI,1,clRed,2");
  f.SetColor(0x123456);
  UnicodeString s = RVMarkerFontToString(&f);
  EXPECT_EQ(s, u"Wingdings,-16,BI,1,$00123456,2");
  TFont g;
  RVStringToMarkerFont(s, &g);
  EXPECT_EQ(g.GetName(), u"Wingdings");
  EXPECT_EQ(g.GetHeight(), -16);
  EXPECT_EQ(g.GetStyle(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(g.GetPitch(), fpVariable);
  EXPECT_EQ(g.GetColor(), 0x123456);
  EXPECT_EQ(g.GetCharset(), 2);
  // g still has the bold, italic and coloured settings of the text above, so this shows that an
  // empty style field clears the styles.
  RVStringToMarkerFont(u"Arial,12,,0,clWindowText,1", &g);
  EXPECT_EQ(g.GetColor(), clWindowText);
  EXPECT_EQ(g.GetStyle(), TFontStyles{});
  // The bad texts have too few fields, a height that is no number, an unknown colour name and an
  // empty charset; each must raise, not load in part without notice.
  for (const char16_t* bad : {u"Arial", u"Arial,x,B,0,clRed,1", u"Arial,12,B,0,notacolour,1", u"Arial,12,B,0,clRed,"})
    EXPECT_THROW(RVStringToMarkerFont(bad, &g), EConvertError) << UnicodeToUTF8(bad);
}
