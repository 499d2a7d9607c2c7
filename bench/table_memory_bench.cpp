// The memory that tables hold, against QTextDocument holding the same: the table benchmark
// document (200 tables of 50 x 6 cells, each after a paragraph, a short text in every cell, the
// Times-like 12 pt text) built in a viewer whose window then formats and paints it, 602 pixels
// of text wide; and a QTextDocument of the same paragraphs and tables with the same texts, laid out
// at the same width. Each side runs in a child process of its own, after a small document of the
// same kind was shown once (fonts, caches and canvases are not counted). Reported: the rise of the
// heap in use (mallinfo2: uordblks + hblkhd) and of the resident size, the engine's split into
// the document and its layout, and the ratios. Target: the heap rise at most 0.8 of
// QTextDocument's; a ratio over it is reported as an error.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "GuiApplication.h"
#include "TableBenchDocument.h"
#include "VazeVeda.h"
#include "WinUser.h"

namespace {

constexpr double kTarget = 0.8;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr Integer kTextWidth = bench_document::kTextWidth;

double HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<double>(mi.uordblks + mi.hblkhd);
}

double Resident() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// What one side reports: the heap's rise after building and after laying out, and the resident
// size's rise at the end.
struct TRise {
  double built = -1, laidOut = -1, resident = -1;
};

// Runs side in a child process; the child measures from a point after prepare.
TRise MeasureInChild(const std::function<void(TRise&)>& side) {
  TRise rise;
  int fds[2];
  if (::pipe(fds) != 0) return rise;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    TRise r;
    try {
      side(r);
    } catch (...) {
      r = TRise{};
    }
    if (::write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  if (child < 0 || ::read(fds[0], &rise, sizeof rise) != static_cast<ssize_t>(sizeof rise)) rise = TRise{};
  ::close(fds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return rise;
}

// A viewer window whose text is kTextWidth wide (margins of 5, a border of 2 on each side).
std::unique_ptr<RUrozEzad> NewViewer(TRVStyle& style) {
  auto viewer = std::make_unique<RUrozEzad>();
  viewer->SetStyle(&style);
  viewer->SetBounds(0, 0, kTextWidth + 10 + 4, 800);
  return viewer;
}

void EngineSide(TRise& r) {
  RVEnsureGuiApplication();
  TRVStyle style;
  bench_document::SetTimesLike(style);
  {
    auto warm = NewViewer(style);
    bench_tables::Build(*warm->RVData, 2, 3, 3);
    warm->HandleNeeded();
    UpdateWindow(warm->Handle());
  }
  const double heap0 = HeapInUse(), rss0 = Resident();
  auto viewer = NewViewer(style);
  bench_tables::Build(*viewer->RVData);
  r.built = HeapInUse() - heap0;
  viewer->HandleNeeded();  // the window formats the document
  UpdateWindow(viewer->Handle());
  r.laidOut = HeapInUse() - heap0;
  r.resident = Resident() - rss0;
  benchmark::DoNotOptimize(viewer->RVData->DrawItems.Count());
}

// The same paragraphs and tables in a QTextDocument.
void BuildQt(QTextDocument& doc, Integer Tables, Integer Rows, Integer Cols) {
  doc.setDefaultFont(QFont(QStringLiteral("Times New Roman"), 12));
  doc.setDocumentMargin(5);
  doc.setTextWidth(kTextWidth + 10);
  QTextCursor cur(&doc);
  for (Integer t = 0; t < Tables; ++t) {
    if (t > 0) cur.insertBlock();
    cur.insertText(QStringLiteral("The table that follows holds the figures of one more section of the report."));
    QTextTable* table = cur.insertTable(Rows, Cols);
    for (Integer row = 0; row < Rows; ++row)
      for (Integer col = 0; col < Cols; ++col) {
        const std::u16string s = bench_tables::CellText(t, row, col);
        table->cellAt(row, col).firstCursorPosition().insertText(
            QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
      }
    cur.movePosition(QTextCursor::End);
  }
}

void QtSide(TRise& r) {
  RVEnsureGuiApplication();
  {
    QTextDocument warm;
    BuildQt(warm, 2, 3, 3);
    benchmark::DoNotOptimize(warm.size());
  }
  const double heap0 = HeapInUse(), rss0 = Resident();
  QTextDocument doc;
  BuildQt(doc, bench_tables::kTables, bench_tables::kRows, bench_tables::kCols);
  r.built = HeapInUse() - heap0;
  benchmark::DoNotOptimize(doc.size());  // lays the whole document out
  r.laidOut = HeapInUse() - heap0;
  r.resident = Resident() - rss0;
}

void BM_TablesAgainstQTextDocument(benchmark::State& state) {
  TRise ours, qt;
  for (auto _ : state) {
    ours = MeasureInChild(EngineSide);
    qt = MeasureInChild(QtSide);
  }
  if (ours.laidOut < 0 || qt.laidOut <= 0) {
    state.SkipWithError("a measuring child failed");
    return;
  }
  const double cells = double(bench_tables::kTables) * bench_tables::kRows * bench_tables::kCols;
  state.counters["engine_MiB"] = ours.laidOut / kMiB;
  state.counters["engine_document_MiB"] = ours.built / kMiB;
  state.counters["engine_layout_MiB"] = (ours.laidOut - ours.built) / kMiB;
  state.counters["engine_bytes_per_cell"] = ours.laidOut / cells;
  state.counters["engine_rss_MiB"] = ours.resident / kMiB;
  state.counters["qt_MiB"] = qt.laidOut / kMiB;
  state.counters["qt_document_MiB"] = qt.built / kMiB;
  state.counters["qt_rss_MiB"] = qt.resident / kMiB;
  const double ratio = ours.laidOut / qt.laidOut;
  // The figures stay readable when the case is over its target (an error hides the counters).
  std::fprintf(stderr,
               "engine %.1f MiB (document %.1f, layout %.1f; %.0f bytes a cell), resident %.1f MiB; "
               "QTextDocument %.1f MiB (document %.1f), resident %.1f MiB; ratio %.3f, resident %.3f\n",
               ours.laidOut / kMiB, ours.built / kMiB, (ours.laidOut - ours.built) / kMiB, ours.laidOut / cells,
               ours.resident / kMiB, qt.laidOut / kMiB, qt.built / kMiB, qt.resident / kMiB, ratio,
               qt.resident > 0 ? ours.resident / qt.resident : 0);
  state.counters["ratio"] = ratio;
  state.counters["rss_ratio"] = qt.resident > 0 ? ours.resident / qt.resident : 0;
  state.counters["target"] = kTarget;
  if (ratio > kTarget) {
    char text[160];
    std::snprintf(text, sizeof text, "heap ratio %.3f over its target (%.1f MiB against %.1f MiB)", ratio,
                  ours.laidOut / kMiB, qt.laidOut / kMiB);
    state.SkipWithError(text);
  }
}
BENCHMARK(BM_TablesAgainstQTextDocument)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
