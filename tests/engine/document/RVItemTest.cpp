#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DocTestKinds.h"
#include "GrowthCheck.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVFMisc.h"

namespace {

std::string ItemStreamBytes(TRVMemoryStream& s) {
  s.SetPosition(0);
  return s.ReadAll();
}

// ---- options

TEST(RVItemOptions, SettersKeepTheRules) {
  TRVTextItemInfo item(nullptr);
  EXPECT_EQ(item.ItemOptions(), TRVItemOptions({rvioUnicode}));
  EXPECT_EQ(item.DrawItemNo, -1);

  item.SetPageBreakBefore(true);
  item.IncludeOption(rvioBR);
  item.SetClearLeft(true);
  item.SetSameAsPrev(true);  // keeps ClearLeft, drops page break and line break
  EXPECT_EQ(item.ItemOptions(), TRVItemOptions({rvioUnicode, rvioSameAsPrev, rvioClearLeft}));
  item.SetClearRight(true);  // refused: the item continues its line
  EXPECT_FALSE(item.ClearRight());
  item.SetPageBreakBefore(true);
  EXPECT_EQ(item.ItemOptions(), TRVItemOptions({rvioUnicode, rvioPageBreakBefore, rvioClearLeft}));
  item.SetBR(true);
  EXPECT_TRUE(item.BR());
  EXPECT_TRUE(item.PageBreakBefore());
  EXPECT_FALSE(item.ParaStart(false));
  EXPECT_TRUE(item.ParaStart(true));
  EXPECT_FALSE(item.CanBeBorderStart());
  item.SetSameAsPrev(false);
  item.SetBR(false);
  EXPECT_TRUE(item.CanBeBorderStart());

  TTestBreakItem br(nullptr);
  br.SetBR(true);
  EXPECT_FALSE(br.BR());
}

TEST(RVItemOptions, RVFOptionNumber) {
  const TRVItemOptions all{rvioSameAsPrev, rvioPageBreakBefore, rvioBR, rvioUnicode,
                           rvioClearLeft, rvioClearRight, rvioGroupWithNext};
  struct Case {
    TRVItemOptions opts;
    bool force, dropUnicode;
    Integer expected;
  } cases[] = {
      {all, true, true, 1},
      {all, true, false, 1 | 8},
      {all, false, false, 0x3F},
      {all, false, true, 0x37},
      {{rvioUnicode, rvioBR}, false, false, 4 | 8},
      {{rvioGroupWithNext}, false, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RVGetItemOptionsForRVF(c.opts, c.force, c.dropUnicode), c.expected);
}

TEST(RVItemCopy, AssignAndCreateCopy) {
  TTestBoxItem a(nullptr);
  a.StyleNo = -10;
  a.ParaNo = 3;
  a.SetBR(true);
  a.SetHint(u"hint");
  a.SetTag(u"tag");
  a.JumpID = 7;
  a.ItemText = u"name";
  auto cp = std::make_unique<TRVCPInfo>();
  cp->Name = u"cp";
  cp->RaiseEvent = true;
  a.SetCheckpoint(std::move(cp));

  TTestMarkerItem other(nullptr);
  other.StyleNo = -11;
  other.Assign(&a);  // another class: everything but StyleNo
  EXPECT_EQ(other.StyleNo, -11);
  EXPECT_EQ(other.ParaNo, 3);
  EXPECT_TRUE(other.BR());
  EXPECT_EQ(other.Hint(), u"hint");
  EXPECT_TRUE(other.Tag().empty());
  EXPECT_EQ(other.JumpID, 0);
  EXPECT_TRUE(other.ItemText.empty());

  auto copy = a.CreateCopy(nullptr, true);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ClassType(), TTestBoxItem::StaticClass());
  EXPECT_EQ(copy->StyleNo, -10);
  EXPECT_EQ(copy->Tag(), u"tag");
  ASSERT_NE(copy->Checkpoint(), nullptr);
  EXPECT_NE(copy->Checkpoint(), a.Checkpoint());
  EXPECT_EQ(copy->Checkpoint()->Name, u"cp");
  EXPECT_TRUE(copy->Checkpoint()->RaiseEvent);
  EXPECT_EQ(a.CreateCopy(nullptr, false)->Checkpoint(), nullptr);
}

// ---- live-spelling marks

TEST(RVItemSpelling, MarksAndQueries) {
  TRVTextItemInfo item(nullptr);
  item.ItemText = u"one two one";
  item.AddMisspelling(1, 3);
  item.AddMisspelling(5, 3);
  item.AddMisspelling(9, 3);
  EXPECT_TRUE(item.IsMisspelled(3));
  EXPECT_FALSE(item.IsMisspelled(4));
  Integer offs = 0, len = 0;
  ASSERT_TRUE(item.GetMisspelling(8, offs, len));  // just after "two" counts
  EXPECT_EQ(offs, 5);
  EXPECT_TRUE(item.ValidateMisspelledWord(item.ItemText, u"one"));
  EXPECT_FALSE(item.IsMisspelled(1));
  EXPECT_TRUE(item.IsMisspelled(5));
  item.ClearLiveSpellingResult();
  EXPECT_EQ(item.WordPaintList(), nullptr);
}

TEST(RVItemSpelling, AdjustOnInsertAndDelete) {
  TTestRVData doc;
  struct Case {
    const char16_t* text;
    Integer start, len;  // the mark
    Integer index;       // where a character was inserted
    Char ch;
    bool removed, changed;
    Integer newStart;
  } cases[] = {
      // A letter right after a word joins it: the mark goes.
      {u"abc x", 1, 3, 4, u'd', true, true, 0},
      // A delimiter after the word leaves it.
      {u"abc x", 1, 3, 4, u' ', false, true, 1},
      // A letter inserted before the word moves the mark right.
      {u"x abc", 3, 3, 1, u'y', false, false, 4},
      // After an apostrophe the reach is two: the mark ending right before it goes.
      {u"abc'x", 1, 3, 5, u's', true, true, 0},
      // Without the apostrophe the same mark stays.
      {u"abc-x", 1, 3, 5, u's', false, false, 1},
      {u"abc\u2019x", 1, 3, 5, u's', true, true, 0},
      {u"abc\u0092x", 1, 3, 5, u's', true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " ch " << int(c.ch));
    TRVTextItemInfo item(nullptr);
    item.ItemText = c.text;
    item.AddMisspelling(c.start, c.len);
    EXPECT_EQ(item.AdjustWordPaintersOnInsert(c.index, item.ItemText, c.ch, &doc), c.changed);
    if (c.removed) {
      EXPECT_EQ(item.WordPaintList(), nullptr);
    } else {
      ASSERT_NE(item.WordPaintList(), nullptr);
      EXPECT_EQ((*item.WordPaintList())[0]->StartOffs, c.newStart);
    }
  }

  TRVTextItemInfo item(nullptr);
  item.AddMisspelling(2, 3);
  item.AddMisspelling(10, 2);
  EXPECT_TRUE(item.AdjustWordPaintersOnDelete(1, 2));  // hits the first word
  ASSERT_EQ(item.WordPaintList()->size(), 1u);
  EXPECT_EQ((*item.WordPaintList())[0]->StartOffs, 8);
  item.ClearWordPainters(0);
  EXPECT_EQ(item.WordPaintList(), nullptr);
}

// ---- registry and factory

TEST(RVItemRegistry, RegistrationRules) {
  TTestKinds kinds;
  for (Integer n : {-9, -2, 0, 5}) {
    try {
      RVRegisterItemClass(n, TTestBoxItem::StaticClass());
      ADD_FAILURE() << n << " was accepted";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), u"Can't register VazeVeda item type - this StyleNo is already registered");
    }
  }
  RVRegisterItemClass(-300, TTestBoxItem::StaticClass());
  RVRegisterItemClass(-300, TTestBoxItem::StaticClass());  // the same again: nothing
  RVRegisterItemClass(-301, TTestBoxItem::StaticClass());
  EXPECT_THROW(RVRegisterItemClass(-300, TTestMarkerItem::StaticClass()), EVazeVedaError);
  // Registering a built-in number is allowed but never consulted.
  RVRegisterItemClass(-10, TTestMarkerItem::StaticClass());

  auto made = RVCreateItemByStyleNo(-301, nullptr);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->ClassType(), TTestBoxItem::StaticClass());
  EXPECT_EQ(made->StyleNo, -301);
  auto hot = RVCreateItemByStyleNo(-10, nullptr);
  ASSERT_TRUE(hot);
  EXPECT_EQ(hot->ClassType(), TTestBoxItem::StaticClass());

  RVUnregisterItemClass(TTestBoxItem::StaticClass());
  EXPECT_FALSE(RVCreateItemByStyleNo(-300, nullptr));
  EXPECT_FALSE(RVCreateItemByStyleNo(-301, nullptr));
  RVUnregisterItemClass(TTestMarkerItem::StaticClass());

  for (Integer n : {-7, -2, -8, -9, -999}) EXPECT_FALSE(RVCreateItemByStyleNo(n, nullptr)) << n;
  for (Integer n : {0, 3, MaxInt}) {
    auto text = RVCreateItemByStyleNo(n, nullptr);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->ClassType(), TRVTextItemInfo::StaticClass());
    EXPECT_EQ(text->StyleNo, n);
  }
}

