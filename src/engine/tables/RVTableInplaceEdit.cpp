/*
 * Edits one table cell in a window of its own, laid over the table in the outer document's window.
 * SetParentRVData comes before SetCell, which looks the table up in that outer document; from then
 * on read-only state, permission to change and reader properties are asked of the outer control.
 * Tab, arrows and mouse drags become moves between cells or a selection of cells in the table.
 * Many of these close the editor from inside its own handlers, so they are posted, or go on with
 * locals alone. Close empties the links to table, cell and outer document, and later handlers test
 * those or FClosed.
 */
#include "RVTableInplaceEdit.h"

#include <algorithm>

#include "Forms.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVViewerLink.h"
#include "WinUser.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTableInplaceRVData, TRVEditRVData, TRVScroller*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTableInplaceEdit, RUrozEzadEdit, TComponent*)

TClass TableInplaceEditorClass = TRVTableInplaceEdit::StaticClass();
// Shared by all cell editors: WMMoveToCell hands it to GetCellTo with every direction that goes
// from cell to cell, not just for Tab.
bool TableTabAppendsRow = true;

// ---------------------------------------------------------------------------------------------
// Construction and closing

TRVTableInplaceEdit::TRVTableInplaceEdit(TComponent* AOwner)
    : RUrozEzadEdit(AOwner, TRVTableInplaceRVData::StaticClass()) {
  SetBorderStyle(bsNone);
  // Hidden from the start, as it has neither a cell nor a place yet.
  SetVisible(false);
  Flags.Exclude(rvflRootEditor);
  Flags.Exclude(rvflRoot);
  Flags.Include(rvflProcessedWidthHeight);
  SetWheelStep(0);
}

// An editor that was closed earlier passes through here unharmed, since Close does its work once.
TRVTableInplaceEdit::~TRVTableInplaceEdit() { Close(); }

// Detaches the editor from its table without freeing it. The order matters: a nested editor goes
// first, then the outer document and the table are told while FCell and FTable are still set, and
// the links are emptied after that.
void TRVTableInplaceEdit::Close() {
  if (FClosed) return;
  FClosed = true;
  // Asked before the window is hidden, because hiding it takes the focus away and the answer would
  // then be false. While clearing, the focus is left alone.
  const bool refocus = !FClearing && dynamic_cast<TCustomVazeVeda*>(Parent()) && FocusedEx();
  SetVisible(false);
  // A cell editor open inside this one goes first (its content belongs to a table of ours).
  if (auto* nested = dynamic_cast<TRVTableInplaceEdit*>(GetInplaceEditor())) {
    if (FClearing) nested->SetClearingState();
    nested->ReleaseInplaceEditor();
  }
  if (FRVData && FCell) FRVData->UnassignChosenRVData(FCell);
  if (FTable) FTable->InplaceDeleted(FClearing, this);
  RemoveUndoMessagesFromQueue();
  TWinControl* parent = Parent();
  // Until it is freed the editor belongs to nothing: its cell and table may go first.
  FTable = nullptr;
  FCell = nullptr;
  FRVData = nullptr;
  // A change reported after this point no longer reaches whoever opened the editor.
  FOnChangeEx = nullptr;
  // The parent takes the focus while this window still has it (a window that goes takes the
  // focus with it).
  if (refocus)
    if (auto* scroller = dynamic_cast<TRVScroller*>(parent)) scroller->SetFocusSilent();
  SetParent(nullptr);
}

void TRVTableInplaceEdit::ReleaseInplaceEditor() {
  // Through the table, which keeps its own state in order; an editor it no longer knows closes
  // alone.
  if (FTable && !FClosed && !FClosing && FTable->FInplaceEditor == this) {
    FTable->DestroyInplace(true);
    return;
  }
  Close();
  // The call may come from one of this window's own message handlers, as in WMCloseCellEditor, so
  // the object must outlive the message being handled.
  FreeAfterMessage(this);
}

// ---------------------------------------------------------------------------------------------
// Set-up

TRVEditRVData* TRVTableInplaceEdit::OuterEditData() const { return dynamic_cast<TRVEditRVData*>(FRVData); }

// The control around the outer document, or null when that control is a plain viewer. If the table
// lies in another table's cell, this is a cell editor too, and requests passed to it climb on from
// there.
TCustomVazeVedaEdit* TRVTableInplaceEdit::OuterEditor() const {
  return FRVData ? dynamic_cast<TCustomVazeVedaEdit*>(FRVData->GetParentControl()) : nullptr;
}

