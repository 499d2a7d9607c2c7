// The viewer control: its defaults, the notice it paints without a style sheet, the vertical
// scroll unit it accepts, properties by identifier, the formatting its entry points do,
// coordinates, the style link and the teardown of a running live-spelling worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CRVFData.h"
#include "Forms.h"
#include "GdiText.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVDragDrop.h"
#include "RVThread.h"
#include "ScrollTestControl.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "VazeVeda.h"
#include "WinUser.h"

namespace {

// A viewer on a shown form, with a style sheet unless asked otherwise.
class VazeVedaTest : public testing::Test {
 protected:
  // The viewer starts parented on a form that is not yet shown and without a style sheet. Each
  // test calls Link() and Form->Show() itself, because both can set off formatting and painting.
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 500, 500);
    V = new RUrozEzad(Form.get());
    // The name ends up in the text of the notice, which the painting test compares as
    // "Viewer1.Style".
    V->SetName(u"Viewer1");
    V->SetParent(Form.get());
    V->SetBounds(0, 0, 300, 200);
  }
  // Freeing the form frees the viewer it owns. A test that has already reset the form gets a
  // harmless second reset here.
  void TearDown() override { Form.reset(); }
  void Link() { V->SetStyle(&Style); }
  // Adds text items without laying them out: DrawItems stays empty until something formats the
  // document.
  void AddParagraphs(Integer Count) {
    for (Integer i = 0; i < Count; ++i)
      V->RVData->AddNL(u"A paragraph of the viewer's document that wraps at narrow widths.", 0, 0);
  }
  // Declared before Form, so it is destroyed after it, and a linked viewer does not outlive its
  // sheet.
  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  // Owned by Form; the pointer dangles once Form is reset.
  RUrozEzad* V = nullptr;
};

TEST_F(VazeVedaTest, NewViewerDefaults) {
  // Comparing the whole bit set makes the test fail when any single default is added or dropped.
  EXPECT_EQ(V->Options().Bits(), 0x19FC25u);
  EXPECT_EQ(V->Flags.Bits(), 0x3405u);
  for (Integer m : {V->LeftMargin(), V->RightMargin(), V->TopMargin(), V->BottomMargin()}) EXPECT_EQ(m, 5);
  EXPECT_EQ(V->Color(), clNone);
  // Built without an owner or parent, so its size is the constructor's and not the one given in
  // SetUp.
  RUrozEzad fresh;
  EXPECT_EQ(fresh.Width(), 100);
  EXPECT_EQ(fresh.Height(), 40);
  EXPECT_EQ(fresh.BorderStyle(), bsSingle);
  EXPECT_EQ(fresh.GetRVDropSourceClass(), TRVDropSource::StaticClass());
  // The effective colour: the window colour, the style sheet's once linked, the viewer's own.
  EXPECT_EQ(V->GetColor(), clWindow);
  // The sheet's colour is set before linking, and the viewer's own is still clNone, so yellow can
  // come from nowhere but the sheet.
  Style.SetColor(clYellow);
  Link();
  EXPECT_EQ(V->GetColor(), clYellow);
  V->SetColor(clRed);
  EXPECT_EQ(V->GetColor(), clRed);
}

// A property that equals its declared default is not written to a stream, so the declared defaults
// and the constructor's values have to agree. A change to one without the other shows up here.
TEST_F(VazeVedaTest, ThePublishedDefaultsAreNotStored) {
  RUrozEzad fresh;
  for (const char* name : {"Options", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "MaxTextWidth",
                           "MinTextWidth", "MaxLength", "WordWrap", "VAlign", "BiDiMode", "Cursor", "FirstJumpNo",
                           "DocumentPixelsPerInch", "VScrollVisible", "HScrollVisible", "WheelStep", "Tracking"}) {
    const TPropInfo* prop = GetPropInfo(&fresh, UTF8ToString(name));
    // Stops the test before the pointer is dereferenced when a name is not published.
    ASSERT_NE(prop, nullptr) << name;
    EXPECT_FALSE(IsStoredProp(&fresh, *prop)) << name;
  }
  EXPECT_EQ(GetOrdProp(&fresh, u"Options"), 0x19FC25);
  // 12 differs from the default margin of 5, so the property now has to count as stored.
  SetOrdProp(&fresh, u"LeftMargin", 12);
  EXPECT_EQ(fresh.LeftMargin(), 12);
  EXPECT_TRUE(IsStoredProp(&fresh, *GetPropInfo(&fresh, u"LeftMargin")));
}

