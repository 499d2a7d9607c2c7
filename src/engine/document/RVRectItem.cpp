#include "RVRectItem.h"

#include "CRVData.h"
#include "RVFMisc.h"
#include "RVFontInfo.h"
#include "RVGrIn.h"
#include "RVHTMLFuncs.h"
#include "RVStyle.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVSimpleRectItemInfo, TRVNonTextItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVRectItemInfo, TRVSimpleRectItemInfo, TCustomRVData*)

Integer (*RVDrawItemObjectHeightHook)(TRVDrawLineInfo* dli) = nullptr;

TRVRectItemInfo::TRVRectItemInfo(TCustomRVData* ARVData) : TRVSimpleRectItemInfo(ARVData) {}

void TRVRectItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVRectItemInfo*>(Source)) {
    FMinHeightOnPage = src->FMinHeightOnPage;
    VAlign = src->VAlign;
    VShift = src->VShift;
    VShiftAbs = src->VShiftAbs;
    Spacing = src->Spacing;
    BorderWidth = src->BorderWidth;
    OuterHSpacing = src->OuterHSpacing;
    OuterVSpacing = src->OuterVSpacing;
    BackgroundColor = src->BackgroundColor;
    BorderColor = src->BorderColor;
  }
  TRVSimpleRectItemInfo::Assign(Source);
}

bool TRVRectItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  if (Prop == rvbpFloating) return VAlign == rvvaLeft || VAlign == rvvaRight;
  return TRVSimpleRectItemInfo::GetBoolValue(Prop);
}

void TRVRectItemInfo::ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                                              bool Recursive) {
  if (!ARVStyle) return;
  Spacing = ARVStyle->GetAsDifferentUnitsEx(Spacing, OldUnits, NewUnits);
  BorderWidth = ARVStyle->GetAsDifferentUnitsEx(BorderWidth, OldUnits, NewUnits);
  OuterHSpacing = ARVStyle->GetAsDifferentUnitsEx(OuterHSpacing, OldUnits, NewUnits);
  OuterVSpacing = ARVStyle->GetAsDifferentUnitsEx(OuterVSpacing, OldUnits, NewUnits);
  // A percentage stays a percentage.
  if (VShiftAbs) VShift = ARVStyle->GetAsDifferentUnitsEx(VShift, OldUnits, NewUnits);
}

TRVAnsiString TRVRectItemInfo::GetRVFHeaderTail(TCustomRVData* ARVData) { return std::to_string(Integer(VAlign)); }

bool TRVRectItemInfo::ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings,
                                        bool& AssStyleNameUsed) {
  if (*P == 0 || *P == '\r' || *P == '\n') {
    VAlign = rvvaBaseline;
    return true;
  }
  Integer v;
  if (!RVFReadIntegerA(P, v)) return false;
  // An alignment this program does not know (a damaged or newer file) sits on the baseline.
  VAlign = v >= rvvaBaseline && v <= rvvaRight ? static_cast<TRVVAlign>(v) : rvvaBaseline;
  return true;
}

bool TRVRectItemInfo::SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) {
  switch (Prop) {
    case rvepVShift:
      VShift = Value;
      return true;
    case rvepVShiftAbs:
      VShiftAbs = Value != 0;
      return true;
    case rvepSpacing:
      Spacing = std::max(Value, 0);
      return true;
    case rvepBorderWidth:
      BorderWidth = std::max(Value, 0);
      return true;
    case rvepOuterHSpacing:
      OuterHSpacing = std::max(Value, 0);
      return true;
    case rvepOuterVSpacing:
      OuterVSpacing = std::max(Value, 0);
      return true;
    case rvepColor:
      BackgroundColor = Value;
      return true;
    case rvepBorderColor:
      BorderColor = Value;
      return true;
    case rvepVAlign:
      if (Value < rvvaBaseline || Value > rvvaRight) return false;
      VAlign = static_cast<TRVVAlign>(Value);
      return true;
    default:
      return TRVSimpleRectItemInfo::SetExtraIntProperty(Prop, Value);
  }
}