TEST(RVItemList, TextTravelsWithTheItem) {
  TRVItemList list;
  auto* text = new TRVTextItemInfo(nullptr);
  auto* box = new TTestBoxItem(nullptr);
  list.AddObject(u"hello", text);
  list.InsertObject(0, u"picture name", box);
  EXPECT_EQ(box->ItemText, u"picture name");
  EXPECT_EQ(list.GetItem(1), u"hello");
  EXPECT_EQ(&list.GetItem(1), &text->ItemText);  // no copy on access
  EXPECT_EQ(list.IndexOfObject(text), 1);
  list.SetItem(1, u"changed");
  EXPECT_EQ(text->ItemText, u"changed");
  EXPECT_THROW(list.GetObject(2), EListError);
  TRVTextItemInfo outside(nullptr);  // refused: stays the caller's
  EXPECT_THROW(list.InsertObject(5, u"", &outside), EListError);
  list.Delete(0);  // the entry goes, the item stays
  EXPECT_EQ(list.Count(), 1);
  delete box;
  // The remaining item is freed with the list.
}

// Empties a list of items that the test owns (in a pool) when the test leaves, by a failed
// ASSERT_* too: left listed, they would be freed by the list and by their owner, which aborts the
// program and hides the results of the tests after it.
struct TPoolListEmptier {
  TRVItemList& List;
  ~TPoolListEmptier() { List.Clear(); }
};

