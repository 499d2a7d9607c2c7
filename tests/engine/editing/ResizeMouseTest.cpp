// Resize handles in the editing data: when a picture gets them, drawing them after the document,
// the mouse taken by them (drag, Escape, release), and the resize itself as one undo step.
#include <gtest/gtest.h>

#include <vector>

#include "Cursors.h"
#include "EditTestDocs.h"
#include "RVResize.h"
#include "Controls.h"
#include "WinGdi.h"
#include "WinUser.h"

namespace {

// Each test works on one paragraph of three items, the text "ab" (0), a 100 x 50 picture (1) and
// the text "cd" (2), in an editor with a real window. Setting a selection or clicking makes the
// data create or drop its resizer. HandlePoint turns a handle of that resizer into a client point,
// which feeds the mouse methods, so selection and layout must be in place first. Results are read
// back from the picture's extra properties, the window's pixels, the undo list and the resizes
// noted by the control.
class ResizeMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TParaInfo* readOnly = Style.ParaStyles()->Add();
    readOnly->SetOptions(TRVParaOptions{rvpaoReadOnly});
    ReadOnlyPara = Style.ParaStyles()->Count() - 1;
    Data.AddNL(u"ab", 0, 0);
    Data.AddItem(u"", NewPictureItem(Data, 100, 50, -1, true));
    // Paragraph -1 continues the paragraph of "ab", so the picture has text on both sides.
    Data.AddNL(u"cd", 0, -1);
    Control.HandleNeeded();
    Control.FormatNow();
  }
  // The client point of a handle of the shown resizer.
  TPoint HandlePoint(TRVResizeHandleIndex Index) {
    TRVItemResizer* r = Data.Resizer();
    Integer x, y;
    r->GetResizeHandleCoords(Index, true, Data.GetPixelsPerInch(), x, y);
    // Handle coordinates are relative to the object: adding the object's place gives a document
    // point, taking off the scroll offset gives a client point.
    return TPoint(r->DrawItem()->GetObjectLeft() + x - Data.GetHOffs(),
                  Data.GetTransformedDItemObjectTop(r->DrawItemNo()) + y - Data.GetVOffs());
  }
  Integer Extra(Integer Prop) {
    // -1 is no possible size, so a property that the call leaves unset cannot pass for one.
    Integer v = -1;
    Data.GetItem(1)->GetExtraIntPropertyEx(Prop, v);
    return v;
  }
  // Copies the top left 200 x 120 client pixels row by row, so that two results can be compared as
  // a whole.
  std::vector<COLORREF> WindowPixels() {
    std::vector<COLORREF> all;
    FreeControlCanvasContexts();
    HDC dc = GetDC(Control.WindowHandle());
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x) all.push_back(GetPixel(dc, x, y));
    ReleaseDC(Control.WindowHandle(), dc);
    return all;
  }
  TRVStyle Style;
  TEditTestControl Control{&Style};
  // Bound to the object Control holds at construction, so it must be declared after Control, and a
  // test must not replace Control.Data.
  TRVEditRVData& Data = *Control.Data;
  Integer ReadOnlyPara = 0;
};

TEST_F(ResizeMouseTest, HandlesShowForExactlyOneChangeablePicture) {
  const struct {
    const char* Name;
    Integer S, SO, E, EO;
    bool Handles;
  } cases[] = {
      {"the picture", 1, 0, 1, 1, true},
      {"from the end of the text before it", 0, 3, 1, 1, true},
      {"to the start of the text after it", 1, 0, 2, 1, true},
      {"one more character", 1, 0, 2, 2, false},
      {"text only", 0, 1, 0, 3, false},
      {"nothing", 1, 0, 1, 0, false},
  };
  for (const auto& c : cases) {
    // Text offsets count from 1, so 3 is the end of "ab" and 1 the start of "cd"; a picture has 0
    // before it and 1 after it. A range that only touches the edge of a neighbour still holds the
    // picture alone.
    Data.SetSelectionBounds(c.S, c.SO, c.E, c.EO);
    EXPECT_EQ(Data.Resizer() != nullptr, c.Handles) << c.Name;
    if (Data.Resizer()) { EXPECT_EQ(Data.Resizer()->ItemNo(), 1) << c.Name; }
  }
  // Refusals: the option, a read-only editor, a protected paragraph.
  Control.Options.Include(rvoNoImageResize);
  // The same selection is set again after each change of settings, so the check sees the choice
  // made under the new setting.
  Data.SetSelectionBounds(1, 0, 1, 1);
  EXPECT_EQ(Data.Resizer(), nullptr);
  Control.Options = RVDefaultEditorOptions;
  Control.ReadOnly = true;
  Data.SetSelectionBounds(1, 0, 1, 1);
  EXPECT_EQ(Data.Resizer(), nullptr);
  Control.ReadOnly = false;
  // The three items form one paragraph, so all of them take the protected style, not the picture
  // alone.
  for (Integer i = 0; i < 3; ++i) Data.GetItem(i)->ParaNo = ReadOnlyPara;
  Control.FormatNow();
  Data.SetSelectionBounds(1, 0, 1, 1);
  EXPECT_EQ(Data.Resizer(), nullptr);
}

