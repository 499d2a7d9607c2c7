// Points and positions: the draw item and offset a point selects (lines in visual order, floating
// boxes first, list markers, pictures), the draw item under the mouse, rotated and aligned
// documents, item and draw-item positions, leaving the control, and the round trip from every
// caret position back to its offset in documents of several scripts.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "RVFloatingBox.h"
#include "RVParaInfo.h"
#include "RVUni.h"

namespace {

// An item that records what the mouse tells it (a list marker when StyleNo is -11).
class TMouseItem : public TCustomRVItemInfo {
 public:
  TMouseItem(TCustomRVData* data, Integer styleNo) : TCustomRVItemInfo(data) { StyleNo = styleNo; }
  void MouseLeave() override { ++Leaves; }
  int Leaves = 0;
};

// A document whose rotation, alignment and line order the tests choose, and that records what it
// is asked to repaint.
class TPlacedDoc : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  TRVDocRotation GetRotation() override { return Rotation; }
  TTextLayout GetVerticalAlign() override { return Align; }
  bool IsLineOrderReversed() override { return Reversed; }
  // Reversed: the lines are drawn from the bottom of a document MirrorHeight high.
  Integer GetTransformedDItemTop(Integer DrawItemNo) override {
    const TRVDrawLineInfo* d = DrawItems[DrawItemNo];
    return Reversed ? MirrorHeight - d->Top - d->Height : d->Top;
  }
  TRVDocRotation Rotation = rvrotNone;
  TTextLayout Align = tlTop;
  bool Reversed = false;
  Integer MirrorHeight = 0;
};

struct THit {
  Integer No, Offs;
  bool operator==(const THit&) const = default;
};
std::ostream& operator<<(std::ostream& os, const THit& h) { return os << "(" << h.No << ", " << h.Offs << ")"; }

THit Hit(TCustomRVFormattedData& doc, Integer X, Integer Y, bool strict = false, bool ignoreFloating = false) {
  THit h{0, 0};
  doc.FindDrawItemForSel(X, Y, h.No, h.Offs, strict, ignoreFloating, true, false);
  return h;
}

Integer MidY(TCustomRVFormattedData& doc, Integer d) { return doc.DrawItems[d]->Top + doc.DrawItems[d]->Height / 2; }
Integer Right(TCustomRVFormattedData& doc, Integer d) { return doc.DrawItems[d]->Left + doc.DrawItems[d]->Width; }

class HitTestTest : public testing::Test {
 protected:
  HitTestTest() {
    rtlPara = style.ParaStyles()->Count();
    style.ParaStyles()->Add()->SetBiDiMode(rvbdRightToLeft);
    hebrew = style.TextStyles()->Count();
    style.TextStyles()->Add()->SetFontName(u"DejaVu Sans");
    canvas = style.GraphicInterface()->CreateScreenCompatibleCanvas();
  }
  ~HitTestTest() override { style.GraphicInterface()->DestroyCompatibleCanvas(canvas); }

