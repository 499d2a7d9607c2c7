// The RTF reader's pictures, objects, fields, bookmarks, notes, headers and footers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../../bench/RTFEventLog.h"
#include "Classes.h"
#include "Graphics.h"
#include "PictureFixtures.h"
#include "RVGrHandler.h"
#include "RVRTFReader.h"
#include "ToolOutput.h"

namespace {

using TFieldLines = std::vector<std::string>;

// Reads the RTF text with a fresh reader and returns the logged events, one line for each. The
// result code is checked against Expected here, and the log is returned even when reading fails,
// so a test can also state what was delivered before an error.
TFieldLines ReadFields(const std::string& rtf, const std::function<void(TRVRTFReader&)>& Setup = {},
                       TRVRTFErrorCode Expected = rtf_ec_OK) {
  TRVRTFReader reader;
  TFieldLines log;
  RTFLogEvents(reader, log);
  // Setup runs after the logging handlers are in place, so it can replace or clear one of them;
  // the events of that handler then no longer appear in the log. Calling an empty std::function
  // would throw, hence the test.
  if (Setup) Setup(reader);
  TBytesStream stream(rtf);
  // Picture data makes some inputs very long, so a failure shows just the first 60 characters.
  EXPECT_EQ(reader.ReadFromStream(stream), Expected) << rtf.substr(0, 60);
  return log;
}

// Writes two lower-case digits for a byte and a line break after every 32 bytes, so longer
// pictures also test that the reader passes over line ends inside the hex data.
std::string HexOf(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The cast keeps bytes from 0x80 up positive; as a signed char they would give a negative
    // index into digits. The byte 0xB7 becomes "b7".
    out += digits[static_cast<unsigned char>(bytes[i]) >> 4];
    out += digits[static_cast<unsigned char>(bytes[i]) & 15];
    if (i % 32 == 31) out += "\r\n";
  }
  return out;
}

// Low byte first: 0x0F43 becomes the bytes 43 0F. The braces make a string of exactly two
// characters, so zero bytes are kept.
std::string Le16Of(unsigned v) { return {char(v & 255), char(v >> 8)}; }
std::string Le32Of(unsigned v) { return Le16Of(v & 0xFFFF) + Le16Of(v >> 16); }

// A 2 x 2 24-bit bitmap without its file header: bottom row blue, green; top row red, white.
std::string DibOf2x2() {
  // The bitmap header of 40 bytes: its own size, width 2, height 2, one plane, 24 bits a pixel,
  // and the remaining 24 bytes zero.
  std::string dib = Le32Of(40) + Le32Of(2) + Le32Of(2) + Le16Of(1) + Le16Of(24) + std::string(24, '\0');
  // Pixels are stored as blue, green, red and the bottom row comes first. Two pixels take 6 bytes,
  // and the two zeros after them pad the row to a multiple of 4.
  const unsigned char bits[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0};
  // The length is given because the bytes contain zeros, at which a plain C string would end.
  return dib + std::string(reinterpret_cast<const char*>(bits), 16);
}

// A Windows metafile (no placeable header) that only stretches that bitmap onto the picture.
std::string WmfOfBitmap() {
  std::string params = Le32Of(0x00CC0020) + Le16Of(0);
  for (int v : {2, 2, 0, 0, 2, 2, 0, 0}) params += Le16Of(v);
  params += DibOf2x2();
  // Metafile sizes count 16-bit words. The parameters are 4 + 2 + 16 + 56 = 78 bytes or 39 words,
  // and the record's own size and function number add 3, which makes 42.
  const unsigned recordWords = 3 + static_cast<unsigned>(params.size()) / 2;
  // The record of 3 words with function 0 at the end closes the metafile.
  const std::string records = Le32Of(recordWords) + Le16Of(0x0F43) + params + Le32Of(3) + Le16Of(0);
  // The records take 90 bytes or 45 words, and with the 9 words of the header the total is 54.
  const unsigned totalWords = 9 + static_cast<unsigned>(records.size()) / 2;
  // The second use of recordWords is the header's field for the largest record; the closing record
  // has just 3 words.
  return Le16Of(1) + Le16Of(9) + Le16Of(0x0300) + Le32Of(totalWords) + Le16Of(0) + Le32Of(recordWords) + Le16Of(0) +
         records;
}

