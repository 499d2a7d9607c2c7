// List styles of a style sheet: the collection that the sheet owns and the list style item. The
// levels of a list (marker kinds, numbering, marker fonts) are added to these classes by the
// list-style unit's full build; what exists here is what the style sheet itself uses.
#pragma once

#include "RVStyleInfos.h"

class TRVListInfo : public TCustomRVInfo {
  RV_DECLARE_CLASS(TRVListInfo)
 public:
  explicit TRVListInfo(TCollection* ACollection);
  UnicodeString GetDefaultStyleName() const override { return u"List Style"; }
  // A list style without levels has no lengths of its own.
  void ConvertToDifferentUnits(const TRVStyleUnitsConverter* ARVStyle, TRVStyleUnits OldUnits,
                               TRVStyleUnits NewUnits) override {}
};

class TRVListInfos : public TCustomRVInfos {
  RV_DECLARE_CLASS(TRVListInfos)
 public:
  TRVListInfos(TClass AItemClass, TPersistent* AOwner);
  TRVListInfo* Add() { return static_cast<TRVListInfo*>(TCollection::Add()); }
  TRVListInfo* GetItem(Integer Index) const { return static_cast<TRVListInfo*>(Items(Index)); }
  TRVListInfo* operator[](Integer Index) const { return GetItem(Index); }
  // The style sheet tells its list styles of an image list that goes away, so that no level
  // keeps a reference to it. Levels that refer to image lists come with the full list styles.
  void RemoveImageList(TComponent* ImageList) {}

 protected:
  bool IsListCollection() const override { return true; }
};
