// Finding cells: the cell under a point of the formatted table and the cell reached from a cell
// in a direction (the caret's moves between cells).
#include <algorithm>

#include "CRVFData.h"
#include "RVERVData.h"
#include "RVTable.h"
#include "WinUser.h"

namespace {

// The last index from 1 to Count - 1 whose start is at or above V (halving), 0 when V lies above
// the start of index 1.
Integer RVTableLookupStartIndex(const TRVIntegerList& Starts, Integer Count, Integer V) {
  Integer lo = 1, hi = Count - 1, found = 0;
  while (lo <= hi) {
    const Integer mid = (lo + hi) / 2;
    if (Starts.Get(mid) <= V) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

}  // namespace

bool TRVTableItemInfo::GetCellAt(Integer X, Integer Y, Integer& Row, Integer& Col, bool IgnoreBorders) {
  Row = Col = -1;
  const Integer n = RowCount(), m = ColCount();
  if (n == 0 || m == 0) return false;
  // A table that is not laid out (or laid out for another grid) has nothing under a point.
  if (Fmt->RowStarts.Count() < n || Fmt->ColStarts.Count() < m) return false;
  TRVTableCellData* first = FRows->Get(0)->Get(0);
  if (!IgnoreBorders && first) {
    const Integer left = first->Left(), top = first->Top();
    const Integer w = Fmt->FWidth - 2 * left - 1, h = Fmt->FHeight - 2 * top - 1;
    if (X < left || Y < top || X >= left + w || Y >= top + h) return false;
  }
  const Integer r = RVTableLookupStartIndex(Fmt->RowStarts, n, Y);
  const Integer c = RVTableLookupStartIndex(Fmt->ColStarts, m, X);
  TRVTableCellData* cell = FRows->GetMainCell(r, c, Row, Col);
  if (IgnoreBorders) return true;
  const Integer h = PxX(FCellHSpacing) + 2 * PxX(FCellBorderWidth);
  const Integer v = PxY(FCellVSpacing) + 2 * PxY(FCellBorderWidth);
  const Integer boxLeft = cell->Left() + 1 + h / 2, boxTop = cell->Top() + 1 + v / 2;
  const Integer boxRight = boxLeft + cell->Width() - 2 - h, boxBottom = boxTop + cell->Height() - 2 - v;
  if (X >= boxLeft && X < boxRight && Y >= boxTop && Y < boxBottom) return true;
  Row = Col = -1;
  return false;
}

bool TRVTableItemInfo::GetCellTo(Integer Row, Integer Col, TRVCellDirection Dir, Integer& NewRow, Integer& NewCol,
                                 bool Quiet, bool CanAddRow) {
  const Integer n = RowCount(), m = ColCount();
  // Only from a cell of its own.
  if (Row < 0 || Col < 0 || Row >= n || Col >= m) return false;
  TRVTableCellData* cell = FRows->Get(Row)->Get(Col);
  if (!cell) return false;
  switch (Dir) {
    case rvcdLeft:
      if (Row == 0 && Col == 0) return false;
      if (Col == 0) return GetCellTo(Row, Col, rvcdPrev, NewRow, NewCol, true, false);
      FRows->GetMainCell(Row, Col - 1, NewRow, NewCol);
      return true;
    case rvcdUp:
      if (Row == 0) return false;
      FRows->GetMainCell(Row - 1, Col, NewRow, NewCol);
      return true;
    case rvcdRight: {
      const bool lastCol = Col + cell->FColSpan >= m;
      if (lastCol && Row + cell->FRowSpan >= n) return false;
      if (lastCol) return GetCellTo(Row, Col, rvcdNext, NewRow, NewCol, true, false);
      FRows->GetMainCell(Row, Col + cell->FColSpan, NewRow, NewCol);
      return true;
    }
    case rvcdDown:
      if (Row + cell->FRowSpan >= n) return false;
      FRows->GetMainCell(Row + cell->FRowSpan, Col, NewRow, NewCol);
      return true;
    case rvcdNext: {
      for (Integer r = Row, c = Col + 1; r < n; ++r, c = 0) {
        TRVTableRow* row = FRows->Get(r);
        for (; c < m; ++c)
          if (row->Get(c)) {
            NewRow = r;
            NewCol = c;
            return true;
          }
      }
      auto* data = dynamic_cast<TRVEditRVData*>(FRows->MainRVData());
      const Integer itemNo = data ? GetMyItemNo() : -1;
      if (CanAddRow && data && itemNo >= 0 && FState.Contains(rvtsInserted) && !data->IsItemParaProtected(itemNo) &&
          CanChange()) {
        const Integer modifyData = BeginModify();
        InsertRows(n, 1, n - 1, false);
        EndModify(modifyData);
        EditorChange();
        return GetCellTo(Row, Col, rvcdNext, NewRow, NewCol, Quiet, false);
      }
      if (!Quiet) MessageBeep(0);
      return false;
    }
    case rvcdPrev: {
      for (Integer r = Row, c = Col - 1; r >= 0; --r, c = m - 1) {
        TRVTableRow* row = FRows->Get(r);
        for (; c >= 0; --c)
          if (row->Get(c)) {
            NewRow = r;
            NewCol = c;
            return true;
          }
      }
      if (!Quiet) MessageBeep(0);
      return false;
    }
    default:
      // The cell editor moves to the document's top and bottom itself.
      return false;
  }
}
