// A viewer with a style sheet on a shown form, for the tests of the viewer's own operations.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVThread.h"
#include "Threads.h"
#include "VazeVeda.h"

class ViewerOnFormTest : public testing::Test {
 protected:
  // The viewer is Width x Height at the form's top left.
  void MakeViewer(Integer Width, Integer Height) {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 600, 500);
    V = new RUrozEzad(Form.get());
    V->SetParent(Form.get());
    V->SetBounds(0, 0, Width, Height);
    V->SetStyle(&Style);
    Form->Show();
  }
  void TearDown() override { Form.reset(); }
  // Serves the live-spelling worker until it has walked the whole document and paused itself.
  bool WaitLiveSpellingIdle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    TRVWordEnumThread* thread = V->FWordEnumThread.get();
    while (std::chrono::steady_clock::now() < end) {
      CheckSynchronize(2);
      if (thread->Suspended() && thread->GetWorkingStatus() == 0) return true;
    }
    return false;
  }
  RUrozEzadRVData& D() { return *V->RVData; }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
};
