// Reading RTF through the controls: the reading options, the RTF style sheet as style templates
// (load and insertion), document parameters, progress, the viewer's format detection, an
// editor's insertion as one undo step, and the owners of pictures that the application's handler
// makes items of.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVERVData.h"
#include "RVEdit.h"
#include "RVErrors.h"
#include "RVFontInfo.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"
#include "SysUtils.h"
#include "VazeVeda.h"
#include "engine/editing/FreshLoadCheck.h"
#include "engine/io/PictureItemMakers.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

TRVRTFErrorCode ReadRTF(TRVRTFReaderProperties& props, TCustomRVData& doc, const std::string& rtf,
                        bool insert = false) {
  TMemoryStream ms;
  ms.WriteString(rtf);
  ms.SetPosition(0);
  return props.ReadFromStream(ms, &doc, insert);
}

TEST(RTFImportOptions, SettersAssignAndNegativeNumbers) {
  struct TCounting : TRVRTFReaderProperties {
    using TRVRTFReaderProperties::TRVRTFReaderProperties;
    void OptionsChanged() override { ++Changes; }
    int Changes = 0;
  };
  TCounting a, b;
  EXPECT_TRUE(a.SkipHiddenText());
  EXPECT_TRUE(a.BasePathLinks());
  EXPECT_TRUE(a.ExtractMetafileBitmaps());
  EXPECT_EQ(a.ConvertHighlight(), rtfhlColorTable);
  EXPECT_EQ(a.UnicodeMode(), rvruOnlyUnicode);
  a.SetUnicodeMode(rvruMixed);
  EXPECT_EQ(a.UnicodeMode(), rvruOnlyUnicode);
  a.SetIgnoreTables(true);
  a.SetIgnoreTables(true);
  EXPECT_EQ(a.Changes, 1);
  a.SetTextStyleNo(3);
  EXPECT_THROW(a.SetTextStyleNo(-1), Exception);
  EXPECT_THROW(a.SetParaStyleNo(-2), Exception);
  EXPECT_EQ(a.TextStyleNo(), 3);
  EXPECT_EQ(a.ParaStyleNo(), 0);

  a.SetIgnoreBookmarks(true);
  a.SetBasePathLinks(false);
  a.SetReadDocParameters(true);
  a.SetIgnoreNotes(true);
  a.SetConvertHighlight(rtfhlIgnore);
  a.SetTextStyleMode(rvrsAddIfNeeded);
  b.Assign(&a);
  EXPECT_FALSE(b.IgnoreBookmarks());
  EXPECT_TRUE(b.BasePathLinks());
  EXPECT_FALSE(b.ReadDocParameters());
  EXPECT_TRUE(b.IgnoreNotes());
  EXPECT_TRUE(b.IgnoreTables());
  EXPECT_EQ(b.ConvertHighlight(), rtfhlIgnore);
  EXPECT_EQ(b.TextStyleMode(), rvrsAddIfNeeded);
  EXPECT_EQ(b.TextStyleNo(), 3);
  ASSERT_NE(a.GetRVRTFReaderClass(), nullptr);
  EXPECT_EQ(a.GetRVRTFReaderClass()->ClassName(), u"TRVRTFReader");
}

TEST(RTFImportBuilder, PageBreakInsideParagraphSplitsIt) {
  TRVStyle style;
  TTestFormattedData doc(&style);
  doc.Flags = {rvflRoot};
  TRVRTFReaderProperties props(&doc);
  ASSERT_EQ(ReadRTF(props, doc, "{\\rtf1 a\\page b\\line c\\page\\line d\\par}"), rtf_ec_OK);
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = doc.GetItem(i);
    if (doc.GetItemTextW(i) == u"b" || doc.GetItemTextW(i) == u"d") {
      EXPECT_TRUE(item->PageBreakBefore()) << i;
      EXPECT_FALSE(item->SameAsPrev() || item->BR()) << i;
    }
    EXPECT_EQ(item->ParaNo, doc.GetItem(0)->ParaNo);
  }
}

// A root with its own root properties and events, counting progress reports.
class TProgressEvents : public TRVDataRootEvents {
 public:
  TProgressEvents() : TRVDataRootEvents(nullptr) {}
  bool IsOnProgressAssigned() override { return true; }
  void DoProgress(TRVLongOperation Operation, TRVProgressStage Stage, Byte PercentDone) override {
    EXPECT_EQ(Operation, rvloRTFRead);
    Stages.push_back(Stage);
    EXPECT_LE(PercentDone, 100);
  }
  std::vector<TRVProgressStage> Stages;
};

class TBuilderRoot : public TTestFormattedData {
 public:
  explicit TBuilderRoot(TRVStyle* style) : TTestFormattedData(style) {
    Flags = {rvflRoot};
    RootProps = &Props;
    RootEvents = &Events;
  }
  // The items go while the root properties still exist (the base class clears after they are gone).
  ~TBuilderRoot() override {
    Clear();
    RootProps = nullptr;
    RootEvents = nullptr;
  }
  TRVDocParameters* GetDocParameters(bool AllowCreate) override {
    if (!Params && AllowCreate) Params = std::make_unique<TRVDocParameters>();
    return Params.get();
  }
  TRVDataRootProperties Props{nullptr};
  TProgressEvents Events;
  std::unique_ptr<TRVDocParameters> Params;
};

