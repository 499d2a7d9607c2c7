/*
 * Writes a document's items as WordprocessingML, for the main text, headers and footers as well as
 * content nested in table cells. RVSaveOOXMLDocumentToStream writes the root tags when asked,
 * finds the range to save and passes it to TRVDocXBodyWriter, which opens and closes paragraphs
 * and hyperlinks as the items require. Property elements are collected first and then sorted into
 * the order the schema demands. What must outlast one call, such as list restarts, a pending page
 * break and the link targets, lives in the TRVDocXSavingData object. The entry function is put
 * into the writing hooks at program start.
 */
#include "RVDocXBody.h"

#include <algorithm>
#include <map>
#include <vector>

#include "CRVData.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVDocX.h"
#include "RVDocXSaveFuncs.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVHTMLFuncs.h"
#include "RVIOServices.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStrFuncs.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"

const char* const RVOOXMLDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// The answer goes into the output unescaped and, for properties, after the sorted elements, so it
// has to be well-formed markup that may stand at that place. Without a document or root events the
// result is empty.
TRVAnsiString RVGetExtraDocXCode(TCustomRVData* RVData, TRVDocXSaveArea Area, TObject* Obj, Integer Index1,
                                 Integer Index2) {
  TRVDataRootEvents* events = RVData ? RVData->GetRootEvents() : nullptr;
  if (!events) return {};
  try {
    return events->GetExtraDocXCode(Area, Obj, Index1, Index2);
  } catch (const EAbstractError&) {
    return {};  // no application answers
  }
}

// ---------------------------------------------------------------------------------------------
// Element order

namespace {

// Covers the bytes from Start up to, but not including, End. LocalName has no namespace prefix, so
// w:jc is stored as jc and can be compared with the order tables.
struct TOOXMLElementSpan {
  size_t Start, End;
  TRVAnsiString LocalName;
};

// The top-level elements of a sibling sequence; false when it is not one (then it stays as it is).
bool SplitOOXMLElements(const TRVAnsiString& s, std::vector<TOOXMLElementSpan>& Spans) {
  size_t pos = 0;
  while (pos < s.size()) {
    // Anything but a start tag here, even a space between two elements, makes the whole split
    // fail.
    if (s[pos] != '<' || pos + 1 >= s.size() || s[pos + 1] == '/') return false;
    size_t nameEnd = pos + 1;
    while (nameEnd < s.size() && s[nameEnd] != ' ' && s[nameEnd] != '/' && s[nameEnd] != '>') ++nameEnd;
    const TRVAnsiString name = s.substr(pos + 1, nameEnd - pos - 1);
    const size_t tagEnd = s.find('>', nameEnd);
    if (name.empty() || tagEnd == TRVAnsiString::npos) return false;
    size_t end;
    // A self-closing element such as <w:b/> has no end tag to look for and ends with its own tag.
    if (s[tagEnd - 1] == '/') {
      end = tagEnd + 1;
    } else {
      // The matching end tag, counting nested elements of the same name.
      const TRVAnsiString open = "<" + name, close = "</" + name + ">";
      // Start tags of the same name found before the next end tag raise the depth, and that end
      // tag lowers it. For an element nested once in its own kind, the first end tag brings the
      // depth from 2 to 1 and the second to 0, which ends the span.
      Integer depth = 1;
      size_t scan = tagEnd + 1;
      end = TRVAnsiString::npos;
      while (depth > 0) {
        const size_t c = s.find(close, scan);
        if (c == TRVAnsiString::npos) return false;
        size_t o = s.find(open, scan);
        while (o != TRVAnsiString::npos && o < c) {
          const char after = o + open.size() < s.size() ? s[o + open.size()] : '\0';
          // The name must end here, or a search for w:p would also count w:pPr.
          if (after == ' ' || after == '>' || after == '/') {
            const size_t oEnd = s.find('>', o);
            // A nested self-closing element has no end tag, so counting it would leave the depth
            // too high.
            if (oEnd != TRVAnsiString::npos && s[oEnd - 1] != '/') ++depth;
          }
          o = s.find(open, o + 1);
        }
        --depth;
        scan = c + close.size();
        if (depth == 0) end = scan;
      }
    }
    const size_t colon = name.find(':');
    Spans.push_back({pos, end, colon == TRVAnsiString::npos ? name : name.substr(colon + 1)});
    pos = end;
  }
  return true;
}

// The schema defines the children of w:pPr as a sequence, and a strict reader may reject a file
// that breaks it. An element's rank is its position in this table, so a new name has to be
// inserted at its schema position, not appended.
const char* const kParaPropsOrder[] = {
    "pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl", "numPr", "suppressLineNumbers",
    "pBdr", "shd", "tabs", "suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct", "topLinePunct",
    "autoSpaceDE", "autoSpaceDN", "bidi", "adjustRightInd", "snapToGrid", "spacing", "ind", "contextualSpacing",
    "mirrorIndents", "suppressOverlap", "jc", "textDirection", "textAlignment", "textboxTightWrap", "outlineLvl",
    "divId", "cnfStyle", "rPr", "sectPr", "pPrChange"};

// The same kind of table for the children of w:rPr.
const char* const kRunPropsOrder[] = {
    "rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline", "shadow",
    "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing", "w", "kern",
    "position", "sz", "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em",
    "lang", "eastAsianLayout", "specVanish", "oMath"};

}  // namespace

