// Random RTF tables of the shapes where laying rows onto one grid is delicate, read into a fresh
// control, written by our RTF writer and read back into another. Cell boundaries lie none to three
// twips apart or hundreds; later rows copy the boundaries of the row above, move some of them by
// a few twips, or draw their own, with more or fewer cells; cells merge across and down, the
// continuation of a merge down matching the cell above, a few twips off it, wider, narrower, or
// with no cell above, its edges drifting by up to 5 twips from row to row over several rows, or
// beside cells of no width that the row above has too; some cells hold a nested table of the same
// kinds of rows after a text.
//
// The first read must hold every text of the file once and sound grids (nested ones too), and
// the merges down that the file's edges allow (worked out from the generated rows, not from the
// grid): no cell takes the texts of two cells of the file (other than a merge across), a
// continuation that continues no cell above is a cell of its row, and a cell spans down over the
// rows that surely continue it and over no row past those that may. Our writer puts each grid
// line at one boundary in all rows, each a twip or more right of the one before: both reads must
// give the same grids, cell by cell with their spans and texts. Rows and columns in which no
// cell begins are no lines of an RTF grid and are left out of the comparison.
//
// Case k has the seed RTF_TABLE_ROUNDTRIP_SEED + k (5150 by default); RTF_TABLE_ROUNDTRIP_CASES
// cases (300) run. The first RTF_TABLE_ROUNDTRIP_SHOWN failing cases (3) are shrunk (rows, cells,
// merges, nested tables and left edges left out, boundaries rounded, while the case still fails)
// and printed with the RTF written for them; the others are counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "GuiApplication.h"
#include "RVClasses.h"
#include "RVEdit.h"
#include "RVRTFWriter.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "engine/tables/TableTestDocs.h"