// The entries are kept inline while there is one and in an array once there are more: every
// operation keeps the order across both, growing and shrinking, and a stamp holds exactly while
// the entries do.
TEST(RVItemList, EntriesKeepTheirOrderInlineAndInAnArray) {
  std::vector<std::unique_ptr<TRVTextItemInfo>> pool;
  for (int i = 0; i < 12; ++i) pool.push_back(std::make_unique<TRVTextItemInfo>(nullptr));
  TRVItemList list;
  const TPoolListEmptier emptier{list};
  std::vector<TCustomRVItemInfo*> model;
  struct TStep {
    const char* What;
    std::function<void()> Do;
  };
  int next = 0;
  auto add = [&] {
    list.AddObject(u"", pool[next].get());
    model.push_back(pool[next++].get());
  };
  auto insert = [&](Integer At) {
    list.InsertObject(At, u"", pool[next].get());
    model.insert(model.begin() + At, pool[next++].get());
  };
  const TStep steps[] = {
      {"first entry", add},
      {"delete the only entry", [&] { list.Delete(0); model.erase(model.begin()); }},
      {"insert into an empty list", [&] { insert(0); }},
      {"insert before the only entry", [&] { insert(0); }},
      {"add past four", [&] { add(); add(); add(); }},
      {"insert in the middle", [&] { insert(2); }},
      {"delete a range", [&] { list.DeleteRange(1, 3); model.erase(model.begin() + 1, model.begin() + 4); }},
      {"move forward", [&] {
         list.Move(0, 2);
         TCustomRVItemInfo* m = model[0];
         model.erase(model.begin());
         model.insert(model.begin() + 2, m);
       }},
      {"exchange", [&] { list.Exchange(0, 2); std::swap(model[0], model[2]); }},
      {"pack out emptied entries", [&] {
         list.SetObject(1, nullptr);
         list.Pack(0, list.Count());
         model.erase(model.begin() + 1);
       }},
      {"delete down to one", [&] { list.DeleteRange(1, list.Count() - 1); model.resize(1); }},
      {"clear", [&] { list.Clear(); model.clear(); }},
      {"fill again after clearing", [&] { list.Capacity(8); add(); insert(0); }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Do();
    ASSERT_EQ(list.Count(), Integer(model.size()));
    for (Integer i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list.GetObject(i), model[i]) << i;
      EXPECT_EQ(list.At(i), model[i]) << i;
      EXPECT_EQ(list.IndexOfObject(model[i]), i) << i;
    }
    EXPECT_EQ(list.Last(), model.empty() ? nullptr : model.back());
  }
}

