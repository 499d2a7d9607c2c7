// The viewer's root document: answers from its control (vertical alignment, the scroll unit),
// the drag hooks, the smart popup placement, selection and jump events, the document parameters,
// clearing, the RVF read state, the font cache, hints and the touch selection handles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Forms.h"
#include "RVAnimate.h"
#include "RVDataRootPropsEx.h"
#include "RVDragDrop.h"
#include "RVFontCache.h"
#include "RVPopup.h"
#include "RVSelectionHandles.h"
#include "RVStyle.h"
#include "ViewerTestControl.h"

namespace {

class RootDataTest : public testing::Test {
 protected:
  void SetUp() override {
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 500, 500);
    V = new TTestViewer(Form.get());
    V->SetParent(Form.get());
    V->SetVScrollVisible(false);
    V->SetHScrollVisible(false);
    V->SetBounds(0, 0, 300, 400);
    V->FStyle = &Style;
    Form->Show();
  }
  RUrozEzadRVData& Doc() { return *V->RVData; }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  TTestViewer* V = nullptr;
};

TEST_F(RootDataTest, VerticalAlignmentPlacesAShortDocument) {
  ASSERT_EQ(V->ClientHeight(), 400);
  struct Case {
    TTextLayout align;
    Integer height, offset;
  };
  for (Case c : {Case{tlTop, 101, 0}, Case{tlTop, 500, 0}, Case{tlCenter, 101, 149}, Case{tlCenter, 500, 0},
                 Case{tlBottom, 101, 299}, Case{tlBottom, 500, 0}}) {
    V->FVAlign = c.align;
    Doc().DocumentHeight = c.height;
    EXPECT_EQ(Doc().GetRVDataExtraVOffs(), c.offset) << c.align << " " << c.height;
    EXPECT_EQ(Doc().GetVOffs(), -c.offset);
  }
}

TEST_F(RootDataTest, ScrollUnitKeepsTheRangeWithin32000) {
  V->SetVScrollVisible(true);
  struct Case {
    Integer height, stepBefore, stepAfter;
  };
  for (Case c : {Case{1000000, 10, 32}, Case{320000, 32, 10}, Case{320010, 32, 32}}) {
    V->SetVSmallStep(c.stepBefore);
    Doc().DocumentHeight = c.height;
    Doc().AdjustVScrollUnits();
    EXPECT_EQ(V->VSmallStep(), c.stepAfter) << c.height;
  }
  V->SetVScrollVisible(false);
  V->SetVSmallStep(10);
  Doc().DocumentHeight = 1000000;
  Doc().AdjustVScrollUnits();
  EXPECT_EQ(V->VSmallStep(), 10);
}

TEST_F(RootDataTest, DragHooks) {
  IRVDropSource* source = nullptr;
  Integer effect = 0;
  V->FOptions.Include(rvoDisallowDrag);
  EXPECT_FALSE(Doc().CanStartDrag());
  EXPECT_FALSE(Doc().CreateDropSourceForDrag(source, effect));
  EXPECT_EQ(Doc().FDropSource, nullptr);

  V->FOptions.Exclude(rvoDisallowDrag);
  EXPECT_TRUE(Doc().CanStartDrag());
  EXPECT_TRUE(Doc().CreateDropSourceForDrag(source, effect));
  EXPECT_EQ(effect, 1);
  ASSERT_NE(Doc().FDropSource, nullptr);
  EXPECT_EQ(source, static_cast<IRVDropSource*>(Doc().FDropSource));
  EXPECT_TRUE(Doc().IsDragging());
  EXPECT_FALSE(Doc().CanStartDrag());
  IRVDropSource* second = nullptr;
  EXPECT_FALSE(Doc().CreateDropSourceForDrag(second, effect));
  EXPECT_EQ(second, source);
  // The drag's reference counting frees the source; the document only forgets it.
  std::unique_ptr<TRVDropSource> owned(Doc().FDropSource);
  Doc().ReleaseDropSource(false);
  EXPECT_FALSE(Doc().IsDragging());

  const Integer dw = GetSystemMetrics(SM_CXDRAG), dh = GetSystemMetrics(SM_CYDRAG);
  Doc().StoreDragStartPoint(100, 100);
  EXPECT_TRUE(Doc().IsBeyondDragThreshold(100 + (dw + 1) / 2, 100));
  EXPECT_FALSE(Doc().IsBeyondDragThreshold(100 + (dw + 1) / 2 - 1, 100));
  EXPECT_TRUE(Doc().IsBeyondDragThreshold(100, 100 - (dh + 1) / 2));
  EXPECT_FALSE(Doc().IsBeyondDragThreshold(100, 100 - (dh + 1) / 2 + 1));
}

