// The RTF reader on hand-written RTF: every outcome code, the parser's groups and keywords, text
// runs, table events, pictures, fields, notes, headers and footers, and hostile inputs. The
// events are compared as the lines of bench/RTFEventLog.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../../bench/RTFEventLog.h"
#include "Classes.h"
#include "Graphics.h"
#include "PictureFixtures.h"
#include "RVRTFReader.h"
#include "ToolOutput.h"
#include "TypInfo.h"

namespace {

using TLines = std::vector<std::string>;

// Carries both results of one read, so a test can check which events were delivered before a read
// failed as well as the code it failed with.
struct TRTFRead {
  TRVRTFErrorCode Code;
  TLines Log;
};

TRTFRead ReadRTF(const std::string& rtf, const std::function<void(TRVRTFReader&)>& Setup = {}, bool Unicode = true) {
  TRVRTFReader reader;
  TRTFRead result;
  RTFLogEvents(reader, result.Log, Unicode);
  if (Setup) Setup(reader);
  TBytesStream stream(rtf);
  result.Code = reader.ReadFromStream(stream);
  return result;
}

std::string RTFFixture(const std::string& name) { return ReadFileBytes(std::string(TEST_DATA_DIR) + "/rtf/" + name); }

// ---------------------------------------------------------------------------------------------
// Outcome codes

TEST(RTFReader, EveryOutcomeCode) {
  // Input is a std::string because one row is built at run time. That row holds 4097 open braces,
  // one more than the reader's group stack takes. Bad hex digits give two codes: rtf_ec_InvalidHex
  // after \' and rtf_ec_InvalidPicture inside picture data. Input cut off right after a backslash
  // and input cut off inside a control word differ as well.
  struct TCase {
    std::string Input;
    TRVRTFErrorCode Code;
  } cases[] = {
      {"", rtf_ec_OK},
      {"{\\foo abc}", rtf_ec_OK},
      {"}", rtf_ec_StackUnderflow},
      {std::string(4097, '{'), rtf_ec_StackOverflow},
      {"{abc", rtf_ec_UnmatchedBrace},
      {"{\\'4g}", rtf_ec_InvalidHex},
      {"{a\\", rtf_ec_EndOfFile},
      {"{\\b", rtf_ec_Exception},
      {"{\\pict\\pngblip g}", rtf_ec_InvalidPicture},
      {"{\\pict{\\pict}}", rtf_ec_InvalidPicture},
      {"{\\pict\\pngblip 0102030405060708}", rtf_ec_InvalidPicture},
  };
  // The message is cut to 40 characters so that a failure in the 4097-brace row stays readable.
  for (const TCase& c : cases) EXPECT_EQ(ReadRTF(c.Input).Code, c.Code) << c.Input.substr(0, 40);

  // Empty input succeeds without a single event. The "endparsing" line belongs to the close of the
  // outermost group, and there is none here.
  EXPECT_TRUE(ReadRTF("").Log.empty());
  // Text read before the input ends inside its group is delivered, as the group's end would.
  EXPECT_EQ(ReadRTF("{abc").Log, TLines{"text para \"abc\""});
  EXPECT_EQ(ReadRTF("{a\\").Log, TLines{"text para \"a\""});
  // The other side of the stack limit: 4096 groups still fit, so this read fails only because the
  // input ends with them open.
  EXPECT_EQ(ReadRTF(std::string(4096, '{')).Code, rtf_ec_UnmatchedBrace);

  // This reader is driven without ReadRTF, since the file name overload and the two direct calls
  // after it don't go through a stream.
  TRVRTFReader reader;
  EXPECT_EQ(reader.ReadFromFile(u"/nonexistent/file.rtf"), rtf_ec_FileOpenError);
  // An entry of a kind the table never has, and a special action it never names.
  TRVRTFsymbol odd{"odd", 0, false, static_cast<TRVRTFKeywordType>(9), 0, rtf_af_None};
  EXPECT_EQ(reader.DispatchKeyword(odd, 0, false), rtf_ec_BadTable);
  EXPECT_EQ(reader.ParseSpecialKeyword(77), rtf_ec_BadTable);
  // An input state outside the three.
  EXPECT_EQ(ReadRTF("{\\foo x}",
                    [](TRVRTFReader& r) {
                      // The handler runs when \foo is met and leaves the state at 7, a value the
                      // reader has no branch for, so the read ends with rtf_ec_Assertion.
                      r.OnTranslateKeyword = [](TRVRTFReader* s, const TRVAnsiString&, Integer, bool, TRVAnsiString&,
                                                bool&) { s->RTFState().ris = static_cast<TRTFris>(7); };
                    })
                .Code,
            rtf_ec_Assertion);
  // A handler outside the guarded events, and one inside them.
  EXPECT_EQ(ReadRTF("{\\trowd\\cellx1000\\intbl a\\cell\\row}",
                    [](TRVRTFReader& r) {
                      // The exception doesn't leave ReadFromStream: the reader turns it into a
                      // code. From OnTable that code is rtf_ec_Exception, while the same kind of
                      // throw from OnNewText below gives rtf_ec_Aborted.
                      r.OnTable = [](TRVRTFReader*, TRVRTFTableEventKind, bool&) { throw std::runtime_error("table"); };
                    })
                .Code,
            rtf_ec_Exception);
  EXPECT_EQ(ReadRTF("{abc}",
                    [](TRVRTFReader& r) {
                      r.OnNewText = [](TRVRTFReader*, const TRVAnsiString&, TRVRTFPosition) {
                        throw std::runtime_error("text");
                      };
                    })
                .Code,
            rtf_ec_Aborted);
}

// Pins the published names and their order, because the vectors are compared element by element.
// Adding, renaming or moving a published property means changing the list here.
TEST(RTFReader, PublishedProperties) {
  TRVRTFReader reader;
  std::vector<std::string> names;
  for (const TPropInfo* p : GetPropList(TRVRTFReader::StaticClass()))
    if (std::string n = p->Name; n != "Name" && n != "Tag") names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"DefCodePage", "ConvertHighlight", "ExtractMetafileBitmaps",
                                             "PixelsPerInch", "ProcessFinalPar"}));
  const TPropInfo* p = GetPropInfo(&reader, u"ProcessFinalPar");
  ASSERT_NE(p, nullptr);
  // Writes through the property descriptor and then reads the member directly, which proves that
  // the descriptor is bound to that member.
  p->SetOrd(&reader, 1);
  EXPECT_TRUE(reader.ProcessFinalPar);
}