  // The width of a text in a text style, as the platform measures it.
  Integer Width(Integer styleNo, const std::u16string& s) {
    style.ApplyStyle(canvas, styleNo, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
    return canvas->TextWidth(s);
  }

  TRVStyle style;
  Integer rtlPara = 0, hebrew = 0;
  TCanvas* canvas = nullptr;
  TPlacedDoc doc{&style};
};

// ---- the position a click selects

TEST_F(HitTestTest, PointsBesideAndInsideLinesGiveTheNearestPosition) {
  doc.AddNL(u"Hello", 0, 0);
  doc.AddPicture(u"", BlankPicture(20, 20), -1, rvvaBaseline);
  doc.AddPicture(u"", BlankPicture(20, 20), 0, rvvaBaseline);
  doc.AddNL(u"world", 0, -1);
  doc.AddNL(u"\u05E9\u05DC\u05D5\u05DD", hebrew, rtlPara);
  doc.AddPicture(u"", BlankPicture(20, 20), rtlPara, rvvaBaseline);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 6);
  const Integer he = Width(0, u"He");
  struct TCase {
    const char* What;
    Integer Line;  // a draw item of the line
    Integer X;
    THit Expected;
  };
  const TCase cases[] = {
      {"left of a line of text", 0, 0, {0, 1}},
      {"right of a line ending in a picture", 0, 1000, {1, 1}},
      {"a picture's left half", 0, doc.DrawItems[1]->Left + 9, {1, 0}},
      {"a picture's right half", 0, Right(doc, 1) - 2, {1, 1}},
      {"inside text, at a character boundary", 0, doc.DrawItems[0]->Left + he, {0, 3}},
      {"inside text, nearer the boundary before", 0, doc.DrawItems[0]->Left + he - 1, {0, 3}},
      {"left of a line beginning with a picture", 2, 0, {2, 0}},
      {"right of a line of text", 2, 1000, {3, 6}},
      {"right of a right-to-left line", 4, 1000, {4, 1}},
      {"left of a right-to-left line", 4, 0, {4, 5}},
      {"a picture's left half, right to left", 5, doc.DrawItems[5]->Left + 2, {5, 1}},
      {"a picture's right half, right to left", 5, Right(doc, 5) - 2, {5, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Hit(doc, c.X, MidY(doc, c.Line)), c.Expected);
  }
  // Above the document: the first line; below it: the last.
  EXPECT_EQ(Hit(doc, 0, -50), (THit{0, 1}));
  EXPECT_EQ(Hit(doc, 1000, 5000), (THit{5, 0}));
  // Strictly, only a point inside a draw item hits it.
  EXPECT_EQ(Hit(doc, 1000, MidY(doc, 0), true), (THit{-1, -1}));
  EXPECT_EQ(Hit(doc, doc.DrawItems[0]->Left + he, MidY(doc, 0), true), (THit{0, 3}));
  // An empty document has nothing to hit.
  TPlacedDoc empty(&style);
  EXPECT_EQ(Hit(empty, 10, 10), (THit{-1, -1}));
}

TEST_F(HitTestTest, ARightToLeftLineIsSearchedInItsVisualOrder) {
  // Two runs of a right-to-left paragraph, shown in reverse of their stored order (as the line
  // finishing puts them), with a Latin word between.
  doc.AddNL(u"\u05D0\u05D1", hebrew, rtlPara);
  doc.AddNL(u"abc", 0, -1);
  doc.AddNL(u"\u05D2\u05D3", hebrew, -1);
  const Integer w0 = Width(hebrew, u"\u05D0\u05D1"), w1 = Width(0, u"abc"), w2 = Width(hebrew, u"\u05D2\u05D3");
  auto* d0 = AddDrawItem(doc, 0, 1, 2, true);
  auto* d1 = AddDrawItem(doc, 1, 1, 3, false);
  auto* d2 = AddDrawItem(doc, 2, 1, 2, false);
  d2->Left = 10;
  d2->Width = w2;
  d1->Left = 10 + w2;
  d1->Width = w1;
  d0->Left = 10 + w2 + w1;
  d0->Width = w0;
  const Integer y = 6;
  EXPECT_EQ(Hit(doc, 1000, y), (THit{0, 1})) << "right of the line: the first character";
  EXPECT_EQ(Hit(doc, 0, y), (THit{2, 3})) << "left of it: the end";
  EXPECT_EQ(Hit(doc, d1->Left + 1, y), (THit{1, 1}));
  EXPECT_EQ(Hit(doc, d1->Left + w1 - 1, y), (THit{1, 4}));
  EXPECT_EQ(Hit(doc, d0->Left + 1, y), (THit{0, 3})) << "the left edge of a right-to-left run is its end";
}

TEST_F(HitTestTest, MarkersFloatingBoxesAndEmptyText) {
  doc.AddItemAsIs(u"", std::make_unique<TMouseItem>(&doc, -11));
  doc.AddNL(u"item", 0, -1);
  doc.AddItemAsIs(u"", std::make_unique<TMouseItem>(&doc, -50));
  doc.GetItem(2)->SetSameAsPrev(true);
  doc.AddNL(u"next", 0, 0);
  doc.AddNL(u"", 0, 0);
  auto* marker = AddDrawItem(doc, 0, 0, 0, true);
  marker->Left = 5;
  marker->Width = 15;
  auto* text = AddDrawItem(doc, 1, 1, 4, false);
  text->Left = 20;
  text->Width = Width(0, u"item");
  auto* anchor = AddDrawItem<TRVFloatingDrawLineInfo>(doc, 2, 0, 0, false);
  anchor->Left = Right(doc, 1);
  anchor->Width = 0;
  anchor->FloatLeft = 300;
  anchor->FloatTop = 0;
  anchor->FloatWidth = 50;
  anchor->FloatHeight = 30;
  auto* next = AddDrawItem(doc, 3, 1, 4, true, 12);
  next->FloatingAboveUsed = true;
  next->Width = Width(0, u"next");
  auto* empty = AddDrawItem(doc, 4, 1, 0, true, 24);
  empty->Width = 10;
  empty->FloatingAboveUsed = true;

  EXPECT_EQ(Hit(doc, 8, 6), (THit{1, 1})) << "a click on a marker selects the start of what follows it";
  EXPECT_EQ(Hit(doc, 0, 6), (THit{1, 1}));
  EXPECT_EQ(Hit(doc, 8, 6, true), (THit{0, 0})) << "strictly, the marker itself";
  EXPECT_EQ(Hit(doc, 310, 18), (THit{2, 1})) << "a box reaching into the next line";
  EXPECT_EQ(Hit(doc, 350, 30), (THit{2, 1})) << "the box's edges belong to it";
  EXPECT_EQ(Hit(doc, 310, 18, false, true), (THit{3, 5})) << "boxes ignored";
  EXPECT_EQ(doc.FindFloatingDrawItemAt(3, 310, 18), 2);
  EXPECT_EQ(doc.FindFloatingDrawItemAt(3, 351, 18), -1);
  // A line that begins above the point without boxes reaching into it ends the search.
  next->FloatingAboveUsed = false;
  EXPECT_EQ(doc.FindFloatingDrawItemAt(3, 310, 18), -1);
  next->FloatingAboveUsed = true;
  // An empty text: after it only when its style gives it a width.
  EXPECT_EQ(Hit(doc, 1000, 28), (THit{4, 1}));
  style.TextStyles()->GetItem(0)->SetEmptyWidth(4);
  EXPECT_EQ(Hit(doc, 1000, 28), (THit{4, 2}));
  EXPECT_EQ(Hit(doc, 11, 28), (THit{4, 1}));
}

TEST_F(HitTestTest, JustifiedTextSpreadsItsCaretStops) {
  doc.AddNL(u"ab cd ef", 0, 0);
  auto* d = AddDrawItem<TRVJustifyDrawLineInfo>(doc, 0, 1, 8, true);
  const Integer natural = Width(0, u"ab cd ef");
  d->SetTextWidth(natural);
  d->SetSpaceCount(2);
  d->Width = natural + 40;  // 20 more pixels after each space
  const Integer afterFirstSpace = d->Left + Width(0, u"ab ") + 20;
  EXPECT_EQ(Hit(doc, afterFirstSpace, 6), (THit{0, 4}));
  EXPECT_EQ(Hit(doc, afterFirstSpace + Width(0, u"cd ") + 20, 6), (THit{0, 7}));
  EXPECT_EQ(Hit(doc, d->Left + d->Width, 6), (THit{0, 9}));
  // Without the spacing the same point lies further in the text.
  d->SetSpaceCount(0);
  d->SetTextWidth(d->Width);
  EXPECT_GT(Hit(doc, afterFirstSpace, 6).Offs, 4);
}

TEST_F(HitTestTest, TheDrawItemUnderTheMouse) {
  doc.AddNL(u"one", 0, 0);
  doc.AddPicture(u"", BlankPicture(10, 30), -1, rvvaBaseline);
  doc.AddNL(u"two", 0, 0);
  auto* one = AddDrawItem(doc, 0, 1, 3, true, 20);
  // A taller picture beside it, reaching above the line's first draw item: 0..32.
  auto* picture = AddDrawItem(doc, 1, 0, 0, false, 0);
  picture->Left = 30;
  picture->Height = 32;
  auto* two = AddDrawItem<TRVComplexLineHeightDrawLineInfo>(doc, 2, 1, 3, true, 40);
  two->FExtraSpaceAbove = 6;
  EXPECT_EQ(one->Left, 10);
  EXPECT_EQ(doc.FindDrawItemAtPoint(15, 25), 0);
  EXPECT_EQ(doc.FindDrawItemAtPoint(35, 5), 1) << "a draw item that begins above the line's first";
  EXPECT_EQ(doc.FindDrawItemAtPoint(30, 11), 1);
  EXPECT_EQ(doc.FindDrawItemAtPoint(29, 11), -1) << "between the draw items";
  EXPECT_EQ(doc.FindDrawItemAtPoint(50, 25), -1) << "the right edge is outside";
  EXPECT_EQ(doc.FindDrawItemAtPoint(15, 35), 2) << "the space above a line belongs to it";
  EXPECT_EQ(doc.FindDrawItemAtPoint(15, 52), -1) << "the bottom edge is outside";
  // Lines drawn in reverse order: the same answers at the mirrored places.
  doc.Reversed = true;
  doc.MirrorHeight = 100;
  EXPECT_EQ(doc.FindDrawItemAtPoint(15, 100 - 25), 0);
  EXPECT_EQ(doc.FindDrawItemAtPoint(35, 100 - 5), 1);
  EXPECT_EQ(doc.FindDrawItemAtPoint(15, 100 - 45), 2);
  EXPECT_EQ(doc.FindDrawItemAtPoint(15, 44), 2) << "the space above the line's drawn top";
  EXPECT_EQ(doc.FindDrawItemAtPoint(15, 60), -1) << "its drawn bottom edge is outside";
  EXPECT_EQ(Hit(doc, 1000, 100 - 45), (THit{2, 4}));
  EXPECT_EQ(Hit(doc, 0, 100 - 25), (THit{0, 1}));
  doc.Reversed = false;
  TPlacedDoc empty(&style);
  EXPECT_EQ(empty.FindDrawItemAtPoint(0, 0), -1);
}

// ---- rotation and alignment

TEST_F(HitTestTest, RotatedAndAlignedDocumentsMapTheirCorners) {
  // A box of 200 x 100 holding a document 61 high: both differences odd.
  doc.ClientWidth = 200;
  doc.ClientHeight = 100;
  doc.DocumentHeight = 61;
  struct TCase {
    TRVDocRotation Rotation;
    TTextLayout Align;
    TPoint Screen, Doc;
  };
  const TCase cases[] = {
      {rvrot180, tlTop, {0, 0}, {200, 100}},    {rvrot180, tlTop, {200, 100}, {0, 0}},
      {rvrot180, tlCenter, {0, 0}, {200, 81}},  {rvrot180, tlBottom, {0, 0}, {200, 61}},
      {rvrot90, tlTop, {0, 0}, {0, 200}},       {rvrot90, tlTop, {200, 100}, {100, 0}},
      {rvrot90, tlCenter, {0, 0}, {0, 131}},    {rvrot90, tlBottom, {0, 0}, {0, 61}},
      {rvrot270, tlTop, {0, 0}, {100, 0}},      {rvrot270, tlTop, {200, 100}, {0, 200}},
      {rvrot270, tlCenter, {0, 0}, {100, -69}}, {rvrot270, tlBottom, {0, 0}, {100, -139}},
      {rvrotNone, tlCenter, {0, 0}, {0, -19}},  {rvrotNone, tlBottom, {0, 0}, {0, -39}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Rotation) + " " + std::to_string(c.Align) + " (" + std::to_string(c.Screen.X) + ", " +
                 std::to_string(c.Screen.Y) + ")");
    doc.Rotation = c.Rotation;
    doc.Align = c.Align;
    Integer x = c.Screen.X, y = c.Screen.Y;
    doc.RotateCoordsFromScreenToDoc(x, y, true, false);
    EXPECT_EQ(TPoint(x, y), c.Doc);
    // Back to the window: the point itself, except that a centred odd difference rounds up
    // on the way back for 270 degrees and for no rotation.
    doc.RotateCoordsFromDocToScreen(x, y, rvtrbLocal);
    const bool roundsUp = c.Align == tlCenter && (c.Rotation == rvrot270 || c.Rotation == rvrotNone);
    EXPECT_EQ(TPoint(x, y), roundsUp ? (c.Rotation == rvrot270 ? TPoint(c.Screen.X + 1, c.Screen.Y)
                                                               : TPoint(c.Screen.X, c.Screen.Y + 1))
                                     : c.Screen);
  }
  // By the real rotation, an unrotated document is left as it is, aligned or not.
  doc.Rotation = rvrotNone;
  doc.Align = tlBottom;
  Integer x = 7, y = 9;
  doc.RotateCoordsFromScreenToDoc(x, y, false, false);
  EXPECT_EQ(TPoint(x, y), TPoint(7, 9));
  doc.Rotation = rvrot180;
  doc.RotateCoordsFromScreenToDoc(x, y, false, false);
  EXPECT_EQ(TPoint(x, y), TPoint(193, 52));
  TRect r(10, 20, 30, 25);
  doc.RotateRectFromDocToScreen(r, rvtrbLocal);
  EXPECT_EQ(r, TRect(170, 36, 190, 41));
}

