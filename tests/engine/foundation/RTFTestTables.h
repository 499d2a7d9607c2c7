// RTF tables for the tests of the writers below the RTF writer: colours and fonts in plain lists,
// the window-text colour first (colour 0, RTF's automatic colour) as an export fills them, and
// -1 for what no one added.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "Graphics.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVRTFSave.h"
#include "RVStyleValues.h"

class TTestRTFTables : public TCustomRVRTFTables {
 public:
  TTestRTFTables() { AddColor(clWindowText); }
  void ClearColors() override { Colors.clear(); }
  void ClearFonts() override { Fonts.clear(); }
  void AddColor(TColor Color) override {
    if (Color != clNone && IndexOf(Colors, Color) < 0) Colors.push_back(Color);
  }
  Integer AddFontFromStyle(TCustomRVFontInfo* TextStyle) override {
    return AddUniqueFont(TextStyle->FontName(), TextStyle->Charset());
  }
  Integer AddFontFromStyleEx(TCustomRVFontInfo* TextStyle, TRVFontInfoProperties, bool) override {
    return AddFontFromStyle(TextStyle);
  }
  Integer AddFont(TFont* Font) override { return AddUniqueFont(Font->GetName(), Font->GetCharset()); }
  Integer GetColorIndex(TColor Color) override { return IndexOf(Colors, Color); }
  Integer GetFontStyleIndex(TCustomRVFontInfo* TextStyle) override {
    return IndexOf(Fonts, std::make_pair(UnicodeString(TextStyle->FontName()), TextStyle->Charset()));
  }
  Integer GetFontIndex(TFont* Font) override {
    return IndexOf(Fonts, std::make_pair(UnicodeString(Font->GetName()), Font->GetCharset()));
  }

  // What an export adds for a text style and for a paragraph style, in its order.
  void AddTextStyleColors(const TCustomRVFontInfo& f) {
    for (TColor c : {f.Color(), f.BackColor(), f.HoverColor(), f.HoverBackColor(), f.UnderlineColor(),
                     f.HoverUnderlineColor()})
      AddColor(c);
  }
  void AddParaStyleColors(const TCustomRVParaInfo& p) {
    if (p.Border()->Style() != rvbNone) AddColor(p.Border()->Color());
    AddColor(p.Background()->Color());
  }

  std::vector<TColor> Colors;
  std::vector<std::pair<UnicodeString, TFontCharset>> Fonts;

 private:
  template <typename T>
  static Integer IndexOf(const std::vector<T>& v, const T& x) {
    const auto it = std::find(v.begin(), v.end(), x);
    return it == v.end() ? -1 : Integer(it - v.begin());
  }
  Integer AddUniqueFont(const UnicodeString& Name, TFontCharset Charset) {
    const Integer i = IndexOf(Fonts, std::make_pair(Name, Charset));
    if (i >= 0) return i;
    Fonts.emplace_back(Name, Charset);
    return Integer(Fonts.size()) - 1;
  }
};
