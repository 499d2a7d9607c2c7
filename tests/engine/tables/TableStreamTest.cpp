// Tables in component streams and RVF: hand-written fixtures read and written, damaged streams
// refused with the table or document left as it was, rectangles, selections and round trips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <map>
#include <sstream>
#include <string>

#include "Classes.h"
#include "Pictures.h"
#include "ComponentStream.h"
#include "RVErrors.h"
#include "RVFMisc.h"
#include "RVBreakItem.h"
#include "RVErrors.h"
#include "RVFReader.h"
#include "SysUtils.h"
#include "RVTableStream.h"
#include "RVTablePrint.h"
#include "RVErrors.h"
#include "RandomSeeds.h"
#include "TableTestDocs.h"
#include "engine/printing/PrintViewTestDocs.h"

namespace {

// A fixture file: hex bytes, "ASCII text", # comments; "== name" starts a named section.
std::map<std::string, std::string> ReadHexSections(const std::string& File) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/tables/" + File);
  EXPECT_TRUE(in.good()) << File;
  std::map<std::string, std::string> sections;
  std::string name, line;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0) {
      name = line.substr(3);
      continue;
    }
    std::string& out = sections[name];
    for (size_t i = 0; i < line.size();) {
      char ch = line[i];
      if (ch == '#') break;
      if (ch == ' ' || ch == '\t' || ch == '\r') {
        ++i;
      } else if (ch == '"') {
        size_t end = line.find('"', i + 1);
        out += line.substr(i + 1, end - i - 1);
        i = end + 1;
      } else {
        out.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        i += 2;
      }
    }
  }
  return sections;
}

std::string ReadHex(const std::string& File) { return ReadHexSections(File)[""]; }

class TableStreamTest : public TableFixture {
 protected:
  // The table's component stream.
  static std::string Save(TRVTableItemInfo* Table) {
    TMemoryStream s;
    Table->SaveToStream(s);
    return s.Bytes();
  }
  static void Load(TRVTableItemInfo* Table, const std::string& Bytes, Integer Row = 0, Integer Col = 0,
                   bool AllowReset = true) {
    TMemoryStream s;
    s.WriteString(Bytes);
    s.SetPosition(0);
    Table->LoadFromStreamEx(s, Row, Col, AllowReset);
  }
};

TEST_F(TableStreamTest, DefaultTableReadsAndWritesTheFixtureByteForByte) {
  const std::string fixture = ReadHex("default_1x1.hex");
  ASSERT_EQ(fixture.size(), 82u);
  TRVTableItemInfo* table = AddTable(Doc(), 1, 1);
  EXPECT_EQ(Save(table), fixture);

  TRVTableItemInfo* read = AddTable(Doc(), 2, 3);
  Load(read, fixture);
  EXPECT_EQ(read->RowCount(), 1);
  EXPECT_EQ(read->ColCount(), 1);
  EXPECT_TRUE(TableGridIsSound(read));
  EXPECT_EQ(read->TextRowSeparator(), u"\r\n");
  EXPECT_EQ(Save(read), fixture);
}

TEST_F(TableStreamTest, DefaultTableInTextRVF) {
  const std::string fixture = ReadHex("default_1x1.hex");
  const std::string hex = RVRawStrToHex(fixture);
  ASSERT_EQ(hex.size(), 164u);
  const std::string item = "-60 3 0 0 0 0 \r\n\r\n1\r\n" + hex + "\r\n";
  TRVFOptions options = Viewer->RVFOptions();
  options.Exclude(rvfoSaveBinary);
  options.Include(rvfoSavePicturesBody);
  Viewer->SetRVFOptions(options);
  AddTable(Doc(), 1, 1);
  TMemoryStream out;
  ASSERT_TRUE(Viewer->SaveRVFToStream(out, false));
  EXPECT_NE(out.Bytes().find("\r\n" + item), std::string::npos) << out.Bytes();

  Viewer->Clear();
  TMemoryStream in;
  in.WriteString("-8 1 3 2\r\n" + item);
  in.SetPosition(0);
  ASSERT_TRUE(Viewer->LoadRVFFromStream(in));
  ASSERT_EQ(Doc()->ItemCount(), 1);
  auto* table = dynamic_cast<TRVTableItemInfo*>(Doc()->GetItem(0));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowCount(), 1);
  EXPECT_EQ(Save(table), fixture);
}

