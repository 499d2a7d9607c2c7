/*
 * Implements the base of all visual controls: the parent and child tree, bounds, colours and
 * fonts, focus and tab order, windows made on demand, message handling and painting. A window
 * message enters at MainWndProc, a direct one at Perform; both go through WndProc to Dispatch,
 * which calls an event method or DefaultHandler. A control's FParent and its parent's FControls
 * describe the same link and change together in InsertControl and RemoveControl. A parent's window
 * is made before its children's and destroyed after them. Objects handed to FreeAfterMessage
 * during a message live until the outermost one returns.
 */
#include "Controls.h"
#include "Menus.h"

#include <algorithm>

#include "Forms.h"
#include "GraphicsNames.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "WinUser.h"
#include "WindowInternal.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TControl, TComponent, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TWinControl, TControl, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TGraphicControl, TControl, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomControl, TWinControl, TComponent*)

namespace {
bool ColorIdent(Integer v, UnicodeString& ident) { return ColorToIdent(v, ident); }
// Goes through a local TColor, so v keeps its old value when the name is not a known colour.
bool IdentColor(const UnicodeString& ident, Integer& v) {
  TColor c;
  if (!IdentToColor(ident, c)) return false;
  v = c;
  return true;
}
}  // namespace

// The font as the component stream writes it.
RV_PUBLISHED(TFont, Prop("Charset", &TFont::GetCharset, &TFont::SetCharset).Idents(&CharsetToIdent, &IdentToCharset),
             Prop("Color", &TFont::GetColor, &TFont::SetColor).Idents(&ColorIdent, &IdentColor),
             Prop("Height", &TFont::GetHeight, &TFont::SetHeight),
             Prop("Name", &TFont::GetName, &TFont::SetName),
             Prop("Style", &TFont::GetStyle, &TFont::SetStyle).Default(TFontStyles{}))

