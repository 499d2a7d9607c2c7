// Finding things by number in a viewer's document: hyperlink numbers (through an item that owns
// documents, standing for a table), checkpoints and the event that announces them as the view
// scrolls, line numbers counted through sub-documents, and soft page breaks from a paginated copy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "LayoutTestDocs.h"
#include "RVErrors.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"

namespace {

// Cells that number their hyperlinks in order and can be walked backwards, as a table's.
class TLinkCellsItem : public TTestCellsItem {
 public:
  using TTestCellsItem::TTestCellsItem;
  // One counter passes by reference through the cells in order, so each cell goes on where the one
  // before it stopped.
  void BuildJumps(Integer& StartJumpNo) override {
    for (Integer i = 0; i < CellCount(); ++i) Cell(i)->BuildJumps(StartJumpNo);
  }
  // Handles only the step backwards and leaves other positions to the base class. The first cell,
  // or a document that is not one of the cells, gives nullptr, which ends the walk.
  TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& StoreState, TRVSubRVDataPos Position,
                              TCustomRVData* CurRVData) override {
    if (Position != rvdPrev) return TTestCellsItem::GetSubRVData(StoreState, Position, CurRVData);
    StoreState.reset();
    for (Integer i = 1; i < CellCount(); ++i)
      if (Cell(i) == CurRVData) return Cell(i - 1);
    return nullptr;
  }
};

TLinkCellsItem* AddLinkCells(TCustomRVData& Doc, Integer Cells) {
  auto owned = std::make_unique<TLinkCellsItem>(&Doc, Cells);
  // The plain pointer is taken before ownership moves to the document; it stays usable as long as
  // the item remains there.
  TLinkCellsItem* item = owned.get();
  Doc.AddItem(u"", std::move(owned));
  return item;
}

// A paginated copy that tells where its pages start.
class TFakePages : public IRVSoftPageBreakSource {
 public:
  // Three pages cover the three cases: page 1 gives no stored break, page 2 an ordinary one, and
  // page 3 a complex one that is handed to its item.
  Integer PagesCount() override { return 3; }
  bool IsComplexSoftPageBreak(Integer PageNo) override { return PageNo == 3; }
  void AssignComplexSoftPageBreakToItem(Integer PageNo, TCustomRVFormattedData* RVData) override {
    Complex.push_back(PageNo);
    Data = RVData;
  }
  void GetFirstItemOnPageEx(Integer PageNo, Integer& ItemNo, Integer& OffsetInItem, Integer& ExtraData) override {
    // The item number depends on the page, so a stored 20 can only have come from page 2.
    ItemNo = PageNo * 10;
    OffsetInItem = 3;
    ExtraData = 7;
  }
  std::vector<Integer> Complex;
  TCustomRVFormattedData* Data = nullptr;
};

class JumpsLinesTest : public testing::Test {
 protected:
  // The application object must exist before the form. The list level serves the marker test,
  // which refers to list 0, level 0. The window handle is created last, once the viewer has its
  // parent, size and style.
  void SetUp() override {
    RVEnsureGuiApplication();
    TRVListLevel* level = Style.ListStyles()->Add()->Levels()->Add();
    level->SetListType(rvlstDecimal);
    level->SetFormatString(u"%0:s.");
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 600, 500);
    V = new RUrozEzad(Form.get());
    V->SetParent(Form.get());
    V->SetBounds(0, 0, 300, 100);
    V->SetStyle(&Style);
    V->HandleNeeded();
  }
  // The form owns the viewer, so V dangles after this; both go while Style, which the viewer uses,
  // is still alive.
  void TearDown() override { Form.reset(); }
  RUrozEzadRVData& D() { return *V->RVData; }

  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
};