// ---------------------------------------------------------------------------------------------
// Parsing

TEST(RTFReader, GroupsAndKeywords) {
  const auto log = [](const std::string& rtf) { return ReadRTF(rtf).Log; };
  // An unknown control word is skipped together with the one blank that ends it, so the text
  // starts at "abc".
  EXPECT_EQ(log("{\\foo abc}"), (TLines{"text para \"abc\"", "endparsing"}));
  // Text outside any group is still delivered, but without "endparsing", as no outermost group
  // ever closes.
  EXPECT_EQ(log("abc"), (TLines{"text para \"abc\""}));
  // Nothing after the outermost group is read, not even stray braces.
  TRTFRead after = ReadRTF("{a}b}}}");
  // The stray braces would give rtf_ec_StackUnderflow if they were parsed, as the lone "}" does in
  // EveryOutcomeCode.
  EXPECT_EQ(after.Code, rtf_ec_OK);
  EXPECT_EQ(after.Log, (TLines{"text para \"a\"", "endparsing"}));
  // \* makes the reader drop the whole group of an unknown word, so "x" is lost. Without \* only
  // the word itself is ignored, and "y" stays as text.
  EXPECT_EQ(log("{{\\*\\foo x}{\\foo y}}"), (TLines{"text para \"y\"", "endparsing"}));
  // A minus sign with no digit is dropped; the blank after a control word is its end.
  EXPECT_EQ(log("{\\foo-x\\bar  y}"), (TLines{"text para \"x y\"", "endparsing"}));
  // Control symbols and escapes.
  EXPECT_EQ(log("{a\\{\\}\\\\\\'41\\~}"), (TLines{"text para \"a{}\\x5CA\\xA0\"", "endparsing"}));
}

