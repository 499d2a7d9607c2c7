// Painting of a table: its background (with what lies under a semi-transparent one composed in a
// bitmap first), the rules between columns and rows, the outer border, and every cell inside the
// clip rectangle with its background, its content and its border, in that order. Printed pages go
// through the same painter: a page shows the rows of its part of the table (with the heading rows
// repeated above them), each cell showing the page of its printable document that the part holds.
#include <algorithm>
#include <memory>
#include <vector>

#include "CRVFData.h"
#include "Graphics.h"
#include "RVERVData.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVLayoutServices.h"
#include "RVScroll.h"
#include "RVSelectionHandles.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTablePrint.h"
#include "RVThumbCache.h"

RV_IMPLEMENT_CLASS(TRVTablePaintItemPart, TRVMultiDrawItemPart)

namespace {

bool RVPaintClipGiven(const TRect& R) { return R.Left != 0 || R.Top != 0 || R.Right != 0 || R.Bottom != 0; }

// The canvas's clip region, transform and window origin, put back on every way out.
class TRVTablePaintCanvasState {
 public:
  TRVTablePaintCanvasState(TRVGraphicInterface* GI, TCanvas* Canvas)
      : FGI(GI), FCanvas(Canvas), FState(GI->SaveCanvasState(Canvas)) {}
  ~TRVTablePaintCanvasState() {
    try {
      FGI->RestoreCanvasState(FCanvas, FState);
    } catch (...) {
    }
  }
  TRVTablePaintCanvasState(const TRVTablePaintCanvasState&) = delete;
  TRVTablePaintCanvasState& operator=(const TRVTablePaintCanvasState&) = delete;

 private:
  TRVGraphicInterface* FGI;
  TCanvas* FCanvas;
  Integer FState;
};

// A cell counts as completely selected while it is painted inside a selected table; a mark it
// had before stays.
class TRVTablePaintSelectedMark {
 public:
  TRVTablePaintSelectedMark(TRVTableCellData* Cell, bool Set)
      : FCell(Set && !Cell->State.Contains(rvstCompletelySelected) ? Cell : nullptr) {
    if (FCell) FCell->State.Include(rvstCompletelySelected);
  }
  ~TRVTablePaintSelectedMark() {
    if (FCell) FCell->State.Exclude(rvstCompletelySelected);
  }
  TRVTablePaintSelectedMark(const TRVTablePaintSelectedMark&) = delete;
  TRVTablePaintSelectedMark& operator=(const TRVTablePaintSelectedMark&) = delete;

 private:
  TRVTableCellData* FCell;
};

// The table's position used by its cells' coordinates while it paints; hit testing keeps the
// position it computes in client coordinates, which a repaint of part of the window (painted
// into a buffer of that part) would otherwise leave shifted.
class TRVTablePaintClientPos {
 public:
  TRVTablePaintClientPos(TRVTableItemInfo* Table, Integer Left, Integer Top)
      : FTable(Table), FLeft(Table->MyClientLeft), FTop(Table->MyClientTop) {
    Table->MyClientLeft = Left;
    Table->MyClientTop = Top;
  }
  ~TRVTablePaintClientPos() {
    FTable->MyClientLeft = FLeft;
    FTable->MyClientTop = FTop;
  }
  TRVTablePaintClientPos(const TRVTablePaintClientPos&) = delete;
  TRVTablePaintClientPos& operator=(const TRVTablePaintClientPos&) = delete;

 private:
  TRVTableItemInfo* FTable;
  Integer FLeft, FTop;
};

bool RVTablePaintHasImage(const TRVBackground* Background) { return Background && Background->Visible(); }

// One painting of one table: what every step reads.
class TRVTablePainter {
 public:
  TRVTablePainter(TRVTableItemInfo* Table, TCanvas* Canvas, TRVItemDrawStates State, TRVStyle* Style,
                  TRVTableItemFormattingInfo* Fmt, TRVColorMode ColorMode)
      : T(Table), Canvas(Canvas), State(State), Style(Style), Fmt(Fmt), ColorMode(ColorMode) {}

  void Run(Integer Left, Integer Top, bool DrawHeading, const TRect& ClipRect, TCustomRVData* PrintingRVData,
           TRVTablePrintPart* PrintPart, TRVTablePaintItemPart* PaintPart, Integer ExtraX, Integer ExtraY,
           Integer PageNo, bool ForMetafile, Integer DrawItemNo);

 private:
  TRVTableItemInfo* T;
  TCanvas* Canvas;
  TRVItemDrawStates State;
  TRVStyle* Style;
  TRVTableItemFormattingInfo* Fmt;
  TRVColorMode ColorMode;
  TRVGraphicInterface* GI = nullptr;
  TCustomRVData* Main = nullptr;
  TCustomRVFormattedData* FMain = nullptr;
  TControl* Control = nullptr;
  TCustomRVData* PrintingRVData = nullptr;
  // In print: the page part shown (nullptr: the whole table), the heading rows repeated above it
  // and the page of the printout.
  TRVTablePrintPart* Part = nullptr;
  Integer HeadingCount = 0, PageNo = 0;
  bool InPrint = false, Printing = false, Editing = false, ShowGrid = true, AllowThumbnails = false;
  bool PrintSimulation = false, ForMetafile = false, Preview = false, Correction = false;
  TColor SelColor = clNone;
  Integer LastPixel = 1;
  Integer L = 0, Tp = 0, ExtraX = 0, ExtraY = 0;
  TRect Clip;
  bool HasClip = false;
  Integer CB = 0, CBY = 0, HS = 0, VS = 0, HP = 0, VP = 0, BW = 0, BWY = 0, BHS = 0, BVS = 0;
  TRect TableRect;
  Integer FirstRow = 0, LastRow = -1;
  // The canvas tops of the padded areas of the painted rows that have an inner horizontal rule
  // above them, top to bottom.
  std::vector<Integer> RuleRowTops;
  Integer DrawItemNo = -1;

