// The DocX parts that describe and hold a document: the styles part with and without style
// templates, the font table, the numbering part with its picture bullets and restart instances,
// and the document body (paragraphs, runs, hyperlinks, bookmarks, breaks, lists, sections and the
// items' own markup), checked as written, as XML (xmllint) and as read back by the office suite
// and pandoc from a package assembled with the ZIP packer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "ImgList.h"
#include "PictureFixtures.h"
#include "Picture.h"
#include "Pictures.h"
#include "RVDataRootProps.h"
#include "RVDocX.h"
#include "RVDocXBody.h"
#include "RVDocXSaveFuncs.h"
#include "RVDocXStyles.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRTFSave.h"
#include "RVSidenote.h"
#include "RVStyleTemplate.h"
#include "RVTable.h"
#include "RVZip.h"
#include "ToolOutput.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

// The package as a map of entries.
class TDocXTestPackage : public IRVDocXPackage {
 public:
  // The bytes are copied with their given size, so binary parts with zeros survive. A second entry
  // of the same name replaces the first, and the answer is success in every case.
  bool Add(const TRVAnsiString& FileName, const void* Content, Cardinal Size) override {
    Entries[FileName] = std::string(static_cast<const char*>(Content), Size);
    return true;
  }
  std::map<std::string, std::string> Entries;
};

// A root document whose selection is a fixed range.
class TDocXTestData : public TListFormattedData {
 public:
  using TListFormattedData::TListFormattedData;
  void GetRVFSaveRange(TRVFSaveScope SaveScope, Integer& StartItem, Integer& EndItem, Integer& StartOffs,
                       Integer& EndOffs, TRVMultiDrawItemPart*& FirstPart, TRVMultiDrawItemPart*& LastPart,
                       TCustomRVItemInfo*& SelectedItem) override {
    // The base fills in all the outputs first, so the item parts and the selected item keep proper
    // values; after that the range is replaced when a selection is saved.
    TListFormattedData::GetRVFSaveRange(SaveScope, StartItem, EndItem, StartOffs, EndOffs, FirstPart, LastPart,
                                        SelectedItem);
    if (SaveScope != rvfss_Selection) return;
    StartItem = Sel[0], StartOffs = Sel[1], EndItem = Sel[2], EndOffs = Sel[3];
  }
  // First item, its offset, last item, its offset. Offsets count from 1 and the end is exclusive,
  // so 2 to 5 in "abcdef" means "bcd".
  Integer Sel[4] = {0, 1, 0, 1};
};

// The process number separates test programs running at the same time. Within one program the same
// name gives the same path, so callers remove their file when they are done.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("zv_docx_" + std::to_string(getpid()) + "_" + name)).string();
}

// The shell prints where it finds the command and nothing when it does not.
bool HaveTool(const char* name) { return !RunTool(std::string("command -v ") + name + " 2>/dev/null").empty(); }

// xmllint's complaints about the XML (empty when well-formed).
std::string XmlLintErrors(const std::string& xml) {
  const std::string path = TempPath("lint.xml");
  {
    // The inner block closes the stream, so everything is on disk before the tool reads it.
    std::ofstream f(path, std::ios::binary);
    f << xml;
  }
  // xmllint complains on the error stream, so that is joined to the output; --noout keeps the
  // document itself out of the answer.
  std::string out = RunTool("xmllint --noout '" + path + "' 2>&1");
  std::remove(path.c_str());
  return out;
}

