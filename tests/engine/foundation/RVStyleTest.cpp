// The style sheet component: defaults, find-or-add, the main sheet, tab search, the graphic
// interface, cursors, the invalid picture and streaming.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "Classes.h"
#include "ComponentStream.h"
#include "Cursors.h"
#include "Picture.h"
#include "RVErrors.h"
#include "RVStyle.h"
#include "RVWinGrIn.h"

namespace {

// The table further down is indexed by style number, so its row order is part of what is checked:
// other code refers to text styles by index, and a reordered default list would fail here even
// with the same six styles in it.
TEST(RVStyle, NewSheetDefaults) {
  TRVStyle s;
  EXPECT_EQ(s.TextStyles()->Count(), 6);
  EXPECT_EQ(s.ParaStyles()->Count(), 2);
  EXPECT_EQ(s.ListStyles()->Count(), 0);
  EXPECT_EQ(s.StyleTemplates()->Count(), 0);
  EXPECT_EQ(s.Units(), rvstuPixels);
  EXPECT_EQ(s.UnitsPixelsPerInch(), 96);
  EXPECT_EQ(s.DefTabWidth(), 48);
  EXPECT_EQ(s.TextEngine(), rvteUniscribe);
  EXPECT_NE(s.GraphicInterface(), nullptr);
  EXPECT_EQ(s.Color(), clWindow);
  EXPECT_EQ(s.GridStyle(), psDot);
  EXPECT_EQ(s.EndnoteNumbering(), rvseqLowerRoman);
  EXPECT_TRUE(s.DefaultUnicodeStyles);

  struct TextDef {
    const char16_t* Name;
    TFontStyles Style;
    TColor Color;
    bool Jump;
  };
  const TextDef text[] = {{u"Normal text", {}, clWindowText, false}, {u"Heading", {fsBold}, clBlue, false},
                          {u"Subheading", {fsBold}, clNavy, false},   {u"Keywords", {fsItalic}, clMaroon, false},
                          {u"Jump 1", {fsUnderline}, clGreen, true},  {u"Jump 2", {fsUnderline}, clGreen, true}};
  for (Integer i = 0; i < 6; ++i) {
    const TFontInfo* f = s.TextStyles()->GetItem(i);
    EXPECT_EQ(f->StyleName(), text[i].Name);
    EXPECT_EQ(f->FontName(), u"Arial");
    EXPECT_EQ(f->Size(), 10);
    EXPECT_EQ(f->Style(), text[i].Style) << i;
    EXPECT_EQ(f->Color(), text[i].Color) << i;
    EXPECT_EQ(f->Jump(), text[i].Jump) << i;
    // JumpCursor is looked at only for the two jump styles; the other four may hold whatever
    // cursor they like.
    if (text[i].Jump) { EXPECT_EQ(f->JumpCursor(), crJump); }
  }
  EXPECT_EQ(s.ParaStyles()->GetItem(0)->StyleName(), u"Paragraph Style");
  EXPECT_EQ(s.ParaStyles()->GetItem(1)->StyleName(), u"Centered");
  EXPECT_EQ(s.ParaStyles()->GetItem(1)->Alignment(), rvaCenter);
}

TEST(RVStyle, FindOrAddStyles) {
  TRVStyle s;
  TFontInfo copy(nullptr);
  // Style 3 is copied unchanged, so the search finds it and adds nothing. Once the colour differs
  // no style matches, and the copy is appended as index 6, which takes the count from 6 to 7.
  copy.Assign(s.TextStyles()->GetItem(3));
  EXPECT_EQ(s.FindTextStyle(&copy), 3);
  copy.SetColor(clPurple);
  EXPECT_EQ(s.FindTextStyle(&copy), 6);
  EXPECT_EQ(s.TextStyles()->Count(), 7);
  // A style added by the search is not marked Standard, even though it began as a copy of one of
  // the sheet's own defaults.
  EXPECT_FALSE(s.TextStyles()->GetItem(6)->Standard());

  TParaInfo para(nullptr);
  // A freshly built paragraph style equals style 0. With the alignment and name of "Centered" it
  // equals style 1, and the extra space after it then matches neither, so it is appended as index
  // 2.
  EXPECT_EQ(s.FindParaStyle(&para), 0);
  para.SetAlignment(rvaCenter);
  para.SetStyleName(u"Centered");
  EXPECT_EQ(s.FindParaStyle(&para), 1);
  para.SetSpaceAfter(3);
  EXPECT_EQ(s.FindParaStyle(&para), 2);
  // This call appends without searching. The sheet holds seven text styles by now, so the new one
  // gets index 7.
  EXPECT_EQ(s.AddTextStyle(), 7);
}

TEST(RVStyle, DeleteTextStyleRefusesBadIndexes) {
  TRVStyle s;
  // Valid indexes are 0 to 5. GetItem does not throw for 6 but hands out the error style, so the
  // pointer is kept to prove that a refused delete neither frees nor replaces that object.
  TFontInfo* err = s.TextStyles()->GetItem(6);
  EXPECT_THROW(s.DeleteTextStyle(6), EListError);
  EXPECT_THROW(s.DeleteTextStyle(-1), EListError);
  EXPECT_EQ(s.TextStyles()->GetItem(6), err);
  EXPECT_EQ(err->Color(), clWhite) << "the error style is still alive";
  // Later styles move down by one after a delete: "Subheading" was index 2 and is now index 1.
  // Style numbers held elsewhere would have to be shifted in the same way.
  s.DeleteTextStyle(1);
  EXPECT_EQ(s.TextStyles()->Count(), 5);
  EXPECT_EQ(s.TextStyles()->GetItem(1)->StyleName(), u"Subheading");
}

TEST(RVStyle, CollectionSettersCopyContents) {
  TRVStyle a, b;
  b.ParaStyles()->GetItem(0)->SetLeftIndent(5);
  b.TextStyles()->Add();
  // Assigning a collection to itself must keep its six items. A setter that cleared the target
  // before copying would empty the source as well.
  a.SetTextStyles(a.TextStyles());
  EXPECT_EQ(a.TextStyles()->Count(), 6);
  a.SetTextStyles(b.TextStyles());
  a.SetParaStyles(b.ParaStyles());
  EXPECT_EQ(a.TextStyles()->Count(), 7);
  EXPECT_EQ(a.ParaStyles()->GetItem(0)->LeftIndent(), 5);
  // The values are equal but the items are different objects, so each sheet goes on owning its own
  // styles and can be destroyed without harming the other.
  EXPECT_NE(a.ParaStyles()->GetItem(0), b.ParaStyles()->GetItem(0));
}

TEST(RVStyle, MainStyleSheetSharesTemplates) {
  TRVStyle s;
  // A sheet cannot be its own main sheet; the request is dropped without an exception and the link
  // stays null.
  s.SetMainRVStyle(&s);
  EXPECT_EQ(s.MainRVStyle(), nullptr);

  auto main = std::make_unique<TRVStyle>();
  main->StyleTemplates()->Add()->SetName(u"Normal");
  s.SetMainRVStyle(main.get());
  // StyleTemplates() answers with the collection of the main sheet while one is set, whereas
  // OwnStyleTemplates() is the sheet's own collection whatever the link says.
  EXPECT_EQ(s.StyleTemplates(), main->OwnStyleTemplates());
  try {
    s.SetStyleTemplates(main->OwnStyleTemplates());
    FAIL() << "assigning templates to a sheet with a main sheet must fail";
  } catch (const EVazeVedaError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign StyleTemplate property because MainRVStyle is assigned");
  }
  // Chains are followed; a loop of main sheets does not hang.
  TRVStyle third;
  // The chain is now third to s to main, so the look-up has to take two steps to reach the
  // templates of main.
  third.SetMainRVStyle(&s);
  EXPECT_EQ(third.StyleTemplates(), main->OwnStyleTemplates());
  // This closes the loop main to third to s to main. Which collection comes back is left open; the
  // check asks only that the look-up ends and returns one.
  main->SetMainRVStyle(&third);
  EXPECT_NE(third.StyleTemplates(), nullptr);
  // The loop is opened again before main is destroyed, so that the next checks concern the plain
  // link from s to main.
  main->SetMainRVStyle(nullptr);

  // Destroying the main sheet must clear the pointer held by s. Otherwise MainRVStyle() would
  // dangle, and StyleTemplates() would follow it instead of falling back to the sheet's own
  // collection.
  main.reset();
  EXPECT_EQ(s.MainRVStyle(), nullptr);
  EXPECT_EQ(s.StyleTemplates(), s.OwnStyleTemplates());

  // Two sheets that are each other's main sheet: undoing or ending one link leaves the other
  // sheet told when its main sheet goes.
  for (bool unlinkFirst : {false, true}) {
    TRVStyle a;
    auto b = std::make_unique<TRVStyle>();
    a.SetMainRVStyle(b.get());
    b->SetMainRVStyle(&a);
    // With a and b linked both ways, each has to hear of the other's end. Clearing only the link
    // from b to a must not cancel the notice that a needs when b is destroyed in the next step.
    if (unlinkFirst) b->SetMainRVStyle(nullptr);
    b.reset();
    EXPECT_EQ(a.MainRVStyle(), nullptr) << unlinkFirst;
    EXPECT_EQ(a.StyleTemplates(), a.OwnStyleTemplates()) << unlinkFirst;
  }
}

TEST(RVStyle, MainStyleSheetTravelsInComponentStreamsByName) {
  // Two sheets of one form: the second shares the templates of the first.
  TComponent form;
  form.SetName(u"Form");
  // Both sheets are owned by the form, which frees them, so there is no delete here. The form is
  // also what gets them written as its child components.
  auto* main = new TRVStyle(&form);
  main->SetName(u"MainStyle");
  main->StyleTemplates()->Add()->SetName(u"Normal");
  auto* shared = new TRVStyle(&form);
  shared->SetName(u"SharedStyle");
  // The link points to a sibling, so the stream can carry only its name. The reader has to turn
  // that name into the sheet it has just created.
  shared->SetMainRVStyle(main);
  TMemoryStream stream;
  WriteComponentToStream(stream, &form);

  TComponent back;
  stream.SetPosition(0);
  ReadComponentFromStream(stream, &back);
  ASSERT_EQ(back.ComponentCount(), 2);
  auto* mainBack = dynamic_cast<TRVStyle*>(back.Components(0));
  auto* sharedBack = dynamic_cast<TRVStyle*>(back.Components(1));
  ASSERT_TRUE(mainBack && sharedBack);
  EXPECT_EQ(mainBack->MainRVStyle(), nullptr);
  // The link must lead to the sheet created from the stream, not to the one that was written. The
  // single template is then seen through it, since it was added to the main sheet alone.
  EXPECT_EQ(sharedBack->MainRVStyle(), mainBack);
  EXPECT_EQ(sharedBack->StyleTemplates()->Count(), 1);
}

TEST(RVStyle, ConvertingUnitsConvertsEveryLength) {
  TRVStyle s;
  // At 96 pixels per inch a pixel is 1440 / 96 = 15 twips, which gives the expected values below:
  // 96 becomes 1440, 48 becomes 720 and 2 becomes 30.
  s.ParaStyles()->GetItem(0)->SetLeftIndent(96);
  s.ParaStyles()->GetItem(-1);  // the error styles exist before the change
  s.TextStyles()->GetItem(0)->SetCharSpacing(2);
  // The error styles lie outside the counted items, so a conversion that walked only from 0 to
  // Count - 1 would leave them in pixels. This one carries the spacing of 2 over from style 0 and
  // must also end at 30.
  s.TextStyles()->GetItem(-1);  // made as a copy of style 0
  s.StyleTemplates()->Add()->ParaStyle()->SetSpaceAfter(48);
  s.ConvertToTwips();
  EXPECT_EQ(s.Units(), rvstuTwips);
  EXPECT_EQ(s.DefTabWidth(), 720);
  EXPECT_EQ(s.ParaStyles()->GetItem(0)->LeftIndent(), 1440);
  EXPECT_EQ(s.ParaStyles()->GetItem(-1)->SpaceBefore(), 45);
  EXPECT_EQ(s.TextStyles()->GetItem(0)->CharSpacing(), 30);
  EXPECT_EQ(s.TextStyles()->GetItem(-1)->CharSpacing(), 30);
  EXPECT_EQ(s.StyleTemplates()->GetItem(0)->ParaStyle()->SpaceAfter(), 720);
  // The class has to be registered under this name, because a stream reader creates components
  // from the class name it finds.
  EXPECT_NE(GetClass(u"TRVStyle"), nullptr);
}

// The default tab width converts straight to the new unit, while a style's lengths pass through
// whole twips; at 100 pixels per inch the two differ.
TEST(RVStyle, DefaultTabConvertsDirectly) {
  const struct {
    TRVStyleUnits from, to;
    Integer tab, expected, indentExpected;
  } cases[] = {
      {rvstuPixels, rvstuEMU, 1, 9144, 8890},  // 1 px = 14.4 twips: direct 9144 EMU, via 14 twips 8890
      {rvstuEMU, rvstuPixels, 13700, 1, 2},  // 1.498 px direct; via 22 twips 1.53 px
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " " << c.tab);
    TRVStyle s;
    s.SetUnitsPixelsPerInch(100);
    // The source unit is set before the two lengths, so c.tab is a number in c.from for both. The
    // same number then comes out differently by the two routes.
    s.SetUnits(c.from);
    s.SetDefTabWidth(c.tab);
    s.ParaStyles()->GetItem(0)->SetLeftIndent(c.tab);
    s.ConvertToDifferentUnits(c.to);
    EXPECT_EQ(s.DefTabWidth(), c.expected);
    EXPECT_EQ(s.ParaStyles()->GetItem(0)->LeftIndent(), c.indentExpected);
  }
}