RV_PUBLISHED(TControl, Prop("Left", &TControl::Left, &TControl::SetLeft),
             Prop("Top", &TControl::Top, &TControl::SetTop), Prop("Width", &TControl::Width, &TControl::SetWidth),
             Prop("Height", &TControl::Height, &TControl::SetHeight),
             Prop("Color", &TControl::Color, &TControl::SetColor).Idents(&ColorIdent, &IdentColor).NoDefault(),
             Prop("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true),
             Prop("Font", &TControl::Font, &TControl::SetFont).Stored(&TControl::FontStored),
             Prop("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true),
             Prop("Visible", &TControl::Visible, &TControl::SetVisible).Default(true))

RV_PUBLISHED(TWinControl, Prop("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false))

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  // The application is made before the first control is: a control that an object of static
  // duration holds is then freed before the application, whose record of controls it leaves.
  Application();
}

// By now the windowed part of a TWinControl is already destroyed, so the dynamic_cast in
// RemoveControl gives null and only the link to the parent is undone; the window itself went in
// ~TWinControl.
TControl::~TControl() {
  Application()->ControlGone(this);
  if (FParent) FParent->RemoveControl(this);
}

// Moves the control between parents. Leaving the old parent destroys the window of a windowed
// control, because that window was a child of the old parent's; a new one is made at the end only
// if the new parent already has its own. With a null parent the control stays alive, unlinked and
// without a window.
void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
  // FParent is the new parent by now, so the font comes from there. Without a parent the control
  // keeps the last font it had.
  if (FParentFont && FParent) {
    FFont->Assign(*FParent->Font());
  }
  StateChanged();
  // A windowed control placed in a parent that has its window gets its own, as a child window.
  if (auto* win = dynamic_cast<TWinControl*>(this); win && AParent && AParent->HandleAllocated()) win->HandleNeeded();
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Compares the clamped sizes, since negative ones are stored as 0: asking for width -5 when
  // FWidth is 0 gives max(-5, 0) = 0, which is no change, and the parent is not told. A plain move
  // does not tell the parent either.
  const bool resized = std::max(AWidth, 0) != FWidth || std::max(AHeight, 0) != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
  StateChanged();
  // A parent that lays its children out (a document holding controls) follows their sizes.
  if (resized && FParent) FParent->Perform(CM_CHILDRESIZED, 0, reinterpret_cast<LPARAM>(this));
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  StateChanged();
}

void TControl::SetEnabled(bool v) {
  FEnabled = v;
  StateChanged();
}

void TControl::SetColor(TColor v) {
  FColor = v;
  StateChanged();
  Perform(CM_COLORCHANGED);
}

// Copies the values of v into the control's own font and never keeps the pointer. ParentFont goes
// off in every case, even when v is null or is the control's own font, as after an edit in place.
void TControl::SetFont(TFont* v) {
  if (v && v != FFont.get()) FFont->Assign(*v);
  FParentFont = false;
  FontChanged();
}

// Turning this off leaves the current font values as they are; it only stops the control from
// following its parent.
void TControl::SetParentFont(bool v) {
  FParentFont = v;
  if (v && FParent) FFont->Assign(*FParent->Font());
  FontChanged();
}

bool TControl::FontStored() const { return !FParentFont; }

// Hands the font down the tree. A child with its own font ends the descent, because the controls
// below it follow that child and not this control.
void TControl::FontChanged() {
  StateChanged();
  if (auto* win = dynamic_cast<TWinControl*>(this))
    for (Integer i = 0; i < win->ControlCount(); ++i) {
      TControl* child = win->Controls(i);
      if (child->FParentFont) {
        child->FFont->Assign(*FFont);
        child->FontChanged();
      }
    }
}

void TControl::SetText(const UnicodeString& v) {
  FText = v;
  StateChanged();
}

void TControl::ChangeScale(Integer M, Integer D) {
  if (M == D || D == 0) return;
  Integer left = MulDiv(FLeft, M, D), top = MulDiv(FTop, M, D);
  // The right and bottom edges scale too, so that neighbours stay neighbours.
  FWidth = MulDiv(FLeft + FWidth, M, D) - left;
  // Worked through for 3/2 with FTop 5 and FHeight 5: the top becomes 8 (7.5 rounded), the bottom
  // edge 10 becomes 15, so the height is 7. Scaling the height alone would give 8 and overlap a
  // neighbour that starts at 10 and moves to 15. FLeft and FTop must keep their old values until
  // both sizes are computed.
  FHeight = MulDiv(FTop + FHeight, M, D) - top;
  FLeft = left;
  FTop = top;
  // A font of the control's own is scaled here. One that follows the parent is copied instead,
  // which needs the parent to be scaled already; scaling it here as well would apply the factor
  // twice.
  if (!FParentFont || !FParent)
    FFont->SetHeight(MulDiv(FFont->GetHeight(), M, D));
  else
    FFont->Assign(*FParent->Font());
  StateChanged();
}

namespace {
// The fonts of a control tree are now meant for PPI; their (already scaled) heights stay.
void SetFontResolution(TControl* c, Integer PPI) {
  // The height is read before the resolution changes and written back after it, so the scaled
  // height stands whatever the change of resolution does to it.
  Integer h = c->Font()->GetHeight();
  c->Font()->SetPixelsPerInch(PPI);
  c->Font()->SetHeight(h);
  if (auto* win = dynamic_cast<TWinControl*>(c))
    for (Integer i = 0; i < win->ControlCount(); ++i) SetFontResolution(win->Controls(i), PPI);
}
}  // namespace

// The old resolution is the one the control's font holds, so the ratio is new over old: from 96 to
// 144 a control at 0 with width 100 becomes 150 wide. The whole tree is scaled first and then
// marked with the new resolution, so a second call with the same value does nothing.
void TControl::ScaleForPPI(Integer NewPPI) {
  Integer old = FFont->GetPixelsPerInch();
  if (NewPPI <= 0 || old <= 0 || NewPPI == old) return;
  ChangeScale(NewPPI, old);
  SetFontResolution(this, NewPPI);
  StateChanged();
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* AParent) {
  // Only a windowed control holds children; anything else leaves the control where it is.
  if (auto* win = dynamic_cast<TWinControl*>(AParent)) SetParent(win);
}

// A control with a window asks the system. Any other adds its position to its parent's origin,
// going up until an ancestor has a window or there is no parent: at (10, 20) in a parent whose
// client area starts at (100, 50) on screen, the result is (110, 70).
TPoint TControl::ClientOrigin() const {
  TPoint origin;
  if (auto* win = dynamic_cast<const TWinControl*>(this); win && win->HandleAllocated()) {
    POINT p{0, 0};
    ::ClientToScreen(win->WindowHandle(), &p);
    return TPoint(p.x, p.y);
  }
  if (!FParent) return TPoint(FLeft, FTop);
  origin = FParent->ClientOrigin();
  return TPoint(origin.X + FLeft, origin.Y + FTop);
}

TPoint TControl::ScreenToClient(const TPoint& Point) const {
  TPoint origin = ClientOrigin();
  return TPoint(Point.X - origin.X, Point.Y - origin.Y);
}

TPoint TControl::ClientToScreen(const TPoint& Point) const {
  TPoint origin = ClientOrigin();
  return TPoint(Point.X + origin.X, Point.Y + origin.Y);
}

// ---------------------------------------------------------------------------------------------
// Messages of every control

TShiftState KeysToShiftState(Word Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  // The key flags of a mouse message have no bit for Alt, so its state is asked from the keyboard;
  // a negative result means the key is down.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

// The counterpart for key messages: their data carries the state of Alt but not of Shift and Ctrl,
// which are therefore read from the keyboard.
TShiftState KeyDataToShiftState(LPARAM KeyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (KeyData & KF_ALTDOWN_BIT) s.Include(ssAlt);
  return s;
}

namespace {
// A screen point in the control's client coordinates.
TPoint ScreenToClientOf(TControl* c, TPoint p) {
  // Converts in the nearest ancestor that has a window and subtracts Left and Top on the way back
  // down. A control with neither window nor parent gets the screen point back unchanged.
  if (auto* win = dynamic_cast<TWinControl*>(c); win && win->HandleAllocated()) {
    POINT pt{p.X, p.Y};
    ::ScreenToClient(win->WindowHandle(), &pt);
    return TPoint(pt.x, pt.y);
  }
  if (!c->Parent()) return p;
  TPoint q = ScreenToClientOf(c->Parent(), p);
  return TPoint(q.X - c->Left(), q.Y - c->Top());
}
}  // namespace

namespace {
// Messages being handled now (nested sends count), and what waits to be freed when the last
// one returns.
int gMessageDepth = 0;
std::vector<TObject*>& PendingFrees() {
  static std::vector<TObject*> v;
  return v;
}

// Counts a message for as long as the object lives, also when an exception leaves the scope. Only
// the outermost one frees what is queued, so code further up the stack can still touch an object
// that a nested message asked to free.
class TMessageDepth {
 public:
  TMessageDepth() { ++gMessageDepth; }
  ~TMessageDepth() {
    if (--gMessageDepth > 0) return;
    // Freeing may send messages of its own (and queue more objects): take the list each round.
    while (!PendingFrees().empty()) {
      std::vector<TObject*> batch;
      // The swap empties the shared list before anything is deleted, so a destructor that queues
      // another object does not change the vector being walked; the outer loop picks that object
      // up in its next round.
      batch.swap(PendingFrees());
      // Raised again so that messages sent by the destructors count as nested. Their own guards
      // then do not start a second round of freeing inside this one.
      ++gMessageDepth;
      for (TObject* o : batch) delete o;
      --gMessageDepth;
    }
  }
};
}  // namespace

// Deletes at once when no message is being handled, else queues the object; one already waiting is
// not queued twice. The caller must treat Obj as gone after the call, since either may have
// happened.
void FreeAfterMessage(TObject* Obj) {
  if (!Obj) return;
  if (gMessageDepth == 0) {
    delete Obj;
    return;
  }
  auto& pending = PendingFrees();
  if (std::find(pending.begin(), pending.end(), Obj) == pending.end()) pending.push_back(Obj);
}

bool HandlingMessage() { return gMessageDepth > 0; }

// Calls the control directly without the window system, so it also works for controls that have no
// window. Exceptions reach the caller here, unlike in MainWndProc.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessageDepth depth;
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

void TControl::DefaultHandler(TMessage& Message) {}

void TControl::MouseMessage(TMessage& Message, TMouseButton Button, bool Down, TShiftState Extra) {
  // The coordinates are read as signed values: while the mouse is captured the pointer may be left
  // of or above the control.
  Integer x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
  TShiftState shift = KeysToShiftState(LOWORD(Message.WParam)) + Extra;
  uintptr_t info = GetMessageExtraInfo();
  // Mouse messages that Windows makes from pen or touch input carry a signature in their extra
  // information; bit 0x80 tells touch from pen.
  if ((info & SIGNATURE_MASK) == MI_WP_SIGNATURE) shift.Include((info & 0x80) ? ssTouch : ssPen);
  if (Down) {
    if (Button == mbLeft) {
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      if (FControlStyle.Contains(csClickEvents)) {
        // Set for the second press of a double click too, so with csClickEvents such a sequence
        // gives Click, DblClick, Click. DblClick comes before the MouseDown of its press.
        FClicked = true;
        if (Extra.Contains(ssDouble)) DblClick();
      }
    }
    MouseDown(Button, shift, x, y);
  } else {
    if (Button == mbLeft) {
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
      // A click needs its press on this control as well as its release. The flag is cleared before
      // Click runs, so a release handled while the handler runs cannot click again.
      if (FClicked) {
        FClicked = false;
        // The right and bottom edges are outside: with a client width of 100, x from 0 to 99
        // clicks and 100 does not. MouseUp is called either way, after Click.
        if (x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight()) Click();
      }
    }
    MouseUp(Button, shift, x, y);
  }
}

// Mouse messages end here without DefaultHandler, apart from the right button's release and wheel
// notches nobody took. A class that overrides this must pass on what it does not handle, or these
// events stop for it.
void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: MouseMessage(Message, mbLeft, true, {}); return;
    case WM_RBUTTONDOWN: MouseMessage(Message, mbRight, true, {}); return;
    case WM_MBUTTONDOWN: MouseMessage(Message, mbMiddle, true, {}); return;
    case WM_LBUTTONDBLCLK: MouseMessage(Message, mbLeft, true, {ssDouble}); return;
    case WM_RBUTTONDBLCLK: MouseMessage(Message, mbRight, true, {ssDouble}); return;
    case WM_MBUTTONDBLCLK: MouseMessage(Message, mbMiddle, true, {ssDouble}); return;
    case WM_LBUTTONUP: MouseMessage(Message, mbLeft, false, {}); return;
    case WM_MBUTTONUP: MouseMessage(Message, mbMiddle, false, {}); return;
    case WM_RBUTTONUP:
      // The default handling asks for the context menu first, as the platform does.
      DefaultHandler(Message);
      MouseMessage(Message, mbRight, false, {});
      return;
    case WM_MOUSEMOVE: {
      TShiftState shift = KeysToShiftState(LOWORD(Message.WParam));
      uintptr_t info = GetMessageExtraInfo();
      if ((info & SIGNATURE_MASK) == MI_WP_SIGNATURE) shift.Include((info & 0x80) ? ssTouch : ssPen);
      MouseMove(shift, GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      return;
    }
    case WM_MOUSEWHEEL: {
      TPoint pos(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      // DoMouseWheel adds the notches nobody took to this count and returns whether it is still 0,
      // so it must start at 0 for every message.
      FWheelPassOn = 0;
      if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(Message.WParam)), GET_WHEEL_DELTA_WPARAM(Message.WParam), pos))
        Message.Result = 1;
      // The notches not taken go on (to the parent window), one whole notch a message.
      for (; FWheelPassOn != 0; FWheelPassOn += FWheelPassOn < 0 ? 1 : -1) {
        // Each notch travels in a copy, so the answer of the default handling does not overwrite
        // the result of the original message. With a delta of 240 and no handler the count is 2,
        // and two messages of 120 go on.
        TMessage notch = Message;
        notch.WParam = MAKEWPARAM(GET_KEYSTATE_WPARAM(Message.WParam),
                                  static_cast<WORD>(static_cast<SHORT>(FWheelPassOn < 0 ? -WHEEL_DELTA : WHEEL_DELTA)));
        DefaultHandler(notch);
      }
      return;
    }
    case WM_CONTEXTMENU: {
      TPoint pos(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      // A request from the keyboard comes as (-1, -1) and is kept as it is for the handlers. A
      // point of the mouse is converted, and one outside the client area, such as on a scroll bar,
      // is left to the default handling.
      if (pos.X != -1 || pos.Y != -1) {
        pos = ScreenToClientOf(this, pos);
        if (pos.X < 0 || pos.Y < 0 || pos.X >= ClientWidth() || pos.Y >= ClientHeight()) {
          DefaultHandler(Message);
          return;
        }
      }
      bool handled = false;
      DoContextPopup(pos, handled);
      Message.Result = handled ? 1 : 0;
      if (handled) return;
      // The control's own menu; without one the request goes on to the parent.
      if (FPopupMenu && FPopupMenu->AutoPopup()) {
        if (TWinControl* win = dynamic_cast<TWinControl*>(this); win && win->HandleAllocated())
          SendMessage(win->WindowHandle(), WM_CANCELMODE, 0, 0);
        FPopupMenu->SetPopupComponent(this);
        // A keyboard request has no point of its own, so the menu opens at the top left corner of
        // the client area.
        TPoint screen = pos.X == -1 && pos.Y == -1 ? ClientToScreen(TPoint(0, 0)) : ClientToScreen(pos);
        FPopupMenu->Popup(screen.X, screen.Y);
        Message.Result = 1;
        return;
      }
      DefaultHandler(Message);
      return;
    }
    case CM_GESTURE: {
      auto* info = reinterpret_cast<const TGestureEventInfo*>(Message.LParam);
      bool handled = false;
      if (info) DoGesture(*info, handled);
      Message.Result = handled ? 1 : 0;
      return;
    }
    case CM_MOUSEENTER:
      Application()->SetMouseControl(this);
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      // Cleared only while it still names this control: the control the pointer moved to may have
      // announced itself already, and its entry must stay.
      if (Application()->MouseControl() == this) Application()->SetMouseControl(nullptr);
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    case CM_COLORCHANGED:
      Invalidate();
      return;
    case CM_HINTSHOW:
      Message.Result = 0;
      return;
    default:
      DefaultHandler(Message);
  }
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// OnMouseWheel sees the raw delta first, and what it handles never reaches the accumulator.
// Otherwise the result is true when nothing has to be passed on, which includes a delta too small
// to complete a notch.
bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (handled) return true;
  // Parts of a notch (a touchpad's small deltas) add up; each whole notch goes to the handlers,
  // and one they do not take is passed on whole, so that the wheel is never lost nor doubled.
  FWheelAccumulator += WheelDelta;
  // Three deltas of -50 add up to -150: one notch down is reported and -30 stays for the next
  // message.
  while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
    bool down = FWheelAccumulator < 0;
    FWheelAccumulator += down ? WHEEL_DELTA : -WHEEL_DELTA;
    if (!(down ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos))) FWheelPassOn += down ? -1 : 1;
  }
  return FWheelPassOn == 0;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool result = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, result);
  return result;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool result = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, result);
  return result;
}

void TControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (OnGesture) OnGesture(this, EventInfo, Handled);
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

// The menu is not owned by the control. The free notification makes the menu report its end, and
// Notification then clears the pointer, so the old menu must be released from it before the new
// one is registered.
void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (FPopupMenu == Value) return;
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::SetCursor(TCursor v) {
  FCursor = v;
  if (auto* win = dynamic_cast<TWinControl*>(this))
    if (TWindow* w = WindowFromHandle(win->WindowHandle())) RVHostSetCursor(w, v);
}

Integer TControl::ClientWidth() { return FWidth; }
Integer TControl::ClientHeight() { return FHeight; }

// A control without a window shows inside its parent's, so its rectangle there is what must be
// redrawn. The background is erased first unless the control says it covers its whole area
// (csOpaque).
void TControl::Invalidate() {
  if (FParent && FParent->HandleAllocated()) {
    RECT r{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    InvalidateRect(FParent->WindowHandle(), &r, !FControlStyle.Contains(csOpaque));
  }
}

void TControl::Repaint() {
  Invalidate();
  if (FParent) FParent->Update();
}

bool TControl::MouseCapture() {
  auto* win = dynamic_cast<TWinControl*>(this);
  return win && win->HandleAllocated() && GetCapture() == win->WindowHandle();
}

void TControl::SetMouseCapture(bool v) {
  auto* win = dynamic_cast<TWinControl*>(this);
  // Capture belongs to windows, so other controls ignore the call. Asking for false does nothing
  // unless this control holds the capture, which keeps it from taking away another window's.
  if (!win || MouseCapture() == v) return;
  if (v) {
    if (win->HandleNeeded()) ::SetCapture(win->WindowHandle());
  } else
    ReleaseCapture();
}

// ---------------------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// SetParent(nullptr) takes each child out of FControls through RemoveControl, which is what ends
// the loop. The own window goes last, after the children's.
TWinControl::~TWinControl() {
  Include(TComponentStateFlag::csDestroying);
  // Children outlive a parent only when someone else owns them: they lose their parent.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  DestroyHandle();
}

TControl* TWinControl::Controls(Integer Index) const {
  if (Index < 0 || Index >= ControlCount()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
  return FControls[static_cast<size_t>(Index)];
}

// Only links the two; SetParent has already taken the control out of its former parent, so it is
// never in two lists.
void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  AControl->FParent = this;
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it != FControls.end()) FControls.erase(it);
  AControl->FParent = nullptr;
  if (auto* win = dynamic_cast<TWinControl*>(AControl)) win->DestroyHandle();
}

