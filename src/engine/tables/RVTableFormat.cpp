// A table's minimum width, its own width and the content width of every column. Lengths are
// device pixels of cursad (screen pixels at the document's resolution without one); sums and
// products are taken in 64 bits, so that lengths read from files cannot overflow them, and every
// share whose divisor can reach 0 is 0.
#include <algorithm>
#include <utility>
#include <vector>

#include "PtRVData.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableInplaceEdit.h"
#include "RVTableLayout.h"

namespace {

// T / N rounded to the nearest integer, a half to the even neighbour (T, N above 0).
Int64 RVTableDivRoundEven(Int64 T, Int64 N) {
  Int64 q = T / N, r = T % N;
  if (2 * r > N || (2 * r == N && (q & 1))) ++q;
  return q;
}

// Restores cursad however a call ends.
struct TRVTableSadScope {
  TRVTableSadScope(TRVTableItemInfo* ATable, const TRVScreenAndDevice* sad) : Table(ATable), Saved(ATable->cursad) {
    Table->cursad = sad;
  }
  ~TRVTableSadScope() { Table->cursad = Saved; }
  TRVTableItemInfo* Table;
  const TRVScreenAndDevice* Saved;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Conversions

Integer TRVTableItemInfo::PxX(TRVStyleLength Value) const {
  if (Value == 0) return 0;
  TCustomRVData* main = FRows->MainRVData();
  TRVStyle* style = main ? main->GetRVStyle() : nullptr;
  if (!style) return Value;
  return style->GetAsDevicePixelsX(Value, cursad, main->GetPixelsPerInch(), 1);
}

Integer TRVTableItemInfo::PxY(TRVStyleLength Value) const {
  if (Value == 0) return 0;
  TCustomRVData* main = FRows->MainRVData();
  TRVStyle* style = main ? main->GetRVStyle() : nullptr;
  if (!style) return Value;
  return style->GetAsDevicePixelsY(Value, cursad, main->GetPixelsPerInch(), 1);
}

Integer TRVTableItemInfo::ScreenToDeviceY(Integer Value) const {
  if (!cursad || cursad->ppiyScreen == 0) return Value;
  return static_cast<Integer>(RVTableMulDiv(Value, cursad->ppiyDevice, cursad->ppiyScreen));
}

Integer TRVTableItemInfo::GetHorzExtraWidth() {
  const Int64 n = ColCount();
  return RVTableClampInt(2 * static_cast<Int64>(PxX(FBorderWidth)) + 2 * static_cast<Int64>(PxX(FBorderHSpacing)) +
                         (n - 1) * PxX(FCellHSpacing) + 2 * n * PxX(FCellBorderWidth));
}

// ---------------------------------------------------------------------------------------------
// Minimum width

namespace {

// The columns' padded widths while a spanned cell's minimum is spread over them.
struct TRVTableMinSpread {
  std::vector<Int64>& W;  // content widths
  Int64 HP, gap;

  Int64 Padded(Integer c) const { return W[c] + 2 * HP; }
  Int64 Available(Integer First, Integer Span) const {
    Int64 a = (Span - 1) * gap;
    for (Integer c = First; c < First + Span; ++c) a += Padded(c);
    return a;
  }
  // Gives padded width P to column c (never narrower).
  void SetPadded(Integer c, Int64 P) { W[c] = std::max(W[c], P - 2 * HP); }

  // Equal rounds (automatic tables using the cells' best widths).
  void EqualRounds(Integer First, Integer Span, Int64 m) {
    if (m <= 0) return;
    const Int64 required = m + 2 * HP;
    std::vector<bool> inSet(Span);
    for (Integer round = 0;; ++round) {
      if (Available(First, Span) >= required) return;
      const Int64 aim = required - (Span - 1) * gap;
      if (round == 31) {
        // The last resort: what the rounds aim at, given out in proportion to the padded widths.
        Int64 amount = aim, weights = 0;
        for (Integer c = First; c < First + Span; ++c) {
          amount -= Padded(c);
          weights += std::max<Int64>(1, Padded(c));
        }
        for (Integer c = First; c < First + Span && amount > 0; ++c) {
          const Int64 w = std::max<Int64>(1, Padded(c));
          const Int64 share = RVTableMulDiv(w, amount, weights);
          W[c] += share;
          amount -= share;
          weights -= w;
        }
        return;
      }
      Int64 target = aim, count = Span;
      std::fill(inSet.begin(), inSet.end(), true);
      for (Integer k = 0; k < Span && count > 0 && target > 0; ++k) {
        const Int64 share = RVTableDivRoundEven(target, count);
        if (Padded(First + k) >= share) {
          inSet[k] = false;
          target -= Padded(First + k);
          --count;
        }
      }
      for (Integer k = 0; k < Span && count > 0 && target > 0; ++k) {
        const Int64 share = RVTableDivRoundEven(target, count);
        if (Padded(First + k) < share) {
          SetPadded(First + k, share);
          target -= share;
          --count;
        }
      }
    }
  }

