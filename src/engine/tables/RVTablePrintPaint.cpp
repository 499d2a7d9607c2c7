// Tables in print: the print draw item made for each table of a printable document, the printing
// entry that draws one page part (or the whole table), and what an item printed inside a cell gets
// painted under it.
//
// The part painter draws the table's background and outer border, then the repeated heading rows
// and the part's rows, each cell with its colour, the page of its printable document that the part
// shows, and its border. Screen painting has a painter of its own; the cell's content is the only
// thing that differs in print, so the two share the border routine and the colour scheme.
#include <algorithm>

#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVStyle.h"
#include "RVTableLayout.h"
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

// A canvas state saved and restored.
class TRVTablePrintCanvasState {
 public:
  TRVTablePrintCanvasState(TRVGraphicInterface* AGI, TCanvas* ACanvas)
      : GI(AGI), Canvas(ACanvas), State(AGI->SaveCanvasState(ACanvas)) {}
  ~TRVTablePrintCanvasState() { GI->RestoreCanvasState(Canvas, State); }
  TRVTablePrintCanvasState(const TRVTablePrintCanvasState&) = delete;
  TRVTablePrintCanvasState& operator=(const TRVTablePrintCanvasState&) = delete;

 private:
  TRVGraphicInterface* GI;
  TCanvas* Canvas;
  Integer State;
};

class TRVTablePartPainter {
 public:
  TRVTablePartPainter(TRVTableItemInfo* ATable, TRVTablePrintInfo* AInfo, TRVTablePrintPart* APart, TCanvas* ACanvas,
                      Integer AX, Integer AY, bool APrinting, bool APreview, bool ACorrection, TRVColorMode AMode,
                      Integer APageNo)
      : Table(ATable), Info(AInfo), Part(APart), Canvas(ACanvas), X(AX), Y(AY), Printing(APrinting),
        Preview(APreview), Correction(ACorrection), ColorMode(AMode), PageNo(APageNo) {}
  void Run();

 private:
  TRVTableItemInfo* Table;
  TRVTablePrintInfo* Info;
  TRVTablePrintPart* Part;
  TCanvas* Canvas;
  Integer X, Y;
  bool Printing, Preview, Correction;
  TRVColorMode ColorMode;
  Integer PageNo;
  TRVStyle* Style = nullptr;
  TRVGraphicInterface* GI = nullptr;
  Integer CB = 0, CBY = 0, HP = 0, VP = 0, VS = 0;
  TRect Clip;

  TRVTableItemFormattingInfo& Fmt() { return *Info->Fmt; }
  TColor BackColor(TColor Color) const {
    if (Color == clNone) return clNone;
    if (Table->PrintOptions().Contains(rvtoWhiteBackground)) return clWhite;
    return ColorToRGB(RVGetBackColorForMode(nullptr, Color, ColorMode));
  }
  void Fill(const TRect& R, TColor Color, TRVOpacity Opacity) {
    if (Color == clNone || R.IsEmpty()) return;
    if (Opacity >= 100000)
      GI->FillColorRect(Canvas, R, Color);
    else if (Opacity > 0)
      GI->FillRectAlpha(Canvas, R, Color, RVOpacityToAlpha(Opacity));
  }
  // Padded area of columns Col .. Col + Span - 1, relative to the table.
  void Columns(Integer Col, Integer Span, Integer& Left, Integer& Right) {
    const Integer last = std::min(Col + Span, Fmt().ColStarts.Count()) - 1;
    Left = Fmt().ColStarts[Col];
    Right = Fmt().ColStarts[last] + Fmt().ColWidths[last] + 2 * HP;
  }
  // Padded area of rows of the table layout.
  void LayoutRows(Integer Row, Integer Span, Integer& Top, Integer& Bottom) {
    const Integer last = std::min(Row + Span, Fmt().RowStarts.Count()) - 1;
    Top = Fmt().RowStarts[Row];
    Bottom = Fmt().RowStarts[last] + Fmt().RowHeights[last] + 2 * VP;
  }
  void PaintCell(TRVTableCellData* Cell, Integer Row, Integer Col, const TRect& R, Integer CellPage);
  // The rows above Count where the table layout has them, every cell with its whole document.
  void PaintLayoutRows(Integer Count) {
    for (Integer r = 0; r < Count; ++r)
      for (Integer c = 0; c < Table->ColCount(); ++c)
        if (TRVTableCellData* cell = Table->GetCells(r, c)) {
          Integer l, rt, t, b;
          Columns(c, cell->ColSpan(), l, rt);
          LayoutRows(r, cell->RowSpan(), t, b);
          PaintCell(cell, r, c, TRect(X + l, Y + t, X + rt, Y + b), 1);
        }
  }
};

