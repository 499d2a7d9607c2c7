// Style templates and the editor's style application: replacing the template collection
// (styles derived again, merged and renumbered, in headers and footers too) and applying styles,
// conversions and templates to the selection through the editor. Every case runs through the
// editor on a form; the document keeps its invariants and the layout of a fresh format, Undo
// gives back the RVF bytes from before (the style sheet and its templates included) and Redo
// those from after.
//
// Documents are written as: " ¶ " between paragraphs, "|" between items of a line; a paragraph
// bound to a template starts with "[Name]", one of another unbound style with "[n]"; text is
// "\"x\"" followed by "{Name}" when its style is bound to a text template, ":n" for another of
// the styles the case built (some derived as the text went into bound paragraphs) and ":new"
// for a style the edit added.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditTestDocs.h"
#include "EditorTestFixture.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVStyleTemplate.h"
#include "System.h"

namespace {

// Positions in the collection that Fresh fills, in the order it adds the templates, not template
// ids. A Delete moves the later ones down, and -1 stands for no template.
enum : Integer { stNormal, stTitle, stStrong, stQuote };

// The fixture runs each case through Fresh, Build, Edit, Undo and Redo on one shared Style. Its
// helpers are public because the cases are lambdas that reach it through a StyleTemplatesTest
// reference. The bodies that TEST_F makes belong to a derived class, where protected access
// through a reference to the base does not compile.
class StyleTemplatesTest : public EditorOnFormTest {
 public:
  using EditorOnFormTest::Beeps;
  using EditorOnFormTest::D;
  using EditorOnFormTest::E;
  using EditorOnFormTest::Style;
  void TearDown() override {
    // A test that stops before MakeEditor has no editor here, and D() would have nothing to work
    // on.
    if (E) {
      // The root properties were given the RVData of Header and Footer, which this fixture owns
      // until its destructor, after TearDown. Unlinking them first means nothing in the main
      // document refers to them when the editors go.
      TRVDataRootProperties* props = D().GetRootProperties();
      props->SetHeader(nullptr, rvhftNormal);
      props->SetFooter(nullptr, rvhftNormal);
    }
    EditorOnFormTest::TearDown();
  }

  TRVStyleTemplateCollection* Templates() { return Style.StyleTemplates(); }
  // Looks a template up by its present position, so a number from the enum is only right while no
  // earlier template has been deleted.
  TRVStyleTemplate* T(Integer No) { return Templates()->GetItem(No); }
  // Styles refer to templates by id. Show relies on a null result for an unbound style, whose id
  // is -1.
  TRVStyleTemplate* ById(TRVStyleTemplateId Id) { return Templates()->FindItemById(Id); }

  // A fresh editor and style sheet with four templates: "Normal" (paragraphs: space before 2;
  // text: size 10), "Title" (paragraphs: space before 20; text: size 16), "Strong" (text: red)
  // and "Quote" (paragraphs: left indent 30).
  void Fresh(bool UseTemplates) {
    // One test runs many cases on the same fixture, so each starts from a new editor, and handlers
    // set by an earlier case do not carry over.
    MakeEditor();
    TRVStyle defaults;
    // Style outlives a case, so the styles earlier ones added are replaced by the default sets.
    // The default sheet has paragraph styles 0 and 1 and text styles 0 to 5, so the first style
    // that Para adds is number 2 and the first from Text is 6. The expected strings depend on
    // these numbers.
    Style.SetTextStyles(defaults.TextStyles());
    Style.SetParaStyles(defaults.ParaStyles());
    Templates()->Clear();
    TRVStyleTemplate* normal = Templates()->Add();
    normal->SetName(u"Normal");
    // Every value set on a template below is paired with its entry in the valid properties; a
    // template that gets a new value needs the entry too.
    normal->SetValidParaProperties({rvpiSpaceBefore});
    normal->ParaStyle()->SetSpaceBefore(2);
    normal->SetValidTextProperties({rvfiSize});
    normal->TextStyle()->SetSize(10);
    TRVStyleTemplate* title = Templates()->Add();
    title->SetName(u"Title");
    title->SetKind(rvstkPara);
    title->SetValidParaProperties({rvpiSpaceBefore});
    title->ParaStyle()->SetSpaceBefore(20);
    title->SetValidTextProperties({rvfiSize});
    title->TextStyle()->SetSize(16);
    TRVStyleTemplate* strong = Templates()->Add();
    strong->SetName(u"Strong");
    strong->SetKind(rvstkText);
    strong->SetValidTextProperties({rvfiColor});
    strong->TextStyle()->SetColor(clRed);
    TRVStyleTemplate* quote = Templates()->Add();
    quote->SetName(u"Quote");
    quote->SetKind(rvstkPara);
    quote->SetValidParaProperties({rvpiLeftIndent});
    quote->ParaStyle()->SetLeftIndent(30);
    D().GetRootProperties()->UseStyleTemplates = UseTemplates;
    // These handlers only count. Run zeroes the counters just before the checked edit and copies
    // them right after it.
    E->FOnCurParaStyleChanged = [this](TObject*) { ++ParaEvents; };
    E->FOnCurTextStyleChanged = [this](TObject*) { ++TextEvents; };
    E->FOnChanging = [this](TCustomVazeVedaEdit*, bool&) { ++Changing; };
  }

