// Laying out again after an item changed in place, controls inside the document, and the caret
// commands (the word at the caret, splitting text at the caret, page breaks). Every edit is
// checked as the editor runs it: the invariants, the layout against a fresh format, how often the
// whole document was formatted, and Undo and Redo by the RVF bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "EditTestDocs.h"
#include "RVControlItem.h"
#include "RVErrors.h"
#include "StdCtrls.h"

namespace {

// A panel that tells the test when its size changes (as a window reports its new size) and
// can be made to refuse them.
class TNotifyingPanel : public TPanel {
 public:
  std::function<void()> OnBounds;
  bool Refuse = false;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override {
    if (Refuse) throw Exception(u"refused");
    const bool resized = AWidth != Width() || AHeight != Height();
    TPanel::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (resized && OnBounds) OnBounds();
  }
};

class ReformatCommandsTest : public ::testing::Test {
 public:
  ReformatCommandsTest() { PrepareEditStyleWithProtectedText(Style); }

  TBeepCounter Beeps;
  TRVStyle Style;
  TEditTestControl Control{&Style};
  TRVEditRVData& D() { return *Control.Data; }

  void Text(const std::u16string& s, Integer ParaNo = 0, Integer StyleNo = 0) { D().AddNL(s, StyleNo, ParaNo); }
  void Picture(Integer W, Integer H, Integer ParaNo = -1) {
    D().AddItem(u"", NewPictureItem(D(), W, H, ParaNo, ParaNo < 0));
  }
  void Caret(Integer ItemNo, Integer Offs) { PlaceCaretAt(D(), ItemNo, Offs); }

  // The document in the notation of the cases: items "text" or # apart by |, paragraphs by ¶,
  // [pb] before a paragraph with a page break, [br] before a line opened by a line break.
  std::string Doc() {
    std::string r;
    for (Integer i = 0; i < D().ItemCount(); ++i) {
      TCustomRVItemInfo* item = D().GetItem(i);
      if (i > 0) r += D().IsParaStart(i) ? "¶" : (item->BR() ? "|[br]" : "|");
      if (item->PageBreakBefore()) r += "[pb]";
      if (item->StyleNo >= 0) {
        r += '"';
        for (Char ch : D().GetItemTextW(i)) r += char(ch);
        r += '"';
      } else {
        r += item->StyleNo == -11 ? "*" : "#";
      }
    }
    return r;
  }

  struct TOutcome {
    std::string Fault;
    Int64 FullFormats = 0;
    Integer Beeps = 0;
    Integer Steps = 0;
    TRVUndoType Kind = rvutNone;
  };
  // Runs Edit (which opens its own step, or OpenStep opens one), then checks the invariants, the
  // layout against a fresh format, and Undo and Redo.
  TOutcome Run(const std::function<void()>& Edit, bool OpenStep = false) {
    TOutcome r;
    std::string& o = r.Fault;
    D().RedoList->Clear();
    const std::string before = SaveRVFText(D());
    const Integer steps = D().UndoList->Count();
    const Int64 formats = RVGetFullFormatCount();
    TBeepCounter::Count() = 0;
    if (OpenStep) D().BeginUndoSequence(rvutModifyItem, true);
    Edit();
    if (OpenStep) D().EndUndoSequence();
    D().UndoDest = udNone;
    r.FullFormats = RVGetFullFormatCount() - formats;
    r.Beeps = TBeepCounter::Count();
    r.Steps = D().UndoList->Count() - steps;
    r.Kind = D().UndoList->CurrentUndoType();
    if (D().UndoList->GroupModeCount != 0) o += "group mode left on; ";
    o += EditReplayFault(D(), before, std::max<Integer>(r.Steps, 0), "the edit");
    return r;
  }

