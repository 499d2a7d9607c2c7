// Services of the layers below that tables and the document writers rely on and that were added
// for them: the viewer's effective colour and its header and footer documents, and the engine's
// global resolution under the readers' name.
#include <gtest/gtest.h>

#include "RVFuncs.h"
#include "TableTestDocs.h"

namespace {

class NeighbourServicesTest : public TableFixture {};

TEST_F(NeighbourServicesTest, TheViewersEffectiveColour) {
  Viewer->SetColor(clNone);
  Style.SetColor(clYellow);
  EXPECT_EQ(Viewer->GetEffectiveColor(), clYellow);
  Viewer->SetColor(clRed);
  EXPECT_EQ(Viewer->GetEffectiveColor(), clRed);
  RUrozEzad bare;
  bare.SetColor(clNone);
  EXPECT_EQ(bare.GetEffectiveColor(), clWindow);
}

TEST_F(NeighbourServicesTest, TheViewersHeaderAndFooterDocuments) {
  RUrozEzad header, footer, first, even;
  TRVDataRootProperties* props = Doc()->GetRootProperties();
  props->SetHeader(header.RVData, rvhftNormal);
  props->SetFooter(footer.RVData, rvhftNormal);
  props->SetHeader(first.RVData, rvhftFirstPage);
  props->SetFooter(even.RVData, rvhftEvenPages);
  EXPECT_EQ(Viewer->HeaderRVData(), header.RVData);
  EXPECT_EQ(Viewer->FooterRVData(), footer.RVData);
  EXPECT_EQ(Viewer->FirstPageHeaderRVData(), first.RVData);
  EXPECT_EQ(Viewer->FirstPageFooterRVData(), nullptr);
  EXPECT_EQ(Viewer->EvenPagesHeaderRVData(), nullptr);
  EXPECT_EQ(Viewer->EvenPagesFooterRVData(), even.RVData);
  props->SetHeader(nullptr, rvhftNormal);
  props->SetFooter(nullptr, rvhftNormal);
  props->SetHeader(nullptr, rvhftFirstPage);
  props->SetFooter(nullptr, rvhftEvenPages);
}

TEST_F(NeighbourServicesTest, TheGlobalResolutionIsTheScreenOverride) {
  EXPECT_EQ(RVGlobalPixelsPerInch, 0);
  RVGlobalPixelsPerInch = 120;
  EXPECT_EQ(RVGetScreenPPI(nullptr), 120);
  RVGlobalPixelsPerInch = 0;
  EXPECT_EQ(RVScreenPPIOverride, 0);
}

}  // namespace
