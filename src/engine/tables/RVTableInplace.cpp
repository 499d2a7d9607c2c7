// The table's side of the cell editor: opening it on a cell and placing it, closing it (its items
// back into the cell, its steps into the outer editor), keeping it closed for a while, the
// reformatting while the edited cell grows or shrinks, leaving the cell with the caret, and the
// forwarders of the editor's mouse events to the outer control.
#include <algorithm>

#include "Forms.h"
#include "RVErrors.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "RVTableUndo.h"
#include "RVViewerLink.h"
#include "WinUser.h"

namespace {

TRVTableInplaceEdit* RVInplaceOf(TCustomVazeVedaEdit* Editor) { return dynamic_cast<TRVTableInplaceEdit*>(Editor); }

// The cell paddings in standard pixels (the editor's margins).
Integer RVInplacePaddingH(TRVTableItemInfo& Table) {
  TRVStyle* style = Table.Rows()->MainRVData() ? Table.Rows()->MainRVData()->GetRVStyle() : nullptr;
  return style ? style->GetAsStandardPixels(Table.CellHPadding()) : Table.CellHPadding();
}
Integer RVInplacePaddingV(TRVTableItemInfo& Table) {
  TRVStyle* style = Table.Rows()->MainRVData() ? Table.Rows()->MainRVData()->GetRVStyle() : nullptr;
  return style ? style->GetAsStandardPixels(Table.CellVPadding()) : Table.CellVPadding();
}

// The selection of a document as the stored editor state keeps it.
void RVInplaceStoreSelection(TCustomRVFormattedData* Data, TRVTableInplaceParamStorage& Storage) {
  Data->GetSelectionBounds(Storage.StartNo, Storage.StartOffs, Storage.EndNo, Storage.EndOffs, false);
  Storage.PartialSelected = Data->PartialSelectedItem();
  Storage.PartialSelectedNo = Storage.PartialSelected ? Data->GetItemNo(Storage.PartialSelected) : -1;
}

// A stored selection that still fits the content is given back; one that does not puts the caret
// at the start.
void RVInplaceRestoreSelection(TCustomRVFormattedData* Data, const TRVTableInplaceParamStorage& Storage) {
  const Integer n = Data->ItemCount();
  if (n == 0) return;
  auto fits = [&](Integer No, Integer Offs) {
    return No >= 0 && No < n && Offs >= Data->GetOffsBeforeItem(No) && Offs <= Data->GetOffsAfterItem(No);
  };
  if (fits(Storage.StartNo, Storage.StartOffs) && fits(Storage.EndNo, Storage.EndOffs))
    Data->SetSelectionBounds(Storage.StartNo, Storage.StartOffs, Storage.EndNo, Storage.EndOffs);
  else
    Data->SetSelectionBounds(0, Data->GetOffsBeforeItem(0), 0, Data->GetOffsBeforeItem(0));
  // The item comes back only while it is still the document's item of that number.
  const Integer no = Storage.PartialSelectedNo;
  if (Storage.PartialSelected && no >= 0 && no < n && Data->GetItem(no) == Storage.PartialSelected)
    Data->SetPartialSelectedItem(Storage.PartialSelected);
}

// The editor's list moves into the outer list as one TRVUndoCellModify step.
void RVInplaceMoveUndoList(TRVTableItemInfo& Table, TRVTableInplaceEdit& Editor, TRVEditRVData& Outer, bool IsRedo) {
  TRVEditRVData* inner = Editor.InplaceData();
  std::unique_ptr<TRVUndoList>& innerList = IsRedo ? inner->RedoList : inner->UndoList;
  TRVUndoList* outerList = IsRedo ? Outer.RedoList.get() : Outer.UndoList.get();
  if (!innerList || !outerList) return;
  // An empty step that the outer document is recording into stays: it is the step of the edit or
  // the replay that closes this editor (before its first record), not one left behind.
  const bool recording = Outer.UndoDest == (IsRedo ? udRedo : udUndo);
  if (innerList->Count() == 0) {
    if (!recording) outerList->PopIfEmpty();
    return;
  }
  const Integer limit = innerList->Limit();
  const TRVUndoDest savedDest = Outer.UndoDest;
  // Undoing the outer step that handed these steps to the editor left an empty redo step.
  if (IsRedo && !recording) outerList->PopIfEmpty();
  const TRVUndoInfos* newestBefore = outerList->Newest();
  if (IsRedo)
    Outer.BeginRedoSequence(rvutModifyItem, u"");
  else
    Outer.BeginUndoSequence(rvutModifyItem, false);
  auto record = std::make_unique<TRVUndoCellModify>();
  record->Row = Editor.FRow;
  record->Col = Editor.FCol;
  record->CaretItemNo = inner->GetCurItemNo();
  record->CaretOffs = inner->GetOffsetInCurItem();
  record->Action = rvuModifyItem;
  record->ItemNo = Table.GetUndoItemNo();
  record->IsRedo = IsRedo;
  // Group mode kept the outer step open and the record joined it (no new step was opened).
  record->ReplaysWhole = newestBefore && outerList->Newest() == newestBefore;
  const TRVUndoInfos* lastInner = innerList->Newest();
  const Integer caretItemNo = lastInner ? lastInner->CaretItemNo : 0, caretOffs = lastInner ? lastInner->CaretOffs : 0;
  record->UndoList = std::move(innerList);
  // The editor goes on with an empty list of the same kind (also when it is closing: nothing
  // is left pointing at a list the record owns).
  if (IsRedo)
    innerList = std::make_unique<TRVRedoList>(outerList->FRVData);
  else
    innerList = std::make_unique<TRVUndoList>(outerList->FRVData);
  innerList->SetLimit(limit);
  if (outerList->Count() == 0 || outerList->Newest()->UndoType == rvutNone) {
    // The outer list takes no steps (its limit is 0): the moved steps go with the record.
    if (IsRedo) Outer.UndoDest = savedDest;
    return;
  }
  outerList->AddInfo(std::move(record));
  if (TRVUndoInfos* step = outerList->Newest()) {
    step->CaretItemNo = caretItemNo;
    step->CaretOffs = caretOffs;
  }
  if (IsRedo) Outer.UndoDest = savedDest;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

void TRVTableItemInfo::EditCell(Integer Row, Integer Col) { EditCellEx(Row, Col, false); }

void TRVTableItemInfo::EditCellEx(Integer Row, Integer Col, bool Unquestioning) {
  if (!FState.Contains(rvtsInserted)) return;
  if (!FState.Contains(rvtsEditMode)) {
    if (auto* main = dynamic_cast<TCustomRVFormattedData*>(FRows->MainRVData()))
      if (Row >= 0 && Row < RowCount() && Col >= 0 && Col < ColCount())
        if (TRVTableCellData* cell = GetCells(Row, Col)) main->AssignChosenRVData(cell, this);
    return;
  }
  if (!Unquestioning && !FOptions.Contains(rvtoEditing)) return;
  if (auto* outerCell = dynamic_cast<TRVTableCellData*>(FRows->MainRVData())) {
    TRVTableItemInfo* outerTable = outerCell->GetTable();
    Integer r = -1, c = -1;
    if (outerTable) outerTable->GetCellPosition(outerCell, r, c);
    if (!outerTable || r < 0) throw EVazeVedaError(UnicodeString(u"Internal error"));
    outerTable->EditCellEx(r, c, Unquestioning);
  }
  if (dynamic_cast<TRVTableCellData*>(FRows->MainRVData())) return;
  CreateInplace(-1, Row, Col, false, true, false, false, Unquestioning);
}

void TRVTableItemInfo::CreateInplace(Integer ItemNo, Integer Row, Integer Col, bool ABuildJumps, bool CaretAtStart,
                                     bool CaretAtEnd, bool SetTime, bool Unquestioning) {
  if (!FState.Contains(rvtsInserted) || !IsInEditor()) return;
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= ColCount() || !GetCells(Row, Col)) return;
  if (!Unquestioning && !CanEditCell(Row, Col, false)) return;
  auto* main = dynamic_cast<TRVEditRVData*>(FRows->MainRVData());
  if (!main) return;
  TCustomRVData* absRoot = main->GetAbsoluteRootData();
  const bool wasCreating = absRoot->State.Contains(rvstCreatingInplace);
  absRoot->State.Include(rvstCreatingInplace);
  const bool lockSelection = CaretAtStart || CaretAtEnd;
  if (lockSelection) main->LockSelectionEvents();
  TRVTableInplaceEdit* editor = nullptr;
  auto restore = [&] {
    if (!wasCreating) absRoot->State.Exclude(rvstCreatingInplace);
    if (lockSelection) main->UnlockSelectionEvents();
  };
  try {
    if (ItemNo < 0) ItemNo = GetMyItemNo();
    DestroyInplace(true);
    Deselect();
    main->SetPartialSelectedItem(nullptr);
    if (main->FPointerState) main->FPointerState->ActiveItem = nullptr;
    main->RestoreSelBounds(ItemNo, ItemNo, 1, 1, false);
    main->DoOnSelection(false);
    TRVTableCellData* cell = GetCells(Row, Col);
    const Integer extraVOffs = cell->GetExtraVOffs();
    auto* outerEditor = dynamic_cast<TCustomVazeVedaEdit*>(main->GetParentControl());
    if (outerEditor && outerEditor->GetReadOnly()) ABuildJumps = true;
    FShortLayout.MinWidthPlusMeasured(main->CalculateMinItemWidthPlusEx(ItemNo));

    editor = dynamic_cast<TRVTableInplaceEdit*>(TableInplaceEditorClass->Create(nullptr));
    if (!editor) return;
    FInplaceEditor = editor;
    TRVOptions options = main->GetOptions();
    options.Exclude(rvoClientTextWidth);
    editor->SetOptions(options);
    editor->FCell = cell;
    editor->FOnChangeEx = [this](TObject* Sender, bool ClearRedo) { InplaceChangeEx(Sender, ClearRedo); };
    editor->FOnCaretGetOut = [this](TObject* Sender, TRVGetOutDirection Direction) {
      InplaceCaretGetOut(Sender, static_cast<Integer>(Direction));
    };
    auto* outerViewer = dynamic_cast<TCustomVazeVeda*>(main->GetParentControl());
    if (outerViewer) {
      editor->InplaceData()->State.Include(rvstSkipFormatting);
      editor->SetBiDiMode(outerViewer->BiDiMode());
      editor->InplaceData()->State.Exclude(rvstSkipFormatting);
      editor->SetRVCursor(outerViewer->RVCursor());
      editor->AssignEvents(outerViewer);
      editor->SetRVFTextStylesReadMode(outerViewer->RVFTextStylesReadMode());
      editor->SetRVFParaStylesReadMode(outerViewer->RVFParaStylesReadMode());
      editor->FOnRVMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer ItemNo,
                                      Integer X, Integer Y) { InplaceRVMouseUpDown(Sender, Button, Shift, ItemNo, X, Y, true); };
      editor->FOnRVMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, Integer ItemNo,
                                    Integer X, Integer Y) { InplaceRVMouseUpDown(Sender, Button, Shift, ItemNo, X, Y, false); };
      editor->OnMouseMove = [this](TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
        InplaceMouseMove(Sender, Shift, X, Y);
      };
      editor->OnDragOver = [this](TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State,
                                  bool& Accept) { InplaceDragOver(Sender, Source, X, Y, State, Accept); };
      editor->OnDragDrop = [this](TObject* Sender, TObject* Source, Integer X, Integer Y) {
        InplaceDragDrop(Sender, Source, X, Y);
      };
      if (outerEditor) {
        TRVEditorOptions editorOptions = outerEditor->EditorOptions();
        editorOptions.Include(rvoWantTabs);
        editor->SetEditorOptions(editorOptions);
        editor->SetCustomCaretInterval(outerEditor->CustomCaretInterval());
        editor->SetUndoLimit(outerEditor->UndoLimit() != 0 ? -1 : 0);
      }
    }
    editor->SetColor(GetCellColor(Row, Col, true, true));
    editor->FTransparent = IsTransparentBehindCell(Row, Col);
    editor->SetParentRVData(main);
    if (auto* parent = dynamic_cast<TWinControl*>(main->GetParentControl())) editor->SetParent(parent);
    // The layout's columns were sized with the cell's content minimum (remembered by the cell
    // since the layout measured it); the editor's changes are measured against it.
    TCanvas* canvas = main->GetFormatCanvas();
    const bool measured = FShortLayout.DocWidth >= 0 && !FState.Contains(rvtsModified);
    FShortLayout.EditorOpened(!measured                                   ? -1
                              : FOptions.Contains(rvtoIgnoreContentWidth) ? 0
                                                                          : cell->GetMinWidth(nullptr, CellsCanvas(canvas)));
    // The editor's window may have laid out an empty line of its own: the cell's items replace it.
    if (editor->InplaceData()->ItemCount() > 0) editor->InplaceData()->Clear();
    editor->InplaceData()->DrainFrom(cell);
    editor->SetCell(Row, Col, this, RVInplacePaddingH(*this), RVInplacePaddingV(*this));
    editor->SetVScrollVisible(false);
    editor->SetHScrollVisible(false);
    main->GetItemClientCoords(ItemNo, MyLeft, MyTop);
    SetInplaceBounds(MyLeft + cell->Left(), MyTop + cell->Top() + extraVOffs, cell->Width(),
                     cell->Height() - extraVOffs);
    editor->Format();
    if (editor->ClientHeight() < editor->InplaceData()->DocumentHeight && cell->GetRotation() == rvrotNone) {
      editor->NormalScrolling = true;
      if (outerViewer) editor->SetWheelStep(outerViewer->WheelStep());
    }
    if (SetTime) editor->FClickTime = GetMessageTime();
    if (ABuildJumps) editor->InplaceData()->ReallyBuildJumpsInfo();
    editor->SetVisible(true);
    // The cell is chosen before the document above hears of it: that closes the editors open
    // elsewhere, whose items then take their places among the notes and markers by a walk of the
    // document, which must find this cell's items in the editor that now holds them.
    ChosenCellRow = Row;
    ChosenCellCol = Col;
    main->AssignChosenRVData(cell, this);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  if (!editor || FInplaceEditor != editor) return;
  editor->DoOnBackBitmapChange(editor);
  TRVEditRVData* data = editor->InplaceData();
  if (data->ItemCount() > 0 && (CaretAtStart || CaretAtEnd)) {
    if (CaretAtStart)
      data->SetSelectionBounds(0, data->GetOffsBeforeItem(0), 0, data->GetOffsBeforeItem(0));
    else {
      const Integer last = data->ItemCount() - 1;
      data->SetSelectionBounds(last, data->GetOffsAfterItem(last), last, data->GetOffsAfterItem(last));
    }
    editor->CurTextStyleChange();
    editor->CurParaStyleChange();
  }
  {
    const bool hadNoKill = absRoot->State.Contains(rvstNoKillFocusEvents);
    absRoot->State.Include(rvstNoKillFocusEvents);
    try {
      if (auto* outer = dynamic_cast<TRVScroller*>(main->GetParentControl()); outer && outer->FocusedEx())
        editor->SetFocusSilent();
    } catch (...) {
      if (!hadNoKill) absRoot->State.Exclude(rvstNoKillFocusEvents);
      throw;
    }
    if (!hadNoKill) absRoot->State.Exclude(rvstNoKillFocusEvents);
  }
  if (auto* rootData = dynamic_cast<TRVEditRVData*>(main->GetRootData());
      rootData && rootData->GetFlags().Contains(rvflUseJumps))
    rootData->BuildJumpsInfo(false);
  data->RestartCaretTimer();
  if (fOnCreateInplaceEditor) fOnCreateInplaceEditor(editor);
}

