// Building documents from RTF: text runs, line and paragraph breaks, tabs, page breaks, hidden
// text, the three text-style modes, paragraph styles (found, added, closest, plain ones for
// tables), a first item that the target refuses, headers and footers read while a table of the
// main text is open, damaged files that keep what was read before the damage, and the graphics
// of included pictures and of pictures that the application makes items of.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRTFImport.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "engine/io/PictureItemMakers.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

class TImportRoot : public TTestFormattedData {
 public:
  explicit TImportRoot(TRVStyle* style) : TTestFormattedData(style) { Flags = {rvflRoot}; }
  bool InsertFirstRVFItem(Integer& Index, TRVUnicodeString& s, Integer& NewListNo, bool& FullReformat, bool EditFlag,
                          std::unique_ptr<TCustomRVItemInfo>& Item) override {
    if (RefuseFirst) return false;
    return TTestFormattedData::InsertFirstRVFItem(Index, s, NewListNo, FullReformat, EditFlag, Item);
  }
  bool RefuseFirst = false;
};

TRVRTFErrorCode ImportRTF(TRVRTFReaderProperties& props, TCustomRVData& doc, const std::string& rtf,
                          bool insert = false) {
  TMemoryStream ms;
  ms.WriteString(rtf);
  ms.SetPosition(0);
  return props.ReadFromStream(ms, &doc, insert);
}

std::u16string ItemText(TCustomRVData& doc, Integer i) { return doc.GetItemTextW(i); }

TEST(RTFImport, LineAndParagraphBreaks) {
  struct TCase {
    bool LineBreaksAsParagraphs;
    bool AllowNewPara;
    bool BBreak, BNewPara, CBreak, CNewPara;
  };
  const TCase cases[] = {
      {false, true, true, false, false, true},
      {true, true, false, true, false, true},
      {false, false, true, false, true, false},
  };
  for (const TCase& c : cases) {
    TRVStyle style;
    TImportRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    props.SetLineBreaksAsParagraphs(c.LineBreaksAsParagraphs);
    props.AllowNewPara = c.AllowNewPara;
    ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 a\\line b\\par c}"), rtf_ec_OK);
    ASSERT_EQ(doc.ItemCount(), 3);
    EXPECT_EQ(ItemText(doc, 0), u"a");
    EXPECT_EQ(ItemText(doc, 1), u"b");
    EXPECT_EQ(ItemText(doc, 2), u"c");
    EXPECT_FALSE(doc.GetItem(0)->SameAsPrev());
    EXPECT_EQ(doc.GetItem(1)->BR(), c.BBreak);
    EXPECT_EQ(!doc.GetItem(1)->SameAsPrev() && !doc.GetItem(1)->BR(), c.BNewPara);
    EXPECT_EQ(doc.GetItem(2)->BR(), c.CBreak);
    EXPECT_EQ(!doc.GetItem(2)->SameAsPrev() && !doc.GetItem(2)->BR(), c.CNewPara);
    EXPECT_EQ(props.Index, 0);
    EXPECT_EQ(props.NonFirstItemsAdded, 2);
  }
}

// A descendant of the properties sees every keyword and may answer text for one (the reader is
// not asked to call out for keywords when the properties are not a descendant).
TEST(RTFImport, DescendantPropertiesTranslateKeywords) {
  class TTranslating : public TRVRTFReaderProperties {
   public:
    using TRVRTFReaderProperties::TRVRTFReaderProperties;
    void TranslateKeyword(TRVRTFReader*, const TRVAnsiString& Keyword, Integer, bool, TRVAnsiString& Text,
                          bool& DoDefault) override {
      ++Seen;
      if (Keyword == "zz") {
        Text = "Z";
        DoDefault = false;
      }
    }
    int Seen = 0;
  };
  TRVStyle style;
  TImportRoot doc(&style);
  TTranslating props(&doc);
  ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 a\\zz b\\par}"), rtf_ec_OK);
  ASSERT_GE(doc.ItemCount(), 1);
  EXPECT_EQ(ItemText(doc, 0), u"aZb");
  EXPECT_GE(props.Seen, 3);
}

TEST(RTFImport, SecondReadAppendsAfterTheItemsThere) {
  TRVStyle style;
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 x}"), rtf_ec_OK);
  ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 a\\par b}"), rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(ItemText(doc, 1), u"a");
  EXPECT_EQ(ItemText(doc, 2), u"b");
  EXPECT_FALSE(doc.GetItem(1)->SameAsPrev());
  EXPECT_EQ(props.Index, 1);
  EXPECT_EQ(props.NonFirstItemsAdded, 1);
}

