// Controls on a form of their own, with the RTF and DocX writers installed; what they read from
// RTF adds the styles it needs. Shared by the tests that move documents between formats.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVDocXPackage.h"
#include "RVRTFProps.h"
#include "RVRTFWriter.h"
#include "RVStyle.h"

class ControlsOnFormTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    RVInstallRTFWriter();
    RVInstallDocXPackageWriter();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 700, 500);
  }
  // A viewer or an editor on the form, owned by it.
  template <class TControl>
  TControl* MakeControl(TRVStyle* Style) {
    auto* c = new TControl(Form.get());
    c->SetParent(Form.get());
    c->SetBounds(0, 0, 500, 300);
    c->SetStyle(Style);
    c->RTFReadProperties()->SetTextStyleMode(rvrsAddIfNeeded);
    c->RTFReadProperties()->SetParaStyleMode(rvrsAddIfNeeded);
    return c;
  }

  std::unique_ptr<TForm> Form;
};
