// The base of the user-interface actions and their control panel: which editor an action finds,
// when it is enabled, the panel's defaults and references, the pictures of an import; and the
// units beside them (interface and file-format components, edit-control commands, data tables).
#include <gtest/gtest.h>

#include <memory>

#include "Clipbrd.h"
#include "EditViewerTestControl.h"
#include "Forms.h"
#include "ParaListRVFrm.h"
#include "RVAEnglishMessages.h"
#include "RVALocalize.h"
#include "PictureFixtures.h"
#include "RVEdit.h"
#include "GuiApplication.h"
#include "Picture.h"
#include "RVAColorDialogInterface.h"
#include "RVADownloadInterface.h"
#include "RVASpellInterface.h"
#include "RVATables.h"
#include "RVErrors.h"
#include "RVFile.h"
#include "RVGrHandler.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "VazeVedaActions.h"
#include "WinUser.h"

namespace {

// An editor with a style sheet.
class TActionEditor : public RUrozEzadEdit {
 public:
  // The style is passed by pointer, so it has to outlive the editor: the fixture and the tests
  // below declare the style first. AOwner is null for editors that live on the stack and is the
  // form for those made with new.
  explicit TActionEditor(TRVStyle* Style, TComponent* AOwner = nullptr) : RUrozEzadEdit(AOwner) { SetStyle(Style); }
};

// An action that may be kept out of the text-only interface.
class TTestAction : public TrvAction {
 public:
  using TrvAction::TrvAction;
  // The answer AllowedInTextInterface will give. It should matter only while the panel's interface
  // is rvauiText: in WhenAnActionIsEnabled a false here disables the action under rvauiText but
  // not under rvauiHTML.
  bool InText = true;
  bool AllowedInTextInterface() override { return InText; }
};

// The order of the members matters. Both editors are built with the address of style, so style is
// declared first, and as members are destroyed in reverse, the panel goes first, then the editors,
// then the style. Locals of a test body go before all of them, while the panel is still alive.
class ActionsTest : public ::testing::Test {
 protected:
  ActionsTest() : editor(&style), other(&style) {}
  TRVStyle style;
  TActionEditor editor, other;
  TRVAControlPanel panel;  // the default panel while the test runs
};

// Walks up the order of precedence one step at a time: the target offered by the framework, then
// the panel's DefaultControl, then the action's own Control. Each step leaves the lower ones set,
// so the answer shows which one wins.
TEST_F(ActionsTest, TheEditorAnActionWorksOn) {
  TTestAction action;
  TEditViewerControl viewer(&style);  // gives no editor
  // Neither Control nor DefaultControl: the framework's target.
  EXPECT_EQ(action.GetControl(&editor), &editor);
  EXPECT_TRUE(action.HandlesTarget(&editor));
  EXPECT_FALSE(action.HandlesTarget(&viewer));
  EXPECT_FALSE(action.HandlesTarget(nullptr));
  // DefaultControl: the target is ignored.
  panel.SetDefaultControl(&other);
  EXPECT_EQ(action.GetControl(&editor), &other);
  // The same viewer was refused as a target above. It is accepted now because the action works on
  // the default control and no longer needs an editor from the target.
  EXPECT_TRUE(action.HandlesTarget(&viewer));
  // Control comes first.
  action.SetControl(&editor);
  EXPECT_EQ(action.GetControl(&other), &editor);

  // A control that gives no editor is refused, by the action and by the panel.
  for (auto set : {std::function<void()>([&] { action.SetControl(&viewer); }),
                   std::function<void()>([&] { panel.SetDefaultControl(&viewer); })}) {
    // A try block rather than EXPECT_THROW, because the text of the exception is checked as well
    // as its type. ADD_FAILURE only records the failure and throws nothing, so the handler below
    // cannot swallow it.
    try {
      set();
      ADD_FAILURE() << "no exception";
    } catch (const EVazeVedaError& e) {
      EXPECT_EQ(e.Message(), u"This control type is not supported by VazeVedaActions");
    }
  }
  // A refused assignment must leave the earlier reference alone: the action still holds editor and
  // the panel still holds other, neither the viewer nor null.
  EXPECT_EQ(action.Control(), &editor);
  EXPECT_EQ(panel.DefaultControl(), &other);

  // A control that goes is forgotten by both.
  {
    // This editor is destroyed at the closing brace while the action and the panel both still
    // refer to it. The null answers after the block show that the references were dropped and not
    // left dangling.
    TActionEditor gone(&style);
    action.SetControl(&gone);
    panel.SetDefaultControl(&gone);
  }
  EXPECT_EQ(action.Control(), nullptr);
  EXPECT_EQ(panel.DefaultControl(), nullptr);
}

// Records the editor it ran on.
class TRecordingAction : public TrvAction {
 public:
  using TrvAction::TrvAction;
  // Holds the result of GetControl, not the target itself, so it tells the editor the action would
  // change even when the target is some other control. Null means that ExecuteTarget has not run
  // since the last reset.
  TCustomVazeVedaEdit* Ran = nullptr;
  void ExecuteTarget(TObject* Target) override { Ran = GetControl(Target); }
};

TEST_F(ActionsTest, TheFrameworkOffersTheFocusedControl) {
  RVEnsureGuiApplication();
  TForm form;
  form.SetBounds(0, 0, 400, 300);
  // Both controls are made with new and never deleted here: the form passed as their owner frees
  // them when it is destroyed. SetParent is a separate step that places them in the form's window.
  auto* focused = new TActionEditor(&style, &form);
  focused->SetParent(&form);
  focused->SetBounds(0, 0, 200, 100);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(0, 150, 200, 100);
  // The form has to be visible before SetFocus, since a control in a hidden window cannot take the
  // focus.
  form.Show();
  focused->SetFocus();
  TRecordingAction action;
  // Starts disabled, so that Enabled being true after Update proves that the update reached the
  // action and set the state.
  action.SetEnabled(false);
  EXPECT_TRUE(action.Update());
  EXPECT_TRUE(action.Enabled());
  EXPECT_TRUE(action.Execute());
  EXPECT_EQ(action.Ran, focused);
  EXPECT_EQ(action.ActionComponent(), focused);
  // A focused control that gives no editor (nor do its parents): nothing takes the action.
  memo->SetFocus();
  // Cleared so that a null at the end proves the action did not run; otherwise the editor recorded
  // by the first Execute would still be here.
  action.Ran = nullptr;
  EXPECT_FALSE(action.Execute());
  EXPECT_FALSE(action.Update());
  EXPECT_EQ(action.Ran, nullptr);
  // With a DefaultControl the focused control is only where the action is run from.
  panel.SetDefaultControl(&other);
  EXPECT_TRUE(action.Execute());
  EXPECT_EQ(action.Ran, &other);
  EXPECT_EQ(action.ActionComponent(), memo);
  panel.SetDefaultControl(nullptr);
}

// The first row is the plain enabled case. The next three each bring in one reason to disable: the
// panel's actions switched off, the action's own Disabled, and an action not allowed in the text
// interface. The last two show that this third reason needs both the text interface and a false
// InText.
TEST_F(ActionsTest, WhenAnActionIsEnabled) {
  struct Case {
    bool ActionsEnabled, Disabled, InText;
    TRVAUserInterface UI;
    bool Enabled;
  } cases[] = {
      {true, false, true, rvauiFull, true},   {false, false, true, rvauiFull, false},
      {true, true, true, rvauiFull, false},   {true, false, false, rvauiText, false},
      {true, false, false, rvauiHTML, true},  {true, false, true, rvauiText, true},
  };
  for (const Case& c : cases) {
    TTestAction action;
    panel.SetActionsEnabled(c.ActionsEnabled);
    panel.SetUserInterface(c.UI);
    action.SetDisabled(c.Disabled);
    action.InText = c.InText;
    // Starts from the opposite of the expected state, so a row passes only if UpdateTarget really
    // writes the value; an update that did nothing would fail every row.
    action.SetEnabled(!c.Enabled);
    action.UpdateTarget(&editor);
    EXPECT_EQ(action.Enabled(), c.Enabled) << c.ActionsEnabled << c.Disabled << c.InText << c.UI;
  }
}

TEST_F(ActionsTest, CaptionAndHintInThePanelsLanguage) {
  RVAAddEnglishLanguage(EnglishMessages, UnicodeString());
  // A guard object, so that the languages are finalized on every way out of the test, an exception
  // included. The action is declared after it and is therefore destroyed while the languages are
  // still registered.
  struct TLanguagesGo {
    ~TLanguagesGo() { RVAFinalizeLanguages(); }
  } languagesGo;
  // The index refers to the registered languages, so it is set only after the registration above.
  panel.SetLanguageIndex(0);
  TTestAction action;
  action.SetCaption(u"kept");
  action.Localize();  // no message: nothing changes
  EXPECT_EQ(action.Caption(), u"kept");
  EXPECT_EQ(action.GetControlPanel(), &panel);
  // One message identifier supplies both texts: the caption becomes "Orange" and the hint "Dark
  // Yellow".
  action.SetMessageID(rvam_cl_Orange);
  action.Localize();
  EXPECT_EQ(action.Caption(), u"Orange");
  EXPECT_EQ(action.Hint(), u"Dark Yellow");
  {
    // Made while the fixture's panel is already the default, so this one does not take its place.
    // ControlPanel gives just the panel that was assigned, while GetControlPanel falls back to the
    // default when there is none; that is why the two answers differ after this block.
    TRVAControlPanel own;
    action.SetControlPanel(&own);
    EXPECT_EQ(action.GetControlPanel(), &own);
  }
  // The action's panel went: the default panel again.
  EXPECT_EQ(action.ControlPanel(), nullptr);
  EXPECT_EQ(action.GetControlPanel(), &panel);
}

TEST_F(ActionsTest, PanelDefaults) {
  EXPECT_EQ(UnicodeString(panel.ColorNames[9].Name), u"Orange");
  // Colours keep red in the lowest byte: 0x0066FF is red FF, green 66 and blue 00, which is orange
  // and not a blue.
  EXPECT_EQ(panel.ColorNames[9].Color, 0x0066FF);
  EXPECT_EQ(UnicodeString(panel.ColorNames[39].Name), u"White");
  EXPECT_EQ(panel.ColorNames[39].Color, 0xFFFFFF);
  EXPECT_EQ(panel.DialogFontName(), u"Tahoma");
  EXPECT_EQ(panel.DialogFontSize(), 8);
  EXPECT_EQ(panel.FirstPageNumber(), 1);
  EXPECT_EQ(panel.DefaultMargin(), 5);
  EXPECT_EQ(panel.DefaultExt(), u"rvf");
  EXPECT_EQ(panel.DefaultFileName(), u"Untitled.rvf");
  EXPECT_EQ(panel.RVFormatTitle(), u"VazeVeda Format");
  EXPECT_EQ(panel.RVFFilter(), u"VazeVeda Files (*.rvf)|*.rvf");
  EXPECT_EQ(panel.XMLFilter(), u"XML Files (*.xml)|*.xml");
  EXPECT_EQ(panel.RVStylesFilter(), u"VazeVeda Styles (*.rvst)|*.rvst");
  EXPECT_EQ(panel.RVStylesExt(), u"rvst");
  // The literal does not fit a signed 32-bit integer and so has an unsigned type; the cast brings
  // it to the type that DefaultColor returns.
  EXPECT_EQ(panel.DefaultColor(), static_cast<TColor>(0xFF000005));
  EXPECT_EQ(panel.DefaultCustomFilterIndex(), 1);
  EXPECT_EQ(panel.UserInterface(), rvauiFull);
  EXPECT_EQ(panel.UnitsDisplay(), rvuPixels);
  EXPECT_EQ(panel.UnitsProgram(), rvstuPixels);
  EXPECT_EQ(panel.SearchScope(), rvssAskUser);
  EXPECT_TRUE(panel.ActionsEnabled() && panel.UseXPThemes() && panel.AutoDeleteUnusedStyles());
  EXPECT_FALSE(panel.PixelBorders() || panel.MetafileCompatibility());
  EXPECT_EQ(panel.Header()->Text(), u"- &p -");
  EXPECT_EQ(panel.Footer()->Text(), u"");
  // Header and footer differ by default only in their text; the font, the alignment and first-page
  // printing are expected to be the same for both.
  for (TRVAHFInfo* hf : {panel.Header(), panel.Footer()}) {
    EXPECT_EQ(hf->Font()->GetName(), u"Arial");
    EXPECT_EQ(hf->Font()->GetSize(), 10);
    EXPECT_EQ(hf->Alignment(), taCenter);
    EXPECT_TRUE(hf->PrintOnFirstPage());
  }
  ASSERT_NE(panel.DefaultDocParameters(), nullptr);
  EXPECT_EQ(panel.GetActionControlCoords(nullptr), TRect(0, 0, 0, 0));

  // Setting an owned object copies it.
  TRVAHFInfo footer;
  // Each property set here differs from the default checked above, for example size 14 against 10
  // and right alignment against centre, so a matching value in the panel can only have come from
  // the copy.
  footer.SetText(u"&p of &P");
  footer.SetAlignment(taRightJustify);
  footer.SetPrintOnFirstPage(false);
  footer.Font()->SetSize(14);
  panel.SetFooter(&footer);
  EXPECT_EQ(panel.Footer()->Text(), u"&p of &P");
  EXPECT_EQ(panel.Footer()->Alignment(), taRightJustify);
  EXPECT_FALSE(panel.Footer()->PrintOnFirstPage());
  EXPECT_EQ(panel.Footer()->Font()->GetSize(), 14);
  EXPECT_NE(panel.Footer(), &footer);
}

// The components are held by smart pointers so that the test can choose the order in which they
// and the panels go.
TEST_F(ActionsTest, PanelReferencesAreClearedWhenTheirComponentsGo) {
  auto color = std::make_unique<TRVACustomColorDialogInterface>();
  auto spell = std::make_unique<TRVACustomSpellInterface>();
  auto download = std::make_unique<TRVACustomDownloadInterface>();
  auto html = std::make_unique<TRVHTMLComponent>();
  panel.SetColorDialogInterface(color.get());
  panel.SetSpellInterface(spell.get());
  panel.SetDownloadInterface(download.get());
  panel.SetHTMLComponent(html.get());
  // Two of the four components go while the panel lives. The other two references must survive,
  // which shows that only the reference to the departing component is cleared.
  spell.reset();
  html.reset();
  EXPECT_EQ(panel.SpellInterface(), nullptr);
  EXPECT_EQ(panel.HTMLComponent(), nullptr);
  EXPECT_EQ(panel.ColorDialogInterface(), color.get());
  EXPECT_EQ(panel.DownloadInterface(), download.get());
  // And a panel that goes first leaves nothing behind in them (checked by the sanitizers).
  auto other = std::make_unique<TRVAControlPanel>();
  // Two panels now refer to the same colour dialog. The local panel, which hides the fixture's
  // editor of the same name, goes first; when the dialog goes after it, it must reach the
  // fixture's panel and no longer touch the destroyed one.
  other->SetColorDialogInterface(color.get());
  other.reset();
  color.reset();
}

// Does not use the fixture, because the fixture's own panel would be the default and hide the
// changes checked here.
TEST(ActionsPanels, TheDefaultPanel) {
  TRVAControlPanel* before = RVAGetDefaultControlPanel();
  RVAInitializeControlPanel();
  TRVAControlPanel* startup = RVAGetStartupControlPanel();
  // The start-up panel becomes the default only if there was none before, so the check is made
  // only in that case.
  if (!before) { EXPECT_EQ(RVAGetDefaultControlPanel(), startup); }
  {
    TRVAControlPanel first;
    EXPECT_EQ(RVAGetDefaultControlPanel(), &first);
    TRVAControlPanel second;  // not the default: the application's first panel is
    EXPECT_EQ(RVAGetDefaultControlPanel(), &first);
    second.Activate();
    EXPECT_EQ(RVAGetDefaultControlPanel(), &second);
    // Makes first the default again before the block ends. Locals are destroyed in reverse, so
    // second goes while it is not the default, then first goes as the default and the start-up
    // panel has to step in.
    first.Activate();
  }
  // The application's only panel went: the start-up panel is the default again.
  EXPECT_EQ(RVAGetDefaultControlPanel(), startup);
  // The hooks the start-up installed.
  ASSERT_TRUE(RVAEditControlHook);
  EXPECT_TRUE(RVAEditControlHook(nullptr, 42));
  // Answers IDYES only if the text, the caption and the flags all arrive unchanged, so the single
  // result checked below covers all three arguments.
  Application()->OnMessageBox = [](const UnicodeString& t, const UnicodeString& c, Integer f) {
    return t == u"Sure?" && c == u"Q" && f == MB_YESNO ? IDYES : IDNO;
  };
  EXPECT_EQ(RVAMessageBoxHookProc(u"Sure?", u"Q", MB_YESNO), IDYES);
  // The application object outlives this test, so the handler is taken off it again.
  Application()->OnMessageBox = nullptr;
  RVAFinalizeControlPanel();
  EXPECT_EQ(RVAGetStartupControlPanel(), nullptr);
  EXPECT_EQ(RVAGetDefaultControlPanel(), nullptr);
}

// ---- pictures of an import

// Gives the same PNG for every address and counts the downloads.
class TCountingDownloader : public TRVACustomDownloadInterface {
 public:
  using TRVACustomDownloadInterface::TRVACustomDownloadInterface;
  int Downloads = 0;
  bool Download(const UnicodeString& URL, TStream* Stream) override {
    ++Downloads;
    std::string png = PictureFixture("alpha.png");
    // Writes the whole picture into a stream that belongs to the caller. The position is then
    // after the last byte, so reading the picture back needs a rewind.
    Stream->WriteBuffer(png.data(), static_cast<Integer>(png.size()));
    return true;
  }
};

// Follows three requests for two addresses through one import. OnDownload is told the address
// before a download and an empty string after it, so two downloads give four entries and the
// request served from the cache gives none.
TEST_F(ActionsTest, APictureOnTheWebIsDownloadedOncePerImport) {
  TCountingDownloader downloader;
  panel.SetDownloadInterface(&downloader);
  std::vector<UnicodeString> told;
  panel.OnDownload = [&](TrvAction*, const TRVUnicodeString& source) { told.push_back(source); };
  TTestAction action;
  int original = 0;
  // The handler that would have supplied the pictures without the panel. It leaves the graphic
  // null, so the panel goes on to its own download. It is still asked for each of the three
  // requests, the cached one included.
  panel.InitImportPictures(&action, [&](TObject*, const UnicodeString&, Integer, Integer, TGraphic*&) { ++original; });
  // The second address has its scheme in capitals: it must still be taken as a web address, and it
  // is reported exactly as written.
  for (const char16_t* url : {u"http://example.test/a.png", u"HTTPS://example.test/b.png", u"http://example.test/a.png"}) {
    TGraphic* g = nullptr;
    panel.DoImportPicture(&editor, url, 0, 0, g);
    ASSERT_NE(g, nullptr) << UnicodeToUTF8(url);
    EXPECT_GT(g->GetWidth(), 0);
    // The graphic belongs to the caller. The one for the first address is deleted before that
    // address is asked for again, so the cache must not hand out the same object twice.
    delete g;
  }
  EXPECT_EQ(original, 3);
  EXPECT_EQ(downloader.Downloads, 2);  // the third came from the cache
  EXPECT_EQ(told, (std::vector<UnicodeString>{u"http://example.test/a.png", u"", u"HTTPS://example.test/b.png", u""}));
  panel.DoneImportPictures();
  // A null handler is allowed: the panel then goes straight to the download. The count rises from
  // 2 to 3 for an address the first import already had, because the cache lasts only from Init to
  // Done.
  panel.InitImportPictures(&action, nullptr);  // a new import downloads again
  TGraphic* g = nullptr;
  panel.DoImportPicture(&editor, u"http://example.test/a.png", 0, 0, g);
  delete g;
  EXPECT_EQ(downloader.Downloads, 3);
  panel.DoneImportPictures();
}

TEST_F(ActionsTest, AMissingPictureBecomesTheInvalidPicture) {
  TGraphic* invalid = style.InvalidPicture()->Graphic();
  ASSERT_NE(invalid, nullptr);
  const Integer iw = invalid->GetWidth(), ih = invalid->GetHeight();
  // Makes sure that the points probed below fall where they are meant to. With iw at most 35, iw +
  // 2 is at most 37, to the right of the picture and still inside the frame column at 39; likewise
  // ih + 2 is at most 27, above the frame row at 29.
  ASSERT_LT(iw + 4, 40);
  ASSERT_LT(ih + 4, 30);

  TGraphic* g = nullptr;
  // Cleared first, so that the true value found afterwards was set by this import.
  editor.CurPictureInvalid = false;
  panel.DoImportPicture(&editor, u"/nowhere/missing.png", 40, 30, g);
  ASSERT_NE(g, nullptr);
  // Takes ownership at once, because a failing ASSERT below returns from the test and would
  // otherwise leak the graphic.
  std::unique_ptr<TGraphic> owned(g);
  EXPECT_TRUE(editor.CurPictureInvalid);
  auto* bmp = dynamic_cast<TBitmap*>(g);
  ASSERT_NE(bmp, nullptr);
  ASSERT_EQ(bmp->GetWidth(), 40);
  ASSERT_EQ(bmp->GetHeight(), 30);
  auto at = [&](Integer x, Integer y) { return ColorToRGB(bmp->Canvas()->GetPixel(x, y)) & 0xFFFFFF; };
  // The grey frame is one pixel wide on the outermost pixels. In a bitmap of 40 by 30 the last
  // column is 39 and the last row 29, and two more points lie on the top and left sides.
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}, {20, 0}, {0, 15}}) EXPECT_EQ(at(x, y), 0x808080u);
  // The white outline over the picture's edge, white beyond it.
  for (auto [x, y] : {std::pair{1, 1}, {iw, 1}, {1, ih}, {iw, ih}, {iw + 2, ih + 2}, {38, 28}})
    EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;

  // Without a size: a copy of the invalid picture itself.
  g = nullptr;
  // One zero is enough to count as no size: the height of 30 is ignored and the result keeps the
  // picture's own dimensions.
  panel.DoImportPicture(&editor, u"/nowhere/missing.png", 0, 30, g);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetWidth(), iw);
  EXPECT_EQ(g->GetHeight(), ih);
  // It must be a copy, because the caller deletes what it gets while the style goes on using its
  // own picture.
  EXPECT_NE(g, invalid);
  delete g;
}

