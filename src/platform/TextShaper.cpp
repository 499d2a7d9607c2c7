// Shaping with HarfBuzz, bidirectional order with ICU.
#include "TextShaper.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <list>
#include <string>
#include <cmath>
#include <cstring>

#include "FontEngine.h"

namespace {

// Runs longer than this are neither cached shaped nor remembered by their glyph numbers.
constexpr int32_t kShapeCacheMaxLength = 4096;

int32_t ScaleAdvance(const TFontInstance& font, const TFontFace* face, int32_t design) {
  double v = double(design) * font.PixelsPerEm() * font.XScale() / face->UnitsPerEm();
  return static_cast<int32_t>(std::floor(v + 0.5));
}

// Leaves out XScale, because horizontal stretching must not move glyphs up or down.
int32_t ScaleY(const TFontInstance& font, const TFontFace* face, int32_t design) {
  double v = double(design) * font.PixelsPerEm() / face->UnitsPerEm();
  return static_cast<int32_t>(std::floor(v + 0.5));
}

// A cheap test for text that may need reordering: right-to-left script ranges, directional marks,
// embeddings and isolates. Surrogates count as needing it without a look at their character, so a
// true may cost a needless ICU pass, but a false lets left-to-right text skip ICU.
bool NeedsBidi(const char16_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    char16_t c = s[i];
    if (c < 0x0590) continue;
    if ((c >= 0x0590 && c < 0x0900) || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069) || (c >= 0xFB1D && c < 0xFE00) || (c >= 0xFE70 && c < 0xFF00) ||
        U16_IS_SURROGATE(c))
      return true;
  }
  return false;
}

// A unit that starts a character of its own (not a low surrogate, not a combining mark).
bool IsCharStartUnit(const char16_t* s, int32_t i, int32_t n) {
  char16_t c = s[i];
  if (U16_IS_TRAIL(c) && i > 0 && U16_IS_LEAD(s[i - 1])) return false;
  UChar32 cp = c;
  // A pair is joined first so that marks beyond the basic plane are recognised as marks. An
  // unpaired surrogate is classified by itself and counts as a start.
  if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(s[i + 1])) cp = U16_GET_SUPPLEMENTARY(c, s[i + 1]);
  int8_t gc = u_charType(cp);
  return !(gc == U_NON_SPACING_MARK || gc == U_ENCLOSING_MARK || gc == U_COMBINING_SPACING_MARK);
}

// One glyph per unit, with no shaping. The caller must have sized the four arrays to n and checked
// that SimpleCharInfo knows each unit. The info packs the advance above the glyph number:
// 0x00070024 is glyph 0x24 with advance 7.
void FillSimple(const TFontInstance& font, const char16_t* s, int32_t n, TShapedText& out) {
  int32_t x = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t info = font.SimpleCharInfo(s[i]);
    TShapedGlyph& g = out.Glyphs[i];
    g.Face = font.Face();
    g.Glyph = info & 0xFFFF;
    g.Advance = static_cast<int32_t>(info >> 16);
    g.Cluster = i;
    out.CharGlyph[i] = i;
    out.CharLeft[i] = x;
    x += g.Advance;
    out.CharRight[i] = x;
  }
  out.Width = x;
}

hb_script_t ScriptOf(hb_unicode_funcs_t* uf, UChar32 cp) { return hb_unicode_script(uf, cp); }