// Runs of entries inserted one after the other into the middle (as a paste puts its items) or
// each before the one inserted last (as undo puts a block back), runs taken out entry by entry
// from either end, mixed at random with every other operation, single insertions anywhere,
// appends and reads of every kind: the list always holds what a plain array would, in the same
// order, also after runs long enough to outgrow the room left in the array.
TEST(RVItemList, RunsInsertedIntoTheMiddleKeepTheOrder) {
  std::mt19937 rng(2024);
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  std::vector<std::unique_ptr<TRVTextItemInfo>> pool;
  for (int i = 0; i < 4000; ++i) pool.push_back(std::make_unique<TRVTextItemInfo>(nullptr));
  size_t next = 0;
  TRVItemList list;
  const TPoolListEmptier emptier{list};
  std::vector<TCustomRVItemInfo*> model;
  auto fresh = [&]() -> TCustomRVItemInfo* {
    if (next == pool.size()) next = 0;
    return pool[next++].get();
  };
  auto check = [&](int step) {
    ASSERT_EQ(list.Count(), Integer(model.size())) << step;
    for (Integer i = 0; i < list.Count(); ++i) {
      ASSERT_EQ(list.At(i), model[size_t(i)]) << step << " " << i;
      ASSERT_EQ(list.GetObject(i), model[size_t(i)]) << step << " " << i;
    }
    ASSERT_EQ(list.Last(), model.empty() ? nullptr : model.back()) << step;
    EXPECT_THROW(list.GetObject(list.Count()), EListError);
  };
  auto runLength = [&] { return 1 + pick(pick(4) == 0 ? 200 : 12); };
  for (int step = 0; step < 600; ++step) {
    const Integer n = list.Count();
    switch (pick(13)) {
      case 10: {
        // A run each before the one inserted last.
        const Integer at = pick(int(n) + 1);
        for (int k = 0, run = runLength(); k < run; ++k) {
          TCustomRVItemInfo* item = fresh();
          if (std::find(model.begin(), model.end(), item) != model.end()) continue;
          list.InsertObject(at, u"", item);
          model.insert(model.begin() + at, item);
          ASSERT_EQ(list.GetObject(at), item);
          if (at + 1 < Integer(model.size())) {
            ASSERT_EQ(list.GetObject(at + 1), model[size_t(at) + 1]);
          }
        }
        break;
      }
      case 11:
      case 12:
        // A run taken out entry by entry, the last first or the first first.
        if (n > 0) {
          const Integer at = pick(int(n)), count = 1 + pick(int(std::min<Integer>(n - at, 300)));
          for (Integer k = 0; k < count; ++k) {
            const Integer i = pick(2) == 0 ? at + count - 1 - k : at;
            list.Delete(i);
            model.erase(model.begin() + i);
            if (i > 0) {
              ASSERT_EQ(list.GetObject(i - 1), model[size_t(i) - 1]);
            }
            if (i < Integer(model.size())) {
              ASSERT_EQ(list.GetObject(i), model[size_t(i)]);
            }
          }
        }
        break;
      case 0:
      case 1:
      case 2: {
        // A run, as a paste inserts its items.
        Integer at = pick(int(n) + 1);
        for (int k = 0, run = runLength(); k < run; ++k, ++at) {
          TCustomRVItemInfo* item = fresh();
          if (std::find(model.begin(), model.end(), item) != model.end()) continue;
          list.InsertObject(at, u"", item);
          model.insert(model.begin() + at, item);
          // Looked at between the entries of the run, as a reader does.
          if (at > 0) {
            ASSERT_EQ(list.GetObject(at - 1), model[size_t(at) - 1]);
          }
        }
        break;
      }
      case 3: {
        TCustomRVItemInfo* item = fresh();
        if (std::find(model.begin(), model.end(), item) != model.end()) break;
        list.AddObject(u"", item);
        model.push_back(item);
        break;
      }
      case 4:
        if (n > 0) {
          const Integer at = pick(int(n)), count = 1 + pick(int(std::min<Integer>(n - at, 20)));
          list.DeleteRange(at, count);
          model.erase(model.begin() + at, model.begin() + at + count);
        }
        break;
      case 5:
        if (n > 1) {
          const Integer a = pick(int(n)), b = pick(int(n));
          list.Exchange(a, b);
          std::swap(model[size_t(a)], model[size_t(b)]);
          list.Move(a, b);
          TCustomRVItemInfo* m = model[size_t(a)];
          model.erase(model.begin() + a);
          model.insert(model.begin() + b, m);
        }
        break;
      case 6:
        if (n > 0) {
          const Integer at = pick(int(n));
          ASSERT_EQ(list.IndexOfObject(model[size_t(at)]), at);
          list.SetObject(at, nullptr);
          list.Pack(0, n);
          model.erase(model.begin() + at);
        }
        break;
      case 7:
        list.Capacity(list.Count() + pick(100));
        break;
      case 8:
        if (pick(20) == 0) {
          list.Clear();
          model.clear();
        }
        break;
      default:
        if (n > 0) {
          const Integer at = pick(int(n));
          TCustomRVItemInfo* item = fresh();
          if (std::find(model.begin(), model.end(), item) != model.end()) break;
          list.SetObject(at, item);
          model[size_t(at)] = item;
        }
    }
    check(step);
    if (HasFailure()) break;
  }
}

