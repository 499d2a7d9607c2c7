// The mouse in a viewer, driven by the window's mouse messages: clicks, drags in the selection
// modes and in the line-selection margin, the drag that may start inside the selection, right
// clicks, hyperlinks (hover, cursor, the posted jump), an item that captures the mouse, double
// and triple clicks, and the remembered draw items and selection lock on every path.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "RVDataRootProps.h"
#include "RVListInfo.h"
#include "RVNonTextItem.h"
#include "RVParaInfo.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"
#include "WinUser.h"
#include "WindowInternal.h"

namespace {

// A viewer that counts the drag-start messages its document posts to it.
class TMouseViewer : public RUrozEzad {
 public:
  using RUrozEzad::RUrozEzad;
  int DragMessages = 0;

 protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_RVDRAGDROP) {
      ++DragMessages;
      return;
    }
    RUrozEzad::WndProc(m);
  }
};

// An object that takes the mouse on a press and gives it back on the release, recording what
// reaches it.
class TCaptureItem : public TRVNonTextItemInfo {
 public:
  explicit TCaptureItem(TCustomRVData* data) : TRVNonTextItemInfo(data) { StyleNo = -100; }
  Integer GetWidth(TRVStyle*, Integer) override { return 30; }
  Integer GetHeight(TRVStyle*, Integer) override { return 20; }
  bool MouseDown(Integer, TShiftState, Integer, Integer, Integer, TCustomRVData* data) override {
    Integer left, top;
    dynamic_cast<TCustomRVFormattedData*>(data)->SetMouseCapture(this, left, top);
    return true;
  }
  bool MouseMove(TShiftState, Integer, Integer, Integer, TCustomRVData*) override {
    ++Moves;
    return true;
  }
  bool MouseUp(Integer, TShiftState, Integer, Integer, Integer, TCustomRVData* data) override {
    ++Ups;
    dynamic_cast<TCustomRVFormattedData*>(data)->ReleaseMouseCapture(this);
    return true;
  }
  int Moves = 0, Ups = 0;
};

// An object whose press fails.
class TThrowingItem : public TCaptureItem {
 public:
  using TCaptureItem::TCaptureItem;
  bool MouseDown(Integer, TShiftState, Integer, Integer, Integer, TCustomRVData*) override {
    throw std::runtime_error("press failed");
  }
};

struct TSel {
  Integer StartNo, StartOffs, EndNo, EndOffs;
  bool operator==(const TSel&) const = default;
};
std::ostream& operator<<(std::ostream& o, const TSel& s) {
  return o << "(" << s.StartNo << "," << s.StartOffs << ")-(" << s.EndNo << "," << s.EndOffs << ")";
}

class MouseSelectionTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Style.ParaStyles()->Add()->SetBiDiMode(rvbdRightToLeft);  // paragraph style 2
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 600, 500);
    V = new TMouseViewer(Form.get());
    V->SetParent(Form.get());
    V->SetBounds(0, 0, 400, 300);
    V->SetStyle(&Style);
    V->HandleNeeded();
    V->FOnJump = [this](TObject*, Integer id) { Jumps.push_back(id); };
    V->FOnRVMouseMove = [this](TObject*, Integer id) { Hovered.push_back(id); };
    V->FOnRVDblClick = [this](TObject*, const TRVUnicodeString& w, Integer) { Words.push_back(w); };
    V->FOnSelect = [this](TObject*) { Selected = Selection(); };
  }
  void TearDown() override { Form.reset(); }

  RUrozEzadRVData& D() { return *V->RVData; }
  // The client point just right of the caret place before offset Offs of the item.
  TPoint At(Integer ItemNo, Integer Offs) {
    Integer x, top, bottom;
    D().GetCoordsOf(ItemNo, Offs, x, top, bottom);
    return V->DocumentToClient(TPoint(x + 1, (top + bottom) / 2));
  }
  // A point of the line-selection margin beside draw item DrawItemNo.
  TPoint Margin(Integer DrawItemNo) {
    const TRVDrawLineInfo* d = D().DrawItems[DrawItemNo];
    return V->DocumentToClient(TPoint(2, d->Top + d->Height / 2));
  }
  // Each message comes Dt milliseconds after the one before.
  void Send(UINT msg, WPARAM keys, TPoint p, LONG Dt = 1000) {
    Clock += Dt;
    SetInputMessageState(0, Clock);
    V->Perform(msg, keys, MAKELPARAM(p.X, p.Y));
  }
  void Press(TPoint p, WPARAM keys = 0) { Send(WM_LBUTTONDOWN, MK_LBUTTON | keys, p); }
  void Move(TPoint p, WPARAM keys = MK_LBUTTON) { Send(WM_MOUSEMOVE, keys, p); }
  void Release(TPoint p, WPARAM keys = 0) { Send(WM_LBUTTONUP, keys, p); }
  void Click(TPoint p, WPARAM keys = 0) {
    Press(p, keys);
    Release(p, keys);
  }
  void DoubleClick(TPoint p) {
    const TPoint screen = V->ClientToScreen(p);
    SetCursorPos(screen.X, screen.Y);
    Click(p);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, p, 50);
    Send(WM_LBUTTONUP, 0, p, 50);
  }
  TSel Selection() {
    TSel s;
    D().GetSelectionBounds(s.StartNo, s.StartOffs, s.EndNo, s.EndOffs, true);
    return s;
  }
  // Presses at From, drags through the points checking the selection at each, and releases at
  // the last.
  struct TStep {
    TPoint To;
    TSel Expected;
  };
  void DragThrough(TPoint From, std::initializer_list<TStep> Steps) {
    Press(From);
    TPoint last = From;
    for (const TStep& step : Steps) {
      Move(step.To);
      EXPECT_EQ(Selection(), step.Expected) << "at " << step.To.X << "," << step.To.Y;
      last = step.To;
    }
    Release(last);
  }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  TMouseViewer* V = nullptr;
  std::vector<Integer> Jumps, Hovered;
  std::vector<TRVUnicodeString> Words;
  LONG Clock = 100000;
  // The selection when the selection event was raised last.
  TSel Selected{-1, 0, -1, 0};
};

