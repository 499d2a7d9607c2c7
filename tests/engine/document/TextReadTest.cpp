// Plain text into documents: how the multi-line append splits text into paragraphs, lines, tabs
// and page breaks through the document's add mode, how it reports the progress of long texts, and
// what the 8-bit and UTF-16 stream readers hand it.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "Classes.h"
#include "DocTestKinds.h"
#include "DocTestShape.h"
#include "RVDataRootProps.h"
#include "RVStyle.h"
#include "RVUni.h"

namespace {

const TRVItemOptions kNone{};
const TRVItemOptions kSame{rvioSameAsPrev};
const TRVItemOptions kBR{rvioBR};
const TRVItemOptions kPage{rvioPageBreakBefore};

// A document that allows no page breaks, as a table cell.
class TNoPageBreaksData : public TTestRVData {
 public:
  using TTestRVData::TTestRVData;
  bool SupportsPageBreaks() const override { return false; }
};

// Root events that record the progress reports and may raise at a chosen percentage.
struct TProgressEvents : TRVDataRootEvents {
  TProgressEvents() : TRVDataRootEvents(nullptr) {}
  bool IsOnProgressAssigned() override { return true; }
  void DoProgress(TRVLongOperation Operation, TRVProgressStage Stage, Byte PercentDone) override {
    EXPECT_EQ(Operation, rvloTextRead);
    Reports.push_back({Stage, PercentDone});
    if (Stage == rvpstgRunning && PercentDone == RaiseAt) throw std::runtime_error("stopped");
  }
  std::vector<std::pair<TRVProgressStage, Byte>> Reports;
  Integer RaiseAt = -1;
};

class TEventsData : public TTestRVData {
 public:
  using TTestRVData::TTestRVData;
  TRVDataRootEvents* GetRootEvents() override { return &Events; }
  TProgressEvents Events;
};

std::string Utf16Bytes(const std::u16string& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

class TextReadTest : public testing::Test {
 protected:
  TTestKinds kinds;
  TRVStyle style;
};

TEST_F(TextReadTest, BreaksTabsAndPageBreaks) {
  struct Case {
    const char* name;
    std::u16string text;
    bool single;
    Integer spacesInTab;
    bool pageBreaks;
    std::vector<Shape> want;
  };
  const std::vector<Case> cases = {
      {"CR LF", u"a\r\nb", false, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kNone, u"b"}}},
      {"CR LF, one paragraph", u"a\r\nb", true, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kBR, u"b"}}},
      {"a final break", u"a\r\n", false, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kNone, u""}}},
      {"LF CR is one break", u"a\n\rb", false, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kNone, u"b"}}},
      {"CR CR is two", u"a\r\rb", false, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kNone, u""}, {0, 0, kNone, u"b"}}},
      {"lone CR and LF", u"a\rb\nc", false, 4, true,
       {{0, 0, kNone, u"a"}, {0, 0, kNone, u"b"}, {0, 0, kNone, u"c"}}},
      {"VT", u"a\vb", false, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kBR, u"b"}}},
      {"line separator", u"a\u2028b", false, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kBR, u"b"}}},
      {"line separator, one paragraph", u"a\u2028b", true, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kBR, u"b"}}},
      {"paragraph separator, one paragraph", u"a\u2029b", true, 4, true,
       {{0, 0, kNone, u"a"}, {0, 0, kNone, u"b"}}},
      {"form feed", u"a\fb", false, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kPage, u"b"}}},
      {"form feed without page breaks", u"a\fb", false, 4, false, {{0, 0, kNone, u"a"}, {0, 0, kNone, u"b"}}},
      {"form feed at the end", u"a\f", false, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kPage, u""}}},
      {"form feed at a line start", u"a\r\n\fb", false, 4, true, {{0, 0, kNone, u"a"}, {0, 0, kPage, u"b"}}},
      {"tab item", u"a\tb", false, 0, true, {{0, 0, kNone, u"a"}, {-12, 0, kSame, u""}, {0, 0, kSame, u"b"}}},
      {"tab as spaces", u"a\tb", false, 4, true, {{0, 0, kNone, u"a    b"}}},
      {"tab starting a line", u"a\r\n\tb\t", false, 0, true,
       {{0, 0, kNone, u"a"}, {-12, 0, kNone, u""}, {0, 0, kSame, u"b"}, {-12, 0, kSame, u""}}},
      {"tab after a line break, one paragraph", u"a\r\n\tb", true, 0, true,
       {{0, 0, kNone, u"a"}, {-12, 0, kBR, u""}, {0, 0, kSame, u"b"}}},
      {"tab after a page break", u"a\f\tb", false, 0, true,
       {{0, 0, kNone, u"a"}, {-12, 0, kPage, u""}, {0, 0, kSame, u"b"}}},
      {"NUL", std::u16string(u"a\0b", 3), false, 4, true, {{0, 0, kNone, u"a?b"}}},
      {"only breaks", u"\r\n\r\n", false, 4, true, {{0, 0, kNone, u""}, {0, 0, kNone, u""}, {0, 0, kNone, u""}}},
      {"empty", u"", false, 4, true, {{0, 0, kNone, u""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style.SetSpacesInTab(c.spacesInTab);
    TNoPageBreaksData cell(&style);
    TTestRVData plain(&style);
    TTestRVData& doc = c.pageBreaks ? plain : cell;
    doc.AddTextNLW(c.text, 0, 0, 0, c.single);
    ExpectShape(doc, c.want);
    EXPECT_TRUE(doc.AllowNewPara());
  }
}

TEST_F(TextReadTest, ParagraphStylesAndTheAddMode) {
  TTestRVData doc(&style);
  // The first paragraph in its style, the others in theirs; a new line stays in its paragraph.
  doc.AddTextNLW(u"a\vb\r\nc", 1, 2, 0, false, u"tag");
  ExpectShape(doc, {{1, 2, kNone, u"a"}, {1, 2, kBR, u"b"}, {1, 0, kNone, u"c"}});
  EXPECT_EQ(doc.Items()->At(2)->Tag(), u"tag");
  // A first style of -1 continues the last paragraph.
  doc.AddTextNLW(u"d\r\ne", 0, -1, 1, false);
  ExpectShape(doc, {{1, 2, kNone, u"a"}, {1, 2, kBR, u"b"}, {1, 0, kNone, u"c"}, {0, 0, kSame, u"d"},
                    {0, 1, kNone, u"e"}});
  // Empty text adds nothing with a first style of -1.
  doc.AddTextNLW(u"", 0, -1, 0, false);
  EXPECT_EQ(doc.ItemCount(), 5);

  // The caller's add mode decides how the first paragraph starts, and it is given back.
  TTestRVData lines(&style);
  lines.AddNL(u"x", 0, 0);
  lines.SetAddParagraphMode(false);
  lines.AddTextNLW(u"y\r\nz", 0, 1, 1, false);
  ExpectShape(lines, {{0, 0, kNone, u"x"}, {0, 0, kBR, u"y"}, {0, 1, kNone, u"z"}});
  EXPECT_FALSE(lines.AllowNewPara());
  // The tab's associated text style is the text's style.
  style.SetSpacesInTab(0);
  TTestRVData tabs(&style);
  tabs.AddTextNLW(u"\t", 3, 0, 0, false);
  EXPECT_EQ(tabs.Items()->At(0)->AssociatedTextStyleNo(), 3);
}

TEST_F(TextReadTest, ProgressOfLongTexts) {
  std::u16string text(1000000, u'x');
  text[400000] = u'\r';
  {
    TEventsData doc(&style);
    doc.AddTextNLW(text, 0, 0, 0, false);
    EXPECT_TRUE(doc.Events.Reports.empty());
    EXPECT_EQ(doc.ItemCount(), 2);
  }
  text += u'y';
  TEventsData doc(&style);
  doc.AddTextNLW(text, 0, 0, 0, false);
  auto& r = doc.Events.Reports;
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r.front().first, rvpstgStarting);
  EXPECT_EQ(r.back().first, rvpstgEnding);
  Integer last = 0;
  for (size_t i = 1; i + 1 < r.size(); ++i) {
    EXPECT_EQ(r[i].first, rvpstgRunning);
    EXPECT_GT(r[i].second, last);
    last = r[i].second;
  }
  EXPECT_EQ(last, 100);
  EXPECT_EQ(r.size(), 102u);

  // A handler that raises stops the reading; the add mode is the caller's again and what was
  // added are whole paragraphs.
  TEventsData stopped(&style);
  stopped.Events.RaiseAt = 50;
  stopped.SetAddParagraphMode(false);
  EXPECT_THROW(stopped.AddTextNLW(text, 0, 0, 0, false), std::runtime_error);
  EXPECT_FALSE(stopped.AllowNewPara());
  ExpectShape(stopped, {{0, 0, kNone, std::u16string(400000, u'x').c_str()}});
}

