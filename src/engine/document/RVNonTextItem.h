// The bases of items that are not text runs: every such item can be protected from deletion and
// hidden, and answers the sizes layout asks of an object; a full-line item (a break, a table)
// takes a whole line of its own.
#pragma once

#include "RVItem.h"

class TRVNonTextItemInfo : public TCustomRVItemInfo {
  RV_DECLARE_CLASS(TRVNonTextItemInfo)
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;

  bool DeleteProtect = false;
  bool Hidden = false;

  // The two flags from any item that is not text, then the base copy.
  void Assign(TPersistent* Source) override;
  bool SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) override;
  bool GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const override;
  // After the base's "hint": "unremovable" and "hidden", each only when set.
  Integer GetRVFExtraPropertyCount() const override;
  void SaveRVFExtraProperties(TStream& Stream) const override;

  virtual Integer GetLeftOverhang() { return 0; }
  virtual void AdjustInserted(Integer X, Integer Y, bool adjusty, TCustomRVData* ARVData) {}
  // Whether AdjustInserted places anything (a control's window, what a table's cells hold).
  virtual bool PlacesWhenAdjusted() const { return false; }
  virtual Integer GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) { return 0; }
  virtual Integer GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) { return 0; }
  virtual Integer GetDescend(TRVStyle* ARVStyle, Integer PixelsPerInch) { return 0; }
  // The sizes above turned from screen to device pixels when sad is given.
  virtual Integer GetHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch);
  virtual Integer GetWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch);
  virtual Integer GetDescendEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch);
  virtual bool HasThumbnail() const { return false; }
  virtual void FreeThumbnail() {}
};

class TRVFullLineItemInfo : public TRVNonTextItemInfo {
  RV_DECLARE_CLASS(TRVFullLineItemInfo)
 public:
  using TRVNonTextItemInfo::TRVNonTextItemInfo;
  bool GetBoolValue(TRVItemBoolProperty Prop) const override;
};
