// The HTML writer with a style sheet and the table in both HTML forms: exact heads, the writer's
// and the table's cases, spans rebuilt from what a parser reads, XHTML that an XML parser reads
// without its DTD, and hostile texts in all four forms read back by a parser and a converter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Classes.h"
#include "GuiApplication.h"
#include "RVBreakItem.h"
#include "Graphics.h"
#include "Picture.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVHTMLCSSWriter.h"
#include "RVHTMLWriter.h"
#include "RVHtmlSave.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"
#include "HTMLTestSupport.h"
#include "ToolOutput.h"
#include "VazeVeda.h"

namespace {

// The four forms a page can take.
enum TCssForm { cfClassic, cfClass, cfInline, cfXHTML };
// Indexed by TCssForm, so the order must follow the enum. SpansSurviveAParser also indexes it by
// the position of a converted document, which works because its loop appends the forms in this
// same order.
const char* const kCssFormNames[] = {"classic", "class", "inline", "XHTML"};

// Holds one document v and its style, taken from the base fixture, and offers helpers that save
// the document in a chosen form and return the page as bytes. Tests that go through many cases
// call Reset between them, so no text, style or list of one case reaches the next page.
class HTMLCSSWriterTest : public HTMLDocTestBase {
 public:
  // The base comes first because it prepares the document; then the writer for style sheets is
  // installed. Reset calls this again, so both steps must bear being repeated within one test.
  void SetUp() override {
    HTMLDocTestBase::SetUp();
    RVInstallHTMLCSSWriter();
  }
  // The document goes first, while the styles it uses are still as they were, and only then are
  // the style tables emptied. SetUp makes the next document. Pointers to items, tables or cells
  // got before this call are dead after it.
  void Reset() {
    v.reset();
    style.ResetTextStyles();
    style.ResetParaStyles();
    style.ListStyles()->Clear();
    SetUp();
  }
  // Saves through SaveHTMLToStreamEx, the way that writes CSS. A failed save is recorded by
  // EXPECT_TRUE and does not stop the test, so the caller still gets whatever was written. The
  // path matters only to cases with pictures; the others leave it empty.
  std::string Page(TRVSaveOptions options = {}, const std::string& path = "", const UnicodeString& extraStyles = u"",
                   const UnicodeString& externalCSS = u"", const UnicodeString& title = u"T") {
    // The path comes in as UTF-8, as the temporary folder gives it, and is converted here for the
    // engine.
    TRVMemoryStream ms;
    EXPECT_TRUE(v->SaveHTMLToStreamEx(ms, UTF8ToUnicode(path), title, u"", extraStyles, externalCSS,
                                      u"VazeVedaCheckpoint", options));
    return ms.Bytes();
  }
  // Turns a form into the right save call. The classic form leaves early through SaveHTMLToStream;
  // the other three go to Page, where cfClass needs no option of its own, and inline and XHTML add
  // one each. The options are a copy, so the caller can use its set again for the next form.
  std::string FormPage(TCssForm form, TRVSaveOptions options = {}, const std::string& path = "",
                       const UnicodeString& title = u"T") {
    if (form == cfClassic) {
      TRVMemoryStream ms;
      EXPECT_TRUE(v->SaveHTMLToStream(ms, UTF8ToUnicode(path), title, u"", options));
      return ms.Bytes();
    }
    if (form == cfInline) options.Include(rvsoInlineCSS);
    if (form == cfXHTML) options.Include(rvsoXHTML);
    return Page(options, path, u"", u"", title);
  }
  // The raw pointer is taken before the table is moved into data, which owns it from then on. It
  // stays usable for setting up cells and merges until the document is reset. With a cell passed
  // as data, the same would make a nested table.
  TRVTableItemInfo* AddTable(TCustomRVData* data, Integer rows, Integer cols) {
    auto table = std::make_unique<TRVTableItemInfo>(rows, cols, data);
    TRVTableItemInfo* raw = table.get();
    data->AddItem(u"", std::move(table));
    return raw;
  }
  // The cell is emptied first, so that the text is its only content and no empty item adds a line
  // to the page.
  static void CellText(TRVTableCellData* cell, const UnicodeString& text) {
    cell->Clear();
    cell->AddNL(text, 0, 0);
  }
};

// ---- exact heads ---------------------------------------------------------------------------------

TEST_F(HTMLCSSWriterTest, HeadsExactly) {
  v->AddNL(u"Hello", 0, 0);
  // The expected sheet is made by the style itself with an indent of one space, and then set
  // between the fixed parts. The test thus pins the page around the sheet and the place of the
  // sheet, and need not change when a default style does.
  TRVMemoryStream sheet;
  style.SaveCSSToStream(&sheet, {}, " ");
  const std::string page = Page();
  const std::string head =
      Crlf("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head><title>T</title>\n"
              "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\">\n<style type=\"text/css\"><!--\n"
              "body {\n margin: 5px 5px 5px 5px;\n}\n") +
      sheet.Bytes() + Crlf("--></style>\n</head>\n<body>\n<p>Hello</p>\n</body></html>\n");
  EXPECT_EQ(page, head);
  // 92 is the length of the expected document type with its closing CR and LF, so nothing after
  // that line is compared. Saving markers as text is what moves the page from the transitional to
  // the strict type.
  EXPECT_EQ(Page({rvsoMarkersAsText}).substr(0, 92),
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">\r\n");
  const std::string x = Page({rvsoXHTML, rvsoUTF8});
  const std::string xhead = Crlf(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
      "<head><title>T</title>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
      "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />\n<style type=\"text/css\">\nbody {\n");
  // Compared only up to the start of the body rule. Unlike the HTML 4 head, the style element here
  // opens without an HTML comment, because an XML parser would drop the sheet as a comment.
  EXPECT_EQ(x.substr(0, xhead.size()), xhead);
  EXPECT_NE(Page({rvsoXHTML, rvsoMarkersAsText}).find("\"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                                      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"),
            std::string::npos);
}

// ---- the writer's and the table's cases ----------------------------------------------------------

struct CSSWriterCase {
  // Shown by SCOPED_TRACE when a check of this case fails.
  const char* Name;
  // Gets the fixture for its helpers and the fresh document to fill. It runs after Reset, so it
  // must create every style, list and table it refers to.
  std::function<void(HTMLCSSWriterTest&, TCustomVazeVeda&)> Setup;
  TRVSaveOptions Options;
  // Parts of the page that must be found and parts that must not. They are searched for one by
  // one, so their order in these lists says nothing about their order in the page.
  std::vector<std::string> Present, Absent;
  // When set, ExternalCSS and ExtraStyles are not used, since the classic call takes neither.
  bool Classic = false;  // through the classic writer (rvsoForceNonTextCSS for UseCSS)
  UnicodeString ExternalCSS = u"";
  UnicodeString ExtraStyles = u"";
};

TEST_F(HTMLCSSWriterTest, WriterAndTableCases) {
  // Shared by the cases where only the head or the options matter and any text will do.
  auto text = [](auto&, TCustomVazeVeda& v) { v.AddNL(u"x", 0, 0); };
  const std::vector<CSSWriterCase> cases = {
      {"inline CSS: no style element, declarations in attributes",
       [](auto& t, auto& v) {
         // A style other than 0 is needed here: plain style 0 writes no span, so there would be no
         // attribute to look at.
         v.AddNL(u"x", t.AddTextStyle([](TFontInfo& f) { f.SetStyle({fsBold}); }), 0);
       },
       {rvsoInlineCSS},
       {"<body style=\"margin: 5px 5px 5px 5px;\">", "<p style=\"", "<span style=\"", "font-weight: bold;"},
       {"<style", "class="}},
      {"external sheet: only the body rule and a link", text, {}, {"body {", "<link type=\"text/css\" href=\"x.css\" rel=\"stylesheet\">"},
       {"rvts0", "rvps"}, false, u"x.css"},
      {"extra styles keep a style element with inline CSS", text, {rvsoInlineCSS},
       {"<style type=\"text/css\"><!--\r\np.x { color: red }\r\n--></style>"}, {"body {"}, false, u"",
       u"p.x { color: red }"},
      {"a line break clearing both sides", [](auto&, auto& v) {
         v.AddNL(u"a", 0, 0);
         v.AddNL(u"b", 0, 0);
         // SetBR makes the second item a new line of the same paragraph, which is why the expected
         // text is one p element with a br inside. With both sides cleared, the br carries "clear:
         // both".
         v.RVData->GetItem(1)->SetBR(true);
         v.RVData->GetItem(1)->SetClearLeft(true);
         v.RVData->GetItem(1)->SetClearRight(true);
       },
       {rvsoXHTML}, {"<p>a<br style=\"clear: both;\" />b</p>"}, {}},
      {"plain style 0 writes no span", text, {}, {"<p>x</p>"}, {"<span"}},
      {"a link style 0 writes a span with its class",
       [](auto&, auto& v) {
         // Being a link is what makes style 0 write a span; the case above shows the same text
         // without one.
         v.Style()->TextStyles()->GetItem(0)->SetJump(true);
         v.AddNL(u"x", 0, 0);
       },
       {rvsoXHTML}, {"<p><span class=\"rvts0\">x</span></p>"}, {}},
      {"page break of paragraph style 0", [](auto&, auto& v) {
         v.AddNL(u"a", 0, 0);
         v.AddNL(u"b", 0, 0);
         // Paragraph style 0 gets no class, so the break has to appear in a style attribute of the
         // paragraph itself.
         v.RVData->GetItem(1)->SetPageBreakBefore(true);
       },
       {}, {"<p style=\"page-break-before: always;\">b</p>"}, {"class=rvps0"}},
      {"clearing right", [](auto&, auto& v) {
         v.AddNL(u"a", 0, 0);
         v.RVData->GetItem(0)->SetClearRight(true);
       },
       {}, {"<p style=\"clear: right;\">a</p>"}, {}},
      {"a marker of a deleted list still closes its paragraph",
       [](auto& t, auto& v) {
         t.AddMarkerPara(t.AddList(rvlstDecimal, u"%0:s."), u"item");
         // The list goes away after the marker was added, so the marker's list number no longer
         // leads to a list. The paragraph opened for it must still be closed before "after"
         // begins.
         v.Style()->ListStyles()->Clear();
         v.AddNL(u"after", 0, 0);
       },
       {}, {"item</p>\r\n<p>after</p>"}, {}},
      {"a heading with text in a style not for HTML leaves no span",
       [](auto& t, auto& v) {
         // Text in a style with rvteoRTFCode is left out of the page. The heading is still opened
         // with its class and closed with nothing in between, and no empty span may remain.
         v.AddNL(u"{\\b x}", t.AddTextStyle([](TFontInfo& f) { f.SetOptions({rvteoRTFCode}); }),
                 t.AddParaStyle([](TParaInfo& p) { p.SetOutlineLevel(1); }));
       },
       {}, {"<h1 class=rvps", "></h1>"}, {"<span"}},
      {"right-to-left text between left-to-right runs",
       [](auto& t, auto& v) {
         v.AddNL(u"abc ", 0, 0);
         // A paragraph number of -1 keeps the text in the current paragraph, so the three runs
         // stand side by side. The mark &lrm; is expected right after the right-to-left span.
         // Without rvsoUTF8 the letters are numeric references: U+05D0 is 1488 and U+05D1 is 1489.
         v.AddNL(u"\u05D0\u05D1", t.AddTextStyle([](TFontInfo& f) { f.SetBiDiMode(rvbdRightToLeft); }), -1);
         v.AddNL(u" def", t.AddTextStyle([](TFontInfo& f) { f.SetBiDiMode(rvbdLeftToRight); }), -1);
       },
       {}, {"&#1488;&#1489;</span>&lrm;"}, {}},
      {"list items with their values", [](auto& t, auto&) {
         // Both paragraphs use the same list, so its counter runs on and the items get the values
         // 1 and 2.
         const Integer list = t.AddList(rvlstDecimal, u"%0:s.");
         t.AddMarkerPara(list, u"one");
         t.AddMarkerPara(list, u"two");
       },
       {rvsoXHTML}, {"<li value=\"1\">one", "<li value=\"2\">two"}, {}},
      // Tables.
      {"a cell of half the width: attribute", [](auto& t, auto& v) {
         // A negative best width is a percentage: -50 becomes 50%.
         t.AddTable(v.RVData, 1, 1)->GetCells(0, 0)->SetBestWidth(-50);
       },
       {}, {"<td width=\"50%\">"}, {}, true},
      {"a cell of half the width: CSS", [](auto& t, auto& v) {
         // The same cell, but with markers as text, which selects the strict document type. The
         // width must then move from the attribute into CSS, and cellpadding must not appear
         // either.
         t.AddTable(v.RVData, 1, 1)->GetCells(0, 0)->SetBestWidth(-50);
       },
       {rvsoMarkersAsText}, {"width: 50%;"}, {"width=\"50%\"", "cellpadding"}},
      {"an empty cell holds a line break", [](auto& t, auto& v) { t.AddTable(v.RVData, 1, 1); }, {rvsoXHTML},
       {"<td style=\"", ">\r\n   <br />\r\n  </td>"}, {"colspan", "rowspan"}},
      {"an empty cell in the classic form", [](auto& t, auto& v) { t.AddTable(v.RVData, 1, 1); }, {},
       {"<td>\r\n   <br>\r\n  </td>"}, {}, true},
      {"a cell over two columns", [](auto& t, auto& v) {
         TRVTableItemInfo* table = t.AddTable(v.RVData, 1, 3);
         // Merges from row 0, column 0 over two columns and one row. Of the three columns one td
         // with colspan=2 and one plain td should remain; the long string in the absent list would
         // match if a third td were written for the covered slot.
         table->Rows()->MergeCells(0, 0, 2, 1, true, false);
       },
       {}, {"<td colspan=2"}, {"rowspan", "<td colspan=2>\r\n   <br>\r\n  </td>\r\n  <td>\r\n   <br>\r\n  </td>\r\n  <td>"},
       true},
      {"negative spacing collapses borders", [](auto& t, auto& v) {
         TRVTableItemInfo* table = t.AddTable(v.RVData, 1, 1);
         // Negative spacing has no counterpart in HTML attributes, so it is expected as collapsed
         // borders.
         table->SetCellHSpacing(-1);
         table->SetCellVSpacing(-1);
       },
       {}, {"border-collapse: collapse;"}, {}},
      {"cell borders without a table border", [](auto& t, auto& v) {
         TRVTableItemInfo* table = t.AddTable(v.RVData, 1, 1);
         // The table has no border while its cells have one. In HTML the border attribute of the
         // table is what draws cell borders, so border=1 is expected although the table's own
         // width is 0.
         table->SetBorderWidth(0);
         table->SetCellBorderWidth(1);
       },
       {rvsoForceNonTextCSS}, {"<table border=1 "}, {}, true},
      {"table colours and sides", [](auto& t, auto& v) {
         TRVTableItemInfo* table = t.AddTable(v.RVData, 1, 2);
         table->SetColor(rvtcColor, clRed);
         // Opacity counts in thousandths of a percent: 50000 gives an alpha of 0.5. The plain
         // colour is expected before the rgba one, so that a reader that does not know rgba keeps
         // the first.
         table->SetOpacity(50000);
         table->SetBorderWidth(2);
         table->SetBorderStyle(rvtbColor);
         // The second value is the top side, hence the expected "border-top: none;".
         table->VisibleBorders()->SetValues(true, false, true, true);
         table->GetCells(0, 1)->SetColor(clBlue);
       },
       {},
       {"border-color: #000000; border-style: solid;", "background-color: #FF0000; background-color: rgba(255,0,0,0.5);",
        "border-top: none;", "background-color: #0000FF;"},
       {"bgcolor"}},
  };
  // Each case starts from a fresh document and is saved once. All its strings are then checked
  // with EXPECT, so one run shows every mismatch, each with the whole page.
  for (const CSSWriterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset();
    c.Setup(*this, *v);
    std::string page;
    if (c.Classic) {
      TRVMemoryStream ms;
      EXPECT_TRUE(v->SaveHTMLToStream(ms, u"", u"T", u"", c.Options));
      page = ms.Bytes();
    } else {
      page = Page(c.Options, "", c.ExtraStyles, c.ExternalCSS);
    }
    // The page is printed with the missing string, since a failed search alone would not show what
    // was written instead.
    for (const std::string& s : c.Present) EXPECT_NE(page.find(s), std::string::npos) << s << "\n" << page;
    for (const std::string& s : c.Absent) EXPECT_EQ(page.find(s), std::string::npos) << s << "\n" << page;
  }
}

// A cell background given by a file name below the page's folder is referred to, not saved.
TEST_F(HTMLCSSWriterTest, CellBackgroundByItsFileName) {
  THtmlTempDir dir;
  TRVTableItemInfo* table = AddTable(v->RVData, 1, 1);
  TRVTableCellData* cell = table->GetCells(0, 0);
  TBitmap bmp;
  bmp.SetSize(2, 2);
  cell->SetBackgroundImage(&bmp);
  cell->SetBackgroundStyle(rvbsTiled);
  // The file name is the page's folder followed directly by the relative part, so the writer can
  // cut the folder off. The backslash must come out as a slash: pics\back.png is expected as
  // pics/back.png.
  cell->SetBackgroundImageFileName(UTF8ToUnicode(dir.Path()) + u"pics\\back.png");
  const std::string css = Page({rvsoUseItemImageFileNames}, dir.Path());
  EXPECT_NE(css.find("background-image: url('pics/back.png');"), std::string::npos) << css;
  // The classic form refers to the same file, but in a background attribute in place of a CSS
  // declaration.
  TRVMemoryStream ms;
  EXPECT_TRUE(v->SaveHTMLToStream(ms, UTF8ToUnicode(dir.Path()), u"T", u"", {rvsoUseItemImageFileNames}));
  EXPECT_NE(ms.Bytes().find("background=\"pics/back.png\""), std::string::npos) << ms.Bytes();
  // Checked after both saves: neither form may write a picture when it can refer to the file.
  EXPECT_EQ(dir.FileCount(), 0u);
  // Without the option the picture is saved beside the page.
  Page({}, dir.Path());
  EXPECT_EQ(dir.FileCount(), 1u);
}

// The page's background in the body rule, and inline in the body's style attribute.
class TCssTestBack : public IRVBackgroundInfo {
 public:
  // Gives the bitmap a size, so that there is a picture to save and refer to.
  TCssTestBack() { Bmp.SetSize(4, 3); }
  // Read from a public field, so one object serves all the cases of the test by changing Ordinal.
  Integer GetStyleOrdinal() const override { return Ordinal; }
  // The interface asks a const method for a pointer that is not const, hence the cast. The bitmap
  // stays a member of this object, which must therefore outlive the save.
  TGraphic* GetImage() const override { return const_cast<TBitmap*>(&Bmp); }
  Integer Ordinal = 0;
  TBitmap Bmp;
};

// Calls the save of RVData directly, because Page has no way to pass a background or a page
// colour. The settings that call needs are therefore filled in by hand for each case.
TEST_F(HTMLCSSWriterTest, PageBackgroundStyles) {
  THtmlTempDir dir;
  v->AddNL(u"x", 0, 0);
  const struct {
    Integer Ordinal;
    // What must follow the image address, in this order and up to the end of the style attribute.
    const char* Decls;
  } cases[] = {
      {1, "background-repeat: no-repeat; background-attachment: fixed; background-size: 100% 100%;"},
      {2, "background-repeat: repeat; background-attachment: fixed;"},
      {3, "background-repeat: repeat; background-attachment: scroll;"},
      {4, "background-repeat: no-repeat; background-attachment: fixed; background-position: center center;"},
      {5, "background-repeat: no-repeat; background-attachment: fixed; background-position: top left;"},
      {6, "background-repeat: no-repeat; background-attachment: fixed; background-position: top right;"},
      {7, "background-repeat: no-repeat; background-attachment: fixed; background-position: bottom left;"},
      {8, "background-repeat: no-repeat; background-attachment: fixed; background-position: bottom right;"},
  };
  TCssTestBack back;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ordinal);
    back.Ordinal = c.Ordinal;
    TRVHTMLSavingData data;
    data.Path = UTF8ToUnicode(dir.Path());
    data.CSSVersion = data.UseCSS = true;
    // With inline CSS the body rule becomes the style attribute of body, where the address is in
    // single quotes because the attribute itself is in double ones.
    data.SaveOptions = {rvsoInlineCSS};
    TRVMemoryStream ms;
    ASSERT_TRUE(v->RVData->SaveHTMLToStreamEx(ms, clRed, &back, &data));
    const std::string page = ms.Bytes();
    // The name of the saved picture is not fixed by the test, so the page is matched up to the
    // opening quote of the address and again from the closing one.
    const size_t url = page.find("<body style=\"margin: 0px 0px 0px 0px; background-color: #FF0000; "
                                 "background-image: url('");
    ASSERT_NE(url, std::string::npos) << page;
    const size_t end = page.find("'); ", url);
    ASSERT_NE(end, std::string::npos) << page;
    // Skips the 4 characters of "'); " and takes the declarations plus 2 characters for the
    // closing quote and bracket. For ordinal 3 the declarations have 57 characters, so 59 are
    // compared, and any further declaration makes the case fail.
    EXPECT_EQ(page.substr(end + 4, std::string(c.Decls).size() + 2), std::string(c.Decls) + "\">") << page;
    // The rule of the style element uses double quotes, one declaration a line.
    data.SaveOptions = {};
    // A new stream, so the second page is not appended to the first.
    TRVMemoryStream ms2;
    ASSERT_TRUE(v->RVData->SaveHTMLToStreamEx(ms2, clRed, &back, &data));
    EXPECT_NE(ms2.Bytes().find("\r\n background-image: url(\""), std::string::npos) << ms2.Bytes();
  }
}

