// Control data with a window: buffered painting (and its error text), the focus rectangle, Tab
// navigation among the items and the controls of the form, the viewer's root events and the
// destroy informer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Forms.h"
#include "Graphics.h"
#include "ImgList.h"
#include "RVDataRootPropsEx.h"
#include "RVNonTextItem.h"
#include "RVStyle.h"
#include "StdCtrls.h"
#include "ScrollTestControl.h"
#include "ViewerTestControl.h"
#include "WindowInternal.h"

namespace {

// The image list of the hotspots (it outlives the documents).
TCustomImageList* Images() {
  static TCustomImageList* list = [] {
    auto* l = new TCustomImageList();
    l->SetWidth(12);
    l->SetHeight(12);
    return l;
  }();
  return list;
}

// An object that can raise while it paints, and may take the focus without a focus rectangle.
class TFaultyItem : public TRVNonTextItemInfo {
 public:
  explicit TFaultyItem(TCustomRVData* data) : TRVNonTextItemInfo(data) { StyleNo = -100; }
  Integer GetWidth(TRVStyle*, Integer) override { return 30; }
  Integer GetHeight(TRVStyle*, Integer) override { return 20; }
  bool GetBoolValueEx(TRVItemBoolPropertyEx p, TRVStyle* s) const override {
    if (p == rvbpAllowsFocus) return true;
    if (p == rvbpXORFocus) return false;
    return TRVNonTextItemInfo::GetBoolValueEx(p, s);
  }
  void Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates, TRVDrawLineInfo*, TCustomRVData*,
             bool) override {
    if (Fail) {
      if (SpoilContext) {
        // Breaks off with the context clipped to a corner and its origin moved.
        IntersectClipRect(Canvas->GetHandle(), 0, 0, 2, 2);
        SetViewportOrgEx(Canvas->GetHandle(), 9, 7, nullptr);
      }
      throw Exception(u"broken item");
    }
    Canvas->Brush()->SetColor(clBlue);
    Canvas->FillRect(Bounds(X, Y, 30, 20));
  }
  inline static bool Fail = false;
  inline static bool SpoilContext = false;
};

uint32_t At(const std::vector<uint32_t>& px, Integer width, Integer x, Integer y) { return px[size_t(y * width + x)]; }

class ControlDataTest : public testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 500, 400);
    V = new TTestViewer(Form.get());
    V->SetParent(Form.get());
    V->SetBounds(0, 0, 300, 200);
    V->SetTabStop(true);
    V->SetVScrollVisible(false);
    V->SetHScrollVisible(false);
    V->FStyle = &Style;
    Edit = new TEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(320, 10, 100, 21);
    Form->Show();
  }
  void TearDown() override {
    TFaultyItem::Fail = false;
    TFaultyItem::SpoilContext = false;
    SetKeyDownFromHost(VK_SHIFT, false);
    Form.reset();
  }
  RUrozEzadRVData& Doc() { return *V->RVData; }
  // Two hotspots on separate lines.
  void AddHotspots() {
    Doc().AddHotspot(u"one", 0, 0, Images(), 0);
    Doc().AddNL(u"text", 0, 0);
    Doc().AddHotspot(u"two", 0, 0, Images(), 0);
  }
  std::vector<uint32_t> Shown() {
    UpdateWindow(V->Handle());
    return Snapshot(V);
  }
  void Repaint() {
    InvalidateRect(V->Handle(), nullptr, FALSE);
    UpdateWindow(V->Handle());
  }
  // Tab (with Shift: back) as the window system delivers it to the focused control.
  void PressTab(bool shift) {
    SetKeyDownFromHost(VK_SHIFT, shift);
    TWinControl* focused = FindControl(GetFocus());
    ASSERT_NE(focused, nullptr);
    if (!RVIsDialogKey(focused, VK_TAB, 0)) focused->Perform(WM_KEYDOWN, VK_TAB, 0);
    SetKeyDownFromHost(VK_SHIFT, false);
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  TTestViewer* V = nullptr;
  TEdit* Edit = nullptr;
};