TEST_F(TextReadTest, StreamReaders) {
  TTestRVData doc(&style);
  doc.AddNL(u"kept", 0, 0);
  // Three bytes are no UTF-16 text: nothing is added.
  TBytesStream odd("abc");
  EXPECT_FALSE(doc.LoadTextFromStreamW(odd, 0, 0, false));
  EXPECT_EQ(doc.ItemCount(), 1);
  // NUL becomes "?" in both forms; the byte-order mark stays for the caller to skip.
  TBytesStream wide(Utf16Bytes(std::u16string(u"\uFEFFa\0b", 4)));
  EXPECT_TRUE(doc.LoadTextFromStreamW(wide, 0, 0, false));
  TBytesStream narrow(std::string("c\0d", 3));
  EXPECT_TRUE(doc.LoadTextFromStream(narrow, 0, 0, false, 1252));
  ExpectShape(doc, {{0, 0, kNone, u"kept"}, {0, 0, kNone, u"\uFEFFa?b"}, {0, 0, kNone, u"c?d"}});
  // UTF-8: ill-formed bytes and encoded surrogates read as U+FFFD, a 4-byte sequence as a pair.
  TTestRVData utf8(&style);
  TBytesStream bytes("a\xFF" "b\xED\xA0\x80" "c\xF0\x9F\x98\x80");
  EXPECT_TRUE(utf8.LoadTextFromStream(bytes, 0, 0, false, 65001));
  ASSERT_EQ(utf8.ItemCount(), 1);
  const std::u16string got = utf8.Items()->GetItem(0);
  EXPECT_EQ(got.substr(0, 3), u"a\uFFFDb");
  EXPECT_EQ(got.substr(got.size() - 3), u"c\U0001F600");
  for (Char ch : got.substr(3, got.size() - 6)) EXPECT_EQ(ch, u'\uFFFD');
}

