// The tables of an RTF export: the font table with its lower-cased lookup, the colour list, the
// style-sheet map, the tables a document builds from its style sheet, templates, lists, items,
// headers and footers in export order, the font and colour tables as written, and the character
// formatting of list-marker fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes.h"
#include "GrowthCheck.h"
#include "Graphics.h"
#include "RVClasses.h"
#include "RVFontInfo.h"
#include "RVLabelItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRTFTables.h"
#include "RVStyleTemplate.h"
#include "engine/foundation/RTFTestTables.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

std::string FontTableOf(TCustomRVRTFTables* tables, bool duplicateUnicode = true) {
  TMemoryStream ms;
  RVWriteRTFFontTable(ms, tables, duplicateUnicode);
  return ms.Bytes();
}

std::string ColorTableOf(TCustomRVRTFTables* tables) {
  TMemoryStream ms;
  RVWriteRTFColorTable(ms, tables);
  return ms.Bytes();
}

std::vector<TColor> ColorsOf(const TRVRTFTables& tables) {
  std::vector<TColor> r;
  for (Integer i = 0; i < tables.ColorList()->Count(); ++i) r.push_back(static_cast<TColor>(tables.ColorList()->Get(i)));
  return r;
}

TEST(RTFFontTable, NamesMatchLowerCasedWithinOneCharset) {
  TRVRTFFontTable table;
  EXPECT_EQ(table.AddUnique(u"Arial", 0), 0);
  EXPECT_EQ(table.AddUnique(u"ARIAL", 0), 0);
  EXPECT_EQ(table.AddUnique(u"Times New Roman", 204), 1);
  EXPECT_EQ(table.AddUnique(u"times new roman", 0), 2);
  EXPECT_EQ(table.Count(), 3);
  // Lower-casing is Unicode's, not ASCII's.
  EXPECT_EQ(table.AddUnique(u"\u00C9cole", 1), 3);
  EXPECT_EQ(table.Find(u"\u00E9COLE", 1), 3);
  EXPECT_EQ(table.Find(u"Arial", 204), -1);
  // Replacing and deleting entries: the lookup follows.
  auto* item = new TRVRTFFontTableItem;
  item->FontName = u"Courier New";
  item->Charset = 0;
  table.Put(0, item);
  EXPECT_EQ(table.Find(u"arial", 0), -1);
  EXPECT_EQ(table.Find(u"courier new", 0), 0);
  table.Delete(0);
  EXPECT_EQ(table.Find(u"Times New Roman", 204), 0);
  EXPECT_EQ(table.AddUnique(u"Arial", 0), 3);
  table.Clear();
  EXPECT_EQ(table.Find(u"Arial", 0), -1);
  EXPECT_EQ(table.AddUnique(u"Arial", 0), 0);
}

TEST(RTFFontTable, FillingStaysLinearForThousandsOfFonts) {
  // A style sheet of thousands of styles asks the table once per style.
  const double ratio = GrowthRatio(
      [](int n) {
        TRVRTFTables tables;
        TFontInfo style(nullptr);
        return SecondsOf([&] {
          for (int i = 0; i < n; ++i) {
            style.SetFontName(u"Font " + IntToStr(i % (n / 2)));
            tables.AddFontFromStyle(&style);
            tables.GetFontStyleIndex(&style);
          }
        });
      },
      2000);
  RecordProperty("GrowthRatio", std::to_string(ratio));
  EXPECT_LT(ratio, 30.0);
}

