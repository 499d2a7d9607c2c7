// Random documents written as RTF by a generator of this test (not the engine's writer), from a
// fixed seed: runs with fonts, sizes, bold, italic, underline and colours in paragraphs with
// alignments, indents, spacing, line spacing, tabs and borders. Loaded with styles added as
// needed, every character keeps its run's formatting and every paragraph its properties; a
// second load into the same style sheet adds no style. Such a document saved by the engine's RTF
// writer and loaded into a fresh viewer reads back the same.
// Random documents built in the engine (text styles with national charsets, text in several
// scripts with characters beyond the BMP, hyperlinks, list markers, footnotes and endnotes,
// pictures, tables with merged cells and nested tables) read back from the engine's RTF with the
// same text, formatting and table structure; as XHTML they are well-formed XML, and their plain
// text loads and writes back the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Classes.h"
#include "RVFontInfo.h"
#include "RVGraphicItem.h"
#include "RVHTMLCSSWriter.h"
#include "RVItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVRTFWriter.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"
#include "ToolOutput.h"
#include "VazeVeda.h"
#include "GuiApplication.h"
#include "Forms.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

// Checks RTF reading from two sides. Plain descriptions (TGenPara holding TGenRun) are drawn at
// random, turned into RTF text by WriteRTF and, once loaded, compared with the description by
// ParagraphFault. TRichDocument instead fills an engine document directly, and DescribeRich
// flattens both the source and the document read back into lines that can be compared. Each test
// passes one random generator through all its rounds, so what a round gets depends on every draw
// made before it. Style sheets are the other shared state: loading adds to them, and their counts
// and contents are what the checks look at.
struct TGenRun {
  Integer Font = 0, SizeDouble = 24, Color = 1;
  bool Bold = false, Italic = false, Underline = false;
  std::u16string Text;
};

// Lengths are in twips, the unit of the RTF control words, so WriteRTF prints them unchanged and
// ParagraphFault compares them directly with a style sheet that is also in twips.
struct TGenPara {
  TRVAlignment Alignment = rvaLeft;
  Integer LeftTw = 0, RightTw = 0, FirstTw = 0, BeforeTw = 0, AfterTw = 0;
  // 0 single; 1 multiple (LineValue twips of 240 per line); 2 at least; 3 exact.
  Integer LineKind = 0, LineValue = 0;
  std::vector<std::pair<Integer, TRVTabAlign>> Tabs;  // positions in twips
  bool Box = false;
  std::vector<TGenRun> Runs;
};

// The position in this table is the font number in the file: WriteRTF declares entry 1 as \f1, and
// ParagraphFault looks the name up by the same number.
const char* const kFonts[] = {"Arial", "Times New Roman", "Courier New"};
// Indexed by the \cf number, so the order must follow the colour table in WriteRTF. TColor keeps
// red in the lowest byte, which is why red is 0x0000FF. Entry 0 only fills the place of the
// automatic colour, as runs draw 1 to 3.
const TColor kCfColors[] = {clNone, TColor(0x0000FF), TColor(0x008000), TColor(0xFF0000)};  // cf1 red, cf2 green, cf3 blue

