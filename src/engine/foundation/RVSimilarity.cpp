#include "RVSimilarity.h"

#include <cstdlib>
#include <iterator>

namespace {

Integer Clamp(Int64 v) {
  if (v > MaxInt) return MaxInt;
  if (v < -MaxInt - 1) return -MaxInt - 1;
  return static_cast<Integer>(v);
}

constexpr TColor kNoColor = 0x1FFFFFFF;  // clNone

// A system colour (0xFF000000 plus its index) as the RGB of the desktop's default scheme; any
// other colour as its low 24 bits.
// TODO(merge): resolve through the platform's system-colour table once the device-context layer
// is on main, so that both answer from one table.
Integer ColorToRGB(TColor color) {
  static const Integer sysColors[] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
      0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
      0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
      0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0};
  const uint32_t c = static_cast<uint32_t>(color);
  if ((c & 0xFF000000u) == 0xFF000000u) {
    const uint32_t index = c & 0xFFu;
    return index < std::size(sysColors) ? sysColors[index] : 0;
  }
  return static_cast<Integer>(c & 0xFFFFFFu);
}

}  // namespace

Integer RVIntSimilarityValue(Integer A, Integer B, Integer Weight) {
  const Int64 sum = static_cast<Int64>(A) + B;
  if (sum == 0) return A == B ? Weight : 0;
  const Int64 diff = static_cast<Int64>(A) - B;
  const long double v = (1 - 2.0L * std::llabs(diff) / std::llabs(sum)) * Weight;
  return Clamp(Round(v));
}

Integer RVColorSimilarityValue(TColor Color1, TColor Color2, Integer Weight, Integer Bonus) {
  const bool none1 = Color1 == kNoColor, none2 = Color2 == kNoColor;
  if (none1 && none2) return Clamp(3 * static_cast<Int64>(Weight) + Bonus);
  if (none1 || none2) return 0;
  const Integer rgb1 = ColorToRGB(Color1), rgb2 = ColorToRGB(Color2);
  Int64 result = 0;
  bool bright1 = false, bright2 = false;
  for (int shift = 0; shift <= 16; shift += 8) {
    const Integer c1 = (rgb1 >> shift) & 0xFF, c2 = (rgb2 >> shift) & 0xFF;
    bright1 = bright1 || c1 > 64;
    bright2 = bright2 || c2 > 64;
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