// A picture list's items name the picture saved once for the export.
TEST_F(HTMLCSSWriterTest, PictureListItems) {
  THtmlTempDir dir;
  const Integer list = AddList(rvlstPicture, u"");
  TBitmap bmp;
  bmp.SetSize(3, 3);
  // The picture belongs to level 0 of the list, the level both markers use.
  style.ListStyles()->GetItem(list)->Levels()->GetItem(0)->Picture()->SetGraphic(&bmp);
  AddMarkerPara(list, u"one");
  AddMarkerPara(list, u"two");
  const std::string page = Page({rvsoXHTML}, dir.Path());
  const size_t first = page.find("<li style=\"list-style-image: url('");
  ASSERT_NE(first, std::string::npos) << page;
  // Starts one character after the first match, or the search would find the same item again.
  const size_t second = page.find("<li style=\"list-style-image: url('", first + 1);
  ASSERT_NE(second, std::string::npos) << page;
  // Compares both items up to the closing bracket of the address, so the file names must be equal
  // without the test knowing them.
  EXPECT_EQ(page.substr(first, page.find(')', first) - first), page.substr(second, page.find(')', second) - second));
  // Two items, one file: the picture must not be saved once per item.
  EXPECT_EQ(dir.FileCount(), 1u);
}

// ---- what a parser reads back --------------------------------------------------------------------