TEST_F(RootDataTest, SmartPopupStaysInsideTheWindow) {
  V->SetBounds(0, 0, 300, 400);
  Doc().AddNL(u"word", 0, 0);
  Doc().AddNL(u"more", 0, 0);
  V->Format();
  TRVSmartPopupProperties props;
  auto make = [&](Integer width) {
    Doc().FSmartPopupButton = std::make_unique<TRVSmartPopupButton>();
    TRVSmartPopupButton* b = Doc().FSmartPopupButton.get();
    b->SetSmartPopupProperties(&props);
    b->RVData = &Doc();
    b->ItemNo = 0;
    b->Item = Doc().GetItem(0);
    b->SetBounds(0, 0, width, 20);
    return b;
  };
  // The item's draw item moved against the right edge.
  TRVDrawLineInfo* d = Doc().DrawItems[0];
  d->Left = 290;
  const Integer limit = std::max(Doc().GetAreaWidth(), Doc().GetWidth());
  TRVSmartPopupButton* b = make(20);
  Doc().SetSmartPopupCoords();
  EXPECT_EQ(b->Left(), limit - 20);
  EXPECT_EQ(b->Tag(), d->Top + d->Height);
  // A button wider than the window starts at 0.
  b = make(1000);
  Doc().SetSmartPopupCoords();
  EXPECT_EQ(b->Left(), 0);

  // Far below, the Tag keeps the place and Top shows what a window holds.
  V->YSize = 5000;
  d->Top = 20000;
  b = make(20);
  Doc().SetSmartPopupCoords();
  EXPECT_EQ(b->Tag(), 20000 + d->Height);
  EXPECT_EQ(b->Top(), 10000);

  // An item without a draw item loses its button.
  Doc().FSmartPopupButton->ItemNo = 5;
  Doc().SetSmartPopupCoords();
  EXPECT_EQ(Doc().FSmartPopupButton, nullptr);
}

TEST_F(RootDataTest, SelectAndJumpEvents) {
  Integer selects = 0;
  std::vector<Integer> jumps;
  V->FOnSelect = [&](TObject* sender) {
    EXPECT_EQ(sender, V);
    ++selects;
  };
  V->FOnJump = [&](TObject*, Integer id) { jumps.push_back(id); };
  V->HandleNeeded();
  Doc().GetRootEvents()->LockOnSelect();
  Doc().DoSelect();
  EXPECT_EQ(selects, 0);
  Doc().GetRootEvents()->UnlockOnSelect();
  Doc().DoSelect();
  EXPECT_EQ(selects, 1);

  Doc().DoJump(7);
  EXPECT_TRUE(jumps.empty());
  Application()->ProcessMessages();
  EXPECT_EQ(jumps, std::vector<Integer>{7});

  // Without a window nothing is posted (and the message is not kept).
  TTestViewer windowless;
  windowless.FOnJump = V->FOnJump;
  windowless.RVData->DoJump(8);
  Application()->ProcessMessages();
  EXPECT_EQ(jumps, std::vector<Integer>{7});
}

// An animator of no picture: one frame that never changes.
class TStandInAnimator : public TRVAnimator {
 public:
  TStandInAnimator() : TRVAnimator(nullptr, nullptr) {}
  Integer GetFrameCount() override { return 1; }
  void Reset() override { Interval = 100; }
  void ChangeFrame() override {}
  void Draw(Integer, Integer, TCanvas*, bool, bool) override {}
  void DrawForExport(TCanvas*) override {}
};

