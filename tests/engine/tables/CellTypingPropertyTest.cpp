// Random keystrokes and the cell editor's own commands in the cells of random tables, checked
// after every step against a fresh load of the saved document. A case is a random table (merged
// cells, cells of fixed and percent widths, fixed, percent and automatic table widths, paddings,
// borders and spacings, best heights, vertical alignments, a rotated cell now and then, tables
// nested in cells, footnotes, controls) in an editor, and a list of random steps: a cell editor
// opened on a cell of the table or of a table nested in the edited cell, the caret put somewhere
// in it, and then characters, spaces, paragraph and line breaks, Backspace and Delete (over a
// selection too), text pasted, undo and redo, numbered lists applied and removed, paragraph
// styles and footnotes. After every step the document and every table in it are laid out as a
// second editor lays them out that loads the saved document and formats it whole (draw items,
// row heights, column widths, cell boxes, the lines of every cell, nested tables alike), every
// open cell editor lies exactly over its cell, the controls in cells lie where placing them again
// puts them, and the widest content every open cell editor's document keeps is what measuring it
// whole gives. What the window shows, the cell editors' windows included, is what a whole repaint
// shows after every step (a stale paint is reported at the step that left it), and again after
// the window scrolls, as a user scrolls it (its bar, the wheel over the cell editor, the caret it
// follows), which it does after some steps.
//
// The run counts what its steps reached, by the table's own counts of how a change in its cell
// editor was laid out: the rows it changed alone, or the whole table; among the changes laid out
// short, those that made a new list item and those in a row that a cell spanning rows joins to
// another; and the scrolls and the looks at the pixels with a nested cell editor open. Case k has
// the seed
// CELL_TYPING_SEED + k (141000 by default); CELL_TYPING_CASES cases (30) of CELL_TYPING_STEPS
// steps (30) run. A failing case is shrunk to the shortest list of its steps that still fails;
// CELL_TYPING_ONLY="n, n, ..." runs those steps alone on the table of CELL_TYPING_SEED.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "RVControlItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVTableInplaceEdit.h"
#include "StdCtrls.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/layout/ScrollTestControl.h"
#include "engine/tables/TableTestDocs.h"

namespace {

// ---- the layout as a reader of the screen sees it

// Where two lists of a shot part, with a little of each around it.
std::string ShotDifference(const std::vector<Integer>& A, const std::vector<Integer>& B) {
  size_t i = 0;
  while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
  std::ostringstream o;
  o << "at value " << i << " of " << A.size() << "/" << B.size() << ":";
  const size_t from = i < 16 ? 0 : i - 16;
  for (const auto* s : {&A, &B}) {
    o << "\n  " << (s == &A ? "edited" : "fresh ") << " ...";
    for (size_t k = from; k < std::min(s->size(), i + 12); ++k)
      o << (k == i ? " [" : " ") << (*s)[k] << (k == i ? "]" : "");
  }
  return o.str();
}

std::string ShotDifference(const TTableLayoutShot& A, const TTableLayoutShot& B) {
  if (A.Lists != B.Lists) return "in the layout lists " + ShotDifference(A.Lists, B.Lists);
  if (A.Cells != B.Cells) return "in the cells " + ShotDifference(A.Cells, B.Cells);
  return "in the document's height, " + std::to_string(A.DocHeight) + " / " + std::to_string(B.DocHeight);
}

// ---- the world of a run

// The open cell editors of T and of the tables nested in its edited cell, from the outside in,
// each with its table.
std::vector<std::pair<TRVTableInplaceEdit*, TRVTableItemInfo*>> OpenEditors(TRVTableItemInfo* T) {
  std::vector<std::pair<TRVTableInplaceEdit*, TRVTableItemInfo*>> open;
  for (TRVTableItemInfo* t = T; t;) {
    auto* e = dynamic_cast<TRVTableInplaceEdit*>(t->FInplaceEditor);
    if (!e || e->Closed()) break;
    open.emplace_back(e, t);
    TRVTableItemInfo* next = nullptr;
    TRVEditRVData* d = e->InplaceData();
    for (Integer i = 0; i < d->ItemCount() && !next; ++i)
      if (auto* inner = dynamic_cast<TRVTableItemInfo*>(d->GetItem(i)); inner && inner->FInplaceEditor) next = inner;
    t = next;
  }
  return open;
}

// The innermost open cell editor of T and its table (nil when none is open).
TRVTableInplaceEdit* InnermostEditor(TRVTableItemInfo* T, TRVTableItemInfo** Owner) {
  const auto open = OpenEditors(T);
  if (open.empty()) return nullptr;
  *Owner = open.back().second;
  return open.back().first;
}

class CellTypingPropertyTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    TFontInfo* big = Style.TextStyles()->Add();
    big->Assign(Style.TextStyles()->GetItem(0));
    big->SetSize(16);
    TParaInfo* p = Style.ParaStyles()->Add();
    p->SetSpaceBefore(4);
    p->SetLeftIndent(12);
    Style.ParaStyles()->Add()->SetAlignment(rvaCenter);
    Style.ParaStyles()->Add()->SetFirstIndent(20);
    // Lines that do not wrap: their text is the cell's minimum, which typing changes.
    Style.ParaStyles()->Add()->SetOptions(TRVParaOptions{rvpaoNoWrap});
    AddNumberedList(Style, 18);
    // The window's width stays: no scroll bar comes and goes as the document grows.
    Editor->SetBounds(0, 0, 640, 120);
    Editor->SetVScrollVisible(false);
    Editor->HandleNeeded();
  }
  void TearDown() override {
    EditDoc()->Clear();
    Application()->ProcessMessages();
    TableFixture::TearDown();
  }

  struct TCounts {
    int Steps = 0, Changes = 0, Row = 0, Whole = 0, NestedRow = 0, OuterRowThroughNested = 0, Undos = 0,
        NewListItemRow = 0, SpannedRow = 0;
    // Undos and redos that changed the document, asked of the root editor while a cell editor
    // is open, and, while a nested one is open, of the cell editor around it and of itself.
    int ReplaysOfRoot = 0, ReplaysOfMiddle = 0, ReplaysOfInnermost = 0;
    // Steps that shrank the edited cell under an editor that draws its grid lines and stayed
    // open: the table is laid out with the cell as tall as before, then at its new height, and
    // the edges the editor drew in between no longer fit.
    int GridEdgesMoved = 0;
  };

  std::string Run(unsigned Seed, const std::vector<uint32_t>& Steps, size_t& FailedStep, TCounts& Counts);
  TRVTableItemInfo* BuildTable(std::mt19937& Rng);
  void FillCell(TRVTableCellData* Cell, std::mt19937& Rng, bool AllowNested);
  std::string LayoutFault();
  std::string PlacementFault(TRVTableItemInfo* T);
  std::string ScrollAndPaintFault(TRVTableItemInfo* T, uint32_t StepSeed);

  TTableFreshLoad Fresh;
  // What the scrolls and the looks at the pixels reached.
  struct TPaintCounts {
    int Scrolls = 0, NestedScrolls = 0, PixelChecks = 0, NestedPixelChecks = 0;
  } Painted;
};

