// The table in RTF: the colours it registers in the export's tables before writing, and its rows
// with their row and cell definitions around the cell documents, which write themselves through
// the document writer one nesting level deeper. Lengths go out in twips through the style sheet;
// column positions come from the table's own layout, which is made first when it is missing or
// no longer matches the grid.
#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <vector>

#include "CRVData.h"
#include "CRVFData.h"
#include "Classes.h"
#include "RVDataRootProps.h"
#include "RVIOServices.h"
#include "RVParaInfo.h"
#include "RVRTFSave.h"
#include "RVStyle.h"
#include "RVTable.h"

bool RVTableAutofit = false;

namespace {

void RVTableRTFNum(std::string& Out, const char* Word, Int64 Value) {
  Out += Word;
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value);
  Out.append(buf, res.ptr);
}

// A memory stream grows once for about what the rows will take (their two definitions and a short
// paragraph per cell) rather than in many steps that copy what it holds.
void RVTableReserveRTF(TStream& Stream, Integer Rows, Integer Cols, size_t DefinitionSize) {
  auto* ms = dynamic_cast<TMemoryStream*>(&Stream);
  if (!ms) return;
  const Int64 needed = ms->Position() + Int64(Rows) * (2 * static_cast<Int64>(DefinitionSize) + Int64(Cols) * 96);
  if (ms->Capacity() < needed) ms->SetCapacity(std::max(needed, ms->Capacity() + ms->Capacity() / 2));
}

// Writes the row definitions of one table. Everything that is the same in every row (and the
// cell boundaries, which depend only on a cell's last column) is made once: a table of thousands
// of rows writes each definition twice.
class TRVTableRTFWriter {
 public:
  TRVTableRTFWriter(TRVTableItemInfo* ATable, TCustomRVData* ARVData, TRVStyle* AStyle, TRVRTFSavingData* ASavingData,
                    Integer ALevel);

  // Row R's definition appended to Out.
  void RowDefinition(Integer R, std::string& Out);

  // The cells that cover the slots of the rows, row after row.
  TRVTableSlotWalker Slots;

 private:
  TRVTableItemInfo* T;
  TRVStyle* Style;
  TCustomRVRTFTables* Tables;
  TRVDataRootEvents* Events;
  Integer PPI;
  bool Nested;
  Integer NRows, NCols;
  Integer L = 0;
  TRVAlignment Alignment = rvaLeft;
  bool PixelUnits;
  // Borders: the cell border width in twips, the widening of cells at the table's edges, whether
  // there is horizontal cell spacing and vertical border spacing.
  Integer CellBorderTw = 0, HExtraTw = 0, VExtraTw = 0;
  bool HS = false, VS = false, TableBorder = false;
  Integer CellWidthExtraTw = 0;
  std::string Head, Padding, SpacingLR, SpacingTopFirst, SpacingTopOther, SpacingBottomLast, SpacingBottomOther,
      Width, Tail;
  // The boundary of a cell by its last column, rising from column to column.
  std::vector<Int64> CellX;

  Integer Tw(Integer Value) const { return Style->GetAsTwips(Value); }
  // Layout pixels (at the document's resolution) in twips.
  Integer PixelsTw(Integer Pixels) const { return Tw(Style->PixelsToUnits(Pixels, PPI)); }
  // Half of a length in twips, halves to the even integer (negative stays negative).
  Integer HalfTw(Integer Value) const {
    const Integer tw = Tw(Value);
    return tw % 2 == 0 ? tw / 2 : static_cast<Integer>(Round(tw / 2.0L));
  }
  Integer ColorNo(TColor Color) const { return RVGetRTFColorNumber(Tables, Color); }
  // A percentage is not a length: it goes out as it is, whatever the units.
  Integer BestWidthTw(TRVHTMLLength Value) const { return Value < 0 ? Value : Tw(Value); }
  static Integer LayoutValue(const TRVIntegerList& List, Integer Index) {
    return Index >= 0 && Index < List.Count() ? List[Index] : 0;
  }
  void BorderWord(std::string& Out, TRVTableBorderStyle BorderStyle, Integer Width, Integer ColorNo) const;
  void Borders(std::string& Out, const char* Prefix, bool ForCell, Integer W, TRVTableBorderStyle BorderStyle,
               TColor Color, TColor LightColor, TRVBooleanRect* Flags, TRVTableCellData* M, Integer MR,
               Integer MC) const;
  void CellDefinition(std::string& Out, Integer R, Integer C, TRVTableCellData* M, Integer MR, Integer MC);
};

