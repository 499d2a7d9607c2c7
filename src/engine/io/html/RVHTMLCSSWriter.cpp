/*
 * Writes a document as an HTML or XHTML page whose look comes from CSS, either as classes of a
 * style sheet or, with rvsoInlineCSS, as style attributes. RVSaveHTMLToStreamCSS makes one writer
 * object per document and RVHTMLWritePage drives it through head, body and end. The body is a walk
 * over the items: StartParagraph closes what the previous paragraph left open and opens the next
 * tag or list item, then WriteItem adds the content. The fields for the open paragraph, list item
 * and list carry the state from one item to the next. The unit installs itself as the CSS page
 * writer during static initialisation.
 */
#include "RVHTMLCSSWriter.h"

#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "Picture.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVDocXSaveFuncs.h"
#include "RVFileNames.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVHTMLWriter.h"
#include "RVHtmlSave.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "SysUtils.h"

namespace {

// Values of StyleNo for items that are not text. StartParagraph casts an item to TRVMarkerItemInfo
// on the strength of the first one alone, so it must match the number list markers really carry.
constexpr Integer kCssMarkerStyle = -11;
constexpr Integer kCssBreakStyle = -1;

// The ordinals of the page background's styles.
enum TCssBackOrdinal {
  // BodyDeclarations compares these with the result of GetStyleOrdinal, so their order must follow
  // that method's numbering.
  kCssBackNoBitmap, kCssBackStretched, kCssBackTiled, kCssBackTiledAndScrolled, kCssBackCentered, kCssBackTopLeft,
  kCssBackTopRight, kCssBackBottomLeft, kCssBackBottomRight
};

// Strips control characters as well as spaces. The casts to unsigned char matter: where char is
// signed, bytes from 0x80 up would compare as negative and be cut off as if they were blanks.
TRVAnsiString CssTrim(const TRVAnsiString& s) {
  size_t from = 0, to = s.size();
  while (from < to && static_cast<unsigned char>(s[from]) <= ' ') ++from;
  while (to > from && static_cast<unsigned char>(s[to - 1]) <= ' ') --to;
  return s.substr(from, to - from);
}

// The state of writing one document with the style sheet (sub-documents use their own).
class THTMLCSSDocWriter {
 public:
  // FStyle is used at once, so the document must have a style; RVSaveHTMLToStreamCSS checks that
  // before it creates the writer.
  THTMLCSSDocWriter(TCustomRVData* RVData, TStream& Stream, TRVHTMLSavingData& SD)
      : FData(RVData), FPage(Stream), FSD(SD), FStyle(RVData->GetRVStyle()) {
    const TRVSaveOptions o = FSD.SaveOptions;
    FInline = o.Contains(rvsoInlineCSS);
    FNoDef = o.Contains(rvsoNoDefCSSStyle);
    if (FStyle->TextStyles()->Count() > 0) {
      TFontInfo* ts0 = FStyle->TextStyles()->GetItem(0);
      FStyle0Plain = !ts0->Jump() && ts0->BackColor() == clNone && !FNoDef;
    }
  }

  void WriteHead(TColor Color, IRVBackgroundInfo* Background);
  void WriteEnd();
  // The body with the header and footer.
  void WriteBody(TColor Color);

  void Flush() { FPage.Flush(); }

 private:
  // pkTag is a heading or ordinary paragraph tag whose name is in FParaTag; pkDiv is the plain div
  // opened for an item with rvbpNoHTML_P that has attributes to carry.
  enum TParaKind { pkNone, pkTag, pkDiv };

  void Put(const TRVAnsiString& s) { FPage.Put(s); }
  void Line(const TRVAnsiString& s) { FPage.Line(s); }
  TStream& Out() { return FPage.Out(); }
  TRVAnsiString Conv(const UnicodeString& s) const { return RVStringToHTMLString(s, FSD.SaveOptions, FStyle); }
  TRVAnsiString ExtraCode(TRVHTMLSaveArea Area) { return RVHTMLExtraCode(FData, Area, true, FSD); }
  TRVAnsiString ParaExtraCode(Integer ItemNo, bool ParaStart) {
    return FData->GetParaHTMLCode2(FData, ItemNo, ParaStart, true, FSD.SaveOptions, FStyle);
  }
  TRVAnsiString BodyDeclarations(const TRVAnsiString& Separator, char Quote, TColor Color,
                                 IRVBackgroundInfo* Background);
  void WriteStyleSheet();
  // CSS from the style sheet (8 bits in its code page, or UTF-8) as the page's bytes.
  TRVAnsiString SheetTextForPage(const TRVAnsiString& Text) const;
  // The attribute texts of the style sheet's classes or their inline declarations.
  const TRVAnsiString& TextStyleAttr(Integer StyleNo);
  TRVAnsiString BreakClearCSS(TCustomRVItemInfo* Item) const;
  TRVAnsiString ParaCSS(TCustomRVItemInfo* Item, bool IgnoreStartIndents);
  TRVAnsiString ParaClassAttr(TCustomRVItemInfo* Item) const;
  TRVAnsiString ParaAttr(TCustomRVItemInfo* Item, bool IgnoreStartIndents);
  TRVAnsiString ListItemAttr(TRVMarkerItemInfo* Marker, Integer ItemNo);
  // The picture of a picture or image-list level saved once per export (CSS-escaped), or empty.
  TRVAnsiString MarkerImageLocation(TRVMarkerItemInfo* Marker, Integer ItemNo);
  TRVAnsiString ParaTag(Integer ParaNo) const;
  bool IsHeadingPara(Integer ParaNo) const { return FStyle->ParaStyles()->GetItem(ParaNo)->IsHeading(6); }

