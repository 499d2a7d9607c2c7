/*
 * Defines the class records that the headers' RV_DECLARE_CLASS lines announce; each item kind is
 * also registered as creatable from a TCustomRVData pointer.
 */
#include "DocTestKinds.h"

RV_IMPLEMENT_CLASS(TTestRVData, TCustomRVData)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestBreakItem, TCustomRVItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestMarkerItem, TCustomRVItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestBoxItem, TCustomRVItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestInvalidItem, TCustomRVItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestTabItem, TCustomRVItemInfo, TCustomRVData*)
