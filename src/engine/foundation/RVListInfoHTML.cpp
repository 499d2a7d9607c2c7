// The HTML and CSS forms of list styles: the list elements of levels, the bullet kinds that
// plain HTML and CSS know, and the CSS rules of a sheet's list styles.
#include <algorithm>

#include "Classes.h"
#include "Graphics.h"
#include "RVFMisc.h"
#include "RVHTMLFuncs.h"
#include "RVListInfo.h"
#include "RVStrFuncs.h"
#include "RVUni.h"
#include "SysUtils.h"

namespace {

// Turns list levels into HTML list tags, inline CSS and style-sheet rules. A bullet character is
// first reduced to disc, square or circle, and that word, or a numbering name, goes into the CSS
// text or the plain type attribute. The CSS text is also the key that joins rules to tags: saving
// the rules collects the texts in a shared list, and opening a tag looks its own text up there to
// get a class number. The rules therefore have to be saved before the tags are written, or the
// tags carry their CSS inline.
enum TBulletKind { bkNone, bkDisc, bkSquare, bkCircle };

bool OneOf(unsigned c, std::initializer_list<unsigned> codes) {
  return std::find(codes.begin(), codes.end(), c) != codes.end();
}

// The kind of a one-character bullet, by the character in its font; kinds are tried in the
// order disc, square, circle.
TBulletKind BulletKind(const TRVListLevel* level) {
  // An untouched level holds U+00B7 and has no font object, so it is judged as Arial text and
  // comes out as a disc.
  UnicodeString text;
  if (level->ListType() == rvlstBullet)
    text = level->FormatString();
  else if (level->ListType() == rvlstUnicodeBullet)
    text = level->FormatStringW();
  else
    return bkNone;
  // An empty template or one longer than a single code unit has no matching kind.
  if (text.size() != 1) return bkNone;
  // FontIfAny does not create a font, whereas Font() would, and StoreFont would then report one to
  // be stored. Arial is the marker font's own default.
  const UnicodeString font = level->FontIfAny() ? level->FontIfAny()->GetName() : UnicodeString(u"Arial");
  const bool wingdings = SameText(font, u"Wingdings"), symbol = SameText(font, u"Symbol");
  // The same code means different shapes in these fonts: 0xA7 is a square in Wingdings but has no
  // kind in Symbol.
  if (wingdings || symbol) {
    // Symbol fonts are matched by their one-byte codes.
    const TRVAnsiString code = RVSymbolUnicodeToAnsi(text);
    if (code.size() != 1) return bkNone;
    const unsigned c = static_cast<unsigned char>(code[0]);
    if (symbol) return c == 0xB7 ? bkDisc : bkNone;
    if (OneOf(c, {0x6C, 0xAD, 0xAE})) return bkDisc;
    if (OneOf(c, {0x6E, 0xA7})) return bkSquare;
    if (OneOf(c, {0x6D, 0xA1, 0xA2, 0xA3, 0xA6})) return bkCircle;
    return bkNone;
  }
  const unsigned c = text[0];
  if (OneOf(c, {0x00B7, 0x2022, 0x2219, 0x25CF, 0x2B24, 0x2B2C, 0x2B2E})) return bkDisc;
  if (OneOf(c, {0x2B1B, 0x2B1D, 0x25A0, 0x25AA, 0x25AC, 0x25AE, 0x25FC, 0x25FE})) return bkSquare;
  if (OneOf(c, {0x006F, 0x004F, 0x0030, 0x25EF, 0x25E6, 0x25CB, 0x2B2D, 0x2B2F, 0x2B55, 0x2B58})) return bkCircle;
  return bkNone;
}

const char* BulletKindWord(TBulletKind kind) {
  switch (kind) {
    case bkDisc: return "disc";
    case bkSquare: return "square";
    case bkCircle: return "circle";
    default: return "";
  }
}

// The list-style-type of CSS; empty for pictures, image lists and bullets of no kind.
TRVAnsiString CSSListStyleType(const TRVListLevel* level) {
  // An image-list counter gets no type here although its element is "ol".
  switch (level->ListType()) {
    case rvlstBullet:
    case rvlstUnicodeBullet: return BulletKindWord(BulletKind(level));
    case rvlstDecimal: return "decimal";
    case rvlstLowerAlpha: return "lower-alpha";
    case rvlstUpperAlpha: return "upper-alpha";
    case rvlstLowerRoman: return "lower-roman";
    case rvlstUpperRoman: return "upper-roman";
    default: return "";
  }
}

// The type attribute of plain HTML (decimal is the default and has none).
TRVAnsiString HTMLTypeAttribute(const TRVListLevel* level) {
  const char* value = "";
  switch (level->ListType()) {
    case rvlstBullet:
    case rvlstUnicodeBullet: value = BulletKindWord(BulletKind(level)); break;
    case rvlstLowerAlpha: value = "a"; break;
    case rvlstUpperAlpha: value = "A"; break;
    case rvlstLowerRoman: value = "i"; break;
    case rvlstUpperRoman: value = "I"; break;
    default: break;
  }
  return *value ? TRVAnsiString("type=\"") + value + "\"" : TRVAnsiString();
}

TRVStyleLength Diff32(TRVStyleLength a, TRVStyleLength b) {
  // The subtraction runs in 64 bits and is then clamped, so 2147483647 minus -1 gives 2147483647
  // instead of wrapping to a negative indent.
  return static_cast<TRVStyleLength>(std::clamp<Int64>(Int64(a) - b, INT32_MIN, INT32_MAX));
}

}  // namespace