namespace {

struct TRtpTable;

struct TRtpCell {
  int Right = 0;
  // \clmgf, \clmrg, \clvmgf, \clvmrg. A continuation down is written without its text.
  bool HFirst = false, HMerged = false, VFirst = false, VMerged = false;
  std::string Text;
  std::vector<TRtpTable> Nested;  // none or one, after the text
};

struct TRtpRow {
  int Left = 0;
  std::vector<TRtpCell> Cells;
  int CellLeft(size_t j) const { return j == 0 ? Left : Cells[j - 1].Right; }
};

struct TRtpTable {
  std::vector<TRtpRow> Rows;
};

// ---------------------------------------------------------------------------------------------
// The generator

int RtpWidth(std::mt19937& rng) {
  return rng() % 100 < 35 ? static_cast<int>(rng() % 4) : 100 + static_cast<int>(rng() % 800);
}

int RtpShift(std::mt19937& rng) { return (rng() % 2 ? 1 : -1) * (1 + static_cast<int>(rng() % 5)); }

// The cell of Above whose left edge lies nearest Left, within 5 twips; -1 when none does.
int RtpCellAbove(const TRtpRow& Above, int Left) {
  int best = -1;
  for (size_t j = 0; j < Above.Cells.size(); ++j) {
    const int d = std::abs(Above.CellLeft(j) - Left);
    if (d <= 5 && (best < 0 || d < std::abs(Above.CellLeft(static_cast<size_t>(best)) - Left)))
      best = static_cast<int>(j);
  }
  return best;
}

void RtpTidy(TRtpTable& T);

// A merge down whose edges drift from row to row: the RTF cell of the last row that it goes on
// under (-1: none goes on), the edge that moves and its direction.
struct TRtpDrift {
  int Cell = -1;
  bool Right = true;
  int Sign = 1;
};

// The boundaries b of a row that goes on with a drifting merge: a copy of the row above with the
// merge's edge moved 1 to 5 twips on, mostly the right one, in the same direction from row to row.
// A merge begins under a cell of its own of the row above now and then. False when the row draws
// its own boundaries.
bool RtpDriftBoundaries(std::mt19937& rng, TRtpDrift& D, const TRtpRow& Above, std::vector<int>& b) {
  const int n = static_cast<int>(Above.Cells.size());
  if (D.Cell >= 0 && (D.Cell >= n || rng() % 100 < 15)) D.Cell = -1;
  if (D.Cell < 0) {
    if (rng() % 100 >= 20) return false;
    D.Cell = static_cast<int>(rng() % static_cast<unsigned>(n));
    const TRtpCell& c = Above.Cells[static_cast<size_t>(D.Cell)];
    if (c.HFirst || c.HMerged) {
      D.Cell = -1;
      return false;
    }
    D.Right = D.Cell == 0 || rng() % 100 < 70;
    D.Sign = rng() % 2 ? 1 : -1;
  }
  b.assign(1, Above.Left);
  for (const TRtpCell& c : Above.Cells) b.push_back(c.Right);
  b[static_cast<size_t>(D.Cell + (D.Right ? 1 : 0))] += D.Sign * (1 + static_cast<int>(rng() % 5));
  return true;
}

// Cells of no width beside a merge down. One to three cells of no width go into the row above
// before one of its cells V (a cell of its own, not the first), and the boundaries b of this row
// copy the row above with the edges from the end of the cell before them to V's start moved
// together (mostly by a twip, a neighbour laid a twip right of its start; by up to 5 either way),
// V's right edge by up to 5. Returns V's index, whose cell this row continues; -1 when the row
// draws its own boundaries.
int RtpBesideBoundaries(std::mt19937& rng, TRtpRow& Above, int Row, const std::string& Prefix, std::vector<int>& b) {
  const size_t n = Above.Cells.size();
  if (n < 2 || rng() % 100 >= 15) return -1;
  const size_t v = 1 + rng() % (n - 1);
  if (Above.Cells[v].HFirst || Above.Cells[v].HMerged || Above.Cells[v - 1].HFirst) return -1;
  const size_t k = 1 + rng() % 3;
  for (size_t i = 0; i < k; ++i) {
    TRtpCell z;
    z.Right = Above.CellLeft(v);
    z.Text = Prefix + std::to_string(Row - 1) + "_" + std::to_string(v) + "z" + std::to_string(i);
    Above.Cells.insert(Above.Cells.begin() + static_cast<long>(v), z);
  }
  const int pick = static_cast<int>(rng() % 8);
  const int d = pick < 4 ? (pick % 2 ? 1 : -1) : pick < 6 ? 0 : (rng() % 2 ? 1 : -1) * (2 + static_cast<int>(rng() % 4));
  b.assign(1, Above.Left);
  for (const TRtpCell& c : Above.Cells) b.push_back(c.Right);
  for (size_t i = v; i <= v + k; ++i) b[i] += d;
  b[v + k + 1] += rng() % 2 ? d : static_cast<int>(rng() % 11) - 5;
  return static_cast<int>(v + k);
}

// Cell J of Row continues the cell above it, which is marked as merged down: merges across and
// down that the row drew for it and for the cells of no width before it go (marks left without
// their partners are tidied with the table).
void RtpContinue(TRtpRow& Row, size_t J, TRtpCell& Above) {
  for (size_t i = J; i > 0 && Row.CellLeft(i) == Row.CellLeft(i - 1); --i)
    Row.Cells[i - 1].VMerged = Row.Cells[i - 1].HMerged = Row.Cells[i - 1].HFirst = false;
  TRtpCell& c = Row.Cells[J];
  c.HMerged = c.HFirst = false;
  c.VMerged = true;
  c.Nested.clear();
  if (J + 1 < Row.Cells.size()) Row.Cells[J + 1].HMerged = false;
  Above.VFirst = !Above.VMerged;
}

TRtpTable RtpGenerate(std::mt19937& rng, const std::string& Prefix, int MaxRows, int MaxCells, bool MayNest) {
  auto pct = [&rng] { return static_cast<int>(rng() % 100); };
  static const int lefts[] = {0, 0, 0, -108, 15, 300};
  TRtpTable t;
  TRtpDrift drift;
  const int rows = 1 + static_cast<int>(rng() % static_cast<unsigned>(MaxRows));
  for (int r = 0; r < rows; ++r) {
    // b[0] is the row's left edge, b[j + 1] the right edge of cell j.
    std::vector<int> b;
    // The cell (in this row and the row above) that a drifting merge or a merge beside cells of no
    // width goes on in.
    int cont = -1;
    if (r > 0 && RtpDriftBoundaries(rng, drift, t.Rows.back(), b))
      cont = drift.Cell;
    else if (r > 0)
      cont = RtpBesideBoundaries(rng, t.Rows.back(), r, Prefix, b);
    // 0 a copy of the row above, 1 a few moved, 2 own, 3 drawn for a merge down just now
    const int mode = cont >= 0 ? 3 : r == 0 ? 2 : pct() % 3;
    if (mode == 2) {
      b.push_back(r > 0 && pct() < 60 ? t.Rows.back().Left : lefts[rng() % 6]);
      for (int n = 1 + static_cast<int>(rng() % static_cast<unsigned>(MaxCells)); n > 0; --n)
        b.push_back(b.back() + RtpWidth(rng));
    } else if (mode != 3) {
      const TRtpRow& above = t.Rows.back();
      b.push_back(above.Left);
      for (const TRtpCell& c : above.Cells) b.push_back(c.Right);
      if (mode == 1)
        for (int& x : b)
          if (pct() < 40) x += RtpShift(rng);
      if (b.size() > 2 && pct() < 25) b.erase(b.begin() + 1 + static_cast<long>(rng() % (b.size() - 2)));
      if (pct() < 25) {
        // A boundary inside a cell: near one of its edges, or in its middle.
        const size_t k = 1 + rng() % (b.size() - 1);
        const int lo = b[k - 1], hi = std::max(b[k], lo), near = static_cast<int>(rng() % 4);
        const int x = pct() < 35 ? lo + near : pct() < 50 ? hi - near : lo + (hi - lo) / 2;
        b.insert(b.begin() + static_cast<long>(k), std::clamp(x, lo, hi));
      }
      if (pct() < 15) b.push_back(b.back() + RtpWidth(rng));
      if (b.size() > 2 && pct() < 15) b.pop_back();
    }
    // Boundaries do not descend (a left edge right of the first boundary is a writer's mistake).
    for (size_t k = 1; k < b.size(); ++k) b[k] = std::max(b[k], b[k - 1]);
    TRtpRow row;
    row.Left = b[0];
    for (size_t j = 0; j + 1 < b.size(); ++j) {
      TRtpCell c;
      c.Right = b[j + 1];
      c.Text = Prefix + std::to_string(r) + "_" + std::to_string(j);
      row.Cells.push_back(c);
    }
    for (size_t j = 0; j < row.Cells.size(); ++j) {
      TRtpCell& c = row.Cells[j];
      TRtpCell* prev = j > 0 ? &row.Cells[j - 1] : nullptr;
      if (r > 0 && pct() < 30) {
        // Down: below a cell that begins within 5 twips, or below none (a few of them).
        TRtpRow& above = t.Rows.back();
        const int a = RtpCellAbove(above, row.CellLeft(j));
        TRtpCell* up = a >= 0 ? &above.Cells[static_cast<size_t>(a)] : nullptr;
        if (up && !up->HFirst && !up->HMerged) {
          c.VMerged = true;
          up->VFirst = !up->VMerged;
        } else if (pct() < 30) {
          c.VMerged = true;
        }
      } else if (prev && !prev->VMerged && pct() < 15) {
        c.HMerged = true;
        prev->HFirst = !prev->HMerged;
      }
      if (MayNest && !c.VMerged && pct() < 6) c.Nested.push_back(RtpGenerate(rng, c.Text + ".", 3, 3, false));
    }
    if (cont >= 0 && static_cast<size_t>(cont) < row.Cells.size())
      RtpContinue(row, static_cast<size_t>(cont), t.Rows.back().Cells[static_cast<size_t>(cont)]);
    t.Rows.push_back(row);
  }
  RtpTidy(t);
  return t;
}

// Merge marks that lost their partner (a shrink step left out a row or a cell) go.
void RtpTidy(TRtpTable& T) {
  for (size_t r = 0; r < T.Rows.size(); ++r) {
    std::vector<TRtpCell>& cells = T.Rows[r].Cells;
    for (size_t j = 0; j < cells.size(); ++j) {
      if (r == 0) cells[j].VMerged = false;
      if (cells[j].HMerged && (j == 0 || !(cells[j - 1].HFirst || cells[j - 1].HMerged))) cells[j].HMerged = false;
    }
    for (size_t j = 0; j < cells.size(); ++j)
      if (cells[j].HFirst && (j + 1 == cells.size() || !cells[j + 1].HMerged)) cells[j].HFirst = false;
  }
}

// Level 1: rows closed by \row, their definitions first; level 2: nested rows closed by \nestrow,
// their definitions last, as other writers put them.
void RtpWrite(const TRtpTable& T, int Level, std::string& Out) {
  const std::string itap = "\\pard\\intbl\\itap" + std::to_string(Level) + " ";
  for (const TRtpRow& row : T.Rows) {
    std::string def = "\\trowd\\trgaph0\\trleft" + std::to_string(row.Left);
    for (const TRtpCell& c : row.Cells)
      def += std::string(c.HFirst ? "\\clmgf" : "") + (c.HMerged ? "\\clmrg" : "") + (c.VFirst ? "\\clvmgf" : "") +
             (c.VMerged ? "\\clvmrg" : "") + "\\cellx" + std::to_string(c.Right);
    if (Level == 1) Out += def + "\n";
    for (const TRtpCell& c : row.Cells) {
      Out += itap + (c.VMerged ? "" : c.Text);
      for (const TRtpTable& n : c.Nested) {
        Out += "\\par\n";
        RtpWrite(n, Level + 1, Out);
        Out += itap;
      }
      Out += Level == 1 ? "\\cell\n" : "\\nestcell\n";
    }
    if (Level == 1)
      Out += "\\row\n";
    else
      Out += "{\\*\\nesttableprops" + def + "\\nestrow}{\\nonesttables\\par}\n";
  }
}

std::string RtpDocument(const TRtpTable& T) {
  std::string body;
  RtpWrite(T, 1, body);
  return "{\\rtf1\\ansi\\deff0\n\\pard start\\par\n" + body + "\\pard end\\par}";
}

void RtpTexts(const TRtpTable& T, std::vector<std::string>& Out) {
  for (const TRtpRow& row : T.Rows)
    for (const TRtpCell& c : row.Cells) {
      if (!c.VMerged) Out.push_back(c.Text);
      for (const TRtpTable& n : c.Nested) RtpTexts(n, Out);
    }
}

// ---------------------------------------------------------------------------------------------
// What the generator reached

struct TRtpReach {
  bool TwipApart = false, ShiftedContinuation = false, WideOrLoneContinuation = false, Nested = false;
  // A continuation within 5 twips of a continuation above it and more than 5 off the cell their
  // merge began with; a continuation after a cell of no width below a cell after one.
  bool DriftingContinuation = false, ContinuationBesideNoWidth = false;
};

// The cell of Above whose edges both lie within 5 twips of Left and Right, the nearest; -1 when
// none does.
int RtpCellNear(const TRtpRow& Above, int Left, int Right) {
  int best = -1, bestOff = 0;
  for (size_t j = 0; j < Above.Cells.size(); ++j) {
    const int dl = std::abs(Above.CellLeft(j) - Left), dr = std::abs(Above.Cells[j].Right - Right);
    if (dl <= 5 && dr <= 5 && (best < 0 || dl + dr < bestOff)) {
      best = static_cast<int>(j);
      bestOff = dl + dr;
    }
  }
  return best;
}

void RtpMeasureContinuation(const TRtpTable& T, size_t R, size_t J, TRtpReach& Reach) {
  const TRtpRow &row = T.Rows[R], &above = T.Rows[R - 1];
  const int left = row.CellLeft(J), right = row.Cells[J].Right;
  const int a = RtpCellNear(above, left, right);
  if (a < 0) return;
  if (J > 0 && a > 0 && row.CellLeft(J - 1) == left &&
      above.CellLeft(static_cast<size_t>(a) - 1) == above.CellLeft(static_cast<size_t>(a)))
    Reach.ContinuationBesideNoWidth = true;
  // Up the merge, each continuation near the cell above it, to the cell it began with.
  size_t r = R, j = J;
  while (r > 0 && T.Rows[r].Cells[j].VMerged) {
    const int up = RtpCellNear(T.Rows[r - 1], T.Rows[r].CellLeft(j), T.Rows[r].Cells[j].Right);
    if (up < 0) break;
    --r;
    j = static_cast<size_t>(up);
  }
  const TRtpRow& head = T.Rows[r];
  if (r + 1 < R && !head.Cells[j].VMerged &&
      (std::abs(head.CellLeft(j) - left) > 5 || std::abs(head.Cells[j].Right - right) > 5))
    Reach.DriftingContinuation = true;
}

void RtpMeasure(const TRtpTable& T, TRtpReach& R) {
  std::vector<int> all;
  for (size_t r = 0; r < T.Rows.size(); ++r) {
    const TRtpRow& row = T.Rows[r];
    all.push_back(row.Left);
    for (size_t j = 0; j < row.Cells.size(); ++j) {
      const TRtpCell& c = row.Cells[j];
      all.push_back(c.Right);
      R.Nested = R.Nested || !c.Nested.empty();
      for (const TRtpTable& n : c.Nested) RtpMeasure(n, R);
      if (!c.VMerged || r == 0) continue;
      RtpMeasureContinuation(T, r, j, R);
      const TRtpRow& above = T.Rows[r - 1];
      const int a = RtpCellAbove(above, row.CellLeft(j));
      if (a < 0) {
        R.WideOrLoneContinuation = true;
        continue;
      }
      const int dl = std::abs(above.CellLeft(static_cast<size_t>(a)) - row.CellLeft(j));
      const int dr = c.Right - above.Cells[static_cast<size_t>(a)].Right;
      if (dr > 5) R.WideOrLoneContinuation = true;
      if (std::abs(dr) <= 5 && std::max(dl, std::abs(dr)) >= 1) R.ShiftedContinuation = true;
    }
  }
  std::sort(all.begin(), all.end());
  for (size_t k = 1; k < all.size(); ++k) R.TwipApart = R.TwipApart || all[k] - all[k - 1] == 1;
}

// ---------------------------------------------------------------------------------------------
// What the reads hold

// The grid's invariants, in nested tables too.
std::string RtpGridFault(TRVTableItemInfo* T) {
  if (const testing::AssertionResult sound = TableGridIsSound(T); !sound) return sound.message();
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < T->ColCount(); ++c)
      if (TRVTableCellData* cell = T->Cells(r, c))
        for (Integer i = 0; i < cell->ItemCount(); ++i)
          if (auto* inner = dynamic_cast<TRVTableItemInfo*>(cell->GetItem(i)))
            if (std::string f = RtpGridFault(inner); !f.empty())
              return "nested in (" + std::to_string(r) + "," + std::to_string(c) + "): " + f;
  return "";
}

