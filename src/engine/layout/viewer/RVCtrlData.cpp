#include "RVCtrlData.h"

#include <vector>

#include "Forms.h"
#include "Graphics.h"
#include "RVBack.h"
#include "RVDataRootProps.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVStyle.h"
#include "WinGdi.h"
#include "WinPictures.h"

RV_IMPLEMENT_CLASS(TRVControlData, TCustomRVFormattedData)

// The bitmaps of the two latest buffered paints of a window's document that were small enough to
// keep. Typing repaints a band of a few lines, of one size again and again (and its undo another):
// making a bitmap, its context and the context's painter for each of those paints cost more than
// clearing the band and copying it to the window. A kept bitmap is taken by a paint of its size or
// smaller on the same kind of device (the part it uses blackened as a new bitmap is, drawing
// clipped to it), and a new one is made a little larger than asked, so that the bands of typing,
// which start where the typed character goes, fit it again; one paint at a time uses them (a
// paint inside a paint makes its own).
struct TRVPaintBuffers {
  // A bitmap of the device's kind selected into a memory context, kept between paints.
  struct TKept {
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ OldBitmap = nullptr;
    Integer Width = 0, Height = 0, Bits = 0;
    ~TKept() {
      if (DC) {
        SelectObject(DC, OldBitmap);
        DeleteDC(DC);
      }
      if (Bitmap) DeleteObject(Bitmap);
    }
  };
  static constexpr Int64 kMaxPixels = 1 << 18;
  std::unique_ptr<TKept> Slots[2];  // the latest first
  bool Busy = false;

  // Blacken: whether the bitmap of a paint taken again is blackened as a new one is (a paint
  // whose background covers every pixel need not).
  TKept* Take(HDC Target, Integer Width, Integer Height, bool Blacken) {
    if (Busy || Width <= 0 || Height <= 0 || Int64(Width) * Height > kMaxPixels || GetObjectType(Target) != OBJ_DC)
      return nullptr;
    const Integer bits = GetDeviceCaps(Target, BITSPIXEL);
    auto fits = [&](const std::unique_ptr<TKept>& b) {
      return b && b->Width >= Width && b->Height >= Height && b->Bits == bits;
    };
    if (!fits(Slots[0]) && fits(Slots[1])) std::swap(Slots[0], Slots[1]);
    if (fits(Slots[0])) {
      if (Blacken) PatBlt(Slots[0]->DC, 0, 0, Width, Height, BLACKNESS);
    } else {
      // Room for bands a little wider or higher (kept within the limit).
      Integer w = (Width + 63) / 64 * 64, h = (Height + 15) / 16 * 16;
      if (Int64(w) * h > kMaxPixels) {
        w = Width;
        h = Height;
      }
      auto b = std::make_unique<TKept>();
      b->DC = CreateCompatibleDC(nullptr);
      b->Bitmap = CreateCompatibleBitmap(Target, w, h);
      if (!b->DC || !b->Bitmap) return nullptr;
      b->OldBitmap = SelectObject(b->DC, b->Bitmap);
      b->Width = w;
      b->Height = h;
      b->Bits = bits;
      Slots[1] = std::move(b);
      std::swap(Slots[0], Slots[1]);
    }
    Busy = true;
    return Slots[0].get();
  }
};

TRVControlData::TRVControlData() = default;
TRVControlData::~TRVControlData() = default;

namespace {

// Erases the focus rectangle and the drop caret for its life and draws them again when it ends,
// however it ends, so that the XOR images stay paired.
class TFocusRectScope {
 public:
  TFocusRectScope(TRVControlData* Data, TCanvas* Canvas) : FData(Data), FCanvas(Canvas) {
    FData->DrawFocusedRect(FCanvas);
    FData->DrawDragDropCaret(FCanvas, false);
  }
  ~TFocusRectScope() {
    try {
      FData->DrawDragDropCaret(FCanvas, false);
      FData->DrawFocusedRect(FCanvas);
    } catch (...) {
    }
  }
  TFocusRectScope(const TFocusRectScope&) = delete;
  TFocusRectScope& operator=(const TFocusRectScope&) = delete;

