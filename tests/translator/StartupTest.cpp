// The application's start-up installs what the engine's layers reach only through hooks.
#include <gtest/gtest.h>

#include "CRVData.h"
#include "RVClasses.h"
#include "RVStyle.h"
#include "Startup.h"

namespace {

class TPlainData : public TCustomRVData {
 public:
  explicit TPlainData(TRVStyle* style) : Style(style) {}
  // Clears here because virtual calls made from the base destructor would no longer reach this
  // class's GetRVStyle.
  ~TPlainData() override { Clear(); }
  TRVFlags GetFlags() override { return {}; }
  void SetFlags(TRVFlags) override {}
  TRVStyle* GetRVStyle() override { return Style; }
  TRVStyle* Style;
};

TEST(Startup, DocumentsCanWriteTextAfterStartUp) {
  RunUnitInitializations();
  {
    // Declared before doc, so it outlives the document pointing to it; the block destroys both
    // before the finalizations run.
    TRVStyle style;
    TPlainData doc(&style);
    doc.AddNL(u"one", 0, 0);
    doc.AddNL(u"two", 0, 0);
    TRVMemoryStream ms;
    EXPECT_TRUE(doc.SaveTextToStreamA(u"", ms, 80, false, false, 1252, true));
    // A line break separates the two items, and none follows the last.
    EXPECT_EQ(ms.Bytes(), "one\r\ntwo");
  }
  RunUnitFinalizations();
}

}  // namespace