bool IsNeutralScript(hb_script_t s) {
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// The piece that one hb_shape call takes, because such a call works with a single font and a
// single script. End is exclusive, and both are indexes into the whole text.
struct TSegment {
  int32_t Start, End;  // logical units
  TFontFace* Face;
  hb_script_t Script;
};

// Splits a directional run into pieces of one face and one script, in logical order.
void Segment(const TFontInstance& font, const char16_t* s, int32_t start, int32_t end,
             std::vector<TSegment>& segs) {
  hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
  TFontFace* curFace = nullptr;
  hb_script_t curScript = HB_SCRIPT_COMMON;
  int32_t segStart = start;
  int32_t i = start;
  while (i < end) {
    UChar32 cp;
    int32_t j = i;
    U16_NEXT(s, j, end, cp);
    // Script and face are chosen for the mapped character, the one that will be drawn, while the
    // general category below comes from the original.
    uint32_t mapped = font.MapCodePoint(static_cast<uint32_t>(cp));
    hb_script_t script = ScriptOf(uf, mapped);
    int8_t gc = u_charType(cp);
    // Marks and format characters stay with the face before them even when it lacks their glyph,
    // since a base and its mark can only be positioned together within one face.
    bool joiner = gc == U_NON_SPACING_MARK || gc == U_ENCLOSING_MARK || gc == U_COMBINING_SPACING_MARK ||
                  gc == U_FORMAT_CHAR || cp == 0x00AD;
    TFontFace* face;
    if (curFace && (joiner || (IsNeutralScript(script) && curFace->HasGlyph(mapped))))
      face = curFace;
    else
      face = font.FaceFor(mapped);
    // Neutral characters do not break a piece. In Latin, space, Cyrillic set in one face, the
    // space stays with the Latin piece and the break falls at the first Cyrillic letter.
    bool scriptBreak = !IsNeutralScript(script) && !IsNeutralScript(curScript) && script != curScript;
    if (curFace && (face != curFace || scriptBreak)) {
      segs.push_back({segStart, i, curFace, curScript});
      segStart = i;
      // Forgets the old script so that the new piece takes its own from its first non-neutral
      // character. A piece with none goes to HarfBuzz as common script.
      curScript = HB_SCRIPT_COMMON;
    }
    curFace = face;
    if (!IsNeutralScript(script)) curScript = script;
    i = j;
  }
  if (curFace && segStart < end) segs.push_back({segStart, end, curFace, curScript});
}

// Value 0 turns pair kerning and the optional ligatures off over the whole buffer. Forms a script
// requires, such as Arabic joining, are not listed and keep HarfBuzz's defaults.
const hb_feature_t kFeatures[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('d', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

// Shapes one segment and appends its glyphs (display order) to out.Glyphs.
void ShapeSegment(const TFontInstance& font, const char16_t* s, int32_t n, const TSegment& seg,
                  bool rtl, hb_buffer_t* buf, TShapedText& out) {
  hb_buffer_clear_contents(buf);
  std::vector<uint16_t> mapped;
  const uint16_t* text = reinterpret_cast<const uint16_t*>(s);
  // The whole text is mapped, not just the segment, so that indexes and context stay the same. A
  // result above 0xFFFF does not fit one unit, so that unit keeps its original value and the
  // length does not change.
  if (font.MapsCodePoints()) {
    mapped.assign(text, text + n);
    for (auto& c : mapped) {
      uint32_t m = font.MapCodePoint(c);
      if (m < 0x10000) c = static_cast<uint16_t>(m);
    }
    text = mapped.data();
  }
  // Passing the full text with an offset lets HarfBuzz see the neighbours of the segment, which
  // Arabic joining depends on. It also makes the cluster values indexes into s rather than into
  // the segment.
  hb_buffer_add_utf16(buf, text, n, seg.Start, seg.End - seg.Start);
  hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, seg.Script);
  // At this level marks are not merged into their base's cluster beforehand, so a mark can keep a
  // cluster of its own, and cluster values still run in one direction through the segment.
  hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  // Fills in only what is still unset, here the language; the direction and script given above
  // stay.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(seg.Face->HbFont(), buf, kFeatures, sizeof(kFeatures) / sizeof(kFeatures[0]));
  unsigned count = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
  for (unsigned k = 0; k < count; ++k) {
    TShapedGlyph g;
    g.Face = seg.Face;
    g.Glyph = info[k].codepoint;
    g.Cluster = static_cast<int32_t>(info[k].cluster);
    // FillEdges uses the cluster as an unchecked index into its tables, so a value outside the
    // segment is pinned to the segment's first unit.
    if (g.Cluster < seg.Start || g.Cluster >= seg.End) g.Cluster = seg.Start;
    // HarfBuzz by default hides ignorable characters such as this one behind an empty glyph
    // without width, hence the separate lookup of glyph and advance.
    if (s[g.Cluster] == 0x00AD) {
      // The soft hyphen keeps its own glyph and advance; the engine takes it out itself.
      uint32_t hg = seg.Face->GlyphOf(0xAD);
      if (hg) {
        g.Glyph = hg;
        g.Advance = font.GlyphAdvance(seg.Face, hg);
      }
    } else if (pos[k].x_advance == seg.Face->DesignAdvance(g.Glyph)) {
      // An advance that shaping left alone comes from the font instance, so shaped text measures
      // like the same glyph elsewhere. One that shaping changed has no such figure and is scaled
      // from design units below.
      g.Advance = font.GlyphAdvance(seg.Face, g.Glyph);
    } else {
      g.Advance = ScaleAdvance(font, seg.Face, pos[k].x_advance);
    }
    g.XOffset = ScaleAdvance(font, seg.Face, pos[k].x_offset);
    g.YOffset = ScaleY(font, seg.Face, pos[k].y_offset);
    out.Glyphs.push_back(g);
  }
}

// Per-unit edges from clusters: the glyphs of one cluster cover an X range shared evenly among
// the characters the cluster holds (first character at the reading start).
void FillEdges(const char16_t* s, int32_t n, TShapedText& out, const int32_t* weights = nullptr) {
  // Takes Glyphs in display order and fills Width and the per-unit arrays, which must already hold
  // n entries, as must Levels. First it gathers the X range and the leftmost glyph of each cluster
  // by walking a pen over the advances.
  std::vector<int32_t> minX(n, INT32_MAX), maxX(n, INT32_MIN), first(n, -1);
  std::vector<uint8_t> isCluster(n + 1, 0);
  int32_t x = 0;
  for (size_t k = 0; k < out.Glyphs.size(); ++k) {
    const TShapedGlyph& g = out.Glyphs[k];
    int32_t c = g.Cluster;
    minX[c] = std::min(minX[c], x);
    maxX[c] = std::max(maxX[c], x + g.Advance);
    if (first[c] < 0) first[c] = static_cast<int32_t>(k);
    isCluster[c] = 1;
    x += g.Advance;
  }
  out.Width = x;
  int32_t i = 0;
  while (i < n) {
    // Once a cluster has been met, the search for its end below takes in the unnamed units after
    // it, so this branch can run only for units ahead of the first named one.
    if (!isCluster[i]) {
      // A unit no glyph names (should not happen): an empty range at the previous edge.
      int32_t e = i > 0 ? out.TrailingEdge(i - 1) : 0;
      out.CharLeft[i] = out.CharRight[i] = e;
      out.CharGlyph[i] = i > 0 ? out.CharGlyph[i - 1] : 0;
      ++i;
      continue;
    }
    int32_t j = i + 1;
    while (j < n && !isCluster[j]) ++j;
    // Units i .. j-1 form the cluster.
    int32_t starts = 0;
    // The first unit counts even when it is a mark or half of a pair, so starts is at least 1 and
    // can be divided by.
    for (int32_t u = i; u < j; ++u)
      if (u == i || IsCharStartUnit(s, u, n)) ++starts;
    int32_t left = minX[i], width = maxX[i] - minX[i];
    bool rtl = out.IsRTL(i);
    int64_t totalWeight = 0;
    // Negative weights count as zero. If the sum is zero, the cluster falls through to the even
    // split below.
    if (weights)
      for (int32_t u = i; u < j; ++u) totalWeight += std::max(weights[u], 0);
    if (totalWeight > 0) {
      // Given widths share the cluster in proportion (exactly, when they add up to it).
      int64_t cum = 0;
      // Both edges come from running sums, so neighbours meet without gaps and the last one ends
      // exactly at the width: weights 1, 1, 1 over a width of 10 give edges 0, 3, 6, 10.
      // Right-to-left units are laid out from the right edge inwards.
      for (int32_t u = i; u < j; ++u) {
        out.CharGlyph[u] = first[i];
        int32_t a = static_cast<int32_t>(width * cum / totalWeight);
        cum += std::max(weights[u], 0);
        int32_t b = static_cast<int32_t>(width * cum / totalWeight);
        out.CharLeft[u] = rtl ? left + width - b : left + a;
        out.CharRight[u] = rtl ? left + width - a : left + b;
      }
      i = j;
      continue;
    }
    // k counts the characters already placed. A ligature of three characters 10 wide gets the
    // edges 0, 3, 6 and 10; multiplying before dividing keeps the rounding loss from adding up.
    int32_t k = 0;
    for (int32_t u = i; u < j; ++u) {
      out.CharGlyph[u] = first[i];
      // A trailing surrogate or an inner mark gets an empty range at the end of its character, so
      // no width is counted twice and the caret does not stop inside.
      bool start = (u == i || IsCharStartUnit(s, u, n));
      int32_t a = static_cast<int32_t>(int64_t(width) * k / starts);
      int32_t b = start ? static_cast<int32_t>(int64_t(width) * (k + 1) / starts) : a;
      if (start) ++k;
      if (!start) a = b = static_cast<int32_t>(int64_t(width) * k / starts);
      if (rtl) {
        out.CharLeft[u] = left + width - b;
        out.CharRight[u] = left + width - a;
      } else {
        out.CharLeft[u] = left + a;
        out.CharRight[u] = left + b;
      }
    }
    i = j;
  }
}

}  // namespace

// For callers that changed the glyph advances: rebuilds the width and edges without shaping again.
// The arrays of t must still match length. weights holds one width per unit, or is null for an
// even split.
void RVRecomputeEdges(const char16_t* str, int32_t length, TShapedText& t, const int32_t* weights) {
  if (length <= 0) {
    t.Width = 0;
    return;
  }
  FillEdges(str, length, t, weights);
}

// Gives each unit the index of the first unit of its group. A new group needs both a glyph that
// names the unit and a character start, so ligature parts and marks join what precedes them: e,
// combining acute, x yields 0, 0, 2.
void RVCharacterGroups(const char16_t* str, int32_t length, const TShapedText& t, std::vector<int32_t>& group) {
  int32_t n = std::max(length, 0);
  group.assign(n, 0);
  if (n == 0) return;
  std::vector<uint8_t> isCluster(n, 0);
  for (const TShapedGlyph& g : t.Glyphs)
    if (g.Cluster >= 0 && g.Cluster < n) isCluster[g.Cluster] = 1;
  // Levels may be absent or too short; then marks are grouped without regard to direction.
  bool levels = t.Levels.size() >= size_t(n);
  int32_t cur = 0;
  for (int32_t i = 1; i < n; ++i) {
    // A mark at another level than the unit before it has no letter to stay with there.
    if (isCluster[i] && (IsCharStartUnit(str, i, n) || (levels && t.Levels[i] != t.Levels[i - 1]))) cur = i;
    group[i] = cur;
  }
}

namespace {

// The font's serial and the exact glyph sequence form the key; Placed holds what a bare list of
// glyph numbers cannot carry, such as offsets and grouping.
struct TPlacedGlyphsEntry {
  uint64_t Serial = 0;
  std::vector<uint16_t> Glyphs;
  TPlacedGlyphs Placed;
};
constexpr size_t kPlacedGlyphsMemory = 16;

std::list<TPlacedGlyphsEntry>& PlacedGlyphsMemory() {
  // Being per thread, the list needs no lock, but glyphs placed on one thread cannot be recalled
  // on another.
  thread_local std::list<TPlacedGlyphsEntry> memory;
  return memory;
}

// Remembers what the shaper placed for the glyph numbers a placement returned.
void RememberPlacedGlyphs(const TFontInstance& font, const char16_t* str, int32_t count, const TShapedText& t,
                          const uint16_t* glyphs) {
  if (count > kShapeCacheMaxLength) return;
  std::vector<int32_t> groups;
  RVCharacterGroups(str, count, t, groups);
  size_t m = t.Glyphs.size();
  TPlacedGlyphsEntry e;
  e.Serial = font.Serial();
  // Reads one number for every shaped glyph, so the caller must pass a complete array, not one cut
  // short by its capacity.
  e.Glyphs.assign(glyphs, glyphs + m);
  TPlacedGlyphs& p = e.Placed;
  p.XOffset.resize(m);
  p.YOffset.resize(m);
  p.Inner.resize(m);
  p.Advance.resize(m);
  p.GroupStart.resize(m);
  p.RTL.resize(m);
  auto groupOf = [&](size_t k) {
    int32_t c = t.Glyphs[k].Cluster;
    return c >= 0 && c < count ? groups[c] : -1;
  };
  for (size_t k = 0; k < m; ++k) {
    const TShapedGlyph& g = t.Glyphs[k];
    p.XOffset[k] = g.XOffset;
    p.YOffset[k] = g.YOffset;
    p.Advance[k] = g.Advance;
    // Neighbours in display order that share a group are chained. With advances 8, 0, 6 and the
    // first two glyphs in one group, GroupStart is 0, 0, 2 and Inner, the pen distance from the
    // group's first glyph, is 0, 8, 0.
    bool joins = k > 0 && groupOf(k) == groupOf(k - 1);
    p.GroupStart[k] = joins ? p.GroupStart[k - 1] : static_cast<int32_t>(k);
    p.Inner[k] = joins ? p.Inner[k - 1] + t.Glyphs[k - 1].Advance : 0;
    p.RTL[k] = g.Cluster >= 0 && g.Cluster < count && (t.Levels[g.Cluster] & 1);
  }
  auto& memory = PlacedGlyphsMemory();
  // The list runs from most to least recently used, so the entry dropped is the one unused for
  // longest.
  if (memory.size() >= kPlacedGlyphsMemory) memory.pop_back();
  memory.push_front(std::move(e));
}

}  // namespace

// Finds the placement for glyph numbers handed out earlier. It needs the same font serial and the
// identical full sequence; part of a run does not match. On false, out is left untouched.
bool RVRecallPlacedGlyphs(const TFontInstance& font, const uint16_t* glyphs, int32_t count, TPlacedGlyphs& out) {
  if (count <= 0 || !glyphs) return false;
  auto& memory = PlacedGlyphsMemory();
  for (auto it = memory.begin(); it != memory.end(); ++it) {
    if (it->Serial == font.Serial() && it->Glyphs.size() == size_t(count) &&
        std::equal(glyphs, glyphs + count, it->Glyphs.begin())) {
      // splice relinks the node without copying it, so the iterator remains valid for the read
      // that follows.
      memory.splice(memory.begin(), memory, it);
      out = it->Placed;
      return true;
    }
  }
  return false;
}

// Measures without building glyph arrays. It gives up at the first unit that needs shaping, and
// width is written only on success; an empty text succeeds with 0.
bool RVSimpleTextWidth(const TFontInstance& font, const char16_t* str, int32_t length, int64_t& width) {
  int64_t w = 0;
  for (int32_t i = 0; i < length; ++i) {
    char16_t c = str[i];
    if (!RVIsSimpleTextUnit(c)) return false;
    uint32_t info = font.SimpleCharInfo(c);
    if (info == 0xFFFFFFFFu) return false;
    w += info >> 16;
  }
  width = w;
  return true;
}

namespace {

// The runs shaped last: measuring, placement, carets and output of one run follow each other,
// and each would shape it again. Keyed by the font's serial number, never by its address.
struct TShapeCacheEntry {
  uint64_t Serial = 0;
  bool RTL = false;
  std::u16string Text;
  TShapedText Shaped;
};
constexpr size_t kShapeCacheSize = 32;

std::list<TShapeCacheEntry>& ShapeCache() {
  thread_local std::list<TShapeCacheEntry> cache;
  return cache;
}

void ShapeComplex(const TFontInstance& font, const char16_t* s, int32_t n, bool rtlReading, TShapedText& out);

}  // namespace

// Tries three routes in order of cost: direct glyph lookup for simple left-to-right text, the
// cache of recent runs, then full shaping. out is reset first, so callers may reuse one object.
void RVShapeText(const TFontInstance& font, const char16_t* s, int32_t n, bool rtlReading,
                 TShapedText& out) {
  if (n < 0) n = 0;
  out.Glyphs.clear();
  out.CharGlyph.assign(n, 0);
  out.CharLeft.assign(n, 0);
  out.CharRight.assign(n, 0);
  out.Levels.assign(n, rtlReading ? 1 : 0);
  out.Width = 0;
  out.Simple = true;
  // Right-to-left reading rules out the simple route even for plain Latin, since the base
  // direction can reorder spaces, digits and punctuation.
  bool simple = !rtlReading;
  for (int32_t i = 0; i < n && simple; ++i)
    simple = RVIsSimpleTextUnit(s[i]) && font.SimpleCharInfo(s[i]) != 0xFFFFFFFFu;
  if (simple) {
    out.Glyphs.resize(n);
    FillSimple(font, s, n, out);
    return;
  }
  out.Simple = false;
  if (n == 0) return;
  auto& cache = ShapeCache();
  bool cacheable = n <= kShapeCacheMaxLength;
  if (cacheable) {
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      // Reading direction is part of the key because the same text can be ordered differently
      // under it.
      if (it->Serial == font.Serial() && it->RTL == rtlReading && it->Text.size() == size_t(n) &&
          std::equal(s, s + n, it->Text.begin())) {
        cache.splice(cache.begin(), cache, it);
        out = it->Shaped;
        return;
      }
    }
  }
  ShapeComplex(font, s, n, rtlReading, out);
  if (cacheable) {
    if (cache.size() >= kShapeCacheSize) cache.pop_back();
    // The entry owns copies of the text and the result, so it does not depend on the caller's
    // buffers.
    cache.push_front(TShapeCacheEntry{font.Serial(), rtlReading, std::u16string(s, s + n), out});
  }
}

