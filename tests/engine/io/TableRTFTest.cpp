// Tables in RTF: hand-written bytes of a table with a merged row and of a nested table, the row
// and cell definitions' words, spans, widths and borders, the colours a table registers, layouts
// that no longer match the grid, the root's extra code, cells that fail, random grids read back
// with their spans, a column laid out without width read back, and what an office suite and pandoc
// read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Classes.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVClasses.h"
#include "RVIOServices.h"
#include "RVNote.h"
#include "RVRVData.h"
#include "RVRTFProps.h"
#include "RVRTFTables.h"
#include "RVRTFWriter.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "VazeVeda.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

size_t CountOf(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

bool HasText(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// The cell boundaries (\cellx) of Rtf in the order written, at most Max of them.
std::vector<Integer> CellxValues(std::string Rtf, size_t Max = SIZE_MAX) {
  std::vector<Integer> xs;
  const std::regex cellx("\\\\cellx(-?\\d+)");
  for (std::smatch m; xs.size() < Max && std::regex_search(Rtf, m, cellx); Rtf = m.suffix())
    xs.push_back(std::stoi(m[1]));
  return xs;
}

class TableRTFTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    RVInstallRTFWriter();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 700, 500);
    V = new RUrozEzad(Form.get());
    V->SetParent(Form.get());
    V->SetBounds(0, 0, 500, 300);
    V->SetStyle(&Style);
    Saving.RTFTables = &Tables;
    Saving.StyleToFont = &StyleToFont;
    Saving.ListOverrideOffsetsList1 = &List1;
    Saving.ListOverrideOffsetsList2 = &List2;
  }
  TCustomRVData& D() { return *V->RVData; }

  TRVTableItemInfo* AddTable(Integer Rows, Integer Cols, TCustomRVData* Data = nullptr) {
    if (!Data) Data = &D();
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, Data);
    TRVTableItemInfo* raw = table.get();
    Data->AddItem(u"", std::move(table));
    return raw;
  }
  static void SetText(TRVTableCellData* Cell, const TRVUnicodeString& Text) { Cell->SetItemTextW(0, Text); }

  // The export's tables for the viewer's document, as a complete export fills them.
  void FillTables() {
    Tables.ClearColors();
    Tables.ClearFonts();
    StyleToFont.Clear();
    List1.Clear();
    std::unique_ptr<TRVIntegerList> templateFonts;
    RVFillRTFExportTables(&D(), Saving, clNone, {}, templateFonts);
  }
  // The table's own output at Level, in the document that holds it.
  std::string TableRTF(TRVTableItemInfo* Table, Integer Level = 0, TCustomRVData* Data = nullptr,
                       bool HiddenParent = false) {
    if (!Data) Data = &D();
    FillTables();
    TRVMemoryStream ms;
    Table->SaveRTF(ms, Data, Data->GetItemNo(Table), Level, &Saving, rvrtfdtMain, HiddenParent);
    return ms.Bytes();
  }
  // What a cell document writes for itself at Level (the document writer's part of a cell).
  std::string CellRTF(TRVTableCellData* Cell, Integer Level) {
    TRVMemoryStream ms;
    EXPECT_TRUE(Cell->SaveRTFToStream(ms, false, Level, clNone, nullptr, &Saving, rvrtfdtMain, true, false, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr));
    return ms.Bytes();
  }
  std::string DocumentRTF() {
    TRVMemoryStream ms;
    EXPECT_TRUE(V->SaveRTFToStream(ms, false));
    return ms.Bytes();
  }
 public:
  RUrozEzad* Viewer() { return V; }
  TRVTableItemInfo* AddTableTo(Integer Rows, Integer Cols, TCustomRVData* Data) { return AddTable(Rows, Cols, Data); }
  // The colour's number in the tables of the last export (the case checks ask for it).
  std::string Color(TColor C) { return std::to_string(Tables.GetColorIndex(C)); }

 protected:
  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
  TRVRTFTables Tables;
  TRVIntegerList StyleToFont, List1, List2;
  TRVRTFSavingData Saving;
};

// Defaults of a new table at 96 pixels per inch (1 px = 15 twips): paddings 1, spacings 2, no
// borders of width, colour clWindow, rows allowed to split.
const std::string kDefaultRowStart =
    "\\trowd\\trgaph30\\trleft0\\trpaddl15\\trpaddt15\\trpaddr15\\trpaddb15\\trpaddfl3\\trpaddft3\\trpaddfr3"
    "\\trpaddfb3\\trspdl15\\trspdfl3\\trspdr15\\trspdfr3\\trspdt15\\trspdft3\\trspdb15\\trspdfb3";

TEST_F(TableRTFTest, TwoByTwoWithAMergedFirstRowByteForByte) {
  TRVTableItemInfo* t = AddTable(2, 2);
  t->Rows()->MergeCells(0, 0, 2, 1, true, false);
  t->Cells(0, 0)->SetBestWidth(0);
  t->Cells(1, 0)->SetBestWidth(100);
  t->Cells(1, 1)->SetBestWidth(50);
  SetText(t->Cells(0, 0), u"top");
  SetText(t->Cells(1, 0), u"left");
  SetText(t->Cells(1, 1), u"right");
  const std::string rtf = TableRTF(t);
  // Both columns have a cell of their own with a width in pixels: the layout keeps the widths.
  const TRVTableItemFormattingInfo* fmt = t->GetFormattingInfo();
  ASSERT_EQ(fmt->ColWidths.Count(), 2);
  ASSERT_EQ(fmt->ColWidths[0], 100);
  ASSERT_EQ(fmt->ColWidths[1], 50);
  ASSERT_EQ(fmt->ColStarts[0], 2);
  ASSERT_EQ(fmt->ColStarts[1], 106);
  ASSERT_EQ(fmt->FWidth, 160);
  const std::string w = Color(clWindow);
  const std::string def0 = kDefaultRowStart + "\\trwWidth2400\\trftsWidth3\\vazevedatbw0\\trcbpat" + w +
                           "\\clftsWidth1\\vazevedacbw0\\vazevedacbh0\\cellx2400";
  const std::string def1 = kDefaultRowStart + "\\trwWidth2400\\trftsWidth3\\lastrow\\vazevedatbw0\\trcbpat" + w +
                           "\\clwWidth1530\\clftsWidth3\\vazevedacbw100\\vazevedacbh0\\cellx1575"
                           "\\clwWidth780\\clftsWidth3\\vazevedacbw50\\vazevedacbh0\\cellx2400";
  const std::string expected = "{\\pard\\intbl" + def0 + "{" + CellRTF(t->Cells(0, 0), 1) + "\\cell}" + def0 +
                               "\\row}{\\pard\\intbl" + def1 + "{" + CellRTF(t->Cells(1, 0), 1) + "\\cell}{" +
                               CellRTF(t->Cells(1, 1), 1) + "\\cell}" + def1 + "\\row}";
  EXPECT_EQ(rtf, expected);
  EXPECT_TRUE(D().State.Contains(rvstRTFSkipPar));
  EXPECT_TRUE(HasText(CellRTF(t->Cells(1, 1), 1), "right"));
}