  void ClosePara(Integer ItemNo);
  void CloseListItem(Integer ItemNo, bool HoldsNextList = false);
  void CloseList();
  void StartParagraph(Integer ItemNo, TCustomRVItemInfo* Item, TColor Color);
  void WriteItem(Integer ItemNo, TCustomRVItemInfo* Item);
  void WriteNonTextItem(Integer ItemNo, TCustomRVItemInfo* Item);
  TRVAnsiString DirectionMark(Integer ItemNo, Integer TextStyle);
  void WriteDocBody(TColor Color);

  TCustomRVData* FData;
  TRVHTMLPageBuffer FPage;
  TRVHTMLSavingData& FSD;
  TRVStyle* FStyle;
  bool FInline = false, FNoDef = false;
  // Text in style 0 needs no span: it is no link, has no background and the sheet makes it the
  // page's default.
  bool FStyle0Plain = false;
  // The attribute of each text style, made when the style is first met.
  std::vector<TRVAnsiString> FTextAttrs;
  // Tells an attribute that was not made yet from one that was made; TextStyleAttr keeps both
  // vectors the same size.
  std::vector<bool> FTextAttrsMade;
  // The inline declarations of each paragraph style, with and without the start indents.
  std::vector<std::pair<bool, TRVAnsiString>> FParaInlineCSS[2];
  // The open paragraph: its style (-1 none), the kind and name of its tag.
  Integer FOpenParaNo = -1;
  TParaKind FParaKind = pkNone;
  TRVAnsiString FParaTag;
  // The marker whose li is open, and the marker whose list is open.
  TRVMarkerItemInfo* FListItem = nullptr;
  // Stays set after the li is closed, as the next marker needs it to see which list is open. It is
  // cleared only when CloseList ends the list.
  TRVMarkerItemInfo* FListMarker = nullptr;
  // Handed to each SaveHTMLCheckpoint call of the walk, so one count runs through the whole
  // document.
  Integer FCPCounter = 0;
};

// Separator goes between declarations: a line break with indent in the sheet, a space in the
// attribute. Quote surrounds the image address and must be the single quote in the attribute,
// which itself uses double quotes. Margins follow the CSS order top, right, bottom, left.
TRVAnsiString THTMLCSSDocWriter::BodyDeclarations(const TRVAnsiString& Separator, char Quote, TColor Color,
                                                  IRVBackgroundInfo* Background) {
  TRVAnsiString s = "margin: " + std::to_string(FStyle->StandardPixelsToHTMLPixels(FSD.TopMargin)) + "px " +
                    std::to_string(FStyle->StandardPixelsToHTMLPixels(FSD.RightMargin)) + "px " +
                    std::to_string(FStyle->StandardPixelsToHTMLPixels(FSD.BottomMargin)) + "px " +
                    std::to_string(FStyle->StandardPixelsToHTMLPixels(FSD.LeftMargin)) + "px;";
  const TRVAnsiString color = RVGetHTMLColorStrA(Color, false);
  if (!color.empty()) s += Separator + "background-color: " + color + ";";
  // A missing background object counts as one without a bitmap, so only colour, margins and
  // direction are written.
  const Integer bs = Background ? Background->GetStyleOrdinal() : kCssBackNoBitmap;
  if (bs != kCssBackNoBitmap && Background->GetImage() && !Background->GetImage()->GetEmpty()) {
    const UnicodeString location = FData->SaveBackgroundToHTML(Background->GetImage(), Color, &FSD);
    if (!location.empty()) {
      // The address is CSS-escaped, so that neither quote can end the string nor the attribute.
      TRVAnsiString url = Conv(RVMakeCSSURLSafe(location));
      if (Quote == '\'') url = RVMakeCSSAttrSafe(url);  // inside the body's style attribute
      s += Separator + "background-image: url(" + Quote + url + Quote + ");";
      const bool tiled = bs == kCssBackTiled || bs == kCssBackTiledAndScrolled;
      s += Separator + "background-repeat: " + (tiled ? "repeat" : "no-repeat") + ";";
      // Only the tiled-and-scrolled style moves with the page. As an example, kCssBackTopRight
      // gives no-repeat, fixed and the position "top right", while the stretched and tiled styles
      // get no position at all.
      s += Separator + "background-attachment: " + (bs == kCssBackTiledAndScrolled ? "scroll" : "fixed") + ";";
      if (bs == kCssBackStretched) s += Separator + "background-size: 100% 100%;";
      const char* vert = nullptr;
      const char* horz = nullptr;
      switch (bs) {
        case kCssBackCentered: vert = "center", horz = "center"; break;
        case kCssBackTopLeft: vert = "top", horz = "left"; break;
        case kCssBackTopRight: vert = "top", horz = "right"; break;
        case kCssBackBottomLeft: vert = "bottom", horz = "left"; break;
        case kCssBackBottomRight: vert = "bottom", horz = "right"; break;
        default: break;
      }
      if (vert) s += Separator + "background-position: " + vert + " " + horz + ";";
    }
  }
  const TRVBiDiMode bidi = FData->GetBiDiMode();
  if (bidi != rvbdUnspecified) s += Separator + "direction: " + RVGetCSSDirectionStr(bidi) + ";";
  return s;
}

// The sheet is collected in memory first because SheetTextForPage may have to convert it as a
// whole before it goes into the page.
void THTMLCSSDocWriter::WriteStyleSheet() {
  TRVMemoryStream css;
  const TRVSaveCSSOptions options = FSD.GetCSSOptions();
  if (FSD.Level == 0) {
    // The classes of the lists in the document, its header and its footer are numbered first,
    // so that the list elements of all three name the classes the sheet writes.
    FStyle->ListStyles()->SaveCSSToStream(nullptr, FSD.ListBullets(), options, "");
    if (TRVDataRootProperties* root = FData->GetRootProperties()) {
      TRVDocParameters* params = FData->GetDocParameters(false);
      // With a title page the first-page header and footer are numbered instead of the normal
      // ones. A document without parameters counts as having no title page.
      const bool titlePage = params && params->TitlePage();
      for (TRVFullHeaderFooterType t : {titlePage ? rvfhftFirstPageHeader : rvfhftNormalHeader,
                                        titlePage ? rvfhftFirstPageFooter : rvfhftNormalFooter}) {
        auto* doc = dynamic_cast<TCustomRVData*>(root->GetHeaderFooter(t));
        if (doc && doc->GetRVStyle())
          doc->GetRVStyle()->ListStyles()->SaveCSSToStream(nullptr, FSD.ListBullets(), options, "");
      }
    }
  }
  FStyle->SaveCSSToStream(&css, options, FSD.CSSIndentStep);
  Put(SheetTextForPage(css.Bytes()));
}

// Plain ASCII text is returned unchanged; a single byte from 0x80 up sends the whole text through
// the conversion.
TRVAnsiString THTMLCSSDocWriter::SheetTextForPage(const TRVAnsiString& Text) const {
  // Names in the sheet's code page would disagree with an XHTML page's encoding; as numeric
  // references they read the same in any.
  if (FSD.SaveOptions.Contains(rvsoXHTML) && !FSD.SaveOptions.Contains(rvsoUTF8))
    for (unsigned char c : Text)
      if (c >= 0x80) return RVStringToHTMLString(RVAnsiToUnicode(FStyle->DefCodePage(), Text), FSD.SaveOptions, FStyle);
  return Text;
}

void THTMLCSSDocWriter::WriteHead(TColor Color, IRVBackgroundInfo* Background) {
  const TRVSaveOptions o = FSD.SaveOptions;
  // The strict document type goes with rvsoMarkersAsText, the transitional one with real list
  // elements.
  const bool xhtml = o.Contains(rvsoXHTML), strict = o.Contains(rvsoMarkersAsText);
  const TRVAnsiString slash = FSD.GetEndingSlash();
  const TRVAnsiString charset =
      o.Contains(rvsoUTF8) ? "UTF-8" : RVGetHTMLCharsetName(FStyle->TextStyles()->GetItem(0)->Charset());
  if (xhtml) {
    Put("<?xml version=\"1.0\"");
    if (!charset.empty()) Put(" encoding=\"" + charset + "\"");
    Line("?>");
    if (strict)
      Line("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">");
    else
      Line("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
    Line("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
  } else {
    if (strict)
      Line("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">");
    else
      Line("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    Put("<html>");
  }
  Line("<head><title>" + Conv(RVMakeXMLStrW(FSD.Title)) + "</title>");
  if (!charset.empty())
    Line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\"" + slash + ">");
  Line("<meta http-equiv=\"Content-Style-Type\" content=\"text/css\"" + slash + ">");
  const bool inlineCSS = o.Contains(rvsoInlineCSS);
  // With inline CSS the block is opened only for ExtraStyles; the body declarations then go into
  // the body tag further down.
  if (!inlineCSS || !FSD.ExtraStyles.empty()) {
    // In HTML the comment signs hide the rules from browsers that don't know the style element. An
    // XML parser would treat them as a real comment and lose the rules, so XHTML goes without.
    if (xhtml)
      Line("<style type=\"text/css\">");
    else
      Line("<style type=\"text/css\"><!--");
    if (!inlineCSS) {
      Line("body {");
      Line(FSD.CSSIndentStep + BodyDeclarations("\r\n" + FSD.CSSIndentStep, '"', Color, Background));
      Line("}");
      // An external sheet replaces just the classes; margins, background and direction stay in the
      // page's own body rule.
      if (FSD.ExternalCSS.empty()) WriteStyleSheet();
    }
    // Placed after the generated classes, so that at equal specificity the extra rules win over
    // them. The link to an external sheet comes later still and wins over both.
    if (!FSD.ExtraStyles.empty()) Line(Conv(RVMakeCSSTextSafe(FSD.ExtraStyles)));
    if (!xhtml) Put("-->");
    Line("</style>");
  }
  if (!FSD.ExternalCSS.empty() && !inlineCSS)
    Line("<link type=\"text/css\" href=\"" + Conv(RVMakeXMLStrW(FSD.ExternalCSS)) + "\" rel=\"stylesheet\"" + slash +
         ">");
  Put(ExtraCode(rv_thms_Head));
  Line("</head>");
  Put("<body");
  if (inlineCSS) Put(" style=\"" + BodyDeclarations(" ", '\'', Color, Background) + "\"");
  const TRVAnsiString bodyAttr = ExtraCode(rv_thms_BodyAttribute);
  if (!bodyAttr.empty()) Put(" " + bodyAttr);
  Line(">");
  Put(ExtraCode(rv_thms_Body));
}

void THTMLCSSDocWriter::WriteEnd() {
  Put(ExtraCode(rv_thms_End));
  Line("</body></html>");
}

void THTMLCSSDocWriter::WriteBody(TColor Color) {
  RVHTMLWriteBodyWithHeaderFooter(FData, FSD, FPage, Color, true, [&] { WriteDocBody(Color); });
}

// Gives the complete attribute, ready to follow a tag name; style 3 gets the class rvts3 when a
// sheet is used. Negative numbers are treated as style 0. The result refers into FTextAttrs, so a
// later call with a higher style number may move it: use or copy it before calling again.
const TRVAnsiString& THTMLCSSDocWriter::TextStyleAttr(Integer StyleNo) {
  if (StyleNo < 0) StyleNo = 0;
  if (FTextAttrs.size() <= static_cast<size_t>(StyleNo)) {
    FTextAttrs.resize(static_cast<size_t>(StyleNo) + 1);
    FTextAttrsMade.resize(static_cast<size_t>(StyleNo) + 1);
  }
  if (!FTextAttrsMade[static_cast<size_t>(StyleNo)]) {
    TRVAnsiString attr;
    if (FInline) {
      TRVMemoryStream css;
      TFontInfo* ts = FStyle->TextStyles()->GetItem(StyleNo);
      ts->SaveCSSToStream(&css, nullptr, false, FSD.SaveOptions.Contains(rvsoUTF8), ts->Jump(), " ");
      // Document text (font names) cannot end the attribute: the CSS is attribute-escaped.
      attr = "style=\"" + SheetTextForPage(RVMakeCSSAttrSafe(CssTrim(css.Bytes()))) + "\"";
    } else {
      attr = "class=" + FSD.GetStrAttrVal("rvts" + std::to_string(StyleNo));
    }
    FTextAttrs[static_cast<size_t>(StyleNo)] = attr;
    FTextAttrsMade[static_cast<size_t>(StyleNo)] = true;
  }
  return FTextAttrs[static_cast<size_t>(StyleNo)];
}

// The declarations that belong to the single item and not to its paragraph style, which is why
// they are kept out of the per-style cache. Clearing on both sides becomes one "clear: both;".
TRVAnsiString THTMLCSSDocWriter::BreakClearCSS(TCustomRVItemInfo* Item) const {
  TRVAnsiString s;
  if (Item->PageBreakBefore()) s = "page-break-before: always;";
  const bool left = Item->ClearLeft(), right = Item->ClearRight();
  if (left || right) RVAppendWithSpaceA(s, left && right ? "clear: both;" : left ? "clear: left;" : "clear: right;");
  return s;
}

// Without inline CSS just the break and clear declarations come back, since the paragraph style is
// then named by its class. IgnoreStartIndents is for paragraphs with a marker and selects a cache
// of its own, so the two variants of a style never mix.
TRVAnsiString THTMLCSSDocWriter::ParaCSS(TCustomRVItemInfo* Item, bool IgnoreStartIndents) {
  TRVAnsiString css;
  if (FInline) {
    // The declarations of a paragraph style are made once per style and kind.
    auto& cache = FParaInlineCSS[IgnoreStartIndents ? 1 : 0];
    const size_t n = static_cast<size_t>(Item->ParaNo);
    // The cache grows to the highest paragraph style met so far; the flag in each pair shows
    // whether its text was made, since an empty text is a valid result.
    if (cache.size() <= n) cache.resize(n + 1);
    if (!cache[n].first) {
      TRVMemoryStream ms;
      FStyle->ParaStyles()->GetItem(Item->ParaNo)->SaveCSSToStream(&ms, nullptr, false, false, IgnoreStartIndents,
                                                                   FData->GetBiDiMode(), " ");
      cache[n] = {true, CssTrim(ms.Bytes())};
    }
    css = cache[n].second;
  }
  RVAppendWithSpaceA(css, BreakClearCSS(Item));
  return css;
}

// Style 0 needs no class unless rvsoNoDefCSSStyle is set. Inline mode has no classes, so the
// result is empty there.
TRVAnsiString THTMLCSSDocWriter::ParaClassAttr(TCustomRVItemInfo* Item) const {
  if (FInline || (Item->ParaNo <= 0 && !FNoDef)) return {};
  return "class=" + FSD.GetStrAttrVal("rvps" + std::to_string(Item->ParaNo));
}

// An empty result means that no attribute is needed; callers add the space before it only when
// there is text.
TRVAnsiString THTMLCSSDocWriter::ParaAttr(TCustomRVItemInfo* Item, bool IgnoreStartIndents) {
  if (FInline) {
    const TRVAnsiString css = ParaCSS(Item, IgnoreStartIndents);
    return css.empty() ? "" : "style=\"" + RVMakeCSSAttrSafe(css) + "\"";
  }
  TRVAnsiString s = ParaClassAttr(Item);
  const TRVAnsiString breaks = BreakClearCSS(Item);
  if (!breaks.empty()) RVAppendWithSpaceA(s, "style=\"" + breaks + "\"");
  return s;
}

// Empty when the marker has no level, or its level shows neither a picture nor an image from a
// list.
TRVAnsiString THTMLCSSDocWriter::MarkerImageLocation(TRVMarkerItemInfo* Marker, Integer ItemNo) {
  TRVListLevel* level = Marker->GetLevelInfo(FStyle);
  if (!level) return {};
  TCustomImageList* list = nullptr;
  Integer index = -1;
  TGraphic* graphic = nullptr;
  const TRVListType type = level->ListType();
  if (type == rvlstPicture)
    graphic = level->HasPicture() ? level->Picture()->Graphic() : nullptr;
  else if (type == rvlstImageList || type == rvlstImageListCounter)
    Marker->GetImageListImage(FStyle, list, index);
  if (!graphic && !list) return {};
  UnicodeString location;
  // When RVHTMLAskSaveImage gives false nothing is saved here, and the location is used just as
  // that call left it.
  if (RVHTMLAskSaveImage(FData, ItemNo, &FSD, FSD.CurrentFileColor, location))
    FSD.SaveImageSharedImage(list, index, graphic, location, FData, ItemNo, FSD.CurrentFileColor);
  return Conv(RVMakeCSSURLSafe(RVBackslashesToSlashes(location)));
}

// The marker's own declarations and those of its paragraph are joined into one style attribute,
// because an element may have only one. The class follows as a separate attribute.
TRVAnsiString THTMLCSSDocWriter::ListItemAttr(TRVMarkerItemInfo* Marker, Integer ItemNo) {
  TRVAnsiString value = Marker->GetLICSS(FData, ItemNo, MarkerImageLocation(Marker, ItemNo));
  RVAppendWithSeparatorA(value, ParaCSS(Marker, true), "; ");
  TRVAnsiString s = value.empty() ? "" : "style=\"" + RVMakeCSSAttrSafe(value) + "\"";
  RVAppendWithSpaceA(s, ParaClassAttr(Marker));
  return s;
}

// A heading of outline level 2 gives "h2". Other paragraphs use p or div by the
// RVHTMLParagraphTagP setting.
TRVAnsiString THTMLCSSDocWriter::ParaTag(Integer ParaNo) const {
  TParaInfo* para = FStyle->ParaStyles()->GetItem(ParaNo);
  if (para->IsHeading(6)) return "h" + std::to_string(para->OutlineLevel());
  return RVHTMLParagraphTagP ? "p" : "div";
}

// Does nothing when no paragraph is open, so it can be called at any boundary. Resetting
// FOpenParaNo is what keeps an end tag from being written twice.
void THTMLCSSDocWriter::ClosePara(Integer ItemNo) {
  if (FOpenParaNo < 0) return;
  if (FParaKind == pkTag)
    Line("</" + FParaTag + ">");
  else if (FParaKind == pkDiv)
    Line(FSD.Indent + "</div>");
  Put(ParaExtraCode(ItemNo, false));
  FOpenParaNo = -1;
  FParaKind = pkNone;
}

// When the next list belongs inside this item, the end tag is left out here so that the inner list
// can follow within the li. DecIndent answers the IncIndent of StartParagraph, so each opened item
// must pass through here once.
void THTMLCSSDocWriter::CloseListItem(Integer ItemNo, bool HoldsNextList) {
  if (!FListItem) return;
  if (HoldsNextList)
    Put("\r\n");
  else
    Line("</li>");
  FSD.DecIndent();
  Put(ParaExtraCode(ItemNo, false));
  FListItem = nullptr;
}

// Ends the list from the level of its last marker down to -1. An open li has to be closed first,
// as its end tag belongs inside the list.
void THTMLCSSDocWriter::CloseList() {
  if (!FListMarker) return;
  FListMarker->HTMLOpenOrCloseTags(Out(), FListMarker->Level, -1, FStyle,
                                   FStyle->ParaStyles()->GetItem(FListMarker->ParaNo)->BiDiMode(), FSD);
  FListMarker = nullptr;
}

// Ends the previous paragraph and opens the one that starts with Item. An open li and an open
// paragraph tag exclude each other, so one of the two closing calls is enough. The list itself
// stays open at this point: whether it goes on depends on the new item.
void THTMLCSSDocWriter::StartParagraph(Integer ItemNo, TCustomRVItemInfo* Item, TColor Color) {
  if (FListItem)
    CloseListItem(ItemNo, RVHTMLListItemHoldsNext(FListItem, Item, FStyle, FSD.SaveOptions));
  else
    ClosePara(ItemNo);
  TParaInfo* para = FStyle->ParaStyles()->GetItem(Item->ParaNo);
  // Pictures without transparency are flattened on what lies behind the paragraph.
  const TColor paraColor = para->Background()->Color();
  FSD.CurrentFileColor = paraColor != clNone ? paraColor : Color;
  auto openTag = [&](const TRVAnsiString& text) {
    Put(text);
    FOpenParaNo = Item->ParaNo;
    FParaKind = pkTag;
    FParaTag = ParaTag(Item->ParaNo);
  };
  if (Item->StyleNo == kCssMarkerStyle) {
    auto* marker = static_cast<TRVMarkerItemInfo*>(Item);
    TRVListLevel* level = marker->GetLevelInfo(FStyle);
    // The marker is then written as text in an ordinary paragraph, with indents from the list
    // level in place of the paragraph's start indents.
    if (level && FSD.SaveOptions.Contains(rvsoMarkersAsText)) {
      Put(ParaExtraCode(ItemNo, true));
      const TRVAnsiString indentCSS = level->GetIndentCSSForTextVersion(FStyle, para->BiDiMode());
      const TRVAnsiString tag = ParaTag(Item->ParaNo);
      // One style attribute holds the paragraph's declarations and the marker's indents (two
      // would make the element ill-formed).
      TRVAnsiString css = ParaCSS(Item, true);
      RVAppendWithSpaceA(css, indentCSS);
      TRVAnsiString attrs = ParaClassAttr(Item);
      if (!css.empty()) RVAppendWithSpaceA(attrs, "style=\"" + RVMakeCSSAttrSafe(css) + "\"");
      openTag(FSD.Indent + "<" + tag + (attrs.empty() ? "" : " " + attrs) + ">");
    } else if (level) {
      // Gets the previous marker along with the stream, so it must run before FListMarker is
      // replaced by the new one.
      marker->SaveHTMLSpecial(Out(), FListMarker, FStyle, para->BiDiMode(), FSD);
      Put(ParaExtraCode(ItemNo, true));
      FListItem = marker;
      FListMarker = marker;
      FSD.IncIndent();
      TRVAnsiString li = FSD.Indent + "<li";
      // States the marker's own counter, so the number shown doesn't depend on the browser's
      // counting when a list is interrupted or restarted.
      if (level->HasNumbering()) li += " value=" + FSD.GetIntAttrVal(marker->Counter);
      const TRVAnsiString attr = ListItemAttr(marker, ItemNo);
      if (!attr.empty()) li += " " + attr;
      Put(li + ">");
    } else {
      // A marker without a level cannot form a list item, so its paragraph is written like any
      // other and ends an open list.
      CloseList();
      Put(ParaExtraCode(ItemNo, true));
      const TRVAnsiString attr = ParaAttr(Item, false);
      openTag(FSD.Indent + "<" + ParaTag(Item->ParaNo) + (attr.empty() ? "" : " " + attr) + ">");
    }
  } else if (Item->StyleNo == kCssBreakStyle) {
    CloseList();
  } else {
    CloseList();
    Put(ParaExtraCode(ItemNo, true));
    const TRVAnsiString attr = ParaAttr(Item, false);
    // Such an item gets no paragraph tag round it. A div appears only when there is a class or
    // style to hold.
    if (Item->GetBoolValue(rvbpNoHTML_P)) {
      if (!attr.empty()) {
        Line(FSD.Indent + "<div " + attr + ">");
        FOpenParaNo = Item->ParaNo;
        FParaKind = pkDiv;
      }
    } else {
      openTag(FSD.Indent + "<" + ParaTag(Item->ParaNo) + (attr.empty() ? "" : " " + attr) + ">");
    }
  }
}

void THTMLCSSDocWriter::WriteNonTextItem(Integer ItemNo, TCustomRVItemInfo* Item) {
  TRVAnsiString text;
  // A hook may supply the item's whole HTML; the item's own saving is then skipped.
  if (RVHTMLItemFromHook(FData, ItemNo, FSD, text)) {
    Put(text);
    return;
  }
  Item->SaveToHTML(Out(), FData, ItemNo, FData->GetItemTextW(ItemNo), &FSD);
}

// Gives a mark where text running against its paragraph meets an item of another direction, to
// keep neutral characters at the border on the right side. Right-to-left text in a left-to-right
// paragraph, followed by left-to-right text, gives "&lrm;". The last item of a line or document
// gets none.
TRVAnsiString THTMLCSSDocWriter::DirectionMark(Integer ItemNo, Integer TextStyle) {
  if (ItemNo + 1 >= FData->ItemCount() || FData->IsFromNewLine(ItemNo + 1)) return {};
  if (TextStyle < 0 || TextStyle >= FStyle->TextStyles()->Count()) return {};
  const TRVBiDiMode dir = FStyle->TextStyles()->GetItem(TextStyle)->BiDiMode();
  if (dir == rvbdUnspecified) return {};
  const bool rtl = dir == rvbdRightToLeft;
  const bool paraRTL = FData->GetParaBiDiMode(FData->GetItem(ItemNo)->ParaNo) == rvbdRightToLeft;
  if (rtl == paraRTL) return {};
  const TRVBiDiMode nextDir = FData->GetItemBiDiMode(ItemNo + 1);
  if (nextDir == dir) return {};
  TRVBiDiMode start, ending, nextStart, nextEnding;
  FData->GetItemBiDiModeEx(ItemNo, start, ending);
  FData->GetItemBiDiModeEx(ItemNo + 1, nextStart, nextEnding);
  // The style's direction is not enough: the mark is written only if the content really ends in
  // that direction and the next item really starts in its own.
  if (ending != dir || nextStart != nextDir) return {};
  return rtl ? "&lrm;" : "&rlm;";
}

void THTMLCSSDocWriter::WriteItem(Integer ItemNo, TCustomRVItemInfo* Item) {
  const Integer textStyle = Item->StyleNo >= 0 ? FData->GetActualStyle(Item) : Item->GetActualTextStyleNo(FData);
  // Items without any text style, such as those with no text attributes of their own, get no spans
  // or hint, just a link when they are one.
  if (Item->StyleNo < 0 && textStyle < 0) {
    TRVAnsiString link;
    if (Item->GetBoolValueEx(rvbpJump, FStyle)) link = FData->GetHTMLHyperlinkOpenTag(ItemNo, "", FSD.SaveOptions);
    Put(link);
    WriteNonTextItem(ItemNo, Item);
    if (!link.empty()) Put("</a>");
    return;
  }
  if (!FData->ShouldSaveTextToHTML(textStyle)) return;
  // A style number past the end of the collection still has its content written, only without a
  // style attribute.
  const bool validStyle = textStyle < FStyle->TextStyles()->Count();
  const bool heading = FOpenParaNo >= 0 && IsHeadingPara(FOpenParaNo);
  // An h1 to h6 element brings the browser's own font size and weight. The outer span sets text
  // style 0 against them, and the item's own style then applies on top.
  if (heading) Put("<span " + TextStyleAttr(0) + ">");
  TRVAnsiString link;
  if (Item->GetBoolValueEx(rvbpJump, FStyle))
    link = FData->GetHTMLHyperlinkOpenTag(ItemNo, validStyle ? TextStyleAttr(textStyle) : "", FSD.SaveOptions);
  bool styleSpan = false;
  if (!link.empty()) {
    // The link tag already carries the text style, so no span is opened for it. Style 0 goes
    // without a span too, provided it is plain and a sheet is in use.
    Put(link);
  } else if (validStyle && (textStyle != 0 || !FStyle0Plain || FInline)) {
    Put("<span ");
    Put(TextStyleAttr(textStyle));
    Put(">");
    styleSpan = true;
  }
  TRVAnsiString hint;
  if (link.empty()) hint = Conv(RVMakeHintAttribute(rvsfHTML, Item->Hint()));
  if (!hint.empty()) Put("<span " + hint + ">");
  if (Item->StyleNo < 0)
    WriteNonTextItem(ItemNo, Item);
  else
    Put(FData->GetTextItemHTML(ItemNo, &FSD));
  // End tags follow the reverse order of the start tags: hint, then link or style, then heading.
  // The direction mark comes after them all, outside the item's styling.
  if (!hint.empty()) Put("</span>");
  if (!link.empty())
    Put("</a>");
  else if (styleSpan)
    Put("</span>");
  if (heading) Put("</span>");
  Put(DirectionMark(ItemNo, textStyle));
}

void THTMLCSSDocWriter::WriteDocBody(TColor Color) {
  const Integer count = FData->ItemCount();
  FSD.CurrentFileColor = Color;
  const auto writeItem = [&](Integer i) {
    TCustomRVItemInfo* item = FData->GetItem(i);
    // An item that continues the current paragraph opens nothing and goes straight to its content.
    if (!item->SameAsPrev()) {
      if (i > 0 && FOpenParaNo < 0 && !FListItem) Put("\r\n");
      // A line break inside a paragraph: the paragraph or li stays open, and only a br is written,
      // with the clearing as its style.
      if (item->BR()) {
        TRVAnsiString clear;
        if (item->ClearLeft() || item->ClearRight()) {
          TRVAnsiString css;
          const bool left = item->ClearLeft(), right = item->ClearRight();
          css = left && right ? "clear: both;" : left ? "clear: left;" : "clear: right;";
          clear = " style=\"" + css + "\"";
        }
        Put("<br" + clear + FSD.GetEndingSlash() + ">");
      } else {
        StartParagraph(i, item, Color);
      }
    }
    // Written after the paragraph's start tag, so that the anchor lies inside the paragraph, and
    // before the item it marks.
    if (TRVCPInfo* cp = FData->GetItemCheckpoint(i)) FData->SaveHTMLCheckpoint(Out(), cp, &FSD, FCPCounter);
    WriteItem(i, item);
  };
  // The li is closed before the list that holds it. Passing count, one past the last index, tells
  // the extra-code calls that no further item follows.
  const auto afterLast = [&] {
    if (FListItem) CloseListItem(count);
    CloseList();
    ClosePara(count);
    FData->SaveHTMLCheckpoint(Out(), FData->NotAddedCP, &FSD, FCPCounter);
  };
  RVHTMLWalkItems(FData, FSD, FPage, Color, writeItem, afterLast);
}

}  // namespace

bool RVSaveHTMLToStreamCSS(TCustomRVData* RVData, TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                           TRVHTMLSavingData& SavingData) {
  // Runs ahead of the style check, so the document is prepared even when the result is false. In
  // that case nothing has been written to the stream.
  RVData->DoBeforeSaving();
  if (!RVData->GetRVStyle()) return false;
  SavingData.CurrentFileColor = Color;
  THTMLCSSDocWriter writer(RVData, Stream, SavingData);
  return RVHTMLWritePage(writer, SavingData.SaveOptions, Color, Background);
}

void RVInstallHTMLCSSWriter() {
  // The general HTML writer is installed first, then the CSS entry point is set. Calling this
  // again just assigns the same function.
  RVInstallHTMLWriter();
  RVCSSHTMLWriter() = [](TCustomRVData* RVData, TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                         TRVHTMLSavingData& SavingData) {
    return RVSaveHTMLToStreamCSS(RVData, Stream, Color, Background, SavingData);
  };
}

namespace {
// Wherever this unit is part of the program, documents can write pages with style sheets.
[[maybe_unused]] const bool GHTMLCSSWriterInstalled = [] {
  RVInstallHTMLCSSWriter();
  return true;
}();
}  // namespace
