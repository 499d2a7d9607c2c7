// RTF from other programs: LibreOffice (headless) turns a hand-written text file, an HTML page
// and a flat ODF text into RTF, pandoc a Markdown text. Each loads without error with the text of
// its input, and the marked runs and paragraphs keep bold, italic, colour and alignment.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Classes.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "ToolOutput.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

bool HaveOutsideProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class TOutsideTempDir {
 public:
  TOutsideTempDir() {
    char name[] = "/tmp/rvrtfimport-XXXXXX";
    FPath = mkdtemp(name) ? name : "";
  }
  ~TOutsideTempDir() {
    std::error_code ec;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  std::string Path(const std::string& name) const { return FPath + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

 private:
  std::string FPath;
};

// A loaded document as paragraphs of characters with the text style of each.
struct TLoadedParagraph {
  std::u16string Text;
  std::vector<Integer> Styles;
  Integer ParaNo = 0;
};

class TOutsideRoot : public TTestFormattedData {
 public:
  explicit TOutsideRoot(TRVStyle* style) : TTestFormattedData(style) { Flags = {rvflRoot}; }
};

std::vector<TLoadedParagraph> LoadOutsideRTF(const std::string& rtf, TRVStyle& style, TRVRTFErrorCode& ec) {
  TOutsideRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  TMemoryStream ms;
  ms.WriteString(rtf);
  ms.SetPosition(0);
  ec = props.ReadFromStream(ms, &doc, false);
  std::vector<TLoadedParagraph> paras;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = doc.GetItem(i);
    if (!item->SameAsPrev() || paras.empty()) {
      paras.emplace_back();
      paras.back().ParaNo = item->ParaNo;
    }
    const std::u16string t = doc.GetItemTextW(i);
    paras.back().Text += t;
    paras.back().Styles.insert(paras.back().Styles.end(), t.size(), item->StyleNo);
  }
  // Writers end documents with empty paragraphs of their own.
  while (!paras.empty() && paras.back().Text.empty()) paras.pop_back();
  return paras;
}

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Whether every character of What inside paragraph P has a text style passing Test.
template <class TTest>
bool RunHas(const TLoadedParagraph& P, TRVStyle& style, const std::string& What, TTest Test) {
  const size_t at = P.Text.find(U16(What));
  if (at == std::u16string::npos) return false;
  for (size_t c = at; c < at + What.size(); ++c)
    if (!Test((*style.TextStyles())[P.Styles[c]])) return false;
  return true;
}

void ExpectFormattedDocument(const std::string& rtf, bool Colour, bool Alignment, const std::string& Source) {
  SCOPED_TRACE(Source);
  ASSERT_FALSE(rtf.empty()) << "no RTF was written";
  TRVStyle style;
  TRVRTFErrorCode ec = rtf_ec_Assertion;
  const std::vector<TLoadedParagraph> paras = LoadOutsideRTF(rtf, style, ec);
  ASSERT_EQ(ec, rtf_ec_OK);
  const size_t expectedParas = Alignment ? 3 : 2;
  ASSERT_EQ(paras.size(), expectedParas);
  const std::string first = Colour ? "Plain start bold words and italic words and red words end."
                                   : "Plain start bold words and italic words end.";
  EXPECT_EQ(paras[0].Text, U16(first));
  auto bold = [](TFontInfo* f) { return f->Style().Contains(fsBold); };
  auto italic = [](TFontInfo* f) { return f->Style().Contains(fsItalic); };
  EXPECT_TRUE(RunHas(paras[0], style, "bold words", bold));
  EXPECT_TRUE(RunHas(paras[0], style, "italic words", italic));
  EXPECT_TRUE(RunHas(paras[0], style, "Plain start", [&](TFontInfo* f) { return !bold(f) && !italic(f); }));
  if (Colour) {
    EXPECT_TRUE(RunHas(paras[0], style, "red words", [](TFontInfo* f) { return f->Color() == TColor(0x0000FF); }));
    EXPECT_TRUE(RunHas(paras[0], style, "end", [](TFontInfo* f) { return f->Color() != TColor(0x0000FF); }));
  }
  if (Alignment) {
    EXPECT_EQ(paras[1].Text, u"Centred paragraph");
    EXPECT_EQ(paras[2].Text, u"Right paragraph");
    EXPECT_EQ((*style.ParaStyles())[paras[0].ParaNo]->Alignment(), rvaLeft);
    EXPECT_EQ((*style.ParaStyles())[paras[1].ParaNo]->Alignment(), rvaCenter);
    EXPECT_EQ((*style.ParaStyles())[paras[2].ParaNo]->Alignment(), rvaRight);
  } else {
    EXPECT_EQ(paras[1].Text, u"Second paragraph.");
  }
}

const char* const kHTML =
    "<html><body>\n"
    "<p>Plain start <b>bold words</b> and <i>italic words</i> and <span style=\"color:#ff0000\">red words</span> "
    "end.</p>\n<p align=\"center\">Centred paragraph</p>\n<p align=\"right\">Right paragraph</p>\n</body></html>\n";

const char* const kFODT =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
    "<office:automatic-styles>\n"
    "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/>"
    "</style:style>\n"
    "<style:style style:name=\"I\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/>"
    "</style:style>\n"
    "<style:style style:name=\"R\" style:family=\"text\"><style:text-properties fo:color=\"#ff0000\"/>"
    "</style:style>\n"
    "<style:style style:name=\"C\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/>"
    "</style:style>\n"
    "<style:style style:name=\"E\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"end\"/>"
    "</style:style>\n"
    "</office:automatic-styles>\n<office:body><office:text>\n"
    "<text:p>Plain start <text:span text:style-name=\"B\">bold words</text:span> and "
    "<text:span text:style-name=\"I\">italic words</text:span> and "
    "<text:span text:style-name=\"R\">red words</text:span> end.</text:p>\n"
    "<text:p text:style-name=\"C\">Centred paragraph</text:p>\n"
    "<text:p text:style-name=\"E\">Right paragraph</text:p>\n"
    "</office:text></office:body></office:document>\n";

TEST(RTFImportOutside, LibreOfficeRTFLoadsWithTextAndFormatting) {
  if (!HaveOutsideProgram("soffice")) GTEST_SKIP() << "soffice is not installed (scripts/setup installs it)";
  TOutsideTempDir dir;
  dir.Write("page.html", kHTML);
  dir.Write("flat.fodt", kFODT);
  dir.Write("plain.txt", "First line of text\nSecond line here\n");
  // Its own profile, so that it neither waits for nor disturbs another instance; the page is
  // opened as a text document so that it has a text export.
  const std::string office = "soffice --headless --norestore -env:UserInstallation=file://" + dir.Path("profile") +
                             " --convert-to rtf --outdir " + dir.Path("out");
  RunTool(office + " --infilter='HTML (StarWriter)' " + dir.Path("page.html") + " >/dev/null 2>&1");
  RunTool(office + " " + dir.Path("flat.fodt") + " " + dir.Path("plain.txt") + " >/dev/null 2>&1");

  ExpectFormattedDocument(ReadFileBytes(dir.Path("out/page.rtf")), true, true, "HTML page");
  ExpectFormattedDocument(ReadFileBytes(dir.Path("out/flat.rtf")), true, true, "flat ODF text");

  const std::string plain = ReadFileBytes(dir.Path("out/plain.rtf"));
  ASSERT_FALSE(plain.empty());
  TRVStyle style;
  TRVRTFErrorCode ec = rtf_ec_Assertion;
  const std::vector<TLoadedParagraph> paras = LoadOutsideRTF(plain, style, ec);
  EXPECT_EQ(ec, rtf_ec_OK);
  ASSERT_EQ(paras.size(), 2u);
  EXPECT_EQ(paras[0].Text, u"First line of text");
  EXPECT_EQ(paras[1].Text, u"Second line here");
}

TEST(RTFImportOutside, PandocRTFLoadsWithTextAndFormatting) {
  if (!HaveOutsideProgram("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/setup installs it)";
  TOutsideTempDir dir;
  dir.Write("text.md", "Plain start **bold words** and *italic words* end.\n\nSecond paragraph.\n");
  RunTool("pandoc -s -t rtf -o " + dir.Path("text.rtf") + " " + dir.Path("text.md") + " 2>/dev/null");
  ExpectFormattedDocument(ReadFileBytes(dir.Path("text.rtf")), false, false, "pandoc");
}

}  // namespace