// A picture on disk is imported without InitImportPictures or a download interface; the missing
// picture above is handled without them as well.
TEST_F(ActionsTest, ALocalPictureLoadsFromItsPathAsGiven) {
  TGraphic* g = nullptr;
  editor.CurPictureInvalid = false;
  panel.DoImportPicture(&editor, UTF8ToUnicode(std::string(TEST_DATA_DIR) + "/pictures/small.gif"), 0, 0, g);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(editor.CurPictureInvalid);
  delete g;
}

// ---- interface components, file-format components, edit controls

class TLoadSaveFormat : public TRVFileFormatComponent {
 public:
  using TRVFileFormatComponent::TRVFileFormatComponent;
  // The upper limit for SetOperations: whatever is asked for beyond these two is dropped.
  TRVFileFormatOperations GetSupportedOperations() override { return {rvffoLoad, rvffoSave}; }
};

TEST(ActionSupport, FileFormatComponentsSwitchOnOnlyWhatTheyCanDo) {
  TLoadSaveFormat format;
  EXPECT_EQ(format.Operations(), (TRVFileFormatOperations{rvffoLoad, rvffoSave}));
  // The request is cut down to what is supported, without an error: load, insert, save and export
  // become load and save, and the later request for insert and save leaves only save.
  format.SetOperations({rvffoLoad, rvffoInsert, rvffoSave, rvffoExport});
  EXPECT_EQ(format.Operations(), (TRVFileFormatOperations{rvffoLoad, rvffoSave}));
  format.SetOperations({rvffoInsert, rvffoSave});
  EXPECT_EQ(format.Operations(), TRVFileFormatOperations{rvffoSave});
  EXPECT_TRUE(format.IsValid());
  // The test class does not override loading, so the call ends in the base's EAbstractError
  // although rvffoLoad is listed as supported.
  EXPECT_THROW(format.LoadFromFile(u"x", nullptr), EAbstractError);
  TRVXMLComponent xml;
  EXPECT_THROW(xml.Operations(), EAbstractError);
}