namespace {

void ShapeComplex(const TFontInstance& font, const char16_t* s, int32_t n, bool rtlReading, TShapedText& out) {

  // Directional runs in display order.
  struct TRun {
    int32_t Start, Length;
    bool RTL;
  };
  std::vector<TRun> runs;
  // Without this step the text is a single left-to-right run. Right-to-left reading needs it even
  // when no character does, because the base level alone changes the order.
  if (NeedsBidi(s, n) || rtlReading) {
    UErrorCode err = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(n, 0, &err);
    if (U_SUCCESS(err)) ubidi_setPara(bidi, reinterpret_cast<const UChar*>(s), n, rtlReading ? 1 : 0, nullptr, &err);
    int32_t count = U_SUCCESS(err) ? ubidi_countRuns(bidi, &err) : 0;
    if (U_SUCCESS(err)) {
      const UBiDiLevel* levels = ubidi_getLevels(bidi, &err);
      // Copied out now because the level array belongs to the ICU object, which is closed below.
      if (U_SUCCESS(err) && levels) std::copy(levels, levels + n, out.Levels.begin());
      for (int32_t r = 0; r < count; ++r) {
        int32_t start = 0, len = 0;
        UBiDiDirection dir = ubidi_getVisualRun(bidi, r, &start, &len);
        runs.push_back({start, len, dir == UBIDI_RTL});
      }
    }
    if (bidi) ubidi_close(bidi);
    // A failure at any ICU step discards partial runs and levels, and the text is then shaped as
    // one left-to-right run instead of being lost.
    if (U_FAILURE(err)) {
      runs.clear();
      std::fill(out.Levels.begin(), out.Levels.end(), rtlReading ? 1 : 0);
    }
  }
  if (runs.empty()) runs.push_back({0, n, false});
  // FillEdges takes direction from the levels, so an odd level on a left-to-right run would mirror
  // its carets. Clearing the low bit turns 1 into 0 and leaves 2 as it is.
  if (runs.size() == 1 && !runs[0].RTL) std::fill(out.Levels.begin(), out.Levels.end(), uint8_t(out.Levels[0] & ~1u) );

  hb_buffer_t* buf = hb_buffer_create();
  std::vector<TSegment> segs;
  for (const TRun& run : runs) {
    segs.clear();
    Segment(font, s, run.Start, run.Start + run.Length, segs);
    // Segments were cut in logical order, but in a right-to-left run the last one is displayed
    // leftmost. The glyphs within a segment already come from HarfBuzz left to right.
    if (run.RTL) std::reverse(segs.begin(), segs.end());
    for (const TSegment& seg : segs) ShapeSegment(font, s, n, seg, run.RTL, buf, out);
  }
  hb_buffer_destroy(buf);
  // Has to wait until the last run is appended, as the pen position runs through the glyphs of the
  // whole text.
  FillEdges(s, n, out);
}

}  // namespace

