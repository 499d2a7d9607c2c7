// Loading RTF into style sheets that already hold many near-duplicates of its formats (font
// names that differ in case only, colours, sizes, links, protected and hidden styles, indents,
// options), with styles added as needed, with and without style templates: each run and each
// paragraph gets the first style of the sheet that the search for an equal style takes for it, as
// a walk over every style in index order (written here) finds it, so that no style is added that
// an earlier one could stand for. Font numbers of the file are looked up as the font table gives
// them: the first font of a number, else the default font.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Classes.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "SysUtils.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

class TStyleSearchRoot : public TTestFormattedData {
 public:
  explicit TStyleSearchRoot(TRVStyle* style) : TTestFormattedData(style) { Flags = {rvflRoot}; }
};

TRVRTFErrorCode ReadStyleSearchRTF(TCustomRVData& doc, const std::string& rtf, bool insert = false) {
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  TMemoryStream ms;
  ms.WriteString(rtf);
  ms.SetPosition(0);
  return props.ReadFromStream(ms, &doc, insert);
}

const TColor kSearchColors[] = {clWindowText, TColor(0x0000FF), TColor(0x008000)};
const char16_t* const kSearchFonts[] = {u"Arial", u"ARIAL", u"arial", u"Courier New", u"Tahoma", u"Verdana"};

// What the search without style templates compares of a style that a run may take (b is the
// style a run got, a an earlier one).
bool SameForRun(const TFontInfo* a, const TFontInfo* b) {
  return AnsiLowerCase(a->FontName()) == AnsiLowerCase(b->FontName()) && a->SizeDouble() == b->SizeDouble() &&
         a->Color() == b->Color() && a->BackColor() == b->BackColor() && a->Style() == b->Style() &&
         a->CharScale() == b->CharScale() && a->Charset() == b->Charset() && a->BiDiMode() == b->BiDiMode() &&
         a->CharSpacing() == b->CharSpacing() && a->StyleEx() == b->StyleEx() &&
         a->SubSuperScriptType() == b->SubSuperScriptType() && a->VShift() == b->VShift() &&
         a->UnderlineType() == b->UnderlineType() && a->UnderlineColor() == b->UnderlineColor() &&
         a->Options().Contains(rvteoHidden) == b->Options().Contains(rvteoHidden) && a->Jump() == b->Jump() &&
         a->Protection() == b->Protection();
}

// The same for paragraphs.
bool SameForParagraph(const TParaInfo* a, const TParaInfo* b) {
  return a->Alignment() == b->Alignment() && a->LeftIndent() == b->LeftIndent() &&
         a->RightIndent() == b->RightIndent() && a->FirstIndent() == b->FirstIndent() &&
         a->SpaceBefore() == b->SpaceBefore() && a->SpaceAfter() == b->SpaceAfter() &&
         a->OutlineLevel() == b->OutlineLevel() && a->Background()->Color() == b->Background()->Color() &&
         a->Background()->Opacity() == b->Background()->Opacity() && a->BiDiMode() == b->BiDiMode() &&
         a->Options() == b->Options() && a->LineSpacingType() == b->LineSpacingType() &&
         a->LineSpacing() == b->LineSpacing() && a->Border()->Style() == b->Border()->Style();
}

struct TStyleSearchCase {
  std::mt19937 Rng;
  Integer Pick(Integer n) { return static_cast<Integer>(Rng() % static_cast<Cardinal>(n)); }

  void AddTextStyles(TRVStyle& style, Integer n) {
    TFontInfos& fonts = *style.TextStyles();
    for (Integer i = 0; i < n; ++i) {
      TFontInfo* f = fonts.Add();
      f->SetFontName(kSearchFonts[Pick(6)]);
      f->SetSizeDouble(Pick(2) ? 20 : 24);
      f->SetColor(kSearchColors[Pick(3)]);
      if (Pick(4) == 0) f->SetStyle(TFontStyles{fsBold});
      if (Pick(4) == 0) f->SetCharset(0);
      if (Pick(8) == 0) f->SetJump(true);
      if (Pick(10) == 0) f->SetStyleEx(TRVFontStyles{rvfsOverline});
      if (Pick(10) == 0) f->SetProtection(TRVProtectOptions{rvprModifyProtect});
      if (Pick(10) == 0) f->SetOptions(TRVTextOptions{rvteoHidden});
      f->SetStyleName(Pick(2) ? u"Run" : u"run");
      f->SetNextStyleNo(Pick(4) == 0 ? Pick(fonts.Count()) : -1);
      f->SetStandard(Pick(2) == 0);
    }
  }