TEST(RTFReader, BinaryDataAndLongParameters) {
  std::string data;
  // The blank after \bin3 ends the keyword, and the next three bytes are taken raw. The brace pair
  // and the backslash are therefore data, and only the last brace closes the group. If they were
  // parsed, the groups would no longer balance.
  ReadRTF("{\\pict\\macpict\\bin3 {}\\}", [&](TRVRTFReader& r) {
    r.OnNewPicture = [&](TRVRTFReader*, TRVRTFPicture* p, TGraphic* g, TRVRTFPosition, const UnicodeString&, bool&) {
      data = p->Data().Bytes();
      // No graphic object is made for \macpict, so a handler must expect a null pointer here and
      // can use the raw bytes of the picture instead.
      EXPECT_EQ(g, nullptr);
    };
  });
  EXPECT_EQ(data, "{}\\");

  // Starts at -1, a value the test doesn't expect, so a handler that never runs can't pass for a
  // size of 0.
  Integer size = -1;
  TRTFRead r = ReadRTF("{\\fs99999999999 a}", [&](TRVRTFReader& reader) {
    reader.OnNewText = [&](TRVRTFReader* s, const TRVAnsiString&, TRVRTFPosition) {
      size = s->RTFState().CharProps().SizeDouble;
    };
  });
  // The eleven-digit parameter doesn't fit an Integer. The size comes out as 0, not as a wrapped
  // number.
  EXPECT_EQ(size, 0);
}

TEST(RTFReader, ProgressOnlyAboveTheThreshold) {
  // The threshold counts the whole input: n - 2 letters and two braces make n bytes. At 20480
  // there is no progress event, and one byte more brings the first and the last.
  for (size_t n : {size_t(20480), size_t(20481)}) {
    const std::string rtf = "{" + std::string(n - 2, 'a') + "}";
    TLines progress;
    // The loop runs over a member of the temporary that ReadRTF returns. Binding it to the range
    // keeps the whole temporary alive until the loop ends.
    for (const std::string& line : ReadRTF(rtf).Log)
      if (line.rfind("progress", 0) == 0) progress.push_back(line);
    EXPECT_EQ(progress, n == 20480 ? TLines{} : (TLines{"progress 0 0", "progress 2 0"})) << n;
  }
  // Large inputs report the running stage now and then, in order.
  const std::string big = "{" + std::string(8 * 1024 * 1024, 'a') + "}";
  TLines progress;
  for (const std::string& line : ReadRTF(big).Log)
    if (line.rfind("progress", 0) == 0) progress.push_back(line);
  // Fatal on purpose, because progress[1] is read below. The first number of a line is the stage:
  // 0 at the start, 1 while running, 2 at the end.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front(), "progress 0 0");
  EXPECT_EQ(progress[1].rfind("progress 1 ", 0), 0u);
  EXPECT_EQ(progress.back(), "progress 2 0");
}

// ---------------------------------------------------------------------------------------------
// Text

TEST(RTFReader, UnicodeCharacters) {
  // 1234 is U+04D2, which is D3 92 in the UTF-8 of the log. The "?" is the one fallback character
  // skipped by default.
  EXPECT_EQ(ReadRTF("{\\u1234?}").Log, (TLines{"utext para \"\\xD3\\x92\"", "endparsing"}));
  EXPECT_EQ(ReadRTF("{\\u1234?}", {}, false).Log, (TLines{"text para \"?\"", "endparsing"}));
  EXPECT_EQ(ReadRTF("{\\uc2\\u1234 ab}").Log, (TLines{"utext para \"\\xD3\\x92\"", "endparsing"}));
  // Closing the group drops the skip that is still pending, so "ab" outside it is ordinary text.
  EXPECT_EQ(ReadRTF("{{\\uc2\\u1234}ab}").Log,
            (TLines{"utext para \"\\xD3\\x92\"", "text cont \"ab\"", "endparsing"}));
  // Parameters are signed 16-bit values: -10179 is D83D and -8704 is DE00. The two halves are
  // joined into U+1F600 and reach the handler in one run.
  EXPECT_EQ(ReadRTF("{\\u-10179?\\u-8704?}").Log, (TLines{"utext para \"\\xF0\\x9F\\x98\\x80\"", "endparsing"}));
  // A surrogate without its partner becomes U+FFFD; a pair still arrives whole.
  struct TLone {
    const char* Rtf;
    std::u16string Text;
  } lone[] = {
      {"{\\u-10187 ?unpaired}", u"\uFFFD"},
      {"{\\u-8413?x}", u"\uFFFD"},
      {"{\\u-10187?\\u65?}", u"\uFFFDA"},
      {"{\\u-10187?\\u-10187?\\u-8413?}", u"\uFFFD\U0001D723"},
  };
  // Only the Unicode event is collected. Plain text such as "unpaired" goes to OnNewText and so is
  // absent from the expected strings. In the last row the first high half stands alone, and the
  // second pairs with the low half after it.
  for (const TLone& c : lone) {
    std::u16string text;
    ReadRTF(c.Rtf, [&text](TRVRTFReader& r) {
      r.OnNewUnicodeText = [&text](TRVRTFReader*, const UnicodeString& Text, TRVRTFPosition) { text += Text; };
    });
    EXPECT_EQ(text, c.Text) << c.Rtf;
  }
  // \' bytes and character keywords count as fallback characters too.
  EXPECT_EQ(ReadRTF("{\\uc3\\u1234\\'41\\tab x yz}").Log, (TLines{"utext para \"\\xD3\\x92\"", "text cont \" yz\"", "endparsing"}));
}

