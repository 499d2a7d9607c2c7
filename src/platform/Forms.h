// The application object (its message loop and exception handling) and forms (top-level windows
// that know their active control and move the focus in tab order).
#pragma once

#include <functional>

#include "Controls.h"
#include "WinUser.h"

class TApplication : public TComponent {
 public:
  TApplication() = default;
  // Runs what is waiting: the window system's events, posted messages (in order), paints, the
  // timers that fell due; then gives back the contexts that control canvases took.
  void ProcessMessages();
  // Called inside a catch handler: hands the exception being handled to OnException, or else
  // to ShowException. An EAbort is silent.
  void HandleException(TObject* Sender);
  // Reports an exception that no handler took (to standard error here).
  void ShowException(const Exception& E);
  std::function<void(TObject* Sender, const Exception& E)> OnException;
  // Every beep of the process arrives here with its kind (Beep or MessageBeep) and, for a
  // message beep, its type; no sound is played.
  std::function<void(TBeepKind Kind, UINT Type)> OnBeep;

  // ---- message boxes: Flags are the MB_ buttons and icon, the answer an ID_ value. OnMessageBox,
  // when set, answers instead of the desktop's dialog (headless programs and tests).
  Integer MessageBox(const UnicodeString& Text, const UnicodeString& Caption, Integer Flags);
  std::function<Integer(const UnicodeString& Text, const UnicodeString& Caption, Integer Flags)> OnMessageBox;

  // ---- the application hint: the hint of the control under the mouse (the last one that the
  // mouse entered and has not left), shown at a screen point until cancelled.
  void ActivateHint(const TPoint& CursorPos);
  void CancelHint();
  bool HintShowing() const { return FHintShowing; }
  const UnicodeString& HintText() const { return FHintText; }
  TPoint HintPos() const { return FHintPos; }
  TControl* MouseControl() const { return FMouseControl; }
  void SetMouseControl(TControl* Control) { FMouseControl = Control; }
  // A control is freed: it is no longer the mouse's.
  void ControlGone(TControl* Control) {
    if (FMouseControl == Control) FMouseControl = nullptr;
  }

 private:
  TControl* FMouseControl = nullptr;
  bool FHintShowing = false;
  UnicodeString FHintText;
  TPoint FHintPos;
};

constexpr Integer MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
                  MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
                  MB_ICONINFORMATION = 0x40;
constexpr Integer IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// The desktop's message box (qt/MessageBoxQt.cpp); IDCANCEL when no dialog can be shown.
Integer RVHostMessageBox(const UnicodeString& Text, const UnicodeString& Caption, Integer Flags);

// The process's application object.
TApplication* Application();

class TCustomForm : public TWinControl {
  RV_DECLARE_CLASS(TCustomForm)
 public:
  explicit TCustomForm(TComponent* AOwner = nullptr);
  ~TCustomForm() override;

  TWinControl* ActiveControl() const { return FActiveControl; }
  // Raises EInvalidOperation "Cannot focus a disabled or invisible window" for a control that
  // cannot take the focus; gives it the focus when the form's window has it somewhere.
  void SetActiveControl(TWinControl* Control);
  // The control becomes the active control and takes the focus.
  void FocusControl(TWinControl* Control);
  // A control of the form received the focus: it becomes the active control.
  bool SetFocusedControl(TWinControl* Control);
  void Show();
  void SetFocus() override;
  // The dialog keys of the form: Tab (without Ctrl or Alt) moves to the next tab stop, Shift+Tab
  // back; the arrow keys move among the active control's siblings. True when the key was used.
  bool DialogKey(Word Key, TShiftState Shift);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TWinControl* FActiveControl = nullptr;
};

class TForm : public TCustomForm {
  RV_DECLARE_CLASS(TForm)
 public:
  using TCustomForm::TCustomForm;
};

// The form a control sits on (the topmost one with TopForm), or nullptr.
TCustomForm* GetParentForm(TControl* Control, bool TopForm = true);

// A key the window system is about to deliver as WM_KEYDOWN to the focused control: unless the
// control asks for it through CM_WANTSPECIALKEY (a non-zero answer) or its WM_GETDLGCODE (Tab:
// DLGC_WANTTAB, arrows: DLGC_WANTARROWS, Enter and Escape: DLGC_WANTALLKEYS), its form may use it
// as a dialog key. True when the form used it and
// the key goes no further.
bool RVIsDialogKey(TWinControl* Focused, Word Key, LPARAM KeyData);