TRVAnsiString TRVListLevel::GetHTMLOpenTagForCSS() const { return HasNumbering() ? "ol" : "ul"; }

TRVAnsiString TRVListLevel::GetHTMLOpenCSS(const TRVStyleUnitsConverter* RVStyle, TRVBiDiMode BiDiMode) const {
  // Each level's list element sits inside the previous level's, whose indent it already has.
  TRVStyleLength prevLeft = 0;
  // With left indents of 24 and 48 on levels 0 and 1, level 1 writes a margin of 24, since the
  // enclosing list already supplies the other 24.
  if (Collection() && Index() > 0)
    prevLeft = static_cast<const TRVListLevel*>(Collection()->Items(Index() - 1))->LeftIndent();
  TRVAnsiString left = RVStyle->GetCSSSize(Diff32(FLeftIndent, prevLeft)), right = "0";
  // Right-to-left text takes the indent on its right side, leaving 0 on the left.
  if (BiDiMode == rvbdRightToLeft) std::swap(left, right);
  const TRVAnsiString type = CSSListStyleType(this);
  const TRVAnsiString typeDecl = type.empty() ? TRVAnsiString() : " list-style-type: " + type + ";";
  // The marker starts at or beyond the text's left edge, so it flows inside the first line. Left
  // 10 and marker 24 give a text-indent of 14; FFirstIndent is not used in this case.
  if (FLeftIndent <= FMarkerIndent)
    return RVFormatA("text-indent: %s; padding: 0; margin: 0 %s 0 %s; list-style-position: inside;%s",
                     {RVStyle->GetCSSSize(Diff32(FMarkerIndent, FLeftIndent)), right, left, typeDecl});
  return RVFormatA("text-indent: %s; padding: 0; margin: 0 %s 0 %s; list-style-position: outside;%s",
                   {RVStyle->GetCSSSize(FFirstIndent), right, left, typeDecl});
}

TRVAnsiString TRVListLevel::GetIndentCSSForTextVersion(const TRVStyleUnitsConverter* RVStyle,
                                                       TRVBiDiMode BiDiMode) const {
  const bool rtl = BiDiMode == rvbdRightToLeft;
  const char* margin = rtl ? "margin-right" : "margin-left";
  const char* padding = rtl ? "padding-right" : "padding-left";
  const TRVStyleLength v = Diff32(FMarkerIndent, FLeftIndent);
  // A negative text-indent pulls the first line back to the marker. Left 24 and marker 10 give
  // text-indent -14, padding 14 and margin 10: the first line starts at 10 and the others at 24.
  if (v < 0)
    return RVFormatA("text-indent: %s; %s: %s; %s: %s;",
                     {RVStyle->GetCSSSize(v), padding, RVStyle->GetCSSSize(Diff32(FLeftIndent, FMarkerIndent)),
                      margin, RVStyle->GetCSSSize(FMarkerIndent)});
  return RVFormatA("text-indent: %s; %s: %s;", {RVStyle->GetCSSSize(v), margin, RVStyle->GetCSSSize(FLeftIndent)});
}