// One call of GetNextTab: the stops, direction, start and indents go in, and Position and Align
// are what must come out. An empty Stops list leaves the default tab width of 48 and the indent as
// the only sources of a stop.
struct TabCase {
  const char* Name;
  std::vector<Integer> Stops;
  TRVBiDiMode Dir;
  Integer X, LeftIndent, RightIndent, LeftMargin;
  Integer Position;
  TRVTabAlign Align;
};

class NextTab : public ::testing::TestWithParam<TabCase> {};

TEST_P(NextTab, Position) {
  const TabCase& c = GetParam();
  TRVStyle s;
  TParaInfo* p = s.ParaStyles()->GetItem(0);
  for (Integer pos : c.Stops) {
    TRVTabInfo* t = p->Tabs()->Add();
    t->SetPosition(pos);
    // Explicit stops get right alignment and a leader, unlike default stops and indents, which
    // answer with left alignment and no leader. The result therefore shows where the position came
    // from, not just its value.
    t->SetAlign(rvtaRight);
    t->SetLeader(u"-");
  }
  // Every resolution is 96, as in the sheet, so lengths pass through unscaled and the expected
  // positions can be read directly in pixels.
  TRVScreenAndDevice sad{96, 96, 96, 96, 96};
  // The three results start with values that no case expects (-1, "x" and centre), so an output
  // the call forgot to set would be noticed.
  Integer pos = -1;
  UnicodeString leader = u"x";
  TRVTabAlign align = rvtaCenter;
  s.GetNextTab(0, c.X, sad, pos, leader, align, c.Dir, c.LeftIndent, c.RightIndent, c.LeftMargin);
  EXPECT_EQ(pos, c.Position);
  EXPECT_EQ(align, c.Align);
  EXPECT_EQ(leader.empty(), c.Align == rvtaLeft);
}