TEST_F(RootDataTest, ClearingAndDocumentParameters) {
  EXPECT_EQ(Doc().GetDocParameters(false), nullptr);
  EXPECT_FALSE(Doc().FRootProperties->IsDocParametersAssigned());
  EXPECT_NE(Doc().GetDocParameters(true), nullptr);
  EXPECT_EQ(Doc().GetDocParameters(false), Doc().GetDocParameters(true));

  Integer cleared = 0;
  Doc().GetRootEvents()->RegisterEventHandler(V, [&](TObject*) { ++cleared; }, Doc().GetRootEvents()->ClearHandlers);
  Doc().AddNL(u"text", 0, 0);
  V->StartAnimation();
  ASSERT_EQ(V->FAnimationMode, rvaniManualStart);
  Doc().Clear();
  EXPECT_TRUE(Doc().FPlayingAnimation);
  EXPECT_EQ(V->StopAnimationCalls, 0);
  EXPECT_EQ(V->ClearLiveSpellingCalls, 1);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(Doc().ItemCount(), 0);
  V->FAnimationMode = rvaniOnFormat;
  Doc().Clear();
  EXPECT_FALSE(Doc().FPlayingAnimation);

  // Animators are kept only while animation is allowed to be asked for; a new one starts
  // playing when animation is wanted.
  V->StartAnimation();
  const Integer started = V->StartAnimationCalls;
  // (The item owns an animator; this one belongs to no item and is freed here.)
  std::unique_ptr<TRVAnimator> owned = std::make_unique<TStandInAnimator>();
  TRVAnimator* animator = owned.get();
  Doc().InsertAnimator(animator);
  ASSERT_NE(Doc().FAnimatorList, nullptr);
  EXPECT_EQ(animator->List, Doc().FAnimatorList.get());
  EXPECT_EQ(V->StartAnimationCalls, started + 1);
}

TEST_F(RootDataTest, NestedReadsShareOneRecord) {
  PRVIntegerList t1, p1, l1, t2, p2, l2;
  Integer *ppi1, *ppi2;
  TRVStyleUnits *u1, *u2;
  Doc().InitStyleMappings(t1, p1, ppi1, u1, l1);
  *ppi1 = 123;
  Doc().InitStyleMappings(t2, p2, ppi2, u2, l2);
  EXPECT_EQ(ppi1, ppi2);
  EXPECT_EQ(u1, u2);
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(l1, l2);
  EXPECT_EQ(*ppi2, 123);
  Doc().DoneStyleMappings(false);
  Doc().InitStyleMappings(t2, p2, ppi2, u2, l2);
  EXPECT_EQ(*ppi2, 123);
  Doc().DoneStyleMappings(false);
  Doc().DoneStyleMappings(false);
  // The last release freed it: a new read starts afresh, in the style sheet's units when asked.
  Style.SetUnits(rvstuTwips);
  Doc().SetRVFUseUnits(true);
  Doc().InitStyleMappings(t2, p2, ppi2, u2, l2);
  EXPECT_EQ(*ppi2, 0);
  EXPECT_EQ(*u2, rvstuTwips);
  Doc().DoneStyleMappings(false);
}