// The outer table's rows as a parser reads them: per row the cells' (colspan, rowspan).
using TCssRows = std::vector<std::vector<std::pair<int, int>>>;

// Asks for all counts and spans in one XPath query and cuts the answer apart by its separators. A
// row is written as count, ':', then "colspan,rowspan;" for each possible column, then '/'. In a
// table of two columns, a row with a single td over both gives "1:2,;,;/" and is read as one cell
// (2, 1).
TCssRows CssParsedRows(const std::string& path, bool xml, int rows, int cols) {
  // Elements are matched by local name because those of XHTML are in a namespace and those of the
  // HTML parser are not. The ancestor count of 1 keeps the outer table's rows and leaves out the
  // rows of nested tables, whatever row groups stand in between.
  const std::string tr =
      "(//*[local-name()='table'])[1]//*[local-name()='tr'][count(ancestor::*[local-name()='table'])=1]";
  // Starts with an empty string so that each further piece can simply begin with a comma.
  std::string q = "concat(''";
  for (int r = 1; r <= rows; ++r) {
    const std::string row = "(" + tr + ")[" + std::to_string(r) + "]";
    q += ",count(" + row + "/*[local-name()='td']),':'";
    for (int k = 1; k <= cols; ++k) {
      const std::string td = row + "/*[local-name()='td'][" + std::to_string(k) + "]";
      // A missing attribute or a missing td gives an empty string in concat, so the separators
      // stay in place and the positions can still be counted.
      q += "," + td + "/@colspan,','," + td + "/@rowspan,';'";
    }
    q += ",'/'";
  }
  q += ")";
  const std::string out = RunTool(std::string("xmllint ") + (xml ? "" : "--html ") + "--xpath \"" + q + "\" " + path +
                                  " 2>/dev/null");
  TCssRows result;
  size_t pos = 0;
  for (int r = 0; r < rows; ++r) {
    const size_t colon = out.find(':', pos);
    // With no more output the loop ends early and the result has fewer rows than asked for;
    // CssRowsRebuildGrid then reports that number.
    if (colon == std::string::npos) break;
    const int count = std::atoi(out.c_str() + pos);
    std::vector<std::pair<int, int>> cells;
    size_t p = colon + 1;
    // Runs over every column and not just the cells present, because p has to pass all the
    // separators to reach the '/' of this row.
    for (int k = 0; k < cols; ++k) {
      const size_t comma = out.find(',', p), semi = out.find(';', p);
      if (k < count) {
        const std::string cs = out.substr(p, comma - p), rs = out.substr(comma + 1, semi - comma - 1);
        // An absent span attribute means 1 in HTML.
        cells.emplace_back(cs.empty() ? 1 : std::atoi(cs.c_str()), rs.empty() ? 1 : std::atoi(rs.c_str()));
      }
      p = semi + 1;
    }
    result.push_back(cells);
    pos = out.find('/', p) + 1;
  }
  return result;
}