TEST_F(ResizeMouseTest, AClickSelectsAPictureUnlessResizingIsOff) {
  for (bool noResize : {false, true}) {
    Control.Options = RVDefaultEditorOptions;
    if (noResize) Control.Options.Include(rvoNoImageResize);
    // The second pass would otherwise start with the picture still selected by the first.
    Data.Deselect(nullptr, false);
    Integer d;
    Data.Item2FirstDrawItem(1, d);
    const TRVDrawLineInfo* di = Data.DrawItems[d];
    // A point 30 right and 20 down lies well inside the 100 x 50 picture, away from its edges.
    const Integer x = di->Left + 30, y = Data.GetTransformedDItemTop(d) + 20;
    Data.MouseDown(mbLeft, TShiftState{ssLeft}, x, y);
    Data.MouseUp(mbLeft, TShiftState{}, x, y);
    EXPECT_EQ(Data.SingleSelectedItem(), noResize ? -1 : 1) << noResize;
    EXPECT_EQ(Data.Resizer() != nullptr, !noResize) << noResize;
  }
}

TEST_F(ResizeMouseTest, DraggingACornerResizesAsOneUndoStep) {
  const std::string before = SaveRVFText(Data);
  Data.SetSelectionBounds(1, 0, 1, 1);
  ASSERT_NE(Data.Resizer(), nullptr);
  // The resizer's size includes the border, so it is compared by its growth, while the extra
  // properties hold the content's size.
  const Integer w0 = Data.Resizer()->Width(), h0 = Data.Resizer()->Height();
  const TPoint p = HandlePoint(rvrhRightBottom);
  Data.MouseDown(mbLeft, TShiftState{ssLeft}, p.X, p.Y);
  ASSERT_TRUE(Data.Resizer()->Dragging());
  EXPECT_EQ(Control.Cursor(), crCross);
  // The control's cursor property and the cursor the system shows are checked apart, as one could
  // change without the other.
  EXPECT_EQ(CursorOfHandle(GetCursor()), crCross);
  Data.MouseMove(TShiftState{ssLeft}, p.X + 20, p.Y + 10);
  // The dragged rectangle is relative to the object's own top left corner, which stays at 0, 0
  // when the opposite corner is pulled.
  EXPECT_EQ(Data.Resizer()->DragRect(), TRect(0, 0, w0 + 20, h0 + 10));
  Data.MouseUp(mbLeft, TShiftState{}, p.X + 20, p.Y + 10);
  // The content is 100 x 50 in its border: 20 x 10 pixels more keep its proportions.
  EXPECT_EQ(Extra(rvepImageWidth), 120);
  EXPECT_EQ(Extra(rvepImageHeight), 60);
  ASSERT_EQ(Data.UndoList->Count(), 1);
  EXPECT_EQ(Data.UndoList->CurrentUndoType(), rvutResize);
  // A group left open here would draw later edits into this step.
  EXPECT_EQ(Data.UndoList->GroupModeCount, 0);
  // The handles follow the new size.
  ASSERT_NE(Data.Resizer(), nullptr);
  EXPECT_EQ(Data.Resizer()->Width(), w0 + 20);
  EXPECT_EQ(LayoutFault(Data), "");
  ASSERT_EQ(Control.ItemResizes.size(), 1u);
  EXPECT_EQ(Control.ItemResizes[0][0], 1);
  Data.UndoList->Undo(&Data);
  EXPECT_EQ(SaveRVFText(Data), before);
  EXPECT_EQ(LayoutFault(Data), "");
}

