/*
 * Supplies two label items that print the number of the current page and the number of pages, and
 * registers both classes with the item registry for as long as the program runs. The shared base
 * keeps the numbering type, turns a number into text, and loads, saves and copies that type. While
 * printing, GetPrintMeasureText gives the text whose width is reserved and GetTextForPrinting
 * gives the text of the page. For export, the base writes the strings that the two descendants
 * build: one complete RTF field, or a DocX field in three calls around and inside a run.
 */
#include "RVFieldItems.h"

#include "CRVData.h"
#include "RVDocXSaveFuncs.h"
#include "RVFuncs.h"
#include "RVRTFSave.h"
#include "RVStrFuncs.h"
#include "RVStyle.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TCustomRVFieldItemInfo, TRVLabelItemInfo)
RV_IMPLEMENT_CLASS(TCustomRVPageNumberItemInfo, TCustomRVFieldItemInfo)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVPageNumberItemInfo, TCustomRVPageNumberItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVPageCountItemInfo, TCustomRVPageNumberItemInfo, TCustomRVData*)

const char16_t* const RVPageNumberFieldText = u"{p}";
const char16_t* const RVPageCountFieldText = u"{P}";

namespace {
struct TFieldUnitInit {
  TFieldUnitInit() {
    // The ids must equal the StyleNo values set in the constructors below: an item's StyleNo is
    // what links it to its registered class.
    RVRegisterItemClass(-208, TRVPageNumberItemInfo::StaticClass());
    RVRegisterItemClass(-209, TRVPageCountItemInfo::StaticClass());
  }
  ~TFieldUnitInit() {
    RVUnregisterItemClass(TRVPageNumberItemInfo::StaticClass());
    RVUnregisterItemClass(TRVPageCountItemInfo::StaticClass());
  }
} GFieldUnitInit;

// Gives the format word of a PAGE or NUMPAGES field. Letter case carries meaning here: "roman"
// asks for small numerals and "ROMAN" for capitals. The default numbering has no word, so it
// returns null and callers must test for that.
const char* SwitchWord(TRVPageNumberType t) {
  switch (t) {
    case rvpntDecimal: return "Arabic";
    case rvpntDecimalDash: return "ArabicDash";
    case rvpntLowerAlpha: return "alphabetic";
    case rvpntUpperAlpha: return "ALPHABETIC";
    case rvpntLowerRoman: return "roman";
    case rvpntUpperRoman: return "ROMAN";
    default: return nullptr;
  }
}

// Without a document or root properties the answer is true, so the plain-text duplicate of Unicode
// characters is kept for readers that need it.
bool DuplicateUnicode(TCustomRVData* data) {
  TRVDataRootProperties* props = data ? data->GetRootProperties() : nullptr;
  return props ? props->RTFOptions.Contains(rvrtfDuplicateUnicode) : true;
}

Cardinal DefCodePage(TCustomRVData* data) {
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  return style ? style->DefCodePage() : 0;
}

// No space is needed after \v, because the field code passed in starts with a brace, which ends
// the control word. The outer group confines the hidden state to this field.
TRVAnsiString HideRTF(TRVAnsiString s, bool hidden) { return hidden ? "{\\v" + s + "}" : s; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Page fields

TRVUnicodeString TCustomRVPageNumberItemInfo::GetNumberText(Integer Value) const {
  // The default numbering prints like the decimal one; they differ only on export, where the
  // default adds no switch. Page 7 gives "7" for both and "- 7 -" for the dashed type.
  switch (NumberType) {
    case rvpntDefault:
    case rvpntDecimal: return IntToStr(Value);
    case rvpntDecimalDash: return u"- " + IntToStr(Value) + u" -";
    case rvpntLowerAlpha: return RVLowerCaseW(RVIntToAlpha(Value));
    case rvpntUpperAlpha: return RVIntToAlpha(Value);
    case rvpntLowerRoman: return RVLowerCaseW(RVIntToRoman(Value));
    case rvpntUpperRoman: return RVIntToRoman(Value);
  }
  // Reached only when NumberType holds a value outside the enumeration.
  return {};
}

// Builds, for small roman numerals, " \* roman" for DocX and the same text with two backslashes
// for RTF, where a single one would start a control symbol. The leading space separates it from
// the field name.
TRVAnsiString TCustomRVPageNumberItemInfo::GetFieldSwitch(bool ForRTF) const {
  const char* word = SwitchWord(NumberType);
  if (!word) return {};
  return TRVAnsiString(ForRTF ? " \\\\* " : " \\* ") + word;
}

bool TCustomRVPageNumberItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  return Prop == rvbpIsPrintField || TCustomRVFieldItemInfo::GetBoolValue(Prop);
}

// The screen shows "{p}" or "{P}" while paper shows a number, so the printed width has to be
// measured separately, through GetPrintMeasureText.
bool TCustomRVPageNumberItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  return Prop == rvbpHasPrintingWidth || TCustomRVFieldItemInfo::GetBoolValueEx(Prop, RVStyle);
}

