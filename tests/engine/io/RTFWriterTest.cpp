// The RTF document writer with its style sheets and list table: the bytes of a one-paragraph
// document, paragraphs, hyperlink fields, selections, styles that are code of other formats, the
// list table and overrides with the markers that use them, the style-template style sheet, headers
// and footers in other style sheets, files and the clipboard, and what real programs read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Classes.h"
#include "Clipbrd.h"
#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRTFWriter.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "RVTable.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "VazeVeda.h"

namespace {

// Counts matches that don't overlap, since each search resumes after the whole previous match. A
// shorter control word also matches inside a longer one: "\\par" is found in "\\pard", so callers
// add a trailing blank when they mean the paragraph end alone. The searched text must not be
// empty, or the position would never advance.
size_t Occurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

// Groups open and close in pairs, escaped braces and \'hh bytes aside.
bool BracesBalanced(const std::string& rtf) {
  // Depth is the number of groups open at the current character. It must never fall below zero and
  // must end at zero, so "}{" fails although its braces are equal in number.
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      // Skipping the character after a backslash keeps \{ and \} out of the count. For \'hh only
      // the quote is skipped, which is enough because hex digits are never braces.
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

class RTFWriterTest : public testing::Test {
 protected:
  // Order matters here: the application object exists before the form, and the form before the
  // viewer that is created on it. The fixed seed gives each test the same sequence of random
  // numbers, whichever tests ran before it.
  void SetUp() override {
    RVEnsureGuiApplication();
    RVInstallRTFWriter();
    RandSeed(85);
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 700, 500);
    V = MakeViewer(&Style);
    // The count before Add is the index the new style will get. The tests use the same idiom
    // wherever they need the number of a style they are about to add.
    Jump = Style.TextStyles()->Count();
    TFontInfo* link = Style.TextStyles()->Add();
    link->SetJump(true);
    link->SetColor(clBlue);
  }
  // Creates a further viewer on the same form, with the form as both owner and parent, so tests
  // keep only a raw pointer and never delete it. Viewers given the same style sheet share its
  // styles, which the header, footer and multi-document tests rely on.
  RUrozEzad* MakeViewer(TRVStyle* style) {
    auto* v = new RUrozEzad(Form.get());
    v->SetParent(Form.get());
    v->SetBounds(0, 0, 300, 300);
    v->SetStyle(style);
    return v;
  }
  TCustomRVData& D() { return *V->RVData; }
  // Exports the viewer's document, or its selection, and checks on the way that saving succeeded
  // and the groups balance. An empty result is accepted because an empty selection writes nothing.
  // The checks are non-fatal, so the caller still gets the text after a failure.
  std::string RTF(bool SelectionOnly = false) {
    TRVMemoryStream ms;
    EXPECT_TRUE(V->SaveRTFToStream(ms, SelectionOnly));
    const std::string rtf = ms.Bytes();
    EXPECT_TRUE(rtf.empty() || BracesBalanced(rtf)) << rtf;
    return rtf;
  }
  // A list paragraph: its marker and its text.
  void AddListItem(Integer ListNo, Integer Level, const char16_t* Text, bool Reset = false, Integer StartFrom = 1) {
    // A list paragraph takes two items: the marker opens the paragraph and the text continues it
    // with paragraph number -1. Tests that address items by number have to count the marker too.
    // ListNo is the index in the style sheet's list styles.
    auto marker = std::make_unique<TRVMarkerItemInfo>(&D(), ListNo, Level, StartFrom, Reset);
    marker->ParaNo = 0;
    D().AddItem(u"", std::move(marker));
    D().AddNL(Text, 0, -1);
  }
  // Gives all levels of the new list one type and one format string; only the indent differs, at
  // 24 units per level. The exports checked below show it as 15 twips a unit: \li360 for the first
  // level and \li720 for the second.
  TRVListInfo* AddList(TRVListType Type, const char16_t* Format, Integer Levels) {
    TRVListInfo* list = Style.ListStyles()->Add();
    for (Integer i = 0; i < Levels; ++i) {
      TRVListLevel* level = list->Levels()->Add();
      level->SetListType(Type);
      level->SetFormatString(Format);
      level->SetLeftIndent(24 * (i + 1));
      level->SetStartFrom(1);
    }
    return list;
  }

  // Members are destroyed in reverse order, so the form goes before the style sheet that its
  // viewers point to. Moving Style below Form would reverse that.
  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
  // Index of the hyperlink text style that SetUp adds. It no longer holds once a test clears the
  // text styles.
  Integer Jump = 0;
};

TEST_F(RTFWriterTest, OneParagraphIsTheHeaderTheFormattingAndTheText) {
  // Removing the prepared styles, the blue link style among them, leaves one font and only the
  // window-text colour. That is why the expected font table has a single entry and the colour
  // table none.
  Style.TextStyles()->Clear();
  TFontInfo* font = Style.TextStyles()->Add();
  font->SetFontName(u"Arial");
  ASSERT_EQ(font->Charset(), 1);
  ASSERT_EQ(font->Color(), clWindowText);
  D().AddNL(u"Hello", 0, 0);
  // The paragraph and character formatting is taken from the styles' own writers, so the expected
  // string pins down what surrounds it: header, tables, \itap0, \plain, the font number and the
  // closing \par.
  TMemoryStream para, text;
  Style.ParaStyles()->GetItem(0)->SaveRTFToStream(&para, nullptr, 0, "", &Style);
  font->SaveRTFToStream(&text, nullptr, nullptr, &Style, false);
  EXPECT_EQ(RTF(),
            "{\\rtf1\\fbidis\\ansi\\ansicpg1252\\uc1\\deff0\\deflang0\\deflangfe0{\\fonttbl{\\f0\\fnil Arial;}}"
            "{\\colortbl;}\r\n\r\n\r\n\\pard" +
                para.Bytes() + "\\itap0 \\plain \\f0" + text.Bytes() + " Hello\\par}");
  // The style sheet's own code page when it names one; never \ansicpg0.
  Style.SetDefCodePage(1251);
  // rfind with position 0 can match only at the very start, so comparing it with 0 is a prefix
  // test.
  EXPECT_EQ(RTF().rfind("{\\rtf1\\fbidis\\ansi\\ansicpg1251\\uc1", 0), 0u);
  Style.SetDefCodePage(0);
  V->SetRTFOptions({});
  EXPECT_EQ(RTF().rfind("{\\rtf1\\fbidis\\ansi\\ansicpg1252\\uc0", 0), 0u);
}

TEST_F(RTFWriterTest, ParagraphsLinesAndEmptyDocuments) {
  // A document without items is still a document; an empty selection writes nothing.
  const std::string empty = RTF();
  EXPECT_EQ(empty.rfind("{\\rtf1", 0), 0u);
  EXPECT_EQ(empty.back(), '}');
  // Zero matches also rules out \pard: the empty document has no paragraph formatting at all.
  EXPECT_EQ(Occurrences(empty, "\\par"), 0u);
  EXPECT_EQ(RTF(true), "");

  D().AddNL(u"one", 0, 0);
  D().AddNL(u"two", 0, 0);
  D().AddNL(u"three", 0, -1);
  D().AddNL(u"four", 0, 0);
  // "four" was added as a new paragraph; the flag turns its start into a line break within the
  // paragraph of "two". The export therefore has one \par between paragraphs and one \line.
  D().GetItem(3)->SetBR(true);
  const std::string rtf = RTF();
  // A missing "one" would give npos, the largest value, and fail here. A missing "\\par " would
  // pass this comparison, which is why the next check counts it.
  EXPECT_LT(rtf.find("one"), rtf.find("\\par "));
  // The blank after \par leaves out both \pard and the \par before the final brace.
  EXPECT_EQ(Occurrences(rtf, "\\par "), 1u);
  EXPECT_EQ(Occurrences(rtf, "\\line "), 1u);
  EXPECT_EQ(Occurrences(rtf, "\\pard"), 1u) << "one paragraph style: formatting once";
  // "two" and "three" share paragraph and text style, so their texts must join with no formatting
  // in between.
  EXPECT_NE(rtf.find("twothree"), std::string::npos);
  EXPECT_EQ(rtf.substr(rtf.size() - 9), "four\\par}");

  // A table after a table, with a page break before it: "\page " and then "\par ", so that the
  // two tables stay apart.
  V->Clear();
  D().AddItem(u"", std::make_unique<TRVTableItemInfo>(1, 1, &D()));
  auto second = std::make_unique<TRVTableItemInfo>(1, 1, &D());
  second->SetPageBreakBefore(true);
  D().AddItem(u"", std::move(second));
  EXPECT_NE(RTF().find("\r\n\\page \\par "), std::string::npos);
}

TEST_F(RTFWriterTest, HyperlinkFields) {
  // One document to export: its link runs, the state of the URL option, how many fields must come
  // out and a piece of text that must appear somewhere in the export.
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::u16string, Integer>> Links;  // tag and paragraph (-1: same paragraph)
    bool PercentEncoded;
    size_t Fields;
    std::string Instruction;
  };
  // In the last case each backslash of the target ends up as four: doubled once for the field
  // instruction and again for RTF. The quote gets one field-level backslash, which RTF doubles,
  // giving \\". Braces mean nothing to the field and are escaped once. In the first case the
  // option is off, so the blank becomes %20, and two adjacent runs with one target share a field.
  const std::vector<TCase> cases = {
      {"adjacent, one target",
       {{u"http://a.example/x y", 0}, {u"http://a.example/x y", -1}},
       false,
       1,
       "HYPERLINK \"http://a.example/x%20y\"}"},
      {"adjacent, two targets",
       {{u"http://a.example/1", 0}, {u"http://a.example/2", -1}},
       false,
       2,
       "HYPERLINK \"http://a.example/2\"}"},
      {"a paragraph break inside", {{u"http://a.example/", 0}, {u"http://a.example/", 0}}, false, 2, "\r\n}}\\par "},
      {"a location", {{u"doc.htm#part", 0}}, false, 1, "HYPERLINK \"doc.htm\"  \\\\l \"part\"}"},
      {"only a location", {{u"#top", 0}}, false, 1, "HYPERLINK  \\\\l \"top\"}"},
      {"quotes, backslashes and braces", {{u"C:\\a\"b{}", 0}}, true, 1, "HYPERLINK \"C:\\\\\\\\a\\\\\"b\\{\\}\"}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    V->Clear();
    // The option is set or removed explicitly for every case, because all cases run on the same
    // viewer and one would otherwise inherit the state of the case before.
    V->SetOptions(c.PercentEncoded ? V->Options() + TRVOptions{rvoPercentEncodedURL}
                                   : V->Options() - TRVOptions{rvoPercentEncodedURL});
    Integer n = 0;
    // The runs get the texts link0, link1 and so on, with a single digit, so a case can have ten
    // links at most.
    for (const auto& [tag, para] : c.Links) D().AddNLTag(u"link" + std::u16string(1, u'0' + n++), Jump, para, tag);
    // Ordinary text in the same paragraph, so that the field has to be closed by the change of
    // style and not by the paragraph's end.
    D().AddNL(u"after", 0, -1);
    const std::string rtf = RTF();
    EXPECT_EQ(Occurrences(rtf, "{\\field{\\*\\fldinst HYPERLINK "), c.Fields) << rtf;
    EXPECT_NE(rtf.find(c.Instruction), std::string::npos) << rtf;
    EXPECT_LT(rtf.rfind("}}"), rtf.find("after")) << "the field ends before the text after it";
  }
  // A hint goes into the field as the \o switch.
  V->Clear();
  D().AddNLTag(u"hinted", Jump, 0, u"http://a.example/");
  // Double quotes delimit the switch's argument, so those within the hint are expected as single
  // quotes.
  D().GetItem(0)->SetHint(u"a \"tip\"");
  EXPECT_NE(RTF().find("HYPERLINK \"http://a.example/\" \\\\o \"a 'tip'\"}"), std::string::npos);
}

TEST_F(RTFWriterTest, SelectionsBookmarksAndStylesOfOtherFormats) {
  D().AddNamedCheckpoint(u"Chapter 1: Intro");
  D().AddNL(u"abc", 0, 0);
  D().AddNL(u"def", 0, 0);
  // The tests format the document before they select in it. Offsets count positions between
  // characters from 1: from 2 in "abc" to 3 in "def" selects "bc" and "de", while 4 is the
  // position after the last letter, so the final \par is written.
  V->Format();
  V->SetSelectionBounds(0, 2, 1, 3);
  std::string rtf = RTF(true);
  EXPECT_NE(rtf.find("bc"), std::string::npos);
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "de}") << "ends inside the last item: no final \\par";
  V->SetSelectionBounds(0, 2, 1, 4);
  rtf = RTF(true);
  EXPECT_EQ(rtf.substr(rtf.size() - 8), "def\\par}");
  rtf = RTF();
  // The blanks and the colon each become an underscore, hence two in a row after the 1.
  EXPECT_LT(rtf.find("{\\*\\bkmkstart Chapter_1__Intro}{\\*\\bkmkend Chapter_1__Intro}"), rtf.find("abc"));