  // A paragraph style derived from Template (none: unbound), with Own applied on top.
  Integer Para(Integer Template, const std::function<void(TParaInfo*)>& Own = {}, TRVStyle* Sheet = nullptr) {
    // Sheet chooses where the style goes, but the template still comes from Style through T, which
    // is how the header and footer sheets get styles bound to the shared templates.
    TParaInfo* p = (Sheet ? Sheet : &Style)->ParaStyles()->Add();
    // A merge removes non-Standard styles only, so a Standard one would stay as a duplicate where
    // a case expects it to go.
    p->SetStandard(false);
    if (Template >= 0) TRVStyleTemplate::ApplyToParaStyle(T(Template), p);
    // Own runs after the template so that its values win and count as the style's own additions.
    // In the other order the template could overwrite them.
    if (Own) Own(p);
    return p->Index();
  }
  // A text style derived from Template for paragraphs of ParaTemplate (either may be -1).
  Integer Text(Integer Template, Integer ParaTemplate, const std::function<void(TFontInfo*)>& Own = {}) {
    TFontInfo* f = Style.TextStyles()->Add();
    f->SetStandard(false);
    const TRVStyleTemplate* p = ParaTemplate >= 0 ? T(ParaTemplate) : nullptr;
    // Records which paragraph template the text was derived for, next to the style's own text
    // template. The same Strong text differs between a Title paragraph and an unbound one.
    f->SetParaStyleTemplateId(p ? p->Id() : -1);
    // A null Template leaves just what the paragraph template gives to text. Own follows for the
    // same reason as in Para.
    TRVStyleTemplate::ApplyToTextStyle(Template >= 0 ? T(Template) : nullptr, f, p);
    if (Own) Own(f);
    return f->Index();
  }
  // The new collection: a copy of the templates with their ids, changed by Change.
  void ChangeTemplates(const std::function<void(TRVStyleTemplateCollection&)>& Change) {
    TRVStyleTemplateCollection changed(nullptr);
    // Passing true keeps the ids, and that is how styles bound to a template find its changed
    // version. With new ids every template would look deleted and the cases would test something
    // else.
    changed.AssignStyleTemplates(Templates(), true);
    if (Change) Change(changed);
    E->ChangeStyleTemplates(&changed);
  }
  // Offsets in a text item count from 1 and lie before a character: in "abc def", 2 to 3 selects
  // "b", and in "abc" the caret at 4 is after the last letter. Equal ends give a caret without a
  // selection.
  void Select(Integer A, Integer AOffs, Integer B, Integer BOffs) { D().SetSelectionBounds(A, AOffs, B, BOffs); }

  // Builds the notation described at the top from the live items, so it shows the document as it
  // is at the call. Two words in one paragraph with the second bound to Strong give
  // "a"|"b"{Strong}.
  std::string Show() {
    std::string r;
    for (Integer i = 0; i < D().ItemCount(); ++i) {
      TCustomRVItemInfo* item = D().GetItem(i);
      if (i > 0) r += D().IsParaStart(i) ? " ¶ " : "|";
      if (D().IsParaStart(i)) {
        const TParaInfo* p = Style.ParaStyles()->GetItem(item->ParaNo);
        // The template name takes precedence over the number. An unbound paragraph of style 0 gets
        // no mark at all, so a missing bracket means exactly that style.
        if (const TRVStyleTemplate* t = ById(p->StyleTemplateId()))
          r += "[" + UnicodeToUTF8(t->Name()) + "]";
        else if (item->ParaNo != 0)
          r += "[" + std::to_string(item->ParaNo) + "]";
      }
      // Negative style numbers belong to items that are not text. They have no entry in the text
      // styles, so the lookup below must not be reached with one.
      if (item->StyleNo < 0) {
        r += "#";
        continue;
      }
      r += "\"" + UnicodeToUTF8(D().GetItemTextW(i)) + "\"";
      const TFontInfo* f = Style.TextStyles()->GetItem(item->StyleNo);
      // A style bound to a template shows its name even when the edit has just added it; ":new" is
      // left for unbound styles numbered TextCount or higher.
      if (const TRVStyleTemplate* t = ById(f->StyleTemplateId()))
        r += "{" + UnicodeToUTF8(t->Name()) + "}";
      else if (item->StyleNo >= TextCount)
        r += ":new";
      else if (item->StyleNo != 0)
        r += ":" + std::to_string(item->StyleNo);
    }
    return r;
  }

  // One row of a table for Run. Select may be null, which leaves the caret where Format put it.
  // Edit is called twice, with an Undo between, so it must do the same thing each time from the
  // same start.
  struct TCase {
    const char* Name;
    bool UseTemplates;
    std::function<void(StyleTemplatesTest&)> Build;   // the document, formatted afterwards
    std::function<void(StyleTemplatesTest&)> Select;  // the selection or caret before the edit
    std::function<void(StyleTemplatesTest&)> Edit;
    std::string Expected;
    // After Undo and Redo: what the case checks besides the document.
    std::function<void(StyleTemplatesTest&)> Check = {};
    // Called only when the edit recorded a step, between Undo and Redo. Check runs last in either
    // case.
    std::function<void(StyleTemplatesTest&)> CheckUndone = {};
  };