TEST_F(RootDataTest, FontCacheKindAndOwnership) {
  TCanvas* canvas = Doc().GetCanvas();
  TRVFontInfoCache* held = Doc().CreateFontInfoCache(canvas, canvas);
  EXPECT_NE(dynamic_cast<TRVFontInfoCacheFast*>(held), nullptr);
  EXPECT_EQ(Doc().GetFontInfoCache(canvas, canvas, &Doc()), held);
  Doc().DestroyFontInfoCache(held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(Doc().FFontInfoCache, nullptr);

  // Without a held cache the caller gets its own, and gives it back.
  V->FOptions.Exclude(rvoFastFormatting);
  TRVFontInfoCache* own = Doc().GetFontInfoCache(canvas, canvas, &Doc());
  EXPECT_NE(dynamic_cast<TRVFontInfoCacheLowResource*>(own), nullptr);
  EXPECT_EQ(Doc().FFontInfoCache, nullptr);
  Doc().DestroyFontInfoCache(own);
  EXPECT_EQ(own, nullptr);
}

TEST_F(RootDataTest, HintsOfItemsAndTheControl) {
  Doc().AddNL(u"text", 0, 0);
  EXPECT_EQ(Doc().GetItemHint(&Doc(), 0, u"upper"), u"upper");
  V->FOnItemHint = [](TObject*, TCustomRVData*, Integer ItemNo, TRVUnicodeString& hint) {
    hint = u"item " + UnicodeString(1, char16_t(u'0' + ItemNo));
  };
  EXPECT_EQ(Doc().GetItemHint(&Doc(), 0, u"upper"), u"item 0");
  EXPECT_EQ(Doc().GetItemHint(&Doc(), -1, u"upper"), u"upper");

  // The application hint of the control under the mouse, or the control's own hint window.
  V->Perform(CM_MOUSEENTER, 0, 0);
  Doc().SetControlHint(u"a");
  EXPECT_EQ(V->Hint(), u"a");
  EXPECT_TRUE(Application()->HintShowing());
  EXPECT_EQ(Application()->HintText(), u"a");
  Doc().SetControlHint(u"");
  EXPECT_FALSE(Application()->HintShowing());
  TCustomHint own;
  V->SetCustomHint(&own);
  Doc().SetControlHint(u"b");
  EXPECT_TRUE(own.Showing());
  EXPECT_EQ(own.Text(), u"b");
  EXPECT_FALSE(Application()->HintShowing());
  Doc().SetControlHint(u"");
  EXPECT_FALSE(own.Showing());
  V->SetCustomHint(nullptr);
  V->Perform(CM_MOUSELEAVE, 0, 0);
}

// Handles that record where they were placed.
class TStandInHandles : public TRVSelectionHandles {
 public:
  void CalculatePositions() override { ++Placed; }
  Integer Placed = 0;
};

TEST_F(RootDataTest, SelectionHandlesFollowTheSelection) {
  Doc().AddNL(u"some words here", 0, 0);
  V->Format();
  auto* previous = RVCreateSelectionHandles;
  RVCreateSelectionHandles = nullptr;
  Doc().CreateSelectionHandles(true);
  EXPECT_EQ(Doc().GetSelectionHandles(), nullptr);  // no maker of handles

  RVCreateSelectionHandles = []() -> TRVSelectionHandles* { return new TStandInHandles(); };
  Doc().CreateSelectionHandles(false);
  EXPECT_EQ(Doc().GetSelectionHandles(), nullptr);  // nothing is selected
  Doc().SetSelectionBounds(0, 1, 0, 5);
  Doc().CreateSelectionHandles(false);
  auto* h = dynamic_cast<TStandInHandles*>(Doc().GetSelectionHandles());
  ASSERT_NE(h, nullptr);
  Doc().UpdateSelectionHandles(false);
  EXPECT_EQ(h->Placed, 1);
  EXPECT_EQ(h->RVData, &Doc());
  Integer x1, t1, b1, x2, t2, b2;
  ASSERT_TRUE(Doc().GetSelectionBoundsCoords(x1, t1, b1, x2, t2, b2));
  EXPECT_EQ(std::vector<Integer>({h->X1, h->Top1, h->Bottom1, h->X2, h->Top2, h->Bottom2}),
            std::vector<Integer>({x1, t1, b1, x2, t2, b2}));
  // The selection gone, so are the handles.
  Doc().SetSelectionBounds(0, 1, 0, 1);
  Doc().UpdateSelectionHandles(false);
  EXPECT_EQ(Doc().GetSelectionHandles(), nullptr);
  RVCreateSelectionHandles = previous;
}

}  // namespace
