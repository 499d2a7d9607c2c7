// Every comparison of layouts in this program (an edited document with a fresh load of its saved
// RVF, a partial layout with the same document formatted whole) reaches into the tables: each
// table's layout lists, its cells' boxes and their lines (an open cell editor's, in its cell's
// place), those of the tables in its cells at any depth.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RVTable.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/tables/TableTestDocs.h"

namespace {

// Calls Visit(Table, Path, Depth) for every table of Data and of its tables' cells, each named by
// the path of item numbers and cells that leads to it.
template <class TVisit>
void VisitTablesDeep(TCustomRVData& Data, const std::string& Path, int Depth, TVisit&& Visit) {
  for (Integer i = 0; i < Data.ItemCount(); ++i) {
    auto* table = dynamic_cast<TRVTableItemInfo*>(Data.GetItem(i));
    if (!table) continue;
    const std::string path = Path + std::to_string(i);
    Visit(*table, path, Depth);
    if (Depth >= 8) continue;
    for (Integer r = 0; r < table->RowCount(); ++r)
      for (Integer c = 0; c < table->ColCount(); ++c)
        if (TRVTableCellData* cell = table->GetCells(r, c))
          VisitTablesDeep(*cell->GetRVData(), path + " (" + std::to_string(r) + "," + std::to_string(c) + ") ",
                          Depth + 1, Visit);
  }
}

class TTableLayoutChecksOn : public ::testing::Environment {
 public:
  void SetUp() override {
    ItemLayoutCheck().Rows = [](TCustomRVFormattedData& Doc) {
      std::vector<std::string> rows;
      VisitTablesDeep(Doc, "", 0, [&](TRVTableItemInfo& Table, const std::string& Path, int) {
        std::ostringstream o;
        o << "table " << Path << ": " << TableLayoutShot(&Table, &Doc);
        rows.push_back(o.str());
      });
      return rows;
    };
    ItemLayoutCheck().Shapes = [](TCustomRVFormattedData& Doc) {
      bool tables = false, nested = false;
      VisitTablesDeep(Doc, "", 0, [&](TRVTableItemInfo&, const std::string&, int Depth) {
        tables = true;
        nested = nested || Depth > 0;
      });
      std::vector<std::string> shapes;
      if (tables) shapes.push_back("tables");
      if (nested) shapes.push_back("nested tables");
      return shapes;
    };
  }
  void TearDown() override { ItemLayoutCheck() = {}; }
};

::testing::Environment* const TableLayoutChecksOn = ::testing::AddGlobalTestEnvironment(new TTableLayoutChecksOn);

}  // namespace
