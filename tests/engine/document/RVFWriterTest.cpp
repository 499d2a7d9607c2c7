// The RVF writer against fixtures written by hand from the record grammar (tests/data/rvf), in
// the text form (hexadecimal text lines) and the binary form (raw UTF-16 ended by U+2029).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "DocTestKinds.h"
#include "Graphics.h"
#include "RVBreakItem.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVFontInfo.h"
#include "RVLayoutInfo.h"
#include "RVParaInfo.h"
#include "RVStyleTemplate.h"
#include "StreamTestBytes.h"
#include "SysUtils.h"

namespace {

// Opened in binary mode so that line ends and raw UTF-16 arrive unchanged. A missing file fails
// the expectation but does not stop the test; the comparison then runs against an empty string.
std::string ReadFixture(const std::string& name) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/rvf/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << name;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A document saving only a range: the range is the formatted document's answer.
class TRangeDoc : public TTestRVData {
 public:
  using TTestRVData::TTestRVData;
  // The scope is ignored, so a test gets the same range for a selection and for a page. The
  // pointers are output parameters and are set to null instead of being left as the caller had
  // them.
  void GetRVFSaveRange(TRVFSaveScope, Integer& si, Integer& ei, Integer& so, Integer& eo, TRVMultiDrawItemPart*& fp,
                       TRVMultiDrawItemPart*& lp, TCustomRVItemInfo*& sel) override {
    si = S;
    ei = E;
    so = SO;
    eo = EO;
    fp = lp = nullptr;
    sel = nullptr;
  }
  // S and E are item indexes. SO and EO count characters from 1, and EO is the first one left out:
  // with 2 and 4, "Hello" gives "el".
  Integer S = 0, E = 0, SO = 1, EO = 1;
};

// A document whose root properties the test sets; breaks are the real break kind.
class RVFWriterTest : public testing::Test {
 protected:
  RVFWriterTest() {
    RVSetBuiltInItemClass(-1, TRVBreakItemInfo::StaticClass());
    props.DocumentPixelsPerInch = 96;
    props.RVFOptions = {};
    doc.RootProps = &props;
    doc.FFlags = {rvflRoot};
  }
  // Only the binary flag is changed here, so options that a test set beforehand remain in force
  // for both forms.
  std::string Save(bool binary, TRVFSaveScope scope = rvfss_Full) {
    if (binary)
      props.RVFOptions.Include(rvfoSaveBinary);
    else
      props.RVFOptions.Exclude(rvfoSaveBinary);
    TRVMemoryStream ms;
    EXPECT_TRUE(doc.SaveRVFToStreamEx(ms, scope, clNone, nullptr, nullptr, true, nullptr));
    return StreamBytes(ms);
  }
  // Hi (style 0) + " there" (style 1) | break | End
  void RunsAndBreak() {
    doc.AddNL(u"Hi", 0, 0);
    doc.AddNL(u" there", 1, -1);
    doc.AddBreak();
    doc.AddNL(u"End", 0, 0);
  }
  // The document keeps pointers to style and props, so it is declared after them and destroyed
  // first.
  TRVStyle style;
  TRVDataRootProperties props{nullptr};
  TTestRVData doc{&style};
};

TEST_F(RVFWriterTest, TwoRunsBreakAndParagraph) {
  RunsAndBreak();
  // Both forms are saved from one document, so the second comparison also fails if the first save
  // changed it.
  EXPECT_EQ(Save(false), ReadFixture("runs_break.txt.rvf"));
  EXPECT_EQ(Save(true), ReadFixture("runs_break.bin.rvf"));
}

TEST_F(RVFWriterTest, PendingCheckpointTagAndHints) {
  RunsAndBreak();
  doc.Items()->At(0)->SetHint(u"h1");
  doc.Items()->At(1)->SetHint(u"h2");  // a run that continues its line keeps its hint
  doc.Items()->At(1)->SetTag(u"t");
  // Nothing follows this checkpoint, so it has to be written after the last item.
  doc.AddNamedCheckpoint(u"end");
  EXPECT_EQ(Save(false), ReadFixture("runs_break_extras.txt.rvf"));
  EXPECT_EQ(Save(true), ReadFixture("runs_break_extras.bin.rvf"));
}

// Three paragraphs of equal style and tag share one record that holds a line for each of them,
// instead of three records.
TEST_F(RVFWriterTest, OneLineParagraphsOfOneStyleJoin) {
  for (const char16_t* s : {u"a", u"b", u"c"}) doc.AddNL(s, 0, 0);
  EXPECT_EQ(Save(false), ReadFixture("joined.txt.rvf"));
  EXPECT_EQ(Save(true), ReadFixture("joined.bin.rvf"));
  // A checkpoint, another tag or another paragraph style ends the joined record.
  doc.SetCheckpointInfo(1, u"", u"cp", false);
  std::string withCp = Save(false);
  // The second number of a text record is its line count: "a" stands alone with 1, the checkpoint
  // record follows, and "b" and "c" share a record with 2. The text is UTF-16 with the low byte
  // first, so "b" (0x62) is 6200.
  EXPECT_NE(withCp.find("0 1 0 8 3 0\r\n6100\r\n-2 1 0 0 0 0 0 0\r\ncp\r\n0 2 0 8 3 0\r\n6200\r\n6300\r\n"),
            std::string::npos);
}

TEST_F(RVFWriterTest, WideEmptyLastItemIsWholeAndKeepsThePendingCheckpoint) {
  style.TextStyles()->GetItem(0)->SetEmptyWidth(4);
  doc.AddNL(u"", 0, 0);
  doc.AddNamedCheckpoint(u"cp");
  // The record announces one line, and the blank line after it is that line: the item's empty
  // text. The checkpoint record comes only after it.
  EXPECT_EQ(Save(false), "-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n0 1 0 8 3 0\r\n\r\n-2 1 0 0 0 0 0 0\r\ncp\r\n");
}

TEST_F(RVFWriterTest, EmptyDocumentIsNothing) {
  TRVMemoryStream ms;
  // Saving succeeds, yet not even the version line is written, although the document is saved as a
  // root.
  EXPECT_TRUE(doc.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true));
  EXPECT_EQ(ms.Size(), 0);
}

