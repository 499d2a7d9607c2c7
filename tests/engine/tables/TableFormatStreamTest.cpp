// The table's block in a formatting stream: its layout in order, a round trip into a copy of the
// document that paints the same, and damaged blocks written by hand (and every prefix of whole
// ones, nested tables included) that are refused with nothing changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteOrder.h"
#include "CRVFData.h"
#include "DLines.h"
#include "Graphics.h"
#include "RVGrIn.h"
#include "TableTestDocs.h"

namespace {

// Builds one small document with a table, formats it, and checks the binary block in which the
// table's layout is saved and loaded. The helpers at the top do the work for all the tests: Put
// and PutList write expected bytes, Block and CellBlock capture the real ones, and Snap flattens a
// layout into integers so that two states compare with one equality. A load is then either
// compared with the layout it came from, or must throw EReadError and leave the snapshot as it
// was. Tables have to be formatted before a snapshot, since a refused load is judged against a
// real layout.
constexpr Integer kStreamViewW = 640, kStreamViewH = 400;

// Four bytes, low byte first; the cast keeps the bit pattern of negative marks, so -1 becomes FF
// FF FF FF.
void Put(std::string& S, Integer V) { AppendLE32(S, static_cast<uint32_t>(V)); }

void PutList(std::string& S, const TRVIntegerList& L) {
  Put(S, L.Count());
  for (Integer i = 0; i < L.Count(); ++i) Put(S, L.Get(i));
}

// The result starts with the -1 mark, which LoadFormattingFromStream of the table does not expect:
// a caller that loads these bytes must drop the first four.
std::string Block(TRVTableItemInfo* T) {
  TMemoryStream s;
  T->SaveFormattingToStream(s);
  return s.Bytes();
}

std::string CellBlock(TRVTableCellData* Cell) {
  TMemoryStream s;
  Cell->SaveFormattingToStream(s);
  return s.Bytes();
}

// Everything a load may change of a table: its layout, its cells' rectangles, their documents'
// layout, draw items and the items' first draw items; nested tables likewise.
void Snap(TRVTableItemInfo* T, std::vector<Integer>& Out) {
  TRVTableItemFormattingInfo* f = T->GetFormattingInfo();
  // Each list is preceded by its count, so lists of different lengths cannot flatten to the same
  // numbers.
  for (const TRVIntegerList* l : {&f->ColWidths, &f->RowHeights, &f->ColStarts, &f->RowStarts}) {
    Out.push_back(l->Count());
    for (Integer i = 0; i < l->Count(); ++i) Out.push_back(l->Get(i));
  }
  Out.push_back(f->FWidth);
  Out.push_back(f->FHeight);
  for (Integer r = 0; r < T->RowCount(); ++r)
    for (Integer c = 0; c < T->ColCount(); ++c) {
      TRVTableCellData* cell = T->GetCells(r, c);
      // A position covered by a merged cell holds no cell, as (0,2) does in the table of Build.
      if (!cell) continue;
      for (Integer v : {cell->Left(), cell->Top(), cell->Width(), cell->Height(), cell->LastItemFormatted,
                        cell->DocumentWidth, cell->DocumentHeight, cell->TextWidth, cell->DrawItems.Count()})
        Out.push_back(v);
      for (Integer d = 0; d < cell->DrawItems.Count(); ++d) {
        const TRVDrawLineInfo* dli = cell->DrawItems[d];
        // The cast gives the braced list a single element type, without which it would not
        // compile.
        for (Integer v : {dli->ItemNo, dli->Offs, dli->TextLength, dli->Left, dli->Top, dli->Width, Integer(dli->Height)})
          Out.push_back(v);
      }
      for (Integer i = 0; i < cell->ItemCount(); ++i) {
        Out.push_back(cell->GetItem(i)->DrawItemNo);
        // A nested table is added to the same vector in place, so a change at any depth makes the
        // snapshots differ.
        if (auto* nested = dynamic_cast<TRVTableItemInfo*>(cell->GetItem(i))) Snap(nested, Out);
      }
    }
}

std::vector<Integer> Snap(TRVTableItemInfo* T) {
  std::vector<Integer> v;
  Snap(T, v);
  return v;
}

class TableFormatStreamTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    // The size is set before the handle is asked for, because creating the window may already
    // format the document at that size.
    Viewer->SetBounds(0, 0, kStreamViewW, kStreamViewH);
    (void)Viewer->Handle();
  }
  // Text, a 2 x 3 table whose (0,1) spans two columns, with a nested table in (1,2), and text.
  static TRVTableItemInfo* Build(TCustomRVData* Data) {
    Data->AddNL(u"Text above the table.", 0, 0);
    auto table = std::make_unique<TRVTableItemInfo>(2, 3, Data);
    // The raw pointer is taken before the move: the document owns the table afterwards, and the
    // pointer is good only as long as the item stays there.
    TRVTableItemInfo* t = table.get();
    Data->AddItem(u"", std::move(table));
    t->Rows()->MergeCells(0, 1, 2, 1, true, false);
    SetCellText(t->GetCells(0, 0), u"first cell with a few words");
    SetCellText(t->GetCells(0, 1), u"the wide one");
    SetCellText(t->GetCells(1, 0), u"x");
    SetCellText(t->GetCells(1, 1), u"some more text to wrap in the cell");
    TRVTableCellData* host = t->GetCells(1, 2);
    SetCellText(host, u"holds a table:");
    auto nested = std::make_unique<TRVTableItemInfo>(1, 2, host);
    SetCellText(nested->GetCells(0, 0), u"inner");
    SetCellText(nested->GetCells(0, 1), u"inner two");
    host->AddItem(u"", std::move(nested));
    Data->AddNL(u"Text below the table.", 0, 0);
    return t;
  }
  // Needs a document that already has its layout: it paints up to the last draw item as they stand
  // and formats nothing itself.
  std::unique_ptr<TBitmap> Paint(RUrozEzadRVData* D) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf32bit);
    bmp->SetSize(kStreamViewW, kStreamViewH);
    const TRect clip(0, 0, kStreamViewW, kStreamViewH);
    D->DrawBackground(bmp->Canvas(), clip, Style.GraphicInterface(), true, false);
    D->PaintTo(bmp->Canvas(), clip, false, false, false, false, true, 0, 0, 0, D->DrawItems.Count() - 1, nullptr,
               nullptr, false);
    return bmp;
  }
};