TEST(RTFImportBuilder, LoadReadsDocumentParametersAndInsertionDoesNot) {
  // Long enough for the reader to report progress.
  std::string rtf =
      "{\\rtf1\\paperw16838\\paperh11906\\margl720\\margr1440\\margt360\\margb2880\\landscape\\ftnrstpg"
      "{\\info{\\title T}{\\author A}}";
  for (int i = 0; i < 3000; ++i) rtf += "text\\par ";
  rtf += "}";
  for (bool insert : {false, true}) {
    TRVStyle style;
    style.SetFootnotePageReset(false);
    TBuilderRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    props.SetReadDocParameters(true);
    ASSERT_EQ(ReadRTF(props, doc, rtf, insert), rtf_ec_OK);
    EXPECT_EQ(props.InsertFlag, insert);
    EXPECT_FALSE(props.EditFlag);
    ASSERT_FALSE(doc.Events.Stages.empty());
    if (insert) {
      EXPECT_EQ(doc.Params, nullptr);
      EXPECT_FALSE(style.FootnotePageReset());
      continue;
    }
    ASSERT_NE(doc.Params, nullptr);
    TRVDocParameters* dp = doc.Params.get();
    EXPECT_EQ(dp->ToTwips(dp->PageWidth()), 16838);
    EXPECT_EQ(dp->ToTwips(dp->PageHeight()), 11906);
    EXPECT_EQ(dp->ToTwips(dp->LeftMargin()), 720);
    EXPECT_EQ(dp->ToTwips(dp->RightMargin()), 1440);
    EXPECT_EQ(dp->ToTwips(dp->TopMargin()), 360);
    EXPECT_EQ(dp->ToTwips(dp->BottomMargin()), 2880);
    EXPECT_EQ(dp->Orientation(), poLandscape);
    EXPECT_EQ(dp->Title(), u"T");
    EXPECT_EQ(dp->Author(), u"A");
    EXPECT_TRUE(style.FootnotePageReset());
    EXPECT_EQ(doc.Events.Stages.front(), rvpstgStarting);
    EXPECT_EQ(doc.Events.Stages.back(), rvpstgEnding);
  }
}

// A style sheet: Normal (0), Heading (1, based on Normal, next Normal) with a linked character
// style (10), Emphasis (11, character), "Default Paragraph Font" (12), a paragraph style based
// on itself (2) and two based on each other (3, 4).
const std::string kStyleSheetRTF =
    "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "{\\stylesheet{\\s0\\ql\\fs24 Normal;}"
    "{\\s1\\sbasedon0\\snext0\\slink10\\qc\\b\\fs32 Heading;}"
    "{\\*\\cs10\\slink1\\b\\fs32 Heading Char;}"
    "{\\*\\cs11\\i\\cf1 Emphasis;}"
    "{\\*\\cs12 Default Paragraph Font;}"
    "{\\s2\\sbasedon2\\qr Loop;}{\\s3\\sbasedon4 Ping;}{\\s4\\sbasedon3 Pong;}}"
    "\\pard\\plain\\s1\\qc\\b\\fs32 Title\\par"
    "\\pard\\plain\\s0 Body {\\cs11\\i\\cf1 stress}\\par}";

struct TTemplatesViewer {
  explicit TTemplatesViewer(TRVStyle* style) {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    V = new RUrozEzad(Form.get());
    V->SetParent(Form.get());
    V->SetBounds(0, 0, 300, 300);
    V->SetStyle(style);
    V->SetUseStyleTemplates(true);
    V->RTFReadProperties()->SetTextStyleMode(rvrsAddIfNeeded);
    V->RTFReadProperties()->SetParaStyleMode(rvrsAddIfNeeded);
  }
  TRVRTFErrorCode Read(const std::string& rtf, bool insert) {
    return ReadRTF(*V->RTFReadProperties(), *V->RVData, rtf, insert);
  }
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
};

TEST(RTFImportTemplates, LoadMakesTemplatesAndReplacesStyles) {
  TRVStyle style;
  for (Integer i = 0; i < 3; ++i) style.TextStyles()->Add()->SetColor(clGreen);
  TTemplatesViewer t(&style);
  int changes = 0;
  t.V->FOnStyleTemplatesChange = [&changes](TObject*) { ++changes; };
  ASSERT_EQ(t.Read(kStyleSheetRTF, false), rtf_ec_OK);
  EXPECT_EQ(changes, 1);
  TRVStyleTemplateCollection* st = style.StyleTemplates();
  TRVStyleTemplate* normal = st->FindItemByName(u"Normal");
  TRVStyleTemplate* heading = st->FindItemByName(u"Heading");
  TRVStyleTemplate* emphasis = st->FindItemByName(u"Emphasis");
  TRVStyleTemplate* loop = st->FindItemByName(u"Loop");
  ASSERT_TRUE(normal && heading && emphasis && loop);
  EXPECT_EQ(st->Count(), 6);  // no template for the linked or the default character style
  EXPECT_EQ(st->FindByName(u"Default Paragraph Font"), -1);
  EXPECT_EQ(st->FindByName(u"Heading Char"), -1);
  EXPECT_EQ(heading->Kind(), rvstkParaText);
  EXPECT_EQ(emphasis->Kind(), rvstkText);
  EXPECT_EQ(heading->ParentId(), normal->Id());
  EXPECT_EQ(heading->NextId(), normal->Id());
  EXPECT_EQ(loop->Parent(), nullptr);
  TRVStyleTemplate* ping = st->FindItemByName(u"Ping");
  TRVStyleTemplate* pong = st->FindItemByName(u"Pong");
  ASSERT_TRUE(ping && pong);
  EXPECT_EQ(ping->Parent(), pong);
  EXPECT_EQ(pong->Parent(), nullptr);
  EXPECT_TRUE(heading->ValidParaProperties().Contains(rvpiAlignment));
  EXPECT_TRUE(emphasis->ValidTextProperties().Contains(rvfiItalic));
  EXPECT_FALSE(emphasis->ValidTextProperties().Contains(rvfiSize));

  // The old text styles are gone; every style of the document links to a template.
  for (Integer i = 0; i < style.TextStyles()->Count(); ++i)
    EXPECT_NE((*style.TextStyles())[i]->Color(), clGreen) << i;
  TCustomRVData& d = *t.V->RVData;
  ASSERT_GE(d.ItemCount(), 3);
  EXPECT_EQ(d.GetItemTextW(0), u"Title");
  EXPECT_EQ((*style.ParaStyles())[d.GetItemPara(0)]->StyleTemplateId(), heading->Id());
  Integer stressed = -1;
  for (Integer i = 0; i < d.ItemCount(); ++i)
    if (d.GetItemTextW(i) == u"stress") stressed = i;
  ASSERT_GE(stressed, 0);
  TFontInfo* ts = (*style.TextStyles())[d.GetItem(stressed)->StyleNo];
  EXPECT_EQ(ts->StyleTemplateId(), emphasis->Id());
  EXPECT_EQ(ts->ParaStyleTemplateId(), normal->Id());
  EXPECT_TRUE(ts->Style().Contains(fsItalic));
}

TEST(RTFImportTemplates, LateStyleSheetLeavesTheLoadedStyles) {
  TRVStyle style;
  TTemplatesViewer t(&style);
  ASSERT_EQ(t.Read("{\\rtf1 {\\b x}\\par{\\stylesheet{\\s0 Normal;}{\\s1 Late;}}{\\i y}\\par}", false), rtf_ec_OK);
  EXPECT_EQ(style.StyleTemplates()->FindByName(u"Late"), -1);
  TCustomRVData& d = *t.V->RVData;
  ASSERT_EQ(d.ItemCount(), 2);
  EXPECT_TRUE((*style.TextStyles())[d.GetItem(0)->StyleNo]->Style().Contains(fsBold));
  EXPECT_TRUE((*style.TextStyles())[d.GetItem(1)->StyleNo]->Style().Contains(fsItalic));
}

// Every item of Data's tree (tables' cells and notes included) has a text and a paragraph style
// of the sheet; returns where the text item Text lies (no document when none holds it).
struct TFoundItem {
  TCustomRVData* Data = nullptr;
  Integer ItemNo = -1;
};
void CheckStylesAndFind(TCustomRVData* Data, TRVStyle& Style, const std::u16string& Text, TFoundItem& Found) {
  const Integer texts = Style.TextStyles()->Count(), paras = Style.ParaStyles()->Count();
  for (Integer i = 0; i < Data->ItemCount(); ++i) {
    TCustomRVItemInfo* item = Data->GetItem(i);
    EXPECT_LT(item->GetActualTextStyleNo(&Style), texts) << i;
    EXPECT_TRUE(item->ParaNo >= 0 && item->ParaNo < paras) << i << " para " << item->ParaNo;
    if (item->StyleNo >= 0 && Data->GetItemTextW(i) == Text) Found = {Data, i};
    if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item)) CheckStylesAndFind(note->Document(), Style, Text, Found);
    std::unique_ptr<TRVStoreSubRVData> store;
    for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
         sub = item->GetSubRVData(store, rvdNext, sub))
      CheckStylesAndFind(sub, Style, Text, Found);
  }
}
TFoundItem CheckStylesAndFind(TCustomVazeVeda& V, TRVStyle& Style, const std::u16string& Text) {
  TFoundItem found;
  CheckStylesAndFind(V.RVData, Style, Text, found);
  return found;
}

