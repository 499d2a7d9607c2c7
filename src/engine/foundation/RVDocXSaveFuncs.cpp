/*
 * Builds the XML text of DocX parts: escaped strings, run properties, namespace declarations and
 * the drawing element of a picture. Text for elements and attributes passes through
 * ReplaceNonXMLChars while still UTF-16, then becomes UTF-8, then has its markup escaped. The
 * property builders put values into attributes as they come, so escaping is up to whoever calls
 * them. The functions share no changing state; they return strings or write to the stream they are
 * given.
 */
#include "RVDocXSaveFuncs.h"

#include "Classes.h"
#include "Graphics.h"
#include "RVFuncs.h"
#include "RVHTMLFuncs.h"
#include "SysUtils.h"

namespace {

// "&" first, so that no escape is escaped again.
TRVAnsiString EscapeMarkup(const TRVAnsiString& s, bool quotes) {
  // One pass over the input, so an inserted "&" is not looked at again. Working by bytes suits
  // UTF-8, because bytes of multibyte characters are all above 127 and match no case. With quotes
  // off, a<b & "c" becomes a&lt;b &amp; "c".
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

// Characters that XML 1.0 does not allow, and halves of surrogate pairs that stand alone (which
// no encoding can write), become "?". Controls but TAB go too, and LF and CR unless keepLineEnds.
UnicodeString ReplaceNonXMLChars(const UnicodeString& s, bool keepLineEnds) {
  // Each replacement is one unit for one unit, so the length and the positions stay the same.
  UnicodeString out = s;
  const size_t n = out.size();
  for (size_t i = 0; i < n; ++i) {
    Char& c = out[i];
    if (c < 32) {
      if (c != u'\t' && !(keepLineEnds && (c == u'\n' || c == u'\r'))) c = u'?';
    } else if (c == 0xFFFE || c == 0xFFFF) {
      c = u'?';
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      // A complete pair is kept and its second half stepped over. D83D DE00 stays whole, while
      // D83D before "A" gives "?A"; a first half at the very end also becomes "?".
      if (i + 1 < n && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF)
        ++i;
      else
        c = u'?';
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      // Second halves of valid pairs were skipped above, so one that arrives here stands alone.
      c = u'?';
    }
  }
  return out;
}

}  // namespace

TRVAnsiString RVMakeXMLStrA(const TRVAnsiString& s, bool quotes, bool controls) {
  // Control characters are replaced after the escaping, and only on request.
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
  // Replacing after the escaping is harmless, as the entities are plain ASCII. Line ends become
  // "?" here.
  return ReplaceNonXMLChars(out, false);
}

TRVAnsiString RVMakeOOXMLStr(const UnicodeString& s) {
  // Line ends become "?" as well, "a" LF "b" giving "a?b", so text with several lines belongs in
  // RVMakeOOXMLMultilineStr. Quotes stay bare, which suits element text but not attribute values.
  return EscapeMarkup(UnicodeToUTF8(ReplaceNonXMLChars(s, false)), false);
}

// Font names, content types and relationship targets stand in attribute values, where a bare
// double quote would end the value early and leave the part unreadable; quotes are escaped too,
// which element text reads the same way.
TRVAnsiString RVMakeOOXMLStr2(const UnicodeString& s) { return RVMakeOOXMLAttrStr(s); }

TRVAnsiString RVMakeOOXMLMultilineStr(const UnicodeString& s) {
  return EscapeMarkup(UnicodeToUTF8(ReplaceNonXMLChars(s, true)), false);
}

TRVAnsiString RVMakeOOXMLAttrStr(const UnicodeString& s) {
  TRVAnsiString r = EscapeMarkup(UnicodeToUTF8(ReplaceNonXMLChars(s, false)), true);
  // A reader turns a TAB in an attribute value into a blank; as a reference it stays a TAB.
  for (size_t i = r.find('\t'); i != TRVAnsiString::npos; i = r.find('\t', i)) r.replace(i, 1, "&#9;");
  return r;
}

TRVAnsiString RVMakeOOXMLLinkStr(const UnicodeString& link, bool blanksOnly) {
  UnicodeString s = RVMakeXMLStrW(ReplaceNonXMLChars(link, false));
  // The encoders work on UTF-16 text whose markup is already escaped; the conversion to UTF-8
  // comes last.
  s = blanksOnly ? RVEncodeURLBlanks(s) : RVEncodeURL(s);
  return UnicodeToUTF8(s);
}

TRVAnsiString RVGetOOXMLBoolProp(const TRVAnsiString& name, bool value) {
  // False is written out with the value "0" rather than left out, because a missing element would
  // let the property be inherited from a style.
  return value ? "<w:" + name + "/>" : "<w:" + name + " w:val=\"0\"/>";
}

TRVAnsiString RVGetOOXMLStrProp(const TRVAnsiString& name, const TRVAnsiString& value) {
  // The value goes in unchanged, so it must already be fit for a quoted attribute.
  return "<w:" + name + " w:val=\"" + value + "\"/>";
}

TRVAnsiString RVGetOOXMLIntProp(const TRVAnsiString& name, Integer value) {
  return RVGetOOXMLStrProp(name, std::to_string(value));
}

TRVAnsiString RVGetOOXMLColorProp(const TRVAnsiString& name, TColor color) {
  return RVGetOOXMLStrProp(name, RVGetOOXMLColorStr(color, true));
}

TRVAnsiString RVGetOOXMLFontsProp(const UnicodeString& fontName) {
  // The name is repeated for all four character ranges, so that Latin, complex script and East
  // Asian text use the same font.
  TRVAnsiString f = RVMakeOOXMLStr2(fontName);
  return "<w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\" w:cs =\"" + f + "\" w:eastAsia=\"" + f + "\"/>";
}

void RVWriteOOXMLTextElement(TStream* stream, const TRVAnsiString& tag, const TRVAnsiString& text) {
  if (!stream) return;
  // XML readers may drop blanks at the edges of an element: " a" in w:t is written as <w:t
  // xml:space="preserve"> a</w:t>. The text must come already escaped, and the tag must be a bare
  // name, since it also closes the element.
  bool edgeBlank = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  stream->WriteString("<" + tag + (edgeBlank ? " xml:space=\"preserve\"" : "") + ">" + text + "</" + tag + ">");
}

TRVAnsiString RVGetOOXMLFontRunProps(TFont* font, bool full) {
  if (!font) return "";
  TFontStyles st = font->GetStyle();
  TRVAnsiString s;
  // The full form states each property, even those switched off, so nothing is inherited. Sizes
  // are in half-points, hence the doubling: size 10 is written as 20.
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
  // The short form lists just what differs from Arial, size 10, in the window text colour, so the
  // document's defaults have to match these. Arial 12 bold gives <w:b/><w:sz w:val="24"/>.
  if (!SameText(font->GetName(), u"Arial")) s += RVGetOOXMLFontsProp(font->GetName());
  if (st.Contains(fsBold)) s += RVGetOOXMLBoolProp("b", true);
  if (st.Contains(fsItalic)) s += RVGetOOXMLBoolProp("i", true);
  if (st.Contains(fsStrikeOut)) s += RVGetOOXMLBoolProp("strike", true);
  if (st.Contains(fsUnderline)) s += RVGetOOXMLStrProp("u", "single");
  if (font->GetSize() != 10) s += RVGetOOXMLIntProp("sz", font->GetSize() * 2);
  if (font->GetColor() != clWindowText) s += RVGetOOXMLColorProp("color", font->GetColor());
  return s;
}

namespace {

// The namespaces that DocX parts declare, by the prefix they are declared with.
struct TOOXMLNamespace {
  const char* Prefix;
  const char* URI;
};
// "mc" and "ve" stand for the same namespace, so parts may use either prefix.
constexpr TOOXMLNamespace OOXMLNamespaces[] = {
    {"cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"ve", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"w10", "urn:schemas-microsoft-com:office:word"},
    {"w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
    {"wne", "http://schemas.microsoft.com/office/word/2006/wordml"},
    {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
};
// Every prefix that begins with "o" is the VML office extensions, every one with "r" the
// relationships of the package.
constexpr const char* OOXMLOfficeNamespace = "urn:schemas-microsoft-com:office:office";
constexpr const char* OOXMLRelationshipsNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// DrawingML's namespaces share this beginning: "main" and "picture" complete it.
constexpr const char* DrawingMLNamespaceBase = "http://schemas.openxmlformats.org/drawingml/2006/";

const char* OOXMLNamespaceOf(const TRVAnsiString& prefix) {
  if (prefix.empty()) return nullptr;
  // The first-letter tests come before the table, so an entry there with a prefix starting with
  // "o" or "r" would not be found.
  if (prefix[0] == 'o') return OOXMLOfficeNamespace;
  if (prefix[0] == 'r') return OOXMLRelationshipsNamespace;
  for (const TOOXMLNamespace& ns : OOXMLNamespaces)
    if (prefix == ns.Prefix) return ns.URI;
  return nullptr;
}

// A non-empty value as the attribute " name=\"value\""; nothing for an empty one.
TRVAnsiString OOXMLOptionalAttr(const char* name, const TRVAnsiString& value) {
  return value.empty() ? TRVAnsiString() : " " + TRVAnsiString(name) + "=\"" + value + "\"";
}

// Meant for values of zero or more; a negative one would wrap to a large number.
TRVAnsiString OOXMLUnsigned(Integer v) { return std::to_string(static_cast<Cardinal>(v)); }

}  // namespace

TRVAnsiString RVGetOOXMLNamespaces(const std::vector<TRVAnsiString>& prefixes) {
  TRVAnsiString s;
  // Unknown prefixes are skipped without notice. The prefixes have to differ from each other, as
  // XML forbids declaring one twice on the same element.
  for (const TRVAnsiString& prefix : prefixes)
    if (const char* uri = OOXMLNamespaceOf(prefix))
      RVAppendWithSpaceA(s, "xmlns:" + prefix + "=\"" + uri + "\"");
  return s;
}

void RVWriteOOXMLPicture(TStream* Stream, const UnicodeString& FileName, const TRVAnsiString& RelId,
                         const UnicodeString& Title, const UnicodeString& Name, Integer Width, Integer Height,
                         TRVVAlign VAlign, Integer VSpacing, Integer HSpacing, Integer DrawingId, Integer BorderWidth,
                         TColor BorderColor, TColor BackgroundColor) {
  if (!Stream) return;
  // An empty title or file name leaves its attribute out altogether.
  const TRVAnsiString title = OOXMLOptionalAttr("title", RVMakeOOXMLAttrStr(Title));
  const TRVAnsiString fileName = OOXMLOptionalAttr("name", RVMakeOOXMLAttrStr(FileName));
  TRVAnsiString fill;
  if (BackgroundColor != clNone)
    fill = "<a:solidFill><a:srgbClr val=\"" + RVGetOOXMLColorStr(BackgroundColor, false) + "\"/></a:solidFill>";
  // Sizes, spacings and the border width are written without conversion, so they must arrive in
  // the unit of DrawingML, the EMU, with 914400 to the inch.
  const TRVAnsiString extent = "<wp:extent cx=\"" + OOXMLUnsigned(Width) + "\" cy=\"" + OOXMLUnsigned(Height) + "\"/>";
  // The border is drawn outside the picture: it widens the effect extent on every side.
  const TRVAnsiString b = std::to_string(BorderWidth);
  const TRVAnsiString effectExtent =
      "<wp:effectExtent l=\"" + b + "\" t=\"" + b + "\" r=\"" + b + "\" b=\"" + b + "\"/>";
  const TRVAnsiString distances = "distT=\"" + OOXMLUnsigned(VSpacing) + "\" distB=\"" + OOXMLUnsigned(VSpacing) +
                                  "\" distL=\"" + OOXMLUnsigned(HSpacing) + "\" distR=\"" + OOXMLUnsigned(HSpacing) +
                                  "\"";
  TRVAnsiString head, tail;
  // Left and right alignment make a floating anchor, with text wrapping on the opposite side: a
  // left picture gets wrapText="right". Every other alignment places the picture in the line like
  // a character. Head and tail are set together so that the element opened is the one closed.
  if (VAlign == rvvaLeft || VAlign == rvvaRight) {
    const bool left = VAlign == rvvaLeft;
    head = "<wp:anchor " + distances +
           " behindDoc=\"0\" locked=\"0\" simplePos=\"0\" layoutInCell=\"1\" allowOverlap=\"0\" relativeHeight=\"1\">"
           "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\"><wp:align>" +
           (left ? "left" : "right") +
           "</wp:align></wp:positionH><wp:positionV relativeFrom=\"line\"><wp:posOffset>0</wp:posOffset>"
           "</wp:positionV>" +
           extent + effectExtent + "<wp:wrapSquare wrapText=\"" + (left ? "right" : "left") + "\"/>";
    tail = "</wp:anchor>";
  } else {
    head = "<wp:inline " + distances + ">" + extent + effectExtent;
    tail = "</wp:inline>";
  }
  const TRVAnsiString base = DrawingMLNamespaceBase;
  // The prefixes "a" and "pic" are declared within the element itself, while "w", "wp" and "r"
  // must be declared by the part around it. RelId has to name a relationship of that same part,
  // and DrawingId should be unique in the document. The size is repeated in a:ext so that the
  // picture fills its extent.
  Stream->WriteString(
      "<w:drawing>" + head + "<wp:docPr id=\"" + std::to_string(DrawingId) + "\" name=\"" + RVMakeOOXMLAttrStr(Name) +
      "\" " + title + "/><wp:cNvGraphicFramePr><a:graphicFrameLocks xmlns:a=\"" + base +
      "main\" noChangeAspect=\"1\"/></wp:cNvGraphicFramePr><a:graphic xmlns:a=\"" + base +
      "main\"><a:graphicData uri=\"" + base + "picture\"><pic:pic xmlns:pic=\"" + base +
      "picture\"><pic:nvPicPr><pic:cNvPr id=\"0\"" + fileName +
      "/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + RVMakeXMLStrA(RelId, true, true) +
      "\" cstate=\"print\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
      "y=\"0\"/><a:ext cx=\"" +
      OOXMLUnsigned(Width) + "\" cy=\"" + OOXMLUnsigned(Height) +
      "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>" + fill +
      "</pic:spPr></pic:pic></a:graphicData></a:graphic>" + tail + "</w:drawing>");
}
