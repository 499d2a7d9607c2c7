// A scroller over a tall picture that depends only on document coordinates (bands 4 pixels high
// by document y, columns 50 pixels wide by document x), so that what its window shows can be
// compared with a full repaint at the same position. It records the scroll codes it receives.
// Beside it, what a window shows (with the windows inside it) and what a full repaint shows.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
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

// The client area as the window shows it with the windows inside it, each one's pixels where the
// client areas around it show them, one 0x00RRGGBB value a pixel.
inline std::vector<uint32_t> SnapshotWithChildren(TWinControl* control) {
  std::vector<uint32_t> px = Snapshot(control);
  const Integer width = control->ClientWidth(), height = control->ClientHeight();
  const TPoint origin = control->ClientToScreen(TPoint(0, 0));
  // Clip: the part of the top window's client area that the windows around Child show.
  auto overlay = [&](auto& self, TWinControl* parent, TRect clip) -> void {
    for (Integer i = 0; i < parent->ControlCount(); ++i) {
      auto* child = dynamic_cast<TWinControl*>(parent->Controls(i));
      if (!child || !child->Visible() || !child->HandleAllocated()) continue;
      const TPoint at = child->ClientToScreen(TPoint(0, 0));
      const Integer left = at.X - origin.X, top = at.Y - origin.Y;
      const TRect shown(std::max(clip.Left, left), std::max(clip.Top, top),
                        std::min(clip.Right, left + child->ClientWidth()), std::min(clip.Bottom, top + child->ClientHeight()));
      if (shown.Left >= shown.Right || shown.Top >= shown.Bottom) continue;
      const Integer w = shown.Right - shown.Left;
      TBitmap bmp;
      bmp.SetPixelFormat(pf32bit);
      bmp.SetSize(w, shown.Bottom - shown.Top);
      HDC dc = GetDC(child->WindowHandle());
      BitBlt(bmp.Canvas()->GetHandle(), 0, 0, w, shown.Bottom - shown.Top, dc, shown.Left - left, shown.Top - top, SRCCOPY);
      ReleaseDC(child->WindowHandle(), dc);
      for (Integer y = shown.Top; y < shown.Bottom; ++y) {
        uint32_t* row = &px[size_t(y) * width + size_t(shown.Left)];
        std::memcpy(row, bmp.ScanLine(y - shown.Top), size_t(w) * 4);
        for (Integer x = 0; x < w; ++x) row[x] &= 0xFFFFFF;
      }
      self(self, child, shown);
    }
  };
  overlay(overlay, control, TRect(0, 0, width, height));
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

// "" when the window shows, with the windows inside it, what it shows once it and every window
// inside it are painted whole; else how many pixels differ and where.
inline std::string DiffersFromAWholeRepaint(TWinControl* control) {
  HWND h = control->Handle();
  RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const std::vector<uint32_t> shown = SnapshotWithChildren(control);
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const std::vector<uint32_t> whole = SnapshotWithChildren(control);
  const Integer width = std::max(control->ClientWidth(), 1);
  size_t count = 0, first = 0, last = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] != whole[i]) {
      if (count++ == 0) first = i;
      last = i;
    }
  if (count == 0) return "";
  return std::to_string(count) + " of " + std::to_string(shown.size()) + " pixels differ, rows " +
         std::to_string(first / size_t(width)) + " to " + std::to_string(last / size_t(width));
}