TEST_F(HitTestTest, ClicksInRotatedDocumentsSelectWhatIsUnderThem) {
  doc.AddNL(u"Hello", 0, 0);
  doc.AddNL(u"world", 0, 0);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 2);
  const Integer x = doc.DrawItems[1]->Left + Width(0, u"wor"), y = MidY(doc, 1);
  const THit direct = Hit(doc, x, y);
  ASSERT_EQ(direct, (THit{1, 4}));
  for (TRVDocRotation rotation : {rvrotNone, rvrot90, rvrot180, rvrot270})
    for (TTextLayout align : {tlTop, tlBottom}) {
      SCOPED_TRACE(std::to_string(rotation) + " " + std::to_string(align));
      doc.Rotation = rotation;
      doc.Align = align;
      Integer sx = x, sy = y;
      doc.RotateCoordsFromDocToScreen(sx, sy, rvtrbLocal);
      THit h{0, 0};
      doc.FindDrawItemForSel(sx, sy, h.No, h.Offs, false, false, false, true);
      EXPECT_EQ(h, direct);
    }
}

// ---- positions

TEST_F(HitTestTest, PositionsAtWrapsAndOutsideTheDrawItems) {
  // "Hello " ends its line (the space is not drawn); "world" and "x" follow.
  doc.AddNL(u"Hello ", 0, 0);
  doc.AddNL(u"world", 0, 0);
  doc.AddNL(u"x", 0, -1);
  AddDrawItem(doc, 0, 1, 5, true);
  AddDrawItem(doc, 1, 1, 5, true, 12);
  AddDrawItem(doc, 2, 1, 1, false, 12);
  Integer d = 0, o = 0;
  doc.Item2DrawItem(0, 7, d, o, rvdpStrict);
  EXPECT_EQ((THit{d, o}), (THit{1, 1})) << "after the space no draw item shows: the next item's start";
  doc.Item2DrawItem(1, 6, d, o, rvdpStrict);
  EXPECT_EQ((THit{d, o}), (THit{1, 6}));
  // An item whose first draw item is missing or beyond the list has no position.
  doc.GetItem(2)->DrawItemNo = 3;
  doc.Item2DrawItem(2, 1, d, o, rvdpStrict);
  EXPECT_EQ(d, -1);
  doc.GetItem(2)->DrawItemNo = -1;
  doc.Item2LastDrawItem(2, d);
  EXPECT_EQ(d, -1);
  doc.GetItem(2)->DrawItemNo = 2;
  Integer i = 0, io = 0;
  doc.DrawItem2Item(-1, 1, i, io);
  EXPECT_EQ(i, -1);
}