// ARVData must not be null. The options are copied as they are now, with rvoClientTextWidth taken
// out of the copy only, so the outer document keeps its own.
void TRVTableInplaceEdit::SetParentRVData(TCustomRVFormattedData* ARVData) {
  FRVData = ARVData;
  TRVOptions options = ARVData->GetOptions();
  options.Exclude(rvoClientTextWidth);
  SetOptions(options);
  SetStyle(ARVData->GetRVStyle());
  SetVSmallStep(1);
}

// Table must not be null and Row, Col must name a place that has a cell, since FCell is used at
// once. Without an outer document FTableItemNo becomes -1.
void TRVTableInplaceEdit::SetCell(Integer Row, Integer Col, TRVTableItemInfo* Table, Integer CellHPadding,
                                  Integer CellVPadding) {
  FRow = Row;
  FCol = Col;
  FTable = Table;
  FCell = Table->GetCells(Row, Col);
  FTableItemNo = FRVData ? FRVData->GetItemNo(Table) : -1;
  SetCellPaddings(CellHPadding, CellVPadding);
  UpdateVerticalAlignment();
  TRVEditRVData* data = InplaceData();
  // Has to follow the assignment of FCell: until then GetAbsoluteRootData answers with this
  // document itself, and the undo and redo lists would be tied to it instead of the root.
  if (auto* root = dynamic_cast<TCustomRVFormattedData*>(data->GetAbsoluteRootData())) {
    data->UndoList->FRVData = root;
    data->RedoList->FRVData = root;
  }
  if (FCell->State.Contains(rvstNoSpecialCharacters)) data->State.Include(rvstNoSpecialCharacters);
}

// The margins belong to the window, which is turned with the text. With paddings of 2 across and 5
// down, vertical text gets 5 at the left and right and 2 at the top and bottom.
void TRVTableInplaceEdit::SetCellPaddings(Integer CellHPadding, Integer CellVPadding) {
  Integer h = CellHPadding, v = CellVPadding;
  if (InplaceData()->IsVerticalText()) std::swap(h, v);
  SetLeftMargin(h);
  SetRightMargin(h);
  SetTopMargin(v);
  SetBottomMargin(v);
}

void TRVTableInplaceEdit::UpdateVerticalAlignment() {
  // An unrotated cell is aligned by where the table places the editor.
  InplaceData()->VAlignment = FCell && FCell->GetRotation() != rvrotNone ? FCell->GetVerticalAlign() : tlTop;
}

// Reading clears the mark: a second call answers false until SetDocumentAreaSize is given a
// different size.
bool TRVTableInplaceEdit::resized() { return std::exchange(InplaceData()->resized, false); }

void TRVTableInplaceEdit::SelectCompletely(bool Select) {
  TRVEditRVData* data = InplaceData();
  // Repeating the same state must do nothing: a second selection would store the selection colour
  // in FColor, and the cell's own colour could not be put back.
  if (data->State.Contains(rvstCompletelySelected) == Select) return;
  if (Select) {
    data->State.Include(rvstCompletelySelected);
    FColor = Color();
    if (Style()) SetColor(Style()->SelColor());
  } else {
    data->State.Exclude(rvstCompletelySelected);
    SetColor(FColor);
  }
  data->ChangeCaret(false, false, false, false);
}

// ---------------------------------------------------------------------------------------------
// Deference to the outer editor

bool TRVTableInplaceEdit::BeforeChange(bool FromOutside) {
  // FromOutside is not looked at: seen from the outer editor, a change in the cell comes from
  // outside, hence the true. Without an outer editor the answer is false.
  TCustomVazeVedaEdit* outer = OuterEditData() ? OuterEditor() : nullptr;
  return outer && outer->BeforeChange(true);
}

// Nothing is stored here, so a switch made in the outer editor while the cell is open counts at
// once. WMCellUndo relies on this.
bool TRVTableInplaceEdit::GetReadOnly() {
  TCustomVazeVedaEdit* outer = OuterEditData() ? OuterEditor() : nullptr;
  return outer ? outer->GetReadOnly() : false;
}

// Changes the outer editor as a whole, not just this cell.
void TRVTableInplaceEdit::SetReadOnly(bool Value) {
  if (TCustomVazeVedaEdit* outer = OuterEditData() ? OuterEditor() : nullptr) outer->SetReadOnly(Value);
}

TRVRTFReaderProperties* TRVTableInplaceEdit::GetRTFReadProperties() {
  // Any viewer will do here, not only an editor, so the cast is to the base control and
  // OuterEditor is not used.
  if (auto* outer = dynamic_cast<TCustomVazeVeda*>(FRVData ? FRVData->GetParentControl() : nullptr))
    return outer->GetRTFReadProperties();
  return RUrozEzadEdit::GetRTFReadProperties();
}

