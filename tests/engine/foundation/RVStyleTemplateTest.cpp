// Style templates: names and kinds, links and their refusals, the order in which templates
// decide a style's properties, copying, merging by name, clearing formats, and a damaged chain.

#include <gtest/gtest.h>

#include <memory>

#include "Classes.h"
#include "ComponentStream.h"
#include "Picture.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVStyle.h"

namespace {

// All steps share one collection: first the default name format with its counter, then suffixes
// for taken names, then a format without a number. Each part counts on the templates the part
// before left, so an Add put in between shifts the later expectations.
TEST(RVStyleTemplate, GeneratedNames) {
  TRVStyle s;
  TRVStyleTemplateCollection* c = s.StyleTemplates();
  EXPECT_EQ(c->Add()->Name(), u"Style 1");
  EXPECT_EQ(c->Add()->Name(), u"Style 2");
  c->Delete(1);
  EXPECT_EQ(c->Add()->Name(), u"Style 3") << "names are not reused within the counter's run";
  c->Clear();
  EXPECT_EQ(c->Add()->Name(), u"Style 1") << "the counter restarts for the only template";
  // The collection now holds "Heading" and "Heading_". A name that is taken gets one underscore
  // more until it is free: "Heading" and "Heading_" are both taken, so the answer is "Heading__",
  // while "Body" comes back as it is.
  c->GetItem(0)->SetName(u"Heading");
  c->Add()->SetName(u"Heading_");
  EXPECT_EQ(c->MakeNameUnique(u"Heading"), u"Heading__");
  EXPECT_EQ(c->MakeNameUnique(u"Body"), u"Body");
  c->SetDefStyleName(u"Custom");  // a format without a number cannot count
  EXPECT_EQ(c->Add()->Name(), u"Custom");
  EXPECT_EQ(c->Add()->Name(), u"Custom_");
  // Ids start at 1, and -1 stands for "no link", so neither value may ever match a template.
  EXPECT_EQ(c->FindById(0), -1);
  EXPECT_EQ(c->FindById(-1), -1);
  EXPECT_EQ(c->FindByName(u"heading"), -1) << "names match exactly";
  // Index 1, as the template renamed to "Heading" is at 0. This search gives the template itself
  // where FindByName gives its index.
  EXPECT_EQ(c->FindItemByName(u"Heading_"), c->GetItem(1));
}

// One row of the table: the kind asked for under a name, and the kind the template then reports.
struct TTemplateKindCase {
  const char16_t* Name;
  TRVStyleTemplateKind Set, Expected;
};

TEST(RVStyleTemplate, KindsFollowNames) {
  // "Normal" is a paragraph template whatever is asked, "Hyperlink" a text one. "heading 3" and
  // "heading 9" are both paragraph and text, but the match is exact: "Heading 3" and "heading 10"
  // keep the kind they were given. "caption" turns down plain text only, and "Quote" has no rule
  // at all.
  const TTemplateKindCase cases[] = {
      {u"Normal", rvstkParaText, rvstkPara}, {u"Normal", rvstkText, rvstkPara},
      {u"heading 3", rvstkPara, rvstkParaText}, {u"heading 9", rvstkText, rvstkParaText},
      {u"Heading 3", rvstkPara, rvstkPara},     {u"heading 10", rvstkPara, rvstkPara},
      {u"Hyperlink", rvstkPara, rvstkText},     {u"Hyperlink", rvstkParaText, rvstkText},
      {u"caption", rvstkText, rvstkPara},       {u"caption", rvstkParaText, rvstkParaText},
      {u"Quote", rvstkText, rvstkText},
  };
  TRVStyle s;
  for (const TTemplateKindCase& k : cases) {
    TRVStyleTemplate* t = s.StyleTemplates()->Add();
    // The name comes before the kind, so it is SetKind that has to correct the requested value by
    // the name already there.
    t->SetName(k.Name);
    t->SetKind(k.Set);
    EXPECT_EQ(t->Kind(), k.Expected) << UnicodeToUTF8(k.Name) << " " << k.Set;
    // The rows repeat names, so each one starts with an empty collection and no namesake from the
    // row before.
    s.StyleTemplates()->Clear();
  }
  // "Normal" is the collection's normal template, without a parent, while it has that name.
  TRVStyleTemplate* base = s.StyleTemplates()->Add();
  TRVStyleTemplate* t = s.StyleTemplates()->Add();
  t->SetKind(rvstkParaText);
  t->SetParentId(base->Id());
  // The parent was accepted under the generated name. The rename alone must now narrow the kind
  // from rvstkParaText to rvstkPara, drop the parent and take the template off its parent's list
  // of children.
  t->SetName(u"Normal");
  EXPECT_EQ(s.StyleTemplates()->NormalStyleTemplate(), t);
  EXPECT_EQ(t->Kind(), rvstkPara);
  EXPECT_EQ(t->ParentId(), -1);
  EXPECT_TRUE(base->Children().empty());
  // A parent for "Normal" is ignored without an exception, unlike the refusals in
  // RefusedParentsChangeNothing.
  t->SetParentId(base->Id());
  EXPECT_EQ(t->ParentId(), -1);
  t->SetName(u"Body");
  EXPECT_EQ(s.StyleTemplates()->NormalStyleTemplate(), nullptr);
}

// The chain is body, then quote, then inner, with strong apart as the only text template. A
// refused parent has to throw before it touches the child's id, its pointer or any list of
// children.
TEST(RVStyleTemplate, RefusedParentsChangeNothing) {
  TRVStyle s;
  TRVStyleTemplateCollection* c = s.StyleTemplates();
  TRVStyleTemplate *body = c->Add(), *quote = c->Add(), *strong = c->Add(), *inner = c->Add();
  strong->SetKind(rvstkText);
  quote->SetParentId(body->Id());
  inner->SetParentId(quote->Id());
  // Text and paragraph templates refuse each other in both directions. The circles are the
  // shortest one, quote under itself, and a longer one: body under inner, which already leads up
  // through quote to body.
  struct TCase {
    TRVStyleTemplate *Child, *Parent;
    const char16_t* Message;
  } cases[] = {
      {quote, strong, u"Wrong kind of StyleTemplate parent"},
      {strong, body, u"Wrong kind of StyleTemplate parent"},
      {quote, quote, u"Circular references in StyleTemplates are not allowed"},
      {body, inner, u"Circular references in StyleTemplates are not allowed"},
  };
  for (const TCase& k : cases) {
    // The link is held both as an id and as a pointer, so both are noted: a refusal could leave
    // one changed without the other.
    const TRVStyleTemplateId before = k.Child->ParentId();
    const TRVStyleTemplate* parentBefore = k.Child->Parent();
    try {
      k.Child->SetParentId(k.Parent->Id());
      // Reached only when nothing was thrown; without it a parent wrongly accepted could go
      // unreported here.
      ADD_FAILURE() << UnicodeToUTF8(k.Message);
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), k.Message);
    }
    EXPECT_EQ(k.Child->ParentId(), before);
    EXPECT_EQ(k.Child->Parent(), parentBefore);
  }
  ASSERT_EQ(body->Children().size(), 1u);
  EXPECT_EQ(body->Children()[0], quote);
  EXPECT_TRUE(body->IsAncestorFor(inner));
  // A template counts as an ancestor of itself, which callers that want only true descendants must
  // allow for.
  EXPECT_TRUE(inner->IsAncestorFor(inner));
  EXPECT_FALSE(inner->IsAncestorFor(body));
  EXPECT_TRUE(inner->IsInheritedFrom(body->Name()));
  EXPECT_FALSE(body->IsInheritedFrom(inner->Name()));

  // Only the potential parents of quote are offered: neither itself nor its descendants.
  TStringList names;
  // Of the four templates, strong drops out because its kind is not in the set, and quote and
  // inner because they are the template itself and its child. Only body is left.
  c->AssignToStrings(&names, true, TRVStyleTemplateKinds{rvstkParaText, rvstkPara}, quote, true);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Get(0), body->Name());
  // The object slot carries the template's id as a number, not a pointer to an object, so it must
  // not be dereferenced.
  EXPECT_EQ(reinterpret_cast<intptr_t>(names.GetObject(0)), body->Id());

  // A template that goes leaves no link to itself behind.
  quote->SetNextId(quote->Id());
  body->SetNextId(quote->Id());
  c->Delete(quote->Index());
  // The child of a deleted template is not handed on to its grandparent: inner ends up without a
  // parent, not under body.
  EXPECT_EQ(inner->ParentId(), -1);
  EXPECT_EQ(inner->Parent(), nullptr);
  EXPECT_EQ(body->NextId(), -1);
  EXPECT_TRUE(body->Children().empty());
}

