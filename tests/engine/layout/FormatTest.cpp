// Formatting documents into lines. Expected draw items come from the font's own metrics, read
// through the platform's text calls on a canvas of its own, and are laid out here by hand.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Controls.h"
#include "GdiText.h"
#include "Graphics.h"
#include "LayoutTestDocs.h"
#include "RVFitText.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVRectItem.h"
#include "RVStyle.h"
#include "SysUtils.h"

namespace {

// What the font of text style 0 measures, as the platform reports it for the font the style
// sheet selects.
struct TFontMetrics {
  explicit TFontMetrics(TRVStyle& style) : gi(style.GraphicInterface()), canvas(gi->CreateScreenCompatibleCanvas()) {
    style.ApplyStyle(canvas, 0, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
    // Measuring through the canvas selects its font into the device context.
    LineHeight = canvas->TextExtent(u"-").cy;
    HDC dc = canvas->GetHandle();
    GetTextMetricsW(dc, &tm);
    Ascent = tm.tmAscent;
    // A font that asks for its typographic metrics gets lines as tall as they say.
    std::vector<char> buf(GetOutlineTextMetricsW(dc, 0, nullptr) + sizeof(OUTLINETEXTMETRICW));
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buf.data());
    if (GetOutlineTextMetricsW(dc, static_cast<UINT>(buf.size()), otm) && (otm->otmfsSelection & 0x80)) {
      Ascent = otm->otmAscent + static_cast<Integer>(otm->otmLineGap);
      LineHeight = Ascent - otm->otmDescent;
    }
  }
  ~TFontMetrics() { gi->DestroyCompatibleCanvas(canvas); }
  Integer Width(const std::u16string& s) {
    return canvas->TextWidth(s);
  }
  TRVGraphicInterface* gi;
  TCanvas* canvas;
  TEXTMETRICW tm{};
  Integer Ascent = 0, LineHeight = 0;
};

class FormatTest : public ::testing::Test {
 protected:
  FormatTest() : doc(&style), font(style) {}

  // The draw items of the document as (Offs, TextLength) pairs per line.
  std::vector<std::u16string> LineTexts() {
    std::vector<std::u16string> lines;
    for (Integer i = 0; i < doc.DrawItems.Count(); ++i) {
      TRVDrawLineInfo* d = doc.DrawItems[i];
      if (d->FromNewLine || lines.empty()) lines.emplace_back();
      if (doc.GetItem(d->ItemNo)->StyleNo >= 0) lines.back() += doc.DrawItems.GetString(i, doc.Items());
    }
    return lines;
  }

