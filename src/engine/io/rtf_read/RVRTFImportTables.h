// The state of tables while RTF is read into a document. RTF has no table object: a table is a
// run of rows, each a sequence of cells whose right edges come with the row. The import collects
// a row's cell contents in a one-row scratch table, lays the cells onto a growing grid of column
// boundaries at the row's end, merges cells spanning several grid columns or rows, gathers
// spacing, padding, border and width statistics over all rows, and derives the table's
// properties from them when the table ends. Tables nest: each open table is one entry of the
// import's stack of sub-documents.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "RVClasses.h"
#include "RVMarker.h"
#include "RVRTFReaderProps.h"
#include "RVTable.h"

class TCustomRVData;
class TRVStyle;
class TRVStyleTemplate;

// The cells that tables may have in one read (1,000,000, twenty times the benchmark's table: about
// 850 MB); past that a table's further rows are read as paragraphs. Tests and the fuzz target
// lower it.
extern Int64 RVRTFImportMaxTableCells;

// One entry of the import's stack of sub-documents (tables and notes): what to return to.
class TSubDataInfo : public TObject {
  RV_DECLARE_CLASS(TSubDataInfo)
 public:
  TCustomRVData* PrevRVData = nullptr;
  TRVStyleTemplate* RTFParaStyleTemplate = nullptr;
  TRVStyleTemplate* ParaStyleTemplate = nullptr;
  Integer ParentRow = -1;
  Integer ParentCol = -1;
  Integer LastMarkerIndex = -1;
  // A note's entry: the note's document (nullptr for a table).
  TCustomRVData* NoteData = nullptr;
  // A note's entry: the markers of the document its text goes into are counted once, when the
  // note ends (the entry goes before anything that holds that document).
  std::optional<TRVNumberingHold> Numbering;
};

// One table being read. Lengths are twips.
class TTableSubDataInfo : public TSubDataInfo {
  RV_DECLARE_CLASS(TTableSubDataInfo)
 public:
  TTableSubDataInfo();
  ~TTableSubDataInfo() override;

  // Derives the table's properties from what the rows gave: paddings, widths, border widths,
  // spacings, visible borders, the cells' widths without their surroundings, and an item in
  // every empty cell.
  void Finalize(TRVStyle* ARVStyle, Integer DefStyleNo, Integer DefParaNo, bool ExplicitTableWidth,
                bool AutoHideGridLines, bool UseSingleCellPadding);

  // The bookmark pending when the table began; it becomes the table's checkpoint.
  UnicodeString BookmarkName;
  // The column boundaries, ascending; the first is the rows' left edge.
  TRVIntegerList HRules;
  // The table being built (surplus columns at its right until it ends) and the scratch row.
  std::unique_ptr<TRVTableItemInfo> table;
  std::unique_ptr<TRVTableItemInfo> lastrow;
  // Scratch cells that finished rows gave back, emptied and out of any row: the next rows' cells
  // are taken from here instead of being made and freed for every row.
  std::vector<std::unique_ptr<TRVTableCellData>> SpareScratchCells;
  TRVRTFAlignment Alignment = rtf_al_Left;
  bool AlignmentDefined = false;
  bool AlignmentEqual = true;
  Integer VSpacingTw = 0;
  Integer VBorderSpacing1Tw = 0;
  Integer VBorderSpacing2Tw = 0;
  Integer HSpacingTw = 0;
  Integer CellHPaddingTw = 0, CellVPaddingTw = 0;
  Integer CellHPaddingCount = 0, CellVPaddingCount = 0;
  // Positive twips, or negative fiftieths of a percent.
  Integer BestWidth = 0;
  Integer BorderWidthTw = 0, BorderCount = 0;
  Integer CellBorderWidthTw = 0, CellBorderCount = 0;
  Integer CellCount = 0;
  // Per side (left, top, right, bottom): cell borders on the table's outer edge.
  Integer OutermostCellBorderWidthTw[4] = {};
  Integer OutermostCellBorderCount[4] = {};
  bool UseHSpacing = false, UseCellVSpacing = false, UseBorderVSpacing = false, UsePrevBottomSpacing = false;
  bool Word2000 = false;
  bool CellFlatBorder = true;
  bool VazeVedaSpecial = false;
  bool RowFinished = false;
  bool IsLastRow = false;
  bool Hidden = true;
  bool PageBreakBefore = false;
  // The read's cell limit was reached: this table has been put into its document already and the
  // rest of its rows are read as paragraphs there.
  bool Overflow = false;
  // The cells of the row laid last, left to right, by the boundaries they span (twips), the row
  // their main cell begins in (a cell merged down from above counts as that cell), and the edges
  // the row itself gave them (a cell that continues one above spans that cell's boundaries, which
  // may lie a few twips off; the next row's continuation is matched with the edges its row gave).
  // A cell merged down from this row continues one of them; a cell that only fills the grid is not
  // here.
  struct TPlacedCell {
    Integer LeftTw = 0, RightTw = 0, MainRow = 0;
    Int64 RowLeftTw = 0, RowRightTw = 0;
  };
  std::vector<TPlacedCell> PrevRowCells;
  // Buffers of the row being laid: its edges, the edges it will be laid at, the cells above its
  // cells continue, its cells.
  std::vector<Integer> RowEdges, RowContinues;
  std::vector<Int64> RowLaid;
  std::vector<TPlacedCell> RowCells;

  // Moves the outermost statistics of one side into the inner ones (that side turned out not to
  // be the table's edge).
  void OutermostToInner(TRVRTFSide Side);
};
