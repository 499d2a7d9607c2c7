// Script strings on the shaper.
#include "ScriptString.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "DCInternal.h"
#include "FontEngine.h"
#include "GdiText.h"
#include "TextDraw.h"
#include "TextShaper.h"

struct TScriptStringData {
  HDC DC = nullptr;
  const TFontInstance* Font = nullptr;
  // The analysis outlives the font object it was made with when the caller frees that first.
  std::shared_ptr<TFontInstance> FontHold;
  std::u16string Text;     // the analysed units (clipped)
  TShapedText Shaped;
  SIZE Size{0, 0};
  int OutChars = 0;
  bool RTL = false;
  std::vector<int32_t> HotkeyUnits;  // units shown underlined
};

namespace {

// Tab stops: the given ones (scaled by iScale/4 when iScale is set), then every eight average
// character widths.
int NextTabStop(const SCRIPT_TABDEF* tab, const TFontInstance& font, int x) {
  int origin = tab ? tab->iTabOrigin : 0;
  int rel = x - origin;
  if (tab && tab->cTabStops > 0 && tab->pTabStops) {
    int scale = tab->iScale;
    auto stop = [&](int v) { return scale > 0 ? v * scale / 4 : v; };
    if (tab->cTabStops == 1) {
      int step = stop(tab->pTabStops[0]);
      if (step > 0) return origin + (rel / step + 1) * step;
    } else {
      for (int i = 0; i < tab->cTabStops; ++i)
        if (stop(tab->pTabStops[i]) > rel) return origin + stop(tab->pTabStops[i]);
    }
  }
  int step = std::max(1, 8 * font.Metrics().tmAveCharWidth);
  return origin + (rel / step + 1) * step;
}

}  // namespace

