// The classic HTML writer and its saving data: exact pages, the writer's cases, pictures saved
// beside the page, hostile texts read back by an HTML parser, and random documents read back by a
// converter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "Classes.h"
#include "GuiApplication.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Picture.h"
#include "Pictures.h"
#include "RVBack.h"
#include "RVBulletItem.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVFontInfo.h"
#include "RVGrHandler.h"
#include "RVHTMLWriter.h"
#include "RVHtmlSave.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "SysUtils.h"
#include "VazeVeda.h"
#include "HTMLTestSupport.h"
#include "ToolOutput.h"

namespace {

class HTMLWriterTest : public HTMLDocTestBase {
 public:
  // The path is the folder that pictures are saved to; the image prefix stays empty. The check is
  // an EXPECT because an ASSERT cannot be used in a function that returns a value, so after a
  // failure the caller still gets whatever was written.
  std::string Page(TRVSaveOptions options = {}, const std::string& path = "", const UnicodeString& title = u"T") {
    TRVMemoryStream ms;
    EXPECT_TRUE(v->SaveHTMLToStream(ms, UTF8ToUnicode(path), title, u"", options));
    return ms.Bytes();
  }
};

// ---- exact pages --------------------------------------------------------------------------------

TEST_F(HTMLWriterTest, OneParagraphPageExactly) {
  v->AddNL(u"Hello", 0, 0);
  // Shared by the first two pages, which differ only in the charset line put before it. The four
  // margins of 5 come from SetUp.
  const std::string body =
      "</head>\n<body leftmargin=5 topmargin=5 rightmargin=5 bottommargin=5>\n"
      "<font size=2 color=\"#000000\" face=\"Arial\">\n<p>Hello</p>\n</font>\n</body></html>\n";
  EXPECT_EQ(Page(), Crlf("<html><head><title>T</title>\n" + body));
  const std::string meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n";
  EXPECT_EQ(Page({rvsoUTF8}), Crlf("<html><head><title>T</title>\n" + meta + body));
  // XHTML: the declaration and the document type first, the namespace, quoted numbers, empty
  // elements ended by a slash, the margins in CSS and the default font inside the paragraph.
  EXPECT_EQ(Page({rvsoUTF8, rvsoXHTML}),
            Crlf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                 "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                 "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title>\n"
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
                 "</head>\n<body style=\"margin: 5px 5px 5px 5px;\">\n"
                 "<p><font size=\"2\" color=\"#000000\" face=\"Arial\">Hello</font></p>\n</body></html>\n"));
}

// ---- the writer's cases -------------------------------------------------------------------------

// A background picture of the page, tiled and scrolled with it.
class TTestBack : public IRVBackgroundInfo {
 public:
  explicit TTestBack(Integer ordinal) : Ordinal(ordinal) { Bmp.SetSize(4, 3); }
  Integer GetStyleOrdinal() const override { return Ordinal; }
  // The interface asks for a mutable picture from a const method, hence the cast. The bitmap
  // remains a member of this object, so the caller must not delete it.
  TGraphic* GetImage() const override { return const_cast<TBitmap*>(&Bmp); }
  Integer Ordinal;
  TBitmap Bmp;
};

// One row of the table below: Setup fills a fresh viewer, the page is written with Options, then
// each string of Present must occur in it and each string of Absent must not.
struct WriterCase {
  const char* Name;
  std::function<void(HTMLWriterTest&, TCustomVazeVeda&, TRVStyle&)> Setup;
  TRVSaveOptions Options;
  std::vector<std::string> Present, Absent;
};

