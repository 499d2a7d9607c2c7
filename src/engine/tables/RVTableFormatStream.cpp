// The table's block in a formatting stream: -1 (the mark the draw-item reader consumes), the
// column widths, row heights, column starts and row starts (each a count and its values), the
// table's width and height, then for every cell of its own, row by row and left to right, its
// rectangle and its document's own block. All numbers are 32-bit little-endian.
//
// A stream comes from outside: every count is checked against the grid and the bytes left, and
// nothing is changed before the whole stream holding the block has been read.
#include <memory>
#include <vector>

#include "ByteOrder.h"
#include "CRVFData.h"
#include "DLines.h"
#include "RVFormattingRead.h"
#include "RVTable.h"

namespace {

[[noreturn]] void RVTableFormatFault(const UnicodeString& What) {
  throw EReadError(UnicodeString(RTLConsts::SReadError) + u": " + What);
}

Integer RVTableReadFormatInt(TStream& Stream, const char16_t* What) {
  uint8_t b[4];
  if (Stream.Read(b, 4) != 4) RVTableFormatFault(UnicodeString(u"the table's formatting ends before ") + What);
  return static_cast<Integer>(ReadLE32(b));
}

// A count and its values, which must be Expected of them.
void RVTableReadFormatList(TStream& Stream, TRVIntegerList& List, Integer Expected, const char16_t* What) {
  const Integer count = RVTableReadFormatInt(Stream, What);
  if (count != Expected)
    RVTableFormatFault(UnicodeString(u"the table's ") + What + u" count " + IntToStr(count) +
                       u" does not match the grid's " + IntToStr(Expected));
  if (Int64(count) * 4 > Stream.Size() - Stream.Position())
    RVTableFormatFault(UnicodeString(u"the table's ") + What + u" run past the end of the stream");
  std::string bytes(static_cast<size_t>(count) * 4, '\0');
  if (count > 0 && Stream.Read(bytes.data(), count * 4) != count * 4)
    RVTableFormatFault(UnicodeString(u"the table's ") + What + u" run past the end of the stream");
  List.Clear();
  for (Integer i = 0; i < count; ++i)
    List.Add(static_cast<Integer>(ReadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4 * i)));
}

// A cell's block read aside: its rectangle, its document's header and draw items.
struct TRVTableCellFormatBlock {
  TRVTableCellData* Cell = nullptr;
  Integer Rect[4] = {};
  Integer Header[4] = {};
  TRVDrawLines Lines;
  TRVTableCellFormatBlock() = default;
  TRVTableCellFormatBlock(const TRVTableCellFormatBlock&) = delete;
  TRVTableCellFormatBlock& operator=(const TRVTableCellFormatBlock&) = delete;
  ~TRVTableCellFormatBlock() { Lines.FreeAndClear(); }
};

}  // namespace

void TRVTableItemInfo::SaveFormattingToStream(TStream& Stream) {
  std::string buf;
  AppendLE32(buf, static_cast<uint32_t>(-1));
  for (const TRVIntegerList* list : {&Fmt->ColWidths, &Fmt->RowHeights, &Fmt->ColStarts, &Fmt->RowStarts}) {
    AppendLE32(buf, static_cast<uint32_t>(list->Count()));
    for (Integer i = 0; i < list->Count(); ++i) AppendLE32(buf, static_cast<uint32_t>(list->Get(i)));
  }
  AppendLE32(buf, static_cast<uint32_t>(Fmt->FWidth));
  AppendLE32(buf, static_cast<uint32_t>(Fmt->FHeight));
  Stream.WriteBuffer(buf.data(), static_cast<Integer>(buf.size()));
  for (Integer r = 0; r < RowCount(); ++r) {
    TRVTableRow* row = FRows->Get(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TRVTableCellData* cell = row->Get(c);
      if (!cell) continue;
      buf.clear();
      for (Integer v : {cell->FLeft, cell->Top(), cell->FWidth, cell->FHeight})
        AppendLE32(buf, static_cast<uint32_t>(v));
      // The cell's own block, as the document writes it, but without the document's keeping of
      // the selection being worked in: the document whose block holds this table keeps it once
      // for the whole stream, and doing it again for every cell cost thirty times the writing.
      for (Integer v : {cell->LastItemFormatted, cell->DocumentWidth, cell->DocumentHeight, cell->TextWidth})
        AppendLE32(buf, static_cast<uint32_t>(v));
      Stream.WriteBuffer(buf.data(), static_cast<Integer>(buf.size()));
      cell->DrawItems.SaveToStream(Stream, cell->Items());
    }
  }
}

