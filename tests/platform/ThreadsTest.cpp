// Threads: paused creation, pausing at safe points, Synchronize with the main thread's queue,
// ending and freeing threads that wait for the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "Forms.h"
#include "Threads.h"

namespace {

// Runs Body in a loop (once when Once), sleeping 1 ms between rounds.
class TLoopThread : public TThread {
 public:
  // The tests find a new thread paused, so Body and Once are set before the worker can read them;
  // nothing runs until Start.
  explicit TLoopThread(std::function<void(TLoopThread&)> body, bool once = false)
      : Body(std::move(body)), Once(once) {}
  // Ends the worker here rather than leaving it to the base destructor: by then Body and Rounds
  // would already be destroyed while Execute might still be using them.
  ~TLoopThread() override { EndThread(); }
  std::function<void(TLoopThread&)> Body;
  bool Once;
  std::atomic<int> Rounds{0};
  using TThread::SetReturnValue;
  using TThread::Synchronize;

 protected:
  // Terminated is looked at only between rounds, so a long Body delays the end. An empty Body is
  // allowed and just counts rounds.
  void Execute() override {
    while (!Terminated()) {
      if (Body) Body(*this);
      ++Rounds;
      if (Once) return;
      Sleep(1);
    }
  }
};

// Waits until Done or about two seconds have passed, serving the main thread's queue.
bool ServeUntil(const std::function<bool()>& Done) {
  // Done is tested before the deadline, so a condition that already holds returns true without
  // waiting. Call this on the main thread only, since CheckSynchronize throws on others.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    CheckSynchronize(1);
  }
  return true;
}

TEST(Threads, MadePausedAndStartedByResume) {
  std::atomic<bool> ran{false};
  TLoopThread t([&](TLoopThread&) { ran = true; }, true);
  EXPECT_TRUE(t.Suspended());
  Sleep(20);
  EXPECT_FALSE(ran);
  t.Start();
  EXPECT_FALSE(t.Suspended());
  t.WaitFor();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(t.Finished());
}

TEST(Threads, NeverStartedThreadIsFreedAndCannotBeWaitedFor) {
  auto t = std::make_unique<TLoopThread>(nullptr);
  // A thread that never ran would never finish, so the wait has to throw instead of blocking.
  EXPECT_THROW(t->WaitFor(), EThread);
  t.reset();
}

TEST(Threads, PauseAskedFromOutsideHoldsAtTheNextSafePoint) {
  TLoopThread t(nullptr);
  t.Start();
  ASSERT_TRUE(ServeUntil([&] { return t.Rounds > 2; }));
  t.Suspend();
  EXPECT_TRUE(t.Suspended());
  Sleep(20);  // the worker reaches its Sleep and holds there
  const int held = t.Rounds;
  Sleep(30);
  // A round under way when the pause was asked for may still be counted: with held at 5, Rounds
  // may read 5 or 6, but no more.
  EXPECT_LE(t.Rounds - held, 1);
  t.Resume();
  // Asks for at least four further rounds, more than the single late one tolerated above, so only
  // a real resume passes.
  EXPECT_TRUE(ServeUntil([&] { return t.Rounds > held + 3; }));
}

TEST(Threads, ThreadPausesItselfAtOnce) {
  std::atomic<int> after{0};
  TLoopThread t(
      [&](TLoopThread& self) {
        // The call returns only after Resume, so the increment below it stays undone while the
        // thread is paused.
        self.Suspend();
        ++after;
      },
      true);
  t.Start();
  ASSERT_TRUE(ServeUntil([&] { return t.Suspended(); }));
  Sleep(20);
  EXPECT_EQ(after, 0);
  t.Resume();
  t.WaitFor();
  EXPECT_EQ(after, 1);
}

