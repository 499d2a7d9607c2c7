// The editor's operations on its whole document: properties as undoable steps, the DocX export
// with live hyperlinks, the pan gesture on resize handles, scrolling a draw item into view.
#include <gtest/gtest.h>

#include <cmath>

#include "EditTestDocs.h"
#include "EditViewerTestControl.h"
#include "RVEditDocOps.h"
#include "RVResize.h"
#include "RVUndo.h"

namespace {

// An editing data that counts its full formats.
class TCountingEditData : public TRVEditRVData {
  // Gives the class its own run-time class, which the editor below passes on so that its data is
  // created as this type. The matching implementation macro stands after the namespace.
  RV_DECLARE_CLASS(TCountingEditData)
 public:
  using TRVEditRVData::TRVEditRVData;
  int FullFormats = 0;
  bool Format_(bool OnlyResized, bool ForceFormat, bool NoScroll, Integer depth, TCanvas* Canvas, bool OnlyTail,
               bool NoCaching, bool Reformatting, bool CallOnFormat, bool AbsRotation) override {
    // Counts a format of the outermost document that is not limited to its tail. Nested formats,
    // with a depth above 0, and tail formats go through to the base uncounted.
    if (depth == 0 && !OnlyTail) ++FullFormats;
    return TRVEditRVData::Format_(OnlyResized, ForceFormat, NoScroll, depth, Canvas, OnlyTail, NoCaching,
                                  Reformatting, CallOnFormat, AbsRotation);
  }
};

// The editor as these operations see it: counts what ends a change and what repaints.
class TDocOpsEditor : public TEditViewerControl {
 public:
  // The class passed here decides the type of RVData, which is what makes the cast in Counting
  // valid.
  explicit TDocOpsEditor(TRVStyle* Style) : TEditViewerControl(Style, TCountingEditData::StaticClass()) {}
  TCountingEditData& Counting() { return *static_cast<TCountingEditData*>(RVData); }
  int Changes = 0, Refreshes = 0;
  bool Allow = true;
  // Replaces the inherited handling instead of extending it: the change is counted and nothing
  // else follows, so any format the tests see comes from the operation itself.
  void DoChange(bool) override { ++Changes; }
  void RefreshAll() override { ++Refreshes; }
  // Setting Allow to false makes the editor refuse changes, as the end of PropertiesAsSteps needs.
  bool BeforeChange(bool) override { return Allow; }
  void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) override {
    // The resize handles get the gesture first; the viewer's own panning runs only when they do
    // not take it.
    if (!RVEditDoGesture(*this, EventInfo, Handled)) TEditViewerControl::DoGesture(EventInfo, Handled);
  }
};

}  // namespace

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCountingEditData, TRVEditRVData, TRVScroller*)

