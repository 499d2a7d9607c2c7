// How the layout of one paragraph grows with its style runs: a paragraph of N runs of a word each,
// the text style changing at every run (as in documents converted from other formats), for N
// from 1,000 to 8,000, in an editing document 602 pixels wide (about ten runs a line); the same
// paragraph in a style that does not wrap (one line of N runs, measured whole for the document's
// minimum width and for the caret's stops); and as the control, the same N runs as N paragraphs
// of one run each.
//
// Operations, each on a new document built outside the timed part:
// - layout/<shape>: the whole document formatted;
// - keystroke/<shape>: a character typed in the middle run of the formatted document (the typing
//   step and the lines it changes formatted again);
// - rvf_load/<shape>: the document's RVF loaded into an empty editing document and formatted.
// Target: every operation grows within 10x from 1,000 to 8,000 runs (about 8x is linear); the
// summary at the end prints the growth.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "GrowthReporter.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "engine/editing/EditTestControl.h"

namespace {

enum class TRunShape { OneParagraph, OneLine, Paragraphs };

const char* RunShapeName(TRunShape Shape) {
  switch (Shape) {
    case TRunShape::OneParagraph: return "one_paragraph";
    case TRunShape::OneLine: return "one_line";
    case TRunShape::Paragraphs: return "paragraphs";
  }
  return "";
}

constexpr int kRunStyles = 4;

struct TRunsDocument {
  explicit TRunsDocument(TRunShape Shape) : control(&style) {
    for (Integer i = 0; i < style.TextStyles()->Count(); ++i) {
      style.TextStyles()->GetItem(i)->SetFontName(u"Times New Roman");
      style.TextStyles()->GetItem(i)->SetSize(12);
    }
    if (Shape == TRunShape::OneLine) {
      TParaInfo* para = style.ParaStyles()->GetItem(0);
      TRVParaOptions options = para->Options();
      options.Include(rvpaoNoWrap);
      para->SetOptions(options);
    }
    control.SetBounds(0, 0, 612, 1000);
  }
  TRVEditRVData& data() { return *control.Data; }
  void Build(TRunShape Shape, int N) {
    for (int i = 0; i < N; ++i)
      data().AddNL(u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + u" ", i % kRunStyles,
                   Shape == TRunShape::Paragraphs || i == 0 ? 0 : -1);
  }
  std::string SaveRVF() {
    TRVMemoryStream stream;
    data().SaveRVFToStream(stream, false, clNone, nullptr, nullptr, true);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  }
  TRVStyle style;
  TEditTestControl control;
};

enum class TRunOp { Layout, Keystroke, RVFLoad };

void RunsBench(benchmark::State& State, TRunShape Shape, TRunOp Op) {
  const int n = static_cast<int>(State.range(0));
  Integer lines = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto doc = std::make_unique<TRunsDocument>(Shape);
    std::string rvf;
    if (Op == TRunOp::RVFLoad) {
      doc->Build(Shape, n);
      rvf = doc->SaveRVF();
      doc = std::make_unique<TRunsDocument>(Shape);
    } else {
      doc->Build(Shape, n);
    }
    if (Op == TRunOp::Keystroke) {
      doc->control.FormatNow();
      TRVEditRVData& d = doc->data();
      const Integer item = n / 2;
      Integer di = -1, dOffs = 0;
      d.Item2DrawItem(item, 3, di, dOffs, rvdpBetterBelow);
      d.CaretDrawItemNo = di;
      d.OnChangeCaretLine(dOffs - 2);
      d.ChangeCaret(false, false, true);
      d.FCurTextStyleNo = d.GetItem(item)->StyleNo;
      d.FCurParaStyleNo = d.GetItem(item)->ParaNo;
    }
    State.ResumeTiming();
    switch (Op) {
      case TRunOp::Layout: doc->control.FormatNow(); break;
      case TRunOp::Keystroke: doc->data().KeyPress(u'x'); break;
      case TRunOp::RVFLoad: {
        TRVMemoryStream stream;
        stream.WriteBuffer(rvf.data(), static_cast<Integer>(rvf.size()));
        stream.SetPosition(0);
        TColor color = clNone;
        if (!doc->data().LoadRVFFromStream(stream, color, nullptr, nullptr)) State.SkipWithError("the RVF did not load");
        doc->control.FormatNow();
        break;
      }
    }
    State.PauseTiming();
    lines = 0;
    for (Integer i = 0; i < doc->data().DrawItems.Count(); ++i)
      if (doc->data().DrawItems[i]->FromNewLine) ++lines;
    doc.reset();
    State.ResumeTiming();
  }
  State.counters["N"] = n;
  State.counters["lines"] = double(lines);
}

void RunsRegister() {
  for (TRunShape shape : {TRunShape::OneParagraph, TRunShape::OneLine, TRunShape::Paragraphs})
    for (const auto& [op, name] : {std::pair{TRunOp::Layout, "layout/"}, std::pair{TRunOp::Keystroke, "keystroke/"},
                                   std::pair{TRunOp::RVFLoad, "rvf_load/"}})
      growth_report::Sizes(benchmark::RegisterBenchmark(
          (std::string(name) + RunShapeName(shape)).c_str(),
          [shape = shape, op = op](benchmark::State& st) { RunsBench(st, shape, op); }));
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  RunsRegister();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  growth_report::TGrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary("target within 10x, about 8x linear");
  benchmark::Shutdown();
  return 0;
}