// The client area drawn by the notice's own rules with the given text, for comparison.
std::vector<uint32_t> NoticePixels(Integer Width, Integer Height, const UnicodeString& Text) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(Width, Height);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clWindow);
  c->Font()->SetName(u"MS Sans Serif");
  c->Font()->SetSize(8);
  c->Font()->SetColor(clWindowText);
  c->FillRect(TRect(0, 0, Width, Height));
  RECT r{0, 0, Width, Height};
  DrawTextW(c->GetHandle(), reinterpret_cast<const WCHAR*>(Text.c_str()), static_cast<int>(Text.size()), &r,
            DT_WORDBREAK);
  std::vector<uint32_t> px(size_t(Width) * size_t(Height));
  for (Integer y = 0; y < Height; ++y) {
    // Copies through ScanLine for each row, since the rows of a bitmap need not lie in memory from
    // top to bottom.
    std::memcpy(&px[size_t(y) * Width], bmp.ScanLine(y), size_t(Width) * 4);
    // Clears the top byte, which GDI drawing does not set reliably, so that the colours alone are
    // compared.
    for (Integer x = 0; x < Width; ++x) px[size_t(y) * Width + x] &= 0xFFFFFF;
  }
  return px;
}

TEST_F(VazeVedaTest, WithoutAStyleSheetTheNoticeIsPaintedNeverTheDocument) {
  // Gives the viewer a document it could draw, so that matching pixels show the notice has taken
  // its place.
  AddParagraphs(5);
  Form->Show();
  HWND h = V->Handle();
  InvalidateRect(h, nullptr, TRUE);
  // Sends the paint message at once instead of leaving it to the message loop, which the test does
  // not run.
  UpdateWindow(h);
  std::vector<uint32_t> shown = Snapshot(V);
  const UnicodeString text = u"Style is not defined\rCreate a TRVStyle object and assign it to Viewer1.Style";
  EXPECT_EQ(shown, NoticePixels(V->ClientWidth(), V->ClientHeight(), text));
  // The text wraps into the client area: ink on two or more lines, none near the bottom.
  RECT calc{0, 0, V->ClientWidth(), 0};
  HDC dc = GetDC(h);
  // With DT_CALCRECT nothing is drawn: the call returns the height of the wrapped text, and more
  // than 20 pixels means more than one line.
  EXPECT_GT(DrawTextW(dc, reinterpret_cast<const WCHAR*>(text.c_str()), -1, &calc, DT_WORDBREAK | DT_CALCRECT), 20);
  ReleaseDC(h, dc);
}

TEST_F(VazeVedaTest, TheVerticalUnitKeepsTheRangeWithin32000) {
  // The unit times the scroll range must cover this height: 400000 / 12 is about 33333 steps,
  // above 32000, while 400000 / 13 is about 30769. So 12 is refused and 13 is the smallest unit
  // accepted; 0 and -5 are refused for not being positive.
  V->RVData->DocumentHeight = 400000;
  ASSERT_TRUE(V->VScrollVisible());
  const Integer before = V->VSmallStep();
  for (Integer refused : {0, -5, 12}) {
    V->SetVSmallStep(refused);
    EXPECT_EQ(V->VSmallStep(), before) << refused;
  }
  V->SetVSmallStep(13);
  EXPECT_EQ(V->VSmallStep(), 13);
  // Without a vertical scroll bar the limit on the range does not apply, so the 12 refused above
  // is now taken.
  V->SetVScrollVisible(false);
  V->SetVSmallStep(12);
  EXPECT_EQ(V->VSmallStep(), 12);
}

