// Notes and list markers inside a table's cells belong to the document's one numbering: an edit
// that puts in, takes out or moves such a table renumbers the notes and markers after it, whose
// lines change width (9 to 10). After each edit, its undo and its redo, the layout must be that of
// a fresh load of the saved document, formatted whole.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "GuiApplication.h"
#include "Ole2.h"
#include "RVDragDrop.h"
#include "RVEdit.h"
#include "RVFReader.h"
#include "RVSeqItem.h"
#include "RVTable.h"
#include "WinUser.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/FreshLoadCheck.h"
#include "engine/tables/TableTestDocs.h"

namespace {

// Whether an edit from the numbered items Before to those After renumbered one: an item that was
// there shows another number, or one that the edit brought in shows another number than it had
// where it came from (a block of its own, counted from 1 in each list).
bool SomethingRenumbered(const std::vector<TNumberedItem>& Before, const std::vector<TNumberedItem>& After) {
  std::map<TCustomRVItemInfo*, Integer> was;
  for (const TNumberedItem& n : Before) was[n.Item] = n.Counter;
  std::map<std::u16string, Integer> broughtIn;
  for (const TNumberedItem& n : After) {
    if (const auto it = was.find(n.Item); it != was.end()) {
      if (it->second != n.Counter) return true;
      continue;
    }
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(n.Item);
    const std::u16string list = marker ? u"list " + IntToStr(marker->ListNo) + u" " + IntToStr(marker->Level)
                                       : static_cast<TRVSeqItemInfo*>(n.Item)->SeqName;
    if (n.Counter != ++broughtIn[list]) return true;
  }
  return false;
}

// Paragraph style 0, text style 0; list style 1 numbered without indent, so that its markers are
// as wide as their numbers ("10." wider than "9.").
// The cases' edits reach its members: they are public.
class NotesInTables : public ::testing::Test {
 public:
  void SetUp() override {
    RVEnsureGuiApplication();
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareEditStyle(Style);
    TRVListLevel* level = Style.ListStyles()->Add()->Levels()->Add();
    level->SetListType(rvlstDecimal);
    level->SetFormatString(u"%0:s.");
    Ed.SetStyle(&Style);
    Ed.SetBounds(0, 0, 600, 400);
  }
  void TearDown() override { FreshLoaderSlot().reset(); }

  TRVEditRVData& D() { return *static_cast<TRVEditRVData*>(Ed.RVData); }

  // A numbered list paragraph "Text" added to Data.
  void AddListPara(TCustomRVData& Data, const std::u16string& Text, Integer ParaNo = 0) {
    auto marker = std::make_unique<TRVMarkerItemInfo>(&Data, 1, 0, 1, false);
    marker->ParaNo = ParaNo;
    Data.AddItem(u"", std::move(marker));
    Data.AddNL(Text, 0, -1);
  }
  // A 2x2 table: a note in (0,0) and (1,1), a numbered paragraph in (1,0), text in (0,1).
  std::unique_ptr<TRVTableItemInfo> NewTable(TCustomRVData& Owner) {
    auto table = std::make_unique<TRVTableItemInfo>(2, 2, &Owner);
    auto fill = [&](Integer r, Integer c, const std::u16string& Text, bool Note, bool ListPara) {
      TRVTableCellData* cell = table->GetCells(r, c);
      cell->Clear();
      if (ListPara) {
        AddListPara(*cell, Text);
      } else {
        cell->AddNL(Text, 0, 0);
      }
      if (Note) cell->AddItem(u"", NewFootnoteItem(*cell, u"n", 0, true));
    };
    fill(0, 0, u"c", true, false);
    fill(0, 1, u"d", false, false);
    fill(1, 0, u"z", false, true);
    fill(1, 1, u"e", true, false);
    return table;
  }
  // "start", then (WithTable) the table, then nine paragraphs with a note each and nine numbered
  // paragraphs: the tenth note and marker are the ones after the table.
  void Build(bool WithTable) {
    D().AddNL(u"start", 0, 0);
    if (WithTable) D().AddItem(u"", NewTable(D()));
    AddNotedParagraphs(D(), 9);
    for (int i = 0; i < 9; ++i) AddListPara(D(), u"y");
    Ed.Format();
  }
  TRVTableItemInfo* Table() { return dynamic_cast<TRVTableItemInfo*>(D().GetItem(1)); }
  Integer EndOfStart() { return D().GetOffsAfterItem(0); }

