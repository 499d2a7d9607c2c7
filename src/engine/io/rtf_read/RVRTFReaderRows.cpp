/*
 * Copies, resets and finishes a table row's definition. Copying a row assigns into the cells the
 * target already has, so flags that must survive are saved around the plain assignment. At the
 * row's end FinishCellList drops the pending cell, then has the remaining ones mix in their
 * shading.
 */
#include "RVRTFReaderRows.h"

RV_IMPLEMENT_CLASS(TRVRTFCellProperties, TObject)
RV_IMPLEMENT_CLASS(TRVRTFCellPropsList, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFRowProperties, TObject)

void TRVRTFCellProperties::Reset() {
  const bool invertWidth = InvertWidth;
  *this = TRVRTFCellProperties();
  InvertWidth = invertWidth;
}

void TRVRTFCellProperties::Assign(const TRVRTFCellProperties& Source) {
  const bool invertWidth = InvertWidth;
  *this = Source;
  InvertWidth = invertWidth;
}

void TRVRTFCellProperties::ApplyShading() {
  if (Shading <= 0) return;
  Color = RVRTFMixShading(Color, ForeColor, Shading);
  Shading = 0;
}

void TRVRTFCellPropsList::Put(Integer Index, TRVRTFCellProperties* Value) { RVRTFPutOwned(*this, Index, Value); }

TRVRTFCellProperties* TRVRTFCellPropsList::AddNew() {
  auto* cell = new TRVRTFCellProperties();
  Add(cell);
  return cell;
}

void TRVRTFCellPropsList::AssignItems(const TRVRTFCellPropsList& Source) {
  if (&Source == this) return;
  // The cells kept are assigned in place, so that what Assign leaves out stays with them.
  while (Count() > Source.Count()) Delete(Count() - 1);
  for (Integer i = 0; i < Source.Count(); ++i) {
    // Going from one cell to three assigns cell 0 in place and appends cells 1 and 2, whose
    // InvertWidth starts false.
    TRVRTFCellProperties* cell = i < Count() ? Get(i) : AddNew();
    cell->Assign(*Source.Get(i));
  }
}

TRVRTFRowProperties::TRVRTFRowProperties() { CellProps.AddNew(); }

void TRVRTFRowProperties::Reset() {
  // A new pending cell, not one kept from before.
  CellProps.Clear();
  *this = TRVRTFRowProperties();
}

void TRVRTFRowProperties::Assign(const TRVRTFRowProperties& Source) {
  if (&Source == this) return;
  const bool heading = Heading;
  *this = Source;
  Heading = heading;
}

std::unique_ptr<TRVRTFRowProperties> TRVRTFRowProperties::Clone() const {
  auto copy = std::make_unique<TRVRTFRowProperties>(*this);
  // The copy's cells are new and filled through Assign, which leaves InvertWidth false, so it is
  // carried over here.
  for (Integer i = 0; i < CellProps.Count(); ++i) copy->CellProps.Get(i)->InvertWidth = CellProps.Get(i)->InvertWidth;
  return copy;
}

void TRVRTFRowProperties::FinishCellList() {
  // Removing the pending cell comes first: three cells become two. With both flags cleared, a
  // repeated call changes nothing.
  if (AssumedLastCell) {
    if (CellProps.Count() > 0) CellProps.Delete(CellProps.Count() - 1);
    AssumedLastCell = false;
  }
  if (NewCellProps) {
    for (Integer i = 0; i < CellProps.Count(); ++i) CellProps.Get(i)->ApplyShading();
    NewCellProps = false;
  }
}