// "alpha beta gamma": alpha 1-5, beta 7-10, gamma 12-16.
constexpr const char16_t* kWords = u"alpha beta gamma";

TEST_F(MouseSelectionTest, ClickInsideTheSelectionCollapsesItAndAMoveBeyondHalfTheDragSizeStartsADrag) {
  D().AddNL(kWords, 0, 0);
  V->Format();
  D().SetSelectionBounds(0, 7, 0, 11);
  Click(At(0, 9));
  // A viewer shows no caret: the collapsed selection is then no selection at all.
  EXPECT_EQ(Selected, (TSel{0, 9, 0, 9}));
  EXPECT_FALSE(D().SelectionExists(false, false));
  EXPECT_FALSE(D().State.Contains(rvstStartingDragDrop));

  const Integer half = (GetSystemMetrics(SM_CXDRAG) + 1) / 2;
  D().SetSelectionBounds(0, 7, 0, 11);
  const TPoint p = At(0, 9);
  Press(p);
  EXPECT_TRUE(D().State.Contains(rvstStartingDragDrop));
  Move(TPoint(p.X + half - 1, p.Y));
  Application()->ProcessMessages();
  EXPECT_EQ(V->DragMessages, 0);
  EXPECT_EQ(Selection(), (TSel{0, 7, 0, 11}));
  Move(TPoint(p.X + half, p.Y));
  Application()->ProcessMessages();
  EXPECT_EQ(V->DragMessages, 1);
  EXPECT_EQ(Selection(), (TSel{0, 7, 0, 11}));
  Release(TPoint(p.X + half, p.Y));
  EXPECT_FALSE(D().State.Contains(rvstStartingDragDrop));
}

TEST_F(MouseSelectionTest, ShiftClickExtendsFromTheAnchorButNotIntoLineMode) {
  Style.SetSelectionMode(rvsmChar);
  D().AddNL(kWords, 0, 0);
  V->Format();
  Click(At(0, 3));
  Click(At(0, 14), MK_SHIFT);
  EXPECT_EQ(Selection(), (TSel{0, 3, 0, 14}));
  // In the margin, Shift keeps the anchor and the end goes to the line's start.
  Press(Margin(0), MK_SHIFT);
  EXPECT_FALSE(D().State.Contains(rvstLineSelection));
  Release(Margin(0), MK_SHIFT);
  EXPECT_EQ(Selection(), (TSel{0, 1, 0, 3}));
}

TEST_F(MouseSelectionTest, RightClickDeselectsOnlyOutsideTheSelection) {
  D().AddNL(kWords, 0, 0);
  V->Format();
  auto rightClick = [&](TPoint p) {
    Send(WM_RBUTTONDOWN, MK_RBUTTON, p);
    Send(WM_RBUTTONUP, 0, p);
  };
  D().SetSelectionBounds(0, 7, 0, 11);
  rightClick(At(0, 9));
  EXPECT_EQ(Selection(), (TSel{0, 7, 0, 11}));
  rightClick(At(0, 14));
  EXPECT_EQ(Selection(), (TSel{0, 14, 0, 14}));
}