  // Equal spreading of Target over the columns Cols (integer shares, exclusion passes).
  void EqualOver(const std::vector<Integer>& Cols, Int64 Target) {
    if (Cols.empty()) return;
    std::vector<Integer> set = Cols;
    Int64 target = Target;
    Int64 share = target / static_cast<Int64>(set.size());
    bool excluded = true;
    while (excluded && !set.empty()) {
      excluded = false;
      std::vector<Integer> kept;
      for (Integer c : set)
        if (Padded(c) > share) {
          target -= Padded(c);
          excluded = true;
        } else {
          kept.push_back(c);
        }
      set.swap(kept);
      if (excluded && !set.empty()) share = target / static_cast<Int64>(set.size());
    }
    if (set.empty()) {
      set = Cols;
      target = Target;
      share = target / static_cast<Int64>(set.size());
    }
    Int64 count = static_cast<Int64>(set.size());
    for (Integer c : set) {
      if (count <= 0) break;
      if (Padded(c) < share) {
        SetPadded(c, share);
        target -= share;
        --count;
        share = count > 0 ? target / count : 0;
      }
    }
  }

  // Proportional spreading of Target over Cols weighted by Weights; with Cap, no column passes
  // its weight (its padded best width).
  void ProportionalOver(const std::vector<Integer>& Cols, const std::vector<Int64>& Weights, Int64 Target, bool Cap) {
    if (Cols.empty()) return;
    std::vector<size_t> set(Cols.size());
    Int64 sum = 0;
    for (size_t i = 0; i < Cols.size(); ++i) {
      set[i] = i;
      sum += Weights[i];
    }
    const Int64 fullSum = sum;
    Int64 target = Target;
    bool excluded = true;
    while (excluded && !set.empty()) {
      excluded = false;
      const Int64 t = target, s = sum;
      std::vector<size_t> kept;
      for (size_t i : set)
        if (RVTableMulDiv(Weights[i], t, s) < Padded(Cols[i])) {
          target -= Padded(Cols[i]);
          sum -= Weights[i];
          excluded = true;
        } else {
          kept.push_back(i);
        }
      set.swap(kept);
    }
    if (set.empty()) {
      for (size_t i = 0; i < Cols.size(); ++i) set.push_back(i);
      sum = fullSum;
    }
    Int64 count = static_cast<Int64>(set.size());
    for (size_t i : set) {
      if (count <= 0) break;
      Int64 share = RVTableMulDiv(Weights[i], target, sum);
      if (Cap) share = std::min(share, Weights[i]);
      if (share > Padded(Cols[i])) {
        SetPadded(Cols[i], share);
        target -= share;
        sum -= Weights[i];
        --count;
      }
    }
  }