TEST(Threads, SynchronizeRunsOnTheMainThreadAndPassesErrorsBack) {
  const uint32_t main = GetCurrentThreadId();
  EXPECT_EQ(main, MainThreadID());
  uint32_t ranOn = 0, workerId = 0;
  bool caught = false;
  TLoopThread t(
      [&](TLoopThread& self) {
        workerId = GetCurrentThreadId();
        self.Synchronize([&] { ranOn = GetCurrentThreadId(); });
        try {
          // The exception is thrown on the main thread and comes out of Synchronize in the worker,
          // where the catch below sees it.
          self.Synchronize([] { throw EInvalidOperation("refused"); });
        } catch (const EInvalidOperation& e) {
          caught = e.Message() == u"refused";
        }
      },
      true);
  t.Start();
  // The worker blocks in each Synchronize until the main thread serves it, so the queue is served
  // until both calls are through.
  ASSERT_TRUE(ServeUntil([&] { return t.Finished(); }));
  t.WaitFor();
  EXPECT_EQ(ranOn, main);
  EXPECT_NE(workerId, main);
  EXPECT_EQ(t.ThreadID(), workerId);
  EXPECT_TRUE(caught);
  // On the main thread the call runs at once.
  bool direct = false;
  TThread::Synchronize(nullptr, [&] { direct = true; });
  EXPECT_TRUE(direct);
}

TEST(Threads, CheckSynchronizeBelongsToTheMainThread) {
  std::string message;
  TLoopThread t(
      [&](TLoopThread&) {
        try {
          CheckSynchronize(0);
        } catch (const EThread& e) {
          message = e.what();
        }
      },
      true);
  t.Start();
  t.WaitFor();
  EXPECT_NE(message.find("CheckSynchronize called from thread $"), std::string::npos) << message;
  EXPECT_NE(message.find("which is NOT the main thread"), std::string::npos);
  // Nothing waits: no call runs, and a wait of 5 ms returns.
  EXPECT_FALSE(CheckSynchronize(5));
}

TEST(Threads, WaitForGivesTheReturnValueAndOnTerminateRunsOnTheMainThread) {
  uint32_t terminateOn = 0;
  TLoopThread t([](TLoopThread& self) { self.SetReturnValue(42); }, true);
  t.OnTerminate = [&](TObject* sender) {
    EXPECT_EQ(sender, &t);
    terminateOn = GetCurrentThreadId();
  };
  t.Start();
  // The main thread serves no queue of its own here, so WaitFor itself must see to it that
  // OnTerminate runs on this thread before it returns.
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_EQ(terminateOn, MainThreadID());
  // A worker cannot wait for itself.
  bool refused = false;
  TLoopThread self(
      [&](TLoopThread& me) {
        try {
          me.WaitFor();
        } catch (const EThread&) {
          refused = true;
        }
      },
      true);
  self.Start();
  self.WaitFor();
  EXPECT_TRUE(refused);
}

TEST(Threads, FreeingAThreadThatWaitsInSynchronizeDoesNotDeadlock) {
  std::atomic<bool> waiting{false};
  int served = 0;
  auto t = std::make_unique<TLoopThread>([&](TLoopThread& self) {
    waiting = true;
    self.Synchronize([&] { ++served; });
  });
  t->Start();
  while (!waiting) Sleep(1);
  // The flag is set just before Synchronize, so this gives the worker time to queue its call and
  // block in it.
  Sleep(5);
  t.reset();  // terminates, serves the pending call and joins
  // The body repeats, so after the first call is served the worker may queue another before it
  // sees that it is terminated; hence at least one, not exactly one.
  EXPECT_GE(served, 1);
}

TEST(Threads, TheApplicationLoopServesSynchronizedCalls) {
  std::atomic<bool> done{false};
  bool ran = false;
  TLoopThread t(
      [&](TLoopThread& self) {
        self.Synchronize([&] { ran = true; });
        done = true;
      },
      true);
  t.Start();
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // done is set only after Synchronize has returned, so once it reads true, ran has been written.
  while (!done && std::chrono::steady_clock::now() < end) {
    Application()->ProcessMessages();
    Sleep(1);
  }
  EXPECT_TRUE(ran);
  t.WaitFor();
}

TEST(Threads, PriorityIsKeptAsAHint) {
  TLoopThread t(nullptr);
  EXPECT_EQ(t.Priority(), tpNormal);
  t.SetPriority(tpLowest);
  EXPECT_EQ(t.Priority(), tpLowest);
}

}  // namespace
