// Animators of animated pictures and the root's list of them. The root document keeps the list;
// animator kinds (none is registered in this program) derive from TRVAnimator with their frames
// and drawing.
#pragma once

#include "Classes.h"

class TCustomRVItemInfo;
class TCustomRVFormattedData;
class TRVAnimatorList;

class TRVAnimator : public TObject {
  RV_DECLARE_CLASS(TRVAnimator)
 public:
  TRVAnimator() = default;
  // The background under the picture is taken again at the next frame (nothing here).
  virtual void ResetBackground() {}

  TRVAnimatorList* List = nullptr;
  TCustomRVItemInfo* Item = nullptr;
  Integer Interval = 0;
  TCustomRVFormattedData* RVData = nullptr;
};

// Owns its animators.
class TRVAnimatorList : public TList {
  RV_DECLARE_CLASS(TRVAnimatorList)
 public:
  TRVAnimatorList() = default;
  ~TRVAnimatorList() override;
  TRVAnimator* Items(Integer Index) const { return static_cast<TRVAnimator*>(Get(Index)); }
  // Takes the animator, which now knows its list.
  void AddAnimator(TRVAnimator* Animator);
  // Frees the animators.
  void Clear() override;
  void ResetBackground();

  bool Active = false;
  Integer LastMinInterval = MaxInt;
  Integer MinInterval = MaxInt;
};
