// libFuzzer target: tables in RVF and bare component streams. The first byte of the input
// chooses: bit 0 clear, the rest is an RVF document inserted into a document with text (every
// table read must have a sound grid);
// bit 0 set, the rest is a component stream loaded into a 3 x 3 table through LoadFromStreamEx
// with StartRow bits 1-2, StartCol bits 3-4 and AllowReset bit 5 (a failed load must leave the
// table's stream unchanged, and the grid sound either way). With RV_FUZZ_SEED set to a folder, the
// target writes seeds there from the hand-written fixtures of tests/data/tables (each as a bare
// stream, and inside RVF as hexadecimal text and as a binary block).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "GuiApplication.h"
#include "RVFMisc.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "VazeVeda.h"

namespace {

// Rows of one length; every slot covered by exactly one cell inside the grid; cells owned by
// their rows and holding at least one item.
bool GridIsSound(TRVTableItemInfo* Table) {
  TRVTableRows* rows = Table->Rows();
  const Integer n = rows->RowCount(), m = rows->GetColCount();
  std::vector<char> cover(static_cast<size_t>(n) * m, 0);
  for (Integer r = 0; r < n; ++r) {
    TRVTableRow* row = rows->Get(r);
    if (row->Count() != m) return false;
    for (Integer c = 0; c < m; ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      if (cell->FList != row || cell->ItemCount() < 1 || cell->RowSpan() < 1 || cell->ColSpan() < 1 || r + cell->RowSpan() > n ||
          c + cell->ColSpan() > m)
        return false;
      for (Integer i = r; i < r + cell->RowSpan(); ++i)
        for (Integer j = c; j < c + cell->ColSpan(); ++j) {
          char& slot = cover[static_cast<size_t>(i) * m + j];
          if (slot || ((i != r || j != c) && rows->Get(i)->Get(j))) return false;
          slot = 1;
        }
    }
  }
  for (char k : cover)
    if (!k) return false;
  return true;
}

// Every table of a document and of the documents in its cells.
void CheckTables(TCustomRVData* Data, Integer Depth) {
  if (Depth > 64) abort();
  for (Integer i = 0; i < Data->ItemCount(); ++i)
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(Data->GetItem(i))) {
      if (!GridIsSound(table)) abort();
      for (Integer r = 0; r < table->RowCount(); ++r)
        for (Integer c = 0; c < table->ColCount(); ++c)
          if (TRVTableCellData* cell = table->Cells(r, c)) CheckTables(cell, Depth + 1);
    }
}

std::string SaveTable(TRVTableItemInfo* Table) {
  TMemoryStream s;
  Table->SaveToStream(s);
  return s.Bytes();
}

struct TFuzzTables {
  TFuzzTables() {
    RVEnsureGuiApplication();
    Viewer = std::make_unique<RUrozEzad>();
    Viewer->SetStyle(&Style);
  }
  TRVStyle Style;
  std::unique_ptr<RUrozEzad> Viewer;
};

TFuzzTables& Tables() {
  static TFuzzTables t;
  return t;
}

// The bytes of a fixture file: hex pairs and "ASCII text", # comments; sections ("== name")
// concatenated are not wanted, so only the first section is taken.
std::string ReadFixture(const std::string& Path) {
  std::ifstream in(Path);
  std::string out, line;
  bool started = false;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0) {
      if (started) break;
      continue;
    }
    for (size_t i = 0; i < line.size();) {
      const char ch = line[i];
      if (ch == '#') break;
      if (ch == ' ' || ch == '\t' || ch == '\r') {
        ++i;
      } else if (ch == '"') {
        const size_t end = line.find('"', i + 1);
        if (end == std::string::npos) break;
        out += line.substr(i + 1, end - i - 1);
        i = end + 1;
        started = true;
      } else {
        out.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        i += 2;
        started = true;
      }
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seed = std::getenv("RV_FUZZ_SEED");
  if (!seed) return 0;
  const char* const fixtures[] = {"default_1x1", "merged_3x3", "properties_3x1"};
  for (const char* name : fixtures) {
    const std::string stream = ReadFixture(std::string(TEST_DATA_DIR) + "/tables/" + name + ".hex");
    const std::string base = std::string(seed) + "/" + name;
    std::ofstream(base + ".stream", std::ios::binary) << std::string(1, '\x01') << stream;
    const std::string head = "-8 1 3 2\r\n-60 3 0 0 ";
    std::ofstream(base + ".txt.rvf", std::ios::binary)
        << std::string(1, '\0') << head << "0 0 \r\n\r\n1\r\n" << RVRawStrToHex(stream) << "\r\n";
    const int32_t n = static_cast<int32_t>(stream.size());
    std::ofstream(base + ".bin.rvf", std::ios::binary)
        << std::string(1, '\0') << head << "2 0 \r\n\r\n2\r\n" << std::string(reinterpret_cast<const char*>(&n), 4)
        << stream;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Byte mode = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  TFuzzTables& t = Tables();
  TCustomRVData* doc = t.Viewer->RVData;
  t.Viewer->Clear();
  doc->AddNL(u"before", 0, 0);
  if ((mode & 1) == 0) {
    TBytesStream s(bytes);
    // A failed read keeps the items read before the damage (the reader's rule); a table it
    // could not read whole is never among them.
    t.Viewer->InsertRVFFromStream(s, 1);
    CheckTables(doc, 0);
    return 0;
  }
  auto owned = std::make_unique<TRVTableItemInfo>(3, 3, doc);
  TRVTableItemInfo* table = owned.get();
  table->Rows()->MergeCells(0, 0, 2, 1, true, false);
  table->Cells(2, 2)->Clear();
  table->Cells(2, 2)->AddNL(u"kept", 0, 0);
  doc->AddItem(u"", std::move(owned));
  const std::string before = SaveTable(table);
  TBytesStream s(bytes);
  bool ok = true;
  try {
    table->LoadFromStreamEx(s, (mode >> 1) & 3, (mode >> 3) & 3, (mode >> 5) & 1);
  } catch (const Exception&) {
    ok = false;
  }
  if (!GridIsSound(table)) abort();
  if (!ok && SaveTable(table) != before) abort();
  CheckTables(doc, 0);
  return 0;
}
