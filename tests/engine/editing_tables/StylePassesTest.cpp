// The passes over every document that uses one style sheet: unused styles deleted and the rest
// renumbered, the units converted, and the style templates replaced (styles derived again,
// merged and renumbered). While cell editors are open, a cell's items live in its editor's
// document; headers and footers may use the main document's style sheet itself (the RTF import
// makes them so). Each pass is compared with the same pass over a document where nothing is
// hidden from it: the document with its editors closed, or the headers' and footers' paragraphs
// put into the main text; and what it saves is read back by an editor of its own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Forms.h"
#include "GuiApplication.h"
#include "RVDataRootProps.h"
#include "RVEdit.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVStyleTemplate.h"
#include "RVTable.h"
#include "WinUser.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/FreshLoadCheck.h"
#include "WinUser.h"

namespace {

// What a reader sees of a document, through every table's cells at any depth (an open cell's
// items where they live: in its editor's document): each paragraph's text with its size, its
// spacing, its indent and the template of its paragraph style, and each table's padding. A
// style number outside the style sheet shows as such.
void DescribeLook(TCustomRVData& Doc, std::ostringstream& o, bool Templates) {
  TRVStyle* style = Doc.GetRVStyle();
  for (Integer i = 0; i < Doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = Doc.GetItem(i);
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
      o << "[table pad " << table->CellHPadding() << ": ";
      for (Integer r = 0; r < table->RowCount(); ++r)
        for (Integer c = 0; c < table->ColCount(); ++c)
          if (TRVTableCellData* cell = table->GetCells(r, c)) DescribeLook(*cell->GetRVData(), o, Templates);
      o << "] ";
      continue;
    }
    if (item->StyleNo < 0) continue;
    if (item->StyleNo >= style->TextStyles()->Count() || item->ParaNo < 0 ||
        item->ParaNo >= style->ParaStyles()->Count()) {
      o << "(style " << item->StyleNo << "/" << item->ParaNo << " missing) ";
      continue;
    }
    const TFontInfo* f = style->TextStyles()->GetItem(item->StyleNo);
    const TParaInfo* p = style->ParaStyles()->GetItem(item->ParaNo);
    const TRVStyleTemplate* t = style->StyleTemplates()->FindItemById(p->StyleTemplateId());
    o << UnicodeToUTF8(Doc.GetItemTextW(i)) << "(" << f->Size() << "pt " << f->Color() << ", before "
      << p->SpaceBefore() << " indent " << p->LeftIndent() << (t && Templates ? " " + UnicodeToUTF8(t->Name()) : "")
      << ") ";
  }
}

// Templates: with the names of the paragraphs' templates (an RVF file keeps no templates).
std::string Look(TCustomRVData& Doc, bool Templates = true) {
  std::ostringstream o;
  DescribeLook(Doc, o, Templates);
  return o.str();
}

// Bytes read back by an editor of its own with a style sheet of its own in the same units: its
// look, or why it did not load.
std::string LookOfFreshLoad(const std::string& Bytes, TRVStyleUnits Units) {
  TRVStyle style;
  style.SetUnits(Units);
  RUrozEzadEdit fresh(nullptr);
  fresh.SetStyle(&style);
  TRVMemoryStream in;
  in.WriteString(Bytes);
  in.SetPosition(0);
  const std::string look = fresh.LoadRVFFromStream(in) ? Look(*fresh.RVData, false) : "the saved RVF does not load";
  fresh.Clear();
  return look;
}

// A style sheet with two paragraph templates, "Normal" (space before 2) and "Level" (space
// before 12), and, for each of Levels levels of the document, a pair of paragraph styles (one
// of each template) and a pair of text styles (one for each), of a size and an indent of the
// level. Unused styles stand before them, so that deleting those renumbers all the others. Once
// "Level" is gone, the two styles of each pair are equal.
struct TLevelStyles {
  std::vector<Integer> LevelPara, NormalPara, LevelText, NormalText;
};

// The two templates, with the same ids every time (they are saved with the style sheet).
const TRVStyleTemplateCollection& LevelTemplates() {
  static const std::unique_ptr<TRVStyleTemplateCollection> templates = [] {
    auto t = std::make_unique<TRVStyleTemplateCollection>(nullptr);
    TRVStyleTemplate* normal = t->Add();
    normal->SetName(u"Normal");
    normal->SetValidParaProperties({rvpiSpaceBefore});
    normal->ParaStyle()->SetSpaceBefore(2);
    TRVStyleTemplate* level = t->Add();
    level->SetName(u"Level");
    level->SetKind(rvstkPara);
    level->SetValidParaProperties({rvpiSpaceBefore});
    level->ParaStyle()->SetSpaceBefore(12);
    for (Integer i = 0; i < t->Count(); ++i) t->GetItem(i)->Id();
    return t;
  }();
  return *templates;
}

