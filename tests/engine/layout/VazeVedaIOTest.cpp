// Loading and saving through the viewer: the recognition of a stream's format (RTF through a fake
// reader, RVF, 8-bit and UTF-16 text, damaged and refused input), RVF with the viewer's colour,
// background and layout, text loads that report failure, and selection-only text saving from the
// document being worked in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Forms.h"
#include "Graphics.h"
#include "GuiApplication.h"
#include "ImgList.h"
#include "LayoutTestDocs.h"
#include "RVFReader.h"
#include "RVIOServices.h"
#include "RVListInfo.h"
#include "RVRVData.h"
#include "RVStyle.h"
#include "VazeVeda.h"

namespace {

// An RTF reader that takes the stream's remaining bytes and, when they begin with "{\rtf1 x}" and
// it is told to succeed, adds one item "rtf"; otherwise it leaves a partial item and fails.
struct TFakeRTFReader {
  TFakeRTFReader() : Saved(RVGetRTFReadingHooks()) {
    TRVRTFReadingHooks hooks;
    hooks.ReadFromStream = [this](TRVRTFReaderProperties*, TStream& Stream, TCustomRVData* RVData, bool) {
      Read.push_back(Stream.ReadAll());
      if (Succeeds && Read.back().rfind("{\\rtf1 x}", 0) == 0) {
        RVData->AddNL(u"rtf", 0, 0);
        return rtf_ec_OK;
      }
      RVData->AddNL(u"partial", 0, 0);
      return rtf_ec_UnmatchedBrace;
    };
    RVSetRTFReadingHooks(hooks);
  }
  ~TFakeRTFReader() { RVSetRTFReadingHooks(Saved); }
  TRVRTFReadingHooks Saved;
  bool Succeeds = true;
  std::vector<std::string> Read;
};

std::string Utf16(const std::u16string& s) {
  std::string bytes;
  for (char16_t c : s) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

std::vector<std::u16string> Texts(TCustomVazeVeda& v) {
  std::vector<std::u16string> texts;
  for (Integer i = 0; i < v.ItemCount(); ++i) texts.push_back(v.GetItemText(i));
  return texts;
}

// A stream whose reads and writes fail.
class TFailingIOStream : public TStream {
 public:
  Integer Read(void*, Integer) override { throw EReadError("Stream read error"); }
  Integer Write(const void*, Integer) override { throw EWriteError("Stream write error"); }
  Int64 Seek(Int64, TSeekOrigin) override { return 0; }
  Int64 GetSize() override { return 16; }
};

class VazeVedaIOTest : public testing::Test {
 protected:
  void SetUp() override {
    RVEnsureGuiApplication();
    Form = std::make_unique<TForm>();
    Form->SetBounds(0, 0, 700, 500);
    V = MakeViewer(0);
  }
  RUrozEzad* MakeViewer(Integer Left) {
    auto* v = new RUrozEzad(Form.get());
    v->SetParent(Form.get());
    v->SetBounds(Left, 0, 300, 300);
    v->SetStyle(&Style);
    return v;
  }
  TRVStyle Style;
  std::unique_ptr<TForm> Form;
  RUrozEzad* V = nullptr;
};

const std::string kRVFHead = "-8 1 3 2\r\n";

TEST_F(VazeVedaIOTest, FormatRecognition) {
  TFakeRTFReader rtf;
  struct Case {
    const char* name;
    std::string bytes;
    Int64 start;
    bool readerSucceeds, result;
    TRVLoadFormat format;
    bool unicode;
    std::vector<std::u16string> items;
  } cases[] = {
      {"RTF", "{\\rtf1 x}", 0, true, true, rvlfRTF, false, {u"rtf"}},
      {"RTF the reader refuses", "{\\rtf1 x}", 0, false, true, rvlfText, false, {u"{\\rtf1 x}"}},
      {"UTF-16 RTF of ASCII", Utf16(u"{\\rtf1 x}"), 0, true, true, rvlfRTF, true, {u"rtf"}},
      {"UTF-16 RTF beyond ASCII", Utf16(u"{\\rtf1 \u00E9}"), 0, true, true, rvlfText, true, {u"{\\rtf1 \u00E9}"}},
      {"five bytes of RTF head", "{\\rtf", 0, true, true, rvlfText, false, {u"{\\rtf"}},
      {"RVF of version 1", "-8 1 1 x", 0, true, true, rvlfText, false, {u"-8 1 1 x"}},
      {"RVF", kRVFHead + "0 1 0 8 3 0\r\n48006900\r\n", 0, true, true, rvlfRVF, false, {u"Hi"}},
      {"damaged RVF is text", kRVFHead + "0 5 0 8 3 0\r\n4800", 0, true, true, rvlfText, false,
       {u"-8 1 3 2", u"0 5 0 8 3 0", u"4800"}},
      {"empty", "", 0, true, true, rvlfText, false, {}},
      {"zero bytes", std::string(4, '\0'), 0, true, true, rvlfText, false, {}},
      {"a control character", "a\x01" "b", 0, true, false, rvlfText, false, {}},
      {"UTF-16 with a control character", Utf16(u"ab\u0001cd"), 0, true, false, rvlfText, true, {}},
      {"UTF-16LE with its mark", "\xFF\xFE" + Utf16(u"ab\r\nc"), 0, true, true, rvlfText, true, {u"ab", u"c"}},
      {"UTF-16BE with its mark", std::string("\xFE\xFF\0a\0\r\0\n\0c", 10), 0, true, true, rvlfText, true,
       {u"a", u"c"}},
      {"only the mark", "\xFF\xFE", 0, true, true, rvlfText, true, {u""}},
      {"RTF after the position", "JUNK{\\rtf1 x}", 4, true, true, rvlfRTF, false, {u"rtf"}},
      {"text after the position", "JUNKabc", 4, true, true, rvlfText, false, {u"abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtf.Succeeds = c.readerSucceeds;
    V->AddNL(u"old", 0, 0);
    TBytesStream stream(c.bytes);
    stream.SetPosition(c.start);
    bool unicode = !c.unicode;
    TRVLoadFormat format = rvlfOther;
    EXPECT_EQ(V->LoadFromStreamEx(stream, rvynaAuto, TRVLoadFormats{rvlfText, rvlfRTF, rvlfRVF}, true, unicode,
                                  format),
              c.result);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(unicode, c.unicode);
    EXPECT_EQ(Texts(*V), c.items);
  }
  // The reader saw the RTF from the stream's position, and UTF-16 narrowed to bytes.
  EXPECT_EQ(rtf.Read.back(), "{\\rtf1 x}");
  EXPECT_EQ(rtf.Read[2], "{\\rtf1 x}");
}

TEST_F(VazeVedaIOTest, FormatsAndTextThatAreNotAllowed) {
  TFakeRTFReader rtf;
  bool unicode = false;
  TRVLoadFormat format = rvlfOther;
  TBytesStream stream("{\\rtf1 x}");
  // RTF not allowed: text; text not allowed either: nothing.
  EXPECT_TRUE(V->LoadFromStreamEx(stream, rvynaAuto, TRVLoadFormats{rvlfText}, true, unicode, format));
  EXPECT_EQ(format, rvlfText);
  EXPECT_EQ(Texts(*V), std::vector<std::u16string>{u"{\\rtf1 x}"});
  stream.SetPosition(0);
  EXPECT_FALSE(V->LoadFromStreamEx(stream, rvynaAuto, TRVLoadFormats{rvlfRVF}, true, unicode, format));
  EXPECT_EQ(V->ItemCount(), 0);
  // Text recognised but not loaded.
  stream.SetPosition(0);
  EXPECT_TRUE(V->LoadFromStreamEx(stream, rvynaAuto, TRVLoadFormats{rvlfText}, false, unicode, format));
  EXPECT_EQ(V->ItemCount(), 0);
  // UTF-16 told, of an odd byte count: refused.
  TBytesStream odd(std::string("a\0b", 3));
  EXPECT_FALSE(V->LoadFromStreamEx(odd, rvynaYes, TRVLoadFormats{rvlfText}, true, unicode, format));
  EXPECT_TRUE(unicode);
  EXPECT_EQ(V->ItemCount(), 0);
  // 8-bit told, for bytes that would look like UTF-16.
  TBytesStream ansi(Utf16(u"ab"));
  EXPECT_FALSE(V->LoadFromStreamEx(ansi, rvynaNo, TRVLoadFormats{rvlfText}, true, unicode, format));
  ansi.SetPosition(0);
  EXPECT_TRUE(V->LoadFromStream(ansi, rvynaAuto));
  EXPECT_EQ(Texts(*V), std::vector<std::u16string>{u"ab"});
}

TEST_F(VazeVedaIOTest, DamagedStreamsNeverBreakRecognition) {
  TFakeRTFReader rtf;
  std::mt19937 rng(148);
  const std::vector<std::string> heads = {"", "{\\rtf", kRVFHead, Utf16(u"{\\rtf"), "-8 1 9 "};
  for (int i = 0; i < 300; ++i) {
    std::string bytes = heads[rng() % heads.size()];
    for (int n = static_cast<int>(rng() % 40); n > 0; --n)
      bytes.push_back(rng() % 3 == 0 ? "\r\n 0123456789-"[rng() % 14] : static_cast<char>(rng()));
    TBytesStream stream(bytes);
    stream.SetPosition(rng() % (bytes.size() + 1));
    bool unicode = false;
    TRVLoadFormat format = rvlfOther;
    const bool loaded = V->LoadFromStreamEx(stream, static_cast<TRVYesNoAuto>(rng() % 3),
                                            TRVLoadFormats{rvlfText, rvlfRTF, rvlfRVF}, true, unicode, format);
    if (!loaded) { EXPECT_EQ(V->ItemCount(), 0); }
  }
  V->Format();
}

TEST_F(VazeVedaIOTest, RVFCarriesColourBackgroundAndLayout) {
  TRVFOptions options = V->RVFOptions();
  options.Include(rvfoSaveBack);
  options.Include(rvfoSaveLayout);
  options.Include(rvfoLoadBack);
  options.Include(rvfoLoadLayout);
  V->SetRVFOptions(options);
  V->SetColor(clAqua);
  V->SetLeftMargin(20);
  V->SetTopMargin(7);
  V->SetMaxTextWidth(200);
  V->SetBiDiMode(rvbdRightToLeft);
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(4, 3);
  V->SetBackgroundBitmap(bitmap.get());
  V->SetBackgroundStyle(bsTiled);
  for (int i = 0; i < 4; ++i) V->AddNL(u"Paragraphs that wrap in the narrow text width of the viewer.", 0, 0);
  TRVMemoryStream saved;
  ASSERT_TRUE(V->SaveRVFToStream(saved, false));

  RUrozEzad* other = MakeViewer(350);
  other->SetRVFOptions(options);
  other->SetColor(clLime);
  Form->Show();
  other->AddNL(u"before", 0, 0);
  other->Format();
  const Int64 formats = RVGetFullFormatCount();
  saved.SetPosition(0);
  ASSERT_TRUE(other->LoadRVFFromStream(saved));
  EXPECT_EQ(RVGetFullFormatCount(), formats);
  EXPECT_EQ(other->Color(), clAqua);
  EXPECT_EQ(other->LeftMargin(), 20);
  EXPECT_EQ(other->TopMargin(), 7);
  EXPECT_EQ(other->MaxTextWidth(), 200);
  EXPECT_EQ(other->BiDiMode(), rvbdRightToLeft);
  EXPECT_EQ(other->BackgroundStyle(), bsTiled);
  ASSERT_NE(other->BackgroundBitmap(), nullptr);
  EXPECT_EQ(other->BackgroundBitmap()->GetWidth(), 4);

  V->Format();
  other->Format();
  ASSERT_EQ(other->RVData->DrawItems.Count(), V->RVData->DrawItems.Count());
  for (Integer i = 0; i < V->RVData->DrawItems.Count(); ++i) {
    const TRVDrawLineInfo *a = V->RVData->DrawItems[i], *b = other->RVData->DrawItems[i];
    EXPECT_EQ(std::vector<Integer>({a->ItemNo, a->Offs, a->TextLength, a->Left, a->Top, a->Width, a->Height}),
              std::vector<Integer>({b->ItemNo, b->Offs, b->TextLength, b->Left, b->Top, b->Width, b->Height}))
        << i;
  }

  // RVF without a colour keeps the viewer's.
  TBytesStream plain(kRVFHead + "0 1 0 8 3 0\r\n48006900\r\n");
  ASSERT_TRUE(other->LoadRVFFromStream(plain));
  EXPECT_EQ(other->Color(), clAqua);
  // Inserting and appending read no layout.
  plain.SetPosition(0);
  ASSERT_TRUE(other->AppendRVFFromStream(plain, -1));
  plain.SetPosition(0);
  ASSERT_TRUE(other->InsertRVFFromStream(plain, 0));
  EXPECT_EQ(Texts(*other), (std::vector<std::u16string>{u"Hi", u"Hi", u"Hi"}));

  // A writer that fails answers false.
  TFailingIOStream failing;
  EXPECT_FALSE(V->SaveRVFToStream(failing, false));
}

// The background record of each placement, with and without a picture: a background that has
// no picture (the viewer's bitmap is empty, or was emptied) is the record's short form with no
// data lines, never a picture record of an empty bitmap; style 0 never writes its picture.
TEST_F(VazeVedaIOTest, BackgroundRecordsOfEveryStyleWithAndWithoutAPicture) {
  enum TPicture { kNone, kSet, kRemoved };
  // After the version line and the resolution record; the colour is clAqua (0xFFFF00).
  const std::string head = kRVFHead + "-9 1 0 0 0 0 13\r\n96\r\n";
  const std::string item = "0 1 0 8 3 0\r\n4100\r\n";
  struct TCase {
    TBackgroundStyle Style;
    TPicture Picture;
    std::string Record;  // the lines before the item; a picture's data line is checked apart
  };
  std::vector<TCase> cases;
  for (int st = bsNoBitmap; st <= bsBottomRight; ++st) {
    const std::string n = std::to_string(st);
    cases.push_back({TBackgroundStyle(st), kNone, "-7 0 -1 0 0 0 " + n + " 16776960\r\n"});
    cases.push_back({TBackgroundStyle(st), kRemoved, "-7 0 -1 0 0 0 " + n + " 16776960\r\n"});
    cases.push_back({TBackgroundStyle(st), kSet,
                     st == bsNoBitmap ? "-7 0 -1 0 0 0 0 16776960\r\n"
                                      : "-7 2 0 0 0 0 " + n + " 16776960\r\nTBitmap\r\n"});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.Style) + " picture " + std::to_string(c.Picture));
    RUrozEzad* v = MakeViewer(0);
    v->SetRVFOptions({rvfoSaveBack});
    v->SetColor(clAqua);
    if (c.Picture != kNone) {
      TBitmap bitmap;
      bitmap.SetSize(2, 1);
      v->SetBackgroundBitmap(&bitmap);
      if (c.Picture == kRemoved) v->SetBackgroundBitmap(nullptr);
    }
    v->SetBackgroundStyle(c.Style);
    v->AddNL(u"A", 0, 0);
    TRVMemoryStream saved;
    ASSERT_TRUE(v->SaveRVFToStream(saved, false));
    std::string bytes(static_cast<const char*>(saved.Memory()), size_t(saved.Size()));
    ASSERT_EQ(bytes.rfind(head + c.Record, 0), 0u) << bytes.substr(0, 80);
    std::string rest = bytes.substr(head.size() + c.Record.size());
    if (c.Record.find("TBitmap") != std::string::npos) {
      // The picture's data: one hexadecimal line holding a BMP file ("BM").
      const size_t end = rest.find("\r\n");
      ASSERT_NE(end, std::string::npos);
      EXPECT_EQ(rest.rfind("424D", 0), 0u) << rest.substr(0, 20);
      EXPECT_EQ(rest.find_first_not_of("0123456789ABCDEF"), end);
      rest = rest.substr(end + 2);
    }
    EXPECT_EQ(rest, item);
    // Read back, the background keeps its style and has a picture only when one was saved.
    RUrozEzad* back = MakeViewer(0);
    back->SetRVFOptions({rvfoLoadBack});
    saved.SetPosition(0);
    ASSERT_TRUE(back->LoadRVFFromStream(saved));
    EXPECT_EQ(back->BackgroundStyle(), c.Style);
    EXPECT_EQ(back->BackgroundBitmap()->GetEmpty(), c.Record.find("TBitmap") == std::string::npos);
  }
}

// The styles that RVF brings reach the viewer that reads them: a list level drawn from an image
// list finds the list its tag names through the viewer's event, and the styles that an insertion
// merges in are reported as added.
TEST_F(VazeVedaIOTest, StylesReadFromRVFFindTheirImageListsAndAreReportedAdded) {
  TCustomImageList written(Form.get()), found(Form.get());
  written.SetTag(7);
  TRVListLevel* level = Style.ListStyles()->Add()->Levels()->Add();
  level->SetListType(rvlstImageList);
  level->SetImageList(&written);
  TFontInfo* red = Style.TextStyles()->Add();
  red->SetColor(clRed);
  TRVFOptions options = V->RVFOptions();
  options.Include(rvfoSaveTextStyles);
  options.Include(rvfoSaveParaStyles);
  V->SetRVFOptions(options);
  V->AddNL(u"red", Style.TextStyles()->Count() - 1, 0);
  TRVMemoryStream saved;
  ASSERT_TRUE(V->SaveRVFToStream(saved, false));

  TRVStyle otherStyle;
  RUrozEzad* other = MakeViewer(350);
  other->SetStyle(&otherStyle);
  other->SetRVFOptions(options);
  std::vector<Integer> asked;
  other->FOnRVFImageListNeeded = [&](TObject*, Integer Tag, TCustomImageList*& List) {
    asked.push_back(Tag);
    List = &found;
  };
  std::vector<TCustomRVInfo*> added;
  other->FOnAddStyle = [&](TObject*, TCustomRVInfo* Info) { added.push_back(Info); };
  saved.SetPosition(0);
  ASSERT_TRUE(other->LoadRVFFromStream(saved));
  EXPECT_EQ(asked, std::vector<Integer>{7});
  ASSERT_EQ(otherStyle.ListStyles()->Count(), 1);
  EXPECT_EQ(otherStyle.ListStyles()->GetItem(0)->Levels()->GetItem(0)->ImageList(), &found);

  // Inserted into a style sheet without the red style, the merge adds it and says so.
  TRVStyle third;
  other->SetStyle(&third);
  other->Clear();
  other->SetRVFTextStylesReadMode(rvf_sInsertMerge);
  added.clear();
  saved.SetPosition(0);
  ASSERT_TRUE(other->InsertRVFFromStream(saved, 0));
  const Integer redNo = third.TextStyles()->Count() - 1;
  ASSERT_GE(redNo, 0);
  EXPECT_EQ(third.TextStyles()->GetItem(redNo)->Color(), clRed);
  EXPECT_NE(std::find(added.begin(), added.end(), third.TextStyles()->GetItem(redNo)), added.end());
}

TEST_F(VazeVedaIOTest, TextLoadsReportFailureAndSelectionsAreSavedFromTheChosenDocument) {
  TBytesStream empty("");
  EXPECT_TRUE(V->LoadTextFromStream(empty, 0, 0, false, 0));
  TFailingIOStream failing;
  EXPECT_FALSE(V->LoadTextFromStream(failing, 0, 0, false, 0));
  EXPECT_FALSE(V->LoadTextFromStreamW(failing, 0, 0, false));
  TBytesStream text("one\r\ntwo");
  ASSERT_TRUE(V->LoadTextFromStream(text, 0, 0, false, 0));
  EXPECT_EQ(Texts(*V), (std::vector<std::u16string>{u"one", u"two"}));

  // A text writer that records which document it writes.
  TRVWritingHooks saved = RVWritingHooks();
  std::vector<std::pair<TCustomRVData*, bool>> written;
  RVWritingHooks().SaveTextToStreamW = [&](TCustomRVData* RVData, const TRVUnicodeString&, TStream& Stream, Integer,
                                           bool SelectionOnly, bool, bool, bool, bool) {
    written.emplace_back(RVData, SelectionOnly);
    Stream.WriteString(std::string("x\0", 2));
    return true;
  };
  TTestCellsItem* item = AddCellsItem(*V->RVData, 2);
  TTestCellData* cell = item->Cell(1);
  cell->AddNL(u"in the cell", 0, 0);
  V->RVData->AssignChosenRVData(cell, item);
  TRVMemoryStream out;
  EXPECT_TRUE(V->SaveTextToStream(u"", out, 80, true, false, 0));
  EXPECT_TRUE(V->SaveTextToStreamW(u"", out, 80, true, false, false));
  EXPECT_TRUE(V->SaveTextToStream(u"", out, 80, false, false, 0));
  EXPECT_EQ(written, (std::vector<std::pair<TCustomRVData*, bool>>{
                         {cell, true}, {cell, true}, {V->RVData, false}}));
  RVWritingHooks() = saved;
  V->Deselect();
  EXPECT_EQ(V->RVData->GetChosenRVData(), nullptr);
}

}  // namespace