bool TRVTableInplaceEdit::DocParametersAssigned() {
  if (auto* outer = dynamic_cast<TCustomVazeVeda*>(FRVData ? FRVData->GetParentControl() : nullptr))
    return outer->DocParametersAssigned();
  return RUrozEzadEdit::DocParametersAssigned();
}

// A step of this editor or of a cell editor open inside it is undone here: the outer editor
// would hand the undo back to this one.
void TRVTableInplaceEdit::Undo() {
  if (UndoAction() != rvutNone) {
    RUrozEzadEdit::Undo();
  } else if (TCustomVazeVedaEdit* outer = OuterEditor()) {
    outer->Undo();
  }
}

void TRVTableInplaceEdit::Redo() {
  if (RedoAction() != rvutNone) {
    RUrozEzadEdit::Redo();
  } else if (TCustomVazeVedaEdit* outer = OuterEditor()) {
    outer->Redo();
  }
}

void TRVTableInplaceEdit::RemoveUndoMessagesFromQueue() {
  RUrozEzadEdit::RemoveUndoMessagesFromQueue();
  if (!HandleAllocated()) return;
  MSG msg;
  // The filter is a range of message numbers, so WM_RVCELLUNDO must not be greater than
  // WM_RVCELLREDO. The loop empties the queue of both, as several steps may be waiting when the
  // editor closes.
  while (PeekMessage(&msg, WindowHandle(), WM_RVCELLUNDO, WM_RVCELLREDO, PM_REMOVE)) {
  }
}

void TRVTableInplaceEdit::DoChange(bool ClearRedo) {
  RUrozEzadEdit::DoChange(ClearRedo);
  // FClosed is tested after the inherited call, which may run handlers that close this editor.
  if (FOnChangeEx && !FClosed) FOnChangeEx(this, ClearRedo);
}

void TRVTableInplaceEdit::WMCellUndo(bool Redo) {
  // The outer editor may have become read-only since the undo began: the steps stay in this
  // editor's lists and go back to the outer one when it closes.
  if (GetReadOnly()) return;
  // The base methods are named on purpose: this class's own Undo and Redo pass the request to the
  // outer editor when there is nothing to do here, and that editor could hand it straight back.
  if (Redo)
    RUrozEzadEdit::Redo();
  else
    RUrozEzadEdit::Undo();
}

// ---------------------------------------------------------------------------------------------
// Keys

void TRVTableInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (Key != VK_TAB) {
    RUrozEzadEdit::KeyDown(Key, Shift);
    return;
  }
  // Plain Tab does not reach the inherited handling, so the user's handler is called from here. It
  // may set Key to 0 to swallow the key, or to another key, which is then handled as usual below.
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (Key == VK_TAB) {
    if (Shift.Contains(ssCtrl)) {
      // The inherited handling posts the tab character, which comes when Ctrl may be up again.
      FCtrlTabPending = true;
      RUrozEzadEdit::KeyDown(Key, Shift);
    } else {
      // Posted, not called: the move closes this editor, and its key handler is still running.
      if (HandleAllocated())
        PostMessage(WindowHandle(), WM_RVMOVETOCELL, Shift.Contains(ssShift) ? rvcdPrev : rvcdNext, 0);
      Key = 0;
    }
  } else if (Key != 0) {
    RUrozEzadEdit::KeyDown(Key, Shift);
  }
}

void TRVTableInplaceEdit::KeyPress(Char& Key) {
  // The mark is taken by whichever character comes next, so it cannot let a later plain Tab
  // through.
  const bool ctrlTab = std::exchange(FCtrlTabPending, false);
  // Windows sends the tab character even though KeyDown has already dealt with the key; without
  // this a plain Tab would also be typed into the cell.
  if (Key == 9 && !ctrlTab && !(GetAsyncKeyState(VK_CONTROL) & 0x8000)) {
    Key = 0;
    return;
  }
  RUrozEzadEdit::KeyPress(Key);
}

// ---------------------------------------------------------------------------------------------
// Messages