TEST_F(TableFormatStreamTest, BlockHoldsTheLayoutThenEachCellInReadingOrder) {
  TRVTableItemInfo* t = Build(Doc());
  Viewer->Format();
  TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
  ASSERT_EQ(f->ColWidths.Count(), 3);
  ASSERT_EQ(f->RowStarts.Count(), 2);
  std::string expected;
  Put(expected, -1);
  PutList(expected, f->ColWidths);
  PutList(expected, f->RowHeights);
  PutList(expected, f->ColStarts);
  PutList(expected, f->RowStarts);
  Put(expected, f->FWidth);
  Put(expected, f->FHeight);
  // Five cells, not six: (0,2) was merged into (0,1) and has no entry in the block.
  const std::pair<Integer, Integer> order[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}};
  for (auto [r, c] : order) {
    TRVTableCellData* cell = t->GetCells(r, c);
    ASSERT_NE(cell, nullptr);
    for (Integer v : {cell->Left(), cell->Top(), cell->Width(), cell->Height()}) Put(expected, v);
    // The cell's own block follows its rectangle directly, with no length between them, so a
    // reader finds the next cell only by reading this one to its end.
    expected += CellBlock(cell);
  }
  EXPECT_EQ(Block(t), expected);
}

TEST_F(TableFormatStreamTest, ACopyOfTheDocumentTakesTheLayoutAndPaintsTheSame) {
  TRVTableItemInfo* t = Build(Doc());
  Viewer->Format();
  TMemoryStream stream;
  Doc()->SaveFormattingToStream(stream);

  RUrozEzad copy;
  copy.SetStyle(&Style);
  copy.SetBounds(0, 0, kStreamViewW, kStreamViewH);
  (void)copy.Handle();
  // The copy gets the same items first, as the stream is loaded into a document that already has
  // its contents; the test never calls Format on it.
  TRVTableItemInfo* t2 = Build(copy.RVData);
  // Writing left the position at the end of the stream.
  stream.SetPosition(0);
  copy.RVData->LoadFormattingFromStream(stream);
  EXPECT_EQ(Snap(t2), Snap(t));
  EXPECT_EQ(copy.RVData->DrawItems.Count(), Doc()->DrawItems.Count());

  std::unique_ptr<TBitmap> a = Paint(Doc()), b = Paint(copy.RVData);
  Integer differing = 0, inked = 0;
  for (Integer y = 0; y < kStreamViewH; ++y)
    for (Integer x = 0; x < kStreamViewW; ++x) {
      const COLORREF pa = a->Canvas()->GetPixel(x, y), pb = b->Canvas()->GetPixel(x, y);
      differing += pa != pb;
      // The corner pixel stands for the background. Counting what differs from it keeps two blank
      // pictures from passing as equal.
      inked += pa != a->Canvas()->GetPixel(0, 0);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(inked, 100);
}

// A 2 x 3 table whose (0,1) spans two columns, laid out by hand: five cells, each with an empty
// layout (no draw items).
std::string HandBlock(Integer ColCount = 3, Integer ThirdCellDrawItems = 0) {
  std::string s;
  Put(s, ColCount);
  // Writes as many widths as the count claims, up to four: 3 gives 40, 80, 50, and 4 adds 30, so
  // the block stays well formed but does not fit the grid.
  for (Integer v : {40, 80, 50, 30}) if (ColCount-- > 0) Put(s, v);
  Put(s, 2);
  Put(s, 20);
  Put(s, 25);
  Put(s, 3);
  // Each start is the one before plus its column and 2: 2 + 40 + 2 = 44, 44 + 80 + 2 = 126, and
  // 126 + 50 + 2 gives the width 178. The rows go likewise: 2, 24, then 51.
  for (Integer v : {2, 44, 126}) Put(s, v);
  Put(s, 2);
  Put(s, 2);
  Put(s, 24);
  Put(s, 178);  // width
  Put(s, 51);   // height
  // The second cell spans two columns, so its width is 80 + 2 + 50 = 132.
  const Integer rects[5][4] = {{2, 2, 40, 20}, {44, 2, 132, 20}, {2, 24, 40, 25}, {44, 24, 80, 25}, {126, 24, 50, 25}};
  for (int i = 0; i < 5; ++i) {
    for (Integer v : rects[i]) Put(s, v);
    for (Integer v : {-1, rects[i][2] - 2, rects[i][3] - 2, 0}) Put(s, v);  // the cell document's header
    Put(s, i == 2 ? ThirdCellDrawItems : 0);
    // With a draw item claimed for the third cell, neither the item nor the end mark is written,
    // and the bytes that follow are the fourth cell's rectangle.
    if (!(i == 2 && ThirdCellDrawItems > 0)) Put(s, -2);  // the end of its draw items
  }
  return s;
}

TEST_F(TableFormatStreamTest, AHandWrittenBlockLoads) {
  TRVTableItemInfo* t = Build(Doc());
  Viewer->Format();
  TBytesStream in(HandBlock());
  t->LoadFormattingFromStream(in);
  // The load must stop exactly at the end of its block, since in a document's stream other data
  // follows.
  EXPECT_EQ(in.Position(), in.Size());
  TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
  EXPECT_EQ(f->FWidth, 178);
  EXPECT_EQ(f->FHeight, 51);
  EXPECT_EQ(f->ColStarts.Get(2), 126);
  EXPECT_EQ(f->RowHeights.Get(1), 25);
  TRVTableCellData* last = t->GetCells(1, 2);
  EXPECT_EQ(std::vector<Integer>({last->Left(), last->Top(), last->Width(), last->Height()}),
            std::vector<Integer>({126, 24, 50, 25}));
  EXPECT_EQ(last->DrawItems.Count(), 0);
  // The third value of the cell's header: 25 - 2.
  EXPECT_EQ(last->DocumentHeight, 23);
}

TEST_F(TableFormatStreamTest, DamagedHandWrittenBlocksChangeNothing) {
  TRVTableItemInfo* t = Build(Doc());
  Viewer->Format();
  const std::vector<Integer> before = Snap(t);
  struct TCase {
    const char* Name;
    std::string Bytes;
    // Text the error message must contain; null where any EReadError will do.
    const char16_t* Named;
  };
  std::string longRows = HandBlock();
  // The row heights claim 2 (the grid's) but the stream ends after one of them.
  std::string cutRows = longRows.substr(0, 4 * (1 + 3) + 4 * 2);
  std::vector<TCase> cases = {
      {"4 widths for 3 columns", HandBlock(4), u"column widths count 4"},
      {"a count past the end", cutRows, u"row heights run past the end"},
      {"a cell block cut short", HandBlock(3, 1), u"cell (1, 0)"},
  };
  const std::string whole = HandBlock();
  // Stops one byte short of the whole block, which would load.
  for (size_t n = 0; n < whole.size(); ++n)
    cases.push_back({"a prefix", whole.substr(0, n), nullptr});
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Name << " of " << c.Bytes.size() << " bytes");
    TBytesStream in(c.Bytes);
    try {
      t->LoadFormattingFromStream(in);
      ADD_FAILURE() << "taken";
    } catch (const EReadError& e) {
      if (c.Named) {
        EXPECT_NE(e.Message().find(c.Named), UnicodeString::npos) << std::string(e.Message().begin(), e.Message().end());
      }
    }
    // Ends the test at the first change, because all cases share this table and later ones would
    // start from a damaged layout.
    ASSERT_EQ(Snap(t), before);
  }
}

