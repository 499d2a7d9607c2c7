/*
 * Keeps a least-recently-used list in which index 0 is evicted next and the last index was added
 * or touched most recently.
 */
#include "RVThumbCache.h"

RV_IMPLEMENT_CLASS(TRVThumbnailCache, TList)

IRVThumbnailOwner::~IRVThumbnailOwner() = default;

Integer RVDefaultThumbnailCacheMaxCount = 50;

TRVThumbnailCache::TRVThumbnailCache() : MaxCount(RVDefaultThumbnailCacheMaxCount) {}

void TRVThumbnailCache::AddThumbnail(TObject* ImageOwner) {
  if (MaxCount < 0 || !ImageOwner) return;
  const Integer index = IndexOf(ImageOwner);
  if (index >= 0) {
    Move(index, Count() - 1);
    return;
  }
  if (MaxCount > 0 && Count() == MaxCount) {
    auto* oldest = static_cast<TObject*>(Get(0));
    // Unlisted before the call, so an owner that calls RemoveThumbnail in turn changes nothing.
    Delete(0);
    if (auto* owner = dynamic_cast<IRVThumbnailOwner*>(oldest)) owner->FreeThumbnailForCache();
  }
  if (MaxCount > 0) Add(ImageOwner);
}

void TRVThumbnailCache::RemoveThumbnail(TObject* ImageOwner) { Remove(ImageOwner); }