// Overriding one form of Execute hides the base's other overloads in this class, so the using
// declaration for Execute is needed for the calls with one and two arguments below.
class TRecordingColorDialog : public TRVACustomColorDialogInterface {
 public:
  using TRVACustomColorDialogInterface::TRVACustomColorDialogInterface;
  using TRVACustomColorDialogInterface::Execute;
  // Neither starting value is what the first call is expected to pass (100000 and false), so a
  // call that never reached the override would be noticed.
  TRVOpacity SeenOpacity = -1;
  bool SeenUseOpacity = true;
  bool Execute(TColor& Color, TRVOpacity& Opacity, bool UseOpacity) override {
    SeenOpacity = Opacity;
    SeenUseOpacity = UseOpacity;
    Color = clRed;
    Opacity = 5;
    return true;
  }
};

TEST(ActionSupport, ColorDialogInterfaceForms) {
  TRecordingColorDialog dialog;
  TColor color = clBlack;
  // The short form asks for a colour only: it passes full opacity, 100000, with UseOpacity false,
  // and the opacity that the dialog sets is not returned.
  EXPECT_TRUE(dialog.Execute(color));
  EXPECT_EQ(dialog.SeenOpacity, 100000);
  EXPECT_FALSE(dialog.SeenUseOpacity);
  EXPECT_EQ(color, clRed);
  // With an opacity argument the caller's value goes in and the dialog's comes back: 70000 is seen
  // by the override and 5 is returned.
  TRVOpacity opacity = 70000;
  EXPECT_TRUE(dialog.Execute(color, opacity));
  EXPECT_EQ(dialog.SeenOpacity, 70000);
  EXPECT_TRUE(dialog.SeenUseOpacity);
  EXPECT_EQ(opacity, 5);
  TRVACustomColorDialogInterface base;
  EXPECT_THROW(base.Execute(color), EAbstractError);
}

