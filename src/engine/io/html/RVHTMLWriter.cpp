/*
 * Turns a document into an HTML page whose formatting is carried by tags and attributes, and
 * supplies the steps a style-sheet writer can reuse. The function placed in the writing hooks
 * picks a writer, and RVHTMLWritePage then runs its head, body and end. The body passes through
 * RVHTMLWriteBodyWithHeaderFooter to RVHTMLWalkItems, which calls back into the lambdas of
 * WriteDocBody for the items and for what follows the last one. The open paragraph, list item and
 * list are kept in writer fields between those calls, because a paragraph is closed only when the
 * next one starts or the items end.
 */
#include "RVHTMLWriter.h"

#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVDocXSaveFuncs.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVHtmlSave.h"
#include "RVIOServices.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVSidenote.h"
#include "RVStyle.h"
#include "SysUtils.h"

namespace {

// An item with this StyleNo is cast to TRVMarkerItemInfo without a run-time check, so the number
// must belong to marker items alone.
constexpr Integer kHtmlMarkerStyle = -11;
constexpr Integer kHtmlBreakStyle = -1;
// The ordinals of the background styles without a picture and tiled with the page.
constexpr Integer kHtmlBackNoBitmap = 0;
constexpr Integer kHtmlBackTiledAndScrolled = 3;

// The state of writing one document (sub-documents write themselves with their own).
class THTMLDocWriter {
 public:
  // FStyle is used without a null check throughout the class, so a writer may be made only for a
  // document that has a style object; RVSaveHTMLToStreamClassic tests this first.
  THTMLDocWriter(TCustomRVData* RVData, TStream& Stream, TRVHTMLSavingData& SD)
      : FData(RVData), FPage(Stream), FSD(SD), FStyle(RVData->GetRVStyle()) {}

  void WriteHead(TColor Color, IRVBackgroundInfo* Background);
  void WriteEnd();
  // The body with the header and footer.
  void WriteBody(TColor Color);

 private:
  void Put(const TRVAnsiString& s) { FPage.Put(s); }
  void Line(const TRVAnsiString& s) { FPage.Line(s); }
  // Fetch the stream again for each direct write. The call flushes the gathered text first, so a
  // reference kept across a Put would let direct output overtake text still in the buffer.
  TStream& Out() { return FPage.Out(); }

 public:
  void Flush() { FPage.Flush(); }

 private:
  TRVAnsiString Conv(const UnicodeString& s) const { return RVStringToHTMLString(s, FSD.SaveOptions, FStyle); }
  TRVAnsiString ConvCP0(const UnicodeString& s) const { return RVStringToHTMLStringCP(s, FSD.SaveOptions, 0); }
  TRVAnsiString ExtraCode(TRVHTMLSaveArea Area);
  TRVAnsiString ParaExtraCode(Integer ItemNo, bool ParaStart) {
    return FData->GetParaHTMLCode2(FData, ItemNo, ParaStart, false, FSD.SaveOptions, FStyle);
  }
  TRVAnsiString ClearAttr(TCustomRVItemInfo* Item) const;
  TRVAnsiString PageBreakAttr(TCustomRVItemInfo* Item) const;
  TRVAnsiString ParaAttrs(TCustomRVItemInfo* Item) const;
  void OpenPara(Integer ItemNo);
  void ClosePara(Integer ItemNo);
  void CloseListItem(Integer ItemNo, bool HoldsNextList = false);
  void CloseList();
  void WriteDocBody(TColor Color);
  void WriteNonTextItem(Integer ItemNo, TCustomRVItemInfo* Item, bool LineEndAfterBreak);

