// Tables as plain text: the whole table with its separators (covered slots keep theirs), a cell
// selection, the table inside a document written by the text writers (UTF-16, 8 bits, a file that
// iconv reads), the selection copied as text, the odd byte count refused, and random grids whose
// text is the cells' texts joined by the separator rule, also with a cell open in the cell editor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Classes.h"
#include "Forms.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVIOServices.h"
#include "RVTextSave.h"
#include "RVUni.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "engine/tables/TableTestDocs.h"

namespace {

std::u16string TableTextUtf16(const std::string& bytes) {
  std::u16string s(bytes.size() / 2, u'\0');
  memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

std::string TableTextUtf8(const std::u16string& s) {
  std::string r;
  for (char16_t ch : s) r += static_cast<char>(ch);
  return r;
}

class TableTextTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Editor->SetBounds(0, 0, 640, 400);
  }
  // A table of Rows x Cols with Setup applied to the grid, then texts given in reading order of
  // the cells that remain, put into the editor's document between "p1" and "p2".
  TRVTableItemInfo* Table(Integer Rows, Integer Cols, const std::vector<std::u16string>& Texts,
                          const std::function<void(TRVTableRows*)>& Setup = {}) {
    EditDoc()->AddNL(u"p1", 0, 0);
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, EditDoc());
    if (Setup) Setup(table->Rows());
    size_t k = 0;
    for (Integer r = 0; r < Rows; ++r)
      for (Integer c = 0; c < Cols; ++c)
        if (TRVTableCellData* cell = table->GetCells(r, c); cell && k < Texts.size()) SetCellText(cell, Texts[k++]);
    TRVTableItemInfo* raw = table.get();
    EditDoc()->AddItem(u"", std::move(table));
    EditDoc()->AddNL(u"p2", 0, 0);
    Editor->Format();
    return raw;
  }
  static std::u16string AsText(TRVTableItemInfo* T) {
    TRVTextSavingData data;
    return T->AsText(nullptr, -1, u"", &data);
  }
  static std::u16string SelectionText(TRVTableItemInfo* T) {
    TRVTextSavingData data;
    TRVMemoryStream ms;
    T->SaveTextSelectionW(ms, nullptr, &data);
    return TableTextUtf16(ms.Bytes());
  }
};