TLevelStyles PrepareLevelStyles(TRVStyle& Style, int Levels) {
  TRVStyle defaults;
  Style.SetUnits(rvstuPixels);
  Style.SetTextStyles(defaults.TextStyles());
  Style.SetParaStyles(defaults.ParaStyles());
  Style.StyleTemplates()->AssignStyleTemplates(const_cast<TRVStyleTemplateCollection*>(&LevelTemplates()), true);
  TRVStyleTemplate* normal = Style.StyleTemplates()->FindItemByName(u"Normal");
  TRVStyleTemplate* level = Style.StyleTemplates()->FindItemByName(u"Level");
  Style.TextStyles()->Add()->SetSize(9);
  Style.TextStyles()->GetItem(Style.TextStyles()->Count() - 1)->SetStandard(false);
  TParaInfo* unused = Style.ParaStyles()->Add();
  unused->SetStandard(false);
  unused->SetLeftIndent(7);
  TLevelStyles s;
  for (int l = 0; l < Levels; ++l)
    for (TRVStyleTemplate* t : {level, normal}) {
      TParaInfo* p = Style.ParaStyles()->Add();
      p->SetStandard(false);
      TRVStyleTemplate::ApplyToParaStyle(t, p);
      p->SetLeftIndent(10 * l);
      TFontInfo* f = Style.TextStyles()->Add();
      f->SetStandard(false);
      f->SetParaStyleTemplateId(t->Id());
      TRVStyleTemplate::ApplyToTextStyle(nullptr, f, t);
      f->SetSize(11 + l);
      (t == level ? s.LevelPara : s.NormalPara).push_back(p->Index());
      (t == level ? s.LevelText : s.NormalText).push_back(f->Index());
    }
  return s;
}

// The templates without "Level" (in the file read, "heading 1"): its paragraphs follow
// "Normal".
std::unique_ptr<TRVStyleTemplateCollection> WithoutLevel(TRVStyle& Style) {
  auto changed = std::make_unique<TRVStyleTemplateCollection>(nullptr);
  changed->AssignStyleTemplates(Style.StyleTemplates(), true);
  Integer gone = changed->FindByName(u"Level");
  if (gone < 0) gone = changed->FindByName(u"heading 1");
  EXPECT_GE(gone, 0);
  if (gone >= 0) changed->Delete(gone);
  return changed;
}

// A pass over the whole document, asked of an editor (a cell editor of a chain, or the root).
enum TPass { psDeleteUnused, psToTwips, psTemplates };
const char* PassName(TPass P) {
  switch (P) {
    case psDeleteUnused: return "unused styles deleted";
    case psToTwips: return "units converted to twips";
    case psTemplates: return "templates changed";
  }
  return "";
}

class StylePasses : public ::testing::Test {
 public:
  void SetUp() override {
    RVEnsureGuiApplication();
    Ed.SetStyle(&Style);
    Ed.SetBounds(0, 0, 600, 400);
    Ed.HandleNeeded();
    Ed.SetUseStyleTemplates(true);
    OldBeep = Application()->OnBeep;
    Application()->OnBeep = [this](TBeepKind, UINT) { ++Beeps; };
  }
  void TearDown() override {
    Application()->ProcessMessages();
    Application()->OnBeep = OldBeep;
    Ed.Clear();
  }
  TRVEditRVData& D() { return *static_cast<TRVEditRVData*>(Ed.RVData); }
  std::string Bytes() { return SaveRVFText(D()); }

  void Ask(TPass Pass, TCustomVazeVedaEdit& E) {
    switch (Pass) {
      case psDeleteUnused: E.DeleteUnusedStyles(true, true, true); break;
      case psToTwips:
        E.ConvertDocToTwips();
        Style.ConvertToDifferentUnits(rvstuTwips);
        break;
      case psTemplates: E.ChangeStyleTemplates(WithoutLevel(Style).get()); break;
    }
    Application()->ProcessMessages();
  }

  // Two paragraphs of level L (one of each template), in Host.
  void AddLevel(TCustomRVData& Host, int L) {
    const std::u16string n = UTF8ToUnicode(std::to_string(L));
    Host.AddNL(u"level " + n, Styles.LevelText[L], Styles.LevelPara[L]);
    Host.AddNL(u"normal " + n, Styles.NormalText[L], Styles.NormalPara[L]);
  }