TEST(RTFTables, ColoursStyleSheetMapAndTemplateFonts) {
  TRVRTFTables tables;
  tables.AddColor(clWindowText);
  tables.AddColor(clRed);
  tables.AddColor(clNone);
  tables.AddColor(clRed);
  EXPECT_EQ(ColorsOf(tables), (std::vector<TColor>{clWindowText, clRed}));
  EXPECT_EQ(tables.GetColorIndex(clRed), 1);
  EXPECT_EQ(tables.GetColorIndex(clBlue), -1);
  EXPECT_EQ(tables.GetColorIndex(clNone), -1);
  EXPECT_EQ(tables.GetColorIndex(clBlue), -1);  // asking adds nothing
  tables.ClearColors();
  EXPECT_EQ(tables.GetColorIndex(clRed), -1);

  // Templates: a root template without font name or charset stands for the default font.
  TFontInfo style(nullptr);
  style.SetFontName(u"Courier New");
  style.SetCharset(204);
  EXPECT_EQ(tables.AddFontFromStyleEx(&style, {}, true), 0);
  EXPECT_EQ(tables.FontTable()->Get(0)->FontName, u"Arial");
  EXPECT_EQ(tables.FontTable()->Get(0)->Charset, 1);
  EXPECT_EQ(tables.AddFontFromStyleEx(&style, {}, false), -1);
  EXPECT_EQ(tables.AddFontFromStyleEx(&style, {rvfiCharset}, false), 1);  // Arial, 204
  EXPECT_EQ(tables.AddFontFromStyleEx(&style, {rvfiFontName}, false), 2);  // Courier New, 1
  EXPECT_EQ(tables.AddFontFromStyleEx(&style, {rvfiFontName, rvfiCharset}, false), 3);
  EXPECT_EQ(tables.GetFontStyleIndex(&style), 3);
  EXPECT_EQ(tables.FontTable()->Count(), 4);

  // The style-sheet map: the second of two equal entries is the linked character style.
  for (Integer v : {-1, 0, 1, 1, 2}) tables.AddStyleSheetMap(v);
  EXPECT_EQ(tables.GetStyleSheetIndex(1, false), 2);
  EXPECT_EQ(tables.GetStyleSheetIndex(1, true), 3);
  EXPECT_EQ(tables.GetStyleSheetIndex(2, true), 4);
  EXPECT_EQ(tables.GetStyleSheetIndex(-1, false), 0);
  EXPECT_EQ(tables.GetStyleSheetIndex(7, true), -1);
  tables.ClearStyleSheetMap();
  EXPECT_EQ(tables.GetStyleSheetIndex(1, false), -1);
}

TEST(RTFTables, FontAndColourTablesAsWritten) {
  TRVRTFTables tables;
  tables.FontTable()->AddUnique(u"Arial", 1);
  tables.FontTable()->AddUnique(u"Times New Roman", 204);
  EXPECT_EQ(FontTableOf(&tables), "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil\\fcharset204 Times New Roman;}}");
  // Names go through the encoder: braces, backslashes and letters outside ASCII cannot break
  // the table.
  tables.ClearFonts();
  tables.FontTable()->AddUnique(u"A{b}\\c \u00E9\u4E2D", 0);
  EXPECT_EQ(FontTableOf(&tables), "{\\fonttbl{\\f0\\fnil\\fcharset0 A\\{b\\}\\\\c \\u233 \\'e9\\u20013 ?;}}");
  EXPECT_EQ(FontTableOf(&tables, false), "{\\fonttbl{\\f0\\fnil\\fcharset0 A\\{b\\}\\\\c \\uc1\\u233 \\'e9\\u20013 ?\\uc0 ;}}");

  tables.AddColor(clWindowText);
  EXPECT_EQ(ColorTableOf(&tables), "{\\colortbl;}");
  tables.AddColor(TColor(0x123456));
  tables.AddColor(clBtnFace);
  const Cardinal face = ColorToRGB(clBtnFace);
  EXPECT_EQ(ColorTableOf(&tables), "{\\colortbl;\\red86\\green52\\blue18;\\red" + std::to_string(face & 0xFF) +
                                       "\\green" + std::to_string((face >> 8) & 0xFF) + "\\blue" +
                                       std::to_string((face >> 16) & 0xFF) + ";}");
  // Only the writer's own tables are written.
  TTestRTFTables other;
  EXPECT_EQ(FontTableOf(&other), "");
  EXPECT_EQ(ColorTableOf(&other), "");
  EXPECT_EQ(FontTableOf(nullptr), "");
  EXPECT_EQ(ColorTableOf(nullptr), "");
}

