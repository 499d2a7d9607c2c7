// What the caret did to a window's back buffer: the pixels inside its rectangle that are the
// inverse of what was there before, and the pixels outside it that changed at all.
#pragma once

#include <QImage>
#include <QRect>
#include <utility>

#include "WinUser.h"

inline std::pair<int, int> CaretPixelChanges(const QImage& Before, const QImage& Now, const RECT& Rect) {
  const QRect r(Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top);
  int inverted = 0, changedOutside = 0;
  for (int y = 0; y < Before.height(); ++y)
    for (int x = 0; x < Before.width(); ++x) {
      const QRgb a = Before.pixel(x, y) & 0xFFFFFF, b = Now.pixel(x, y) & 0xFFFFFF;
      if (r.contains(x, y))
        inverted += b == (~a & 0xFFFFFF);
      else
        changedOutside += a != b;
    }
  return {inverted, changedOutside};
}