// The order of the draws is part of the test data: adding, removing or moving one pick changes
// everything generated after it, in this round and the later ones.
std::vector<TGenPara> GenerateDocument(std::mt19937& rng, Integer ParaCount) {
  auto pick = [&rng](Integer n) { return Integer(rng() % Cardinal(n)); };
  std::vector<TGenPara> doc;
  for (Integer p = 0; p < ParaCount; ++p) {
    TGenPara para;
    // The number drawn is also the index into the align table of WriteRTF, so that table has to
    // list its control words in the order of the enum values.
    para.Alignment = static_cast<TRVAlignment>(pick(4));
    para.LeftTw = pick(4) * 360;
    para.RightTw = pick(3) * 180;
    // A hanging first line is drawn only where there is a left indent to hang into. With LeftTw
    // 360 the values are -240, 0 or 240, so the line starts at 120 or further right; with LeftTw 0
    // they are 0, 240 or 480.
    para.FirstTw = pick(3) * 240 - (para.LeftTw > 0 ? 240 : 0);
    para.BeforeTw = pick(3) * 120;
    para.AfterTw = pick(3) * 60;
    para.LineKind = pick(4);
    const Integer multiples[] = {240, 360, 480};
    // A multiple is 240, 360 or 480, the other two kinds get 200 to 360 in steps of 40, and single
    // spacing keeps 0, as WriteRTF writes no \sl for it.
    para.LineValue = para.LineKind == 1 ? multiples[pick(3)] : para.LineKind >= 2 ? 200 + pick(5) * 40 : 0;
    // None to two tabs. Each lies at least 720 twips after the one before, so positions are
    // distinct and ascending, and ParagraphFault can compare them index by index.
    for (Integer t = pick(3), pos = 0; t > 0; --t) {
      pos += 720 + pick(4) * 360;
      para.Tabs.emplace_back(pos, static_cast<TRVTabAlign>(pick(3)));
    }
    para.Box = pick(5) == 0;
    // At least one run, each with at least one word, so no paragraph is empty and each one has an
    // item from which its properties can be read.
    for (Integer r = 1 + pick(4); r > 0; --r) {
      TGenRun run;
      run.Font = pick(3);
      // In half-points, as \fs takes them: 16 to 38, that is 8 to 19 points in whole points.
      run.SizeDouble = 16 + 2 * pick(12);
      run.Color = 1 + pick(3);
      run.Bold = pick(2);
      run.Italic = pick(2);
      run.Underline = pick(3) == 0;
      // Only the letters a to z and spaces are used. None of them needs escaping in RTF, and each
      // fits a single byte, which WriteRTF and Describe rely on when they narrow characters to
      // char.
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

// Writes only control words whose effect ParagraphFault can work out from the same description,
// independently of the engine's own writer.
std::string WriteRTF(const std::vector<TGenPara>& doc) {
  std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl";
  for (int f = 0; f < 3; ++f) s += "{\\f" + std::to_string(f) + "\\fcharset0 " + kFonts[f] + ";}";
  // The semicolon right after \colortbl is entry 0, the automatic colour. It shifts red to \cf1,
  // green to \cf2 and blue to \cf3, matching kCfColors.
  s += "}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\n";
  const char* align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
  const char* tabAlign[] = {"", "\\tqr", "\\tqc"};
  for (const TGenPara& p : doc) {
    // Resets paragraph and character formatting. Without it, tabs, borders or spacing of the
    // paragraph before would carry over, since a property left out below means its default.
    s += "\\pard\\plain";
    s += align[p.Alignment];
    s += "\\li" + std::to_string(p.LeftTw) + "\\ri" + std::to_string(p.RightTw) + "\\fi" + std::to_string(p.FirstTw);
    s += "\\sb" + std::to_string(p.BeforeTw) + "\\sa" + std::to_string(p.AfterTw);
    // RTF tells the kinds apart by sign and \slmult: 280 becomes \sl280\slmult0 for at least and
    // \sl-280\slmult0 for exact, while a multiple of 360 becomes \sl360\slmult1, one and a half
    // lines.
    switch (p.LineKind) {
      case 1: s += "\\sl" + std::to_string(p.LineValue) + "\\slmult1"; break;
      case 2: s += "\\sl" + std::to_string(p.LineValue) + "\\slmult0"; break;
      case 3: s += "\\sl-" + std::to_string(p.LineValue) + "\\slmult0"; break;
      default: break;
    }
    // An alignment word applies to the \tx that follows it, so it has to come first. A left tab
    // has no such word, hence the empty first entry of tabAlign.
    for (const auto& [pos, a] : p.Tabs) s += std::string(tabAlign[a]) + "\\tx" + std::to_string(pos);
    if (p.Box) s += "\\box\\brdrs\\brdrw15\\brsp40";
    s += "\n";
    for (const TGenRun& r : p.Runs) {
      // The braces confine the formatting to this run, so the next one starts again from the state
      // after \plain and bold or italic never needs switching off.
      s += "{\\f" + std::to_string(r.Font) + "\\fs" + std::to_string(r.SizeDouble) + "\\cf" + std::to_string(r.Color);
      if (r.Bold) s += "\\b";
      if (r.Italic) s += "\\i";
      if (r.Underline) s += "\\ul";
      // This space ends the last control word and is not part of the text. Without it, \b followed
      // by the text abc would be read as one unknown word \babc.
      s += " ";
      for (char16_t c : r.Text) s += char(c);
      s += "}";
    }
    s += "\\par\n";
  }
  return s + "}";
}

// The constructor replaces the whole flag set instead of adding to it, leaving rvflRoot as the
// only flag.
class TPropertyRoot : public TTestFormattedData {
 public:
  explicit TPropertyRoot(TRVStyle* style) : TTestFormattedData(style) { Flags = {rvflRoot}; }
};

// Builds a new reader for each call, so nothing but the style sheet passes from one load to the
// next. That lets the caller load the same RTF twice and see whether the sheet grows.
TRVRTFErrorCode LoadGenerated(TRVStyle& style, TPropertyRoot& doc, const std::string& rtf) {
  TRVRTFReaderProperties props(&doc);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  props.SetParaStyleMode(rvrsAddIfNeeded);
  TMemoryStream ms;
  ms.WriteString(rtf);
  // Writing leaves the position at the end of the stream, and reading starts from the current
  // position.
  ms.SetPosition(0);
  return props.ReadFromStream(ms, &doc, false);
}

// What is wrong with the loaded paragraph starting at item First (which ends before Next).
std::string ParagraphFault(TPropertyRoot& doc, TRVStyle& style, const TGenPara& p, Integer First, Integer Next) {
  // Faults are collected rather than asserted one by one, so a single failure lists all that is
  // wrong with the paragraph; an empty result means none.
  std::string o;
  // One entry per expected character, pointing to its run. Items need not match runs one to one,
  // for instance when two neighbouring runs drew the same formatting, so the check goes by
  // character offset.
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
      // Loaded text may be longer than expected. Past the end there is no run to compare with, and
      // the text comparison below reports the difference.
      if (at >= charRuns.size()) break;
      const TGenRun& r = *charRuns[at];
      if (f->FontName() != UnicodeString(kFonts[r.Font], kFonts[r.Font] + strlen(kFonts[r.Font])) ||
          f->SizeDouble() != r.SizeDouble || f->Color() != kCfColors[r.Color] ||
          f->Style().Contains(fsBold) != r.Bold || f->Style().Contains(fsItalic) != r.Italic ||
          f->Style().Contains(fsUnderline) != r.Underline) {
        o += "character " + std::to_string(at) + " lost its run's formatting; ";
        // One report per item is enough, as all characters of an item share one style.
        break;
      }
    }
    text += t;
    // Every item after the first must continue the paragraph.
    if (i > First && !doc.GetItem(i)->SameAsPrev()) o += "a paragraph split; ";
  }
  if (text != expected) o += "text differs; ";
  TParaInfo* s = (*style.ParaStyles())[doc.GetItem(First)->ParaNo];
  if (s->Alignment() != p.Alignment) o += "alignment; ";
  // Without a box the indents and spacing must match exactly. With one, larger values pass for the
  // left indent and the space before, because the file also asks for a gap of 40 twips between
  // border and text.
  if (!p.Box) {
    if (s->LeftIndent() != p.LeftTw || s->RightIndent() != p.RightTw) o += "indents; ";
    if (s->SpaceBefore() != p.BeforeTw || s->SpaceAfter() != p.AfterTw) o += "spacing; ";
    if (s->Border()->Style() != rvbNone) o += "a border appeared; ";
  } else {
    if (s->Border()->Style() != rvbSingle || !s->Border()->VisibleBorders()->Left() ||
        !s->Border()->VisibleBorders()->Bottom())
      o += "the box border; ";
    // No colour in the file is the automatic colour: the border is drawn.
    if (s->Border()->Color() == clNone) o += "an invisible border; ";
    if (s->LeftIndent() < p.LeftTw || s->SpaceBefore() < p.BeforeTw) o += "indents under a border; ";
  }
  if (s->FirstIndent() != p.FirstTw) o += "first indent; ";
  // A multiple is stored as a percentage: 240, 360 and 480 become 100, 150 and 200. All three
  // divide evenly, so rounding plays no part. Line heights stay in twips.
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
  // The counts are compared first because the loop below indexes the expected tabs by the loaded
  // count.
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
    // With the sheet in twips the loaded values can be compared with the generated ones without
    // conversion.
    style.ConvertToDifferentUnits(rvstuTwips);
    style.SetSpacesInTab(0);
    TPropertyRoot doc(&style);
    ASSERT_EQ(LoadGenerated(style, doc, rtf), rtf_ec_OK) << rtf;
    // Indexes of the items that open a paragraph. Paragraph p runs from starts[p] up to the next
    // start, or to the end of the document for the last one.
    std::vector<Integer> starts;
    for (Integer i = 0; i < doc.ItemCount(); ++i)
      if (!doc.GetItem(i)->SameAsPrev()) starts.push_back(i);
    // Has to stop the test, not just record a failure: the loop below uses one start for each
    // generated paragraph.
    ASSERT_EQ(starts.size(), gen.size()) << rtf;
    for (size_t p = 0; p < gen.size(); ++p) {
      const Integer next = p + 1 < starts.size() ? starts[p + 1] : doc.ItemCount();
      EXPECT_EQ(ParagraphFault(doc, style, gen[p], starts[p], next), "") << "round " << round << " paragraph " << p
                                                                         << "\n" << rtf;
    }
    // Taken after the first load, when the sheet holds every format of this file. The second load
    // goes into a fresh document, so a larger count means that an existing style was not
    // recognised.
    const Integer texts = style.TextStyles()->Count(), paras = style.ParaStyles()->Count();
    TPropertyRoot again(&style);
    ASSERT_EQ(LoadGenerated(style, again, rtf), rtf_ec_OK);
    EXPECT_EQ(style.TextStyles()->Count(), texts) << "round " << round;
    EXPECT_EQ(style.ParaStyles()->Count(), paras) << "round " << round;
  }
}