// The next stop lies strictly after X, so 48 gives 96. Stops count from the left margin: with a
// margin of 10, X = 50 is 40 from it, and the stop at 48 lands on 58. An indent of 30 acts as a
// stop when it comes first. Right to left, the origin also moves by LeftIndent - RightIndent: 100
// + 3 + 5 - 7 = 101.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextTab,
    ::testing::Values(TabCase{"DefaultAfter50", {}, rvbdUnspecified, 50, 0, 0, 0, 96, rvtaLeft},
                      TabCase{"DefaultAtMultiple", {}, rvbdUnspecified, 48, 0, 0, 0, 96, rvtaLeft},
                      TabCase{"DefaultFromZero", {}, rvbdUnspecified, 0, 0, 0, 0, 48, rvtaLeft},
                      TabCase{"LeftMargin", {}, rvbdUnspecified, 50, 0, 0, 10, 58, rvtaLeft},
                      TabCase{"IndentWithoutStops", {}, rvbdUnspecified, 10, 30, 0, 0, 30, rvtaLeft},
                      TabCase{"Stop", {100}, rvbdUnspecified, 10, 0, 0, 0, 100, rvtaRight},
                      TabCase{"IndentBeforeStop", {100}, rvbdUnspecified, 10, 30, 0, 0, 30, rvtaLeft},
                      TabCase{"PastLastStop", {100}, rvbdUnspecified, 150, 0, 0, 0, 192, rvtaLeft},
                      TabCase{"RightToLeft", {}, rvbdRightToLeft, 50, 5, 7, 0, 94, rvtaLeft},
                      TabCase{"RightToLeftStop", {100}, rvbdRightToLeft, 10, 5, 7, 3, 101, rvtaRight},
                      // Lengths from a damaged file: the stop is held at the limit, never wrapped.
                      TabCase{"HugeStop", {INT_MAX}, rvbdUnspecified, 10, 0, 0, 10, INT_MAX, rvtaRight},
                      TabCase{"HugeIndent", {}, rvbdUnspecified, 10, INT_MAX, 0, 10, INT_MAX, rvtaLeft}),
    [](const ::testing::TestParamInfo<TabCase>& i) { return std::string(i.param.Name); });