void TRVTableInplaceEdit::WndProc(TMessage& Message) {
  // A closed editor waiting to be freed handles nothing of its own.
  if (FClosed && Message.Msg >= WM_USER && Message.Msg != WM_RVEVENT) return;
  switch (Message.Msg) {
    case WM_RVMOVETOCELL: WMMoveToCell(Message); return;
    case WM_RVCELLUNDO: WMCellUndo(false); return;
    case WM_RVCELLREDO: WMCellUndo(true); return;
    case WM_RVSELECTFROMCELL: WMSelectFromCell(Message); return;
    case WM_RVCLOSECELLEDITOR: WMCloseCellEditor(); return;
    case EM_CANUNDO:
    case EM_UNDO:
    case WM_UNDO:
    case EM_REDO:
    case EM_CANREDO:
      // The parent's answer is returned as this window's own. The inherited handling sees these
      // messages only when there is no parent window to ask.
      if (TWinControl* parent = Parent(); parent && parent->HandleAllocated()) {
        Message.Result = SendMessage(parent->WindowHandle(), Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      break;
    case WM_LBUTTONDOWN:
      if (FClickTime != 0) {
        // Unsigned subtraction stays right when the millisecond counter wraps: an opening click at
        // 0xFFFFFF00 and this one at 0x00000100 are 0x200, or 512, apart. An FClickTime of 0 means
        // there is no opening click to pair with.
        const bool second =
            static_cast<Cardinal>(GetMessageTime()) - static_cast<Cardinal>(FClickTime) < GetDoubleClickTime();
        if (second) {
          // The click that opened the editor and this one form a double click.
          Message.Msg = WM_LBUTTONDBLCLK;
        } else {
          // Too late to be a pair: forgetting the opening click keeps the next double click from
          // being taken for a triple one.
          FClickTime = 0;
        }
      }
      break;
    case WM_LBUTTONDBLCLK:
      // With FClickTime still set, this is the third click: the first opened the editor from the
      // outer window, the second came as WM_LBUTTONDOWN and was turned into a double click above,
      // and the system pairs the second with this one.
      if (FClickTime != 0) {
        auto data = std::make_unique<TRVTripleClickMessageData>();
        data->Event = rvetTripleClick;
        FDblClickTime = 0;
        FClickTime = 0;
        PostToRoot(std::move(data));
        return;
      }
      break;
    case WM_MBUTTONDOWN:
      if (StartPanning()) {
        Message.Result = 1;
        return;
      }
      break;
    default: break;
  }
  RUrozEzadEdit::WndProc(Message);
}

void TRVTableInplaceEdit::WMMoveToCell(TMessage& Message) {
  // The number is checked before the cast, so a WParam beyond rvcdPrev is dropped.
  if (!FTable || !FRVData || Message.WParam > static_cast<WPARAM>(rvcdPrev)) return;
  const auto dir = static_cast<TRVCellDirection>(Message.WParam);
  TCustomRVFormattedData* outerData = FRVData;
  TRVTableItemInfo* table = FTable;
  const Integer itemNo = FTableItemNo;
  if (dir == rvcdDocTop || dir == rvcdDocBottom) {
    auto* root = dynamic_cast<TCustomRVFormattedData*>(outerData->GetRootData());
    TWinControl* parent = Parent();
    // An empty document has no item to put the caret at.
    if (!root || root->ItemCount() == 0) return;
    if (dir == rvcdDocTop)
      root->SetSelectionBounds(0, root->GetOffsBeforeItem(0), 0, root->GetOffsBeforeItem(0));
    else {
      const Integer last = root->ItemCount() - 1;
      root->SetSelectionBounds(last, root->GetOffsAfterItem(last), last, root->GetOffsAfterItem(last));
    }
    if (auto* scroller = dynamic_cast<TRVScroller*>(parent)) scroller->SetFocusSilent();
    return;
  }
  Integer newRow = -1, newCol = -1;
  if (table->GetCellTo(FRow, FCol, dir, newRow, newCol, false, TableTabAppendsRow)) {
    // MaxInt stands for no known position. For up and down, the position the outer editor
    // remembers comes first, so a run of moves through cells of different text keeps its column;
    // the caret's own position is the fallback.
    Integer x = MaxInt;
    if (dir == rvcdUp || dir == rvcdDown) {
      if (TRVEditRVData* outer = OuterEditData()) x = outer->GetUpDownMovingX();
      if (x == MaxInt) {
        TRVEditRVData* data = InplaceData();
        if (data->CaretDrawItemNo >= 0 && data->CaretOffs >= 0 && data->CaretOffs < data->CharEnds->Count()) {
          x = data->CharEnds->Items(data->CaretOffs)->X;
        }
      }
    }
    const bool atStart = dir == rvcdRight || dir == rvcdDown || dir == rvcdNext;
    // Moving forward enters the next cell at its start, moving back enters it at its end. For up
    // and down this is the place kept when no X is known.
    const bool atEnd = dir == rvcdLeft || dir == rvcdUp || dir == rvcdPrev;
    // This editor closes as the next one opens: only locals are used from here on.
    table->CreateInplace(itemNo, newRow, newCol, false, atStart, atEnd, false, false);
    Integer row = -1, col = -1;
    auto* next = dynamic_cast<TRVTableInplaceEdit*>(table->GetEditedCell(row, col));
    // The caret is moved only if the editor now open really is the one for the target cell.
    if (next && row == newRow && col == newCol && x != MaxInt) {
      TRVEditRVData* data = next->InplaceData();
      Integer dItemNo = -1, dOffs = 0;
      // Going up enters at the bottom of the cell, so the search starts at the document's height;
      // going down it starts at 0, the first line.
      data->FindDrawItemForSel(x, dir == rvcdUp ? data->DocumentHeight : 0, dItemNo, dOffs, false, false, false,
                               true);
      if (dItemNo >= 0) {
        Integer item = 0, offs = 0;
        data->DrawItem2Item(dItemNo, dOffs, item, offs);
        next->SetSelectionBounds(item, offs, item, offs);
      }
    }
    return;
  }
  // There is no cell to go to. Offset 0 is the place before the table in the outer document, 1 the
  // place after it. Next and previous set neither, so Tab then leaves the editor open.
  Integer offs = -1;
  if ((FCol == 0 && dir == rvcdLeft) || (FRow == 0 && dir == rvcdUp)) offs = 0;
  // Spans count: in a table of 3 columns, a cell at column 1 spanning 2 gives 1 + 2 >= 3, so the
  // right arrow leaves the table from there.
  if (FCell && ((FCol + FCell->ColSpan() >= table->ColCount() && dir == rvcdRight) ||
                (FRow + FCell->RowSpan() >= table->RowCount() && dir == rvcdDown)))
    offs = 1;
  if (offs < 0) return;
  // Taken before the outer selection moves, since Close would cut the link to the parent.
  TWinControl* parent = Parent();
  outerData->SetSelectionBounds(itemNo, offs, itemNo, offs);
  if (auto* scroller = dynamic_cast<TRVScroller*>(parent)) scroller->SetFocusSilent();
}

// Turns an arrow that left the cell into a selection of cells: this cell becomes the starting
// point, the parent takes the focus, and the table gets the same key with Shift. If the table
// refuses to start, the editor stays open.
void TRVTableInplaceEdit::WMSelectFromCell(TMessage& Message) {
  const WPARAM key = Message.WParam;
  if (key != VK_LEFT && key != VK_UP && key != VK_RIGHT && key != VK_DOWN) return;
  if (!FTable) return;
  TRVTableItemInfo* table = FTable;
  TWinControl* parent = Parent();
  if (!table->StartSelecting(FRow, FCol, true)) return;
  // StartSelecting closed this editor: only locals from here on.
  if (table->FInplaceEditor == this) table->DestroyInplace(true);
  if (auto* scroller = dynamic_cast<TRVScroller*>(parent)) scroller->SetFocusSilent();
  // The arrow that left the cell extends the new selection in its direction.
  table->KeyDown(static_cast<Word>(key), TShiftState{ssShift});
}

void TRVTableInplaceEdit::WMCloseCellEditor() {
  if (!FTable) return;
  TRVTableItemInfo* table = FTable;
  TWinControl* parent = Parent();
  // The selection is stored while the editor still exists to be asked for it.
  table->UpdateStoredInplaceSelection();
  if (table->FInplaceEditor == this)
    table->DestroyInplace(true);
  else
    ReleaseInplaceEditor();
  // A hidden parent is not given the focus.
  if (auto* scroller = dynamic_cast<TRVScroller*>(parent); scroller && scroller->Visible())
    scroller->SetFocusSilent();
}

// ---------------------------------------------------------------------------------------------
// Mouse

namespace {
// The key flags of a mouse message for a shift state.
WPARAM RVInplaceMouseKeys(TShiftState Shift) {
  WPARAM keys = 0;
  if (Shift.Contains(ssLeft)) keys |= MK_LBUTTON;
  if (Shift.Contains(ssRight)) keys |= MK_RBUTTON;
  if (Shift.Contains(ssMiddle)) keys |= MK_MBUTTON;
  if (Shift.Contains(ssShift)) keys |= MK_SHIFT;
  if (Shift.Contains(ssCtrl)) keys |= MK_CONTROL;
  return keys;
}
LPARAM RVInplaceMousePoint(Integer X, Integer Y) {
  // Each coordinate is cut to 16 bits before packing, so a negative X does not spill into Y: X =
  // -1 and Y = 2 give 0x0002FFFF.
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(Y)) << 16) | static_cast<uint16_t>(X));
}
}  // namespace

void TRVTableInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // A selection still being made at a new press means its release never arrived here; it is ended
  // first, so that the two do not run together.
  if (Button == mbLeft && InplaceData()->State.Contains(rvstMakingSelection))
    MouseUp(mbLeft, Shift, X, Y);
  RUrozEzadEdit::MouseDown(Button, Shift, X, Y);
  // The inherited press may have closed the editor or cut its links.
  if (Button != mbLeft || FClosed || !FTable || !FRVData) return;
  TCustomRVData* absRoot = FRVData->GetAbsoluteRootData();
  // A press that may begin a drag of the selected content must not begin a selection of cells as
  // well.
  if (absRoot && absRoot->State.Contains(rvstStartingDragDrop)) return;
  if (FTable->StartSelecting(FRow, FCol, false))
    if (auto* outer = dynamic_cast<TCustomVazeVeda*>(FRVData->GetParentControl())) outer->ActivateScrollTimer(false);
}

void TRVTableInplaceEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TRVEditRVData* data = InplaceData();
  // The button is up but the selection is still open: the release went elsewhere, so it is made up
  // for here.
  if (!Shift.Contains(ssLeft) && data->State.Contains(rvstMakingSelection)) MouseUp(mbLeft, Shift, X, Y);
  // While cells are being selected, the outer control must follow the mouse too. Adding Left and
  // Top turns the point into the parent's coordinates: with the editor at Left 100, X = -5 arrives
  // as 95.
  if (Shift.Contains(ssLeft) && FTable && FTable->FMakingSelection && !FClosed)
    if (auto* outer = dynamic_cast<TCustomVazeVeda*>(FRVData ? FRVData->GetParentControl() : nullptr))
      outer->Perform(WM_MOUSEMOVE, RVInplaceMouseKeys(Shift), RVInplaceMousePoint(X + Left(), Y + Top()));
  // The outer control's handling of the move may have closed this editor.
  if (!FClosed) RUrozEzadEdit::MouseMove(Shift, X, Y);
}

void TRVTableInplaceEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if ((Button == mbLeft || Button == mbRight) && HandleAllocated() && GetCapture() == WindowHandle())
    ReleaseCapture();
  RUrozEzadEdit::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || FClosed || !FTable || !FTable->FMakingSelection) return;
  auto* outer = dynamic_cast<TCustomVazeVeda*>(FRVData ? FRVData->GetParentControl() : nullptr);
  if (!outer) return;
  // The outer handler is set aside while the release is replayed there, so that the replay does
  // not call it. It is put back on an exception too.
  TRVMouseEvent saved = std::move(outer->FOnRVMouseUp);
  outer->FOnRVMouseUp = nullptr;
  try {
    outer->Perform(WM_LBUTTONUP, RVInplaceMouseKeys(Shift), RVInplaceMousePoint(X + Left(), Y + Top()));
  } catch (...) {
    outer->FOnRVMouseUp = std::move(saved);
    throw;
  }
  outer->FOnRVMouseUp = std::move(saved);
  // Handling the release may have closed this editor, after which its state is no longer of use.
  if (FClosed) return;
  if (InplaceData()->State.Contains(rvstCompletelySelected)) {
    // Posted because the mouse handler is still running; WMCloseCellEditor then stores the
    // selection and closes the editor.
    if (HandleAllocated()) PostMessage(WindowHandle(), WM_RVCLOSECELLEDITOR, 0, 0);
  } else {
    SelectCompletely(false);
  }
}

void TRVTableInplaceEdit::Click() {
  RUrozEzadEdit::Click();
  auto data = std::make_unique<TRVClickMessageData>();
  data->Event = rvetClick;
  // Being posted, the event is handled after this click is finished, when its handler may close
  // the cell editor without harm to the code running here.
  PostToRoot(std::move(data));
}

void TRVTableInplaceEdit::DragDrop(TObject* Source, Integer X, Integer Y) { PostDragEvent(rvetDragDrop, Source, X, Y); }

void TRVTableInplaceEdit::DoEndDrag(TObject* Target, Integer X, Integer Y) { PostDragEvent(rvetEndDrag, Target, X, Y); }

void TRVTableInplaceEdit::PostDragEvent(Integer Event, TObject* Obj, Integer X, Integer Y) {
  auto data = std::make_unique<TRVDNDMessageData>();
  data->Event = static_cast<TRVEventType>(Event);
  data->Obj = Obj;
  // Converted now, while the editor still has its place: by the time the message is handled it may
  // have moved or closed.
  const TPoint p = PointInRootControl(X, Y);
  data->X = p.X;
  data->Y = p.Y;
  PostToRoot(std::move(data));
}