  // Spreading with the columns' best widths (BestPx: device pixels per column).
  void WithBestWidths(Integer First, Integer Span, Int64 m, const std::vector<Int64>& BestPx) {
    const Int64 required = m + 2 * HP;
    if (m <= 0 || Available(First, Span) >= required) return;
    std::vector<Integer> fixed, free;
    std::vector<Int64> weights;
    Int64 fixedBest = 0;
    for (Integer c = First; c < First + Span; ++c)
      if (BestPx[c] != 0) {
        fixed.push_back(c);
        weights.push_back(BestPx[c] + 2 * HP);
        fixedBest += BestPx[c] + 2 * HP;
      } else {
        free.push_back(c);
      }
    const Int64 gaps = (Span - 1) * gap;
    if (fixed.empty()) {
      EqualOver(free, required - gaps);
      return;
    }
    Int64 freePadded = 0;
    for (Integer c : free) freePadded += Padded(c);
    if (free.empty() || fixedBest + (static_cast<Int64>(fixed.size()) - 1) * gap >= required) {
      ProportionalOver(fixed, weights, required - freePadded - gaps, false);
      return;
    }
    ProportionalOver(fixed, weights, required - freePadded - gaps, true);
    Int64 fixedPadded = 0;
    for (Integer c : fixed) fixedPadded += Padded(c);
    EqualOver(free, required - fixedPadded - gaps);
  }
};

}  // namespace

Integer TRVTableItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) {
  return CalcMinWidth(sad, Canvas, true);
}

TCanvas* TRVTableItemInfo::CellsCanvas(TCanvas* Canvas) {
  return !cursad && dynamic_cast<TRVTableInplaceRVData*>(FRows->MainRVData()) ? nullptr : Canvas;
}

Integer TRVTableItemInfo::CalcMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, bool UseCellBestWidths) {
  TRVTableSadScope scope(this, sad);
  Canvas = CellsCanvas(Canvas);
  TRVTableFormatPassScope pass;
  DropCellLayoutsMadeElsewhere();
  const Integer nRows = RowCount();
  if (nRows == 0)
    return RVTableClampInt(2 * static_cast<Int64>(PxX(FBorderWidth)) + 2 * static_cast<Int64>(PxX(FBorderHSpacing)));
  const Integer nCols = ColCount();
  const bool ignoreContent = FOptions.Contains(rvtoIgnoreContentWidth);
  const bool equalRounds = FBestWidth == 0 && UseCellBestWidths;
  // Each column's own one-column cells: the widest minimum and (GetColBestWidth) the greatest
  // best width, none when one of them is a percentage. One walk over the rows' slots: the
  // editor asks for this around every change of a large table.
  std::vector<Int64> w(nCols, 0);
  std::vector<TRVHTMLLength> colBest(nCols, 0);
  std::vector<char> colPercent(nCols, 0);
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    void** slots = row->List();
    const Integer n = std::min(row->Count(), nCols);
    for (Integer c = 0; c < n; ++c) {
      auto* cell = static_cast<TRVTableCellData*>(static_cast<TObject*>(slots[c]));
      if (!cell || cell->FColSpan != 1) continue;
      if (!ignoreContent) w[c] = std::max<Int64>(w[c], cell->GetMinWidth(cursad, Canvas));
      if (cell->FBestWidth < 0)
        colPercent[c] = 1;
      else
        colBest[c] = std::max(colBest[c], cell->FBestWidth);
    }
  }
  if (equalRounds)
    for (Integer c = 0; c < nCols; ++c) w[c] = std::max<Int64>(w[c], PxX(colPercent[c] ? 0 : colBest[c]));
  TRVTableMinSpread spread{w, PxX(FCellHPadding), PxX(FCellHSpacing) + 2 * static_cast<Int64>(PxX(FCellBorderWidth))};
  std::vector<Int64> bestPx;
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    void** slots = row->List();
    const Integer n = std::min(row->Count(), nCols);
    for (Integer c = 0; c < n; ++c) {
      auto* cell = static_cast<TRVTableCellData*>(static_cast<TObject*>(slots[c]));
      if (!cell || cell->FColSpan <= 1) continue;
      const Integer span = std::min(cell->FColSpan, nCols - c);
      Int64 m = ignoreContent ? 0 : cell->GetMinWidth(cursad, Canvas);
      if (equalRounds) {
        if (cell->FBestWidth > 0) m = std::max<Int64>(m, PxX(cell->FBestWidth));
        spread.EqualRounds(c, span, m);
      } else {
        if (bestPx.empty()) {
          bestPx.resize(nCols);
          for (Integer k = 0; k < nCols; ++k) bestPx[k] = PxX(colPercent[k] ? 0 : colBest[k]);
        }
        spread.WithBestWidths(c, span, m, bestPx);
      }
    }
  }
  Int64 result = GetHorzExtraWidth() + static_cast<Int64>(nCols) * 2 * spread.HP;
  for (Int64 x : w) result += x;
  if (UseCellBestWidths && FBestWidth > 0) result = std::max<Int64>(result, PxX(FBestWidth));
  return RVTableClampInt(result);
}

bool TRVTableItemInfo::AreAllColumnsFixed() {
  const Integer nRows = RowCount(), nCols = ColCount();
  std::vector<bool> ownCell(nCols), endsFixed(nCols);
  for (Integer r = 0; r < nRows; ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      if (cell->FBestWidth < 0) return false;
      // A cell of its own is any cell that starts in the column, spanning or not.
      ownCell[c] = true;
      const Integer last = std::min(c + cell->FColSpan, nCols) - 1;
      if (cell->FBestWidth > 0) endsFixed[last] = true;
    }
  }
  for (Integer c = 0; c < nCols; ++c)
    if (!ownCell[c] || !endsFixed[c]) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Formatting

