// Table layout: minimum width, the spreading of the available width over the columns, cell
// formatting, row heights, vertical alignment, formatting for a device, and reformatting after a
// change inside a cell giving what a full format gives. Pixels at 96 per inch with the default
// paddings (1), spacings (2) and borders (0): the frame is 4 + 2 x (ColCount - 1).
#include <array>
#include <random>

#include "CRVFData.h"
#include "DLines.h"
#include "RVRectItem.h"
#include "TableTestDocs.h"

namespace {

// A table drawn at random into the viewer's document, and the width to lay it out at.
struct TTableFormatRandomTable {
  TRVTableItemInfo* Table;
  Integer Width;
  bool HasPercent;  // a cell has a percentage: the columns may leave part of the table's width
};

using TTableFormatRnd = std::function<Integer(Integer, Integer)>;

class TableFormatTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    Editor->SetBounds(0, 0, 640, 400);
    // The controls' windows (made on first use, which formats their documents) exist before the
    // tables are formatted by hand.
    Viewer->SetBounds(0, 0, 640, 400);
    (void)Viewer->Handle();
    (void)Editor->Handle();
    // A paragraph style that does not wrap: its words are the content minimums of cells.
    Style.ParaStyles()->Add()->SetOptions({rvpaoNoWrap});
    NoWrapPara = Style.ParaStyles()->Count() - 1;
  }
  void SetNoWrapText(TRVTableCellData* Cell, const TRVUnicodeString& Text) {
    Cell->Clear();
    Cell->AddNL(Text, 0, NoWrapPara);
  }
  Integer NoWrapPara = 0;
  // Formats the table alone to an available width, as the document's formatting does.
  void FormatAt(TRVTableItemInfo* T, Integer Width, TRVDocWidthChangeStates States = {}) {
    T->FormatTable(Width, T->GetFormattingInfo(), Canvas(T), States, Style.GraphicInterface());
  }
  static TCanvas* Canvas(TRVTableItemInfo* T) {
    return static_cast<TCustomRVFormattedData*>(T->Rows()->MainRVData())->GetFormatCanvas();
  }
  TTableFormatRandomTable DrawAnyTable(const TTableFormatRnd& rnd, int iter);
  TTableFormatRandomTable DrawSpannedTable(const TTableFormatRnd& rnd);
  TTableFormatRandomTable DrawSharedColumnTable(const TTableFormatRnd& rnd);
  void ExpectLayoutInvariants(const TTableFormatRandomTable& d);
  void ExpectNoWiderThanWithoutCellWidths(const TTableFormatRandomTable& d);
  static std::vector<Integer> List(const TRVIntegerList& L) {
    std::vector<Integer> v;
    for (Integer i = 0; i < L.Count(); ++i) v.push_back(L[i]);
    return v;
  }
};

using IntVec = std::vector<Integer>;