const char16_t* const kTypingWords[] = {u"x", u"two words", u"a longer text that wraps in a narrow cell",
                                        u"Wide-unbreakable-word", u""};

void CellTypingPropertyTest::FillCell(TRVTableCellData* Cell, std::mt19937& Rng, bool AllowNested) {
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(Rng); };
  const Integer lastPara = Style.ParaStyles()->Count() - 1;
  Cell->Clear();
  for (Integer p = rnd(1, 3); p > 0; --p) Cell->AddNL(kTypingWords[rnd(0, 4)], rnd(0, 1), rnd(0, lastPara));
  if (AllowNested && rnd(0, 9) == 0) {
    auto inner = std::make_unique<TRVTableItemInfo>(rnd(1, 2), rnd(1, 2), Cell);
    for (Integer r = 0; r < inner->RowCount(); ++r)
      for (Integer c = 0; c < inner->ColCount(); ++c) FillCell(inner->GetCells(r, c), Rng, false);
    if (rnd(0, 1)) inner->SetCellBestWidth(-rnd(20, 60), 0, 0);
    Cell->AddItem(u"", std::move(inner));
    Cell->AddNL(u"below", 0, 0);
  }
  if (rnd(0, 14) == 0) {
    auto* button = new TButton();
    button->SetBounds(0, 0, rnd(10, 60), rnd(10, 40));
    auto control = std::make_unique<TRVControlItemInfo>(Cell, button, rvvaBaseline);
    control->ParaNo = Cell->GetItem(Cell->ItemCount() - 1)->ParaNo;
    control->IncludeOption(rvioSameAsPrev);
    Cell->AddItem(u"", std::move(control));
  }
  if (rnd(0, 9) == 0) {
    auto note = std::make_unique<TRVFootnoteItemInfo>(Cell, 0, 1, false);
    note->Document()->AddNL(u"a note", 0, 0);
    note->IncludeOption(rvioSameAsPrev);
    note->ParaNo = Cell->GetItem(Cell->ItemCount() - 1)->ParaNo;
    Cell->AddItem(u"", std::move(note));
  }
}

TRVTableItemInfo* CellTypingPropertyTest::BuildTable(std::mt19937& Rng) {
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(Rng); };
  const Integer rows = rnd(1, 6), cols = rnd(1, 4);
  auto owned = std::make_unique<TRVTableItemInfo>(rows, cols, EditDoc());
  TRVTableItemInfo* t = owned.get();
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c) FillCell(t->GetCells(r, c), Rng, true);
  TableMergeAtRandom(t->Rows(), [&](Integer n) { return rnd(0, n - 1); }, rnd(0, 2));
  switch (rnd(0, 3)) {
    case 0: t->SetBestWidth(rnd(200, 600)); break;
    case 1: t->SetBestWidth(-rnd(40, 100)); break;
    default: break;
  }
  t->SetCellPadding(rnd(0, 4));
  t->SetCellBorderWidth(rnd(0, 2));
  t->SetCellHSpacing(rnd(0, 3));
  t->SetCellVSpacing(rnd(0, 3));
  t->SetBorderWidth(rnd(0, 2));
  TRVTableOptions options = t->Options();
  if (rnd(0, 9) == 0) options.Include(rvtoIgnoreContentHeight);
  if (rnd(0, 9) == 0) options.Include(rvtoIgnoreContentWidth);
  t->SetOptions(options);
  for (Integer r = 0; r < rows; ++r) {
    if (rnd(0, 4) == 0) t->Rows()->Get(r)->SetVAlign(static_cast<TRVCellVAlign>(rnd(0, 3)));
    for (Integer c = 0; c < cols; ++c) {
      TRVTableCellData* cell = t->GetCells(r, c);
      if (!cell) continue;
      switch (rnd(0, 6)) {
        case 0: cell->SetBestWidth(rnd(20, 150)); break;
        case 1: cell->SetBestWidth(-rnd(10, 50)); break;
        default: break;
      }
      if (rnd(0, 9) == 0) cell->SetBestHeight(rnd(20, 60));
      if (rnd(0, 3) == 0) cell->SetVAlign(static_cast<TRVCellVAlign>(rnd(0, 3)));
      if (rnd(0, 29) == 0) cell->SetRotation(rvrot90);
    }
  }
  EditDoc()->AddNL(u"before", 0, 0);
  EditDoc()->AddItem(u"", std::move(owned));
  EditDoc()->AddNL(u"after", 0, 0);
  // A note after the table, which notes typed into its cells renumber.
  auto note = std::make_unique<TRVFootnoteItemInfo>(EditDoc(), 0, 1, false);
  note->Document()->AddNL(u"the last note", 0, 0);
  note->IncludeOption(rvioSameAsPrev);
  EditDoc()->AddItem(u"", std::move(note));
  return t;
}

