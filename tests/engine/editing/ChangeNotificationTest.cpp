// The end of every edit and the hooks an editor answers differently from a viewer: the first
// line of an empty editor, the caret after formatting, live hyperlinks, search from the caret,
// the caret after a selection, selection bounds without a selection, and drag and drop.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "EditTestDocs.h"
#include "RVDragDrop.h"
#include "RVIOServices.h"

namespace {

// Fixture for an editor with no window of its own around it: a prepared style, a control built on
// that style, and the control's editing data, which the tests drive directly. SetUp switches live
// hyperlinks off and marks the control as a root editor, so tests that look at hyperlinks start
// from a known state. The document starts empty; a test adds its items and calls FormatNow before
// it uses draw item numbers, since PlaceCaret and the selection fields work on the formatted
// layout.
class ChangeNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareEditStyle(Style);
    Control.Flags.Exclude(rvflUseJumps);
    Control.Flags.Include(rvflRootEditor);
  }
  // Puts the caret before character Offs (1-based) of item ItemNo, with its one stop.
  void PlaceCaret(Integer ItemNo, Integer Offs) {
    Integer d, o;
    // Turns the item position into a draw item and an offset within it. The assertion below leaves
    // PlaceCaret only, so a calling test goes on after a failure here.
    Data.Item2DrawItem(ItemNo, Offs, d, o, rvdpBetterBelow);
    ASSERT_GE(d, 0);
    Data.CaretDrawItemNo = d;
    // The caret is described by three values that must agree: the draw item, the list of stops in
    // it, and an index into that list. With a single stop, index 0 is the one that is valid.
    Data.CharEnds->Clear();
    auto* stop = static_cast<TRVCharPos*>(Data.CharEnds->Add());
    stop->DrawItemNo = d;
    stop->Offset = o;
    Data.CaretOffs = 0;
  }
  // Declared before Control, which keeps a pointer to it: members are built in this order and
  // destroyed in reverse, so the style outlives the control.
  TRVStyle Style;
  TEditTestControl Control{&Style};
  TRVEditRVData& Data = *Control.Data;
};

TEST_F(ChangeNotificationTest, TheFirstCaretQueryGivesAnEmptyEditorItsLine) {
  // Styles other than 0 show that the added line takes the current text and paragraph styles
  // rather than defaults.
  Data.FCurTextStyleNo = 3;
  Data.FCurParaStyleNo = 2;
  EXPECT_EQ(Data.GetCurItemNo(), 0);
  ASSERT_EQ(Data.ItemCount(), 1);
  EXPECT_EQ(Data.GetItem(0)->StyleNo, 3);
  EXPECT_EQ(Data.GetItem(0)->ParaNo, 2);
  EXPECT_EQ(Data.GetItemText(0), u"");
  EXPECT_EQ(Data.DrawItems.Count(), 1);
  EXPECT_EQ(Data.CaretDrawItemNo, 0);
  EXPECT_FALSE(Data.State.Contains(rvstEditorUnformatted));
  // Asked again, nothing more is added.
  Data.GetCurItemNo();
  EXPECT_EQ(Data.ItemCount(), 1);
}

TEST_F(ChangeNotificationTest, ADocumentOfHiddenItemsGetsAVisibleLine) {
  // Hiding style 0 makes the added line use style 1; hiding styles 0 to 2 makes it use style 3,
  // the first visible one. With -1 all styles are hidden, so no line can be added and nothing is
  // laid out.
  const struct {
    Integer Hidden;  // text styles hidden from 0
    Integer Items, DrawItems, AddedStyle;
  } cases[] = {{1, 2, 1, 1}, {3, 2, 1, 3}, {-1, 1, 0, -1}};
  for (const auto& c : cases) {
    // A fresh style for each case, because the hidden options set below would otherwise carry over
    // to the next one.
    TRVStyle style;
    PrepareEditStyle(style);
    const Integer hidden = c.Hidden < 0 ? style.TextStyles()->Count() : c.Hidden;
    for (Integer i = 0; i < hidden; ++i) {
      TFontInfo* fi = style.TextStyles()->GetItem(i);
      TRVTextOptions options = fi->Options();
      options.Include(rvteoHidden);
      fi->SetOptions(options);
    }
    TEditTestControl control(&style);
    control.Data->AddNL(u"hidden", 0, 0);
    control.FormatNow();
    EXPECT_EQ(control.Data->ItemCount(), c.Items) << c.Hidden;
    EXPECT_EQ(control.Data->DrawItems.Count(), c.DrawItems) << c.Hidden;
    // In the case with all styles hidden there is no second item, so it must not be read.
    if (c.AddedStyle >= 0) {
      EXPECT_EQ(control.Data->GetItem(1)->StyleNo, c.AddedStyle);
      EXPECT_EQ(control.Data->GetItemText(1), u"");
    }
  }
}