// An RVF document holding one table item around a component stream.
std::string TableRVF(const std::string& Stream, bool Binary, const std::string& Pictures = "1",
                     Integer ReadType = -1) {
  if (ReadType < 0) ReadType = Binary ? 2 : 0;
  std::string s = "-8 1 3 2\r\n-60 3 0 0 " + std::to_string(ReadType) + " 0 \r\n\r\n" + Pictures + "\r\n";
  if (Binary) {
    const int32_t n = static_cast<int32_t>(Stream.size());
    s.append(reinterpret_cast<const char*>(&n), 4);
    return s + Stream;
  }
  return s + RVRawStrToHex(Stream) + "\r\n";
}

// A cell's document of no items leaves the cell its empty item, in a new grid and in a kept one.
TEST_F(TableStreamTest, CellDocumentOfNoItemsLeavesTheEmptyItem) {
  const std::string fixture = ReadHex("empty_document_1x1.hex");
  TRVTableItemInfo* fresh = AddTable(Doc(), 2, 2);
  Load(fresh, fixture);
  ASSERT_EQ(fresh->RowCount(), 1);
  ASSERT_EQ(fresh->ColCount(), 1);
  TRVTableItemInfo* kept = AddTable(Doc(), 1, 1);
  kept->Cells(0, 0)->Clear();
  kept->Cells(0, 0)->AddNL(u"old", 0, 0);
  Load(kept, fixture, 0, 0, false);
  for (TRVTableItemInfo* table : {fresh, kept}) {
    ASSERT_EQ(table->Cells(0, 0)->ItemCount(), 1);
    EXPECT_EQ(table->Cells(0, 0)->GetItem(0)->StyleNo, 0);
    EXPECT_EQ(TableCellText(table->Cells(0, 0)), "");
  }
}

TEST_F(TableStreamTest, MergedCellAndCellDocumentReadBack) {
  const std::string fixture = ReadHex("merged_3x3.hex");
  TRVTableItemInfo* table = AddTable(Doc(), 1, 1);
  Load(table, fixture);
  ASSERT_EQ(table->RowCount(), 3);
  ASSERT_EQ(table->ColCount(), 3);
  EXPECT_TRUE(TableGridIsSound(table));
  EXPECT_EQ(table->Cells(0, 0)->ColSpan(), 2);
  EXPECT_EQ(table->Cells(0, 0)->RowSpan(), 2);
  EXPECT_EQ(table->Cells(1, 1), nullptr);
  EXPECT_EQ(TableCellText(table->Cells(2, 1)), "Hi");
  EXPECT_EQ(TableCellText(table->Cells(2, 2)), "");
  // Our own stream of it reads back the same.
  TRVTableItemInfo* copy = AddTable(Doc(), 1, 1);
  Load(copy, Save(table));
  EXPECT_TRUE(TableGridIsSound(copy));
  EXPECT_EQ(copy->Cells(0, 0)->RowSpan(), 2);
  EXPECT_EQ(TableCellText(copy->Cells(2, 1)), "Hi");
  EXPECT_EQ(Save(copy), Save(table));
}

TEST_F(TableStreamTest, TablePropertiesAndRowListsReadAndWrite) {
  auto sections = ReadHexSections("properties_3x1.hex");
  TRVTableItemInfo* table = AddTable(Doc(), 1, 1);
  Load(table, sections["ident"]);
  EXPECT_EQ(table->ColorProp<rvtcColor>(), clWhite);
  EXPECT_EQ(table->Options(), (TRVTableOptions{rvtoEditing, rvtoHideGridLines}));
  EXPECT_EQ(table->BorderStyle(), rvtbColor);
  EXPECT_FALSE(table->VisibleBorders()->Left());
  EXPECT_TRUE(table->VisibleBorders()->Top());
  EXPECT_EQ(table->CellHPadding(), 4);
  EXPECT_EQ(table->CellVPadding(), 4);
  ASSERT_EQ(table->RowCount(), 3);
  EXPECT_EQ(table->Rows()->Get(0)->VAlign(), rvcTop);
  EXPECT_EQ(table->Rows()->Get(1)->VAlign(), rvcMiddle);
  EXPECT_EQ(table->Rows()->Get(2)->VAlign(), rvcVDefault);
  EXPECT_FALSE(table->Rows()->Get(0)->PageBreakBefore());
  EXPECT_TRUE(table->Rows()->Get(1)->PageBreakBefore());
  EXPECT_FALSE(table->Rows()->Get(2)->KeepTogether());
  EXPECT_EQ(Save(table), sections["ident"]);

  TRVTableItemInfo* other = AddTable(Doc(), 1, 1);
  Load(other, sections["integer colour"]);
  EXPECT_EQ(other->ColorProp<rvtcColor>(), clWhite);
}