// ---------------------------------------------------------------------------------------------
// Closing

void TRVTableItemInfo::DestroyInplace(bool ReformatCell) {
  TRVTableInplaceEdit* editor = RVInplaceOf(FInplaceEditor);
  if (!editor || editor->Closed() || editor->FClosing) return;
  editor->FClosing = true;
  auto* outer = dynamic_cast<TRVEditRVData*>(FRows->MainRVData());
  const Integer upDownX = outer ? outer->GetUpDownMovingX() : MaxInt;
  if (ReformatCell) {
    if (auto* main = dynamic_cast<TCustomRVFormattedData*>(FRows->MainRVData()); main && editor->FCell)
      main->UnassignChosenRVData(editor->FCell);
  } else {
    editor->SetClearingState();
  }
  editor->Close();
  FInplaceEditor = nullptr;
  FreeAfterMessage(editor);
  if (outer && upDownX != MaxInt) outer->SetUpDownMovingX(upDownX);
}

void TRVTableItemInfo::InplaceDeleted(bool Clearing, TRVTableInplaceEdit* Editor) {
  if (!Editor) return;
  auto* main = dynamic_cast<TCustomRVFormattedData*>(FRows->MainRVData());
  TCustomRVData* root = main ? main->GetAbsoluteRootData() : nullptr;
  auto* control = main ? dynamic_cast<TWinControl*>(main->GetParentControl()) : nullptr;
  const bool quiet = Clearing || (root && root->State.Contains(rvstClearing)) || !control ||
                     !control->HandleAllocated();
  if (FInplaceEditor == Editor) MergeInplaceUndo(true);
  TRVTableCellData* cell = Editor->FCell;
  const Integer row = Editor->FRow, col = Editor->FCol;
  TRVTableInplaceParamStorage storage;
  TRVTableInplaceRVData* data = Editor->InplaceData();
  RVInplaceStoreSelection(data, storage);
  if (cell && !cell->IsDetached()) {
    const bool hadClearing = cell->State.Contains(rvstClearing);
    if (quiet) cell->State.Include(rvstClearing);
    try {
      cell->DrainFrom(data);
    } catch (...) {
      if (quiet && !hadClearing) cell->State.Exclude(rvstClearing);
      throw;
    }
    if (quiet && !hadClearing) cell->State.Exclude(rvstClearing);
  } else if (cell) {
    cell->DrainFrom(data);
  }
  if (!quiet && cell && main) {
    const Integer itemNo = GetMyItemNo();
    if (itemNo >= 0) main->GetItemClientCoords(itemNo, MyClientLeft, MyClientTop);
    TCustomRVData* rootData = main->GetRootData();
    const bool hadPart = rootData->State.Contains(rvstFormattingPart);
    TCustomVazeVedaEdit* saved = FInplaceEditor;
    FInplaceEditor = nullptr;
    rootData->State.Include(rvstFormattingPart);
    try {
      cell->Format(false, true);
    } catch (...) {
      FInplaceEditor = saved;
      if (!hadPart) rootData->State.Exclude(rvstFormattingPart);
      throw;
    }
    FInplaceEditor = saved;
    if (!hadPart) rootData->State.Exclude(rvstFormattingPart);
    // While the content was in the editor the columns were sized again only when the editor
    // changed its size: the cell sizes them from the content it got back, as a fresh format does.
    auto* editData = dynamic_cast<TRVEditRVData*>(main);
    if (editData && itemNo >= 0) {
      const Integer m = editData->CalculateMinItemWidthPlusEx(itemNo);
      const Integer docWidth = editData->DocumentWidth;
      const bool fullFormat = FShortLayout.MinWidthPlusMoves(m, docWidth);
      Fmt->FWidth = 0;
      FInplaceEditor = nullptr;
      try {
        editData->Reformat(fullFormat, false, true, itemNo, false, false);
      } catch (...) {
        FInplaceEditor = saved;
        throw;
      }
      FInplaceEditor = saved;
    }
    RVInplaceRestoreSelection(cell, storage);
  }
  if (fOnDestroyInplaceEditor) fOnDestroyInplaceEditor(Editor);
  if (FInplaceEditor == Editor) FInplaceEditor = nullptr;
  if (!quiet && main) {
    main->Invalidate();
    if (auto* rootEditor = dynamic_cast<TCustomVazeVedaEdit*>(main->GetRootData()->GetParentControl())) {
      rootEditor->AfterCaretMove();
      if (IsInEditor() && rootEditor->GetReadOnly())
        if (auto* rootData = dynamic_cast<TRVEditRVData*>(main->GetRootData())) rootData->BuildJumpsInfo(true);
    }
  }
  if (FOnCellEndEdit) FOnCellEndEdit(this, row, col, quiet);
}