void TRVListLevel::HTMLOpenTag(TStream* Stream, bool UseCSS, const TRVStyleUnitsConverter* RVStyle,
                               TRVSaveOptions SaveOptions, const TRVHTMLListCSSList* ListBullets,
                               TRVBiDiMode BiDiMode) const {
  TRVAnsiString attr;
  if (UseCSS) {
    const TRVAnsiString css = GetHTMLOpenCSS(RVStyle, BiDiMode);
    // The lookup is by the full CSS text, so a tag whose mirrored margins or units differ from the
    // saved rule finds no class and falls back to an inline style.
    const Integer n = ListBullets ? ListBullets->Find(css) : -1;
    if (n >= 0)
      attr = "class=" + RVQuoteHTMLAttrVal("list" + RVIntToStrA(n), SaveOptions);
    else
      attr = "style=\"" + css + "\"";
  } else {
    attr = HTMLTypeAttribute(this);
  }
  if (!attr.empty()) attr = " " + attr;
  RVWriteAnsiStrLn(Stream, "<" + GetHTMLOpenTagForCSS() + attr + ">");
}

void TRVListLevel::HTMLCloseTag(TStream* Stream, bool UseCSS) const {
  // The element name is derived from the list type again, so the type must not change between the
  // opening and closing tags.
  RVWriteAnsiStrLn(Stream, "</" + GetHTMLOpenTagForCSS() + ">");
}

void TRVListInfo::SaveCSSToStream(TStream* Stream, TRVHTMLListCSSList* Bullets, TRVSaveCSSOptions SaveOptions,
                                  Integer& AIndex, const TRVAnsiString& Title, TRVBiDiMode BiDiMode) const {
  const bool markersAsText = SaveOptions.Contains(rvcssMarkersAsText);
  const TRVStyleUnitsConverter* units = RVStyleUnitsOf(this);
  for (Integer i = 0; i < FLevels->Count(); ++i) {
    const TRVListLevel* level = FLevels->GetItem(i);
    TRVAnsiString text;
    if (markersAsText) {
      // A marker written as text is a span in the level's font, as wide as the marker's room.
      if (!level->UsesFont()) continue;
      text = RVUnicodeToAnsiOrUTF8(RVGetFontCSS(level->Font(), true), SaveOptions.Contains(rvcssUTF8));
      // Left 24, first 10 and marker 0 leave 34 for the marker. A result of zero or less adds no
      // width. The sum is 64-bit and is capped before the cast below.
      const Int64 w = Int64(level->LeftIndent()) + level->FirstIndent() - level->MarkerIndent();
      if (w > 0)
        text += " " + RVFormatA("display: inline-block; text-indent: %s; min-width: %s;",
                                {units->GetCSSSize(0), units->GetCSSSize(static_cast<TRVStyleLength>(
                                                           std::min<Int64>(w, INT32_MAX)))});
    } else {
      text = level->GetHTMLOpenCSS(units, BiDiMode);
    }
    // Add comes first so that the texts are collected even without a stream; in that case no rule
    // is written and AIndex stays put.
    if (!Bullets->Add(text) || !Stream) continue;
    // AIndex is still 0 until a rule has been written, so Title appears once, and not at all when
    // there are no rules.
    if (AIndex == 0) RVWriteAnsiStrLn(Stream, Title);
    RVWriteAnsiStrLn(Stream, RVFormatA(markersAsText ? "span.bullet%d {%s}" : ".list%d {%s}", {AIndex, text}));
    ++AIndex;
  }
}

void TRVListInfos::SaveCSSToStream(TStream* Stream, TRVHTMLListCSSList* Bullets, TRVSaveCSSOptions SaveOptions,
                                   const TRVAnsiString& Title) const {
  // One counter is passed by reference through all the styles, so rule numbers run on across the
  // sheet. It starts at 0 even if Bullets already holds texts; pass an empty list so that the
  // numbers agree with those HTMLOpenTag gets from Find.
  Integer index = 0;
  for (Integer i = 0; i < Count(); ++i) GetItem(i)->SaveCSSToStream(Stream, Bullets, SaveOptions, index, Title, rvbdUnspecified);
}