void TRVTableItemInfo::OnDocWidthChange(Integer DocWidth, TRVDrawLineInfo* dli, TCanvas* Canvas, TCustomRVData* ARVData,
                                        const TRVScreenAndDevice* sad, Integer& HShift, Integer& Desc,
                                        TRVDocWidthChangeStates State) {
  HShift = 0;
  Desc = 0;
  TCustomRVData* main = FRows->MainRVData();
  TRVStyle* style = main ? main->GetRVStyle() : nullptr;
  TRVGraphicInterface* gi = style ? style->GraphicInterface() : nullptr;
  if (State.Contains(rvdwcsPrinting)) {
    // Only the table's own print draw item carries a layout for the device.
    auto* print = dynamic_cast<IRVTablePrintFormatting*>(dli);
    if (!print) return;
    TRVTableItemFormattingInfo* pfmt = print->PrintFormattingInfo();
    {
      TRVTableSadScope scope(this, print->PrintScreenAndDevice());
      TRVDocWidthChangeStates s = State;
      s.Exclude(rvdwcsNoCaching);
      s.Exclude(rvdwcsReformatting);
      s.Exclude(rvdwcsUseFormatCanvas);
      FormatTable(DocWidth, pfmt, Canvas, s, gi);
    }
    dli->Width = pfmt->FWidth;
    dli->Height = std::clamp(pfmt->FHeight, kMinDrawItemHeight, kMaxDrawItemHeight);
    TCustomRVData* root = main ? main->GetAbsoluteRootData() : nullptr;
    if (root && root->GetFlags().Contains(rvflCanReUsePrintFormatting)) {
      Fmt->Assign(*pfmt);
      ResetShortLayout();
    }
    return;
  }
  // A table that missed a change of its document while it was away loses its layout here; one
  // without a layout is laid out whole, by a format of the outer level only too.
  DropCellLayoutsMadeElsewhere();
  if (FState.Contains(rvtsModified) || Fmt->FWidth == 0) {
    FState.Exclude(rvtsModified);
    Fmt->FWidth = 0;
    State.Exclude(rvdwcsThisLevelOnly);
    // A change of the table lays the whole table out.
    ResetShortLayout();
  }
  // A format of the outer level only keeps the cells' layout, unless the numbers they show may
  // have changed (an edit before the table renumbered its notes).
  if (!State.Contains(rvdwcsThisLevelOnly) || NumbersMayHaveChanged())
    FormatTable(DocWidth, Fmt.get(), Canvas, State, gi);
}

namespace {

// The state of one width distribution.
struct TRVTableDistribution {
  TRVTableDistribution(TRVTableItemInfo* ATable, Int64 AHP, Int64 AGap, bool AAllFixed)
      : Table(ATable),
        Rows(ATable->Rows()),
        nRows(ATable->RowCount()),
        nCols(ATable->ColCount()),
        HP(AHP),
        gap(AGap),
        AllFixed(AAllFixed) {}
  TRVTableItemInfo* Table;
  TRVTableRows* Rows;
  Integer nRows, nCols;
  Int64 HP, gap, I = 0;
  bool AllFixed;
  std::vector<Int64> W, Min;
  std::vector<Integer> Class;
  Int64 Surplus = 0, S = 0;
  Integer Classed = 0, Fixed = 0;

  Int64 Padded(Integer c) const { return W[c] + 2 * HP; }

  // Spreads width Width of a cell over First..First+Span-1 (columns of class at most the level,
  // which rises up to Highest until one is eligible).
  void Spread(Int64 Width, Integer First, Integer Span, Integer Highest, bool UpdateMin) {
    if (Width <= 0) return;
    const Int64 required = Width + 2 * HP;
    std::vector<Integer> eligible;
    for (Integer level = 0; level <= Highest && eligible.empty(); ++level)
      for (Integer c = First; c < First + Span; ++c)
        if (Class[c] <= level) eligible.push_back(c);
    Int64 available = (Span - 1) * gap;
    for (Integer c = First; c < First + Span; ++c) available += Padded(c);
    if (available >= required || eligible.empty()) return;
    const Int64 need = required - available;
    Int64 z = 0, T = 0;
    for (Integer c : eligible) {
      if (Padded(c) == 0) ++z;
      T += std::max<Int64>(1, Padded(c));
    }
    if (!AllFixed) Surplus -= need + z;
    Int64 target = need + T;
    for (Integer c : eligible) {
      const Int64 p = std::max<Int64>(1, Padded(c));
      const Int64 g = std::max(Padded(c), RVTableMulDiv(p, target, T));
      T -= p;
      target -= g;
      const Int64 nw = g - 2 * HP;
      if (UpdateMin) {
        S += nw - W[c];
        Min[c] = nw;
      }
      W[c] = nw;
    }
  }

  // Narrows the columns above their minimums while the surplus is negative.
  void Shrink() {
    bool changed = true;
    while (Surplus < 0 && changed) {
      changed = false;
      Int64 R = Surplus, D = 0;
      for (Integer c = 0; c < nCols; ++c)
        if (W[c] > Min[c]) D += W[c];
      if (D == 0) return;
      for (Integer c = 0; c < nCols; ++c) {
        if (W[c] <= Min[c]) continue;
        const Int64 share = RVTableMulDiv(W[c], R, D);
        const Int64 nw = std::max(W[c] + share, Min[c]);
        if (nw != W[c]) changed = true;
        Surplus += W[c] - nw;
        R -= share;
        D -= W[c];
        W[c] = nw;
      }
    }
  }

