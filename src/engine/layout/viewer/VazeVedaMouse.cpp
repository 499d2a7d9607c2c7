// The viewer's mouse: what the window receives goes to the root document's mouse handling, which
// selects, hovers, follows hyperlinks and raises the events; events that the document posts to
// the window (a hyperlink's OnJump among them) run when the message queue delivers them.
#include "Controls.h"
#include "RVRVData.h"
#include "VazeVeda.h"
#include "WinUser.h"

namespace {

// How far the autoscroll moves while the pointer is beyond an edge: a step when near, ten when
// further than 20 pixels.
Integer ScrollDelta(Integer Pos, Integer Size) {
  if (Pos < -20) return -10;
  if (Pos < 0) return -1;
  if (Pos > Size + 20) return 10;
  if (Pos > Size) return 1;
  return 0;
}

}  // namespace

void TCustomVazeVeda::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: {
      // The third press of a triple click is not a press of its own.
      // Unsigned difference: the message clock may wrap between the two clicks.
      const bool third = FDblClickTime != 0 && static_cast<Cardinal>(GetMessageTime()) -
                                                       static_cast<Cardinal>(FDblClickTime) <
                                                   GetDoubleClickTime();
      FDblClickTime = 0;
      if (third) {
        auto message = std::make_unique<TRVTripleClickMessageData>();
        message->Event = rvetTripleClick;
        PostObjectMessage(Handle(), WM_RVEVENT, 0, std::move(message));
        return;
      }
      break;
    }
    case WM_LBUTTONDBLCLK:
      // A message time of 0 would read as no double click at all.
      FDblClickTime = GetMessageTime() != 0 ? GetMessageTime() : 1;
      break;
    case WM_RVEVENT:
      DispatchPostedEvent(reinterpret_cast<TRVMessageData*>(Message.LParam));
      return;
    case CM_MOUSELEAVE:
      if (RVData && !RVData->GetAbsoluteRootData()->GetFlags().Contains(rvflIgnoreMouseLeave)) RVData->MouseLeave();
      break;
    default:
      break;
  }
  TRVScroller::WndProc(Message);
}

void TCustomVazeVeda::DispatchPostedEvent(TRVMessageData* Data) {
  if (!Data) return;
  switch (Data->Event) {
    case rvetRVDblClick:
      if (auto* d = dynamic_cast<TRVDblClickMessageData*>(Data); d && RVData) RVData->DoRVDblClick(d->ClickedWord, d->StyleNo);
      break;
    case rvetJump:
      if (auto* d = dynamic_cast<TRVJumpMessageData*>(Data); d && FOnJump) FOnJump(this, d->id);
      break;
    case rvetRVMouseUp:
    case rvetRVMouseDown:
      if (auto* d = dynamic_cast<TRVMouseUpDownMessageData*>(Data); d && RVData) {
        if (Data->Event == rvetRVMouseUp)
          RVData->DoRVMouseUp(d->Button, d->Shift, d->ItemNo, d->X, d->Y);
        else
          RVData->DoRVMouseDown(d->Button, d->Shift, d->ItemNo, d->X, d->Y);
      }
      break;
    case rvetClick: Click(); break;
    case rvetDblClick: DblClick(); break;
    case rvetTripleClick:
      if (RVData) RVData->TripleClick();
      break;
    case rvetMouseMove:
      if (auto* d = dynamic_cast<TRVMouseMoveMessageData*>(Data)) MouseMove(d->Shift, d->X, d->Y);
      break;
    case rvetDragDrop:
      if (auto* d = dynamic_cast<TRVDNDMessageData*>(Data)) DragDrop(d->Obj, d->X, d->Y);
      break;
    case rvetEndDrag:
      if (auto* d = dynamic_cast<TRVDNDMessageData*>(Data)) DoEndDrag(d->Obj, d->X, d->Y);
      break;
  }
}

void TCustomVazeVeda::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (RVData) {
    // A focus that comes with a press does not move the keyboard focus among the items.
    if (!RVData->GetInplaceEditor()) RVData->State.Include(rvstDoNotTab);
    TCustomRVData* root = RVData->GetAbsoluteRootData();
    if (Shift.Contains(ssTouch))
      root->State.Include(rvstTouchMouseDown);
    else
      root->State.Exclude(rvstTouchMouseDown);
    RVData->MouseDown(Button, Shift, X, Y);
  }
  TRVScroller::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) ActivateScrollTimer(false);
}

void TCustomVazeVeda::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  VScrollDelta = ScrollDelta(Y, ClientHeight());
  HScrollDelta = ScrollDelta(X, ClientWidth());
  TRVScroller::MouseMove(Shift, X, Y);
  if (RVData) RVData->MouseMove(Shift, X, Y);
}

void TCustomVazeVeda::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TRVScroller::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) DeactivateScrollTimer();
  if (RVData) RVData->MouseUp(Button, Shift, X, Y);
  ShowContextPopup(Button, X, Y);
}

void TCustomVazeVeda::DblClick() {
  TRVScroller::DblClick();
  if (RVData) RVData->DblClick();
}

void TCustomVazeVeda::DoOnVScrolled() {
  TRVScroller::DoOnVScrolled();
  if (!RVData) return;
  RVData->GetRootEvents()->ExecuteAfterVScroll();
  GenerateMouseMove();
  RVData->AfterVScroll();
  RefreshAfterScroll(false);
}
