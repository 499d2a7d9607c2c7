#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "RVFontInfo.h"
#include "RVStyleHashIndex.h"
#include "StyleTestSheet.h"

namespace {

// Text styles hashed by their size; a red style has no hash.
bool HashIndexTestHashOf(TCollectionItem* Item, size_t& Hash) {
  auto* f = static_cast<TFontInfo*>(Item);
  Hash = static_cast<size_t>(f->SizeDouble());
  return f->Color() != clRed;
}

// What the index should answer, from a walk over the whole collection.
void ExpectIndexOf(const TRVStyleHashIndex& Index, const TFontInfos& Styles, const char* Step) {
  const Integer count = Styles.Count();
  for (Integer size = 0; size <= 8; ++size) {
    std::vector<Integer> want;
    for (Integer i = 0; i < count; ++i)
      if (Styles[i]->Color() != clRed && Styles[i]->SizeDouble() == size) want.push_back(i);
    EXPECT_EQ(Index.Bucket(static_cast<size_t>(size)), want) << Step << ", size " << size;
    // Every range, with a condition that holds for every other style: the first style of the
    // size or without a hash at or after From, below To, that the condition lets through.
    for (Integer from = 0; from <= count; ++from)
      for (Integer to = from; to <= count + 1; ++to) {
        Integer first = -1;
        for (Integer i = from; i < std::min(to, count) && first < 0; ++i)
          if ((Styles[i]->Color() == clRed || Styles[i]->SizeDouble() == size) && i % 2 == to % 2) first = i;
        std::vector<Integer> asked;
        const Integer found = Index.FindFirst(static_cast<size_t>(size), from, to, [&](Integer j) {
          asked.push_back(j);
          return j % 2 == to % 2;
        });
        ASSERT_EQ(found, first) << Step << ", size " << size << ", range " << from << ".." << to;
        // Only candidates are asked, in index order, none after the one found.
        for (size_t k = 0; k < asked.size(); ++k) {
          const Integer j = asked[k];
          EXPECT_TRUE(j >= from && j < to && (Styles[j]->Color() == clRed || Styles[j]->SizeDouble() == size));
          if (k > 0) {
            EXPECT_LT(asked[k - 1], j);
          }
        }
      }
  }
}

TEST(StyleHashIndexTest, TakesInAppendedStylesAndStartsOverWhenTheCollectionChanged) {
  // Each step edits the collection, then the index takes it in: appended styles join it, and a
  // collection that lost, gained or moved styles at the ends of what the index holds, or was
  // refilled, is indexed anew.
  std::mt19937 rng(77);
  TTestStyleSheet sheet;
  TFontInfos& styles = *sheet.TextStyles();
  const auto append = [&](Integer n) {
    for (Integer i = 0; i < n; ++i) {
      TFontInfo* f = styles.Add();
      f->SetSizeDouble(static_cast<Integer>(rng() % 9));
      if (rng() % 5 == 0) f->SetColor(clRed);
    }
  };
  struct TStep {
    const char* Name;
    std::function<void()> Edit;
  };
  const TStep steps[] = {
      {"first styles", [&] { append(12); }},
      {"nothing changed", [] {}},
      {"appended", [&] { append(5); }},
      {"last deleted", [&] { styles.Delete(styles.Count() - 1); }},
      {"first deleted", [&] { styles.Delete(0); }},
      {"inserted at the start", [&] { static_cast<TFontInfo*>(styles.Insert(0))->SetSizeDouble(3); }},
      {"one in the middle deleted, one appended", [&] {
         styles.Delete(6);
         append(1);
       }},
      {"inserted in the middle", [&] { static_cast<TFontInfo*>(styles.Insert(7))->SetSizeDouble(4); }},
      {"the first replaced", [&] {
         styles.Delete(0);
         static_cast<TFontInfo*>(styles.Insert(0))->SetSizeDouble(5);
       }},
      {"the ends exchanged", [&] { styles.Exchange(0, styles.Count() - 1); }},
      {"refilled as many", [&] {
         const Integer n = styles.Count();
         styles.Clear();
         append(n);
       }},
      {"emptied", [&] { styles.Clear(); }},
      {"filled again", [&] { append(9); }},
  };
  TRVStyleHashIndex index;
  for (const TStep& step : steps) {
    step.Edit();
    index.TakeIn(styles, HashIndexTestHashOf);
    ExpectIndexOf(index, styles, step.Name);
  }
}

}  // namespace
