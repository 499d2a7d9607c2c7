// Keyboard focus among the items of a formatted document, and the style-template change event.
#include "CRVData.h"
#include "CRVFData.h"
#include "RVItem.h"
#include "RVStyle.h"

// Moves the keyboard focus through the displayed items in either direction. An item that accepts
// the focus ends the search; another is asked to move it into its sub-documents, and the index of
// the item found here is returned, or -1.
Integer TCustomRVFormattedData::GetNextFocusedItem(Integer ItemNo, bool GoForward, TCustomRVData*& TopLevelRVData,
                                                   Integer& TopLevelItemNo) {
  TRVStyle* style = GetRVStyle();
  auto takesFocusItself = [&](Integer i) {
    return !IsItemNotDisplayed(i) && GetItem(i)->GetBoolValueEx(rvbpAllowsFocus, style);
  };
  // An item takes the focus itself, or moves it into its sub-documents.
  auto candidate = [&](Integer i) {
    if (IsItemNotDisplayed(i)) return false;
    if (GetItem(i)->GetBoolValueEx(rvbpAllowsFocus, style)) {
      TopLevelRVData = this;
      TopLevelItemNo = i;
      return true;
    }
    return GetItem(i)->MoveFocus(GoForward, TopLevelRVData, TopLevelItemNo);
  };
  const Integer count = ItemCount();
  if (GoForward) {
    // An item that holds the focus itself is stepped over, but one with sub-documents is asked
    // again, since the focus may still move on inside it.
    Integer start = ItemNo;
    if (ItemNo < 0)
      start = 0;
    else if (ItemNo < count && takesFocusItself(ItemNo))
      start = ItemNo + 1;
    for (Integer i = start; i < count; ++i)
      if (candidate(i)) return i;
    return -1;
  }
  // A negative number means starting from the end, just as it means starting from 0 when going
  // forward.
  if (ItemNo < 0) ItemNo = count;
  Integer start = ItemNo;
  if (ItemNo >= count)
    start = count - 1;
  else if (takesFocusItself(ItemNo))
    start = ItemNo - 1;
  for (Integer i = start; i >= 0; --i)
    if (candidate(i)) return i;
  return -1;
}

void TCustomRVFormattedData::ClearFocus() {
  if (!FPointerState) return;
  // An index no longer within the document is reset to -1 instead of being used.
  if (FPointerState->FocusedItemNo >= 0 && FPointerState->FocusedItemNo < ItemCount())
    GetItem(FPointerState->FocusedItemNo)->ClearFocus();
  else
    FPointerState->FocusedItemNo = -1;
}

void TCustomRVFormattedData::DoStyleTemplatesChange() {
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->DoStyleTemplatesChange();
}

void TCustomRVFormattedData::AdjustFocus(Integer NewFocusedItemNo, TCustomRVData*, Integer) {
  SetFocusedItemNo(NewFocusedItemNo);
}
