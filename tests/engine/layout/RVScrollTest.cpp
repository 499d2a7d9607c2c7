// The scroller driven by its messages, without a window system in the way: positions, the scroll
// codes, keys, wheel and pan, bars, child controls, the chosen sub-document and its in-place
// editor, and what the window shows after scrolling compared with a full repaint.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "CRVData.h"
#include "Forms.h"
#include "RVItem.h"
#include "ScrollTestControl.h"
#include "StdCtrls.h"
#include "WinUser.h"

namespace {

LRESULT Wheel(TControl* c, int delta) {
  return c->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(delta))), 0);
}

void SetWheelLines(UINT lines) { SystemParametersInfo(SPI_SETWHEELSCROLLLINES, lines, nullptr, 0); }

class RVScrollTest : public testing::Test {
 protected:
  // A scroller of YSize 100 small steps of 10 pixels in a client area 405 pixels high (page 40);
  // with WideArea the area is wider than the window, so that both bars show.
  TStripeScroller* Make(bool WideArea = false) {
    S = std::make_unique<TStripeScroller>();
    S->SetBounds(0, 0, 300, WideArea ? 405 + 17 : 405);
    EXPECT_TRUE(S->HandleNeeded());
    S->UpdateScrollBars(WideArea ? 1000 : 100, 100, true, false);
    EXPECT_EQ(S->ClientHeight(), 405);
    return S.get();
  }
  void TearDown() override {
    SetWheelLines(3);
    S.reset();
  }
  std::unique_ptr<TStripeScroller> S;
};

