// The table unit's start-up: item kind -60 in the item-type registry, and the answers that layout
// asks of tables, installed from a static initializer in every program that links the engine.
#include "Cursors.h"
#include "RVTable.h"
#include "RVTablePrint.h"
#include "RVTableServices.h"

namespace {

class TRVTableServicesImpl : public IRVTableServices {
 public:
  bool IsTable(const TCustomRVItemInfo* Item) override {
    return dynamic_cast<const TRVTableItemInfo*>(Item) != nullptr;
  }
  bool IsTablePrintInfo(const TRVDrawLineInfo* DrawItem) override {
    return dynamic_cast<const TRVTablePrintInfo*>(DrawItem) != nullptr;
  }
  bool IsTableCell(TCustomRVData* RVData) override { return dynamic_cast<TRVTableCellData*>(RVData) != nullptr; }
};

TRVTableServicesImpl GTableServices;

struct TTableUnitInit {
  TTableUnitInit() {
    RVRegisterItemClass(-60, TRVTableItemInfo::StaticClass());
    RVSetTableServices(&GTableServices);
  }
  ~TTableUnitInit() {
    RVSetTableServices(nullptr);
    RVUnregisterItemClass(TRVTableItemInfo::StaticClass());
  }
} GTableUnitInit;

}  // namespace

void RVLoadTableCursors() {
  TCursorEntry cursor;
  if (LoadCursorResource(u"RV_SELECTCOL_CURSOR", cursor)) ScreenCursors().SetCursor(crRVSelectCol, cursor);
  if (LoadCursorResource(u"RV_SELECTROW_CURSOR", cursor)) ScreenCursors().SetCursor(crRVSelectRow, cursor);
}
