// The DocX package of a viewer or editor: the entries, their order and the parts that exist only
// with their content; the relationships and content types; the table's WordprocessingML (spans,
// merges, spacing, borders, hidden rows, widths); failures that must give false and leave a file
// as it was; random documents read back by the strict ZIP reader, xmllint and pandoc; and a set
// of documents read back by unzip, xmllint, pandoc and the office suite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "Classes.h"
#include "Forms.h"
#include "GuiApplication.h"
#include "ImgList.h"
#include "PictureFixtures.h"
#include "Pictures.h"
#include "RVDocParams.h"
#include "RVDocXPackage.h"
#include "RVEdit.h"
#include "RVFontInfo.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "RVTable.h"
#include "RVUni.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "VazeVeda.h"
#include "engine/io/ZipTestReader.h"

namespace {

using namespace zip_test_reader;

// The search goes on behind the whole match, so overlapping matches count once: "aa" is found once
// in "aaa". The text looked for must not be empty, or the search would stay at the same place.
size_t PkgOccurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}
bool PkgHas(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }
// The shell prints where it finds the program and nothing when it has none, so empty output means
// the program is not there.
bool PkgHaveProgram(const char* name) { return !RunTool(std::string("command -v ") + name + " 2>/dev/null").empty(); }

// The process number in the name keeps test processes that run side by side out of each other's
// folders. Whatever already has that name is deleted first, so the folder starts empty, which the
// tests that count its files rely on. Removing it at the end is up to the caller.
std::string PkgTempDir(const std::string& name) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("zv_docxpkg_" + std::to_string(getpid()) + "_" + name)).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The stream closes when the function returns, so the bytes are on disk before an outside tool is
// started on the file. An existing file is replaced, which lets one path serve many parts in turn.
void PkgWriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// The local names of the element children of the first element named Parent, in order.
std::vector<std::string> PkgChildrenOf(const std::string& xml, const std::string& parent, size_t from = 0) {
  // Works on the text of the tags, without a parser. For a w:tcPr holding a self-closing w:tcW and
  // a w:tcBorders with a w:top inside, the result is tcW and tcBorders; w:top lies one level
  // deeper and is passed over.
  std::vector<std::string> names;
  // The closing bracket belongs to the text searched for, so w:tr does not match w:trPr, and a
  // parent written with attributes is not found.
  const size_t start = xml.find("<" + parent + ">", from);
  if (start == std::string::npos) return names;
  Integer depth = 0;
  // The scan starts just behind the parent's opening tag: its name plus the two brackets are
  // skipped.
  for (size_t p = xml.find('<', start + parent.size() + 2); p != std::string::npos; p = xml.find('<', p + 1)) {
    if (xml[p + 1] == '/') {
      // An end tag met at depth 0 is the parent's own and ends the list. At a greater depth it
      // closes a descendant, and the scan goes on one level up.
      if (depth-- == 0) break;
      continue;
    }
    // A tag's name ends at a space before attributes, at the slash of an empty element or at the
    // closing bracket, whichever comes first.
    const size_t e = xml.find_first_of(" />", p + 1);
    if (depth == 0) {
      const std::string n = xml.substr(p + 1, e - p - 1);
      // Drops the namespace prefix, so w:tcW becomes tcW. For a name without a colon find gives
      // npos, and npos + 1 is 0, which keeps the whole name.
      names.push_back(n.substr(n.find(':') + 1));
    }
    // An element that closes itself has no end tag to bring the depth down again, so it must not
    // raise it.
    if (xml[xml.find('>', p) - 1] != '/') ++depth;
  }
  return names;
}

// Whether every element named Parent has its children in the order of Sequence (names Sequence
// lacks are not allowed); the first offending list, or empty.
std::string PkgOutOfSequence(const std::string& xml, const std::string& parent, const std::vector<std::string>& Sequence) {
  // Moving on by one character after each match lets elements of the same name inside this one,
  // such as the rows of a nested table, be checked in their turn too.
  for (size_t p = xml.find("<" + parent + ">"); p != std::string::npos; p = xml.find("<" + parent + ">", p + 1)) {
    size_t at = 0;
    const std::vector<std::string> names = PkgChildrenOf(xml, parent, p);
    for (const std::string& n : names) {
      // The search begins at the place of the previous child, not behind it, so a repeated name
      // passes, as the cells of a row need. A step back is caught: in w:tcPr, shd is at index 6,
      // and a tcW after it is at index 1 and is no longer found.
      auto it = std::find(Sequence.begin() + at, Sequence.end(), n);
      if (it == Sequence.end()) {
        std::string all;
        for (const std::string& m : names) all += m + " ";
        // Gives the complete list of children, not just the misplaced one, so that the failure
        // message shows the order that was written.
        return parent + ": " + all;
      }
      at = size_t(it - Sequence.begin());
    }
  }
  return {};
}

// A list is an order, not a set of required names: children may be left out, but those present
// must follow it.
const std::vector<std::string> kTblPrSequence = {"tblStyle", "tblpPr", "tblOverlap", "bidiVisual",
                                                 "tblStyleRowBandSize", "tblStyleColBandSize", "tblW", "jc",
                                                 "tblCellSpacing", "tblInd", "tblBorders", "shd", "tblLayout",
                                                 "tblCellMar", "tblLook"};
const std::vector<std::string> kTcPrSequence = {"cnfStyle", "tcW", "gridSpan", "hMerge", "vMerge", "tcBorders",
                                                "shd", "noWrap", "tcMar", "textDirection", "tcFitText", "vAlign",
                                                "hideMark"};
// Serves the borders of a table and of a cell alike. Bottom comes before right, and the inside
// lines come after the outer sides.
const std::vector<std::string> kBordersSequence = {"top", "left", "start", "bottom", "right", "end", "insideH",
                                                   "insideV"};
// The bookmarks stand after the cells, where the table puts the one of its checkpoint. With two
// bookmarks in one row the second start would come after the first end and be reported.
const std::vector<std::string> kTrSequence = {"tblPrEx", "trPr", "tc", "bookmarkStart", "bookmarkEnd"};

// Every order the schema fixes for what the table writes; empty when all hold.
std::string PkgTableOrderErrors(const std::string& xml) {
  // The results are joined, so one message can name faults in several kinds of element. Nested
  // tables are covered as well, since each call goes through the whole text.
  std::string errors = PkgOutOfSequence(xml, "w:tblPr", kTblPrSequence) + PkgOutOfSequence(xml, "w:tcPr", kTcPrSequence) +
                       PkgOutOfSequence(xml, "w:tblBorders", kBordersSequence) +
                       PkgOutOfSequence(xml, "w:tcBorders", kBordersSequence) + PkgOutOfSequence(xml, "w:tr", kTrSequence);
  // Every cell holds a paragraph as its last child.
  for (size_t p = xml.find("</w:tc>"); p != std::string::npos; p = xml.find("</w:tc>", p + 1))
    if (xml.compare(p - 6, 6, "</w:p>") != 0 && xml.compare(p - 6, 6, "<w:p/>") != 0 && xml.compare(p - 8, 8, "</w:tbl>") != 0)
      errors += "a cell without a closing paragraph; ";
  return errors;
}

// A picture whose bytes cannot be made.
class TUnsavablePng : public TPngImage {
 public:
  // Loading still works as in the base class, so the picture can hold a real image and take its
  // place in a document. The save then breaks off in the middle of the export, at this item.
  void SaveToStream(TStream*) override { throw EWriteError(u"the picture cannot be written"); }
};

// A memory stream that raises once it holds Limit bytes.
class TLimitedStream : public TMemoryStream {
 public:
  // Stands for a disk that fills up: the export runs normally until its output passes the limit,
  // and the exception then comes from inside whatever it is writing.
  explicit TLimitedStream(Int64 ALimit) : Limit(ALimit) {}
  Integer Write(const void* Buffer, Integer Count) override {
    // A write that would pass the limit is refused whole. With a limit of 10 and 8 bytes held, 2
    // more are taken, while 3 raise and leave the 8 as they were. The sum treats a write as an
    // addition at the end, so writing over earlier bytes counts as growth too.
    if (Size() + Count > Limit) throw EWriteError(u"Stream write error");
    return TMemoryStream::Write(Buffer, Count);
  }
  Int64 Limit;
};

// Returns the object it was given, so a picture can be created, loaded and handed to the document
// in one expression. A derived class such as TUnsavablePng can be passed in as well.
TPngImage* PkgLoadPng(TPngImage* png) {
  TRVMemoryStream src;
  const std::string bytes = PictureFixture("alpha.png");
  src.WriteBuffer(bytes.data(), Integer(bytes.size()));
  // Writing leaves the position at the end, where there would be nothing to load.
  src.SetPosition(0);
  png->LoadFromStream(&src);
  return png;
}