// Every table of the document (with the tables nested in it) is laid out as in a fresh load.
std::string CellTypingPropertyTest::LayoutFault() {
  const std::string saved = TTableFreshLoad::Saved(*Editor);
  for (Integer i = 0; i < EditDoc()->ItemCount(); ++i)
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(EditDoc()->GetItem(i))) {
      const TTableLayoutShot kept = TableLayoutShot(t, EditDoc()), fresh = Fresh.Layout(*Editor, saved, i);
      if (!(kept == fresh)) return "the layout differs from a fresh load's " + ShotDifference(kept, fresh);
    }
  return "";
}

// Every open cell editor's widest content (the outer editors' too), kept from what it formatted,
// is what measuring it whole gives.
std::string WidestContentFault(TRVTableItemInfo* T) {
  for (const auto& [open, table] : OpenEditors(T)) {
    TRVTableInplaceRVData* d = open->InplaceData();
    TCanvas* canvas = d->GetFormatCanvas();
    const Integer kept = d->CalculateMinDocWidthMemo(d->FMinWidthMemo, canvas),
                  whole = d->CalculateMinDocWidthPlus(0, nullptr, canvas);
    if (kept != whole)
      return "the widest content of the cell editor of a table in item " + std::to_string(table->GetMyItemNo()) +
             " is kept as " + std::to_string(kept) + ", measured " + std::to_string(whole);
  }
  return "";
}

// The controls of the cells of T (and of the documents they and the cell editor hold) where they
// are, as "left,top;" each.
void TypingControlPlaces(TCustomRVData* D, std::string& Out) {
  for (Integer i = 0; i < D->ItemCount(); ++i) {
    TCustomRVItemInfo* item = D->GetItem(i);
    if (auto* c = dynamic_cast<TRVControlItemInfo*>(item); c && c->Control)
      Out += std::to_string(c->Control->Left()) + "," + std::to_string(c->Control->Top()) + ";";
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(item))
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer k = 0; k < t->ColCount(); ++k)
          if (TRVTableCellData* cell = t->GetCells(r, k)) TypingControlPlaces(cell->GetRVData(), Out);
  }
}

// The list markers among the items of D.
Integer TypingMarkerCount(TCustomRVData& D) {
  Integer n = 0;
  for (Integer i = 0; i < D.ItemCount(); ++i) n += D.GetItem(i)->StyleNo == -11;
  return n;
}

// Whether row R of T is joined to another by a cell spanning rows.
bool RowJoinedBySpans(TRVTableItemInfo* T, Integer R) {
  for (Integer c = 0; c < T->ColCount(); ++c) {
    Integer mr = R, mc = c;
    TRVTableCellData* cell = T->Rows()->GetMainCell(R, c, mr, mc);
    if (mr < R || (cell && cell->RowSpan() > 1)) return true;
  }
  return false;
}

// Placing every table's cells and every cell editor's document again moves no control: they are
// where the layout puts them.
std::string ControlsPlacementFault(TCustomVazeVedaEdit& Editor) {
  std::string before, after;
  TypingControlPlaces(Editor.RVData, before);
  std::vector<TCustomRVFormattedData*> editors;
  std::function<void(TCustomRVData*)> mark = [&](TCustomRVData* D) {
    for (Integer i = 0; i < D->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(D->GetItem(i))) {
        t->FShortLayout.PlaceEveryCellNext();
        if (t->FInplaceEditor) editors.push_back(t->FInplaceEditor->RVData);
        for (Integer r = 0; r < t->RowCount(); ++r)
          for (Integer k = 0; k < t->ColCount(); ++k)
            if (TRVTableCellData* cell = t->GetCells(r, k)) mark(cell->GetRVData());
      }
  };
  mark(Editor.RVData);
  Editor.RVData->AdjustChildrenCoords();
  for (TCustomRVFormattedData* d : editors) d->AdjustChildrenCoords();
  TypingControlPlaces(Editor.RVData, after);
  return before == after ? "" : "controls in cells were not where the layout puts them: " + before + " / " + after;
}

