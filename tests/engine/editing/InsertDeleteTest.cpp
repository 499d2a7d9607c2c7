// Inserting an item at the caret and deleting the selection. Every case runs as the editor runs
// it (one undo step), then checks the invariants, the layout against a fresh format (the partial
// reformat must equal it), how often the whole document was formatted, the beeps, and that Undo
// gives back the RVF bytes from before and Redo those from after.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestDocs.h"
#include "RVDragDrop.h"
#include "RVFontInfo.h"
#include "RVTabItem.h"

namespace {

// Drives InsertSomething and DeleteSelection_ through tables of small documents. Each case builds
// its items, formats them and sets the caret or the selection; Run then performs the edit,
// collects a TOutcome and replays the undo step, and the test's loop compares both the outcome and
// the document with what the case expects. All cases of a test share one fixture, so the loops
// clear the document and reset what an earlier case may have left, such as a drop caret, a veto or
// recorded texts. Measurements are taken before the replay, because the replay formats and moves
// the caret itself.
Integer GBeeps = 0;

// An editing document that shows a drop caret of a drag when asked to.
class TDropCaretData : public TRVEditRVData {
 public:
  using TRVEditRVData::TRVEditRVData;
  TRVDragDropCaretInfo Drop;
  bool ShowsDrop = false;
  // Hands out the address of Drop itself, so a deletion that shifts the drop caret writes into
  // this object and a case can read the new position back.
  TRVDragDropCaretInfo* GetDragDropCaretInfo() override { return ShowsDrop ? &Drop : nullptr; }
};

// An editor with the deleting and item-text-edit events.
class TEventEditor : public TEditTestControl {
 public:
  using TEditTestControl::TEditTestControl;
  bool VetoDeleting = false;
  Integer DeletingCalls = 0;
  std::vector<std::u16string> EditedOldTexts;
  void DoDeleting(bool& CanDelete) override {
    // Counted before the veto is looked at, so refused requests count as well.
    ++DeletingCalls;
    if (VetoDeleting) CanDelete = false;
  }
  // Accepts the change and only records the former text, one entry per call: splitting an item in
  // two gives two equal entries.
  bool DoItemTextEdit(const TRVUnicodeString& OldText, TCustomRVData*, Integer, TRVTag&, Integer&) override {
    EditedOldTexts.push_back(OldText);
    return true;
  }
};

// Indexes of the text styles that the fixture's constructor adds, in the order of its protections
// array: 7 to 10. They hold only while PrepareEditStyle leaves exactly seven styles (0 to 6)
// before them.
enum : Integer { tsDeleteProtect = 7, tsModifyProtect, tsSticking, tsEmptyWidth };
// Index of the one paragraph style that the constructor adds; it needs six styles to be there
// already.
enum : Integer { psReadOnly = 6 };
// Two list styles with the same settings but different indexes, added after list style 0, which
// the cases use as the bullet.
enum : Integer { lsNumberedList = 1, lsNumberedToo = 2 };

// The cases are tables of lambdas that build on the fixture: its helpers are public.
class InsertDeleteTest : public ::testing::Test {
 public:
  // Runs anew for each test, so the styles are always added to a freshly prepared TRVStyle and the
  // indexes above stay right.
  InsertDeleteTest() {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    PrepareEditStyle(Style);
    // The order must match the enum of text styles. The last, empty set belongs to tsEmptyWidth,
    // which differs from style 0 by its width and not by a protection.
    const TRVProtectOptions protections[] = {TRVProtectOptions{rvprDeleteProtect}, TRVProtectOptions{rvprModifyProtect},
                                             TRVProtectOptions{rvprSticking}, TRVProtectOptions{}};
    for (const TRVProtectOptions& p : protections) {
      TFontInfo* fi = Style.TextStyles()->Add();
      // Copying style 0 first leaves the protection as the only difference, so a case's result
      // can't come from another font property.
      fi->Assign(Style.TextStyles()->GetItem(0));
      fi->SetProtection(p);
    }
    Style.TextStyles()->GetItem(tsEmptyWidth)->SetEmptyWidth(12);
    Style.ParaStyles()->Add()->SetOptions(TRVParaOptions{rvpaoReadOnly});
    // Both passes set the same type, format and indent. This equality lets a marker of the second
    // list continue the numbering of the first.
    for (Integer n = 0; n < 2; ++n) {
      TRVListLevel* level = Style.ListStyles()->Add()->Levels()->Add();
      level->SetListType(rvlstDecimal);
      level->SetFormatString(u"%0:s.");
      level->SetLeftIndent(24);
    }
    // The tests count beeps through the hook below, so sound has to be on for the document's
    // style.
    Style.SetUseSound(true);
    oldBeep = RVBeepHook;
    // The hook is a plain function pointer, so the lambda can't capture the fixture; this is why
    // the counter is a global.
    RVBeepHook = [] { ++GBeeps; };
    GBeeps = 0;
    // Replaces the control's own document before any test touches it. DropData casts to this class
    // without a check and relies on it.
    Control.Data = std::make_unique<TDropCaretData>(&Control);
  }
  // The hook belongs to the process, not to the fixture, so the former one must return before the
  // next test.
  ~InsertDeleteTest() override { RVBeepHook = oldBeep; }

