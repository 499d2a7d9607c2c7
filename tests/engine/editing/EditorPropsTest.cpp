// The editor's operations on its whole document: properties as undoable steps, the DocX export
// with live hyperlinks, the pan gesture on resize handles, scrolling a draw item into view.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EditTestDocs.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVDocParams.h"
#include "RVEdit.h"
#include "RVResize.h"
#include "RVUndo.h"

namespace {

// An editing data that counts its full formats.
class TCountingEditData : public TRVEditRVData {
  // Pairs with the RV_IMPLEMENT macro further down. The class needs its own class record because
  // the editor is handed StaticClass() rather than a ready object.
  RV_DECLARE_CLASS(TCountingEditData)
 public:
  using TRVEditRVData::TRVEditRVData;
  int FullFormats = 0;
  bool Format_(bool OnlyResized, bool ForceFormat, bool NoScroll, Integer depth, TCanvas* Canvas, bool OnlyTail,
               bool NoCaching, bool Reformatting, bool CallOnFormat, bool AbsRotation) override {
    // Formats at a nested depth and formats of the tail alone are left out, so the count rises
    // only when the whole top-level document is laid out anew.
    if (depth == 0 && !OnlyTail) ++FullFormats;
    return TRVEditRVData::Format_(OnlyResized, ForceFormat, NoScroll, depth, Canvas, OnlyTail, NoCaching,
                                  Reformatting, CallOnFormat, AbsRotation);
  }
};

// Counts what repaints it.
class TPropsEditor : public RUrozEzadEdit {
 public:
  // Passing the class here makes the editor build a TCountingEditData as its RVData; the unchecked
  // cast in the fixture's Data() depends on it.
  explicit TPropsEditor(TComponent* AOwner) : RUrozEzadEdit(AOwner, TCountingEditData::StaticClass()) {}
  int Refreshes = 0;
  void RefreshAll() override {
    ++Refreshes;
    RUrozEzadEdit::RefreshAll();
  }
};

}  // namespace

// Stands at global scope, which is why the unnamed namespace is closed above and opened again
// below.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCountingEditData, TRVEditRVData, TRVScroller*)

namespace {

class EditorPropsTest : public ::testing::Test {
 protected:
  // Builds a shown editor with 30 formatted lines. Format() itself raises FullFormats, hence the
  // zeroing at the end. Changes is not zeroed, so a test that skips Reset() and expects an exact
  // count relies on the filling raising no FOnChange.
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 700, 300);
    // The form is passed as owner, and the fixture never deletes E itself.
    E = new TPropsEditor(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(0, 0, 600, 200);
    E->SetStyle(&Style);
    E->FOnChange = [this](TObject*) { ++Changes; };
    Form->Show();
    E->HandleNeeded();
    E->Clear();
    for (int i = 0; i < 30; ++i) E->AddNL(u"line of text number " + IntToStr(i), 0, 0);
    E->Format();
    Data().FullFormats = 0;
  }
  TCountingEditData& Data() { return *static_cast<TCountingEditData*>(E->RVData); }
  TRVUndoList& Undo() { return *Data().UndoList; }
  void Reset() { Data().FullFormats = E->Refreshes = Changes = 0; }

  // Declared before Form so that it is destroyed after it: the editor keeps using this style until
  // the form is gone.
  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  TPropsEditor* E = nullptr;
  int Changes = 0;
};

