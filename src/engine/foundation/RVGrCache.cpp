/*
 * Moves pictures between a live object and stored bytes, so that a holder has at most one of
 * FGraphic and FStream set. GetGraphicEx goes through ActivateGraphic, which reads the bytes back
 * and calls AddToCache; when the cache is full, AddImage in turn calls DeactivateGraphic on an
 * older holder. AddToCache and DeactivateGraphic both skip shared pictures, and FreeGraphic does
 * not delete them. The list stores plain holder pointers, so FreeGraphic takes the holder off the
 * list before it deletes an own picture.
 */
#include "RVGrCache.h"

#include <algorithm>

#include "RVClasses.h"
#include "RVFMisc.h"
#include "RVGrHandler.h"
#include "RVThumbMaker.h"
#include "RVDataRootProps.h"
#include "RVThumbCache.h"

RV_IMPLEMENT_CLASS(TRVGraphicHolder, TPersistent)
RV_IMPLEMENT_CLASS(TRVGraphicCache, TList)

Integer RVDefaultGraphicCacheMaxCount = 100;

// ---- TRVGraphicHolder ------------------------------------------------------------------------------

TRVGraphicHolder::TRVGraphicHolder(TRVGraphicCache* Cache) : FCache(Cache) {}

TRVGraphicHolder::~TRVGraphicHolder() {
  FStream.reset();
  FreeGraphic();
}

// An own picture leaves the cache and is freed; a shared one is only dropped.
void TRVGraphicHolder::FreeGraphic() {
  if (!FGraphic) return;
  if (!GetShared()) {
    RemoveFromCache();
    delete FGraphic;
  }
  FGraphic = nullptr;
}

// The copy takes the form of the source: a shared picture is shared by pointer, an own live one is
// cloned, and a serialized one has its bytes and remembered properties copied.
void TRVGraphicHolder::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TRVGraphicHolder*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Without this test FreeGraphic would destroy the very picture that is to be copied.
  if (src == this) return;
  FreeGraphic();
  FStream.reset();
  // The flag changes only after FreeGraphic, which reads the old value to decide whether the old
  // picture may be deleted.
  SetOption(rvghoShared, src->GetShared());
  if (src->FGraphic) {
    if (GetShared()) {
      FGraphic = src->FGraphic;
    } else {
      std::unique_ptr<TGraphic> g(RVGraphicHandler()->CreateGraphic(src->FGraphic->ClassType()));
      if (g) {
        g->Assign(src->FGraphic);
        FGraphic = g.release();
        // Joining a full cache can serialize another holder, even src itself; by now its picture
        // has been copied.
        AddToCache(false);
      }
    }
  } else if (src->FStream) {
    // Copied in serialized form, without re-creating the picture.
    FWidth = src->FWidth;
    // While the picture is serialized, the getters answer from these fields, so they must travel
    // with the bytes.
    FHeight = src->FHeight;
    SetOption(rvghoTransparent, src->FOptions.Contains(rvghoTransparent));
    SetOption(rvghoSupportsThumbnails, src->FOptions.Contains(rvghoSupportsThumbnails));
    FTransparentMode = src->FTransparentMode;
    FTransparentColor = src->FTransparentColor;
    FGraphicClass = src->FGraphicClass;
    FStream = std::make_unique<TRVMemoryStream>();
    src->FStream->SaveToStream(*FStream);
    FStream->SetPosition(0);
  }
}

void TRVGraphicHolder::SaveToStream(TStream& Stream, bool IncludeSize) {
  // The length goes in front of the data but is known only after the picture has been written,
  // hence the buffer. A picture of 1000 bytes gives 1004 with IncludeSize; an empty holder gives
  // four zero bytes, or nothing without it.
  TMemoryStream data;
  if (FGraphic)
    FGraphic->SaveToStream(&data);
  else if (FStream)
    FStream->SaveToStream(data);
  if (IncludeSize) {
    const int32_t len = static_cast<int32_t>(data.Size());
    Stream.WriteBuffer(&len, 4);
  }
  data.SetPosition(0);
  if (data.Size() > 0) Stream.CopyFrom(data, data.Size());
}