  void (*oldBeep)() = nullptr;
  TRVStyle Style;
  // Declared after Style, whose address it takes, so it is built later and destroyed earlier than
  // the style.
  TEventEditor Control{&Style};
  TRVEditRVData& D() { return *Control.Data; }
  TDropCaretData& DropData() { return static_cast<TDropCaretData&>(*Control.Data); }

  // ---- building
  TCustomRVItemInfo* Text(const std::u16string& s, Integer ParaNo = -1, Integer StyleNo = 0) {
    // A ParaNo of -1 goes on in the line of the previous item; zero or more starts a paragraph in
    // that style. The document owns the item, so the returned pointer is good only until the item
    // is deleted or the document cleared.
    D().AddNL(s, StyleNo, ParaNo);
    return D().GetItem(D().ItemCount() - 1);
  }
  TCustomRVItemInfo* Marker(Integer ListNo, Integer ParaNo = 0) {
    D().AddItem(u"", std::make_unique<TRVMarkerItemInfo>(&D(), ListNo, 0, 1, false));
    TCustomRVItemInfo* m = D().GetItem(D().ItemCount() - 1);
    // The paragraph style is written into the item after it was added, since the AddItem call
    // carries none.
    m->ParaNo = ParaNo;
    return m;
  }
  void PersistentCheckpoint(Integer ItemNo, const std::u16string& Name) {
    // SetCheckpointInfo must come first: it gives the item the checkpoint whose Persistent flag
    // the next line sets through the pointer.
    D().SetCheckpointInfo(ItemNo, u"", Name, false);
    D().GetItem(ItemNo)->Checkpoint()->Persistent = true;
  }

  // ---- the caret and the selection, as the editor leaves them
  void Caret(Integer ItemNo, Integer Offs) { PlaceCaretAt(D(), ItemNo, Offs); }
  void Select(Integer A, Integer AOffs, Integer B, Integer BOffs) { SelectEditRange(D(), A, AOffs, B, BOffs); }

  // ---- one edit as the editor runs it
  struct TOutcome {
    bool Result = false;
    // Collects the complaints of one run as text; empty means that nothing was found wrong.
    std::string Fault;
    // Whole-document formats during the edit alone, as a difference of the global counter.
    Int64 FullFormats = 0;
    Integer Beeps = 0;
    // The caret right after the edit.
    Integer CaretItemNo = -1, CaretOffs = -1;
    // A selection existed right after the edit (the layout check formats afresh, which moves the
    // caret).
    bool Selected = false;
  };
  // OpenStep: the editor opened the step (an insertion); a deletion opens its own.
  TOutcome Run(bool OpenStep, const std::function<bool()>& Edit) {
    TOutcome r;
    std::string& o = r.Fault;
    // Drops redo steps left by an earlier case, so that the replay at the end meets just the step
    // of this edit.
    D().RedoList->Clear();
    const std::string before = SaveRVFText(D());
    // The undo list grows from case to case and the format counter from test to test, so both are
    // read here and compared as differences.
    const Integer steps = D().UndoList->Count();
    const Int64 formats = RVGetFullFormatCount();
    GBeeps = 0;
    // A refused insertion gets an opened step too, yet the refusal test expects an unchanged undo
    // count: a step in which nothing was recorded must leave no entry.
    if (OpenStep) D().BeginUndoSequence(rvutInsert, true);
    r.Result = Edit();
    r.CaretItemNo = D().GetCurItemNo();
    r.CaretOffs = D().GetOffsetInCurItem();
    r.Selected = D().SelectionExists(false, false);
    D().EndUndoSequence();
    D().UndoDest = udNone;
    // Read before EditReplayFault, whose fresh format for the comparison would otherwise count as
    // the edit's own.
    r.FullFormats = RVGetFullFormatCount() - formats;
    r.Beeps = GBeeps;
    const Integer recorded = D().UndoList->Count() - steps;
    // A false result promises an untouched document, so a recorded step is a fault even if undoing
    // it would restore the same bytes.
    if (recorded > 0 && !r.Result) o += "a refused edit left a step; ";
    // Comes last because it undoes, redoes and formats the document. Its findings are appended, so
    // one run can report several faults.
    o += EditReplayFault(D(), before, recorded, "the edit");
    return r;
  }
  bool Insert(std::unique_ptr<TCustomRVItemInfo> Item, TRVUnicodeString s = {}) {
    // Receives an output of InsertSomething that these tests don't look at.
    TRVUnicodeString split;
    return D().InsertSomething(std::move(Item), s, true, false, false, split);
  }
  std::unique_ptr<TCustomRVItemInfo> Picture(Integer W = 20) { return NewPictureItem(D(), W, 10, 0, false); }

