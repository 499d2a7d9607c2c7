// What the table tests build on: a viewer and an editor with a style sheet, tables put into their
// documents, a check of the grid's invariants and the texts of cells.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVEdit.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "RVTableUndo.h"
#include "VazeVeda.h"
#include "WinUser.h"

// The size of a random run, from Prefix_SEED, Prefix_CASES and Prefix_STEPS when they are set.
struct TRandomRunSize {
  unsigned Seed;
  int Cases, Steps;
};
inline TRandomRunSize RandomRunSize(const std::string& Prefix, unsigned Seed, int Cases, int Steps) {
  const char* seed = std::getenv((Prefix + "_SEED").c_str());
  const char* cases = std::getenv((Prefix + "_CASES").c_str());
  const char* steps = std::getenv((Prefix + "_STEPS").c_str());
  return {seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : Seed, cases ? std::atoi(cases) : Cases,
          steps ? std::atoi(steps) : Steps};
}

// The shortest list of a failing case's steps that still fails: the steps after the failing one
// (Failed) go, then single steps while the case still fails without them. Run answers the fault
// of a list of steps ("" when none) and sets the step it failed at; Fault becomes the last fault.
template <class TStep>
std::vector<TStep> ShortestFailingSteps(std::vector<TStep> Steps, size_t Failed, std::string& Fault,
                                        const std::function<std::string(const std::vector<TStep>&, size_t&)>& Run) {
  Steps.resize(Failed + 1);
  for (bool shorter = true; shorter;) {
    shorter = false;
    for (size_t i = 0; i < Steps.size(); ++i) {
      std::vector<TStep> fewer = Steps;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(i));
      size_t failed = 0;
      std::string f = Run(fewer, failed);
      if (f.empty()) continue;
      fewer.resize(failed + 1);
      Steps = fewer;
      Fault = f;
      shorter = true;
      break;
    }
  }
  return Steps;
}

// A key as the window delivers it (key-down, then the character of a character key), with the
// posted messages it leaves pumped.
inline void TableSendKey(TWinControl* C, Word Vk, TShiftState Shift = {}, Char Ch = 0) {
  BYTE state[256] = {};
  if (Shift.Contains(ssShift)) state[VK_SHIFT] = 0x80;
  if (Shift.Contains(ssCtrl)) state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  C->Perform(WM_KEYDOWN, Vk, 0);
  if (Ch) C->Perform(WM_CHAR, Ch, 0);
  Application()->ProcessMessages();
  BYTE none[256] = {};
  SetKeyboardState(none);
}

// Counts the documents' beeps while it lives.
class TTableBeepCounter {
 public:
  TTableBeepCounter() : FOld(RVBeepHook) {
    Count() = 0;
    RVBeepHook = [] { ++Count(); };
  }
  ~TTableBeepCounter() { RVBeepHook = FOld; }
  static int& Count() {
    static int n = 0;
    return n;
  }

 private:
  void (*FOld)();
};

// The invariants of a grid: rows of one length; every cell inside the grid with spans of at
// least 1, every covered slot nil and covered by exactly one cell; each cell's owner is its row.
inline testing::AssertionResult TableGridIsSound(TRVTableItemInfo* Table) {
  TRVTableRows* rows = Table->Rows();
  const Integer n = rows->RowCount(), m = rows->GetColCount();
  std::vector<TRVTableCellData*> cover(static_cast<size_t>(n) * m, nullptr);
  for (Integer r = 0; r < n; ++r) {
    TRVTableRow* row = rows->Get(r);
    if (row->Count() != m) return testing::AssertionFailure() << "row " << r << " has " << row->Count() << " slots";
    if (row->FRows != rows) return testing::AssertionFailure() << "row " << r << " is not the grid's";
    for (Integer c = 0; c < m; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      if (cell->FList != row || cell->ContainerUndoItem())
        return testing::AssertionFailure() << "cell (" << r << "," << c << ") is not owned by its row";
      if (cell->RowSpan() < 1 || cell->ColSpan() < 1 || r + cell->RowSpan() > n || c + cell->ColSpan() > m)
        return testing::AssertionFailure() << "cell (" << r << "," << c << ") leaves the grid";
      for (Integer i = r; i < r + cell->RowSpan(); ++i)
        for (Integer j = c; j < c + cell->ColSpan(); ++j) {
          auto& slot = cover[static_cast<size_t>(i) * m + j];
          if (slot) return testing::AssertionFailure() << "slot (" << i << "," << j << ") is covered twice";
          if ((i != r || j != c) && rows->Get(i)->Get(j))
            return testing::AssertionFailure() << "covered slot (" << i << "," << j << ") holds a cell";
          slot = cell;
        }
    }
  }
  for (size_t k = 0; k < cover.size(); ++k)
    if (!cover[k]) return testing::AssertionFailure() << "slot " << k << " is covered by no cell";
  return testing::AssertionSuccess();
}

