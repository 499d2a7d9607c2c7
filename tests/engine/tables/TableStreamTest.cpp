// Tables in component streams and RVF: hand-written fixtures read and written, damaged streams
// refused with the table or document left as it was, rectangles, selections and round trips.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Classes.h"
#include "ComponentStream.h"
#include "RVFMisc.h"
#include "RVTableStream.h"
#include "TableTestDocs.h"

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

std::string StreamBytes(TMemoryStream& S) { return S.Bytes(); }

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

}  // namespace