TEST_F(VazeVedaTest, PropertiesByIdentifier) {
  // Without document parameters: their defaults, and nothing is made.
  const struct {
    TRVFloatProperty Prop;
    TRVLength Value;
  } floats[] = {{rvfpDPLeftMargin, 1.25L}, {rvfpDPRightMargin, 1.25L}, {rvfpDPTopMargin, 1},
                {rvfpDPBottomMargin, 1},   {rvfpDPHeaderY, 0.5L},      {rvfpDPFooterY, 0.5L}};
  for (const auto& f : floats) EXPECT_EQ(V->GetFloatProperty(f.Prop), f.Value) << f.Prop;
  EXPECT_EQ(V->GetIntProperty(rvipDPTitlePage), 0);
  EXPECT_EQ(V->GetStrProperty(rvspDPTitle), u"");
  EXPECT_FALSE(V->DocParametersAssigned());
  // Out of their enumerations: 0 and "", and nothing happens when set.
  EXPECT_EQ(V->GetIntProperty(static_cast<TRVIntProperty>(99)), 0);
  EXPECT_EQ(V->GetFloatProperty(static_cast<TRVFloatProperty>(99)), 0);
  V->SetIntProperty(static_cast<TRVIntProperty>(99), 7);
  V->SetStrProperty(static_cast<TRVStrProperty>(99), u"x");
  V->SetFloatProperty(static_cast<TRVFloatProperty>(-1), 3);
  EXPECT_FALSE(V->DocParametersAssigned());

  // The first valid write creates the document parameters; the reads and the out-of-range writes
  // above left them unmade.
  V->SetFloatProperty(rvfpDPTopMargin, 2.5L);
  ASSERT_TRUE(V->DocParametersAssigned());
  EXPECT_EQ(V->DocParameters()->TopMargin(), 2.5L);
  EXPECT_EQ(V->GetFloatProperty(rvfpDPTopMargin), 2.5L);
  // The title page setting is a yes or no value, so 5 reads back as 1.
  V->SetIntProperty(rvipDPTitlePage, 5);
  V->SetStrProperty(rvspDPAuthor, u"Someone");
  EXPECT_EQ(V->GetIntProperty(rvipDPTitlePage), 1);
  EXPECT_EQ(V->GetStrProperty(rvspDPAuthor), u"Someone");

  // The viewer's own fields, written without formatting.
  Link();
  AddParagraphs(3);
  V->Format();
  // Taken after Format, so that any later rise would come from the writes by identifier.
  const Int64 formats = RVGetFullFormatCount();
  V->SetIntProperty(rvipLeftMargin, 20);
  V->SetIntProperty(rvipMaxTextWidth, 150);
  V->SetIntProperty(rvipColor, static_cast<Integer>(clAqua));
  EXPECT_EQ(V->LeftMargin(), 20);
  EXPECT_EQ(V->GetIntProperty(rvipMaxTextWidth), 150);
  EXPECT_EQ(V->GetColor(), clAqua);
  EXPECT_EQ(RVGetFullFormatCount(), formats);
}

