// Text written by the writer and read by the reader: random documents of several scripts,
// characters beyond the BMP, tabs, lines, page breaks and empty paragraphs come back as the same
// lines of text in UTF-16, UTF-8 and a single-byte code page; and LibreOffice reads the files we
// write in each of these encodings as the same paragraphs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Classes.h"
#include "GuiApplication.h"
#include "RVRVData.h"
#include "RVUni.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "VazeVeda.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

constexpr Cardinal kUTF8 = 65001;

// The document's lines as text: one entry per paragraph or line, tab items as TAB.
std::vector<std::u16string> TextLines(TCustomRVData& Doc) {
  std::vector<std::u16string> lines;
  for (Integer i = 0; i < Doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = Doc.GetItem(i);
    if (!item->SameAsPrev() || lines.empty()) lines.emplace_back();
    lines.back() += item->StyleNo == -12 ? std::u16string(u"\t") : Doc.GetItemTextW(i);
  }
  return lines;
}

const std::u16string kWords[] = {u"Hello",      u"word ",        u"\u041F\u0440\u0438\u0432\u0435\u0442",
                                 u"\u65E5\u672C\u8A9E", u"\u0645\u0631\u062D\u0628\u0627", u"\u03B1\u03B2\u03B3",
                                 u"\U0001F600", u"\U00020000x", u" ",
                                 u"caf\u00E9"};

// A random document: paragraphs (some empty, some after a page break) of words, tab items and
// lines.
void BuildRandomDocument(TCustomRVData& Doc, std::mt19937& Rng) {
  for (int p = static_cast<int>(Rng() % 8) + 1; p > 0; --p) {
    const bool pageBreak = Rng() % 5 == 0;
    bool lineStart = true;
    const int items = static_cast<int>(Rng() % 6);
    if (items == 0) Doc.AddNL(u"", 0, 0);
    for (int k = 0; k < items; ++k) {
      const unsigned kind = Rng() % 6;
      const Integer para = lineStart ? 0 : -1;
      if (kind == 0) {
        Doc.AddTab(0, para);
      } else {
        Doc.AddNL(kWords[Rng() % std::size(kWords)], 0, para);
      }
      TCustomRVItemInfo* added = Doc.GetItem(Doc.ItemCount() - 1);
      if (lineStart && k > 0) added->SetBR(true);
      if (lineStart && k == 0 && pageBreak) added->SetPageBreakBefore(true);
      lineStart = kind == 5;  // the next item starts a line
    }
    if (items > 0 && lineStart && Rng() % 2 == 0) {
      Doc.AddNL(u"", 0, 0);
      Doc.GetItem(Doc.ItemCount() - 1)->SetBR(true);
    }
  }
}

std::vector<std::u16string> ThroughCodePage(const std::vector<std::u16string>& Lines, Cardinal CodePage) {
  std::vector<std::u16string> r;
  for (const std::u16string& l : Lines) r.push_back(RVAnsiToUnicode(CodePage, RVUnicodeToAnsi(CodePage, l)));
  return r;
}

class TextRoundTripTest : public testing::Test {
 protected:
  TextRoundTripTest() { style.SetSpacesInTab(0); }
  TRVStyle style;
};

TEST_F(TextRoundTripTest, RandomDocumentsReadBackAsTheSameLines) {
  std::mt19937 rng(7143);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    TTestFormattedData doc(&style);
    BuildRandomDocument(doc, rng);
    const std::vector<std::u16string> lines = TextLines(doc);

    TRVMemoryStream wide;
    ASSERT_TRUE(doc.SaveTextToStreamW(u"", wide, 80, false, false, false, false, true));
    wide.SetPosition(0);
    TTestFormattedData paragraphs(&style);
    ASSERT_TRUE(paragraphs.LoadTextFromStreamW(wide, 0, 0, false));
    EXPECT_EQ(TextLines(paragraphs), lines);
    // As one paragraph: the same lines, each after the first a new line of it.
    wide.SetPosition(0);
    TTestFormattedData single(&style);
    ASSERT_TRUE(single.LoadTextFromStreamW(wide, 0, 0, true));
    EXPECT_EQ(TextLines(single), lines);
    for (Integer i = 1; i < single.ItemCount(); ++i) EXPECT_FALSE(single.IsParaStart(i)) << i;

    for (Cardinal cp : {kUTF8, Cardinal(1251)}) {
      SCOPED_TRACE(cp);
      TRVMemoryStream narrow;
      ASSERT_TRUE(doc.SaveTextToStreamA(u"", narrow, 80, false, false, cp, true));
      narrow.SetPosition(0);
      TTestFormattedData back(&style);
      ASSERT_TRUE(back.LoadTextFromStream(narrow, 0, 0, false, cp));
      // An empty document writes no bytes, which read as no paragraph at all.
      if (narrow.Size() == 0) {
        EXPECT_EQ(back.ItemCount(), 0);
        continue;
      }
      EXPECT_EQ(TextLines(back), cp == kUTF8 ? lines : ThroughCodePage(lines, cp));
    }
  }
}