  TColor Back(TColor Color) const { return RVGetBackColorForMode(Control, Color, ColorMode); }
  TColor Fore(TColor Color) const { return RVGetColorForMode(Control, Color, ColorMode); }
  bool Intersect(TRect& R) const {
    if (HasClip && !IntersectRect(R, R, Clip)) return false;
    return R.Right > R.Left && R.Bottom > R.Top;
  }
  bool RowBelowClip(Integer Row) const { return HasClip && Tp + Fmt->RowStarts[Row] - CBY > Clip.Bottom; }
  bool ColRightOfClip(Integer Col) const { return HasClip && L + Fmt->ColStarts[Col] - CB > Clip.Right; }

  void TableBackground();
  void Rules();
  void RuleSet(bool Vertical, bool Shorten);
  // CellPage: the page of the cell's printable document shown (1 on screen, 0 for a cell that
  // begins only on a later page); Heading: a repeated heading row of a printed part.
  void Cell(Integer Row, Integer Col, TRVTableCellData* Cell, const TRect& R, Integer CellPage = 1,
            bool Heading = false);
  void CellBackground(Integer Row, Integer Col, TRVTableCellData* Cell, const TRect& R, Integer CellPage);
  void CellContent(TRVTableCellData* Cell, const TRect& R);
  // ---- print
  void PrintRows(Integer nRows);
  void PrintCells(Integer nRows, Integer nCols);
  void PrintCellContent(Integer Row, Integer Col, TRVTableCellData* Cell, const TRect& R, Integer CellPage,
                        bool Heading);
  // The padded area of a cell where the table's layout places it (canvas coordinates).
  TRect LayoutRect(Integer Row, Integer Col, TRVTableCellData* Cell) const;
  TCellPtblRVData* CellDoc(Integer Row, Integer Col) const;
  TRect ScreenRect(TRVTableCellData* ACell) const {
    return Bounds(L + ACell->Left(), Tp + ACell->Top(), ACell->Width(), ACell->Height());
  }
  void Compose(const TRect& Area, TRVTableCellData* Cell, TColor Color, TRVOpacity Opacity);
  bool NeedsComposition(TColor Color, TRVOpacity Opacity, const TRVBackground* Background) const;
  void PageBreakMarks();
};

bool TRVTablePainter::NeedsComposition(TColor Color, TRVOpacity Opacity, const TRVBackground* Background) const {
  if (!PrintSimulation || InPrint) return false;
  const bool image = RVTablePaintHasImage(Background);
  if (image) return (Color == clNone || Opacity < 100000) && Background->IsSemitransparent();
  return Color != clNone && Opacity > 0 && Opacity < 100000;
}

void TRVTablePainter::Run(Integer Left, Integer Top, bool DrawHeading, const TRect& ClipRect,
                          TCustomRVData* APrintingRVData, TRVTablePrintPart* PrintPart,
                          TRVTablePaintItemPart* PaintPart, Integer AExtraX, Integer AExtraY, Integer APageNo,
                          bool AForMetafile, Integer ADrawItemNo) {
  Main = T->Rows()->MainRVData();
  if (!Canvas || !Style || !Fmt || !Main) return;
  GI = Style->GraphicInterface();
  FMain = dynamic_cast<TCustomRVFormattedData*>(Main);
  TCustomRVData* root = Main->GetAbsoluteRootData();
  Control = root->GetParentControl();
  PrintingRVData = APrintingRVData;
  InPrint = PrintingRVData != nullptr;
  Printing = State.Contains(rvidsPrint);
  Preview = State.Contains(rvidsPreview);
  Correction = State.Contains(rvidsPreviewCorrection);
  PageNo = APageNo;
  PrintSimulation = State.Contains(rvidsPrintSimulation);
  AllowThumbnails = State.Contains(rvidsUseWordPainters) && !Printing;
  ForMetafile = AForMetafile;
  DrawItemNo = ADrawItemNo;
  auto* editRoot = dynamic_cast<TRVEditRVData*>(root);
  IRVEditorControl* editor = editRoot ? editRoot->GetEditorControl() : nullptr;
  Editing = editRoot && !(editor && editor->GetReadOnly());
  // Grid lines help editing on screen; paper never shows them.
  ShowGrid = !T->Options().Contains(rvtoHideGridLines) && !InPrint;
  auto* scroller = dynamic_cast<TRVScroller*>(Control);
  SelColor = Style->GetSelectionColor(scroller && scroller->FocusedEx(), true);
  // A page-layout host that shows the page at 145 % or more has room for exact line ends.
  if (IRVVudizOderEzuvInterface* host = Main->GetVudizOderEzuvInterface())
    LastPixel = host->GetPaintScale() >= 1.45 ? 0 : 1;
  ExtraX = AExtraX;
  ExtraY = AExtraY;
  L = Left - ExtraX;
  Tp = Top - ExtraY;
  Clip = ClipRect;
  HasClip = RVPaintClipGiven(Clip);

  // 1. Lengths in device pixels.
  CB = T->PxX(T->CellBorderWidth());
  CBY = T->PxY(T->CellBorderWidth());
  HS = T->PxX(T->CellHSpacing());
  VS = T->PxY(T->CellVSpacing());
  HP = T->PxX(T->CellHPadding());
  VP = T->PxY(T->CellVPadding());
  BW = T->PxX(T->BorderWidth());
  BWY = T->PxY(T->BorderWidth());
  BHS = T->PxX(T->BorderHSpacing());
  BVS = T->PxY(T->BorderVSpacing());

  // 2. Rows to paint and the table's rectangle.
  const Integer nRows = std::min(T->RowCount(), Fmt->RowStarts.Count());
  const Integer nCols = std::min(T->ColCount(), Fmt->ColStarts.Count());
  TableRect = TRect(L, Tp, L + Fmt->FWidth, Tp + Fmt->FHeight);
  if (InPrint) {
    Part = PrintPart;
    const Integer first = Part ? std::clamp(Part->FirstRow(), 0, nRows) : 0;
    HeadingCount = DrawHeading && Part ? std::min(RVTableRealHeadingRowCount(T), first) : 0;
    FirstRow = first;
    LastRow = nCols > 0 ? (Part ? std::min(Part->LastRow(), nRows - 1) : nRows - 1) : -1;
    if (Part) TableRect.Bottom = Tp + Part->Height;
    PrintRows(nRows);
  } else {
    FirstRow = 0;
    // The last row whose cell borders start at or above the clip's top: every row above it ends
    // above the clip. (FindStartBefore gives the last row also when it starts a pixel lower,
    // where the row above may end on the clip's top.)
    if (HasClip && nRows > 0) {
      const Integer clipTop = Clip.Top - Tp + CBY;
      FirstRow = std::min(TRVTableItemInfo::FindStartBefore(clipTop + 1, Fmt->RowStarts), nRows - 1);
      if (FirstRow > 0 && Fmt->RowStarts[FirstRow] > clipTop) --FirstRow;
    }
    LastRow = nCols > 0 ? nRows - 1 : -1;
    if (PaintPart) {
      const Integer headings = std::clamp(T->GetIntegerProperty(rvtipHeadingRowCount), 0, nRows);
      FirstRow = std::max(FirstRow, std::max(PaintPart->StartRow, 0));
      if (PaintPart->LastRow >= 0 && PaintPart->LastRow < LastRow && PaintPart->LastRow >= headings) {
        LastRow = PaintPart->LastRow;
        TableRect.Bottom = Tp + Fmt->RowStarts[LastRow] + Fmt->RowHeights[LastRow] + 2 * VP + CBY;
      }
      if (PaintPart->StartRow > 0 && PaintPart->StartRow < nRows) {
        TableRect.Top = Tp + Fmt->RowStarts[PaintPart->StartRow];
        if (headings > 0) TableRect.Top -= Fmt->RowStarts[headings] - Fmt->RowStarts[0];
      }
    }
    // (The rule above the first painted row too: a wide rule reaches below it.)
    for (Integer r = std::max(FirstRow, 1); r <= LastRow; ++r) RuleRowTops.push_back(Tp + Fmt->RowStarts[r]);
  }

  // Nothing lands outside the clip rectangle.
  TRVTablePaintCanvasState canvasState(GI, Canvas);
  if (HasClip) GI->IntersectClipRect(Canvas, Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);

  // 3. and 4. Background and rules.
  TableBackground();
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psSolid);
  Rules();

