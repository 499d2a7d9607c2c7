#include "RVDocXSaveFuncs.h"

#include "Classes.h"
#include "Graphics.h"
#include "RVFuncs.h"
#include "RVHTMLFuncs.h"
#include "SysUtils.h"

namespace {

// "&" first, so that no escape is escaped again.
TRVAnsiString EscapeMarkup(const TRVAnsiString& s, bool quotes) {
  TRVAnsiString out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '>': out += "&gt;"; break;
      case '<': out += "&lt;"; break;
      case '"':
        if (quotes) {
          out += "&quot;";
          break;
        }
        out += c;
        break;
      case '\'':
        if (quotes) {
          out += "&apos;";
          break;
        }
        out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

TRVAnsiString RVMakeXMLStrA(const TRVAnsiString& s, bool quotes, bool controls) {
  TRVAnsiString r = EscapeMarkup(s, quotes);
  return controls ? RVReplaceControlCharsA(r) : r;
}

UnicodeString RVMakeXMLStrW(const UnicodeString& s) {
  UnicodeString out;
  out.reserve(s.size());
  for (Char c : s) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'>': out += u"&gt;"; break;
      case u'<': out += u"&lt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&apos;"; break;
      default: out += c;
    }
  }
  return RVReplaceControlCharsW(out);
}

TRVAnsiString RVMakeOOXMLStr(const UnicodeString& s) {
  return EscapeMarkup(UnicodeToUTF8(RVReplaceControlCharsW(s)), false);
}

// Font names, content types and relationship targets stand in attribute values, where a bare
// double quote would end the value early and leave the part unreadable; quotes are escaped too,
// which element text reads the same way.
TRVAnsiString RVMakeOOXMLStr2(const UnicodeString& s) { return RVMakeOOXMLAttrStr(s); }

TRVAnsiString RVMakeOOXMLMultilineStr(const UnicodeString& s) {
  return EscapeMarkup(UnicodeToUTF8(RVReplaceXMLInvalidChars(s)), false);
}

TRVAnsiString RVMakeOOXMLAttrStr(const UnicodeString& s) {
  return EscapeMarkup(UnicodeToUTF8(RVReplaceControlCharsW(s)), true);
}

TRVAnsiString RVMakeOOXMLLinkStr(const UnicodeString& link, bool blanksOnly) {
  UnicodeString s = RVMakeXMLStrW(RVReplaceControlCharsW(link));
  s = blanksOnly ? RVEncodeURLBlanks(s) : RVEncodeURL(s);
  return UnicodeToUTF8(s);
}

TRVAnsiString RVGetOOXMLBoolProp(const TRVAnsiString& name, bool value) {
  return value ? "<w:" + name + "/>" : "<w:" + name + " w:val=\"0\"/>";
}

TRVAnsiString RVGetOOXMLStrProp(const TRVAnsiString& name, const TRVAnsiString& value) {
  return "<w:" + name + " w:val=\"" + value + "\"/>";
}

TRVAnsiString RVGetOOXMLIntProp(const TRVAnsiString& name, Integer value) {
  return RVGetOOXMLStrProp(name, std::to_string(value));
}

TRVAnsiString RVGetOOXMLColorProp(const TRVAnsiString& name, TColor color) {
  return RVGetOOXMLStrProp(name, RVGetOOXMLColorStr(color, true));
}

TRVAnsiString RVGetOOXMLFontsProp(const UnicodeString& fontName) {
  TRVAnsiString f = RVMakeOOXMLStr2(fontName);
  return "<w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\" w:cs =\"" + f + "\" w:eastAsia=\"" + f + "\"/>";
}

void RVWriteOOXMLTextElement(TStream* stream, const TRVAnsiString& tag, const TRVAnsiString& text) {
  if (!stream) return;
  bool edgeBlank = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  stream->WriteString("<" + tag + (edgeBlank ? " xml:space=\"preserve\"" : "") + ">" + text + "</" + tag + ">");
}

TRVAnsiString RVGetOOXMLFontRunProps(TFont* font, bool full) {
  if (!font) return "";
  TFontStyles st = font->GetStyle();
  TRVAnsiString s;
  if (full) {
    s += RVGetOOXMLFontsProp(font->GetName());
    s += RVGetOOXMLBoolProp("b", st.Contains(fsBold));
    s += RVGetOOXMLBoolProp("i", st.Contains(fsItalic));
    s += RVGetOOXMLBoolProp("strike", st.Contains(fsStrikeOut));
    s += RVGetOOXMLIntProp("sz", font->GetSize() * 2);
    s += RVGetOOXMLColorProp("color", font->GetColor());
    s += RVGetOOXMLStrProp("u", st.Contains(fsUnderline) ? "single" : "none");
    return s;
  }
  if (!SameText(font->GetName(), u"Arial")) s += RVGetOOXMLFontsProp(font->GetName());
  if (st.Contains(fsBold)) s += RVGetOOXMLBoolProp("b", true);
  if (st.Contains(fsItalic)) s += RVGetOOXMLBoolProp("i", true);
  if (st.Contains(fsStrikeOut)) s += RVGetOOXMLBoolProp("strike", true);
  if (st.Contains(fsUnderline)) s += RVGetOOXMLStrProp("u", "single");
  if (font->GetSize() != 10) s += RVGetOOXMLIntProp("sz", font->GetSize() * 2);
  if (font->GetColor() != clWindowText) s += RVGetOOXMLColorProp("color", font->GetColor());
  return s;
}
