// The platform's text calls on device contexts.
#include "GdiText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "DCInternal.h"
#include "FontEngine.h"
#include "TextDraw.h"
#include "TextShaper.h"

namespace {

struct TFontRealization : TGdiFontRealization {
  std::shared_ptr<TFontInstance> Instance;
};

const TFontInstance* Realize(TGdiFont* font) {
  if (!font->Realized) {
    auto r = std::make_unique<TFontRealization>();
    r->Instance = TFontInstance::Get(font->LogFont);
    font->Realized = std::move(r);
  }
  auto* r = dynamic_cast<TFontRealization*>(font->Realized.get());
  return r ? r->Instance.get() : nullptr;
}

LOGFONTW DefaultLogFont() {
  LOGFONTW lf{};
  lf.lfHeight = -13;
  lf.lfWeight = FW_NORMAL;
  const char16_t name[] = u"Arial";
  std::memcpy(lf.lfFaceName, name, sizeof(name));
  return lf;
}

const TFontInstance* DefaultInstance() {
  static std::shared_ptr<TFontInstance> inst = TFontInstance::Get(DefaultLogFont());
  return inst.get();
}

// The stock fonts: a proportional and a fixed face of the screen's usual sizes.
struct TStockFonts {
  TStockFonts() {
    auto make = [](const char16_t* face, int height, int weight, uint8_t pitch) {
      LOGFONTW lf{};
      lf.lfHeight = height;
      lf.lfWeight = weight;
      lf.lfPitchAndFamily = pitch;
      for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
      HFONT f = CreateFontIndirectW(&lf);
      if (auto* obj = FontFromHandle(f)) obj->Stock = true;
      return f;
    };
    SetStockFont(SYSTEM_FONT, make(u"Arial", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS));
    SetStockFont(DEFAULT_GUI_FONT, make(u"Arial", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
    SetStockFont(ANSI_VAR_FONT, make(u"Arial", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
    SetStockFont(DEVICE_DEFAULT_FONT, make(u"Arial", 16, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
    HFONT fixed = make(u"Courier New", -13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    SetStockFont(ANSI_FIXED_FONT, fixed);
    SetStockFont(OEM_FIXED_FONT, make(u"Courier New", -12, FW_NORMAL, FIXED_PITCH | FF_MODERN));
    SetStockFont(SYSTEM_FIXED_FONT, make(u"Courier New", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN));
  }
};
const TStockFonts gStockFontSet;

const TFontInstance* FontOf(TDC* dc) {
  if (dc->State.Font) {
    if (const TFontInstance* f = Realize(dc->State.Font)) return f;
  }
  return DefaultInstance();
}

// Units that take the character extra: every unit that starts a character.
bool TakesExtra(const WCHAR* s, int i) {
  char16_t c = s[i];
  if (c >= 0xDC00 && c <= 0xDFFF && i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF) return false;
  return true;
}

// Logical widths of the units with the character extra, per unit.
void UnitWidths(const TShapedText& t, const WCHAR* s, int n, int extra, std::vector<int32_t>& w) {
  w.resize(n);
  for (int i = 0; i < n; ++i) {
    w[i] = t.LogicalWidth(i);
    if (extra != 0 && TakesExtra(s, i) && w[i] > 0) w[i] += extra;
  }
}

// Whether shaping would give every unit of the text one glyph of the primary face, in order.
bool SimpleRun(const TFontInstance& font, const WCHAR* s, int n) {
  for (int i = 0; i < n; ++i)
    if (!RVIsSimpleTextUnit(s[i]) || font.SimpleCharInfo(s[i]) == 0xFFFFFFFFu) return false;
  return true;
}

int32_t MeasureWidth(const TFontInstance& font, const WCHAR* s, int n, bool rtl, int extra) {
  int64_t w = 0;
  if (!rtl && RVSimpleTextWidth(font, s, n, w)) {
    if (extra == 0) return static_cast<int32_t>(w);
    for (int i = 0; i < n; ++i)
      if ((font.SimpleCharInfo(s[i]) >> 16) > 0) w += extra;
    return static_cast<int32_t>(w);
  }
  TShapedText t;
  RVShapeText(font, s, n, rtl, t);
  if (extra == 0) return t.Width;
  std::vector<int32_t> widths;
  UnitWidths(t, s, n, extra, widths);
  int64_t sum = 0;
  for (int32_t v : widths) sum += v;
  return static_cast<int32_t>(sum);
}

// Glyph positions of a shaped run when every unit has its own advance (character extra or
// caller-given advances): each character group (a letter with its combining marks, or a merged
// cluster) takes the sum of its units' advances, and the glyphs inside keep the shaper's
// positions and offsets from the group's start, so added space falls after the last mark.
void PlaceWithUnitAdvances(const TShapedText& t, const WCHAR* str, const std::vector<int32_t>& unit,
                           const std::vector<int32_t>* unitDy, TTextDrawRequest& req, int32_t& width) {
  int n = t.Length();
  std::vector<int32_t> group;
  RVCharacterGroups(str, n, t, group);
  std::vector<int32_t> groupWidth(n, 0);
  for (int i = 0; i < n; ++i) groupWidth[group[i]] += unit[i];
  std::vector<uint8_t> placed(n, 0);
  auto groupOf = [&](size_t k) {
    int32_t c = t.Glyphs[k].Cluster;
    return c >= 0 && c < n ? group[c] : -1;
  };
  double x = 0;
  size_t k = 0;
  int64_t total = 0;
  while (k < t.Glyphs.size()) {
    int32_t g = groupOf(k);
    size_t e = k;
    double inner = 0;
    while (e < t.Glyphs.size() && groupOf(e) == g) {
      const TShapedGlyph& gl = t.Glyphs[e];
      TGlyphPlacement p;
      p.Face = gl.Face;
      p.Glyph = gl.Glyph;
      p.X = x + inner + gl.XOffset;
      p.Y = -gl.YOffset + (unitDy && g >= 0 ? (*unitDy)[g] : 0);
      req.Glyphs.push_back(p);
      inner += gl.Advance;
      ++e;
    }
    // A group met again (its glyphs apart in display order) has had its width already.
    double w = inner;
    if (g >= 0 && !placed[g]) {
      w = groupWidth[g];
      placed[g] = 1;
    }
    // Right-to-left groups grow to the left of their glyphs; the glyphs stay at the group's
    // right so that added space falls after them in reading order.
    if (g >= 0 && (t.Levels[g] & 1) && w > inner) {
      double shift = w - inner;
      for (size_t q = req.Glyphs.size() - (e - k); q < req.Glyphs.size(); ++q) req.Glyphs[q].X += shift;
    }
    x += w;
    total += static_cast<int64_t>(w);
    k = e;
  }
  width = static_cast<int32_t>(total);
}

// Glyph numbers with per-glyph advances. Glyphs that a placement of this font returned get the
// shaper's offsets back and keep their character groups together (the advances of a group add
// up after its last glyph); others go one after the other.
void PlaceGlyphIndexes(const TFontInstance& font, const WCHAR* str, int count, const int* dx, UINT options,
                       int extra, TTextDrawRequest& req, int32_t& width) {
  TPlacedGlyphs placed;
  bool known = RVRecallPlacedGlyphs(font, reinterpret_cast<const uint16_t*>(str), count, placed);
  std::vector<int32_t> adv(count);
  for (int k = 0; k < count; ++k) {
    TGlyphPlacement p;
    uint32_t glyph = 0;
    font.ResolveExternalGlyph(static_cast<uint16_t>(str[k]), p.Face, glyph);
    p.Glyph = glyph;
    req.Glyphs.push_back(p);
    adv[k] = dx ? dx[(options & ETO_PDY) ? 2 * k : k] : font.GlyphAdvance(p.Face, glyph) + extra;
  }
  int64_t x = 0;
  int k = 0;
  while (k < count) {
    int e = k + 1;
    if (known)
      while (e < count && placed.GroupStart[e] == k) ++e;
    int64_t w = 0;
    for (int q = k; q < e; ++q) w += adv[q];
    if (!known) {
      req.Glyphs[k].X = static_cast<double>(x);
    } else {
      int32_t inner = placed.Inner[e - 1] + placed.Advance[e - 1];
      int64_t shift = placed.RTL[k] && w > inner ? w - inner : 0;
      for (int q = k; q < e; ++q) {
        req.Glyphs[q].X = static_cast<double>(x + shift + placed.Inner[q] + placed.XOffset[q]);
        req.Glyphs[q].Y = -placed.YOffset[q];
      }
    }
    x += w;
    k = e;
  }
  width = static_cast<int32_t>(x);
}

int32_t VerticalOffset(const TFontInstance& font, UINT align) {
  const TEXTMETRICW& tm = font.Metrics();
  if ((align & TA_BASELINE) == TA_BASELINE) return 0;
  if (align & TA_BOTTOM) return -tm.tmDescent;
  return tm.tmAscent;  // top
}

BOOL DrawText(TDC* dc, int x, int y, UINT options, const RECT* rect, const WCHAR* str, int count, const int* dx) {
  const TFontInstance& font = *FontOf(dc);
  UINT align = dc->State.TextAlign;
  int extra = dc->State.CharExtra;
  bool rtl = (align & TA_RTLREADING) || (options & ETO_RTLREADING);
  if (align & TA_UPDATECP) {
    x = dc->State.CurPos.x;
    y = dc->State.CurPos.y;
  }
  TTextDrawRequest req;
  req.Font = &font;
  req.Color = dc->State.TextColor;
  int32_t width = 0;
  // What a recording keeps: the advance of every unit, the character extra taken in.
  std::vector<int> recorded;
  const int* recordedAdvances = dx;
  UINT recordedOptions = options;
  if (options & ETO_GLYPH_INDEX) {
    // Glyph numbers as placement gave them; dx per glyph.
    PlaceGlyphIndexes(font, str, count, dx, options, extra, req, width);
  } else if (!dx && extra == 0 && !rtl && SimpleRun(font, str, count)) {
    // Text that needs no shaping, as most is: one glyph of the primary face a unit, side by
    // side at its advance (what shaping gives it, without the shaper's tables).
    req.Glyphs.reserve(size_t(count));
    recorded.resize(size_t(count));
    int64_t gx = 0;
    for (int i = 0; i < count; ++i) {
      const uint32_t info = font.SimpleCharInfo(str[i]);
      req.Glyphs.push_back({font.Face(), info & 0xFFFF, double(gx), 0.0});
      recorded[size_t(i)] = int(info >> 16);
      gx += info >> 16;
    }
    width = static_cast<int32_t>(gx);
    // One advance a unit, none vertical (a request for them without advances gives none).
    recordedOptions &= ~UINT(ETO_PDY);
    recordedAdvances = recorded.data();
  } else {
    TShapedText t;
    RVShapeText(font, str, count, rtl, t);
    // Every unit's advance, the character extra taken in.
    std::vector<int32_t> unit;
    std::vector<int32_t> dy;
    if (dx) {
      unit.resize(count);
      if (options & ETO_PDY) {
        dy.resize(count);
        int32_t acc = 0;
        for (int i = 0; i < count; ++i) {
          unit[i] = dx[2 * i] + (TakesExtra(str, i) ? extra : 0);
          dy[i] = acc;
          acc -= dx[2 * i + 1];
        }
      } else {
        for (int i = 0; i < count; ++i) unit[i] = dx[i] + (TakesExtra(str, i) ? extra : 0);
      }
    } else {
      UnitWidths(t, str, count, extra, unit);
    }
    if (dx == nullptr && extra == 0) {
      req.Glyphs.reserve(t.Glyphs.size());
      double gx = 0;
      for (const TShapedGlyph& g : t.Glyphs) {
        req.Glyphs.push_back({g.Face, g.Glyph, gx + g.XOffset, double(-g.YOffset)});
        gx += g.Advance;
      }
      width = t.Width;
    } else {
      PlaceWithUnitAdvances(t, str, unit, dy.empty() ? nullptr : &dy, req, width);
    }
    if (dy.empty()) {
      // One advance a unit: vertical ones there are none (a request for them without advances
      // gives none).
      recordedOptions &= ~UINT(ETO_PDY);
      recorded.assign(unit.begin(), unit.end());
    } else {
      recorded.resize(size_t(count) * 2);
      for (int i = 0; i < count; ++i) {
        recorded[size_t(i) * 2] = unit[i];
        recorded[size_t(i) * 2 + 1] = dx[2 * i + 1];
      }
    }
    recordedAdvances = recorded.data();
  }
  // Positions far out (metafile records may hold any) saturate instead of wrapping round.
  auto sat = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  int32_t left = x;
  if ((align & TA_CENTER) == TA_CENTER)
    left = sat(int64_t(x) - width / 2);
  else if (align & TA_RIGHT)
    left = sat(int64_t(x) - width);
  int32_t baseline = sat(int64_t(y) + VerticalOffset(font, align));
  req.OriginX = left;
  req.BaselineY = baseline;
  req.Width = width;
  const TEXTMETRICW& tm = font.Metrics();
  const RECT cell{left, sat(int64_t(baseline) - tm.tmAscent), sat(int64_t(left) + width),
                  sat(int64_t(baseline) + tm.tmDescent)};
  if (rect && (options & ETO_OPAQUE)) {
    req.FillBack = true;
    req.BackColor = dc->State.BkColor;
    req.BackRect = *rect;
  } else if (dc->State.BkMode == OPAQUE && count > 0) {
    req.FillBack = true;
    req.BackColor = dc->State.BkColor;
    req.BackRect = cell;
    req.BackIsCell = true;
  }
  req.Escapement = font.LogFont().lfEscapement % 3600;
  req.RefX = x;
  req.RefY = y;
  if (rect && (options & ETO_CLIPPED)) {
    req.ClipToRect = true;
    req.ClipRect = *rect;
  }
  RECT bounds = cell;
  if (req.FillBack && !req.BackIsCell) bounds = req.BackRect;
  dc->Backend->RecordText(*dc, x, y, recordedOptions, rect, str, count, recordedAdvances, bounds);
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) != TA_CENTER) dc->State.CurPos.x = (align & TA_RIGHT) ? left : cell.right;
  }
  RVDrawTextRequest(dc, req);
  return TRUE;
}

}  // namespace

BOOL RVGetTextInkRows(HDC h, const WCHAR* str, int count, int* above, int* below) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !above || !below || count < 0 || (count > 0 && !str)) return FALSE;
  const TFontInstance& font = *FontOf(dc);
  if (font.LogFont().lfEscapement % 3600 != 0) return FALSE;
  auto scale = [&](const TFontFace* face) { return font.PixelsPerEm() / double(std::max(face->UnitsPerEm(), 1)); };
  // Text that needs no shaping: one glyph of the primary face a unit, on the baseline.
  int yMin = 0, yMax = 0;
  bool simple = true;
  for (int i = 0; i < count; ++i) {
    const uint32_t info = RVIsSimpleTextUnit(str[i]) ? font.SimpleCharInfo(str[i]) : 0xFFFFFFFFu;
    if (info == 0xFFFFFFFFu) {
      simple = false;
      break;
    }
    const TFontFace::TGlyphBox box = font.Face()->GlyphBox(info & 0xFFFF);
    yMin = std::min<int>(yMin, box.yMin);
    yMax = std::max<int>(yMax, box.yMax);
  }
  // Y downwards from the baseline, in the font's pixels, as the glyphs are drawn.
  double top = 0, bottom = 0;
  if (simple) {
    top = -yMax * scale(font.Face());
    bottom = -yMin * scale(font.Face());
  } else {
    TShapedText t;
    RVShapeText(font, str, count, false, t);
    for (const TShapedGlyph& g : t.Glyphs) {
      if (!g.Face) continue;
      const TFontFace::TGlyphBox box = g.Face->GlyphBox(g.Glyph);
      const double k = scale(g.Face);
      top = std::min(top, -double(g.YOffset) - box.yMax * k);
      bottom = std::max(bottom, -double(g.YOffset) - box.yMin * k);
    }
  }
  *above = static_cast<int>(std::ceil(-top));
  *below = static_cast<int>(std::ceil(bottom));
  return TRUE;
}

const TFontInstance* RVFontInstanceOfDC(HDC h) {
  TDC* dc = DCFromHandle(h);
  return dc ? FontOf(dc) : nullptr;
}

const TFontInstance* RVFontInstanceOfHandle(HFONT h) {
  TGdiFont* f = FontFromHandle(h);
  return f ? Realize(f) : nullptr;
}

BOOL TextOutW(HDC h, int x, int y, const WCHAR* str, int count) {
  TDC* dc = DCFromHandle(h);
  if (!dc || count < 0 || (count > 0 && !str)) return FALSE;
  return DrawText(dc, x, y, 0, nullptr, str, count, nullptr);
}

BOOL ExtTextOutW(HDC h, int x, int y, UINT options, const RECT* rect, const WCHAR* str, UINT count, const int* dx) {
  TDC* dc = DCFromHandle(h);
  if (!dc || count > 0x7FFFFFFF || (count > 0 && !str)) return FALSE;
  return DrawText(dc, x, y, options, rect, str, static_cast<int>(count), dx);
}

BOOL GetTextExtentPoint32W(HDC h, const WCHAR* str, int count, LPSIZE size) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !size || count < 0 || (count > 0 && !str)) return FALSE;
  if (count == 0) {  // no characters have no size, not even the font's height
    *size = SIZE{0, 0};
    return TRUE;
  }
  const TFontInstance& font = *FontOf(dc);
  size->cx = MeasureWidth(font, str, count, (dc->State.TextAlign & TA_RTLREADING) != 0, dc->State.CharExtra);
  size->cy = font.Metrics().tmHeight;
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC h, const WCHAR* str, int count, int maxExtent, int* fit, int* dx, LPSIZE size) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !size || count < 0 || (count > 0 && !str)) return FALSE;
  if (count == 0) {  // as GetTextExtentPoint32W: nothing fits and nothing has a size
    if (fit) *fit = 0;
    *size = SIZE{0, 0};
    return TRUE;
  }
  const TFontInstance& font = *FontOf(dc);
  int extra = dc->State.CharExtra;
  bool rtl = (dc->State.TextAlign & TA_RTLREADING) != 0;
  int64_t prev = 0, shift = 0;
  int nfit = 0;
  bool stop = false;
  // Takes unit i, the units up to it X wide.
  auto step = [&](int i, int64_t X) {
    int64_t w = X - prev;
    prev = X;
    if (extra != 0 && TakesExtra(str, i) && w > 0) shift += extra;
    int64_t e = X + shift;
    if (dx) dx[i] = static_cast<int>(e);
    // A negative maximum sets no limit: the whole string fits.
    if (!stop && (maxExtent < 0 || e <= maxExtent))
      nfit = i + 1;
    else
      stop = true;
  };
  // Text that needs no shaping, as most is, is measured unit by unit straight into the answer.
  int i = 0;
  if (!rtl)
    for (int64_t x = 0; i < count; ++i) {
      const uint32_t info = RVIsSimpleTextUnit(str[i]) ? font.SimpleCharInfo(str[i]) : 0xFFFFFFFFu;
      if (info == 0xFFFFFFFFu) break;
      x += info >> 16;
      step(i, x);
    }
  if (i < count) {
    // Kept between calls: every hit test and caret line measures a run (a buffer grown by a long
    // text is let go afterwards).
    thread_local std::vector<int32_t> ext;
    RVTextExtents(font, str, count, rtl, ext);
    struct TRelease {
      std::vector<int32_t>& Ext;
      ~TRelease() {
        if (Ext.capacity() > 4096) std::vector<int32_t>().swap(Ext);
      }
    } release{ext};
    prev = shift = 0;
    nfit = 0;
    stop = false;
    for (i = 0; i < count; ++i) step(i, ext[i]);
  }
  if (fit) *fit = nfit;
  size->cx = static_cast<LONG>(prev + shift);
  size->cy = font.Metrics().tmHeight;
  return TRUE;
}