// Makes the windows from the outermost parent inwards. The result is false when an ancestor cannot
// get its window or none came into being here.
bool TWinControl::HandleNeeded() {
  if (FHandle) return true;
  if (FParent && !FParent->HandleNeeded()) return false;
  if (!FHandle) CreateWnd();  // making the parent's window may have made this one
  return FHandle != nullptr;
}

HWND TWinControl::Handle() { return HandleNeeded() ? FHandle : nullptr; }

void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Style = WS_CLIPSIBLINGS | (FParent ? WS_CHILD : 0) | (FVisible ? WS_VISIBLE : 0) | (FTabStop ? WS_TABSTOP : 0);
  Params.ExStyle = 0;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  Params.Parent = FParent;
}

// FHandle must be set before the children are visited, because their HandleNeeded asks this
// control for its window first. The loop runs over a copy of the list, as code run by making a
// window may change the children; for the same reason the window is looked up again before its
// size is told.
void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  TWindow* w = CreateWindowOf(this, params.Style, params.ExStyle, params.Width, params.Height);
  FHandle = w->Handle;
  FWidget = RVCreateControlWidget(this);
  RVSyncControlWidget(this);
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* win = dynamic_cast<TWinControl*>(c)) win->HandleNeeded();
  // As the window system does while it makes a window: the client size is told.
  if ((w = WindowFromHandle(FHandle))) WindowDispatch(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->ClientWidth(), w->ClientHeight()));
}