TEST_F(JumpsLinesTest, HyperlinksAreNumberedInDisplayOrderThroughSubDocuments) {
  // Narrow enough to break the first hyperlink over several lines, which must still get one
  // number.
  V->SetBounds(0, 0, 200, 100);
  D().AddNL(u"a hyperlink whose text is long enough to wrap over lines", 4, 0);
  D().AddNL(u"next", 4, 0);
  TLinkCellsItem* cells = AddLinkCells(D(), 2);
  cells->Cell(0)->AddNL(u"plain", 0, 0);
  cells->Cell(1)->AddNL(u"cell link", 4, 0);
  D().AddNL(u"last", 4, 0);
  V->Format();
  // The cells have a layout of their own and are formatted here before the links are numbered.
  cells->FormatCells();
  Integer start = 0;
  D().BuildJumps(start);
  // The counter ends at the next free number: links 0 to 3 were given out, and the plain text in
  // the first cell took none.
  EXPECT_EQ(start, 4);

  Integer wrapped = 0;
  for (Integer i = 0; i < D().DrawItems.Count(); ++i) wrapped += D().DrawItems[i]->ItemNo == 0;
  EXPECT_GE(wrapped, 3);
  EXPECT_EQ(D().GetItem(0)->JumpID, 0);
  EXPECT_EQ(D().GetItem(1)->JumpID, 1);
  EXPECT_EQ(cells->Cell(1)->GetItem(0)->JumpID, 2);
  EXPECT_EQ(D().GetItem(3)->JumpID, 3);

  // This lookup covers the document's own items; a link inside a cell needs GetJumpPointLocation,
  // which also names the document that holds it.
  EXPECT_EQ(D().GetJumpPointItemNo(3), 3);
  EXPECT_EQ(D().GetJumpPointItemNo(2), -1);  // inside the cells
  EXPECT_EQ(D().GetJumpPointY(1), D().DrawItems[D().GetItem(1)->DrawItemNo]->Top);
  EXPECT_EQ(D().GetJumpPointY(7), -1);
  TCustomRVFormattedData* data = nullptr;
  // Starts at -2 so that neither a found item nor the -1 for a missing link can pass without being
  // written.
  Integer itemNo = -2;
  D().GetJumpPointLocation(2, data, itemNo);
  EXPECT_EQ(data, cells->Cell(1));
  EXPECT_EQ(itemNo, 0);
  // The data pointer still holds the cell from the call before, so this also checks that a failed
  // search clears it.
  D().GetJumpPointLocation(9, data, itemNo);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(itemNo, -1);
}

TEST_F(JumpsLinesTest, CheckpointPlacesAndTheirErrors) {
  D().AddNamedCheckpointEx(u"first", true);
  D().AddNL(u"one", 0, 0);
  D().AddNL(u"two", 0, 0);
  // No item follows, so this checkpoint stays in NotAddedCP and stands for the end of the
  // document.
  D().AddNamedCheckpointEx(u"end", true);
  auto message = [&](TRVCPInfo* cp) {
    try {
      D().GetCheckpointYEx(cp);
    } catch (const EVazeVedaError& e) {
      return e.Message();
    }
    return UnicodeString(u"no error");
  };
  // The document is not formatted yet, so this message shows that the null check comes before the
  // check for formatting.
  EXPECT_EQ(message(nullptr), u"Parameter can't be NIL");
  EXPECT_EQ(message(D().FirstCP), u"VazeVeda must be formatted for this operation");
  V->Format();
  Integer x = -1, y = -1;
  D().GetCheckpointXY(D().NotAddedCP, x, y);
  EXPECT_EQ(x, 0);
  // With no item to stand at, the end checkpoint lies below the last line, at the left edge.
  EXPECT_EQ(y, D().DocumentHeight);
  D().GetCheckpointXY(D().FirstCP, x, y);
  EXPECT_EQ(x, D().DrawItems[0]->Left);
  EXPECT_EQ(y, D().DrawItems[0]->Top);

  TRVCPInfo* plain = D().FirstCP;
  plain->RaiseEvent = false;
  EXPECT_EQ(D().PrevRaisingCheckpoint(plain), nullptr);
  // The search begins with the given checkpoint itself, so one that raises the event is its own
  // answer. The first one above is switched off and has nothing before it, hence nullptr.
  EXPECT_EQ(D().PrevRaisingCheckpoint(D().NotAddedCP), D().NotAddedCP);
}