 private:
  TRVControlData* FData;
  TCanvas* FCanvas;
};

// The off-screen bitmap of a buffered paint: a memory context (with the document's palette) that
// draws the clip box R at R's own coordinates. Every device object goes back and is deleted when
// it ends, or, for a bitmap that the document keeps (see TRVPaintBuffers), the context is put back
// as it was made.
class TPaintBuffer {
 public:
  TPaintBuffer(HDC Target, const TRect& R, HPALETTE Palette, TRVPaintBuffers* Kept, bool Covered) {
    if (Kept && !Palette && (FKept = Kept->Take(Target, R.Width(), R.Height(), !Covered))) {
      FKeeper = Kept;
      FDC = FKept->DC;
      FSavedLevel = SaveDC(FDC);
      // Nothing is drawn beyond the part of a larger bitmap that the paint uses.
      if (FKept->Width != R.Width() || FKept->Height != R.Height()) IntersectClipRect(FDC, 0, 0, R.Width(), R.Height());
    } else {
      FDC = CreateCompatibleDC(nullptr);
      FBitmap = CreateCompatibleBitmap(Target, R.Width(), R.Height());
      FOldBitmap = SelectObject(FDC, FBitmap);
      if (Palette) {
        FOldPalette = SelectPalette(FDC, Palette, FALSE);
        FPaletteSelected = true;
        RealizePalette(FDC);
      }
    }
    // The painting puts the clip rectangle's top-left corner at the bitmap's origin itself.
    FCanvas = std::make_unique<TCanvas>();
    FCanvas->SetHandle(FDC);
  }
  ~TPaintBuffer() {
    if (FCanvas) FCanvas->SetHandle(nullptr);
    FCanvas.reset();
    if (FKept) {
      RestoreDC(FDC, FSavedLevel);
      FKeeper->Busy = false;
      return;
    }
    if (FPaletteSelected) SelectPalette(FDC, FOldPalette, TRUE);
    SelectObject(FDC, FOldBitmap);
    DeleteDC(FDC);
    DeleteObject(FBitmap);
  }
  TPaintBuffer(const TPaintBuffer&) = delete;
  TPaintBuffer& operator=(const TPaintBuffer&) = delete;
  TCanvas* Canvas() const { return FCanvas.get(); }
  HDC DC() const { return FDC; }

