/*
 * Each query climbs from an item-owned document through its list to the parent document. Root
 * queries repeat that step on the parent and answer with this document when there is none. Showing
 * a rectangle and choosing a cursor rely on the absolute root found this way.
 */
#include "RVDataList.h"

#include "Cursors.h"
#include "RVErrors.h"
#include "RVStyle.h"

RV_IMPLEMENT_CLASS(TRVDataList, TRVList)
RV_IMPLEMENT_CLASS(TRVItemFormattedData, TCustomRVFormattedData)

TRVDataList::TRVDataList(TCustomRVData*) {
  Flags.Include(rvflTrim);
  Flags.Include(rvflMouseXYAlwaysCorrect);
  Flags.Include(rvflCanUseCustomPPI);
}

TRVItemFormattedData::TRVItemFormattedData(TRVDataList* AList) : FList(AList) {}

TRVFlags TRVItemFormattedData::GetFlags() { return FList ? FList->Flags : TRVFlags(); }

// Raises an error, because the flags belong to the list and a change would reach its other
// documents too.
void TRVItemFormattedData::SetFlags(TRVFlags) { RaiseVazeVedaError(TRVErrorMessage::rverrItemFormattedData); }

TCustomRVData* TRVItemFormattedData::GetParentData() { return FList ? FList->GetParentRVData() : nullptr; }

TCustomRVData* TRVItemFormattedData::GetAbsoluteParentData() { return GetParentData(); }

TCustomRVData* TRVItemFormattedData::GetRootData() {
  TCustomRVData* parent = GetParentData();
  return parent ? parent->GetRootData() : this;
}

TCustomRVData* TRVItemFormattedData::GetAbsoluteRootData() {
  // Goes through the absolute parent, so a descendant overriding only that method changes this
  // climb but not GetRootData.
  TCustomRVData* parent = GetAbsoluteParentData();
  return parent ? parent->GetAbsoluteRootData() : this;
}

void TRVItemFormattedData::ShowRectangle(Integer Left, Integer Top, Integer Width, Integer Height) {
  TRect r(Left, Top, Left + Width, Top + Height);
  // Converted before the size is read back from r, since rotation can swap width and height.
  RotateRectFromDocToScreen(r, rvtrbAbsRoot);
  auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
  // Without a parent the absolute root is this document, and the call would recurse endlessly.
  if (root && root != this) root->ShowRectangle(r.Left, r.Top, r.Width(), r.Height());
}

TCursor TRVItemFormattedData::GetNormalCursor() {
  if (IsReallyVerticalText()) return crRVLayingIBeam;
  auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
  // Here too, a document that is its own root must not ask itself; it answers crDefault.
  return root && root != this ? root->GetNormalCursor() : crDefault;
}
