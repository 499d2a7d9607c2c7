// The smart popup button: a small button that a viewer shows next to an item. The root document
// owns the button the viewer made and places it beside its item; its properties object says
// where. How the button looks and what a click does belong to the button's own unit.
#pragma once

#include "Controls.h"

class TCustomRVData;
class TCustomRVItemInfo;
class TRVScroller;
class TRVSmartPopupButton;

enum TRVSmartPopupPosition { rvsppTopLeft, rvsppTopRight, rvsppBottomRight, rvsppBottomLeft };

class TRVSmartPopupProperties : public TPersistent {
  RV_DECLARE_CLASS(TRVSmartPopupProperties)
 public:
  TRVSmartPopupProperties() = default;
  ~TRVSmartPopupProperties() override;
  TRVSmartPopupPosition Position() const { return FPosition; }
  void SetPosition(TRVSmartPopupPosition Value) { FPosition = Value; }

  // The button that uses these properties (nullptr for none).
  TRVSmartPopupButton* FButton = nullptr;
  TRVSmartPopupPosition FPosition = rvsppBottomRight;
  // The owning viewer.
  TRVScroller* VazeVeda = nullptr;
};

class TRVSmartPopupButton : public TCustomControl {
  RV_DECLARE_CLASS(TRVSmartPopupButton)
 public:
  explicit TRVSmartPopupButton(TComponent* AOwner = nullptr);
  // The properties forget the button.
  ~TRVSmartPopupButton() override;
  TRVSmartPopupProperties* SmartPopupProperties() const { return FSmartPopupProperties; }
  // Links the button and the properties both ways.
  void SetSmartPopupProperties(TRVSmartPopupProperties* Value);

  // The item the button belongs to.
  TCustomRVItemInfo* Item = nullptr;
  TCustomRVData* RVData = nullptr;
  Integer ItemNo = -1;

 private:
  TRVSmartPopupProperties* FSmartPopupProperties = nullptr;
};