// Calls nest: only the one that brings the level to 0 aligns, and just once however many requests
// came in the meantime.
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && FAlignmentNeeded) Realign();
}

void TWinControl::Realign() {
  if (AlignDisabled()) {
    FAlignmentNeeded = true;
    return;
  }
  FAlignmentNeeded = false;
  AlignControls();
}

// Goes depth first, so each child lets go of its window while the parent's still exists. The
// controls themselves stay linked and can get new windows later.
void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* win = dynamic_cast<TWinControl*>(c)) win->DestroyHandle();
  DestroyWnd();
}

void TWinControl::DestroyWnd() {
  DestroyWindowOf(WindowFromHandle(FHandle));
  RVDestroyControlWidget(FWidget);
  FWidget = nullptr;
  FHandle = nullptr;
}

// For changes that only take effect when a window is made. Without a window there is nothing to
// do, since CreateParams will read the current values anyway; the children's windows come back
// through CreateWnd.
void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  DestroyHandle();
  HandleNeeded();
}

void TWinControl::MainWndProc(TMessage& Message) {
  // Declared outside the try block so that it outlives the catch: an object queued for freeing
  // still exists while HandleException works with this control. Exceptions stop here and do not
  // pass into the window system that called.
  TMessageDepth depth;
  try {
    WndProc(Message);
  } catch (...) {
    Application()->HandleException(this);
  }
}

// Brings the window and its widget in line with the fields. Before they exist the fields alone
// change, and CreateWnd uses them later.
void TWinControl::StateChanged() {
  if (TWindow* w = WindowFromHandle(FHandle)) {
    w->Style = FVisible ? w->Style | WS_VISIBLE : w->Style & ~WS_VISIBLE;
    WindowResized(w, FWidth, FHeight);
  }
  if (FWidget) RVSyncControlWidget(this);
}

