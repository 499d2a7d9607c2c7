// Live-spelling marks on screen. The items keep their word painters (offsets only); painting
// draws each over the characters it covers through the drawing kept here.
#pragma once

#include <vector>

#include "Types.h"

class TCanvas;
class TCustomRVFormattedData;
class TRVDrawLineInfo;
class TRVWordPainter;

// Most points a misspelling's zig-zag takes.
constexpr int RVMaxZigZagPoints = 1024;

// The zig-zag along the bottom of r: a point every 2 pixels from r.Left while left of r.Right
// (at most RVMaxZigZagPoints), at r.Bottom - 2 and r.Bottom in turn (the first one up), the last
// one moved to r.Right. Fewer than two points leave Points empty.
void RVGetMisspellZigZag(const TRect& r, std::vector<TPoint>& Points);

// Draws the word painter over r, the part of draw item ditem of RVData that it covers (Index:
// the painter's place in its item's list). A misspelling draws its zig-zag in the style sheet's
// live-spelling colour; the canvas pen is left as it was.
void RVDrawWordPainter(TRVWordPainter& Painter, TCanvas* Canvas, TRVDrawLineInfo* ditem,
                       TCustomRVFormattedData* RVData, const TRect& r, int Index);