TEST_F(TextReadTest, LongStreamsReadAsTheirWholeText) {
  // Megabytes of text, so that the reader takes them in more than one piece: characters of one
  // to four bytes, ill-formed bytes and NUL, repeated with periods that put the
  // megabyte marks inside characters of every length, with a TAB and a line break now and then.
  // What is read is what the text gives whole.
  const std::string patterns[] = {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xC3",
                                  "b\xE2\x82" "c\x80\x80\x80\x80\x80\xF0\x9F\x98" "d\xC3\xA9\xF0\x9F\x98\x80",
                                  std::string("x\0yz\xE9\xF0\x9F\x98\x80\xE2\x82\xAC ", 13)};
  for (const std::string& pattern : patterns)
    for (const Cardinal codePage : {Cardinal(65001), Cardinal(1252)}) {
      if (codePage == 1252 && &pattern != patterns) continue;  // one byte, one character: once is enough
      std::string block;
      while (block.size() < 300'000) block += pattern;
      block += "\t\r\n";
      std::string bytes;
      for (int i = 0; i < 7; ++i) bytes += block;
      // Across the first two megabyte marks in any case: a four-byte character after its third
      // byte, a three-byte one after its first.
      bytes.replace((1 << 20) - 3, 4, "\xF0\x9F\x98\x80");
      bytes.replace((2 << 20) - 1, 3, "\xE2\x82\xAC");
      TTestRVData read(&style);
      TBytesStream stream(bytes);
      ASSERT_TRUE(read.LoadTextFromStream(stream, 0, 0, false, codePage));
      std::string nulsReplaced = bytes;
      std::replace(nulsReplaced.begin(), nulsReplaced.end(), '\0', '?');
      TTestRVData whole(&style);
      whole.AddTextNLW(RVAnsiToUnicode(codePage, nulsReplaced), 0, 0, 0, false);
      ASSERT_EQ(read.ItemCount(), whole.ItemCount()) << codePage;
      for (Integer i = 0; i < whole.ItemCount(); ++i)
        ASSERT_TRUE(read.Items()->GetItem(i) == whole.Items()->GetItem(i)) << codePage << " item " << i;
    }
}

}  // namespace
