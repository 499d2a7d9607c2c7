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

// Platform-internal: the realized font of a device context (its selected font, or the default
// font when none is selected); never nullptr for a live context.
class TFontInstance;
struct HDC__;
const TFontInstance* RVFontInstanceOfDC(HDC dc);
const TFontInstance* RVFontInstanceOfHandle(HFONT font);
