// The system caret of the window layer: one caret, owned by the window that made it, hidden until
// shown as often as it was hidden, inverting its rectangle in the back buffer only while its
// window has the focus, out of the way of painting and scrolling, and blinking on its own.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Forms.h"
#include "LogControl.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

std::unique_ptr<TLogControl> MakePainted() {
  auto c = std::make_unique<TLogControl>();
  c->PaintColor = clWhite;
  EXPECT_TRUE(c->HandleNeeded());
  Application()->ProcessMessages();
  return c;
}

COLORREF Pixel(HWND h, int x, int y) {
  HDC dc = GetDC(h);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

const COLORREF White = RGB(255, 255, 255), Black = RGB(0, 0, 0);

class CaretTest : public testing::Test {
 protected:
  void SetUp() override { SetCaretBlinkTime(100000); }
  void TearDown() override {
    DestroyCaret();
    SetCaretBlinkTime(530);
  }
};

TEST_F(CaretTest, ShownAsOftenAsHiddenOnlyInTheFocusedWindow) {
  auto a = MakePainted(), b = MakePainted();
  HWND h = a->WindowHandle();
  a->SetFocus();
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(20, 30));
  EXPECT_EQ(Pixel(h, 20, 30), White);  // made hidden
  EXPECT_TRUE(ShowCaret(h));
  EXPECT_EQ(Pixel(h, 20, 30), Black);
  EXPECT_EQ(Pixel(h, 21, 39), Black);
  EXPECT_EQ(Pixel(h, 22, 30), White);
  EXPECT_EQ(Pixel(h, 20, 40), White);
  // Another window's handle neither hides nor shows it; hiding counts.
  EXPECT_FALSE(HideCaret(b->WindowHandle()));
  EXPECT_TRUE(HideCaret(h));
  EXPECT_TRUE(HideCaret(nullptr));
  EXPECT_EQ(Pixel(h, 20, 30), White);
  EXPECT_TRUE(ShowCaret(h));
  EXPECT_EQ(Pixel(h, 20, 30), White);
  EXPECT_TRUE(ShowCaret(nullptr));
  EXPECT_EQ(Pixel(h, 20, 30), Black);
  EXPECT_FALSE(ShowCaret(h));  // nothing left to show
  // Moving takes the pixels along.
  SetCaretPos(50, 5);
  EXPECT_EQ(Pixel(h, 20, 30), White);
  EXPECT_EQ(Pixel(h, 50, 5), Black);
  POINT p;
  EXPECT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 50);
  // Only the focused window shows it.
  b->SetFocus();
  EXPECT_EQ(Pixel(h, 50, 5), White);
  EXPECT_FALSE(RVGetCaretState().Drawn);
  a->SetFocus();
  EXPECT_EQ(Pixel(h, 50, 5), Black);
  // A caret made for another window destroys this one, its pixels given back.
  ASSERT_TRUE(CreateCaret(b->WindowHandle(), nullptr, 0, 0));
  EXPECT_EQ(Pixel(h, 50, 5), White);
  EXPECT_EQ(RVGetCaretState().Owner, b->WindowHandle());
  EXPECT_EQ(RVGetCaretState().Rect.right - RVGetCaretState().Rect.left, 1);
  b.reset();
  EXPECT_EQ(RVGetCaretState().Owner, nullptr);
  EXPECT_FALSE(DestroyCaret());
}

TEST_F(CaretTest, PaintingAndScrollingKeepOneCaret) {
  auto a = MakePainted();
  HWND h = a->WindowHandle();
  a->SetFocus();
  CreateCaret(h, nullptr, 3, 12);
  SetCaretPos(40, 20);
  ShowCaret(h);
  ASSERT_EQ(Pixel(h, 41, 25), Black);
  // The window paints over the caret's place: the caret is back afterwards, not inverted twice.
  a->Invalidate();
  a->Update();
  EXPECT_EQ(Pixel(h, 41, 25), Black);
  EXPECT_EQ(Pixel(h, 44, 25), White);
  // Scrolling moves the painted pixels, not the caret.
  ScrollWindowEx(h, 0, 30, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(Pixel(h, 41, 25), Black);
  EXPECT_EQ(Pixel(h, 41, 55), White);
  DestroyCaret();
  EXPECT_EQ(Pixel(h, 41, 25), White);
}

TEST_F(CaretTest, ItBlinksAtItsRate) {
  auto a = MakePainted();
  HWND h = a->WindowHandle();
  a->SetFocus();
  SetCaretBlinkTime(20);
  EXPECT_EQ(GetCaretBlinkTime(), 20u);
  CreateCaret(h, nullptr, 2, 8);
  SetCaretPos(10, 10);
  ShowCaret(h);
  int changes = 0;
  bool last = RVGetCaretState().Drawn;
  EXPECT_TRUE(last);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  while (std::chrono::steady_clock::now() < end) {
    Application()->ProcessMessages();
    if (RVGetCaretState().Drawn != last) {
      last = !last;
      ++changes;
      EXPECT_EQ(Pixel(h, 10, 10), last ? Black : White);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(changes, 3);
}

TEST(CaretSettingsTest, TheCaretIsOnePixelWide) {
  DWORD width = 0;
  EXPECT_TRUE(SystemParametersInfo(SPI_GETCARETWIDTH, 0, &width, 0));
  EXPECT_EQ(width, 1u);
}

}  // namespace