// RTF carries Windows metafiles without their placeable header (22 bytes in front of chart.wmf).
TEST(RTFReaderPictures, EveryKindGivesItsGraphic) {
  // Group is what follows \pict. An empty Expected marks the two real metafiles, whose lines are
  // checked after the loop by their parts.
  struct TCase {
    std::string Group;
    std::string Expected;
  } cases[] = {
      {"\\pngblip " + HexOf(PictureFixture("alpha.png")), "picture para TPngImage 4x3 type1 suggested 0x0"},
      {"\\jpegblip\\picwgoal600\\pichgoal300 " + HexOf(PictureFixture("small.jpg")),
       "picture para TJPEGImage 16x8 type2 suggested 600x300"},
      {"\\emfblip " + HexOf(PictureFixture("shapes.emf")), ""},
      {"\\wmetafile8\\picw2540\\pich1270 " + HexOf(PictureFixture("chart.wmf").substr(22)), ""},
      {"\\wmetafile8\\picw53\\pich53 " + HexOf(WmfOfBitmap()), "picture para TBitmap 2x2 type5 suggested 30x30"},
      {"\\dibitmap0\\picw2\\pich2 " + HexOf(DibOf2x2()), "picture para TBitmap 2x2 type6 suggested 0x0"},
      {"\\wbitmap0\\picw2\\pich2\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 40008000",
       "picture para TBitmap 2x2 type7 suggested 0x0"},
      {"\\macpict 0011", "picture para none type3 suggested 0x0"},
  };
  for (const TCase& c : cases) {
    const TFieldLines log = ReadFields("{{\\pict" + c.Group + "}}");
    // The picture and the end of parsing, nothing else. The test has to stop on another count,
    // since log[0] is read next.
    ASSERT_EQ(log.size(), 2u) << c.Group.substr(0, 40);
    if (!c.Expected.empty()) {
      EXPECT_EQ(log[0], c.Expected);
    }
  }
  // rfind from position 0 can match only at the very start, so this tests the beginning of the
  // line and leaves the picture's size open.
  EXPECT_EQ(ReadFields("{{\\pict\\emfblip " + HexOf(PictureFixture("shapes.emf")) + "}}")[0].rfind(
                "picture para TMetafile", 0),
            0u);
  const TFieldLines wmf = ReadFields("{{\\pict\\wmetafile8\\picw2540\\pich1270 " + HexOf(PictureFixture("chart.wmf").substr(22)) + "}}");
  EXPECT_EQ(wmf[0].rfind("picture para TMetafile", 0), 0u) << wmf[0];
  // The suggested size is converted from hundredths of a millimetre to twips: 2540 is an inch and
  // gives 1440, and 1270 gives 720. In the same way the 53 of the small metafile above gives 53 *
  // 1440 / 2540, about 30.
  EXPECT_NE(wmf[0].find("type5 suggested 1440x720"), std::string::npos) << wmf[0];
}

TEST(RTFReaderPictures, BitmapsHaveTheirPixels) {
  // Returns the four pixels of the picture in the RTF text, top row first and left to right. They
  // are taken inside the picture handler, which replaces the logging one.
  const auto pixels = [](const std::string& rtf) {
    std::vector<TColor> result;
    ReadFields(rtf, [&](TRVRTFReader& r) {
      r.OnNewPicture = [&](TRVRTFReader*, TRVRTFPicture*, TGraphic* g, TRVRTFPosition, const UnicodeString&,
                           bool& inserted) {
        // The handler owns the graphic it is given. bmp points to the same object, so it may be
        // used only until the handler returns.
        std::unique_ptr<TGraphic> owned(g);
        auto* bmp = dynamic_cast<TBitmap*>(g);
        // A failed assertion leaves just this handler. The result then stays empty and the
        // comparison outside fails as well.
        ASSERT_NE(bmp, nullptr);
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 2; ++x) result.push_back(bmp->Canvas()->GetPixel(x, y) & 0xFFFFFF);
        // Tells the reader that the picture was taken.
        inserted = true;
      };
    });
    return result;
  };
  // TColor has red in its low byte, so 0x0000FF is red. The top row comes first here although the
  // bitmap stores it last.
  const std::vector<TColor> expected = {0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00};  // red, white / blue, green
  EXPECT_EQ(pixels("{\\pict\\dibitmap0 " + HexOf(DibOf2x2()) + "}"), expected);
  EXPECT_EQ(pixels("{\\pict\\wmetafile8\\picw53\\pich53 " + HexOf(WmfOfBitmap()) + "}"), expected);
  // A device-dependent bitmap: 1 bit a pixel, rows padded to 16 bits, set bits white.
  EXPECT_EQ(pixels("{\\pict\\wbitmap0\\picw2\\pich2\\wbmbitspixel1 80004000}"),
            (std::vector<TColor>{0xFFFFFF, 0, 0, 0xFFFFFF}));
}