TEST_F(TableRTFTest, NestedTableByteForByteAndInItsDocument) {
  TRVTableItemInfo* outer = AddTable(1, 1);
  TRVTableCellData* host = outer->Cells(0, 0);
  host->Clear();
  TRVTableItemInfo* inner = AddTable(1, 2, host);
  inner->Cells(0, 0)->SetBestWidth(40);
  inner->Cells(0, 1)->SetBestWidth(60);
  SetText(inner->Cells(0, 0), u"deep one");
  SetText(inner->Cells(0, 1), u"deep two");
  const std::string rtf = TableRTF(inner, 1, host);
  const TRVTableItemFormattingInfo* fmt = inner->GetFormattingInfo();
  ASSERT_EQ(fmt->ColWidths.Count(), 2);
  ASSERT_EQ(fmt->ColWidths[0], 40);
  ASSERT_EQ(fmt->ColStarts[1], 46);
  ASSERT_EQ(fmt->FWidth, 110);
  const std::string def = kDefaultRowStart + "\\trwWidth1650\\trftsWidth3\\lastrow\\vazevedatbw0\\trcbpat" +
                          Color(clWindow) +
                          "\\clwWidth630\\clftsWidth3\\vazevedacbw40\\vazevedacbh0\\cellx675"
                          "\\clwWidth930\\clftsWidth3\\vazevedacbw60\\vazevedacbh0\\cellx1650";
  // The table ends its cell: the mark after its last row says so.
  EXPECT_EQ(rtf, "{\\pard\\intbl\\itap2{" + CellRTF(inner->Cells(0, 0), 2) + "\\nestcell}{" +
                     CellRTF(inner->Cells(0, 1), 2) + "\\nestcell}{\\*\\nesttableprops" + def +
                     "\\nestrow}{\\nonesttables\\par}}");
  EXPECT_TRUE(host->State.Contains(rvstRTFSkipPar));

  // In the whole document: the outer row around the nested one, \lastrow in the last row of each.
  const std::string doc = DocumentRTF();
  EXPECT_EQ(CountOf(doc, "\\itap2"), 3u) << "the row and the paragraphs of both nested cells";
  EXPECT_EQ(CountOf(doc, "\\nestcell}"), 2u);
  EXPECT_EQ(CountOf(doc, "{\\*\\nesttableprops"), 1u);
  EXPECT_EQ(CountOf(doc, "\\nestrow}"), 1u);
  EXPECT_EQ(CountOf(doc, "\\lastrow"), 3u);
  EXPECT_EQ(CountOf(doc, "\\cell}"), 1u);
  EXPECT_LT(doc.find("deep one"), doc.find("deep two"));
  EXPECT_LT(doc.find("\\nestrow}"), doc.find("\\cell}"));
}

