// The table in DocX: one w:tbl element with its properties, its column grid and its rows, each
// cell's document writing its paragraphs through the document writer as the cell's content.
// Lengths go out in twips through the style sheet and border sizes in eighths of a point; the
// children of every property element stand in the schema's sequence, since readers that validate
// refuse them otherwise.
#include <algorithm>
#include <string>

#include "CRVData.h"
#include "CRVFData.h"
#include "Classes.h"
#include "RVDataRootProps.h"
#include "RVDocX.h"
#include "RVHTMLFuncs.h"
#include "RVParaInfo.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"

namespace {

// The width a layout needs before a table that was never laid out can be exported.
constexpr Integer kRVTableExportDefaultDocWidth = 600;

void RVTableDocXNum(std::string& Out, const char* Head, Int64 Value, const char* Tail) {
  Out += Head;
  Out += std::to_string(Value);
  Out += Tail;
}

// The extra markup the application adds at a place of the table (nothing without a handler).
TRVAnsiString RVTableExtraDocXCode(TRVDataRootEvents* Events, TRVDocXSaveArea Area, TObject* Table, Integer Index1,
                                   Integer Index2) {
  if (!Events) return {};
  try {
    // A handler that is declared but not implemented raises EAbstractError and counts as adding
    // nothing. Other exceptions pass on and end the export.
    return Events->GetExtraDocXCode(Area, Table, Index1, Index2);
  } catch (const EAbstractError&) {
    return {};
  }
}

// Builds the property markup of one table as text. TableProps has to run before CellProps: writing
// the table's borders sets InsideBorders, and CellProps relies on it to decide which cells need
// borders of their own. The pointers are borrowed and must outlive the writer.
class TRVTableDocXWriter {
 public:
  TRVTableDocXWriter(TRVTableItemInfo* ATable, TCustomRVData* ARVData, TRVStyle* AStyle);

  void TableProps(std::string& Out);
  void Grid(std::string& Out);
  void RowProps(std::string& Out, Integer R, bool Hidden);
  void CellProps(std::string& Out, Integer R, Integer C, TRVTableCellData* M, Integer MR);

 private:
  TRVTableItemInfo* T;
  TCustomRVData* Data;
  TRVStyle* Style;
  TRVDataRootEvents* Events;
  Integer PPI;
  Integer NRows, NCols;
  // The spacing between cells is written (and the table's borders take their own width).
  bool Spacing = false;
  // The table's borders carry insideH and insideV: cells that agree with them need no borders.
  bool InsideBorders = false;

