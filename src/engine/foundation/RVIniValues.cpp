/*
 * Stores values in an INI file in forms that fit its one-line entries, and reads them back:
 * booleans as Yes and No, strings as plain text with a hexadecimal copy where needed, long strings
 * in numbered pieces, marker fonts as one comma-separated line. Writers and readers have to agree
 * on key suffixes, piece numbering and field order, so a change to one side needs the same change
 * to the other. Writers that take a default skip a value equal to it, so the reader has to be
 * given the same default.
 */
#include "RVIniValues.h"

#include "Graphics.h"
#include "IniFiles.h"
#include "SysUtils.h"

namespace {

// A value of 1200 characters is stored as pieces of 500, 500 and 200 under the suffixes _0, _1 and
// _2.
constexpr Integer kLongStringPiece = 500;

bool NeedsHex(const UnicodeString& s) {
  for (Char c : s)
    if (c > 127) return true;
  return false;
}

// Each UTF-16 unit gives four digits, highest first: "A" becomes "0041". A surrogate pair simply
// gives eight digits and needs no special care.
UnicodeString UnicodeToHex(const UnicodeString& s) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  UnicodeString out;
  out.reserve(s.size() * 4);
  for (Char c : s)
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
  return out;
}

int HexDigit(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// False for text that is not whole groups of four hexadecimal digits.
bool HexToUnicode(const UnicodeString& hex, UnicodeString& out) {
  // Empty text passes this test and decodes to an empty string, so the caller has to check for a
  // missing value itself.
  if (hex.size() % 4 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 4) {
    int v = 0;
    for (size_t k = 0; k < 4; ++k) {
      int d = HexDigit(hex[i + k]);
      // On failure out may already hold the groups decoded so far; it is meaningful only when the
      // result is true.
      if (d < 0) return false;
      v = (v << 4) | d;
    }
    out += static_cast<Char>(v);
  }
  return true;
}

UnicodeString PieceKey(const UnicodeString& Key, Integer i) { return Key + u"_" + IntToStr(i); }

}  // namespace

void RVIniWriteInteger(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                       Integer Default, Integer Value) {
  if (Value != Default) ini->WriteInteger(Section, Key, Value);
}

void RVIniWriteBoolean(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                       bool Default, bool Value) {
  if (Value != Default) ini->WriteString(Section, Key, Value ? u"Yes" : u"No");
}

bool RVIniReadBoolean(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key, bool Default) {
  // Case does not matter, but any text other than "yes" reads as false, not as Default. Default
  // counts when the key is missing.
  return UpperCase(ini->ReadString(Section, Key, Default ? u"Yes" : u"No")) == u"YES";
}

void RVIniWriteUnicodeString(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                             const UnicodeString& Default, const UnicodeString& Value) {
  if (Value == Default) return;
  // A line break cannot stand in an INI value: the plain form gets blanks in its place, and the
  // hexadecimal form, which the reader prefers, keeps the value as it is.
  bool breaks = false;
  UnicodeString plain = Value;
  for (Char& c : plain)
    if (c == u'\r' || c == u'\n') {
      c = u' ';
      breaks = true;
    }
  // The text keeps its length: a CR LF pair becomes two blanks.
  ini->WriteString(Section, Key, plain);
  UnicodeString hexKey = Key + u"_Hex";
  if (breaks || NeedsHex(Value))
    ini->WriteString(Section, hexKey, UnicodeToHex(Value));
  else if (ini->ValueExists(Section, hexKey))
    // The reader prefers the hexadecimal form: one left from an earlier value would win over
    // the value just written.
    ini->DeleteKey(Section, hexKey);
}

void RVIniReadUnicodeString(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                            UnicodeString& Value, const UnicodeString& Default) {
  UnicodeString hex = ini->ReadString(Section, Key + u"_Hex", UnicodeString());
  UnicodeString decoded;
  // A damaged hexadecimal form is passed over in favour of the plain one.
  if (!hex.empty() && HexToUnicode(hex, decoded)) {
    Value = decoded;
    return;
  }
  UnicodeString plain = ini->ReadString(Section, Key, UnicodeString());
  // An empty entry and a missing one are treated alike; both give Default.
  Value = plain.empty() ? Default : plain;
}

