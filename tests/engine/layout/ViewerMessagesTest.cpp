// The viewer's window messages, timers and events: triple clicks by message time, autoscrolling
// while selecting beyond the window, Tab among items, the dialog code, sizing, the context popup
// on a right-button release, the copy shortcut, copying the handlers and the focus among the
// viewer's own children.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "Menus.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "StdCtrls.h"
#include "VazeVeda.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

// A viewer that counts the copy messages and triple clicks it receives.
class TMessageCountingViewer : public RUrozEzad {
 public:
  using RUrozEzad::RUrozEzad;
  int Copies = 0, TripleClicks = 0;

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_COPY) {
      ++Copies;
      return;
    }
    if (m.Msg == WM_RVEVENT && reinterpret_cast<TRVMessageData*>(m.LParam)->Event == rvetTripleClick) ++TripleClicks;
    RUrozEzad::WndProc(m);
  }
};

class TCountingMenu : public TPopupMenu {
 public:
  using TPopupMenu::TPopupMenu;
  int Shown = 0;
  void Popup(Integer, Integer) override { ++Shown; }
};

class ViewerMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 600, 500);
    V = new TMessageCountingViewer(Form.get());
    V->SetParent(Form.get());
    V->SetBounds(10, 10, 300, 200);
    V->SetStyle(&Style);
    Form->Show();
  }
  void TearDown() override {
    for (int vk : {VK_CONTROL, VK_MENU, VK_SHIFT}) SetKeyDownFromHost(vk, false);
    Form.reset();
  }
  RUrozEzadRVData& D() { return *V->RVData; }
  void Send(UINT msg, WPARAM w, Integer X, Integer Y, LONG Time) {
    SetInputMessageState(0, Time);
    V->Perform(msg, w, MAKELPARAM(X, Y));
  }
  void Key(Word vk, bool ctrl, bool alt = false) {
    SetKeyDownFromHost(VK_CONTROL, ctrl);
    SetKeyDownFromHost(VK_MENU, alt);
    V->Perform(WM_KEYDOWN, vk, alt ? (1 << 29) : 0);
    SetKeyDownFromHost(VK_CONTROL, false);
    SetKeyDownFromHost(VK_MENU, false);
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  TMessageCountingViewer* V = nullptr;
};

TEST_F(ViewerMessagesTest, AThirdPressWithinTheDoubleClickTimeIsATripleClickEvenAcrossTheClocksWrap) {
  D().AddNL(u"alpha beta gamma", 0, 0);
  V->Format();
  const LONG dbl = static_cast<LONG>(GetDoubleClickTime());
  struct TCase {
    LONG Start;  // the first press; the double click comes 50 ms later
    LONG ThirdAfter;
    bool Triple;
  } cases[] = {{100000, dbl / 2, true},
               {100000, dbl + 100, false},
               {static_cast<LONG>(0xFFFFFFF0u), dbl / 2, true},  // the clock wraps in between
               {static_cast<LONG>(0x7FFFFFF0), dbl / 2, true}};
  for (const TCase& c : cases) {
    int downs = 0, dblClicks = 0;
    V->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++downs; };
    V->OnDblClick = [&](TObject*) { ++dblClicks; };
    V->TripleClicks = 0;
    const LONG second = static_cast<LONG>(static_cast<uint32_t>(c.Start) + 50);
    const LONG third = static_cast<LONG>(static_cast<uint32_t>(second) + static_cast<uint32_t>(c.ThirdAfter));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 10, c.Start);
    Send(WM_LBUTTONUP, 0, 20, 10, c.Start);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 20, 10, second);
    Send(WM_LBUTTONUP, 0, 20, 10, second);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 10, third);
    Send(WM_LBUTTONUP, 0, 20, 10, third);
    Application()->ProcessMessages();
    EXPECT_EQ(dblClicks, 1);
    EXPECT_EQ(V->TripleClicks, c.Triple ? 1 : 0) << c.Start;
    // The third press of a triple click is not a press of its own.
    EXPECT_EQ(downs, c.Triple ? 2 : 3);
    EXPECT_EQ(V->FDblClickTime, 0);
  }
}