TEST(RTFTables, FontPropertiesOfListMarkers) {
  TRVStyle sheet;
  TRVRTFTables tables;
  tables.AddColor(clWindowText);
  tables.AddColor(clRed);
  TFont font;
  font.SetName(u"Arial");
  font.SetCharset(1);
  font.SetStyle({fsBold});
  font.SetSize(12);
  font.SetColor(clRed);
  tables.AddFont(&font);
  const auto props = [&](TFont& f, TCustomRVRTFTables* t) {
    TMemoryStream ms;
    RVWriteRTFFontProps(&ms, &f, t, &sheet);
    return ms.Bytes();
  };
  EXPECT_EQ(props(font, &tables), "\\f0\\b\\fs24\\cf1");
  font.SetStyle({fsItalic, fsUnderline, fsStrikeOut});
  font.SetColor(clWindowText);
  EXPECT_EQ(props(font, &tables), "\\f0\\i\\ul\\strike\\fs24");
  // A font the table lacks gets no number; a colour it lacks is the automatic one.
  font.SetName(u"Verdana");
  font.SetColor(clBlue);
  EXPECT_EQ(props(font, &tables), "\\i\\ul\\strike\\fs24\\cf0");
  EXPECT_EQ(props(font, nullptr), "\\i\\ul\\strike\\fs24\\cf0");
  // A character set of its own names its language; that of text style 0 and sets without a
  // language do not.
  font.SetStyle({});
  font.SetColor(clWindowText);
  font.SetCharset(204);
  EXPECT_EQ(props(font, &tables), "\\fs24\\lang1049");
  sheet.TextStyles()->GetItem(0)->SetCharset(204);
  EXPECT_EQ(props(font, &tables), "\\fs24");
  font.SetCharset(238);
  EXPECT_EQ(props(font, &tables), "\\fs24");
}

// ---- tables of a document ---------------------------------------------------------------------

class DocumentRTFTables : public testing::Test {
 protected:
  DocumentRTFTables() {
    // Two text styles of the window-text colour and one plain paragraph style: every colour of
    // the tables is one a test sets.
    while (style.TextStyles()->Count() > 2) style.TextStyles()->Delete(style.TextStyles()->Count() - 1);
    style.TextStyles()->GetItem(1)->SetColor(clWindowText);
    while (style.ParaStyles()->Count() > 1) style.ParaStyles()->Delete(style.ParaStyles()->Count() - 1);
    doc.RootProps = &props;
    header.RootProps = &props;
    footer.RootProps = &props;
  }
  // A picture continuing the paragraph, with a border in Color.
  static void AddBorderedPicture(TCustomRVData& d, TColor Color) {
    auto* bmp = new TBitmap();
    bmp->SetSize(4, 4);
    d.AddPicture(u"", bmp, d.ItemCount() ? -1 : 0);
    auto* item = static_cast<TRVRectItemInfo*>(d.GetItem(d.ItemCount() - 1));
    item->BorderWidth = 1;
    item->BorderColor = Color;
  }
  TRVListInfo* AddList(TRVListType type) {
    TRVListInfo* list = style.ListStyles()->Add();
    list->Levels()->Add()->SetListType(type);
    return list;
  }
  void AddMarker(TCustomRVData& d, Integer list, bool reset) {
    auto m = std::make_unique<TRVMarkerItemInfo>(&d, list, 0, 1, reset);
    m->ParaNo = 0;
    d.AddItem(u"", std::move(m));
    d.AddNL(u"item", 0, -1);
  }
  struct Built {
    TRVRTFTables tables;
    TRVIntegerList styleToFont, counts;
    std::unique_ptr<TRVIntegerList> templateFonts;
  };
  void Build(Built& b, TColor background = clWindow, bool withHeaders = true) {
    TRVRTFSavingData saving;
    saving.RTFTables = &b.tables;
    saving.StyleToFont = &b.styleToFont;
    saving.ListOverrideOffsetsList1 = &b.counts;
    TRVRTFHeadersFooters hf;
    if (withHeaders) {
      hf.Header = &header;
      hf.EvenPagesFooter = &footer;
    }
    RVFillRTFExportTables(&doc, saving, background, hf, b.templateFonts);
  }

  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TListFormattedData doc{&style}, header{&style}, footer{&style};
};

TEST_F(DocumentRTFTables, ColoursInExportOrder) {
  TFontInfos* texts = style.TextStyles();
  texts->GetItem(0)->SetColor(clRed);
  texts->GetItem(0)->SetBackColor(clYellow);
  texts->GetItem(1)->SetColor(clBlue);
  style.ParaStyles()->GetItem(0)->Border()->SetStyle(rvbSingle);
  style.ParaStyles()->GetItem(0)->Border()->SetColor(clGreen);
  // A border colour without a border style is not written, so it is not listed.
  style.ParaStyles()->Add()->Border()->SetColor(clFuchsia);
  doc.AddNL(u"text", 0, 0);
  AddBorderedPicture(doc, clMaroon);
  AddBorderedPicture(footer, clNavy);
  AddBorderedPicture(header, clOlive);
  // A note's document adds its items' colours through the document's own operation.
  auto note = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
  AddBorderedPicture(*note->Document(), clTeal);
  note->ParaNo = -1;
  doc.AddItem(u"", std::move(note));
  Built b;
  Build(b, clSilver);
  EXPECT_EQ(ColorsOf(b.tables), (std::vector<TColor>{clWindowText, clRed, clYellow, clBlue, clGreen, clOlive, clNavy,
                                                     clMaroon, clTeal, clSilver}));
  // What the text style writer then numbers: red is \cf1.
  TMemoryStream ms;
  texts->GetItem(0)->SaveRTFToStream(&ms, nullptr, &b.tables, &style, true);
  EXPECT_EQ(ms.Bytes(), "\\chcbpat2\\cf1");
  // The window colour is the page's own: not listed.
  Built plain;
  Build(plain, clWindow);
  EXPECT_EQ(plain.tables.GetColorIndex(clWindow), -1);
}