TEST_F(TableRTFTest, RowsSpansAndRowWords) {
  struct TCase {
    const char* Name;
    std::function<void(TRVTableItemInfo*)> Setup;
    Integer Rows, Cols;
    std::function<void(const std::string&, TableRTFTest&)> Check;
  };
  const std::vector<TCase> cases = {
      {"default 1x1", nullptr, 1, 1,
       [](const std::string& rtf, TableRTFTest&) { EXPECT_EQ(rtf.rfind("{\\pard\\intbl" + kDefaultRowStart, 0), 0u); }},
      {"two rows", nullptr, 2, 1,
       [](const std::string& rtf, TableRTFTest&) {
         EXPECT_EQ(CountOf(rtf, "{\\pard\\intbl\\trowd"), 2u);
         EXPECT_EQ(CountOf(rtf, "\\row}"), 2u);
         EXPECT_EQ(CountOf(rtf, "\\lastrow"), 2u);
         EXPECT_GT(rtf.find("\\lastrow"), rtf.find("\\row}")) << "only in row 2";
         EXPECT_EQ(CountOf(rtf, "\\trkeep"), 0u);
       }},
      {"a cell spanning 2 columns", [](TRVTableItemInfo* t) { t->Rows()->MergeCells(0, 0, 2, 1, true, false); }, 2, 2,
       [](const std::string& rtf, TableRTFTest&) {
         const std::string row0 = rtf.substr(0, rtf.find("\\row}"));
         EXPECT_EQ(CountOf(row0, "\\cell}"), 1u);
         EXPECT_EQ(CountOf(row0, "\\cellx"), 2u) << "one per definition";
         EXPECT_EQ(CountOf(rtf, "\\cellx"), 6u);
       }},
      {"a cell spanning 2 rows", [](TRVTableItemInfo* t) { t->Rows()->MergeCells(0, 0, 1, 2, true, false); }, 2, 2,
       [](const std::string& rtf, TableRTFTest&) {
         const size_t split = rtf.find("\\row}") + 5;
         const std::string row0 = rtf.substr(0, split), row1 = rtf.substr(split);
         EXPECT_EQ(CountOf(row0, "\\clvmgf"), 2u);
         EXPECT_EQ(CountOf(row0, "\\clvmrg"), 0u);
         EXPECT_EQ(CountOf(row1, "\\clvmrg"), 2u);
         // The slot covered from above: an empty group right after the definition.
         EXPECT_EQ(CountOf(row1, "{\\cell}"), 1u);
         EXPECT_TRUE(std::regex_search(row1, std::regex("^\\{\\\\pard\\\\intbl\\\\trowd[^{]*\\{\\\\cell\\}\\{")));
       }},
      {"hidden table", [](TRVTableItemInfo* t) { t->Hidden = true; }, 2, 1,
       [](const std::string& rtf, TableRTFTest&) { EXPECT_EQ(CountOf(rtf, "{\\v\\pard\\intbl"), 2u); }},
      {"rows kept on one page",
       [](TRVTableItemInfo* t) { t->SetPrintOptions({rvtoHalftoneBorders}); }, 2, 1,
       [](const std::string& rtf, TableRTFTest&) { EXPECT_EQ(CountOf(rtf, "\\trkeep\\trkeepfollow"), 4u); }},
      {"a row kept together", [](TRVTableItemInfo* t) { t->Rows()->Get(1)->SetKeepTogether(true); }, 2, 1,
       [](const std::string& rtf, TableRTFTest&) {
         EXPECT_EQ(CountOf(rtf, "\\trkeep"), 2u);
         EXPECT_EQ(CountOf(rtf, "\\trkeepfollow"), 0u);
       }},
      {"heading row, row height, right aligned and indented",
       [](TRVTableItemInfo* t) {
         t->SetIntProp<rvtipHeadingRowCount>(1);
         t->Cells(1, 0)->SetBestHeight(20);
       },
       2, 1,
       [](const std::string& rtf, TableRTFTest&) {
         EXPECT_EQ(CountOf(rtf, "\\trhdr"), 2u);
         EXPECT_LT(rtf.find("\\trhdr"), rtf.find("\\row}"));
         EXPECT_EQ(CountOf(rtf, "\\trrh300"), 2u);
         EXPECT_GT(rtf.find("\\trrh300"), rtf.find("\\row}"));
         EXPECT_EQ(CountOf(rtf, "\\trqr\\trleft450"), 4u);
       }},
      {"no colour, no cell padding or spacing",
       [](TRVTableItemInfo* t) {
         t->SetColor(rvtcColor, clNone);
         t->SetCellHSpacing(0);
         t->SetCellVSpacing(0);
         t->SetBorderVSpacing(-1);
       },
       1, 1,
       [](const std::string& rtf, TableRTFTest&) {
         EXPECT_FALSE(HasText(rtf, "\\trcbpat"));
         EXPECT_FALSE(HasText(rtf, "\\trspd"));
         EXPECT_TRUE(HasText(rtf, "\\trgaph15\\trleft0"));
       }},
      {"percentage width, autofit",
       [](TRVTableItemInfo* t) {
         t->SetBestWidth(-50);
         t->Cells(0, 0)->SetBestWidth(-30);
         t->SetOptions({rvtoRTFAllowAutofit});
       },
       1, 2,
       [](const std::string& rtf, TableRTFTest&) {
         EXPECT_TRUE(HasText(rtf, "\\trwWidth2500\\trftsWidth2\\lastrow\\vazevedatbw-50"));
         EXPECT_TRUE(HasText(rtf, "\\clwWidth1500\\clftsWidth2\\vazevedacbw-30\\vazevedacbh0"));
         EXPECT_TRUE(HasText(rtf, "\\clftsWidth1\\vazevedacbw0"));
       }},
      {"automatic width as autofit", [](TRVTableItemInfo* t) { t->SetOptions({rvtoRTFAllowAutofit}); }, 1, 1,
       [](const std::string& rtf, TableRTFTest&) {
         EXPECT_TRUE(HasText(rtf, "\\trftsWidth1\\trautofit1\\lastrow"));
         EXPECT_FALSE(HasText(rtf, "\\trwWidth"));
       }},
      {"fixed width, pixel cell widths",
       [](TRVTableItemInfo* t) {
         t->SetBestWidth(200);
         t->SetBorderWidth(1);
         t->SetCellHSpacing(-1);
         t->Cells(0, 0)->SetBestWidth(50);
         t->SetOptions({rvtoRTFSaveCellPixelBestWidth});
       },
       1, 2,
       [](const std::string& rtf, TableRTFTest&) {
         // (200 + 2) px in twips, less the negative spacing of the 3 column edges.
         EXPECT_TRUE(HasText(rtf, "\\trwWidth3075\\trftsWidth3"));
         // (1 + 0) x 2 + 50 - 1 px.
         EXPECT_TRUE(HasText(rtf, "\\clwWidth765\\clftsWidth3\\vazevedacbw50"));
       }},
      {"raised colour table borders",
       [](TRVTableItemInfo* t) {
         t->SetBorderWidth(1);
         t->SetBorderStyle(rvtbRaisedColor);
         t->SetColor(rvtcBorderColor, clRed);
         t->SetColor(rvtcBorderLightColor, clYellow);
       },
       1, 1,
       [](const std::string& rtf, TableRTFTest& f) {
         const std::string y = f.Color(clYellow), r = f.Color(clRed);
         EXPECT_TRUE(HasText(rtf, "\\vazevedatbw0\\trbrdrl\\brdrs\\brdrw15\\brdrcf" + y + "\\trbrdrt\\brdrs\\brdrw15\\brdrcf" +
                                      y + "\\trbrdrr\\brdrs\\brdrw15\\brdrcf" + r + "\\trbrdrb\\brdrs\\brdrw15\\brdrcf" +
                                      r + "\\trcbpat"));
       }},
      {"cell borders widened at the table's edges",
       [](TRVTableItemInfo* t) {
         t->SetBorderWidth(1);
         t->SetCellHSpacing(0);
         t->SetBorderVSpacing(0);
         t->SetCellBorderWidth(1);
         t->SetCellBorderStyle(rvtbColor);
         t->SetColor(rvtcCellBorderColor, clBlue);
         t->Cells(0, 1)->SetBorderColor(clLime);
         TRVBooleanRect noTop;
         noTop.SetValues(true, false, true, true);
         t->Cells(0, 1)->SetVisibleBorders(&noTop);
       },
       1, 2,
       [](const std::string& rtf, TableRTFTest& f) {
         const std::string b = f.Color(clBlue), g = f.Color(clLime);
         // Table sides need spacing; a cell gets the table's border and the border spacing.
         EXPECT_FALSE(HasText(rtf, "\\trbrdr"));
         EXPECT_TRUE(HasText(rtf, "\\clbrdrl\\brdrs\\brdrw60\\brdrcf" + b + "\\clbrdrt\\brdrs\\brdrw30\\brdrcf" + b +
                                      "\\clbrdrr\\brdrs\\brdrw15\\brdrcf" + b + "\\clbrdrb\\brdrs\\brdrw30\\brdrcf" +
                                      b + "\\cellx"));
         EXPECT_TRUE(HasText(rtf, "\\clbrdrl\\brdrs\\brdrw15\\brdrcf" + g + "\\clbrdrr\\brdrs\\brdrw60\\brdrcf" + g +
                                      "\\clbrdrb\\brdrs\\brdrw30\\brdrcf" + g + "\\cellx"));
       }},
      {"cell words: raised cells with spacing, colour, rotation, alignment",
       [](TRVTableItemInfo* t) {
         t->SetCellBorderWidth(1);
         t->Cells(0, 0)->SetColor(clAqua);
         t->Cells(0, 0)->SetRotation(rvrot90);
         t->Cells(0, 0)->SetVAlign(rvcBottom);
         t->Cells(0, 1)->SetRotation(rvrot270);
         t->Rows()->Get(0)->SetVAlign(rvcVDefault);
       },
       1, 2,
       [](const std::string& rtf, TableRTFTest& f) {
         EXPECT_TRUE(HasText(rtf, "\\cltxtbrl\\trbrdrh\\brdrinset\\brdrw15\\trbrdrv\\brdrinset\\brdrw15"
                                  "\\clbrdrl\\brdrinset\\brdrw15\\clbrdrt\\brdrinset\\brdrw15\\clbrdrr\\brdrinset"
                                  "\\brdrw15\\clbrdrb\\brdrinset\\brdrw15\\clcbpat" +
                                      f.Color(clAqua) + "\\clvertalb\\cellx"));
         EXPECT_TRUE(HasText(rtf, "\\cltxbtlr\\trbrdrh"));
         EXPECT_TRUE(HasText(rtf, "\\clvertalc\\cellx")) << "the row's default alignment is the middle";
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    V->Clear();
    Style.ParaStyles()->GetItem(0)->SetAlignment(rvaLeft);
    Style.ParaStyles()->GetItem(0)->SetLeftIndent(0);
    TRVTableItemInfo* t = AddTable(c.Rows, c.Cols);
    if (std::string(c.Name).rfind("heading", 0) == 0) {
      Style.ParaStyles()->GetItem(0)->SetAlignment(rvaRight);
      Style.ParaStyles()->GetItem(0)->SetLeftIndent(30);
    }
    if (c.Setup) c.Setup(t);
    const std::string rtf = TableRTF(t);
    c.Check(rtf, *this);
  }
}

TEST_F(TableRTFTest, WidthWordsFollowTheUnits) {
  struct TCase {
    TRVStyleUnits Units;
    TRVHTMLLength Best;
    std::string Word;
  };
  // A percentage is written as it is in any units; a length in twips.
  const std::vector<TCase> cases = {{rvstuPixels, -50, "\\vazevedatbw-50"},
                                    {rvstuPixels, 300, "\\vazevedatbw300"},
                                    {rvstuTwips, -50, "\\vazevedatbwtw-50"},
                                    {rvstuTwips, 3000, "\\vazevedatbwtw3000"},
                                    {rvstuEMU, -50, "\\vazevedatbwtw-50"},
                                    {rvstuEMU, 635000, "\\vazevedatbwtw1000"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Word);
    V->Clear();
    Style.SetUnits(c.Units);
    TRVTableItemInfo* t = AddTable(1, 1);
    t->SetBestWidth(c.Best);
    t->Cells(0, 0)->SetBestWidth(c.Best);
    const std::string rtf = TableRTF(t);
    EXPECT_TRUE(HasText(rtf, c.Word)) << rtf;
    std::string cellWord = c.Word;
    cellWord.replace(0, 12, "\\vazevedacbw");
    EXPECT_TRUE(HasText(rtf, cellWord)) << rtf;
    if (c.Best < 0) { EXPECT_TRUE(HasText(rtf, "\\trwWidth2500\\trftsWidth2")); }
  }
  Style.SetUnits(rvstuPixels);
}

TEST_F(TableRTFTest, CellBoundariesRiseAndFollowTheGrid) {
  // A column of width 0 without padding, borders or spacing still moves the boundary on, by more
  // than readers take for one boundary.
  TRVTableItemInfo* t = AddTable(1, 3);
  t->SetCellHPadding(0);
  t->SetCellHSpacing(0);
  TableRTF(t);
  TRVTableItemFormattingInfo* fmt = t->GetFormattingInfo();
  ASSERT_EQ(fmt->ColWidths.Count(), 3);
  t->DrawItemNo = 0;  // laid out: the export keeps this layout
  fmt->ColWidths.Put(1, 0);
  fmt->ColStarts.Put(2, fmt->ColStarts[1]);
  std::string rtf = TableRTF(t);
  std::vector<Integer> xs = CellxValues(rtf);
  ASSERT_EQ(xs.size(), 6u);
  for (size_t i = 1; i < 3; ++i) EXPECT_GT(xs[i], xs[i - 1]) << i;
  EXPECT_EQ(xs[1], xs[0] + 2);

  // The grid grew after the last layout: the table is laid out again, never read past its lists.
  V->Clear();
  t = AddTable(2, 2);
  TableRTF(t);
  t->DrawItemNo = 0;
  t->Rows()->InsertCols(2, 2, -1, false);
  ASSERT_EQ(t->ColCount(), 4);
  ASSERT_EQ(t->GetFormattingInfo()->ColWidths.Count(), 2);
  rtf = TableRTF(t);
  EXPECT_EQ(t->GetFormattingInfo()->ColStarts.Count(), 4);
  EXPECT_EQ(CountOf(rtf, "\\cellx"), 16u);
  xs = CellxValues(rtf);
  for (size_t i = 0; i < xs.size(); ++i)
    if (i % 4) { EXPECT_GT(xs[i], xs[i - 1]) << i; }
}

// A document loaded into a viewer without a window (a converter's) is written without one: its
// tables are measured on a memory canvas, and nothing lays out the document. A hidden table, which
// a layout of the whole document in the middle of measuring it left without columns, keeps its
// cell's width (1000 twips are 67 pixels).
TEST_F(TableRTFTest, AViewerWithoutAWindowWritesTablesWithoutOne) {
  const std::string rtf = "{\\rtf1{\\v\\trowd\\cellx1000\\intbl a\\cell\\row}\\pard y\\par}";
  for (const bool docx : {false, true}) {
    SCOPED_TRACE(docx ? "DocX" : "RTF");
    RUrozEzad viewer;
    viewer.SetStyle(&Style);
    TBytesStream in(rtf);
    ASSERT_TRUE(viewer.LoadRTFFromStream(in));
    TRVMemoryStream out;
    ASSERT_TRUE(docx ? viewer.SaveDocXToStream(out, false) : viewer.SaveRTFToStream(out, false));
    EXPECT_FALSE(viewer.HandleAllocated());
    EXPECT_EQ(viewer.RVData->DrawItems.Count(), 0);
    if (!docx) {
      const std::string bytes = out.Bytes();
      EXPECT_EQ(CountOf(bytes, "\\cellx1005"), 2u);
      EXPECT_FALSE(HasText(bytes, "\\cellx0"));
    }
  }
}

TEST_F(TableRTFTest, EmptyGridsWriteNothingAndPageBreaksReachTheFirstCell) {
  for (auto [rows, cols] : {std::pair{0, 2}, std::pair{2, 0}}) {
    V->Clear();
    TRVTableItemInfo* t = AddTable(1, 1);
    t->Rows()->Reset(rows, cols);
    D().State.Exclude(rvstRTFSkipPar);
    EXPECT_EQ(TableRTF(t), "");
    EXPECT_FALSE(D().State.Contains(rvstRTFSkipPar));
  }
  // A row with a page break before it, after the heading rows: its first cell's paragraph.
  V->Clear();
  TRVTableItemInfo* t = AddTable(3, 2);
  t->Rows()->Get(0)->SetPageBreakBefore(true);
  t->Rows()->Get(2)->SetPageBreakBefore(true);
  SetText(t->Cells(2, 0), u"after the break");
  const std::string rtf = TableRTF(t);
  EXPECT_EQ(CountOf(rtf, "\\pagebb"), 1u);
  EXPECT_EQ(CountOf(rtf.substr(0, rtf.find("\\pagebb")), "\\row}"), 2u) << "in row 2";
  EXPECT_LT(rtf.find("\\pagebb"), rtf.find("after the break"));
  EXPECT_FALSE(Saving.SavePageBreakBeforePara);
  // A hidden parent hides the rows and the cells' text.
  const std::string hidden = TableRTF(t, 0, nullptr, true);
  EXPECT_EQ(CountOf(hidden, "{\\v\\pard\\intbl"), 3u);
}

TEST_F(TableRTFTest, ColoursAreRegisteredBeforeWriting) {
  TRVTableItemInfo* t = AddTable(2, 2);
  t->SetBorderStyle(rvtbRaisedColor);
  t->SetColor(rvtcBorderColor, TColor(0x010203));
  t->SetColor(rvtcBorderLightColor, TColor(0x040506));
  t->SetCellBorderStyle(rvtbRaised);
  t->SetColor(rvtcHeadingRowColor, TColor(0x070809));
  t->SetColor(rvtcEvenColumnsColor, TColor(0x0A0B0C));
  t->SetColor(rvtcVRuleColor, TColor(0x0D0E0F));
  t->SetColor(rvtcHRuleColor, TColor(0x101112));
  t->SetHRuleWidth(1);
  t->Cells(1, 1)->SetColor(TColor(0x131415));
  t->Cells(1, 1)->SetBorderLightColor(TColor(0x161718));
  // A table nested in a cell registers its colours through the cell's document.
  AddTable(1, 1, t->Cells(0, 1))->SetColor(rvtcColor, TColor(0x191A1B));
  TRVRTFTables tables;
  TRVIntegerList counts;
  t->FillRTFTables(&tables, &counts, &D());
  for (TColor c : {clWindow, TColor(0x010203), TColor(0x040506), TColor(0xFF000014), TColor(0xFF000010),
                   TColor(0xFF00000F), TColor(0x070809), TColor(0x0A0B0C), TColor(0x101112), TColor(0x131415),
                   TColor(0x161718), TColor(0x191A1B)})
    EXPECT_GE(tables.GetColorIndex(c), 0) << std::hex << c;
  EXPECT_EQ(tables.GetColorIndex(TColor(0x0D0E0F)), -1) << "vertical rules of width 0 are not drawn";
  // The cell documents' own items fill the tables too; without tables only the list counts.
  t->FillRTFTables(nullptr, &counts, &D());
}

TEST_F(TableRTFTest, ExtraCodeOfRowsAndCellsAndFailingCells) {
  TRVTableItemInfo* t = AddTable(2, 2);
  t->Rows()->MergeCells(0, 0, 1, 2, true, false);
  V->FOnSaveRTFExtra = [t](TObject*, TRVRTFSaveArea Area, TObject* Obj, Integer Index1, Integer Index2, bool,
                           TRVUnicodeString& Code) {
    if (Obj != t) return;
    if (Area == rv_rtfs_RowProps) Code = u"\\rowextra" + IntToStr(Index1) + IntToStr(Index2);
    if (Area == rv_rtfs_CellProps) Code = u"\\cellextra" + IntToStr(Index1) + IntToStr(Index2);
  };
  const std::string rtf = TableRTF(t);
  EXPECT_EQ(CountOf(rtf, "\\rowextra0-1\\clvmgf"), 2u);
  EXPECT_EQ(CountOf(rtf, "\\rowextra1-1\\clvmrg"), 2u);
  for (const char* cell : {"\\cellextra00\\cellx", "\\cellextra01\\cellx", "\\cellextra10\\cellx",
                           "\\cellextra11\\cellx"})
    EXPECT_EQ(CountOf(rtf, cell), 2u) << cell;

  // A cell that cannot be written fails the document's save, not only its own.
  V->FOnSaveRTFExtra = nullptr;
  TCustomRVData* failing = t->Cells(1, 1);
  V->FOnSaveItemToFile = [failing](TObject*, const UnicodeString&, TCustomRVData* RVData, Integer, TRVSaveFormat,
                                   TRVUnicodeString&, bool&) {
    if (RVData == failing) throw Exception(u"cannot save");
  };
  TRVMemoryStream ms;
  EXPECT_FALSE(V->SaveRTFToStream(ms, false));
  V->FOnSaveItemToFile = nullptr;
  EXPECT_TRUE(V->SaveRTFToStream(ms, false));
}

// ---------------------------------------------------------------------------------------------
// Random grids read back the way RTF readers read rows: the cell boundaries of all rows make the
// columns, a cell spans the columns up to its boundary, "\clvmrg" continues the cell above.

// A group of RTF: its own text (control words and text outside its subgroups) and its subgroups.
struct TRTFGroup {
  std::string Own;
  std::vector<TRTFGroup> Children;
};

TRTFGroup ParseRTFGroups(const std::string& s) {
  TRTFGroup root;
  std::vector<TRTFGroup*> stack{&root};
  for (size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch == '\\' && i + 1 < s.size() && (s[i + 1] == '{' || s[i + 1] == '}' || s[i + 1] == '\\')) {
      stack.back()->Own.append(s, i, 2);
      ++i;
    } else if (ch == '{') {
      stack.back()->Children.emplace_back();
      stack.push_back(&stack.back()->Children.back());
    } else if (ch == '}') {
      if (stack.size() > 1) stack.pop_back();
    } else {
      stack.back()->Own += ch;
    }
  }
  return root;
}

struct TReadCell {
  Integer Row, Col, ColSpan, RowSpan;
  std::string Text;  // the cell group's own text
  const TRTFGroup* Group;
  bool operator<(const TReadCell& o) const { return std::tie(Row, Col) < std::tie(o.Row, o.Col); }
};

// The cells of a table from its row groups: Definition gives a row's definition, Cells its cell
// groups (in slot order, covered-from-above slots included).
std::vector<TReadCell> ReadRTFGrid(const std::vector<std::pair<std::string, std::vector<const TRTFGroup*>>>& Rows,
                                   Integer& ColCount) {
  std::vector<std::vector<std::pair<Int64, bool>>> defs;
  std::set<Int64> bounds;
  const std::regex word("\\\\(clvmrg|cellx(-?\\d+))");
  for (const auto& row : Rows) {
    defs.emplace_back();
    bool merged = false;
    for (auto it = std::sregex_iterator(row.first.begin(), row.first.end(), word); it != std::sregex_iterator(); ++it)
      if ((*it)[1] == "clvmrg") {
        merged = true;
      } else {
        defs.back().emplace_back(std::stoll((*it)[2]), merged);
        bounds.insert(std::stoll((*it)[2]));
        merged = false;
      }
  }
  const std::vector<Int64> order(bounds.begin(), bounds.end());
  ColCount = static_cast<Integer>(order.size());
  std::vector<TReadCell> cells;
  for (size_t r = 0; r < defs.size(); ++r) {
    Integer left = 0;
    for (size_t k = 0; k < defs[r].size(); ++k) {
      const Integer idx =
          static_cast<Integer>(std::lower_bound(order.begin(), order.end(), defs[r][k].first) - order.begin());
      const TRTFGroup* group = k < Rows[r].second.size() ? Rows[r].second[k] : nullptr;
      if (defs[r][k].second) {
        for (TReadCell& c : cells)
          if (c.Col == left && c.Row + c.RowSpan == static_cast<Integer>(r)) ++c.RowSpan;
      } else {
        cells.push_back({static_cast<Integer>(r), left, idx - left + 1, 1, group ? group->Own : "", group});
      }
      left = idx + 1;
    }
  }
  return cells;
}

// The grid a reader should see: columns that end no cell cannot be told apart in RTF and join the
// column after them.
std::vector<TReadCell> ExpectedGrid(TRVTableItemInfo* T, Integer& ColCount) {
  std::set<Integer> ends;
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < T->ColCount(); ++c)
      if (TRVTableCellData* cell = T->Cells(r, c)) ends.insert(c + cell->ColSpan() - 1);
  auto collapsed = [&](Integer c) { return static_cast<Integer>(std::distance(ends.begin(), ends.lower_bound(c))); };
  ColCount = static_cast<Integer>(ends.size());
  std::vector<TReadCell> cells;
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < T->ColCount(); ++c)
      if (TRVTableCellData* cell = T->Cells(r, c))
        cells.push_back({r, collapsed(c), collapsed(c + cell->ColSpan()) - collapsed(c), cell->RowSpan(),
                         UnicodeToUTF8(cell->GetItemTextW(0)), nullptr});
  return cells;
}

