/*
 * Carries the deletion and hiding flags of a non-text item through copying, the integer property
 * calls and the RVF property lines, and turns item sizes from screen to device pixels. Each
 * override deals with its own two flags and passes the rest to TCustomRVItemInfo. Counting the
 * extra properties and writing them are separate steps that must agree.
 */
#include "RVNonTextItem.h"

#include "CRVData.h"
#include "RVFuncs.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVNonTextItemInfo, TCustomRVItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVFullLineItemInfo, TRVNonTextItemInfo, TCustomRVData*)

void TRVNonTextItemInfo::Assign(TPersistent* Source) {
  // A source of another kind leaves both flags as they are, and the base copy still runs.
  if (auto* src = dynamic_cast<TRVNonTextItemInfo*>(Source)) {
    DeleteProtect = src->DeleteProtect;
    Hidden = src->Hidden;
  }
  TCustomRVItemInfo::Assign(Source);
}

bool TRVNonTextItemInfo::SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) {
  switch (Prop) {
    case rvepDeleteProtect:
      // Any non-zero value sets the flag, so 5 goes in and 1 is read back.
      DeleteProtect = Value != 0;
      return true;
    case rvepHidden:
      Hidden = Value != 0;
      return true;
    default:
      return TCustomRVItemInfo::SetExtraIntProperty(Prop, Value);
  }
}

bool TRVNonTextItemInfo::GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const {
  switch (Prop) {
    case rvepDeleteProtect:
      Value = DeleteProtect ? 1 : 0;
      return true;
    case rvepHidden:
      Value = Hidden ? 1 : 0;
      return true;
    default:
      return TCustomRVItemInfo::GetExtraIntProperty(Prop, Value);
  }
}

Integer TRVNonTextItemInfo::GetRVFExtraPropertyCount() const {
  // Must equal the number of lines SaveRVFExtraProperties writes: a base count of 1 with both
  // flags set gives 3.
  return TCustomRVItemInfo::GetRVFExtraPropertyCount() + (DeleteProtect ? 1 : 0) + (Hidden ? 1 : 0);
}

void TRVNonTextItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TCustomRVItemInfo::SaveRVFExtraProperties(Stream);
  if (DeleteProtect) RVWriteRVFExtraIntProperty(Stream, rvepDeleteProtect, 1);
  if (Hidden) RVWriteRVFExtraIntProperty(Stream, rvepHidden, 1);
}

Integer TRVNonTextItemInfo::GetHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  Integer h = GetHeight(ARVStyle, PixelsPerInch);
  // With 96 screen and 600 device pixels per inch, a height of 20 becomes 20 * 600 / 96 = 125.
  return sad ? MulDiv(h, sad->ppiyDevice, sad->ppiyScreen) : h;
}

Integer TRVNonTextItemInfo::GetWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  Integer w = GetWidth(ARVStyle, PixelsPerInch);
  return sad ? MulDiv(w, sad->ppixDevice, sad->ppixScreen) : w;
}

Integer TRVNonTextItemInfo::GetDescendEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  // A descent is a vertical length: it scales with the vertical resolutions.
  Integer d = GetDescend(ARVStyle, PixelsPerInch);
  return sad ? MulDiv(d, sad->ppiyDevice, sad->ppiyScreen) : d;
}

bool TRVFullLineItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  return Prop == rvbpFullWidth || TRVNonTextItemInfo::GetBoolValue(Prop);
}