  Integer Tw(Integer Value) const { return Style->GetAsTwips(Value); }
  // Pixels of the layout are first turned into the style sheet's units at the document's
  // resolution, then into twips.
  Integer PixelsTw(Integer Pixels) const { return Tw(Style->PixelsToUnits(Pixels, PPI)); }
  // Eighths of a point of a length given in twips.
  static Integer EighthsOf(Integer Twips) { return std::max<Integer>(0, static_cast<Integer>(Round(Twips * 8 / 20.0L))); }
  static void Border(std::string& Out, const char* Side, TRVTableBorderStyle BorderStyle, Integer Size, TColor Color);
  // The borders block for the table (M nullptr) or for cell M; empty when nothing is written.
  std::string Borders(TRVTableCellData* M);
  bool CellNeedsOwnBorders(TRVTableCellData* M) const;
  // Whether some cell along a side of the table shows its border on that side (0 left, 1 top,
  // 2 right, 3 bottom).
  bool CellShowsSide(Integer Side) const;
};

// ARVData and AStyle are used without a check; SaveOOXML returns before it builds a writer when
// either is null.
TRVTableDocXWriter::TRVTableDocXWriter(TRVTableItemInfo* ATable, TCustomRVData* ARVData, TRVStyle* AStyle)
    : T(ATable),
      Data(ARVData),
      Style(AStyle),
      Events(ARVData->GetRootEvents()),
      PPI(ARVData->GetPixelsPerInch()),
      NRows(ATable->RowCount()),
      NCols(ATable->ColCount()) {
  // A quarter of the summed spacings is half of their average, the share of one cell edge: 30
  // twips each way give 60 / 4 = 15. Negative spacing, or a sum that rounds to 0, counts as no
  // spacing.
  Spacing = Round(Tw(T->CellHSpacing() + T->CellVSpacing()) / 4.0L) > 0;
}

// Raised and lowered borders become outset and inset and drop the colour. Any other style is a
// single line in the given colour; the two-colour styles get their relief from the caller passing
// different colours for opposite sides.
void TRVTableDocXWriter::Border(std::string& Out, const char* Side, TRVTableBorderStyle BorderStyle, Integer Size,
                                TColor Color) {
  Out += "<w:";
  Out += Side;
  switch (BorderStyle) {
    case rvtbRaised: RVTableDocXNum(Out, " w:val=\"outset\" w:sz=\"", Size, "\"/>"); break;
    case rvtbLowered: RVTableDocXNum(Out, " w:val=\"inset\" w:sz=\"", Size, "\"/>"); break;
    default:
      RVTableDocXNum(Out, " w:val=\"single\" w:sz=\"", Size, "\" w:color=\"");
      Out += RVGetOOXMLColorStr(Color, true);
      Out += "\"/>";
  }
}

bool TRVTableDocXWriter::CellShowsSide(Integer Side) const {
  auto shows = [Side](TRVTableCellData* Cell) {
    if (!Cell) return false;
    bool s[4] = {true, true, true, true};
    // A cell without a visibility record shows all four borders.
    if (Cell->VisibleBorders()) Cell->VisibleBorders()->GetValues(s[0], s[1], s[2], s[3]);
    return s[Side];
  };
  TRVTableRows* rows = T->Rows();
  // The left and right sides are walked by rows, the top and bottom by columns.
  const Integer count = Side == 0 || Side == 2 ? NRows : NCols;
  TRVTableSlotWalker slots(rows);
  for (Integer i = 0; i < count; ++i) {
    TRVTableCellData* cell = nullptr;
    if (Side == 0 || Side == 1) {
      // Slots without a cell of their own are passed over.
      cell = Side == 0 ? rows->Get(i)->Get(0) : rows->Get(0)->Get(i);
    } else if (Side == 2) {
      // The slot in the last column names the cell that covers it, so a cell reaching the right
      // edge through its column span is found as well.
      const std::vector<TRVTableSlotWalker::TSlot>& row = slots.Row(i);
      cell = NCols > 0 && NCols <= static_cast<Integer>(row.size()) ? row[static_cast<size_t>(NCols) - 1].Cell : nullptr;
    } else {
      Integer mr = 0, mc = 0;
      // GetMainCell does the same for the bottom edge, where a cell may begin in a higher row and
      // span down to the last one.
      cell = rows->GetMainCell(NRows - 1, i, mr, mc);
    }
    if (shows(cell)) return true;
  }
  return false;
}

std::string TRVTableDocXWriter::Borders(TRVTableCellData* M) {
  const bool forCell = M != nullptr;
  const Integer width = forCell ? T->CellBorderWidth() : T->BorderWidth();
  std::string out;
  if (width <= 0) {
    if (forCell)
      out = "<w:tcBorders><w:top w:val=\"nil\"/><w:left w:val=\"nil\"/><w:bottom w:val=\"nil\"/>"
            "<w:right w:val=\"nil\"/></w:tcBorders>";
    return out;
  }
  const TRVTableBorderStyle borderStyle = forCell ? T->CellBorderStyle() : T->BorderStyle();
  TColor color, light;
  TRVBooleanRect* flags;
  if (forCell) {
    // A cell's own colours win; clNone falls back to the table's colours for cell borders.
    color = M->BorderColor() != clNone ? M->BorderColor() : T->GetColor(rvtcCellBorderColor);
    light = M->BorderLightColor() != clNone ? M->BorderLightColor() : T->GetColor(rvtcCellBorderLightColor);
    flags = M->VisibleBorders();
  } else {
    color = T->GetColor(rvtcBorderColor);
    light = T->GetColor(rvtcBorderLightColor);
    flags = T->VisibleBorders();
  }
  // A twip is a twentieth of a point, so a 20 twip border is 1 point and gives 8, and a 15 twip
  // border gives 6.
  const Integer n = EighthsOf(Tw(width));
  Integer h = n, v = n;
  bool l = true, t = true, r = true, b = true;
  if (flags) flags->GetValues(l, t, r, b);
  // Example: a cell border of 15 twips, a table border of 15 and a border spacing of 30 add up to
  // 60 twips, which is 24 eighths. v sizes the top and bottom, h the left and right. If both sides
  // of a pair are hidden, that pair keeps the table's own border width.
  if (!forCell && !Spacing) {
    // Without spacing the table's outer line is its border, the border spacing and the cells'
    // borders drawn as one.
    if (!flags || t || b) v = EighthsOf(Tw(T->CellBorderWidth()) + Tw(T->BorderWidth()) + Tw(T->BorderVSpacing()));
    if (!flags || l || r) h = EighthsOf(Tw(T->CellBorderWidth()) + Tw(T->BorderWidth()) + Tw(T->BorderHSpacing()));
  }
  TColor c1, c2;
  TRVTableItemInfo::GetExportBorderColors(borderStyle, color, light, c1, c2);
  bool present[4] = {l, t, r, b};
  // A side hidden on the table is still written when a cell along it shows its border there,
  // because without spacing the two lines coincide.
  if (!forCell && !Spacing && T->CellBorderWidth() > 0)
    for (Integer side = 0; side < 4; ++side)
      if (!present[side]) present[side] = CellShowsSide(side);
  // The schema's order: top, left, bottom, right.
  struct TSide {
    Integer Index;
    const char* Name;
    Integer Size;
    TColor Color;
  };
  // Index points into present, which is ordered left, top, right, bottom, while the array itself
  // is in the order of writing. The first export colour goes to the top and left, the second to
  // the bottom and right.
  const TSide sides[] = {{1, "top", v, c1}, {0, "left", h, c1}, {3, "bottom", v, c2}, {2, "right", h, c2}};
  // A hidden side of a cell is written as nil, since leaving it out would let the table's inside
  // borders show there. For the table it is just left out.
  for (const TSide& side : sides) {
    if (present[side.Index])
      Border(out, side.Name, borderStyle, side.Size, side.Color);
    else if (forCell)
      out += std::string("<w:") + side.Name + " w:val=\"nil\"/>";
  }
  if (!forCell) {
    const TRVTableBorderStyle cellStyle = T->CellBorderStyle();
    const TColor cellColor = T->GetColor(rvtcCellBorderColor);
    // Inside borders can state only one plain line for all cells, so they are written for the
    // single-colour style, or for a two-colour style whose colours are equal. Setting
    // InsideBorders here is what lets matching cells go without borders of their own.
    if (T->CellBorderWidth() > 0 && cellColor != clNone &&
        (cellStyle == rvtbColor || ((cellStyle == rvtbRaisedColor || cellStyle == rvtbLoweredColor) &&
                                    cellColor == T->GetColor(rvtcCellBorderLightColor)))) {
      const Integer size = EighthsOf(Tw(T->CellBorderWidth()));
      Border(out, "insideH", rvtbColor, size, cellColor);
      Border(out, "insideV", rvtbColor, size, cellColor);
      InsideBorders = true;
    }
  }
  if (out.empty()) return out;
  return forCell ? "<w:tcBorders>" + out + "</w:tcBorders>" : "<w:tblBorders>" + out + "</w:tblBorders>";
}

bool TRVTableDocXWriter::CellNeedsOwnBorders(TRVTableCellData* M) const {
  if (T->CellBorderWidth() == 0) return false;
  // Without inside borders on the table, each cell has to state its own.
  if (!InsideBorders) return true;
  if (M->VisibleBorders() && !M->VisibleBorders()->IsAllEqual(true)) return true;
  const TRVTableBorderStyle style = T->CellBorderStyle();
  const TColor color = T->GetColor(rvtcCellBorderColor), light = T->GetColor(rvtcCellBorderLightColor);
  const bool twoColors = style == rvtbRaisedColor || style == rvtbLoweredColor;
  if (style == rvtbRaised || style == rvtbLowered) return true;
  if (twoColors && color != light) return true;
  const bool ownColor = M->BorderColor() != clNone && M->BorderColor() != color;
  const bool ownLight = M->BorderLightColor() != clNone && M->BorderLightColor() != light;
  // The single-colour style draws no light colour, so a differing one does not matter. The
  // two-colour styles compare both.
  if (style == rvtbColor) return ownColor;
  return twoColors && (ownColor || ownLight);
}

void TRVTableDocXWriter::TableProps(std::string& Out) {
  Out += "<w:tblPr>";
  const TRVHTMLLength best = T->BestWidth();
  // A best width of 0 means automatic, and the width of the layout is written instead, which is
  // why FormatForExport must have run. A negative value is a percentage, written in fiftieths of a
  // percent: -50 becomes 2500.
  if (best == 0) {
    RVTableDocXNum(Out, "<w:tblW w:w=\"", PixelsTw(T->GetFormattingInfo()->FWidth), "\" w:type=\"dxa\"/>");
  } else if (best < 0) {
    RVTableDocXNum(Out, "<w:tblW w:w=\"", -static_cast<Int64>(best) * 50, "\" w:type=\"pct\"/>");
  } else {
    // Only negative spacing changes the width: with -30 twips and 3 columns the four gaps make
    // -120, and subtracting that widens the table by 120. The result is kept at 1 or more.
    const Int64 spanTw = static_cast<Int64>(Tw(T->CellHSpacing())) * (NCols + 1);
    const Int64 S = spanTw <= 0 ? spanTw : 0;
    RVTableDocXNum(Out, "<w:tblW w:w=\"", std::max<Int64>(1, Tw(best + 2 * T->BorderWidth()) - S),
                   "\" w:type=\"dxa\"/>");
  }
  TRVAlignment alignment = rvaLeft;
  Integer leftIndent = 0;
  TParaInfos* paras = Style->ParaStyles();
  // A paragraph number outside the style sheet leaves the table left-aligned without an indent.
  if (T->ParaNo >= 0 && T->ParaNo < paras->Count()) {
    TParaInfo* para = paras->GetItem(T->ParaNo);
    alignment = para->Alignment();
    leftIndent = Tw(para->LeftIndent());
  }
  if (alignment == rvaRight)
    Out += "<w:jc w:val=\"right\"/>";
  else if (alignment == rvaCenter)
    Out += "<w:jc w:val=\"center\"/>";
  if (Spacing)
    RVTableDocXNum(Out, "<w:tblCellSpacing w:w=\"",
                   static_cast<Integer>(Round(Tw(T->CellHSpacing() + T->CellVSpacing()) / 4.0L)), "\" w:type=\"dxa\"/>");
  if (leftIndent != 0) RVTableDocXNum(Out, "<w:tblInd w:w=\"", leftIndent, "\" w:type=\"dxa\"/>");
  // Besides writing the block, this call settles InsideBorders for the cells that follow.
  Out += Borders(nullptr);
  if (const TColor color = T->GetColor(rvtcColor); color != clNone)
    Out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + RVGetOOXMLColorStr(color, true) + "\"/>";
  if (!RVTableAutofit && !T->Options().Contains(rvtoRTFAllowAutofit)) Out += "<w:tblLayout w:type=\"fixed\"/>";
  const Integer vp = Tw(T->CellVPadding()), hp = Tw(T->CellHPadding());
  RVTableDocXNum(Out, "<w:tblCellMar><w:top w:w=\"", vp, "\" w:type=\"dxa\"/>");
  RVTableDocXNum(Out, "<w:left w:w=\"", hp, "\" w:type=\"dxa\"/>");
  RVTableDocXNum(Out, "<w:bottom w:w=\"", vp, "\" w:type=\"dxa\"/>");
  RVTableDocXNum(Out, "<w:right w:w=\"", hp, "\" w:type=\"dxa\"/></w:tblCellMar>");
  // The application's markup comes last inside the element; -1 for both indexes stands for the
  // table as a whole, and RowProps passes the row with -1 for the column.
  Out += RVTableExtraDocXCode(Events, rv_docxs_TableProps, T, -1, -1);
  Out += "</w:tblPr>";
}

// A column's grid width is the laid out content width plus padding and border on both sides and
// one cell spacing. A column without a laid out width counts as 0 pixels.
void TRVTableDocXWriter::Grid(std::string& Out) {
  const TRVTableItemFormattingInfo* fmt = T->GetFormattingInfo();
  const TRVStyleLength extra = 2 * T->CellHPadding() + 2 * T->CellBorderWidth() + T->CellHSpacing();
  const Integer hsTw = T->CellHSpacing() > 0 ? Tw(T->CellHSpacing()) : 0;
  Out += "<w:tblGrid>";
  for (Integer c = 0; c < NCols; ++c) {
    const Integer px = c < fmt->ColWidths.Count() ? fmt->ColWidths[c] : 0;
    Int64 w = Tw(Style->PixelsToUnits(px, PPI) + extra);
    // There is one gap more than there are columns. Each column already holds one, so the
    // remaining gap is split between the first and last columns, or goes whole to a single column.
    // With 30 twips and 3 columns the shares are 45, 30 and 45, together the 120 of four gaps.
    if (NCols == 1)
      w += hsTw;
    else if (c == 0 || c == NCols - 1)
      w += hsTw / 2;
    RVTableDocXNum(Out, "<w:gridCol w:w=\"", w, "\"/>");
  }
  Out += "</w:tblGrid>";
}

void TRVTableDocXWriter::RowProps(std::string& Out, Integer R, bool Hidden) {
  TRVTableRow* row = T->Rows()->Get(R);
  std::string props;
  if (R < T->IntProp<rvtipHeadingRowCount>()) props += "<w:tblHeader/>";
  if (row->KeepTogether()) props += "<w:cantSplit/>";
  // The height is a minimum, so the row can still grow with its content; a row without a positive
  // best height gets no height element.
  if (const Integer h = Tw(row->GetBestHeight()); h > 0)
    RVTableDocXNum(props, "<w:trHeight w:val=\"", h, "\" w:hRule=\"atLeast\"/>");
  if (Hidden) props += "<w:hidden/>";
  props += RVTableExtraDocXCode(Events, rv_docxs_RowProps, T, R, -1);
  if (!props.empty()) Out += "<w:trPr>" + props + "</w:trPr>";
}

// Writes the properties for the slot at R, C covered by cell M, whose first row is MR. When MR
// differs from R, the slot continues a vertical merge: it repeats the width, column span and
// borders, but not the shading, text direction, alignment or the application's markup.
void TRVTableDocXWriter::CellProps(std::string& Out, Integer R, Integer C, TRVTableCellData* M, Integer MR) {
  std::string props;
  const bool own = MR == R;
  const TRVHTMLLength best = M->BestWidth();
  // A best width of 0 writes no width element, leaving the column to the grid.
  if (best > 0) {
    Int64 w = T->Options().Contains(rvtoRTFSaveCellPixelBestWidth)
                  ? Tw((T->CellHPadding() + T->CellBorderWidth()) * 2 + best)
                  : static_cast<Int64>(PixelsTw(M->Width())) + Tw(2 * T->CellBorderWidth());
    // Negative spacing makes neighbouring cells overlap, so it is taken off the width.
    if (T->CellHSpacing() < 0) w += Tw(T->CellHSpacing());
    RVTableDocXNum(props, "<w:tcW w:w=\"", w, "\" w:type=\"dxa\"/>");
  } else if (best < 0) {
    RVTableDocXNum(props, "<w:tcW w:w=\"", -static_cast<Int64>(best) * 50, "\" w:type=\"pct\"/>");
  }
  if (M->ColSpan() > 1) RVTableDocXNum(props, "<w:gridSpan w:val=\"", M->ColSpan(), "\"/>");
  // The first row of a merge carries restart and the rows below a bare vMerge, which joins them to
  // the cell above.
  if (!own)
    props += "<w:vMerge/>";
  else if (M->RowSpan() > 1)
    props += "<w:vMerge w:val=\"restart\"/>";
  if (CellNeedsOwnBorders(M)) props += Borders(M);
  if (own) {
    // The cell's colour from the scheme is asked for without the table's colour, which is then
    // filled in here; with neither, no shading is written.
    TColor color = T->GetCellColor(R, C, false, false);
    if (color == clNone) color = T->GetColor(rvtcColor);
    if (color != clNone)
      props += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + RVGetOOXMLColorStr(color, true) + "\"/>";
    const TRVDocRotation rotation = M->GetRotation();
    if (rotation == rvrot90)
      props += "<w:textDirection w:val=\"tbRl\"/>";
    else if (rotation == rvrot270)
      props += "<w:textDirection w:val=\"btLr\"/>";
    const TRVCellVAlign vAlign = M->GetRealVAlign();
    if (vAlign == rvcMiddle)
      props += "<w:vAlign w:val=\"center\"/>";
    else if (vAlign == rvcBottom)
      props += "<w:vAlign w:val=\"bottom\"/>";
    props += RVTableExtraDocXCode(Events, rv_docxs_CellProps, T, R, C);
  }
  if (!props.empty()) Out += "<w:tcPr>" + props + "</w:tcPr>";
}

}  // namespace

