#include "RVListInfo.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVListInfo, TCustomRVInfo, TCollection*)

TRVListInfo::TRVListInfo(TCollection* ACollection) : TCustomRVInfo(ACollection) { FStyleName = GetDefaultStyleName(); }

RV_IMPLEMENT_CLASS(TRVListInfos, TCustomRVInfos)

TRVListInfos::TRVListInfos(TClass AItemClass, TPersistent* AOwner) : TCustomRVInfos(AItemClass, AOwner) {}
