// Saving a whole paragraph style sheet (40 styles with indents, spacing, borders and tab stops,
// about 900 keys) to an INI file on disk, and reading it back; a save into memory for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "IniFiles.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleValues.h"
#include "SysUtils.h"

namespace {

constexpr Integer kStyles = 40;

void FillSheet(TRVStyle& sheet) {
  TParaInfos* paras = sheet.ParaStyles();
  paras->Clear();
  for (Integer i = 0; i < kStyles; ++i) {
    TParaInfo* p = paras->Add();
    p->SetStyleName(u"Paragraph " + IntToStr(i));
    p->SetFirstIndent(10 + i);
    p->SetLeftIndent(20 + i);
    p->SetRightIndent(5);
    p->SetSpaceBefore(4);
    p->SetSpaceAfter(6);
    p->SetLineSpacing(120);
    p->SetAlignment(static_cast<TRVAlignment>(i % 4));
    p->SetOutlineLevel(i % 3);
    p->Border()->SetStyle(rvbSingle);
    p->Border()->SetColor(0x808080);
    p->Border()->SetWidth(1);
    p->Border()->BorderOffsets()->SetAll(2);
    p->Background()->SetColor(0xF0F0F0);
    for (Integer t = 1; t <= 4; ++t) {
      TRVTabInfo* tab = p->Tabs()->Add();
      tab->SetPosition(t * 100);
      tab->SetAlign(static_cast<TRVTabAlign>(t % 3));
      if (t == 4) tab->SetLeader(u".");
    }
  }
}

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/sheet-bench-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// A new file each time: the sheet is saved into an empty INI file.
void BM_SaveSheetToNewIniFile(benchmark::State& state) {
  TRVStyle sheet;
  FillSheet(sheet);
  TempDir dir;
  UnicodeString name = UTF8ToUnicode(dir.path + "/sheet.ini");
  Int64 keys = 0;
  for (auto _ : state) {
    std::filesystem::remove(dir.path + "/sheet.ini");
    TIniFile ini(name);
    sheet.ParaStyles()->SaveToINI(&ini, u"Paras");
    state.PauseTiming();
    TStringList names;
    ini.ReadSection(u"Paras", &names);
    keys = names.Count();
    state.ResumeTiming();
  }
  state.counters["keys"] = static_cast<double>(keys);
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_SaveSheetToNewIniFile)->Unit(benchmark::kMillisecond);

// The same sheet saved over its previous save, section erased first (every key is written anew).
// A directory holding the sheet saved once, as "sheet.ini".
struct SavedSheet {
  TRVStyle sheet;
  TempDir dir;
  UnicodeString name;
  SavedSheet() : name(UTF8ToUnicode(dir.path + "/sheet.ini")) {
    FillSheet(sheet);
    TIniFile ini(name);
    sheet.ParaStyles()->SaveToINI(&ini, u"Paras");
  }
};

void BM_ResaveSheetToIniFile(benchmark::State& state) {
  SavedSheet saved;
  TRVStyle& sheet = saved.sheet;
  const UnicodeString& name = saved.name;
  for (auto _ : state) {
    TIniFile ini(name);
    ini.EraseSection(u"Paras");
    sheet.ParaStyles()->SaveToINI(&ini, u"Paras");
  }
}
BENCHMARK(BM_ResaveSheetToIniFile)->Unit(benchmark::kMillisecond);

void BM_LoadSheetFromIniFile(benchmark::State& state) {
  SavedSheet saved;
  const UnicodeString& name = saved.name;
  TRVStyle loaded;
  for (auto _ : state) {
    TIniFile ini(name);
    loaded.ParaStyles()->LoadFromINI(&ini, u"Paras");
  }
}
BENCHMARK(BM_LoadSheetFromIniFile)->Unit(benchmark::kMillisecond);

void BM_SaveSheetToMemIniFile(benchmark::State& state) {
  TRVStyle sheet;
  FillSheet(sheet);
  for (auto _ : state) {
    TMemIniFile ini(u"");
    sheet.ParaStyles()->SaveToINI(&ini, u"Paras");
    benchmark::DoNotOptimize(ini.GetBytes());
  }
}
BENCHMARK(BM_SaveSheetToMemIniFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