// The expression goes to the shell inside double quotes, so the expressions passed in use single
// quotes for their strings. Errors are dropped, which means that an expression that fails and one
// that finds nothing both give an empty answer.
std::string XPath(const std::string& xml, const std::string& expr) {
  const std::string path = TempPath("xpath.xml");
  {
    std::ofstream f(path, std::ios::binary);
    f << xml;
  }
  std::string out = RunTool("xmllint --xpath \"" + expr + "\" '" + path + "' 2>/dev/null");
  std::remove(path.c_str());
  // The tool ends its answer with a line break that is not part of the value; one is removed.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The text is matched as a prefix, so "<w:t" also counts longer element names that
// begin that way.
Integer Count(const std::string& s, const std::string& what) {
  Integer n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The local names of the children of the first element named Parent, in order.
std::vector<std::string> ChildNames(const std::string& xml, const std::string& parent) {
  std::vector<std::string> names;
  // The start tag is looked for without attributes, so callers with an attributed element wrap its
  // content in a bare tag first. An absent parent gives an empty list.
  const size_t start = xml.find("<" + parent + ">");
  if (start == std::string::npos) return names;
  // The first end tag closes the range, so this suits elements that do not contain one of their
  // own kind.
  const size_t end = xml.find("</" + parent + ">", start);
  std::string inner = xml.substr(start + parent.size() + 2, end - start - parent.size() - 2);
  // Counts the open elements around the current tag. Names are taken at depth 0, so
  // "<a><b/></a><c/>" yields a and c but not b.
  Integer depth = 0;
  for (size_t p = inner.find('<'); p != std::string::npos; p = inner.find('<', p + 1)) {
    if (inner[p + 1] == '/') {
      --depth;
      continue;
    }
    size_t e = inner.find_first_of(" />", p + 1);
    if (depth == 0) {
      std::string n = inner.substr(p + 1, e - p - 1);
      // Drops the namespace prefix. A name without a colon stays whole, because npos + 1 wraps
      // round to 0.
      names.push_back(n.substr(n.find(':') + 1));
    }
    const size_t close = inner.find('>', p);
    // An element closed in its own tag has no end tag to lower the depth again, so it must not
    // raise it.
    if (inner[close - 1] != '/') ++depth;
  }
  return names;
}

// Whether Names follows the order of Sequence (names Sequence lacks are not allowed).
bool InSequence(const std::vector<std::string>& Names, const std::vector<std::string>& Sequence) {
  size_t at = 0;
  for (const std::string& n : Names) {
    auto it = std::find(Sequence.begin() + at, Sequence.end(), n);
    if (it == Sequence.end()) return false;
    // The search resumes at the name just found and not after it, so an element may be repeated
    // but not followed by one that belongs before it.
    at = size_t(it - Sequence.begin());
  }
  return true;
}

// The format's schema lays down the order of child elements; this is the one for paragraph
// properties, used with InSequence.
const std::vector<std::string> kPPrSequence = {
    "pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl", "numPr", "suppressLineNumbers",
    "pBdr", "shd", "tabs", "suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct", "topLinePunct",
    "autoSpaceDE", "autoSpaceDN", "bidi", "adjustRightInd", "snapToGrid", "spacing", "ind", "contextualSpacing",
    "mirrorIndents", "suppressOverlap", "jc", "textDirection", "textAlignment", "textboxTightWrap", "outlineLvl",
    "divId", "cnfStyle", "rPr", "sectPr", "pPrChange"};
// The same for a numbering level.
const std::vector<std::string> kLvlSequence = {"start", "numFmt", "lvlRestart", "pStyle", "isLgl", "suff",
                                               "lvlText", "lvlPicBulletId", "legacy", "lvlJc", "pPr", "rPr"};
// The same for a style.
const std::vector<std::string> kStyleSequence = {"name", "aliases", "basedOn", "next", "link", "autoRedefine",
                                                 "hidden", "uiPriority", "semiHidden", "unhideWhenUsed",
                                                 "qFormat", "locked", "pPr", "rPr"};

// Holds a style sheet, a root document, a package kept in memory and the data shared while saving.
// Each helper writes one part and returns it as a string. The saving data lives on between calls,
// so picture, link, bookmark and note numbers go on counting; a test that needs fresh numbers
// replaces it. Where lists matter Numbering has to run before Body, because it prepares the
// offsets from which paragraphs take their instance numbers.
class DocXWriter : public testing::Test {
 protected:
  // The default sheet is cut down to two text styles and one paragraph style, so that indexes in
  // the expected XML are known: the first text style a test adds is 2 and the first paragraph
  // style is 1.
  DocXWriter() {
    while (style.TextStyles()->Count() > 2) style.TextStyles()->Delete(style.TextStyles()->Count() - 1);
    while (style.ParaStyles()->Count() > 1) style.ParaStyles()->Delete(style.ParaStyles()->Count() - 1);
    doc.RootProps = &props;
    doc.Flags.Include(rvflRoot);
    saving = std::make_unique<TRVDocXSavingData>(&package);
  }
  std::string Body(bool selection = false, TCustomRVData* d = nullptr) {
    TMemoryStream ms;
    (d ? d : &doc)->SaveOOXMLDocumentToStream(ms, u"", selection, true, false, false, clNone, nullptr, saving.get());
    return ms.Bytes();
  }
  std::string Styles() {
    TMemoryStream ms;
    SaveOOXMLStylesToStream(&doc, ms);
    return ms.Bytes();
  }
  // The numbering part after the list-override counts of the RTF tables, as the package makes it.
  std::string Numbering(const TRVRTFHeadersFooters& hf = {}) {
    // A new list on every call, so the counts of an earlier call are not added to.
    saving->ListOverrideOffsetsList1 = std::make_unique<TRVIntegerList>();
    doc.MakeRTFTables(nullptr, saving->ListOverrideOffsetsList1.get(), true);
    // The counts are gathered in the order header, footer, main text, the same order in which the
    // parts are written later.
    for (TCustomRVData* d : {hf.Header, hf.Footer}) if (d) d->FillRTFTables(nullptr, saving->ListOverrideOffsetsList1.get());
    doc.FillRTFTables(nullptr, saving->ListOverrideOffsetsList1.get());
    TMemoryStream ms;
    SaveOOXMLListTable(&doc, ms, saving.get(), hf);
    return ms.Bytes();
  }
  // Makes one level for each type given, counted from 0. The list belongs to the sheet.
  TRVListInfo* AddList(std::initializer_list<TRVListType> types) {
    TRVListInfo* list = style.ListStyles()->Add();
    for (TRVListType t : types) list->Levels()->Add()->SetListType(t);
    return list;
  }
  void AddMarker(TCustomRVData& d, Integer list, Integer level, bool reset, Integer startFrom = 1) {
    auto m = std::make_unique<TRVMarkerItemInfo>(&d, list, level, startFrom, reset);
    // The marker begins a paragraph; the text added after it, with paragraph number -1, continues
    // that paragraph. The number has to be set before the item is moved into the document.
    m->ParaNo = 0;
    d.AddItem(u"", std::move(m));
    d.AddNL(u"item", 0, -1);
  }
  // Returns the index to pass as a text style number. The default charset of 1 is the one Windows
  // calls the default charset.
  Integer AddTextStyle(const TRVUnicodeString& font, TFontCharset charset = 1) {
    TFontInfo* f = style.TextStyles()->Add();
    f->SetFontName(font);
    f->SetCharset(charset);
    return style.TextStyles()->Count() - 1;
  }

  // Comes first because the document is built with its address and has to be gone before the sheet
  // is.
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TDocXTestData doc{&style};
  TDocXTestPackage package;
  std::unique_ptr<TRVDocXSavingData> saving;
};

// ---- styles and fonts --------------------------------------------------------------------------

TEST_F(DocXWriter, StylesPartWithoutTemplates) {
  // Compared byte for byte, odd spacing included, so any change to the header or the defaults
  // shows here. The size of 20 is in half points, thus 10 points, and a line value of 240 with the
  // auto rule is single spacing.
  EXPECT_EQ(Styles(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:styles " +
                RVGetOOXMLNamespaces({"r", "w"}) +
                "><w:docDefaults><w:pPrDefault><w:pPr><w:widowControl w:val=\"0\"/><w:spacing w:after=\"0\" "
                "w:before=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault><w:rPrDefault><w:rPr>"
                "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:cs =\"Arial\" w:eastAsia=\"Arial\"/><w:sz "
                "w:val=\"20\"/></w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" "
                "w:default=\"1\" w:styleId=\"0\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style></w:styles>");
}

TEST_F(DocXWriter, StyleTemplatesBecomeLinkedParagraphAndCharacterStyles) {
  // Without this the templates below would not be turned into styles.
  props.UseStyleTemplates = true;
  TRVStyleTemplateCollection* templates = style.StyleTemplates();
  TRVStyleTemplate* normal = templates->Add();
  normal->SetName(u"Normal");
  TRVStyleTemplate* heading = templates->Add();  // paragraph and text, based on Normal
  heading->SetName(u"Heading \"1\" <&>");
  // Templates refer to each other by id and not by index, so Normal has to exist before the
  // heading can name it.
  heading->SetParentId(normal->Id());
  heading->SetNextId(normal->Id());
  heading->TextStyle()->SetFontName(u"Georgia");
  // The valid properties say what a template defines; here that is the font name for the text and
  // the space before for the paragraph.
  heading->SetValidTextProperties({rvfiFontName});
  heading->ParaStyle()->SetSpaceBefore(100);
  heading->SetValidParaProperties({rvpiSpaceBefore});
  TRVStyleTemplate* taken = templates->Add();  // takes the name the character form would get
  taken->SetName(u"Heading \"1\" <&> Text");
  taken->SetKind(rvstkText);
  TRVStyleTemplate* emphasis = templates->Add();  // text only, without parent
  emphasis->SetName(u"Emphasis");
  emphasis->SetKind(rvstkText);
  const std::string xml = Styles();
  ASSERT_EQ(XmlLintErrors(xml), "") << xml;
  // Normal is the paragraph-only default; "def" comes once, before the first template with text.
  const size_t def = xml.find("w:styleId=\"def\"");
  EXPECT_EQ(Count(xml, "w:styleId=\"def\""), 1);
  EXPECT_LT(xml.find("w:default=\"1\" w:styleId=\"0\""), def);
  EXPECT_LT(def, xml.find("w:styleId=\"1\""));
  // Normal is at index 0 and has no character form.
  EXPECT_EQ(Count(xml, "w:styleId=\"c0\""), 0);
  const struct {
    const char* id;
    const char* name;
    const char* basedOn;
    const char* link;
  } cases[] = {
      {"1", "Heading \"1\" <&>", "0", "c1"},
      {"c1", "Heading \"1\" <&> Text_", "def", "1"},  // based on Normal: the default character style
      {"c2", "Heading \"1\" <&> Text", "def", ""},
      {"c3", "Emphasis", "def", ""},
  };
  // A paragraph style is numbered by the template's index and a character style by the same index
  // after a "c". The heading, index 1, gives both 1 and c1, linked to each other. The text-only
  // templates at 2 and 3 give just c2 and c3, without a link. The heading's character form would
  // be called like the template at index 2, so it gets an underscore.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string style = "//*[local-name()='style'][@*[local-name()='styleId']='" + std::string(c.id) + "']";
    // Read through XPath so that the escapes are resolved and the name is compared as it was set.
    EXPECT_EQ(XPath(xml, "string(" + style + "/*[local-name()='name']/@*[local-name()='val'])"), c.name);
    EXPECT_EQ(XPath(xml, "string(" + style + "/*[local-name()='basedOn']/@*[local-name()='val'])"), c.basedOn);
    EXPECT_EQ(XPath(xml, "string(" + style + "/*[local-name()='link']/@*[local-name()='val'])"), c.link);
  }
  EXPECT_NE(xml.find("<w:next w:val=\"0\"/>"), std::string::npos);
  // Children in the schema's sequence.
  const size_t h = xml.find("w:styleId=\"1\">");
  // The style's content is put into a bare tag, since ChildNames looks for a start tag without
  // attributes.
  const std::string headingXml = "<w:style>" + xml.substr(xml.find('>', h) + 1, xml.find("</w:style>", h) - xml.find('>', h) - 1) + "</w:style>";
  EXPECT_TRUE(InSequence(ChildNames(headingXml, "w:style"), kStyleSequence)) << headingXml;
  EXPECT_NE(headingXml.find("Georgia"), std::string::npos);
}

// The writer works out what each style overrides of its template for the page only: the styles
// keep the sets they hold, which insertions compare styles by.
TEST_F(DocXWriter, WritingLeavesTheStylesOverriddenPropertiesAsTheyAre) {
  props.UseStyleTemplates = true;
  TRVStyleTemplate* normal = style.StyleTemplates()->Add();
  normal->SetName(u"Normal");
  TParaInfo* bound = style.ParaStyles()->Add();
  bound->SetStyleTemplateId(normal->Id());
  // A difference from the template, which the writer has to work out while it saves.
  bound->SetLeftIndent(50);
  TParaInfo* unbound = style.ParaStyles()->Add();
  unbound->SetAlignment(rvaCenter);
  TFontInfo* text = style.TextStyles()->GetItem(1);
  text->SetStyleTemplateId(normal->Id());
  text->SetStyle({fsBold});
  // Emptied by hand, because the setters above may have recorded something. Anything found after
  // saving was left there by the writer.
  for (TParaInfo* p : {bound, unbound}) p->SetModifiedProperties({});
  text->SetModifiedProperties({});
  doc.AddNL(u"bound", 1, bound->Index());
  doc.AddNL(u"unbound", 0, unbound->Index());
  const std::string body = Body();
  // The document has really been written, so the empty sets below mean something.
  EXPECT_NE(body.find("bound"), std::string::npos);
  EXPECT_TRUE(bound->ModifiedProperties().Empty());
  EXPECT_TRUE(unbound->ModifiedProperties().Empty());
  EXPECT_TRUE(text->ModifiedProperties().Empty());
}

TEST_F(DocXWriter, FontTableCharsetsAndNames) {
  AddTextStyle(u"Times New Roman", 204);
  AddTextStyle(u"Odd \"<&>\" Font", 0);
  TMemoryStream ms;
  SaveOOXMLFontTableToStream(&doc, ms);
  const std::string xml = ms.Bytes();
  ASSERT_EQ(XmlLintErrors(xml), "") << xml;
  // The charset is written in hexadecimal: 204 is CC.
  EXPECT_NE(xml.find("<w:font w:name=\"Times New Roman\"><w:charset w:val=\"CC\"/></w:font>"), std::string::npos);
  // The third entry, after the sheet's own font and Times New Roman: fonts follow the order of the
  // styles that use them.
  EXPECT_EQ(XPath(xml, "string(//*[local-name()='font'][3]/@*[local-name()='name'])"), "Odd \"<&>\" Font");
  // Two digits are written even for 0.
  EXPECT_NE(xml.find("<w:charset w:val=\"00\"/>"), std::string::npos);
}

// ---- numbering ---------------------------------------------------------------------------------

TEST_F(DocXWriter, NumberingLevelsAndTheirTypes) {
  // With twips as the unit the indents reach the file as they are set, without conversion.
  style.SetUnits(rvstuTwips);
  TRVListInfo* single = AddList({rvlstDecimal});
  TRVListLevel* l = single->Levels()->GetItem(0);
  l->SetLeftIndent(360);
  // 360 - 342 = 18, which is written as a hanging indent.
  l->SetMarkerIndent(342);  // 18 twips left of the text
  // The sheet counts levels from 0 and the file from 1, so %0:s has to come out as %1 and %1:s as
  // %2.
  l->SetFormatString(u"%0:s.%1:s)");
  TRVListInfo* bullets = AddList({rvlstBullet, rvlstBullet, rvlstBullet});
  bullets->Levels()->GetItem(2)->SetFormatString(u"\"");
  bullets->Levels()->GetItem(2)->SetLeftIndent(100);
  // Here the marker stands to the right of the text indent, 150 - 100 = 50, which has to become a
  // first-line indent instead of a hanging one.
  bullets->Levels()->GetItem(2)->SetMarkerIndent(150);
  // Numbers and bullets in one list make it a hybrid list.
  AddList({rvlstDecimal, rvlstBullet});
  const std::string xml = Numbering();
  ASSERT_EQ(XmlLintErrors(xml), "") << xml;
  // Cuts out one abstract list, from its start tag up to its end tag.
  const auto abstract = [&](int n) {
    const size_t s = xml.find("<w:abstractNum w:abstractNumId=\"" + std::to_string(n) + "\">");
    return xml.substr(s, xml.find("</w:abstractNum>", s) - s);
  };
  EXPECT_NE(abstract(0).find("<w:multiLevelType w:val=\"singleLevel\"/>"), std::string::npos);
  // A list with one level is written with that level alone.
  EXPECT_EQ(Count(abstract(0), "<w:lvl "), 1);
  EXPECT_NE(abstract(0).find("w:hanging=\"18\""), std::string::npos);
  EXPECT_NE(abstract(0).find("<w:lvlText w:val=\"%1.%2)\"/>"), std::string::npos);
  EXPECT_NE(abstract(1).find("<w:multiLevelType w:val=\"multilevel\"/>"), std::string::npos);
  // A list with several levels is filled up to nine.
  EXPECT_EQ(Count(abstract(1), "<w:lvl "), 9);
  // The last six repeat the third level: a quote as bullet, 50 twips of first-line indent.
  EXPECT_EQ(Count(abstract(1), "<w:lvlText w:val=\"&quot;\"/>"), 7);
  EXPECT_EQ(Count(abstract(1), "w:firstLine=\"50\""), 7);
  EXPECT_NE(abstract(2).find("hybridMultilevel"), std::string::npos);
  // Children of a level in the schema's sequence.
  const std::string lvl = "<w:lvl>" + abstract(0).substr(abstract(0).find('>', abstract(0).find("<w:lvl ")) + 1);
  EXPECT_TRUE(InSequence(ChildNames(lvl + "</w:lvl>", "w:lvl"), kLvlSequence)) << lvl;
  // One instance per list, numbered from 1; the offsets name them.
  EXPECT_NE(xml.find("<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>"), std::string::npos);
  // Entry n holds the instance number of list n: the first list has 1, the second 2.
  EXPECT_EQ(saving->ListOverrideOffsetsList2->Get(1), 2);
}

TEST_F(DocXWriter, PictureBulletsAndARefusingPackage) {
  TBitmap bmp;
  bmp.SetSize(6, 6);
  TPicture picture;
  picture.SetGraphic(&bmp);
  // This list has a single level, so its bullet is referred to once.
  AddList({rvlstPicture})->Levels()->GetItem(0)->SetPicture(&picture);
  TCustomImageList images;
  images.SetWidth(8);
  images.SetHeight(8);
  images.Add(&bmp, nullptr);
  TRVListInfo* imageList = AddList({rvlstImageList, rvlstImageList});
  // Both levels share one image list. The first keeps its default image index, and the second gets
  // an index out of range below.
  for (Integer l = 0; l < 2; ++l) imageList->Levels()->GetItem(l)->SetImageList(&images);
  imageList->Levels()->GetItem(1)->SetImageIndex(3);  // not in the list: an empty bullet
  const std::string xml = Numbering();
  ASSERT_EQ(XmlLintErrors(xml), "") << xml;
  EXPECT_TRUE(saving->HasNumPics);
  EXPECT_EQ(package.Entries.count("word/media/img1.png"), 1u);
  EXPECT_EQ(saving->GetCatalogs(rvdocxpNumbering)->Images()->Count(), 1);
  EXPECT_NE(xml.find("<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape id=\"numpic0\""), std::string::npos);
  EXPECT_NE(xml.find("<v:imagedata r:id=\"prId1\" o:title=\"numpic0\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<v:imagedata r:id=\"prId0_0\" o:title=\"numpic1\"/>"), std::string::npos);
  // The image that does not exist gets no picture bullet, so there is one for the picture and one
  // for the image list.
  EXPECT_EQ(Count(xml, "<w:numPicBullet "), 2);
  EXPECT_TRUE(saving->HasImageListImagesFor(rvdocxpNumbering));
  // Each real level with a picture refers to its bullet; the level whose image the list lacks,
  // and its repeats, are bullets without picture.
  EXPECT_EQ(Count(xml, "<w:lvlPicBulletId w:val=\"1\"/>"), 1);
  EXPECT_EQ(Count(xml, "<w:lvlPicBulletId w:val=\"0\"/>"), 1);
  // A package that refuses the picture ends the part; the part being written is put back.
  class TRefusingPackage : public IRVDocXPackage {
   public:
    bool Add(const TRVAnsiString&, const void*, Cardinal) override { return false; }
  } refusing;
  // The saving data is made anew because it is bound to a package. The lists stay in the sheet, so
  // the same pictures are offered to the package that refuses them.
  saving = std::make_unique<TRVDocXSavingData>(&refusing);
  EXPECT_THROW(Numbering(), EVazeVedaError);
  // Numbering changes the current part while it writes; the exception must not leave it changed,
  // or later pictures and links would be filed under the wrong part.
  EXPECT_EQ(saving->CurPart, rvdocxpMain);
}

TEST_F(DocXWriter, RestartingMarkersGetInstancesThatTheirParagraphsUse) {
  AddList({rvlstDecimal});
  AddList({rvlstDecimal});
  TDocXTestData header{&style};
  header.RootProps = &props;
  // A restart in the header comes before those in the main text, so it takes the lower number.
  AddMarker(header, 0, 0, true, 5);
  AddMarker(doc, 0, 0, false);
  AddMarker(doc, 0, 0, true, 7);
  AddMarker(doc, 0, 0, false);
  AddMarker(doc, 1, 0, false);
  AddMarker(doc, 0, 3, false);  // a level the list lacks is its last level
  AddMarker(doc, 9, 0, false);  // a list the sheet lacks
  TRVRTFHeadersFooters hf;
  hf.Header = &header;
  const std::string numbering = Numbering(hf);
  // List 0 has instance 1 for itself, then 2 for the header's restart at 5 and 3 for the main
  // text's restart at 7. List 1 follows with 4. Markers that do not restart get no instance of
  // their own.
  EXPECT_NE(numbering.find("<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:"
                           "abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/>"
                           "</w:lvlOverride></w:num><w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride "
                           "w:ilvl=\"0\"><w:startOverride w:val=\"7\"/></w:lvlOverride></w:num><w:num w:numId=\"4\">"
                           "<w:abstractNumId w:val=\"1\"/></w:num>"),
            std::string::npos)
      << numbering;
  // Links and pictures are filed under the current part, so it is set before each part is written.
  saving->CurPart = rvdocxpHeader;
  const std::string h = Body(false, &header);
  saving->CurPart = rvdocxpMain;
  const std::string body = Body();
  ASSERT_EQ(XmlLintErrors(body), "") << body;
  std::vector<std::string> ids;
  const std::regex numId("<w:numId w:val=\"(\\d+)\"/>");
  for (const std::string& part : {h, body})
    for (auto it = std::sregex_iterator(part.begin(), part.end(), numId); it != std::sregex_iterator(); ++it)
      ids.push_back((*it)[1]);
  // The header's marker uses 2. In the main text the first marker has the list's own 1, the
  // restart 3, the next one 1 again, then 4 for the other list, and 1 for the marker whose level
  // is beyond the list.
  EXPECT_EQ(ids, (std::vector<std::string>{"2", "1", "3", "1", "4", "1"}));
  EXPECT_EQ(Count(body, "<w:numPr>"), 5);  // the missing list's paragraph has no numbering
  // Children of a list paragraph's properties in sequence.
  EXPECT_TRUE(InSequence(ChildNames(body, "w:pPr"), kPPrSequence)) << body;
}

// Many lists and restarting markers in the body and in headers and footers (one document standing
// for two parts): the instances are those of a writer that looks, for each list, through every
// marker of every part in the order of the parts; and each paragraph of the body names the
// instance that count gives it.
TEST_F(DocXWriter, InstancesOfManyListsAreThoseOfAPlainPassPerList) {
  // A fixed seed, so that each run of the program builds the same documents and a failure can be
  // repeated.
  std::mt19937 rng(4242);
  auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
  constexpr int kLists = 40;
  for (int l = 0; l < kLists; ++l) {
    // Every seventh list, starting from index 3, has a bullet as its first level. A restart on
    // such a level has no numbering and must not get an instance.
    TRVListInfo* list = l % 7 == 3 ? AddList({rvlstBullet, rvlstDecimal}) : AddList({rvlstDecimal, rvlstLowerAlpha});
    list->Levels()->GetItem(1)->SetStartFrom(1 + l % 3);
  }
  TDocXTestData header{&style}, footer{&style};
  for (TDocXTestData* d : {&header, &footer}) d->RootProps = &props;
  auto addMarkers = [&](TCustomRVData& d, int n) {
    for (int i = 0; i < n; ++i) {
      const int list = pick(20) == 0 ? kLists + 3 : pick(kLists);  // now and then a list the sheet lacks
      // Level -1 comes up about once in twelve, and level 2 is beyond the two levels of each list.
      // About a third of the markers restart, at a value from 1 to 9.
      AddMarker(d, list, pick(12) == 0 ? -1 : pick(3), pick(3) == 0, 1 + pick(9));
    }
  };
  addMarkers(header, 15);
  addMarkers(footer, 15);
  addMarkers(doc, 300);
  // The instances a plain pass per list gives for the parts, and the one each restart takes.
  std::map<const TRVMarkerItemInfo*, Integer> instanceOf;
  std::vector<Integer> own;
  auto plainInstances = [&](const TRVRTFHeadersFooters& hf) {
    // The order in which parts are searched, with the main text last; it decides which restart
    // gets the lower number.
    TCustomRVData* const parts[] = {hf.Header,          hf.Footer,          hf.FirstPageHeader, hf.FirstPageFooter,
                                    hf.EvenPagesHeader, hf.EvenPagesFooter, &doc};
    std::string want;
    Integer numId = 1;
    instanceOf.clear();
    own.clear();
    for (Integer n = 0; n < kLists; ++n) {
      const std::string abstractId = "<w:abstractNumId w:val=\"" + std::to_string(n) + "\"/>";
      // The list's own instance comes before those of its restarts.
      own.push_back(numId);
      want += "<w:num w:numId=\"" + std::to_string(numId++) + "\">" + abstractId + "</w:num>";
      for (TCustomRVData* d : parts) {
        TRVMarkerList* markers = d ? d->GetMarkers(false) : nullptr;
        for (Integer m = 0; markers && m < markers->Count(); ++m) {
          TRVMarkerItemInfo* marker = markers->GetMarker(m);
          TRVListLevel* level = marker->GetLevelInfo(&style);
          // Passes over markers of other lists, markers without a level, those that do not restart
          // and those whose level has no numbering.
          if (marker->ListNo != n || marker->Level < 0 || !marker->Reset || !level || !level->HasNumbering()) continue;
          // When a document stands for two parts its markers come by twice. The first number is
          // kept, while an instance is written for both passes.
          instanceOf.emplace(marker, numId);
          want += "<w:num w:numId=\"" + std::to_string(numId++) + "\">" + abstractId + "<w:lvlOverride w:ilvl=\"" +
                  std::to_string(marker->Level) + "\"><w:startOverride w:val=\"" +
                  std::to_string(marker->StartFrom) + "\"/></w:lvlOverride></w:num>";
        }
      }
    }
    return want + "</w:numbering>";
  };
  TRVRTFHeadersFooters twice;
  twice.Header = &header;
  twice.Footer = &footer;
  // The header serves as the first page's header too, so each of its restarts has to give two
  // instances.
  twice.FirstPageHeader = &header;
  std::string numbering = Numbering(twice);
  size_t from = numbering.find("<w:num w:numId=");
  ASSERT_NE(from, std::string::npos);
  // The comparison runs from the first instance to the end of the part, so an additional instance
  // would show as well.
  EXPECT_EQ(numbering.substr(from), plainInstances(twice));

  TRVRTFHeadersFooters hf;
  hf.Header = &header;
  hf.Footer = &footer;
  // Fresh saving data, so that nothing counted for the doubled header gets into this pass.
  saving = std::make_unique<TRVDocXSavingData>(&package);
  numbering = Numbering(hf);
  from = numbering.find("<w:num w:numId=");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(numbering.substr(from), plainInstances(hf));
  // The body's paragraphs, in order: a restarting marker its own instance, any other its list's
  // (the header and footer written first, as the package does).
  saving->CurPart = rvdocxpHeader;
  // The text is not looked at. Writing the header and the footer moves the count of restarts on,
  // and the main text has to start from there.
  Body(false, &header);
  saving->CurPart = rvdocxpFooter;
  Body(false, &footer);
  saving->CurPart = rvdocxpMain;
  const std::string body = Body();
  std::vector<std::string> ids, wantIds;
  const std::regex numIdRe("<w:numId w:val=\"(\\d+)\"/>");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), numIdRe); it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[1]);
  for (Integer m = 0; m < doc.GetMarkers(false)->Count(); ++m) {
    TRVMarkerItemInfo* marker = doc.GetMarkers(false)->GetMarker(m);
    // These markers leave their paragraph without numbering, so no id is expected for them.
    if (!marker->GetLevelInfo(&style) || marker->Level < 0 || marker->ListNo >= kLists) continue;
    const auto restart = instanceOf.find(marker);
    wantIds.push_back(std::to_string(restart != instanceOf.end() ? restart->second : own[size_t(marker->ListNo)]));
  }
  EXPECT_EQ(ids, wantIds);
}