TEST_F(ControlDataTest, PaintErrorShowsTextAndTheNextPaintRecovers) {
  Doc().AddNL(u"Hello", 0, 0);
  auto item = std::make_unique<TFaultyItem>(&Doc());
  Doc().AddItem(u"", std::move(item));
  V->Format();
  Repaint();
  const std::vector<uint32_t> good = Shown();
  const Integer w = V->ClientWidth();

  TFaultyItem::Fail = true;
  Repaint();
  const std::vector<uint32_t> failed = Shown();
  // The text of the error as the canvas draws it: red Arial 10 on white at (0, 0).
  TBitmap expected;
  expected.SetPixelFormat(pf32bit);
  expected.SetSize(w, V->ClientHeight());
  TCanvas* c = expected.Canvas();
  c->Font()->SetName(u"Arial");
  c->Font()->SetSize(10);
  c->Font()->SetColor(clRed);
  c->Brush()->SetColor(clWhite);
  const UnicodeString text = u"Error:broken item";
  c->TextOut(0, 0, text);
  const Integer tw = c->TextWidth(text), th = c->TextHeight(text);
  ASSERT_GT(tw, 20);
  Integer red = 0;
  for (Integer y = 0; y < th; ++y)
    for (Integer x = 0; x < tw; ++x) {
      const uint32_t want = static_cast<const uint32_t*>(expected.ScanLine(y))[x] & 0xFFFFFF;
      ASSERT_EQ(At(failed, w, x, y), want) << x << "," << y;
      if (want == 0xFF0000) ++red;
    }
  EXPECT_GT(red, 20);

  // The fault gone, the next paint shows the document again.
  TFaultyItem::Fail = false;
  Repaint();
  EXPECT_EQ(Shown(), good);

  // While the document is being formatted, painting leaves the window alone.
  HDC dc = GetDC(V->Handle());
  RECT all{0, 0, w, V->ClientHeight()};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &all, green);
  DeleteObject(green);
  ReleaseDC(V->Handle(), dc);
  const std::vector<uint32_t> before = Snapshot(V);
  Doc().State.Include(rvstSkipFormatting);
  Doc().PaintBuffered();
  EXPECT_EQ(Snapshot(V), before);
  Doc().State.Exclude(rvstSkipFormatting);
}

TEST_F(ControlDataTest, BandsPaintedIntoAKeptBitmapShowWhatAWholePaintShows) {
  // Bands of one size, repainted at several places, go into the bitmap of the paint before: each
  // shows what a paint of the whole window shows there. Without a background colour the new
  // bitmap's black shows, not the last band's pixels.
  Style.SetColor(clNone);
  V->SetColor(clNone);
  for (Integer i = 0; i < 14; ++i)
    Doc().AddNL(u"Line " + IntToStr(i) + u" of the text", i % Style.TextStyles()->Count(), 0);
  V->Format();
  Repaint();
  const std::vector<uint32_t> whole = Shown();
  const Integer w = V->ClientWidth();
  for (Integer top : {0, 40, 17, 120, 3, 150}) {
    RECT band{0, top, w, top + 30};
    InvalidateRect(V->Handle(), &band, FALSE);
    UpdateWindow(V->Handle());
  }
  EXPECT_EQ(Shown(), whole);
}

TEST_F(ControlDataTest, APaintBrokenOffLeavesNoContextStateToTheNextPaintOfItsSize) {
  // An item breaks off its paint with the context clipped and moved; the next paint of a band of
  // that size, which takes the same bitmap, starts from the context as it was made.
  Doc().AddItem(u"", std::make_unique<TFaultyItem>(&Doc()));
  for (Integer i = 0; i < 6; ++i) Doc().AddNL(u"Line " + IntToStr(i) + u" of the text", 0, 0);
  V->Format();
  Repaint();
  const std::vector<uint32_t> whole = Shown();
  RECT band{0, 0, V->ClientWidth(), 60};
  auto paintBand = [&] {
    InvalidateRect(V->Handle(), &band, FALSE);
    UpdateWindow(V->Handle());
  };
  paintBand();
  TFaultyItem::Fail = TFaultyItem::SpoilContext = true;
  paintBand();
  ASSERT_NE(Shown(), whole);  // the error text
  TFaultyItem::Fail = TFaultyItem::SpoilContext = false;
  paintBand();
  EXPECT_EQ(Shown(), whole);
}

