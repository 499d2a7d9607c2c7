/*
 * Runs a window with its own scroll bars: it keeps a horizontal position in pixels and a vertical
 * one in small steps, and moves the window's pixels and child controls when either changes. Keys
 * are turned into scroll messages; those messages, the wheel and touch pans end in SetVPos or
 * SetHPos, which clamp the request, store it, shift the content and raise the event.
 * UpdateScrollBars sets the area, pages and bars that this clamping relies on, so it has to run
 * after a change of size. The chosen sub-document leads to its in-place editor, through which
 * focus handling, scrolling and closing reach that editor.
 */
#include "RVScroll.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "CRVData.h"
#include "Forms.h"
#include "RVItem.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomRVControl, TCustomControl, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVScroller, TCustomRVControl, TComponent*)

namespace {

// Positions are computed in Int64 and saturated here, so an extreme request ends at the Integer
// limit instead of wrapping to the other sign.
Integer Clamp32(Int64 v) {
  return static_cast<Integer>(
      std::clamp<Int64>(v, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

// Sets a flag for the length of a scope, clearing it however the scope is left.
class TFlagScope {
 public:
  // The flag becomes false at the end, not its earlier value, so scopes over one flag must not
  // nest: the inner one would clear it too early.
  explicit TFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

bool Destroying(const TComponent* c) { return c->ComponentState().Contains(TComponentStateFlag::csDestroying); }

}  // namespace

// A control whose true top is 25000 is shown at 10000, and one at -25000 at -10000; the Tag keeps
// the real number.
Integer RVClampControlTop(NativeInt V) { return static_cast<Integer>(std::clamp<NativeInt>(V, -10000, 10000)); }

Integer RVGetControlTopByTag(TControl* Control) { return RVClampControlTop(Control->Tag()); }

void RVSetControlTopByTag(TControl* Control) { Control->SetTop(RVGetControlTopByTag(Control)); }

// ---------------------------------------------------------------------------------------------

TRVScroller::TRVScroller(TComponent* AOwner) : TCustomRVControl(AOwner) {
  TFont font;
  font.Assign(Font());
  font.SetName(u"Tahoma");
  font.SetSize(8);
  SetFont(&font);
  SetTabStop(true);
  FControlStyle.Exclude(csSetCaption);
  FControlStyle.Include(csReplicatable);
  FControlStyle.Include(csPannable);
  FTouch.InteractiveGestures = {igPan, igPressAndTap};
  FTouch.InteractiveGestureOptions = {igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia,
                                      igoParentPassthrough};
}

TRVScroller::~TRVScroller() {
  // Set before the window goes, so that code run by its last messages already sees the control as
  // being destroyed: WM_SETFOCUS then passes no focus on, and UnassignChosenRVData leaves the
  // selection alone.
  Include(TComponentStateFlag::csDestroying);
  // The window goes while this class still handles its WM_DESTROY.
  DestroyHandle();
  FreePalette();
}

// Both members end up null, so calling it again does nothing.
void TRVScroller::FreePalette() {
  if (RVPalette) DeleteObject(RVPalette);
  RVPalette = nullptr;
  PRVLogPal.reset();
}

// ---- window creation

void TRVScroller::CreateParams(TCreateParams& Params) {
  TCustomRVControl::CreateParams(Params);
  // The border is fixed in the creation styles, which is why the setters of border and direction
  // remake the window.
  if (FBorderStyle == bsSingle) {
    if (FCtl3D)
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  if (FBiDiMode == rvbdRightToLeft) Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
  Params.Style |= WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL;
  // Cleared for each new window, so a value given to SetVDisableNoScroll lasts only until the
  // window is remade.
  FVDisableNoScroll = false;
}

void TRVScroller::CreateWnd() {
  TCustomRVControl::CreateWnd();
  // The step comes before the ranges because InitScrollRanges divides by it; the lower limit of 1
  // keeps a default of 0 from causing a division by zero.
  FSmallStep = std::max(GetDefaultSmallStep(), 1);
  InitScrollPositions();
  CreateThemeHandle();
  InitScrollRanges();
}

void TRVScroller::InitScrollPositions() {
  VPos = 0;
  HPos = 0;
}

// The area starts exactly as large as the client area, so the last position is 0 until a real size
// is set.
void TRVScroller::InitScrollRanges() { UpdateScrollBars(ClientWidth(), ClientHeight() / FSmallStep, true, true); }

// There is no visual-style library here: no theme data, so no themed frame.
void TRVScroller::CreateThemeHandle() { FTheme = 0; }

void TRVScroller::FreeThemeHandle() { FTheme = 0; }

// ---- scroll bars and positions

bool TRVScroller::BarShown(int Bar) {
  // Reads the style bits that Windows changes as it shows or hides a bar, so the answer is the
  // bar's actual state and not the FVScrollVisible or FHScrollVisible wish.
  return HandleAllocated() && (GetWindowLong(WindowHandle(), GWL_STYLE) & (Bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

void TRVScroller::UpdateScrollBars(Integer XS, Integer YS, bool UpdateH, bool UseDNS) {
  // Showing or hiding a bar resizes the client area, and the messages this sends can lead back
  // here; such a nested call is dropped.
  if (!HandleAllocated() || FUpdatingScrollBars) return;
  TFlagScope updating(FUpdatingScrollBars);
  HWND h = WindowHandle();
  SCROLLINFO si;
  if (ComponentState().Contains(TComponentStateFlag::csDesigning)) {
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    return;
  }
  // The values that hide a bar: nothing to scroll.
  auto hide = [&](int bar) {
    SCROLLINFO cur;
    cur.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetScrollInfo(h, bar, &cur);
    // The bar already holds the hiding values, so it is not set and redrawn again.
    if (cur.nMin == 0 && cur.nMax == 1 && cur.nPage == 2 && cur.nPos == 0) return;
    SCROLLINFO hi;
    hi.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    hi.nMin = 0;
    hi.nMax = 1;
    // A page of 2 covers the whole range 0 to 1, which makes Windows take the bar away.
    hi.nPage = 2;
    hi.nPos = 0;
    SetScrollInfo(h, bar, &hi, TRUE);
  };
  if (UpdateH) {
    XSize = XS;
    FHScrollPage = ClientWidth();
    // The range includes both ends. With XS 1000 and a client width of 300 the maximum is 999, and
    // the last position is 999 - 300 + 1 = 700.
    FHScrollMax = XS - 1;
    if (FHScrollVisible) {
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = 0;
      si.nMax = FHScrollMax;
      si.nPage = static_cast<UINT>(std::max(FHScrollPage, 0));
      si.nPos = std::max(0, std::min(HPos, Clamp32(Int64(FHScrollMax) - FHScrollPage + 1)));
      SetScrollInfo(h, SB_HORZ, &si, TRUE);
    } else
      hide(SB_HORZ);
    // Clamped even when the bar is hidden. Here the position changes without moving pixels or
    // children and without raising OnHScrolled; the same holds for VPos below.
    HPos = std::max(0, std::min(HPos, Clamp32(Int64(FHScrollMax) - ClientWidth() + 1)));
  }
  YSize = YS;
  // Measured only after the horizontal bar was set, since its coming or going changes the client
  // height. A height of 205 with a step of 10 gives a page of 20, leaving out the partial step.
  FVScrollPage = ClientHeight() / FSmallStep;
  FVScrollMax = YS - 1;
  VPos = std::max(0, std::min(VPos, Clamp32(Int64(YS) - FVScrollPage)));
  if (FVScrollVisible) {
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    // With this flag Windows disables a bar that has nothing to scroll instead of removing it.
    if (UseDNS && FVDisableNoScroll) si.fMask |= SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = FVScrollMax;
    si.nPage = static_cast<UINT>(std::max(FVScrollPage, 0));
    si.nPos = VPos;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
  } else {
    hide(SB_VERT);
    ShowScrollBar(h, SB_VERT, FALSE);
  }
  // Still inside the updating scope, so an OnResize handler that calls UpdateScrollBars has no
  // effect.
  DoOnResize();
}

void TRVScroller::DoOnResize() {
  if (OnResize) OnResize(this);
}

Integer TRVScroller::ClampedPosition(int Bar, Integer p, Integer Max, Integer Page) {
  // Without a bar the stored range decides: a maximum of 99 and a page of 20 allow 0 to 80. A page
  // larger than the range gives 0.
  if (!BarShown(Bar)) return std::max(0, std::min(p, Clamp32(Int64(Max) - Page + 1)));
  // The bar takes the position and clamps it.
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = p;
  SetScrollInfo(WindowHandle(), Bar, &si, TRUE);
  GetScrollInfo(WindowHandle(), Bar, &si);
  return si.nPos;
}

void TRVScroller::ScrollContent(Integer DX, Integer DY, bool Redraw) {
  if (!Redraw) {
    MoveChildren(DX, DY);
  } else if (FFullRedraw) {
    MoveChildren(DX, DY);
    Refresh();
  } else {
    // Child windows are not scrolled by this call, so MoveChildren follows. Update comes last, so
    // that the uncovered strip is painted at once with the children already in their new places.
    ScrollWindowEx(WindowHandle(), DX, DY, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    MoveChildren(DX, DY);
    Update();
  }
}

void TRVScroller::SetVPos(Integer p, bool Redraw) {
  if (!HandleAllocated()) return;
  Integer old = VPos;
  // FNoVScroll turns each request into 0, which also brings a scrolled window back to the top.
  p = ClampedPosition(SB_VERT, FNoVScroll ? 0 : p, FVScrollMax, FVScrollPage);
  if (p == old) return;
  // Stored before the hook and the scrolling, because Update paints synchronously and must find
  // the new position.
  VPos = p;
  PrepareVScrollRedraw();
  // The content moves against the position: going from 5 to 8 with a step of 10 shifts it by -30
  // pixels.
  ScrollContent(0, Clamp32((Int64(old) - p) * FSmallStep), Redraw);
  DoOnVScrolled();
}

void TRVScroller::SetHPos(Integer p) {
  if (!HandleAllocated()) return;
  Integer old = HPos;
  p = ClampedPosition(SB_HORZ, FNoHScroll ? 0 : p, FHScrollMax, FHScrollPage);
  if (p == old) return;
  HPos = p;
  // Horizontal positions are already pixels, so no step is applied.
  ScrollContent(Clamp32(Int64(old) - p), 0, true);
  DoOnHScrolled();
}

void TRVScroller::MoveChildren(Integer DX, Integer DY) {
  // Inserted controls are placed by the document, never aligned, so nothing realigns them here.
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (DY != 0) {
      // The sum is kept in the Tag because Top is clamped. From 9990, a move by 500 gives Tag
      // 10490 and Top 10000, and moving back by 500 restores 9990 exactly; adding to Top would
      // lose 490.
      c->SetTag(c->Tag() + DY);
      RVSetControlTopByTag(c);
    }
    if (DX != 0) c->SetBounds(c->Left() + DX, c->Top(), c->Width(), c->Height());
  }
}

Integer TRVScroller::LastPosition(int Bar, Integer Max, Integer Page) {
  if (BarShown(Bar)) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    GetScrollInfo(WindowHandle(), Bar, &si);
    return Clamp32(Int64(si.nMax) - si.nPage + 1);
  }
  // Not raised to 0 here: a maximum of 9 with a page of 20 gives -10.
  return Clamp32(Int64(Max) - Page + 1);
}

Integer TRVScroller::GetVScrollMax() { return LastPosition(SB_VERT, FVScrollMax, FVScrollPage); }

Integer TRVScroller::GetHScrollMax() { return LastPosition(SB_HORZ, FHScrollMax, FHScrollPage); }

void TRVScroller::SetVScrollVisible(bool Value) {
  if (Value == FVScrollVisible) return;
  FVScrollVisible = Value;
  // Applies the same area again under the new setting. Without a window this does nothing, and the
  // setting takes effect when the window is made.
  UpdateScrollBars(XSize, YSize, true, true);
}

void TRVScroller::SetHScrollVisible(bool Value) {
  if (Value == FHScrollVisible) return;
  FHScrollVisible = Value;
  UpdateScrollBars(XSize, YSize, true, true);
}

void TRVScroller::SetVSmallStep(Integer Value) {
  // Only the unit changes. VPos and YSize count steps and are not converted, so the area has to be
  // set again with UpdateScrollBars. CreateWnd replaces the value with the default step.
  if (Value > 0) FSmallStep = Value;
}

void TRVScroller::DoOnVScrolled() {
  if (OnVScrolled) OnVScrolled(this);
}

void TRVScroller::DoOnHScrolled() {
  if (OnHScrolled) OnHScrolled(this);
}

// ---- properties that remake the window

void TRVScroller::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TRVScroller::SetCtl3D(bool Value) {
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  // Goes through Dispatch, which remakes the window only when there is a single border for the
  // setting to affect.
  Perform(CM_CTL3DCHANGED);
}

void TRVScroller::SetBiDiMode(TRVBiDiMode Value) {
  if (Value == FBiDiMode) return;
  FBiDiMode = Value;
  RecreateWnd();
}

void TRVScroller::SetUseXPThemes(bool Value) {
  if (Value == FUseXPThemes) return;
  FUseXPThemes = Value;
  if (!HandleAllocated()) return;
  FreeThemeHandle();
  CreateThemeHandle();
  SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
}

void TRVScroller::SetEnabled(bool v) {
  TCustomRVControl::SetEnabled(v);
  Invalidate();
}

// ---- palette: only a palette-based screen would get one, and the screens here are not

void TRVScroller::SetDoInPaletteMode(TRVPaletteAction Value) {
  if (Value == FDoInPaletteMode) return;
  FDoInPaletteMode = Value;
  UpdatePaletteInfo();
}

void TRVScroller::UpdatePaletteInfo() {
  bool paletteScreen = false;
  if (!ComponentState().Contains(TComponentStateFlag::csDesigning) && FDoInPaletteMode != rvpaDoNothing) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    paletteScreen = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  if (!paletteScreen) {
    FreePalette();
    return;
  }
  if (!RVPalette) {
    CreateLogPalette();
    if (PRVLogPal) RVPalette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(PRVLogPal.get()));
  }
}

void TRVScroller::CreateLogPalette() {
  // The 6 x 6 x 6 colour cube, red varying fastest.
  const size_t bytes = sizeof(LOGPALETTE) + 215 * sizeof(PALETTEENTRY);
  // LOGPALETTE already contains one entry, so 215 more make the 216 declared below.
  PRVLogPal = std::make_unique<BYTE[]>(bytes);
  std::memset(PRVLogPal.get(), 0, bytes);
  auto* lp = reinterpret_cast<LOGPALETTE*>(PRVLogPal.get());
  lp->palVersion = 0x300;
  lp->palNumEntries = 216;
  const BYTE levels[6] = {0, 51, 102, 153, 204, 255};
  // The index is r + 6g + 36b: r 1, g 2, b 3 gives entry 121 with the colour 51, 102, 153.
  for (int b = 0, i = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r, ++i) lp->palPalEntry[i] = PALETTEENTRY{levels[r], levels[g], levels[b], 0};
}

// ---- messages

void TRVScroller::ScrollMessage(TMessage& Message, bool Vertical) {
  WORD code = LOWORD(Message.WParam);
  Int64 pos = Vertical ? VPos : HPos;
  // The units differ: with a step of 10 and a factor of 1, a line is 1 step vertically and 10
  // pixels horizontally, the same distance on screen.
  Int64 line = Vertical ? FScrollFactor : Int64(FSmallStep) * FScrollFactor;
  Int64 page = Vertical ? ClientHeight() / FSmallStep : ClientWidth();
  switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
      // With tracking off the content stays still during the drag and moves once, on
      // SB_THUMBPOSITION.
      if (!FTracking) return;
      pos = ScrollThumbPosition(WindowHandle(), Vertical ? SB_VERT : SB_HORZ, Message.WParam);
      break;
    case SB_THUMBPOSITION: pos = ScrollThumbPosition(WindowHandle(), Vertical ? SB_VERT : SB_HORZ, Message.WParam); break;
    case SB_TOP: pos = 0; break;
    // The area size lies beyond the last position; the setter clamps it back.
    case SB_BOTTOM: pos = Vertical ? YSize : XSize; break;
    default: return;
  }
  if (Vertical)
    SetVScrollPos(Clamp32(pos));
  else
    SetHPos(Clamp32(pos));
}

void TRVScroller::PaintFrameCorner() {
  HWND h = WindowHandle();
  LONG style = GetWindowLong(h, GWL_STYLE);
  if (!(style & WS_VSCROLL) || !(style & WS_HSCROLL)) return;
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  POINT origin{0, 0};
  ::ClientToScreen(h, &origin);
  // The client rectangle in window coordinates.
  Integer dx = origin.x - wr.left, dy = origin.y - wr.top;
  // A window device context has its origin at the window's corner, not the client's, so the
  // rectangle is shifted by the frame and any bar on the left.
  cr = RECT{cr.left + dx, cr.top + dy, cr.right + dx, cr.bottom + dy};
  Integer size = GetSystemMetrics(SM_CXVSCROLL);
  Integer left = (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) ? cr.left - size : cr.right;
  RECT corner{left, cr.bottom, left + size, cr.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  HDC dc = GetWindowDC(h);
  FillRect(dc, &corner, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
  ExcludeClipRect(dc, cr.left, cr.top, cr.right, cr.bottom);
  ExcludeClipRect(dc, corner.left, corner.top, corner.right, corner.bottom);
  // With theme data and a single border the theme's frame would be drawn here; there is none.
  ReleaseDC(h, dc);
}

void TRVScroller::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DESTROY:
      FreeThemeHandle();
      TCustomRVControl::Dispatch(Message);
      return;
    case WM_SETFOCUS: {
      // A silent focus skips the inherited handling, yet the focus still moves on to an in-place
      // editor below.
      if (!FSilentFocusing) TCustomRVControl::Dispatch(Message);
      for (TControl* c = this; c; c = c->Parent())
        if (dynamic_cast<TRVScroller*>(c) && Destroying(c)) return;
      TWinControl* editor = GetInplaceEditor();
      if (editor && editor->HandleAllocated()) ::SetFocus(editor->WindowHandle());
      return;
    }
    case WM_NCPAINT:
      TCustomRVControl::Dispatch(Message);
      // Painted after the inherited handling, so that the default frame painting does not cover
      // it.
      PaintFrameCorner();
      Message.Result = 0;
      return;
    case WM_GETDLGCODE:
      // Asks the dialog handling to leave arrow keys to this control; otherwise they would move
      // the focus between controls and never reach KeyDown.
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollMessage(Message, Message.Msg == WM_VSCROLL);
      Message.Result = 0;
      return;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      TCustomRVControl::Dispatch(Message);
      Invalidate();
      return;
    case WM_THEMECHANGED:
      TCustomRVControl::Dispatch(Message);
      FreeThemeHandle();
      CreateThemeHandle();
      SetWindowPos(WindowHandle(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
      RedrawWindow(WindowHandle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
      Message.Result = 1;
      return;
    case CM_CTL3DCHANGED:
      if (FBorderStyle == bsSingle) RecreateWnd();
      TCustomRVControl::Dispatch(Message);
      return;
    default:
      TCustomRVControl::Dispatch(Message);
  }
}

void TRVScroller::KeyDown(Word& Key, TShiftState Shift) {
  TCustomRVControl::KeyDown(Key, Shift);
  if (!KeyboardScroll || !HandleAllocated()) return;
  HWND h = WindowHandle();
  switch (Key) {
    case VK_PRIOR: SendMessage(h, WM_VSCROLL, SB_PAGEUP, 0); break;
    case VK_NEXT: SendMessage(h, WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case VK_END: SendMessage(h, WM_VSCROLL, SB_BOTTOM, 0); break;
    case VK_HOME: SendMessage(h, WM_VSCROLL, SB_TOP, 0); break;
    case VK_UP: SendMessage(h, WM_VSCROLL, SB_LINEUP, 0); break;
    case VK_DOWN: SendMessage(h, WM_VSCROLL, SB_LINEDOWN, 0); break;
    // SB_LINELEFT and SB_LINERIGHT have the same values as SB_LINEUP and SB_LINEDOWN, so
    // ScrollMessage needs no cases of their own.
    case VK_LEFT: SendMessage(h, WM_HSCROLL, SB_LINELEFT, 0); break;
    case VK_RIGHT: SendMessage(h, WM_HSCROLL, SB_LINERIGHT, 0); break;
    default: break;
  }
}

// Direction: 1 down, -1 up.
bool TRVScroller::DoWheel(Integer Direction) {
  if (FWheelStep == 0) return false;
  UINT lines = 3;
  if (!SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
  Integer count = static_cast<Integer>(lines);  // WHEEL_PAGESCROLL reads as -1
  if (count == 0) return false;
  // FWheelStep is the distance for the usual 3 lines: with a step of 2, a system setting of 6
  // lines moves 4 small steps. The page setting moves one full page.
  Int64 delta = count < 0 ? ClientHeight() / FSmallStep : Round(static_cast<long double>(FWheelStep) * count / 3);
  SetVScrollPos(Clamp32(Int64(VPos) + Direction * delta));
  return true;
}

bool TRVScroller::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  TCustomRVControl::DoMouseWheelDown(Shift, MousePos);
  return DoWheel(1);
}

bool TRVScroller::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  TCustomRVControl::DoMouseWheelUp(Shift, MousePos);
  return DoWheel(-1);
}

void TRVScroller::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (EventInfo.GestureID != igiPan) {
    TCustomRVControl::DoGesture(EventInfo, Handled);
    return;
  }
  // Later events are measured from this starting point and not from the previous event, so the
  // remainders lost in the division by the step do not add up. From VPos 20 with a step of 10, a
  // finger 35 pixels higher gives 23.
  if (EventInfo.Flags.Contains(gfBegin)) {
    FPanPoint = EventInfo.Location;
    FPanVPos = VPos;
    FPanHPos = HPos;
  } else {
    SetHPos(Clamp32(Int64(FPanHPos) + FPanPoint.X - EventInfo.Location.X));
    SetVScrollPos(Clamp32(Int64(FPanVPos) - (Int64(EventInfo.Location.Y) - FPanPoint.Y) / FSmallStep));
  }
  Handled = true;
}

// ---- the chosen sub-document

void TRVScroller::AssignChosenRVData(TCustomRVData* RVData, TCustomRVItemInfo* Item) {
  if (RVData != FChosenRVData) {
    // The editor must close first, because it is found through FChosenRVData, which the next call
    // clears. Assigning the same data again keeps both the editor and the chosen item.
    DestroyInplace();
    UnassignChosenRVData(FChosenRVData);
    FChosenRVData = RVData;
    FChosenItem = Item;
  }
  // MoveChildren works from the Tag, so the editor's true top is recorded before any scrolling.
  if (TWinControl* editor = GetInplaceEditor()) editor->SetTag(editor->Top());
}

void TRVScroller::SilentReplaceChosenRVData(TCustomRVData* RVData) {
  // Swaps the pointer only: no editor is closed, nothing is deselected and the item is not told.
  FChosenRVData = RVData;
  if (!RVData) FChosenItem = nullptr;
}

void TRVScroller::UnassignChosenRVData(TCustomRVData* RVData) {
  // Accepts the chosen object itself or the data its GetRVData returns; null or any other document
  // leaves the choice as it is.
  if (!FChosenRVData || !RVData || (RVData != FChosenRVData && RVData != FChosenRVData->GetRVData())) return;
  if (!Destroying(this)) DeselectChosenData(FChosenRVData->GetRVData());
  // Cleared before the item's clean-up, so a call that comes back here from it returns at once.
  FChosenRVData = nullptr;
  if (TCustomRVItemInfo* item = FChosenItem) {
    item->CleanUpChosen();
    FChosenItem = nullptr;
  }
}

TCustomRVData* TRVScroller::GetChosenRVData() { return FChosenRVData ? FChosenRVData->GetRVData() : nullptr; }

TWinControl* TRVScroller::GetInplaceEditor() { return FChosenRVData ? GetChosenDataEditor(FChosenRVData) : nullptr; }

void TRVScroller::DestroyInplace() {
  // An engine control closes in its own way; any other editor is freed only after the current
  // message, which it may itself be handling. The chosen data stays assigned.
  TWinControl* editor = GetInplaceEditor();
  if (auto* control = dynamic_cast<TCustomRVControl*>(editor))
    control->ReleaseInplaceEditor();
  else
    FreeAfterMessage(editor);
}

// ---- focus

bool TRVScroller::FocusedEx() {
  for (TWinControl* c = this; c;) {
    if (c->Focused()) return true;
    auto* s = dynamic_cast<TRVScroller*>(c);
    // An editor that is not a scroller ends the chain, as it has no in-place editor to ask for.
    c = s ? s->GetInplaceEditor() : nullptr;
  }
  return false;
}

bool TRVScroller::EnabledEx() {
  for (TControl* c = this; c; c = c->Parent())
    if (!c->Enabled()) return false;
  return true;
}

void TRVScroller::SetFocusSilent() {
  // The flag has to cover SetActiveControl, since WM_SETFOCUS arrives during that call.
  TFlagScope silent(FSilentFocusing);
  if (!CanFocus()) return;
  if (TCustomForm* form = GetParentForm(this)) form->SetActiveControl(this);
}

// ---- painting a copy

void TRVScroller::PaintTo_(HDC DC, Integer X, Integer Y) {
  if (!DC || !HandleNeeded()) return;
  TFlagScope copy(FPaintingCopy);
  int saved = SaveDC(DC);
  POINT org;
  GetWindowOrgEx(DC, &org);
  // Moves logical (0, 0) to (X, Y) relative to the present origin, so nested calls for children
  // add up. The clip that follows is therefore in the control's own coordinates.
  SetWindowOrgEx(DC, org.x - X, org.y - Y, nullptr);
  IntersectClipRect(DC, 0, 0, Width(), Height());
  try {
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    TCanvas canvas;
    canvas.SetHandle(DC);
    for (Integer i = 0; i < ControlCount(); ++i) {
      auto* child = dynamic_cast<TWinControl*>(Controls(i));
      if (!child || !child->Visible()) continue;
      if (auto* scroller = dynamic_cast<TRVScroller*>(child))
        scroller->PaintTo_(DC, child->Left(), child->Top());
      else
        child->PaintTo(&canvas, child->Left(), child->Top());
    }
    // The context belongs to the caller, so the canvas lets go of it before being destroyed.
    canvas.SetHandle(nullptr);
  } catch (...) {
    // The caller gets its origin and clip region back on an exception as well.
    RestoreDC(DC, saved);
    throw;
  }
  RestoreDC(DC, saved);
}

// ---------------------------------------------------------------------------------------------

TRVScrollerInternalIfcObject::TRVScrollerInternalIfcObject(TRVScroller* AOwner)
    : InitRes(OleInitialize(nullptr)), FOwner(AOwner) {}

TRVScrollerInternalIfcObject::~TRVScrollerInternalIfcObject() {
  // S_FALSE means the library was already initialized on this thread, but it still counts and
  // needs its own release; a failed call must not be balanced.
  if (InitRes == S_OK || InitRes == S_FALSE) OleUninitialize();
}
