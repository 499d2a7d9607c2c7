// Menus: shortcuts, items and a popup menu shown modally until it is closed.
#include <gtest/gtest.h>

#include "Forms.h"
#include "GuiApplication.h"
#include "LogControl.h"
#include "Menus.h"
#include "WinUser.h"

namespace {

TEST(MenusTest, ShortCutsHoldTheKeyAndTheShiftKeys) {
  EXPECT_EQ(ShortCut(VK_DOWN, TShiftState{ssCtrl, ssShift}), 24616);
  EXPECT_EQ(ShortCut(0x141, TShiftState{}), scNone);  // no key of two bytes
  Word key = 0;
  TShiftState shift;
  ShortCutToKey(ShortCut('C', TShiftState{ssAlt}), key, shift);
  EXPECT_EQ(key, 'C');
  EXPECT_EQ(shift, TShiftState{ssAlt});
}

TEST(MenusTest, ItemsClickUnlessDisabled) {
  TPopupMenu menu;
  auto* item = new TMenuItem();
  menu.Items()->Add(item);
  int clicks = 0;
  item->OnClick = [&](TObject*) { ++clicks; };
  item->Click();
  item->SetEnabled(false);
  item->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(menu.Items()->Count(), 1);
  EXPECT_EQ(item->Parent(), menu.Items());
  EXPECT_THROW(menu.Items()->Items(1), EListError);
}

TEST(MenusTest, PopupRunsUntilTheMenuCloses) {
  RVEnsureGuiApplication();
  TForm form;
  form.SetBounds(0, 0, 200, 200);
  auto* c = new TLogControl(&form);
  c->SetParent(&form);
  form.Show();
  TPopupMenu menu;
  auto* item = new TMenuItem();
  item->SetCaption(u"One");
  menu.Items()->Add(item);
  bool popped = false, clicked = false;
  menu.OnPopup = [&](TObject*) { popped = true; };
  item->OnClick = [&](TObject*) { clicked = true; };
  // The window layer's timers go on while the menu runs: one closes it.
  c->Handler = [&](TMessage& m) {
    if (m.Msg == WM_TIMER && m.WParam == 1) {
      KillTimer(c->WindowHandle(), 1);
      menu.CloseMenu();
    }
  };
  SetTimer(c->WindowHandle(), 1, 30);
  menu.Popup(10, 10);
  EXPECT_TRUE(popped);
  EXPECT_FALSE(clicked);
}

}  // namespace