TEST_F(RVScrollTest, DefaultsAndWindowCreation) {
  TStripeScroller s;
  EXPECT_EQ(s.VSmallStep(), 1);  // until the window exists
  EXPECT_TRUE(s.Tracking());
  EXPECT_EQ(s.WheelStep(), 2);
  EXPECT_EQ(s.ScrollFactor(), 1);
  EXPECT_EQ(s.Theme(), 0u);
  EXPECT_TRUE(s.TabStop());
  EXPECT_EQ(s.Font()->GetName(), u"Tahoma");
  EXPECT_EQ(s.Font()->GetSize(), 8);
  EXPECT_FALSE(s.ControlStyle().Contains(csSetCaption));
  EXPECT_TRUE(s.ControlStyle().Contains(csPannable));
  EXPECT_TRUE(s.Touch().InteractiveGestures.Contains(igPan));
  s.SetBounds(0, 0, 200, 100);
  ASSERT_TRUE(s.HandleNeeded());
  EXPECT_EQ(s.VSmallStep(), 10);
  LONG style = GetWindowLong(s.WindowHandle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CLIPCHILDREN);
  // Nothing to scroll yet: both bars hidden.
  EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL));
  EXPECT_EQ(s.Perform(WM_GETDLGCODE), DLGC_WANTARROWS);
  // The border and the direction are window styles; a change makes the window again.
  s.SetBorderStyle(bsSingle);
  EXPECT_TRUE(GetWindowLong(s.WindowHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  s.SetCtl3D(false);
  EXPECT_TRUE(GetWindowLong(s.WindowHandle(), GWL_STYLE) & WS_BORDER);
  s.SetBiDiMode(rvbdRightToLeft);
  EXPECT_TRUE(GetWindowLong(s.WindowHandle(), GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR);
  EXPECT_EQ(s.ClientWidth(), 198);
}

TEST_F(RVScrollTest, VerticalPositionsClampAndTell) {
  Make();
  int told = 0;
  S->OnVScrolled = [&](TObject*) { ++told; };
  S->SetVPos(500, true);
  EXPECT_EQ(S->VPos, 60);  // YSize - page
  EXPECT_EQ(told, 1);
  S->SetVPos(60, true);
  EXPECT_EQ(told, 1);  // unchanged: no event
  S->SetVPos(-5, true);
  EXPECT_EQ(S->VPos, 0);
  S->ScrollTo(95);
  EXPECT_EQ(S->VPos, 9);  // the step below
  S->ScrollToNoRedraw(200);
  EXPECT_EQ(S->VPos, 20);
  EXPECT_EQ(S->GetVScrollMax(), 60);
  S->SetNoVScroll(true);
  S->SetVPos(30, true);
  EXPECT_EQ(S->VPos, 0);
  S->SetNoVScroll(false);
  // Without a bar the scroller clamps by itself.
  S->SetVScrollVisible(false);
  S->SetVPos(500, true);
  EXPECT_EQ(S->VPos, 60);
}

TEST_F(RVScrollTest, ScrollCodes) {
  struct Case {
    UINT msg;
    WORD code;
    WORD pos;
    bool tracking;
    Integer startV, v, h;
  } cases[] = {
      {WM_VSCROLL, SB_PAGEDOWN, 0, true, 0, 40, 0},  // client height div small step
      {WM_VSCROLL, SB_PAGEUP, 0, true, 50, 10, 0},
      {WM_VSCROLL, SB_LINEDOWN, 0, true, 0, 1, 0},
      {WM_VSCROLL, SB_LINEUP, 0, true, 5, 4, 0},
      {WM_HSCROLL, SB_LINERIGHT, 0, true, 0, 0, 10},  // small step x scroll factor pixels
      {WM_HSCROLL, SB_PAGERIGHT, 0, true, 0, 0, 283},  // client width
      {WM_VSCROLL, SB_THUMBTRACK, 37, false, 0, 0, 0},
      {WM_VSCROLL, SB_THUMBTRACK, 37, true, 0, 37, 0},
      {WM_VSCROLL, SB_THUMBPOSITION, 37, false, 0, 37, 0},
      {WM_HSCROLL, SB_THUMBTRACK, 100, true, 0, 0, 100},
      {WM_VSCROLL, SB_TOP, 0, true, 20, 0, 0},
      {WM_VSCROLL, SB_BOTTOM, 0, true, 0, 60, 0},
      {WM_HSCROLL, SB_RIGHT, 0, true, 0, 0, 1000 - 300},  // the page that the bar got before the vertical one showed
      {WM_VSCROLL, SB_ENDSCROLL, 0, true, 7, 7, 0},
  };
  Make(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.msg << " code " << c.code);
    S->SetHPos(0);
    S->SetVPos(c.startV, true);
    S->SetTracking(c.tracking);
    S->Perform(c.msg, MAKEWPARAM(c.code, c.pos), 0);
    EXPECT_EQ(S->VPos, c.v);
    EXPECT_EQ(S->HPos, c.h);
  }
}

TEST_F(RVScrollTest, ThumbPositionsAreNotCutTo16Bits) {
  S = std::make_unique<TStripeScroller>();
  S->SetBounds(0, 0, 300, 400);
  ASSERT_TRUE(S->HandleNeeded());
  S->UpdateScrollBars(S->ClientWidth(), 200000, true, false);
  // The bar's thumb is dragged to 70000: the message carries its low 16 bits.
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = 70000;
  SetScrollInfo(S->WindowHandle(), SB_VERT, &si, TRUE);
  S->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 70000 & 0xFFFF), 0);
  EXPECT_EQ(S->VPos, 70000);
}