TEST_F(ChangeNotificationTest, ChangeMarksTheEditorAndClearsRedoUnlessAsked) {
  Data.AddNL(u"text", 0, 0);
  Control.FormatNow();
  // The round that clears comes first and leaves the redo list empty, so the one entry expected in
  // the second round is the one made in that round.
  for (bool clearRedo : {true, false}) {
    Control.Modified = false;
    // This and the next assignments set values that differ from the expected ones after the
    // change, so each reset can be seen.
    Data.FUpDownMovingX = 40;
    Data.FCurTag = u"tag";
    Data.EditPointerState().LastDIMovedAbove = 0;
    Data.RedoList->BeginItem(rvutDelete, u"", 0, 1);
    const Integer calls = Control.ChangeCalls;
    Data.ChangeEx(clearRedo);
    EXPECT_TRUE(Control.Modified);
    EXPECT_EQ(Data.FUpDownMovingX, MaxInt);
    EXPECT_TRUE(Data.FCurTag.empty());
    EXPECT_EQ(Data.PointerState().LastDIMovedAbove, -1);
    EXPECT_EQ(Control.ChangeCalls, calls + 1);
    EXPECT_EQ(Data.RedoList->Count(), clearRedo ? 0 : 1) << clearRedo;
  }
  // The tag typed text inherits may be kept.
  Data.FCurTag = u"tag";
  Data.State.Include(rvstDoNotClearCurTag);
  Data.Change();
  EXPECT_EQ(Data.FCurTag, u"tag");
}

TEST_F(ChangeNotificationTest, FormattingKeepsTheCaretAtItsCharacterOnlyWhenResized) {
  Data.AddNL(u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen", 0, 0);
  Data.AddNL(u"second", 0, 0);
  Control.FormatNow();
  PlaceCaret(0, 60);
  // The narrower control forces the long paragraph to wrap. The format that follows passes true
  // for its first argument, a resize, which is the case that must keep the caret.
  Control.SetBounds(0, 0, 150, 400);
  Data.Format_(true, false, true, 0, Data.GetFormatCanvas(), false, false, false, false, false);
  ASSERT_GT(Data.DrawItems.Count(), 3);  // the paragraph wraps now
  const TRVDrawLineInfo* d = Data.DrawItems[Data.CaretDrawItemNo];
  EXPECT_EQ(d->ItemNo, 0);
  // The caret's line must cover position 60. The upper bound includes the end of the line: a line
  // with Offs 50 and TextLength 10 holds characters 50 to 59, and 60 is the place after its last
  // character.
  EXPECT_LE(d->Offs, 60);
  EXPECT_GE(d->Offs + d->TextLength, 60);
  // A full format (loading) puts the caret before the first item, with no selection.
  Data.SetSelectionBounds(1, 1, 1, 4);
  Control.FormatNow();
  EXPECT_EQ(Data.CaretDrawItemNo, 0);
  EXPECT_FALSE(Data.SelectionExists(false, false));
  // So does reading a layout back.
  PlaceCaret(1, 3);
  // The caret was put into the second item first, so finding it at draw item 0 afterwards is the
  // work of the load.
  TRVMemoryStream stream;
  Data.SaveFormattingToStream(stream);
  stream.SetPosition(0);
  // Set by hand, so that its absence after the load shows that reading a layout counts as
  // formatting.
  Data.State.Include(rvstEditorUnformatted);
  Data.LoadFormattingFromStream(stream);
  EXPECT_EQ(Data.CaretDrawItemNo, 0);
  EXPECT_FALSE(Data.State.Contains(rvstEditorUnformatted));
}

TEST_F(ChangeNotificationTest, SearchStartsAtTheCaret) {
  Data.AddNL(u"alpha", 0, 0);
  Data.AddItem(u"beta", NewTextItem(Data, 1, 0, true));
  Control.FormatNow();
  // Offsets are 1-based and one past the text is valid: "alpha" has five characters, so 6 is its
  // end. Inside an item the search starts at the caret itself, in both directions.
  const struct {
    Integer CaretItem, CaretOffs;
    bool Down;
    Integer Item, Offs;
  } cases[] = {
      {0, 6, true, 1, 1},   // at the end of an item: the next one
      {0, 3, true, 0, 3},
      {1, 1, false, 0, 6},  // at the start going up: the previous one's end
      {1, 3, false, 1, 3},
  };
  for (const auto& c : cases) {
    Data.Deselect(nullptr, false);
    PlaceCaret(c.CaretItem, c.CaretOffs);
    // Values no answer can have, so an output left unset fails the checks.
    Integer strt = -5, offs = -5;
    Data.SrchStart(c.Down, false, false, strt, offs);
    EXPECT_EQ(strt, c.Item) << c.CaretItem << ":" << c.CaretOffs;
    EXPECT_EQ(offs, c.Offs) << c.CaretItem << ":" << c.CaretOffs;
  }
  // From the start, the viewer's rule.
  Integer strt, offs;
  // The last case left the caret in item 1, so an answer of item 0 cannot come from the caret.
  Data.SrchStart(true, true, false, strt, offs);
  EXPECT_EQ(strt, 0);
}

TEST_F(ChangeNotificationTest, ASelectionEndingOnAListMarkerEndsAfterIt) {
  Data.AddNL(u"abc", 0, 0);
  Data.AddItem(u"", NewMarkerItem(Data, 0));
  Data.AddItem(u"def", NewTextItem(Data, 0, 0, true));
  Control.FormatNow();
  Integer marker, text;
  Data.Item2FirstDrawItem(1, marker);
  Data.Item2FirstDrawItem(2, text);
  // The fields are written directly, with draw item numbers rather than item numbers, so that
  // DoOnSelection alone is what moves the end: from offset 0 of the marker to offset 1 of "def",
  // before its first letter.
  Data.FSelStartNo = 0;
  Data.FSelStartOffs = 2;
  Data.FSelEndNo = marker;
  Data.FSelEndOffs = 0;
  Data.DoOnSelection(false);
  EXPECT_EQ(Data.FSelEndNo, text);
  EXPECT_EQ(Data.FSelEndOffs, 1);
  EXPECT_EQ(Data.CaretDrawItemNo, text);
}

TEST_F(ChangeNotificationTest, SelectionBoundsWithoutASelectionAreTheCaret) {
  Data.AddNL(u"abcdef", 0, 0);
  Control.FormatNow();
  Data.Deselect(nullptr, false);
  PlaceCaret(0, 4);
  Integer sn, en, so, eo;
  // The two calls order their outputs differently: this one gives both items and then both
  // offsets, the Ex one gives item and offset in pairs. The vectors put both into the paired
  // order.
  Data.GetSelBounds(sn, en, so, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 4, 0, 4}));
  Data.GetSelectionBoundsEx(sn, so, en, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({0, 4, 0, 4}));
  // With no caret either there is nothing to report, and all four values become -1.
  Data.CaretDrawItemNo = -1;
  Data.GetSelBounds(sn, en, so, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({-1, -1, -1, -1}));
}