void RtpReadTexts(TCustomRVData& D, std::vector<std::string>& Out) {
  for (Integer i = 0; i < D.ItemCount(); ++i) {
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(D.GetItem(i))) {
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->Cells(r, c)) RtpReadTexts(*cell, Out);
    } else if (D.GetItem(i)->StyleNo >= 0 && !D.GetItemTextW(i).empty()) {
      const auto text = D.GetItemTextW(i);
      Out.emplace_back(text.begin(), text.end());
    }
  }
}

std::string RtpDocShape(TCustomRVData& D);

// The grid as a reader of its RTF can know it: rows and columns in which no cell begins go; then
// every cell by its place, its spans and its document.
std::string RtpTableShape(TRVTableItemInfo* T) {
  const Integer rows = T->RowCount(), cols = T->ColCount();
  // keptRow[r]: how many of rows 0 .. r - 1 a cell begins in (likewise for columns).
  std::vector<Integer> keptRow(static_cast<size_t>(rows) + 1, 0), keptCol(static_cast<size_t>(cols) + 1, 0);
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c)
      if (T->Cells(r, c)) {
        keptRow[static_cast<size_t>(r) + 1] = 1;
        keptCol[static_cast<size_t>(c) + 1] = 1;
      }
  for (size_t k = 1; k < keptRow.size(); ++k) keptRow[k] += keptRow[k - 1];
  for (size_t k = 1; k < keptCol.size(); ++k) keptCol[k] += keptCol[k - 1];
  auto span = [](const std::vector<Integer>& Kept, Integer From, Integer Count) {
    return Kept[static_cast<size_t>(From + Count)] - Kept[static_cast<size_t>(From)];
  };
  std::string s = "[" + std::to_string(keptRow.back()) + "x" + std::to_string(keptCol.back());
  for (Integer r = 0; r < rows; ++r) {
    if (span(keptRow, r, 1) == 0) continue;
    s += " |";
    for (Integer c = 0; c < cols; ++c)
      if (TRVTableCellData* cell = T->Cells(r, c))
        s += " " + std::to_string(keptCol[static_cast<size_t>(c)]) + ":" +
             std::to_string(span(keptRow, r, cell->RowSpan())) + "x" +
             std::to_string(span(keptCol, c, cell->ColSpan())) + "\"" + RtpDocShape(*cell) + "\"";
  }
  return s + "]";
}