TEST_F(RVScrollTest, KeysSendScrollCodes) {
  Make(true);
  for (WORD key : {VK_NEXT, VK_END, VK_UP, VK_HOME, VK_PRIOR, VK_DOWN, VK_LEFT, VK_RIGHT, WORD('A')})
    S->Perform(WM_KEYDOWN, key, 0);
  EXPECT_EQ(S->VCodes, (std::vector<WORD>{SB_PAGEDOWN, SB_BOTTOM, SB_LINEUP, SB_TOP, SB_PAGEUP, SB_LINEDOWN}));
  EXPECT_EQ(S->HCodes, (std::vector<WORD>{SB_LINELEFT, SB_LINERIGHT}));
  EXPECT_EQ(S->VPos, 1);
  S->VCodes.clear();
  S->KeyboardScroll = false;
  S->Perform(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_TRUE(S->VCodes.empty());
  EXPECT_EQ(S->VPos, 1);
}

TEST_F(RVScrollTest, WheelNotches) {
  Make();
  struct Case {
    UINT lines;
    Integer steps;
  } cases[] = {{3, 2}, {6, 4}, {WHEEL_PAGESCROLL, 40}, {1, 1}};
  for (const Case& c : cases) {
    SetWheelLines(c.lines);
    S->SetVPos(0, true);
    EXPECT_EQ(Wheel(S.get(), -WHEEL_DELTA), 1);
    EXPECT_EQ(S->VPos, c.steps) << c.lines;
    Wheel(S.get(), WHEEL_DELTA);
    EXPECT_EQ(S->VPos, 0) << c.lines;
  }
  SetWheelLines(0);
  EXPECT_FALSE(S->DoMouseWheelDown({}, TPoint()));
  SetWheelLines(3);
  S->SetWheelStep(0);
  EXPECT_FALSE(S->DoMouseWheelDown({}, TPoint()));
  EXPECT_EQ(Wheel(S.get(), -WHEEL_DELTA), 0);  // not handled
  EXPECT_EQ(S->VPos, 0);
}

TEST_F(RVScrollTest, WheelPartsAddUpToWholeNotches) {
  // A touchpad sends parts of notches: they add up, and a notch that the scroller does not take
  // goes to its parent whole, once.
  TWinControl parent;
  parent.SetBounds(0, 0, 400, 500);
  int parentNotches = 0;
  parent.OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
    ++parentNotches;
    handled = true;
  };
  auto* s = new TStripeScroller(&parent);
  s->SetParent(&parent);
  s->SetBounds(0, 0, 300, 405);
  ASSERT_TRUE(s->HandleNeeded());
  s->UpdateScrollBars(s->ClientWidth(), 100, true, false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Wheel(s, -40), 1);
  EXPECT_EQ(s->VPos, 2);
  for (int i = 0; i < 12; ++i) Wheel(s, -10);
  EXPECT_EQ(s->VPos, 4);
  Wheel(s, -100);
  Wheel(s, -140);
  EXPECT_EQ(s->VPos, 8);
  Wheel(s, -360);
  EXPECT_EQ(s->VPos, 14);
  EXPECT_EQ(parentNotches, 0);
  s->SetWheelStep(0);
  for (int i = 0; i < 6; ++i) Wheel(s, -40);
  EXPECT_EQ(parentNotches, 2);
  EXPECT_EQ(s->VPos, 14);
}

TEST_F(RVScrollTest, PanGesture) {
  Make(true);
  S->SetVPos(10, true);
  TGestureEventInfo g;
  g.GestureID = igiPan;
  g.Location = TPoint(100, 100);
  g.Flags = {gfBegin};
  EXPECT_EQ(S->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&g)), 1);
  g.Flags = {};
  g.Location = TPoint(80, 40);
  EXPECT_EQ(S->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&g)), 1);
  EXPECT_EQ(S->VPos, 16);
  EXPECT_EQ(S->HPos, 20);
  g.Flags = {gfEnd};
  g.Location = TPoint(100, 105);
  S->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&g));
  EXPECT_EQ(S->VPos, 10);
  EXPECT_EQ(S->HPos, 0);
  // Other gestures are not the scroller's.
  g.GestureID = igiZoom;
  EXPECT_EQ(S->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&g)), 0);
}

TEST_F(RVScrollTest, HiddenBarsAndChildControls) {
  Make();
  auto* child = new TPanel(S.get());
  child->SetParent(S.get());
  child->SetBounds(5, 50, 40, 20);
  child->SetTag(50);
  S->SetVPos(3, true);
  EXPECT_EQ(child->Tag(), 20);
  EXPECT_EQ(child->Top(), 20);
  child->SetTag(12000);
  RVSetControlTopByTag(child);
  EXPECT_EQ(child->Top(), 10000);
  EXPECT_EQ(RVClampControlTop(-20000), -10000);
  EXPECT_EQ(RVGetControlTopByTag(child), 10000);
  // Scrolling without redrawing still moves the children.
  child->SetTag(100);
  S->ScrollToNoRedraw(0);
  EXPECT_EQ(child->Tag(), 130);

  S->SetVScrollVisible(false);
  HWND h = S->WindowHandle();
  EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_VSCROLL);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 1);
  EXPECT_EQ(si.nPage, 2u);
  EXPECT_EQ(si.nPos, 0);
}