TEST_F(EditorPropsTest, PropertiesAsSteps) {
  // Each row gives a value, the kind of undo step it must leave, and its cost. Margins and text
  // width need one full format, the background style one RefreshAll, and the colour and page
  // orientation neither. A value must differ from the current one, or no step would be added.
  const struct {
    TRVIntProperty Prop;
    Integer Value;
    TRVUndoType Type;
    int FullFormats, Refreshes;
  } cases[] = {
      {rvipColor, 0x123456, rvutProperty, 0, 0},
      {rvipLeftMargin, 40, rvutLayout, 1, 0},
      {rvipMaxTextWidth, 300, rvutLayout, 1, 0},
      {rvipBackgroundStyle, 3, rvutBackground, 0, 1},
      {rvipDPOrientation, 1, rvutProperty, 0, 0},
  };
  for (const auto& c : cases) {
    // Taken anew for each row, since the steps of earlier rows stay in the list.
    const int steps = Undo().Count();
    Reset();
    E->SetIntPropertyEd(c.Prop, c.Value, true);
    EXPECT_EQ(E->GetIntProperty(c.Prop), c.Value) << c.Prop;
    ASSERT_EQ(Undo().Count(), steps + 1) << c.Prop;
    EXPECT_EQ(Undo().CurrentUndoType(), c.Type) << c.Prop;
    EXPECT_EQ(Changes, 1) << c.Prop;
    EXPECT_EQ(Data().FullFormats, c.FullFormats) << c.Prop;
    EXPECT_EQ(E->Refreshes, c.Refreshes) << c.Prop;
    EXPECT_TRUE(E->Modified());
    // The current value again: nothing.
    E->SetIntPropertyEd(c.Prop, c.Value, true);
    EXPECT_EQ(Undo().Count(), steps + 1) << c.Prop;
    EXPECT_EQ(Changes, 1) << c.Prop;
  }
  // Without AutoReformat: the step only.
  Reset();
  E->SetIntPropertyEd(rvipRightMargin, 20, false);
  EXPECT_EQ(Undo().CurrentUndoType(), rvutLayout);
  // Neither counter can be negative, so a sum of zero proves that both are zero.
  EXPECT_EQ(Changes + Data().FullFormats, 0);
  // A read-only editor refuses: nothing changes.
  E->SetReadOnly(true);
  // One setter of each kind is tried: integer, string, float and picture. The unchanged step count
  // covers all four.
  const int steps = Undo().Count();
  E->SetIntPropertyEd(rvipTopMargin, 33, true);
  E->SetStrPropertyEd(rvspDPTitle, u"T", true);
  E->SetFloatPropertyEd(rvfpDPTopMargin, 7, true);
  E->SetBackgroundImageEd(nullptr, true);
  EXPECT_EQ(Undo().Count(), steps);
  EXPECT_NE(E->GetIntProperty(rvipTopMargin), 33);
  EXPECT_NE(E->GetStrProperty(rvspDPTitle), u"T");
}

TEST_F(EditorPropsTest, UndoOfAMarginFormatsAndOfTheColourDoesNot) {
  const TColor colour = E->GetIntProperty(rvipColor);
  const Integer margin = E->GetIntProperty(rvipLeftMargin);
  const Integer left = Data().DrawItems[0]->Left;
  E->SetIntPropertyEd(rvipColor, 0x00FF00, true);
  E->SetIntPropertyEd(rvipLeftMargin, margin + 45, true);
  // The margin grows by 45 and the first draw item moves right by the same 45, so the setter has
  // already formatted the document when it returns.
  EXPECT_EQ(Data().DrawItems[0]->Left, left + 45);
  Reset();
  // Steps come back last first: this undoes the margin, the next call the colour.
  E->DoUndo(true);
  EXPECT_EQ(E->GetIntProperty(rvipLeftMargin), margin);
  // At least one, not exactly one: undo may format more than once, as long as the layout is
  // current afterwards.
  EXPECT_GE(Data().FullFormats, 1);
  EXPECT_EQ(Data().DrawItems[0]->Left, left);
  Reset();
  E->DoUndo(true);
  EXPECT_EQ(E->GetIntProperty(rvipColor), colour);
  EXPECT_EQ(Data().FullFormats, 0);
  E->DoRedo(true);
  EXPECT_EQ(E->GetIntProperty(rvipColor), 0x00FF00);
}

TEST_F(EditorPropsTest, StringLengthAndPictureProperties) {
  E->SetStrPropertyEd(rvspDPAuthor, u"Me", true);
  EXPECT_EQ(E->GetStrProperty(rvspDPAuthor), u"Me");
  EXPECT_EQ(Undo().CurrentUndoType(), rvutProperty);
  EXPECT_EQ(Changes, 1);
  const int steps = Undo().Count();
  const TRVLength m = E->GetFloatProperty(rvfpDPLeftMargin);
  // A difference this small, up or down, counts as the current value and adds no step.
  for (TRVLength near : {m + 1e-21, m - 1e-20}) {
    E->SetFloatPropertyEd(rvfpDPLeftMargin, near, true);
    EXPECT_EQ(Undo().Count(), steps);
  }
  // With false as the last argument the step is recorded but FOnChange stays silent, so Changes is
  // still 1 below.
  E->SetFloatPropertyEd(rvfpDPLeftMargin, m + 0.5, false);
  EXPECT_EQ(Undo().Count(), steps + 1);
  EXPECT_EQ(Undo().CurrentUndoType(), rvutProperty);
  EXPECT_NEAR(E->GetFloatProperty(rvfpDPLeftMargin), m + 0.5, 1e-9);
  EXPECT_EQ(Changes, 1);
  TBitmap bmp;
  bmp.SetSize(4, 4);
  E->SetBackgroundImageEd(&bmp, true);
  EXPECT_EQ(Undo().CurrentUndoType(), rvutBackground);
  ASSERT_NE(E->BackgroundBitmap(), nullptr);
  // The editor must hold a bitmap of its own, since bmp is a local that dies with this test.
  EXPECT_NE(E->BackgroundBitmap(), &bmp);
  // One change from the author and one from the picture; the near-equal lengths and the silent one
  // add none.
  EXPECT_EQ(Changes, 2);
  E->DoUndo(true);
  // No bitmap and an empty bitmap both count as having no background picture.
  EXPECT_TRUE(!E->BackgroundBitmap() || E->BackgroundBitmap()->GetEmpty());
}

