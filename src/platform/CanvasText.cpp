// The text operations of the canvas, through the canvas font and the text calls of the device
// context.
#include "FontTypes.h"
#include "GdiText.h"
#include "Graphics.h"

void TCanvas::TextOut(Integer x, Integer y, const UnicodeString& text) {
  Changing();
  RequiredState(false, true, true);
  ExtTextOutW(GetHandle(), x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  // The current position moves to the right end of the text: a text 40 wide drawn at x = 10 leaves
  // it at 50, with y unchanged.
  MoveTo(x + TextWidth(text), y);
  Changed();
}

void TCanvas::TextRect(const TRect& r, Integer x, Integer y, const UnicodeString& text) {
  Changing();
  RequiredState(false, true, true);
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  UINT options = ETO_CLIPPED;
  // With ETO_OPAQUE the whole rectangle gets the background colour, also where no character falls;
  // with a clear brush what was there shows through.
  if (Brush()->GetStyle() != bsClear) options |= ETO_OPAQUE;
  ExtTextOutW(GetHandle(), x, y, options, &rc, text.data(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

TSize TCanvas::TextExtent(const UnicodeString& text) {
  RequiredState(false, false, true);
  // Starts at zero, so that a call that fills nothing in yields an empty extent.
  SIZE sz{0, 0};
  GetTextExtentPoint32W(GetHandle(), text.data(), static_cast<int>(text.size()), &sz);
  return TSize(sz.cx, sz.cy);
}

Integer TCanvas::TextWidth(const UnicodeString& text) { return TextExtent(text).cx; }

Integer TCanvas::TextHeight(const UnicodeString& text) { return TextExtent(text).cy; }