bool TRVRectItemInfo::GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const {
  switch (Prop) {
    case rvepVShift: Value = VShift; return true;
    case rvepVShiftAbs: Value = VShiftAbs ? 1 : 0; return true;
    case rvepSpacing: Value = Spacing; return true;
    case rvepBorderWidth: Value = BorderWidth; return true;
    case rvepOuterHSpacing: Value = OuterHSpacing; return true;
    case rvepOuterVSpacing: Value = OuterVSpacing; return true;
    case rvepColor: Value = BackgroundColor; return true;
    case rvepBorderColor: Value = BorderColor; return true;
    case rvepVAlign: Value = VAlign; return true;
    default: return TRVSimpleRectItemInfo::GetExtraIntProperty(Prop, Value);
  }
}

Integer TRVRectItemInfo::GetRVFExtraPropertyCount() const {
  return TRVSimpleRectItemInfo::GetRVFExtraPropertyCount() + (VShift != 0) + VShiftAbs + (Spacing != 1) +
         (BorderWidth != 0) + (BorderColor != 0) + (BackgroundColor != clNone) + (OuterHSpacing != 0) +
         (OuterVSpacing != 0);
}

void TRVRectItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TRVSimpleRectItemInfo::SaveRVFExtraProperties(Stream);
  if (VShift != 0) RVWriteRVFExtraIntProperty(Stream, rvepVShift, VShift);
  if (VShiftAbs) RVWriteRVFExtraIntProperty(Stream, rvepVShiftAbs, 1);
  if (Spacing != 1) RVWriteRVFExtraIntProperty(Stream, rvepSpacing, Spacing);
  if (BorderWidth != 0) RVWriteRVFExtraIntProperty(Stream, rvepBorderWidth, BorderWidth);
  if (BorderColor != 0) RVWriteRVFExtraIntProperty(Stream, rvepBorderColor, BorderColor);
  if (BackgroundColor != clNone) RVWriteRVFExtraIntProperty(Stream, rvepColor, BackgroundColor);
  if (OuterHSpacing != 0) RVWriteRVFExtraIntProperty(Stream, rvepOuterHSpacing, OuterHSpacing);
  if (OuterVSpacing != 0) RVWriteRVFExtraIntProperty(Stream, rvepOuterVSpacing, OuterVSpacing);
}

void TRVRectItemInfo::Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                            TCustomRVData* ARVData, bool ForMetafile) {
  Integer w = dli && RVDrawItemObjectWidthHook ? RVDrawItemObjectWidthHook(dli) : 0;
  Integer h = dli && RVDrawItemObjectHeightHook ? RVDrawItemObjectHeightHook(dli) : 0;
  PaintDef(X, Y, w, h, Canvas, State, ARVData, true);
}

void TRVRectItemInfo::PaintDef(Integer X, Integer Y, Integer W, Integer H, TCanvas* Canvas,
                               TRVItemDrawStates State, TCustomRVData* ARVData, bool PaintBackground) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!style || !Canvas) return;
  auto screen = [&](TColor c) { return ARVData->GetActualColor(c); };
  TRVGraphicInterface* gi = style->GraphicInterface();
  Integer ppi = ARVData->GetPixelsPerInch();
  Integer h = style->GetAsPixels(OuterHSpacing, ppi, 1);
  Integer v = style->GetAsPixels(OuterVSpacing, ppi, 1);
  if (PaintBackground) {
    TColor color = clNone;
    Integer e = 0;
    if (State.Contains(rvidsSelected)) {
      color = State.Contains(rvidsControlFocused) ? style->SelColor() : style->InactiveSelColor();
      e = 1;
    }
    if (color == clNone) color = BackgroundColor;
    if (color != clNone) {
      Canvas->Brush()->SetStyle(bsSolid);
      Canvas->Brush()->SetColor(screen(color));
      gi->FillRect(Canvas, TRect(X + h - e, Y + v - e, X + W + e - h, Y + H + e - v));
    }
  }
  if (BorderWidth > 0 && BorderColor != clNone) {
    Integer bw = std::max(style->GetAsPixels(BorderWidth, ppi, 1), 1);
    Canvas->Pen()->SetWidth(bw);
    Canvas->Pen()->SetColor(screen(BorderColor));
    Canvas->Pen()->SetStyle(psInsideFrame);
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Rectangle(X + h, Y + v, X + W - h, Y + H - v);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
  }
  if (State.Contains(rvidsCurrent) && style->CurrentItemColor() != clNone) {
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(screen(style->CurrentItemColor()));
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Rectangle(X - 1, Y - 1, X + W + 1, Y + H + 1);
  }
  if (Hidden) RVDrawHiddenUnderline(Canvas, screen(style->TextStyles()->GetItem(0)->Color()), X, X + W, Y + H + 1, gi);
}