// Paragraphs apart by "/", tables by their shapes.
std::string RtpDocShape(TCustomRVData& D) {
  std::string s;
  for (Integer i = 0; i < D.ItemCount(); ++i) {
    TCustomRVItemInfo* item = D.GetItem(i);
    if (i > 0 && !item->SameAsPrev()) s += "/";
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(item)) {
      s += RtpTableShape(t);
    } else if (item->StyleNo >= 0) {
      const auto text = D.GetItemTextW(i);
      s += std::string(text.begin(), text.end());
    } else {
      s += "<" + std::to_string(item->StyleNo) + ">";
    }
  }
  return s;
}

// Where the first read put a text: the table (none at the top), the row of its cell and the cell.
struct TRtpPlace {
  TRVTableItemInfo* Table = nullptr;
  Integer Row = -1;
  TRVTableCellData* Cell = nullptr;
};

void RtpPlaces(TCustomRVData& D, std::map<std::string, TRtpPlace>& Out, const TRtpPlace& Here = {}) {
  for (Integer i = 0; i < D.ItemCount(); ++i) {
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(D.GetItem(i))) {
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->Cells(r, c)) RtpPlaces(*cell, Out, {t, r, cell});
    } else if (D.GetItem(i)->StyleNo >= 0 && !D.GetItemTextW(i).empty()) {
      const auto text = D.GetItemTextW(i);
      Out[std::string(text.begin(), text.end())] = Here;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Merges down as the generator meant them

// A cell of a generated row as a reader makes it: an RTF cell with those merged across into it.
// A continuation down may continue a unit of the row above whose edges, as the rows wrote them,
// lie within 7 twips of its own (room for grid lines a twip off), and a twip more for each cell
// before either of them that ends within a twip of its start (such a cell takes a twip of its own,
// and the lines after it can move). It surely continues the unit when that is the only one and
// either
// - their left edges are the same and the cell above has no other left edge (a merge down whose
//   right edges drift from row to row keeps its left edge), their right edges as written at most
//   5 twips apart, no other boundary of the table lies within 2 twips of these edges, no cell of
//   no width or continuation before them moved them, and no other continuation of either row may
//   move an edge of theirs that it shares (it takes the edges of a cell above within a few twips);
// - or both follow as many cells of no width, after cells at least 30 twips wide that continue
//   nothing and end at most 5 twips apart, both are at least 30 twips wide, the unit above
//   continues nothing, their right edges are as in the first case, and no other boundary of the
//   rows laid up to the continuation's lies within 3 twips of the cells of no width and the edges
//   around them (lines of rows above that the cells of no width above lie on aside): the cells of
//   no width move with the continuation's left edge.
// Cells that the reader makes up are no units: nothing continues them.
struct TRtpUnit {
  std::vector<std::string> Texts;  // none for a continuation
  bool Cont = false, Sure = false, Maybe = false;
  bool Exact = false;              // its edges are the ones written
  int Drift = 0;                   // the narrow cells up to it in its row
  std::vector<int> Lefts, Rights;  // what the edges of its cell may be (the first as written)
  size_t First = 0;                // the RTF cell it begins with, in its row
  int Head = 0;                    // the unit whose cell it is part of, when sure
  std::set<int> Heads;             // the units whose cell it may be part of
};

bool RtpNear(const std::vector<int>& A, const std::vector<int>& B, int Tolerance) {
  for (int a : A)
    for (int b : B)
      if (std::abs(a - b) <= Tolerance) return true;
  return false;
}

std::vector<std::vector<TRtpUnit>> RtpUnits(const TRtpTable& T) {
  // Every boundary of the table, as written and as cells of no width move it.
  std::vector<int> all;
  for (const TRtpRow& row : T.Rows) {
    int forced = row.Left;
    all.push_back(row.Left);
    for (const TRtpCell& c : row.Cells) {
      forced = std::max(c.Right, c.HMerged ? forced : forced + 1);
      all.insert(all.end(), {c.Right, forced});
    }
  }
  auto alone = [&all](int X, int Other) {
    return std::none_of(all.begin(), all.end(), [&](int y) { return y != X && y != Other && std::abs(y - X) <= 2; });
  };
  // moving[r]: the edges of row r that a continuation may move to those of a cell above, with the
  // cell (its index in the row) whose edges they are.
  std::vector<std::multimap<int, size_t>> moving(T.Rows.size());
  for (size_t r = 1; r < T.Rows.size(); ++r) {
    const TRtpRow& row = T.Rows[r];
    const TRtpRow& above = T.Rows[r - 1];
    for (size_t j = 0; j < row.Cells.size(); ++j) {
      if (!row.Cells[j].VMerged) continue;
      const int l = row.CellLeft(j), rt = row.Cells[j].Right;
      for (size_t k = 0; k < above.Cells.size(); ++k) {
        const int al = above.CellLeft(k), ar = above.Cells[k].Right;
        if (std::abs(al - l) > 7 || std::abs(ar - rt) > 7) continue;
        if (al != l) moving[r].emplace(l, j);
        if (ar != rt) moving[r].emplace(rt, j);
      }
    }
  }
  // Edge X of row R may move with a continuation other than cell J.
  auto moved = [&moving](size_t R, int X, size_t J) {
    const auto [from, to] = moving[R].equal_range(X);
    return std::any_of(from, to, [J](const auto& m) { return m.second != J; });
  };
  // Cell J of row R (a continuation) and cell V of the row above, cells of their own, each after
  // as many cells of no width, as the second case above says.
  auto beside = [&](size_t R, size_t J, size_t V) {
    const TRtpRow &row = T.Rows[R], &above = T.Rows[R - 1];
    auto own = [](const TRtpRow& Row, size_t I) {
      return !Row.Cells[I].HMerged && !Row.Cells[I].HFirst && (I + 1 == Row.Cells.size() || !Row.Cells[I + 1].HMerged);
    };
    // The cells of no width right before cell I, and the wide cell before them.
    auto noWidth = [&own](const TRtpRow& Row, size_t I) {
      size_t k = 0;
      while (k < I && Row.CellLeft(I - k) == Row.CellLeft(I - k - 1) && own(Row, I - k - 1) && !Row.Cells[I - k - 1].VMerged) ++k;
      const bool wide = k < I && own(Row, I - k - 1) && !Row.Cells[I - k - 1].VMerged &&
                        Row.Cells[I - k - 1].Right - Row.CellLeft(I - k - 1) >= 30;
      return wide ? k : 0;
    };
    const size_t k = noWidth(row, J);
    if (k == 0 || noWidth(above, V) != k || !own(row, J) || !own(above, V) || above.Cells[V].VMerged) return false;
    const int x = above.CellLeft(V), y = row.CellLeft(J), ur = row.Cells[J].Right, vr = above.Cells[V].Right;
    if (std::abs(x - y) > 5 || ur - y < 30 || vr - x < 30 || std::abs(ur - vr) > 5) return false;
    if (!alone(ur, vr) || !alone(vr, ur) || moved(R, ur, J) || moved(R - 1, vr, V)) return false;
    const int lo = std::min(x, y) - 3, hi = std::max(x, y) + static_cast<int>(k) + 3;
    for (size_t s = 0; s <= R; ++s) {
      const TRtpRow& other = T.Rows[s];
      int forced = other.Left;
      for (size_t i = 0; i <= other.Cells.size(); ++i) {
        const int written = i == 0 ? other.Left : other.Cells[i - 1].Right;
        if (i > 0) forced = std::max(written, other.Cells[i - 1].HMerged ? forced : forced + 1);
        // The boundaries from the end of the wide cell to the continuation's start, and those
        // the cells of no width above lie on.
        if ((s == R && i + k >= J && i <= J) || (s == R - 1 && i + k >= V && i <= V)) continue;
        for (const int b : {written, forced})
          if (b >= lo && b <= hi && !(s + 1 < R && b >= x && b <= x + static_cast<int>(k))) return false;
      }
    }
    return true;
  };

  std::vector<std::vector<TRtpUnit>> rows;
  int ids = 0;
  for (size_t r = 0; r < T.Rows.size(); ++r) {
    const TRtpRow& row = T.Rows[r];
    std::vector<TRtpUnit> units;
    // Where the cell before ends: as written, with the twip that a cell of no width takes, and
    // where the units before may have left it.
    int forced = row.Left, drift = 0;
    std::vector<int> lefts = {row.Left};
    bool exact = true;
    for (size_t j = 0; j < row.Cells.size(); ++j) {
      const TRtpCell& c = row.Cells[j];
      const int fr = std::max(c.Right, c.HMerged ? forced : forced + 1);
      drift += c.Right <= forced + 1;
      forced = fr;
      if (c.HMerged && !units.empty()) {
        TRtpUnit& u = units.back();
        u.Texts.push_back(c.Text);
        u.Rights = {c.Right, fr};
        u.Exact = u.Exact && fr == c.Right;
        u.Drift = drift;
        exact = u.Exact;
        lefts = u.Rights;
        continue;
      }
      TRtpUnit u;
      u.Cont = c.VMerged && r > 0;
      if (!c.VMerged) u.Texts.push_back(c.Text);
      u.Lefts = lefts;
      u.Rights = {c.Right, fr};
      u.Drift = drift;
      u.Exact = exact && fr == c.Right &&
                std::all_of(lefts.begin(), lefts.end(), [&](int l) { return l == row.CellLeft(j); });
      u.First = j;
      u.Head = ++ids;
      u.Heads = {u.Head};
      if (u.Cont) {
        std::vector<const TRtpUnit*> maybe;
        for (const TRtpUnit& v : rows.back())
          if (RtpNear(u.Lefts, v.Lefts, 7 + u.Drift + v.Drift) && RtpNear(u.Rights, v.Rights, 7 + u.Drift + v.Drift))
            maybe.push_back(&v);
        u.Maybe = !maybe.empty();
        const TRtpUnit* v = maybe.size() == 1 ? maybe[0] : nullptr;
        u.Sure = v && u.Exact && v->Exact &&
                 std::all_of(v->Lefts.begin(), v->Lefts.end(), [&u](int l) { return l == u.Lefts[0]; }) &&
                 std::abs(u.Rights[0] - v->Rights[0]) <= 5 && !moved(r, u.Lefts[0], j) && !moved(r, u.Rights[0], j) &&
                 !moved(r - 1, v->Lefts[0], v->First) && !moved(r - 1, v->Rights[0], v->First) &&
                 alone(u.Lefts[0], u.Lefts[0]) && alone(u.Rights[0], v->Rights[0]) && alone(v->Rights[0], u.Rights[0]);
        u.Sure = u.Sure || (v && beside(r, j, v->First));
        if (u.Sure) {
          // Its cell is the one above; the next row's continuations are matched with its own edges.
          u.Head = v->Head;
          u.Heads = v->Heads;
          u.Lefts.insert(u.Lefts.end(), v->Lefts.begin(), v->Lefts.end());
          u.Rights.insert(u.Rights.end(), v->Rights.begin(), v->Rights.end());
        } else {
          u.Exact = u.Exact && !u.Maybe;
          for (const TRtpUnit* w : maybe) {
            u.Heads.insert(w->Heads.begin(), w->Heads.end());
            u.Lefts.insert(u.Lefts.end(), w->Lefts.begin(), w->Lefts.end());
            u.Rights.insert(u.Rights.end(), w->Rights.begin(), w->Rights.end());
            u.Drift = std::max(u.Drift, w->Drift);
          }
          drift = std::max(drift, u.Drift);
        }
      }
      exact = u.Exact && u.Rights[0] == c.Right;
      lefts = u.Rights;
      lefts.insert(lefts.end(), {c.Right, fr});
      units.push_back(u);
    }
    rows.push_back(units);
  }
  return rows;
}

// "" when the first read of T (its texts' places) holds the merges down that the units give:
// all texts in one table; texts of different units in different cells; the texts of a row in one
// row of the grid, rows in order; a row beginning a cell for each unit that continues none; a
// cell spanning down over the rows that surely continue it, and not over rows past those that may.
std::string RtpMergeFault(const TRtpTable& T, const std::map<std::string, TRtpPlace>& Places) {
  const std::vector<std::vector<TRtpUnit>> rows = RtpUnits(T);
  TRVTableItemInfo* table = Places.at(T.Rows[0].Cells[0].Text).Table;
  std::vector<Integer> gridRow(rows.size(), -1);
  std::map<TRVTableCellData*, std::string> owner;
  Integer last = -1;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (const TRtpUnit& u : rows[r])
      for (const std::string& text : u.Texts) {
        const TRtpPlace& p = Places.at(text);
        if (p.Table != table) return text + " lies in another table";
        if (gridRow[r] >= 0 && gridRow[r] != p.Row) return text + " lies in another row than the texts of its row";
        gridRow[r] = p.Row;
        auto [at, added] = owner.emplace(p.Cell, u.Texts[0]);
        if (!added && at->second != u.Texts[0]) return text + " shares its cell with " + at->second;
      }
    if (gridRow[r] < 0) continue;
    if (gridRow[r] <= last) return "the texts of row " + std::to_string(r) + " lie in an earlier row";
    last = gridRow[r];
    Integer begun = 0, own = 0;
    for (Integer c = 0; c < table->ColCount(); ++c) begun += table->Cells(gridRow[r], c) != nullptr;
    for (const TRtpUnit& u : rows[r]) own += !u.Cont || !u.Maybe;
    if (begun < own)
      return "row " + std::to_string(r) + " begins " + std::to_string(begun) + " cells for " + std::to_string(own) +
             " cells that continue none above";
  }
  for (size_t r = 0; r < rows.size(); ++r)
    for (const TRtpUnit& u : rows[r]) {
      if (u.Texts.empty()) continue;
      const TRtpPlace& p = Places.at(u.Texts[0]);
      const Integer end = p.Row + p.Cell->RowSpan();
      auto reaches = [&](size_t s, bool Sure) {
        for (const TRtpUnit& w : rows[s])
          if (Sure ? w.Sure && w.Head == u.Head : w.Heads.count(u.Head) > 0) return true;
        return false;
      };
      size_t sure = r + 1, maybe = r + 1;
      while (sure < rows.size() && reaches(sure, true)) ++sure;
      while (maybe < rows.size() && reaches(maybe, false)) ++maybe;
      for (size_t s = r + 1; s < rows.size(); ++s) {
        if (gridRow[s] < 0) continue;
        if (s < sure && gridRow[s] >= end)
          return "the cell of " + u.Texts[0] + " ends above row " + std::to_string(s) + ", which continues it";
        if (s >= maybe && gridRow[s] < end)
          return "the cell of " + u.Texts[0] + " spans down over row " + std::to_string(s);
      }
    }
  for (const TRtpRow& row : T.Rows)
    for (const TRtpCell& c : row.Cells)
      for (const TRtpTable& n : c.Nested)
        if (std::string f = RtpMergeFault(n, Places); !f.empty()) return "nested in " + c.Text + ": " + f;
  return "";
}