// Every open cell editor of T (and of the tables nested in its edited cell) lies over its cell,
// where the cell shows (turned with a rotated cell around it).
std::string CellTypingPropertyTest::PlacementFault(TRVTableItemInfo* T) {
  for (const auto& [e, t] : OpenEditors(T)) {
    auto* main = dynamic_cast<TCustomRVFormattedData*>(t->Rows()->MainRVData());
    TRVTableCellData* cell = e->FCell;
    Integer x = 0, y = 0;
    main->GetItemClientCoords(t->GetMyItemNo(), x, y);
    const Integer extra = cell->GetExtraVOffs();
    TRect shown(x + cell->Left(), y + cell->Top() + extra, x + cell->Left() + cell->Width(),
                y + cell->Top() + cell->Height());
    main->RotateRectFromDocToScreen(shown, rvtrbRoot);
    if (e->Left() != shown.Left || e->Top() != shown.Top || e->Width() != shown.Width() ||
        e->Height() != shown.Height()) {
      std::ostringstream o;
      o << "the cell editor lies at " << e->Left() << "," << e->Top() << " " << e->Width() << "x" << e->Height()
        << ", its cell at " << shown.Left << "," << shown.Top << " " << shown.Width() << "x" << shown.Height();
      return o.str();
    }
  }
  return "";
}

enum TTypingKind {
  kLetter, kSpace, kEnter, kLineBreak, kBackspace, kDelete, kPasteWord, kPasteLines, kUndo, kRedo, kList, kParaStyle,
  kNote, kMoveCaret, kSelectAndType, kOtherCell, kNestedCell, kTypingKinds
};
const int kTypingWeights[kTypingKinds] = {20, 6, 10, 3, 10, 5, 4, 3, 8, 4, 4, 3, 2, 6, 4, 5, 4};

