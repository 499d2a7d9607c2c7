#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Classes.h"
#include "ComponentStream.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "WinGdi.h"

namespace {

class ControlsTest : public testing::Test {
 protected:
  ControlsTest() { RVRegisterStdControls(); }
};

TEST_F(ControlsTest, ParentsGeometryAndScaling) {
  TPanel panel;
  panel.SetBounds(10, 20, 200, 100);
  auto* edit = new TEdit(&panel);  // owned by the panel
  edit->SetParent(&panel);
  edit->SetBounds(5, 6, 50, 21);
  EXPECT_EQ(panel.ControlCount(), 1);
  EXPECT_EQ(edit->Parent(), &panel);
  EXPECT_TRUE(edit->TabStop());
  EXPECT_FALSE(panel.TabStop());
  edit->SetTag(42);
  // Scaling from 96 to 192 pixels per inch doubles the panel and its children.
  panel.Font()->SetHeight(-11);
  panel.SetParentFont(false);
  panel.ScaleForPPI(192);
  EXPECT_EQ(panel.BoundsRect(), TRect(20, 40, 420, 240));
  EXPECT_EQ(edit->BoundsRect(), TRect(10, 12, 110, 54));
  EXPECT_EQ(panel.Font()->GetHeight(), -22);
  EXPECT_EQ(panel.Font()->GetPixelsPerInch(), 192);
  EXPECT_EQ(edit->Tag(), 42);
  // An invisible parent takes the focus from its children.
  panel.Hide();
  EXPECT_FALSE(edit->CanFocus());
  EXPECT_THROW(edit->SetFocus(), EInvalidOperation);
}

// Aligning the children waits while it is suspended (nested), and happens once at the end
// when it was asked for meanwhile.
TEST_F(ControlsTest, AlignmentCanBeSuspended) {
  class TCounting : public TWinControl {
   public:
    int Alignments = 0;

   protected:
    void AlignControls() override { ++Alignments; }
  } panel;
  panel.Realign();
  EXPECT_EQ(panel.Alignments, 1);
  panel.DisableAlign();
  panel.DisableAlign();
  panel.Realign();
  EXPECT_EQ(panel.Alignments, 1);
  EXPECT_TRUE(panel.AlignmentNeeded());
  panel.EnableAlign();
  EXPECT_TRUE(panel.AlignDisabled());
  EXPECT_EQ(panel.Alignments, 1);
  panel.EnableAlign();
  EXPECT_FALSE(panel.AlignDisabled());
  EXPECT_EQ(panel.Alignments, 2);
  EXPECT_FALSE(panel.AlignmentNeeded());
  // A request forgotten before the end is not made; an extra enabling changes nothing.
  panel.DisableAlign();
  panel.Realign();
  panel.SetAlignmentNeeded(false);
  panel.EnableAlign();
  panel.EnableAlign();
  EXPECT_EQ(panel.Alignments, 2);
  EXPECT_FALSE(panel.AlignDisabled());
}

// Client coordinates follow the parent chain without windows, and the window once there is one.
TEST_F(ControlsTest, ScreenAndClientPoints) {
  TPanel panel;
  panel.SetBounds(100, 50, 300, 200);
  auto* inner = new TPanel(&panel);
  inner->SetParent(&panel);
  inner->SetBounds(10, 20, 100, 100);
  auto* edit = new TEdit(&panel);
  edit->SetParent(inner);
  edit->SetBounds(3, 4, 50, 21);
  EXPECT_EQ(edit->ClientOrigin(), TPoint(113, 74));
  EXPECT_EQ(edit->ScreenToClient(TPoint(120, 80)), TPoint(7, 6));
  EXPECT_EQ(edit->ClientToScreen(TPoint(7, 6)), TPoint(120, 80));
  EXPECT_EQ(panel.ScreenToClient(TPoint(0, 0)), TPoint(-100, -50));
  if (panel.HandleNeeded()) {
    // The window is where the control put it.
    EXPECT_EQ(panel.ClientOrigin(), TPoint(100, 50));
    EXPECT_EQ(edit->ScreenToClient(TPoint(120, 80)), TPoint(7, 6));
  }
}

TEST_F(ControlsTest, PublishedPropertiesStreamWithChildren) {
  TPanel panel;
  panel.SetName(u"Panel1");
  panel.SetCaption(u"Group");
  panel.SetBounds(1, 2, 300, 80);
  auto* edit = new TEdit(&panel);
  edit->SetName(u"Edit1");
  edit->SetParent(&panel);
  edit->SetText(u"Hello, world");
  edit->SetBounds(8, 9, 120, 21);
  edit->SetBorderStyle(bsNone);
  edit->SetVisible(false);
  TMemoryStream ms;
  WriteComponentToStream(ms, &panel);
  ms.SetPosition(0);
  std::unique_ptr<TComponent> read(ReadComponentFromStream(ms, nullptr, {TControl::StaticClass()}));
  auto* p = dynamic_cast<TPanel*>(read.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Caption(), u"Group");
  EXPECT_EQ(p->BoundsRect(), TRect(1, 2, 301, 82));
  ASSERT_EQ(p->ControlCount(), 1);
  auto* e = dynamic_cast<TEdit*>(p->Controls(0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Text(), u"Hello, world");
  EXPECT_EQ(e->BoundsRect(), TRect(8, 9, 128, 30));
  EXPECT_EQ(e->BorderStyle(), bsNone);
  EXPECT_FALSE(e->Visible());
  EXPECT_EQ(e->Owner(), p);

  // A class that is not a control is refused where a control is expected.
  TMemoryStream other;
  TComponent plain;
  WriteComponentToStream(other, &plain);
  other.SetPosition(0);
  RegisterClass(TComponent::StaticClass());
  EXPECT_ANY_THROW(std::unique_ptr<TComponent>(ReadComponentFromStream(other, nullptr, {TControl::StaticClass()})));
}

TEST_F(ControlsTest, PaintToDrawsTheWidget) {
  TButton button;
  button.SetBounds(0, 0, 80, 30);
  button.SetCaption(u"OK");
  TBitmap bmp;
  bmp.SetSize(100, 50);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect(0, 0, 100, 50));
  button.PaintTo(bmp.Canvas(), 10, 10);
  ASSERT_TRUE(button.HandleAllocated());
  // Ink inside the button's box, none outside it.
  int inside = 0, outside = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      bool ink = (GetPixel(bmp.Canvas()->GetHandle(), x, y) & 0xFFFFFF) != 0xFFFFFF;
      bool in = x >= 10 && x < 90 && y >= 10 && y < 40;
      (in ? inside : outside) += ink ? 1 : 0;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

// A control that an object of static duration made before anything asked for the application is
// freed at the process's exit while the application is still whole: it tells the application
// that it is gone. In a freshly started child process, where nothing has made the application yet.
TEST(ControlLifetime, AControlHeldByAStaticObjectGoesBeforeTheApplication) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct THolder {
          std::unique_ptr<TPanel> Panel = std::make_unique<TPanel>();
        };
        static THolder holder;
        Application()->SetMouseControl(holder.Panel.get());
        std::exit(Application()->MouseControl() == holder.Panel.get() ? 0 : 1);
      },
      // The fault this guards against, a call into a freed application while the static holder
      // goes, happens after exit() has chosen the code: only the sanitizer build (where the
      // sanitizer ends the child with its own code) can fail here; the plain build passes either way.
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
