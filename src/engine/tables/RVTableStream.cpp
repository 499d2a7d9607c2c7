// The table in RVF and in component streams: the RVF item around the stream, the stream's
// wrapper components, the grid and cells in "C", the rows' lists, and loading and saving a table
// or a rectangle of it as a bare stream.
#include "RVTableStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "ComponentStream.h"
#include "Graphics.h"
#include "RVCollectionBuilder.h"
#include "RVDataRootProps.h"
#include "RVErrors.h"
#include "RVFMisc.h"
#include "RVFReader.h"
#include "RVStyle.h"
#include "RVTablePrint.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVTableSW, TComponent, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TD, TComponent, TComponent*)

RV_PUBLISHED(TRVTableSW, Prop("T", &TRVTableSW::T))
RV_PUBLISHED(TD, Prop("c", &TD::c))

namespace {

// The component reader makes the two wrapper classes by name.
struct TRVTableStreamClassRegistration {
  TRVTableStreamClassRegistration() {
    RegisterClass(TRVTableSW::StaticClass());
    RegisterClass(TD::StaticClass());
  }
} GRVTableStreamClassRegistration;

[[noreturn]] void TableStreamWrongCells() { throw EReadError(RTLConsts::SWrongEndOfCellsList); }

// The table's save info for the time of one save or load; the previous one comes back however it
// ends.
class TTableStreamInfoScope {
 public:
  TTableStreamInfoScope(TRVTableItemInfo* Table, TRVTableStreamSaveInfo* Info)
      : FTable(Table), FOld(Table->FStreamSaveInfo) {
    Table->FStreamSaveInfo = Info;
  }
  ~TTableStreamInfoScope() { FTable->FStreamSaveInfo = FOld; }
  TTableStreamInfoScope(const TTableStreamInfoScope&) = delete;
  TTableStreamInfoScope& operator=(const TTableStreamInfoScope&) = delete;

 private:
  TRVTableItemInfo* FTable;
  TRVTableStreamSaveInfo* FOld;
};

// A state of a cell or table that holds only while something is written.
class TTableCellContentScope {
 public:
  TTableCellContentScope(TRVTableCellData* Cell, bool On) : FCell(On ? Cell : nullptr) {
    if (FCell) {
      FHad = FCell->State.Contains(rvstDoNotSaveContent);
      FCell->State.Include(rvstDoNotSaveContent);
    }
  }
  ~TTableCellContentScope() {
    if (FCell && !FHad) FCell->State.Exclude(rvstDoNotSaveContent);
  }
  TTableCellContentScope(const TTableCellContentScope&) = delete;
  TTableCellContentScope& operator=(const TTableCellContentScope&) = delete;