TEST_F(MouseSelectionTest, HyperlinksHoverAndJumpOnlyOnACleanClick) {
  D().AddNL(u"Go to ", 0, 0);
  D().AddNL(u"the link", 4, -1);
  D().AddNL(u" now", 0, -1);
  V->Format();
  Move(At(1, 3), 0);
  EXPECT_EQ(V->Cursor(), Style.TextStyles()->GetItem(4)->JumpCursor());
  EXPECT_EQ(D().PointerState().LastJumpDIMovedAboveFirst, D().GetItem(1)->DrawItemNo);
  Move(At(2, 2), 0);
  EXPECT_EQ(Hovered, (std::vector<Integer>{0, -1}));
  EXPECT_EQ(V->Cursor(), V->RVCursor());

  // Press and release on the link: the jump is posted, not raised within the release.
  Click(At(1, 3));
  EXPECT_TRUE(Jumps.empty());
  Application()->ProcessMessages();
  EXPECT_EQ(Jumps, (std::vector<Integer>{0}));

  // Released elsewhere, or after selecting inside the link: no jump.
  Press(At(1, 3));
  Release(At(2, 2));
  Click(At(0, 2));
  Press(At(1, 2));
  Move(At(1, 6));
  Release(At(1, 6));
  Application()->ProcessMessages();
  EXPECT_EQ(Jumps, (std::vector<Integer>{0}));
  EXPECT_EQ(Selection(), (TSel{1, 1, 1, 9}));  // word mode: "the" .. "link"
}

TEST_F(MouseSelectionTest, AnItemWithTheCaptureGetsEveryMoveAndRelease) {
  auto owned = std::make_unique<TCaptureItem>(&D());
  TCaptureItem* item = owned.get();
  D().AddItem(u"", std::move(owned));
  D().AddNL(u" and ", 0, -1);
  D().AddNL(u"a link", 4, -1);
  V->Format();
  const TRVDrawLineInfo* box = D().DrawItems[0];
  const TPoint onItem = V->DocumentToClient(TPoint(box->Left + 5, box->Top + 5));
  Press(onItem);
  EXPECT_EQ(D().CaptureMouseItem(), item);
  const TSel before = Selection();
  Move(At(2, 3));
  Move(At(2, 4));
  EXPECT_EQ(item->Moves, 2);
  EXPECT_TRUE(Hovered.empty());
  EXPECT_EQ(D().PointerState().LastJumpDIMovedAboveFirst, -1);
  Release(At(2, 4));
  Application()->ProcessMessages();
  EXPECT_EQ(item->Ups, 1);
  EXPECT_EQ(D().CaptureMouseItem(), nullptr);
  EXPECT_TRUE(Jumps.empty());
  EXPECT_EQ(before, (TSel{0, 1, 0, 1}));
  EXPECT_FALSE(D().SelectionExists(false, false));
}

TEST_F(MouseSelectionTest, DoubleClickSelectsAWordOrAWholeItemAndTripleClickTheParagraph) {
  D().AddNL(kWords, 0, 0);
  auto* picture = new TBitmap();
  picture->SetSize(24, 16);
  D().AddPictureEx(u"", picture, -1, rvvaBaseline);
  D().AddNL(u"second paragraph", 0, 0);
  V->Format();
  DoubleClick(At(0, 8));
  EXPECT_EQ(Selection(), (TSel{0, 7, 0, 11}));
  EXPECT_EQ(Words, (std::vector<TRVUnicodeString>{u"beta"}));
  // The third press soon after the double click selects the whole paragraph, picture included.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, At(0, 8), 50);
  Release(At(0, 8));
  Application()->ProcessMessages();
  EXPECT_EQ(Selection(), (TSel{0, 1, 1, 1}));

  const TRVDrawLineInfo* pic = D().DrawItems[D().GetItem(1)->DrawItemNo];
  DoubleClick(V->DocumentToClient(TPoint(pic->Left + 5, pic->Top + 5)));
  EXPECT_EQ(Selection(), (TSel{1, 0, 1, 1}));

  // With single clicks, a press raises the double-click event.
  Words.clear();
  V->SetSingleClick(true);
  Click(At(2, 3));
  EXPECT_EQ(Words, (std::vector<TRVUnicodeString>{u"second"}));
}

TEST_F(MouseSelectionTest, WordModeSnapsToWordsAndComesBackToTheExactAnchor) {
  D().AddNL(kWords, 0, 0);
  V->Format();
  Press(At(0, 3));
  EXPECT_NE(D().PointerState().SelectingInfo, nullptr);
  Release(At(0, 3));
  DragThrough(At(0, 3), {{At(0, 15), {0, 1, 0, 17}}, {At(0, 4), {0, 3, 0, 4}}});
  EXPECT_EQ(D().PointerState().SelectingInfo, nullptr);
  EXPECT_FALSE(D().State.Contains(rvstMakingSelection));
  // Backwards from a space: the end snaps to the start of the word it enters.
  DragThrough(At(0, 11), {{At(0, 3), {0, 1, 0, 11}}});
}