// extents[i] receives the summed widths of units 0 to i in logical order, not positions on the
// line. Simple text is summed directly; at the first unit that needs shaping the partial sums are
// dropped and the whole text is measured again.
void RVTextExtents(const TFontInstance& font, const char16_t* str, int32_t length, bool rtlReading,
                   std::vector<int32_t>& extents) {
  extents.resize(std::max(length, 0));
  bool simple = !rtlReading;
  int32_t x = 0;
  for (int32_t i = 0; i < length && simple; ++i) {
    uint32_t info = RVIsSimpleTextUnit(str[i]) ? font.SimpleCharInfo(str[i]) : 0xFFFFFFFFu;
    if (info == 0xFFFFFFFFu) {
      simple = false;
      break;
    }
    x += static_cast<int32_t>(info >> 16);
    extents[i] = x;
  }
  if (simple) return;
  TShapedText t;
  RVShapeText(font, str, length, rtlReading, t);
  x = 0;
  for (int32_t i = 0; i < length; ++i) {
    x += t.LogicalWidth(i);
    extents[i] = x;
  }
}

uint8_t RVPlacementClass(char16_t c, uint8_t level) {
  // The resolved level outranks the character's own direction: a space at level 1 is classed with
  // Hebrew, while at level 0 it is neutral. A digit inside right-to-left text normally has level 2
  // and remains a number.
  if (level & 1) return GCPCLASS_HEBREW;
  switch (u_charDirection(c)) {
    case U_LEFT_TO_RIGHT: return GCPCLASS_LATIN;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC: return GCPCLASS_HEBREW;
    case U_EUROPEAN_NUMBER: return GCPCLASS_LATINNUMBER;
    case U_ARABIC_NUMBER: return GCPCLASS_LOCALNUMBER;
    case U_EUROPEAN_NUMBER_SEPARATOR: return GCPCLASS_LATINNUMERICSEPARATOR;
    case U_EUROPEAN_NUMBER_TERMINATOR: return GCPCLASS_LATINNUMERICTERMINATOR;
    case U_COMMON_NUMBER_SEPARATOR: return GCPCLASS_NUMERICSEPARATOR;
    default: return GCPCLASS_NEUTRAL;
  }
}

