// RTF as other word processors and converters write it, typed from the grammar in the shapes they
// use: characters beyond the basic plane split by \uc, Greek as Unicode in a Symbol font,
// character styles after plain text, style sheets whose styles have parents. Each is read,
// written and read again, and what the document holds goes out to text, HTML and DocX unchanged.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "RVDocXPackage.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVRTFWriter.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"
#include "VazeVeda.h"
#include "engine/io/ControlsOnFormTest.h"
#include "engine/io/ZipTestReader.h"

namespace {

using namespace zip_test_reader;

class RTFFromOtherProgramsTest : public ControlsOnFormTest {
 protected:
  RUrozEzad* MakeViewer(TRVStyle* Style, bool Templates) {
    RUrozEzad* v = MakeControl<RUrozEzad>(Style);
    v->SetUseStyleTemplates(Templates);
    return v;
  }
  static bool Load(RUrozEzad* V, const std::string& RTF) {
    TRVMemoryStream ms;
    ms.WriteString(RTF);
    ms.SetPosition(0);
    const bool ok = V->LoadRTFFromStream(ms);
    V->Format();
    return ok;
  }
  static std::string SaveRTF(RUrozEzad* V) {
    TRVMemoryStream ms;
    EXPECT_TRUE(V->SaveRTFToStream(ms, false));
    return ms.Bytes();
  }
  // The document's text, paragraphs joined by "¶".
  static std::string Text(RUrozEzad* V) {
    std::string r;
    TCustomRVData* d = V->RVData;
    for (Integer i = 0; i < d->ItemCount(); ++i) {
      if (i > 0 && !d->GetItem(i)->SameAsPrev()) r += "¶";
      if (d->GetItem(i)->StyleNo >= 0) r += UTF8Encode(d->GetItemTextW(i));
    }
    return r;
  }
};

TEST_F(RTFFromOtherProgramsTest, TextReadsWholeAndComesBackTheSame) {
  const std::string head =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Liberation Serif;}"
      "{\\f5\\fnil\\fprq0\\fcharset0 Symbol;}}\\pard\\plain \\f0 ";
  struct TCase {
    const char* Name;
    std::string RTF;
    const char* Text;
  } cases[] = {
      // The word processor's form: no stand-in for the first half, one for the second.
      {"a pair split by \\uc", head + "smile \\uc0 \\u55357\\uc1 \\u56832\\'3f end\\par}", "smile \U0001F600 end"},
      // The converter's form: negative numbers, a stand-in after each half.
      {"a pair with stand-ins", head + "a \\u-10179?\\u-8704? b\\par}", "a \U0001F600 b"},
      {"a pair split by words that change nothing", head + "\\u55357?\\b0\\f0\\uc1 \\u56832? x\\par}", "\U0001F600 x"},
      // A change of look between the halves: the character takes the look of its second half.
      {"a pair split by a change of look", head + "a\\u55357?\\b\\u56832?b\\par}", "a\U0001F600b"},
      {"a pair split by a direction and a language", head + "\\u55357?\\ltrch\\lang1033 \\u56832?\\par}",
       "\U0001F600"},
      {"a half alone", head + "a\\u55357?b\\par}", "a\uFFFDb"},
      {"Greek in a Symbol font", head + "{\\f5 \\u945\\'3f\\u946\\'3f\\u947\\'3f}\\par}", "αβγ"},
      {"a character style after plain text", head + "plain {\\i styled}\\par}", "plain styled"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVStyle style;
    RUrozEzad* v = MakeViewer(&style, false);
    ASSERT_TRUE(Load(v, c.RTF));
    EXPECT_EQ(Text(v), c.Text);
    TRVStyle again;
    RUrozEzad* w = MakeViewer(&again, false);
    ASSERT_TRUE(Load(w, SaveRTF(v)));
    EXPECT_EQ(Text(w), c.Text);
  }
}

// Greek read as Unicode in a Symbol font is text of its own, while symbol codes in the same font
// (8-bit and the private-area form) stand for what the font draws: the clipboard's text, saved
// text, HTML in UTF-8 and in references, and DocX all give the same characters.
TEST_F(RTFFromOtherProgramsTest, UnicodeInASymbolFontPassesThroughEveryWriter) {
  TRVStyle style;
  RUrozEzad* v = MakeViewer(&style, false);
  ASSERT_TRUE(Load(v,
                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f5\\fnil\\fcharset0 Symbol;}}\\pard\\plain"
                   "{\\f5 \\u945\\'3f\\u946\\'3f\\u947\\'3f abg\\u-3984?}\\par}"));
  const TRVUnicodeString want = u"\u03B1\u03B2\u03B3 \u03B1\u03B2\u03B3\u03C0";
  v->SelectAll();
  EXPECT_EQ(v->GetSelTextW(), want);
  TRVMemoryStream text;
  ASSERT_TRUE(v->SaveTextToStreamW(u"", text, 0, false, true, false));
  EXPECT_EQ(UTF8Encode(TRVUnicodeString(reinterpret_cast<const char16_t*>(text.Memory()), size_t(text.Size()) / 2)),
            UTF8Encode(want));
  TRVMemoryStream utf8, refs;
  ASSERT_TRUE(v->SaveHTMLToStream(utf8, u"", u"t", u"", TRVSaveOptions{rvsoUTF8}));
  EXPECT_NE(utf8.Bytes().find(UTF8Encode(u"\u03B1\u03B2\u03B3") + " " + UTF8Encode(u"\u03B1\u03B2\u03B3\u03C0")),
            std::string::npos)
      << utf8.Bytes();
  ASSERT_TRUE(v->SaveHTMLToStream(refs, u"", u"t", u"", TRVSaveOptions{}));
  EXPECT_NE(refs.Bytes().find("&#945;&#946;&#947; &alpha;&beta;&gamma;&pi;"), std::string::npos) << refs.Bytes();
  TRVMemoryStream docx;
  ASSERT_TRUE(v->SaveDocXToStream(docx, false));
  std::vector<TZipEntryRead> entries;
  ASSERT_EQ(ReadZip(docx.Bytes(), entries), "");
  for (const TZipEntryRead& e : entries)
    if (e.Name == "word/document.xml") {
      EXPECT_NE(e.Data.find(">" + UTF8Encode(u"\u03B1\u03B2\u03B3") + "</w:t>"), std::string::npos) << e.Data;
      EXPECT_NE(e.Data.find("w:char=\"0061\"/>"), std::string::npos);
      EXPECT_EQ(e.Data.find("w:char=\"03B1\""), std::string::npos);
    }
}

