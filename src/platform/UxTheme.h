// The desktop's visual-style (theme) library. This platform has none: LoadVisualStyleLibrary
// answers nullptr, so every entry point that a caller looks up stays nullptr and drawing takes its
// plain, non-themed paths. The declarations below give the entry points their signatures, so that
// code that calls them when they are bound compiles unchanged.
#pragma once

#include <cstdint>

#include "System.h"

// The same handle and record types as the device-context layer declares (identical aliases may be
// repeated); only pointers to the records are used here.
using BOOL = int32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using HRESULT = int32_t;
struct HDC__;
using HDC = HDC__*;
using HWND = void*;
struct RECT;
struct SIZE;

using HTHEME = void*;
// The part-size kinds of GetThemePartSize (documented values).
enum THEMESIZE : int32_t { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

using TIsThemeActive = BOOL (*)();
using TIsAppThemed = BOOL (*)();
using TOpenThemeData = HTHEME (*)(HWND wnd, const char16_t* classList);
using TCloseThemeData = HRESULT (*)(HTHEME theme);
using TDrawThemeParentBackground = HRESULT (*)(HWND wnd, HDC dc, const RECT* rect);
using TDrawThemeText = HRESULT (*)(HTHEME theme, HDC dc, int32_t partId, int32_t stateId,
                                   const char16_t* text, int32_t charCount, DWORD textFlags,
                                   DWORD textFlags2, const RECT* rect);
using TDrawThemeEdge = HRESULT (*)(HTHEME theme, HDC dc, int32_t partId, int32_t stateId,
                                   const RECT* destRect, UINT edge, UINT flags, RECT* contentRect);
using TDrawThemeBackground = HRESULT (*)(HTHEME theme, HDC dc, int32_t partId, int32_t stateId,
                                         const RECT* rect, const RECT* clipRect);
using TIsThemeBackgroundPartiallyTransparent = BOOL (*)(HTHEME theme, int32_t partId, int32_t stateId);
using TGetThemeRect = HRESULT (*)(HTHEME theme, int32_t partId, int32_t stateId, int32_t propId,
                                  RECT* rect);
using TGetThemePartSize = HRESULT (*)(HTHEME theme, HDC dc, int32_t partId, int32_t stateId,
                                      const RECT* rect, THEMESIZE size, SIZE* result);

struct TVisualStyleLibrary;
using HVISUALSTYLELIB = TVisualStyleLibrary*;

// Loads the visual-style library of that name; nullptr when the desktop has none (always, here).
HVISUALSTYLELIB LoadVisualStyleLibrary(const UnicodeString& libraryName);
// The entry point of that name in a loaded library; nullptr when it is missing or lib is nullptr.
void* GetVisualStyleProcAddress(HVISUALSTYLELIB lib, const char* procName);
// Frees a library that LoadVisualStyleLibrary loaded; nullptr is ignored.
void FreeVisualStyleLibrary(HVISUALSTYLELIB lib);
