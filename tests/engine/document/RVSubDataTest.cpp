// Sub-documents: the tree answers of an item's document, its own marker list, no print fields,
// its owner's colour, undo moves of its items, and its whole-document RVF.
#include <gtest/gtest.h>

#include "ListTestKinds.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVSubData.h"

namespace {

// An item that owns a sub-document and reports a colour for it.
class TTestSubDocOwner : public TCustomRVItemInfo {
 public:
  using TCustomRVItemInfo::TCustomRVItemInfo;
  TColor GetSubDocColor() const override { return clYellow; }
};

class RVSubDataTest : public testing::Test {
 protected:
  RVSubDataTest() {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    props.RVFOptions = {};
    doc.RootProps = &props;
    doc.FFlags = {rvflRoot};
    AddTestList(style, {{rvlstDecimal, u"%0:s."}});
  }
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TMarkerRootData doc{&style};
  TTestSubDocOwner owner{nullptr};
};

TEST_F(RVSubDataTest, TreeQuestionsGoToTheMainRootAndServicesComeFromIt) {
  // A document whose absolute root is the main document.
  struct TInner : TTestRVData {
    TCustomRVData* Parent = nullptr;
    TCustomRVData* GetAbsoluteRootData() override { return Parent; }
  } nested;
  nested.Parent = &doc;
  TRVSubData sub(&owner, &nested);
  for (TCustomRVData* d : {sub.GetParentData(), sub.GetRootData(), sub.GetAbsoluteParentData(),
                           sub.GetAbsoluteRootData()})
    EXPECT_EQ(d, &doc);
  EXPECT_EQ(sub.GetRVStyle(), &style);
  EXPECT_EQ(sub.GetRootProperties(), &props);
  EXPECT_EQ(sub.Owner(), &owner);
  EXPECT_EQ(sub.GetFlags(), (TRVFlags{rvflTrim, rvflMouseXYAlwaysCorrect, rvflCanUseCustomPPI}));
  EXPECT_EQ(sub.GetColor(), clYellow);
  EXPECT_EQ(sub.GetPrintFieldList(true), nullptr);
}

TEST_F(RVSubDataTest, NumberingInsideIsApartFromTheMainText) {
  TRVSubData sub(&owner, &doc);
  AddTestListPara(doc, 0, 0);
  AddTestListPara(doc, 0, 0);
  EXPECT_EQ(sub.GetMarkers(false), nullptr);  // made with its first marker
  TRVMarkerItemInfo* inNote = AddTestListPara(sub, 0, 0);
  ASSERT_NE(sub.GetMarkers(false), nullptr);
  EXPECT_EQ(sub.GetMarkers(false)->Count(), 1);
  EXPECT_EQ(inNote->Counter, 1);
  TRVMarkerItemInfo* third = AddTestListPara(doc, 0, 0);
  EXPECT_EQ(doc.Markers->Count(), 3);
  EXPECT_EQ(third->DisplayString, u"3.");
  // Moving the items inside to the undo list takes the marker out of the note's list.
  sub.MovingToUndoList(nullptr);
  EXPECT_EQ(sub.GetMarkers(false), nullptr);
  sub.MovingFromUndoList();
  EXPECT_EQ(sub.GetMarkers(false)->Count(), 1);
}

TEST_F(RVSubDataTest, WholeDocumentRVFRoundTrip) {
  TRVSubData sub(&owner, &doc);
  AddTestListPara(sub, 0, 0, false, 1, u"one");
  AddTestListPara(sub, 0, 0, false, 1, u"two");
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    if (binary)
      props.RVFOptions.Include(rvfoSaveBinary);
    else
      props.RVFOptions.Exclude(rvfoSaveBinary);
    TRVMemoryStream ms;
    ASSERT_TRUE(sub.SaveRVFToStream(ms, false));
    TRVSubData copy(&owner, &doc);
    copy.AddNL(u"old", 0, 0);
    ms.SetPosition(0);
    ASSERT_TRUE(copy.LoadRVFFromStream(ms));
    ASSERT_EQ(copy.ItemCount(), 4);
    EXPECT_EQ(copy.GetItemTextW(3), u"two");
    ASSERT_NE(copy.GetMarkers(false), nullptr);
    EXPECT_EQ(copy.GetMarkers(false)->GetMarker(1)->DisplayString, u"2.");
  }
}

}  // namespace
