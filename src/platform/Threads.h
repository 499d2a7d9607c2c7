// Threads: TThread (a worker that runs Execute on a thread of its own), Synchronize with the main
// thread's queue of calls that CheckSynchronize serves, and sleeping.
//
// A thread is never stopped from outside at an arbitrary point: Suspend only asks, and the worker
// pauses at its next safe point (the thread's own Sleep, CheckPause, or Suspend called by the
// worker itself), where it waits on a condition variable until Resume. The main thread is the
// thread that started the program; the window layer's loop serves the queue (as does every
// CheckSynchronize, and WaitFor called on the main thread).
#pragma once

#include <functional>
#include <memory>

#include "System.h"

RV_DECLARE_EXCEPTION(EThread, Exception)

// Priorities are hints here: they are kept and reported, the scheduler is not told.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TThreadMethod = std::function<void()>;

// A number for the calling thread, given on its first call (the main thread's is fixed at
// start-up); never reused while the process runs.
uint32_t GetCurrentThreadId();
// The main thread's number.
uint32_t MainThreadID();

// Suspends the calling thread for Milliseconds (0 only yields). A TThread's own thread pauses
// afterwards when a pause was asked of it.
void Sleep(uint32_t Milliseconds);

// Main thread only: waits up to Timeout milliseconds for a synchronized call to arrive, then runs
// every call that waits; true when it ran any. Raises EThread on another thread.
bool CheckSynchronize(Integer Timeout = 0);

// Called (on any thread) when a synchronized call was queued, so that the main thread's loop
// wakes up to serve it; the window layer installs it.
extern void (*RVWakeMainThreadHook)();

class TThread : public TObject {
  RV_DECLARE_CLASS(TThread)
 public:
  // A thread is made paused: construction cannot run Execute of a class not built yet. Start
  // (or Resume) runs it.
  TThread();
  // Ends the thread (EndThread). A derived class whose Execute uses its own members calls
  // EndThread in its destructor, before those members go.
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Lets the thread run (the first time starts it).
  void Start() { Resume(); }
  void Resume();
  // Asks the thread to pause at its next safe point; called on the thread itself, it pauses at
  // once.
  void Suspend();
  // Asks Execute to return (it reads Terminated).
  void Terminate();
  // Waits until Execute has returned; on the main thread synchronized calls are served meanwhile.
  // Raises EThread when called on the thread itself. The answer is ReturnValue.
  Integer WaitFor();

  bool Terminated() const;
  // A pause was asked and not yet lifted by Resume (also before the first Start).
  bool Suspended() const;
  // Execute has returned.
  bool Finished() const;
  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority Value);
  uint32_t ThreadID() const;
  Integer ReturnValue() const;

  // Called through Synchronize when Execute has returned.
  std::function<void(TObject* Sender)> OnTerminate;

  // Runs Method on the main thread and waits for it; on the main thread it runs at once. An
  // exception of Method is raised again in the calling thread.
  static void Synchronize(TThread* AThread, const TThreadMethod& Method);
  // The TThread running on the calling thread, or nullptr.
  static TThread* CurrentThread();

 protected:
  virtual void Execute() = 0;
  // Raises OnTerminate through Synchronize.
  virtual void DoTerminate();
  void Synchronize(const TThreadMethod& Method) { Synchronize(this, Method); }
  // A safe point: waits here while a pause is asked.
  void CheckPause();
  void SetReturnValue(Integer Value);
  // Terminates the thread, lets a paused one go on and waits for Execute to return (serving
  // synchronized calls on the main thread); nothing for a thread never started or already ended.
  void EndThread();

 private:
  struct TState;
  friend void Sleep(uint32_t Milliseconds);
  static void Run(TThread* Self);
  std::unique_ptr<TState> F;
};