// Each text property comes from the style's own modification, the text template chain, the
// paragraph template chain, or the defaults, in this priority.
TEST(RVStyleTemplate, TextPropertiesFollowFourLevels) {
  TRVStyle s;
  TRVStyleTemplateCollection* c = s.StyleTemplates();
  TRVStyleTemplate* body = c->Add();  // the paragraph's template
  // This set names the properties the template decides. Bold is an entry of its own here, although
  // its value sits in the same font style set as italic and underline.
  body->SetValidTextProperties(TRVFontInfoProperties{rvfiFontName, rvfiSize, rvfiBold, rvfiColor});
  body->TextStyle()->SetFontName(u"Times New Roman");
  body->TextStyle()->SetSize(20);
  body->TextStyle()->SetStyle(TFontStyles{fsBold});
  body->TextStyle()->SetColor(clGreen);
  TRVStyleTemplate* base = c->Add();  // a character style and its parent
  base->SetKind(rvstkText);
  // Size is decided by body (20) and base (14), and colour by all three templates with a different
  // value each, so every result shows which level it came from.
  base->SetValidTextProperties(TRVFontInfoProperties{rvfiSize, rvfiColor});
  base->TextStyle()->SetSize(14);
  base->TextStyle()->SetColor(clBlue);
  TRVStyleTemplate* emphasis = c->Add();
  emphasis->SetKind(rvstkText);
  emphasis->SetParentId(base->Id());
  emphasis->SetValidTextProperties(TRVFontInfoProperties{rvfiItalic, rvfiColor});
  emphasis->TextStyle()->SetStyle(TFontStyles{fsItalic});
  emphasis->TextStyle()->SetColor(clRed);

  TFontInfo* t = s.TextStyles()->GetItem(0);
  t->SetFontName(u"Courier New");
  // Only the font name is marked as the style's own. The underline and the scale of 50 set next
  // are not marked, so applying the templates must overwrite them.
  t->SetModifiedProperties(TRVFontInfoProperties{rvfiFontName});
  t->SetStyle(TFontStyles{fsUnderline});
  t->SetCharScale(50);
  TRVStyleTemplate::ApplyToTextStyle(emphasis, t, body);
  EXPECT_EQ(t->FontName(), u"Courier New") << "the style's own";
  EXPECT_EQ(t->Color(), clRed) << "the nearest of the text chain";
  EXPECT_EQ(t->Size(), 14) << "the text chain before the paragraph chain";
  EXPECT_EQ(t->Style(), (TFontStyles{fsBold, fsItalic})) << "bold from the paragraph chain, underline gone";
  EXPECT_EQ(t->CharScale(), 100) << "the default";
  EXPECT_EQ(t->StyleTemplateId(), emphasis->Id());

  // Works out the style's own modifications again. Only the font name differs from what the
  // templates give (Courier New against Times New Roman), so it alone may be in the set.
  TRVStyleTemplate::UpdateModifiedTextStyleProperties(emphasis, t, body);
  EXPECT_EQ(t->ModifiedProperties(), TRVFontInfoProperties{rvfiFontName});

  // The same through the collection: clearing the format gives up the own modification too.
  t->SetParaStyleTemplateId(body->Id());
  c->ClearTextFormat(t);
  EXPECT_EQ(t->FontName(), u"Times New Roman");
  EXPECT_EQ(t->Color(), clGreen);
  EXPECT_EQ(t->StyleTemplateId(), -1);

  // Applying through Assign: a template is a source for a style.
  TFontInfo copy(nullptr);
  copy.Assign(emphasis);
  EXPECT_EQ(copy.Color(), clRed);
  EXPECT_EQ(copy.Size(), 14);
}