TEST(RTFReader, ParagraphsAndRuns) {
  // The empty paragraph between the two \par has its own event with empty text, so a handler can't
  // treat empty text as nothing to do.
  EXPECT_EQ(ReadRTF("{a\\par\\par b}").Log,
            (TLines{"text para \"a\"", "text para \"\"", "text para \"b\"", "endparsing"}));
  EXPECT_EQ(ReadRTF("{a\\line b}").Log, (TLines{"text para \"a\"", "text line \"b\"", "endparsing"}));
  // A \par right before the end of the document adds no empty paragraph unless ProcessFinalPar is
  // set, as the next check does.
  EXPECT_EQ(ReadRTF("{a\\par}").Log, (TLines{"text para \"a\"", "endparsing"}));
  EXPECT_EQ(ReadRTF("{a\\par}", [](TRVRTFReader& r) { r.ProcessFinalPar = true; }).Log,
            (TLines{"text para \"a\"", "text para \"\"", "endparsing"}));
  EXPECT_EQ(ReadRTF("{a\\tab b}", [](TRVRTFReader& r) { r.TabAsSeparateChar = true; }).Log,
            (TLines{"text para \"a\"", "text cont \"\\x09\"", "text cont \"b\"", "endparsing"}));
  EXPECT_EQ(ReadRTF("{a\\tab b}").Log, (TLines{"text para \"a\\x09b\"", "endparsing"}));
  // The hidden text is gone, yet its group still splits the run, so "a" and "b" arrive separately.
  EXPECT_EQ(ReadRTF("{a{\\v hidden}b}", [](TRVRTFReader& r) { r.SkipHiddenText = true; }).Log,
            (TLines{"text para \"a\"", "text cont \"b\"", "endparsing"}));
  // Character formatting ends the run before it.
  EXPECT_EQ(ReadRTF("{a\\b b\\b0 c}").Log,
            (TLines{"text para \"a\"", "text cont \"b\"", "text cont \"c\"", "endparsing"}));
  TRTFRead pages = ReadRTF("{a\\page b}");
  // A page break inside a paragraph doesn't start a new one: "b" comes as "cont".
  EXPECT_EQ(pages.Log, (TLines{"text para \"a\"", "pagebreak", "text cont \"b\"", "endparsing"}));
}

TEST(RTFReader, MacAndPC437Charsets) {
  // Byte 8A is ä in the Mac character set and is recoded to E4, its place in code page 1252. With
  // \fcharset0 below, the same byte passes unchanged.
  EXPECT_EQ(ReadRTF("{{\\fonttbl{\\f0\\fcharset77 Mac;}}\\f0 \\'8a}").Log, (TLines{"text para \"\\xE4\"", "endparsing"}));
  // Byte 81 becomes ü, FC in 1252. C4 is a horizontal box line, which 1252 lacks, so a plain
  // hyphen stands in for it.
  EXPECT_EQ(ReadRTF("{{\\fonttbl{\\f0\\fcharset254 PC;}}\\f0 \\'81\\'c4}").Log,
            (TLines{"text para \"\\xFC-\"", "endparsing"}));
  EXPECT_EQ(ReadRTF("{{\\fonttbl{\\f0\\fcharset0 Any;}}\\f0 \\'8a}").Log, (TLines{"text para \"\\x8A\"", "endparsing"}));
  // A font that names its own code page keeps its bytes: they are read in that page.
  TRVRTFReader reader;
  TLines log;
  Cardinal codePage = 0;
  reader.OnNewText = [&](TRVRTFReader* r, const TRVAnsiString& Text, TRVRTFPosition) {
    if (!Text.empty()) log.push_back(Text);
    // Overwritten on every call, so after the read it holds the page of the last run, the one in
    // font f1.
    codePage = r->GetTextCodePage();
  };
  TBytesStream stream("{{\\fonttbl{\\f0\\fcharset77\\cpg10000 Mac;}{\\f1\\fcharset77 Mac;}}\\f0 \\'8a\\f1 \\'8a}");
  EXPECT_EQ(reader.ReadFromStream(stream), rtf_ec_OK);
  EXPECT_EQ(log, (TLines{"\x8A", "\xE4"}));
  // The run of the second font was recoded into 1252.
  EXPECT_EQ(codePage, 1252u);
  EXPECT_EQ(reader.FontTable().Get(0)->CodePage, 10000u);
}