// The cell's text stands whole in the group's own text (a word of its own after the formatting).
bool HoldsCellText(const std::string& Own, const std::string& Text) {
  const size_t p = Own.find(" " + Text);
  const size_t end = p + Text.size() + 1;
  return p != std::string::npos && end < Own.size() && (Own[end] == '\\' || Own[end] == '\r');
}

void CheckGridsAgree(TRVTableItemInfo* T, std::vector<TReadCell> Read, Integer ReadCols) {
  Integer cols = 0;
  std::vector<TReadCell> expected = ExpectedGrid(T, cols);
  EXPECT_EQ(ReadCols, cols);
  ASSERT_EQ(Read.size(), expected.size());
  std::sort(Read.begin(), Read.end());
  for (size_t i = 0; i < Read.size(); ++i) {
    SCOPED_TRACE(expected[i].Text);
    EXPECT_EQ(Read[i].Row, expected[i].Row);
    EXPECT_EQ(Read[i].Col, expected[i].Col);
    EXPECT_EQ(Read[i].ColSpan, expected[i].ColSpan);
    EXPECT_EQ(Read[i].RowSpan, expected[i].RowSpan);
    EXPECT_TRUE(HoldsCellText(Read[i].Text, expected[i].Text)) << Read[i].Text;
  }
}