TEST(RVStyleTemplate, ParagraphTemplatesAndClearing) {
  TRVStyle s;
  TRVStyleTemplateCollection* c = s.StyleTemplates();
  TParaInfo* p = s.ParaStyles()->GetItem(1);  // centred
  c->ClearParaFormat(p);
  EXPECT_EQ(p->Alignment(), rvaLeft) << "without \"Normal\" the style is reset";
  EXPECT_EQ(p->StyleTemplateId(), -1);

  TRVStyleTemplate* normal = c->Add();
  normal->SetName(u"Normal");
  // Alignment is left out of this set, so a style cleared to "Normal" gets the default alignment.
  normal->SetValidParaProperties(TRVParaInfoProperties{rvpiSpaceAfter, rvpiTabs});
  normal->ParaStyle()->SetSpaceAfter(8);
  normal->ParaStyle()->Tabs()->Add()->SetPosition(100);
  TRVStyleTemplate* list = c->Add();
  list->SetParentId(normal->Id());
  list->SetValidParaProperties(TRVParaInfoProperties{rvpiLeftIndent});
  list->ParaStyle()->SetLeftIndent(40);
  TRVStyleTemplate* link = c->Add();
  // The name alone makes this a text template, which the steps with GetTabs and ApplyToParaStyle
  // below depend on.
  link->SetName(u"Hyperlink");
  // The pointers are compared: list does not decide tabs itself, so the search goes up to its
  // parent and returns the parent's own tabs object. With no template in the chain that decides
  // tabs, or no template at all, the result is null.
  EXPECT_EQ(TRVStyleTemplate::GetTabs(list), normal->ParaStyle()->Tabs());
  EXPECT_EQ(TRVStyleTemplate::GetTabs(link), nullptr);
  EXPECT_EQ(TRVStyleTemplate::GetTabs(nullptr), nullptr);

  p->SetAlignment(rvaRight);
  // The same call as at the start, but "Normal" exists now: the style takes its space of 8 and
  // refers to it, and the right alignment is gone.
  c->ClearParaFormat(p);
  EXPECT_EQ(p->SpaceAfter(), 8);
  EXPECT_EQ(p->Alignment(), rvaLeft);
  EXPECT_EQ(p->StyleTemplateId(), normal->Id());

  // The chain of list would give a space of 8 through "Normal". Marked as the style's own, the 2
  // has to survive while the indent of 40 is taken from list.
  p->SetModifiedProperties(TRVParaInfoProperties{rvpiSpaceAfter});
  p->SetSpaceAfter(2);
  TRVStyleTemplate::ApplyToParaStyle(list, p);
  EXPECT_EQ(p->LeftIndent(), 40);
  EXPECT_EQ(p->SpaceAfter(), 2) << "the style's own modification stays";
  EXPECT_EQ(p->StyleTemplateId(), list->Id());

  // A character template changes nothing but the reference.
  TRVStyleTemplate::ApplyToParaStyle(link, p);
  EXPECT_EQ(p->LeftIndent(), 40);
  EXPECT_EQ(p->StyleTemplateId(), link->Id());

  // A hyperlink text style clears back to the "Hyperlink" template.
  link->SetValidTextProperties(TRVFontInfoProperties{rvfiUnderline});
  link->TextStyle()->SetStyle(TFontStyles{fsUnderline});
  TFontInfo* jump = s.TextStyles()->GetItem(4);
  // The underline is removed first, so that finding it again proves that the template was applied.
  jump->SetStyle({});
  c->ClearTextFormat(jump);
  EXPECT_TRUE(jump->Style().Contains(fsUnderline));
  EXPECT_EQ(jump->StyleTemplateId(), link->Id());
}