  // Text styles that hold HTML or DocX code are left out; RTF code goes in as it stands.
  const Integer html = Style.TextStyles()->Count();
  Style.TextStyles()->Add()->SetOptions({rvteoHTMLCode});
  const Integer code = Style.TextStyles()->Count();
  Style.TextStyles()->Add()->SetOptions({rvteoRTFCode});
  // The two code styles stay in the style sheet when the document is cleared; the items added next
  // refer to them by index.
  V->Clear();
  D().AddNL(u"<b>html</b>", html, 0);
  D().AddNL(u"{\\b raw}", code, 0);
  rtf = RTF();
  EXPECT_EQ(rtf.find("html"), std::string::npos);
  EXPECT_NE(rtf.find("{\\b raw}"), std::string::npos);
}

TEST_F(RTFWriterTest, ListTableOverridesAndMarkers) {
  // The bullet list is number 0 and the decimal list number 1. The markers below use list 1 three
  // times, twice with a restart, and list 0 once without, and the overrides checked further down
  // follow from that.
  AddList(rvlstBullet, u"\u00B7", 1);
  TRVListInfo* numbered = AddList(rvlstDecimal, u"%s.", 2);
  AddListItem(1, 0, u"first");
  AddListItem(1, 0, u"second", true, 5);
  AddListItem(0, 0, u"bullet");
  AddListItem(1, 1, u"third", true, 2);
  const std::string rtf = RTF();
  const size_t listTable = rtf.find("{\\*\\listtable");
  ASSERT_NE(listTable, std::string::npos);
  // Cuts out the list table alone, so that the counts below are not disturbed by the override
  // table or the paragraphs.
  const std::string table = rtf.substr(listTable, rtf.find("{\\*\\listoverridetable") - listTable);
  // A list's levels come before its \listid, so the text up to the first \listid holds the first
  // list's levels, and the rest holds those of the second.
  const std::string bullet = table.substr(0, table.find("\\listid"));
  EXPECT_NE(bullet.find("\\listsimple1"), std::string::npos);
  EXPECT_EQ(Occurrences(bullet, "{\\listlevel"), 1u);
  EXPECT_NE(bullet.find("\\levelnfc23"), std::string::npos);
  // Bullets don't count, so no start number is expected for them.
  EXPECT_EQ(bullet.find("\\levelstartat"), std::string::npos);
  const std::string second = table.substr(table.find("\\listid"));
  EXPECT_EQ(second.find("\\listsimple1"), std::string::npos);
  EXPECT_EQ(Occurrences(second, "{\\listlevel"), 9u) << "two levels: nine, the last seven repeating the second";
  // "%s." turns into a length byte of 2, the placeholder \'00 and the dot. \levelnumbers then
  // gives the placeholder's position as 1, counted from the length byte.
  EXPECT_EQ(Occurrences(second, "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"), 9u);
  // The second level's indent is 24 * 2 = 48 units, or 720 twips. It occurs once for the level
  // itself and seven times for the levels that repeat it, 8 in all.
  EXPECT_EQ(Occurrences(second, "\\levelnfc0\\leveljc0\\li720"), 8u);

  // Counts 1 and 3: offsets 1 and 2, the second list's overrides 2 to 4, the restarts in the
  // order the markers come.
  const std::string overrides = rtf.substr(rtf.find("{\\*\\listoverridetable"));
  // \ls1 and \ls2 are the two lists without a restart. \ls3 restarts list 1 at 5 on its first
  // level. \ls4 restarts the second level at 2, and since override levels are given in order from
  // the first, an empty \lfolevel has to stand in for the level before it.
  for (const char* ls : {"\\listoverridecount0\\ls1}", "\\listoverridecount0\\ls2}",
                         "\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls3}",
                         "\\listoverridecount2{\\lfolevel}{\\lfolevel\\listoverridestartat\\levelstartat2}\\ls4}"})
    EXPECT_NE(overrides.find(ls), std::string::npos) << ls;
  // In document order the markers are \ls2, \ls3, \ls1 and \ls4: a restart moves to the next
  // override of its list, while the bullet keeps its own.
  const size_t first = rtf.find("\\ls2\\ilvl0 "), restart = rtf.find("\\ls3\\ilvl0 "),
               third = rtf.find("\\ls4\\ilvl1 ");
  EXPECT_NE(first, std::string::npos);
  EXPECT_LT(first, restart);
  EXPECT_LT(restart, third);
  EXPECT_LT(rtf.find("\\ls1\\ilvl0 "), third);

  // One seed, the same bytes; identifiers of lists and templates never coincide.
  RandSeed(3);
  const std::string a = RTF();
  // The seed is set again so that the second export starts from the same generator state as the
  // first.
  RandSeed(3);
  EXPECT_EQ(RTF(), a);

  // Format strings from documents: a stray "%" is text, long texts are cut to what one byte counts.
  numbered->Levels()->GetItem(0)->SetFormatString(u"%s) 5%");
  numbered->Levels()->GetItem(1)->SetFormatString(std::u16string(300, u'x') + u"%s");
  // "%s) 5%" counts five characters, the placeholder included, so its length byte is 05. The other
  // format is cut to 255 letters, ff in hex; its placeholder stood after the 300 letters and is
  // lost with the rest, so \levelnumbers is empty.
  const std::string odd = RTF();
  EXPECT_NE(odd.find("{\\leveltext\\'05\\'00) 5%;}{\\levelnumbers\\'01;}"), std::string::npos) << odd;
  EXPECT_NE(odd.find("{\\leveltext\\'ff" + std::string(255, 'x') + ";}{\\levelnumbers;}"), std::string::npos);

  // Without lists the list table is a line end alone.
  V->Clear();
  // The document is cleared first, so no marker still refers to a list when the list styles go.
  Style.ListStyles()->Clear();
  D().AddNL(u"plain", 0, 0);
  EXPECT_EQ(RTF().find("listtable"), std::string::npos);
}