  TCustomRVData* FData;
  TRVHTMLPageBuffer FPage;
  TRVHTMLSavingData& FSD;
  TRVStyle* FStyle;
  // Both stay empty with rvsoDefault0Style, so the places that add them without testing the
  // option, such as headings, then add nothing.
  TRVAnsiString FDefOpen, FDefClose;
  // XHTML has no font element around blocks: the default markup opens inside each paragraph and
  // list item instead of around the whole body.
  bool FDefInBlocks = false;
  // The tags of each text style against style 0, made when the style is first met.
  struct TStyleTags {
    bool Made = false;
    TRVAnsiString Open, Close;
  };
  // Indexed by text style number and grown on demand. Growing moves the entries, so a reference
  // from StyleTags must not be kept across another call to it.
  std::vector<TStyleTags> FStyleTags;
  const TStyleTags& StyleTags(Integer StyleNo);
  // The open paragraph's tag (empty: none) and whether it is a div of an item refusing paragraphs.
  bool FParaOpen = false;
  TRVAnsiString FParaTag;
  bool FParaIsDiv = false;
  // The open list item and the marker whose list is open.
  TRVMarkerItemInfo* FListItem = nullptr;
  bool FDivInListItem = false;
  // Outlives FListItem: an item can be closed while its list stays open. The next marker is
  // compared with this one, and CloseList takes the level to close from it.
  TRVMarkerItemInfo* FListMarker = nullptr;
  Integer FCPCounter = 0;
};

TRVAnsiString THTMLDocWriter::ExtraCode(TRVHTMLSaveArea Area) { return RVHTMLExtraCode(FData, Area, false, FSD); }

void THTMLDocWriter::WriteHead(TColor Color, IRVBackgroundInfo* Background) {
  const TRVSaveOptions o = FSD.SaveOptions;
  // Without rvsoUTF8 the whole page takes the charset of text style 0, so that style must exist.
  // An empty charset name leaves out both the XML encoding and the meta element.
  const TRVAnsiString charset =
      o.Contains(rvsoUTF8) ? "UTF-8" : RVGetHTMLCharsetName(FStyle->TextStyles()->GetItem(0)->Charset());
  if (o.Contains(rvsoXHTML)) {
    Put("<?xml version=\"1.0\"");
    if (!charset.empty()) Put(" encoding=\"" + charset + "\"");
    Line("?>");
  }
  // An XHTML page declares its document type and namespace: the transitional one, which has the
  // presentational tags and attributes this page uses.
  if (o.Contains(rvsoXHTML))
    Line("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
  Line(TRVAnsiString(o.Contains(rvsoXHTML) ? "<html xmlns=\"http://www.w3.org/1999/xhtml\">" : "<html>") +
       "<head><title>" + Conv(RVMakeXMLStrW(FSD.Title)) + "</title>");
  if (!charset.empty())
    Line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\"" + FSD.GetEndingSlash() +
         ">");
  Put(ExtraCode(rv_thms_Head));
  Line("</head>");
  // The tag stays unfinished over the following steps, each of which may add an attribute with its
  // own leading space. The closing bracket comes with the margins, so new attributes must be put
  // before them.
  Put("<body");
  if (Color != clNone) Put(" bgcolor=" + RVGetHTMLColorStrA(Color, true));
  bool fixedBack = false;
  // A background is written only if its style shows a picture, the picture is not empty and saving
  // it gives a location. Otherwise the page keeps just its colour.
  if (Background && Background->GetStyleOrdinal() != kHtmlBackNoBitmap && Background->GetImage() &&
      !Background->GetImage()->GetEmpty()) {
    const UnicodeString location = FData->SaveBackgroundToHTML(Background->GetImage(), Color, &FSD);
    if (!location.empty()) {
      Put(" background=\"" + Conv(RVMakeXMLStrW(location)) + "\"");
      // Any picture style except tiled-and-scrolled stays still while the text scrolls: ordinal 2
      // sets the flag, 3 does not. HTML says so here, XHTML in the style attribute below.
      fixedBack = Background->GetStyleOrdinal() != kHtmlBackTiledAndScrolled;
      if (fixedBack && !o.Contains(rvsoXHTML)) Put(" bgproperties=" + FSD.GetStrAttrVal("fixed"));
    }
  }
  const TRVAnsiString bodyAttr = ExtraCode(rv_thms_BodyAttribute);
  if (!bodyAttr.empty()) Put(" " + bodyAttr);
  const auto px = [&](auto Margin) { return FStyle->StandardPixelsToHTMLPixels(Margin); };
  // The CSS margin shorthand runs top, right, bottom, left, unlike the separate attributes of the
  // other branch. Margins of 10, 20, 30 and 40 pixels in that order give "10px 20px 30px 40px".
  if (o.Contains(rvsoXHTML)) {
    // XHTML has no margin or background-fixing attributes on the body: the same said in CSS.
    Line(" style=\"margin: " + std::to_string(px(FSD.TopMargin)) + "px " + std::to_string(px(FSD.RightMargin)) +
         "px " + std::to_string(px(FSD.BottomMargin)) + "px " + std::to_string(px(FSD.LeftMargin)) + "px;" +
         (fixedBack ? " background-attachment: fixed;" : "") + "\">");
  } else {
    Line(" leftmargin=" + FSD.GetIntAttrVal(px(FSD.LeftMargin)) + " topmargin=" + FSD.GetIntAttrVal(px(FSD.TopMargin)) +
         " rightmargin=" + FSD.GetIntAttrVal(px(FSD.RightMargin)) +
         " bottommargin=" + FSD.GetIntAttrVal(px(FSD.BottomMargin)) + ">");
  }
  Put(ExtraCode(rv_thms_Body));
}

void THTMLDocWriter::WriteEnd() {
  // Written before the closing tags, so the application's final code is still inside the body.
  Put(ExtraCode(rv_thms_End));
  Line("</body></html>");
}

void THTMLDocWriter::WriteBody(TColor Color) {
  RVHTMLWriteBodyWithHeaderFooter(FData, FSD, FPage, Color, false, [&] { WriteDocBody(Color); });
}

TRVAnsiString THTMLDocWriter::ClearAttr(TCustomRVItemInfo* Item) const {
  const bool left = Item->ClearLeft(), right = Item->ClearRight();
  // Both sides must be tested first: an element carries one clear attribute, and a test of the
  // left side alone would hide the right one.
  if (left && right) return " clear=" + FSD.GetStrAttrVal("all");
  if (left) return " clear=" + FSD.GetStrAttrVal("left");
  if (right) return " clear=" + FSD.GetStrAttrVal("right");
  return {};
}

TRVAnsiString THTMLDocWriter::PageBreakAttr(TCustomRVItemInfo* Item) const {
  return FSD.UseCSS && Item->PageBreakBefore() ? " style=\"page-break-before: always;\"" : "";
}

// Default alignment, an unset direction and no page break give an empty string. OpenPara and the
// list code rely on that to leave out a div that would say nothing. Distributed text becomes
// justified, the nearest value the align attribute has.
TRVAnsiString THTMLDocWriter::ParaAttrs(TCustomRVItemInfo* Item) const {
  TParaInfo* para = FStyle->ParaStyles()->GetItem(Item->ParaNo);
  TRVAnsiString s;
  switch (para->Alignment()) {
    case rvaRight: s += " align=" + FSD.GetStrAttrVal("right"); break;
    case rvaCenter: s += " align=" + FSD.GetStrAttrVal("center"); break;
    case rvaJustify:
    case rvaDistribute: s += " align=" + FSD.GetStrAttrVal("justify"); break;
    default: break;
  }
  if (para->BiDiMode() == rvbdLeftToRight) s += " dir=" + FSD.GetStrAttrVal("LTR");
  if (para->BiDiMode() == rvbdRightToLeft) s += " dir=" + FSD.GetStrAttrVal("RTL");
  return s + PageBreakAttr(Item);
}

// FParaTag keeps the chosen tag for ClosePara. FParaOpen is set even when no tag was chosen, so
// that the paragraph still gets its line end and the extra code that follows it.
void THTMLDocWriter::OpenPara(Integer ItemNo) {
  TCustomRVItemInfo* item = FData->GetItem(ItemNo);
  TParaInfo* para = FStyle->ParaStyles()->GetItem(item->ParaNo);
  const TRVAnsiString attrs = ParaAttrs(item);
  FParaIsDiv = false;
  FParaTag.clear();
  if (item->GetBoolValue(rvbpNoHTML_P)) {
    if (!attrs.empty()) {
      FParaTag = "div";
      FParaIsDiv = true;
    }
  } else if (para->IsHeading(6)) {
    // Level 3 gives "h3". The tests for a two-character tag starting with h depend on this form;
    // "p" and "div" have one and three characters and cannot match.
    FParaTag = "h" + std::to_string(para->OutlineLevel());
  } else {
    FParaTag = RVHTMLParagraphTagP ? "p" : "div";
  }
  TRVAnsiString text;
  if (!FParaTag.empty()) text = "<" + FParaTag + attrs + ">";
  // The clearing break has to stand before the paragraph's tag so that the whole paragraph starts
  // below the floating objects. The smallest font size keeps the added line low.
  if (item->ClearLeft() || item->ClearRight())
    text = "<font size=" + FSD.GetIntAttrVal(1) + "><br" + ClearAttr(item) + FSD.GetEndingSlash() + "></font>" + text;
  if (!text.empty()) text = FSD.Indent + text;
  // A heading takes the default markup even when the body is already wrapped in it, since browsers
  // give headings a look of their own. The div of an item refusing paragraphs gets only a line
  // end. ClosePara must test the same cases, or the tags will not pair.
  if (FParaIsDiv) text += "\r\n";
  else if ((FParaTag.size() == 2 && FParaTag[0] == 'h') || (FDefInBlocks && !FParaTag.empty()))
    text += FDefOpen;
  Put(text);
  FParaOpen = true;
}

// ItemNo is the item that starts the next paragraph, or the item count after the last one, not an
// item of the paragraph being closed. With no paragraph open the call does nothing, so it may
// follow a list or a break item.
void THTMLDocWriter::ClosePara(Integer ItemNo) {
  if (!FParaOpen) return;
  TRVAnsiString text;
  if ((FParaTag.size() == 2 && FParaTag[0] == 'h') || (FDefInBlocks && !FParaTag.empty() && !FParaIsDiv))
    text = FDefClose + "</" + FParaTag + ">";
  else if (!FParaTag.empty())
    text = (FParaIsDiv ? FSD.Indent : "") + "</" + FParaTag + ">";
  Line(text);
  Put(ParaExtraCode(ItemNo, false));
  FParaOpen = false;
}

// Undoes the opening steps in reverse: default markup, inner div, list item, indent. With
// HoldsNextList the end tag of the item is left out, so that the deeper list about to open is
// nested inside the item.
void THTMLDocWriter::CloseListItem(Integer ItemNo, bool HoldsNextList) {
  if (!FListItem) return;
  if (FDefInBlocks) Put(FDefClose);
  if (FDivInListItem) Put("</div>");
  if (HoldsNextList)
    Put("\r\n");
  else
    Line("</li>");
  FSD.DecIndent();
  Put(ParaExtraCode(ItemNo, false));
  FListItem = nullptr;
  FDivInListItem = false;
}

void THTMLDocWriter::CloseList() {
  if (!FListMarker) return;
  // The target level -1 means outside any list, so a marker at level 2 leaves all its nested
  // levels and not just the innermost. The open item must be closed before this.
  FListMarker->HTMLOpenOrCloseTags(Out(), FListMarker->Level, -1, FStyle,
                                   FStyle->ParaStyles()->GetItem(FListMarker->ParaNo)->BiDiMode(), FSD);
  FListMarker = nullptr;
}

const THTMLDocWriter::TStyleTags& THTMLDocWriter::StyleTags(Integer StyleNo) {
  // StyleNo must not be negative. Meeting style 5 first grows the vector to six entries but makes
  // the tags of entry 5 only; Made tells it from the gaps.
  if (FStyleTags.size() <= static_cast<size_t>(StyleNo)) FStyleTags.resize(static_cast<size_t>(StyleNo) + 1);
  TStyleTags& tags = FStyleTags[static_cast<size_t>(StyleNo)];
  if (!tags.Made) {
    TFontInfo* ts0 = FStyle->TextStyles()->GetItem(0);
    TFontInfo* ts = FStyle->TextStyles()->GetItem(StyleNo);
    tags.Open = ConvCP0(FSD.OpenFontTag(ts, ts0, true));
    tags.Close = FSD.CloseFontTag(ts, ts0, true);
    tags.Made = true;
  }
  return tags;
}

void THTMLDocWriter::WriteNonTextItem(Integer ItemNo, TCustomRVItemInfo* Item, bool LineEndAfterBreak) {
  TRVAnsiString text;
  // The application is asked first, and its text replaces the item's own output completely,
  // including the line end after a break item.
  if (RVHTMLItemFromHook(FData, ItemNo, FSD, text)) {
    Put(text);
    return;
  }
  Item->SaveToHTML(Out(), FData, ItemNo, FData->GetItemTextW(ItemNo), &FSD);
  if (LineEndAfterBreak && Item->StyleNo == kHtmlBreakStyle) Put("\r\n");
}

void THTMLDocWriter::WriteDocBody(TColor Color) {
  const Integer count = FData->ItemCount();
  // Pictures of the top document that must be flattened are drawn on the page's colour.
  if (FSD.Level == 0) FSD.CurrentFileColor = Color;
  TFontInfo* ts0 = FStyle->TextStyles()->GetItem(0);
  // In HTML the default markup opens here and is closed by afterLast under the same condition; in
  // XHTML it is opened and closed with each block. Change both places together.
  if (!FSD.SaveOptions.Contains(rvsoDefault0Style)) {
    FDefOpen = ConvCP0(FSD.OpenFontTag(ts0, ts0, false));
    FDefClose = FSD.CloseFontTag(ts0, ts0, false);
    FDefInBlocks = FSD.SaveOptions.Contains(rvsoXHTML);
    if (!FDefInBlocks) Line(FSD.Indent + FDefOpen);
  }
  // Settles the paragraph boundary first, then writes the checkpoint, the link, the style tags and
  // the content, and closes them in reverse order. An item that continues its paragraph skips the
  // boundary step.
  const auto writeItem = [&](Integer i) {
    TCustomRVItemInfo* item = FData->GetItem(i);
    if (!item->SameAsPrev()) {
      // A line break inside a paragraph: the open paragraph or list item goes on, so nothing is
      // closed.
      if (item->BR()) {
        Put("<br" + ClearAttr(item) + FSD.GetEndingSlash() + ">");
      } else {
        if (FListItem)
          CloseListItem(i, RVHTMLListItemHoldsNext(FListItem, item, FStyle, FSD.SaveOptions));
        else
          ClosePara(i);
        if (item->StyleNo == kHtmlMarkerStyle) {
          auto* marker = static_cast<TRVMarkerItemInfo*>(item);
          TRVListLevel* level = marker->GetLevelInfo(FStyle);
          // A marker with no list level, or one to be written as text, becomes the start of an
          // ordinary paragraph. The list must be closed first, or the paragraph would lie directly
          // inside it.
          if (!level || FSD.SaveOptions.Contains(rvsoMarkersAsText)) {
            CloseList();
            Put(ParaExtraCode(i, true));
            OpenPara(i);
          } else {
            const TRVBiDiMode bidi = FStyle->ParaStyles()->GetItem(item->ParaNo)->BiDiMode();
            // FListMarker must still be the previous marker here, or null when no list is open:
            // the tags between the two levels are worked out from it. It is replaced only
            // afterwards.
            marker->SaveHTMLSpecial(Out(), FListMarker, FStyle, bidi, FSD);
            Put(ParaExtraCode(i, true));
            FListItem = marker;
            FListMarker = marker;
            FSD.IncIndent();
            // The number is stated for each item, so a list resumed after other paragraphs goes on
            // correctly: a counter of 4 gives the value 4 even in a newly opened list.
            if (level->HasNumbering())
              Put(FSD.Indent + "<li value=" + FSD.GetIntAttrVal(marker->Counter) + PageBreakAttr(item) + ">");
            else
              Put(FSD.Indent + "<li" + PageBreakAttr(item) + ">");
            // The paragraph's alignment and direction go on a block inside the item (a list holds
            // nothing but items).
            const TRVAnsiString attrs = ParaAttrs(item);
            if (!attrs.empty()) {
              Put("<div" + attrs + ">");
              FDivInListItem = true;
            }
            if (FDefInBlocks) Put(FDefOpen);
          }
        } else if (item->StyleNo == kHtmlBreakStyle) {
          // A break item gets no paragraph tag, so the next ClosePara finds nothing open.
          CloseList();
        } else {
          CloseList();
          Put(ParaExtraCode(i, true));
          OpenPara(i);
        }
      }
    }
    // Comes after the paragraph opens and before the link does, so the checkpoint lies inside the
    // block but outside the link.
    if (TRVCPInfo* cp = FData->GetItemCheckpoint(i)) FData->SaveHTMLCheckpoint(Out(), cp, &FSD, FCPCounter);
    bool linkOpen = false;
    TRVAnsiString hintAttr;
    if (item->GetBoolValueEx(rvbpJump, FStyle)) {
      const TRVAnsiString tag = FData->GetHTMLHyperlinkOpenTag(i, "", FSD.SaveOptions);
      if (!tag.empty()) {
        Put(tag);
        linkOpen = true;
      } else {
        // A jump item that yields no link tag has no element to carry its hint, so a span around
        // the styled content takes it.
        hintAttr = Conv(RVMakeHintAttribute(rvsfHTML, item->Hint()));
      }
    }
    // Items other than text may still have a text style: one with StyleNo -5 and actual text style
    // 2 is wrapped in the tags of style 2. A negative result means no style, and the item is
    // written bare.
    const Integer textStyle = item->StyleNo >= 0 ? FData->GetActualStyle(item) : item->GetActualTextStyleNo(FData);
    if (item->StyleNo < 0 && textStyle < 0) {
      WriteNonTextItem(i, item, true);
    } else if (FData->ShouldSaveTextToHTML(textStyle)) {
      if (!hintAttr.empty()) Put("<span " + hintAttr + ">");
      // Style 0 needs no tags, because the others are expressed as differences from it. The upper
      // bound keeps StyleTags from asking for a style the list does not have.
      const bool tagged = textStyle != 0 && textStyle < FStyle->TextStyles()->Count();
      if (tagged) Put(StyleTags(textStyle).Open);
      if (item->StyleNo < 0)
        WriteNonTextItem(i, item, false);
      else
        Put(FData->GetTextItemHTML(i, &FSD));
      if (tagged) Put(StyleTags(textStyle).Close);
      if (!hintAttr.empty()) Put("</span>");
    }
    if (linkOpen) Put("</a>");
  };
  // Only one of the list item and the paragraph can be open here, so the calls not needed do
  // nothing. The blocks must end before the default markup that surrounds them.
  const auto afterLast = [&] {
    if (FListItem) CloseListItem(count);
    CloseList();
    ClosePara(count);
    if (!FSD.SaveOptions.Contains(rvsoDefault0Style) && !FDefInBlocks) Line(FSD.Indent + FDefClose);
    FData->SaveHTMLCheckpoint(Out(), FData->NotAddedCP, &FSD, FCPCounter);
  };
  RVHTMLWalkItems(FData, FSD, FPage, Color, writeItem, afterLast);
}

}  // namespace