// The outer table's rows as a converter reads them (its native form, where the outer table's
// rows and their cells' spans stand at fixed indents, nested tables deeper).
std::vector<TCssRows> CssConverterRows(const std::string& native) {
  // One entry per document. The first is open from the start, and each separator opens another.
  std::vector<TCssRows> docs(1);
  // One entry for each document whose first table was seen. While it is shorter than docs, the
  // current document has not reached its table, and the lines are skipped.
  std::vector<size_t> tableIndent;
  size_t line = 0;
  // Kept between lines: the row span of a cell is printed before its column span, and the cell is
  // added only when the latter is read.
  int rowSpan = 1;
  while (line < native.size()) {
    size_t end = native.find('\n', line);
    if (end == std::string::npos) end = native.size();
    const std::string l = native.substr(line, end - line);
    line = end + 1;
    if (l.find("Str \"DOCSEP\"") != std::string::npos) {
      docs.emplace_back();
      continue;
    }
    const size_t indent = l.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    const std::string rest = l.substr(indent);
    // The first table of a document sets the indent (it may stand in a division).
    if ((rest == "[ Table" || rest == ", Table") && tableIndent.size() < docs.size())
      tableIndent.push_back(indent);
    if (tableIndent.size() < docs.size()) continue;
    // Rows of the outer table stand 8 columns deeper than the table and the spans of their cells
    // 16. A nested table starts deeper still, so its rows and spans miss these positions and are
    // not counted.
    const size_t base = tableIndent.back();
    if (indent == base + 8 && (rest == "[ Row" || rest == ", Row")) docs.back().emplace_back();
    // 9 is the length of "(RowSpan ", and of "(ColSpan " below, so atoi starts at the number and
    // stops at the bracket.
    if (indent == base + 16 && rest.rfind("(RowSpan ", 0) == 0) rowSpan = std::atoi(rest.c_str() + 9);
    if (indent == base + 16 && rest.rfind("(ColSpan ", 0) == 0 && !docs.back().empty())
      docs.back().back().emplace_back(std::atoi(rest.c_str() + 9), rowSpan);
  }
  // The input ends with a separator, which has opened an entry that nothing follows. Four
  // documents give five entries before this line.
  docs.pop_back();  // after the last separator
  return docs;
}