  // Level 0 in the root, then 1x1 tables nested Depth + 1 deep, each cell holding its level's
  // paragraphs, the next table and a last paragraph; each table's padding is its depth in
  // pixels. Tables[k] is the table of depth k + 1.
  void Build(int Depth) {
    Ed.Clear();
    D().UndoList->Clear();
    D().RedoList->Clear();
    Styles = PrepareLevelStyles(Style, Depth + 2);
    Tables.clear();
    TCustomRVData* host = &D();
    AddLevel(*host, 0);
    for (int l = 1; l <= Depth + 1; ++l) {
      auto table = std::make_unique<TRVTableItemInfo>(1, 1, host);
      table->SetCellHPadding(l);
      // In the paragraph style of its level: the current styles of an editor whose caret is
      // after the table stay those of its level (none derived for another paragraph template).
      table->ParaNo = Styles.NormalPara[l - 1];
      TRVTableCellData* cell = table->GetCells(0, 0);
      cell->Clear();
      AddLevel(*cell, l);
      Tables.push_back(table.get());
      host->AddItem(u"", std::move(table));
      host = cell;
    }
    // Each cell ends with a paragraph after its table.
    for (int l = Depth; l >= 1; --l) Tables[l - 1]->GetCells(0, 0)->AddNL(u"end", Styles.NormalText[l], Styles.NormalPara[l]);
    D().AddNL(u"end", Styles.NormalText[0], Styles.NormalPara[0]);
    Ed.Format();
  }

  TRVStyle Style;
  RUrozEzadEdit Ed{nullptr};
  TLevelStyles Styles;
  std::vector<TRVTableItemInfo*> Tables;
  std::function<void(TBeepKind, UINT)> OldBeep;
  int Beeps = 0;
};

// Each pass with a chain of cell editors open one, two and three deep, asked of every editor of
// the chain: what it leaves is what the same pass leaves with the editors closed (the saved
// bytes, while the editors are open and after they close), and the saved bytes load back as the
// same document. The templates are the root editor's to change: a cell editor refuses them with
// a beep, and the document stays as it was. A template change taken back by Undo and done again
// by Redo gives the bytes from before and after.
TEST_F(StylePasses, PassesAskedOfAnyEditorOfAChainReachEveryOpenEditor) {
  for (TPass pass : {psDeleteUnused, psToTwips, psTemplates})
    for (int depth = 1; depth <= 3; ++depth) {
      Build(depth);
      const std::string before = Bytes();
      const Integer paras = Style.ParaStyles()->Count();
      // The root's caret where an open cell editor leaves it: after the table.
      Ed.SetSelectionBounds(2, 1, 2, 1);
      Ask(pass, Ed);
      const std::string closed = Bytes();
      const TRVStyleUnits units = Style.Units();
      // The reference does what it is meant to: styles go, lengths change.
      switch (pass) {
        case psDeleteUnused:
          ASSERT_LT(Style.ParaStyles()->Count(), paras);
          for (Integer i = 0; i < Style.TextStyles()->Count(); ++i) ASSERT_NE(Style.TextStyles()->GetItem(i)->Size(), 9);
          break;
        case psToTwips: ASSERT_EQ(Tables[depth]->CellHPadding(), (depth + 1) * 15); break;
        case psTemplates: ASSERT_LT(Style.ParaStyles()->Count(), paras); break;
      }
      for (int asked = 0; asked <= depth; ++asked) {
        SCOPED_TRACE(std::string(PassName(pass)) + ", editors " + std::to_string(depth) + " deep, asked of editor " +
                     std::to_string(asked));
        Build(depth);
        Tables[depth - 1]->EditCell(0, 0);
        std::vector<TCustomVazeVedaEdit*> chain = {&Ed};
        for (int k = 0; k < depth; ++k) chain.push_back(Tables[k]->FInplaceEditor);
        ASSERT_NE(chain.back(), nullptr);
        ASSERT_EQ(Ed.GetTopLevelEditor(), chain.back());
        Beeps = 0;
        Ask(pass, *chain[asked]);
        const bool refused = pass == psTemplates && asked > 0;
        const std::string expected = refused ? before : closed;
        EXPECT_EQ(Beeps, refused ? 1 : 0);
        EXPECT_EQ(Bytes(), expected) << "with the editors open";
        if (pass == psTemplates && !refused) {
          EXPECT_EQ(FreshLoadFault(Ed), "") << "laid out with the editors open";
        }
        Tables[0]->DestroyInplace(true);
        Application()->ProcessMessages();
        EXPECT_EQ(Bytes(), expected) << "with the editors closed";
        EXPECT_EQ(LookOfFreshLoad(Bytes(), refused ? rvstuPixels : units), Look(D(), false));
        if (pass == psTemplates && !refused) {
          Ed.Undo();
          EXPECT_EQ(Bytes(), before) << "undone";
          Ed.Redo();
          EXPECT_EQ(Bytes(), closed) << "redone";
        }
      }
    }
}