// A block put into the middle of a long list the last entry first (as undo puts back a deleted
// block) or the first first (as a paste reads one in), then taken out entry by entry, the last
// first (as undo takes a paste out) or always at its start: a block moves the rest of the list
// about once, so ten times the list and the block cost about ten times, not a hundred.
TEST(RVItemList, ABlockPutInOrTakenOutEntryByEntryMovesTheRestOnce) {
  TRVTextItemInfo item(nullptr);  // listed many times over: only the moves are measured
  for (bool lastFirstIn : {true, false})
    for (bool lastFirstOut : {true, false}) {
      SCOPED_TRACE(std::string(lastFirstIn ? "in last first" : "in first first") +
                   (lastFirstOut ? ", out last first" : ", out at the start"));
      const double ratio = GrowthRatio(
          [&](int n) {
            TRVItemList list;
            for (int i = 0; i < 2 * n; ++i) list.AddObject(u"", &item);
            const Integer at = n / 2;
            const double seconds = SecondsOf([&] {
              for (Integer k = 0; k < n; ++k) list.InsertObject(lastFirstIn ? at : at + k, u"", &item);
              for (Integer k = 0; k < n; ++k) list.Delete(lastFirstOut ? at + n - 1 - k : at);
            });
            list.Clear();
            return seconds;
          },
          3000);
      RecordProperty(std::string("GrowthRatio") + (lastFirstIn ? "LastFirstIn" : "FirstFirstIn") +
                         (lastFirstOut ? "LastFirstOut" : "AtTheStartOut"),
                     std::to_string(ratio));
      EXPECT_LT(ratio, kLinearGrowthLimit);
    }
}

TEST(RVItemList, AStampHoldsWhileTheEntriesDo) {
  TRVTextItemInfo a(nullptr), b(nullptr);
  TRVItemList list, other;
  const uint64_t first = list.Stamp();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(list.Stamp(), first);
  EXPECT_NE(other.Stamp(), first);
  list.AddObject(u"", &a);
  const uint64_t second = list.Stamp();
  EXPECT_NE(second, first);
  EXPECT_NE(second, other.Stamp());
  EXPECT_EQ(list.Stamp(), second);
  // Changes while no stamp was asked for still give a new one.
  list.AddObject(u"", &b);
  list.Delete(1);
  const uint64_t third = list.Stamp();
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  list.Clear();
}

