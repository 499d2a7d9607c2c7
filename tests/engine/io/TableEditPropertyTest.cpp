// Random table edits in an editor, checked against fresh loads of the saved document. A case is
// a random table (texts, styles, merged cells) and a list of random steps: selections and
// structure commands; typing in a cell editor, the document saved as RVF, RTF, text and HTML while
// the editor is open and again once it has closed (the same bytes each); the geometry properties of
// the table, its cells and rows changed as an application changes them (the table's paragraph
// laid out again around the change), with or without a cell editor open; and cells selected by
// the mouse messages of a drag from one cell to another, routed as the window system routes them
// (to the window that holds the mouse). After every step: the grid is sound, the selection lies
// in the grid with its marks exactly on the selected cells, a structure command that changed the
// table left exactly one undo step (none otherwise), group mode is off, the table is laid out
// as a second editor lays it out that loads the saved document and formats it whole. Every RTF
// the case saves (while typing into a cell, and at its end), read into a fresh control, gives back
// the grid: its cells per row, their spans and texts.
//
// A third of the cases start from a table without cell paddings, cell borders or spacings, as
// narrow as its contents let it be, and a third of their steps insert columns, merge, split or
// type: there an empty column is laid out with no width or a pixel or two, beside cells merged
// down, and the RTF of the table has cell boundaries a twip or a few apart. The run tells how
// many cases saved RTF of such a table, and fails when too few of a run of the usual size did.
//
// Case k of a run has the seed TABLE_EDIT_SEED + k (6140 by default); TABLE_EDIT_CASES cases
// (200) of TABLE_EDIT_STEPS steps (40) run. A failing case is shrunk to the shortest list of its
// steps that still fails, printed as an entry for kFixedCases, which run first. (The test stands
// among the import and export tests because it writes RTF and text.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <sstream>

#include "engine/tables/TableTestDocs.h"

