// The thumbnail cache of a document root: the owners that hold a thumbnail, least recently used
// first; when full, the oldest owner frees its thumbnail to make room.
#pragma once

#include "Classes.h"

// What the cache asks of an owner when it evicts it: a non-text item frees its thumbnail, a
// document data object its background thumbnail. Owners that hold thumbnails implement this.
class IRVThumbnailOwner {
 public:
  virtual ~IRVThumbnailOwner();
  virtual void FreeThumbnailForCache() = 0;
};

// The number of owners a new cache keeps (50); nothing in the engine changes it.
extern Integer RVDefaultThumbnailCacheMaxCount;

class TRVThumbnailCache : public TList {
  RV_DECLARE_CLASS(TRVThumbnailCache)
 public:
  TRVThumbnailCache();
  // Below 0 the cache does nothing; 0 keeps nothing; above 0 the number of owners at once.
  Integer MaxCount;
  // Records that the owner holds a thumbnail: a listed owner moves to the newest end; a new one
  // is appended, first evicting the oldest when the cache is full.
  void AddThumbnail(TObject* ImageOwner);
  // Forgets the owner (it freed its thumbnail, changed its picture or is being destroyed).
  void RemoveThumbnail(TObject* ImageOwner);
};