TEST(RVStyle, HugeDefaultTabWidthDoesNotWrapBack) {
  TRVStyle s;
  // The first multiple of this width after 50 is the largest Integer itself. Any further step or
  // sum in plain 32-bit arithmetic would overflow and could give a position before X, where a
  // layout loop would make no progress.
  s.SetDefTabWidth(INT_MAX);
  TRVScreenAndDevice sad{96, 96, 96, 96, 96};
  Integer pos = 0;
  UnicodeString leader;
  TRVTabAlign align = rvtaCenter;
  s.GetNextTab(0, 50, sad, pos, leader, align, rvbdUnspecified, 0, 0, 0);
  EXPECT_EQ(pos, INT_MAX) << "the next stop lies after X";
}

TEST(RVStyle, TextEngineChoosesTheGraphicInterface) {
  // A type of its own lets dynamic_cast tell an interface made by the creator hook from the
  // ordinary Windows one, which it otherwise equals.
  struct Marked : TRVWinGraphicInterface {};
  TRVStyle s;
  EXPECT_NE(dynamic_cast<TRVWinGraphicInterface*>(s.GraphicInterface()), nullptr) << "no Uniscribe here";
  RVUniscribeGraphicInterfaceCreator = []() -> TRVGraphicInterface* { return new Marked(); };
  // The sheet already reports rvteUniscribe, but its interface was built before the hook was set.
  // Going to rvteWindows first makes the later switch back a real change of engine, so a new
  // interface has to be made.
  s.SetTextEngine(rvteWindows);
  EXPECT_EQ(dynamic_cast<Marked*>(s.GraphicInterface()), nullptr);
  s.SetTextEngine(rvteUniscribe);
  EXPECT_NE(dynamic_cast<Marked*>(s.GraphicInterface()), nullptr);
  RVCreateGraphicInterfaceFactory();  // what start-up does
  RVGraphicInterfaceFactory()->TextEngine = rvteWindows;
  // The caller owns what the factory creates, hence the unique_ptr. The sheet's own
  // GraphicInterface() is only borrowed and must not be deleted.
  std::unique_ptr<TRVGraphicInterface> gi(RVGraphicInterfaceFactory()->CreateTextGraphicInterface());
  EXPECT_EQ(dynamic_cast<Marked*>(gi.get()), nullptr);
  RVGraphicInterfaceFactory()->TextEngine = rvteUniscribe;
  RVFreeGraphicInterfaceFactory();
  EXPECT_EQ(RVGraphicInterfaceFactory(), nullptr);
  // The hook is global to the process. It is cleared so that sheets created by later tests do not
  // get a Marked interface.
  RVUniscribeGraphicInterfaceCreator = nullptr;
  std::unique_ptr<TRVGraphicInterface> sys(TRVStyle::CreateSystemGraphicInterface());
  EXPECT_NE(dynamic_cast<TRVWinGraphicInterface*>(sys.get()), nullptr);
}

