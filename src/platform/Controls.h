// Controls: the platform's user-interface objects with a parent, a position and size, a font,
// visibility, an integer tag (TComponent), focus and tab stop. A control keeps its whole state
// itself, so it works without a window; a windowed control gets a real Qt widget on demand
// (HandleNeeded), which then mirrors that state. Children of a windowed control scale with it,
// stream their published properties in the component stream, and render into a canvas.
//
// Controls are driven by messages (Messages.h) as the platform drives its windows: Perform calls
// the window procedure (WndProc), which hands a message to Dispatch, the chain of the classes'
// handlers; what no class handles goes to DefaultHandler (for a window, DefWindowProc). A window
// (Handle) is the platform's own object (WinUser.h): it holds the scroll bars, the update region
// and the back buffer, and works without a window system; where one exists, the window host
// shows it as a widget and turns the widget's events into messages (MainWndProc, which hands any
// exception to the application). A class that handles WM_DESTROY destroys its window in its own
// destructor (DestroyHandle), since a base's destructor no longer reaches it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "GraphicsNames.h"
#include "Messages.h"
#include "Persistent.h"

class TControl;
class TWinControl;
class TControlCanvas;
struct TControlWidget;  // the Qt side (qt/ControlsQt.cpp)

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TControlStyleItem {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
  csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
  csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint, csParentBackground,
  csPannable, csAlignWithMargins, csGestures, csPaintBlackOpaqueOnGlass, csOverrideStylePaint
};
using TControlStyle = TSet<TControlStyleItem>;

// Gestures: what the touch manager lets a control receive, and one gesture event (CM_GESTURE
// carries its address in LParam; Location in client coordinates).
enum TInteractiveGesture { igZoom, igPan, igRotate, igTwoFingerTap, igPressAndTap };
using TInteractiveGestures = TSet<TInteractiveGesture>;
enum TInteractiveGestureOption {
  igoPanSingleFingerHorizontal, igoPanSingleFingerVertical, igoPanInertia, igoPanGutter, igoParentPassthrough
};
using TInteractiveGestureOptions = TSet<TInteractiveGestureOption>;
enum TInteractiveGestureFlag { gfBegin, gfInertia, gfEnd };
using TInteractiveGestureFlags = TSet<TInteractiveGestureFlag>;
using TGestureID = Integer;
constexpr TGestureID igiBegin = 257, igiEnd = 258, igiZoom = 259, igiPan = 260, igiRotate = 261,
                     igiTwoFingerTap = 262, igiPressAndTap = 263;
struct TGestureEventInfo {
  TGestureID GestureID = 0;
  TPoint Location;
  TInteractiveGestureFlags Flags;
  Double Angle = 0;
  Integer Distance = 0;
  TPoint InertiaVector;
  TPoint TapLocation;
};
struct TTouchManager {
  TInteractiveGestures InteractiveGestures;
  TInteractiveGestureOptions InteractiveGestureOptions;
};

// CM_HINTSHOW carries the address of this record in LParam; a non-zero result shows no hint.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;  // screen
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;
  TPoint CursorPos;  // client
  Integer ReshowTimeout = 0, HideTimeout = 0;
  UnicodeString HintStr;
  void* HintData = nullptr;
};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;

// A hint window of a control's own (a tooltip): shows the control's Hint at the cursor until it
// is hidden. Not owned by the controls that use it.
class TCustomHint : public TComponent {
  RV_DECLARE_CLASS(TCustomHint)
 public:
  using TComponent::TComponent;
  virtual void ShowHint(TControl* Control);
  virtual void HideHint();
  bool Showing() const { return FShowing; }
  const UnicodeString& Text() const { return FText; }

