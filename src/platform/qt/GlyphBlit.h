// Glyphs blended straight into a raster image: the common case of screen text (a face at a small
// size, whole-pixel positions, an opaque colour, no transform but a move) without the painter's
// per-glyph work. The pixels are the painter's own: each face and size is checked once against
// what the painter draws, and goes through the painter whenever the two differ.
#pragma once

#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <functional>

class QImage;
class TFontFace;

// Whether an image's pixels can take blended glyphs: 32-bit RGB or premultiplied ARGB, not shared.
bool RVCanBlendGlyphsInto(const QImage& image);

// Blends Count glyphs of Face at Ppem pixels per em in Color (opaque) into Image with their origins
// at Origins (device pixels), within the Clip rectangles (disjoint, within the image), as the
// painter's source-over drawing of antialiased glyphs would. Returns false, having drawn nothing,
// where the glyphs must go through the painter: a size the painter draws as outlines, a face whose
// glyphs here differ from the painter's (QtFont gives the painter's raw font of the face at that
// size, for a check made once per face and size), a glyph that is no outline.
bool RVBlendGlyphs(TFontFace* face, int ppem, const std::function<QRawFont()>& qtFont, QImage& image,
                   const QRect* clip, int clipCount, const uint32_t* glyphs, const QPoint* origins, int count,
                   QRgb color);
