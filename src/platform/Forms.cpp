/*
 * Runs the application's event pump, exception reporting, beeps and hints, and keeps track of
 * which control of a form is active. A key on its way to the focused control passes through
 * RVIsDialogKey, which asks the control first and then lets the form's DialogKey move the focus.
 * Focus changes run both ways: SetActiveControl and FocusControl push the focus to a window, while
 * SetFocusedControl records a focus that has already arrived. FActiveControl is a borrowed
 * pointer, kept valid by pairing FreeNotification with the Notification override.
 */
#include "Forms.h"

#include <cstdio>

#include "SysUtils.h"
#include "WinUser.h"
#include "WindowInternal.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCustomForm, TWinControl, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TForm, TCustomForm, TComponent*)

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication* Application() {
  // The controls the application owns are freed while it is still whole: each tells it that it
  // is gone, which must not reach an application half way through its own destructor.
  struct TApplicationHolder {
    TApplication App;
    ~TApplicationHolder() { App.DestroyComponents(); }
  };
  static TApplicationHolder holder;
  return &holder.App;
}

// The host's events come first so that messages they post go out in the same call. The canvas
// contexts are given back last, after the handlers that may have taken them.
void TApplication::ProcessMessages() {
  RVHostProcessEvents();
  DispatchPendingMessages();
  FreeControlCanvasContexts();
}

void Beep() {
  if (Application()->OnBeep) Application()->OnBeep(bkBeep, 0);
}

BOOL MessageBeep(UINT type) {
  if (Application()->OnBeep) Application()->OnBeep(bkMessageBeep, type);
  return TRUE;
}

void TApplication::HandleException(TObject* Sender) {
  try {
    // Rethrows the exception in flight to sort it by type; called outside a catch handler, this
    // line ends the program through std::terminate. The catch clauses run from the narrowest type
    // to the widest.
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    if (OnException)
      OnException(Sender, e);
    else
      ShowException(e);
  } catch (const std::exception& e) {
    // Handlers take an Exception, so a standard one is wrapped: its text survives, its own type
    // does not.
    Exception wrapped(e.what());
    if (OnException)
      OnException(Sender, wrapped);
    else
      ShowException(wrapped);
  } catch (...) {
    Exception wrapped("Unknown exception");
    if (OnException)
      OnException(Sender, wrapped);
    else
      ShowException(wrapped);
  }
}

void TApplication::ShowException(const Exception& E) { std::fprintf(stderr, "%s\n", E.what()); }

Integer TApplication::MessageBox(const UnicodeString& Text, const UnicodeString& Caption, Integer Flags) {
  if (OnMessageBox) return OnMessageBox(Text, Caption, Flags);
  return RVHostMessageBox(Text, Caption, Flags);
}

// ---------------------------------------------------------------------------------------------
// Forms

namespace {
// Climbs from the focused window's control through its parents. Root itself counts as inside; no
// focus, or a focused window without a control, gives false.
bool FocusInside(TWinControl* Root) {
  TWindow* w = WindowFromHandle(GetFocus());
  for (TControl* c = w ? w->Control : nullptr; c; c = c->Parent())
    if (c == Root) return true;
  return false;
}
}  // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  FVisible = false;
  FColor = clBtnFace;
  SetBounds(0, 0, 320, 240);
}

TCustomForm::~TCustomForm() { FActiveControl = nullptr; }

void TCustomForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // Edits what the inherited call filled in, so it has to follow it: a form is a top-level window,
  // not a child.
  Params.Style &= ~WS_CHILD;
  Params.ExStyle |= WS_EX_CONTROLPARENT;
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (Control == FActiveControl) return;
  // Null passes and clears the active control. GetParentForm looks for the topmost form here, so a
  // form nested in another one is refused as the owner of its controls.
  if (Control && (!Control->CanFocus() || GetParentForm(Control) != this))
    throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  FActiveControl = Control;
  if (Control) Control->FreeNotification(this);
  // A form that holds the focus moves it at once.
  if (Control && !Control->Focused() && FocusInside(this) && Control->HandleNeeded())
    ::SetFocus(Control->WindowHandle());
}

void TCustomForm::FocusControl(TWinControl* Control) {
  // A form that holds the focus moves it as its active control changes; another takes it now.
  bool active = FocusInside(this);
  SetActiveControl(Control);
  if (!active && Control && Control->HandleNeeded()) ::SetFocus(Control->WindowHandle());
}

// Moves no focus itself. The form, a control of another form and null leave the active control as
// it was.
bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (Control != this && GetParentForm(Control) == this) {
    FActiveControl = Control;
    Control->FreeNotification(this);
  }
  return true;
}

void TCustomForm::Show() {
  SetVisible(true);
  HandleNeeded();
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  if (FActiveControl && FActiveControl->CanFocus())
    FocusControl(FActiveControl);
  else if (HandleNeeded())
    ::SetFocus(WindowHandle());
}

bool TCustomForm::DialogKey(Word Key, TShiftState Shift) {
  if (Shift.Contains(ssAlt)) return false;
  switch (Key) {
    case VK_TAB:
      if (Shift.Contains(ssCtrl)) return false;
      // The last argument asks for tab stops; the arrow keys below pass false and so reach
      // siblings that Tab skips.
      SelectNext(FActiveControl, !Shift.Contains(ssShift), true);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      if (!FActiveControl || !FActiveControl->Parent()) return false;
      FActiveControl->Parent()->SelectNext(FActiveControl, Key == VK_RIGHT || Key == VK_DOWN, false);
      return true;
    default:
      return false;
  }
}

// The control itself counts when it is a form. For a control on form B inside form A, the answer
// is A with TopForm and B without.
TCustomForm* GetParentForm(TControl* Control, bool TopForm) {
  TCustomForm* found = nullptr;
  for (TControl* c = Control; c; c = c->Parent())
    if (auto* f = dynamic_cast<TCustomForm*>(c)) {
      found = f;
      if (!TopForm) break;
    }
  return found;
}

bool RVIsDialogKey(TWinControl* Focused, Word Key, LPARAM KeyData) {
  if (!Focused) return false;
  LRESULT mask;
  switch (Key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
    // These keys get through the questions below, but DialogKey has no case for them, so they
    // still go to the control.
    case VK_RETURN: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: return false;
  }
  HWND h = Focused->WindowHandle();
  if (!h || SendMessage(h, CM_WANTSPECIALKEY, Key, KeyData) != 0) return false;
  // The handler of the first message may have destroyed the window, hence the second look at the
  // handle before sending again.
  if (!IsWindow(h) || (SendMessage(h, WM_GETDLGCODE, Key, 0) & mask) != 0) return false;
  TCustomForm* form = GetParentForm(Focused);
  if (!form) return false;
  TShiftState shift = KeyDataToShiftState(KeyData);
  return form->DialogKey(Key, shift);
}

// ---------------------------------------------------------------------------------------------
// The application hint

void TApplication::ActivateHint(const TPoint& CursorPos) {
  FHintPos = CursorPos;
  FHintText = FMouseControl ? FMouseControl->Hint() : UnicodeString();
  FHintShowing = !FHintText.empty();
  if (FHintShowing)
    RVHostShowHint(FHintText, POINT{CursorPos.X, CursorPos.Y});
  else
    RVHostHideHint();
}

void TApplication::CancelHint() {
  // Without a hint on show the host is not called; FHintPos keeps the last position either way.
  if (!FHintShowing) return;
  FHintShowing = false;
  FHintText.clear();
  RVHostHideHint();
}
