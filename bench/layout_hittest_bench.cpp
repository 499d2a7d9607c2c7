// Hit testing in the 4-million-character benchmark document formatted at 602 pixels: the position
// a click selects and the draw item under the mouse, for points inside lines spread over the
// whole document (the draw items far apart in memory) and over one screen of it. Target: under
// 5 microseconds a point.
// The peer, Qt's QTextDocument holding the same text in the same styles at the same width, is
// asked for the position at the same points (QAbstractTextDocumentLayout::hitTest, fuzzy as a
// click); target: the engine's FindDrawItemForSel at most 0.25 times the peer's time. Compare
// them in one run with --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "LayoutBenchDocument.h"
#include "QtPeerDocument.h"

namespace {

struct THitTestFixture {
  THitTestFixture() : doc(&style) {
    bench_document::SetTimesLike(style);
    doc.ClientWidth = 602 + 10;  // the margins are 5 on each side
    doc.ClientHeight = 1000;
    static const auto runs = bench_document::Runs(1);
    bench_document::Build(doc, runs, 1);
    doc.FormatNow();
    std::mt19937 rng(1);
    auto pointsIn = [&](Integer count) {
      std::vector<TPoint> points;
      for (int i = 0; i < 4096; ++i) {
        const TRVDrawLineInfo* d = doc.DrawItems[static_cast<Integer>(rng() % count)];
        points.push_back({d->Left + static_cast<Integer>(rng() % std::max(d->Width, 1)), d->Top + d->Height / 2});
      }
      return points;
    };
    documentPoints = pointsIn(doc.DrawItems.Count());
    // About 60 lines of text: one screen.
    screenPoints = pointsIn(std::min<Integer>(60, doc.DrawItems.Count()));
  }
  TRVStyle style;
  TTestFormattedData doc;
  std::vector<TPoint> documentPoints, screenPoints;
};

THitTestFixture& Fixture() {
  static THitTestFixture f;
  return f;
}

void FindForSel(benchmark::State& state, const std::vector<TPoint>& points) {
  THitTestFixture& f = Fixture();
  size_t k = 0;
  for (auto _ : state) {
    const TPoint& p = points[k++ % points.size()];
    Integer no = 0, offs = 0;
    f.doc.FindDrawItemForSel(p.X, p.Y, no, offs, false, false, true, false);
    benchmark::DoNotOptimize(offs);
  }
  state.counters["draw_items"] = f.doc.DrawItems.Count();
}

void BM_FindDrawItemForSel_Document(benchmark::State& state) { FindForSel(state, Fixture().documentPoints); }
BENCHMARK(BM_FindDrawItemForSel_Document)->Unit(benchmark::kMicrosecond);

void BM_FindDrawItemForSel_Screen(benchmark::State& state) { FindForSel(state, Fixture().screenPoints); }
BENCHMARK(BM_FindDrawItemForSel_Screen)->Unit(benchmark::kMicrosecond);

void BM_FindDrawItemAtPoint_Document(benchmark::State& state) {
  THitTestFixture& f = Fixture();
  size_t k = 0;
  for (auto _ : state) {
    const TPoint& p = f.documentPoints[k++ % f.documentPoints.size()];
    benchmark::DoNotOptimize(f.doc.FindDrawItemAtPoint(p.X, p.Y));
  }
}
BENCHMARK(BM_FindDrawItemAtPoint_Document)->Unit(benchmark::kMicrosecond);

bench_document::TQtPeerDocument& Peer() {
  static bench_document::TQtPeerDocument peer(Fixture().style, bench_document::kTextWidth);
  return peer;
}

void PeerHitTest(benchmark::State& state, const std::vector<TPoint>& points) {
  QAbstractTextDocumentLayout* layout = Peer().doc->documentLayout();
  size_t k = 0;
  for (auto _ : state) {
    const TPoint& p = points[k++ % points.size()];
    benchmark::DoNotOptimize(layout->hitTest(QPointF(p.X, p.Y), Qt::FuzzyHit));
  }
}

void BM_QtHitTest_Document(benchmark::State& state) { PeerHitTest(state, Fixture().documentPoints); }
BENCHMARK(BM_QtHitTest_Document)->Unit(benchmark::kMicrosecond);

void BM_QtHitTest_Screen(benchmark::State& state) { PeerHitTest(state, Fixture().screenPoints); }
BENCHMARK(BM_QtHitTest_Screen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