  // Lays words out by hand: a line takes words while they fit into Avail pixels.
  std::vector<std::u16string> HandLines(const std::vector<std::u16string>& words, Integer avail) {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (std::u16string w : words) {
      std::u16string next = line.empty() ? w : line + u" " + w;
      if (font.Width(next) <= avail) {
        line = next;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      // A word longer than the line is cut where it stops fitting (one character at least).
      for (;;) {
        size_t fit = 1;
        while (fit < w.size() && font.Width(w.substr(0, fit + 1)) <= avail) ++fit;
        if (fit == w.size()) break;
        lines.push_back(w.substr(0, fit));
        w = w.substr(fit);
      }
      line = w;
    }
    lines.push_back(line);
    return lines;
  }

  Integer LineHeight() { return font.LineHeight; }

  TRVStyle style;
  TTestFormattedData doc;
  TFontMetrics font;
};

TEST_F(FormatTest, EmptyDocumentsAndEmptyItems) {
  EXPECT_TRUE(doc.FormatNow());
  EXPECT_EQ(doc.DrawItems.Count(), 0);
  EXPECT_EQ(doc.DocumentHeight, 10);  // the top and bottom margins

  doc.AddNL(u"", 0, 0);
  ASSERT_TRUE(doc.FormatNow());
  ASSERT_EQ(doc.DrawItems.Count(), 1);
  TRVDrawLineInfo* d = doc.DrawItems[0];
  EXPECT_EQ(d->Offs, 1);
  EXPECT_EQ(d->TextLength, 0);
  EXPECT_EQ(d->Left, 5);
  EXPECT_EQ(d->Top, 5);
  EXPECT_EQ(d->Height, LineHeight());
  EXPECT_EQ(d->BaseLine, 5 + font.Ascent);
  EXPECT_TRUE(d->FromNewLine && d->FromNewPara);
  EXPECT_EQ(doc.GetItem(0)->DrawItemNo, 0);
  EXPECT_EQ(doc.DocumentHeight, 5 + LineHeight() + 5);

  // Nothing changed: formatting for the same size, not forced, keeps the draw items.
  EXPECT_FALSE(doc.Resized());
  EXPECT_EQ(doc.DrawItems[0], d);
}

TEST_F(FormatTest, TextWrapsWhereTheMeasuredAdvancesSay) {
  const std::vector<std::u16string> words = {u"Hello", u"world", u"of", u"lines,", u"formatted", u"again", u"and",
                                             u"again"};
  std::u16string text;
  for (const auto& w : words) text += (text.empty() ? u"" : u" ") + w;
  doc.AddNL(text, 0, 0);
  for (bool trim : {false, true}) {
    if (trim) doc.Flags.Include(rvflTrim);
    for (Integer clientWidth : {60, 110, 170, 260, 600}) {
      SCOPED_TRACE(std::to_string(clientWidth) + (trim ? " trim" : ""));
      doc.ClientWidth = clientWidth;
      doc.FormatNow();
      const auto expected = HandLines(words, clientWidth - 10);
      ASSERT_EQ(LineTexts(), expected);
      // Each line's piece: at the left margin, as wide as its text, one line height below the
      // one before; the space at a wrap is in neither line.
      Integer offs = 1;
      for (Integer i = 0; i < doc.DrawItems.Count(); ++i) {
        TRVDrawLineInfo* d = doc.DrawItems[i];
        EXPECT_EQ(d->Offs, offs);
        EXPECT_EQ(d->TextLength, static_cast<Integer>(expected[i].size()));
        EXPECT_EQ(d->Left, 5);
        EXPECT_EQ(d->Width, font.Width(expected[i]));
        EXPECT_EQ(d->Top, 5 + i * LineHeight());
        EXPECT_EQ(d->BaseLine, d->Top + font.Ascent);
        EXPECT_EQ(d->Height, LineHeight());
        const Integer end = d->Offs + d->TextLength;
        offs = end <= static_cast<Integer>(text.size()) && text[end - 1] == u' ' ? end + 1 : end;
      }
      EXPECT_EQ(doc.DocumentHeight, 10 + static_cast<Integer>(expected.size()) * LineHeight());
    }
  }
}

TEST_F(FormatTest, ALineWrappedAtASoftHyphenShowsTheHyphen) {
  doc.AddNL(u"Extra\u00ADordinary", 0, 0);
  doc.ClientWidth = 10 + std::max(font.Width(u"Extra-"), font.Width(u"ordinary")) + 2;
  ASSERT_LT(doc.ClientWidth - 10, font.Width(u"Extraordinary"));
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 2);
  EXPECT_EQ(doc.DrawItems[0]->TextLength, 6);
  EXPECT_EQ(doc.DrawItems[0]->Width, font.Width(u"Extra") + font.Width(u"-"));
  EXPECT_EQ(doc.DrawItems[1]->Offs, 7);
}

// The fit that ends exactly at the hyphen measured it already: the line counts it once, as a
// wider area does, and stays inside its area.
TEST_F(FormatTest, ALineBrokenAtASoftHyphenCountsTheHyphenOnce) {
  doc.AddNL(u"ab hy\u00ADphen", 0, 0);
  const Integer first = font.Width(u"ab hy") + font.Width(u"-");
  ASSERT_LT(first, font.Width(u"ab hy\u00ADphen"));
  for (Integer extra = 0; extra <= 3; ++extra) {
    SCOPED_TRACE(extra);
    doc.ClientWidth = 10 + first + extra;
    doc.FormatNow();
    ASSERT_GE(doc.DrawItems.Count(), 2);
    EXPECT_EQ(doc.DrawItems[0]->TextLength, 6);
    EXPECT_EQ(doc.DrawItems[0]->Width, first);
    for (Integer i = 0; i < doc.DrawItems.Count(); ++i)
      EXPECT_LE(doc.DrawItems[i]->Left + doc.DrawItems[i]->Width, doc.ClientWidth - 5) << "draw item " << i;
  }
}

TEST_F(FormatTest, MaxTextWidthLimitsLinesNotTheDocument) {
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += u"word ";
  text += u"end";
  doc.AddNL(text, 0, 0);
  doc.ClientWidth = 800;
  doc.MaxTextWidth = 300;
  doc.FormatNow();
  EXPECT_EQ(doc.DocumentWidth, 790);
  EXPECT_EQ(doc.TextWidth, 300);
  const auto lines = LineTexts();
  ASSERT_GT(lines.size(), 1u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_LE(font.Width(lines[i]), 300);
    EXPECT_GT(font.Width(lines[i] + u" word"), 300);
  }
}

TEST_F(FormatTest, LineSpacingSetsTheLineHeights) {
  struct TCase {
    TRVLineSpacingType Type;
    Integer Spacing;
    Integer Above, Below;  // -1: the font's own
  };
  const TCase cases[] = {
      {rvlsLineHeightExact, 3, 3, 1},   // 4 at least, 80 % above
      {rvlsLineHeightAtLeast, 3, -1, -1},  // below the text height: nothing changes
      {rvlsLineHeightExact, 40, 32, 8},
  };
  doc.AddNL(u"One", 0, 0);
  doc.AddNL(u"two", 0, -1);
  doc.GetItem(1)->SetBR(true);
  doc.AddNL(u"three", 0, -1);
  doc.GetItem(2)->SetBR(true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Spacing);
    style.ParaStyles()->GetItem(0)->SetLineSpacingType(c.Type);
    style.ParaStyles()->GetItem(0)->SetLineSpacing(c.Spacing);
    doc.FormatNow();
    ASSERT_EQ(doc.DrawItems.Count(), 3);
    const Integer above = c.Above < 0 ? font.Ascent : c.Above;
    const Integer below = c.Below < 0 ? LineHeight() - font.Ascent : c.Below;
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(doc.DrawItems[i]->BaseLine, 5 + above + i * (above + below));
    EXPECT_EQ(doc.DocumentHeight, 10 + 3 * (above + below));
  }
}

