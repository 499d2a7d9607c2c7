// A table in the component stream: the root component TRVTableSW stands for the table (its
// published property T is the table, "C" the grid and cells, then the rows' alignment and flags),
// and one component TD is written for every cell (its published property c is the cell).
//
//   "TPF0", TRVTableSW "", T.<table properties>, T.BackgroundImg,
//   C: N, nCols, list of (ColSpan, RowSpan, TD "" c.<cell properties> c.Data c.BackgroundImg),
//   RowVAlign, RowPageBreakBefore, RowKeepTogether: lists over the written rows.
//
// Reading is bounded: the grid a stream asks for holds at most RVTableStreamMaxSlots slots, a
// cell is made only when the list reaches it (a merged cell that covers a large part of the grid
// costs no cells for what it covers), and only TD components are made from a stream.
#pragma once

#include <memory>

#include "Persistent.h"
#include "RVTable.h"

class TD;

// The most slots (rows x columns) a stream may ask for: far above any real table, small enough
// that the grid's slot lists cannot exhaust memory.
constexpr Int64 RVTableStreamMaxSlots = 4000000;

class TRVTableSW : public TComponent {
  RV_DECLARE_CLASS(TRVTableSW)
  RV_DECLARE_PUBLISHED
 public:
  explicit TRVTableSW(TComponent* AOwner = nullptr);
  // A wrapper bound to a table, with its TD.
  explicit TRVTableSW(TRVTableItemInfo* ATable);
  ~TRVTableSW() override;

  TRVTableItemInfo* FTable = nullptr;
  std::unique_ptr<TD> FTD;

  TRVTableItemInfo* T() const { return FTable; }
  void DefineProperties(TFiler& Filer) override;
  // The cells are written inside "C", never as children.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {}
};

class TD : public TComponent {
  RV_DECLARE_CLASS(TD)
  RV_DECLARE_PUBLISHED
 public:
  explicit TD(TComponent* AOwner = nullptr);
  // Cells read through this component (1 at creation, as the reference it starts with).
  Integer FCellCount = 1;
  TRVTableSW* FRVTableSW = nullptr;
  TRVTableCellData* FCell = nullptr;
  TRVTableCellData* c() const { return FCell; }
};

// The cell's "Data": its document as RVF behind a 4-byte count, or, while a page part of a
// printed table is saved, the page of the cell's printable document that the part shows.
void RVTableWriteCellData(TRVTableCellData* Cell, TStream& Stream);
// Whether the cell's "Data" is written at all.
bool RVTableCellDataStored(TRVTableCellData* Cell);