TEST_F(HTMLWriterTest, WriterCases) {
  const std::vector<WriterCase> cases = {
      {"middle only: the body alone", [](auto&, auto& v, auto&) { v.AddNL(u"x", 0, 0); }, {rvsoMiddleOnly},
       {"<p>x</p>"}, {"<html", "<head", "<body", "</body"}},
      {"first only: the head alone", [](auto&, auto& v, auto&) { v.AddNL(u"x", 0, 0); }, {rvsoFirstOnly},
       {"<html><head>", "bottommargin=5>"}, {"<p>", "</body>"}},
      {"page colour", [](auto&, auto& v, auto& s) { s.SetColor(clRed); v.AddNL(u"x", 0, 0); }, {},
       {"<body bgcolor=\"#FF0000\" leftmargin"}, {}},
      {"no page colour", [](auto&, auto& v, auto&) { v.AddNL(u"x", 0, 0); }, {}, {}, {"bgcolor"}},
      {"unnamed checkpoints are numbered",
       [](auto&, auto& v, auto&) {
         // A checkpoint belongs to the item added after it, so the call comes before the text
         // whose anchor it becomes.
         v.AddCheckpointTag({});
         v.AddNL(u"a", 0, 0);
         v.AddCheckpointTag({});
         v.AddNL(u"b", 0, 0);
       },
       {},
       {"<p><a name=\"VazeVedaCheckpoint0\"></a>a</p>", "<p><a name=\"VazeVedaCheckpoint1\"></a>b</p>"}, {}},
      {"a named checkpoint keeps its name and counts",
       [](auto&, auto& v, auto&) {
         // The named checkpoint takes number 0 without showing it, so the unnamed one that follows
         // is written as 1.
         v.AddNamedCheckpoint(u"top");
         v.AddNL(u"a", 0, 0);
         v.AddCheckpointTag({});
         v.AddNL(u"b", 0, 0);
       },
       {rvsoUseCheckpointsNames},
       {"<a name=\"top\"></a>a", "<a name=\"VazeVedaCheckpoint1\"></a>b"}, {}},
      {"an empty item alone on the last line is a line break",
       [](auto&, auto& v, auto&) {
         v.AddNL(u"a", 0, 0);
         // Paragraph number 0 gives the empty text a line of its own. A bare <p></p> would
         // collapse in a browser, so a break is expected inside.
         v.AddNL(u"", 0, 0);
       },
       {}, {"<p>a</p>\r\n<p><br></p>"}, {}},
      {"a heading reopens the page's font",
       [](auto& t, auto& v, auto&) {
         v.AddNL(u"Title", 0, t.AddParaStyle([](TParaInfo& p) { p.SetOutlineLevel(2); }));
       },
       {}, {"<h2><font size=2 color=\"#000000\" face=\"Arial\">Title</font></h2>"}, {}},
      {"alignment and direction",
       [](auto& t, auto& v, auto&) {
         v.AddNL(u"c", 0, t.AddParaStyle([](TParaInfo& p) {
           p.SetAlignment(rvaJustify);
           p.SetBiDiMode(rvbdRightToLeft);
         }));
       },
       {}, {"<p align=justify dir=RTL>c</p>"}, {}},
      {"RTF code is left out",
       [](auto& t, auto& v, auto&) {
         // The code run continues the visible paragraph, so the paragraph must close right after
         // "visible" with no trace of the run.
         v.AddNL(u"visible", 0, 0);
         v.AddNL(u"{\\b code}", t.AddTextStyle([](TFontInfo& f) { f.SetOptions({rvteoRTFCode}); }), -1);
       },
       {}, {"<p>visible</p>"}, {"code"}},
      {"font tags relative to the page's font",
       [](auto& t, auto& v, auto&) {
         // Size, colour and face equal those of style 0, which the page's font tag already states,
         // so no second font tag appears, just the emphasis tags, closed in reverse order.
         v.AddNL(u"bold", t.AddTextStyle([](TFontInfo& f) {
           f.SetStyle({fsBold, fsItalic});
           f.SetSubSuperScriptType(rvsssSuperScript);
         }), 0);
       },
       {}, {"<p><b><i><sup>bold</sup></i></b></p>"}, {}},
      {"a numbered list",
       [](auto& t, auto& v, auto&) {
         // Both markers point to the same list, so the numbering runs on from 1 to 2 within one
         // <ol>. The plain paragraph afterwards is what makes the writer close it.
         const Integer list = t.AddList(rvlstDecimal, u"%0:s.");
         t.AddMarkerPara(list, u"one");
         t.AddMarkerPara(list, u"two");
         v.AddNL(u"after", 0, 0);
       },
       {},
       {"<ol>\r\n <li value=1>one</li>\r\n <li value=2>two</li>\r\n</ol>\r\n<p>after</p>"}, {}},
      {"a list item with attributes holds a div",
       [](auto& t, auto& v, auto&) {
         const Integer list = t.AddList(rvlstBullet, u"\u00B7");
         t.AddMarkerPara(list, u"x");
         // Item 0 is the marker, which opens the paragraph, so its paragraph number sets the
         // alignment. It is changed afterwards because AddMarkerPara uses paragraph style 0.
         v.RVData->GetItem(0)->ParaNo = t.AddParaStyle([](TParaInfo& p) { p.SetAlignment(rvaCenter); });
       },
       {}, {"<ul type=\"disc\">\r\n <li><div align=center>x</div></li>\r\n</ul>"}, {}},
      {"markers as text",
       [](auto& t, auto& v, auto&) {
         const Integer list = t.AddList(rvlstDecimal, u"%0:s.");
         t.AddMarkerPara(list, u"one");
         // The number and the text are looked for separately, since the tags between them are not
         // what this case pins down.
         t.AddMarkerPara(list, u"two");
       },
       {rvsoMarkersAsText}, {"<p>", "1.", " one</p>\r\n<p>", "2.", " two</p>"}, {"<ol", "<li"}},
      {"a paragraph clearing floating objects",
       [](auto&, auto& v, auto&) {
         v.AddNL(u"x", 0, 0);
         // The clearing break is expected before the paragraph, in the smallest font so that it
         // takes little height.
         v.RVData->GetItem(0)->SetClearLeft(true);
       },
       {}, {"<font size=1><br clear=left></font><p>x</p>"}, {}},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The viewer goes before the style tables that its items refer to are emptied. SetUp then
    // makes a new one and sets the page colour back to clNone, without which the red of the colour
    // case would leak into the cases after it.
    v.reset();
    style.ResetTextStyles();
    style.ResetParaStyles();
    style.ListStyles()->Clear();
    SetUp();
    c.Setup(*this, *v, style);
    const std::string page = Page(c.Options);
    for (const std::string& s : c.Present) EXPECT_NE(page.find(s), std::string::npos) << s << "\n" << page;
    for (const std::string& s : c.Absent) EXPECT_EQ(page.find(s), std::string::npos) << s << "\n" << page;
  }
}