  // Cells spanning columns whose width (Percent: a percentage of I, else a length) is spread over
  // their columns; the columns still free take class NewClass.
  void SpannedBestWidths(bool Percent, Integer Highest, Integer NewClass) {
    // For each last column, the largest width asked for by each span length.
    std::vector<std::vector<Int64>> asked(nCols);
    for (Integer r = 0; r < nRows; ++r) {
      TRVTableRow* row = Rows->Get(r);
      for (Integer c = 0; c < nCols; ++c) {
        TRVTableCellData* cell = row->Get(c);
        if (!cell || cell->FColSpan <= 1) continue;
        const Integer span = std::min(cell->FColSpan, nCols - c);
        if (Percent ? (cell->FBestWidth >= 0 || span >= nCols) : cell->FBestWidth <= 0) continue;
        const Int64 w = Percent ? RVTableMulDiv(-static_cast<Int64>(cell->FBestWidth), I, 100) - 2 * HP
                                : Table->PxX(cell->FBestWidth);
        auto& a = asked[c + span - 1];
        if (static_cast<Integer>(a.size()) <= span) a.resize(span + 1, INT64_MIN);
        a[span] = std::max(a[span], w);
      }
    }
    for (Integer c = 0; c < nCols; ++c) {
      const auto& a = asked[c];
      if (a.empty()) continue;
      const Integer k = static_cast<Integer>(a.size()) - 1;
      for (Integer b = 2; b <= k; ++b)
        if (a[b] > 0) Spread(a[b], c - b + 1, b, Highest, false);
      for (Integer j = c - k + 1; j <= c; ++j)
        if (Class[j] == 0) {
          Class[j] = NewClass;
          ++Classed;
          if (NewClass == 1) ++Fixed;
        }
    }
  }

  // A cell spanning columns and its content's minimum.
  struct TSpan {
    Integer First, Span;
    Int64 Width;
  };
  std::vector<TSpan> Spans;
  // The columns' minimums from their own cells, before the spans raise them.
  std::vector<Int64> OwnMin;

  void SpannedContent(TCanvas* Canvas) {
    OwnMin = Min;
    for (Integer r = 0; r < nRows; ++r) {
      TRVTableRow* row = Rows->Get(r);
      for (Integer c = 0; c < nCols; ++c)
        if (TRVTableCellData* cell = row->Get(c); cell && cell->FColSpan > 1) {
          const TSpan s{c, std::min(cell->FColSpan, nCols - c), cell->GetMinWidth(Table->cursad, Canvas)};
          Spread(s.Width, s.First, s.Span, 4, true);
          if (s.Width > 0) Spans.push_back(s);
        }
    }
  }

  // What a span lacks when its columns have the content widths X.
  Int64 Lack(const TSpan& s, const std::vector<Int64>& X) const {
    Int64 room = (s.Span - 1) * gap;
    for (Integer c = s.First; c < s.First + s.Span; ++c) room += X[c] + 2 * HP;
    return s.Width + 2 * HP - room;
  }

  bool SpanShort() const {
    for (const TSpan& s : Spans)
      if (Lack(s, W) > 0) return true;
    return false;
  }

  // The spread widens only some columns of a span (those of the lowest class) and makes only
  // their widths minimums, so that the shrinks may narrow the span's other columns below what it
  // needs. What each span lacks at its columns' minimums becomes minimum too, taken from the
  // widths of its columns above their minimums in proportion to that excess.
  void KeepSpansRoom() {
    for (const TSpan& s : Spans) {
      Int64 excess = 0;
      for (Integer c = s.First; c < s.First + s.Span; ++c) excess += W[c] - Min[c];
      Int64 lack = std::min(Lack(s, Min), excess);
      for (Integer c = s.First; c < s.First + s.Span && lack > 0; ++c) {
        const Int64 e = W[c] - Min[c];
        if (e <= 0) continue;
        const Int64 raise = std::min(e, RVTableMulDiv(e, lack, excess));
        Min[c] += raise;
        lack -= raise;
        excess -= e;
      }
    }
  }

  // The narrowest columns in which every span fits: the columns' own minimums, and what a span
  // still lacks given to its last column, the spans taken in the order of their last columns.
  // No layout is narrower: a span taken later that meets this one holds its last column, so
  // width given there serves every span that width in another of its columns would.
  std::vector<Int64> NarrowestFit() const {
    std::vector<Int64> X = OwnMin;
    std::vector<const TSpan*> order;
    for (const TSpan& s : Spans) order.push_back(&s);
    std::stable_sort(order.begin(), order.end(),
                     [](const TSpan* a, const TSpan* b) { return a->First + a->Span < b->First + b->Span; });
    for (const TSpan* s : order)
      if (const Int64 lack = Lack(*s, X); lack > 0) X[s->First + s->Span - 1] += lack;
    return X;
  }