// A style sheet that comes after items were placed outside the root's body (the cells of a table
// still open, a header, a note) must not take away or change the styles they were given: each
// keeps a text and a paragraph style of the sheet with the formatting it was read with, on screen,
// in what the exports write and in RVF that loads back. A sheet that comes first still becomes
// the style templates.
TEST(RTFImportTemplates, StyleSheetAfterPlacedItemsKeepsTheirStyles) {
  using namespace std::string_literals;
  struct TLateSheetCase {
    const char* Name;
    std::string RTF;
    const char16_t* Text;
    bool Bold;
    TRVAlignment Alignment;
    bool InHeader;
    // Whether the sheet became the style templates. Table marks in a group that holds no body
    // text act nowhere, so the text read before them still waits when the sheet comes.
    enum { kLeftOut, kRead } Sheet;
  };
  const TLateSheetCase cases[] = {
      {"cell", "{\\rtf1\\trowd\\cellx2000\\intbl\\b q\\cell\\row{\\stylesheet{\\s0 Normal;}}}", u"q", true, rvaLeft,
       false, TLateSheetCase::kLeftOut},
      {"header", "{\\rtf1{\\header\\b q\\par}{\\stylesheet{\\s0 Normal;}}body\\par}", u"q", true, rvaLeft, true,
       TLateSheetCase::kLeftOut},
      {"centred cell, body after",
       "{\\rtf1\\trowd\\cellx2000\\intbl\\qc\\b q\\cell\\row{\\stylesheet{\\s0 Normal;}}\\pard after\\par}", u"q", true,
       rvaCenter, false, TLateSheetCase::kLeftOut},
      {"note in a cell",
       "{\\rtf1\\trowd\\cellx2000\\intbl a{\\footnote\\pard\\qr\\b q\\par}\\cell\\row{\\stylesheet{\\s0 Normal;}}}",
       u"q", true, rvaRight, false, TLateSheetCase::kLeftOut},
      {"table marks in the sheet", "\\b q{\\stylesheet\\intbl\\cell{\\s0 Normal;}}", u"q", true, rvaLeft, false,
       TLateSheetCase::kRead},
      {"table marks in the information group", "{\\rtf1 \\b q{\\info\\intbl\\cell}{\\stylesheet{\\s0 Normal;}}}",
       u"q", true, rvaLeft, false, TLateSheetCase::kRead},
      {"zero byte in an open table", "{\\rtf1\\trowd\\cellx2000\\intbl\\b t{\0\\stylesheet{\\s0 Normal;}}}"s, u"t",
       true, rvaLeft, false, TLateSheetCase::kLeftOut},
      {"zero byte after a table mark", "\\qc\\b t\\intbl{\0\\stylesheet}"s, u"t", true, rvaCenter, false,
       TLateSheetCase::kLeftOut},
      {"sheet first", "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\b Head;}}{\\header\\pard\\s1\\qc\\b q\\par}body\\par}",
       u"q", true, rvaCenter, true, TLateSheetCase::kRead},
  };
  for (const TLateSheetCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVStyle style;
    TTemplatesViewer v(&style), h(&style);
    v.V->SetHeader(h.V->RVData, rvhftNormal);
    TMemoryStream in;
    in.WriteString(c.RTF);
    in.SetPosition(0);
    ASSERT_TRUE(v.V->LoadRTFFromStream(in));
    const bool sheetRead = style.StyleTemplates()->FindByName(u"Normal") >= 0;
    EXPECT_EQ(sheetRead, c.Sheet == TLateSheetCase::kRead);
    TCustomVazeVeda* holder = c.InHeader ? static_cast<TCustomVazeVeda*>(h.V) : v.V;
    const TFoundItem other = CheckStylesAndFind(c.InHeader ? *v.V : *h.V, style, c.Text);
    EXPECT_EQ(other.Data, nullptr);
    const TFoundItem at = CheckStylesAndFind(*holder, style, c.Text);
    ASSERT_NE(at.Data, nullptr);
    const TFontInfo* text = (*style.TextStyles())[at.Data->GetItem(at.ItemNo)->StyleNo];
    EXPECT_EQ(text->Style().Contains(fsBold), c.Bold);
    EXPECT_EQ((*style.ParaStyles())[at.Data->GetItemPara(at.ItemNo)]->Alignment(), c.Alignment);
    if (const TRVStyleTemplate* head = style.StyleTemplates()->FindItemByName(u"Head")) {
      EXPECT_EQ(text->ParaStyleTemplateId(), head->Id());
    }

    // What the exports write: the RTF read back by a viewer without templates, the HTML's tags.
    TMemoryStream rtf;
    ASSERT_TRUE(holder->SaveRTFToStream(rtf, false));
    rtf.SetPosition(0);
    TRVStyle backStyle;
    TTemplatesViewer back(&backStyle);
    back.V->SetUseStyleTemplates(false);
    ASSERT_TRUE(back.V->LoadRTFFromStream(rtf));
    const TFoundItem readBack = CheckStylesAndFind(*back.V, backStyle, c.Text);
    ASSERT_NE(readBack.Data, nullptr);
    EXPECT_EQ((*backStyle.TextStyles())[readBack.Data->GetItem(readBack.ItemNo)->StyleNo]->Style().Contains(fsBold),
              c.Bold);
    EXPECT_EQ((*backStyle.ParaStyles())[readBack.Data->GetItemPara(readBack.ItemNo)]->Alignment(), c.Alignment);
    TRVMemoryStream html;
    ASSERT_TRUE(holder->SaveHTMLToStream(html, u"", u"T", u"", {}));
    // The text is bold where more bold tags than their ends come before it.
    const std::string page = html.Bytes();
    const size_t textAt = page.find(">" + UnicodeToUTF8(c.Text) + "<");
    ASSERT_NE(textAt, std::string::npos) << page;
    auto countBefore = [&](const std::string& tag) {
      size_t n = 0;
      for (size_t i = page.find(tag); i < textAt; i = page.find(tag, i + 1)) ++n;
      return n;
    };
    EXPECT_EQ(countBefore("<b>") > countBefore("</b>"), c.Bold) << page;

    // The RVF of each document loads back into its own viewer.
    for (TTemplatesViewer* x : {&v, &h}) {
      TMemoryStream rvf;
      ASSERT_TRUE(x->V->SaveRVFToStream(rvf, false));
      rvf.SetPosition(0);
      EXPECT_TRUE(x->V->LoadRVFFromStream(rvf));
    }
    v.V->SetHeader(nullptr, rvhftNormal);
  }
}

