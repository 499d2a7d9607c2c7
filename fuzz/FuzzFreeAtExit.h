#pragma once
// Controls that a target keeps from one input to the next are freed when the process exits. Left
// to the end, their windows would outlive the platform's window table and application object, and
// the leak check at exit would report them. Call it once the controls have their windows: handlers
// run in the reverse order of their registration, so this one runs before the statics made with
// those windows, and the application object made here, go.

#include <cstdlib>
#include <functional>
#include <utility>

#include "Forms.h"

inline void RVFuzzFreeAtExit(std::function<void()> Free) {
  (void)Application();
  static std::function<void()> kept;
  kept = std::move(Free);
  std::atexit([] {
    if (kept) kept();
    kept = nullptr;
  });
}