void TRVTableItemInfo::SaveInplace() {
  TRVTableInplaceEdit* editor = RVInplaceOf(FInplaceEditor);
  if (!editor) return;
  RVInplaceStoreSelection(editor->InplaceData(), FStoredInplace);
  FStoredInplace.Row = editor->FRow;
  FStoredInplace.Col = editor->FCol;
  FStoredInplace.Stored = true;
  DestroyInplace(true);
}

void TRVTableItemInfo::RestoreInplace() {
  if (!FStoredInplace.Stored) return;
  CreateInplace(-1, FStoredInplace.Row, FStoredInplace.Col, false, true, false, false, true);
  if (TRVTableInplaceEdit* editor = RVInplaceOf(FInplaceEditor)) {
    RVInplaceRestoreSelection(editor->InplaceData(), FStoredInplace);
    editor->Invalidate();
    FStoredInplace.Stored = false;
  }
}

void TRVTableItemInfo::UpdateStoredInplaceSelection() {
  TRVTableInplaceEdit* editor = RVInplaceOf(FInplaceEditor);
  if (!editor || !FStoredInplace.Stored || FStoredInplace.Row != editor->FRow || FStoredInplace.Col != editor->FCol)
    return;
  RVInplaceStoreSelection(editor->InplaceData(), FStoredInplace);
}