TEST_F(TableFormatTest, ColumnWidthsByHand) {
  struct Case {
    const char* name;
    Integer rows, cols, width;
    std::function<void(TRVTableItemInfo*)> setup;
    Integer fwidth;  // -1: not checked
    IntVec colWidths;
  };
  const std::vector<Case> cases = {
      {"one empty column", 1, 1, 600, nullptr, 600, {594}},
      {"three free columns", 1, 3, 600, nullptr, 600, {195, 195, 196}},
      {"absolute cell", 1, 2, 600, [](TRVTableItemInfo* t) { t->GetCells(0, 0)->SetBestWidth(100); }, 600, {100, 490}},
      {"percent cell", 1, 2, 600, [](TRVTableItemInfo* t) { t->GetCells(0, 0)->SetBestWidth(-25); }, 600, {146, 444}},
      {"percent table", 1, 1, 1000, [](TRVTableItemInfo* t) { t->SetBestWidth(-50); }, 500, {494}},
      {"all fixed, narrow",
       1,
       2,
       300,
       [](TRVTableItemInfo* t) {
         t->GetCells(0, 0)->SetBestWidth(100);
         t->GetCells(0, 1)->SetBestWidth(100);
       },
       210,
       {100, 100}},
      {"all fixed, wide",
       1,
       2,
       1000,
       [](TRVTableItemInfo* t) {
         t->GetCells(0, 0)->SetBestWidth(100);
         t->GetCells(0, 1)->SetBestWidth(100);
       },
       210,
       {100, 100}},
      {"absolute table", 1, 2, 1000, [](TRVTableItemInfo* t) { t->SetBestWidth(206); }, 206, {98, 98}},
      // Column 1's only cell of its own spans columns 1 and 2; column 1 ends the cell of row 1
      // that spans columns 0 and 1: every column is fixed.
      {"all fixed, a column whose own cell spans",
       2,
       3,
       800,
       [](TRVTableItemInfo* t) {
         t->Rows()->MergeCells(0, 1, 2, 1, true, false);
         t->Rows()->MergeCells(1, 0, 2, 1, true, false);
         t->GetCells(0, 0)->SetBestWidth(50);
         t->GetCells(0, 1)->SetBestWidth(200);
         t->GetCells(1, 0)->SetBestWidth(180);
         t->GetCells(1, 2)->SetBestWidth(70);
       },
       260,
       {50, 126, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc()->Clear();
    TRVTableItemInfo* t = AddTable(Doc(), c.rows, c.cols);
    if (c.setup) c.setup(t);
    FormatAt(t, c.width);
    EXPECT_EQ(t->GetFormattingInfo()->FWidth, c.fwidth);
    EXPECT_EQ(List(t->GetFormattingInfo()->ColWidths), c.colWidths);
    EXPECT_EQ(t->GetWidth(&Style, 96), c.fwidth);
  }
}

TEST_F(TableFormatTest, MinimumWidthOnScreenAndDevice) {
  TRVTableItemInfo* t = AddTable(Doc(), 1, 2);
  t->GetCells(0, 0)->SetBestWidth(100);
  t->GetCells(0, 1)->SetBestWidth(100);
  EXPECT_TRUE(t->AreAllColumnsFixed());
  EXPECT_EQ(t->GetMinWidth(nullptr, Doc()->GetFormatCanvas(), Doc()), 210);
  // A 300-dpi device: frame 18, padding 3 per side, 96 pixels become 300.
  t->GetCells(0, 0)->SetBestWidth(96);
  t->GetCells(0, 1)->SetBestWidth(96);
  TRVScreenAndDevice sad{96, 96, 300, 300, 96};
  EXPECT_EQ(t->GetMinWidth(&sad, Doc()->GetFormatCanvas(), Doc()), 630);
  EXPECT_EQ(t->cursad, nullptr);
  // A percentage in a cell makes the table not all fixed; a table's own width raises the minimum.
  t->GetCells(0, 1)->SetBestWidth(-10);
  EXPECT_FALSE(t->AreAllColumnsFixed());
  t->SetBestWidth(400);
  EXPECT_EQ(t->GetMinWidth(nullptr, Doc()->GetFormatCanvas(), Doc()), 400);
  t->SetBestWidth(-90);
  EXPECT_EQ(t->CalcMinWidth(nullptr, Doc()->GetFormatCanvas(), true), 6 + 4);
}

TEST_F(TableFormatTest, TableWithoutRows) {
  TRVTableItemInfo* t = AddTable(Doc(), 1, 1);
  t->Rows()->Clear();
  FormatAt(t, 600);
  EXPECT_EQ(t->GetFormattingInfo()->FWidth, 4);
  EXPECT_EQ(t->GetFormattingInfo()->FHeight, 4);
  EXPECT_EQ(t->GetMinWidth(nullptr, Doc()->GetFormatCanvas(), Doc()), 4);
  t->SetBorderHSpacing(0);
  t->SetBorderVSpacing(0);
  FormatAt(t, 600);
  EXPECT_EQ(t->GetFormattingInfo()->FWidth, 1);
  EXPECT_EQ(t->GetFormattingInfo()->FHeight, 1);
}

TEST_F(TableFormatTest, ColumnAndRowStarts) {
  TRVTableItemInfo* t = AddTable(Doc(), 3, 2);
  SetCellText(t->GetCells(1, 0), u"Some text");
  SetCellText(t->GetCells(1, 1), u"Some text");
  FormatAt(t, 600);
  TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
  EXPECT_EQ(List(f->ColWidths), (IntVec{295, 295}));
  EXPECT_EQ(List(f->ColStarts), (IntVec{2, 301}));
  ASSERT_EQ(f->RowStarts.Count(), 3);
  EXPECT_EQ(f->RowStarts[0], 2);
  for (Integer r = 1; r < 3; ++r) EXPECT_EQ(f->RowStarts[r], f->RowStarts[r - 1] + f->RowHeights[r - 1] + 4);
  // Rows are as high as their lines.
  EXPECT_EQ(f->RowHeights[0], t->GetCells(0, 0)->DocumentHeight);
  EXPECT_EQ(f->RowHeights[1], t->GetCells(1, 0)->DocumentHeight);
  EXPECT_EQ(f->FHeight, f->RowStarts[2] + f->RowHeights[2] + 2 + 2);
  TRVTableCellData* cell = t->GetCells(1, 1);
  EXPECT_EQ(cell->Left(), 301);
  EXPECT_EQ(cell->Width(), 297);
  EXPECT_EQ(cell->Top(), f->RowStarts[1]);
  EXPECT_EQ(cell->Height(), f->RowHeights[1] + 2);
  // The cell's document is formatted to its content width.
  EXPECT_EQ(t->GetCells(1, 0)->DocumentWidth, 295);
}

TEST_F(TableFormatTest, RotatedCellsAndRowSpans) {
  TRVTableItemInfo* t = AddTable(Doc(), 1, 1);
  t->GetCells(0, 0)->SetRotation(rvrot90);
  FormatAt(t, 600);
  EXPECT_EQ(List(t->GetFormattingInfo()->RowHeights), (IntVec{10}));
  EXPECT_EQ(t->GetFormattingInfo()->FHeight, 16);

  Doc()->Clear();
  t = AddTable(Doc(), 3, 2);
  t->Rows()->MergeCells(0, 0, 1, 3, true, false);
  t->GetCells(0, 0)->SetBestHeight(100);
  for (Integer r = 0; r < 3; ++r) {
    t->GetCells(r, 1)->SetRotation(rvrot90);
    SetCellText(t->GetCells(r, 1), u"Vertical text here");
  }
  FormatAt(t, 600);
  EXPECT_EQ(List(t->GetFormattingInfo()->RowHeights), (IntVec{31, 31, 30}));
  EXPECT_EQ(t->GetFormattingInfo()->FHeight, 106);
  EXPECT_EQ(t->GetCells(0, 0)->Height(), 102);
  // The rotated cells are laid out into the height the rows gave them.
  EXPECT_EQ(t->GetCells(0, 1)->Height(), 33);
}

TEST_F(TableFormatTest, RowSpanStretchesOnlyRowsWithoutOwnEndingCells) {
  // Every spanned row holds a cell of its own ending inside the span: all rows take the extra
  // height, in proportion to their heights.
  TRVTableItemInfo* t = AddTable(Doc(), 3, 2);
  t->Rows()->MergeCells(0, 0, 1, 3, true, false);
  t->GetCells(0, 0)->SetBestHeight(60);
  FormatAt(t, 600);
  TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
  const Integer rows = f->RowHeights[0] + f->RowHeights[1] + f->RowHeights[2];
  EXPECT_EQ(rows + 3 * 2 + 2 * 2, 62);
  EXPECT_EQ(t->GetCells(0, 0)->Height(), 62);
}

TEST_F(TableFormatTest, IgnoreContentOptions) {
  TRVTableItemInfo* t = AddTable(Doc(), 2, 2);
  t->SetOptions(t->Options() + TRVTableOptions{rvtoIgnoreContentHeight});
  TRVTableCellData* tall = t->GetCells(0, 0);
  SetCellText(tall, u"line");
  for (int i = 0; i < 5; ++i) tall->AddNL(u"more lines", 0, 0);
  tall->SetBestHeight(30);
  SetCellText(t->GetCells(1, 0), u"one");
  t->GetCells(1, 1)->AddNL(u"two", 0, 0);
  FormatAt(t, 600);
  EXPECT_GT(tall->DocumentHeight, 30);
  EXPECT_EQ(t->GetFormattingInfo()->RowHeights[0], 30);
  EXPECT_EQ(t->GetFormattingInfo()->RowHeights[1], t->GetCells(1, 1)->DocumentHeight);

  // Without content widths the columns start at 0: a long word does not widen its column.
  Doc()->Clear();
  t = AddTable(Doc(), 1, 2);
  SetNoWrapText(t->GetCells(0, 0), u"Averyveryveryveryveryveryveryveryveryveryverylongword");
  t->SetBestWidth(100);
  FormatAt(t, 600);
  EXPECT_GT(t->GetCells(0, 0)->GetMinWidth(nullptr, Doc()->GetFormatCanvas()), 100);
  EXPECT_GT(t->GetFormattingInfo()->ColWidths[0], 90);
  t->SetOptions(t->Options() + TRVTableOptions{rvtoIgnoreContentWidth});
  FormatAt(t, 600, {rvdwcsNoCaching});
  EXPECT_EQ(List(t->GetFormattingInfo()->ColWidths), (IntVec{45, 45}));
  EXPECT_EQ(t->CalcMinWidth(nullptr, Doc()->GetFormatCanvas(), false), 10);
}

TEST_F(TableFormatTest, SpannedLongWordWidensColumnsInProportion) {
  TRVTableItemInfo* t = AddTable(Doc(), 2, 2);
  t->Rows()->MergeCells(0, 0, 2, 1, true, false);
  SetNoWrapText(t->GetCells(0, 0), u"Averyveryveryveryveryveryveryveryverylongword");
  SetNoWrapText(t->GetCells(1, 0), u"ab");
  SetNoWrapText(t->GetCells(1, 1), u"abcdefghijk");
  t->SetBestWidth(10);
  TCanvas* canvas = Doc()->GetFormatCanvas();
  const Integer m = t->GetCells(0, 0)->GetMinWidth(nullptr, canvas);
  const Integer a = t->GetCells(1, 0)->GetMinWidth(nullptr, canvas);
  const Integer b = t->GetCells(1, 1)->GetMinWidth(nullptr, canvas);
  ASSERT_GT(m, a + b + 10);
  FormatAt(t, 600);
  // need over the padded widths, shared by MulDiv of the padded widths.
  const Integer need = m + 2 - (a + 2 + b + 2 + 2);
  const Integer T = a + 2 + b + 2, target = need + T;
  const Integer g0 = MulDiv(a + 2, target, T);
  EXPECT_EQ(List(t->GetFormattingInfo()->ColWidths), (IntVec{g0 - 2, target - g0 - 2}));
  EXPECT_EQ(t->GetCells(0, 0)->Width() - 2, m);
  // The automatic minimum width spreads by equal rounds: the two padded columns and the gap
  // between them hold the spanning cell exactly.
  t->SetBestWidth(0);
  EXPECT_EQ(t->CalcMinWidth(nullptr, canvas, true), 4 + m + 2);
}

TEST_F(TableFormatTest, VerticalAlignment) {
  TRVTableItemInfo* t = AddTable(Doc(), 1, 2);
  SetCellText(t->GetCells(0, 0), u"short");
  TRVTableCellData* tall = t->GetCells(0, 1);
  tall->SetBestHeight(60);
  SetCellText(tall, u"x");
  FormatAt(t, 600);
  TRVTableCellData* cell = t->GetCells(0, 0);
  ASSERT_EQ(cell->Height(), 62);
  const Integer d = cell->DocumentHeight;
  EXPECT_EQ(cell->GetExtraVOffs(), 0);  // the row's default: top
  t->Rows()->Get(0)->SetVAlign(rvcVDefault);
  EXPECT_EQ(cell->GetExtraVOffs(), (62 - d) / 2 - 1);
  cell->SetVAlign(rvcBottom);
  EXPECT_EQ(cell->GetExtraVOffs(), 62 - d - 2);
  cell->SetRotation(rvrot90);
  EXPECT_EQ(cell->GetExtraVOffs(), 0);
}

TEST_F(TableFormatTest, StoredColumnWidths) {
  TRVTableItemInfo* t = AddTable(Doc(), 1, 2);
  t->FStoredColWidths = std::make_unique<TRVTableStoredColWidths>();
  t->FStoredColWidths->ppxDevice = 96;
  t->FStoredColWidths->TableWidth = 300;
  t->FStoredColWidths->ColWidths.Add(100);
  t->FStoredColWidths->ColWidths.Add(150);
  FormatAt(t, 600);
  EXPECT_EQ(t->GetFormattingInfo()->FWidth, 300);
  EXPECT_EQ(List(t->GetFormattingInfo()->ColWidths), (IntVec{100, 150}));
  // Scaled to a device.
  TRVScreenAndDevice sad{96, 96, 192, 192, 96};
  t->cursad = &sad;
  FormatAt(t, 600);
  t->cursad = nullptr;
  EXPECT_EQ(t->GetFormattingInfo()->FWidth, 600);
  EXPECT_EQ(List(t->GetFormattingInfo()->ColWidths), (IntVec{200, 300}));
  // A count that differs from the columns, or no resolution: the widths are distributed.
  for (int variant = 0; variant < 2; ++variant) {
    if (variant == 0)
      t->FStoredColWidths->ColWidths.Add(10);
    else
      t->FStoredColWidths->ppxDevice = 0;
    FormatAt(t, 600, {rvdwcsNoCaching});
    EXPECT_EQ(List(t->GetFormattingInfo()->ColWidths), (IntVec{295, 295}));
  }
}

TEST_F(TableFormatTest, HugeLengthsDoNotOverflow) {
  TRVTableItemInfo* t = AddTable(Doc(), 2, 3);
  t->SetCellHPadding(1000000);
  t->SetCellHSpacing(3000000);
  t->SetBorderWidth(2000000);
  t->GetCells(0, 0)->SetBestWidth(2000000000);
  t->GetCells(1, 1)->SetBestHeight(2000000000);
  t->Rows()->MergeCells(0, 1, 2, 1, true, false);
  FormatAt(t, 600);
  TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
  EXPECT_GT(f->FWidth, 0);
  EXPECT_GT(f->FHeight, 0);
  for (Integer i = 0; i < f->ColWidths.Count(); ++i) EXPECT_GE(f->ColWidths[i], 0);
  EXPECT_GT(t->GetMinWidth(nullptr, Doc()->GetFormatCanvas(), Doc()), 0);
  // Laid out in its document, the table's draw item holds a height within what draw items keep,
  // not one cut to a negative number, and the document below it is as high.
  Viewer->Format();
  ASSERT_EQ(Doc()->DrawItems.Count(), 1);
  EXPECT_EQ(Doc()->DrawItems[0]->Height, kMaxDrawItemHeight);
  EXPECT_GE(Doc()->DocumentHeight, kMaxDrawItemHeight);
}

// ---------------------------------------------------------------------------------------------
// Caching

TEST_F(TableFormatTest, SecondFormatAtSameWidthFormatsNoCell) {
  TRVTableItemInfo* t = AddTable(Doc(), 3, 3);
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) SetCellText(t->GetCells(r, c), u"cell text");
  FormatAt(t, 600);
  const Int64 before = RVGetFullFormatCount();
  FormatAt(t, 600);
  EXPECT_EQ(RVGetFullFormatCount(), before);
  // A changed table formats again, but only the cells that changed.
  SetCellText(t->GetCells(1, 1), u"changed");
  t->Changed();
  Integer hs = 0, desc = 0;
  TRVDrawLineInfo dli;
  t->OnDocWidthChange(600, &dli, Doc()->GetFormatCanvas(), Doc(), nullptr, hs, desc, {});
  EXPECT_EQ(RVGetFullFormatCount(), before + 1);
  EXPECT_FALSE(t->State().Contains(rvtsModified));
  // Without caching every cell is formatted.
  FormatAt(t, 600, {rvdwcsNoCaching});
  EXPECT_EQ(RVGetFullFormatCount(), before + 1 + 9);
  // Only this level: the table keeps its layout.
  FormatAt(t, 500);
  t->OnDocWidthChange(400, &dli, Doc()->GetFormatCanvas(), Doc(), nullptr, hs, desc, {rvdwcsThisLevelOnly});
  EXPECT_EQ(t->GetFormattingInfo()->FWidth, 500);
}

TEST_F(TableFormatTest, FormattingWithoutCachingFollowsTheStyleSheet) {
  TRVTableItemInfo* t = AddTable(Doc(), 1, 2);
  t->SetBestWidth(10);
  SetNoWrapText(t->GetCells(0, 0), u"Averylongword");
  FormatAt(t, 600);
  const Integer narrow = t->GetFormattingInfo()->ColWidths[0];
  const Integer lineHeight = t->GetFormattingInfo()->RowHeights[0];
  Style.TextStyles()->GetItem(0)->SetSize(30);
  FormatAt(t, 600, {rvdwcsNoCaching});
  EXPECT_GT(t->GetFormattingInfo()->ColWidths[0], 2 * narrow);
  EXPECT_GT(t->GetFormattingInfo()->RowHeights[0], 2 * lineHeight);
}

// After a change of the style sheet, which the cells do not see, a format without caching (the
// editor's, or its document's own) gives the layout of a fresh load: every width measured in the
// new styles, from the document's first question on (its minimum width decides the width its
// tables get) and down into the tables in cells (which the table around them measures before
// they are laid out).
TEST_F(TableFormatTest, AFormatWithoutCachingTakesNothingFromTheLayoutBefore) {
  const struct {
    const char* Name;
    bool Nested;
    const char16_t* Line;
    Integer NewSize;
  } cases[] = {
      {"a table in a cell, its text grown", true, u"Quite a number of words", 14},
      {"a table wider than the window, its text shrunk", false,
       u"Quite a number of words that stay on one line, too many to fit in the window, and then some more words "
       u"to make it wider than any window",
       7},
  };
  const std::pair<const char*, std::function<void()>> formats[] = {
      {"the editor's format", [&] { Editor->Format(); }},
      {"the document's format", [&] { EditDoc()->Format(true, false); }},
  };
  const Integer oldSize = Style.TextStyles()->GetItem(0)->Size();
  for (const auto& k : cases)
    for (const auto& [formatName, format] : formats) {
      SCOPED_TRACE(testing::Message() << k.Name << ", " << formatName);
      EditDoc()->Clear();
      EditDoc()->AddNL(u"before", 0, 0);
      TRVTableItemInfo* t = AddTable(EditDoc(), 1, 2);
      TRVTableCellData* first = t->GetCells(0, 0);
      if (k.Nested) {
        first->Clear();
        auto inner = std::make_unique<TRVTableItemInfo>(1, 1, first);
        SetNoWrapText(inner->GetCells(0, 0), k.Line);
        first->AddItem(u"", std::move(inner));
      } else {
        SetNoWrapText(first, k.Line);
      }
      SetCellText(t->GetCells(0, 1), u"short");
      Editor->Format();
      const TTableLayoutShot before = TableLayoutShot(t, EditDoc());
      Style.TextStyles()->GetItem(0)->SetSize(k.NewSize);
      format();
      EXPECT_NE(TableLayoutShot(t, EditDoc()), before);
      EXPECT_EQ(TableLayoutShot(t, EditDoc()), TTableFreshLoad().Layout(*Editor, TTableFreshLoad::Saved(*Editor), 1));
      Style.TextStyles()->GetItem(0)->SetSize(oldSize);
    }
}

// A paragraph style applied over a table reaches the table in a cell through the hidden editor,
// which lays that table out in its own document, on its own canvas. Back in the editor's document
// the inner table's cells are measured there again: after the edit, its undo and its redo, the
// columns are those of a fresh load of the saved document.
TEST_F(TableFormatTest, ACellLaidOutInAnotherDocumentIsLaidOutAfreshInItsOwn) {
  EditDoc()->Clear();
  EditDoc()->AddNL(u"before", 0, 0);
  TRVTableItemInfo* outer = AddTable(EditDoc(), 1, 2);
  TRVTableCellData* holder = outer->GetCells(0, 0);
  holder->Clear();
  auto inner = std::make_unique<TRVTableItemInfo>(1, 1, holder);
  SetNoWrapText(inner->GetCells(0, 0), u"Quite a number of words that stay on one line");
  holder->AddItem(u"", std::move(inner));
  SetCellText(outer->GetCells(0, 1), u"short");
  EditDoc()->AddNL(u"after", 0, 0);
  Editor->Format();
  TTableFreshLoad fresh;
  auto expectFresh = [&](const char* When) {
    EXPECT_EQ(TableLayoutShot(outer, EditDoc()), fresh.Layout(*Editor, TTableFreshLoad::Saved(*Editor), 1)) << When;
  };
  expectFresh("before the edit");
  Editor->SetSelectionBounds(0, 1, 2, 2);
  Editor->ApplyParaStyle(NoWrapPara);
  expectFresh("after the edit");
  Editor->Undo();
  expectFresh("after the undo");
  Editor->Redo();
  expectFresh("after the redo");
}

// ---------------------------------------------------------------------------------------------
// A device

class TTestTablePrintItem : public TRVDrawLineInfo, public IRVTablePrintFormatting {
 public:
  const TRVScreenAndDevice* PrintScreenAndDevice() override { return &SaD; }
  TRVTableItemFormattingInfo* PrintFormattingInfo() override { return &Info; }
  TRVScreenAndDevice SaD{96, 96, 300, 300, 96};
  // Printing layouts list the printable cell documents (none here: the screen cells stand in).
  TRVTableItemFormattingInfo Info{true};
};

TEST_F(TableFormatTest, FormattingForADevice) {
  TRVTableItemInfo* t = AddTable(Doc(), 2, 2);
  SetCellText(t->GetCells(0, 0), u"Printed text");
  t->GetCells(1, 1)->SetBestHeight(20);
  Integer hs = 0, desc = 0;
  TRVDrawLineInfo screen;
  t->OnDocWidthChange(600, &screen, Doc()->GetFormatCanvas(), Doc(), nullptr, hs, desc, {});
  const Integer screenWidth = t->GetFormattingInfo()->FWidth;
  TTestTablePrintItem print;
  hs = desc = 5;
  t->OnDocWidthChange(1875, &print, Doc()->GetFormatCanvas(), Doc(), &print.SaD, hs, desc, {rvdwcsPrinting});
  EXPECT_EQ(hs, 0);
  EXPECT_EQ(desc, 0);
  EXPECT_EQ(t->cursad, nullptr);
  // Device pixels: the frame of 2 columns is 2 x 6 + 6, paddings 3.
  EXPECT_EQ(print.Info.FWidth, 1875);
  EXPECT_EQ(print.Info.ColWidths[0] + print.Info.ColWidths[1], 1875 - 18 - 12);
  EXPECT_EQ(print.Info.ColStarts[0], 6);
  EXPECT_EQ(print.Info.RowStarts[0], 6);
  EXPECT_EQ(print.Width, print.Info.FWidth);
  EXPECT_EQ(print.Height, print.Info.FHeight);
  // Row 1: the best height in device pixels (20 at 300 dpi is 62.5, to the even 62); row 0: the
  // screen height of the text scaled to the device.
  EXPECT_EQ(print.Info.RowHeights[1], 62);
  EXPECT_EQ(print.Info.RowHeights[0], MulDiv(t->GetCells(0, 0)->DocumentHeight, 300, 96));
  // The screen layout is not touched without the flag that lets it reuse the print layout.
  EXPECT_EQ(t->GetFormattingInfo()->FWidth, screenWidth);
  // A draw item of another kind is not formatted for the device.
  TRVDrawLineInfo other;
  t->OnDocWidthChange(1875, &other, Doc()->GetFormatCanvas(), Doc(), &print.SaD, hs, desc, {rvdwcsPrinting});
  EXPECT_EQ(t->GetFormattingInfo()->FWidth, screenWidth);
}

TEST_F(TableFormatTest, DeviceRowOfACellNeverLaidOutIsALineHigh) {
  // Without a screen layout, an empty first text item gives the row one line of its style,
  // measured on the formatting canvas (here the screen's, where the line is the screen line).
  TRVTableItemInfo* t = AddTable(Doc(), 1, 1);
  TTestTablePrintItem print;
  Integer hs = 0, desc = 0;
  t->OnDocWidthChange(1875, &print, Doc()->GetFormatCanvas(), Doc(), &print.SaD, hs, desc, {rvdwcsPrinting});
  ASSERT_EQ(t->GetCells(0, 0)->DocumentHeight, 0);
  FormatAt(t, 600);
  EXPECT_EQ(print.Info.RowHeights[0], t->GetCells(0, 0)->DocumentHeight);
  EXPECT_GT(print.Info.RowHeights[0], 10);
}

// A picture-like object whose layout fails.
class TTableFailingItem : public TRVRectItemInfo {
 public:
  using TRVRectItemInfo::TRVRectItemInfo;
  void OnDocWidthChange(Integer, TRVDrawLineInfo*, TCanvas*, TCustomRVData*, const TRVScreenAndDevice*, Integer&,
                        Integer&, TRVDocWidthChangeStates) override {
    throw Exception(u"layout failed");
  }
};

TEST_F(TableFormatTest, AFailingCellLeavesNoTemporaryState) {
  TRVTableItemInfo* t = AddTable(Doc(), 1, 2);
  TRVTableCellData* cell = t->GetCells(0, 1);
  auto item = std::make_unique<TTableFailingItem>(cell);
  item->StyleNo = -200;
  item->ParaNo = 0;
  item->SetSameAsPrev(true);
  cell->Items()->InsertObject(1, u"", item.release());
  EXPECT_THROW(FormatAt(t, 600), Exception);
  EXPECT_FALSE(Doc()->State.Contains(rvstFormattingPart));
  EXPECT_FALSE(cell->State.Contains(rvstDoNotMoveChildren));
  TTestTablePrintItem print;
  Integer hs = 0, desc = 0;
  t->cursad = nullptr;
  EXPECT_NO_THROW(
      t->OnDocWidthChange(1875, &print, Doc()->GetFormatCanvas(), Doc(), &print.SaD, hs, desc, {rvdwcsPrinting}));
  EXPECT_EQ(t->cursad, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The room of a cell spanning columns

// A cell spanning all but the last column holds a word that does not wrap (135 pixels); row 0
// gives every column "a" and, by case, best widths. The span's width goes to the columns that
// took no percentage or absolute width; the table then takes what that costs back from the
// columns above their minimums, but never what the span still needs. By case, a third row's cell
// spans from a column to the last with the same word, sharing a column with the first span. Laid
// out on screen at a document width (20: below the table's minimum width), and for a 300-dpi
// device; the table keeps the width it is laid out at.
TEST_F(TableFormatTest, SpannedCellKeepsItsRoomWhenTheTableTakesWidthBack) {
  struct Case {
    const char* name;
    Integer cols;
    TRVHTMLLength tableBest;
    std::vector<TRVHTMLLength> rowZeroBest;
    Integer docWidth, fwidth;
    IntVec colWidths;
    Integer secondFrom = 0;  // above 0: the third row's span starts in this column
  };
  const std::vector<Case> cases = {
      {"percent columns, one in the span", 3, 0, {-40, 0, -40}, 20, 150, {54, 77, 5}},
      {"absolute columns in a percent table", 3, -1, {50, 0, 50}, 20, 150, {50, 81, 5}},
      {"two percent columns in the span", 4, 0, {-20, -30, 0, -40}, 20, 150, {26, 40, 61, 5}},
      // Wider than the minimum: what the span lacks at its minimums is shared by its percent
      // columns in proportion to their width above their minimums.
      {"two percent columns in the span, wider table", 4, 0, {-20, -30, 0, -40}, 170, 170, {30, 46, 51, 25}},
      // Each span's width went to the shared column, and what each still lacked beside it to its
      // percent column: together more than the table's width (241 instead of 211). The shared
      // column takes what both spans need, the percent columns share the rest.
      {"two spans sharing the column between two percent columns", 3, 0, {-50, 0, -50}, 20, 211, {36, 126, 35}, 1},
  };
  TCanvas* canvas = Doc()->GetFormatCanvas();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Doc()->Clear();
    TRVTableItemInfo* t = AddTable(Doc(), k.secondFrom > 0 ? 3 : 2, k.cols);
    t->SetBestWidth(k.tableBest);
    for (Integer c = 0; c < k.cols; ++c) {
      SetCellText(t->GetCells(0, c), u"a");
      t->GetCells(0, c)->SetBestWidth(k.rowZeroBest[c]);
    }
    // The spans: their rows, first and last columns.
    std::vector<std::array<Integer, 3>> spans = {{1, 0, k.cols - 2}};
    if (k.secondFrom > 0) spans.push_back({2, k.secondFrom, k.cols - 1});
    for (const auto& [r, first, last] : spans) {
      for (Integer c = 0; c < k.cols; ++c) SetCellText(t->GetCells(r, c), u"a");
      t->Rows()->MergeCells(r, first, last - first + 1, 1, true, false);
      SetNoWrapText(t->GetCells(r, first), u"Averyveryverylongword");
      ASSERT_EQ(t->GetCells(r, first)->GetMinWidth(nullptr, canvas), 135);
    }
    FormatAt(t, k.docWidth, {rvdwcsNoCaching});
    EXPECT_EQ(t->GetFormattingInfo()->FWidth, k.fwidth);
    EXPECT_EQ(List(t->GetFormattingInfo()->ColWidths), k.colWidths);
    for (const auto& [r, first, last] : spans) EXPECT_GE(t->GetCells(r, first)->Width() - 2, 135) << "row " << r;
    // The device: its paddings and spacing are three times the screen's, the text is measured on
    // the same canvas.
    TTestTablePrintItem print;
    Integer hs = 0, desc = 0;
    t->OnDocWidthChange(MulDiv(k.docWidth, 300, 96), &print, canvas, Doc(), &print.SaD, hs, desc, {rvdwcsPrinting});
    for (const auto& [r, first, last] : spans) {
      TRVTableCellData* span = t->GetCells(r, first);
      Integer room = (last - first) * (6 + 2 * 3);
      for (Integer c = first; c <= last; ++c) room += print.Info.ColWidths[c];
      EXPECT_GE(room, span->GetMinWidth(&print.SaD, canvas)) << "row " << r;
    }
    // Not wider than the width it is laid out at: the document's, or the table's minimum.
    EXPECT_EQ(print.Info.FWidth, std::max({MulDiv(k.docWidth, 300, 96), t->CalcMinWidth(&print.SaD, canvas, true),
                                           t->CalcMinWidth(&print.SaD, canvas, false)}));
  }
}

// ---------------------------------------------------------------------------------------------
// Properties of random tables

// Tables of every kind: up to 5 x 8 cells, a few merges, every kind of width and option.
TTableFormatRandomTable TableFormatTest::DrawAnyTable(const TTableFormatRnd& rnd, int iter) {
  const char16_t* words[] = {u"a", u"word", u"longerword", u"Averyveryverylongword", u"two words", u""};
  const Integer nRows = rnd(1, 5), nCols = rnd(1, 8);
  TRVTableItemInfo* t = AddTable(Doc(), nRows, nCols);
  for (int k = rnd(0, 3); k > 0; --k) {
    const Integer r = rnd(0, nRows - 1), c = rnd(0, nCols - 1);
    t->Rows()->MergeCells(r, c, rnd(1, nCols - c), rnd(1, nRows - r), true, false);
  }
  bool hasPercent = false;
  if (rnd(0, 3) == 0) t->SetBestWidth(rnd(0, 1) ? rnd(1, 800) : -rnd(1, 100));
  // Without paddings or spacing between cells columns may be laid out without width; with a
  // width too small for them, the content decides it (drawn apart from the other choices, which
  // stay what they were).
  std::mt19937 bareRng(static_cast<unsigned>(iter) * 7919u + 1u);
  if (bareRng() % 3 == 0) {
    t->SetCellPadding(0);
    t->SetCellHSpacing(0);
    t->SetBorderHSpacing(0);
    if (bareRng() % 2) t->SetBestWidth(1);
  }
  if (rnd(0, 4) == 0) t->SetOptions(t->Options() + TRVTableOptions{rvtoIgnoreContentWidth});
  if (rnd(0, 4) == 0) t->SetOptions(t->Options() + TRVTableOptions{rvtoIgnoreContentHeight});
  for (Integer r = 0; r < nRows; ++r)
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = t->GetCells(r, c);
      if (!cell) continue;
      if (rnd(0, 1))
        SetCellText(cell, words[rnd(0, 5)]);
      else
        SetNoWrapText(cell, words[rnd(0, 5)]);
      switch (rnd(0, 5)) {
        case 0:
          cell->SetBestWidth(rnd(1, 200));
          break;
        case 1:
          cell->SetBestWidth(-rnd(1, 60));
          hasPercent = true;
          break;
        default:
          break;
      }
      if (rnd(0, 4) == 0) cell->SetBestHeight(rnd(1, 60));
      if (rnd(0, 9) == 0) cell->SetRotation(rvrot90);
    }
  return {t, rnd(20, 1500), hasPercent};
}

// Tables where cells spanning columns meet columns of a percentage or an absolute width, laid
// out at narrow widths: the widening of a span and the narrowing that pays for it meet.
TTableFormatRandomTable TableFormatTest::DrawSpannedTable(const TTableFormatRnd& rnd) {
  const char16_t* words[] = {u"a", u"word", u"longerword", u"two words", u"Averyveryverylongword"};
  const Integer nRows = rnd(2, 4), nCols = rnd(3, 6);
  TRVTableItemInfo* t = AddTable(Doc(), nRows, nCols);
  // Row 0 keeps its own cells: they give the columns their widths (percentages, lengths or none).
  for (int k = rnd(1, 3); k > 0; --k) {
    const Integer r = rnd(1, nRows - 1), c = rnd(0, nCols - 2);
    t->Rows()->MergeCells(r, c, rnd(2, std::min(3, nCols - c)), 1, true, false);
  }
  // The table's own width: a percentage, a length, or automatic.
  if (const Integer kind = rnd(0, 3); kind < 2) t->SetBestWidth(kind == 0 ? -rnd(1, 100) : rnd(1, 300));
  if (rnd(0, 3) == 0) {
    t->SetCellPadding(0);
    t->SetCellHSpacing(0);
    t->SetBorderHSpacing(0);
  }
  bool hasPercent = false;
  for (Integer r = 0; r < nRows; ++r)
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = t->GetCells(r, c);
      if (!cell) continue;
      // Spanned cells hold the longer words, which widen their columns; the others short ones,
      // which leave their columns' widths above their minimums.
      const char16_t* word = words[cell->ColSpan() > 1 ? rnd(2, 4) : rnd(0, 1)];
      if (rnd(0, 2))
        SetNoWrapText(cell, word);
      else
        SetCellText(cell, word);
      if (r > 0) continue;
      switch (rnd(0, 4)) {
        case 0:
        case 1:
          cell->SetBestWidth(-rnd(1, 60));
          hasPercent = true;
          break;
        case 2:
          cell->SetBestWidth(rnd(1, 120));
          break;
        default:
          break;
      }
    }
  return {t, rnd(20, 400), hasPercent};
}