// ---- the body ----------------------------------------------------------------------------------

TEST_F(DocXWriter, HyperlinksShareOneElementPerLinkAndBecomeFileURLs) {
  const Integer link = AddTextStyle(u"Arial");
  style.TextStyles()->GetItem(link)->SetJump(true);
  doc.AddNLTag(u"one", link, 0, u"http://a.example/");
  // The same target in the same paragraph goes on inside the element opened for "one".
  doc.AddNLTag(u" two ", link, -1, u"http://a.example/");
  doc.AddNLTag(u"three", link, -1, u"C:\\a b\\c.txt");
  doc.AddNLTag(u"four", link, 0, u"/home/a.txt#top");
  doc.AddNL(u"plain", 0, -1);
  const std::string xml = Body();
  ASSERT_EQ(XmlLintErrors(xml), "") << xml;
  // One for the first two runs, one for "three" and one for "four", which begins a paragraph of
  // its own.
  EXPECT_EQ(Count(xml, "<w:hyperlink"), 3);
  // Link ids count from 0, so the second and third targets are hrId1 and hrId2.
  EXPECT_NE(xml.find("<w:hyperlink r:id=\"hrId1\">"), std::string::npos);
  EXPECT_NE(xml.find("<w:hyperlink r:id=\"hrId2\">"), std::string::npos);
  // Spaces at the ends of a text are lost in XML readers unless the element asks for them to be
  // kept.
  EXPECT_NE(xml.find("<w:t xml:space=\"preserve\"> two </w:t>"), std::string::npos);
  TRVStringList* links = saving->GetCatalogs(rvdocxpMain)->Hyperlinks();
  ASSERT_EQ(links->Count(), 3);
  EXPECT_EQ(links->Get(0), u"http://a.example/");
  // The drive path is given a file prefix, with its backslashes and its space left as they are.
  EXPECT_EQ(links->Get(1), u"file:///C:\\a b\\c.txt");
  // The part after the # is cut from the stored target and written as the anchor instead.
  EXPECT_EQ(links->Get(2), u"file:///home/a.txt");
  // An anchor names the place in the target; the plain run after a link stands outside it.
  EXPECT_NE(xml.find("w:anchor=\"top\""), std::string::npos);
  EXPECT_LT(xml.rfind("</w:hyperlink>"), xml.find(">plain<"));
}