// Each byte of 8-bit text goes through one code page: the font's own \cpg, else its charset's
// (Mac charsets by their Mac pages, or the Windows page of the script where the platform has no
// table of the Mac page), else, for the default charset or no font, the document's \ansicpg.
// Expected characters: the Windows tables and the Unicode consortium's Mac tables.
TEST(RTFImport, TextTakesTheCodePageOfItsFontOrDocument) {
  struct TCase {
    const char* Rtf;
    std::u16string Text;
  } cases[] = {
      // Mac Roman, by charset 77 and by a charset beyond 255 (which stands for it).
      {R"({\rtf1\mac\ansicpg10000{\fonttbl{\f0\fnil\fcharset77 Times;}}\f0 \'80\'a8\par})", u"\u00C4\u00AE"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset300 Times;}}\f0 \'80\'a8\par})", u"\u00C4\u00AE"},
      // The default charset, or no font at all, reads in the document's code page.
      {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fnil Times;}}\f0 \'c0\'e0\par})", u"\u0410\u0430"},
      {R"({\rtf1\ansi\ansicpg1253 \'c1\'e1\par})", u"\u0391\u03B1"},
      // An explicit charset decides for its font.
      {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fnil\fcharset0 Times;}}\f0 \'c0\par})", u"\u00C0"},
      {R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fnil\fcharset204 Times;}}\f0 \'c0\par})", u"\u0410"},
      // Mac charsets: Cyrillic and Central European through their Mac pages; Japanese, which the
      // platform has no table of, through Shift-JIS (932).
      {R"({\rtf1\mac{\fonttbl{\f0\fnil\fcharset89 Times;}}\f0 \'80\'df\par})", u"\u0410\u044F"},
      {R"({\rtf1\mac{\fonttbl{\f0\fnil\fcharset88 Times;}}\f0 \'80\'81\par})", u"\u00C4\u0100"},
      {R"({\rtf1\mac{\fonttbl{\f0\fnil\fcharset78 Osaka;}}\f0 \'82\'a0\par})", u"\u3042"},
      // A font's code page goes before its charset; one that nothing converts is ignored.
      {R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset0\cpg1251 Times;}}\f0 \'c0\par})", u"\u0410"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset0\cpg65001 Times;}}\f0 \'c3\'a4\par})", u"\u00E4"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset77\cpg10000 Times;}}\f0 \'80\'ad\par})", u"\u00C4\u2260"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset204\cpg12345 Times;}}\f0 \'c0\par})", u"\u0410"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset0\cpg10001 Osaka;}}\f0 \'82\'a0\par})", u"\u3042"},
  };
  for (const TCase& c : cases) {
    TRVStyle style;
    TImportRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    ASSERT_EQ(ImportRTF(props, doc, c.Rtf), rtf_ec_OK) << c.Rtf;
    std::u16string all;
    for (Integer i = 0; i < doc.ItemCount(); ++i) all += ItemText(doc, i);
    EXPECT_EQ(all, c.Text) << c.Rtf;
  }
}

TEST(RTFImport, SingleTabRunIsTabItemOnlyWithoutSpacesInTab) {
  {
    TRVStyle style;
    style.SetSpacesInTab(0);
    TImportRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 a\\tab b}"), rtf_ec_OK);
    ASSERT_EQ(doc.ItemCount(), 3);
    EXPECT_EQ(doc.GetItem(1)->StyleNo, -12);
    EXPECT_EQ(ItemText(doc, 1), u"");
    EXPECT_TRUE(doc.GetItem(1)->SameAsPrev());
  }
  {
    TRVStyle style;
    style.SetSpacesInTab(3);
    TImportRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 a\\tab b}"), rtf_ec_OK);
    std::u16string all;
    for (Integer i = 0; i < doc.ItemCount(); ++i) {
      EXPECT_GE(doc.GetItem(i)->StyleNo, 0);
      all += ItemText(doc, i);
    }
    EXPECT_EQ(all, u"a   b");
  }
}

TEST(RTFImport, PageBreakGoesToNextItem) {
  TRVStyle style;
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 a\\par\\page b}"), rtf_ec_OK);
  ASSERT_GE(doc.ItemCount(), 2);
  EXPECT_FALSE(doc.GetItem(0)->HasOption(rvioPageBreakBefore));
  const Integer last = doc.ItemCount() - 1;
  EXPECT_EQ(ItemText(doc, last), u"b");
  EXPECT_TRUE(doc.GetItem(last)->HasOption(rvioPageBreakBefore));
}

TEST(RTFImport, HiddenTextDroppedOrGivenHiddenStyle) {
  for (bool skip : {true, false}) {
    TRVStyle style;
    TImportRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    props.SetTextStyleMode(rvrsAddIfNeeded);
    props.SetSkipHiddenText(skip);
    ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 x{\\v h}}"), rtf_ec_OK);
    if (skip) {
      ASSERT_EQ(doc.ItemCount(), 1);
      EXPECT_EQ(ItemText(doc, 0), u"x");
    } else {
      ASSERT_EQ(doc.ItemCount(), 2);
      EXPECT_EQ(ItemText(doc, 1), u"h");
      const Integer no = doc.GetItem(1)->StyleNo;
      EXPECT_TRUE((*style.TextStyles())[no]->Options().Contains(rvteoHidden));
      EXPECT_FALSE((*style.TextStyles())[doc.GetItem(0)->StyleNo]->Options().Contains(rvteoHidden));
    }
  }
}

const char* const kBoldColourRTF =
    "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
    "\\f0\\fs20 {\\b a}{\\b b}{\\b\\cf1 c}}";

TEST(RTFImport, AddIfNeededSharesEqualStylesAndAddsNoneOnSecondLoad) {
  TRVStyle style;
  const Integer before = style.TextStyles()->Count();
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  ASSERT_EQ(ImportRTF(props, doc, kBoldColourRTF), rtf_ec_OK);
  ASSERT_EQ(style.TextStyles()->Count(), before + 2);
  ASSERT_EQ(doc.ItemCount(), 3);
  const Integer a = doc.GetItem(0)->StyleNo, b = doc.GetItem(1)->StyleNo, c = doc.GetItem(2)->StyleNo;
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  TFontInfo* sa = (*style.TextStyles())[a];
  TFontInfo* sc = (*style.TextStyles())[c];
  EXPECT_TRUE(sa->Style().Contains(fsBold));
  EXPECT_EQ(sa->FontName(), u"Arial");
  EXPECT_EQ(sa->SizeDouble(), 20);
  EXPECT_FALSE(sa->Standard());
  EXPECT_EQ(sc->Color(), TColor(0x0000FF));

  TImportRoot second(&style);
  TRVRTFReaderProperties props2(&second);
  props2.SetTextStyleMode(rvrsAddIfNeeded);
  ASSERT_EQ(ImportRTF(props2, second, kBoldColourRTF), rtf_ec_OK);
  EXPECT_EQ(style.TextStyles()->Count(), before + 2);
  EXPECT_EQ(second.GetItem(2)->StyleNo, c);
}

