// Tables read from RTF: rows with differing boundaries laid onto one grid, merged cells, nested
// tables, tables ended by their last row or by the end of the input, the properties derived from
// all rows, malformed row definitions, and random tables written by a generator of the test.
// Lengths in pixels at 96 dpi: 15 twips a pixel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Classes.h"
#include "GuiApplication.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVRTFImport.h"
#include "RVRTFImportTables.h"
#include "RVRTFProps.h"
#include "RVRTFWriter.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "ToolOutput.h"
#include "VazeVeda.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

class TTableImportRoot : public TTestFormattedData {
 public:
  explicit TTableImportRoot(TRVStyle* style) : TTestFormattedData(style) { Flags = {rvflRoot}; }
};

struct TLoaded {
  TRVStyle Style;
  TTableImportRoot Doc{&Style};
  TRVRTFReaderProperties Props{&Doc};
  TRVRTFErrorCode Result = rtf_ec_OK;
};

std::unique_ptr<TLoaded> LoadTables(const std::string& rtf, bool ignoreTables = false) {
  auto l = std::make_unique<TLoaded>();
  l->Props.SetIgnoreTables(ignoreTables);
  TMemoryStream ms;
  ms.WriteString(rtf);
  ms.SetPosition(0);
  l->Result = l->Props.ReadFromStream(ms, &l->Doc, false);
  return l;
}

TRVTableItemInfo* TableAt(TCustomRVData& doc, Integer n) {
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (doc.GetItem(i)->StyleNo == -60 && n-- == 0) return static_cast<TRVTableItemInfo*>(doc.GetItem(i));
  return nullptr;
}

Integer TableCount(TCustomRVData& doc) {
  Integer n = 0;
  for (Integer i = 0; i < doc.ItemCount(); ++i) n += doc.GetItem(i)->StyleNo == -60;
  return n;
}

// Every text of a document, tables and their cells included, in order.
void CollectTexts(TCustomRVData& doc, std::vector<std::u16string>& out) {
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = doc.GetItem(i);
    if (item->StyleNo == -60) {
      auto* t = static_cast<TRVTableItemInfo*>(item);
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->Cells(r, c)) CollectTexts(*cell, out);
    } else if (item->StyleNo >= 0 && !doc.GetItemTextW(i).empty()) {
      out.push_back(doc.GetItemTextW(i));
    }
  }
}

std::u16string CellText(TRVTableItemInfo* t, Integer r, Integer c) {
  std::vector<std::u16string> texts;
  CollectTexts(*t->Cells(r, c), texts);
  std::u16string s;
  for (const auto& x : texts) s += x;
  return s;
}

