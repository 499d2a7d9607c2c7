// Random documents written as RTF by a generator of this test (not the engine's writer), from a
// fixed seed: runs with fonts, sizes, bold, italic, underline and colours in paragraphs with
// alignments, indents, spacing, line spacing, tabs and borders. Loaded with styles added as
// needed, every character keeps its run's formatting and every paragraph its properties; a
// second load into the same style sheet adds no style.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Classes.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

struct TGenRun {
  Integer Font = 0, SizeDouble = 24, Color = 1;
  bool Bold = false, Italic = false, Underline = false;
  std::u16string Text;
};

struct TGenPara {
  TRVAlignment Alignment = rvaLeft;
  Integer LeftTw = 0, RightTw = 0, FirstTw = 0, BeforeTw = 0, AfterTw = 0;
  // 0 single; 1 multiple (LineValue twips of 240 per line); 2 at least; 3 exact.
  Integer LineKind = 0, LineValue = 0;
  std::vector<std::pair<Integer, TRVTabAlign>> Tabs;  // positions in twips
  bool Box = false;
  std::vector<TGenRun> Runs;
};

const char* const kFonts[] = {"Arial", "Times New Roman", "Courier New"};
const TColor kColors[] = {clNone, TColor(0x0000FF), TColor(0x008000), TColor(0xFF0000)};  // cf1 red, cf2 green, cf3 blue

std::vector<TGenPara> GenerateDocument(std::mt19937& rng, Integer ParaCount) {
  auto pick = [&rng](Integer n) { return Integer(rng() % Cardinal(n)); };
  std::vector<TGenPara> doc;
  for (Integer p = 0; p < ParaCount; ++p) {
    TGenPara para;
    para.Alignment = static_cast<TRVAlignment>(pick(4));
    para.LeftTw = pick(4) * 360;
    para.RightTw = pick(3) * 180;
    para.FirstTw = pick(3) * 240 - (para.LeftTw > 0 ? 240 : 0);
    para.BeforeTw = pick(3) * 120;
    para.AfterTw = pick(3) * 60;
    para.LineKind = pick(4);
    const Integer multiples[] = {240, 360, 480};
    para.LineValue = para.LineKind == 1 ? multiples[pick(3)] : para.LineKind >= 2 ? 200 + pick(5) * 40 : 0;
    for (Integer t = pick(3), pos = 0; t > 0; --t) {
      pos += 720 + pick(4) * 360;
      para.Tabs.emplace_back(pos, static_cast<TRVTabAlign>(pick(3)));
    }
    para.Box = pick(5) == 0;
    for (Integer r = 1 + pick(4); r > 0; --r) {
      TGenRun run;
      run.Font = pick(3);
      run.SizeDouble = 16 + 2 * pick(12);
      run.Color = 1 + pick(3);
      run.Bold = pick(2);
      run.Italic = pick(2);
      run.Underline = pick(3) == 0;
      for (Integer w = 1 + pick(3); w > 0; --w) {
        for (Integer c = 1 + pick(6); c > 0; --c) run.Text += char16_t(u'a' + pick(26));
        run.Text += u' ';
      }
      para.Runs.push_back(run);
    }
    doc.push_back(para);
  }
  return doc;
}

std::string WriteRTF(const std::vector<TGenPara>& doc) {
  std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl";
  for (int f = 0; f < 3; ++f) s += "{\\f" + std::to_string(f) + "\\fcharset0 " + kFonts[f] + ";}";
  s += "}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\n";
  const char* align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
  const char* tabAlign[] = {"", "\\tqr", "\\tqc"};
  for (const TGenPara& p : doc) {
    s += "\\pard\\plain";
    s += align[p.Alignment];
    s += "\\li" + std::to_string(p.LeftTw) + "\\ri" + std::to_string(p.RightTw) + "\\fi" + std::to_string(p.FirstTw);
    s += "\\sb" + std::to_string(p.BeforeTw) + "\\sa" + std::to_string(p.AfterTw);
    switch (p.LineKind) {
      case 1: s += "\\sl" + std::to_string(p.LineValue) + "\\slmult1"; break;
      case 2: s += "\\sl" + std::to_string(p.LineValue) + "\\slmult0"; break;
      case 3: s += "\\sl-" + std::to_string(p.LineValue) + "\\slmult0"; break;
      default: break;
    }
    for (const auto& [pos, a] : p.Tabs) s += std::string(tabAlign[a]) + "\\tx" + std::to_string(pos);
    if (p.Box) s += "\\box\\brdrs\\brdrw15\\brsp40";
    s += "\n";
    for (const TGenRun& r : p.Runs) {
      s += "{\\f" + std::to_string(r.Font) + "\\fs" + std::to_string(r.SizeDouble) + "\\cf" + std::to_string(r.Color);
      if (r.Bold) s += "\\b";
      if (r.Italic) s += "\\i";
      if (r.Underline) s += "\\ul";
      s += " ";
      for (char16_t c : r.Text) s += char(c);
      s += "}";
    }
    s += "\\par\n";
  }
  return s + "}";
}

class TPropertyRoot : public TTestFormattedData {
 public:
  explicit TPropertyRoot(TRVStyle* style) : TTestFormattedData(style) { Flags = {rvflRoot}; }
};

TRVRTFErrorCode LoadGenerated(TRVStyle& style, TPropertyRoot& doc, const std::string& rtf) {
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  TMemoryStream ms;
  ms.WriteString(rtf);
  ms.SetPosition(0);
  return props.ReadFromStream(ms, &doc, false);
}