  std::vector<std::u16string> ItemTexts() {
    std::vector<std::u16string> r;
    // Items with a negative style number, such as pictures, markers and breaks, all show as "#".
    // The expected lists therefore can't tell them apart, and a case that cares must look at the
    // item itself in its Check.
    for (Integer i = 0; i < D().ItemCount(); ++i) r.push_back(D().GetItem(i)->StyleNo >= 0 ? D().GetItemTextW(i) : u"#");
    return r;
  }
};

using TTexts = std::vector<std::u16string>;

// ---------------------------------------------------------------------------------------------
// Insertion

TEST_F(InsertDeleteTest, InsertedItemsFindTheirPlace) {
  struct TCase {
    const char* Name;
    std::function<void(InsertDeleteTest&)> Build;  // builds, formats, sets the caret
    std::function<std::unique_ptr<TCustomRVItemInfo>(InsertDeleteTest&)> Item;
    TTexts Expected;
    // Runs on the document after one more Undo and Redo, so it fetches items by index again. The
    // caret right after the edit is found in the TOutcome.
    std::function<void(InsertDeleteTest&, const TOutcome&)> Check;
    // Zero demands that the partial reformat was enough; a case that has to format everything says
    // so here.
    Int64 FullFormats = 0;
  };
  const std::vector<TCase> cases = {
      {"a picture splits a text; the tail keeps style, tag and line",
       [](InsertDeleteTest& t) {
         // Offsets in a text count from 1, so offset 3 of "abcd" lies between b and c and the
         // halves are "ab" and "cd".
         t.Text(u"abcd", 2, 1)->SetTag(u"t");
         t.Text(u"next", 0);
         t.Control.FormatNow();
         t.Caret(0, 3);
       },
       [](InsertDeleteTest& t) { return t.Picture(); },
       {u"ab", u"#", u"cd", u"next"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         TCustomRVItemInfo* tail = t.D().GetItem(2);
         EXPECT_EQ(tail->StyleNo, 1);
         EXPECT_EQ(tail->Tag(), u"t");
         EXPECT_TRUE(tail->SameAsPrev());
         EXPECT_EQ(tail->ParaNo, 2);
         // Item 1 is the picture, and offset 1 of a non-text item is the place after it.
         EXPECT_EQ(r.CaretItemNo, 1);
         EXPECT_EQ(r.CaretOffs, 1);
         // The editor heard of both halves, with the former text.
         EXPECT_EQ(t.Control.EditedOldTexts, (TTexts{u"abcd", u"abcd"}));
       }},
      {"an empty line with a page break gives it to the new item",
       [](InsertDeleteTest& t) {
         t.Text(u"x", 0);
         // Offset 1 is the one caret place in an empty text. The picture replaces this item, so
         // the page break and the paragraph style would be lost with it if they weren't handed
         // over.
         t.Text(u"", 3)->SetPageBreakBefore(true);
         t.Text(u"y", 0);
         t.Control.FormatNow();
         t.Caret(1, 1);
       },
       [](InsertDeleteTest& t) { return t.Picture(); },
       {u"x", u"#", u"y"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         EXPECT_TRUE(t.D().GetItem(1)->PageBreakBefore());
         EXPECT_FALSE(t.D().GetItem(1)->SameAsPrev());
         EXPECT_EQ(t.D().GetItem(1)->ParaNo, 3);
       }},
      {"a numbered marker after a paragraph of an equal list goes on counting",
       [](InsertDeleteTest& t) {
         t.Marker(lsNumberedList);
         t.Text(u"one", -1);
         t.Text(u"", 0);
         t.Control.FormatNow();
         t.Caret(2, 1);
       },
       [](InsertDeleteTest& t) { return std::make_unique<TRVMarkerItemInfo>(&t.D(), lsNumberedToo, 0, 1, false); },
       {u"#", u"one", u"#", u""},
       [](InsertDeleteTest& t, const TOutcome& r) {
         auto* m = dynamic_cast<TRVMarkerItemInfo*>(t.D().GetItem(2));
         ASSERT_NE(m, nullptr);
         // The marker was created for the second list. As the lists are equal it takes the index
         // of the first, and its counter becomes 2 because "one" is number 1.
         EXPECT_EQ(m->ListNo, lsNumberedList);
         EXPECT_EQ(m->Counter, 2);
       }},
      {"a bullet taking an empty numbered line numbers the list's lines after it one lower",
       [](InsertDeleteTest& t) {
         // Without an indent "10." becomes "9.", narrower: its line is laid out again.
         const Integer list = AddNumberedList(t.Style, 0);
         for (int i = 0; i < 10; ++i) {
           t.Marker(list);
           t.Text(i == 1 ? u"" : u"line", -1);
         }
         t.Control.FormatNow();
         t.Caret(3, 1);
       },
       [](InsertDeleteTest& t) { return std::make_unique<TRVMarkerItemInfo>(&t.D(), 0, 0, 1, false); },
       {u"#", u"line", u"#", u"", u"#", u"line", u"#", u"line", u"#", u"line", u"#", u"line", u"#", u"line", u"#",
        u"line", u"#", u"line", u"#", u"line"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         EXPECT_EQ(dynamic_cast<TRVMarkerItemInfo*>(t.D().GetItem(2))->ListNo, 0);
         // Item 18 is the marker of the tenth line. The bullet has replaced the second number, so
         // the count there falls from 10 to 9 and the item count stays at 20.
         EXPECT_EQ(dynamic_cast<TRVMarkerItemInfo*>(t.D().GetItem(18))->Counter, 9);
       }},
      {"a full-width item at the start of a list paragraph keeps the marker's line",
       [](InsertDeleteTest& t) {
         t.Marker(0);
         t.Text(u"abc", -1);
         t.Control.FormatNow();
         t.Caret(1, 1);
       },
       [](InsertDeleteTest& t) { return RVCreateItemByStyleNo(-1, &t.D()); },
       {u"#", u"", u"#", u"abc"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         // A full-width item can't share the marker's line, so an empty text is put there to hold
         // it. The item and the former text "abc" then each start a paragraph of their own.
         EXPECT_TRUE(t.D().GetItem(1)->SameAsPrev());
         EXPECT_TRUE(t.D().IsParaStart(2));
         EXPECT_TRUE(t.D().IsParaStart(3));
       }},
      {"the only empty line: the item starts the paragraph in the current style",
       [](InsertDeleteTest& t) {
         t.Text(u"", 0);
         t.Control.FormatNow();
         t.Caret(0, 1);
         // The line itself has paragraph style 0, so the 3 found afterwards can only come from the
         // current style.
         t.D().FCurParaStyleNo = 3;
       },
       [](InsertDeleteTest& t) { return t.Picture(); },
       {u"#"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         EXPECT_FALSE(t.D().GetItem(0)->SameAsPrev());
         EXPECT_EQ(t.D().GetItem(0)->ParaNo, 3);
       }},
      {"an item wider than the document formats it all; the caret after it gives the current styles",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0);
         t.Text(u"def", 1);
         t.Control.FormatNow();
         t.Caret(0, 4);
         // A value that must not survive: after the insertion the current text style has to be
         // that of "abc" again, which is 0.
         t.D().FCurTextStyleNo = 2;
       },
       [](InsertDeleteTest& t) { return t.Picture(2000); },
       {u"abc", u"#", u"def"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         EXPECT_EQ(t.D().FCurTextStyleNo, t.D().GetItem(0)->StyleNo);
         EXPECT_EQ(t.D().FCurParaStyleNo, 0);
         EXPECT_GE(t.D().DocumentWidth, 2000);
       },
       1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    Control.EditedOldTexts.clear();
    c.Build(*this);
    // Made after Build, as the item refers to the document, and outside Run, so that creating it
    // isn't measured.
    std::unique_ptr<TCustomRVItemInfo> item = c.Item(*this);
    const TOutcome r = Run(true, [&] { return Insert(std::move(item)); });
    EXPECT_TRUE(r.Result);
    EXPECT_EQ(r.Fault, "");
    EXPECT_EQ(r.Beeps, 0);
    EXPECT_EQ(r.FullFormats, c.FullFormats);
    // Run has already replayed the step; this second round makes the texts and Check look at a
    // document that came out of Redo.
    D().UndoList->Undo(&D());
    D().RedoList->Redo(&D());
    EXPECT_EQ(ItemTexts(), c.Expected) << DescribeItems(D());
    // Called without a test for null, so each insertion case has to supply a Check.
    c.Check(*this, r);
  }
}