TEST_F(JumpsLinesTest, ScrollingAnnouncesTheCheckpointInView) {
  std::vector<std::u16string> announced;
  V->FOnCheckpointVisible = [&](TObject*, TRVCPInfo* cp) { announced.push_back(cp ? cp->Name : u"nil"); };
  for (Integer i = 0; i < 40; ++i) {
    // A checkpoint belongs to the item added after it, so a, b and c mark paragraphs 0, 5 and 30.
    if (i == 0 || i == 5 || i == 30) D().AddNamedCheckpointEx(i == 0 ? u"a" : i == 5 ? u"b" : u"c", true);
    if (i == 20) D().AddNamedCheckpointEx(u"quiet", false);
    D().AddNL(u"paragraph", 0, 0);
  }
  D().AddNamedCheckpointEx(u"end", true);
  V->Format();
  auto topOf = [&](Integer itemNo) { return D().DrawItems[D().GetItem(itemNo)->DrawItemNo]->Top; };

  // No checkpoint starts in the view: the section that began above it, or none.
  V->SetCPEventKind(cpeAsSectionStart);
  V->ScrollTo(topOf(10));
  // Preconditions for the case: b has scrolled out above the view and c has not yet come in below.
  ASSERT_GT(D().GetVOffs(), topOf(5));
  ASSERT_GT(topOf(30), D().GetVOffs() + D().GetHeight());
  // The whole list is compared, so an extra announcement from formatting or from setting the kind
  // would fail here too.
  EXPECT_EQ(announced, (std::vector<std::u16string>{u"b"}));
  V->SetCPEventKind(cpeWhenVisible);
  V->ScrollTo(topOf(12));
  // The place is still inside b's section, but under this kind a checkpoint out of view does not
  // count, so the change is announced as nil.
  EXPECT_EQ(announced, (std::vector<std::u16string>{u"b", u"nil"}));
  V->ScrollTo(topOf(30));
  EXPECT_EQ(announced.back(), u"c");

  // The end of the document in view: the end checkpoint, once while it stays there.
  announced.clear();
  V->ScrollTo(D().DocumentHeight);
  ASSERT_LT(D().DocumentHeight, D().GetVOffs() + D().GetHeight());
  // Repeats the scroll notification without moving; a second "end" in the list would mean the last
  // announced checkpoint was not remembered.
  D().AfterVScroll();
  EXPECT_EQ(announced, (std::vector<std::u16string>{u"end"}));
  V->ScrollTo(topOf(31));
  // The bottom edge is exclusive: a document that ends exactly there counts as out of view, and
  // the end checkpoint gives way to nil.
  ASSERT_GE(D().DocumentHeight, D().GetVOffs() + D().GetHeight());
  EXPECT_EQ(announced, (std::vector<std::u16string>{u"end", u"nil"}));
}