TEST(RTFImportTemplates, InsertionMergesByNameOnceAndLeavesStyles) {
  TRVStyle style;
  TTemplatesViewer t(&style);
  TRVStyleTemplate* own = style.StyleTemplates()->Add();
  own->SetName(u"Heading");
  own->ParaStyle()->SetAlignment(rvaRight);
  t.V->AddNL(u"x", 0, 0);
  const Integer textStyles = style.TextStyles()->Count();
  ASSERT_EQ(t.Read(kStyleSheetRTF, true), rtf_ec_OK);
  TRVStyleTemplateCollection* st = style.StyleTemplates();
  EXPECT_NE(st->FindByName(u"Emphasis"), -1);
  EXPECT_EQ(st->FindItemByName(u"Heading"), own);
  EXPECT_EQ(own->ParaStyle()->Alignment(), rvaRight);
  EXPECT_GE(style.TextStyles()->Count(), textStyles);
  EXPECT_EQ(t.V->RVData->GetItemTextW(0), u"x");

  // A second style sheet in one insertion is refused.
  const std::string twice = "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\stylesheet{\\s0 Normal;}} y\\par}";
  EXPECT_EQ(t.Read(twice, true), rtf_ec_Exception);
}

TEST(RTFImportTemplates, InsertedParagraphsFollowTheInsertMode) {
  for (TRVStyleTemplateInsertMode mode : {rvstimUseTargetFormatting, rvstimUseSourceFormatting}) {
    TRVStyle style;
    TTemplatesViewer t(&style);
    t.V->SetStyleTemplateInsertMode(mode);
    TRVStyleTemplate* own = style.StyleTemplates()->Add();
    own->SetName(u"Heading");
    own->SetKind(rvstkPara);
    own->ParaStyle()->SetAlignment(rvaRight);
    own->SetValidParaProperties({rvpiAlignment});
    t.V->AddNL(u"x", 0, 0);
    ASSERT_EQ(t.Read(kStyleSheetRTF, true), rtf_ec_OK);
    TCustomRVData& d = *t.V->RVData;
    Integer title = -1;
    for (Integer i = 0; i < d.ItemCount(); ++i)
      if (d.GetItemTextW(i) == u"Title") title = i;
    ASSERT_GE(title, 0);
    TParaInfo* p = (*style.ParaStyles())[d.GetItemPara(title)];
    EXPECT_EQ(p->StyleTemplateId(), own->Id()) << mode;
    // The target's template decides, or the file's own formatting stays.
    EXPECT_EQ(p->Alignment(), mode == rvstimUseTargetFormatting ? rvaRight : rvaCenter) << mode;
  }
}