TEST(RTFImport, OutOfRangeValuesEnterStylesClamped) {
  TRVStyle style;
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1{\\fs-8 a}{\\fs99999 b}{\\charscalex5000 c}}"), rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 3);
  TFontInfos* ts = style.TextStyles();
  EXPECT_EQ((*ts)[doc.GetItem(0)->StyleNo]->SizeDouble(), 1);
  EXPECT_EQ((*ts)[doc.GetItem(1)->StyleNo]->SizeDouble(), 3276);
  EXPECT_EQ((*ts)[doc.GetItem(2)->StyleNo]->CharScale(), 600);
}

TEST(RTFImport, CharacterSpacingKeptOnlyInTwipsSheet) {
  for (TRVStyleUnits units : {rvstuPixels, rvstuTwips}) {
    TRVStyle style;
    style.ConvertToDifferentUnits(units);
    TImportRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    props.SetTextStyleMode(rvrsAddIfNeeded);
    ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 {\\expndtw5 a}}"), rtf_ec_OK);
    ASSERT_EQ(doc.ItemCount(), 1);
    EXPECT_EQ((*style.TextStyles())[doc.GetItem(0)->StyleNo]->CharSpacing(), units == rvstuTwips ? 5 : 0);
  }
}

TEST(RTFImport, UseSpecifiedGivesOptionStylesWithinTheSheet) {
  TRVStyle style;
  style.TextStyles()->Add();
  style.ParaStyles()->Add();
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsUseSpecified);
  props.SetParaStyleMode(rvrsUseSpecified);
  props.SetTextStyleNo(style.TextStyles()->Count() - 1);
  props.SetParaStyleNo(style.ParaStyles()->Count() - 1);
  EXPECT_THROW(props.SetTextStyleNo(-1), Exception);
  EXPECT_THROW(props.SetParaStyleNo(-3), Exception);
  EXPECT_EQ(props.TextStyleNo(), style.TextStyles()->Count() - 1);
  const Integer textCount = style.TextStyles()->Count();
  ASSERT_EQ(ImportRTF(props, doc, "{\\rtf1 {\\b a}\\par b}"), rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 2);
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_EQ(doc.GetItem(i)->StyleNo, textCount - 1);
    EXPECT_EQ(doc.GetItem(i)->ParaNo, style.ParaStyles()->Count() - 1);
  }
  EXPECT_EQ(style.TextStyles()->Count(), textCount);

  // Numbers beyond the sheet count as 0.
  TImportRoot other(&style);
  TRVRTFReaderProperties wide(&other);
  wide.SetTextStyleMode(rvrsUseSpecified);
  wide.SetParaStyleMode(rvrsUseSpecified);
  wide.SetTextStyleNo(1000);
  wide.SetParaStyleNo(1000);
  ASSERT_EQ(ImportRTF(wide, other, "{\\rtf1 a}"), rtf_ec_OK);
  ASSERT_EQ(other.ItemCount(), 1);
  EXPECT_EQ(other.GetItem(0)->StyleNo, 0);
  EXPECT_EQ(other.GetItem(0)->ParaNo, 0);
}

TEST(RTFImport, ClosestPrefersSlightColourDifferenceOverOverline) {
  TRVStyle style;
  TFontInfo* base = (*style.TextStyles())[0];
  base->SetFontName(u"Courier New");
  base->SetSizeDouble(40);
  TFontInfo* overline = style.TextStyles()->Add();
  overline->SetFontName(u"Arial");
  overline->SetSizeDouble(20);
  overline->SetStyle(TFontStyles{fsBold});
  overline->SetColor(TColor(0x0000FF));
  overline->SetStyleEx(TRVFontStyles{rvfsOverline});
  TFontInfo* offColour = style.TextStyles()->Add();
  offColour->SetFontName(u"Arial");
  offColour->SetSizeDouble(20);
  offColour->SetStyle(TFontStyles{fsBold});
  offColour->SetColor(TColor(0x0505F0));
  const Integer count = style.TextStyles()->Count();
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  ASSERT_EQ(ImportRTF(props, doc, kBoldColourRTF), rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.GetItem(2)->StyleNo, count - 1);
  EXPECT_EQ(style.TextStyles()->Count(), count);

  // A style the application refuses is never chosen.
  TImportRoot again(&style);
  TRVRTFReaderProperties refusing(&again);
  refusing.OnAllowUseStyle = [&](TRVRTFReaderProperties*, Integer no, bool, bool& allow) { allow = no != count - 1; };
  ASSERT_EQ(ImportRTF(refusing, again, kBoldColourRTF), rtf_ec_OK);
  EXPECT_NE(again.GetItem(2)->StyleNo, count - 1);
}

TEST(RTFImport, SymbolFieldFontGetsSymbolCharset) {
  TRVStyle style;
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  ASSERT_EQ(ImportRTF(props, doc,
                      "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 x{\\field{\\*\\fldinst SYMBOL 97 \\\\f \"Symbol\"}"
                      "{\\fldrslt a}}}"),
            rtf_ec_OK);
  ASSERT_GE(doc.ItemCount(), 2);
  TFontInfo* s = (*style.TextStyles())[doc.GetItem(doc.ItemCount() - 1)->StyleNo];
  EXPECT_EQ(s->FontName(), u"Symbol");
  EXPECT_EQ(s->Charset(), 2);
}

TParaInfo* ParaOf(TRVStyle& style, TCustomRVData& doc, Integer item) {
  return (*style.ParaStyles())[doc.GetItem(item)->ParaNo];
}