// A random table with merged cells, sometimes a table nested in one of its cells; the cells'
// texts name their table, row and column. Surrounded: paragraphs before and after the table.
struct TRandomGrid {
  TRVTableItemInfo* Table = nullptr;
  TRVTableItemInfo* Inner = nullptr;
  Integer InnerRow = 0, InnerCol = 0;
};

TRandomGrid MakeRandomGrid(TableRTFTest& F, std::mt19937& rng, Integer Round, bool Surrounded) {
  auto uniform = [&rng](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  auto fill = [&](TRVTableItemInfo* t, const std::string& name) {
    for (Integer k = uniform(0, 4); k > 0; --k) {
      const Integer r = uniform(0, t->RowCount() - 1), c = uniform(0, t->ColCount() - 1);
      t->Rows()->MergeCells(r, c, uniform(1, t->ColCount() - c), uniform(1, t->RowCount() - r), true, false);
    }
    for (Integer r = 0; r < t->RowCount(); ++r)
      for (Integer c = 0; c < t->ColCount(); ++c)
        if (TRVTableCellData* cell = t->Cells(r, c))
          cell->SetItemTextW(0, UTF8ToUnicode(name + "r" + std::to_string(r) + "c" + std::to_string(c)));
  };
  F.Viewer()->Clear();
  if (Surrounded) F.Viewer()->RVData->AddNL(u"before", 0, 0);
  TRandomGrid g;
  g.Table = F.AddTableTo(uniform(1, 5), uniform(1, 5), F.Viewer()->RVData);
  if (uniform(0, 3) == 0) {
    // Columns without padding or spacing: boundaries of narrow columns come close.
    g.Table->SetCellHPadding(0);
    g.Table->SetCellHSpacing(0);
  }
  fill(g.Table, "t" + std::to_string(Round));
  if (uniform(0, 1) == 0) {
    do {
      g.InnerRow = uniform(0, g.Table->RowCount() - 1);
      g.InnerCol = uniform(0, g.Table->ColCount() - 1);
    } while (!g.Table->Cells(g.InnerRow, g.InnerCol));
    g.Inner = F.AddTableTo(uniform(1, 3), uniform(1, 3), g.Table->Cells(g.InnerRow, g.InnerCol));
    fill(g.Inner, "n" + std::to_string(Round));
  }
  if (Surrounded) F.Viewer()->RVData->AddNL(u"after", 0, 0);
  return g;
}

TEST_F(TableRTFTest, RandomGridsKeepTheirSpansAndTexts) {
  std::mt19937 rng(87);
  for (Integer round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const TRandomGrid g = MakeRandomGrid(*this, rng, round, false);
    TRVTableItemInfo* t = g.Table;
    TRVTableItemInfo* inner = g.Inner;
    const Integer innerRow = g.InnerRow, innerCol = g.InnerCol;
    const TRTFGroup root = ParseRTFGroups(TableRTF(t));
    ASSERT_EQ(static_cast<Integer>(root.Children.size()), t->RowCount());
    std::vector<std::pair<std::string, std::vector<const TRTFGroup*>>> rows;
    for (const TRTFGroup& row : root.Children) {
      // The first definition comes before the cells, the second after them.
      rows.emplace_back(row.Own.substr(0, row.Own.find("\\trowd", row.Own.find("\\trowd") + 1)),
                        std::vector<const TRTFGroup*>());
      EXPECT_EQ(row.Own.substr(row.Own.size() - 4), "\\row");
      for (const TRTFGroup& cell : row.Children) rows.back().second.push_back(&cell);
    }
    Integer cols = 0;
    const std::vector<TReadCell> read = ReadRTFGrid(rows, cols);
    CheckGridsAgree(t, read, cols);
    if (!inner) continue;
    // The nested rows inside the cell's group: cells, then their definition in a group of its own;
    // the table ends its cell, so its last row is followed by the mark that says so.
    const TReadCell* host = nullptr;
    for (const TReadCell& c : read)
      if (HoldsCellText(c.Text, "t" + std::to_string(round) + "r" + std::to_string(innerRow) + "c" +
                                    std::to_string(innerCol)))
        host = &c;
    ASSERT_TRUE(host && host->Group);
    std::vector<std::pair<std::string, std::vector<const TRTFGroup*>>> nestedRows;
    for (const TRTFGroup& row : host->Group->Children) {
      const bool last = &row == &host->Group->Children.back();
      ASSERT_GE(row.Children.size(), last ? 2u : 1u);
      const size_t propsAt = row.Children.size() - (last ? 2 : 1);
      if (last) {
        EXPECT_EQ(row.Children.back().Own, "\\nonesttables\\par");
      }
      const TRTFGroup& props = row.Children[propsAt];
      EXPECT_EQ(props.Own.rfind("\\*\\nesttableprops", 0), 0u);
      EXPECT_EQ(props.Own.substr(props.Own.size() - 8), "\\nestrow");
      EXPECT_EQ(CountOf(props.Own, "\\lastrow"), last ? 1u : 0u);
      nestedRows.emplace_back(props.Own, std::vector<const TRTFGroup*>());
      for (size_t k = 0; k < propsAt; ++k) nestedRows.back().second.push_back(&row.Children[k]);
    }
    ASSERT_EQ(static_cast<Integer>(nestedRows.size()), inner->RowCount());
    const std::vector<TReadCell> nested = ReadRTFGrid(nestedRows, cols);
    CheckGridsAgree(inner, nested, cols);
  }
}

// Our own RTF import reads the document back: a fresh document, not the tables that were written.
std::vector<TReadCell> ImportedGrid(TRVTableItemInfo* T) {
  std::vector<TReadCell> cells;
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < T->ColCount(); ++c)
      if (TRVTableCellData* cell = T->Cells(r, c))
        cells.push_back({r, c, cell->ColSpan(), cell->RowSpan(),
                         cell->ItemCount() > 0 ? UnicodeToUTF8(cell->GetItemTextW(0)) : std::string(), nullptr});
  return cells;
}