// What a character of a viewer's document looks like, and its paragraph, as comparable text.
std::vector<std::string> Describe(RUrozEzad& V) {
  // One entry per paragraph start and one per character. Style numbers and item borders are left
  // out, because two sheets may number the same formats differently and text may be divided into
  // items differently.
  std::vector<std::string> out;
  TCustomRVData& d = *V.RVData;
  TRVStyle* style = V.Style();
  std::string para;
  for (Integer i = 0; i < d.ItemCount(); ++i) {
    TCustomRVItemInfo* item = d.GetItem(i);
    if (!item->SameAsPrev()) {
      TParaInfo* p = (*style->ParaStyles())[item->ParaNo];
      std::string tabs;
      for (Integer t = 0; t < p->Tabs()->Count(); ++t)
        tabs += std::to_string(style->GetAsTwips(p->Tabs()->GetItem(t)->Position())) + "/" +
                std::to_string(p->Tabs()->GetItem(t)->Align()) + " ";
      // A percentage is not a length, so line spacing of that type is printed as it is while all
      // other measures are converted to twips.
      out.push_back("para align " + std::to_string(p->Alignment()) + " left " +
                    std::to_string(style->GetAsTwips(p->LeftIndent())) + " right " +
                    std::to_string(style->GetAsTwips(p->RightIndent())) + " first " +
                    std::to_string(style->GetAsTwips(p->FirstIndent())) + " before " +
                    std::to_string(style->GetAsTwips(p->SpaceBefore())) + " after " +
                    std::to_string(style->GetAsTwips(p->SpaceAfter())) + " line " +
                    std::to_string(p->LineSpacingType()) + ":" +
                    std::to_string(p->LineSpacingType() == rvlsPercent ? p->LineSpacing()
                                                                       : style->GetAsTwips(p->LineSpacing())) +
                    " border " + std::to_string(p->Border()->Style()) + " tabs " + tabs);
    }
    // Indexing by StyleNo requires text items only, which holds for documents made from WriteRTF.
    TFontInfo* f = (*style->TextStyles())[item->StyleNo];
    std::string font(f->FontName().begin(), f->FontName().end());
    const std::string look = font + " " + std::to_string(f->SizeDouble()) + " " + std::to_string(f->Color()) + " " +
                             std::to_string(f->Style().Bits());
    for (char16_t c : d.GetItemTextW(i)) out.push_back(std::string(1, char(c)) + " " + look);
  }
  return out;
}

