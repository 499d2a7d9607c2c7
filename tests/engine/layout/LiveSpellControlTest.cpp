// The viewer starting, restarting and clearing live spelling, and dropping a word's marks.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVItem.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVThread.h"
#include "Threads.h"
#include "VazeVeda.h"
#include "ViewerOnForm.h"

namespace {

// Drives a viewer's live spelling through start, restart and clear, and reads the outcome from the
// marks on its items. Setup formats two items that each contain "bad", so a finished run with the
// handler from MarkBad leaves both marked. Checking runs on a worker thread, so a test waits for
// it to go idle before reading what it marked.
class LiveSpellControlTest : public ViewerOnFormTest {
 protected:
  void SetUp() override {
    MakeViewer(300, 200);
    V->RVData->AddNL(u"a bad word", 0, 0);
    V->RVData->AddNL(u"and more bad ones", 0, 0);
    V->Format();
  }
  // An item with no marks must have no list at all, so dropping its last mark has to drop the list
  // too.
  bool Marked(Integer ItemNo) { return V->RVData->GetItem(ItemNo)->WordPaintList() != nullptr; }
  void MarkBad() {
    V->FOnSpellingCheck = [](TObject*, const TRVUnicodeString& w, Integer, bool& misspelled) {
      misspelled = w == u"bad";
    };
  }

};

TEST_F(LiveSpellControlTest, StartsOnlyForARootWithAHandlerAndAStyleSheet) {
  V->StartLiveSpelling();
  EXPECT_EQ(V->FWordEnumThread, nullptr);  // no handler
  MarkBad();
  V->SetStyle(nullptr);
  V->StartLiveSpelling();
  EXPECT_EQ(V->FWordEnumThread, nullptr);
  // The style sheet is put back first, so only the missing root flag can stop the next start.
  V->SetStyle(&Style);
  V->Flags.Exclude(rvflRoot);
  V->StartLiveSpelling();
  EXPECT_EQ(V->FWordEnumThread, nullptr);
  V->Flags.Include(rvflRoot);
  V->StartLiveSpelling();
  ASSERT_NE(V->FWordEnumThread, nullptr);
  ASSERT_TRUE(WaitLiveSpellingIdle());
  EXPECT_TRUE(Marked(0));
  EXPECT_TRUE(Marked(1));
}

TEST_F(LiveSpellControlTest, StartingAgainReusesTheWorkerAndClearsTheMarks) {
  MarkBad();
  V->StartLiveSpelling();
  TRVWordEnumThread* first = V->FWordEnumThread.get();
  ASSERT_TRUE(WaitLiveSpellingIdle());
  ASSERT_TRUE(Marked(1));
  // This handler leaves misspelled untouched, so a mark found after the restart would be left over
  // from the first run.
  V->FOnSpellingCheck = [](TObject*, const TRVUnicodeString&, Integer, bool&) {};
  V->StartLiveSpelling();
  EXPECT_EQ(V->FWordEnumThread.get(), first);
  ASSERT_TRUE(WaitLiveSpellingIdle());
  EXPECT_FALSE(Marked(0));
  EXPECT_FALSE(Marked(1));
  EXPECT_TRUE(V->RVData->GetItem(1)->ItemState().Contains(rvisSpellChecked));
}

TEST_F(LiveSpellControlTest, ClearingAndValidatingWords) {
  // Without a worker the marks stay.
  V->RVData->GetItem(0)->AddMisspelling(3, 3);
  // Offsets count from 1: the mark just added, at 3 with length 3, covers "bad" in "a bad word".
  V->ClearLiveSpellingResults();
  EXPECT_TRUE(Marked(0));
  V->LiveSpellingValidateWord(u"bad");
  EXPECT_FALSE(Marked(0));

  MarkBad();
  V->StartLiveSpelling();
  ASSERT_TRUE(WaitLiveSpellingIdle());
  ASSERT_TRUE(Marked(0));
  V->ClearLiveSpellingResults();
  EXPECT_EQ(V->FWordEnumThread, nullptr);
  EXPECT_FALSE(Marked(0));
  EXPECT_FALSE(Marked(1));
}

}  // namespace