void TCustomRVPageNumberItemInfo::Assign(TPersistent* Source) {
  // The cast is to the common base, so the numbering also carries over between a page number and a
  // page count item. Other sources leave it as it was.
  if (auto* src = dynamic_cast<TCustomRVPageNumberItemInfo*>(Source)) NumberType = src->NumberType;
  TCustomRVFieldItemInfo::Assign(Source);
}

bool TCustomRVPageNumberItemInfo::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  if (Prop != rveipcPageNumberType) return TCustomRVFieldItemInfo::SetExtraIntPropertyEx(Prop, Value);
  // Relies on the enumeration running without gaps from rvpntDefault (0) to rvpntUpperRoman (6). A
  // value of 7 is refused and the old numbering stays.
  if (Value < rvpntDefault || Value > rvpntUpperRoman) return false;
  NumberType = static_cast<TRVPageNumberType>(Value);
  return true;
}

bool TCustomRVPageNumberItemInfo::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  if (Prop != rveipcPageNumberType) return TCustomRVFieldItemInfo::GetExtraIntPropertyEx(Prop, Value);
  Value = NumberType;
  return true;
}

TRVReformatType TCustomRVPageNumberItemInfo::GetExtraIntPropertyReformat(Integer Prop) const {
  return Prop == rveipcPageNumberType ? rvrfNormal : TCustomRVFieldItemInfo::GetExtraIntPropertyReformat(Prop);
}

// The name has to match the one SaveRVFExtraProperties writes, or a saved numbering would be lost
// on loading.
bool TCustomRVPageNumberItemInfo::SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) {
  // A numbering this program does not know (a damaged or newer file) stays the default one.
  if (PropName == "pagenumbertype") return SetExtraIntPropertyEx(rveipcPageNumberType, RVFFieldValueToInt(Value));
  return TCustomRVFieldItemInfo::SetExtraCustomProperty(PropName, Value);
}

// The count must agree with the properties SaveRVFExtraProperties writes, so both test the same
// condition. Change them together.
Integer TCustomRVPageNumberItemInfo::GetRVFExtraPropertyCount() const {
  return TCustomRVFieldItemInfo::GetRVFExtraPropertyCount() + (NumberType != rvpntDefault ? 1 : 0);
}

void TCustomRVPageNumberItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TCustomRVFieldItemInfo::SaveRVFExtraProperties(Stream);
  if (NumberType != rvpntDefault) RVWriteRVFExtraNamedIntProperty(Stream, "pagenumbertype", NumberType);
}

void TCustomRVPageNumberItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                          TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  Stream.WriteString(GetRTFCode(ARVData, HiddenParent));
}

void TCustomRVPageNumberItemInfo::SaveOOXMLBeforeRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                                     TRVDocXSavingData* SavingData, bool HiddenParent) {
  // Opens an element that SaveOOXMLAfterRun closes, so the two calls must come in pairs with
  // SaveOOXML between them.
  Stream.WriteString(GetOOXMLFieldStart());
}

void TCustomRVPageNumberItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                            TRVDocXSavingData* SavingData, bool HiddenParent) {
  Stream.WriteString(GetOOXMLRunText());
}

void TCustomRVPageNumberItemInfo::SaveOOXMLAfterRun(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                                    TRVDocXSavingData* SavingData, bool HiddenParent) {
  Stream.WriteString("</w:fldSimple>");
}

// ---------------------------------------------------------------------------------------------
// Page number

TRVPageNumberItemInfo::TRVPageNumberItemInfo(TCustomRVData* ARVData) : TCustomRVPageNumberItemInfo(ARVData) {
  SetText(RVPageNumberFieldText);
  StyleNo = -208;
}