TEST_F(RTFWriterTest, StyleTemplateStyleSheet) {
  V->SetUseStyleTemplates(true);
  TRVStyleTemplateCollection* templates = Style.StyleTemplates();
  // Starting from an empty collection fixes the order the expected numbers depend on: Body is \s0,
  // the default character style takes 1, Heading becomes \s2 and the character style linked to it
  // \cs3.
  templates->Clear();
  TRVStyleTemplate* body = templates->Add();
  body->SetName(u"Body");
  body->SetKind(rvstkPara);
  TRVStyleTemplate* heading = templates->Add();
  heading->SetName(u"Heading");
  heading->SetKind(rvstkParaText);
  heading->SetParentId(body->Id());
  TRVStyleTemplate* taken = templates->Add();
  // This name is chosen to collide with the one the export gives the character half of "Heading";
  // the check for "Heading Text_" below depends on it.
  taken->SetName(u"Heading Text");
  taken->SetKind(rvstkText);
  templates->UpdateReferences();
  // The only paragraph style now uses the Heading template, which is why the paragraph itself is
  // expected to begin with \pard\s2.
  Style.ParaStyles()->GetItem(0)->SetStyleTemplateId(heading->Id());
  D().AddNL(u"title", 0, 0);
  const std::string rtf = RTF();
  const std::string sheet = rtf.substr(rtf.find("{\\stylesheet"));
  EXPECT_EQ(sheet.rfind("{\\stylesheet{\\s0", 0), 0u) << "no Default Paragraph Font before a paragraph template";
  EXPECT_LT(sheet.find("Body;}"),
            sheet.find("{\\*\\cs1 \\additive \\ssemihidden \\sunhideused Default Paragraph Font;}"));
  // A template for both paragraph and text yields two entries, and each must name the other:
  // \slink3 in the paragraph style and \slink2 in the character style.
  const std::string head = sheet.substr(sheet.find("{\\s2"));
  EXPECT_NE(head.find("\\sbasedon0"), std::string::npos);
  EXPECT_NE(head.find("\\slink3"), std::string::npos);
  EXPECT_LT(head.find("Heading;}"), head.find("{\\*\\cs3 \\additive\\slink2\\sbasedon"));
  EXPECT_NE(sheet.find("Heading Text_;}"), std::string::npos) << "the linked style's name is made unique";
  EXPECT_NE(rtf.find("\\pard\\s2"), std::string::npos);
}

