// The translator's whole file cycle on a full-size base (3034 rows) and on one of 100,000 rows:
// load, merge a complete translation, save it and export the ".lang" file; and, as a translator
// goes on, a sort by the English text, a search that runs to the last row and a save from the
// sorted list. Targets: well under 20 ms a cycle for the full-size base, well under a second for
// 100,000 rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "RowListView.h"
#include "SysUtils.h"
#include "TranslatorModel.h"

namespace fs = std::filesystem;

namespace {

// A base of rows rows and its French translation, in a folder of their own.
struct TBenchFiles {
  fs::path dir;
  explicit TBenchFiles(int rows) {
    dir = fs::temp_directory_path() / ("zvt_bench_" + std::to_string(::getpid()) + "_" + std::to_string(rows));
    fs::create_directories(dir);
    std::ofstream base(dir / "Base.uil", std::ios::binary);
    base << "\xEF\xBB\xBF" "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\n";
    std::ofstream tr(dir / "French.uil", std::ios::binary);
    tr << "\xEF\xBB\xBF" "EnglishLanguageName=French\r\nNativeLanguageName=Fran\xC3\xA7" "ais\r\nEnglishFile=Base.uil\r\n\r\n";
    for (int i = 0; i < rows; ++i) {
      base << "rvam_message_" << i << "=English text number " << (i * 7919) % rows << " with a few words\\nand a second line\r\n";
      tr << "RVAM_MESSAGE_" << i << "=Texte fran\xC3\xA7" "ais num\xC3\xA9ro " << i << "\r\n";
    }
    base << "last_row=A needle only here\r\n";
  }
  ~TBenchFiles() { fs::remove_all(dir); }
};

void BM_LoadMergeSaveExport(benchmark::State& state) {
  TBenchFiles files(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TTranslatorModel model;
    model.OpenLanguageFile((files.dir / "French.uil").u16string());
    model.SaveLanguageFile((files.dir / "Out.uil").u16string());
    model.SortByRowNumber();
    model.ExportLangFile((files.dir / "French.lang").u16string(), model.EnglishName, model.NativeName);
    benchmark::DoNotOptimize(model.RowCount());
  }
}
BENCHMARK(BM_LoadMergeSaveExport)->Arg(3034)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenSortSearchSave(benchmark::State& state) {
  TBenchFiles files(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TTranslatorModel model;
    model.OpenLanguageFile((files.dir / "French.uil").u16string());
    SortDataLines(*model.lvData, 1, false);
    Integer resume = 0;
    if (SearchRows(*model.lvData, TSearchField::English, u"NEEDLE", resume) < 0)
      state.SkipWithError("the search missed the last row");
    model.SaveLanguageFile((files.dir / "Out.uil").u16string());
    benchmark::DoNotOptimize(model.RowCount());
  }
}
BENCHMARK(BM_OpenSortSearchSave)->Arg(3034)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