const char* const kParaRTF =
    "{\\rtf1 \\pard\\qc\\li720\\ri360\\fi-180\\sb120\\sa240\\tx1440\\tqr\\tldot\\tx2880 a\\par "
    "\\pard\\qc\\li720\\ri360\\fi-180\\sb120\\sa240\\tx1440\\tqr\\tldot\\tx2880 b\\par "
    "\\pard\\sl-300 c\\par \\pard\\sl-300 d\\par \\pard\\sl-40 e\\par \\pard\\sl480\\slmult1 f}";

TEST(RTFImport, AddIfNeededParagraphStylesSharedAndReusedBySecondLoad) {
  TRVStyle style;
  style.ConvertToDifferentUnits(rvstuTwips);
  const Integer before = style.ParaStyles()->Count();
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  ASSERT_EQ(ImportRTF(props, doc, kParaRTF), rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 6);
  EXPECT_EQ(doc.GetItem(0)->ParaNo, doc.GetItem(1)->ParaNo);
  EXPECT_EQ(doc.GetItem(2)->ParaNo, doc.GetItem(3)->ParaNo);
  EXPECT_NE(doc.GetItem(0)->ParaNo, doc.GetItem(2)->ParaNo);

  TParaInfo* a = ParaOf(style, doc, 0);
  EXPECT_FALSE(a->Standard());
  EXPECT_EQ(a->Alignment(), rvaCenter);
  EXPECT_EQ(a->LeftIndent(), 720);
  EXPECT_EQ(a->RightIndent(), 360);
  EXPECT_EQ(a->FirstIndent(), -180);
  EXPECT_EQ(a->SpaceBefore(), 120);
  EXPECT_EQ(a->SpaceAfter(), 240);
  ASSERT_EQ(a->Tabs()->Count(), 2);
  EXPECT_EQ(a->Tabs()->GetItem(0)->Position(), 1440);
  EXPECT_EQ(a->Tabs()->GetItem(0)->Align(), rvtaLeft);
  EXPECT_EQ(a->Tabs()->GetItem(0)->Leader(), u"");
  EXPECT_EQ(a->Tabs()->GetItem(1)->Position(), 2880);
  EXPECT_EQ(a->Tabs()->GetItem(1)->Align(), rvtaRight);
  EXPECT_EQ(a->Tabs()->GetItem(1)->Leader(), u".");

  TParaInfo* c = ParaOf(style, doc, 2);
  EXPECT_EQ(c->LineSpacingType(), rvlsLineHeightExact);
  EXPECT_EQ(c->LineSpacing(), 300);
  // An exact height of a few pixels would hide the text: single spacing instead.
  TParaInfo* e = ParaOf(style, doc, 4);
  EXPECT_EQ(e->LineSpacingType(), rvlsPercent);
  EXPECT_EQ(e->LineSpacing(), 100);
  TParaInfo* f = ParaOf(style, doc, 5);
  EXPECT_EQ(f->LineSpacingType(), rvlsPercent);
  EXPECT_EQ(f->LineSpacing(), 200);

  const Integer after = style.ParaStyles()->Count();
  EXPECT_GT(after, before);
  TImportRoot second(&style);
  TRVRTFReaderProperties props2(&second);
  props2.SetParaStyleMode(rvrsAddIfNeeded);
  ASSERT_EQ(ImportRTF(props2, second, kParaRTF), rtf_ec_OK);
  EXPECT_EQ(style.ParaStyles()->Count(), after);
  for (Integer i = 0; i < doc.ItemCount(); ++i) EXPECT_EQ(second.GetItem(i)->ParaNo, doc.GetItem(i)->ParaNo);

  // A pixel sheet rounds the lengths; the styles it made are still found again.
  TRVStyle pixels;
  for (Integer load = 0; load < 2; ++load) {
    const Integer count = pixels.ParaStyles()->Count();
    TImportRoot target(&pixels);
    TRVRTFReaderProperties p(&target);
    p.SetParaStyleMode(rvrsAddIfNeeded);
    ASSERT_EQ(ImportRTF(p, target, kParaRTF), rtf_ec_OK);
    if (load == 1) { EXPECT_EQ(pixels.ParaStyles()->Count(), count); }
  }
}

TEST(RTFImport, ParagraphBordersConvertByReferenceSide) {
  struct TCase {
    const char* Border;
    TRVBorderStyle Style;
    bool L, T, R, B;
  };
  const TCase cases[] = {
      {"\\brdrr\\brdrthtnsg\\brdrw30", rvbThickInside, false, false, true, false},
      {"\\brdrl\\brdrthtnsg\\brdrw30", rvbThickOutside, true, false, false, false},
      {"\\brdrb\\brdrdb\\brdrw20", rvbDouble, false, false, false, true},
      {"\\box\\brdrs\\brdrw20\\brsp40\\brdrcf1", rvbSingle, true, true, true, true},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Border);
    TRVStyle style;
    style.ConvertToDifferentUnits(rvstuTwips);
    TImportRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    props.SetParaStyleMode(rvrsAddIfNeeded);
    const std::string para = std::string("\\pard") + t.Border + " ";
    ASSERT_EQ(ImportRTF(props, doc,
                        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}" + para + "x\\par " + para + "y}"),
              rtf_ec_OK);
    ASSERT_EQ(doc.ItemCount(), 2);
    EXPECT_EQ(doc.GetItem(0)->ParaNo, doc.GetItem(1)->ParaNo);
    TParaInfo* p = ParaOf(style, doc, 0);
    EXPECT_EQ(p->Border()->Style(), t.Style);
    EXPECT_TRUE(p->Border()->VisibleBorders()->IsEqual2(t.L, t.T, t.R, t.B));
  }
  // Widths, colour and offsets of a box; the text keeps clear of the lines.
  TRVStyle style;
  style.ConvertToDifferentUnits(rvstuTwips);
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  ASSERT_EQ(ImportRTF(props, doc,
                      "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\pard\\box\\brdrs\\brdrw20\\brsp40\\brdrcf1 x}"),
            rtf_ec_OK);
  TParaInfo* p = ParaOf(style, doc, 0);
  EXPECT_EQ(p->Border()->Width(), 20);
  EXPECT_EQ(p->Border()->Color(), TColor(0x0000FF));
  EXPECT_TRUE(p->Border()->BorderOffsets()->IsAllEqual(40));
  EXPECT_TRUE(p->Background()->BorderOffsets()->IsAllEqual(40));
  EXPECT_EQ(p->LeftIndent(), 59);
  EXPECT_EQ(p->RightIndent(), 59);
  // Before and after: the lines and spacing of the sides (60), at least the offset plus the lines.
  EXPECT_EQ(p->SpaceBefore(), 60);
  EXPECT_EQ(p->SpaceAfter(), 60);
}

