// Checks of a document's items against a table of their shapes, and the RVF fixtures.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CRVData.h"

struct Shape {
  Integer styleNo, paraNo;
  TRVItemOptions opts;  // without rvioUnicode
  const char16_t* text;
};

inline void ExpectShape(TCustomRVData& doc, const std::vector<Shape>& want) {
  ASSERT_EQ(doc.ItemCount(), static_cast<Integer>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "item " << i);
    TCustomRVItemInfo* item = doc.Items()->At(static_cast<Integer>(i));
    TRVItemOptions opts = item->ItemOptions();
    opts.Exclude(rvioUnicode);
    EXPECT_EQ(item->StyleNo, want[i].styleNo);
    EXPECT_EQ(item->ParaNo, want[i].paraNo);
    EXPECT_EQ(opts, want[i].opts);
    EXPECT_EQ(item->ItemText, want[i].text);
  }
}

// The bytes of a file under tests/data/rvf.
inline std::string ReadRVFFixture(const std::string& name) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/rvf/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << name;
  return std::string(std::istreambuf_iterator<char>(f), {});
}