// \spltpgpar sets the flag that the paragraph after a page break takes; \spltpgpar0 clears it.
TEST(RTFReader, SplitPageParagraphMarksTheParagraphAfterAPageBreak) {
  struct TCase {
    const char* Rtf;
    bool PageBreakPara;
  } cases[] = {{"{\\spltpgpar a\\par\\page b}", true},
               {"{\\spltpgpar1 a\\par\\page b}", true},
               {"{\\spltpgpar\\spltpgpar0 a\\par\\page b}", false},
               {"{a\\par\\page b}", false}};
  for (const TCase& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if no run "b" is ever
    // delivered.
    bool flag = !c.PageBreakPara;
    ReadRTF(c.Rtf, [&flag](TRVRTFReader& r) {
      r.OnNewText = [&flag](TRVRTFReader* s, const TRVAnsiString& Text, TRVRTFPosition) {
        if (Text == "b") flag = s->RTFState().ParaProps().PageBreakPara;
      };
    });
    EXPECT_EQ(flag, c.PageBreakPara) << c.Rtf;
  }
}

TEST(RTFReader, TableEvents) {
  // The table is still open when the outermost group closes, so its end comes as TableForcedEnd,
  // after "endparsing".
  EXPECT_EQ(ReadRTF("{\\trowd\\cellx1000\\intbl a\\cell\\row}").Log,
            (TLines{"table TableStart", "text para \"a\" cell", "table CellEnd", "table RowEnd", "endparsing",
                    "table TableForcedEnd"}));
  // A paragraph after the table closes it; a nested table opens and closes its own level.
  EXPECT_EQ(ReadRTF("{\\trowd\\cellx1000\\intbl a\\cell\\row\\pard b\\par}").Log,
            (TLines{"table TableStart", "text para \"a\" cell", "table CellEnd", "table RowEnd", "table TableEnd",
                    "text para \"b\"", "endparsing"}));
  // \itap2 opens two levels at once, and the return to \itap1 closes the inner one before "y". The
  // final \pard alone doesn't end the outer table, because no content follows it.
  EXPECT_EQ(ReadRTF("{\\intbl\\itap2 x\\nestcell{\\*\\nesttableprops\\nestrow}\\itap1 y\\cell\\row\\pard}").Log,
            (TLines{"table TableStart", "table TableStart", "text para \"x\" cell", "table CellEnd", "table RowEnd",
                    "table TableEnd", "text para \"y\" cell", "table CellEnd", "table RowEnd", "endparsing",
                    "table TableForcedEnd"}));
}