TEST(RTFImportTemplates, HeaderWithOtherTemplatesIsRefused) {
  TRVStyle style, other;
  TTemplatesViewer t(&style);
  TTemplatesViewer header(&other);
  t.V->SetHeader(header.V->RVData, rvhftNormal);
  EXPECT_EQ(t.Read("{\\rtf1 x\\par}", false), rtf_ec_Exception);
  // The same style sheet, but the header does not use its templates.
  TTemplatesViewer sameSheet(&style);
  sameSheet.V->SetUseStyleTemplates(false);
  t.V->SetHeader(sameSheet.V->RVData, rvhftNormal);
  EXPECT_EQ(t.Read("{\\rtf1 x\\par}", false), rtf_ec_Exception);
  sameSheet.V->SetUseStyleTemplates(true);
  EXPECT_EQ(t.Read("{\\rtf1 x\\par}", false), rtf_ec_OK);
  t.V->SetHeader(header.V->RVData, rvhftNormal);
  // Without templates on either side the header is accepted (and cleared).
  t.V->SetUseStyleTemplates(false);
  header.V->SetUseStyleTemplates(false);
  header.V->AddNL(u"old", 0, 0);
  EXPECT_EQ(t.Read("{\\rtf1 x\\par}", false), rtf_ec_OK);
  EXPECT_EQ(header.V->RVData->ItemCount(), 0);
}

// The reading properties give the root the documents that a load reads headers and footers into,
// and tell which document takes which kind of the file's headers and footers.
TEST(RTFImportHeadersFooters, ReadingPropertiesSetAndFindTheDocuments) {
  TRVStyle style;
  TTemplatesViewer t(&style), header(&style), footer(&style);
  for (TTemplatesViewer* v : {&t, &header, &footer}) v->V->SetUseStyleTemplates(false);
  TRVRTFReaderProperties* props = t.V->RTFReadProperties();
  props->SetHeader(header.V->RVData, rvhftNormal);
  props->SetFooter(footer.V->RVData, rvhftFirstPage);
  EXPECT_EQ(props->GetHFRVData(rtf_hf_Header), header.V->RVData);
  EXPECT_EQ(props->GetHFRVData(rtf_hf_FooterF), footer.V->RVData);
  for (TRVRTFHeaderFooterType other : {rtf_hf_MainText, rtf_hf_Footer, rtf_hf_HeaderL, rtf_hf_FooterL, rtf_hf_HeaderF})
    EXPECT_EQ(props->GetHFRVData(other), nullptr) << other;
  EXPECT_EQ(t.V->RVData->GetRootProperties()->GetHeaderFooter(rvfhftNormalHeader), header.V->RVData);

  const std::string rtf = "{\\rtf1{\\header head\\par}{\\footerf foot\\par}{\\footer other\\par}body\\par}";
  ASSERT_EQ(t.Read(rtf, false), rtf_ec_OK);
  ASSERT_EQ(header.V->RVData->ItemCount(), 1);
  EXPECT_EQ(header.V->RVData->GetItemTextW(0), u"head");
  ASSERT_EQ(footer.V->RVData->ItemCount(), 1);
  EXPECT_EQ(footer.V->RVData->GetItemTextW(0), u"foot");
  ASSERT_EQ(t.V->RVData->ItemCount(), 1);
  EXPECT_EQ(t.V->RVData->GetItemTextW(0), u"body");

  // Taken away, the kind is skipped by the next load.
  props->SetHeader(nullptr, rvhftNormal);
  props->SetFooter(nullptr, rvhftFirstPage);
  EXPECT_EQ(props->GetHFRVData(rtf_hf_Header), nullptr);
  t.V->Clear();
  ASSERT_EQ(t.Read(rtf, false), rtf_ec_OK);
  EXPECT_EQ(header.V->RVData->GetItemTextW(0), u"head");
  ASSERT_EQ(t.V->RVData->ItemCount(), 1);
  // A header that ends inside a row of its table keeps the table and the row's text; the main
  // text goes on in the main document.
  props->SetHeader(header.V->RVData, rvhftNormal);
  t.V->Clear();
  const std::string openRow = "{\\rtf1{\\header \\pard\\intbl\\trowd\\cellx1000 h\\cell\\row\\intbl y}body\\par}";
  ASSERT_EQ(t.Read(openRow, false), rtf_ec_OK);
  ASSERT_EQ(header.V->RVData->ItemCount(), 2);
  EXPECT_EQ(header.V->RVData->GetItem(0)->StyleNo, -60);
  EXPECT_EQ(header.V->RVData->GetItemTextW(1), u"y");
  ASSERT_EQ(t.V->RVData->ItemCount(), 1);
  EXPECT_EQ(t.V->RVData->GetItemTextW(0), u"body");
  props->SetHeader(nullptr, rvhftNormal);
  // Properties of no document have no root to give documents to.
  TRVRTFReaderProperties loose;
  loose.SetHeader(header.V->RVData, rvhftNormal);
  EXPECT_EQ(loose.GetHFRVData(rtf_hf_Header), nullptr);
}

