/*
 * Attaches animators to picture items and moves them through their frames. A static object at the
 * end installs a hook, through which a picture item reaches UpdateAnimatorForItem; that asks the
 * registered kinds in order and passes a new animator to the document, whose list schedules it.
 * TimerEvent then counts the intervals down and calls ChangeFrame, IsVisible and Redraw. The
 * animator's List and Item are plain back links, so whichever side goes first has to cut the link
 * before the other can follow it.
 */
#include "RVAnimate.h"

#include <algorithm>

#include "CRVFData.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVViewerLink.h"

RV_IMPLEMENT_CLASS(TRVAnimator, TObject)
RV_IMPLEMENT_CLASS(TRVAnimatorList, TList)
RV_IMPLEMENT_CLASS(TRVAnimatorInfo, TObject)
RV_IMPLEMENT_CLASS(TRVAnimatorsManager, TList)

namespace {

// The root document of a viewer that holds Data, or nullptr.
RUrozEzadRVData* ViewerRoot(TCustomRVFormattedData* Data) {
  // A root of another class also gives nullptr, so callers need a fallback for documents outside a
  // viewer.
  return Data ? dynamic_cast<RUrozEzadRVData*>(Data->GetAbsoluteRootData()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TRVAnimator

TRVAnimator::TRVAnimator(TCustomRVFormattedData* ARVData, TCustomRVItemInfo* AItem) { Update(ARVData, AItem); }

TRVAnimator::~TRVAnimator() {
  if (List) {
    TRVAnimatorList* list = List;
    List = nullptr;
    list->Remove(this);
    if (list->Count() == 0) list->Active = false;
  }
  // The item holds this animator: it lets go of it without freeing it again.
  if (Item) Item->RemoveLinkToAnimator();
}

Integer TRVAnimator::CalcNextFrameIndex() {
  // With 3 frames the index runs 0, 1, 2, 0; a frame count of 0 also gives 0.
  Integer next = FrameIndex + 1;
  if (next >= GetFrameCount()) next = 0;
  return next;
}

void TRVAnimator::Update(TCustomRVFormattedData* ARVData, TCustomRVItemInfo* AItem) {
  // A null document keeps the earlier one, whereas the item is replaced even by null.
  if (ARVData) RVData = ARVData;
  Item = AItem;
}

TSize TRVAnimator::GetExportImageSize() {
  TRVStyle* style = RVData ? RVData->GetRVStyle() : nullptr;
  if (!style || !Item) return TSize{0, 0};
  const Integer ppi = style->UnitsPixelsPerInch();
  return TSize{Item->GetImageWidth(style, ppi), Item->GetImageHeight(style, ppi)};
}

void TRVAnimator::SetItem(TRVGraphicItemInfo* AItem) { Item = AItem; }

bool TRVAnimator::IsVisible() {
  if (!RVData || !Item) return false;
  // The draw item number is checked against the current DrawItems before use, because it indexes
  // that list directly.
  const Integer dn = Item->DrawItemNo;
  if (dn < 0 || dn >= RVData->DrawItems.Count()) return false;
  const TRVDrawLineInfo* d = RVData->DrawItems[dn];
  FRVRVDataRect = TRect(d->GetObjectLeft(), d->Top, d->GetObjectLeft() + d->GetObjectWidth(),
                        d->Top + d->GetObjectHeight());
  TRect r = FRVRVDataRect;
  RVData->RotateRectFromDocToScreen(r, rvtrbAbsRoot);
  RUrozEzadRVData* root = ViewerRoot(RVData);
  if (root && root->FViewer) {
    const TPoint tl = root->FViewer->DocumentToClient(TPoint(r.Left, r.Top));
    const TPoint br = root->FViewer->DocumentToClient(TPoint(r.Right, r.Bottom));
    r = TRect(tl.X, tl.Y, br.X, br.Y);
  }
  // Must come before the assignment below, which overwrites the previous box.
  Moved = !(r == FRVClientRect);
  FRVClientRect = r;
  // (No page-layout host of this program shows animations: the client area decides.)
  const Integer clientHeight = root ? root->GetHeight() : RVData->GetHeight();
  // Only the vertical position counts. A box from -50 to 0 is hidden, one from -49 to 1 is
  // visible, and one whose top equals the client height is hidden.
  return r.Bottom >= 1 && r.Top < clientHeight;
}

void TRVAnimator::Redraw() {
  if (!RVData || !Item) return;
  const Integer dn = Item->DrawItemNo;
  if (dn < 0 || dn >= RVData->DrawItems.Count()) return;
  if (auto* source = dynamic_cast<TCustomRVFormattedData*>(RVData->GetSourceRVData())) source->ResetSubCoords();
  RUrozEzadRVData* root = ViewerRoot(RVData);
  TCustomRVFormattedData* top = root ? static_cast<TCustomRVFormattedData*>(root) : RVData;
  TCanvas* canvas = top->GetCanvas();
  TRVStyle* style = RVData->GetRVStyle();
  if (!canvas || !style) return;
  Integer x = 0, y = 0;
  RVData->GetOrigin(x, y);
  // The root's vertical offset holds the scroll position less the alignment offset.
  const Integer scrolledY = top->GetVOffs() + top->GetRVDataExtraVOffs();
  // Document position less scroll: origin 10, object left 40 and horizontal offset 15 give x = 35.
  x += RVData->DrawItems[dn]->GetObjectLeft() - top->GetHOffs();
  y += RVData->GetTransformedDItemObjectTop(dn) + RVData->GetRVDataExtraVOffs() - scrolledY;
  const Integer ppi = RVData->GetPixelsPerInch();
  // The object's box includes its border, so the frame is drawn further in by the border's width
  // and height in pixels.
  x += style->GetAsPixels(Item->GetBorderWidth(), ppi, 1);
  y += style->GetAsPixels(Item->GetBorderHeight(), ppi, 1);
  TRVDocTransformScope transform(RVData, canvas, 0, 0, rvtrbRecursive);
  Draw(x, y, canvas, true, false);
}

// ---------------------------------------------------------------------------------------------
// TRVAnimatorList

TRVAnimatorList::~TRVAnimatorList() { Clear(); }

void TRVAnimatorList::Add(TRVAnimator*& Item) {
  if (!Item) return;
  if (Count() >= RVMaxAnimatorCount) {
    // The caller's pointer is cleared before the delete, so it never refers to a freed animator.
    TRVAnimator* doomed = Item;
    Item = nullptr;
    delete doomed;
    return;
  }
  // Reset sets the first frame's Interval, which the next line reads.
  Item->Reset();
  MinInterval = std::min(MinInterval, Item->Interval);
  TList::Add(Item);
  Item->List = this;
}

void TRVAnimatorList::Clear() {
  // With List cleared, an animator destroyed later by its item won't reach back into this list.
  for (Integer i = 0; i < Count(); ++i) Items(i)->List = nullptr;
  TList::Clear();
  Active = false;
}

void TRVAnimatorList::FreeAnimators() {
  // Each animator leaves the list as it goes.
  while (Count() > 0) {
    TRVAnimator* a = Items(Count() - 1);
    // Unlinked and removed by hand, so the destructor skips its own Remove and the loop's count
    // drops exactly once per pass.
    a->List = nullptr;
    Delete(Count() - 1);
    delete a;
  }
  Active = false;
}

void TRVAnimatorList::Reset() {
  MinInterval = MaxInt;
  for (Integer i = 0; i < Count(); ++i) Items(i)->Reset();
  for (Integer i = 0; i < Count(); ++i) MinInterval = std::min(MinInterval, Items(i)->Interval);
}

void TRVAnimatorList::ResetBackground() {
  for (Integer i = 0; i < Count(); ++i) Items(i)->ResetBackground();
}

// Intervals 100 and 250 give a first tick of 100: the first animator reaches 0 and takes its next
// delay, say 100 again, while the second keeps 150, so MinInterval is 100. The following tick
// leaves 50 for the second, and MinInterval becomes 50.
void TRVAnimatorList::TimerEvent() {
  const Integer elapsed = MinInterval;
  MinInterval = MaxInt;
  for (Integer i = 0; i < Count(); ++i) {
    TRVAnimator* a = Items(i);
    a->Interval -= elapsed;
    if (a->Interval < 1) {
      // Hidden animators change frame too, so they are at the current frame when scrolled into
      // view.
      a->ChangeFrame();
      if (a->IsVisible())
        a->Redraw();
      else
        a->ResetBackground();
    }
    // Read after ChangeFrame, so that a new frame's delay counts rather than the expired one.
    MinInterval = std::min(MinInterval, a->Interval);
  }
}

// ---------------------------------------------------------------------------------------------
// TRVAnimatorsManager

void TRVAnimatorsManager::RegisterAnimatorInfo(TRVAnimatorInfo* Info) { TList::Add(Info); }

void TRVAnimatorsManager::UnregisterAnimatorInfo(TRVAnimatorInfo* Info) {
  const Integer i = IndexOf(Info);
  if (i >= 0) Delete(i);
}

void TRVAnimatorsManager::UpdateAnimatorForItem(TCustomRVItemInfo* Item, TCustomRVFormattedData* RVData,
                                                std::unique_ptr<TRVItemAnimator>& anim) {
  auto* picture = dynamic_cast<TRVGraphicItemInfo*>(Item);
  if (picture && RVData) {
    // Registration order matters: the first kind that accepts the picture ends the search, even if
    // it has no maker.
    for (Integer i = 0; i < Count(); ++i) {
      auto* info = static_cast<TRVAnimatorInfo*>(Get(i));
      if (!info->IsAnimatable(picture, RVData)) continue;
      const TRVAnimatorClass kind = info->GetAnimatorClass();
      auto* existing = dynamic_cast<TRVAnimator*>(anim.get());
      // The class must match exactly; an animator of a derived class is replaced as well.
      if (existing && existing->ClassType() != kind.Class) {
        anim.reset();
        existing = nullptr;
      }
      if (existing) {
        // A kept animator is not inserted again, as that would list it twice.
        existing->Update(RVData, Item);
        existing->Reset();
        return;
      }
      anim.reset();
      if (!kind.Create) return;
      TRVAnimator* made = kind.Create(RVData, Item);
      // Ownership has to be in place before InsertAnimator: a refused animator is deleted there,
      // and its destructor makes the item drop the pointer. Storing it afterwards would leave the
      // item with a freed object.
      anim.reset(made);
      // The root may refuse it (a full list): freeing it then clears the item's reference.
      RVData->InsertAnimator(made);
      return;
    }
  }
  // Reached for items that aren't pictures, for a null document and when no kind accepts the
  // picture.
  anim.reset();
}

TRVAnimatorsManager* RVAnimatorsManager() {
  // Built on the first call, so registration from another unit's static initialisation also finds
  // it ready.
  static TRVAnimatorsManager manager;
  return &manager;
}

namespace {

// Picture items ask the manager through the document model's hook.
struct TRVAnimateUnit {
  TRVAnimateUnit() {
    RVUpdateAnimatorForItemHook = [](TCustomRVData* RVData, TRVGraphicItemInfo* Item,
                                     std::unique_ptr<TRVItemAnimator>& Animator) {
      // Data that isn't formatted becomes a null document here, which removes the item's animator.
      RVAnimatorsManager()->UpdateAnimatorForItem(Item, dynamic_cast<TCustomRVFormattedData*>(RVData), Animator);
    };
  }
} RVAnimateUnit;

}  // namespace