TEST(RVStyle, CursorsAreRegisteredAtEveryCreation) {
  // The entry is overwritten before the sheet exists. Finding the resource name again afterwards
  // shows that each constructor registers the cursors anew, and not just the first one in the
  // process.
  ScreenCursors().SetCursor(crRVFlipArrow, TCursorEntry{IDC_ARROW, u""});
  TRVStyle s;
  EXPECT_EQ(ScreenCursors().GetCursor(crJump).SystemShape, IDC_HAND);
  EXPECT_EQ(ScreenCursors().GetCursor(crRVFlipArrow).ResourceName, u"RV_FLIPARROW_CURSOR");
  EXPECT_EQ(ScreenCursors().GetCursor(crRVLayingIBeam).ResourceName, u"RV_LAYINGIBEAM_CURSOR");
}

TEST(RVStyle, InvalidPictureIsMadeOnDemand) {
  TRVStyle s;
  // Reading the property is what creates the default picture, 20 pixels wide. The streaming test
  // further down relies on an untouched sheet having none.
  TPicture* pic = s.InvalidPicture();
  ASSERT_NE(pic->Graphic(), nullptr);
  EXPECT_EQ(pic->Width(), 20);
  TPicture mine;
  mine.Bitmap()->SetSize(3, 4);
  s.SetInvalidPicture(&mine);
  EXPECT_EQ(s.InvalidPicture()->Width(), 3);
  // The setter copies the image, so the sheet does not depend on the lifetime of the caller's
  // picture.
  EXPECT_NE(s.InvalidPicture()->Graphic(), mine.Graphic());
  s.SetInvalidPicture(nullptr);
  EXPECT_EQ(s.InvalidPicture()->Width(), 20) << "the default is made again";
}

TEST(RVStyle, UpdateModifiedPropertiesFollowsTemplates) {
  TRVStyle s;
  TRVStyleTemplate* normal = s.StyleTemplates()->Add();
  normal->SetName(u"Normal");
  // A template speaks only for the properties in its valid set. Alignment is listed here but left
  // at its default, so a paragraph with default alignment agrees with it.
  normal->SetValidParaProperties(TRVParaInfoProperties{rvpiLeftIndent, rvpiAlignment});
  normal->ParaStyle()->SetLeftIndent(10);
  normal->SetValidTextProperties(TRVFontInfoProperties{rvfiBold});
  TRVStyleTemplate* child = s.StyleTemplates()->Add();
  child->SetParentId(normal->Id());
  // The child defines only the space after; its left indent comes from the parent, which is why
  // the comparison below has to climb the chain.
  child->SetValidParaProperties(TRVParaInfoProperties{rvpiSpaceAfter});
  child->ParaStyle()->SetSpaceAfter(6);
  ASSERT_EQ(child->Parent(), normal);

  TParaInfo* p = s.ParaStyles()->GetItem(0);
  p->SetStyleTemplateId(child->Id());
  p->SetLeftIndent(20);    // differs from the parent template
  p->SetSpaceAfter(6);     // as the template says
  p->SetSpaceBefore(2);    // no template defines it: against the default
  TFontInfo* t = s.TextStyles()->GetItem(1);  // bold heading
  t->SetStyleTemplateId(normal->Id());
  s.UpdateModifiedProperties();
  // Left indent is 20 against the parent's 10, so it counts as modified. The space after is 6 in
  // both and does not. The space before is 2 against a default that differs, and no template
  // mentions it.
  EXPECT_EQ(p->ModifiedProperties(), (TRVParaInfoProperties{rvpiLeftIndent, rvpiSpaceBefore}));
  // The template lists bold as valid but never switches it on, so the bold heading differs from
  // it. Its blue colour is covered by no template and is measured against the default.
  EXPECT_TRUE(t->ModifiedProperties().Contains(rvfiBold));
  EXPECT_TRUE(t->ModifiedProperties().Contains(rvfiColor));
  // This style has no template, so it is compared with the defaults alone, and only its centring
  // stands out.
  EXPECT_TRUE(s.ParaStyles()->GetItem(1)->ModifiedProperties() == TRVParaInfoProperties{rvpiAlignment});
}

