// Linear character positions over a viewer's document tree, and the text and edit-control
// messages that speak in them. A test item of two one-line cells stands in for a table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "LayoutTestDocs.h"
#include "RVLinear.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"
#include "ViewerOnForm.h"
#include "WinUser.h"

namespace {

class LinearTextTest : public ViewerOnFormTest {
 protected:
  void SetUp() override {
    MakeViewer(400, 300);
  }
  // "ab" ¶ two cells "x" and "y" ¶ "cd".
  TTestCellsItem* BuildWithCells() {
    D().AddNL(u"ab", 0, 0);
    TTestCellsItem* cells = AddCellsItem(D(), 2);
    cells->Cell(0)->AddNL(u"x", 0, 0);
    cells->Cell(1)->AddNL(u"y", 0, 0);
    D().AddNL(u"cd", 0, 0);
    V->Format();
    cells->FormatCells();
    return cells;
  }
  TRVUnicodeString Text(Integer Start = 0, Integer Length = -1) {
    TRVUnicodeString s;
    RVGetTextRange(V, Start, Length, s, 2);
    return s;
  }
  Integer CharPos(TCustomRVData* Data, Integer ItemNo, Integer Offs, Integer LineBreakLen = 2) {
    Integer pos = -1;
    EXPECT_TRUE(RVGetLinearCharPos(V, &D(), Data, LineBreakLen, pos, Offs, ItemNo));
    return pos;
  }

};

TEST_F(LinearTextTest, LengthsAndPositionsOfTwoParagraphs) {
  D().AddNL(u"ab", 0, 0);
  D().AddNL(u"cd", 0, 0);
  V->Format();
  // A line break is 0, 1 or 2 characters; a negative length means 2.
  for (auto [lbl, length] : std::vector<std::pair<Integer, Integer>>{{2, 6}, {0, 4}, {1, 5}, {-1, 6}})
    EXPECT_EQ(RVGetTextLength(V, lbl), length) << lbl;
  EXPECT_EQ(CharPos(&D(), 1, 1), 4);
  EXPECT_EQ(CharPos(&D(), 0, 1), 0);
  Integer length = 0, lines = 0;
  RVGetLinearDataLength(&D(), length, lines, 2);
  EXPECT_EQ(length, 8);  // the first item's line break included
  EXPECT_EQ(lines, 2);
}

TEST_F(LinearTextTest, CellsStartLinesAndPositionsGoBothWays) {
  TTestCellsItem* cells = BuildWithCells();
  EXPECT_EQ(Text(), u"ab\r\n\r\nx\r\ny\r\n\r\ncd");
  EXPECT_EQ(RVGetTextLength(V, 2), 16);
  // Pieces cut inside items and line breaks.
  EXPECT_EQ(Text(1, 4), u"b\r\n\r");
  EXPECT_EQ(Text(7, 3), u"\r\ny");
  EXPECT_EQ(Text(14, 100), u"cd");
  EXPECT_EQ(Text(3, 0), u"");
  EXPECT_EQ(Text(-5, 2), u"ab");

  // Linear 12 is the end of the cells' item.
  Integer pos = 12, offs = -1, no = -1;
  TCustomRVData* data = nullptr;
  ASSERT_TRUE(RVGetItemPosFromLinear(V, &D(), pos, 2, offs, no, data));
  EXPECT_EQ(std::make_tuple(data, no, offs), std::make_tuple(static_cast<TCustomRVData*>(&D()), 1, 1));
  pos = 17;
  EXPECT_FALSE(RVGetItemPosFromLinear(V, &D(), pos, 2, offs, no, data));

  // Every item position comes back from its linear position.
  std::vector<std::tuple<TCustomRVData*, Integer, Integer>> positions = {
      {&D(), 0, 1}, {&D(), 0, 2}, {&D(), 0, 3}, {&D(), 1, 0}, {cells->Cell(0), 0, 1}, {cells->Cell(0), 0, 2},
      {cells->Cell(1), 0, 1}, {cells->Cell(1), 0, 2}, {&D(), 1, 1}, {&D(), 2, 1}, {&D(), 2, 3}};
  for (auto [d, item, o] : positions) {
    Integer p = CharPos(d, item, o);
    const Integer linear = p;
    ASSERT_TRUE(RVGetItemPosFromLinear(V, &D(), p, 2, offs, no, data)) << linear;
    EXPECT_EQ(std::make_tuple(data, no, offs), std::make_tuple(d, item, o)) << "linear " << linear;
  }
}

TEST_F(LinearTextTest, PicturesAndTabsAreOneCharacter) {
  D().AddNL(u"a", 0, 0);
  auto* bmp = new TBitmap();
  bmp->SetSize(10, 10);
  D().AddPictureEx(u"", bmp, 0, rvvaBaseline);
  D().AddTab(0, 0);
  V->Format();
  EXPECT_EQ(Text(), u"a\r\n \r\n\t");
  EXPECT_EQ(CharPos(&D(), 1, 1), 4);
}

TEST_F(LinearTextTest, SelectionsInLinearTerms) {
  TTestCellsItem* cells = BuildWithCells();
  // Made backwards: from the end of "cd" to the start of "ab".
  D().SetSelectionBounds(2, 3, 0, 1);
  Integer start = -1, length = 0;
  RVGetLinearSelection(V, start, length, 2);
  EXPECT_EQ(start, 16);
  EXPECT_EQ(length, -16);
  D().Deselect(nullptr, false);
  RVGetLinearSelection(V, start, length, 2);
  EXPECT_EQ(std::make_pair(start, length), std::make_pair(0, 0));

  // Ends in two cells select nothing; ends in one cell select there.
  RVSetLinearSelection(V, 6, 3, 2);
  EXPECT_FALSE(cells->Cell(0)->SelectionExists(false, false));
  EXPECT_FALSE(cells->Cell(1)->SelectionExists(false, false));
  RVSetLinearSelection(V, 6, 1, 2);
  Integer sn, so, en, eo;
  cells->Cell(0)->GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 1, 0, 2}));
}