TEST_F(RVFWriterTest, StyleNamesInsteadOfNumbers) {
  style.TextStyles()->GetItem(1)->SetStyleName(u"Heading \"A\"");
  style.ParaStyles()->GetItem(0)->SetStyleName(u"Para");
  // Save changes only the binary flag, so style names are used in both forms. The quotes inside
  // the first name check that a name containing the quote character is still written correctly.
  props.RVFOptions.Include(rvfoUseStyleNames);
  doc.AddNL(u"x", 1, 0);
  doc.AddNL(u"y", -1, 0);  // MaxInt: the paragraph's default style stays a number
  EXPECT_EQ(Save(false), ReadFixture("style_names.txt.rvf"));
  EXPECT_EQ(Save(true), ReadFixture("style_names.bin.rvf"));
}

// U+2029 ends a text line in the binary form, so written raw it would cut the item after "a". In
// hexadecimal it is plain data: 6100 2920 6200 with the low bytes first.
TEST_F(RVFWriterTest, ParagraphSeparatorInBinaryFormStaysOneItem) {
  doc.AddNL(u"a\u2029b", 0, 0);
  // Written as hexadecimal (read type 3) even in the binary form.
  EXPECT_EQ(Save(true), "-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n0 1 0 8 3 0\r\n610029206200\r\n");
}

TEST_F(RVFWriterTest, NulCharactersAreWrittenAsQuestionMarks) {
  // The length 3 is given because a string built from the literal alone would end at the NUL. In
  // the result 3F00 stands in its place between 6100 and 6200.
  doc.AddNLW(std::u16string(u"a\0b", 3), 0, 0, {}, false);
  EXPECT_NE(Save(false).find("\r\n61003F006200\r\n"), std::string::npos);
}