class TCountingSpeller : public TRVACustomSpellInterface {
 public:
  using TRVACustomSpellInterface::TRVACustomSpellInterface;
  int Calls = 0;
  // Always reports a correction, so the result of AutoCorrectInKeyPress depends on the key alone.
  // The counter shows in addition that other keys do not even start a correction.
  bool AutoCorrect(TCustomVazeVeda*) override {
    ++Calls;
    return true;
  }
};

TEST(ActionSupport, AutoCorrectAfterTheKeysThatEndAWord) {
  TRVStyle style;
  TEditViewerControl editor(&style);
  TCountingSpeller speller;
  // Space is left out on purpose. Tab, Enter and the apostrophe trigger a correction without being
  // listed, the comma does because it is listed, and the space has to be listed first.
  editor.SetDelimiters(u".,;");
  struct Case {
    Char Key;
    bool Corrects;
  } cases[] = {{u' ', false}, {u'\t', true}, {u'\r', true}, {u'\'', true}, {u',', true}, {u'a', false}};
  for (const Case& c : cases) {
    speller.Calls = 0;
    EXPECT_EQ(speller.AutoCorrectInKeyPress(&editor, c.Key), c.Corrects) << int(c.Key);
    EXPECT_EQ(speller.Calls, c.Corrects ? 1 : 0);
  }
  editor.SetDelimiters(u" .,");
  EXPECT_TRUE(speller.AutoCorrectInKeyPress(&editor, u' '));
  EXPECT_TRUE(speller.AutoCorrectInKeyDown(&editor, VK_RETURN));
  // Space is a delimiter by now, yet the key-down form does not react to it; the space is dealt
  // with in the key-press form.
  EXPECT_FALSE(speller.AutoCorrectInKeyDown(&editor, VK_SPACE));
  TRVACustomSpellInterface base;
  // The space is still a delimiter here, so false comes from the base's AutoCorrect, which
  // corrects nothing, and not from the key.
  EXPECT_FALSE(base.AutoCorrectInKeyPress(&editor, u' '));
  EXPECT_TRUE(base.Enabled() && base.HasCustomDictionary());
  EXPECT_FALSE(base.IsThesaurusSupported() || base.RunThesaurus(&editor, nullptr));
  EXPECT_THROW(base.IsWordValid(u"x", &editor, 0), EAbstractError);
}

