// Words in table cells under the pointer of a shown window: tables near the top, in the middle
// and at the end of a document taller than the window, one with a table nested in a cell, the
// document scrolled so that each word stands high, half way down and low in the window. Each
// lookup by point (the word, the item, selecting the word), a double click and a right click
// through the window system, and a drag held over the word all find the cell's own word.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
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

namespace {

// A cell word to find: the cell's document and the word's offsets in its one text item.
struct TTarget {
  TCustomRVFormattedData* Data;
  TRVUnicodeString Word;
  Integer Offs;  // 1-based offset of the word's first character
};

// Fills Doc with paragraphs and three 2 x 2 tables whose cells hold "<name> word<r><c>"; the
// middle table's last cell holds a 2 x 1 table instead. The targets are every cell's second
// word, nested ones included.
void BuildDocument(TCustomRVData& Doc, std::vector<TTarget>& Targets) {
  auto paragraphs = [&Doc](Integer Count) {
    for (Integer i = 0; i < Count; ++i) Doc.AddNL(u"plain text between the tables", 0, 0);
  };
  std::vector<std::pair<TRVTableCellData*, TRVUnicodeString>> cells;
  auto table = [&](const TRVUnicodeString& Name, bool Nested) {
    auto t = std::make_unique<TRVTableItemInfo>(2, 2, &Doc);
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 2; ++c) {
        TRVTableCellData* cell = t->GetCells(r, c);
        cell->Clear();
        const TRVUnicodeString word = Name + u"word" + char16_t(u'0' + r) + char16_t(u'0' + c);
        if (Nested && r == 1 && c == 1) {
          auto inner = std::make_unique<TRVTableItemInfo>(2, 1, cell);
          for (Integer ir = 0; ir < 2; ++ir) {
            TRVTableCellData* ic = inner->GetCells(ir, 0);
            ic->Clear();
            const TRVUnicodeString iw = u"innerword" + TRVUnicodeString(1, char16_t(u'0' + ir));
            ic->AddNL(u"in " + iw, 0, 0);
            cells.push_back({ic, iw});
          }
          cell->AddItem(u"", std::move(inner));
          continue;
        }
        cell->AddNL(Name + u" " + word, 0, 0);
        cells.push_back({cell, word});
      }
    Doc.AddItem(u"", std::move(t));
  };
  paragraphs(1);
  table(u"top", false);
  paragraphs(20);
  table(u"mid", true);
  paragraphs(20);
  table(u"end", false);
  paragraphs(1);
  for (auto& [cell, word] : cells) {
    const TRVUnicodeString text = cell->GetItemTextW(0);
    Targets.push_back({cell, word, Integer(text.size() - word.size()) + 1});
  }
}

// The document point in the middle of a target's word, and the client point of it.
TPoint WordPoint(const TTarget& T) {
  Integer x1, top, bottom, x2, t2, b2;
  T.Data->GetCoordsOf(0, T.Offs + 1, x1, top, bottom);
  T.Data->GetCoordsOf(0, T.Offs + Integer(T.Word.size()) - 1, x2, t2, b2);
  Integer left, upper;
  T.Data->GetOriginEx(left, upper);
  return TPoint(left + (x1 + x2) / 2, upper + (top + bottom) / 2);
}

class CellUnderPointerWindowTest : public DragWindowTest {
 protected:
  CellUnderPointerWindowTest() { Form = std::make_unique<TForm>(); }
  // A form at 40,40 whose one control is C, 400 x 240, shown and active.
  bool Show(TCustomVazeVeda* C) {
    C->SetParent(Form.get());
    C->SetStyle(&Style);
    C->SetBounds(0, 0, 400, 240);
    Form->Show();
    QWidget* top = Form->Widget()->Widget;
    if (!QTest::qWaitForWindowExposed(top)) return false;
    top->activateWindow();
    if (!QTest::qWaitForWindowActive(top)) return false;
    C->Format();
    QApplication::processEvents();
    return true;
  }
  // The document scrolled so that the target's word stands at client height Y (as near as the
  // scroll range allows); answers the client point of the word.
  TPoint ScrollToWord(TCustomVazeVeda* C, const TTarget& T, Integer Y) {
    const TPoint doc = WordPoint(T);
    C->ScrollTo(std::max(0, doc.Y - Y));
    QApplication::processEvents();
    return C->DocumentToClient(doc);
  }
  QPoint Global(TCustomVazeVeda* C, const TPoint& Client) {
    return C->Widget()->Client->mapToGlobal(QPoint(Client.X, Client.Y));
  }

