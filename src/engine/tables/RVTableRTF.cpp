// The table in RTF: the colours it registers in the export's tables before writing, and its rows
// with their row and cell definitions around the cell documents, which write themselves through
// the document writer one nesting level deeper. Lengths go out in twips through the style sheet;
// column positions come from the table's own layout, which is made first when it is missing or
// no longer matches the grid.
#include <algorithm>
#include <climits>
#include <string>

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

// The width a layout needs before RTF can be written for a table that was never laid out.
constexpr Integer kRVTableRTFDefaultDocWidth = 600;

class TRVTableRTFWriter {
 public:
  TRVTableRTFWriter(TRVTableItemInfo* ATable, TCustomRVData* ARVData, TRVStyle* AStyle, TRVRTFSavingData* ASavingData,
                    Integer ALevel)
      : T(ATable),
        RVData(ARVData),
        Style(AStyle),
        Tables(ASavingData ? ASavingData->RTFTables : nullptr),
        Events(ARVData->GetRootEvents()),
        PPI(ARVData->GetPixelsPerInch()),
        Nested(ALevel > 0),
        NRows(ATable->RowCount()),
        NCols(ATable->ColCount()) {
    TParaInfos* paras = Style->ParaStyles();
    if (T->ParaNo >= 0 && T->ParaNo < paras->Count()) {
      TParaInfo* para = paras->GetItem(T->ParaNo);
      L = Tw(para->LeftIndent());
      Alignment = para->Alignment();
    }
  }

  std::string Out;

  void RowDefinition(Integer R);

 private:
  TRVTableItemInfo* T;
  TCustomRVData* RVData;
  TRVStyle* Style;
  TCustomRVRTFTables* Tables;
  TRVDataRootEvents* Events;
  Integer PPI;
  bool Nested;
  Integer NRows, NCols;
  Integer L = 0;
  TRVAlignment Alignment = rvaLeft;

  Integer Tw(Integer Value) const { return Style->GetAsTwips(Value); }
  // Layout pixels (at the document's resolution) in twips.
  Integer PixelsTw(Integer Pixels) const { return Tw(Style->PixelsToUnits(Pixels, PPI)); }
  // Half of a length in twips, halves to the even integer (negative stays negative).
  Integer HalfTw(Integer Value) const { return static_cast<Integer>(Round(Tw(Value) / 2.0L)); }
  void Num(const char* Word, Int64 Value) {
    Out += Word;
    Out += std::to_string(Value);
  }
  void ColorNum(const char* Word, TColor Color) { Num(Word, RVGetRTFColorNumber(Tables, Color)); }
  // A percentage is not a length: it goes out as it is, whatever the units.
  Integer BestWidthTw(TRVHTMLLength Value) const { return Value < 0 ? Value : Tw(Value); }
  Integer LayoutValue(const TRVIntegerList& List, Integer Index) const {
    return Index >= 0 && Index < List.Count() ? List[Index] : 0;
  }
  std::string BorderWord(TRVTableBorderStyle BorderStyle, Integer Width, TColor Color);
  void Borders(const char* Prefix, bool ForCell, TRVStyleLength Width, TRVTableBorderStyle BorderStyle, TColor Color,
               TColor LightColor, TRVBooleanRect* Flags, TRVTableCellData* M, Integer MR, Integer MC);
  void CellDefinition(Integer R, Integer C, TRVTableCellData* M, Integer MR, Integer MC, Integer& LastCellX);
};

std::string TRVTableRTFWriter::BorderWord(TRVTableBorderStyle BorderStyle, Integer Width, TColor Color) {
  switch (BorderStyle) {
    case rvtbRaised: return "\\brdroutset\\brdrw" + std::to_string(Width);
    case rvtbLowered: return "\\brdrinset\\brdrw" + std::to_string(Width);
    default:
      return "\\brdrs\\brdrw" + std::to_string(Width) + "\\brdrcf" +
             std::to_string(RVGetRTFColorNumber(Tables, Color));
  }
}

