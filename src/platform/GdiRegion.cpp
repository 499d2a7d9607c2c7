/*
 * Pixel regions are built, combined, moved and queried here as stacks of horizontal bands. The
 * builders produce their rows from top to bottom and hand them to AppendBand, the one place where
 * bands are added, which drops empty ones and merges equal neighbours. Combining works in two
 * nested sweeps: Combine cuts the plane into strips at the band edges of both operands, and
 * CombineSpans does the same along x inside a strip. Queries and comparison rely on the sorted,
 * merged result, so code that changes bands in place has to rebuild them afterwards, as Offset
 * does.
 */
#include "GdiRegion.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes 64 bits so that a sum of two 32-bit coordinates reaches the clamp without overflowing.
int32_t Clamp(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -TRegionData::Limit, TRegionData::Limit));
}

int32_t ClampD(double v) {
  // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined;
  // infinities end at the limits.
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, double(-TRegionData::Limit), double(TRegionData::Limit)));
}

bool Apply(TRegionOp op, bool a, bool b) {
  switch (op) {
    case TRegionOp::And: return a && b;
    case TRegionOp::Or: return a || b;
    case TRegionOp::Xor: return a != b;
    case TRegionOp::Diff: return a && !b;
    case TRegionOp::Copy: return a;
  }
  return false;
}

// Boolean combination of two sorted span lists by a sweep over their edges.
std::vector<TRegionSpan> CombineSpans(const std::vector<TRegionSpan>* a, const std::vector<TRegionSpan>* b,
                                      TRegionOp op) {
  static const std::vector<TRegionSpan> none;
  const auto& sa = a ? *a : none;
  const auto& sb = b ? *b : none;
  std::vector<int32_t> xs;
  xs.reserve((sa.size() + sb.size()) * 2);
  for (const auto& s : sa) { xs.push_back(s.Left); xs.push_back(s.Right); }
  for (const auto& s : sb) { xs.push_back(s.Left); xs.push_back(s.Right); }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<TRegionSpan> out;
  size_t ia = 0, ib = 0;
  // Between two neighbouring edges neither list changes, so one test at the left edge decides the
  // whole piece. With a = [0,10), b = [5,15) and Xor the edges are 0, 5, 10, 15, and the result is
  // [0,5) and [10,15).
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    int32_t x = xs[i];
    while (ia < sa.size() && sa[ia].Right <= x) ++ia;
    while (ib < sb.size() && sb[ib].Right <= x) ++ib;
    bool inA = ia < sa.size() && sa[ia].Left <= x;
    bool inB = ib < sb.size() && sb[ib].Left <= x;
    if (!Apply(op, inA, inB)) continue;
    // Pieces that touch are joined, otherwise an edge of one operand would split a span and equal
    // regions would compare different.
    if (!out.empty() && out.back().Right == x)
      out.back().Right = xs[i + 1];
    else
      out.push_back({x, xs[i + 1]});
  }
  return out;
}

// The index is a cursor that only moves forward, so a caller must ask for y in ascending order.
// Null means that y falls in a gap; otherwise the pointer refers into the given bands.
const std::vector<TRegionSpan>* SpansAt(const std::vector<TRegionBand>& bands, size_t& idx, int32_t y) {
  while (idx < bands.size() && bands[idx].Bottom <= y) ++idx;
  if (idx < bands.size() && bands[idx].Top <= y) return &bands[idx].Spans;
  return nullptr;
}

}  // namespace

// Bands must arrive from top to bottom, since only the last one is considered for merging: [3,4)
// after [0,3) with the same spans gives [0,4).
void TRegionData::AppendBand(int32_t top, int32_t bottom, std::vector<TRegionSpan>&& spans) {
  if (spans.empty() || top >= bottom) return;
  if (!FBands.empty() && FBands.back().Bottom == top && FBands.back().Spans == spans) {
    FBands.back().Bottom = bottom;
    return;
  }
  FBands.push_back({top, bottom, std::move(spans)});
}

TRegionData TRegionData::FromRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  TRegionData d;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  l = Clamp(l); r = Clamp(r); t = Clamp(t); b = Clamp(b);
  d.AppendBand(t, b, {{l, r}});
  // AppendBand checks the height but not the width of spans, so a rectangle without width has to
  // be removed here.
  if (l == r) d.FBands.clear();
  return d;
}