// Text typed in the innermost editor of a chain, then the templates changed from the root: the
// typing is the older step at every depth, so Undo takes back the template change first and
// then the typing, and Redo does them again in their order.
TEST_F(StylePasses, StepsPendingInNestedEditorsStayBeforeATemplateChange) {
  for (int depth = 1; depth <= 3; ++depth) {
    SCOPED_TRACE("editors " + std::to_string(depth) + " deep");
    Build(depth);
    const std::string original = Bytes();
    Tables[depth - 1]->EditCell(0, 0);
    Tables[depth - 1]->FInplaceEditor->InsertText(u"x", false);
    const std::string typed = Bytes();
    Ask(psTemplates, Ed);
    const std::string changed = Bytes();
    Tables[0]->DestroyInplace(true);
    Application()->ProcessMessages();
    ASSERT_EQ(Bytes(), changed);
    for (const std::string* expected : {&typed, &original}) {
      Ed.Undo();
      Application()->ProcessMessages();
      Tables[0]->DestroyInplace(true);
      EXPECT_EQ(Bytes(), *expected) << "undone";
    }
    for (const std::string* expected : {&typed, &changed}) {
      Ed.Redo();
      Application()->ProcessMessages();
      Tables[0]->DestroyInplace(true);
      EXPECT_EQ(Bytes(), *expected) << "redone";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Headers and footers

// The main text, a header and a footer, each an editor of its own, all three with one style
// sheet; the header and the footer are the main document's.
class SharedSheetHeaders : public StylePasses {
 public:
  void SetUp() override {
    StylePasses::SetUp();
    for (RUrozEzadEdit* e : {&Header, &Footer}) {
      e->SetStyle(&Style);
      e->SetUseStyleTemplates(true);
    }
    TRVRTFOptions rtf = Ed.RTFOptions();
    rtf.Include(rvrtfSaveHeaderFooter);
    Ed.SetRTFOptions(rtf);
    for (RUrozEzadEdit* e : {&Ed, &Header, &Footer}) {
      e->RTFReadProperties()->SetTextStyleMode(rvrsAddIfNeeded);
      e->RTFReadProperties()->SetParaStyleMode(rvrsAddIfNeeded);
    }
  }
  void TearDown() override {
    Attach(false);
    Header.Clear();
    Footer.Clear();
    StylePasses::TearDown();
  }
  void Attach(bool On) {
    D().GetRootProperties()->SetHeader(On ? Header.RVData : nullptr, rvhftNormal);
    D().GetRootProperties()->SetFooter(On ? Footer.RVData : nullptr, rvhftNormal);
  }
  // The main text's look, the header's, then the footer's.
  std::string Looks() { return Look(D()) + Look(*Header.RVData) + Look(*Footer.RVData); }
  void Clear() {
    for (RUrozEzadEdit* e : {&Ed, &Header, &Footer}) {
      e->Clear();
      e->EditData()->UndoList->Clear();
    }
  }
  // The paragraphs built in memory: the main text's; the header's, in styles only it uses; the
  // footer's, in styles that only the main text's "end" paragraph shares. With Apart false, the
  // header's and the footer's paragraphs follow the main text's in the main document.
  void BuildInMemory(bool Apart) {
    Clear();
    Styles = PrepareLevelStyles(Style, 3);
    TCustomRVData& header = Apart ? *Header.RVData : D();
    TCustomRVData& footer = Apart ? *Footer.RVData : D();
    AddLevel(D(), 0);
    AddLevel(header, 1);
    footer.AddNL(u"foot", Styles.LevelText[0], Styles.LevelPara[0]);
  }
  // A file of the RTF grammar: a style sheet of three paragraph styles, "Normal", "heading 1"
  // and "Quote" (which only the header uses), a header, a footer and the main text. With Apart
  // false the header's and the footer's paragraphs are the main text's last ones.
  static std::string HandWrittenRTF(bool Apart) {
    const std::string header = "\\pard\\plain\\s2\\li600\\fs20 top\\par\n";
    const std::string footer = "\\pard\\plain\\s1\\sb400\\fs32 bottom\\par\n";
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
        "{\\stylesheet{\\s0\\sb40\\fs20 Normal;}{\\s1\\sbasedon0\\snext0\\sb400\\fs32 heading 1;}"
        "{\\s2\\sbasedon0\\li600\\fs20 Quote;}}\n";
    if (Apart) rtf += "{\\header " + header + "}\n{\\footer " + footer + "}\n";
    rtf += "\\pard\\plain\\s1\\sb400\\fs32 Title\\par\n\\pard\\plain\\s0\\sb40\\fs20 body\\par\n";
    if (!Apart) rtf += header + footer;
    return rtf + "}";
  }
  void Load(TCustomVazeVedaEdit& Into, const std::string& RTF) {
    TRVMemoryStream in;
    in.WriteString(RTF);
    in.SetPosition(0);
    ASSERT_TRUE(Into.LoadRTFFromStream(in));
  }
  std::string SavedRTF() {
    TRVMemoryStream out;
    EXPECT_TRUE(Ed.SaveRTFToStream(out, false));
    return std::string(static_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
  }

  RUrozEzadEdit Header{nullptr}, Footer{nullptr};
};

// Unused styles deleted and templates changed, asked of the main editor, count and renumber the
// header and the footer that use its style sheet: they look as their paragraphs look when they
// are the main text's, by the same pass; the header's styles that the main text does not use
// stay. The documents are built in memory, read from a file whose header and footer the RTF
// import gives the main style sheet, or built, saved as RTF and read back. The template change
// is one step: Undo gives every document its look back.
TEST_F(SharedSheetHeaders, PassesCountAndRenumberHeadersAndFooters) {
  struct TSource {
    const char* Name;
    std::function<void(SharedSheetHeaders&, bool Apart)> Make;
  };
  const TSource sources[] = {
      {"built in memory", [](SharedSheetHeaders& t, bool Apart) { t.BuildInMemory(Apart); }},
      {"read from RTF",
       [](SharedSheetHeaders& t, bool Apart) {
         t.Clear();
         PrepareLevelStyles(t.Style, 0);
         t.Style.StyleTemplates()->Clear();
         t.Load(t.Ed, HandWrittenRTF(Apart));
       }},
      {"built, saved as RTF and read back",
       [](SharedSheetHeaders& t, bool Apart) {
         t.BuildInMemory(Apart);
         const std::string rtf = t.SavedRTF();
         t.Clear();
         t.Load(t.Ed, rtf);
       }},
  };
  for (TPass pass : {psDeleteUnused, psTemplates})
    for (const TSource& source : sources) {
      SCOPED_TRACE(std::string(PassName(pass)) + ", " + source.Name);
      // The same paragraphs in the main text alone.
      Attach(false);
      source.Make(*this, false);
      Ed.Format();
      const std::string together = Look(D());
      Ask(pass, Ed);
      const std::string passedTogether = Look(D());
      if (pass == psTemplates) {
        ASSERT_NE(passedTogether, together) << "the change shows";
      }

      Attach(true);
      source.Make(*this, true);
      for (RUrozEzadEdit* e : {&Ed, &Header, &Footer}) e->Format();
      ASSERT_NE(Look(*Header.RVData), "");
      ASSERT_NE(Look(*Footer.RVData), "");
      const std::string before = Looks();
      ASSERT_EQ(before, together);
      const Integer texts = Style.TextStyles()->Count();
      Ask(pass, Ed);
      const std::string after = Looks();
      EXPECT_EQ(after, passedTogether);
      for (RUrozEzadEdit* e : {&Header, &Footer}) EXPECT_EQ(FreshLoadFault(*e), "") << "laid out anew";
      if (pass == psDeleteUnused) {
        // A file read leaves no style unused; the built documents have some.
        if (&source == &sources[0]) {
          EXPECT_LT(Style.TextStyles()->Count(), texts);
        }
      } else {
        Ed.Undo();
        EXPECT_EQ(Looks(), before) << "undone";
        Ed.Redo();
        EXPECT_EQ(Looks(), after) << "redone";
      }
      for (RUrozEzadEdit* e : {&Header, &Footer}) EXPECT_EQ(FreshLoadFault(*e), "");
    }
}

}  // namespace