  // What Fill puts into a document of its own, as RVF to paste (the table by default).
  std::string BlockRVF(const std::function<void(TRVEditRVData&)>& Fill = {}) {
    RUrozEzadEdit scratch{nullptr};
    scratch.SetStyle(&Style);
    scratch.SetBounds(0, 0, 600, 400);
    auto* d = static_cast<TRVEditRVData*>(scratch.RVData);
    if (Fill)
      Fill(*d);
    else
      d->AddItem(u"", NewTable(*d));
    scratch.Format();
    TRVMemoryStream s;
    scratch.SaveRVFToStream(s, false);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
  }

  // Bytes pasted at item ItemNo, offset Offs, as RVF or as RTF.
  bool Paste(Integer ItemNo, Integer Offs, const std::string& Bytes, bool RTF = false) {
    Ed.SetSelectionBounds(ItemNo, Offs, ItemNo, Offs);
    TRVMemoryStream s;
    s.WriteString(Bytes);
    s.SetPosition(0);
    return RTF ? Ed.InsertRTFFromStreamEd(s) : Ed.InsertRVFFromStreamEd(s);
  }

  // Runs Edit (one undo step), which must renumber a note or a marker (none, where Renumbers is
  // false), then compares the layout after it, after its undo and its redo with a fresh load of
  // the saved document: the draw items, the numbers of the notes and markers, the layout of the
  // tables' cells.
  void Check(const char* Name, const std::function<void()>& Edit, bool Renumbers = true) {
    SCOPED_TRACE(Name);
    const Integer steps = D().UndoList->Count();
    const std::vector<TNumberedItem> before = NumberedItems(D());
    Edit();
    ASSERT_EQ(D().UndoList->Count(), steps + 1) << "the edit made no step";
    EXPECT_EQ(SomethingRenumbered(before, NumberedItems(D())), Renumbers)
        << (Renumbers ? "the edit renumbered nothing" : "the edit renumbered a note or a marker");
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after the edit";
    Ed.Undo();
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after undo";
    Ed.Redo();
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after redo";
  }