TEST_F(TableStreamTest, BackgroundPictureByClassName) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/pictures/alpha.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(png.empty());
  auto le32 = [](size_t n) {
    const int32_t v = static_cast<int32_t>(n);
    return std::string(reinterpret_cast<const char*>(&v), 4);
  };
  const std::string value = le32(9) + "TPngImage" + le32(png.size()) + png;
  std::string stream = ReadHexSections("properties_3x1.hex")["integer colour"];
  const size_t at = stream.find(std::string("\x01" "C", 2));
  ASSERT_NE(at, std::string::npos);
  stream.insert(at, std::string("\x0F" "T.BackgroundImg\x0A") + le32(value.size()) + value);
  TRVTableItemInfo* table = AddTable(Doc(), 1, 1);
  Load(table, stream);
  ASSERT_NE(table->BackgroundImage(), nullptr);
  EXPECT_EQ(table->BackgroundImage()->ClassName(), u"TPngImage");
  EXPECT_NE(Save(table).find("T.BackgroundImg"), std::string::npos);
}

TEST_F(TableStreamTest, BinaryRVFAsksForPicturesOfTableAndEveryCell) {
  const std::string stream = ReadHex("merged_3x3.hex");
  std::vector<std::pair<Integer, Integer>> asked;
  std::vector<UnicodeString> nestedErrors;
  Viewer->FOnRVFPictureNeeded = [&](TObject*, const UnicodeString&, TPersistent* Item, Integer Row, Integer Col,
                                    TGraphic*& gr) {
    asked.emplace_back(Row, Col);
    gr = nullptr;
    if ((Row == -1 && Col == -1) || (Row == 2 && Col == 1)) {
      auto* png = new TPngImage();
      png->LoadFromFile(UTF8ToString(std::string(TEST_DATA_DIR) + "/pictures/alpha.png"));
      gr = png;
    }
    // The table is still being read: saving it now is refused.
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(Item); table && asked.size() == 1) {
      TMemoryStream s;
      try {
        table->SaveToStream(s);
      } catch (const EVazeVedaError& e) {
        nestedErrors.push_back(e.Message());
      }
    }
  };
  TMemoryStream in;
  in.WriteString(TableRVF(stream, true, "2"));
  in.SetPosition(0);
  ASSERT_TRUE(Viewer->LoadRVFFromStream(in));
  const std::vector<std::pair<Integer, Integer>> expected{{-1, -1}, {0, 0}, {0, 2}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(nestedErrors, std::vector<UnicodeString>{u"VazeVeda Error"});
  auto* table = dynamic_cast<TRVTableItemInfo*>(Doc()->GetItem(0));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Cells(0, 0)->RowSpan(), 2);
  EXPECT_EQ(TableCellText(table->Cells(2, 1)), "Hi");
  EXPECT_NE(table->BackgroundImage(), nullptr);
  EXPECT_NE(table->Cells(2, 1)->BackgroundImage(), nullptr);
  EXPECT_EQ(table->Cells(2, 2)->BackgroundImage(), nullptr);
}

// Damaged streams: refused by a bare load (the table keeps its grid and properties) and by the
// RVF reader (a document they are inserted into keeps what it had).
TEST_F(TableStreamTest, DamagedStreamsAreRefusedAndChangeNothing) {
  auto sections = ReadHexSections("damaged.hex");
  sections.erase("");
  const std::string merged = ReadHex("merged_3x3.hex");
  // Every proper prefix of a good stream is damaged too.
  for (size_t n = 0; n < merged.size(); n += 7) sections["prefix " + std::to_string(n)] = merged.substr(0, n);
  for (const auto& [name, bytes] : sections) {
    SCOPED_TRACE(name);
    TRVTableItemInfo* table = AddTable(Doc(), 2, 2);
    table->SetColorProp<rvtcColor>(clRed);
    SetCellText(table->Cells(1, 1), u"kept");
    const std::string before = Save(table);
    EXPECT_ANY_THROW(Load(table, bytes));
    EXPECT_TRUE(TableGridIsSound(table));
    EXPECT_EQ(Save(table), before);

    for (bool binary : {false, true}) {
      Viewer->Clear();
      Doc()->AddNL(u"text", 0, 0);
      TMemoryStream in;
      in.WriteString(TableRVF(bytes, binary));
      in.SetPosition(0);
      EXPECT_FALSE(Viewer->InsertRVFFromStream(in, 1));
      EXPECT_EQ(Doc()->ItemCount(), 1);
    }
  }
}