TRegionData TRegionData::FromPolygon(const std::vector<TRegionPointF>& pts, bool winding) {
  return FromPolygons({pts}, winding);
}

TRegionData TRegionData::FromPolygons(const std::vector<std::vector<TRegionPointF>>& contours, bool winding) {
  TRegionData d;
  // The edges sorted by their top; each row looks only at the edges that span it.
  struct Edge {
    double YTop, YBottom, X0, Y0, Slope;
    int Dir;
  };
  std::vector<Edge> edges;
  for (const auto& pts : contours) {
    if (pts.size() < 2) continue;
    for (size_t i = 0; i < pts.size(); ++i) {
      const auto& p = pts[i];
      const auto& q = pts[(i + 1) % pts.size()];
      // Horizontal edges are left out because they cross no row centre line and their slope would
      // divide by zero.
      if (p.Y == q.Y || !std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(q.X) || !std::isfinite(q.Y))
        continue;
      bool down = p.Y < q.Y;
      edges.push_back({down ? p.Y : q.Y, down ? q.Y : p.Y, p.X, p.Y, (q.X - p.X) / (q.Y - p.Y), down ? 1 : -1});
    }
  }
  if (edges.empty()) return d;
  // The order by top lets the index next admit edges once each while the rows advance.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.YTop < b.YTop; });
  double minY = edges.front().YTop, maxY = edges.front().YBottom;
  for (const auto& e : edges) maxY = std::max(maxY, e.YBottom);
  int32_t y0 = ClampD(std::floor(minY)), y1 = ClampD(std::ceil(maxY));
  struct Cross {
    double X;
    int Dir;
  };
  std::vector<Cross> xs;
  std::vector<size_t> active;
  size_t next = 0;
  for (int32_t y = y0; y < y1; ++y) {
    // An edge counts from its top inclusive to its bottom exclusive. Where one edge ends at 2.5
    // and the next starts there, row 2 sees just the second, so the shared vertex is not crossed
    // twice.
    double cy = y + 0.5;
    while (next < edges.size() && edges[next].YTop <= cy) active.push_back(next++);
    active.erase(std::remove_if(active.begin(), active.end(), [&](size_t i) { return edges[i].YBottom <= cy; }),
                 active.end());
    if (active.empty()) {
      // With edges still to come this is a vertical gap between contours, and the rows go on.
      if (next >= edges.size()) break;
      continue;
    }
    xs.clear();
    for (size_t i : active) {
      const Edge& e = edges[i];
      if (cy < e.YTop) continue;
      xs.push_back({e.X0 + (cy - e.Y0) * e.Slope, e.Dir});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& a, const Cross& b) { return a.X < b.X; });
    std::vector<TRegionSpan> spans;
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // For two nested contours of the same direction the non-zero count runs 1, 2, 1 and fills
      // everything; the alternate count runs 1, 2, 3 and leaves the middle open.
      wind += winding ? xs[i].Dir : 1;
      bool inside = winding ? wind != 0 : (wind & 1) != 0;
      if (!inside) continue;
      // A pixel belongs when its centre lies inside.
      int32_t l = ClampD(std::ceil(xs[i].X - 0.5)), r = ClampD(std::ceil(xs[i + 1].X - 0.5));
      // Crossings at 2.3 and 5.5 give [2,5): centre 2.5 is inside, 5.5 is not. A stretch that
      // holds no centre comes out empty.
      if (l >= r) continue;
      if (!spans.empty() && spans.back().Right >= l)
        spans.back().Right = std::max(spans.back().Right, r);
      else
        spans.push_back({l, r});
    }
    d.AppendBand(y, y + 1, std::move(spans));
  }
  return d;
}

TRegionData TRegionData::FromEllipse(int32_t l, int32_t t, int32_t r, int32_t b) {
  TRegionData d;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  l = Clamp(l); r = Clamp(r); t = Clamp(t); b = Clamp(b);
  if (r - l < 1 || b - t < 1) return d;
  double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
  for (int32_t y = t; y < b; ++y) {
    // Measures the row's centre in units of the vertical radius; the circle equation then gives
    // the half width. In a 4 by 4 box row 0 has dy = -0.75, a half width of about 1.32 and the
    // span [1,3).
    double dy = (y + 0.5 - cy) / ry;
    double k = 1.0 - dy * dy;
    if (k <= 0) continue;
    double dx = rx * std::sqrt(k);
    int32_t sl = ClampD(std::ceil(cx - dx - 0.5)), sr = ClampD(std::ceil(cx + dx - 0.5));
    if (sl >= sr) continue;
    d.AppendBand(y, y + 1, {{sl, sr}});
  }
  return d;
}