TEST(RTFImportEntry, LoadFromStreamDetectsRTFAndBasePathIsForTheReadOnly) {
  TRVStyle style;
  TTemplatesViewer t(&style);
  t.V->SetUseStyleTemplates(false);
  TMemoryStream ms;
  ms.WriteString("{\\rtf1 hello\\par}");
  ms.SetPosition(0);
  bool unicode = false;
  TRVLoadFormat format = rvlfOther;
  ASSERT_TRUE(t.V->LoadFromStreamEx(ms, rvynaAuto, {rvlfText, rvlfRTF, rvlfRVF}, true, unicode, format));
  EXPECT_EQ(format, rvlfRTF);
  EXPECT_EQ(t.V->RVData->GetItemTextW(0), u"hello");

  const std::string file =
      (std::filesystem::temp_directory_path() / ("rtf-import-" + std::to_string(getpid()) + ".rtf")).string();
  {
    TFileStream f(UTF8ToUnicode(file), fmCreate);
    f.WriteString("{\\rtf1 file\\par}");
  }
  t.V->Clear();
  EXPECT_TRUE(t.V->LoadRTF(UTF8ToUnicode(file)));
  EXPECT_EQ(t.V->RTFReadProperties()->BasePath, u"");
  std::filesystem::remove(file);
}

class RTFImportEditorTest : public ::testing::Test {
 protected:
  RTFImportEditorTest() {
    E.SetStyle(&Style);
    E.SetBounds(0, 0, 300, 400);
    E.SetVScrollVisible(false);
    E.RTFReadProperties()->SetTextStyleMode(rvrsAddIfNeeded);
    E.RTFReadProperties()->SetParaStyleMode(rvrsAddIfNeeded);
    E.AddNL(u"one", 0, 0);
    E.AddNL(u"two", 0, 0);
    E.Format();
    E.SetSelectionBounds(0, 2, 0, 2);
  }
  bool Insert(const std::string& rtf) {
    TMemoryStream ms;
    ms.WriteString(rtf);
    ms.SetPosition(0);
    return E.InsertRTFFromStreamEd(ms);
  }
  TRVStyle Style;
  RUrozEzadEdit E{nullptr};
};

TEST_F(RTFImportEditorTest, InsertionIsOneUndoStep) {
  const std::string before = FreshLoadSavedBytes(E);
  ASSERT_TRUE(Insert("{\\rtf1 {\\b A}\\par B\\par}"));
  EXPECT_TRUE(E.RTFReadProperties()->EditFlag);
  const std::string after = FreshLoadSavedBytes(E);
  EXPECT_NE(after, before);
  E.Undo();
  EXPECT_EQ(FreshLoadSavedBytes(E), before);
  E.Redo();
  EXPECT_EQ(FreshLoadSavedBytes(E), after);
}

// A damaged stream's read places what it read before the damage (text, tables, notes); an
// insertion takes all of it back.
TEST_F(RTFImportEditorTest, FailingStreamLeavesDocumentUnchanged) {
  const std::string before = FreshLoadSavedBytes(E);
  for (const char* rtf : {"{abc", "{\\rtf1\\intbl a\\cell\\row\\intbl b{\\footnote n",
                          "{\\rtf1 a\\par\\intbl b\\cell\\row c\\'zz}"}) {
    EXPECT_FALSE(Insert(rtf)) << rtf;
    EXPECT_EQ(FreshLoadSavedBytes(E), before) << rtf;
  }
  E.Undo();
  EXPECT_EQ(FreshLoadSavedBytes(E), before);
}

// The checkpoints of the items in order, and what is wrong with the document's chain of them
// (linked from the first to the last in item order, each counted once).
std::string CheckpointsOf(TCustomRVData& D, std::string* Fault) {
  std::string names;
  std::vector<TRVCPInfo*> held;
  for (Integer i = 0; i < D.ItemCount(); ++i)
    if (TRVCPInfo* cp = D.GetItem(i)->Checkpoint()) {
      held.push_back(cp);
      names += (names.empty() ? "" : ",") + UTF8Encode(cp->Name);
    }
  std::vector<TRVCPInfo*> linked;
  for (TRVCPInfo* cp = D.FirstCP; cp && linked.size() <= held.size(); cp = cp->Next) {
    if (cp->Prev != (linked.empty() ? nullptr : linked.back())) *Fault += "a Prev link is wrong; ";
    linked.push_back(cp);
  }
  if (linked != held) *Fault += "the chain is not the items' checkpoints; ";
  if (D.LastCP != (held.empty() ? nullptr : held.back())) *Fault += "LastCP is not the last; ";
  if (D.CPCount != Integer(held.size()) + (D.NotAddedCP ? 1 : 0)) *Fault += "CPCount is wrong; ";
  return names;
}