namespace {

// The cells, their spans, texts and styles, to tell whether a command changed anything.
std::string EditGridText(TRVTableItemInfo* T) {
  std::ostringstream o;
  for (Integer r = 0; r < T->RowCount(); ++r) {
    o << "|";
    for (Integer c = 0; c < T->ColCount(); ++c) {
      TRVTableCellData* cell = T->GetCells(r, c);
      if (!cell) {
        o << "_;";
        continue;
      }
      o << static_cast<const void*>(cell) << ":" << cell->RowSpan() << "x" << cell->ColSpan() << ":"
        << cell->BestWidth() << ":";
      // What the cell shows: the cell editor's items while one edits it.
      TCustomRVData* shown = cell->GetRVData();
      for (Integer i = 0; i < shown->ItemCount(); ++i)
        o << shown->GetItem(i)->StyleNo << "/" << shown->GetItem(i)->ParaNo << "/" << shown->GetItemTextW(i).size()
          << ",";
      o << ";";
    }
  }
  return o.str();
}

// The grid as a reader of its RTF can know it: rows and columns at which no cell begins (a span
// covers them whole) are no lines of the grid, and go; then every cell by its place, its spans and
// its text, paragraphs apart.
std::string RtfGridShape(TRVTableItemInfo* T) {
  const Integer rows = T->RowCount(), cols = T->ColCount();
  std::vector<Integer> keptRow(static_cast<size_t>(rows) + 1, 0), keptCol(static_cast<size_t>(cols) + 1, 0);
  // keptRow[r]: how many of rows 0 .. r - 1 a cell begins in (likewise for columns).
  for (Integer r = 0; r < rows; ++r) {
    bool begins = false;
    for (Integer c = 0; c < cols; ++c) begins = begins || T->GetCells(r, c);
    keptRow[static_cast<size_t>(r) + 1] = keptRow[static_cast<size_t>(r)] + begins;
  }
  for (Integer c = 0; c < cols; ++c) {
    bool begins = false;
    for (Integer r = 0; r < rows; ++r) begins = begins || T->GetCells(r, c);
    keptCol[static_cast<size_t>(c) + 1] = keptCol[static_cast<size_t>(c)] + begins;
  }
  std::ostringstream o;
  o << keptRow.back() << "x" << keptCol.back() << ":";
  for (Integer r = 0; r < rows; ++r) {
    if (keptRow[static_cast<size_t>(r) + 1] == keptRow[static_cast<size_t>(r)]) continue;
    o << "|";
    for (Integer c = 0; c < cols; ++c) {
      TRVTableCellData* cell = T->GetCells(r, c);
      if (!cell) continue;
      const auto span = [](const std::vector<Integer>& Kept, Integer From, Integer Count) {
        return Kept[static_cast<size_t>(From + Count)] - Kept[static_cast<size_t>(From)];
      };
      o << " " << keptCol[static_cast<size_t>(c)] << ":" << span(keptRow, r, cell->RowSpan()) << "x"
        << span(keptCol, c, cell->ColSpan()) << "\"";
      TCustomRVData* shown = cell->GetRVData();
      for (Integer i = 0; i < shown->ItemCount(); ++i) {
        if (i > 0 && !shown->GetItem(i)->SameAsPrev()) o << "/";
        const TRVUnicodeString text = shown->GetItemTextW(i);
        o << std::string(text.begin(), text.end());
      }
      o << "\"";
    }
  }
  return o.str();
}

// One step: its kind and the random numbers it draws its rectangle, values and texts from, taken
// modulo what the grid is when the step runs (so that any sublist of steps is a valid case).
struct TEditStep {
  int Kind;
  uint32_t R[6];
};

struct TEditCase {
  unsigned Seed;
  std::vector<TEditStep> Steps;
};

// Cases that failed once, shrunk. With a cell editor open on a cell, the table's paddings were
// changed: the editor's lines kept the old margins (6143: the vertical padding; 6176: the
// padding), and the edited row took its height from them (6176, after three columns deleted).
const TEditCase kFixedCases[] = {
    {6143u,
     {{2, {1979196169u, 2110512239u, 355924844u, 544228483u, 535922954u, 1847547210u}},
      {13, {1435322453u, 4216387064u, 2096218596u, 2599090116u, 1392317939u, 2843818741u}}}},
    {6176u,
     {{2, {1123750794u, 1400077337u, 4186110619u, 1061403050u, 1106411309u, 1045007923u}},
      {13, {1513976788u, 2179684309u, 2023482119u, 2060909005u, 4179853270u, 1501915545u}}}},
    {6176u,
     {{1, {649809890u, 1472803365u, 2650090253u, 1795414501u, 3399651148u, 3843301844u}},
      {3, {1494033574u, 2459654362u, 2106473892u, 3813214356u, 3710398554u, 101628341u}},
      {3, {725475895u, 403935689u, 251903913u, 3302481072u, 110917848u, 2313066135u}},
      {3, {3593225689u, 3504978657u, 3834975954u, 477181968u, 3738425233u, 2701598170u}},
      {13, {1513976788u, 2179684309u, 2023482119u, 2060909005u, 4179853270u, 1501915545u}}}},
};

constexpr int kEditKinds = 15;
enum { kTypeInCell = 12, kGeometry = 13, kMouseSelection = 14 };

// Whether the case's table starts without paddings, cell borders and spacings, as narrow as its
// contents let it be. The choice has a generator of its own, so that a seed's table and steps are
// otherwise what they were before this choice was made (the fixed cases' seeds are of tables of
// the usual geometry).
bool EditCaseIsNarrow(unsigned Seed) { return std::mt19937(Seed ^ 0x85ebca6bu)() % 3 == 0; }

// Whether the laid-out table has a column 0 to 2 pixels wide beside a cell merged down: covered
// by a cell of more than one row, or directly left or right of one.
bool NarrowColumnBesideMergedDown(TRVTableItemInfo* T) {
  const TRVIntegerList& widths = T->GetFormattingInfo()->ColWidths;
  const Integer cols = T->ColCount();
  if (widths.Count() != cols) return false;
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < cols; ++c) {
      TRVTableCellData* cell = T->GetCells(r, c);
      if (!cell || cell->RowSpan() < 2) continue;
      for (Integer k = std::max<Integer>(c - 1, 0); k <= std::min<Integer>(c + cell->ColSpan(), cols - 1); ++k)
        if (widths.Get(k) <= 2) return true;
    }
  return false;
}

// Where two byte strings part: the offset and a little of each from there.
std::string FirstDifference(const std::string& A, const std::string& B) {
  size_t i = 0;
  while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
  const size_t from = i < 20 ? 0 : i - 20;
  return "at byte " + std::to_string(i) + ": \"" + A.substr(from, 60) + "\" against \"" + B.substr(from, 60) + "\"";
}

class TableEditPropertyTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    // A low editor: what it paints after each change costs little (tables are laid out to its
    // width alone).
    Editor->SetBounds(0, 0, 700, 60);
    // The cell editor is a window of its own: its posted messages and the mouse go to it.
    Editor->HandleNeeded();
    Style.ParaStyles()->Add()->SetSpaceBefore(6);
    Style.ParaStyles()->Add()->SetAlignment(rvaCenter);
  }
  void TearDown() override {
    EditDoc()->Clear();
    Application()->ProcessMessages();
    TableFixture::TearDown();
  }

  static std::vector<TEditStep> MakeSteps(unsigned Seed, int Count) {
    std::mt19937 rng(Seed ^ 0x9e3779b9u);
    // A narrow case turns a third of its steps into column inserts, merges, splits and typing
    // (which saves RTF), drawn apart from the steps' own numbers.
    std::mt19937 lean(Seed ^ 0xc2b2ae35u);
    const bool narrow = EditCaseIsNarrow(Seed);
    const int leanKinds[] = {1, 4, 6, 7, 10, 11, kTypeInCell};
    std::vector<TEditStep> steps(static_cast<size_t>(Count));
    for (TEditStep& s : steps) {
      s.Kind = static_cast<int>(rng() % kEditKinds);
      for (uint32_t& r : s.R) r = rng();
      if (narrow && lean() % 3 == 0) s.Kind = leanKinds[lean() % std::size(leanKinds)];
    }
    return steps;
  }

  // The case's table, then its steps; "" or the first fault, with the number of its step.
  std::string Run(unsigned Seed, const std::vector<TEditStep>& Steps, size_t& FailedStep);
  // "" when the table (item ItemNo) is laid out as in a fresh load of the saved document.
  std::string LayoutFault(TRVTableItemInfo* T, Integer ItemNo);
  // "" when the document saved as RTF (the bytes Rtf), read into a fresh control (a style sheet
  // of its own), holds a table of the grid of T.
  std::string RtfGridFault(TRVTableItemInfo* T, const std::string& Rtf);

  std::string Bytes(TRVMemoryStream& S) { return std::string(static_cast<const char*>(S.Memory()), S.Size()); }
  std::string Rvf() {
    TRVMemoryStream s;
    Editor->SaveRVFToStream(s, false);
    return Bytes(s);
  }
  std::string Rtf() {
    TRVMemoryStream s;
    Editor->SaveRTFToStream(s, false);
    return Bytes(s);
  }
  std::string Text() {
    TRVMemoryStream s;
    Editor->SaveTextToStreamW(u"", s, 80, false, false, false);
    return Bytes(s);
  }
  std::string Html() {
    TRVMemoryStream s;
    Editor->SaveHTMLToStream(s, u"", u"table", u"", {});
    return Bytes(s);
  }
  // A mouse message at a point of the editor's client area, sent where the window system sends
  // it: to the window that holds the mouse, in its client coordinates, else to the editor.
  void Mouse(UINT Msg, WPARAM Keys, TPoint P) {
    TWinControl* target = FindControl(GetCapture());
    if (!target) target = Editor.get();
    const TPoint p = target->ScreenToClient(Editor->ClientToScreen(P));
    target->Perform(Msg, Keys, MAKELPARAM(p.X, p.Y));
  }
  // The middle of the cell covering (Row, Col) in the editor's client area.
  TPoint CellMiddle(TRVTableItemInfo* T, Integer Row, Integer Col) {
    Integer mr = Row, mc = Col, x = 0, y = 0;
    TRVTableCellData* cell = T->Rows()->GetMainCell(Row, Col, mr, mc);
    EditDoc()->GetItemClientCoords(T->GetMyItemNo(), x, y);
    return TPoint(x + cell->Left() + cell->Width() / 2, y + cell->Top() + cell->Height() / 2);
  }

  TTableFreshLoad Fresh;
  // Whether the case checked the RTF of a table with a narrow column beside a cell merged down.
  bool SavedNarrowBesideMerged = false;
};

