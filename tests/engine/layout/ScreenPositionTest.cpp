// Positions on screen: the world transform of rotated documents and what puts it back, caret
// places of draw items, item coordinates, the selection's places and box, and scrolling a
// rectangle into view.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "RVFloatingBox.h"
#include "RVFuncs.h"
#include "RVParaInfo.h"
#include "WinGdi.h"

namespace {

// A root whose rotation, alignment and scroll position the tests choose, and that records the
// horizontal scrolling it is asked for.
class TPlacedRoot : public TTestFormattedData {
 public:
  using TTestFormattedData::TTestFormattedData;
  TRVDocRotation GetRotation() override { return Rotation; }
  TTextLayout GetVerticalAlign() override { return Align; }
  Integer GetHOffs() override { return HOffs; }
  void HScrollTo(Integer X) override { HScrolls.push_back(X); }
  TRVDocRotation Rotation = rvrotNone;
  TTextLayout Align = tlTop;
  Integer HOffs = 0;
  std::vector<Integer> HScrolls;
};

struct TPointF {
  double X, Y;
};

TPointF Apply(const XFORM& xf, double x, double y) {
  return {x * xf.eM11 + y * xf.eM21 + xf.eDx, x * xf.eM12 + y * xf.eM22 + xf.eDy};
}

class ScreenPositionTest : public testing::Test {
 protected:
  ScreenPositionTest() : gi(style.GraphicInterface()), canvas(gi->CreateScreenCompatibleCanvas()) {}
  ~ScreenPositionTest() override { gi->DestroyCompatibleCanvas(canvas); }

  bool Advanced() { return gi->IsAdvancedGraphicsMode(canvas); }
  XFORM World() {
    XFORM xf{1, 0, 0, 1, 0, 0};
    gi->GetWorldTransform(canvas, xf);
    return xf;
  }
  // The canvas maps (x, y) as Expected does, within rounding of the single-precision matrix.
  void ExpectMaps(const XFORM& Expected, double x, double y) {
    const TPointF want = Apply(Expected, x, y), got = Apply(World(), x, y);
    EXPECT_NEAR(got.X, want.X, 1e-3) << x << ", " << y;
    EXPECT_NEAR(got.Y, want.Y, 1e-3) << x << ", " << y;
  }
  Integer TextWidth(Integer styleNo, const std::u16string& s) {
    style.ApplyStyle(canvas, styleNo, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
    return canvas->TextWidth(s);
  }

  TRVStyle style;
  TRVGraphicInterface* gi;
  TCanvas* canvas;
  TPlacedRoot doc{&style};
};

// ---- the transform of rotated documents

TEST_F(ScreenPositionTest, AnUnrotatedRootLeavesTheCanvasAlone) {
  doc.DocumentHeight = 100;
  TRVStoreDocTransform state;
  state.Used = true;
  doc.PrepareTransform(canvas, state, 3, 4, rvtrbRoot, -1);
  EXPECT_FALSE(state.Used);
  EXPECT_FALSE(Advanced());
  // Even an aligned one: there is nothing to turn.
  doc.Align = tlCenter;
  doc.PrepareTransform(canvas, state, 0, 0, rvtrbRecursive, -1);
  EXPECT_FALSE(state.Used);
  EXPECT_FALSE(Advanced());
  // Putting back an unused state changes nothing, whatever the canvas is in now.
  gi->SetGraphicsMode(canvas, true);
  const XFORM shift{1, 0, 0, 1, 7, 9};
  gi->SetWorldTransform(canvas, shift);
  doc.RestoreTransform(canvas, state);
  EXPECT_TRUE(Advanced());
  ExpectMaps(shift, 1, 1);
}

TEST_F(ScreenPositionTest, ARotatedRootTurnsTheCanvasAndPutsItBack) {
  doc.Rotation = rvrot90;
  doc.DocumentHeight = 250;
  doc.VOffs = 20;
  doc.HOffs = 5;
  for (TTextLayout align : {tlTop, tlCenter, tlBottom}) {
    SCOPED_TRACE(static_cast<int>(align));
    doc.Align = align;
    TRVStoreDocTransform state;
    doc.PrepareTransform(canvas, state, 2, 3, rvtrbRoot, -1);
    EXPECT_TRUE(state.Used);
    EXPECT_FALSE(state.AdvancedMode);
    EXPECT_TRUE(Advanced());
    XFORM expected;
    RVGetRotationTransform(expected, rvrot90, 5 + 2, 20 + 3, doc.GetWidth(), doc.GetHeight(), 250,
                           static_cast<Integer>(align));
    ExpectMaps(expected, 0, 0);
    ExpectMaps(expected, 100, 40);
    doc.RestoreTransform(canvas, state);
    EXPECT_FALSE(Advanced());
    ExpectMaps(XFORM{1, 0, 0, 1, 0, 0}, 100, 40);
  }
  // A given document height replaces the document's own.
  TRVStoreDocTransform state;
  doc.Align = tlBottom;
  doc.PrepareTransform(canvas, state, 0, 0, rvtrbRoot, 90);
  XFORM expected;
  RVGetRotationTransform(expected, rvrot90, 5, 20, doc.GetWidth(), doc.GetHeight(), 90, 2);
  ExpectMaps(expected, 10, 10);
  doc.RestoreTransform(canvas, state);
}

TEST_F(ScreenPositionTest, ARotatedDocumentInsideARotatedRootIsTurnedByTheRootFirst) {
  doc.Rotation = rvrot180;
  doc.DocumentHeight = 300;
  TTestCellsItem* item = AddCellsItem(doc, 1);
  item->CellWidth = 50;
  item->CellHeight = 30;
  TTestCellData& inner = *item->Cell(0);
  inner.Rotation = rvrot90;
  inner.DocumentHeight = 40;
  TRVStoreDocTransform state;
  inner.PrepareTransform(canvas, state, 6, 8, rvtrbRecursive, -1);
  // The root's own state is what will be put back: the canvas was compatible.
  EXPECT_TRUE(state.Used);
  EXPECT_FALSE(state.AdvancedMode);
  XFORM rootXf, innerXf;
  RVGetRotationTransform(rootXf, rvrot180, 6, 8, doc.GetWidth(), doc.GetHeight(), 300, 0);
  RVGetRotationTransform(innerXf, rvrot90, 0, 0, 50, 30, 40, 0);
  for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{10.0, 3.0}, std::pair{49.0, 29.0}}) {
    const TPointF inRoot = Apply(innerXf, x, y);
    const TPointF onCanvas = Apply(rootXf, inRoot.X, inRoot.Y);
    const TPointF got = Apply(World(), x, y);
    EXPECT_NEAR(got.X, onCanvas.X, 1e-3);
    EXPECT_NEAR(got.Y, onCanvas.Y, 1e-3);
  }
  inner.RestoreTransform(canvas, state);
  EXPECT_FALSE(Advanced());