 private:
  bool FShowing = false;
  UnicodeString FText;
};
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, Char& Key)>;
using TGestureEvent = std::function<void(TObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;

// The shift state of a mouse message's key flags (MK_), with Alt from the keyboard state.
TShiftState KeysToShiftState(Word Keys);
// The shift state of a key message: Shift and Ctrl from the keyboard state, Alt from the message.
TShiftState KeyDataToShiftState(LPARAM KeyData);
// The windowed control of a window handle; nullptr for a handle that is no window.
TWinControl* FindControl(HWND Handle);

class TPopupMenu;

class TControl : public TComponent {
  RV_DECLARE_CLASS(TControl)
  RV_DECLARE_PUBLISHED
 public:
  explicit TControl(TComponent* AOwner = nullptr);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  void SetLeft(Integer v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(Integer v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(Integer v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(Integer v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return TRect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }

  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* v);
  // Follows the parent's font while set; setting the font clears it.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool v);
  // The stream keeps the font of a control that does not follow its parent.
  bool FontStored() const;
  // The caption of buttons and panels, the text of edits and memos.
  const UnicodeString& Caption() const { return FText; }
  void SetCaption(const UnicodeString& v) { SetText(v); }
  const UnicodeString& Text() const { return FText; }
  virtual void SetText(const UnicodeString& v);

  // Scales position, size and font height by M / D (children with it).
  virtual void ChangeScale(Integer M, Integer D);
  void ScaleBy(Integer M, Integer D) { ChangeScale(M, D); }
  // Scales from the control's current resolution (its font's) to NewPPI.
  void ScaleForPPI(Integer NewPPI);

  // Draws the control at (X, Y) of Canvas as its window shows it; window-less controls draw
  // nothing here.
  virtual void PaintTo(TCanvas* Canvas, Integer X, Integer Y) {}

  // The screen point of the client area's top-left corner: the window's, when the control has
  // one, else the parent's client origin plus the control's position (a control without parent
  // stands at its position on the screen).
  TPoint ClientOrigin() const;
  // Screen and client coordinates of the control, both ways.
  TPoint ScreenToClient(const TPoint& Point) const;
  TPoint ClientToScreen(const TPoint& Point) const;

  // Streaming: the parent is the parent component.
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* AParent) override;

  // ---- messages
  // Calls the control's window procedure directly (no exception handling); the message's result.
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  virtual void WndProc(TMessage& Message);
  // What no handler took: nothing for a window-less control; DefWindowProc for a window.
  virtual void DefaultHandler(TMessage& Message);

  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle v) { FControlStyle = v; }
  // The pointer shown over the control (a number of the screen's cursor table); a change shows
  // at once.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v);
  const UnicodeString& Hint() const { return FHint; }
  void SetHint(const UnicodeString& v) { FHint = v; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v) { FShowHint = v; }
  TCustomHint* CustomHint() const { return FCustomHint; }
  void SetCustomHint(TCustomHint* v) { FCustomHint = v; }
  // The menu that a context request over the control shows (not owned; forgotten when freed).
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  TTouchManager& Touch() { return FTouch; }
  const TTouchManager& Touch() const { return FTouch; }

  // The client area: the whole control, or a window's client rectangle.
  virtual Integer ClientWidth();
  virtual Integer ClientHeight();
  TRect ClientRect() { return TRect(0, 0, ClientWidth(), ClientHeight()); }
  // Repainting: Invalidate schedules it, Update paints what is scheduled at once, Refresh and
  // Repaint do both.
  virtual void Invalidate();
  virtual void Update() {}
  void Refresh() { Repaint(); }
  virtual void Repaint();
  // The control receives the mouse's messages while set, wherever the pointer is.
  bool MouseCapture();
  void SetMouseCapture(bool v);

  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown, OnMouseWheelUp;
  TGestureEvent OnGesture;
  TContextPopupEvent OnContextPopup;
  // The framework's own dragging of objects between controls: a drop on this control, and the
  // end of a drag that started here.
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  virtual void DragDrop(TObject* Source, Integer X, Integer Y);
  // A drag from the desktop entering, moving over (X, Y: client coordinates) or leaving the
  // control's window; Source is the drag's data object (an IDataObject). Accept comes in as the
  // answer of the window's drop target (false without one); OnDragOver may turn it to false,
  // and the window then refuses the drop at that point (a drop the target refuses stays
  // refused). Without OnDragOver the target's answer stands.
  TDragOverEvent OnDragOver;
  virtual void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);

 protected:
  friend class TWinControl;
  // The state changed: the widget (when there is one) takes it over.
  virtual void StateChanged() {}
  void FontChanged();

  // The classes' message handlers: each handles its messages and passes the others to its base;
  // TControl's passes what it does not handle to DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void Click();
  virtual void DblClick();
  // OnMouseWheel first; then whole notches (WHEEL_DELTA) of the deltas added up go to
  // DoMouseWheelDown and DoMouseWheelUp, the remainder waiting for the next message; a notch they
  // do not take goes on to the parent whole. True when nothing goes on.
  virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled);
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual void DoEndDrag(TObject* Target, Integer X, Integer Y);
  virtual void Resize();
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csGestures};
  TCursor FCursor = 0;
  UnicodeString FHint;
  bool FShowHint = false;
  TCustomHint* FCustomHint = nullptr;
  TTouchManager FTouch;
  TPopupMenu* FPopupMenu = nullptr;
  Integer FWheelAccumulator = 0;
  Integer FWheelPassOn = 0;  // notches of the message being handled that go on (negative: down)
  bool FClicked = false;
  void MouseMessage(TMessage& Message, TMouseButton Button, bool Down, TShiftState Extra);

  TWinControl* FParent = nullptr;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  bool FParentFont = true;
  TColor FColor = clBtnFace;
  std::unique_ptr<TFont> FFont;
  UnicodeString FText;
};