TEST_F(RTFWriterTest, HeadersAndFootersShareTheMainTables) {
  // The header has a style sheet of its own whose font and colour the main one lacks. They can
  // only reach the output if the export merges them into the main document's tables.
  TRVStyle other;
  other.TextStyles()->GetItem(0)->SetFontName(u"Courier New");
  other.TextStyles()->GetItem(0)->SetColor(clRed);
  RUrozEzad* header = MakeViewer(&other);
  header->RVData->AddNL(u"in the header", 0, 0);
  RUrozEzad* footer = MakeViewer(&Style);
  footer->RVData->AddNL(u"in the footer", 0, 0);
  V->SetHeader(header->RVData, rvhftNormal);
  V->SetFooter(footer->RVData, rvhftNormal);
  D().AddNL(u"main", 0, 0);
  EXPECT_EQ(RTF().find("{\\header "), std::string::npos) << "headers only when the options ask";
  V->SetRTFOptions(V->RTFOptions() + TRVRTFOptions{rvrtfSaveHeaderFooter});
  // The counts are taken before the export: whatever it does to bring in the header's styles, the
  // main style sheet must have the same number of styles afterwards.
  const Integer texts = Style.TextStyles()->Count(), paras = Style.ParaStyles()->Count();
  const std::string rtf = RTF();
  EXPECT_EQ(Style.TextStyles()->Count(), texts);
  EXPECT_EQ(Style.ParaStyles()->Count(), paras);
  EXPECT_NE(rtf.find("Courier New;}"), std::string::npos);
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos);
  // The closing brace right after \par shows that the header's group ends with its text.
  EXPECT_LT(rtf.find("{\\header "), rtf.find("in the header\\par}"));
  EXPECT_LT(rtf.find("{\\footer "), rtf.find("in the footer\\par}"));
  EXPECT_LT(rtf.find("in the footer"), rtf.find("main"));

  // Style templates must be the main document's, and used alike.
  const auto message = [&](TCustomRVData* doc) {
    try {
      TRVHFSavingData::CheckStyleTemplates(doc, V);
    } catch (const EVazeVedaError& e) {
      return e.Message();
    }
    return UnicodeString();
  };
  EXPECT_EQ(message(footer->RVData), u"");
  // Only the main viewer is switched, which breaks the two documents in different ways: the header
  // uses another style sheet and so other templates, while the footer shares the templates but not
  // the setting.
  V->SetUseStyleTemplates(true);
  EXPECT_EQ(message(header->RVData), u"Headers/footers must use StyleTemplates of the main document");
  EXPECT_EQ(message(footer->RVData),
            u"Headers/footers and main document have mismatched values of UseStyleTemplates and/or "
            u"StyleTemplateInsertMode");
  TRVMemoryStream ms;
  // Through the viewer the same mismatch is reported as a false result and not as an exception,
  // and the style count must again be unchanged.
  EXPECT_FALSE(V->SaveRTFToStream(ms, false));
  EXPECT_EQ(Style.TextStyles()->Count(), texts);
}