TEST_F(RVFWriterTest, PartOfOneTextItemAndSelectionEnd) {
  TRangeDoc rd(&style);
  rd.RootProps = &props;
  rd.AddNL(u"Hello", 0, 0);
  rd.AddNL(u"World", 0, 0);
  rd.AddNamedCheckpoint(u"end");
  rd.SO = 2;
  rd.EO = 4;  // "el"
  TRVMemoryStream ms;
  ASSERT_TRUE(rd.SaveRVFToStreamEx(ms, rvfss_Selection, clNone, nullptr, nullptr, true, nullptr));
  // 65006C00 is "el". The paragraph field is -1 and not 0, the value AddNL takes for a run that
  // continues its line, because the part starts inside its item. The pending checkpoint is left
  // out.
  EXPECT_EQ(StreamBytes(ms), "-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n0 1 -1 8 3 0\r\n65006C00\r\n");
  // Both items, the last cut before its end: no pending checkpoint.
  rd.S = 0, rd.E = 1, rd.SO = 1, rd.EO = 3;
  TRVMemoryStream ms2;
  ASSERT_TRUE(rd.SaveRVFToStreamEx(ms2, rvfss_Selection, clNone, nullptr, nullptr, true, nullptr));
  // "Hello" is written whole and "World" only up to "Wo". Whole paragraphs of one style would
  // share a record, but the cut one gets a record of its own.
  EXPECT_EQ(StreamBytes(ms2),
            "-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n0 1 0 8 3 0\r\n480065006C006C006F00\r\n"
            "0 1 0 8 3 0\r\n57006F00\r\n");
}

TEST_F(RVFWriterTest, BlocksBeforeTheItems) {
  doc.AddNL(u"A", 0, 0);
  props.GetDocProperties()->Add(u"author=Me");
  props.RVFOptions = {rvfoSaveDocProperties, rvfoSaveLayout};
  TRVLayoutInfo layout;
  TRVMemoryStream ms;
  ASSERT_TRUE(doc.SaveRVFToStreamEx(ms, rvfss_Full, clNone, nullptr, &layout, true, nullptr));
  std::string s = StreamBytes(ms);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // layout's data is not compared, only that its block follows the properties.
  EXPECT_EQ(s.rfind("-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n-9 1 0 0 0 0 5\r\nauthor=Me\r\n-9 2 0 0 0 0 3\r\n\r\n", 0),
            0u)
      << s;
  EXPECT_NE(s.find("\r\n0 1 0 8 3 0\r\n4100\r\n"), std::string::npos);
  // Without Root nothing but the version line comes before the items.
  TRVMemoryStream sub;
  props.RVFOptions = {};
  // The options are empty in other tests too, and there the 96 block is still written; it is the
  // false passed for Root that removes it.
  ASSERT_TRUE(doc.SaveRVFToStreamEx(sub, rvfss_Full, clNone, nullptr, nullptr, false, nullptr));
  EXPECT_EQ(StreamBytes(sub), "-8 1 3 2\r\n0 1 0 8 3 0\r\n4100\r\n");
}

TEST_F(RVFWriterTest, TextStylesAsCollectionBlock) {
  doc.AddNL(u"A", 0, 0);
  props.RVFOptions = {rvfoSaveTextStyles};
  std::string text = Save(false);
  // The name line (the sheet has no name), then one hexadecimal line starting with the
  // collection value byte (14).
  EXPECT_NE(text.find("\r\n-9 2 0 0 0 0 1\r\n\r\n0E"), std::string::npos);
  std::string bin = Save(true);
  // In the binary form the collection is not a hexadecimal line but a 4-byte size followed by that
  // many raw bytes.
  size_t at = bin.find("-9 2 0 0 2 0 1\r\n\r\n");
  ASSERT_NE(at, std::string::npos);
  // The header line has 14 characters and two line ends of 2 bytes follow, the second closing the
  // empty name: 18 bytes before the size. It is copied with memcpy because this address need not
  // be aligned for an integer.
  const char* p = bin.data() + at + 18;
  int32_t size;
  memcpy(&size, p, 4);
  ASSERT_GT(size, 0);
  EXPECT_EQ(p[4], 14);
  // The next record must begin right after the data, which shows that the size counts the data and
  // not its own 4 bytes.
  EXPECT_EQ(std::string(p + 4 + size, 13), "0 1 0 8 0 0\r\n");
}