TEST(ActionSupport, EditControlCommands) {
  TMemo memo;
  memo.SetText(u"one two three");
  // Start 4 and length 4 select "two " with its trailing space, so cutting leaves "one three" with
  // a single space and puts four characters on the clipboard.
  memo.SetSelStart(4);
  memo.SetSelLength(4);
  EXPECT_TRUE(RVAEditControlCommand(&memo, rvaecIsEdit));
  EXPECT_TRUE(RVAEditControlCommand(&memo, rvaecHasSelection));
  EXPECT_FALSE(RVAEditControlCommand(&memo, rvaecCanUndo));
  EXPECT_TRUE(RVAEditControlCommand(&memo, rvaecCut));
  EXPECT_EQ(memo.Text(), u"one three");
  EXPECT_TRUE(RVAEditControlCommand(&memo, rvaecCanPasteText));
  EXPECT_EQ(RVGetClipboardText(), u"two ");
  EXPECT_FALSE(RVAEditControlCommand(&memo, rvaecHasSelection));
  EXPECT_TRUE(RVAEditControlCommand(&memo, rvaecCanUndo));
  EXPECT_TRUE(RVAEditControlCommand(&memo, rvaecUndo));
  EXPECT_EQ(memo.Text(), u"one two three");
  // Puts the insertion point before the text. The undo did not touch the clipboard, so the paste
  // inserts the "two " cut earlier at the front.
  memo.SetSelStart(0);
  EXPECT_TRUE(RVAEditControlCommand(&memo, rvaecPaste));
  EXPECT_EQ(memo.Text(), u"two one two three");
  EXPECT_NE(RVAGetEditHandle(&memo), nullptr);

  // Other controls: not edits, "selected", without a window to send to.
  TPanel other;
  EXPECT_FALSE(RVAEditControlCommand(&other, rvaecIsEdit));
  EXPECT_TRUE(RVAEditControlCommand(&other, rvaecHasSelection));
  EXPECT_FALSE(RVAEditControlCommand(&other, rvaecCanUndo));
  // True says only that the command was accepted: a panel is no edit control, and nothing is
  // copied from it.
  EXPECT_TRUE(RVAEditControlCommand(&other, rvaecCopy));
  EXPECT_EQ(RVAGetEditHandle(&other), nullptr);
  RVABindGetComboBoxInfo();
  EXPECT_EQ(RVAGetComboBoxInfoProc, nullptr);
}