TEST_F(FormatTest, AScrollBarThatComesOrGoesFormatsOnceMore) {
  doc.ScrollBarAllowed = true;
  // A long document, no provisional bar (the control shows no window): the bar appears when
  // the area is set, and the document is formatted again for the narrower client.
  for (int i = 0; i < 60; ++i) doc.AddNL(u"A line of text that is long enough to wrap somewhere near the end", 0, 0);
  Int64 before = RVGetFullFormatCount();
  doc.FormatNow();
  EXPECT_EQ(RVGetFullFormatCount() - before, 2);
  EXPECT_TRUE(doc.ScrollBarShown);
  EXPECT_EQ(doc.TextWidth, 600 - 17 - 10);
  EXPECT_GT(doc.DocumentHeight, 400);

  // A short document in a control on the screen: the provisional bar narrows the first pass,
  // the bar goes when the area is set, and one more pass takes the whole width.
  TWinControl control;
  control.SetBounds(0, 0, 600, 400);
  if (!control.HandleNeeded()) GTEST_SKIP() << "no window system";
  TTestFormattedData shortDoc(&style);
  shortDoc.ScrollBarAllowed = true;
  shortDoc.ParentControl = &control;
  shortDoc.AddNL(u"Short", 0, 0);
  before = RVGetFullFormatCount();
  shortDoc.FormatNow();
  EXPECT_EQ(RVGetFullFormatCount() - before, 2);
  EXPECT_FALSE(shortDoc.ScrollBarShown);
  EXPECT_EQ(shortDoc.TextWidth, 590);
}

TEST_F(FormatTest, AResizeKeepsTheTopItemAndTheSelection) {
  for (int i = 0; i < 40; ++i) doc.AddNL(u"Paragraph " + IntToStr(i) + u" with words that wrap in a narrow window", 0, 0);
  doc.FormatNow();
  const Integer top = doc.DrawItems[doc.GetItem(20)->DrawItemNo]->Top;
  doc.VOffs = top;
  doc.SetSelectionBounds(25, 3, 27, 8);
  doc.ClientWidth = 300;
  EXPECT_TRUE(doc.Resized());
  EXPECT_EQ(doc.VOffs, doc.DrawItems[doc.GetItem(20)->DrawItemNo]->Top);
  EXPECT_NE(doc.VOffs, top);
  Integer sn, so, en, eo;
  doc.GetSelectionBounds(sn, so, en, eo, true);
  EXPECT_EQ(std::vector<Integer>({sn, so, en, eo}), std::vector<Integer>({25, 3, 27, 8}));
}