// The size of a subdocument stands before its content and is known only once that is written. The
// two leading bytes check that it is patched relative to where the frame starts, not at the start
// of the stream.
TEST_F(RVFWriterTest, SubDocumentFrameIsPatched) {
  doc.AddNL(u"A", 0, 0);
  props.RVFOptions = {rvfoSaveBack};
  TRVMemoryStream ms;
  ms.WriteBuffer("XY", 2);
  doc.WriteRVFSubDoc(ms);
  std::string s = StreamBytes(ms);
  int32_t size;
  memcpy(&size, s.data() + 2, 4);
  // The frame is XY, 4 bytes of size, then the document from offset 6. Its lines take 10, 13 and 6
  // bytes, so the size is 29 and the stream 35 bytes long.
  EXPECT_EQ(s.substr(6), "-8 1 3 2\r\n0 1 0 8 3 0\r\n4100\r\n");
  EXPECT_EQ(size, static_cast<int32_t>(s.size() - 6));
  // After the patch the stream must stand at its end again, or the next write would overwrite the
  // document.
  EXPECT_EQ(ms.Position(), ms.Size());
  // The background is not written for a subdocument, but the option belongs to the shared root
  // properties and must still be set afterwards.
  EXPECT_TRUE(props.RVFOptions.Contains(rvfoSaveBack));
}

TEST_F(RVFWriterTest, BreakRecordWithExtraProperties) {
  doc.AddBreakEx(3, rvbsDashed, clRed);
  auto* br = static_cast<TRVBreakItemInfo*>(doc.Items()->At(0));
  br->Hidden = true;
  br->SetHint(u"line");
  // The 2 counts the property lines that follow, hint and hidden. 255 is clRed, whose red part is
  // the lowest byte, and the last 3 is the width. DeleteProtect was not set and gets no line.
  EXPECT_EQ(Save(false), "-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n-1 2 0 0 0 0 255 4 3\r\nhint=line\r\nhidden=1\r\n");
}

TEST_F(RVFWriterTest, BackgroundWithoutPictureAndTemplateNames) {
  struct TBack : IRVBackgroundInfo {
    Integer GetStyleOrdinal() const override { return 3; }
    TGraphic* GetImage() const override { return nullptr; }
  } back;
  doc.AddNL(u"A", 0, 0);
  auto* t = static_cast<TRVStyleTemplate*>(style.StyleTemplates()->Add());
  t->SetName(u"Body");
  props.UseStyleTemplates = true;
  props.RVFOptions = {rvfoSaveBack, rvfoSaveTextStyles, rvfoSaveParaStyles, rvfoSaveStyleTemplatesOnlyNames};
  TRVMemoryStream ms;
  ASSERT_TRUE(doc.SaveRVFToStreamEx(ms, rvfss_Full, clRed, &back, nullptr, true, nullptr));
  std::string s = StreamBytes(ms);
  // In the background record 3 is the ordinal from TBack and 255 is clRed. The template's id is
  // taken from the object because the collection assigns it.
  std::string want = "-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n-7 0 -1 0 0 0 3 255\r\n-9 2 0 0 0 0 11\r\nBody\r\n" +
                     std::to_string(t->Id()) + "\r\n-9 2 0 0 0 0 1\r\n";
  EXPECT_EQ(s.rfind(want, 0), 0u) << s.substr(0, 120);
  // A selection carries no background.
  TRVMemoryStream sel;
  ASSERT_TRUE(doc.SaveRVFToStreamEx(sel, rvfss_Selection, clRed, &back, nullptr, true, nullptr));
  EXPECT_EQ(StreamBytes(sel).find("-7 "), std::string::npos);
}