  TRVStyle Style;
};

TEST_F(CellUnderPointerWindowTest, WordsClickedInCellsAreTheCellsOwn) {
  Form->SetBounds(40, 40, 420, 260);
  auto* v = new RUrozEzad(Form.get());
  std::vector<TTarget> targets;
  BuildDocument(*v->RVData, targets);
  std::vector<TRVUnicodeString> doubled, right;
  v->FOnRVDblClick = [&](TObject*, const TRVUnicodeString& W, Integer) { doubled.push_back(W); };
  v->FOnRVRightClick = [&](TObject*, const TRVUnicodeString& W, Integer, Integer, Integer) { right.push_back(W); };
  ASSERT_TRUE(Show(v));
  ASSERT_GT(v->RVData->DocumentHeight, 3 * 240);
  TRealInput input(Form->Widget()->Widget);
  ASSERT_EQ(targets.size(), 13u);
  for (const TTarget& t : targets)
    for (Integer y : {30, 120, 210}) {
      SCOPED_TRACE(std::string(t.Word.begin(), t.Word.end()) + " at height " + std::to_string(y));
      const TPoint client = ScrollToWord(v, t, y);
      ASSERT_GE(client.Y, 0);
      ASSERT_LT(client.Y, 240);
      TCustomRVData* data = nullptr;
      Integer itemNo = -1, offs = -1;
      TRVUnicodeString word;
      v->GetWordAt(client.X, client.Y, data, itemNo, word);
      EXPECT_EQ(word, t.Word);
      EXPECT_EQ(data, t.Data);
      const TPoint doc = WordPoint(t);
      ASSERT_TRUE(v->GetItemAt(doc.X, doc.Y, data, itemNo, offs, true));
      EXPECT_EQ(data, t.Data);
      EXPECT_EQ(itemNo, 0);
      // Nothing selected before each press: a press on a selection would start a drag.
      auto deselect = [&] {
        t.Data->Deselect(nullptr, false);
        v->Deselect();
      };
      deselect();
      // A double click finds its word where the system's pointer is: only a window system has one.
      if (input.ThroughX()) {
        doubled.clear();
        input.DoubleClick(Global(v, client));
        // The control raises the event from its message queue.
        EXPECT_TRUE(TRealInput::Settle([&] {
          Application()->ProcessMessages();
          return !doubled.empty();
        }));
        EXPECT_EQ(doubled, std::vector<TRVUnicodeString>{t.Word});
        EXPECT_EQ(v->GetSelText(), t.Word);
      }
      right.clear();
      input.Click(Global(v, client), Qt::RightButton);
      EXPECT_TRUE(TRealInput::Settle([&] { return !right.empty(); }));
      EXPECT_EQ(right, std::vector<TRVUnicodeString>{t.Word});
      // A press soon after a double click would be the third click of a triple click.
      QTest::qWait(int(GetDoubleClickTime()) + 50);
      deselect();
      v->SelectWordAt(client.X, client.Y);
      EXPECT_EQ(v->GetSelText(), t.Word);
      deselect();
    }
}