std::string CellTypingPropertyTest::Run(unsigned Seed, const std::vector<uint32_t>& Steps, size_t& FailedStep,
                                        TCounts& Counts) {
  FailedStep = 0;
  EditDoc()->Clear();
  EditDoc()->UndoList->Clear();
  EditDoc()->RedoList->Clear();
  Application()->ProcessMessages();
  // At the top, as a fresh window starts: the run before may have left it scrolled, and a
  // shortened list of steps must fail alone as it failed after the run that found it.
  Editor->SetVScrollPos(0);
  Editor->SetHScrollPos(0);
  std::mt19937 rng(Seed);
  TRVTableItemInfo* t = BuildTable(rng);
  Editor->Format();
  const Integer lastPara = Style.ParaStyles()->Count() - 1;
  int totalWeight = 0;
  for (int w : kTypingWeights) totalWeight += w;
  for (size_t step = 0; step < Steps.size(); ++step) {
    FailedStep = step;
    std::mt19937 more(Steps[step]);
    auto any = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(more); };
    int pick = any(0, totalWeight - 1), kind = 0;
    while (pick >= kTypingWeights[kind]) pick -= kTypingWeights[kind++];
    std::ostringstream what;
    what << "step " << step << " kind " << kind << ": ";
    // A cell editor open on a cell (another one for kOtherCell).
    TRVTableItemInfo* owner = nullptr;
    TRVTableInplaceEdit* e = InnermostEditor(t, &owner);
    // An editor opened by the step lies where opening puts it, by the cell's own content (which
    // may stand a pixel off where its own content puts it, for a cell whose content is taller);
    // it follows its cell from the next layout on.
    const bool opened = !e || kind == kOtherCell || kind == kNestedCell;
    if (!e || kind == kOtherCell) {
      Integer r = any(0, t->RowCount() - 1), c = any(0, t->ColCount() - 1);
      t->GetCoveringCell(r, c);
      t->EditCell(r, c);
      e = InnermostEditor(t, &owner);
      if (!e) continue;
      if (kind == kOtherCell) kind = kMoveCaret;
    }
    if (kind == kNestedCell) {
      // A table in the edited cell (or in the outer cell of the nested editor) gets the editor.
      TRVTableInplaceEdit* outer = dynamic_cast<TRVTableInplaceEdit*>(t->FInplaceEditor);
      // (Not in a rotated cell: an editor opened on a cell of a table there is laid out unrotated.)
      TRVEditRVData* d = outer && outer->FCell->GetRotation() == rvrotNone ? outer->InplaceData() : nullptr;
      TRVTableItemInfo* inner = nullptr;
      for (Integer i = 0; d && i < d->ItemCount() && !inner; ++i)
        inner = dynamic_cast<TRVTableItemInfo*>(d->GetItem(i));
      if (inner) {
        Integer r = any(0, inner->RowCount() - 1), c = any(0, inner->ColCount() - 1);
        inner->GetCoveringCell(r, c);
        inner->EditCell(r, c);
        e = InnermostEditor(t, &owner);
        if (!e) continue;
      }
      kind = kMoveCaret;
    }
    TRVEditRVData& data = *e->InplaceData();
    auto placeCaret = [&] {
      const Integer i = any(0, data.ItemCount() - 1);
      const Integer o = any(data.GetOffsBeforeItem(i), data.GetOffsAfterItem(i));
      data.SetSelectionBounds(i, o, i, o);
    };
    if (kind == kMoveCaret || any(0, 3) == 0) placeCaret();
    // What the step does, counted on the table of the editor and the table around it, and where
    // it is typed: in a row joined to another, making a list item.
    TRVTableItemInfo* around = owner == t ? nullptr : t;
    const bool spannedRow = RowJoinedBySpans(owner, e->FRow);
    const Integer markers = TypingMarkerCount(data);
    const Integer row0 = owner->InplaceRowLayouts, whole0 = owner->InplaceTableLayouts;
    const bool drawsGrid = owner->CellBorderWidth() < 1 && Editor->Options().Contains(rvoShowGridLines);
    const Integer cellHeight = e->FCell->Height();
    const Integer aroundRow0 = around ? around->InplaceRowLayouts : 0;
    switch (kind) {
      case kLetter: {
        const Integer letter = any(0, 25);
        TableSendKey(e, static_cast<Word>('A' + letter), {}, static_cast<Char>(u'a' + letter));
        break;
      }
      case kSpace: TableSendKey(e, VK_SPACE, {}, u' '); break;
      case kEnter: TableSendKey(e, VK_RETURN); break;
      case kLineBreak: TableSendKey(e, VK_RETURN, {ssShift}); break;
      case kBackspace: TableSendKey(e, VK_BACK); break;
      case kDelete: TableSendKey(e, VK_DELETE); break;
      case kPasteWord: e->InsertText(any(0, 1) ? u"pasted" : u"a-long-pasted-word-that-widens", false); break;
      case kPasteLines: e->InsertText(u"one\ntwo words\nthree", false); break;
      case kUndo:
      case kRedo: {
        // Asked of the innermost editor, of the one around it or of the root, in turn (by the
        // step's number, so that the steps draw what they drew before).
        TCustomVazeVedaEdit* asked = e;
        if (Steps[step] % 3 == 1 && owner != t) asked = dynamic_cast<TCustomVazeVedaEdit*>(t->FInplaceEditor);
        if (Steps[step] % 3 == 2) asked = Editor.get();
        // Counted by what they did: only those that changed the document.
        auto bytes = [&] {
          TRVMemoryStream s;
          Editor->SaveRVFToStream(s, false);
          return std::string(static_cast<const char*>(s.Memory()), size_t(s.Size()));
        };
        const std::string before = bytes();
        if (kind == kUndo)
          asked->Undo();
        else
          asked->Redo();
        Application()->ProcessMessages();
        if (bytes() == before) break;
        if (kind == kUndo) ++Counts.Undos;
        if (asked == Editor.get())
          ++Counts.ReplaysOfRoot;
        else if (owner != t)
          ++(asked == e ? Counts.ReplaysOfInnermost : Counts.ReplaysOfMiddle);
        break;
      }
      case kList:
        if (any(0, 2) == 0)
          e->RemoveLists(false);
        else
          e->ApplyListStyle(0, any(0, 1), 1, false, false);
        break;
      case kParaStyle: e->ApplyParaStyle(any(0, lastPara)); break;
      case kNote: {
        auto* note = new TRVFootnoteItemInfo(&data, 0, 1, false);
        note->Document()->AddNL(u"typed note", 0, 0);
        e->InsertItem(u"", note);
        break;
      }
      case kSelectAndType: {
        const Integer a = any(0, data.ItemCount() - 1), b = any(a, data.ItemCount() - 1);
        const Integer bo = any(data.GetOffsBeforeItem(b), data.GetOffsAfterItem(b));
        data.SetSelectionBounds(a, data.GetOffsBeforeItem(a), b, bo);
        if (any(0, 1))
          TableSendKey(e, VK_BACK);
        else
          TableSendKey(e, 'Q', {}, u'q');
        break;
      }
      default: break;
    }
    Application()->ProcessMessages();
    ++Counts.Steps;
    if (TRVTableItemInfo* now = nullptr; drawsGrid && InnermostEditor(t, &now) == e && !e->Closed() && e->FCell &&
                                          e->FCell->Height() < cellHeight)
      ++Counts.GridEdgesMoved;
    if (kind != kMoveCaret) {
      ++Counts.Changes;
      // (The editor may have closed: an undo past its own steps undoes the outer step.)
      const Integer rows = owner->InplaceRowLayouts - row0, wholes = owner->InplaceTableLayouts - whole0;
      if (wholes > 0) {
        ++Counts.Whole;
      } else if (rows > 0) {
        ++Counts.Row;
        if (owner->FInplaceEditor == e && !e->Closed() && TypingMarkerCount(*e->InplaceData()) > markers)
          ++Counts.NewListItemRow;
        if (spannedRow) ++Counts.SpannedRow;
      }
      if (around && rows > 0) ++Counts.NestedRow;
      if (around && around->InplaceRowLayouts > aroundRow0) ++Counts.OuterRowThroughNested;
    }
    if (!TableGridIsSound(t)) return what.str() + "the grid is broken";
    if (const std::string fault = WidestContentFault(t); !fault.empty()) return what.str() + fault;
    if (const std::string fault = LayoutFault(); !fault.empty()) return what.str() + fault;
    if (const std::string fault = opened ? "" : PlacementFault(t); !fault.empty()) return what.str() + fault;
    if (const std::string fault = ControlsPlacementFault(*Editor); !fault.empty()) return what.str() + fault;
    if (const std::string fault = ScrollAndPaintFault(t, Steps[step]); !fault.empty()) return what.str() + fault;
  }
  return "";
}

// Whether the caret of a cell editor's document stands on its first line (Up) or its last one: a
// key that moves it on would take it to another cell.
bool CaretOnEdgeLine(TRVEditRVData& Data, bool Up) {
  const Integer caret = Data.CaretDrawItemNo;
  if (caret < 0) return true;
  for (Integer d = Up ? caret : caret + 1; Up ? d > 0 : d < Data.DrawItems.Count(); d += Up ? -1 : 1)
    if (Data.DrawItems[d]->FromNewLine) return false;
  return true;
}

