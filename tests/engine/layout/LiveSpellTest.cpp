// Live spelling: the words the worker finds, the marks it leaves through the main thread (also in
// the documents of an item that owns two), the repaint of both halves of a wrapped word, the pause
// after edits, going back to the word an edit touched, and a worker that keeps checking while the
// main thread edits, deletes items and paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVStyle.h"
#include "RVThread.h"
#include "RVUni.h"

namespace {

using Clock = std::chrono::steady_clock;

// The viewer of the worker: its root document and a spelling check that rejects the words of Bad,
// recording every word it is asked about.
class TSpellViewer : public IRVWordEnumViewer {
 public:
  explicit TSpellViewer(TCustomRVFormattedData* ARoot) : Root(ARoot) {}
  TCustomRVFormattedData* GetLiveSpellingRVData() override { return Root; }
  bool IsAssignedSpellingCheck() override { return true; }
  void DoSpellingCheck(const TRVUnicodeString& AWord, Integer, bool& Misspelled) override {
    std::lock_guard<std::mutex> g(M);
    Asked.push_back(AWord);
    Misspelled = Bad.count(AWord) > 0;
  }
  std::vector<TRVUnicodeString> TakeAsked() {
    std::lock_guard<std::mutex> g(M);
    return std::exchange(Asked, {});
  }
  size_t AskedCount() {
    std::lock_guard<std::mutex> g(M);
    return Asked.size();
  }
  TCustomRVFormattedData* Root;
  std::mutex M;
  std::vector<TRVUnicodeString> Asked;
  std::set<TRVUnicodeString> Bad{u"teh"};
};

// Which of an item's two documents a position is in.
class TTwoDocPlace : public TRVStoreSubRVData {
 public:
  explicit TTwoDocPlace(Integer AIndex) : Index(AIndex) {}
  std::unique_ptr<TRVStoreSubRVData> Duplicate() const override { return std::make_unique<TTwoDocPlace>(Index); }
  Integer Compare(const TRVStoreSubRVData* Other) const override {
    return Index - static_cast<const TTwoDocPlace*>(Other)->Index;
  }
  Integer Index;
};

class TTwoDocItem;

// A document of an item, as a table cell is: it reaches its parent through the item.
class TSubDoc : public TTestFormattedData {
 public:
  TSubDoc(TRVStyle* style, TTwoDocItem* owner, Integer index) : TTestFormattedData(style), Owner(owner), Index(index) {}
  TCustomRVData* GetParentData() override;
  TCustomRVData* GetAbsoluteParentData() override { return GetParentData(); }
  TCustomRVData* GetRootData() override { return GetParentData()->GetRootData(); }
  TCustomRVData* GetAbsoluteRootData() override { return GetParentData()->GetAbsoluteRootData(); }
  void GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) override;
  TTwoDocItem* Owner;
  Integer Index;
};

// An item that owns two documents, walked through GetSubRVData as tables walk their cells.
class TTwoDocItem : public TCustomRVItemInfo {
 public:
  TTwoDocItem(TCustomRVData* parent, TRVStyle* style) : TCustomRVItemInfo(parent), Parent(parent) {
    StyleNo = -100;
    Docs[0] = std::make_unique<TSubDoc>(style, this, 0);
    Docs[1] = std::make_unique<TSubDoc>(style, this, 1);
  }
  TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& StoreState, TRVSubRVDataPos Position,
                              TCustomRVData* CurRVData) override {
    Integer i = -1;
    switch (Position) {
      case rvdFirst: i = 0; break;
      case rvdLast: i = 1; break;
      case rvdNext: i = CurRVData == Docs[0].get() ? 1 : -1; break;
      case rvdPrev: i = CurRVData == Docs[1].get() ? 0 : -1; break;
      default: break;
    }
    if (i < 0) {
      StoreState.reset();
      return nullptr;
    }
    StoreState = std::make_unique<TTwoDocPlace>(i);
    return Docs[i].get();
  }
  TCustomRVData* Parent;
  std::unique_ptr<TSubDoc> Docs[2];
};

TCustomRVData* TSubDoc::GetParentData() { return Owner->Parent; }

void TSubDoc::GetParentInfo(Integer& ParentItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) {
  ParentItemNo = Owner->Parent->GetItemNo(Owner);
  Location = std::make_unique<TTwoDocPlace>(Index);
}

