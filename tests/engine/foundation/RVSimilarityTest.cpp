/*
 * Checks the scores that rate how alike two numbers or two colours are, and the divisor that
 * adapts a weight to the unit of length. Equal values earn the full weight, and a growing
 * difference lowers the score below zero. The tables and single calls fix the rounding and the
 * limits.
 */
#include <gtest/gtest.h>

#include "Graphics.h"
#include "RVSimilarity.h"

TEST(RVSimilarity, Integers) {
  struct {
    Integer a, b, weight, expected;
  } cases[] = {
      {0, 0, 5000, 5000}, {5, -5, 5000, 0}, {10, 10, 300, 300}, {1, 3, 100, 0},
      {1, 9, 100, -60},   {3, 1, 100, 0},   {-4, -4, 70, 70},   {2, 6, 7, 0},
  };
  for (auto& c : cases) EXPECT_EQ(RVIntSimilarityValue(c.a, c.b, c.weight), c.expected) << c.a << "," << c.b;
  EXPECT_EQ(RVIntSimilarityValue(3, 5, 5), 2);   // 1 - 2*2/8 = 0.5; 2.5 -> 2
  EXPECT_EQ(RVIntSimilarityValue(3, 5, 7), 4);   // 3.5 -> 4
  EXPECT_EQ(RVIntSimilarityValue(MaxInt, MaxInt, 10), 10);  // the sum does not overflow
  EXPECT_EQ(RVIntSimilarityValue(MaxInt, -MaxInt - 1, 10), -MaxInt - 1);  // saturates
}

TEST(RVSimilarity, Colors) {
  EXPECT_EQ(RVColorSimilarityValue(clNone, clNone, 3333, 3000), 12999);
  EXPECT_EQ(RVColorSimilarityValue(clNone, clRed, 3333, 3000), 0);
  EXPECT_EQ(RVColorSimilarityValue(clRed, clNone, 3333, 3000), 0);
  EXPECT_EQ(RVColorSimilarityValue(clBlack, clWhite, 3333, 3000), -9999);
  // Each channel costs its difference times 3333 / 255, cut to a whole number: 127 * 3333 / 255
  // gives 1659, and 3000 - 1659 = 1341.
  EXPECT_EQ(RVColorSimilarityValue(clRed, 0x000080, 3333, 3000), 1341);
  EXPECT_EQ(RVColorSimilarityValue(0x123456, 0x123456, 3333, 3000), 3000);
  // Two dark colours earn the bonus as well; a channel of exactly 64 is not bright.
  EXPECT_EQ(RVColorSimilarityValue(0x404040, clBlack, 255, 10), 10 - 3 * 64);
  EXPECT_EQ(RVColorSimilarityValue(0x000041, clBlack, 255, 10), -65);
  // A system colour is compared by its RGB: the window colour is white.
  EXPECT_EQ(RVColorSimilarityValue(static_cast<TColor>(0xFF000005), clWhite, 3333, 3000), 3000);
  EXPECT_EQ(RVColorSimilarityValue(static_cast<TColor>(0xFF000005), clBlack, 3333, 3000), -9999);
}

TEST(RVSimilarity, UnitsScale) {
  EXPECT_EQ(RVStyleUnitsScale(rvstuPixels), 1);
  EXPECT_EQ(RVStyleUnitsScale(rvstuTwips), 15);
  // At 96 pixels per inch, 914400 EMU / 96 = 9525.
  EXPECT_EQ(RVStyleUnitsScale(rvstuEMU), 9525);
  EXPECT_EQ(1000 / RVStyleUnitsScale(rvstuTwips), 66);
  EXPECT_EQ(1000 / RVStyleUnitsScale(rvstuEMU), 0);
}
