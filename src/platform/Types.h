// The small geometry records of the platform (points, sizes, rectangles) with their helpers.
#pragma once

#include <algorithm>
#include <cstdint>

struct TPoint {
  int32_t X = 0, Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int32_t x, int32_t y) : X(x), Y(y) {}
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int32_t cx = 0, cy = 0;
  constexpr TSize() = default;
  constexpr TSize(int32_t w, int32_t h) : cx(w), cy(h) {}
  bool operator==(const TSize&) const = default;
};

// Covers Left up to but not including Right, and Top up to but not including Bottom, so Width and
// Height are plain differences. Nothing orders the edges: with Left 5 and Right 2 the width is -3
// and IsEmpty is true.
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int32_t l, int32_t t, int32_t r, int32_t b) : Left(l), Top(t), Right(r), Bottom(b) {}
  constexpr TRect(const TPoint& tl, const TPoint& br) : Left(tl.X), Top(tl.Y), Right(br.X), Bottom(br.Y) {}
  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Right and bottom are exclusive.
  constexpr bool Contains(const TPoint& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  void Offset(int32_t dx, int32_t dy) {
    Left += dx;
    Right += dx;
    Top += dy;
    Bottom += dy;
  }
  // Moves every edge, so the width grows by twice dx: 10 to 20 inflated by 3 becomes 7 to 23.
  // Negative amounts shrink and can turn the edges past each other.
  void Inflate(int32_t dx, int32_t dy) {
    Left -= dx;
    Right += dx;
    Top -= dy;
    Bottom += dy;
  }
  bool operator==(const TRect&) const = default;
};

constexpr TPoint Point(int32_t x, int32_t y) { return {x, y}; }
constexpr TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }
// Takes a size where Rect takes the far corner: Bounds(10, 20, 30, 40) ends at 40, 60.
constexpr TRect Bounds(int32_t l, int32_t t, int32_t w, int32_t h) { return {l, t, l + w, t + h}; }

// The intersection; false (and an empty rectangle) when they do not overlap.
inline bool IntersectRect(TRect& out, const TRect& a, const TRect& b) {
  // The temporary is complete before the assignment, so out may be the same object as a or b.
  out = TRect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
  if (out.IsEmpty()) {
    // Replaces crossed edges with zeros. Rectangles that only touch, such as 0 to 10 and 10 to 20,
    // also end here.
    out = TRect();
    return false;
  }
  return true;
}
inline bool PtInRect(const TRect& r, const TPoint& p) { return r.Contains(p); }