// Read whenever an ordinary paragraph opens. A change during a save cannot unpair tags, since the
// closing tag comes from the writer's stored one.
bool RVHTMLParagraphTagP = true;

void TRVHTMLPageBuffer::Flush() {
  if (FBuf.empty()) return;
  FStream.WriteString(FBuf);
  FBuf.clear();
}

bool RVHTMLListItemHoldsNext(const TRVMarkerItemInfo* ListItem, const TCustomRVItemInfo* Next, TRVStyle* Style,
                             TRVSaveOptions Options) {
  // The StyleNo test must come before the cast below. After an item at level 0, a marker of the
  // same list at level 1 gives true; one at level 0, or of another list, gives false.
  if (!ListItem || Options.Contains(rvsoMarkersAsText) || Next->StyleNo != kHtmlMarkerStyle) return false;
  const auto* marker = static_cast<const TRVMarkerItemInfo*>(Next);
  return marker->ListNo == ListItem->ListNo && marker->Level > ListItem->Level && marker->GetLevelInfo(Style);
}

std::string RVHTMLExtraCode(TCustomRVData* RVData, TRVHTMLSaveArea Area, bool CSSVersion,
                            const TRVHTMLSavingData& SavingData) {
  TRVDataRootEvents* events = RVData->GetRootEvents();
  if (!events) return {};
  // An events object that leaves the method abstract counts as having no extra code. Other
  // exceptions pass through and make the page fail.
  try {
    return RVStringToHTMLString(events->GetExtraHTMLCode(Area, CSSVersion), SavingData.SaveOptions,
                                RVData->GetRVStyle());
  } catch (const EAbstractError&) {
    return {};
  }
}

