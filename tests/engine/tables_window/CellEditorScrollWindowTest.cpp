// A cell editor open while the document scrolls, with real input: on the virtual X server of CI
// the wheel, the clicks and the keys go through the X server (RealInput.h). After every kind of
// scroll the window shows, pixel for pixel, what it shows once it is laid out and painted whole,
// the cell editor's text and caret included (and those of an editor nested in the edited cell),
// and typing goes on where the caret stands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RealInput.h"
#include "ShownTable.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

enum class TScroll { Wheel, WheelBack, ScrollBarArrow, PageDown, DownArrows, CtrlEnd };

struct TScrollCase {
  TScroll Kind;
  const char* Name;
  // Cell (1, 1) holds forty lines more than "b2", taller than the window.
  bool TallCell;
  // The cells have borders, all hidden: their grid lines are drawn side by side, not as frames.
  bool HiddenBorders = false;
  // Cell (1, 1) holds a table of one cell after "b2", which holds the forty lines of a tall
  // cell; its editor is opened inside the editor of (1, 1), and typed into.
  bool Nested = false;
};

void PrintTo(const TScrollCase& Case, std::ostream* Out) { *Out << Case.Name; }

class CellEditorScrollWindowTest : public testing::TestWithParam<TScrollCase> {
 protected:
  void SetUp() override {
    // A caret that does not blink: it shows in every picture taken.
    SetCaretBlinkTime(100000);
    // A window of about 720 x 520 pixels.
    ASSERT_TRUE(ShowEditorWithText(Form, Style, u"before", E, 520, 700, 500, 720));
    auto table = std::make_unique<TRVTableItemInfo>(3, 3, E->RVData);
    for (Integer r = 0; r < 3; ++r)
      for (Integer c = 0; c < 3; ++c) {
        TRVTableCellData* cell = table->GetCells(r, c);
        cell->Clear();
        cell->AddNL(TRVUnicodeString{static_cast<char16_t>(u'a' + c), static_cast<char16_t>(u'1' + r)}, 0, 0);
      }
    if (GetParam().HiddenBorders) {
      table->SetCellBorderWidth(1);
      for (Integer r = 0; r < 3; ++r)
        for (Integer c = 0; c < 3; ++c) table->GetCells(r, c)->VisibleBorders()->SetAll(false);
    }
    TRVTableCellData* tall = table->GetCells(1, 1);
    if (GetParam().Nested) {
      auto nested = std::make_unique<TRVTableItemInfo>(1, 1, tall);
      tall = nested->GetCells(0, 0);
      tall->Clear();
      tall->AddNL(u"n1", 0, 0);
      Nested = nested.get();
      table->GetCells(1, 1)->AddItem(u"", std::move(nested));
      table->GetCells(1, 1)->AddNL(u"below", 0, 0);
    }
    if (GetParam().TallCell)
      for (int i = 1; i <= 40; ++i) tall->AddNL(u"line " + ToU16(i), 0, 0);
    T = table.get();
    E->RVData->AddItem(u"", std::move(table));
    for (int i = 1; i <= 60; ++i) E->AddNL(u"Some text below the table, paragraph " + ToU16(i), 0, 0);
    E->Format();
    QApplication::processEvents();
    Input = std::make_unique<TRealInput>(Form->Widget()->Widget);
  }
  void TearDown() override {
    Input.reset();
    Form.reset();
    QApplication::processEvents();
    SetCaretBlinkTime(530);
  }
  static TRVUnicodeString ToU16(int N) {
    const std::string s = std::to_string(N);
    return TRVUnicodeString(s.begin(), s.end());
  }
  // A point of the editor's client area on the screen.
  QPoint Global(Integer X, Integer Y) {
    const TPoint p = E->ClientToScreen(TPoint(X, Y));
    return QPoint(p.X, p.Y);
  }
  // The middle of cell (1, 1)'s first line, right of "b2".
  QPoint InEditedCell() {
    Integer x = 0, y = 0;
    E->RVData->GetItemClientCoords(T->GetMyItemNo(), x, y);
    TRVTableCellData* cell = T->GetCells(1, 1);
    return Global(x + cell->Left() + cell->Width() / 2, y + cell->Top() + 8);
  }
  // The first line of the nested table's cell, in the client area of the editor of (1, 1).
  QPoint InNestedCell() {
    auto* outer = dynamic_cast<TCustomVazeVedaEdit*>(T->FInplaceEditor);
    Integer x = 0, y = 0;
    outer->RVData->GetItemClientCoords(Nested->GetMyItemNo(), x, y);
    TRVTableCellData* cell = Nested->GetCells(0, 0);
    const TPoint p = outer->ClientToScreen(TPoint(x + cell->Left() + cell->Width() / 2, y + cell->Top() + 8));
    return QPoint(p.X, p.Y);
  }
  // The table whose cell is typed into, and that cell.
  TRVTableItemInfo* Typed() { return Nested ? Nested : T; }
  TRVTableCellData* TypedCell() { return Nested ? Nested->GetCells(0, 0) : T->GetCells(1, 1); }
  bool Editing() {
    Integer r = -1, c = -1;
    return Typed()->GetEditedCell(r, c) != nullptr && Typed()->GetCells(r, c) == TypedCell();
  }
  // The text of the typed cell as the user sees it (in the cell editor while it edits the cell).
  TRVUnicodeString CellText() {
    TCustomRVData* data = TypedCell()->GetRVData();
    TRVUnicodeString s;
    for (Integer i = 0; i < data->ItemCount(); ++i) s += data->GetItemTextW(i);
    return s;
  }
  // Where the caret stands: in the cell editor while it is open, else in the outer editor.
  std::pair<Integer, Integer> Caret() {
    auto* cellEditor = dynamic_cast<TCustomVazeVedaEdit*>(Typed()->FInplaceEditor);
    TRVEditRVData* data = cellEditor ? cellEditor->EditData() : E->EditData();
    return {data->GetCurItemNo(), data->GetOffsetInCurItem()};
  }
  // A key typed, and the handling of what it posted.
  void Type(Qt::Key K, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    const TRVUnicodeString before = CellText();
    const Integer vpos = E->VScrollPos();
    const auto caret = Caret();
    Input->Key(K, Modifiers);
    TRealInput::Settle(
        [&] { return CellText() != before || E->VScrollPos() != vpos || !Editing() || Caret() != caret; });
  }
  // "" when the window shows what it shows once the editor is laid out again at its size and
  // painted whole with every window in it; else where the pixels differ.
  std::string DiffersFromAWholeRepaint() {
    QWidget* shownWidget = E->Widget()->Widget;
    const QImage shown = Input->Shown(shownWidget);
    const Integer vpos = E->VScrollPos();
    // Laid out at another width and back: every line, the table and the cell editor placed anew.
    E->SetBounds(0, 0, E->Width() + 1, E->Height());
    E->SetBounds(0, 0, E->Width() - 1, E->Height());
    RedrawWindow(E->WindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    TRealInput::Settle([] { return true; });
    if (E->VScrollPos() != vpos) return "the whole layout scrolled elsewhere";
    const QImage whole = Input->Shown(shownWidget);
    if (shown.size() != whole.size()) return "the window changed its size";
    int count = 0, left = shown.width(), top = shown.height(), right = -1, bottom = -1;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (shown.pixel(x, y) != whole.pixel(x, y)) {
          ++count;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (count == 0) return "";
    std::ostringstream o;
    o << count << " pixels differ in (" << left << ", " << top << ") - (" << right << ", " << bottom << ")";
    return o.str();
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzadEdit* E = nullptr;
  TRVTableItemInfo* T = nullptr;
  TRVTableItemInfo* Nested = nullptr;
  std::unique_ptr<TRealInput> Input;
};

TEST_P(CellEditorScrollWindowTest, TheWindowShowsWhatAWholeRepaintShows) {
  const TScrollCase& param = GetParam();
  SCOPED_TRACE(param.Name);
  if (Input->ThroughX()) std::printf("[ input through the X server ]\n");
  // The cell is opened by a click (a nested one by a second click, inside the editor the first
  // opened) and typed into.
  Input->Click(InEditedCell());
  if (Nested) {
    ASSERT_TRUE(TRealInput::Settle([&] { return T->FInplaceEditor != nullptr; }));
    // A click within the double-click time of the one that opened the editor forms a double
    // click with it (it selects a word); the user's second click comes later.
    QTest::qWait(static_cast<int>(GetDoubleClickTime()) + 100);
    Input->Click(InNestedCell());
  }
  ASSERT_TRUE(TRealInput::Settle([&] { return Editing(); }));
  const TRVUnicodeString opened = CellText();
  Type(Qt::Key_Z);
  ASSERT_EQ(CellText().size(), opened.size() + 1);
  ASSERT_NE(CellText().find(Nested ? u"n1z" : u"b2z"), TRVUnicodeString::npos);
  ASSERT_EQ(DiffersFromAWholeRepaint(), "") << "before the scroll";

  const Integer vpos = E->VScrollPos();
  // Over the text below the table, or beside the table where the cell fills the window, or over
  // the nested editor.
  const QPoint pointer = Nested ? InNestedCell() : Global(param.TallCell ? 600 : 100, 400);
  switch (param.Kind) {
    case TScroll::Wheel:
      Input->Wheel(pointer, 1);
      break;
    case TScroll::WheelBack:
      Input->Wheel(pointer, 3);
      TRealInput::Settle([&] { return E->VScrollPos() > vpos; });
      Input->Wheel(pointer, -1);
      break;
    case TScroll::ScrollBarArrow: {
      // The (square) arrow at the foot of the vertical scroll bar, right of the client area.
      const int bar = GetSystemMetrics(SM_CXVSCROLL);
      Input->Click(Global(E->ClientWidth() + bar / 2, E->ClientHeight() - bar / 2));
      break;
    }
    case TScroll::PageDown:
      for (int i = 0; i < 5 && E->VScrollPos() == vpos; ++i) Type(Qt::Key_PageDown);
      break;
    case TScroll::DownArrows:
      // Line by line, past the window's bottom.
      for (int i = 0; i < 60 && E->VScrollPos() == vpos; ++i) Type(Qt::Key_Down);
      break;
    case TScroll::CtrlEnd:
      Type(Qt::Key_End, Qt::ControlModifier);
      break;
  }
  ASSERT_TRUE(TRealInput::Settle([&] { return E->VScrollPos() != vpos; })) << "the document did not scroll";
  EXPECT_EQ(DiffersFromAWholeRepaint(), "") << "after the scroll";

  // Typing goes on: in the cell while its editor is open (Ctrl+End takes the caret out of the
  // table, to the end of the document).
  if (param.Kind != TScroll::CtrlEnd) {
    ASSERT_TRUE(Editing());
    const size_t before = CellText().size();
    Type(Qt::Key_Q);
    EXPECT_EQ(CellText().size(), before + 1);
  } else {
    EXPECT_FALSE(Editing());
    const Integer last = E->RVData->ItemCount() - 1;
    const TRVUnicodeString before = E->RVData->GetItemTextW(last);
    Input->Key(Qt::Key_Q);
    TRealInput::Settle([&] { return E->RVData->GetItemTextW(last) != before; });
    EXPECT_EQ(E->RVData->GetItemTextW(last), before + u"q");
  }
  EXPECT_EQ(DiffersFromAWholeRepaint(), "") << "after typing";
}

INSTANTIATE_TEST_SUITE_P(Scrolls, CellEditorScrollWindowTest,
                         testing::Values(TScrollCase{TScroll::Wheel, "wheel", false},
                                         TScrollCase{TScroll::WheelBack, "wheel down and back", false},
                                         TScrollCase{TScroll::ScrollBarArrow, "scroll bar arrow", false},
                                         TScrollCase{TScroll::PageDown, "Page Down", true},
                                         TScrollCase{TScroll::PageDown, "Page Down by hidden borders", true, true},
                                         TScrollCase{TScroll::DownArrows, "down arrows", true},
                                         TScrollCase{TScroll::CtrlEnd, "Ctrl+End", false},
                                         TScrollCase{TScroll::Wheel, "wheel over a nested editor", true, false, true},
                                         TScrollCase{TScroll::ScrollBarArrow, "scroll bar arrow by a nested editor", true,
                                                     false, true},
                                         TScrollCase{TScroll::DownArrows, "down arrows in a nested editor", true, false,
                                                     true}),
                         [](const testing::TestParamInfo<TScrollCase>& Info) {
                           std::string name = Info.param.Name;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
