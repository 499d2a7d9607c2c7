// The font and colour tables and encoded text as other programs read them: an RTF of the tables
// of a test style sheet and one paragraph per code page, converted to plain text by LibreOffice
// and by pandoc (scripts/setup installs both), gives the text back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Classes.h"
#include "RVRTFTables.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class TReadersTempDir {
 public:
  TReadersTempDir() {
    char name[] = "/tmp/rvrtftables-XXXXXX";
    FPath = mkdtemp(name) ? name : "";
  }
  ~TReadersTempDir() {
    std::error_code ec;
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  std::string Path(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};


struct TCodePageText {
  Cardinal CodePage;
  TFontCharset Charset;
  const char16_t* FontName;
  TColor Color;
  std::u16string Text;
};

// Paragraphs of text in four code pages, each in a font of its character set and a colour of its
// own; the text holds what the encoder escapes (braces, backslashes, the special words, a
// Shift-JIS character whose second byte is a backslash).
const TCodePageText kParagraphs[] = {
    {1252, 0, u"Liberation Serif", clRed, u"Caf\u00e9 na\u00efve \u2013 \u201cquoted\u201d {braces} back\\slash \u20ac5"},
    {1251, 204, u"DejaVu Sans", clBlue, u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440 \u2014 \u0451\u0436"},
    {932, 128, u"Droid Sans Fallback", clGreen, u"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 \u30bd\u8868\u30de"},
    {936, 134, u"\u5b8b\u4f53", clPurple, u"\u4e2d\u6587\u6587\u672c \u201c\u5f15\u53f7\u201d \u4e57\u4e84\u4e87"},
};

// The document: header, the tables as the export builds them from the style sheet, and one
// paragraph per code page in its text style.
std::string TestRTF() {
  TRVStyle style;
  while (style.TextStyles()->Count() > 0) style.TextStyles()->Delete(0);
  for (const TCodePageText& p : kParagraphs) {
    TFontInfo* t = style.TextStyles()->Add();
    t->SetFontName(p.FontName);
    t->SetCharset(p.Charset);
    t->SetColor(p.Color);
  }
  TTestFormattedData doc(&style);
  TRVRTFTables tables;
  TRVIntegerList styleToFont, counts;
  std::unique_ptr<TRVIntegerList> templateFonts;
  TRVRTFSavingData saving;
  saving.RTFTables = &tables;
  saving.StyleToFont = &styleToFont;
  saving.ListOverrideOffsetsList1 = &counts;
  RVFillRTFExportTables(&doc, saving, clNone, {}, templateFonts);
  TMemoryStream rtf;
  rtf.WriteString("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0");
  RVWriteRTFFontTable(rtf, &tables, true);
  RVWriteRTFColorTable(rtf, &tables);
  rtf.WriteString("\r\n");
  for (Integer i = 0; i < style.TextStyles()->Count(); ++i) {
    TFontInfo* t = style.TextStyles()->GetItem(i);
    rtf.WriteString("\\pard\\plain\\f" + std::to_string(styleToFont.Get(i)) + "\\fs24");
    t->SaveRTFToStream(&rtf, &styleToFont, &tables, &style, true);
    rtf.WriteString(" ");
    RVWriteRTFUnicodeText(&rtf, kParagraphs[i].Text, kParagraphs[i].CodePage, true, false, false, false, false, false);
    rtf.WriteString("\\par\r\n");
  }
  rtf.WriteString("}");
  return rtf.Bytes();
}

// Every paragraph's text stands on a line of its own in the reader's plain text.
void ExpectParagraphs(const std::string& plainUTF8, const char* reader) {
  for (const TCodePageText& p : kParagraphs) {
    const std::string want = UnicodeToUTF8(p.Text);
    EXPECT_NE(plainUTF8.find(want), std::string::npos)
        << reader << " lost the text of code page " << p.CodePage << ": " << want << "\nin:\n" << plainUTF8;
  }
}

TEST(RTFTablesReaders, LibreOfficeAndPandocReadTheTablesAndText) {
  const bool office = HaveProgram("soffice"), pandoc = HaveProgram("pandoc");
  if (!office && !pandoc) GTEST_SKIP() << "neither soffice nor pandoc is installed (scripts/setup installs both)";
  TReadersTempDir dir;
  const std::string rtf = TestRTF();
  for (char c : rtf) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  std::ofstream(dir.Path("doc.rtf"), std::ios::binary) << rtf;
  if (pandoc) {
    ExpectParagraphs(RunTool("pandoc -f rtf -t plain --wrap=none " + dir.Path("doc.rtf") + " 2>/dev/null"), "pandoc");
  }
  if (office) {
    // Its own profile, so that it neither waits for nor disturbs another instance.
    RunTool("soffice --headless --norestore -env:UserInstallation=file://" + dir.Path("profile") +
            " --convert-to 'txt:Text (encoded):UTF8' --outdir " + dir.Path("out") + " " + dir.Path("doc.rtf") +
            " >/dev/null 2>&1");
    const std::string txt = ReadFileBytes(dir.Path("out/doc.txt"));
    ASSERT_FALSE(txt.empty()) << "LibreOffice wrote no text";
    ExpectParagraphs(txt, "LibreOffice");
  }
  if (!office || !pandoc) GTEST_SKIP() << (office ? "pandoc" : "soffice") << " is not installed; the other passed";
}

}  // namespace