// Every slot is covered by exactly one cell, every span lies inside the grid; in nested tables too.
::testing::AssertionResult GridConsistent(TRVTableItemInfo* t) {
  const Integer rows = t->RowCount(), cols = t->ColCount();
  std::vector<Integer> cover(static_cast<size_t>(rows * cols), 0);
  for (Integer r = 0; r < rows; ++r) {
    if (t->Rows()->Get(r)->Count() != cols) return ::testing::AssertionFailure() << "row " << r << " slot count";
    for (Integer c = 0; c < cols; ++c) {
      TRVTableCellData* cell = t->Cells(r, c);
      if (!cell) continue;
      if (cell->RowSpan() < 1 || cell->ColSpan() < 1 || r + cell->RowSpan() > rows || c + cell->ColSpan() > cols)
        return ::testing::AssertionFailure() << "span of (" << r << "," << c << ") leaves the grid";
      for (Integer rr = r; rr < r + cell->RowSpan(); ++rr)
        for (Integer cc = c; cc < c + cell->ColSpan(); ++cc) {
          if (rr != r || cc != c) {
            if (t->Cells(rr, cc)) return ::testing::AssertionFailure() << "covered slot holds a cell";
          }
          ++cover[static_cast<size_t>(rr * cols + cc)];
        }
      for (Integer i = 0; i < cell->ItemCount(); ++i)
        if (cell->GetItem(i)->StyleNo == -60) {
          auto res = GridConsistent(static_cast<TRVTableItemInfo*>(cell->GetItem(i)));
          if (!res) return res;
        }
    }
  }
  for (Integer k = 0; k < rows * cols; ++k)
    if (cover[static_cast<size_t>(k)] != 1) return ::testing::AssertionFailure() << "slot " << k << " covered "
                                                                                 << cover[static_cast<size_t>(k)];
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AllTablesConsistent(TCustomRVData& doc) {
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (doc.GetItem(i)->StyleNo == -60) {
      auto res = GridConsistent(static_cast<TRVTableItemInfo*>(doc.GetItem(i)));
      if (!res) return res;
    }
  return ::testing::AssertionSuccess();
}

std::string Row(const std::vector<int>& edges, const std::vector<std::string>& texts, const std::string& rowProps = "",
                const std::vector<std::string>& cellProps = {}) {
  std::string s = "\\trowd" + rowProps;
  for (size_t j = 0; j < edges.size(); ++j)
    s += (j < cellProps.size() ? cellProps[j] : std::string()) + "\\cellx" + std::to_string(edges[j]);
  s += "\\pard\\intbl ";
  for (const std::string& t : texts) s += t + "\\cell ";
  return s + "\\row\n";
}

std::string Doc(const std::string& body) { return "{\\rtf1\\ansi\n" + body + "\\pard\\par}"; }

TEST(RTFTableImport, RowsLaidOntoOneGrid) {
  struct TCase {
    const char* Name;
    std::string Rtf;
    Integer Rows, Cols;
    // Main cells expected: row, column, row span, column span, text.
    std::vector<std::tuple<Integer, Integer, Integer, Integer, std::u16string>> Cells;
  };
  const TCase cases[] = {
      {"equal rows", Doc(Row({1000, 2000}, {"a", "b"}) + Row({1000, 2000}, {"c", "d"})), 2, 2,
       {{0, 0, 1, 1, u"a"}, {0, 1, 1, 1, u"b"}, {1, 0, 1, 1, u"c"}, {1, 1, 1, 1, u"d"}}},
      {"split column", Doc(Row({1000, 2000}, {"a", "b"}) + Row({1000, 1500, 2000}, {"c", "d", "e"})), 2, 3,
       {{0, 0, 1, 1, u"a"}, {0, 1, 1, 2, u"b"}, {1, 0, 1, 1, u"c"}, {1, 1, 1, 1, u"d"}, {1, 2, 1, 1, u"e"}}},
      {"left-shifted row",
       Doc(Row({1000, 2000}, {"a", "b"}) + Row({1000, 2000}, {"c", "d"}) + Row({1000, 2000}, {"e", "f"}, "\\trleft-500")),
       3, 3, {{0, 0, 2, 1, u""}, {0, 1, 1, 1, u"a"}, {0, 2, 1, 1, u"b"}, {2, 0, 1, 2, u"e"}, {2, 2, 1, 1, u"f"}}},
      {"horizontal merge", Doc(Row({1000, 2000, 3000}, {"a", "", "c"}, "", {"\\clmgf", "\\clmrg"})), 1, 3,
       {{0, 0, 1, 2, u"a"}, {0, 2, 1, 1, u"c"}}},
      {"horizontal merge on a later row",
       Doc(Row({1000, 2000, 3000}, {"a", "b", "c"}) + Row({1000, 2000, 3000}, {"d", "", "f"}, "", {"\\clmgf", "\\clmrg"})),
       2, 3, {{1, 0, 1, 2, u"d"}, {1, 2, 1, 1, u"f"}}},
      {"vertical merge",
       Doc(Row({1000, 2000}, {"a", "b"}, "\\trrh400", {"\\clvmgf"}) + Row({1000, 2000}, {"", "d"}, "\\trrh400", {"\\clvmrg"})), 2,
       2, {{0, 0, 2, 1, u"a"}, {0, 1, 1, 1, u"b"}, {1, 1, 1, 1, u"d"}}},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    auto l = LoadTables(tc.Rtf);
    ASSERT_EQ(l->Result, rtf_ec_OK);
    ASSERT_EQ(TableCount(l->Doc), 1);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    ASSERT_TRUE(GridConsistent(t));
    EXPECT_EQ(t->RowCount(), tc.Rows);
    EXPECT_EQ(t->ColCount(), tc.Cols);
    for (const auto& [r, c, rs, cs, text] : tc.Cells) {
      TRVTableCellData* cell = t->Cells(r, c);
      ASSERT_NE(cell, nullptr) << r << "," << c;
      EXPECT_EQ(cell->RowSpan(), rs) << r << "," << c;
      EXPECT_EQ(cell->ColSpan(), cs) << r << "," << c;
      EXPECT_EQ(CellText(t, r, c), text) << r << "," << c;
    }
  }
}

// The grid as rows of its main cells, each "text", with ":n" for a span of n columns ("^n" for
// n rows); slots that cells of other slots cover are left out. Lines: only rows and columns in
// which a cell begins count, the lines of the grid that RTF can tell (spans over the others are
// counted without them); the count of such columns goes to *Lines.
std::vector<std::string> GridPicture(TRVTableItemInfo* t, Integer* Lines = nullptr) {
  // kept[c]: how many of columns 0 .. c - 1 count (likewise for rows).
  std::vector<Integer> keptCol(static_cast<size_t>(t->ColCount()) + 1, 0), keptRow(static_cast<size_t>(t->RowCount()) + 1, 0);
  for (Integer r = 0; r < t->RowCount(); ++r)
    for (Integer c = 0; c < t->ColCount(); ++c) {
      const bool counts = !Lines || t->Cells(r, c);
      keptRow[static_cast<size_t>(r) + 1] |= counts;
      keptCol[static_cast<size_t>(c) + 1] |= counts;
    }
  for (size_t k = 1; k < keptRow.size(); ++k) keptRow[k] += keptRow[k - 1];
  for (size_t k = 1; k < keptCol.size(); ++k) keptCol[k] += keptCol[k - 1];
  if (Lines) *Lines = keptCol.back();
  std::vector<std::string> rows;
  for (Integer r = 0; r < t->RowCount(); ++r) {
    if (keptRow[static_cast<size_t>(r) + 1] == keptRow[static_cast<size_t>(r)]) continue;
    std::string row;
    for (Integer c = 0; c < t->ColCount(); ++c) {
      TRVTableCellData* cell = t->Cells(r, c);
      if (!cell) continue;
      const std::u16string text = CellText(t, r, c);
      row += (row.empty() ? "" : " ") + std::string(text.begin(), text.end());
      const Integer cols = keptCol[static_cast<size_t>(c + cell->ColSpan())] - keptCol[static_cast<size_t>(c)];
      const Integer rs = keptRow[static_cast<size_t>(r + cell->RowSpan())] - keptRow[static_cast<size_t>(r)];
      if (cols > 1) row += ":" + std::to_string(cols);
      if (rs > 1) row += "^" + std::to_string(rs);
    }
    rows.push_back(row);
  }
  return rows;
}

// Rows (each ending "\row\n", as Row writes them) as the table of a document, or as a table
// nested in the only cell of an outer one.
std::string TableDoc(const std::string& Rows, bool Nested) {
  if (!Nested) return Doc(Rows);
  std::string inner;
  for (size_t at = 0, end; (end = Rows.find("\\row\n", at)) != std::string::npos; at = end + 5) {
    std::string row = Rows.substr(at, end - at);
    const size_t defEnd = row.find("\\pard\\intbl ");
    const std::string def = row.substr(0, defEnd);
    std::string cells = row.substr(defEnd + 12);
    for (size_t k; (k = cells.find("\\cell ")) != std::string::npos;) cells.replace(k, 6, "\\nestcell{}");
    inner += "\\pard\\intbl\\itap2 " + cells + "{\\*\\nesttableprops" + def + "\\nestrow}{\\nonesttables\\par}\n";
  }
  return Doc("\\trowd\\cellx9000\\pard\\intbl\\itap1 outer\\par\n" + inner + "\\pard\\intbl\\itap1\\cell\\row\n");
}

// Rows of a table, the column count of the grid they make and its picture.
struct TGridCase {
  const char* Name;
  std::string Rows;
  Integer Cols;
  std::vector<std::string> Grid;
};

// The one table of Doc (outermost), or the table nested in its only cell, with a sound grid.
TRVTableItemInfo* TheTable(TCustomRVData& Doc, bool Nested) {
  if (TableCount(Doc) != 1) {
    ADD_FAILURE() << TableCount(Doc) << " tables";
    return nullptr;
  }
  TRVTableItemInfo* t = TableAt(Doc, 0);
  EXPECT_TRUE(GridConsistent(t));
  if (!Nested) return t;
  EXPECT_EQ(t->RowCount(), 1);
  t = t->RowCount() > 0 && t->Cells(0, 0) ? TableAt(*t->Cells(0, 0), 0) : nullptr;
  EXPECT_NE(t, nullptr);
  return t;
}

// Reads the rows (outermost or nested) and checks the one table they make, its column count and
// its picture, as read from the file; our RTF of it reads back into the same grid lines and cells.
void ExpectGrid(const std::string& Rows, Integer Cols, const std::vector<std::string>& Grid) {
  RVEnsureGuiApplication();
  RVInstallRTFWriter();
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "outermost");
    const std::string rtf = TableDoc(Rows, nested);
    auto l = LoadTables(rtf);
    ASSERT_EQ(l->Result, rtf_ec_OK);
    TRVTableItemInfo* t = TheTable(l->Doc, nested);
    ASSERT_NE(t, nullptr) << rtf;
    EXPECT_EQ(t->ColCount(), Cols);
    EXPECT_EQ(GridPicture(t), Grid);
    Integer lines = 0, linesBack = 0;
    const std::vector<std::string> picture = GridPicture(t, &lines);
    TRVStyle style;
    RUrozEzad viewer, back;
    viewer.SetStyle(&style);
    back.SetStyle(&style);
    TBytesStream in(rtf);
    ASSERT_TRUE(viewer.LoadRTFFromStream(in));
    TRVMemoryStream saved;
    ASSERT_TRUE(viewer.SaveRTFToStream(saved, false));
    saved.SetPosition(0);
    ASSERT_TRUE(back.LoadRTFFromStream(saved));
    SCOPED_TRACE("read back from " + saved.Bytes());
    t = TheTable(*back.RVData, nested);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(GridPicture(t, &linesBack), picture);
    EXPECT_EQ(linesBack, lines);
  }
}

// Within a row every \cellx is a cell of its own, however close its boundary lies to the one
// before; boundaries of different rows still meet within a twip. The cells of other rows span
// the narrow columns as their boundaries say.
TEST(RTFTableImport, NarrowCellsKeepTheirColumns) {
  const TGridCase cases[] = {
      {"a cell one twip past the one before, the one before a twip short of the row above",
       Row({1005, 2010, 3016, 4020}, {"a", "b", "q1", "q2"}) + Row({1005, 2010, 3015, 3016, 4020}, {"c", "d", "q3", "", "q5"}),
       5, {"a b q1:2 q2", "c d q3  q5"}},
      {"two narrow cells", Row({1000, 2000, 3000}, {"a", "b", "c"}) + Row({1000, 1001, 1002, 2000, 3000}, {"d", "e", "f", "g", "h"}),
       5, {"a b:3 c", "d e f g h"}},
      {"three narrow cells",
       Row({1000, 2000}, {"a", "b"}) + Row({1000, 1001, 1002, 1003, 2000}, {"c", "d", "e", "f", "g"}), 5,
       {"a b:4", "c d e f g"}},
      {"a narrow cell in the first row", Row({1000, 1001, 2000}, {"a", "b", "c"}) + Row({1000, 2000}, {"d", "e"}), 3,
       {"a b c", "d e:2"}},
      {"a narrow first cell", Row({1000, 2000}, {"a", "b"}) + Row({1, 1000, 2000}, {"c", "d", "e"}), 3, {"a:2 b", "c d e"}},
      {"a narrow last cell", Row({1000, 2000}, {"a", "b"}) + Row({1000, 2000, 2001}, {"c", "d", "e"}), 3, {"a b ", "c d e"}},
      {"a cell of no width", Row({1000, 2000}, {"a", "b"}) + Row({1000, 1000, 2000}, {"c", "d", "e"}), 3, {"a b:2", "c d e"}},
      {"rows a twip apart", Row({1000, 2000}, {"a", "b"}) + Row({1001, 1999}, {"c", "d"}), 2, {"a b", "c d"}},
  };
  for (const TGridCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    ExpectGrid(tc.Rows, tc.Cols, tc.Grid);
  }
}

