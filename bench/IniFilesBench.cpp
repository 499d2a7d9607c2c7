// Saving a style sheet writes a key at a time; an INI file on disk writes itself after every key.
// These measure a sheet-sized section (keys of 100 styles) in memory and on disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "IniFiles.h"
#include "SysUtils.h"

namespace {

template <typename TIni>
void WriteSheetSection(TIni& ini, Integer styles) {
  ini.EraseSection(u"RVStyle");
  for (Integer i = 0; i < styles; ++i)
    for (const char16_t* word : {u"Name", u"Size", u"Color", u"Bold", u"StyleName"})
      ini.WriteString(u"RVStyle", Format(u"Font%s%d", {UnicodeString(word), i}), IntToStr(i));
}

void BM_MemIniFileSection(benchmark::State& state) {
  for (auto _ : state) {
    TMemIniFile ini(u"");
    WriteSheetSection(ini, static_cast<Integer>(state.range(0)));
    benchmark::DoNotOptimize(ini.GetBytes());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 5);
}
BENCHMARK(BM_MemIniFileSection)->Arg(100)->Arg(1000);

void BM_IniFileOnDiskSection(benchmark::State& state) {
  char tmpl[] = "/tmp/ini-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  for (auto _ : state) {
    TIniFile ini(UTF8ToUnicode(dir + "/sheet.ini"));
    WriteSheetSection(ini, static_cast<Integer>(state.range(0)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 5);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IniFileOnDiskSection)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