// A text file holding a character below TAB is taken for binary data and not loaded; the writer
// leaves such characters out, so that what it writes loads again, in UTF-16 and in a code page.
TEST_F(TextRoundTripTest, ControlCharactersBelowTabAreLeftOut) {
  RVEnsureGuiApplication();
  const std::u16string written(u"a\0b\x01" u"c\x08" u"d e\x0E" u"f", 11);
  for (const bool unicode : {true, false}) {
    SCOPED_TRACE(unicode);
    TCustomVazeVeda source(nullptr);
    source.SetStyle(&style);
    source.AddNL(written, 0, 0);
    TRVMemoryStream ms;
    if (unicode)
      ASSERT_TRUE(source.RVData->SaveTextToStreamW(u"", ms, 80, false, false, false, true, true));
    else
      ASSERT_TRUE(source.RVData->SaveTextToStreamA(u"", ms, 80, false, false, 1252, true));
    ms.SetPosition(0);
    TCustomVazeVeda back(nullptr);
    back.SetStyle(&style);
    ASSERT_TRUE(back.LoadFromStream(ms, rvynaAuto));
    EXPECT_EQ(TextLines(*back.RVData), (std::vector<std::u16string>{u"abcd e\x0E" u"f"}));
  }
}

bool HaveSoffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

TEST_F(TextRoundTripTest, LibreOfficeReadsTheParagraphsWeWrite) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice is not installed (scripts/setup installs it)";
  char dirTemplate[] = "/tmp/rvtextlo-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::vector<std::u16string> paragraphs = {
      u"Latin text, caf\u00E9", u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440", u"",
      u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8", u"tab\there", u"emoji \U0001F600", u"", u"end"};
  TTestFormattedData doc(&style);
  for (const std::u16string& p : paragraphs) doc.AddTextNLW(p, 0, 0, 0, false);
  // The Cyrillic file holds only what its code page has.
  TTestFormattedData cyrillic(&style);
  const std::vector<std::u16string> cyrParagraphs = {u"Latin text", u"\u041F\u0440\u0438\u0432\u0435\u0442", u"",
                                                     u"tab\there"};
  for (const std::u16string& p : cyrParagraphs) cyrillic.AddTextNLW(p, 0, 0, 0, false);

  ASSERT_TRUE(doc.SaveText(UTF8ToUnicode(dir + "/utf16.txt"), 80, true, 0));
  ASSERT_TRUE(doc.SaveText(UTF8ToUnicode(dir + "/utf8.txt"), 80, false, kUTF8));
  ASSERT_TRUE(cyrillic.SaveText(UTF8ToUnicode(dir + "/cp1251.txt"), 80, false, 1251));
  // Each conversion has its own profile, so that the two run side by side and neither waits for
  // nor disturbs another instance. LibreOffice recognises UTF-16 by its mark and UTF-8 by its
  // bytes; an 8-bit file is read in the code page it is told, here the Cyrillic one.
  const std::string office = "soffice --headless --norestore --convert-to 'txt:Text (encoded):UTF8' --outdir " +
                             dir + "/out -env:UserInstallation=file://" + dir;
  RunTool("cd " + dir + " && { " + office + "/profile1 utf16.txt utf8.txt >/dev/null 2>&1 & " + office +
          "/profile2 '--infilter=Text (encoded):MS_1251,CRLF,,' cp1251.txt >/dev/null 2>&1; wait; }");
  auto readBack = [&](const std::string& name) {
    std::string bytes = ReadFileBytes(dir + "/out/" + name);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    TTestFormattedData back(&style);
    TBytesStream in(bytes);
    EXPECT_TRUE(back.LoadTextFromStream(in, 0, 0, false, kUTF8));
    std::vector<std::u16string> lines = TextLines(back);
    // A final line end is LibreOffice's, not a paragraph of ours.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  };
  EXPECT_EQ(readBack("utf16.txt"), paragraphs);
  EXPECT_EQ(readBack("utf8.txt"), paragraphs);
  EXPECT_EQ(readBack("cp1251.txt"), cyrParagraphs);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