bool TWinControl::CanFocus() const {
  for (const TWinControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
    return;
  }
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  if (HandleNeeded()) ::SetFocus(FHandle);
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

// The order is not stored: it is the control's place among the windowed children in FControls,
// counted from 0, and -1 without a parent.
Integer TWinControl::TabOrder() const {
  if (!FParent) return -1;
  Integer n = 0;
  for (TControl* c : FParent->FControls)
    if (auto* win = dynamic_cast<TWinControl*>(c)) {
      if (win == this) return n;
      ++n;
    }
  return -1;
}

// With children A, label, B, C, moving C to 0 gives the windowed order C, A, B and the list C,
// label, A, B: the label keeps its slot. Value is held between 0 and the number of other windowed
// children, so a too large one means last.
void TWinControl::SetTabOrder(Integer Value) {
  if (!FParent) return;
  std::vector<TControl*>& list = FParent->FControls;
  std::vector<TWinControl*> windowed;
  for (TControl* c : list)
    if (auto* win = dynamic_cast<TWinControl*>(c); win && win != this) windowed.push_back(win);
  Value = std::clamp<Integer>(Value, 0, static_cast<Integer>(windowed.size()));
  windowed.insert(windowed.begin() + Value, this);
  // The windowed children take their new order in the slots they held; the others stay.
  size_t next = 0;
  for (TControl*& c : list)
    if (dynamic_cast<TWinControl*>(c)) c = windowed[next++];
}

// Lists each child directly before its own descendants, which is the order in which Tab walks
// through nested containers.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TControl* c : FControls)
    if (auto* win = dynamic_cast<TWinControl*>(c)) {
      List.push_back(win);
      win->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  Integer count = static_cast<Integer>(list.size());
  auto found = std::find(list.begin(), list.end(), CurControl);
  // When CurControl is not in the list the start is chosen so that the first step wraps to an end:
  // with 3 entries, forward starts at 2 and tries 0 first, backward starts at 0 and tries 2 first.
  // The start itself is tried last, so CurControl can be the result when nothing else fits.
  Integer start = found != list.end() ? static_cast<Integer>(found - list.begin()) : GoForward ? count - 1 : 0;
  Integer i = start;
  do {
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this)) return c;
  } while (i != start);
  return nullptr;
}

// Without the tab stop check only direct children are candidates; with it the search covers all
// levels below this control.
void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) next->SetFocus();
}

// Asking for the size may create the window, and those of the parents, as a side effect. The
// stored width serves only when no window can be had.
Integer TWinControl::ClientWidth() {
  TWindow* w = HandleNeeded() ? WindowFromHandle(FHandle) : nullptr;
  return w ? w->ClientWidth() : FWidth;
}

Integer TWinControl::ClientHeight() {
  TWindow* w = HandleNeeded() ? WindowFromHandle(FHandle) : nullptr;
  return w ? w->ClientHeight() : FHeight;
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::WndProc(TMessage& Message) {
  // The form learns of the new focused control before the message is dispatched, so an OnEnter
  // handler already finds it up to date.
  if (Message.Msg == WM_SETFOCUS)
    if (TCustomForm* form = GetParentForm(this)) form->SetFocusedControl(this);
  TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      Word key = static_cast<Word>(Message.WParam);
      if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN)
        KeyDown(key, KeyDataToShiftState(Message.LParam));
      else
        KeyUp(key, KeyDataToShiftState(Message.LParam));
      // A handler takes the key by setting it to 0, and then the default handling does not see it.
      // A handler that changes the key to another has the new one passed on.
      if (key == 0) return;  // taken
      Message.WParam = key;
      DefaultHandler(Message);
      return;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
      // A character outside the basic plane arrives whole; only its class's own handler reads it.
      if (Message.WParam <= 0xFFFF) {
        Char c = static_cast<Char>(Message.WParam);
        KeyPress(c);
        if (c == 0) return;
        Message.WParam = c;
      }
      DefaultHandler(Message);
      return;
    case WM_SETFOCUS:
      DefaultHandler(Message);
      DoEnter();
      return;
    case WM_KILLFOCUS:
      DefaultHandler(Message);
      DoExit();
      return;
    case WM_SIZE:
      DefaultHandler(Message);
      Resize();
      return;
    // WParam holds the context to fill, either the window's or the one PaintTo gives. The result 1
    // says the background is done, so the system does not erase it again.
    case WM_ERASEBKGND: {
      RECT r{0, 0, ClientWidth(), ClientHeight()};
      HBRUSH b = CreateSolidBrush(ColorToRGB(FColor));
      FillRect(reinterpret_cast<HDC>(Message.WParam), &r, b);
      DeleteObject(b);
      Message.Result = 1;
      return;
    }
    default:
      TControl::Dispatch(Message);
  }
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (FHandle) Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(Char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::BringToFront() { RVRaiseControlWidget(this); }

void TWinControl::SetRedraw(bool Redraw) {
  if (FHandle) SendMessage(FHandle, WM_SETREDRAW, Redraw ? TRUE : FALSE, 0);
}

// The control itself comes first, because children with ParentFont copy its font and must find it
// already scaled.
void TWinControl::ChangeScale(Integer M, Integer D) {
  TControl::ChangeScale(M, D);
  for (TControl* c : FControls) c->ChangeScale(M, D);
}

void TWinControl::PaintTo(TCanvas* Canvas, Integer X, Integer Y) {
  if (!Canvas || !HandleNeeded()) return;
  if (!dynamic_cast<TCustomControl*>(this)) {
    RVRenderControlWidget(this, Canvas, X, Y);
    return;
  }
  // A control that paints itself paints into the canvas's context at (X, Y), its children after it.
  HDC dc = Canvas->GetHandle();
  Canvas->Refresh();
  int saved = SaveDC(dc);
  TWindow* w = WindowFromHandle(FHandle);
  RECT client = w ? w->ClientInWindow() : RECT{0, 0, FWidth, FHeight};
  POINT org;
  GetWindowOrgEx(dc, &org);
  // Moves the origin so that the control's (0, 0) lands at (X, Y) plus the offset of its client
  // area: from origin 0 with X 10 and client.left 2 it becomes -12, and point 0 is drawn at 12. It
  // starts from the current origin, so nested calls for children add up, and RestoreDC undoes the
  // shift before the next sibling.
  SetWindowOrgEx(dc, org.x - X - client.left, org.y - Y - client.top, nullptr);
  IntersectClipRect(dc, 0, 0, client.right - client.left, client.bottom - client.top);
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  for (TControl* c : FControls)
    if (auto* win = dynamic_cast<TWinControl*>(c); win && win->Visible()) win->PaintTo(Canvas, win->Left(), win->Top());
  RestoreDC(dc, saved);
  Canvas->Refresh();
}

// Reports only children owned by Root, so controls that belong to another owner are not listed
// with it.
void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TControl* c : FControls)
    if (c->Owner() == Root) Proc(c);
}