// A note mark, a note and a picture are content of their paragraph, as characters are: after a
// table's last row, in a paragraph outside the table, they end the table first.
TEST(RTFReader, NotesAndPicturesAfterATableEndIt) {
  // The outermost group is left open here. Each case appends its content and the closing brace.
  const std::string row = "{\\trowd\\cellx1000\\intbl a\\cell\\row";
  // A 2x2 bitmap of one bit per pixel: each row takes \wbmwidthbytes2, so the four data bytes are
  // rows 4000 and 8000.
  const std::string pict = "{\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 40008000}";
  const TLines table = {"table TableStart", "text para \"a\" cell", "table CellEnd", "table RowEnd"};
  auto with = [&table](const TLines& Rest) {
    TLines all = table;
    all.insert(all.end(), Rest.begin(), Rest.end());
    return all;
  };
  // The note mark opens the paragraph and takes "para", so the note that follows is "cont". In the
  // next case there is no mark, and the note itself takes "para".
  EXPECT_EQ(ReadRTF(row + "\\pard\\chftn{\\footnote n}}").Log,
            with({"table TableEnd", "note character para", "note start cont", "text para \"n\"", "note end cont",
                  "endparsing"}));
  EXPECT_EQ(ReadRTF(row + "\\pard{\\footnote n}}").Log,
            with({"table TableEnd", "note start para", "text para \"n\"", "note end cont", "endparsing"}));
  EXPECT_EQ(ReadRTF(row + "\\pard" + pict + "}").Log,
            with({"table TableEnd", "picture para TBitmap 2x2 type7 suggested 0x0", "endparsing"}));
  // In a paragraph of the table they stay in it.
  EXPECT_EQ(ReadRTF(row + pict + "}").Log,
            with({"picture para TBitmap 2x2 type7 suggested 0x0", "endparsing", "table TableForcedEnd"}));
}

TEST(RTFReader, DocumentTablesAndMarkers) {
  TRVRTFReader reader;
  TLines log;
  RTFLogEvents(reader, log);
  Integer markers = 0;
  UnicodeString markerText;
  reader.OnUpdateMarker = [&](TRVRTFReader* r) {
    ++markers;
    // The pointer is null for a paragraph without a marker, hence the test. markerText keeps the
    // last text seen.
    if (const TRVRTFMarkerProperties* m = r->RTFState().ParaProps().MarkerPropsIfAny()) markerText = m->TextAfter;
  };
  TBytesStream stream(
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\stylesheet{\\s1\\b Heading;}{\\*\\cs2 Strong;}}{\\info{\\author A\\u1041?}{\\title T}}"
      "{\\pn\\pnlvlbody\\pndec{\\pntxta .}}a\\par b}");
  EXPECT_EQ(reader.ReadFromStream(stream), rtf_ec_OK);
  EXPECT_EQ(log, (TLines{"stylesheet 2", "text para \"a\"", "text para \"b\"", "endparsing"}));
  // Around the paragraph end, at the end of the outermost group and at the end of the input.
  EXPECT_EQ(markers, 4);
  ASSERT_EQ(reader.FontTable().Count(), 2);
  // The second font is written as "Arial Cyr" with charset 204. The table stores it as "Arial",
  // without the suffix.
  EXPECT_EQ(reader.FontTable().Get(1)->Name, u"Arial");
  // The empty entry before the first semicolon counts as a colour, so the red one is the second.
  EXPECT_EQ(reader.ColorTable().Count(), 2);
  EXPECT_EQ(reader.StyleSheet().Get(0)->Name, u"Heading");
  EXPECT_EQ(reader.DocProps().Author, u"A\u0411");
  EXPECT_EQ(reader.DocProps().Title, u"T");
  // The paragraphs after the \\pn group carry its marker.
  EXPECT_EQ(markerText, u".");
}

// ---------------------------------------------------------------------------------------------
// Common shapes of writers

TEST(RTFReader, WriterShapes) {
  const std::string rtf = RTFFixture("writer_shapes.rtf");
  // An empty string would read as rtf_ec_OK, so an empty fixture has to be stopped here, before
  // the code is checked.
  ASSERT_FALSE(rtf.empty());
  TRTFRead unicode = ReadRTF(rtf);
  EXPECT_EQ(unicode.Code, rtf_ec_OK);
  EXPECT_EQ(unicode.Log, (TLines{"text para \"Plain \"", "text cont \"bold\"", "text cont \" text.\"",
                                 "utext para \"\\xD0\\x9F\\xD1\\x80\\xD0\\xB8\"", "text para \"\\x82\\xA0\\x82\\xA2\"",
                                 "picture para TPngImage 4x3 type1 suggested 30x30 shp", "endparsing"}));
  TRTFRead bytes = ReadRTF(rtf, {}, false);
  EXPECT_EQ(bytes.Code, rtf_ec_OK);
  // The same run as the "utext" line above, now in its fallback bytes: CF F0 E8 are the three
  // Cyrillic letters in code page 1251.
  EXPECT_EQ(bytes.Log[3], "text para \"\\xCF\\xF0\\xE8\"");
}