void TRVTableItemInfo::ReopenCellEditor(Integer Row, Integer Col) {
  if (Row < 0 || Col < 0 || Row >= RowCount() || Col >= ColCount()) return;
  Integer r = Row, c = Col;
  GetCoveringCell(r, c);
  CreateInplace(-1, r, c, false, true, false, false, false);
}

// ---------------------------------------------------------------------------------------------
// Undo steps of the editor

void TRVTableItemInfo::MergeInplaceUndo(bool DestroyLists) {
  TRVTableInplaceEdit* editor = RVInplaceOf(FInplaceEditor);
  auto* outer = dynamic_cast<TRVEditRVData*>(FRows->MainRVData());
  if (!editor || !outer) return;
  // The steps held by editors open inside this one are newer than the editor's own and older
  // than the outer step about to be opened: they become steps of this editor first, so that at
  // any depth the outer list keeps the steps in the order of the changes. An editor that closes
  // has already closed those inside it.
  if (!DestroyLists) editor->InplaceData()->FinalizeUndoGroup();
  RVInplaceMoveUndoList(*this, *editor, *outer, false);
  RVInplaceMoveUndoList(*this, *editor, *outer, true);
}

void TRVTableItemInfo::FinalizeUndoGroup() { MergeInplaceUndo(false); }