void RVIniWriteLongString(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                          const UnicodeString& Value) {
  Integer n = Length(Value), i = 0;
  // Copy counts from 1, so piece 1 starts at character 501. For an empty value no piece is
  // written, and i stays 0, so the loop below removes the old pieces from the first one on.
  for (; i * kLongStringPiece < n; ++i)
    ini->WriteString(Section, PieceKey(Key, i), Copy(Value, i * kLongStringPiece + 1, kLongStringPiece));
  // Pieces of a longer earlier value would be read on after the new ones.
  for (; ini->ValueExists(Section, PieceKey(Key, i)); ++i) ini->DeleteKey(Section, PieceKey(Key, i));
}

void RVIniReadLongString(TCustomIniFile* ini, const UnicodeString& Section, const UnicodeString& Key,
                         UnicodeString& Value) {
  Value.clear();
  // The first missing or empty piece ends the value. The writer creates no empty pieces, so none
  // can cut a value short.
  for (Integer i = 0;; ++i) {
    UnicodeString piece = ini->ReadString(Section, PieceKey(Key, i), UnicodeString());
    if (piece.empty()) break;
    Value += piece;
  }
}

// The letters come in the fixed order B, I, U, S; no style gives an empty string.
UnicodeString RVFontStylesToString(TFontStyles Styles) {
  UnicodeString s;
  if (Styles.Contains(fsBold)) s += u'B';
  if (Styles.Contains(fsItalic)) s += u'I';
  if (Styles.Contains(fsUnderline)) s += u'U';
  if (Styles.Contains(fsStrikeOut)) s += u'S';
  return s;
}

TFontStyles RVStringToFontStyles(const UnicodeString& s) {
  TFontStyles r;
  // Letters count in any order and either case, repeated ones do no harm, and other characters are
  // skipped.
  for (Char c : s) switch (c) {
      case u'B': case u'b': r += fsBold; break;
      case u'I': case u'i': r += fsItalic; break;
      case u'U': case u'u': r += fsUnderline; break;
      case u'S': case u's': r += fsStrikeOut; break;
      default: break;
    }
  return r;
}

// The fields are name, height, styles, pitch, colour and character set. A font without styles
// leaves its field empty between two commas, which keeps the later fields in place.
UnicodeString RVMarkerFontToString(const TFont* Font) {
  return Format(u"%s,%d,%s,%d,%s,%d",
                {Font->GetName(), Font->GetHeight(), RVFontStylesToString(Font->GetStyle()),
                 static_cast<Integer>(Font->GetPitch()), ColorToString(Font->GetColor()),
                 static_cast<Integer>(Font->GetCharset())});
}

void RVStringToMarkerFont(const UnicodeString& s, TFont* Font) {
  UnicodeString rest = s;
  // Cuts the first field off rest. Without a further comma the whole remainder is the field, and
  // later calls return empty text.
  auto next = [&rest]() {
    Integer p = Pos(u',', rest);
    UnicodeString field = p > 0 ? Copy(rest, 1, p - 1) : rest;
    rest = p > 0 ? Copy(rest, p + 1) : UnicodeString();
    return field;
  };
  // Each statement takes one field, so their order has to match the order in RVMarkerFontToString.
  Font->SetName(next());
  Font->SetHeight(StrToInt(next()));
  Font->SetStyle(RVStringToFontStyles(next()));
  Integer pitch = StrToInt(next());
  // A pitch this platform does not know is read as the default one.
  Font->SetPitch(pitch >= fpDefault && pitch <= fpFixed ? static_cast<TFontPitch>(pitch) : fpDefault);
  Font->SetColor(StringToColor(next()));
  // The character set is the last field, so it is read from what is left without another cut.
  Font->SetCharset(static_cast<TFontCharset>(StrToInt(rest)));
}