TEST_F(RVScrollTest, SmallStepNeverBelowOne) {
  Make();
  for (Integer bad : {0, -3}) {
    S->SetVSmallStep(bad);
    EXPECT_EQ(S->VSmallStep(), 10);
  }
  struct TZeroStep : TStripeScroller {
    Integer GetDefaultSmallStep() override { return 0; }
  } z;
  z.SetBounds(0, 0, 100, 100);
  ASSERT_TRUE(z.HandleNeeded());
  EXPECT_EQ(z.VSmallStep(), 1);
  z.UpdateScrollBars(50, 1000, true, true);
  z.ScrollTo(95);
  EXPECT_EQ(z.VPos, 95);
  Wheel(&z, -WHEEL_DELTA);
  z.Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(z.VPos, 97 + z.ClientHeight());
}

TEST_F(RVScrollTest, UpdatingFlagClearedWhenTheResizeEventThrows) {
  Make();
  S->OnResize = [](TObject*) { throw Exception("resize failed"); };
  EXPECT_THROW(S->UpdateScrollBars(S->ClientWidth(), 300, true, false), Exception);
  int resized = 0;
  S->OnResize = [&](TObject*) { ++resized; };
  S->UpdateScrollBars(S->ClientWidth(), 200, true, false);
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(S->AreaHeight(), 200);
  // Without a window nothing happens.
  TStripeScroller none;
  none.UpdateScrollBars(10, 10, true, true);
  none.SetVPos(5, true);
  EXPECT_EQ(none.AreaHeight(), 0);
  EXPECT_EQ(none.VPos, 0);
}

// ---- the chosen sub-document and its in-place editor

class TScrollCellData : public TCustomRVData {
 public:
  TRVFlags GetFlags() override { return {}; }
  void SetFlags(TRVFlags) override {}
  TCustomRVData* GetRVData() override { return Inner ? Inner : this; }
  TCustomRVData* Inner = nullptr;
};

class TChosenItem : public TCustomRVItemInfo {
 public:
  TChosenItem() : TCustomRVItemInfo(nullptr) {}
  void CleanUpChosen() override { ++CleanUps; }
  int CleanUps = 0;
};

class TEditingScroller : public TStripeScroller {
 public:
  TWinControl* Editor = nullptr;  // the editor of EditorData
  TCustomRVData* EditorData = nullptr;
  std::vector<TCustomRVData*> Deselected;

 protected:
  TWinControl* GetChosenDataEditor(TCustomRVData* data) override { return data == EditorData ? Editor : nullptr; }
  void DeselectChosenData(TCustomRVData* RVData) override { Deselected.push_back(RVData); }
};