TRegionData TRegionData::Combine(const TRegionData& a, const TRegionData& b, TRegionOp op) {
  if (op == TRegionOp::Copy) return a;
  std::vector<int32_t> ys;
  for (const auto& band : a.FBands) { ys.push_back(band.Top); ys.push_back(band.Bottom); }
  for (const auto& band : b.FBands) { ys.push_back(band.Top); ys.push_back(band.Bottom); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  TRegionData d;
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    auto* sa = SpansAt(a.FBands, ia, ys[i]);
    auto* sb = SpansAt(b.FBands, ib, ys[i]);
    if (!sa && !sb) continue;
    // And or Diff may leave a strip empty, and strips cut by the other operand may turn out equal;
    // AppendBand drops the former and merges the latter.
    d.AppendBand(ys[i], ys[i + 1], CombineSpans(sa, sb, op));
  }
  return d;
}

TRegionRect TRegionData::Bounds() const {
  if (FBands.empty()) return {0, 0, 0, 0};
  // Reading front and back is valid because a stored band has at least one span.
  TRegionRect r{FBands.front().Spans.front().Left, FBands.front().Top, FBands.front().Spans.back().Right,
                FBands.back().Bottom};
  for (const auto& band : FBands) {
    r.Left = std::min(r.Left, band.Spans.front().Left);
    r.Right = std::max(r.Right, band.Spans.back().Right);
  }
  return r;
}

bool TRegionData::Contains(int32_t x, int32_t y) const {
  for (const auto& band : FBands) {
    // Bands are sorted, so once one starts below y no later one can hold it.
    if (y < band.Top) return false;
    if (y >= band.Bottom) continue;
    for (const auto& s : band.Spans)
      if (x >= s.Left && x < s.Right) return true;
    return false;
  }
  return false;
}

bool TRegionData::Intersects(int32_t l, int32_t t, int32_t r, int32_t b) const {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  for (const auto& band : FBands) {
    if (band.Bottom <= t || band.Top >= b) continue;
    for (const auto& s : band.Spans)
      if (s.Right > l && s.Left < r) return true;
  }
  return false;
}

void TRegionData::Offset(int32_t dx, int32_t dy) {
  for (auto& band : FBands) {
    band.Top = Clamp(int64_t(band.Top) + dy);
    band.Bottom = Clamp(int64_t(band.Bottom) + dy);
    for (auto& s : band.Spans) {
      s.Left = Clamp(int64_t(s.Left) + dx);
      s.Right = Clamp(int64_t(s.Right) + dx);
    }
  }
  // Clamping at the limit can collapse bands or spans; rebuild the canonical form.
  std::vector<TRegionBand> old;
  // Emptied first, so that AppendBand merges against rebuilt bands only. What was pushed past a
  // limit is lost: [131060,131070) moved by 10 becomes [131070,131072), and moving back does not
  // restore it.
  old.swap(FBands);
  for (auto& band : old) {
    std::vector<TRegionSpan> spans;
    for (auto& s : band.Spans)
      if (s.Left < s.Right) spans.push_back(s);
    if (!FBands.empty() && FBands.back().Bottom > band.Top) continue;
    AppendBand(band.Top, band.Bottom, std::move(spans));
  }
}

std::vector<TRegionRect> TRegionData::Rects() const {
  std::vector<TRegionRect> out;
  for (const auto& band : FBands)
    for (const auto& s : band.Spans) out.push_back({s.Left, band.Top, s.Right, band.Bottom});
  return out;
}

// Comparing band by band is enough because equal pixel sets have the same bands.
bool TRegionData::operator==(const TRegionData& o) const {
  if (FBands.size() != o.FBands.size()) return false;
  for (size_t i = 0; i < FBands.size(); ++i) {
    const auto &x = FBands[i], &y = o.FBands[i];
    if (x.Top != y.Top || x.Bottom != y.Bottom || !(x.Spans == y.Spans)) return false;
  }
  return true;
}
