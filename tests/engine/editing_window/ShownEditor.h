// An editor on a shown, active form, holding one paragraph of text, for tests that drive it
// through Qt's own events; and the client point of a caret stop in it.
#pragma once

#include <QApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <memory>

#include "DLines.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "WindowInternal.h"

// Form becomes a form at 40,40, 420 pixels wide unless told otherwise, that owns the editor at
// its top left; false when the window was not shown and activated.
inline bool ShowEditorWithText(std::unique_ptr<TForm>& Form, TRVStyle& Style, const TRVUnicodeString& Text,
                               RUrozEzadEdit*& Editor, Integer FormHeight = 200, Integer EditorWidth = 400,
                               Integer EditorHeight = 180, Integer FormWidth = 420) {
  RVEnsureGuiApplication();
  Form = std::make_unique<TForm>();
  Form->SetBounds(40, 40, FormWidth, FormHeight);
  Editor = new RUrozEzadEdit(Form.get());
  Editor->SetParent(Form.get());
  Editor->SetStyle(&Style);
  Editor->SetBounds(0, 0, EditorWidth, EditorHeight);
  Editor->AddNL(Text, 0, 0);
  Form->Show();
  QWidget* top = Form->Widget()->Widget;
  if (!QTest::qWaitForWindowExposed(top)) return false;
  top->activateWindow();
  if (!QTest::qWaitForWindowActive(top)) return false;
  Editor->Format();
  QApplication::processEvents();
  return true;
}

// The client point, half way down its line, of the caret stop at Offs in item ItemNo (the
// caret is left there).
inline QPoint CaretStopPoint(RUrozEzadEdit* Editor, Integer ItemNo, Integer Offs) {
  TRVEditRVData* data = Editor->EditData();
  data->SetSelectionBounds(ItemNo, Offs, ItemNo, Offs);
  const TRVDrawLineInfo* line = data->DrawItems[data->CaretDrawItemNo];
  return QPoint(data->CharEnds->Items(data->CaretOffs)->X - Editor->HScrollPos(),
                line->Top + line->Height / 2 - Editor->VScrollPos() * Editor->VSmallStep());
}