TEST_F(TableStreamTest, DamagedRVFLinesAreRefused) {
  const std::string stream = ReadHex("default_1x1.hex");
  const std::string hex = RVRawStrToHex(stream);
  const std::string head = "-8 1 3 2\r\n-60 3 0 0 0 0 \r\n\r\n1\r\n";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"odd hex", head + hex.substr(1) + "\r\n"},
      {"bad digit", head + hex.substr(0, 40) + "G" + hex.substr(41) + "\r\n"},
      {"read type 7", "-8 1 3 2\r\n-60 3 0 0 7 0 \r\n\r\n1\r\n" + hex + "\r\n"},
      {"too few lines", "-8 1 3 2\r\n-60 2 0 0 0 0 \r\n1\r\n" + hex + "\r\n"},
      // No lines at all: the record holds no table, which is dropped.
      {"no lines", "-8 1 3 2\r\n-60 0 0 0 0 0 \r\n"},
  };
  for (const auto& [name, rvf] : cases) {
    SCOPED_TRACE(name);
    Viewer->Clear();
    Doc()->AddNL(u"text", 0, 0);
    TMemoryStream in;
    in.WriteString(rvf);
    in.SetPosition(0);
    const bool ok = Viewer->InsertRVFFromStream(in, 1);
    EXPECT_EQ(ok, name == "no lines");
    EXPECT_EQ(Doc()->ItemCount(), 1);
  }
}

TEST_F(TableStreamTest, RectangleWritesCellsBeginningOutsideItOnce) {
  TRVTableItemInfo* table = AddTable(Doc(), 3, 3);
  table->Rows()->MergeCells(0, 0, 2, 3, true, false);
  SetCellText(table->Cells(0, 0), u"big");
  SetCellText(table->Cells(2, 2), u"corner");
  TMemoryStream s;
  table->SaveRectangleToStream(s, 1, 1, 2, 2, false, false);
  const std::string bytes = s.Bytes();
  // N 2, nCols 2, then the merged cell cut to one column and two rows.
  EXPECT_NE(bytes.find(std::string("\x01" "C\x02\x02\x02\x02\x01\x02\x01\x02\x02\x02" "TD", 14)), std::string::npos);
  TRVTableItemInfo* read = AddTable(Doc(), 1, 1);
  Load(read, bytes);
  ASSERT_EQ(read->RowCount(), 2);
  ASSERT_EQ(read->ColCount(), 2);
  EXPECT_TRUE(TableGridIsSound(read));
  EXPECT_EQ(read->Cells(0, 0)->RowSpan(), 2);
  EXPECT_EQ(read->Cells(0, 0)->ColSpan(), 1);
  EXPECT_EQ(TableCellText(read->Cells(0, 0)), "big");
  EXPECT_EQ(TableCellText(read->Cells(1, 1)), "corner");
}

TEST_F(TableStreamTest, SelectionOnlyWithoutSelectedCellsWritesNoContent) {
  TRVTableItemInfo* table = AddTable(Doc(), 2, 2);
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) SetCellText(table->Cells(r, c), u"x");
  TMemoryStream s;
  table->SaveRectangleToStream(s, 0, 0, 2, 2, true, true);
  EXPECT_EQ(s.Bytes().find("c.Data"), std::string::npos);
  EXPECT_FALSE(table->State().Contains(rvtsSavingFragment));
  EXPECT_FALSE(table->Cells(0, 0)->State.Contains(rvstDoNotSaveContent));
  TRVTableItemInfo* read = AddTable(Doc(), 1, 1);
  Load(read, s.Bytes());
  ASSERT_EQ(read->RowCount(), 2);
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) {
      EXPECT_EQ(read->Cells(r, c)->ItemCount(), 1);
      EXPECT_EQ(TableCellText(read->Cells(r, c)), "");
    }
}