TEST_F(HTMLWriterTest, BackgroundPictureAndHyperlinkHook) {
  THtmlTempDir dir;
  // The hook below clears the target and supplies an attribute instead, so the anchor is expected
  // with a title and without any href.
  v->AddNL(u"link", AddTextStyle([](TFontInfo& f) { f.SetJump(true); }), 0);
  v->FOnWriteHyperlink = [](TObject*, Integer, TCustomRVData*, Integer, TRVSaveFormat, UnicodeString& Target,
                            UnicodeString& Extras) {
    Target.clear();
    Extras = u"title=\"x\"";
  };
  TTestBack back(3);  // tiled and scrolled
  // Here the saving data is built by hand and passed to the document directly, so the test can
  // choose the folder and the checkpoint prefix and can use the data again for a second page.
  TRVHTMLSavingData data;
  data.Path = UTF8ToUnicode(dir.Path());
  data.CPPrefix = u"cp";
  TRVMemoryStream ms;
  ASSERT_TRUE(v->RVData->SaveHTMLToStream(ms, clNone, &back, &data));
  const std::string page = ms.Bytes();
  // The search stops after "1." because the extension depends on the picture format chosen by the
  // writer.
  const size_t at = page.find("<body background=\"1.");
  ASSERT_NE(at, std::string::npos) << page;
  // The text searched for, up to and including the opening quote, is 18 characters long, so at +
  // 18 is where the file name starts; it runs to the closing quote.
  const std::string name = page.substr(at + 18, page.find('"', at + 18) - at - 18);
  // The margins follow the name at once, which also shows that no colour attribute was written for
  // clNone.
  EXPECT_NE(page.find(name + "\" leftmargin"), std::string::npos) << page;
  EXPECT_EQ(page.find("bgproperties"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + name));
  EXPECT_NE(page.find("<p><a title=\"x\">link</a></p>"), std::string::npos) << page;
  // A fixed background says so.
  back.Ordinal = 1;
  TRVMemoryStream ms2;
  // The same data serves both pages, so its picture counter is put back to its start before the
  // second one.
  data.ImgSaveNo = 0;
  ASSERT_TRUE(v->RVData->SaveHTMLToStream(ms2, clNone, &back, &data));
  EXPECT_NE(ms2.Bytes().find("bgproperties=fixed"), std::string::npos);
}

TEST_F(HTMLWriterTest, HeaderAndFooterAroundTheBody) {
  TCustomVazeVeda header(nullptr), footer(nullptr), first(nullptr);
  // The three viewers share the fixture's style, so their text comes out with the same font tag as
  // the body and one expected string serves all three parts.
  for (auto [viewer, text] : {std::pair{&header, u"head"}, std::pair{&footer, u"foot"}, std::pair{&first, u"title"}}) {
    viewer->SetStyle(&style);
    viewer->AddNL(text, 0, 0);
  }
  TRVDataRootProperties* root = v->RVData->GetRootProperties();
  root->SetHeader(header.RVData, rvhftNormal);
  root->SetFooter(footer.RVData, rvhftNormal);
  root->SetHeader(first.RVData, rvhftFirstPage);
  v->AddNL(u"body", 0, 0);
  const std::string font = "<font size=2 color=\"#000000\" face=\"Arial\">\r\n";
  const std::string page = Page({rvsoHeaderFooter});
  // One unbroken string fixes the order header, body, footer. Each part closes its own font before
  // the clearing break, so that floating objects of one part cannot reach into the next.
  EXPECT_NE(page.find(font + "<p>head</p>\r\n</font>\r\n<br clear=all>\r\n" + font + "<p>body</p>\r\n</font>\r\n"
                      "<br clear=all>\r\n" + font + "<p>foot</p>\r\n</font>\r\n</body>"),
            std::string::npos)
      << page;
  // The header is still attached here; without rvsoHeaderFooter it must not be written.
  EXPECT_EQ(Page().find("<p>head</p>"), std::string::npos);
  // A title page has a header of its own (and no footer of its own here).
  v->DocParameters()->SetTitlePage(true);
  const std::string titled = Page({rvsoHeaderFooter, rvsoXHTML});
  EXPECT_NE(titled.find("<p><font size=\"2\" color=\"#000000\" face=\"Arial\">title</font></p>\r\n<br clear=\"all\" />"),
            std::string::npos)
      << titled;
  // The normal footer is attached too, yet it must not stand in for the missing footer of the
  // title page.
  EXPECT_EQ(titled.find("foot"), std::string::npos);
  // The header and footer viewers are locals and are destroyed before the fixture's viewer, so the
  // document has to let go of them first.
  root->SetHeader(nullptr, rvhftNormal);
  root->SetFooter(nullptr, rvhftNormal);
  root->SetHeader(nullptr, rvhftFirstPage);
}