// ---------------------------------------------------------------------------------------------
// Messages

TEST_F(LinearTextTest, GetTextWritesWithinTheRoomGiven) {
  WCHAR buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'Z');
  EXPECT_EQ(V->Perform(WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(V->Perform(WM_GETTEXTLENGTH), 0);
  D().AddNL(u"Hello world", 0, 0);
  V->Format();
  EXPECT_EQ(V->Perform(WM_GETTEXTLENGTH), 11);
  EXPECT_EQ(V->Perform(WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"Hell\0Z", 6));
  EXPECT_EQ(V->Perform(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);

  // WM_SETTEXT makes a paragraph of each line.
  EXPECT_EQ(V->Perform(WM_SETTEXT, 0, 0), 0);
  EXPECT_EQ(D().ItemCount(), 1);
  EXPECT_NE(V->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"one\r\ntwo")), 0);
  EXPECT_EQ(D().ItemCount(), 2);
  EXPECT_EQ(Text(), u"one\r\ntwo");

  // Without rvflCanProcessGetText the default handler answers with the window's own text.
  V->Flags.Exclude(rvflCanProcessGetText);
  V->SetText(u"cap");
  EXPECT_EQ(V->Perform(WM_GETTEXTLENGTH), 3);
  EXPECT_EQ(V->Perform(EM_LINELENGTH, 0), 0);
}

