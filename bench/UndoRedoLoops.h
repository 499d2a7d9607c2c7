// Timing one Undo, or one Redo, of a freshly typed character. The fixture places its caret,
// types, undoes, redoes and clears its redo list; everything but the timed call is paused.
#pragma once

#include <benchmark/benchmark.h>

template <class TFixture>
void TimeUndoOfTyping(benchmark::State& State, TFixture& F) {
  for (auto _ : State) {
    State.PauseTiming();
    F.PlaceCaret();
    F.Type();
    State.ResumeTiming();
    F.Undo();
    State.PauseTiming();
    F.ClearRedo();
    State.ResumeTiming();
  }
}

template <class TFixture>
void TimeRedoOfTyping(benchmark::State& State, TFixture& F) {
  for (auto _ : State) {
    State.PauseTiming();
    F.PlaceCaret();
    F.Type();
    F.Undo();
    State.ResumeTiming();
    F.Redo();
    State.PauseTiming();
    F.Undo();
    F.ClearRedo();
    State.ResumeTiming();
  }
}
