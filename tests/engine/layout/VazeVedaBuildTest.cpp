// The viewer's document interface: the items its short adding forms make, what its getters give
// back, hit testing, repainting after page-break changes, search options and 8-bit patterns, and
// the colours its copy operations hand to the document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "ImgList.h"
#include "RVBreakItem.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"

namespace {

// A viewer that counts its invalidations.
class TCountingViewer : public RUrozEzad {
 public:
  using RUrozEzad::RUrozEzad;
  // Counts the request and still passes it on, so the viewer repaints as usual.
  void Invalidate() override {
    ++Invalidations;
    RUrozEzad::Invalidate();
  }
  int Invalidations = 0;
};

// Style is declared before Form, so it is destroyed after the form and the viewer the form owns,
// and the viewer never outlives the style it points to.
class VazeVedaBuildTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 500, 400);
    V = new TCountingViewer(Form.get());
    V->SetParent(Form.get());
    V->SetBounds(0, 0, 400, 300);
    V->SetStyle(&Style);
  }
  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  TCountingViewer* V = nullptr;
};

// What distinguishes one added item from another.
struct TItemShape {
  std::u16string Text;
  Integer StyleNo, ParaNo;
  bool ParaStart, NewLine;
  TRVTag Tag;
  bool operator==(const TItemShape&) const = default;
};
// Reads the items back through the public getters, in document order, so two viewers can be
// compared with one equality check.
std::vector<TItemShape> Shapes(TCustomVazeVeda& v) {
  std::vector<TItemShape> shapes;
  for (Integer i = 0; i < v.ItemCount(); ++i)
    shapes.push_back({v.GetItemText(i), v.GetItemStyle(i), v.GetItemPara(i), v.IsParaStart(i), v.IsFromNewLine(i),
                      v.GetItemTag(i)});
  return shapes;
}

TEST_F(VazeVedaBuildTest, TheShortFormsAddWhatTheirFullFormsAdd) {
  RUrozEzad other(Form.get());
  // Both viewers get the same first paragraph, so the items added next have one to continue.
  for (TCustomVazeVeda* v : {static_cast<TCustomVazeVeda*>(V), static_cast<TCustomVazeVeda*>(&other)})
    v->AddNL(u"first", 0, 0);
  V->Add(u"more", 1);
  // Paragraph number -1 continues the current paragraph, which is why item 1 is not a paragraph
  // start.
  other.AddNLW(u"more", 1, -1, u"");
  V->AddTag(u"tagged", 0, u"t");
  other.AddNLW(u"tagged", 0, -1, u"t");
  EXPECT_EQ(Shapes(*V), Shapes(other));
  EXPECT_FALSE(V->IsParaStart(1));

  // A block of 8-bit lines stays one paragraph: its lines are line breaks.
  V->Clear();
  V->AddTextBlockNLA("one\r\ntwo\r\nthree", 0, 0);
  ASSERT_EQ(V->ItemCount(), 3);
  EXPECT_TRUE(V->IsParaStart(0));
  for (Integer i : {1, 2}) {
    EXPECT_FALSE(V->IsParaStart(i));
    EXPECT_TRUE(V->IsFromNewLine(i));
  }
  EXPECT_EQ(V->GetItemTextA(2), "three");
}

