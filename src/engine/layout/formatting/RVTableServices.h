// What layout asks of tables. Tables mostly take part through the virtual operations of items
// and draw items: a table writes and reads its formatting data (its cells' formatting streams,
// nested inside its own and read through TCustomRVFormattedData, which bounds the nesting), lays
// itself out over pages through the split protocol of its draw item, and prints its cells through
// printable documents. The questions below are the ones that need the table kind itself. Until the
// table unit installs its answers the neutral ones hold: no item is a table, no draw item is a
// table split over pages, no document is a table cell.
#pragma once

#include "System.h"

class TCustomRVItemInfo;
class TCustomRVData;
class TRVDrawLineInfo;

class IRVTableServices {
 public:
  virtual ~IRVTableServices();
  // Formatting data: whether an item is a table, whose formatting data holds its cells' streams.
  virtual bool IsTable(const TCustomRVItemInfo* Item) { return false; }
  // Splitting: whether a draw item is a table laid out over pages (its parts, its footnotes and
  // its cells' printable documents).
  virtual bool IsTablePrintInfo(const TRVDrawLineInfo* DrawItem) { return false; }
  // Printing: whether a document is a table cell's (boxes may be placed relative to the cell).
  virtual bool IsTableCell(TCustomRVData* RVData) { return false; }
};

// The installed answers (the neutral ones until the table unit installs its own).
IRVTableServices& RVTableServices();
// nullptr puts the neutral answers back. The services are not owned.
void RVSetTableServices(IRVTableServices* Services);