TEST(RVStyle, TemplateLookUpsAndLoopingChains) {
  TRVStyle s;
  TRVStyleTemplateCollection* c = s.StyleTemplates();
  TRVStyleTemplate *a = c->Add(), *b = c->Add();
  EXPECT_GT(a->Id(), 0);
  EXPECT_NE(a->Id(), b->Id());
  // Neither 0 nor -1 can match a template, as ids start above 0; -1 is also the value ParentId()
  // has when there is no parent.
  EXPECT_EQ(c->FindById(0), -1);
  EXPECT_EQ(c->FindById(-1), -1);
  EXPECT_EQ(c->FindById(b->Id()), 1);
  b->SetNextId(12345);
  EXPECT_EQ(b->Next(), nullptr) << "an id that names no template stays unresolved";
  // Parents that would name each other are refused; the chain stays as it was.
  a->SetParentId(b->Id());
  // b is already the parent of a, so this link would close a circle. The exception must come
  // before anything is stored, which the unchanged -1 confirms.
  EXPECT_THROW(b->SetParentId(a->Id()), EVazeVedaError);
  EXPECT_EQ(b->ParentId(), -1);
  a->SetValidParaProperties(TRVParaInfoProperties{rvpiLeftIndent});
  TParaInfo* p = s.ParaStyles()->GetItem(0);
  p->SetSpaceAfter(3);
  // The left indent of p equals the one in a, so only the space after is reported. With a null
  // template the comparison is made against the defaults and gives the same set.
  TRVStyleTemplate::UpdateModifiedParaStyleProperties(a, p);
  EXPECT_EQ(p->ModifiedProperties(), TRVParaInfoProperties{rvpiSpaceAfter});
  TRVStyleTemplate::UpdateModifiedParaStyleProperties(nullptr, p);
  EXPECT_EQ(p->ModifiedProperties(), TRVParaInfoProperties{rvpiSpaceAfter});
}