TEST_F(RVScrollTest, ChosenSubDocumentAndInplaceEditor) {
  TForm form;
  form.SetBounds(0, 0, 400, 400);
  auto* s = new TEditingScroller;
  s->SetParent(&form);
  form.InsertComponent(s);
  s->SetBounds(0, 0, 300, 300);
  auto* other = new TEdit(&form);
  other->SetParent(&form);
  form.Show();
  TScrollCellData cell, inner;
  TChosenItem item;
  s->AssignChosenRVData(&cell, &item);
  EXPECT_EQ(s->ChosenRVData(), &cell);
  EXPECT_EQ(s->GetChosenRVData(), &cell);
  EXPECT_EQ(s->GetInplaceEditor(), nullptr);

  // An in-place editor inside the scroller: its Tag takes its Top when the data is (re)assigned.
  auto* editor = new TEditingScroller;
  editor->SetParent(s);
  editor->SetBounds(10, 35, 100, 50);
  s->Editor = editor;
  s->EditorData = &cell;
  s->AssignChosenRVData(&cell, &item);
  EXPECT_EQ(editor->Tag(), 35);
  // The focus that arrives at the scroller goes on to the editor.
  s->SetFocus();
  EXPECT_TRUE(editor->Focused());
  EXPECT_TRUE(s->FocusedEx());
  other->SetFocus();
  EXPECT_FALSE(s->FocusedEx());
  // Silent focusing makes the scroller the form's active control without the handling of an
  // arriving focus (OnEnter here); the focus still goes on to the editor.
  int entered = 0;
  s->OnEnter = [&](TObject*) { ++entered; };
  s->SetFocusSilent();
  EXPECT_EQ(entered, 0);
  EXPECT_TRUE(editor->Focused());
  other->SetFocus();
  s->SetFocus();
  EXPECT_EQ(entered, 1);

  // Only the chosen document (or the document it stands for) unassigns it.
  cell.Inner = &inner;
  EXPECT_EQ(s->GetChosenRVData(), &inner);
  TScrollCellData stranger;
  s->UnassignChosenRVData(&stranger);
  EXPECT_EQ(s->ChosenRVData(), &cell);
  s->UnassignChosenRVData(&inner);
  EXPECT_EQ(s->ChosenRVData(), nullptr);
  EXPECT_EQ(s->ChosenItem(), nullptr);
  EXPECT_EQ(item.CleanUps, 1);
  EXPECT_EQ(s->Deselected, std::vector<TCustomRVData*>{&inner});
  s->UnassignChosenRVData(nullptr);  // nothing chosen: nothing happens
  EXPECT_EQ(item.CleanUps, 1);

  // Choosing another document destroys the editor first.
  s->SilentReplaceChosenRVData(&cell);
  TScrollCellData second;
  s->AssignChosenRVData(&second, nullptr);
  EXPECT_EQ(s->ChosenRVData(), &second);
  EXPECT_EQ(s->ControlCount(), 0);  // the editor was freed
  s->Editor = nullptr;
  s->SilentReplaceChosenRVData(nullptr);
  EXPECT_EQ(s->ChosenItem(), nullptr);

  EXPECT_TRUE(s->EnabledEx());
  form.SetEnabled(false);
  EXPECT_FALSE(s->EnabledEx());
}

TEST_F(RVScrollTest, InternalInterfaceObjectForwardsToTheHooks) {
  Make();
  Integer before = OleInitCount();
  auto* ifc = new TRVScrollerInternalIfcObject(S.get());
  EXPECT_TRUE(ifc->InitRes == S_OK || ifc->InitRes == S_FALSE);
  EXPECT_EQ(OleInitCount(), before + 1);
  EXPECT_FALSE(ifc->DoDragEnter(1, 2));
  EXPECT_FALSE(ifc->DoDragOver(1, 2));
  EXPECT_EQ(ifc->DoDrop(nullptr, false, 0, TPoint(), 0), 0);
  EXPECT_FALSE(ifc->DoAcceptsFormat(1));
  ifc->AddRef();
  ifc->Release();  // freed
  EXPECT_EQ(OleInitCount(), before);
}

// ---- what the window shows after scrolling

TEST_F(RVScrollTest, PagingShowsWhatAFullRepaintShows) {
  S = std::make_unique<TStripeScroller>();
  S->SetBounds(0, 0, 1000, 800);
  ASSERT_TRUE(S->HandleNeeded());
  S->Format();
  Application()->ProcessMessages();
  S->Paints = 0;
  S->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(S->VPos, 78);
  EXPECT_EQ(S->Paints, 1);  // the uncovered band, at once
  std::vector<uint32_t> shown, repainted;
  ShownAndRepainted(S.get(), shown, repainted);
  EXPECT_TRUE(shown == repainted);
  // A point of the picture: document y 780 + 3 is now at the top.
  RECT r;
  GetClientRect(S->WindowHandle(), &r);
  EXPECT_EQ(shown[size_t(3) * r.right + 7], PixelOf(TStripeScroller::ColorAt(7, 783)));
}