TEST_F(VazeVedaBuildTest, BreaksCheckpointsBulletsAndHotspots) {
  // A break of width 0 (one standard pixel), a line, the default colour.
  V->AddBreakTag(u"rule");
  V->AddBreak(0, rvbsLine, clNone, u"rule");
  // The style and colour start at values other than the expected ones, so a getter that left them
  // untouched would fail the checks below.
  TRVStyleLength width[2] = {-1, -1};
  TRVBreakStyle breakStyle[2] = {rvbs3d, rvbs3d};
  TColor color[2] = {clRed, clRed};
  TRVTag tag = u"stale";
  for (Integer i : {0, 1}) V->GetBreakInfo(i, width[i], breakStyle[i], color[i], tag);
  EXPECT_EQ(width[0], width[1]);
  EXPECT_EQ(breakStyle[0], rvbsLine);
  EXPECT_EQ(color[0], clNone);
  EXPECT_EQ(tag, u"rule");
  V->Clear();

  // Added before there are any items, the checkpoint attaches to the next item added, so it is
  // found at item 0.
  const Integer cp = V->AddNamedCheckpoint(u"here");
  V->AddNL(u"text", 0, 0);
  TRVCPInfo* info = V->GetCheckpointByNo(cp);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(V->GetCheckpointItemNo(info), 0);
  TRVUnicodeString name = u"stale";
  bool raise = true;
  V->GetCheckpointInfo(info, tag, name, raise);
  EXPECT_EQ(name, u"here");
  EXPECT_EQ(tag, u"");
  EXPECT_FALSE(raise);
  EXPECT_EQ(V->FindCheckpointByName(u"here"), info);

  TCustomImageList images;
  // With the text as item 0, the bullet becomes item 1 and the hotspot item 2. In the hotspot call
  // the second number, 1, is the hot image index read back below.
  V->AddBulletEx(u"bullet", 0, &images, -1);
  V->AddHotspotEx(u"spot", 0, 1, &images, -1);
  for (Integer i : {1, 2}) EXPECT_EQ(V->GetItemVAlign(i), rvvaBaseline);
  TRVUnicodeString bulletName;
  Integer index = -1, hotIndex = -1;
  TCustomImageList* list = nullptr;
  V->GetHotspotInfo(2, bulletName, index, hotIndex, list, tag);
  EXPECT_EQ(bulletName, u"spot");
  EXPECT_EQ(hotIndex, 1);
  EXPECT_EQ(list, &images);
}

TEST_F(VazeVedaBuildTest, HitTestingPageBreaksAndSearchOptions) {
  V->AddNL(u"The first paragraph", 0, 0);
  V->AddNL(u"caf\u00E9 and more", 0, 0);
  Form->Show();
  // Item coordinates exist only after the layout is made, so this must come before the hit tests.
  V->Format();

  // An item under the point, or none.
  TCustomRVData* data = nullptr;
  // Starting at -2 makes the -1 of a miss recognisable as a value the call wrote.
  Integer itemNo = -2, offs = -2;
  Integer left = 0, top = 0;
  ASSERT_TRUE(V->GetItemClientCoords(1, left, top));
  EXPECT_TRUE(V->GetItemAt(left + 2, top + 2, data, itemNo, offs, true));
  EXPECT_EQ(data, V->RVData);
  EXPECT_EQ(itemNo, 1);
  // This point is inside the 400 by 300 viewer but well past the two short paragraphs.
  EXPECT_FALSE(V->GetItemAt(390, 290, data, itemNo, offs, true));
  EXPECT_EQ(itemNo, -1);

  // A page break repaints only where page breaks are shown.
  V->Invalidations = 0;
  V->SetPageBreaksBeforeItems(1, true);
  EXPECT_TRUE(V->GetPageBreaksBeforeItems(1));
  EXPECT_EQ(V->Invalidations, 1);
  // The count stays at 1 through both the option change and the removal of the break, so neither
  // of them invalidates the viewer.
  TRVOptions options = V->Options();
  options.Exclude(rvoShowPageBreaks);
  V->SetOptions(options);
  V->SetPageBreaksBeforeItems(1, false);
  EXPECT_EQ(V->Invalidations, 1);

  // Options map to the search's arguments; an 8-bit pattern is in the default code page.
  Style.SetDefCodePage(1252);
  // Byte C9 is a capital E with acute in code page 1252, while the document has the small letter.
  // Matching case therefore finds nothing, and ignoring case must fold letters beyond ASCII.
  EXPECT_FALSE(V->SearchTextA("CAF\xC9", TRVSearchOptions{rvsroDown, rvsroMatchCase}));
  ASSERT_TRUE(V->SearchTextA("CAF\xC9", TRVSearchOptions{rvsroDown}));
  Integer startNo, startOffs, endNo, endOffs;
  V->GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  // Offsets count from 1 and the end lies after the last selected character, so 1 to 5 covers the
  // four letters of the word in item 1.
  EXPECT_EQ(std::vector<Integer>({startNo, startOffs, endNo, endOffs}), std::vector<Integer>({1, 1, 1, 5}));
  // The search goes on from the selection in item 1. Going down cannot reach "first" in item 0;
  // without rvsroDown it goes up and finds it.
  EXPECT_FALSE(V->SearchText(u"first", TRVSearchOptions{rvsroDown}));
  ASSERT_TRUE(V->SearchText(u"first", TRVSearchOptions{}));
  // The selection is now in item 0, and going up from there would not reach item 1. rvsroFromStart
  // makes the search ignore the selection.
  ASSERT_TRUE(V->SearchText(u"more", TRVSearchOptions{rvsroFromStart, rvsroWholeWord}));
  // With false the bounds keep the direction of the selection. "more" occupies offsets 10 to 14,
  // and the upward search selects it backwards, so the start is 14 and the end 10.
  V->GetSelectionBounds(startNo, startOffs, endNo, endOffs, false);
  EXPECT_EQ(std::vector<Integer>({startNo, startOffs, endNo, endOffs}), std::vector<Integer>({1, 14, 1, 10}));
  V->Deselect();
  EXPECT_FALSE(V->SelectionExists());
}

