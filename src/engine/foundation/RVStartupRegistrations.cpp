/*
 * Holds the process-wide clipboard format ids and visual-style entry points and fills them in.
 * Binding first undoes an earlier binding, then loads the library and looks its functions up by
 * name. The pointers are meaningful just while that library stays loaded, so they are set after
 * loading and cleared before freeing. The clipboard ids do not depend on any of this.
 */
#include "RVStartupRegistrations.h"

TClipboardFormat RVClipboardFormatRVF = 0;
TClipboardFormat RVClipboardFormatRTF = 0;
TClipboardFormat RVClipboardFormatURL = 0;
TClipboardFormat RVClipboardFormatURLW = 0;
TClipboardFormat RVClipboardFormatHTML = 0;

TIsThemeActive IsThemeActive = nullptr;
TIsAppThemed IsAppThemed = nullptr;
TOpenThemeData OpenThemeData = nullptr;
TCloseThemeData CloseThemeData = nullptr;
TDrawThemeParentBackground DrawThemeParentBackground = nullptr;
TDrawThemeText DrawThemeText = nullptr;
TDrawThemeEdge DrawThemeEdge = nullptr;
TDrawThemeBackground DrawThemeBackground = nullptr;
TIsThemeBackgroundPartiallyTransparent IsThemeBackgroundPartiallyTransparent = nullptr;
TGetThemeRect GetThemeRect = nullptr;
TGetThemePartSize GetThemePartSize = nullptr;
HVISUALSTYLELIB RVThemeLibrary = nullptr;

namespace {

// This list and the Bind calls have to cover the same pointers: one bound but not cleared here
// would outlive the library.
void ClearThemeEntryPoints() {
  IsThemeActive = nullptr;
  IsAppThemed = nullptr;
  OpenThemeData = nullptr;
  CloseThemeData = nullptr;
  DrawThemeParentBackground = nullptr;
  DrawThemeText = nullptr;
  DrawThemeEdge = nullptr;
  DrawThemeBackground = nullptr;
  IsThemeBackgroundPartiallyTransparent = nullptr;
  GetThemeRect = nullptr;
  GetThemePartSize = nullptr;
}

template <typename F>
void Bind(F& entry, const char* name) {
  // The cast relies on F being the exported function's real signature, which nothing checks;
  // RVThemeLibrary must already be loaded.
  entry = reinterpret_cast<F>(GetVisualStyleProcAddress(RVThemeLibrary, name));
}

}  // namespace

void RVBindVisualStyles() {
  // The library exists from the first desktop generation that has visual styles on; every
  // generation this program runs on is later than that, so the binding is always attempted.
  RVUnbindVisualStyles();
  RVThemeLibrary = LoadVisualStyleLibrary(u"uxtheme.dll");
  if (!RVThemeLibrary) return;
  Bind(IsThemeActive, "IsThemeActive");
  Bind(IsAppThemed, "IsAppThemed");
  Bind(OpenThemeData, "OpenThemeData");
  Bind(CloseThemeData, "CloseThemeData");
  Bind(DrawThemeParentBackground, "DrawThemeParentBackground");
  Bind(DrawThemeText, "DrawThemeText");
  Bind(DrawThemeEdge, "DrawThemeEdge");
  Bind(DrawThemeBackground, "DrawThemeBackground");
  Bind(IsThemeBackgroundPartiallyTransparent, "IsThemeBackgroundPartiallyTransparent");
  Bind(GetThemeRect, "GetThemeRect");
  Bind(GetThemePartSize, "GetThemePartSize");
}

void RVUnbindVisualStyles() {
  // The pointers go first, so that none leads into a library already freed. With no library loaded
  // nothing is freed, and a second call changes nothing.
  ClearThemeEntryPoints();
  if (RVThemeLibrary) FreeVisualStyleLibrary(RVThemeLibrary);
  RVThemeLibrary = nullptr;
}

void RVRegisterClipboardFormats() {
  RVClipboardFormatRVF = RegisterClipboardFormat(u"VazeVeda Format");
  RVClipboardFormatRTF = RegisterClipboardFormat(u"Rich Text Format");
  RVClipboardFormatURL = RegisterClipboardFormat(u"UniformResourceLocator");
  RVClipboardFormatURLW = RegisterClipboardFormat(u"UniformResourceLocatorW");
  RVClipboardFormatHTML = RegisterClipboardFormat(u"HTML Format");
}