  // 5. The outer border.
  T->DrawBorder(Canvas, TableRect.Left, TableRect.Top, TableRect.Right, TableRect.Bottom, T->BorderWidth(),
                T->GetColor(rvtcBorderLightColor), T->GetColor(rvtcBorderColor), Main->GetColor(), T->BorderStyle(),
                ShowGrid, Editing, Printing, Clip, T->VisibleBorders(), -1, -1, ColorMode, Style, LastPixel);

  // 6. Cells.
  if (InPrint) {
    PrintCells(nRows, nCols);
    Canvas->Pen()->SetWidth(1);
    return;
  }
  // On screen, first those that begin above the first painted row and reach into it.
  if (FirstRow > 0 && FirstRow <= LastRow) {
    for (Integer c = 0; c < nCols && !ColRightOfClip(c);) {
      if (T->GetCells(FirstRow, c)) {
        ++c;
        continue;
      }
      Integer mr, mc;
      TRVTableCellData* cell = T->Rows()->GetMainCell(FirstRow, c, mr, mc);
      if (mr < FirstRow) Cell(mr, mc, cell, ScreenRect(cell));
      c = std::max(c + 1, mc + cell->ColSpan());
    }
  }
  for (Integer r = FirstRow; r <= LastRow && !RowBelowClip(r); ++r)
    for (Integer c = 0; c < nCols && !ColRightOfClip(c); ++c)
      if (TRVTableCellData* cell = T->GetCells(r, c)) Cell(r, c, cell, ScreenRect(cell));

  // 7. and 8.
  PageBreakMarks();
  Canvas->Pen()->SetWidth(1);
  const Integer G = 2 * HP + HS + 2 * CB, H = 2 * VP + VS + 2 * CBY;
  T->AfterPaint(L, Tp, Canvas, FirstRow, LastRow, H, G, VP, HP);
  Canvas->Pen()->SetWidth(1);
}

// ---------------------------------------------------------------------------------------------
// The table's background and the rules