  // The edit is rehearsed and undone, then done again and checked, so the bytes compared already
  // include the styles that outlast an Undo. After that come Undo, Redo and the case's own checks.
  void Run(const TCase& c) {
    SCOPED_TRACE(c.Name);
    Fresh(c.UseTemplates);
    c.Build(*this);
    E->Format();
    // Taken after Build, whose AddNL calls may derive text styles of their own, and before the
    // rehearsal. Text in a Title paragraph can therefore show ":6", while a style added by either
    // run of the edit shows ":new".
    TextCount = Style.TextStyles()->Count();
    // Styles that an application adds stay, unused, in the style sheet after Undo: a first run
    // adds them, the checked run finds them.
    if (c.Select) c.Select(*this);
    Integer steps = D().UndoList->Count();
    c.Edit(*this);
    // Some edits record nothing, such as one refused with a beep. An unconditional Undo would then
    // take back something that is not the edit's.
    if (D().UndoList->Count() > steps) E->DoUndo(false);
    // Drops the rehearsal's redo step, so that the Redo further down can only replay the checked
    // run.
    D().RedoList->Clear();
    // The rehearsal and its Undo may leave the selection elsewhere; both runs have to start from
    // the same one.
    if (c.Select) c.Select(*this);
    const std::string before = SaveRVFText(D());
    steps = D().UndoList->Count();
    Beeps.clear();
    ParaEvents = TextEvents = Changing = 0;
    c.Edit(*this);
    // Copied before saving, Undo and Redo, which may raise events of their own, so Check can ask
    // what the edit alone caused. The order matches the fields of Edited, and the cast is there
    // because braces do not allow a narrowing conversion from size_t.
    Edited = {Integer(Beeps.size()), ParaEvents, TextEvents, Changing};
    const std::string after = SaveRVFText(D());
    EXPECT_EQ(Show(), c.Expected);
    // Both fault functions return a description of what is wrong, so an empty string is the
    // passing result and a failure prints its cause.
    EXPECT_EQ(DocInvariantFault(D()), "");
    EXPECT_EQ(LayoutFault(D()), "");
    if (D().UndoList->Count() > steps) {
      // However many paragraphs, styles, headers or footers an edit touches, a single Undo must
      // take all of it back.
      EXPECT_EQ(D().UndoList->Count(), steps + 1) << "one step";
      E->DoUndo(false);
      EXPECT_EQ(SaveRVFText(D()), before) << "undo";
      EXPECT_EQ(DocInvariantFault(D()), "");
      EXPECT_EQ(LayoutFault(D()), "") << "undo";
      if (c.CheckUndone) c.CheckUndone(*this);
      E->DoRedo(false);
      EXPECT_EQ(SaveRVFText(D()), after) << "redo";
      EXPECT_EQ(LayoutFault(D()), "") << "redo";
    } else {
      // An edit without an undo step must leave the bytes alone, since the user would have no way
      // back.
      EXPECT_EQ(after, before) << "nothing recorded, yet the document changed";
    }
    if (c.Check) c.Check(*this);
  }

