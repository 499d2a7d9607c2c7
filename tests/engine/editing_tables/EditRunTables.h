// The tables of the edit runs that link them (EditPropertyRunner.h): random tables whose cells
// hold words, notes and list markers, now and then a table of their own, and the numbered list
// whose markers are as wide as their numbers.
#pragma once

#include <memory>

#include "RVListInfo.h"
#include "RVTable.h"
#include "engine/editing/EditStepGenerator.h"

// The numbered list of the runs with tables: its markers have no indent to stand in, so that
// "10." is wider than "9.".
inline Integer AddWideningNumberedList(TRVStyle& Style) {
  TRVListInfo* list = Style.ListStyles()->Add();
  TRVListLevel* level = list->Levels()->Add();
  level->SetListType(rvlstDecimal);
  level->SetFormatString(u"%0:s.");
  return Style.ListStyles()->Count() - 1;
}

// A paragraph of a cell: words, now and then a footnote, a numbered or bulleted marker.
inline void AddCellParagraph(TEditContext& C, TCustomRVData& Cell) {
  if (C.Chance(35)) {
    auto marker = std::make_unique<TRVMarkerItemInfo>(&Cell, C.Chance(70) ? C.NumberedListNo : 0, 0, 1, false);
    marker->ParaNo = 0;
    Cell.AddItem(u"", std::move(marker));
    Cell.AddNL(C.Words(), C.TextStyle(), -1);
  } else {
    Cell.AddNL(C.Words(), C.TextStyle(), 0);
  }
  if (C.Chance(40)) Cell.AddItem(u"", NewFootnoteItem(Cell, C.Words(), 0, true));
}

// A random table of up to 3 x 3 cells (some merged) with one to three paragraphs a cell and, at
// the outer level, now and then a table in a cell.
inline std::unique_ptr<TCustomRVItemInfo> NewRandomTable(TEditContext& C, TCustomRVData& Owner, int Depth) {
  const Integer rows = 1 + C.Pick(3), cols = 1 + C.Pick(3);
  auto table = std::make_unique<TRVTableItemInfo>(rows, cols, &Owner);
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c) {
      TRVTableCellData* cell = table->GetCells(r, c);
      cell->Clear();
      for (Integer p = 1 + C.Pick(3); p > 0; --p) AddCellParagraph(C, *cell);
      if (Depth == 0 && C.Chance(5)) cell->AddItem(u"", NewRandomTable(C, *cell, Depth + 1));
    }
  if (C.Chance(30)) {
    const Integer r = C.Pick(rows), c = C.Pick(cols), rs = 1 + C.Pick(rows - r), cs = 1 + C.Pick(cols - c);
    if (table->Rows()->CanMergeCells(r, c, cs, rs, false)) table->Rows()->MergeCells(r, c, cs, rs, false, false);
  }
  return table;
}