void TRVTablePainter::TableBackground() {
  TRect area = TableRect;
  if (!Intersect(area)) return;
  if (T->FOnDrawBackground) {
    bool doDefault = true;
    T->FOnDrawBackground(T, Canvas, TableRect.Left, TableRect.Top, TableRect.Right, TableRect.Bottom,
                         State.Contains(rvidsSelected), false, Printing, -1, -1, doDefault);
    if (!doDefault) return;
  }
  const TColor color = T->GetColor(rvtcColor);
  TRVBackground* background = T->FBackground.get();
  if (NeedsComposition(color, T->Opacity(), background)) {
    Compose(area, nullptr, color, T->Opacity());
    return;
  }
  if (RVTablePaintHasImage(background) || InPrint) {
    TColor c = color == clNone ? clNone : Back(color);
    if (InPrint && c != clNone && T->PrintOptions().Contains(rvtoWhiteBackground)) c = clWhite;
    if (InPrint) {
      // The picture placed on the whole table (the part's rectangle on a page), then cut to the
      // area; without one the colour alone.
      if (background && T->cursad)
        background->Print(Canvas, area, TableRect, *T->cursad, c == clNone ? clNone : ColorToRGB(c), T->Opacity(),
                          Printing, nullptr, PrintingRVData, 0, GI, PageNo, ColorMode);
      else if (c != clNone && T->Opacity() > 0)
        GI->FillRectAlpha(Canvas, area, ColorToRGB(c), RVOpacityToAlpha(T->Opacity()));
      return;
    }
    background->Draw(Canvas, area, 0, 0, TableRect.Left, TableRect.Top, Fmt->FWidth, Fmt->FHeight, c, T->Opacity(),
                     true, PrintSimulation, GI, Main, T, AllowThumbnails, Style, Main->GetPixelsPerInch());
  } else if (color != clNone && T->Opacity() > 0) {
    GI->FillRectAlpha(Canvas, area, ColorToRGB(Back(color)), RVOpacityToAlpha(T->Opacity()));
  }
}

void TRVTablePainter::Rules() {
  const bool vShown = T->VRuleWidth() != 0 && T->GetColor(rvtcVRuleColor) != clNone;
  const bool hShown = T->HRuleWidth() != 0 && T->GetColor(rvtcHRuleColor) != clNone;
  if (vShown) RuleSet(true, hShown && T->HOutermostRule());
  if (hShown) RuleSet(false, vShown && T->VOutermostRule());
}

void TRVTablePainter::RuleSet(bool Vertical, bool Shorten) {
  // A rule of width w is w one-pixel lines centred on its position; never more lines than the
  // table has pixels across.
  const Integer w = std::clamp<Integer>(Vertical ? T->PxX(T->VRuleWidth()) : T->PxY(T->HRuleWidth()), 0,
                                        std::max<Integer>(Vertical ? TableRect.Width() : TableRect.Height(), 0));
  TPen* pen = Canvas->Pen();
  pen->SetWidth(1);
  pen->SetStyle(psSolid);
  pen->SetColor(Fore(T->GetColor(Vertical ? rvtcVRuleColor : rvtcHRuleColor)));
  // Along a rule: across the table, inside the outermost rules of the other direction, and at
  // most a pixel beyond the clip rectangle.
  Integer a1 = Vertical ? TableRect.Top : TableRect.Left, a2 = Vertical ? TableRect.Bottom : TableRect.Right;
  if (Shorten) {
    const Integer inset = Vertical ? BWY + BVS / 2 : BW + BHS / 2;
    a1 += inset;
    a2 -= inset;
  }
  if (HasClip) {
    a1 = std::max(a1, (Vertical ? Clip.Top : Clip.Left) - 1);
    a2 = std::min(a2, (Vertical ? Clip.Bottom : Clip.Right) + 1);
  }
  if (a1 >= a2) return;
  auto rule = [&](Integer p) {
    for (Integer i = 0, p0 = p - w / 2; i < w; ++i) {
      Canvas->MoveTo(Vertical ? p0 + i : a1, Vertical ? a1 : p0 + i);
      Canvas->LineTo(Vertical ? p0 + i : a2, Vertical ? a2 : p0 + i);
    }
  };
  // Inner rules in the middle of the spacing before each column or painted row but the first.
  const Integer half = Vertical ? (HS + 2 * CB + 1) / 2 : (VS + 2 * CBY + 1) / 2;
  const Integer lo = HasClip ? (Vertical ? Clip.Left : Clip.Top) : (Vertical ? TableRect.Left : TableRect.Top);
  const Integer hi = HasClip ? (Vertical ? Clip.Right : Clip.Bottom) : (Vertical ? TableRect.Right : TableRect.Bottom);
  const Integer count = Vertical ? Fmt->ColStarts.Count() : static_cast<Integer>(RuleRowTops.size());
  for (Integer k = Vertical ? 1 : 0; k < count; ++k) {
    const Integer p = (Vertical ? L + Fmt->ColStarts[k] : RuleRowTops[k]) - half;
    if (p + w < lo) continue;
    if (p - w > hi) break;
    rule(p);
  }
  if (Vertical ? T->VOutermostRule() : T->HOutermostRule()) {
    const Integer nearSide = Vertical ? TableRect.Left + BW + BHS / 2 : TableRect.Top + BWY + BVS / 2;
    const Integer farSide =
        (Vertical ? TableRect.Left + Fmt->FWidth - BW - BHS / 2 : TableRect.Bottom - BWY - BVS / 2) - 1 - w % 2;
    if (Vertical || InPrint || FirstRow <= 1) rule(nearSide);
    rule(farSide);
  }
}