TEST(RVStyleTemplate, CopiesKeepTheirLinks) {
  TRVStyle s;
  TRVStyleTemplateCollection* c = s.StyleTemplates();
  // The links point back (b to a), ahead (b to d) and to the template itself (d), so a copy has to
  // resolve links to templates that come later in the index order too.
  TRVStyleTemplate *a = c->Add(), *b = c->Add(), *d = c->Add();
  b->SetParentId(a->Id());
  b->SetNextId(d->Id());
  d->SetNextId(d->Id());
  b->SetQuickAccess(false);

  TRVStyle other;
  other.StyleTemplates()->AssignStyleTemplates(c, true);
  TRVStyleTemplateCollection* o = other.StyleTemplates();
  ASSERT_EQ(o->Count(), 3);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(o->GetItem(i)->Id(), c->GetItem(i)->Id());
    EXPECT_EQ(o->GetItem(i)->Name(), c->GetItem(i)->Name());
  }
  // The ids are equal in both sheets, so the pointers are what matters: they must lead to the
  // copy's own templates and not into the source.
  EXPECT_EQ(o->GetItem(1)->Parent(), o->GetItem(0));
  EXPECT_EQ(o->GetItem(1)->Next(), o->GetItem(2));
  EXPECT_EQ(o->GetItem(2)->Next(), o->GetItem(2));
  EXPECT_FALSE(o->GetItem(1)->QuickAccess());

  TRVStyle third;
  third.SetStyleTemplates(c);  // new ids, same links
  TRVStyleTemplateCollection* t = third.StyleTemplates();
  ASSERT_EQ(t->Count(), 3);
  // With new ids the stored parent id cannot be taken over as it was; it must be the new id of the
  // copied parent.
  EXPECT_NE(t->GetItem(1)->Id(), b->Id());
  EXPECT_EQ(t->GetItem(1)->Parent(), t->GetItem(0));
  EXPECT_EQ(t->GetItem(1)->ParentId(), t->GetItem(0)->Id());
  EXPECT_EQ(t->GetItem(1)->Next(), t->GetItem(2));
  ASSERT_EQ(t->GetItem(0)->Children().size(), 1u);

  c->GetItem(0)->SetName(u"b");
  c->GetItem(1)->SetName(u"C");
  c->GetItem(2)->SetName(u"a");
  // "b", "C", "a" come out as "a", "b", "C", so case is ignored: by character code "C" would be
  // first. The templates themselves move, and pointers to them stay good.
  c->Sort();
  EXPECT_EQ(c->GetItem(0), d);
  EXPECT_EQ(c->GetItem(1), a);
  EXPECT_EQ(c->GetItem(2), b);
}

