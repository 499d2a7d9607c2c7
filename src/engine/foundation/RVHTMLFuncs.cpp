#include "RVHTMLFuncs.h"

#include <cstdio>

#include "Graphics.h"
#include "RVFuncs.h"
#include "SysUtils.h"

namespace {

// Every occurrence of each pattern, in the order given, over the whole text; a replacement is
// never searched again.
template <typename S>
S ReplaceAll(const S& s, const S& from, const S& to) {
  S out;
  size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

TRVAnsiString Hex6(Cardinal rgb, bool upper) {
  char buf[8];
  std::snprintf(buf, sizeof buf, upper ? "%02X%02X%02X" : "%02x%02x%02x", GetRValue(rgb), GetGValue(rgb),
                GetBValue(rgb));
  return buf;
}

Cardinal ResolveHTMLColor(TColor color) { return color == clWindowText ? 0 : ColorToRGB(color); }

bool IsSymbolFontName(const UnicodeString& name) {
  for (const char16_t* f : {u"Symbol", u"Wingdings", u"Wingdings 2", u"Wingdings 3", u"Webdings"})
    if (SameText(name, f)) return true;
  return false;
}

}  // namespace

TRVAnsiString RVMakeHTMLStrUTF8(const TRVAnsiString& s, bool isHTMLCode, bool nextItemFromSpace, bool spacesAsNbsp) {
  if (isHTMLCode) return s;
  TRVAnsiString r = ReplaceAll<std::string>(s, "&", "&amp;");
  r = ReplaceAll<std::string>(r, ">", "&gt;");
  r = ReplaceAll<std::string>(r, "<", "&lt;");
  if (spacesAsNbsp) {
    r = ReplaceAll<std::string>(r, "  ", "&nbsp; ");
    if (nextItemFromSpace && !r.empty() && r.back() == ' ') {
      r.pop_back();
      r += "&nbsp;";
    }
  }
  return RVReplaceControlCharsA(r);
}

UnicodeString RVMakeHTMLAttrStrW(const UnicodeString& s) {
  UnicodeString r = ReplaceAll<UnicodeString>(s, u"&", u"&amp;");
  r = ReplaceAll<UnicodeString>(r, u">", u"&gt;");
  r = ReplaceAll<UnicodeString>(r, u"<", u"&lt;");
  r = ReplaceAll<UnicodeString>(r, u"  ", u"&nbsp; ");
  r = ReplaceAll<UnicodeString>(r, u"\"", u"&quot;");
  r = ReplaceAll<UnicodeString>(r, u"'", u"&apos;");
  return RVReplaceControlCharsW(r);
}

TRVAnsiString RVQuoteHTMLAttrVal(const TRVAnsiString& value, TRVSaveOptions options) {
  if (!options.Contains(rvsoXHTML)) return value;
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value;
  return "\"" + value + "\"";
}

TRVAnsiString RVGetHTMLColorStrA(TColor color, bool quoted) {
  if (color == clNone) return "";
  TRVAnsiString s(1, '#');
  s += Hex6(ResolveHTMLColor(color), true);
  if (quoted) {
    s.insert(s.begin(), '"');
    s += '"';
  }
  return s;
}

UnicodeString RVGetHTMLColorStrW(TColor color, bool quoted) {
  if (color == clNone) return u"";
  UnicodeString s(1, u'#');
  s += UTF8ToUnicode(Hex6(ResolveHTMLColor(color), false));
  if (quoted) {
    s.insert(s.begin(), u'"');
    s += u'"';
  }
  return s;
}

TRVAnsiString RVGetCSSBackColorStr(TColor color) {
  return color == clNone ? "transparent" : RVGetHTMLColorStrA(color, false);
}

TRVAnsiString RVGetCSSBackColorStrEx(TColor color, TRVOpacity opacity) {
  return opacity == 100000 ? RVGetCSSBackColorStr(color) : RVGetCSSRGBAColorStr(color, opacity);
}

TRVAnsiString RVGetCSSRGBAColorStr(TColor color, TRVOpacity opacity) {
  if (color == clNone) return "";
  Cardinal rgb = ResolveHTMLColor(color);
  return FormatA("rgba(%d,%d,%d,%s)", {int(GetRValue(rgb)), int(GetGValue(rgb)), int(GetBValue(rgb)),
                                       RVFloatToCSSStr(static_cast<Extended>(opacity) / 100000)});
}

TRVAnsiString RVFloatToCSSStr(Extended value) {
  if (!(value >= 0)) value = 0;  // negative or NaN: nothing sensible to write but zero
  Int64 hundredths = Round(value * 100 + 1e-19L);
  TRVAnsiString s = std::to_string(hundredths / 100);
  int frac = static_cast<int>(hundredths % 100);
  if (frac != 0) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", frac);
    TRVAnsiString f = buf;
    if (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s;
}

TRVAnsiString RVGetOOXMLColorStr(TColor color, bool allowAuto) {
  if (allowAuto && (color == clWindowText || color == clNone)) return "auto";
  if (color == clNone) return "FFFFFF";
  return Hex6(ColorToRGB(color), true);
}

Integer RVGetHTMLFontSize(Integer pt) {
  if (pt <= 8) return 1;
  if (pt <= 10) return 2;
  if (pt <= 12) return 3;
  if (pt <= 14) return 4;
  if (pt <= 18) return 5;
  if (pt <= 24) return 6;
  return 7;
}

TRVAnsiString RVGetHTMLCharsetName(Byte charset) {
  switch (charset) {
    case 0: return "Windows-1252";
    case 128: return "shift_jis";
    case 129: return "EUC-KR";
    case 130: return "CP1361";
    case 134: return "gb2312";
    case 136: return "big5";
    case 161: return "Windows-1253";
    case 162: return "Windows-1254";
    case 163: return "Windows-1258";
    case 177: return "Windows-1255";
    case 178: return "Windows-1256";
    case 186: return "Windows-1257";
    case 204: return "Windows-1251";
    case 222: return "Windows-874";
    case 238: return "Windows-1250";
    case 255: return "ascii";
    default: return "";
  }
}

UnicodeString RVGetCSSFontFamily(const UnicodeString& fontName) {
  static const struct {
    const char16_t *Name, *Family;
  } table[] = {
      {u"Arial", u"'Arial', 'Helvetica', sans-serif"},
      {u"Trebuchet MS", u"'Trebuchet MS', 'Helvetica', sans-serif"},
      {u"Times New Roman", u"'Times New Roman', 'Times', serif"},
      {u"Verdana", u"'Verdana', 'Geneva', sans-serif"},
      {u"Tahoma", u"'Tahoma', 'Geneva', sans-serif"},
      {u"MS Sans Serif", u"'MS Sans Serif', 'Geneva', sans-serif"},
      {u"Arial Black", u"'Arial Black', 'Gadget', sans-serif"},
      {u"MS Serif", u"'MS Serif', 'New York', serif"},
      {u"Book Antiqua", u"'Book Antiqua', 'Palatino', serif"},
      {u"Palatino Linotype", u"'Palatino Linotype', 'Palatino', serif"},
      {u"Georgia", u"'Georgia', serif"},
      {u"Lucida Console", u"'Lucida Console', 'Monaco', monospace"},
      {u"Courier New", u"'Courier New', 'Courier', monospace"},
      {u"Comic Sans MS", u"'Comic Sans MS', cursive"},
      {u"Impact", u"'Impact', 'Charcoal', fantasy"},
      {u"Arial Unicode MS", u"'Arial Unicode MS', 'Arial', 'Helvetica', sans-serif"},
  };
  for (const auto& row : table)
    if (SameText(fontName, row.Name)) return row.Family;
  return u"'" + fontName + u"'";
}

UnicodeString RVGetFontCSS(TFont* font, bool withFamily) {
  if (!font) return u"";
  UnicodeString s;
  TFontStyles st = font->GetStyle();
  if (st.Contains(fsBold)) RVAppendWithSpaceW(s, u"font-weight: bold;");
  if (st.Contains(fsItalic)) RVAppendWithSpaceW(s, u"font-style: italic;");
  if (font->GetSize() < 1)
    RVAppendWithSpaceW(s, Format(u"font-size: %dpx;", {std::abs(font->GetHeight())}));
  else
    RVAppendWithSpaceW(s, Format(u"font-size: %dpt;", {font->GetSize()}));
  if (withFamily) {
    UnicodeString family = IsSymbolFontName(font->GetName())
                               ? UnicodeString(u"Symbola, 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial', "
                                               u"'Helvetica', sans-serif")
                               : RVGetCSSFontFamily(font->GetName());
    RVAppendWithSpaceW(s, Format(u"font-family: %s;", {family}));
  }
  UnicodeString deco;
  if (st.Contains(fsUnderline)) RVAppendWithSpaceW(deco, u"underline");
  if (st.Contains(fsStrikeOut)) RVAppendWithSpaceW(deco, u"line-through");
  if (!deco.empty()) s = Format(u"%s text-decoration: %s;", {s, deco});
  s = Format(u"%s color: %s;", {s, UTF8ToUnicode(RVGetHTMLColorStrA(font->GetColor(), false))});
  return s;
}