namespace {

class EditDocOpsTest : public ::testing::Test {
 protected:
  // Thirty paragraphs make the document taller than the small windows used for scrolling. The
  // count is reset last, so the format done here is not charged to a test.
  void SetUp() override {
    Editor.HandleNeeded();
    for (int i = 0; i < 30; ++i) Editor.AddNL(u"line of text number " + IntToStr(i), 0, 0);
    Editor.FormatNow();
    Editor.Counting().FullFormats = 0;
  }
  TRVUndoList& Undo() { return *Editor.Data().UndoList; }
  TRVStyle Style;
  TDocOpsEditor Editor{&Style};
};

TEST_F(EditDocOpsTest, PropertiesAsSteps) {
  // The kind of step follows the effect of the property: a layout step formats once, a background
  // step repaints once, and a plain property step does neither.
  const struct {
    TRVIntProperty Prop;
    Integer Value;
    TRVUndoType Type;
    int FullFormats, Refreshes;
  } cases[] = {
      {rvipColor, 0x123456, rvutProperty, 0, 0},
      {rvipLeftMargin, 40, rvutLayout, 1, 0},
      {rvipMaxTextWidth, 300, rvutLayout, 1, 0},
      {rvipBackgroundStyle, 3, rvutBackground, 0, 1},
      {rvipDPOrientation, 1, rvutProperty, 0, 0},
  };
  for (const auto& c : cases) {
    // Steps pile up from case to case, so each is compared with the count before it, while the
    // other counters restart at 0.
    const int steps = Undo().Count();
    Editor.Counting().FullFormats = Editor.Changes = Editor.Refreshes = 0;
    RVEditSetIntPropertyEd(Editor, c.Prop, c.Value, true);
    EXPECT_EQ(Editor.GetIntProperty(c.Prop), c.Value) << c.Prop;
    ASSERT_EQ(Undo().Count(), steps + 1) << c.Prop;
    EXPECT_EQ(Undo().CurrentUndoType(), c.Type) << c.Prop;
    EXPECT_EQ(Editor.Changes, 1) << c.Prop;
    EXPECT_EQ(Editor.Counting().FullFormats, c.FullFormats) << c.Prop;
    EXPECT_EQ(Editor.Refreshes, c.Refreshes) << c.Prop;
    // The current value again: nothing.
    RVEditSetIntPropertyEd(Editor, c.Prop, c.Value, true);
    EXPECT_EQ(Undo().Count(), steps + 1) << c.Prop;
    EXPECT_EQ(Editor.Changes, 1) << c.Prop;
  }
  // Without AutoReformat: the step only.
  Editor.Changes = 0;
  // The last argument is what triggers the follow-up: with false the step is recorded, but
  // DoChange is not called.
  RVEditSetIntPropertyEd(Editor, rvipRightMargin, 20, false);
  EXPECT_EQ(Undo().CurrentUndoType(), rvutLayout);
  EXPECT_EQ(Editor.Changes, 0);
  // A refused change changes nothing.
  Editor.Allow = false;
  const int steps = Undo().Count();
  // Integer, string and image setters each ask first, so a refusal must stop all three before a
  // step is added.
  RVEditSetIntPropertyEd(Editor, rvipTopMargin, 33, true);
  RVEditSetStrPropertyEd(Editor, rvspDPTitle, u"T", true);
  RVEditSetBackgroundImageEd(Editor, nullptr, true);
  EXPECT_EQ(Undo().Count(), steps);
  EXPECT_NE(Editor.GetIntProperty(rvipTopMargin), 33);
}

TEST_F(EditDocOpsTest, UndoOfAMarginFormatsAndOfTheColourDoesNot) {
  RVEditSetIntPropertyEd(Editor, rvipColor, 0x00FF00, true);
  RVEditSetIntPropertyEd(Editor, rvipLeftMargin, 50, true);
  // Measured with the margin at 50. Undo brings back 5, so the first draw item must move left by
  // 50 - 5 = 45.
  const Integer marginLeft = Editor.Data().DrawItems[0]->Left;
  Editor.Counting().FullFormats = 0;
  // Undo runs backwards: the margin was set last and goes first, the colour follows with the
  // second undo.
  Editor.DoUndo(true);
  EXPECT_EQ(Editor.GetIntProperty(rvipLeftMargin), 5);
  EXPECT_GE(Editor.Counting().FullFormats, 1);
  EXPECT_EQ(Editor.Data().DrawItems[0]->Left, marginLeft - 45);
  Editor.Counting().FullFormats = 0;
  Editor.DoUndo(true);
  EXPECT_NE(Editor.GetIntProperty(rvipColor), 0x00FF00);
  EXPECT_EQ(Editor.Counting().FullFormats, 0);
}

TEST_F(EditDocOpsTest, StringAndLengthProperties) {
  RVEditSetStrPropertyEd(Editor, rvspDPAuthor, u"Me", true);
  EXPECT_EQ(Editor.GetStrProperty(rvspDPAuthor), u"Me");
  EXPECT_EQ(Undo().CurrentUndoType(), rvutProperty);
  EXPECT_EQ(Editor.Changes, 1);
  const int steps = Undo().Count();
  const TRVLength m = Editor.GetFloatProperty(rvfpDPLeftMargin);
  RVEditSetFloatPropertyEd(Editor, rvfpDPLeftMargin, m + 1e-21, true);  // within 1e-20: nothing
  EXPECT_EQ(Undo().Count(), steps);
  // A real difference adds a step, but with false it does not count as a change.
  RVEditSetFloatPropertyEd(Editor, rvfpDPLeftMargin, m + 0.5, false);
  EXPECT_EQ(Undo().Count(), steps + 1);
  EXPECT_NEAR(Editor.GetFloatProperty(rvfpDPLeftMargin), m + 0.5, 1e-9);
  TBitmap bmp;
  bmp.SetSize(4, 4);
  RVEditSetBackgroundImageEd(Editor, &bmp, true);
  EXPECT_EQ(Undo().CurrentUndoType(), rvutBackground);
  // The author and the image make two; neither length call added one, the first because nothing
  // differed, the second because it passed false.
  EXPECT_EQ(Editor.Changes, 2);
}

TEST_F(EditDocOpsTest, DocXExportHasLiveHyperlinksOnlyWhileItRuns) {
  Editor.Flags.Exclude(rvflUseJumps);  // an editor's hyperlinks are not live
  bool liveDuring = false;
  EXPECT_TRUE(RVEditSaveDocXToStream(Editor, [&] {
    liveDuring = Editor.Flags.Contains(rvflUseJumps);
    return true;
  }));
  EXPECT_TRUE(liveDuring);
  EXPECT_FALSE(Editor.Flags.Contains(rvflUseJumps));
  // The writer's exception reaches the caller, unlike a result of false, and the hyperlinks must
  // be switched off on that way out too.
  EXPECT_THROW(RVEditSaveDocXToStream(Editor, []() -> bool { throw EWriteError(u"disk full"); }), EWriteError);
  EXPECT_FALSE(Editor.Flags.Contains(rvflUseJumps));
}

TEST_F(EditDocOpsTest, ScrollToDrawItem) {
  // A window 100 pixels high cannot show all thirty lines, so there is room to scroll.
  Editor.SetBounds(0, 0, 600, 100);
  Editor.SetVScrollVisible(true);
  Editor.FormatNow();
  TRVEditRVData& data = Editor.Data();
  const Integer d = 20;
  ASSERT_LT(d, data.DrawItems.Count());
  TRVDrawLineInfo* di = data.DrawItems[d];
  RVEditScrollToDrawItem(Editor, &data, d, false);
  // The scroll position counts steps of 10 pixels. With Top at 345, 346 rounds down to 340, which
  // is position 34.
  EXPECT_EQ(Editor.VScrollPos() * 10, (di->Top + 1) / 10 * 10);
  RVEditScrollToDrawItem(Editor, &data, d, true);
  // Centres the item: with Top 400, Height 16 and a client height of 100 this gives (400 + 416 -
  // 100) / 2 = 358, position 35.
  const Integer middle = (di->Top + di->Top + di->Height - Editor.ClientHeight()) / 2;
  EXPECT_EQ(Editor.VScrollPos(), middle / 10);
}

TEST_F(EditDocOpsTest, APanFromAResizeHandleResizesThePictureInOneStep) {
  Editor.Clear();
  Editor.AddNL(u"ab", 0, 0);
  Editor.AddItem(u"", NewPictureItem(Editor.Data(), 100, 50, -1, true));
  Editor.FormatNow();
  TRVEditRVData& data = Editor.Data();
  // Selecting exactly the picture is what gives the data a resizer.
  data.SetSelectionBounds(1, 0, 1, 1);
  TRVItemResizer* r = data.Resizer();
  ASSERT_NE(r, nullptr);
  Integer hx, hy;
  r->GetResizeHandleCoords(rvrhRight, true, data.GetPixelsPerInch(), hx, hy);
  // The handle's coordinates are relative to the item, so the item's place is added and the scroll
  // offsets are taken off to get a client point.
  const TPoint handle(r->DrawItem()->GetObjectLeft() + hx - data.GetHOffs(),
                      data.GetTransformedDItemObjectTop(r->DrawItemNo()) + hy - data.GetVOffs());
  auto pan = [&](TPoint p, TInteractiveGestureFlags flags) {
    TGestureEventInfo info;
    info.GestureID = igiPan;
    info.Location = p;
    info.Flags = flags;
    Editor.Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info));
  };
  const int steps = Undo().Count();
  pan(handle, {gfBegin});
  EXPECT_TRUE(data.Resizer()->Dragging());
  // The last move under the finger: 100 + 30 = 130 is the final width. Had the coasting moves to
  // 90 counted, it would be 190.
  pan(TPoint(handle.X + 30, handle.Y), {});
  pan(TPoint(handle.X + 90, handle.Y), {gfInertia});  // coasting moves nothing
  // The end flag finishes the resize even though it comes with inertia, and the whole drag becomes
  // a single step.
  pan(TPoint(handle.X + 90, handle.Y), {gfInertia, gfEnd});
  ASSERT_EQ(Undo().Count(), steps + 1);
  EXPECT_EQ(Undo().CurrentUndoType(), rvutResize);
  Integer w = 0;
  data.GetItem(1)->GetExtraIntPropertyEx(rvepImageWidth, w);
  EXPECT_EQ(w, 130);
  // The gesture went to the handle, so the view must not have scrolled as well.
  EXPECT_EQ(Editor.VScrollPos(), 0);

  // A pan elsewhere scrolls the viewer.
  Editor.SetBounds(0, 0, 600, 30);
  Editor.SetVScrollVisible(true);
  Editor.FormatNow();
  data.SetSelectionBounds(1, 0, 1, 1);
  // X 300 lies well to the right of the picture, now 130 wide, so no handle takes this pan. Moving
  // up from 25 to 5 scrolls the document down and adds no undo step.
  pan(TPoint(300, 25), {gfBegin});
  pan(TPoint(300, 5), {gfEnd});
  EXPECT_EQ(Undo().Count(), steps + 1);
  EXPECT_GT(Editor.VScrollPos(), 0);
}

}  // namespace
