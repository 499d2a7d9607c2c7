/*
 * Ties a popup button to its properties object; either one's destructor breaks the tie through the
 * same setter.
 */
#include "RVPopup.h"

RV_IMPLEMENT_CLASS(TRVSmartPopupProperties, TPersistent)
RV_IMPLEMENT_CLASS(TRVSmartPopupButton, TCustomControl)

TRVSmartPopupProperties::~TRVSmartPopupProperties() {
  if (FButton) FButton->SetSmartPopupProperties(nullptr);
}

TRVSmartPopupButton::TRVSmartPopupButton(TComponent* AOwner) : TCustomControl(AOwner) {}

TRVSmartPopupButton::~TRVSmartPopupButton() { SetSmartPopupProperties(nullptr); }

void TRVSmartPopupButton::SetSmartPopupProperties(TRVSmartPopupProperties* Value) {
  // Without the comparison, a button already replaced by another would clear its successor's link.
  if (FSmartPopupProperties && FSmartPopupProperties->FButton == this) FSmartPopupProperties->FButton = nullptr;
  FSmartPopupProperties = Value;
  if (Value) Value->FButton = this;
}