class TWinControl : public TControl {
  RV_DECLARE_CLASS(TWinControl)
  RV_DECLARE_PUBLISHED
 public:
  explicit TWinControl(TComponent* AOwner = nullptr);
  ~TWinControl() override;

  Integer ControlCount() const { return static_cast<Integer>(FControls.size()); }
  TControl* Controls(Integer Index) const;  // EListError when out of range
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool v) { FTabStop = v; }

  // A window for the control exists.
  bool HandleAllocated() const { return FHandle != nullptr; }
  // The set-redraw switch of the window (WM_SETREDRAW): while off, the window paints nothing;
  // what was invalidated meanwhile is painted once it is on again (a formatting pass turns it off
  // around a provisional resize). Nothing without a window.
  void SetRedraw(bool Redraw);
  // Makes the window (and the parent's first); false when none can be made.
  bool HandleNeeded();
  // The window, made when needed; nullptr when none can be made.
  HWND Handle();
  // The window as it stands, nullptr when none was made.
  HWND WindowHandle() const { return FHandle; }
  // Frees the window (the children's first); it is made again when next needed.
  void DestroyHandle();
  // A new window with the parameters of now (after a change of style).
  void RecreateWnd();
  // The window procedure as the window system calls it: an exception goes to the application's
  // exception handler and the control keeps working.
  void MainWndProc(TMessage& Message);
  // Aligning the child controls can be suspended, nested: while it is, a realignment asked for
  // is only remembered (AlignmentNeeded) and made when the last suspension ends. A caller that
  // placed the children itself clears the remembered request before enabling again.
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  bool AlignDisabled() const { return FAlignLevel > 0; }
  void Realign();
  bool AlignmentNeeded() const { return FAlignmentNeeded; }
  void SetAlignmentNeeded(bool v) { FAlignmentNeeded = v; }
  // Visible and enabled up the parent chain.
  virtual bool CanFocus() const;
  // Through the parent form (its active control), then the window's focus.
  virtual void SetFocus();
  bool Focused() const;

  // Tab order among the parent's windowed children (0-based; -1 without parent).
  Integer TabOrder() const;
  void SetTabOrder(Integer Value);
  // The windowed controls inside this one, depth first, each parent's children in tab order.
  virtual void GetTabOrderList(std::vector<TWinControl*>& List);
  // The next control after CurControl in tab order (wrapping around) that is showing, enabled
  // and (with CheckTabStop) a tab stop; with CheckParent only this control's own children.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  // Gives that control the focus.
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // Shows the window above its siblings (the tab order stays).
  void BringToFront();

  Integer ClientWidth() override;
  Integer ClientHeight() override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;

  void ChangeScale(Integer M, Integer D) override;
  void PaintTo(TCanvas* Canvas, Integer X, Integer Y) override;
  // Streaming: the children that the root owns follow the control's properties.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  // The widget side (qt/): internal.
  TControlWidget* Widget() const { return FWidget; }

  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;

 protected:
  friend class TControl;
  friend class TCustomForm;
  struct TCreateParams {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    Integer X = 0, Y = 0, Width = 0, Height = 0;
    TWinControl* Parent = nullptr;
  };
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  void StateChanged() override;
  virtual void CreateParams(TCreateParams& Params);
  // Makes the window (CreateParams, the window, its widget); descendants add to it after the base.
  virtual void CreateWnd();
  virtual void DestroyWnd();

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(Char& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // Paints into a device context that someone else gave (WM_PAINT with the context in WParam,
  // or BeginPaint's); the base erases nothing and draws nothing.
  virtual void PaintWindow(HDC DC) {}

  // Places the children by their alignment; these controls have none to apply.
  virtual void AlignControls() {}

  std::vector<TControl*> FControls;  // not owned, in tab order for the windowed ones
  Integer FAlignLevel = 0;
  bool FAlignmentNeeded = false;
  bool FTabStop = false;
  TControlWidget* FWidget = nullptr;
  HWND FHandle = nullptr;
};