// After every step, what the window shows, the cell editors' windows and what they hold
// included, is what a whole repaint of every window shows. After some steps the window then
// scrolls by a random amount, as a user scrolls it: by its bar, by the wheel over the innermost
// cell editor or by arrow keys that move the caret there (inside its cell) and that the window
// follows; and it is looked at again. A nested cell editor open makes a scroll likelier. (Its own
// random numbers: the steps' draws stay as they were.)
std::string CellTypingPropertyTest::ScrollAndPaintFault(TRVTableItemInfo* T, uint32_t StepSeed) {
  std::mt19937 rng(StepSeed ^ 0x2545f491u);
  auto any = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  TRVTableItemInfo* owner = nullptr;
  TRVTableInplaceEdit* e = InnermostEditor(T, &owner);
  const bool nested = e && owner != T;
  auto look = [&](const std::string& How) -> std::string {
    ++Painted.PixelChecks;
    if (InnermostEditor(T, &owner) && owner != T) ++Painted.NestedPixelChecks;
    if (const std::string d = DiffersFromAWholeRepaint(Editor.get()); !d.empty())
      return "the window shows other pixels than a whole repaint" + How + ": " + d;
    return "";
  };
  if (std::string fault = look(""); !fault.empty()) return fault;
  if (any(0, nested ? 1 : 3) != 0) return "";
  std::string how;
  const Integer vpos = Editor->VScrollPos();
  switch (e ? any(0, 2) : 0) {
    case 0: {
      const WORD codes[] = {SB_LINEDOWN, SB_LINEUP, SB_PAGEDOWN, SB_PAGEUP, SB_TOP, SB_BOTTOM};
      const WORD code = codes[any(0, 5)];
      how = "the bar's code " + std::to_string(code);
      for (Integer n = any(1, 4); n > 0; --n) Editor->Perform(WM_VSCROLL, code, 0);
      break;
    }
    case 1: {
      Integer notches = any(-3, 2);
      if (notches >= 0) ++notches;
      how = std::to_string(notches) + " notches of the wheel";
      e->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<SHORT>(-notches * WHEEL_DELTA))), 0);
      break;
    }
    default: {
      const bool up = any(0, 1) == 0;
      Integer keys = 0;
      for (Integer n = any(1, 12); n > 0 && !CaretOnEdgeLine(*e->InplaceData(), up); --n, ++keys)
        TableSendKey(e, up ? VK_UP : VK_DOWN);
      how = std::to_string(keys) + (up ? " Up" : " Down") + " keys";
      break;
    }
  }
  Application()->ProcessMessages();
  how = " after scrolling from " + std::to_string(vpos) + " to " + std::to_string(Editor->VScrollPos()) + " by " + how;
  ++Painted.Scrolls;
  if (nested) ++Painted.NestedScrolls;
  return look(how);
}