// Sorts sibling elements by their place in Order. Text that cannot be split into elements, or that
// holds fewer than two, comes back unchanged.
TRVAnsiString RVOrderOOXMLElements(const TRVAnsiString& Elements, const char* const* Order, size_t OrderCount) {
  std::vector<TOOXMLElementSpan> spans;
  if (!SplitOOXMLElements(Elements, spans) || spans.size() < 2) return Elements;
  std::vector<std::pair<Integer, size_t>> ranked;
  // Kept across the loop on purpose: an element missing from Order takes the rank of the known one
  // before it and so moves along with it. In paragraph order, jc, an unknown x and pStyle get the
  // ranks 26, 26 and 0 and come out as pStyle, jc, x. Unknown elements at the very start keep -1
  // and stay first.
  Integer rank = -1;
  for (size_t i = 0; i < spans.size(); ++i) {
    for (size_t k = 0; k < OrderCount; ++k)
      if (spans[i].LocalName == Order[k]) {
        rank = static_cast<Integer>(k);
        break;
      }
    ranked.push_back({rank, i});
  }
  // The sort has to be stable, since elements of equal rank, repeated or unknown ones, must keep
  // their order.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  TRVAnsiString r;
  r.reserve(Elements.size());
  for (const auto& [_, i] : ranked) r.append(Elements, spans[i].Start, spans[i].End - spans[i].Start);
  return r;
}

TRVAnsiString RVOrderOOXMLParaProps(const TRVAnsiString& Elements) {
  return RVOrderOOXMLElements(Elements, kParaPropsOrder, std::size(kParaPropsOrder));
}

TRVAnsiString RVOrderOOXMLRunProps(const TRVAnsiString& Elements) {
  return RVOrderOOXMLElements(Elements, kRunPropsOrder, std::size(kRunPropsOrder));
}

// ---------------------------------------------------------------------------------------------
// The writer

namespace {

// The StyleNo that marks an item as a list marker; it is compared before an item is cast to
// TRVMarkerItemInfo.
constexpr Integer kDocXMarkerStyleNo = -11;

bool IsHeaderPart(TRVDocXPart Part) {
  return Part == rvdocxpHeader || Part == rvdocxpHeader1 || Part == rvdocxpHeaderEven;
}
bool IsFooterPart(TRVDocXPart Part) {
  return Part == rvdocxpFooter || Part == rvdocxpFooter1 || Part == rvdocxpFooterEven;
}

// Writes a range of items to a stream and remembers between items whether a paragraph or a
// hyperlink is open. A link is open only inside an open paragraph, which is why closing a
// paragraph closes the link first. One object is meant for one save call: FRunProps would go stale
// if the text styles changed while it is in use.
class TRVDocXBodyWriter {
 public:
  TRVDocXBodyWriter(TCustomRVData* RVData, TStream& Stream, const TRVUnicodeString& Path, bool InCell,
                    bool HiddenParent, TRVDocXSavingData* SavingData)
      : FData(RVData),
        FStream(Stream),
        FPath(Path),
        FInCell(InCell),
        FHiddenParent(HiddenParent),
        FSaving(SavingData),
        FStyle(RVData->GetRVStyle()) {
    TRVDataRootProperties* props = RVData->GetRootProperties();
    // True also implies that FStyle and its template collection exist; GetParaProps and
    // GetRunProps rely on this and do not test again.
    FUseTemplates = props && props->UseStyleTemplates && FStyle && FStyle->StyleTemplates();
  }

  // Items First .. Last of the range, with the offsets in its edge items.
  void WriteItems(Integer First, Integer Last, Integer FirstOffs, Integer LastOffs, bool Progress);
  // The paragraph that must follow the content of a cell that does not end in a paragraph.
  void WriteCellEnd();
  void WriteSelectedItem(Integer ItemNo);

 private:
  TCustomRVData* FData;
  TStream& FStream;
  TRVUnicodeString FPath;
  bool FInCell, FHiddenParent;
  // Shared with the rest of the export and not owned here; changes made through it outlast this
  // writer.
  TRVDocXSavingData* FSaving;
  TRVStyle* FStyle;
  bool FUseTemplates = false;
  // A w:p start tag has been written and its end tag is still due.
  bool FParaOpen = false;
  // The last item written lives in a run (a cell ending otherwise needs a closing paragraph).
  bool FLastInRun = false;
  // The item whose paragraph properties the next paragraph takes (-1: the current item).
  Integer FDueItemNo = -1;
  // The link now open. With both target and anchor empty no link is open, whatever the extras
  // hold.
  UnicodeString FLinkTarget, FLinkAnchor, FLinkExtras;
  // The ordered run properties of each text style (and symbol form) met so far.
  std::map<std::pair<Integer, bool>, TRVAnsiString> FRunProps;

