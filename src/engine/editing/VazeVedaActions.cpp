#include "VazeVedaActions.h"

#include "RVAEnglishMessages.h"
#include "RVALocalize.h"

RV_IMPLEMENT_CLASS(TRVAControlPanel, TObject)

namespace {

TRVAControlPanel* gDefaultPanel = nullptr;
TRVAControlPanel* gStartupPanel = nullptr;

// The colours of the colour pickers; their names are messages rvam_cl_Black .. rvam_cl_White.
constexpr TColor kColors[RVA_COLOR_COUNT] = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x969696,
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF};

static_assert(rvam_cl_White - rvam_cl_Black + 1 == RVA_COLOR_COUNT);
static_assert(rvam_cl_Black == 365);

// How the message lookups, a layer below, reach the panels.
class TPanelsForMessages final : public IRVAControlPanels {
 public:
  TRVAControlPanel* GetDefaultPanel() override { return gDefaultPanel; }
  Integer GetLanguageIndex(TRVAControlPanel* panel) override { return panel->LanguageIndex(); }
  void SetLanguageIndex(TRVAControlPanel* panel, Integer index) override { panel->SetLanguageIndex(index); }
};

}  // namespace

TRVAControlPanel::TRVAControlPanel(TObject* owner) {
  // Installed by the first panel rather than at start-up: no panel can exist before it, and no
  // order of static initialisation can leave a panel unseen.
  static TPanelsForMessages panels;
  RVAControlPanels = &panels;
  for (int i = 0; i < RVA_COLOR_COUNT; i++) ColorNames[i] = {EnglishMessages[rvam_cl_Black + i], kColors[i]};
  SetLanguageIndex(gDefaultPanel ? gDefaultPanel->LanguageIndex() : RVADefaultLanguageIndex);
  if (!gDefaultPanel || gDefaultPanel == gStartupPanel) gDefaultPanel = this;
}

TRVAControlPanel::~TRVAControlPanel() {
  if (gDefaultPanel == this) gDefaultPanel = gStartupPanel == this ? nullptr : gStartupPanel;
}

void TRVAControlPanel::SetLanguageIndex(Integer value) {
  const char16_t* names[RVA_COLOR_COUNT];
  if (value < 0) {
    for (int i = 0; i < RVA_COLOR_COUNT; i++) names[i] = EnglishMessages[rvam_cl_Black + i];
  } else {
    // Looked up before anything changes, so that a bad index leaves the panel usable.
    const TRVAMessages& texts = *RVAGetLanguage(value)->Messages;
    for (int i = 0; i < RVA_COLOR_COUNT; i++) names[i] = texts[rvam_cl_Black + i].c_str();
  }
  FLanguageIndex = value;
  for (int i = 0; i < RVA_COLOR_COUNT; i++) ColorNames[i] = {names[i], kColors[i]};
}

TRVAControlPanel* RVAGetDefaultControlPanel() { return gDefaultPanel; }

void RVAInitializeControlPanel() {
  if (gStartupPanel) return;
  gStartupPanel = new TRVAControlPanel();
}

void RVAFinalizeControlPanel() {
  TRVAControlPanel* panel = gStartupPanel;
  gStartupPanel = nullptr;
  if (gDefaultPanel == panel) gDefaultPanel = nullptr;
  delete panel;
}