TEST_F(ControlDataTest, BandsOfOtherSizesPaintedIntoAKeptBitmapShowWhatAWholePaintShows) {
  // A band narrower or lower than a kept bitmap is painted into its corner, clipped to it; a
  // higher one gets a bitmap of its own. With or without a background colour (the kept bitmap
  // blackened first or not), each shows what a paint of the whole window shows. (A window too
  // large for its whole paint to be kept.)
  Form->SetBounds(0, 0, 700, 600);
  V->SetBounds(0, 0, 600, 500);
  for (Integer i = 0; i < 14; ++i)
    Doc().AddNL(u"Line " + IntToStr(i) + u" of the text", i % Style.TextStyles()->Count(), 0);
  V->Format();
  const Integer w = V->ClientWidth();
  const RECT bands[] = {{0, 40, w, 80},   {90, 45, w, 70},       {20, 3, 150, 41}, {0, 120, w, 171},
                        {140, 85, w, 87}, {5, 175, w - 9, 199}, {0, 17, w, 31}};
  for (TColor color : {clNone, clWhite}) {
    Style.SetColor(color);
    V->SetColor(color);
    Repaint();
    const std::vector<uint32_t> whole = Shown();
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    for (const RECT& band : bands) {
      // Red where the band goes: every pixel of it must be painted again.
      HDC dc = GetDC(V->Handle());
      FillRect(dc, &band, red);
      ReleaseDC(V->Handle(), dc);
      InvalidateRect(V->Handle(), &band, FALSE);
      UpdateWindow(V->Handle());
    }
    DeleteObject(red);
    EXPECT_EQ(Shown(), whole) << "background " << color;
  }
}