void TRVTablePainter::PageBreakMarks() {
  if (!FMain || !FMain->GetOptions().Contains(rvoShowPageBreaks)) return;
  if (DrawItemNo < 0 || DrawItemNo >= FMain->DrawItems.Count()) return;
  // The mark spans the document: its left edge lies where the table's draw item says.
  const Integer xShift = FMain->DrawItems[DrawItemNo]->Left - L;
  for (Integer r = FirstRow + 1; r <= LastRow && !RowBelowClip(r); ++r)
    if (T->Rows()->Get(r)->PageBreakBefore())
      Style->DrawPageBreak(Canvas, Tp + Fmt->RowStarts[r] - CBY - 1, xShift, rvpbPageBreak, Control, FMain,
                           T->GetMyItemNo());
}

// ---------------------------------------------------------------------------------------------
// Cells

void TRVTablePainter::Cell(Integer Row, Integer Col, TRVTableCellData* ACell, const TRect& r, Integer CellPage,
                           bool Heading) {
  // 1. The padded area on the canvas; a row left with no room on a printed page shows nothing of
  // its cells there.
  if (HasClip && r.Right + CB < Clip.Left) return;
  if (InPrint && r.Height() < 0) return;
  // 2. to 5.
  TRVTablePaintSelectedMark mark(ACell, State.Contains(rvidsSelected));
  CellBackground(Row, Col, ACell, r, CellPage);
  if (!InPrint)
    CellContent(ACell, r);
  else
    PrintCellContent(Row, Col, ACell, r, CellPage, Heading);
  const TColor dark = ACell->BorderColor() != clNone ? ACell->BorderColor() : T->GetColor(rvtcCellBorderColor);
  const TColor light =
      ACell->BorderLightColor() != clNone ? ACell->BorderLightColor() : T->GetColor(rvtcCellBorderLightColor);
  T->DrawBorder(Canvas, r.Left - CB, r.Top - CBY, r.Right + CB, r.Bottom + CBY, T->CellBorderWidth(), light, dark,
                T->GetColor(rvtcColor), T->CellBorderStyle(), ShowGrid, Editing, Printing, Clip,
                ACell->VisibleBorders(), Row, Col, ColorMode, Style, LastPixel);
  if (!InPrint) T->DrawCellOverlay(Row, Col, r.Left, r.Top, r.Width(), r.Height(), Canvas);
}

void TRVTablePainter::CellBackground(Integer Row, Integer Col, TRVTableCellData* ACell, const TRect& R,
                                     Integer CellPage) {
  TColor color;
  TRVOpacity opacity = 100000;
  bool selected = false;
  if (SelColor != clNone &&
      (State.Contains(rvidsSelected) ||
       (T->IsCellSelected(Row, Col) && !Printing && !InPrint && !State.Contains(rvidsDrawPage)))) {
    color = SelColor;
    selected = true;
  } else {
    color = T->GetCellColor(Row, Col, false, false);
    opacity = ACell->Opacity();
  }
  if (T->FOnDrawBackground) {
    bool doDefault = true;
    T->FOnDrawBackground(T, Canvas, R.Left, R.Top, R.Right, R.Bottom, State.Contains(rvidsSelected),
                         ACell->State.Contains(rvstCompletelySelected), Printing, Row, Col, doDefault);
    if (!doDefault) return;
  }
  // Under the in-place editor a cell without colour shows the window colour with a hatch of the
  // cell border colour (the cell editor's painting brings that branch).
  TRVBackground* background = ACell->Background();
  const bool image = RVTablePaintHasImage(background);
  if (InPrint && color != clNone && T->PrintOptions().Contains(rvtoWhiteBackground)) color = clWhite;
  TRect area = R;
  if (T->Options().Contains(rvtoCellBelowBorders)) area.Inflate(CB, CBY);
  TRect visible = area;
  if ((color != clNone || image) && Intersect(visible)) {
    if (!selected && NeedsComposition(color, opacity, background)) {
      Compose(visible, ACell, color, opacity);
    } else if (image && !selected) {
      const TColor c = color == clNone ? clNone : ColorToRGB(Back(color));
      if (!InPrint)
        background->Draw(Canvas, visible, 0, 0, R.Left, R.Top, R.Width(), R.Height(), c, opacity, true,
                         PrintSimulation, GI, Main, ACell, AllowThumbnails, Style, Main->GetPixelsPerInch());
      else if (T->cursad)
        // What shows through a semi-transparent colour is the table's layer under the cell.
        background->Print(Canvas, visible, R, *T->cursad, c, opacity, Printing, nullptr, PrintingRVData, 1, GI,
                          PageNo, ColorMode);
    } else if (color != clNone && opacity > 0) {
      GI->FillRectAlpha(Canvas, visible, ColorToRGB(Back(color)), RVOpacityToAlpha(opacity));
    }
  }
  if (!selected && CellPage <= 1) T->DrawCellDecoration(Canvas, R, Row, Col, !InPrint, AllowThumbnails, T->cursad, Fmt);
}