TEST(RVStyleTemplate, MergeByNameKeepsIdsAndRemaps) {
  TRVStyle mine;
  TRVStyleTemplate* normal = mine.StyleTemplates()->Add();
  normal->SetName(u"Normal");
  TRVStyleTemplate* heading = mine.StyleTemplates()->Add();
  heading->SetName(u"heading 1");
  const TRVStyleTemplateId normalId = normal->Id(), headingId = heading->Id();

  TRVStyle theirs;
  // Their order (Body, Normal, Quote) differs from the one here (Normal, heading 1), so a map that
  // just repeats the indexes cannot pass.
  TRVStyleTemplateCollection* tc = theirs.StyleTemplates();
  TRVStyleTemplate* tBody = tc->Add();
  tBody->SetName(u"Body");
  TRVStyleTemplate* tNormal = tc->Add();
  tNormal->SetName(u"Normal");
  TRVStyleTemplate* tQuote = tc->Add();
  tQuote->SetName(u"Quote");
  tQuote->SetParentId(tNormal->Id());
  tQuote->SetNextId(tBody->Id());
  tQuote->SetValidParaProperties(TRVParaInfoProperties{rvpiLeftIndent});
  tQuote->ParaStyle()->SetLeftIndent(30);
  // Their paragraph style follows their "Quote".
  TParaInfo* theirPara = theirs.ParaStyles()->GetItem(0);
  theirPara->SetStyleTemplateId(tQuote->Id());

  TRVIntegerList map;
  // A leftover entry: MergeWith must empty the map first, or it would have four entries and each
  // index would be off by one.
  map.Add(99);
  mine.StyleTemplates()->MergeWith(tc, &map);
  TRVStyleTemplateCollection* mc = mine.StyleTemplates();
  ASSERT_EQ(map.Count(), 3);
  ASSERT_EQ(mc->Count(), 4);
  // Entry i is the index here of their template i: Body is added at 2, Normal is found at 0, Quote
  // is added at 3.
  EXPECT_EQ(map[0], 2);
  EXPECT_EQ(map[1], 0) << "an existing name is reused";
  EXPECT_EQ(map[2], 3);
  EXPECT_EQ(normal->Id(), normalId);
  EXPECT_EQ(heading->Id(), headingId);
  const TRVStyleTemplate* quote = mc->GetItem(3);
  EXPECT_EQ(quote->Name(), u"Quote");
  EXPECT_EQ(quote->ParentId(), normalId) << "linked by name to the template here";
  EXPECT_EQ(quote->Parent(), normal);
  EXPECT_EQ(quote->NextId(), mc->GetItem(2)->Id());
  EXPECT_EQ(quote->ParaStyle()->LeftIndent(), 30);

  // References of their styles go through the map to the templates here.
  const Integer at = tc->FindById(theirPara->StyleTemplateId());
  TParaInfo* merged = mine.ParaStyles()->Add();
  merged->Assign(theirPara);
  merged->SetStyleTemplateId(mc->GetItem(map[at])->Id());
  TRVStyleTemplate::ApplyToParaStyle(mc->FindItemById(merged->StyleTemplateId()), merged);
  EXPECT_EQ(merged->LeftIndent(), 30);

  // Merging again adds nothing.
  mine.StyleTemplates()->MergeWith(tc, &map);
  EXPECT_EQ(mc->Count(), 4);
  // The names are all found this time, so the map is filled with the places of the existing
  // templates.
  EXPECT_EQ(map[2], 3);
}

