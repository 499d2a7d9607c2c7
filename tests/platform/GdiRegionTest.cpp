// Our own region arithmetic: canonical form, boolean operations and bounded work on wild input.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "GdiRegion.h"

namespace {

using R = TRegionData;

// Each region here covers the same 10 by 10 square by another route, so equality has to follow
// from the pixels alone, not from how the pieces were joined.
TEST(Region, SamePixelsCompareEqualWhateverTheConstruction) {
  R a = R::FromRect(0, 0, 10, 10);
  R left = R::FromRect(0, 0, 5, 10), right = R::FromRect(5, 0, 10, 10);
  EXPECT_EQ(R::Combine(left, right, TRegionOp::Or), a);
  R top = R::FromRect(0, 0, 10, 4), bottom = R::FromRect(0, 4, 10, 10);
  EXPECT_EQ(R::Combine(top, bottom, TRegionOp::Or), a);
  EXPECT_TRUE(R::Combine(a, a, TRegionOp::Xor).IsEmpty());
  EXPECT_TRUE(R::Combine(a, a, TRegionOp::Diff).IsEmpty());
  // The polygon's edges run on integer coordinates, so the pixel centres from 0.5 to 9.5 lie
  // inside and the right and bottom edges stay exclusive, as for a rectangle.
  EXPECT_EQ(R::FromPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false), a);
  EXPECT_EQ(R::FromRect(10, 10, 0, 0), a);  // corners in any order
  EXPECT_TRUE(R::FromRect(3, 3, 3, 9).IsEmpty());
}

TEST(Region, HolesAndBounds) {
  // The hole covers 3 to 6 in both axes because right and bottom are exclusive; (7, 5) therefore
  // still belongs to the ring.
  R ring = R::Combine(R::FromRect(0, 0, 10, 10), R::FromRect(3, 3, 7, 7), TRegionOp::Diff);
  EXPECT_FALSE(ring.Contains(5, 5));
  EXPECT_TRUE(ring.Contains(2, 5));
  EXPECT_TRUE(ring.Contains(7, 5));
  EXPECT_EQ(ring.Bounds(), (TRegionRect{0, 0, 10, 10}));
  EXPECT_EQ(ring.Rects().size(), 4u);  // top band, two sides, bottom band
  // This probe lies within the bounds but wholly in the hole, so a test against the bounding box
  // alone would wrongly report a hit. The next probe reaches column 7, which is set.
  EXPECT_FALSE(ring.Intersects(4, 4, 6, 6));
  EXPECT_TRUE(ring.Intersects(4, 4, 8, 6));
  ring.Offset(-100, 5);
  EXPECT_TRUE(ring.Contains(-100, 5));
}

TEST(Region, AlternateAndWindingDifferForOverlappingContours) {
  std::vector<std::vector<TRegionPointF>> two = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                                 {{5, 5}, {15, 5}, {15, 15}, {5, 15}}};
  // Pixel (7, 7) lies in both squares. A ray to the right from its centre crosses two edges, an
  // even count, so the alternate rule leaves it out; both contours turn the same way, so the
  // winding number is 2 and the winding rule keeps it.
  R alt = R::FromPolygons(two, false), wind = R::FromPolygons(two, true);
  EXPECT_FALSE(alt.Contains(7, 7));
  EXPECT_TRUE(wind.Contains(7, 7));
  EXPECT_TRUE(alt.Contains(2, 2));
  EXPECT_TRUE(alt.Contains(12, 12));
}

TEST(Region, WildCoordinatesStayBounded) {
  R huge = R::FromRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(huge.Bounds().Left, -R::Limit);
  EXPECT_EQ(huge.Bounds().Bottom, R::Limit);
  R e = R::FromEllipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_FALSE(e.IsEmpty());
  // A region in canonical form needs at most one band per pixel row, and there are 2 * Limit rows
  // between the limits.
  EXPECT_LE(e.Bands().size(), size_t(2 * R::Limit));
  // These values do not fit an int, and converting such a double directly is undefined behaviour
  // in C++, so they have to be limited first.
  R p = R::FromPolygon({{-1e300, -1e300}, {1e300, 0}, {0, 1e300}}, true);
  EXPECT_LE(p.Bounds().Bottom, R::Limit);
  // Comparisons with NaN are false, so either outcome is accepted: nothing at all, or a region
  // that stays within the finite points.
  R nan = R::FromPolygon({{0, 0}, {std::nan(""), 5}, {5, 5}}, false);
  EXPECT_TRUE(nan.IsEmpty() || nan.Bounds().Right <= 5);
  R far = R::FromRect(0, 0, 10, 10);
  far.Offset(INT_MAX, INT_MAX);  // pushed against the limit, collapsed, still canonical
  EXPECT_TRUE(far.IsEmpty());
}

}  // namespace