  TRVStyle Style;
  RUrozEzadEdit Ed{nullptr};
};

TEST_F(NotesInTables, AnEditThatPutsInOrTakesOutATableLaysOutTheNumbersAfterIt) {
  const struct {
    const char* Name;
    bool WithTable;
    std::function<void(NotesInTables&)> Edit;
    bool Renumbers = true;
  } cases[] = {
      {"inserted at the caret", false,
       [](NotesInTables& t) {
         t.Ed.SetSelectionBounds(0, t.EndOfStart(), 0, t.EndOfStart());
         ASSERT_TRUE(t.Ed.InsertItem(u"", t.NewTable(t.D()).release()));
       }},
      {"a table holding it in a cell inserted", false,
       [](NotesInTables& t) {
         auto outer = std::make_unique<TRVTableItemInfo>(1, 1, &t.D());
         TRVTableCellData* cell = outer->GetCells(0, 0);
         cell->Clear();
         cell->AddItem(u"", t.NewTable(*cell));
         t.Ed.SetSelectionBounds(0, t.EndOfStart(), 0, t.EndOfStart());
         ASSERT_TRUE(t.Ed.InsertItem(u"", outer.release()));
       }},
      {"pasted as RVF", false,
       [](NotesInTables& t) {
         ASSERT_TRUE(t.Paste(0, t.EndOfStart(), t.BlockRVF()));
       }},
      {"pasted as RVF after the notes", false,
       [](NotesInTables& t) {
         const Integer last = t.D().ItemCount() - 1;
         ASSERT_TRUE(t.Paste(last, t.D().GetOffsAfterItem(last), t.BlockRVF()));
       }},
      {"notes pasted before it", true,
       [](NotesInTables& t) {
         const std::string rvf = t.BlockRVF([](TRVEditRVData& d) { AddNotedParagraphs(d, 9, u"p"); });
         ASSERT_TRUE(t.Paste(0, t.EndOfStart(), rvf));
       }},
      {"pasted as RTF", false,
       [](NotesInTables& t) {
         // A row of two cells, each with a footnote, the second a paragraph of its own.
         const std::string rtf =
             "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\intbl c{\\super\\chftn}{\\footnote\\pard "
             "{\\super\\chftn} n}\\cell d{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} m}\\cell"
             "\\trowd\\cellx2000\\cellx4000\\row\\pard}";
         ASSERT_TRUE(t.Paste(0, t.EndOfStart(), rtf, true));
       }},
      {"a selection holding it deleted", true,
       [](NotesInTables& t) {
         t.Ed.SetSelectionBounds(0, 3, 2, 1);
         t.Ed.DeleteSelection();
       }},
      {"a selection holding it deleted by Backspace", true,
       [](NotesInTables& t) {
         t.Ed.SetSelectionBounds(0, 3, 2, 1);
         t.Ed.Perform(WM_KEYDOWN, VK_BACK, 0);
       }},
      {"a selection holding it deleted by Delete", true,
       [](NotesInTables& t) {
         t.Ed.SetSelectionBounds(0, 3, 2, 1);
         t.Ed.Perform(WM_KEYDOWN, VK_DELETE, 0);
       }},
      {"its first row deleted", true,
       [](NotesInTables& t) {
         Integer data = 0;
         t.Ed.BeginItemModify(1, data);
         t.Table()->DeleteRows(0, 1, true, false);
         t.Ed.EndItemModify(1, data);
       }},
      {"its first column deleted", true,
       [](NotesInTables& t) {
         Integer data = 0;
         t.Ed.BeginItemModify(1, data);
         t.Table()->DeleteCols(0, 1, true, false);
         t.Ed.EndItemModify(1, data);
       }},
      {"its first column's cells emptied", true,
       [](NotesInTables& t) {
         t.Table()->Select(0, 0, 1, 0);
         t.Table()->DeletePartiallySelected();
       }},
      // The merged cell holds the four cells' items in their order: every number stays.
      {"its cells merged", true,
       [](NotesInTables& t) {
         Integer data = 0;
         t.Ed.BeginItemModify(1, data);
         t.Table()->MergeCells(0, 0, 2, 2, true);
         t.Ed.EndItemModify(1, data);
       },
       false},
  };
  for (const auto& k : cases) {
    Ed.Clear();
    D().UndoList->Clear();
    Build(k.WithTable);
    Check(k.Name, [&] { k.Edit(*this); }, k.Renumbers);
    if (HasFatalFailure()) return;
  }
}

// A table dragged from before the notes to the end of the document: its notes and marker now come
// last, and those it passed are numbered one lower.
TEST_F(NotesInTables, ATableDroppedBelowTheNotesLaysOutTheNumbersItPassed) {
  Build(true);
  // The editor's own drop target, which its window made.
  if (!Ed.FDropTarget) {
    Ed.FDropTarget = new TRVDropTarget(&Ed);
    Ed.FDropTarget->AddRef();
  }
  TRVDropTarget* target = Ed.FDropTarget;
  Check("dropped at the end", [&] {
    D().SetSelectionBounds(1, 0, 1, 1);
    D().State.Include(rvstCanDragDropDeleteSelection);
    IRVDropSource* made = nullptr;
    Integer ok = 0;
    ASSERT_TRUE(D().CreateDropSourceForDrag(made, ok) && D().FDropSource);
    TRVDropSource* source = D().FDropSource;
    source->AddRef();
    D().CreateDragDropCaretInfo();
    const Integer last = D().ItemCount() - 1;
    D().SetDragDropCaret(last, D().GetOffsAfterItem(last));
    DWORD effect = static_cast<DWORD>(ok);
    target->Drop(source, 0, POINTL{0, 0}, &effect);
    D().ReleaseDropSource(effect == DROPEFFECT_MOVE && D().State.Contains(rvstCanDragDropDeleteSelection));
    source->Release();
  });
}

// A document built from the outside in: tables put into a cell before their own cells are filled,
// in a table that goes into the document last. Their notes and markers, at every depth, are
// numbered among the document's (those after the table on from them) as a fresh load numbers
// them.
TEST_F(NotesInTables, TablesFilledAfterGoingIntoACellNumberTheirNotes) {
  for (int depth : {1, 2, 3}) {
    SCOPED_TRACE("tables nested " + std::to_string(depth) + " deep in the outer one");
    Ed.Clear();
    D().AddNL(u"start", 0, 0);
    auto table = std::make_unique<TRVTableItemInfo>(1, 1, &D());
    TRVTableCellData* cell = table->GetCells(0, 0);
    cell->Clear();
    for (int i = 0; i < depth; ++i) {
      auto inner = std::make_unique<TRVTableItemInfo>(1, 1, cell);
      TRVTableCellData* innerCell = inner->GetCells(0, 0);
      innerCell->Clear();
      cell->AddItem(u"", std::move(inner));
      cell = innerCell;
    }
    AddListPara(*cell, u"z");
    cell->AddItem(u"", NewFootnoteItem(*cell, u"n", 0, true));
    D().AddItem(u"", std::move(table));
    AddNotedParagraphs(D(), 1);
    AddListPara(D(), u"y");
    Ed.Format();
    EXPECT_EQ(FreshLoadFault(Ed), "");
  }
}

// Tables built from the outside in, as above, so deep that the innermost cells lie at the walks'
// bound or one level past it: those at the bound number their note among the document's, those
// past it never do (their table waits for an announcement that does not reach that deep), and the
// notes around them are numbered as if it were not there.
TEST_F(NotesInTables, NotesNestedPastTheWalksBoundAreNeverNumbered) {
  for (const int levels : {RVMaxWalkedNesting, RVMaxWalkedNesting + 1}) {
    const bool reached = levels <= RVMaxWalkedNesting;
    SCOPED_TRACE("the innermost cells " + std::to_string(levels) + " levels down");
    Ed.Clear();
    AddNotedParagraphs(D(), 1);
    auto table = std::make_unique<TRVTableItemInfo>(1, 1, &D());
    TRVTableCellData* cell = table->GetCells(0, 0);
    cell->Clear();
    for (int level = 1; level < levels; ++level) {
      auto inner = std::make_unique<TRVTableItemInfo>(1, 1, cell);
      TRVTableCellData* innerCell = inner->GetCells(0, 0);
      innerCell->Clear();
      cell->AddItem(u"", std::move(inner));
      cell = innerCell;
    }
    AddNotedParagraphs(*cell, 1, u"deep");
    TCustomRVItemInfo* deep = cell->GetItem(cell->ItemCount() - 1);
    D().AddItem(u"", std::move(table));
    AddNotedParagraphs(D(), 1, u"after");
    TCustomRVItemInfo* after = D().GetItem(D().ItemCount() - 1);
    Ed.Format();
    TRVSeqList* notes = D().GetSeqList(false);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->IndexOf(deep) >= 0, reached);
    EXPECT_EQ(notes->Count(), reached ? 3 : 2);
    EXPECT_EQ(static_cast<TRVSeqItemInfo*>(after)->Counter, reached ? 3 : 2);
    Ed.Clear();
  }
}