// RTF bookmarks pasted into an editor become checkpoints of the insertion's step: linked and
// counted once, in item order, and taken back by Undo; the caret's item keeps its own.
TEST_F(RTFImportEditorTest, PastedBookmarksJoinTheDocumentsCheckpointsInOneStep) {
  const std::string two = "{\\rtf1 {\\*\\bkmkstart a}{\\*\\bkmkend a}A\\par b\\par {\\*\\bkmkstart c}C\\par}";
  struct TCase {
    const char* Name;
    std::string RTF;
    Integer From, FromOffs, To, ToOffs;
    bool OwnCheckpoint;
    const char* Expected;
  } cases[] = {
      {"two at the caret", two, 0, 2, 0, 2, false, "a,c"},
      {"two over a selection", two, 0, 1, 1, 2, false, "a,c"},
      {"two at the document's end", two, 1, 3, 1, 3, false, "a,c"},
      {"one after the first item", "{\\rtf1 A\\par {\\*\\bkmkstart b}B\\par C\\par}", 0, 2, 0, 2, false, "b"},
      {"the caret's item has one", two, 0, 2, 0, 2, true, "own,a,c"},
      {"a checkpoint after the caret", two, 0, 0, 0, 0, true, "a,c,own"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    E.Clear();
    E.AddNL(u"one", 0, 0);
    E.AddNL(u"two", 0, 0);
    if (c.OwnCheckpoint) E.RVData->SetCheckpointInfo(0, TRVTag(), u"own", false);
    E.Format();
    E.SetSelectionBounds(c.From, c.FromOffs, c.To, c.ToOffs);
    auto* data = static_cast<TRVEditRVData*>(E.RVData);
    data->UndoList->Clear();
    const std::string before = FreshLoadSavedBytes(E);
    ASSERT_TRUE(Insert(c.RTF));
    std::string fault;
    EXPECT_EQ(CheckpointsOf(*E.RVData, &fault), c.Expected);
    EXPECT_EQ(fault, "");
    EXPECT_EQ(data->UndoList->Count(), 1);
    const std::string after = FreshLoadSavedBytes(E);
    E.Undo();
    EXPECT_EQ(FreshLoadSavedBytes(E), before);
    fault.clear();
    CheckpointsOf(*E.RVData, &fault);
    EXPECT_EQ(fault, "") << "after Undo";
    E.Redo();
    EXPECT_EQ(FreshLoadSavedBytes(E), after);
    fault.clear();
    EXPECT_EQ(CheckpointsOf(*E.RVData, &fault), c.Expected);
    EXPECT_EQ(fault, "") << "after Redo";
  }
}

// A list paragraph pasted into text: its marker cannot start a paragraph there and is dropped;
// the rest goes in, in one undo step.
TEST_F(RTFImportEditorTest, AListParagraphPastedIntoTextGoesInWithoutItsMarker) {
  const std::string before = FreshLoadSavedBytes(E);
  ASSERT_TRUE(Insert(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
      "\\levelstartat1\\fi-360\\li720{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
      "\\pard\\ls1\\fi-360\\li720 a\\par\\pard b}"));
  std::string items;
  for (Integer i = 0; i < E.RVData->ItemCount(); ++i) {
    TCustomRVItemInfo* item = E.RVData->GetItem(i);
    items += std::string(i == 0 ? "" : item->SameAsPrev() ? "|" : "/") +
             (item->StyleNo >= 0 ? UTF8Encode(E.RVData->GetItemTextW(i)) : "#");
  }
  EXPECT_EQ(items, "o|a/b|ne/two");
  E.Undo();
  EXPECT_EQ(FreshLoadSavedBytes(E), before);
}

TEST_F(RTFImportEditorTest, ListsNotesAndLinksGoInAsOneUndoStepWithoutTheHeader) {
  RVEnsureGuiApplication();
  RUrozEzad header(nullptr);
  header.SetStyle(&Style);
  header.AddNL(u"old header", 0, 0);
  TRVDataRootProperties* root = E.RVData->GetRootProperties();
  root->SetHeader(header.RVData, rvhftNormal);
  const std::string before = FreshLoadSavedBytes(E);
  ASSERT_TRUE(Insert(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
      "\\fi-360\\li720{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid1}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}{\\header new header}"
      "p\\par\\pard\\ls1\\fi-360\\li720 a\\par\\pard\\ls1\\fi-360\\li720 b\\par"
      "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\fi-360\\li720 c\\par"
      "\\pard x{\\field{\\*\\fldinst HYPERLINK \"http://a.b/\"}{\\fldrslt link}} n{\\super\\chftn}"
      "{\\footnote\\pard{\\super\\chftn} note}\\par}"));
  Integer markers = 0;
  TRVFootnoteItemInfo* note = nullptr;
  std::u16string text;
  for (Integer i = 0; i < E.RVData->ItemCount(); ++i) {
    TCustomRVItemInfo* item = E.RVData->GetItem(i);
    if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(item)) {
      ++markers;
      EXPECT_GE(m->ListNo, 0);
    }
    if (auto* n = dynamic_cast<TRVFootnoteItemInfo*>(item)) note = n;
    if (item->StyleNo >= 0) text += E.RVData->GetItemTextW(i);
  }
  EXPECT_EQ(markers, 3);
  ASSERT_NE(note, nullptr);
  ASSERT_EQ(note->Document()->ItemCount(), 2);
  EXPECT_EQ(note->Document()->GetItemTextW(1), u" note");
  EXPECT_NE(text.find(u"link"), std::u16string::npos);
  EXPECT_EQ(text.find(u"new header"), std::u16string::npos);
  ASSERT_EQ(header.RVData->ItemCount(), 1);
  EXPECT_EQ(header.RVData->GetItemTextW(0), u"old header");
  const std::string after = FreshLoadSavedBytes(E);
  E.Undo();
  EXPECT_EQ(FreshLoadSavedBytes(E), before);
  E.Redo();
  EXPECT_EQ(FreshLoadSavedBytes(E), after);
  root->SetHeader(nullptr, rvhftNormal);
}

