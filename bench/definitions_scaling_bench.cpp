// How reading a document grows with what it defines: RTF files of N distinct colours with a run
// each, N fonts used once each, N paragraphs of distinct left indents, N bookmarks, N lists of the
// list table with a paragraph each, and as the control N paragraphs in only 10 formats (10
// colours, fonts, indents and lists taken in turn), for N from 1,000 to 8,000.
//
// Operations, each on a new viewer or editor and style sheet (made outside the timed part):
// - rtf_load/<shape>/<mode>: the RTF loaded into a viewer, its text and paragraph styles added as
//   needed ("add"), taken from the closest existing ones ("closest"), or added as needed in a
//   document that uses style templates ("templates");
// - rvf_paste/<shape>[/templates]: what the viewer saves as RVF (styles included) after the "add"
//   (or "templates") load, inserted at the caret of a formatted document with text, its styles
//   merged with the document's, as a paste does (one insertion step);
// - rvf_insert/<shape>[/templates]: the same RVF inserted into the middle of a viewer's document
//   with text, styles merged, nothing formatted (the insertion alone, without the fonts that
//   formatting the pasted text makes);
// - rvf_load/<shape>: the same RVF loaded into an empty viewer;
// - docx_numbering/<shape>: the numbering part of a DocX package written for the loaded document
//   (the RTF tables' list counts taken first, as the package writer does).
//
// Next styles after a merge, RVF built from style sheets made by hand: N paragraph styles of
// distinct left indents with a paragraph each, inserted into the middle of a viewer's document
// whose sheet holds the same N styles (nothing else) with other next styles, styles merged:
// - rvf_insert/next_styles: in the document each style is followed by the first, in the RVF each
//   by itself, so every incoming style but the first is taken for its equal at first and then
//   copied; /again: the same RVF inserted a second time (after the content of the first), where
//   each style finds the copy that the first insertion made;
// - rvf_insert/next_chain: in both each style is followed by the one after it, the last in the
//   document by itself and in the RVF by the first: only the last link differs, and the
//   difference runs back through the whole chain.
//
// Style templates (the tpl_ operations): an RTF style sheet of N named paragraph styles after
// "Normal", each followed by the next (\snext), read as style templates:
// - tpl_rtf_load/<sheet>/<mode>: loaded into a viewer that uses style templates, its styles added
//   as needed ("add") or taken from the closest ones ("closest"); the sheets are "flat" (every
//   style based on Normal, one body paragraph), "chain" (each style based on the one before, one
//   body paragraph) and "used" (flat, every style used by a paragraph of its own);
// - tpl_rtf_paste/<target>: the "used" RTF pasted at the caret of a formatted editor that uses
//   style templates, one that holds a few templates of its own ("fresh"), the same editor after
//   the same paste ("again"), and one that loaded that RTF ("loaded");
// - tpl_rvf_insert/next_styles: the RVF that a viewer with style templates saves of N paragraph
//   styles, each bound to a template of its own and followed by the next, one paragraph each,
//   inserted into the middle of a viewer's document with the same templates and styles whose
//   next styles differ (styles and templates merged, nothing formatted).
//
// Lists pasted and list markers outside the main text (each on a new editor or viewer):
// - lists_paste/other/<k>: RTF of N one-level lists with a paragraph each pasted into the middle
//   of an editor that holds N other lists, for the first, second and third time (the earlier
//   pastes untimed): from the second on, every list of the RTF finds its list style made by the
//   first paste;
// - lists_paste/own: what the editor saves as RTF after loading N such lists, pasted back into
//   its middle (every list finds its own style);
// - lists_paste/one: one numbered paragraph (a list of its own) pasted as RTF at the end of an
//   editor that holds N lists: the same work at every N (flat, not 8x);
// - lists_load/<where>: RTF of N one-level lists with a paragraph each inside one footnote,
//   inside the header, or in the main text, loaded into a viewer (with a header viewer).
// Target: every operation grows about 8x from 1,000 to 8,000 and takes under 100 ms at 8,000.
// Each size runs three times; the summary at the end gives the best time of each size, as the
// clock and as the processor time of the process (which a busy machine inflates less), and the
// growth from the smallest to the largest size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Classes.h"
#include "GrowthReporter.h"
#include "EditBenchDocument.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVClasses.h"
#include "RVDocX.h"
#include "RVDocXStyles.h"
#include "RVEdit.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "VazeVeda.h"