TEST_F(ViewerMessagesTest, SelectingBeyondTheWindowScrollsByTimer) {
  for (int i = 0; i < 300; ++i) D().AddNL(u"line", 0, 0);
  V->Format();
  const HWND h = V->WindowHandle();
  const Integer height = V->ClientHeight(), width = V->ClientWidth();
  // The pointer stays far away: the move that follows each scroll does not reach the document.
  SetCursorPos(-5000, -5000);
  struct TCase {
    Integer Y, Delta;
  } cases[] = {{-30, -10}, {-5, -1}, {-20, -1}, {-21, -10}, {height + 5, 1}, {height + 21, 10}, {height / 2, 0}};
  for (const TCase& c : cases) {
    V->SetVPos(100, true);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20, 1000);
    EXPECT_TRUE(V->ScrollTimerActive);
    EXPECT_EQ(WindowTimerInterval(h, 1), 100);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 20, c.Y, 1100);
    EXPECT_EQ(V->VScrollDelta, c.Delta);
    EXPECT_EQ(V->HScrollDelta, 0);
    V->Perform(WM_TIMER, 1, 0);
    EXPECT_EQ(V->VPos, 100 + c.Delta) << c.Y;
    V->Perform(WM_TIMER, 1, 0);
    EXPECT_EQ(V->VPos, 100 + 2 * c.Delta) << c.Y;
    Send(WM_LBUTTONUP, 0, 20, c.Y, 1200);
    EXPECT_FALSE(V->ScrollTimerActive);
    EXPECT_EQ(WindowTimerInterval(h, 1), -1);
  }
  Send(WM_MOUSEMOVE, 0, width + 30, 10, 1300);
  EXPECT_EQ(V->HScrollDelta, 10);
  V->ActivateScrollTimer(true);
  EXPECT_EQ(WindowTimerInterval(h, 1), 300);
  V->DeactivateScrollTimer();
  // Turned off for the application: no timer.
  RVAutoScrollAllowed = false;
  V->ActivateScrollTimer(false);
  EXPECT_FALSE(V->ScrollTimerActive);
  RVAutoScrollAllowed = true;
}

TEST_F(ViewerMessagesTest, TabNavigationAndTheDialogCode) {
  D().AddNL(u"go ", 0, 0);
  D().AddNL(u"there", 4, -1);  // a hyperlink
  V->Format();
  V->SetFocus();
  V->SetTabNavigation(rvtnCtrlTab);
  Key(VK_TAB, false);
  EXPECT_EQ(D().TopLevelFocusedItemNo, -1);
  Key(VK_TAB, true, true);  // with Alt: nothing
  EXPECT_EQ(D().TopLevelFocusedItemNo, -1);
  Key(VK_TAB, true);
  EXPECT_EQ(D().TopLevelFocusedItemNo, 1);
  EXPECT_EQ(V->Perform(WM_GETDLGCODE), 7);
  D().AdjustFocus(-1, nullptr, -1);
  EXPECT_EQ(V->Perform(WM_GETDLGCODE), 3);
  V->SetTabNavigation(rvtnNone);
  EXPECT_EQ(V->Perform(WM_GETDLGCODE), 1);
  EXPECT_EQ(V->Perform(WM_ERASEBKGND), 1);
}

TEST_F(ViewerMessagesTest, ASizeMessageInsideOneAndOneWhilePrintingFormatNothing) {
  D().AddNL(u"words that wrap into several lines once the viewer is narrow enough", 0, 0);
  V->Format();
  const Integer lines = D().DrawItems.Count();
  auto narrowed = [&](auto&& around) {
    V->SetBounds(10, 10, 300, 200);
    V->Format();
    around([&] { V->SetBounds(10, 10, 80, 200); });
    return D().DrawItems.Count();
  };
  EXPECT_GT(narrowed([](auto&& resize) { resize(); }), lines);
  EXPECT_EQ(narrowed([&](auto&& resize) {
              V->FResizing = true;
              resize();
              V->FResizing = false;
            }),
            lines);
  EXPECT_EQ(narrowed([&](auto&& resize) {
              V->Flags.Include(rvflPrinting);
              resize();
              V->Flags.Exclude(rvflPrinting);
            }),
            lines);
}