// Two readers that draw the stamp of a list right after a change, at the same moment (as the
// spelling worker and the main thread may), get the same stamp, the one the list keeps: what
// either finds in the list under it holds for the other. The race is narrow, so it is run many
// times, each round changing the list and letting both readers go together: the test's thread and
// one other (two threads, so that two cores run both), each spinning until both are there. With
// one core only, the two never draw at once and the test proves nothing.
TEST(RVItemList, TwoReadersDrawingTheStampAtOnceGetTheSameOne) {
  TRVTextItemInfo item(nullptr);
  TRVItemList list;
  const TPoolListEmptier emptier{list};
  constexpr int kRounds = 10000;
  // Each reader counts itself in twice a round: before drawing and after.
  std::atomic<int> arrived{0};
  auto meet = [&arrived](int count) {
    arrived.fetch_add(1, std::memory_order_acq_rel);
    // Spins a while before giving up the core, so that a reader that lost its core (other tests
    // run beside this one) does not keep the other spinning.
    for (int spins = 0; arrived.load(std::memory_order_acquire) < count; ++spins)
      if (spins > 4000) std::this_thread::yield();
  };
  // Which of the two comes first, and by how much, differs from machine to machine: over the
  // rounds each waits from 0 to 31 short steps, every pair of waits in turn.
  auto wait = [](int steps) {
    for (int i = 0; i < steps; ++i) std::atomic_signal_fence(std::memory_order_seq_cst);
  };
  std::vector<uint64_t> other(kRounds);
  std::thread reader([&] {
    for (int round = 0; round < kRounds; ++round) {
      meet(4 * round + 2);
      wait(round / 32 % 32);
      other[round] = list.Stamp();
      meet(4 * round + 4);
    }
  });
  int differed = 0;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2 == 0)
      list.AddObject(u"", &item);
    else
      list.Delete(0);
    meet(4 * round + 2);
    wait(round % 32);
    const uint64_t mine = list.Stamp();
    meet(4 * round + 4);
    if (mine != other[round] || mine != list.Stamp()) ++differed;
  }
  reader.join();
  EXPECT_EQ(differed, 0) << "rounds out of " << kRounds;
}

// ---- extra properties

TEST(RVItemExtraProps, ReadLines) {
  // Each line goes to a box item that starts with vshift 7, no hint and the tag "old".
  struct Case {
    const char* line;
    Integer vshift;
    const char16_t* hint;
    const char16_t* tag;
    const char* custom;
  } cases[] = {
      {"vshift=12", 12, u"", u"old", nullptr},
      {"vshift=x", 0, u"", u"old", nullptr},          // not a number: 0
      {"VSHIFT=3", 7, u"", u"old", "VSHIFT"},         // names are exact: a custom property
      {"no equals sign", 7, u"", u"old", nullptr},    // skipped
      {"hint=a\x01\x02" "b", 7, u"a\r\nb", u"old", nullptr},
      {"tag=t1", 7, u"", u"t1", nullptr},
      {"tag=", 7, u"", u"", nullptr},
      {"width=5", 7, u"", u"old", nullptr},           // a property this kind does not hold
      {"=5", 7, u"", u"old", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TTestBoxItem box(nullptr);
    box.VShift = 7;
    box.SetTag(u"old");
    box.ReadRVFExtraProperty(c.line, true, 0);
    EXPECT_EQ(box.VShift, c.vshift);
    EXPECT_EQ(box.Hint(), c.hint);
    EXPECT_EQ(box.Tag(), c.tag);
    if (c.custom)
      EXPECT_EQ(box.Custom, std::vector<TRVAnsiString>{c.custom});
    else
      EXPECT_TRUE(box.Custom.empty());
  }
}

TEST(RVItemExtraProps, NamesAndExIds) {
  EXPECT_EQ(RVFindRVFExtraIntPropertyName("unremovable"), rvepDeleteProtect);
  EXPECT_EQ(RVFindRVFExtraIntPropertyName("valign"), rvepVAlign);
  EXPECT_EQ(RVFindRVFExtraIntPropertyName("Valign"), rvepUnknown);
  EXPECT_EQ(RVFindRVFExtraIntPropertyName(""), rvepUnknown);
  EXPECT_EQ(RVFindRVFExtraStrPropertyName("filename"), rvespImageFileName);
  EXPECT_EQ(RVFindRVFExtraStrPropertyName("tag"), rvespTag);

  TTestBoxItem box(nullptr);
  TRVTextItemInfo text(nullptr);
  Integer v = 0;
  for (TCustomRVItemInfo* item : {static_cast<TCustomRVItemInfo*>(&box), static_cast<TCustomRVItemInfo*>(&text)}) {
    EXPECT_FALSE(item->GetExtraIntPropertyEx(23, v));
    EXPECT_FALSE(item->GetExtraIntPropertyEx(200, v));
    TRVUnicodeString s = u"x";
    EXPECT_FALSE(item->GetExtraStrPropertyEx(5, s));
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(item->SetExtraStrPropertyEx(rvespHint, u"h"));
    EXPECT_TRUE(item->GetExtraStrPropertyEx(rvespHint, s));
    EXPECT_EQ(s, u"h");
  }
  EXPECT_TRUE(box.SetExtraIntPropertyEx(rvepVShift, 4));
  EXPECT_TRUE(box.GetExtraIntPropertyEx(rvepVShift, v));
  EXPECT_EQ(v, 4);
}

TEST(RVItemExtraProps, LineWriters) {
  TRVMemoryStream s;
  RVWriteRVFExtraIntProperty(s, rvepBorderColor, -5);
  RVWriteRVFExtraStrProperty(s, rvespAlt, u"a\nb\u00e9");
  RVWriteRVFExtraNamedIntProperty(s, "percentwidth", 50);
  RVWriteRVFExtraCustomProperty(s, "dpiscalable", u"");
  EXPECT_EQ(ItemStreamBytes(s), "bordercolor=-5\r\nalt=a\x02" "b\xc3\xa9\r\npercentwidth=50\r\ndpiscalable=\r\n");
}

// Every kind the factory can make writes exactly the extra-property lines it counts: the header's
// line count depends on it.
TEST(RVItemExtraProps, EveryKindCountsTheLinesItWrites) {
  TTestKinds kinds;
  RVRegisterItemClass(-300, TTestBoxItem::StaticClass());
  std::vector<Integer> numbers{0, 5, MaxInt};
  for (Integer n = -1; n >= -400; --n) numbers.push_back(n);
  int kindsSeen = 0;
  for (Integer n : numbers) {
    auto item = RVCreateItemByStyleNo(n, nullptr);
    if (!item) continue;
    ++kindsSeen;
    for (bool withHint : {false, true}) {
      for (Integer shift : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "StyleNo " << n << " hint " << withHint << " shift " << shift);
        item->SetHint(withHint ? u"a hint" : u"");
        item->SetExtraIntProperty(rvepVShift, shift);
        TRVMemoryStream s;
        item->SaveRVFExtraProperties(s);
        EXPECT_EQ(item->GetRVFExtraPropertyCount(), CountLines(ItemStreamBytes(s)));
      }
    }
  }
  EXPECT_GE(kindsSeen, 6);
  RVUnregisterItemClass(TTestBoxItem::StaticClass());
}