TEST_F(DocumentRTFTables, OnlyTheWindowTextColour) {
  doc.AddNL(u"text", 0, 0);
  Built b;
  Build(b, clNone);
  EXPECT_EQ(ColorTableOf(&b.tables), "{\\colortbl;}");
  EXPECT_EQ(FontTableOf(&b.tables), "{\\fonttbl{\\f0\\fnil Arial;}}");
}

TEST_F(DocumentRTFTables, FontsOfStylesTemplatesAndListLevels) {
  TFontInfos* texts = style.TextStyles();
  texts->Add();
  texts->GetItem(0)->SetFontName(u"Arial");
  texts->GetItem(1)->SetFontName(u"ARIAL");
  texts->GetItem(2)->SetFontName(u"Arial");
  texts->GetItem(2)->SetCharset(204);
  TRVListInfo* bullets = AddList(rvlstBullet);
  bullets->Levels()->GetItem(0)->Font()->SetName(u"Symbol");
  bullets->Levels()->GetItem(0)->Font()->SetColor(clPurple);
  TRVListInfo* numbers = AddList(rvlstDecimal);
  numbers->Levels()->GetItem(0)->Font()->SetName(u"Courier New");
  TRVListInfo* pictures = AddList(rvlstPicture);
  pictures->Levels()->GetItem(0)->Font()->SetName(u"Wingdings");
  Built b;
  Build(b);
  const TRVRTFFontTable* fonts = b.tables.FontTable();
  EXPECT_EQ(fonts->Count(), 4);
  EXPECT_EQ(b.styleToFont.Get(0), 0);
  EXPECT_EQ(b.styleToFont.Get(1), 0);
  EXPECT_EQ(b.styleToFont.Get(2), 1);
  EXPECT_EQ(b.styleToFont.Count(), texts->Count());
  EXPECT_GE(b.tables.FontTable()->Find(u"Symbol", 1), 0);
  EXPECT_GE(b.tables.FontTable()->Find(u"Courier New", 1), 0);
  EXPECT_EQ(b.tables.FontTable()->Find(u"Wingdings", 1), -1);  // a picture level draws no text
  EXPECT_GE(b.tables.GetColorIndex(clPurple), 0);
  EXPECT_EQ(b.templateFonts, nullptr);  // no style templates in use

  // With style templates: one font number (or -1) per template.
  props.UseStyleTemplates = true;
  TRVStyleTemplateCollection* templates = style.StyleTemplates();
  TRVStyleTemplate* normal = templates->Add();
  normal->SetKind(rvstkPara);
  TRVStyleTemplate* heading = templates->Add();
  heading->SetParentId(normal->Id());
  TRVStyleTemplate* character = templates->Add();
  character->SetKind(rvstkText);
  TRVStyleTemplate* named = templates->Add();
  named->SetParentId(normal->Id());
  named->TextStyle()->SetFontName(u"Georgia");
  named->SetValidTextProperties({rvfiFontName});
  Built t;
  Build(t);
  ASSERT_NE(t.templateFonts, nullptr);
  const Integer arial = t.tables.FontTable()->Find(u"Arial", 1);
  EXPECT_EQ(t.templateFonts->Get(0), arial);
  EXPECT_EQ(t.templateFonts->Get(1), -1);
  EXPECT_EQ(t.templateFonts->Get(2), -1);
  EXPECT_EQ(t.templateFonts->Get(3), t.tables.FontTable()->Find(u"Georgia", 1));
  EXPECT_GE(t.templateFonts->Get(3), 0);
}