// The pictures of a read made into items by the application's handler: every graphic has one
// owner at a time, the read until the handler returns, then the handler's item if it holds the
// graphic (inserted or not); a graphic the handler asks to free is freed unless the item shows it,
// and so is one it makes no item of. Included files (the root's picture importer gives counted
// bitmaps), placeholders (the importer's bitmap marked invalid), a file read by the reader and
// embedded pictures (the address sanitizer's checks count those), refused by the caret's
// read-only paragraph, by a failing handler or by a failing hyperlink event.
TEST_F(RTFImportEditorTest, PicturesMadeByTheApplicationHaveOneOwner) {
  enum TKind { Included, Placeholder, File, Embedded };
  struct TCase {
    const char* Name;
    TKind Kind;
    TPictureItemAnswer Answer;
    bool ReadOnly, InLink;
    bool Inserted;
    const char* Items;
    int Live;  // counted bitmaps alive after the read
  } cases[] = {
      {"included, its item refused", Included, piaItemOfIt, true, false, false, "one/two", 0},
      {"placeholder, its item refused", Placeholder, piaItemOfIt, true, false, false, "one/two", 0},
      {"included file, its item refused", File, piaItemOfIt, true, false, false, "one/two", 0},
      {"embedded, its item refused", Embedded, piaItemOfIt, true, false, false, "one/two", 0},
      {"included, its item inserted", Included, piaItemOfIt, false, false, true, "o|#|b/ne/two", 1},
      // The item shows the graphic: asked to free it all the same, the read leaves it to the item.
      {"included, its item and free", Included, piaItemOfItAndFree, false, false, true, "o|#|b/ne/two", 1},
      {"embedded, its item and free", Embedded, piaItemOfItAndFree, false, false, true, "o|#|b/ne/two", 0},
      {"included, an item of a copy", Included, piaCopyAndFree, false, false, true, "o|#|b/ne/two", 0},
      {"placeholder, an item of a copy", Placeholder, piaCopyAndFree, false, false, true, "o|#|b/ne/two", 0},
      {"embedded, an item of a copy", Embedded, piaCopyAndFree, false, false, true, "o|#|b/ne/two", 0},
      {"included, no item", Included, piaNoItem, false, false, true, "o|b/ne/two", 0},
      {"embedded, no item", Embedded, piaNoItem, false, false, true, "o|b/ne/two", 0},
      {"included, no item but free", Included, piaNoItemAndFree, false, false, true, "o|b/ne/two", 0},
      {"embedded, no item but free", Embedded, piaNoItemAndFree, false, false, true, "o|b/ne/two", 0},
      {"included, the handler fails", Included, piaFails, false, false, false, "one/two", 0},
      {"embedded, the handler fails", Embedded, piaFails, false, false, false, "one/two", 0},
      {"included in a link that fails", Included, piaItemOfIt, false, true, false, "one/two", 0},
      {"placeholder in a link that fails", Placeholder, piaItemOfIt, false, true, false, "one/two", 0},
      {"embedded in a link that fails", Embedded, piaItemOfIt, false, true, false, "one/two", 0},
  };
  const std::string dib2x2 =
      "28000000020000000200000001001800000000000000000000000000000000000000000000000000"
      "ff000000ff0000000000ffffffff0000";
  TParaInfo* readOnly = Style.ParaStyles()->Add();
  readOnly->SetOptions(TRVParaOptions{rvpaoReadOnly});
  const Integer readOnlyNo = Style.ParaStyles()->Count() - 1;
  TRVRTFReaderProperties& props = *E.RTFReadProperties();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    E.Clear();
    E.AddNL(u"one", 0, c.ReadOnly ? readOnlyNo : 0);
    E.AddNL(u"two", 0, 0);
    E.Format();
    E.SetSelectionBounds(0, 2, 0, 2);
    E.FOnImportPicture = [&](TObject*, const UnicodeString&, Integer, Integer, TGraphic*& Graphic) {
      Graphic = new TCountedBitmap;
      E.CurPictureInvalid = c.Kind == Placeholder;
    };
    if (c.InLink)
      E.FOnReadHyperlink = [](TObject*, const UnicodeString&, const UnicodeString&, TRVLoadFormat, Integer&, TRVTag&,
                              TRVUnicodeString&) { throw Exception(u"no links here"); };
    else
      E.FOnReadHyperlink = nullptr;
    int offered = 0;
    props.OnCustomImageItem = [&offered, maker = RVPictureItemMaker(c.Answer)](
                                  TCustomRVData* Data, TGraphic* Graphic, bool Link, TCustomRVItemInfo*& Item,
                                  bool& FreeGraphic, TRVRTFPicture* Picture, const UnicodeString& FileName,
                                  TRVUnicodeString& Name) {
      ++offered;
      maker(Data, Graphic, Link, Item, FreeGraphic, Picture, FileName, Name);
    };
    std::string picture;
    switch (c.Kind) {
      case Included: picture = "{\\field{\\*\\fldinst INCLUDEPICTURE \"counted.bmp\"}{\\fldrslt}}"; break;
      case Placeholder: picture = "{\\field{\\*\\fldinst INCLUDEPICTURE \"missing.png\"}{\\fldrslt}}"; break;
      case File:
        E.FOnImportPicture = nullptr;
        picture = "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + std::string(TEST_DATA_DIR) +
                  "/pictures/bitmap1.bmp\"}{\\fldrslt}}";
        break;
      case Embedded: picture = "{\\pict\\dibitmap0 " + dib2x2 + "}"; break;
    }
    if (c.InLink) picture = "{\\field{\\*\\fldinst HYPERLINK \"http://a.b/\"}{\\fldrslt " + picture + "}}";
    EXPECT_EQ(Insert("{\\rtf1" + picture + "b\\par}"), c.Inserted);
    EXPECT_EQ(offered, 1);
    std::string items;
    for (Integer i = 0; i < E.RVData->ItemCount(); ++i) {
      TCustomRVItemInfo* item = E.RVData->GetItem(i);
      items += std::string(i == 0 ? "" : item->SameAsPrev() ? "|" : "/") +
               (item->StyleNo >= 0 ? UTF8Encode(E.RVData->GetItemTextW(i)) : "#");
    }
    EXPECT_EQ(items, c.Items);
    EXPECT_EQ(TCountedBitmap::Live, c.Live);
    E.Clear();
    EXPECT_EQ(TCountedBitmap::Live, 0);
  }
  props.OnCustomImageItem = nullptr;
  E.FOnImportPicture = nullptr;
  E.FOnReadHyperlink = nullptr;
}

}  // namespace