TEST(RTFImport, ClosestParagraphStyleAndRefusedStyles) {
  TRVStyle style;
  style.ConvertToDifferentUnits(rvstuTwips);
  TParaInfos* ps = style.ParaStyles();
  TParaInfo* near = ps->Add();
  near->SetAlignment(rvaCenter);
  near->SetLeftIndent(700);
  TParaInfo* far = ps->Add();
  far->SetAlignment(rvaCenter);
  far->SetLeftIndent(3000);
  TParaInfo* readOnly = ps->Add();
  readOnly->SetAlignment(rvaCenter);
  readOnly->SetLeftIndent(720);
  readOnly->SetOptions(TRVParaOptions{rvpaoReadOnly});
  const Integer count = ps->Count();
  const Integer nearNo = count - 3, farNo = count - 2;
  const std::string rtf = "{\\rtf1 \\pard\\qc\\li720 x\\par \\pard y}";

  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  ASSERT_EQ(props.ParaStyleMode(), rvrsUseClosest);
  ASSERT_EQ(ImportRTF(props, doc, rtf), rtf_ec_OK);
  ASSERT_EQ(doc.ItemCount(), 2);
  EXPECT_EQ(doc.GetItem(0)->ParaNo, nearNo);
  EXPECT_EQ(doc.GetItem(1)->ParaNo, 0);
  EXPECT_EQ(ps->Count(), count);

  TImportRoot again(&style);
  TRVRTFReaderProperties refusing(&again);
  refusing.OnAllowUseStyle = [&](TRVRTFReaderProperties*, Integer no, bool textStyle, bool& allow) {
    allow = textStyle || no != nearNo;
  };
  ASSERT_EQ(ImportRTF(refusing, again, rtf), rtf_ec_OK);
  EXPECT_EQ(again.GetItem(0)->ParaNo, farNo);
}

TEST(RTFImport, SimpleParagraphStylesForTables) {
  TRVStyle style;
  style.ConvertToDifferentUnits(rvstuTwips);
  TImportRoot doc(&style);
  TRVRTFReaderProperties props(&doc);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  TRVRTFImport import(props, &doc, false, false, 0);
  const Integer count = style.ParaStyles()->Count();
  EXPECT_EQ(import.FindOrAddSimpleParaStyle(rvaLeft, 0), 0);
  const Integer centred = import.FindOrAddSimpleParaStyle(rvaCenter, 720);
  EXPECT_EQ(style.ParaStyles()->Count(), count + 1);
  EXPECT_EQ(import.FindOrAddSimpleParaStyle(rvaCenter, 720), centred);
  EXPECT_EQ(style.ParaStyles()->Count(), count + 1);
  TParaInfo* p = (*style.ParaStyles())[centred];
  EXPECT_EQ(p->Alignment(), rvaCenter);
  EXPECT_EQ(p->LeftIndent(), 720);
  EXPECT_FALSE(p->Standard());
  EXPECT_EQ(import.DefaultTextStyleForPara(centred), 0);

  props.SetParaStyleMode(rvrsUseClosest);
  TRVRTFImport closest(props, &doc, false, false, 0);
  EXPECT_EQ(closest.FindOrAddSimpleParaStyle(rvaRight, 300), 0);
}

TEST(RTFImport, RefusedFirstItemAbortsAndKeepsDocumentUnchanged) {
  TRVStyle style;
  TImportRoot doc(&style);
  doc.RefuseFirst = true;
  TRVRTFReaderProperties props(&doc);
  EXPECT_EQ(ImportRTF(props, doc, "{\\rtf1 a\\par b}"), rtf_ec_Aborted);
  EXPECT_TRUE(props.FailedBecauseOfProtect);
  EXPECT_EQ(doc.ItemCount(), 0);
  EXPECT_EQ(props.Index, -1);
}

// A document as text: text items as they are, tables and notes with their documents in
// brackets, other items by class. With Style, bold text is marked with stars.
std::string ImportOutline(TCustomRVData& doc, const TRVStyle* Style = nullptr) {
  std::string r;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (!r.empty()) r += " ";
    TCustomRVItemInfo* item = doc.GetItem(i);
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(item)) {
      r += "table[";
      for (Integer row = 0; row < t->RowCount(); ++row)
        for (Integer col = 0; col < t->ColCount(); ++col)
          if (TRVTableCellData* cell = t->Cells(row, col))
            r += (row || col ? "|" : "") + ImportOutline(*cell, Style);
      r += "]";
    } else if (auto* n = dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
      r += "note[" + ImportOutline(*n->Document(), Style) + "]";
    } else if (const Integer no = doc.GetItemStyle(i); no >= 0) {
      const bool bold = Style && no < Style->TextStyles()->Count() && (*Style->TextStyles())[no]->Style().Contains(fsBold);
      r += (bold ? "*" : "") + UnicodeToUTF8(doc.GetItemTextW(i)) + (bold ? "*" : "");
    } else {
      r += "<" + UnicodeToUTF8(item->ClassName()) + ">";
    }
  }
  return r;
}