  void AddParaStyles(TRVStyle& style, Integer n) {
    TParaInfos& paras = *style.ParaStyles();
    for (Integer i = 0; i < n; ++i) {
      TParaInfo* p = paras.Add();
      p->SetAlignment(Pick(2) ? rvaLeft : rvaCenter);
      p->SetLeftIndent(10 * Pick(3));
      p->SetFirstIndent(10 * Pick(2));
      p->SetSpaceBefore(5 * Pick(2));
      TRVParaOptions options;
      if (Pick(6) == 0) options.Include(rvpaoKeepWithNext);
      if (Pick(8) == 0) options.Include(rvpaoReadOnly);
      p->SetOptions(options);
      if (Pick(8) == 0) p->SetLineSpacing(150);
      p->SetStyleName(Pick(2) ? u"Para" : u"para");
      p->SetNextParaNo(Pick(4) == 0 ? Pick(paras.Count()) : -1);
    }
  }

  // Fonts 0-2 are one font in three spellings; number 7 is given twice (the first counts) and
  // number 9 not at all (the default font, 0, stands for it).
  std::string RTF(bool styleSheet) {
    std::string r =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 ARIAL;}{\\f2 arial;}{\\f3\\fcharset0 Courier New;}"
        "{\\f7 Tahoma;}{\\f7 Verdana;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\n";
    if (styleSheet) r += "{\\stylesheet{\\s0 Normal;}}\n";
    const char* fonts[] = {"\\f0", "\\f1", "\\f2", "\\f3", "\\f7", "\\f9"};
    for (Integer p = 10 + Pick(20); p > 0; --p) {
      r += "\\pard\\plain";
      r += Pick(2) ? "\\ql" : "\\qc";
      r += "\\li" + std::to_string(150 * Pick(3)) + "\\fi" + std::to_string(150 * Pick(2));
      if (Pick(2)) r += "\\sb75";
      if (Pick(6) == 0) r += "\\keepn";
      if (Pick(8) == 0) r += "\\sl360\\slmult1";
      r += " ";
      for (Integer n = Pick(5); n > 0; --n) {
        r += std::string("{") + fonts[Pick(6)] + (Pick(2) ? "\\fs20" : "\\fs24") + "\\cf" + std::to_string(Pick(3));
        if (Pick(4) == 0) r += "\\b";
        r += " text}";
      }
      r += "\\par\n";
    }
    return r + "}";
  }
};

TEST(RTFImportStyleSearch, EveryRunAndParagraphGetsTheFirstStyleThatStandsForIt) {
  TStyleSearchCase gen{std::mt19937(5151)};
  Integer reused = 0, added = 0;
  for (int round = 0; round < 60; ++round) {
    const bool templates = round % 2 == 1;
    const bool styleSheet = templates && round % 6 == 5;
    TRVStyle style;
    gen.AddTextStyles(style, 20 + gen.Pick(40));
    gen.AddParaStyles(style, 10 + gen.Pick(30));
    TRVDataRootProperties rootProps(nullptr);
    rootProps.UseStyleTemplates = templates;
    TStyleSearchRoot doc(&style);
    doc.RootProps = &rootProps;
    const Integer textBefore = style.TextStyles()->Count();
    const std::string rtf = gen.RTF(styleSheet);
    ASSERT_EQ(ReadStyleSearchRTF(doc, rtf), rtf_ec_OK) << rtf;
    const TFontInfos& fonts = *style.TextStyles();
    const TParaInfos& paras = *style.ParaStyles();
    // With style templates the sheet's own search compares every property.
    const auto sameText = [&](Integer a, Integer b) {
      return templates ? fonts[b]->IsEqual(fonts[a], TRVFontInfoProperties{}) : SameForRun(fonts[a], fonts[b]);
    };
    const auto samePara = [&](Integer a, Integer b) {
      return templates ? paras[b]->IsEqual(paras[a], TRVParaInfoProperties{}) : SameForParagraph(paras[a], paras[b]);
    };
    for (Integer i = 0; i < doc.ItemCount(); ++i) {
      const TCustomRVItemInfo* item = doc.GetItem(i);
      ASSERT_TRUE(item->StyleNo >= 0 && item->StyleNo < fonts.Count()) << rtf;
      ASSERT_TRUE(item->ParaNo >= 0 && item->ParaNo < paras.Count()) << rtf;
      for (Integer j = 0; j < item->StyleNo; ++j)
        EXPECT_FALSE(sameText(j, item->StyleNo))
            << "round " << round << ", item " << i << ": text style " << j << " stands for " << item->StyleNo;
      for (Integer j = 0; j < item->ParaNo; ++j)
        EXPECT_FALSE(samePara(j, item->ParaNo))
            << "round " << round << ", item " << i << ": paragraph style " << j << " stands for " << item->ParaNo;
      if (!styleSheet) (item->StyleNo < textBefore ? reused : added) += 1;
    }
    // Font 7 is Tahoma (the first of that number), font 9 the default font.
    for (Integer i = styleSheet ? 0 : textBefore; i < fonts.Count(); ++i)
      EXPECT_NE(fonts[i]->FontName(), u"Verdana") << "round " << round;
  }
  // The sheets had styles for some runs, and lacked them for others.
  EXPECT_GT(reused, 0);
  EXPECT_GT(added, 0);
}