void TRVTablePartPainter::Run() {
  Style = Table->Rows()->MainRVData() ? Table->Rows()->MainRVData()->GetRVStyle() : nullptr;
  if (!Style) return;
  GI = Style->GraphicInterface();
  CB = Table->PxX(Table->CellBorderWidth());
  CBY = Table->PxY(Table->CellBorderWidth());
  HP = Table->PxX(Table->CellHPadding());
  VP = Table->PxY(Table->CellVPadding());
  VS = Table->PxY(Table->CellVSpacing());
  const Integer nRows = Table->RowCount(), nCols = Table->ColCount();
  if (nCols == 0 || Fmt().RowStarts.Count() != nRows || Fmt().ColStarts.Count() != nCols) return;
  const Integer height = Part ? Part->Height : Fmt().FHeight;
  Clip = TRect(X, Y, X + Fmt().FWidth, Y + height);
  TRVTablePrintCanvasState state(GI, Canvas);
  GI->IntersectClipRect(Canvas, Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);

  // The table's background and outer border.
  Fill(Clip, BackColor(Table->GetColor(rvtcColor)), Table->Opacity());
  TCustomRVData* main = Table->Rows()->MainRVData();
  Table->DrawBorder(Canvas, Clip.Left, Clip.Top, Clip.Right, Clip.Bottom, Table->BorderWidth(),
                    Table->GetColor(rvtcBorderLightColor), Table->GetColor(rvtcBorderColor),
                    main ? main->GetColor() : clWhite, Table->BorderStyle(), false, false, true, Clip,
                    Table->VisibleBorders(), -1, -1, ColorMode, Style, 1);

  if (!Part) {
    PaintLayoutRows(nRows);
    return;
  }
  // The heading rows repeated above the part's rows, where the table layout has them.
  if (Part->FHeadingHeight > 0) PaintLayoutRows(std::min(Info->FHeadingRowCount, Part->FirstRow()));
  // The part's rows; a slot covered by a cell that began on an earlier page shows that cell.
  const Integer first = Part->FirstRow();
  const Integer lastIndex = static_cast<Integer>(Part->FRowStarts.size()) - 1;
  for (Integer i = 0; i < lastIndex; ++i) {
    const Integer r = Part->FRowIndices[i];
    if (r >= nRows) break;
    for (Integer c = 0; c < nCols; ++c) {
      Integer mr = r, mc = c;
      TRVTableCellData* cell = Table->Rows()->GetMainCell(r, c, mr, mc);
      if (!cell || mc != c || (mr != r && i > 0)) continue;
      const Integer si = std::max(mr - first, 0);
      const Integer ei = std::min(mr + cell->RowSpan() - first, lastIndex);
      Integer l, rt;
      Columns(c, cell->ColSpan(), l, rt);
      const Integer top = Part->FRowStarts[si] + CBY, bottom = Part->FRowStarts[ei] - CBY - VS;
      const bool continued = mr < first || (mr == first && !Part->FTableTopCutLine.empty());
      // A cell of the part's cut last row may begin only on the next part.
      const bool deferred = i > 0 && i == lastIndex - 1 && mc < static_cast<Integer>(Part->FTableBottomCutLine.size()) &&
                            Part->FTableBottomCutLine[mc] == 1;
      PaintCell(cell, mr, mc, TRect(X + l, Y + top, X + rt, Y + bottom),
                continued ? Part->TopCut(mc) : deferred ? 0 : 1);
    }
  }
}