// Two cells spanning columns that share one column, the only one without a width of its own: the
// others take percentages (or, now and then, lengths) from row 0. The spans hold words that do
// not wrap; half the tables are laid out at their minimum width (a length of 1), where what the
// spans need and what the table has meet.
TTableFormatRandomTable TableFormatTest::DrawSharedColumnTable(const TTableFormatRnd& rnd) {
  const char16_t* words[] = {u"a", u"word", u"longerword", u"two words", u"Averyveryverylongword"};
  const Integer nCols = rnd(3, 5), shared = rnd(1, nCols - 2);
  const Integer first = rnd(0, shared - 1), last = rnd(shared + 1, nCols - 1);
  TRVTableItemInfo* t = AddTable(Doc(), 3, nCols);
  t->Rows()->MergeCells(1, first, shared - first + 1, 1, true, false);
  t->Rows()->MergeCells(2, shared, last - shared + 1, 1, true, false);
  if (const Integer kind = rnd(0, 3); kind < 3) t->SetBestWidth(kind < 2 ? 1 : -rnd(1, 100));
  if (rnd(0, 3) == 0) {
    t->SetCellPadding(0);
    t->SetCellHSpacing(0);
    t->SetBorderHSpacing(0);
  }
  bool hasPercent = false;
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = t->GetCells(r, c);
      if (!cell) continue;
      if (cell->ColSpan() > 1) {
        SetNoWrapText(cell, words[rnd(2, 4)]);
        continue;
      }
      SetCellText(cell, words[rnd(0, 1)]);
      if (r > 0 || c == shared) continue;
      if (rnd(0, 3)) {
        cell->SetBestWidth(-rnd(1, 60));
        hasPercent = true;
      } else {
        cell->SetBestWidth(rnd(1, 120));
      }
    }
  return {t, rnd(20, 400), hasPercent};
}