// The offsets of the misspelling marks of an item, each once.
std::set<Integer> Marks(TCustomRVItemInfo* item) {
  std::set<Integer> marks;
  if (TRVWordPainterList* list = item->WordPaintList()) {
    for (const auto& p : *list) EXPECT_TRUE(marks.insert(p->StartOffs).second) << "a word marked twice";
  }
  return marks;
}

// The offsets of the words "teh" of a text: words run between delimiters and "&", apostrophes
// around a word are not part of it.
std::set<Integer> TehOffsets(const TRVUnicodeString& text, TCustomRVData* data) {
  auto separates = [&](Char c) { return data->IsDelimiterW(c) || c == u'&'; };
  std::set<Integer> offs;
  const Integer n = static_cast<Integer>(text.size());
  Integer i = 0;
  while (i < n) {
    while (i < n && (separates(text[i]) || RVIsApostrophe(text[i]))) ++i;
    if (i >= n) break;
    Integer end = i + 1;
    while (end < n && !separates(text[end]) &&
           !(RVIsApostrophe(text[end]) && (end + 1 == n || separates(text[end + 1]))))
      ++end;
    if (text.compare(i, end - i, u"teh") == 0) offs.insert(i + 1);
    i = end;
  }
  return offs;
}

// Types Text into the item at Pos (1-based) as the editor does: the marks follow the text, and
// the item, whose text changed, is no longer checked.
void Type(TCustomRVItemInfo* item, Integer pos, const TRVUnicodeString& text, TCustomRVData* data) {
  for (Char c : text) {
    item->AdjustWordPaintersOnInsert(pos, item->ItemText, c, data);
    item->ItemText.insert(static_cast<size_t>(pos - 1), 1, c);
    ++pos;
  }
  item->SetItemState(item->ItemState() - rvisSpellChecked);
}

class LiveSpellTest : public ::testing::Test {
 protected:
  LiveSpellTest() : doc(&style), viewer(&doc) {}
  ~LiveSpellTest() override {
    if (thread) {
      thread->Finish();
      thread.reset();
    }
  }

  void Start() {
    thread = std::make_unique<TRVWordEnumThread>();
    thread->Reset(&viewer);
    thread->DoContinueCheck();
  }

  // Serves the worker until it has walked the whole document and paused itself.
  bool WaitIdle(int seconds = 20) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      CheckSynchronize(2);
      if (thread->Suspended() && thread->GetWorkingStatus() == 0) return true;
    }
    return false;
  }

  std::vector<TRVUnicodeString> WordsOf(const TRVUnicodeString& text) {
    doc.Clear();
    doc.AddNL(text, 0, 0);
    Start();
    EXPECT_TRUE(WaitIdle());
    thread->Finish();
    thread.reset();
    return viewer.TakeAsked();
  }

  TRVStyle style;
  TTestFormattedData doc;
  TSpellViewer viewer;
  std::unique_ptr<TRVWordEnumThread> thread;
};

TEST_F(LiveSpellTest, WordRules) {
  const struct {
    const char16_t* Text;
    bool Apostrophes;
    std::vector<TRVUnicodeString> Words;
  } cases[] = {
      {u"rock&roll", true, {u"rock", u"roll"}},
      {u"don't", true, {u"don't"}},
      {u"'x'", true, {u"x"}},
      {u"don\u2019t", true, {u"don\u2019t"}},
      {u"dogs' tails", true, {u"dogs", u"tails"}},
      {u"'x'", false, {u"'x'"}},
      {u"don\u2019t", false, {u"don", u"t"}},
      {u"  two  words. ", true, {u"two", u"words"}},
      {u"", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)) +
                 (c.Apostrophes ? "" : " (apostrophes separate)"));
    RVApostropheInWords = c.Apostrophes;
    EXPECT_EQ(WordsOf(c.Text), c.Words);
  }
  RVApostropheInWords = true;
}

TEST_F(LiveSpellTest, SymbolTextAndAddressesAreNeverChecked) {
  const Integer symbol = style.AddTextStyle();
  style.TextStyles()->GetItem(symbol)->SetCharset(SYMBOL_CHARSET);
  const Integer link = style.AddTextStyle();
  style.TextStyles()->GetItem(link)->SetJump(true);
  doc.AddNL(u"teh symbol", symbol, 0);
  doc.AddNL(u"http://teh.example.com", link, 0);
  doc.AddNL(u"teh@example.com", link, 0);
  doc.AddNL(u"teh link", link, 0);
  // Marks left from before go too.
  doc.GetItem(0)->AddMisspelling(1, 3);
  Start();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(viewer.TakeAsked(), (std::vector<TRVUnicodeString>{u"teh", u"link"}));
  EXPECT_TRUE(Marks(doc.GetItem(0)).empty());
  EXPECT_TRUE(Marks(doc.GetItem(1)).empty());
  EXPECT_EQ(Marks(doc.GetItem(3)), (std::set<Integer>{1}));
  for (Integer i = 0; i < doc.ItemCount(); ++i) EXPECT_TRUE(doc.GetItem(i)->ItemState().Contains(rvisSpellChecked));
}