TEST_F(HitTestTest, SelectionsAsItemPositions) {
  doc.AddNL(u"hello world", 0, 0);
  AddDrawItem(doc, 0, 1, 6, true);
  AddDrawItem(doc, 0, 7, 5, true, 12);
  // Backwards inside one draw item: normalised, the start comes first.
  doc.FSelStartNo = doc.FSelEndNo = 1;
  doc.FSelStartOffs = 4;
  doc.FSelEndOffs = 2;
  Integer sn, en, so, eo;
  doc.GetSelBounds(sn, en, so, eo, true);
  EXPECT_EQ((THit{sn, so}), (THit{1, 2}));
  EXPECT_EQ((THit{en, eo}), (THit{1, 4}));
  doc.GetSelBounds(sn, en, so, eo, false);
  EXPECT_EQ((THit{sn, so}), (THit{1, 4}));
  doc.StoreSelBounds(sn, en, so, eo, true);
  EXPECT_EQ((THit{sn, so}), (THit{0, 8}));
  EXPECT_EQ((THit{en, eo}), (THit{0, 10}));
  // The end of the wrapped line: the earlier draw item's end, or the next line's start.
  doc.RestoreSelBounds(0, 0, 7, 7, false);
  EXPECT_EQ((THit{doc.FSelStartNo, doc.FSelStartOffs}), (THit{0, 7}));
  doc.RestoreSelBounds(0, 0, 7, 7, true);
  EXPECT_EQ((THit{doc.FSelStartNo, doc.FSelStartOffs}), (THit{1, 1}));
  EXPECT_EQ((THit{doc.FSelEndNo, doc.FSelEndOffs}), (THit{1, 1}));
}