TEST_F(ChangeNotificationTest, LiveHyperlinksAndReadOnlyEditors) {
  Data.AddNL(u"text", 0, 0);
  Control.FormatNow();
  auto live = [&] { return Control.Flags.Contains(rvflUseJumps); };
  // Building is skipped in one combination: the editor is read-only, the option against read-only
  // jumps is off, and the caller does not ask to ignore read-only.
  const struct {
    bool ReadOnly, NoReadOnlyJumps, IgnoreReadOnly, Built;
  } cases[] = {{false, false, false, true},
               {true, false, false, false},  // a read-only editor keeps its hyperlinks live as a viewer
               {true, false, true, true},
               {true, true, false, true}};
  for (const auto& c : cases) {
    // The previous case may have switched the hyperlinks on, which would hide a build that did not
    // happen.
    Control.Flags.Exclude(rvflUseJumps);
    Control.ReadOnly = c.ReadOnly;
    Control.Options = RVDefaultEditorOptions;
    if (c.NoReadOnlyJumps) Control.Options.Include(rvoNoReadOnlyJumps);
    Data.BuildJumpsInfo(c.IgnoreReadOnly);
    EXPECT_EQ(live(), c.Built) << c.ReadOnly << c.NoReadOnlyJumps << c.IgnoreReadOnly;
    if (c.Built) { EXPECT_TRUE(Data.State.Contains(rvstJumpsJustBuilt)); }
    Data.State.Exclude(rvstJumpsJustBuilt);
  }
  Control.ReadOnly = false;
  Data.ClearJumpsInfo();
  EXPECT_FALSE(live());
  // The hyperlinks are live while HTML is written, and go again also when the writer raises.
  std::vector<bool> seen;
  // The hooks are shared by the whole program and the replacement captures locals of this test, so
  // the saved set must be put back before the test ends.
  TRVWritingHooks saved = RVWritingHooks();
  RVWritingHooks().SaveHTMLToStream = [&](TCustomRVData*, TStream&, TColor, IRVBackgroundInfo*, TRVHTMLSavingData*,
                                          bool) -> bool {
    seen.push_back(live());
    throw std::runtime_error("disk full");
  };
  TRVMemoryStream stream;
  // The exception does not come through: both calls turn it into false. Two entries in seen prove
  // that each reached the writer with the hyperlinks live.
  EXPECT_FALSE(Data.SaveHTMLToStream(stream, clNone, nullptr, nullptr));
  EXPECT_FALSE(Data.SaveHTMLToStreamEx(stream, clNone, nullptr, nullptr));
  RVWritingHooks() = saved;
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
  EXPECT_FALSE(live());
}