TEST(ActionSupport, DataTables) {
  EXPECT_EQ(UnicodeString(RVADialogCaptions[9]), u"File %s not found.\rCheck the file name and try again.");
  EXPECT_EQ(UnicodeString(RVADialogCaptions[38]), u"Cancel");
  EXPECT_EQ(UnicodeString(RVADialogCaptions[39]), u"");
  EXPECT_EQ(UnicodeString(RVAStandardStyleNames[3]), u"heading %d");
  EXPECT_EQ(UnicodeString(RVAStandardStyleNames[35]), u"Sidenote Text");
  EXPECT_EQ(UnicodeString(RVAUnicodeGroupNames[13]), u"Symbols and Punctuation");
  EXPECT_EQ(UnicodeString(RVAUnicodeGroupNames[24]), u"All");

  // Compares whole names exactly, so the leading space in " Cyrillic Supplement" is part of the
  // name. The null for an unknown name is why the loop asserts the pointer before reading through
  // it.
  auto find = [](const char16_t* name) -> const TRVUniBlock* {
    for (const TRVUniBlock& b : RVAUnicodeBlocks)
      if (UnicodeString(b.n) == name) return &b;
    return nullptr;
  };
  struct Row {
    const char16_t* Name;
    // The first and last code points of the block, both included: Basic Latin ends at 0x7F and the
    // Latin-1 row begins at 0x80. P is the index of the group in RVAUnicodeGroupNames, for
    // instance 24 for "All".
    Cardinal S, E;
    Integer P;
  } rows[] = {
      {u"Basic Latin", 0x20, 0x7F, 1},
      {u"Armenian", 0x530, 0x58F, 1},
      {u"Cyrillic", 0x400, 0x4FF, 1},
      {u" Cyrillic Supplement", 0x500, 0x52F, 1},
      {u"Private Use Area", 0xE000, 0xF8FF, 23},
      {u"Digits @ Basic Latin", 0x20, 0x7F, 18},
      {u" Punctuation @ Latin-1", 0x80, 0xFF, 15},
      {u"CJK Radicals / Kangxi Radicals", 0x2F00, 0x2FDF, 10},
      {u"All", 0x20, 0x10FFFF, 24},
  };
  for (const Row& r : rows) {
    const TRVUniBlock* b = find(r.Name);
    ASSERT_NE(b, nullptr) << UnicodeToUTF8(r.Name);
    EXPECT_EQ(b->s, r.S) << UnicodeToUTF8(r.Name);
    EXPECT_EQ(b->e, r.E) << UnicodeToUTF8(r.Name);
    EXPECT_EQ(b->p, r.P) << UnicodeToUTF8(r.Name);
  }
  EXPECT_EQ(UnicodeString(RVAUnicodeBlocks[RVA_UNICODE_BLOCK_COUNT - 1].n), u"All");
  // Rows come group by group; no row is in a heading; every range is in order.
  Integer group = 0;
  // Groups 0 and 13 are headings and own no rows. As the group number never falls from one row to
  // the next, the rows of a group stand together, and a reader can stop at the first row of a
  // higher group.
  for (const TRVUniBlock& b : RVAUnicodeBlocks) {
    EXPECT_NE(b.p, 0);
    EXPECT_NE(b.p, 13);
    EXPECT_GE(b.p, group) << UnicodeToUTF8(b.n);
    EXPECT_LE(b.s, b.e);
    group = b.p;
  }
}

