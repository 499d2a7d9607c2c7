// The cell editor's document: it stands in for the edited cell, so every question about its
// place among the documents, its rotation, line order and what lies behind it goes to the cell.
#include <algorithm>

#include "Graphics.h"
#include "RVBack.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "RVTableLayout.h"
#include "RVViewerLink.h"
#include "WinUser.h"

TRVTableInplaceEdit* TRVTableInplaceRVData::Editor() const { return dynamic_cast<TRVTableInplaceEdit*>(FVazeVeda); }

TRVTableCellData* TRVTableInplaceRVData::Cell() const {
  TRVTableInplaceEdit* editor = Editor();
  return editor ? editor->FCell : nullptr;
}

// ---- the tree

TCustomRVData* TRVTableInplaceRVData::GetSourceRVData() {
  TRVTableCellData* cell = Cell();
  return cell ? static_cast<TCustomRVData*>(cell) : this;
}

void TRVTableInplaceRVData::GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) {
  if (TRVTableCellData* cell = Cell()) {
    cell->GetParentInfo(ParentItemNo, Location);
    return;
  }
  TRVEditRVData::GetParentInfo(ParentItemNo, Location);
}

TCustomRVData* TRVTableInplaceRVData::GetAbsoluteParentData() {
  TRVTableCellData* cell = Cell();
  return cell ? cell->GetAbsoluteParentData() : nullptr;
}

TCustomRVData* TRVTableInplaceRVData::GetAbsoluteRootData() {
  TRVTableCellData* cell = Cell();
  // Before the editor is bound to a cell the document is a root of its own.
  return cell ? cell->GetAbsoluteRootData() : this;
}

TRVDocRotation TRVTableInplaceRVData::GetRotation() {
  TRVTableCellData* cell = Cell();
  return cell ? cell->GetRotation() : rvrotNone;
}

bool TRVTableInplaceRVData::UseVerticalFonts() {
  TRVTableCellData* cell = Cell();
  return cell && cell->UseVerticalFonts();
}

TRVSoftPageBreakList* TRVTableInplaceRVData::GetSoftPageBreaks() {
  TRVTableCellData* cell = Cell();
  return cell ? cell->GetSoftPageBreaks() : nullptr;
}

bool TRVTableInplaceRVData::IsLineOrderReversed() {
  TRVTableCellData* cell = Cell();
  return cell && cell->IsLineOrderReversed();
}

// ---- sizes and places

void TRVTableInplaceRVData::NotifyLayoutHostBeforeFormat() {
  TRVEditRVData::NotifyLayoutHostBeforeFormat();
  // A format here changes what this document measures: the tables that hold it, up the chain of
  // cell editors, measure again in the documents that hold them. Asked before those documents
  // are laid out again (the root's layout of renewed numbers after an undo here), a memo told
  // nothing would answer the table's old minimum.
  TRVTableInplaceEdit* editor = Editor();
  while (editor) {
    TRVTableItemInfo* table = editor->FTable;
    TCustomRVFormattedData* outer = editor->FRVData;
    TRVMinDocWidthMemo* memo = outer ? outer->MinDocWidthMemo() : nullptr;
    if (!table || !memo) return;
    if (const Integer itemNo = table->GetMyItemNo(); itemNo >= 0) memo->ItemsFormatted(itemNo, itemNo, 0);
    auto* outerInplace = dynamic_cast<TRVTableInplaceRVData*>(outer);
    editor = outerInplace ? outerInplace->Editor() : nullptr;
  }
}

bool TRVTableInplaceRVData::GetItemBackground(Integer ItemNo, const TRect& R, bool MakeImageRect, TColor& Color,
                                              TBitmap*& bmp, bool& UseBitmap, TRVGraphicInterface* GraphicInterface,
                                              bool AllowThumbnails, bool Printing, Integer LocalPageNo) {
  // The items are the cell's while the editor is open: the cell knows what lies behind them.
  if (TRVTableCellData* cell = Cell())
    return cell->GetItemBackground(ItemNo, R, MakeImageRect, Color, bmp, UseBitmap, GraphicInterface, AllowThumbnails,
                                   Printing, LocalPageNo);
  return TRVEditRVData::GetItemBackground(ItemNo, R, MakeImageRect, Color, bmp, UseBitmap, GraphicInterface,
                                          AllowThumbnails, Printing, LocalPageNo);
}

TRVUnicodeString TRVTableInplaceRVData::GetItemHint(TCustomRVData* RVData, Integer ItemNo,
                                                    const TRVUnicodeString& UpperRVDataHint) {
  if (TRVTableCellData* cell = Cell()) return cell->GetItemHint(RVData, ItemNo, UpperRVDataHint);
  return TRVEditRVData::GetItemHint(RVData, ItemNo, UpperRVDataHint);
}