TRVTableItemInfo* FirstTableIn(TCustomRVData& Doc) {
  for (Integer i = 0; i < Doc.ItemCount(); ++i)
    if (Doc.GetItem(i)->StyleNo == -60) return static_cast<TRVTableItemInfo*>(Doc.GetItem(i));
  return nullptr;
}

// RTF read by the import into a document of its own, with a style sheet of its own.
struct TImportedRTF {
  TRVStyle Style;
  TTestFormattedData Doc{&Style};
  TRVRTFErrorCode Read(const std::string& Rtf) {
    Doc.Flags = {rvflRoot};
    TRVRTFReaderProperties props(&Doc);
    TMemoryStream ms;
    ms.WriteString(Rtf);
    ms.SetPosition(0);
    return props.ReadFromStream(ms, &Doc, false);
  }
};

// Readers drop rows in which no cell begins (every slot continues a cell from above); the spans
// through them shrink.
void CheckImportedGrid(TRVTableItemInfo* Written, TRVTableItemInfo* Read) {
  Integer cols = 0;
  std::vector<TReadCell> expected = ExpectedGrid(Written, cols);
  std::set<Integer> starts;
  for (const TReadCell& c : expected) starts.insert(c.Row);
  auto kept = [&](Integer r) { return static_cast<Integer>(std::distance(starts.begin(), starts.lower_bound(r))); };
  for (TReadCell& c : expected) {
    c.RowSpan = kept(c.Row + c.RowSpan) - kept(c.Row);
    c.Row = kept(c.Row);
  }
  ASSERT_EQ(Read->RowCount(), static_cast<Integer>(starts.size()));
  ASSERT_EQ(Read->ColCount(), cols);
  const std::vector<TReadCell> read = ImportedGrid(Read);
  ASSERT_EQ(read.size(), expected.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(expected[i].Text);
    EXPECT_EQ(read[i].Row, expected[i].Row);
    EXPECT_EQ(read[i].Col, expected[i].Col);
    EXPECT_EQ(read[i].ColSpan, expected[i].ColSpan);
    EXPECT_EQ(read[i].RowSpan, expected[i].RowSpan);
    EXPECT_EQ(read[i].Text, expected[i].Text);
  }
}

TEST_F(TableRTFTest, RandomGridsReadBackByOurImport) {
  std::mt19937 rng(8787);
  for (Integer round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const TRandomGrid g = MakeRandomGrid(*this, rng, round, true);
    TRVTableItemInfo* t = g.Table;
    TRVTableItemInfo* inner = g.Inner;
    const Integer innerRow = g.InnerRow, innerCol = g.InnerCol;
    V->Format();
    const std::string rtf = DocumentRTF();

    TImportedRTF imported;
    ASSERT_EQ(imported.Read(rtf), rtf_ec_OK);
    TRVTableItemInfo* read = FirstTableIn(imported.Doc);
    ASSERT_NE(read, nullptr);
    CheckImportedGrid(t, read);
    if (!inner) continue;
    const std::string hostText = "t" + std::to_string(round) + "r" + std::to_string(innerRow) + "c" +
                                 std::to_string(innerCol);
    TRVTableItemInfo* readInner = nullptr;
    for (const TReadCell& c : ImportedGrid(read))
      if (c.Text == hostText) readInner = FirstTableIn(*read->Cells(c.Row, c.Col));
    ASSERT_NE(readInner, nullptr);
    CheckImportedGrid(inner, readInner);
  }
}