struct TRtpControl {
  TRVStyle Style;
  RUrozEzadEdit Edit{nullptr};
  TRtpControl() { Edit.SetStyle(&Style); }
  ~TRtpControl() { Edit.Clear(); }
  bool Load(const std::string& Rtf) {
    TRVMemoryStream in;
    in.WriteString(Rtf);
    in.SetPosition(0);
    return Edit.LoadRTFFromStream(in);
  }
};

// "" when the file reads into sound grids holding each of Texts once, and our RTF of that
// document reads back into the same grids; else what differs. Saved gets the RTF written.
std::string RtpFault(const TRtpTable& T, std::string& Saved) {
  Saved.clear();
  const std::string rtf = RtpDocument(T);
  std::vector<std::string> texts = {"start", "end"};
  RtpTexts(T, texts);
  TRtpControl first;
  if (!first.Load(rtf)) return "the file does not load";
  TCustomRVData& doc = *first.Edit.RVData;
  Integer tables = 0;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(i))) {
      ++tables;
      if (std::string f = RtpGridFault(t); !f.empty()) return "read from the file: " + f;
    }
  if (tables != 1) return "read from the file: " + std::to_string(tables) + " tables";
  std::vector<std::string> read;
  RtpReadTexts(doc, read);
  std::sort(read.begin(), read.end());
  std::sort(texts.begin(), texts.end());
  if (read != texts) {
    std::string f = "read from the file, texts other than once each:";
    std::vector<std::string> extra, missing;
    std::set_difference(read.begin(), read.end(), texts.begin(), texts.end(), std::back_inserter(extra));
    std::set_difference(texts.begin(), texts.end(), read.begin(), read.end(), std::back_inserter(missing));
    for (const std::string& x : extra) f += " +" + x;
    for (const std::string& x : missing) f += " -" + x;
    return f;
  }
  std::map<std::string, TRtpPlace> places;
  RtpPlaces(doc, places);
  if (std::string f = RtpMergeFault(T, places); !f.empty())
    return "read from the file: " + f + "\n  read " + RtpDocShape(doc);
  TRVMemoryStream out;
  if (!first.Edit.SaveRTFToStream(out, false)) return "the document does not save";
  Saved = out.Bytes();
  TRtpControl second;
  if (!second.Load(Saved)) return "the saved RTF does not load";
  for (Integer i = 0; i < second.Edit.RVData->ItemCount(); ++i)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(second.Edit.RVData->GetItem(i)))
      if (std::string f = RtpGridFault(t); !f.empty()) return "read back: " + f;
  const std::string kept = RtpDocShape(doc), back = RtpDocShape(*second.Edit.RVData);
  if (kept == back) return "";
  return "the grids read back differ:\n  file      " + kept + "\n  read back " + back;
}