TEST_F(JumpsLinesTest, LinesAreCountedThroughSubDocuments) {
  D().AddNL(u"text", 0, 0);
  TLinkCellsItem* cells = AddLinkCells(D(), 2);
  for (Integer i = 0; i < 2; ++i) {
    cells->Cell(i)->AddNL(u"top", 0, 0);
    cells->Cell(i)->AddNL(u"bottom", 0, 0);
  }
  D().AddNL(u"after", 0, 0);
  V->Format();
  cells->FormatCells();
  EXPECT_EQ(D().GetItemLineCount(1), 4);
  // The item stands for its four lines and a line before and after them.
  EXPECT_EQ(D().GetLineCount(-1, false), 8);
  EXPECT_EQ(D().GetLineNo(2, 1), 3);

  struct TLine {
    TCustomRVData* Data;
    Integer ItemNo, Offs;
  };
  TCustomRVData* c0 = cells->Cell(0);
  TCustomRVData* c1 = cells->Cell(1);
  const std::vector<TLine> expected = {{&D(), 0, 1}, {&D(), 1, 0}, {c0, 0, 1}, {c0, 1, 1},
                                       {c1, 0, 1},   {c1, 1, 1},   {&D(), 1, 1}, {&D(), 2, 1}};
  for (Integer line = 1; line <= 8; ++line) {
    // A copy is passed because the method takes the line number by reference and may change it,
    // while the loop and the checks still need the original.
    Integer lineNo = line, itemNo = -1, offs = -1;
    TCustomRVData* data = nullptr;
    ASSERT_TRUE(D().GetPositionAtLine(lineNo, data, itemNo, offs)) << line;
    const TLine& e = expected[static_cast<size_t>(line - 1)];
    EXPECT_TRUE(data == e.Data && itemNo == e.ItemNo && offs == e.Offs) << "line " << line << ": item " << itemNo
                                                                          << " offset " << offs;
    auto* formatted = dynamic_cast<TCustomRVFormattedData*>(data);
    ASSERT_NE(formatted, nullptr);
    // The way back: a position inside a cell must give the number counted from the main document,
    // so D() is passed as the document to count from.
    EXPECT_EQ(formatted->GetLineNoEx(itemNo, offs, true, &D()), line);
  }
  Integer lineNo = 9, itemNo, offs;
  TCustomRVData* data;
  EXPECT_FALSE(D().GetPositionAtLine(lineNo, data, itemNo, offs));
}

TEST_F(JumpsLinesTest, ALineThatBeginsWithAListMarkerStartsAtItsText) {
  D().AddNL(u"before", 0, 0);
  auto marker = std::make_unique<TRVMarkerItemInfo>(&D(), 0, 0, 1, false);
  marker->ParaNo = 0;
  D().AddItem(u"", std::move(marker));
  D().AddNL(u"listed", 0, -1);
  V->Format();
  ASSERT_EQ(D().GetItem(1)->StyleNo, -11);
  Integer lineNo = 2, itemNo = -1, offs = -1;
  TCustomRVData* data = nullptr;
  ASSERT_TRUE(D().GetPositionAtLine(lineNo, data, itemNo, offs));
  EXPECT_EQ(data, &D());
  EXPECT_EQ(itemNo, 2);
  EXPECT_EQ(offs, 1);
}