TEST_F(RVFWriterTest, TemplatesParametersAndStylesKeepTheirTemplateLinks) {
  // Passes on the parameters of the root properties, so the title set below reaches the writer.
  class TParamDoc : public TTestRVData {
   public:
    using TTestRVData::TTestRVData;
    TRVDocParameters* GetDocParameters(bool) override { return RootProps->GetDocParameters(); }
  } pd(&style);
  pd.RootProps = &props;
  pd.AddNL(u"A", 0, 0);
  props.GetDocParameters()->SetTitle(u"T");
  props.UseStyleTemplates = true;
  style.StyleTemplates()->Add();
  style.TextStyles()->GetItem(0)->SetStyleTemplateId(5);
  props.RVFOptions = {rvfoSaveTextStyles, rvfoSaveParaStyles, rvfoSaveDocProperties};
  TRVMemoryStream ms;
  ASSERT_TRUE(pd.SaveRVFToStreamEx(ms, rvfss_Full, clNone, nullptr, nullptr, true, nullptr));
  std::string s = StreamBytes(ms);
  // The positions are compared to check the order of the blocks. A search that fails gives npos,
  // the largest value, so a missing f, p or l makes the comparison with the block after it fail.
  size_t t = s.find("\r\n-9 2 0 0 0 0 10\r\n"), f = s.find("\r\n-9 2 0 0 0 0 1\r\n"),
         p = s.find("\r\n-9 2 0 0 0 0 2\r\n"), l = s.find("\r\n-9 2 0 0 0 0 4\r\n"),
         d = s.find("\r\n-9 1 0 0 0 0 7\r\n");
  ASSERT_NE(t, std::string::npos);
  EXPECT_LT(t, f);
  EXPECT_LT(f, p);
  EXPECT_LT(p, l);
  EXPECT_LT(l, d);
  // The flag lives in the style sheet, which outlasts the save, so it must be off again when the
  // save returns.
  EXPECT_FALSE(style.IgnoreStyleTemplates);
  // Without templates in the file the styles drop their links while they are written.
  props.UseStyleTemplates = false;
  TRVMemoryStream without;
  ASSERT_TRUE(pd.SaveRVFToStreamEx(without, rvfss_Full, clNone, nullptr, nullptr, true, nullptr));
  EXPECT_EQ(StreamBytes(without).find("-9 2 0 0 0 0 10"), std::string::npos);
  // The second file lacks the template block as well as the link of text style 0, so it has to be
  // shorter.
  EXPECT_LT(StreamBytes(without).size(), s.size());
  EXPECT_FALSE(style.IgnoreStyleTemplates);
}

TEST_F(RVFWriterTest, ProgressOfLongSaves) {
  struct TEvents : TRVDataRootEvents {
    TEvents() : TRVDataRootEvents(nullptr) {}
    bool IsOnProgressAssigned() override { return true; }
    void DoProgress(TRVLongOperation op, TRVProgressStage stage, Byte pc) override {
      EXPECT_EQ(op, rvloRVFWrite);
      stages.push_back(stage);
      last = pc;
    }
    std::vector<TRVProgressStage> stages;
    Byte last = 0;
  } events;
  class TEvDoc : public TTestRVData {
   public:
    using TTestRVData::TTestRVData;
    TRVDataRootEvents* GetRootEvents() override { return Events; }
    TRVDataRootEvents* Events = nullptr;
  } big(&style);
  big.RootProps = &props;
  big.Events = &events;
  // The two styles alternate so that neighbouring paragraphs cannot be joined into one record.
  for (int i = 0; i < 1500; ++i) big.AddNL(u"x", i % 2, 0);
  TRVMemoryStream ms;
  ASSERT_TRUE(big.SaveRVFToStream(ms, false, clNone, nullptr, nullptr, true));
  // At least the start, one running report and the end; the upper limit of 102 below is 100
  // running reports plus these two.
  ASSERT_GE(events.stages.size(), 3u);
  EXPECT_EQ(events.stages.front(), rvpstgStarting);
  EXPECT_EQ(events.stages.back(), rvpstgEnding);
  // One report per percentage: at most 100 running reports.
  EXPECT_LE(events.stages.size(), 102u);
  // A short document reports nothing.
  events.stages.clear();
  // The same events object is used again after clearing, so anything found in it comes from the
  // short save.
  TEvDoc small(&style);
  small.RootProps = &props;
  small.Events = &events;
  small.AddNL(u"x", 0, 0);
  TRVMemoryStream ms2;
  ASSERT_TRUE(small.SaveRVFToStream(ms2, false, clNone, nullptr, nullptr, true));
  EXPECT_TRUE(events.stages.empty());
}