TEST_F(TableTextTest, TheWholeTable) {
  struct TCase {
    const char* Name;
    Integer Rows, Cols;
    std::vector<std::u16string> Texts;
    std::function<void(TRVTableRows*)> Setup;
    std::u16string ColSep, RowSep, Expected;
  };
  const std::vector<TCase> cases = {
      {"2 x 3, default separators", 2, 3, {u"a", u"b", u"c", u"d", u"e", u"f"}, {}, u"\r\n", u"\r\n",
       u"a\r\nb\r\nc\r\nd\r\ne\r\nf"},
      {"a covered slot keeps its separator", 2, 3, {u"a", u"c", u"d", u"e", u"f"},
       [](TRVTableRows* g) { g->MergeCells(0, 0, 2, 1, false, false); }, u"\t", u"\r\n", u"a\t\tc\r\nd\te\tf"},
      {"a cell over two rows", 2, 2, {u"a", u"b", u"d"},
       [](TRVTableRows* g) { g->MergeCells(0, 0, 1, 2, false, false); }, u"|", u"/", u"a|b/|d"},
      {"empty cells", 2, 2, {}, {}, u"\t", u"\r\n", u"\t\r\n\t"},
      {"separators of any length", 1, 2, {u"x", u"y"}, {}, u" -- ", u"#", u"x -- y"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    EditDoc()->Clear();
    TRVTableItemInfo* t = Table(k.Rows, k.Cols, k.Texts, k.Setup);
    t->SetTextColSeparator(k.ColSep);
    t->SetTextRowSeparator(k.RowSep);
    EXPECT_EQ(AsText(t), k.Expected);
  }
}

TEST_F(TableTextTest, ACellWritesItsWholeDocument) {
  TRVTableItemInfo* t = Table(1, 2, {u"a", u"b"});
  TRVTableCellData* cell = t->GetCells(0, 0);
  cell->AddNL(u"second", 0, 0);
  cell->AddNL(u" line", 0, -1);
  // A nested table writes its own text inside the cell's.
  auto inner = std::make_unique<TRVTableItemInfo>(1, 2, t->GetCells(0, 1));
  SetCellText(inner->GetCells(0, 0), u"i1");
  SetCellText(inner->GetCells(0, 1), u"i2");
  inner->SetTextColSeparator(u"+");
  t->GetCells(0, 1)->AddItem(u"", std::move(inner));
  t->SetTextColSeparator(u"|");
  EXPECT_EQ(AsText(t), u"a\r\nsecond line|b\r\ni1+i2");
  // A text selection inside a cell does not narrow the cell's contribution.
  cell->SetSelectionBounds(0, 1, 0, 1);
  EXPECT_EQ(AsText(t), u"a\r\nsecond line|b\r\ni1+i2");
}

TEST_F(TableTextTest, TheEditedCellGivesItsEditorsText) {
  TRVTableItemInfo* t = Table(1, 2, {u"a", u"b"});
  // While the cell editor is open its document holds the cell's items: what is typed there
  // belongs to the table's text.
  t->EditCell(0, 1);
  Integer r = -1, c = -1;
  TCustomVazeVedaEdit* cellEditor = t->GetEditedCell(r, c);
  ASSERT_NE(cellEditor, nullptr);
  cellEditor->InsertText(u"xy", false);
  EXPECT_EQ(AsText(t), u"a\r\nxyb");
  t->Select(0, 0, 0, 1);
  EXPECT_EQ(SelectionText(t), u"a\r\nxyb\r\n");
  t->DestroyInplace(true);
  Application()->ProcessMessages();
}

TEST_F(TableTextTest, ATableWithoutRowsGivesNothing) {
  auto t = std::make_unique<TRVTableItemInfo>(1, 1, EditDoc());
  t->Rows()->DeleteRowsAt(0, 1);
  ASSERT_EQ(t->RowCount(), 0);
  EXPECT_EQ(AsText(t.get()), u"");
  EXPECT_EQ(SelectionText(t.get()), u"");
}

TEST_F(TableTextTest, SelectedCells) {
  struct TCase {
    const char* Name;
    Integer Row, Col, RowOffs, ColOffs;
    std::u16string ColSep, RowSep, Expected;
  };
  // A 2 x 3 table a b c / d e f.
  const std::vector<TCase> cases = {
      {"a column: no column separator", 0, 1, 1, 0, u"\r\n", u"\r\n", u"b\r\ne\r\n"},
      {"a row", 0, 0, 0, 1, u"\t", u"\r\n", u"a\tb\r\n"},
      {"a block, backwards", 1, 2, -1, -1, u"\t", u"\r\n", u"b\tc\r\ne\tf\r\n"},
      {"one cell", 1, 0, 0, 0, u"\t", u"|", u"d|"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    EditDoc()->Clear();
    TRVTableItemInfo* t = Table(2, 3, {u"a", u"b", u"c", u"d", u"e", u"f"});
    t->SetTextColSeparator(k.ColSep);
    t->SetTextRowSeparator(k.RowSep);
    t->Select(k.Row, k.Col, k.RowOffs, k.ColOffs);
    EXPECT_EQ(SelectionText(t), k.Expected);
  }
  // Without a selection nothing is selected.
  EditDoc()->Clear();
  EXPECT_EQ(SelectionText(Table(2, 2, {u"a", u"b", u"c", u"d"})), u"");
}

TEST_F(TableTextTest, AMergedCellOverlappingTheSelectionIsWrittenOnce) {
  // a spans (0, 0)-(0, 1) over c and d.
  TRVTableItemInfo* t =
      Table(2, 2, {u"a", u"c", u"d"}, [](TRVTableRows* g) { g->MergeCells(0, 0, 2, 1, false, false); });
  t->SetTextColSeparator(u"\t");
  t->Select(1, 1, 0, 0);
  EXPECT_EQ(SelectionText(t), u"d\r\n");
  // Column 1 from the top meets a, whose span widens the rectangle over c.
  t->Select(0, 1, 1, 0);
  EXPECT_EQ(SelectionText(t), u"a\r\nc\td\r\n");
}

TEST_F(TableTextTest, AnOddByteCountIsRefused) {
  TRVTableItemInfo* t = Table(1, 1, {u"a"});
  // A writer of cells that leaves half a character behind, in place while the guard lives.
  struct TOddWriter {
    TRVWritingHooks& Hooks = RVWritingHooks();
    decltype(TRVWritingHooks::DoSaveTextToStreamW) Saved = Hooks.DoSaveTextToStreamW;
    TOddWriter() {
      Hooks.DoSaveTextToStreamW = [](TCustomRVData*, TStream& Stream, bool, bool, TRVTextSavingData*) {
        const char b = 'x';
        Stream.WriteBuffer(&b, 1);
        return true;
      };
    }
    ~TOddWriter() { Hooks.DoSaveTextToStreamW = Saved; }
  };
  {
    TOddWriter odd;
    try {
      AsText(t);
      ADD_FAILURE() << "no error";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), u"Can't perform Unicode operation");
    }
  }
  EXPECT_EQ(AsText(t), u"a");
}

// ---- through the document's writers