void TableFormatTest::ExpectLayoutInvariants(const TTableFormatRandomTable& d) {
  TRVTableItemInfo* t = d.Table;
  TCanvas* canvas = Doc()->GetFormatCanvas();
  const Integer nRows = t->RowCount(), nCols = t->ColCount();
  FormatAt(t, d.Width, {rvdwcsNoCaching});
  TRVTableItemFormattingInfo* f = t->GetFormattingInfo();
  ASSERT_EQ(f->ColWidths.Count(), nCols);
  ASSERT_EQ(f->RowHeights.Count(), nRows);
  const bool ignoreW = t->Options().Contains(rvtoIgnoreContentWidth);
  Int64 sum = t->GetHorzExtraWidth() + nCols * 2 * t->CellHPadding();
  for (Integer c = 0; c < nCols; ++c) {
    sum += f->ColWidths[c];
    if (!ignoreW) {
      EXPECT_GE(f->ColWidths[c], t->Rows()->GetColMinWidth(c, nullptr, canvas)) << "column " << c;
    }
  }
  const bool allFixed = t->AreAllColumnsFixed();
  // An automatic table fills the width, or is wider when its content needs it.
  if (t->BestWidth() == 0 && !allFixed) {
    EXPECT_GE(f->FWidth, d.Width);
  }
  if (t->BestWidth() == 0 && allFixed) {
    EXPECT_EQ(f->FWidth, sum);
  }
  // The columns fill the table (a surplus may be left only where percentages weigh the
  // columns), and the table is as wide as its columns when their minimums need more.
  if (!d.HasPercent) {
    EXPECT_EQ(sum, f->FWidth);
  }
  EXPECT_LE(sum, f->FWidth);
  for (Integer r = 0; r < nRows; ++r) {
    EXPECT_GE(f->RowHeights[r], 1);
    for (Integer c = 0; c < nCols; ++c) {
      TRVTableCellData* cell = t->GetCells(r, c);
      if (!cell) continue;
      // The rectangle follows the starts and the spans.
      const Integer cs = cell->ColSpan(), rs = cell->RowSpan();
      EXPECT_EQ(cell->Left(), f->ColStarts[c]);
      EXPECT_EQ(cell->Top(), f->RowStarts[r]);
      const Integer right = c + cs < nCols ? f->ColStarts[c + cs] - t->CellHSpacing()
                                           : f->ColStarts[nCols - 1] + f->ColWidths[nCols - 1] + 2 * t->CellHPadding();
      EXPECT_EQ(cell->Left() + cell->Width(), right);
      const Integer bottom = r + rs < nRows ? f->RowStarts[r + rs] - t->CellVSpacing()
                                            : f->RowStarts[nRows - 1] + f->RowHeights[nRows - 1] + 2 * t->CellVPadding();
      EXPECT_EQ(cell->Top() + cell->Height(), bottom);
      // Every cell gets the height it needs.
      EXPECT_GE(cell->Height() - 2 * t->CellVPadding(), cell->GetCellHeight());
      // A table is never laid out narrower than its content's minimum, where every cell fits.
      if (!ignoreW && cs > 1) {
        EXPECT_GE(cell->Width() - 2 * t->CellHPadding(), cell->GetMinWidth(nullptr, canvas))
            << "cell (" << r << "," << c << ")";
      }
    }
    EXPECT_GE(f->RowHeights[r], 0);
  }
  EXPECT_EQ(f->FHeight, f->RowStarts[nRows - 1] + f->RowHeights[nRows - 1] + 2 * t->CellVPadding() +
                            t->BorderVSpacing() + t->BorderWidth());
}

