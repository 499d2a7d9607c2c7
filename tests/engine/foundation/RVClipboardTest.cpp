// The shared clipboard routines: opening with retries, text of any block size, the copied
// address, the code page of 8-bit text, and the checks on blocks that other programs put there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClipboardBytes.h"
#include "GuiApplication.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVClipboard.h"
#include "RVErrors.h"
#include "RVStartupRegistrations.h"
#include "Threads.h"
#include "WinUser.h"

namespace {

// The engine's formats first, in their order, as the program's start-up registers them before
// anything else touches the clipboard.
[[maybe_unused]] const bool kEngineFormatsRegistered = (RVRegisterClipboardFormats(), true);


// Replaces the whole clipboard with the given blocks. Clearing first keeps formats of an earlier
// call from answering a later question. The bytes go in exactly as given, with no zero added, so a
// case can supply a cut or odd-sized block.
void Put(std::initializer_list<std::pair<TClipboardFormat, std::string>> blocks) {
  RVEnsureGuiApplication();
  Clipboard()->Open();
  Clipboard()->Clear();
  for (const auto& [f, bytes] : blocks) Clipboard()->SetAsHandle(f, RVGlobalFromBytes(bytes.data(), bytes.size()));
  Clipboard()->Close();
}

// Replaces the process-wide sleep hook with one that only records the waits, so the retries run
// without delay and can be compared as numbers.
class RVClipboardTest : public testing::Test {
 protected:
  void SetUp() override {
    RVClipboardSleep = [this](Cardinal ms) { Waits.push_back(ms); };
  }
  // The recording hook holds a pointer to this fixture and must be replaced before the fixture
  // goes away. Busy opens that were not used up would make the opens of the next test fail.
  void TearDown() override {
    RVSetClipboardBusyOpens(0);
    RVClipboardSleep = [](Cardinal ms) { Sleep(ms); };
  }
  std::vector<Cardinal> Waits;
};

TEST_F(RVClipboardTest, OpeningRetriesWithGrowingWaitsAndGivesUpAfterTheFifthTry) {
  RVSetClipboardBusyOpens(4);
  EXPECT_TRUE(RVOpenClipboard());
  Clipboard()->Close();
  // Four tries fail and the fifth succeeds; the wait after try n is n times 250 ms, 2.5 seconds in
  // all.
  EXPECT_EQ(Waits, (std::vector<Cardinal>{250, 500, 750, 1000}));
  Waits.clear();
  RVSetClipboardBusyOpens(5);
  EXPECT_THROW(RVOpenClipboard(), Exception);
  // Five tries but four waits: after the last failure it raises at once.
  EXPECT_EQ(Waits.size(), 4u);
  EXPECT_FALSE(Clipboard()->IsOpen());
}

TEST_F(RVClipboardTest, TextIsReadUpToItsZeroAndNeverPastTheBlock) {
  const TClipboardFormat own = RegisterClipboardFormat(u"Test Text Block");
  struct Case {
    const char* what;
    std::string block;
    std::u16string wide;
  };
  const Case cases[] = {
      {"with its zero", UTF16Bytes(u"ab") + std::string(2, '\0'), u"ab"},
      {"odd size: the last byte has no partner", UTF16Bytes(u"ab") + "c", u"ab"},
      {"without a zero", UTF16Bytes(u"abc"), u"abc"},
      {"empty", "", u""},
      {"a single byte", "x", u""},
      {"stops at the first zero", UTF16Bytes(u"a") + std::string(2, '\0') + UTF16Bytes(u"b"), u"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put({{own, c.block}});
    // Old text in the variable shows that the result is replaced even when the block is empty,
    // which still counts as success.
    TRVUnicodeString text = u"old";
    EXPECT_TRUE(RVGetClipboardUnicodeText(text, own));
    EXPECT_EQ(text, c.wide);
  }
  // The explicit length keeps the inner zero and the two letters behind it in the block; reading
  // has to stop at that zero.
  Put({{own, std::string("ab\0cd", 5)}});
  TRVAnsiString ansi;
  EXPECT_TRUE(RVGetClipboardAnsiText(ansi, own));
  EXPECT_EQ(ansi, "ab");
  // An absent format: false and nothing.
  TRVUnicodeString text = u"old";
  // The format was not put there, so the call fails, and it still empties the text so that no old
  // value is taken for a result.
  EXPECT_FALSE(RVGetClipboardUnicodeText(text, CF_HDROP));
  EXPECT_EQ(text, u"");
  // Written with their zeros.
  Clipboard()->Clear();
  RVSetClipboardUnicodeText(u"hi", own);
  std::string block;
  ASSERT_TRUE(RVGetClipboardBlock(own, block));
  // Two characters of two bytes and a two-byte zero, six bytes in all.
  EXPECT_EQ(block, UTF16Bytes(u"hi") + std::string(2, '\0'));
  // The same format is written a second time, and the block read back is the new one.
  RVSetClipboardAnsiText("hi", own);
  ASSERT_TRUE(RVGetClipboardBlock(own, block));
  EXPECT_EQ(block, std::string("hi\0", 3));
}

TEST_F(RVClipboardTest, TheAddressPrefersUnicodeAndEightBitTextFollowsTheLocale) {
  const TClipboardFormat url = RegisterClipboardFormat(u"UniformResourceLocator");
  const TClipboardFormat urlW = RegisterClipboardFormat(u"UniformResourceLocatorW");
  // The two formats carry different addresses, so the answer shows which one was read. The 8-bit
  // block is 11 bytes: nine of plain address, E9 and the zero.
  Put({{url, std::string("http://a/\xe9\0", 11)}, {urlW, UTF16Bytes(u"http://w/") + std::string(2, '\0')}});
  TRVUnicodeString address;
  EXPECT_TRUE(RVGetClipboardURL(address));
  EXPECT_EQ(address, u"http://w/");
  // With the wide format gone the 8-bit one is used, and its byte E9 becomes U+00E9.
  Put({{url, std::string("http://a/\xe9\0", 11)}});
  EXPECT_TRUE(RVGetClipboardURL(address));
  EXPECT_EQ(address, u"http://a/\u00e9");
  // Plain text alone is not taken for an address.
  Put({{CF_TEXT, "x"}});
  EXPECT_FALSE(RVGetClipboardURL(address));

  // CF_LOCALE names the locale; without it the keyboard's language counts.
  Put({{CF_TEXT, "x"}, {CF_LOCALE, LE32Bytes(0x0419)}});  // Russian
  EXPECT_EQ(RVGetClipboardTextCodePage(), 1251u);
  // Putting the text again drops the locale block, so the keyboard layout set next decides.
  Put({{CF_TEXT, "x"}});
  ActivateKeyboardLayout(RVKeyboardLayoutOfLanguage(0x0408), 0);  // Greek
  EXPECT_EQ(RVGetClipboardTextCodePage(), 1253u);
  // The fixture does not reset the keyboard layout, so the test has to drop the Greek one itself.
  ActivateKeyboardLayout(nullptr, 0);
}

TEST(RVClipboardBlocks, TheRVFCountMustLieInsideItsBlock) {
  struct Case {
    const char* what;
    std::string block;
    bool ok;
    std::string rvf;
  };
  // A block is a 32-bit little-endian count followed by the document. A count of 4 before "abc"
  // announces more than is there and is refused. 0xFFFFFFFF would be -1 if read as signed and pass
  // a simple upper limit, so it has a case of its own.
  const Case cases[] = {
      {"exact", LE32Bytes(3) + "abc", true, "abc"},
      {"a longer block loses its tail", LE32Bytes(2) + "abXYZ", true, "ab"},
      {"an empty document", LE32Bytes(0), true, ""},
      {"a count past the end", LE32Bytes(4) + "abc", false, ""},
      {"a huge count", LE32Bytes(0xFFFFFFFFu) + "abc", false, ""},
      {"under four bytes", std::string("\x01\0\0", 3), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRVMemoryStream stream;
    EXPECT_EQ(RVReadRVFClipboardBlock(c.block, stream), c.ok);
    // Checked for the refused blocks too: they must leave the stream empty, not partly filled.
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())), c.rvf);
    // The stream is handed over rewound, so that a caller can read the document straight away.
    EXPECT_EQ(stream.Position(), 0);
  }
}

