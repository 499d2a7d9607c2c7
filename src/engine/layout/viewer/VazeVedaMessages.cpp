// The viewer's window messages, timer 1 and events around the document's own handling: focus and
// the dialog code, keys (copy shortcut, Tab among items, Enter, the smart popup's shortcut), the
// context menu (shown on the right-button release), autoscrolling while selecting beyond the
// window, the mouse move that follows scrolling, the start of a drag, and copying the handlers.
#include "Forms.h"
#include "Menus.h"
#include "RVAnimate.h"
#include "RVDataRootPropsEx.h"
#include "RVPopup.h"
#include "RVRVData.h"
#include "VazeVeda.h"
#include "WinUser.h"

// Routes window messages, keys and scroll notifications to the document in RVData and keeps
// selection autoscrolling alive. A press starts timer 1 and mouse moves set VScrollDelta and
// HScrollDelta; timer ticks then scroll by these until the pointer comes back inside or the button
// is released. Viewers can be nested: flags, the hint handler and the smart popup are taken from
// the root viewer, while the timer and scroll position belong to the viewer that got the message.
// ScrollTimerActive has to agree with the timer set on the window, so both change together.
bool RVAutoScrollAllowed = true;

namespace {

constexpr uintptr_t kScrollTimer = 1;

// GetKeyState sets the high bit while the key is down, which makes the value negative; a key that
// is merely toggled gives 1 and does not count.
bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }

// Ctrl+C or Ctrl+Insert, without Alt.
bool IsCopyShortCut(Word Key, TShiftState Shift) {
  // Shift is not tested, so Ctrl+Shift+C copies too.
  return Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && (Key == 'C' || Key == VK_INSERT);
}

// The first menu of the control and of its parents.
TPopupMenu* PopupMenuUpParents(TControl* Control) {
  // The nearest menu wins even when its AutoPopup is off; ShowContextPopup then shows nothing
  // rather than looking further up.
  for (TControl* c = Control; c; c = c->Parent())
    if (TPopupMenu* menu = c->PopupMenu()) return menu;
  return nullptr;
}

}  // namespace

// Falls back to this viewer when there is no document or the root's parent control is no viewer,
// so the result is never null and callers use it unchecked.
TCustomVazeVeda* TCustomVazeVeda::RootViewer() {
  if (!RVData) return this;
  TCustomRVData* root = RVData->GetAbsoluteRootData();
  auto* viewer = root ? dynamic_cast<TCustomVazeVeda*>(root->GetParentControl()) : nullptr;
  return viewer ? viewer : this;
}

// ---------------------------------------------------------------------------------------------
// Messages