  void Write(const TRVAnsiString& s) { FStream.WriteString(s); }
  void OpenParagraph(Integer ItemNo);
  void CloseParagraph();
  void CloseHyperlink();
  void DoHyperlink(Integer ItemNo, TCustomRVItemInfo* Item);
  TRVAnsiString GetParaProps(Integer ItemNo);
  TRVAnsiString GetRunProps(Integer StyleNo, Integer ItemNo, const TRVAnsiString& Prefix, bool Symbol);
  // The text as written: the save-item hook's text, or raw in a code style, or escaped.
  TRVAnsiString EncodeText(Integer ItemNo, const TRVUnicodeString& Text, bool Code);
  void WriteTextItem(Integer ItemNo, Integer StyleNo, const TRVUnicodeString& Text);
  void WriteOtherRunItem(Integer ItemNo, TCustomRVItemInfo* Item);
  TRVAnsiString BreakOf(TCustomRVItemInfo* Item) const;
  // The level of a list marker, when its list and level exist.
  TRVListLevel* MarkerLevel(TCustomRVItemInfo* Item) const;
};

// Null makes GetParaProps treat the paragraph as an ordinary one, so a marker whose list number
// has no list style gets neither numbering nor list indents.
TRVListLevel* TRVDocXBodyWriter::MarkerLevel(TCustomRVItemInfo* Item) const {
  if (Item->StyleNo != kDocXMarkerStyleNo || !FStyle) return nullptr;
  auto* marker = static_cast<TRVMarkerItemInfo*>(Item);
  if (marker->ListNo < 0 || marker->ListNo >= FStyle->ListStyles()->Count() || marker->Level < 0) return nullptr;
  return marker->GetLevelInfo(FStyle);
}

// A plain line break, or one that moves the next line below objects floating at the left, the
// right or both sides.
TRVAnsiString TRVDocXBodyWriter::BreakOf(TCustomRVItemInfo* Item) const {
  if (!Item->ClearLeft() && !Item->ClearRight()) return "<w:br/>";
  const char* side = Item->ClearLeft() && Item->ClearRight() ? "all" : Item->ClearLeft() ? "left" : "right";
  return TRVAnsiString("<w:br w:type=\"textWrapping\" w:clear=\"") + side + "\"/>";
}

// Writes an end only when a link is open, so it may be called at any time.
// RVDocXHyperlinksAsFields must not change between opening and closing, or the end would not match
// the start.
void TRVDocXBodyWriter::CloseHyperlink() {
  if (!FLinkTarget.empty() || !FLinkAnchor.empty())
    Write(RVDocXHyperlinksAsFields ? "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" : "</w:hyperlink>");
  FLinkTarget.clear();
  FLinkAnchor.clear();
  FLinkExtras.clear();
}

void TRVDocXBodyWriter::CloseParagraph() {
  if (!FParaOpen) return;
  // The link lies inside the paragraph, so its end must be written before the paragraph's.
  CloseHyperlink();
  Write("</w:p>");
  FParaOpen = false;
}

// Starts a paragraph after ending the one before. The properties follow at once because w:pPr has
// to be the first child of w:p. FDueItemNo is used once and cleared: for a range that begins in
// mid-paragraph, it takes the properties from that paragraph's first item, which may be a list
// marker outside the range.
void TRVDocXBodyWriter::OpenParagraph(Integer ItemNo) {
  CloseParagraph();
  Write("<w:p>");
  FParaOpen = true;
  Write(GetParaProps(FDueItemNo >= 0 ? FDueItemNo : ItemNo));
  FDueItemNo = -1;
}

// Builds the w:pPr element from the paragraph style, list numbering, a pending page break and
// hidden state. It must be called once for each paragraph written: it uses up a list restart and
// clears the pending page break, so an extra call would change the numbers that follow.
TRVAnsiString TRVDocXBodyWriter::GetParaProps(Integer ItemNo) {
  TCustomRVItemInfo* item = FData->GetItem(ItemNo);
  const Integer paraNo = item->ParaNo;
  TRVAnsiString props;
  if (FStyle && paraNo >= 0 && paraNo < FStyle->ParaStyles()->Count()) {
    TParaInfo* para = FStyle->ParaStyles()->GetItem(paraNo);
    TRVParaInfoProperties modified;
    const TRVTabInfos* parentTabs = nullptr;
    if (FUseTemplates) {
      TRVStyleTemplateCollection* templates = FStyle->StyleTemplates();
      TRVStyleTemplate* tmpl = templates->FindItemById(para->StyleTemplateId());
      // The Normal template is not named, since a paragraph without pStyle has the default style
      // anyway.
      if (tmpl && tmpl != templates->NormalStyleTemplate()) props += RVGetOOXMLIntProp("pStyle", tmpl->Index());
      // Worked out against the template for this write only: a save leaves the styles as they are.
      const TRVParaInfoProperties kept = para->ModifiedProperties();
      TRVStyleTemplate::UpdateModifiedParaStyleProperties(tmpl, para);
      modified = para->ModifiedProperties();
      para->SetModifiedProperties(kept);
      parentTabs = TRVStyleTemplate::GetTabs(tmpl);
    } else {
      modified = para->CalculateModifiedProperties2(RVAllParaInfoProperties);
    }
    TRVStyleLength minTab = 0;
    TRVListLevel* level = MarkerLevel(item);
    if (level) {
      // The list level gives the indents of a list paragraph.
      modified.Exclude(rvpiFirstIndent);
      modified.Exclude(rvpiLeftIndent);
      // The place where the first line of the list paragraph starts: a left indent of 48 with a
      // first indent of -24 gives 24.
      minTab = level->FirstIndent() + level->LeftIndent();
    }
    props += para->GetOOXMLStr(FStyle, minTab, parentTabs, modified);
    if (level) {
      auto* marker = static_cast<TRVMarkerItemInfo*>(item);
      TRVIntegerList* own = FSaving->ListOverrideOffsetsList2.get();
      TRVIntegerList* restarts = FSaving->ListOverrideOffsetsList1.get();
      const Integer listNo = marker->ListNo;
      // The list's own numbering instance, or 0 when it has none; 0 leads to no w:numPr at all.
      Integer numId = own && listNo < own->Count() ? own->Get(listNo) : 0;
      // A restart is made by referring to another instance of the same list. Say the own numbers
      // are 1 for this list and 4 for the next, and the restart counter stands at 1: the first
      // restart takes 2 and the second 3. A third would reach 4, which belongs to the next list,
      // so that paragraph keeps number 1.
      if (numId > 0 && marker->Reset && level->HasNumbering() && restarts && listNo < restarts->Count()) {
        // The list's next restart instance; they end where the next list's own instance begins
        // (List2 holds the number after the last instance at its end).
        const Integer next = restarts->Get(listNo) + 1;
        if (listNo + 1 >= own->Count() || next < own->Get(listNo + 1)) {
          restarts->Put(listNo, next);
          numId = next;
        }
      }
      // Without numbering instances for the list (no numbering part) the paragraph has none.
      if (numId > 0)
        props += "<w:numPr><w:ilvl w:val=\"" + std::to_string(marker->Level) + "\"/><w:numId w:val=\"" +
                 std::to_string(numId) + "\"/></w:numPr>";
    }
  }
  // A request for the next paragraph alone, so it is cleared as soon as it has been used.
  if (FSaving->SavePageBreakBeforePara) {
    props += "<w:pageBreakBefore/>";
    FSaving->SavePageBreakBeforePara = false;
  }
  // Run properties inside w:pPr format the paragraph mark. Hiding the mark as well keeps a hidden
  // paragraph from leaving an empty line.
  if (FHiddenParent || FData->IsHiddenParaEnd(FData->GetFirstParaItem(ItemNo))) props += "<w:rPr><w:vanish/></w:rPr>";
  props = RVOrderOOXMLParaProps(props);
  // Added after the sort, so that the application's markup stays together and at the end.
  props += RVGetExtraDocXCode(FData, rv_docxs_ParaStyle, FData, paraNo, ItemNo);
  return props.empty() ? props : "<w:pPr>" + props + "</w:pPr>";
}

// Builds the w:rPr element from the style's cached properties, the item's own Prefix and the
// hidden state. A StyleNo outside the text styles, such as the -1 of an item without text, leaves
// just the Prefix.
TRVAnsiString TRVDocXBodyWriter::GetRunProps(Integer StyleNo, Integer ItemNo, const TRVAnsiString& Prefix,
                                             bool Symbol) {
  if (StyleNo < 0 || !FStyle || StyleNo >= FStyle->TextStyles()->Count())
    return Prefix.empty() ? Prefix : "<w:rPr>" + Prefix + "</w:rPr>";
  TFontInfo* font = FStyle->TextStyles()->GetItem(StyleNo);
  // A style's own properties are the same for each of its runs: they are made once per write.
  auto cached = FRunProps.find({StyleNo, Symbol});
  if (cached == FRunProps.end()) {
    TRVAnsiString own;
    TRVFontInfoProperties modified;
    if (FUseTemplates) {
      TRVStyleTemplateCollection* templates = FStyle->StyleTemplates();
      TRVStyleTemplate* tmpl = templates->FindItemById(font->StyleTemplateId());
      // A paragraph-only template has no character style to refer to.
      if (tmpl && tmpl->Kind() != rvstkPara) own += RVGetOOXMLStrProp("rStyle", "c" + std::to_string(tmpl->Index()));
      // Saved and put back as for paragraphs, so that writing does not alter the font record.
      const TRVFontInfoProperties kept = font->ModifiedProperties();
      TRVStyleTemplate::UpdateModifiedTextStyleProperties(tmpl, font,
                                                          templates->FindItemById(font->ParaStyleTemplateId()));
      modified = font->ModifiedProperties();
      font->SetModifiedProperties(kept);
    } else {
      modified = font->CalculateModifiedProperties2(RVAllFontInfoProperties);
    }
    // Symbols name their font in each w:sym element, so the run properties leave it out. This is
    // why the cache key includes Symbol: one style can need both forms.
    if (Symbol) modified.Exclude(rvfiFontName);
    own += font->GetOOXMLStr(FStyle, modified);
    cached = FRunProps.emplace(std::make_pair(StyleNo, Symbol), RVOrderOOXMLRunProps(own)).first;
  }
  // Hidden state depends on the item and its parent, not on the style, so it stays out of the
  // cache.
  const bool hidden = FHiddenParent || FData->IsHiddenItem(ItemNo);
  // The cached string is already in order; sorting again is needed just when a prefix or w:vanish
  // joins it.
  TRVAnsiString props = Prefix.empty() && !hidden
                            ? cached->second
                            : RVOrderOOXMLRunProps(Prefix + cached->second + (hidden ? "<w:vanish/>" : ""));
  props += RVGetExtraDocXCode(FData, rv_docxs_TextStyle, font, StyleNo, -1);
  return props.empty() ? props : "<w:rPr>" + props + "</w:rPr>";
}

// A handler's text replaces the item's text and is converted to UTF-8 without escaping, so the
// handler has to return valid markup. Text in a code style is passed on raw in the same way; other
// text is escaped.
TRVAnsiString TRVDocXBodyWriter::EncodeText(Integer ItemNo, const TRVUnicodeString& Text, bool Code) {
  TRVDataRootEvents* events = FData->GetRootEvents();
  if (events && events->IsOnSaveItemToFileAssigned()) {
    TRVUnicodeString given = Text;
    if (events->SaveItemToFile(FPath, FData, ItemNo, rvsfDocX, given)) return UnicodeToUTF8(given);
  }
  return Code ? UnicodeToUTF8(Text) : RVMakeOOXMLStr(Text);
}

// Writes a text item in one of three forms: raw markup outside any run, raw markup inside a run,
// or normal text. When there is a style object, StyleNo must be a valid text style index, as it is
// not checked here.
void TRVDocXBodyWriter::WriteTextItem(Integer ItemNo, Integer StyleNo, const TRVUnicodeString& Text) {
  TFontInfo* font = FStyle ? FStyle->TextStyles()->GetItem(StyleNo) : nullptr;
  const TRVTextOptions options = font ? font->Options() : TRVTextOptions();
  if (options.Contains(rvteoDocXCode)) {
    // Markup of its own, outside any run.
    Write(EncodeText(ItemNo, Text, true));
    return;
  }
  const bool inRunCode = options.Contains(rvteoDocXInRunCode);
  Write("<w:r>");
  if (font && font->IsSymbolCharset()) {
    Write(GetRunProps(StyleNo, ItemNo, {}, true));
    if (inRunCode) {
      Write(EncodeText(ItemNo, Text, true));
    } else {
      // Symbol fonts map their glyphs to the codes themselves; a character that is no symbol code
      // (Greek read as Unicode, say) is text of its own, drawn in a font that has it.
      const TRVAnsiString fontAttr = "<w:sym w:font=\"" + RVMakeOOXMLStr2(font->FontName()) + "\" w:char=\"";
      TRVAnsiString syms;
      syms.reserve(Text.size() * (fontAttr.size() + 8));
      TRVUnicodeString plain;
      // Writes the symbols collected so far and then the plain text that followed them, which
      // keeps the original order. For a symbol, "ab" and a second symbol, the second one triggers
      // this call: the first symbol goes out, then "ab", and the second waits in syms for the
      // final Write.
      auto flushPlain = [&] {
        if (plain.empty()) return;
        Write(syms);
        syms.clear();
        RVWriteOOXMLTextElement(&FStream, "w:t", RVMakeOOXMLStr(plain));
        plain.clear();
      };
      for (Char c : Text) {
        if (RVSymbolCodeOf(c) < 0) {
          plain += c;
          continue;
        }
        flushPlain();
        // The code is written as four hex digits, so 41 hex is padded to 0041.
        syms += fontAttr + RVIntToHexA(static_cast<Integer>(c), 4) + "\"/>";
      }
      flushPlain();
      Write(syms);
    }
  } else {
    Write(GetRunProps(StyleNo, ItemNo, {}, false));
    if (inRunCode)
      Write(EncodeText(ItemNo, Text, true));
    else
      RVWriteOOXMLTextElement(&FStream, "w:t", EncodeText(ItemNo, Text, false));
  }
  Write("</w:r>");
}

// Writes an item that lives in a run but is not normal text, such as a list marker. The item gets
// a chance to write before and after the run, for markup that may not stand inside w:r. An item
// whose text style is not to be saved writes nothing.
void TRVDocXBodyWriter::WriteOtherRunItem(Integer ItemNo, TCustomRVItemInfo* Item) {
  Integer textStyle = -1;
  if (Item->StyleNo >= 0 || Item->StyleNo == kDocXMarkerStyleNo || Item->AssociatedTextStyleNo() >= 0) {
    textStyle = FData->GetActualTextStyle(Item);
    if (textStyle >= 0 && !FData->ShouldSaveTextToDocX(textStyle)) return;
  }
  // A text item of a style that DocX does not write, resolved above, writes nothing either.
  if (Item->StyleNo >= 0) return;
  Item->SaveOOXMLBeforeRun(FStream, FData, ItemNo, FSaving, FHiddenParent);
  // Such items write all they have in the before and after steps, and a run would be empty.
  if (!Item->GetBoolValue(rvbpDocXOnlyBeforeAfter)) {
    Write("<w:r>");
    Write(GetRunProps(textStyle, ItemNo, Item->GetAdditionalOOXMLRunProperties(FData, ItemNo, FSaving), false));
    // A handler's answer replaces just the inside of the run; the run tags, its properties and the
    // markup around it are written either way.
    TRVDataRootEvents* events = FData->GetRootEvents();
    TRVUnicodeString given;
    if (events && events->IsOnSaveItemToFileAssigned() &&
        events->SaveItemToFile(FPath, FData, ItemNo, rvsfDocX, given))
      Write(UnicodeToUTF8(given));
    else
      Item->SaveOOXML(FStream, FData, ItemNo, FSaving, FHiddenParent);
    Write("</w:r>");
  }
  Item->SaveOOXMLAfterRun(FStream, FData, ItemNo, FSaving, FHiddenParent);
}

// Brings the open link in line with the next item. Neighbouring items with the same target, anchor
// and extras share one link, so a link made of several differently formatted pieces stays whole.
// An item that is no link closes the open one.
void TRVDocXBodyWriter::DoHyperlink(Integer ItemNo, TCustomRVItemInfo* Item) {
  if (!Item->GetBoolValueEx(rvbpJump, FStyle)) {
    CloseHyperlink();
    return;
  }
  UnicodeString target, extras;
  bool asked = false;
  if (TRVDataRootEvents* events = FData->GetRootEvents()) {
    try {
      // JumpID counts within this RVData, and FirstJumpNo shifts it to the numbering of the whole
      // document: 2 with an offset of 5 is passed as 7.
      events->WriteHyperlink(Item->JumpID + FData->FirstJumpNo(), FData, ItemNo, rvsfDocX, target, extras);
      asked = true;
    } catch (const EAbstractError&) {
      // The handler may have filled these before the exception, and leftovers must not mix with
      // the fallback below.
      target.clear();
      extras.clear();
    }
  }
  if (!asked) {
    // Without an application's answer: the item's tag as target, its hint as tooltip.
    target = Item->Tag();
    extras = RVMakeHintAttribute(rvsfDocX, Item->Hint());
  }
  UnicodeString anchor;
  // Separates the anchor from the address; a link to a place in the same document is left with an
  // empty target.
  RVSplitHyperlinkTarget(target, anchor);
  // Local files become file URLs: a drive path, and an absolute path of this system.
  if (target.size() >= 2 && target[1] == u':')
    target = u"file:///" + target;
  else if (!target.empty() && target[0] == u'/' && (target.size() == 1 || target[1] != u'/'))
    target = u"file://" + target;
  // The comparison has to follow the change to a file URL above, since FLinkTarget holds the
  // changed form; otherwise a link to a local file would be reopened at each item.
  if (target == FLinkTarget && anchor == FLinkAnchor && extras == FLinkExtras) return;
  CloseHyperlink();
  FLinkTarget = target;
  FLinkAnchor = anchor;
  FLinkExtras = extras;
  // Nothing is opened, and the two empty fields tell CloseHyperlink that there is nothing to
  // close.
  if (target.empty() && anchor.empty()) return;
  if (RVDocXHyperlinksAsFields) {
    // As a field, the link is a begin mark, this instruction, a separator, the visible runs and
    // the end mark that CloseHyperlink writes. The anchor goes into the \l switch, as in HYPERLINK
    // "page.htm" \l "top".
    TRVAnsiString instr = " HYPERLINK \"" + RVMakeOOXMLStr(target) + "\"";
    if (!anchor.empty()) instr += " \\l \"" + RVMakeOOXMLStr(anchor) + "\"";
    if (!extras.empty()) instr += " " + UnicodeToUTF8(extras);
    Write("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" + instr +
          " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>");
    return;
  }
  TRVAnsiString s = "<w:hyperlink";
  if (!target.empty()) {
    TRVStringList* links = FSaving->CurCatalog()->Hyperlinks();
    // The address itself is kept in the catalogue, and the element refers to it by position: the
    // first link added gets hrId1. The order of this list must not change afterwards, or the ids
    // would point to other targets. A repeated address is added again.
    links->Add(target);
    s += " r:id=\"hrId" + std::to_string(links->Count()) + "\"";
  }
  if (!extras.empty()) s += " " + UnicodeToUTF8(extras);
  if (!anchor.empty())
    s += " w:anchor=\"" + RVMakeOOXMLLinkStr(anchor, FData->GetOptions().Contains(rvoPercentEncodedURL)) + "\"";
  Write(s + ">");
}

// Writes the items First to Last, which must be valid indexes. Offsets in text count from 1, the
// position before the first character; for other items, 0 is before the item and 1 after it. Items
// in runs go on in the open paragraph until one starts a new paragraph, while whole-line items
// close it first.
void TRVDocXBodyWriter::WriteItems(Integer First, Integer Last, Integer FirstOffs, Integer LastOffs, bool Progress) {
  Integer progress = 0;
  FDueItemNo = FData->GetFirstParaItem(First);
  // A range inside one text item skips the edge test below, so it writes a paragraph even when no
  // characters are selected.
  const bool singleText = First == Last && FData->GetItem(First)->StyleNo >= 0;
  const bool root = FData->GetFlags().Contains(rvflRoot);
  // True until something has been written. It forces a paragraph to be opened even when the first
  // item of the range continues a line begun before it.
  bool firstWritten = true;
  for (Integer i = First; i <= Last; ++i) {
    TCustomRVItemInfo* item = FData->GetItem(i);
    const bool isText = item->StyleNo >= 0;
    const TRVUnicodeString& fullText = FData->GetItemTextW(i);
    const Integer len = static_cast<Integer>(fullText.size());
    // 1. The edges of the range.
    if (!singleText) {
      bool outside = false;
      // For the text "abc", a start offset of 4 leaves nothing of it. An empty text is never
      // outside, as it stands for an empty line that must be kept.
      if (i == First) outside = isText ? len > 0 && FirstOffs >= len + 1 : FirstOffs >= 1;
      if (i == Last && !outside) outside = isText ? len > 0 && LastOffs <= 1 : LastOffs <= 0;
      if (outside) {
        // A range that begins at the end of a paragraph holds that paragraph's end: an empty
        // paragraph in its properties, so that the next one keeps its own.
        if (i == First && First < Last && item->GetBoolValue(rvbpDocXInRun)) {
          OpenParagraph(i);
          FLastInRun = true;
          firstWritten = false;
        }
        continue;
      }
    }
    TRVUnicodeString text;
    if (isText) {
      // Offsets outside the text (a stale range) are held to it.
      const Integer from = i == First ? std::clamp(FirstOffs, 1, len + 1) : 1;
      // The lower bound is from, so the length cannot be negative. For "abcde" with offsets 2 and
      // 4 the result is "bc".
      const Integer to = i == Last ? std::clamp(LastOffs, from, len + 1) : len + 1;
      text = fullText.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from));
    }
    // 2. A page break before the item (never before the first item of a main text): a break
    // before the text of the item's paragraph, so that the new page starts with that paragraph;
    // an item that takes whole lines gets a paragraph of its own holding the break.
    const bool inRun = item->GetBoolValue(rvbpDocXInRun);
    const bool pageBreak = item->PageBreakBefore() && !(root && i == 0);
    if (pageBreak && !inRun) {
      CloseParagraph();
      Write("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
    }
    if (inRun) {
      // 3. Items that live in a run.
      if (firstWritten || !FParaOpen || (!item->SameAsPrev() && !item->BR())) {
        // An item that merely begins a new line (BR) does not come here while a paragraph is open;
        // it gets a break in the same paragraph below.
        OpenParagraph(i);
        // The clearing of floating objects is written as a break at the start of the paragraph.
        // Size 1 means half a point, which keeps the line this adds as low as possible.
        if (item->ClearLeft() || item->ClearRight())
          Write("<w:r><w:rPr><w:sz w:val=\"1\"/></w:rPr>" + BreakOf(item) + "</w:r>");
      }
      // Called before the break is written, so that a link that ends here is closed first and does
      // not take in the break.
      DoHyperlink(i, item);
      // A page break already starts a new line, so an item with both gets no line break as well.
      if (pageBreak)
        Write("<w:r><w:br w:type=\"page\"/></w:r>");
      else if (item->BR())
        Write("<w:r>" + BreakOf(item) + "</w:r>");
      // Stands ahead of the content so that a jump to the checkpoint arrives at the start of the
      // item.
      Write(FData->GetOOXMLCheckpointStr(item->Checkpoint(), FSaving));
      if (isText) {
        const Integer styleNo = FData->GetActualStyle(item);
        if (FData->ShouldSaveTextToDocX(styleNo))
          WriteTextItem(i, styleNo, text);
        else
          WriteOtherRunItem(i, item);
      } else {
        WriteOtherRunItem(i, item);
      }
      FLastInRun = true;
    } else {
      // 4. Tables, breaks and other items that take whole lines.
      CloseParagraph();
      // The paragraph this referred to has been passed. If it stayed set, the first paragraph
      // after a table would take the properties of an item before the table.
      FDueItemNo = -1;
      item->SaveOOXML(FStream, FData, i, FSaving, FHiddenParent);
      FLastInRun = false;
    }
    firstWritten = false;
    if (Progress) FData->SaveProgressRun(progress, i - First, Last - First, rvloDocXWrite);
  }
  CloseParagraph();
}