// Shapes the text, then fills whichever result arrays the caller supplied; a null res just
// measures. Invalid arguments or a zero lStructSize return 0.
uint32_t RVGetCharacterPlacement(const TFontInstance& font, const char16_t* str, int32_t count,
                                 int32_t maxExtent, GCP_RESULTSW* res, uint32_t flags,
                                 bool rtlReading, int32_t charExtra) {
  if (count < 0 || (count > 0 && !str)) return 0;
  if (res && res->lStructSize == 0) return 0;
  TShapedText t;
  RVShapeText(font, str, count, rtlReading, t);
  // Character extra goes after every glyph that advances.
  std::vector<int32_t> adv(t.Glyphs.size());
  int32_t width = 0;
  for (size_t k = 0; k < t.Glyphs.size(); ++k) {
    // Glyphs without an advance, such as marks, get no extra, or they would drift away from their
    // base.
    adv[k] = t.Glyphs[k].Advance + (t.Glyphs[k].Advance > 0 ? charExtra : 0);
    width += adv[k];
  }
  int32_t fit = count;
  if (flags & GCP_MAXEXTENT) {
    int32_t sum = 0;
    fit = 0;
    // Stops at the first unit that does not fit and reports the width of the part before it:
    // widths 5, 6, 7 against a limit of 12 give a fit of 2 and a width of 11. The arrays below
    // still describe the whole text.
    for (int32_t i = 0; i < count; ++i) {
      int32_t w = t.LogicalWidth(i) + (t.LogicalWidth(i) > 0 ? charExtra : 0);
      if (sum + w > maxExtent) break;
      sum += w;
      fit = i + 1;
    }
    width = sum;
  }
  if (res) {
    uint32_t cap = res->nGlyphs;
    uint32_t glyphs = static_cast<uint32_t>(t.Glyphs.size());
    // nGlyphs comes in as capacity and goes out as the number written. It bounds the per-glyph
    // arrays lpDx and lpGlyphs; the per-unit arrays receive count entries and must be sized for
    // that.
    uint32_t n = std::min(cap, glyphs);
    if (res->lpDx)
      for (uint32_t k = 0; k < n; ++k) res->lpDx[k] = adv[k];
    if (res->lpGlyphs)
      for (uint32_t k = 0; k < n; ++k)
        res->lpGlyphs[k] = font.ExternalGlyph(t.Glyphs[k].Face, t.Glyphs[k].Glyph);
    if (res->lpOrder)
      for (int32_t i = 0; i < count; ++i) res->lpOrder[i] = static_cast<uint32_t>(t.CharGlyph[i]);
    if (res->lpClass)
      for (int32_t i = 0; i < count; ++i) res->lpClass[i] = static_cast<char>(RVPlacementClass(str[i], t.Levels[i]));
    if (res->lpCaretPos) {
      // Caret positions in the advances as returned (character extra included).
      // The extra before a glyph: its position with the extra less its position without.
      std::vector<int32_t> extraBefore(t.Glyphs.size() + 1, 0);
      // With two advances of 5 and an extra of 2, the second glyph has 2 before it, so its
      // left-to-right caret moves from 5 to 7.
      for (size_t k = 0; k < t.Glyphs.size(); ++k) extraBefore[k + 1] = extraBefore[k] + adv[k] - t.Glyphs[k].Advance;
      for (int32_t i = 0; i < count; ++i)
        res->lpCaretPos[i] = t.LeadingEdge(i) + (t.Glyphs.empty() ? 0 : extraBefore[t.CharGlyph[i]]);
    }
    if (res->lpOutString) {
      std::vector<int32_t> idx(count);
      for (int32_t i = 0; i < count; ++i) idx[i] = i;
      // Sorting units by left edge yields display order. The sort must be stable so that units
      // with equal edges, such as empty ranges, stay in logical order.
      std::stable_sort(idx.begin(), idx.end(), [&](int32_t a, int32_t b) { return t.CharLeft[a] < t.CharLeft[b]; });
      for (int32_t i = 0; i < count; ++i) res->lpOutString[i] = str[idx[i]];
    }
    res->nGlyphs = n;
    res->nMaxFit = fit;
    // Remembered only when the caller got the complete glyph list, since a later recall compares
    // the full sequence.
    if (res->lpGlyphs && n == glyphs && n > 0)
      RememberPlacedGlyphs(font, str, count, t, reinterpret_cast<const uint16_t*>(res->lpGlyphs));
  }
  uint32_t height = static_cast<uint32_t>(font.Metrics().tmHeight) & 0xFFFF;
  if (count == 0) return height << 16;
  // Packs height above width, 16 bits each: height 20 and width 100 give 0x00140064. Higher bits
  // of the width are cut off.
  return (height << 16) | (static_cast<uint32_t>(width) & 0xFFFF);
}