void TRVTablePainter::CellContent(TRVTableCellData* ACell, const TRect& R) {
  TRVTablePaintCanvasState canvasState(GI, Canvas);
  GI->IntersectClipRect(Canvas, R.Left, R.Top, R.Right, R.Bottom);
  // The cell document paints as a document does into a buffer of its clip rectangle: the canvas
  // origin moves to the rectangle's corner.
  if (Clip.Left != 0 || Clip.Top != 0) GI->MoveWindowOrgAdvanced(Canvas, Clip.Left, Clip.Top);
  // The page-layout host draws selection handles over the document; their regions stay clear.
  if (FMain && FMain->GetVudizOderEzuvInterface() && State.Contains(rvidsUseWordPainters))
    if (TRVSelectionHandles* handles = FMain->GetSelectionHandles(); handles && handles->RVData == ACell)
      handles->ExcludeRegions(Canvas);
  // Only a rotated cell turns the canvas (the vertical alignment of others is in their offsets).
  TRVStoreDocTransform transform;
  if (ACell->GetRotation() != rvrotNone) ACell->PrepareTransform(Canvas, transform, ExtraX, ExtraY, rvtrbLocal, -1);
  try {
    ACell->PaintTo(Canvas, Clip, false, false, State.Contains(rvidsDrawInplaceOnMainCanvas), PrintSimulation,
                   State.Contains(rvidsUseWordPainters), ExtraX, ExtraY, 0, ACell->DrawItems.Count() - 1, nullptr,
                   nullptr, ForMetafile);
  } catch (...) {
    ACell->RestoreTransform(Canvas, transform);
    throw;
  }
  ACell->RestoreTransform(Canvas, transform);
}

// ---------------------------------------------------------------------------------------------
// Printed pages. A part's coordinates run from the top of the table's frame on its page: the
// repeated heading rows keep their places of the table's layout and the part's own rows follow
// at its row starts (each the outer edge of the row's cell borders).

TCellPtblRVData* TRVTablePainter::CellDoc(Integer Row, Integer Col) const {
  const Integer nCols = T->ColCount();
  if (!Fmt->Rows || Row < 0 || Col < 0 || Col >= nCols) return nullptr;
  const Int64 index = static_cast<Int64>(Row) * nCols + Col;
  if (index >= Fmt->Rows->Count()) return nullptr;
  return dynamic_cast<TCellPtblRVData*>(static_cast<TObject*>(Fmt->Rows->Get(static_cast<Integer>(index))));
}

TRect TRVTablePainter::LayoutRect(Integer Row, Integer Col, TRVTableCellData* ACell) const {
  const Integer lastCol = std::min(Col + ACell->ColSpan(), Fmt->ColStarts.Count()) - 1;
  const Integer lastRow = std::min(Row + ACell->RowSpan(), Fmt->RowStarts.Count()) - 1;
  return TRect(L + Fmt->ColStarts[Col], Tp + Fmt->RowStarts[Row],
               L + Fmt->ColStarts[lastCol] + Fmt->ColWidths[lastCol] + 2 * HP,
               Tp + Fmt->RowStarts[lastRow] + Fmt->RowHeights[lastRow] + 2 * VP);
}

void TRVTablePainter::PrintRows(Integer nRows) {
  if (!Part) {
    for (Integer r = 1; r <= LastRow; ++r) RuleRowTops.push_back(Tp + Fmt->RowStarts[r]);
    return;
  }
  for (Integer h = 1; h < HeadingCount; ++h) RuleRowTops.push_back(Tp + Fmt->RowStarts[h]);
  const Integer entries = static_cast<Integer>(Part->FRowStarts.size()) - 1;
  for (Integer i = HeadingCount > 0 ? 0 : 1; i < entries; ++i) {
    if (Part->FRowIndices[i] >= nRows) break;
    RuleRowTops.push_back(Tp + Part->FRowStarts[i] + CBY);
  }
}

void TRVTablePainter::PrintCells(Integer nRows, Integer nCols) {
  if (LastRow < 0) return;
  if (!Part) {
    for (Integer r = 0; r <= LastRow; ++r)
      for (Integer c = 0; c < nCols; ++c)
        if (TRVTableCellData* cell = T->GetCells(r, c)) Cell(r, c, cell, LayoutRect(r, c, cell));
    return;
  }
  // The heading rows repeated above the part's rows, where the table's layout has them.
  for (Integer r = 0; r < HeadingCount; ++r)
    for (Integer c = 0; c < nCols; ++c)
      if (TRVTableCellData* cell = T->GetCells(r, c)) Cell(r, c, cell, LayoutRect(r, c, cell), 1, true);
  // The part's rows; a slot covered by a cell that began on an earlier page shows that cell.
  const Integer first = Part->FirstRow();
  const Integer lastIndex = static_cast<Integer>(Part->FRowStarts.size()) - 1;
  for (Integer i = 0; i < lastIndex; ++i) {
    const Integer r = Part->FRowIndices[i];
    if (r >= nRows) break;
    for (Integer c = 0; c < nCols; ++c) {
      Integer mr = r, mc = c;
      TRVTableCellData* cell = T->Rows()->GetMainCell(r, c, mr, mc);
      if (!cell || mc != c || (mr != r && i > 0)) continue;
      const Integer si = std::max(mr - first, 0);
      const Integer ei = std::min(mr + cell->RowSpan() - first, lastIndex);
      const Integer lastCol = std::min(c + cell->ColSpan(), Fmt->ColStarts.Count()) - 1;
      const TRect rect(L + Fmt->ColStarts[c], Tp + Part->FRowStarts[si] + CBY,
                       L + Fmt->ColStarts[lastCol] + Fmt->ColWidths[lastCol] + 2 * HP,
                       Tp + Part->FRowStarts[ei] - CBY - VS);
      const bool continued = mr < first || (mr == first && !Part->FTableTopCutLine.empty());
      // A cell of the part's cut last row may begin only on the next part.
      const bool deferred = i > 0 && i == lastIndex - 1 &&
                            mc < static_cast<Integer>(Part->FTableBottomCutLine.size()) &&
                            Part->FTableBottomCutLine[mc] == 1;
      Cell(mr, mc, cell, rect, continued ? Part->TopCut(mc) : deferred ? 0 : 1);
    }
  }
}