// The boundaries of a text as the platform's character steps give them.
std::vector<Integer> CharacterStarts(const std::u16string& s) {
  std::vector<Integer> starts;
  for (const Char* p = s.c_str(); *p; p = CharNextW(p)) starts.push_back(static_cast<Integer>(p - s.c_str()));
  starts.push_back(static_cast<Integer>(s.size()));
  return starts;
}

TEST_F(FormatTest, OverLongWordsAreCutAtCharactersAndEveryLineHoldsOne) {
  const std::u16string texts[] = {
      u"\u0928\u092E\u0938\u094D\u0924\u0947\u0926\u0941\u0928\u093F\u092F\u093E\u0928\u092E\u0938\u094D\u0924\u0947",
      u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A\u0E17\u0E38\u0E01\u0E04\u0E19\u0E17\u0E35\u0E48",
      u"e\u0301e\u0301e\u0301\U0001F600\U0001F600abcdefghij",
  };
  style.TextStyles()->GetItem(0)->SetFontName(u"DejaVu Sans");
  for (const auto& text : texts) {
    TTestFormattedData d(&style);
    d.AddNL(text, 0, 0);
    const auto starts = CharacterStarts(text);
    for (Integer clientWidth : {-20, 0, 10, 30, 60}) {
      d.ClientWidth = clientWidth;
      d.FormatNow();
      ASSERT_GT(d.DrawItems.Count(), 0);
      Integer next = 1;
      for (Integer i = 0; i < d.DrawItems.Count(); ++i) {
        TRVDrawLineInfo* di = d.DrawItems[i];
        EXPECT_EQ(di->Offs, next);
        EXPECT_GE(di->TextLength, 1);
        EXPECT_NE(std::find(starts.begin(), starts.end(), di->Offs - 1 + di->TextLength), starts.end())
            << "cut inside a character at " << di->Offs - 1 + di->TextLength;
        next = di->Offs + di->TextLength;
      }
      EXPECT_EQ(next, static_cast<Integer>(text.size()) + 1);
    }
  }
}

TEST_F(FormatTest, TwoItemsOfOneWordWrapTogether) {
  doc.AddNL(u"aaaa bbb", 0, 0);
  doc.AddNL(u"ccc", 3, -1);  // another style, no space between: one word
  doc.ClientWidth = 10 + font.Width(u"aaaa bbb") + 1;
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 3);
  EXPECT_EQ(doc.DrawItems.GetString(0, doc.Items()), u"aaaa");
  EXPECT_TRUE(doc.DrawItems[1]->FromNewLine);
  EXPECT_EQ(doc.DrawItems.GetString(1, doc.Items()), u"bbb");
  EXPECT_FALSE(doc.DrawItems[2]->FromNewLine);
}

TEST_F(FormatTest, MaxLengthLimitsTheCharactersOfALine) {
  doc.AddNL(u"abc defghij klmnopqrstuvwxyz ab cd ef gh ij", 0, 0);
  doc.MaxLength = 10;
  doc.FormatNow();
  for (const auto& line : LineTexts()) EXPECT_LE(line.size(), 10u) << std::string(line.begin(), line.end());
}

TEST_F(FormatTest, ObjectsStandOnTheBaselineOrMoveToTheNextLine) {
  auto picture = [](Integer w, Integer h) {
    auto* bmp = new TBitmap();
    bmp->SetSize(w, h);
    return bmp;
  };
  doc.AddNL(u"Text", 0, 0);
  doc.AddPicture(u"", picture(20, 30), -1, rvvaMiddle);
  doc.AddPicture(u"", picture(200, 10), -1, rvvaBaseline);
  doc.ClientWidth = 10 + font.Width(u"Text") + 60;
  doc.FormatNow();
  ASSERT_EQ(doc.DrawItems.Count(), 3);
  TRVDrawLineInfo* text = doc.DrawItems[0];
  TRVDrawLineInfo* middle = doc.DrawItems[1];
  EXPECT_EQ(middle->Left, 5 + font.Width(u"Text"));
  EXPECT_EQ(middle->Top, text->BaseLine - middle->Height / 2);  // half above the baseline
  EXPECT_FALSE(middle->FromNewLine);
  // The wide picture does not fit: a line of its own.
  EXPECT_TRUE(doc.DrawItems[2]->FromNewLine);
  EXPECT_EQ(doc.DrawItems[2]->Left, 5);
}