std::string TableEditPropertyTest::Run(unsigned Seed, const std::vector<TEditStep>& Steps, size_t& FailedStep) {
  FailedStep = 0;
  SavedNarrowBesideMerged = false;
  EditDoc()->Clear();
  EditDoc()->UndoList->Clear();
  EditDoc()->RedoList->Clear();
  Application()->ProcessMessages();
  std::mt19937 rng(Seed);
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  const char16_t* words[] = {u"x", u"two words", u"a longer text that wraps in a narrow cell", u""};
  const Integer lastPara = Style.ParaStyles()->Count() - 1;
  const Integer rows0 = rnd(1, 5), cols0 = rnd(1, 5);
  auto owned = std::make_unique<TRVTableItemInfo>(rows0, cols0, EditDoc());
  for (Integer r = 0; r < rows0; ++r)
    for (Integer c = 0; c < cols0; ++c) SetCellText(owned->GetCells(r, c), words[rnd(0, 3)], rnd(0, 2));
  TableMergeAtRandom(owned->Rows(), [&](Integer n) { return rnd(0, n - 1); }, rnd(0, 2));
  if (EditCaseIsNarrow(Seed)) {
    owned->SetCellPadding(0);
    owned->SetCellBorderWidth(0);
    owned->SetCellHSpacing(0);
    owned->SetCellVSpacing(0);
    owned->SetBorderWidth(0);
    owned->SetBorderHSpacing(0);
    owned->SetBorderVSpacing(0);
    // Laid out at the editor's width, the table would give the spare width to every column, and
    // none would stay narrow.
    owned->SetBestWidth(1);
  }
  TRVTableItemInfo* t = owned.get();
  EditDoc()->AddNL(u"before", 0, 0);
  EditDoc()->AddItem(u"", std::move(owned));
  EditDoc()->AddNL(u"after", 0, 0);
  Editor->Format();
  for (size_t step = 0; step < Steps.size(); ++step) {
    FailedStep = step;
    if (t->RowCount() == 0 || t->ColCount() == 0) return "";
    const TEditStep& st = Steps[step];
    const Integer n = t->RowCount(), m = t->ColCount();
    auto pick = [](uint32_t R, Integer lo, Integer hi) { return lo + static_cast<Integer>(R % uint32_t(hi - lo + 1)); };
    // A rectangle inside the grid, and the random numbers of what the step does besides.
    const Integer top = pick(st.R[0], 0, n - 1), left = pick(st.R[1], 0, m - 1);
    const Integer rs = pick(st.R[2], 1, n - top), cs = pick(st.R[3], 1, m - left);
    std::mt19937 more(st.R[4]);
    auto any = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(more); };
    const Integer kind = st.Kind;
    const Integer itemNo = t->GetMyItemNo();
    Integer mr = 0, mc = 0;
    t->Rows()->GetMainCell(top, left, mr, mc);
    std::ostringstream what;
    what << "step " << step << " kind " << kind << " grid " << n << "x" << m << " rect " << top << "," << left << " "
         << rs << "x" << cs << ": ";
    // The steps a cell editor made so far become one outer step now, as when the outer editor
    // opens its next step: a command's own steps are counted apart from them.
    t->FinalizeUndoGroup();
    const std::string before = EditGridText(t);
    const Integer steps = EditDoc()->UndoList->Count();
    Integer data = 0;
    // The structure commands leave the reformat to their caller, as an application does.
    auto modify = [&](auto&& Command) {
      Editor->BeginItemModify(itemNo, data);
      Command();
      Editor->EndItemModify(itemNo, data);
    };
    const bool big = n > 10 || m > 10;
    switch (kind) {
      case 0:
        modify([&] { t->InsertRows(any(0, n), big ? 1 : any(1, 3), any(-1, n - 1), any(0, 1) == 1); });
        break;
      case 1:
        modify([&] { t->InsertCols(any(0, m), big ? 1 : any(1, 3), any(-1, m - 1), any(0, 1) == 1); });
        break;
      case 2: modify([&] { t->DeleteRows(top, rs, any(0, 1) == 1, true); }); break;
      case 3: modify([&] { t->DeleteCols(left, cs, any(0, 1) == 1, true); }); break;
      case 4: modify([&] { t->MergeCells(top, left, cs, rs, any(0, 1) == 1); }); break;
      case 5: modify([&] { t->UnmergeCells(top, left, cs, rs, any(0, 1) == 1, any(0, 1) == 1); }); break;
      case 6:
      case 7:
        if (big) break;
        t->Select(top, left, rs - 1, cs - 1);
        modify([&] {
          if (kind == 6)
            t->SplitSelectedCellsVertically(any(2, 4));
          else
            t->SplitSelectedCellsHorizontally(any(2, 4));
        });
        break;
      case 8:
        t->Select(top, left, rs - 1, cs - 1);
        t->DeletePartiallySelected();
        break;
      case 9:
        t->Select(top + rs - 1, left + cs - 1, -(rs - 1), -(cs - 1));
        if (any(0, 1))
          Editor->ApplyParaStyle(any(0, lastPara));
        else
          Editor->ApplyTextStyle(any(0, 3));
        break;
      case 10:
        if (big) break;
        t->Select(top, left, rs - 1, cs - 1);
        modify([&] {
          switch (any(0, 3)) {
            case 0: t->InsertRowsAbove(1); break;
            case 1: t->InsertRowsBelow(2); break;
            case 2: t->InsertColsLeft(1); break;
            default: t->InsertColsRight(2); break;
          }
        });
        break;
      case 11:
        t->Select(top, left, rs - 1, cs - 1);
        modify([&] { t->MergeSelectedCells(true); });
        break;
      case kTypeInCell: {
        t->EditCell(mr, mc);
        auto* cellEditor = dynamic_cast<TWinControl*>(t->FInplaceEditor);
        if (!cellEditor) break;
        for (Integer k = any(1, 6); k > 0; --k) {
          const Integer key = any(0, 9);
          if (key == 0)
            TableSendKey(cellEditor, VK_BACK);
          else if (key == 1)
            TableSendKey(cellEditor, VK_RETURN);
          else
            TableSendKey(cellEditor, static_cast<Word>('A' + key), {}, static_cast<Char>(u'a' + key));
          if (t->FInplaceEditor != cellEditor) return what.str() + "the cell editor closed while typing";
        }
        // While the editor is open, columns are sized again only when the editor changes its
        // size (typing stays quick), and once more when it closes; laid out whole, the table is
        // what a fresh load makes of it, cell editor and all.
        Editor->Format();
        if (const std::string fault = LayoutFault(t, itemNo); !fault.empty())
          return what.str() + "laid out whole with a cell editor open, " + fault;
        // Saved while the editor is open, the document is the one saved once it has closed.
        const std::string open[] = {Rvf(), Rtf(), Text(), Html()};
        t->DestroyInplace(true);
        const char* formats[] = {"RVF", "RTF", "text", "HTML"};
        const std::string closed[] = {Rvf(), Rtf(), Text(), Html()};
        for (int f = 0; f < 4; ++f)
          if (open[f] != closed[f])
            return what.str() + "the " + formats[f] + " saved while a cell editor was open differs " +
                   FirstDifference(open[f], closed[f]);
        if (const std::string fault = RtfGridFault(t, closed[1]); !fault.empty()) return what.str() + fault;
        // Half the time the next step finds the editor open.
        if (any(0, 1)) t->EditCell(mr, mc);
        break;
      }
      case kGeometry: {
        const Integer setter = any(0, 14);
        Editor->BeginItemModify(itemNo, data);
        switch (setter) {
          case 0: t->SetCellPadding(any(0, 6)); break;
          case 1: t->SetCellHPadding(any(0, 8)); break;
          case 2: t->SetCellVPadding(any(0, 8)); break;
          case 3: t->SetCellHSpacing(any(0, 8)); break;
          case 4: t->SetCellVSpacing(any(0, 8)); break;
          case 5: t->SetBorderWidth(any(0, 4)); break;
          case 6: t->SetCellBorderWidth(any(0, 3)); break;
          case 7: t->SetBorderHSpacing(any(0, 8)); break;
          case 8: t->SetBorderVSpacing(any(0, 8)); break;
          case 9: t->SetBestWidth(any(0, 2) == 0 ? 0 : any(0, 1) ? any(100, 600) : -any(20, 100)); break;
          case 10: t->SetCellBestWidth(any(0, 2) == 0 ? 0 : any(0, 1) ? any(20, 200) : -any(10, 60), mr, mc); break;
          case 11: t->SetCellBestHeight(any(0, 2) == 0 ? 0 : any(10, 80), mr, mc); break;
          case 12: t->SetCellVAlign(static_cast<TRVCellVAlign>(any(0, 3)), mr, mc); break;
          case 13: t->SetCellRotation(static_cast<TRVDocRotation>(any(0, 3)), mr, mc); break;
          default: t->SetRowVAlign(static_cast<TRVCellVAlign>(any(0, 3)), top); break;
        }
        Editor->EndItemModify(itemNo, data);
        what << "setter " << setter << ": ";
        break;
      }
      case kMouseSelection: {
        // A press over an open cell editor would be its own (and could make a double click of
        // the click that opened it): the drag starts with the editor closed.
        t->DestroyInplace(true);
        const Integer r1 = top + rs - 1, c1 = left + cs - 1;
        Integer r1m = 0, c1m = 0;
        t->Rows()->GetMainCell(r1, c1, r1m, c1m);
        // A cell too small to point into (a column of no width, or one the cell spacing and
        // borders leave no room in) is not dragged from or to.
        const Integer h = t->CellHSpacing() + 2 * t->CellBorderWidth(), v = t->CellVSpacing() + 2 * t->CellBorderWidth();
        auto roomy = [&](TRVTableCellData* C) { return C->Width() - 2 - h >= 8 && C->Height() - 2 - v >= 8; };
        if (!roomy(t->GetCells(mr, mc)) || !roomy(t->GetCells(r1m, c1m))) break;
        Mouse(WM_LBUTTONDOWN, MK_LBUTTON, CellMiddle(t, top, left));
        // (The points are taken again at every move: the press may scroll the document to the
        // cell editor's caret.)
        for (Integer k = 1; k <= 3; ++k) {
          const TPoint from = CellMiddle(t, top, left), to = CellMiddle(t, r1, c1);
          Mouse(WM_MOUSEMOVE, MK_LBUTTON,
                TPoint(from.X + (to.X - from.X) * k / 3, from.Y + (to.Y - from.Y) * k / 3));
        }
        Mouse(WM_LBUTTONUP, 0, CellMiddle(t, r1, c1));
        Application()->ProcessMessages();
        Integer er = 0, ec = 0;
        if (GetCapture()) return what.str() + "the mouse is still held after the release";
        if (r1m != mr || c1m != mc) {
          if (t->GetEditedCell(er, ec))
            return what.str() + "the cell editor stays open after a drag from cell to cell";
          if (!t->IsCellSelected(mr, mc) || !t->IsCellSelected(r1m, c1m))
            return what.str() + "the cells of the drag are not selected";
        } else if (!t->GetEditedCell(er, ec) || er != mr || ec != mc) {
          return what.str() + "a click into a cell opened no cell editor there";
        }
        break;
      }
      default: break;
    }
    if (!TableGridIsSound(t)) return what.str() + "the grid is broken";
    if (EditDoc()->UndoList->GroupModeCount != 0) return what.str() + "group mode is on";
    if (kind < kTypeInCell) {
      const Integer added = EditDoc()->UndoList->Count() - steps;
      // (A style that a cell already has still leaves the editor's records of the cell.)
      const bool changed = EditGridText(t) != before;
      if ((changed && added != 1) || (!changed && (kind == 9 ? added > 1 : added != 0)))
        return what.str() + "the command left " + std::to_string(added) + " undo steps";
    }
    Integer sTop, sLeft, sCols, sRows;
    if (t->GetNormalizedSelectionBounds(false, sTop, sLeft, sCols, sRows) &&
        (sTop < 0 || sLeft < 0 || sTop + sRows > t->RowCount() || sLeft + sCols > t->ColCount()))
      return what.str() + "the selection leaves the grid";
    if (!TableMarksMatch(t)) return what.str() + "the marks of selected cells are wrong";
    if (t->RowCount() == 0 || t->ColCount() == 0) return "";
    if (const std::string fault = LayoutFault(t, itemNo); !fault.empty()) return what.str() + fault;
  }
  if (t->RowCount() > 0 && t->ColCount() > 0)
    if (const std::string fault = RtfGridFault(t, Rtf()); !fault.empty()) return "after the last step: " + fault;
  return "";
}