// ---------------------------------------------------------------------------------------------
// Typing in the cell

Integer TRVTableItemInfo::InplaceCellMinWidth(TCanvas* Canvas) {
  TRVTableInplaceEdit* editor = RVInplaceOf(FInplaceEditor);
  TRVTableCellData* cell = editor && !editor->Closed() ? editor->FCell : nullptr;
  if (!cell || cell->GetTable() != this) return -1;
  if (FOptions.Contains(rvtoIgnoreContentWidth)) return 0;
  return cell->GetMinWidth(nullptr, Canvas);
}

void TRVTableItemInfo::InplaceChangeEx(TObject* Sender, bool ClearRedo) {
  TRVTableInplaceEdit* editor = RVInplaceOf(FInplaceEditor);
  auto* main = dynamic_cast<TRVEditRVData*>(FRows->MainRVData());
  if (!FState.Contains(rvtsInplaceIsReformatting) && editor && editor == Sender && main) {
    const bool resized = editor->resized();
    // The columns were sized with the cell's content minimum: a change that alters it sizes
    // them again, also when the cell kept its size (a fresh layout would). One that keeps it and
    // changes the cell's size lays out the edited row's band alone where it can.
    TCanvas* canvas = main->GetFormatCanvas();
    const Integer minWidth = InplaceCellMinWidth(canvas);
    const bool widthKept = minWidth >= 0 && minWidth == FShortLayout.EditedMinWidth;
    if (resized || !widthKept) {
      FState.Include(rvtsInplaceIsReformatting);
      const Integer oldLeft = editor->Left(), oldTop = editor->Top(), oldWidth = editor->Width(),
                    oldHeight = editor->Height();
      try {
        const Integer itemNo = GetMyItemNo();
        bool fullFormat = false;
        FShortLayout.Ask(widthKept);
        if (!widthKept) Fmt->FWidth = 0;
        // The table's minimum follows the cell's, which is not always the editor document's
        // widest content (a cell's one empty line counts its indents only): where the cell's
        // changed, the document around the table is laid out whole when the table's new minimum
        // can change that document's width.
        if (!widthKept) {
          fullFormat = FShortLayout.MinWidthPlusMoves(main->CalculateMinItemWidthPlusEx(itemNo), main->DocumentWidth);
        }
        main->Reformat(fullFormat, false, true, itemNo, false, false);
      } catch (...) {
        FShortLayout.Ask(false);
        if (FInplaceEditor == editor) editor->resized();
        FState.Exclude(rvtsInplaceIsReformatting);
        throw;
      }
      FShortLayout.Ask(false);
      if (FInplaceEditor == editor) editor->resized();
      FState.Exclude(rvtsInplaceIsReformatting);
      // The editor moved or took another size with its cell: the document is painted again where
      // it was, with the next paint (typing goes on meanwhile; the paints it asks for come as one).
      if (FInplaceEditor == editor && (editor->Left() != oldLeft || editor->Top() != oldTop ||
                                       editor->Width() != oldWidth || editor->Height() != oldHeight))
        main->Invalidate();
    }
  }
  EditorChangeEx(ClearRedo);
}