// A character style takes only the text inside its group: the text before keeps its own style,
// so that changing the style's template leaves it alone and the export names the style for the
// styled run only.
TEST_F(RTFFromOtherProgramsTest, ACharacterStyleTakesOnlyItsOwnText) {
  TRVStyle style;
  RUrozEzad* v = MakeViewer(&style, true);
  ASSERT_TRUE(Load(v,
                   "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                   "{\\stylesheet{\\s0\\snext0 Normal;}{\\*\\cs10\\additive\\i\\cf1 Emphasis;}}"
                   "\\pard\\plain \\s0 plain {\\cs10\\i\\cf1 styled} after\\par}"));
  ASSERT_EQ(Text(v), "plain styled after");
  TRVStyleTemplate* emphasis = style.StyleTemplates()->FindItemByName(u"Emphasis");
  ASSERT_NE(emphasis, nullptr);
  TCustomRVData* d = v->RVData;
  std::string styled;
  for (Integer i = 0; i < d->ItemCount(); ++i) {
    TFontInfo* font = style.TextStyles()->GetItem(d->GetItem(i)->StyleNo);
    if (font->StyleTemplateId() == emphasis->Id()) styled += UTF8Encode(d->GetItemTextW(i));
  }
  EXPECT_EQ(styled, "styled");
  const std::string rtf = SaveRTF(v);
  const size_t cs = rtf.find("\\cs", rtf.find("\\par"));
  ASSERT_NE(cs, std::string::npos) << rtf;
  EXPECT_LT(rtf.find("plain "), cs);
  EXPECT_LT(cs, rtf.find("styled"));
}