TEST_F(RVScrollTest, RandomScrollingResizingAndInvalidatingMatchesAFullRepaint) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    S = std::make_unique<TStripeScroller>();
    S->FormatOnResize = true;
    S->SetFullRedraw(seed % 3 == 0);
    S->SetBounds(0, 0, 500, 400);
    ASSERT_TRUE(S->HandleNeeded());
    S->Format();
    HWND h = S->WindowHandle();
    for (int step = 0; step < 60; ++step) {
      switch (pick(0, 9)) {
        case 0: S->Perform(WM_VSCROLL, pick(0, 1) ? SB_LINEDOWN : SB_LINEUP, 0); break;
        case 1: S->Perform(WM_VSCROLL, pick(0, 1) ? SB_PAGEDOWN : SB_PAGEUP, 0); break;
        case 2: S->Perform(WM_VSCROLL, MAKEWPARAM(pick(0, 1) ? SB_THUMBTRACK : SB_THUMBPOSITION, pick(0, 2000)), 0); break;
        case 3: S->Perform(WM_HSCROLL, pick(0, 1) ? SB_LINERIGHT : SB_LINELEFT, 0); break;
        case 4: S->Perform(WM_HSCROLL, pick(0, 1) ? SB_PAGERIGHT : SB_PAGELEFT, 0); break;
        case 5: S->Perform(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, pick(0, 1500)), 0); break;
        case 6: S->SetBounds(0, 0, pick(120, 900), pick(90, 700)); break;
        case 7: {
          // Drawn over outside a paint, invalidated and left pending: a scroll before the
          // paint carries the pending area along with the pixels.
          RECT r{pick(-20, 400), pick(-20, 300), 0, 0};
          r.right = r.left + pick(1, 300);
          r.bottom = r.top + pick(1, 300);
          HDC dc = GetDC(h);
          HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
          FillRect(dc, &r, b);
          DeleteObject(b);
          ReleaseDC(h, dc);
          InvalidateRect(h, &r, pick(0, 1));
          break;
        }
        case 8: Application()->ProcessMessages(); break;
        default: S->Perform(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0); break;
      }
      if (step % 20 == 19) {
        std::vector<uint32_t> shown, repainted;
        ShownAndRepainted(S.get(), shown, repainted);
        ASSERT_TRUE(shown == repainted) << "step " << step;
      }
    }
  }
}

TEST_F(RVScrollTest, PaintToDrawsTheControlAndItsChildren) {
  S = std::make_unique<TStripeScroller>();
  S->SetBounds(0, 0, 120, 80);
  ASSERT_TRUE(S->HandleNeeded());
  auto* button = new TButton(S.get());
  button->SetParent(S.get());
  button->SetBounds(10, 10, 60, 25);
  TBitmap bmp;
  bmp.SetSize(200, 150);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect(0, 0, 200, 150));
  S->PaintTo_(bmp.Canvas()->GetHandle(), 30, 40);
  EXPECT_FALSE(S->PaintingCopy());
  // The picture at its place (document (100, 60) is at (130, 100)), nothing outside the control.
  EXPECT_EQ(bmp.Canvas()->GetPixel(130, 100), ColorToRGB(TStripeScroller::ColorAt(100, 60)));
  EXPECT_EQ(bmp.Canvas()->GetPixel(20, 20), clWhite);
  EXPECT_EQ(bmp.Canvas()->GetPixel(155, 125), clWhite);
  // The button covers the picture where it sits.
  EXPECT_NE(bmp.Canvas()->GetPixel(30 + 12, 40 + 12), ColorToRGB(TStripeScroller::ColorAt(12, 12)));
}

TEST_F(RVScrollTest, FrameCornerBetweenTheBars) {
  Make(true);
  S->Perform(WM_NCPAINT, 1, 0);
  HWND h = S->WindowHandle();
  HDC dc = GetWindowDC(h);
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(GetPixel(dc, c.right + 5, c.bottom + 5), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(h, dc);
}

}  // namespace