TEST_F(ChangeNotificationTest, DraggingOutOffersToMoveOnlyWhatMayBeDeleted) {
  Data.AddNL(u"some text", 0, 0);
  Control.FormatNow();
  // A selection inside text that may not be modified cannot be moved away; with nothing selected
  // a move would delete nothing, so it stays allowed.
  const struct {
    bool Select, ReadOnly, Protected;
    Integer Effect;
  } cases[] = {{true, false, false, 3}, {true, true, false, 1}, {true, false, true, 1}, {false, false, false, 3}};
  for (const auto& c : cases) {
    Control.ReadOnly = c.ReadOnly;
    Style.TextStyles()->GetItem(0)->SetProtection(c.Protected ? TRVProtectOptions{rvprModifyProtect}
                                                              : TRVProtectOptions{});
    if (c.Select)
      Data.SetSelectionBounds(0, 2, 0, 6);
    else
      Data.Deselect(nullptr, false);
    IRVDropSource* source = nullptr;
    Integer effect = 0;
    // The source is created here and owned by the test from the next statement on, so going on
    // after a failure would make no sense.
    ASSERT_TRUE(Data.CreateDropSourceForDrag(source, effect));
    // The drag's reference counting frees the source; the document only forgets it.
    std::unique_ptr<TRVDropSource> owned(Data.FDropSource);
    EXPECT_EQ(effect, c.Effect) << c.Select << c.ReadOnly << c.Protected;
    Data.ReleaseDropSource(false);
  }
  Style.TextStyles()->GetItem(0)->SetProtection(TRVProtectOptions{});
  Control.ReadOnly = false;
  Data.SetSelectionBounds(0, 2, 0, 6);
  IRVDropSource* source = nullptr;
  Integer effect = 0;
  Data.CreateDropSourceForDrag(source, effect);
  // Taken before the release, after which the document no longer holds the pointer.
  std::unique_ptr<TRVDropSource> owned(Data.FDropSource);
  Data.ReleaseDropSource(true);  // moved: the editor deletes the source selection
  EXPECT_EQ(Control.SelectionDeletions, 1);
}

// The caret info is counted: two creates share one object, and it goes with the second release.
TEST_F(ChangeNotificationTest, TheDropCaretLivesWhileItIsUsed) {
  EXPECT_EQ(Data.GetDragDropCaretInfo(), nullptr);
  Data.CreateDragDropCaretInfo();
  Data.CreateDragDropCaretInfo();
  ASSERT_NE(Data.GetDragDropCaretInfo(), nullptr);
  EXPECT_EQ(Data.GetDragDropCaretInfo()->RefCount, 2);
  Data.ReleaseDragDropCaretInfo();
  EXPECT_NE(Data.GetDragDropCaretInfo(), nullptr);
  Data.ReleaseDragDropCaretInfo();
  EXPECT_EQ(Data.GetDragDropCaretInfo(), nullptr);
  Data.ReleaseDragDropCaretInfo();  // unmatched: nothing happens
  EXPECT_EQ(Data.GetDragDropCaretInfo(), nullptr);
  Data.CreateDragDropCaretInfo();
  // A count of 1 shows that the unmatched release left no negative count behind.
  EXPECT_EQ(Data.GetDragDropCaretInfo()->RefCount, 1);
}

TEST_F(ChangeNotificationTest, APartiallySelectedItemThatChangesMovesTheCaret) {
  Data.AddNL(u"a", 0, 0);
  Data.AddItem(u"", NewPictureItem(Data, 20, 10, -1, true));
  Control.FormatNow();
  // Formatting may move the caret itself, so the moves are counted from here.
  const Integer moves = Control.CaretMoves;
  Data.SetPartialSelectedItem(Data.GetItem(1));
  EXPECT_EQ(Control.CaretMoves, moves + 1);
  Data.SetPartialSelectedItem(Data.GetItem(1));  // the same item: nothing moved
  EXPECT_EQ(Control.CaretMoves, moves + 1);
  Data.DeselectPartiallySelectedItem(nullptr);
  EXPECT_EQ(Control.CaretMoves, moves + 2);
  EXPECT_EQ(Data.PointerState().PartialSelectedItem, nullptr);
}

}  // namespace