TEST_F(RTFWriterTest, FilesAndTheClipboardHoldTheStreamsBytes) {
  D().AddNL(u"saved \u4E2D text", 0, 0);
  const std::string bytes = RTF();
  const std::string path = (std::filesystem::temp_directory_path() / "rtf_writer_test.rtf").string();
  {
    // The older file shows that saving replaces existing content. The inner block closes the
    // stream before the export opens the same path.
    std::ofstream old(path);
    old << "an older file";
  }
  ASSERT_TRUE(V->SaveRTF(UTF8ToUnicode(path), false));
  EXPECT_EQ(ReadFileBytes(path), bytes);
  std::filesystem::remove(path);

  V->SetOptions(V->Options() + TRVOptions{rvoAutoCopyRTF});
  V->Format();
  // Offsets 1 to 6 cover the five letters of "saved".
  V->SetSelectionBounds(0, 1, 0, 6);
  const std::string selection = RTF(true);
  V->Copy();
  const TClipboardFormat rtfFormat = RegisterClipboardFormat(u"Rich Text Format");
  ASSERT_TRUE(Clipboard()->HasFormat(rtfFormat));
  Clipboard()->Open();
  // The memory block is read between Open and Close and is only locked and unlocked here, not
  // freed, because the clipboard owns it.
  auto mem = static_cast<HGLOBAL>(Clipboard()->GetAsHandle(rtfFormat));
  const char* p = static_cast<const char*>(GlobalLock(mem));
  const std::string block = p ? std::string(p, GlobalSize(mem)) : std::string();
  if (p) GlobalUnlock(mem);
  Clipboard()->Close();
  // GlobalSize may report more than was asked for at allocation, so only the leading bytes are
  // compared.
  EXPECT_EQ(block.substr(0, selection.size()), selection);
  EXPECT_NE(selection.find("saved"), std::string::npos);
}

