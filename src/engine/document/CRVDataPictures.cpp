// The container's makers of picture, hot-picture, bullet and hotspot items.
#include "CRVData.h"
#include "RVBulletItem.h"
#include "RVGraphicItem.h"

// Builds one non-text item per call and appends its specifics in the same order: construct it with
// this container as its owner argument, set the paragraph number and tag, then pass it with its
// name to AddItem. The four makers differ only in the item class and its image arguments.
void TCustomRVData::AddPictureExTag(const TRVUnicodeString& Name, TGraphic* gr, Integer ParaNo, TRVVAlign VAlign,
                                    const TRVTag& Tag) {
  auto item = std::make_unique<TRVGraphicItemInfo>(this, gr, VAlign);
  item->ParaNo = ParaNo;
  item->SetTag(Tag);
  // The move leaves the local pointer empty, so paragraph and tag have to be set before this call.
  AddItem(Name, std::move(item));
}

void TCustomRVData::AddHotPictureTag(const TRVUnicodeString& Name, TGraphic* gr, Integer ParaNo, TRVVAlign VAlign,
                                     const TRVTag& Tag) {
  auto item = std::make_unique<TRVHotGraphicItemInfo>(this, gr, VAlign);
  item->ParaNo = ParaNo;
  // Until the hand-over below, the unique_ptr frees the item if this step throws.
  item->SetTag(Tag);
  AddItem(Name, std::move(item));
}

void TCustomRVData::AddBulletExTag(const TRVUnicodeString& Name, Integer ImageIndex, TCustomImageList* ImageList,
                                   Integer ParaNo, TRVVAlign VAlign, const TRVTag& Tag) {
  auto item = std::make_unique<TRVBulletItemInfo>(this, ImageIndex, ImageList, VAlign);
  item->ParaNo = ParaNo;
  item->SetTag(Tag);
  AddItem(Name, std::move(item));
}

void TCustomRVData::AddHotspotExTag(const TRVUnicodeString& Name, Integer ImageIndex, Integer HotImageIndex,
                                    TCustomImageList* ImageList, Integer ParaNo, TRVVAlign VAlign, const TRVTag& Tag) {
  // Both indexes go with a single image list, so the two images must come from the same list.
  auto item = std::make_unique<TRVHotspotItemInfo>(this, ImageIndex, HotImageIndex, ImageList, VAlign);
  item->ParaNo = ParaNo;
  item->SetTag(Tag);
  AddItem(Name, std::move(item));
}