void TRVTableInplaceEdit::PostToRoot(std::unique_ptr<TObject> Data) {
  TCustomRVData* root = FRVData ? FRVData->GetAbsoluteRootData() : nullptr;
  auto* control = dynamic_cast<TWinControl*>(root ? root->GetParentControl() : nullptr);
  // If the root has no window, the data is freed with the pointer and the event is dropped.
  if (control && control->HandleAllocated()) PostObjectMessage(control->WindowHandle(), WM_RVEVENT, 0, std::move(Data));
}

TPoint TRVTableInplaceEdit::PointInRootControl(Integer X, Integer Y) {
  TCustomRVData* root = FRVData ? FRVData->GetAbsoluteRootData() : nullptr;
  auto* control = dynamic_cast<TControl*>(root ? root->GetParentControl() : nullptr);
  // Going through the screen counts the offsets of all windows in between, so it also holds for
  // editors nested several deep. Without a root control the point stays in this window's
  // coordinates.
  TPoint p = ClientToScreen(TPoint(X, Y));
  return control ? control->ScreenToClient(p) : TPoint(X, Y);
}

bool TRVTableInplaceEdit::StartPanning() {
  // The root editor pans, not the cell editor.
  TCustomRVData* root = FRVData ? FRVData->GetAbsoluteRootData() : nullptr;
  auto* rootEditor = dynamic_cast<TCustomVazeVedaEdit*>(root ? root->GetParentControl() : nullptr);
  if (!rootEditor || !rootEditor->ControlStyle().Contains(csPannable) || rootEditor->ComponentState().Contains(TComponentStateFlag::csDestroying) ||
      TPanningWindow::Active() || rootEditor->RVData->IsDragging())
    return false;
  auto panning = std::make_unique<TPanningWindow>();
  // A pan that does not start is freed on return, and the false lets WndProc pass the click on to
  // the inherited handling.
  if (!panning->StartPanning(rootEditor)) return false;
  panning.release();  // it frees itself when the pan ends
  Application()->CancelHint();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Scrolling and painting

void TRVTableInplaceEdit::SetVPos(Integer p, bool Redraw) {
  // Without normal scrolling the editor does not scroll its own content; ShowRectangle asks the
  // root document to scroll instead.
  if (!NormalScrolling) return;
  // Moving the painted pixels would bring what was left unpainted into view, or move the grid
  // lines the editor draws over its content along with it: all is painted again instead.
  TPenStyle penStyle;
  TColor penColor;
  // True only when the full redraw is switched on here, so one that was already on is not switched
  // off at the end.
  const bool redrawn = (FPaintedShownOnly || GridPen(penStyle, penColor)) && !FullRedraw();
  if (redrawn) SetFullRedraw(true);
  try {
    RUrozEzadEdit::SetVPos(p, Redraw);
  } catch (...) {
    if (redrawn) SetFullRedraw(false);
    throw;
  }
  if (redrawn) SetFullRedraw(false);
}

void TRVTableInplaceEdit::RefreshAfterScroll(bool Repaint) {
  if (FTransparent) RUrozEzadEdit::RefreshAfterScroll(Repaint);
}

void TRVTableInplaceEdit::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // Compared before the inherited call, which changes Width and Height.
  const bool resized = AWidth != Width() || AHeight != Height();
  RUrozEzadEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Without a window no size message arrives, so the text is laid out for the new size here.
  if (resized && !HandleAllocated() && FCell && !FClosed) Format();
  if (!HandleAllocated()) return;
  // When the height crosses that of the cell, the top grid line appears or goes, and the picture
  // on screen is out of date.
  if (GridEdgesMoved()) Invalidate();
  // The editors nested in this one move with its window and are not placed again: what the
  // windows around them show of them changes all the same.
  for (TCustomVazeVedaEdit* e = this; e; e = e->InplaceEditEditor())
    if (auto* cellEditor = dynamic_cast<TRVTableInplaceEdit*>(e)) cellEditor->PaintWhatCameIntoView();
}

void TRVTableInplaceEdit::PaintWhatCameIntoView() {
  if (!FPaintedShownOnly || !HandleAllocated()) return;
  const TRect shown = ShownPart();
  // Repaints as soon as one edge reaches beyond what is known painted: with rows 0 to 300 painted
  // and 100 to 400 showing, 400 > 300 calls for it. A part lying wholly inside costs nothing.
  if (shown.Left < FShownWhenPainted.Left || shown.Top < FShownWhenPainted.Top ||
      shown.Right > FShownWhenPainted.Right || shown.Bottom > FShownWhenPainted.Bottom) {
    FPaintedShownOnly = false;
    Invalidate();
  }
}