TEST(RVClipboardBlocks, TheDescriptorsNameIsReadOnlyAsFarAsTheBlockHoldsIt) {
  // The name starts at byte 76 of the block; the bytes before it play no part in these cases and
  // stay zero.
  const std::string head(76, '\0');
  struct Case {
    const char* what;
    std::string block;
    bool wide;
    std::u16string name;
  };
  // The name ends at its zero, at 260 characters or at the end of the block, whichever comes
  // first. In "Exa" plus "m" the seventh name byte is half a character and is dropped; 300 letters
  // without a zero are cut to 260.
  const Case cases[] = {
      {"wide, ended by a zero", head + UTF16Bytes(u"Example Site.url") + std::string(2, '\0') + UTF16Bytes(u"junk"), true,
       u"Example Site.url"},
      {"wide, cut by the block", head + UTF16Bytes(u"Exa") + "m", true, u"Exa"},
      {"wide, at most 260 characters", head + UTF16Bytes(std::u16string(300, u'n')), true, std::u16string(260, u'n')},
      {"8-bit in the system code page", head + std::string("Caf\xe9.url\0", 9), false, u"Caf\u00e9.url"},
      {"8-bit, at most 260 characters", head + std::string(300, 'n'), false, std::u16string(260, u'n')},
      {"no name in the block", head, true, u""},
      {"shorter than the header", std::string(10, 'x'), false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RVFileGroupDescriptorName(c.block, c.wide), c.name);
  }
}

TEST(RVClipboardBlocks, TheSourcePageGivesTheFolderForRelativePictures) {
  struct Case {
    const char* text;
    std::u16string folder;
  };
  // The folder runs up to and including the last slash of the address, which ends at a line break
  // or at the end of the text. The file prefix is removed in either letter case, before a drive
  // letter together with its third slash, while http and https stay. The bytes are read as UTF-8,
  // so C3 A9 gives one character.
  const Case cases[] = {
      {"Version:0.9\r\nSourceURL:file:///home/ann/p.htm\r\n<html>", u"/home/ann/"},
      {"SourceURL:FILE:///C:/Docs/p.htm\r\n", u"C:/Docs/"},
      {"SourceURL:http://example.com/a/p.htm\r\n", u"http://example.com/a/"},
      {"SourceURL:https://example.com/a/b/p.htm\n", u"https://example.com/a/b/"},
      {"SourceURL:file:///home/\xc3\xa9t\xc3\xa9/p.htm", u"/home/\u00e9t\u00e9/"},
      {"StartHTML:0\r\n<html>", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ExtractSourceURLPath(c.text), c.folder);
  }
  // The same extraction, now through the clipboard; without the HTML format the path is empty.
  Put({{RegisterClipboardFormat(u"HTML Format"), "SourceURL:http://e.com/x/y.htm\r\n"}});
  EXPECT_EQ(GetClipboardHTMLBasePath(), u"http://e.com/x/");
  Put({{CF_TEXT, "x"}});
  EXPECT_EQ(GetClipboardHTMLBasePath(), u"");
}

}  // namespace