TEST_F(JumpsLinesTest, TheViewerAnswersWhatItsDocumentAnswers) {
  // The narrow view wraps the first paragraph, so line numbers cannot simply follow item numbers.
  V->SetBounds(0, 0, 120, 100);
  D().AddNamedCheckpointEx(u"first", true);
  D().AddNL(u"a paragraph long enough to wrap", 0, 0);
  D().AddNL(u"link", 4, -1);
  D().AddNamedCheckpointEx(u"second", true);
  D().AddNL(u"next", 0, 0);
  D().AddNL(u"other link", 4, 0);
  D().AddNamedCheckpointEx(u"end", true);
  // Unformatted, the viewer raises as its document does.
  EXPECT_THROW(V->GetCheckpointY(0), EVazeVedaError);
  V->Format();
  Integer start = 0;
  D().BuildJumps(start);
  ASSERT_EQ(start, 2);
  ASSERT_EQ(D().CPCount, 3);

  // Packs both coordinates into one number to compare them at once: (3, 45) becomes 300045. Pairs
  // stay distinct while y is below 100000.
  auto xy = [](auto& Source, TRVCPInfo* cp) {
    Integer x = -1, y = -1;
    Source.GetCheckpointXY(cp, x, y);
    return x * 100000 + y;
  };
  // Adds 1000 when a document was returned, so item 3 gives 1003 and a missing link gives 0 - 1 =
  // -1.
  auto location = [](auto& Source, Integer id) {
    TCustomRVFormattedData* data = nullptr;
    Integer itemNo = -2;
    Source.GetJumpPointLocation(id, data, itemNo);
    return (data ? 1000 : 0) + itemNo;
  };
  struct TCase {
    const char* Name;
    // The functions run in the loop below and not while the table is built; they refer to the
    // test's locals, which outlive them.
    std::function<Integer()> Viewer, Data;
  };
  // Checkpoint numbers start at 0, so 1 is the second and 2 is the end checkpoint.
  TRVCPInfo* second = D().GetCheckpointByNo(1);
  const std::vector<TCase> cases = {
      {"line of a wrapped word", [&] { return V->GetLineNo(0, 20); }, [&] { return D().GetLineNo(0, 20); }},
      {"line of the last item", [&] { return V->GetLineNo(3, 1); }, [&] { return D().GetLineNo(3, 1); }},
      {"checkpoint place", [&] { return xy(*V, second); }, [&] { return xy(D(), second); }},
      {"end checkpoint place", [&] { return xy(*V, D().NotAddedCP); }, [&] { return xy(D(), D().NotAddedCP); }},
      {"checkpoint top", [&] { return V->GetCheckpointYEx(second); }, [&] { return D().GetCheckpointYEx(second); }},
      {"checkpoint top by number", [&] { return V->GetCheckpointY(1); }, [&] { return D().GetCheckpointYEx(second); }},
      {"end checkpoint by number", [&] { return V->GetCheckpointY(2); }, [&] { return D().DocumentHeight; }},
      {"link top", [&] { return V->GetJumpPointY(1); }, [&] { return D().GetJumpPointY(1); }},
      {"link item", [&] { return V->GetJumpPointItemNo(1); }, [&] { return D().GetJumpPointItemNo(1); }},
      {"link location", [&] { return location(*V, 1); }, [&] { return location(D(), 1); }},
      {"no such link", [&] { return location(*V, 5); }, [&] { return location(D(), 5); }},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Viewer(), c.Data()) << c.Name;
  // The answers are not trivial: the second checkpoint and link lie below the first line.
  EXPECT_GT(V->GetLineNo(3, 1), 2);
  EXPECT_GT(V->GetCheckpointY(1), 0);
  EXPECT_EQ(location(*V, 1), 1003);
}

TEST_F(JumpsLinesTest, SoftPageBreaksComeFromThePagesAndMayBePreserved) {
  D().AddNL(u"text", 0, 0);
  V->Format();
  TFakePages pages;
  D().AssignSoftPageBreaks(&pages);
  ASSERT_NE(D().SoftPageBreaks(), nullptr);
  // Three pages leave one stored break: the start of the document is no break, and page 3 went to
  // its item instead.
  ASSERT_EQ(D().SoftPageBreaks()->Count(), 1);
  const TRVSoftPageBreakInfo* info = D().SoftPageBreaks()->Get(0);
  EXPECT_EQ(info->ItemNo, 20);
  EXPECT_EQ(info->Offset, 3);
  EXPECT_EQ(info->ExtraData, 7);
  EXPECT_EQ(pages.Complex, (std::vector<Integer>{3}));
  EXPECT_EQ(pages.Data, &D());

  D().State.Include(rvstPreserveSoftPageBreaks);
  // False means that nothing was removed, either because the state protects the breaks, as here,
  // or because there are none left, as in the last call.
  EXPECT_FALSE(D().ClearSoftPageBreaks());
  EXPECT_NE(D().SoftPageBreaks(), nullptr);
  D().State.Exclude(rvstPreserveSoftPageBreaks);
  EXPECT_TRUE(D().ClearSoftPageBreaks());
  EXPECT_EQ(D().SoftPageBreaks(), nullptr);
  EXPECT_FALSE(D().ClearSoftPageBreaks());
}

}  // namespace