TEST(RTFReader, FieldsNotesHeadersAndTablesOfWriters) {
  TRTFRead fields = ReadRTF(RTFFixture("fields_notes.rtf"));
  EXPECT_EQ(fields.Code, rtf_ec_OK);
  // Header and footer content arrives between its own start and end lines, before the body text. A
  // note is likewise enclosed at the place of its mark, and the paragraph goes on with "cont"
  // after it.
  EXPECT_EQ(fields.Log,
            (TLines{"headerfooter 1 start", "text para \"Page \"", "pagenumber cont type0", "text cont \" of \"",
                    "pagecount cont type1", "headerfooter 1 end", "headerfooter 6 start",
                    "text para \"First page footer\"", "headerfooter 6 end", "text para \"Text with a note\"",
                    "note character cont", "note start cont", "note character para", "text cont \" The note.\"",
                    "note end cont", "text cont \".\"", "bookmark here", "text para \"Figure \"",
                    "seq cont Figure type0", "text cont \": \"", "text cont \"link\"", "text cont \" and \"",
                    "text cont \"\\xB7\"", "endparsing"}));
  TRTFRead tables = ReadRTF(RTFFixture("tables.rtf"));
  EXPECT_EQ(tables.Code, rtf_ec_OK);
  // The inner table is delivered whole, from start to end, before the text "B2" of the cell that
  // holds it.
  EXPECT_EQ(tables.Log,
            (TLines{"table TableStart", "text para \"A1\" cell", "table CellEnd", "text para \"B1\" cell",
                    "table CellEnd", "table RowEnd", "text para \"A2\" cell", "table CellEnd", "table TableStart",
                    "text para \"inner\" cell", "table CellEnd", "table RowEnd", "table TableEnd",
                    "text para \"B2\" cell", "table CellEnd", "table RowEnd", "table TableEnd",
                    "text para \"after the table\"", "endparsing"}));
}

// ---------------------------------------------------------------------------------------------
// Hostile input

TEST(RTFReader, HostileInputs) {
  EXPECT_EQ(ReadRTF(std::string(100000, '{')).Code, rtf_ec_StackOverflow);
  TRTFRead longWord = ReadRTF("{\\" + std::string(1 << 20, 'a') + " x}");
  EXPECT_EQ(longWord.Code, rtf_ec_OK);
  // A control word of a megabyte is skipped like any unknown one. The input is above the progress
  // threshold, so the two outer progress lines appear.
  EXPECT_EQ(longWord.Log, (TLines{"progress 0 0", "text para \"x\"", "endparsing", "progress 2 0"}));
  // The count runs far past the input. The read stops where the data ends and reports the group
  // left open.
  EXPECT_EQ(ReadRTF("{\\bin2147483647 abc}").Code, rtf_ec_UnmatchedBrace);
  // The huge skip count doesn't swallow the closing brace, so the group still ends normally.
  EXPECT_EQ(ReadRTF("{\\uc2147483647\\u1234 abc}x").Code, rtf_ec_OK);
  TRTFRead deep = ReadRTF("{\\itap1000000\\intbl x\\cell}");
  EXPECT_EQ(deep.Code, rtf_ec_OK);
  size_t starts = 0;
  for (const std::string& line : deep.Log) starts += line == "table TableStart";
  // A million levels are asked for, but no more than RVFMaxNestingDepth tables are opened.
  EXPECT_EQ(starts, static_cast<size_t>(RVFMaxNestingDepth));
  EXPECT_EQ(ReadRTF("{\\listtable{\\list{\\listlevel{\\leveltext{\\listtable}x}}}}").Code, rtf_ec_OK);
  // The header claims 100000 x 100000 pixels with four bytes of data, and the picture is refused.
  EXPECT_EQ(ReadRTF("{\\pict\\wbitmap0\\picw100000\\pich100000 00000000}").Code, rtf_ec_InvalidPicture);
  TRTFRead zero = ReadRTF("{{\\field{\\*\\fldinst INCLUDEPICTURE \"/dev/zero\"}{\\fldrslt r}}}",
                          [](TRVRTFReader& r) { r.OnImportPicture = nullptr; });
  EXPECT_EQ(zero.Code, rtf_ec_OK);
  // With no import handler set, the field yields only the text of its \fldrslt group.
  EXPECT_EQ(zero.Log, (TLines{"text para \"r\"", "endparsing"}));
}

}  // namespace