void TRVGraphicHolder::SaveToFile(const UnicodeString& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f, false);
}

TRVAnsiString TRVGraphicHolder::SaveToString() {
  TMemoryStream data;
  SaveToStream(data, false);
  return RVStreamToHex(data);
}

TGraphic* TRVGraphicHolder::GetGraphicEx(bool UpdatePositionInCache) {
  // Re-creating a picture lists the holder in any case; UpdatePositionInCache matters only for one
  // that is already listed.
  if (!FGraphic && FStream)
    ActivateGraphic(true, UpdatePositionInCache);
  else
    AddToCache(UpdatePositionInCache);
  return FGraphic;
}

void TRVGraphicHolder::GetGraphicTemporary(TGraphic*& Graphic, bool& WasActive) {
  // The caller must hand WasActive back to FinalizeGetGraphicTemporary. In between, the re-created
  // picture is not listed, so it does not count towards MaxCount.
  WasActive = FGraphic != nullptr;
  if (!WasActive) ActivateGraphic(false, false);
  Graphic = FGraphic;
}

void TRVGraphicHolder::FinalizeGetGraphicTemporary(bool WasActive) {
  // The picture is written out as it is now, so changes made during the use go into the new bytes.
  if (!WasActive) DeactivateGraphic(false);
}

// An unshared holder takes ownership of Value. Passing null to a serialized holder drops the bytes
// and ends at the equality test.
void TRVGraphicHolder::SetGraphic(TGraphic* Value) {
  FStream.reset();
  if (Value == FGraphic) return;
  // Recorded before the pointer changes: replacing one own live picture by another keeps the
  // holder's place in the list, and only a change between live and empty touches the cache.
  const bool wasLive = FGraphic != nullptr;
  if (FGraphic && !GetShared()) delete FGraphic;
  FGraphic = Value;
  if (GetShared()) return;
  if (wasLive && !Value)
    RemoveFromCache();
  else if (!wasLive && Value)
    AddToCache(true);
}

void TRVGraphicHolder::ReplaceGraphic(TGraphic* Value) {
  ActivateGraphic(false, false);
  if (Value == FGraphic) return;
  FGraphic = Value;
  if (GetShared()) return;
  if (Value)
    AddToCache(true);
  else
    RemoveFromCache();
}

void TRVGraphicHolder::SetShared(bool Value) {
  if (Value == GetShared()) return;
  if (Value) {
    // The picture must be live before the flag is set, because a shared holder keeps just the
    // pointer. This call may list the holder, which RemoveFromCache then undoes.
    GetGraphicEx(false);
    SetOption(rvghoShared, true);
    RemoveFromCache();
  } else {
    // Cleared first, since AddToCache ignores a holder that is still marked shared. From here on
    // the holder owns the picture.
    SetOption(rvghoShared, false);
    if (FGraphic || FStream) {
      ActivateGraphic(false, false);
      AddToCache(false);
    }
  }
}

bool TRVGraphicHolder::IsEmpty() const {
  if (!FGraphic && !FStream) return true;
  // Both sizes must be zero: a picture of 0 by 5 does not count as empty.
  return GetWidth() == 0 && GetHeight() == 0;
}

Integer TRVGraphicHolder::GetWidth() const {
  if (FGraphic) {
    RVGraphicHandler()->PrepareGraphic(FGraphic);
    return FGraphic->GetWidth();
  }
  // FWidth is brought up to date when the picture is serialized and may be stale at other times,
  // so it counts only while FStream exists.
  return FStream ? FWidth : 0;
}

Integer TRVGraphicHolder::GetHeight() const {
  if (FGraphic) {
    RVGraphicHandler()->PrepareGraphic(FGraphic);
    return FGraphic->GetHeight();
  }
  return FStream ? FHeight : 0;
}

TGraphicClass TRVGraphicHolder::GetGraphicClass() const {
  if (FGraphic) return FGraphic->ClassType();
  return FStream ? FGraphicClass : nullptr;
}