TRVTableRTFWriter::TRVTableRTFWriter(TRVTableItemInfo* ATable, TCustomRVData* ARVData, TRVStyle* AStyle,
                                     TRVRTFSavingData* ASavingData, Integer ALevel)
    : Slots(ATable->Rows()),
      T(ATable),
      Style(AStyle),
      Tables(ASavingData ? ASavingData->RTFTables : nullptr),
      Events(ARVData->GetRootEvents()),
      PPI(ARVData->GetPixelsPerInch()),
      Nested(ALevel > 0),
      NRows(ATable->RowCount()),
      NCols(ATable->ColCount()),
      PixelUnits(AStyle->Units() == rvstuPixels) {
  TParaInfos* paras = Style->ParaStyles();
  if (T->ParaNo >= 0 && T->ParaNo < paras->Count()) {
    TParaInfo* para = paras->GetItem(T->ParaNo);
    L = Tw(para->LeftIndent());
    Alignment = para->Alignment();
  }
  const TRVStyleLength hp = T->CellHPadding(), vp = T->CellVPadding(), cb = T->CellBorderWidth();
  const TRVStyleLength hs = T->CellHSpacing(), vs = T->CellVSpacing(), bvs = T->BorderVSpacing();
  CellBorderTw = Tw(cb);
  HS = hs > 0;
  VS = bvs > 0;
  TableBorder = T->BorderWidth() > 0;
  HExtraTw = Tw(T->BorderWidth()) + Tw(T->BorderHSpacing());
  VExtraTw = Tw(T->BorderWidth()) + Tw(bvs);
  CellWidthExtraTw = Tw(2 * cb + std::min<TRVStyleLength>(hs, 0));

  RVTableRTFNum(Head, "\\trowd\\trgaph", HalfTw(std::max<TRVStyleLength>(0, (hp + cb) * 2 + hs)));
  if (Alignment == rvaRight)
    Head += "\\trqr";
  else if (Alignment == rvaCenter)
    Head += "\\trqc";
  RVTableRTFNum(Head, "\\trleft", L);
  RVTableRTFNum(Padding, "\\trpaddl", Tw(hp));
  RVTableRTFNum(Padding, "\\trpaddt", Tw(vp));
  RVTableRTFNum(Padding, "\\trpaddr", Tw(hp));
  RVTableRTFNum(Padding, "\\trpaddb", Tw(vp));
  Padding += "\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3";
  if (!(hs <= 0 && vs <= 0 && bvs < 0)) {
    auto spacing = [this](std::string& Out, const char* Word, const char* FlagWord, TRVStyleLength x) {
      RVTableRTFNum(Out, Word, HalfTw(x));
      RVTableRTFNum(Out, FlagWord, x > 0 ? 3 : 0);
    };
    spacing(SpacingLR, "\\trspdl", "\\trspdfl", hs);
    spacing(SpacingLR, "\\trspdr", "\\trspdfr", hs);
    spacing(SpacingTopFirst, "\\trspdt", "\\trspdft", bvs);
    spacing(SpacingTopOther, "\\trspdt", "\\trspdft", vs);
    spacing(SpacingBottomLast, "\\trspdb", "\\trspdfb", bvs);
    spacing(SpacingBottomOther, "\\trspdb", "\\trspdfb", vs);
  }
  const Int64 spanTw = static_cast<Int64>(Tw(hs)) * (NCols + 1);
  const Int64 S = spanTw < 0 ? spanTw : 0;
  const TRVHTMLLength best = T->BestWidth();
  if (best > 0) {
    RVTableRTFNum(Width, "\\trwWidth", std::max<Int64>(1, Tw(best + 2 * T->BorderWidth()) - S));
    Width += "\\trftsWidth3";
  } else if (best < 0) {
    RVTableRTFNum(Width, "\\trwWidth", -static_cast<Int64>(best) * 50);
    Width += "\\trftsWidth2";
  } else if (RVTableAutofit || T->Options().Contains(rvtoRTFAllowAutofit)) {
    Width += "\\trftsWidth1\\trautofit1";
  } else {
    RVTableRTFNum(Width, "\\trwWidth",
                  PixelsTw(T->GetFormattingInfo()->FWidth) - 2 * static_cast<Int64>(CellBorderTw) - S);
    Width += "\\trftsWidth3";
  }
  if (PixelUnits)
    RVTableRTFNum(Tail, "\\vazevedatbw", best);
  else
    RVTableRTFNum(Tail, "\\vazevedatbwtw", BestWidthTw(best));
  if (T->BorderWidth() > 0)
    Borders(Tail, "tr", false, Tw(T->BorderWidth()), T->BorderStyle(), T->GetColor(rvtcBorderColor),
            T->GetColor(rvtcBorderLightColor), T->VisibleBorders(), nullptr, -1, -1);
  if (T->GetColor(rvtcColor) != clNone) RVTableRTFNum(Tail, "\\trcbpat", ColorNo(T->GetColor(rvtcColor)));

  // The right edge of the content of column E from the first column's left, with the paddings,
  // borders and spacing around it; the spacing after the last column counts in full.
  const TRVTableItemFormattingInfo* fmt = T->GetFormattingInfo();
  const Integer first = LayoutValue(fmt->ColStarts, 0);
  const Integer hsTw = Tw(hs);
  CellX.resize(NCols);
  for (Integer E = 0; E < NCols; ++E) {
    const Integer edge = LayoutValue(fmt->ColStarts, E) + LayoutValue(fmt->ColWidths, E) - first;
    Int64 x = Tw(Style->PixelsToUnits(edge, PPI) + (hp + cb) * 2 + hs);
    if (hs > 0) x += E == NCols - 1 ? hsTw : hsTw / 2;
    x += L;
    // Readers take boundaries a twip apart for one (writers round in their own ways), and a row
    // may give only one of two such lines: every boundary lies two twips or more right of the one
    // before and of the rows' left edge (a column of width 0 takes two), the same in every row.
    const Int64 before = E > 0 ? CellX[E - 1] : L;
    if (x <= before + 1) x = before + 2;
    CellX[E] = x;
  }
}