namespace {

// The printed cell named in the table's print data for the duration, whatever way it ends.
class TRVTablePaintPrintedCell {
 public:
  TRVTablePaintPrintedCell(TRVTablePrintData* Data, Integer Row, Integer Col, Integer Page, const TRect& Rect)
      : FData(Data) {
    if (!FData) return;
    FData->CellRow = Row;
    FData->CellCol = Col;
    FData->CellPage = Page;
    FData->CellRect = Rect;
  }
  ~TRVTablePaintPrintedCell() {
    if (FData) FData->CellRow = FData->CellCol = FData->CellPage = -1;
  }
  TRVTablePaintPrintedCell(const TRVTablePaintPrintedCell&) = delete;
  TRVTablePaintPrintedCell& operator=(const TRVTablePaintPrintedCell&) = delete;

 private:
  TRVTablePrintData* FData;
};

}  // namespace

void TRVTablePainter::PrintCellContent(Integer Row, Integer Col, TRVTableCellData* ACell, const TRect& R,
                                       Integer CellPage, bool Heading) {
  TCellPtblRVData* doc = CellDoc(Row, Col);
  if (!doc || CellPage <= 0 || (!doc->Pages && CellPage != 1) || !doc->HasPage(CellPage)) return;
  // The content's offset for the vertical alignment: a rotated cell keeps it for its turned
  // frame, the others move their top.
  const TRVDocRotation rotation = ACell->Rotation();
  const bool quarter = rotation == rvrot90 || rotation == rvrot270;
  const Integer available = quarter ? R.Width() - 2 * HP : R.Height() - 2 * VP;
  const Integer shown = doc->Pages ? doc->PageContentHeight(CellPage) : doc->DocumentHeight;
  const Integer free = std::max(available - shown, 0);
  Integer offset = 0;
  switch (ACell->GetRealVAlign()) {
    case rvcMiddle: offset = free / 2; break;
    case rvcBottom: offset = free; break;
    default: break;
  }
  doc->Left = L;
  doc->Top = R.Top + VP + (rotation == rvrotNone ? offset : 0) - doc->DY;
  doc->VOffsInRotatedCell = rotation == rvrotNone ? 0 : offset;
  // A heading row is shown on many pages: its page numbers and counts are those of this one.
  if (Heading) doc->AdjustFieldsForPage(CellPage, PageNo);
  TRect screen(R.Left - L, R.Top - Tp, R.Right - L, R.Bottom - Tp);
  if (T->cursad) RVDeviceToScreenRect(screen, *T->cursad);
  TRVTablePaintPrintedCell printed(T->FPrintData, Row, Col, CellPage, screen);
  TRVTablePaintCanvasState canvasState(GI, Canvas);
  TRect clip = R;
  if (HasClip) IntersectRect(clip, clip, Clip);
  GI->IntersectClipRect(Canvas, clip.Left, clip.Top, clip.Right, clip.Bottom);
  if (rotation != rvrotNone) {
    // The document's unturned area (at its printable area's corner) turned into the cell's, its
    // content moved along the turned vertical by the offset.
    const Integer w = R.Width() - 2 * HP, h = R.Height() - 2 * VP;
    TRVStoreDocTransform transform;
    doc->DoPrepareTransform(Canvas, transform, -(doc->Left + doc->DX), -(doc->Top + doc->DY), 0, 0, w, h,
                            (rotation == rvrot180 ? h : w) - offset, tlBottom, rvtrbLocal);
  }
  // The document prints the items the cell holds now: it shares the cell's list, which may have
  // been replaced since the document was made.
  doc->AssignItemsFrom(ACell);
  doc->DrawPage(CellPage, PageNo, Canvas, Printing, Preview, Correction);
}

// ---------------------------------------------------------------------------------------------
// Semi-transparent backgrounds: the document under the table is drawn into a bitmap of the
// visible area, then the table's layer (for a cell), then the colour or picture at its opacity.

void TRVTablePainter::Compose(const TRect& Area, TRVTableCellData* ACell, TColor Color, TRVOpacity Opacity) {
  const Integer w = Area.Width(), h = Area.Height();
  if (w <= 0 || h <= 0) return;
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf32bit);
  bmp->SetSize(w, h);
  const TRect whole(0, 0, w, h);
  TColor under = clNone;
  bool useBitmap = false;
  const Integer itemNo = T->GetMyItemNo();
  Integer x = 0, y = 0;
  if (FMain && itemNo >= 0 && FMain->GetItemCoords(itemNo, x, y)) {
    TRect docRect = Area;
    docRect.Offset(x - TableRect.Left, y - (Tp));
    TBitmap* target = bmp.get();
    FMain->GetItemBackground(itemNo, docRect, false, under, target, useBitmap, GI, AllowThumbnails, false, 0);
    if (target != bmp.get()) bmp.reset(target);
    if (useBitmap && FMain->GetRotation() != rvrotNone) {
      target = bmp.release();
      RVRotateBitmap(target, FMain->GetRotation(), GI);
      bmp.reset(target);
    }
  } else {
    under = Main->GetColor();
  }
  if (!useBitmap) GI->FillColorRect(bmp->Canvas(), whole, ColorToRGB(under == clNone ? clWindow : under));
  const Integer ppi = Main->GetPixelsPerInch();
  // Area coordinates with the bitmap's corner at the area's.
  if (ACell) {
    const TColor tableColor = T->GetColor(rvtcColor);
    if (RVTablePaintHasImage(T->FBackground.get()))
      T->FBackground->Draw(bmp->Canvas(), Area, 0, 0, TableRect.Left, Tp, Fmt->FWidth, Fmt->FHeight,
                           tableColor == clNone ? clNone : Back(tableColor), T->Opacity(), false, true, GI, Main, T,
                           AllowThumbnails, Style, ppi);
    else if (tableColor != clNone && T->Opacity() > 0)
      GI->FillRectAlpha(bmp->Canvas(), whole, ColorToRGB(Back(tableColor)), RVOpacityToAlpha(T->Opacity()));
  }
  TRVBackground* background = ACell ? ACell->Background() : T->FBackground.get();
  const TColor c = Color == clNone ? clNone : Back(Color);
  if (RVTablePaintHasImage(background)) {
    const TRect place = ACell ? Bounds(L + ACell->Left(), Tp + ACell->Top(), ACell->Width(), ACell->Height())
                              : Bounds(TableRect.Left, Tp, Fmt->FWidth, Fmt->FHeight);
    background->Draw(bmp->Canvas(), Area, 0, 0, place.Left, place.Top, place.Width(), place.Height(), c, Opacity,
                     false, true, GI, Main, ACell ? static_cast<TObject*>(ACell) : T, AllowThumbnails, Style, ppi);
  } else if (c != clNone && Opacity > 0) {
    GI->FillRectAlpha(bmp->Canvas(), whole, ColorToRGB(c), RVOpacityToAlpha(Opacity));
  }
  GI->DrawBitmap(Canvas, Area.Left, Area.Top, bmp.get());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The table's entries