// The table is laid out at a width (its own, or the document's for an automatic one) and at least
// at its minimum width, at which a layout fits every cell: it comes out wider only where the same
// table without its cells' own widths (percentages, lengths) does too, whose spread of spans that
// meet may give their columns more than both spans need.
void TableFormatTest::ExpectNoWiderThanWithoutCellWidths(const TTableFormatRandomTable& d) {
  TRVTableItemInfo* t = d.Table;
  TCanvas* canvas = Doc()->GetFormatCanvas();
  if (t->Options().Contains(rvtoIgnoreContentWidth) || t->AreAllColumnsFixed()) return;
  FormatAt(t, d.Width, {rvdwcsNoCaching});
  const Integer laid = t->GetFormattingInfo()->FWidth;
  Int64 width = t->BestWidth() > 0   ? t->PxX(t->BestWidth())
                : t->BestWidth() < 0 ? static_cast<Int64>(d.Width) * -t->BestWidth() / 100
                                     : std::max(d.Width, t->CalcMinWidth(nullptr, canvas, true));
  width = std::max<Int64>(width, t->CalcMinWidth(nullptr, canvas, false));
  for (Integer r = 0; r < t->RowCount(); ++r)
    for (Integer c = 0; c < t->ColCount(); ++c)
      if (TRVTableCellData* cell = t->GetCells(r, c)) cell->SetBestWidth(0);
  FormatAt(t, d.Width, {rvdwcsNoCaching});
  EXPECT_LE(laid, std::max<Int64>(width, t->GetFormattingInfo()->FWidth)) << "laid out at " << width;
}

