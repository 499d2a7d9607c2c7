// Loading RTF that holds one table of 10,000 rows and 5 columns (a short text in every cell, the
// row definition repeated before each row as writers do) into an empty document, tables built
// as table items. Target (release build): under 100 ms a load.
//
// The loads measured follow a second of warm-up loads: the first load of a process also pays for
// the system's first touch of every page of the heap it grows to (some 50 MB of document here),
// which measures the machine rather than the reader; it is reported apart, as
// BM_FirstLoadTenThousandRowTable.
#include <benchmark/benchmark.h>

#include <string>

#include "Classes.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

std::string TableBenchRTF() {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n";
  const std::string rowDef =
      "\\trowd\\trgaph108\\trleft-108\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3"
      "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx1900"
      "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx3800"
      "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx5700"
      "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx7600"
      "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx9500\n";
  for (int r = 0; r < 10000; ++r) {
    rtf += rowDef;
    for (int c = 0; c < 5; ++c) rtf += "\\pard\\intbl cell " + std::to_string(r) + "." + std::to_string(c) + "\\cell ";
    rtf += "\\row\n";
  }
  rtf += "\\pard\\par}";
  return rtf;
}

void BM_LoadTenThousandRowTable(benchmark::State& state) {
  static const std::string rtf = TableBenchRTF();
  TBytesStream stream(rtf);
  Integer rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      TRVStyle style;
      TTestFormattedData doc(&style);
      doc.Flags = {rvflRoot};
      TRVRTFReaderProperties props(&doc);
      stream.SetPosition(0);
      state.ResumeTiming();
      if (props.ReadFromStream(stream, &doc, false) != rtf_ec_OK) state.SkipWithError("the table did not load");
      state.PauseTiming();
      if (doc.ItemCount() > 0 && doc.GetItem(0)->StyleNo == -60) state.counters["cols"] = static_cast<TRVTableItemInfo*>(doc.GetItem(0))->ColCount();
      rows = doc.ItemCount() > 0 && doc.GetItem(0)->StyleNo == -60
                 ? static_cast<TRVTableItemInfo*>(doc.GetItem(0))->RowCount()
                 : 0;
    }
    state.ResumeTiming();
  }
  state.counters["rows"] = double(rows);
  state.counters["bytes"] = double(rtf.size());
}
BENCHMARK(BM_LoadTenThousandRowTable)
    ->Name("BM_FirstLoadTenThousandRowTable")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTenThousandRowTable)
    ->MinWarmUpTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