void TRVTableItemInfo::LoadFormattingFromStream(TStream& Stream) {
  // The stream that holds this block may still be refused after it: what is read here is kept
  // only once the outermost stream is whole.
  TRVFormattingReadScope scope;
  {
    const Integer rows = RowCount(), cols = ColCount();
    auto fmt = std::make_shared<TRVTableItemFormattingInfo>();
    RVTableReadFormatList(Stream, fmt->ColWidths, cols, u"column widths");
    RVTableReadFormatList(Stream, fmt->RowHeights, rows, u"row heights");
    RVTableReadFormatList(Stream, fmt->ColStarts, cols, u"column starts");
    RVTableReadFormatList(Stream, fmt->RowStarts, rows, u"row starts");
    fmt->FWidth = RVTableReadFormatInt(Stream, u"its width");
    fmt->FHeight = RVTableReadFormatInt(Stream, u"its height");

    auto blocks = std::make_shared<std::vector<std::unique_ptr<TRVTableCellFormatBlock>>>();
    for (Integer r = 0; r < rows; ++r) {
      TRVTableRow* row = FRows->Get(r);
      for (Integer c = 0; c < row->Count(); ++c) {
        TRVTableCellData* cell = row->Get(c);
        if (!cell) continue;
        const UnicodeString where = u"cell (" + IntToStr(r) + u", " + IntToStr(c) + u")";
        auto block = std::make_unique<TRVTableCellFormatBlock>();
        block->Cell = cell;
        uint8_t head[32];
        if (Stream.Read(head, 32) != 32) RVTableFormatFault(u"the block of " + where + u" is cut short");
        for (int i = 0; i < 4; ++i) block->Rect[i] = static_cast<Integer>(ReadLE32(head + 4 * i));
        for (int i = 0; i < 4; ++i) block->Header[i] = static_cast<Integer>(ReadLE32(head + 16 + 4 * i));
        // Reading the draw items numbers the items' first draw items; a fault later puts the old
        // numbers back.
        auto oldNumbers = std::make_shared<std::vector<Integer>>();
        oldNumbers->reserve(static_cast<size_t>(cell->ItemCount()));
        for (Integer i = 0; i < cell->ItemCount(); ++i) oldNumbers->push_back(cell->GetItem(i)->DrawItemNo);
        scope.OnRefused([cell, oldNumbers] {
          for (Integer i = 0; i < cell->ItemCount() && i < static_cast<Integer>(oldNumbers->size()); ++i)
            cell->GetItem(i)->DrawItemNo = (*oldNumbers)[static_cast<size_t>(i)];
        });
        try {
          block->Lines.LoadFromStream(Stream, cell->Items());
        } catch (const EReadError& e) {
          RVTableFormatFault(u"the block of " + where + u" is damaged (" + e.Message() + u")");
        }
        blocks->push_back(std::move(block));
      }
    }
    scope.Defer([this, fmt, blocks] {
      Fmt->ColWidths.Assign(fmt->ColWidths);
      Fmt->RowHeights.Assign(fmt->RowHeights);
      Fmt->ColStarts.Assign(fmt->ColStarts);
      Fmt->RowStarts.Assign(fmt->RowStarts);
      Fmt->FWidth = fmt->FWidth;
      Fmt->FHeight = fmt->FHeight;
      // A layout read is no screen layout the cell editor's changes can build on.
      ResetShortLayout();
      for (auto& block : *blocks) {
        TRVTableCellData* cell = block->Cell;
        cell->FLeft = block->Rect[0];
        cell->FTop = block->Rect[1];
        cell->FWidth = block->Rect[2];
        cell->FHeight = block->Rect[3];
        cell->DrawItems.FreeAndClear();
        for (Integer i = 0; i < block->Lines.Count(); ++i) cell->DrawItems.Add(block->Lines.Get(i));
        block->Lines.Clear();
        cell->LastItemFormatted = block->Header[0];
        cell->DocumentWidth = block->Header[1];
        cell->DocumentHeight = block->Header[2];
        cell->TextWidth = block->Header[3];
      }
    });
  }
  scope.Commit();
}