bool TRVGraphicHolder::IsImageOfClass(TGraphicClass Cls) const {
  TGraphicClass c = GetGraphicClass();
  return c && Cls && c->InheritsFrom(Cls);
}

bool TRVGraphicHolder::GetTransparent() const {
  return FGraphic ? FGraphic->GetTransparent() : FOptions.Contains(rvghoTransparent);
}

// With no live picture the value waits in the options, and ActivateGraphic applies it to the
// re-created object.
void TRVGraphicHolder::SetTransparent(bool Value) {
  if (FGraphic)
    FGraphic->SetTransparent(Value);
  else
    SetOption(rvghoTransparent, Value);
}

TTransparentMode TRVGraphicHolder::GetTransparentMode() const {
  // The cast gives null for a missing picture as well as for one that is not a bitmap; both cases
  // use the stored field.
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic)) return b->GetTransparentMode();
  return FTransparentMode;
}

void TRVGraphicHolder::SetTransparentMode(TTransparentMode Value) {
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic))
    b->SetTransparentMode(Value);
  else
    FTransparentMode = Value;
}

TColor TRVGraphicHolder::GetTransparentColor() const {
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic)) return b->GetTransparentColor();
  return FTransparentColor;
}

// On a serialized bitmap this leaves the mode alone, and ActivateGraphic uses the stored colour
// only when the mode is tmFixed.
void TRVGraphicHolder::SetTransparentColor(TColor Value) {
  if (auto* b = dynamic_cast<TBitmap*>(FGraphic))
    b->SetTransparentColor(Value);
  else
    FTransparentColor = Value;
}

bool TRVGraphicHolder::SupportsThumbnails() const {
  if (FGraphic) return RVThumbnailMaker()->IsAllowedFor(FGraphic);
  return FOptions.Contains(rvghoSupportsThumbnails);
}

void TRVGraphicHolder::ChangeCache(TRVGraphicCache* NewCache) {
  if (NewCache == FCache) return;
  // Must come before FCache changes, as the holder is taken off the list that FCache points to.
  RemoveFromCache();
  FCache = NewCache;
  if (FGraphic) AddToCache(false);
}

void TRVGraphicHolder::ActivateGraphic(bool AddToCacheToo, bool UpdatePosition) {
  if (FGraphic || !FStream) return;
  std::unique_ptr<TGraphic> g(RVGraphicHandler()->CreateGraphic(FGraphicClass));
  if (!g) throw EInvalidGraphic("Picture class is not registered");
  FStream->SetPosition(0);
  // If reading raises, g frees the half-made picture and FStream is still in place, so the holder
  // stays serialized.
  g->LoadFromStream(FStream.get());
  g->SetTransparent(FOptions.Contains(rvghoTransparent));
  if (auto* b = dynamic_cast<TBitmap*>(g.get())) {
    // The transparent colour travels with the mode, so that a fixed colour survives a
    // serialization.
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault)
      b->SetTransparentColor(FTransparentColor);
    else
      b->SetTransparentMode(FTransparentMode);
  }
  FStream.reset();
  FGraphic = g.release();
  if (AddToCacheToo) AddToCache(UpdatePosition);
}

void TRVGraphicHolder::DeactivateGraphic(bool RemoveFromCacheToo) {
  // The owner of a shared picture may still be using it, so it is not deleted here.
  if (!FGraphic || GetShared()) return;
  // Saving and measuring fill locals first. If one of them raises, FGraphic is still set, and
  // AddImage recognises the failure by that.
  try {
    auto stream = std::make_unique<TRVMemoryStream>();
    TGraphicClass cls = FGraphic->ClassType();
    FGraphic->SaveToStream(stream.get());
    RVGraphicHandler()->PrepareGraphic(FGraphic);
    const Integer w = FGraphic->GetWidth(), h = FGraphic->GetHeight();
    const bool transparent = FGraphic->GetTransparent();
    const bool thumbnails = RVThumbnailMaker()->IsAllowedFor(FGraphic);
    TTransparentMode mode = FTransparentMode;
    TColor colour = FTransparentColor;
    if (auto* b = dynamic_cast<TBitmap*>(FGraphic)) {
      mode = b->GetTransparentMode();
      // An automatic colour is stored as clDefault, which makes ActivateGraphic restore the mode
      // instead of fixing a colour.
      colour = mode == tmFixed ? b->GetTransparentColor() : clDefault;
    }
    // Everything is known: the holder turns serialized at once.
    FGraphicClass = cls;
    FWidth = w;
    FHeight = h;
    SetOption(rvghoTransparent, transparent);
    SetOption(rvghoSupportsThumbnails, thumbnails);
    FTransparentMode = mode;
    FTransparentColor = colour;
    delete FGraphic;
    FGraphic = nullptr;
    FStream = std::move(stream);
    if (RemoveFromCacheToo) RemoveFromCache();
  } catch (const std::exception&) {
    // The picture stays live.
  }
}

