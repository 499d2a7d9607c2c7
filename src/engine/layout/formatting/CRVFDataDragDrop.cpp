// Dragging the selection out of a document and the drop caret: every document but the absolute
// root asks the root, which owns the drop source and (in an editor) the caret's information.
#include "CRVFData.h"
#include "Graphics.h"
#include "RVDragDrop.h"
#include "RVGrIn.h"
#include "RVStyle.h"

// ---------------------------------------------------------------------------------------------
// Forwarders to the absolute root (which overrides them); a root without an override has no drag.

TRVDragDropCaretInfo* TCustomRVFormattedData::GetDragDropCaretInfo() {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  return root && root != this ? root->GetDragDropCaretInfo() : nullptr;
}

bool TCustomRVFormattedData::IsDragging() {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  return root && root != this && root->IsDragging();
}

bool TCustomRVFormattedData::CreateDropSourceForDrag(IRVDropSource*& DropSource, Integer& OKEffect) {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  return root && root != this && root->CreateDropSourceForDrag(DropSource, OKEffect);
}

void TCustomRVFormattedData::ReleaseDropSource(bool DeleteSelection) {
  TCustomRVFormattedData* root = AbsoluteRootFormatted();
  if (root && root != this) root->ReleaseDropSource(DeleteSelection);
}

// ---------------------------------------------------------------------------------------------
// The drag

void TCustomRVFormattedData::DoDrag() {
  State.Exclude(rvstStartingDragDrop);
  State.Include(rvstCanDragDropDeleteSelection);
  IRVDropSource* made = nullptr;
  Integer okEffect = 0;
  if (!CreateDropSourceForDrag(made, okEffect)) return;
  auto* source = dynamic_cast<TRVDropSource*>(made);
  DWORD effect = DROPEFFECT_NONE;
  // Held for the drag: the desktop may keep the data object longer, and its reference keeps the
  // source alive until it lets go.
  if (source) source->AddRef();
  try {
    if (source) DoDragDrop(source, source, static_cast<DWORD>(okEffect), &effect);
  } catch (...) {
    ReleaseDropSource(false);
    if (source) source->Release();
    throw;
  }
  ReleaseDropSource(effect == DROPEFFECT_MOVE && State.Contains(rvstCanDragDropDeleteSelection));
  if (source) source->Release();
}

// ---------------------------------------------------------------------------------------------
// The drop caret

void TCustomRVFormattedData::SetDragDropCaret(Integer ItemNo, Integer Offs) {
  TRVDragDropCaretInfo* info = GetDragDropCaretInfo();
  if (!info) return;
  info->RVData = this;
  info->ItemNo = ItemNo;
  info->ItemOffs = Offs;
  Integer x = 0, top = 0, bottom = 0;
  GetCoordsOf(ItemNo, Offs, x, top, bottom);
  info->X = x;
  info->Y = top;
  info->Height = bottom - top;
}

void TCustomRVFormattedData::SetDragDropCaretTo(Integer X, Integer Y) {
  TCanvas* canvas = GetCanvas();
  DrawDragDropCaret(canvas, false);
  TCustomRVData* data = nullptr;
  Integer itemNo = -1, offs = 0;
  bool onFrame = false;
  GetItemAtEx(X + GetHOffs(), Y + GetVOffs(), data, itemNo, offs, false, false, onFrame, false, true);
  if (itemNo >= 0)
    if (auto* found = dynamic_cast<TCustomRVFormattedData*>(data)) found->SetDragDropCaret(itemNo, offs);
  DrawDragDropCaret(canvas, false);
  if (onFrame) return;
  if (TRVDragDropCaretInfo* info = GetDragDropCaretInfo(); info && info->RVData)
    info->RVData->ShowRectangle(info->X, info->Y, 1, info->Height);
}

void TCustomRVFormattedData::RemoveDragDropCaret() { DrawDragDropCaret(GetCanvas(), false); }

void TCustomRVFormattedData::DrawDragDropCaret(TCanvas* Canvas, bool OnlyForSelf) {
  TRVDragDropCaretInfo* info = GetDragDropCaretInfo();
  if (!info || !info->RVData || !Canvas) return;
  if (info->RVData != this) {
    // The document that holds the caret draws it in its own place, once.
    if (!OnlyForSelf) info->RVData->DrawDragDropCaret(info->RVData->GetCanvas(), true);
    return;
  }
  TRVStyle* style = GetRVStyle();
  if (!style) return;
  ResetSubCoords();
  TRVDocTransformScope transform(this, Canvas, 0, 0, rvtrbRecursive, -1);
  TPen* pen = Canvas->Pen();
  pen->SetMode(pmNot);
  pen->SetWidth(1);
  Canvas->Brush()->SetStyle(bsClear);
  pen->SetStyle(psDot);
  Integer ox = 0, oy = 0;
  GetOrigin(ox, oy);
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) {
    ox -= root->GetHOffs();
    oy -= root->GetVOffs();
  }
  style->GraphicInterface()->LineDragDropCaret(Canvas, info->X + ox, info->Y + oy, info->Y + info->Height + oy);
  pen->SetStyle(psSolid);
  pen->SetMode(pmCopy);
}