bool RVHTMLItemFromHook(TCustomRVData* RVData, Integer ItemNo, const TRVHTMLSavingData& SavingData,
                        std::string& Text) {
  TRVDataRootEvents* events = RVData->GetRootEvents();
  if (!events || !events->IsOnSaveItemToFileAssigned()) return false;
  TRVUnicodeString text;
  bool taken = false;
  // When the method is abstract, taken stays false and Text is left untouched, so the item writes
  // itself.
  try {
    taken = events->SaveItemToFile(SavingData.Path, RVData, ItemNo, rvsfHTML, text);
  } catch (const EAbstractError&) {
  }
  if (taken) Text = RVStringToHTMLStringCP(text, SavingData.SaveOptions, RVData->GetItemCodePage(ItemNo));
  return taken;
}

void RVHTMLWalkItems(TCustomRVData* RVData, TRVHTMLSavingData& SavingData, TRVHTMLPageBuffer& Page, TColor Color,
                     const std::function<void(Integer ItemNo)>& Item, const std::function<void()>& AfterLast) {
  const Integer count = RVData->ItemCount();
  Integer progressValue = 0;
  // True only if SaveProgressInit agreed to report; SaveProgressDone is then called on both the
  // normal and the failing path, to pair with it.
  const bool progress = SavingData.Level == 0 && RVData->SaveProgressInit(progressValue, count, rvloHTMLWrite);
  try {
    for (Integer i = 0; i < count; ++i) {
      Item(i);
      if (progress) RVData->SaveProgressRun(progressValue, i, count, rvloHTMLWrite);
    }
    // Must run before the notes: it closes the last paragraph, the lists and the default markup,
    // which would otherwise enclose them.
    AfterLast();
    constexpr Integer sidenoteStyle = -206;  // sidenotes only: text boxes share their class
    RVData->SaveHTMLNotes(Page.Out(), TRVFootnoteItemInfo::StaticClass(), &SavingData, Color, 0);
    RVData->SaveHTMLNotes(Page.Out(), TRVEndnoteItemInfo::StaticClass(), &SavingData, Color, 0);
    RVData->SaveHTMLNotes(Page.Out(), TRVSidenoteItemInfo::StaticClass(), &SavingData, Color, sidenoteStyle);
  } catch (...) {
    if (progress) RVData->SaveProgressDone(rvloHTMLWrite);
    throw;
  }
  if (progress) RVData->SaveProgressDone(rvloHTMLWrite);
}