TEST(RTFReaderPictures, APictureGroupThatTurnedIntoAnotherDestinationEnds) {
  // The bookmark takes the group over; the next picture is a picture of its own.
  EXPECT_EQ(ReadFields("{{\\pict\\macpict\\bkmkstart b}{\\pict\\macpict 00}}"),
            (TFieldLines{"bookmark b", "picture para none type3 suggested 0x0", "endparsing"}));
}

// Of a \shppict and \nonshppict pair one side is delivered, and which one depends on whether the
// handler took the first picture. An object and its \result work the same way.
TEST(RTFReaderPictures, ShapePicturesAndObjects) {
  const std::string png = HexOf(PictureFixture("alpha.png"));
  EXPECT_EQ(ReadFields("{{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict{\\pict\\macpict 00}}}"),
            (TFieldLines{"picture para TPngImage 4x3 type1 suggested 0x0 shp", "endparsing"}));
  // Not taken: the fallback is read.
  TFieldLines refused = ReadFields(
      "{{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict alt}}", [](TRVRTFReader& r) {
        // The handler frees the graphic but leaves the flag as it came, which the reader takes as
        // a refusal.
        r.OnNewPicture = [](TRVRTFReader*, TRVRTFPicture*, TGraphic* g, TRVRTFPosition, const UnicodeString&, bool&) {
          delete g;
        };
      });
  EXPECT_EQ(refused, (TFieldLines{"text para \"alt\"", "endparsing"}));
  // The three bytes are the decoded 0102ff. The picture in \result does not appear, because the
  // object itself was taken.
  EXPECT_EQ(ReadFields("{{\\object\\objemb\\objw100\\objh50{\\*\\objdata 0102ff}{\\result{\\pict\\macpict 00}}}}"),
            (TFieldLines{"object para type0 100x50 bytes 3", "endparsing"}));
  // A space between hex digits is an error in object data. Reading stops before any event, so even
  // the closing "endparsing" is missing.
  EXPECT_EQ(ReadFields("{{\\object{\\*\\objdata 01 02}}}", {}, rtf_ec_InvalidPicture),
            (TFieldLines{}));
  // Without an object handler the result is the document's.
  EXPECT_EQ(ReadFields("{{\\object{\\*\\objdata 0102}{\\result r}}}",
                       [](TRVRTFReader& r) { r.OnNewObject = nullptr; }),
            (TFieldLines{"text para \"r\"", "endparsing"}));
}

TEST(RTFReaderFields, IncludedPictures) {
  // The name joined to the base path, and the result's own picture left out.
  TFieldLines log = ReadFields(
      "{{\\field{\\*\\fldinst INCLUDEPICTURE \"pics/a.png\" \\\\* MERGEFORMAT}{\\fldrslt{\\pict\\macpict 00}}}}",
      [](TRVRTFReader& r) {
        r.BasePath = u"/base/";
        // The handler gets the name already joined to BasePath and hands back the graphic through
        // its reference parameter. The picture then reaches the normal picture event, with the
        // location in place of a type.
        r.OnImportPicture = [](TRVRTFReader*, const UnicodeString& location, TGraphic*& graphic, bool&) {
          EXPECT_EQ(location, u"/base/pics/a.png");
          TBytesStream png(PictureFixture("alpha.png"));
          graphic = RVGraphicHandler()->LoadFromStream(&png);
        };
      });
  EXPECT_EQ(log, (TFieldLines{"picture para TPngImage 4x3 file /base/pics/a.png", "endparsing"}));

  // A real file, by a file: URL with an escaped name.
  char folder[] = "/tmp/rtfincXXXXXX";
  // mkdtemp writes the real name over the X's, so the name has to be a writable array. From here
  // on folder holds the path that was created.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/a b.png";
  {
    // The block around this closes the file before the reader opens it.
    TFileStream f(UTF8ToUnicode(path), fmCreate);
    const std::string png = PictureFixture("alpha.png");
    f.Write(png.data(), static_cast<Integer>(png.size()));
  }
  log = ReadFields("{{\\field{\\*\\fldinst INCLUDEPICTURE \"file:///" + std::string(folder + 1) +
                   "/a%20b.png\"}{\\fldrslt x}}}",
                   [](TRVRTFReader& r) { r.OnImportPicture = nullptr; });
  // The text of the field result is still delivered after the picture; in the first case above it
  // was a picture in the result that was left out.
  EXPECT_EQ(log, (TFieldLines{"picture para TPngImage 4x3 file " + path, "text cont \"x\"", "endparsing"}));
  // A folder is not a picture.
  log = ReadFields("{{\\field{\\*\\fldinst INCLUDEPICTURE \"" + std::string(folder) + "\"}{\\fldrslt x}}}",
                   [](TRVRTFReader& r) { r.OnImportPicture = nullptr; });
  EXPECT_EQ(log, (TFieldLines{"text para \"x\"", "endparsing"}));
  // The file goes first, because rmdir removes only an empty folder.
  unlink(path.c_str());
  rmdir(folder);
}