TEST_F(TableStreamTest, LoadIntoRowsFromStartRowNeedsRoomAndLeavesTableOnFailure) {
  TRVTableItemInfo* source = AddTable(Doc(), 2, 2);
  SetCellText(source->Cells(1, 0), u"new");
  const std::string two = Save(source);
  TRVTableItemInfo* table = AddTable(Doc(), 3, 2);
  SetCellText(table->Cells(0, 0), u"old");
  const std::string before = Save(table);
  try {
    Load(table, two, 2, 0, false);
    ADD_FAILURE() << "loaded";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Wrong end of cells list");
  }
  EXPECT_EQ(Save(table), before);
  // With room it fills the rows from StartRow and keeps the others.
  Load(table, two, 1, 0, false);
  EXPECT_EQ(table->RowCount(), 3);
  EXPECT_EQ(TableCellText(table->Cells(0, 0)), "old");
  EXPECT_EQ(TableCellText(table->Cells(2, 0)), "new");
  EXPECT_TRUE(TableGridIsSound(table));
}

// A break whose writer fails.
class TFailingBreak : public TRVBreakItemInfo {
 public:
  using TRVBreakItemInfo::TRVBreakItemInfo;
  void SaveRVF(TStream&, TCustomRVData*, Integer, Integer, const TRVUnicodeString&, TRVMultiDrawItemPart*, bool,
               const TRVScreenAndDevice*) override {
    throw EWriteError(u"Stream write error");
  }
};

TEST_F(TableStreamTest, SaveStateIsRestoredWhenACellWriterRaises) {
  TRVTableItemInfo* table = AddTable(Doc(), 2, 2);
  TRVTableCellData* cell = table->Cells(1, 1);
  cell->AddItem(u"", std::make_unique<TFailingBreak>(cell));
  TMemoryStream s;
  EXPECT_THROW(table->SaveRectangleToStream(s, 0, 0, 2, 2, false, true), EWriteError);
  EXPECT_EQ(table->FStreamSaveInfo, nullptr);
  EXPECT_FALSE(table->State().Contains(rvtsSavingFragment));
  EXPECT_EQ(table->BusyCount, 0);
  // Without their content (no cell is selected) the cells write nothing that fails.
  table->SaveRectangleToStream(s, 0, 0, 2, 2, true, false);
  EXPECT_FALSE(cell->State.Contains(rvstDoNotSaveContent));
  cell->DeleteItems(cell->ItemCount() - 1, 1);
  TMemoryStream again;
  table->SaveToStream(again);
  EXPECT_GT(again.Size(), 0);
}

// Tables nested in cells: read up to the RVF reader's nesting limit, refused beyond it.
TEST_F(TableStreamTest, NestingIsBounded) {
  for (const Integer depth : {20, 40}) {
    SCOPED_TRACE(depth);
    Viewer->Clear();
    TCustomRVData* data = Doc();
    for (Integer i = 0; i < depth; ++i) data = AddTable(data, 1, 1)->Cells(0, 0);
    SetCellText(static_cast<TRVTableCellData*>(data), u"deep");
    TMemoryStream out;
    ASSERT_TRUE(Viewer->SaveRVFToStream(out, false));
    Viewer->Clear();
    Doc()->AddNL(u"text", 0, 0);
    out.SetPosition(0);
    const bool ok = Viewer->InsertRVFFromStream(out, 1);
    EXPECT_EQ(ok, depth < RVFMaxNestingDepth);
    EXPECT_EQ(Doc()->ItemCount(), ok ? 2 : 1);
  }
}

// A page of a printed table: its heading rows first, then the part's rows, with the column
// widths of the printed table for the device's resolution.
// The first table of a page's RVF read into Viewer; nullptr when the page does not load or has none.
TRVTableItemInfo* ReadFirstTable(RUrozEzad& Viewer, TRVStyle& Style, TMemoryStream& Page) {
  Viewer.SetStyle(&Style);
  Page.SetPosition(0);
  if (!Viewer.LoadRVFFromStream(Page)) return nullptr;
  for (Integer i = 0; i < Viewer.RVData->ItemCount(); ++i)
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(Viewer.RVData->GetItem(i))) return table;
  return nullptr;
}

