/*
 * Runs worker threads that pause only at points they reach themselves, and lets them hand calls to
 * the main thread. Resume creates the system thread on first use; Run then passes the pause gate,
 * runs Execute, raises DoTerminate and marks the thread finished. Synchronize, off the main
 * thread, queues a request and blocks until CheckSynchronize has run it on the main thread.
 * SyncLock guards that queue and the wake count, while each thread's own M guards its pause and
 * start flags.
 */
#include "Threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TThread, TObject)

void (*RVWakeMainThreadHook)() = nullptr;

// ---------------------------------------------------------------------------------------------
// Thread numbers

namespace {

std::atomic<uint32_t> gNextThreadNumber{0};
thread_local uint32_t gThreadNumber = 0;
thread_local TThread* gCurrentThread = nullptr;

// The program's first thread runs the static initializers: fixing the main thread's number here
// keeps a worker that asks first from taking it.
[[maybe_unused]] const uint32_t gMainThreadAtStartUp = MainThreadID();

}  // namespace

uint32_t GetCurrentThreadId() {
  // Zero means no number yet, so the first caller gets 1.
  if (gThreadNumber == 0) gThreadNumber = ++gNextThreadNumber;
  return gThreadNumber;
}

uint32_t MainThreadID() {
  static const uint32_t id = GetCurrentThreadId();
  return id;
}

// ---------------------------------------------------------------------------------------------
// The main thread's queue of synchronized calls

namespace {

struct TSyncRequest {
  const TThreadMethod* Method = nullptr;
  bool Done = false;
  std::exception_ptr Error;
};

// Function-local statics are built on first use, so these objects work even when called from
// another file's static initializer.
std::mutex& SyncLock() {
  static std::mutex m;
  return m;
}
// The main thread waits on it for requests (and for threads that end); callers wait on
// DoneSignal for their request to be run.
std::condition_variable& SyncSignal() {
  static std::condition_variable cv;
  return cv;
}
std::condition_variable& DoneSignal() {
  static std::condition_variable cv;
  return cv;
}
std::deque<TSyncRequest*>& SyncQueue() {
  static std::deque<TSyncRequest*> q;
  return q;
}
// Counts the wake-ups that are no request (a thread ended), so that a waiting main thread sees
// them.
uint64_t gWakeCount = 0;

void WakeMainThread() {
  {
    std::lock_guard<std::mutex> g(SyncLock());
    ++gWakeCount;
  }
  SyncSignal().notify_all();
  if (RVWakeMainThreadHook) RVWakeMainThreadHook();
}

}  // namespace

bool CheckSynchronize(Integer Timeout) {
  if (GetCurrentThreadId() != MainThreadID())
    throw EThread(Format(u"CheckSynchronize called from thread $%x, which is NOT the main thread",
                         {static_cast<Integer>(GetCurrentThreadId())}));
  std::unique_lock<std::mutex> lock(SyncLock());
  if (SyncQueue().empty() && Timeout > 0) {
    // Compared under the lock, so only later wake-ups count: if it is 4 here and a thread ends, it
    // becomes 5 and the wait stops early, with nothing run and false returned.
    const uint64_t wakes = gWakeCount;
    SyncSignal().wait_for(lock, std::chrono::milliseconds(Timeout),
                          [&] { return !SyncQueue().empty() || gWakeCount != wakes; });
  }
  bool ran = false;
  while (!SyncQueue().empty()) {
    TSyncRequest* r = SyncQueue().front();
    // Removed before it runs, so a nested CheckSynchronize inside Method cannot run it again.
    SyncQueue().pop_front();
    // Method runs unlocked: other threads can go on queuing, and Method may itself enter
    // CheckSynchronize, which takes this non-recursive mutex.
    lock.unlock();
    try {
      (*r->Method)();
    } catch (...) {
      r->Error = std::current_exception();
    }
    ran = true;
    lock.lock();
    // The last touch of r, made under the lock: it lives on the caller's stack and may be gone
    // once the caller sees Done.
    r->Done = true;
    DoneSignal().notify_all();
  }
  return ran;
}