// A column laid out without width beside a merged cell (an empty column inserted there can be):
// the row under the merged cell gets boundaries two twips apart, and reading it back keeps that
// cell, so that the cells after it stay in their columns, outermost and nested.
TEST_F(TableRTFTest, AColumnLaidOutWithoutWidthReadsBackWithItsCells) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "outermost");
    V->Clear();
    TRVTableItemInfo* t = AddTable(2, 5);
    if (nested) {
      V->RVData->AddNL(u"after", 0, 0);
      t = AddTableTo(2, 5, t->Cells(0, 0));
    }
    t->SetCellHPadding(0);
    t->SetCellHSpacing(0);
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 5; ++c)
        SetText(t->Cells(r, c), UTF8ToUnicode("r" + std::to_string(r) + "c" + std::to_string(c)));
    t->Rows()->MergeCells(0, 2, 2, 1, true, false);
    V->Format();
    TRVTableItemFormattingInfo* fmt = t->GetFormattingInfo();
    ASSERT_EQ(fmt->ColWidths.Count(), 5);
    fmt->ColWidths.Put(3, 0);
    fmt->ColStarts.Put(4, fmt->ColStarts[3]);
    const std::string rtf = DocumentRTF();
    const std::string from = nested ? "\\nesttableprops" : "\\trowd";
    const size_t secondRow = rtf.find(from, rtf.find("r1c0"));
    ASSERT_NE(secondRow, std::string::npos);
    const std::vector<Integer> xs = CellxValues(rtf.substr(secondRow), 5);
    ASSERT_EQ(xs.size(), 5u);
    EXPECT_EQ(xs[3], xs[2] + 2);

    TImportedRTF imported;
    ASSERT_EQ(imported.Read(rtf), rtf_ec_OK);
    TRVTableItemInfo* read = FirstTableIn(imported.Doc);
    ASSERT_NE(read, nullptr);
    if (nested) {
      read = FirstTableIn(*read->Cells(0, 0));
      ASSERT_NE(read, nullptr);
    }
    CheckImportedGrid(t, read);
  }
}

// A cell keeps its paragraphs around nested tables through RTF: one that ends with its nested
// table, and one with an empty paragraph (or more) after it, which readers would otherwise take
// for the paragraph every nested table needs.
TEST_F(TableRTFTest, CellsEndingWithNestedTablesKeepTheirParagraphs) {
  // A cell's items: "T" a nested table, any other string a paragraph of that text.
  const std::vector<std::vector<std::string>> cases = {
      {"T"}, {"T", ""}, {"T", "", ""}, {"x", "T"}, {"x", "T", ""}, {"T", "y"}, {"T", "", "y"}, {"T", "T"}, {"T", "T", ""},
  };
  auto shape = [](TCustomRVData& Cell) {
    std::string s;
    for (Integer i = 0; i < Cell.ItemCount(); ++i) {
      const bool table = Cell.GetItem(i)->StyleNo == -60;
      s += (i ? "|" : "") + (table ? std::string("T") : "'" + UnicodeToUTF8(Cell.GetItemTextW(i)) + "'");
    }
    return s;
  };
  for (const auto& items : cases) {
    V->Clear();
    TRVTableItemInfo* outer = AddTable(1, 2);
    SetText(outer->Cells(0, 1), u"beside");
    V->RVData->AddNL(u"after", 0, 0);
    TRVTableCellData* host = outer->Cells(0, 0);
    host->Clear();
    for (const std::string& item : items) {
      if (item == "T")
        SetText(AddTable(1, 2, host)->Cells(0, 0), u"inner");
      else
        host->AddNL(UTF8ToUnicode(item), 0, 0);
    }
    const std::string written = shape(*host);
    SCOPED_TRACE(written);
    V->Format();
    const std::string rtf = DocumentRTF();
    TImportedRTF imported;
    ASSERT_EQ(imported.Read(rtf), rtf_ec_OK);
    TRVTableItemInfo* read = FirstTableIn(imported.Doc);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(shape(*read->Cells(0, 0)), written) << rtf;
    EXPECT_EQ(shape(*read->Cells(0, 1)), "'beside'");
  }
}

// Two tables one after the other in a cell read back as two tables: each marks its last row.
TEST_F(TableRTFTest, AdjacentNestedTablesStayApart) {
  TRVTableItemInfo* outer = AddTable(1, 1);
  TRVTableCellData* host = outer->Cells(0, 0);
  host->Clear();
  SetText(AddTable(1, 2, host)->Cells(0, 0), u"first");
  SetText(AddTable(2, 1, host)->Cells(1, 0), u"second");
  V->Format();
  const std::string rtf = DocumentRTF();
  TImportedRTF imported;
  ASSERT_EQ(imported.Read(rtf), rtf_ec_OK);
  TRVTableItemInfo* read = FirstTableIn(imported.Doc);
  ASSERT_NE(read, nullptr);
  TRVTableCellData* cell = read->Cells(0, 0);
  ASSERT_EQ(cell->ItemCount(), 2) << rtf;
  auto* a = dynamic_cast<TRVTableItemInfo*>(cell->GetItem(0));
  auto* b = dynamic_cast<TRVTableItemInfo*>(cell->GetItem(1));
  ASSERT_TRUE(a && b) << rtf;
  EXPECT_EQ(a->RowCount(), 1);
  EXPECT_EQ(a->ColCount(), 2);
  EXPECT_EQ(b->RowCount(), 2);
  EXPECT_EQ(b->ColCount(), 1);
  EXPECT_EQ(a->Cells(0, 0)->GetItemTextW(0), u"first");
  EXPECT_EQ(b->Cells(1, 0)->GetItemTextW(0), u"second");
}

// Selected cells written as the selection: the rectangle that holds every cell met along the
// selection's edges, as a table of its own (a merged cell met there widens it), the cells of the
// rectangle outside the selection empty; the import reads that table back. Without a cell
// selection the selection writes the table whole.
TEST_F(TableRTFTest, SelectedCellsAreWrittenAsATableOfTheirOwn) {
  D().AddNL(u"before", 0, 0);
  TRVTableItemInfo* t = AddTable(3, 4);
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 4; ++c)
      SetText(t->Cells(r, c), UTF8ToUnicode("r" + std::to_string(r) + "c" + std::to_string(c)));
  // (1, 0) spans rows 1 and 2 and columns 0 and 1.
  t->Rows()->MergeCells(1, 0, 2, 2, true, false);
  D().AddNL(u"after", 0, 0);
  V->Format();
  struct TCase {
    Integer Row, Col, RowOffs, ColOffs;
    // The table read back, row by row: "text/colspan/rowspan" of each cell.
    std::vector<std::string> Cells;
    Integer Rows, Cols;
  } cases[] = {
      // Rows 0..1, columns 1..2: the merged cell widens the rectangle to column 0 and row 2.
      {0, 1, 1, 1, {"/1/1", "r0c1/1/1", "r0c2/1/1", "r1c0/2/2", "r1c2/1/1", "/1/1"}, 3, 3},
      // From (2, 3) up to (2, 2), backwards: the merged cell's rows are not met.
      {2, 3, 0, -1, {"r2c2/1/1", "r2c3/1/1"}, 1, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Row << "," << c.Col);
    t->Select(c.Row, c.Col, c.RowOffs, c.ColOffs);
    ASSERT_TRUE(t->PartiallySelected());
    TRVMemoryStream ms;
    ASSERT_TRUE(V->SaveRTFToStream(ms, true));
    const std::string rtf = ms.Bytes();
    EXPECT_EQ(CountOf(rtf, "\\row"), static_cast<size_t>(c.Rows)) << rtf;
    EXPECT_FALSE(HasText(rtf, "before")) << rtf;

    TImportedRTF imported;
    ASSERT_EQ(imported.Read(rtf), rtf_ec_OK);
    TRVTableItemInfo* read = FirstTableIn(imported.Doc);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->RowCount(), c.Rows);
    EXPECT_EQ(read->ColCount(), c.Cols);
    std::vector<std::string> cells;
    for (Integer r = 0; r < read->RowCount(); ++r)
      for (Integer k = 0; k < read->ColCount(); ++k)
        if (TRVTableCellData* cell = read->Cells(r, k))
          cells.push_back(UnicodeToUTF8(cell->GetItemTextW(0)) + "/" + std::to_string(cell->ColSpan()) + "/" +
                          std::to_string(cell->RowSpan()));
    EXPECT_EQ(cells, c.Cells);
  }
  t->Deselect();
  TRVMemoryStream whole;
  V->RVData->SetSelectionBounds(1, 0, 1, 1);
  ASSERT_TRUE(V->SaveRTFToStream(whole, true));
  EXPECT_EQ(CountOf(whole.Bytes(), "\\row"), 3u);
}