TEST(RTFImportStyleSearch, RunsOfManyParagraphTemplatesTakeTheFirstEqualStyle) {
  // A sheet of paragraph styles read as templates, half of them formatted alike, each used by
  // paragraphs whose runs differ from the runs of the others in their paragraph's template
  // alone; then the same read in again (inserted): every run and paragraph gets the first style
  // equal to what it needs, and the second read finds them all.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Tahoma;}}\n{\\stylesheet{\\s0 Normal;}";
  constexpr int kStyles = 40;
  for (int i = 1; i <= kStyles; ++i)
    rtf += "{\\s" + std::to_string(i) + "\\sbasedon0\\snext" + std::to_string(i % kStyles + 1) +
           (i % 2 ? "\\li300" : "") + " Body " + std::to_string(i) + ";}";
  rtf += "}\n";
  for (int p = 0; p < 3 * kStyles; ++p) {
    const int i = 1 + p * 7 % kStyles;
    rtf += "\\pard\\plain\\s" + std::to_string(i) + (i % 2 ? "\\li300" : "") + " {\\f" + std::to_string(p % 2) +
           (p % 3 ? "" : "\\b") + " run}{\\f0 tail}\\par\n";
  }
  rtf += "}";
  TRVStyle style;
  TRVDataRootProperties rootProps(nullptr);
  rootProps.UseStyleTemplates = true;
  TStyleSearchRoot doc(&style);
  doc.RootProps = &rootProps;
  const TFontInfos& fonts = *style.TextStyles();
  const TParaInfos& paras = *style.ParaStyles();
  const auto expectFirstEqualStyles = [&] {
    for (Integer i = 0; i < doc.ItemCount(); ++i) {
      const TCustomRVItemInfo* item = doc.GetItem(i);
      ASSERT_TRUE(item->StyleNo >= 0 && item->StyleNo < fonts.Count());
      for (Integer j = 0; j < item->StyleNo; ++j)
        EXPECT_FALSE(fonts[item->StyleNo]->IsEqual(fonts[j], TRVFontInfoProperties{})) << i << " " << j;
      for (Integer j = 0; j < item->ParaNo; ++j)
        EXPECT_FALSE(paras[item->ParaNo]->IsEqual(paras[j], TRVParaInfoProperties{})) << i << " " << j;
    }
  };
  ASSERT_EQ(ReadStyleSearchRTF(doc, rtf), rtf_ec_OK);
  ASSERT_EQ(style.StyleTemplates()->Count(), kStyles + 1);
  expectFirstEqualStyles();
  const Integer textStyles = fonts.Count(), paraStyles = paras.Count();
  EXPECT_GT(textStyles, kStyles) << "runs of each paragraph template have styles of their own";
  const Integer items = doc.ItemCount();
  ASSERT_EQ(ReadStyleSearchRTF(doc, rtf, true), rtf_ec_OK);
  EXPECT_GT(doc.ItemCount(), items);
  EXPECT_EQ(style.StyleTemplates()->Count(), kStyles + 1);
  EXPECT_EQ(fonts.Count(), textStyles) << "each run finds the style the first read made";
  EXPECT_EQ(paras.Count(), paraStyles);
  expectFirstEqualStyles();
}

}  // namespace