// ---- leaving the control

TEST_F(HitTestTest, LeavingTheControlEndsTheHover) {
  auto item = std::make_unique<TMouseItem>(&doc, -50);
  TMouseItem* mouseItem = item.get();
  doc.AddItemAsIs(u"", std::move(item));
  doc.AddNL(u"link", 0, -1);
  AddDrawItem(doc, 0, 0, 0, true);
  AddDrawItem(doc, 1, 1, 2, false);
  AddDrawItem(doc, 1, 3, 2, true, 12);
  auto hover = [&] {
    doc.EditPointerState().LastDIMovedAbove = 0;
    doc.EditPointerState().LastJumpDIMovedAboveFirst = 1;
    doc.EditPointerState().LastJumpDIMovedAboveLast = 2;
  };
  TRecordingHost host;
  doc.Host = &host;
  hover();
  doc.MouseLeave();  // without hyperlinks in use nothing happens
  EXPECT_EQ(doc.PointerState().LastDIMovedAbove, 0);
  EXPECT_EQ(mouseItem->Leaves, 0);

  doc.Flags.Include(rvflUseJumps);
  doc.MouseLeave();
  EXPECT_EQ(mouseItem->Leaves, 1);
  EXPECT_EQ(doc.PointerState().LastDIMovedAbove, -1);
  EXPECT_EQ(doc.PointerState().LastJumpDIMovedAboveFirst, -1);
  EXPECT_EQ(doc.MouseMoves, std::vector<Integer>{-1});
  // The hyperlink's draw items are repainted, each grown by 5.
  EXPECT_EQ(host.Rects, (std::vector<TRect>{TRect(5, -5, 35, 17), TRect(5, 7, 35, 29)}));

  // An item that captures the mouse keeps hearing it.
  hover();
  doc.EditPointerState().CaptureMouseItem = mouseItem;
  doc.MouseLeave();
  EXPECT_EQ(mouseItem->Leaves, 1);
  EXPECT_EQ(doc.PointerState().LastDIMovedAbove, 0);
  doc.EditPointerState().CaptureMouseItem = nullptr;
  doc.Host = nullptr;
}