TEST_F(DocXWriter, BreaksBookmarksAndSections) {
  doc.AddNL(u"first", 0, 0);
  doc.GetItem(0)->SetPageBreakBefore(true);  // none before the main text's first item
  // The checkpoint attaches to the item that is added next.
  doc.AddNamedCheckpoint(u"mark one");
  doc.AddNL(u"second", 0, 0);
  doc.GetItem(1)->SetPageBreakBefore(true);
  // A checkpoint with a tag but no name gives no bookmark, so the count below ends at 2.
  doc.AddCheckpointTag(u"tag only");
  doc.AddNL(u"line", 0, -1);
  doc.GetItem(2)->SetBR(true);
  doc.AddNamedCheckpoint(u"mark two");
  doc.AddNL(u"cleared", 0, -1);
  doc.GetItem(3)->SetBR(true);
  // A line that also clears the left side needs the longer form of the break element.
  doc.GetItem(3)->SetClearLeft(true);
  doc.AddBreak();
  // Stands for what the package writer prepares beforehand; the body has to copy it into its
  // section properties at the very end.
  saving->SectProps = "<w:headerReference w:type=\"default\" r:id=\"rIdHF0\"/>";
  const std::string xml = Body();
  ASSERT_EQ(XmlLintErrors(xml), "") << xml;
  // Two items ask for a page break, and the first one's is dropped.
  EXPECT_EQ(Count(xml, "<w:br w:type=\"page\"/>"), 1);
  EXPECT_LT(xml.find("first"), xml.find("<w:br w:type=\"page\"/>"));
  // The space in the name becomes an underscore. Start and end stand together because the bookmark
  // marks a place and not a range.
  EXPECT_NE(xml.find("<w:bookmarkStart w:id=\"0\" w:name=\"mark_one\"/><w:bookmarkEnd w:id=\"0\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<w:bookmarkStart w:id=\"1\" w:name=\"mark_two\"/>"), std::string::npos);
  EXPECT_EQ(saving->BookmarkIndex, 2);
  EXPECT_NE(xml.find("<w:r><w:br/></w:r>"), std::string::npos);
  EXPECT_NE(xml.find("<w:br w:type=\"textWrapping\" w:clear=\"left\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<v:rect id=\"hr0\""), std::string::npos);
  EXPECT_NE(xml.find("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHF0\"/></w:sectPr></w:body>"),
            std::string::npos);
}

