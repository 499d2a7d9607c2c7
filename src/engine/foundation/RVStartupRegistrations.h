// What the engine registers with the platform before any window exists: its clipboard formats and
// the binding of the visual-style library. Both are set once at start-up and stay for the life of
// the process.
#pragma once

#include "Clipbrd.h"
#include "UxTheme.h"

// The engine's clipboard formats ("VazeVeda Format", "Rich Text Format", "UniformResourceLocator",
// "UniformResourceLocatorW", "HTML Format"); 0 until RVRegisterClipboardFormats has run.
extern TClipboardFormat RVClipboardFormatRVF;
extern TClipboardFormat RVClipboardFormatRTF;
extern TClipboardFormat RVClipboardFormatURL;
extern TClipboardFormat RVClipboardFormatURLW;
extern TClipboardFormat RVClipboardFormatHTML;

// The visual-style entry points; nullptr unless bound. A caller tests the pointer and draws
// plainly when it is nullptr.
extern TIsThemeActive IsThemeActive;
extern TIsAppThemed IsAppThemed;
extern TOpenThemeData OpenThemeData;
extern TCloseThemeData CloseThemeData;
extern TDrawThemeParentBackground DrawThemeParentBackground;
extern TDrawThemeText DrawThemeText;
extern TDrawThemeEdge DrawThemeEdge;
extern TDrawThemeBackground DrawThemeBackground;
extern TIsThemeBackgroundPartiallyTransparent IsThemeBackgroundPartiallyTransparent;
extern TGetThemeRect GetThemeRect;
extern TGetThemePartSize GetThemePartSize;
// The library the entry points came from; nullptr when none was loaded.
extern HVISUALSTYLELIB RVThemeLibrary;

// Clears the entry points, loads the visual-style library and looks up each entry point by name;
// a missing one stays nullptr, and all stay nullptr when the library cannot be loaded.
void RVBindVisualStyles();
// Frees the library when it was loaded and clears the entry points.
void RVUnbindVisualStyles();
// Registers the five clipboard formats, in their order, and keeps their ids.
void RVRegisterClipboardFormats();