void Sleep(uint32_t Milliseconds) {
  if (Milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
  if (TThread* t = gCurrentThread) t->CheckPause();
}

// ---------------------------------------------------------------------------------------------
// TThread

struct TThread::TState {
  mutable std::mutex M;
  std::condition_variable CV;
  bool PauseAsked = true;
  bool Started = false;
  std::thread Thread;
  std::atomic<bool> Terminated{false};
  std::atomic<bool> Finished{false};
  std::atomic<int> Priority{tpNormal};
  std::atomic<uint32_t> Id{0};
  std::atomic<Integer> ReturnValue{0};
};

TThread::TThread() : F(std::make_unique<TState>()) {}

TThread::~TThread() { EndThread(); }

void TThread::EndThread() {
  bool started;
  {
    std::lock_guard<std::mutex> g(F->M);
    started = F->Started;
  }
  // A second call, such as the destructor's after a derived class has already ended the thread,
  // finds it joined and returns here.
  if (!started || !F->Thread.joinable()) return;
  if (gCurrentThread == this) {
    // Freed by its own Execute: nobody can wait for it.
    F->Thread.detach();
    return;
  }
  // Set before Resume, so a thread still held at the gate in Run wakes to see Terminated and skips
  // Execute.
  Terminate();
  Resume();
  try {
    // On the main thread this serves the queue; a bare join would deadlock with a worker blocked
    // in Synchronize, for instance for OnTerminate.
    WaitFor();
  } catch (...) {
  }
  // Run still uses F after setting Finished, so the join must come before F is destroyed.
  F->Thread.join();
}

void TThread::Run(TThread* Self) {
  gCurrentThread = Self;
  Self->F->Id = GetCurrentThreadId();
  Self->CheckPause();
  try {
    if (!Self->Terminated()) Self->Execute();
  } catch (...) {
    // An exception that leaves Execute ends the thread; it is not carried further.
  }
  try {
    // Comes before Finished is set, so WaitFor returns only after the OnTerminate handler has run,
    // even when Execute was skipped or threw.
    Self->DoTerminate();
  } catch (...) {
  }
  {
    std::lock_guard<std::mutex> g(Self->F->M);
    Self->F->Finished = true;
  }
  Self->F->CV.notify_all();
  // A main thread in WaitFor sleeps on SyncSignal, not on CV; this ends its 10 ms wait early.
  WakeMainThread();
  gCurrentThread = nullptr;
}

void TThread::Resume() {
  std::lock_guard<std::mutex> g(F->M);
  F->PauseAsked = false;
  if (!F->Started) {
    try {
      F->Thread = std::thread(&TThread::Run, this);
    } catch (const std::system_error&) {
      // Restores the paused state, so Suspended stays true and a later Resume can try again.
      F->PauseAsked = true;
      throw EThread("Thread creation error: the system cannot start another thread");
    }
    F->Started = true;
  }
  F->CV.notify_all();
}

void TThread::Suspend() {
  std::unique_lock<std::mutex> lock(F->M);
  F->PauseAsked = true;
  if (gCurrentThread == this) F->CV.wait(lock, [&] { return !F->PauseAsked; });
}

void TThread::CheckPause() {
  std::unique_lock<std::mutex> lock(F->M);
  F->CV.wait(lock, [&] { return !F->PauseAsked; });
}

void TThread::Terminate() { F->Terminated = true; }

// Does not lift a pause: waiting for a paused thread lasts until something calls Resume.
Integer TThread::WaitFor() {
  if (gCurrentThread == this) throw EThread("A thread cannot wait for itself");
  {
    std::lock_guard<std::mutex> g(F->M);
    if (!F->Started) throw EThread("Cannot wait for a thread that was never started");
  }
  if (GetCurrentThreadId() == MainThreadID()) {
    // The thread may be waiting in Synchronize for this very thread.
    while (!F->Finished) CheckSynchronize(10);
  } else {
    std::unique_lock<std::mutex> lock(F->M);
    F->CV.wait(lock, [&] { return F->Finished.load(); });
  }
  return F->ReturnValue;
}

bool TThread::Terminated() const { return F->Terminated; }

bool TThread::Suspended() const {
  std::lock_guard<std::mutex> g(F->M);
  return F->PauseAsked;
}

bool TThread::Finished() const { return F->Finished; }
TThreadPriority TThread::Priority() const { return static_cast<TThreadPriority>(F->Priority.load()); }
void TThread::SetPriority(TThreadPriority Value) { F->Priority = Value; }
uint32_t TThread::ThreadID() const { return F->Id; }
Integer TThread::ReturnValue() const { return F->ReturnValue; }
void TThread::SetReturnValue(Integer Value) { F->ReturnValue = Value; }
TThread* TThread::CurrentThread() { return gCurrentThread; }

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Synchronize(TThread*, const TThreadMethod& Method) {
  if (GetCurrentThreadId() == MainThreadID()) {
    Method();
    return;
  }
  // Can live on the stack, as can the caller's Method, because this call does not return before
  // Done is set.
  TSyncRequest r;
  r.Method = &Method;
  {
    std::lock_guard<std::mutex> g(SyncLock());
    SyncQueue().push_back(&r);
  }
  SyncSignal().notify_all();
  if (RVWakeMainThreadHook) RVWakeMainThreadHook();
  {
    std::unique_lock<std::mutex> lock(SyncLock());
    DoneSignal().wait(lock, [&] { return r.Done; });
  }
  if (r.Error) std::rethrow_exception(r.Error);
}