// ---------------------------------------------------------------------------------------------
// Controls that paint themselves

namespace {
std::vector<TControlCanvas*>& CanvasesWithContexts() {
  static std::vector<TControlCanvas*> list;
  return list;
}
}  // namespace

TControlCanvas::~TControlCanvas() { FreeHandle(); }

// FOwnDC marks a context fetched here with GetDC, which must be given back. A context set by
// PaintWindow never goes there, because it belongs to the caller.
void TControlCanvas::CreateHandle() {
  HWND h = FControl ? FControl->Handle() : nullptr;
  HDC dc = h ? GetDC(h) : nullptr;
  if (!dc) throw EInvalidOperation(u"Canvas does not allow drawing");
  FOwnDC = dc;
  SetHandle(dc);
  CanvasesWithContexts().push_back(this);
}

// The canvas lets go of the context before it is released. ReleaseDC needs the control's window,
// so this must run while the window still exists.
void TControlCanvas::FreeHandle() {
  if (!FOwnDC) return;
  HDC dc = FOwnDC;
  FOwnDC = nullptr;
  SetHandle(nullptr);
  ReleaseDC(FControl->WindowHandle(), dc);
  auto& list = CanvasesWithContexts();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void FreeControlCanvasContexts() {
  // Walks a copy, since each FreeHandle removes its canvas from the list.
  for (TControlCanvas* c : std::vector<TControlCanvas*>(CanvasesWithContexts())) c->FreeHandle();
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

// Needed besides DestroyWnd: when ~TWinControl destroys the window, this class's override no
// longer applies, and the canvas would keep a context of a window that is gone.
TCustomControl::~TCustomControl() { FCanvas->FreeHandle(); }

void TCustomControl::DestroyWnd() {
  FCanvas->FreeHandle();
  TWinControl::DestroyWnd();
}

// Lends DC to the canvas for one Paint. A context of the canvas's own is given back first, and the
// handle is cleared on both ways out, as DC is not valid for the canvas once the caller ends its
// painting.
void TCustomControl::PaintWindow(HDC DC) {
  FCanvas->Lock();
  FCanvas->FreeHandle();
  FCanvas->SetHandle(DC);
  try {
    Paint();
  } catch (...) {
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
    throw;
  }
  FCanvas->SetHandle(nullptr);
  FCanvas->Unlock();
}

void TCustomControl::Dispatch(TMessage& Message) {
  if (Message.Msg != WM_PAINT) {
    TWinControl::Dispatch(Message);
    return;
  }
  // The context of a copy (PaintTo) comes in WParam; otherwise the window's paint.
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (dc) {
    PaintWindow(dc);
    return;
  }
  PAINTSTRUCT ps;
  dc = BeginPaint(WindowHandle(), &ps);
  if (!dc) return;
  // BeginPaint must be matched by EndPaint even when Paint throws, so the error is passed on only
  // after that.
  try {
    PaintWindow(dc);
  } catch (...) {
    EndPaint(WindowHandle(), &ps);
    throw;
  }
  EndPaint(WindowHandle(), &ps);
}

// ---------------------------------------------------------------------------------------------
// TCustomHint

RV_IMPLEMENT_CLASS(TCustomHint, TComponent)

void TCustomHint::ShowHint(TControl* Control) {
  FText = Control ? Control->Hint() : UnicodeString();
  FShowing = true;
  POINT p{0, 0};
  GetCursorPos(&p);
  RVHostShowHint(FText, p);
}

// Does nothing unless ShowHint came before, so repeated calls reach the host once.
void TCustomHint::HideHint() {
  if (!FShowing) return;
  FShowing = false;
  RVHostHideHint();
}

TWinControl* FindControl(HWND Handle) {
  TWindow* w = WindowFromHandle(Handle);
  return w ? w->Control : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The panning window

RV_IMPLEMENT_CLASS(TPanningWindow, TCustomControl)

namespace {
TPanningWindow* gActivePanning = nullptr;
constexpr uintptr_t PanTimerId = 1;
constexpr UINT PanTimerInterval = 20;
// The side of the origin mark the pan shows where it started.
constexpr Integer PanMarkSize = 32;
// Pixels of pointer distance per line step, and the still zone around the start.
constexpr Integer PanPixelsPerLine = 16, PanDeadZone = 6;

// Turns a distance into lines per step: up to 6 pixels gives 0, 7 to 21 gives 1, and 22 gives (22
// - 6) / 16 + 1 = 2. The sign is put back at the end, so -22 gives -2.
Integer PanLines(Integer Distance) {
  if (std::abs(Distance) <= PanDeadZone) return 0;
  const Integer lines = (std::abs(Distance) - PanDeadZone) / PanPixelsPerLine + 1;
  return Distance < 0 ? -lines : lines;
}
}  // namespace

TPanningWindow::TPanningWindow() : TCustomControl(nullptr) {
  SetVisible(false);
  SetBounds(0, 0, 32, 32);
}

TPanningWindow::~TPanningWindow() {
  if (gActivePanning == this) gActivePanning = nullptr;
  if (HandleAllocated()) KillTimer(WindowHandle(), PanTimerId);
}

TPanningWindow* TPanningWindow::Active() { return gActivePanning; }

// The window has no parent and becomes a popup, so its bounds are screen coordinates, the same as
// the pointer position that StartPanning centres it on.
void TPanningWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_POPUP;
}

void TPanningWindow::Paint() {
  TCanvas* c = Canvas();
  const Integer s = PanMarkSize, m = s / 2;
  c->Brush()->SetColor(clWhite);
  c->Pen()->SetColor(clGray);
  c->FillRect(TRect(0, 0, s, s));
  c->Ellipse(1, 1, s - 1, s - 1);
  c->Brush()->SetColor(clBlack);
  c->Pen()->SetColor(clBlack);
  c->Ellipse(m - 2, m - 2, m + 3, m + 3);
  const std::vector<TPoint> heads[4] = {{TPoint(m, 4), TPoint(m - 4, 9), TPoint(m + 4, 9)},
                                        {TPoint(m, s - 5), TPoint(m - 4, s - 10), TPoint(m + 4, s - 10)},
                                        {TPoint(4, m), TPoint(9, m - 4), TPoint(9, m + 4)},
                                        {TPoint(s - 5, m), TPoint(s - 10, m - 4), TPoint(s - 10, m + 4)}};
  for (const auto& h : heads) c->Polygon(h);
}

bool TPanningWindow::StartPanning(TWinControl* Control) {
  // Only one pan runs at a time, and both windows must exist. On false nothing was started, and
  // the object is not freed here.
  if (!Control || gActivePanning || !Control->HandleAllocated() || !HandleNeeded()) return false;
  POINT p{0, 0};
  GetCursorPos(&p);
  FStart = TPoint(p.x, p.y);
  FControl = Control;
  gActivePanning = this;
  SetBounds(FStart.X - PanMarkSize / 2, FStart.Y - PanMarkSize / 2, PanMarkSize, PanMarkSize);
  SetVisible(true);
  // With the capture, clicks anywhere come to this window, where WndProc takes them as the end of
  // the pan.
  SetCapture(WindowHandle());
  // Keys end the pan: they come here while it runs.
  FFocusBack = ::SetFocus(WindowHandle());
  SetTimer(WindowHandle(), PanTimerId, PanTimerInterval);
  return true;
}

void TPanningWindow::StopPanning() {
  if (!FControl) return;
  // Cleared before anything else: hiding the window and releasing the capture can send messages
  // that lead back here, and the check above then returns at once.
  FControl = nullptr;
  if (gActivePanning == this) gActivePanning = nullptr;
  SetVisible(false);
  if (HandleAllocated()) {
    KillTimer(WindowHandle(), PanTimerId);
    if (GetCapture() == WindowHandle()) ReleaseCapture();
    // The focus goes back only if it is still here and the earlier window still exists; if the
    // user has moved on to another window, that choice stands.
    if (GetFocus() == WindowHandle() && FFocusBack && IsWindow(FFocusBack)) ::SetFocus(FFocusBack);
  }
  // The object frees itself, so it must have been made with new, and nobody may use it after the
  // pan ends. Outside a message it is deleted right here, hence the last statement.
  FreeAfterMessage(this);
}

TPoint TPanningWindow::ScrollStep() {
  if (!FControl || !FControl->HandleAllocated()) return TPoint(0, 0);
  POINT p{0, 0};
  GetCursorPos(&p);
  const Integer dx = PanLines(p.x - FStart.X), dy = PanLines(p.y - FStart.Y);
  // FControl is checked again on each pass because a scroll handler may end the pan, which sets it
  // to null.
  for (Integer i = 0; i < std::abs(dy) && FControl; ++i)
    FControl->Perform(WM_VSCROLL, dy > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
  for (Integer i = 0; i < std::abs(dx) && FControl; ++i)
    FControl->Perform(WM_HSCROLL, dx > 0 ? SB_LINERIGHT : SB_LINELEFT, 0);
  return TPoint(dx, dy);
}

void TPanningWindow::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_TIMER:
      if (Message.WParam == PanTimerId) {
        ScrollStep();
        return;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CANCELMODE:
      // Any button, key or cancelled mode ends the pan and is used up by it, so the click that
      // stops the scrolling does nothing else.
      StopPanning();
      return;
    case WM_CAPTURECHANGED:
      // LParam names the window that gains the capture; when that is another one, clicks would no
      // longer arrive here, so the pan ends.
      if (Panning() && reinterpret_cast<HWND>(Message.LParam) != WindowHandle()) StopPanning();
      return;
    default: break;
  }
  TCustomControl::WndProc(Message);
}