// ---- sizes and places

void TRVTableInplaceRVData::GetOriginEx(Integer& ALeft, Integer& ATop) {
  TRVTableCellData* cell = Cell();
  if (!cell) {
    TRVEditRVData::GetOriginEx(ALeft, ATop);
    return;
  }
  cell->GetOriginEx(ALeft, ATop);
  ALeft -= cell->GetCellHPadding();
  ATop -= cell->GetCellVPadding();
}

void TRVTableInplaceRVData::GetPrerotatedSize(Integer& W, Integer& H) {
  if (TRVTableCellData* cell = Cell()) {
    W = cell->Width();
    H = cell->Height();
    return;
  }
  TRVEditRVData::GetPrerotatedSize(W, H);
}

Integer TRVTableInplaceRVData::GetWidthRot() {
  // The window lies where the cell shows: a document around the cell turned by a quarter turns
  // the window too, as wide as the cell is high, while the cell lays its lines out at its own
  // width.
  TRVTableCellData* cell = Cell();
  if (!cell) return TRVEditRVData::GetWidthRot();
  return IsVerticalText() ? cell->Height() : cell->Width();
}

void TRVTableInplaceRVData::SetDocumentAreaSize(Integer Width, Integer Height, bool UpdateH, bool AllowEvents) {
  TRVEditRVData::SetDocumentAreaSize(Width, Height, UpdateH, AllowEvents);
  // Only a new size concerns the table: the same size set again after each keystroke would
  // lay the whole table out again for nothing.
  if (Width != FAreaWidth || Height != FAreaHeight) resized = true;
  FAreaWidth = Width;
  FAreaHeight = Height;
}