// Damaged files that open a table in the main text and then read a header or footer (some end
// with groups still open or hold a zero byte): the header's paragraphs neither end the main
// text's table nor lead the main text's items astray, and every item read stays in a document.
TEST(RTFImport, HeadersAndFootersReadInsideAMainTextTable) {
  using namespace std::string_literals;
  // A picture of one red pixel: a 24-bit device-independent bitmap.
  const std::string pict =
      "{\\pict\\dibitmap0\\picw1\\pich1 2800000001000000010000000100180000000000040000000000000000000000"
      "00000000000000000000ff00}";
  struct {
    std::string Rtf;
    const char *Body, *Header, *Footer;
  } cases[] = {
      // \000: a zero byte; \x87 reads as U+2021.
      {"{{\\intbl\\row}{\\header\x87{\0000}}0}"s, "table[] 0", "\u20210", ""},
      {"{\\intbl\\row\\pard{\\header:\\plain:}\\intbl\\row0p"s, "table[|] p", "::", ""},
      {"{r{\000r}{\\intbl\\row\\footer}\\chftn\n"s, "r r table[] <TRVNoteReferenceItemInfo>", "", ""},
      {"{\\rtf1 a\\intbl b\\cell\\row{\\header h\\par}c{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\cell\\row"
       "\\pard d\\par}"s,
       "table[ab|c <TRVPageNumberItemInfo>] d", "h", ""},
      {"{\\rtf1\\intbl a\\cell\\row{\\footer\\pard f\\tab g}x\\tab y\\cell\\row\\pard z"s,
       "table[a|x <TRVTabItemInfo> y] z", "", "f <TRVTabItemInfo> g"},
      {"{\\rtf1\\intbl a\\cell\\row{\\header\\pard h}x{\\footnote n}\\cell\\row\\pard z\\par}"s, "table[a|x note[n]] z",
       "h", ""},
      {"{\\rtf1\\intbl a\\cell\\row{\\header\\pard\\intbl h\\cell\\row\\pard i}x\\cell\\row\\pard z\\par}"s,
       "table[a|x] z", "table[h] i", ""},
      {"{\\rtf1\\intbl a\\cell\\row{\\header\\pard\\intbl h\\cell\\row\\intbl i"s, "table[a]", "table[h] i", ""},
      // The header begins in the second cell of a row, which has no style sheet of its own yet.
      {"{\\rtf1\\intbl a\\cell{\\header h}b\\cell\\row\\pard z\\par}"s, "table[a b] z", "h", ""},
      // Cell and row marks in a header without a table of its own leave the main text's table be.
      {"{\\rtf1\\intbl a\\cell{\\header h\\cell i\\row j}b\\cell\\row\\pard z\\par}"s, "table[a b] z", "table[h] j",
       ""},
      {"{{\\intbl a\\cell}{\\header\000 h\\row\\intbl i}\\intbl b\\row{"s, "table[a]", "i", ""},
      {"{\\rtf1\\intbl a\\cell\\row{\\header\\pard " + pict + "}x" + pict + "\\cell\\row\\pard z\\par}",
       "table[a|x <TRVGraphicItemInfo>] z", "<TRVGraphicItemInfo>", ""},
  };
  for (const auto& c : cases) {
    TRVStyle style;
    TRVDataRootProperties root(nullptr);
    TImportRoot doc(&style), header(&style), first(&style), footer(&style);
    for (TImportRoot* d : {&doc, &header, &first, &footer}) d->RootProps = &root;
    root.SetHeader(&header, rvhftNormal);
    root.SetHeader(&first, rvhftFirstPage);
    root.SetFooter(&footer, rvhftNormal);
    TRVRTFReaderProperties props(&doc);
    props.SetTextStyleMode(rvrsAddIfNeeded);
    props.SetParaStyleMode(rvrsAddIfNeeded);
    ImportRTF(props, doc, c.Rtf);
    EXPECT_EQ(ImportOutline(doc), c.Body) << c.Rtf;
    EXPECT_EQ(ImportOutline(header), c.Header) << c.Rtf;
    EXPECT_EQ(ImportOutline(footer), c.Footer) << c.Rtf;
    EXPECT_EQ(first.ItemCount(), 0) << c.Rtf;
    root.SetHeader(nullptr, rvhftNormal);
    root.SetHeader(nullptr, rvhftFirstPage);
    root.SetFooter(nullptr, rvhftNormal);
  }
}

