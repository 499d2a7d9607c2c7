// Animated pictures are played by animators: one per animated picture item, made by a registered
// animator kind that recognises the item's picture. The picture item owns its animator; the
// absolute root keeps all the animators of its document tree in one list, whose shortest remaining
// interval drives the viewer's animation timer (timer 2). On each tick the list advances the
// animators whose interval has run out and redraws the visible ones on the control's canvas.
//
// This program registers no animator kind: with an empty registry no item gets an animator and
// everything here stays idle. Kinds are registered at run time (RVAnimatorsManager()).
#pragma once

#include "Classes.h"
#include "RVGraphicItem.h"  // TRVItemAnimator

class TCanvas;
class TCustomRVItemInfo;
class TCustomRVFormattedData;
class TRVAnimatorList;

// At most this many animators in one list; the next one is freed at once.
constexpr Integer RVMaxAnimatorCount = 100000;

class TRVAnimator : public TRVItemAnimator {
  RV_DECLARE_CLASS(TRVAnimator)
 public:
  // Calls this class's Update (a kind's own Update is not reached from here: it runs when the
  // manager updates an existing animator).
  TRVAnimator(TCustomRVFormattedData* ARVData, TCustomRVItemInfo* AItem);
  // Leaves its list (which stops when it becomes empty) and tells the item that it is gone.
  ~TRVAnimator() override;

  // ---- fields
  // The picture's box in document coordinates, and in the control's client coordinates as last
  // computed.
  TRect FRVRVDataRect;
  TRect FRVClientRect;
  // The box and zoom as an outside page-layout host gives them.
  TRect FSRVClientRect;
  float FZoomPercent = 100;
  TRVAnimatorList* List = nullptr;
  Integer FrameIndex = 0;
  TCustomRVItemInfo* Item = nullptr;
  // Milliseconds until the next frame.
  Integer Interval = 0;
  // The client box changed at the last visibility check.
  bool Moved = false;
  TCustomRVFormattedData* RVData = nullptr;

  // ---- virtual operations, in their slot order
  virtual Integer GetFrameCount() = 0;
  // The next frame, back to 0 after the last.
  virtual Integer CalcNextFrameIndex();
  // The background under the picture is taken again at the next frame (nothing here).
  virtual void ResetBackground() {}
  // Stores the document (when given) and the item.
  virtual void Update(TCustomRVFormattedData* ARVData, TCustomRVItemInfo* AItem);
  // The first frame and its Interval.
  virtual void Reset() = 0;
  // The next frame, and Interval its delay.
  virtual void ChangeFrame() = 0;
  // Draws the current frame at (X, Y); Animation: a frame change, not a paint of the document.
  virtual void Draw(Integer X, Integer Y, TCanvas* Canvas, bool Animation, bool ForExport) = 0;
  // The item's image size at the style sheet's units resolution.
  TSize GetExportImageSize() override;
  void DrawForExport(TCanvas* Canvas) override = 0;
  bool ExportIgnoresScale() override { return false; }
  bool SpecialDocXSaving() override { return false; }
  virtual bool SpecialHTMLSaving() { return false; }
  virtual bool IsResizable() { return true; }

  // ---- what the picture item asks
  void SetItem(TRVGraphicItemInfo* AItem) override;
  // A paint of the document draws the current frame.
  void Draw(Integer X, Integer Y, TCanvas* Canvas) override { Draw(X, Y, Canvas, false, false); }
  bool AllowsResizing() override { return IsResizable(); }

  // ---- the list's work
  // The item's draw item is shown in the control's client area (FRVClientRect and Moved are
  // computed again).
  bool IsVisible();
  // Draws the current frame on the control's canvas at the item's place.
  void Redraw();
};

// An animator kind's animator class: its class record and its maker.
struct TRVAnimatorClass {
  TClass Class = nullptr;
  TRVAnimator* (*Create)(TCustomRVFormattedData* RVData, TCustomRVItemInfo* Item) = nullptr;
};

template <class T>
TRVAnimatorClass RVAnimatorClassOf() {
  return TRVAnimatorClass{T::StaticClass(), [](TCustomRVFormattedData* RVData, TCustomRVItemInfo* Item) -> TRVAnimator* {
                            return new T(RVData, Item);
                          }};
}

// The root's animators. The items own them: the list only points at them.
class TRVAnimatorList : public TList {
  RV_DECLARE_CLASS(TRVAnimatorList)
 public:
  TRVAnimatorList() = default;
  // Lets its animators go (they stay with their items).
  ~TRVAnimatorList() override;
  TRVAnimator* Items(Integer Index) const { return static_cast<TRVAnimator*>(Get(Index)); }
  // Takes the animator after Reset, or frees it (and clears Item) when the list is full.
  void Add(TRVAnimator*& Item);
  // Lets every animator go and stops; the animators stay alive.
  void Clear() override;
  // The same, freeing the animators.
  void FreeAnimators();
  // Every animator starts again; MinInterval follows.
  void Reset();
  void ResetBackground();
  // One tick of the animation timer: the animators whose interval ran out change their frame
  // and are redrawn where visible.
  void TimerEvent();

  // The animation timer runs.
  bool Active = false;
  // The interval the timer was last set to.
  Integer LastMinInterval = MaxInt;
  // The smallest Interval of the animators.
  Integer MinInterval = MaxInt;
};

// A registered animator kind: it recognises the pictures it animates.
class TRVAnimatorInfo : public TObject {
  RV_DECLARE_CLASS(TRVAnimatorInfo)
 public:
  virtual bool IsAnimatable(TRVGraphicItemInfo* Item, TCustomRVFormattedData* RVData) = 0;
  virtual TRVAnimatorClass GetAnimatorClass() = 0;
};

// The registry of animator kinds (not owned: a kind registers itself and unregisters before it
// goes).
class TRVAnimatorsManager : public TList {
  RV_DECLARE_CLASS(TRVAnimatorsManager)
 public:
  void RegisterAnimatorInfo(TRVAnimatorInfo* Info);
  void UnregisterAnimatorInfo(TRVAnimatorInfo* Info);
  // The item's animator after its picture was formatted or changed: the first kind that takes
  // the item decides its class (an animator of another class goes, one of the class restarts,
  // a new one joins the root's list); without a kind the animator goes.
  void UpdateAnimatorForItem(TCustomRVItemInfo* Item, TCustomRVFormattedData* RVData,
                             std::unique_ptr<TRVItemAnimator>& anim);
};

// The one manager of the program.
TRVAnimatorsManager* RVAnimatorsManager();