TEST_F(TableFormatStreamTest, EveryPrefixOfANestedBlockChangesNothing) {
  TRVTableItemInfo* t = Build(Doc());
  Viewer->Format();
  // The layout to load is another width's, so that a partial commit would show.
  const std::vector<Integer> original = Snap(t);
  Viewer->SetBounds(0, 0, 380, kStreamViewH);
  Viewer->Format();
  // Drops the -1 mark, which is not part of what the table's load reads.
  const std::string other = Block(t).substr(4);
  const std::vector<Integer> narrow = Snap(t);
  ASSERT_NE(narrow, original);
  Viewer->SetBounds(0, 0, kStreamViewW, kStreamViewH);
  Viewer->Format();
  // Formatting at the first width again must restore the first layout exactly, or the comparisons
  // in the loop would mean nothing.
  ASSERT_EQ(Snap(t), original);
  for (size_t n = 0; n < other.size(); n += 1) {
    TBytesStream in(other.substr(0, n));
    EXPECT_THROW(t->LoadFormattingFromStream(in), EReadError) << n;
    ASSERT_EQ(Snap(t), original) << "prefix of " << n << " bytes";
  }
  TBytesStream in(other);
  t->LoadFormattingFromStream(in);
  // The whole block does load, so the refusals above came from the missing bytes alone.
  EXPECT_EQ(Snap(t), narrow);
}

TEST_F(TableFormatStreamTest, ADocumentStreamRefusedAfterTheTableLeavesTheTable) {
  TRVTableItemInfo* t = Build(Doc());
  Viewer->SetBounds(0, 0, 380, kStreamViewH);
  Viewer->Format();
  TMemoryStream narrowStream;
  Doc()->SaveFormattingToStream(narrowStream);
  const std::vector<Integer> narrow = Snap(t);
  Viewer->SetBounds(0, 0, kStreamViewW, kStreamViewH);
  Viewer->Format();
  const std::vector<Integer> wide = Snap(t);
  ASSERT_NE(wide, narrow);
  // Without its end mark the document's stream is refused after the table's block was read.
  const std::string bytes = narrowStream.Bytes();
  // Drops the last four bytes, one integer.
  TBytesStream cut(bytes.substr(0, bytes.size() - 4));
  EXPECT_THROW(Doc()->LoadFormattingFromStream(cut), EReadError);
  // The table's block was complete, yet its layout must wait until the whole document's stream has
  // been accepted.
  EXPECT_EQ(Snap(t), wide);
  TBytesStream whole(bytes);
  Doc()->LoadFormattingFromStream(whole);
  EXPECT_EQ(Snap(t), narrow);
}

}  // namespace
