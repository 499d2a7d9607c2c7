/*
 * Keeps animators in a list that owns them: adding one sets its link back to the list, and
 * clearing or destroying deletes them.
 */
#include "RVAnimate.h"

RV_IMPLEMENT_CLASS(TRVAnimator, TObject)
RV_IMPLEMENT_CLASS(TRVAnimatorList, TList)

TRVAnimatorList::~TRVAnimatorList() { Clear(); }

void TRVAnimatorList::AddAnimator(TRVAnimator* Animator) {
  Animator->List = this;
  Add(Animator);
}

void TRVAnimatorList::Clear() {
  for (Integer i = Count() - 1; i >= 0; --i) delete Items(i);
  TList::Clear();
}

void TRVAnimatorList::ResetBackground() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->ResetBackground();
}