// ---- copying: the colours handed to the document's copy operations

struct TCopyCall {
  std::string Name;
  TColor Color;
  TRVBackground* Background;
  bool operator==(const TCopyCall&) const = default;
};

// Records each copy call, in order, instead of carrying it out, so the test sees exactly what the
// viewer passes on. The text and image operations take no colour or background; clNone and nullptr
// merely fill those fields.
class TCopySpyData : public RUrozEzadRVData {
  RV_DECLARE_CLASS(TCopySpyData)
 public:
  explicit TCopySpyData(TRVScroller* Viewer) : RUrozEzadRVData(Viewer) {}
  void Copy(TColor Color, TRVBackground* Background) override { Calls.push_back({"Copy", Color, Background}); }
  bool CopyDef(TColor Color, TRVBackground* Background) override {
    Calls.push_back({"CopyDef", Color, Background});
    return true;
  }
  void CopyRVF(TColor Color, TRVBackground* Background) override { Calls.push_back({"CopyRVF", Color, Background}); }
  void CopyTextA() override { Calls.push_back({"CopyTextA", clNone, nullptr}); }
  void CopyTextW() override { Calls.push_back({"CopyTextW", clNone, nullptr}); }
  void CopyImage() override { Calls.push_back({"CopyImage", clNone, nullptr}); }
  std::vector<TCopyCall> Calls;
};
// Lets the viewer create this class from the class reference given to its constructor, passing
// itself as the scroller.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TCopySpyData, RUrozEzadRVData, TRVScroller*)

TEST(VazeVedaCopyTest, CopyPassesTheColourShownAndCopyRVFTheColourSet) {
  RVEnsureGuiApplication();
  TRVStyle style;
  style.SetColor(clYellow);
  TCustomVazeVeda v(nullptr, TCopySpyData::StaticClass());
  v.SetStyle(&style);
  // The rest depends on the viewer having no colour of its own. Copy and CopyDef then pass the
  // style's yellow, while CopyRVF passes clNone unchanged.
  ASSERT_EQ(v.Color(), clNone);
  v.Copy();
  EXPECT_TRUE(v.CopyDef());
  v.CopyRVF();
  v.CopyText();
  v.CopyTextA();
  v.CopyImage();
  TRVBackground* back = v.Background.get();
  // The cast holds because the viewer was constructed with this class. Comparing whole lists also
  // checks the order, and that CopyText ends in CopyTextW.
  EXPECT_EQ(static_cast<TCopySpyData*>(v.RVData)->Calls,
            (std::vector<TCopyCall>{{"Copy", clYellow, back},
                                    {"CopyDef", clYellow, back},
                                    {"CopyRVF", clNone, back},
                                    {"CopyTextW", clNone, nullptr},
                                    {"CopyTextA", clNone, nullptr},
                                    {"CopyImage", clNone, nullptr}}));
}

}  // namespace
