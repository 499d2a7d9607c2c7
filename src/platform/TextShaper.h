// The one shaper of the platform: bidirectional levels (ICU), runs split by script and face,
// glyphs from HarfBuzz with the integer advances of the font instance, clusters turned into
// per-character edges, visual order and caret positions. Latin text takes a direct path with the
// same advances, so that both paths agree to the pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "FontTypes.h"

class TFontFace;
class TFontInstance;

struct TShapedGlyph {
  TFontFace* Face = nullptr;
  uint32_t Glyph = 0;
  int32_t Advance = 0;   // device units
  int32_t XOffset = 0;   // device units, right
  int32_t YOffset = 0;   // device units, up
  int32_t Cluster = 0;   // first UTF-16 unit (logical index) of the glyph's cluster
};

class TShapedText {
 public:
  std::vector<TShapedGlyph> Glyphs;  // display order, left to right
  std::vector<int32_t> CharGlyph;    // per unit: display index of the first glyph of its cluster
  std::vector<int32_t> CharLeft;     // per unit: left edge, from the run's left
  std::vector<int32_t> CharRight;    // per unit: right edge (left = right inside a character)
  std::vector<uint8_t> Levels;       // per unit: bidirectional embedding level
  int32_t Width = 0;
  bool Simple = true;  // one glyph per unit in logical order, no reordering
  int32_t Length() const { return static_cast<int32_t>(CharLeft.size()); }
  int32_t LogicalWidth(int32_t i) const { return CharRight[i] - CharLeft[i]; }
  bool IsRTL(int32_t i) const { return (Levels[i] & 1) != 0; }
  // The X of the leading edge of a unit (left for left-to-right, right for right-to-left).
  int32_t LeadingEdge(int32_t i) const { return IsRTL(i) ? CharRight[i] : CharLeft[i]; }
  int32_t TrailingEdge(int32_t i) const { return IsRTL(i) ? CharLeft[i] : CharRight[i]; }
};

// Shapes a run with the font. RTLReading makes the paragraph level right-to-left.
void RVShapeText(const TFontInstance& font, const char16_t* str, int32_t length, bool rtlReading,
                 TShapedText& out);

// Edges, order and width again after glyph advances were changed; Weights (optional, one per
// unit) share each cluster among its units in proportion.
void RVRecomputeEdges(const char16_t* str, int32_t length, TShapedText& t, const int32_t* weights);

// The character group of every unit (the logical index of the group's first unit): a unit that
// starts a character starts a cluster group, and combining marks, which the shaper keeps as
// clusters of their own, join the character before them at the same level. Widening a run adds
// space to a group as a whole, after its last mark, so marks never leave their letters.
void RVCharacterGroups(const char16_t* str, int32_t length, const TShapedText& t, std::vector<int32_t>& group);

// What the shaper placed for the glyph numbers the last placements returned: per glyph its own
// offsets, its pen position from the start of its character group in display order, the display
// index of the group's first glyph and whether the group reads right to left. Output by glyph
// numbers loses the offsets that marks need; it finds them again here.
struct TPlacedGlyphs {
  std::vector<int32_t> XOffset, YOffset;  // device units (right, up)
  std::vector<int32_t> Advance;           // the shaper's advance
  std::vector<int32_t> Inner;             // pen position inside the group
  std::vector<int32_t> GroupStart;        // display index of the group's first glyph
  std::vector<uint8_t> RTL;
};
// Finds the placement of these glyph numbers made with this font on this thread; false when
// none is remembered.
bool RVRecallPlacedGlyphs(const TFontInstance& font, const uint16_t* glyphs, int32_t count, TPlacedGlyphs& out);

// The width of a run when every unit takes the direct path; false (width untouched) when the run
// needs shaping.
bool RVSimpleTextWidth(const TFontInstance& font, const char16_t* str, int32_t length, int64_t& width);

// Per-unit cumulative extents (right edge of unit i measured from the run start) of a
// logical-order measure; the extents of units inside a character equal their start's.
void RVTextExtents(const TFontInstance& font, const char16_t* str, int32_t length, bool rtlReading,
                   std::vector<int32_t>& extents);

// The placement class of a unit (GCPCLASS_*) after resolution at the given level.
uint8_t RVPlacementClass(char16_t c, uint8_t level);

// The character placement of the platform (order, advances, caret positions, classes, glyph
// numbers of the font instance). Returns the size (width low word, height high word) or 0.
uint32_t RVGetCharacterPlacement(const TFontInstance& font, const char16_t* str, int32_t count,
                                 int32_t maxExtent, GCP_RESULTSW* results, uint32_t flags,
                                 bool rtlReading, int32_t charExtra);

// The platform's language information of a font (GCP_* flags).
uint32_t RVFontLanguageInfo(const TFontInstance& font);

// Character types of UTF-16 units (CT_CTYPE1, CT_CTYPE2 or CT_CTYPE3) into CharType.
bool RVGetStringTypeEx(uint32_t locale, uint32_t infoType, const char16_t* str, int32_t count,
                       uint16_t* charType);