TEST_F(InsertDeleteTest, RefusedInsertionsChangeNothing) {
  struct TCase {
    const char* Name;
    std::function<void(InsertDeleteTest&)> Build;
    std::function<std::unique_ptr<TCustomRVItemInfo>(InsertDeleteTest&)> Item;
  };
  auto picture = [](InsertDeleteTest& t) { return t.Picture(); };
  auto marker = [](InsertDeleteTest& t) { return std::make_unique<TRVMarkerItemInfo>(&t.D(), 0, 0, 1, false); };
  const std::vector<TCase> cases = {
      {"a read-only paragraph",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", psReadOnly);
         t.Control.FormatNow();
         t.Caret(0, 2);
       },
       picture},
      {"a modify-protected text to split",
       [](InsertDeleteTest& t) {
         t.Text(u"abcd", 0, tsModifyProtect);
         t.Control.FormatNow();
         t.Caret(0, 3);
       },
       picture},
      {"between two sticking texts",
       [](InsertDeleteTest& t) {
         // Offset 1 of the second text is the place between the two. Neither text would be split
         // there; the refusal comes from the sticking protection on both sides.
         t.Text(u"ab", 0, tsSticking)->SetTag(u"1");
         t.Text(u"cd", -1, tsSticking)->SetTag(u"2");
         t.Control.FormatNow();
         t.Caret(1, 1);
       },
       picture},
      {"while an item holds a nested selection",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0);
         t.Control.FormatNow();
         t.Caret(0, 2);
         // Set by hand in place of a real nested selection. The loop takes it back after the run.
         t.D().EditPointerState().PartialSelectedItem = t.D().GetItem(0);
       },
       picture},
      {"a list marker into the middle of a text",
       [](InsertDeleteTest& t) {
         t.Text(u"abcd", 0);
         t.Control.FormatNow();
         t.Caret(0, 3);
       },
       marker},
      {"between two sticking tabs",
       [](InsertDeleteTest& t) {
         t.Text(u"ab", 0);
         for (Integer n = 0; n < 2; ++n) {
           auto tab = NewTabItem(t.D(), 0, true);
           // A tab has no text style of its own here, so its protection comes from the associated
           // one. The caret after item 1 stands between the tabs.
           tab->SetAssociatedTextStyleNo(tsSticking);
           t.D().AddItem(u"", std::move(tab));
         }
         t.Control.FormatNow();
         t.Caret(1, 1);
       },
       picture},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    c.Build(*this);
    const std::string before = SaveRVFText(D());
    const Integer steps = D().UndoList->Count();
    const TOutcome r = Run(true, [&] { return Insert(c.Item(*this)); });
    // A bare pointer to an item of the document: left in place it would outlive the item at the
    // next Clear and make later cases refuse as well.
    D().EditPointerState().PartialSelectedItem = nullptr;
    EXPECT_FALSE(r.Result);
    EXPECT_EQ(r.Fault, "");
    // One refusal, one beep: a second would mean that two layers both reported it.
    EXPECT_EQ(r.Beeps, 1);
    EXPECT_EQ(SaveRVFText(D()), before);
    EXPECT_EQ(D().UndoList->Count(), steps);
  }
}

