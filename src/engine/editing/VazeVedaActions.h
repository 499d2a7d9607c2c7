// The control panel of the user-interface actions: for now the part that the message table and
// its languages use (the panel's language and the forty colour names of its colour pickers,
// and the default panel that lookups fall back to). The actions themselves grow it later.
#pragma once

#include "System.h"

constexpr int RVA_COLOR_COUNT = 40;

struct TRVAColorName {
  const char16_t* Name;  // text of the panel's language, or the built-in English name
  TColor Color;
};

class TRVAControlPanel : public TObject {
  RV_DECLARE_CLASS(TRVAControlPanel)
 public:
  // Takes the language of the default panel, or the default language when there is no panel;
  // becomes the default panel when there is none yet or the default is the start-up panel.
  explicit TRVAControlPanel(TObject* owner = nullptr);
  // When this is the default panel, the start-up panel becomes the default again.
  ~TRVAControlPanel() override;
  Integer LanguageIndex() const { return FLanguageIndex; }
  // Stores the index and renames the colours: below 0 the built-in English names, otherwise the
  // texts of the colour messages in that language. A bad index raises the list-index error and
  // leaves the panel as it was.
  void SetLanguageIndex(Integer value);
  TRVAColorName ColorNames[RVA_COLOR_COUNT];

 private:
  Integer FLanguageIndex = -1;
};

// The panel that actions and lookups use when they are given none; nullptr when none exists.
TRVAControlPanel* RVAGetDefaultControlPanel();
// The unit's start-up (the start-up panel, in the language known by then) and its finalization.
void RVAInitializeControlPanel();
void RVAFinalizeControlPanel();