TEST_F(TableFormatTest, RandomTablesKeepTheirInvariants) {
  // Tables of every kind, then tables whose spans meet columns of their own widths, each from a
  // generator of its own.
  std::mt19937 anyRng(80), spannedRng(81);
  auto rndOf = [](std::mt19937& Rng) -> TTableFormatRnd {
    return [&Rng](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(Rng); };
  };
  const TTableFormatRnd anyRnd = rndOf(anyRng), spannedRnd = rndOf(spannedRng);
  constexpr int kAny = 150, kSpanned = 600;
  for (int iter = 0; iter < kAny + kSpanned; ++iter) {
    const bool any = iter < kAny;
    SCOPED_TRACE(testing::Message() << (any ? "any table " : "spanned table ") << (any ? iter : iter - kAny));
    Doc()->Clear();
    ExpectLayoutInvariants(any ? DrawAnyTable(anyRnd, iter) : DrawSpannedTable(spannedRnd));
  }
  // Tables whose two spans share their one automatic column, from a generator of their own: what
  // the spans need beside that column, which the shrinks took from their percentage columns, is
  // given back without widening the table.
  std::mt19937 sharedRng(82);
  const TTableFormatRnd sharedRnd = rndOf(sharedRng);
  for (int iter = 0; iter < 600; ++iter) {
    SCOPED_TRACE(testing::Message() << "shared-column table " << iter);
    Doc()->Clear();
    const TTableFormatRandomTable d = DrawSharedColumnTable(sharedRnd);
    ExpectLayoutInvariants(d);
    ExpectNoWiderThanWithoutCellWidths(d);
  }
}