TEST(TableStreamPageTest, PagePartWritesHeadingRowsAndColumnWidths) {
  TPrintViewFixture f;
  f.Print->VirtualPrinter()->PixelsPerInch = 192;
  auto owned = std::make_unique<TRVTableItemInfo>(40, 2, f.Doc());
  TRVTableItemInfo* table = owned.get();
  for (Integer r = 0; r < 40; ++r)
    for (Integer c = 0; c < 2; ++c) {
      table->Cells(r, c)->Clear();
      table->Cells(r, c)->AddNL(u"R" + IntToStr(r) + u"C" + IntToStr(c), 0, 0);
    }
  table->SetIntegerProperty(rvtipHeadingRowCount, 2);
  f.Doc()->AddItem(u"", std::move(owned));
  f.Print->AssignSource(f.Source.get());
  ASSERT_GE(f.Print->FormatPages(), 2);
  TMemoryStream page;
  ASSERT_TRUE(f.Print->SavePageAsRVF(page, 2));
  const std::string rvf = page.Bytes();
  EXPECT_NE(rvf.find("-60 4 "), std::string::npos);
  const size_t at = rvf.find("colwidths=192 ");
  ASSERT_NE(at, std::string::npos) << rvf.substr(0, 200);

  RUrozEzad viewer;
  TRVTableItemInfo* read = ReadFirstTable(viewer, f.Style, page);
  ASSERT_NE(read, nullptr);
  ASSERT_GT(read->RowCount(), 2);
  EXPECT_EQ(TableCellText(read->Cells(0, 0)), "R0C0");
  EXPECT_EQ(TableCellText(read->Cells(1, 1)), "R1C1");
  EXPECT_NE(TableCellText(read->Cells(2, 0)), "R2C0");
  ASSERT_NE(read->FStoredColWidths, nullptr);
  EXPECT_EQ(read->FStoredColWidths->ppxDevice, 192);
  ASSERT_EQ(read->FStoredColWidths->ColWidths.Count(), 2);
  viewer.Format();
  ASSERT_EQ(read->GetFormattingInfo()->ColWidths.Count(), 2);
  EXPECT_EQ(read->GetFormattingInfo()->ColWidths[0], MulDiv(read->FStoredColWidths->ColWidths[0], 96, 192));
}

// A cell merged down across the page break: the part of the next page writes it once, in its
// first row, spanning the part's rows; column 1 goes on where the first page stopped.
TEST(TableStreamPageTest, CellContinuedFromThePreviousPageIsWrittenOnce) {
  TPrintViewFixture f;
  f.Print->VirtualPrinter()->PixelsPerInch = 192;
  auto owned = std::make_unique<TRVTableItemInfo>(40, 2, f.Doc());
  TRVTableItemInfo* table = owned.get();
  for (Integer r = 0; r < 40; ++r) {
    table->Cells(r, 1)->Clear();
    table->Cells(r, 1)->AddNL(u"R" + IntToStr(r), 0, 0);
  }
  table->Cells(0, 0)->Clear();
  table->Cells(0, 0)->AddNL(u"Merged", 0, 0);
  table->Rows()->MergeCells(0, 0, 1, 40, true, false);
  ASSERT_EQ(table->Cells(0, 0)->RowSpan(), 40);
  f.Doc()->AddItem(u"", std::move(owned));
  f.Print->AssignSource(f.Source.get());
  ASSERT_GE(f.Print->FormatPages(), 2);
  TMemoryStream page;
  ASSERT_TRUE(f.Print->SavePageAsRVF(page, 2));

  RUrozEzad viewer;
  TRVTableItemInfo* read = ReadFirstTable(viewer, f.Style, page);
  ASSERT_NE(read, nullptr);
  const Integer rows = read->RowCount();
  ASSERT_GT(rows, 1);
  ASSERT_LT(rows, 40);
  ASSERT_EQ(read->ColCount(), 2);
  ASSERT_NE(read->Cells(0, 0), nullptr);
  EXPECT_EQ(read->Cells(0, 0)->RowSpan(), rows);
  EXPECT_EQ(read->Cells(0, 0)->ColSpan(), 1);
  for (Integer r = 1; r < rows; ++r) EXPECT_EQ(read->Cells(r, 0), nullptr) << r;
  const std::string first = TableCellText(read->Cells(0, 1));
  ASSERT_EQ(first.rfind("R", 0), 0u) << first;
  const Integer firstRow = std::stoi(first.substr(1));
  EXPECT_GT(firstRow, 0);
  for (Integer r = 0; r < rows; ++r) EXPECT_EQ(TableCellText(read->Cells(r, 1)), "R" + std::to_string(firstRow + r));
}