// Lets the item write its selected part itself. The result does not count as ending in a run, so
// within a cell WriteCellEnd still adds its paragraph.
void TRVDocXBodyWriter::WriteSelectedItem(Integer ItemNo) {
  FData->GetItem(ItemNo)->SaveOOXMLSelection(FStream, FData, ItemNo, FSaving, FHiddenParent);
  FLastInRun = false;
}

// The format requires a table cell to end in a paragraph, so one is added after a nested table and
// in a cell where nothing was written. Under a hidden parent its mark is hidden too, or an empty
// line would show.
void TRVDocXBodyWriter::WriteCellEnd() {
  if (!FInCell || FLastInRun) return;
  Write(FHiddenParent ? "<w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr></w:p>" : "<w:p/>");
}

const char* RootElementName(TRVDocXPart Part) {
  return IsHeaderPart(Part) ? "hdr" : IsFooterPart(Part) ? "ftr" : "document";
}

// Writes the section settings: those already collected in SectProps, then the page settings of the
// document if the options ask for them, then the application's markup. Nothing is written when
// none of them has anything to give.
void WriteSectionProperties(TCustomRVData* RVData, TStream& Stream, TRVDocXSavingData* SavingData) {
  const TRVAnsiString extra = RVGetExtraDocXCode(RVData, rv_docxs_SectProps, nullptr, -1, -1);
  TRVDocParameters* params =
      RVData->GetRTFOptions().Contains(rvrtfSaveDocParameters) ? RVData->GetDocParameters(false) : nullptr;
  if (!params && SavingData->SectProps.empty() && extra.empty()) return;
  Stream.WriteString("<w:sectPr>" + SavingData->SectProps);
  if (params) params->SaveOOXMLSectionProperties(Stream);
  Stream.WriteString(extra + "</w:sectPr>");
}

}  // namespace