// The first fault of a document read, or "": an item without a text or paragraph style of the
// sheet, a paragraph that starts with a continuation, a table whose grid slots are not each
// covered by one cell; in tables' cells and notes too.
std::string ImportFault(TCustomRVData& doc, const TRVStyle& style) {
  const Integer texts = style.TextStyles()->Count(), paras = style.ParaStyles()->Count();
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = doc.GetItem(i);
    const std::string at = "item " + std::to_string(i) + ": ";
    if (item->StyleNo >= texts || item->ParaNo < 0 || item->ParaNo >= paras) return at + "style out of range";
    if (i == 0 && item->SameAsPrev()) return at + "continues no paragraph";
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(item)) {
      const Integer rows = t->RowCount(), cols = t->ColCount();
      if (rows == 0 || cols == 0) return at + "empty table";
      std::vector<int> cover(static_cast<size_t>(rows) * cols, 0);
      for (Integer r = 0; r < rows; ++r) {
        if (t->Rows()->Get(r)->Count() != cols) return at + "ragged row";
        for (Integer c = 0; c < cols; ++c) {
          TRVTableCellData* cell = t->Cells(r, c);
          if (!cell) continue;
          if (r + cell->RowSpan() > rows || c + cell->ColSpan() > cols) return at + "span beyond the grid";
          for (Integer rr = r; rr < r + cell->RowSpan(); ++rr)
            for (Integer cc = c; cc < c + cell->ColSpan(); ++cc) ++cover[static_cast<size_t>(rr) * cols + cc];
          if (cell->ItemCount() == 0) return at + "empty cell";
          if (std::string f = ImportFault(*cell, style); !f.empty()) return at + "cell: " + f;
        }
      }
      for (int n : cover)
        if (n != 1) return at + "grid slot covered " + std::to_string(n) + " times";
    } else if (auto* n = dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
      if (std::string f = ImportFault(*n->Document(), style); !f.empty()) return at + "note: " + f;
    }
  }
  return "";
}

// A damaged file (the input ends with groups still open, or damage stops the read) keeps what was
// read before the damage: text waiting for its group's end, in the formatting it was read with,
// and the open tables, notes and headers with their content, placed as the input's end places
// them. The read still reports its failure.
TEST(RTFImport, DamagedFilesKeepWhatWasReadBeforeTheDamage) {
  using namespace std::string_literals;
  struct {
    std::string Rtf;
    TRVRTFErrorCode Code;
    const char *Body, *Header;
  } cases[] = {
      // The input ends with groups still open.
      {"{\\rtf1 abc", rtf_ec_UnmatchedBrace, "abc", ""},
      {"{\\rtf1 x\\par{\\b abc", rtf_ec_UnmatchedBrace, "x *abc*", ""},
      {"{\\rtf1{\\b x\\par}abc{\\pict\\pngblip 89504e47", rtf_ec_UnmatchedBrace, "*x* abc", ""},
      {"{\\rtf1 x\\par{\\b abc{\\info{\\title T\\b0 ", rtf_ec_UnmatchedBrace, "x *abc*", ""},
      {"{\\rtf1\\intbl a\\cell\\row\\intbl b", rtf_ec_UnmatchedBrace, "table[a] b", ""},
      {"{\\rtf1\\intbl a\\cell\\row\\intbl b\\cell{\\b c", rtf_ec_UnmatchedBrace, "table[a] b *c*", ""},
      {"{\\rtf1\\intbl a\\cell\\row\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops\\nestrow}{\\nonesttables\\par}"
       "\\intbl\\itap2 m",
       rtf_ec_UnmatchedBrace, "table[a] table[n] m", ""},
      {"{\\rtf1 a{\\footnote n", rtf_ec_UnmatchedBrace, "a note[n]", ""},
      {"{\\rtf1\\intbl a\\cell\\row\\intbl b{\\footnote\\intbl n\\cell\\row\\intbl m", rtf_ec_UnmatchedBrace,
       "table[a] b note[table[n] m]", ""},
      {"{\\rtf1{\\header h", rtf_ec_UnmatchedBrace, "", "h"},
      {"{\\rtf1 a{\\footnote n{\\header h", rtf_ec_UnmatchedBrace, "a note[n]", "h"},
      {"{\\rtf1\\intbl a\\cell\\row{\\header\\intbl h\\cell\\row\\intbl i", rtf_ec_UnmatchedBrace, "table[a]",
       "table[h] i"},
      // Damage stops the read, in the middle of a table or elsewhere.
      {"{\\rtf1 abc\\'zz def\\par}", rtf_ec_InvalidHex, "abc", ""},
      {"{\\rtf1 a{\\footnote n\\'zz}b\\par}", rtf_ec_InvalidHex, "a note[n]", ""},
      {"{\\rtf1\\intbl a\\cell\\row\\intbl b{\\pict\\pngblip zz}c\\cell\\row}", rtf_ec_InvalidPicture, "table[a] b", ""},
      {"{\\rtf1\\intbl a\\cell\\row\\intbl b\\cell c\\'zz d\\cell\\row}", rtf_ec_InvalidHex, "table[a] b c", ""},
      {"{\\rtf1\\intbl a\\cell\\row\\intbl\\itap2 n\\nestcell{\\*\\nesttableprops\\nestrow}\\intbl\\itap2 m\\'zz}",
       rtf_ec_InvalidHex, "table[a] table[n] m", ""},
      {"{\\rtf1\\intbl a\\cell\\row\\intbl b{\\footnote n{\\pict\\bin99 x}}c\\cell\\row}", rtf_ec_UnmatchedBrace,
       "table[a] b note[n]", ""},
      {"{\\rtf1{\\header\\intbl h\\cell\\row\\intbl i\\'zz}body\\par}", rtf_ec_InvalidHex, "", "table[h] i"},
      {"{\\rtf1\\intbl a\\cell\\row\\intbl b\\cell c" + std::string(5000, '{'), rtf_ec_StackOverflow,
       "table[a] b c", ""},
      // The input ends inside a control word.
      {"{\\rtf1\\intbl a\\cell\\row\\intbl b\\cell c\\par", rtf_ec_Exception, "table[a] b c", ""},
  };
  for (const auto& c : cases) {
    TRVStyle style;
    TRVDataRootProperties root(nullptr);
    TImportRoot doc(&style), header(&style);
    for (TImportRoot* d : {&doc, &header}) d->RootProps = &root;
    root.SetHeader(&header, rvhftNormal);
    TRVRTFReaderProperties props(&doc);
    props.SetTextStyleMode(rvrsAddIfNeeded);
    props.SetParaStyleMode(rvrsAddIfNeeded);
    const std::string shown = c.Rtf.substr(0, 120);
    EXPECT_EQ(ImportRTF(props, doc, c.Rtf), c.Code) << shown;
    EXPECT_EQ(ImportOutline(doc, &style), c.Body) << shown;
    EXPECT_EQ(ImportOutline(header, &style), c.Header) << shown;
    EXPECT_EQ(ImportFault(doc, style), "") << shown;
    EXPECT_EQ(ImportFault(header, style), "") << shown;
    root.SetHeader(nullptr, rvhftNormal);
  }
}