TEST_F(TableTextTest, TheTableInADocument) {
  TRVTableItemInfo* t = Table(2, 2, {u"a", u"b", u"c", u"\u00E9"});
  t->SetTextColSeparator(u"\t");
  const std::u16string expected = u"p1\r\na\tb\r\nc\t\u00E9\r\np2";
  TRVMemoryStream w;
  ASSERT_TRUE(Editor->SaveTextToStreamW(u"", w, 80, false, false, false));
  EXPECT_EQ(TableTextUtf16(w.Bytes()), expected);
  // 8 bits in the code page asked for.
  TRVMemoryStream a;
  ASSERT_TRUE(EditDoc()->SaveTextToStreamA(u"", a, 80, false, false, 1252, true));
  EXPECT_EQ(a.Bytes(), "p1\r\na\tb\r\nc\t\xE9\r\np2");
  // A UTF-16 file without a mark, read by iconv.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("table-text-" + std::to_string(getpid()) + ".txt")).string();
  {
    TFileStream f(RVStringToUnicode(UnicodeString(path.begin(), path.end())), fmCreate);
    ASSERT_TRUE(Editor->SaveTextToStreamW(u"", f, 80, false, false, false));
  }
  const std::string utf8 = RunTool("iconv -f UTF-16LE -t UTF-8 '" + path + "' 2>/dev/null");
  std::filesystem::remove(path);
  if (utf8.empty()) GTEST_SKIP() << "iconv is not available";
  EXPECT_EQ(utf8, "p1\r\na\tb\r\nc\t\xC3\xA9\r\np2");
}

TEST_F(TableTextTest, ACellSelectionCopiedAsText) {
  TRVTableItemInfo* t = Table(3, 3, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"});
  t->SetTextColSeparator(u"\t");
  t->Select(1, 1, 1, 1);
  ASSERT_EQ(EditDoc()->PartialSelectedItem(), t);
  EXPECT_EQ(Editor->GetSelTextW(), u"e\tf\r\nh\ti\r\n");
  TRVMemoryStream ms;
  ASSERT_TRUE(Editor->SaveTextToStreamW(u"", ms, 80, true, false, false));
  EXPECT_EQ(TableTextUtf16(ms.Bytes()), u"e\tf\r\nh\ti\r\n");
}

// ---- random grids

TEST_F(TableTextTest, RandomGridsJoinTheCellTextsByTheRule) {
  std::mt19937 rng(20261213);
  auto pick = [&](Integer n) { return static_cast<Integer>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    EditDoc()->Clear();
    const Integer rows = 1 + pick(4), cols = 1 + pick(4);
    TRVTableItemInfo* t = Table(rows, cols, {}, [&](TRVTableRows* g) { TableMergeAtRandom(g, pick, 3); });
    // Cells of one or two paragraphs, some with a nested table.
    std::vector<std::vector<std::u16string>> texts(rows, std::vector<std::u16string>(cols));
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c) {
        TRVTableCellData* cell = t->GetCells(r, c);
        if (!cell) continue;
        std::u16string s = u"r" + std::u16string(1, char16_t(u'0' + r)) + u"c" + std::u16string(1, char16_t(u'0' + c));
        SetCellText(cell, s);
        if (pick(3) == 0) {
          cell->AddNL(u"more", 0, 0);
          s += u"\r\nmore";
        }
        if (pick(4) == 0) {
          auto inner = std::make_unique<TRVTableItemInfo>(1, 2, cell);
          SetCellText(inner->GetCells(0, 0), u"x");
          SetCellText(inner->GetCells(0, 1), u"y");
          cell->AddItem(u"", std::move(inner));
          s += u"\r\nx\r\ny";
        }
        texts[r][c] = s;
      }
    t->SetTextColSeparator(u"\t");
    t->SetTextRowSeparator(u"\n");
    auto expected = [&] {
      std::u16string all;
      for (Integer r = 0; r < rows; ++r) {
        for (Integer c = 0; c < cols; ++c) all += texts[r][c] + (c + 1 < cols ? u"\t" : u"");
        if (r + 1 < rows) all += u"\n";
      }
      return all;
    };
    EXPECT_EQ(AsText(t), expected()) << TableTextUtf8(AsText(t));
    // A random cell open in the cell editor, a character typed at its start: the cell's text is
    // its editor's.
    Integer er = pick(rows), ec = pick(cols);
    while (!t->GetCells(er, ec)) er = pick(rows), ec = pick(cols);
    t->EditCell(er, ec);
    Integer r1 = -1, c1 = -1;
    TCustomVazeVedaEdit* cellEditor = t->GetEditedCell(r1, c1);
    ASSERT_NE(cellEditor, nullptr);
    ASSERT_EQ(std::make_pair(r1, c1), std::make_pair(er, ec));
    cellEditor->InsertText(u"#", false);
    texts[er][ec] = u"#" + texts[er][ec];
    EXPECT_EQ(AsText(t), expected()) << TableTextUtf8(AsText(t));
    // A random selection (the cell editor closes for it, its typing kept): the selected cells of
    // each row, joined the same way.
    const Integer r0 = pick(rows), c0 = pick(cols);
    t->Select(r0, c0, pick(rows) - r0, pick(cols) - c0);
    std::u16string selected;
    for (Integer r = 0; r < rows; ++r) {
      std::u16string line;
      bool any = false;
      for (Integer c = 0; c < cols; ++c)
        if (t->GetCells(r, c) && t->IsCellSelected(r, c)) {
          if (any) line += u"\t";
          line += texts[r][c];
          any = true;
        }
      if (any) selected += line + u"\n";
    }
    EXPECT_EQ(SelectionText(t), selected);
    t->DestroyInplace(true);
    Application()->ProcessMessages();
  }
}

}  // namespace