 private:
  TRVTableCellData* FCell;
  bool FHad = false;
};

struct TTableExportScope {
  explicit TTableExportScope(TRVTableItemInfo* T) : Table(T) { Table->StartExport(); }
  ~TTableExportScope() { Table->EndExport(); }
  TRVTableItemInfo* Table;
};

// The rows a save writes, in order: the heading rows of a page part that starts below them, then
// the rectangle's rows that the table has.
std::vector<Integer> TableStreamWrittenRows(TRVTableItemInfo* Table, const TRVTableStreamSaveInfo& Info,
                                            Integer& HeadingCount) {
  std::vector<Integer> rows;
  const Integer n = Table->RowCount();
  HeadingCount = 0;
  if (Info.SaveHeadingRows) {
    HeadingCount = std::clamp<Integer>(std::min(Table->GetRealHeadingRowCount(), Info.TopRow), 0, n);
    for (Integer r = 0; r < HeadingCount; ++r) rows.push_back(r);
  }
  for (Integer r = std::max<Integer>(Info.TopRow, 0); r < Info.TopRow + Info.RowCount && r < n; ++r) rows.push_back(r);
  return rows;
}

enum TTableRowList { trlVAlign, trlPageBreakBefore, trlKeepTogether };

bool TableRowListStored(TRVTableItemInfo* Table, TTableRowList Kind) {
  if (!Table->FStreamSaveInfo) return false;
  Integer hc;
  for (Integer r : TableStreamWrittenRows(Table, *Table->FStreamSaveInfo, hc)) {
    TRVTableRow* row = Table->Rows()->Get(r);
    if ((Kind == trlVAlign && row->FVAlign != rvcTop) || (Kind == trlPageBreakBefore && row->FPageBreakBefore) ||
        (Kind == trlKeepTogether && row->FKeepTogether))
      return true;
  }
  return false;
}

void TableWriteRowList(TRVTableItemInfo* Table, TWriter& Writer, TTableRowList Kind) {
  Integer hc;
  Writer.WriteListBegin();
  for (Integer r : TableStreamWrittenRows(Table, *Table->FStreamSaveInfo, hc)) {
    TRVTableRow* row = Table->Rows()->Get(r);
    switch (Kind) {
      case trlVAlign: Writer.WriteInteger(static_cast<Integer>(row->FVAlign)); break;
      case trlPageBreakBefore: Writer.WriteBoolean(row->FPageBreakBefore); break;
      case trlKeepTogether: Writer.WriteBoolean(row->FKeepTogether); break;
    }
  }
  Writer.WriteListEnd();
}

// One value for each row that "C" read (from TopRow over RowCount rows); a list of another length
// is refused.
void TableReadRowList(TRVTableItemInfo* Table, TReader& Reader, TTableRowList Kind) {
  TRVTableStreamSaveInfo* info = Table->FStreamSaveInfo;
  if (!info) TableStreamWrongCells();
  Reader.ReadListBegin();
  for (Integer i = 0; i < info->RowCount; ++i) {
    const Integer r = info->TopRow + i;
    if (r < 0 || r >= Table->RowCount() || Reader.EndOfList()) throw EReadError(u"Invalid property value");
    TRVTableRow* row = Table->Rows()->Get(r);
    if (Kind == trlVAlign) {
      const Integer v = Reader.ReadInteger();
      if (v < rvcTop || v > rvcVDefault) throw EReadError(u"Invalid property value");
      row->FVAlign = static_cast<TRVCellVAlign>(v);
    } else if (Kind == trlPageBreakBefore) {
      row->FPageBreakBefore = Reader.ReadBoolean();
    } else {
      row->FKeepTogether = Reader.ReadBoolean();
    }
  }
  Reader.ReadListEnd();
}

// The next component of the stream must be a TD (no prefix, the class name "TD").
void TableCheckCellComponent(TReader& Reader) {
  TStream& s = Reader.Stream();
  const Int64 pos = s.Position();
  Byte head[3];
  if (s.Size() - pos < 3) TableStreamWrongCells();
  s.ReadBuffer(head, 3);
  s.SetPosition(pos);
  if (head[0] != 2 || head[1] != 'T' || head[2] != 'D')
    throw EReadError(u"Invalid stream format");
}

// Whether the bytes begin a component stream whose root is the table's wrapper.
bool TableStreamRootIsWrapper(const TRVRawByteString& Bytes) {
  static const char head[] = "TPF0\x0ATRVTableSW";
  return Bytes.size() >= 15 && std::memcmp(Bytes.data(), head, 15) == 0;
}

// The printable document of a cell in the page part being saved (nil outside it).
TCellPtblRVData* TablePartCellDoc(TRVTableItemInfo* Table, TRVTablePrintPart* Part, Integer Row, Integer Col) {
  if (!Part || !Part->FFmtRef || !Part->FFmtRef->Rows) return nullptr;
  const Integer nCols = Table->ColCount();
  if (Row < 0 || Col < 0 || Col >= nCols) return nullptr;
  const Int64 index = static_cast<Int64>(Row) * nCols + Col;
  if (index >= Part->FFmtRef->Rows->Count()) return nullptr;
  return dynamic_cast<TCellPtblRVData*>(static_cast<TObject*>(Part->FFmtRef->Rows->Get(static_cast<Integer>(index))));
}

// Writes the wrapper of the table with the save info in force.
void TableStreamWrite(TRVTableItemInfo* Table, TStream& Stream) {
  TRVTableSW wrapper(Table);
  TRVWriter writer(Stream, 4096);
  writer.IgnoreChildren = false;
  writer.WriteDescendent(&wrapper, nullptr);
}

bool TableSavePictures(TRVTableItemInfo* Table) {
  TCustomRVData* main = Table->Rows()->MainRVData();
  TRVDataRootProperties* props = main ? main->GetRootProperties() : nullptr;
  return !props || props->RVFOptions.Contains(rvfoSavePicturesBody);
}

// What a table's stream can set: the grid and the published properties. The two tables trade
// them (the grid's rows and cells go with the grid).
void TableSwapStreamedContent(TRVTableItemInfo* A, TRVTableItemInfo* B) {
  std::swap(A->FRows, B->FRows);
  A->FRows->FTable = A;
  B->FRows->FTable = B;
  std::swap(A->FColors, B->FColors);
  std::swap(A->FIntegerProperties, B->FIntegerProperties);
  std::swap(A->FOpacity, B->FOpacity);
  std::swap(A->FBackground, B->FBackground);
  std::swap(A->FOptions, B->FOptions);
  std::swap(A->FPrintOptions, B->FPrintOptions);
  std::swap(A->FBestWidth, B->FBestWidth);
  std::swap(A->FTextRowSeparator, B->FTextRowSeparator);
  std::swap(A->FTextColSeparator, B->FTextColSeparator);
  std::swap(A->FBorderWidth, B->FBorderWidth);
  std::swap(A->FBorderStyle, B->FBorderStyle);
  std::swap(A->FBorderVSpacing, B->FBorderVSpacing);
  std::swap(A->FBorderHSpacing, B->FBorderHSpacing);
  std::swap(A->FVisibleBorders, B->FVisibleBorders);
  std::swap(A->FCellHPadding, B->FCellHPadding);
  std::swap(A->FCellVPadding, B->FCellVPadding);
  std::swap(A->FCellBorderStyle, B->FCellBorderStyle);
  std::swap(A->FCellBorderWidth, B->FCellBorderWidth);
  std::swap(A->FCellVSpacing, B->FCellVSpacing);
  std::swap(A->FCellHSpacing, B->FCellHSpacing);
  std::swap(A->FVRuleWidth, B->FVRuleWidth);
  std::swap(A->FHRuleWidth, B->FHRuleWidth);
  std::swap(A->FVOutermostRule, B->FVOutermostRule);
  std::swap(A->FHOutermostRule, B->FHOutermostRule);
}

// The item's header line: never a continuation of the previous paragraph, no Unicode or grouping
// option, and an empty tail after the tag (the line ends with a blank).
void TableWriteRVFHeader(TRVTableItemInfo* Table, TStream& Stream, TCustomRVData* ARVData, Integer DataCount,
                         Integer AParaNo, bool Binary) {
  RVFWriteLine(Stream, ARVData->RVFFormatItemHeader(Table->StyleNo, DataCount, AParaNo,
                                                    RVGetItemOptionsForRVF(Table->ItemOptions(), false, true),
                                                    Binary ? 2 : 0, Table->Tag(), {}) +
                           " ");
}

// The pictures line and the component stream under Info, as hexadecimal text or a binary block.
void TableWriteRVFStream(TRVTableItemInfo* Table, TStream& Stream, TRVTableStreamSaveInfo& Info, bool Binary) {
  RVFWriteLine(Stream, Info.SavePictures ? "1" : "2");
  TTableStreamInfoScope scope(Table, &Info);
  TRVTableSW wrapper(Table);
  if (Binary)
    RVFSaveControlToStream(Stream, &wrapper);
  else
    RVFWriteLine(Stream, RVFSaveControlToHex(&wrapper));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The wrapper components

TRVTableSW::TRVTableSW(TComponent* AOwner) : TComponent(AOwner), FTD(std::make_unique<TD>(nullptr)) {
  FTD->FRVTableSW = this;
}

TRVTableSW::TRVTableSW(TRVTableItemInfo* ATable) : TRVTableSW(static_cast<TComponent*>(nullptr)) {
  FTable = ATable;
}

TRVTableSW::~TRVTableSW() = default;

void TRVTableSW::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  // A wrapper made by name, bound to no table, has nothing of its own to read or write.
  TRVTableItemInfo* table = FTable;
  if (!table || !table->FStreamSaveInfo) return;
  Filer.DefineProperty(
      u"C", [table](TReader& Reader) { table->ReadCells(Reader); }, [table](TWriter& Writer) { table->WriteCells(Writer); },
      true);
  const bool writing = dynamic_cast<TWriter*>(&Filer) != nullptr;
  const TTableRowList kinds[] = {trlVAlign, trlPageBreakBefore, trlKeepTogether};
  const char16_t* const names[] = {u"RowVAlign", u"RowPageBreakBefore", u"RowKeepTogether"};
  for (Integer i = 0; i < 3; ++i) {
    const TTableRowList kind = kinds[i];
    Filer.DefineProperty(
        names[i], [table, kind](TReader& Reader) { TableReadRowList(table, Reader, kind); },
        [table, kind](TWriter& Writer) { TableWriteRowList(table, Writer, kind); },
        writing && TableRowListStored(table, kind));
  }
}

TD::TD(TComponent* AOwner) : TComponent(AOwner) {}

// ---------------------------------------------------------------------------------------------
// A cell's document in the stream

bool RVTableCellDataStored(TRVTableCellData* Cell) {
  if (Cell->State.Contains(rvstDoNotSaveContent)) return false;
  TRVTableItemInfo* table = Cell->GetTable();
  TRVTableStreamSaveInfo* info = table ? table->FStreamSaveInfo : nullptr;
  if (info && info->Part && info->CellPtblRVData && info->CellPtblRVData->PagesCount() > 0)
    return info->CellPage > 0;
  return Cell->HasData(true);
}

void RVTableWriteCellData(TRVTableCellData* Cell, TStream& Stream) {
  TRVTableItemInfo* table = Cell->GetTable();
  TRVTableStreamSaveInfo* info = table ? table->FStreamSaveInfo : nullptr;
  if (info && info->Part && info->CellPtblRVData && info->CellPtblRVData->PagesCount() > 0) {
    TMemoryStream page;
    if (info->CellPage > 0) info->CellPtblRVData->SavePageAsRVF(page, info->CellPage, clNone, nullptr, nullptr);
    const TRVRawByteString bytes = page.Bytes();
    const int32_t size = static_cast<int32_t>(bytes.size());
    Stream.WriteBuffer(&size, 4);
    if (size > 0) Stream.WriteBuffer(bytes.data(), size);
    return;
  }
  // What the cell shows: its cell editor's document while one is open.
  Cell->GetRVData()->WriteRVFSubDoc(Stream);
}

// ---------------------------------------------------------------------------------------------
// "C"

void TRVTableItemInfo::WriteCells(TWriter& Writer) {
  TRVTableStreamSaveInfo* info = FStreamSaveInfo;
  auto* wrapper = dynamic_cast<TRVTableSW*>(Writer.Root());
  if (!info || !wrapper) RaiseVazeVedaError(TRVErrorMessage::rverrVazeVeda);
  TD* td = wrapper->FTD.get();
  Integer hc = 0;
  const std::vector<Integer> rows = TableStreamWrittenRows(this, *info, hc);
  const Integer N = static_cast<Integer>(rows.size());
  Writer.WriteInteger(N);
  if (N == 0) return;
  const Integer left = std::max<Integer>(info->LeftCol, 0);
  const Integer right = std::min<Integer>(info->LeftCol + info->ColCount, ColCount());
  Writer.WriteInteger(std::max<Integer>(right - left, 0));
  Writer.WriteListBegin();
  TTableExportScope exporting(this);
  const Integer rectBottom = info->TopRow + info->RowCount;
  TRVTableSlotWalker slots(FRows.get());
  for (Integer k = 0; k < N; ++k) {
    const Integer r = rows[k];
    const bool heading = k < hc;
    for (Integer c = left; c < right; ++c) {
      TRVTableCellData* cell = FRows->Get(r)->Get(c);
      Integer mr = r, mc = c;
      if (!cell) {
        if (heading) continue;
        const TRVTableSlotWalker::TSlot& slot = slots.Row(r)[static_cast<size_t>(c)];
        cell = slot.Cell;
        mr = slot.Row;
        mc = slot.Col;
        if (!cell) continue;
        if (info->Part) {
          // A merged cell that began on an earlier page continues in the part's first row.
          if (k != hc || mc != c) continue;
        } else {
          // A cell that begins outside the rectangle, at its first slot inside it.
          if (!(mr < info->TopRow || mc < left)) continue;
          if (r != std::max(mr, info->TopRow) || c != std::max(mc, left)) continue;
        }
      }
      const Integer colSpan = std::min(right - c, mc + cell->FColSpan - c);
      const Integer rowSpan = heading ? std::min(hc - r, mr + cell->FRowSpan - r)
                                      : std::min(rectBottom - r, mr + cell->FRowSpan - r);
      Writer.WriteInteger(colSpan);
      Writer.WriteInteger(rowSpan);
      info->CellPtblRVData = TablePartCellDoc(this, info->Part, mr, mc);
      info->CellPage = 1;
      if (info->Part && k == hc) {
        const Integer cut = info->Part->TopCut(c);
        if (cut > 0) info->CellPage = cut;
      }
      TTableCellContentScope content(cell, info->SelectionOnly && !IsCellSelected(mr, mc));
      td->FCell = cell;
      Writer.WriteComponent(td);
      td->FCell = nullptr;
    }
  }
  info->CellPtblRVData = nullptr;
  info->CellPage = 1;
  Writer.WriteListEnd();
}

void TRVTableItemInfo::ReadCells(TReader& Reader) {
  TRVTableStreamSaveInfo* info = FStreamSaveInfo;
  auto* wrapper = dynamic_cast<TRVTableSW*>(Reader.Root());
  if (!info || !wrapper || wrapper->FTable != this) TableStreamWrongCells();
  TD* td = wrapper->FTD.get();
  try {
    DropEditorAndLayout();
    const bool keep = info->TopRow != 0 || info->LeftCol != 0 || info->NoReset;
    const Integer N = Reader.ReadInteger();
    if (N < 0) TableStreamWrongCells();
    if (N == 0) {
      if (!keep) FRows->Reset(0, 0);
      info->RowCount = 0;
      return;
    }
    const Integer nCols = Reader.ReadInteger();
    if (nCols < 1 || static_cast<Int64>(N) * nCols > RVTableStreamMaxSlots) TableStreamWrongCells();
    const Integer top = info->TopRow, left = info->LeftCol;
    if (keep) {
      if (top < 0 || left < 0 || static_cast<Int64>(ColCount()) < static_cast<Int64>(nCols) + left ||
          static_cast<Int64>(RowCount()) < static_cast<Int64>(N) + top)
        TableStreamWrongCells();
    }
    Reader.ReadListBegin();
    // A new grid gets its cells as the list reaches their slots: what a merged cell covers is
    // never made (the covered slots are marked instead).
    std::vector<bool> covered;
    if (!keep) {
      FRows->Reset(0, 0);
      FRows->SetCapacity(N);
      for (Integer r = 0; r < N; ++r) FRows->Add(0)->SetCount(nCols);
      covered.assign(static_cast<size_t>(N) * nCols, false);
    }
    info->RowCount = N;
    info->ColCount = nCols;
    for (Integer r = top; r < top + N; ++r) {
      TRVTableRow* row = FRows->Get(r);
      for (Integer c = left; c < left + nCols; ++c) {
        if (keep) {
          if (!row->Get(c)) continue;
        } else if (covered[static_cast<size_t>(r) * nCols + c]) {
          continue;
        }
        if (Reader.EndOfList()) TableStreamWrongCells();
        Integer colSpan = Reader.ReadInteger();
        Integer rowSpan = Reader.ReadInteger();
        if (keep) {
          FRows->MergeCells(r, c, colSpan, rowSpan, true, true);
        } else {
          // Made without the empty item that its "Data" would clear at once.
          row->Put(c, FRows->NewCell(row, false));
          covered[static_cast<size_t>(r) * nCols + c] = true;
          // As the grid's merge does on new cells: spans cut to the grid, a pair with one value
          // below 1 and the other above refused with its error, a span over a cell merged
          // before left unmerged.
          rowSpan = std::min(rowSpan, N - r);
          colSpan = std::min(colSpan, nCols - c);
          if (colSpan > 1 || rowSpan > 1) {
            if (colSpan < 1 || rowSpan < 1) throw EVazeVedaError(UnicodeString(RVTableErrorMergeParams));
            bool free = true;
            for (Integer i = r; i < r + rowSpan && free; ++i)
              for (Integer j = c; j < c + colSpan && free; ++j)
                if ((i != r || j != c) && covered[static_cast<size_t>(i) * nCols + j]) free = false;
            if (free) {
              for (Integer i = r; i < r + rowSpan; ++i)
                for (Integer j = c; j < c + colSpan; ++j) covered[static_cast<size_t>(i) * nCols + j] = true;
              TRVTableCellData* cell = row->Get(c);
              cell->FRowSpan = rowSpan;
              cell->FColSpan = colSpan;
            }
          }
        }
        TRVTableCellData* cell = row->Get(c);
        cell->ResetProperties();
        TableCheckCellComponent(Reader);
        td->FCell = cell;
        Reader.ReadComponent(td);
        td->FCell = nullptr;
        ++td->FCellCount;
        // A cell holds at least one item: a new one without "Data", and one whose "Data" was a
        // document of no items, get the empty item.
        if (cell->ItemCount() == 0) cell->AddNL(u"", 0, 0);
      }
    }
    if (!Reader.EndOfList()) TableStreamWrongCells();
    Reader.ReadListEnd();
  } catch (...) {
    td->FCell = nullptr;
    info->LoadResult = false;
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
// Bare streams

void TRVTableItemInfo::SaveToStream(TStream& Stream) { SaveRowsToStream(Stream, 0, RowCount(), false); }

void TRVTableItemInfo::SaveRowsToStream(TStream& Stream, Integer Index, Integer Count, bool FragmentOnly) {
  SaveRectangleToStream(Stream, Index, 0, Count, ColCount(), false, FragmentOnly);
}

void TRVTableItemInfo::SaveRectangleToStream(TStream& Stream, Integer TopRow, Integer LeftCol, Integer ARowCount,
                                             Integer AColCount, bool SelectionOnly, bool FragmentOnly) {
  if (FStreamSaveInfo) RaiseVazeVedaError(TRVErrorMessage::rverrVazeVeda);
  if (TopRow < 0 || LeftCol < 0 || ARowCount < 0 || AColCount < 0)
    throw EVazeVedaError(UnicodeString(RVTableErrorInvalidIndex));
  TRVTableStreamSaveInfo info(this);
  info.TopRow = TopRow;
  info.LeftCol = LeftCol;
  info.RowCount = std::max<Integer>(0, std::min(ARowCount, RowCount() - TopRow));
  info.ColCount = std::max<Integer>(0, std::min(AColCount, ColCount() - LeftCol));
  info.SelectionOnly = SelectionOnly;
  info.SavePictures = TableSavePictures(this);
  TTableStreamInfoScope scope(this, &info);
  const bool hadFragment = FState.Contains(rvtsSavingFragment);
  if (FragmentOnly) FState.Include(rvtsSavingFragment);
  try {
    TableStreamWrite(this, Stream);
  } catch (...) {
    if (!hadFragment) FState.Exclude(rvtsSavingFragment);
    throw;
  }
  if (!hadFragment) FState.Exclude(rvtsSavingFragment);
}

void TRVTableItemInfo::LoadFromStream(TStream& Stream) { LoadFromStreamEx(Stream, 0, 0, true); }

void TRVTableItemInfo::LoadFromStreamEx(TStream& Stream, Integer StartRow, Integer StartCol, bool AllowReset) {
  if (FStreamSaveInfo) RaiseVazeVedaError(TRVErrorMessage::rverrVazeVeda);
  TCustomRVData* main = FRows->MainRVData();
  // The stream is read into a copy of this table, which gives its grid and properties to this
  // one only when everything was read.
  TObject* made = ClassType()->Create(main);
  std::unique_ptr<TRVTableItemInfo> aside(dynamic_cast<TRVTableItemInfo*>(made));
  if (!aside) {
    delete made;
    aside = std::make_unique<TRVTableItemInfo>(main);
  }
  {
    TMemoryStream copy;
    TRVTableStreamSaveInfo info(this);
    info.SavePictures = true;
    {
      TTableStreamInfoScope scope(this, &info);
      TableStreamWrite(this, copy);
    }
    copy.SetPosition(0);
    TRVTableStreamSaveInfo readInfo(aside.get());
    TTableStreamInfoScope readScope(aside.get(), &readInfo);
    TRVTableSW wrapper(aside.get());
    TReader reader(copy, 4096);
    reader.AllowedClasses = {TD::StaticClass()};
    reader.ReadRootComponent(&wrapper);
  }
  // A save or load of this table while the stream is read is refused as for any nested one.
  TRVTableStreamSaveInfo guard(this);
  TTableStreamInfoScope guardScope(this, &guard);
  TRVTableStreamSaveInfo info(aside.get());
  info.TopRow = StartRow;
  info.LeftCol = StartCol;
  info.RowCount = 0;
  info.ColCount = 0;
  info.NoReset = !AllowReset;
  TTableStreamInfoScope scope(aside.get(), &info);
  struct TUnits {
    TCustomRVData* Data;
    explicit TUnits(TCustomRVData* D) : Data(D) {
      if (Data) Data->SetRVFUseUnits(true);
    }
    ~TUnits() {
      if (Data) Data->SetRVFUseUnits(false);
    }
  } units(main);
  {
    // Only a stream of the table's wrapper is read (its root class is checked before any of it).
    const Int64 pos = Stream.Position();
    TRVRawByteString head(15, '\0');
    if (Stream.Size() - pos < 15) throw EReadError(RTLConsts::SReadError);
    Stream.ReadBuffer(head.data(), 15);
    Stream.SetPosition(pos);
    if (!TableStreamRootIsWrapper(head)) throw EReadError(u"Invalid stream format");
    TRVTableSW wrapper(aside.get());
    TReader reader(Stream, 4096);
    reader.AllowedClasses = {TD::StaticClass()};
    reader.ReadRootComponent(&wrapper);
  }
  if (!info.LoadResult) TableStreamWrongCells();
  DropEditorAndLayout();
  FLastCellMovedAbove = nullptr;
  FocusedCellRow = FocusedCellCol = ChosenCellRow = ChosenCellCol = -1;
  FSelStartRow = FSelStartCol = -1;
  FSelRowOffs = FSelColOffs = 0;
  FState.Exclude(rvtsSelExists);
  TableSwapStreamedContent(this, aside.get());
  Changed();
}

// ---------------------------------------------------------------------------------------------
// The RVF item

Integer TRVTableItemInfo::GetRVFExtraPropertyCount() const {
  return TRVFullLineItemInfo::GetRVFExtraPropertyCount() + (FBackgroundImageFileName.empty() ? 0 : 1);
}

void TRVTableItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TRVFullLineItemInfo::SaveRVFExtraProperties(Stream);
  if (!FBackgroundImageFileName.empty()) RVWriteRVFExtraStrProperty(Stream, rvespImageFileName, FBackgroundImageFileName);
}

bool TRVTableItemInfo::SetExtraCustomProperty(const TRVAnsiString& PropName, const TRVUnicodeString& Value) {
  if (PropName != "colwidths") return TRVFullLineItemInfo::SetExtraCustomProperty(PropName, Value);
  auto widths = std::make_unique<TRVTableStoredColWidths>();
  const Char* p = Value.c_str();
  std::vector<Integer> numbers;
  while (*p) {
    Integer v;
    if (!RVFReadIntegerW(p, v)) {
      // A number that does not fit is refused with the whole value; other text ends the list.
      if (*p == u'-' || (*p >= u'0' && *p <= u'9')) return true;
      break;
    }
    numbers.push_back(v);
  }
  if (numbers.size() >= 2) {
    widths->ppxDevice = numbers[0];
    widths->TableWidth = numbers[1];
    for (size_t i = 2; i < numbers.size(); ++i) widths->ColWidths.Add(numbers[i]);
  }
  FStoredColWidths = std::move(widths);
  return true;
}

void TRVTableItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                               const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                               const TRVScreenAndDevice* PSaD) {
  if (FStreamSaveInfo) RaiseVazeVedaError(TRVErrorMessage::rverrVazeVeda);
  const TRVFOptions options = ARVData->GetRVFOptions();
  const bool binary = options.Contains(rvfoSaveBinary);
  TRVTableStreamSaveInfo info(this);
  info.SavePictures = options.Contains(rvfoSavePicturesBody);
  auto* part = dynamic_cast<TRVTablePrintPart*>(Part);
  if (part && part->FirstRow() >= 0) {
    info.Part = part;
    info.SaveHeadingRows = true;
    info.TopRow = part->FirstRow();
    info.RowCount = std::max<Integer>(0, part->LastRow() - part->FirstRow() + 1);
  }
  const bool withWidths = info.Part && PSaD && part->FFmtRef;
  TableWriteRVFHeader(this, Stream, ARVData, GetRVFExtraPropertyCount() + 3 + (withWidths ? 1 : 0), AParaNo, binary);
  RVFWriteLine(Stream, RVFEncodeString(ItemText));
  SaveRVFExtraProperties(Stream);
  if (withWidths) {
    TRVAnsiString line = "colwidths=" + std::to_string(PSaD->ppixDevice) + " " + std::to_string(part->FFmtRef->FWidth);
    for (Integer c = 0; c < part->FFmtRef->ColWidths.Count(); ++c)
      line += " " + std::to_string(part->FFmtRef->ColWidths[c]);
    RVFWriteLine(Stream, line);
  }
  TableWriteRVFStream(this, Stream, info, binary);
}

void TRVTableItemInfo::SaveRVFSelection(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo) {
  Integer top = 0, left = 0, rows = 0, cols = 0;
  if (!GetFullSelectionBounds(false, top, left, cols, rows)) {
    SaveRVF(Stream, ARVData, ItemNo, AParaNo, ItemText, nullptr, false, nullptr);
    return;
  }
  if (FStreamSaveInfo) RaiseVazeVedaError(TRVErrorMessage::rverrVazeVeda);
  const TRVFOptions options = ARVData->GetRVFOptions();
  const bool binary = options.Contains(rvfoSaveBinary);
  TRVTableStreamSaveInfo info(this);
  info.SavePictures = options.Contains(rvfoSavePicturesBody);
  info.TopRow = top;
  info.LeftCol = left;
  info.RowCount = rows;
  info.ColCount = cols;
  info.SelectionOnly = true;
  TableWriteRVFHeader(this, Stream, ARVData, GetRVFExtraPropertyCount() + 3, AParaNo, binary);
  RVFWriteLine(Stream, RVFEncodeString(ItemText));
  SaveRVFExtraProperties(Stream);
  TableWriteRVFStream(this, Stream, info, binary);
}

bool TRVTableItemInfo::ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType, Integer LineNo,
                                   Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode,
                                   TRVFReadState& ReadState, bool UTF8Strings, bool& UTF8Complete,
                                   bool& AssStyleNameUsed, Integer PixelsPerInch) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  const Cardinal cp = style ? style->DefCodePage() : 0;
  // The name, the pictures line and the stream at least.
  if (LineCount < 3) return false;
  if (LineNo == 0) {
    Name = RVFDecodeString(s, UTF8Complete, cp);
    return true;
  }
  if (LineNo == LineCount - 2) {
    if (ReadType == 2) ReadMode = rmBeforeBinary;
    FRVFPicturesOutside = s == "2";
    return true;
  }
  if (LineNo < LineCount - 2) {
    ReadRVFExtraProperty(s, UTF8Strings, cp);
    return true;
  }
  if (LineNo != LineCount - 1) return false;
  bool binary;
  switch (ReadType) {
    case 0:
    case 4: binary = false; break;
    case 2:
    case 5: binary = true; break;
    default: return false;
  }
  const bool picturesOutside = FRVFPicturesOutside || ReadType == 4 || ReadType == 5;
  if (FStreamSaveInfo) return false;
  ReadState = rstSkip;
  // Only a stream of the table's wrapper is read (its root class is checked before any of it).
  TRVRawByteString head = binary ? s.substr(0, 15) : RVHexToRawStr(s.substr(0, 30));
  if (!TableStreamRootIsWrapper(head)) return false;
  TRVTableStreamSaveInfo info(this);
  TTableStreamInfoScope scope(this, &info);
  auto wrapper = std::make_unique<TRVTableSW>(this);
  TComponent* component = wrapper.get();
  const std::vector<TClass> allowed{TD::StaticClass()};
  bool ok = binary ? RVFLoadControlFromBinary(s, component, {}, nullptr, nullptr, allowed)
                   : RVFLoadControlFromHex(s, component, {}, nullptr, nullptr, allowed);
  ok = ok && component && info.LoadResult;
  if (!ok) return false;
  FRVFStreamPending = false;
  if (picturesOutside)
    if (TRVDataRootEvents* events = ARVData ? ARVData->GetRootEvents() : nullptr) {
      auto ask = [&](const UnicodeString& ItemName, Integer Row, Integer Col) -> TGraphic* {
        try {
          return events->RVFPictureNeeded(ItemName, this, Row, Col, false);
        } catch (const EAbstractError&) {
          return nullptr;  // no application supplies pictures
        }
      };
      if (std::unique_ptr<TGraphic> g{ask(Name, -1, -1)}) AssignBackgroundImage(g.get(), true);
      for (Integer r = 0; r < RowCount(); ++r)
        for (Integer c = 0; c < ColCount(); ++c)
          if (TRVTableCellData* cell = FRows->Get(r)->Get(c))
            if (std::unique_ptr<TGraphic> g{ask(u"", r, c)}) cell->AssignBackgroundImage(g.get(), true);
    }
  return true;
}