TEST(RTFReaderFields, SequencesPagesAndSymbols) {
  // Four backslashes in the C++ text are two in the RTF, which stand for one, so the field code is
  // SEQ Figure \* ROMAN \r 3. The stored result "III" is not delivered, as the event replaces it.
  EXPECT_EQ(ReadFields("{{\\field{\\*\\fldinst SEQ Figure \\\\* ROMAN \\\\r 3}{\\fldrslt III}}}"),
            (TFieldLines{"seq para Figure type4 reset 3", "endparsing"}));
  EXPECT_EQ(ReadFields("{{\\field{\\*\\fldinst SEQ Table}{\\fldrslt 1}}}"),
            (TFieldLines{"seq para Table type0", "endparsing"}));
  EXPECT_EQ(ReadFields("{{\\field{\\*\\fldinst PAGE \\\\* ArabicDash}{\\fldrslt 1}}}"),
            (TFieldLines{"pagenumber para type2", "endparsing"}));
  // The case of the format name counts: ROMAN gave type4 above and roman gives type5. The space
  // after the star may be missing.
  EXPECT_EQ(ReadFields("{{\\field{\\*\\fldinst NUMPAGES \\\\*roman}{\\fldrslt 1}}}"),
            (TFieldLines{"pagecount para type5", "endparsing"}));
  EXPECT_EQ(ReadFields("{{\\field{\\*\\fldinst DOCPROPERTY \"Pages\"}{\\fldrslt 1}}}"),
            (TFieldLines{"pagecount para type1", "endparsing"}));
  // PAGEREF has no event of its own here, so its stored result comes through as ordinary text.
  EXPECT_EQ(ReadFields("{{\\field{\\*\\fldinst PAGEREF x}{\\fldrslt 1}}}"), (TFieldLines{"text para \"1\"", "endparsing"}));
  // A symbol: its character, in its font and size.
  UnicodeString font;
  Integer size = 0;
  // Font and size are read from the reader's state inside the text handler, while they are those
  // of the delivered character. 183 is 0xB7, the byte compared below.
  const auto symbolSetup = [&](TRVRTFReader& r) {
    r.OnNewText = [&](TRVRTFReader* s, const TRVAnsiString& text, TRVRTFPosition) {
      if (text == "\xB7") {
        font = s->RTFState().CharProps().FontName;
        size = s->RTFState().CharProps().SizeDouble;
      }
    };
  };
  ReadFields("{{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10.5}{\\fldrslt x}}}", symbolSetup);
  EXPECT_EQ(font, u"Symbol");
  // SizeDouble counts half points, so 10.5 points are 21.
  EXPECT_EQ(size, 21);
  EXPECT_EQ(ReadFields("{{\\field{\\*\\fldinst SYMBOL 8364 \\\\u}}}"),
            (TFieldLines{"utext para \"\\xE2\\x82\\xAC\"", "endparsing"}));
  // A malformed symbol delivers nothing, and the document goes on.
  EXPECT_EQ(ReadFields("{{\\field{\\*\\fldinst SYMBOL 1x3 \\\\f \"Symbol\"}}after}"),
            (TFieldLines{"text para \"after\"", "endparsing"}));
}

