// Peak memory of reading big files, per byte of input: each case runs in a child process of its
// own, which reports how far its peak resident size (getrusage) rose above what it started with.
// Targets: the translator's files at most 4 bytes per input byte (a base file and a translation
// of 10 million empty lines each, a translation of a million unknown identifiers); INI files at
// most 6 (10 million empty lines) and under 8 (a million empty sections, a million sections of
// one key each); the translator model with 300,000 rows and their complete translation, read and
// shown in the window's list view, under 6 times its base file, and the model alone under 8 with
// short rows; a text file of one 20 MB line read into a document at most 4 (its text as UTF-16
// is 2). A component stream whose collection holds a million items of no properties is bounded
// at 24: each such item is two bytes of stream but an object of its own (24 bytes, in a 32-byte
// heap block) with an 8-byte slot in the collection, 20 times its stream before anything else.
// A case over its target is reported as an error.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "BenchDocument.h"
#include "Classes.h"
#include "ComponentStream.h"
#include "IniFiles.h"
#include "Persistent.h"
#include "RowListModel.h"
#include "SysUtils.h"
#include "TranslatorModel.h"

namespace fs = std::filesystem;

// A component with a collection property of plain items.
class TCollectionHolder : public TComponent {
  RV_DECLARE_CLASS(TCollectionHolder)
  RV_DECLARE_PUBLISHED
 public:
  explicit TCollectionHolder(TComponent* owner = nullptr)
      : TComponent(owner), FItems(this, TCollectionItem::StaticClass()) {}
  TCollection* Items() const { return const_cast<TOwnedCollection*>(&FItems); }
  TOwnedCollection FItems;
};
RV_IMPLEMENT_CLASS(TCollectionHolder, TComponent)
RV_PUBLISHED(TCollectionHolder, Prop("Items", &TCollectionHolder::Items))