// Which layout each change in a cell editor takes: where the columns keep their widths, the rows
// the change touched alone (the band of rows that cells spanning rows join to the edited one, and
// the rows of other cells whose numbers it changed), the whole table otherwise; a change, its
// undo and its redo take the same way. After each, the layout is a fresh load's.
TEST_F(CellTypingPropertyTest, EachChangeTakesTheLayoutItNeeds) {
  enum TSetup {
    kPlain, kEditedSpansRows, kNeighbourSpansRows, kNumbersElsewhere, kNumbered, kBulleted, kTwoItems,
    kUnderWideWord, kListUnderWideWord, kNested, kNoWrap
  };
  enum TEdit { kEnterKey, kDeleteKey, kListApplied, kListRemoved, kTextWidening };
  struct TCase {
    const char* Name;
    TSetup Setup;
    TEdit Edit;
    // The rows alone (else the whole table).
    bool RowsAlone;
  };
  const TCase cases[] = {
      {"a plain row", kPlain, kEnterKey, true},
      {"an edited cell spanning two rows", kEditedSpansRows, kEnterKey, true},
      {"a cell of the row spanning two rows", kNeighbourSpansRows, kEnterKey, true},
      {"a list renumbered in another cell", kNumbersElsewhere, kEnterKey, true},
      {"a new numbered item", kNumbered, kEnterKey, true},
      {"a new bulleted item", kBulleted, kEnterKey, true},
      {"a list item taken out by Delete", kTwoItems, kDeleteKey, true},
      {"a list with a tall marker applied to one line", kUnderWideWord, kListApplied, true},
      {"a list with a tall marker removed from one line", kListUnderWideWord, kListRemoved, true},
      {"a new numbered item in a nested table's cell", kNested, kEnterKey, true},
      {"a line that does not wrap grown wider", kNoWrap, kTextWidening, false},
  };
  // Lists besides the numbered one (0): bullets, and numbers whose marker is taller than the text.
  auto addList = [&](TRVListType Type, const char16_t* Format, Integer MarkerSize) {
    TRVListLevel* level = Style.ListStyles()->Add()->Levels()->Add();
    level->SetListType(Type);
    level->SetFormatString(Format);
    level->SetLeftIndent(18);
    level->Font()->SetSize(MarkerSize);
    return Style.ListStyles()->Count() - 1;
  };
  const Integer bulleted = addList(rvlstBullet, u"\u2022", 8), tall = addList(rvlstDecimal, u"%0:s.", 24);
  TTableBeepCounter quiet;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EditDoc()->Clear();
    EditDoc()->UndoList->Clear();
    EditDoc()->RedoList->Clear();
    Application()->ProcessMessages();
    auto owned = std::make_unique<TRVTableItemInfo>(3, 3, EditDoc());
    TRVTableItemInfo* t = owned.get();
    for (Integer r = 0; r < 3; ++r)
      for (Integer k = 0; k < 3; ++k) t->GetCells(r, k)->SetItemTextW(0, u"Cell words " + IntToStr(r * 3 + k));
    if (c.Setup == kEditedSpansRows) t->MergeCells(1, 1, 1, 2, true);
    if (c.Setup == kNeighbourSpansRows) t->MergeCells(0, 0, 1, 2, true);
    // A line that does not wrap, wider than a list paragraph's indent and marker: the cell's
    // minimum either way.
    if (c.Setup == kUnderWideWord || c.Setup == kListUnderWideWord) {
      TRVTableCellData* cell = t->GetCells(1, 1);
      cell->Clear();
      cell->AddNL(u"A line that does not wrap", 0, Style.ParaStyles()->Count() - 1);
      cell->AddNL(u"Cell words", 0, 0);
    }
    if (c.Setup == kNested) {
      TRVTableCellData* cell = t->GetCells(1, 1);
      cell->Clear();
      auto inner = std::make_unique<TRVTableItemInfo>(1, 1, cell);
      inner->GetCells(0, 0)->SetItemTextW(0, u"Inner words");
      cell->AddItem(u"", std::move(inner));
    }
    EditDoc()->AddNL(u"before", 0, 0);
    EditDoc()->AddItem(u"", std::move(owned));
    EditDoc()->AddNL(u"after", 0, 0);
    Editor->Format();
    if (c.Setup == kNumbersElsewhere) {
      // One list over two cells, from 8: a new item in the first renumbers the second's "9." to
      // the wider "10.".
      for (Integer r : {2, 1}) {
        t->EditCell(r, 1);
        auto* other = dynamic_cast<TRVTableInplaceEdit*>(t->FInplaceEditor);
        ASSERT_NE(other, nullptr);
        other->ApplyListStyle(0, 0, 8, r == 1, false);
        Application()->ProcessMessages();
      }
    }
    t->EditCell(1, 1);
    // The table whose cell is edited, and the one around it.
    TRVTableItemInfo* edited = t;
    auto* e = dynamic_cast<TRVTableInplaceEdit*>(t->FInplaceEditor);
    ASSERT_NE(e, nullptr);
    if (c.Setup == kNested) {
      edited = dynamic_cast<TRVTableItemInfo*>(e->InplaceData()->GetItem(0));
      ASSERT_NE(edited, nullptr);
      edited->EditCell(0, 0);
      e = dynamic_cast<TRVTableInplaceEdit*>(edited->FInplaceEditor);
      ASSERT_NE(e, nullptr);
    }
    TRVEditRVData& data = *e->InplaceData();
    auto caretAtEnd = [&](Integer ItemNo) {
      data.SetSelectionBounds(ItemNo, data.GetOffsAfterItem(ItemNo), ItemNo, data.GetOffsAfterItem(ItemNo));
    };
    caretAtEnd(data.ItemCount() - 1);
    // (A line that does not wrap is the cell's minimum.)
    if (c.Setup == kNoWrap) e->ApplyParaStyle(Style.ParaStyles()->Count() - 1);
    if (c.Setup == kNumbered || c.Setup == kTwoItems || c.Setup == kNested) e->ApplyListStyle(0, 0, 1, false, false);
    if (c.Setup == kBulleted) e->ApplyListStyle(bulleted, 0, 1, false, false);
    if (c.Setup == kListUnderWideWord) e->ApplyListStyle(tall, 0, 1, false, false);
    if (c.Setup == kTwoItems) {
      caretAtEnd(data.ItemCount() - 1);
      TableSendKey(e, VK_RETURN);
      TableSendKey(e, 'K', {}, u'k');
      // The end of the first item's line.
      caretAtEnd(1);
    }
    Application()->ProcessMessages();
    if (c.Edit == kEnterKey) caretAtEnd(data.ItemCount() - 1);
    for (const char* step : {"do", "undo", "redo"}) {
      SCOPED_TRACE(step);
      const Integer rows = edited->InplaceRowLayouts, wholes = edited->InplaceTableLayouts,
                    outerWholes = t->InplaceTableLayouts;
      if (std::string(step) == "undo") {
        e->Undo();
      } else if (std::string(step) == "redo") {
        e->Redo();
      } else {
        switch (c.Edit) {
          case kEnterKey: TableSendKey(e, VK_RETURN); break;
          case kDeleteKey: TableSendKey(e, VK_DELETE); break;
          case kListApplied: e->ApplyListStyle(tall, 0, 1, false, false); break;
          case kListRemoved: e->RemoveLists(false); break;
          case kTextWidening: e->InsertText(u" and more words typed", false); break;
        }
      }
      Application()->ProcessMessages();
      EXPECT_EQ(edited->InplaceRowLayouts > rows, c.RowsAlone);
      EXPECT_EQ(edited->InplaceTableLayouts > wholes, !c.RowsAlone);
      // A nested table that grew grows the outer table's row alone.
      if (edited != t) {
        EXPECT_EQ(t->InplaceTableLayouts, outerWholes);
      }
      EXPECT_EQ(LayoutFault(), "");
    }
  }
}

std::vector<uint32_t> TypingSteps(unsigned Seed, int Count) {
  std::mt19937 rng(Seed ^ 0x5bd1e995u);
  std::vector<uint32_t> steps(static_cast<size_t>(Count));
  for (uint32_t& s : steps) s = rng();
  return steps;
}