// ---------------------------------------------------------------------------------------------
// Deletion

TEST_F(InsertDeleteTest, DeletedSelectionsKeepTheParagraphsValid) {
  struct TCase {
    const char* Name;
    std::function<void(InsertDeleteTest&)> Build;  // builds, formats, selects
    // The texts after the deletion and Run's replay, with "#" for non-text items.
    TTexts Expected;
    std::function<void(InsertDeleteTest&, const TOutcome&)> Check;
  };
  const std::vector<TCase> cases = {
      {"from the middle of one paragraph to the middle of the next: one item",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0);
         t.Text(u"def", 0);
         t.Control.FormatNow();
         // Removes "bc", the paragraph break and "d"; "a" and "ef" have equal style, so they
         // become one item with the caret between them at offset 2.
         t.Select(0, 2, 1, 2);
       },
       {u"aef"},
       [](InsertDeleteTest&, const TOutcome& r) {
         EXPECT_EQ(r.CaretItemNo, 0);
         EXPECT_EQ(r.CaretOffs, 2);
       }},
      {"a whole line keeps an empty line of the current style with its paragraph flags",
       [](InsertDeleteTest& t) {
         t.Text(u"x", 0);
         TCustomRVItemInfo* line = t.Text(u"abc", -1);
         // Text with -1 has joined the item to the line of "x". Clearing SameAsPrev and setting BR
         // makes it a new line of the same paragraph, which is why its ParaNo stays 0.
         line->SetSameAsPrev(false);
         line->SetBR(true);
         t.PersistentCheckpoint(1, u"keep");
         t.Text(u"def", 3);
         t.Control.FormatNow();
         t.Select(1, 1, 1, 4);
         t.D().FCurTextStyleNo = 2;
       },
       {u"x", u"", u"def"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         TCustomRVItemInfo* e = t.D().GetItem(1);
         // The deleted text had style 0, so the 2 shows that the empty line is made in the current
         // style.
         EXPECT_EQ(e->StyleNo, 2);
         EXPECT_TRUE(e->BR());
         EXPECT_EQ(e->ParaNo, 0);
         ASSERT_NE(e->Checkpoint(), nullptr);
         EXPECT_EQ(e->Checkpoint()->Name, u"keep");
         EXPECT_EQ(t.D().GetItem(2)->ParaNo, 3);
         EXPECT_EQ(r.CaretItemNo, 1);
       }},
      {"into a line-break line of the next paragraph: the rest of that line joins the first one",
       [](InsertDeleteTest& t) {
         t.Text(u"ab", 0);
         t.Text(u"cd", 3);
         TCustomRVItemInfo* line = t.Text(u"ef", -1);
         line->SetSameAsPrev(false);
         line->SetBR(true);
         t.Text(u"gh", -1);
         t.Control.FormatNow();
         // Removes "b", all of "cd" and "e". What is left of the line, "f" and "gh", moves up
         // behind "a".
         t.Select(0, 2, 2, 2);
       },
       {u"af", u"gh"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         EXPECT_TRUE(t.D().GetItem(1)->SameAsPrev());
         EXPECT_FALSE(t.D().GetItem(1)->BR());
         // "gh" came from a paragraph of style 3 and must take the style of the paragraph it
         // joins, even though it lies after the selection.
         EXPECT_EQ(t.D().GetItem(1)->ParaNo, 0);
         EXPECT_EQ(r.CaretItemNo, 0);
         EXPECT_EQ(r.CaretOffs, 2);
       }},
      {"a list paragraph emptied up to a break keeps an empty line on its marker's line",
       [](InsertDeleteTest& t) {
         t.Text(u"a", 0);
         t.Marker(0);
         t.Text(u"x", -1);
         t.Text(u"y", 0);
         t.D().AddBreak();
         t.Control.FormatNow();
         // The selection runs from before the marker to before the break. The marker stays, and
         // since the break can't stand on its line, an empty text has to.
         t.Select(1, 0, 4, 0);
       },
       {u"a", u"#", u"", u"#"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         EXPECT_TRUE(t.D().GetItem(2)->SameAsPrev());
         EXPECT_FALSE(t.D().GetItem(3)->SameAsPrev());
         EXPECT_EQ(r.CaretItemNo, 2);
       }},
      {"a delete-protected text loses some characters",
       [](InsertDeleteTest& t) {
         t.Text(u"abcdef", 0, tsDeleteProtect);
         t.Control.FormatNow();
         // Takes "bc" and leaves "adef". This protection forbids removing the item as a whole,
         // which a case of the refusal test tries.
         t.Select(0, 2, 0, 4);
       },
       {u"adef"},
       nullptr},
      {"a modify-protected text goes whole",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0, tsModifyProtect);
         t.Text(u"def", -1);
         t.Control.FormatNow();
         // The reverse of the delete protection: all of the item may go, while a part of it may
         // not, as the refusal test shows.
         t.Select(0, 1, 0, 4);
       },
       {u"def"},
       nullptr},
      {"a persistent checkpoint on a deleted item moves to where the kept text begins",
       [](InsertDeleteTest& t) {
         t.Text(u"ab", 0);
         t.Text(u"cd", -1, 1);
         t.PersistentCheckpoint(1, u"p");
         t.Text(u"ef", -1, 2);
         t.Control.FormatNow();
         // Deletes "b", "cd" and "e". The texts on both sides differ in style, so "a" and "f" stay
         // two items and the checkpoint of "cd" needs one of them: it lands on item 0.
         t.Select(0, 2, 2, 2);
       },
       {u"a", u"f"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         ASSERT_NE(t.D().GetItem(0)->Checkpoint(), nullptr);
         EXPECT_EQ(t.D().GetItem(0)->Checkpoint()->Name, u"p");
       }},
      {"the only text of an item shown with a width when empty: the item stays",
       [](InsertDeleteTest& t) {
         t.Text(u"x", 0);
         t.Text(u"abc", -1, tsEmptyWidth);
         t.Text(u"y", 0);
         t.Control.FormatNow();
         // The selection covers the whole text. An ordinary emptied item next to "x" could go, but
         // this style gives an empty item a width, so it remains visible and keeps the caret.
         t.Select(1, 1, 1, 4);
       },
       {u"x", u"", u"y"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         EXPECT_EQ(t.D().GetItem(1)->StyleNo, tsEmptyWidth);
         EXPECT_EQ(r.CaretItemNo, 1);
         EXPECT_EQ(r.CaretOffs, t.D().GetOffsAfterItem(1));
       }},
      {"a drop caret of another document is ignored",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0);
         t.Control.FormatNow();
         t.Select(0, 1, 0, 3);
         t.DropData().ShowsDrop = true;
         // The position below lies inside the selection and would forbid the deletion if RVData
         // were this document; null makes it belong elsewhere.
         t.DropData().Drop.RVData = nullptr;
         t.DropData().Drop.ItemNo = 0;
         t.DropData().Drop.ItemOffs = 2;
       },
       {u"c"},
       nullptr},
      {"a drop caret after the selection follows its text",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0);
         t.Text(u"def", 0);
         t.Control.FormatNow();
         t.Select(0, 2, 1, 2);
         t.DropData().ShowsDrop = true;
         t.DropData().Drop.RVData = &t.D();
         t.DropData().Drop.ItemNo = 1;
         t.DropData().Drop.ItemOffs = 3;
       },
       {u"aef"},
       [](InsertDeleteTest& t, const TOutcome& r) {
         EXPECT_EQ(t.DropData().Drop.ItemNo, 0);
         // The drop caret stood between e and f, one character after the selection's end. In "aef"
         // that place is offset 2 + (3 - 2) = 3 of item 0.
         EXPECT_EQ(t.DropData().Drop.ItemOffs, 3);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    // The drop caret lives in the document object and survives Clear, so it has to be switched off
    // for each case.
    DropData().ShowsDrop = false;
    c.Build(*this);
    const TOutcome r = Run(false, [&] { return D().DeleteSelection_(); });
    EXPECT_TRUE(r.Result);
    EXPECT_EQ(r.Fault, "");
    EXPECT_EQ(r.Beeps, 0);
    EXPECT_EQ(r.FullFormats, 0);
    EXPECT_FALSE(D().SelectionExists(false, false));
    EXPECT_EQ(ItemTexts(), c.Expected) << DescribeItems(D());
    if (c.Check) c.Check(*this, r);
  }
}