// Every published property of a changed sheet, its styles and its templates survive the
// component stream.
TEST(RVStyle, ComponentStreamRoundTrip) {
  TRVStyle s;
  // A component writer leaves out properties that equal their default, so a value proves its round
  // trip only if it differs: GridStyle moves from psDot to psDashDot, EndnoteNumbering from
  // rvseqLowerRoman to rvseqDecimal. A newly published property needs a setter here too, or the
  // loop below would pass without testing it.
  s.SetUnits(rvstuTwips);
  s.SetUnitsPixelsPerInch(120);
  s.SetSpacesInTab(4);
  s.SetDefTabWidth(720);
  s.SetJumpCursor(crHandPoint);
  s.SetLineSelectCursor(crArrow);
  s.SetFullRedraw(true);
  s.SetUseSound(false);
  s.SetColor(clCream);
  s.SetHoverColor(clRed);
  s.SetCurrentItemColor(clBlue);
  s.SetSelColor(clNavy);
  s.SetInactiveSelColor(clGray);
  s.SetSelTextColor(clYellow);
  s.SetInactiveSelTextColor(clBlack);
  s.SetCheckpointColor(clTeal);
  s.SetCheckpointEvColor(clOlive);
  s.SetPageBreakColor(clPurple);
  s.SetSoftPageBreakColor(clSilver);
  s.SetLiveSpellingColor(clFuchsia);
  s.SetFloatingLineColor(0x123456);
  s.SetSpecialCharactersColor(clGreen);
  s.SetGridColor(clMaroon);
  s.SetGridReadOnlyColor(clLime);
  s.SetGridStyle(psDashDot);
  s.SetGridReadOnlyStyle(psSolid);
  s.SetSelectionMode(rvsmParagraph);
  s.SetSelectionStyle(rvssLines);
  s.SetTextBackgroundKind(rvtbkLines);
  s.SetFieldHighlightColor(clAqua);
  s.SetFieldHighlightType(rvfhAlways);
  s.SetDisabledFontColor(clWhite);
  s.SetFootnoteNumbering(rvseqUpperRoman);
  s.SetEndnoteNumbering(rvseqDecimal);
  s.SetSidenoteNumbering(rvseqUpperAlpha);
  s.SetFootnotePageReset(false);
  s.SetLineWrapMode(rvWrapSimple);
  s.SetDefUnicodeStyle(3);
  s.SetDefCodePage(1251);
  s.SetFontQuality(fqClearType);
  s.SetSelectionHandleKind(rvshkCircle);
  s.SetTextEngine(rvteWindows);

  TRVStyleTemplate* st = s.StyleTemplates()->Add();
  st->SetName(u"Heading 1");
  st->SetValidParaProperties(TRVParaInfoProperties{rvpiOutlineLevel});
  st->ParaStyle()->SetOutlineLevel(1);
  TRVStyleTemplate* quote = s.StyleTemplates()->Add();
  quote->SetName(u"Quote");
  // Both references are stored as ids and name the first template, so they can be resolved again
  // only if the ids survive the stream unchanged.
  quote->SetParentId(st->Id());
  quote->SetNextId(st->Id());
  TParaInfo* p = s.ParaStyles()->Add();
  p->SetStyleName(u"Quote");
  p->SetLeftIndent(720);
  p->SetSpaceBefore(120);
  p->SetLineSpacing(240);
  p->SetLineSpacingType(rvlsLineHeightAtLeast);
  p->SetAlignment(rvaDistribute);
  p->SetLastLineAlignment(rvllaRight);
  p->SetOptions(TRVParaOptions{rvpaoKeepWithNext, rvpaoNoWrap});
  p->SetBiDiMode(rvbdLeftToRight);
  p->SetOutlineLevel(3);
  p->SetNextParaNo(0);
  p->SetDefStyleNo(2);
  p->SetStyleTemplateId(st->Id());
  p->SetModifiedProperties(TRVParaInfoProperties{rvpiLeftIndent, rvpiTabs});
  p->Border()->SetStyle(rvbThickInside);
  p->Border()->SetColor(clRed);
  p->Border()->SetWidth(30);
  p->Border()->VisibleBorders()->SetValues(true, false, true, false);
  p->Border()->BorderOffsets()->SetAll(-15);
  p->Background()->SetColor(clYellow);
  p->Background()->SetOpacity(25000);
  p->Background()->BorderOffsets()->SetRight(45);
  for (Integer pos : {1440, 720}) {
    TRVTabInfo* tab = p->Tabs()->Add();
    tab->SetPosition(pos);
    tab->SetAlign(rvtaCenter);
    tab->SetLeader(u"\u00B7");
  }
  s.TextStyles()->GetItem(2)->SetColor(clFuchsia);
  s.ListStyles()->Add()->SetStyleName(u"Bullets");

  TMemoryStream stream;
  WriteComponentToStream(stream, &s);
  stream.SetPosition(0);
  // The new sheet already holds its six text and two paragraph styles. Reading must replace them
  // rather than append, which the count checks below would catch.
  TRVStyle back;
  ReadComponentFromStream(stream, &back);

  for (const TPropInfo* prop : GetPropList(TRVStyle::StaticClass())) {
    // Collections and other objects are skipped because the two sheets hold different instances;
    // their contents are compared one by one further down.
    if (prop->Kind == TTypeKind::tkClass) continue;
    EXPECT_EQ(GetPropValue(&back, UnicodeString(prop->Name.begin(), prop->Name.end())),
              GetPropValue(&s, UnicodeString(prop->Name.begin(), prop->Name.end())))
        << prop->Name;
  }
  EXPECT_EQ(back.Units(), rvstuTwips);
  EXPECT_EQ(back.DefCodePage(), 1251u);
  EXPECT_EQ(back.GridStyle(), psDashDot);
  EXPECT_EQ(back.FloatingLineColor(), 0x123456);
  EXPECT_EQ(back.TextEngine(), rvteWindows);
  EXPECT_EQ(back.ParaStyles()->GetItem(2)->Tabs()->Count(), 2);
  EXPECT_EQ(back.ParaStyles()->GetItem(2)->Border()->BorderOffsets()->Top(), -15);
  EXPECT_EQ(back.ParaStyles()->GetItem(2)->ModifiedProperties(), p->ModifiedProperties());
  // The count is asserted before the loop because GetItem returns the error style for a bad index
  // instead of failing, which would make a short list harder to recognise.
  ASSERT_EQ(back.TextStyles()->Count(), s.TextStyles()->Count());
  for (Integer i = 0; i < s.TextStyles()->Count(); ++i)
    EXPECT_TRUE(back.TextStyles()->GetItem(i)->IsEqual(s.TextStyles()->GetItem(i), {})) << i;
  ASSERT_EQ(back.ParaStyles()->Count(), s.ParaStyles()->Count());
  for (Integer i = 0; i < s.ParaStyles()->Count(); ++i) {
    const TParaInfo *a = back.ParaStyles()->GetItem(i), *b = s.ParaStyles()->GetItem(i);
    EXPECT_TRUE(a->IsSimpleEqual(b, false, false)) << i;
    EXPECT_EQ(a->StyleName(), b->StyleName());
  }
  ASSERT_EQ(back.ListStyles()->Count(), 1);
  EXPECT_EQ(back.ListStyles()->GetItem(0)->StyleName(), u"Bullets");
  ASSERT_EQ(back.StyleTemplates()->Count(), 2);
  const TRVStyleTemplate* bt = back.StyleTemplates()->GetItem(0);
  EXPECT_EQ(back.StyleTemplates()->GetItem(1)->Parent(), bt) << "links are made once the stream is read";
  EXPECT_EQ(back.StyleTemplates()->GetItem(1)->Next(), bt);
  EXPECT_EQ(bt->Id(), st->Id());
  EXPECT_EQ(bt->Name(), u"Heading 1");
  EXPECT_EQ(bt->ValidParaProperties(), st->ValidParaProperties());
  EXPECT_EQ(bt->ParaStyle()->OutlineLevel(), 1);
}

