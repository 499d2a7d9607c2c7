/*
 * Checks the page number and page count fields: the text they print, the text that reserves their
 * width, their RTF and DocX codes, their saved record and the list a document keeps of them. Items
 * are created on their own with the fixture's document as owner, and that is enough for the texts
 * and codes. The list depends on membership, so for it the items are added to the document and
 * removed again.
 */
#include <gtest/gtest.h>

#include <string>

#include "DocTestKinds.h"
#include "FieldTestDocs.h"
#include "RVClasses.h"
#include "RVFieldItems.h"

namespace {

class RVFieldItemsTest : public testing::Test {
 protected:
  TRVStyle style;
  TListsRootData doc{&style};
};

TEST_F(RVFieldItemsTest, PageNumberTextsByNumbering) {
  struct Case {
    TRVPageNumberType type;
    const char16_t* page7;
    const char16_t* reserved;
  };
  // The reserved text is what number 14 looks like in each numbering: n is the 14th letter and xiv
  // the Roman form.
  for (Case c : {Case{rvpntDefault, u"7", u"14"}, Case{rvpntDecimal, u"7", u"14"},
                 Case{rvpntDecimalDash, u"- 7 -", u"- 14 -"}, Case{rvpntLowerAlpha, u"g", u"n"},
                 Case{rvpntUpperAlpha, u"G", u"N"}, Case{rvpntLowerRoman, u"vii", u"xiv"},
                 Case{rvpntUpperRoman, u"VII", u"XIV"}}) {
    TRVPageNumberItemInfo page(&doc, c.type, 0);
    EXPECT_EQ(page.Text(), u"{p}");
    EXPECT_EQ(page.GetTextForPrinting(&doc, nullptr, 7, 12), c.page7) << c.type;
    EXPECT_EQ(page.GetPrintMeasureText(&doc), c.reserved) << c.type;
    EXPECT_EQ(page.Text(), u"{p}");  // printing leaves the stored text alone
    // The page count ignores the numbering.
    TRVPageCountItemInfo count(&doc, c.type, 0);
    // The last two arguments are the page and the page count, so this field takes 12 and not 7.
    EXPECT_EQ(count.GetTextForPrinting(&doc, nullptr, 7, 12), u"12");
    EXPECT_EQ(count.GetPrintMeasureText(&doc), u"00");
  }
  TRVPageNumberItemInfo page(&doc, rvpntLowerRoman, 0);
  // Roman numerals have no zero, so a question mark is given instead.
  EXPECT_EQ(page.GetNumberText(0), u"?");
  // With AlwaysUseText the printed text is kept and reserves the width.
  page.AlwaysUseText = true;
  // Unlike in the loop above, printing now replaces the stored text, and measuring uses it.
  page.GetTextForPrinting(&doc, nullptr, 3, 12);
  EXPECT_EQ(page.Text(), u"iii");
  EXPECT_EQ(page.GetPrintMeasureText(&doc), u"iii");
  EXPECT_TRUE(page.GetBoolValue(rvbpIsPrintField));
  EXPECT_TRUE(page.GetBoolValueEx(rvbpHasPrintingWidth, &style));
}

TEST_F(RVFieldItemsTest, RTFAndDocXFields) {
  TRVPageNumberItemInfo roman(&doc, rvpntUpperRoman, 0);
  // RTF doubles a backslash that is meant as text, so the switch has two backslashes here and only
  // one in the DocX attribute below.
  EXPECT_EQ(roman.GetRTFCode(&doc, false),
            "{\\field\\fldedit{\\*\\fldinst {PAGE  \\\\* ROMAN \\\\* MERGEFORMAT }}{\\fldrslt {I}}}");
  EXPECT_EQ(roman.GetOOXMLFieldStart(), "<w:fldSimple w:instr=\" PAGE  \\* ROMAN \\* MERGEFORMAT \">");
  EXPECT_EQ(roman.GetOOXMLRunText(), "<w:t>I</w:t>");
  TRVPageNumberItemInfo plain(&doc, rvpntDefault, 0);
  EXPECT_EQ(plain.GetRTFCode(&doc, false),
            "{\\field\\fldedit{\\*\\fldinst {PAGE  \\\\* MERGEFORMAT }}{\\fldrslt {1}}}");
  TRVPageCountItemInfo count(&doc, rvpntDecimalDash, 0);
  // The true argument wraps the whole field in a group with \v, the RTF mark for hidden text.
  EXPECT_EQ(count.GetRTFCode(&doc, true),
            "{\\v{\\field\\fldedit{\\*\\fldinst {NUMPAGES  \\\\* ArabicDash \\\\* MERGEFORMAT }}{\\fldrslt {?}}}}");
  EXPECT_EQ(count.GetOOXMLRunText(), "<w:t>?</w:t>");
  TRVMemoryStream ms;
  // The three calls belong together in this order: the first opens the field element, the second
  // writes the text and the third closes it.
  count.SaveOOXMLBeforeRun(ms, &doc, 0, nullptr, false);
  count.SaveOOXML(ms, &doc, 0, nullptr, false);
  count.SaveOOXMLAfterRun(ms, &doc, 0, nullptr, false);
  EXPECT_EQ(StreamBytes(ms),
            "<w:fldSimple w:instr=\" NUMPAGES  \\* ArabicDash \\* MERGEFORMAT \"><w:t>?</w:t></w:fldSimple>");
}

TEST_F(RVFieldItemsTest, NumberTypeLineAndPrintFieldList) {
  TRVPageNumberItemInfo page(&doc, rvpntDefault, 0);
  {
    TRVMemoryStream ms;
    page.SaveRVF(ms, &doc, 0, 0, u"", nullptr, false, nullptr);
    // The default numbering is not written.
    EXPECT_EQ(StreamBytes(ms).find("pagenumbertype"), std::string::npos);
  }
  page.NumberType = rvpntUpperRoman;
  TRVMemoryStream ms;
  page.SaveRVF(ms, &doc, 0, 0, u"", nullptr, false, nullptr);
  std::string bytes = StreamBytes(ms);
  EXPECT_EQ(bytes.substr(0, 7), "-208 8 ");
  EXPECT_NE(bytes.find("\r\npagenumbertype=6\r\n"), std::string::npos);
  // The 8 in the header counts the lines after it, so the record has 9 in all.
  EXPECT_EQ(CountLines(bytes), 9);

  TRVPageNumberItemInfo back(&doc);
  EXPECT_TRUE(back.SetExtraCustomProperty("pagenumbertype", u"6"));
  EXPECT_EQ(back.NumberType, rvpntUpperRoman);
  // A number outside the known types is refused.
  EXPECT_FALSE(back.SetExtraCustomProperty("pagenumbertype", u"99"));
  back.SetExtraCustomProperty("pagenumbertype", u"x");  // damaged text reads as the default
  EXPECT_EQ(back.NumberType, rvpntDefault);

  // Fields are listed while they are in the document.
  doc.AddItem(u"", std::make_unique<TRVPageNumberItemInfo>(&doc));
  doc.AddItem(u"", std::make_unique<TRVPageCountItemInfo>(&doc));
  ASSERT_NE(doc.Fields, nullptr);
  EXPECT_EQ(doc.Fields->Count(), 2);
  doc.DeleteItems(0, 1);
  EXPECT_EQ(doc.Fields->Count(), 1);
  doc.Clear();
  // The list goes away with its last field, so code that uses it has to expect null.
  EXPECT_EQ(doc.Fields, nullptr);
  auto made = RVCreateItemByStyleNo(-209, &doc);
  ASSERT_NE(dynamic_cast<TRVPageCountItemInfo*>(made.get()), nullptr);
  EXPECT_EQ(static_cast<TRVPageCountItemInfo*>(made.get())->Text(), u"{P}");
}

}  // namespace
