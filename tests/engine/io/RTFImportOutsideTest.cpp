// RTF from other programs: LibreOffice (headless) turns a hand-written text file, an HTML page
// and flat ODF texts into RTF, pandoc Markdown texts. Each loads without error with the text of
// its input, and the marked runs and paragraphs keep bold, italic, colour and alignment; lists
// keep their markers and list types, and notes, link targets, bookmarks, headers, footers and
// pictures arrive where they belong.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Classes.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVGraphicItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "ToolOutput.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

// Runs soffice and pandoc on small inputs and checks what the RTF reader makes of their output; a
// test is skipped when the shell's "command -v" does not find its program. Inputs and results live
// in a temporary directory that goes away with its object. From there the RTF takes one of two
// paths. LoadOutsideRTF reduces a document to paragraphs with a style index per character, which
// ExpectFormattedDocument compares with the expected runs. TOutsidePartsLoad keeps the loaded
// document with its header, footer and link events, so that markers, notes and pictures can be
// examined as items.
bool HaveOutsideProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class TOutsideTempDir {
 public:
  TOutsideTempDir() {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the XXXXXX in place.
    // On failure it returns null and FPath stays empty.
    char name[] = "/tmp/rvrtfimport-XXXXXX";
    FPath = mkdtemp(name) ? name : "";
  }
  ~TOutsideTempDir() {
    std::error_code ec;
    // An empty FPath means no directory was made, so nothing is removed. The error_code overload
    // reports failure through ec instead of throwing out of a destructor.
    if (!FPath.empty()) std::filesystem::remove_all(FPath, ec);
  }
  std::string Path(const std::string& name) const { return FPath + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a converter is started on it. Binary mode writes the bytes unchanged.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

 private:
  std::string FPath;
};

// A loaded document as paragraphs of characters with the text style of each.
struct TLoadedParagraph {
  std::u16string Text;
  // Parallel to Text: one index into the style's TextStyles for each UTF-16 unit, so Styles[c]
  // belongs to Text[c].
  std::vector<Integer> Styles;
  // Index into the style's ParaStyles, taken from the item that starts the paragraph.
  Integer ParaNo = 0;
};

class TOutsideRoot : public TTestFormattedData {
 public:
  explicit TOutsideRoot(TRVStyle* style) : TTestFormattedData(style) { Flags = {rvflRoot}; }
};

// The document itself is local and gone on return; the result holds only copied text and style
// indices. Those indices mean something only together with the same style object, so the caller
// must keep it and look them up there. The reader's result goes to ec, and the paragraphs are
// collected whatever it is.
std::vector<TLoadedParagraph> LoadOutsideRTF(const std::string& rtf, TRVStyle& style, TRVRTFErrorCode& ec) {
  TOutsideRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  TMemoryStream ms;
  ms.WriteString(rtf);
  // Writing leaves the position at the end of the stream, so it must go back to the start before
  // reading.
  ms.SetPosition(0);
  ec = props.ReadFromStream(ms, &doc, false);
  std::vector<TLoadedParagraph> paras;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = doc.GetItem(i);
    // An item that does not continue the previous one opens a paragraph. The test for empty makes
    // the first item open one too, so that back() below has something to refer to.
    if (!item->SameAsPrev() || paras.empty()) {
      paras.emplace_back();
      paras.back().ParaNo = item->ParaNo;
    }
    const std::u16string t = doc.GetItemTextW(i);
    paras.back().Text += t;
    // Repeats the item's style once per character. With "Plain start " (12 units) and "bold words"
    // (10) in one paragraph, Styles gets 12 entries of the first style and then 10 of the second,
    // 22 like Text. An item with empty text adds nothing to either.
    paras.back().Styles.insert(paras.back().Styles.end(), t.size(), item->StyleNo);
  }
  // Writers end documents with empty paragraphs of their own.
  while (!paras.empty() && paras.back().Text.empty()) paras.pop_back();
  return paras;
}