// ---------------------------------------------------------------------------------------------
// What an office suite and pandoc read back: one office call converts every document.

struct TReadTable {
  Integer Rows = 0, Cells = 0;
  std::vector<std::pair<Integer, Integer>> Spans;  // colspan, rowspan of every cell
};

// The tables of an HTML page in the order their start tags come, with their own rows and cells
// (a nested table's rows are its own).
std::vector<TReadTable> ReadHTMLTables(const std::string& Html) {
  std::vector<TReadTable> tables;
  std::vector<size_t> open;
  const std::regex tag("<(/?)(table|tr|td|th)\\b([^>]*)>", std::regex::icase);
  const std::regex colspan("colspan=\"?(\\d+)", std::regex::icase), rowspan("rowspan=\"?(\\d+)", std::regex::icase);
  for (auto it = std::sregex_iterator(Html.begin(), Html.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[2], attrs = (*it)[3];
    const bool end = (*it)[1].length() > 0;
    std::string lower;
    for (char ch : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "table") {
      if (end) {
        if (!open.empty()) open.pop_back();
      } else {
        open.push_back(tables.size());
        tables.emplace_back();
      }
      continue;
    }
    if (end || open.empty()) continue;
    TReadTable& t = tables[open.back()];
    if (lower == "tr") {
      ++t.Rows;
    } else {
      ++t.Cells;
      std::smatch m;
      Integer cs = 1, rs = 1;
      if (std::regex_search(attrs, m, colspan)) cs = std::stoi(m[1]);
      if (std::regex_search(attrs, m, rowspan)) rs = std::stoi(m[1]);
      t.Spans.emplace_back(cs, rs);
    }
  }
  return tables;
}

class TableRTFOutsideTest : public TableRTFTest {
 protected:
  void SetUp() override {
    TableRTFTest::SetUp();
    Dir = std::filesystem::temp_directory_path() / ("table_rtf_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  static bool HasTool(const char* Name) { return !RunTool(std::string("command -v ") + Name).empty(); }
  void Save(const std::string& Name) {
    ASSERT_TRUE(V->SaveRTF(UTF8ToUnicode((Dir / (Name + ".rtf")).string()), false));
    V->Clear();
  }
  // Every cell's text "Name rRcC", so that the order can be checked.
  static void NameCells(TRVTableItemInfo* T, const std::string& Name) {
    for (Integer r = 0; r < T->RowCount(); ++r)
      for (Integer c = 0; c < T->ColCount(); ++c)
        if (TRVTableCellData* cell = T->Cells(r, c))
          SetText(cell, UTF8ToUnicode(Name + " r" + std::to_string(r) + "c" + std::to_string(c)));
  }
  std::filesystem::path Dir;
};

TEST_F(TableRTFOutsideTest, OfficeAndPandocReadTheGridsWithTheirSpans) {
  if (!HasTool("soffice")) GTEST_SKIP() << "no office suite";
  struct TDoc {
    std::string Name;
    std::vector<TReadTable> Expected;  // outer table first, then nested ones
    std::vector<std::string> Texts;
  };
  std::vector<TDoc> docs;
  auto texts = [](TRVTableItemInfo* T, const std::string& Name) {
    std::vector<std::string> v;
    for (Integer r = 0; r < T->RowCount(); ++r)
      for (Integer c = 0; c < T->ColCount(); ++c)
        if (T->Cells(r, c)) v.push_back(Name + " r" + std::to_string(r) + "c" + std::to_string(c));
    return v;
  };
  {
    TRVTableItemInfo* t = AddTable(3, 3);
    t->Rows()->MergeCells(0, 0, 2, 2, true, false);
    NameCells(t, "block");
    docs.push_back({"block", {{3, 6, {{2, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}}}, texts(t, "block")});
    Save("block");
  }
  {
    TRVTableItemInfo* t = AddTable(3, 2);
    t->Rows()->MergeCells(0, 1, 1, 3, true, false);
    NameCells(t, "tall");
    docs.push_back({"tall", {{3, 4, {{1, 1}, {1, 3}, {1, 1}, {1, 1}}}}, texts(t, "tall")});
    Save("tall");
  }
  {
    TRVTableItemInfo* t = AddTable(2, 2);
    NameCells(t, "outer");
    TRVTableItemInfo* inner = AddTable(2, 2, t->Cells(1, 1));
    inner->Rows()->MergeCells(0, 0, 2, 1, true, false);
    NameCells(inner, "inner");
    std::vector<std::string> all = texts(t, "outer");
    for (const std::string& s : texts(inner, "inner")) all.push_back(s);
    docs.push_back({"nested", {{2, 4, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}}, {2, 3, {{2, 1}, {1, 1}, {1, 1}}}}, all});
    Save("nested");
  }
  {
    TRVTableItemInfo* t = AddTable(3, 2);
    t->SetIntProp<rvtipHeadingRowCount>(1);
    t->SetBestWidth(-80);
    NameCells(t, "head");
    docs.push_back({"headpct", {{3, 6, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}}}, texts(t, "head")});
    Save("headpct");
  }
  std::string files;
  for (const TDoc& d : docs) files += " '" + (Dir / (d.Name + ".rtf")).string() + "'";
  RunTool("soffice --headless -env:UserInstallation=file://" + (Dir / "profile").string() +
          " --convert-to html --outdir '" + Dir.string() + "'" + files + " >/dev/null 2>&1");
  const bool pandoc = HasTool("pandoc");
  for (const TDoc& d : docs) {
    SCOPED_TRACE(d.Name);
    // The office suite wraps its lines inside cell texts.
    const std::string html =
        std::regex_replace(ReadFileBytes((Dir / (d.Name + ".html")).string()), std::regex("\\s+"), " ");
    ASSERT_FALSE(html.empty());
    const std::vector<TReadTable> read = ReadHTMLTables(html);
    ASSERT_EQ(read.size(), d.Expected.size()) << html;
    for (size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i].Rows, d.Expected[i].Rows) << i;
      EXPECT_EQ(read[i].Cells, d.Expected[i].Cells) << i;
      EXPECT_EQ(read[i].Spans, d.Expected[i].Spans) << i;
    }
    size_t at = 0;
    for (const std::string& s : d.Texts) {
      const size_t p = html.find(s, at);
      EXPECT_NE(p, std::string::npos) << s;
      if (p != std::string::npos) at = p;
    }
    if (pandoc) {
      const std::string plain =
          RunTool("pandoc -f rtf -t plain '" + (Dir / (d.Name + ".rtf")).string() + "' 2>/dev/null");
      for (const std::string& s : d.Texts) EXPECT_TRUE(HasText(plain, s)) << s << "\n" << plain;
    }
  }
}

}  // namespace
