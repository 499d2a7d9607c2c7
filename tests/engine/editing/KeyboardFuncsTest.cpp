// The clipboard and undo shortcuts of a key-down event, the keys that keep the x of vertical
// caret moves, and ANSI text read in the code page of the keyboard's language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodePage.h"
#include "Messages.h"
#include "RVKeyboardFuncs.h"
#include "WinUser.h"

namespace {

// Checks free functions on shift states, virtual-key codes and locale names, mostly by tables with
// one expected answer per row. ShortcutOf folds the five shortcut predicates into one value, so a
// row also shows that the other four said no. The code page tests change the active keyboard
// layout and the system code page, then read text through them; the fixture's destructor resets
// both, so these tests don't depend on their order.
enum class TShortcut { None, Copy, Cut, Paste, Undo, Redo };

// Asks all five predicates and doesn't stop at the first yes, so that overlapping shortcuts are
// noticed. With two matches the test fails, and the later one in the list is returned.
TShortcut ShortcutOf(TShiftState Shift, Word Key) {
  const std::vector<std::pair<TShortcut, bool>> answers = {
      {TShortcut::Copy, RVIsCopyShortcut(Shift, Key)},   {TShortcut::Cut, RVIsCutShortcut(Shift, Key)},
      {TShortcut::Paste, RVIsPasteShortcut(Shift, Key)}, {TShortcut::Undo, RVIsUndoShortcut(Shift, Key)},
      {TShortcut::Redo, RVIsRedoShortcut(Shift, Key)}};
  TShortcut found = TShortcut::None;
  for (const auto& [shortcut, yes] : answers)
    if (yes) {
      EXPECT_EQ(found, TShortcut::None) << "two shortcuts at once";
      found = shortcut;
    }
  return found;
}

TEST(KeyboardFuncsTest, Shortcuts) {
  const TShiftState none, ctrl{ssCtrl}, shift{ssShift}, alt{ssAlt}, ctrlShift{ssCtrl, ssShift},
      ctrlAlt{ssCtrl, ssAlt}, altShift{ssAlt, ssShift};
  struct Case {
    const char* Name;
    TShiftState Shift;
    // A virtual-key code. For letters it equals the capital's ASCII code, so 0x43 is C whether or
    // not Shift is down.
    Word Key;
    TShortcut Expected;
  };
  const std::vector<Case> cases = {
      {"Ctrl+C", ctrl, 0x43, TShortcut::Copy},
      {"Ctrl+Shift+C", ctrlShift, 0x43, TShortcut::Copy},
      {"Ctrl+Alt+C", ctrlAlt, 0x43, TShortcut::None},
      {"C", none, 0x43, TShortcut::None},
      {"Ctrl+Insert", ctrl, VK_INSERT, TShortcut::Copy},
      {"Ctrl+X", ctrl, 0x58, TShortcut::Cut},
      {"Ctrl+Alt+X", ctrlAlt, 0x58, TShortcut::None},
      {"Shift+Delete", shift, VK_DELETE, TShortcut::Cut},
      {"Shift+Ctrl+Delete", ctrlShift, VK_DELETE, TShortcut::Cut},
      {"Delete", none, VK_DELETE, TShortcut::None},
      {"Ctrl+V", ctrl, 0x56, TShortcut::Paste},
      {"Shift+Insert", shift, VK_INSERT, TShortcut::Paste},
      {"Insert", none, VK_INSERT, TShortcut::None},
      {"Ctrl+Z", ctrl, 0x5A, TShortcut::Undo},
      {"Ctrl+Alt+Z", ctrlAlt, 0x5A, TShortcut::None},
      {"Alt+Backspace", alt, VK_BACK, TShortcut::Undo},
      {"Ctrl+Shift+Z", ctrlShift, 0x5A, TShortcut::Redo},
      {"Alt+Shift+Backspace", altShift, VK_BACK, TShortcut::Redo},
      {"Backspace", none, VK_BACK, TShortcut::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortcutOf(c.Shift, c.Key), c.Expected) << c.Name;
}

TEST(KeyboardFuncsTest, KeysThatKeepTheXOfVerticalMoves) {
  const TShiftState none, shift{ssShift}, ctrl{ssCtrl}, alt{ssAlt};
  for (Word key : {VK_SHIFT, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN}) EXPECT_TRUE(RVKeepsUpDownMovingX(none, key)) << key;
  EXPECT_TRUE(RVKeepsUpDownMovingX(shift, VK_DOWN));
  // Shift may be held, as it merely extends the selection; with Ctrl or Alt even the vertical keys
  // drop the remembered x.
  EXPECT_FALSE(RVKeepsUpDownMovingX(ctrl, VK_DOWN));
  EXPECT_FALSE(RVKeepsUpDownMovingX(alt, VK_UP));
  EXPECT_FALSE(RVKeepsUpDownMovingX(none, VK_LEFT));
  EXPECT_FALSE(RVKeepsUpDownMovingX(none, VK_HOME));
}

// The keyboard's layout and the system code page are the process's: each test puts both back.
class KeyboardCodePageTest : public ::testing::Test {
 protected:
  ~KeyboardCodePageTest() override {
    ActivateKeyboardLayout(nullptr, 0);
    SetSystemAnsiCodePage(1252);
  }
};

TEST_F(KeyboardCodePageTest, AnsiTextIsReadInTheCodePageOfTheKeyboardsLanguage) {
  // Two system code pages tell the sources apart: the Russian results must be the same in both
  // rounds, while the fallback must change with the system.
  for (Cardinal system : {1252u, 1250u}) {
    SetSystemAnsiCodePage(system);
    ActivateKeyboardLayout(RVKeyboardLayoutOfLanguage(0x0419), 0);
    // The low word of a layout handle is its language identifier, here Russian.
    EXPECT_EQ(LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0))), 0x0419);
    EXPECT_EQ(RVGetKeyboardCodePage(), 1251);
    // In code page 1251 the bytes C0 and C1 are the Cyrillic capitals A and Be, U+0410 and U+0411.
    EXPECT_EQ(RVKeyboardAnsiToUnicode("\xC0\xC1"), u"\u0410\u0411");
    // A language that the locale table leaves to the system: the system's code page.
    ActivateKeyboardLayout(RVKeyboardLayoutOfLanguage(RVLanguageOfLocaleName(u"xx-YY")), 0);
    EXPECT_EQ(RVGetKeyboardCodePage(), static_cast<Integer>(system));
    // The same byte C0 is U+0154 in code page 1250 and U+00C0 in 1252, so the text proves which
    // page was used.
    EXPECT_EQ(RVKeyboardAnsiToUnicode("\xC0"), system == 1250 ? u"\u0154" : u"\u00C0");
  }
}