// A page break is a break before the text of the paragraph that begins the page, in that
// paragraph's properties, so that the page does not begin with an empty paragraph; a table gets a
// paragraph of its own holding the break.
TEST_F(DocXWriter, PageBreaksStandBeforeTheNextParagraphsText) {
  style.ParaStyles()->Add()->SetAlignment(rvaCenter);
  // With an alignment of its own the paragraph has properties, so the expected text can show that
  // the break comes after them and before the text.
  const Integer centred = style.ParaStyles()->Count() - 1;
  struct TCase {
    const char* Name;
    std::function<void()> Build;
    const char* Expected;  // the part of the body from the second paragraph on, text elements kept
  } cases[] = {
      {"a paragraph",
       [&] {
         doc.AddNL(u"one", 0, 0);
         doc.AddNL(u"two", 0, centred);
         doc.GetItem(1)->SetPageBreakBefore(true);
       },
       "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>two</w:t>"},
      {"a line of a paragraph",
       [&] {
         doc.AddNL(u"one", 0, 0);
         doc.AddNL(u"two", 0, -1);
         // A line inside the paragraph: no new paragraph is expected, just the break run ahead of
         // the text.
         doc.GetItem(1)->SetBR(true);
         doc.GetItem(1)->SetPageBreakBefore(true);
       },
       "<w:r><w:br w:type=\"page\"/></w:r><w:r><w:t>two</w:t>"},
      {"a rule",
       [&] {
         doc.AddNL(u"one", 0, 0);
         doc.AddBreak();
         doc.GetItem(1)->SetPageBreakBefore(true);
       },
       "<w:p><w:r><w:br w:type=\"page\"/></w:r><w:r><w:pict>"},
      {"a table",
       [&] {
         doc.AddNL(u"one", 0, 0);
         doc.AddItem(u"", std::make_unique<TRVTableItemInfo>(1, 1, &doc));
         doc.GetItem(1)->SetPageBreakBefore(true);
       },
       "</w:p><w:p><w:r><w:br w:type=\"page\"/></w:r></w:p><w:tbl>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // All cases share one document, so it is emptied before each of them.
    doc.Clear();
    c.Build();
    const std::string xml = Body();
    ASSERT_EQ(XmlLintErrors(xml), "") << xml;
    EXPECT_EQ(Count(xml, "<w:br w:type=\"page\"/>"), 1);
    // The expected piece is unbroken markup, so an empty paragraph or run between the break and
    // the content would make the search fail.
    EXPECT_NE(xml.find(c.Expected), std::string::npos) << xml;
  }
}

TEST_F(DocXWriter, SelectionInsideOneTextItem) {
  // Charset 2 marks a symbol font, whose characters are written as symbol elements and not as
  // text.
  const Integer symbol = AddTextStyle(u"Symbol", 2);
  doc.AddNL(u"abcdef", 0, 0);
  // The font's codes of alpha, beta, gamma and delta, as symbol text holds them.
  doc.AddNL(u"\uF061\uF062\uF067\uF064", symbol, 0);
  // From the second character up to, but not including, the fifth.
  doc.Sel[0] = 0, doc.Sel[1] = 2, doc.Sel[2] = 0, doc.Sel[3] = 5;
  std::string xml = Body(true);
  EXPECT_NE(xml.find("<w:t>bcd</w:t>"), std::string::npos) << xml;
  // One text element in all, so neither the rest of the item nor the other item slipped in.
  EXPECT_EQ(Count(xml, "<w:t"), 1);
  // Offsets 2 to 4 take in the second and third symbols, beta and gamma.
  doc.Sel[0] = 1, doc.Sel[1] = 2, doc.Sel[2] = 1, doc.Sel[3] = 4;
  xml = Body(true);
  ASSERT_EQ(XmlLintErrors(xml), "") << xml;
  EXPECT_EQ(Count(xml, "<w:sym w:font=\"Symbol\""), 2) << xml;
  EXPECT_NE(xml.find("w:char=\"F062\""), std::string::npos);
  EXPECT_EQ(xml.find("w:char=\"F061\""), std::string::npos);
  EXPECT_EQ(xml.find("<w:rFonts"), std::string::npos);  // the symbol run names no font
}

// The root events of an application that answers the export hooks.
class TDocXTestEvents : public TRVDataRootEvents {
 public:
  TDocXTestEvents() : TRVDataRootEvents(nullptr) {}
  // Adds markup in two places: to the section properties, and to the run properties of text style
  // 1 alone. Everywhere else the empty answer adds nothing.
  TRVAnsiString GetExtraDocXCode(TRVDocXSaveArea Area, TObject*, Integer Index1, Integer) override {
    if (Area == rv_docxs_SectProps) return "<w:titlePg/>";
    if (Area == rv_docxs_TextStyle && Index1 == 1) return "<w:smallCaps/>";
    return {};
  }
  // Tells the writer that SaveItemToFile below is to be asked.
  bool IsOnSaveItemToFileAssigned() override { return true; }
  bool SaveItemToFile(const UnicodeString& Path, TPersistent* RVData, Integer ItemNo, TRVSaveFormat SaveFormat,
                      TRVUnicodeString& Text) override {
    // The answer false leaves the item to the writer.
    if (SaveFormat != rvsfDocX || Text != u"replace me") return false;
    // The replacement goes into the XML as it stands, so it has to be escaped here already.
    Text = u"replaced &amp; not escaped";
    return true;
  }
  // The target is made from the link's number, so the numbers can be read back from the output.
  void WriteHyperlink(Integer id, TPersistent*, Integer, TRVSaveFormat, UnicodeString& Target,
                      UnicodeString& Extras) override {
    Target = u"http://x/" + IntToStr(id);
    Extras = u"w:tooltip=\"tip\"";
  }
  bool IsOnProgressAssigned() override { return true; }
  void DoProgress(TRVLongOperation Operation, TRVProgressStage Stage, Byte) override {
    // Counts the calls for each stage, leaving out other long operations.
    if (Operation == rvloDocXWrite) ++Progress[Stage];
  }
  void GetObjectPropertiesForSaving(TPersistent*, Integer, TRVSaveFormat, TRVObjectExportProperties*) override {}
  std::map<Integer, Integer> Progress;
};

TEST_F(DocXWriter, CodeStylesHooksHiddenTextAndCells) {
  TDocXTestEvents events;
  doc.RootEvents = &events;
  const Integer code = AddTextStyle(u"Arial"), inRun = AddTextStyle(u"Arial"), hidden = AddTextStyle(u"Arial"),
                link = AddTextStyle(u"Arial"), html = AddTextStyle(u"Arial");
  TFontInfos* texts = style.TextStyles();
  // The text of such an item is markup that goes straight into the paragraph.
  texts->GetItem(code)->SetOptions({rvteoDocXCode});
  // Markup of this kind is put inside a run made by the writer. The HTML option on the same style
  // must not keep it out of the document.
  texts->GetItem(inRun)->SetOptions({rvteoDocXInRunCode, rvteoHTMLCode});
  texts->GetItem(hidden)->SetOptions({rvteoHidden});
  texts->GetItem(link)->SetJump(true);
  // Code meant just for HTML has no place in this format and is left out.
  texts->GetItem(html)->SetOptions({rvteoHTMLCode});
  // A font other than the default, so that the run has to name it.
  texts->GetItem(1)->SetFontName(u"Verdana");
  doc.AddNL(u"<w:r><w:t>raw</w:t></w:r>", code, 0);
  doc.AddNL(u"<w:tab/>", inRun, -1);
  doc.AddNL(u"replace me", 0, -1);
  doc.AddNL(u"secret", hidden, -1);
  doc.AddNL(u"styled", 1, -1);
  doc.AddNL(u"<b>html only</b>", html, -1);
  // Odd items continue the paragraph of the even item before them, so there are 600 paragraphs of
  // two links.
  for (int i = 0; i < 1200; ++i) doc.AddNL(u"link", link, i % 2 ? -1 : 0);
  const std::string xml = Body();
  ASSERT_EQ(XmlLintErrors(xml), "") << xml.substr(0, 4000);
  EXPECT_NE(xml.find("<w:p><w:r><w:t>raw</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>replaced &amp; not escaped</w:t></w:r>"),
            std::string::npos)
      << xml.substr(0, 2000);
  EXPECT_NE(xml.find("<w:rPr><w:vanish/></w:rPr><w:t>secret</w:t>"), std::string::npos);
  EXPECT_NE(xml.find("<w:rPr><w:rFonts w:ascii=\"Verdana\""), std::string::npos);
  EXPECT_NE(xml.find("<w:smallCaps/></w:rPr><w:t>styled</w:t>"), std::string::npos);
  EXPECT_EQ(xml.find("html only"), std::string::npos);
  EXPECT_NE(xml.find("<w:hyperlink r:id=\"hrId1\" w:tooltip=\"tip\">"), std::string::npos);
  EXPECT_NE(xml.find("<w:sectPr><w:titlePg/></w:sectPr>"), std::string::npos);
  // Over 1000 items: the export reports its progress, and tells the package writer.
  EXPECT_EQ(events.Progress[rvpstgStarting], 1);
  // Progress is expected while the items are written and not merely at the start.
  EXPECT_GT(events.Progress[rvpstgRunning], 10);
  EXPECT_TRUE(saving->CallProgress);
  // The field form of hyperlinks.
  RVDocXHyperlinksAsFields = true;
  const std::string fields = Body();
  RVDocXHyperlinksAsFields = false;
  EXPECT_EQ(XmlLintErrors(fields), "");
  EXPECT_NE(fields.find("<w:instrText xml:space=\"preserve\"> HYPERLINK \"http://x/0\""), std::string::npos);
  // Every field that is opened has to be closed, or what follows would become part of it.
  EXPECT_EQ(Count(fields, "<w:fldChar w:fldCharType=\"begin\"/>"), Count(fields, "<w:fldChar w:fldCharType=\"end\"/>"));

  // A cell's content always ends with a paragraph, also when it is empty; a hidden parent hides
  // everything.
  TDocXTestData cell{&style};
  cell.RootProps = &props;
  // Writes the document as the content of a table cell, with the last flag saying whether the
  // parent is hidden.
  const auto cellXml = [&](bool hiddenParent) {
    TMemoryStream ms;
    cell.SaveOOXMLDocumentToStream(ms, u"", false, false, true, hiddenParent, clNone, nullptr, saving.get());
    return ms.Bytes();
  };
  EXPECT_EQ(cellXml(false), "<w:p/>");
  // Even without text the paragraph mark itself has to be hidden, or the empty line would show.
  EXPECT_EQ(cellXml(true), "<w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr></w:p>");
  cell.AddNL(u"x", 0, 0);
  EXPECT_EQ(cellXml(true), "<w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr><w:r><w:rPr><w:vanish/></w:rPr><w:t>x</w:t></w:r></w:p>");
}

// ---- items -------------------------------------------------------------------------------------

TEST_F(DocXWriter, PicturesBulletsAndNotes) {
  auto* png = new TPngImage();
  TRVMemoryStream src;
  const std::string bytes = PictureFixture("alpha.png");
  src.WriteBuffer(bytes.data(), Integer(bytes.size()));
  // Writing has left the position at the end; loading starts from the current position.
  src.SetPosition(0);
  png->LoadFromStream(&src);
  doc.AddNL(u"text", 0, 0);
  doc.AddPicture(u"", png, -1);
  TCustomImageList images;
  images.SetWidth(8);
  images.SetHeight(8);
  TBitmap bmp;
  bmp.SetSize(8, 8);
  images.Add(&bmp, nullptr);
  doc.AddBullet(u"", 0, &images, -1);
  // The same image as above, so the package should not receive it a second time.
  doc.AddBullet(u"", 0, &images, -1);
  doc.AddBullet(u"", 5, &images, -1);  // beyond the list
  auto note = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
  note->Document()->AddNL(u"note text", 0, 0);
  // The note's reference follows the text in the same paragraph. It is set before the item is
  // moved away.
  note->ParaNo = -1;
  doc.AddItem(u"", std::move(note));
  auto box = std::make_unique<TRVTextBoxItemInfo>(&doc, 0, 1, false);
  // A footnote inside a text box, which the format does not allow for; the test looks at what
  // becomes of it.
  auto inner = std::make_unique<TRVFootnoteItemInfo>(box->Document(), 0, 1, false);
  inner->Document()->AddNL(u"hidden away", 0, 0);
  box->Document()->AddNL(u"in the box", 0, 0);
  inner->ParaNo = -1;
  box->Document()->AddItem(u"", std::move(inner));
  box->ParaNo = -1;
  doc.AddItem(u"", std::move(box));
  const std::string xml = Body();
  ASSERT_EQ(XmlLintErrors(xml), "") << xml;
  EXPECT_EQ(package.Entries.count("word/media/img1.png"), 1u);
  // One picture is catalogued here; the bullet's image is stored apart from it, under a name and
  // an id of its own.
  ASSERT_EQ(saving->GetCatalogs(rvdocxpMain)->Images()->Count(), 1);
  EXPECT_NE(xml.find("r:embed=\"prId1\""), std::string::npos);
  // The image-list picture is stored once for both bullets; the missing one writes an empty text.
  Integer bulletEntries = 0;
  // Adds 1 for each entry whose name begins with that path.
  for (const auto& [name, _] : package.Entries) bulletEntries += name.find("word/media/bullet") == 0;
  EXPECT_EQ(bulletEntries, 1);
  // Both bullets refer to the same relationship.
  EXPECT_EQ(Count(xml, "r:embed=\"prId0_0\""), 2);
  EXPECT_NE(xml.find("<w:t/>"), std::string::npos);
  // The footnote: its reference in the text, its note in the notes stream; the one in the text
  // box is left out, the box's own text is written.
  EXPECT_EQ(Count(xml, "<w:footnoteReference w:id=\"1\"/>"), 1);
  // The note in the box must not use up a number either.
  EXPECT_EQ(saving->FootnoteIndex, 1);
  ASSERT_NE(saving->FootnotesStream, nullptr);
  const std::string notes = saving->FootnotesStream->Bytes();
  EXPECT_NE(notes.find("<w:footnote w:id=\"1\">"), std::string::npos);
  EXPECT_NE(notes.find("note text"), std::string::npos);
  EXPECT_EQ(notes.find("hidden away"), std::string::npos);
  EXPECT_NE(xml.find("in the box"), std::string::npos);
  // Writing the box and the notes changes these two while they are at work; both have to be back
  // when the body is done.
  EXPECT_EQ(saving->CurInTextBox, false);
  EXPECT_EQ(saving->CurPart, rvdocxpMain);
}

// A package of the parts with hand-written relationships and content types, read back by the
// office suite and by pandoc: the text, the heading style of a template and the list numbers.
TEST_F(DocXWriter, OfficeSuiteAndPandocReadBackTextStylesAndLists) {
  const bool pandoc = HaveTool("pandoc"), office = HaveTool("soffice");
  // One of the two programs is enough; the checks of the other are passed over.
  if (!pandoc && !office) GTEST_SKIP() << "neither pandoc nor soffice is installed";
  props.UseStyleTemplates = true;
  TRVStyleTemplate* normal = style.StyleTemplates()->Add();
  normal->SetName(u"Normal");
  TRVStyleTemplate* heading = style.StyleTemplates()->Add();
  // This is the built-in name of the first heading level, by which readers recognise a heading.
  heading->SetName(u"heading 1");
  heading->SetParentId(normal->Id());
  TParaInfo* headingPara = style.ParaStyles()->Add();
  headingPara->SetStyleTemplateId(heading->Id());
  AddList({rvlstDecimal});
  AddList({rvlstBullet});
  style.ListStyles()->GetItem(0)->Levels()->GetItem(0)->SetFormatString(u"%0:s.");
  style.ListStyles()->GetItem(1)->Levels()->GetItem(0)->SetFormatString(u"\u2022");
  // Paragraph style 1 is headingPara, since the fixture left a single style before it.
  doc.AddNL(u"Report & <summary>", 0, 1);
  doc.AddNL(u"Plain paragraph.", 0, 0);
  AddMarker(doc, 0, 0, false);
  // AddMarker has put "item" after the marker already, so the paragraph reads "item first number".
  doc.AddNL(u" first number", 0, -1);
  AddMarker(doc, 0, 0, false);
  doc.AddNL(u" second number", 0, -1);
  AddMarker(doc, 1, 0, false);
  doc.AddNL(u" a bullet", 0, -1);
  std::map<std::string, std::string> parts;
  // Before the body, which takes its instance numbers from what this call prepares.
  parts["word/numbering.xml"] = Numbering();
  parts["word/document.xml"] = Body();
  parts["word/styles.xml"] = Styles();
  TMemoryStream fonts;
  SaveOOXMLFontTableToStream(&doc, fonts);
  parts["word/fontTable.xml"] = fonts.Bytes();
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  // Names the type of each part; readers use it to tell which part is what.
  parts["[Content_Types].xml"] =
      decl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
             "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
             "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"" + wml +
      "document.main+xml\"/><Override PartName=\"/word/styles.xml\" ContentType=\"" + wml +
      "styles+xml\"/><Override PartName=\"/word/numbering.xml\" ContentType=\"" + wml +
      "numbering+xml\"/><Override PartName=\"/word/fontTable.xml\" ContentType=\"" + wml + "fontTable+xml\"/></Types>";
  // The package's entry point, which leads a reader to the main document.
  parts["_rels/.rels"] = decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"word/document.xml\"/>"
                                "</Relationships>";
  // The styles, the numbering and the fonts are found through these relationships, so a part
  // missing here would be ignored even if it were in the package.
  parts["word/_rels/document.xml.rels"] =
      decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
             "Id=\"rIdSt\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/><Relationship Id=\"rIdNm\" Type=\"" + rel +
      "numbering\" Target=\"numbering.xml\"/><Relationship Id=\"rIdFT\" Type=\"" + rel +
      "fontTable\" Target=\"fontTable.xml\"/></Relationships>";
  const std::string dir = TempPath("pkg");
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/doc.docx";
  {
    // The packer is closed, and its block left, before another program opens the file.
    TRVZipPacker zip;
    ASSERT_TRUE(zip.CreateZipFile(UTF8ToUnicode(file)));
    for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels",
                             "word/styles.xml", "word/numbering.xml", "word/fontTable.xml"})
      ASSERT_TRUE(zip.Add(name, parts[name].data(), Cardinal(parts[name].size())));
    ASSERT_TRUE(zip.Close());
  }
  if (pandoc) {
    const std::string md = RunTool("pandoc -f docx -t markdown '" + file + "' 2>&1");
    // Markdown output puts a backslash before the angle brackets; the leading # shows that the
    // template's name was taken as a heading.
    EXPECT_NE(md.find("# Report & \\<summary\\>"), std::string::npos) << md;
    EXPECT_NE(md.find("Plain paragraph."), std::string::npos) << md;
    EXPECT_NE(md.find("1.  item first number"), std::string::npos) << md;
    // The second item goes on counting, so both paragraphs must refer to the same instance.
    EXPECT_NE(md.find("2.  item second number"), std::string::npos) << md;
    EXPECT_NE(md.find("-   item a bullet"), std::string::npos) << md;
  }
  if (office) {
    const std::string profile = dir + "/profile";
    // With a profile folder of its own the office suite neither meets nor disturbs a running copy
    // or the user's settings.
    RunTool("cd '" + dir + "' && soffice -env:UserInstallation=file://" + profile +
            " --headless --convert-to txt:Text doc.docx >/dev/null 2>&1");
    const std::string text = ReadFileBytes(dir + "/doc.txt");
    EXPECT_NE(text.find("Report & <summary>"), std::string::npos) << text;
    // In plain text the numbers are written out, so this checks the numbers as the office suite
    // works them out.
    EXPECT_NE(text.find("1. item first number"), std::string::npos) << text;
    EXPECT_NE(text.find("2. item second number"), std::string::npos) << text;
    EXPECT_NE(text.find("\u2022 item a bullet"), std::string::npos) << text;
  }
  std::filesystem::remove_all(dir);
}

