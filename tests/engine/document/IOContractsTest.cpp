// What documents ask of the import and export layer: RTF reading through the reader's hooks and
// its settings, writers that answer false and write nothing while they are not installed, and
// plain text read into documents.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Classes.h"
#include "DocTestKinds.h"
#include "DocTestShape.h"
#include "RVClasses.h"
#include "RVIOServices.h"
#include "RVRTFProps.h"
#include "SysUtils.h"

namespace {

// A root document with RTF reading settings, as a viewer's document has.
class TRTFRootData : public TTestRVData {
 public:
  using TTestRVData::TTestRVData;
  TRVRTFReaderProperties* GetRTFProperties() override { return &Props; }
  // Holds a pointer to the document that contains it. As a member of the derived class it is
  // destroyed before ~TTestRVData clears the items, and by then virtual calls no longer reach this
  // class's GetRTFProperties.
  TRVRTFReaderProperties Props{this};
};

// A reader that appends one item and answers what the test asks; it notes what it was given.
struct TFakeReader {
  TRVRTFErrorCode Answer = rtf_ec_OK;
  // Makes ReadFromStream raise; InsertFromStream ignores it.
  bool Throw = false;
  UnicodeString BasePathSeen;
  // Starts as true so that a later false can only have come from a call of the hook.
  bool InsertModeSeen = true;
  std::string BytesSeen;
  // Both hooks capture this reader by pointer, so it has to outlive every read made through them.
  TRVRTFReadingHooks Hooks() {
    TRVRTFReadingHooks h;
    h.ReadFromStream = [this](TRVRTFReaderProperties* props, TStream& s, TCustomRVData* data, bool insertMode) {
      BasePathSeen = props->BasePath;
      InsertModeSeen = insertMode;
      BytesSeen = s.ReadAll();
      // Raised after the input is noted and before an item is added, so a failed read leaves the
      // items as they were.
      if (Throw) throw std::runtime_error("reader failed");
      data->AddNL(u"read", 0, 0);
      return Answer;
    };
    h.InsertFromStream = [this](TRVRTFReaderProperties*, TStream&, TCustomRVData* data, Integer& index) {
      data->AddNL(u"inserted", 0, 0);
      // The item was appended, so its index is the new count less one.
      index = data->ItemCount() - 1;
      return Answer;
    };
    return h;
  }
};

class IOContractsTest : public testing::Test {
 protected:
  // The hooks are global to the process. Clearing them here gives the next test a state without a
  // reader, which WithoutTheReaderNothingIsRead counts on.
  ~IOContractsTest() override { RVSetRTFReadingHooks({}); }
  TRVStyle style;
  // Declared after the style because it keeps a pointer to it: members are destroyed in reverse
  // order, so the document goes first.
  TRTFRootData doc{&style};
};

// ---- RTF reading

TEST_F(IOContractsTest, RTFReadsAnswerTheReadersCode) {
  TFakeReader reader;
  RVSetRTFReadingHooks(reader.Hooks());
  for (TRVRTFErrorCode code : {rtf_ec_OK, rtf_ec_UnmatchedBrace, rtf_ec_EndOfFile, rtf_ec_Aborted}) {
    SCOPED_TRACE(static_cast<int>(code));
    reader.Answer = code;
    TBytesStream s("{\\rtf1 x}");
    EXPECT_EQ(doc.LoadRTFFromStream(s), code);
    EXPECT_EQ(doc.Props.ErrorCode, code);
    EXPECT_EQ(reader.BytesSeen, "{\\rtf1 x}");
    EXPECT_FALSE(reader.InsertModeSeen);
  }
  // Four passes added one item each, the three with an error code included: a code other than OK
  // does not take back what the reader appended.
  ExpectShape(doc, {{0, 0, {}, u"read"}, {0, 0, {}, u"read"}, {0, 0, {}, u"read"}, {0, 0, {}, u"read"}});
  // An exception of the reader is a code too.
  reader.Throw = true;
  TBytesStream s("{\\rtf1 x}");
  EXPECT_EQ(doc.LoadRTFFromStream(s), rtf_ec_Exception);
  EXPECT_EQ(doc.Props.ErrorCode, rtf_ec_Exception);
}

TEST_F(IOContractsTest, RTFFilesAreReadWithTheirFolderAsBasePath) {
  TFakeReader reader;
  RVSetRTFReadingHooks(reader.Hooks());
  // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char dirTemplate[] = "/tmp/rtfpropsXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const UnicodeString dir = UTF8ToUnicode(dirTemplate);
  const UnicodeString file = dir + u"/doc.rtf";
  {
    // The inner scope closes the file before LoadRTF opens it.
    TFileStream f(file, fmCreate);
    f.WriteString("{\\rtf1 y}");
  }
  EXPECT_EQ(doc.LoadRTF(file), rtf_ec_OK);
  EXPECT_EQ(reader.BasePathSeen, dir + u"/");
  EXPECT_EQ(reader.BytesSeen, "{\\rtf1 y}");
  // The path is set for the length of the read only: the hook saw the folder with its closing
  // slash, and afterwards the property is empty again.
  EXPECT_TRUE(doc.Props.BasePath.empty());
  EXPECT_EQ(doc.LoadRTF(dir + u"/missing.rtf"), rtf_ec_FileOpenError);
  EXPECT_EQ(doc.Props.ErrorCode, rtf_ec_FileOpenError);
  // rmdir removes only an empty folder, so the file has to go first.
  DeleteFile(file);
  rmdir(dirTemplate);
}

TEST_F(IOContractsTest, WithoutTheReaderNothingIsRead) {
  doc.AddNL(u"kept", 0, 0);
  TBytesStream s("{\\rtf1 z}");
  EXPECT_EQ(doc.LoadRTFFromStream(s), rtf_ec_Assertion);
  Integer index = 0;
  TBytesStream s2("{\\rtf1 z}");
  EXPECT_EQ(doc.Props.InsertFromStreamEd(s2, &doc, index), rtf_ec_Assertion);
  // The index was 0 before the call, so -1 shows that a failed insertion writes it too.
  EXPECT_EQ(index, -1);
  EXPECT_EQ(doc.ItemCount(), 1);
  // With the reader, the editor's insertion answers where the first item went.
  TFakeReader reader;
  RVSetRTFReadingHooks(reader.Hooks());
  reader.Answer = rtf_ec_OK;
  TBytesStream s3("{\\rtf1 z}");
  EXPECT_EQ(doc.Props.InsertFromStreamEd(s3, &doc, index), rtf_ec_OK);
  // "kept" is still item 0, so the inserted item lands at 1.
  EXPECT_EQ(index, 1);
}

// Counts the changes of its options.
class TCountingProps : public TRVRTFReaderProperties {
 public:
  using TRVRTFReaderProperties::TRVRTFReaderProperties;
  void OptionsChanged() override { ++Changes; }
  int Changes = 0;
};

TEST_F(IOContractsTest, RTFReadingSettings) {
  TCountingProps props(&doc);
  EXPECT_EQ(props.RVData(), &doc);
  EXPECT_EQ(props.TextStyleMode(), rvrsUseClosest);
  EXPECT_EQ(props.ParaStyleMode(), rvrsUseClosest);
  // Setting the value already held must not count as a change; the two real changes below bring
  // the count to 2.
  props.SetTextStyleMode(rvrsUseClosest);
  EXPECT_EQ(props.Changes, 0);
  props.SetTextStyleMode(rvrsAddIfNeeded);
  props.SetParaStyleMode(rvrsUseSpecified);
  EXPECT_EQ(props.Changes, 2);
  TRVRTFReaderProperties copy(nullptr);
  copy.Assign(&props);
  EXPECT_EQ(copy.TextStyleMode(), rvrsAddIfNeeded);
  EXPECT_EQ(copy.ParaStyleMode(), rvrsUseSpecified);
  TRVStyle other;
  // A style is not a source that reader properties can copy from, and Assign raises instead of
  // ignoring it.
  EXPECT_THROW(copy.Assign(&other), Exception);
}

// ---- writers that are not installed

TEST_F(IOContractsTest, WritersThatAreNotInstalledAnswerFalse) {
  // The table of writers is global and handed out by reference, so a copy is kept and put back at
  // the end for the tests that follow.
  const TRVWritingHooks saved = RVWritingHooks();
  RVWritingHooks() = TRVWritingHooks();
  doc.AddNL(u"text", 0, 0);
  TRVMemoryStream ms;
  TRVRTFSavingData rtf;
  EXPECT_FALSE(doc.SaveRTFToStream(ms, false, 0, clNone, nullptr, &rtf, 0, true, false, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr));
  EXPECT_FALSE(doc.SaveHTMLToStream(ms, clNone, nullptr, nullptr));
  EXPECT_FALSE(doc.SaveHTMLToStreamEx(ms, clNone, nullptr, nullptr));
  EXPECT_FALSE(doc.SaveTextToStreamW(u"", ms, 80, false, false, false, true, true));
  EXPECT_FALSE(doc.SaveTextToStreamA(u"", ms, 80, false, false, 1252, true));
  EXPECT_FALSE(doc.DoSaveTextToStreamW(ms, false, true, nullptr));
  // The size proves that none of the calls above wrote even a partial header.
  EXPECT_EQ(ms.Size(), 0);
  // A file is not made either.
  char dirTemplate[] = "/tmp/nowriterXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const UnicodeString file = UTF8ToUnicode(dirTemplate) + u"/doc.txt";
  EXPECT_FALSE(doc.SaveText(file, 80, true, 0));
  EXPECT_FALSE(FileExists(file));
  rmdir(dirTemplate);
  // A writer that raises answers false as well.
  RVWritingHooks().SaveRTFToStream = [](TCustomRVData*, TStream&, bool, Integer, TColor, IRVBackgroundInfo*,
                                        TRVRTFSavingData*, Integer, bool, bool,
                                        const TRVRTFHeadersFooters&) -> bool { throw std::runtime_error("x"); };
  EXPECT_FALSE(doc.SaveRTFToStream(ms, false, 0, clNone, nullptr, &rtf, 0, true, false, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr));
  RVWritingHooks() = saved;
}

// ---- plain text into documents

TEST_F(IOContractsTest, UnicodeTextIsReadIntoParagraphs) {
  // Gives the code units as raw bytes in the machine's own order without a byte order mark:
  // "a\r\nb" is 4 units, so 8 bytes.
  auto utf16 = [](const std::u16string& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2); };
  {
    TBytesStream s(utf16(u"a\r\nb"));
    EXPECT_TRUE(doc.LoadTextFromStreamW(s, 0, 0, false));
    ExpectShape(doc, {{0, 0, {}, u"a"}, {0, 0, {}, u"b"}});
  }
  doc.Clear();
  {
    TBytesStream s(utf16(u"a\r\nb"));
    // With true as the last argument the second line stays in the same paragraph and is marked
    // with rvioBR; with false, above, it starts a new one.
    EXPECT_TRUE(doc.LoadTextFromStreamW(s, 0, 0, true));
    ExpectShape(doc, {{0, 0, {}, u"a"}, {0, 0, {rvioBR}, u"b"}});
  }
  doc.Clear();
  // An odd number of bytes is no UTF-16 text.
  TBytesStream odd("abc");
  EXPECT_FALSE(doc.LoadTextFromStreamW(odd, 0, 0, false));
  EXPECT_EQ(doc.ItemCount(), 0);
  // An empty stream gives an empty paragraph.
  TBytesStream empty("");
  EXPECT_TRUE(doc.LoadTextFromStreamW(empty, 0, 0, false));
  ExpectShape(doc, {{0, 0, {}, u""}});
}

