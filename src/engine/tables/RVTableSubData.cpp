// What the document asks of a table that is neither layout, painting, editing nor output: style
// maintenance and unit conversion passed on to the cells, the cells as sub-documents (the chosen
// cell, reading order), soft page breaks and heading rows, the page-dependent widths of printed
// cells, the background picture, the table's place in the outermost document.
#include <algorithm>

#include "PtRVData.h"
#include "RVEdit.h"
#include "RVERVData.h"
#include "RVGrCache.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTablePrint.h"
#include "RVTablePropsUndo.h"
#include "VazeVeda.h"
#include "WinUser.h"

namespace {

// Fn(cell) for every cell of its own, row by row and left to right.
template <class TFn>
void RVTableEachCell(TRVTableItemInfo& Table, TFn Fn) {
  TRVTableRows* rows = Table.Rows();
  for (Integer r = 0; r < rows->RowCount(); ++r) {
    TRVTableRow* row = rows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c)
      if (TRVTableCellData* cell = row->Get(c)) Fn(cell);
  }
}

TCustomRVFormattedData* RVTableMainFormatted(const TRVTableItemInfo& Table) {
  return dynamic_cast<TCustomRVFormattedData*>(Table.Rows()->MainRVData());
}

// A position record of this table's kind, else nil.
TRVTableStoreSubRVData* RVTableStore(const std::unique_ptr<TRVStoreSubRVData>& StoreState) {
  return dynamic_cast<TRVTableStoreSubRVData*>(StoreState.get());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Style maintenance and units

// While a cell editor is open the cell's items live in the editor's document (GetRVData), and
// a table nested there opens its own editors in it: the passes below walk what each cell shows,
// so that they reach every open editor at any depth. The editor's document also answers for the
// styles the editor itself holds (its current styles), which the passes keep valid.

void TRVTableItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  TRVFullLineItemInfo::MarkStylesInUse(Data);
  RVTableEachCell(*this, [&](TRVTableCellData* Cell) {
    TCustomRVData* shown = Cell->GetRVData();
    if (shown == Cell)
      Cell->DoMarkStylesInUse(Data);
    else
      shown->MarkStylesInUse(Data);
  });
}

void TRVTableItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& Data) {
  TRVFullLineItemInfo::UpdateStyles(Data);
  RVTableEachCell(*this, [&](TRVTableCellData* Cell) { Cell->GetRVData()->DoUpdateStyles(Data); });
}

void TRVTableItemInfo::ChangeParagraphStyles(const TRVIntegerList* ParaMapList, const TRVIntegerList* NewIndices,
                                             TRVIntegerList* OldIndices, Integer& Index) {
  TRVFullLineItemInfo::ChangeParagraphStyles(ParaMapList, NewIndices, OldIndices, Index);
  RVTableEachCell(*this, [&](TRVTableCellData* Cell) {
    Cell->GetRVData()->ChangeParagraphStyles(ParaMapList, NewIndices, OldIndices, Index);
  });
}

void TRVTableItemInfo::ChangeTextStyles(const TRVIntegerList* TextMapList, const TRVIntegerList* NewIndices,
                                        TRVIntegerList* OldIndices, Integer& Index) {
  TRVFullLineItemInfo::ChangeTextStyles(TextMapList, NewIndices, OldIndices, Index);
  RVTableEachCell(*this, [&](TRVTableCellData* Cell) {
    Cell->GetRVData()->ChangeTextStyles(TextMapList, NewIndices, OldIndices, Index);
  });
}

void TRVTableItemInfo::ApplyStyleConversionToSubRVDatas(Integer UserData, bool SelectedOnly, Integer ConvType) {
  ApplyToCells(ConvType, UserData, SelectedOnly);
}