TEST_F(HTMLWriterTest, FootnotesFollowTheBody) {
  v->AddNL(u"text", 0, 0);
  for (const char16_t* body : {u"first note", u"second note"}) {
    auto note = std::make_unique<TRVFootnoteItemInfo>(v->RVData, 0, 1, false);
    // Paragraph number -1 keeps the note's mark in the line of the text before it.
    note->ParaNo = -1;
    // The note has a document of its own; it must be filled before the item is moved into the
    // viewer.
    note->Document()->AddNL(body, 0, 0);
    v->AddItem(u"", std::move(note));
  }
  const std::string page = Page();
  const std::string rule = "<hr noshade color=\"#C0C0C0\" width=\"30%\" align=\"left\" size=\"2\" >";
  const size_t hr = page.find(rule);
  ASSERT_NE(hr, std::string::npos) << page;
  // Two notes share one rule, so a second search from just after the first must find nothing.
  EXPECT_EQ(page.find(rule, hr + 1), std::string::npos);
  // The body's paragraph and font have to be closed before the rule, or the notes would be nested
  // in them.
  EXPECT_LT(page.find("</p>\r\n</font>"), hr) << page;
  const size_t first = page.find("first note"), second = page.find("second note");
  EXPECT_LT(hr, first);
  EXPECT_LT(first, second);
  // A note's text is preceded by an anchor, which the mark in the body can link to.
  EXPECT_NE(page.find("\"></a><font size=2"), std::string::npos) << page;
}

// ---- the saving data ----------------------------------------------------------------------------