void RVHTMLWriteBodyWithHeaderFooter(TCustomRVData* RVData, TRVHTMLSavingData& SavingData, TRVHTMLPageBuffer& Page,
                                     TColor Color, bool CSSVersion, const std::function<void()>& WriteBody) {
  TCustomRVData* header = nullptr;
  TCustomRVData* footer = nullptr;
  TRVDataRootProperties* root = RVData->GetRootProperties();
  // Only the absolute root passes the comparison, so a header, cell or note saved through the same
  // code does not write headers and footers again.
  if (SavingData.SaveOptions.Contains(rvsoHeaderFooter) && RVData->GetAbsoluteRootData() == RVData && root) {
    TRVDocParameters* params = RVData->GetDocParameters(false);
    const bool titlePage = params && params->TitlePage();
    header = dynamic_cast<TCustomRVData*>(root->GetHeaderFooter(titlePage ? rvfhftFirstPageHeader : rvfhftNormalHeader));
    footer = dynamic_cast<TCustomRVData*>(root->GetHeaderFooter(titlePage ? rvfhftFirstPageFooter : rvfhftNormalFooter));
  }
  const auto writeSubDoc = [&](TCustomRVData* Doc) {
    TRVHTMLSubDocScope scope(&SavingData, false);
    const bool ok = CSSVersion ? Doc->SaveHTMLToStreamEx(Page.Out(), Color, nullptr, &SavingData)
                               : Doc->SaveHTMLToStream(Page.Out(), Color, nullptr, &SavingData);
    // The nested save reports failure by its result. Raising here carries it up to
    // RVHTMLWritePage, which then answers false for the whole page.
    if (!ok) throw Exception(u"A header or footer was not written");
  };
  // The strict document type has neither the clear attribute nor a line break directly in the body.
  const std::string separator =
      CSSVersion && SavingData.SaveOptions.Contains(rvsoMarkersAsText)
          ? std::string("<div style=\"clear: both\"></div>")
          : "<br clear=" + SavingData.GetStrAttrVal("all") + SavingData.GetEndingSlash() + ">";
  if (header && header->ItemCount() > 0) {
    writeSubDoc(header);
    Page.Line(separator);
  }
  WriteBody();
  if (footer && footer->ItemCount() > 0) {
    Page.Line(separator);
    writeSubDoc(footer);
  }
}