std::string TableEditPropertyTest::RtfGridFault(TRVTableItemInfo* T, const std::string& Rtf) {
  SavedNarrowBesideMerged = SavedNarrowBesideMerged || NarrowColumnBesideMergedDown(T);
  TRVStyle style;
  RUrozEzadEdit fresh(nullptr);
  fresh.SetStyle(&style);
  TRVMemoryStream in;
  in.WriteString(Rtf);
  in.SetPosition(0);
  if (!fresh.LoadRTFFromStream(in)) return "the saved RTF does not load";
  TRVTableItemInfo* loaded = nullptr;
  for (Integer i = 0; i < fresh.RVData->ItemCount() && !loaded; ++i)
    loaded = dynamic_cast<TRVTableItemInfo*>(fresh.RVData->GetItem(i));
  const std::string kept = RtfGridShape(T), read = loaded ? RtfGridShape(loaded) : "no table";
  fresh.Clear();
  if (kept == read) return "";
  return "the RTF read back holds another grid:\n  edited " + kept + "\n  read   " + read;
}

std::string TableEditPropertyTest::LayoutFault(TRVTableItemInfo* T, Integer ItemNo) {
  const TTableLayoutShot kept = TableLayoutShot(T, EditDoc());
  const TTableLayoutShot fresh = Fresh.Layout(*Editor, TTableFreshLoad::Saved(*Editor), ItemNo);
  if (kept == fresh) return "";
  std::ostringstream o;
  o << "the layout differs from a fresh load's:\n  edited " << kept << "\n  fresh  " << fresh;
  return o.str();
}