void TRVGraphicHolder::AddToCache(bool UpdatePosition) {
  if (FCache && FGraphic && !GetShared()) FCache->AddImage(this, UpdatePosition);
}

void TRVGraphicHolder::RemoveFromCache() {
  if (FCache) FCache->RemoveImage(this);
}

void TRVGraphicHolder::SetOption(TRVGraphicHolderOption Option, bool On) {
  if (On)
    FOptions += Option;
  else
    FOptions -= Option;
}

// ---- TRVGraphicCache --------------------------------------------------------------------------------

TRVGraphicCache::TRVGraphicCache() : MaxCount(std::max<Integer>(RVDefaultGraphicCacheMaxCount, 3)) {}

TRVGraphicCache::~TRVGraphicCache() {
  // Holders that outlive the cache forget it.
  for (Integer i = 0; i < Count(); ++i) static_cast<TRVGraphicHolder*>(Get(i))->FCache = nullptr;
}

// The holder's picture is already live when this is called. With MaxCount 3 and the list A, B, C,
// adding D serializes A and leaves B, C, D. If A cannot be serialized, B goes and the list is A,
// C, D; if none can, the list grows to four.
void TRVGraphicCache::AddImage(TRVGraphicHolder* GraphicHolder, bool UpdatePosition) {
  if (MaxCount < 0 || !GraphicHolder) return;
  const Integer index = IndexOf(GraphicHolder);
  if (index >= 0) {
    // The end of the list is the newest place, since the search for a picture to serialize starts
    // at index 0.
    if (UpdatePosition) Move(index, Count() - 1);
    return;
  }
  if (MaxCount > 0 && Count() >= MaxCount) {
    // The least recently used picture is serialized; one that cannot be stays live and listed,
    // and the next oldest goes instead.
    for (Integer i = 0; i < Count(); ++i) {
      auto* oldest = static_cast<TRVGraphicHolder*>(Get(i));
      oldest->DeactivateGraphic(false);
      if (!oldest->GetGraphicAsIs()) {
        // Deleting inside the loop does not upset the index, because the loop ends right after it.
        Delete(i);
        break;
      }
    }
  }
  if (MaxCount > 0) Add(GraphicHolder);
}

bool TRVGraphicCache::RemoveImage(TRVGraphicHolder* GraphicHolder) {
  const Integer index = IndexOf(GraphicHolder);
  if (index < 0) return false;
  Delete(index);
  return true;
}

namespace {
class TRVDefaultRootCacheMaker : public TRVRootCacheMaker {
 public:
  TRVGraphicCache* CreateGraphicCache() override { return new TRVGraphicCache(); }
  void FreeGraphicCache(TRVGraphicCache* Cache) override { delete Cache; }
  TRVThumbnailCache* CreateThumbnailCache() override { return new TRVThumbnailCache(); }
  void FreeThumbnailCache(TRVThumbnailCache* Cache) override { delete Cache; }
  void ClearThumbnailCache(TRVThumbnailCache* Cache) override { Cache->Clear(); }
};
}  // namespace

TRVRootCacheMaker* RVDefaultRootCacheMaker() {
  // One maker serves all callers and is created on the first call; callers must not delete it.
  static TRVDefaultRootCacheMaker maker;
  return &maker;
}
