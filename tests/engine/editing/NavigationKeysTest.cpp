// The navigation keys of the editing document: moves by characters and words, the ends of lines
// and of the document and their "cannot move on" answers, vertical moves with the remembered x,
// paragraph jumps, the paragraph selection mode, the page keys, and the custom caret's blinking.
#include <gtest/gtest.h>

#include <QImage>

#include "CaretTestControl.h"
#include "RVResize.h"
#include "DCInternal.h"
#include "WindowInternal.h"

namespace {

class NavigationKeysTest : public CaretTestBase {
 protected:
  enum TKey { kLeft, kRight, kHome, kEnd, kUp, kDown };
  bool Press(TKey Key, bool Shift, bool Ctrl) {
    switch (Key) {
      case kLeft: return D().OnLeftPress(Shift, Ctrl);
      case kRight: return D().OnRightPress(Shift, Ctrl);
      case kHome: return D().OnHomePress(Shift, Ctrl);
      case kEnd: return D().OnEndPress(Shift, Ctrl);
      case kUp: return D().OnUpPress(Shift, Ctrl);
      case kDown: return D().OnDownPress(Shift, Ctrl);
    }
    return false;
  }
  // Paragraphs of one text item each.
  void Paragraphs(std::initializer_list<const char16_t*> Texts) {
    D().Clear();
    for (const char16_t* t : Texts) D().AddNL(t, 0, 0);
    C->FormatNow();
  }
};

struct TKeyCase {
  const char16_t* Text;
  Integer From;
  int Key;
  bool Shift, Ctrl;
  Integer To;
  bool CannotMove;
};

TEST_F(NavigationKeysTest, MovesInALine) {
  using T = NavigationKeysTest;
  const TKeyCase cases[] = {
      {u"abc def", 8, T::kLeft, false, true, 5, false},
      {u"abc def", 1, T::kRight, false, true, 5, false},
      {u"abc,def", 5, T::kLeft, false, true, 4, false},
      {u"abc, def", 1, T::kRight, false, true, 4, false},
      {u"abc def", 3, T::kLeft, false, false, 2, false},
      {u"abc def", 3, T::kRight, false, false, 4, false},
      {u"abc def", 1, T::kLeft, false, false, 1, true},
      {u"abc def", 8, T::kRight, false, false, 8, true},
      {u"abc def", 8, T::kRight, false, true, 8, true},
      {u"abc def", 4, T::kHome, false, false, 1, false},
      {u"abc def", 4, T::kEnd, false, false, 8, false},
      {u"abc def", 4, T::kHome, false, true, 1, true},
      {u"abc def", 4, T::kEnd, false, true, 8, true},
      {u"abc def", 4, T::kRight, true, false, 5, false},
  };
  for (const TKeyCase& c : cases) {
    SCOPED_TRACE(UTF8Encode(c.Text) + " from " + std::to_string(c.From) + " key " + std::to_string(c.Key) +
                 (c.Shift ? " shift" : "") + (c.Ctrl ? " ctrl" : ""));
    Paragraphs({c.Text});
    PlaceCaret(0, c.From);
    const Integer moves = C->CaretMoves;
    if (c.Shift) D().StartShiftMoving();
    EXPECT_EQ(Press(TKey(c.Key), c.Shift, c.Ctrl), c.CannotMove);
    if (c.Shift) D().EndShiftMoving();
    EXPECT_EQ(Caret(), std::make_pair(0, c.To));
    // Ctrl+Right at the very end does not even refresh the caret; with Shift, ending the
    // extension reports the selection, which places the caret once more.
    EXPECT_EQ(C->CaretMoves, moves + (c.Key == T::kRight && c.Ctrl && c.CannotMove ? 0 : 1) + (c.Shift ? 1 : 0));
    Integer s0, o0, s1, o1;
    D().GetSelectionBounds(s0, o0, s1, o1, true);
    if (c.Shift) {
      EXPECT_EQ(std::make_pair(o0, o1), std::make_pair(std::min(c.From, c.To), std::max(c.From, c.To)));
    }
  }
}

TEST_F(NavigationKeysTest, UpAndDownKeepTheFirstXUntilAnEdit) {
  Paragraphs({u"long line number one", u"ab", u"long line number three"});
  PlaceCaret(0, 11);
  EXPECT_FALSE(D().OnDownPress(false, false));
  EXPECT_EQ(Caret(), std::make_pair(1, 3));
  EXPECT_FALSE(D().OnDownPress(false, false));
  EXPECT_EQ(Caret(), std::make_pair(2, 11));
  EXPECT_FALSE(D().OnUpPress(false, false));
  EXPECT_FALSE(D().OnUpPress(false, false));
  EXPECT_EQ(Caret(), std::make_pair(0, 11));
  // An edit forgets the x: from the short line the caret goes down to its own x.
  D().OnDownPress(false, false);
  D().ResetUpDownMovingX();
  D().OnDownPress(false, false);
  EXPECT_EQ(Caret().first, 2);
  EXPECT_LT(Caret().second, 6);
}

TEST_F(NavigationKeysTest, UpOnTheFirstLineScrollsToTheTop) {
  D().Clear();
  for (int i = 0; i < 60; ++i) D().AddNL(u"a line of text", 0, 0);
  C->FormatNow();
  PlaceCaret(0, 5);
  D().ScrollTo(200, false);
  ASSERT_GT(D().GetVOffs(), 0);
  EXPECT_TRUE(D().OnUpPress(false, false));
  EXPECT_EQ(D().GetVOffs(), 0);
  EXPECT_EQ(Caret(), std::make_pair(0, 5));
  // With Shift the caret goes to the line's start first, selecting.
  D().StartShiftMoving();
  EXPECT_TRUE(D().OnUpPress(true, false));
  D().EndShiftMoving();
  EXPECT_EQ(Caret(), std::make_pair(0, 1));
  Integer s0, o0, s1, o1;
  D().GetSelectionBounds(s0, o0, s1, o1, true);
  EXPECT_EQ(std::make_pair(o0, o1), std::make_pair(1, 5));
  // On the last line Down scrolls to the end.
  PlaceCaret(59, 3);
  D().ScrollTo(0, false);
  EXPECT_TRUE(D().OnDownPress(false, false));
  EXPECT_GT(D().GetVOffs(), 0);
}

TEST_F(NavigationKeysTest, ParagraphJumpsAndTheParagraphSelectionMode) {
  D().Clear();
  D().AddNL(u"first paragraph", 0, 0);
  D().AddItem(u"", NewMarkerItem(D(), 0));
  D().AddNL(u"second", 0, -1);
  D().AddNL(u"third paragraph", 0, 0);
  C->FormatNow();
  PlaceCaret(3, 6);
  D().OnUpPress(false, true);
  EXPECT_EQ(Caret(), std::make_pair(3, 1));
  D().OnUpPress(false, true);
  EXPECT_EQ(Caret(), std::make_pair(2, 1));  // after the marker
  D().OnUpPress(false, true);
  EXPECT_EQ(Caret(), std::make_pair(0, 1));
  PlaceCaret(0, 4);
  D().OnDownPress(false, true);
  EXPECT_EQ(Caret(), std::make_pair(2, 1));
  D().OnDownPress(false, true);
  EXPECT_EQ(Caret(), std::make_pair(3, 1));
  EXPECT_TRUE(D().OnDownPress(false, true));
  EXPECT_EQ(Caret(), std::make_pair(3, 16));

  // Shift in the paragraph mode selects whole paragraphs.
  Style.SetSelectionMode(rvsmParagraph);
  PlaceCaret(0, 4);
  D().StartShiftMoving();
  D().OnDownPress(true, false);
  D().EndShiftMoving();
  Integer s0, o0, s1, o1;
  D().GetSelectionBounds(s0, o0, s1, o1, true);
  EXPECT_EQ(std::make_tuple(s0, o0, s1, o1), std::make_tuple(0, 1, 2, 7));
  Style.SetSelectionMode(rvsmWord);
}

class PageKeysTest : public NavigationKeysTest {
 protected:
  // A view ClientHeight pixels high on 120 one-line paragraphs, scrolled by single pixels.
  void MakeDocument(Integer ClientHeight) {
    C->SetBounds(0, 0, 600, ClientHeight + (C->Height() - C->ClientHeight()));
    C->SetVSmallStep(1);
    D().Clear();
    for (int i = 0; i < 120; ++i) D().AddNL(u"line", 0, 0);
    C->FormatNow();
    ASSERT_EQ(D().GetHeight(), ClientHeight);
  }
  // The paragraph whose line holds the document's y.
  Integer LineAt(Integer Y) {
    Integer found = 0;
    for (Integer i = 0; i < D().DrawItems.Count(); ++i)
      if (D().GetTransformedDItemTop(i) <= Y) found = i;
    return found;
  }
};

TEST_F(PageKeysTest, PageDownAndPageUp) {
  MakeDocument(600);
  PlaceCaret(0, 1);
  EXPECT_FALSE(D().OnPgDownPress(false));
  const Integer line = LineAt(450);
  EXPECT_EQ(Caret().first, line);
  EXPECT_EQ(D().GetVOffs(), D().GetTransformedDItemTop(line));
  // The probe goes on by half a view until its line lies below the caret's.
  D().ScrollTo(0, false);
  PlaceCaret(LineAt(450), 1);
  D().ScrollTo(0, false);
  D().OnPgDownPress(false);
  EXPECT_EQ(Caret().first, LineAt(750));
  // Page Up mirrors it and scrolls to the caret.
  const Integer top = D().GetVOffs();
  D().OnPgUpPress(false);
  EXPECT_EQ(Caret().first, LineAt(top - 450));
  // With no line beyond, the page keys act as Ctrl+Home and Ctrl+End.
  PlaceCaret(119, 2);
  D().OnPgDownPress(false);
  EXPECT_EQ(Caret(), std::make_pair(119, 5));
  D().ScrollTo(0, false);
  PlaceCaret(0, 3);
  D().OnPgUpPress(false);
  EXPECT_EQ(Caret(), std::make_pair(0, 1));
}

TEST_F(PageKeysTest, AMoveBringsTheWholeCaretIntoView) {
  MakeDocument(300);
  // The line below the caret shows only its top 8 pixels.
  const Integer k = LineAt(400);
  D().ScrollTo(D().GetTransformedDItemTop(k) + 8 - 300, false);
  PlaceCaret(k - 1, 2);
  D().OnDownPress(false, false);
  ASSERT_EQ(Caret().first, k);
  EXPECT_LE(D().GetTransformedDItemTop(k) + D().DrawItems[k]->Height, D().GetVOffs() + 300);
}

TEST_F(PageKeysTest, AViewOnePixelHighEndsBothPageKeys) {
  MakeDocument(1);
  PlaceCaret(3, 2);
  D().OnPgDownPress(false);
  EXPECT_EQ(Caret().first, 4);
  D().OnPgUpPress(true);
  EXPECT_LT(Caret().first, 4);
}

// ---------------------------------------------------------------------------------------------
// The custom caret

QImage BufferImage(TCaretTestControl& C) {
  TGdiBitmap* b = BitmapFromHandle(FlushedBuffer(WindowFromHandle(C.WindowHandle())));
  return b && b->Image ? b->Image->copy() : QImage();
}

TEST_F(NavigationKeysTest, TheCustomCaretBlinksOnItsTimerAndGivesBackThePixels) {
  D().RootEditProperties()->CustomCaretInterval = 500;
  C->DrawsCustomCaret = true;
  Paragraphs({u"custom caret"});
  D().RestartCaretTimer();
  EXPECT_EQ(WindowTimerInterval(C->WindowHandle(), 3), 500);
  C->SetFocus();
  PlaceCaret(0, 4);
  ASSERT_GT(D().FCustomCaretRect.Height(), 0);
  C->Update();
  // Painting draws the caret in its turn; from a phase without it, the next tick draws it.
  if (D().FCustomCaretBack) C->Perform(WM_TIMER, 3, 0);
  FreeControlCanvasContexts();
  const QImage before = BufferImage(*C);
  const Integer draws = C->CustomCaretDraws;
  // Drawn on every second tick only; cleared, the pixels are those from before.
  for (int tick = 1; tick <= 4; ++tick) {
    C->Perform(WM_TIMER, 3, 0);
    FreeControlCanvasContexts();
    EXPECT_EQ(C->CustomCaretDraws - draws, (tick + 1) / 2) << "tick " << tick;
    EXPECT_EQ(BufferImage(*C) == before, tick % 2 == 0) << "tick " << tick;
  }
  // Never while an item holds a selection inside it or a resizer exists: the ticks that would
  // draw it (the fifth and the seventh) draw nothing.
  D().EditPointerState().PartialSelectedItem = D().GetItem(0);
  C->Perform(WM_TIMER, 3, 0);
  D().EditPointerState().PartialSelectedItem = nullptr;
  C->Perform(WM_TIMER, 3, 0);
  D().FResizer = std::make_unique<TRVItemResizer>(D().DrawItems[0], D().GetItem(D().DrawItems[0]->ItemNo), 0, 0, 0,
                                                   false, &D());
  C->Perform(WM_TIMER, 3, 0);
  D().FResizer.reset();
  C->Perform(WM_TIMER, 3, 0);
  FreeControlCanvasContexts();
  EXPECT_EQ(C->CustomCaretDraws - draws, 2);
  EXPECT_TRUE(BufferImage(*C) == before);
  D().RootEditProperties()->CustomCaretInterval = 0;
}

}  // namespace