// ---- whole sets of parts -----------------------------------------------------------------------

// A document of every kind of content with hostile names and texts, its headers, notes and boxes.
class DocXWholeSet : public DocXWriter {
 protected:
  void Build() {
    // Holds the five characters that XML escapes, two control characters, a high and a low
    // surrogate without their partners, and U+FFFE, none of the last five being allowed in XML.
    const TRVUnicodeString hostile = u"q\"<>&'\x01\x1F\xD800x\xDC00 \uFFFE";
    const Integer symbol = AddTextStyle(u"Wingdings", 2);
    const Integer hidden = AddTextStyle(u"Arial \"<>&'");
    style.TextStyles()->GetItem(hidden)->SetOptions({rvteoHidden});
    const Integer link = AddTextStyle(u"Courier New", 204);
    style.TextStyles()->GetItem(link)->SetJump(true);
    style.ParaStyles()->Add()->SetAlignment(rvaCenter);
    // One list for each of these marker types, followed by a decimal level. The list's position
    // here is also its number.
    for (TRVListType t : {rvlstBullet, rvlstPicture, rvlstImageList, rvlstDecimal, rvlstLowerAlpha, rvlstUpperAlpha,
                          rvlstLowerRoman, rvlstUpperRoman, rvlstImageListCounter, rvlstUnicodeBullet}) {
      TRVListInfo* list = AddList({t, rvlstDecimal});
      // Contains format codes that fit no argument, or a level the list does not have; they have
      // to come out as plain text and not upset the formatting.
      list->Levels()->GetItem(0)->SetFormatString(hostile + u"%s%5:s%d");
      list->Levels()->GetItem(0)->SetFormatStringW(hostile);
      list->Levels()->GetItem(0)->Font()->SetName(hostile);
      if (t == rvlstPicture) {
        TBitmap bmp;
        bmp.SetSize(6, 6);
        TPicture picture;
        picture.SetGraphic(&bmp);
        list->Levels()->GetItem(0)->SetPicture(&picture);
      }
      if (t == rvlstImageList || t == rvlstImageListCounter) list->Levels()->GetItem(0)->SetImageList(&images);
      // A restart at 3 on the first level, then a plain marker on the second, so both kinds occur
      // for each type of list.
      AddMarker(doc, style.ListStyles()->Count() - 1, 0, true, 3);
      AddMarker(doc, style.ListStyles()->Count() - 1, 1, false);
    }
    images.SetWidth(8);
  images.SetHeight(8);
    TBitmap bmp;
    bmp.SetSize(8, 8);
    images.Add(&bmp, nullptr);
    doc.AddNamedCheckpoint(hostile);
    doc.AddNL(hostile, 0, 0);
    // The target has quotes, an ampersand and brackets of its own, and the hostile text again as
    // its anchor.
    doc.AddNLTag(hostile, link, -1, u"http://x/?a=\"b\"&c=<d>#" + hostile);
    doc.AddNL(hostile, symbol, -1);
    // Hidden text at the start of a paragraph that uses the centred style.
    doc.AddNL(hostile, hidden, 1);
    doc.AddBullet(hostile, 0, &images, -1);
    doc.AddBreak();
    auto note = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
    note->Document()->AddNL(hostile, 0, 0);
    note->ParaNo = -1;
    doc.AddItem(u"", std::move(note));
    auto endnote = std::make_unique<TRVEndnoteItemInfo>(&doc, 0, 1, false);
    endnote->Document()->AddNL(hostile, hidden, 0);
    endnote->ParaNo = -1;
    doc.AddItem(u"", std::move(endnote));
    auto side = std::make_unique<TRVSidenoteItemInfo>(&doc, 0, 1, false);
    side->Document()->AddNL(hostile, 0, 0);
    side->ParaNo = -1;
    doc.AddItem(u"", std::move(side));
    auto box = std::make_unique<TRVTextBoxItemInfo>(&doc, 0, 1, false);
    box->ParaNo = -1;
    doc.AddItem(u"", std::move(box));  // an empty box still holds a paragraph
    header.RootProps = &props;
    header.AddNL(hostile, 0, 0);
    // List 3 is the decimal one, so this restart has numbering and takes an instance ahead of
    // those in the main text.
    AddMarker(header, 3, 0, true, 9);
  }
  // The parts as the package writer will write them, in its order.
  std::map<std::string, std::string> Parts() {
    std::map<std::string, std::string> parts;
    TRVRTFHeadersFooters hf;
    hf.Header = &header;
    // First, because the header and the main text depend on the instance numbers it sets up.
    parts["word/numbering.xml"] = Numbering(hf);
    saving->CurPart = rvdocxpHeader;
    parts["word/header.xml"] = Body(false, &header);
    saving->CurPart = rvdocxpMain;
    parts["word/document.xml"] = Body();
    parts["word/styles.xml"] = Styles();
    TMemoryStream fonts;
    SaveOOXMLFontTableToStream(&doc, fonts);
    parts["word/fontTable.xml"] = fonts.Bytes();
    // The streams hold bare note elements without a root, and they are filled while the bodies are
    // written, so this comes after them. The root added here declares the prefixes, without which
    // the XML could not be checked by itself.
    parts["footnotes"] = "<w:footnotes " + RVGetOOXMLNamespaces({"ve", "o", "r", "m", "v", "wp", "w10", "w", "wne"}) +
                         ">" + (saving->FootnotesStream ? saving->FootnotesStream->Bytes() : "") + "</w:footnotes>";
    parts["endnotes"] = "<w:endnotes " + RVGetOOXMLNamespaces({"ve", "o", "r", "m", "v", "wp", "w10", "w", "wne"}) +
                        ">" + (saving->EndnotesStream ? saving->EndnotesStream->Bytes() : "") + "</w:endnotes>";
    return parts;
  }
  TCustomImageList images;
  TDocXTestData header{&style};
};