 private:
  HDC FDC = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  HPALETTE FOldPalette = nullptr;
  bool FPaletteSelected = false;
  TRVPaintBuffers* FKeeper = nullptr;
  TRVPaintBuffers::TKept* FKept = nullptr;
  int FSavedLevel = 0;
  std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Focus

void TRVControlData::AdjustFocus(Integer NewFocusedItemNo, TCustomRVData* TopLevelRVData, Integer TopLevelItemNo) {
  if (TopLevelFocusedRVData && TopLevelFocusedItemNo >= 0 && TopLevelFocusedItemNo < TopLevelFocusedRVData->ItemCount())
    TopLevelFocusedRVData->GetItem(TopLevelFocusedItemNo)->ClearFocus();
  TCustomRVFormattedData::AdjustFocus(NewFocusedItemNo, TopLevelRVData, TopLevelItemNo);
  TopLevelFocusedRVData = dynamic_cast<TCustomRVFormattedData*>(TopLevelRVData);
  TopLevelFocusedItemNo = TopLevelItemNo;
}

void TRVControlData::Deselect(TCustomRVItemInfo* NewPartiallySelected, bool MakeEvent) {
  if (State.Contains(rvstDeselecting)) return;
  State.Include(rvstDeselecting);
  try {
    const bool hadFocus = PointerState().FocusedItemNo >= 0;
    ClearFocus();
    if (hadFocus) Invalidate();
    TopLevelFocusedRVData = nullptr;
    TopLevelFocusedItemNo = -1;
  } catch (...) {
    State.Exclude(rvstDeselecting);
    throw;
  }
  State.Exclude(rvstDeselecting);
  TCustomRVFormattedData::Deselect(NewPartiallySelected, MakeEvent);
}

void TRVControlData::ClearTemporal() {
  if (DrawItems.Count() > 0) {
    TopLevelFocusedRVData = nullptr;
    TopLevelFocusedItemNo = -1;
  }
  TCustomRVFormattedData::ClearTemporal();
}

void TRVControlData::DeleteParas(Integer FirstItemNo, Integer LastItemNo) {
  TCustomRVFormattedData::DeleteParas(FirstItemNo, LastItemNo);
  TopLevelFocusedRVData = nullptr;
  TopLevelFocusedItemNo = -1;
}

void TRVControlData::MouseUp(Integer Button, TShiftState Shift, Integer X, Integer Y) {
  TCanvas* canvas = GetCanvas();
  DrawFocusedRect(canvas);
  try {
    TCustomRVFormattedData::MouseUp(Button, Shift, X, Y);
  } catch (...) {
    DrawFocusedRect(canvas);
    throw;
  }
  DrawFocusedRect(canvas);
}

void TRVControlData::ExecuteFocused() {
  TCustomRVFormattedData* data = TopLevelFocusedRVData;
  if (!data || TopLevelFocusedItemNo < 0 || TopLevelFocusedItemNo >= data->ItemCount()) return;
  data->GetItem(TopLevelFocusedItemNo)->Execute(data);
}

void TRVControlData::DrawFocusedRect(TCanvas* Canvas) {
  TCustomRVFormattedData* data = TopLevelFocusedRVData;
  if (!Canvas || !data || TopLevelFocusedItemNo < 0 || TopLevelFocusedItemNo >= data->ItemCount()) return;
  TRVStyle* style = GetRVStyle();
  TCustomRVItemInfo* item = data->GetItem(TopLevelFocusedItemNo);
  if (!style || !item->GetBoolValueEx(rvbpXORFocus, style)) return;
  Integer fx = 0, fy = 0, sx = 0, sy = 0;
  data->GetOriginEx(fx, fy);
  GetOriginEx(sx, sy);
  const Integer hoffs = GetHOffs(), voffs = GetVOffs();
  Canvas->Font()->SetColor(clBlack);
  Canvas->Brush()->SetStyle(bsSolid);
  for (Integer d = item->DrawItemNo; d >= 0 && d < data->DrawItems.Count(); ++d) {
    const TRVDrawLineInfo* di = data->DrawItems[d];
    if (di->ItemNo != TopLevelFocusedItemNo) break;
    const Integer left = di->Left + fx - hoffs - sx - 1, top = di->Top + fy - voffs - sy - 1;
    style->GraphicInterface()->DrawFocusRect(Canvas, TRect(left, top, left + di->Width + 2, top + di->Height + 2));
  }
}

// ---------------------------------------------------------------------------------------------
// Painting

void TRVControlData::PaintBuffered() {
  if (State.Contains(rvstSkipFormatting)) return;
  if (TCustomRVData* root = GetAbsoluteRootData(); root && root->State.Contains(rvstFormattingPart)) return;
  TCanvas* c = GetCanvas();
  if (!c) return;
  const TRect r = c->GetClipRect();
  if (r.Width() <= 0 || r.Height() <= 0) return;
  TFocusRectScope focus(this, c);
  bool failed = false;
  UnicodeString message;
  {
    if (!FPaintBuffers) FPaintBuffers = std::make_unique<TRVPaintBuffers>();
    // A background of one colour covers the whole bitmap.
    TRVBackground* back = GetBackground();
    const bool covered = (!back || back->Style == bsNoBitmap) && GetActualColor(GetColor()) != clNone;
    TPaintBuffer buffer(c->GetHandle(), r, GetRVPalette(), FPaintBuffers.get(), covered);
    TCanvas* mem = buffer.Canvas();
    // Separate rectangles to repaint (the lines that typing changed) are painted alone, not the
    // box around them: the window's clip goes to the bitmap.
    if (HRGN clip = CreateRectRgn(0, 0, 0, 0)) {
      RECT box;
      if (GetClipRgn(c->GetHandle(), clip) == 1 && GetRgnBox(clip, &box) == COMPLEXREGION &&
          OffsetRgn(clip, -r.Left, -r.Top) != ERROR)
        SelectClipRgn(buffer.DC(), clip);
      DeleteObject(clip);
    }
    if (TRVDataRootProperties* props = GetRootProperties())
      mem->Font()->SetPixelsPerInch(props->GetRealDocumentPixelsPerInch());
    try {
      if (TRVStyle* style = GetRVStyle()) DrawBackground(mem, r, style->GraphicInterface(), true, false);
      PaintTo(mem, r, false, false, false, false, true, 0, 0, 0, DrawItems.Count() - 1, nullptr, nullptr, false);
    } catch (const Exception& e) {
      failed = true;
      message = e.Message();
    }
    BitBlt(c->GetHandle(), r.Left, r.Top, r.Width(), r.Height(), buffer.DC(), 0, 0, SRCCOPY);
  }
  if (failed) {
    c->Font()->SetName(u"Arial");
    c->Font()->SetSize(10);
    c->Font()->SetColor(clRed);
    c->Font()->SetStyle(TFontStyles());
    c->Brush()->SetColor(clWhite);
    c->TextOut(0, 0, u"Error:" + message);
  }
}

// ---------------------------------------------------------------------------------------------
// Tab navigation

void TRVControlData::DoTabNavigation(bool Shift, TWinControl* PrevCtrl) { DoTabNavigationStep(Shift, PrevCtrl, true); }

void TRVControlData::DoTabNavigationStep(bool Shift, TWinControl* PrevCtrl, bool MayRepeat) {
  if (State.Contains(rvstDoNotTab)) {
    State.Exclude(rvstDoNotTab);
    return;
  }
  auto* control = dynamic_cast<TWinControl*>(GetParentControl());
  if (PrevCtrl) {
    try {
      if (GetParentForm(PrevCtrl) != GetParentForm(control)) return;
    } catch (...) {
      PrevCtrl = nullptr;
    }
  }
  if (PointerState().FocusedItemNo != -1 && !PrevCtrl) return;
  const Integer wasFocused = PointerState().FocusedItemNo;
  TCanvas* canvas = GetCanvas();
  auto clearRecordedFocus = [&] {
    if (TopLevelFocusedRVData) TopLevelFocusedRVData->ClearFocus();
  };

  if (PrevCtrl) {
    Integer owner = -1;
    if (PointerState().FocusedItemNo >= 0 && PointerState().FocusedItemNo < ItemCount() && GetItem(PointerState().FocusedItemNo)->OwnsControl(PrevCtrl))
      owner = PointerState().FocusedItemNo;
    else
      owner = FindControlItemNo(PrevCtrl);
    if (owner >= 0) {
      DrawFocusedRect(canvas);
      clearRecordedFocus();
      SetFocusedItemNo(owner);
      TCustomRVData* topData = TopLevelFocusedRVData;
      Integer topItem = TopLevelFocusedItemNo;
      TCustomRVItemInfo* item = GetItem(owner);
      item->AdjustFocusToControl(PrevCtrl, topData, topItem);
      TopLevelFocusedRVData = dynamic_cast<TCustomRVFormattedData*>(topData);
      TopLevelFocusedItemNo = topItem;
      if (item->GetBoolValue(rvbpImmediateControlOwner)) {
        TopLevelFocusedRVData = this;
        TopLevelFocusedItemNo = owner;
      }
      DrawFocusedRect(canvas);
    }
  }

  DrawFocusedRect(canvas);
  clearRecordedFocus();
  TCustomRVData* topData = TopLevelFocusedRVData;
  Integer topItem = TopLevelFocusedItemNo;
  const Integer next = GetNextFocusedItem(PointerState().FocusedItemNo, !Shift, topData, topItem);
  TopLevelFocusedRVData = dynamic_cast<TCustomRVFormattedData*>(topData);
  TopLevelFocusedItemNo = topItem;
  if (next == -1) {
    TopLevelFocusedRVData = nullptr;
    TopLevelFocusedItemNo = -1;
  }
  if (PrevCtrl != control && next == -1 && PointerState().FocusedItemNo == -1) {
    if (control) control->SetFocus();
    return;
  }
  SetFocusedItemNo(next);
  if (TopLevelFocusedRVData && TopLevelFocusedItemNo >= 0 && TopLevelFocusedItemNo < TopLevelFocusedRVData->ItemCount())
    TopLevelFocusedRVData->GetItem(TopLevelFocusedItemNo)->Focusing();
  DrawFocusedRect(canvas);
  if (TopLevelFocusedRVData && TopLevelFocusedItemNo >= 0 && TopLevelFocusedItemNo < TopLevelFocusedRVData->ItemCount()) {
    const Integer d = TopLevelFocusedRVData->GetItem(TopLevelFocusedItemNo)->DrawItemNo;
    if (d >= 0 && d < TopLevelFocusedRVData->DrawItems.Count()) {
      const TRVDrawLineInfo* di = TopLevelFocusedRVData->DrawItems[d];
      TopLevelFocusedRVData->ShowRectangle(di->Left, di->Top, di->Width, di->Height);
    }
    return;
  }

  // The focus leaves the document for the next control of the form (or of the parent).
  if (!control) return;
  TWinControl* scope = GetParentForm(control);
  if (!scope) scope = control->Parent();
  TWinControl* target = nullptr;
  if (scope) {
    std::vector<TWinControl*> list;
    scope->GetTabOrderList(list);
    const Integer count = static_cast<Integer>(list.size());
    Integer at = -1;
    for (Integer i = 0; i < count; ++i)
      if (list[size_t(i)] == control) at = i;
    const bool forward = !Shift;
    Integer i = at >= 0 ? at : forward ? count - 1 : 0;
    for (Integer step = 0; step < count && !target; ++step) {
      i = forward ? (i + 1) % count : (i + count - 1) % count;
      TWinControl* c = list[size_t(i)];
      bool inside = false;
      for (TWinControl* p = c; p && !inside; p = p->Parent()) inside = p == control;
      if (!inside && c->CanFocus() && c->TabStop()) target = c;
    }
  }
  if (target) {
    target->SetFocus();
    return;
  }
  // Nothing else takes the focus: it wraps to the first (or last) focusable item, once.
  if (wasFocused != -1 && MayRepeat) DoTabNavigationStep(Shift, control, false);
}