// A selection that takes a paragraph's first item whole, with the rest of its line after it: that
// rest and the lines after it go on in the paragraph where the selection began, in its style. A
// long line that did not wrap and held the document's width now wraps, and the document narrows;
// a long line that wrapped now does not, and it widens.
TEST_F(InsertDeleteTest, LinesThatChangeParagraphsWithADeletionSetTheDocumentsWidth) {
  Integer noWrap = -1;
  // Finds a no-wrap style among the prepared ones; with several, the last one wins.
  for (Integer i = 0; i < Style.ParaStyles()->Count(); ++i)
    if (Style.ParaStyles()->GetItem(i)->Options().Contains(rvpaoNoWrap)) noWrap = i;
  ASSERT_GE(noWrap, 0);
  std::u16string longLine;
  for (int i = 0; i < 60; ++i) longLine += u"word ";
  for (const bool narrows : {true, false}) {
    SCOPED_TRACE(narrows ? "narrows" : "widens");
    D().Clear();
    Text(u"ab", narrows ? 0 : noWrap);
    Text(u"cd", narrows ? noWrap : 0);
    // A style other than that of "ab" keeps "a" and "ef" two items after the join.
    Text(u"ef", -1, 1);
    TCustomRVItemInfo* line = Text(longLine, -1);
    // Makes the 300 characters a line of their own within the second paragraph, so they change
    // paragraph style with it although the selection never touches them.
    line->SetSameAsPrev(false);
    line->SetBR(true);
    Control.FormatNow();
    const Integer width = D().DocumentWidth;
    // Takes "b" and all of "cd", the first item of the second paragraph.
    Select(0, 2, 1, 3);
    const TOutcome r = Run(false, [&] { return D().DeleteSelection_(); });
    EXPECT_TRUE(r.Result);
    EXPECT_EQ(r.Fault, "");
    EXPECT_EQ(ItemTexts(), (TTexts{u"a", u"ef", longLine})) << DescribeItems(D());
    if (narrows)
      EXPECT_LT(D().DocumentWidth, width);
    else
      EXPECT_GT(D().DocumentWidth, width);
  }
}