TEST_F(VazeVedaTest, DirectionByIdentifierSkipsFormattingAndDirectlyFormatsAndDeselects) {
  Link();
  AddParagraphs(3);
  Form->Show();
  V->Format();
  // Selects from offset 1 of item 0 to offset 5 of item 1, giving the change of direction a
  // selection to act on.
  V->RVData->SetSelectionBounds(0, 1, 1, 5);
  ASSERT_TRUE(V->RVData->SelectionExists(false, false));
  Int64 formats = RVGetFullFormatCount();
  V->SetIntProperty(rvipBiDiMode, rvbdRightToLeft);
  EXPECT_EQ(V->BiDiMode(), rvbdRightToLeft);
  EXPECT_EQ(RVGetFullFormatCount(), formats);
  // The flag that holds formatting back must be gone afterwards, or later calls would be skipped
  // too.
  EXPECT_FALSE(V->RVData->State.Contains(rvstSkipFormatting));
  EXPECT_TRUE(V->HandleAllocated());
  EXPECT_TRUE(GetWindowLong(V->WindowHandle(), GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR);

  // Selects again, so the check below does not depend on what the first change did to the
  // selection.
  V->RVData->SetSelectionBounds(0, 1, 1, 5);
  formats = RVGetFullFormatCount();
  V->SetBiDiMode(rvbdLeftToRight);
  EXPECT_GT(RVGetFullFormatCount(), formats);
  EXPECT_FALSE(V->RVData->SelectionExists(false, false));
  EXPECT_FALSE(GetWindowLong(V->WindowHandle(), GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR);
}

TEST_F(VazeVedaTest, ReformatOfAnUnformattedEditorDocumentFormatsFully) {
  Link();
  AddParagraphs(3);
  Form->Show();
  // Only Format starts the animation of a viewer that animates after formatting.
  V->SetAnimationMode(rvaniOnFormat);
  // Showing the form may already have formatted the document and started the animation, so the
  // flag is cleared to make a new start visible.
  V->RVData->FPlayingAnimation = false;
  const Int64 formats = RVGetFullFormatCount();
  V->Reformat();
  EXPECT_FALSE(V->RVData->FPlayingAnimation);
  EXPECT_GT(RVGetFullFormatCount(), formats);
  // With this state set, Reformat goes through Format. The format count rises either way, so the
  // animation flag is what tells the two paths apart.
  V->RVData->State.Include(rvstEditorUnformatted);
  V->Reformat();
  EXPECT_TRUE(V->RVData->FPlayingAnimation);
}

TEST_F(VazeVedaTest, FormatAllAndClearAllReachTheExtraDocuments) {
  Link();
  AddParagraphs(2);
  auto* header = new RUrozEzad(Form.get());
  header->SetParent(Form.get());
  header->SetStyle(&Style);
  header->SetBounds(0, 210, 300, 60);
  header->RVData->AddNL(u"Header text", 0, 0);
  // The header's document belongs to a second viewer, which the form owns; V just refers to it.
  V->SetHeader(header->RVData, rvhftNormal);
  EXPECT_EQ(V->GetHeaderFooterRVData(rvfhftNormalHeader), header->RVData);
  // The form is not shown, so no window has formatted the documents and the draw items must come
  // from this call.
  V->FormatAll();
  EXPECT_GT(V->RVData->DrawItems.Count(), 0);
  EXPECT_GT(header->RVData->DrawItems.Count(), 0);
  V->ClearAll();
  EXPECT_EQ(V->ItemCount(), 0);
  EXPECT_EQ(header->ItemCount(), 0);
}

// The result tells whether the call took effect: an occupied slot refuses another handler, while
// nullptr is accepted even when the slot is already empty.
TEST_F(VazeVedaTest, InsertControlHandlerIsInstalledOnce) {
  auto handler = [](TObject*, TControl*) {};
  EXPECT_TRUE(V->SetInsertControlHandler(handler));
  EXPECT_FALSE(V->SetInsertControlHandler(handler));
  EXPECT_TRUE(V->SetInsertControlHandler(nullptr));
  EXPECT_TRUE(V->SetInsertControlHandler(nullptr));
  EXPECT_TRUE(V->SetInsertControlHandler(handler));
}

TEST_F(VazeVedaTest, RegisteredHandlersRunOnResizeSaveAndClear) {
  TComponent listener(nullptr);
  std::vector<std::string> calls;
  V->RegisterResizeHandler(&listener, [&](TObject* s) { calls.push_back(s == V ? "resize" : "?"); });
  V->RegisterSaveHandler(&listener, [&](TObject*) { calls.push_back("save"); });
  V->RegisterClearHandler(&listener, [&](TObject*) { calls.push_back("clear"); });
  Form->Show();
  V->SetWidth(250);
  V->DoBeforeSaving();
  V->Clear();
  // Showing and resizing may report more than one resize, so the test checks the first call and
  // the last two, not an exact list.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "resize");
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), (std::vector<std::string>{"save", "clear"}));
  // Handlers are removed by the listener they were registered with. The viewer lives until
  // TearDown, longer than the local listener and vector.
  V->UnregisterResizeHandler(&listener);
  V->UnRegisterSaveHandler(&listener);
  V->UnRegisterClearHandler(&listener);
  calls.clear();
  V->SetWidth(200);
  V->DoBeforeSaving();
  V->Clear();
  EXPECT_TRUE(calls.empty());
}

TEST_F(VazeVedaTest, ClientAndDocumentCoordinates) {
  V->SetVSmallStep(10);
  V->HPos = 30;
  V->VPos = 50;
  // HPos counts pixels and VPos counts units of VSmallStep: x is 10 + 30 = 40, y is 20 + 50 * 10 =
  // 520.
  EXPECT_EQ(V->ClientToDocument(TPoint(10, 20)), TPoint(40, 520));
  EXPECT_EQ(V->DocumentToClient(TPoint(40, 520)), TPoint(10, 20));

  // A short document in the middle of a taller window.
  V->SetBorderStyle(bsNone);
  V->SetBounds(0, 0, 300, 400);
  Form->Show();
  V->SetVScrollVisible(false);
  V->SetHScrollVisible(false);
  // The expected numbers below need the full 400 pixels, hence no border and no scroll bars.
  ASSERT_EQ(V->ClientHeight(), 400);
  V->HPos = V->VPos = 0;
  V->RVData->DocumentHeight = 100;
  V->SetVAlign(tlCenter);
  // Centring leaves (400 - 100) / 2 = 150 pixels above the document, so client y 200 is document y
  // 50.
  EXPECT_EQ(V->ClientToDocument(TPoint(10, 200)), TPoint(10, 50));
  EXPECT_EQ(V->DocumentToClient(TPoint(10, 50)), TPoint(10, 200));
}