TEST_F(MouseSelectionTest, AWordOfAnotherDrawItemAtTheSameOffsetsIsANewEndWord) {
  D().AddNL(u"xyz start", 0, 0);
  D().AddNL(u"abc def", 0, 0);
  D().AddNL(u"abc def", 0, 0);
  V->Format();
  // Back towards the anchor inside the end word frees the end; the same word in the next draw
  // item snaps again.
  DragThrough(At(0, 2), {{At(1, 3), {0, 1, 1, 4}}, {At(1, 2), {0, 1, 1, 2}}, {At(2, 2), {0, 1, 2, 4}}});
}

TEST_F(MouseSelectionTest, ParagraphAndCharacterModes) {
  D().AddNL(u"first paragraph", 0, 0);
  D().AddNL(u"second paragraph", 0, 0);
  Style.SetSelectionMode(rvsmParagraph);
  V->Format();
  DragThrough(At(0, 3), {{At(0, 9), {0, 3, 0, 9}}, {At(1, 4), {0, 1, 1, 17}}});

  Style.SetSelectionMode(rvsmChar);
  D().SetSelectionBounds(0, 1, 0, 1);
  Press(At(0, 3));
  EXPECT_EQ(D().PointerState().SelectingInfo, nullptr);
  Move(At(1, 4));
  EXPECT_EQ(Selection(), (TSel{0, 3, 1, 4}));
  Release(At(1, 4));
}

TEST_F(MouseSelectionTest, TheLineMarginSelectsWholeLinesUnlessTurnedOff) {
  V->SetBounds(0, 0, 120, 300);
  D().AddNL(u"one two three four five six seven eight nine ten eleven", 0, 0);
  D().AddNL(u"right to left", 0, 2);
  V->Format();
  Integer lines = 0;
  std::vector<Integer> lineStarts;
  for (Integer i = 0; i < D().DrawItems.Count() && D().DrawItems[i]->ItemNo == 0; ++i)
    if (D().DrawItems[i]->FromNewLine) lineStarts.push_back(i), ++lines;
  ASSERT_GE(lines, 3);

  Move(Margin(lineStarts[1]), 0);
  EXPECT_EQ(V->Cursor(), Style.LineSelectCursor());
  Press(Margin(lineStarts[2]));
  Move(Margin(lineStarts[1]));
  Move(Margin(lineStarts[0]));
  Release(Margin(lineStarts[0]));
  Integer sn, en, so, eo;
  D().GetSelBounds(sn, en, so, eo, true);
  const Integer lastOfLine3 = lineStarts.size() > 3 ? lineStarts[3] - 1 : D().GetItem(1)->DrawItemNo - 1;
  EXPECT_EQ((TSel{sn, so, en, eo}), (TSel{0, 1, lastOfLine3, D().GetOffsAfterDrawItem(lastOfLine3)}));

  // Over a right-to-left paragraph, or with the margin turned off, the pointer stays normal.
  Move(Margin(D().GetItem(1)->DrawItemNo), 0);
  EXPECT_EQ(V->Cursor(), V->RVCursor());
  Style.SetLineSelectCursor(-1);
  Move(Margin(lineStarts[1]), 0);
  EXPECT_EQ(V->Cursor(), V->RVCursor());
}

TEST_F(MouseSelectionTest, RememberedDrawItemsAndTheSelectionLockSurviveEveryPath) {
  D().AddNL(u"a link", 4, 0);
  auto owned = std::make_unique<TThrowingItem>(&D());
  D().AddItem(u"", std::move(owned));
  V->Format();
  // Numbers left from a longer layout are not used.
  D().EditPointerState().LastDIMovedAbove = D().EditPointerState().LastJumpDIDowned = D().EditPointerState().LastJumpDIMovedAboveFirst = D().EditPointerState().LastJumpDIMovedAboveLast = 50;
  D().EditPointerState().ClickedDrawItemNo = 50;
  Move(At(0, 2), 0);
  Click(At(0, 2));
  Application()->ProcessMessages();
  EXPECT_EQ(Jumps, (std::vector<Integer>{0}));
  // A press that fails inside the item leaves selection events unlocked.
  const TRVDrawLineInfo* box = D().DrawItems[D().GetItem(1)->DrawItemNo];
  const TPoint onItem = V->DocumentToClient(TPoint(box->Left + 5, box->Top + 5));
  EXPECT_THROW(D().MouseDown(mbLeft, TShiftState{ssLeft}, onItem.X, onItem.Y), std::runtime_error);
  EXPECT_FALSE(D().GetRootEvents()->IsOnSelectLocked());
}

}  // namespace