void TRVTableRTFWriter::BorderWord(std::string& Out, TRVTableBorderStyle BorderStyle, Integer Width,
                                   Integer ColorNo) const {
  switch (BorderStyle) {
    case rvtbRaised: RVTableRTFNum(Out, "\\brdroutset\\brdrw", Width); break;
    case rvtbLowered: RVTableRTFNum(Out, "\\brdrinset\\brdrw", Width); break;
    default:
      RVTableRTFNum(Out, "\\brdrs\\brdrw", Width);
      RVTableRTFNum(Out, "\\brdrcf", ColorNo);
  }
}

void TRVTableRTFWriter::Borders(std::string& Out, const char* Prefix, bool ForCell, Integer W,
                                TRVTableBorderStyle BorderStyle, TColor Color, TColor LightColor,
                                TRVBooleanRect* Flags, TRVTableCellData* M, Integer MR, Integer MC) const {
  TColor c1, c2;
  TRVTableItemInfo::GetExportBorderColors(BorderStyle, Color, LightColor, c1, c2);
  const bool colored = BorderStyle != rvtbRaised && BorderStyle != rvtbLowered;
  const Integer n1 = colored ? ColorNo(c1) : 0, n2 = colored ? ColorNo(c2) : 0;
  if (ForCell) {
    if (HS) {
      Out += "\\trbrdrh";
      BorderWord(Out, BorderStyle, W, n1);
    }
    if (VS) {
      Out += "\\trbrdrv";
      BorderWord(Out, BorderStyle, W, n1);
    }
  }
  bool l = true, t = true, r = true, b = true;
  if (Flags) Flags->GetValues(l, t, r, b);
  if (!ForCell) {
    l = l && HS;
    r = r && HS;
    t = t && VS;
    b = b && VS;
  }
  // Cells at the table's edge carry the table's border and the border spacing when the table does
  // not write its own sides.
  auto side = [&](const char* Name, bool Widen, Integer Extra, Integer ColorNo) {
    Out += '\\';
    Out += Prefix;
    Out += Name;
    BorderWord(Out, BorderStyle, Widen ? W + Extra : W, ColorNo);
  };
  const bool widen = ForCell && TableBorder;
  if (l) side("brdrl", widen && MC == 0 && !HS, HExtraTw, n1);
  if (t) side("brdrt", widen && MR == 0 && !VS, VExtraTw, n1);
  if (r) side("brdrr", widen && M && MC + M->ColSpan() >= NCols && !HS, HExtraTw, n2);
  if (b) side("brdrb", widen && M && MR + M->RowSpan() >= NRows && !VS, VExtraTw, n2);
}