void TRVTableItemInfo::ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                                               bool Recursive) {
  TRVFullLineItemInfo::ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits, Recursive);
  RVTableEachCell(*this,
                  [&](TRVTableCellData* Cell) { Cell->ConvertToDifferentUnits(OldUnits, NewUnits, Recursive); });
  if (!ARVStyle) return;
  // A conversion is no edit: the setters store plainly while the table does not count as
  // inserted, and the state comes back whatever happens.
  TRVTableInsertedOff off(*this);
  auto conv = [&](TRVStyleLength Value) { return ARVStyle->GetAsDifferentUnitsEx(Value, OldUnits, NewUnits); };
  SetBorderWidth(conv(BorderWidth()));
  SetBorderVSpacing(conv(BorderVSpacing()));
  SetBorderHSpacing(conv(BorderHSpacing()));
  SetCellBorderWidth(conv(CellBorderWidth()));
  SetCellHPadding(conv(CellHPadding()));
  SetCellVPadding(conv(CellVPadding()));
  SetVRuleWidth(conv(VRuleWidth()));
  SetHRuleWidth(conv(HRuleWidth()));
  SetCellVSpacing(conv(CellVSpacing()));
  SetCellHSpacing(conv(CellHSpacing()));
  // A percentage or an automatic width stays.
  if (BestWidth() > 0) SetBestWidth(conv(BestWidth()));
}

// ---------------------------------------------------------------------------------------------
// Lookups of cells

bool TRVTableItemInfo::GetNormalizedSelectionBounds(bool IncludeEditedCell, Integer& TopRow, Integer& LeftCol,
                                                    Integer& ColSpan, Integer& RowSpan) {
  TopRow = LeftCol = -1;
  ColSpan = RowSpan = 0;
  RepairSelection();
  if (FState.Contains(rvtsSelExists)) {
    const Integer rows = RowCount(), cols = ColCount();
    Integer r1 = FSelStartRow, c1 = FSelStartCol;
    Integer r2 = FSelStartRow + FSelRowOffs, c2 = FSelStartCol + FSelColOffs;
    // The corners are stored as they were given; a corner outside the grid makes no rectangle.
    if (r1 >= rows || c1 >= cols || r2 < 0 || c2 < 0 || r2 >= rows || c2 >= cols) return false;
    TRVTableCellData* a = FRows->GetMainCell(r1, c1, r1, c1);
    TRVTableCellData* b = FRows->GetMainCell(r2, c2, r2, c2);
    if (!a || !b) return false;
    TopRow = std::min(r1, r2);
    LeftCol = std::min(c1, c2);
    const Integer bottom = std::max(r1 + a->RowSpan(), r2 + b->RowSpan());
    const Integer right = std::max(c1 + a->ColSpan(), c2 + b->ColSpan());
    RowSpan = bottom - TopRow;
    ColSpan = right - LeftCol;
    return true;
  }
  // The cell editor opens on the chosen cell.
  if (IncludeEditedCell && FInplaceEditor && ChosenCellRow >= 0 && ChosenCellRow < RowCount() && ChosenCellCol >= 0 &&
      ChosenCellCol < ColCount()) {
    Integer r = ChosenCellRow, c = ChosenCellCol;
    TRVTableCellData* cell = FRows->GetMainCell(r, c, r, c);
    if (!cell) return false;
    TopRow = r;
    LeftCol = c;
    RowSpan = cell->RowSpan();
    ColSpan = cell->ColSpan();
    return true;
  }
  return false;
}