// rvstCompletelySelected lies exactly on the cells IsCellSelected reports.
inline testing::AssertionResult TableMarksMatch(TRVTableItemInfo* T) {
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < T->ColCount(); ++c)
      if (TRVTableCellData* cell = T->GetCells(r, c);
          cell && cell->State.Contains(rvstCompletelySelected) != T->IsCellSelected(r, c))
        return testing::AssertionFailure() << "cell (" << r << "," << c << ")";
  return testing::AssertionSuccess();
}

// Up to Count merges of random rectangles of the grid (those the grid refuses are skipped);
// Pick(n) answers a number below n.
template <class TPick>
void TableMergeAtRandom(TRVTableRows* Grid, TPick&& Pick, int Count) {
  const Integer rows = Grid->RowCount(), cols = Grid->GetColCount();
  for (int m = 0; m < Count; ++m) {
    const Integer r = Pick(rows), c = Pick(cols);
    const Integer rs = 1 + Pick(rows - r), cs = 1 + Pick(cols - c);
    if (Grid->CanMergeCells(r, c, cs, rs, false)) Grid->MergeCells(r, c, cs, rs, false, false);
  }
}

// The texts of a cell's items joined by "|".
inline std::string TableCellText(TRVTableCellData* Cell) {
  std::string s;
  for (Integer i = 0; i < Cell->ItemCount(); ++i) {
    if (i) s += "|";
    for (Char ch : Cell->GetItemTextW(i)) s += static_cast<char>(ch);
  }
  return s;
}

// The layout of a table as its formatting left it: the layout lists and the table's size, every
// cell's box, the lines and the height of what the cell shows (the cell editor's, moved by its
// margins to the cell's own place, for the cell it edits) with the tables nested in it, and the
// height of the document that holds the table.
struct TTableLayoutShot {
  std::vector<Integer> Lists;
  std::vector<Integer> Cells;
  Integer DocHeight = 0;
  bool operator==(const TTableLayoutShot&) const = default;
};

inline void AddTableLayoutShot(TRVTableItemInfo* T, TTableLayoutShot& s) {
  TRVTableItemFormattingInfo* f = T->GetFormattingInfo();
  for (const TRVIntegerList* l : {&f->ColWidths, &f->RowHeights, &f->ColStarts, &f->RowStarts}) {
    s.Lists.push_back(-1);
    for (Integer i = 0; i < l->Count(); ++i) s.Lists.push_back(l->Get(i));
  }
  s.Lists.push_back(f->FWidth);
  s.Lists.push_back(f->FHeight);
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < T->ColCount(); ++c) {
      TRVTableCellData* cell = T->GetCells(r, c);
      if (!cell) continue;
      s.Cells.insert(s.Cells.end(), {-1, r, c, cell->Left(), cell->Top(), cell->Width(), cell->Height()});
      auto* shown = dynamic_cast<TCustomRVFormattedData*>(cell->GetRVData());
      if (!shown) continue;
      const Integer dx = shown == cell ? 0 : shown->GetLeftMargin(), dy = shown == cell ? 0 : shown->GetTopMargin();
      for (Integer d = 0; d < shown->DrawItems.Count(); ++d) {
        const TRVDrawLineInfo* x = shown->DrawItems[d];
        s.Cells.insert(s.Cells.end(),
                       {x->Left - dx, x->Top - dy, x->Width, x->Height, x->BaseLine - dy, x->ItemNo, x->Offs, x->TextLength});
      }
      s.Cells.push_back(shown->DocumentHeight - (shown == cell ? 0 : dy + shown->GetBottomMargin()));
      for (Integer i = 0; i < shown->ItemCount(); ++i)
        if (auto* nested = dynamic_cast<TRVTableItemInfo*>(shown->GetItem(i))) AddTableLayoutShot(nested, s);
    }
}

inline TTableLayoutShot TableLayoutShot(TRVTableItemInfo* T, TCustomRVFormattedData* Doc) {
  TTableLayoutShot s;
  AddTableLayoutShot(T, s);
  s.DocHeight = Doc->DocumentHeight;
  return s;
}

inline std::ostream& operator<<(std::ostream& o, const TTableLayoutShot& s) {
  o << "lists";
  for (Integer v : s.Lists) o << " " << v;
  o << "; cells";
  for (Integer v : s.Cells) o << " " << v;
  return o << "; document height " << s.DocHeight;
}

