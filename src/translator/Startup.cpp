#include "Startup.h"

#include "RVALocalize.h"
#include "RVPageLayoutMessages.h"
#include "ParaListRVFrm.h"
#include "RVATables.h"
#include "VazeVedaActions.h"

#include <functional>
#include <vector>

#include "RVControls.h"
#include "RVGrHandler.h"
#include "RVStartupRegistrations.h"
#include "RVStyle.h"
#include "RVThumbMaker.h"
#include "RVUni.h"
#include "RVUniscribe.h"

namespace {
std::vector<std::function<void()>>& Finalizations() {
  static std::vector<std::function<void()>> list;
  return list;
}
bool gInitialized = false;
}  // namespace

void RunUnitInitializations() {
  if (gInitialized) return;
  gInitialized = true;
  // Each unit's initialization is called here in dependency order, and pushes its finalization
  // onto Finalizations().

  // The engine: the visual-style binding and the clipboard formats come first.
  RVBindVisualStyles();
  Finalizations().push_back(RVUnbindVisualStyles);
  RVRegisterClipboardFormats();
  // The picture-class registry (with the picture classes registered by name) and the thumbnail
  // maker, before anything creates pictures.
  RVCreateGraphicHandler();
  Finalizations().push_back(RVFreeGraphicHandler);
  RVCreateThumbnailMaker();
  Finalizations().push_back(RVFreeThumbnailMaker);
  // The script-string service, before the factory that creates style sheets' interfaces.
  RVLoadUniscribe();
  Finalizations().push_back(RVFreeUniscribe);
  // The style unit's graphic-interface factory.
  RVCreateGraphicInterfaceFactory();
  Finalizations().push_back(RVFreeGraphicInterfaceFactory);
  // Which system generation runs, before anything reads the flags.
  RVInitOSVersionFlags();
  // The message table: "English (US)", then the languages of ".\Lang\*.lang".
  RVAInitializeLanguages();
  Finalizations().push_back(RVAFinalizeLanguages);
  // The actions' units: the default bullets, the dialogs' shared picture (made on demand, freed
  // at the end), then the hooks and the start-up control panel, in the language known by now.
  RVACreateDefaultBullets();
  Finalizations().push_back(RVAFreeDefaultBullets);
  Finalizations().push_back(RVAFreeCachedPicture);
  RVAInitializeControlPanel();
  Finalizations().push_back(RVAFinalizeControlPanel);
  // The page-layout texts of every language.
  RVInitializePageLayoutMessages();
  Finalizations().push_back(RVFinalizePageLayoutMessages);
  // The controls painter, last, ready for the owner-drawn controls.
  RVCreateControlsPainter();
  Finalizations().push_back(RVFreeControlsPainter);
}

void RunUnitFinalizations() {
  if (!gInitialized) return;
  auto& fin = Finalizations();
  while (!fin.empty()) {
    auto f = std::move(fin.back());
    fin.pop_back();
    f();
  }
  gInitialized = false;
}