void TRVTableItemInfo::InplaceCaretGetOut(TObject* Sender, Integer Direction) {
  auto* editor = dynamic_cast<TRVTableInplaceEdit*>(Sender);
  if (!editor || !editor->HandleAllocated()) return;
  if (GetKeyState(VK_SHIFT) & 0x8000) {
    static const WPARAM keys[] = {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
    if (Direction >= rvdLeft && Direction <= rvdDown) PostMessage(editor->WindowHandle(), WM_RVSELECTFROMCELL, keys[Direction], 0);
    return;
  }
  PostMessage(editor->WindowHandle(), WM_RVMOVETOCELL, static_cast<WPARAM>(Direction), 0);
}

// ---------------------------------------------------------------------------------------------
// The editor's mouse events, forwarded to the outer control

void TRVTableItemInfo::InplaceRVMouseUpDown(TObject* Sender, Integer Button, TShiftState Shift, Integer ItemNo,
                                            Integer X, Integer Y, bool Down) {
  auto* editor = dynamic_cast<TControl*>(Sender);
  auto* control = dynamic_cast<TWinControl*>(FRows->MainRVData() ? FRows->MainRVData()->GetParentControl() : nullptr);
  if (!editor || !control || !control->HandleAllocated()) return;
  const TPoint p = control->ScreenToClient(editor->ClientToScreen(TPoint(X, Y)));
  auto data = std::make_unique<TRVMouseUpDownMessageData>();
  data->Event = Down ? rvetRVMouseDown : rvetRVMouseUp;
  data->X = p.X;
  data->Y = p.Y;
  data->ItemNo = GetTopLevelItemNo();
  data->Shift = Shift;
  data->Button = static_cast<TMouseButton>(Button);
  PostObjectMessage(control->WindowHandle(), WM_RVEVENT, 0, std::move(data));
}

void TRVTableItemInfo::InplaceMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
  auto* editor = dynamic_cast<TControl*>(Sender);
  auto* control = dynamic_cast<TControl*>(FRows->MainRVData() ? FRows->MainRVData()->GetParentControl() : nullptr);
  if (editor && control && control->OnMouseMove)
    control->OnMouseMove(control, Shift, X + editor->Left(), Y + editor->Top());
}

