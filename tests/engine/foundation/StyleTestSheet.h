// A small style sheet for the tests of styles and style collections: a component that owns a
// text style collection and answers the units and options that styles ask of their sheet.
#pragma once

#include "ComponentStream.h"
#include "Persistent.h"
#include "RVFontInfo.h"
#include "RVStyleInfos.h"

class TTestStyleSheet : public TComponent, public TRVStyleSheetBase {
  RV_DECLARE_CLASS(TTestStyleSheet)
  RV_DECLARE_PUBLISHED
 public:
  TTestStyleSheet() : TComponent(nullptr), FTextStyles(TFontInfo::StaticClass(), this) {}
  TFontInfos* TextStyles() const { return const_cast<TFontInfos*>(&FTextStyles); }
  TRVStyle* AsRVStyle() override { return nullptr; }

 private:
  TFontInfos FTextStyles;
};