uint32_t RVFontLanguageInfo(const TFontInstance& font) {
  TFontFace* face = font.Face();
  hb_face_t* hf = hb_font_get_face(face->HbFont());
  uint32_t result = 0;
  const hb_tag_t ligs[] = {HB_TAG('l', 'i', 'g', 'a'), HB_TAG('r', 'l', 'i', 'g'), HB_TAG('c', 'l', 'i', 'g')};
  // The first call passes no buffer and just returns the number of substitution features; the
  // second fills the list sized from it.
  unsigned nf = hb_ot_layout_table_get_feature_tags(hf, HB_OT_TAG_GSUB, 0, nullptr, nullptr);
  std::vector<hb_tag_t> tags(nf);
  hb_ot_layout_table_get_feature_tags(hf, HB_OT_TAG_GSUB, 0, &nf, tags.data());
  for (hb_tag_t t : tags)
    for (hb_tag_t l : ligs)
      if (t == l) result |= GCP_LIGATE;
  // Support is judged by sample characters: Hebrew or Arabic alef for reordering, Arabic alef for
  // contextual shapes, and the combining acute for diacritics.
  if (face->HasGlyph(0x5D0) || face->HasGlyph(0x627)) result |= GCP_REORDER;
  if (face->HasGlyph(0x627)) result |= GCP_GLYPHSHAPE;
  if (face->HasGlyph(0x301)) result |= GCP_DIACRITIC;
  return result;
}