TEST(RTFImportProperty, WriterOutputReadsBackTheSame) {
  RVEnsureGuiApplication();
  std::mt19937 rng(1213);
  for (int round = 0; round < 6; ++round) {
    const std::string rtf = WriteRTF(GenerateDocument(rng, 5 + round));
    TForm form;
    // Separate sheets, so the second viewer has to rebuild each format from the saved RTF and
    // cannot find it ready from the first load.
    TRVStyle first, second;
    first.ConvertToDifferentUnits(rvstuTwips);
    second.ConvertToDifferentUnits(rvstuTwips);
    auto viewer = [&form](TRVStyle* style) {
      auto* v = new RUrozEzad(&form);
      v->SetParent(&form);
      v->SetBounds(0, 0, 400, 300);
      v->SetStyle(style);
      v->RTFReadProperties()->SetTextStyleMode(rvrsAddIfNeeded);
      v->RTFReadProperties()->SetParaStyleMode(rvrsAddIfNeeded);
      return v;
    };
    RUrozEzad* a = viewer(&first);
    RUrozEzad* b = viewer(&second);
    TMemoryStream in;
    in.WriteString(rtf);
    in.SetPosition(0);
    ASSERT_TRUE(a->LoadRTFFromStream(in));
    TMemoryStream saved;
    ASSERT_TRUE(a->SaveRTFToStream(saved, false));
    saved.SetPosition(0);
    // Copied before loading, to be shown if an entry differs.
    const std::string savedBytes(static_cast<const char*>(saved.Memory()), static_cast<size_t>(saved.Size()));
    ASSERT_TRUE(b->LoadRTFFromStream(saved));
    const std::vector<std::string> da = Describe(*a), db = Describe(*b);
    ASSERT_EQ(da.size(), db.size()) << "round " << round;
    // Stops at the first difference, since the entries after it often differ only as a
    // consequence.
    for (size_t i = 0; i < da.size(); ++i)
      ASSERT_EQ(da[i], db[i]) << "round " << round << " entry " << i << "\n" << savedBytes;
  }
}

