// Style templates found by name and id, ids drawn when first asked for, and parent links made
// after loading, each checked against a plain walk over the templates in index order (kept
// here, apart from the collection): the same templates, ids and links come out, and the same
// random numbers are drawn, whatever was changed in the collection before.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "IniFiles.h"
#include "RVErrors.h"
#include "RVClasses.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"
#include "System.h"

namespace {

// The walks the collection stands for: a template without an id draws one and asks the others
// for theirs in index order (each without one drawing its own first), up to the first with the
// same id; a search by id asks them in index order up to the first with it.
struct TSTWalkModel {
  std::vector<TRVStyleTemplateId> Ids;  // 0 or below: none yet

  TRVStyleTemplateId Id(size_t k) {
    if (Ids[k] > 0) return Ids[k];
    for (;;) {
      TRVStyleTemplateId id = Random(2147483647);
      if (id == 0) id = 1;
      Ids[k] = id;
      bool taken = false;
      for (size_t i = 0; i < Ids.size() && !taken; ++i) taken = i != k && Id(i) == id;
      if (!taken) return id;
      Ids[k] = 0;
    }
  }
  Integer Find(TRVStyleTemplateId id) {
    if (id <= 0) return -1;
    for (size_t i = 0; i < Ids.size(); ++i)
      if (Id(i) == id) return static_cast<Integer>(i);
    return -1;
  }
};

// Templates named "T<i>" with the given ids (0 or below: none), as a style file gives them.
void STLoadWithIds(TRVStyleTemplateCollection* c, const std::vector<TRVStyleTemplateId>& ids) {
  TMemIniFile ini(u"");
  ini.WriteInteger(u"S", u"STItemCount", static_cast<Integer>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) {
    const UnicodeString n = IntToStr(static_cast<Integer>(i));
    ini.WriteString(u"S", u"STName" + n, u"T" + n);
    if (ids[i] > 0) ini.WriteInteger(u"S", u"STId" + n, ids[i]);
  }
  c->LoadFromINI(&ini, u"S");
}

TRVStyleTemplateId STDraw() {
  TRVStyleTemplateId id = Random(2147483647);
  return id == 0 ? 1 : id;
}

TEST(RVStyleTemplateSearch, IdsAreDrawnAsTheWalkInIndexOrderDrawsThem) {
  std::mt19937 rng(4711);
  const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int n = 1 + pick(24);
    const Cardinal seed = 9000 + static_cast<Cardinal>(round);
    // The ids the next draws give: templates that hold one of them make a draw taken, so that it
    // is drawn again (in whatever walk it happens).
    RandSeed(seed);
    std::vector<TRVStyleTemplateId> upcoming;
    for (int k = 0; k < 3 * n; ++k) upcoming.push_back(STDraw());
    std::vector<TRVStyleTemplateId> ids;
    for (int i = 0; i < n; ++i) {
      switch (pick(5)) {
        case 0:
        case 1: ids.push_back(-1); break;
        case 2: ids.push_back(upcoming[static_cast<size_t>(pick(3 * n))]); break;
        case 3: ids.push_back(i > 0 ? ids[static_cast<size_t>(pick(i))] : 5); break;  // shared (damaged)
        default: ids.push_back(100 + i); break;
      }
    }
    // Requests: ids of the next draws, held ids, ids none has, and single templates' ids.
    std::vector<std::pair<bool, TRVStyleTemplateId>> requests;
    for (int r = 0; r < 4; ++r) {
      switch (pick(4)) {
        case 0: requests.push_back({true, upcoming[static_cast<size_t>(pick(3 * n))]}); break;
        case 1: requests.push_back({true, ids[static_cast<size_t>(pick(n))]}); break;
        case 2: requests.push_back({true, 77}); break;
        default: requests.push_back({false, pick(n)}); break;
      }
    }

    TRVStyle sheet;
    TRVStyleTemplateCollection* c = sheet.StyleTemplates();
    STLoadWithIds(c, ids);
    ASSERT_EQ(c->Count(), n);
    // A template renamed and one moved before the walks: the index follows the one and is made
    // again after the other.
    TRVStyleTemplate* renamed = c->GetItem(pick(n));
    renamed->SetName(renamed->Name() + u"r");
    if (n > 2 && pick(2)) c->GetItem(n - 1)->SetIndex(pick(n - 1));
    TSTWalkModel model;
    for (Integer i = 0; i < n; ++i) {
      UnicodeString loaded = c->GetItem(i)->Name().substr(1);
      if (!loaded.empty() && loaded.back() == u'r') loaded.pop_back();
      model.Ids.push_back(ids[static_cast<size_t>(StrToInt(loaded))]);
    }

    RandSeed(seed);
    std::vector<Integer> found;
    for (const auto& [byId, value] : requests)
      found.push_back(byId ? c->FindById(value) : c->GetItem(value)->Id());
    std::vector<TRVStyleTemplateId> got;
    for (Integer i = 0; i < n; ++i) got.push_back(c->GetItem(i)->Id());
    const Integer nextDraw = Random(1000000);

    RandSeed(seed);
    std::vector<Integer> want;
    for (const auto& [byId, value] : requests)
      want.push_back(byId ? model.Find(value) : model.Id(static_cast<size_t>(value)));
    for (size_t i = 0; i < model.Ids.size(); ++i) model.Id(i);
    EXPECT_EQ(found, want);
    EXPECT_EQ(got, model.Ids);
    EXPECT_EQ(nextDraw, Random(1000000)) << "as many numbers drawn";
  }
}