// ---- text items

TEST(RVTextItem, HeaderTail) {
  struct Case {
    const char* tail;
    const char16_t* hint;
    const char* rest;
  } cases[] = {
      {"", u"", ""},
      {"\"say \"\"hi\"\"\" more", u"say \"hi\"", "more"},
      {"\"never closed", u"never closed", ""},
      {"\"line\x01\x02two\"", u"line\r\ntwo", ""},
  };
  for (const Case& c : cases) {
    TRVTextItemInfo item(nullptr);
    const char* p = c.tail;
    bool used = false;
    EXPECT_TRUE(item.ReadRVFHeaderTail(p, nullptr, true, used));
    EXPECT_EQ(item.Hint(), c.hint);
    EXPECT_STREQ(p, c.rest);
  }
}

TEST(RVTextItem, JumpsThroughTheResolvedStyle) {
  TRVStyle style;
  TTestRVData doc(&style);
  TRVTextItemInfo item(&doc);
  item.StyleNo = 4;  // "Jump 1"
  EXPECT_TRUE(item.GetBoolValueEx(rvbpJump, &style));
  EXPECT_TRUE(item.GetBoolValueEx(rvbpXORFocus, &style));
  EXPECT_FALSE(item.GetBoolValueEx(rvbpHotColdJump, &style));
  style.TextStyles()->GetItem(4)->SetHoverColor(clRed);
  EXPECT_TRUE(item.GetBoolValueEx(rvbpHotColdJump, &style));
  EXPECT_TRUE(item.GetBoolValueEx(rvbpActualPrintSize, &style));
  EXPECT_TRUE(item.GetBoolValueEx(rvbpPrintToBMPIfNoMetafiles, &style));

  item.StyleNo = MaxInt;
  item.ParaNo = 1;
  EXPECT_FALSE(item.GetBoolValueEx(rvbpJump, &style));  // no default style: style 0
  style.ParaStyles()->GetItem(1)->SetDefStyleNo(5);
  EXPECT_TRUE(item.GetBoolValueEx(rvbpJump, &style));
  EXPECT_EQ(item.GetActualTextStyleNo(&doc), 5);

  item.JumpID = 2;
  doc.FFirstJumpNo = 10;
  item.Execute(&doc);  // not formatted: nothing (and nothing to fail on)
  TTestFormattedRVData formatted(&style);
  formatted.FFirstJumpNo = 10;
  item.Execute(&formatted);
  EXPECT_EQ(formatted.Jumps, std::vector<Integer>{12});
  item.StyleNo = 0;
  item.Execute(&formatted);  // not a hyperlink
  EXPECT_EQ(formatted.Jumps.size(), 1u);

  // Hints show only with the option.
  item.SetHint(u"tip");
  formatted.AddNL(u"x", 0, 0);
  formatted.Items()->At(0)->SetHint(u"tip");
  formatted.Items()->At(0)->MouseMove({}, 0, 0, 0, &formatted);
  EXPECT_TRUE(formatted.Hints.empty());
  formatted.Opts.Include(rvoShowItemHints);
  formatted.Items()->At(0)->MouseMove({}, 0, 0, 0, &formatted);
  EXPECT_EQ(formatted.Hints, std::vector<UnicodeString>{u"tip"});
}

