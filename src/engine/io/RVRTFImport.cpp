/*
 * Turns the events of an RTF reader into items of a target document and into text styles of its
 * style sheet. A read starts in one of the two hook lambdas, which build an import object around
 * the caller's properties. InitReader then connects the reader's handlers, and each text event
 * passes through HandleRun, which settles the paragraph style first, then the text style, then the
 * item, and hands the result to InsertItem. InsertPoint, FirstTime and the pending page break
 * carry the position from one event to the next. The outcome goes back through the properties
 * (Index, NonFirstItemsAdded, FullReformat, FailedBecauseOfProtect) as well as the error code.
 */
#include "RVRTFImport.h"

#include <cmath>
#include <cstdlib>

#include "CRVData.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVSimilarity.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "RVTabItem.h"
#include "RVUni.h"
#include "SysUtils.h"

namespace {

// Thrown out of a text handler when the target refused the first item; the reader turns it into
// rtf_ec_Aborted.
struct TRVRTFImportRefused {};

// A font size within what a text style can hold (half points).
Integer RVRTFImportClampSize(Integer SizeDouble) {
  // The lower bound also protects RVRTFImportVShift, which divides by this size. The upper bound
  // of 3276 half points is 1638 points.
  if (SizeDouble < 1) return 1;
  return SizeDouble > 3276 ? 3276 : SizeDouble;
}

// Limits the horizontal scale to 1..600 percent. The style writer and the style searches both use
// it, so a run with scale 900 is stored as 600 and is also looked up as 600.
Integer RVRTFImportClampScale(Integer Scale) {
  if (Scale < 1) return 1;
  return Scale > 600 ? 600 : Scale;
}

// round(Shift x 100 / Size): the vertical shift as a percentage of the font size, halves to even.
Integer RVRTFImportVShift(Integer ShiftHalfPoints, Integer SizeDouble) {
  // A shift of 6 half points at size 24 gives 25. A shift of 1 at size 8 is 12.5 and gives 12,
  // while 3 at size 8 is 37.5 and gives 38. Callers pass a clamped size, so the divisor is at
  // least 1.
  return static_cast<Integer>(std::nearbyint(static_cast<double>(ShiftHalfPoints) * 100.0 / SizeDouble));
}

// Reduces a shift to its direction, so that FindClosestTextStyle can tell raised, lowered and
// unshifted text apart before it compares amounts.
Integer RVRTFImportSign(Integer v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The full set of protections that a protected run receives. FindExactTextStyle compares whole
// sets, so it has to use this same set as AssignTextStyleFromRTF; otherwise protected runs would
// not find the styles made for them.
TRVProtectOptions RVRTFImportProtectedSet() {
  TRVProtectOptions r;
  r.Include(rvprStyleProtect).Include(rvprModifyProtect).Include(rvprDeleteProtect).Include(rvprDoNotAutoSwitch)
      .Include(rvprSticking);
  return r;
}

// The setting is read from the topmost document, not from the one being filled. A root without
// properties counts as not using templates.
bool RVRTFImportUsesTemplates(TCustomRVData* RVData) {
  TRVDataRootProperties* props = RVData->GetAbsoluteRootData()->GetRootProperties();
  return props && props->UseStyleTemplates;
}

}  // namespace

// The properties are held by reference and the target by plain pointer, so both must outlive the
// import.
TRVRTFImport::TRVRTFImport(TRVRTFReaderProperties& AProps, TCustomRVData* ARVData, bool AEditFlag, bool AInsertFlag,
                           Integer AInsertPoint)
    : Props(AProps), RVData(ARVData), CurrentRVData(ARVData), EditFlag(AEditFlag), InsertFlag(AInsertFlag),
      InsertPoint(AInsertPoint) {}

TRVRTFErrorCode TRVRTFImport::Read(TStream& AStream) {
  // Reset before InitReader, which can throw, so that the caller finds -1 unless an item has
  // really been placed.
  Props.Index = -1;
  InitReader();
  TRVRTFErrorCode ec = Reader.ReadFromStream(AStream);
  // However the refused item was delivered, the read ends the same way.
  if (Props.FailedBecauseOfProtect) ec = rtf_ec_Aborted;
  return ec;
}

void TRVRTFImport::InitReader() {
  FRVStyle = RVData->GetRVStyle();
  if (!FRVStyle) throw Exception(u"The document has no style sheet");
  Reader.ProcessFinalPar = EditFlag;
  Reader.SkipHiddenText = Props.SkipHiddenText();
  Reader.PixelsPerInch = FRVStyle->UnitsPixelsPerInch();
  Reader.BasePath = Props.BasePath;
  // This has to agree with the test in HandleRun: only when a tab counts as 0 spaces does a run
  // holding a single tab become a tab item. Other text goes through ReplaceTabs instead.
  Reader.TabAsSeparateChar = FRVStyle->SpacesInTab() == 0;
  // The handlers capture this object, so it must stay at its address while the reader runs. Reader
  // is a member, which gives both the same lifetime.
  Reader.OnNewText = [this](TRVRTFReader*, const TRVAnsiString& Text, TRVRTFPosition Position) {
    ReaderNewText(Text, Position);
  };
  Reader.OnNewUnicodeText = [this](TRVRTFReader*, const UnicodeString& Text, TRVRTFPosition Position) {
    ReaderNewUnicodeText(Text, Position);
  };
  // A page break is only remembered here, together with the document it belongs to. InsertItem
  // puts it on the next item that goes into that same document.
  Reader.OnRequiredPageBreak = [this](TRVRTFReader*) {
    PageBreak = true;
    PageBreakRVData = CurrentRVData;
  };
  PageBreak = false;
  PageBreakRVData = nullptr;
  FirstTime = true;
  // InsertPoint is not reset with the rest: it comes from the constructor and moves on with each
  // placed item, so one object serves one read.
  CurrentRVData = RVData;
  Props.NonFirstItemsAdded = 0;
  Props.FailedBecauseOfProtect = false;
  Props.FullReformat = false;
}

// ---------------------------------------------------------------------------------------------
// Text runs

void TRVRTFImport::ReaderNewText(const TRVAnsiString& Text, TRVRTFPosition Position) {
  // A paragraph that only carries a page break gives no empty paragraph of its own.
  if (Text.empty() && Position == rtf_ts_NewPara && Reader.RTFState().ParaProps().PageBreakPara) return;
  HandleRun(&Text, nullptr, Position);
}

void TRVRTFImport::ReaderNewUnicodeText(const UnicodeString& Text, TRVRTFPosition Position) {
  HandleRun(nullptr, &Text, Position);
}

// Takes an 8-bit or a Unicode run; each caller passes one pointer and leaves the other null. The
// paragraph number is found before the text style because the style search receives it, and both
// are found before the item is created.
void TRVRTFImport::HandleRun(const TRVAnsiString* AnsiText, const UnicodeString* UnicodeText,
                             TRVRTFPosition Position) {
  // Leaving this early means that a skipped hidden run adds no text style to the style sheet
  // either.
  if (Props.SkipHiddenText() && Reader.RTFState().CharProps().Hidden) return;
  // The position is changed before the paragraph lookup, so a line break turned into a paragraph
  // also gets its style from FindOrAddParaStyle instead of inheriting the previous item's.
  if (Props.LineBreaksAsParagraphs() && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
  const Integer paraNo = ParaNoForPosition(Position);
  const Integer styleNo = FindOrAddTextStyle(paraNo);
  const bool singleTab = UnicodeText ? *UnicodeText == u"\t" : (AnsiText && *AnsiText == "\t");
  TRVUnicodeString text;
  std::unique_ptr<TCustomRVItemInfo> item;
  if (FRVStyle->SpacesInTab() == 0 && singleTab) {
    auto tab = std::make_unique<TRVTabItemInfo>(CurrentRVData);
    tab->FTextStyleNo = styleNo;
    tab->ParaNo = paraNo;
    item = std::move(tab);
  } else {
    item = CreateTextItem(AnsiText, UnicodeText, paraNo, styleNo, text);
  }
  InsertItem(text, std::move(item), Position);
}

// A run that does not start a paragraph inherits the paragraph style of the item just before it.
// In the root that is the item before InsertPoint, not the last one: with InsertPoint 3, item 2 is
// asked. With no item before it, the answer is 0.
Integer TRVRTFImport::ParaNoForPosition(TRVRTFPosition Position) {
  if (Position == rtf_ts_NewPara) return FindOrAddParaStyle();
  if (CurrentRVData == RVData)
    return InsertPoint > 0 && InsertPoint <= RVData->ItemCount() ? RVData->GetItemPara(InsertPoint - 1) : 0;
  const Integer n = CurrentRVData->ItemCount();
  return n > 0 ? CurrentRVData->GetItemPara(n - 1) : 0;
}

// Creates a text item with provisional style 0 and gives it the real style and paragraph numbers
// at the end. BeforeLoading is called here, and InsertItem calls the matching AfterLoading once
// the item is in the document.
std::unique_ptr<TCustomRVItemInfo> TRVRTFImport::CreateTextItem(const TRVAnsiString* AnsiText,
                                                                const UnicodeString* UnicodeText, Integer ParaNo,
                                                                Integer StyleNo, TRVUnicodeString& ItemText) {
  std::unique_ptr<TCustomRVItemInfo> item = RVCreateItemByStyleNo(0, CurrentRVData);
  item->BeforeLoading(rvlfRTF);
  if (UnicodeText) {
    ItemText = *UnicodeText;
  } else {
    // 8-bit text is decoded by the charset of the run's entry in the file's font table, not by the
    // charset RunFont settles on, which the properties may override. The code page stays 0 when
    // the font index lies outside the table.
    Cardinal codePage = 0;
    const Integer fontIndex = Reader.RTFState().CharProps().FontIndex;
    if (fontIndex >= 0 && fontIndex < Reader.FontTable().Count())
      codePage = RVCharsetToCodePage(Reader.FontTable().Get(fontIndex)->Charset);
    ItemText = RVAnsiToUnicode(codePage, *AnsiText);
  }
  ItemText = CurrentRVData->ReplaceTabs(ItemText);
  // Hyperlink and merge fields around the run are not read yet: the run keeps its own style.
  item->StyleNo = StyleNo;
  item->ParaNo = ParaNo;
  return item;
}

void TRVRTFImport::InsertItem(TRVUnicodeString& Text, std::unique_ptr<TCustomRVItemInfo> Item,
                              TRVRTFPosition Position) {
  // Ownership moves into the document further down, while this pointer still serves to set options
  // beforehand and to recognise the item afterwards.
  TCustomRVItemInfo* raw = Item.get();
  if (Position == rtf_ts_ContinuePara) {
    // The three outcomes are: continue the previous item's line, start a new line within the
    // paragraph, or, with neither option set, start a new paragraph. When new paragraphs are not
    // allowed, a paragraph start becomes a line break.
    raw->IncludeOption(rvioSameAsPrev);
  } else if ((Position == rtf_ts_NewLine && !Props.LineBreaksAsParagraphs()) || !Props.AllowNewPara) {
    raw->IncludeOption(rvioBR);
  }
  // A new paragraph's list marker would go first here once list markers are read.
  if (raw->StyleNo < 0) {
    const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
    // Items with a negative style number carry the hidden and protected states themselves. For
    // text items AssignTextStyleFromRTF puts these states into the text style.
    raw->SetExtraIntProperty(rvepHidden, cp.Hidden ? 1 : 0);
    raw->SetExtraIntProperty(rvepDeleteProtect, cp.IsProtected ? 1 : 0);
  }
  // The break is used up by the first matching item, so later items do not start new pages as
  // well.
  if (PageBreak && PageBreakRVData == CurrentRVData) {
    raw->IncludeOption(rvioPageBreakBefore);
    PageBreak = false;
    PageBreakRVData = nullptr;
  }
  // Only the root is a target so far (sub-documents come with tables, notes, headers, footers).
  auto fullWidthBefore = [this](Integer At) {
    // The range tests come first and keep GetItem from being called with a bad index. Having no
    // item before the position counts like having a full-width one: there is no line to continue.
    return At <= 0 || At > RVData->ItemCount() || RVData->GetItem(At - 1)->GetBoolValue(rvbpFullWidth);
  };
  if (FirstTime) {
    // When editing, the option is left as it is and the item goes to InsertFirstRVFItem with
    // EditFlag set.
    if (!EditFlag && (InsertPoint == 0 || fullWidthBefore(InsertPoint))) raw->ExcludeOption(rvioSameAsPrev);
    Integer newListNo = -1;
    bool fullReformat = false;
    Integer at = InsertPoint;
    if (!RVData->InsertFirstRVFItem(at, Text, newListNo, fullReformat, EditFlag, Item)) {
      Props.FailedBecauseOfProtect = true;
      throw TRVRTFImportRefused{};
    }
    // From here on raw may point to an item that no longer exists, if the target merged it. It is
    // therefore only compared by address until it is found in the list.
    Props.FullReformat = fullReformat;
    // The target may absorb the item (merge it into one it has); then the next item is the first.
    if (at >= 0 && at < RVData->ItemCount() && RVData->GetItem(at) == raw) {
      raw->AfterLoading(rvlfRTF);
      Props.Index = at;
      InsertPoint = at + 1;
      FirstTime = false;
    }
    return;
  }
  // Text cannot continue the line of an item that takes the full width, so it starts a new
  // paragraph even if the RTF said to continue.
  if (fullWidthBefore(InsertPoint)) raw->ExcludeOption(rvioSameAsPrev);
  // The order matters: Inserting comes before the list takes over the item, and Inserted and
  // AfterLoading come after it, when InsertPoint is the item's real index. InsertPoint therefore
  // moves on only at the end.
  raw->Inserting(RVData, Text, true);
  if (InsertPoint == RVData->ItemCount())
    RVData->Items()->AddObject(std::move(Text), Item.release());
  else
    RVData->Items()->InsertObject(InsertPoint, Text, Item.release());
  raw->Inserted(RVData, InsertPoint);
  raw->AfterLoading(rvlfRTF);
  RVData->DoOnAddSpecialItem(raw, InsertPoint);
  ++InsertPoint;
  // The first item is not counted. If it lands at 4 and two more follow, Index is 4, this count is
  // 2 and InsertPoint ends at 7.
  ++Props.NonFirstItemsAdded;
}

// ---------------------------------------------------------------------------------------------
// Text styles

bool TRVRTFImport::AllowUseStyle(Integer StyleNo, bool TextStyle) const {
  // A style is allowed unless the handler clears the flag. FindClosestTextStyle asks this for each
  // text style before scoring it.
  bool allow = true;
  if (Props.OnAllowUseStyle) Props.OnAllowUseStyle(&Props, StyleNo, TextStyle, allow);
  return allow;
}

// Settles the font name and charset in steps: the font table entry, or text style 0 when the index
// is outside the table, then a name given directly in the character properties, then the charset
// adjustments. The style writer and CurrentRunKey both call it, so searched and stored values
// agree.
void TRVRTFImport::RunFont(const TRVRTFCharProperties& CharProps, UnicodeString& FontName, Byte& Charset) {
  const Integer fontIndex = CharProps.FontIndex;
  if (fontIndex >= 0 && fontIndex < Reader.FontTable().Count()) {
    const TRVRTFFont* font = Reader.FontTable().Get(fontIndex);
    FontName = font->Name;
    Charset = font->Charset;
  } else {
    TFontInfo* style0 = (*FRVStyle->TextStyles())[0];
    FontName = style0->FontName();
    Charset = style0->Charset();
  }
  Integer symbolIndex = 0;
  if (!CharProps.FontName.empty()) {
    FontName = CharProps.FontName;
    if (RVGetSymbolFontIndex(CharProps.FontName, symbolIndex)) {
      // Returning here keeps charset 2 for a symbol font; the charset forced by the properties
      // below would otherwise replace it.
      Charset = 2;
      return;
    }
  }
  if (Charset == 254 || Charset == 77) Charset = 0;
  if (Props.UseCharsetForUnicode()) Charset = Props.CharsetForUnicode();
}

void TRVRTFImport::AssignTextStyleFromRTF(const TRVRTFCharProperties& RTFCharProps, TFontInfo* TextStyle,
                                          Integer ParaNo) {
  const Integer size = RVRTFImportClampSize(RTFCharProps.SizeDouble);
  TextStyle->SetStyle(RTFCharProps.Style);
  TextStyle->SetSizeDouble(size);
  TextStyle->SetColor(RTFCharProps.Color);
  TextStyle->SetBackColor(RTFCharProps.BackColor);
  UnicodeString fontName;
  Byte charset = 1;
  RunFont(RTFCharProps, fontName, charset);
  TextStyle->SetFontName(fontName);
  TextStyle->SetCharset(charset);
  TextStyle->SetCharScale(RVRTFImportClampScale(RTFCharProps.CharScaleX));
  // A pixel sheet cannot show a spacing of a few twips; it would only make styles differ.
  if (std::abs(RTFCharProps.CharSpacingTw) <= 6 && FRVStyle->Units() == rvstuPixels)
    TextStyle->SetCharSpacing(0);
  else
    TextStyle->SetCharSpacing(FRVStyle->TwipsToUnits(RTFCharProps.CharSpacingTw));
  // This cast, like the one for the underline type, needs the reader's enumeration and the style's
  // to have the same numeric values. The searches cast in the same way.
  TextStyle->SetSubSuperScriptType(static_cast<TRVSubSuperScriptType>(RTFCharProps.SScriptType));
  TextStyle->SetVShift(RVRTFImportVShift(RTFCharProps.VShiftPt, size));
  TRVFontStyles styleEx;
  if (RTFCharProps.StyleEx.Contains(rtf_fs_AllCaps)) styleEx.Include(rvfsAllCaps);
  TextStyle->SetStyleEx(styleEx);
  TextStyle->SetUnderlineType(static_cast<TRVUnderlineType>(RTFCharProps.UnderlineType));
  TextStyle->SetUnderlineColor(RTFCharProps.UnderlineColor);
  // The existing options are read first so that only the hidden one changes and the others
  // survive.
  TRVTextOptions options = TextStyle->Options();
  if (RTFCharProps.Hidden)
    options.Include(rvteoHidden);
  else
    options.Exclude(rvteoHidden);
  TextStyle->SetOptions(options);
  // The text direction of runs is not read yet: documents get it from their own settings.
  (void)ParaNo;
  TextStyle->SetProtection(RTFCharProps.IsProtected ? RVRTFImportProtectedSet() : TRVProtectOptions());
}

// Expects a style that was just added or a scratch copy. Properties that are not set here or in
// AssignTextStyleFromRTF keep the values the style came with.
void TRVRTFImport::InitNewTextStyle(TFontInfo* TextStyle, Integer ParaNo) {
  TextStyle->SetStandard(false);
  // Hyperlink fields are not read yet, so no run is a link.
  TextStyle->SetJump(false);
  AssignTextStyleFromRTF(Reader.RTFState().CharProps(), TextStyle, ParaNo);
}

// Applies the same limits and rounding that AssignTextStyleFromRTF applies when storing. A run of
// size 4000 is thus compared as 3276; compared raw, it would never match the style created for it.
// The font name is lowercased because names are compared without regard to case.
TRVRTFImport::TRunKey TRVRTFImport::CurrentRunKey() {
  const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
  TRunKey key;
  UnicodeString fontName;
  RunFont(cp, fontName, key.Charset);
  key.LowerFontName = AnsiLowerCase(fontName);
  key.SizeDouble = RVRTFImportClampSize(cp.SizeDouble);
  key.Scale = RVRTFImportClampScale(cp.CharScaleX);
  key.VShift = RVRTFImportVShift(cp.VShiftPt, key.SizeDouble);
  key.AllCaps = cp.StyleEx.Contains(rtf_fs_AllCaps);
  return key;
}

// Returns the first style that passes every test, or -1, which makes FindOrAddTextStyle add a new
// one.
Integer TRVRTFImport::FindExactTextStyle(Integer ParaNo) {
  const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
  const TRunKey key = CurrentRunKey();
  const UnicodeString& lowerName = key.LowerFontName;
  const Byte charset = key.Charset;
  const Integer size = key.SizeDouble, scale = key.Scale, vshift = key.VShift;
  const bool allCaps = key.AllCaps;
  const TRVProtectOptions protection = cp.IsProtected ? RVRTFImportProtectedSet() : TRVProtectOptions();
  (void)ParaNo;
  TFontInfos* styles = FRVStyle->TextStyles();
  for (Integer i = 0; i < styles->Count(); ++i) {
    TFontInfo* s = (*styles)[i];
    if (AnsiLowerCase(s->FontName()) != lowerName || s->SizeDouble() != size || s->Color() != cp.Color ||
        s->BackColor() != cp.BackColor || s->Style() != cp.Style || s->CharScale() != scale || s->Charset() != charset)
      continue;
    if (s->BiDiMode() != rvbdUnspecified) continue;
    // What a pixel sheet drops of a small spacing still matches.
    const Integer spacing = (std::abs(cp.CharSpacingTw) <= 6 && FRVStyle->Units() == rvstuPixels) ? 0 : cp.CharSpacingTw;
    if (FRVStyle->GetAsTwips(s->CharSpacing()) != spacing) continue;
    if (s->StyleEx().Contains(rvfsAllCaps) != allCaps) continue;
    if (s->SubSuperScriptType() != static_cast<TRVSubSuperScriptType>(cp.SScriptType) || s->VShift() != vshift)
      continue;
    if (s->UnderlineType() != static_cast<TRVUnderlineType>(cp.UnderlineType) || s->UnderlineColor() != cp.UnderlineColor ||
        s->Options().Contains(rvteoHidden) != cp.Hidden)
      continue;
    if (!s->StyleEx().Empty()) continue;
    if (s->Jump() && !Props.UseHypertextStyles()) continue;
    // A style matches only with the protection a new style for this run would get.
    if (s->Protection() != protection) continue;
    return i;
  }
  return -1;
}

// Scores every permitted style by weighted likeness and returns the best. Unlike the exact search
// it always gives a style number: 0 when nothing scores above 0.
Integer TRVRTFImport::FindClosestTextStyle(Integer ParaNo) {
  const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
  const TRunKey key = CurrentRunKey();
  const UnicodeString& lowerName = key.LowerFontName;
  const Byte charset = key.Charset;
  const Integer size = key.SizeDouble, scale = key.Scale, runShift = key.VShift;
  const bool allCaps = key.AllCaps;
  (void)ParaNo;
  TFontInfos* styles = FRVStyle->TextStyles();
  Integer best = 0;
  Integer bestScore = 0;
  for (Integer i = 0; i < styles->Count(); ++i) {
    TFontInfo* s = (*styles)[i];
    if (!AllowUseStyle(i, true)) continue;
    if (s->Jump() && !Props.UseHypertextStyles()) continue;
    Integer score = 0;
    if (AnsiLowerCase(s->FontName()) == lowerName) score += 10000;
    // An equal charset earns the full amount. Charset 1 on just one side earns a quarter of it,
    // and any other difference earns nothing.
    if (s->Charset() == charset)
      score += 50000;
    else if (s->Charset() == 1 || charset == 1)
      score += 12500;
    if (s->Protection().Contains(rvprModifyProtect) == cp.IsProtected) score += 90000;
    score += RVIntSimilarityValue(size, s->SizeDouble(), 5000);
    score += RVColorSimilarityValue(s->Color(), cp.Color, 3333, 3000);
    score += RVColorSimilarityValue(s->BackColor(), cp.BackColor, 10000, 50000);
    score += RVColorSimilarityValue(s->UnderlineColor(), cp.UnderlineColor, 10000, 50000);
    if (s->StyleEx().Contains(rvfsAllCaps) == allCaps) score += 50000;
    for (TFontStyle fs : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
      if (s->Style().Contains(fs) == cp.Style.Contains(fs)) score += 50000;
    // Both being underlined has just earned 50000; a different kind of underline takes half of
    // that back.
    if (s->Style().Contains(fsUnderline) && cp.Style.Contains(fsUnderline) &&
        s->UnderlineType() != static_cast<TRVUnderlineType>(cp.UnderlineType))
      score -= 25000;
    if (s->Style().Empty() == cp.Style.Empty()) score += 50000;
    // Scales of 100 and 150 give 150 points and a difference of 100 gives 0. Larger differences go
    // negative, so a difference of 300 costs 600.
    score += static_cast<Integer>(std::nearbyint((1.0 - std::abs(s->CharScale() - scale) / 100.0) * 300.0));
    score += RVIntSimilarityValue(cp.CharSpacingTw, FRVStyle->GetAsTwips(s->CharSpacing()), 10000);
    if (s->Options().Contains(rvteoHidden) == cp.Hidden) score += 5000;
    if (s->SubSuperScriptType() == static_cast<TRVSubSuperScriptType>(cp.SScriptType)) score += 50000;
    // The amounts are compared only when both shifts have the same direction or are both zero.
    // Otherwise a fixed penalty applies, however small the shifts are.
    if (RVRTFImportSign(s->VShift()) == RVRTFImportSign(runShift))
      score += RVIntSimilarityValue(s->VShift(), runShift, 50000);
    else
      score -= 50000;
    // The division covers everything scored so far, while the bonus for an unprotected style is
    // added afterwards in full: 400000 becomes 100000 and then 200000.
    if (!s->StyleEx().Empty()) score /= 4;
    if (s->Protection().Empty()) score += 100000;
    // The strict comparison lets the lower style number win a tie.
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

Integer TRVRTFImport::FindOrAddTextStyle(Integer ParaNo) {
  switch (Props.TextStyleMode()) {
    case rvrsUseSpecified: {
      // A number beyond the style sheet would leave the item without a style.
      const Integer no = Props.TextStyleNo();
      return no < FRVStyle->TextStyles()->Count() ? no : 0;
    }
    case rvrsUseClosest: return FindClosestTextStyle(ParaNo);
    case rvrsAddIfNeeded: break;
  }
  TFontInfos* styles = FRVStyle->TextStyles();
  if (RVRTFImportUsesTemplates(RVData)) {
    // Linking the style to the file's style templates comes with the style sheet.
    TFontInfos scratch(FRVStyle->GetTextStyleClass(), FRVStyle);
    TFontInfo* tmp = scratch.Add();
    // Starting from a copy of style 0 gives defined values to the properties that the RTF run does
    // not set. The copy lives in a scratch collection and disappears with it.
    tmp->Assign((*styles)[0]);
    InitNewTextStyle(tmp, ParaNo);
    // FindTextStyle may return an existing style or add one. Comparing the count before and after
    // tells which, so that AfterAddStyle is called for new styles only.
    const Integer before = styles->Count();
    const Integer no = FRVStyle->FindTextStyle(tmp);
    if (styles->Count() > before) CurrentRVData->AfterAddStyle((*styles)[no]);
    return no;
  }
  Integer no = FindExactTextStyle(ParaNo);
  if (no >= 0) return no;
  TFontInfo* added = styles->Add();
  InitNewTextStyle(added, ParaNo);
  no = styles->Count() - 1;
  // Called after the style has been filled in, so the document is told about the finished style
  // and not an empty one.
  CurrentRVData->AfterAddStyle(added);
  return no;
}

// ---------------------------------------------------------------------------------------------
// Paragraph styles

Integer TRVRTFImport::FindOrAddParaStyle() {
  if (Props.ParaStyleMode() == rvrsUseSpecified) {
    const Integer no = Props.ParaStyleNo();
    return no < FRVStyle->ParaStyles()->Count() ? no : 0;
  }
  // Paragraph properties are not mapped yet: every paragraph takes the first paragraph style.
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Entry points

namespace {

// Reading counts as a load only for an empty root document outside insert mode; everything else is
// an insertion.
bool RVRTFImportIsLoad(TCustomRVData* RVData, bool InsertMode) {
  return !InsertMode && RVData->ItemCount() == 0 && RVData->GetFlags().Contains(rvflRoot);
}

}  // namespace

void RVInstallRTFImport() {
  TRVRTFReadingHooks hooks;
  hooks.ReadFromStream = [](TRVRTFReaderProperties* Props, TStream& Stream, TCustomRVData* RVData,
                            bool InsertMode) -> TRVRTFErrorCode {
    // Reading places items after the existing ones, with the edit flag off. The insertion hook
    // below starts at the caller's index with the flag on.
    TRVRTFImport import(*Props, RVData, false, !RVRTFImportIsLoad(RVData, InsertMode), RVData->ItemCount());
    return import.Read(Stream);
  };
  hooks.InsertFromStream = [](TRVRTFReaderProperties* Props, TStream& Stream, TCustomRVData* RVData,
                              Integer& Index) -> TRVRTFErrorCode {
    TRVRTFImport import(*Props, RVData, true, true, Index);
    TRVRTFErrorCode ec;
    try {
      ec = import.Read(Stream);
    } catch (...) {
      // The caller's index is updated on the exception path too, because items may already be in
      // the document by then. It becomes -1 if the first item was never placed.
      Index = Props->Index;
      throw;
    }
    Index = Props->Index;
    return ec;
  };
  RVSetRTFReadingHooks(hooks);
}

namespace {
// Wherever this unit is part of the program, documents can read RTF.
[[maybe_unused]] const bool GRTFImportInstalled = [] {
  RVInstallRTFImport();
  return true;
}();
}  // namespace