bool TCustomVazeVeda::DispatchViewerMessage(TMessage& Message) {
  // True means the message is finished with. Cases that still need the inherited handling call it
  // themselves, which lets them choose whether their own work comes before or after it.
  switch (Message.Msg) {
    case WM_DESTROY:
      // Must come first, while the window handle still exists. It also clears ScrollTimerActive;
      // left set, it would keep a recreated window from starting the timer.
      DeactivateScrollTimer();
      TRVScroller::Dispatch(Message);
      return true;
    case WM_SETFOCUS: {
      TRVScroller::Dispatch(Message);
      if (Destroying() || !CanFocus()) return true;
      if (TabNavigation() != rvtnNone) {
        auto lost = reinterpret_cast<HWND>(Message.WParam);
        // A focus that comes from no window does not move the focus among the items.
        if (!lost) RVData->State.Include(rvstDoNotTab);
        // Shift stands for direction: focus that arrives by Shift+Tab goes through the items
        // backwards.
        RVData->DoTabNavigation(KeyHeld(VK_SHIFT), lost ? FindControl(lost) : nullptr);
      }
      if (FStyle) Invalidate();
      return true;
    }
    case WM_KILLFOCUS:
      TRVScroller::Dispatch(Message);
      if (FStyle) Invalidate();
      return true;
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS;
      if (TabNavigation() != rvtnNone) {
        Message.Result |= DLGC_WANTTAB;
        // With an item focused, Enter must reach KeyDown, which executes that item, instead of
        // pressing the dialog's default button.
        if (RVData->TopLevelFocusedRVData) Message.Result |= DLGC_WANTALLKEYS;
      }
      return true;
    case WM_CONTEXTMENU: {
      TCustomVazeVeda* root = RootViewer();
      if (Designing() || root->Flags.Contains(rvflStandardWMContextPopup)) {
        TRVScroller::Dispatch(Message);
        return true;
      }
      if (!FDestroyInformer) FDestroyInformer = new TRVDestroyInformer(this);
      TRVDestroyInformer* informer = FDestroyInformer;
      // Handlers run below may destroy this viewer. The extra reference keeps the informer alive,
      // and the local pointer lets it be released without reading a member of a viewer that is
      // gone.
      informer->AddRef();
      try {
        const TPoint pos(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        // Windows sends -1, -1 for a menu asked for from the keyboard. Both must match: a point
        // such as -1, 300 is a real position on a monitor to the left.
        if (pos.X == -1 && pos.Y == -1) {
          // From the keyboard: the root's control answers it.
          if (root == this)
            TRVScroller::Dispatch(Message);
          else if (root->HandleAllocated())
            Message.Result = SendMessage(root->WindowHandle(), WM_CONTEXTMENU, Message.WParam, Message.LParam);
        } else if (!informer->ControlDestroyed) {
          // Over a child control with a menu of its own, that menu; over the document nothing:
          // the viewer's menu opens on the right-button release.
          const TPoint p = ScreenToClient(pos);
          // Goes from the last child down because later children lie on top. The first visible hit
          // ends the search even without a menu, so a child covered by it is not asked.
          for (Integer i = ControlCount() - 1; i >= 0; --i) {
            TControl* child = Controls(i);
            if (!child->Visible() || !child->BoundsRect().Contains(p)) continue;
            if (child->PopupMenu() && child->PopupMenu() != PopupMenu() && child->PopupMenu()->AutoPopup()) {
              child->PopupMenu()->SetPopupComponent(child);
              child->PopupMenu()->Popup(pos.X, pos.Y);
              Message.Result = 1;
            }
            break;
          }
        }
      } catch (...) {
        informer->Release();
        throw;
      }
      informer->Release();
      return true;
    }
    case WM_TIMER:
      // Other timers, such as the animation's timer 2, are reported as not handled.
      if (Message.WParam != kScrollTimer) return false;
      if (VScrollDelta != 0) SetVPos(VPos + VScrollDelta, true);
      if (HScrollDelta != 0) SetHPos(HPos + HScrollDelta);
      if ((VScrollDelta != 0 || HScrollDelta != 0) && RVData) {
        RVData->OnTimerScroll();
        // With the pointer still outside, this sends no move, so the deltas stay and the next tick
        // scrolls on. Once it is back inside, MouseMove sets both deltas to 0 and scrolling rests,
        // though the timer runs until it is deactivated.
        GenerateMouseMove();
      }
      return true;
    case WM_COPY:
      if (TWinControl* editor = GetInplaceEditor(); editor && editor->HandleAllocated())
        PostMessage(editor->WindowHandle(), WM_COPY, 0, 0);
      else
        CopyDef();
      return true;
    case WM_RVDRAGDROP:
      if (RVData) RVData->DoDrag();
      // The desktop's drag took the button's release: the press that started it is over.
      DeactivateScrollTimer();
      return true;
    case CM_COLORCHANGED:
      if (RVData && RVData->FAnimatorList) RVData->ResetAniBackground();
      TRVScroller::Dispatch(Message);
      return true;
    case CM_HINTSHOW: {
      TCustomVazeVeda* root = RootViewer();
      // A nonzero Result from the handler suppresses the inherited hint handling.
      if (root->FOnCMHintShow) root->FOnCMHintShow(this, Message);
      if (Message.Result == 0) TRVScroller::Dispatch(Message);
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Timer 1 and the mouse move after scrolling

void TCustomVazeVeda::ActivateScrollTimer(bool Slow) {
  if (!RVAutoScrollAllowed || ScrollTimerActive || !HandleAllocated()) return;
  // At 100 ms there are about ten ticks a second: a pointer 5 pixels below the window gives delta
  // 1, about 10 units a second, and one 30 pixels below gives delta 10, about 100.
  SetTimer(WindowHandle(), kScrollTimer, Slow ? 300 : 100);
  ScrollTimerActive = true;
}

void TCustomVazeVeda::DeactivateScrollTimer() {
  if (!ScrollTimerActive) return;
  if (HandleAllocated()) KillTimer(WindowHandle(), kScrollTimer);
  ScrollTimerActive = false;
}

// Scrolling moves the content under a resting pointer without any mouse message, so a move is made
// up from the current keys, buttons and cursor position.
void TCustomVazeVeda::GenerateMouseMove() {
  TShiftState shift;
  if (KeyHeld(VK_SHIFT)) shift.Include(ssShift);
  if (KeyHeld(VK_MENU)) shift.Include(ssAlt);
  if (KeyHeld(VK_CONTROL)) shift.Include(ssCtrl);
  if (KeyHeld(VK_LBUTTON)) shift.Include(ssLeft);
  if (KeyHeld(VK_RBUTTON)) shift.Include(ssRight);
  if (KeyHeld(VK_MBUTTON)) shift.Include(ssMiddle);
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  const TPoint p = ScreenToClient(TPoint(cursor.x, cursor.y));
  if (p.X >= 0 && p.Y >= 0 && p.X < ClientWidth() && p.Y < ClientHeight()) MouseMove(shift, p.X, p.Y);
}

void TCustomVazeVeda::DoOnHScrolled() {
  TRVScroller::DoOnHScrolled();
  if (!RVData) return;
  RVData->GetRootEvents()->ExecuteAfterHScroll();
  GenerateMouseMove();
  RefreshAfterScroll(false);
}

// ---------------------------------------------------------------------------------------------
// Keys and focus

void TCustomVazeVeda::ProcessShortCut(Word& Key, TShiftState Shift) {
  if (!IsCopyShortCut(Key, Shift)) return;
  if (HandleAllocated()) SendMessage(WindowHandle(), WM_COPY, 0, 0);
  // A zero key marks the press as used; KeyDown tests for it straight after this call.
  Key = 0;
}

void TCustomVazeVeda::KeyDown(Word& Key, TShiftState Shift) {
  TRVScroller::KeyDown(Key, Shift);
  ProcessShortCut(Key, Shift);
  if (Key == 0 || !RVData) return;
  const TRVTabNavigationType tabs = TabNavigation();
  if (Key == VK_TAB && tabs != rvtnNone && !Shift.Contains(ssAlt)) {
    const bool ctrl = Shift.Contains(ssCtrl);
    // The modes exclude each other: under rvtnTab, Ctrl+Tab is ignored here, and under rvtnCtrlTab
    // a plain Tab is.
    if ((ctrl && tabs == rvtnCtrlTab) || (!ctrl && tabs == rvtnTab)) {
      // A mouse press may have left this flag set; an explicit Tab must move the focus regardless.
      RVData->State.Exclude(rvstDoNotTab);
      RVData->DoTabNavigation(Shift.Contains(ssShift), this);
    }
  } else if (Key == VK_RETURN) {
    RVData->ExecuteFocused();
  }
  // The smart popup button's own shortcut clicks it.
  TCustomVazeVeda* root = RootViewer();
  auto* rootData = dynamic_cast<RUrozEzadRVData*>(RVData->GetAbsoluteRootData());
  if (rootData && rootData->FSmartPopupButton && root->FSmartPopupProperties) {
    Word key = 0;
    TShiftState shift;
    ShortCutToKey(root->FSmartPopupProperties->ShortCut(), key, shift);
    TShiftState held = Shift;
    // A shortcut holds only Shift, Ctrl and Alt, so a held mouse button would spoil the exact
    // comparison. Key is not 0 here, so an empty shortcut, which decodes to key 0, cannot match.
    held.Exclude(ssLeft);
    held.Exclude(ssRight);
    held.Exclude(ssMiddle);
    if (Key == key && held == shift) rootData->FSmartPopupButton->Click();
  }
}

void TCustomVazeVeda::GetTabOrderList(std::vector<TWinControl*>& List) {
  TRVScroller::GetTabOrderList(List);
  if (TabNavigation() == rvtnNone) return;
  // Puts the viewer between its direct children so that Tab from one returns to the viewer, whose
  // focus handling picks the next item. With children A and B, the list X, A, B becomes X, A,
  // viewer, B, viewer. Going from the end keeps the indexes still to be visited valid.
  for (size_t i = List.size(); i-- > 2;)
    if (List[i]->Parent() == this) List.insert(List.begin() + static_cast<std::ptrdiff_t>(i), this);
  if (List.size() > 1) List.push_back(this);
}

void TCustomVazeVeda::SelectNext_(bool GoForward) {
  if (TWinControl* next = FindNextControl(nullptr, GoForward, true, true)) next->SetFocus();
}

// ---------------------------------------------------------------------------------------------
// The context popup

void TCustomVazeVeda::ShowContextPopup(TMouseButton Button, Integer X, Integer Y) {
  // MouseUp calls this for every button; the test for the right one is below.
  if (!FStyle) return;
  TCustomVazeVeda* root = RootViewer();
  // Showing the menu moves the mouse out of the window: that is no leaving of the document.
  const bool hadFlag = root->Flags.Contains(rvflIgnoreMouseLeave);
  root->Flags.Include(rvflIgnoreMouseLeave);
  auto restore = [&] {
    // A flag that was already set belongs to an outer caller and stays.
    if (!hadFlag) root->Flags.Exclude(rvflIgnoreMouseLeave);
  };
  try {
    if (Button == mbRight && !Designing() && !root->Flags.Contains(rvflStandardWMContextPopup)) {
      TPoint p(X, Y);
      AdjustPopupMenuPos(p);
      const TPoint screen = ClientToScreen(p);
      bool handled = false;
      // The point goes through screen coordinates because a nested viewer's client origin differs
      // from the root's. A handler that sets handled suppresses the menu.
      root->DoContextPopup(root->ScreenToClient(screen), handled);
      TPopupMenu* menu = handled ? nullptr : PopupMenuUpParents(this);
      if (menu && menu->AutoPopup()) {
        // Ends any capture or drag in progress before the menu starts its own message loop.
        if (HandleAllocated()) SendMessage(WindowHandle(), WM_CANCELMODE, 0, 0);
        SetMouseCapture(false);
        menu->SetPopupComponent(this);
        menu->Popup(screen.X, screen.Y);
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---------------------------------------------------------------------------------------------
// Copying the handlers

void TCustomVazeVeda::AssignEvents(TCustomVazeVeda* Source) {
  // Handlers are overwritten even when the source has none, so an unset one clears the one here. A
  // new event has to be added to this list by hand to be carried over.
  if (!Source) return;
  FOnSaveHTMLExtra = Source->FOnSaveHTMLExtra;
  FOnSaveRTFExtra = Source->FOnSaveRTFExtra;
  FOnSaveDocXExtra = Source->FOnSaveDocXExtra;
  FOnSaveComponentToFile = Source->FOnSaveComponentToFile;
  FOnSaveItemToFile = Source->FOnSaveItemToFile;
  FOnSaveParaToHTML = Source->FOnSaveParaToHTML;
  FOnSelect = Source->FOnSelect;
  FOnImportPicture = Source->FOnImportPicture;
  FOnRVRightClick = Source->FOnRVRightClick;
  FOnRVFPictureNeeded = Source->FOnRVFPictureNeeded;
  FOnRVFImageListNeeded = Source->FOnRVFImageListNeeded;
  FOnRVFControlNeeded = Source->FOnRVFControlNeeded;
  FOnRVDblClick = Source->FOnRVDblClick;
  FOnJump = Source->FOnJump;
  FOnRVMouseMove = Source->FOnRVMouseMove;
  FOnCopy = Source->FOnCopy;
  FOnRVMouseDown = Source->FOnRVMouseDown;
  FOnRVMouseUp = Source->FOnRVMouseUp;
  FOnControlAction = Source->FOnControlAction;
  FOnItemAction = Source->FOnItemAction;
  OnClick = Source->OnClick;
  OnKeyDown = Source->OnKeyDown;
  OnKeyUp = Source->OnKeyUp;
  OnKeyPress = Source->OnKeyPress;
  FOnHTMLSaveImage = Source->FOnHTMLSaveImage;
  FOnSaveImage2 = Source->FOnSaveImage2;
  FOnStyleTemplatesChange = Source->FOnStyleTemplatesChange;
  OnDblClick = Source->OnDblClick;
  FOnItemHint = Source->FOnItemHint;
  FOnReadHyperlink = Source->FOnReadHyperlink;
  FOnWriteHyperlink = Source->FOnWriteHyperlink;
  FOnWriteObjectProperties = Source->FOnWriteObjectProperties;
  FOnReadMergeField = Source->FOnReadMergeField;
  FOnGetVudizOderEzuvInterface = Source->FOnGetVudizOderEzuvInterface;
  FOnPaint = Source->FOnPaint;
  FOnCMHintShow = Source->FOnCMHintShow;
  FOnAddStyle = Source->FOnAddStyle;
  FOnAssignImageFileName = Source->FOnAssignImageFileName;
}