// A paragraph break typed into a numbered line that holds the document's width (a paragraph
// that does not wrap), where the line before holds the same width: the full format asked for
// formats only the edited paragraphs (the document keeps its width), and the numbered paragraphs
// after them, renumbered, must still be laid out.
TEST_F(NotesInTables, APartialFormatAfterAFullOneWasAskedForLaysOutTheNumbersAfterIt) {
  std::u16string line;
  for (int i = 0; i < 20; ++i) line += u"lorem ipsum ";
  // Two numbered lines of the same text, then seven more numbered paragraphs.
  AddListPara(D(), line, 5);
  AddListPara(D(), line, 5);
  for (int i = 0; i < 7; ++i) AddListPara(D(), u"y");
  Ed.Format();
  ASSERT_GT(D().DocumentWidth, 600);
  Check("a paragraph break in the line", [&] {
    Ed.SetSelectionBounds(3, 10, 3, 10);
    Ed.InsertText(u"\r\n", false);
  });
}

// No table: a paste that formats the whole document (the block restyles the head of the line
// that holds the document's width, which another line holds too) renumbers the notes after it,
// and must record their range for its undo and redo, which format only what their records name.
TEST_F(NotesInTables, APasteThatFormatsTheWholeDocumentRecordsTheNotesItRenumbered) {
  D().AddItem(u"", NewPictureItem(D(), 800, 20, 2, false));
  D().AddItem(u"", NewPictureItem(D(), 800, 20, 2, false));
  AddNotedParagraphs(D(), 9);
  Ed.Format();
  const std::string rvf = BlockRVF([](TRVEditRVData& d) {
    d.AddNL(u"a", 0, 0);
    d.AddItem(u"", NewFootnoteItem(d, u"n", 0, true));
    d.AddNL(u"b", 0, 0);
  });
  const Int64 formats = RVGetFullFormatCount();
  Check("pasted before the second picture", [&] {
    ASSERT_TRUE(Paste(1, 0, rvf));
  });
  EXPECT_GT(RVGetFullFormatCount(), formats);
}