TEST_F(HTMLWriterTest, FontTagsAgainstTheNormalStyle) {
  TRVHTMLSavingData data;
  TFontInfo* normal = style.TextStyles()->GetItem(0);
  // Making the normal style bold and underlined lets the cases show tags that must be closed, not
  // just opened.
  normal->SetStyle({fsBold, fsUnderline});
  struct Case {
    const char* Name;
    std::function<void(TFontInfo&)> Setup;
    // When true, the tags assume that those of the normal style are already open on the page and
    // state just the difference; when false, they describe the style in full.
    bool Relative;
    std::string Open, Close;
  };
  const std::vector<Case> cases = {
      {"same as normal, relative", [](TFontInfo&) {}, true, "", ""},
      {"same as normal, whole", [](TFontInfo&) {}, false,
       "<font size=2 color=\"#000000\" face=\"Arial\"><b><u>", "</u></b></font>"},
      {"not bold but italic: bold closed and reopened",
       [](TFontInfo& f) { f.SetStyle({fsItalic, fsUnderline}); }, true, "</b><i>", "</i><b>"},
      {"bigger, red, another face",
       [](TFontInfo& f) {
         f.SetSize(20);
         f.SetColor(clRed);
         f.SetFontName(u"Courier New");
       },
       true, "<font size=6 color=\"#ff0000\" face=\"Courier New\">", "</font>"},
      {"lowered by its shift", [](TFontInfo& f) { f.SetVShift(-30); }, true, "<sub>", "</sub>"},
      {"raised by its kind", [](TFontInfo& f) { f.SetSubSuperScriptType(rvsssSuperScript); }, true, "<sup>",
       "</sup>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TFontInfo* ts = style.TextStyles()->Add();
    // Starting from a copy of the normal style means that whatever Setup changes is the whole
    // difference.
    ts->Assign(normal);
    c.Setup(*ts);
    EXPECT_EQ(UTF8Encode(data.OpenFontTag(ts, normal, c.Relative)), c.Open);
    EXPECT_EQ(data.CloseFontTag(ts, normal, c.Relative), c.Close);
  }
}

TEST_F(HTMLWriterTest, SharedImagesAndNestedSubDocuments) {
  THtmlTempDir dir;
  TCustomImageList list;
  list.SetWidth(4);
  list.SetHeight(4);
  TBitmap img;
  img.SetSize(4, 4);
  list.Add(&img, nullptr);
  TRVHTMLSavingData data;
  data.Path = UTF8ToUnicode(dir.Path());
  UnicodeString a, b, c;
  // The list, the index and the background colour together identify a saved picture: the first two
  // calls agree in all three and share a file, the third has another background and gets its own.
  // Hence two entries and two files after three calls.
  data.SaveImageSharedImage(&list, 0, nullptr, a, v->RVData, -1, clWhite);
  data.SaveImageSharedImage(&list, 0, nullptr, b, v->RVData, -1, clWhite);
  data.SaveImageSharedImage(&list, 0, nullptr, c, v->RVData, -1, clRed);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(data.Bullets()->Count(), 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

  // A nested document must be written as a body alone, so rvsoFirstOnly gives way to
  // rvsoMiddleOnly while the unrelated UTF-8 option is kept.
  data.SaveOptions = {rvsoFirstOnly, rvsoUTF8};
  data.Indent = "x";
  data.BeginSavingSubDoc(true);
  // The second call nests inside the first and saves options that are already changed. The level
  // becomes 2 and the indent grows by a space per call, from "x" to "x  ".
  data.BeginSavingSubDoc(true);
  EXPECT_EQ(data.SaveOptions, (TRVSaveOptions{rvsoMiddleOnly, rvsoUTF8}));
  EXPECT_EQ(data.Level, 2);
  EXPECT_EQ(data.Indent, "x  ");
  // Two ends undo the two beginnings in reverse order, bringing back the options, the level and
  // the indent.
  data.EndSavingSubDoc(true);
  data.EndSavingSubDoc(true);
  EXPECT_EQ(data.SaveOptions, (TRVSaveOptions{rvsoFirstOnly, rvsoUTF8}));
  EXPECT_EQ(data.Level, 0);
  EXPECT_EQ(data.Indent, "x");
  // More pops than pushes, and a shorter indent, only empty what is there.
  data.RestoreSaveOptions();
  EXPECT_EQ(data.SaveOptions, (TRVSaveOptions{rvsoFirstOnly, rvsoUTF8}));
  // The first call takes away the "x", the second finds the indent already empty.
  data.DecIndent();
  data.DecIndent();
  EXPECT_EQ(data.Indent, "");
}

// ---- pictures beside the page -------------------------------------------------------------------

TBitmap* HtmlTestBitmap(Integer w, Integer h, TColor color) {
  auto* bmp = new TBitmap();
  bmp->SetSize(w, h);
  bmp->Canvas()->Brush()->SetColor(color);
  bmp->Canvas()->FillRect(TRect(0, 0, w, h));
  return bmp;
}

// The values of every src attribute of the page, in order.
std::vector<std::string> HtmlSources(const std::string& page) {
  std::vector<std::string> r;
  for (size_t p = page.find("src=\""); p != std::string::npos; p = page.find("src=\"", p + 1)) {
    // The value starts 5 characters on, the length of src=" with its quote, and runs to the next
    // quote. For src="img1.png" the result is img1.png.
    const size_t b = p + 5;
    r.push_back(page.substr(b, page.find('"', b) - b));
  }
  return r;
}

TEST_F(HTMLWriterTest, PicturesAreSavedBesideThePage) {
  THtmlTempDir dir;
  // The picture is handed over to the viewer, so the test does not delete it. The bitmap is just
  // the source of its pixels and stays with the unique_ptr.
  auto* png = new TPngImage();
  std::unique_ptr<TBitmap> pic(HtmlTestBitmap(7, 5, clBlue));
  png->Assign(pic.get());
  v->AddPicture(u"pic", png, 0, rvvaBaseline);
  TCustomImageList list;
  list.SetWidth(6);
  list.SetHeight(6);
  std::unique_ptr<TBitmap> icon(HtmlTestBitmap(6, 6, clGreen));
  list.Add(icon.get(), nullptr);
  // Paragraph number -1 puts the bullet in the same line as the picture before it.
  v->AddBullet(u"bullet", 0, &list, -1, rvvaBaseline);
  // A list whose markers are pictures, written as images with rvsoMarkersAsText.
  const Integer pictures = AddList(rvlstPicture, u"");
  auto* marker = new TPicture();
  std::unique_ptr<TBitmap> markerBmp(HtmlTestBitmap(3, 4, clRed));
  marker->SetGraphic(markerBmp.get());
  // The marker picture is deleted on the next line, so the level has to hold its own copy by the
  // time the page is saved.
  style.ListStyles()->GetItem(pictures)->Levels()->GetItem(0)->SetPicture(marker);
  delete marker;
  AddMarkerPara(pictures, u"first");
  AddMarkerPara(pictures, u"second");
  const std::string file = dir.Path() + "page.html";
  // This overload writes the page to a file, and "img" is the start of the names of the pictures
  // put beside it.
  ASSERT_TRUE(v->SaveHTML(UTF8ToUnicode(file), u"T", u"img", {rvsoMarkersAsText}));
  const std::string page = ReadFileBytes(file);
  const std::vector<std::string> sources = HtmlSources(page);
  // The sources follow document order: the picture, the bullet, then a marker for each of the two
  // list paragraphs. The loop below indexes a table of four, so another count must end the test
  // here.
  ASSERT_EQ(sources.size(), 4u) << page;
  // The two markers share one file.
  EXPECT_EQ(sources[2], sources[3]);
  // The three pictures differ in size, so a file saved under the wrong name would be noticed.
  const std::vector<std::pair<Integer, Integer>> sizes = {{7, 5}, {6, 6}, {3, 4}, {3, 4}};
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i]);
    // The name must be relative to the page, with no folder in it, so that the page and its
    // pictures can be moved together.
    EXPECT_EQ(sources[i].find('/'), std::string::npos);
    EXPECT_EQ(sources[i].rfind("img", 0), 0u);
    // Loading the saved file proves that it is a whole picture, not just that the name exists.
    std::unique_ptr<TGraphic> read(RVGraphicHandler()->LoadFromFile(UTF8ToUnicode(dir.Path() + sources[i])));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetWidth(), sizes[i].first);
    EXPECT_EQ(read->GetHeight(), sizes[i].second);
  }
  // The PNG must be saved in its own format, not converted to another.
  EXPECT_NE(sources[0].find(".png"), std::string::npos);
  // A save that fails on the way leaves the earlier page as it was.
  const std::string before = ReadFileBytes(file);
  // The exception comes at the end area, after the body has been written, so a page written
  // straight over the old file would be damaged by then.
  v->FOnSaveHTMLExtra = [](TObject*, TRVHTMLSaveArea Area, bool, TRVUnicodeString&) {
    if (Area == rv_thms_End) throw Exception(u"no end");
  };
  // The exception must not escape: it turns into a false result. The other title and options make
  // sure that a replaced page would differ from the earlier one.
  EXPECT_FALSE(v->SaveHTML(UTF8ToUnicode(file), u"Other", u"img", {}));
  EXPECT_EQ(ReadFileBytes(file), before);
}