namespace {
// A row may be appended from the keyboard: the table stands in an editing document, its
// paragraph is not read-only and the editor allows a change.
bool RVTableCanAppendRow(TRVTableItemInfo& Table) {
  auto* data = dynamic_cast<TRVEditRVData*>(Table.Rows()->MainRVData());
  const Integer itemNo = data ? Table.GetMyItemNo() : -1;
  return itemNo >= 0 && Table.FState.Contains(rvtsInserted) && !data->IsItemParaProtected(itemNo) &&
         Table.CanChange();
}

// The last index of Starts (from 1 to Count - 1) whose value is at or above V; 0 above index 1.
Integer RVTableFindBand(const TRVIntegerList& Starts, Integer Count, Integer V) {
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
  const Integer rows = RowCount(), cols = ColCount();
  if (rows == 0 || cols == 0) return false;
  // A table whose layout does not match its grid has no cell anywhere.
  if (Fmt->RowStarts.Count() < rows || Fmt->ColStarts.Count() < cols) return false;
  if (!IgnoreBorders) {
    TRVTableCellData* first = GetCells(0, 0);
    const Integer l = first->Left(), t = first->Top();
    const Integer w = Fmt->FWidth - 2 * l - 1, h = Fmt->FHeight - 2 * t - 1;
    if (X < l || Y < t || X >= l + w || Y >= t + h) return false;
  }
  Integer r = RVTableFindBand(Fmt->RowStarts, rows, Y);
  Integer c = RVTableFindBand(Fmt->ColStarts, cols, X);
  TRVTableCellData* cell = FRows->GetMainCell(r, c, r, c);
  if (!cell) return false;
  if (!IgnoreBorders) {
    const Integer cb = PxX(FCellBorderWidth);
    const Integer H = PxX(FCellHSpacing) + 2 * cb, V = PxY(FCellVSpacing) + 2 * PxY(FCellBorderWidth);
    const Integer left = cell->Left() + 1 + H / 2, top = cell->Top() + 1 + V / 2;
    const Integer width = cell->Width() - 2 - H, height = cell->Height() - 2 - V;
    if (X < left || Y < top || X >= left + width || Y >= top + height) return false;
  }
  Row = r;
  Col = c;
  return true;
}

bool TRVTableItemInfo::GetCellTo(Integer Row, Integer Col, TRVCellDirection Dir, Integer& NewRow, Integer& NewCol,
                                 bool Quiet, bool CanAddRow) {
  const Integer rows = RowCount(), cols = ColCount();
  if (Row < 0 || Row >= rows || Col < 0 || Col >= cols) return false;
  auto covering = [&](Integer r, Integer c) {
    NewRow = r;
    NewCol = c;
    return FRows->GetMainCell(r, c, NewRow, NewCol) != nullptr;
  };
  TRVTableCellData* cell = GetCells(Row, Col);
  // The sides are taken from a cell's own spans: from a covered slot there is no such move (the
  // reading-order moves are defined from every slot).
  if (!cell && Dir != rvcdNext && Dir != rvcdPrev) return false;
  const Integer rowSpan = cell ? cell->RowSpan() : 1, colSpan = cell ? cell->ColSpan() : 1;
  switch (Dir) {
    case rvcdLeft:
      if (Row == 0 && Col == 0) return false;
      if (Col == 0) return GetCellTo(Row, Col, rvcdPrev, NewRow, NewCol, true, false);
      return covering(Row, Col - 1);
    case rvcdUp:
      if (Row == 0) return false;
      return covering(Row - 1, Col);
    case rvcdRight:
      if (Col + colSpan >= cols) {
        if (Row + rowSpan >= rows) return false;
        return GetCellTo(Row, Col, rvcdNext, NewRow, NewCol, true, false);
      }
      return covering(Row, Col + colSpan);
    case rvcdDown:
      if (Row + rowSpan >= rows) return false;
      return covering(Row + rowSpan, Col);
    case rvcdNext:
    case rvcdPrev: {
      // Reading order: along the row, then row by row; Step 1 forwards, -1 backwards.
      const Integer step = Dir == rvcdNext ? 1 : -1;
      Integer r = Row, c = Col + step;
      for (; r >= 0 && r < rows; r += step, c = step > 0 ? 0 : cols - 1)
        for (; c >= 0 && c < cols; c += step)
          if (GetCells(r, c)) {
            NewRow = r;
            NewCol = c;
            return true;
          }
      // Past the last cell the caret may open a new row, as one step of the editor.
      if (step > 0 && CanAddRow && RVTableCanAppendRow(*this)) {
        const Integer modifyData = BeginModify();
        InsertRows(rows, 1, rows - 1, false);
        EndModify(modifyData);
        EditorChange();
        return GetCellTo(Row, Col, rvcdNext, NewRow, NewCol, Quiet, false);
      }
      if (!Quiet) MessageBeep(0);
      return false;
    }
    case rvcdDocTop:
    case rvcdDocBottom: return false;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Sub-documents and the chosen cell

TCustomRVData* TRVTableItemInfo::GetSubRVDataAt(Integer X, Integer Y, bool ReturnClosest) {
  Integer row = -1, col = -1;
  if (!GetCellAt(X, Y, row, col, ReturnClosest)) return nullptr;
  return GetCells(row, col)->GetRVData();
}

TCustomRVData* TRVTableItemInfo::GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& StoreState,
                                              TRVSubRVDataPos Position, TCustomRVData* CurRVData) {
  const Integer rows = RowCount(), cols = ColCount();
  auto none = [&]() -> TCustomRVData* {
    StoreState.reset();
    return nullptr;
  };
  auto answer = [&](Integer r, Integer c) -> TCustomRVData* {
    StoreState = std::make_unique<TRVTableStoreSubRVData>(r, c);
    return GetCells(r, c);
  };
  if (rows == 0 || cols == 0) return none();
  switch (Position) {
    case rvdFirst: return answer(0, 0);
    case rvdLast: {
      Integer r = rows - 1, c = cols - 1;
      if (!GetCells(r, c) && !GetCellTo(r, c, rvcdPrev, r, c, true, false)) return none();
      return answer(r, c);
    }
    case rvdChosenUp:
    case rvdChosenDown: {
      StoreState.reset();
      Integer top, left, colSpan, rowSpan;
      if (GetNormalizedSelectionBounds(true, top, left, colSpan, rowSpan)) {
        Integer r = top, c = left;
        if (Position == rvdChosenUp) {
          r = std::min(top + rowSpan - 1, rows - 1);
          c = std::min(left + colSpan - 1, cols - 1);
        }
        if (!FRows->GetMainCell(r, c, r, c)) return none();
        return answer(r, c);
      }
      ValidateChosenCell();
      if (ChosenCellRow < 0) return none();
      return answer(ChosenCellRow, ChosenCellCol);
    }
    case rvdNext:
    case rvdPrev: {
      TRVTableStoreSubRVData* store = RVTableStore(StoreState);
      if (!store) return none();
      Integer r = store->Row, c = store->Col;
      if (CurRVData) {
        auto* cell = dynamic_cast<TRVTableCellData*>(CurRVData->GetSourceRVData());
        if (!cell || !GetCellPosition(cell, r, c)) return none();
      }
      if (r < 0 || r >= rows || c < 0 || c >= cols) return none();
      if (!GetCellTo(r, c, Position == rvdNext ? rvcdNext : rvcdPrev, r, c, true, false)) return none();
      store->Row = r;
      store->Col = c;
      return GetCells(r, c);
    }
  }
  return none();
}

void TRVTableItemInfo::ChooseSubRVData(TRVStoreSubRVData* StoreState) {
  if (auto* store = dynamic_cast<TRVTableStoreSubRVData*>(StoreState)) ChooseCell(store->Row, store->Col);
}

void TRVTableItemInfo::ValidateChosenCell() {
  if (ChosenCellRow < 0 || ChosenCellCol < 0 || ChosenCellRow >= RowCount() || ChosenCellCol >= ColCount()) {
    ChosenCellRow = ChosenCellCol = -1;
    return;
  }
  Integer r = ChosenCellRow, c = ChosenCellCol;
  if (FRows->GetMainCell(r, c, r, c)) {
    ChosenCellRow = r;
    ChosenCellCol = c;
  } else {
    ChosenCellRow = ChosenCellCol = -1;
  }
}

void TRVTableItemInfo::ChooseCell(Integer Row, Integer Col) {
  if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount()) return;
  TRVTableCellData* cell = FRows->GetMainCell(Row, Col, Row, Col);
  if (!cell) return;
  if (Row == ChosenCellRow && Col == ChosenCellCol) return;
  // The cell keeps its selection across being chosen: choosing moves the main document's
  // selection to the table, which would otherwise clear it.
  Integer startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
  cell->GetSelectionBoundsEx(startNo, startOffs, endNo, endOffs, false);
  TCustomRVFormattedData* main = RVTableMainFormatted(*this);
  const Integer itemNo = GetMyItemNo();
  if (main && itemNo >= 0) main->SetSelectionBounds(itemNo, 1, itemNo, 1);
  if (main) main->AssignChosenRVData(cell, this);
  ChosenCellRow = Row;
  ChosenCellCol = Col;
  if (FState.Contains(rvtsEditMode) && FState.Contains(rvtsInserted)) EditCell(Row, Col);
  auto* data = dynamic_cast<TCustomRVFormattedData*>(cell->GetRVData());
  if (!data) return;
  if (startNo >= 0 && endNo >= 0 && startNo < data->ItemCount() && endNo < data->ItemCount())
    data->SetSelectionBounds(startNo, startOffs, endNo, endOffs);
  data->Invalidate();
}

void TRVTableItemInfo::UnassignChosenCell() {
  ValidateChosenCell();
  if (ChosenCellRow >= 0)
    if (TCustomRVFormattedData* main = RVTableMainFormatted(*this))
      main->UnassignChosenRVData(GetCells(ChosenCellRow, ChosenCellCol));
  ChosenCellRow = ChosenCellCol = -1;
}

void TRVTableItemInfo::CleanUpChosen() {
  ValidateChosenCell();
  if (ChosenCellRow >= 0)
    if (auto* data = dynamic_cast<TCustomRVFormattedData*>(GetCells(ChosenCellRow, ChosenCellCol)->GetRVData()))
      data->Deselect(nullptr, false);
  ChosenCellRow = ChosenCellCol = -1;
  DestroyInplace(true);
}

bool TRVTableItemInfo::ChosenCellHasSelection() {
  ValidateChosenCell();
  if (ChosenCellRow < 0) return false;
  auto* data = dynamic_cast<TCustomRVFormattedData*>(GetCells(ChosenCellRow, ChosenCellCol)->GetRVData());
  return data && data->SelectionExists(false, true);
}

bool TRVTableItemInfo::IsInsideSelection() {
  TCustomRVFormattedData* main = RVTableMainFormatted(*this);
  if (!main) return false;
  if (main->State.Contains(rvstCompletelySelected)) return true;
  const Integer itemNo = GetMyItemNo();
  if (itemNo < 0) return false;
  Integer startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
  main->GetSelectionBoundsEx(startNo, startOffs, endNo, endOffs, true);
  if (startNo < 0 || endNo < 0 || (startNo == endNo && startOffs == endOffs)) return false;
  const bool startsBefore = startNo < itemNo || (startNo == itemNo && startOffs == 0);
  const bool endsAfter = endNo > itemNo || (endNo == itemNo && endOffs == 1);
  return startsBefore && endsAfter;
}

// ---------------------------------------------------------------------------------------------
// Pages and layout

void TRVTableItemInfo::ClearSoftPageBreaks() {
  RVTableEachCell(*this, [](TRVTableCellData* Cell) { Cell->ClearSoftPageBreaks(); });
}

bool TRVTableItemInfo::HasPageBreakBeforeRows(Integer FirstRow, Integer LastRow) {
  if (FirstRow < 0) FirstRow = GetRealHeadingRowCount() + 1;
  if (LastRow < 0) LastRow = RowCount() - 1;
  LastRow = std::min(LastRow, RowCount() - 1);
  for (Integer r = FirstRow; r <= LastRow; ++r)
    if (FRows->Get(r)->PageBreakBefore()) return true;
  return false;
}

void TRVTableItemInfo::AdjustSubitemsDIWidth(Integer PageNo, Integer PageCount, TRVMultiDrawItemPart* Part,
                                             TRVDrawLineInfo* DrawItem, const TRVScreenAndDevice* PSaD) {
  auto* info = dynamic_cast<TRVTablePrintInfo*>(DrawItem);
  auto* part = dynamic_cast<TRVTablePrintPart*>(Part);
  if (info && part) {
    const Integer cols = ColCount();
    const Integer lastEntry = static_cast<Integer>(part->FRowIndices.size()) - 2;
    for (Integer i = 0; i <= lastEntry; ++i) {
      const Integer row = part->FRowIndices[static_cast<size_t>(i)];
      for (Integer col = 0; col < cols; ++col) {
        TCellPtblRVData* doc = info->CellDoc(row, col);
        if (!doc) continue;
        const Integer page = i == 0 && !part->FTableTopCutLine.empty() ? part->TopCut(col) : 1;
        if (page <= 0) continue;
        Integer first = 0, last = -1, itemPart = -1;
        doc->GetDrawItemsRange(page, first, last, itemPart);
        if (first >= 0 && last >= first)
          doc->AdjustItemsPrintingWidth(first, last, itemPart, PageNo, PageCount, PSaD);
      }
    }
    return;
  }
  RVTableEachCell(*this, [&](TRVTableCellData* Cell) {
    Cell->AdjustItemsPrintingWidth(0, Cell->DrawItems.Count() - 1, -1, PageNo, PageCount, PSaD);
  });
}

void TRVTableItemInfo::SetInplaceBounds(Integer Left, Integer Top, Integer Width, Integer Height) {
  TCustomVazeVedaEdit* editor = FInplaceEditor;
  if (!editor) return;
  TCustomRVFormattedData* doc = editor->EditData();
  ValidateChosenCell();
  TRVTableCellData* cell = ChosenCellRow >= 0 ? GetCells(ChosenCellRow, ChosenCellCol) : nullptr;
  const bool unrotated = !cell || cell->GetRotation() == rvrotNone;
  // A cell taller than the window system allows is shown by a capped editor that redraws
  // whole as it scrolls.
  if (unrotated && !doc->GetVudizOderEzuvInterface()) {
    editor->SetFullRedraw(Height > 10000);
    Height = std::min(Height, 10000);
  }
  TRect r(Left, Top, Left + Width, Top + Height);
  if (TCustomRVFormattedData* main = RVTableMainFormatted(*this)) main->RotateRectFromDocToScreen(r, rvtrbRoot);
  // The outer control scrolls its child windows by the top their tags hold: the editor's must be
  // the one it is given here, or the next scroll moves it away from its cell.
  editor->SetTag(r.Top);
  editor->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  if (FState.Contains(rvtsFormatInplace)) FormatInplaceEditor();
}

void TRVTableItemInfo::FormatInplaceEditor() {
  FState.Exclude(rvtsFormatInplace);
  TCustomVazeVedaEdit* editor = FInplaceEditor;
  if (!editor) return;
  TCustomRVFormattedData* doc = editor->EditData();
  doc->TextWidth = -1;
  doc->DocumentWidth = -1;
  editor->Format();
}

// ---------------------------------------------------------------------------------------------
// The background picture, extra properties, the table's place

bool TRVTableItemInfo::HasBackgroundImage() const {
  TRVGraphicHolder* holder = BackgroundImageGraphicHolder();
  return holder && !holder->IsEmpty();
}

void TRVTableItemInfo::SaveBackgroundImageToStream(TStream& Stream) {
  if (TRVGraphicHolder* holder = BackgroundImageGraphicHolder()) holder->SaveToStream(Stream, false);
}

void TRVTableItemInfo::SaveBackgroundImageToFile(const UnicodeString& FileName) {
  if (TRVGraphicHolder* holder = BackgroundImageGraphicHolder()) holder->SaveToFile(FileName);
}

Integer TRVTableItemInfo::GetTopLevelItemNo() {
  Integer result = GetMyItemNo();
  TCustomRVData* data = FRows->MainRVData();
  // A document nests no deeper than the readers allow; the bound keeps a damaged chain finite.
  for (int depth = 0; data && depth < 1000; ++depth) {
    Integer parentItemNo = -1;
    std::unique_ptr<TRVStoreSubRVData> location;
    data->GetParentInfo(parentItemNo, location);
    if (parentItemNo < 0) break;
    result = parentItemNo;
    data = data->GetAbsoluteParentData();
  }
  return result;
}

void TRVTableItemInfo::ResetLiveSpelling() {
  const Integer itemNo = GetMyItemNo();
  if (itemNo < 0) return;
  TCustomRVData* main = FRows->MainRVData();
  if (auto* viewer = dynamic_cast<TCustomVazeVeda*>(main->GetAbsoluteRootData()->GetParentControl()))
    viewer->LaterSetBackLiveSpellingTo(main->GetSourceRVData(), itemNo, 0);
}