// Runs Body on a thread of its own with a small stack (a thread of a host program may have no
// more).
void STRunWithSmallStack(const std::function<void()>& Body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto* body = new std::function<void()>(Body);
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(p));
                  (*f)();
                  return nullptr;
                },
                body),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(RVStyleTemplateSearch, ManyTemplatesWithoutIdsDrawTheirIdsWithoutDeepCalls) {
  // A style sheet of many styles read as templates has none with an id; the first asked for
  // its id makes each of the others draw one in turn, each while the one before waits: that
  // must not take a call for each template (20,000 nested calls overflow a small stack).
  constexpr Integer n = 20000;
  TRVStyleTemplateCollection c(nullptr);
  for (Integer i = 0; i < n; ++i) c.Add();
  Integer found = -2;
  STRunWithSmallStack([&] { found = c.FindById(12345); });
  EXPECT_EQ(found, -1);
  std::vector<TRVStyleTemplateId> ids;
  for (Integer i = 0; i < n; ++i) ids.push_back(c.GetItem(i)->Id());
  std::sort(ids.begin(), ids.end());
  EXPECT_GT(ids.front(), 0);
  EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end()) << "ids are unique";
}

// The first template of each name and id after any change, as a walk finds it.
void STExpectSearchesAsWalks(TRVStyleTemplateCollection* c, const std::vector<UnicodeString>& Names) {
  for (Integer i = 0; i < c->Count(); ++i) c->GetItem(i)->Id();
  for (const UnicodeString& name : Names) {
    Integer want = -1;
    for (Integer i = 0; i < c->Count() && want < 0; ++i)
      if (c->GetItem(i)->Name() == name) want = i;
    EXPECT_EQ(c->FindByName(name), want) << UnicodeToUTF8(name);
  }
  for (Integer k = 0; k < c->Count(); ++k) {
    const TRVStyleTemplateId id = c->GetItem(k)->Id();
    Integer want = -1;
    for (Integer i = 0; i < c->Count() && want < 0; ++i)
      if (c->GetItem(i)->Id() == id) want = i;
    EXPECT_EQ(c->FindById(id), want);
    EXPECT_EQ(c->FindItemById(id), c->GetItem(want));
  }
  EXPECT_EQ(c->FindById(3), -1);
  // A generated name is one that no other template has.
  for (Integer i = 0; i < c->Count(); ++i) {
    const UnicodeString name = c->GetUniqueName(c->GetItem(i));
    for (Integer j = 0; j < c->Count(); ++j) {
      if (j == i) continue;
      EXPECT_NE(c->GetItem(j)->Name(), name);
    }
  }
}

TEST(RVStyleTemplateSearch, SearchesFollowEveryChangeOfTheCollection) {
  std::mt19937 rng(1601);
  const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<UnicodeString> names = {u"Normal", u"A", u"B", u"a", u"Style 1", u"Style 2", u"", u"C_"};
  TRVStyle sheet, other;
  TRVStyleTemplateCollection* c = sheet.StyleTemplates();
  TRVStyleTemplateCollection* o = other.StyleTemplates();
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    const Integer count = c->Count();
    switch (pick(16)) {
      case 0:
      case 1: c->Add(); break;
      case 2: c->Insert(pick(count + 1)); break;
      case 3:
        if (count > 0) c->Delete(pick(count));
        break;
      case 4:
        if (count > 1) c->Exchange(pick(count), pick(count));
        break;
      case 5:
        if (count > 1) c->GetItem(pick(count))->SetIndex(pick(count));
        break;
      case 6:
      case 7:
      case 8:
        if (count > 0) c->GetItem(pick(count))->SetName(names[static_cast<size_t>(pick(8))]);
        break;
      case 9:
        if (pick(6) == 0) c->Clear();
        break;
      case 10:
        // Moved out to another collection (unlinked first: links do not cross collections), or
        // one moved in from there.
        if (count > 0 && pick(2)) {
          TRVStyleTemplate* t = c->GetItem(pick(count));
          for (Integer i = 0; i < count; ++i) {
            TRVStyleTemplate* u = c->GetItem(i);
            if (u->Parent() == t) u->SetParentId(-1);
            if (u->Next() == t) u->SetNextId(-1);
          }
          t->SetParentId(-1);
          t->SetNextId(-1);
          t->SetCollection(o);
        } else if (o->Count() > 0) {
          TRVStyleTemplate* t = o->GetItem(o->Count() - 1);
          for (Integer i = 0; i < o->Count(); ++i) {
            TRVStyleTemplate* u = o->GetItem(i);
            if (u->Parent() == t) u->SetParentId(-1);
            if (u->Next() == t) u->SetNextId(-1);
          }
          t->SetParentId(-1);
          t->SetNextId(-1);
          t->SetCollection(c);
        }
        break;
      case 11: {
        TRVIntegerList map;
        c->MergeWith(o, &map);
        break;
      }
      case 12:
        if (pick(4) == 0) c->Sort();
        break;
      case 13:
        if (pick(4) == 0) {
          // Into a copy and back, with the ids or with new ones.
          TRVStyle copy;
          copy.StyleTemplates()->AssignStyleTemplates(c, true);
          c->AssignStyleTemplates(copy.StyleTemplates(), pick(2) == 0);
        }
        break;
      case 14:
        if (pick(4) == 0) STLoadWithIds(c, {-1, 40, 41, 40, -1});
        break;
      default:
        if (count > 1) {
          TRVStyleTemplate* t = c->GetItem(pick(count));
          try {
            t->SetParentId(pick(3) ? -1 : c->GetItem(pick(count))->Id());
          } catch (const EVazeVedaError&) {
            // A parent that would close a circle or is of the wrong kind.
          }
          t->SetNextId(c->GetItem(pick(count))->Id());
        }
        break;
    }
    STExpectSearchesAsWalks(c, names);
    if (HasFailure()) return;
  }
}