// An editor of its own that reads another editor's saved RVF and formats it whole at that editor's
// size (its vertical scroll bar shown or hidden as there): the layout a fresh load gives a table of
// that document. Kept for many loads (a new editor for each costs more than the edits it checks).
class TTableFreshLoad {
 public:
  // The saved bytes of Editor (its RVF options as they are).
  static std::string Saved(TCustomVazeVedaEdit& Editor) {
    TRVMemoryStream s;
    EXPECT_TRUE(Editor.SaveRVFToStream(s, false));
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }
  // The layout of the table that item ItemNo of Editor's document is, in a fresh load of Bytes;
  // an empty shot when the load fails or the item is no table. The same bytes laid out at the same
  // width with the same style sheet give the same layout: a check after a step that changed
  // nothing takes the last one.
  TTableLayoutShot Layout(TCustomVazeVedaEdit& Editor, const std::string& Bytes, Integer ItemNo) {
    TRVStyle* style = Editor.Style();
    const std::vector<Integer> key = {ItemNo,
                                      Editor.Width(),
                                      Editor.Height(),
                                      Editor.VScrollVisible() ? 1 : 0,
                                      style ? style->TextStyles()->Count() : -1,
                                      style ? style->ParaStyles()->Count() : -1,
                                      style ? style->ListStyles()->Count() : -1};
    if (HasLast && Bytes == LastBytes && key == LastKey && style == LastStyle) return LastShot;
    HasLast = false;
    const TTableLayoutShot shot = LayoutAfresh(Editor, Bytes, ItemNo);
    LastBytes = Bytes;
    LastKey = key;
    LastStyle = style;
    LastShot = shot;
    HasLast = true;
    return shot;
  }

 private:
  TTableLayoutShot LayoutAfresh(TCustomVazeVedaEdit& Editor, const std::string& Bytes, Integer ItemNo) {
    Fresh.Clear();
    Fresh.SetStyle(Editor.Style());
    Fresh.SetOptions(Editor.Options());
    Fresh.SetRVFOptions(Editor.RVFOptions());
    Fresh.SetBounds(Editor.Left(), Editor.Top(), Editor.Width(), Editor.Height());
    Fresh.SetVScrollVisible(Editor.VScrollVisible());
    TRVMemoryStream in;
    in.WriteString(Bytes);
    in.SetPosition(0);
    TTableLayoutShot shot;
    if (Fresh.LoadRVFFromStream(in)) {
      Fresh.Format();
      if (ItemNo < Fresh.RVData->ItemCount())
        if (auto* t = dynamic_cast<TRVTableItemInfo*>(Fresh.RVData->GetItem(ItemNo))) shot = TableLayoutShot(t, Fresh.RVData);
    }
    Fresh.Clear();
    Fresh.SetStyle(nullptr);
    return shot;
  }

  RUrozEzadEdit Fresh{nullptr};
  bool HasLast = false;
  std::string LastBytes;
  std::vector<Integer> LastKey;
  TRVStyle* LastStyle = nullptr;
  TTableLayoutShot LastShot;
};

// A viewer and an editor sharing one style sheet (pixels at 96 per inch).
class TableFixture : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Viewer = std::make_unique<RUrozEzad>();
    Viewer->SetStyle(&Style);
    Editor = std::make_unique<RUrozEzadEdit>();
    Editor->SetStyle(&Style);
  }
  void TearDown() override {
    Editor.reset();
    Viewer.reset();
  }

  RUrozEzadRVData* Doc() { return Viewer->RVData; }
  TRVEditRVData* EditDoc() { return static_cast<TRVEditRVData*>(Editor->RVData); }

  // A table put into a document (a paragraph of its own).
  TRVTableItemInfo* AddTable(TCustomRVData* Data, Integer Rows, Integer Cols) {
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, Data);
    TRVTableItemInfo* raw = table.get();
    Data->AddItem(u"", std::move(table));
    return raw;
  }
  // The cell's items replaced by one text item.
  static void SetCellText(TRVTableCellData* Cell, const TRVUnicodeString& Text, Integer StyleNo = 0) {
    Cell->Clear();
    Cell->AddNL(Text, StyleNo, 0);
  }
  // Opens an undo step of the editor, into which the grid's records go.
  TRVUndoInfos* OpenUndoStep() {
    EditDoc()->BeginUndoSequence(rvutTable, true);
    return EditDoc()->UndoList->Newest();
  }

  TRVStyle Style;
  std::unique_ptr<RUrozEzad> Viewer;
  std::unique_ptr<RUrozEzadEdit> Editor;
};