// The styles inside a template have the same properties as those of a sheet, but a name, a
// template reference or a standard flag is refused there. The properties are set by name, and the
// refusal comes as an exception.
TEST(RVStyleTemplate, HiddenStylePropertiesAreRefused) {
  TRVStyle s;
  TRVStyleTemplate* t = s.StyleTemplates()->Add();
  try {
    SetStrProp(t->TextStyle(), u"StyleName", u"x");
    ADD_FAILURE() << "a template's text style has no name of its own";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"This property is not valid here");
  }
  for (const char16_t* name : {u"StyleTemplateId", u"Standard", u"BaseStyleNo"})
    EXPECT_THROW(SetOrdProp(t->TextStyle(), name, 1), EVazeVedaError) << UnicodeToUTF8(name);
  EXPECT_THROW(SetStrProp(t->ParaStyle(), u"StyleName", u"x"), EVazeVedaError);
  EXPECT_THROW(SetOrdProp(t->ListStyle(), u"Standard", 0), EVazeVedaError);
  // This property throws nothing: it takes a string, drops it and reads back empty.
  SetStrProp(t, u"ValidTextPropertiesEditor", u"ignored");
  EXPECT_EQ(GetStrProp(t, u"ValidTextPropertiesEditor"), u"");
}

// A damaged file may name parents in a circle; once linked, the circle is cut and every walk
// up a chain ends.
TEST(RVStyleTemplate, DamagedFileCannotLoopAChain) {
  TRVStyle s;
  TRVStyleTemplateCollection* c = s.StyleTemplates();
  TRVStyleTemplate *a = c->Add(), *b = c->Add(), *d = c->Add();
  const TRVStyleTemplateId ia = a->Id(), ib = b->Id(), id = d->Id();
  // While the sheet is loaded, ids are only stored.
  s.Include(TComponentStateFlag::csLoading);
  // The links go from a to b to d and back to a. The third one closes the circle and would throw
  // at any other time, but during loading it is stored unchecked.
  a->SetParentId(ib);
  b->SetParentId(id);
  d->SetParentId(ia);
  a->SetNextId(ib);
  b->SetNextId(ia);
  EXPECT_EQ(a->Parent(), nullptr);
  s.Exclude(TComponentStateFlag::csLoading);
  // Here the stored ids become pointers, and here the circle has to be found and cut, as the
  // setters did not check it.
  s.Loaded();
  Integer withParent = 0;
  for (Integer i = 0; i < c->Count(); ++i) withParent += c->GetItem(i)->Parent() != nullptr;
  EXPECT_EQ(withParent, 2) << "one link of the circle is cut";
  EXPECT_EQ(a->Next(), b) << "next templates may name each other";
  EXPECT_EQ(b->Next(), a);
  for (Integer i = 0; i < c->Count(); ++i) {
    TRVStyleTemplate* t = c->GetItem(i);
    Integer steps = 0;
    // The limit of 10 makes a circle that was left uncut fail the test instead of hanging it;
    // three templates in one chain give at most 3 steps.
    for (const TRVStyleTemplate* p = t; p && steps < 10; p = p->Parent()) ++steps;
    EXPECT_LE(steps, 3);
    // A name that no template has forces the walk to the very end of the chain.
    EXPECT_FALSE(t->IsInheritedFrom(u"nothing"));
  }
  TParaInfo* p = s.ParaStyles()->GetItem(0);
  // Nothing is checked after these calls: the test is that both walks up the chain come to an end.
  TRVStyleTemplate::ApplyToParaStyle(a, p);
  TRVStyleTemplate::UpdateModifiedParaStyleProperties(a, p);
}

