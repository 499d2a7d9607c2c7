// Text on device contexts: the platform's text output and measuring calls, text metrics,
// character placement and character types, all through the one font engine and shaper, so that
// what is measured is what is drawn.
#pragma once

#include "FontTypes.h"
#include "WinGdi.h"

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* str, int count);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* str, UINT count,
                 const int* dx);
BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* str, int count, LPSIZE size);
BOOL GetTextExtentExPointW(HDC dc, const WCHAR* str, int count, int maxExtent, int* fit, int* dx,
                           LPSIZE size);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm);
UINT GetOutlineTextMetricsW(HDC dc, UINT size, OUTLINETEXTMETRICW* otm);
DWORD GetCharacterPlacementW(HDC dc, const WCHAR* str, int count, int maxExtent, GCP_RESULTSW* results,
                             DWORD flags);
DWORD GetFontLanguageInfo(HDC dc);
int GetTextFaceW(HDC dc, int count, WCHAR* name);
BOOL GetStringTypeExW(DWORD locale, DWORD infoType, const WCHAR* str, int count, WORD* charType);

// Formatted text in a rectangle, as the window system draws captions and notices: lines end at
// CR, LF or CR LF; with DT_WORDBREAK they also wrap between words (a word wider than the
// rectangle alone on its line is cut between characters), the spaces at a wrap being dropped;
// "&" marks the next character as underlined ("&&" is one "&") unless DT_NOPREFIX. Lines are
// the font's height apart (plus its external leading with DT_EXTERNALLEADING) and clipped to
// the rectangle unless DT_NOCLIP. DT_CALCRECT draws nothing and sets the rectangle's right and
// bottom to what the text covers. count -1: up to the terminating zero. The answer is the height
// of the text (0 on failure).
constexpr UINT DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100,
               DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800;
int DrawTextW(HDC dc, const WCHAR* str, int count, RECT* rect, UINT format);

// How far the glyphs of a string, as TextOutW would draw them in the context's font, reach above
// and below the baseline: the rows their outlines cover, in logical units, rounded out
// (antialiasing and hinting can add a pixel; underline and strike-out lines not counted). FALSE
// for turned text.
BOOL RVGetTextInkRows(HDC dc, const WCHAR* str, int count, int* above, int* below);

// Platform-internal: the realized font of a device context (its selected font, or the default
// font when none is selected); never nullptr for a live context.
class TFontInstance;
struct HDC__;
const TFontInstance* RVFontInstanceOfDC(HDC dc);
const TFontInstance* RVFontInstanceOfHandle(HFONT font);