// A boundary equal to a grid line ends on that line, even where another lies within a twip of it.
// A cell merged down continues the cell above it when both edges lie within a few twips of those
// the row above gave that cell (a merge whose edges drift from row to row goes on), and takes its
// edges, the cells before it that would be left without a width moving along; otherwise it is an
// empty cell of its own row: cells of the row above are never joined, and a cell that only fills
// the grid is never continued. A cell merged across that ends no further right than the cell
// before it makes no line, in the first row as in any other.
TEST(RTFTableImport, GridLinesAndMergesDownAsTheFileMeansThem) {
  const std::vector<std::string> vf = {"\\clvmgf"}, vm = {"\\clvmrg"};
  const TGridCase cases[] = {
      {"a boundary equal to one line and a twip from another",
       Row({1000, 3002, 4000}, {"a", "wide", "z"}) + Row({1000, 3000, 3001, 3002, 4000}, {"b", "m", "", "", "y"}), 5,
       {"a wide:3 z", "b m   y"}},
      {"narrow columns under cells merged down",
       Row({1200, 1202, 2400, 3600}, {"a", "b", "c", "d"}, "", vf) +
           Row({1200, 1202, 2400, 3600}, {"", "e", "f", "g"}, "", vm) +
           Row({1200, 1201, 1202, 1800, 2400, 3600}, {"h", "i", "j", "k", "l", "m"}),
       6, {"a^2 b:2 c:2 d", "e:2 f:2 g", "h i j k l m"}},
      {"a continuation wider than the cell above",
       Row({1000, 2000}, {"a", "b"}, "", vf) + Row({2000}, {""}, "", vm), 2, {"a b", ":2"}},
      {"a continuation narrower than the cell above",
       Row({2000}, {"a"}, "", vf) + Row({1000, 2000}, {"", "c"}, "", vm), 2, {"a:2", "c"}},
      {"a continuation a twip off, chained",
       Row({1000}, {"a"}) + Row({1001}, {"b"}, "", vf) + Row({1002}, {""}, "", vm), 1, {"a", "b"}},
      {"a continuation a twip off beside a cell a twip wide",
       Row({1000, 1001}, {"a", "b"}) + Row({999, 1001}, {"c", "d"}, "", vf) + Row({999, 1000}, {"", "e"}, "", vm), 3,
       {"a:2 b", "c^2 d:2", "e "}},
      {"a continuation four twips off", Row({1000, 2000}, {"a", "b"}, "", vf) + Row({1004, 2000}, {"", "c"}, "", vm), 2,
       {"a^2 b", "c"}},
      {"continuations a few twips off either way",
       Row({1000, 2000}, {"a", "b"}, "", vf) + Row({1002, 2000}, {"", "c"}, "", vm) + Row({998, 2000}, {"", "d"}, "", vm),
       2, {"a^3 b", "c", "d"}},
      {"a continuation six twips off", Row({1000, 2000}, {"a", "b"}, "", vf) + Row({1006, 2000}, {"", "c"}, "", vm), 3,
       {"a b:2", ":2 c"}},
      {"a continuation with nothing above",
       Row({1000}, {"a"}) + Row({1000, 2000}, {"b", ""}, "", {"", "\\clvmrg"}), 2, {"a ", "b "}},
      {"a cell merged across and down",
       Row({1000, 2000, 3000}, {"a", "", "x"}, "", {"\\clvmgf\\clmgf", "\\clvmgf\\clmrg"}) +
           Row({1000, 2000, 3000}, {"", "", "y"}, "", {"\\clvmrg\\clmgf", "\\clvmrg\\clmrg"}),
       3, {"a:2^2 x", "y"}},
      {"a continuation whose edges drift row by row, each near the row above",
       Row({1000, 2000}, {"a", "b"}, "", vf) + Row({995, 2000}, {"", "c"}, "", vm) + Row({991, 2000}, {"", "d"}, "", vm),
       2, {"a^3 b", "c", "d"}},
      {"a drifting continuation beside one that keeps its edges",
       Row({1000, 2000, 3000}, {"a", "b", "x"}, "", {"\\clvmgf", "\\clvmgf"}) +
           Row({1000, 1996, 3000}, {"", "", "y"}, "", {"\\clvmrg", "\\clvmrg"}) +
           Row({1000, 1992, 3000}, {"", "", "z"}, "", {"\\clvmrg", "\\clvmrg"}),
       3, {"a^3 b^3 x", "y", "z"}},
      {"a continuation beside a cell of no width laid a twip right of its start",
       Row({985, 1994, 1994, 2054}, {"a", "b", "", "c"}, "", {"", "", "", "\\clvmgf"}) +
           Row({985, 1995, 1995, 2055}, {"d", "e", "f", ""}, "", {"", "", "", "\\clvmrg"}),
       4, {"a b  c^2", "d e f"}},
      {"a continuation beside two cells of no width, two twips off",
       Row({985, 1994, 1994, 1994, 2054}, {"a", "b", "", "", "c"}, "", {"", "", "", "", "\\clvmgf"}) +
           Row({985, 1996, 1996, 1996, 2056}, {"d", "e", "f", "g", ""}, "", {"", "", "", "", "\\clvmrg"}),
       5, {"a b   c^2", "d e f g"}},
      {"a continuation beside a cell two twips wide, two twips off",
       Row({985, 1994, 2054}, {"a", "b", "c"}, "", {"", "", "\\clvmgf"}) +
           Row({985, 1994, 1996, 2056}, {"d", "e", "f", ""}, "", {"", "", "", "\\clvmrg"}),
       4, {"a b:2 c^2", "d e f"}},
      {"the first row's merge across ending in a part of no width, continued a few twips short",
       Row({374, 501, 501}, {"a", "b", "c"}, "", {"", "\\clmgf", "\\clmrg"}) + Row({374, 496}, {"d", ""}, "", {"", "\\clvmrg"}), 2,
       {"a bc^2", "d"}},
      {"the first row's merge across ending in a part of no width, a row of its boundaries below",
       Row({374, 501, 501, 900}, {"a", "b", "c", "z"}, "", {"", "\\clmgf", "\\clmrg"}) + Row({374, 501, 900}, {"d", "e", "f"}),
       3, {"a bc z", "d e f"}},
      {"text no cell takes beside a cell merged across and down",
       Row({1000, 2000}, {"a", ""}, "", {"\\clvmgf\\clmgf", "\\clvmgf\\clmrg"}) +
           Row({1000, 2000, 1500}, {"", "", "p", "extra"}, "", {"\\clvmrg\\clmgf", "\\clvmrg\\clmrg", "\\clmrg"}),
       2, {"apextra:2"}},
  };
  for (const TGridCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    ExpectGrid(tc.Rows, tc.Cols, tc.Grid);
  }
}