void TRVTableRTFWriter::RowDefinition(Integer R, std::string& Out) {
  TRVTableRow* row = T->Rows()->Get(R);
  Out += Head;
  if (R < T->IntProp<rvtipHeadingRowCount>()) Out += "\\trhdr";
  if (const Integer h = Tw(row->GetBestHeight()); h > 0) RVTableRTFNum(Out, "\\trrh", h);
  Out += Padding;
  Out += SpacingLR;
  Out += R == 0 ? SpacingTopFirst : SpacingTopOther;
  Out += R == NRows - 1 ? SpacingBottomLast : SpacingBottomOther;
  Out += Width;
  if (!T->PrintOptions().Contains(rvtoRowsSplit))
    Out += "\\trkeep\\trkeepfollow";
  else if (row->KeepTogether())
    Out += "\\trkeep";
  // Nested tables mark their last row too: two tables one after the other in a cell would read
  // back as one table otherwise.
  if (R == NRows - 1) Out += "\\lastrow";
  Out += Tail;
  if (Events) Out += Events->GetExtraRTFCode(rv_rtfs_RowProps, T, R, -1, false);
  const std::vector<TRVTableSlotWalker::TSlot>& slots = Slots.Row(R);
  for (Integer C = 0; C < NCols && C < static_cast<Integer>(slots.size()); ++C) {
    const TRVTableSlotWalker::TSlot& s = slots[static_cast<size_t>(C)];
    if (!s.Cell || s.Col != C) continue;
    CellDefinition(Out, R, C, s.Cell, s.Row, s.Col);
  }
}