// Text dragged from a paragraph of the editor and held over a cell's word puts the drop caret in
// that cell, at the word's middle; the drag is then cancelled and the document stays as it was.
TEST_F(CellUnderPointerWindowTest, ADragHeldOverACellWordPutsTheDropCaretThere) {
  Form->SetBounds(40, 40, 420, 260);
  auto* e = new RUrozEzadEdit(Form.get());
  std::vector<TTarget> targets;
  BuildDocument(*e->RVData, targets);
  ASSERT_TRUE(Show(e));
  TRealInput input(Form->Widget()->Widget);
  const bool display = QGuiApplication::platformName() == QStringLiteral("xcb");
  // Targets in the top table, in the middle one, nested in it, and in the last one.
  for (size_t k : {size_t(1), size_t(5), size_t(8), size_t(11)}) {
    const TTarget& t = targets[k];
    SCOPED_TRACE(std::string(t.Word.begin(), t.Word.end()));
    // The press that starts this drag must not make a double click with the one before.
    QTest::qWait(int(GetDoubleClickTime()) + 50);
    ScrollToWord(e, t, 200);
    // The source: "text" of the first paragraph shown above the target.
    const Integer shownTop = e->VScrollPos() * e->VSmallStep();
    const Integer targetY = WordPoint(t).Y;
    Integer source = -1, sx = 0, stop = 0, sbottom = 0;
    for (Integer i = 0; i < e->RVData->ItemCount() && source < 0; ++i) {
      if (e->RVData->GetItemStyle(i) < 0) continue;
      e->RVData->GetCoordsOf(i, 9, sx, stop, sbottom);
      if (stop >= shownTop && sbottom < targetY) source = i;
    }
    ASSERT_GE(source, 0);
    e->SetSelectionBounds(source, 7, source, 11);
    const TPoint from = e->DocumentToClient(TPoint(sx, (stop + sbottom) / 2));
    // Over the word, just right of the caret stop at its middle.
    const Integer middle = t.Offs + Integer(t.Word.size()) / 2;
    Integer mx, mtop, mbottom, left, upper;
    t.Data->GetCoordsOf(0, middle, mx, mtop, mbottom);
    t.Data->GetOriginEx(left, upper);
    const TPoint over = e->DocumentToClient(TPoint(left + mx + 1, upper + (mtop + mbottom) / 2));
    const std::string wanted = "cell:0:" + std::to_string(middle);
    auto dropCaret = [&] {
      TRVDragDropCaretInfo* info = e->RVData->GetDragDropCaretInfo();
      if (!info || !info->RVData) return std::string("none");
      return std::string(info->RVData == t.Data ? "cell" : "elsewhere") + ":" + std::to_string(info->ItemNo) + ":" +
             std::to_string(info->ItemOffs);
    };
    std::string caret = "none";
    QTimer mover;
    int ticks = 0;
    if (display) {
      // Once the drag runs, the pointer goes over the word (to and fro by a pixel, as a hand
      // holds it) until the drop caret stands there; the drag is then cancelled.
      QObject::connect(&mover, &QTimer::timeout, [&] {
        if (!e->RVData->IsDragging()) return;
        input.MoveTo(Global(e, over) + QPoint(ticks++ % 2, 0));
        if (dropCaret() != wanted && ticks < 60) return;
        mover.stop();
        caret = dropCaret();
        QDrag::cancel();
      });
      mover.start(50);
      QTimer::singleShot(5000, [] { QDrag::cancel(); });
    } else {
      // Offscreen Qt runs no drag loop: the drag's data comes to the editor as Qt's drag events.
      RVDragTestHook = [&](QMimeData* Mime, DWORD) -> DWORD {
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QWidget* client = e->Widget()->Client;
        QDragEnterEvent enter(QPoint(from.X, from.Y), actions, Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &enter);
        QDragMoveEvent move(QPoint(over.X, over.Y), actions, Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &move);
        QApplication::processEvents();
        caret = dropCaret();
        QDragLeaveEvent leave;
        QApplication::sendEvent(client, &leave);
        return DROPEFFECT_NONE;
      };
    }
    input.Press(Global(e, from));
    input.MoveTo(Global(e, from) + QPoint(GetSystemMetrics(SM_CXDRAG) + 2, 0));
    // The drag starts from the message queue, once the move has been handled.
    TRealInput::Settle([&] {
      Application()->ProcessMessages();
      return caret != "none";
    });
    input.Release();
    QApplication::processEvents();
    RVDragTestHook = nullptr;
    EXPECT_EQ(caret, wanted);
    EXPECT_EQ(e->RVData->GetItemTextW(source), u"plain text between the tables");
  }
}

}  // namespace
