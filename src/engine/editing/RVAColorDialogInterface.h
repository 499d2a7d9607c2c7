// The colour dialog that actions show, supplied by the application through a component of its
// own that implements the three-argument Execute.
#pragma once

#include "Persistent.h"
#include "RVFuncs.h"

// Opacity of a colour that has none of its own.
constexpr TRVOpacity RVOpaque = 100000;

class TRVACustomColorDialogInterface : public TComponent {
  RV_DECLARE_CLASS(TRVACustomColorDialogInterface)
 public:
  using TComponent::TComponent;
  // Shows the dialog for Color (and Opacity when UseOpacity); true when the user chose.
  virtual bool Execute(TColor& Color, TRVOpacity& Opacity, bool UseOpacity);
  bool Execute(TColor& Color, TRVOpacity& Opacity) { return Execute(Color, Opacity, true); }
  // Without opacity: the dialog sees a fully opaque colour.
  bool Execute(TColor& Color) {
    TRVOpacity opacity = RVOpaque;
    return Execute(Color, opacity, false);
  }
};
