// A scroller that owns a viewer's root document as the viewer does: it carries the viewer's
// fields and handlers (TRVViewerLink), paints through the document's buffered painting, moves
// the keyboard focus with Tab and on WM_SETFOCUS, runs posted jump events, and counts what the
// document asks of it (animation, live-spelling clearing, save and clear handlers).
#pragma once

#include <memory>

#include "Forms.h"
#include "RVBack.h"
#include "RVDocParams.h"
#include "RVRTFProps.h"
#include "RVRVData.h"
#include "RVScroll.h"
#include "RVViewerLink.h"
#include "WinUser.h"

class TTestViewer : public TRVScroller, public TRVViewerLink {
 public:
  explicit TTestViewer(TComponent* AOwner = nullptr) : TRVScroller(AOwner) {
    SetVSmallStep(10);
    RVData = std::make_unique<RUrozEzadRVData>(this);
  }
  ~TTestViewer() override {
    // As the viewer does: the document goes through a reference that is empty meanwhile.
    std::unique_ptr<RUrozEzadRVData> data = std::move(RVData);
    data.reset();
    if (FDestroyInformer) FDestroyInformer->ControlDestroyed = true;
  }

  std::unique_ptr<RUrozEzadRVData> RVData;
  std::unique_ptr<TRVBackground> Background;
  std::unique_ptr<TRVRTFReaderProperties> RTFReadProperties;
  std::unique_ptr<TRVDocObjectCollection> DocObjects;
  Integer StartAnimationCalls = 0, StopAnimationCalls = 0, ClearLiveSpellingCalls = 0;
  Integer Paints = 0;

  TCustomRVData* GetViewerRVData() override { return RVData.get(); }
  TRVScroller* GetViewerControl() override { return this; }
  TRVBackground* GetViewerBackground() override { return Background.get(); }
  TRVRTFReaderProperties* GetRTFReadProperties() override {
    if (!RTFReadProperties) RTFReadProperties = std::make_unique<TRVRTFReaderProperties>(RVData.get());
    return RTFReadProperties.get();
  }
  TRVDocObjectCollection* GetDocObjects() override {
    if (!DocObjects) DocObjects = std::make_unique<TRVDocObjectCollection>(this);
    return DocObjects.get();
  }
  TPoint DocumentToClient(const TPoint& P) override {
    return RVData ? TPoint(P.X - RVData->GetHOffs(), P.Y - RVData->GetVOffs()) : P;
  }
  void StartAnimation() override {
    ++StartAnimationCalls;
    if (RVData) RVData->FPlayingAnimation = true;
  }
  void StopAnimation() override {
    ++StopAnimationCalls;
    if (RVData) RVData->FPlayingAnimation = false;
  }
  void ClearLiveSpellingResults() override { ++ClearLiveSpellingCalls; }
  void DoBeforeSaving() override {
    if (RVData && Flags.Contains(rvflRoot)) RVData->GetRootEvents()->ExecuteSave();
  }
  void DoOnClear() override {
    if (RVData && Flags.Contains(rvflRoot)) RVData->GetRootEvents()->ExecuteClear();
  }

  // Formats the document for the window, as the viewer's Format does.
  void Format() {
    RVData->Format_(false, true, false, 0, GetFormatCanvas(Canvas()), false, true, false, true, false);
  }

 protected:
  void Paint() override {
    ++Paints;
    if (FStyle && RVData) RVData->PaintBuffered();
  }
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_RVEVENT: {
        auto* data = reinterpret_cast<TRVMessageData*>(m.LParam);
        if (auto* jump = dynamic_cast<TRVJumpMessageData*>(data); jump && jump->Event == rvetJump && FOnJump)
          FOnJump(this, jump->id);
        return;
      }
      case WM_GETDLGCODE:
        m.Result = DLGC_WANTARROWS | DLGC_WANTTAB;
        return;
      case WM_SETFOCUS: {
        TRVScroller::Dispatch(m);
        if (!RVData || !CanFocus()) return;
        TWinControl* previous = nullptr;
        if (!m.WParam)
          RVData->State.Include(rvstDoNotTab);
        else
          previous = FindControl(reinterpret_cast<HWND>(m.WParam));
        RVData->DoTabNavigation(GetKeyState(VK_SHIFT) < 0, previous);
        return;
      }
      default: TRVScroller::Dispatch(m);
    }
  }
  void KeyDown(Word& Key, TShiftState Shift) override {
    TRVScroller::KeyDown(Key, Shift);
    if (Key == VK_TAB && RVData && !Shift.Contains(ssCtrl)) {
      RVData->State.Exclude(rvstDoNotTab);
      RVData->DoTabNavigation(Shift.Contains(ssShift), this);
      Key = 0;
    }
  }
};
