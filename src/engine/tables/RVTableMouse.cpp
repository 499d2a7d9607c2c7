// The mouse over a table: hovering over cells and rules (with the cursor that tells what a press
// would do there), opening the cell editor with a click, selecting cells by dragging and whole
// rows and columns from the table's left and top borders, and resizing a column or a row by
// dragging its rule. While a rule is dragged the document draws an inverted dashed line for it;
// the release turns the new position into the cells' best widths or heights as one undo step.
//
// Points are in the table's coordinates (its top-left corner is 0, 0); lengths of the table's
// properties are taken in pixels of the document.
#include <algorithm>
#include <cstdlib>

#include "CRVFData.h"
#include "Controls.h"
#include "Cursors.h"
#include "Messages.h"
#include "RVEdit.h"
#include "RVERVData.h"
#include "RVErrors.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "RVTableUndoStep.h"
#include "WinUser.h"

namespace {

TCustomRVFormattedData* RVTableMouseData(TCustomRVData* Data) { return dynamic_cast<TCustomRVFormattedData*>(Data); }

TCustomRVFormattedData* RVTableMouseMain(const TRVTableItemInfo& Table) {
  return RVTableMouseData(Table.Rows() ? Table.Rows()->MainRVData() : nullptr);
}

// The document's XOR image while a rule is dragged; it names its table, so that a table leaving
// its document takes its own image with it (the capture may have gone before).
struct TRVTableResizeLineDrawer {
  TRVTableItemInfo* Table;
  void operator()(TObject* Sender, TShiftState Shift, Integer X, Integer Y) const {
    Table->DrawResizeLine(Sender, Shift, X, Y);
  }
};

// A coordinate near a rule at P whose zone is Zone pixels wide.
bool RVTableIsNearRule(Integer V, Integer P, Integer Zone) { return std::abs(V - P) <= std::max(Zone / 2, 3); }

// The rule at V along one axis of a table Size long whose Count columns (rows) start at Starts:
// Outer is the zone of the outer rules, Inner that of the rules between columns (rows). The
// borders are tried first, so that they win over an inner rule near them.
Integer RVTableRuleAt(Integer V, Integer Size, Integer Outer, Integer Inner, const TRVIntegerList& Starts,
                      Integer Count, Integer& Min, Integer& ZeroChange, bool IsStrict) {
  if (IsStrict) {
    if (V < 0 || V > Size) return -1;
  } else {
    V = std::clamp(V, 0, std::max(Size, 0));
  }
  if (RVTableIsNearRule(V, Outer / 2, Outer)) {
    ZeroChange = Outer / 2;
    return 0;
  }
  if (RVTableIsNearRule(V, Size - Outer / 2, Outer)) {
    Min = Starts[Count - 1];
    ZeroChange = Size - Outer / 2;
    return Count;
  }
  for (Integer i = 1; i < Count; ++i)
    if (RVTableIsNearRule(V, Starts[i] - Inner / 2, Inner)) {
      Min = Starts[i - 1];
      ZeroChange = Starts[i] - (Inner + 1) / 2;
      return i;
    }
  return -1;
}

// The grid has a layout of its own size (the rule and cell look-ups read it).
bool RVTableLayoutFits(const TRVTableItemInfo& Table) {
  const TRVTableItemFormattingInfo* f = Table.GetFormattingInfo();
  const Integer rows = Table.RowCount(), cols = Table.ColCount();
  return rows > 0 && cols > 0 && f->ColStarts.Count() == cols && f->ColWidths.Count() == cols &&
         f->RowStarts.Count() == rows && f->RowHeights.Count() == rows;
}

[[noreturn]] void RVTableMouseIndexError() { throw EVazeVedaError(UnicodeString(RVTableErrorInvalidIndex)); }

// The control of a document takes the keyboard focus.
void RVTableMouseFocus(TCustomRVFormattedData* Data) {
  auto* control = Data ? dynamic_cast<TWinControl*>(Data->GetParentControl()) : nullptr;
  if (!control) return;
  if (HWND wnd = control->Handle()) ::SetFocus(wnd);
}

TShiftState RVTableWithoutButtons(TShiftState Shift) {
  Shift.Exclude(ssLeft);
  Shift.Exclude(ssRight);
  Shift.Exclude(ssMiddle);
  return Shift;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rules, rows and columns under a point

Integer TRVTableItemInfo::GetVerticalRuleNo(Integer X, Integer& MinX, Integer& ZeroChangeX, bool IsStrict) {
  MinX = -1;
  ZeroChangeX = 0;
  if (!RVTableLayoutFits(*this)) return -1;
  const Integer cb = PxX(FCellBorderWidth);
  return RVTableRuleAt(X, Fmt->FWidth, PxX(FBorderWidth) + PxX(FBorderHSpacing) + cb, PxX(FCellHSpacing) + 2 * cb,
                       Fmt->ColStarts, ColCount(), MinX, ZeroChangeX, IsStrict);
}

Integer TRVTableItemInfo::GetHorizontalRuleNo(Integer Y, Integer& MinY, Integer& ZeroChangeY, bool IsStrict) {
  MinY = -1;
  ZeroChangeY = 0;
  if (!RVTableLayoutFits(*this)) return -1;
  const Integer cb = PxY(FCellBorderWidth);
  return RVTableRuleAt(Y, Fmt->FHeight, PxY(FBorderWidth) + PxY(FBorderVSpacing) + cb, PxY(FCellVSpacing) + 2 * cb,
                       Fmt->RowStarts, RowCount(), MinY, ZeroChangeY, IsStrict);
}

Integer TRVTableItemInfo::GetColAtX(Integer X) const {
  const Integer n = std::min({ColCount(), Fmt->ColStarts.Count(), Fmt->ColWidths.Count()});
  for (Integer i = 0; i < n; ++i) {
    if (Fmt->ColStarts[i] > X) return -1;
    if (Fmt->ColStarts[i] + Fmt->ColWidths[i] >= X) return i;
  }
  return -1;
}

Integer TRVTableItemInfo::GetRowAtY(Integer Y) const {
  const Integer n = std::min({RowCount(), Fmt->RowStarts.Count(), Fmt->RowHeights.Count()});
  for (Integer i = 0; i < n; ++i) {
    if (Fmt->RowStarts[i] > Y) return -1;
    if (Fmt->RowStarts[i] + Fmt->RowHeights[i] >= Y) return i;
  }
  return -1;
}

Integer TRVTableItemInfo::FindStartBefore(Integer V, const TRVIntegerList& List) {
  const Integer last = List.Count() - 1;
  if (last < 1) return 0;
  if (V >= List[last]) return last;
  // List[lo] < V <= List[hi] narrows to neighbours (below the first entry, index 0 stays).
  Integer lo = 0, hi = last;
  while (hi - lo > 1) {
    const Integer mid = (lo + hi) / 2;
    if (List[mid] < V)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

bool TRVTableItemInfo::InCellHitBox(Integer Row, Integer Col, Integer X, Integer Y) {
  TRVTableCellData* cell = GetCells(Row, Col);
  // Near a rule or a selecting border the point belongs to the rule: the box keeps clear of it.
  const bool rowSizing = FOptions.Contains(rvtoRowSizing), colSizing = FOptions.Contains(rvtoColSizing);
  const Integer top = Row == 0 && FOptions.Contains(rvtoColSelect) ? 3 : rowSizing ? 1 : 0;
  const Integer bottom = rowSizing ? (Row + cell->RowSpan() >= RowCount() ? 3 : 1) : 0;
  const Integer left = Col == 0 && FOptions.Contains(rvtoRowSelect) ? 3 : colSizing ? 1 : 0;
  const Integer right = colSizing ? (Col + cell->ColSpan() >= ColCount() ? 3 : 1) : 0;
  const Integer l = cell->Left() + left, t = cell->Top() + top;
  return X >= l && Y >= t && X < l + cell->Width() - left - right && Y < t + cell->Height() - top - bottom;
}

bool TRVTableItemInfo::InCellContentBox(TRVTableCellData* Cell, Integer X, Integer Y) {
  const Integer hp = PxX(FCellHPadding), vp = PxY(FCellVPadding);
  return X >= Cell->Left() + hp && X < Cell->Left() + Cell->Width() - hp && Y >= Cell->Top() + vp &&
         Y < Cell->Top() + Cell->Height() - vp;
}

bool TRVTableItemInfo::GetCellAtMouse(Integer X, Integer Y, Integer& Row, Integer& Col) {
  Row = Col = -1;
  if (!RVTableLayoutFits(*this)) return false;
  if (MouseRow >= 0 && MouseCol >= 0 && MouseRow < RowCount() && MouseCol < ColCount() &&
      GetCells(MouseRow, MouseCol) && InCellHitBox(MouseRow, MouseCol, X, Y)) {
    Row = MouseRow;
    Col = MouseCol;
    return true;
  }
  Integer r, c;
  if (!GetCellAt(X, Y, r, c, false) || !InCellHitBox(r, c, X, Y)) return false;
  Row = MouseRow = r;
  Col = MouseCol = c;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The drag state

TMouseMoveEvent TRVTableItemInfo::ResizeLineHandler() { return TRVTableResizeLineDrawer{this}; }

bool TRVTableItemInfo::IsDraggingRule(TCustomRVFormattedData* Data) {
  if (!Data || !Data->UsingThisXorDrawing(ResizeLineHandler())) return false;
  const auto* drawer = Data->XorHandler().target<TRVTableResizeLineDrawer>();
  return drawer && drawer->Table == this;
}

TRVTableCellData* TRVTableItemInfo::LastCellMovedAbove() {
  if (!FLastCellMovedAbove) return nullptr;
  // The cell may have left the grid (rows deleted, an undo) since the mouse was over it: only
  // a cell still in a slot is trusted.
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c)
      if (row->Get(c) == FLastCellMovedAbove) return FLastCellMovedAbove;
  }
  FLastCellMovedAbove = nullptr;
  return nullptr;
}

void TRVTableItemInfo::LeaveLastCell() {
  if (TRVTableCellData* cell = LastCellMovedAbove())
    if (TCustomRVFormattedData* shown = RVTableMouseData(cell->GetRVData())) shown->MouseLeave();
  FLastCellMovedAbove = nullptr;
}

void TRVTableItemInfo::DropMouseState() {
  if (TCustomRVFormattedData* main = RVTableMouseMain(*this)) {
    if (IsDraggingRule(main)) main->UnAssignXorDrawing(ResizeLineHandler());
    main->ReleaseMouseCapture(this);
  }
  FMakingSelection = false;
  FLastCellMovedAbove = nullptr;
  MouseRow = MouseCol = -1;
}

// ---------------------------------------------------------------------------------------------
// Moves, presses and releases

bool TRVTableItemInfo::MouseMove(TShiftState Shift, Integer X, Integer Y, Integer ItemNo, TCustomRVData* ARVData) {
  TCustomRVFormattedData* data = RVTableMouseData(ARVData);
  if (FRows->Empty() || !data || IsDraggingRule(data)) return false;
  // The release went elsewhere: the selection drag is over.
  if (FMakingSelection && !Shift.Contains(ssLeft))
    MouseUp(mbLeft, RVTableWithoutButtons(Shift), X, Y, ItemNo, ARVData);
  MyClientLeft = MyClientTop = 0;
  if (BusyCount > 0) return true;
  Integer r, c;
  if (GetCellAtMouse(X, Y, r, c)) {
    TRVTableCellData* cell = GetCells(r, c);
    if (cell != LastCellMovedAbove()) {
      LeaveLastCell();
      FLastCellMovedAbove = cell;
    }
    if (FMakingSelection && Shift.Contains(ssLeft)) {
      const Integer oldColOffs = FSelColOffs, oldRowOffs = FSelRowOffs;
      FSelColOffs = c - FSelStartCol;
      FSelRowOffs = r - FSelStartRow;
      if (FSelColOffs != 0 || FSelRowOffs != 0)
        FState.Include(rvtsSelExists);
      else
        FState.Exclude(rvtsSelExists);
      if (oldColOffs != FSelColOffs || oldRowOffs != FSelRowOffs) {
        UpdateCellSelectionIn(FSelStartRow, FSelStartCol, oldColOffs, oldRowOffs);
        data->Invalidate();
        // The open cell editor shows whether its cell is part of a selection of cells.
        if (auto* editor = dynamic_cast<TRVTableInplaceEdit*>(FInplaceEditor))
          editor->SelectCompletely(FState.Contains(rvtsSelExists));
      }
    }
    const bool leftAnchor = FSelStartRow != r || FSelStartCol != c;
    if (!FMakingSelection || (!leftAnchor && cell->GetRVData() == cell)) {
      if (InCellContentBox(cell, X, Y)) {
        cell->MouseMove(Shift, X, Y);
        return true;
      }
    }
    data->SetCursor(crArrow);
    return true;
  }
  LeaveLastCell();
  const bool vertical = data->IsReallyVerticalText();
  const bool canSelect = data->GetOptions().Contains(rvoAllowSelection);
  const bool editingRoot = dynamic_cast<TRVEditRVData*>(data->GetAbsoluteRootData()) != nullptr;
  Integer mn, zc;
  const Integer v = GetVerticalRuleNo(X, mn, zc, true);
  if (v == 0 && FOptions.Contains(rvtoRowSelect) && canSelect) {
    data->SetCursor(vertical ? crRVSelectCol : crRVSelectRow);
    return true;
  }
  if (editingRoot && FOptions.Contains(rvtoColSizing) && v > 0 && data->AllowChanging()) {
    data->SetCursor(vertical ? crVSplit : crHSplit);
    return true;
  }
  const Integer h = GetHorizontalRuleNo(Y, mn, zc, true);
  if (h == 0 && FOptions.Contains(rvtoColSelect) && canSelect) {
    data->SetCursor(vertical ? crRVSelectRow : crRVSelectCol);
    return true;
  }
  if (editingRoot && FOptions.Contains(rvtoRowSizing) && h > 0 && data->AllowChanging()) {
    data->SetCursor(vertical ? crHSplit : crVSplit);
    return true;
  }
  data->SetCursor(crArrow);
  return true;
}

bool TRVTableItemInfo::MouseDown(Integer Button, TShiftState Shift, Integer X, Integer Y, Integer ItemNo,
                                 TCustomRVData* ARVData) {
  TCustomRVFormattedData* data = RVTableMouseData(ARVData);
  if (FRows->Empty() || !data) return false;
  if (Button == mbLeft && FMakingSelection) MouseUp(mbLeft, RVTableWithoutButtons(Shift), X, Y, ItemNo, ARVData);
  if (BusyCount > 0 || Shift.Contains(ssDouble)) return false;
  Integer r = -1, c = -1;
  const bool overCell = GetCellAtMouse(X, Y, r, c);
  const bool editable = IsEditable();
  if ((Button == mbLeft || Button == mbRight) && editable && FOptions.Contains(rvtoEditing) && overCell) {
    // A right click on the selection keeps it for a context menu.
    if (Button == mbRight && (IsCellSelected(r, c) || IsInsideSelection())) return false;
    Integer er, ec;
    const bool wasOpen = GetEditedCell(er, ec) && er == r && ec == c;
    CreateInplace(ItemNo, r, c, Shift.Contains(ssCtrl), false, false, Button == mbLeft, false);
    if (TCustomVazeVedaEdit* editor = GetEditedCell(er, ec); editor && er == r && ec == c) {
      editor->SetMouseCapture(true);
      Integer textStyle = -1, paraStyle = -1;
      if (!wasOpen) {
        textStyle = editor->CurTextStyleNo();
        paraStyle = editor->CurParaStyleNo();
      }
      // The press goes on to the editor, at the same place of the screen.
      Integer left = 0, top = 0;
      if (DrawItemNo >= 0 && DrawItemNo < data->DrawItems.Count()) {
        left = data->DrawItems[DrawItemNo]->Left;
        top = data->GetTransformedDItemTop(DrawItemNo);
      }
      const TPoint screen =
          data->ClientToScreen(TPoint(X + left - data->GetHOffs(), Y + top - data->GetVOffs()));
      const TPoint p = editor->ScreenToClient(screen);
      if (auto* inplace = dynamic_cast<TRVTableInplaceEdit*>(editor))
        inplace->PressFromTable(static_cast<TMouseButton>(Button), Shift, p.X, p.Y);
      if (wasOpen) return false;
      // A newly opened editor always reports its styles.
      if (editor->CurTextStyleNo() == textStyle) editor->CurTextStyleChange();
      if (editor->CurParaStyleNo() == paraStyle) editor->CurParaStyleChange();
      return false;
    }
  }
  MyClientLeft = MyClientTop = 0;
  if (overCell) {
    TRVTableCellData* cell = GetCells(r, c);
    DestroyInplace(true);
    if (editable) RVTableMouseFocus(data);
    if (Button == mbLeft) {
      data->AssignChosenRVData(cell, this);
      ChosenCellRow = r;
      ChosenCellCol = c;
    }
    if (InCellContentBox(cell, X, Y)) cell->MouseDown(Button, Shift, X, Y);
    TCustomRVData* root = data->GetAbsoluteRootData();
    if (Button == mbLeft && !(root && root->State.Contains(rvstStartingDragDrop)) && StartSelecting(r, c, false)) {
      data->SetMouseCapture(this, MyLeft, MyTop);
      data->Invalidate();
    }
    return false;
  }
  const bool rowSizing = FOptions.Contains(rvtoRowSizing), colSizing = FOptions.Contains(rvtoColSizing);
  const bool rowSelect = FOptions.Contains(rvtoRowSelect), colSelect = FOptions.Contains(rvtoColSelect);
  if (Button == mbLeft && (rowSizing || colSizing || rowSelect || colSelect)) {
    Integer vRule = -1;
    if ((editable && colSizing) || rowSelect) {
      vRule = GetVerticalRuleNo(X, DRMin, DRDelta, true);
      DRCoord = X;
    }
    if (vRule > 0 && editable && colSizing) {
      DRNo = vRule;
      DRDelta -= X;
      data->AssignXorDrawing(ResizeLineHandler());
      data->SetMouseCapture(this, MyLeft, MyTop);
      DRMax = -1;
      if (Shift.Contains(ssShift))
        FState.Include(rvtsDRChangeTableWidth);
      else
        FState.Exclude(rvtsDRChangeTableWidth);
      FState.Include(rvtsVerticalDraggedRule);
      SaveInplace();
      return false;
    }
    Integer hRule = -1;
    if ((editable && rowSizing) || colSelect) {
      hRule = GetHorizontalRuleNo(Y, DRMin, DRDelta, true);
      DRCoord = Y;
    }
    if (hRule >= 1 && editable && rowSizing) {
      DRNo = hRule;
      DRDelta -= Y;
      data->AssignXorDrawing(ResizeLineHandler());
      data->SetMouseCapture(this, MyLeft, MyTop);
      DRMax = -1;
      FState.Exclude(rvtsVerticalDraggedRule);
      SaveInplace();
      return false;
    }
    if (hRule == 0 && colSelect) {
      const Integer col = GetColAtX(X);
      if (col < 0) return false;
      SelectCols(col, 1);
      data->SetMouseCapture(this, MyLeft, MyTop);
    } else if (vRule == 0 && rowSelect) {
      const Integer row = GetRowAtY(Y);
      if (row < 0) return false;
      SelectRows(row, 1);
      data->SetMouseCapture(this, MyLeft, MyTop);
    }
    return false;
  }
  DestroyInplace(true);
  RVTableMouseFocus(data);
  return false;
}

bool TRVTableItemInfo::MouseUp(Integer Button, TShiftState Shift, Integer X, Integer Y, Integer ItemNo,
                               TCustomRVData* ARVData) {
  TCustomRVFormattedData* data = RVTableMouseData(ARVData);
  if (FRows->Empty() || BusyCount >= 1 || !data) return false;
  MyClientLeft = MyClientTop = 0;
  if (Button == mbLeft && IsDraggingRule(data)) {
    data->UnAssignXorDrawing(ResizeLineHandler());
    // The capture goes and the stored cell editor comes back even when the resize fails.
    struct TRelease {
      TRVTableItemInfo* Table;
      TCustomRVFormattedData* Data;
      ~TRelease() {
        Data->ReleaseMouseCapture(Table);
        try {
          Table->RestoreInplace();
        } catch (...) {
        }
      }
    } release{this, data};
    if (CanChange()) {
      if (FState.Contains(rvtsVerticalDraggedRule)) {
        if (X != DRCoord) ResizeCol(DRNo - 1, X + DRDelta - DRMin, FState.Contains(rvtsDRChangeTableWidth));
      } else if (Y != DRCoord) {
        ResizeRow(DRNo - 1, Y + DRDelta - DRMin);
      }
    }
    return false;
  }
  Integer r, c;
  if (Button == mbLeft) {
    const bool wasSelecting = FMakingSelection;
    if (wasSelecting) {
      FMakingSelection = false;
      if (!FInplaceEditor && FSelStartRow >= 0 && FSelStartCol >= 0 && FSelStartRow < RowCount() &&
          FSelStartCol < ColCount()) {
        Integer ar, ac;
        if (TRVTableCellData* anchor = FRows->GetMainCell(FSelStartRow, FSelStartCol, ar, ac))
          anchor->MouseUp(Button, Shift, X, Y);
        TCustomRVData* chosen = data->GetChosenRVData();
        if (chosen && chosen->State.Contains(rvstCompletelySelected)) data->UnassignChosenRVData(chosen);
      }
    } else if (!FInplaceEditor && GetCellAt(X, Y, r, c, false)) {
      TRVTableCellData* cell = GetCells(r, c);
      if (InCellContentBox(cell, X, Y)) cell->MouseUp(Button, Shift, X, Y);
    }
    data->ReleaseMouseCapture(this);
    FStoredInplace.Stored = false;
    return false;
  }
  if (FInplaceEditor || !GetCellAtMouse(X, Y, r, c)) return false;
  TRVTableCellData* cell = GetCells(r, c);
  if (InCellContentBox(cell, X, Y)) cell->MouseUp(Button, Shift, X, Y);
  if (Button != mbRight || !data->GetOptions().Contains(rvoRClickDeselects)) return false;
  Integer cr = ChosenCellRow, cc = ChosenCellCol;
  const bool chosenWithSelection =
      cr >= 0 && cc >= 0 && cr < RowCount() && cc < ColCount() && FRows->GetMainCell(cr, cc, cr, cc) == cell &&
      ChosenCellHasSelection();
  if (!IsCellSelected(r, c) && !IsInsideSelection() && !chosenWithSelection && !cell->GetChosenItem())
    data->SetSelectionBounds(ItemNo, 1, ItemNo, 1);
  return false;
}

void TRVTableItemInfo::MouseLeave() { LeaveLastCell(); }

// ---------------------------------------------------------------------------------------------
// The resize line

void TRVTableItemInfo::DrawResizeLine(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
  TCustomRVFormattedData* data = RVTableMouseMain(*this);
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  TCanvas* canvas = data ? data->GetCanvas() : nullptr;
  if (!style || !canvas || !style->GraphicInterface()) return;
  TRVGraphicInterface* gi = style->GraphicInterface();
  // Drawn inverted: the same line drawn twice leaves the canvas as it was.
  canvas->Pen()->SetMode(pmNot);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Brush()->SetStyle(bsClear);
  const bool limited = DRMin != -1 || DRMax != -1;
  if (FState.Contains(rvtsVerticalDraggedRule)) {
    const Integer offset = limited ? MyLeft - data->GetHOffs() : 0;
    if (DRMin != -1) X = std::max(X, DRMin + offset);
    if (DRMax != -1) X = std::min(X, DRMax + offset);
    gi->DrawTableResizeVLine(canvas, X, 0, data->GetHeight());
  } else {
    const Integer offset = limited ? MyTop - data->GetVOffs() : 0;
    if (DRMin != -1) Y = std::max(Y, DRMin + offset);
    if (DRMax != -1) Y = std::min(Y, DRMax + offset);
    gi->DrawTableResizeHLine(canvas, 0, data->GetWidth(), Y);
  }
  canvas->Pen()->SetMode(pmCopy);
}

// ---------------------------------------------------------------------------------------------
// Resizing

void TRVTableItemInfo::AfterResize(bool Rows, Integer Index, Integer ModifyData) {
  Fmt->FWidth = 0;
  Changed();
  auto* data = FState.Contains(rvtsInserted) ? dynamic_cast<TRVEditRVData*>(FRows->MainRVData()) : nullptr;
  const Integer itemNo = data ? GetMyItemNo() : -1;
  if (Rows) {
    if (itemNo >= 0) {
      data->Reformat(false, false, false, itemNo, true, false);
      data->Invalidate();
    }
  } else {
    EndModify(ModifyData);
  }
  EditorChange();
  if (itemNo < 0) return;
  if (IRVEditorControl* root = data->GetRootEditorControl()) root->DoItemResize(data, itemNo, Rows ? 0 : 1, Index);
}

void TRVTableItemInfo::ResizeRow(Integer Index, Integer Height) {
  if (Index < 0 || Index >= RowCount() || !RVTableLayoutFits(*this)) RVTableMouseIndexError();
  TCustomRVData* main = FRows->MainRVData();
  TRVStyle* style = main ? main->GetRVStyle() : nullptr;
  auto units = [&](Integer Pixels) { return style ? style->PixelsToUnits(Pixels, main->GetPixelsPerInch()) : Pixels; };
  const Integer rows = RowCount(), cols = ColCount();
  {
    TRVTableUndoStep step(*this, rvutResize);
    const Integer cb = PxY(FCellBorderWidth);
    const Integer extra = Index < rows - 1 ? cb + PxY(FCellVSpacing) / 2
                                           : (PxY(FBorderWidth) + PxY(FBorderVSpacing) + cb + 1) / 2;
    const Integer content = Height - 2 * PxY(FCellVPadding) - extra;
    const Integer bottom = Fmt->RowStarts[Index] + content;
    const TRVStyleLength best = units(std::max(content, 0));
    bool setOwn = false;
    for (Integer c = 0; c < cols; ++c)
      if (TRVTableCellData* cell = GetCells(Index, c); cell && cell->RowSpan() == 1) {
        SetCellBestHeight(best, Index, c);
        setOwn = true;
      }
    // Merged cells ending in this row: automatic when the row's own cells carry the height,
    // else stretched to the dragged rule.
    for (Integer c = 0; c < cols; ++c) {
      if (GetCells(Index, c)) continue;
      Integer mr, mc;
      TRVTableCellData* cell = FRows->GetMainCell(Index, c, mr, mc);
      if (!cell || mc != c || mr >= Index || mr + cell->RowSpan() - 1 != Index) continue;
      SetCellBestHeight(setOwn ? 0 : units(std::max(bottom - cell->Top(), 0)), mr, mc);
    }
  }
  AfterResize(true, Index, 0);
}

void TRVTableItemInfo::ResizeCol(Integer Index, Integer Width, bool Shift) {
  if (Index < 0 || Index >= ColCount() || !RVTableLayoutFits(*this)) RVTableMouseIndexError();
  TCustomRVData* main = FRows->MainRVData();
  TRVStyle* style = main ? main->GetRVStyle() : nullptr;
  auto units = [&](Integer Pixels) { return style ? style->PixelsToUnits(Pixels, main->GetPixelsPerInch()) : Pixels; };
  const Integer rows = RowCount(), cols = ColCount();
  const Integer cb = PxX(FCellBorderWidth), hs = PxX(FCellHSpacing), hp = PxX(FCellHPadding);
  const Integer outer = PxX(FBorderWidth) + PxX(FBorderHSpacing) + cb;
  // Each merged cell that ends at column Col, once.
  auto forMergedEndingAt = [&](Integer Col, auto&& Action) {
    for (Integer r = 0; r < rows; ++r) {
      if (GetCells(r, Col)) continue;
      Integer mr, mc;
      TRVTableCellData* cell = FRows->GetMainCell(r, Col, mr, mc);
      if (cell && mr == r && mc < Col && mc + cell->ColSpan() - 1 == Col) Action(cell, mr, mc);
    }
  };
  // The pixel width of column Col from its start to the rule at Pixels.
  auto setPixelWidth = [&](Integer Col, Integer Pixels, bool Merged) {
    const Integer extra = Col < cols - 1 ? cb + hs / 2 : (outer + 1) / 2;
    const TRVHTMLLength best = units(std::max(Pixels - 2 * hp - extra, 1));
    for (Integer r = 0; r < rows; ++r)
      if (TRVTableCellData* cell = GetCells(r, Col); cell && cell->ColSpan() == 1) SetCellBestWidth(best, r, Col);
    if (!Merged) return;
    const Integer colWidth = Fmt->ColWidths[Col];
    forMergedEndingAt(Col, [&](TRVTableCellData* Cell, Integer R, Integer C) {
      SetCellBestWidth(units(std::max(Cell->Width() - colWidth + (Pixels - 2 * hp), 1)), R, C);
    });
  };
  const Integer modifyData = BeginModify();
  const bool percent = FRows->IsPercentCol(Index);
  {
    TRVTableUndoStep step(*this, rvutResize);
    const bool last = Index == cols - 1;
    if (percent) {
      const Integer w = Width - (last ? outer / 2 : cb + hs / 2);
      // A table narrower than its frame still divides by a positive base.
      const Integer base = std::max(Fmt->FWidth - (2 * PxX(FBorderWidth) + 2 * PxX(FBorderHSpacing) +
                                                   (cols - 1) * hs + 2 * cols * cb),
                                    1);
      auto pct = [&](Integer Pixels) {
        const Integer p = static_cast<Integer>(-(static_cast<Int64>(Pixels) * 100) / base);
        return p >= 0 ? -1 : p;
      };
      bool setOwn = false;
      for (Integer r = 0; r < rows; ++r)
        if (TRVTableCellData* cell = GetCells(r, Index); cell && cell->ColSpan() == 1) {
          SetCellBestWidth(pct(w), r, Index);
          setOwn = true;
        }
      const Integer rightEdge = Fmt->ColStarts[Index] + w;
      forMergedEndingAt(Index, [&](TRVTableCellData* Cell, Integer R, Integer C) {
        SetCellBestWidth(setOwn ? 0 : pct(rightEdge - Cell->Left()), R, C);
      });
    } else {
      // The neighbour's right edge, taken before anything changes.
      const bool adjustNext = !Shift && !last && !FRows->IsPercentCol(Index + 1);
      Integer nextWidth = 0;
      if (adjustNext) {
        const Integer rightEdge = Index + 1 == cols - 1 ? Fmt->FWidth - outer / 2
                                                        : Fmt->ColStarts[Index + 2] - (cb + (hs + 1) / 2);
        // The column keeps at least 1 pixel of content however far left its rule went: the
        // neighbour takes what the column really gives up, so that its right edge stays.
        const Integer given = std::max(Width, 1 + 2 * hp + cb + hs / 2);
        nextWidth = rightEdge - Fmt->ColStarts[Index] - (hs + 1) / 2 - given - cb;
      }
      setPixelWidth(Index, Width, true);
      if (adjustNext) setPixelWidth(Index + 1, nextWidth, false);
    }
  }
  AfterResize(false, Index, modifyData);
}
