// Inside the text units: one drawing request of positioned glyphs, handed to the Qt side, which
// draws it with the context's transform and clipping. Qt-free.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "WinGdi.h"

class TDC;
class TFontFace;
class TFontInstance;

struct TGlyphPlacement {
  TFontFace* Face = nullptr;
  uint32_t Glyph = 0;
  double X = 0;  // logical units from the request's origin
  double Y = 0;  // logical units, downwards from the baseline
};

struct TTextDrawRequest {
  const TFontInstance* Font = nullptr;
  std::vector<TGlyphPlacement> Glyphs;
  int32_t OriginX = 0;    // logical X of the text's left edge
  int32_t BaselineY = 0;  // logical Y of the baseline
  int32_t Width = 0;      // logical width of the text (underline, strike-out, background)
  COLORREF Color = 0;
  bool FillBack = false;  // fill BackRect with BackColor first
  bool BackIsCell = false;  // BackRect is the text's own cell (it turns with the text)
  // Escapement in tenths of a degree, counter-clockwise around (RefX, RefY).
  int32_t Escapement = 0;
  int32_t RefX = 0, RefY = 0;
  COLORREF BackColor = 0xFFFFFF;
  RECT BackRect{0, 0, 0, 0};
  bool ClipToRect = false;
  RECT ClipRect{0, 0, 0, 0};
  // Extra underlines (X ranges from OriginX), as hot-key prefixes ask.
  std::vector<std::pair<int32_t, int32_t>> Underlines;
};

// Draws the request on the context's back-end (nothing on a measuring-only context).
void RVDrawTextRequest(TDC* dc, const TTextDrawRequest& req);