// Each parsed td takes the next free slot of its row; the cell there must begin there with the
// same spans, and every slot must be covered.
testing::AssertionResult CssRowsRebuildGrid(const TCssRows& rows, TRVTableItemInfo* t) {
  // Places cells as a browser does. In the 4 x 4 table of SpansSurviveAParser, row 2 has just two
  // td: the first takes column 0, then columns 1 and 2 are held by the block from row 1, so the
  // second lands in column 3 with its row span of 2.
  const int n = t->RowCount(), m = t->ColCount();
  if (static_cast<int>(rows.size()) != n) return testing::AssertionFailure() << rows.size() << " rows";
  // For each slot the number of the td that covers it, or -1 while it is free.
  std::vector<std::vector<int>> owner(n, std::vector<int>(m, -1));
  int k = 0;
  for (int r = 0; r < n; ++r) {
    int c = 0;
    for (const auto& [cs, rs] : rows[static_cast<size_t>(r)]) {
      while (c < m && owner[r][c] >= 0) ++c;
      if (c >= m) return testing::AssertionFailure() << "row " << r << " has too many cells";
      // A slot swallowed by a merge has no cell of its own, so a td that lands there is out of
      // place and fails, just as one with other spans does.
      TRVTableCellData* cell = t->GetCells(r, c);
      if (!cell || cell->ColSpan() != cs || cell->RowSpan() != rs)
        return testing::AssertionFailure() << "cell at " << r << "," << c << " read as " << cs << "x" << rs;
      // Marks the whole block of the td, cut off at the table's edges. Marking the rows below is
      // what makes the next rows skip these slots.
      for (int i = r; i < r + rs && i < n; ++i)
        for (int j = c; j < c + cs && j < m; ++j) owner[i][j] = k;
      ++k;
    }
  }
  // Catches a row with too few td, which the loop above cannot notice.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < m; ++c)
      if (owner[r][c] < 0) return testing::AssertionFailure() << "slot " << r << "," << c << " is not covered";
  return testing::AssertionSuccess();
}