// ---------------------------------------------------------------------------------------------
// Rich documents built in the engine

const char16_t* const kRichFonts[] = {u"Arial", u"Times New Roman", u"Courier New"};
const TColor kRichColors[] = {clBlack, TColor(0x0000C0), TColor(0x008000), TColor(0x800000)};
// Charsets of the text styles: the default, ANSI, Cyrillic, Greek.
const TFontCharset kRichCharsets[] = {1, 0, 204, 161};
// Pieces of text in several scripts, a character beyond the BMP among them, and a control
// character that plain text cannot hold.
const char16_t* const kRichPieces[] = {
    u"word",         u"caf\u00E9 ",        u"\u00FC\u00DF\u00E6",          u"\u041F\u0440\u0438\u0432\u0435\u0442",
    u"\u03B1\u03B2\u03B3 ", u"\u05E9\u05DC\u05D5\u05DD", u"\u0645\u0631\u062D\u0628\u0627", u"\u65E5\u672C\u8A9E",
    u"\u0928\u092E\u0938\u094D\u0924\u0947", u"\U0001F600", u"\U0001D538x", u" ", u"a\u0301", u"x\x01y"};

// The constructor adds styles to a sheet, and Fill writes random content that refers to them by
// index. The document filled must therefore use that same sheet. The random generator is held by
// reference and has to outlive this object.
class TRichDocument {
 public:
  TRichDocument(std::mt19937& Rng, TRVStyle& Style) : FRng(Rng) {
    for (Integer i = 0; i < 6; ++i) {
      TFontInfo* f = Style.TextStyles()->Add();
      FTextStyles.push_back(f->Index());
      f->SetFontName(kRichFonts[Pick(3)]);
      f->SetSizeDouble(16 + 4 * Pick(4));
      TFontStyles st;
      if (Pick(2)) st.Include(fsBold);
      if (Pick(3) == 0) st.Include(fsItalic);
      if (Pick(4) == 0) st.Include(fsUnderline);
      f->SetStyle(st);
      f->SetColor(kRichColors[Pick(4)]);
      f->SetCharset(kRichCharsets[Pick(4)]);
      Name(f);
    }
    TFontInfo* link = Style.TextStyles()->Add();
    // Text in this style is a hyperlink whose target is kept in the item's tag, as set by AddNLTag
    // in Fill.
    link->SetJump(true);
    link->SetColor(TColor(0xFF0000));
    link->SetStyle({fsUnderline});
    FLink = link->Index();
    const TRVAlignment aligns[] = {rvaLeft, rvaCenter, rvaRight, rvaJustify};
    for (Integer i = 0; i < 3; ++i) {
      TParaInfo* p = Style.ParaStyles()->Add();
      FParaStyles.push_back(p->Index());
      p->SetAlignment(aligns[Pick(4)]);
      p->SetLeftIndent(10 * Pick(4));
      Name(p);
    }
    // Two lists with two levels each. Fill draws both numbers of a marker with Pick(2), so
    // removing a list or a level here would leave markers pointing at nothing.
    for (TRVListType type : {rvlstBullet, rvlstDecimal}) {
      TRVListInfo* list = Style.ListStyles()->Add();
      for (Integer level = 0; level < 2; ++level) {
        TRVListLevel* l = list->Levels()->Add();
        l->SetListType(type);
        l->SetFormatString(type == rvlstBullet ? u"\u00B7" : (level == 0 ? u"%0:s." : u"%0:s.%1:s."));
        l->SetLeftIndent(24 * (level + 1));
      }
    }
  }
  // Paragraphs into D; Depth counts the tables and notes around it.
  void Fill(TCustomRVData* D, Integer Depth, bool InNote) {
    // One to seven paragraphs at the top, one or two inside cells and notes, which keeps nested
    // documents small.
    for (Integer p = 1 + Pick(Depth == 0 ? 7 : 2); p > 0; --p) {
      // 0 is a table, 1 a list paragraph, 2 an empty one and the rest plain. Tables stop at depth
      // 2, which bounds the recursion; a 0 drawn there falls through and gives an ordinary text
      // paragraph.
      const Integer kind = Pick(10);
      if (kind == 0 && Depth < 2) {
        AddTable(D, Depth);
        continue;
      }
      const Integer para = FParaStyles[static_cast<size_t>(Pick(3))];
      // The first item carries the paragraph style, and later ones pass -1 to continue the same
      // paragraph. A marker counts as the first item.
      bool first = true;
      if (kind == 1) {
        auto marker = std::make_unique<TRVMarkerItemInfo>(D, Pick(2), Pick(2), 1, false);
        marker->ParaNo = para;
        D->AddItem(u"", std::move(marker));
        first = false;
      }
      if (kind == 2) {
        D->AddNL(u"", 0, para);  // an empty paragraph
        continue;
      }
      for (Integer r = 1 + Pick(4); r > 0; --r) {
        const Integer paraNo = first ? para : -1;
        const Integer what = Pick(12);
        // Pictures and notes are never first in a paragraph, and notes occur only at the top
        // level. A draw that is not allowed ends as text: 0 for the first item, or 1 inside a
        // cell, reaches the last branch.
        if (what == 0 && !first) {
          auto* bmp = new TBitmap();
          bmp->SetSize(2 + Pick(20), 2 + Pick(20));
          D->AddPicture(u"", bmp, paraNo, rvvaBaseline);
        } else if (what <= 2 && !first && !InNote && Depth == 0) {
          std::unique_ptr<TCustomRVNoteItemInfo> note;
          if (Pick(2))
            note = std::make_unique<TRVFootnoteItemInfo>(D, 0, 1, false);
          else
            note = std::make_unique<TRVEndnoteItemInfo>(D, 0, 1, false);
          // Passing InNote and a greater depth keeps notes out of notes. The note is filled while
          // this function still owns it, before it is moved into D.
          Fill(note->Document(), Depth + 1, true);
          D->AddItem(u"", std::move(note));
          // AddItem takes no paragraph number, so the note is joined to the current paragraph
          // afterwards; otherwise it would open a new one.
          D->GetItem(D->ItemCount() - 1)->SetSameAsPrev(true);
        } else if (what == 3) {
          D->AddNLTag(Text(), FLink, paraNo, u"http://example.com/" + std::u16string(1, char16_t(u'a' + Pick(26))));
        } else {
          D->AddNL(Text(), FTextStyles[static_cast<size_t>(Pick(6))], paraNo);
        }
        first = false;
      }
    }
  }

