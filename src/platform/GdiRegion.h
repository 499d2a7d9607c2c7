// Our own region arithmetic: a set of pixels in device space held as horizontal bands, each band a
// sorted list of disjoint spans. The form is canonical (no empty bands, neighbouring bands with the
// same spans merged), so that two regions covering the same pixels compare equal. Clipping of
// device contexts and the region handles of the GDI layer are built on it.
#pragma once

#include <cstdint>
#include <vector>

struct TRegionSpan {
  int32_t Left, Right;  // [Left, Right)
  bool operator==(const TRegionSpan&) const = default;
};

struct TRegionBand {
  int32_t Top, Bottom;  // [Top, Bottom)
  std::vector<TRegionSpan> Spans;
};

struct TRegionRect {
  int32_t Left, Top, Right, Bottom;
  bool operator==(const TRegionRect&) const = default;
};

enum class TRegionOp { And, Or, Xor, Diff, Copy };

struct TRegionPointF {
  double X, Y;
};

class TRegionData {
 public:
  TRegionData() = default;
  static TRegionData FromRect(int32_t l, int32_t t, int32_t r, int32_t b);
  // Pixels whose centres lie inside the polygon; Winding selects the non-zero rule, else
  // alternate (even-odd).
  static TRegionData FromPolygon(const std::vector<TRegionPointF>& pts, bool winding);
  // Several closed contours filled together (their edges count jointly for the rule).
  static TRegionData FromPolygons(const std::vector<std::vector<TRegionPointF>>& contours, bool winding);
  // Pixels whose centres lie inside the ellipse inscribed in [l, r) x [t, b).
  static TRegionData FromEllipse(int32_t l, int32_t t, int32_t r, int32_t b);
  static TRegionData Combine(const TRegionData& a, const TRegionData& b, TRegionOp op);

  bool IsEmpty() const { return FBands.empty(); }
  bool IsRect() const { return FBands.size() == 1 && FBands[0].Spans.size() == 1; }
  TRegionRect Bounds() const;  // all zero when empty
  bool Contains(int32_t x, int32_t y) const;
  // True when any pixel of the rectangle is in the region.
  bool Intersects(int32_t l, int32_t t, int32_t r, int32_t b) const;
  void Offset(int32_t dx, int32_t dy);
  std::vector<TRegionRect> Rects() const;
  const std::vector<TRegionBand>& Bands() const { return FBands; }
  bool operator==(const TRegionData& o) const;

  // Coordinates of regions are kept in this range, so that outside data cannot make a region of
  // billions of rows (device surfaces are far smaller).
  static constexpr int32_t Limit = 1 << 17;

 private:
  void AppendBand(int32_t top, int32_t bottom, std::vector<TRegionSpan>&& spans);
  std::vector<TRegionBand> FBands;
};