namespace {

// Random combinations checked pixel by pixel against a plain bitmap model, including the
// canonical form (equal pixel sets compare equal) and offsets.
TEST(Region, RandomCombinationsMatchAPixelModel) {
  constexpr int N = 24;
  using Bits = std::vector<bool>;
  auto bitsOf = [&](const R& r) {
    Bits b(N * N);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) b[y * N + x] = r.Contains(x, y);
    return b;
  };
  // The fixed seed repeats the same cases on every run, so a reported case number can be
  // reproduced.
  uint32_t seed = 99;
  // The shift leaves 24 bits, so the cast cannot turn negative and the result is 0 to n - 1; n
  // must be positive.
  auto next = [&](int n) { return static_cast<int>((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
  auto randomRegion = [&](Bits& model) {
    R r;
    model.assign(N * N, false);
    for (int k = 0, n = 1 + next(4); k < n; ++k) {
      // The sizes keep each rectangle on the grid: l = 20 allows w from 0 to 4. A zero size adds
      // nothing to either the region or the model.
      int l = next(N), t = next(N), w = next(N - l + 1), h = next(N - t + 1);
      r = R::Combine(r, R::FromRect(l, t, l + w, t + h), TRegionOp::Or);
      for (int y = t; y < t + h; ++y)
        for (int x = l; x < l + w; ++x) model[y * N + x] = true;
    }
    return r;
  };
  for (int i = 0; i < 400; ++i) {
    Bits ma, mb;
    R a = randomRegion(ma), b = randomRegion(mb);
    // The cast relies on the five operations having the values 0 to 4; a value that matches no
    // case below would leave want all false.
    TRegionOp op = static_cast<TRegionOp>(next(5));
    R c = R::Combine(a, b, op);
    Bits want(N * N);
    for (int p = 0; p < N * N; ++p) switch (op) {
        case TRegionOp::And: want[p] = ma[p] && mb[p]; break;
        case TRegionOp::Or: want[p] = ma[p] || mb[p]; break;
        case TRegionOp::Xor: want[p] = ma[p] != mb[p]; break;
        case TRegionOp::Diff: want[p] = ma[p] && !mb[p]; break;
        case TRegionOp::Copy: want[p] = ma[p]; break;
      }
    ASSERT_EQ(bitsOf(c), want) << "case " << i;
    // Rebuilt from its own rectangles, the region is the same canonical region.
    R rebuilt;
    for (const auto& rr : c.Rects()) rebuilt = R::Combine(rebuilt, R::FromRect(rr.Left, rr.Top, rr.Right, rr.Bottom), TRegionOp::Or);
    ASSERT_TRUE(rebuilt == c) << "case " << i;
    // Bounds enclose exactly the pixels; Intersects agrees with the pixels of a probe rectangle.
    TRegionRect bx = c.Bounds();
    // The probe is never empty and ends at N at the latest: l = 23 gives r = 24.
    int l = next(N), t = next(N), r = l + 1 + next(N - l), btm = t + 1 + next(N - t);
    bool any = false, inBox = true;
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        if (!want[y * N + x]) continue;
        if (x >= l && x < r && y >= t && y < btm) any = true;
        if (x < bx.Left || x >= bx.Right || y < bx.Top || y >= bx.Bottom) inBox = false;
      }
    ASSERT_TRUE(inBox) << "case " << i;
    ASSERT_EQ(c.Intersects(l, t, r, btm), any) << "case " << i;
    R moved = c;
    // The shift takes the top two rows to negative y, so lookups there are checked too.
    moved.Offset(3, -2);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) ASSERT_EQ(moved.Contains(x + 3, y - 2), bool(want[y * N + x])) << "case " << i;
  }
}

}  // namespace

namespace {

// Random polygons: a pixel belongs to the region when its centre is inside by the fill rule
// (centres lying exactly on an edge are left to the implementation).
TEST(Region, RandomPolygonsMatchTheFillRules) {
  constexpr int N = 20;
  uint32_t seed = 7;
  auto next = [&](int n) { return static_cast<int>((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
  for (int i = 0; i < 300; ++i) {
    std::vector<TRegionPointF> pts(3 + next(5));
    // Vertices are whole numbers while centres end in .5, so no vertex ever lies on the horizontal
    // line through a centre. Contours may cross themselves or repeat points.
    for (auto& p : pts) p = {double(next(N + 1)), double(next(N + 1))};
    bool winding = next(2) == 1;
    R r = R::FromPolygon(pts, winding);
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x) {
        double cx = x + 0.5, cy = y + 0.5;
        int wind = 0, crossings = 0;
        bool onEdge = false;
        for (size_t k = 0; k < pts.size(); ++k) {
          TRegionPointF a = pts[k], b = pts[(k + 1) % pts.size()];
          double cross = (b.X - a.X) * (cy - a.Y) - (b.Y - a.Y) * (cx - a.X);
          // Halves and small integers multiply exactly in double, so comparing with zero is
          // reliable. The range checks limit the match to the segment, not its whole line.
          if (cross == 0 && cx >= std::min(a.X, b.X) && cx <= std::max(a.X, b.X) && cy >= std::min(a.Y, b.Y) &&
              cy <= std::max(a.Y, b.Y))
            onEdge = true;
          // True only when the edge's ends lie on opposite sides of the centre's row; horizontal
          // edges never pass, so the division below cannot be by zero.
          if ((a.Y <= cy) != (b.Y <= cy)) {
            // Where the edge meets the centre's row: from (10, 0) to (0, 10) at cy = 2.5, xi is 10
            // + 2.5 * -10 / 10 = 7.5. Only crossings to the right of the centre count.
            double xi = a.X + (cy - a.Y) * (b.X - a.X) / (b.Y - a.Y);
            if (xi > cx) {
              ++crossings;
              wind += b.Y > a.Y ? 1 : -1;
            }
          }
        }
        if (onEdge) continue;
        bool inside = winding ? wind != 0 : (crossings & 1) != 0;
        ASSERT_EQ(r.Contains(x, y), inside) << "case " << i << " at " << x << "," << y << (winding ? " winding" : " alternate");
      }
  }
}

}  // namespace
