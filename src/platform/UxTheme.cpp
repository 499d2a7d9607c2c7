#include "UxTheme.h"

// The Linux desktop has no visual-style library that draws the desktop's own controls with
// these calls; controls draw themselves plainly, which is the path the callers take when nothing
// is bound.
HVISUALSTYLELIB LoadVisualStyleLibrary(const UnicodeString&) { return nullptr; }

void* GetVisualStyleProcAddress(HVISUALSTYLELIB lib, const char*) { return nullptr; }

void FreeVisualStyleLibrary(HVISUALSTYLELIB) {}
