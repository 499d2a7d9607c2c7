// Tables in print: the print draw item made for each table of a printable document, the printing
// entry that draws one page part (or the whole table) through the table's painter, and what an
// item printed inside a cell gets painted under it.
#include <algorithm>

#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "RVTablePrint.h"

namespace {

// cursad and the print data for the duration of a printing, removed however it ends.
class TRVTablePrintScope {
 public:
  TRVTablePrintScope(TRVTableItemInfo* ATable, TRVTablePrintInfo* Info) : Table(ATable), Saved(ATable->cursad) {
    Table->cursad = &Info->sad;
    Data = std::make_unique<TRVTablePrintData>();
    Data->CurrentPrintFmt = Info->Fmt.get();
    Table->FPrintData = Data.get();
  }
  ~TRVTablePrintScope() {
    Table->FPrintData = nullptr;
    Table->cursad = Saved;
  }
  TRVTablePrintScope(const TRVTablePrintScope&) = delete;
  TRVTablePrintScope& operator=(const TRVTablePrintScope&) = delete;

 private:
  TRVTableItemInfo* Table;
  const TRVScreenAndDevice* Saved;
  std::unique_ptr<TRVTablePrintData> Data;
};

}  // namespace

TObject* TRVTableItemInfo::CreatePrintingDrawItem(TCustomRVData* ARVData, TParaInfo* ParaStyle,
                                                  const TRVScreenAndDevice* sad) {
  auto info = std::make_unique<TRVTablePrintInfo>(this);
  if (sad) info->sad = *sad;
  auto* printable = dynamic_cast<TCustomPrintableRVData*>(ARVData);
  TRVScroller* control = printable ? printable->FVazeVeda : nullptr;
  const Integer nRows = RowCount(), nCols = ColCount();
  for (Integer r = 0; r < nRows; ++r)
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = GetCells(r, c);
      if (!cell) {
        info->Fmt->Rows->Add(nullptr);
        continue;
      }
      auto doc = std::make_unique<TCellPtblRVData>(control, cell, printable);
      const TColor color = GetCellColor(r, c, false, false);
      doc->FColor = color;
      // The table paints the cell's background.
      doc->ParentDrawsBack = true;
      doc->Transparent = color == clNone || cell->Opacity() < 100000;
      doc->ComplexBackground = cell->HasBackgroundImage() || cell->HasExtraBackground();
      // A cell whose first paragraph continues a list numbers it as the cell does.
      doc->CopyContinuedList(cell);
      info->Fmt->Rows->Add(doc.release());
    }
  return info.release();
}

void TRVTableItemInfo::Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview,
                             bool Correction, const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part,
                             TRVColorMode ColorMode, TCustomRVData* ARVData, Integer DItemNo, Integer PageNo,
                             bool ForMetafile) {
  BeforePaint(Printing);
  auto* data = dynamic_cast<TCustomRVFormattedData*>(ARVData);
  TRVTablePrintInfo* info =
      data && data->IsValidDrawItemNo(DItemNo) ? dynamic_cast<TRVTablePrintInfo*>(data->DrawItems[DItemNo]) : nullptr;
  if (!info) throw EInvalidCast(u"Invalid class typecast");
  TRVTablePrintPart* part = nullptr;
  if (Part) {
    part = dynamic_cast<TRVTablePrintPart*>(Part);
    if (!part) throw EInvalidCast(u"Invalid class typecast");
  }
  TCustomRVData* main = FRows->MainRVData();
  TRVStyle* style = main ? main->GetRVStyle() : nullptr;
  if (!style) return;
  // The first part of a continued table shows no heading rows, nor does a part that had no room
  // for them.
  bool drawHeading = info->FHeadingRowCount > 0 && (!part || part->FHeadingHeight > 0);
  if (drawHeading && part && FPrintOptions.Contains(rvtoContinue) && info->Part(0) == part) drawHeading = false;
  TRVItemDrawStates state;
  state.Include(Printing ? rvidsPrint : rvidsDrawPage);
  if (Preview) state.Include(rvidsPreview);
  if (Correction) state.Include(rvidsPreviewCorrection);
  TRVTablePrintScope scope(this, info);
  const Integer height = part ? part->Height : info->Fmt->FHeight;
  DrawTable(X, Y, Canvas, state, style, info->Fmt.get(), drawHeading, TRect(X, Y, X + info->Fmt->FWidth, Y + height),
            ColorMode, ARVData, part, nullptr, 0, 0, PageNo, ForMetafile, DItemNo);
}

