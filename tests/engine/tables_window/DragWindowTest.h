// Tests of a form shown through the X server whose drags a test may take over (RVDragTestHook):
// the hook and the form go when the test ends, before the next one shows its own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "Forms.h"
#include "GuiApplication.h"
#include "WindowInternal.h"

class DragWindowTest : public testing::Test {
 protected:
  void SetUp() override { RVEnsureGuiApplication(); }
  void TearDown() override {
    RVDragTestHook = nullptr;
    Form.reset();
    QApplication::processEvents();
  }

  std::unique_ptr<TForm> Form;
};
