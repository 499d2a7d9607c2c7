// An editor on a shown, active form holding a table between two paragraphs, for tests that
// drive tables through Qt's own events.
#pragma once

#include <memory>

#include "RVTable.h"
#include "engine/editing_window/ShownEditor.h"

// Form and Editor as ShowEditorWithText makes them (the editor 400 x 240), holding "before", a
// Rows x Cols table whose cell (r, c) holds Text(r, c), and "after", laid out; false when the
// window was not shown and activated.
template <class TText>
bool ShowEditorWithTable(std::unique_ptr<TForm>& Form, TRVStyle& Style, RUrozEzadEdit*& Editor,
                         TRVTableItemInfo*& Table, Integer Rows, Integer Cols, TText&& Text) {
  if (!ShowEditorWithText(Form, Style, u"before", Editor, 260, 400, 240)) return false;
  auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, Editor->RVData);
  for (Integer r = 0; r < Rows; ++r)
    for (Integer c = 0; c < Cols; ++c) {
      TRVTableCellData* cell = table->GetCells(r, c);
      cell->Clear();
      cell->AddNL(Text(r, c), 0, 0);
    }
  Table = table.get();
  Editor->RVData->AddItem(u"", std::move(table));
  Editor->AddNL(u"after", 0, 0);
  Editor->Format();
  QApplication::processEvents();
  return true;
}