// ---------------------------------------------------------------------------------------------
// Shrinking: tables with one row, one cell, one merge mark or one nested table less (in nested
// tables too), each tidied.

void RtpSmaller(const TRtpTable& T, std::vector<TRtpTable>& Out) {
  auto add = [&Out](TRtpTable t) {
    RtpTidy(t);
    Out.push_back(std::move(t));
  };
  for (size_t r = 0; r < T.Rows.size(); ++r) {
    if (T.Rows[r].Left != 0) {
      TRtpTable t = T;
      t.Rows[r].Left = 0;
      add(t);
    }
    if (T.Rows.size() > 1) {
      TRtpTable t = T;
      t.Rows.erase(t.Rows.begin() + static_cast<long>(r));
      add(t);
    }
    const std::vector<TRtpCell>& cells = T.Rows[r].Cells;
    for (size_t j = 0; j < cells.size(); ++j) {
      auto changed = [&](auto&& Change) {
        TRtpTable t = T;
        Change(t.Rows[r].Cells[j], t.Rows[r]);
        add(t);
      };
      if (cells.size() > 1)
        changed([j](TRtpCell&, TRtpRow& Row) { Row.Cells.erase(Row.Cells.begin() + static_cast<long>(j)); });
      if (!cells[j].Nested.empty()) {
        changed([](TRtpCell& C, TRtpRow&) { C.Nested.clear(); });
        std::vector<TRtpTable> inner;
        RtpSmaller(cells[j].Nested[0], inner);
        for (TRtpTable& n : inner) changed([&n](TRtpCell& C, TRtpRow&) { C.Nested[0] = std::move(n); });
      }
      if (const int rounded = (cells[j].Right + 50) / 100 * 100;
          rounded != cells[j].Right && rounded >= T.Rows[r].CellLeft(j))
        changed([rounded](TRtpCell& C, TRtpRow&) { C.Right = rounded; });
      if (cells[j].VMerged) changed([](TRtpCell& C, TRtpRow&) { C.VMerged = false; });
      if (cells[j].VFirst) changed([](TRtpCell& C, TRtpRow&) { C.VFirst = false; });
      if (cells[j].HMerged) changed([](TRtpCell& C, TRtpRow&) { C.HMerged = false; });
    }
  }
}