// Widens byte by byte, so it is right for ASCII only: a character of several UTF-8 bytes would
// become several units. Expected texts with other characters need a u"" literal.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Whether every character of What inside paragraph P has a text style passing Test.
template <class TTest>
bool RunHas(const TLoadedParagraph& P, TRVStyle& style, const std::string& What, TTest Test) {
  // Only the first occurrence is examined, so What must be unique in the paragraph or mean its
  // first place. That is why callers ask for "bold words" and not "words", which occurs in several
  // runs.
  const size_t at = P.Text.find(U16(What));
  if (at == std::u16string::npos) return false;
  // U16 gives one unit per byte, so What.size() is also the length of the match in P.Text. "bold
  // words" found at 12 checks the styles at 12 to 21, and one failing character fails the run.
  for (size_t c = at; c < at + What.size(); ++c)
    if (!Test((*style.TextStyles())[P.Styles[c]])) return false;
  return true;
}

// Colour and Alignment tell which formatting the source could express, and so which text and how
// many paragraphs to expect. A failed ASSERT leaves only this function; the calling test goes on
// to its next document, and the trace names the source in the message.
void ExpectFormattedDocument(const std::string& rtf, bool Colour, bool Alignment, const std::string& Source) {
  SCOPED_TRACE(Source);
  ASSERT_FALSE(rtf.empty()) << "no RTF was written";
  TRVStyle style;
  // Starts as an error code, so that only a result set by the load can pass the check for OK.
  TRVRTFErrorCode ec = rtf_ec_Assertion;
  const std::vector<TLoadedParagraph> paras = LoadOutsideRTF(rtf, style, ec);
  ASSERT_EQ(ec, rtf_ec_OK);
  const size_t expectedParas = Alignment ? 3 : 2;
  // Has to stop here on a mismatch, because the checks below index paras up to 2 with Alignment
  // and up to 1 without.
  ASSERT_EQ(paras.size(), expectedParas);
  const std::string first = Colour ? "Plain start bold words and italic words and red words end."
                                   : "Plain start bold words and italic words end.";
  EXPECT_EQ(paras[0].Text, U16(first));
  auto bold = [](TFontInfo* f) { return f->Style().Contains(fsBold); };
  auto italic = [](TFontInfo* f) { return f->Style().Contains(fsItalic); };
  EXPECT_TRUE(RunHas(paras[0], style, "bold words", bold));
  EXPECT_TRUE(RunHas(paras[0], style, "italic words", italic));
  // The text before the first formatted run must have neither attribute, which catches formatting
  // applied to the whole paragraph.
  EXPECT_TRUE(RunHas(paras[0], style, "Plain start", [&](TFontInfo* f) { return !bold(f) && !italic(f); }));
  if (Colour) {
    // TColor keeps red in the low byte, so 0x0000FF is the #ff0000 of the HTML and ODF sources.
    EXPECT_TRUE(RunHas(paras[0], style, "red words", [](TFontInfo* f) { return f->Color() == TColor(0x0000FF); }));
    // The word after the red run shows that the colour ends with its run.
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

// A root that numbers its markers, and has header and footer documents of its own.
class TOutsidePartRoot : public TListFormattedData {
 public:
  explicit TOutsidePartRoot(TRVStyle* style) : TListFormattedData(style) { Flags = {rvflRoot}; }
};

// Records the link targets in the order in which the reader reports them, and leaves the arguments
// it is given unchanged.
class TOutsideLinkEvents : public TRVDataRootEvents {
 public:
  TOutsideLinkEvents() : TRVDataRootEvents(nullptr) {}
  void ReadHyperlink(TPersistent*, UnicodeString& Target, UnicodeString&, TRVLoadFormat, Integer&, TRVTag&,
                     TRVUnicodeString&) override {
    Targets.push_back(Target);
  }
  std::vector<UnicodeString> Targets;
};

// One load of an outside program's RTF with everything the import can place.
struct TOutsidePartsLoad {
  // The order of the members matters: the three documents are built with the address of Style, and
  // members are destroyed in reverse, so Style, Props and Events outlive the documents that point
  // to them.
  TRVStyle Style;
  TRVDataRootProperties Props{nullptr};
  TOutsideLinkEvents Events;
  TOutsidePartRoot Main{&Style}, Header{&Style}, Footer{&Style};
  // Main gets its properties and events before any Load. The pointers lead to members of this same
  // object, so it must stay where it was built and not be copied.
  TOutsidePartsLoad() {
    Main.RootProps = &Props;
    Main.RootEvents = &Events;
    Props.SetHeader(&Header, rvhftNormal);
    Props.SetFooter(&Footer, rvhftNormal);
  }
  // Footer and Header are destroyed before Props, so Props has to let go of them first or it would
  // be left with pointers to dead documents.
  ~TOutsidePartsLoad() {
    Props.SetHeader(nullptr, rvhftNormal);
    Props.SetFooter(nullptr, rvhftNormal);
  }
  // Uses the same style modes as LoadOutsideRTF, but reads into Main, which stays alive afterwards
  // so that the checks can walk its items.
  TRVRTFErrorCode Load(const std::string& rtf) {
    TRVRTFReaderProperties props(&Main);
    props.SetTextStyleMode(rvrsAddIfNeeded);
    props.SetParaStyleMode(rvrsAddIfNeeded);
    TMemoryStream ms;
    ms.WriteString(rtf);
    ms.SetPosition(0);
    return props.ReadFromStream(ms, &Main, false);
  }
  // The markers in document order. The pointers refer to items of Main and are good only while
  // this object and its content last.
  std::vector<TRVMarkerItemInfo*> Markers() {
    std::vector<TRVMarkerItemInfo*> r;
    for (Integer i = 0; i < Main.ItemCount(); ++i)
      if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(Main.GetItem(i))) r.push_back(m);
    return r;
  }
  TRVListType ListType(const TRVMarkerItemInfo* m) {
    TRVListLevel* level = m->GetLevelInfo(&Style);
    // A marker without a list level gives rvlstPicture, a type that none of the checks expects, so
    // it fails a comparison instead of causing a null access.
    return level ? level->ListType() : rvlstPicture;
  }
  // The first item of the main document that is a T or derives from it, or null when there is
  // none; callers assert on that before use.
  template <class T>
  T* First() {
    for (Integer i = 0; i < Main.ItemCount(); ++i)
      if (auto* item = dynamic_cast<T*>(Main.GetItem(i))) return item;
    return nullptr;
  }
};

// The text of a document's text items, joined.
std::u16string OutsideDocText(TCustomRVData& doc) {
  // Items with a negative style number, which are not text, are left out, and nothing is put
  // between paragraphs. A note or marker therefore leaves no trace, and neighbouring paragraphs
  // run together, so callers search for parts instead of comparing the whole.
  std::u16string r;
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (doc.GetItemStyle(i) >= 0) r += doc.GetItemTextW(i);
  return r;
}

bool OutsideHas(const std::u16string& text, const char16_t* what) { return text.find(what) != std::u16string::npos; }

// A 4 x 2 PNG, shown one inch wide and half an inch high.
const char* const kFODTParts =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
    "<office:automatic-styles>\n"
    "<text:list-style style:name=\"N\"><text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" "
    "style:num-format=\"1\"/></text:list-style>\n"
    "<text:list-style style:name=\"B\"><text:list-level-style-bullet text:level=\"1\" "
    "text:bullet-char=\"\xE2\x80\xA2\"/></text:list-style>\n"
    "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"8.5in\" "
    "fo:page-height=\"11in\"/><style:header-style/><style:footer-style/></style:page-layout>\n"
    "</office:automatic-styles>\n"
    "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">"
    "<style:header><text:p>Head text</text:p></style:header><style:footer><text:p>Foot text</text:p></style:footer>"
    "</style:master-page></office:master-styles>\n"
    "<office:body><office:text>\n"
    "<text:p>Intro <text:a xlink:type=\"simple\" xlink:href=\"http://example.org/page\">a link</text:a> and "
    "<text:bookmark text:name=\"mark1\"/>marked text<text:note text:id=\"n1\" text:note-class=\"footnote\">"
    "<text:note-citation>1</text:note-citation><text:note-body><text:p>The note text.</text:p></text:note-body>"
    "</text:note>.</text:p>\n"
    "<text:list text:style-name=\"N\"><text:list-item><text:p>first</text:p></text:list-item>"
    "<text:list-item><text:p>second</text:p></text:list-item></text:list>\n"
    "<text:list text:style-name=\"B\"><text:list-item><text:p>bullet one</text:p></text:list-item>"
    "<text:list-item><text:p>bullet two</text:p></text:list-item></text:list>\n"
    "<text:p>Picture <draw:frame draw:name=\"img\" text:anchor-type=\"as-char\" svg:width=\"1in\" "
    "svg:height=\"0.5in\"><draw:image><office:binary-data>"
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAADwyuo0AAAADklEQVR4nGNwQAIMyBwAThoGAV4Fz1IAAAAASUVORK5CYII="
    "</office:binary-data></draw:image></draw:frame> end</text:p>\n"
    "</office:text></office:body></office:document>\n";

void ExpectOfficeParts(const std::string& rtf) {
  SCOPED_TRACE("flat ODF text with lists, a note, a link, a bookmark, a header, a footer and a picture");
  ASSERT_FALSE(rtf.empty()) << "no RTF was written";
  TOutsidePartsLoad d;
  ASSERT_EQ(d.Load(rtf), rtf_ec_OK);
  const std::u16string text = OutsideDocText(d.Main);
  for (const char16_t* part : {u"Intro a link and marked text", u"first", u"second", u"bullet one", u"bullet two"})
    EXPECT_TRUE(OutsideHas(text, part)) << std::string(part, part + std::char_traits<char16_t>::length(part));
  const std::vector<TRVMarkerItemInfo*> m = d.Markers();
  // Two items in each of two lists. The count must hold before m[0] to m[3] are used.
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(d.ListType(m[0]), rvlstDecimal);
  // Both numbers belong to one list, so the second counts on from 1 to 2 and shows as "2.", the
  // point coming from the num-suffix in the source.
  EXPECT_EQ(m[0]->ListNo, m[1]->ListNo);
  EXPECT_EQ(m[0]->Counter, 1);
  EXPECT_EQ(m[1]->Counter, 2);
  EXPECT_EQ(m[1]->DisplayString, u"2.");
  EXPECT_EQ(d.ListType(m[2]), rvlstBullet);
  EXPECT_EQ(d.ListType(m[3]), rvlstBullet);
  // The bullets must not have been joined to the numbered list before them.
  EXPECT_NE(m[2]->ListNo, m[0]->ListNo);
  ASSERT_EQ(d.Events.Targets.size(), 1u);
  EXPECT_EQ(d.Events.Targets[0], u"http://example.org/page");
  // The bookmark arrives as a checkpoint, found by the bookmark's own name.
  TRVCPInfo* cp = d.Main.FindCheckpointByName(u"mark1");
  ASSERT_NE(cp, nullptr);
  auto* note = d.First<TRVFootnoteItemInfo>();
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(OutsideHas(OutsideDocText(*note->Document()), u"The note text."));
  EXPECT_TRUE(OutsideHas(OutsideDocText(d.Header), u"Head text"));
  EXPECT_TRUE(OutsideHas(OutsideDocText(d.Footer), u"Foot text"));
  auto* pic = d.First<TRVGraphicItemInfo>();
  ASSERT_NE(pic, nullptr);
  // The size comes from the frame and not from the 4 x 2 pixels of the image: 1 inch at 96 pixels
  // per inch is 96, and 0.5 inch is 48.
  EXPECT_EQ(pic->ImageWidth, 96);
  EXPECT_EQ(pic->ImageHeight, 48);
}

// Has the same three paragraphs as kFODT, so that both go through ExpectFormattedDocument with the
// same expectations. A change to the wording here must be made there too.
const char* const kHTML =
    "<html><body>\n"
    "<p>Plain start <b>bold words</b> and <i>italic words</i> and <span style=\"color:#ff0000\">red words</span> "
    "end.</p>\n<p align=\"center\">Centred paragraph</p>\n<p align=\"right\">Right paragraph</p>\n</body></html>\n";

// The first paragraph names no paragraph style and is expected to be left-aligned; C centres, and
// E uses "end", which is the right side in left-to-right text.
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
  dir.Write("parts.fodt", kFODTParts);
  // Its own profile, so that it neither waits for nor disturbs another instance; the page is
  // opened as a text document so that it has a text export.
  const std::string office = "soffice --headless --norestore -env:UserInstallation=file://" + dir.Path("profile") +
                             " --convert-to rtf --outdir " + dir.Path("out");
  // The page is converted in a run of its own because the import filter given here is meant for
  // HTML and must not be applied to the other three inputs.
  RunTool(office + " --infilter='HTML (StarWriter)' " + dir.Path("page.html") + " >/dev/null 2>&1");
  RunTool(office + " " + dir.Path("flat.fodt") + " " + dir.Path("plain.txt") + " " + dir.Path("parts.fodt") +
          " >/dev/null 2>&1");
  // The converter names each result after its input, so parts.fodt becomes out/parts.rtf. The
  // inputs need different base names, or one result would overwrite another.
  ExpectOfficeParts(ReadFileBytes(dir.Path("out/parts.rtf")));

  ExpectFormattedDocument(ReadFileBytes(dir.Path("out/page.rtf")), true, true, "HTML page");
  ExpectFormattedDocument(ReadFileBytes(dir.Path("out/flat.rtf")), true, true, "flat ODF text");

  const std::string plain = ReadFileBytes(dir.Path("out/plain.rtf"));
  ASSERT_FALSE(plain.empty());
  TRVStyle style;
  TRVRTFErrorCode ec = rtf_ec_Assertion;
  const std::vector<TLoadedParagraph> paras = LoadOutsideRTF(plain, style, ec);
  EXPECT_EQ(ec, rtf_ec_OK);
  // Two lines of the text file make two paragraphs; empty ones at the end have already been
  // dropped by LoadOutsideRTF.
  ASSERT_EQ(paras.size(), 2u);
  EXPECT_EQ(paras[0].Text, u"First line of text");
  EXPECT_EQ(paras[1].Text, u"Second line here");
}