// Each test fills the main viewer's document through the Add helpers, formats it where the layout
// matters, saves it and examines the result. Entries gives the package in its written order, Parts
// gives it by name, and TableXML cuts the table out of the document part. The helpers work on the
// one style sheet, so the style and list numbers they use depend on what was added before.
class DocXPackage : public testing::Test {
 public:
  // Also called by hand, once for each case of PartsExistOnlyWithTheirContent, so it has to work
  // on a fixture that is already set up.
  void SetUp() override {
    RVEnsureGuiApplication();
    RVInstallDocXPackageWriter();
    // On a second call this deletes the earlier form and with it the viewers it owns, so pointers
    // to them end here.
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 700, 500);
    V = MakeViewer(&Style);
    // The count before the new style is added is the index that style gets, so Jump is the number
    // of the hyperlink style.
    Jump = Style.TextStyles()->Count();
    TFontInfo* link = Style.TextStyles()->Add();
    link->SetJump(true);
    link->SetColor(clBlue);
  }
  // The form passed to the constructor owns the viewer and deletes it, so the caller must not. The
  // pointer is good until the form is replaced or destroyed.
  RUrozEzad* MakeViewer(TRVStyle* style) {
    auto* v = new RUrozEzad(Form.get());
    v->SetParent(Form.get());
    v->SetBounds(0, 0, 500, 300);
    v->SetStyle(style);
    return v;
  }
  TCustomRVData& D() { return *V->RVData; }

  // The package the viewer writes, read back by the strict reader, entries in their order.
  std::vector<TZipEntryRead> Entries(TCustomVazeVeda* viewer = nullptr, bool selection = false) {
    // A null viewer stands for V. The checks are EXPECT ones because ASSERT cannot be used in a
    // function that returns a value; after a failure the caller gets whatever entries were read.
    TRVMemoryStream ms;
    EXPECT_TRUE((viewer ? viewer : V)->SaveDocXToStream(ms, selection));
    std::vector<TZipEntryRead> entries;
    // The reader returns the text of the first problem it meets, and an empty text for a good
    // package.
    EXPECT_EQ(ReadZip(ms.Bytes(), entries), "");
    return entries;
  }
  // Looking up a part with square brackets adds an empty one when the package lacks it. A check
  // that some text is absent therefore passes for a missing part too, and whether a part exists
  // must be asked with count before it is looked up.
  std::map<std::string, std::string> Parts(TCustomVazeVeda* viewer = nullptr, bool selection = false) {
    std::map<std::string, std::string> parts;
    for (TZipEntryRead& e : Entries(viewer, selection)) parts[e.Name] = std::move(e.Data);
    return parts;
  }
  // The new list has a single level. Its number is its place in the style sheet, so the first list
  // added to an empty sheet is 0 and the second is 1; the tests pass these numbers to AddListItem.
  TRVListInfo* AddList(TRVListType Type, const char16_t* Format) {
    TRVListInfo* list = Style.ListStyles()->Add();
    TRVListLevel* level = list->Levels()->Add();
    level->SetListType(Type);
    level->SetFormatString(Format);
    level->SetLeftIndent(24);
    return list;
  }
  void AddListItem(TCustomRVData& Data, Integer ListNo, const char16_t* Text) {
    auto marker = std::make_unique<TRVMarkerItemInfo>(&Data, ListNo, 0, 1, false);
    // Paragraph number 0 makes the marker start a paragraph. The text is then added with -1, which
    // continues that paragraph, so that both form one list item.
    marker->ParaNo = 0;
    Data.AddItem(u"", std::move(marker));
    Data.AddNL(Text, 0, -1);
  }
  template <class TNote>
  void AddNote(TCustomRVData& Data, const char16_t* Text) {
    auto note = std::make_unique<TNote>(&Data, 0, 1, false);
    // With -1 the note's reference continues the paragraph before it, so the document needs some
    // item already. The note's own text goes into the separate document that the note holds.
    note->ParaNo = -1;
    note->Document()->AddNL(Text, 0, 0);
    Data.AddItem(u"", std::move(note));
  }
  // A header is the document of another viewer. It shares the main style sheet here, so its style
  // numbers mean the same in both. The option that saves headers and footers is added to the
  // options already set, which are kept.
  RUrozEzad* AddHeader(const char16_t* Text, bool Footer = false) {
    RUrozEzad* hf = MakeViewer(&Style);
    hf->RVData->AddNL(Text, 0, 0);
    if (Footer)
      V->SetFooter(hf->RVData, rvhftNormal);
    else
      V->SetHeader(hf->RVData, rvhftNormal);
    V->SetRTFOptions(V->RTFOptions() + TRVRTFOptions{rvrtfSaveHeaderFooter});
    return hf;
  }
  // The label in a cell gives its row and column, so a test can tell from the output which cells
  // were written. A nested table uses the same labels, counted from its own first cell.
  TRVTableItemInfo* AddTable(Integer Rows, Integer Cols, TCustomRVData* Data = nullptr) {
    if (!Data) Data = &D();
    auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, Data);
    // The plain pointer is taken before the ownership moves to the document. It stays valid until
    // the document removes the item.
    TRVTableItemInfo* raw = table.get();
    for (Integer r = 0; r < Rows; ++r)
      for (Integer c = 0; c < Cols; ++c) raw->Cells(r, c)->SetItemTextW(0, u"r" + IntToStr(r) + u"c" + IntToStr(c));
    Data->AddItem(u"", std::move(table));
    return raw;
  }
  // The first table of the document part.
  std::string TableXML() {
    // Cuts from the first table start to the last table end, so that a nested table does not end
    // the piece early. With two tables one after the other, the piece would run over both; the
    // tests that use it have a single outer table. Without a table the result is empty.
    const std::string doc = Parts()["word/document.xml"];
    const size_t start = doc.find("<w:tbl>"), end = doc.rfind("</w:tbl>");
    return start == std::string::npos ? std::string() : doc.substr(start, end + 8 - start);
  }

  // The order of these members matters. They are destroyed from the last to the first, so the form
  // goes before the image list and the style sheets, and its viewers are deleted while the things
  // they refer to still exist.
  TRVStyle Style, TemplatesStyle;
  TCustomImageList Images;
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
  Integer Jump = 0;
};

const std::string kPkgDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// ---- the package -------------------------------------------------------------------------------

