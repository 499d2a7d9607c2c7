// Script strings: one analysed run (shaped glyphs, clusters, visual order, logical widths) with
// tabs, hot-key prefixes, clipping and given widths, measured, hit-tested and drawn as one
// piece. The complex-script graphic interface works on these.
#pragma once

#include "FontTypes.h"
#include "WinError.h"
#include "WinGdi.h"

struct TScriptStringData;
using SCRIPT_STRING_ANALYSIS = TScriptStringData*;

// Analysis flags.
constexpr DWORD SSA_PASSWORD = 0x00000001, SSA_TAB = 0x00000002, SSA_CLIP = 0x00000004,
                SSA_FIT = 0x00000008, SSA_DZWG = 0x00000010, SSA_FALLBACK = 0x00000020,
                SSA_BREAK = 0x00000040, SSA_GLYPHS = 0x00000080, SSA_RTL = 0x00000100,
                SSA_GCP = 0x00000200, SSA_HOTKEY = 0x00000400, SSA_METAFILE = 0x00000800,
                SSA_LINK = 0x00001000, SSA_HIDEHOTKEY = 0x00002000,
                SSA_HOTKEYONLY = 0x00002400, SSA_FULLMEASURE = 0x04000000,
                SSA_LPKANSIFALLBACK = 0x08000000, SSA_PIDX = 0x10000000,
                SSA_LAYOUTRTL = 0x20000000, SSA_DONTGLYPH = 0x40000000,
                SSA_NOKASHIDA = 0x80000000;

struct SCRIPT_TABDEF {
  int cTabStops = 0;
  int iScale = 0;
  int* pTabStops = nullptr;
  int iTabOrigin = 0;
};

// Itemizing controls and state; accepted and not used (the shaper resolves levels itself).
struct SCRIPT_CONTROL {
  DWORD Bits = 0;
};
struct SCRIPT_STATE {
  WORD Bits = 0;
};

// Analyses Count units of String (UTF-16 when Charset is -1) with the font of the context.
// Glyphs is the glyph-buffer size the caller offers; a run needing more fails with
// E_OUTOFMEMORY. ReqWidth clips (SSA_CLIP) at that width; Dx gives the logical width of every
// unit; TabDef sets tab stops (SSA_TAB).
HRESULT ScriptStringAnalyse(HDC dc, const void* string, int count, int glyphs, int charset, DWORD flags,
                            int reqWidth, SCRIPT_CONTROL* control, SCRIPT_STATE* state, const int* dx,
                            SCRIPT_TABDEF* tabDef, const BYTE* inClass, SCRIPT_STRING_ANALYSIS* ssa);
HRESULT ScriptStringFree(SCRIPT_STRING_ANALYSIS* ssa);
const SIZE* ScriptString_pSize(SCRIPT_STRING_ANALYSIS ssa);
const int* ScriptString_pcOutChars(SCRIPT_STRING_ANALYSIS ssa);
HRESULT ScriptStringCPtoX(SCRIPT_STRING_ANALYSIS ssa, int cp, BOOL trailing, int* x);
HRESULT ScriptStringXtoCP(SCRIPT_STRING_ANALYSIS ssa, int x, int* cp, int* trailing);
HRESULT ScriptStringGetLogicalWidths(SCRIPT_STRING_ANALYSIS ssa, int* dx);
HRESULT ScriptStringGetOrder(SCRIPT_STRING_ANALYSIS ssa, UINT* order);
// Draws the analysis on the context it was made for, (X, Y) the top left of the string (or its
// baseline under TA_BASELINE); ETO_OPAQUE fills the string's box with the background colour.
HRESULT ScriptStringOut(SCRIPT_STRING_ANALYSIS ssa, int x, int y, UINT options, const RECT* rect, int minSel,
                        int maxSel, BOOL disabled);