// ---------------------------------------------------------------------------------------------
// Round trips of random tables

class TableStreamRoundTrip : public TableStreamTest {
 protected:
  void SetUp() override {
    TableStreamTest::SetUp();
    Picture = std::make_unique<TPngImage>();
    Picture->LoadFromFile(UTF8ToString(std::string(TEST_DATA_DIR) + "/pictures/alpha.png"));
  }
  Integer Pick(Integer Lo, Integer Hi) { return std::uniform_int_distribution<Integer>(Lo, Hi)(Rng); }
  bool Coin() { return Pick(0, 1) == 1; }
  TColor AnyColor() {
    static const TColor colors[] = {clNone, clWhite, clRed, clWindow, static_cast<TColor>(0x123456)};
    return colors[Pick(0, 4)];
  }
  UnicodeString AnyText() {
    static const UnicodeString texts[] = {u"", u"plain", u"caf\u00e9 \u4e2d\u6587", u"\U0001F600 two\r\nlines",
                                          u"\"quoted\" = 1"};
    return texts[Pick(0, 4)];
  }

  // A table of random size, merges and properties, its cells with text and (down to Depth 3)
  // tables of their own.
  TRVTableItemInfo* RandomTable(TCustomRVData* Data, Integer Depth) {
    const Integer rows = Pick(1, 4), cols = Pick(1, 4);
    TRVTableItemInfo* t = AddTable(Data, rows, cols);
    for (Integer k = Pick(0, 2); k > 0; --k)
      t->Rows()->MergeCells(Pick(0, rows - 1), Pick(0, cols - 1), Pick(1, 3), Pick(1, 3), true, false);
    t->SetColorProp<rvtcColor>(AnyColor());
    t->SetColorProp<rvtcBorderColor>(AnyColor());
    t->SetColorProp<rvtcOddRowsColor>(AnyColor());
    t->SetColorProp<rvtcCellOverrideColor>(AnyColor());
    t->SetIntegerProperty(rvtipHeadingRowCount, Pick(0, 2));
    t->SetIntegerProperty(rvtipRowBandSize, Pick(1, 3));
    t->SetOpacity(Coin() ? 100000 : 50000);
    t->SetOptions(TRVTableOptions::FromBits(static_cast<uint64_t>(Pick(0, 8191))));
    t->SetPrintOptions(TRVTablePrintOptions::FromBits(static_cast<uint64_t>(Pick(0, 15))));
    t->SetBestWidth(Pick(-100, 400));
    // (An empty separator is not stored: a table read back has the creation default.)
    if (const UnicodeString sep = AnyText(); !sep.empty()) t->SetTextRowSeparator(sep);
    t->SetBorderWidth(Pick(0, 3));
    t->SetBorderStyle(static_cast<TRVTableBorderStyle>(Pick(0, 4)));
    t->SetBorderVSpacing(Pick(0, 4));
    t->SetCellHPadding(Pick(0, 5));
    t->SetCellVPadding(Coin() ? t->CellHPadding() : Pick(0, 5));
    t->SetCellBorderStyle(static_cast<TRVTableBorderStyle>(Pick(0, 4)));
    t->SetCellHSpacing(Pick(-1, 3));
    t->SetVRuleWidth(Pick(0, 2));
    t->SetHOutermostRule(Coin());
    t->VisibleBorders()->SetValues(Coin(), Coin(), Coin(), Coin());
    if (Pick(0, 3) == 0) t->SetBackgroundImage(Picture.get());
    if (t->BackgroundImage()) t->SetBackgroundStyle(static_cast<TRVItemBackgroundStyle>(Pick(1, 3)));
    if (Coin()) t->SetBackgroundImageFileName(AnyText());
    if (Coin()) t->SetTag(AnyText());
    if (Coin()) t->SetHint(AnyText());
    for (Integer r = 0; r < rows; ++r) {
      TRVTableRow* row = t->Rows()->Get(r);
      row->SetVAlign(static_cast<TRVCellVAlign>(Pick(0, 3)));
      row->SetPageBreakBefore(Pick(0, 3) == 0);
      row->SetKeepTogether(Pick(0, 3) == 0);
      for (Integer c = 0; c < cols; ++c) {
        TRVTableCellData* cell = t->Cells(r, c);
        if (!cell) continue;
        cell->SetColor(AnyColor());
        cell->SetOpacity(Coin() ? 100000 : 25000);
        cell->SetBorderColor(AnyColor());
        cell->SetBestWidth(Pick(-50, 100));
        cell->SetBestHeight(Pick(0, 40));
        cell->SetVAlign(static_cast<TRVCellVAlign>(Pick(0, 3)));
        cell->VisibleBorders()->SetValues(Coin(), Coin(), Coin(), Coin());
        cell->SetHint(AnyText());
        cell->SetTag(AnyText());
        cell->SetRotation(static_cast<TRVDocRotation>(Pick(0, 3)));
        cell->SetCellOptions(TRVTableCellOptions::FromBits(static_cast<uint64_t>(Pick(0, 3))));
        cell->SetBackgroundImageFileName(AnyText());
        if (Pick(0, 5) == 0) cell->SetBackgroundImage(Picture.get());
        if (cell->BackgroundImage()) cell->SetBackgroundStyle(static_cast<TRVItemBackgroundStyle>(Pick(1, 3)));
        const UnicodeString text = AnyText();
        if (!text.empty()) SetCellText(cell, text);
        if (Depth < 3 && Pick(0, 5) == 0) RandomTable(cell, Depth + 1);
      }
    }
    return t;
  }
  std::string SaveDoc(RUrozEzad& V) {
    TMemoryStream out;
    EXPECT_TRUE(V.SaveRVFToStream(out, false));
    return out.Bytes();
  }