// Shrunk failures that fresh seeds once found: a seed (its table), the steps that showed the
// fault and the shape they were kept for, which each must still reach. A change of the step kinds
// or their weights points them at other steps, and then they must be found again.
TEST_F(CellTypingPropertyTest, ShrunkCasesHold) {
  const struct {
    unsigned Seed;
    std::vector<uint32_t> Steps;
    const char* Shape;
    int TCounts::*Reached;
  } cases[] = {
      // An undo that shrank the edited row: the table laid out first with the cell as tall as
      // before, its content moved down by the alignment, and the editor painted its grid lines
      // without the top edge; laid out again, the editor moved up at the same size and kept them.
      // They are the only cases of that repaint: each must still shrink the edited cell under an
      // editor that draws the grid lines.
      {6005447u,
       {1355113903u, 1557422475u, 2925000343u, 4103321463u, 3333945791u, 1267547306u, 1999143662u, 1312746196u,
        1800943580u},
       "the edited cell shrank under an editor that draws the grid lines", &TCounts::GridEdgesMoved},
      {6005720u, {1092092213u, 2940687530u, 1771558715u}, "the edited cell shrank under an editor that draws the grid lines",
       &TCounts::GridEdgesMoved},
      {6006449u,
       {2380119113u, 1284276742u, 2462693339u, 1881485087u, 4226873393u, 1706172012u, 1130985243u, 28940437u},
       "the edited cell shrank under an editor that draws the grid lines", &TCounts::GridEdgesMoved},
  };
  TTableBeepCounter quiet;
  for (const auto& k : cases) {
    TCounts counts;
    size_t failed = 0;
    EXPECT_EQ(Run(k.Seed, k.Steps, failed, counts), "") << "seed " << k.Seed;
    EXPECT_GT(counts.*k.Reached, 0) << "seed " << k.Seed << " no longer reaches its shape: " << k.Shape;
  }
}

TEST_F(CellTypingPropertyTest, KeystrokesInCellsLayOutAsAFreshLoad) {
  const TRandomRunSize size = RandomRunSize("CELL_TYPING", 141000u, 30, 30);
  const unsigned seed0 = size.Seed;
  const int caseCount = size.Cases, stepCount = size.Steps;
  TTableBeepCounter quiet;
  TCounts counts;
  int faults = 0;
  size_t failed = 0;
  if (const char* only = std::getenv("CELL_TYPING_ONLY")) {
    std::vector<uint32_t> steps;
    for (const char* p = only; *p;) {
      char* end = nullptr;
      steps.push_back(static_cast<uint32_t>(std::strtoul(p, &end, 10)));
      p = end;
      while (*p == ',' || *p == ' ' || *p == 'u') ++p;
    }
    std::string fault = Run(seed0, steps, failed, counts);
    EXPECT_EQ(fault, "");
    return;
  }
  for (int k = 0; k < caseCount && faults < 3; ++k) {
    const unsigned seed = seed0 + static_cast<unsigned>(k);
    std::vector<uint32_t> steps = TypingSteps(seed, stepCount);
    std::string fault = Run(seed, steps, failed, counts);
    if (fault.empty()) continue;
    ++faults;
    TCounts ignored;
    const TPaintCounts paintedBefore = Painted;
    steps = ShortestFailingSteps<uint32_t>(steps, failed, fault, [&](const std::vector<uint32_t>& S, size_t& F) {
      return Run(seed, S, F, ignored);
    });
    Painted = paintedBefore;
    std::ostringstream list;
    for (uint32_t s : steps) list << s << "u, ";
    ADD_FAILURE() << "seed " << seed << ": " << fault << "\nshortest steps: {" << list.str() << "}";
  }

  std::printf("cell typing, painted: %d scrolls, %d with a nested cell editor open; %d looks at the pixels, %d with one\n",
              Painted.Scrolls, Painted.NestedScrolls, Painted.PixelChecks, Painted.NestedPixelChecks);
  if (caseCount >= 30 && stepCount >= 30) {
    EXPECT_GT(Painted.NestedScrolls, 0) << "no scroll with a nested cell editor open";
    EXPECT_GT(Painted.NestedPixelChecks, 0) << "no look at the pixels with a nested cell editor open";
  }
  std::printf(
      "cell typing: %d steps, %d changes: %d laid out the edited rows alone (%d making a list item, %d in a row "
      "joined by a span), %d the whole table; in nested tables %d the rows alone, and %d grew the outer table's row "
      "alone; %d undos; undos and redos asked of the root %d times, with a nested cell editor open %d times of "
      "the editor around it and %d of itself\n",
      counts.Steps, counts.Changes, counts.Row, counts.NewListItemRow, counts.SpannedRow, counts.Whole, counts.NestedRow,
      counts.OuterRowThroughNested, counts.Undos, counts.ReplaysOfRoot, counts.ReplaysOfMiddle, counts.ReplaysOfInnermost);
  // Runs of the usual size reach both ways, in the tables and in nested ones; far fewer means the
  // generator stopped making them.
  if (caseCount >= 30 && stepCount >= 30) {
    EXPECT_GE(counts.Row * 5, counts.Changes) << "too few changes laid out the edited row alone";
    EXPECT_GE(counts.Whole * 20, counts.Changes) << "too few changes laid out the whole table";
    EXPECT_GT(counts.NestedRow, 0) << "no change in a nested table laid out its row alone";
    EXPECT_GT(counts.OuterRowThroughNested, 0) << "no nested table grew the outer table's row alone";
    EXPECT_GT(counts.NewListItemRow, 0) << "no change that made a list item laid out its rows alone";
    EXPECT_GT(counts.SpannedRow, 0) << "no change in a row joined by a span laid out its rows alone";
    EXPECT_GT(counts.ReplaysOfRoot, 0) << "no undo or redo asked of the root over a cell editor";
    EXPECT_GT(counts.ReplaysOfMiddle, 0) << "no undo or redo asked of the middle editor of a chain";
    EXPECT_GT(counts.ReplaysOfInnermost, 0) << "no undo or redo asked of the innermost editor of a chain";
  }
}

}  // namespace
