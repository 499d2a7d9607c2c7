// Common dialogs: the colour dialog.
#pragma once

#include "Graphics.h"
#include "Persistent.h"

class TColorDialog : public TComponent {
  RV_DECLARE_CLASS(TColorDialog)
 public:
  using TComponent::TComponent;
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  // Shows the desktop's colour dialog with Color; true when the user chose one (Color then holds
  // it).
  virtual bool Execute();

 private:
  TColor FColor = clBlack;
};

// The desktop's colour dialog (qt/DialogsQt.cpp): false when cancelled or when no dialog can be
// shown.
bool RVHostChooseColor(TColor& Color);