HRESULT ScriptStringAnalyse(HDC dc, const void* string, int count, int glyphs, int charset, DWORD flags,
                            int reqWidth, SCRIPT_CONTROL*, SCRIPT_STATE*, const int* dx, SCRIPT_TABDEF* tabDef,
                            const BYTE*, SCRIPT_STRING_ANALYSIS* ssa) {
  if (!ssa) return E_INVALIDARG;
  *ssa = nullptr;
  if (!string || count <= 0 || charset != -1) return E_INVALIDARG;
  const TFontInstance* font = RVFontInstanceOfDC(dc);
  if (!font) return E_INVALIDARG;
  auto data = std::make_unique<TScriptStringData>();
  data->DC = dc;
  data->FontHold = TFontInstance::Get(font->LogFont());
  data->Font = data->FontHold.get();
  font = data->Font;
  data->RTL = (flags & SSA_RTL) != 0;
  const char16_t* src = static_cast<const char16_t*>(string);
  data->Text.assign(src, src + count);
  std::u16string& text = data->Text;
  std::vector<int32_t> given;
  if (dx) given.assign(dx, dx + count);

  // Hot-key prefixes: "&x" shows x underlined (only hidden with SSA_HIDEHOTKEY), "&&" shows one
  // "&"; the prefix takes no room.
  std::vector<uint8_t> hidden(count, 0);
  if (flags & (SSA_HOTKEY | SSA_HIDEHOTKEY)) {
    for (int i = 0; i < count; ++i) {
      if (text[i] != u'&') continue;
      hidden[i] = 1;
      if (i + 1 < count) {
        if (text[i + 1] != u'&' && !(flags & SSA_HIDEHOTKEY)) data->HotkeyUnits.push_back(i + 1);
        ++i;  // the next unit is shown as it is (also a second "&")
      }
    }
  }
  // Tabs take no glyph of their own; their room is set below.
  auto shape = [&](int n) {
    std::u16string shown = text.substr(0, n);
    for (int i = 0; i < n; ++i)
      if (hidden[i] || ((flags & SSA_TAB) && shown[i] == u'\t')) shown[i] = 0x200B;
    RVShapeText(*font, shown.data(), n, data->RTL, data->Shaped);
    TShapedText& t = data->Shaped;
    bool changed = false;
    for (TShapedGlyph& g : t.Glyphs) {
      int c = g.Cluster;
      if (hidden[c] || shown[c] == 0x200B) {
        g.Advance = 0;
        g.Glyph = 0xFFFFFFFFu;  // not drawn
        changed = true;
      }
    }
    if (!given.empty()) {
      // Given widths: every character group (a letter with its combining marks, or a cluster)
      // takes the sum of its units' widths. Its glyphs keep their places from the group's start,
      // so that marks stay on their letters and added space falls after the last mark: on the
      // last glyph's advance, and for a right-to-left group on its left, the glyphs moving right.
      std::vector<int32_t> group;
      RVCharacterGroups(shown.data(), n, t, group);
      std::vector<int64_t> sum(n, 0);
      for (int i = 0; i < n; ++i) sum[group[i]] += given[i];
      std::vector<uint8_t> placed(n, 0);
      auto groupOf = [&](size_t k) { return group[t.Glyphs[k].Cluster]; };
      for (size_t k = 0; k < t.Glyphs.size();) {
        const int32_t g = groupOf(k);
        size_t e = k;
        int64_t adv = 0;
        while (e < t.Glyphs.size() && groupOf(e) == g) adv += t.Glyphs[e++].Advance;
        // A group met again (its glyphs apart in display order) has had its width already.
        const int64_t extra = placed[g] ? 0 : sum[g] - adv;
        placed[g] = 1;
        t.Glyphs[e - 1].Advance += static_cast<int32_t>(extra);
        if ((t.Levels[g] & 1) && extra > 0)
          for (size_t q = k; q < e; ++q) t.Glyphs[q].XOffset += static_cast<int32_t>(extra);
        k = e;
      }
      changed = true;
    }
    if (flags & SSA_TAB) {
      // Walking in display order, each tab stretches to the next stop.
      int x = 0;
      for (TShapedGlyph& g : t.Glyphs) {
        if (text[g.Cluster] == u'\t' && given.empty()) {
          g.Advance = NextTabStop(tabDef, *font, x) - x;
          changed = true;
        }
        x += g.Advance;
      }
    }
    if (changed) RVRecomputeEdges(shown.data(), n, t, given.empty() ? nullptr : given.data());
  };
  shape(count);
  int n = count;
  if ((flags & SSA_CLIP) && reqWidth >= 0) {
    // Clip in logical order to what fits, a cluster (one glyph group: a Thai vowel with its
    // consonant, a Devanagari conjunct) whole or not at all.
    const TShapedText& t = data->Shaped;
    int64_t sum = 0;
    int fit = 0;
    for (int i = 0; i < count;) {
      int j = i + 1;
      while (j < count && t.CharGlyph[j] == t.CharGlyph[i]) ++j;
      for (int u = i; u < j; ++u) sum += t.LogicalWidth(u);
      if (sum > reqWidth) break;
      fit = j;
      i = j;
    }
    if (fit < count) {
      n = fit;
      text.resize(n);
      hidden.resize(n);
      if (!given.empty()) given.resize(n);
      data->HotkeyUnits.erase(std::remove_if(data->HotkeyUnits.begin(), data->HotkeyUnits.end(),
                                             [&](int32_t u) { return u >= n; }),
                              data->HotkeyUnits.end());
      if (n > 0) shape(n);
      else data->Shaped = TShapedText();
    }
  }
  if (glyphs > 0 && data->Shaped.Glyphs.size() > static_cast<size_t>(glyphs)) return E_OUTOFMEMORY;
  data->OutChars = n;
  data->Size.cx = data->Shaped.Width;
  data->Size.cy = font->Metrics().tmHeight;
  *ssa = data.release();
  return S_OK;
}

HRESULT ScriptStringFree(SCRIPT_STRING_ANALYSIS* ssa) {
  if (!ssa) return E_INVALIDARG;
  delete *ssa;
  *ssa = nullptr;
  return S_OK;
}

const SIZE* ScriptString_pSize(SCRIPT_STRING_ANALYSIS ssa) { return ssa ? &ssa->Size : nullptr; }

const int* ScriptString_pcOutChars(SCRIPT_STRING_ANALYSIS ssa) { return ssa ? &ssa->OutChars : nullptr; }