TEST_F(DocXPackage, PackageRelationshipsAndTheOrderOfEntries) {
  // A document of plain text is the smallest case: the package relationships then name the main
  // document alone. The core properties join them further down, once there is an author.
  D().AddNL(u"plain", 0, 0);
  std::map<std::string, std::string> parts = Parts();
  EXPECT_EQ(parts["_rels/.rels"],
            kPkgDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");

  V->SetRTFOptions(V->RTFOptions() + TRVRTFOptions{rvrtfSaveDocParameters});
  V->DocParameters()->SetAuthor(u"A. Writer");
  // The list gets number 0, as the style sheet has none yet; the list item below refers to it by
  // that number.
  AddList(rvlstDecimal, u"%0:s.");
  AddListItem(D(), 0, u"numbered");
  AddHeader(u"the header");
  AddNote<TRVFootnoteItemInfo>(D(), u"the footnote");
  std::vector<std::string> names;
  for (const TZipEntryRead& e : Entries()) names.push_back(e.Name);
  // The whole list is compared, so an added, lost or moved entry fails. The two package-wide
  // entries, the relationships and the content types, come last, after the parts they name.
  EXPECT_EQ(names, (std::vector<std::string>{"docProps/core.xml", "word/settings.xml", "word/numbering.xml",
                                             "word/header.xml", "word/document.xml", "word/fontTable.xml",
                                             "word/styles.xml", "word/_rels/document.xml.rels",
                                             "word/footnotes.xml", "_rels/.rels", "[Content_Types].xml"}));
  parts = Parts();
  EXPECT_TRUE(PkgHas(parts["_rels/.rels"], "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/"
                                        "2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"));
  EXPECT_TRUE(PkgHas(parts["docProps/core.xml"], "<dc:creator>A. Writer</dc:creator>"));
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // Compared as one exact text, so the identifiers and their order count as well. Other parts
  // refer to these identifiers: the section properties name the header by rIdHF0.
  EXPECT_EQ(parts["word/_rels/document.xml.rels"],
            kPkgDecl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rIdFT\" Type=\"" + rel + "fontTable\" Target=\"fontTable.xml\"/>"
                    "<Relationship Id=\"rIdSt\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>"
                    "<Relationship Id=\"rIdHF0\" Type=\"" + rel + "header\" Target=\"header.xml\"/>"
                    "<Relationship Id=\"rIdFn\" Type=\"" + rel + "footnotes\" Target=\"footnotes.xml\"/>"
                    "<Relationship Id=\"rIdNm\" Type=\"" + rel + "numbering\" Target=\"numbering.xml\"/>"
                    "<Relationship Id=\"rIdSet\" Type=\"" + rel + "settings\" Target=\"settings.xml\"/>"
                    "</Relationships>");
  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  EXPECT_EQ(parts["[Content_Types].xml"],
            kPkgDecl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"" + wml + "document.main+xml\"/>"
                    "<Override PartName=\"/word/footnotes.xml\" ContentType=\"" + wml + "footnotes+xml\"/>"
                    "<Override PartName=\"/word/styles.xml\" ContentType=\"" + wml + "styles+xml\"/>"
                    "<Override PartName=\"/word/fontTable.xml\" ContentType=\"" + wml + "fontTable+xml\"/>"
                    "<Override PartName=\"/word/numbering.xml\" ContentType=\"" + wml + "numbering+xml\"/>"
                    "<Override PartName=\"/word/header.xml\" ContentType=\"" + wml + "header+xml\"/>"
                    "<Override PartName=\"/word/settings.xml\" ContentType=\"" + wml + "settings+xml\"/>"
                    "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package."
                    "core-properties+xml\"/></Types>");
  // The header's reference ends the body; the header part is a header.
  EXPECT_TRUE(PkgHas(parts["word/document.xml"],
                  "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHF0\"/>"));
  EXPECT_TRUE(PkgHas(parts["word/header.xml"], "<w:hdr ") && PkgHas(parts["word/header.xml"], "the header"));
  // The style sheet lost the header's styles again.
  EXPECT_EQ(Style.TextStyles()->Count(), Jump + 1);
}

// Parts, relationships and overrides that exist only with their content.
TEST_F(DocXPackage, PartsExistOnlyWithTheirContent) {
  // Setup runs on a fresh viewer that already holds a paragraph, and Selection says whether the
  // save is limited to the selection. Check gets a map it may change, because looking up a part
  // with square brackets can add to it.
  struct TCase {
    const char* Name;
    std::function<void(DocXPackage&)> Setup;
    bool Selection;
    std::function<void(std::map<std::string, std::string>&)> Check;
  };
  const std::vector<TCase> cases = {
      {"no list styles: no numbering", [](DocXPackage&) {}, false,
       [](auto& p) {
         EXPECT_EQ(p.count("word/numbering.xml"), 0u);
         EXPECT_FALSE(PkgHas(p["word/_rels/document.xml.rels"], "rIdNm"));
         EXPECT_FALSE(PkgHas(p["[Content_Types].xml"], "numbering"));
       }},
      {"colour clNone: settings without the page colour", [](DocXPackage& t) { t.V->SetColor(clNone); }, false,
       [](auto& p) {
         // The settings part is there even without a page colour, since it also holds the
         // compatibility mode. An ASSERT in here leaves just this function, and the loop goes on
         // with the next case.
         ASSERT_EQ(p.count("word/settings.xml"), 1u);
         EXPECT_FALSE(PkgHas(p["word/settings.xml"], "displayBackgroundShape"));
         EXPECT_TRUE(PkgHas(p["word/settings.xml"], "<w:compatSetting w:name=\"compatibilityMode\" "
                                                 "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/>"));
       }},
      {"colour clWindow: settings without the page colour", [](DocXPackage& t) { t.V->SetColor(clWindow); }, false,
       [](auto& p) {
         // The system's window colour counts as no page colour, so neither the switch in the
         // settings nor the background in the document is written.
         ASSERT_EQ(p.count("word/settings.xml"), 1u);
         EXPECT_FALSE(PkgHas(p["word/settings.xml"], "displayBackgroundShape"));
         EXPECT_FALSE(PkgHas(p["word/document.xml"], "<w:background"));
       }},
      {"a page colour is shown", [](DocXPackage& t) { t.V->SetColor(clYellow); }, false,
       [](auto& p) {
         // Two parts have to agree: the document holds the colour, and the settings hold the
         // switch that makes Word show it.
         EXPECT_TRUE(PkgHas(p["word/settings.xml"], "<w:displayBackgroundShape/>"));
         EXPECT_TRUE(PkgHas(p["word/document.xml"], "<w:background w:color=\"FFFF00\"/>"));
       }},
      {"selection only: no header parts", [](DocXPackage& t) { t.AddHeader(u"the header"); }, true,
       [](auto& p) {
         // Nothing is selected in this case, yet the document part must still exist, which the
         // loop checks before it comes here.
         EXPECT_EQ(p.count("word/header.xml"), 0u);
         EXPECT_FALSE(PkgHas(p["word/_rels/document.xml.rels"], "rIdHF"));
         EXPECT_FALSE(PkgHas(p["[Content_Types].xml"], "header"));
       }},
      {"header and footer parts", [](DocXPackage& t) { t.AddHeader(u"up"), t.AddHeader(u"down", true); }, false,
       [](auto& p) {
         EXPECT_TRUE(PkgHas(p["word/footer.xml"], "<w:ftr ") && PkgHas(p["word/footer.xml"], "down"));
         // Headers and footers share one count for their identifiers, the header first, so the
         // footer gets rIdHF1 and not a 0 of its own.
         EXPECT_TRUE(PkgHas(p["word/document.xml"], "<w:headerReference w:type=\"default\" r:id=\"rIdHF0\"/>"
                                                 "<w:footerReference w:type=\"default\" r:id=\"rIdHF1\"/>"));
         EXPECT_EQ(p.count("word/_rels/header.xml.rels"), 0u);  // nothing to relate to
       }},
      {"one footnote: three notes", [](DocXPackage& t) { t.AddNote<TRVFootnoteItemInfo>(t.D(), u"the note"); },
       false,
       [](auto& p) {
         const std::string& notes = p["word/footnotes.xml"];
         // The space after the name keeps the enclosing w:footnotes element out of the count. The
         // three are the two separators, with the ids -1 and 0, and the one real note.
         EXPECT_EQ(PkgOccurrences(notes, "<w:footnote "), 3u);
         EXPECT_TRUE(PkgHas(notes, "<w:footnote w:type=\"separator\" w:id=\"-1\">"));
         EXPECT_TRUE(PkgHas(notes, "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\">"));
         EXPECT_TRUE(PkgHas(notes, "the note"));
         EXPECT_TRUE(PkgHas(p["[Content_Types].xml"], "/word/footnotes.xml"));
         EXPECT_TRUE(PkgHas(p["word/_rels/document.xml.rels"], "Id=\"rIdFn\""));
         EXPECT_EQ(p.count("word/endnotes.xml"), 0u);
       }},
      {"an endnote", [](DocXPackage& t) { t.AddNote<TRVEndnoteItemInfo>(t.D(), u"at the end"); }, false,
       [](auto& p) {
         EXPECT_EQ(PkgOccurrences(p["word/endnotes.xml"], "<w:endnote "), 3u);
         EXPECT_TRUE(PkgHas(p["word/_rels/document.xml.rels"], "Id=\"rIdEn\""));
         EXPECT_EQ(p.count("word/footnotes.xml"), 0u);
       }},
      {"no author, title or comments: no core part",
       [](DocXPackage& t) {
         // The option is on and a document parameter is set, but none that belongs in the core
         // part. The zoom goes to the settings instead, so the core part stays out together with
         // its relationship and content type.
         t.V->SetRTFOptions(t.V->RTFOptions() + TRVRTFOptions{rvrtfSaveDocParameters});
         t.V->DocParameters()->SetZoomPercent(150);
       },
       false,
       [](auto& p) {
         EXPECT_EQ(p.count("docProps/core.xml"), 0u);
         EXPECT_FALSE(PkgHas(p["_rels/.rels"], "rId2"));
         EXPECT_FALSE(PkgHas(p["[Content_Types].xml"], "core"));
         EXPECT_TRUE(PkgHas(p["word/settings.xml"], "<w:zoom w:percent=\"150\"/>"));
       }},
      {"an author without the option: no core part",
       [](DocXPackage& t) { t.V->DocParameters()->SetAuthor(u"someone"); }, false,
       [](auto& p) { EXPECT_EQ(p.count("docProps/core.xml"), 0u); }},
      {"pictures of one extension: one default",
       [](DocXPackage& t) {
         // Two pictures and one image-list bullet, all stored as PNG, ask for the same extension
         // three times. Declaring an extension twice would make the content types invalid.
         t.D().AddPicture(u"", PkgLoadPng(new TPngImage()), 0);
         t.D().AddPicture(u"", PkgLoadPng(new TPngImage()), -1);
         // An image-list picture stored as PNG adds the extension once more.
         t.Images.SetWidth(8);
         t.Images.SetHeight(8);
         TBitmap bmp;
         bmp.SetSize(8, 8);
         t.Images.Clear();
         t.Images.Add(&bmp, nullptr);
         t.D().AddBullet(u"", 0, &t.Images, -1);
       },
       false,
       [](auto& p) {
         EXPECT_EQ(PkgOccurrences(p["[Content_Types].xml"], "<Default Extension=\"png\" ContentType=\"image/png\"/>"), 1u);
         // These are rels, xml and png.
         EXPECT_EQ(PkgOccurrences(p["[Content_Types].xml"], "<Default "), 3u);
         EXPECT_EQ(p.count("word/media/bullet0_0.png"), 1u);
         // A name is in the map once or not at all, so each count is 0 or 1 and the sum of 2 needs
         // both pictures.
         EXPECT_EQ(p.count("word/media/img1.png") + p.count("word/media/img2.png"), 2u);
         EXPECT_TRUE(PkgHas(p["word/_rels/document.xml.rels"], "<Relationship Id=\"prId2\" Type=\"http://schemas."
                                                             "openxmlformats.org/officeDocument/2006/relationships/"
                                                             "image\" Target=\"media/img2.png\"/>"));
       }},
      {"a hyperlink is an external relationship",
       [](DocXPackage& t) { t.D().AddNLTag(u"link", t.Jump, 0, u"http://a.example/a b"); }, false,
       [](auto& p) {
         // The space in the address is written as %20, and the target is marked as external
         // because it is no part of the package.
         EXPECT_TRUE(PkgHas(p["word/_rels/document.xml.rels"], "<Relationship Id=\"hrId1\" Type=\"http://schemas."
                                                             "openxmlformats.org/officeDocument/2006/relationships/"
                                                             "hyperlink\" Target=\"http://a.example/a%20b\" "
                                                             "TargetMode=\"External\"/>"));
         EXPECT_TRUE(PkgHas(p["word/document.xml"], "<w:hyperlink r:id=\"hrId1\""));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a new form and viewer, so that no colour, header or option of the case
    // before is left. The style sheet is a member and lives on, which is why its lists are cleared
    // by hand. SetUp adds one more hyperlink style each time and points Jump to the newest.
    TearDown();
    Style.ListStyles()->Clear();
    SetUp();
    D().AddNL(u"text", 0, 0);
    // The paragraph added just before gives the notes and the bullet, which continue a paragraph,
    // something to continue.
    c.Setup(*this);
    V->Format();
    std::map<std::string, std::string> parts = Parts(nullptr, c.Selection);
    ASSERT_EQ(parts.count("word/document.xml"), 1u);
    c.Check(parts);
  }
}

// ---- tables ------------------------------------------------------------------------------------

TEST_F(DocXPackage, TableCases) {
  struct TCase {
    const char* Name;
    Integer Rows, Cols;
    std::function<void(TRVTableItemInfo*)> Setup;
    std::function<void(const std::string&)> Check;
  };
  // A row's text ends at the first row end after its start, so this suits tables without a nested
  // one: an inner row's end would cut the outer row short.
  const auto rowsOf = [](const std::string& tbl) {
    std::vector<std::string> rows;
    for (size_t p = tbl.find("<w:tr>"); p != std::string::npos; p = tbl.find("<w:tr>", p + 1))
      rows.push_back(tbl.substr(p, tbl.find("</w:tr>", p) - p));
    return rows;
  };
  const std::vector<TCase> cases = {
      {"a cell spanning both columns", 2, 2, [](TRVTableItemInfo* t) { t->Rows()->MergeCells(0, 0, 2, 1, true, false); },
       [&](const std::string& tbl) {
         // The merged row writes one cell with a span of 2 and no trace of the covered one. The
         // row below keeps its two cells, and the grid keeps its two columns.
         const auto rows = rowsOf(tbl);
         ASSERT_EQ(rows.size(), 2u);
         EXPECT_EQ(PkgOccurrences(rows[0], "<w:tc>"), 1u);
         EXPECT_TRUE(PkgHas(rows[0], "<w:gridSpan w:val=\"2\"/>"));
         EXPECT_EQ(PkgOccurrences(rows[1], "<w:tc>"), 2u);
         EXPECT_EQ(PkgOccurrences(tbl, "<w:gridCol "), 2u);
       }},
      {"a cell spanning two rows", 2, 2,
       [](TRVTableItemInfo* t) {
         // The column span comes before the row span in this call, so 1, 2 joins one column over
         // two rows, and 2, 1 in the case above joins two columns in one row.
         t->Rows()->MergeCells(0, 0, 1, 2, true, false);
         t->Cells(0, 0)->SetBestWidth(40);
         t->Cells(0, 0)->SetVAlign(rvcMiddle);
         t->Cells(0, 0)->SetColor(clRed);
       },
       [&](const std::string& tbl) {
         const auto rows = rowsOf(tbl);
         ASSERT_EQ(rows.size(), 2u);
         // The expected text also fixes the order inside the cell's properties: the merge, then
         // the colour, then the vertical alignment.
         EXPECT_TRUE(PkgHas(rows[0], "<w:vMerge w:val=\"restart\"/><w:shd w:val=\"clear\" w:color=\"auto\" "
                                  "w:fill=\"FF0000\"/><w:vAlign w:val=\"center\"/>"));
         const size_t tc = rows[1].find("<w:tc>");
         const std::string below = rows[1].substr(tc, rows[1].find("</w:tc>") + 7 - tc);
         // A cell covered from above must still be written, or the row would be a column short. It
         // has its width, a merge mark without a value, which continues the merge, and an empty
         // paragraph; the colour and the alignment stay with the upper cell.
         EXPECT_TRUE(std::regex_match(below, std::regex("<w:tc><w:tcPr><w:tcW w:w=\"\\d+\" w:type=\"dxa\"/>"
                                                        "<w:vMerge/></w:tcPr><w:p/></w:tc>")))
             << below;
       }},
      {"no spacing, no cell spacing", 1, 2,
       [](TRVTableItemInfo* t) {
         t->SetCellHSpacing(0);
         t->SetCellVSpacing(0);
       },
       [](const std::string& tbl) { EXPECT_FALSE(PkgHas(tbl, "tblCellSpacing")); }},
      {"spacing", 1, 2,
       [](TRVTableItemInfo* t) {
         // At 15 twips to the pixel, 4 pixels are 60 twips. Half the average of the two spacings
         // is written: the average of 60 and 60 is 60, and half of it is 30.
         t->SetCellHSpacing(4);
         t->SetCellVSpacing(4);
       },
       // (60 + 60) / 4 twips.
       [](const std::string& tbl) { EXPECT_TRUE(PkgHas(tbl, "<w:tblCellSpacing w:w=\"30\" w:type=\"dxa\"/>")); }},
      {"no table border: cells write their own", 2, 2,
       [](TRVTableItemInfo* t) {
         t->SetBorderWidth(0);
         t->SetCellBorderStyle(rvtbColor);
         t->SetCellBorderWidth(1);  // 15 twips
       },
       [](const std::string& tbl) {
         EXPECT_FALSE(PkgHas(tbl, "w:tblBorders"));
         EXPECT_EQ(PkgOccurrences(tbl, "<w:tcBorders>"), 4u);
         // Border sizes are given in eighths of a point. One pixel is 15 twips, which is 0.75
         // points, and that makes 6 eighths.
         EXPECT_EQ(PkgOccurrences(tbl, "<w:top w:val=\"single\" w:sz=\"6\""), 4u);
       }},
      {"inside borders spare the cells", 2, 2,
       [](TRVTableItemInfo* t) {
         t->SetBorderWidth(1);
         t->SetCellBorderWidth(1);
         t->SetCellBorderStyle(rvtbColor);
       },
       [](const std::string& tbl) {
         // When the table has borders and the cells all show theirs, the lines between the cells
         // are said once for the whole table, and no cell needs borders of its own.
         EXPECT_TRUE(PkgHas(tbl, "<w:insideH w:val=\"single\" w:sz=\"6\" w:color=\"auto\"/>"
                              "<w:insideV w:val=\"single\" w:sz=\"6\" w:color=\"auto\"/></w:tblBorders>"))
             << tbl;
         EXPECT_FALSE(PkgHas(tbl, "w:tcBorders"));
       }},
      {"a cell hiding a side needs its own borders", 2, 2,
       [](TRVTableItemInfo* t) {
         t->SetBorderWidth(1);
         t->SetCellBorderWidth(1);
         t->SetCellBorderStyle(rvtbColor);
         // The first value is the left side and the second the top, so this cell hides its top
         // alone.
         t->Cells(1, 1)->VisibleBorders()->SetValues(true, false, true, true);
       },
       [](const std::string& tbl) {
         // The other three cells are still served by the table's inside lines. The one that
         // differs writes its own sides, with nil for the top, since leaving the top out would let
         // the table's line show there.
         EXPECT_EQ(PkgOccurrences(tbl, "<w:tcBorders>"), 1u);
         EXPECT_TRUE(PkgHas(tbl, "<w:tcBorders><w:top w:val=\"nil\"/><w:left w:val=\"single\" w:sz=\"6\""));
       }},
      {"raised colours: the light one on the top and left", 1, 1,
       [](TRVTableItemInfo* t) {
         t->SetBorderWidth(1);
         t->SetBorderStyle(rvtbRaisedColor);
         t->SetColor(rvtcBorderColor, clRed);
         t->SetColor(rvtcBorderLightColor, clYellow);
       },
       [](const std::string& tbl) {
         // Red stands for the main border colour and yellow for the light one. The pattern runs up
         // to the end of the borders, so it also makes sure that a table of one cell writes no
         // inside lines.
         EXPECT_TRUE(std::regex_search(
             tbl, std::regex("<w:tblBorders><w:top w:val=\"single\" w:sz=\"\\d+\" w:color=\"FFFF00\"/>"
                             "<w:left w:val=\"single\" w:sz=\"\\d+\" w:color=\"FFFF00\"/>"
                             "<w:bottom w:val=\"single\" w:sz=\"\\d+\" w:color=\"FF0000\"/>"
                             "<w:right w:val=\"single\" w:sz=\"\\d+\" w:color=\"FF0000\"/></w:tblBorders>")))
             << tbl;
       }},
      {"hidden table sides come back where cells show theirs", 2, 2,
       [](TRVTableItemInfo* t) {
         t->SetBorderWidth(1);
         t->SetCellBorderWidth(1);
         t->SetCellHSpacing(0);
         t->SetCellVSpacing(0);
         // The table hides its four sides, but there is no spacing, so the outer cells' own sides
         // lie on the table's edge. Both cells of the first column hide their left side, which
         // leaves the left edge without a line; on the other three edges the cells show theirs.
         t->VisibleBorders()->SetAll(false);
         t->Cells(0, 0)->VisibleBorders()->SetValues(false, true, true, true);
         t->Cells(1, 0)->VisibleBorders()->SetValues(false, true, true, true);
       },
       [](const std::string& tbl) {
         // Just the table's borders are cut out, because the cells' borders and margins use the
         // same element names.
         const std::string borders = tbl.substr(tbl.find("<w:tblBorders>"), tbl.find("</w:tblBorders>") -
                                                                              tbl.find("<w:tblBorders>"));
         EXPECT_TRUE(PkgHas(borders, "<w:top ") && PkgHas(borders, "<w:right ") && PkgHas(borders, "<w:bottom "))
             << borders;
         EXPECT_FALSE(PkgHas(borders, "<w:left ")) << borders;
       }},
      {"a hidden table", 3, 1, [](TRVTableItemInfo* t) { t->Hidden = true; },
       [](const std::string& tbl) {
         // WordprocessingML has no mark that hides a whole table, so each of the three rows is
         // marked hidden and the text in it vanishes too.
         EXPECT_EQ(PkgOccurrences(tbl, "<w:trPr><w:hidden/></w:trPr>"), 3u);
         EXPECT_TRUE(PkgHas(tbl, "<w:vanish/>"));
       }},
      {"a percentage width", 1, 1, [](TRVTableItemInfo* t) { t->SetBestWidth(-100); },
       [](const std::string& tbl) { EXPECT_TRUE(PkgHas(tbl, "<w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/>")); }},
      {"heading rows, kept rows and heights", 3, 1,
       [](TRVTableItemInfo* t) {
         // Each of the three rows gets a different property: the first is a heading, the second is
         // kept on one page and the third has a height. The checks expect a row's properties to
         // hold just its own one.
         t->SetIntProp<rvtipHeadingRowCount>(1);
         t->Rows()->Get(1)->SetKeepTogether(true);
         t->Cells(2, 0)->SetBestHeight(20);
       },
       [&](const std::string& tbl) {
         const auto rows = rowsOf(tbl);
         ASSERT_EQ(rows.size(), 3u);
         EXPECT_TRUE(PkgHas(rows[0], "<w:trPr><w:tblHeader/></w:trPr>"));
         EXPECT_TRUE(PkgHas(rows[1], "<w:trPr><w:cantSplit/></w:trPr>"));
         // A best height of 20 pixels is 300 twips, and it is a minimum: the row may grow with its
         // content.
         EXPECT_TRUE(PkgHas(rows[2], "<w:trPr><w:trHeight w:val=\"300\" w:hRule=\"atLeast\"/></w:trPr>"));
       }},
      {"a nested table ends its cell with a paragraph", 1, 1,
       [this](TRVTableItemInfo* t) { AddTable(1, 1, t->Cells(0, 0)); },
       [](const std::string& tbl) {
         EXPECT_EQ(PkgOccurrences(tbl, "<w:tbl>"), 2u);
         // A cell may not end with a table, so an empty paragraph follows the nested one.
         EXPECT_TRUE(PkgHas(tbl, "</w:tbl><w:p/></w:tc>"));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The viewer is reused, so the document is emptied first and the case's table is the only one
    // in it. Clearing also deletes the table of the case before.
    D().Clear();
    TRVTableItemInfo* t = AddTable(c.Rows, c.Cols);
    c.Setup(t);
    // The column widths come from the layout, so the table is formatted after the setup has
    // changed it and before it is saved.
    V->Format();
    const std::string tbl = TableXML();
    ASSERT_FALSE(tbl.empty());
    c.Check(tbl);
    EXPECT_EQ(PkgTableOrderErrors(tbl), "") << tbl;
  }
}

// Selected cells saved as DocX make a table of their own, as their RTF does: the smallest
// rectangle holding them, a nested table inside its cell, nothing of the cells outside it.
TEST_F(DocXPackage, SelectedCellsAreWrittenAsATable) {
  D().AddNL(u"before", 0, 0);
  TRVTableItemInfo* t = AddTable(3, 3);
  TRVTableItemInfo* nested = AddTable(1, 2, t->Cells(1, 1));
  // The nested table labels its cells like the outer one, so its first cell would read r0c0. It is
  // renamed because r0c0 must be absent from the output below, as a cell outside the selection.
  nested->Cells(0, 0)->SetItemTextW(0, u"inner one");
  D().AddNL(u"after", 0, 0);
  V->Format();
  // The selection starts in row 0, column 1, and reaches one row down and one column to the right:
  // rows 0 to 1 and columns 1 to 2. Its last row holds the cell with the nested table.
  t->Select(0, 1, 1, 1);
  const std::string doc = Parts(nullptr, true)["word/document.xml"];
  const size_t tbl = doc.find("<w:tbl>");
  ASSERT_NE(tbl, std::string::npos) << doc;
  // The text from the outer table's start also contains the nested table, so the nested row is
  // counted along with the outer ones.
  const std::string outer = doc.substr(tbl);
  size_t rows = 0;
  for (size_t p = outer.find("<w:tr>"); p != std::string::npos; p = outer.find("<w:tr>", p + 1)) ++rows;
  EXPECT_EQ(rows, 3u) << "two rows and the nested table's one";
  for (const char* text : {"r0c1", "r0c2", "r1c2", "inner one"}) EXPECT_NE(doc.find(text), std::string::npos) << text;
  for (const char* text : {"r0c0", "r1c0", "r2c1", "before", "after"}) EXPECT_EQ(doc.find(text), std::string::npos) << text;
  // The RTF of the same selection must hold the same cells, so the two formats cannot drift apart
  // unnoticed.
  TRVMemoryStream rtf;
  ASSERT_TRUE(V->SaveRTFToStream(rtf, true));
  for (const char* text : {"r0c1", "r0c2", "r1c2", "inner one"}) EXPECT_NE(rtf.Bytes().find(text), std::string::npos) << text;
}

// The table's grid and the properties that come from its paragraph, padding and colour.
TEST_F(DocXPackage, TableGridAndProperties) {
  TParaInfo* centred = Style.ParaStyles()->Add();
  centred->SetAlignment(rvaCenter);
  centred->SetLeftIndent(10);
  // The checkpoint stands before the table and comes out as a bookmark in the table's last row.
  // The space in its name becomes an underscore, as a bookmark's name may hold none.
  D().AddNamedCheckpoint(u"the table");
  TRVTableItemInfo* t = AddTable(1, 3);
  // Without cell borders the expected column widths are made of the content, the padding and the
  // spacing alone.
  t->SetCellBorderWidth(0);
  // The table takes its alignment and indent from this paragraph style: centred, and 10 pixels
  // from the left, which are 150 twips.
  t->ParaNo = Style.ParaStyles()->Count() - 1;
  t->SetCellHSpacing(2);
  t->SetCellVSpacing(0);
  t->SetCellPadding(3);
  t->SetColor(rvtcColor, clAqua);
  V->Format();
  const std::string tbl = TableXML();
  // These widths are in pixels and come from the layout, so they are read after formatting.
  const TRVTableItemFormattingInfo* fmt = t->GetFormattingInfo();
  // Each column: its width with two paddings (45 twips each) and the spacing (30 twips), the
  // first and last column half the outer spacing more.
  std::string grid = "<w:tblGrid>";
  // With a content width of 50 pixels the middle column would be 750 + 90 + 30 = 870 twips, and
  // the first and the last 885.
  for (Integer c = 0; c < 3; ++c)
    grid += "<w:gridCol w:w=\"" + std::to_string(fmt->ColWidths[c] * 15 + 90 + 30 + (c != 1 ? 15 : 0)) + "\"/>";
  EXPECT_TRUE(PkgHas(tbl, grid + "</w:tblGrid>")) << tbl;
  // The spacings are 2 and 0 pixels, that is 30 and 0 twips. A quarter of their sum is 7.5, which
  // is written as 8.
  EXPECT_TRUE(PkgHas(tbl, "<w:jc w:val=\"center\"/><w:tblCellSpacing w:w=\"8\" w:type=\"dxa\"/>"
                       "<w:tblInd w:w=\"150\" w:type=\"dxa\"/>"));
  EXPECT_TRUE(PkgHas(tbl, "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"00FFFF\"/><w:tblLayout w:type=\"fixed\"/>"
                       "<w:tblCellMar><w:top w:w=\"45\" w:type=\"dxa\"/><w:left w:w=\"45\" w:type=\"dxa\"/>"
                       "<w:bottom w:w=\"45\" w:type=\"dxa\"/><w:right w:w=\"45\" w:type=\"dxa\"/></w:tblCellMar>"));
  EXPECT_TRUE(PkgHas(tbl, "</w:tc><w:bookmarkStart w:id=\"0\" w:name=\"the_table\"/><w:bookmarkEnd w:id=\"0\"/></w:tr>"))
      << tbl;
  // This switch is global. It is set back two lines below so that later tests see the usual fixed
  // layout, and the check between is an EXPECT, which goes on after a failure, so the reset is
  // reached in either case.
  RVTableAutofit = true;
  EXPECT_FALSE(PkgHas(TableXML(), "tblLayout"));
  RVTableAutofit = false;
  EXPECT_EQ(PkgTableOrderErrors(tbl), "") << tbl;
}

// ---- failures ----------------------------------------------------------------------------------

TEST_F(DocXPackage, AStreamThatFailsAnywhereGivesFalse) {
  // The document has a list, a note and a table so that the package has several parts, and the
  // failures below fall into different stages of the export.
  D().AddNL(u"some text", 0, 0);
  AddList(rvlstBullet, u"*");
  AddListItem(D(), 0, u"a bullet");
  AddNote<TRVFootnoteItemInfo>(D(), u"a note");
  AddTable(2, 2);
  TRVMemoryStream whole;
  ASSERT_TRUE(V->SaveDocXToStream(whole, false));
  const Int64 size = whole.Size();
  // The step is a 97th of the size, so the limits are spread evenly over the whole package without
  // trying every byte: for 9700 bytes they are 0, 100, 200 and so on up to 9600. The limit of 0
  // refuses the very first byte.
  for (Int64 n = 0; n < size; n += std::max<Int64>(1, size / 97)) {
    TLimitedStream limited(n);
    EXPECT_FALSE(V->SaveDocXToStream(limited, false)) << n;
  }
  // The steps above may jump over the last byte, so the package that is one byte short is tried by
  // itself. The exact size must then succeed, which shows that the failures came from the limit
  // and not from the stream class.
  TLimitedStream last(size - 1);
  EXPECT_FALSE(V->SaveDocXToStream(last, false));
  TLimitedStream enough(size);
  EXPECT_TRUE(V->SaveDocXToStream(enough, false));
}

TEST_F(DocXPackage, AFailedSaveLeavesTheFileAsItWas) {
  const std::string dir = PkgTempDir("atomic");
  const std::string file = dir + "/doc.docx";
  PkgWriteBytes(file, "the earlier file");
  D().AddNL(u"text", 0, 0);
  // The text before the picture can be written, so the export is already under way when the
  // picture raises.
  D().AddPicture(u"", PkgLoadPng(new TUnsavablePng()), -1);
  EXPECT_FALSE(V->SaveDocX(UTF8ToUnicode(file), false));
  EXPECT_EQ(ReadFileBytes(UTF8ToUnicode(file)), "the earlier file");
  // The one entry is the earlier file, so the failed save has left no temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  // Without the picture the file is replaced by a whole package.
  D().Clear();
  D().AddNL(u"text", 0, 0);
  EXPECT_TRUE(V->SaveDocX(UTF8ToUnicode(file), false));
  std::vector<TZipEntryRead> entries;
  // Reading the new file with the strict reader shows that it was replaced as a whole, with
  // nothing of the earlier contents in it.
  EXPECT_EQ(ReadZip(ReadFileBytes(UTF8ToUnicode(file)), entries), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}

// A header in another style sheet lends its styles to the viewer's sheet for the export only,
// also when the header's part cannot be added.
TEST_F(DocXPackage, TheStyleSheetGetsItsCountsBackAfterAFailure) {
  TRVStyle other;
  other.TextStyles()->GetItem(0)->SetFontName(u"Courier New");
  other.TextStyles()->GetItem(0)->SetSize(17);
  RUrozEzad* hf = MakeViewer(&other);
  hf->RVData->AddNL(u"a header of its own", 0, 0);
  V->SetHeader(hf->RVData, rvhftNormal);
  V->SetRTFOptions(V->RTFOptions() + TRVRTFOptions{rvrtfSaveHeaderFooter});
  D().AddNL(u"main", 0, 0);
  // Taken before any save, as the counts that every export has to restore, whether it succeeds or
  // not.
  const Integer texts = Style.TextStyles()->Count(), paras = Style.ParaStyles()->Count();
  std::map<std::string, std::string> parts = Parts();
  // WordprocessingML gives font sizes in half points, so 17 points are 34. Finding it in the
  // header's part shows that the header kept the look of its own style sheet.
  EXPECT_TRUE(PkgHas(parts["word/header.xml"], "<w:sz w:val=\"34\"/>")) << parts["word/header.xml"];
  EXPECT_EQ(Style.TextStyles()->Count(), texts);
  // A stream that refuses the header's entry.
  TRVMemoryStream whole;
  ASSERT_TRUE(V->SaveDocXToStream(whole, false));
  std::vector<TZipEntryRead> entries;
  ASSERT_EQ(ReadZip(whole.Bytes(), entries), "");
  const auto header = std::find_if(entries.begin(), entries.end(), [](auto& e) { return e.Name == "word/header.xml"; });
  ASSERT_NE(header, entries.end());
  // The limit lets the entries before the header's through and breaks off inside the header's own,
  // at a time when the borrowed styles are in the viewer's sheet.
  TLimitedStream limited(header->Offset + 10);
  EXPECT_FALSE(V->SaveDocXToStream(limited, false));
  EXPECT_EQ(Style.TextStyles()->Count(), texts);
  EXPECT_EQ(Style.ParaStyles()->Count(), paras);
}

TEST_F(DocXPackage, AnEditorsHyperlinksAreLiveOnlyDuringTheExport) {
  auto* E = new RUrozEzadEdit(Form.get());
  E->SetParent(Form.get());
  E->SetBounds(0, 0, 400, 300);
  E->SetStyle(&Style);
  E->RVData->AddNLTag(u"a link", Jump, 0, u"http://a.example/");
  E->Format();
  // An editor does not treat its links as live by default. The export needs them live to write
  // hyperlinks, so the flag can be on only while the export runs.
  ASSERT_FALSE(E->Flags.Contains(rvflUseJumps));
  std::map<std::string, std::string> parts = Parts(E);
  EXPECT_TRUE(PkgHas(parts["word/document.xml"], "<w:hyperlink r:id=\"hrId1\""));
  EXPECT_FALSE(E->Flags.Contains(rvflUseJumps));
  // The picture makes the next export fail after the flag was switched on, so the last check
  // covers the way out through an exception.
  E->RVData->AddPicture(u"", PkgLoadPng(new TUnsavablePng()), -1);
  TRVMemoryStream ms;
  EXPECT_FALSE(E->SaveDocXToStream(ms, false));
  EXPECT_FALSE(E->Flags.Contains(rvflUseJumps));
}

// ---- random documents --------------------------------------------------------------------------

// Random documents of text, styles, lists, links and tables with random merges and nesting.
TEST_F(DocXPackage, RandomDocumentsMakeValidPackages) {
  // Both tools are optional here: without them the packages are still read by the strict reader
  // and checked for the order of the table elements.
  const bool lint = PkgHaveProgram("xmllint"), pandoc = PkgHaveProgram("pandoc");
  // The seed is fixed, so a failing round comes up again when the test is repeated. A change to
  // the picks below changes the documents that follow.
  std::mt19937 rng(20261213);
  // Gives a number from 0 to n - 1, so n must be at least 1.
  const auto pick = [&](Integer n) { return Integer(rng() % Cardinal(n)); };
  TFontInfo* bold = Style.TextStyles()->Add();
  bold->SetStyle({fsBold});
  const Integer boldNo = Style.TextStyles()->Count() - 1;
  // These become lists 0 and 1, between which the random list items choose.
  AddList(rvlstDecimal, u"%0:s.");
  AddList(rvlstBullet, u"-");
  const std::string dir = PkgTempDir("random");
  // Some words hold characters that XML must escape, and others need more than one byte in UTF-8.
  const std::vector<std::u16string> words = {u"alpha", u"beta <&>", u"gamma", u"delta \"q\"", u"\u00E9t\u00E9",
                                             u"\u4E2D\u6587"};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    D().Clear();
    std::string expected;
    // Held in a std::function because it calls itself for the cells of a table. At least one item
    // is added per call, so no cell is left empty.
    std::function<void(TCustomRVData&, int)> fill = [&](TCustomRVData& data, int depth) {
      const Integer items = 1 + pick(5);
      for (Integer i = 0; i < items; ++i) {
        const std::u16string w = words[pick(Integer(words.size()))];
        // The last choice, a table, exists at depths 0 and 1 only. Tables are therefore nested at
        // most two deep, and the recursion ends.
        switch (pick(depth < 2 ? 5 : 4)) {
          case 0: data.AddNL(w, pick(2) ? boldNo : 0, 0); break;
          // With three addresses to choose from, the same address is likely to be used by several
          // links in one document.
          case 1: data.AddNLTag(w, Jump, 0, u"http://x.example/" + IntToStr(pick(3))); break;
          case 2: AddListItem(data, pick(2), w.c_str()); break;
          case 3:
            data.AddNL(w, 0, 0);
            data.AddNL(w, boldNo, -1);
            break;
          default: {
            auto table = std::make_unique<TRVTableItemInfo>(1 + pick(3), 1 + pick(3), &data);
            TRVTableItemInfo* t = table.get();
            for (Integer r = 0; r < t->RowCount(); ++r)
              for (Integer c = 0; c < t->ColCount(); ++c) {
                // A new cell comes with an item of its own, which is removed so that the cell
                // holds the random content alone.
                t->Cells(r, c)->Clear();
                fill(*t->Cells(r, c), depth + 1);
              }
            const Integer r0 = pick(t->RowCount()), c0 = pick(t->ColCount());
            // The spans are limited to what is left to the right and below. In a table of 3 rows,
            // a start in row 1 leaves a span of 1 or 2 rows.
            const Integer rs = 1 + pick(t->RowCount() - r0), cs = 1 + pick(t->ColCount() - c0);
            // Nested spans and other cases that the table refuses are skipped. The merge comes
            // after the cells were filled, so cells with content are joined.
            if (t->Rows()->CanMergeCells(r0, c0, cs, rs, true)) t->Rows()->MergeCells(r0, c0, cs, rs, true, false);
            t->SetCellBorderWidth(pick(2));
            t->SetBorderWidth(pick(2));
            t->SetCellHSpacing(pick(3));
            data.AddItem(u"", std::move(table));
          }
        }
      }
    };
    fill(D(), 0);
    V->Format();
    TRVMemoryStream ms;
    ASSERT_TRUE(V->SaveDocXToStream(ms, false));
    std::vector<TZipEntryRead> entries;
    ASSERT_EQ(ReadZip(ms.Bytes(), entries), "");
    for (const TZipEntryRead& e : entries) {
      SCOPED_TRACE(e.Name);
      if (e.Name == "word/document.xml") { EXPECT_EQ(PkgTableOrderErrors(e.Data), ""); }
      // The random documents have no pictures, so every entry of the package is XML and can be
      // checked, the relationships and content types included. xmllint prints nothing for a
      // well-formed file.
      if (lint) {
        const std::string path = dir + "/part.xml";
        PkgWriteBytes(path, e.Data);
        EXPECT_EQ(RunTool("xmllint --noout '" + path + "' 2>&1"), "") << e.Data;
      }
    }
    // Rounds 0, 4 and 8 of the twelve, as starting pandoc each time costs more than the other
    // checks.
    if (pandoc && round % 4 == 0) {
      // pandoc's text holds every word in the document's order.
      const std::string file = dir + "/doc.docx";
      PkgWriteBytes(file, ms.Bytes());
      const std::string text = RunTool("pandoc -f docx -t plain --wrap=none '" + file + "' 2>&1");
      TRVMemoryStream plain;
      // pandoc lays a table's cells out side by side, line by line, so only the words outside
      // tables keep their reading order there: the tables are left out of the own text.
      V->FOnSaveItemToFile = [](TObject*, const UnicodeString&, TCustomRVData* RVData, Integer ItemNo,
                                TRVSaveFormat, TRVUnicodeString& OutStr, bool& DoDefault) {
        // Items other than tables return with the default untouched and are written as usual. A
        // table gives an empty text instead of its cells.
        if (!dynamic_cast<TRVTableItemInfo*>(RVData->GetItem(ItemNo))) return;
        OutStr.clear();
        DoDefault = false;
      };
      V->SaveTextToStreamW(u"", plain, 0, false, true, false);
      // The handler is taken off again so that it does not stay with the viewer for the following
      // rounds.
      V->FOnSaveItemToFile = nullptr;
      // The plain text is UTF-16 and pandoc's is UTF-8, so it is converted before the two are
      // compared.
      const std::string own = UnicodeToUTF8(RVRawBytesToUnicode(plain.Bytes()));
      size_t at = 0;
      // Compare the words one by one in order of appearance in the document's own text.
      std::vector<std::string> ownWords;
      for (size_t p = 0; p < own.size();) {
        size_t best = std::string::npos, len = 0;
        for (const std::u16string& w : words) {
          // The word that starts earliest from the current place wins. A word that is not found
          // gives npos, the largest value, and so cannot win.
          const std::string u = UnicodeToUTF8(w);
          const size_t f = own.find(u, p);
          if (f < best) best = f, len = u.size();
        }
        if (best == std::string::npos) break;
        ownWords.push_back(own.substr(best, len));
        p = best + len;
      }
      // Without this a document with no words outside its tables would pass with nothing compared.
      // The seed and the picks must leave each checked round at least one such word.
      ASSERT_FALSE(ownWords.empty());
      for (const std::string& w : ownWords) {
        // Each search starts behind the word found before, so the words must come in the same
        // order. Text from the tables in between is simply passed over.
        const size_t f = text.find(w, at);
        ASSERT_NE(f, std::string::npos) << w << "\n" << text;
        at = f + w.size();
      }
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// ---- outside readers ---------------------------------------------------------------------------

// Documents of every kind of content, saved as files and read back by unzip, xmllint, pandoc and
// the office suite (one conversion call per format for all files: it starts slowly).
TEST_F(DocXPackage, OutsideReadersReadThePackages) {
  if (!PkgHaveProgram("unzip") || !PkgHaveProgram("xmllint") || !PkgHaveProgram("pandoc") ||
      !PkgHaveProgram("soffice"))
    GTEST_SKIP() << "unzip, xmllint, pandoc and soffice are needed";
  const std::string dir = PkgTempDir("outside");
  TFontInfo* bold = Style.TextStyles()->Add();
  bold->SetStyle({fsBold});
  const Integer boldNo = Style.TextStyles()->Count() - 1;
  TFontInfo* italic = Style.TextStyles()->Add();
  italic->SetStyle({fsItalic});
  const Integer italicNo = Style.TextStyles()->Count() - 1;
  TFontInfo* symbol = Style.TextStyles()->Add();
  symbol->SetFontName(u"Symbol");
  symbol->SetCharset(SYMBOL_CHARSET);
  const Integer symbolNo = Style.TextStyles()->Count() - 1;
  AddList(rvlstDecimal, u"%0:s.");
  AddList(rvlstBullet, u"\u2022");

  // Everything but style templates.
  D().AddNL(u"Opening words", 0, 0);
  D().AddNL(u"bold words", boldNo, 0);
  // Continues the paragraph of the bold words, so the readers must show both pieces as one line,
  // "bold words and italic words", although the fonts differ.
  D().AddNL(u" and italic words", italicNo, -1);
  AddListItem(D(), 0, u"first number");
  AddListItem(D(), 0, u"second number");
  AddListItem(D(), 1, u"a bullet");
  D().AddNLTag(u"the link", Jump, 0, u"http://a.example/page");
  D().AddPicture(u"", PkgLoadPng(new TPngImage()), 0);
  D().AddNL(u"noted", 0, 0);
  AddNote<TRVFootnoteItemInfo>(D(), u"the footnote text");
  AddNote<TRVEndnoteItemInfo>(D(), u"the endnote text");
  D().AddNL(u"abc", symbolNo, 0);
  TRVTableItemInfo* t = AddTable(3, 3);
  // The first merge joins two columns of row 0 and the second joins rows 1 and 2 of the last
  // column. The HTML at the end must show them as a colspan and a rowspan of 2.
  t->Rows()->MergeCells(0, 0, 2, 1, true, false);
  t->Rows()->MergeCells(1, 2, 1, 2, true, false);
  t->Cells(0, 0)->SetItemTextW(0, u"wide cell");
  t->Cells(1, 2)->SetItemTextW(0, u"tall cell");
  TRVTableItemInfo* nested = AddTable(1, 2, t->Cells(2, 0));
  nested->Cells(0, 0)->SetItemTextW(0, u"nested one");
  D().AddNL(u"Closing words", 0, 0);
  AddHeader(u"the header text");
  AddHeader(u"the footer text", true);
  V->Format();
  ASSERT_TRUE(V->SaveDocX(UTF8ToUnicode(dir + "/rich.docx"), false));

  // Style templates: a heading and the Normal style.
  RUrozEzad* other = MakeViewer(&TemplatesStyle);
  // This viewer has its own style sheet, so the templates do not touch the other document.
  other->SetUseStyleTemplates(true);
  TRVStyleTemplate* normal = TemplatesStyle.StyleTemplates()->Add();
  normal->SetName(u"Normal");
  TRVStyleTemplate* heading = TemplatesStyle.StyleTemplates()->Add();
  // Word's built-in name for the top heading level. By it pandoc recognises the heading, which the
  // Markdown check below relies on.
  heading->SetName(u"heading 1");
  heading->SetParentId(normal->Id());
  TParaInfo* headingPara = TemplatesStyle.ParaStyles()->Add();
  // The paragraph style points to the template by its id, not by its position in the collection.
  headingPara->SetStyleTemplateId(heading->Id());
  other->RVData->AddNL(u"A Heading", 0, TemplatesStyle.ParaStyles()->Count() - 1);
  other->RVData->AddNL(u"Body text.", 0, 0);
  other->Format();
  ASSERT_TRUE(other->SaveDocX(UTF8ToUnicode(dir + "/templates.docx"), false));

  for (const char* name : {"rich", "templates"}) {
    SCOPED_TRACE(name);
    const std::string file = dir + "/" + name + ".docx";
    EXPECT_TRUE(PkgHas(RunTool("unzip -t '" + file + "' 2>&1"), "No errors detected")) << RunTool("unzip -t '" + file + "' 2>&1");
    std::vector<TZipEntryRead> entries;
    ASSERT_EQ(ReadZip(ReadFileBytes(UTF8ToUnicode(file)), entries), "");
    for (const TZipEntryRead& e : entries) {
      // The pictures are the entries that are not XML.
      if (e.Name.find("media/") != std::string::npos) continue;
      PkgWriteBytes(dir + "/part.xml", e.Data);
      EXPECT_EQ(RunTool("xmllint --noout '" + dir + "/part.xml' 2>&1"), "") << e.Name;
    }
  }
  const std::string richPlain = RunTool("pandoc -f docx -t plain --wrap=none '" + dir + "/rich.docx' 2>&1");
  const std::string templatesPlain = RunTool("pandoc -f docx -t plain --wrap=none '" + dir + "/templates.docx' 2>&1");
  // Markdown is asked for besides the plain text because it shows the heading's level, as a single
  // # before the words.
  const std::string templatesMd = RunTool("pandoc -f docx -t markdown '" + dir + "/templates.docx' 2>&1");
  // A profile of its own inside the test's folder keeps the conversion apart from an office that
  // is already running, and it is deleted with the folder. The two calls below share it, so they
  // run one after the other.
  const std::string profile = "-env:UserInstallation=file://" + dir + "/profile";
  RunTool("cd '" + dir + "' && soffice " + profile + " --headless --convert-to txt:Text rich.docx templates.docx >/dev/null 2>&1");
  RunTool("cd '" + dir + "' && soffice " + profile + " --headless --convert-to html rich.docx >/dev/null 2>&1");
  const std::string richText = ReadFileBytes(UTF8ToUnicode(dir + "/rich.txt"));
  const std::string templatesText = ReadFileBytes(UTF8ToUnicode(dir + "/templates.txt"));
  const std::string html = ReadFileBytes(UTF8ToUnicode(dir + "/rich.html"));
  for (const char* piece : {"Opening words", "bold words and italic words", "first number", "second number",
                            "a bullet", "the link", "footnote text", "endnote text", "wide cell", "tall cell",
                            "nested one", "r2c1", "Closing words"}) {
    EXPECT_TRUE(PkgHas(richPlain, piece)) << piece << "\n" << richPlain;
    // The office suite's text leaves the notes out; its HTML has them.
    const bool note = PkgHas(piece, "note text");
    EXPECT_TRUE(PkgHas(note ? html : richText, piece)) << piece << "\n" << (note ? html : richText);
  }
  // The numbers are not in the document's text. The office suite counts them from the numbering
  // part, so this shows that the two items belong to one list.
  EXPECT_TRUE(PkgHas(richText, "1. first number") && PkgHas(richText, "2. second number")) << richText;
  EXPECT_TRUE(PkgHas(templatesPlain, "A Heading") && PkgHas(templatesPlain, "Body text.")) << templatesPlain;
  EXPECT_TRUE(PkgHas(templatesMd, "# A Heading")) << templatesMd;
  EXPECT_TRUE(PkgHas(templatesText, "A Heading") && PkgHas(templatesText, "Body text.")) << templatesText;
  // The symbol font's letters are Greek.
  EXPECT_TRUE(PkgHas(richPlain, "\u03b1\u03b2\u03c7")) << richPlain;
  // The office suite's HTML: list items, the link, the picture, the header, the footnote's anchor
  // and the spans.
  EXPECT_GE(PkgOccurrences(html, "<li"), 3u) << html;
  EXPECT_TRUE(PkgHas(html, "href=\"http://a.example/page\"")) << html;
  EXPECT_TRUE(PkgHas(html, "<img ")) << html;
  EXPECT_TRUE(PkgHas(html, "the header text")) << html;
  // The name LibreOffice gives to the anchor of the first footnote in its HTML.
  EXPECT_TRUE(PkgHas(html, "sdfootnote1anc")) << html;
  EXPECT_TRUE(PkgHas(html, "colspan=\"2\"")) << html;
  EXPECT_TRUE(PkgHas(html, "rowspan=\"2\"")) << html;
  std::filesystem::remove_all(dir);
}

}  // namespace