// Two list styles (one with a picture level) and five templates travel through the sheet's
// component stream and come back equal, property by property.
TEST(RVStyleTemplate, SheetRoundTripWithListsAndTemplates) {
  TRVStyle s;
  TRVListInfo* bullets = s.ListStyles()->Add();
  bullets->SetStyleName(u"Bullets");
  TRVListLevel* b0 = bullets->Levels()->Add();
  b0->SetListType(rvlstPicture);
  auto pic = std::make_unique<TPicture>();
  pic->Bitmap()->SetSize(5, 5);
  pic->Bitmap()->Canvas()->SetPixel(2, 2, clBlue);
  // The test keeps ownership of the picture and only lends the pointer to the level.
  b0->SetPicture(pic.get());
  b0->SetLeftIndent(20);
  TRVListLevel* b1 = bullets->Levels()->Add();
  b1->SetListType(rvlstUnicodeBullet);
  // An en dash, so a character outside ASCII has to survive the stream as well.
  b1->SetFormatStringW(u"\u2013");
  b1->Font()->SetName(u"Wingdings");
  b1->Font()->SetColor(clRed);
  b1->Font()->SetStyle(TFontStyles{fsBold});
  TRVListInfo* numbers = s.ListStyles()->Add();
  numbers->SetStyleName(u"Numbers");
  numbers->SetOneLevelPreview(true);
  TRVListLevel* n0 = numbers->Levels()->Add();
  n0->SetListType(rvlstUpperRoman);
  n0->SetFormatString(u"%0:s.");
  n0->SetStartFrom(4);
  n0->SetMarkerAlignment(rvmaRight);
  n0->SetOptions(TRVListLevelOptions{rvloLegalStyleNumbering});
  n0->Font()->SetHeight(12);
  TRVListLevel* n1 = numbers->Levels()->Add();
  n1->SetListType(rvlstLowerAlpha);
  n1->SetMarkerIndent(-5);
  n1->SetFirstIndent(0);
  n1->Font()->SetSize(11);

  TRVStyleTemplateCollection* c = s.StyleTemplates();
  c->SetDefStyleName(u"Template %d");
  TRVStyleTemplate* normal = c->Add();
  normal->SetName(u"Normal");
  normal->SetValidParaProperties(TRVParaInfoProperties{rvpiSpaceAfter, rvpiTabs});
  normal->ParaStyle()->SetSpaceAfter(6);
  normal->ParaStyle()->Tabs()->Add()->SetPosition(50);
  normal->SetValidTextProperties(TRVFontInfoProperties{rvfiFontName, rvfiSize});
  normal->TextStyle()->SetFontName(u"Georgia");
  normal->TextStyle()->SetSize(11);
  TRVStyleTemplate* h1 = c->Add();
  h1->SetName(u"heading 1");
  h1->SetParentId(normal->Id());
  h1->SetValidTextProperties(TRVFontInfoProperties{rvfiBold, rvfiColor});
  h1->TextStyle()->SetStyle(TFontStyles{fsBold});
  h1->TextStyle()->SetColor(clNavy);
  h1->SetValidParaProperties(TRVParaInfoProperties{rvpiOutlineLevel});
  h1->ParaStyle()->SetOutlineLevel(1);
  TRVStyleTemplate* body = c->Add();
  body->SetName(u"Body");
  body->SetParentId(normal->Id());
  body->SetNextId(body->Id());
  // The next template comes later in the collection than this one, so on reading, the link can be
  // resolved only once the later template is there.
  h1->SetNextId(body->Id());
  TRVStyleTemplate* link = c->Add();
  link->SetName(u"Hyperlink");
  link->SetQuickAccess(false);
  link->SetValidTextProperties(TRVFontInfoProperties{rvfiUnderline, rvfiColor});
  link->TextStyle()->SetColor(clBlue);
  TRVStyleTemplate* strong = c->Add();
  // The kind must be set before the parent: "Hyperlink" is a text template, and a parent of
  // another kind is refused.
  strong->SetKind(rvstkText);
  strong->SetParentId(link->Id());

  TMemoryStream stream;
  WriteComponentToStream(stream, &s);
  // Writing leaves the position at the end of the stream, where there would be nothing to read.
  stream.SetPosition(0);
  TRVStyle back;
  ReadComponentFromStream(stream, &back);

  // Compares the properties listed in the class's type information, so one added later is covered
  // without a change here. Object properties are skipped, since two sheets hold different objects;
  // those are compared separately below. Both arguments must be of the same class, as the list is
  // taken from the first.
  const auto sameProps = [](const TObject* a, const TObject* b, const char* what) {
    for (const TPropInfo* prop : GetPropList(a->ClassType())) {
      if (prop->Kind == TTypeKind::tkClass) continue;
      const UnicodeString name(prop->Name.begin(), prop->Name.end());
      EXPECT_EQ(GetPropValue(a, name), GetPropValue(b, name)) << what << "." << prop->Name;
    }
  };
  ASSERT_EQ(back.ListStyles()->Count(), 2);
  for (Integer i = 0; i < 2; ++i) {
    const TRVListInfo *a = s.ListStyles()->GetItem(i), *r = back.ListStyles()->GetItem(i);
    sameProps(a, r, "list");
    EXPECT_EQ(r->ListID(), a->ListID());
    EXPECT_TRUE(r->IsSimpleEqual(a, false, false)) << i;
    ASSERT_EQ(r->Levels()->Count(), 2);
    for (Integer j = 0; j < 2; ++j) {
      const TRVListLevel *la = a->Levels()->GetItem(j), *lr = r->Levels()->GetItem(j);
      sameProps(la, lr, "level");
      EXPECT_EQ(lr->HasPicture(), la->HasPicture());
      // A level whose font was never asked for may have none, and the copy must agree on that. The
      // check is an assertion because the pointers are used right after it.
      ASSERT_EQ(lr->FontIfAny() != nullptr, la->FontIfAny() != nullptr);
      if (la->FontIfAny()) {
        sameProps(la->FontIfAny(), lr->FontIfAny(), "font");
        EXPECT_TRUE(lr->FontIfAny()->IsEqual(la->FontIfAny()));
      }
    }
  }
  EXPECT_EQ(back.ListStyles()->GetItem(0)->Levels()->GetItem(0)->Picture()->Width(), 5);

  TRVStyleTemplateCollection* bc = back.StyleTemplates();
  EXPECT_EQ(bc->DefStyleName(), u"Template %d");
  ASSERT_EQ(bc->Count(), 5);
  EXPECT_EQ(bc->NormalStyleTemplate(), bc->GetItem(0));
  for (Integer i = 0; i < 5; ++i) {
    const TRVStyleTemplate *a = c->GetItem(i), *r = bc->GetItem(i);
    sameProps(a, r, "template");
    // Links and styles refer to templates by id, so the ids themselves must come back and not be
    // drawn anew.
    EXPECT_EQ(r->Id(), a->Id());
    EXPECT_EQ(r->ValidTextProperties(), a->ValidTextProperties());
    EXPECT_EQ(r->ValidParaProperties(), a->ValidParaProperties());
    EXPECT_TRUE(r->TextStyle()->IsEqual(a->TextStyle(), {})) << i;
    EXPECT_TRUE(r->ParaStyle()->IsEqual(a->ParaStyle(), {})) << i;
    // The linked templates are different objects in the two sheets, so their indexes are compared,
    // with -1 for no link.
    EXPECT_EQ(r->Parent() ? r->Parent()->Index() : -1, a->Parent() ? a->Parent()->Index() : -1) << i;
    EXPECT_EQ(r->Next() ? r->Next()->Index() : -1, a->Next() ? a->Next()->Index() : -1) << i;
    EXPECT_EQ(r->Children().size(), a->Children().size()) << i;
  }
}

}  // namespace