// C1 is for the top and left lines, C2 for the bottom and right. The light colour lies at the top
// left of a raised border and at the bottom right of a lowered one; for the other styles both are
// Color.
void TRVTableItemInfo::GetExportBorderColors(TRVTableBorderStyle BorderStyle, TColor Color, TColor LightColor,
                                             TColor& C1, TColor& C2) {
  C1 = C2 = Color;
  if (BorderStyle == rvtbRaisedColor)
    C1 = LightColor;
  else if (BorderStyle == rvtbLoweredColor)
    C2 = LightColor;
}

void TRVTableItemInfo::FormatForExport(TCustomRVData* ARVData) {
  const Integer nCols = ColCount();
  // An existing layout is reused only if the table has a width, is placed in a formatted document
  // and its column lists match the present grid.
  if (Fmt->FWidth != 0 && DrawItemNo >= 0 && Fmt->ColWidths.Count() == nCols && Fmt->ColStarts.Count() == nCols)
    return;
  TCustomRVData* main = FRows->MainRVData() ? FRows->MainRVData() : ARVData;
  auto* formatted = dynamic_cast<TCustomRVFormattedData*>(main);
  // A document that is not formatted, or has no width yet, gets the default width instead.
  Integer width = formatted ? formatted->DocumentWidth : 0;
  if (width <= 0) width = kRVTableExportDefaultDocWidth;
  Integer hShift = 0, desc = 0;
  // A layout of the same width would be kept as it is, whatever the grid became since.
  Fmt->FWidth = 0;
  // Measuring the cells must not give a viewer its window: that would lay out the whole document.
  TRVWindowlessMeasuring measuring(main);
  OnDocWidthChange(width, nullptr, nullptr, main, nullptr, hShift, desc, {});
}