// Cuts the client area by the client area of each window around it, in this window's coordinates.
// With this origin at screen row 50 and a parent's at 200, 300 high, rows 150 to 450 remain. If
// nothing shows, the result can have its right edge left of its left one, or its bottom above its
// top.
TRect TRVTableInplaceEdit::ShownPart() {
  TRect r(0, 0, ClientWidth(), ClientHeight());
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  for (TWinControl* p = Parent(); p && r.Left < r.Right && r.Top < r.Bottom; p = p->Parent()) {
    const TPoint o = p->ClientToScreen(TPoint(0, 0));
    const Integer left = o.X - origin.X, top = o.Y - origin.Y;
    r = TRect(std::max(r.Left, left), std::max(r.Top, top), std::min(r.Right, left + p->ClientWidth()),
              std::min(r.Bottom, top + p->ClientHeight()));
  }
  return r;
}

bool TRVTableInplaceEdit::GridEdgesMoved() {
  TPenStyle penStyle;
  TColor penColor;
  return FCell && GridPen(penStyle, penColor) && FPaintedTopGridEdge != (Height() >= FCell->Height());
}

// Also serves as a plain question whether there are lines to draw. PenStyle and PenColor are set
// only once the earlier tests are passed, so they are of use only when the answer is true.
bool TRVTableInplaceEdit::GridPen(TPenStyle& PenStyle, TColor& PenColor) {
  // Without cell borders the grid lines of the cell are the editor's to draw over its content.
  if (!FTable || !FCell || FClosed || FTable->CellBorderWidth() >= 1 || !Style()) return false;
  TCustomRVData* root = FRVData ? FRVData->GetAbsoluteRootData() : nullptr;
  auto* rootViewer = dynamic_cast<TCustomVazeVeda*>(root ? root->GetParentControl() : nullptr);
  if (!rootViewer || !rootViewer->Options().Contains(rvoShowGridLines)) return false;
  const bool readOnly = GetReadOnly();
  PenStyle = readOnly ? Style()->GridReadOnlyStyle() : Style()->GridStyle();
  PenColor = readOnly ? Style()->GridReadOnlyColor() : Style()->GridColor();
  return PenStyle != psClear && PenColor != clNone;
}

void TRVTableInplaceEdit::Paint() {
  // Only what the windows around the editor show is painted (a long cell's editor reaches far
  // beyond them, and a keystroke repaints it whole); the rest is painted once it comes into view.
  const TRect shown = ShownPart();
  const TRect clip = Canvas()->GetClipRect();
  if (clip.Left < shown.Left || clip.Top < shown.Top || clip.Right > shown.Right || clip.Bottom > shown.Bottom) {
    // What is known painted: what every such paint since the editor was last painted whole
    // showed.
    const TRect& was = FShownWhenPainted;
    // Only the common part of such paints is kept, since what one of them left out may be stale:
    // after showing rows 0 to 300 and then 100 to 400, just 100 to 300 count as painted.
    FShownWhenPainted = !FPaintedShownOnly ? shown
                                           : TRect(std::max(was.Left, shown.Left), std::max(was.Top, shown.Top),
                                                   std::min(was.Right, shown.Right), std::min(was.Bottom, shown.Bottom));
    FPaintedShownOnly = true;
    // ShownPart may return an inverted rectangle when nothing shows; the maxima make it an empty
    // one, so that nothing is painted.
    IntersectClipRect(Canvas()->GetHandle(), shown.Left, shown.Top, std::max(shown.Left, shown.Right),
                      std::max(shown.Top, shown.Bottom));
  }
  RUrozEzadEdit::Paint();
  TPenStyle penStyle;
  TColor penColor;
  if (!GridPen(penStyle, penColor)) return;
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(penStyle);
  canvas->Pen()->SetColor(penColor);
  canvas->Brush()->SetStyle(bsClear);
  const Integer w = ClientWidth(), h = ClientHeight();
  // Kept for GridEdgesMoved, which compares it with the heights after the next move or resize.
  FPaintedTopGridEdge = Height() >= FCell->Height();
  if (FPaintedTopGridEdge) {
    canvas->Rectangle(0, 0, w, h);
    return;
  }
  // Content moved down by the cell's alignment: the top edge is the table's.
  canvas->MoveTo(0, 0);
  // LineTo leaves out its end point, so drawing to h covers the last row, h - 1.
  canvas->LineTo(0, h);
  canvas->MoveTo(w - 1, 0);
  canvas->LineTo(w - 1, h);
  canvas->MoveTo(0, h - 1);
  canvas->LineTo(w, h - 1);
}