TEST(RTFTableImport, VerticalMergeTakesBothRowHeights) {
  auto l = LoadTables(Doc(Row({1000, 2000}, {"a", "b"}, "\\trrh400", {"\\clvmgf"}) +
                          Row({1000, 2000}, {"", "c"}, "\\trrh-400", {"\\clvmrg"}) + Row({1000}, {"z"})));
  ASSERT_EQ(l->Result, rtf_ec_OK);
  TRVTableItemInfo* t = TableAt(l->Doc, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(GridConsistent(t));
  ASSERT_EQ(t->Cells(0, 0)->RowSpan(), 2);
  EXPECT_EQ(t->Cells(0, 0)->BestHeight(), 2 * l->Style.TwipsToUnits(400));
}

// A document's items in order, separated by spaces: texts as they are, a table as "<", its cells'
// items row by row separated by "|", and ">"; any other item as "*". Empty texts leave no mark.
std::string ItemsShape(TCustomRVData& doc) {
  std::string s;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = doc.GetItem(i);
    std::string part;
    if (item->StyleNo == -60) {
      auto* t = static_cast<TRVTableItemInfo*>(item);
      std::string cells;
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->Cells(r, c)) cells += (r + c > 0 ? "|" : "") + ItemsShape(*cell);
      part = "<" + cells + ">";
    } else if (item->StyleNo >= 0) {
      const std::u16string text = doc.GetItemTextW(i);
      part.assign(text.begin(), text.end());
    } else {
      part = "*";
    }
    if (!part.empty()) s += (s.empty() ? "" : " ") + part;
  }
  return s;
}

struct TBodyShapeCase {
  std::string Rtf, Shape;
};

// Reads each file by a viewer with its defaults, and by one that makes the file's style sheet its
// style templates, and compares what the document holds with the case's shape.
void ExpectBodyShapes(const std::vector<TBodyShapeCase>& Cases) {
  RVEnsureGuiApplication();
  for (const TBodyShapeCase& tc : Cases) {
    for (bool templates : {false, true}) {
      SCOPED_TRACE(tc.Rtf + (templates ? " (style templates)" : ""));
      TRVStyle style;
      RUrozEzad viewer;
      viewer.SetStyle(&style);
      if (templates) {
        viewer.SetUseStyleTemplates(true);
        viewer.RTFReadProperties()->SetTextStyleMode(rvrsAddIfNeeded);
        viewer.RTFReadProperties()->SetParaStyleMode(rvrsAddIfNeeded);
      }
      TBytesStream in(tc.Rtf);
      ASSERT_TRUE(viewer.LoadRTFFromStream(in));
      EXPECT_EQ(ItemsShape(*viewer.RVData), tc.Shape);
      EXPECT_TRUE(AllTablesConsistent(*viewer.RVData));
    }
  }
}

const std::string RVRTFTestPict = "{\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 40008000}";

// Cell and row marks, and the table level a paragraph asks for, act in body text only (the
// document's, a cell's, a field's result): inside the font table, the style sheet, the information
// group, the list tables, a bookmark's name or a field's group they change nothing, as a paragraph
// mark there does.
TEST(RTFTableImport, TableMarksActOnlyInBodyText) {
  const std::string& pict = RVRTFTestPict;
  const std::string bitmap = std::string(TEST_DATA_DIR) + "/pictures/bitmap1.bmp";
  const std::string nested =
      "{\\rtf1\\trowd\\cellx2000\\pard\\intbl\\itap1 o\\par\\pard\\intbl\\itap2 i\\nestcell{\\*\\nesttableprops"
      "\\trowd\\cellx1000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell\\row\\pard text\\par}";
  ExpectBodyShapes({
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}\\intbl\\cell\\row}text\\par}", "text"},
      {"{\\rtf1{\\info{\\title T\\intbl\\cell\\row}}text\\par}", "text"},
      {"{\\rtf1{\\*\\listtable\\intbl\\cell\\row}text\\par}", "text"},
      {"{\\rtf1 q{\\stylesheet\\intbl\\cell\\row}text\\par}", "qtext"},
      {"{\\rtf1{\\stylesheet{\\s1\\intbl\\cell\\row Normal;}}text\\par}", "text"},
      {"{\\rtf1{\\*\\listoverridetable\\intbl\\itap2\\nestcell\\nestrow}text\\par}", "text"},
      {"{\\rtf1\\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\intbl c{\\fonttbl\\pard{\\*\\bkmkstart b}}d\\cell\\row\\pard text\\par}",
       "<a|c d> text"},
      {"{\\rtf1 a{\\*\\bkmkstart b\\intbl\\cell\\row}text\\par}", "a text"},
      {"{\\rtf1 a{\\field\\intbl\\cell\\row{\\*\\fldinst PAGE}{\\fldrslt 1}}text\\par}", "a * text"},
      // A table level set in a field's group or instructions is none of the body's: what the
      // field delivers stays where the paragraph around it is, and no table that follows takes it.
      {"{\\rtf1 a{\\field\\intbl{\\*\\fldinst INCLUDEPICTURE \"" + bitmap + "\"}{\\fldrslt}}b\\par"
       "\\trowd\\cellx1000\\pard\\intbl c\\cell\\row\\pard text\\par}",
       "a * b <c> text"},
      {"{\\rtf1 a{\\field{\\*\\fldinst\\intbl INCLUDEPICTURE \"" + bitmap + "\"}{\\fldrslt}}b\\par"
       "\\trowd\\cellx1000\\pard\\intbl c\\cell\\row\\pard text\\par}",
       "a * b <c> text"},
      {"{\\rtf1 a{\\field\\intbl{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt\\u66?}}b\\par"
       "\\trowd\\cellx1000\\pard\\intbl c\\cell\\row\\pard text\\par}",
       "a B b <c> text"},
      {"{\\rtf1 a{\\field{\\*\\fldinst\\itap2 SYMBOL 66 \\\\u}{\\fldrslt B}}text\\par}", "aBtext"},
      // Where they act: a picture that begins a cell, a field's result, a nested table.
      {"{\\rtf1\\trowd\\cellx1000\\pard\\intbl" + pict + "\\cell\\row\\pard text\\par}", "<*> text"},
      {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt\\trowd\\cellx1000\\pard\\intbl a\\cell\\row}}\\pard text\\par}",
       "<a> text"},
      {nested, "<o <i>> text"},
  });
}

// A note's mark and the stand-in that a shape picture has for readers without shapes are body
// text as well: in the font table, the colour table, the style sheet, the information group, the
// list tables or a bookmark's name they put nothing into the document, in a cell no more than
// outside one. (Pictures, fields, notes and bookmarks of their own there are read as body text.)
TEST(RTFImport, NoteMarksAndShapeStandInsActOnlyInBodyText) {
  const std::string& pict = RVRTFTestPict;
  ExpectBodyShapes({
      {"{\\rtf1{\\fonttbl{\\f0 Arial\\chftn;}}text\\par}", "text"},
      {"{\\rtf1{\\info\\chftn{\\title T\\chftn}{\\author A\\chftn}}text\\par}", "text"},
      {"{\\rtf1{\\stylesheet{\\s0 Normal\\chftn;}}text\\par}", "text"},
      {"{\\rtf1{\\*\\listtable\\chftn{\\list{\\listname n\\chftn;}}}{\\*\\listoverridetable\\chftn}text\\par}", "text"},
      {"{\\rtf1 a{\\*\\bkmkstart b\\chftn}text\\par}", "a text"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\nonshppict zz}}{\\colortbl;{\\nonshppict" + pict + "}}text\\par}", "text"},
      {"{\\rtf1{\\info{\\title{\\nonshppict zz}}{\\nonshppict" + pict + "}}text\\par}", "text"},
      {"{\\rtf1{\\stylesheet{\\s0{\\nonshppict zz}Normal;}}{\\*\\listtable{\\nonshppict" + pict + "}}text\\par}", "text"},
      {"{\\rtf1\\trowd\\cellx1000\\pard\\intbl a{\\fonttbl\\chftn{\\nonshppict zz}}\\cell\\row\\pard text\\par}", "<a> text"},
  });
}