 private:
  // Gives 0 to n - 1, so n has to be at least 1.
  Integer Pick(Integer n) { return static_cast<Integer>(FRng() % static_cast<Cardinal>(n)); }
  // A named style, whose name the style sheets of HTML pages carry in a comment.
  void Name(TCustomRVInfo* Info) {
    static const char16_t* const parts[] = {u"Body", u"]]>", u"--", u"-", u"<b>", u"&amp;", u"*/", u"\u00E9", u" "};
    std::u16string name;
    for (Integer k = 1 + Pick(4); k > 0; --k) name += parts[Pick(static_cast<Integer>(std::size(parts)))];
    Info->SetStandard(true);
    Info->SetStyleName(name);
  }
  // Joins whole pieces, so a surrogate pair is never cut in half, though the result may consist of
  // spaces alone.
  std::u16string Text() {
    std::u16string t;
    for (Integer k = 1 + Pick(3); k > 0; --k) t += kRichPieces[Pick(static_cast<Integer>(std::size(kRichPieces)))];
    return t;
  }
  // A grid whose every row and column has a cell starting in it (other grids a reader gets back
  // with fewer rows or columns), with merged cells and documents in the cells.
  void AddTable(TCustomRVData* D, Integer Depth) {
    const Integer rows = 1 + Pick(4), cols = 1 + Pick(4);
    auto table = std::make_unique<TRVTableItemInfo>(rows, cols, D);
    // The document owns the table once it is moved in, and this pointer is used to merge and fill
    // it afterwards.
    TRVTableItemInfo* t = table.get();
    D->AddItem(u"", std::move(table));
    for (Integer k = Pick(5); k > 0; --k) {
      const Integer r = Pick(rows), c = Pick(cols);
      // Spans are cut to the grid: in four columns a merge from column 1 covers at most columns 1
      // to 3.
      const Integer cs = 1 + Pick(cols - c), rs = 1 + Pick(rows - r);
      // Every row and column the merge covers beyond its first must keep a cell starting outside
      // the merged area. In a 2x2 grid, merging the top row passes, as column 1 still has its
      // lower cell. Merging the bottom row next is refused, because the upper place in column 1 is
      // already covered and gives null.
      bool rowsKept = true, colsKept = true;
      for (Integer rr = r + 1; rr < r + rs; ++rr) {
        bool any = false;
        for (Integer cc = 0; cc < cols; ++cc) any = any || ((cc < c || cc >= c + cs) && t->Cells(rr, cc));
        rowsKept = rowsKept && any;
      }
      for (Integer cc = c + 1; cc < c + cs; ++cc) {
        bool any = false;
        for (Integer rr = 0; rr < rows; ++rr) any = any || ((rr < r || rr >= r + rs) && t->Cells(rr, cc));
        colsKept = colsKept && any;
      }
      if (rowsKept && colsKept && t->CanMergeCells(r, c, cs, rs, true))
        t->Rows()->MergeCells(r, c, cs, rs, true, false);
    }
    // Done after all merges, when it is settled which cells remain. Covered places give null and
    // are skipped, and each cell is cleared so that it holds only what Fill writes.
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c)
        if (TRVTableCellData* cell = t->Cells(r, c)) {
          cell->Clear();
          Fill(cell, Depth + 1, false);
        }
  }

  std::mt19937& FRng;
  std::vector<Integer> FTextStyles, FParaStyles;
  Integer FLink = 0;
};

