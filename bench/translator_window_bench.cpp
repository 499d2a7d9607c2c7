// What a user feels in the translator window on a full-size file (3034 rows): opening it,
// scrolling through the list a page at a time, a header click, a key typed into a search edit,
// and F2 committing a translation. Each includes the repaint it causes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "RowListModel.h"
#include "TranslatorModel.h"
#include "frmTranslator.h"

namespace fs = std::filesystem;

namespace {

// Drives a real translator window with synthetic Qt events and times the handling together with a
// forced repaint. The window's questions are answered by callbacks, so nothing waits for a user.
// All benchmarks share one generated pair of files, but each makes a window of its own with
// MakeWindow() and loads the pair with Open() before using the list or the edits. Key(), Type()
// and Click() deliver their events synchronously, so the work they cause falls inside the timed
// loop.
constexpr int kRows = 3034;

struct Files {
  fs::path dir;
  Files() {
    // The process id keeps the folders of simultaneous runs apart.
    dir = fs::temp_directory_path() / ("zvt_window_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Both streams are local, so they are flushed and closed when the constructor ends, before a
    // window can read the files.
    std::ofstream base(dir / "Base.uil", std::ios::binary);
    base << "\xEF\xBB\xBF" "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\n";
    std::ofstream tr(dir / "French.uil", std::ios::binary);
    // The literal is split after \xA7 because the following "a" is a hexadecimal digit and would
    // be taken into the escape.
    tr << "\xEF\xBB\xBF" "EnglishLanguageName=French\r\nNativeLanguageName=Fran\xC3\xA7" "ais\r\nEnglishFile=Base.uil\r\n\r\n";
    const char* words[] = {"Open", "file", "Save", "table", "Cell", "page", "Insert", "style", "font", "Paragraph"};
    for (int i = 0; i < kRows; ++i) {
      // 7919 and 3034 have no common factor, so every number from 0 to 3033 occurs once, in
      // scattered order: 0, 1851, 668 and so on.
      base << "rvam_message_" << (i * 7919) % kRows << "=";
      // Three to eight words a row; row 0 gets "Open table Insert".
      for (int w = 0; w < 3 + i % 6; ++w) base << words[(i + w * 3) % 10] << ' ';
      base << "number " << i << "\\nand a second line\r\n";
      // Even rows alone are translated, 1,517 of them, with the same number as in the base but the
      // name in capitals.
      if (i % 2 == 0) tr << "RVAM_MESSAGE_" << (i * 7919) % kRows << "=Texte fran\xC3\xA7" "ais " << i << "\r\n";
    }
  }
  ~Files() { fs::remove_all(dir); }
  QString Path(const char* name) const { return QString::fromStdString((dir / name).string()); }
};

// Key presses and clicks as the window receives them from the system.
void Key(QWidget* target, int key, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}
void Type(QWidget* target, const QString& text) {
  // Letters must be A to Z in either case, as their key codes are counted from Key_A: "p" gives
  // Key_A + 15. Anything else is sent as the space key with its own text.
  for (QChar c : text) Key(target, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Space, QString(c));
}
void Click(QWidget* target, QPoint at) {
  QPointF p(at), g(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  // The button released is named, but the set of buttons still held is empty by then.
  QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

Files& TheFiles() {
  // Written at the first call; the folder is removed when static objects are destroyed at the
  // program's end.
  static Files files;
  return files;
}

std::unique_ptr<TfrmTranslator> MakeWindow() {
  auto w = std::make_unique<TfrmTranslator>();
  w->ShowError = [](const QString&) {};
  w->AskSaveChanges = [](const QString&) { return TSaveAnswer::No; };
  w->ChooseTranslationFiles = [] { return QStringList{TheFiles().Path("French.uil")}; };
  w->resize(1200, 700);
  w->show();
  // Handles the events left by showing the window, so that they don't run into the first timing.
  QApplication::processEvents();
  return w;
}

void Open(TfrmTranslator& w) {
  w.btnOpen->click();
  // repaint() paints at once, where update() would only queue the painting for an event loop that
  // doesn't run here.
  w.repaint();
}

void BM_WindowOpenFile(benchmark::State& state) {
  auto w = MakeWindow();
  for (auto _ : state) Open(*w);
  w->Model().modified = false;
}
BENCHMARK(BM_WindowOpenFile)->Unit(benchmark::kMillisecond);

void BM_WindowPageDownToTheEnd(benchmark::State& state) {
  auto w = MakeWindow();
  Open(*w);
  int pages = 0;
  for (auto _ : state) {
    w->lvwMain->setFocus();
    w->lvwMain->SelectRow(0);
    pages = 0;
    // The limit of 1000 ends the loop if Page Down ever stops moving the selection.
    while (w->lvwMain->SelectedRow() < kRows - 1 && pages < 1000) {
      Key(w->lvwMain, Qt::Key_PageDown);
      w->lvwMain->viewport()->repaint();
      ++pages;
    }
  }
  state.counters["pages"] = pages;
  state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(BM_WindowPageDownToTheEnd)->Unit(benchmark::kMillisecond);

void BM_WindowHeaderClick(benchmark::State& state) {
  auto w = MakeWindow();
  Open(*w);
  QHeaderView* h = w->lvwMain->horizontalHeader();
  int column = 0;
  for (auto _ : state) {
    // The middle of the section, away from its edges, where a press would start resizing. The
    // position is in viewport coordinates, hence the click on the header's viewport.
    QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    Click(h->viewport(), at);
    w->lvwMain->viewport()->repaint();
    // Goes round columns 0 to 3, so successive clicks fall on different headers.
    column = (column + 1) % 4;
  }
}
BENCHMARK(BM_WindowHeaderClick)->Unit(benchmark::kMillisecond);

// One key typed into the English search edit, then Enter (which searches from where it was).
void BM_WindowSearchKeyAndEnter(benchmark::State& state) {
  auto w = MakeWindow();
  Open(*w);
  QLineEdit* edit = w->edtSearchEnglish;
  edit->setFocus();
  for (auto _ : state) {
    edit->clear();
    Type(edit, QStringLiteral("Paragraph number "));
    Key(edit, Qt::Key_Return, QStringLiteral("\r"));
    w->lvwMain->viewport()->repaint();
  }
  // 17 characters of "Paragraph number " and Enter make 18 keys.
  state.SetItemsProcessed(state.iterations() * 18);
}
BENCHMARK(BM_WindowSearchKeyAndEnter)->Unit(benchmark::kMillisecond);

void BM_WindowCommitWithF2(benchmark::State& state) {
  auto w = MakeWindow();
  Open(*w);
  int row = 0;
  for (auto _ : state) {
    w->lvwMain->SelectRow(row);
    w->txtNative->setPlainText(QStringLiteral("Traduction"));
    Key(w->txtNative, Qt::Key_F2);
    w->lvwMain->viewport()->repaint();
    // 97 has no common factor with 3034, so every row is visited before one repeats: after 3007
    // comes 70.
    row = (row + 97) % kRows;
  }
  w->Model().modified = false;
}
BENCHMARK(BM_WindowCommitWithF2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a platform already chosen in the environment. It must be set before
  // QApplication is constructed, which reads it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Widgets need the application object, and it takes Qt's own options out of argv before the
  // benchmark library parses the rest.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
