/*
 * Scores how alike two numbers or two colours are, working in 64-bit or wider arithmetic that
 * Clamp brings back into Integer range, and gives the units-per-pixel divisor for such scores.
 */
#include "RVSimilarity.h"

#include <cstdlib>

#include "Graphics.h"

namespace {

Integer Clamp(Int64 v) {
  if (v > MaxInt) return MaxInt;
  if (v < -MaxInt - 1) return -MaxInt - 1;
  return static_cast<Integer>(v);
}

}  // namespace

Integer RVIntSimilarityValue(Integer A, Integer B, Integer Weight) {
  const Int64 sum = static_cast<Int64>(A) + B;
  // Without this exit the formula would divide by zero: 0 and 0 score Weight, 5 and -5 score 0.
  if (sum == 0) return A == B ? Weight : 0;
  const Int64 diff = static_cast<Int64>(A) - B;
  // 10 and 30 give 1 - 2 * 20 / 40 = 0, so nothing of Weight is left.
  const long double v = (1 - 2.0L * std::llabs(diff) / std::llabs(sum)) * Weight;
  return Clamp(Round(v));
}

Integer RVColorSimilarityValue(TColor Color1, TColor Color2, Integer Weight, Integer Bonus) {
  const bool none1 = Color1 == clNone, none2 = Color2 == clNone;
  if (none1 && none2) return Clamp(3 * static_cast<Int64>(Weight) + Bonus);
  if (none1 || none2) return 0;
  // A system colour counts with its current RGB value.
  const Cardinal rgb1 = ColorToRGB(Color1), rgb2 = ColorToRGB(Color2);
  Int64 result = 0;
  bool bright1 = false, bright2 = false;
  for (int shift = 0; shift <= 16; shift += 8) {
    const Integer c1 = static_cast<Integer>((rgb1 >> shift) & 0xFF), c2 = static_cast<Integer>((rgb2 >> shift) & 0xFF);
    bright1 = bright1 || c1 > 64;
    bright2 = bright2 || c2 > 64;
    // The division truncates per channel: a difference of 1 at Weight 100 costs nothing.
    result -= static_cast<Int64>(std::abs(c1 - c2)) * Weight / 255;
  }
  if (bright1 == bright2) result += Bonus;
  return Clamp(result);
}

Integer RVStyleUnitsScale(TRVStyleUnits Units) {
  switch (Units) {
    case rvstuPixels: return 1;
    case rvstuTwips: return 15;
    case rvstuEMU: return 9525;
  }
  return 1;
}