// The document as comparable lines: paragraphs with their alignment and indent, every character
// with its look, markers by list type and level, pictures by size, notes and tables with their
// own documents, cells by place and span.
// An empty last paragraph after a table is left out: RTF ends a text or a cell with a paragraph
// mark, which cannot tell that paragraph from none.
void DescribeRich(TCustomRVData& D, TRVStyle& Style, const std::string& Indent, std::vector<std::string>& Out) {
  Integer count = D.ItemCount();
  // StyleNo -60 is a table and a number from 0 up is text.
  if (count >= 2 && D.GetItem(count - 2)->StyleNo == -60 && D.GetItem(count - 1)->StyleNo >= 0 &&
      D.GetItemTextW(count - 1).empty() && !D.GetItem(count - 1)->SameAsPrev())
    --count;
  for (Integer i = 0; i < count; ++i) {
    TCustomRVItemInfo* item = D.GetItem(i);
    if (!item->SameAsPrev()) {
      // A list paragraph takes its indents from its list level.
      TParaInfo* p = (*Style.ParaStyles())[item->ParaNo];
      Out.push_back(Indent + (item->BR() ? "line" : "para") + " align " + std::to_string(p->Alignment()) +
                    (item->StyleNo == -11 ? std::string() : " left " + std::to_string(p->LeftIndent())));
    }
    if (item->StyleNo >= 0) {
      TFontInfo* f = (*Style.TextStyles())[item->StyleNo];
      const std::string look = UnicodeToUTF8(f->FontName()) + " " + std::to_string(f->SizeDouble()) + " " +
                               std::to_string(f->Style().Bits()) + " " + std::to_string(f->Color()) + " " +
                               std::to_string(f->Charset()) +
                               (f->Jump() ? " link " + UnicodeToUTF8(item->Tag()) : std::string());
      // Numbers of UTF-16 units rather than characters, so control characters stay readable in a
      // failure message. U+1F600 gives two entries, 55357 and 56832.
      for (char16_t c : D.GetItemTextW(i)) Out.push_back(Indent + std::to_string(c) + " " + look);
      continue;
    }
    // Negative numbers mark items that are not text, and each case casts to the class that its
    // number stands for. A new kind of item in TRichDocument needs a case here, or only its number
    // is compared.
    switch (item->StyleNo) {
      case -11: {
        auto* m = static_cast<TRVMarkerItemInfo*>(item);
        TRVListLevel* level = m->GetLevelInfo(&Style);
        Out.push_back(Indent + "marker " + std::to_string(level ? level->ListType() : -1) + " level " +
                      std::to_string(m->Level));
        break;
      }
      case -3: {
        TGraphic* g = static_cast<TRVGraphicItemInfo*>(item)->Image();
        Out.push_back(Indent + "picture " + std::to_string(g ? g->GetWidth() : -1) + "x" +
                      std::to_string(g ? g->GetHeight() : -1));
        break;
      }
      case -203:
      case -204: {
        Out.push_back(Indent + (item->StyleNo == -203 ? "footnote" : "endnote"));
        // The deeper indent keeps nested lines distinct from outer ones, so content that slipped
        // out of a note or cell shows up as a difference.
        DescribeRich(*static_cast<TCustomRVNoteItemInfo*>(item)->Document(), Style, Indent + "  ", Out);
        break;
      }
      case -60: {
        auto* t = static_cast<TRVTableItemInfo*>(item);
        Out.push_back(Indent + "table " + std::to_string(t->RowCount()) + "x" + std::to_string(t->ColCount()));
        for (Integer r = 0; r < t->RowCount(); ++r)
          for (Integer c = 0; c < t->ColCount(); ++c)
            if (TRVTableCellData* cell = t->Cells(r, c)) {
              Out.push_back(Indent + "cell " + std::to_string(r) + "," + std::to_string(c) + " span " +
                            std::to_string(cell->ColSpan()) + "x" + std::to_string(cell->RowSpan()));
              DescribeRich(*cell, Style, Indent + "  ", Out);
            }
        break;
      }
      default:
        Out.push_back(Indent + "item " + std::to_string(item->StyleNo));
        break;
    }
  }
}