namespace {

enum class TDefShape { Colours, Fonts, Indents, Bookmarks, Lists, Control };

const char* DefShapeName(TDefShape Shape) {
  switch (Shape) {
    case TDefShape::Colours: return "colours";
    case TDefShape::Fonts: return "fonts";
    case TDefShape::Indents: return "indents";
    case TDefShape::Bookmarks: return "bookmarks";
    case TDefShape::Lists: return "lists";
    case TDefShape::Control: return "control";
  }
  return "";
}

constexpr int kControlFormats = 10;
constexpr int kRunsPerPara = 10;

std::string DefNum(int Value) { return std::to_string(Value); }

// A list of one decimal level; lists differ in their first number, so none equals another.
std::string DefList(int Id) {
  return "{\\list\\listtemplateid" + DefNum(Id) + "{\\listlevel\\levelnfc0\\leveljc0\\levelstartat" + DefNum(Id) +
         "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid" + DefNum(Id) + "}";
}

std::string DefShapeRTF(TDefShape Shape, int N) {
  const int fonts = Shape == TDefShape::Fonts ? N : Shape == TDefShape::Control ? kControlFormats : 1;
  const int colours = Shape == TDefShape::Colours ? N : Shape == TDefShape::Control ? kControlFormats : 0;
  const int lists = Shape == TDefShape::Lists ? N : Shape == TDefShape::Control ? kControlFormats : 0;
  std::string r = "{\\rtf1\\ansi\\deff0{\\fonttbl";
  for (int i = 0; i < fonts; ++i) r += "{\\f" + DefNum(i) + "\\fswiss Font" + DefNum(i) + ";}";
  r += "}";
  if (colours > 0) {
    r += "{\\colortbl;";
    for (int i = 1; i <= colours; ++i)
      r += "\\red" + DefNum(i & 255) + "\\green" + DefNum((i >> 8) & 255) + "\\blue" + DefNum((i * 7) & 255) + ";";
    r += "}";
  }
  if (lists > 0) {
    r += "{\\*\\listtable";
    for (int i = 1; i <= lists; ++i) r += DefList(i);
    r += "}{\\*\\listoverridetable";
    for (int i = 1; i <= lists; ++i)
      r += "{\\listoverride\\listid" + DefNum(i) + "\\listoverridecount0\\ls" + DefNum(i) + "}";
    r += "}";
  }
  r += "\n";
  switch (Shape) {
    case TDefShape::Colours:
    case TDefShape::Fonts:
      for (int i = 0; i < N; ++i) {
        if (i % kRunsPerPara == 0) r += i == 0 ? "\\pard " : "\\par\n\\pard ";
        r += Shape == TDefShape::Colours ? "\\cf" + DefNum(i + 1) + " x" : "\\f" + DefNum(i) + " x";
      }
      r += "\\par\n";
      break;
    case TDefShape::Indents:
      // 15 twips apart: a pixel apart in a sheet of pixels.
      for (int i = 0; i < N; ++i) r += "\\pard\\li" + DefNum(15 * (i + 1)) + " x\\par\n";
      break;
    case TDefShape::Bookmarks:
      for (int i = 0; i < N; ++i) {
        if (i % kRunsPerPara == 0) r += i == 0 ? "\\pard " : "\\par\n\\pard ";
        r += "{\\*\\bkmkstart bm" + DefNum(i) + "}x" + DefNum(i) + "{\\*\\bkmkend bm" + DefNum(i) + "} ";
      }
      r += "\\par\n";
      break;
    case TDefShape::Lists:
      for (int i = 1; i <= N; ++i) r += "\\pard\\ls" + DefNum(i) + "\\ilvl0\\fi-360\\li720 x\\par\n";
      break;
    case TDefShape::Control:
      for (int i = 0; i < N; ++i) {
        const int k = i % kControlFormats;
        r += "\\pard\\ls" + DefNum(k + 1) + "\\ilvl0\\fi-360\\li" + DefNum(720 + 15 * k) + "\\f" + DefNum(k) + "\\cf" +
             DefNum(k + 1) + " x\\par\n";
      }
      break;
  }
  r += "}";
  return r;
}

enum class TDefMode { AddIfNeeded, Closest, Templates };

const char* DefModeName(TDefMode Mode) {
  switch (Mode) {
    case TDefMode::AddIfNeeded: return "add";
    case TDefMode::Closest: return "closest";
    case TDefMode::Templates: return "templates";
  }
  return "";
}

// A viewer with its own style sheet, set up for a read in the mode.
struct TDefViewer {
  explicit TDefViewer(TDefMode Mode) {
    RVEnsureGuiApplication();
    Viewer = std::make_unique<RUrozEzad>();
    Viewer->SetStyle(Style.get());
    const TRVReaderStyleMode m = Mode == TDefMode::Closest ? rvrsUseClosest : rvrsAddIfNeeded;
    Viewer->RTFReadProperties()->SetTextStyleMode(m);
    Viewer->RTFReadProperties()->SetParaStyleMode(m);
    if (Mode == TDefMode::Templates) Viewer->SetUseStyleTemplates(true);
  }
  ~TDefViewer() {
    Viewer.reset();
    Style.reset();
  }
  std::unique_ptr<TRVStyle> Style = std::make_unique<TRVStyle>();
  std::unique_ptr<RUrozEzad> Viewer;
};

const std::string& DefCachedRTF(TDefShape Shape, int N) {
  static std::map<std::pair<int, int>, std::string> cache;
  auto& s = cache[{static_cast<int>(Shape), N}];
  if (s.empty()) s = DefShapeRTF(Shape, N);
  return s;
}

bool DefLoadRTF(RUrozEzad& Viewer, const std::string& RTF) {
  TBytesStream stream(RTF);
  return Viewer.LoadRTFFromStream(stream);
}

// Times Run on what Make gives, a new one for each iteration, with a stream of Bytes: the making,
// the stream and what After reads off the made object (before it is freed) are not timed. Run
// answers the error that skips the benchmark, or nullptr.
template <class TMake, class TRun, class TAfter>
void DefTimeEach(benchmark::State& State, const std::string& Bytes, TMake&& Make, TRun&& Run, TAfter&& After) {
  for (auto _ : State) {
    State.PauseTiming();
    auto made = Make();
    TBytesStream stream(Bytes);
    State.ResumeTiming();
    const char* error = Run(*made, stream);
    State.PauseTiming();
    if (error) State.SkipWithError(error);
    After(*made);
    made.reset();
    State.ResumeTiming();
  }
}

// Paragraphs of text in a few styles, in a document that a fragment goes into.
void DefAddText(RUrozEzad& Viewer) {
  for (Integer p = 0; p < 10; ++p) {
    Viewer.AddNL(u"Some text of the document the fragment goes into, ", p % 3, p % 2);
    Viewer.AddNL(u"in a few styles.", (p + 1) % 3, -1);
  }
}

// What the viewer saves after a load of the shape in the mode (styles included).
const std::string& DefCachedRVF(TDefShape Shape, int N, TDefMode Mode) {
  static std::map<std::tuple<int, int, int>, std::string> cache;
  auto& s = cache[{static_cast<int>(Shape), N, static_cast<int>(Mode)}];
  if (!s.empty()) return s;
  TDefViewer v(Mode);
  if (!DefLoadRTF(*v.Viewer, DefCachedRTF(Shape, N))) return s;
  v.Viewer->SetRVFOptions(v.Viewer->RVFOptions() + TRVFOptions{rvfoSaveTextStyles, rvfoSaveParaStyles});
  TRVMemoryStream ms;
  if (v.Viewer->SaveRVFToStream(ms, false)) s.assign(static_cast<const char*>(ms.Memory()), size_t(ms.Size()));
  return s;
}

void DefLoadRTFBench(benchmark::State& State, TDefShape Shape, TDefMode Mode) {
  const int n = static_cast<int>(State.range(0));
  const std::string& rtf = DefCachedRTF(Shape, n);
  Integer textStyles = 0, paraStyles = 0;
  DefTimeEach(
      State, {}, [&] { return std::make_unique<TDefViewer>(Mode); },
      [&](TDefViewer& v, TStream&) { return DefLoadRTF(*v.Viewer, rtf) ? nullptr : "the RTF did not load"; },
      [&](TDefViewer& v) {
        textStyles = v.Style->TextStyles()->Count();
        paraStyles = v.Style->ParaStyles()->Count();
      });
  State.counters["N"] = n;
  State.counters["text_styles"] = double(textStyles);
  State.counters["para_styles"] = double(paraStyles);
}

// A formatted editing document of a few paragraphs of text with the caret inside the fifth.
struct TDefPasteTarget {
  explicit TDefPasteTarget(bool Templates) : Control(&Style) {
    RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
    Control.Data->GetRootProperties()->UseStyleTemplates = Templates;
    Control.SetBounds(0, 0, 612, 1000);
    for (Integer p = 0; p < 10; ++p) {
      Control.Data->AddNL(u"Some text of the document the fragment is pasted into, ", p % 3, p % 2);
      Control.Data->AddNL(u"in a few styles.", (p + 1) % 3, -1);
    }
    Control.FormatNow();
    TRVEditRVData& d = *Control.Data;
    const Integer item = 8;
    Integer di = -1, dOffs = 0;
    d.Item2DrawItem(item, 5, di, dOffs, rvdpBetterBelow);
    d.CaretDrawItemNo = di;
    d.OnChangeCaretLine(dOffs - 2);
    d.ChangeCaret(false, false, true);
    d.FCurTextStyleNo = d.GetItem(item)->StyleNo;
    d.FCurParaStyleNo = d.GetItem(item)->ParaNo;
  }
  // What the editor's paste does below its control: the RVF read in at the caret in one step.
  bool Paste(TStream& Stream) {
    TRVEditRVData& d = *Control.Data;
    d.BeginUndoSequence(rvutInsert, true);
    d.SetUndoGroupMode(true);
    d.MarkInsertionStart();
    const bool ok = d.InsertRVFFromStreamEd_(Stream);
    d.ClearInsertionMark();
    d.SetUndoGroupMode(false);
    d.EndUndoSequence();
    d.UndoDest = udNone;
    return ok;
  }
  TRVStyle Style;
  TEditTestControl Control;
};

void DefPasteRVFBench(benchmark::State& State, TDefShape Shape, bool Templates) {
  const int n = static_cast<int>(State.range(0));
  const std::string& rvf = DefCachedRVF(Shape, n, Templates ? TDefMode::Templates : TDefMode::AddIfNeeded);
  if (rvf.empty()) {
    State.SkipWithError("no RVF to paste");
    return;
  }
  Integer items = 0, textStyles = 0;
  DefTimeEach(
      State, rvf, [&] { return std::make_unique<TDefPasteTarget>(Templates); },
      [&](TDefPasteTarget& t, TStream& stream) { return t.Paste(stream) ? nullptr : "the paste was refused"; },
      [&](TDefPasteTarget& t) {
        items = t.Control.Data->ItemCount();
        textStyles = t.Style.TextStyles()->Count();
      });
  State.counters["N"] = n;
  State.counters["items"] = double(items);
  State.counters["text_styles"] = double(textStyles);
  State.counters["bytes"] = double(rvf.size());
}

// The insertion below the paste alone: the RVF read into the middle of a viewer's document with
// text, its styles merged with the document's, and nothing formatted.
void DefInsertRVFBench(benchmark::State& State, TDefShape Shape, bool Templates) {
  const int n = static_cast<int>(State.range(0));
  const TDefMode mode = Templates ? TDefMode::Templates : TDefMode::AddIfNeeded;
  const std::string& rvf = DefCachedRVF(Shape, n, mode);
  if (rvf.empty()) {
    State.SkipWithError("no RVF to insert");
    return;
  }
  Integer items = 0, textStyles = 0;
  DefTimeEach(
      State, rvf,
      [&] {
        auto v = std::make_unique<TDefViewer>(mode);
        DefAddText(*v->Viewer);
        return v;
      },
      [&](TDefViewer& v, TStream& stream) {
        return v.Viewer->InsertRVFFromStream(stream, 10) ? nullptr : "the RVF did not go in";
      },
      [&](TDefViewer& v) {
        items = v.Viewer->RVData->ItemCount();
        textStyles = v.Style->TextStyles()->Count();
      });
  State.counters["N"] = n;
  State.counters["items"] = double(items);
  State.counters["text_styles"] = double(textStyles);
}

void DefLoadRVFBench(benchmark::State& State, TDefShape Shape) {
  const int n = static_cast<int>(State.range(0));
  const std::string& rvf = DefCachedRVF(Shape, n, TDefMode::AddIfNeeded);
  if (rvf.empty()) {
    State.SkipWithError("no RVF to load");
    return;
  }
  Integer items = 0;
  DefTimeEach(
      State, rvf, [] { return std::make_unique<TDefViewer>(TDefMode::AddIfNeeded); },
      [](TDefViewer& v, TStream& stream) {
        return v.Viewer->LoadRVFFromStream(stream) ? nullptr : "the RVF did not load";
      },
      [&](TDefViewer& v) { items = v.Viewer->RVData->ItemCount(); });
  State.counters["N"] = n;
  State.counters["items"] = double(items);
}

class TDefNullPackage : public IRVDocXPackage {
 public:
  bool Add(const TRVAnsiString&, const void*, Cardinal) override { return true; }
};

void DefDocXNumberingBench(benchmark::State& State, TDefShape Shape) {
  const int n = static_cast<int>(State.range(0));
  TDefViewer v(TDefMode::AddIfNeeded);
  if (!DefLoadRTF(*v.Viewer, DefCachedRTF(Shape, n))) {
    State.SkipWithError("the RTF did not load");
    return;
  }
  TCustomRVData* doc = v.Viewer->RVData;
  size_t bytes = 0;
  for (auto _ : State) {
    TDefNullPackage package;
    TRVDocXSavingData saving(&package);
    saving.ListOverrideOffsetsList1 = std::make_unique<TRVIntegerList>();
    doc->MakeRTFTables(nullptr, saving.ListOverrideOffsetsList1.get(), true);
    doc->FillRTFTables(nullptr, saving.ListOverrideOffsetsList1.get());
    TMemoryStream ms;
    SaveOOXMLListTable(doc, ms, &saving, TRVRTFHeadersFooters{});
    bytes = static_cast<size_t>(ms.Size());
  }
  State.counters["N"] = n;
  State.counters["bytes"] = double(bytes);
}

benchmark::internal::Benchmark* DefSizes(benchmark::internal::Benchmark* b) { return growth_report::Sizes(b); }

void DefRegister() {
  const TDefShape shapes[] = {TDefShape::Colours,   TDefShape::Fonts, TDefShape::Indents,
                              TDefShape::Bookmarks, TDefShape::Lists, TDefShape::Control};
  for (TDefShape s : shapes)
    for (TDefMode m : {TDefMode::AddIfNeeded, TDefMode::Closest, TDefMode::Templates})
      DefSizes(benchmark::RegisterBenchmark(
          (std::string("rtf_load/") + DefShapeName(s) + "/" + DefModeName(m)).c_str(),
          [s, m](benchmark::State& st) { DefLoadRTFBench(st, s, m); }));
  for (TDefShape s : shapes)
    for (bool templates : {false, true})
      DefSizes(benchmark::RegisterBenchmark(
          (std::string("rvf_paste/") + DefShapeName(s) + (templates ? "/templates" : "")).c_str(),
          [s, templates](benchmark::State& st) { DefPasteRVFBench(st, s, templates); }));
  for (TDefShape s : shapes)
    for (bool templates : {false, true})
      DefSizes(benchmark::RegisterBenchmark(
          (std::string("rvf_insert/") + DefShapeName(s) + (templates ? "/templates" : "")).c_str(),
          [s, templates](benchmark::State& st) { DefInsertRVFBench(st, s, templates); }));
  for (TDefShape s : shapes)
    DefSizes(benchmark::RegisterBenchmark((std::string("rvf_load/") + DefShapeName(s)).c_str(),
                                          [s](benchmark::State& st) { DefLoadRVFBench(st, s); }));
  for (TDefShape s : {TDefShape::Lists, TDefShape::Control})
    DefSizes(benchmark::RegisterBenchmark((std::string("docx_numbering/") + DefShapeName(s)).c_str(),
                                          [s](benchmark::State& st) { DefDocXNumberingBench(st, s); }));
}

// ---------------------------------------------------------------------------------------------
// Next styles after a merge (see the header): shapes of their own, registered by NextRegister.

enum class TNextShape { Styles, Chain };

// The sheet's paragraph styles made the N styles of the shape, as the document (Incoming false)
// or the RVF (Incoming true) has them.
void NextFillParaStyles(TRVStyle& Style, int N, TNextShape Shape, bool Incoming) {
  TParaInfos* paras = Style.ParaStyles();
  paras->Clear();
  for (int i = 0; i < N; ++i) {
    TParaInfo* p = paras->Add();
    p->SetLeftIndent(i);
    if (Shape == TNextShape::Styles)
      p->SetNextParaNo(Incoming ? i : 0);
    else
      p->SetNextParaNo(i + 1 < N ? i + 1 : Incoming ? 0 : i);
  }
}

const std::string& NextCachedRVF(TNextShape Shape, int N) {
  static std::map<std::pair<int, int>, std::string> cache;
  auto& s = cache[{static_cast<int>(Shape), N}];
  if (!s.empty()) return s;
  TDefViewer v(TDefMode::AddIfNeeded);
  NextFillParaStyles(*v.Style, N, Shape, true);
  for (int i = 0; i < N; ++i) v.Viewer->AddNL(u"x", 0, i);
  v.Viewer->SetRVFOptions(v.Viewer->RVFOptions() + TRVFOptions{rvfoSaveTextStyles, rvfoSaveParaStyles});
  TRVMemoryStream ms;
  if (v.Viewer->SaveRVFToStream(ms, false)) s.assign(static_cast<const char*>(ms.Memory()), size_t(ms.Size()));
  return s;
}

void NextInsertBench(benchmark::State& State, TNextShape Shape, bool Again) {
  const int n = static_cast<int>(State.range(0));
  const std::string& rvf = NextCachedRVF(Shape, n);
  if (rvf.empty()) {
    State.SkipWithError("no RVF to insert");
    return;
  }
  Integer paraStyles = 0;
  DefTimeEach(
      State, rvf,
      [&] {
        auto v = std::make_unique<TDefViewer>(TDefMode::AddIfNeeded);
        NextFillParaStyles(*v->Style, n, Shape, false);
        DefAddText(*v->Viewer);
        if (Again) {
          TBytesStream first(rvf);
          if (!v->Viewer->InsertRVFFromStream(first, 10)) State.SkipWithError("the RVF did not go in");
        }
        return v;
      },
      [](TDefViewer& v, TStream& stream) {
        // Again: right after the content of the first insertion, with as many items after it.
        const Integer at = v.Viewer->RVData->ItemCount() - 10;
        return v.Viewer->InsertRVFFromStream(stream, at) ? nullptr : "the RVF did not go in";
      },
      [&](TDefViewer& v) { paraStyles = v.Style->ParaStyles()->Count(); });
  State.counters["N"] = n;
  State.counters["para_styles"] = double(paraStyles);
}

void NextRegister() {
  DefSizes(benchmark::RegisterBenchmark(
      "rvf_insert/next_styles", [](benchmark::State& st) { NextInsertBench(st, TNextShape::Styles, false); }));
  DefSizes(benchmark::RegisterBenchmark(
      "rvf_insert/next_styles/again", [](benchmark::State& st) { NextInsertBench(st, TNextShape::Styles, true); }));
  DefSizes(benchmark::RegisterBenchmark(
      "rvf_insert/next_chain", [](benchmark::State& st) { NextInsertBench(st, TNextShape::Chain, false); }));
}

// ---------------------------------------------------------------------------------------------
// Style templates

enum class TTplSheet { Flat, Chain, Used };

const char* TplSheetName(TTplSheet Sheet) {
  switch (Sheet) {
    case TTplSheet::Flat: return "flat";
    case TTplSheet::Chain: return "chain";
    case TTplSheet::Used: return "used";
  }
  return "";
}

// "Normal" as style 0, then N paragraph styles "Body Style i" of distinct left indents, each
// followed by the next (the last by Normal) and based on Normal or on the one before.
std::string TplSheetRTF(TTplSheet Sheet, int N) {
  std::string r = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n{\\stylesheet{\\s0\\snext0 Normal;}\n";
  for (int i = 1; i <= N; ++i) {
    const int basedOn = Sheet == TTplSheet::Chain ? i - 1 : 0;
    r += "{\\s" + DefNum(i) + "\\sbasedon" + DefNum(basedOn) + "\\snext" + DefNum(i < N ? i + 1 : 0) + "\\li" +
         DefNum(15 * i) + " Body Style " + DefNum(i) + ";}\n";
  }
  r += "}\n";
  if (Sheet == TTplSheet::Used)
    for (int i = 1; i <= N; ++i) r += "\\pard\\plain\\s" + DefNum(i) + "\\li" + DefNum(15 * i) + " x\\par\n";
  else
    r += "\\pard\\plain\\s0 x\\par\n";
  r += "}";
  return r;
}

const std::string& TplCachedRTF(TTplSheet Sheet, int N) {
  static std::map<std::pair<int, int>, std::string> cache;
  auto& s = cache[{static_cast<int>(Sheet), N}];
  if (s.empty()) s = TplSheetRTF(Sheet, N);
  return s;
}

void TplLoadRTFBench(benchmark::State& State, TTplSheet Sheet, TDefMode Mode) {
  const int n = static_cast<int>(State.range(0));
  const std::string& rtf = TplCachedRTF(Sheet, n);
  Integer templates = 0, paraStyles = 0;
  DefTimeEach(
      State, {},
      [&] {
        auto v = std::make_unique<TDefViewer>(Mode);
        v->Viewer->SetUseStyleTemplates(true);
        return v;
      },
      [&](TDefViewer& v, TStream&) { return DefLoadRTF(*v.Viewer, rtf) ? nullptr : "the RTF did not load"; },
      [&](TDefViewer& v) {
        templates = v.Style->StyleTemplates()->Count();
        paraStyles = v.Style->ParaStyles()->Count();
      });
  State.counters["N"] = n;
  State.counters["templates"] = double(templates);
  State.counters["para_styles"] = double(paraStyles);
}

enum class TTplPasteTarget { Fresh, Again, Loaded };

const char* TplPasteTargetName(TTplPasteTarget Target) {
  switch (Target) {
    case TTplPasteTarget::Fresh: return "fresh";
    case TTplPasteTarget::Again: return "again";
    case TTplPasteTarget::Loaded: return "loaded";
  }
  return "";
}

// A formatted editor with a style sheet of its own, styles added as needed (with style templates
// when asked).
struct TDefEditor {
  explicit TDefEditor(bool Templates) {
    RVEnsureGuiApplication();
    Editor = std::make_unique<RUrozEzadEdit>();
    Editor->SetStyle(Style.get());
    Editor->SetBounds(0, 0, 612, 1000);
    Editor->SetVScrollVisible(false);
    if (Templates) Editor->SetUseStyleTemplates(true);
    Editor->RTFReadProperties()->SetTextStyleMode(rvrsAddIfNeeded);
    Editor->RTFReadProperties()->SetParaStyleMode(rvrsAddIfNeeded);
  }
  ~TDefEditor() {
    Editor.reset();
    Style.reset();
  }
  bool Load(const std::string& RTF) {
    TBytesStream stream(RTF);
    return Editor->LoadRTFFromStream(stream);
  }
  bool Paste(const std::string& RTF) {
    TBytesStream stream(RTF);
    return Editor->InsertRTFFromStreamEd(stream);
  }
  void CaretAt(Integer ItemNo, Integer Offs) { Editor->SetSelectionBounds(ItemNo, Offs, ItemNo, Offs); }
  // The caret after the text of the item.
  void CaretAfter(Integer ItemNo) { CaretAt(ItemNo, Editor->RVData->GetOffsAfterItem(ItemNo)); }
  std::unique_ptr<TRVStyle> Style = std::make_unique<TRVStyle>();
  std::unique_ptr<RUrozEzadEdit> Editor;
};

// A few templates of the editor's own and paragraphs of text bound to them.
void TplFillOwn(TDefEditor& E) {
  TRVStyleTemplateCollection* templates = E.Style->StyleTemplates();
  const char16_t* names[] = {u"Normal", u"heading 1", u"Quote", u"Body Style 3"};
  for (const char16_t* name : names) {
    TRVStyleTemplate* t = templates->Add();
    t->SetName(name);
    t->SetValidParaProperties({rvpiLeftIndent});
    t->ParaStyle()->SetLeftIndent(t->Index() * 10);
  }
  TRVStyleTemplate::ApplyToParaStyle(templates->GetItem(0), E.Style->ParaStyles()->GetItem(0));
  for (Integer p = 0; p < 10; ++p) E.Editor->AddNL(u"Some text of the document the fragment is pasted into.", 0, 0);
}

// Formats the editor and puts the caret into its sixth item (or its last).
void TplFormatAndPlaceCaret(TDefEditor& E) {
  E.Editor->Format();
  const Integer item = std::min<Integer>(5, E.Editor->ItemCount() - 1);
  E.CaretAt(item, 1);
}

void TplPasteRTFBench(benchmark::State& State, TTplPasteTarget Target) {
  const int n = static_cast<int>(State.range(0));
  const std::string& rtf = TplCachedRTF(TTplSheet::Used, n);
  Integer templates = 0, paraStyles = 0, items = 0;
  DefTimeEach(
      State, {},
      [&] {
        auto e = std::make_unique<TDefEditor>(true);
        bool ready = true;
        if (Target == TTplPasteTarget::Loaded) {
          ready = e->Load(rtf);
        } else {
          TplFillOwn(*e);
          if (Target == TTplPasteTarget::Again) {
            TplFormatAndPlaceCaret(*e);
            ready = e->Paste(rtf);
          }
        }
        TplFormatAndPlaceCaret(*e);
        if (!ready) State.SkipWithError("the editor could not be prepared");
        return e;
      },
      [&](TDefEditor& e, TStream&) { return e.Paste(rtf) ? nullptr : "the paste was refused"; },
      [&](TDefEditor& e) {
        templates = e.Style->StyleTemplates()->Count();
        paraStyles = e.Style->ParaStyles()->Count();
        items = e.Editor->ItemCount();
      });
  State.counters["N"] = n;
  State.counters["templates"] = double(templates);
  State.counters["para_styles"] = double(paraStyles);
  State.counters["items"] = double(items);
}

// N templates "Next Style i" after "Normal", a paragraph style after the sheet's own bound to
// each and one paragraph in each. The source's styles are followed by the next (the last by
// none), the target's each by the one before, so that no style of the source equals its target's.
void TplBuildNextStyles(TDefViewer& V, int N, bool Source) {
  TRVStyleTemplateCollection* templates = V.Style->StyleTemplates();
  templates->Clear();
  templates->Add()->SetName(u"Normal");
  TParaInfos* paras = V.Style->ParaStyles();
  const Integer base = paras->Count();
  for (int i = 0; i < N; ++i) {
    TRVStyleTemplate* t = templates->Add();
    t->SetName(u"Next Style " + IntToStr(i));
    t->SetKind(rvstkPara);
    t->SetValidParaProperties({rvpiLeftIndent});
    t->ParaStyle()->SetLeftIndent(i + 1);
    TParaInfo* p = paras->Add();
    TRVStyleTemplate::ApplyToParaStyle(t, p);
    p->SetStandard(false);
  }
  for (int i = 0; i < N; ++i) {
    TParaInfo* p = paras->GetItem(base + i);
    if (Source)
      p->SetNextParaNo(i + 1 < N ? base + i + 1 : -1);
    else
      p->SetNextParaNo(i > 0 ? base + i - 1 : -1);
  }
  for (int i = 0; i < N; ++i) V.Viewer->AddNL(u"x", 0, base + i);
}

const std::string& TplCachedNextStylesRVF(int N) {
  static std::map<int, std::string> cache;
  auto& s = cache[N];
  if (!s.empty()) return s;
  TDefViewer v(TDefMode::Templates);
  TplBuildNextStyles(v, N, true);
  v.Viewer->SetRVFOptions(v.Viewer->RVFOptions() + TRVFOptions{rvfoSaveTextStyles, rvfoSaveParaStyles});
  TRVMemoryStream ms;
  if (v.Viewer->SaveRVFToStream(ms, false)) s.assign(static_cast<const char*>(ms.Memory()), size_t(ms.Size()));
  return s;
}

void TplInsertNextStylesBench(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  const std::string& rvf = TplCachedNextStylesRVF(n);
  if (rvf.empty()) {
    State.SkipWithError("no RVF to insert");
    return;
  }
  Integer templates = 0, paraStyles = 0;
  DefTimeEach(
      State, rvf,
      [&] {
        auto v = std::make_unique<TDefViewer>(TDefMode::Templates);
        TplBuildNextStyles(*v, n, false);
        return v;
      },
      [&](TDefViewer& v, TStream& stream) {
        return v.Viewer->InsertRVFFromStream(stream, n / 2) ? nullptr : "the RVF did not go in";
      },
      [&](TDefViewer& v) {
        templates = v.Style->StyleTemplates()->Count();
        paraStyles = v.Style->ParaStyles()->Count();
      });
  State.counters["N"] = n;
  State.counters["templates"] = double(templates);
  State.counters["para_styles"] = double(paraStyles);
}

void TplRegister() {
  for (TTplSheet s : {TTplSheet::Flat, TTplSheet::Chain, TTplSheet::Used})
    for (TDefMode m : {TDefMode::AddIfNeeded, TDefMode::Closest})
      DefSizes(benchmark::RegisterBenchmark(
          (std::string("tpl_rtf_load/") + TplSheetName(s) + "/" + DefModeName(m)).c_str(),
          [s, m](benchmark::State& st) { TplLoadRTFBench(st, s, m); }));
  for (TTplPasteTarget t : {TTplPasteTarget::Fresh, TTplPasteTarget::Again, TTplPasteTarget::Loaded})
    DefSizes(benchmark::RegisterBenchmark((std::string("tpl_rtf_paste/") + TplPasteTargetName(t)).c_str(),
                                          [t](benchmark::State& st) { TplPasteRTFBench(st, t); }));
  DefSizes(benchmark::RegisterBenchmark("tpl_rvf_insert/next_styles",
                                        [](benchmark::State& st) { TplInsertNextStylesBench(st); }));
}

// ---- Lists pasted as RTF, and the markers of notes and headers

// N one-level decimal lists, the first starting at First, the next one number higher, and a
// paragraph of each; Where puts the paragraphs into the main text, one footnote or the header.
enum class TLstWhere { Body, Footnote, Header };

std::string LstListsRTF(int N, int First, TLstWhere Where) {
  std::string r = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\listtable";
  for (int i = 1; i <= N; ++i) {
    const std::string id = DefNum(i);
    r += "{\\list\\listtemplateid" + id + "{\\listlevel\\levelnfc0\\leveljc0\\levelstartat" + DefNum(First + i - 1) +
         "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid" + id + "}";
  }
  r += "}{\\*\\listoverridetable";
  for (int i = 1; i <= N; ++i)
    r += "{\\listoverride\\listid" + DefNum(i) + "\\listoverridecount0\\ls" + DefNum(i) + "}";
  r += "}\n";
  std::string paras;
  for (int i = 1; i <= N; ++i) paras += "\\pard\\ls" + DefNum(i) + "\\ilvl0\\fi-360\\li720 x\\par\n";
  switch (Where) {
    case TLstWhere::Body: r += paras; break;
    case TLstWhere::Footnote:
      r += "\\pard a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n\\par\n" + paras + "}\\par\n";
      break;
    case TLstWhere::Header: r += "{\\header " + paras + "}\\pard a\\par\n"; break;
  }
  return r + "}";
}

const std::string& LstCachedRTF(int N, int First, TLstWhere Where) {
  static std::map<std::tuple<int, int, int>, std::string> cache;
  auto& s = cache[{N, First, static_cast<int>(Where)}];
  if (s.empty()) s = LstListsRTF(N, First, Where);
  return s;
}

enum class TLstPaste { Other, Own, One };

// Paste is the number of the timed paste (earlier ones are made untimed).
void LstPasteBench(benchmark::State& State, TLstPaste What, int Paste) {
  const int n = static_cast<int>(State.range(0));
  const std::string& held = LstCachedRTF(n, 1, TLstWhere::Body);
  const std::string one = LstListsRTF(1, 7, TLstWhere::Body);
  Integer lists = 0, items = 0;
  std::string own;
  const std::string& rtf = What == TLstPaste::Own ? own : What == TLstPaste::One ? one : held;
  DefTimeEach(
      State, {},
      [&] {
        // An editor holding lists, formatted, its caret after the middle paragraph or the last.
        auto e = std::make_unique<TDefEditor>(false);
        if (!e->Load(What == TLstPaste::Other ? LstCachedRTF(n, 100000, TLstWhere::Body) : held))
          State.SkipWithError("the RTF did not load");
        e->Editor->Format();
        own.clear();
        if (What == TLstPaste::Own) {
          TRVMemoryStream ms;
          if (e->Editor->SaveRTFToStream(ms, false))
            own.assign(static_cast<const char*>(ms.Memory()), size_t(ms.Size()));
        }
        const Integer count = e->Editor->RVData->ItemCount();
        e->CaretAfter(What == TLstPaste::One ? count - 1 : count / 2);
        for (int k = 1; k < Paste; ++k)
          if (!e->Paste(rtf)) State.SkipWithError("an earlier paste was refused");
        return e;
      },
      [&](TDefEditor& e, TStream&) { return e.Paste(rtf) ? nullptr : "the paste was refused"; },
      [&](TDefEditor& e) {
        lists = e.Style->ListStyles()->Count();
        items = e.Editor->RVData->ItemCount();
      });
  State.counters["N"] = n;
  State.counters["lists"] = double(lists);
  State.counters["items"] = double(items);
}

// A viewer with a header viewer, both on one style sheet.
struct TLstViewer {
  TLstViewer() {
    RVEnsureGuiApplication();
    Main = new RUrozEzad(&Form);
    Header = new RUrozEzad(&Form);
    for (RUrozEzad* v : {Main, Header}) {
      v->SetStyle(Style.get());
      v->RTFReadProperties()->SetTextStyleMode(rvrsAddIfNeeded);
      v->RTFReadProperties()->SetParaStyleMode(rvrsAddIfNeeded);
    }
    Main->SetHeader(Header->RVData, rvhftNormal);
  }
  ~TLstViewer() { Main->SetHeader(nullptr, rvhftNormal); }
  std::unique_ptr<TRVStyle> Style = std::make_unique<TRVStyle>();
  TForm Form;
  RUrozEzad* Main = nullptr;
  RUrozEzad* Header = nullptr;
};

void LstLoadBench(benchmark::State& State, TLstWhere Where) {
  const int n = static_cast<int>(State.range(0));
  const std::string& rtf = LstCachedRTF(n, 1, Where);
  Integer lists = 0;
  DefTimeEach(
      State, rtf, [] { return std::make_unique<TLstViewer>(); },
      [](TLstViewer& v, TStream& stream) {
        return v.Main->LoadRTFFromStream(stream) ? nullptr : "the RTF did not load";
      },
      [&](TLstViewer& v) { lists = v.Style->ListStyles()->Count(); });
  State.counters["N"] = n;
  State.counters["lists"] = double(lists);
}

void LstRegister() {
  for (int k = 1; k <= 3; ++k)
    DefSizes(benchmark::RegisterBenchmark(("lists_paste/other/" + std::to_string(k)).c_str(),
                                          [k](benchmark::State& st) { LstPasteBench(st, TLstPaste::Other, k); }));
  DefSizes(benchmark::RegisterBenchmark("lists_paste/own",
                                        [](benchmark::State& st) { LstPasteBench(st, TLstPaste::Own, 1); }));
  DefSizes(benchmark::RegisterBenchmark("lists_paste/one",
                                        [](benchmark::State& st) { LstPasteBench(st, TLstPaste::One, 1); }));
  for (const auto& where : {std::pair{TLstWhere::Footnote, "footnote"}, std::pair{TLstWhere::Header, "header"},
                            std::pair{TLstWhere::Body, "body"}}) {
    const TLstWhere w = where.first;
    DefSizes(benchmark::RegisterBenchmark((std::string("lists_load/") + where.second).c_str(),
                                          [w](benchmark::State& st) { LstLoadBench(st, w); }));
  }
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  DefRegister();
  NextRegister();
  TplRegister();
  LstRegister();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  growth_report::TGrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary("target about 8x, under 100 ms");
  benchmark::Shutdown();
  return 0;
}
