/*
 * Turns document text, colours, sizes and font properties into the strings that HTML, CSS and
 * OOXML output needs, and writes such strings to a stream. Text first goes by its font: symbol
 * fonts are recognised by name and mapped character by character, other text is escaped either as
 * UTF-8 or as ASCII with numeric references. The colour functions deal with clNone themselves
 * before they resolve a colour to RGB. HTML escaping must be applied once, since a second pass
 * turns "&amp;" into "&amp;amp;". The functions keep no state between calls; what accumulates is
 * the list of CSS texts, where the position of a text is its identity.
 */
#include "RVHTMLFuncs.h"

#include <cctype>
#include <cstdio>

#include "Graphics.h"
#include "RVFuncs.h"
#include "RVStrFuncs.h"
#include "SysUtils.h"

namespace {

// Every occurrence of each pattern, in the order given, over the whole text; a replacement is
// never searched again.
template <typename S>
S ReplaceAllOf(const S& s, const S& from, const S& to) {
  // The pattern must not be empty: it would match at each position without moving i on, and the
  // loop would not end.
  S out;
  size_t i = 0;
  while (i < s.size()) {
    // compare shortens its range at the end of s, so a pattern longer than what is left just fails
    // to match and needs no bounds check.
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Red comes first in the digits although it sits in the low byte of the value: 0x0000FF gives
// "FF0000". Six digits and the terminator take seven of the eight bytes.
TRVAnsiString Hex6(Cardinal rgb, bool upper) {
  char buf[8];
  std::snprintf(buf, sizeof buf, upper ? "%02X%02X%02X" : "%02x%02x%02x", GetRValue(rgb), GetGValue(rgb),
                GetBValue(rgb));
  return buf;
}

// Window text is written as black whatever the system's colours are; other colours go through
// ColorToRGB. clNone has to be caught before the call, because it is not a colour to resolve.
Cardinal ResolveHTMLColor(TColor color) { return color == clWindowText ? 0 : ColorToRGB(color); }

bool IsSymbolFontName(const UnicodeString& name) {
  Integer index;
  return RVGetSymbolFontIndex(name, index);
}

// HTML names of the Symbol font's codes 32 to 254: the character itself, an entity name, a
// numeric reference ("#..."), or nothing.
const char* const SymbolEntities[223] = {
    " ", "!", "forall", "#", "exist", "%", "amp", "#8717", "(", ")", "*", "+", ",", "-", ".", "/",  // 32-47
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "lt", "=", "gt", "?",               // 48-63
    "cong", "Alpha", "Beta", "Chi", "Delta", "Epsilon", "Phi", "Gamma", "Eta", "Iota", "thetasym",    // 64-74
    "Kappa", "Lambda", "Mu", "Nu", "Omicron", "Pi", "Theta", "Rho", "Sigma", "Tau", "Upsilon",        // 75-85
    "sigmaf", "Omega", "Xi", "Psi", "Zeta", "[", "there4", "]", "perp", "_", "-",                     // 86-96
    "alpha", "beta", "chi", "delta", "epsilon", "#981", "gamma", "eta", "iota", "phi", "kappa",       // 97-107
    "lambda", "mu", "nu", "omicron", "pi", "theta", "rho", "sigma", "tau", "upsilon", "#982",         // 108-118
    "omega", "xi", "psi", "zeta", "{", "|", "}", "~",                                                 // 119-126
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",   // 127-150
    "", "", "", "", "", "", "", "", "", "",                                                           // 151-160
    "upsih", "prime", "le", "frasl", "infin", "fnof", "clubs", "diams", "hearts", "spades", "harr",   // 161-171
    "larr", "uarr", "rarr", "darr", "deg", "plusmn", "Prime", "ge", "times", "prop", "part",          // 172-182
    "#9679", "divide", "ne", "equiv", "asymp", "hellip", "#9168", "#9135", "crarr", "alefsym",        // 183-192
    "image", "real", "weierp", "otimes", "oplus", "empty", "cap", "cup", "sup", "supe", "nsub",       // 193-203
    "sub", "sube", "isin", "notin", "ang", "nabla", "reg", "copy", "trade", "prod", "radic",          // 204-214
    "sdot", "not", "and", "or", "hArr", "lArr", "uArr", "rArr", "dArr", "loz", "lang", "reg",         // 215-226
    "copy", "trade", "sum", "#9115", "#9116", "#9117", "#9121", "#9122", "#9123", "#9127", "#9128",   // 227-237
    "#9129", "#9130", "", "rang", "int", "#8992", "#9134", "#8993", "#9118", "#9119", "#9120",        // 238-248
    "#9124", "#9125", "#9126", "#9131", "#9132", "#9133"};                                            // 249-254

// Blanks of symbol text alternate "&nbsp;" and " ", starting with "&nbsp;" at the start of the
// text and with " " after any other character.
struct TAlternatingBlanks {
  bool LastWasPlainBlank = true;  // the start of the text counts as after a plain blank
  // Three blanks at the start of a text give "&nbsp;", " ", "&nbsp;". Two plain blanks therefore
  // never stand side by side, which a browser would show as one.
  void Blank(TRVAnsiString& out) {
    out += LastWasPlainBlank ? "&nbsp;" : " ";
    LastWasPlainBlank = !LastWasPlainBlank;
  }
  void Other() { LastWasPlainBlank = false; }
};

// A plain blank at the end would meet the leading blank of the next item and collapse with it, so
// it becomes "&nbsp;". Text that already ends in "&nbsp;" ends in a semicolon and is left alone.
void FinalBlankRule(TRVAnsiString& out, bool nextItemFromSpace, bool spacesAsNbsp) {
  if (nextItemFromSpace && spacesAsNbsp && !out.empty() && out.back() == ' ') {
    out.pop_back();
    out += "&nbsp;";
  }
}

// Writes symbol text as pure ASCII. RVSymbolCodeOf separates font codes from ordinary characters
// by a negative result; codes of the Symbol font are looked up in SymbolEntities, those of the
// other symbol fonts go through RVSymbolCharToUnicode.
TRVAnsiString SymbolFontHTML(const UnicodeString& s, Integer index, bool nextItemFromSpace, bool spacesAsNbsp) {
  TRVAnsiString out;
  TAlternatingBlanks blanks;
  for (size_t i = 0; i < s.size(); ++i) {
    const Integer code = RVSymbolCodeOf(s[i]);
    if (code < 0) {
      // A character of its own (not a symbol code) is written as it is.
      blanks.Other();
      Cardinal cp = s[i];
      // The increment of i inside the sum consumes the low half of the pair, so the loop does not
      // meet it again as a lone half. Lone halves have no code point and are dropped.
      if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
        cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
      else if (cp >= 0xD800 && cp <= 0xDFFF)
        continue;
      out += cp < 0x20 ? TRVAnsiString("?") : "&#" + std::to_string(cp) + ";";
      continue;
    }
    const auto b = static_cast<unsigned char>(code);
    // Without spacesAsNbsp a blank takes the ordinary way below; for the Symbol font that is the
    // first table entry, a plain blank.
    if (b == ' ' && spacesAsNbsp) {
      blanks.Blank(out);
      continue;
    }
    blanks.Other();
    if (index == rvsfSymbol) {
      // The table starts at code 32, so code 97 reads entry 65, "alpha". Codes outside 32 to 254
      // are given an empty entry and end as "?", like the gaps in the table.
      const char* e = b >= 32 && b <= 254 ? SymbolEntities[b - 32] : "";
      // The length of the entry decides its form: "[" is written as it stands, "lt" becomes "&lt;"
      // and "#8717" becomes "&#8717;".
      size_t len = std::char_traits<char>::length(e);
      if (len == 0)
        out += '?';
      else if (len == 1)
        out += e;
      else
        out += std::string("&") + e + ";";
    } else {
      Cardinal cp = RVSymbolCharToUnicode(b, index);
      if (cp < 128)
        out += static_cast<char>(cp);
      else
        out += "&#" + std::to_string(cp) + ";";
    }
  }
  FinalBlankRule(out, nextItemFromSpace, spacesAsNbsp);
  return out;
}

}  // namespace

// The font name is tested before anything else, so for a symbol font isHTMLCode and escapeQuotes
// have no effect. For other fonts the loop handles one UTF-16 unit at a time, and each branch
// either writes it and continues or falls through to the encoding step at the end.
TRVAnsiString RVMakeHTMLText(const UnicodeString& s, bool isHTMLCode, bool nextItemFromSpace,
                             const UnicodeString& fontName, bool utf8, bool escapeQuotes, bool spacesAsNbsp) {
  Integer symbolIndex;
  if (RVGetSymbolFontIndex(fontName, symbolIndex)) {
    // The symbols are turned into Unicode text first and escaped afterwards, with isHTMLCode
    // false, so that a symbol mapped to "<" or "&" does not become markup.
    if (utf8)
      return RVMakeHTMLStrUTF8(UnicodeToUTF8(RVSymbolTextToUnicode(s, symbolIndex)), false, nextItemFromSpace,
                               spacesAsNbsp);
    return SymbolFontHTML(s, symbolIndex, nextItemFromSpace, spacesAsNbsp);
  }
  // HTML code in UTF-8 output changes its encoding and nothing else; blanks, quotes and control
  // characters pass as they are.
  if (utf8 && isHTMLCode) return UnicodeToUTF8(s);
  TRVAnsiString out;
  out.reserve(s.size() + s.size() / 8);
  UnicodeString run;  // characters waiting to be written as UTF-8
  // UTF-16 units are converted as a run, not one by one, so that both halves of a surrogate pair
  // reach UnicodeToUTF8 together.
  auto flush = [&] {
    if (!run.empty()) {
      out += UnicodeToUTF8(run);
      run.clear();
    }
  };
  // Pending characters go out before the fixed text; otherwise an entity would overtake the
  // characters in front of it.
  auto put = [&](const char* text) {
    flush();
    out += text;
  };
  bool prevPlainBlank = false;
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    // The flag is taken and cleared before the branches, so every early continue leaves it false
    // unless the blank branch sets it again.
    bool wasPlainBlank = prevPlainBlank;
    prevPlainBlank = false;
    // Numeric output has no room for any control character; UTF-8 output keeps TAB, as the
    // UTF-8 text of symbol fonts does, and no other. A control character or one of the two
    // non-characters, raw or as a reference, makes XHTML unreadable.
    if ((c < 32 && (!utf8 || c != u'\t')) || c == 0xFFFE || c == 0xFFFF) {
      put("?");
      continue;
    }
    // Markup in HTML code stays as it is here, while characters from 128 up go on and become
    // references. c cannot be zero at this point, since control characters were handled above, so
    // passing it as a C string loses nothing.
    if (!utf8 && isHTMLCode && c < 128) {
      put(std::string(1, static_cast<char>(c)).c_str());
      continue;
    }
    switch (c) {
      case u'&': put("&amp;"); continue;
      case u'<': put("&lt;"); continue;
      case u'>': put("&gt;"); continue;
      // A no-break space is written by name in UTF-8 output too, which keeps it distinguishable
      // from a plain blank in the source. RVHTMLNamedRefsToNumeric can make it numeric later.
      case 0x00A0: put("&nbsp;"); continue;
      case u'"':
        if (escapeQuotes) {
          put("&quot;");
          continue;
        }
        break;
      case u'\'':
        if (escapeQuotes) {
          put("&apos;");
          continue;
        }
        break;
      case u' ':
        if (spacesAsNbsp) {
          bool last = i + 1 == s.size();
          // Three blanks between two letters give " ", "&nbsp;", " ": the second follows a plain
          // one, the third does not. A blank that opens the text is "&nbsp;" because a plain one
          // could be swallowed at the start of a line or after the previous item.
          if (i == 0 || wasPlainBlank || (last && nextItemFromSpace)) {
            put("&nbsp;");
          } else {
            put(" ");
            prevPlainBlank = true;
          }
          continue;
        }
        break;
      default: break;
    }
    // Surrogate halves are collected unchanged here; they are paired when the run is flushed.
    if (utf8) {
      run += c;
      continue;
    }
    // Writing to out without a flush keeps the order, because run stays empty when the output is
    // not UTF-8.
    if (c < 128) {
      out += static_cast<char>(c);
      continue;
    }
    // Numeric references; a surrogate pair makes one, lone halves are dropped.
    Cardinal cp = c;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) continue;
      // The halves D801 and DC00 give 0x10000 + (1 << 10) + 0 = 0x10400, written as "&#66560;".
      cp = 0x10000 + ((Cardinal(c) - 0xD800) << 10) + (Cardinal(s[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      continue;
    }
    out += "&#" + std::to_string(cp) + ";";
  }
  // Characters after the last fixed text are still waiting in run and would be lost without this.
  flush();
  return out;
}

// The replacements work on bytes. That cannot cut a character in two, because UTF-8 uses no byte
// below 128 inside a multi-byte character.
TRVAnsiString RVMakeHTMLStrUTF8(const TRVAnsiString& s, bool isHTMLCode, bool nextItemFromSpace, bool spacesAsNbsp) {
  if (isHTMLCode) return s;
  // The ampersand has to be replaced first; later it would also hit the ampersands of "&gt;" and
  // "&lt;".
  TRVAnsiString r = ReplaceAllOf<std::string>(s, "&", "&amp;");
  r = ReplaceAllOf<std::string>(r, ">", "&gt;");
  r = ReplaceAllOf<std::string>(r, "<", "&lt;");
  if (spacesAsNbsp) {
    // Blanks are rewritten in pairs: "a  b" becomes "a&nbsp; b". A lone blank stays plain, even at
    // the start of the text, unlike in RVMakeHTMLText.
    r = ReplaceAllOf<std::string>(r, "  ", "&nbsp; ");
    if (nextItemFromSpace && !r.empty() && r.back() == ' ') {
      r.pop_back();
      r += "&nbsp;";
    }
  }
  return RVReplaceControlCharsA(r);
}

// The ampersand goes first here as well, since each later replacement adds ampersands. Both kinds
// of quote are escaped, so the result fits between either; the enclosing quotes are left to the
// caller.
UnicodeString RVMakeHTMLAttrStrW(const UnicodeString& s) {
  UnicodeString r = ReplaceAllOf<UnicodeString>(s, u"&", u"&amp;");
  r = ReplaceAllOf<UnicodeString>(r, u">", u"&gt;");
  r = ReplaceAllOf<UnicodeString>(r, u"<", u"&lt;");
  r = ReplaceAllOf<UnicodeString>(r, u"  ", u"&nbsp; ");
  r = ReplaceAllOf<UnicodeString>(r, u"\"", u"&quot;");
  r = ReplaceAllOf<UnicodeString>(r, u"'", u"&apos;");
  return RVReplaceControlCharsW(r);
}

// Values are quoted for XHTML, which demands it, and otherwise returned unchanged. The size test
// keeps a single quote character from counting as an opening and a closing one. Nothing inside the
// value is escaped here.
TRVAnsiString RVQuoteHTMLAttrVal(const TRVAnsiString& value, TRVSaveOptions options) {
  if (!options.Contains(rvsoXHTML)) return value;
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value;
  return "\"" + value + "\"";
}

TRVAnsiString RVGetHTMLColorStrA(TColor color, bool quoted) {
  // No colour gives an empty string even when quotes are asked for, not a pair of quotes, so a
  // caller can test for empty and omit the attribute.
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
  // The digits are ASCII, so the UTF-8 conversion merely widens them. They are lower case here and
  // upper case in RVGetHTMLColorStrA.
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

// Opacity counts in units of 1/100000, so 100000 is fully opaque and gets the plain colour form.
// With any other opacity clNone gives an empty string, not "transparent".
TRVAnsiString RVGetCSSBackColorStrEx(TColor color, TRVOpacity opacity) {
  return opacity == 100000 ? RVGetCSSBackColorStr(color) : RVGetCSSRGBAColorStr(color, opacity);
}

// Pure red at opacity 50000 gives "rgba(255,0,0,0.5)". The alpha keeps two decimals, so an opacity
// of 300, which is 0.003, is written as 0.
TRVAnsiString RVGetCSSRGBAColorStr(TColor color, TRVOpacity opacity) {
  if (color == clNone) return "";
  Cardinal rgb = ResolveHTMLColor(color);
  return FormatA("rgba(%d,%d,%d,%s)", {int(GetRValue(rgb)), int(GetGValue(rgb)), int(GetBValue(rgb)),
                                       RVFloatToCSSStr(static_cast<Extended>(opacity) / 100000)});
}

// The number is put together from integers, so the decimal separator is a point whatever the
// locale. 12.5 becomes 1250 hundredths, split into 12 and 50, and the trailing zero goes: "12.5".
TRVAnsiString RVFloatToCSSStr(Extended value) {
  if (!(value >= 0)) value = 0;  // negative or NaN: nothing sensible to write but zero
  Int64 hundredths = Round(value * 100 + 1e-19L);
  TRVAnsiString s = std::to_string(hundredths / 100);
  int frac = static_cast<int>(hundredths % 100);
  if (frac != 0) {
    char buf[4];
    // The padding to two digits matters: 3.07 leaves a remainder of 7, which unpadded would read
    // "3.7".
    std::snprintf(buf, sizeof buf, "%02d", frac);
    TRVAnsiString f = buf;
    // One test is enough, because a remainder of zero was excluded above and so both digits cannot
    // be zero.
    if (f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s;
}

// The digits carry no "#", as OOXML expects. When "auto" is not allowed, no colour becomes white,
// and window text takes its system colour from ColorToRGB instead of the fixed black of the HTML
// functions.
TRVAnsiString RVGetOOXMLColorStr(TColor color, bool allowAuto) {
  if (allowAuto && (color == clWindowText || color == clNone)) return "auto";
  if (color == clNone) return "FFFFFF";
  return Hex6(ColorToRGB(color), true);
}

// Maps points to the seven sizes of the HTML font element. Each limit belongs to the smaller size:
// 12 gives 3 and 13 gives 4. Zero and negative sizes give 1, anything above 24 gives 7.
Integer RVGetHTMLFontSize(Integer pt) {
  if (pt <= 8) return 1;
  if (pt <= 10) return 2;
  if (pt <= 12) return 3;
  if (pt <= 14) return 4;
  if (pt <= 18) return 5;
  if (pt <= 24) return 6;
  return 7;
}

// The numbers are the Windows character sets. Those not listed, among them 1 (default) and 2
// (symbol), give an empty string, which the caller has to expect.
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

UnicodeString RVMakeCSSTextSafe(const UnicodeString& s) {
  UnicodeString r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const Char c = s[i];
    // The blank after the digits ends the CSS escape. Without it "<b" would become "\3Cb", and the
    // "b" would be read as a further hexadecimal digit. The brackets before ">" are looked up in
    // s, not in the result.
    if (c == u'<')
      r += u"\\3C ";
    else if (c == u'&')
      r += u"\\26 ";
    else if (c == u'>' && i >= 2 && s[i - 1] == u']' && s[i - 2] == u']')
      r += u"\\3E ";
    else
      r += c;
  }
  return r;
}

UnicodeString RVMakeCSSURLSafe(const UnicodeString& s) {
  UnicodeString r;
  r.reserve(s.size());
  // Each character is looked at once, so the backslashes of the added escapes are not escaped in
  // turn. A raw line end has to go because it would break off a CSS string.
  for (Char c : s) {
    switch (c) {
      case u'\'': r += u"\\27 "; break;
      case u'"': r += u"\\22 "; break;
      case u'(': r += u"\\28 "; break;
      case u')': r += u"\\29 "; break;
      case u'\\': r += u"\\5C "; break;
      case u'\n': r += u"\\A "; break;
      case u'\r': r += u"\\D "; break;
      case u'<': r += u"\\3C "; break;
      case u'&': r += u"\\26 "; break;
      default: r += c;
    }
  }
  return r;
}

TRVAnsiString RVMakeCSSAttrSafe(const TRVAnsiString& s) {
  TRVAnsiString r;
  r.reserve(s.size());
  // A single pass needs no order among the replacements, unlike the chained ones above. The
  // apostrophe stays, so the attribute has to be delimited by double quotes.
  for (char c : s) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

namespace {

// The named references HTML writers produce (blanks, direction marks and the names of the Symbol
// font's characters) with their code points.
struct TRVHTMLNamedRef {
  // The name without "&" and ";". Case counts: "prime" is 8242 and "Prime" is 8243.
  const char* Name;
  Integer Code;
};
// amp, lt and gt are left out on purpose of the lookup: XML knows them, and a name not found here
// is copied unchanged. A name newly used in SymbolEntities needs a row here too, or it stays a
// named reference.
constexpr TRVHTMLNamedRef kRVHTMLNamedRefs[] = {
    {"nbsp", 160}, {"lrm", 8206}, {"rlm", 8207}, {"zwnj", 8204}, {"zwj", 8205}, {"ensp", 8194}, {"emsp", 8195},
    {"thinsp", 8201}, {"forall", 8704}, {"exist", 8707}, {"cong", 8773}, {"Alpha", 913}, {"Beta", 914},
    {"Chi", 935}, {"Delta", 916}, {"Epsilon", 917}, {"Phi", 934}, {"Gamma", 915}, {"Eta", 919}, {"Iota", 921},
    {"thetasym", 977}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924}, {"Nu", 925}, {"Omicron", 927}, {"Pi", 928},
    {"Theta", 920}, {"Rho", 929}, {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933}, {"sigmaf", 962},
    {"Omega", 937}, {"Xi", 926}, {"Psi", 936}, {"Zeta", 918}, {"there4", 8756}, {"perp", 8869}, {"alpha", 945},
    {"beta", 946}, {"chi", 967}, {"delta", 948}, {"epsilon", 949}, {"gamma", 947}, {"eta", 951}, {"iota", 953},
    {"phi", 966}, {"kappa", 954}, {"lambda", 955}, {"mu", 956}, {"nu", 957}, {"omicron", 959}, {"pi", 960},
    {"theta", 952}, {"rho", 961}, {"sigma", 963}, {"tau", 964}, {"upsilon", 965}, {"omega", 969}, {"xi", 958},
    {"psi", 968}, {"zeta", 950}, {"upsih", 978}, {"prime", 8242}, {"le", 8804}, {"frasl", 8260},
    {"infin", 8734}, {"fnof", 402}, {"clubs", 9827}, {"diams", 9830}, {"hearts", 9829}, {"spades", 9824},
    {"harr", 8596}, {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"deg", 176},
    {"plusmn", 177}, {"Prime", 8243}, {"ge", 8805}, {"times", 215}, {"prop", 8733}, {"part", 8706},
    {"divide", 247}, {"ne", 8800}, {"equiv", 8801}, {"asymp", 8776}, {"hellip", 8230}, {"crarr", 8629},
    {"alefsym", 8501}, {"image", 8465}, {"real", 8476}, {"weierp", 8472}, {"otimes", 8855}, {"oplus", 8853},
    {"empty", 8709}, {"cap", 8745}, {"cup", 8746}, {"sup", 8835}, {"supe", 8839}, {"nsub", 8836},
    {"sub", 8834}, {"sube", 8838}, {"isin", 8712}, {"notin", 8713}, {"ang", 8736}, {"nabla", 8711},
    {"reg", 174}, {"copy", 169}, {"trade", 8482}, {"prod", 8719}, {"radic", 8730}, {"sdot", 8901},
    {"not", 172}, {"and", 8743}, {"or", 8744}, {"hArr", 8660}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658},
    {"dArr", 8659}, {"loz", 9674}, {"lang", 9001}, {"sum", 8721}, {"rang", 9002}, {"int", 8747},
};

}  // namespace

// Copies the text in stretches from one ampersand to the next and tries to read a name after each.
// Numeric references, unknown names and stray ampersands come out as they went in.
TRVAnsiString RVHTMLNamedRefsToNumeric(const TRVAnsiString& s) {
  TRVAnsiString r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const size_t amp = s.find('&', i);
    if (amp == TRVAnsiString::npos) break;
    r.append(s, i, amp - i);
    // The scan takes at most ten letters or digits, enough for the longest table name, "thetasym".
    // It stops at once at the "#" of a numeric reference. The cast to unsigned char is needed
    // because isalnum is undefined for negative values, which UTF-8 bytes can be as char.
    size_t end = amp + 1;
    while (end < s.size() && end - amp <= 10 && std::isalnum(static_cast<unsigned char>(s[end]))) ++end;
    Integer code = -1;
    if (end < s.size() && s[end] == ';' && end > amp + 1) {
      const TRVAnsiString name = s.substr(amp + 1, end - amp - 1);
      for (const TRVHTMLNamedRef& ref : kRVHTMLNamedRefs)
        if (name == ref.Name) {
          code = ref.Code;
          break;
        }
    }
    if (code >= 0) {
      // "&nbsp;" becomes "&#160;", and i moves past the semicolon, which has been written already.
      r += "&#" + std::to_string(code) + ";";
      i = end + 1;
    } else {
      // Just the ampersand is copied and the search resumes right behind it, so in "&&nbsp;" the
      // second one is still recognised.
      r += '&';
      i = amp + 1;
    }
  }
  // When no further ampersand was found, the rest from i on has not been copied yet.
  if (i < s.size()) r.append(s, i, TRVAnsiString::npos);
  return r;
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
  // Whole names are compared without regard to case, so "arial black" finds its own row and not
  // that of "Arial", whatever the order of the rows.
  for (const auto& row : table)
    if (SameText(fontName, row.Name)) return row.Family;
  // An apostrophe or backslash in the name would end the CSS string or start an escape early.
  UnicodeString quoted(1, u'\'');
  for (Char c : fontName) {
    if (c == u'\'' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  // The CSS escapes are added after the loop has doubled the backslashes. The other way round, the
  // backslash of "\3C " would itself be escaped and the escape would turn into visible text.
  return RVMakeCSSTextSafe(quoted + u'\'');
}

// The symbol list does not name the font itself: RVMakeHTMLText writes the symbols as Unicode
// characters, not as the font's own codes.
UnicodeString RVGetCSSFontFamilyEx(const UnicodeString& fontName, bool symbolFont) {
  if (symbolFont) return u"Symbola, 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial', 'Helvetica', sans-serif";
  return RVGetCSSFontFamily(fontName);
}

// Builds the declarations one after another, separated by blanks; a null font gives an empty
// string.
UnicodeString RVGetFontCSS(TFont* font, bool withFamily) {
  if (!font) return u"";
  UnicodeString s;
  TFontStyles st = font->GetStyle();
  if (st.Contains(fsBold)) RVAppendWithSpaceW(s, u"font-weight: bold;");
  if (st.Contains(fsItalic)) RVAppendWithSpaceW(s, u"font-style: italic;");
  // A size below one cannot be written in points, so the height in pixels is used, without its
  // sign.
  if (font->GetSize() < 1)
    RVAppendWithSpaceW(s, Format(u"font-size: %dpx;", {std::abs(font->GetHeight())}));
  else
    RVAppendWithSpaceW(s, Format(u"font-size: %dpt;", {font->GetSize()}));
  if (withFamily) {
    UnicodeString family = RVGetCSSFontFamilyEx(font->GetName(), IsSymbolFontName(font->GetName()));
    RVAppendWithSpaceW(s, Format(u"font-family: %s;", {family}));
  }
  // Both decorations have to share one declaration: with two, the later text-decoration would
  // override the earlier one.
  UnicodeString deco;
  if (st.Contains(fsUnderline)) RVAppendWithSpaceW(deco, u"underline");
  if (st.Contains(fsStrikeOut)) RVAppendWithSpaceW(deco, u"line-through");
  if (!deco.empty()) s = Format(u"%s text-decoration: %s;", {s, deco});
  // s already holds a font size here, so the blank in front of "color" is a separator and not a
  // leading one.
  s = Format(u"%s color: %s;", {s, UTF8ToUnicode(RVGetHTMLColorStrA(font->GetColor(), false))});
  return s;
}

TRVAnsiString RVGetCSSDirectionStr(Integer biDiMode) {
  switch (biDiMode) {
    case 1: return "ltr";
    case 2: return "rtl";
    default: return "inherit";
  }
}

void RVWriteAnsiStr(TStream* Stream, const TRVAnsiString& s) {
  // An empty string causes no write at all. The bytes go out without a terminator or a length.
  if (!s.empty()) Stream->WriteBuffer(s.data(), static_cast<Integer>(s.size()));
}

void RVWriteAnsiStrLn(TStream* Stream, const TRVAnsiString& s) {
  RVWriteAnsiStr(Stream, s);
  RVWriteAnsiStr(Stream, "\r\n");
}

void RVWriteAnsiStrOptLn(TStream* Stream, const TRVAnsiString& s, bool LineEnd) {
  RVWriteAnsiStr(Stream, s);
  if (LineEnd) RVWriteAnsiStr(Stream, "\r\n");
}

// ---------------------------------------------------------------------------------------------
// TRVHTMLListCSSList

namespace {
// Wraps a string in an object, so that it can be an entry of a list of objects.
class TRVHTMLListCSSItem : public TObject {
 public:
  explicit TRVHTMLListCSSItem(TRVAnsiString text) : Text(std::move(text)) {}
  TRVAnsiString Text;
};
}  // namespace

RV_IMPLEMENT_CLASS(TRVHTMLListCSSList, TRVList)

Integer TRVHTMLListCSSList::Find(const TRVAnsiString& Text) const {
  // The parameter hides the method of the same name, hence the explicit this in the loop.
  for (Integer i = 0; i < Count(); ++i)
    if (this->Text(i) == Text) return i;
  return -1;
}

bool TRVHTMLListCSSList::Add(const TRVAnsiString& Text) {
  if (Find(Text) >= 0) return false;
  auto item = std::make_unique<TRVHTMLListCSSItem>(Text);
  // The local owner lets go only after the list has taken the pointer, so an exception in between
  // still frees the item.
  TRVList::Add(item.get());
  item.release();
  return true;
}

const TRVAnsiString& TRVHTMLListCSSList::Text(Integer Index) const {
  // The cast is unchecked and relies on entries being made by Add above. The reference points into
  // the item and is valid only as long as the item exists.
  return static_cast<const TRVHTMLListCSSItem*>(static_cast<TObject*>(Get(Index)))->Text;
}