namespace {

// A rectangle given relative to Full mapped into the frame of a cell rotated by Rotation inside
// it; the corners come back ordered.
TRect RVTableRotateCellRect(const TRect& R, const TRect& Full, TRVDocRotation Rotation) {
  if (Rotation == rvrotNone) return R;
  auto map = [&](Integer x, Integer y) {
    x -= Full.Left;
    y -= Full.Top;
    switch (Rotation) {
      case rvrot90: return TPoint(Full.Right - y, Full.Top + x);
      case rvrot180: return TPoint(Full.Right - x, Full.Bottom - y);
      default: return TPoint(Full.Left + y, Full.Bottom - x);
    }
  };
  const TPoint a = map(R.Left, R.Top), b = map(R.Right, R.Bottom);
  return TRect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

// Pictures under an item of a turned cell: the item's bitmap is in the cell's turned frame, and a
// world transform turning the other way draws them upright on the page. The transform maps the
// drawing frame onto the bitmap's W x H area; Back maps a rectangle of the bitmap's frame back.
struct TRVTableUprightFrame {
  TRVDocRotation Rotation;
  Integer W, H;
  XFORM Transform() const {
    switch (Rotation) {
      case rvrot90: return XFORM{0, -1, 1, 0, 0, FLOAT(H)};   // (x, y) -> (y, H - x)
      case rvrot270: return XFORM{0, 1, -1, 0, FLOAT(W), 0};  // (x, y) -> (W - y, x)
      case rvrot180: return XFORM{-1, 0, 0, -1, FLOAT(W), FLOAT(H)};
      default: return XFORM{1, 0, 0, 1, 0, 0};
    }
  }
  TPoint BackPoint(Integer X, Integer Y) const {
    switch (Rotation) {
      case rvrot90: return TPoint(H - Y, X);
      case rvrot270: return TPoint(Y, W - X);
      case rvrot180: return TPoint(W - X, H - Y);
      default: return TPoint(X, Y);
    }
  }
  TRect Back(const TRect& R) const {
    const TPoint a = BackPoint(R.Left, R.Top), b = BackPoint(R.Right, R.Bottom);
    return TRect(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
  }
};

// The canvas turned by an upright frame for the duration (nothing for an unturned cell).
class TRVTableUprightScope {
 public:
  TRVTableUprightScope(TRVGraphicInterface* GI, TCanvas* Canvas, const TRVTableUprightFrame& Frame)
      : FGI(GI), FCanvas(Canvas), FState(Frame.Rotation == rvrotNone ? 0 : GI->SaveCanvasState(Canvas)) {
    if (Frame.Rotation == rvrotNone) return;
    const XFORM xf = Frame.Transform();
    if (GI->SetGraphicsMode(Canvas, true))
      GI->ModifyWorldTransform(Canvas, xf);
    else
      GI->SetWorldTransform(Canvas, xf);
  }
  ~TRVTableUprightScope() {
    if (FState != 0) FGI->RestoreCanvasState(FCanvas, FState);
  }
  TRVTableUprightScope(const TRVTableUprightScope&) = delete;
  TRVTableUprightScope& operator=(const TRVTableUprightScope&) = delete;

 private:
  TRVGraphicInterface* FGI;
  TCanvas* FCanvas;
  Integer FState;
};

}  // namespace

void TRVTableItemInfo::DrawBackgroundForPrinting(TCanvas* Canvas, const TRect& Rect, const TRect& FullRect,
                                                 TRVColorMode ColorMode, Integer ItemBackgroundLayer,
                                                 TRVGraphicInterface* GraphicInterface, bool AllowBitmaps,
                                                 TControl* AControl) {
  if (ItemBackgroundLayer == 0 || !GraphicInterface) return;
  // 1. The cell being printed.
  TRVTableCellData* cell = nullptr;
  Integer row = -1, col = -1;
  if (FPrintData && FPrintData->CellRow >= 0 && FPrintData->CellRow < RowCount() && FPrintData->CellCol >= 0 &&
      FPrintData->CellCol < ColCount()) {
    row = FPrintData->CellRow;
    col = FPrintData->CellCol;
    cell = GetCells(row, col);
  }
  // 2. The table's colour.
  const bool white = FPrintOptions.Contains(rvtoWhiteBackground);
  auto back = [&](TColor Color) -> TColor {
    if (Color == clNone) return clNone;
    return white ? clWhite : ColorToRGB(RVGetBackColorForMode(AControl, Color, ColorMode));
  };
  const TColor tableColor = back(FColors[rvtcColor]);
  // 3. The rectangles relative to Rect's top-left corner.
  TRect full = FullRect, cellRect;
  if (cell) {
    cellRect = FPrintData->CellRect;
    cellRect.Offset(FullRect.Left, FullRect.Top);
    cellRect = RVTableRotateCellRect(cellRect, FullRect, cell->Rotation());
    cellRect.Offset(-Rect.Left, -Rect.Top);
  }
  full.Offset(-Rect.Left, -Rect.Top);
  const TRect area(0, 0, Rect.Width(), Rect.Height());
  TCustomRVData* main = FRows->MainRVData();
  TRVStyle* style = main ? main->GetRVStyle() : nullptr;
  const Integer ppi = main ? main->GetPixelsPerInch() : 96;
  // 4. The table's picture or colour; pictures upright on the page in a turned cell.
  const TRVTableUprightFrame frame{cell ? cell->Rotation() : rvrotNone, Rect.Width(), Rect.Height()};
  if (AllowBitmaps && FBackground && BackgroundImage()) {
    TRVTableUprightScope upright(GraphicInterface, Canvas, frame);
    const TRect place = frame.Back(cell ? RVTableRotateCellRect(full, full, cell->Rotation()) : full);
    FBackground->Draw(Canvas, frame.Back(area), 0, 0, place.Left, place.Top, place.Width(), place.Height(), tableColor,
                      FOpacity, false, false, GraphicInterface, main, this, false, style, ppi);
  } else if (tableColor != clNone && FOpacity > 0) {
    GraphicInterface->FillRectAlpha(Canvas, area, tableColor, RVOpacityToAlpha(FOpacity));
  }
  // 5. The cell's picture or colour, and what a descendant paints behind it.
  if (ItemBackgroundLayer == 1 || !cell) return;
  const TColor cellColor = back(GetCellColor(row, col, false, false));
  if (AllowBitmaps && cell->HasBackgroundImage()) {
    TRVTableUprightScope upright(GraphicInterface, Canvas, frame);
    const TRect place = frame.Back(cellRect);
    cell->Background()->Draw(Canvas, frame.Back(area), 0, 0, place.Left, place.Top, place.Width(), place.Height(),
                            cellColor, cell->Opacity(), false, false, GraphicInterface, main, cell, false, style, ppi);
  } else if (cellColor != clNone && cell->Opacity() > 0) {
    GraphicInterface->FillRectAlpha(Canvas, area, cellColor, RVOpacityToAlpha(cell->Opacity()));
  }
  if (cell->HasExtraBackground()) {
    TRVTableUprightScope upright(GraphicInterface, Canvas, frame);
    cell->DrawExtraBackground(Canvas, frame.Back(cellRect), true, false, cursad, ppi, FPrintData->CurrentPrintFmt, true,
                              FPrintData->CellPage);
  }
}