TEST_F(RTFWriterTest, ClassicStyleSheetAndStyleReferences) {
  V->SetRTFOptions(V->RTFOptions() + TRVRTFOptions{rvrtfSaveStyleSheet});
  Style.ParaStyles()->GetItem(0)->SetStyleName(u"Body \u00e9");
  // Paragraph and character styles share one run of numbers: paragraph styles take 0 to paras - 1
  // and text style i takes paras + i. Text style 0 is therefore \cs followed by paras.
  const Integer paras = Style.ParaStyles()->Count();
  // A text style that isn't standard gets no entry in the style sheet, so its text must carry
  // plain formatting without a \cs reference.
  Style.TextStyles()->GetItem(1)->SetStandard(false);
  D().AddNL(u"standard", 0, 0);
  D().AddNL(u"other", 1, -1);
  const std::string rtf = RTF();
  // Ends the slice at the first \pard, so that references in the body can't satisfy the checks on
  // the style sheet.
  const std::string sheet = rtf.substr(rtf.find("{\\stylesheet"), rtf.find("\\pard") - rtf.find("{\\stylesheet"));
  EXPECT_EQ(sheet.rfind("{\\stylesheet{\\s0\\", 0), 0u) << sheet;
  EXPECT_NE(sheet.find(" Body \\u233 \\'e9;}"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("{\\*\\cs" + std::to_string(paras) + "\\f0"), std::string::npos);
  EXPECT_EQ(sheet.find("{\\*\\cs" + std::to_string(paras + 1)), std::string::npos) << "not a standard style";
  EXPECT_NE(rtf.find("\\pard\\s0\\"), std::string::npos);
  EXPECT_NE(rtf.find("\\plain \\cs" + std::to_string(paras) + "\\f0"), std::string::npos);
  EXPECT_NE(rtf.find("\\plain \\f0"), std::string::npos) << "the other style has no reference";
}

TEST_F(RTFWriterTest, HooksDirectionsAndDocumentParts) {
  V->FOnSaveRTFExtra = [](TObject*, TRVRTFSaveArea Area, TObject*, Integer, Integer, bool InStyleSheet,
                          TRVUnicodeString& Code) {
    if (Area == rv_rtfs_Doc) Code = u"\\docextra";
    // Without the InStyleSheet test, style sheet entries could add the marker too, and the count
    // of three below is meant for paragraphs only.
    if (Area == rv_rtfs_ParaStyle && !InStyleSheet) Code = u"\\paraextra";
  };
  // Wraps the RTF already made for item 1 and clears DoDefault so that the wrapped text is what
  // gets written. The format test leaves exports of other kinds alone, and the note's document has
  // only an item 0, so it is not affected.
  V->FOnSaveItemToFile = [](TObject*, const UnicodeString&, TCustomRVData*, Integer ItemNo, TRVSaveFormat Format,
                            TRVUnicodeString& Text, bool& DoDefault) {
    if (ItemNo != 1 || Format != rvsfRTF) return;
    Text = u"{\\b replaced " + Text + u"}";
    DoDefault = false;
  };
  const Integer rtl = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetBiDiMode(rvbdRightToLeft);
  D().AddNL(u"left", 0, 0);
  D().AddNL(u"item", 0, -1);
  D().AddNL(u"right", 0, rtl);
  auto* bmp = new TBitmap();
  bmp->SetSize(2, 2);
  D().AddPictureEx(u"pic", bmp, -1, rvvaBaseline);
  auto note = std::make_unique<TRVFootnoteItemInfo>(&D(), 0, 1, false);
  note->ParaNo = -1;
  note->Document()->AddNL(u"noted", 0, 0);
  D().AddItem(u"", std::move(note));
  V->SetColor(clYellow);
  V->SetRTFOptions(V->RTFOptions() + TRVRTFOptions{rvrtfSaveDocParameters});
  const std::string rtf = RTF();
  EXPECT_NE(rtf.find("\\fet2{\\*\\ftnsep\\pard\\plain\\chftnsep }{\\*\\ftnsepc\\pard\\plain\\chftnsepc}"),
            std::string::npos);
  EXPECT_EQ(rtf.find("aftnsep"), std::string::npos) << "no endnotes";
  // The sizes are in twips, 1440 to the inch, so the side margins are 1.25 inches and the top and
  // bottom margins 1 inch.
  EXPECT_NE(rtf.find("\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\r\n{\\fonttbl"),
            std::string::npos);
  // The fill colour is a decimal number with red in the lowest byte: yellow is 255 + 255 * 256 =
  // 65535.
  EXPECT_NE(rtf.find("{\\sp{\\sn fillColor}{\\sv 65535}}"), std::string::npos);
  EXPECT_NE(rtf.find("\\docextra\r\n\r\n\\pard"), std::string::npos);
  // "left" and "item" form one paragraph, and "right" with the picture and the note mark forms the
  // second.
  EXPECT_EQ(Occurrences(rtf, "\\paraextra "), 3u) << "two paragraphs and the note's";
  EXPECT_NE(rtf.find("{\\b replaced item}"), std::string::npos);
  EXPECT_NE(rtf.find("\\rtlch right"), std::string::npos);
  // The picture sits in a right-to-left paragraph but is written between \ltrpar and \rtlpar, so
  // the direction is restored after it.
  EXPECT_LT(rtf.find("\\ltrpar{\\pict"), rtf.find("}\\rtlpar"));
  EXPECT_NE(rtf.find("noted"), std::string::npos);
}

TEST_F(RTFWriterTest, ASelectionInsideAListParagraphKeepsItsMarker) {
  AddList(rvlstDecimal, u"%s.", 1);
  D().AddNL(u"before", 0, 0);
  AddListItem(0, 0, u"item text");
  V->Format();
  // Item 1 is the marker and item 2 its text, where offsets 6 to 10 select "text". The marker lies
  // outside the selection, yet the export has to write it along with the list's indents.
  V->SetSelectionBounds(2, 6, 2, 10);
  const std::string rtf = RTF(true);
  EXPECT_LT(rtf.find("\\li360\\fi-360\\jclisttab"), rtf.find("{\\listtext"));
  EXPECT_LT(rtf.find("1.\\tab}"), rtf.find("text}"));
  EXPECT_EQ(rtf.find("before"), std::string::npos);
}

// A stream that fails once it holds Limit bytes.
class TFullStream : public TMemoryStream {
 public:
  explicit TFullStream(Int64 ALimit) : Limit(ALimit) {}
  Integer Write(const void* Buffer, Integer Count) override {
    // Throws before any byte is stored, so a write is either complete or absent. With a limit of
    // 5000 and 4990 bytes written, a write of 20 fails and the size stays 4990.
    if (Position() + Count > Limit) throw EWriteError("Stream write error");
    return TMemoryStream::Write(Buffer, Count);
  }
  Int64 Limit;
};

TEST_F(RTFWriterTest, FailuresEndTheProgressAndFreeTheTables) {
  // The text alone is over 12000 bytes, so a stream limited to 5000 must fail part of the way
  // through.
  for (Integer i = 0; i < 1200; ++i) D().AddNL(u"paragraph " + IntToStr(i), 0, 0);
  std::vector<std::pair<TRVProgressStage, Integer>> reports;
  bool raise = false;
  V->FOnProgress = [&](TObject*, TRVLongOperation Operation, TRVProgressStage Stage, Byte Percent) {
    // Reports of other long operations are ignored, so that first, last and last but one refer to
    // the RTF export alone.
    if (Operation != rvloRTFWrite) return;
    reports.emplace_back(Stage, Percent);
    // Stands for a handler that breaks off the export halfway. The flag is off for the first
    // export, which records a complete run.
    if (raise && Stage == rvpstgRunning && Percent == 50) throw Exception(u"cancelled");
  };
  RTF();
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), std::make_pair(rvpstgStarting, 0));
  EXPECT_EQ(reports.back().first, rvpstgEnding);
  EXPECT_EQ(reports[reports.size() - 2], std::make_pair(rvpstgRunning, 100));

  // Calls the document's own export with saving data that outlives the call, so the pointers can
  // be examined afterwards. Whether the export succeeds or not, the table pointers must be null
  // again and the last progress report must be the ending one.
  const auto run = [&](TStream& Stream) {
    reports.clear();
    TRVRTFSavingData saving;
    const bool ok = D().SaveRTFToStream(Stream, false, 0, clNone, nullptr, &saving, rvrtfdtMain, true, false, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(saving.RTFTables, nullptr);
    EXPECT_EQ(saving.StyleToFont, nullptr);
    EXPECT_EQ(saving.ListOverrideOffsetsList1, nullptr);
    EXPECT_EQ(saving.ListOverrideOffsetsList2, nullptr);
    EXPECT_FALSE(reports.empty() || reports.back().first != rvpstgEnding);
    return ok;
  };
  TFullStream full(5000);
  EXPECT_FALSE(run(full));
  EXPECT_GT(full.Size(), 0) << "what was written stays";
  // The flag stays on to the end of the test, so the handler's exception also interrupts the save
  // to a file below, and that file must keep its old content.
  raise = true;
  TRVMemoryStream ms;
  EXPECT_FALSE(run(ms));
  // A file is not replaced by a failed export.
  const std::string path = (std::filesystem::temp_directory_path() / "rtf_writer_failure.rtf").string();
  {
    std::ofstream old(path);
    old << "kept";
  }
  EXPECT_FALSE(V->SaveRTF(UTF8ToUnicode(path), false));
  EXPECT_EQ(ReadFileBytes(path), "kept");
  std::filesystem::remove(path);
}