std::vector<std::string> DescribeRich(TCustomVazeVeda& V) {
  std::vector<std::string> out;
  DescribeRich(*V.RVData, *V.Style(), "", out);
  return out;
}

std::string PlainText(TCustomVazeVeda& V) {
  TRVMemoryStream ms;
  // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(V.SaveTextToStreamW(u"", ms, 80, false, false, true));
  return ms.Bytes();
}

TEST(RTFImportProperty, RichDocumentsReadBackThroughRTFXHTMLAndText) {
  RVEnsureGuiApplication();
  RVInstallRTFWriter();
  RVInstallHTMLCSSWriter();
  // Without xmllint the pages are still written, and only the check that they are well-formed is
  // left out.
  const bool haveXmllint = std::system("xmllint --version >/dev/null 2>&1") == 0;
  // The process id keeps test runs going on at the same time out of each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rvrichdocs-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string pages;
  std::mt19937 rng(108);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    // Three sheets, so neither reading viewer can borrow styles from the source. They are declared
    // before the viewers and so destroyed after them.
    TRVStyle style, readStyle, textStyle;
    TCustomVazeVeda source(nullptr), read(nullptr), text(nullptr);
    source.SetStyle(&style);
    read.SetStyle(&readStyle);
    text.SetStyle(&textStyle);
    TRichDocument gen(rng, style);
    gen.Fill(source.RVData, 0, false);

    TRVMemoryStream rtf;
    ASSERT_TRUE(source.SaveRTFToStream(rtf, false));
    rtf.SetPosition(0);
    read.RTFReadProperties()->SetTextStyleMode(rvrsAddIfNeeded);
    read.RTFReadProperties()->SetParaStyleMode(rvrsAddIfNeeded);
    // Stores the link target as the tag, which is where Fill put it in the source and where
    // DescribeRich looks for it.
    read.FOnReadHyperlink = [](TObject*, const UnicodeString& Target, const UnicodeString&, TRVLoadFormat, Integer&,
                               TRVTag& Tag, TRVUnicodeString&) { Tag = Target; };
    ASSERT_TRUE(read.LoadRTFFromStream(rtf));
    const std::vector<std::string> written = DescribeRich(source);
    const std::vector<std::string> back = DescribeRich(read);
    // The first entry that differs, with the RTF that gave it.
    const auto differs = std::mismatch(written.begin(), written.end(), back.begin(), back.end());
    // The two lists may differ in length. If one ends first, its side of the message says nothing
    // instead of reading past the end.
    if (differs.first != written.end() || differs.second != back.end())
      ADD_FAILURE() << "entry " << (differs.first - written.begin()) << ": "
                    << (differs.second != back.end() ? *differs.second : std::string("nothing")) << " instead of "
                    << (differs.first != written.end() ? *differs.first : std::string("nothing")) << "\n"
                    << rtf.Bytes();

    for (const TRVSaveOptions& options : {TRVSaveOptions{rvsoXHTML, rvsoUTF8}, TRVSaveOptions{rvsoXHTML}}) {
      TRVMemoryStream page;
      ASSERT_TRUE(source.SaveHTMLToStreamEx(page, UTF8ToUnicode(dir.string() + "/"), u"T", u"", u"", u"",
                                            u"VazeVedaCheckpoint", options));
      const std::filesystem::path file = dir / ("r" + std::to_string(round) + "-" +
                                                std::to_string(options.Contains(rvsoUTF8)) + ".html");
      // The temporary stream is closed at the end of this statement, so the page is complete on
      // disk before xmllint opens it.
      std::ofstream(file, std::ios::binary) << page.Bytes();
      pages += " " + file.string();
    }

    // Plain text drops formatting and structure, so the comparison is between two text outputs and
    // not between the documents.
    const std::string plain = PlainText(source);
    TBytesStream plainIn(plain);
    ASSERT_TRUE(text.LoadFromStream(plainIn, rvynaYes));
    EXPECT_EQ(PlainText(text), plain);
  }
  // One run checks the pages of all rounds. With --noout xmllint prints nothing for well-formed
  // input, and 2>&1 brings its error messages into the string compared with the empty one.
  if (haveXmllint) { EXPECT_EQ(RunTool("xmllint --noout --nonet" + pages + " 2>&1"), ""); }
  // With an error code, a directory that cannot be removed does not throw and fail the test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