TEST_F(KeyboardCodePageTest, LanguagesOfLocaleNames) {
  struct Case {
    const char16_t* Name;
    Word Language;
  };
  // Names may use a hyphen or an underscore and carry an encoding suffix, which is ignored. An
  // unlisted region falls back to the language's default, as en-ZA does to 0x0409, and a script
  // counts too: sr-Latn and sr-Cyrl differ.
  const std::vector<Case> cases = {
      {u"ru-RU", 0x0419}, {u"ru_RU.UTF-8", 0x0419}, {u"ru", 0x0419},      {u"en-US", 0x0409},
      {u"en-GB", 0x0809}, {u"en-ZA", 0x0409},       {u"zh-TW", 0x0404},   {u"zh-Hant-HK", 0x0C04},
      {u"zh-CN", 0x0804}, {u"sr-Latn-RS", 0x081A},  {u"sr-Cyrl", 0x0C1A}, {u"C", LANG_USER_DEFAULT},
      {u"", LANG_USER_DEFAULT},
  };
  for (const Case& c : cases) EXPECT_EQ(RVLanguageOfLocaleName(c.Name), c.Language) << UnicodeToUTF8(c.Name);
  // The handle holds the language in both its low and its high word: 0x0419 gives 0x04190419.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(RVKeyboardLayoutOfLanguage(0x0419)), 0x04190419u);
  // Activating answers the layout that was active before.
  ActivateKeyboardLayout(RVKeyboardLayoutOfLanguage(0x0407), 0);
  EXPECT_EQ(ActivateKeyboardLayout(RVKeyboardLayoutOfLanguage(0x0419), 0), RVKeyboardLayoutOfLanguage(0x0407));
}

}  // namespace