void TRVTableRTFWriter::CellDefinition(std::string& Out, Integer R, Integer C, TRVTableCellData* M, Integer MR,
                                       Integer MC) {
  const bool own = MR == R;
  if (own && M->RowSpan() > 1) Out += "\\clvmgf";
  if (!own) Out += "\\clvmrg";
  if (own) {
    const TRVHTMLLength best = M->BestWidth();
    if (best > 0 && T->Options().Contains(rvtoRTFSaveCellPixelBestWidth)) {
      RVTableRTFNum(Out, "\\clwWidth",
                    Tw((T->CellHPadding() + T->CellBorderWidth()) * 2 + best +
                       std::min<TRVStyleLength>(T->CellHSpacing(), 0)));
      Out += "\\clftsWidth3";
    } else if (best > 0) {
      RVTableRTFNum(Out, "\\clwWidth", static_cast<Int64>(PixelsTw(M->Width())) + CellWidthExtraTw);
      Out += "\\clftsWidth3";
    } else if (best < 0) {
      RVTableRTFNum(Out, "\\clwWidth", -static_cast<Int64>(best) * 50);
      Out += "\\clftsWidth2";
    } else {
      Out += "\\clftsWidth1";
    }
    if (PixelUnits) {
      RVTableRTFNum(Out, "\\vazevedacbw", best);
      RVTableRTFNum(Out, "\\vazevedacbh", M->BestHeight());
    } else {
      RVTableRTFNum(Out, "\\vazevedacbwtw", BestWidthTw(best));
      RVTableRTFNum(Out, "\\vazevedacbhtw", Tw(M->BestHeight()));
    }
  }
  const TRVDocRotation rotation = M->GetRotation();
  if (rotation == rvrot90)
    Out += "\\cltxtbrl";
  else if (rotation == rvrot270)
    Out += "\\cltxbtlr";
  if (T->CellBorderWidth() > 0) {
    const TColor color = M->BorderColor() != clNone ? M->BorderColor() : T->GetColor(rvtcCellBorderColor);
    const TColor light =
        M->BorderLightColor() != clNone ? M->BorderLightColor() : T->GetColor(rvtcCellBorderLightColor);
    Borders(Out, "cl", true, CellBorderTw, T->CellBorderStyle(), color, light, M->VisibleBorders(), M, MR, MC);
  }
  if (const TColor color = T->GetCellColor(MR, MC, false, false); color != clNone)
    RVTableRTFNum(Out, "\\clcbpat", ColorNo(color));
  const TRVCellVAlign vAlign = M->GetRealVAlign();
  if (vAlign == rvcMiddle)
    Out += "\\clvertalc";
  else if (vAlign == rvcBottom)
    Out += "\\clvertalb";
  if (Events) Out += Events->GetExtraRTFCode(rv_rtfs_CellProps, T, R, C, false);
  RVTableRTFNum(Out, "\\cellx", CellX[std::min(MC + M->ColSpan(), NCols) - 1]);
}

}  // namespace

void TRVTableItemInfo::FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                                     TCustomRVData* ARVData) {
  if (RTFTables) {
    RTFTables->AddColor(GetColor(rvtcColor));
    auto addBorderColors = [RTFTables](TRVTableBorderStyle Style, TColor Color, TColor LightColor) {
      switch (Style) {
        case rvtbRaised:
        case rvtbLowered:
          RTFTables->AddColor(static_cast<TColor>(0xFF000014));
          RTFTables->AddColor(static_cast<TColor>(0xFF000010));
          RTFTables->AddColor(static_cast<TColor>(0xFF00000F));
          break;
        case rvtbColor: RTFTables->AddColor(Color); break;
        case rvtbRaisedColor:
        case rvtbLoweredColor:
          RTFTables->AddColor(Color);
          RTFTables->AddColor(LightColor);
          break;
      }
    };
    addBorderColors(FBorderStyle, GetColor(rvtcBorderColor), GetColor(rvtcBorderLightColor));
    addBorderColors(FCellBorderStyle, GetColor(rvtcCellBorderColor), GetColor(rvtcCellBorderLightColor));
    if (FVRuleWidth > 0) RTFTables->AddColor(GetColor(rvtcVRuleColor));
    if (FHRuleWidth > 0) RTFTables->AddColor(GetColor(rvtcHRuleColor));
    for (Integer i = rvtcHeadingRowColor; i <= rvtcEvenColumnsColor; ++i)
      RTFTables->AddColor(GetColor(static_cast<TRVTableColorProperty>(i)));
  }
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      if (RTFTables) {
        RTFTables->AddColor(cell->Color());
        RTFTables->AddColor(cell->BorderColor());
        RTFTables->AddColor(cell->BorderLightColor());
      }
      // While the cell editor is open the cell's items live in its document, which is what
      // SaveRTF writes.
      cell->GetRVData()->FillRTFTables(RTFTables, ListOverrideCountList);
    }
  }
}

void TRVTableItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                               TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  const Integer nRows = RowCount(), nCols = ColCount();
  if (nRows == 0 || nCols == 0) return;
  TCustomRVData* data = ARVData ? ARVData : FRows->MainRVData();
  TRVStyle* style = data ? data->GetRVStyle() : nullptr;
  if (!style) return;
  FormatForExport(data);
  const bool hidden = Hidden || HiddenParent;
  const bool nested = ALevel > 0;
  // Readers take the paragraph that ends a cell after a nested table for the mark every nested
  // table needs, when the mark that writers give readers without nested tables follows its last
  // row: a table that ends its cell gets it, one followed by a paragraph of the cell does not.
  const bool endsCell = nested && ItemNo >= 0 && ItemNo == data->ItemCount() - 1;
  TRVTableRTFWriter writer(this, data, style, SavingData, ALevel);
  std::string out, definition;
  for (Integer r = 0; r < nRows; ++r) {
    definition.clear();
    writer.RowDefinition(r, definition);
    if (r == 0) RVTableReserveRTF(Stream, nRows, nCols, definition.size());
    out += '{';
    if (hidden) out += "\\v";
    out += "\\pard\\intbl";
    if (nested) RVTableRTFNum(out, "\\itap", ALevel + 1);
    if (!nested) out += definition;
    TRVTableRow* row = FRows->Get(r);
    const std::vector<TRVTableSlotWalker::TSlot>& slots = writer.Slots.Row(r);
    for (Integer c = 0; c < nCols && c < static_cast<Integer>(slots.size()); ++c) {
      if (!slots[static_cast<size_t>(c)].Cell || slots[static_cast<size_t>(c)].Col != c) continue;
      out += '{';
      if (TRVTableCellData* cell = row->Get(c)) {
        Stream.WriteString(out);
        out.clear();
        if (SavingData && c == 0 && r > IntProp<rvtipHeadingRowCount>() && row->PageBreakBefore())
          SavingData->SavePageBreakBeforePara = true;
        TCustomRVData* doc = cell->GetRVData();
        const bool saved = doc->SaveRTFToStream(Stream, false, ALevel + 1, clNone, nullptr, SavingData, DocType, true,
                                                hidden, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (SavingData) SavingData->SavePageBreakBeforePara = false;
        // The cell's writer answers instead of raising; the document's save must fail with it.
        if (!saved) throw EWriteError(RTLConsts::SWriteError);
      }
      out += nested ? "\\nestcell}" : "\\cell}";
    }
    if (nested) {
      out += "{\\*\\nesttableprops";
      out += definition;
      out += "\\nestrow}";
      if (endsCell && r == nRows - 1) out += "{\\nonesttables\\par}";
    } else {
      out += definition;
      out += "\\row";
    }
    out += '}';
  }
  Stream.WriteString(out);
  data->State.Include(rvstRTFSkipPar);
}

std::unique_ptr<TRVTableItemInfo> TRVTableItemInfo::SelectedCellsTable() {
  Integer top = 0, left = 0, cols = 0, rows = 0;
  if (!GetFullSelectionBounds(false, top, left, cols, rows)) return nullptr;
  // The selected rectangle as a table of its own, read from what the selection's own format
  // holds (spans cut to the rectangle, the cells of the rectangle outside the selection empty),
  // and written as any table: a reader gets the selected cells as one table.
  TRVMemoryStream cells;
  SaveRectangleToStream(cells, top, left, rows, cols, true, false);
  cells.SetPosition(0);
  auto part = std::make_unique<TRVTableItemInfo>(0, 0, FRows->MainRVData());
  part->LoadFromStream(cells);
  part->ParaNo = ParaNo;
  part->Hidden = Hidden;
  return part;
}

void TRVTableItemInfo::SaveRTFSelection(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                        TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  if (const std::unique_ptr<TRVTableItemInfo> part = SelectedCellsTable())
    part->SaveRTF(Stream, ARVData, ItemNo, ALevel, SavingData, DocType, HiddenParent);
  else
    SaveRTF(Stream, ARVData, ItemNo, ALevel, SavingData, DocType, HiddenParent);
}