TEST(RTFTableImport, LastRowThenCellBeginsSecondTable) {
  auto l = LoadTables("{\\rtf1\\trowd\\lastrow\\cellx1000\\intbl a\\cell\\row\\intbl b\\cell\\row}");
  ASSERT_EQ(l->Result, rtf_ec_OK);
  ASSERT_EQ(TableCount(l->Doc), 2);
  EXPECT_EQ(CellText(TableAt(l->Doc, 0), 0, 0), u"a");
  EXPECT_EQ(CellText(TableAt(l->Doc, 1), 0, 0), u"b");
  EXPECT_EQ(TableAt(l->Doc, 1)->RowCount(), 1);
}

TEST(RTFTableImport, PageBreakAndHiddenText) {
  {
    auto l = LoadTables("{\\rtf1 x\\page\\trowd\\cellx1000\\intbl a\\cell\\row\\pard y\\par}");
    ASSERT_EQ(l->Result, rtf_ec_OK);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->PageBreakBefore());
  }
  struct TCase {
    std::string Rtf;
    bool Hidden;
  };
  const TCase cases[] = {
      {"{\\rtf1{\\v\\trowd\\cellx1000\\intbl a\\cell\\row}\\pard y\\par}", true},
      {"{\\rtf1{\\v\\trowd\\cellx1000\\intbl a\\cell\\row}\\trowd\\cellx1000\\intbl b\\cell\\row\\pard y\\par}", false},
      {"{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row\\pard y\\par}", false},
  };
  for (const TCase& c : cases) {
    for (bool skip : {true, false}) {
      auto l = std::make_unique<TLoaded>();
      l->Props.SetSkipHiddenText(skip);
      TMemoryStream ms;
      ms.WriteString(c.Rtf);
      ms.SetPosition(0);
      ASSERT_EQ(l->Props.ReadFromStream(ms, &l->Doc, false), rtf_ec_OK);
      TRVTableItemInfo* t = TableAt(l->Doc, 0);
      ASSERT_NE(t, nullptr) << c.Rtf;
      EXPECT_EQ(t->Hidden, c.Hidden) << c.Rtf;
      EXPECT_TRUE(GridConsistent(t));
    }
  }
}

TEST(RTFTableImport, BookmarkBeforeTableNamesTheTable) {
  struct TCase {
    const char* Rtf;
    const char16_t* After;  // the bookmark started inside the table, on the paragraph after it
  };
  const TCase cases[] = {
      {"{\\rtf1 x\\par{\\*\\bkmkstart tb}\\trowd\\cellx1000\\intbl a\\cell\\row\\pard y\\par}", nullptr},
      {"{\\rtf1{\\*\\bkmkstart tb}\\trowd\\cellx1000\\intbl a\\cell\\row\\pard y\\par}", nullptr},
      {"{\\rtf1{\\*\\bkmkstart tb}\\trowd\\cellx1000\\intbl a{\\*\\bkmkstart in}\\cell\\row\\pard y\\par}", u"in"},
  };
  for (const TCase& c : cases) {
    auto l = LoadTables(c.Rtf);
    ASSERT_EQ(l->Result, rtf_ec_OK) << c.Rtf;
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    ASSERT_NE(t, nullptr) << c.Rtf;
    ASSERT_NE(t->Checkpoint(), nullptr) << c.Rtf;
    EXPECT_EQ(t->Checkpoint()->Name, u"tb");
    EXPECT_EQ(t->Cells(0, 0)->GetItem(0)->Checkpoint(), nullptr) << c.Rtf;
    TCustomRVItemInfo* last = l->Doc.GetItem(l->Doc.ItemCount() - 1);
    if (c.After) {
      ASSERT_NE(last->Checkpoint(), nullptr) << c.Rtf;
      EXPECT_EQ(last->Checkpoint()->Name, c.After);
    } else {
      EXPECT_EQ(last->Checkpoint(), nullptr) << c.Rtf;
    }
  }
}

// Numbered paragraphs in cells: each marker is finished (its list found) before the next cell
// begins; an input ending inside the row leaves one marker per numbered paragraph.
TEST(RTFTableImport, NumberedParagraphsInCells) {
  const std::string pn = "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent360{\\pntxta .}}";
  const std::string row = "\\trowd\\cellx1000\\cellx2000\\pard\\intbl" + pn;
  struct TCase {
    std::string Rtf;
    bool InTable;
  };
  const TCase cases[] = {
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}" + row + " a\\cell\\pard\\intbl b\\cell\\row\\pard y\\par}", true},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}" + row + "\\cell\\pard\\intbl b\\cell\\row\\pard y\\par}", true},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}" + row + " a}", false},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard" + pn + " a\\par}", false},
  };
  for (const TCase& c : cases) {
    auto l = std::make_unique<TLoaded>();
    l->Props.SetTextStyleMode(rvrsAddIfNeeded);
    l->Props.SetParaStyleMode(rvrsAddIfNeeded);
    TMemoryStream ms;
    ms.WriteString(c.Rtf);
    ms.SetPosition(0);
    ASSERT_EQ(l->Props.ReadFromStream(ms, &l->Doc, false), rtf_ec_OK) << c.Rtf;
    std::vector<TRVMarkerItemInfo*> markers;
    auto collect = [&markers](TCustomRVData& d) {
      for (Integer i = 0; i < d.ItemCount(); ++i)
        if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(d.GetItem(i))) markers.push_back(m);
    };
    collect(l->Doc);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    if (c.InTable) {
      ASSERT_NE(t, nullptr) << c.Rtf;
      EXPECT_TRUE(markers.empty()) << c.Rtf;
      collect(*t->Cells(0, 0));
      ASSERT_EQ(markers.size(), 1u) << c.Rtf;
      collect(*t->Cells(0, 1));
      EXPECT_EQ(markers.size(), 1u) << c.Rtf;
    } else {
      EXPECT_EQ(markers.size(), 1u) << c.Rtf;
    }
    ASSERT_FALSE(markers.empty()) << c.Rtf;
    EXPECT_GE(markers[0]->ListNo, 0) << c.Rtf;
  }
}

TEST(RTFTableImport, NestedTableInFirstCell) {
  const std::string rtf =
      "{\\rtf1\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\itap1 outer\\par\n"
      "\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
      "{\\nonesttables\\par}\n"
      "\\pard\\intbl\\itap1\\cell second\\cell\\row\\pard after\\par}";
  auto l = LoadTables(rtf);
  ASSERT_EQ(l->Result, rtf_ec_OK);
  ASSERT_EQ(TableCount(l->Doc), 1);
  TRVTableItemInfo* t = TableAt(l->Doc, 0);
  ASSERT_TRUE(GridConsistent(t));
  ASSERT_EQ(t->ColCount(), 2);
  TRVTableCellData* cell = t->Cells(0, 0);
  TRVTableItemInfo* inner = TableAt(*cell, 0);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->RowCount(), 1);
  EXPECT_EQ(inner->ColCount(), 2);
  EXPECT_EQ(CellText(inner, 0, 0), u"n1");
  EXPECT_EQ(CellText(inner, 0, 1), u"n2");
  EXPECT_EQ(CellText(t, 0, 1), u"second");
  // The nested table's cells belong to the outer cell now.
  EXPECT_EQ(inner->Rows()->MainRVData(), cell);
  // The paragraph end that closed the outer cell after the nested table gives no empty line.
  EXPECT_EQ(cell->GetItem(cell->ItemCount() - 1), inner);
}

