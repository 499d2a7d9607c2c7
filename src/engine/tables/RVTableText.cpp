// The table as plain text: every cell writes its whole document (the cell editor's while it edits
// the cell) through the document's text writer, and the table joins the cells with its column
// separator and the rows with its row separator, as UTF-16LE without a byte-order mark.
#include "CRVData.h"
#include "RVClasses.h"
#include "RVFMisc.h"
#include "RVTable.h"
#include "RVUni.h"

namespace {

// A cell always contributes all of its text, also when only part of it is selected.
void RVTableWriteCellText(TRVTableCellData* Cell, TStream& Stream, TRVTextSavingData* SaveData) {
  Cell->GetRVData()->DoSaveTextToStreamW(Stream, false, false, SaveData);
}

}  // namespace

TRVUnicodeString TRVTableItemInfo::AsText(TCustomRVData* ARVData, Integer ItemNo, const TRVUnicodeString& AText,
                                          TRVTextSavingData* SavingData) {
  // The stream lives on this frame, so it goes however the writing ends.
  TRVMemoryStream ms;
  const Integer rows = RowCount(), cols = ColCount();
  for (Integer r = 0; r < rows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < cols; ++c) {
      if (TRVTableCellData* cell = row->Get(c)) RVTableWriteCellText(cell, ms, SavingData);
      // Covered slots keep their separators: every row has one fewer than the table has columns.
      if (c < cols - 1) RVFWriteUnicode(ms, FTextColSeparator);
    }
    if (r < rows - 1) RVFWriteUnicode(ms, FTextRowSeparator);
  }
  RVCheckUnicodeByteCount(static_cast<Integer>(ms.Size() % 2));
  ms.SetPosition(0);
  return RVReadRawUnicode(ms);
}

void TRVTableItemInfo::SaveTextSelectionW(TStream& Stream, TCustomRVData* ARVData, TRVTextSavingData* SavingData) {
  const Integer rows = RowCount(), cols = ColCount();
  for (Integer r = 0; r < rows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    bool written = false;
    for (Integer c = 0; c < cols; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell || !IsCellSelected(r, c)) continue;
      if (written) RVFWriteUnicode(Stream, FTextColSeparator);
      RVTableWriteCellText(cell, Stream, SavingData);
      written = true;
    }
    if (written) RVFWriteUnicode(Stream, FTextRowSeparator);
  }
}