// ---- the round trip from positions to points and back

// Caret places of a draw item as the graphic interface gives them for its text.
Integer CaretX(TCustomRVFormattedData& doc, Integer d, Integer o) {
  const TRVDrawLineInfo* di = doc.DrawItems[d];
  TCustomRVItemInfo* item = doc.GetItem(di->ItemNo);
  if (item->StyleNo < 0) return o == 0 ? di->Left : di->Left + di->Width;
  if (di->TextLength == 0) return di->Left;
  TRVStyle* style = doc.GetRVStyle();
  TCanvas* canvas = doc.GetFormatCanvas();
  const TRVBiDiMode bidi = doc.GetParaBiDiMode(doc.GetDisplayedItemParaNo(di->ItemNo));
  style->ApplyStyle(canvas, item->StyleNo, bidi, false, false, nullptr, false, false, false, nullptr, 96);
  const std::u16string s = doc.DrawItems.GetString(d, doc.Items());
  std::vector<Integer> cp(s.size() + 2, 0);
  style->GraphicInterface()->GetCaretPositions(canvas, s.data(), static_cast<Integer>(s.size()), 0, 0,
                                               bidi != rvbdUnspecified, false, cp.data(), -1, -1);
  return di->Left + cp[static_cast<size_t>(o - 1)];
}

