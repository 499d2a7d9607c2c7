/*
 * Holds the cell and row formatting that an RTF reader gathers for a table row. A row always
 * starts with one open cell, so that cell settings have somewhere to go before the first cell is
 * complete. FinishCellList ends the gathering: it drops the cell left open and mixes the shading
 * of the others into their colours. The AssumedLastCell and NewCellProps flags record which of
 * these steps are still due.
 */
#include "RVRTFReaderRows.h"

RV_IMPLEMENT_CLASS(TRVRTFCellProperties, TObject)
RV_IMPLEMENT_CLASS(TRVRTFCellPropsList, TRVList)
RV_IMPLEMENT_CLASS(TRVRTFRowProperties, TObject)

void TRVRTFCellProperties::Reset() {
  HMerge = rtf_cm_None;
  VMerge = rtf_cm_None;
  BestWidth = 0;
  Color = clNone;
  VAlign = rtf_val_Top;
  Border.Reset();
  FCurBorderSide = rtf_side_Left;
  RightBoundaryTw = 0;
  ForeColor = 0;
  TextFlow = rtf_ctf_Normal;
  Shading = 0;
  BestHeightTw = 0;
}

void TRVRTFCellProperties::Assign(const TRVRTFCellProperties& Source) {
  if (&Source == this) return;
  HMerge = Source.HMerge;
  VMerge = Source.VMerge;
  BestWidth = Source.BestWidth;
  Color = Source.Color;
  VAlign = Source.VAlign;
  Border.Assign(Source.Border);
  FCurBorderSide = Source.FCurBorderSide;
  RightBoundaryTw = Source.RightBoundaryTw;
  ForeColor = Source.ForeColor;
  TextFlow = Source.TextFlow;
  Shading = Source.Shading;
  BestHeightTw = Source.BestHeightTw;
}

// Shading is zeroed after use so that a second call does not mix the colour again. Zero and
// negative values leave the colour as it is.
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
    TRVRTFCellProperties* cell = i < Count() ? Get(i) : AddNew();
    cell->Assign(*Source.Get(i));
  }
}

TRVRTFRowProperties::TRVRTFRowProperties() { CellProps.AddNew(); }

void TRVRTFRowProperties::Reset() {
  InvertWidth = false;
  Heading = false;
  LastRow = false;
  GapHTw = 0;
  LeftTw = 0;
  HeightTw = 0;
  BestWidth = 0;
  Border.Reset();
  FCurBorderSide = rtf_side_Left;
  CellProps.Clear();
  // Puts back the open cell that the constructor also makes; AssumedLastCell below marks it as not
  // yet a real one.
  CellProps.AddNew();
  NewCellProps = true;
  AssumedLastCell = true;
  Alignment = rtf_al_Left;
  AlignmentDefined = false;
  KeepTogether = false;
  VazeVedaSpecial = false;
  for (int i = 0; i < 4; ++i) {
    FPaddingTw[i] = 0;
    FSpacingTw[i] = 0;
    FUsePadding[i] = false;
    FUseSpacing[i] = false;
  }
}

void TRVRTFRowProperties::Assign(const TRVRTFRowProperties& Source) {
  if (&Source == this) return;
  InvertWidth = Source.InvertWidth;
  LastRow = Source.LastRow;
  GapHTw = Source.GapHTw;
  LeftTw = Source.LeftTw;
  HeightTw = Source.HeightTw;
  BestWidth = Source.BestWidth;
  Border.Assign(Source.Border);
  FCurBorderSide = Source.FCurBorderSide;
  CellProps.AssignItems(Source.CellProps);
  NewCellProps = Source.NewCellProps;
  AssumedLastCell = Source.AssumedLastCell;
  Alignment = Source.Alignment;
  AlignmentDefined = Source.AlignmentDefined;
  KeepTogether = Source.KeepTogether;
  VazeVedaSpecial = Source.VazeVedaSpecial;
  for (int i = 0; i < 4; ++i) {
    FPaddingTw[i] = Source.FPaddingTw[i];
    FSpacingTw[i] = Source.FSpacingTw[i];
    FUsePadding[i] = Source.FUsePadding[i];
    FUseSpacing[i] = Source.FUseSpacing[i];
  }
}

// Assign does not carry over Heading or the InvertWidth of the cells, so a full copy has to add
// them here. The indexes match because AssignItems has just given the copy the same number of
// cells.
std::unique_ptr<TRVRTFRowProperties> TRVRTFRowProperties::Clone() const {
  auto copy = std::make_unique<TRVRTFRowProperties>();
  copy->Assign(*this);
  copy->Heading = Heading;
  for (Integer i = 0; i < CellProps.Count(); ++i) copy->CellProps.Get(i)->InvertWidth = CellProps.Get(i)->InvertWidth;
  return copy;
}

// Call it when the row's definition is complete. With three cells gathered and the last one still
// open, two remain. Both flags are cleared, so a further call does not remove a real cell.
void TRVRTFRowProperties::FinishCellList() {
  if (AssumedLastCell) {
    if (CellProps.Count() > 0) CellProps.Delete(CellProps.Count() - 1);
    AssumedLastCell = false;
  }
  if (NewCellProps) {
    for (Integer i = 0; i < CellProps.Count(); ++i) CellProps.Get(i)->ApplyShading();
    NewCellProps = false;
  }
}