void TRVTableItemInfo::InplaceDragOver(TObject* Sender, TObject* Source, Integer X, Integer Y, Integer State,
                                       bool& Accept) {
  auto* editor = dynamic_cast<TControl*>(Sender);
  auto* control = dynamic_cast<TControl*>(FRows->MainRVData() ? FRows->MainRVData()->GetParentControl() : nullptr);
  if (editor && control && control->OnDragOver)
    control->OnDragOver(control, Source, X + editor->Left(), Y + editor->Top(), static_cast<TDragState>(State),
                        Accept);
}

void TRVTableItemInfo::InplaceDragDrop(TObject* Sender, TObject* Source, Integer X, Integer Y) {
  auto* editor = dynamic_cast<TControl*>(Sender);
  auto* control = dynamic_cast<TControl*>(FRows->MainRVData() ? FRows->MainRVData()->GetParentControl() : nullptr);
  if (editor && control && control->OnDragDrop) control->OnDragDrop(control, Source, X + editor->Left(), Y + editor->Top());
}

void TRVTableItemInfo::UpdateInplacePaddings() {
  TRVTableInplaceEdit* editor = RVInplaceOf(FInplaceEditor);
  if (!editor) return;
  editor->SetCellPaddings(RVInplacePaddingH(*this), RVInplacePaddingV(*this));
  FState.Include(rvtsFormatInplace);
}

void TRVTableItemInfo::UpdateInplaceVAlign() {
  TRVTableInplaceEdit* editor = RVInplaceOf(FInplaceEditor);
  if (!editor) return;
  editor->UpdateVerticalAlignment();
  FState.Include(rvtsFormatInplace);
}