  // Local: the inner document's own turn only; to the absolute root: the turns summed (270).
  inner.PrepareTransform(canvas, state, 0, 0, rvtrbLocal, -1);
  ExpectMaps(innerXf, 10, 3);
  inner.RestoreTransform(canvas, state);
  inner.PrepareTransform(canvas, state, 0, 0, rvtrbAbsRoot, -1);
  XFORM summed;
  RVGetRotationTransform(summed, rvrot270, 0, 0, 50, 30, 40, 0);
  ExpectMaps(summed, 10, 3);
  inner.RestoreTransform(canvas, state);
  EXPECT_FALSE(Advanced());

  // An unturned inner document in a turned root owns nothing: the root's state is put back.
  inner.Rotation = rvrotNone;
  inner.PrepareTransform(canvas, state, 6, 8, rvtrbRecursive, -1);
  ExpectMaps(rootXf, 10, 3);
  inner.RestoreTransform(canvas, state);
  EXPECT_FALSE(Advanced());
}

TEST_F(ScreenPositionTest, TheScopePutsTheCanvasBackWhenDrawingFails) {
  doc.Rotation = rvrot270;
  doc.DocumentHeight = 120;
  // A canvas that was already turned keeps its transform; a compatible one goes back to it.
  const XFORM before{1, 0, 0, 1, 11, 13};
  for (bool advancedBefore : {true, false}) {
    SCOPED_TRACE(advancedBefore);
    if (advancedBefore) {
      gi->SetGraphicsMode(canvas, true);
      gi->SetWorldTransform(canvas, before);
    }
    try {
      TRVDocTransformScope scope(&doc, canvas, 0, 0, rvtrbRoot);
      EXPECT_TRUE(scope.State().Used);
      EXPECT_EQ(scope.State().AdvancedMode, advancedBefore);
      // Combined with what was there before.
      XFORM turn;
      RVGetRotationTransform(turn, rvrot270, 0, 0, doc.GetWidth(), doc.GetHeight(), 120, 0);
      const TPointF inner = Apply(turn, 4, 5);
      const TPointF want = advancedBefore ? Apply(before, inner.X, inner.Y) : inner;
      const TPointF got = Apply(World(), 4, 5);
      EXPECT_NEAR(got.X, want.X, 1e-3);
      EXPECT_NEAR(got.Y, want.Y, 1e-3);
      throw std::runtime_error("drawing failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Advanced(), advancedBefore);
    ExpectMaps(advancedBefore ? before : XFORM{1, 0, 0, 1, 0, 0}, 4, 5);
    gi->SetGraphicsMode(canvas, false);
  }
}

TEST_F(ScreenPositionTest, SizesOfAVerticalDocumentAreSwapped) {
  doc.ClientWidth = 300;
  doc.ClientHeight = 200;
  doc.AreaWidth = 500;
  doc.AreaHeight = 700;
  EXPECT_EQ(doc.GetWidthRot(), 300);
  EXPECT_EQ(doc.GetHeightRot(), 200);
  EXPECT_EQ(doc.GetAreaWidthRot(), 500);
  for (TRVDocRotation r : {rvrot90, rvrot270}) {
    doc.Rotation = r;
    EXPECT_EQ(doc.GetWidthRot(), 200);
    EXPECT_EQ(doc.GetHeightRot(), 300);
    EXPECT_EQ(doc.GetAreaWidthRot(), 700);
  }
  doc.Rotation = rvrot180;
  EXPECT_EQ(doc.GetWidthRot(), 300);
}

// ---- caret places and items

TEST_F(ScreenPositionTest, CaretPlacesOfDrawItems) {
  doc.AddNL(u"Hello", 0, 0);
  doc.AddPicture(u"", BlankPicture(20, 16), -1);
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 2);
  const TRVDrawLineInfo* text = doc.DrawItems[0];
  const TRVDrawLineInfo* pic = doc.DrawItems[1];
  Integer x = -1, top = -1, bottom = -1;
  doc.GetCoordsOfDrawItem(0, 1, x, top, bottom);
  EXPECT_EQ(x, text->Left);
  EXPECT_EQ(top, text->Top);
  EXPECT_EQ(bottom, text->Top + text->Height);
  doc.GetCoordsOfDrawItem(0, 3, x, top, bottom);
  EXPECT_EQ(x, text->Left + TextWidth(0, u"He"));
  doc.GetCoordsOfDrawItem(0, 6, x, top, bottom);
  EXPECT_EQ(x, text->Left + text->Width);
  // Offsets outside the draw item are held to it.
  for (auto [offs, want] : {std::pair{0, text->Left}, std::pair{-7, text->Left}, std::pair{99, text->Left + text->Width}}) {
    doc.GetCoordsOfDrawItem(0, offs, x, top, bottom);
    EXPECT_EQ(x, want) << offs;
  }
  doc.GetCoordsOfDrawItem(1, 0, x, top, bottom);
  EXPECT_EQ(x, pic->Left);
  EXPECT_EQ(bottom - top, pic->Height);
  doc.GetCoordsOfDrawItem(1, 1, x, top, bottom);
  EXPECT_EQ(x, pic->Left + pic->Width);
  doc.GetCoordsOf(0, 3, x, top, bottom);
  EXPECT_EQ(x, text->Left + TextWidth(0, u"He"));
  // No such draw item: nothing changes.
  x = top = bottom = -5;
  doc.GetCoordsOfDrawItem(2, 1, x, top, bottom);
  doc.GetCoordsOf(7, 1, x, top, bottom);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(top, -5);
  EXPECT_EQ(bottom, -5);
}

TEST_F(ScreenPositionTest, TheEndOfAJustifiedLineIncludesItsSpaces) {
  const Integer justify = style.ParaStyles()->Count();
  style.ParaStyles()->Add()->SetAlignment(rvaJustify);
  doc.ClientWidth = 200;
  // A long word that goes to the next line leaves much room to spread over the first.
  doc.AddNL(u"a b c d e f g h i j k l m n o p MMMMMMMMMMMMMMMMMMMM", 0, justify);
  doc.FormatNow();
  ASSERT_GE(doc.DrawItems.Count(), 2);
  const TRVDrawLineInfo* first = doc.DrawItems[0];
  ASSERT_GT(first->Width - first->GetTextWidth(), 20);
  Integer x, top, bottom;
  doc.GetCoordsOfDrawItem(0, first->TextLength + 1, x, top, bottom);
  EXPECT_EQ(x, first->Left + first->Width);
  doc.GetCoordsOfDrawItem(0, 1, x, top, bottom);
  EXPECT_EQ(x, first->Left);
  // The stops never go back, and the spaces take what the line gave them: each other character
  // keeps its own width.
  std::vector<Integer> stops;
  doc.GetDrawItemCaretPositions(0, stops);
  ASSERT_EQ(stops.size(), static_cast<size_t>(first->TextLength + 1));
  const std::u16string text = doc.DrawItems.GetString(0, doc.Items());
  Integer widened = 0;
  for (size_t k = 1; k < stops.size(); ++k) {
    const Integer natural = TextWidth(0, text.substr(k - 1, 1));
    EXPECT_GE(stops[k] - stops[k - 1], natural);
    if (text[k - 1] != u' ') {
      EXPECT_EQ(stops[k] - stops[k - 1], natural) << k;
    }
    widened += stops[k] - stops[k - 1] - natural;
  }
  EXPECT_EQ(widened, first->Width - first->GetTextWidth());
}

TEST_F(ScreenPositionTest, ItemCoordinates) {
  doc.AddNL(u"first", 0, 0);
  doc.AddNL(u"second", 0, 0);
  doc.FormatNow();
  doc.VOffs = 7;
  doc.HOffs = 3;
  Integer left = -1, top = -1;
  ASSERT_TRUE(doc.GetItemCoords(1, left, top));
  EXPECT_EQ(left, doc.DrawItems[1]->Left);
  EXPECT_EQ(top, doc.DrawItems[1]->Top);
  ASSERT_TRUE(doc.GetItemClientCoords(1, left, top));
  EXPECT_EQ(left, doc.DrawItems[1]->Left - 3);
  EXPECT_EQ(top, doc.DrawItems[1]->Top - 7);
  EXPECT_FALSE(doc.GetItemCoords(2, left, top));
  EXPECT_FALSE(doc.GetItemCoords(-1, left, top));
  doc.ClearTemporal();
  EXPECT_FALSE(doc.GetItemCoords(0, left, top));
}

// ---- caret places and the hit test

TEST_F(ScreenPositionTest, EveryCaretPlaceIsHitBackAtItsOffset) {
  struct TScript {
    std::u16string Font;
    bool RightToLeft;
    std::vector<std::u16string> Words;
  };
  const std::vector<TScript> scripts = {
      {u"Liberation Sans", false, {u"cafe\u0301", u"nai\u0308ve", u"x\u0323\u0307y", u"word", u"plain"}},
      {u"DejaVu Sans", true, {u"\u0645\u0631\u062D\u0628\u0627", u"\u0628\u0650\u0633\u0652\u0645", u"\u0639\u0627\u0644\u0645"}},
      {u"DejaVu Sans", true, {u"\u05E9\u05DC\u05D5\u05DD", u"\u05E2\u05D5\u05DC\u05DD", u"\u05D1\u05BC\u05B8\u05D0"}},
      {u"Garuda", false, {u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"}},
  };
  std::vector<Integer> styleOf;
  for (const TScript& sc : scripts) {
    styleOf.push_back(style.TextStyles()->Count());
    style.TextStyles()->Add()->SetFontName(sc.Font);
  }
  // Left to right, right to left, justified.
  std::vector<Integer> paras = {0, style.ParaStyles()->Count(), style.ParaStyles()->Count() + 1};
  style.ParaStyles()->Add()->SetBiDiMode(rvbdRightToLeft);
  style.ParaStyles()->Add()->SetAlignment(rvaJustify);
  std::mt19937 rng(43);
  Integer exact = 0, total = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("document " + std::to_string(round));
    TPlacedRoot d(&style);
    d.ClientWidth = 140 + static_cast<Integer>(rng() % 260);
    for (int para = 0; para < 5; ++para) {
      const Integer paraNo = paras[rng() % paras.size()];
      // Paragraphs mix the scripts of their direction item by item (where directions meet inside a
      // line, one offset has two places and a place may have none: no point can tell them apart).
      const bool rightToLeft = paraNo == paras[1];
      std::vector<size_t> fitting;
      for (size_t k = 0; k < scripts.size(); ++k)
        if (scripts[k].RightToLeft == rightToLeft) fitting.push_back(k);
      for (Integer i = 0, items = 1 + static_cast<Integer>(rng() % 3); i < items; ++i) {
        const size_t k = fitting[rng() % fitting.size()];
        std::u16string text;
        for (int w = 0, words = 2 + static_cast<int>(rng() % 5); w < words; ++w)
          text += (text.empty() ? u"" : u" ") + scripts[k].Words[rng() % scripts[k].Words.size()];
        if (i > 0) text = u" " + text;
        d.AddNL(text, styleOf[k], i == 0 ? paraNo : -1);
      }
    }
    d.FormatNow();
    for (Integer no = 0; no < d.DrawItems.Count(); ++no) {
      const TRVDrawLineInfo* di = d.DrawItems[no];
      const std::u16string text = d.DrawItems.GetString(no, d.Items());
      // Where a caret stands before each offset; offsets inside a cluster or at the meeting of
      // two directions may share a place.
      std::vector<Integer> places(static_cast<size_t>(di->TextLength) + 2, 0);
      for (Integer o = 1; o <= di->TextLength + 1; ++o) {
        Integer top, bottom;
        d.GetCoordsOfDrawItem(no, o, places[static_cast<size_t>(o)], top, bottom);
      }
      for (Integer o = 1; o <= di->TextLength + 1; ++o) {
        SCOPED_TRACE("draw item " + std::to_string(no) + " offset " + std::to_string(o));
        const Integer x = places[static_cast<size_t>(o)];
        Integer hitNo = -1, hitOffs = -1;
        d.FindDrawItemForSel(x, di->Top + di->Height / 2, hitNo, hitOffs, false, false, true, false);
        ASSERT_GE(hitNo, 0);
        ++total;
        // The point goes back to the same caret place on the same line, or to the end of the
        // cluster the offset lies in.
        Integer hitX, hitTop, hitBottom;
        d.GetCoordsOfDrawItem(hitNo, hitOffs, hitX, hitTop, hitBottom);
        Integer first1, last1, first2, last2;
        d.GetDrawItemsOfLine(no, first1, last1);
        d.GetDrawItemsOfLine(hitNo, first2, last2);
        EXPECT_EQ(first1, first2);
        const Integer end = CharBoundaryAtOrAfter(text, o);
        if (hitNo != no || hitOffs != end) {
          EXPECT_EQ(hitX, x) << "hit " << hitNo << ", " << hitOffs << "; cluster end " << end;
        }
        if (hitNo != no) continue;
        // In the same draw item: a character boundary, the offset itself or its cluster's end
        // wherever the place is the offset's alone.
        EXPECT_EQ(CharBoundaryAtOrAfter(text, hitOffs), hitOffs);
        if (hitOffs == o || hitOffs == end) ++exact;
        const auto shared = std::count(places.begin() + 1, places.end(), x);
        if (shared == 1) {
          EXPECT_TRUE(hitOffs == o || hitOffs == end) << hitOffs;
        }
      }
    }
  }
  EXPECT_GT(exact, total * 3 / 4);
}

// ---- the selection's places and box

TEST_F(ScreenPositionTest, TheSelectionsPlacesAndBox) {
  doc.AddNL(u"Hello", 0, 0);
  doc.AddNL(u"world", 0, 0);
  doc.FormatNow();
  Integer x1, t1, b1, x2, t2, b2;
  EXPECT_FALSE(doc.GetSelectionBoundsCoords(x1, t1, b1, x2, t2, b2));
  // Without a selection the box is the document's.
  EXPECT_EQ(doc.GetSelectionRect(), TRect(0, 0, doc.GetWidth(), doc.GetHeight()));

  doc.SetSelectionBounds(1, 3, 0, 2);
  ASSERT_TRUE(doc.GetSelectionBoundsCoords(x1, t1, b1, x2, t2, b2));
  Integer x, top, bottom;
  doc.GetCoordsOfDrawItem(0, 2, x, top, bottom);
  EXPECT_EQ(std::vector<Integer>({x1, t1, b1}), std::vector<Integer>({x, top, bottom}));
  doc.GetCoordsOfDrawItem(1, 3, x, top, bottom);
  EXPECT_EQ(std::vector<Integer>({x2, t2, b2}), std::vector<Integer>({x, top, bottom}));

  const TRVDrawLineInfo* a = doc.DrawItems[0];
  const TRVDrawLineInfo* b = doc.DrawItems[1];
  doc.VOffs = 4;
  EXPECT_EQ(doc.GetSelectionRect(), TRect(std::min(a->Left, b->Left), a->Top - 4,
                                          std::max(a->Left + a->Width, b->Left + b->Width), b->Top + b->Height - 4));
  // Cut to the view.
  doc.VOffs = a->Top + 2;
  EXPECT_EQ(doc.GetSelectionRect().Top, 0);
}

TEST_F(ScreenPositionTest, ItemBoxesInTheWindowOfTheAbsoluteRoot) {
  doc.AddNL(u"outer", 0, 0);
  TTestCellsItem* item = AddCellsItem(doc, 2);
  TTestCellData* cell = item->Cell(1);
  cell->AddNL(u"word", 0, 0);
  cell->AddPicture(u"", BlankPicture(10, 12), -1);
  doc.FormatNow();
  item->FormatCells();
  const TRect box = item->CellBox(1);
  TRect r;
  ASSERT_TRUE(cell->GetItemCoordsAbsRoot(1, 0, false, r));
  const TRVDrawLineInfo* pic = cell->DrawItems[1];
  EXPECT_EQ(r, TRect(box.Left + pic->Left, box.Top + pic->Top, box.Left + pic->Left + pic->Width,
                     box.Top + pic->Top + pic->Height));
  ASSERT_TRUE(cell->GetItemCoordsAbsRoot(1, 0, true, r));
  EXPECT_EQ(r.Width(), pic->GetObjectWidth());
  EXPECT_FALSE(cell->GetItemCoordsAbsRoot(1, 1, false, r));
  EXPECT_FALSE(cell->GetItemCoordsAbsRoot(2, 0, false, r));
  EXPECT_FALSE(cell->GetItemCoordsAbsRoot(0, -1, false, r));
  // In a root turned by half a turn the box lands mirrored in the window.
  doc.Rotation = rvrot180;
  ASSERT_TRUE(doc.GetItemCoordsAbsRoot(0, 0, false, r));
  const TRVDrawLineInfo* outer = doc.DrawItems[0];
  EXPECT_EQ(r, TRect(doc.GetWidth() - outer->Left - outer->Width, doc.GetHeight() - outer->Top - outer->Height,
                     doc.GetWidth() - outer->Left, doc.GetHeight() - outer->Top));
}

// ---- scrolling into view

TEST_F(ScreenPositionTest, ShowRectangleScrollsOnlyWhenNeeded) {
  doc.ClientHeight = 400;
  doc.ClientWidth = 600;
  struct TCase {
    Integer VOffs, Top, Height, Expected;
  };
  for (const TCase& c : {
           TCase{0, 0, 900, 0},       // taller than the view and covering it
           TCase{0, 500, 20, 130},    // below: its bottom comes up to a small step above the view's
           TCase{300, 100, 20, 100},  // above: its top goes to the view's top
           TCase{0, 100, 20, 0},      // inside
           TCase{50, 440, 30, 80},    // reaching out below
       }) {
    SCOPED_TRACE(testing::Message() << c.VOffs << " " << c.Top << " " << c.Height);
    doc.VOffs = c.VOffs;
    doc.ShowRectangle(10, c.Top, 20, c.Height);
    EXPECT_EQ(doc.VOffs, c.Expected);
  }
  EXPECT_TRUE(doc.HScrolls.empty());
  // Horizontally, a rectangle outside the view moves a quarter of the view in from the left.
  doc.ShowRectangle(700, 100, 10, 10);
  doc.HOffs = 200;
  doc.ShowRectangle(100, 100, 10, 10);
  doc.ShowRectangle(250, 100, 10, 10);
  EXPECT_EQ(doc.HScrolls, (std::vector<Integer>{700 - 150, 100 - 150}));
}

}  // namespace