std::string StepsText(const TEditCase& Case) {
  std::ostringstream o;
  o << "{" << Case.Seed << "u, {";
  for (const TEditStep& s : Case.Steps) {
    o << "{" << s.Kind << ", {";
    for (size_t i = 0; i < 6; ++i) o << (i ? ", " : "") << s.R[i] << "u";
    o << "}}, ";
  }
  o << "}},";
  return o.str();
}

TEST_F(TableEditPropertyTest, RandomEditsKeepGridSelectionStepsLayoutAndSaves) {
  const TRandomRunSize size = RandomRunSize("TABLE_EDIT", 6140u, 200, 40);
  const unsigned seed0 = size.Seed;
  const int caseCount = size.Cases, stepCount = size.Steps;
  TTableBeepCounter quiet;
  size_t failed = 0;
  for (const TEditCase& c : kFixedCases) {
    const std::string fault = Run(c.Seed, c.Steps, failed);
    EXPECT_EQ(fault, "") << "fixed case " << StepsText(c);
  }
  int faults = 0, ran = 0, narrowSaved = 0;
  for (int k = 0; k < caseCount && faults < 3; ++k) {
    const unsigned seed = seed0 + static_cast<unsigned>(k);
    std::vector<TEditStep> steps = MakeSteps(seed, stepCount);
    std::string fault = Run(seed, steps, failed);
    ++ran;
    narrowSaved += SavedNarrowBesideMerged;
    if (fault.empty()) continue;
    ++faults;
    steps = ShortestFailingSteps<TEditStep>(steps, failed, fault, [&](const std::vector<TEditStep>& S, size_t& F) {
      return Run(seed, S, F);
    });
    ADD_FAILURE() << "seed " << seed << ": " << fault << "\nshortest case: " << StepsText({seed, steps});
  }
  std::printf("table edits: %d of %d cases saved RTF of a table with a column 0-2 px wide beside a cell merged down\n",
              narrowSaved, ran);
  // Runs of the usual size reach such tables in a good share of their cases; far fewer means
  // the generator has stopped making them.
  if (ran >= 100) {
    EXPECT_GE(narrowSaved * 10, ran) << "too few cases saved RTF of a narrow column beside a merged cell";
  }
}

TEST_F(TableEditPropertyTest, MergingSingleCellsAndUnmergingGivesSingleCellsBack) {
  std::mt19937 rng(6140);
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    EditDoc()->Clear();
    TRVTableItemInfo* t = AddTable(EditDoc(), rnd(1, 6), rnd(1, 6));
    Editor->Format();
    const Integer n = t->RowCount(), m = t->ColCount();
    const Integer top = rnd(0, n - 1), left = rnd(0, m - 1), rs = rnd(1, n - top), cs = rnd(1, m - left);
    t->MergeCells(top, left, cs, rs, true);
    ASSERT_EQ(t->GetCells(top, left)->RowSpan(), rs);
    ASSERT_EQ(t->GetCells(top, left)->ColSpan(), cs);
    t->UnmergeCells(top, left, cs, rs, true, true);
    ASSERT_TRUE(TableGridIsSound(t));
    for (Integer r = 0; r < n; ++r)
      for (Integer c = 0; c < m; ++c) {
        TRVTableCellData* cell = t->GetCells(r, c);
        ASSERT_NE(cell, nullptr) << r << "," << c;
        ASSERT_EQ(cell->RowSpan(), 1);
        ASSERT_EQ(cell->ColSpan(), 1);
      }
  }
}

}  // namespace
