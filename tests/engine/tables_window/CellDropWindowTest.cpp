// Text dragged with the mouse onto cells of a shown editor's tables, one and two tables deep:
// from a paragraph of the editor, from the editor's open cell and from a second editor, moved and
// copied (Control held once the drag runs). The text lands in the cell, a move takes its source
// away once, each editor that changed takes its part back in one undo step, and after the drop
// and after each undo the saved bytes of both editors are those of the same documents built
// afresh.
//
// On a display the drag runs through the X server: the pointer goes over the cell and the button
// is let go there. Offscreen, where Qt runs no drag loop, the drag's data comes to the editor as
// Qt's drag and drop events at the same points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "Ole2.h"
#include "RVDragDrop.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "DragWindowTest.h"
#include "RealInput.h"
#include "WinUser.h"
#include "WindowInternal.h"
#include "engine/editing_window/ShownEditor.h"

namespace {

// The texts of the target editor that a drop may change: its first paragraph, cell (0, 0),
// cell (0, 1), and cell (1, 0) of the table nested in cell (1, 1).
struct TTargetTexts {
  TRVUnicodeString Before = u"before", Cell00 = u"cell zero", Cell01 = u"cell one", Inner10 = u"inner one";
};

// After "before": a 2 x 2 table whose cell (1, 1) holds a 2 x 1 table, "after".
void AddTables(TCustomRVData& Doc, const TTargetTexts& T) {
  auto table = std::make_unique<TRVTableItemInfo>(2, 2, &Doc);
  const TRVUnicodeString texts[] = {T.Cell00, T.Cell01, u"cell two"};
  for (Integer i = 0; i < 4; ++i) {
    TRVTableCellData* cell = table->GetCells(i / 2, i % 2);
    cell->Clear();
    if (i < 3) {
      cell->AddNL(texts[i], 0, 0);
      continue;
    }
    auto inner = std::make_unique<TRVTableItemInfo>(2, 1, cell);
    for (Integer r = 0; r < 2; ++r) {
      inner->GetCells(r, 0)->Clear();
      inner->GetCells(r, 0)->AddNL(r == 0 ? u"inner zero" : T.Inner10, 0, 0);
    }
    cell->AddItem(u"", std::move(inner));
  }
  Doc.AddItem(u"", std::move(table));
  Doc.AddNL(u"after", 0, 0);
}

std::string SavedBytes(TCustomVazeVeda* V) {
  TRVMemoryStream s;
  V->SaveRVFToStream(s, false);
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

enum class TSource { Paragraph, OpenCell, OtherEditor };

struct TCase {
  const char* Name;
  TSource Source;
  bool Copy;
  bool Nested;  // onto the cell of the inner table
};

class CellDropWindowTest : public DragWindowTest {
 protected:
  // A form at 40,40 with the target editor E on the left and the source editor S on the right,
  // shown and active.
  bool Show() {
    if (!ShowEditorWithText(Form, Style, TTargetTexts().Before, E, 280, 400, 260, 840)) return false;
    AddTables(*E->RVData, TTargetTexts());
    S = new RUrozEzadEdit(Form.get());
    S->SetParent(Form.get());
    S->SetStyle(&Style);
    S->SetBounds(420, 0, 400, 260);
    // Its window, made on a shown form, starts it with an empty line.
    S->Clear();
    S->AddNL(u"source words", 0, 0);
    E->Format();
    S->Format();
    QApplication::processEvents();
    return true;
  }
  // What an editor of the same style sheet saves of the target document with these texts, and
  // of the source editor's document.
  std::string Fresh(const TTargetTexts& T) {
    RUrozEzadEdit fresh(nullptr);
    fresh.SetStyle(&Style);
    fresh.AddNL(T.Before, 0, 0);
    AddTables(*fresh.RVData, T);
    return SavedBytes(&fresh);
  }
  std::string FreshSource() {
    RUrozEzadEdit fresh(nullptr);
    fresh.SetStyle(&Style);
    fresh.AddNL(u"source words", 0, 0);
    return SavedBytes(&fresh);
  }
  static QPoint Global(TCustomVazeVeda* V, const TPoint& Client) {
    return V->Widget()->Client->mapToGlobal(QPoint(Client.X, Client.Y));
  }
  // The client point of V just right of the caret stop before Offs of the first item of Data (a
  // document of V's or one laid out in it), half way down its line.
  static TPoint StopPoint(TCustomVazeVedaEdit* V, TCustomRVFormattedData* Data, Integer Offs) {
    Integer x = 0, top = 0, bottom = 0, left = 0, upper = 0;
    Data->GetCoordsOf(0, Offs, x, top, bottom);
    // A cell editor's own document is its client area, unscrolled; a cell laid out in V lies at
    // the cell's place in V's document.
    if (Data == V->RVData && V != V->RootEditor()) return TPoint(x + 1, (top + bottom) / 2);
    Data->GetOriginEx(left, upper);
    return V->DocumentToClient(TPoint(left + x + 1, upper + (top + bottom) / 2));
  }

  TRVStyle Style;
  RUrozEzadEdit* E = nullptr;
  RUrozEzadEdit* S = nullptr;
};

TEST_F(CellDropWindowTest, TextDroppedOntoACellLandsThereAndUndoesPerEditor) {
  const TCase cases[] = {
      {"paragraph moved onto a cell", TSource::Paragraph, false, false},
      {"paragraph copied onto a cell", TSource::Paragraph, true, false},
      {"paragraph moved onto a nested cell", TSource::Paragraph, false, true},
      {"paragraph copied onto a nested cell", TSource::Paragraph, true, true},
      {"open cell moved onto a cell", TSource::OpenCell, false, false},
      {"open cell copied onto a cell", TSource::OpenCell, true, false},
      {"open cell moved onto a nested cell", TSource::OpenCell, false, true},
      {"open cell copied onto a nested cell", TSource::OpenCell, true, true},
      // From another editor a drag without Control copies too: only a drag within an editor moves.
      {"other editor's text dragged onto a cell", TSource::OtherEditor, false, false},
      {"other editor's text copied onto a cell", TSource::OtherEditor, true, false},
      {"other editor's text dragged onto a nested cell", TSource::OtherEditor, false, true},
      {"other editor's text copied onto a nested cell", TSource::OtherEditor, true, true},
  };
  const bool display = QGuiApplication::platformName() == QStringLiteral("xcb");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The press that starts this drag must not make a double click with the one before.
    QTest::qWait(int(GetDoubleClickTime()) + 50);
    ASSERT_TRUE(Show());
    TRealInput input(Form->Widget()->Widget);
    const std::string sourceBytes = FreshSource();
    ASSERT_EQ(SavedBytes(E), Fresh(TTargetTexts()));
    ASSERT_EQ(SavedBytes(S), sourceBytes);
    auto* table = static_cast<TRVTableItemInfo*>(E->RVData->GetItem(1));
    auto* inner = static_cast<TRVTableItemInfo*>(table->GetCells(1, 1)->GetItem(0));
    TRVTableCellData* target = c.Nested ? inner->GetCells(1, 0) : table->GetCells(0, 1);

    // The dragged text, selected, and the point pressed in it; what the drop and a move leave.
    TRVUnicodeString dragged;
    TTargetTexts afterMove, afterDrop;
    QPoint from;
    TCustomVazeVeda* sourceControl = nullptr;
    if (c.Source == TSource::Paragraph) {
      E->SetSelectionBounds(0, 1, 0, 4);
      dragged = u"bef";
      afterMove.Before = u"ore";
      from = Global(E, StopPoint(E, E->RVData, 2));
      sourceControl = E;
    } else if (c.Source == TSource::OpenCell) {
      table->EditCell(0, 0);
      TCustomVazeVedaEdit* cell = E->InplaceEditEditor();
      ASSERT_NE(cell, nullptr);
      cell->SetSelectionBounds(0, 6, 0, 9);
      QApplication::processEvents();
      dragged = u"zer";
      afterMove.Cell00 = u"cell o";
      from = Global(cell, StopPoint(cell, cell->RVData, 7));
      sourceControl = cell;
    } else {
      S->SetSelectionBounds(0, 1, 0, 4);
      dragged = u"sou";
      from = Global(S, StopPoint(S, S->RVData, 2));
      sourceControl = S;
    }
    ASSERT_EQ(sourceControl->GetSelText(), dragged);
    const bool moves = !c.Copy && c.Source != TSource::OtherEditor;
    afterDrop = moves ? afterMove : TTargetTexts();
    (c.Nested ? afterDrop.Inner10 : afterDrop.Cell01).insert(2, dragged);
    const QPoint over = Global(E, StopPoint(E, target, 3));
    auto caretThere = [&] {
      TRVDragDropCaretInfo* info = E->RVData->GetDragDropCaretInfo();
      return info && info->RVData == target && info->ItemNo == 0 && info->ItemOffs == 3;
    };

    bool dropped = false, caretSeen = false;
    QTimer mover;
    int ticks = 0, held = 0;
    if (display) {
      // Once the drag runs, the pointer goes over the cell (to and fro by a pixel, as a hand holds
      // it), Control goes down for a copy, and the button is let go once the drop caret stands
      // there.
      QObject::connect(&mover, &QTimer::timeout, [&] {
        if (!E->RVData->IsDragging() && !S->RVData->IsDragging()) return;
        if (ticks == 0 && c.Copy) input.HoldControl(true);
        input.MoveTo(over + QPoint(ticks++ % 2, 0));
        if (!caretThere() && ticks < 60) return;
        // A few more moves at the spot, so that the drag has answered with Control held.
        if (++held < 4 && ticks < 60) return;
        mover.stop();
        input.MoveTo(over);
        QTest::qWait(50);
        caretSeen = caretThere();
        dropped = true;
        input.Release();
      });
      mover.start(50);
      QTimer::singleShot(15000, [] { QDrag::cancel(); });
    } else {
      RVDragTestHook = [&](QMimeData* Mime, DWORD) -> DWORD {
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        const Qt::KeyboardModifiers keys = c.Copy ? Qt::ControlModifier : Qt::NoModifier;
        QWidget* client = E->Widget()->Client;
        const QPoint at = client->mapFromGlobal(over);
        QDragEnterEvent enter(at, actions, Mime, Qt::LeftButton, keys);
        QApplication::sendEvent(client, &enter);
        QDragMoveEvent move(at, actions, Mime, Qt::LeftButton, keys);
        QApplication::sendEvent(client, &move);
        QApplication::processEvents();
        caretSeen = caretThere();
        QDropEvent drop(QPointF(at), actions, Mime, Qt::LeftButton, keys);
        QApplication::sendEvent(client, &drop);
        dropped = true;
        if (!drop.isAccepted()) return DROPEFFECT_NONE;
        return drop.dropAction() == Qt::MoveAction ? DWORD(DROPEFFECT_MOVE) : DWORD(DROPEFFECT_COPY);
      };
    }
    input.Press(from);
    input.MoveTo(from + QPoint(GetSystemMetrics(SM_CXDRAG) + 2, 0));
    // The drag starts from the message queue, once the move has been handled, and ends with it
    // (given time on a busy machine: the desktop's drag answers asynchronously).
    for (QElapsedTimer waited; !waited.isValid() || waited.elapsed() < 20000;) {
      if (!waited.isValid()) waited.start();
      Application()->ProcessMessages();
      if (dropped && !E->RVData->IsDragging() && !S->RVData->IsDragging()) break;
      QTest::qWait(5);
    }
    QTest::qWait(50);
    if (display) {
      input.HoldControl(false);
    } else {
      input.Release();
    }
    Application()->ProcessMessages();
    QApplication::processEvents();
    RVDragTestHook = nullptr;
    ASSERT_TRUE(dropped);
    EXPECT_TRUE(caretSeen);

    EXPECT_EQ(SavedBytes(E), Fresh(afterDrop));
    EXPECT_EQ(SavedBytes(S), sourceBytes);
    TCustomVazeVedaEdit* cellEditor = E->TopLevelEditor();
    ASSERT_NE(cellEditor, E);
    EXPECT_EQ(cellEditor->GetSelText(), dragged);

    // The cell's editor takes the insertion back, then the editor its move.
    auto undo = [&](TCustomVazeVedaEdit* Editor) {
      Editor->DoUndo(false);
      // Steps handed to a cell editor are replayed from its messages.
      Application()->ProcessMessages();
      QApplication::processEvents();
    };
    undo(E);
    EXPECT_EQ(SavedBytes(E), Fresh(moves ? afterMove : TTargetTexts()));
    if (moves) {
      undo(E);
      EXPECT_EQ(SavedBytes(E), Fresh(TTargetTexts()));
    }
    EXPECT_EQ(E->UndoAction(), rvutNone);
    EXPECT_EQ(S->UndoAction(), rvutNone);
    EXPECT_EQ(SavedBytes(S), sourceBytes);
    Form.reset();
    QApplication::processEvents();
  }
}

}  // namespace