TEST_F(LinearTextTest, GetTextRangeClampsPositionsAndRoom) {
  D().AddNL(u"Hello world", 0, 0);
  V->Format();
  struct TCase {
    LONG Min, Max, Room;
    std::u16string Expected;
  };
  for (const TCase& c : std::vector<TCase>{{0, 5, 20, u"Hello"},
                                          {-3, 2, 20, u"He"},
                                          {6, -1, 20, u"world"},
                                          {4, 2, 20, u""},
                                          {0, 11, 4, u"Hel"},
                                          {0, 11, 0, u"ZZZ"}}) {
    WCHAR buffer[20];
    std::fill(std::begin(buffer), std::end(buffer), u'Z');
    TEXTRANGEW range{CHARRANGE{c.Min, c.Max}, buffer, c.Room};
    const LRESULT n = V->Perform(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    const std::u16string got = c.Room == 0 ? std::u16string(buffer, 3) : std::u16string(buffer);
    EXPECT_EQ(got, c.Expected) << c.Min << " " << c.Max << " " << c.Room;
    EXPECT_EQ(n, c.Room == 0 ? 0 : static_cast<LRESULT>(c.Expected.size()));
    // Nothing is written past the room given.
    if (c.Room > 0 && c.Room < 20) { EXPECT_EQ(buffer[c.Room], u'Z'); }
  }
  TEXTRANGEW none{CHARRANGE{0, 3}, nullptr, 10};
  EXPECT_EQ(V->Perform(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&none)), 0);
}

TEST_F(LinearTextTest, SelectionMessages) {
  D().AddNL(u"Hello world", 0, 0);
  V->Format();
  RECT r;
  auto invalidated = [&] { return GetUpdateRect(V->WindowHandle(), &r, FALSE) != FALSE; };
  ValidateRect(V->WindowHandle(), nullptr);
  V->Perform(EM_SETSEL, 0, -1);
  EXPECT_TRUE(invalidated());
  Integer sn, so, en, eo;
  D().GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 1, 0, 12}));
  ValidateRect(V->WindowHandle(), nullptr);
  V->Perform(EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_TRUE(invalidated());
  EXPECT_FALSE(D().SelectionExists(false, false));
  V->Perform(EM_SETSEL, 2, 5);
  D().GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 3, 0, 6}));

  // A selection made backwards: the smaller position comes first.
  D().SetSelectionBounds(0, 8, 0, 3);
  DWORD start = 99, end = 99;
  const LRESULT packed =
      V->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(packed, 7 * 65536 + 2);
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 7u);
}

TEST_F(LinearTextTest, LineMessages) {
  D().AddNL(u"abcdefghij", 0, 0);
  D().AddNL(u"cd", 0, 0);
  D().AddNL(u"ef", 0, 0);
  V->Format();
  EXPECT_EQ(V->Perform(EM_LINEFROMCHAR, 1000), 2);
  EXPECT_EQ(V->Perform(EM_EXLINEFROMCHAR, 0, 13), 1);
  EXPECT_EQ(V->Perform(EM_LINEINDEX, 1), 12);
  EXPECT_EQ(V->Perform(EM_LINEINDEX, 5), -1);
  EXPECT_EQ(V->Perform(EM_LINELENGTH, 3), 10);
  EXPECT_EQ(V->Perform(EM_LINELENGTH, 12), 2);
  // Three characters selected in the first line leave seven of it outside.
  D().SetSelectionBounds(0, 3, 0, 6);
  EXPECT_EQ(V->Perform(EM_LINELENGTH, static_cast<WPARAM>(-1)), 7);
  EXPECT_EQ(V->Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), 0);
  EXPECT_EQ(V->Perform(EM_LINEINDEX, static_cast<WPARAM>(-1)), 0);
  // Across two lines: "hij" and "c" are selected.
  D().SetSelectionBounds(0, 8, 1, 2);
  EXPECT_EQ(V->Perform(EM_LINELENGTH, static_cast<WPARAM>(-1)), 8);
  // A picture ends the range: "b" and the picture are selected of the line "ab" and the picture.
  D().Clear();
  D().AddNL(u"ab", 0, 0);
  auto* bmp = new TBitmap();
  bmp->SetSize(10, 10);
  D().AddPictureEx(u"", bmp, -1, rvvaBaseline);
  V->Format();
  D().SetSelectionBounds(0, 2, 1, 1);
  EXPECT_EQ(V->Perform(EM_LINELENGTH, static_cast<WPARAM>(-1)), 1);
  D().Clear();
  EXPECT_EQ(V->Perform(EM_LINEFROMCHAR, 3), 0);
  EXPECT_EQ(V->Perform(EM_LINELENGTH, 3), 0);
}

}  // namespace
