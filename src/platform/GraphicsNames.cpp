#include "GraphicsNames.h"

#include "SysUtils.h"

namespace {

struct TColorIdent {
  TColor value;
  const char16_t* name;
};

const TColorIdent kColors[] = {
    {clBlack, u"clBlack"}, {clMaroon, u"clMaroon"}, {clGreen, u"clGreen"}, {clOlive, u"clOlive"},
    {clNavy, u"clNavy"}, {clPurple, u"clPurple"}, {clTeal, u"clTeal"}, {clGray, u"clGray"},
    {clSilver, u"clSilver"}, {clRed, u"clRed"}, {clLime, u"clLime"}, {clYellow, u"clYellow"},
    {clBlue, u"clBlue"}, {clFuchsia, u"clFuchsia"}, {clAqua, u"clAqua"}, {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"}, {clSkyBlue, u"clSkyBlue"}, {clCream, u"clCream"},
    {clMedGray, u"clMedGray"}, {clActiveBorder, u"clActiveBorder"}, {clActiveCaption, u"clActiveCaption"},
    {clAppWorkSpace, u"clAppWorkSpace"}, {clBackground, u"clBackground"}, {clBtnFace, u"clBtnFace"},
    {clBtnHighlight, u"clBtnHighlight"}, {clBtnShadow, u"clBtnShadow"}, {clBtnText, u"clBtnText"},
    {clCaptionText, u"clCaptionText"}, {clDefault, u"clDefault"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"}, {clGrayText, u"clGrayText"},
    {clHighlight, u"clHighlight"}, {clHighlightText, u"clHighlightText"}, {clHotLight, u"clHotLight"},
    {clInactiveBorder, u"clInactiveBorder"}, {clInactiveCaption, u"clInactiveCaption"},
    {clInactiveCaptionText, u"clInactiveCaptionText"}, {clInfoBk, u"clInfoBk"}, {clInfoText, u"clInfoText"},
    {clMenu, u"clMenu"}, {clMenuBar, u"clMenuBar"}, {clMenuHighlight, u"clMenuHighlight"},
    {clMenuText, u"clMenuText"}, {clNone, u"clNone"}, {clScrollBar, u"clScrollBar"},
    {cl3DDkShadow, u"cl3DDkShadow"}, {cl3DLight, u"cl3DLight"}, {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"}, {clWindowText, u"clWindowText"},
};

}  // namespace

bool ColorToIdent(TColor color, UnicodeString& ident) {
  for (const TColorIdent& c : kColors)
    if (c.value == color) {
      ident = c.name;
      return true;
    }
  return false;
}

bool IdentToColor(const UnicodeString& ident, TColor& color) {
  for (const TColorIdent& c : kColors)
    if (SameText(ident, c.name)) {
      color = c.value;
      return true;
    }
  return false;
}

UnicodeString ColorToString(TColor color) {
  UnicodeString s;
  if (ColorToIdent(color, s)) return s;
  return u"$" + IntToHex(static_cast<Int64>(static_cast<uint32_t>(color)), 8);
}

TColor StringToColor(const UnicodeString& s) {
  TColor c;
  if (IdentToColor(s, c)) return c;
  Int64 v = StrToInt64(s);
  return static_cast<TColor>(static_cast<uint32_t>(v));
}