// ---------------------------------------------------------------------------------------------
// What real programs read back. One office call converts every document of a test, because
// starting the office suite costs seconds.

class RTFWriterOutsideTest : public RTFWriterTest {
 protected:
  void SetUp() override {
    RTFWriterTest::SetUp();
    // The process number in the name keeps test processes that run at the same time out of each
    // other's files.
    Dir = std::filesystem::temp_directory_path() / ("rtf_writer_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    // With an error code remove_all reports failure without throwing, so a file that can't be
    // deleted doesn't fail the test.
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  // The shell's command -v prints something only for a program it finds, so empty output means the
  // tool is absent.
  static bool HasTool(const char* Name) { return !RunTool(std::string("command -v ") + Name).empty(); }
  // Saves the viewer's document as Dir/Name.rtf.
  void Save(RUrozEzad* Viewer, const std::string& Name) {
    // A fatal assertion in a helper leaves only the helper: the test goes on and finds out later,
    // when it reads the converted file.
    ASSERT_TRUE(Viewer->SaveRTF(UTF8ToUnicode((Dir / (Name + ".rtf")).string()), false));
  }
  // The office suite's conversion of every saved document to Format; Name.Extension's bytes.
  void Convert(const std::string& Format) {
    std::string files;
    // Picks up whatever .rtf files exist at the moment, so all documents of a test have to be
    // saved before Convert is called.
    for (const auto& e : std::filesystem::directory_iterator(Dir))
      if (e.path().extension() == ".rtf") files += " '" + e.path().string() + "'";
    // The results land in Dir beside the sources, where Read finds them. The profile is kept there
    // too, so TearDown removes it with the rest.
    RunTool("soffice --headless -env:UserInstallation=file://" + (Dir / "profile").string() + " --convert-to " +
            Format + " --outdir '" + Dir.string() + "'" + files + " 2>/dev/null");
  }
  std::string Read(const std::string& Name) { return ReadFileBytes((Dir / Name).string()); }
  std::filesystem::path Dir;
};

TEST_F(RTFWriterOutsideTest, OfficeAndPandocReadTheTextAndTheFormatting) {
  if (!HasTool("soffice")) GTEST_SKIP() << "no office suite";
  // Several scripts, a line break, a tab, a link, a bookmark, a list, a footnote and a header.
  const Integer bold = Style.TextStyles()->Count();
  Style.TextStyles()->Add()->SetStyle({fsBold});
  const Integer italic = Style.TextStyles()->Count();
  Style.TextStyles()->Add()->SetStyle({fsItalic});
  const Integer red = Style.TextStyles()->Count();
  Style.TextStyles()->Add()->SetColor(clRed);
  const Integer centred = Style.ParaStyles()->Count();
  Style.ParaStyles()->Add()->SetAlignment(rvaCenter);
  AddList(rvlstDecimal, u"%s.", 1);
  D().AddNamedCheckpoint(u"start");
  D().AddNL(
      u"Latin text, \u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430, "
      u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac, \u4e2d\u6587",
      0, 0);
  D().AddNL(u"second line", 0, -1);
  D().GetItem(D().ItemCount() - 1)->SetBR(true);
  D().AddNL(u"before tab", 0, 0);
  D().AddTab(0, -1);
  D().AddNL(u"after tab", 0, -1);
  D().AddNLTag(u"the link", Jump, 0, u"http://a.example/page");
  AddListItem(0, 0, u"first item");
  AddListItem(0, 0, u"second item");
  D().AddNL(u"bold words", bold, 0);
  D().AddNL(u"italic words", italic, -1);
  D().AddNL(u"red words", red, -1);
  D().AddNL(u"centred paragraph", 0, centred);
  auto note = std::make_unique<TRVFootnoteItemInfo>(&D(), 0, 1, false);
  note->ParaNo = -1;
  note->Document()->AddNL(u"the footnote", 0, 0);
  D().AddItem(u"", std::move(note));
  RUrozEzad* header = MakeViewer(&Style);
  header->RVData->AddNL(u"the header", 0, 0);
  V->SetHeader(header->RVData, rvhftNormal);
  V->SetRTFOptions(V->RTFOptions() + TRVRTFOptions{rvrtfSaveHeaderFooter});
  Save(V, "full");
  // A second document in the same call.
  RUrozEzad* second = MakeViewer(&Style);
  second->RVData->AddNL(u"another document", 0, 0);
  Save(second, "other");

  Convert("txt:Text");
  const std::string text = Read("full.txt");
  // The escaped pieces are UTF-8 for the beginnings of the Cyrillic and Greek words and for the
  // Chinese text. "1." and "2." show that the office suite numbers the list itself.
  for (const char* piece :
       {"Latin text", "\xd0\x9a\xd0\xb8\xd1\x80", "\xce\x95\xce\xbb", "\xe4\xb8\xad\xe6\x96\x87", "second line",
        "before tab\tafter tab", "the link", "1. first item", "2. second item", "bold words", "centred paragraph"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << " in\n" << text;
  EXPECT_NE(Read("other.txt").find("another document"), std::string::npos);

  // Plain text can't show formatting, so the same files are converted again to flat OpenDocument,
  // a single XML file whose attributes can be searched as text.
  Convert("fodt");
  const std::string odt = Read("full.fodt");
  for (const char* piece :
       {"fo:font-weight=\"bold\"", "fo:font-style=\"italic\"", "fo:color=\"#ff0000\"", "fo:text-align=\"center\"",
        "xlink:href=\"http://a.example/page\"", "<text:list", "the footnote", "the header", "text:bookmark"})
    EXPECT_NE(odt.find(piece), std::string::npos) << piece;
  // With --noout xmllint prints errors only, so empty output means well-formed XML.
  if (HasTool("xmllint")) { EXPECT_EQ(RunTool("xmllint --noout '" + (Dir / "full.fodt").string() + "' 2>&1"), ""); }

  if (!HasTool("pandoc")) return;
  const std::string plain = RunTool("pandoc -f rtf -t plain '" + (Dir / "full.rtf").string() + "' 2>/dev/null");
  for (const char* piece : {"Latin text", "\xe4\xb8\xad\xe6\x96\x87", "second line", "first item", "italic words"})
    EXPECT_NE(plain.find(piece), std::string::npos) << piece << " in\n" << plain;
}

// Random documents of runs in several styles, text outside the code page, line breaks, tabs,
// links, list markers and empty paragraphs: the office suite reads back their text with its
// paragraphs and lines.
TEST_F(RTFWriterOutsideTest, RandomDocumentsKeepTheirTextParagraphsAndLines) {
  if (!HasTool("soffice")) GTEST_SKIP() << "no office suite";
  AddList(rvlstBullet, u"\u00B7", 1);
  for (Integer s = 0; s < 3; ++s)
    Style.TextStyles()->Add()->SetStyle(s == 0 ? TFontStyles{fsBold} : TFontStyles{fsItalic});
  // The engine's sequence for a given seed is set by the C++ standard, and plain remainders are
  // used in place of library distributions, whose results may differ between implementations. The
  // documents are thus the same everywhere.
  std::mt19937 rng(20261213);
  // A blank, two accented letters that code page 1252 has, and Cyrillic, Greek, Chinese and Hebrew
  // letters that it lacks and that must survive as Unicode.
  const std::u16string alphabet = u"abcdefghij \u00e9\u00fc\u0416\u03a9\u4e2d\u05d0";
  std::vector<std::vector<std::u16string>> expected;
  const Integer docs = 6;
  for (Integer d = 0; d < docs; ++d) {
    RUrozEzad* v = d == 0 ? V : MakeViewer(&Style);
    // The text expected back, one entry per visible line: a paragraph adds one entry, and each
    // line break inside it one more.
    std::vector<std::u16string> lines;
    const Integer paras = 1 + static_cast<Integer>(rng() % 8);
    for (Integer p = 0; p < paras; ++p) {
      std::u16string line;
      const Integer runs = static_cast<Integer>(rng() % 4);
      if (runs == 0) {
        v->RVData->AddNL(u"", 0, 0);  // an empty paragraph
      }
      for (Integer r = 0; r < runs; ++r) {
        std::u16string run;
        for (Integer k = 1 + static_cast<Integer>(rng() % 6); k > 0; --k) run += alphabet[rng() % alphabet.size()];
        const Integer kind = static_cast<Integer>(rng() % 6);
        const Integer para = r == 0 ? 0 : -1;
        // Only a later run can be a break or follow a tab, since the first run has to open the
        // paragraph. A first run that draws kind 0 or 2 is written as ordinary text.
        if (kind == 0 && r > 0) {
          // A line break: the run starts a new line of the same paragraph.
          v->RVData->AddNL(run, 0, 0);
          v->RVData->GetItem(v->RVData->ItemCount() - 1)->SetBR(true);
          lines.push_back(line);
          line.clear();
        } else if (kind == 1) {
          v->RVData->AddNLTag(run, Jump, para, u"http://a.example/" + std::u16string(1, u'a' + d));
        } else if (kind == 2 && r > 0) {
          v->RVData->AddTab(0, -1);
          line += u'\t';
          v->RVData->AddNL(run, 0, -1);
        } else {
          v->RVData->AddNL(run, static_cast<Integer>(rng() % Style.TextStyles()->Count()), para);
          // The style drawn at random may be the link style. Such a run is put back to style 0, so
          // links come only from the branch that gives them a target.
          if (v->RVData->GetItem(v->RVData->ItemCount() - 1)->StyleNo == Jump) {
            v->RVData->GetItem(v->RVData->ItemCount() - 1)->StyleNo = 0;
          }
        }
        line += run;
      }
      lines.push_back(line);
    }
    expected.push_back(lines);
    Save(v, "random" + std::to_string(d));
  }
  Convert("txt:Text");
  for (Integer d = 0; d < docs; ++d) {
    SCOPED_TRACE(d);
    std::string text = Read("random" + std::to_string(d) + ".txt");
    // Drops the UTF-8 byte order mark, which would otherwise count as part of the first line.
    if (text.rfind("\xef\xbb\xbf", 0) == 0) text.erase(0, 3);
    std::vector<std::u16string> lines;
    std::u16string all = UTF8ToUnicode(text);
    // The office suite reads spaces that begin a paragraph as a narrow space and a space each.
    std::erase(all, u'\u2006');
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
      // U+2028 counts as a line end as well, so line breaks and paragraph ends both split the
      // text. The extra step at i == all.size() stores the last line when nothing follows it:
      // "a\r\nb" gives "a" and "b".
      if (i == all.size() || all[i] == u'\n' || all[i] == u'\u2028') {
        std::u16string line = all.substr(start, i - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(line);
        start = i + 1;
      }
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Trailing empty lines are dropped on both sides, because a final line end adds an empty entry
    // that can't be told from an empty last paragraph. Empty paragraphs in the middle are still
    // compared.
    std::vector<std::u16string> want = expected[static_cast<size_t>(d)];
    while (!want.empty() && want.back().empty()) want.pop_back();
    EXPECT_EQ(lines, want);
  }
}

}  // namespace