void TRVTableRTFWriter::Borders(const char* Prefix, bool ForCell, TRVStyleLength Width,
                                TRVTableBorderStyle BorderStyle, TColor Color, TColor LightColor,
                                TRVBooleanRect* Flags, TRVTableCellData* M, Integer MR, Integer MC) {
  if (Width <= 0) return;
  const Integer W = Tw(Width);
  TColor c1 = Color, c2 = Color;
  if (BorderStyle == rvtbRaisedColor) {
    c1 = LightColor;
    c2 = Color;
  } else if (BorderStyle == rvtbLoweredColor) {
    c1 = Color;
    c2 = LightColor;
  }
  const bool HS = T->CellHSpacing() > 0, VS = T->BorderVSpacing() > 0;
  if (ForCell) {
    if (HS) Out += "\\trbrdrh" + BorderWord(BorderStyle, W, c1);
    if (VS) Out += "\\trbrdrv" + BorderWord(BorderStyle, W, c1);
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
  const bool tableBorder = T->BorderWidth() > 0;
  const Integer hExtra = Tw(T->BorderWidth()) + Tw(T->BorderHSpacing());
  const Integer vExtra = Tw(T->BorderWidth()) + Tw(T->BorderVSpacing());
  auto side = [&](const char* Name, bool Widen, Integer Extra, TColor C) {
    Out += '\\';
    Out += Prefix;
    Out += Name;
    Out += BorderWord(BorderStyle, Widen ? W + Extra : W, C);
  };
  const bool cellWiden = ForCell && tableBorder;
  if (l) side("brdrl", cellWiden && MC == 0 && !HS, hExtra, c1);
  if (t) side("brdrt", cellWiden && MR == 0 && !VS, vExtra, c1);
  if (r) side("brdrr", cellWiden && M && MC + M->ColSpan() >= NCols && !HS, hExtra, c2);
  if (b) side("brdrb", cellWiden && M && MR + M->RowSpan() >= NRows && !VS, vExtra, c2);
}

void TRVTableRTFWriter::RowDefinition(Integer R) {
  TRVTableRow* row = T->Rows()->Get(R);
  const TRVStyleLength HP = T->CellHPadding(), VP = T->CellVPadding(), CB = T->CellBorderWidth();
  const TRVStyleLength HS = T->CellHSpacing(), VS = T->CellVSpacing(), BVS = T->BorderVSpacing();
  Num("\\trowd\\trgaph", HalfTw(std::max<TRVStyleLength>(0, (HP + CB) * 2 + HS)));
  if (Alignment == rvaRight)
    Out += "\\trqr";
  else if (Alignment == rvaCenter)
    Out += "\\trqc";
  Num("\\trleft", L);
  if (R < T->IntProp<rvtipHeadingRowCount>()) Out += "\\trhdr";
  if (const Integer h = Tw(row->GetBestHeight()); h > 0) Num("\\trrh", h);
  Num("\\trpaddl", Tw(HP));
  Num("\\trpaddt", Tw(VP));
  Num("\\trpaddr", Tw(HP));
  Num("\\trpaddb", Tw(VP));
  Out += "\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3";
  if (!(HS <= 0 && VS <= 0 && BVS < 0)) {
    auto spacing = [&](const char* Word, const char* FlagWord, TRVStyleLength x) {
      Num(Word, HalfTw(x));
      Num(FlagWord, x > 0 ? 3 : 0);
    };
    spacing("\\trspdl", "\\trspdfl", HS);
    spacing("\\trspdr", "\\trspdfr", HS);
    spacing("\\trspdt", "\\trspdft", R == 0 ? BVS : VS);
    spacing("\\trspdb", "\\trspdfb", R == NRows - 1 ? BVS : VS);
  }
  const Int64 spanTw = static_cast<Int64>(Tw(HS)) * (NCols + 1);
  const Int64 S = spanTw < 0 ? spanTw : 0;
  const TRVHTMLLength best = T->BestWidth();
  if (best > 0) {
    Num("\\trwWidth", std::max<Int64>(1, Tw(best + 2 * T->BorderWidth()) - S));
    Out += "\\trftsWidth3";
  } else if (best < 0) {
    Num("\\trwWidth", -static_cast<Int64>(best) * 50);
    Out += "\\trftsWidth2";
  } else if (RVTableAutofit || T->Options().Contains(rvtoRTFAllowAutofit)) {
    Out += "\\trftsWidth1\\trautofit1";
  } else {
    Num("\\trwWidth", PixelsTw(T->GetFormattingInfo()->FWidth) - 2 * static_cast<Int64>(Tw(CB)) - S);
    Out += "\\trftsWidth3";
  }
  if (!T->PrintOptions().Contains(rvtoRowsSplit))
    Out += "\\trkeep\\trkeepfollow";
  else if (row->KeepTogether())
    Out += "\\trkeep";
  if (!Nested && R == NRows - 1) Out += "\\lastrow";
  if (Style->Units() == rvstuPixels)
    Num("\\vazevedatbw", best);
  else
    Num("\\vazevedatbwtw", BestWidthTw(best));
  Borders("tr", false, T->BorderWidth(), T->BorderStyle(), T->GetColor(rvtcBorderColor),
          T->GetColor(rvtcBorderLightColor), T->VisibleBorders(), nullptr, -1, -1);
  if (T->GetColor(rvtcColor) != clNone) ColorNum("\\trcbpat", T->GetColor(rvtcColor));
  if (Events) Out += Events->GetExtraRTFCode(rv_rtfs_RowProps, T, R, -1, false);
  Integer lastCellX = INT32_MIN;
  for (Integer C = 0; C < NCols; ++C) {
    Integer MR = R, MC = C;
    TRVTableCellData* M = T->Rows()->GetMainCell(R, C, MR, MC);
    if (!M || MC != C) continue;
    CellDefinition(R, C, M, MR, MC, lastCellX);
  }
}

void TRVTableRTFWriter::CellDefinition(Integer R, Integer C, TRVTableCellData* M, Integer MR, Integer MC,
                                       Integer& LastCellX) {
  const bool own = MR == R;
  const TRVStyleLength HP = T->CellHPadding(), CB = T->CellBorderWidth(), HS = T->CellHSpacing();
  if (own && M->RowSpan() > 1) Out += "\\clvmgf";
  if (!own) Out += "\\clvmrg";
  if (own) {
    const TRVHTMLLength best = M->BestWidth();
    if (best > 0 && T->Options().Contains(rvtoRTFSaveCellPixelBestWidth)) {
      Num("\\clwWidth", Tw((HP + CB) * 2 + best + std::min<TRVStyleLength>(HS, 0)));
      Out += "\\clftsWidth3";
    } else if (best > 0) {
      Num("\\clwWidth", static_cast<Int64>(PixelsTw(M->Width())) + Tw(2 * CB + std::min<TRVStyleLength>(HS, 0)));
      Out += "\\clftsWidth3";
    } else if (best < 0) {
      Num("\\clwWidth", -static_cast<Int64>(best) * 50);
      Out += "\\clftsWidth2";
    } else {
      Out += "\\clftsWidth1";
    }
    if (Style->Units() == rvstuPixels) {
      Num("\\vazevedacbw", best);
      Num("\\vazevedacbh", M->BestHeight());
    } else {
      Num("\\vazevedacbwtw", BestWidthTw(best));
      Num("\\vazevedacbhtw", Tw(M->BestHeight()));
    }
  }
  const TRVDocRotation rotation = M->GetRotation();
  if (rotation == rvrot90)
    Out += "\\cltxtbrl";
  else if (rotation == rvrot270)
    Out += "\\cltxbtlr";
  const TColor borderColor = M->BorderColor() != clNone ? M->BorderColor() : T->GetColor(rvtcCellBorderColor);
  const TColor lightColor =
      M->BorderLightColor() != clNone ? M->BorderLightColor() : T->GetColor(rvtcCellBorderLightColor);
  Borders("cl", true, CB, T->CellBorderStyle(), borderColor, lightColor, M->VisibleBorders(), M, MR, MC);
  if (const TColor color = T->GetCellColor(MR, MC, false, false); color != clNone) ColorNum("\\clcbpat", color);
  const TRVCellVAlign vAlign = M->GetRealVAlign();
  if (vAlign == rvcMiddle)
    Out += "\\clvertalc";
  else if (vAlign == rvcBottom)
    Out += "\\clvertalb";
  if (Events) Out += Events->GetExtraRTFCode(rv_rtfs_CellProps, T, R, C, false);

  const TRVTableItemFormattingInfo* fmt = T->GetFormattingInfo();
  const Integer E = std::min(MC + M->ColSpan(), NCols) - 1;
  const Integer edge = LayoutValue(fmt->ColStarts, E) + LayoutValue(fmt->ColWidths, E) - LayoutValue(fmt->ColStarts, 0);
  Int64 x = Tw(Style->PixelsToUnits(edge, PPI) + (HP + CB) * 2 + HS);
  if (HS > 0) x += E == NCols - 1 ? Tw(HS) : Tw(HS) / 2;
  x += L;
  // Readers merge columns whose boundaries coincide: every boundary lies right of the one before.
  if (LastCellX != INT32_MIN && x <= LastCellX) x = static_cast<Int64>(LastCellX) + 1;
  LastCellX = static_cast<Integer>(std::clamp<Int64>(x, INT32_MIN + 1, INT32_MAX));
  Num("\\cellx", LastCellX);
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
  // Column positions come from a layout of this grid: a table never laid out, or laid out for
  // another number of columns, is laid out now.
  if (Fmt->FWidth == 0 || DrawItemNo < 0 || Fmt->ColWidths.Count() != nCols || Fmt->ColStarts.Count() != nCols) {
    TCustomRVData* main = FRows->MainRVData() ? FRows->MainRVData() : data;
    auto* formatted = dynamic_cast<TCustomRVFormattedData*>(main);
    Integer width = formatted ? formatted->DocumentWidth : 0;
    if (width <= 0) width = kRVTableRTFDefaultDocWidth;
    Integer hShift = 0, desc = 0;
    // A layout of the same width would be kept as it is, whatever the grid became since.
    Fmt->FWidth = 0;
    OnDocWidthChange(width, nullptr, nullptr, main, nullptr, hShift, desc, {});
  }
  const bool hidden = Hidden || HiddenParent;
  const bool nested = ALevel > 0;
  TRVTableRTFWriter w(this, data, style, SavingData, ALevel);
  for (Integer r = 0; r < nRows; ++r) {
    w.Out += '{';
    if (hidden) w.Out += "\\v";
    w.Out += "\\pard\\intbl";
    if (nested) w.Out += "\\itap" + std::to_string(ALevel + 1);
    if (!nested) w.RowDefinition(r);
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < nCols; ++c) {
      Integer mr = r, mc = c;
      if (!FRows->GetMainCell(r, c, mr, mc) || mc != c) continue;
      w.Out += '{';
      if (TRVTableCellData* cell = row->Get(c)) {
        Stream.WriteString(w.Out);
        w.Out.clear();
        if (SavingData && c == 0 && r > IntProp<rvtipHeadingRowCount>() && row->PageBreakBefore())
          SavingData->SavePageBreakBeforePara = true;
        TCustomRVData* doc = cell->GetRVData();
        const bool saved = doc->SaveRTFToStream(Stream, false, ALevel + 1, clNone, nullptr, SavingData, DocType, true,
                                                hidden, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (SavingData) SavingData->SavePageBreakBeforePara = false;
        // The cell's writer answers instead of raising; the document's save must fail with it.
        if (!saved) throw EWriteError(RTLConsts::SWriteError);
      }
      w.Out += nested ? "\\nestcell}" : "\\cell}";
    }
    if (nested) {
      w.Out += "{\\*\\nesttableprops";
      w.RowDefinition(r);
      w.Out += "\\nestrow}";
    } else {
      w.RowDefinition(r);
      w.Out += "\\row";
    }
    w.Out += '}';
    Stream.WriteString(w.Out);
    w.Out.clear();
  }
  data->State.Include(rvstRTFSkipPar);
}