// ---- what an HTML parser reads back --------------------------------------------------------------

struct THtmlTree {
  std::string Errors;  // of the parser
  std::function<std::string(const std::string&)> XPath;
};

// Writes the page to a file and gives it to xmllint. The result holds the path, not the text, so
// the folder must live as long as queries are made.
THtmlTree HtmlParse(const THtmlTempDir& dir, const std::string& name, const std::string& page) {
  const std::string path = dir.File(name, page);
  THtmlTree t;
  // With --noout nothing but messages is printed, and 2>&1 catches them, so an empty string means
  // that the parser had no complaint.
  t.Errors = RunTool("xmllint --html --noout " + path + " 2>&1");
  t.XPath = [path](const std::string& query) {
    // The query stands in double quotes in a shell command, so it must use single quotes for its
    // own strings and avoid characters that the shell expands.
    std::string r = RunTool("xmllint --html --xpath \"" + query + "\" " + path + " 2>/dev/null");
    while (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
  };
  return t;
}

// The bars on both sides make a search for '|name|' match whole names: without them "b" would be
// found inside "body". A new element in the writer's output must be added here.
const char* const kHtmlWriterElements =
    "|html|head|title|meta|body|font|p|div|h1|h2|h3|h4|h5|h6|b|i|u|s|sub|sup|a|span|br|hr|ol|ul|li|img|";
// Same layout as the element list. An event attribute such as onerror is not in it, so a text that
// broke out of its quotes would be counted.
const char* const kHtmlWriterAttributes =
    "|http-equiv|content|leftmargin|topmargin|rightmargin|bottommargin|bgcolor|background|bgproperties|size|color|"
    "face|align|dir|style|name|href|title|clear|value|type|src|alt|id|width|height|border|hspace|vspace|noshade|";

TEST_F(HTMLWriterTest, HostileTextsStayText) {
  if (!HtmlHaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed (scripts/setup installs it)";
  THtmlTempDir dir;
  // Between them these close an attribute and a tag, look like an entity, carry a script scheme,
  // once with leading blanks and mixed case, and hold control characters and surrogates without
  // their partners, which have no valid UTF-8 form.
  const std::vector<UnicodeString> hostile = {u"\"><script>alert(1)</script>", u"' onerror='x", u"a & b",
                                              u"javascript:x", u" \tJavaScript:x", u"x\x01\x1Fy", u"s\xD800t\xDC00u"};
  int n = 0;
  for (const UnicodeString& h : hostile) {
    // Both encodings are tried because characters are written differently in each.
    for (const TRVSaveOptions options : {TRVSaveOptions{rvsoUseCheckpointsNames, rvsoUseItemImageFileNames},
                                         TRVSaveOptions{rvsoUseCheckpointsNames, rvsoUseItemImageFileNames, rvsoUTF8}}) {
      SCOPED_TRACE(UTF8Encode(h) + (options.Contains(rvsoUTF8) ? " UTF-8" : " 8-bit"));
      v.reset();
      style.ResetTextStyles();
      SetUp();
      // The same text goes to each place where the page shows a string from the document: font
      // name, checkpoint, text, link target, hint, picture name and title.
      const Integer font = AddTextStyle([&](TFontInfo& f) { f.SetFontName(h); });
      const Integer link = AddTextStyle([&](TFontInfo& f) { f.SetJump(true); });
      v->AddNamedCheckpoint(h);
      v->AddNL(h, font, 0);
      v->AddNLTag(h, link, -1, h);  // the tag is the link's target
      // Items are counted from 0 in the order added: the styled text, the link, the plain
      // paragraph, the picture. The checkpoint takes no number, so 1 is the link.
      v->SetItemExtraStrProperty(1, rvespHint, h);
      v->AddNL(h, 0, 0);
      v->SetItemExtraStrProperty(2, rvespHint, h);
      v->AddPicture(u"p", HtmlTestBitmap(2, 2, clBlack), -1, rvvaBaseline);
      // The item's own file name, which rvsoUseItemImageFileNames asks the writer to use, carries
      // the text into the picture's address.
      v->SetItemExtraStrProperty(3, rvespImageFileName, UTF8ToUnicode(dir.Path()) + h + u".png");
      const std::string page = Page(options, dir.Path(), h);
      const THtmlTree tree = HtmlParse(dir, "p" + std::to_string(n++) + ".html", page);
      EXPECT_EQ(tree.Errors, "") << page;
      // Counts elements whose name is not in the list; one tag made from the text would raise it
      // above 0.
      EXPECT_EQ(tree.XPath("count(//*[not(contains('" + std::string(kHtmlWriterElements) +
                           "', concat('|', name(), '|')))])"),
                "0")
          << page;
      EXPECT_EQ(tree.XPath("count(//@*[not(contains('" + std::string(kHtmlWriterAttributes) +
                           "', concat('|', name(), '|')))])"),
                "0")
          << page;
      // XPath 1.0 has no function for lower case, so translate maps the letters of the script
      // schemes one by one; " JavaScript:x" then contains 'script:' as well.
      EXPECT_EQ(tree.XPath("count(//a[contains(translate(@href, 'JAVSCRIPTB', 'javscriptb'), 'script:')])"), "0")
          << page;
      // The title must still hold the text word for word: dropping it would satisfy the counts
      // above but lose content.
      if (h.find(u"alert") != UnicodeString::npos) {
        EXPECT_NE(tree.XPath("string(/html/head/title)").find("<script>alert(1)</script>"), std::string::npos);
      }
    }
  }
}

// Random documents: the text that a converter reads back is the document's text.
TEST_F(HTMLWriterTest, RandomDocumentsReadBackAsTheirText) {
  if (!HtmlHaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/setup installs it)";
  THtmlTempDir dir;
  // With a fixed seed the generator yields the same documents on each run, so a failure can be
  // repeated.
  std::mt19937 rng(20261213);
  const std::vector<UnicodeString> pieces = {u"word", u"<b>", u"&amp;", u"a&b", u"\"q\"", u"'", u"   ",
                                             u"\U0001F600", u"\u00E9t\u00E9", u"x>y", u"  two"};
  // The lists are made once. SetUp replaces the viewer but not the style, so their numbers stay
  // valid for the six documents.
  const Integer list = AddList(rvlstDecimal, u"%0:s.");
  const Integer bullets = AddList(rvlstBullet, u"\u00B7");
  std::string combined = "<html><body>\n";
  std::vector<std::string> expected;
  // Brings both sides to one form: blanks, line ends and tabs shrink to a single blank, with none
  // at either end, so "  a \n b " becomes "a b". The argument is a copy because it is changed on
  // the way.
  auto normalize = [](std::string s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s.compare(i, 2, "\xC2\xA0") == 0) {
        // A no-break space is two bytes in UTF-8. The first is skipped and the second turned into
        // a blank, which the next round treats like an ordinary one.
        s[i + 1] = ' ';
        continue;
      }
      const bool blank = s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t';
      if (blank) {
        if (!r.empty() && r.back() != ' ') r += ' ';
      } else {
        r += s[i];
      }
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
  };
  for (int d = 0; d < 6; ++d) {
    v.reset();
    SetUp();
    std::string text;
    const int paras = 1 + static_cast<int>(rng() % 5);
    for (int p = 0; p < paras; ++p) {
      const int kind = static_cast<int>(rng() % 4);
      // One kind in four is a list paragraph. Its marker has already opened the paragraph, so the
      // runs that follow must continue it.
      if (kind == 2) AddMarkerPara(rng() % 2 ? list : bullets, u"");
      const int runs = 1 + static_cast<int>(rng() % 4);
      for (int r = 0; r < runs; ++r) {
        // A run starts with a letter, so it is never blank and cannot be mistaken for a list
        // number when the markers are stripped below.
        UnicodeString run = u"w" + IntToStr(Integer(rng() % 100));
        for (int k = static_cast<int>(rng() % 3); k > 0; --k) run += pieces[rng() % pieces.size()];
        const Integer styleNo = static_cast<Integer>(rng() % style.TextStyles()->Count());
        const bool startsPara = r == 0 && kind != 2;
        // Roughly one later run in five becomes a line after a break. The first run of an ordinary
        // paragraph is exempt, since it has to open the paragraph.
        if (!startsPara && rng() % 5 == 0) {
          v->AddNL(run, styleNo, 0);  // a paragraph of its own
          v->RVData->GetItem(v->ItemCount() - 1)->SetBR(true);
        } else {
          v->AddNL(run, styleNo, startsPara ? 0 : -1);
        }
        // A new paragraph or a break reads back as white space, so a blank is expected there. Runs
        // in the same line join without one: w1 and w2 give "w1w2".
        text += (r == 0 || v->RVData->GetItem(v->ItemCount() - 1)->BR() ? " " : "") + UTF8Encode(run);
      }
    }
    expected.push_back(normalize(text));
    // The bodies go into one page with a marker word between them, so the converter is started
    // once. No piece of text contains that word.
    combined += Page({rvsoMiddleOnly, rvsoUTF8}) + "<p>DOCSEP</p>\n";
  }
  combined += "</body></html>\n";
  const std::string path = dir.File("random.html", combined);
  const std::string out = RunTool("pandoc -f html -t plain --wrap=none " + path);
  std::vector<std::string> docs;
  size_t from = 0;
  for (size_t at = out.find("DOCSEP"); at != std::string::npos; at = out.find("DOCSEP", from)) {
    // The text between two marker words belongs to one document, in the order in which they were
    // written.
    std::string doc = out.substr(from, at - from);
    // List markers are dropped.
    std::string cleaned;
    size_t line = 0;
    while (line < doc.size()) {
      size_t end = doc.find('\n', line);
      if (end == std::string::npos) end = doc.size();
      std::string l = doc.substr(line, end - line);
      size_t k = l.find_first_not_of(' ');
      // Lines with nothing but blanks are kept as they are; normalize removes them later.
      if (k != std::string::npos) {
        size_t m = k;
        while (m < l.size() && isdigit(static_cast<unsigned char>(l[m]))) ++m;
        // Digits count as a marker only when a point and a blank follow. In "  1. w5" the digit is
        // at 2 and the point at 3, so the text is taken from 5 and "w5" is left.
        if (m > k && m < l.size() && l[m] == '.' && m + 1 < l.size() && l[m + 1] == ' ')
          l = l.substr(m + 2);
        else if (l[k] == '-' && k + 1 < l.size() && l[k + 1] == ' ')
          l = l.substr(k + 2);
      }
      // The line end is put back so that words of neighbouring lines stay apart.
      cleaned += l + "\n";
      line = end + 1;
    }
    docs.push_back(normalize(cleaned));
    // Skips the six letters of the marker word.
    from = at + 6;
  }
  // The loop below indexes both vectors by one counter, so unequal sizes must stop the test first.
  ASSERT_EQ(docs.size(), expected.size()) << out;
  for (size_t i = 0; i < docs.size(); ++i) EXPECT_EQ(docs[i], expected[i]) << combined;
}

// The structure that a converter reads: a heading, both kinds of lists, a link and emphasis.
TEST_F(HTMLWriterTest, StructureReadBackByAConverter) {
  if (!HtmlHaveTool("pandoc")) GTEST_SKIP() << "pandoc is not installed (scripts/setup installs it)";
  THtmlTempDir dir;
  const Integer heading = AddParaStyle([](TParaInfo& p) { p.SetOutlineLevel(2); });
  const Integer bold = AddTextStyle([](TFontInfo& f) { f.SetStyle({fsBold}); });
  const Integer italic = AddTextStyle([](TFontInfo& f) { f.SetStyle({fsItalic}); });
  const Integer link = AddTextStyle([](TFontInfo& f) { f.SetJump(true); });
  v->AddNL(u"Title", 0, heading);
  v->AddNL(u"strong", bold, 0);
  // This run and the next continue the paragraph, so the converter must see strong and emphasised
  // text side by side in one line.
  v->AddNL(u" and ", 0, -1);
  v->AddNL(u"emphasis", italic, -1);
  // The target holds a blank, which is not allowed in an address; the page must carry it as %20.
  v->AddNLTag(u"site", link, 0, u"http://example.com/a b");
  AddMarkerPara(AddList(rvlstDecimal, u"%0:s."), u"one");
  // The second list follows the first with no paragraph between, so the writer has to close the
  // numbered list before opening the bulleted one.
  AddMarkerPara(AddList(rvlstBullet, u"\u00B7"), u"dot");
  const std::string out = RunTool("pandoc -f html -t native " + dir.File("s.html", Page({rvsoUTF8})));
  // Fragments are looked for, not the whole output, so the converter's layout does not matter.
  for (const char* s : {"Header", "2", "Str \"Title\"", "Strong", "Str \"strong\"", "Emph", "Str \"emphasis\"",
                        "\"http://example.com/a%20b\"", "Str \"site\"", "OrderedList", "Str \"one\"", "BulletList",
                        "Str \"dot\""})
    EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
}

}  // namespace