TEST(RTFImportOutside, PandocRTFLoadsWithTextAndFormatting) {
  if (!HaveOutsideProgram("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/setup installs it)";
  TOutsideTempDir dir;
  dir.Write("text.md", "Plain start **bold words** and *italic words* end.\n\nSecond paragraph.\n");
  // With -s pandoc writes a complete document with its RTF header; without it the output would be
  // only a fragment.
  RunTool("pandoc -s -t rtf -o " + dir.Path("text.rtf") + " " + dir.Path("text.md") + " 2>/dev/null");
  // The Markdown text has neither colour nor alignment, so the shorter first sentence and two
  // paragraphs are expected.
  ExpectFormattedDocument(ReadFileBytes(dir.Path("text.rtf")), false, false, "pandoc");

  // pandoc writes list numbers and bullets as text; its note is an ignorable destination.
  dir.Write("parts.md",
            "Intro [a link](http://example.org/x%20y) here.[^1]\n\n1. first\n2. second\n\n- bullet one\n- bullet two\n"
            "\n[^1]: The note text.\n");
  RunTool("pandoc -s -t rtf -o " + dir.Path("parts.rtf") + " " + dir.Path("parts.md") + " 2>/dev/null");
  const std::string rtf = ReadFileBytes(dir.Path("parts.rtf"));
  ASSERT_FALSE(rtf.empty());
  TOutsidePartsLoad d;
  ASSERT_EQ(d.Load(rtf), rtf_ec_OK);
  const std::u16string text = OutsideDocText(d.Main);
  // Searched part by part, because the numbers and bullets that pandoc writes as text stand
  // between the list items in the joined string.
  for (const char16_t* part : {u"Intro a link here.", u"first", u"second", u"bullet one", u"bullet two"})
    EXPECT_TRUE(OutsideHas(text, part)) << std::string(part, part + std::char_traits<char16_t>::length(part));
  EXPECT_TRUE(d.Markers().empty());
  ASSERT_EQ(d.Events.Targets.size(), 1u);
  // The source has "x%20y"; by the time the target reaches the event the escape has become a
  // space.
  EXPECT_EQ(d.Events.Targets[0], u"http://example.org/x y");
  auto* note = d.First<TRVFootnoteItemInfo>();
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(OutsideHas(OutsideDocText(*note->Document()), u"The note text."));
}

}  // namespace