bool RVSaveHTMLToStreamClassic(TCustomRVData* RVData, TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                               TRVHTMLSavingData& SavingData) {
  RVData->DoBeforeSaving();
  // Tested before the writer is made, since its head and body use the style at once. Nothing has
  // been written to the stream by this function at that point.
  if (!RVData->GetRVStyle()) return false;
  THTMLDocWriter writer(RVData, Stream, SavingData);
  return RVHTMLWritePage(writer, SavingData.SaveOptions, Color, Background);
}

TRVHTMLWriterFunc& RVCSSHTMLWriter() {
  // Created on first call, so another unit may set it during start-up whatever the order of
  // initialisation. It is empty until then.
  static TRVHTMLWriterFunc writer;
  return writer;
}

void RVInstallHTMLWriter() {
  RVWritingHooks().SaveHTMLToStream = [](TCustomRVData* RVData, TStream& Stream, TColor Color,
                                         IRVBackgroundInfo* Background, TRVHTMLSavingData* SavingData,
                                         bool CSSVersion) {
    if (!SavingData) return false;
    const auto write = [&](TStream& Out) {
      if (CSSVersion) {
        const TRVHTMLWriterFunc& css = RVCSSHTMLWriter();
        // Calling an empty std::function would throw, so a missing style-sheet writer is answered
        // with false.
        return css ? css(RVData, Out, Color, Background, *SavingData) : false;
      }
      return RVSaveHTMLToStreamClassic(RVData, Out, Color, Background, *SavingData);
    };
    // Sub-documents write straight to the stream they are given, because in XHTML that is already
    // the top page's memory stream and is converted there once.
    if (SavingData->Level > 0 || !SavingData->SaveOptions.Contains(rvsoXHTML)) return write(Stream);
    // XHTML is read by XML parsers that have no DTD: the named references that items, texts and
    // hooks write become numeric ones, for the whole page and its sub-documents at once.
    TRVMemoryStream page;
    const bool result = write(page);
    // Done even when the writer failed, so that the part written before the failure still reaches
    // the caller's stream.
    Stream.WriteString(RVHTMLNamedRefsToNumeric(page.Bytes()));
    return result;
  };
}

namespace {
// Wherever this unit is part of the program, documents can write HTML.
[[maybe_unused]] const bool GHTMLWriterInstalled = [] {
  // Runs before main and only stores the function. The style-sheet writer is looked up at each
  // save, so it may be installed before or after this.
  RVInstallHTMLWriter();
  return true;
}();
}  // namespace