  std::mt19937 Rng;
  std::unique_ptr<TPngImage> Picture;
};

// Random tables read back from their own streams and RVF (text and binary, pictures inside or
// given by the application) write the same bytes again. RV_TABLE_SEED picks another seed,
// RV_TABLE_SEEDS=a-b runs seeds a to b.
TEST_F(TableStreamRoundTrip, RandomTablesReadBackAsWritten) {
  for (const unsigned seed : RandomRunSeeds("RV_TABLE_SEED", 2026u)) {
    Rng.seed(seed);
    for (Integer round = 0; round < 12; ++round) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
      Viewer->Clear();
      Doc()->AddNL(u"before", 0, 0);
      TRVTableItemInfo* table = RandomTable(Doc(), 1);
      Doc()->AddNL(u"after", 0, 0);
      EXPECT_TRUE(TableGridIsSound(table));

      const std::string stream = Save(table);
      TRVTableItemInfo* copy = AddTable(Doc(), 1, 1);
      Load(copy, stream);
      EXPECT_TRUE(TableGridIsSound(copy));
      EXPECT_EQ(Save(copy), stream);
      Doc()->DeleteItems(Doc()->ItemCount() - 1, 1);

      for (const bool binary : {false, true})
        for (const bool picturesInside : {true, false}) {
          SCOPED_TRACE(std::to_string(binary) + " " + std::to_string(picturesInside));
          TRVFOptions options = Viewer->RVFOptions();
          if (binary)
            options.Include(rvfoSaveBinary);
          else
            options.Exclude(rvfoSaveBinary);
          if (picturesInside)
            options.Include(rvfoSavePicturesBody);
          else
            options.Exclude(rvfoSavePicturesBody);
          Viewer->SetRVFOptions(options);
          const std::string rvf = SaveDoc(*Viewer);
          RUrozEzad other;
          other.SetStyle(&Style);
          other.SetRVFOptions(options);
          Integer asked = 0;
          other.FOnRVFPictureNeeded = [&](TObject*, const UnicodeString&, TPersistent*, Integer, Integer, TGraphic*& gr) {
            ++asked;
            gr = nullptr;
          };
          TMemoryStream in;
          in.WriteString(rvf);
          in.SetPosition(0);
          ASSERT_TRUE(other.LoadRVFFromStream(in));
          EXPECT_EQ(SaveDoc(other), rvf);
          if (!picturesInside) {
            EXPECT_GT(asked, 0);
          }
        }
    }
  }
}

}  // namespace