// Writes a whole part with its root element when RootDocument is true, or else just the items, for
// content that goes inside markup already begun, such as a cell. CurPart selects the root element,
// and the body tags belong to the main part alone. A null RVData or SavingData writes nothing.
void RVSaveOOXMLDocumentToStream(TCustomRVData* RVData, TStream& Stream, const TRVUnicodeString& Path,
                                 bool SelectionOnly, bool RootDocument, bool InCell, bool HiddenParent, TColor Color,
                                 IRVBackgroundInfo* Background, TRVDocXSavingData* SavingData) {
  if (!RVData || !SavingData) return;
  const bool mainPart = SavingData->CurPart == rvdocxpMain;
  const char* rootName = RootElementName(SavingData->CurPart);
  if (RootDocument) {
    Stream.WriteString(RVOOXMLDeclaration);
    // wp14 must be among the declared prefixes because mc:Ignorable names it; a reader that does
    // not know that namespace may then skip its markup.
    Stream.WriteString(TRVAnsiString("<w:") + rootName + " " +
                       RVGetOOXMLNamespaces({"o", "r", "m", "v", "wp", "w10", "w", "wp14", "w14", "wne", "wps", "mc"}) +
                       " mc:Ignorable=\"wp14\">");
    if (mainPart) {
      // clNone and clWindow stand for the default background, which needs no element.
      if (Color != clNone && Color != clWindow)
        Stream.WriteString("<w:background w:color=\"" + RVGetOOXMLColorStr(Color, true) + "\"/>");
      Stream.WriteString("<w:body>");
    }
  }
  TRVDocXBodyWriter writer(RVData, Stream, Path, InCell, HiddenParent, SavingData);
  Integer first, last, firstOffs, lastOffs;
  TRVMultiDrawItemPart *firstPart, *lastPart;
  TCustomRVItemInfo* selected;
  RVData->GetRVFSaveRange(RVData->GetRVFSaveScope(SelectionOnly), first, last, firstOffs, lastOffs, firstPart,
                          lastPart, selected);
  if (selected) {
    // A partially selected item (cells of a table) is the selection alone.
    const Integer itemNo = RVData->GetItemNo(selected);
    if (itemNo >= 0) writer.WriteSelectedItem(itemNo);
  } else if (first >= 0 && last >= first && last < RVData->ItemCount()) {
    bool progress = false;
    if (RootDocument && mainPart) {
      Integer start = 0;
      progress = RVData->SaveProgressInit(start, last - first, rvloDocXWrite);
      // Combined with the old value so that a request already made elsewhere is not switched off
      // here.
      SavingData->CallProgress = SavingData->CallProgress || progress;
    }
    writer.WriteItems(first, last, firstOffs, lastOffs, progress);
  }
  // Called even when the range was empty, since an empty cell needs its paragraph too; outside a
  // cell it does nothing.
  writer.WriteCellEnd();
  if (RootDocument) {
    if (mainPart) {
      // The section properties of the body must be its last child, so they follow all the
      // paragraphs and tables.
      WriteSectionProperties(RVData, Stream, SavingData);
      Stream.WriteString("</w:body>");
    }
    Stream.WriteString(TRVAnsiString("</w:") + rootName + ">");
  }
}

// Calling this again just sets the same function once more.
void RVInstallDocXBodyWriter() { RVWritingHooks().SaveOOXMLDocumentToStream = RVSaveOOXMLDocumentToStream; }

namespace {
// Wherever this unit is part of the program, documents can write DocX.
[[maybe_unused]] const bool GDocXBodyWriterInstalled = [] {
  RVInstallDocXBodyWriter();
  return true;
}();
}  // namespace