// Spans rebuild the table's grid in every form, read by a parser and by a converter.
TEST_F(HTMLCSSWriterTest, SpansSurviveAParser) {
  // Both tools are needed, so without either the test is skipped and does not fail.
  if (!HtmlHaveTool("xmllint") || !HtmlHaveTool("pandoc")) GTEST_SKIP() << "xmllint or pandoc is not installed";
  THtmlTempDir dir;
  // Makes the same table each time and hands it back through t, because Reset destroys the earlier
  // one and the grid must be compared with a living table.
  auto build = [&](TRVTableItemInfo*& t) {
    t = AddTable(v->RVData, 4, 4);
    t->Rows()->MergeCells(0, 0, 2, 1, true, false);  // two columns
    t->Rows()->MergeCells(1, 1, 2, 2, true, false);  // a 2 x 2 block
    t->Rows()->MergeCells(2, 3, 1, 2, true, false);  // a row span ending at the last row
    // The nested table stands in a cell of the first row, so both readers must tell its rows from
    // those of the outer table.
    TRVTableCellData* host = t->GetCells(0, 2);
    host->Clear();
    auto inner = std::make_unique<TRVTableItemInfo>(2, 2, host);
    inner->Rows()->MergeCells(0, 0, 2, 1, true, false);
    CellText(inner->GetCells(1, 0), u"in");
    // The nested table is merged and filled before this line, because the move leaves inner empty.
    host->AddItem(u"", std::move(inner));
    CellText(t->GetCells(3, 0), u"last");
  };
  std::string combined = "<html><body>\n";
  for (TCssForm form : {cfClassic, cfClass, cfInline, cfXHTML}) {
    SCOPED_TRACE(kCssFormNames[form]);
    Reset();
    TRVTableItemInfo* t = nullptr;
    build(t);
    // Only the CSS forms ask for UTF-8; the classic form is saved with its default options.
    const TRVSaveOptions options = form == cfClassic ? TRVSaveOptions{} : TRVSaveOptions{rvsoUTF8};
    const std::string page = FormPage(form, options);
    const std::string path = dir.File(std::string("spans-") + kCssFormNames[form] + ".html", page);
    EXPECT_TRUE(CssRowsRebuildGrid(CssParsedRows(path, form == cfXHTML, 4, 4), t)) << page;
    TRVSaveOptions middle = options;
    // Saves the body content alone, so the four forms can be joined into one page and the
    // converter is started once for all of them. The DOCSEP paragraph tells CssConverterRows where
    // one form ends.
    middle.Include(rvsoMiddleOnly);
    combined += FormPage(form, middle) + "<p>DOCSEP</p>\n";
  }
  combined += "</body></html>\n";
  const std::string native = RunTool("pandoc -f html -t native " + dir.File("spans.html", combined));
  const std::vector<TCssRows> docs = CssConverterRows(native);
  ASSERT_EQ(docs.size(), 4u) << native;
  for (size_t i = 0; i < docs.size(); ++i) {
    SCOPED_TRACE(kCssFormNames[i]);
    // The table of the first loop's last turn is gone after this, so it is built anew before the
    // comparison.
    Reset();
    TRVTableItemInfo* t = nullptr;
    build(t);
    EXPECT_TRUE(CssRowsRebuildGrid(docs[i], t)) << native;
  }
  // Text of the nested table and of the last row must arrive too, not only the right spans.
  EXPECT_NE(native.find("Str \"in\""), std::string::npos);
  EXPECT_NE(native.find("Str \"last\""), std::string::npos);
}