TEST(RVStyle, InvalidPictureTravelsInComponentStreams) {
  // A sheet that never made its invalid picture writes none.
  TRVStyle plain;
  TMemoryStream none;
  WriteComponentToStream(none, &plain);
  EXPECT_EQ(none.Bytes().find("InvalidPicture"), std::string::npos);

  TRVStyle s;
  TPicture mine;
  mine.Bitmap()->SetSize(3, 4);
  // One coloured pixel shows that the image data arrived, and not merely a bitmap of the right
  // size.
  mine.Bitmap()->Canvas()->SetPixel(1, 2, clRed);
  s.SetInvalidPicture(&mine);
  TMemoryStream stream;
  WriteComponentToStream(stream, &s);
  std::string bytes = stream.Bytes();
  stream.SetPosition(0);
  TRVStyle back;
  ReadComponentFromStream(stream, &back);
  ASSERT_NE(dynamic_cast<TBitmap*>(back.InvalidPicture()->Graphic()), nullptr);
  EXPECT_EQ(back.InvalidPicture()->Width(), 3);
  EXPECT_EQ(back.InvalidPicture()->Height(), 4);
  // TColor keeps red in its lowest byte, so pure red is 0x0000FF. The mask drops the top byte,
  // which is no part of the colour.
  EXPECT_EQ(ColorToRGB(back.InvalidPicture()->Bitmap()->Canvas()->GetPixel(1, 2)) & 0xFFFFFF, 0x0000FFu);

  // Data that names no graphic class leaves the default picture.
  const size_t at = bytes.find("TBitmap", bytes.find("InvalidPicture.Data"));
  ASSERT_NE(at, std::string::npos);
  // Both names have seven characters, so the length stored in front of the name stays right and
  // only the class look-up fails.
  bytes.replace(at, 7, "TNoSuch");
  TBytesStream bad(bytes);
  TRVStyle other;
  ReadComponentFromStream(bad, &other);
  EXPECT_EQ(other.InvalidPicture()->Width(), 20);
}

TEST(RVStyle, ModifiedPropsValueMustBeASet) {
  // A stream that gives "ModifiedProps" an integer is refused with the engine's message.
  TRVStyle s;
  s.ParaStyles()->GetItem(0)->SetModifiedProperties(TRVParaInfoProperties{rvpiAlignment});
  TMemoryStream stream;
  WriteComponentToStream(stream, &s);
  std::string bytes = stream.Bytes();
  // The property name is preceded by its length, 13 or 0x0D, and followed by the value type, where
  // 0x0B marks a set. Including both bytes keeps the search from matching other text.
  const std::string key = "\x0DModifiedProps\x0B";
  size_t at = bytes.find(key);
  ASSERT_NE(at, std::string::npos);
  // Replace the set (vaSet, "rvpiAlignment", "") by an Int8 and padding that reads as nothing.
  size_t setStart = at + key.size() - 1;
  // A set is a run of length-prefixed names closed by an empty one, so the first zero byte after
  // the type ends it. The explicit length of 1 is needed because a plain "\x00" literal would make
  // an empty string.
  size_t setEnd = bytes.find(std::string("\x00", 1), setStart + 1);
  // The whole set, from its type byte through the closing zero, becomes an Int8 (type 2) with the
  // value 5. The stream is well formed up to that value, so it is the property's own reader that
  // has to refuse it.
  bytes.replace(setStart, setEnd - setStart + 1, std::string("\x02\x05", 2));
  TBytesStream bad(bytes);
  TRVStyle back;
  try {
    ReadComponentFromStream(bad, &back);
    FAIL() << "a malformed set must be refused";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(u"Invalid value of property ModifiedProps (text)"), UnicodeString::npos);
  }
}

}  // namespace