HRESULT ScriptStringCPtoX(SCRIPT_STRING_ANALYSIS ssa, int cp, BOOL trailing, int* x) {
  if (!ssa || !x) return E_INVALIDARG;
  const TShapedText& t = ssa->Shaped;
  if (cp < 0) return E_INVALIDARG;
  if (cp >= t.Length()) {
    // Past the end: the end of the string in its reading direction.
    *x = ssa->RTL ? 0 : t.Width;
    return cp == t.Length() ? S_OK : E_INVALIDARG;
  }
  *x = trailing ? t.TrailingEdge(cp) : t.LeadingEdge(cp);
  return S_OK;
}

HRESULT ScriptStringXtoCP(SCRIPT_STRING_ANALYSIS ssa, int x, int* cp, int* trailing) {
  if (!ssa || !cp || !trailing) return E_INVALIDARG;
  const TShapedText& t = ssa->Shaped;
  int n = t.Length();
  if (n == 0 || x < 0) {
    *cp = ssa->RTL ? n : -1;
    *trailing = ssa->RTL ? 0 : 1;
    return S_OK;
  }
  if (x >= t.Width) {
    *cp = ssa->RTL ? -1 : n;
    *trailing = ssa->RTL ? 1 : 0;
    return S_OK;
  }
  for (int i = 0; i < n; ++i) {
    if (t.CharLeft[i] <= x && x < t.CharRight[i]) {
      *cp = i;
      bool leftHalf = (x - t.CharLeft[i]) * 2 < (t.CharRight[i] - t.CharLeft[i]);
      *trailing = (leftHalf == t.IsRTL(i)) ? 1 : 0;
      return S_OK;
    }
  }
  *cp = n;
  *trailing = 0;
  return S_OK;
}

HRESULT ScriptStringGetLogicalWidths(SCRIPT_STRING_ANALYSIS ssa, int* dx) {
  if (!ssa || !dx) return E_INVALIDARG;
  for (int i = 0; i < ssa->Shaped.Length(); ++i) dx[i] = ssa->Shaped.LogicalWidth(i);
  return S_OK;
}

HRESULT ScriptStringGetOrder(SCRIPT_STRING_ANALYSIS ssa, UINT* order) {
  if (!ssa || !order) return E_INVALIDARG;
  for (int i = 0; i < ssa->Shaped.Length(); ++i) order[i] = static_cast<UINT>(ssa->Shaped.CharGlyph[i]);
  return S_OK;
}

HRESULT ScriptStringOut(SCRIPT_STRING_ANALYSIS ssa, int x, int y, UINT options, const RECT* rect, int, int, BOOL) {
  if (!ssa) return E_INVALIDARG;
  TDC* dc = DCFromHandle(ssa->DC);
  if (!dc) return E_INVALIDARG;
  const TFontInstance& font = *ssa->Font;
  const TEXTMETRICW& tm = font.Metrics();
  TTextDrawRequest req;
  req.Font = &font;
  req.Color = dc->State.TextColor;
  double gx = 0;
  for (const TShapedGlyph& g : ssa->Shaped.Glyphs) {
    if (g.Glyph != 0xFFFFFFFFu) req.Glyphs.push_back({g.Face, g.Glyph, gx + g.XOffset, double(-g.YOffset)});
    gx += g.Advance;
  }
  UINT align = dc->State.TextAlign;
  int baseline = (align & TA_BASELINE) == TA_BASELINE ? y : (align & TA_BOTTOM) ? y - tm.tmDescent : y + tm.tmAscent;
  req.OriginX = x;
  req.BaselineY = baseline;
  req.Width = ssa->Shaped.Width;
  if (options & ETO_OPAQUE) {
    req.FillBack = true;
    req.BackColor = dc->State.BkColor;
    req.BackRect = rect ? *rect : RECT{x, baseline - tm.tmAscent, x + req.Width, baseline + tm.tmDescent};
  }
  if (rect && (options & ETO_CLIPPED)) {
    req.ClipToRect = true;
    req.ClipRect = *rect;
  }
  for (int32_t u : ssa->HotkeyUnits) req.Underlines.emplace_back(ssa->Shaped.CharLeft[u], ssa->Shaped.CharRight[u]);
  RVDrawTextRequest(dc, req);
  return S_OK;
}