  // KeepSpansRoom keeps each span's room in the minimums of the columns the shrinks narrowed,
  // beside what the spread already gave the span's other columns: where spans meet, those
  // minimums may add up to more than the table's width, although a layout at that width fits
  // every cell when the width is at least the table's minimum. Taking width back column by column
  // is not enough there (each span may be just full while width sits in the wrong one of its
  // columns), so the columns start from the narrowest that fit every span and share the table's
  // width above those in proportion to how far the spreading took each above them. Where even
  // the narrowest need more, the table takes them.
  void FitSpansInWidth() {
    if (Surplus >= 0) return;
    std::vector<Int64> X = NarrowestFit();
    Int64 left = Surplus, excess = 0;
    for (Integer c = 0; c < nCols; ++c) {
      left += W[c] - X[c];
      excess += std::max<Int64>(0, W[c] - X[c]);
    }
    if (left < 0) {
      if (left > Surplus) {
        W = std::move(X);
        Surplus = left;
      }
      return;
    }
    Surplus = left;
    for (Integer c = 0; c < nCols; ++c) {
      const Int64 e = std::max<Int64>(0, W[c] - X[c]);
      const Int64 share = std::min(e, RVTableMulDiv(e, Surplus, excess));
      W[c] = X[c] + share;
      Surplus -= share;
      excess -= e;
    }
  }
};

}  // namespace

