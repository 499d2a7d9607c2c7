// The translator's whole file cycle on a full-size base: load 3034 rows, merge a complete
// translation, save it and export the ".lang" file. Target: well under 20 ms per cycle.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "SysUtils.h"
#include "TranslatorModel.h"

namespace fs = std::filesystem;

static void BM_LoadMergeSaveExport(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("zvt_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream base(dir / "Base.uil", std::ios::binary);
    base << "\xEF\xBB\xBF" "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\n";
    std::ofstream tr(dir / "French.uil", std::ios::binary);
    tr << "\xEF\xBB\xBF" "EnglishLanguageName=French\r\nNativeLanguageName=Fran\xC3\xA7" "ais\r\nEnglishFile=Base.uil\r\n\r\n";
    for (int i = 0; i < 3034; ++i) {
      base << "rvam_message_" << i << "=English text number " << i << " with a few words\\nand a second line\r\n";
      tr << "RVAM_MESSAGE_" << i << "=Texte fran\xC3\xA7" "ais num\xC3\xA9ro " << i << "\r\n";
    }
  }
  for (auto _ : state) {
    TTranslatorModel model;
    model.OpenLanguageFile((dir / "French.uil").u16string());
    model.SaveLanguageFile((dir / "Out.uil").u16string());
    model.SortByRowNumber();
    model.ExportLangFile((dir / "French.lang").u16string(), model.EnglishName, model.NativeName);
    benchmark::DoNotOptimize(model.RowCount());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_LoadMergeSaveExport)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