TEST_F(LiveSpellTest, MarksMisspelledWordsAlsoInTheDocumentsOfAnItem) {
  doc.AddNL(u"a teh b", 0, 0);
  auto owned = std::make_unique<TTwoDocItem>(&doc, &style);
  TTwoDocItem* item = owned.get();
  item->Docs[0]->AddNL(u"teh first", 0, 0);
  item->Docs[1]->AddNL(u"second teh teh", 0, 0);
  doc.AddItem(u"", std::move(owned));
  doc.AddNL(u"after teh", 0, 0);
  doc.FormatNow();
  Start();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Marks(doc.GetItem(0)), (std::set<Integer>{3}));
  EXPECT_EQ(Marks(item->Docs[0]->GetItem(0)), (std::set<Integer>{1}));
  EXPECT_EQ(Marks(item->Docs[1]->GetItem(0)), (std::set<Integer>{8, 12}));
  EXPECT_EQ(Marks(doc.GetItem(2)), (std::set<Integer>{7}));
  // Root, first document, second document, then back in the root after the item.
  EXPECT_EQ(viewer.TakeAsked(), (std::vector<TRVUnicodeString>{u"a", u"teh", u"b", u"teh", u"first", u"second", u"teh",
                                                               u"teh", u"after", u"teh"}));
  // A finished check that goes on finds nothing new to ask.
  thread->DoContinueCheck();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(viewer.TakeAsked().empty());
}

TEST_F(LiveSpellTest, BothHalvesOfAWrappedWordAreRepainted) {
  TRecordingHost host;
  doc.Host = &host;
  const TRVUnicodeString longWord(60, u'w');
  viewer.Bad.insert(longWord);
  doc.AddNL(u"ok " + longWord, 0, 0);
  doc.ClientWidth = 120;
  doc.FormatNow();
  Integer first = -1, last = -1, offs = 0;
  doc.Item2DrawItem(0, 4, first, offs, rvdpStrict);
  doc.Item2DrawItem(0, 64, last, offs, rvdpStrict);
  ASSERT_GE(last, first + 1) << "the word must be cut by a wrap";
  Start();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Marks(doc.GetItem(0)), (std::set<Integer>{4}));
  ASSERT_EQ(static_cast<Integer>(host.Rects.size()), last - first + 1);
  EXPECT_EQ(host.LiveSpelling, std::vector<bool>(host.Rects.size(), true));
  for (Integer d = first; d <= last; ++d) {
    const TRVDrawLineInfo* di = doc.DrawItems[d];
    EXPECT_EQ(host.Rects[d - first], TRect(di->Left - 3, di->Top - 3, di->Left + di->Width + 3, di->Top + di->Height + 3));
  }
  doc.Host = nullptr;
}

TEST_F(LiveSpellTest, EditsKeepTheWorkerPausedUntil50msPassWithoutOne) {
  for (int i = 0; i < 40; ++i) doc.AddNL(u"word teh other words here", 0, 0);
  Start();
  ASSERT_TRUE(WaitIdle());
  viewer.TakeAsked();
  // An edit of the first item every 20 ms: the worker waits.
  const auto editsEnd = Clock::now() + std::chrono::milliseconds(300);
  auto lastEdit = Clock::now();
  while (Clock::now() < editsEnd) {
    thread->Stop(false, false);
    thread->LaterSetBackTo(&doc, 0, 1);
    thread->ContinueCheck();
    lastEdit = Clock::now();
    const auto next = Clock::now() + std::chrono::milliseconds(20);
    while (Clock::now() < next) CheckSynchronize(2);
    EXPECT_EQ(viewer.AskedCount(), 0u);
  }
  // Then it goes on by itself.
  ASSERT_TRUE(WaitIdle());
  EXPECT_GE(Clock::now() - lastEdit, std::chrono::milliseconds(50));
  EXPECT_FALSE(viewer.TakeAsked().empty());
}