// The parent links that loading makes, a circle (from a damaged file) cut at its first
// template in index order, as walking up from each template in turn cuts it.
TEST(RVStyleTemplateSearch, LinksAfterLoadingCutEachCircleAtItsFirstTemplate) {
  std::mt19937 rng(8080);
  const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int n = 1 + pick(14);
    // Not owned by a sheet: links are only stored until UpdateReferences.
    TRVStyleTemplateCollection c(nullptr);
    for (int i = 0; i < n; ++i) c.Add();
    std::vector<int> parent(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const int p = pick(n + 2) - 2;  // -2: an id none has, -1: none
      parent[static_cast<size_t>(i)] = p;
      c.GetItem(i)->SetParentId(p == -2 ? 99 : p == -1 ? -1 : c.GetItem(p)->Id());
      c.GetItem(i)->SetNextId(c.GetItem(pick(n))->Id());
    }
    // The walk: each template in index order goes up its chain for at most n steps and cuts its
    // own link when it comes back to itself.
    std::vector<int> want = parent;
    for (int& p : want)
      if (p == -2) p = -1;
    for (int t = 0; t < n; ++t) {
      int p = want[static_cast<size_t>(t)];
      for (int steps = 0; p >= 0 && p != t && steps < n; ++steps) p = want[static_cast<size_t>(p)];
      if (p == t) want[static_cast<size_t>(t)] = -1;
    }
    c.UpdateReferences();
    for (int i = 0; i < n; ++i) {
      const TRVStyleTemplate* t = c.GetItem(i);
      const int w = want[static_cast<size_t>(i)];
      EXPECT_EQ(t->Parent(), w >= 0 ? c.GetItem(w) : nullptr) << i;
      if (w >= 0) {
        EXPECT_EQ(t->ParentId(), c.GetItem(w)->Id()) << i;
      } else if (parent[static_cast<size_t>(i)] >= 0) {
        EXPECT_EQ(t->ParentId(), -1) << i;
      }
      std::vector<const TRVStyleTemplate*> children;
      for (int j = 0; j < n; ++j)
        if (want[static_cast<size_t>(j)] == i) children.push_back(c.GetItem(j));
      EXPECT_EQ(std::vector<const TRVStyleTemplate*>(t->Children().begin(), t->Children().end()), children) << i;
    }
  }
}

TEST(RVStyleTemplateSearch, ClearingDropsTheLinksOfTemplatesLinkedEitherWay) {
  // Parents and next templates after and before each other, freed the last first: none may be
  // reached through a link once it is gone (the sanitizers check the reads).
  TRVStyle sheet;
  TRVStyleTemplateCollection* c = sheet.StyleTemplates();
  for (int round = 0; round < 3; ++round) {
    for (Integer i = 0; i < 30; ++i) c->Add();
    for (Integer i = 0; i < 30; ++i) {
      TRVStyleTemplate* t = c->GetItem(i);
      if (i % 3 != 0) t->SetParentId(c->GetItem(i % 2 ? 0 : 29 - i / 2)->Id());
      t->SetNextId(c->GetItem(29 - i)->Id());
    }
    c->GetItem(7)->SetName(u"Normal");
    EXPECT_EQ(c->NormalStyleTemplate(), c->GetItem(7));
    c->Clear();
    EXPECT_EQ(c->Count(), 0);
    EXPECT_EQ(c->NormalStyleTemplate(), nullptr);
    EXPECT_EQ(c->FindByName(u"Normal"), -1);
    EXPECT_EQ(c->Add()->Name(), u"Style 1");
    c->Clear();
  }
}

}  // namespace