  // Number of text styles before the edit; Show compares style numbers with it.
  Integer TextCount = 0;
  Integer ParaEvents = 0, TextEvents = 0, Changing = 0;
  struct {
    Integer Beeps, ParaEvents, TextEvents, Changing;
  } Edited{};
  // Headers and footers: editors of their own whose style sheets take their templates from
  // Style.
  TRVStyle HeaderStyle, FooterStyle;
  // Declared after their style sheets on purpose: members are destroyed in reverse order, so the
  // editors go while the sheets they use still exist.
  std::unique_ptr<RUrozEzadEdit> Header, Footer;
};

// ---------------------------------------------------------------------------------------------
// A new template collection

TEST_F(StyleTemplatesTest, ChangingTheTemplatesDerivesMergesAndRenumbersStyles) {
  // Raises Title's space before from 20 to 24, so that 24 in a derived style proves it was derived
  // again and 20 proves it was left alone.
  auto titleLarger = [](StyleTemplatesTest& t) {
    t.ChangeTemplates([](TRVStyleTemplateCollection& c) { c.GetItem(stTitle)->ParaStyle()->SetSpaceBefore(24); });
  };
  const std::vector<TCase> cases = {
      {"templates off: a beep, nothing changes", false,
       [](StyleTemplatesTest& t) { t.E->AddNL(u"abc", 0, t.Para(stTitle)); }, nullptr, titleLarger, "[Title]\"abc\"",
       [](StyleTemplatesTest& t) {
         // Exactly one beep, from the checked run only, as Run clears the list after the
         // rehearsal.
         EXPECT_EQ(t.Beeps, (std::vector<TBeepKind>{bkBeep}));
         EXPECT_EQ(t.T(stTitle)->ParaStyle()->SpaceBefore(), 20);
         EXPECT_EQ(t.Style.ParaStyles()->GetItem(2)->SpaceBefore(), 20);
       }},
      {"a template that is gone gives Normal; one now for text only unbinds", true,
       [](StyleTemplatesTest& t) {
         // Title becomes paragraph style 2 and Quote style 3, the numbers the checks below use.
         t.E->AddNL(u"title", 0, t.Para(stTitle));
         t.E->AddNL(u"quote", 0, t.Para(stQuote));
       },
       nullptr,
       [](StyleTemplatesTest& t) {
         t.ChangeTemplates([](TRVStyleTemplateCollection& c) {
           // Quote is changed before Title is deleted, because the deletion moves Quote from
           // position 3 to 2.
           c.GetItem(stQuote)->SetKind(rvstkText);
           c.Delete(stTitle);
         });
       },
       "[Normal]\"title\":6 ¶ [3]\"quote\"",
       [](StyleTemplatesTest& t) {
         // Style 2 is now derived from Normal, so its space before falls from 20 to 2.
         EXPECT_EQ(t.Style.ParaStyles()->GetItem(2)->SpaceBefore(), 2);
         EXPECT_EQ(t.Style.ParaStyles()->GetItem(3)->StyleTemplateId(), -1);
         // Unbinding removes only the link: the indent of 30 that came from Quote stays as the
         // style's own formatting.
         EXPECT_EQ(t.Style.ParaStyles()->GetItem(3)->LeftIndent(), 30);
       }},
      {"styles that become equal are merged and the items renumbered", true,
       [](StyleTemplatesTest& t) {
         // Builds paragraph styles 2 (Title), 3 (Normal) and 4 (indent 40). Without Title, style 2
         // is derived from Normal and equals 3, so 3 is removed and 4 moves down to 3. The third
         // paragraph shows that items of styles not merged are renumbered too.
         t.E->AddNL(u"one", 0, t.Para(stTitle));
         t.E->AddNL(u"two", 0, t.Para(stNormal));
         t.E->AddNL(u"three", 0, t.Para(-1, [](TParaInfo* p) { p->SetLeftIndent(40); }));
       },
       nullptr, [](StyleTemplatesTest& t) { t.ChangeTemplates([](TRVStyleTemplateCollection& c) { c.Delete(stTitle); }); },
       "[Normal]\"one\":6 ¶ [Normal]\"two\":6 ¶ [3]\"three\"",
       [](StyleTemplatesTest& t) {
         EXPECT_EQ(t.Style.ParaStyles()->Count(), 4);
         EXPECT_EQ(t.D().GetItemPara(0), 2);
         EXPECT_EQ(t.D().GetItemPara(1), 2);
       },
       [](StyleTemplatesTest& t) {
         // Undo has to bring back the removed style and the old numbers of the items together; one
         // without the other would leave items pointing at the wrong style.
         EXPECT_EQ(t.Style.ParaStyles()->Count(), 5);
         EXPECT_EQ(t.D().GetItemPara(1), 3);
         EXPECT_EQ(t.D().GetItemPara(2), 4);
       }},
      {"the current styles are reported although their numbers stay", true,
       [](StyleTemplatesTest& t) { t.E->AddNL(u"abc", 0, 0); },
       [](StyleTemplatesTest& t) { t.Select(0, 2, 0, 2); },
       [](StyleTemplatesTest& t) {
         // No style in the document is bound to Strong, so the text and the style numbers stay the
         // same, yet the events must still be raised.
         t.ChangeTemplates([](TRVStyleTemplateCollection& c) { c.GetItem(stStrong)->TextStyle()->SetColor(clBlue); });
       },
       "\"abc\"",
       [](StyleTemplatesTest& t) {
         // Only a lower bound, as the number of notifications is not part of what the case fixes.
         EXPECT_GE(t.Edited.ParaEvents, 1);
         EXPECT_GE(t.Edited.TextEvents, 1);
         EXPECT_EQ(t.E->CurParaStyleNo(), 0);
         EXPECT_EQ(t.E->CurTextStyleNo(), 0);
       }},
      {"a header and a footer sharing the style sheet change in the same step", true,
       [](StyleTemplatesTest& t) {
         t.E->AddNL(u"body", 0, t.Para(stTitle));
         auto make = [&](TRVStyle& Sheet, const char16_t* Text) {
           // Fresh resets Style but not these two sheets. Index 2 is right for them because this
           // is the one case that fills them; a second would find its Title styles at higher
           // numbers.
           Sheet.SetMainRVStyle(&t.Style);
           auto editor = std::make_unique<RUrozEzadEdit>(nullptr);
           editor->SetStyle(&Sheet);
           editor->AddNL(Text, 0, t.Para(stTitle, {}, &Sheet));
           return editor;
         };
         // Kept in the fixture because the root properties go on using the RVData after Build
         // returns, up to TearDown.
         t.Header = make(t.HeaderStyle, u"head");
         t.Footer = make(t.FooterStyle, u"foot");
         t.D().GetRootProperties()->SetHeader(t.Header->RVData, rvhftNormal);
         t.D().GetRootProperties()->SetFooter(t.Footer->RVData, rvhftNormal);
       },
       nullptr, titleLarger, "[Title]\"body\":6",
       [](StyleTemplatesTest& t) {
         // The edit goes to the main editor alone, so 24 in the other two sheets shows that it
         // reached them, and the one-step check in Run covers all three.
         EXPECT_EQ(t.Style.ParaStyles()->GetItem(2)->SpaceBefore(), 24);
         EXPECT_EQ(t.HeaderStyle.ParaStyles()->GetItem(2)->SpaceBefore(), 24);
         EXPECT_EQ(t.FooterStyle.ParaStyles()->GetItem(2)->SpaceBefore(), 24);
       },
       [](StyleTemplatesTest& t) {
         EXPECT_EQ(t.HeaderStyle.ParaStyles()->GetItem(2)->SpaceBefore(), 20);
         EXPECT_EQ(t.FooterStyle.ParaStyles()->GetItem(2)->SpaceBefore(), 20);
       }},
  };
  for (const TCase& c : cases) Run(c);
}

TEST_F(StyleTemplatesTest, ACellEditorSharingTheRootStyleSheetRefusesNewTemplates) {
  Fresh(true);
  E->AddNL(u"abc", 0, 0);
  E->Format();
  MakeCellEditor();
  const std::string before = SaveRVFText(D());
  // Spelled out here because ChangeTemplates would send the collection to the main editor, and
  // this case needs the call to come from the cell's.
  TRVStyleTemplateCollection changed(nullptr);
  changed.AssignStyleTemplates(Templates(), true);
  changed.GetItem(stTitle)->ParaStyle()->SetSpaceBefore(24);
  Beeps.clear();
  Cell->ChangeStyleTemplates(&changed);
  EXPECT_EQ(Beeps, (std::vector<TBeepKind>{bkBeep}));
  EXPECT_EQ(T(stTitle)->ParaStyle()->SpaceBefore(), 20);
  EXPECT_EQ(SaveRVFText(D()), before);
  // Neither the root's undo list nor the cell's may get a step for a refused change.
  EXPECT_EQ(D().UndoList->Count(), 0);
  EXPECT_EQ(CellData().UndoList->Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Saving changes nothing

// A document of another style sheet as a copy from it brings it, two paragraphs: "lead", then
// "pasted" in a paragraph style bound to that sheet's "Normal" (space before 12 where ours has
// 2), or, unbound, centred.
std::string ForeignFragment(bool Bound) {
  // Declared before the editor below, so that it is destroyed after it.
  TRVStyle sheet;
  TRVStyleTemplate* normal = sheet.StyleTemplates()->Add();
  normal->SetName(u"Normal");
  normal->SetValidParaProperties({rvpiSpaceBefore});
  normal->ParaStyle()->SetSpaceBefore(12);
  TParaInfo* para = sheet.ParaStyles()->Add();
  para->SetStandard(false);
  if (Bound)
    TRVStyleTemplate::ApplyToParaStyle(normal, para);
  else
    para->SetAlignment(rvaCenter);
  RUrozEzadEdit source(nullptr);
  source.SetStyle(&sheet);
  source.AddNL(u"lead", 0, 0);
  source.AddNL(u"pasted", 0, para->Index());
  auto& data = static_cast<TRVEditRVData&>(*source.RVData);
  // Turned on only after the text is in: with templates off, AddNL leaves text style 0 as it is,
  // whereas in a bound paragraph it could derive another one.
  data.GetRootProperties()->UseStyleTemplates = true;
  return SaveRVFText(data);
}

// Each step runs twice with its Undo after it, then Redo, once with a save after every move and
// once without: a save leaves the style sheet and the document as they were, so both end in the
// same bytes, and an Undo after a save gives back the bytes from before the step (the second
// time: a first run adds the styles an application keeps after Undo).
TEST_F(StyleTemplatesTest, ASaveBetweenAStepAndItsUndoChangesNothing) {
  // Returns an edit step. The inner lambda copies Bound and Mode because it is called long after
  // this one has returned.
  const auto insert = [](bool Bound, TRVStyleTemplateInsertMode Mode) {
    return [=](StyleTemplatesTest& t) {
      t.D().GetRootProperties()->StyleTemplateInsertMode = Mode;
      const std::string fragment = ForeignFragment(Bound);
      // The caret goes after the last letter of "body", which has offsets 1 to 5.
      t.Select(0, 5, 0, 5);
      TRVMemoryStream stream;
      stream.WriteBuffer(fragment.data(), static_cast<Integer>(fragment.size()));
      // Writing leaves the position at the end, where a read would find nothing.
      stream.SetPosition(0);
      EXPECT_TRUE(t.E->InsertRVFFromStreamEd(stream));
    };
  };
  struct TStep {
    const char* Name;
    std::function<void(StyleTemplatesTest&)> Edit;
  };
  const std::vector<TStep> steps = {
      {"an insertion keeping the source's formatting of a bound paragraph",
       insert(true, rvstimUseSourceFormatting)},
      {"an insertion keeping the source's formatting of an unbound centred paragraph",
       insert(false, rvstimUseSourceFormatting)},
      {"an insertion taking this document's formatting", insert(true, rvstimUseTargetFormatting)},
      {"a template applied to a paragraph",
       [](StyleTemplatesTest& t) {
         t.Select(0, 1, 0, 1);
         t.E->ApplyStyleTemplate(stQuote);
       }},
      {"new templates", [](StyleTemplatesTest& t) {
         // The paragraph "end" is bound to Normal, so its style has to be derived again, with
         // space before 6 where it had 2.
         t.ChangeTemplates([](TRVStyleTemplateCollection& c) { c.GetItem(stNormal)->ParaStyle()->SetSpaceBefore(6); });
       }},
      {"typing", [](StyleTemplatesTest& t) {
         t.Select(1, 3, 1, 3);
         t.E->InsertText(u"x", false);
       }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Name);
    // Plays one step on a new document and returns its final bytes. A null Saved means no saves on
    // the way, and that is the only difference between the two runs.
    auto run = [&](std::vector<std::string>* Saved) {
      // The templates of both runs draw the same ids.
      RandSeed(7);
      // Comes after the seeding because adding templates draws their ids. Unseeded ids would make
      // the two results differ even when the saves do no harm.
      Fresh(true);
      D().GetRootProperties()->StyleTemplateInsertMode = rvstimUseSourceFormatting;
      E->AddNL(u"body", 0, 0);
      // Right alignment on top of Normal gives the document a bound style with an addition of its
      // own.
      E->AddNL(u"end", 0, Para(stNormal, [](TParaInfo* p) { p->SetAlignment(rvaRight); }));
      E->Format();
      const auto save = [&] {
        if (Saved) Saved->push_back(SaveRVFText(D()));
      };
      for (Integer round = 0; round < 2; ++round) {
        save();
        step.Edit(*this);
        save();
        E->DoUndo(false);
        save();
      }
      // Ends with the step applied, so the compared bytes contain its result and not just the
      // starting document.
      E->DoRedo(false);
      return SaveRVFText(D());
    };
    std::vector<std::string> saved;
    const std::string withSaves = run(&saved);
    const std::string without = run(nullptr);
    EXPECT_EQ(withSaves, without) << "the saves changed the document or its style sheet";
    // Three saves in each of two rounds: before the step, after it and after its Undo. Index 3 is
    // the start of the second round and 5 its Undo. The assertion stops the test before an index
    // could run past the end.
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[5], saved[3]) << "an Undo after a save gives back the bytes from before the step";
  }
}

// Map of the old style numbers to the new ones: equal styles go, a Standard one never in favour
// of another.
TEST(MergeDuplicateStylesTest, EqualStylesMergeIntoOne) {
  struct TStyleDef {
    Integer Size;
    bool Standard;
  };
  // Map holds, for each old style number, its number once the list has closed up, and SizesAfter
  // the styles left, in order. In the last case the sizes 10, 12, 12, 14, 12 become 10, 12, 14, so
  // old number 3 maps to 2 and old 1, 2 and 4 all map to 1.
  struct TMergeCase {
    const char* Name;
    std::vector<TStyleDef> Styles;
    bool Merged;
    std::vector<Integer> Map;
    std::vector<Integer> SizesAfter;
  };
  // Standard does not count as a difference, but it decides which style stays. In the third case
  // the earlier 12 goes in favour of the later Standard one, and both map to 1. Without a merge
  // the map is still filled, each number mapping to itself.
  const std::vector<TMergeCase> cases = {
      {"no duplicates", {{10, true}, {12, false}, {14, false}}, false, {0, 1, 2}, {10, 12, 14}},
      {"a non-Standard copy of a Standard style", {{10, true}, {12, true}, {10, false}}, true, {0, 1, 0}, {10, 12}},
      {"a non-Standard style before its Standard equal", {{10, true}, {12, false}, {12, true}}, true, {0, 1, 1},
       {10, 12}},
      {"two equal Standard styles stay", {{10, true}, {10, true}}, false, {0, 1}, {10, 10}},
      {"a chain of three equal styles", {{10, true}, {12, false}, {12, false}, {14, false}, {12, false}}, true,
       {0, 1, 1, 2, 1}, {10, 12, 14}},
  };
  for (const TMergeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVStyle style;
    TFontInfos* texts = style.TextStyles();
    // Without the default styles, positions in the list match those in the case.
    texts->Clear();
    for (const TStyleDef& d : c.Styles) {
      TFontInfo* f = texts->Add();
      f->SetSize(d.Size);
      f->SetStandard(d.Standard);
    }
    TRVIntegerList map;
    EXPECT_EQ(TRVEditRVData::MergeDuplicateStyles(texts, map), c.Merged);
    std::vector<Integer> got, sizes;
    for (Integer i = 0; i < map.Count(); ++i) got.push_back(map[i]);
    for (Integer i = 0; i < texts->Count(); ++i) sizes.push_back(texts->GetItem(i)->Size());
    EXPECT_EQ(got, c.Map);
    EXPECT_EQ(sizes, c.SizesAfter);
  }
}

// A merge keeps the references between the styles that stay.
TEST(MergeDuplicateStylesTest, NextStylesFollowTheMerge) {
  TRVStyle style;
  TParaInfos* paras = style.ParaStyles();
  paras->Clear();
  // Only the first style is Standard; the others may be merged.
  for (Integer i = 0; i < 4; ++i) paras->Add()->SetStandard(i == 0);
  paras->GetItem(1)->SetLeftIndent(5);
  paras->GetItem(2)->SetLeftIndent(5);
  paras->GetItem(3)->SetLeftIndent(9);
  // Styles 1 and 2 are equal, so one goes and old style 3 becomes 2. The reference from style 0
  // must follow it, as 3 would now be past the end of the list.
  paras->GetItem(0)->SetNextParaNo(3);
  TRVIntegerList map;
  ASSERT_TRUE(TRVEditRVData::MergeDuplicateStyles(paras, map));
  ASSERT_EQ(paras->Count(), 3);
  EXPECT_EQ(paras->GetItem(0)->NextParaNo(), 2);
}

// ---------------------------------------------------------------------------------------------
// Application through the editor

TEST_F(StyleTemplatesTest, StylesConversionsAndTemplatesApplyToTheSelection) {
  auto twoParas = [](StyleTemplatesTest& t) {
    t.E->AddNL(u"abc def", 0, 0);
    t.E->AddNL(u"ghi", 0, 0);
  };
  auto insideWord = [](StyleTemplatesTest& t) { t.Select(0, 2, 0, 3); };
  // The order in which the two arguments are evaluated is not fixed, but Text and Para add to
  // different lists, so the numbers come out the same either way.
  auto strongInTitle = [](StyleTemplatesTest& t) { t.E->AddNL(u"abcdef", t.Text(stStrong, stTitle), t.Para(stTitle)); };
  auto abc = [](StyleTemplatesTest& t) { t.E->AddNL(u"abc", 0, 0); };
  // Hands back the number given to ApplyStyleConversion as the new style, so
  // ApplyStyleConversion(3) asks for style 3 whatever the text had.
  auto toThree = [](TObject*, Integer, Integer UserData, bool, Integer& NewStyleNo) { NewStyleNo = UserData; };
  // The first four cases show how ApplyStyleTemplate chooses its target. Title takes the whole
  // paragraph and Strong just the selected characters. With -1, a selection inside the paragraph
  // clears the text templates of "bc" alone, while a caret moves the paragraph to Normal and
  // leaves its text bound to Strong.
  const std::vector<TCase> cases = {
      {"a paragraph template on a selection inside one word: the whole paragraph", true, twoParas, insideWord,
       [](StyleTemplatesTest& t) { t.E->ApplyStyleTemplate(stTitle); }, "[Title]\"abc def\":new ¶ \"ghi\""},
      {"a text template on the same selection: only the selected characters", true, twoParas, insideWord,
       [](StyleTemplatesTest& t) { t.E->ApplyStyleTemplate(stStrong); }, "\"a\"|\"b\"{Strong}|\"c def\" ¶ \"ghi\""},
      {"no template, a selection inside a paragraph: its text templates go", true, strongInTitle,
       [](StyleTemplatesTest& t) { t.Select(0, 2, 0, 4); },
       [](StyleTemplatesTest& t) { t.E->ApplyStyleTemplate(-1); },
       "[Title]\"a\"{Strong}|\"bc\":new|\"def\"{Strong}"},
      {"no template, no selection: the caret's paragraph loses its template", true, strongInTitle,
       [](StyleTemplatesTest& t) { t.Select(0, 3, 0, 3); },
       [](StyleTemplatesTest& t) { t.E->ApplyStyleTemplate(-1); }, "[Normal]\"abcdef\"{Strong}"},
      {"no paragraph template with templates off: paragraph style 0", false,
       [](StyleTemplatesTest& t) {
         // Used for both "a" and "c". The selection touches "a" and "b", so "c" keeping style 2
         // shows that the items were changed and not the style they share.
         const Integer indented = t.Para(-1, [](TParaInfo* p) { p->SetLeftIndent(40); });
         t.E->AddNL(u"a", 0, indented);
         t.E->AddNL(u"b", 0, t.Para(-1, [](TParaInfo* p) { p->SetRightIndent(40); }));
         t.E->AddNL(u"c", 0, indented);
       },
       [](StyleTemplatesTest& t) { t.Select(0, 1, 1, 2); },
       [](StyleTemplatesTest& t) { t.E->ApplyParaStyleTemplate(-1, true, true); }, "\"a\" ¶ \"b\" ¶ [2]\"c\""},
      {"a paragraph template applied to text: the message beep, nothing changes", true, abc,
       [](StyleTemplatesTest& t) { t.Select(0, 1, 0, 4); },
       [](StyleTemplatesTest& t) { t.E->ApplyTextStyleTemplate(stTitle, true, true); }, "\"abc\"",
       [](StyleTemplatesTest& t) { EXPECT_EQ(t.Beeps, (std::vector<TBeepKind>{bkMessageBeep})); }},
      {"a text style skips a style-protected run", true,
       [](StyleTemplatesTest& t) {
         // The first style the case adds, hence ":6" in the result. The selection covers all three
         // runs, and only the middle one keeps its style.
         const Integer protectedStyle = t.Text(-1, -1, [](TFontInfo* f) { f->SetProtection({rvprStyleProtect}); });
         t.E->AddNL(u"ab", 0, 0);
         // Paragraph number -1 continues the current paragraph, so the three runs share one line.
         t.E->AddNL(u"cd", protectedStyle, -1);
         t.E->AddNL(u"ef", 0, -1);
       },
       [](StyleTemplatesTest& t) { t.Select(0, 1, 2, 3); }, [](StyleTemplatesTest& t) { t.E->ApplyTextStyle(1); },
       "\"ab\":1|\"cd\":6|\"ef\":1"},
      {"a text style without a selection waits for typing", true, abc,
       [](StyleTemplatesTest& t) { t.Select(0, 4, 0, 4); }, [](StyleTemplatesTest& t) { t.E->ApplyTextStyle(1); },
       "\"abc\"",
       [](StyleTemplatesTest& t) {
         // The edit leaves the text as it was, so only typing can show that the style is pending:
         // "x" arrives in style 1 beside "abc" in style 0.
         t.Select(0, 4, 0, 4);
         t.E->ApplyTextStyle(1);
         t.D().KeyPress(u'x');
         EXPECT_EQ(t.Show(), "\"abc\"|\"x\":1");
       }},
      {"a conversion without OnStyleConversion does nothing", true, abc,
       [](StyleTemplatesTest& t) { t.Select(0, 1, 0, 3); },
       [](StyleTemplatesTest& t) { t.E->ApplyStyleConversion(3); }, "\"abc\"",
       [](StyleTemplatesTest& t) { EXPECT_EQ(t.Edited.Changing, 0); }},
      {"a conversion without a selection asks no permission", true,
       [=](StyleTemplatesTest& t) {
         abc(t);
         // Set in Build because Fresh makes a new editor for each case; the case before this one
         // depends on having no handler.
         t.E->FOnStyleConversion = toThree;
       },
       [](StyleTemplatesTest& t) { t.Select(0, 2, 0, 2); },
       [](StyleTemplatesTest& t) { t.E->ApplyStyleConversion(3); }, "\"abc\"",
       [](StyleTemplatesTest& t) {
         // No text changes, so OnChanging is not raised; only the current text style moves to 3.
         EXPECT_EQ(t.Edited.Changing, 0);
         EXPECT_EQ(t.E->CurTextStyleNo(), 3);
       }},
      {"a conversion of a selection asks and converts", true,
       [=](StyleTemplatesTest& t) {
         abc(t);
         t.E->FOnStyleConversion = toThree;
       },
       [](StyleTemplatesTest& t) { t.Select(0, 1, 0, 3); },
       [](StyleTemplatesTest& t) { t.E->ApplyStyleConversion(3); }, "\"ab\":3|\"c\"",
       [](StyleTemplatesTest& t) { EXPECT_EQ(t.Edited.Changing, 1); }},
      {"a paragraph conversion goes through OnParaStyleConversion", true,
       [=](StyleTemplatesTest& t) {
         twoParas(t);
         t.E->FOnParaStyleConversion = [](TObject*, Integer StyleNo, Integer, bool, Integer& NewStyleNo) {
           // Adds one to the old number, so a paragraph converted twice would show [2]. The
           // rehearsal's Undo puts both back to 0 before the checked run.
           NewStyleNo = StyleNo + 1;
         };
       },
       [](StyleTemplatesTest& t) { t.Select(0, 1, 1, 2); },
       [](StyleTemplatesTest& t) { t.E->ApplyParaStyleConversion(0); }, "[1]\"abc def\" ¶ [1]\"ghi\""},
  };
  for (const TCase& c : cases) Run(c);
}

// Text formatting from templates: the paragraph's own template or "Normal" applied to text
// leaves the text only what the paragraph's template gives it; Reset drops the style's own
// additions.
TEST_F(StyleTemplatesTest, TextTemplatesOnAStyleOfATitleParagraph) {
  // The character scale expected for one template with or without Reset; the other expectations
  // are the same for all four rows.
  struct TApplyCase {
    Integer Template;
    bool Reset;
    Integer CharScale;
  };
  for (const TApplyCase& c : {TApplyCase{stTitle, true, 100}, TApplyCase{stTitle, false, 150},
                              TApplyCase{stNormal, true, 100}, TApplyCase{stNormal, false, 150}}) {
    SCOPED_TRACE(std::to_string(c.Template) + (c.Reset ? " reset" : " kept"));
    Fresh(true);
    const Integer para = Para(stTitle);
    // Red comes from Strong and the scale of 150 is the style's own addition, so the checks can
    // tell the two apart.
    const Integer text = Text(stStrong, stTitle, [](TFontInfo* f) { f->SetCharScale(150); });
    // Makes sure the colour was red to begin with; otherwise the check that it has gone would pass
    // without proving anything.
    ASSERT_EQ(Style.TextStyles()->GetItem(text)->Color(), clRed);
    const Integer result = E->ApplyTextTemplateToStyle(text, para, c.Reset, c.Template);
    const TFontInfo* f = Style.TextStyles()->GetItem(result);
    // Title and Normal are not text templates here, so the result is bound to none.
    EXPECT_EQ(f->StyleTemplateId(), -1);
    // The size is Title's 16 even when Normal, with its 10, is the template applied: the
    // paragraph's template decides.
    EXPECT_EQ(f->Size(), 16);
    EXPECT_NE(f->Color(), clRed);
    EXPECT_EQ(f->CharScale(), c.CharScale);
  }
}

}  // namespace
