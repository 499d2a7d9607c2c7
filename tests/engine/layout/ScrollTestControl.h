// A scroller over a tall picture that depends only on document coordinates (bands 4 pixels high
// by document y, columns 50 pixels wide by document x), so that what its window shows can be
// compared with a full repaint at the same position. It records the scroll codes it receives.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "Graphics.h"
#include "RVScroll.h"
#include "WinUser.h"

class TStripeScroller : public TRVScroller {
 public:
  using TRVScroller::TRVScroller;
  Integer DocWidth = 1500, DocHeight = 20000;
  std::vector<WORD> VCodes, HCodes;
  Integer Paints = 0;
  LRESULT DlgCode = -1;        // -1: the scroller's own answer
  bool FocusOnClick = true;    // as the viewer's mouse handling takes the focus
  bool FormatOnResize = false;  // as the viewer does: the area follows the size, all is repainted

  static TColor ColorAt(Integer docX, Integer docY) {
    Integer band = docY / 4, col = docX / 50;
    return static_cast<TColor>(RGB(BYTE(band * 37), BYTE(band * 91 + col * 17), BYTE(col * 53 + band * 5)));
  }
  void Format() { UpdateScrollBars(DocWidth, DocHeight / VSmallStep(), true, true); }

  using TRVScroller::DoMouseWheelDown;
  using TRVScroller::DoMouseWheelUp;

 protected:
  void Paint() override {
    ++Paints;
    TCanvas* c = Canvas();
    TRect r = c->GetClipRect();
    Integer top = VPos * VSmallStep();
    for (Integer y = r.Top; y < r.Bottom;) {
      Integer docY = y + top;
      Integer yEnd = std::min(r.Bottom, (docY / 4 + 1) * 4 - top);
      for (Integer x = r.Left; x < r.Right;) {
        Integer docX = x + HPos;
        Integer xEnd = std::min(r.Right, (docX / 50 + 1) * 50 - HPos);
        c->Brush()->SetColor(ColorAt(docX, docY));
        c->FillRect(TRect(x, y, xEnd, yEnd));
        x = xEnd;
      }
      y = yEnd;
    }
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_VSCROLL) VCodes.push_back(LOWORD(m.WParam));
    if (m.Msg == WM_HSCROLL) HCodes.push_back(LOWORD(m.WParam));
    if (m.Msg == WM_GETDLGCODE && DlgCode >= 0) {
      m.Result = DlgCode;
      return;
    }
    TRVScroller::Dispatch(m);
  }
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override {
    if (FocusOnClick && CanFocus()) SetFocus();
    TRVScroller::MouseDown(Button, Shift, X, Y);
  }
  void Resize() override {
    TRVScroller::Resize();
    if (!FormatOnResize) return;
    Format();
    Invalidate();
  }
};

// A colour as Snapshot gives it.
inline uint32_t PixelOf(TColor c) {
  COLORREF rgb = ColorToRGB(c);
  return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

// The client area as the window shows it, one 0x00RRGGBB value a pixel.
inline std::vector<uint32_t> Snapshot(TWinControl* control) {
  HWND h = control->Handle();
  RECT r;
  GetClientRect(h, &r);
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(r.right, r.bottom);
  HDC dc = GetDC(h);
  BitBlt(bmp.Canvas()->GetHandle(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
  ReleaseDC(h, dc);
  std::vector<uint32_t> px(size_t(r.right) * size_t(r.bottom));
  for (Integer y = 0; y < r.bottom; ++y) {
    std::memcpy(&px[size_t(y) * r.right], bmp.ScanLine(y), size_t(r.right) * 4);
    for (Integer x = 0; x < r.right; ++x) px[size_t(y) * r.right + x] &= 0xFFFFFF;
  }
  return px;
}

// What the window shows now (pending paints done) and what a full repaint shows.
inline void ShownAndRepainted(TWinControl* control, std::vector<uint32_t>& shown, std::vector<uint32_t>& repainted) {
  HWND h = control->Handle();
  UpdateWindow(h);
  shown = Snapshot(control);
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  repainted = Snapshot(control);
}