TEST_F(DocumentRTFTables, ListOverridesCountRestartsInHeadersFootersAndTheDocument) {
  AddList(rvlstDecimal);
  AddList(rvlstDecimal);
  AddList(rvlstImageListCounter);
  AddMarker(header, 1, true);
  AddMarker(footer, 1, true);
  AddMarker(doc, 0, false);
  AddMarker(doc, 1, true);
  AddMarker(doc, 2, true);  // image-list counters restart without an override of their own
  Built b;
  Build(b);
  ASSERT_EQ(b.counts.Count(), 3);
  EXPECT_EQ(b.counts.Get(0), 1);
  EXPECT_EQ(b.counts.Get(1), 4);
  EXPECT_EQ(b.counts.Get(2), 1);
  // Without headers and footers, and without tables: the counts alone (as DocX asks them).
  TRVIntegerList counts;
  std::unique_ptr<TRVIntegerList> none;
  doc.MakeFontTable(nullptr, nullptr, none);
  doc.MakeRTFTables(nullptr, &counts, true);
  doc.FillRTFTables(nullptr, &counts);
  EXPECT_EQ(counts.Get(1), 2);
  EXPECT_EQ(none, nullptr);
}

TEST_F(DocumentRTFTables, ItemsNumberTheColoursTheyAdded) {
  doc.AddNL(u"text", 0, 0);
  AddBorderedPicture(doc, clRed);
  doc.AddBreakEx(2, 0, clBlue);
  auto label = std::make_unique<TRVLabelItemInfo>(&doc, 0, u"label");
  label->BorderWidth = 1;
  label->BorderColor = clGreen;
  label->ParaNo = -1;
  doc.AddItem(u"", std::move(label));
  Built b;
  Build(b, clNone, false);
  const auto rtfOf = [&](Integer itemNo, TCustomRVRTFTables* tables) {
    TRVRTFSavingData saving;
    saving.RTFTables = tables;
    TMemoryStream ms;
    doc.GetItem(itemNo)->SaveRTF(ms, &doc, itemNo, 0, &saving, 0, false);
    return ms.Bytes();
  };
  const Integer red = b.tables.GetColorIndex(clRed), blue = b.tables.GetColorIndex(clBlue),
                green = b.tables.GetColorIndex(clGreen);
  ASSERT_GT(red, 0);
  ASSERT_GT(blue, 0);
  ASSERT_GT(green, 0);
  const std::pair<Integer, Integer> items[] = {{1, red}, {2, blue}, {3, green}};
  for (const auto& [itemNo, colorNo] : items) {
    SCOPED_TRACE(itemNo);
    EXPECT_NE(rtfOf(itemNo, &b.tables).find("\\brdrcf" + std::to_string(colorNo)), std::string::npos)
        << rtfOf(itemNo, &b.tables);
    // Without tables, or with tables that lack the colour: the automatic colour.
    EXPECT_NE(rtfOf(itemNo, nullptr).find("\\brdrcf0"), std::string::npos) << rtfOf(itemNo, nullptr);
    TRVRTFTables empty;
    EXPECT_NE(rtfOf(itemNo, &empty).find("\\brdrcf0"), std::string::npos);
  }
  EXPECT_NE(rtfOf(1, &b.tables).find("{\\pict"), std::string::npos);
}

TEST_F(DocumentRTFTables, ListMarkersWriteTheirFontFromTheTables) {
  TRVListLevel* level = AddList(rvlstBullet)->Levels()->GetItem(0);
  level->Font()->SetName(u"Symbol");
  level->Font()->SetSize(9);
  level->Font()->SetColor(clRed);
  level->Font()->SetStyle({fsBold});
  AddMarker(doc, 0, false);
  Built b;
  Build(b, clNone, false);
  TRVIntegerList offsets;
  offsets.Add(1);
  TRVRTFSavingData saving;
  saving.RTFTables = &b.tables;
  saving.ListOverrideOffsetsList1 = &b.counts;
  saving.ListOverrideOffsetsList2 = &offsets;
  TMemoryStream ms;
  doc.GetItem(0)->SaveRTF(ms, &doc, 0, 0, &saving, 0, false);
  EXPECT_EQ(ms.Bytes(), "{\\listtext\\pard\\plain\\f" + std::to_string(b.tables.FontTable()->Find(u"Symbol", 1)) +
                            "\\b\\fs18\\cf" + std::to_string(b.tables.GetColorIndex(clRed)) +
                            " \\u183 \\'b7\\tab}\\ls1\\ilvl0 ");
}

}  // namespace