TEST_F(ResizeMouseTest, EscapeDuringADragKeepsTheSizeAndThePixels) {
  Data.SetSelectionBounds(1, 0, 1, 1);
  const std::string before = SaveRVFText(Data);
  // Taken after the selection is made, so the handles are part of the picture that must come back.
  const std::vector<COLORREF> pixels = WindowPixels();
  const TPoint p = HandlePoint(rvrhRight);
  Data.MouseDown(mbLeft, TShiftState{ssLeft}, p.X, p.Y);
  Data.MouseMove(TShiftState{ssLeft}, p.X + 40, p.Y);
  EXPECT_NE(WindowPixels(), pixels);  // the frame shows
  EXPECT_TRUE(Data.CancelResize());
  EXPECT_EQ(WindowPixels(), pixels);
  EXPECT_EQ(Control.Cursor(), Data.GetNormalCursor());
  EXPECT_EQ(CursorOfHandle(GetCursor()), Data.GetNormalCursor());
  EXPECT_FALSE(Data.CancelResize());  // nothing more to cancel
  // The button is still down after Escape; its release must not apply the 40 pixels of the
  // cancelled drag.
  Data.MouseUp(mbLeft, TShiftState{}, p.X + 40, p.Y);
  EXPECT_EQ(SaveRVFText(Data), before);
  EXPECT_EQ(Data.UndoList->Count(), 0);
  EXPECT_TRUE(Control.ItemResizes.empty());
  ASSERT_NE(Data.Resizer(), nullptr);
  EXPECT_FALSE(Data.Resizer()->Dragging());
}

TEST_F(ResizeMouseTest, ResizingToNothingLeavesOneUnitEachWay) {
  const std::string before = SaveRVFText(Data);
  const Integer oldWidth = Extra(rvepImageWidth), oldHeight = Extra(rvepImageHeight);
  Control.AllowChanges = false;
  // A size of 0 x 0 is asked for; with changes refused, the old size has to survive.
  Data.ResizeItem(1, 0, 0);
  EXPECT_EQ(SaveRVFText(Data), before);  // refused: nothing changes, nothing recorded
  EXPECT_EQ(Data.UndoList->Count(), 0);
  Control.AllowChanges = true;
  Data.ResizeItem(1, 0, 0);
  EXPECT_EQ(Extra(rvepImageWidth), 1);
  EXPECT_EQ(Extra(rvepImageHeight), 1);
  ASSERT_EQ(Data.UndoList->Count(), 1);
  EXPECT_EQ(Data.UndoList->CurrentUndoType(), rvutResize);
  // The control is told the item and its old size, and only once: the refused attempt left no
  // entry.
  EXPECT_EQ(Control.ItemResizes, (std::vector<std::vector<Integer>>{{1, oldWidth, oldHeight}}));
  EXPECT_EQ(LayoutFault(Data), "");
  Data.UndoList->Undo(&Data);
  EXPECT_EQ(SaveRVFText(Data), before);
  EXPECT_EQ(LayoutFault(Data), "");
}

TEST_F(ResizeMouseTest, HandlesAreDrawnOnScreenOnlyWhereSelectionsShow) {
  Data.SetSelectionBounds(1, 0, 1, 1);
  ASSERT_NE(Data.Resizer(), nullptr);
  const TPoint corner = HandlePoint(rvrhLeftTop);
  const Integer s = TRVItemResizer::HandleSize(Data.GetPixelsPerInch());
  // Paints the overlay alone on a white bitmap and tells whether the top left pixel of the left
  // top handle, half a side from its centre, is black.
  auto drawnBlack = [&](bool Print) {
    TBitmap bmp(400, 200);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(TRect(0, 0, 400, 200));
    Data.PaintOverlay(bmp.Canvas(), 0, 0, 0, Data.DrawItems.Count() - 1, Print, false, false);
    // The mask drops the high byte. A failed GetPixel returns all bits set, which reads as white
    // here, not as a handle.
    return (GetPixel(bmp.Canvas()->GetHandle(), corner.X - s / 2, corner.Y - s / 2) & 0xFFFFFF) == 0;
  };
  // The control is not focused: the handles show while inactive selections do.
  EXPECT_TRUE(drawnBlack(false));
  EXPECT_FALSE(drawnBlack(true));
  Style.SetInactiveSelColor(clNone);
  EXPECT_FALSE(drawnBlack(false));
}

TEST_F(ResizeMouseTest, StickingItemsAndTheCaretMoveLock) {
  EXPECT_FALSE(Data.IsSticking(0, true));
  Control.StickingAfter = [](Integer FirstItemNo) { return FirstItemNo == 0; };
  EXPECT_TRUE(Data.IsSticking(0, true));
  // The hook answers for item 0 only, so this shows that the item number reaches it.
  EXPECT_FALSE(Data.IsSticking(1, true));
  Data.LockSelectionEvents();
  EXPECT_TRUE(Data.RootEditEvents()->IsCaretMoveLocked());
  // The lock is paired with its release, and the root's edit events must show both changes.
  Data.UnlockSelectionEvents();
  EXPECT_FALSE(Data.RootEditEvents()->IsCaretMoveLocked());
}

}  // namespace
