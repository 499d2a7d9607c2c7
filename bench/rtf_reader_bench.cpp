// Reading the RTF benchmark document (bench/make_rtf_bench.py, about 4.9 MB) through every event
// of the RTF reader, with handlers that only count. Target (release build): under 60 ms.
#include <benchmark/benchmark.h>

#include "Classes.h"
#include "Graphics.h"
#include "RTFBenchInput.h"
#include "RVRTFReader.h"

namespace {

// Totals of one read of the document. Chars adds up string sizes from both text events, so its
// unit depends on which handler received the run.
struct TRTFEventCounts {
  Int64 Runs = 0, Chars = 0, Pictures = 0, Tables = 0, Other = 0;
};

// The handlers hold c by reference, so the counts must outlive every read made with r.
void HookCounters(TRVRTFReader& r, TRTFEventCounts& c) {
  r.OnNewText = [&c](TRVRTFReader*, const TRVAnsiString& t, TRVRTFPosition) { ++c.Runs; c.Chars += Int64(t.size()); };
  r.OnNewUnicodeText = [&c](TRVRTFReader*, const UnicodeString& t, TRVRTFPosition) { ++c.Runs; c.Chars += Int64(t.size()); };
  // The handler takes ownership of the graphic and frees it here; otherwise each picture would
  // leak on every iteration. A null g is harmless to delete.
  r.OnNewPicture = [&c](TRVRTFReader*, TRVRTFPicture*, TGraphic* g, TRVRTFPosition, const UnicodeString&, bool& ins) {
    ++c.Pictures;
    delete g;
    ins = true;
  };
  r.OnNewObject = [&c](TRVRTFReader*, TRVRTFObject*, TRVRTFPosition, bool& ins) { ++c.Other; ins = true; };
  r.OnImportPicture = [&c](TRVRTFReader*, const UnicodeString&, TGraphic*&, bool&) { ++c.Other; };
  r.OnNewSeq = [&c](TRVRTFReader*, TRVRTFPosition, const UnicodeString&, TRVRTFSeqType, bool, Integer) { ++c.Other; };
  r.OnNewPageNumber = [&c](TRVRTFReader*, TRVRTFPosition, TRVRTFPageNumberType) { ++c.Other; };
  r.OnNewPageCount = [&c](TRVRTFReader*, TRVRTFPosition, TRVRTFPageNumberType) { ++c.Other; };
  r.OnTable = [&c](TRVRTFReader*, TRVRTFTableEventKind, bool&) { ++c.Tables; };
  r.OnHeaderFooter = [&c](TRVRTFReader*, TRVRTFHeaderFooterType, bool, bool&) { ++c.Other; };
  r.OnNote = [&c](TRVRTFReader*, TRVRTFNoteEventType, TRVRTFPosition) { ++c.Other; };
  r.OnBookmarkStart = [&c](TRVRTFReader*, const UnicodeString&) { ++c.Other; };
  r.OnStyleSheet = [&c](TRVRTFReader*) { ++c.Other; };
  r.OnUpdateMarker = [&c](TRVRTFReader*) { ++c.Other; };
  r.OnRequiredPageBreak = [&c](TRVRTFReader*) { ++c.Other; };
  r.OnTranslateKeyword = [&c](TRVRTFReader*, const TRVAnsiString&, Integer, bool, TRVAnsiString&, bool&) { ++c.Other; };
  r.OnProgress = [&c](TRVRTFReader*, TRVRTFProgressStage, Byte) { ++c.Other; };
  r.OnEndParsing = [&c](TRVRTFReader*) { ++c.Other; };
}

void BM_ReadBenchDocument(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count.
  static const std::string rtf = RTFBenchDocument();
  TRTFEventCounts counts;
  TBytesStream stream(rtf);
  for (auto _ : state) {
    // Cleared each time, so the counters reported after the loop describe one read, not the sum of
    // all iterations.
    counts = {};
    // A new reader each time keeps state from carrying over; its construction and hooking are part
    // of the timed work.
    TRVRTFReader reader;
    HookCounters(reader, counts);
    // The stream is shared by the iterations and the previous read moved its position.
    stream.SetPosition(0);
    const TRVRTFErrorCode code = reader.ReadFromStream(stream);
    if (code != rtf_ec_OK) state.SkipWithError("the benchmark document did not read");
    benchmark::DoNotOptimize(counts);
  }
  state.counters["bytes"] = double(rtf.size());
  state.counters["runs"] = double(counts.Runs);
  state.counters["pictures"] = double(counts.Pictures);
  state.counters["other"] = double(counts.Other);
  // Widened before multiplying: 4.9 MB over 500 iterations is 2.45 billion bytes, too many for a
  // signed 32-bit integer.
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(rtf.size()));
}

BENCHMARK(BM_ReadBenchDocument)->MinTime(3.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