// The empty paragraph that ends a cell right after a nested table is the table's own mark when
// the mark for readers without nested tables follows the table's last row (as every writer of
// nested tables gives it); without it, the paragraph belongs to the cell.
TEST(RTFTableImport, ParagraphAfterANestedTableAtTheCellsEnd) {
  const std::string nested = "\\pard\\intbl\\itap2 n1\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}";
  struct TCase {
    const char* Name;
    std::string Cell;
    std::string Items;
  };
  const TCase cases[] = {
      {"marked", nested + "{\\nonesttables\\par}\n\\pard\\intbl\\itap1\\cell", "'outer'|T"},
      {"not marked", nested + "\n\\pard\\intbl\\itap1\\cell", "'outer'|T|''"},
      {"marked, then text", nested + "{\\nonesttables\\par}\n\\pard\\intbl\\itap1 tail\\cell", "'outer'|T|'tail'"},
      {"marked, then an empty paragraph", nested + "{\\nonesttables\\par}\n\\pard\\intbl\\itap1\\par\\cell",
       "'outer'|T|''|''"},
      {"a row in a group of its own, marked", "{" + nested + "{\\nonesttables\\par}}\\cell", "'outer'|T"},
      {"a row in a group of its own, not marked", "{" + nested + "}\\cell", "'outer'|T|''"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto l = LoadTables("{\\rtf1\\trowd\\cellx3000\\pard\\intbl\\itap1 outer\\par\n" + c.Cell +
                        "\\trowd\\cellx3000\\row\\pard after\\par}");
    ASSERT_EQ(l->Result, rtf_ec_OK);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    ASSERT_NE(t, nullptr);
    TRVTableCellData* cell = t->Cells(0, 0);
    std::string items;
    for (Integer i = 0; i < cell->ItemCount(); ++i) {
      const std::u16string text = cell->GetItemTextW(i);
      items += (i ? "|" : "") + (cell->GetItem(i)->StyleNo == -60 ? std::string("T")
                                                                   : "'" + std::string(text.begin(), text.end()) + "'");
    }
    EXPECT_EQ(items, c.Items);
  }
}

TEST(RTFTableImport, InputEndingInsideRowKeepsCellTexts) {
  auto l = LoadTables("{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\intbl c\\cell d\\cell}");
  ASSERT_EQ(l->Result, rtf_ec_OK);
  ASSERT_EQ(l->Doc.ItemCount(), 3);
  TRVTableItemInfo* t = TableAt(l->Doc, 0);
  ASSERT_EQ(l->Doc.GetItem(0), t);
  EXPECT_EQ(t->RowCount(), 1);
  EXPECT_EQ(l->Doc.GetItemTextW(1), u"c");
  EXPECT_EQ(l->Doc.GetItemTextW(2), u"d");
  EXPECT_FALSE(l->Doc.GetItem(1)->SameAsPrev());
  EXPECT_FALSE(l->Doc.GetItem(2)->SameAsPrev());
}

TEST(RTFTableImport, PropertiesFromAllRows) {
  {
    const std::string pad = "\\trpaddl100\\trpaddr200\\trpaddfl3\\trpaddfr3";
    auto l = LoadTables(Doc(Row({1000}, {"a"}, pad) + Row({1000}, {"b"}, pad)));
    ASSERT_EQ(l->Result, rtf_ec_OK);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    EXPECT_EQ(t->CellHPadding(), 10);
    EXPECT_EQ(t->CellVPadding(), 0);
  }
  {
    const std::string side = "\\brdrs\\brdrw6";
    const std::string all = "\\clbrdrl" + side + "\\clbrdrt" + side + "\\clbrdrr" + side + "\\clbrdrb" + side;
    auto l = LoadTables(Doc(Row({1000, 2000}, {"a", "b"}, "", {all, all}) + Row({1000, 2000}, {"c", "d"}, "", {all, all})));
    ASSERT_EQ(l->Result, rtf_ec_OK);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    EXPECT_EQ(t->CellBorderWidth(), 1);
    EXPECT_EQ(t->CellBorderStyle(), rvtbColor);
    EXPECT_TRUE(t->Cells(0, 0)->VisibleBorders()->IsAllEqual(true));
  }
  {
    // Spacing of 30 twips (2 pixels) on every side of three rows: between the cells the left and
    // right spacing add up, between the rows the bottom and top ones.
    const std::string sp = "\\trspdl30\\trspdt30\\trspdr30\\trspdb30\\trspdfl3\\trspdft3\\trspdfr3\\trspdfb3";
    auto l = LoadTables(Doc(Row({1000}, {"a"}, sp) + Row({1000}, {"b"}, sp) + Row({1000}, {"c"}, sp)));
    ASSERT_EQ(l->Result, rtf_ec_OK);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    EXPECT_EQ(t->CellHSpacing(), 4);
    EXPECT_EQ(t->BorderHSpacing(), 4);
    EXPECT_EQ(t->CellVSpacing(), 4);
    EXPECT_EQ(t->BorderVSpacing(), 4);
  }
  {
    // Widths: a percentage never above 100; a heading row; the row's alignment.
    auto l = LoadTables(Doc(Row({1000}, {"a"}, "\\trhdr\\trqc\\trftsWidth2\\trwWidth999999") + Row({1000}, {"b"}, "\\trqc")));
    ASSERT_EQ(l->Result, rtf_ec_OK);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    EXPECT_EQ(t->BestWidth(), -100);
    EXPECT_EQ(t->GetIntegerProperty(rvtipHeadingRowCount), 1);
  }
}

// Text of the RTF cells "t<row>_<cell>" (and nested "n...") that must all be somewhere.
void ExpectAllTextsOnce(TCustomRVData& doc, const std::vector<std::string>& expected) {
  std::vector<std::u16string> texts;
  CollectTexts(doc, texts);
  std::multiset<std::u16string> got(texts.begin(), texts.end());
  for (const std::string& e : expected) {
    const std::u16string w(e.begin(), e.end());
    EXPECT_EQ(got.count(w), 1u) << e;
  }
}

TEST(RTFTableImport, MalformedRowsLoadAsConsistentTables) {
  std::string many;
  {
    // Four rows of 500 cells each, no boundary shared: 2,000 boundaries.
    for (int r = 0; r < 4; ++r) {
      std::vector<int> edges;
      std::vector<std::string> texts;
      for (int j = 0; j < 500; ++j) {
        edges.push_back(100 + j * 40 + r * 10);
        texts.push_back(j == 0 ? "m" + std::to_string(r) : "");
      }
      many += Row(edges, texts);
    }
  }
  struct TCase {
    const char* Name;
    std::string Rtf;
    std::vector<std::string> Texts;
  };
  const TCase cases[] = {
      {"clmrg on the first cell",
       Doc(Row({1000, 2000}, {"a", "b"}, "", {"\\clmrg"}) + Row({1000, 2000}, {"c", "d"}, "", {"\\clmrg"})),
       {"a", "b", "c", "d"}},
      {"clvmrg in the first row", Doc(Row({1000, 2000}, {"a", "b"}, "", {"\\clvmrg", "\\clvmrg"})), {"a", "b"}},
      {"clvmrg where the row above does not reach",
       Doc(Row({1000}, {"a"}) + Row({1000, 2000}, {"b", "c"}, "", {"", "\\clvmrg"})), {"a", "b", "c"}},
      {"descending and negative cellx",
       Doc(Row({2000, 1000, -500}, {"a", "b", "c"}) + Row({2000, 1000, -500}, {"d", "e", "f"})),
       {"a", "b", "c", "d", "e", "f"}},
      {"row without trowd", "{\\rtf1\\intbl a\\cell\\row\\pard x\\par}", {"a", "x"}},
      {"definition reused", "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row\\intbl b\\cell\\row\\pard x\\par}",
       {"a", "b", "x"}},
      {"row without cellx", Doc("\\trowd\\intbl a\\cell b\\cell\\row " + Row({1000}, {"c"})), {"a", "b", "c"}},
      {"more cell than cellx", Doc(Row({1000}, {"a", "b", "c"}) + Row({1000, 2000}, {"d", "e", "f", "g"})),
       {"a", "b", "c", "d", "e", "f", "g"}},
      {"cell without intbl", "{\\rtf1 a\\cell b\\cell\\row c\\par}", {"a", "b", "c"}},
      {"nestrow outside a nested table", "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\nestrow\\intbl b\\cell\\row\\pard x\\par}",
       {"a", "b", "x"}},
      {"nestcell at the outer level", "{\\rtf1\\trowd\\cellx1000\\intbl a\\nestcell b\\cell\\row}", {"a", "b"}},
      {"left edge right of the first cell", Doc(Row({1000, 2000}, {"a", "b"}, "\\trleft5000") +
                                                Row({1000, 2000}, {"c", "d"}, "\\trleft3000")),
       {"a", "b", "c", "d"}},
      {"row right of every boundary", Doc(Row({1000}, {"a"}) + Row({3000, 4000}, {"b", "c"}, "\\trleft2000")),
       {"a", "b", "c"}},
      {"2000 boundaries", Doc(many), {"m0", "m1", "m2", "m3"}},
      {"huge row width", Doc(Row({1000}, {"a"}, "\\trftsWidth2\\trwWidth999999")), {"a"}},
      {"unclosed nested table", "{\\rtf1\\trowd\\cellx1000\\intbl\\itap3 a\\nestcell b}", {"a", "b"}},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    auto l = LoadTables(tc.Rtf);
    ASSERT_EQ(l->Result, rtf_ec_OK);
    EXPECT_TRUE(AllTablesConsistent(l->Doc));
    ExpectAllTextsOnce(l->Doc, tc.Texts);
    for (Integer i = 0; i < l->Doc.ItemCount(); ++i)
      if (auto* t = TableAt(l->Doc, i)) {
        EXPECT_LE(t->ColCount(), 1000);
        EXPECT_GE(t->BestWidth(), -100);
        EXPECT_GE(t->CellHPadding(), 0);
        EXPECT_GE(t->BorderWidth(), 0);
      }
  }
}

TEST(RTFTableImport, RowsPastTheCellLimitReadAsParagraphsAfterTheTable) {
  struct TLimit {
    Int64 Saved = RVRTFImportMaxTableCells;
    TLimit() { RVRTFImportMaxTableCells = 20; }
    ~TLimit() { RVRTFImportMaxTableCells = Saved; }
  } limit;
  std::string body;
  std::vector<std::string> texts;
  for (int r = 0; r < 8; ++r) {
    const std::string a = "a" + std::to_string(r), b = "b" + std::to_string(r);
    body += Row({1000, 2000}, {a, b});
    texts.push_back(a);
    texts.push_back(b);
  }
  auto l = LoadTables("{\\rtf1\n" + body + "\\pard end\\par}");
  ASSERT_EQ(l->Result, rtf_ec_OK);
  ASSERT_EQ(TableCount(l->Doc), 1);
  TRVTableItemInfo* t = TableAt(l->Doc, 0);
  ASSERT_EQ(l->Doc.GetItem(0), t);
  EXPECT_TRUE(GridConsistent(t));
  const Integer rows = t->RowCount();
  ASSERT_GT(rows, 0);
  ASSERT_LT(rows, 8);
  EXPECT_LE(rows * t->ColCount(), 20);
  // The rest follows the table in order, each cell's text a paragraph.
  std::vector<std::u16string> after;
  for (Integer i = 1; i < l->Doc.ItemCount(); ++i) after.push_back(l->Doc.GetItemTextW(i));
  std::vector<std::u16string> expected;
  for (size_t k = static_cast<size_t>(rows) * 2; k < texts.size(); ++k)
    expected.emplace_back(texts[k].begin(), texts[k].end());
  expected.push_back(u"end");
  EXPECT_EQ(after, expected);
}

TEST(RTFTableImport, FailedReadInsideNestedTableKeepsTheDocument) {
  // The read ends with an error while a nested table is open (a fuzzer's input): the open
  // tables are freed, innermost first.
  auto l = LoadTables(ReadFileBytes(TEST_DATA_DIR "/rtf/tables_unfinished.rtf"));
  EXPECT_NE(l->Result, rtf_ec_OK);
  EXPECT_TRUE(AllTablesConsistent(l->Doc));
}

TEST(RTFTableImport, SeedFilesLoadAsConsistentTables) {
  struct TCase {
    const char* File;
    std::vector<std::string> Texts;
  };
  const TCase cases[] = {
      {"tables.rtf", {"A1", "B1", "A2", "inner", "B2", "after the table"}},
      {"tables_malformed.rtf", {"a", "b", "c", "d", "e", "f", "g", "n1", "n2", "h", "i", "j", "k", "deep", "after"}},
      {"tables_grid_lines.rtf",
       {"a", "wide", "z", "b", "m", "y", "one", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m2", "n", "o", "two",
        "p", "q", "r", "s", "t", "t2", "u", "x1", "p1", "extra1", "three", "a1", "b1", "c1", "d1", "e1", "f1", "g1", "four", "v", "w", "w2",
        "five", "a2", "b2", "c2", "d2", "six", "a3", "b3", "c3", "d3", "e3", "f3", "seven"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string rtf = ReadFileBytes(std::string(TEST_DATA_DIR "/rtf/") + c.File);
    ASSERT_FALSE(rtf.empty());
    auto l = LoadTables(rtf);
    ASSERT_EQ(l->Result, rtf_ec_OK);
    EXPECT_GE(TableCount(l->Doc), 1);
    EXPECT_TRUE(AllTablesConsistent(l->Doc));
    ExpectAllTextsOnce(l->Doc, c.Texts);
  }
}

// ---------------------------------------------------------------------------------------------
// Random tables written by the test's own generator

struct TGenCell {
  int Left = 0, Right = 0;
  bool HFirst = false, HMerged = false, VMerged = false;
  std::string Text;
  std::vector<std::string> Nested;
};

struct TGenTable {
  std::vector<std::vector<TGenCell>> Rows;
  std::vector<int> LeftEdges;
  std::string Rtf;
};

TGenTable GenerateTable(std::mt19937& rng) {
  static const int bounds[] = {1000, 1500, 2000, 2600, 3000, 4000};
  static const int lefts[] = {-300, 0, 400};
  TGenTable g;
  std::uniform_int_distribution<int> pct(0, 99);
  const int rows = 1 + static_cast<int>(rng() % 5);
  bool nestedDone = false;
  std::string body;
  for (int r = 0; r < rows; ++r) {
    const int left = lefts[rng() % 3];
    std::vector<int> chosen;
    for (int b : bounds)
      if (pct(rng) < 50) chosen.push_back(b);
    if (chosen.empty()) chosen.push_back(bounds[rng() % 6]);
    std::vector<TGenCell> cells;
    int prev = left;
    for (size_t j = 0; j < chosen.size(); ++j) {
      TGenCell c;
      c.Left = prev;
      c.Right = chosen[j];
      prev = c.Right;
      c.Text = "t" + std::to_string(r) + "_" + std::to_string(j);
      if (j > 0 && !cells.back().HMerged && !cells.back().VMerged && pct(rng) < 20) {
        cells.back().HFirst = true;
        c.HMerged = true;
      } else if (r > 0 && j > 0 && pct(rng) < 25) {
        c.VMerged = true;
      }
      if (!nestedDone && pct(rng) < 15) {
        nestedDone = true;
        c.Nested = {"n" + std::to_string(r) + "a", "n" + std::to_string(r) + "b"};
      }
      cells.push_back(c);
    }
    std::string row = "\\trowd\\trgaph0\\trleft" + std::to_string(left);
    for (const TGenCell& c : cells) {
      if (c.VMerged) row += "\\clvmrg";
      if (c.HFirst) row += "\\clmgf";
      if (c.HMerged) row += "\\clmrg";
      row += "\\cellx" + std::to_string(c.Right);
    }
    row += "\n";
    for (const TGenCell& c : cells) {
      row += "\\pard\\intbl\\itap1 " + c.Text;
      if (!c.Nested.empty()) {
        row += "\\par\\pard\\intbl\\itap2 " + c.Nested[0] + "\\nestcell " + c.Nested[1] +
               "\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\cellx900\\nestrow}{\\nonesttables\\par}"
               "\\pard\\intbl\\itap1 ";
      }
      row += "\\cell\n";
    }
    row += "\\row\n";
    body += row;
    g.Rows.push_back(cells);
    g.LeftEdges.push_back(left);
  }
  g.Rtf = "{\\rtf1\\ansi\n" + body + "\\pard end\\par}";
  return g;
}

TEST(RTFTableImport, RandomTablesKeepGridAndTexts) {
  std::mt19937 rng(20261213);
  for (int iter = 0; iter < 150; ++iter) {
    const TGenTable g = GenerateTable(rng);
    SCOPED_TRACE(g.Rtf);
    auto l = LoadTables(g.Rtf);
    ASSERT_EQ(l->Result, rtf_ec_OK);
    ASSERT_EQ(TableCount(l->Doc), 1);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    ASSERT_TRUE(GridConsistent(t));
    std::vector<std::string> all;
    // The grid's boundaries are every edge of the file (they all differ by more than 1 twip).
    std::set<int> edges;
    for (size_t r = 0; r < g.Rows.size(); ++r)
      for (const TGenCell& c : g.Rows[r]) {
        if (&c == &g.Rows[r].front()) edges.insert(c.Left);
        // A later row's cell that begins a horizontal merge ends where the grid or the next
        // cell does, not at its own edge.
        if (!(c.HFirst && r > 0)) edges.insert(c.Right);
        all.push_back(c.Text);
        for (const std::string& n : c.Nested) all.push_back(n);
      }
    all.push_back("end");
    ExpectAllTextsOnce(l->Doc, all);
    const std::vector<int> h(edges.begin(), edges.end());
    std::string hs;
    for (int v : h) hs += std::to_string(v) + " ";
    ASSERT_EQ(t->ColCount(), static_cast<Integer>(h.size()) - 1) << hs;
    // Rows are kept: each has a cell of its own (no first cell is merged vertically).
    ASSERT_EQ(t->RowCount(), static_cast<Integer>(g.Rows.size()));
    auto col = [&](int v) { return static_cast<Integer>(std::lower_bound(h.begin(), h.end(), v) - h.begin()); };
    for (size_t r = 0; r < g.Rows.size(); ++r)
      for (const TGenCell& c : g.Rows[r]) {
        // The cell begins in the column holding its left edge.
        const Integer a =
            static_cast<Integer>(std::upper_bound(h.begin(), h.end(), c.Left) - h.begin()) - 1;
        const Integer b = col(c.Right);
        Integer mr, mc;
        TRVTableCellData* main = t->Rows()->GetMainCell(static_cast<Integer>(r), a, mr, mc);
        std::vector<std::u16string> texts;
        CollectTexts(*main, texts);
        const std::u16string w(c.Text.begin(), c.Text.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), w), texts.end()) << c.Text;
        EXPECT_LE(mc, a) << c.Text;
        EXPECT_GE(mc + main->ColSpan(), b) << c.Text;
        if (!c.Nested.empty()) { EXPECT_NE(TableAt(*main, 0), nullptr) << c.Text; }
      }
    // Without tables, the same texts arrive as paragraphs.
    auto plain = LoadTables(g.Rtf, true);
    ASSERT_EQ(plain->Result, rtf_ec_OK);
    EXPECT_EQ(TableCount(plain->Doc), 0);
    ExpectAllTextsOnce(plain->Doc, all);
  }
}

// ---------------------------------------------------------------------------------------------
// Tables as other programs write them

TEST(RTFTableImport, OutsideWritersTablesLoadWithTheirSpans) {
  auto has = [](const char* Name) { return !RunTool(std::string("command -v ") + Name).empty(); };
  const bool office = has("soffice"), pandoc = has("pandoc");
  if (!office && !pandoc) GTEST_SKIP() << "neither an office suite nor pandoc is installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rtf_table_import_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* Name, const std::string& Text) {
    std::ofstream f(dir / Name, std::ios::binary);
    f << Text;
  };
  // The one table of a file an outside program wrote, which must be a consistent 3 x 3 grid.
  auto loadGrid = [&](const char* Name, const char* Writer) -> std::unique_ptr<TLoaded> {
    const std::string rtf = ReadFileBytes((dir / Name).string());
    auto l = LoadTables(rtf);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    if (rtf.empty() || l->Result != rtf_ec_OK || TableCount(l->Doc) != 1 || !GridConsistent(t) ||
        t->RowCount() != 3 || t->ColCount() != 3) {
      ADD_FAILURE() << Writer << ": no consistent 3 x 3 table in " << rtf.size() << " bytes";
      return nullptr;
    }
    return l;
  };
  if (pandoc) {
    write("pipe.md", "| h1 | h2 | h3 |\n|---|---|---|\n| a | b | c |\n| d | e | f |\n");
    RunTool("pandoc -s '" + (dir / "pipe.md").string() + "' -o '" + (dir / "pipe.rtf").string() + "' 2>/dev/null");
    auto l = loadGrid("pipe.rtf", "pandoc");
    ASSERT_NE(l, nullptr);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    const char16_t* texts[3][3] = {{u"h1", u"h2", u"h3"}, {u"a", u"b", u"c"}, {u"d", u"e", u"f"}};
    for (Integer r = 0; r < 3; ++r)
      for (Integer c = 0; c < 3; ++c) {
        ASSERT_NE(t->Cells(r, c), nullptr);
        EXPECT_EQ(CellText(t, r, c), texts[r][c]);
      }
  }
  if (office) {
    // A first row with a cell over two columns and one over two rows; a nested table in the
    // second row. The office suite writes rows with differing boundaries for this.
    write("spans.html",
          "<html><body><table border=\"1\">"
          "<tr><td colspan=\"2\">A</td><td rowspan=\"2\">B</td></tr>"
          "<tr><td>C</td><td><table border=\"1\"><tr><td>N1</td><td>N2</td></tr></table></td></tr>"
          "<tr><td>E</td><td>F</td><td>G</td></tr></table></body></html>");
    RunTool("soffice --headless -env:UserInstallation=file://" + (dir / "profile").string() +
            " --infilter=\"HTML (StarWriter)\" --convert-to 'rtf:Rich Text Format' --outdir '" + dir.string() + "' '" +
            (dir / "spans.html").string() + "' >/dev/null 2>&1");
    auto l = loadGrid("spans.rtf", "the office suite");
    ASSERT_NE(l, nullptr);
    TRVTableItemInfo* t = TableAt(l->Doc, 0);
    ASSERT_NE(t->Cells(0, 0), nullptr);
    EXPECT_EQ(t->Cells(0, 0)->ColSpan(), 2);
    EXPECT_EQ(CellText(t, 0, 0), u"A");
    ASSERT_NE(t->Cells(0, 2), nullptr);
    EXPECT_EQ(t->Cells(0, 2)->RowSpan(), 2);
    EXPECT_EQ(CellText(t, 0, 2), u"B");
    EXPECT_EQ(CellText(t, 2, 0), u"E");
    EXPECT_EQ(CellText(t, 2, 1), u"F");
    EXPECT_EQ(CellText(t, 2, 2), u"G");
    // C and the nested table stand in the second row.
    std::u16string row1;
    bool nested = false;
    for (Integer c = 0; c < 2; ++c)
      if (TRVTableCellData* cell = t->Cells(1, c)) {
        row1 += CellText(t, 1, c);
        if (TRVTableItemInfo* inner = TableAt(*cell, 0)) {
          nested = true;
          EXPECT_EQ(inner->ColCount(), 2);
          EXPECT_EQ(CellText(inner, 0, 0), u"N1");
          EXPECT_EQ(CellText(inner, 0, 1), u"N2");
        }
      }
    EXPECT_TRUE(nested);
    EXPECT_NE(row1.find(u"C"), std::u16string::npos);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