void TRVTableInplaceRVData::ShowRectangle(Integer Left, Integer Top, Integer Width, Integer Height) {
  TRVTableInplaceEdit* editor = Editor();
  if (!editor || editor->NormalScrolling) {
    TRVEditRVData::ShowRectangle(Left, Top, Width, Height);
    return;
  }
  auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
  if (!root || root == this) return;
  TRect r(Left, Top, Left + Width, Top + Height);
  RotateRectFromDocToScreen(r, rvtrbAbsRoot);
  root->ShowRectangle(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

Integer TRVTableInplaceRVData::GetHOffs() {
  if (DrawOnParentMode)
    if (TRVTableCellData* cell = Cell()) return cell->GetHOffs() + cell->GetCellHPadding();
  return TRVEditRVData::GetHOffs();
}

Integer TRVTableInplaceRVData::GetVOffs() {
  if (DrawOnParentMode)
    if (TRVTableCellData* cell = Cell()) return cell->GetVOffs() + cell->GetCellVPadding();
  return TRVEditRVData::GetVOffs();
}

// ---- painting

TRVBackground* TRVTableInplaceRVData::GetBackground() {
  TRVTableCellData* cell = Cell();
  if (cell && !cell->State.Contains(rvstCompletelySelected) && cell->Background() && !cell->Background()->Empty())
    return cell->Background();
  return TRVEditRVData::GetBackground();
}

void TRVTableInplaceRVData::DrawBackground(TCanvas* Canvas, const TRect& R, TRVGraphicInterface* GraphicInterface,
                                           bool AllowThumbnails, bool Printing) {
  TRVTableInplaceEdit* editor = Editor();
  TRVTableCellData* cell = Cell();
  TRVTableItemInfo* table = editor ? editor->FTable : nullptr;
  TRVStyle* style = GetRVStyle();
  if (!editor || !cell || !table || !style) {
    TRVEditRVData::DrawBackground(Canvas, R, GraphicInterface, AllowThumbnails, Printing);
    return;
  }
  if (!GraphicInterface) GraphicInterface = style->GraphicInterface();
  const bool selected = cell->State.Contains(rvstCompletelySelected);
  if (!selected && table->IsCellTransparent(editor->FRow, editor->FCol)) {
    // What lies under the cell shows through: the table's own painting of that place, then the
    // cell's picture or its colour with its opacity.
    table->DrawBackgroundUnderCell(Canvas, cell, TRect(0, 0, editor->ClientWidth(), editor->ClientHeight()),
                                   GraphicInterface, AllowThumbnails);
    const TColor cellColor = cell->GetCellColor();
    if (cell->Background() && !cell->Background()->Empty()) {
      cell->Background()->Draw(Canvas, R, GetHOffs(), GetVOffs() + cell->GetExtraVOffs(), 0, 0, cell->Width(),
                              cell->Height(), cellColor, cell->Opacity(), false, false, GraphicInterface, this, cell,
                              AllowThumbnails, style, GetPixelsPerInch());
    } else if (cellColor != clNone && cell->Opacity() > 0) {
      GraphicInterface->FillRectAlpha(Canvas, TRect(0, 0, editor->ClientWidth(), editor->ClientHeight()),
                                      ColorToRGB(cellColor), RVOpacityToAlpha(cell->Opacity()));
    }
  } else {
    TRVBackground none(false, nullptr);
    TRVBackground* background = !selected && cell->Background() ? cell->Background() : &none;
    background->Draw(Canvas, R, GetHOffs(), GetVOffs(), 0, 0, GetWidth(), GetHeight(), GetActualColor(editor->Color()),
                     cell->Opacity(), false, false, GraphicInterface, this, cell, AllowThumbnails, style,
                     GetPixelsPerInch());
  }
  if (cell->HasExtraBackground())
    cell->DrawExtraBackground(Canvas, R, Printing, false, nullptr, GetPixelsPerInch(), nullptr, false, -1);
}

void TRVTableInplaceRVData::PaintTo(TCanvas* Canvas, const TRect& AClipRect, bool StrictTop, bool StrictBottom,
                                    bool InplaceOnMainCanvas, bool PrintMode, bool UseWordPainters,
                                    Integer ExtraXOffs, Integer ExtraYOffs, Integer MinDItemNo, Integer MaxDItemNo,
                                    TRVMultiDrawItemPart* MinItemPart, TRVMultiDrawItemPart* MaxItemPart,
                                    bool ForMetafile) {
  const bool rotated = !DrawOnParentMode && GetRotation() != rvrotNone;
  TRVStoreDocTransform transform;
  // The lines are drawn less the clip's corner along the document's axes, while the canvas has the
  // corner at its origin along the screen's: the turn takes the corner as it takes the scroll
  // offsets (a part of the editor repainted alone lands where a whole paint puts it).
  if (rotated) PrepareTransform(Canvas, transform, AClipRect.Left, AClipRect.Top, rvtrbLocal, -1);
  try {
    TRVEditRVData::PaintTo(Canvas, AClipRect, StrictTop, StrictBottom, InplaceOnMainCanvas, PrintMode, UseWordPainters,
                           ExtraXOffs, ExtraYOffs, MinDItemNo, MaxDItemNo, MinItemPart, MaxItemPart, ForMetafile);
  } catch (...) {
    if (rotated) RestoreTransform(Canvas, transform);
    throw;
  }
  if (rotated) RestoreTransform(Canvas, transform);
}

Integer TRVTableInplaceRVData::GetTransformedY(Integer Y, Integer LineTopY, Integer LineBottomY) {
  return IsLineOrderReversed() ? RVTableReversedY(*this, Y, LineTopY, LineBottomY) : Y;
}

Integer TRVTableInplaceRVData::GetTransformedDItemTop(Integer DrawItemNo) {
  if (!IsLineOrderReversed()) return TRVEditRVData::GetTransformedDItemTop(DrawItemNo);
  return RVTableReversedDItemTop(*this, DrawItemNo, false);
}

Integer TRVTableInplaceRVData::GetTransformedDItemObjectTop(Integer DrawItemNo) {
  if (!IsLineOrderReversed()) return TRVEditRVData::GetTransformedDItemObjectTop(DrawItemNo);
  return RVTableReversedDItemTop(*this, DrawItemNo, true);
}

// ---- hyperlinks and events

Integer TRVTableInplaceRVData::BuildJumpsInfo(bool IgnoreReadOnly) {
  // The hyperlinks are numbered with the outer document's, through the table.
  TRVTableInplaceEdit* editor = Editor();
  if (auto* outer = editor ? dynamic_cast<TRVEditRVData*>(editor->FRVData) : nullptr) outer->BuildJumpsInfo(IgnoreReadOnly);
  return -100;
}

void TRVTableInplaceRVData::ClearJumpsInfo() {
  TRVTableInplaceEdit* editor = Editor();
  if (auto* outer = editor ? dynamic_cast<TRVEditRVData*>(editor->FRVData) : nullptr) outer->ClearJumpsInfo();
  TRVEditRVData::ClearJumpsInfo();
}

void TRVTableInplaceRVData::DoRVDblClick(const TRVUnicodeString& ClickedWord, Integer StyleNo) {
  TCustomRVData* root = GetAbsoluteRootData();
  auto* control = dynamic_cast<TWinControl*>(root && root != this ? root->GetParentControl() : nullptr);
  if (!control || !control->HandleAllocated()) return;
  auto data = std::make_unique<TRVDblClickMessageData>();
  data->Event = rvetRVDblClick;
  data->ClickedWord = ClickedWord;
  data->StyleNo = StyleNo;
  PostObjectMessage(control->WindowHandle(), WM_RVEVENT, 0, std::move(data));
}