TEST(RTFReaderFields, FieldCommandValues) {
  Integer start = 0, len = 0;
  EXPECT_EQ(TRVRTFReader::GetFieldCommandValue(u"HYPERLINK \"http://x/\""), u"http://x/");
  // The last argument decides whether a value that follows a switch is accepted: false gives an
  // empty string here, true gives x.
  EXPECT_EQ(TRVRTFReader::GetFieldCommandValueEx(u"HYPERLINK \\l \"x\"", start, len, false), u"");
  EXPECT_EQ(TRVRTFReader::GetFieldCommandValueEx(u"HYPERLINK \\l \"x\"", start, len, true), u"x");
  // The position counts from 1 and is that of the opening quote: HYPERLINK takes 1 to 9, \l takes
  // 11 and 12, and the quote is at 14. The length 3 includes both quotes, though the returned
  // value leaves them out.
  EXPECT_EQ(start, 14);
  EXPECT_EQ(len, 3);
  // An escaped quote does not end the value, and its backslash stays in the result.
  EXPECT_EQ(TRVRTFReader::GetFieldCommandValue(u"INCLUDEPICTURE \"a \\\" b\" \\d"), u"a \\\" b");
  EXPECT_EQ(TRVRTFReader::GetFieldCommandValue(u"SEQ"), u"");
  // PAGEREF counts as a hyperlink too, while the field name must be in capitals, as the next check
  // shows.
  EXPECT_TRUE(TRVRTFReader::IsHyperlinkField(u"PAGEREF x"));
  EXPECT_FALSE(TRVRTFReader::IsHyperlinkField(u"hyperlink x"));
  EXPECT_TRUE(TRVRTFReader::IsMergeField(u"MERGEFIELD name"));
  // The code of a hyperlink is the state's while its result is read.
  UnicodeString code;
  ReadFields("{{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt link}}}", [&](TRVRTFReader& r) {
    // The code is copied while the result text is being delivered, the time for which the state is
    // expected to hold it.
    r.OnNewText = [&](TRVRTFReader* s, const TRVAnsiString&, TRVRTFPosition) { code = s->RTFState().FieldCode; };
  });
  EXPECT_EQ(code, u"HYPERLINK \"http://x/\"");
}

// What is absent from the expected lines matters as well: the footnote inside a footnote, the
// footer inside a header and the second \header are dropped together with their text.
TEST(RTFReaderFields, BookmarksNotesHeadersAndFooters) {
  EXPECT_EQ(ReadFields("{a{\\*\\bkmkstart mark}b{\\*\\bkmkend mark}}"),
            (TFieldLines{"text para \"a\"", "bookmark mark", "text cont \"b\"", "endparsing"}));
  // \ftnalt turns the footnote into an endnote, and \chftn gives the note character. The text
  // after the note continues the paragraph that the note interrupted.
  EXPECT_EQ(ReadFields("{a{\\footnote\\ftnalt {\\chftn} n{\\footnote x}}b}"),
            (TFieldLines{"text para \"a\"", "note start cont", "note endnote para", "note character para",
                         "text cont \" n\"", "note end cont", "text cont \"b\"", "endparsing"}));
  // Each header or footer starts a paragraph of its own, and the main text goes on from where it
  // stood before them (here: its first paragraph).
  EXPECT_EQ(ReadFields("{{\\header h{\\footer f}}{\\header g}{\\footerl l}body}"),
            (TFieldLines{"headerfooter 1 start", "text para \"h\"", "headerfooter 1 end", "headerfooter 4 start",
                         "text para \"l\"", "headerfooter 4 end", "text para \"body\"", "endparsing"}));
  EXPECT_EQ(ReadFields("{a{\\header h}b}"),
            (TFieldLines{"text para \"a\"", "headerfooter 1 start", "text para \"h\"", "headerfooter 1 end",
                         "text cont \"b\"", "endparsing"}));
  // A refused kind is skipped.
  EXPECT_EQ(ReadFields("{{\\header h}x}",
                       [](TRVRTFReader& r) {
                         // This replaces the logging handler, so start and end lines could not
                         // appear in any case. The missing text "h" is what shows that the header
                         // was skipped.
                         r.OnHeaderFooter = [](TRVRTFReader*, TRVRTFHeaderFooterType, bool, bool& supported) {
                           supported = false;
                         };
                       }),
            (TFieldLines{"text para \"x\"", "endparsing"}));
  // Tables of a header are closed at its end.
  EXPECT_EQ(ReadFields("{{\\header\\intbl c\\cell}}"),
            (TFieldLines{"headerfooter 1 start", "table TableStart", "text para \"c\" cell", "table CellEnd",
                         "table TableEnd", "headerfooter 1 end", "endparsing"}));
}

}  // namespace
