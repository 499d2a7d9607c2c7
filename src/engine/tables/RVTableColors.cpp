// The colour scheme of cells (own colour, override, heading and last rows, first and last
// columns, bands of rows and columns, the table, what lies behind the table), the transparency
// questions built on it, and the row boundaries at which a table may be cut without cutting a
// cell that spans rows.
#include <cstdint>

#include "CRVFData.h"
#include "RVStyle.h"
#include "RVTable.h"

namespace {

// Index of a band in a run of alternating bands of Size slots counted from Start: the remainder
// of Pos - Start modulo 2 x Size, sign dropped. Computed in 64 bits: sizes and starts come from
// files and may be any integer.
int64_t RVTableBandIndex(Integer Pos, Integer Start, Integer Size) {
  const int64_t k = (static_cast<int64_t>(Pos) - Start) % (2 * static_cast<int64_t>(Size));
  return k < 0 ? -k : k;
}

// The band colour for Pos, or clNone when neither band has a colour or the size skips bands.
TColor RVTableBandColor(Integer Pos, Integer Start, Integer Size, TColor Odd, TColor Even) {
  if ((Odd == clNone && Even == clNone) || Size <= 0) return clNone;
  return RVTableBandIndex(Pos, Start, Size) < Size ? Odd : Even;
}

// The background of the table's paragraph in the main document; nil without a style sheet or
// with a paragraph number the sheet does not hold.
const TRVBackgroundRect* RVTableParaBackground(TRVTableItemInfo* Table, TCustomRVData* Main) {
  TRVStyle* style = Main ? Main->GetRVStyle() : nullptr;
  if (!style || Table->ParaNo < 0 || Table->ParaNo >= style->ParaStyles()->Count()) return nullptr;
  return style->ParaStyles()->GetItem(Table->ParaNo)->Background();
}

}  // namespace

TRVTableCellData* TRVTableItemInfo::GetCoveringCell(Integer& Row, Integer& Col) const {
  Integer mr, mc;
  TRVTableCellData* cell = FRows->GetMainCell(Row, Col, mr, mc);
  Row = mr;
  Col = mc;
  return cell;
}

TColor TRVTableItemInfo::GetCellColor(Integer Row, Integer Col, bool UseTableColor, bool UseParentBackground) {
  TRVTableCellData* cell = GetCoveringCell(Row, Col);
  if (FColors[rvtcCellOverrideColor] != clNone) return FColors[rvtcCellOverrideColor];
  if (cell->FColor != clNone) return cell->FColor;

  // Heading rows: a heading colour colours at least row 0, and the row bands start after it.
  Integer h = GetIntegerProperty(rvtipHeadingRowCount);
  if (FColors[rvtcHeadingRowColor] != clNone) {
    if (h < 1) h = 1;
    if (Row < h) return FColors[rvtcHeadingRowColor];
  }
  if (FColors[rvtcLastRowColor] != clNone && Row == RowCount() - 1) return FColors[rvtcLastRowColor];
  if (FColors[rvtcFirstColumnColor] != clNone && Col == 0) return FColors[rvtcFirstColumnColor];
  if (FColors[rvtcLastColumnColor] != clNone && Col == ColCount() - 1) return FColors[rvtcLastColumnColor];

  // A coloured first column is no band: the bands start at column 1.
  const Integer firstBandCol = FColors[rvtcFirstColumnColor] != clNone ? 1 : 0;
  TColor band = RVTableBandColor(Col, firstBandCol, GetIntegerProperty(rvtipColBandSize),
                                 FColors[rvtcOddColumnsColor], FColors[rvtcEvenColumnsColor]);
  if (band != clNone) return band;
  band = RVTableBandColor(Row, h, GetIntegerProperty(rvtipRowBandSize), FColors[rvtcOddRowsColor],
                          FColors[rvtcEvenRowsColor]);
  if (band != clNone) return band;

  const TColor c = UseTableColor ? FColors[rvtcColor] : clNone;
  TCustomRVData* main = FRows->MainRVData();
  if (!UseParentBackground || c != clNone || !dynamic_cast<TCustomRVFormattedData*>(main)) return c;
  const TRVBackgroundRect* para = RVTableParaBackground(this, main);
  if (para && para->Color() != clNone) return para->Color();
  return main->GetColor();
}

bool TRVTableItemInfo::IsCellTransparent(Integer Row, Integer Col) {
  TRVTableCellData* cell = GetCoveringCell(Row, Col);
  return GetCellColor(Row, Col, false, false) == clNone || cell->Opacity() < 100000;
}

bool TRVTableItemInfo::IsTransparentBehindCell(Integer Row, Integer Col) {
  TRVTableCellData* cell = GetCoveringCell(Row, Col);
  if (GetCellColor(Row, Col, false, false) != clNone && cell->Opacity() >= 100000) return false;
  if (FColors[rvtcColor] != clNone && FOpacity >= 100000) return false;
  TCustomRVData* main = FRows->MainRVData();
  if (!dynamic_cast<TCustomRVFormattedData*>(main)) return true;
  const TRVBackgroundRect* para = RVTableParaBackground(this, main);
  return !para || para->Color() == clNone || para->Opacity() < 100000;
}

// ---------------------------------------------------------------------------------------------
// Row boundaries

bool TRVTableItemInfo::CanSplitBelowRow(Integer Row, Integer FirstCol, Integer LastCol) const {
  if (Row == RowCount()) return true;
  if (LastCol < 0) LastCol = ColCount() - 1;
  for (Integer c = LastCol; c >= FirstCol;) {
    Integer mr, mc;
    TRVTableCellData* cell = FRows->GetMainCell(Row, c, mr, mc);
    if (mr + cell->FRowSpan - 1 > Row) return false;
    c = mc - 1;
  }
  return true;
}

Integer TRVTableItemInfo::GetSplitRowBelow(Integer Row) const {
  // Each cell found ending lower moves R down to its last row; R only grows, so this ends.
  Integer r = Row;
  const Integer lastRow = RowCount() - 1;
  for (bool moved = true; moved && r < lastRow;) {
    moved = false;
    for (Integer c = ColCount() - 1; c >= 0;) {
      Integer mr, mc;
      TRVTableCellData* cell = FRows->GetMainCell(r, c, mr, mc);
      if (mr + cell->FRowSpan - 1 > r) {
        r = mr + cell->FRowSpan - 1;
        moved = true;
        break;
      }
      c = mc - 1;
    }
  }
  return r;
}

Integer TRVTableItemInfo::GetSplitRowAbove(Integer Row) const {
  Integer r = Row;
  for (bool moved = true; moved && r > 0;) {
    moved = false;
    for (Integer c = ColCount() - 1; c >= 0;) {
      Integer mr, mc;
      FRows->GetMainCell(r, c, mr, mc);
      if (mr < r) {
        r = mr;
        moved = true;
        break;
      }
      c = mc - 1;
    }
  }
  return r;
}
