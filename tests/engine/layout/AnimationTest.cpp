// Animated pictures: a fake animator kind registered for the tests plays pictures whose
// animation interval is set; the viewer's timer 2 follows the animators' shortest interval.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "RVAnimate.h"
#include "RVGraphicItem.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"
#include "ViewerOnForm.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

// What the fake animators did, in order.
std::vector<std::string> gLog;

// Frames last the picture's animation interval; three frames.
class TFakeAnimator : public TRVAnimator {
  RV_DECLARE_CLASS(TFakeAnimator)
 public:
  using TRVAnimator::TRVAnimator;
  Integer Delay() { return static_cast<TRVGraphicItemInfo*>(Item)->Interval; }
  Integer GetFrameCount() override { return 3; }
  void Reset() override {
    FrameIndex = 0;
    Interval = Delay();
  }
  void ChangeFrame() override {
    FrameIndex = CalcNextFrameIndex();
    Interval = Delay();
    gLog.push_back("frame " + std::to_string(Delay()));
  }
  void ResetBackground() override { gLog.push_back("background " + std::to_string(Delay())); }
  void Draw(Integer, Integer, TCanvas*, bool Animation, bool) override {
    if (Animation) gLog.push_back("draw " + std::to_string(Delay()));
  }
  void DrawForExport(TCanvas*) override {}
};
RV_IMPLEMENT_CLASS(TFakeAnimator, TRVAnimator)

class TFakeKind : public TRVAnimatorInfo {
 public:
  bool IsAnimatable(TRVGraphicItemInfo* Item, TCustomRVFormattedData*) override { return Item->Interval > 0; }
  TRVAnimatorClass GetAnimatorClass() override { return RVAnimatorClassOf<TFakeAnimator>(); }
};

class AnimationTest : public ViewerOnFormTest {
 protected:
  void SetUp() override {
    gLog.clear();
    MakeViewer(300, 200);
    RVAnimatorsManager()->RegisterAnimatorInfo(&Kind);
  }
  void TearDown() override {
    Form.reset();
    RVAnimatorsManager()->UnregisterAnimatorInfo(&Kind);
  }
  // A picture item animated with frames of Delay ms (none for 0).
  Integer AddPicture(Integer Delay) {
    auto* bmp = new TBitmap();
    bmp->SetSize(20, 20);
    V->RVData->AddPictureEx(u"", bmp, 0, rvvaBaseline);
    const Integer no = V->RVData->ItemCount() - 1;
    V->RVData->SetItemExtraIntPropertyEx(no, rvepAnimationInterval, Delay);
    return no;
  }
  TRVGraphicItemInfo* Picture(Integer No) { return static_cast<TRVGraphicItemInfo*>(V->RVData->GetItem(No)); }
  TRVAnimatorList* List() { return V->RVData->FAnimatorList.get(); }
  Integer Timer2() { return WindowTimerInterval(V->WindowHandle(), 2); }

  TFakeKind Kind;
};

TEST_F(AnimationTest, TicksFollowTheShortestIntervalAndTheTimerIsSetOnlyWhenItChanges) {
  AddPicture(100);
  AddPicture(250);
  V->Format();
  ASSERT_NE(List(), nullptr);
  ASSERT_EQ(List()->Count(), 2);
  EXPECT_EQ(List()->MinInterval, 100);
  V->StartAnimation();
  EXPECT_TRUE(List()->Active);
  EXPECT_EQ(Timer2(), 100);

  // Ticks at 100, 200, 250 and 300 ms: the timer is set to each new shortest interval only.
  std::vector<std::vector<std::string>> frames;
  std::vector<Integer> timers;
  for (int tick = 0; tick < 4; ++tick) {
    gLog.clear();
    SetTimer(V->WindowHandle(), 2, 12345);  // a mark: left alone unless the animators set it again
    V->Perform(WM_TIMER, 2, 0);
    std::vector<std::string> changed;
    for (const std::string& e : gLog)
      if (e.rfind("frame", 0) == 0) changed.push_back(e);
    frames.push_back(changed);
    timers.push_back(Timer2());
  }
  EXPECT_EQ(frames, (std::vector<std::vector<std::string>>{
                        {"frame 100"}, {"frame 100"}, {"frame 250"}, {"frame 100"}}));
  EXPECT_EQ(timers, (std::vector<Integer>{12345, 50, 12345, 100}));
  // Visible animators draw their new frame.
  EXPECT_NE(std::find(gLog.begin(), gLog.end(), "draw 100"), gLog.end());

  V->StopAnimation();
  EXPECT_FALSE(List()->Active);
  EXPECT_EQ(Timer2(), -1);
}