// The root's answer to an included picture: a placeholder for a picture that cannot be shown.
class TPlaceholderEvents : public TRVDataRootEvents {
 public:
  TPlaceholderEvents() : TRVDataRootEvents(nullptr) {}
  TGraphic* ImportPicture(const UnicodeString&, Integer, Integer, bool& Invalid) override {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(2, 2);
    Invalid = true;
    return bitmap.release();
  }
};

// The graphic of an included file, and the placeholder of one that cannot be shown, belong to the
// reader until a picture item holds them: one skipped with hidden text is freed, one whose item
// the target refuses is freed once.
TEST(RTFImport, IncludedPicturesAreFreedOnceWhereverTheyEnd) {
  const std::string path = std::string(TEST_DATA_DIR) + "/pictures/bitmap1.bmp";
  const std::string field = "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + path + "\"}{\\fldrslt}}";
  struct {
    std::string Rtf;
    bool SkipHidden;
    std::string Outline;
  } cases[] = {
      {"{\\rtf1 a" + field + "b\\par}", false, "a <TRVGraphicItemInfo> b"},
      {"{\\rtf1 a{\\v " + field + "}b\\par}", true, "a b"},
  };
  for (const auto& c : cases) {
    TRVStyle style;
    TImportRoot doc(&style);
    TRVRTFReaderProperties props(&doc);
    props.SetSkipHiddenText(c.SkipHidden);
    EXPECT_EQ(ImportRTF(props, doc, c.Rtf), rtf_ec_OK) << c.Rtf;
    EXPECT_EQ(ImportOutline(doc), c.Outline) << c.Rtf;
  }

  TRVStyle style;
  TImportRoot doc(&style);
  TPlaceholderEvents events;
  doc.RootEvents = &events;
  doc.RefuseFirst = true;
  TRVRTFReaderProperties props(&doc);
  EXPECT_EQ(ImportRTF(props, doc, "{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \"none.png\"}{\\fldrslt}}b\\par}"),
            rtf_ec_Aborted);
  EXPECT_EQ(doc.ItemCount(), 0);
  doc.RootEvents = nullptr;
}

// A counted bitmap given by the root as the picture of every included file (marked invalid, a
// placeholder, for a name with "missing"); links keep their targets as tags.
class TCountingImportEvents : public TRVDataRootEvents {
 public:
  TCountingImportEvents() : TRVDataRootEvents(nullptr) {}
  TGraphic* ImportPicture(const UnicodeString& Location, Integer, Integer, bool& Invalid) override {
    Invalid = Location.find(u"missing") != UnicodeString::npos;
    return new TCountedBitmap;
  }
  void ReadHyperlink(TPersistent*, UnicodeString& Target, UnicodeString&, TRVLoadFormat, Integer&, TRVTag& ItemTag,
                     TRVUnicodeString&) override {
    ItemTag = Target;
  }
};

// Pictures in every place of a file (included files, placeholders with and without a picture as
// the field's result, pictures in links and in a merge field, in hidden text (skipped), a cell and
// a note, a shape picture and its stand-in) made into items by each answer of the application's
// handler:
// the root's bitmaps live exactly as long as the items that show them, a picture item asked to be
// freed as well keeps its graphic, and the file's own pictures are freed once (the address
// sanitizer's checks).
TEST(RTFImport, PicturesTheApplicationMakesItemsOfKeepOneOwnerEverywhere) {
  // P stands for a picture item.
  const auto outline = [](std::string s) {
    for (size_t p = s.find('P'); p != std::string::npos; p = s.find('P', p)) s.replace(p, 1, "<TRVGraphicItemInfo>");
    return s;
  };
  const std::string all = outline("a P b P c x P  d P P P e table[P P] f note[<TRVNoteReferenceItemInfo>   P] P g");
  const std::string none = "a b c x  d   e table[] f note[<TRVNoteReferenceItemInfo>  ] g";
  const struct {
    TPictureItemAnswer Answer;
    std::string Outline;
    int Live;
  } cases[] = {
      {piaItemOfIt, all, 5},
      {piaItemOfItAndFree, all, 5},
      {piaCopyAndFree, all, 0},
      {piaNoItem, none, 0},
      {piaNoItemAndFree, none, 0},
  };
  const std::string rtf = ReadFileBytes(std::string(TEST_DATA_DIR) + "/rtf/included_pictures.rtf");
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Answer));
    TRVStyle style;
    TImportRoot doc(&style);
    TCountingImportEvents events;
    doc.RootEvents = &events;
    TRVRTFReaderProperties props(&doc);
    props.OnCustomImageItem = RVPictureItemMaker(c.Answer);
    EXPECT_EQ(ImportRTF(props, doc, rtf), rtf_ec_OK);
    EXPECT_EQ(ImportOutline(doc), c.Outline);
    EXPECT_EQ(TCountedBitmap::Live, c.Live);
    doc.Clear();
    EXPECT_EQ(TCountedBitmap::Live, 0);
    doc.RootEvents = nullptr;
  }
}

}  // namespace