TEST_F(HitTestTest, EveryCaretPositionHitsItsOwnOffset) {
  struct TScript {
    std::u16string Font;
    bool RightToLeft;
    std::vector<std::u16string> Words;
  };
  const std::vector<TScript> scripts = {
      {u"Liberation Sans", false, {u"cafe\u0301", u"nai\u0308ve", u"word", u"x\u0323\u0307y", u"plain"}},
      {u"DejaVu Sans",
       true,
       {u"\u0645\u0631\u062D\u0628\u0627", u"\u0628\u0650\u0633\u0652\u0645", u"\u0639\u0627\u0644\u0645"}},
      {u"DejaVu Sans", true, {u"\u05E9\u05DC\u05D5\u05DD", u"\u05E2\u05D5\u05DC\u05DD", u"\u05D1\u05BC\u05B8\u05D0"}},
      {u"Garuda", false, {u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"}},
      {u"Lohit Devanagari", false, {u"\u0928\u092E\u0938\u094D\u0924\u0947", u"\u0939\u093F\u0928\u094D\u0926\u0940"}},
  };
  std::vector<Integer> styleOf;
  for (const TScript& s : scripts) {
    styleOf.push_back(style.TextStyles()->Count());
    style.TextStyles()->Add()->SetFontName(s.Font);
  }
  std::mt19937 rng(40);
  int reordered = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("document " + std::to_string(round));
    TPlacedDoc d(&style);
    d.ClientWidth = 120 + static_cast<Integer>(rng() % 200);
    for (int para = 0; para < 6; ++para) {
      const size_t k = rng() % scripts.size();
      const TScript& s = scripts[k];
      const Integer items = 1 + static_cast<Integer>(rng() % 3);
      for (Integer i = 0; i < items; ++i) {
        std::u16string text;
        for (int w = 0; w < 2 + static_cast<int>(rng() % 5); ++w)
          text += (text.empty() ? u"" : u" ") + s.Words[rng() % s.Words.size()];
        if (i > 0) text = u" " + text;
        d.AddNL(text, styleOf[k], i == 0 ? (s.RightToLeft ? rtlPara : 0) : -1);
      }
    }
    d.FormatNow();
    // Lines of right-to-left paragraphs stand in the visual order that line finishing gives.
    for (Integer first = 0; first < d.DrawItems.Count();) {
      Integer a, b;
      d.GetDrawItemsOfLine(first, a, b);
      if (b > a && d.DrawItems[a]->Left > d.DrawItems[b]->Left) ++reordered;
      first = b + 1;
    }
    Integer exact = 0, total = 0;
    for (Integer no = 0; no < d.DrawItems.Count(); ++no) {
      const TRVDrawLineInfo* di = d.DrawItems[no];
      const std::u16string text = d.DrawItems.GetString(no, d.Items());
      for (Integer o = 1; o <= di->TextLength + 1; ++o) {
        SCOPED_TRACE("draw item " + std::to_string(no) + " offset " + std::to_string(o));
        const Integer x = CaretX(d, no, o);
        const THit h = Hit(d, x, MidY(d, no));
        ++total;
        ASSERT_GE(h.No, 0);
        if (h.No == no) {
          // The offset itself, or the end of the character (cluster) it lies inside.
          const Integer end = CharBoundaryAtOrAfter(text, o);
          EXPECT_EQ(h.Offs, end);
          exact += h.Offs == o ? 1 : 0;
          continue;
        }
        // Another draw item: the same place on the same line (the boundary of two).
        Integer a1, b1, a2, b2;
        d.GetDrawItemsOfLine(no, a1, b1);
        d.GetDrawItemsOfLine(h.No, a2, b2);
        EXPECT_EQ(a1, a2);
        EXPECT_EQ(CaretX(d, h.No, h.Offs), x);
        // An offset inside the last character of the draw item counts as its end.
        const Integer end = CharBoundaryAtOrAfter(text, o);
        EXPECT_TRUE(end == o || end == di->TextLength + 1);
        if (d.GetItem(d.DrawItems[h.No]->ItemNo)->StyleNo >= 0) {
          const std::u16string other = d.DrawItems.GetString(h.No, d.Items());
          EXPECT_EQ(h.Offs, CharBoundaryAtOrAfter(other, h.Offs));
        }
      }
    }
    EXPECT_GT(exact, total * 3 / 4);
  }
  EXPECT_GT(reordered, 0);
}

}  // namespace