TEST_F(AnimationTest, AnAnimatorOutOfViewResetsItsBackgroundInsteadOfDrawing) {
  for (int i = 0; i < 30; ++i) V->RVData->AddNL(u"A line that pushes the picture below the window.", 0, 0);
  AddPicture(100);
  V->Format();
  ASSERT_EQ(List()->Count(), 1);
  V->StartAnimation();
  V->Perform(WM_TIMER, 2, 0);
  EXPECT_EQ(gLog, (std::vector<std::string>{"frame 100", "background 100"}));
}

TEST_F(AnimationTest, KindsDecideWhichPicturesHaveAnimators) {
  const Integer no = AddPicture(100);
  auto* first = dynamic_cast<TFakeAnimator*>(Picture(no)->FAnimator.get());
  ASSERT_NE(first, nullptr);
  // An update of a picture of the same kind keeps its animator.
  V->RVData->SetItemExtraIntPropertyEx(no, rvepAnimationInterval, 40);
  EXPECT_EQ(Picture(no)->FAnimator.get(), first);
  EXPECT_EQ(first->Interval, 40);
  // Without a kind that takes the picture, the animator goes, and leaves the root's list.
  RVAnimatorsManager()->UnregisterAnimatorInfo(&Kind);
  Picture(no)->UpdateAnimator(V->RVData);
  EXPECT_EQ(Picture(no)->FAnimator, nullptr);
  EXPECT_EQ(List()->Count(), 0);
  EXPECT_FALSE(List()->Active);
}

TEST_F(AnimationTest, DisablingFreesTheAnimatorsAndAnotherModeMakesThemAgain) {
  const Integer no = AddPicture(100);
  AddPicture(0);  // not animated
  ASSERT_EQ(List()->Count(), 1);
  V->SetAnimationMode(rvaniDisabled);
  EXPECT_EQ(List(), nullptr);
  EXPECT_EQ(Picture(no)->FAnimator, nullptr);
  V->SetAnimationMode(rvaniManualStart);
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(List()->Count(), 1);
  EXPECT_NE(Picture(no)->FAnimator, nullptr);
  EXPECT_EQ(Picture(no + 1)->FAnimator, nullptr);
}

TEST(AnimatorListTest, TheAnimatorBeyondTheLimitIsFreed) {
  RVEnsureGuiApplication();
  TRVAnimatorList list;
  std::vector<std::unique_ptr<TRVAnimator>> owned;
  // Animators of no item: a single frame of 100 ms.
  class TPlain : public TRVAnimator {
   public:
    TPlain() : TRVAnimator(nullptr, nullptr) {}
    Integer GetFrameCount() override { return 1; }
    void Reset() override { Interval = 100; }
    void ChangeFrame() override {}
    void Draw(Integer, Integer, TCanvas*, bool, bool) override {}
    void DrawForExport(TCanvas*) override {}
  };
  for (Integer i = 0; i < RVMaxAnimatorCount; ++i) {
    owned.push_back(std::make_unique<TPlain>());
    TRVAnimator* a = owned.back().get();
    list.Add(a);
  }
  EXPECT_EQ(list.Count(), RVMaxAnimatorCount);
  TRVAnimator* extra = new TPlain();
  list.Add(extra);
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(list.Count(), RVMaxAnimatorCount);
  // Freeing an animator takes it out of its list.
  owned.pop_back();
  EXPECT_EQ(list.Count(), RVMaxAnimatorCount - 1);
  list.Clear();
  EXPECT_EQ(owned.front()->List, nullptr);
}

}  // namespace