void TRVTableItemInfo::FormatTable(Integer DocWidth, TRVTableItemFormattingInfo* AFmt, TCanvas* Canvas,
                                   TRVDocWidthChangeStates AState, TRVGraphicInterface* GraphicInterface) {
  const bool noCaching = AState.Contains(rvdwcsNoCaching);
  // Mostly the document's pass without caching runs already; the tables inside the cells belong
  // to this one.
  TRVNoCachingPassScope noCachingPass(noCaching);
  TRVTableFormatPassScope pass;
  DropCellLayoutsMadeElsewhere();
  const Integer nRows = RowCount(), nCols = ColCount();
  const bool screen = AFmt == Fmt.get() && !cursad && !AFmt->Rows;
  if (screen) {
    // A change in the cell editor that kept the edited cell's content minimum, or a count that
    // gave numbers shown in cells other texts, where the document keeps its width: the columns'
    // widths are those of the last layout, which only the heights of the rows of the changed
    // cells leave behind.
    const bool edited = FShortLayout.TakeRequest();
    if ((edited || NumbersMayHaveChanged()) && !noCaching && DocWidth == FShortLayout.DocWidth &&
        LayOutShort(AState, edited, Canvas))
      return;
    // Where the rows cannot be laid out alone, the whole table is, as for any other change.
    if (edited) AFmt->FWidth = 0;
  }
  if (nRows == 0) {
    if (AFmt == Fmt.get()) ResetShortLayout();
    AFmt->QuickClear();
    AFmt->FWidth = std::max<Int64>(1, 2 * (static_cast<Int64>(PxX(FBorderWidth)) + PxX(FBorderHSpacing)));
    AFmt->FHeight =
        RVTableClampInt(std::max<Int64>(1, 2 * (static_cast<Int64>(PxY(FBorderVSpacing)) + PxY(FBorderWidth))));
    return;
  }
  const Int64 HP = PxX(FCellHPadding);
  const Int64 frame = GetHorzExtraWidth();
  TRVTableStoredColWidths* stored = FStoredColWidths.get();
  if (stored && (stored->ColWidths.Count() != nCols || stored->ppxDevice <= 0)) stored = nullptr;
  if (stored) {
    // Widths given from outside are kept, scaled to the device (on screen, the document's
    // resolution).
    if (AFmt == Fmt.get()) ResetShortLayout();
    AFmt->QuickClear();
    TCustomRVData* main = FRows->MainRVData();
    const Integer ppx = cursad ? cursad->ppixDevice : main ? main->GetPixelsPerInch() : stored->ppxDevice;
    for (Integer c = 0; c < nCols; ++c)
      AFmt->ColWidths.Add(static_cast<Integer>(RVTableMulDiv(stored->ColWidths[c], ppx, stored->ppxDevice)));
    AFmt->FWidth = static_cast<Integer>(RVTableMulDiv(stored->TableWidth, ppx, stored->ppxDevice));
  } else {
    bool allFixed = false;
    Int64 target;
    if (FBestWidth > 0)
      target = PxX(FBestWidth);
    else if (FBestWidth < 0)
      target = static_cast<Int64>(DocWidth) * -static_cast<Int64>(FBestWidth) / 100;
    else if (AreAllColumnsFixed()) {
      allFixed = true;
      target = 0;
    } else {
      target = std::max<Int64>(CalcMinWidth(cursad, Canvas, true), DocWidth);
    }
    target = RVTableClampInt(target);
    if (target != 0 && target == AFmt->FWidth && !noCaching && !NumbersMayHaveChanged()) return;
    if (AFmt == Fmt.get()) ResetShortLayout();
    AFmt->FWidth = static_cast<Integer>(target);

    TRVTableDistribution d(this, HP, PxX(FCellHSpacing) + 2 * static_cast<Int64>(PxX(FCellBorderWidth)), allFixed);
    Int64 C = 0;
    if (!allFixed) {
      d.I = AFmt->FWidth - frame;
      C = d.I - nCols * 2 * HP;
    }
    AFmt->QuickClear();
    const bool ignoreContent = FOptions.Contains(rvtoIgnoreContentWidth);
    d.W.resize(nCols);
    TCanvas* cellsCanvas = CellsCanvas(Canvas);
    for (Integer c = 0; c < nCols; ++c) {
      d.W[c] = ignoreContent ? 0 : FRows->GetColMinWidth(c, cursad, cellsCanvas);
      d.S += d.W[c];
    }
    if (!allFixed) {
      const Int64 M = CalcMinWidth(cursad, Canvas, false);
      if (M >= AFmt->FWidth) {
        AFmt->FWidth = RVTableClampInt(M);
        d.I = AFmt->FWidth - frame;
        C = d.I - nCols * 2 * HP;
      }
    }
    d.Class.assign(nCols, 0);
    d.Min = d.W;

    // a. Percentage columns.
    if (!allFixed) {
      d.Surplus = C - d.S;
      std::vector<Int64> p(nCols);
      Int64 percentSum = 0;
      for (Integer c = 0; c < nCols; ++c) {
        p[c] = std::max<Int64>(0, FRows->GetColPercentWidth(c, RVTableClampInt(d.I)) - 2 * HP);
        if (p[c] > d.W[c]) {
          d.Surplus += d.W[c];
          percentSum += p[c];
        }
      }
      if (percentSum != 0)
        for (Integer c = 0; c < nCols; ++c) {
          if (p[c] == 0) continue;
          d.Class[c] = 4;
          ++d.Classed;
          if (p[c] > d.W[c]) {
            d.W[c] = p[c];
            d.Surplus -= p[c];
          }
        }
      // b. Spanned cells with a percentage.
      d.SpannedBestWidths(true, 4, 3);
    }
    // c.
    d.Shrink();
    // d. / e. Columns of absolute width.
    std::vector<Int64> best(nCols, -1);
    auto colBestPx = [&](Integer c) {
      if (best[c] < 0) best[c] = std::max<Int64>(0, PxX(FRows->GetColBestWidth(c)));
      return best[c];
    };
    if (allFixed) {
      for (Integer c = 0; c < nCols; ++c) {
        if (d.Class[c] != 0) continue;
        const Int64 b = colBestPx(c);
        if (b > 0) {
          d.Class[c] = 2;
          ++d.Classed;
          ++d.Fixed;
        }
        d.W[c] = std::max(d.W[c], b);
      }
    } else if (d.Surplus > 0) {
      std::vector<Int64> rec(nCols, 0);
      Int64 B = 0;
      for (Integer c = 0; c < nCols; ++c) {
        if (d.Class[c] != 0) continue;
        const Int64 b = colBestPx(c);
        if (b <= 0) continue;
        d.Class[c] = 2;
        ++d.Classed;
        ++d.Fixed;
        if (b > d.W[c]) {
          d.Surplus += d.W[c];
          rec[c] = b;
          B += b;
        }
      }
      Int64 A = std::min(d.Surplus, B);
      for (Integer c = 0; c < nCols; ++c) {
        if (rec[c] == 0) continue;
        Int64 a = std::max(std::min(RVTableMulDiv(rec[c], A, B), d.Surplus), d.W[c]);
        d.W[c] = a;
        d.Surplus -= a;
        A -= a;
        B -= rec[c];
      }
    }
    // f.
    d.Shrink();
    // g. Spanned cells' content.
    if (!ignoreContent) d.SpannedContent(cellsCanvas);
    auto finishSpreading = [allFixed](TRVTableDistribution& x) {
      // h. Spanned cells of absolute width.
      if (allFixed || x.Surplus > 0) x.SpannedBestWidths(false, 2, 1);
      // i.
      x.Shrink();
      x.Shrink();
    };
    if (d.Spans.empty()) {
      finishSpreading(d);
    } else {
      // The shrinks narrow every column above its minimum, a spanned cell's too: a cell they
      // leave short of its content is cut at its edge. Then the spreading goes on from here once
      // more, with what each span needs kept in its columns' minimums; layouts in which every
      // span fits stay as they were.
      TRVTableDistribution saved = d;
      finishSpreading(d);
      if (d.SpanShort()) {
        d = std::move(saved);
        d.KeepSpansRoom();
        finishSpreading(d);
        // Where the table has room for every cell, the columns take no more than it has (a table
        // whose columns all have lengths is as wide as they are).
        if (!allFixed) d.FitSpansInWidth();
      }
    }

    // Final distribution.
    if (allFixed) {
      Int64 sum = frame + nCols * 2 * HP;
      for (Int64 x : d.W) sum += x;
      AFmt->FWidth = RVTableClampInt(sum);
    } else if (d.Surplus > 0) {
      if (d.Classed < nCols) {
        for (Integer c = 0; c < nCols && d.Surplus > 0; ++c) {
          if (d.Class[c] != 0) continue;
          const Int64 share = d.Surplus / (nCols - d.Classed);
          d.W[c] += share;
          d.Surplus -= share;
          ++d.Classed;
        }
      } else {
        std::vector<Int64> weight(nCols, 0);
        Int64 sum = 0;
        const bool fixedExist = d.Fixed > 0;
        if (fixedExist) {
          for (Integer c = 0; c < nCols; ++c)
            if (!FRows->IsPercentCol(c) && FRows->GetColBestWidth(c) == 0) weight[c] = 1;
          for (Int64 x : weight) sum += x;
          if (sum == 0)
            for (Integer c = 0; c < nCols; ++c)
              if (!FRows->IsPercentCol(c)) weight[c] = std::max<Int64>(0, FRows->GetColBestWidth(c));
        } else {
          for (Integer c = 0; c < nCols; ++c)
            if (FRows->IsPercentCol(c))
              weight[c] = std::max<Int64>(1, FRows->GetColPercentWidth(c, RVTableClampInt(d.I)) - 2 * HP);
        }
        sum = 0;
        for (Int64 x : weight) sum += x;
        for (Integer c = 0; c < nCols && d.Surplus > 0; ++c) {
          if (weight[c] == 0) continue;
          Int64 add = RVTableMulDiv(d.Surplus, weight[c], sum);
          if (!fixedExist) add = std::min(add, d.Surplus);
          d.W[c] += add;
          d.Surplus -= add;
          sum -= weight[c];
        }
      }
    }
    // Columns that spanned cells widened beyond what could be taken back from the others: the
    // table is as wide as its columns (else it would end inside its last cells, where nothing
    // could point at them).
    if (!allFixed && d.Surplus < 0) AFmt->FWidth = RVTableClampInt(static_cast<Int64>(AFmt->FWidth) - d.Surplus);
    for (Integer c = 0; c < nCols; ++c) AFmt->ColWidths.Add(RVTableClampInt(d.W[c]));
  }
  FormatRowsAndCells(AFmt, Canvas, AState, GraphicInterface);
  if (AFmt == Fmt.get()) {
    FShortLayout.CellsNumbersShown(NumbersStamp());
  }
  if (screen) {
    // What the columns were sized with, for the short layouts that follow.
    FShortLayout.LaidOutWhole(DocWidth, InplaceCellMinWidth(Canvas),
                              !stored && !FOptions.Contains(rvtoIgnoreContentWidth));
    if (FInplaceEditor) {
      ++InplaceTableLayouts;
      // The table's minimum as the document around it measures it from now on: a change in the
      // cell editor lays that document out whole by how the minimum changes from this one.
      auto* main = dynamic_cast<TCustomRVFormattedData*>(FRows->MainRVData());
      const Integer itemNo = main ? GetMyItemNo() : -1;
      if (itemNo >= 0) FShortLayout.MinWidthPlusMeasured(main->CalculateMinItemWidthPlusEx(itemNo));
    }
  }
}

Int64 TRVTableItemInfo::NumbersStamp() const {
  // The lists of the document the table lies in are those of its whole tree.
  TCustomRVData* data = FRows ? FRows->MainRVData() : nullptr;
  const TRVMarkerList* markers = data ? data->GetMarkers(false) : nullptr;
  const TRVSeqList* seqs = data ? data->GetSeqList(false) : nullptr;
  return std::max(markers ? markers->NumbersStamp : 0, seqs ? seqs->NumbersStamp : 0);
}

bool TRVTableItemInfo::NumbersMayHaveChanged() const { return FShortLayout.NumbersMayHaveChanged(NumbersStamp()); }
