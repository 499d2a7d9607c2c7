// Cells of a table in a shown editor selected with the mouse, through the window system's own
// events (a press in one cell, moves with the button held into another, the release): the cell
// editor that the press opened closes, so typing changes nothing but a beep, Delete empties the
// selected cells and keeps the grid, one Undo gives the document back, and Ctrl+C puts the cells
// on the desktop's clipboard as text, in the engine's own format and as RTF, which the engine's
// RTF reader reads back as the same cells and the office suite as one table.
//
// The events go to the window as the window system hands them to Qt (QTest's window functions),
// so Qt itself picks the widget: the one under the pointer, or the one that holds the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "ToolOutput.h"
#include "VazeVeda.h"
#include "WindowInternal.h"
#include "engine/tables_window/ShownTable.h"

namespace {

int gBeeps = 0;

class TableCellsWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    Style.SetUseSound(true);
    OldBeep = RVBeepHook;
    gBeeps = 0;
    RVBeepHook = [] { ++gBeeps; };
    ASSERT_TRUE(ShowEditorWithTable(Form, Style, E, T, 3, 3, CellText));
    E->SetFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    Form.reset();
    QApplication::processEvents();
    RVBeepHook = OldBeep;
  }
  static TRVUnicodeString CellText(Integer Row, Integer Col) {
    return u"cell" + TRVUnicodeString(1, static_cast<char16_t>(u'0' + Row)) +
           TRVUnicodeString(1, static_cast<char16_t>(u'0' + Col));
  }
  std::string Rvf() {
    TRVMemoryStream s;
    E->SaveRVFToStream(s, false);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  QWindow* Window() { return Form->Widget()->Widget->windowHandle(); }
  // The middle of cell (Row, Col) in the window.
  QPoint InCell(Integer Row, Integer Col) {
    Integer x = 0, y = 0;
    E->RVData->GetItemClientCoords(1, x, y);
    TRVTableCellData* cell = T->GetCells(Row, Col);
    const QPoint client(x + cell->Left() + cell->Width() / 2, y + cell->Top() + cell->Height() / 2);
    return E->Widget()->Client->mapTo(Form->Widget()->Widget, client);
  }
  // A press in one cell, moves with the button held into the other, and the release there.
  void DragCells(Integer Row0, Integer Col0, Integer Row1, Integer Col1) {
    const QPoint from = InCell(Row0, Col0), to = InCell(Row1, Col1);
    QTest::mouseMove(Window(), from);
    QTest::mousePress(Window(), Qt::LeftButton, {}, from);
    QApplication::processEvents();
    for (int k = 1; k <= 4; ++k) {
      QTest::mouseMove(Window(), from + (to - from) * k / 4);
      QApplication::processEvents();
    }
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, to);
    QApplication::processEvents();
  }
  void Key(Qt::Key K, Qt::KeyboardModifiers Modifiers = {}) {
    QTest::keyClick(Window(), K, Modifiers);
    QApplication::processEvents();
  }
  static std::string Utf8(const TRVUnicodeString& S) { return QString::fromStdU16String(S).toStdString(); }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzadEdit* E = nullptr;
  TRVTableItemInfo* T = nullptr;
  void (*OldBeep)() = nullptr;
};

TEST_F(TableCellsWindowTest, DraggedCellSelectionTypingDeleteUndoAndCopy) {
  const std::string original = Rvf();
  DragCells(0, 0, 1, 1);
  Integer row = -1, col = -1;
  EXPECT_EQ(T->GetEditedCell(row, col), nullptr) << "the cell editor stays open on " << row << "," << col;
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) EXPECT_EQ(T->IsCellSelected(r, c), r < 2 && c < 2) << r << "," << c;

  // Typing goes nowhere: a beep, the document as it was.
  Key(Qt::Key_Q);
  EXPECT_EQ(gBeeps, 1);
  EXPECT_EQ(Rvf(), original);

  // Delete empties the four cells, the grid stays; Undo gives the bytes back.
  Key(Qt::Key_Delete);
  ASSERT_EQ(T->RowCount(), 3);
  ASSERT_EQ(T->ColCount(), 3);
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c)
      EXPECT_EQ(T->GetCells(r, c)->GetRVData()->GetItemTextW(0), r < 2 && c < 2 ? u"" : CellText(r, c));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Rvf(), original);

  DragCells(0, 1, 1, 2);
  ASSERT_EQ(T->GetEditedCell(row, col), nullptr);
  QGuiApplication::clipboard()->clear();
  Key(Qt::Key_C, Qt::ControlModifier);
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  const std::string text = copied->text().toStdString();
  for (const char* piece : {"cell01", "cell02", "cell11", "cell12"}) EXPECT_NE(text.find(piece), std::string::npos) << text;
  EXPECT_EQ(text.find("cell00"), std::string::npos) << text;
  EXPECT_FALSE(copied->data(QStringLiteral("application/x-vazeveda-format")).isEmpty());
  const QByteArray rtf = copied->data(QStringLiteral("text/rtf"));
  ASSERT_FALSE(rtf.isEmpty());

  // The engine's RTF reader: one table of the two rows and two columns copied.
  {
    RUrozEzad back(nullptr);
    back.SetStyle(&Style);
    TRVMemoryStream in;
    in.WriteString(std::string(rtf.constData(), static_cast<size_t>(rtf.size())));
    in.SetPosition(0);
    ASSERT_TRUE(back.LoadRTFFromStream(in));
    TRVTableItemInfo* pasted = nullptr;
    for (Integer i = 0; i < back.RVData->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(back.RVData->GetItem(i))) {
        EXPECT_EQ(pasted, nullptr) << "a second table";
        pasted = t;
      }
    ASSERT_NE(pasted, nullptr);
    ASSERT_EQ(pasted->RowCount(), 2);
    ASSERT_EQ(pasted->ColCount(), 2);
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 2; ++c)
        EXPECT_EQ(Utf8(pasted->GetCells(r, c)->GetItemTextW(0)), Utf8(CellText(r, c + 1))) << r << "," << c;
    back.Clear();
  }

  // The office suite: one table with the four texts.
  if (RunTool("command -v soffice").empty()) return;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("table_cells_window_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream((dir / "copied.rtf").string(), std::ios::binary).write(rtf.constData(), rtf.size());
  RunTool("soffice --headless -env:UserInstallation=file://" + (dir / "profile").string() +
          " --convert-to html --outdir '" + dir.string() + "' '" + (dir / "copied.rtf").string() + "' 2>/dev/null");
  const std::string html = ReadFileBytes((dir / "copied.html").string());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  ASSERT_FALSE(html.empty());
  size_t tables = 0;
  for (size_t p = html.find("<table"); p != std::string::npos; p = html.find("<table", p + 1)) ++tables;
  EXPECT_EQ(tables, 1u) << html;
  size_t at = 0;
  for (const char* piece : {"cell01", "cell02", "cell11", "cell12"}) {
    const size_t p = html.find(piece, at);
    EXPECT_NE(p, std::string::npos) << piece << " in order in\n" << html;
    if (p != std::string::npos) at = p;
  }
}

}  // namespace