// A deletion that takes a bulleted paragraph and numbered ones: the numbered paragraph after it
// becomes "1." from "10." The markers after a deletion are searched from before the first marker
// it took, of whatever list (counted from the first numbered one, the search started past the
// one left).
TEST_F(NotesInTables, ADeletionFromABulletedParagraphLaysOutTheNumbersAfterIt) {
  D().AddNL(u"start", 0, 0);
  D().AddItem(u"", NewMarkerItem(D(), 0));
  D().AddNL(u"bullet", 0, -1);
  for (int i = 0; i < 10; ++i) AddListPara(D(), u"y");
  Ed.Format();
  Check("from the end of the first line to the ninth number", [&] {
    Ed.SetSelectionBounds(0, EndOfStart(), 20, 2);
    Ed.DeleteSelection();
  });
}

// The notes before a table deleted up to the table, which stands where the deletion was: its
// notes are numbered 1 and 2 instead of 10 and 11, though the deletion formats its own paragraph
// (the table's) at the document's level only.
TEST_F(NotesInTables, ADeletionUpToATableLaysOutTheNumbersInIt) {
  D().AddNL(u"start", 0, 0);
  AddNotedParagraphs(D(), 9);
  D().AddItem(u"", NewTable(D()));
  D().AddNL(u"end", 0, 0);
  Ed.Format();
  Check("from the first note's paragraph to the table", [&] {
    Ed.SetSelectionBounds(1, 1, 19, 0);
    Ed.DeleteSelection();
  });
}

// A bulleted paragraph pasted into an empty line of a numbered list: its marker replaces the
// line's numbered one, and the last number of the list goes from "10." to "9.".
TEST_F(NotesInTables, AMarkerPastedOverAnEmptyListLineLaysOutTheNumbersAfterIt) {
  AddListPara(D(), u"y");
  AddListPara(D(), u"");
  for (int i = 0; i < 8; ++i) AddListPara(D(), u"y");
  Ed.Format();
  const std::string rvf = BlockRVF([](TRVEditRVData& d) {
    d.AddItem(u"", NewMarkerItem(d, 0));
    d.AddNL(u"b", 0, -1);
  });
  Check("pasted into the empty line", [&] {
    ASSERT_TRUE(Paste(3, 1, rvf));
  });
}

// A paragraph or text style applied over a table goes through its cells one by one, each in a
// hidden editor for a while: the notes and markers of a cell keep their numbers among the
// document's there (they were numbered from 1 in the hidden editor and kept those numbers).
TEST_F(NotesInTables, AStyleAppliedOverATableKeepsTheNumbersInItsCells) {
  D().AddNL(u"start", 0, 0);
  AddNotedParagraphs(D(), 9);
  for (int i = 0; i < 9; ++i) AddListPara(D(), u"y");
  D().AddItem(u"", NewTable(D()));
  D().AddNL(u"end", 0, 0);
  Ed.Format();
  auto numbers = [&] {
    std::vector<Integer> shown;
    for (const TNumberedItem& n : NumberedItems(D())) shown.push_back(n.Counter);
    return shown;
  };
  const std::vector<Integer> before = numbers();
  ASSERT_EQ(FreshLoadFault(Ed), "");
  ASSERT_EQ(before.back(), 11);
  const struct {
    const char* Name;
    std::function<void()> Apply;
  } styles[] = {{"paragraph style", [&] { Ed.ApplyParaStyle(2); }}, {"text style", [&] { Ed.ApplyTextStyle(3); }}};
  for (const auto& k : styles) {
    SCOPED_TRACE(k.Name);
    Ed.SelectAll();
    k.Apply();
    EXPECT_EQ(numbers(), before);
    Ed.Undo();
    EXPECT_EQ(numbers(), before);
    Ed.Redo();
    EXPECT_EQ(numbers(), before);
    EXPECT_EQ(FreshLoadFault(Ed), "");
  }
}

