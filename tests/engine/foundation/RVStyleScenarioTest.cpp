// Whole style sheets used the way documents use them: many styles converted through every unit,
// streamed, kept in INI keys and merged into one another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Classes.h"
#include "ComponentStream.h"
#include "Graphics.h"
#include "IniFiles.h"
#include "RVClasses.h"
#include "RVStyle.h"
#include "RVWinGrIn.h"
#include "SysUtils.h"

namespace {

// A sheet in pixels with text and paragraph styles that use every kind of length: indents, spaces,
// exact line spacing, borders with offsets, backgrounds with offsets, unsorted tab stops and
// templates; the next-style links point forward and backward.
void FillSheet(TRVStyle& s, Integer seed) {
  s.SetDefTabWidth(48 + seed);
  for (Integer i = 0; i < 4; ++i) {
    TFontInfo* f = s.TextStyles()->Add();
    f->SetCharSpacing(i * 3 - 4 + seed);
    f->SetEmptyWidth(i * 7);
    f->SetColor(TColor(0x102030 * (i + 1)));
    f->SetNextStyleNo(i == 0 ? 9 : 1);  // forward to the last added style, back to style 1
  }
  for (Integer i = 0; i < 5; ++i) {
    TParaInfo* p = s.ParaStyles()->Add();
    p->SetLeftIndent(10 * i + seed);
    p->SetFirstIndent(-5 * i);
    p->SetRightIndent(3 * i);
    p->SetSpaceBefore(i + 1);
    p->SetSpaceAfter(2 * i);
    p->SetLineSpacingType(i % 2 ? rvlsPercent : rvlsLineHeightExact);
    p->SetLineSpacing(i % 2 ? 150 : 20 + i);
    p->Border()->SetStyle(TRVBorderStyle(1 + i % 5));
    p->Border()->SetWidth(1 + i);
    p->Border()->SetInternalWidth(i);
    p->Border()->SetColor(TColor(0x0000FF << (i % 3 * 8)));
    p->Border()->VisibleBorders()->SetValues(true, i % 2 == 0, true, i % 3 != 0);
    p->Border()->BorderOffsets()->SetAll(i);
    p->Border()->BorderOffsets()->SetLeft(-i);
    p->Background()->SetColor(TColor(0x00C0C0 + i));
    p->Background()->SetOpacity(100000 - 20000 * i);
    p->Background()->BorderOffsets()->SetAll(2 * i);
    for (Integer pos : {96 * (i + 2), 48, 200 + i}) p->Tabs()->Add()->SetPosition(pos);
    p->SetNextParaNo(i == 0 ? 6 : 1);
    p->SetDefStyleNo(6 + i % 4);
  }
  TRVStyleTemplate* t = s.StyleTemplates()->Add();
  t->SetName(u"Body");
  t->ParaStyle()->SetLeftIndent(24 + seed);
  t->TextStyle()->SetCharSpacing(2);
  s.ParaStyles()->GetItem(3)->SetStyleTemplateId(t->Id());
}

// Every length of a paragraph style, in one list, for comparing sheets in different units.
std::vector<Integer> Lengths(const TParaInfo* p) {
  std::vector<Integer> v{p->LeftIndent(), p->FirstIndent(), p->RightIndent(), p->SpaceBefore(), p->SpaceAfter(),
                         p->LineSpacing(), p->Border()->Width(), p->Border()->InternalWidth(),
                         p->Border()->BorderOffsets()->Left(), p->Border()->BorderOffsets()->Top(),
                         p->Background()->BorderOffsets()->Right()};
  for (Integer i = 0; i < p->Tabs()->Count(); ++i) v.push_back(p->Tabs()->GetItem(i)->Position());
  return v;
}

void ExpectSameStyles(const TRVStyle& a, const TRVStyle& b) {
  ASSERT_EQ(a.TextStyles()->Count(), b.TextStyles()->Count());
  for (Integer i = 0; i < a.TextStyles()->Count(); ++i)
    EXPECT_TRUE(a.TextStyles()->GetItem(i)->IsEqual(b.TextStyles()->GetItem(i), {})) << "text " << i;
  ASSERT_EQ(a.ParaStyles()->Count(), b.ParaStyles()->Count());
  for (Integer i = 0; i < a.ParaStyles()->Count(); ++i)
    EXPECT_TRUE(a.ParaStyles()->GetItem(i)->IsEqual(b.ParaStyles()->GetItem(i), {})) << "para " << i;
}

// At 96 pixels per inch a pixel is 15 twips, so a sheet survives pixels -> twips -> EMU ->
// pixels exactly; at 100 pixels per inch a pixel is 14.4 twips and every length passes through
// whole twips, so lengths round the way a single conversion of each step rounds.
TEST(RVStyleScenario, SheetThroughEveryUnit) {
  for (Integer ppi : {96, 100}) {
    SCOPED_TRACE(ppi);
    TRVStyle s, original;
    s.SetUnitsPixelsPerInch(ppi);
    original.SetUnitsPixelsPerInch(ppi);
    FillSheet(s, 1);
    FillSheet(original, 1);
    s.ParaStyles()->GetItem(-1);
    s.TextStyles()->GetItem(-1);

    s.ConvertToTwips();
    for (Integer i = 0; i < s.ParaStyles()->Count(); ++i) {
      const std::vector<Integer> px = Lengths(original.ParaStyles()->GetItem(i)),
                                 tw = Lengths(s.ParaStyles()->GetItem(i));
      ASSERT_EQ(px.size(), tw.size());
      for (size_t k = 0; k < px.size(); ++k) {
        const bool percent = original.ParaStyles()->GetItem(i)->LineSpacingType() == rvlsPercent;
        const Integer expected = k == 5 && percent ? px[k] : original.StandardPixelsToTwips(px[k]);
        EXPECT_EQ(tw[k], expected) << "para " << i << " length " << k;
      }
    }
    const std::vector<std::vector<Integer>> twipsLengths = [&] {
      std::vector<std::vector<Integer>> r;
      for (Integer i = 0; i < s.ParaStyles()->Count(); ++i) r.push_back(Lengths(s.ParaStyles()->GetItem(i)));
      return r;
    }();

    s.ConvertToEMU();
    EXPECT_EQ(s.Units(), rvstuEMU);
    for (Integer i = 0; i < s.ParaStyles()->Count(); ++i) {
      const std::vector<Integer> emu = Lengths(s.ParaStyles()->GetItem(i));
      const bool percent = s.ParaStyles()->GetItem(i)->LineSpacingType() == rvlsPercent;
      for (size_t k = 0; k < emu.size(); ++k)
        EXPECT_EQ(emu[k], k == 5 && percent ? twipsLengths[i][k] : twipsLengths[i][k] * 635) << i << " " << k;
    }

    s.ConvertToPixels();
    EXPECT_EQ(s.Units(), rvstuPixels);
    EXPECT_EQ(s.UnitsPixelsPerInch(), ppi);
    for (Integer i = 0; i < s.ParaStyles()->Count(); ++i) {
      const std::vector<Integer> back = Lengths(s.ParaStyles()->GetItem(i));
      for (size_t k = 0; k < back.size(); ++k) {
        const bool percent = s.ParaStyles()->GetItem(i)->LineSpacingType() == rvlsPercent;
        const Integer expected = k == 5 && percent ? twipsLengths[i][k] : s.TwipsToStandardPixels(twipsLengths[i][k]);
        EXPECT_EQ(back[k], expected) << i << " " << k;
      }
    }
    for (Integer i = 0; i < s.TextStyles()->Count(); ++i) {
      const Integer cs = original.TextStyles()->GetItem(i)->CharSpacing();
      EXPECT_EQ(s.TextStyles()->GetItem(i)->CharSpacing(),
                s.TwipsToStandardPixels(original.StandardPixelsToTwips(cs)))
          << i;
    }
    if (ppi == 96) {
      // Template identifiers are drawn per sheet; only the lengths are compared here.
      original.ParaStyles()->GetItem(3)->SetStyleTemplateId(s.ParaStyles()->GetItem(3)->StyleTemplateId());
      ExpectSameStyles(s, original);
      EXPECT_EQ(s.DefTabWidth(), original.DefTabWidth());
      EXPECT_EQ(s.StyleTemplates()->GetItem(0)->ParaStyle()->LeftIndent(), 25);
    } else {
      // 5 px = 72 twips exactly; 1 px = 14 twips = 0.97 px, back to 1; 11 px = 158 twips = 10.97 px
      EXPECT_EQ(s.ParaStyles()->GetItem(2)->LeftIndent(), 1);
      EXPECT_EQ(s.ParaStyles()->GetItem(3)->LeftIndent(), 11);
    }
    // Tabs are in position order in every unit.
    for (Integer i = 0; i < s.ParaStyles()->Count(); ++i) {
      const TRVTabInfos* tabs = s.ParaStyles()->GetItem(i)->Tabs();
      for (Integer k = 1; k < tabs->Count(); ++k)
        EXPECT_LT(tabs->GetItem(k - 1)->Position(), tabs->GetItem(k)->Position()) << i;
    }
  }
}

// A sheet converted to EMU (the largest numbers) streams through the component stream and keeps
// its paragraph styles' INI keys, both reading back equal styles.
TEST(RVStyleScenario, ConvertedSheetStreamsAndKeepsIniKeys) {
  TRVStyle s;
  FillSheet(s, 3);
  s.ConvertToEMU();

  TMemoryStream stream;
  WriteComponentToStream(stream, &s);
  stream.SetPosition(0);
  TRVStyle back;
  ReadComponentFromStream(stream, &back);
  EXPECT_EQ(back.Units(), rvstuEMU);
  EXPECT_EQ(back.DefTabWidth(), s.DefTabWidth());
  ExpectSameStyles(back, s);
  ASSERT_EQ(back.StyleTemplates()->Count(), 1);
  EXPECT_EQ(back.StyleTemplates()->GetItem(0)->ParaStyle()->LeftIndent(),
            s.StyleTemplates()->GetItem(0)->ParaStyle()->LeftIndent());

  TMemIniFile ini(u"");
  s.ParaStyles()->SaveToINI(&ini, u"Paras");
  TRVStyle fromIni;
  fromIni.SetUnits(rvstuEMU);
  fromIni.ParaStyles()->LoadFromINI(&ini, u"Paras");
  ASSERT_EQ(fromIni.ParaStyles()->Count(), s.ParaStyles()->Count());
  for (Integer i = 0; i < s.ParaStyles()->Count(); ++i)
    EXPECT_TRUE(fromIni.ParaStyles()->GetItem(i)->IsEqual(s.ParaStyles()->GetItem(i), {})) << i;
}

// Merging one whole sheet into another: every incoming style maps to a style equal to it, and
// the links between styles land on the styles their targets were mapped to.
TEST(RVStyleScenario, MergeSheetIntoSheet) {
  for (TRVStyleMergeMode mode : {rvs_merge_SmartMerge, rvs_merge_Append, rvs_merge_Map}) {
    SCOPED_TRACE(mode);
    TRVStyle target, incoming;
    FillSheet(target, 0);
    FillSheet(incoming, 0);
    // Half the incoming styles differ from every existing one.
    for (Integer i : {1, 3}) incoming.TextStyles()->GetItem(6 + i)->SetCharSpacing(100 + i);
    for (Integer i : {3, 4}) incoming.ParaStyles()->GetItem(2 + i)->SetRightIndent(77 + i);
    const Integer textCount = target.TextStyles()->Count(), paraCount = target.ParaStyles()->Count();

    TRVIntegerList textMap, paraMap;
    target.TextStyles()->MergeWith(incoming.TextStyles(), mode, &textMap, nullptr, nullptr);
    target.ParaStyles()->MergeWith(incoming.ParaStyles(), mode, &paraMap, &textMap, nullptr);
    ASSERT_EQ(textMap.Count(), incoming.TextStyles()->Count());
    ASSERT_EQ(paraMap.Count(), incoming.ParaStyles()->Count());

    if (mode == rvs_merge_Map) {
      EXPECT_EQ(target.TextStyles()->Count(), textCount) << "map mode never adds";
      EXPECT_EQ(target.ParaStyles()->Count(), paraCount);
      for (Integer i = 0; i < textMap.Count(); ++i) {
        ASSERT_GE(textMap[i], 0);
        ASSERT_LT(textMap[i], textCount);
      }
      // Styles with an equal existing style map onto it.
      EXPECT_EQ(textMap[8], 8);
      EXPECT_EQ(paraMap[4], 4);
      continue;
    }
    for (Integer i = 0; i < textMap.Count(); ++i) {
      SCOPED_TRACE(i);
      const TFontInfo* in = incoming.TextStyles()->GetItem(i);
      const TFontInfo* here = target.TextStyles()->GetItem(textMap[i]);
      EXPECT_TRUE(here->IsEqual(in, TRVFontInfoProperties{rvfiNextStyleNo}));
      if (in->NextStyleNo() >= 0) { EXPECT_EQ(here->NextStyleNo(), textMap[in->NextStyleNo()]); }
      if (mode == rvs_merge_Append) { EXPECT_EQ(textMap[i], textCount + i); }
    }
    for (Integer i = 0; i < paraMap.Count(); ++i) {
      SCOPED_TRACE(i);
      const TParaInfo* in = incoming.ParaStyles()->GetItem(i);
      const TParaInfo* here = target.ParaStyles()->GetItem(paraMap[i]);
      EXPECT_TRUE(here->IsEqual(in, TRVParaInfoProperties{rvpiNextParaNo, rvpiDefStyleNo}));
      if (in->NextParaNo() >= 0) { EXPECT_EQ(here->NextParaNo(), paraMap[in->NextParaNo()]); }
      if (in->DefStyleNo() >= 0) { EXPECT_EQ(here->DefStyleNo(), textMap[in->DefStyleNo()]); }
    }
    if (mode == rvs_merge_SmartMerge) {
      // Style 6 continues with style 9, which changed: it is kept as a copy whose link follows.
      EXPECT_EQ(textMap[8], 8);
      EXPECT_GE(textMap[6], textCount);
      EXPECT_GE(textMap[7], textCount);
      EXPECT_EQ(paraMap[4], 4);
      EXPECT_GE(paraMap[2], paraCount) << "its next paragraph style changed";
      EXPECT_GE(paraMap[3], paraCount) << "its default text style changed";
    }
    // Find-or-add after the merge finds the merged copies rather than adding more.
    const Integer afterMerge = target.TextStyles()->Count();
    TFontInfo probe(nullptr);
    probe.Assign(target.TextStyles()->GetItem(textMap[7]));
    EXPECT_EQ(target.FindTextStyle(&probe), textMap[7]);
    EXPECT_EQ(target.TextStyles()->Count(), afterMerge);
  }
}

// Every paragraph style of a sheet in twips drawn at screen and at printer resolution: the
// background fills its offset rectangle, and each border line is as thick as the sheet's width
// turned into pixels at that resolution.
TEST(RVStyleScenario, ParagraphDecorationsAtTwoResolutions) {
  TRVStyle s;
  FillSheet(s, 0);
  s.ConvertToTwips();
  TRVWinGraphicInterface gi;
  for (Integer ppi : {96, 600}) {
    SCOPED_TRACE(ppi);
    const Integer cell = MulDiv(90, ppi, 96), side = cell * s.ParaStyles()->Count();
    TBitmap bmp(side, cell);
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(TRect(0, 0, side, cell));
    for (Integer i = 0; i < s.ParaStyles()->Count(); ++i) {
      const TParaInfo* p = s.ParaStyles()->GetItem(i);
      const Integer m = cell / 3;
      const TRect text(i * cell + m, m, (i + 1) * cell - m, cell - m);
      TRect back = text;
      p->Background()->PrepareDraw(back, &s, ppi);
      p->Background()->Draw(back, c, false, rvcmColor, &gi, false, nullptr);
      p->Border()->Draw(text, c, &s, &gi, rvcmColor, ppi, nullptr);
      // The background's own offsets, in pixels of this resolution.
      const Integer off = s.GetAsPixels(p->Background()->BorderOffsets()->Right(), ppi, 1);
      EXPECT_EQ(back.Right, text.Right + off);
      if (p->Border()->Style() == rvbSingle) {
        // The top line: from the border's top edge, inflated by its offset and one pixel, up.
        const Integer w = s.GetAsPixels(p->Border()->Width(), ppi, 1);
        const Integer top = text.Top - s.GetAsPixels(p->Border()->BorderOffsets()->Top(), ppi, 1) - 1;
        const Integer x = (text.Left + text.Right) / 2;
        for (Integer y = top; y > top - w; --y)
          EXPECT_EQ(ColorToRGB(c->GetPixel(x, y)) & 0xFFFFFF, ColorToRGB(p->Border()->Color()) & 0xFFFFFF)
              << i << " y " << y;
        EXPECT_NE(ColorToRGB(c->GetPixel(x, top - w)) & 0xFFFFFF, ColorToRGB(p->Border()->Color()) & 0xFFFFFF);
      }
    }
    if (const char* dir = std::getenv("RV_SCENARIO_IMAGES")) {
      TFileStream f(UTF8ToUnicode(dir) + u"/paras" + IntToStr(ppi) + u".bmp", fmCreate);
      bmp.SaveToStream(&f);
    }
  }
}

// A stop added after others and left at position 0 is in order at once, so a search finds it,
// the next stop after a negative X is it, and the style streams and reads back equal.
TEST(RVStyleScenario, StopAddedAtZeroTakesItsPlace) {
  TRVStyle s;
  TParaInfo* p = s.ParaStyles()->Add();
  p->SetLeftIndent(-20);
  for (Integer pos : {30, 60}) p->Tabs()->Add()->SetPosition(pos);
  TRVTabInfo* zero = p->Tabs()->Add();
  zero->SetPosition(0);
  zero->SetAlign(rvtaRight);
  ASSERT_EQ(p->Tabs()->Count(), 3);
  EXPECT_EQ(zero->Index(), 0);
  EXPECT_EQ(p->Tabs()->Find(0), 0);
  EXPECT_EQ(p->Tabs()->Find(60), 2);

  const TRVScreenAndDevice sad{96, 96, 96, 96, 96};
  Integer pos = 0;
  TRVUnicodeString leader;
  TRVTabAlign align = rvtaLeft;
  s.GetNextTab(2, -10, sad, pos, leader, align, rvbdLeftToRight, -20, 0, 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(align, rvtaRight);

  TMemoryStream stream;
  WriteComponentToStream(stream, &s);
  stream.SetPosition(0);
  TRVStyle back;
  ReadComponentFromStream(stream, &back);
  EXPECT_TRUE(back.ParaStyles()->GetItem(2)->IsEqual(p, {}));
  TParaInfo copy(nullptr);
  copy.Assign(p);
  EXPECT_EQ(back.FindParaStyle(&copy), 2) << "found, not added again";
}

}  // namespace
