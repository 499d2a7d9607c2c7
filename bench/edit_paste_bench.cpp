// Pasting 1 MB of RVF (styled paragraphs, list paragraphs and pictures) into the middle of the
// formatted 4-million-character benchmark document (40,000 paragraphs, Times-like 12 pt, 602
// pixels wide): the clipboard's block taken and checked, the RVF read in at the caret as one
// insertion step, the changed paragraphs formatted again and the caret placed after the pasted
// items. Target: under 100 ms median.
#include <benchmark/benchmark.h>

#include <string>

#include "Clipbrd.h"
#include "EditBenchDocument.h"
#include "Graphics.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVClipboard.h"
#include "RVGraphicItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"

namespace {

const TClipboardFormat kRVFFormat = RegisterClipboardFormat(u"VazeVeda Format");

struct TPasteFixture : TEditBenchDocument {
  TPasteFixture() {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    TRVListLevel* level = style.ListStyles()->Add()->Levels()->Add();
    level->SetListType(rvlstDecimal);
    level->SetFormatString(u"%0:s.");
    level->SetLeftIndent(24);
    item = data().ItemCount() / 2;
    PutBlock();
  }

  // The clipboard block: a document of its own in the same style sheet, saved as RVF and
  // written as the engine's format, as a copy leaves it.
  void PutBlock() {
    TEditTestControl source(&style);
    TRVEditRVData& s = *source.Data;
    const std::u16string text =
        u"Pasted paragraph text, long enough to wrap across a line of the page at twelve points; \u00E9t\u00E9. ";
    std::string rvf;
    for (Integer p = 0; rvf.size() < 1000000; ++p) {
      if (p % 4 == 1) {
        auto marker = std::make_unique<TRVMarkerItemInfo>(&s, 0, 0, 1, false);
        marker->ParaNo = 0;
        s.AddItem(u"", std::move(marker));
        s.AddNL(text, p % 6, -1);
      } else {
        s.AddNL(text, p % 6, p % 2);
        s.AddNL(text.substr(0, 40), (p + 1) % 6, -1);
      }
      if (p % 10 == 5) {
        auto* bmp = new TBitmap();
        bmp->SetSize(24, 16);
        s.AddItem(u"", std::make_unique<TRVGraphicItemInfo>(&s, bmp, rvvaBaseline));
        s.GetItem(s.ItemCount() - 1)->IncludeOption(rvioSameAsPrev);
        s.GetItem(s.ItemCount() - 1)->ParaNo = s.GetItem(s.ItemCount() - 2)->ParaNo;
      }
      if (p % 200 == 199) {
        TRVMemoryStream stream;
        s.SaveRVFToStream(stream, false, clNone, nullptr, nullptr, true);
        rvf.assign(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
      }
    }
    rvfBytes = rvf.size();
    std::string block(4, '\0');
    for (int i = 0; i < 4; ++i) block[i] = static_cast<char>(rvf.size() >> (8 * i));
    block += rvf;
    Clipboard()->Open();
    Clipboard()->Clear();
    Clipboard()->SetAsHandle(kRVFFormat, RVGlobalFromBytes(block.data(), block.size()));
    Clipboard()->Close();
  }

  void PlaceCaret() {
    PlaceCaretAt(item, 51);
    TRVEditRVData& d = data();
    d.FCurTextStyleNo = d.GetItem(item)->StyleNo;
    d.FCurParaStyleNo = d.GetItem(item)->ParaNo;
  }
  // What the editor's paste does below its control: the block checked, then the RVF read in at
  // the caret in one insertion step.
  bool Paste() {
    std::string block;
    TRVMemoryStream stream;
    if (!RVGetClipboardBlock(kRVFFormat, block) || !RVReadRVFClipboardBlock(block, stream)) return false;
    TRVEditRVData& d = data();
    d.BeginUndoSequence(rvutInsert, true);
    d.SetUndoGroupMode(true);
    d.MarkInsertionStart();
    const bool ok = d.InsertRVFFromStreamEd_(stream);
    d.ClearInsertionMark();
    d.SetUndoGroupMode(false);
    d.EndUndoSequence();
    d.UndoDest = udNone;
    return ok;
  }
  void Undo() {
    data().UndoList->Undo(&data());
    data().RedoList->Clear();
  }

  Integer item = 0;
  size_t rvfBytes = 0;
};

void BM_PasteOneMegabyteOfRVF(benchmark::State& state) {
  TPasteFixture f;
  const Integer items = f.data().ItemCount();
  bool ok = true;
  Integer pasted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.PlaceCaret();
    state.ResumeTiming();
    ok = f.Paste() && ok;
    state.PauseTiming();
    if (!ok) {
      state.SkipWithError("the paste was refused");
      break;
    }
    pasted = f.data().ItemCount() - items;
    f.Undo();
    state.ResumeTiming();
  }
  state.counters["rvf_bytes"] = double(f.rvfBytes);
  state.counters["items_pasted"] = double(pasted);
  state.counters["pasted_and_undone"] = ok && f.data().ItemCount() == items ? 1 : 0;
}
BENCHMARK(BM_PasteOneMegabyteOfRVF)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return bench_document::RunKeepingHeap(argc, argv); }