// The kind of a fault: its first line without the words that name texts, rows and counts.
std::string RtpKind(const std::string& Fault) {
  std::string kind, word;
  for (const char ch : Fault.substr(0, Fault.find('\n')) + " ") {
    if (ch != ' ') {
      word += ch;
      continue;
    }
    if (std::none_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) kind += word + " ";
    word.clear();
  }
  return kind;
}

// A smallest table that fails as T does.
TRtpTable RtpShrink(TRtpTable T) {
  std::string saved;
  const std::string kind = RtpKind(RtpFault(T, saved));
  for (bool smaller = true; smaller;) {
    smaller = false;
    std::vector<TRtpTable> candidates;
    RtpSmaller(T, candidates);
    for (TRtpTable& c : candidates)
      if (RtpKind(RtpFault(c, saved)) == kind) {
        T = std::move(c);
        smaller = true;
        break;
      }
  }
  return T;
}

int RtpEnv(const char* Name, int Default) {
  const char* v = std::getenv(Name);
  return v && *v ? std::atoi(v) : Default;
}

TEST(RTFTableRoundTrip, RandomTablesReadBackIntoTheSameGrids) {
  RVEnsureGuiApplication();
  RVInstallRTFWriter();
  const unsigned seed0 = static_cast<unsigned>(RtpEnv("RTF_TABLE_ROUNDTRIP_SEED", 5150));
  const int cases = RtpEnv("RTF_TABLE_ROUNDTRIP_CASES", 300);
  const int shown = RtpEnv("RTF_TABLE_ROUNDTRIP_SHOWN", 3);
  int twipApart = 0, shifted = 0, wideOrLone = 0, nested = 0, drifting = 0, besideNoWidth = 0, failed = 0;
  for (int k = 0; k < cases; ++k) {
    const unsigned seed = seed0 + static_cast<unsigned>(k);
    std::mt19937 rng(seed);
    const TRtpTable table = RtpGenerate(rng, "t", 5, 5, true);
    TRtpReach reach;
    RtpMeasure(table, reach);
    twipApart += reach.TwipApart;
    shifted += reach.ShiftedContinuation;
    wideOrLone += reach.WideOrLoneContinuation;
    nested += reach.Nested;
    drifting += reach.DriftingContinuation;
    besideNoWidth += reach.ContinuationBesideNoWidth;
    std::string saved;
    if (RtpFault(table, saved).empty()) continue;
    // The first few failures are shrunk and shown; the rest are counted.
    if (++failed > shown) continue;
    const TRtpTable small = RtpShrink(table);
    const std::string fault = RtpFault(small, saved);
    ADD_FAILURE() << "seed " << seed << ", shrunk: " << fault << "\ngenerated:\n"
                  << RtpDocument(small) << (saved.empty() ? "" : "\nwritten:\n" + saved);
  }
  const std::string summary = "RTF table round trips: " + std::to_string(cases) +
                              " cases; boundaries a twip apart in " + std::to_string(twipApart) +
                              ", shifted continuations in " + std::to_string(shifted) +
                              ", wider or lone continuations in " + std::to_string(wideOrLone) +
                              ", continuations drifting from row to row in " + std::to_string(drifting) +
                              ", continuations beside cells of no width in " + std::to_string(besideNoWidth) +
                              ", nested tables in " + std::to_string(nested) + "; " + std::to_string(failed) + " failed";
  std::printf("%s\n", summary.c_str());
  RecordProperty("reach", summary);
  EXPECT_EQ(failed, 0) << "failing cases";
}

}  // namespace