// An object whose layout fails.
class TFailingItem : public TRVRectItemInfo {
 public:
  using TRVRectItemInfo::TRVRectItemInfo;
  void OnDocWidthChange(Integer, TRVDrawLineInfo*, TCanvas*, TCustomRVData*, const TRVScreenAndDevice*, Integer&,
                        Integer&, TRVDocWidthChangeStates) override {
    throw Exception(u"layout failed");
  }
};

TEST_F(FormatTest, APassLeftByAnExceptionLeavesNoStaleDrawItems) {
  doc.AddNL(u"before", 0, 0);
  doc.AddNL(u"after", 0, 0);
  doc.FormatNow();
  auto item = std::make_unique<TFailingItem>(&doc);
  item->StyleNo = -200;
  item->ParaNo = 0;
  item->SetSameAsPrev(true);
  doc.Items()->InsertObject(1, u"", item.release());
  EXPECT_THROW(doc.FormatNow(), Exception);
  EXPECT_FALSE(doc.State.Contains(rvstFormatting));
  EXPECT_FALSE(doc.State.Contains(rvstSkipFormatting));
  EXPECT_EQ(doc.GetItem(0)->DrawItemNo, 0);
  EXPECT_EQ(doc.GetItem(1)->DrawItemNo, -1);
  EXPECT_EQ(doc.GetItem(2)->DrawItemNo, -1);
  EXPECT_EQ(doc.LastItemFormatted, 2);
}

// ---- FitText, by both paths, on random texts and widths

TEST_F(FormatTest, FitTextAnswersTheLongestFittingCharacterPrefix) {
  std::mt19937 rng(37);
  const std::vector<std::u16string> pieces = {u"a", u"W", u" ", u"i", u"e\u0301", u"\u0E01\u0E34", u"\u0E19",
                                              u"\u0915\u094D\u0937", u"\u0928", u"\U0001F600", u"\u00AD", u"xyz"};
  TRVGraphicInterface* gi = style.GraphicInterface();
  std::unique_ptr<TCanvas, std::function<void(TCanvas*)>> canvas(gi->CreateScreenCompatibleCanvas(),
                                                                  [gi](TCanvas* c) { gi->DestroyCompatibleCanvas(c); });
  style.TextStyles()->GetItem(0)->SetFontName(u"DejaVu Sans");
  style.ApplyStyle(canvas.get(), 0, rvbdUnspecified, false, false, nullptr, false, false, false, nullptr, 96);
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    bool latin = round % 3 == 0;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) text += latin ? pieces[rng() % 3] : pieces[rng() % pieces.size()];
    TRVFitTextInput in;
    in.GI = gi;
    in.Canvas = canvas.get();
    in.ItemText = in.DisplayText = text.c_str();
    in.Length = in.TextLength = static_cast<Integer>(text.size());
    in.Avail = static_cast<Integer>(rng() % 200) - 5;
    in.HyphenWidth = font.Width(u"-");
    in.AverageCharWidth = static_cast<Integer>(rng() % 3) * 7;  // 0 too: counts as 1
    const auto starts = CharacterStarts(text);
    Integer widths[2];
    Integer counts[2];
    counts[0] = RVFitTextDirect(in, widths[0]);
    counts[1] = RVFitTextMeasured(in, widths[1]);
    for (int path = 0; path < 2; ++path) {
      SCOPED_TRACE(::testing::Message() << "round " << round << " path " << path << " avail " << in.Avail);
      const Integer c = counts[path];
      auto at = std::find(starts.begin(), starts.end(), c);
      ASSERT_NE(at, starts.end()) << "not a character boundary: " << c;
      EXPECT_EQ(widths[path], RVFitTextWidth(in, c));
      if (c > 0) {
        EXPECT_LE(widths[path], in.Avail);
      }
      // On plain text the next character would not fit. (Shaped scripts need not grow with every
      // character: a conjunct or a mark can make a longer prefix narrower.)
      if (latin && c < in.Length) {
        EXPECT_GT(RVFitTextWidth(in, *(at + 1)), in.Avail);
      }
    }
    if (latin) {
      EXPECT_EQ(counts[0], counts[1]) << "avail " << in.Avail;
    }
  }
}

}  // namespace
