// A whole style sheet (200 text styles, 100 paragraph styles, 20 list styles of 3 levels and 50
// style templates) saved to an INI file on disk with SaveINI and read back with LoadINI; its
// templates alone as a ".rvst" style file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes.h"
#include "IniFiles.h"
#include "RVStyle.h"
#include "RVStyleValues.h"
#include "SysUtils.h"

namespace {

// The text, paragraph and template loops run until the collection reaches its total, so styles
// already in the sheet count towards it. Properties vary with the index, so neighbouring styles
// differ: text style 15 is bold (15 % 3 == 0) with a yellow background (15 % 5 == 0) but is no
// jump.
void FillSheet(TRVStyle& s) {
  TFontInfos* texts = s.TextStyles();
  while (texts->Count() < 200) {
    const Integer i = texts->Count();
    TFontInfo* f = texts->Add();
    f->SetStyleName(u"Text " + IntToStr(i));
    f->SetFontName(i % 2 ? u"Times New Roman" : u"Arial");
    f->SetSize(8 + i % 12);
    // Stays within 24 bits for every index used: the last, 199, gives 0xC89055.
    f->SetColor(static_cast<TColor>(i * 0x010203));
    if (i % 3 == 0) f->SetStyle({fsBold});
    if (i % 5 == 0) f->SetBackColor(clYellow);
    if (i % 7 == 0) f->SetJump(true);
  }
  TParaInfos* paras = s.ParaStyles();
  while (paras->Count() < 100) {
    const Integer i = paras->Count();
    TParaInfo* p = paras->Add();
    p->SetStyleName(u"Paragraph " + IntToStr(i));
    p->SetLeftIndent(10 + i);
    p->SetFirstIndent(-5);
    p->SetSpaceAfter(6);
    p->SetAlignment(static_cast<TRVAlignment>(i % 4));
    if (i % 4 == 0) {
      p->Border()->SetStyle(rvbSingle);
      p->Border()->SetWidth(1);
      p->Background()->SetColor(0xF0F0F0);
    }
    // Zero, one or two tab stops in turn: paragraph style 5 gets them at 100 and 200, style 6 gets
    // none.
    for (Integer t = 1; t <= i % 3; ++t) p->Tabs()->Add()->SetPosition(t * 100);
  }
  // Unlike the loops above, this adds 20 lists to whatever the sheet already holds.
  for (Integer i = 0; i < 20; ++i) {
    TRVListInfo* list = s.ListStyles()->Add();
    list->SetStyleName(u"List " + IntToStr(i));
    list->SetListID(i + 1);
    for (Integer l = 0; l < 3; ++l) {
      TRVListLevel* level = list->Levels()->Add();
      level->SetListType(i % 2 ? rvlstDecimal : rvlstBullet);
      // Odd lists number with the level's own index, "%0.", "%1." and "%2."; even ones use a
      // bullet character.
      level->SetFormatString(i % 2 ? u"%" + IntToStr(l) + u"." : u"\u00B7");
      level->SetLeftIndent(24 * (l + 1));
    }
  }
  // The parent is added first because every later template takes its id; it also counts towards
  // the 50.
  TRVStyleTemplateCollection* templates = s.StyleTemplates();
  TRVStyleTemplate* normal = templates->Add();
  normal->SetName(u"Normal");
  normal->SetValidTextProperties({rvfiFontName, rvfiSize});
  normal->SetValidParaProperties({rvpiSpaceAfter});
  normal->ParaStyle()->SetSpaceAfter(8);
  while (templates->Count() < 50) {
    const Integer i = templates->Count();
    TRVStyleTemplate* t = templates->Add();
    t->SetName(u"Template " + IntToStr(i));
    t->SetParentId(normal->Id());
    t->SetValidTextProperties({rvfiBold, rvfiColor});
    t->TextStyle()->SetStyle({fsBold});
    t->TextStyle()->SetColor(clNavy);
    t->SetValidParaProperties({rvpiLeftIndent, rvpiSpaceBefore});
    t->ParaStyle()->SetLeftIndent(i);
    t->ParaStyle()->SetSpaceBefore(4);
  }
}

// Owns a filled sheet and a temporary directory where the sheet is already saved once, so a load
// has a file to read from its first iteration.
struct SheetFile {
  TRVStyle sheet;
  std::string dir;
  UnicodeString name;
  SheetFile() {
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/sheet-file-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    name = UTF8ToUnicode(dir + "/sheet.ini");
    FillSheet(sheet);
    sheet.SaveINI(name, u"Sheet");
  }
  // Takes with it whatever a benchmark wrote into the directory, such as styles.rvst.
  ~SheetFile() { std::filesystem::remove_all(dir); }
};

// Each timed save goes over an existing file, the first one over the constructor's. The keys and
// bytes are read after the loop, outside the timing.
void BM_SaveWholeSheetToIniFile(benchmark::State& state) {
  SheetFile file;
  for (auto _ : state) file.sheet.SaveINI(file.name, u"Sheet");
  TMemIniFile ini(file.name);
  TStringList keys;
  ini.ReadSection(u"Sheet", &keys);
  state.counters["keys"] = keys.Count();
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.dir + "/sheet.ini"));
}
BENCHMARK(BM_SaveWholeSheetToIniFile)->Unit(benchmark::kMillisecond);

// One sheet takes all the loads, so from the second iteration on it is already filled; the counts
// checked at the end would also show styles piling up from load to load.
void BM_LoadWholeSheetFromIniFile(benchmark::State& state) {
  SheetFile file;
  TRVStyle loaded;
  for (auto _ : state) loaded.LoadINI(file.name, u"Sheet");
  if (loaded.TextStyles()->Count() != 200 || loaded.StyleTemplates()->Count() != 50)
    state.SkipWithError("the sheet did not come back whole");
}
BENCHMARK(BM_LoadWholeSheetFromIniFile)->Unit(benchmark::kMillisecond);

void BM_SaveTemplatesToStyleFile(benchmark::State& state) {
  SheetFile file;
  const UnicodeString rvst = UTF8ToUnicode(file.dir + "/styles.rvst");
  for (auto _ : state)
    if (!file.sheet.StyleTemplates()->SaveToRVST(rvst, rvstuPixels)) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveTemplatesToStyleFile)->Unit(benchmark::kMillisecond);

// The file is written once before the loop, with rvstuTwips, while the timed loads pass
// rvstuPixels.
void BM_LoadTemplatesFromStyleFile(benchmark::State& state) {
  SheetFile file;
  const UnicodeString rvst = UTF8ToUnicode(file.dir + "/styles.rvst");
  file.sheet.StyleTemplates()->SaveToRVST(rvst, rvstuTwips);
  TRVStyle loaded;
  for (auto _ : state)
    if (!loaded.StyleTemplates()->LoadFromRVST(rvst, rvstuPixels, nullptr)) state.SkipWithError("load failed");
}
BENCHMARK(BM_LoadTemplatesFromStyleFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
