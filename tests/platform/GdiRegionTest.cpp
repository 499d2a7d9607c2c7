// Our own region arithmetic: canonical form, boolean operations and bounded work on wild input.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "GdiRegion.h"

namespace {

using R = TRegionData;

TEST(Region, SamePixelsCompareEqualWhateverTheConstruction) {
  R a = R::FromRect(0, 0, 10, 10);
  R left = R::FromRect(0, 0, 5, 10), right = R::FromRect(5, 0, 10, 10);
  EXPECT_EQ(R::Combine(left, right, TRegionOp::Or), a);
  R top = R::FromRect(0, 0, 10, 4), bottom = R::FromRect(0, 4, 10, 10);
  EXPECT_EQ(R::Combine(top, bottom, TRegionOp::Or), a);
  EXPECT_TRUE(R::Combine(a, a, TRegionOp::Xor).IsEmpty());
  EXPECT_TRUE(R::Combine(a, a, TRegionOp::Diff).IsEmpty());
  EXPECT_EQ(R::FromPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false), a);
  EXPECT_EQ(R::FromRect(10, 10, 0, 0), a);  // corners in any order
  EXPECT_TRUE(R::FromRect(3, 3, 3, 9).IsEmpty());
}

TEST(Region, HolesAndBounds) {
  R ring = R::Combine(R::FromRect(0, 0, 10, 10), R::FromRect(3, 3, 7, 7), TRegionOp::Diff);
  EXPECT_FALSE(ring.Contains(5, 5));
  EXPECT_TRUE(ring.Contains(2, 5));
  EXPECT_TRUE(ring.Contains(7, 5));
  EXPECT_EQ(ring.Bounds(), (TRegionRect{0, 0, 10, 10}));
  EXPECT_EQ(ring.Rects().size(), 4u);  // top band, two sides, bottom band
  EXPECT_FALSE(ring.Intersects(4, 4, 6, 6));
  EXPECT_TRUE(ring.Intersects(4, 4, 8, 6));
  ring.Offset(-100, 5);
  EXPECT_TRUE(ring.Contains(-100, 5));
}

TEST(Region, AlternateAndWindingDifferForOverlappingContours) {
  std::vector<std::vector<TRegionPointF>> two = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                                 {{5, 5}, {15, 5}, {15, 15}, {5, 15}}};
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
  EXPECT_LE(e.Bands().size(), size_t(2 * R::Limit));
  R p = R::FromPolygon({{-1e300, -1e300}, {1e300, 0}, {0, 1e300}}, true);
  EXPECT_LE(p.Bounds().Bottom, R::Limit);
  R nan = R::FromPolygon({{0, 0}, {std::nan(""), 5}, {5, 5}}, false);
  EXPECT_TRUE(nan.IsEmpty() || nan.Bounds().Right <= 5);
  R far = R::FromRect(0, 0, 10, 10);
  far.Offset(INT_MAX, INT_MAX);  // pushed against the limit, collapsed, still canonical
  EXPECT_TRUE(far.IsEmpty());
}

}  // namespace