// Templates with parents, character templates and sizes other than RTF's default go out as RTF
// and come back with the same sizes and properties; the second export equals the first. The
// style sheet is the word processor's kind: a heading based on a larger heading, bold turned off
// in a style whose parent is bold, character styles of RTF's default size and of none.
TEST_F(RTFFromOtherProgramsTest, AStyleSheetWithParentsComesBackTheSame) {
  const std::string input =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Liberation Serif;}{\\f1\\fmodern Courier New;}}"
      "{\\stylesheet{\\s0\\snext0\\f0\\fs24 Normal;}"
      "{\\s1\\sbasedon0\\snext2\\f0\\fs32\\b Heading;}"
      "{\\s2\\sbasedon1\\snext2\\f0\\fs20\\b0\\i Body;}"
      "{\\*\\cs10\\additive\\f1\\fs20 Small;}"
      "{\\*\\cs11\\additive\\sbasedon10\\f1\\fs20\\b Small Bold;}"
      "{\\*\\cs12\\additive\\fs24 Twelve;}{\\*\\cs13\\additive\\i Any Size;}}"
      "\\pard\\plain\\s1\\f0\\fs32\\b Title\\par\\pard\\plain\\s2\\f0\\fs20\\i body {\\cs11\\f1\\fs20\\b\\i bold}\\par}";
  // Each template: its valid text properties' size and bold and italic, as the text shows them.
  auto sheet = [](TRVStyle& Style) {
    std::string r;
    TRVStyleTemplateCollection* templates = Style.StyleTemplates();
    for (Integer i = 0; i < templates->Count(); ++i) {
      TRVStyleTemplate* t = templates->GetItem(i);
      TFontInfo text(nullptr);
      TRVStyleTemplate::ApplyToTextStyle(t, &text, nullptr);
      r += UTF8Encode(t->Name()) + ":" + std::to_string(text.SizeDouble()) +
           (text.Style().Contains(fsBold) ? "b" : "") + (text.Style().Contains(fsItalic) ? "i" : "") +
           (t->ValidTextProperties().Contains(rvfiSize) ? "" : "(no size)") +
           (text.FontName() == u"Courier New" ? "c" : "") + ";";
    }
    return r;
  };
  TRVStyle first;
  RUrozEzad* v = MakeViewer(&first, true);
  ASSERT_TRUE(Load(v, input));
  const std::string read = sheet(first);
  // A character style that gives itself RTF's default size keeps it; one that gives none has none.
  EXPECT_EQ(read,
            "Normal:24;Heading:32b;Body:20i;Small:20c;Small Bold:20b(no size)c;Twelve:24;Any Size:20i(no size);");
  const std::string exported = SaveRTF(v);
  TRVStyle second;
  RUrozEzad* w = MakeViewer(&second, true);
  ASSERT_TRUE(Load(w, exported));
  EXPECT_EQ(sheet(second), read);
  EXPECT_EQ(Text(w), "Title¶body bold");
  for (Integer i = 0; i < w->RVData->ItemCount(); ++i) {
    TFontInfo* font = second.TextStyles()->GetItem(w->RVData->GetItem(i)->StyleNo);
    EXPECT_EQ(font->SizeDouble(), i == 0 ? 32 : 20) << i;
  }
  const std::string again = SaveRTF(w);
  EXPECT_EQ(again.substr(again.find("{\\stylesheet")), exported.substr(exported.find("{\\stylesheet")));
  // A template that takes its font from its parent names it, as readers that do not build on the
  // parent need.
  const std::string smallBold = exported.substr(exported.rfind("{", exported.find("Small Bold;}")));
  bool namesFont = false;
  for (size_t at = smallBold.find("\\f"); at != std::string::npos; at = smallBold.find("\\f", at + 1))
    namesFont = namesFont || (at + 2 < smallBold.size() && std::isdigit(static_cast<unsigned char>(smallBold[at + 2])));
  EXPECT_TRUE(namesFont) << smallBold;
  // Readers that build a style on its parent's formatting see Body's bold turned off.
  const std::string body = exported.substr(exported.rfind("{", exported.find("Body;}")));
  EXPECT_NE(body.find("\\b0"), std::string::npos) << body;
  EXPECT_NE(body.find("\\fs20"), std::string::npos) << body;
}

// Other programs mark a paragraph that begins a page with \pagebb rather than writing \page
// before it: either way the paragraph starts a page, a numbered one at its marker, and the
// document's RTF keeps the break.
TEST_F(RTFFromOtherProgramsTest, AParagraphThatBeginsAPageStartsOne) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
      "\\pard a\\par\\pard\\pagebb b\\par\\pard c\\page d\\par\\pard\\pagebb\\ls1 e\\par\\pard f\\par}";
  TRVStyle style;
  RUrozEzad* v = MakeViewer(&style, false);
  ASSERT_TRUE(Load(v, rtf));
  auto breaks = [](RUrozEzad* V) {
    std::string r;
    for (Integer i = 0; i < V->ItemCount(); ++i) {
      TCustomRVItemInfo* item = V->RVData->GetItem(i);
      r += item->StyleNo >= 0 ? UTF8Encode(V->GetItemTextW(i)) : std::string("#");
      if (item->PageBreakBefore()) r += "^";
    }
    return r;
  };
  EXPECT_EQ(breaks(v), "ab^cd^#^ef");
  TRVStyle again;
  RUrozEzad* w = MakeViewer(&again, false);
  ASSERT_TRUE(Load(w, SaveRTF(v)));
  EXPECT_EQ(breaks(w), "ab^cd^#^ef");
}

}  // namespace
