// Drawing into a small white bitmap and comparing two of them pixel by pixel: how the picture
// tests check that a played picture shows what drawing directly shows.
#pragma once

#include <functional>

#include "Graphics.h"

// Draws into a white 40 x 30 bitmap.
inline void Paint(TBitmap& b, const std::function<void(TCanvas*)>& draw) {
  b.SetSize(40, 30);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(TRect(0, 0, 40, 30));
  draw(b.Canvas());
}

inline bool SamePixels(TBitmap& a, TBitmap& b) {
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (a.Canvas()->GetPixel(x, y) != b.Canvas()->GetPixel(x, y)) return false;
  return true;
}