// ---- renumbering styles

TEST(RVItemStyles, ChangeTextAndParagraphStyles) {
  std::unique_ptr<TRVIntegerList> map(TRVIntegerList::CreateEx(6, 0));
  for (Integer i = 0; i < 6; ++i) map->Put(i, 10 + i);
  TRVIntegerList old;
  Integer index = 0;
  TRVTextItemInfo text(nullptr);
  text.StyleNo = MaxInt;
  text.ChangeTextStyles(map.get(), nullptr, &old, index);
  EXPECT_EQ(text.StyleNo, MaxInt);
  EXPECT_EQ(index, 0);
  text.StyleNo = 2;
  text.ChangeTextStyles(map.get(), nullptr, &old, index);
  EXPECT_EQ(text.StyleNo, 12);
  EXPECT_EQ(index, 1);
  // Replaying recorded numbers in order.
  Integer replay = 0;
  text.ChangeTextStyles(nullptr, &old, nullptr, replay);
  EXPECT_EQ(text.StyleNo, 2);
  text.ParaNo = 3;
  text.ChangeParagraphStyles(map.get(), nullptr, nullptr, index);
  EXPECT_EQ(text.ParaNo, 13);
  TTestBoxItem box(nullptr);
  box.ParaNo = -1;
  box.StyleNo = -10;
  index = 0;
  box.ChangeParagraphStyles(map.get(), nullptr, nullptr, index);
  box.ChangeTextStyles(map.get(), nullptr, nullptr, index);  // no associated style
  EXPECT_EQ(box.ParaNo, -1);
  EXPECT_EQ(index, 0);
}

TEST(RVItemStyles, DeleteUnusedStyles) {
  TRVStyle style;
  for (Integer i = 0; i < 6; ++i) style.TextStyles()->GetItem(i)->SetStandard(false);
  style.TextStyles()->GetItem(5)->SetNextStyleNo(4);  // a reference to a style that goes
  style.TextStyles()->GetItem(5)->SetBaseStyleNo(3);
  style.ParaStyles()->GetItem(0)->SetDefStyleNo(1);  // also goes
  TRVDeleteUnusedStylesData data(true, false, false);
  data.Init(&style);
  TRVTextItemInfo a(nullptr), b(nullptr), dflt(nullptr);
  a.StyleNo = 3;
  b.StyleNo = 5;
  dflt.StyleNo = MaxInt;
  for (TCustomRVItemInfo* i : {static_cast<TCustomRVItemInfo*>(&a), static_cast<TCustomRVItemInfo*>(&b),
                               static_cast<TCustomRVItemInfo*>(&dflt)})
    i->MarkStylesInUse(data);
  data.ConvertFlagsToShifts(&style);
  for (TCustomRVItemInfo* i : {static_cast<TCustomRVItemInfo*>(&a), static_cast<TCustomRVItemInfo*>(&b),
                               static_cast<TCustomRVItemInfo*>(&dflt)})
    i->UpdateStyles(data);
  ASSERT_EQ(style.TextStyles()->Count(), 2);
  EXPECT_EQ(a.StyleNo, 0);
  EXPECT_EQ(b.StyleNo, 1);
  EXPECT_EQ(dflt.StyleNo, MaxInt);
  EXPECT_EQ(style.TextStyles()->GetItem(1)->BaseStyleNo(), 0);
  EXPECT_EQ(style.TextStyles()->GetItem(1)->NextStyleNo(), -1);
  EXPECT_EQ(style.ParaStyles()->GetItem(0)->DefStyleNo(), -1);
}

}  // namespace