  TRVControlItemInfo* ControlItem(Integer ItemNo) { return static_cast<TRVControlItemInfo*>(D().GetItem(ItemNo)); }
};

// ---------------------------------------------------------------------------------------------
// The minimal-width rule

TEST_F(ReformatCommandsTest, ItemChangesLayOutTheWholeDocumentOnlyWhenItsWidthCanChange) {
  struct TCase {
    const char* Name;
    Integer FirstWidth;  // the picture changed is item 1
    Integer NewWidth, NewHeight;
    Int64 FullFormats;
  };
  const TCase cases[] = {
      {"a picture inside a long paragraph of a wide document", 40, 60, 30, 0},
      {"only taller", 40, 40, 80, 0},
      {"the widest item", 900, 800, 20, 1},
      {"wider than the document", 40, 1000, 20, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    Text(u"lorem ipsum dolor sit amet consectetur tempor lorem ipsum dolor sit amet");
    Picture(c.FirstWidth, 20);
    Text(u"lorem ipsum dolor sit amet elit lorem ipsum dolor sit amet", -1);
    Text(u"another paragraph");
    Picture(700, 20, 0);
    Control.FormatNow();
    TOutcome r = Run(
        [&] {
          Integer data = 0;
          D().BeginItemModify(1, data);
          D().Do_ExtraIntProperty(1, rvepImageWidth, c.NewWidth, rvrfNormal);
          D().Do_ExtraIntProperty(1, rvepImageHeight, c.NewHeight, rvrfNormal);
          D().EndItemModify(1, data);
        },
        true);
    EXPECT_EQ(r.Fault, "");
    EXPECT_EQ(r.FullFormats, c.FullFormats);
  }
}

// ---------------------------------------------------------------------------------------------
// Controls

TEST_F(ReformatCommandsTest, ControlsAndTheirDrawItemsFollowEachOther) {
  auto* panel = new TNotifyingPanel();
  panel->SetBounds(0, 0, 50, 20);
  Text(u"before the control");
  D().AddControl(u"panel", panel, -1);
  ControlItem(1)->IncludeOption(rvioSameAsPrev);
  Text(u"after", -1);
  Control.FormatNow();
  auto drawItem = [&] { return D().DrawItems[D().FindDrawItemByItem(1)]; };
  EXPECT_EQ(drawItem()->Width, 52);

  // Resized by the application: the layout follows, its paragraph alone.
  panel->SetBounds(panel->Left(), panel->Top(), 80, 30);
  Int64 formats = RVGetFullFormatCount();
  D().AdjustControlPlacement(1);
  EXPECT_EQ(RVGetFullFormatCount(), formats);
  EXPECT_EQ(drawItem()->Width, 82);
  EXPECT_EQ(drawItem()->Height, 32);
  EXPECT_EQ(LayoutFault(D()), "");

  // Of the right size but elsewhere: only moved (with the document scrolled).
  Control.ScrollTo(5);
  panel->SetBounds(300, 300, 80, 30);
  formats = RVGetFullFormatCount();
  D().AdjustControlPlacement(1);
  EXPECT_EQ(RVGetFullFormatCount(), formats);
  const Integer d = D().FindDrawItemByItem(1);
  EXPECT_EQ(panel->Left(), drawItem()->Left + 1 - D().GetHOffs());
  EXPECT_EQ(panel->Tag(), D().GetTransformedDItemTop(d) + 1 - D().GetVOffs());

  // While the editor resizes it, the control's own notification changes nothing; the resize
  // lays out the paragraph afterwards, as one undo step.
  std::string during;
  panel->OnBounds = [&] {
    const std::vector<std::string> before = LayoutFields(D());
    D().AdjustControlPlacement(1);
    if (LayoutFields(D()) != before) during = "the notification laid out the document";
  };
  TOutcome r = Run([&] { D().Do_Resize(1, 120, 30, true); }, true);
  panel->OnBounds = nullptr;
  EXPECT_EQ(r.Fault, "");
  EXPECT_EQ(during, "");
  EXPECT_EQ(r.FullFormats, 0);
  EXPECT_EQ(panel->Width(), 120);

  // A control that refuses its bounds leaves no resize going on.
  panel->Refuse = true;
  EXPECT_THROW(D().ResizeControl(1, 10, 10, true), Exception);
  EXPECT_EQ(D().ResizingControl, nullptr);
  panel->Refuse = false;

  // Not a control.
  for (auto call : {+[](TRVEditRVData& X) { X.AdjustControlPlacement(0); },
                    +[](TRVEditRVData& X) { X.ResizeControl(0, 10, 10, true); }})
    try {
      call(D());
      ADD_FAILURE() << "no error";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), u"Can't get or set this kind of information for this item");
    }
}

// ---------------------------------------------------------------------------------------------
// The word at the caret

