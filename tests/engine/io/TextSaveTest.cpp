// The plain-text writer: paragraphs, lines and items as text, the text-only rules, symbol fonts,
// the byte-order mark and 8-bit output, text files, endnotes after the document, a selection's
// range, and the selected text of formatted documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>
#include <memory>
#include <random>
#include <string>

#include "Classes.h"
#include "Graphics.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVFontInfo.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVSeqItem.h"
#include "RVTextSave.h"
#include "RVUni.h"
#include "SysUtils.h"
#include "engine/layout/LayoutTestDocs.h"

namespace {

// A root that keeps the lists its notes and list markers are numbered in, as a viewer's document
// does.
class TNotesRoot : public TTestFormattedData {
 public:
  explicit TNotesRoot(TRVStyle* style) : TTestFormattedData(style) { Flags = {rvflRoot}; }
  ~TNotesRoot() override { Clear(); }
  TRVSeqList* GetSeqList(bool AllowCreate) override {
    if (!Seqs && AllowCreate) Seqs = std::make_unique<TRVSeqList>();
    return Seqs.get();
  }
  void DestroySeqList() override { Seqs.reset(); }
  TRVMarkerList* GetMarkers(bool AllowCreate) override {
    if (!Markers && AllowCreate) Markers = std::make_unique<TRVMarkerList>();
    return Markers.get();
  }
  void DestroyMarkers() override { Markers.reset(); }
  std::unique_ptr<TRVSeqList> Seqs;
  std::unique_ptr<TRVMarkerList> Markers;
};

TBitmap* Picture(Integer w, Integer h) {
  auto* bmp = new TBitmap();
  bmp->SetSize(w, h);
  return bmp;
}

std::u16string Utf16(const std::string& bytes) {
  std::u16string s(bytes.size() / 2, u'\0');
  memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

class TextSaveTest : public testing::Test {
 protected:
  TextSaveTest() {
    hidden = style.TextStyles()->Count();
    style.TextStyles()->Add()->SetOptions({rvteoHidden});
    symbol = style.TextStyles()->Count();
    style.TextStyles()->Add()->SetFontName(u"Symbol");
  }
  std::u16string Text(TCustomRVData& d, bool selectionOnly = false, bool textOnly = false, bool forANSI = false,
                      bool signature = false) {
    TRVMemoryStream ms;
    EXPECT_TRUE(d.SaveTextToStreamW(u"", ms, 80, selectionOnly, textOnly, forANSI, signature, true));
    return Utf16(ms.Bytes());
  }
  // A note continuing the last paragraph, its document of these paragraphs.
  template <class T>
  void AddNote(std::initializer_list<std::u16string> Paragraphs) {
    auto note = std::make_unique<T>(&doc, 0, 1, false);
    note->ParaNo = -1;
    for (const std::u16string& p : Paragraphs) note->Document()->AddNL(p, 0, 0);
    doc.AddItem(u"", std::move(note));
  }
  TRVStyle style;
  Integer hidden = 0, symbol = 0;
  TNotesRoot doc{&style};
};

TEST_F(TextSaveTest, ParagraphsAndLinesAreSeparatedByCRLF) {
  doc.AddNL(u"ab", 0, 0);
  doc.AddNL(u"cd", 0, -1);
  doc.AddNL(u"ef", 0, 0);
  doc.Items()->At(2)->SetBR(true);
  doc.AddNL(u"gh", 0, 0);
  doc.AddTab(0, -1);
  doc.AddPicture(u"", Picture(5, 5), -1);
  EXPECT_EQ(Text(doc), u"abcd\r\nef\r\ngh\t");
  // Nothing after the last paragraph; an empty document writes nothing.
  TNotesRoot empty(&style);
  EXPECT_EQ(Text(empty), u"");
  EXPECT_EQ(Text(empty, false, false, false, true), u"");
  EXPECT_EQ(Text(doc, false, false, false, true), u"\uFEFFabcd\r\nef\r\ngh\t");
}

TEST_F(TextSaveTest, TextOnlyLeavesOutHiddenTextAndObjects) {
  doc.AddNL(u"shown", 0, 0);
  doc.AddNL(u"hidden", hidden, -1);
  doc.AddNL(u"gone", hidden, 0);
  doc.AddNL(u"last", 0, 0);
  doc.AddPicture(u"", Picture(5, 5), -1);
  doc.AddTab(0, -1);
  doc.AddBreak();
  // A hidden paragraph start brings no line end of its own; the break, not being text, gives
  // only its line end.
  EXPECT_EQ(Text(doc, false, true), u"shown\r\nlast\t\r\n");
  EXPECT_EQ(Text(doc), u"shownhidden\r\ngone\r\nlast\t\r\n-");
}

TEST_F(TextSaveTest, SymbolFontsBecomeUnicodeOrLookAlikes) {
  // Symbol draws digits as themselves, letters as Greek.
  doc.AddNL(u"1x\u00AE", symbol, 0);
  EXPECT_EQ(Text(doc), u"1\u03BE\u2192");
  EXPECT_EQ(Text(doc, false, false, true), u"1?->");
  TRVMemoryStream ms;
  ASSERT_TRUE(doc.SaveTextToStreamA(u"", ms, 80, false, false, 1252, true));
  EXPECT_EQ(ms.Bytes(), "1?->");
}

TEST_F(TextSaveTest, EightBitTextAndFiles) {
  doc.AddNL(u"\u041F\u0440\u0438", 0, 0);
  doc.AddNL(u"caf\u00E9", 0, 0);
  TRVMemoryStream ms;
  ASSERT_TRUE(doc.SaveTextToStreamA(u"", ms, 80, false, false, 1251, true));
  // Characters the code page lacks take their best fit.
  EXPECT_EQ(ms.Bytes(), "\xCF\xF0\xE8\r\ncafe");

  char dirTemplate[] = "/tmp/textsaveXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const UnicodeString dir = UTF8ToUnicode(dirTemplate);
  const UnicodeString file = dir + u"/doc.txt";
  {
    TFileStream old(file, fmCreate);
    old.WriteString("old contents that are longer");
  }
  ASSERT_TRUE(doc.SaveText(file, 80, true, 0));
  TMemoryStream unicode;
  unicode.LoadFromFile(file);
  EXPECT_EQ(unicode.Bytes().substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Utf16(unicode.Bytes().substr(2)), u"\u041F\u0440\u0438\r\ncaf\u00E9");
  ASSERT_TRUE(doc.SaveText(file, 80, false, 1252));
  TMemoryStream ansi;
  ansi.LoadFromFile(file);
  EXPECT_EQ(ansi.Bytes(), "???\r\ncaf\xE9");
  // A folder that does not exist: false, and nothing is left behind.
  EXPECT_FALSE(doc.SaveText(dir + u"/no/doc.txt", 80, true, 0));
  DeleteFile(file);
  rmdir(dirTemplate);
}

TEST_F(TextSaveTest, EndnotesFollowTheDocument) {
  doc.AddNL(u"Text", 0, 0);
  AddNote<TRVEndnoteItemInfo>({u"first note"});
  AddNote<TRVEndnoteItemInfo>({u"second", u"note"});
  const std::u16string separator = u"\r\n" + std::u16string(26, u'-') + u"\r\n";
  EXPECT_EQ(Text(doc), u"Text[i][ii]" + separator + u"first note\r\nsecond\r\nnote");
  // Not for text only, nor for a selection; a narrow line has no separator line.
  EXPECT_EQ(Text(doc, false, true), u"Text");
  TRVMemoryStream ms;
  ASSERT_TRUE(doc.SaveTextToStreamW(u"", ms, 2, false, false, false, false, true));
  EXPECT_EQ(Utf16(ms.Bytes()), u"Text[i][ii]\r\n\r\nfirst note\r\nsecond\r\nnote");
  // Only a root document appends them.
  doc.Flags = {};
  EXPECT_EQ(Text(doc), u"Text[i][ii]");
}

TEST_F(TextSaveTest, FootnotesGiveTheirDocumentsText) {
  doc.AddNL(u"Text", 0, 0);
  AddNote<TRVFootnoteItemInfo>({u"in the note"});
  EXPECT_EQ(Text(doc), u"Text [in the note]");
  EXPECT_EQ(Text(doc, false, true), u"Text");
}

TEST_F(TextSaveTest, ASelectionInsideAListParagraphKeepsItsMarker) {
  // A numbered list: its marker reads "1. ".
  TRVListInfo* list = style.ListStyles()->Add();
  TRVListLevel* level = list->Levels()->Add();
  level->SetListType(rvlstDecimal);
  level->SetFormatString(u"%0:s.");
  doc.AddNL(u"before", 0, 0);
  auto marker = std::make_unique<TRVMarkerItemInfo>(&doc, list->Index(), 0, 1, false);
  marker->ParaNo = 0;
  doc.AddItem(u"", std::move(marker));
  doc.AddNL(u"item text", 0, -1);
  doc.FormatNow();
  doc.SetSelectionBounds(2, 6, 2, 10);
  EXPECT_EQ(doc.GetSelTextW(false), u"1. text");
  // Within a selection a marker is an object, which text-only output leaves out.
  doc.SetSelectionBounds(0, 7, 2, 5);
  EXPECT_EQ(doc.GetSelTextW(false), u"\r\nitem");
  TRVMemoryStream ms;
  ASSERT_TRUE(doc.SaveTextToStreamW(u"", ms, 80, true, false, false, false, true));
  EXPECT_EQ(Utf16(ms.Bytes()), u"\r\n1. item");
}

// Root events that replace the text of chosen items and record the progress of writing.
struct TWriterEvents : TRVDataRootEvents {
  TWriterEvents() : TRVDataRootEvents(nullptr) {}
  bool IsOnSaveItemToFileAssigned() override { return Replace >= 0; }
  bool SaveItemToFile(const UnicodeString& Path, TPersistent*, Integer ItemNo, TRVSaveFormat Format,
                      TRVUnicodeString& Text) override {
    EXPECT_EQ(Format, rvsfText);
    PathSeen = Path;
    if (ItemNo != Replace) return false;
    Text = u"<" + Text + u">";
    return true;
  }
  bool IsOnProgressAssigned() override { return true; }
  void DoProgress(TRVLongOperation Operation, TRVProgressStage Stage, Byte PercentDone) override {
    EXPECT_EQ(Operation, rvloTextWrite);
    Stages.push_back(Stage);
  }
  Integer Replace = -1;
  UnicodeString PathSeen;
  std::vector<TRVProgressStage> Stages;
};

class TEventsRoot : public TNotesRoot {
 public:
  using TNotesRoot::TNotesRoot;
  TRVDataRootEvents* GetRootEvents() override { return &Events; }
  TWriterEvents Events;
};

TEST_F(TextSaveTest, TheSaveItemHookReplacesAnItemsText) {
  TEventsRoot d(&style);
  d.AddNL(u"plain", 0, 0);
  d.AddNL(u"x", symbol, -1);
  d.AddNL(u"last", 0, 0);
  // What the hook gives is written as it stands, also for symbol-font text.
  d.Events.Replace = 1;
  TRVMemoryStream ms;
  ASSERT_TRUE(d.SaveTextToStreamW(u"/some/folder/", ms, 80, false, false, false, false, true));
  EXPECT_EQ(Utf16(ms.Bytes()), u"plain<x>\r\nlast");
  EXPECT_EQ(d.Events.PathSeen, u"/some/folder/");
  d.Events.Replace = 0;
  EXPECT_EQ(Text(d), u"<plain>\u03BE\r\nlast");
}

TEST_F(TextSaveTest, ProgressOfLongWrites) {
  // The range's last item number minus its first must be above 1000.
  TEventsRoot d(&style);
  for (int i = 0; i < 1001; ++i) d.AddNL(u"p", 0, 0);
  Text(d);
  EXPECT_TRUE(d.Events.Stages.empty());
  d.AddNL(u"p", 0, 0);
  Text(d);
  ASSERT_GE(d.Events.Stages.size(), 3u);
  EXPECT_EQ(d.Events.Stages.front(), rvpstgStarting);
  EXPECT_EQ(d.Events.Stages.back(), rvpstgEnding);
  EXPECT_EQ(std::count(d.Events.Stages.begin(), d.Events.Stages.end(), rvpstgRunning),
            static_cast<long>(d.Events.Stages.size()) - 2);
  // A nested document (a note's) is not the root of the export and reports nothing.
  d.Events.Stages.clear();
  TRVMemoryStream ms;
  ASSERT_TRUE(d.SaveTextToStreamW(u"", ms, 80, false, false, false, false, false));
  EXPECT_TRUE(d.Events.Stages.empty());
}

// Text read into a document and written out reads back into a document that writes the same.
TEST_F(TextSaveTest, WrittenTextReadsBackToTheSameText) {
  const std::u16string pieces[] = {u"a", u"word", u" ", u"\r", u"\n", u"\r\n", u"\n\r", u"\t", u"\f", u"\v",
                                   u"\u2028", u"\u2029", std::u16string(1, u'\0'), u"\u00E9", u"\U0001F600"};
  auto written = [](TCustomRVData& d) {
    TRVMemoryStream ms;
    EXPECT_TRUE(d.SaveTextToStreamW(u"", ms, 80, false, false, false, false, true));
    return ms.Bytes();
  };
  std::mt19937 rng(143);
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    for (int n = static_cast<int>(rng() % 12); n > 0; --n) text += pieces[rng() % std::size(pieces)];
    const bool single = rng() % 2 == 0;
    style.SetSpacesInTab(rng() % 2 == 0 ? 0 : 4);
    TNotesRoot first(&style);
    TBytesStream in(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    ASSERT_TRUE(first.LoadTextFromStreamW(in, 0, 0, single));
    const std::string once = written(first);
    TNotesRoot second(&style);
    TBytesStream back(once);
    ASSERT_TRUE(second.LoadTextFromStreamW(back, 0, 0, single));
    EXPECT_EQ(written(second), once) << round;
  }
}

// ---- the selection of a formatted document

TEST_F(TextSaveTest, TheSelectedText) {
  doc.AddNL(u"ab", 0, 0);
  doc.AddTab(0, -1);
  doc.AddPicture(u"", Picture(10, 10), -1);
  doc.AddNL(u"cd", 0, 0);
  doc.FormatNow();
  EXPECT_EQ(doc.GetSelTextW(false), u"");
  doc.SetSelectionBounds(0, 1, 3, 3);
  // UTF-16 without a byte-order mark, the picture giving no text, nothing at the end.
  EXPECT_EQ(doc.GetSelTextW(false), u"ab\t\r\ncd");
  EXPECT_EQ(doc.GetSelTextA(), "ab\t\r\ncd");
  // Text items are cut to the selection; an object the selection starts after gives nothing.
  doc.SetSelectionBounds(0, 2, 3, 2);
  EXPECT_EQ(doc.GetSelTextW(false), u"b\t\r\nc");
  doc.SetSelectionBounds(1, 1, 3, 2);
  EXPECT_EQ(doc.GetSelTextW(false), u"\r\nc");
  // The same place twice is no selection.
  doc.SetSelectionBounds(0, 2, 0, 2);
  EXPECT_EQ(doc.GetSelTextW(false), u"");
}

TEST_F(TextSaveTest, TheSelectedTextInEightBitsUsesLookAlikes) {
  doc.AddNL(u"\u00AE", symbol, 0);
  doc.AddNL(u"\u00E9", 0, -1);
  doc.FormatNow();
  doc.SetSelectionBounds(0, 1, 1, 2);
  EXPECT_EQ(doc.GetSelTextW(false), u"\u2192\u00E9");
  EXPECT_EQ(doc.GetSelTextA(), "->\xE9");
}

TEST_F(TextSaveTest, TheSelectedTextOfAChosenCell) {
  TNotesRoot root(&style);
  root.AddNL(u"outer", 0, 0);
  TTestCellsItem* item = AddCellsItem(root, 1);
  item->Cell(0)->AddNL(u"in the cell", 0, 0);
  root.FormatNow();
  item->FormatCells();
  root.SetSelectionBounds(0, 1, 0, 6);
  item->Cell(0)->SetSelectionBounds(0, 4, 0, 7);
  EXPECT_EQ(root.GetSelTextW(false), u"outer");
  root.Chosen = item->Cell(0);
  EXPECT_EQ(root.GetSelTextW(false), u"the");
}

}  // namespace