// Window-less controls (labels, shapes): they paint on their parent.
class TGraphicControl : public TControl {
  RV_DECLARE_CLASS(TGraphicControl)
 public:
  using TControl::TControl;
};

// A canvas on a control's window: its context is the one a paint gave, or else one on the
// window's back buffer that the control keeps until the application is idle (or FreeHandle).
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TWinControl* Control) : FControl(Control) {}
  ~TControlCanvas() override;
  TWinControl* Control() const { return FControl; }
  // Gives back a context that the canvas took itself.
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  TWinControl* FControl;
  HDC FOwnDC = nullptr;
};

// A windowed control that paints itself: WM_PAINT gives its canvas the paint's context and calls
// Paint.
class TCustomControl : public TWinControl {
  RV_DECLARE_CLASS(TCustomControl)
 public:
  explicit TCustomControl(TComponent* AOwner = nullptr);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;
  void Dispatch(TMessage& Message) override;
  void DestroyWnd() override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// The window of a middle-button pan: while it runs it holds the mouse and the keyboard and, on a
// timer, scrolls its control (WM_VSCROLL and WM_HSCROLL line steps, more the farther the pointer
// is from where the pan started, nothing within a few pixels of it). Any button or key ends it;
// the window then frees itself once the message being handled returns.
class TPanningWindow : public TCustomControl {
  RV_DECLARE_CLASS(TPanningWindow)
 public:
  TPanningWindow();
  ~TPanningWindow() override;
  // Starts panning Control (which needs a window) from the pointer's position; false when it
  // cannot start (then the caller frees the window).
  bool StartPanning(TWinControl* Control);
  void StopPanning();
  bool Panning() const { return FControl != nullptr; }
  TWinControl* PannedControl() const { return FControl; }
  // The pan under way, nullptr when none.
  static TPanningWindow* Active();
  // One timer step (the timer calls it): the line steps it scrolled vertically and horizontally.
  TPoint ScrollStep();

 protected:
  void WndProc(TMessage& Message) override;
  // A borderless popup of its own, shown over everything at the point the pan started from.
  void CreateParams(TCreateParams& Params) override;
  // The origin mark: a ring with an arrow head on each side.
  void Paint() override;

 private:
  TWinControl* FControl = nullptr;
  TPoint FStart;
  HWND FFocusBack = nullptr;
};

// Gives back every context that control canvases took for themselves (the application does it
// when idle, so that the host shows what they drew).
void FreeControlCanvasContexts();

// Frees the object once the message being handled (by any control: a window procedure or
// Perform) has returned, or at once when no message is being handled. A control that closes
// itself from its own handler hides first and is freed by this, so that the handler's callers
// never return into a freed object.
void FreeAfterMessage(TObject* Obj);
// Whether a window procedure or Perform is running now.
bool HandlingMessage();

// The bridge to Qt (qt/ControlsQt.cpp).
TControlWidget* RVCreateControlWidget(TWinControl* Control);
void RVDestroyControlWidget(TControlWidget* Widget);
void RVSyncControlWidget(TWinControl* Control);
void RVRenderControlWidget(TWinControl* Control, TCanvas* Canvas, Integer X, Integer Y);
void RVRaiseControlWidget(TWinControl* Control);