TRVAnsiString TRVRectItemInfo::GetVShiftCSS(TRVStyle* ARVStyle) {
  if (VShift == 0 || VAlign != rvvaBaseline) return {};
  Integer ih = GetImageHeight(ARVStyle, 96);
  if (ih == 0) return {};
  if (VShiftAbs && ARVStyle) return "vertical-align : " + ARVStyle->GetCSSSize(VShift) + ";";
  return "vertical-align : " + std::to_string(MulDiv(ih, VShift, 100)) + "px;";
}

TRVAnsiString TRVRectItemInfo::GetVAlignCSS() const {
  const char* value = nullptr;
  switch (VAlign) {
    case rvvaMiddle:
    case rvvaAbsMiddle: value = "middle"; break;
    case rvvaAbsTop: value = "text-top"; break;
    case rvvaAbsBottom: value = "text-bottom"; break;
    case rvvaLeft: value = "left"; break;
    case rvvaRight: value = "right"; break;
    default: return {};
  }
  const char* prop = VAlign == rvvaLeft || VAlign == rvvaRight ? "float" : "vertical-align";
  return TRVAnsiString(prop) + ": " + value + ";";
}

void TRVRectItemInfo::GetCSS(TRVStyle* ARVStyle, bool SpacingInSize, TRVAnsiString& CSS, bool NoBackground) {
  CSS.clear();
  auto add = [&](const TRVAnsiString& s) {
    if (s.empty()) return;
    if (!CSS.empty()) CSS += " ";
    CSS += s;
  };
  auto size = [&](TRVStyleLength v) { return ARVStyle ? ARVStyle->GetCSSSize(v) : std::to_string(v) + "px"; };
  add(GetVShiftCSS(ARVStyle));
  add(GetVAlignCSS());
  if (Hidden) add("display: none;");
  if (Spacing > 0 && !SpacingInSize) add("padding : " + size(Spacing) + ";");
  if (BackgroundColor != clNone && !NoBackground) add("background-color : " + RVGetCSSBackColorStr(BackgroundColor) + ";");
  if (BorderWidth > 0) add("border : " + RVGetHTMLColorStrA(BorderColor, false) + " solid " + size(BorderWidth) + ";");
  if (OuterHSpacing > 0 || OuterVSpacing > 0) add("margin : " + size(OuterVSpacing) + " " + size(OuterHSpacing) + ";");
}

TRVAnsiString RVGetHTMLAlignAttribute(TRVVAlign VAlign, bool XHTML, bool UseCSS) {
  if (UseCSS) return {};
  const char* v = nullptr;
  switch (VAlign) {
    case rvvaMiddle: v = "middle"; break;
    case rvvaAbsTop: v = "top"; break;
    case rvvaAbsBottom: v = "absbottom"; break;
    case rvvaAbsMiddle: v = "absmiddle"; break;
    case rvvaLeft: v = "left"; break;
    case rvvaRight: v = "right"; break;
    default: return {};
  }
  return XHTML ? TRVAnsiString(" align=\"") + v + "\"" : TRVAnsiString(" align=") + v;
}
