// The DocX markup helpers: namespace declarations, a picture's drawing in its inline and anchored
// forms, and text that can never become markup (checked by an XML parser, which must read back
// exactly what went in, with "?" for what XML cannot hold).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "Classes.h"
#include "Graphics.h"
#include "RVDocXSaveFuncs.h"
#include "SysUtils.h"
#include "ToolOutput.h"

namespace {

// Runs a writer against a fresh memory stream and hands back the bytes, so that helpers which
// write to a stream can be compared as strings or spliced into a larger document, as the read-back
// test does.
std::string DocXWritten(const std::function<void(TStream*)>& write) {
  TMemoryStream m;
  write(&m);
  return m.Bytes();
}

// Declarations come out in the order of the prefixes, with one space between them. A prefix
// without a known namespace is skipped together with its separator: {"foo", "", "cp", "dc"} starts
// directly with xmlns:cp. Matching minds the case, so "W" gives nothing although "w" is known.
TEST(OOXMLNamespaces, KnownPrefixesInTheOrderGiven) {
  struct {
    std::vector<TRVAnsiString> Prefixes;
    const char* Expected;
  } cases[] = {
      {{"r", "w", "foo"},
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""},
      {{"foo", "", "cp", "dc"},
       "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\""},
      // Any prefix beginning with "o" or "r" is the office or the relationships namespace.
      {{"o", "ox", "rel"},
       "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:ox=\"urn:schemas-microsoft-com:office:office\" "
       "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""},
      {{"m", "mc", "ve", "v", "w10"},
       "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
       "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
       "xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
       "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\""},
      {{"wp", "w14", "wne", "wp14", "wps"},
       "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
       "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
       "xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\" "
       "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" "
       "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""},
      {{"foo", "W", "x"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RVGetOOXMLNamespaces(c.Prefixes), c.Expected);
}

// The whole string is compared, so attribute order and spacing count too. The drawing declares the
// a and pic prefixes itself, but not w, wp and r; a document that holds it must declare those
// three.
TEST(OOXMLPicture, InlineDrawing) {
  const std::string s = DocXWritten([](TStream* m) {
    // 12700 becomes the top and bottom distance and 25400 the left and right one; 3 is the docPr
    // id, and 9525 goes to each of the four effectExtent sides. The empty title leaves out the
    // title attribute, and clNone as the last argument leaves out the fill.
    RVWriteOOXMLPicture(m, u"pic.png", "prId1", u"", u"Picture 1", 952500, 476250, rvvaBaseline, 12700, 25400, 3,
                        9525, clRed, clNone);
  });
  EXPECT_EQ(s,
            "<w:drawing><wp:inline distT=\"12700\" distB=\"12700\" distL=\"25400\" distR=\"25400\">"
            "<wp:extent cx=\"952500\" cy=\"476250\"/><wp:effectExtent l=\"9525\" t=\"9525\" r=\"9525\" b=\"9525\"/>"
            "<wp:docPr id=\"3\" name=\"Picture 1\" /><wp:cNvGraphicFramePr><a:graphicFrameLocks "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" noChangeAspect=\"1\"/>"
            "</wp:cNvGraphicFramePr><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
            "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
            "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"0\" "
            "name=\"pic.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"prId1\" "
            "cstate=\"print\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" "
            "y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
            "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>");
}

// Left and right alignment switch the output from wp:inline to wp:anchor. The picture takes the
// named side of the column and the text wraps on the opposite one, so rvvaRight gives align
// "right" with wrapText "left".
TEST(OOXMLPicture, AnchoredAtEitherSideWithTextOnTheOther) {
  struct {
    TRVVAlign VAlign;
    const char *Align, *Wrap;
  } cases[] = {{rvvaRight, "right", "left"}, {rvvaLeft, "left", "right"}};
  for (const auto& c : cases) {
    const std::string s = DocXWritten([&](TStream* m) {
      RVWriteOOXMLPicture(m, u"", "prId2", u"T", u"n", 100, 200, c.VAlign, 5, 6, 1, 0, clNone, clYellow);
    });
    // rfind with start position 0 can match at the very beginning or not at all, so a result of 0
    // means that the markup starts with this text. The title "T" is not empty here, so docPr gains
    // a title attribute.
    EXPECT_EQ(s.rfind("<w:drawing><wp:anchor distT=\"5\" distB=\"5\" distL=\"6\" distR=\"6\" behindDoc=\"0\" "
                      "locked=\"0\" simplePos=\"0\" layoutInCell=\"1\" allowOverlap=\"0\" relativeHeight=\"1\">"
                      "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\"><wp:align>" +
                          std::string(c.Align) +
                          "</wp:align></wp:positionH><wp:positionV relativeFrom=\"line\"><wp:posOffset>0"
                          "</wp:posOffset></wp:positionV><wp:extent cx=\"100\" cy=\"200\"/><wp:effectExtent l=\"0\" "
                          "t=\"0\" r=\"0\" b=\"0\"/><wp:wrapSquare wrapText=\"" +
                          c.Wrap + "\"/><wp:docPr id=\"1\" name=\"n\"  title=\"T\"/>",
                      0),
              0u)
        << s;
    // No file name: no name attribute; the background is the fill.
    EXPECT_NE(s.find("<pic:cNvPr id=\"0\"/>"), std::string::npos);
    // clYellow is written as FFFF00, red first. The fill has to follow the geometry, because the
    // DrawingML schema fixes the order of the children of spPr.
    EXPECT_NE(s.find("</a:prstGeom><a:solidFill><a:srgbClr val=\"FFFF00\"/></a:solidFill></pic:spPr>"),
              std::string::npos);
    // 24 is the length of the two closing tags, 12 characters each.
    EXPECT_EQ(s.substr(s.size() - 24), "</wp:anchor></w:drawing>");
  }
}

// ---- no markup from text ------------------------------------------------------------------------

TEST(OOXMLEscaping, LoneSurrogatesAndTabs) {
  // Neither half can pair up: the low one follows "a" and the high one ends the string. Adding a
  // line break after it, as below, still leaves it alone.
  const UnicodeString lone = UnicodeString(u"a") + Char(0xDC00) + u"b" + Char(0xD800);
  EXPECT_EQ(RVMakeOOXMLStr(lone), "a?b?");
  EXPECT_EQ(RVMakeOOXMLMultilineStr(lone + u"\r\n"), "a?b?\r\n");
  EXPECT_EQ(RVMakeOOXMLAttrStr(lone), "a?b?");
  EXPECT_EQ(RVMakeXMLStrW(lone), u"a?b?");
  // A proper surrogate pair becomes one four-byte UTF-8 sequence and is not taken for two lone
  // halves.
  EXPECT_EQ(RVMakeOOXMLStr(u"\U0001F600"), "\xF0\x9F\x98\x80");
  // Element text keeps a TAB; an attribute value gets it as a reference, which readers keep.
  EXPECT_EQ(RVMakeOOXMLStr(u"a\tb"), "a\tb");
  // A raw TAB in an attribute would be turned into a space by the parser's attribute value
  // normalization; 9 is its character code.
  EXPECT_EQ(RVMakeOOXMLAttrStr(u"a\tb"), "a&#9;b");
  EXPECT_EQ(RVMakeOOXMLStr2(u"a\tb\""), "a&#9;b&quot;");
}


// The shell returns a non-zero status when the program cannot be found, so a zero status means
// that xmllint can be run.
bool HaveXmllintForDocX() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// Creates an empty file with a unique name and returns its path, or an empty string on failure. An
// empty TMPDIR counts as unset. The caller removes the file.
std::string DocXTempPath(const char* stem) {
  const char* base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/" + stem + "XXXXXX";
  // mkstemp replaces the six X's in the string's own buffer and creates the file at once; the
  // descriptor is closed because just the path is needed.
  const int fd = mkstemp(t.data());
  if (fd < 0) return std::string();
  close(fd);
  return t;
}

// The value of an XPath expression over the file, as xmllint gives it (it ends it with a line end).
std::string DocXXPathString(const std::string& path, const std::string& expr) {
  // The expression stands in double quotes for the shell, so its own string literals must use
  // single quotes. Error messages are dropped, and an expression that fails gives an empty string.
  std::string s = RunTool("xmllint --xpath \"" + expr + "\" " + path + " 2>/dev/null");
  // Takes off one line end, so a line end that belongs to the value itself stays.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// What an XML reader should read back: characters XML cannot hold, and halves of surrogate pairs
// standing alone, as "?".
std::string XMLReadable(const UnicodeString& s, bool keepLineEnds) {
  // Works on a copy, one UTF-16 unit at a time, and replaces units one for one, so the length does
  // not change.
  UnicodeString r = s;
  for (size_t i = 0; i < r.size(); i++) {
    Char& c = r[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    // A high half followed by a low one is a valid pair: the extra step here and the loop's own
    // step pass over both. In D83D DE00 both units stay, while D800 before a space becomes "?".
    if (high && i + 1 < r.size() && r[i + 1] >= 0xDC00 && r[i + 1] <= 0xDFFF)
      i++;
    else if (high || low || c == 0xFFFE || c == 0xFFFF ||
             (c < 32 && c != u'\t' && !(keepLineEnds && (c == u'\n' || c == u'\r'))))
      c = u'?';
  }
  // UTF-8, to be comparable with the bytes that xmllint prints.
  return UnicodeToUTF8(r);
}

TEST(OOXMLEscaping, NamesTitlesAndTextsReadBackAsTheyWere) {
  if (!HaveXmllintForDocX()) GTEST_SKIP() << "xmllint is not installed (libxml2-utils; scripts/setup installs it)";
  // In turn: the characters that XML reserves, with a TAB; control characters and noncharacters,
  // then a literal "&lt;" that must come back as four characters; lone halves beside a real pair;
  // and text that looks like a CDATA end, a comment, an instruction and references.
  const UnicodeString nasty[] = {
      u"a\"b<c>&d'e\tf",
      UnicodeString(u"x\x01y\x1Fz\x0Bw\uFFFEv\uFFFF") + u"&lt;",
      UnicodeString(u"lone ") + Char(0xD800) + u" and " + Char(0xDC00) + u" pair \U0001F600 end" + Char(0xD83D),
      u"]]> <!-- --> <?pi?> &amp; &#x0;",
  };
  const std::string path = DocXTempPath("ooxmlescape");
  // Stops here on failure, as the commands below need a path.
  ASSERT_FALSE(path.empty());
  const size_t count = sizeof nasty / sizeof nasty[0];
  for (size_t i = 0; i < count; i++) {
      const UnicodeString& name = nasty[i];
      // The next string serves as the title, wrapping round at the end: round 3 pairs nasty[3]
      // with nasty[0]. Over the four rounds each string is used once as the name and once as the
      // title.
      const UnicodeString& title = nasty[(i + 1) % count];
      const UnicodeString fileName = title + u".png";
      // Every helper's output in its place: the drawing's attributes, element text, property
      // values, fonts, a link target and a multiline text.
      std::string doc =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " +
          RVGetOOXMLNamespaces({"w", "wp", "r"}) + "><w:body><w:p><w:r>" + DocXWritten([&](TStream* m) {
            RVWriteOOXMLPicture(m, fileName, "prId1", title, name, 10, 10, rvvaRight, 0, 0, 1, 0, clNone, clNone);
          }) +
          "</w:r><w:r>" + RVGetOOXMLFontsProp(name) + "</w:r><w:r><w:t>" + RVMakeOOXMLStr(name) + "</w:t>" +
          DocXWritten([&](TStream* m) { RVWriteOOXMLTextElement(m, "w:t", RVMakeOOXMLStr(title)); }) +
          "<w:t>" + UnicodeToUTF8(RVMakeXMLStrW(name)) + "</w:t><w:t>" + RVMakeOOXMLMultilineStr(name + u"\n" + title) +
          "</w:t><w:hyperlink w:tgt=\"" + RVMakeOOXMLLinkStr(name, false) + "\" w:tgt2=\"" +
          RVMakeOOXMLLinkStr(title, true) + "\" w:tip=\"" + RVMakeOOXMLAttrStr(title) + "\" w:t2=\"" +
          RVMakeOOXMLStr2(title) + "\"/></w:r></w:p></w:body></w:document>";
      // The stream is a temporary, so the file is flushed and closed by the end of this statement,
      // before xmllint opens it. Each round overwrites the previous document.
      std::ofstream(path, std::ios::binary) << doc;
      // With --noout a well-formed document prints nothing, so whatever appears here is a parser
      // message.
      const std::string errors = RunTool("xmllint --noout " + path + " 2>&1");
      ASSERT_EQ(errors, "") << UnicodeToUTF8(name) << " / " << UnicodeToUTF8(title) << "\n" << doc;
      // Line ends are turned into "?" here; the fourth w:t, the multiline text, is the one value
      // for which they are kept.
      const std::string n = XMLReadable(name, false), t = XMLReadable(title, false);
      // One reading of every value, "~#~" between them (no input holds it).
      const char* paths[] = {"//*[local-name()='docPr']/@name",
                             "//*[local-name()='docPr']/@title",
                             "//*[local-name()='cNvPr']/@name",
                             "//*[local-name()='rFonts']/@*[local-name()='cs']",
                             "(//*[local-name()='t'])[1]",
                             "(//*[local-name()='t'])[2]",
                             "(//*[local-name()='t'])[3]",
                             "(//*[local-name()='t'])[4]",
                             "//*[local-name()='hyperlink']/@*[local-name()='tip']",
                             "//*[local-name()='hyperlink']/@*[local-name()='t2']"};
      // The empty literal comes first so that each path can be added with a leading comma. A
      // missing node reads as an empty string and shows up as a gap between two separators.
      std::string expr = "concat(''";
      for (const char* p : paths) expr += std::string(", ") + p + ", '~#~'";
      expr += ")";
      // Same order as the paths above; a new path needs its value at the same place here. The link
      // targets in w:tgt and w:tgt2 are not read back, they just have to leave the document well
      // formed.
      const std::string want[] = {n, t, XMLReadable(fileName, false), n, n, t, n,
                                  XMLReadable(name + u"\n" + title, true), t, t};
      std::string expected;
      // A separator follows the last value too, as in the expression.
      for (const std::string& w : want) expected += w + "~#~";
      EXPECT_EQ(DocXXPathString(path, expr), expected);
    }
  std::remove(path.c_str());
}

}  // namespace
