// The smart popup button: its size and hover widening at a resolution, its image, the menu that
// keeps it highlighted, and the click that acts only after it has returned.
#include <gtest/gtest.h>

#include <memory>

#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "ImgList.h"
#include "Menus.h"
#include "RVFuncs.h"
#include "RVPopup.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"
#include "ViewerOnForm.h"
#include "WinUser.h"

namespace {

// A menu that, while it is open, sees the mouse leave the button.
class TTestMenu : public TPopupMenu {
 public:
  // Runs in place of a real menu and returns at once. The leave message is sent from inside this
  // call, so HotAfterLeave tells whether the button stays hot while the menu counts as open.
  // Button must be set before the click, since it is dereferenced here.
  void Popup(Integer X, Integer Y) override {
    HotWhenOpen = Button->Hot();
    Button->Perform(CM_MOUSELEAVE);
    HotAfterLeave = Button->Hot();
    At = TPoint(X, Y);
  }
  TRVSmartPopupButton* Button = nullptr;
  bool HotWhenOpen = false, HotAfterLeave = false;
  TPoint At;
};

class SmartPopupTest : public ViewerOnFormTest {
 protected:
  void SetUp() override {
    MakeViewer(300, 200);
  }
  // The hook is global, so a resolution left in it would carry over into later tests. The form
  // goes first, while the hook its controls were made under is still set.
  void TearDown() override {
    Form.reset();
    RVControlPPIHook = nullptr;
  }
  // The document data keeps ownership of the returned button; the pointer is only borrowed and
  // must not be used once the popup is hidden.
  TRVSmartPopupButton* Show() {
    V->SetSmartPopupVisible(true);
    return V->RVData->FSmartPopupButton.get();
  }

};

TEST_F(SmartPopupTest, SizeAndHoverWideningFollowTheResolution) {
  // Set before the button is made. The 20 pixels of the image test below become 20 * 144 / 96 =
  // 30, and hovering adds half of that again, giving 45.
  RVControlPPIHook = [](TControl*) -> Integer { return 144; };
  TRVSmartPopupButton* b = Show();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::make_pair(b->Width(), b->Height()), std::make_pair(30, 30));
  b->Perform(CM_MOUSEENTER);
  EXPECT_TRUE(b->Hot());
  EXPECT_EQ(b->Width(), 45);
  b->Perform(CM_MOUSEENTER);  // already hot
  EXPECT_EQ(b->Width(), 45);
  b->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(b->Width(), 30);
  EXPECT_EQ(b->Perform(WM_ERASEBKGND), 1);

  // Changed while the button is already showing: this type still turns hot but keeps its width of
  // 30.
  V->SmartPopupProperties()->SetButtonType(rvsptSimple);
  b->Perform(CM_MOUSEENTER);
  EXPECT_TRUE(b->Hot());
  EXPECT_EQ(b->Width(), 30);
  b->Perform(CM_MOUSELEAVE);
  EXPECT_EQ(b->Width(), 30);
}

TEST_F(SmartPopupTest, AnImageIndexPastTheListDrawsNoImage) {
  TCustomImageList images;
  TBitmap red;
  red.SetSize(16, 16);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect(0, 0, 16, 16));
  images.Add(&red, nullptr);
  V->SmartPopupProperties()->SetImageList(&images);
  TRVSmartPopupButton* b = Show();
  EXPECT_EQ(std::make_pair(b->Width(), b->Height()), std::make_pair(20, 20));
  // Repaint draws at once, so the pixel read next is current. Point (10, 10) is the middle of the
  // 20 by 20 button, and a COLORREF keeps red in its low byte, so 0x0000FF is pure red.
  auto centre = [&] {
    b->Repaint();
    HDC dc = GetDC(b->WindowHandle());
    const COLORREF c = GetPixel(dc, 10, 10);
    ReleaseDC(b->WindowHandle(), dc);
    return c;
  };
  EXPECT_EQ(centre(), 0x0000FFu);
  // The list holds one image, so index 1 is the first one past its end.
  V->SmartPopupProperties()->SetImageIndex(1);
  EXPECT_NE(centre(), 0x0000FFu);
  // The list is a local that dies before TearDown frees the form, so the properties must let go of
  // it here.
  V->SmartPopupProperties()->SetImageList(nullptr);
}

TEST_F(SmartPopupTest, TheMenuKeepsTheButtonHotWhileItIsOpen) {
  TTestMenu menu;
  V->SmartPopupProperties()->SetMenu(&menu);
  TRVSmartPopupButton* b = Show();
  menu.Button = b;
  // Perform delivers the message directly, so Popup has already run when it returns.
  b->Perform(WM_RVSMARTPOPUPCLICK);
  EXPECT_TRUE(menu.HotWhenOpen);
  EXPECT_TRUE(menu.HotAfterLeave);
  EXPECT_EQ(menu.At, b->ClientToScreen(TPoint(0, b->Height())));
  EXPECT_FALSE(b->Hot());
  EXPECT_FALSE(b->FAlwaysHot);
  V->SmartPopupProperties()->SetMenu(nullptr);
}

TEST_F(SmartPopupTest, TheClickEventRunsAfterTheClickAndNotForAGoneButton) {
  TObject* sender = nullptr;
  TObject* button = nullptr;
  V->FOnSmartPopupClick = [&](TObject* Sender, TObject* Button) {
    sender = Sender;
    button = Button;
  };
  TRVSmartPopupButton* b = Show();
  // Click only queues the event; the handler runs from ProcessMessages.
  b->Click();
  EXPECT_EQ(sender, nullptr);
  Application()->ProcessMessages();
  EXPECT_EQ(sender, V);
  EXPECT_EQ(button, b);

  // Cleared so that the first click's value cannot be mistaken for a second event. The button is
  // then hidden while its click is still waiting in the queue.
  sender = nullptr;
  b->Click();
  V->SetSmartPopupVisible(false);
  Application()->ProcessMessages();
  EXPECT_EQ(sender, nullptr);
}

TEST(SmartPopupPropertiesTest, DefaultsAndAssign) {
  TRVSmartPopupProperties a, b;
  // 24616 is 0x6028: Ctrl 0x4000, Shift 0x2000 and VK_DOWN 0x28.
  EXPECT_EQ(a.ShortCut(), 24616);
  Word key = 0;
  TShiftState shift;
  ShortCutToKey(a.ShortCut(), key, shift);
  EXPECT_EQ(key, VK_DOWN);
  EXPECT_EQ(shift, (TShiftState{ssShift, ssCtrl}));
  EXPECT_EQ(std::make_tuple(a.Color(), a.HoverLineColor(), a.LineColor(), a.HoverColor()),
            std::make_tuple(clWindow, clInfoText, clHighlight, clInfoBk));
  EXPECT_EQ(a.ButtonType(), rvsptDropDown);
  EXPECT_EQ(a.Position(), rvsppBottomRight);
  // The colour, type and position set here differ from the defaults checked above, so an Assign
  // that skipped one of them would be noticed.
  b.SetColor(clRed);
  b.SetHint(u"more");
  b.SetButtonType(rvsptShowDialog);
  b.SetPosition(rvsppTopLeft);
  b.SetImageIndex(3);
  a.Assign(&b);
  EXPECT_EQ(std::make_tuple(a.Color(), a.Hint(), a.ButtonType(), a.Position(), a.ImageIndex()),
            std::make_tuple(clRed, UnicodeString(u"more"), rvsptShowDialog, rvsppTopLeft, 3));
}

}  // namespace