namespace {

// An outline font is digitized for the device it is realized on: its aspect is the resolution.
void SetDigitizedAspect(TDC* dc, TEXTMETRICW& tm) {
  tm.tmDigitizedAspectX = dc->Backend ? dc->Backend->PixelsPerInchX() : 96;
  tm.tmDigitizedAspectY = dc->Backend ? dc->Backend->PixelsPerInchY() : 96;
}

}  // namespace

BOOL GetTextMetricsW(HDC h, TEXTMETRICW* tm) {
  TDC* dc = DCFromHandle(h);
  if (!dc || !tm) return FALSE;
  *tm = FontOf(dc)->Metrics();
  SetDigitizedAspect(dc, *tm);
  return TRUE;
}

UINT GetOutlineTextMetricsW(HDC h, UINT size, OUTLINETEXTMETRICW* otm) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return 0;
  UINT result = FontOf(dc)->OutlineMetrics(size, otm);
  if (result != 0 && otm) SetDigitizedAspect(dc, otm->otmTextMetrics);
  return result;
}

DWORD GetCharacterPlacementW(HDC h, const WCHAR* str, int count, int maxExtent, GCP_RESULTSW* results,
                             DWORD flags) {
  TDC* dc = DCFromHandle(h);
  if (!dc || count < 0 || (count > 0 && !str)) return 0;
  return RVGetCharacterPlacement(*FontOf(dc), str, count, maxExtent, results, flags,
                                 (dc->State.TextAlign & TA_RTLREADING) != 0, dc->State.CharExtra);
}

DWORD GetFontLanguageInfo(HDC h) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return GCP_ERROR;
  return RVFontLanguageInfo(*FontOf(dc));
}

int GetTextFaceW(HDC h, int count, WCHAR* name) {
  TDC* dc = DCFromHandle(h);
  if (!dc) return 0;
  const UnicodeString& fam = FontOf(dc)->Face()->FamilyName;
  int need = static_cast<int>(fam.size()) + 1;
  if (!name) return need;
  if (count <= 0) return 0;
  int n = std::min(count - 1, static_cast<int>(fam.size()));
  std::copy(fam.begin(), fam.begin() + n, name);
  name[n] = 0;
  return n + 1;
}

BOOL GetStringTypeExW(DWORD locale, DWORD infoType, const WCHAR* str, int count, WORD* charType) {
  if (count == -1 && str) {
    count = 0;
    while (str[count]) ++count;
    ++count;
  }
  return RVGetStringTypeEx(locale, infoType, str, count, charType) ? TRUE : FALSE;
}