TEST_F(VazeVedaTest, TheWindowFormatsADocumentThatHasItems) {
  Link();
  AddParagraphs(4);
  EXPECT_EQ(V->RVData->DrawItems.Count(), 0);
  const Int64 formats = RVGetFullFormatCount();
  // Showing creates the window, and that formats the items added before it existed.
  Form->Show();
  ASSERT_TRUE(V->HandleAllocated());
  EXPECT_GT(V->RVData->DrawItems.Count(), 0);
  EXPECT_GT(RVGetFullFormatCount(), formats);
  // A narrower window re-wraps into more lines.
  const Integer height = V->DocumentHeight();
  V->SetWidth(150);
  EXPECT_GT(V->DocumentHeight(), height);
}

TEST_F(VazeVedaTest, FormattingIsSkippedWhileDesigning) {
  Link();
  AddParagraphs(2);
  V->SetComponentState(V->ComponentState() + TComponentStateFlag::csDesigning);
  V->Format();
  EXPECT_EQ(V->RVData->DrawItems.Count(), 0);
}

TEST_F(VazeVedaTest, AFreedStyleSheetIsUnlinked) {
  auto style = std::make_unique<TRVStyle>();
  V->SetStyle(style.get());
  EXPECT_EQ(V->Style(), style.get());
  style.reset();
  EXPECT_EQ(V->Style(), nullptr);
}

// The document parameters measure pixels by the viewer's style sheet of the moment: one made
// under a sheet that was since replaced or freed must not reach it.
TEST_F(VazeVedaTest, DocumentParametersFollowTheViewersStyleSheet) {
  auto style = std::make_unique<TRVStyle>();
  V->SetStyle(style.get());
  EXPECT_EQ(V->DocParameters()->RVStyle(), style.get());
  V->SetStyle(&Style);
  EXPECT_EQ(V->DocParameters()->RVStyle(), &Style);
  // Goes back to the first sheet so that it is the linked one when it is freed.
  V->SetStyle(style.get());
  style.reset();
  TRVDocParameters* params = V->DocParameters();
  EXPECT_EQ(params->RVStyle(), nullptr);
  params->Reset();  // measured at 96 pixels per inch, not through the freed sheet
  // There are 1440 twips in an inch, so after Reset a length of 1 is one inch.
  EXPECT_EQ(params->ToTwips(1), 1440);
}

// The worker walks a long document, its spelling check taking a little time a word; the viewer
// goes while it runs. Run under the thread sanitizer, the worker must have been joined before the
// document is freed.
TEST_F(VazeVedaTest, DestroyJoinsTheRunningLiveSpellingWorker) {
  Link();
  AddParagraphs(200);
  Form->Show();
  // Atomic because the spelling handler increments it while the test thread polls it.
  std::atomic<int> checked{0};
  V->FOnSpellingCheck = [&](TObject*, const TRVUnicodeString& w, Integer, bool& misspelled) {
    ++checked;
    // 200 paragraphs of 11 words at 200 microseconds each take over 0.4 seconds, so the walk is
    // still under way when the wait below ends at 20 words.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    misspelled = w == u"wraps";
  };
  V->FWordEnumThread = std::make_unique<TRVWordEnumThread>();
  // Ties the worker to the viewer before it is set going.
  V->FWordEnumThread->Reset(V);
  V->FWordEnumThread->DoContinueCheck();
  // Waits about a second at the least if the count stays low, and leaves early once 20 words are
  // checked.
  for (int i = 0; i < 200 && checked < 20; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(checked.load(), 1);
  Form.reset();  // frees the viewer with its worker
  // The result is getting here without a crash, a hang or a sanitizer report.
  SUCCEED();
}

}  // namespace