// Classifies each UTF-16 unit by itself into charType, which must hold count entries. An
// unsupported infoType fails at the first unit, so an empty text succeeds whatever type is asked
// for.
bool RVGetStringTypeEx(uint32_t locale, uint32_t infoType, const char16_t* str, int32_t count,
                       uint16_t* charType) {
  if (!str || !charType || count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    UChar32 c = str[i];
    uint16_t v = 0;
    if (infoType == CT_CTYPE2) {
      // The table knows assigned characters only; the explicit embedding, override and isolate
      // codes count as other neutrals, marks and boundary neutrals have no direction of their own.
      if (u_charType(c) == U_UNASSIGNED) {
        charType[i] = C2_NOTAPPLICABLE;
        continue;
      }
      switch (u_charDirection(c)) {
        case U_LEFT_TO_RIGHT: v = C2_LEFTTORIGHT; break;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC: v = C2_RIGHTTOLEFT; break;
        case U_EUROPEAN_NUMBER: v = C2_EUROPENUMBER; break;
        case U_EUROPEAN_NUMBER_SEPARATOR: v = C2_EUROPESEPARATOR; break;
        case U_EUROPEAN_NUMBER_TERMINATOR: v = C2_EUROPETERMINATOR; break;
        case U_ARABIC_NUMBER: v = C2_ARABICNUMBER; break;
        case U_COMMON_NUMBER_SEPARATOR: v = C2_COMMONSEPARATOR; break;
        case U_BLOCK_SEPARATOR: v = C2_BLOCKSEPARATOR; break;
        case U_SEGMENT_SEPARATOR: v = C2_SEGMENTSEPARATOR; break;
        case U_WHITE_SPACE_NEUTRAL: v = C2_WHITESPACE; break;
        case U_OTHER_NEUTRAL:
        case U_LEFT_TO_RIGHT_EMBEDDING:
        case U_LEFT_TO_RIGHT_OVERRIDE:
        case U_RIGHT_TO_LEFT_EMBEDDING:
        case U_RIGHT_TO_LEFT_OVERRIDE:
        case U_POP_DIRECTIONAL_FORMAT:
        case U_FIRST_STRONG_ISOLATE:
        case U_LEFT_TO_RIGHT_ISOLATE:
        case U_RIGHT_TO_LEFT_ISOLATE:
        case U_POP_DIRECTIONAL_ISOLATE: v = C2_OTHERNEUTRAL; break;
        default: v = C2_NOTAPPLICABLE; break;
      }
    } else if (infoType == CT_CTYPE1) {
      // These flags combine: A is upper case, a hex digit, alphabetic and defined, which gives
      // 0x0001 + 0x0080 + 0x0100 + 0x0200 = 0x0381.
      if (u_isupper(c)) v |= 0x0001;
      if (u_islower(c)) v |= 0x0002;
      if (u_isdigit(c)) v |= 0x0004;
      if (u_isspace(c)) v |= 0x0008;
      if (u_ispunct(c)) v |= 0x0010;
      if (u_iscntrl(c)) v |= 0x0020;
      if (u_isblank(c)) v |= 0x0040;
      if (u_isxdigit(c)) v |= 0x0080;
      if (u_isalpha(c)) v |= 0x0100;
      if (u_isdefined(c)) v |= 0x0200;
    } else if (infoType == CT_CTYPE3) {
      int8_t gc = u_charType(c);
      if (gc == U_NON_SPACING_MARK) v |= 0x0001;  // C3_NONSPACING
      if (u_isalpha(c)) v |= 0x8000;               // C3_ALPHA
      if (gc == U_MATH_SYMBOL || gc == U_CURRENCY_SYMBOL || gc == U_MODIFIER_SYMBOL || gc == U_OTHER_SYMBOL)
        v |= 0x0008;  // C3_SYMBOL
    } else {
      return false;
    }
    charType[i] = v;
  }
  return true;
}
