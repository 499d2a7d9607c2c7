// Picture holders and the picture cache of a document root. A holder keeps one picture live, as a
// picture object, or serialized, as the bytes its SaveToStream wrote together with what the
// engine must know without the object (class, size, transparency). The cache lists the holders
// whose own pictures are live, least recently used first, and serializes the oldest when full;
// any use of a serialized picture re-creates it.
#pragma once

#include <memory>

#include "Classes.h"
#include "Graphics.h"
#include "Persistent.h"
#include <string>

class TRVGraphicCache;
class TRVMemoryStream;
using TRVAnsiString = std::string;

enum TRVGraphicHolderOption { rvghoShared, rvghoTransparent, rvghoSupportsThumbnails };
using TRVGraphicHolderOptions = TSet<TRVGraphicHolderOption>;

class TRVGraphicHolder : public TPersistent {
  RV_DECLARE_CLASS(TRVGraphicHolder)
 public:
  explicit TRVGraphicHolder(TRVGraphicCache* Cache);
  ~TRVGraphicHolder() override;
  // Copies another holder; any other source raises the platform's assignment error.
  void Assign(TPersistent* Source) override;
  // The picture data (live: what the picture writes; serialized: the stored bytes), with its
  // 4-byte length in front when IncludeSize is set (0 for an empty holder).
  void SaveToStream(TStream& Stream, bool IncludeSize);
  void SaveToFile(const UnicodeString& FileName);
  // The picture data as hexadecimal digits, two per byte.
  TRVAnsiString SaveToString();

  // The picture, re-created when serialized; joins the cache or moves to its newest end. A
  // serialized picture whose data its class cannot read raises.
  TGraphic* GetGraphic() { return GetGraphicEx(true); }
  TGraphic* GetGraphicEx(bool UpdatePositionInCache);
  // The picture for a short use, without touching the cache; WasActive tells whether it was live.
  void GetGraphicTemporary(TGraphic*& Graphic, bool& WasActive);
  // Serializes the picture again when it was not live before (without touching the cache).
  void FinalizeGetGraphicTemporary(bool WasActive);
  TGraphic* GetGraphicAsIs() const { return FGraphic; }
  // Replaces the picture; an own old picture is freed.
  void SetGraphic(TGraphic* Value);
  // Puts another picture in without freeing the old one (the caller has taken it).
  void ReplaceGraphic(TGraphic* Value);
  bool GetShared() const { return FOptions.Contains(rvghoShared); }
  void SetShared(bool Value);
  bool IsEmpty() const;
  Integer GetWidth() const;
  Integer GetHeight() const;
  TGraphicClass GetGraphicClass() const;
  bool IsImageOfClass(TGraphicClass Cls) const;
  bool GetTransparent() const;
  void SetTransparent(bool Value);
  TTransparentMode GetTransparentMode() const;
  void SetTransparentMode(TTransparentMode Value);
  TColor GetTransparentColor() const;
  void SetTransparentColor(TColor Value);
  bool SupportsThumbnails() const;
  // Moves the holder to another cache: it leaves the old one and, when live, joins the new one
  // without moving to its newest end.
  void ChangeCache(TRVGraphicCache* NewCache);
  TRVGraphicCache* GetCache() const { return FCache; }
  // Re-creates a serialized picture.
  void ActivateGraphic(bool AddToCache, bool UpdatePosition);
  // Serializes an own live picture; failures are swallowed and leave it live.
  void DeactivateGraphic(bool RemoveFromCache);
  void AddToCache(bool UpdatePosition);
  void RemoveFromCache();
  void SetOption(TRVGraphicHolderOption Option, bool On);
  TRVGraphicHolderOptions GetOptions() const { return FOptions; }
  // Whether the picture is held as bytes.
  bool IsSerialized() const { return FStream != nullptr; }

 private:
  friend class TRVGraphicCache;
  void FreeGraphic();
  TRVGraphicCache* FCache;
  TGraphic* FGraphic = nullptr;
  TGraphicClass FGraphicClass = nullptr;
  Integer FWidth = 0, FHeight = 0;
  std::unique_ptr<TRVMemoryStream> FStream;
  TRVGraphicHolderOptions FOptions;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clDefault;
};

// The holder's picture for one use: made live when it was serialized, and serialized again when
// the use ends. No holder gives no picture.
class TRVTemporaryGraphic {
 public:
  explicit TRVTemporaryGraphic(TRVGraphicHolder* Holder) : FHolder(Holder) {
    if (FHolder) FHolder->GetGraphicTemporary(Graphic, FWasActive);
  }
  ~TRVTemporaryGraphic() {
    if (FHolder) FHolder->FinalizeGetGraphicTemporary(FWasActive);
  }
  TRVTemporaryGraphic(const TRVTemporaryGraphic&) = delete;
  TRVTemporaryGraphic& operator=(const TRVTemporaryGraphic&) = delete;
  TGraphic* Graphic = nullptr;

 private:
  TRVGraphicHolder* FHolder;
  bool FWasActive = true;
};

// The number of live pictures a new cache keeps (100; a cache keeps at least 3); nothing in the
// engine changes it.
extern Integer RVDefaultGraphicCacheMaxCount;

class TRVGraphicCache : public TList {
  RV_DECLARE_CLASS(TRVGraphicCache)
 public:
  TRVGraphicCache();
  ~TRVGraphicCache() override;
  // Below 0 caching is off; 0 lists nothing; above 0 the number of live pictures kept.
  Integer MaxCount;
  void AddImage(TRVGraphicHolder* GraphicHolder, bool UpdatePosition);
  // Whether the holder was listed.
  bool RemoveImage(TRVGraphicHolder* GraphicHolder);
};

class TRVRootCacheMaker;
// The maker of a document root's picture and thumbnail caches that roots use unless another is
// installed: plain caches of the default sizes.
TRVRootCacheMaker* RVDefaultRootCacheMaker();