TEST_F(InsertDeleteTest, RefusedDeletionsChangeNothing) {
  struct TCase {
    const char* Name;
    std::function<void(InsertDeleteTest&)> Build;
  };
  const std::vector<TCase> cases = {
      {"a delete-protected text as a whole",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0, tsDeleteProtect);
         t.Text(u"def", -1);
         t.Control.FormatNow();
         t.Select(0, 1, 1, 2);
       }},
      {"part of a modify-protected text",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0, tsModifyProtect);
         t.Control.FormatNow();
         t.Select(0, 2, 0, 3);
       }},
      {"starting inside a protected paragraph after its start",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0);
         t.Text(u"def", psReadOnly);
         t.Text(u"ghi", 0);
         t.Control.FormatNow();
         t.Select(1, 2, 2, 2);
         // The current paragraph style is put to an unprotected one, so the refusal has to come
         // from the paragraph at the selection's start.
         t.D().FCurParaStyleNo = 0;
       }},
      {"ending inside a protected paragraph before its end",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0);
         t.Text(u"def", psReadOnly);
         t.Control.FormatNow();
         t.Select(0, 2, 1, 2);
         t.D().FCurParaStyleNo = 0;
       }},
      {"joining a paragraph that holds a persistent checkpoint",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0);
         t.Text(u"def", 0);
         t.Text(u"ghi", -1, 1);
         // The checkpoint sits on "ghi", outside the selection. Joining the paragraphs would still
         // move it into another one, and that is what is refused.
         t.PersistentCheckpoint(2, u"p");
         t.Control.FormatNow();
         t.Select(0, 2, 1, 2);
       }},
      {"a drop caret inside the selection",
       [](InsertDeleteTest& t) {
         t.Text(u"abcdef", 0);
         t.Control.FormatNow();
         t.Select(0, 2, 0, 6);
         t.DropData().ShowsDrop = true;
         t.DropData().Drop.RVData = &t.D();
         t.DropData().Drop.ItemNo = 0;
         // Offset 4 is strictly inside the selected range from 2 to 6, so the deletion would
         // remove the text around the drop caret.
         t.DropData().Drop.ItemOffs = 4;
       }},
      {"the editor's OnDeleting says no",
       [](InsertDeleteTest& t) {
         t.Text(u"abc", 0);
         t.Control.FormatNow();
         t.Select(0, 1, 0, 3);
         t.Control.VetoDeleting = true;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    DropData().ShowsDrop = false;
    Control.VetoDeleting = false;
    c.Build(*this);
    const std::string before = SaveRVFText(D());
    const Integer steps = D().UndoList->Count();
    // CanDelete has to say no beforehand. The drop-caret case is exempt: there the condition is
    // false whatever CanDelete answers.
    EXPECT_FALSE(D().CanDelete() && !DropData().ShowsDrop);
    const TOutcome r = Run(false, [&] { return D().DeleteSelection_(); });
    EXPECT_FALSE(r.Result);
    EXPECT_EQ(r.Fault, "");
    EXPECT_EQ(r.Beeps, 1);
    EXPECT_EQ(SaveRVFText(D()), before);
    EXPECT_EQ(D().UndoList->Count(), steps);
    // A refusal must leave the selection in place, so the user sees what could not be deleted.
    EXPECT_TRUE(r.Selected);
  }
  // Without a veto the editor is asked once and the deletion goes ahead.
  D().Clear();
  Control.VetoDeleting = false;
  // The refused cases above have raised the counter, so it starts anew for the single deletion
  // that is measured.
  Control.DeletingCalls = 0;
  Text(u"abc", 0);
  Control.FormatNow();
  Select(0, 1, 0, 3);
  EXPECT_TRUE(Run(false, [&] { return D().DeleteSelection_(); }).Result);
  EXPECT_EQ(Control.DeletingCalls, 1);
  EXPECT_EQ(ItemTexts(), (TTexts{u"c"}));
}

}  // namespace