void TRVTableItemInfo::DrawTable(Integer Left, Integer Top, TCanvas* Canvas, TRVItemDrawStates State,
                                 TRVStyle* AStyle, TRVTableItemFormattingInfo* AFmt, bool DrawHeading,
                                 const TRect& ClipRect, TRVColorMode ColorMode, TCustomRVData* PrintingRVData,
                                 TRVTablePrintPart* PrintPart, TRVTablePaintItemPart* PaintPart, Integer ExtraX,
                                 Integer ExtraY, Integer PageNo, bool ForMetafile, Integer DrawItemNo) {
  TRVTablePaintClientPos position(this, Left, Top);
  TRVTablePainter painter(this, Canvas, State, AStyle, AFmt, ColorMode);
  painter.Run(Left, Top, DrawHeading, ClipRect, PrintingRVData, PrintPart, PaintPart, ExtraX, ExtraY, PageNo,
              ForMetafile, DrawItemNo);
}

void TRVTableItemInfo::PaintFullWidth(Integer Left, Integer Right, Integer Top, TCanvas* Canvas,
                                      TRVItemDrawStates State, TRVStyle* AStyle, const TRect& ClipRect,
                                      TCustomRVData* ARVData, Integer ADrawItemNo, Integer ExtraX, Integer ExtraY,
                                      TRVMultiDrawItemPart* PaintPart, bool ForMetafile) {
  BeforePaint(State.Contains(rvidsPrintSimulation));
  TCustomRVData* main = FRows->MainRVData();
  if (!main) return;
  // Under rotation the clip rectangle does not describe what the canvas shows.
  const TRect clip = main->IsRotationUsed() ? TRect() : ClipRect;
  DrawTable(Left, Top, Canvas, State, AStyle, Fmt.get(), false, clip, main->GetScreenColorMode(), nullptr, nullptr,
            dynamic_cast<TRVTablePaintItemPart*>(PaintPart), ExtraX, ExtraY, 0, ForMetafile, ADrawItemNo);
}

void TRVTableItemInfo::DrawBackgroundUnderCell(TCanvas* Canvas, TRVTableCellData* Cell, const TRect& Rect,
                                               TRVGraphicInterface* GraphicInterface, bool AllowThumbnails) {
  TCustomRVData* main = FRows->MainRVData();
  TRVStyle* style = main ? main->GetRVStyle() : nullptr;
  if (!Canvas || !Cell || !style) return;
  if (!GraphicInterface) GraphicInterface = style->GraphicInterface();
  const TRect whole(0, 0, Rect.Width(), Rect.Height());
  const TColor tableColor = GetColor(rvtcColor);
  if ((tableColor == clNone || FOpacity < 100000) && dynamic_cast<TCustomRVFormattedData*>(main))
    style->ParaStyles()->GetItem(ParaNo)->Background()->Draw(whole, Canvas, false, rvcmColor, GraphicInterface, true,
                                                             main->GetParentControl());
  const TColor c = main->GetActualColor(tableColor);
  if (!RVTablePaintHasImage(FBackground.get())) {
    if (c != clNone && FOpacity > 0)
      GraphicInterface->FillRectAlpha(Canvas, whole, ColorToRGB(c), RVOpacityToAlpha(FOpacity));
    return;
  }
  FBackground->Draw(Canvas, Rect, 0, 0, -Cell->Left(), -(Cell->Top() + Cell->GetExtraVOffs()), Fmt->FWidth,
                    Fmt->FHeight, c, FOpacity, false, false, GraphicInterface, main, this, AllowThumbnails, style,
                    main->GetPixelsPerInch());
}

bool TRVTableItemInfo::IsSemiTransparentBackground() const {
  return GetColor(rvtcColor) == clNone && RVTablePaintHasImage(FBackground.get()) && FBackground->IsSemitransparent();
}

void TRVTableItemInfo::FreeThumbnail() {
  if (!FBackground || !FBackground->HasThumbnail()) return;
  if (TRVThumbnailCache* cache = RVGetThumbnailCache(FRows->MainRVData())) cache->RemoveThumbnail(this);
  FBackground->FreeThumbnail();
}