TEST_F(EditorPropsTest, UndoOfAPageSetupValueGivesBackTheSavedDocument) {
  // Setting a value of the page setup makes one where the document had none; its undo gives
  // back the bytes of the document before, its redo those after, however often. A page setup
  // the document had already stays.
  const struct {
    const char* Name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*Set)(TCustomVazeVedaEdit&);
  } setters[] = {
      {"title", [](TCustomVazeVedaEdit& e) { e.SetStrPropertyEd(rvspDPTitle, u"Title", true); }},
      {"left margin", [](TCustomVazeVedaEdit& e) { e.SetFloatPropertyEd(rvfpDPLeftMargin, 2, true); }},
      {"orientation", [](TCustomVazeVedaEdit& e) { e.SetIntPropertyEd(rvipDPOrientation, 1, true); }},
  };
  for (bool hadPageSetup : {false, true}) {
    for (const auto& s : setters) {
      SCOPED_TRACE(std::string(s.Name) + (hadPageSetup ? ", page setup before" : ""));
      // Drops the page setup left by the previous setter, so each combination starts from a known
      // state.
      E->SetDocParameters(nullptr);
      if (hadPageSetup) E->DocParameters()->SetAuthor(u"Author");
      // Comes after the preparation, so that the only step left to undo is the setter's.
      E->ClearUndo();
      const std::string before = SaveRVFText(Data());
      s.Set(*E);
      const std::string after = SaveRVFText(Data());
      // Without a visible difference the comparisons below would pass even if undo did nothing.
      ASSERT_NE(after, before);
      // The second round shows that a redone step can be undone again with the same bytes.
      for (int round = 0; round < 2; ++round) {
        E->DoUndo(true);
        EXPECT_EQ(SaveRVFText(Data()), before);
        EXPECT_EQ(E->DocParametersAssigned(), hadPageSetup);
        E->DoRedo(true);
        EXPECT_EQ(SaveRVFText(Data()), after);
      }
    }
  }
}

TEST_F(EditorPropsTest, DocXExportHasLiveHyperlinksOnlyWhileItRuns) {
  auto old = RVDocXWriter;
  // The writer is a global shared with other tests. The destructor puts it back even when an
  // ASSERT leaves the test early. It holds a reference, so old must be declared first.
  struct TRestore {
    decltype(old)& Old;
    ~TRestore() { RVDocXWriter = Old; }
  } restore{old};
  TMemoryStream stream;
  RVDocXWriter = nullptr;
  EXPECT_FALSE(E->SaveDocXToStream(stream, false));  // no writer installed
  ASSERT_FALSE(E->Flags.Contains(rvflUseJumps));      // an editor's hyperlinks are not live
  bool liveDuring = false, selection = false;
  // Stands in for a real writer and notes the flag while the export is running, the only time it
  // should be set.
  RVDocXWriter = [&](TCustomVazeVeda& viewer, TStream&, bool SelectionOnly) {
    liveDuring = viewer.Flags.Contains(rvflUseJumps);
    selection = SelectionOnly;
    return true;
  };
  EXPECT_TRUE(E->SaveDocXToStream(stream, true));
  EXPECT_TRUE(liveDuring);
  EXPECT_TRUE(selection);
  EXPECT_FALSE(E->Flags.Contains(rvflUseJumps));
  // The flag has to be cleared on the way out of an exception too, and the exception must still
  // reach the caller.
  RVDocXWriter = [](TCustomVazeVeda&, TStream&, bool) -> bool { throw EWriteError(u"disk full"); };
  EXPECT_THROW(E->SaveDocXToStream(stream, false), EWriteError);
  EXPECT_FALSE(E->Flags.Contains(rvflUseJumps));
}