void TRVTablePartPainter::PaintCell(TRVTableCellData* Cell, Integer Row, Integer Col, const TRect& R, Integer CellPage) {
  // A row left with no room on this page shows nothing of its cells here.
  if (R.Height() < 0) return;
  // Background.
  Fill(R, BackColor(Table->GetCellColor(Row, Col, false, false)), Cell->Opacity());
  // Content: the page of the cell's printable document that this part shows.
  TCellPtblRVData* doc = Info->CellDoc(Row, Col);
  if (doc && CellPage > 0 && (doc->Pages || CellPage == 1) && doc->HasPage(CellPage)) {
    const Integer inner = R.Height() - 2 * VP;
    const Integer shown = doc->Pages ? doc->PageContentHeight(CellPage) : doc->DocumentHeight;
    const Integer free = std::max(inner - shown, 0);
    Integer offset = 0;
    switch (Cell->GetRealVAlign()) {
      case rvcMiddle: offset = free / 2; break;
      case rvcBottom: offset = free; break;
      default: break;
    }
    doc->Left = X;
    doc->Top = R.Top + VP + offset - doc->DY;
    TRVTablePrintData* data = Table->FPrintData;
    if (data) {
      data->CellRow = Row;
      data->CellCol = Col;
      data->CellPage = CellPage;
      TRect screen(R.Left - X, R.Top - Y, R.Right - X, R.Bottom - Y);
      RVDeviceToScreenRect(screen, Info->sad);
      data->CellRect = screen;
    }
    {
      TRVTablePrintCanvasState state(GI, Canvas);
      GI->IntersectClipRect(Canvas, std::max(R.Left, Clip.Left), std::max(R.Top, Clip.Top),
                            std::min(R.Right, Clip.Right), std::min(R.Bottom, Clip.Bottom));
      try {
        doc->DrawPage(CellPage, PageNo, Canvas, Printing, Preview, Correction);
      } catch (...) {
        if (data) data->CellRow = data->CellCol = data->CellPage = -1;
        throw;
      }
    }
    if (data) data->CellRow = data->CellCol = data->CellPage = -1;
  }
  // Border.
  const TColor color = Cell->BorderColor() != clNone ? Cell->BorderColor() : Table->GetColor(rvtcCellBorderColor);
  const TColor light =
      Cell->BorderLightColor() != clNone ? Cell->BorderLightColor() : Table->GetColor(rvtcCellBorderLightColor);
  Table->DrawBorder(Canvas, R.Left - CB, R.Top - CBY, R.Right + CB, R.Bottom + CBY, Table->CellBorderWidth(), light,
                    color, Table->GetColor(rvtcColor), Table->CellBorderStyle(), false, false, true, Clip,
                    Cell->VisibleBorders(), Row, Col, ColorMode, Style, 1);
}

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
  TRVTablePrintScope scope(this, info);
  TRVTablePartPainter(this, info, part, Canvas, X, Y, Printing, Preview, Correction, ColorMode, PageNo).Run();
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
  // 4. The table's picture or colour.
  if (AllowBitmaps && FBackground && BackgroundImage())
    FBackground->Draw(Canvas, area, 0, 0, full.Left, full.Top, full.Width(), full.Height(), tableColor, FOpacity,
                      false, false, GraphicInterface, main, this, false, style, ppi);
  else if (tableColor != clNone && FOpacity > 0)
    GraphicInterface->FillRectAlpha(Canvas, area, tableColor, RVOpacityToAlpha(FOpacity));
  // 5. The cell's picture or colour, and what a descendant paints behind it.
  if (ItemBackgroundLayer == 1 || !cell) return;
  const TColor cellColor = back(GetCellColor(row, col, false, false));
  if (AllowBitmaps && cell->HasBackgroundImage())
    cell->FBackground->Draw(Canvas, area, 0, 0, cellRect.Left, cellRect.Top, cellRect.Width(), cellRect.Height(),
                            cellColor, cell->Opacity(), false, false, GraphicInterface, main, cell, false, style, ppi);
  else if (cellColor != clNone && cell->Opacity() > 0)
    GraphicInterface->FillRectAlpha(Canvas, area, cellColor, RVOpacityToAlpha(cell->Opacity()));
  if (cell->HasExtraBackground())
    cell->DrawExtraBackground(Canvas, cellRect, true, false, cursad, ppi, FPrintData->CurrentPrintFmt, true,
                              FPrintData->CellPage);
}