TEST_F(LiveSpellTest, TheWordAnEditTouchesIsCheckedAgain) {
  doc.AddNL(u"hello the world", 0, 0);
  doc.AddNL(u"next line", 0, 0);
  Start();
  ASSERT_TRUE(WaitIdle());
  viewer.TakeAsked();
  EXPECT_TRUE(Marks(doc.GetItem(0)).empty());
  // Two letters of "the" swap places, as typing does it.
  thread->Stop(false, false);
  doc.GetItem(0)->ItemText = u"hello teh world";
  thread->LaterSetBackTo(&doc, 0, 9);
  thread->ContinueCheck();
  ASSERT_TRUE(WaitIdle());
  const auto asked = viewer.TakeAsked();
  EXPECT_EQ(asked, (std::vector<TRVUnicodeString>{u"teh", u"world"}));
  EXPECT_EQ(Marks(doc.GetItem(0)), (std::set<Integer>{7}));
  // An edit at the start of an item checks the item anew.
  thread->Stop(false, false);
  doc.GetItem(1)->ItemText = u"teh line";
  doc.GetItem(1)->ClearWordPainters(1);
  thread->LaterSetBackTo(&doc, 1, 1);
  thread->ContinueCheck();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(viewer.TakeAsked(), (std::vector<TRVUnicodeString>{u"teh", u"line"}));
  EXPECT_EQ(Marks(doc.GetItem(1)), (std::set<Integer>{1}));
}

TEST_F(LiveSpellTest, StopResetAndFinish) {
  doc.AddNL(u"teh one", 0, 0);
  doc.AddNL(u"two teh", 0, 0);
  Start();
  ASSERT_TRUE(WaitIdle());
  // Checked items lie at or before the worker, which stands at the end.
  EXPECT_TRUE(thread->IsChecked(&doc, 1));
  // Stop with ResetNexts forgets the pending position.
  thread->Stop(false, true);
  thread->LaterSetBackTo(&doc, 1, 3);
  thread->Stop(true, true);
  EXPECT_EQ(thread->NextRVData, nullptr);
  EXPECT_EQ(thread->NextItemNo, -1);
  // Starting again from the top, after the marks were cleared, finds them again.
  for (Integer i = 0; i < doc.ItemCount(); ++i) doc.GetItem(i)->ClearLiveSpellingResult();
  thread->Reset(&viewer);
  EXPECT_FALSE(thread->IsChecked(&doc, 1));
  thread->DoContinueCheck();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Marks(doc.GetItem(0)), (std::set<Integer>{1}));
  EXPECT_EQ(Marks(doc.GetItem(1)), (std::set<Integer>{5}));
  // A finished worker: Stop does nothing.
  thread->Finish();
  thread->WaitFor();
  EXPECT_EQ(thread->GetWorkingStatus(), 3);
  thread->Stop(true, true);
  EXPECT_EQ(thread->GetWorkingStatus(), 3);
  EXPECT_TRUE(thread->Finished());
}

TEST_F(LiveSpellTest, FreeingTheWorkerWhileItWaitsForTheMainThread) {
  for (int i = 0; i < 200; ++i) doc.AddNL(u"teh teh teh teh", 0, 0);
  Start();
  // Without serving it, the worker soon waits in a synchronized call.
  Sleep(30);
  thread->Finish();
  thread.reset();
  SUCCEED();
}

// A misspelling reported for a word that is no longer there is dropped.
class TExposedThread : public TRVWordEnumThread {
 public:
  using TRVWordEnumThread::AddMisspellingSync;
};

TEST_F(LiveSpellTest, AMisspellingOfAChangedItemIsDropped) {
  doc.AddNL(u"one teh", 0, 0);
  doc.AddNL(u"two", 0, 0);
  TExposedThread t;
  t.WordOffs = 5;
  t.WordLen = 3;
  TCustomRVItemInfo* item = doc.GetItem(0);
  t.AddMisspellingSync(&doc, 1, item, u"teh");  // another item at that index
  item->ItemText = u"one the";
  t.AddMisspellingSync(&doc, 0, item, u"teh");  // the word changed
  t.WordOffs = 7;
  t.AddMisspellingSync(&doc, 0, item, u"teh");  // beyond the text
  EXPECT_TRUE(Marks(item).empty());
  item->ItemText = u"one teh";
  t.WordOffs = 5;
  t.AddMisspellingSync(&doc, 0, item, u"teh");
  EXPECT_EQ(Marks(item), (std::set<Integer>{5}));
}