// An edit in a cell editor renumbers the notes after it, in the cell and after the table: the
// notes later in the same cell (here "10" that becomes "9") are laid out again too, after the
// edit, its undo and its redo (the root's layout of the table does not lay out the edited cell's
// document).
TEST_F(NotesInTables, AnEditInACellEditorLaysOutTheNumbersAfterItInTheCell) {
  Ed.HandleNeeded();
  using TEdit = std::function<void(TCustomVazeVedaEdit&)>;
  const struct {
    const char* Name;
    TEdit Edit;
  } cases[] = {
      {"a note deleted",
       [](TCustomVazeVedaEdit& e) {
         e.SetSelectionBounds(2, 0, 2, 1);
         e.DeleteSelection();
       }},
      {"a column of the table in the cell deleted",
       [](TCustomVazeVedaEdit& e) {
         auto* inner = dynamic_cast<TRVTableItemInfo*>(e.EditData()->GetItem(0));
         ASSERT_TRUE(inner);
         Integer data = 0;
         e.BeginItemModify(0, data);
         inner->DeleteCols(0, 1, true, false);
         e.EndItemModify(0, data);
         e.Change();
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    Ed.Clear();
    D().UndoList->Clear();
    D().RedoList->Clear();
    // Notes 1 to 7, a 1x1 table whose cell holds a 1x2 table (note 8 in its first cell), "a" with
    // note 9 and "z" with note 10, then note 11 after the table.
    AddNotedParagraphs(D(), 7);
    auto outer = std::make_unique<TRVTableItemInfo>(1, 1, &D());
    TRVTableCellData* cell = outer->GetCells(0, 0);
    cell->Clear();
    auto inner = std::make_unique<TRVTableItemInfo>(1, 2, cell);
    for (Integer c = 0; c < 2; ++c) inner->GetCells(0, c)->Clear();
    AddNotedParagraphs(*inner->GetCells(0, 0), 1, u"n");
    inner->GetCells(0, 1)->AddNL(u"b", 0, 0);
    cell->AddItem(u"", std::move(inner));
    AddNotedParagraphs(*cell, 1, u"a");
    AddNotedParagraphs(*cell, 1, u"z");
    TRVTableItemInfo* table = outer.get();
    D().AddItem(u"", std::move(outer));
    AddNotedParagraphs(D(), 1, u"after");
    Ed.Format();
    ASSERT_EQ(FreshLoadFault(Ed), "") << "as built";
    table->EditCell(0, 0);
    auto* editor = table->FInplaceEditor;
    ASSERT_TRUE(editor);
    k.Edit(*editor);
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after the edit";
    Ed.Undo();
    Application()->ProcessMessages();
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after undo";
    Ed.Redo();
    Application()->ProcessMessages();
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after redo";
    table->DestroyInplace(true);
  }
}

// A note or a list marker taken out by Backspace in the cell of a table nested (one or two
// levels) in the first cell of a 1x2 table: the number in the outer row's other cell goes from
// "10" to "9", narrower, and the outer table's columns share its width anew. After the removal,
// its undo and its redo, asked of the innermost cell editor or of the root with the editors
// closed, every table at every depth is laid out as a fresh load lays it out (the root's layout
// of the renewed numbers once measured the nested table at its minimum from before the undo).
TEST_F(NotesInTables, ARemovalInANestedCellLaysOutEveryTableAsAFreshLoadWhenUndone) {
  Ed.HandleNeeded();
  const struct {
    const char* Name;
    bool Marker;
    bool FromRoot;
    int Depth;
  } cases[] = {
      {"a note, undone in the cell editor", false, false, 1},
      {"a note, undone from the root", false, true, 1},
      {"a list marker, undone in the cell editor", true, false, 1},
      {"a list marker, undone from the root", true, true, 1},
      {"a note two levels down, undone in the cell editor", false, false, 2},
      {"a list marker two levels down, undone from the root", true, true, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    Ed.Clear();
    D().UndoList->Clear();
    D().RedoList->Clear();
    // Eight notes or numbered lines, then the table: the ninth in the innermost cell, the tenth
    // in the outer row's second cell.
    auto numbered = [&](TCustomRVData& Data, int Count, const std::u16string& Text) {
      if (k.Marker)
        for (int i = 0; i < Count; ++i) AddListPara(Data, Text);
      else
        AddNotedParagraphs(Data, Count, Text);
    };
    numbered(D(), 8, u"x");
    auto outer = std::make_unique<TRVTableItemInfo>(1, 2, &D());
    TRVTableCellData* host = outer->GetCells(0, 0);
    for (int depth = 0; depth < k.Depth; ++depth) {
      host->Clear();
      auto nested = std::make_unique<TRVTableItemInfo>(1, 1, host);
      TRVTableCellData* inner = nested->GetCells(0, 0);
      host->AddItem(u"", std::move(nested));
      host = inner;
    }
    host->Clear();
    numbered(*host, 1, u"a");
    outer->GetCells(0, 1)->Clear();
    numbered(*outer->GetCells(0, 1), 1, u"b");
    TRVTableItemInfo* table = outer.get();
    D().AddItem(u"", std::move(outer));
    D().AddNL(u"end", 0, 0);
    Ed.Format();
    ASSERT_EQ(FreshLoadFault(Ed), "") << "as built";
    // The editors down the chain, each on its table's only cell but the outer row's first.
    TRVTableItemInfo* t = table;
    table->EditCell(0, 0);
    for (int depth = 0; depth < k.Depth; ++depth) {
      ASSERT_TRUE(t->FInplaceEditor);
      t = dynamic_cast<TRVTableItemInfo*>(t->FInplaceEditor->RVData->GetItem(0));
      ASSERT_TRUE(t);
      t->EditCell(0, 0);
    }
    TCustomVazeVedaEdit* editor = t->FInplaceEditor;
    ASSERT_TRUE(editor);
    // After the note, or before the text after the marker.
    TCustomRVFormattedData* d = editor->RVData;
    const Integer at = k.Marker ? d->GetOffsBeforeItem(1) : d->GetOffsAfterItem(1);
    d->SetSelectionBounds(1, at, 1, at);
    TableSendKey(editor, VK_BACK);
    ASSERT_TRUE(NumberedItems(*d).empty()) << DescribeItems(*d);
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after the removal";
    for (const bool undo : {true, false}) {
      if (k.FromRoot) {
        table->DestroyInplace(true);
        undo ? Ed.Undo() : Ed.Redo();
      } else {
        undo ? editor->Undo() : editor->Redo();
      }
      Application()->ProcessMessages();
      EXPECT_EQ(FreshLoadFault(Ed), "") << (undo ? "after undo" : "after redo");
    }
    table->DestroyInplace(true);
    EXPECT_EQ(FreshLoadFault(Ed), "") << "the editors closed";
  }
}

// List markers taken from paragraphs, or given another list, renumber the markers after them,
// some of them in a table between the paragraphs changed: the change formats all the paragraphs,
// and its undo and its redo lay out that table too ("10." and "8." differ in width).
TEST_F(NotesInTables, AListChangedOverATableLaysOutTheNumbersInIt) {
  const struct {
    const char* Name;
    TRVParaListOperation Operation;
  } cases[] = {{"markers removed", rvplopRemove}, {"bullets given", rvplopChange}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    Ed.Clear();
    D().UndoList->Clear();
    D().RedoList->Clear();
    // Nine numbered paragraphs, plain ones, a table whose second cell holds the tenth, "end".
    D().AddNL(u"start", 0, 0);
    for (int i = 0; i < 9; ++i) AddListPara(D(), u"y");
    for (int i = 0; i < 3; ++i) D().AddNL(u"plain", 0, 0);
    auto table = std::make_unique<TRVTableItemInfo>(1, 2, &D());
    table->GetCells(0, 0)->Clear();
    table->GetCells(0, 0)->AddNL(u"c", 0, 0);
    table->GetCells(0, 1)->Clear();
    AddListPara(*table->GetCells(0, 1), u"z");
    D().AddItem(u"", std::move(table));
    D().AddNL(u"end", 0, 0);
    Ed.Format();
    // From "end" back to the eighth numbered paragraph.
    const Integer last = D().ItemCount() - 1;
    Ed.SetSelectionBounds(last, D().GetOffsAfterItem(last), 15, D().GetOffsBeforeItem(15));
    const std::vector<TNumberedItem> before = NumberedItems(D());
    D().ApplyListStyle(0, 0, 1, false, false, k.Operation);
    EXPECT_TRUE(SomethingRenumbered(before, NumberedItems(D())));
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after the change";
    Ed.Undo();
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after undo";
    Ed.Redo();
    EXPECT_EQ(FreshLoadFault(Ed), "") << "after redo";
  }
}

}  // namespace