TEST_F(ControlDataTest, FocusRectangleSurroundsTheFocusedItem) {
  AddHotspots();
  auto item = std::make_unique<TFaultyItem>(&Doc());
  Doc().AddItem(u"", std::move(item));
  V->Format();
  Repaint();
  const std::vector<uint32_t> plain = Shown();
  const Integer w = V->ClientWidth();

  Doc().AdjustFocus(2, &Doc(), 2);
  const TRVDrawLineInfo* d = Doc().DrawItems[Doc().GetItem(2)->DrawItemNo];
  const TRect box(d->Left - 1, d->Top - 1, d->Left + d->Width + 1, d->Top + d->Height + 1);
  TCanvas* canvas = Doc().GetCanvas();
  Doc().DrawFocusedRect(canvas);
  const std::vector<uint32_t> drawn = Snapshot(V);
  Integer left = w, top = 1 << 20, right = -1, bottom = -1;
  for (Integer y = 0; y < V->ClientHeight(); ++y)
    for (Integer x = 0; x < w; ++x)
      if (At(drawn, w, x, y) != At(plain, w, x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_EQ(TRect(left, top, right + 1, bottom + 1), box);
  Doc().DrawFocusedRect(canvas);
  EXPECT_EQ(Snapshot(V), plain);

  // An item that wants no dotted rectangle gets none.
  Doc().AdjustFocus(3, &Doc(), 3);
  Doc().DrawFocusedRect(canvas);
  EXPECT_EQ(Snapshot(V), plain);
}

TEST_F(ControlDataTest, TabMovesAmongHotspotsAndTheFormsControls) {
  AddHotspots();
  V->Format();
  Edit->SetFocus();
  PressTab(false);
  EXPECT_TRUE(V->Focused());
  EXPECT_EQ(Doc().TopLevelFocusedItemNo, 0);
  EXPECT_EQ(Doc().TopLevelFocusedRVData, &Doc());
  PressTab(false);
  EXPECT_EQ(Doc().TopLevelFocusedItemNo, 2);
  EXPECT_EQ(Doc().PointerState().FocusedItemNo, 2);
  PressTab(false);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Doc().TopLevelFocusedItemNo, -1);
  PressTab(true);
  EXPECT_TRUE(V->Focused());
  EXPECT_EQ(Doc().TopLevelFocusedItemNo, 2);

  // With no other control to go to, Tab past the last hotspot wraps to the first.
  Edit->SetTabStop(false);
  PressTab(false);
  EXPECT_TRUE(V->Focused());
  EXPECT_EQ(Doc().TopLevelFocusedItemNo, 0);

  // A control of another form changes nothing.
  TForm other;
  auto* stranger = new TEdit(&other);
  stranger->SetParent(&other);
  Doc().DoTabNavigation(false, stranger);
  EXPECT_EQ(Doc().TopLevelFocusedItemNo, 0);

  // A focus that came by the mouse only removes the state.
  Doc().State.Include(rvstDoNotTab);
  Doc().DoTabNavigation(false, Edit);
  EXPECT_FALSE(Doc().State.Contains(rvstDoNotTab));
  EXPECT_EQ(Doc().TopLevelFocusedItemNo, 0);
}

TEST_F(ControlDataTest, RootEventsCallTheViewersHandlers) {
  TRVDataRootEvents* events = Doc().GetRootEvents();
  ASSERT_NE(dynamic_cast<TRVDataRootEventsEx*>(events), nullptr);

  // Without a reading handler a link on a bullet or a picture makes a hotspot or a hot picture
  // whose tag is the target.
  struct Case {
    Integer styleIn, styleOut;
  };
  for (Case c : {Case{-6, -4}, Case{-3, -10}, Case{0, 0}}) {
    UnicodeString target = u"http://a", extras;
    Integer style = c.styleIn;
    TRVTag tag;
    TRVUnicodeString name;
    events->ReadHyperlink(&Doc(), target, extras, rvlfRTF, style, tag, name);
    EXPECT_EQ(style, c.styleOut);
    EXPECT_EQ(tag, u"http://a");
  }

  // Saving an item: true only when the handler did it.
  TRVUnicodeString text;
  EXPECT_FALSE(events->SaveItemToFile(u"p", &Doc(), 0, rvsfHTML, text));
  bool handled = false;
  V->FOnSaveItemToFile = [&](TObject* sender, const UnicodeString&, TCustomRVData*, Integer, TRVSaveFormat,
                             TRVUnicodeString&, bool& doDefault) {
    EXPECT_EQ(sender, V);
    if (handled) doDefault = false;
  };
  EXPECT_FALSE(events->SaveItemToFile(u"p", &Doc(), 0, rvsfHTML, text));
  handled = true;
  EXPECT_TRUE(events->SaveItemToFile(u"p", &Doc(), 0, rvsfHTML, text));

  // Importing a picture reports it invalid exactly when the handler says so.
  for (bool invalid : {false, true}) {
    V->FOnImportPicture = [&](TObject*, const UnicodeString&, Integer, Integer, TGraphic*&) {
      V->CurPictureInvalid = invalid;
    };
    bool reported = !invalid;
    events->ImportPicture(u"x.png", 10, 10, reported);
    EXPECT_EQ(reported, invalid);
    EXPECT_FALSE(V->CurPictureInvalid);
  }

  // Saving a component: the style sheet names the item for the handler's call only.
  TPersistent* seenData = nullptr;
  Integer seenItem = -5;
  V->FOnSaveComponentToFile = [&](TObject*, const UnicodeString&, TComponent*, TRVSaveFormat, UnicodeString& out) {
    seenData = Style.RVData;
    seenItem = Style.ItemNo;
    out = u"saved";
  };
  EXPECT_EQ(events->SaveComponentToFile(u"p", nullptr, &Doc(), 7, rvsfHTML), u"saved");
  EXPECT_EQ(seenData, &Doc());
  EXPECT_EQ(seenItem, 7);
  EXPECT_EQ(Style.RVData, nullptr);
  EXPECT_EQ(Style.ItemNo, -1);
}

TEST_F(ControlDataTest, DestroyInformerOutlivesItsViewer) {
  auto* informer = new TRVDestroyInformer(V);
  V->FDestroyInformer = informer;
  informer->AddRef();
  informer->AddRef();
  informer->Release();
  EXPECT_EQ(V->FDestroyInformer, informer);
  informer->Release();
  EXPECT_EQ(V->FDestroyInformer, nullptr);

  // The viewer goes while a handler holds the informer: the last release touches nothing of it.
  informer = new TRVDestroyInformer(V);
  V->FDestroyInformer = informer;
  informer->AddRef();
  delete V;
  V = nullptr;
  EXPECT_TRUE(informer->ControlDestroyed);
  informer->Release();
}

}  // namespace