void TRVTableItemInfo::SaveOOXMLSelection(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                          TRVDocXSavingData* SavingData, bool HiddenParent) {
  // The selected cells are exported as a temporary table of their own, which is destroyed after
  // the save. Without such a part the whole table is written.
  if (const std::unique_ptr<TRVTableItemInfo> part = SelectedCellsTable())
    part->SaveOOXML(Stream, ARVData, ItemNo, SavingData, HiddenParent);
  else
    SaveOOXML(Stream, ARVData, ItemNo, SavingData, HiddenParent);
}

void TRVTableItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                 TRVDocXSavingData* SavingData, bool HiddenParent) {
  const Integer nRows = RowCount(), nCols = ColCount();
  if (nRows == 0 || nCols == 0 || !SavingData) return;
  TCustomRVData* data = ARVData ? ARVData : FRows->MainRVData();
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  if (!style) return;
  // The layout must come before the writer's calls, because the table, grid and cell widths are
  // read from it.
  FormatForExport(data);
  const bool hidden = Hidden || HiddenParent;
  TRVTableDocXWriter writer(this, data, style);
  std::string out = "<w:tbl>";
  // TableProps goes first both for the order of the elements and because the cells depend on the
  // border decision made in it.
  writer.TableProps(out);
  writer.Grid(out);
  TRVTableSlotWalker slots(FRows.get());
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    out += "<w:tr>";
    writer.RowProps(out, r, hidden);
    const std::vector<TRVTableSlotWalker::TSlot>& rowSlots = slots.Row(r);
    for (Integer c = 0; c < nCols && c < static_cast<Integer>(rowSlots.size()); ++c) {
      TRVTableCellData* main = rowSlots[static_cast<size_t>(c)].Cell;
      const Integer mr = rowSlots[static_cast<size_t>(c)].Row, mc = rowSlots[static_cast<size_t>(c)].Col;
      // A slot to the right of a cell's first column is already covered by its gridSpan. A slot
      // below its first row passes: a 2 x 2 cell at (0,0) gives one w:tc in row 0 and one in row
      // 1, each spanning two columns.
      if (!main || mc != c) continue;
      out += "<w:tc>";
      writer.CellProps(out, r, c, main, mr);
      if (TRVTableCellData* cell = row->Get(c)) {
        // The cell's document writes straight to the stream, so the text gathered so far has to go
        // out first and be cleared, or it would land after the content or be written twice.
        Stream.WriteString(out);
        out.clear();
        if (c == 0 && r > IntProp<rvtipHeadingRowCount>() && row->PageBreakBefore())
          SavingData->SavePageBreakBeforePara = true;
        // While the cell editor is open the cell's items live in its document.
        cell->GetRVData()->SaveOOXMLDocumentToStream(Stream, {}, false, false, true, hidden, clNone, nullptr,
                                                     SavingData);
        // The flag is meant for this cell alone; left on, it would carry the page break into the
        // next cell.
        SavingData->SavePageBreakBeforePara = false;
      } else {
        // A continued merge has no document of its own, but a w:tc must still hold a paragraph.
        out += "<w:p/>";
      }
      out += "</w:tc>";
    }
    if (r == 0) out += data->GetOOXMLCheckpointStr(Checkpoint(), SavingData);
    out += "</w:tr>";
  }
  out += "</w:tbl>";
  // Writes what has gathered since the last cell content, at least the closing tags.
  Stream.WriteString(out);
}
