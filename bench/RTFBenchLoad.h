// Timing RTF reads the way a user opens a file: each iteration reads the stream from its start
// into a viewer and a style sheet of its own, which are made and freed outside the timed part.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "Classes.h"
#include "RVStyle.h"
#include "VazeVeda.h"

// Seen sees each viewer after its read, untimed (for figures of what was read).
template <class TSeen>
void RTFBenchTimeLoads(benchmark::State& State, TBytesStream& Stream, TSeen&& Seen) {
  for (auto _ : State) {
    State.PauseTiming();
    auto style = std::make_unique<TRVStyle>();
    auto viewer = std::make_unique<RUrozEzad>();
    viewer->SetStyle(style.get());
    Stream.SetPosition(0);
    State.ResumeTiming();
    if (!viewer->LoadRTFFromStream(Stream)) State.SkipWithError("the document did not load");
    State.PauseTiming();
    Seen(*viewer);
    viewer.reset();
    style.reset();
    State.ResumeTiming();
  }
}