// What is wrong with the loaded paragraph starting at item First (which ends before Next).
std::string ParagraphFault(TPropertyRoot& doc, TRVStyle& style, const TGenPara& p, Integer First, Integer Next) {
  std::string o;
  std::vector<const TGenRun*> charRuns;
  std::u16string expected;
  for (const TGenRun& r : p.Runs) {
    expected += r.Text;
    charRuns.insert(charRuns.end(), r.Text.size(), &r);
  }
  std::u16string text;
  for (Integer i = First; i < Next; ++i) {
    const std::u16string t = doc.GetItemTextW(i);
    TFontInfo* f = (*style.TextStyles())[doc.GetItem(i)->StyleNo];
    for (size_t c = 0; c < t.size(); ++c) {
      const size_t at = text.size() + c;
      if (at >= charRuns.size()) break;
      const TGenRun& r = *charRuns[at];
      if (f->FontName() != UnicodeString(kFonts[r.Font], kFonts[r.Font] + strlen(kFonts[r.Font])) ||
          f->SizeDouble() != r.SizeDouble || f->Color() != kColors[r.Color] ||
          f->Style().Contains(fsBold) != r.Bold || f->Style().Contains(fsItalic) != r.Italic ||
          f->Style().Contains(fsUnderline) != r.Underline) {
        o += "character " + std::to_string(at) + " lost its run's formatting; ";
        break;
      }
    }
    text += t;
    if (i > First && !doc.GetItem(i)->SameAsPrev()) o += "a paragraph split; ";
  }
  if (text != expected) o += "text differs; ";
  TParaInfo* s = (*style.ParaStyles())[doc.GetItem(First)->ParaNo];
  if (s->Alignment() != p.Alignment) o += "alignment; ";
  if (!p.Box) {
    if (s->LeftIndent() != p.LeftTw || s->RightIndent() != p.RightTw) o += "indents; ";
    if (s->SpaceBefore() != p.BeforeTw || s->SpaceAfter() != p.AfterTw) o += "spacing; ";
    if (s->Border()->Style() != rvbNone) o += "a border appeared; ";
  } else {
    if (s->Border()->Style() != rvbSingle || !s->Border()->VisibleBorders()->Left() ||
        !s->Border()->VisibleBorders()->Bottom())
      o += "the box border; ";
    if (s->LeftIndent() < p.LeftTw || s->SpaceBefore() < p.BeforeTw) o += "indents under a border; ";
  }
  if (s->FirstIndent() != p.FirstTw) o += "first indent; ";
  switch (p.LineKind) {
    case 0:
      if (s->LineSpacingType() != rvlsPercent || s->LineSpacing() != 100) o += "single line spacing; ";
      break;
    case 1:
      if (s->LineSpacingType() != rvlsPercent || s->LineSpacing() != p.LineValue * 100 / 240) o += "multiple; ";
      break;
    case 2:
      if (s->LineSpacingType() != rvlsLineHeightAtLeast || s->LineSpacing() != p.LineValue) o += "at least; ";
      break;
    case 3:
      if (s->LineSpacingType() != rvlsLineHeightExact || s->LineSpacing() != p.LineValue) o += "exact; ";
      break;
  }
  if (s->Tabs()->Count() != Integer(p.Tabs.size())) {
    o += "tab count; ";
  } else {
    for (Integer t = 0; t < s->Tabs()->Count(); ++t)
      if (s->Tabs()->GetItem(t)->Position() != p.Tabs[t].first || s->Tabs()->GetItem(t)->Align() != p.Tabs[t].second)
        o += "tab " + std::to_string(t) + "; ";
  }
  return o;
}

TEST(RTFImportProperty, GeneratedDocumentsKeepRunsAndParagraphs) {
  std::mt19937 rng(20261213);
  for (int round = 0; round < 12; ++round) {
    const std::vector<TGenPara> gen = GenerateDocument(rng, 6 + round);
    const std::string rtf = WriteRTF(gen);
    TRVStyle style;
    style.ConvertToDifferentUnits(rvstuTwips);
    style.SetSpacesInTab(0);
    TPropertyRoot doc(&style);
    ASSERT_EQ(LoadGenerated(style, doc, rtf), rtf_ec_OK) << rtf;
    std::vector<Integer> starts;
    for (Integer i = 0; i < doc.ItemCount(); ++i)
      if (!doc.GetItem(i)->SameAsPrev()) starts.push_back(i);
    ASSERT_EQ(starts.size(), gen.size()) << rtf;
    for (size_t p = 0; p < gen.size(); ++p) {
      const Integer next = p + 1 < starts.size() ? starts[p + 1] : doc.ItemCount();
      EXPECT_EQ(ParagraphFault(doc, style, gen[p], starts[p], next), "") << "round " << round << " paragraph " << p
                                                                         << "\n" << rtf;
    }
    const Integer texts = style.TextStyles()->Count(), paras = style.ParaStyles()->Count();
    TPropertyRoot again(&style);
    ASSERT_EQ(LoadGenerated(style, again, rtf), rtf_ec_OK);
    EXPECT_EQ(style.TextStyles()->Count(), texts) << "round " << round;
    EXPECT_EQ(style.ParaStyles()->Count(), paras) << "round " << round;
  }
}

}  // namespace