namespace {

long PeakKiB() {
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// The bytes by which work raised the peak resident size of a child process; -1 on failure. What
// prepare sets up (the application object a window needs) comes before the starting point.
double PeakRiseOf(const std::function<void()>& work, const std::function<void()>& prepare = {}) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (prepare) prepare();
    const long before = PeakKiB();
    double rise = -1;
    try {
      work();
      rise = static_cast<double>(PeakKiB() - before) * 1024.0;
    } catch (...) {
    }
    if (::write(fds[1], &rise, sizeof rise) != static_cast<ssize_t>(sizeof rise)) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  double rise = -1;
  if (child < 0 || ::read(fds[0], &rise, sizeof rise) != static_cast<ssize_t>(sizeof rise)) rise = -1;
  ::close(fds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return rise;
}

fs::path Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("zvt_peak_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// Writes the file once per run of the program; returns its size.
double MakeFile(const fs::path& path, const std::function<void(std::ofstream&)>& fill) {
  if (!fs::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    fill(out);
  }
  return static_cast<double>(fs::file_size(path));
}

void Report(benchmark::State& state, double inputBytes, const std::function<void()>& work, double target,
            const std::function<void()>& prepare = {}) {
  double perByte = -1;
  for (auto _ : state) {
    const double rise = PeakRiseOf(work, prepare);
    perByte = rise < 0 ? -1 : rise / inputBytes;
  }
  state.counters["input_MB"] = inputBytes / 1e6;
  state.counters["peak_per_input_byte"] = perByte;
  state.counters["target"] = target;
  if (perByte < 0)
    state.SkipWithError("the measuring child failed");
  else if (perByte > target)
    state.SkipWithError(("peak memory per input byte over its target: " + std::to_string(perByte)).c_str());
}

const std::string kEmptyLines(10'000'000, '\n');

void BM_BaseFileOfEmptyLines(benchmark::State& state) {
  const fs::path base = Folder() / "Empty.uil";
  const double size = MakeFile(base, [](std::ofstream& o) { o << "h1\nh2\nh3\nh4\nh5\n" << kEmptyLines; });
  Report(state, size, [&] {
    TTranslatorModel model;
    model.NewTranslation(base.u16string(), u"English", u"Native");
    benchmark::DoNotOptimize(model.RowCount());
  }, 4.0);
}
BENCHMARK(BM_BaseFileOfEmptyLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// A translation whose base is a small file: what is measured is the translation's own reading.
void TranslationCase(benchmark::State& state, const char* name, const std::function<void(std::ofstream&)>& lines) {
  const fs::path base = Folder() / "Small.uil";
  MakeFile(base, [](std::ofstream& o) { o << "h1\nh2\nh3\nh4\nh5\nID=English\n"; });
  const fs::path tr = Folder() / name;
  const double size = MakeFile(tr, [&](std::ofstream& o) {
    o << "EnglishLanguageName=X\nNativeLanguageName=Y\nEnglishFile=Small.uil\n\n";
    lines(o);
  });
  Report(state, size, [&] {
    TTranslatorModel model;
    model.OpenLanguageFile(tr.u16string());
    benchmark::DoNotOptimize(model.RowCount());
  }, 4.0);
}

void BM_TranslationOfEmptyLines(benchmark::State& state) {
  TranslationCase(state, "EmptyTr.uil", [](std::ofstream& o) { o << kEmptyLines; });
}
BENCHMARK(BM_TranslationOfEmptyLines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TranslationOfUnknownIdentifiers(benchmark::State& state) {
  TranslationCase(state, "UnknownTr.uil", [](std::ofstream& o) {
    for (int i = 0; i < 1'000'000; ++i) o << "unknown_identifier_" << i << "=some translated text\r\n";
  });
}
BENCHMARK(BM_TranslationOfUnknownIdentifiers)->Iterations(1)->Unit(benchmark::kMillisecond);

void IniCase(benchmark::State& state, const char* name, const std::function<void(std::ofstream&)>& text,
             double target) {
  const fs::path ini = Folder() / name;
  const double size = MakeFile(ini, text);
  Report(state, size, [&] {
    TMemIniFile file(ini.u16string());
    benchmark::DoNotOptimize(file.ReadString(u"S5", u"K", u""));
  }, target);
}

void BM_IniFileOfEmptyLines(benchmark::State& state) {
  IniCase(state, "empty.ini", [](std::ofstream& o) { o << kEmptyLines; }, 6.0);
}
BENCHMARK(BM_IniFileOfEmptyLines)->Iterations(1)->Unit(benchmark::kMillisecond);

// A million sections, a million sections of one key, and one 50 MB header.
void BM_IniFileOfManySections(benchmark::State& state) {
  IniCase(state, "sections.ini", [](std::ofstream& o) {
    for (int i = 0; i < 1'000'000; ++i) o << "[S" << i << "]\n";
  }, 8.0);
}
BENCHMARK(BM_IniFileOfManySections)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IniFileOfSectionsOfOneKey(benchmark::State& state) {
  IniCase(state, "sectionkeys.ini", [](std::ofstream& o) {
    for (int i = 0; i < 1'000'000; ++i) o << "[S" << i << "]\nK=V\n";
  }, 8.0);
}
BENCHMARK(BM_IniFileOfSectionsOfOneKey)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IniFileOfOneHugeHeader(benchmark::State& state) {
  IniCase(state, "header.ini", [](std::ofstream& o) { o << "[" << std::string(50'000'000, 'h') << "]\nK=v\n"; }, 6.0);
}
BENCHMARK(BM_IniFileOfOneHugeHeader)->Iterations(1)->Unit(benchmark::kMillisecond);

// 300,000 rows of a base file and their complete translation (made by the two line makers),
// read and, when shown, shown in the window's list view, laid out and painted once; the input is
// the base file.
void ModelCase(benchmark::State& state, const std::string& name, const std::function<void(std::ofstream&, int)>& baseLine,
               const std::function<void(std::ofstream&, int)>& translatedLine, bool shown, double target) {
  const fs::path base = Folder() / (name + ".uil");
  const double size = MakeFile(base, [&](std::ofstream& o) {
    o << "\xEF\xBB\xBF" "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\n";
    for (int i = 0; i < 300'000; ++i) baseLine(o, i);
  });
  const fs::path tr = Folder() / (name + "Tr.uil");
  MakeFile(tr, [&](std::ofstream& o) {
    o << "\xEF\xBB\xBF" "EnglishLanguageName=French\r\nNativeLanguageName=Francais\r\nEnglishFile=" << name << ".uil\r\n\r\n";
    for (int i = 0; i < 300'000; ++i) translatedLine(o, i);
  });
  static int argc = 1;
  static char program[] = "peak_memory_bench";
  static char* argv[] = {program, nullptr};
  Report(state, size, [&] {
    TTranslatorModel model;
    model.OpenLanguageFile(tr.u16string());
    if (shown) {
      TListView view;
      TRowListModel rows(&view);
      view.setModel(&rows);
      rows.SetSource(&model);
      view.resize(1000, 600);
      view.show();
      QApplication::processEvents();
    }
    benchmark::DoNotOptimize(model.RowCount());
  }, target, [shown] {
    if (!shown) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  });
}

void BM_ModelOf300000Rows(benchmark::State& state) {
  ModelCase(state, "Rows",
            [](std::ofstream& o, int i) { o << "rvam_message_" << i << "=English text number " << i << " with a few words\r\n"; },
            [](std::ofstream& o, int i) { o << "RVAM_MESSAGE_" << i << "=Texte traduit numero " << i << "\r\n"; }, true,
            6.0);
}
BENCHMARK(BM_ModelOf300000Rows)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rows of a few characters, where what each row costs beside its text counts most: the model
// alone (the window's first showing costs a few megabytes of its own, a fifth of this input).
void BM_ModelOf300000ShortRows(benchmark::State& state) {
  ModelCase(state, "ShortRows", [](std::ofstream& o, int i) { o << "m" << i << "=E " << i << "\r\n"; },
            [](std::ofstream& o, int i) { o << "M" << i << "=T " << i << "\r\n"; }, false, 8.0);
}
BENCHMARK(BM_ModelOf300000ShortRows)->Iterations(1)->Unit(benchmark::kMillisecond);

// "TPF0", a holder whose collection holds a million items of no properties, and the ends; read
// from memory into a holder (the stream is made before the measuring starts).
void BM_CollectionOfAMillionItems(benchmark::State& state) {
  static std::string bytes;
  auto shortString = [](const std::string& t) { return static_cast<char>(t.size()) + t; };
  bytes = "TPF0" + shortString("TCollectionHolder") + shortString("Holder") + shortString("Items") + '\x0E';
  for (int i = 0; i < 1'000'000; ++i) bytes += std::string("\x01\x00", 2);  // vaList, end of the item
  bytes += std::string(3, '\0');  // end of the collection, of the properties, of the children
  static TMemoryStream* stream = nullptr;
  Report(state, static_cast<double>(bytes.size()), [&] {
    TCollectionHolder holder;
    stream->SetPosition(0);
    ReadComponentFromStream(*stream, &holder);
    if (holder.FItems.Count() != 1'000'000) throw std::runtime_error("items lost");
  }, 24.0, [] {
    stream = new TMemoryStream();
    stream->Write(bytes.data(), static_cast<Integer>(bytes.size()));
  });
}
BENCHMARK(BM_CollectionOfAMillionItems)->Iterations(1)->Unit(benchmark::kMillisecond);

// A text file of one 20 MB line (words and spaces), read into a document in code page 1252.
void BM_TextFileOnOneLine(benchmark::State& state) {
  const fs::path file = Folder() / "oneline.txt";
  const double size = MakeFile(file, [](std::ofstream& o) {
    std::string words;
    for (int i = 0; i < 10'000; ++i) words += "word" + std::to_string(i % 97) + ' ';
    while (o.tellp() < 20'000'000) o << words;
  });
  Report(state, size, [&] {
    TRVStyle style;
    TBenchRVData doc(&style);
    if (!doc.LoadText(file.u16string(), 0, 0, false, 1252) || doc.ItemCount() != 1)
      throw std::runtime_error("read failed");
  }, 4.0);
}
BENCHMARK(BM_TextFileOnOneLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