TEST_F(RVFWriterTest, PageScopeSetsParagraphAbortFlags) {
  TRangeDoc rd(&style);
  // The range lies inside item 1, characters 1 and 2 of "two".
  rd.S = rd.E = 1;
  rd.SO = 1;
  rd.EO = 3;
  rd.RootProps = &props;
  rd.AddNL(u"one", 0, 0);
  rd.AddNL(u"two", 1, -1);
  rd.AddNL(u"three", 0, -1);
  TRVLayoutInfo layout;
  TRVMemoryStream ms;
  // The layout is also an output here: the save sets its two abort flags even though the options
  // do not ask for a layout block.
  ASSERT_TRUE(rd.SaveRVFToStreamEx(ms, rvfss_Page, clNone, nullptr, &layout, true, nullptr));
  EXPECT_EQ(layout.FirstParaAborted, 1);  // "two" continues a paragraph
  EXPECT_EQ(layout.LastParaAborted, 1);   // cut before its end
  // A page keeps the paragraph index of its first item.
  EXPECT_NE(StreamBytes(ms).find("\r\n1 1 0 9 3 0\r\n74007700\r\n"), std::string::npos) << StreamBytes(ms);
}

TEST_F(RVFWriterTest, ExtraDocumentsAndFile) {
  TTestRVData header(&style);
  header.RootProps = &props;
  header.AddNL(u"H", 0, 0);
  props.GetExtraDocumentsList()->AddObject(u"header", &header);
  doc.AddNL(u"A", 0, 0);
  std::string s = Save(false);
  // The header as a whole document (with its own version line and blocks) in one hex line.
  std::string inner = "-8 1 3 2\r\n-9 1 0 0 0 0 13\r\n96\r\n0 1 0 8 3 0\r\n4800\r\n";
  std::string hex;
  // The bytes are taken as unsigned so that the shift gives 0 to 15. The header's text is encoded
  // twice: H is 4800 inside its own document, and those four characters become 34383030 here.
  for (unsigned char c : inner) {
    static const char* d = "0123456789ABCDEF";
    hex += d[c >> 4];
    hex += d[c & 15];
  }
  EXPECT_NE(s.find("\r\n-9 2 0 0 0 0 8\r\nheader\r\n" + hex + "\r\n0 1 0 8 3 0\r\n4100\r\n"), std::string::npos) << s;
  // The list holds a pointer to a local document, while props belongs to the fixture and outlives
  // it. Clearing the list also keeps the header out of the saves below.
  props.GetExtraDocumentsList()->Clear();

  // mkdtemp writes the generated name over the X characters, so this must be a writable array.
  // Each run gets its own folder.
  char dirTemplate[] = "/tmp/rvfsXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  std::string path = std::string(dirTemplate) + "/doc.rvf";
  ASSERT_TRUE(doc.SaveRVF(UTF8ToUnicode(path), false, clNone, nullptr, nullptr, false));
  std::ifstream f(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "-8 1 3 2\r\n0 1 0 8 3 0\r\n4100\r\n");
  // Saving again replaces the file.
  doc.AddNL(u"more", 0, 0);
  ASSERT_TRUE(doc.SaveRVF(UTF8ToUnicode(path), false, clNone, nullptr, nullptr, false));
  // The reference comes from a stream save of the same document with the same arguments, so text
  // left over from the first file would show as a difference.
  TRVMemoryStream expected;
  ASSERT_TRUE(doc.SaveRVFToStream(expected, false, clNone, nullptr, nullptr, false));
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), expected.Bytes());
  // rmdir removes only an empty folder, so the file goes first.
  std::remove(path.c_str());
  // A folder that cannot be written: false, nothing left behind.
  EXPECT_FALSE(doc.SaveRVF(UTF8ToUnicode(std::string(dirTemplate) + "/no/such/doc.rvf"), false, clNone, nullptr,
                           nullptr, false));
  rmdir(dirTemplate);
}

}  // namespace
