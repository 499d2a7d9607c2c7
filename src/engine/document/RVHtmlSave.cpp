/*
 * Keeps the running state of one HTML export and turns it into small pieces of markup. The
 * attribute helpers return text ready to append to a tag and quote it by SaveOptions, so the same
 * calls serve HTML and XHTML. Font tags come in pairs: the closing call needs the same arguments
 * as the opening one, because each side works out afresh which tags apply. Sub-documents push
 * SaveOptions on a stack, write with narrowed options and pop them again, so begin and end calls
 * must nest. Shared pictures are remembered after saving, so a repeated one yields its earlier
 * location.
 */
#include "RVHtmlSave.h"

#include "CRVData.h"
#include "Graphics.h"
#include "ImgList.h"
#include "RVDataRootProps.h"
#include "RVDocXSaveFuncs.h"
#include "RVFileNames.h"
#include "RVFontInfo.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVHTMLBulletInfo, TObject)
RV_IMPLEMENT_CLASS(TRVHTMLSavingData, TObject)

TRVAnsiString RVHTMLIndentStep = " ";
TRVAnsiString RVHTMLCSSIndentStep = " ";

namespace {

// The option stack starts with this many slots and grows by as many when it is full: the eleventh
// nested store makes it 20.
constexpr Integer kHTMLOptionStackGrowth = 10;

TRVUnicodeString HtmlSaveAnsiToUnicode(const TRVAnsiString& s) { return UTF8ToUnicode(s); }

bool HtmlSaveHasStyle(TFontStyles Styles, TFontStyle Style) { return Styles.Contains(Style); }

// The style tags in their opening order: bold, italic, underline, strike-out.
const TFontStyle kHtmlTagStyles[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
// Parallel to kHtmlTagStyles: entry i here is the tag of style i there, so the two arrays change
// together, along with the 4 in the loops below.
const char* const kHtmlTagNames[4] = {"b", "i", "u", "s"};

// Opening tags of the styles of A that B lacks, in the order b, i, u, s.
TRVAnsiString HtmlOpenStyleTags(TFontStyles A, TFontStyles B) {
  TRVAnsiString s;
  for (Integer i = 0; i < 4; ++i)
    if (HtmlSaveHasStyle(A, kHtmlTagStyles[i]) && !HtmlSaveHasStyle(B, kHtmlTagStyles[i]))
      s += TRVAnsiString("<") + kHtmlTagNames[i] + ">";
  return s;
}

// Closing tags of the styles of A that B lacks, in the order s, u, i, b.
TRVAnsiString HtmlCloseStyleTags(TFontStyles A, TFontStyles B) {
  TRVAnsiString s;
  // Runs backwards so that tags close in the reverse of their opening order: bold with italic
  // opens b, i and closes i, b.
  for (Integer i = 3; i >= 0; --i)
    if (HtmlSaveHasStyle(A, kHtmlTagStyles[i]) && !HtmlSaveHasStyle(B, kHtmlTagStyles[i]))
      s += TRVAnsiString("</") + kHtmlTagNames[i] + ">";
  return s;
}

// -1 subscript, 1 superscript, 0 neither.
Integer HtmlSubSuperKind(const TFontInfo* ts) {
  switch (ts->SubSuperScriptType()) {
    case rvsssSubscript: return -1;
    case rvsssSuperScript: return 1;
    // An explicit type wins; otherwise the sign of the vertical shift decides, so a shift of -20
    // counts as subscript and 0 as neither.
    default: return ts->VShift() < 0 ? -1 : (ts->VShift() > 0 ? 1 : 0);
  }
}

}  // namespace

TRVHTMLSavingData::TRVHTMLSavingData()
    : FOldSaveOptionsArray(kHTMLOptionStackGrowth),
      FBullets(std::make_unique<TRVList>()),
      FListBullets(std::make_unique<TRVHTMLListCSSList>()),
      IndentStep(RVHTMLIndentStep),
      CSSIndentStep(RVHTMLCSSIndentStep) {}

TRVHTMLSavingData::~TRVHTMLSavingData() = default;

TRVSaveCSSOptions TRVHTMLSavingData::GetCSSOptions() const {
  // The two option sets are separate types, so a flag reaches the style-sheet writer only if it is
  // mapped here by hand.
  TRVSaveCSSOptions r;
  if (SaveOptions.Contains(rvsoNoDefCSSStyle)) r.Include(rvcssNoDefCSSStyle);
  if (SaveOptions.Contains(rvsoUTF8)) r.Include(rvcssUTF8);
  if (SaveOptions.Contains(rvsoDefault0Style)) r.Include(rvcssDefault0Style);
  if (SaveOptions.Contains(rvsoMarkersAsText)) r.Include(rvcssMarkersAsText);
  return r;
}

TRVAnsiString TRVHTMLSavingData::GetEndingSlash() const { return SaveOptions.Contains(rvsoXHTML) ? " /" : ""; }

TRVAnsiString TRVHTMLSavingData::GetStrAttrVal(const TRVAnsiString& Value) const {
  return RVQuoteHTMLAttrVal(Value, SaveOptions);
}

TRVAnsiString TRVHTMLSavingData::GetIntAttrVal(Integer Value) const {
  const TRVAnsiString s = std::to_string(Value);
  return SaveOptions.Contains(rvsoXHTML) ? "\"" + s + "\"" : s;
}

TRVUnicodeString TRVHTMLSavingData::GetIntAttrVal2(Integer Value) const {
  return HtmlSaveAnsiToUnicode(GetIntAttrVal(Value));
}

TRVAnsiString TRVHTMLSavingData::GetNoValueAttribute(const TRVAnsiString& Attr) const {
  // XHTML does not allow an attribute without a value, so the name serves as its own value: nowrap
  // becomes nowrap="nowrap".
  return SaveOptions.Contains(rvsoXHTML) ? Attr + "=\"" + Attr + "\"" : Attr;
}

TRVAnsiString TRVHTMLSavingData::AddAttribute(const TRVAnsiString& Name, const TRVAnsiString& Value,
                                              const TRVAnsiString& DefValue) const {
  if (Value.empty() || Value == DefValue) return {};
  return " " + Name + "=" + GetStrAttrVal(Value);
}

TRVAnsiString TRVHTMLSavingData::AddIntAttribute(const TRVAnsiString& Name, Integer Value, Integer DefValue) const {
  // Comparing the numbers as text is enough, since equal numbers print alike. The quoting is that
  // of GetStrAttrVal, not of GetIntAttrVal.
  return AddAttribute(Name, std::to_string(Value), std::to_string(DefValue));
}

TRVAnsiString TRVHTMLSavingData::AddColorAttribute(const TRVAnsiString& Name, TColor Value) const {
  if (Value == clNone) return {};
  return " " + Name + "=" + RVGetHTMLColorStrA(Value, true);
}

TRVAnsiString TRVHTMLSavingData::AddColorAttributeDef(const TRVAnsiString& Name, TColor Value,
                                                      TColor DefValue) const {
  if (Value == DefValue) return {};
  return AddColorAttribute(Name, Value);
}

TRVAnsiString TRVHTMLSavingData::AddStrAttribute(TRVStyle* ARVStyle, const TRVAnsiString& Name,
                                                 const TRVUnicodeString& Value,
                                                 const TRVUnicodeString& DefValue) const {
  // Unlike AddAttribute, an empty Value is written when DefValue is not empty.
  if (Value == DefValue) return {};
  return " " + Name + "=\"" + RVStringToHTMLString(RVMakeHTMLAttrStrW(Value), SaveOptions, ARVStyle) + "\"";
}

// The result starts and ends with a blank in each case, so attributes can stand on both sides of
// it. With borders off and sizes on, a 20 by 10 picture gives border=0 width=20 height=10 in plain
// HTML.
TRVAnsiString TRVHTMLSavingData::GetExtraIMGStr(Integer Width, Integer Height, bool NoHTMLImageSize) const {
  // Numbers go through GetIntAttrVal: XHTML quotes every attribute value.
  TRVAnsiString s = SaveOptions.Contains(rvsoNoHypertextImageBorders) ? " border=" + GetIntAttrVal(0) + " " : " ";
  if (SaveOptions.Contains(rvsoImageSizes) && !NoHTMLImageSize)
    s += "width=" + GetIntAttrVal(Width) + " height=" + GetIntAttrVal(Height) + " ";
  return s;
}

TRVUnicodeString TRVHTMLSavingData::OpenFontTag(const TFontInfo* ts, const TFontInfo* normalts,
                                                bool Relative) const {
  // normalts is read only when Relative is set. Without Relative all three attributes are present,
  // so the font tag is opened in any case and CloseFontTag can close it without a test.
  TRVUnicodeString attrs;
  if (!Relative || ts->Size() != normalts->Size())
    attrs += u" size=" + GetIntAttrVal2(RVGetHTMLFontSize(ts->Size()));
  if (!Relative || ts->Color() != normalts->Color()) attrs += u" color=" + RVGetHTMLColorStrW(ts->Color(), true);
  // The name comes from a document: escaped, it cannot end the attribute.
  if (!Relative || !SameText(ts->FontName(), normalts->FontName()))
    attrs += u" face=\"" + RVMakeXMLStrW(ts->FontName()) + u"\"";
  TRVUnicodeString s;
  if (!attrs.empty()) s = u"<font" + attrs + u">";
  // What the base has and ts lacks is closed before the tags of ts open. With a bold base and an
  // italic ts this closes b and opens i; CloseFontTag then closes i and opens b again.
  TRVAnsiString tags = Relative ? HtmlCloseStyleTags(normalts->Style(), ts->Style()) +
                                      HtmlOpenStyleTags(ts->Style(), normalts->Style())
                                : HtmlOpenStyleTags(ts->Style(), TFontStyles());
  // Sub- and superscript are taken from ts alone, even when Relative. Being opened last, they are
  // the innermost tags and CloseFontTag ends them first.
  switch (HtmlSubSuperKind(ts)) {
    case -1: tags += "<sub>"; break;
    case 1: tags += "<sup>"; break;
    default: break;
  }
  return s + HtmlSaveAnsiToUnicode(tags);
}

TRVAnsiString TRVHTMLSavingData::CloseFontTag(const TFontInfo* ts, const TFontInfo* normalts, bool Relative) const {
  TRVAnsiString s;
  switch (HtmlSubSuperKind(ts)) {
    case -1: s += "</sub>"; break;
    case 1: s += "</sup>"; break;
    default: break;
  }
  if (Relative) {
    s += HtmlCloseStyleTags(ts->Style(), normalts->Style()) + HtmlOpenStyleTags(normalts->Style(), ts->Style());
    // These are the same three tests that decide in OpenFontTag whether a font tag is written; if
    // they differ, the page gets an unpaired tag.
    if (ts->Size() != normalts->Size() || ts->Color() != normalts->Color() ||
        !SameText(ts->FontName(), normalts->FontName()))
      s += "</font>";
  } else {
    s += HtmlCloseStyleTags(ts->Style(), TFontStyles()) + "</font>";
  }
  return s;
}

TRVUnicodeString TRVHTMLSavingData::OpenFontTag2(TFont* fnt, const TFontInfo* normalts, bool UseFontName) const {
  TRVUnicodeString attrs;
  if (fnt->GetSize() != normalts->Size()) attrs += u" size=" + GetIntAttrVal2(RVGetHTMLFontSize(fnt->GetSize()));
  if (fnt->GetColor() != normalts->Color()) attrs += u" color=" + RVGetHTMLColorStrW(fnt->GetColor(), true);
  if (UseFontName && !SameText(fnt->GetName(), normalts->FontName()))
    attrs += u" face=\"" + RVMakeXMLStrW(fnt->GetName()) + u"\"";
  TRVUnicodeString s;
  if (!attrs.empty()) s = u"<font" + attrs + u">";
  return s + HtmlSaveAnsiToUnicode(HtmlCloseStyleTags(normalts->Style(), fnt->GetStyle()) +
                                   HtmlOpenStyleTags(fnt->GetStyle(), normalts->Style()));
}

TRVAnsiString TRVHTMLSavingData::CloseFontTag2(TFont* fnt, const TFontInfo* normalts, bool UseFontName) const {
  TRVAnsiString s =
      HtmlCloseStyleTags(fnt->GetStyle(), normalts->Style()) + HtmlOpenStyleTags(normalts->Style(), fnt->GetStyle());
  // UseFontName must be what OpenFontTag2 got: when the name is the only difference, the opening
  // tag exists only if the flag was set.
  if (fnt->GetSize() != normalts->Size() || fnt->GetColor() != normalts->Color() ||
      (UseFontName && !SameText(fnt->GetName(), normalts->FontName())))
    s += "</font>";
  return s;
}

void TRVHTMLSavingData::SaveImageSharedImage(TCustomImageList* ImageList, Integer ImageIndex, TGraphic* Graphic,
                                             TRVUnicodeString& Location, TCustomRVData* RVData, Integer ItemNo,
                                             TColor BackgroundColor) {
  Location.clear();
  // A linear search on all four keys. The image list and the graphic are compared by address, so
  // an equal picture held in another object is saved again.
  for (Integer i = 0; i < FBullets->Count(); ++i) {
    auto* info = static_cast<TRVHTMLBulletInfo*>(FBullets->Get(i));
    if (info->ImageList == ImageList && info->ImageIndex == ImageIndex && info->Graphic == Graphic &&
        info->BackColor == BackgroundColor) {
      Location = info->FileName;
      return;
    }
  }
  TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
  TRVGraphicInterface* gi = style ? style->GraphicInterface() : nullptr;
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  if (ImageList)
    bmp.SetSize(ImageList->GetWidth(), ImageList->GetHeight());
  else if (Graphic)
    bmp.SetSize(Graphic->GetWidth(), Graphic->GetHeight());
  const TRect all(0, 0, bmp.GetWidth(), bmp.GetHeight());
  bmp.Canvas()->Brush()->SetColor(BackgroundColor);
  bmp.Canvas()->Pen()->SetColor(BackgroundColor);
  if (gi) {
    // The background goes down first, because transparent parts of the picture let it show through
    // in the saved file.
    gi->FillColorRect(bmp.Canvas(), all, BackgroundColor);
    if (ImageList)
      gi->DrawImageList(bmp.Canvas(), ImageList, ImageIndex, 0, 0, clNone, style->UnitsPixelsPerInch());
    else if (Graphic)
      gi->DrawGraphic(bmp.Canvas(), 0, 0, Graphic);
  } else {
    // Without a style there is no graphic interface, and the canvas fills with the brush colour
    // set above.
    bmp.Canvas()->FillRect(all);
    if (Graphic) bmp.Canvas()->Draw(0, 0, Graphic);
  }
  // Without a document nothing can store the bitmap: Location stays empty and no entry is
  // remembered.
  if (!RVData) return;
  Location = RVBackslashesToSlashes(RVData->DoSavePicture(rvsfHTML, RVData, ItemNo, imgSavePrefix, Path, ImgSaveNo,
                                                          SaveOptions.Contains(rvsoOverrideImages),
                                                          BackgroundColor, &bmp));
  auto info = std::make_unique<TRVHTMLBulletInfo>();
  // The location is remembered with its slashes already converted, so a later hit can return it as
  // it is.
  info->FileName = Location;
  info->ImageList = ImageList;
  info->ImageIndex = ImageIndex;
  info->BackColor = BackgroundColor;
  info->Graphic = Graphic;
  FBullets->Add(info.release());
}

void TRVHTMLSavingData::StoreSaveOptions() {
  if (FSaveOptionsIndex >= static_cast<Integer>(FOldSaveOptionsArray.size()))
    FOldSaveOptionsArray.resize(FOldSaveOptionsArray.size() + kHTMLOptionStackGrowth);
  // FSaveOptionsIndex is the next free slot. Popping only lowers it, so the array keeps its size
  // and old slots are overwritten by later stores.
  FOldSaveOptionsArray[static_cast<size_t>(FSaveOptionsIndex++)] = SaveOptions;
}

void TRVHTMLSavingData::RestoreSaveOptions() {
  if (FSaveOptionsIndex <= 0) return;
  SaveOptions = FOldSaveOptionsArray[static_cast<size_t>(--FSaveOptionsIndex)];
}

void TRVHTMLSavingData::BeginSavingSubDoc(bool AChangeIndent) {
  // Stored before the flags change, so that EndSavingSubDoc brings back the first, middle and last
  // flags of the outer document.
  StoreSaveOptions();
  SaveOptions.Exclude(rvsoFirstOnly);
  SaveOptions.Exclude(rvsoLastOnly);
  SaveOptions.Include(rvsoMiddleOnly);
  ++Level;
  if (AChangeIndent) IncIndent();
}

void TRVHTMLSavingData::EndSavingSubDoc(bool AChangeIndent) {
  // Changes made to SaveOptions inside the sub-document end here. AChangeIndent must equal the one
  // given at the beginning, or Indent drifts by a step.
  RestoreSaveOptions();
  --Level;
  if (AChangeIndent) DecIndent();
}

void TRVHTMLSavingData::IncIndent() { Indent += IndentStep; }

// The minimum keeps the unsigned subtraction from wrapping: with one blank left and a step of two,
// one blank is removed.
void TRVHTMLSavingData::DecIndent() { Indent.resize(Indent.size() - std::min(Indent.size(), IndentStep.size())); }

bool RVHTMLAskSaveImage(TCustomRVData* RVData, Integer ItemNo, TRVHTMLSavingData* SavingData, TColor BackColor,
                        TRVUnicodeString& Location) {
  Location.clear();
  bool doDefault = true;
  if (TRVDataRootEvents* events = RVData ? RVData->GetRootEvents() : nullptr) {
    try {
      events->HTMLSaveImage(RVData, ItemNo, SavingData->Path, BackColor, Location, doDefault);
    } catch (const EAbstractError&) {
      Location.clear();  // no application answers
      doDefault = true;
    }
  }
  // A location counts only when the handler also cleared doDefault; one written with the flag
  // still set is dropped, so a true result comes with an empty Location.
  if (doDefault) Location.clear();
  return doDefault;
}