TRVPageNumberItemInfo::TRVPageNumberItemInfo(TCustomRVData* ARVData, TRVPageNumberType ANumberType,
                                             Integer ATextStyleNo)
    : TCustomRVPageNumberItemInfo(ARVData, ATextStyleNo, RVPageNumberFieldText) {
  // Set after the base constructor has run, so that this id is the one that remains.
  StyleNo = -208;
  NumberType = ANumberType;
}

TRVUnicodeString TRVPageNumberItemInfo::GetTextForPrinting(TCustomRVData* ARVData, TRVDrawLineInfo* DrawItem,
                                                           Integer DispPageNo, Integer PageCount) {
  TRVUnicodeString s = GetNumberText(DispPageNo);
  // With AlwaysUseText the printed number replaces the stored text, so a later GetPrintMeasureText
  // measures the number of the last page printed.
  if (AlwaysUseText) SetText(s);
  return s;
}

TRVUnicodeString TRVPageNumberItemInfo::GetPrintMeasureText(TCustomRVData* ARVData) {
  // The real number is not passed in here, so a two-digit sample stands for it: the dashed
  // numbering reserves the width of "- 14 -".
  return AlwaysUseText ? FText : GetNumberText(14);
}

TRVAnsiString TRVPageNumberItemInfo::GetRTFCode(TCustomRVData* ARVData, bool HiddenParent) {
  // The document supplies the code page and the Unicode option for the result text; the item's own
  // parent serves when the caller passes null.
  TCustomRVData* data = ARVData ? ARVData : FParentRVData;
  TRVAnsiString result = RVMakeRTFUnicodeStr(GetNumberText(1), DefCodePage(data), DuplicateUnicode(data));
  // The result group holds page 1 in the item's numbering, such as "- 1 -", as the text to show
  // until the reading program updates the field. MERGEFORMAT asks that program to keep the
  // result's formatting when it does.
  return HideRTF("{\\field\\fldedit{\\*\\fldinst {PAGE " + GetFieldSwitch(true) + " \\\\* MERGEFORMAT }}{\\fldrslt {" +
                     result + "}}}",
                 Hidden || HiddenParent);
}

TRVAnsiString TRVPageNumberItemInfo::GetOOXMLFieldStart() const {
  return "<w:fldSimple w:instr=\" PAGE " + GetFieldSwitch(false) + " \\* MERGEFORMAT \">";
}

TRVAnsiString TRVPageNumberItemInfo::GetOOXMLRunText() { return "<w:t>" + RVMakeOOXMLStr(GetNumberText(1)) + "</w:t>"; }

// ---------------------------------------------------------------------------------------------
// Page count

TRVPageCountItemInfo::TRVPageCountItemInfo(TCustomRVData* ARVData) : TCustomRVPageNumberItemInfo(ARVData) {
  SetText(RVPageCountFieldText);
  StyleNo = -209;
}

TRVPageCountItemInfo::TRVPageCountItemInfo(TCustomRVData* ARVData, TRVPageNumberType ANumberType,
                                           Integer ATextStyleNo)
    : TCustomRVPageNumberItemInfo(ARVData, ATextStyleNo, RVPageCountFieldText) {
  StyleNo = -209;
  NumberType = ANumberType;
}

TRVUnicodeString TRVPageCountItemInfo::GetTextForPrinting(TCustomRVData* ARVData, TRVDrawLineInfo* DrawItem,
                                                          Integer PageNo, Integer PageCount) {
  // NumberType plays no part here: 12 pages print as "12" even when the item is set to roman
  // numerals.
  TRVUnicodeString s = IntToStr(PageCount);
  if (AlwaysUseText) SetText(s);
  return s;
}

TRVUnicodeString TRVPageCountItemInfo::GetPrintMeasureText(TCustomRVData* ARVData) {
  return AlwaysUseText ? FText : TRVUnicodeString(u"00");
}

TRVAnsiString TRVPageCountItemInfo::GetRTFCode(TCustomRVData* ARVData, bool HiddenParent) {
  // No page count is passed in, so a question mark fills the result until the reading program
  // computes the number.
  return HideRTF("{\\field\\fldedit{\\*\\fldinst {NUMPAGES " + GetFieldSwitch(true) +
                     " \\\\* MERGEFORMAT }}{\\fldrslt {?}}}",
                 Hidden || HiddenParent);
}

TRVAnsiString TRVPageCountItemInfo::GetOOXMLFieldStart() const {
  return "<w:fldSimple w:instr=\" NUMPAGES " + GetFieldSwitch(false) + " \\* MERGEFORMAT \">";
}