TEST_F(DocXWholeSet, EveryPartIsWellFormedInBothStyleModes) {
  // Without the tool the shell's own message would be taken for a complaint about the XML.
  if (!HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  Build();
  // The same document goes through both modes, first with direct formatting and then with
  // templates added.
  for (bool templates : {false, true}) {
    SCOPED_TRACE(templates);
    props.UseStyleTemplates = templates;
    if (templates && style.StyleTemplates()->Count() == 0) {
      TRVStyleTemplate* normal = style.StyleTemplates()->Add();
      normal->SetName(u"Normal");
      TRVStyleTemplate* odd = style.StyleTemplates()->Add();
      odd->SetName(u"q\"<>&'\x01\xD800");
      odd->SetParentId(normal->Id());
      // Both a paragraph style and a text style refer to the oddly named template, so its name and
      // its links are used and not just listed.
      style.ParaStyles()->GetItem(1)->SetStyleTemplateId(odd->Id());
      style.TextStyles()->GetItem(0)->SetStyleTemplateId(odd->Id());
    }
    // New counters for each mode, so ids and notes of the first pass do not carry over into the
    // second.
    saving = std::make_unique<TRVDocXSavingData>(&package);
    for (const auto& [name, xml] : Parts()) {
      SCOPED_TRACE(name);
      EXPECT_EQ(XmlLintErrors(xml), "") << xml;
    }
  }
  // Values read back as they were given (characters XML cannot hold made "?").
  const std::map<std::string, std::string> parts = Parts();
  // Follows the hostile text from the left: three characters XML cannot hold, the x, another one,
  // the space, and the last one.
  const std::string expected = "q\"<>&'???x? ?";
  const std::string& body = parts.at("word/document.xml");
  EXPECT_EQ(XPath(body, "string((//*[local-name()='t'][contains(.,'x')])[1])"), expected);
  // A bookmark name has rules of its own, so the expected value comes from the function that
  // applies them and not from the string above.
  EXPECT_EQ(XPath(body, "string(//*[local-name()='bookmarkStart']/@*[local-name()='name'])"),
            UnicodeToUTF8(RVMakeBookmarkName(u"q\"<>&'\x01\x1F\xD800x\xDC00 \uFFFE")));
  EXPECT_EQ(XPath(parts.at("word/numbering.xml"),
                  "string((//*[local-name()='lvl'])[1]/*[local-name()='lvlText']/@*[local-name()='val'])"),
            expected + "%s%5:s%d");
  // Looked up in the raw text, to see that the apostrophe is escaped as well.
  EXPECT_NE(parts.at("word/fontTable.xml").find("w:name=\"Arial &quot;&lt;&gt;&amp;&apos;\""), std::string::npos);
}

}  // namespace