// A document with everything XHTML must carry; every variant is well-formed XML and valid by
// its document type.
TEST_F(HTMLCSSWriterTest, EveryXHTMLVariantIsWellFormed) {
  if (!HtmlHaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed (scripts/setup installs it)";
  THtmlTempDir dir;
  // These two documents are not touched by Reset, so one pair serves all the variants. The root
  // properties of v are only given their RVData, so they must be taken out again before the two
  // leave scope.
  TCustomVazeVeda header(nullptr), footer(nullptr);
  for (TCustomVazeVeda* hf : {&header, &footer}) {
    hf->SetStyle(&style);
    hf->AddNL(u"hf \u00E9 &", 0, 0);
  }
  auto build = [&] {
    Reset();
    const Integer symbol = AddTextStyle([](TFontInfo& f) { f.SetFontName(u"Symbol"); });
    const Integer rtl = AddTextStyle([](TFontInfo& f) { f.SetBiDiMode(rvbdRightToLeft); });
    // A letter outside ASCII together with the characters that XML reserves, in a font name that
    // goes into the page's styles. The style name two lines below does the same for the names
    // written into the sheet.
    const Integer named = AddTextStyle([](TFontInfo& f) { f.SetFontName(u"Caf\u00E9 & <Co>"); });
    style.TextStyles()->GetItem(named)->SetStandard(true);
    style.TextStyles()->GetItem(named)->SetStyleName(u"N\u00E4me & <x>");
    const Integer list = AddList(rvlstDecimal, u"%0:s.");
    // Runs of spaces, a no-break space, an accented letter and a character that takes two UTF-16
    // units: each must survive both as UTF-8 and as a reference.
    v->AddNL(u"a   b  c \u00A0 \u00E9 \U0001F600", 0, 0);
    v->AddNL(u"abc", symbol, 0);
    v->AddNL(u"left ", 0, 0);
    v->AddNL(u"\u05D0\u05D1", rtl, -1);
    v->AddNL(u" right", 0, -1);
    v->AddNL(u"f\u00FC\u00DF", named, 0);
    AddMarkerPara(list, u"one");
    // A nested level between two items of the outer one.
    TRVListLevel* inner = style.ListStyles()->GetItem(list)->Levels()->Add();
    inner->SetListType(rvlstLowerAlpha);
    inner->SetFormatString(u"%1:s)");
    // The marker is built by hand for the second level, because AddMarkerPara takes no level. The
    // text after it uses -1 to stay in the marker's paragraph.
    auto nested = std::make_unique<TRVMarkerItemInfo>(v->RVData, list, 1, 1, false);
    nested->ParaNo = 0;
    v->AddItem(u"", std::move(nested));
    v->AddNL(u"inner", 0, -1);
    AddMarkerPara(list, u"two");
    v->AddNamedCheckpoint(u"\u00E4nchor");
    v->AddNL(u"cp", 0, 0);
    v->AddBreakEx(2, rvbsLine, clBlue);
    TRVTableItemInfo* t = AddTable(v->RVData, 2, 2);
    t->Rows()->MergeCells(0, 0, 2, 1, true, false);
    CellText(t->GetCells(1, 1), u"cell \u00E9");
    t->GetCells(1, 0)->SetBestWidth(-50);
    // Coloured borders, which older pages give as attributes that XHTML does not have.
    t->SetBorderWidth(1);
    t->SetBorderStyle(rvtbColor);
    AddTable(v->RVData, 1, 1)->SetBorderStyle(rvtbRaisedColor);
    auto* bmp = new TBitmap();
    bmp->SetSize(2, 2);
    v->AddPicture(u"p", bmp, 0, rvvaBaseline);
    // The hint holds double quotes, an ampersand and a tag, and is written into an attribute of
    // the picture, where each of them would break the XML if left as it is.
    v->SetItemExtraStrProperty(v->ItemCount() - 1, rvespHint, u"h\u00E9 \"q\" & <t>");
    auto note = std::make_unique<TRVFootnoteItemInfo>(v->RVData, 0, 0, false);
    note->Document()->AddNL(u"note \u00E9", 0, 0);
    v->AddItem(u"", std::move(note));
    v->RVData->GetItem(v->ItemCount() - 1)->SetSameAsPrev(true);
    TRVDataRootProperties* root = v->RVData->GetRootProperties();
    root->SetHeader(header.RVData, rvhftNormal);
    root->SetFooter(footer.RVData, rvhftNormal);
  };
  // Collects the file names, each with a space before it, so that one run of xmllint checks all
  // the pages.
  std::string files;
  int n = 0;
  const std::vector<TRVSaveOptions> variants = {
      {rvsoXHTML}, {rvsoXHTML, rvsoUTF8}, {rvsoXHTML, rvsoMarkersAsText}, {rvsoXHTML, rvsoMarkersAsText, rvsoUTF8},
      {rvsoXHTML, rvsoInlineCSS}, {rvsoXHTML, rvsoInlineCSS, rvsoMarkersAsText}};
  // The options are a copy, so the additions below do not change the table of variants.
  for (TRVSaveOptions o : variants) {
    for (bool classic : {false, true}) {
      // Inline CSS is left out for the classic writer. Four variants in two ways and two in one
      // make ten pages.
      if (classic && o.Contains(rvsoInlineCSS)) continue;
      // Builds the document again before every save, so no page depends on what an earlier save
      // left behind.
      build();
      o.Include(rvsoHeaderFooter);
      o.Include(rvsoImageSizes);
      o.Include(rvsoNoHypertextImageBorders);
      std::string page;
      if (classic) {
        TRVMemoryStream ms;
        EXPECT_TRUE(v->SaveHTMLToStream(ms, UTF8ToUnicode(dir.Path()), u"T\u00EDtle & <x>", u"", o));
        page = ms.Bytes();
      } else {
        page = Page(o, dir.Path(), u"", u"", u"T\u00EDtle & <x>");
      }
      files += " " + dir.File("x" + std::to_string(n++) + ".html", page);
    }
  }
  // With --noout the tool prints only its complaints, and 2>&1 brings them into the result. An
  // empty string therefore means that all the pages were read without a message.
  EXPECT_EQ(RunTool("xmllint --noout --nonet" + files + " 2>&1"), "");
  // Each page is valid by the document type it declares, where the system's XML catalog gives
  // the XHTML DTDs without the network (scripts/setup installs them).
  const std::string probe = dir.File(
      "probe.html",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
      "<head><title>t</title></head><body></body></html>\n");
  // The probe is a tiny page known to be valid. Only if it gives no message and a success code is
  // the document type available here; otherwise a failure would speak of the system and not of the
  // pages, so validation is left out.
  if (RunTool("xmllint --valid --noout --nonet '" + probe + "' 2>&1 && echo valid") == "valid\n") {
    EXPECT_EQ(RunTool("xmllint --valid --noout --nonet" + files + " 2>&1"), "");
  }
  // v outlives this function's local documents, so the pointers to them are removed before header
  // and footer are destroyed.
  v->RVData->GetRootProperties()->SetHeader(nullptr, rvhftNormal);
  v->RVData->GetRootProperties()->SetFooter(nullptr, rvhftNormal);
}

// Style names go into comments of the page's style sheet, which XHTML writes as text of its
// style element and HTML 4 inside an HTML comment: "]]>" would make the XHTML page no XML at all,
// "--" would end or break the HTML comment. The same for the extra styles of the caller.
TEST_F(HTMLCSSWriterTest, StyleNamesCannotBreakThePage) {
  if (!HtmlHaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed (scripts/setup installs it)";
  THtmlTempDir dir;
  // Holds the end of a CDATA section, both ends of an HTML comment, three hyphens in a row and the
  // end of a CSS comment.
  const UnicodeString name = u"a]]>b --> c---d */ <!-- e";
  const Integer named = AddTextStyle([](TFontInfo& f) { f.SetStyle({fsBold}); });
  style.TextStyles()->GetItem(named)->SetStandard(true);
  style.TextStyles()->GetItem(named)->SetStyleName(name);
  const Integer para = AddParaStyle([](TParaInfo& p) { p.SetAlignment(rvaCenter); });
  style.ParaStyles()->GetItem(para)->SetStandard(true);
  style.ParaStyles()->GetItem(para)->SetStyleName(name);
  v->AddNL(u"text", named, para);
  // The same end of a CDATA section, this time inside a CSS string of the caller's own rule and
  // not in a name.
  const UnicodeString extra = u"p.x:before { content: \"]]>\"; }";
  const std::string xhtml = Page({rvsoXHTML, rvsoUTF8}, dir.Path(), extra);
  EXPECT_EQ(RunTool("xmllint --noout --nonet " + dir.File("x.html", xhtml) + " 2>&1"), "") << xhtml;
  const std::string html4 = Page({rvsoUTF8}, dir.Path(), extra);
  for (const std::string& page : {xhtml, html4}) {
    const size_t open = page.find("<style"), close = page.find("</style>");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << page;
    // From the opening tag up to the closing one. A name that closed the element early would cut
    // this short, and the search for the whole name below would fail.
    std::string sheet = page.substr(open, close - open);
    EXPECT_EQ(sheet.find("]]>"), std::string::npos) << sheet;
    // Between the comment's own "<!--" and "-->" (HTML 4) no hyphens meet.
    const size_t from = sheet.find("<!--"), to = sheet.rfind("-->");
    // Skips the 4 characters of "<!--" and stops before the last "-->". The XHTML sheet has no
    // such pair and is checked whole.
    if (from != std::string::npos && to != std::string::npos) sheet = sheet.substr(from + 4, to - from - 4);
    EXPECT_EQ(sheet.find("--"), std::string::npos) << sheet;
    // The names are still there to read.
    EXPECT_NE(sheet.find("a]]\\3E b - -> c- - -d * / \\3C !- - e"), std::string::npos) << sheet;
  }
}

// Hostile names, addresses, targets and texts: the parsed tree holds only the writer's elements
// and attributes, and a converter reads the document's text in every form.
TEST_F(HTMLCSSWriterTest, HostileTextsInEveryForm) {
  if (!HtmlHaveTool("xmllint") || !HtmlHaveTool("pandoc")) GTEST_SKIP() << "xmllint or pandoc is not installed";
  THtmlTempDir dir;
  // Each text tries to leave another context: a double-quoted attribute, an address in url('...'),
  // the style element, and a single-quoted attribute.
  const std::vector<UnicodeString> hostile = {u"\"><script>alert(1)</script>", u"');x:url(", u"a & b </style>",
                                              u"' onerror='x"};
  // Each name stands between bars and is searched for with its bars, so only whole names match:
  // "|b|" is not found inside "|body|".
  const char* const elements =
      "|html|head|title|meta|style|link|body|font|p|div|h1|h2|span|br|a|table|tr|td|img|b|i|u|s|sub|sup|";
  const char* const attributes =
      "|http-equiv|content|type|href|rel|style|class|name|title|width|border|cellpadding|cellspacing|valign|colspan|"
      "rowspan|bgcolor|background|size|color|face|leftmargin|topmargin|rightmargin|bottommargin|src|alt|height|"
      "hspace|vspace|id|xmlns|lang|";
  std::string combined = "<html><body>\n";
  std::vector<std::string> expected;
  int n = 0;
  for (const UnicodeString& h : hostile) {
    for (TCssForm form : {cfClassic, cfClass, cfInline, cfXHTML}) {
      SCOPED_TRACE(UTF8Encode(h) + " " + kCssFormNames[form]);
      Reset();
      // From here the text is put wherever the document takes one: font name, checkpoint, plain
      // text, link target, cell and picture file name. FormPage adds it as the title.
      const Integer font = AddTextStyle([&](TFontInfo& f) { f.SetFontName(h); });
      const Integer link = AddTextStyle([&](TFontInfo& f) { f.SetJump(true); });
      v->AddNamedCheckpoint(h);
      v->AddNL(h, font, 0);
      v->AddNLTag(u"link", link, -1, h);
      TRVTableItemInfo* t = AddTable(v->RVData, 1, 1);
      CellText(t->GetCells(0, 0), h);
      TBitmap bmp;
      bmp.SetSize(2, 2);
      t->SetBackgroundImage(&bmp);
      t->SetBackgroundStyle(rvbsTiled);
      t->SetBackgroundImageFileName(UTF8ToUnicode(dir.Path()) + h + u".png");
      // The first two options make the writer use the checkpoint and file names as given;
      // otherwise it could put its own in their place and the texts would not reach the page.
      const TRVSaveOptions options{rvsoUseCheckpointsNames, rvsoUseItemImageFileNames, rvsoUTF8};
      const std::string page = FormPage(form, options, dir.Path(), h);
      const std::string path = dir.File("h" + std::to_string(n++) + ".html", page);
      // Only the XHTML page is read as strict XML; the others need the HTML parser.
      const std::string mode = form == cfXHTML ? "" : "--html ";
      EXPECT_EQ(RunTool("xmllint " + mode + "--noout " + path + " 2>&1"), "") << page;
      // The query is put in double quotes for the shell, so it may contain only single ones. The
      // line end that the tool adds is cut off, to let the result be compared with a plain number.
      const auto xpath = [&](const std::string& q) {
        std::string r = RunTool("xmllint " + mode + "--xpath \"" + q + "\" " + path + " 2>/dev/null");
        while (!r.empty() && r.back() == '\n') r.pop_back();
        return r;
      };
      // Counts the elements whose name is not in the list. A script element made from one of the
      // texts would raise it above 0.
      EXPECT_EQ(xpath("count(//*[not(contains('" + std::string(elements) + "', concat('|', local-name(), '|')))])"),
                "0")
          << page;
      // The same for attributes: an onerror that got out of its value would be counted here.
      EXPECT_EQ(xpath("count(//@*[not(contains('" + std::string(attributes) + "', concat('|', local-name(), '|')))])"),
                "0")
          << page;
      // The style element holds no markup.
      EXPECT_EQ(xpath("count(//*[local-name()='style']/*)"), "0") << page;
      TRVSaveOptions middle = options;
      middle.Include(rvsoMiddleOnly);
      combined += FormPage(form, middle, dir.Path(), h) + "<p>DOCSEP</p>\n";
      // The visible text in document order: the plain text, the link directly after it, then the
      // cell. The space stands for the break before the table.
      expected.push_back(UTF8Encode(h) + "link " + UTF8Encode(h));
    }
  }
  combined += "</body></html>\n";
  const std::string out = RunTool("pandoc -f html -t plain --wrap=none " + dir.File("all.html", combined));
  // The plain output draws tables with hyphens, plus signs and bars and breaks lines in its own
  // way. All of these count as blanks and a run of them becomes one space: "a | b--" turns into "a
  // b".
  auto normalize = [](const std::string& s) {
    std::string r;
    for (char c : s) {
      const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '-' || c == '+' || c == '|';
      if (blank) {
        if (!r.empty() && r.back() != ' ') r += ' ';
      } else {
        r += c;
      }
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    while (!r.empty() && r.front() == ' ') r.erase(0, 1);
    return r;
  };
  std::vector<std::string> docs;
  size_t from = 0;
  // Cuts the output at the separators. Each step goes on 6 characters later, the length of DOCSEP,
  // and what follows the last separator is dropped.
  for (size_t at = out.find("DOCSEP"); at != std::string::npos; at = out.find("DOCSEP", from)) {
    docs.push_back(normalize(out.substr(from, at - from)));
    from = at + 6;
  }
  // Four texts in four forms make 16 documents. This must stop the test on a mismatch, because the
  // loop below indexes both lists together.
  ASSERT_EQ(docs.size(), expected.size()) << out;
  // The expected text goes through the same function, so hyphens that belong to a hostile text are
  // lost on both sides alike.
  for (size_t i = 0; i < docs.size(); ++i) EXPECT_EQ(docs[i], normalize(expected[i])) << i << "\n" << out;
}

}  // namespace