TEST_F(ViewerMessagesTest, TheContextPopupOpensOnTheRightReleaseUnlessTheStandardOneIsWanted) {
  D().AddNL(u"text", 0, 0);
  V->Format();
  TCountingMenu menu(Form.get());
  Form->SetPopupMenu(&menu);
  auto rightClick = [&] {
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 20, 10, 5000);
    Send(WM_RBUTTONUP, 0, 20, 10, 5100);
  };
  // The menu of a parent, once: the context message over the document itself shows nothing.
  rightClick();
  EXPECT_EQ(menu.Shown, 1);
  EXPECT_EQ(menu.PopupComponent(), V);
  EXPECT_FALSE(V->Flags.Contains(rvflIgnoreMouseLeave));
  // The application's handler takes it.
  V->OnContextPopup = [](TObject*, TPoint, bool& Handled) { Handled = true; };
  rightClick();
  EXPECT_EQ(menu.Shown, 1);
  V->OnContextPopup = nullptr;
  menu.SetAutoPopup(false);
  rightClick();
  EXPECT_EQ(menu.Shown, 1);
  menu.SetAutoPopup(true);
  // With the standard context popup the viewer shows none on the release: only the platform's
  // own handling of the context message shows the form's menu, for the form.
  V->Flags.Include(rvflStandardWMContextPopup);
  menu.SetPopupComponent(nullptr);
  Send(WM_RBUTTONUP, 0, 20, 10, 5200);
  V->Flags.Exclude(rvflStandardWMContextPopup);
  EXPECT_EQ(menu.Shown, 2);
  EXPECT_EQ(menu.PopupComponent(), Form.get());
  const int afterStandard = menu.Shown;
  // From the keyboard the root viewer answers as the platform does: the parent's menu.
  V->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(V->WindowHandle()), MAKELPARAM(-1, -1));
  EXPECT_EQ(menu.Shown, afterStandard + 1);
  // A freed menu is forgotten.
  Form->SetPopupMenu(nullptr);
  {
    TCountingMenu gone(Form.get());
    V->SetPopupMenu(&gone);
  }
  EXPECT_EQ(V->PopupMenu(), nullptr);
}

TEST_F(ViewerMessagesTest, TheCopyShortcutSendsTheCopyMessage) {
  struct TCase {
    Word Key;
    bool Ctrl, Alt;
    int Copies;
  } cases[] = {{'C', true, false, 1}, {VK_INSERT, true, false, 1}, {'C', false, false, 0}, {'C', true, true, 0}};
  for (const TCase& c : cases) {
    V->Copies = 0;
    Key(c.Key, c.Ctrl, c.Alt);
    EXPECT_EQ(V->Copies, c.Copies) << c.Key << c.Ctrl << c.Alt;
  }
}

TEST_F(ViewerMessagesTest, AssignEventsCopiesTheListedHandlersOnly) {
  auto* other = new RUrozEzad(Form.get());
  int jumps = 0, selects = 0, scrolls = 0, paints = 0;
  other->FOnJump = [&](TObject*, Integer) { ++jumps; };
  other->FOnSelect = [&](TObject*) { ++selects; };
  other->FOnPaint = [&](TObject*, TCanvas*, bool) { ++paints; };
  other->OnVScrolled = [&](TObject*) { ++scrolls; };
  other->FOnCheckpointVisible = [](TObject*, TRVCPInfo*) {};
  V->AssignEvents(other);
  ASSERT_TRUE(V->FOnJump && V->FOnSelect && V->FOnPaint);
  V->FOnJump(V, 1);
  V->FOnSelect(V);
  EXPECT_EQ(jumps + selects, 2);
  EXPECT_FALSE(V->OnVScrolled);
  EXPECT_FALSE(V->FOnCheckpointVisible);
}

TEST_F(ViewerMessagesTest, SelectNextFocusesTheFirstOrLastOwnChild) {
  auto* first = new TEdit(Form.get());
  auto* last = new TEdit(Form.get());
  for (TEdit* e : {first, last}) {
    e->SetParent(V);
    e->SetTabStop(true);
  }
  V->SelectNext_(true);
  EXPECT_TRUE(first->Focused());
  V->SelectNext_(false);
  EXPECT_TRUE(last->Focused());
}

}  // namespace