TEST(ActionSupport, DefaultBullets) {
  RVACreateDefaultBullets();
  ASSERT_NE(RVADefaultBullets[0], nullptr);
  EXPECT_EQ(RVADefaultBullets[0]->Font()->GetName(), u"Symbol");
  EXPECT_EQ(RVADefaultBullets[0]->Font()->GetSize(), 12);
  // The font, the character set and the character belong together: the code 0xB7 is drawn as a
  // round bullet by the Symbol font, which needs the symbol character set.
  EXPECT_EQ(RVADefaultBullets[0]->Font()->GetCharset(), SYMBOL_CHARSET);
  EXPECT_EQ(RVADefaultBullets[0]->Text, u"\u00B7");
  EXPECT_EQ(RVADefaultBullets[1]->Font()->GetName(), u"Courier New");
  EXPECT_EQ(RVADefaultBullets[1]->Font()->GetCharset(), ANSI_CHARSET);
  EXPECT_EQ(RVADefaultBullets[5]->Text, u"\u00FC");
  EXPECT_EQ(RVADefaultBullets[5]->FontSize, 12);
  RVAFreeDefaultBullets();
  // Freeing also clears the entries, so no pointer to a freed bullet stays in the shared table.
  for (TBulletCharacter* b : RVADefaultBullets) EXPECT_EQ(b, nullptr);
}

}  // namespace