// The main thread edits as the editor does (stop, change, set back, continue) while the worker
// checks a large document; at the end every mark stands on a "teh" and every "teh" has one.
TEST_F(LiveSpellTest, WorkerKeepsUpWithEdits) {
  std::mt19937 rng(12345);
  const TRVUnicodeString words[] = {u"teh", u"the", u"cat", u"dog's", u"a&b", u"teh'", u"tehx", u"x"};
  auto randomText = [&] {
    TRVUnicodeString s;
    const int n = 1 + rng() % 8;
    for (int i = 0; i < n; ++i) s += (i ? u" " : u"") + words[rng() % std::size(words)];
    return s;
  };
  for (int i = 0; i < 600; ++i) {
    if (i % 150 == 75) {
      auto item = std::make_unique<TTwoDocItem>(&doc, &style);
      for (auto& sub : item->Docs)
        for (int k = 0; k < 5; ++k) sub->AddNL(randomText(), 0, 0);
      doc.AddItem(u"", std::move(item));
    } else {
      doc.AddNL(randomText(), 0, i % 3 ? -1 : 0);
    }
  }
  doc.ClientWidth = 400;
  doc.FormatNow();
  Start();
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(400, 200);
  for (int edit = 0; edit < 60; ++edit) {
    thread->Stop(false, rng() % 2 == 0);
    const Integer n = doc.ItemCount();
    Integer itemNo = rng() % n;
    switch (rng() % 4) {
      case 0:
      case 1: {  // typing a word into a text item
        TCustomRVItemInfo* item = doc.GetItem(itemNo);
        if (item->StyleNo < 0) break;
        const Integer at = 1 + rng() % (item->ItemText.size() + 1);
        Type(item, at, rng() % 2 ? u" teh" : u"e", &doc);
        thread->LaterSetBackTo(&doc, itemNo, at);
        break;
      }
      case 2: {  // deleting an item (with its documents)
        TCustomRVItemInfo* item = doc.GetItem(itemNo);
        if (itemNo == 0 || n < 10) break;
        if (auto* two = dynamic_cast<TTwoDocItem*>(item))
          for (auto& sub : two->Docs) thread->RemoveRVData(sub.get());
        doc.DeleteItems(itemNo, 1);
        thread->LaterSetBackTo(&doc, itemNo - 1, 1);
        break;
      }
      default: {  // typing inside a document of an item
        for (Integer i = 0; i < doc.ItemCount(); ++i) {
          auto* two = dynamic_cast<TTwoDocItem*>(doc.GetItem((itemNo + i) % doc.ItemCount()));
          if (!two) continue;
          TSubDoc* sub = two->Docs[rng() % 2].get();
          TCustomRVItemInfo* item = sub->GetItem(rng() % sub->ItemCount());
          Type(item, 1, u"teh ", sub);
          thread->LaterSetBackTo(sub, sub->GetItemNo(item), 1);
          break;
        }
      }
    }
    doc.FormatNow();
    if (rng() % 3 == 0)
      thread->ContinueCheck();
    else {
      thread->ContinueCheckWithoutResuming();
      thread->DoContinueCheck();
    }
    // Let the worker run for a while, painting as a viewer would.
    const auto until = Clock::now() + std::chrono::milliseconds(rng() % 60);
    while (Clock::now() < until) {
      CheckSynchronize(2);
      doc.PaintTo(bmp.Canvas(), TRect(0, 0, 400, 200), false, false, false, false, true, 0, 0, 0,
                  doc.DrawItems.Count() - 1, nullptr, nullptr, false);
    }
  }
  ASSERT_TRUE(WaitIdle(60));
  size_t marks = 0;
  auto checkData = [&](TCustomRVData* data) {
    for (Integer i = 0; i < data->ItemCount(); ++i) {
      TCustomRVItemInfo* item = data->GetItem(i);
      if (item->StyleNo < 0) continue;
      const auto expected = TehOffsets(item->ItemText, data);
      EXPECT_EQ(Marks(item), expected) << "item " << i;
      marks += expected.size();
    }
  };
  checkData(&doc);
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* two = dynamic_cast<TTwoDocItem*>(doc.GetItem(i)))
      for (auto& sub : two->Docs) checkData(sub.get());
  EXPECT_GT(marks, 100u);
}

}  // namespace
