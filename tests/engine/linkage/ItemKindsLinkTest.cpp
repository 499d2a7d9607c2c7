// A program that names no item unit itself, as the application is: every kind of item must still
// be known to the factory, or documents holding it could not be read.
#include <gtest/gtest.h>

#include "RVItem.h"

namespace {

TEST(ItemKindsLink, EveryKindIsKnownWithoutNamingItsUnit) {
  struct Kind {
    Integer StyleNo;
    const char* ClassName;
  };
  for (const Kind& k : {Kind{-1, "TRVBreakItemInfo"}, Kind{-3, "TRVGraphicItemInfo"}, Kind{-4, "TRVHotspotItemInfo"},
                        Kind{-5, "TRVControlItemInfo"}, Kind{-6, "TRVBulletItemInfo"}, Kind{-10, "TRVHotGraphicItemInfo"},
                        Kind{-11, "TRVMarkerItemInfo"}, Kind{-12, "TRVTabItemInfo"}, Kind{-60, "TRVTableItemInfo"},
                        Kind{-200, "TRVLabelItemInfo"},
                        Kind{-202, "TRVSeqItemInfo"}, Kind{-203, "TRVFootnoteItemInfo"},
                        Kind{-204, "TRVEndnoteItemInfo"}, Kind{-205, "TRVNoteReferenceItemInfo"},
                        Kind{-206, "TRVSidenoteItemInfo"}, Kind{-207, "TRVTextBoxItemInfo"},
                        Kind{-208, "TRVPageNumberItemInfo"}, Kind{-209, "TRVPageCountItemInfo"}}) {
    SCOPED_TRACE(k.StyleNo);
    auto item = RVCreateItemByStyleNo(k.StyleNo, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ClassName(), UnicodeString(k.ClassName, k.ClassName + strlen(k.ClassName)));
  }
}

}  // namespace