TEST_F(EditorPropsTest, ScrollToDrawItemShowsTheWholeLineOrCentresTheItem) {
  // Line 20 holds "ab", a picture taller than the text, and "cd": the line begins at the top of
  // the picture, above the text's own top.
  E->Clear();
  for (int i = 0; i < 20; ++i) E->AddNL(u"line " + IntToStr(i), 0, 0);
  E->AddNL(u"ab", 0, 0);
  E->AddItem(u"", NewPictureItem(Data(), 60, 80, -1, true));
  // Paragraph number -1 continues the current line, so "ab" (item 20), the picture (21) and "cd"
  // (22) share one line.
  E->AddNL(u"cd", 0, -1);
  for (int i = 0; i < 20; ++i) E->AddNL(u"line " + IntToStr(i), 0, 0);
  E->SetVSmallStep(1);  // scrolled to the pixel
  E->Format();
  ASSERT_EQ(E->VSmallStep(), 1);
  Integer cd = -1;
  for (Integer d = 0; d < Data().DrawItems.Count(); ++d)
    if (Data().DrawItems[d]->ItemNo == 22) cd = d;
  // Proves that the item was found and that cd - 1 is a valid index.
  ASSERT_GT(cd, 1);
  TRVDrawLineInfo* text = Data().DrawItems[cd];
  TRVDrawLineInfo* picture = Data().DrawItems[cd - 1];
  ASSERT_FALSE(text->FromNewLine);
  ASSERT_LT(picture->Top, text->Top);
  E->ScrollToDrawItem(&Data(), cd, false);
  // The offset follows the top of the picture, the highest thing on the line, although the item
  // asked for is the text.
  EXPECT_EQ(Data().GetVOffs(), picture->Top + 1);
  E->ScrollToDrawItem(&Data(), cd, true);
  // Puts the middle of the item at the middle of the view. With Top 500, Height 20 and a client
  // height of 200 this gives (1020 - 200) / 2 = 410, and 410 + 100 is the item's middle, 510.
  EXPECT_EQ(Data().GetVOffs(), (text->Top + text->Top + text->Height - E->ClientHeight()) / 2);
  // Out of range: nothing.
  E->ScrollToDrawItem(&Data(), Data().DrawItems.Count(), false);
  E->ScrollToDrawItem(nullptr, 0, false);
  EXPECT_EQ(Data().GetVOffs(), (text->Top + text->Top + text->Height - E->ClientHeight()) / 2);
}

TEST_F(EditorPropsTest, APanFromAResizeHandleResizesThePictureInOneStep) {
  E->Clear();
  E->AddNL(u"ab", 0, 0);
  E->AddItem(u"", NewPictureItem(Data(), 100, 50, -1, true));
  for (int i = 0; i < 20; ++i) E->AddNL(u"line " + IntToStr(i), 0, 0);
  E->Format();
  // Selects exactly the picture, item 1, which gives the data a resizer.
  Data().SetSelectionBounds(1, 0, 1, 1);
  TRVItemResizer* r = Data().Resizer();
  ASSERT_NE(r, nullptr);
  Integer hx, hy;
  r->GetResizeHandleCoords(rvrhRight, true, Data().GetPixelsPerInch(), hx, hy);
  // The handle's coordinates are relative to the picture, so its position in the document is added
  // before converting to client coordinates.
  const TPoint handle = E->DocumentToClient(
      TPoint(r->DrawItem()->GetObjectLeft() + hx, Data().GetTransformedDItemObjectTop(r->DrawItemNo()) + hy));
  // The gesture record is a local passed by address; Perform handles the message before returning,
  // so it lives long enough.
  auto pan = [&](TPoint p, TInteractiveGestureFlags flags) {
    TGestureEventInfo info;
    info.GestureID = igiPan;
    info.Location = p;
    info.Flags = flags;
    E->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&info));
  };
  const int steps = Undo().Count();
  pan(handle, {gfBegin});
  EXPECT_TRUE(Data().Resizer()->Dragging());
  // Beginning the drag changes nothing yet; the step comes only when the gesture ends.
  EXPECT_EQ(Undo().Count(), steps);
  pan(TPoint(handle.X + 30, handle.Y), {});
  pan(TPoint(handle.X + 90, handle.Y), {gfInertia});  // coasting moves nothing
  pan(TPoint(handle.X + 90, handle.Y), {gfInertia, gfEnd});
  ASSERT_EQ(Undo().Count(), steps + 1);
  EXPECT_EQ(Undo().CurrentUndoType(), rvutResize);
  Integer w = 0;
  Data().GetItem(1)->GetExtraIntPropertyEx(rvepImageWidth, w);
  // 100 wide plus the 30 dragged before the coasting; had the inertia counted, it would be 190.
  EXPECT_EQ(w, 130);
  EXPECT_EQ(E->VScrollPos(), 0);
  EXPECT_EQ(LayoutFault(Data()), "");

  // A pan elsewhere scrolls the viewer.
  Data().SetSelectionBounds(1, 0, 1, 1);
  // The picture is selected again, so its handles are present, but the pan begins away from them.
  // Moving up by 50 scrolls down and adds no step.
  pan(TPoint(300, 150), {gfBegin});
  pan(TPoint(300, 100), {gfEnd});
  EXPECT_EQ(Undo().Count(), steps + 1);
  EXPECT_GT(E->VScrollPos(), 0);
}

}  // namespace