// ---------------------------------------------------------------------------------------------
// A change inside a cell

// The editor's document: a paragraph, a table, a paragraph.
struct TTableEditState {
  std::vector<std::u16string> texts;
  std::vector<Integer> bestWidths;
  Integer width = 640;
};

TEST_F(TableFormatTest, ReformattingACellEqualsAFullFormat) {
  constexpr Integer R = 4, C = 3;
  std::mt19937 rng(8080);
  auto rnd = [&](Integer lo, Integer hi) { return std::uniform_int_distribution<Integer>(lo, hi)(rng); };
  const char16_t* words[] = {u"a", u"cell text", u"some longer text in a cell that wraps over lines", u"",
                             u"Averyveryveryveryveryveryverylongword"};
  TTableEditState s;
  s.texts.assign(R * C, u"cell");
  s.bestWidths.assign(R * C, 0);
  // Cells of odd numbers do not wrap.
  auto setText = [&](TRVTableCellData* Cell, Integer i) {
    Cell->Clear();
    Cell->AddNL(s.texts[i], 0, i % 2 ? NoWrapPara : 0);
  };
  auto build = [&](TRVEditRVData* data) {
    data->Clear();
    data->AddNL(u"Before the table", 0, 0);
    TRVTableItemInfo* t = AddTable(data, R, C);
    for (Integer i = 0; i < R * C; ++i) {
      setText(t->GetCells(i / C, i % C), i);
      t->GetCells(i / C, i % C)->SetBestWidth(s.bestWidths[i]);
    }
    data->AddNL(u"After the table", 0, 0);
    return t;
  };
  TRVTableItemInfo* t = build(EditDoc());
  Editor->Format();
  for (int step = 0; step < 40; ++step) {
    const int kind = rnd(0, 5);
    SCOPED_TRACE(testing::Message() << "step " << step << " kind " << kind);
    const Integer i = rnd(0, R * C - 1);
    if (kind <= 3) {
      s.texts[i] = words[rnd(0, 4)];
      Integer data = 0;
      const Int64 before = RVGetFullFormatCount();
      const IntVec widthsBefore = List(t->GetFormattingInfo()->ColWidths);
      Editor->BeginItemModify(1, data);
      setText(t->GetCells(i / C, i % C), i);
      t->Changed();
      Editor->EndItemModify(1, data);
      // Only the changed cell (emptied and filled again) is formatted while the columns keep their widths (and the
      // table's minimum width stays below the document's, else the whole document is).
      if (List(t->GetFormattingInfo()->ColWidths) == widthsBefore &&
          t->GetMinWidth(nullptr, EditDoc()->GetFormatCanvas(), EditDoc()) < s.width - 100) {
        EXPECT_EQ(RVGetFullFormatCount() - before, 1);
      }
    } else if (kind == 4) {
      s.bestWidths[i] = rnd(0, 2) == 0 ? 0 : rnd(-40, 150);
      Integer data = 0;
      Editor->BeginItemModify(1, data);
      t->GetCells(i / C, i % C)->SetBestWidth(s.bestWidths[i]);
      t->Changed();
      Editor->EndItemModify(1, data);
    } else {
      s.width = rnd(150, 900);
      Editor->SetBounds(0, 0, s.width, 400);
      Editor->Reformat();
    }
    RUrozEzadEdit copy;
    copy.SetStyle(&Style);
    copy.SetBounds(0, 0, s.width, 400);
    TRVTableItemInfo* t2 = build(static_cast<TRVEditRVData*>(copy.RVData));
    copy.Format();
    TRVTableItemFormattingInfo *f1 = t->GetFormattingInfo(), *f2 = t2->GetFormattingInfo();
    ASSERT_EQ(f1->FWidth, f2->FWidth);
    ASSERT_EQ(f1->FHeight, f2->FHeight);
    ASSERT_EQ(List(f1->ColWidths), List(f2->ColWidths));
    ASSERT_EQ(List(f1->ColStarts), List(f2->ColStarts));
    ASSERT_EQ(List(f1->RowHeights), List(f2->RowHeights));
    ASSERT_EQ(List(f1->RowStarts), List(f2->RowStarts));
    for (Integer k = 0; k < R * C; ++k) {
      TRVTableCellData *a = t->GetCells(k / C, k % C), *b = t2->GetCells(k / C, k % C);
      ASSERT_EQ(a->Left(), b->Left());
      ASSERT_EQ(a->Top(), b->Top());
      ASSERT_EQ(a->Width(), b->Width());
      ASSERT_EQ(a->Height(), b->Height());
      ASSERT_EQ(a->DrawItems.Count(), b->DrawItems.Count());
      for (Integer d = 0; d < a->DrawItems.Count(); ++d) {
        const TRVDrawLineInfo *x = a->DrawItems[d], *y = b->DrawItems[d];
        ASSERT_EQ(x->Left, y->Left);
        ASSERT_EQ(x->Top, y->Top);
        ASSERT_EQ(x->Width, y->Width);
        ASSERT_EQ(x->Height, y->Height);
        ASSERT_EQ(x->ItemNo, y->ItemNo);
        ASSERT_EQ(x->Offs, y->Offs);
        ASSERT_EQ(x->TextLength, y->TextLength);
      }
    }
    // What follows the table moved with it.
    TRVEditRVData* d1 = EditDoc();
    auto* d2 = static_cast<TRVEditRVData*>(copy.RVData);
    ASSERT_EQ(d1->DrawItems.Count(), d2->DrawItems.Count());
    for (Integer d = 0; d < d1->DrawItems.Count(); ++d) {
      ASSERT_EQ(d1->DrawItems[d]->Top, d2->DrawItems[d]->Top);
      ASSERT_EQ(d1->DrawItems[d]->Height, d2->DrawItems[d]->Height);
      ASSERT_EQ(d1->DrawItems[d]->Width, d2->DrawItems[d]->Width);
    }
    ASSERT_EQ(d1->DocumentHeight, d2->DocumentHeight);
  }
}

}  // namespace
