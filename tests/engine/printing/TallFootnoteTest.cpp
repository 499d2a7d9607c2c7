// A footnote taller than the room its page leaves it goes on on the pages after its reference's,
// after their text and before their own notes. Each document is printed to the PDF-file printer
// and read back with poppler: every line of the text and of every note prints once, in order,
// inside the margins, no two words overlap, and the PDF has as many pages as the pagination said;
// the preview of each of those pages draws inside the margins too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "PrintViewTestDocs.h"
#include "SysUtils.h"
#include "ToolOutput.h"

namespace {

namespace fs = std::filesystem;

bool HaveTallNoteTools() {
  return std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

// A folder of its own for each case, removed afterwards.
class TTallNoteDir {
 public:
  TTallNoteDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Path = fs::temp_directory_path() / (std::string("rv_tallnote_") + info->name() + "_" + std::to_string(getpid()));
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TTallNoteDir() { fs::remove_all(Path); }
  fs::path Path;
};

// The lines of the documents are single words: a letter for the stream they belong to (b the
// body, t the tall note, n a short note, e an endnote) and a number, so that each can be found.
std::u16string Token(char Stream, Integer No) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%04d", Stream, No);
  return UTF8ToString(text);
}

struct TDocShape {
  Integer BodyLines = 0;
  Integer TallAt = 0;     // the body line holding the tall note's reference
  Integer TallLines = 0;  // its lines
  // Short notes of two lines each, referenced every ShortEvery lines from ShortFrom.
  Integer ShortFrom = 3, ShortEvery = 17;
  Integer EndnoteLines = 0;  // an endnote of that many lines at the last body line
};

// Body line b ends in a blank, so that a reference's number reads as a word of its own.
void BuildDoc(TPrintViewFixture& f, const TDocShape& d) {
  Integer shortNo = 0;
  auto note = [&](auto* item, char Stream, Integer From, Integer Lines, bool Pair) {
    item->ParaNo = -1;
    for (Integer k = 0; k < Lines; ++k)
      item->Document()->AddNL(Pair ? Token(Stream, From * 10 + k + 1) : Token(Stream, From + k), 0, 0);
  };
  for (Integer b = 1; b <= d.BodyLines; ++b) {
    f.Add((Token('b', b) + u" ").c_str());
    if (b == d.TallAt) {
      auto tall = std::make_unique<TRVFootnoteItemInfo>(f.Doc(), 0, 1, false);
      note(tall.get(), 't', 1, d.TallLines, false);
      f.Doc()->AddItem(u"", std::move(tall));
    } else if (b >= d.ShortFrom && (b - d.ShortFrom) % d.ShortEvery == 0) {
      auto other = std::make_unique<TRVFootnoteItemInfo>(f.Doc(), 0, 1, false);
      note(other.get(), 'n', ++shortNo, 2, true);
      f.Doc()->AddItem(u"", std::move(other));
    }
    if (b == d.BodyLines && d.EndnoteLines > 0) {
      auto end = std::make_unique<TRVEndnoteItemInfo>(f.Doc(), 0, 1, false);
      note(end.get(), 'e', 1, d.EndnoteLines, false);
      f.Doc()->AddItem(u"", std::move(end));
    }
  }
}

struct TWord {
  Integer Page;
  double XMin, YMin, XMax, YMax;
  std::string Text;
};

// Every word of the PDF with its page and box (points from the page's top-left), and the page
// height.
std::vector<TWord> ReadWords(const fs::path& Pdf, double& PageHeight) {
  const std::string html = RunTool("pdftotext -bbox '" + Pdf.string() + "' -");
  static const std::regex page("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">");
  static const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::vector<TWord> words;
  Integer pageNo = 0;
  PageHeight = 0;
  static const std::regex either("<page [^>]*>|<word [^>]*>[^<]*</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), either); it != std::sregex_iterator(); ++it) {
    const std::string s = it->str();
    std::smatch m;
    if (std::regex_match(s, m, page)) {
      ++pageNo;
      PageHeight = std::stod(m[2]);
    } else if (std::regex_match(s, m, word)) {
      words.push_back({pageNo, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
  }
  return words;
}

// What the PDF shows wrong: lines of a stream missing, repeated or out of order, words outside
// the margins or over each other, a continued note below the page's own notes or above its text.
std::vector<std::string> PdfFaults(const std::vector<TWord>& Words, double PageHeight, double MarginPt,
                                   const std::map<char, Integer>& Expected) {
  std::vector<std::string> faults;
  const double tolerance = 1.5;
  // Reading order: page, then top to bottom.
  std::vector<TWord> words = Words;
  std::stable_sort(words.begin(), words.end(), [](const TWord& a, const TWord& b) {
    return a.Page != b.Page ? a.Page < b.Page : a.YMin < b.YMin - 0.5;
  });
  std::map<char, std::vector<Integer>> streams;
  for (const TWord& w : words) {
    if (w.YMin < MarginPt - tolerance || w.YMax > PageHeight - MarginPt + tolerance)
      faults.push_back(w.Text + " on page " + std::to_string(w.Page) + " outside the margins (" +
                       std::to_string(w.YMin) + ".." + std::to_string(w.YMax) + ")");
    if (w.Text.size() == 5 && std::isalpha(static_cast<unsigned char>(w.Text[0])))
      streams[w.Text[0]].push_back(std::stoi(w.Text.substr(1)));
  }
  for (const auto& [stream, count] : Expected) {
    const std::vector<Integer>& got = streams[stream];
    std::vector<Integer> want;
    if (stream == 'n') {
      for (Integer k = 1; k <= count; ++k) want.insert(want.end(), {k * 10 + 1, k * 10 + 2});
    } else {
      for (Integer k = 1; k <= count; ++k) want.push_back(k);
    }
    if (got != want)
      faults.push_back(std::string("stream ") + stream + ": " + std::to_string(got.size()) + " lines read for " +
                       std::to_string(want.size()) + ", not each once in order");
  }
  // Per page: no overlap; the text above the notes; a note going on above the page's own notes.
  for (size_t a = 0; a < words.size(); ++a)
    for (size_t b = a + 1; b < words.size() && words[b].Page == words[a].Page; ++b) {
      const TWord &p = words[a], &q = words[b];
      if (p.XMin < q.XMax - tolerance && q.XMin < p.XMax - tolerance && p.YMin < q.YMax - tolerance &&
          q.YMin < p.YMax - tolerance)
        faults.push_back(p.Text + " and " + q.Text + " overlap on page " + std::to_string(p.Page));
    }
  std::map<Integer, std::map<char, std::pair<double, double>>> extent;  // page, stream: top, bottom
  for (const TWord& w : words) {
    if (w.Text.size() != 5) continue;
    auto [it, added] = extent[w.Page].try_emplace(w.Text[0], w.YMin, w.YMax);
    if (!added) it->second = {std::min(it->second.first, w.YMin), std::max(it->second.second, w.YMax)};
  }
  Integer tallFrom = 0;
  for (const TWord& w : words)
    if (w.Text == "t0001") tallFrom = w.Page;
  for (auto& [page, s] : extent) {
    if (s.count('b'))
      for (char note : {'t', 'n'})
        if (s.count(note) && s[note].first < s['b'].second)
          faults.push_back(std::string("notes ") + note + " above the text on page " + std::to_string(page));
    // On the pages after its reference's, the tall note goes on above the pages' own notes.
    if (page > tallFrom && s.count('t') && s.count('n') && s['t'].second > s['n'].first + tolerance)
      faults.push_back("the tall note goes on below a short note on page " + std::to_string(page));
  }
  return faults;
}

struct TallFootnoteTest : testing::Test {
  // Lines of the body that one page's text area holds (body and notes use one style).
  static Integer LinesPerArea(const fs::path& Pdf) {
    static Integer lines = [&] {
      TPdfPrinterScope printer(UTF8ToString(Pdf.string()), 96);
      TPrintViewFixture f;
      f.Print->VirtualPrinter()->Active = false;
      TDocShape probe;
      probe.BodyLines = 200;
      probe.ShortEvery = 100000;
      BuildDoc(f, probe);
      f.Assign();
      f.FormatPages();
      return f.Main()->Pages->Count() > 1 ? f.Main()->Pages->GetItem(1)->StartDrawItemNo : 0;
    }();
    return lines;
  }
};

TEST_F(TallFootnoteTest, ATallFootnoteGoesOnOnThePagesAfterItsReference) {
  if (!HaveTallNoteTools()) GTEST_SKIP() << "poppler-utils is not installed";
  TTallNoteDir dir;
  const Integer L = LinesPerArea(dir.Path / "probe.pdf");
  ASSERT_GT(L, 20);
  struct TCase {
    const char* Name;
    double Areas;      // the tall note's height in text areas
    double Where;      // where its reference stands on the second page, from 0 (top) to 1 (bottom)
    Integer Endnote;   // lines of an endnote after it
  };
  const std::vector<TCase> cases = {
      {"half an area at the top", 0.5, 0.0, 0},     {"half an area in the middle", 0.5, 0.5, 0},
      {"half an area at the bottom", 0.5, 1.0, 0},  {"one area at the top", 1.0, 0.0, 0},
      {"one area in the middle", 1.0, 0.5, 0},      {"one area at the bottom", 1.0, 1.0, 0},
      {"two areas at the top", 2.0, 0.0, 0},        {"two areas in the middle", 2.0, 0.5, 0},
      {"two areas at the bottom", 2.0, 1.0, 0},     {"three areas at the top", 3.0, 0.0, 0},
      {"three areas in the middle", 3.0, 0.5, 0},   {"three areas at the bottom", 3.0, 1.0, 0},
      {"two areas, the reference on the last line, an endnote after", 2.0, -1.0, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDocShape d;
    d.TallLines = static_cast<Integer>(c.Areas * L);
    d.BodyLines = static_cast<Integer>((c.Areas + 3) * L);
    // The second page's lines, from a pagination without the tall note (the short notes take
    // their room there too).
    const fs::path pdf = dir.Path / "tall.pdf";
    TPdfPrinterScope printer(UTF8ToString(pdf.string()), 96);
    {
      TPrintViewFixture probe;
      probe.Print->VirtualPrinter()->Active = false;
      BuildDoc(probe, d);
      probe.Assign();
      ASSERT_GE(probe.FormatPages(), 3);
      TPrintableRVData* m = probe.Main();
      const Integer first = m->DrawItems[m->Pages->GetItem(1)->StartDrawItemNo]->ItemNo;
      const Integer last = m->DrawItems[m->Pages->GetItem(2)->StartDrawItemNo - 1]->ItemNo;
      // Item numbers count the note items too: a body line's number is found by its text.
      const auto lineOf = [&](Integer ItemNo) {
        while (ItemNo > 0 && m->GetItem(ItemNo)->StyleNo < 0) --ItemNo;
        return std::stoi(UnicodeToUTF8(m->GetItemTextW(ItemNo)).substr(1, 4));
      };
      const Integer top = lineOf(first), bottom = lineOf(last);
      d.TallAt = c.Where < 0 ? d.BodyLines : top + static_cast<Integer>(c.Where * (bottom - top));
    }
    d.EndnoteLines = c.Endnote;
    // No short note on the tall note's line.
    if (d.TallAt >= d.ShortFrom && (d.TallAt - d.ShortFrom) % d.ShortEvery == 0) ++d.TallAt;
    d.TallAt = std::min(d.TallAt, d.BodyLines);
    Integer shortNotes = 0;
    for (Integer b = d.ShortFrom; b <= d.BodyLines; b += d.ShortEvery)
      if (b != d.TallAt) ++shortNotes;

    TPrintViewFixture f;
    f.Print->VirtualPrinter()->Active = false;
    BuildDoc(f, d);
    f.Assign();
    const Integer pages = f.FormatPages();
    EXPECT_EQ(pages, f.Print->PagesCount());
    f.View()->Print(u"Tall", 1, true, rvpsAll, true);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string info = RunTool("pdfinfo '" + pdf.string() + "'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Pages:\\s+([0-9]+)")));
    EXPECT_EQ(std::stoi(m[1]), pages) << "pages printed";

    double pageHeight = 0;
    const std::vector<TWord> words = ReadWords(pdf, pageHeight);
    const double marginPt = 20.0 / 25.4 * 72.0;
    std::map<char, Integer> expected = {{'b', d.BodyLines}, {'t', d.TallLines}, {'n', shortNotes}};
    if (c.Endnote > 0) expected['e'] = c.Endnote;
    for (const std::string& fault : PdfFaults(words, pageHeight, marginPt, expected)) ADD_FAILURE() << fault;
    // A note of half an area prints whole on one page; one of n areas takes at least n pages.
    std::set<Integer> tallPages;
    for (const TWord& w : words)
      if (w.Text[0] == 't') tallPages.insert(w.Page);
    if (c.Areas < 1) {
      EXPECT_EQ(tallPages.size(), 1u);
    } else {
      EXPECT_GE(static_cast<Integer>(tallPages.size()), static_cast<Integer>(c.Areas));
    }

    // The preview shows the same pages: each draws, inside the margins; the page after the
    // last draws nothing.
    const Integer w = f.Print->GetPreview100PercentWidth(96), h = f.Print->GetPreview100PercentHeight(96);
    const Integer margin = static_cast<Integer>(20.0 / 25.4 * 96.0);
    for (Integer p = 1; p <= pages + 1; ++p) {
      TBitmap bmp;
      bmp.SetPixelFormat(pf32bit);
      bmp.SetSize(w, h);
      bmp.Canvas()->Brush()->SetColor(clWhite);
      bmp.Canvas()->FillRect(TRect(0, 0, w, h));
      f.Print->DrawPreview(p, bmp.Canvas(), TRect(0, 0, w, h));
      Integer inkTop = -1, inkBottom = -1;
      for (Integer y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint32_t*>(bmp.ScanLine(y));
        if (std::any_of(row, row + w, [](uint32_t px) { return (px & 0xFFFFFF) != 0xFFFFFF; })) {
          if (inkTop < 0) inkTop = y;
          inkBottom = y;
        }
      }
      if (p > pages) {
        EXPECT_EQ(inkTop, -1) << "page " << p << " after the last";
        continue;
      }
      EXPECT_NE(inkTop, -1) << "page " << p << " shows nothing";
      EXPECT_GE(inkTop, margin - 2) << "page " << p;
      EXPECT_LE(inkBottom, h - margin + 2) << "page " << p;
    }
  }
}

}  // namespace