TEST_F(ReformatCommandsTest, SelectCurrentWord) {
  struct TCase {
    std::u16string Text;
    Integer CaretOffs;
    Integer Start, End;
  };
  const TCase cases[] = {
      {u"ab cd", 5, 4, 6},   // between c and d
      {u"ab cd", 1, 1, 3},   // at the item's start
      {u"ab  cd", 4, 4, 4},  // on a delimiter after a delimiter
      {u"ab cd", 6, 4, 6},   // at the end
  };
  for (const TCase& c : cases) {
    D().Clear();
    Text(c.Text);
    Control.FormatNow();
    Caret(0, c.CaretOffs);
    D().SelectCurrentWord();
    Integer sn, so, en, eo;
    D().GetSelectionBounds(sn, so, en, eo, true);
    EXPECT_EQ(std::make_pair(so, eo), std::make_pair(c.Start, c.End)) << c.CaretOffs;
  }
  // On a picture nothing is selected.
  D().Clear();
  Picture(20, 20, 0);
  Control.FormatNow();
  Caret(0, 1);
  D().SelectCurrentWord();
  EXPECT_FALSE(D().SelectionExists(false, false));
}

// ---------------------------------------------------------------------------------------------
// Splitting text at the caret

TEST_F(ReformatCommandsTest, SplitAtCaret) {
  struct TCase {
    const char* Name;
    Integer ItemNo, Offs;
    std::string After;
    Integer Beeps;
  };
  const TCase cases[] = {
      {"inside", 0, 3, "\"ab\"|\"cd\"¶\"x\"|#|\"zz\"", 0},
      {"at the start", 0, 1, "\"abcd\"¶\"x\"|#|\"zz\"", 0},
      {"at the end", 0, 5, "\"abcd\"¶\"x\"|#|\"zz\"", 0},
      {"on a picture", 2, 0, "\"abcd\"¶\"x\"|#|\"zz\"", 0},
      {"modify-protected", 3, 2, "\"abcd\"¶\"x\"|#|\"zz\"", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    Text(u"abcd", 1, 6);
    D().SetItemTag(0, TRVTag(u"tagged"));
    Text(u"x");
    Picture(20, 20);
    D().AddNL(u"zz", 7, -1);
    Control.FormatNow();
    Caret(c.ItemNo, c.Offs);
    TOutcome r = Run([&] { D().SplitAtCaret(); });
    EXPECT_EQ(r.Fault, "");
    EXPECT_EQ(Doc(), c.After);
    EXPECT_EQ(r.Beeps, c.Beeps);
    if (c.After != Doc()) continue;
    if (std::string(c.Name) == "inside") {
      EXPECT_EQ(r.Steps, 1);
      EXPECT_EQ(r.Kind, rvutModifyItem);
      for (Integer i : {0, 1}) {
        EXPECT_EQ(D().GetItem(i)->StyleNo, 6);
        EXPECT_EQ(D().GetItem(i)->ParaNo, 1);
        EXPECT_EQ(D().GetItem(i)->Tag(), TRVTag(u"tagged"));
      }
      EXPECT_EQ(D().GetCurItemNo(), 0);
      D().UndoList->Undo(&D());
      EXPECT_EQ(Doc(), "\"abcd\"¶\"x\"|#|\"zz\"");
    } else {
      EXPECT_EQ(r.Steps, 0);
    }
  }
}

TEST_F(ReformatCommandsTest, SplitAtCaretThatFailsLeavesAConsistentDocument) {
  Text(u"abcd");
  Text(u"next paragraph");
  Control.FormatNow();
  Caret(0, 3);
  // Making the second half raises.
  static const TClassRec failing{"TFailingTextItem", &TRVTextItemInfo::StaticClass,
                                 [](TObject*) -> TObject* { throw Exception(u"out of memory"); }};
  TCustomRVItemInfoClass old = RVTextItemClass;
  RVTextItemClass = &failing;
  EXPECT_THROW(D().SplitAtCaret(), Exception);
  RVTextItemClass = old;
  D().EndUndoSequence();
  EXPECT_EQ(D().UndoList->GroupModeCount, 0);
  EXPECT_EQ(DocInvariantFault(D()), "");
  EXPECT_EQ(LayoutFault(D()), "");
  // The step holds what was done: Undo gives the text back.
  D().UndoList->Undo(&D());
  EXPECT_EQ(Doc(), "\"abcd\"¶\"next paragraph\"");
  EXPECT_EQ(LayoutFault(D()), "");
}

// ---------------------------------------------------------------------------------------------
// Page breaks

TEST_F(ReformatCommandsTest, InsertPageBreak) {
  struct TCase {
    const char* Name;
    std::function<void(ReformatCommandsTest&)> Build;
    Integer ItemNo, Offs;
    std::string After;
  };
  auto plain = [](ReformatCommandsTest& t) {
    t.Text(u"first");
    t.Text(u"abcd");
  };
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "word ";
  const TCase cases[] = {
      {"inside text", plain, 1, 3, "\"first\"¶\"ab\"¶[pb]\"cd\""},
      {"at a paragraph start", plain, 1, 1, "\"first\"¶[pb]\"abcd\""},
      {"at a paragraph's end", plain, 1, 5, "\"first\"¶\"abcd\"¶[pb]\"\""},
      {"at the document start", plain, 0, 1, "\"\"¶[pb]\"first\"¶\"abcd\""},
      {"after a list marker",
       [](ReformatCommandsTest& t) {
         t.Text(u"first");
         t.D().AddItem(u"", NewMarkerItem(t.D(), 0));
         t.D().AddNL(u"item", 0, -1);
       },
       2, 1, "\"first\"¶[pb]*|\"item\""},
      {"at the start of a line-break line",
       [](ReformatCommandsTest& t) {
         t.Text(u"first");
         t.Text(u"line");
         t.Text(u"broken", -1);
         t.D().GetItem(2)->ExcludeOption(rvioSameAsPrev);
         t.D().GetItem(2)->IncludeOption(rvioBR);
       },
       2, 1, "\"first\"¶\"line\"¶[pb]\"broken\""},
      {"before an existing break",
       [](ReformatCommandsTest& t) {
         t.Text(u"first");
         t.Text(u"abcd");
         t.D().GetItem(1)->IncludeOption(rvioPageBreakBefore);
       },
       1, 1, "\"first\"¶[pb]\"\"¶[pb]\"abcd\""},
      {"inside a list item's text: the second half is a new item of the list",
       [](ReformatCommandsTest& t) {
         t.Text(u"first");
         t.D().AddItem(u"", NewMarkerItem(t.D(), 0));
         t.D().AddNL(u"abcd", 0, -1);
       },
       2, 3, "\"first\"¶*|\"ab\"¶[pb]*|\"cd\""},
      // The line after it goes to the new paragraph too, out of the list's indent: it held the
      // document's width (it does not wrap), which narrows.
      {"at the start of a list item's line, before a wider line",
       [wide](ReformatCommandsTest& t) {
         t.Text(u"first");
         t.D().AddItem(u"", NewMarkerItem(t.D(), 5));
         t.D().AddNL(u"item", 0, -1);
         for (const std::string& line : {std::string("short"), wide}) {
           t.D().AddNL(TRVUnicodeString(line.begin(), line.end()), 0, -1);
           t.D().GetItem(t.D().ItemCount() - 1)->ExcludeOption(rvioSameAsPrev);
           t.D().GetItem(t.D().ItemCount() - 1)->IncludeOption(rvioBR);
         }
       },
       3, 1, "\"first\"¶*|\"item\"¶[pb]\"short\"|[br]\"" + wide + "\""},
      {"after a picture inside a line",
       [](ReformatCommandsTest& t) {
         t.Text(u"ab");
         t.Picture(20, 20);
         t.Text(u"cd", -1);
       },
       1, 1, "\"ab\"|#¶[pb]\"cd\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D().Clear();
    c.Build(*this);
    Control.FormatNow();
    Caret(c.ItemNo, c.Offs);
    TOutcome r = Run([&] { D().InsertPageBreak(); });
    EXPECT_EQ(r.Fault, "");
    EXPECT_EQ(Doc(), c.After) << DescribeItems(D());
    EXPECT_EQ(r.Steps, 1);
    EXPECT_EQ(r.Kind, rvutInsertPageBreak);
    EXPECT_EQ(r.Beeps, 0);
  }
  // A paragraph that may not be split where the caret is gets no break: Enter's beep, and
  // neither the document nor the step before changes.
  D().Clear();
  Text(u"first");
  Text(u"abcd", 0, 7);  // modify-protected
  Control.FormatNow();
  Caret(0, 3);
  D().BeginUndoSequence(rvutModifyItem, true);
  D().Do_Tag(0, u"t", true);
  D().EndUndoSequence();
  Caret(1, 3);
  const Integer records = D().UndoList->Newest()->Count();
  TOutcome r = Run([&] { D().InsertPageBreak(); });
  EXPECT_EQ(r.Fault, "");
  EXPECT_EQ(r.Steps, 0);
  EXPECT_EQ(r.Beeps, 1);
  EXPECT_EQ(D().UndoList->Newest()->Count(), records);
  EXPECT_EQ(Doc(), "\"first\"¶\"abcd\"");
}

}  // namespace