TEST_F(IOContractsTest, EightBitTextIsReadInItsCodePage) {
  // The length is passed because the text holds a zero byte, at which a plain C string would end.
  // The six bytes are x, 0, y, CR, LF and E9.
  TBytesStream s(std::string("x\0y\r\n\xE9", 6));
  EXPECT_TRUE(doc.LoadTextFromStream(s, 0, 0, false, 1252));
  // The zero byte comes out as a question mark, and E9 is U+00E9 in code page 1252.
  ExpectShape(doc, {{0, 0, {}, u"x?y"}, {0, 0, {}, u"\u00E9"}});
  doc.Clear();
  TBytesStream cyrillic("\xCF\xF0\xE8");
  EXPECT_TRUE(doc.LoadTextFromStream(cyrillic, 0, 0, false, 1251));
  ExpectShape(doc, {{0, 0, {}, u"\u041F\u0440\u0438"}});
  doc.Clear();
  // Nothing left in the stream: nothing is added.
  TBytesStream empty("");
  EXPECT_TRUE(doc.LoadTextFromStream(empty, 0, 0, false, 0));
  EXPECT_EQ(doc.ItemCount(), 0);
}

TEST_F(IOContractsTest, TextFiles) {
  char dirTemplate[] = "/tmp/textloadXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const UnicodeString dir = UTF8ToUnicode(dirTemplate);
  {
    TFileStream f(dir + u"/a.txt", fmCreate);
    // A lone LF separates lines as well as CR LF does.
    f.WriteString("one\ntwo");
  }
  EXPECT_TRUE(doc.LoadText(dir + u"/a.txt", 0, 0, false, 0));
  ExpectShape(doc, {{0, 0, {}, u"one"}, {0, 0, {}, u"two"}});
  EXPECT_FALSE(doc.LoadText(dir + u"/missing.txt", 0, 0, false, 0));
  // The Unicode reader leaves an error in opening to its caller.
  EXPECT_THROW(doc.LoadTextW(dir + u"/missing.txt", 0, 0, false), Exception);
  DeleteFile(dir + u"/a.txt");
  rmdir(dirTemplate);
}

}  // namespace
