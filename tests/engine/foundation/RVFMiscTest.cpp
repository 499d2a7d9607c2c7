/*
 * Checks how values are written into RVF lines and data blocks and read back: quoted strings,
 * integers, style references, hexadecimal data, pictures and components. Many tests compare the
 * exact bytes first and then feed them to the matching reader. The line readers take a cursor by
 * reference and move it past what they consumed, so its final place is tested along with the
 * value. Pictures pass through a globally set streamer, which the fixture installs before each of
 * its tests and clears afterwards, while the component classes are registered during static
 * initialization, before a test runs. The last test gives the readers random lines and damaged
 * component blocks.
 */
#include <gtest/gtest.h>

#include <random>

#include "Classes.h"
#include "CodePage.h"
#include "ComponentStream.h"
#include "Persistent.h"
#include "RVClasses.h"
#include "RVCollectionBuilder.h"
#include "RVFMisc.h"
#include "SysUtils.h"

namespace {
// Returns the bytes written, zero bytes included. Expected values that contain a zero byte are
// therefore built with an explicit length; a plain literal would end at the first one.
std::string Written(const std::function<void(TStream&)>& write) {
  TMemoryStream ms;
  write(ms);
  return ms.Bytes();
}

// A style sheet's names, as the style sheet will answer them.
struct TTestStyleNames : TRVStyleNameSource {
  // "Normal" occurs twice to show which of two equal names a lookup picks, and the heading holds
  // quotes to exercise their doubling.
  std::vector<UnicodeString> text{u"Normal", u"Heading \"1\"", u"Normal"};
  std::vector<UnicodeString> para{u"Body", u"Title"};
  Integer TextStyleCount() const override { return static_cast<Integer>(text.size()); }
  // An index out of range answers "Error" instead of failing; the reference test below meets this
  // name when it formats paragraph style MaxInt.
  UnicodeString TextStyleName(Integer i) const override { return i >= 0 && i < TextStyleCount() ? text[i] : u"Error"; }
  Integer ParaStyleCount() const override { return static_cast<Integer>(para.size()); }
  UnicodeString ParaStyleName(Integer i) const override { return i >= 0 && i < ParaStyleCount() ? para[i] : u"Error"; }
  Cardinal DefCodePage() const override { return 1252; }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Header strings and tokens

TEST(RVFStrings, ParametersEncodeAndReadBack) {
  // A value has to stay on one line, so CR is written as byte 1 and LF as byte 2, and an inner
  // quote is doubled. The empty string is a bare 0, while the text "0" keeps its quotes, so the
  // two can be told apart. The literal with \x02 is split in two because a "b" right after it
  // would be read as another hex digit.
  struct Case {
    UnicodeString value;
    std::string written;
  } cases[] = {
      {u"", "0"},
      {u"0", "\"0\""},
      {u"a\r\nb", "\"a\x01\x02" "b\""},
      {u"say \"hi\"", "\"say \"\"hi\"\"\""},
      {u"caf\u00e9", "\"caf\xc3\xa9\""},
  };
  for (const Case& c : cases) {
    std::string w = RVFFormatStringParam(c.value);
    EXPECT_EQ(w, c.written);
    // The 5 plays the part of the next field, to show that the reader takes the separating space
    // and stops there.
    std::string line = w + " 5";
    const char* p = line.c_str();
    UnicodeString back;
    ASSERT_TRUE(RVFReadStringParam(p, true, 1252, true, back));
    EXPECT_EQ(back, c.value);
    EXPECT_STREQ(p, "5") << "one space after the parameter is taken";
  }
  // Encoding of a plain header string and its decoding in a code page.
  EXPECT_EQ(RVFEncodeString(u"x\ry\nz"), "x\x01y\x02z");
  // With false the byte E9 is decoded by code page 1252; with true, on the next line, the two
  // bytes C3 A9 are decoded as UTF-8. Both give the same letter.
  EXPECT_EQ(RVFDecodeString("x\x01y\x02\xe9", false, 1252), u"x\ry\n\u00e9");
  EXPECT_EQ(RVFDecodeUnicodeString("\xc3\xa9", true, 1252), u"\u00e9");
  EXPECT_EQ(RVFDecodeLineBreaks(RVFEncodeLineBreaks("a\r\nb")), "a\r\nb");
  // A bare token without quotes; nothing there is false.
  const char* p = "";
  UnicodeString v;
  EXPECT_FALSE(RVFReadStringParam(p, true, 1252, true, v));
  const char* q = "\"quoted\"";
  // With false as the second argument the quotes are ordinary characters and remain in the value.
  EXPECT_TRUE(RVFReadStringParam(q, false, 1252, true, v));
  EXPECT_EQ(v, u"\"quoted\"");
}

TEST(RVFStrings, IntegersAndTokens) {
  // A number must end at a space, which is taken, or at the end of the line: "12a" fails with the
  // cursor on the "a". A lone minus reads as 0. The limit depends on the sign: -2147483648 fits,
  // but 2147483648 fails before its last digit is taken. Of the twenty nines, nine are taken and
  // the tenth would overflow, so eleven are left.
  struct Case {
    const char* line;
    bool ok;
    Integer value;
    const char* rest;  // where the cursor stands afterwards
  } cases[] = {
      {"-12 further", true, -12, "further"},
      {"12a", false, 0, "a"},
      {"x12", false, 0, "x12"},
      {"7", true, 7, ""},
      {"- next", true, 0, "next"},
      {"2147483647 ", true, 2147483647, ""},
      {"-2147483648", true, INT32_MIN, ""},
      {"2147483648", false, 0, "8"},
      {"99999999999999999999", false, 0, "99999999999"},  // stops at the digit that overflows
  };
  for (const Case& c : cases) {
    const char* p = c.line;
    Integer v = 0;
    EXPECT_EQ(RVFReadIntegerA(p, v), c.ok) << c.line;
    // On failure the narrow reader's value is left unchecked, as the result is not to be used.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.line;
    }
    EXPECT_STREQ(p, c.rest) << c.line;

    // The same lines again through the UTF-16 reader, which has to agree on success and value.
    // After a failure the variable must hold 0, which is also what it started with.
    UnicodeString w = UTF8ToUnicode(c.line);
    const Char* pw = w.c_str();
    Integer vw = 0;
    EXPECT_EQ(RVFReadIntegerW(pw, vw), c.ok) << c.line;
    EXPECT_EQ(vw, c.ok ? c.value : 0);
  }
  UnicodeString wide = u"1\u00e9";  // a unit above 127 is any other character
  const Char* pw = wide.c_str();
  Integer v;
  EXPECT_FALSE(RVFReadIntegerW(pw, v));

  const char* p = "abc def";
  std::string token;
  EXPECT_TRUE(RVFReadToken(p, token));
  EXPECT_EQ(token, "abc");
  // The last token ends at the end of the string instead of at a space; the call after it finds
  // nothing and returns false.
  EXPECT_TRUE(RVFReadToken(p, token));
  EXPECT_EQ(token, "def");
  EXPECT_FALSE(RVFReadToken(p, token));
  // Without a closing quote the text runs to the end of the string, and the cursor stops on the
  // terminator, not behind it.
  const char* unterminated = "\"open";
  EXPECT_EQ(RVFReadQuotedString(unterminated), "open");
  EXPECT_STREQ(unterminated, "");
}

// With the flag true a style is written by its quoted name, otherwise by its index. Text styles
// keep MaxInt and negative indexes as numbers even then, since no name belongs to them.
TEST(RVFStrings, StyleReferences) {
  TTestStyleNames names;
  EXPECT_EQ(RVFFormatTextStyleRef(names, true, MaxInt), "2147483647");
  EXPECT_EQ(RVFFormatTextStyleRef(names, true, -1), "-1");
  EXPECT_EQ(RVFFormatTextStyleRef(names, false, 1), "1");
  EXPECT_EQ(RVFFormatTextStyleRef(names, true, 1), "\"Heading \"\"1\"\"\"");
  EXPECT_EQ(RVFFormatParaStyleRef(names, true, MaxInt), "\"Error\"") << "only negative paragraph indexes stay numbers";
  EXPECT_EQ(RVFFormatItemParaNo(1, names, true, false), "\"Title\"");
  // With the last flag set the result is -1, whatever style the item has.
  EXPECT_EQ(RVFFormatItemParaNo(1, names, true, true), "-1");
  EXPECT_EQ(RVFFormatItemParaNo(1, names, false, false), "1");

  // The reader accepts both forms and reports through nameUsed which one it met. A name that is
  // not in the list is no failure: the index becomes 0 and the call still returns true.
  struct Case {
    const char* line;
    bool text;
    Integer index;
    bool nameUsed;
  } cases[] = {
      {"3 x", true, 3, false},
      {"\"Heading \"\"1\"\"\" x", true, 1, true},
      {"\"Normal\" x", true, 0, true},  // first match
      {"\"No such\" x", true, 0, true},
      {"\"Title\" x", false, 1, true},
      {"\"title\" x", false, 0, true},  // names match exactly
  };
  for (const Case& c : cases) {
    const char* p = c.line;
    // Both outputs start with values that no row expects, so a reader that forgets to set one of
    // them is noticed.
    Integer index = -5;
    bool nameUsed = !c.nameUsed;
    bool ok = c.text ? RVFReadTextStyleRef(names, p, index, nameUsed, true)
                     : RVFReadParaStyleRef(names, p, index, nameUsed, true);
    EXPECT_TRUE(ok) << c.line;
    EXPECT_EQ(index, c.index) << c.line;
    EXPECT_EQ(nameUsed, c.nameUsed) << c.line;
    EXPECT_STREQ(p, "x") << c.line;
  }
}

// ---------------------------------------------------------------------------------------------
// Lines and hexadecimal data

TEST(RVFLines, WritingLinesAndTextLines) {
  EXPECT_EQ(Written([](TStream& s) { RVFWriteLine(s, "abc"); }), "abc\r\n");
  EXPECT_EQ(Written([](TStream& s) { RVFWrite(s, "abc"); }), "abc");
  // UTF-16 with the low byte first: U+0041 is 41 00 and U+4E16 is 16 4E.
  EXPECT_EQ(Written([](TStream& s) { RVFWriteUnicode(s, u"A\u4e16"); }), std::string("A\0\x16\x4e", 4));
  std::string utf16("a\0\0\0b\0", 6);  // "a", NUL, "b"
  // A zero character inside the text becomes "?". The binary Unicode form ends with U+2029, the
  // paragraph separator, stored as 29 20, in place of CR LF.
  EXPECT_EQ(Written([&](TStream& s) { RVFWriteTextLine(s, utf16, true, false); }), std::string("a\0?\0b\0\x29\x20", 8));
  // In the text form the same UTF-16 bytes are written as hex digits in memory order, so "a" is
  // 6100, and the line ends with CR LF.
  EXPECT_EQ(Written([&](TStream& s) { RVFWriteTextLine(s, utf16, true, true); }), "61003F006200\r\n");
  EXPECT_EQ(Written([](TStream& s) { RVFWriteTextLine(s, std::string("x\0y", 3), false, true); }), "x?y\r\n");
  TMemoryStream source;
  source.WriteString("hello");
  // The size goes first as four bytes, low byte first, and then the content.
  EXPECT_EQ(Written([&](TStream& s) { RVWriteStreamWithSize(source, s); }), std::string("\x05\0\0\0hello", 9));
}

TEST(RVFLines, Hexadecimal) {
  EXPECT_EQ(RVHexToRawStr("0a0B"), "\x0a\x0b");
  EXPECT_EQ(RVRawStrToHex(std::string("\x00\xff\x10", 3)), "00FF10");
  TMemoryStream ms;
  ms.WriteString("keep");
  EXPECT_FALSE(RVHexToStream("0a0", ms));
  EXPECT_EQ(ms.Bytes(), "keep") << "an odd length fails before anything is decoded";
  EXPECT_TRUE(RVHexToStream("0a0B", ms));
  // The decoded bytes replace the old content instead of being added to it, and the stream is
  // rewound for reading.
  EXPECT_EQ(ms.Bytes(), "\x0a\x0b");
  EXPECT_EQ(ms.Position(), 0);
  EXPECT_FALSE(RVHexToStream("41zz42", ms));
  // Three pairs give three bytes even though decoding stopped at "zz": 41 is decoded, and the bad
  // pair and the good 42 behind it stay zero. The stream's hex form below, 410000, shows this.
  EXPECT_EQ(ms.Size(), 3);
  EXPECT_EQ(ms.Bytes()[0], 'A');
  EXPECT_EQ(RVHexToRawStr("abc"), "");
  EXPECT_EQ(RVHexToRawStr("41G042").size(), 3u) << "the full length is kept after a bad pair";
  EXPECT_EQ(RVStreamToHex(ms), "410000");
  // Long runs (decoded in blocks): every byte value, both cases; a byte that is no digit at any
  // place stops the decoding at its pair, what comes before it decoded and the rest zero.
  std::string bytes, upper, lower;
  // 37 is odd, so the multiples of it run through all 256 byte values before they repeat, and 300
  // steps cover them. The first two bytes are 0B and 30.
  for (int k = 0; k < 300; ++k) bytes += static_cast<char>((k * 37 + 11) & 0xFF);
  upper = RVRawStrToHex(bytes);
  for (char c : upper) lower += static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
  EXPECT_EQ(RVHexToRawStr(upper), bytes);
  EXPECT_EQ(RVHexToRawStr(lower), bytes);
  // The bad characters are the direct neighbours of the digit ranges, then a space, a zero byte
  // and bytes with the high bit set; C1 and E6 are "A" and "f" plus 80 hex, which would pass if
  // that bit were dropped. The places hit both halves of a pair and both sides of multiples of 16.
  for (char bad : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\x80', '\xC1', '\xE6'})
    for (size_t at : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(31), size_t(200), upper.size() - 1}) {
      std::string hex = upper;
      hex[at] = bad;
      // Each byte takes two digits, so a bad digit at 17 spoils byte 8: the first 8 bytes are kept
      // and the other 292 are zero.
      std::string expected = bytes.substr(0, at / 2);
      expected.resize(bytes.size(), '\0');
      EXPECT_EQ(RVHexToRawStr(hex), expected) << int(static_cast<unsigned char>(bad)) << " at " << at;
      EXPECT_FALSE(RVHexToStream(hex, ms));
    }
  // Here each unit is written as a number, high digits first: "A" is 0041, not the 4100 of its
  // bytes in memory.
  EXPECT_EQ(RVUnicodeToHexA(u"A\u4e16"), "00414E16");
  EXPECT_EQ(RVUnicodeToHexW(u"A"), u"0041");
  EXPECT_EQ(RVHexToUnicode("00414e16"), u"A\u4e16");
  // Three digits do not make a whole four-digit unit, and the result is empty.
  EXPECT_EQ(RVHexToUnicode("004"), u"");
  auto stream = RVRawStrToStream("xyz");
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_EQ(stream->Bytes(), "xyz");
}

// ---------------------------------------------------------------------------------------------
// Pictures, through a test picture class and its streamer

namespace {
// This type is not a TGraphic. The two casts below merely carry its address through the code under
// test, so nothing on the way may call a TGraphic method on it; just the streamer, which casts it
// back, may look inside.
struct TTestPicture {
  std::string data;
};
TGraphic* AsGraphic(TTestPicture* p) { return reinterpret_cast<TGraphic*>(p); }
TTestPicture* AsPicture(TGraphic* g) { return reinterpret_cast<TTestPicture*>(g); }

// Knows pictures whose data begin with "PIC".
struct TTestStreamer : TRVPictureStreamer {
  void SavePicture(TGraphic& g, TStream& s) override { s.WriteString(AsPicture(&g)->data); }
  void LoadPicture(TGraphic& g, TStream& s) override { AsPicture(&g)->data = s.ReadAll(); }
  // Reads the stream to its end and returns nullptr for data it does not know. The new picture
  // belongs to the caller, which is why the tests wrap it in a unique_ptr.
  TGraphic* CreatePicture(TStream& s) override {
    std::string all = s.ReadAll();
    if (all.compare(0, 3, "PIC") != 0) return nullptr;
    return AsGraphic(new TTestPicture{all});
  }
};

// The streamer is set globally by address, so TearDown clears it before the fixture object that
// holds it goes away.
struct PictureStreamerFixture : ::testing::Test {
  TTestStreamer streamer;
  void SetUp() override { RVSetPictureStreamer(&streamer); }
  void TearDown() override { RVSetPictureStreamer(nullptr); }
};
TEST_F(PictureStreamerFixture, PicturesAsHexBinaryAndBlocks) {
  TTestPicture pic{"PIC\x01\x02"};
  EXPECT_EQ(RVFSavePictureToHex(AsGraphic(&pic)), "5049430102");
  EXPECT_EQ(RVFSavePictureToBinary(AsGraphic(&pic)), pic.data);
  EXPECT_EQ(RVFSavePictureToHex(nullptr), "");
  // No picture is written as a block of size 0, four zero bytes, so a block is there even without
  // data.
  EXPECT_EQ(Written([](TStream& s) { RVFSavePictureToStream(s, nullptr); }), std::string(4, '\0'));
  std::string block = Written([&](TStream& s) {
    s.WriteString("head");
    RVFSavePictureToStream(s, AsGraphic(&pic));
    s.WriteString("tail");
  });
  // "PIC" and two more bytes make 5, written low byte first in the four-byte size.
  EXPECT_EQ(block, "head" + std::string("\x05\0\0\0", 4) + pic.data + "tail");

  TTestPicture loaded;
  EXPECT_TRUE(RVFLoadPictureFromHex("5049430102", AsGraphic(&loaded)));
  EXPECT_EQ(loaded.data, pic.data);
  // The call reports false and still changes the picture: 50 and 49 are decoded, and the bad pair
  // leaves a zero byte.
  EXPECT_FALSE(RVFLoadPictureFromHex("5049ZZ", AsGraphic(&loaded)));
  EXPECT_EQ(loaded.data, std::string("PI\0", 3)) << "loaded from what decoded before the bad pair";
  RVFLoadPictureFromBinary("PICz", AsGraphic(&loaded));
  EXPECT_EQ(loaded.data, "PICz");

  TBytesStream in(block);
  in.Seek(4, soBeginning);
  TTestPicture fromBlock;
  RVFLoadPictureFromStream(in, AsGraphic(&fromBlock));
  EXPECT_EQ(fromBlock.data, pic.data);
  // 4 bytes of "head", 4 of size and 5 of data: the reader stops right before "tail". The test
  // streamer reads to the end of what it gets, so it must be handed the picture's bytes alone.
  EXPECT_EQ(in.Position(), 13);

  std::unique_ptr<TTestPicture> created(AsPicture(RVFCreatePictureFromHex("5049430102")));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->data, pic.data);
  // The data decode well here, but the streamer does not recognize them; in the next case the odd
  // number of digits already stops the decoding.
  EXPECT_EQ(RVFCreatePictureFromHex("00"), nullptr);
  EXPECT_EQ(RVFCreatePictureFromHex("504"), nullptr);
  EXPECT_EQ(RVFCreatePictureFromBinary("GIF89a"), nullptr);
  TBytesStream in2(block);
  in2.Seek(4, soBeginning);
  std::unique_ptr<TTestPicture> fromStream(AsPicture(RVFCreatePictureFromStream(in2)));
  ASSERT_TRUE(fromStream);
  EXPECT_EQ(fromStream->data, pic.data);
}

TEST_F(PictureStreamerFixture, BinaryBlockLengthsAreCheckedAgainstTheData) {
  // A size with all bits set, a size of 16 with three bytes behind it, and a size field cut after
  // two bytes. Both the loading and the creating function must throw for each of them.
  for (std::string bad : {std::string("\xff\xff\xff\xff", 4) + "abc", std::string("\x10\0\0\0", 4) + "abc",
                          std::string("\x01\0", 2)}) {
    TBytesStream in(bad);
    TTestPicture p;
    EXPECT_THROW(RVFLoadPictureFromStream(in, AsGraphic(&p)), EReadError);
    TBytesStream in2(bad);
    EXPECT_THROW(RVFCreatePictureFromStream(in2), EReadError);
  }
}

// ---------------------------------------------------------------------------------------------
// Components in RVF lines

class TTestControl : public TComponent {
  RV_DECLARE_CLASS(TTestControl)
  RV_DECLARE_PUBLISHED
 public:
  using TComponent::TComponent;
  UnicodeString Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& v) { FCaption = v; }
  // Keeps the parent and counts the calls, because a call with nullptr would otherwise look the
  // same as no call.
  void SetParentComponent(TComponent* parent) override {
    FParent = parent;
    ++ParentCalls;
  }
  UnicodeString FCaption;
  TComponent* FParent = nullptr;
  int ParentCalls = 0;
};

// A second registered class, used as the sole allowed one when a stream holding a TTestControl has
// to be refused.
class TOtherControl : public TComponent {
  RV_DECLARE_CLASS(TOtherControl)
 public:
  using TComponent::TComponent;
};
}  // namespace

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestControl, TComponent, TComponent*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TOtherControl, TComponent, TComponent*)
RV_PUBLISHED(TTestControl, Prop("Caption", &TTestControl::Caption, &TTestControl::SetCaption))

namespace {
// The constructor of the static object below registers both classes before the tests start, so a
// component can be created from the class name in its stream or from one given by the caller.
struct ControlRegistrar {
  ControlRegistrar() {
    RegisterClass(TTestControl::StaticClass());
    RegisterClass(TOtherControl::StaticClass());
  }
} controlRegistrar;
}  // namespace

TEST(RVFControls, SavedAndLoadedAsHexAndBinary) {
  TTestControl src;
  src.SetName(u"Button1");
  src.FCaption = u"OK";
  std::string hex = RVFSaveControlToHex(&src);
  EXPECT_EQ(hex.substr(0, 8), "54504630");  // "TPF0"
  std::string block = Written([&](TStream& s) { RVFSaveControlToStream(s, &src); });
  ASSERT_GE(block.size(), 4u);
  // Behind the four-byte size the block holds the same bytes as the hex form.
  EXPECT_EQ(RVRawStrToHex(block.substr(4)), hex);
  // Compares the low byte of the size alone, which is enough while the component takes fewer than
  // 256 bytes. The cast to Byte keeps a value above 127 from turning negative.
  EXPECT_EQ(static_cast<size_t>(static_cast<Byte>(block[0])), block.size() - 4);

  TComponent parent;
  // Into nothing: a new component of the stream's class.
  TComponent* c = nullptr;
  // The pointer is null, so the loader creates the component and passes it to the caller, who has
  // to delete it.
  ASSERT_TRUE(RVFLoadControlFromHex(hex, c, u"", nullptr, &parent));
  std::unique_ptr<TComponent> own(c);
  auto* tc = dynamic_cast<TTestControl*>(c);
  ASSERT_TRUE(tc);
  EXPECT_EQ(tc->FCaption, u"OK");
  EXPECT_EQ(tc->FParent, &parent);
  // Into an existing one, from the binary form.
  TTestControl existing;
  TComponent* e = &existing;
  // The binary reader expects the component's data alone, so the size in front is cut off. As the
  // pointer is set, the existing object is filled and the pointer stays as it was.
  ASSERT_TRUE(RVFLoadControlFromBinary(block.substr(4), e, u"", nullptr, nullptr));
  EXPECT_EQ(e, &existing);
  EXPECT_EQ(existing.FCaption, u"OK");
  EXPECT_EQ(existing.ParentCalls, 1) << "the parent goes to the component before reading, also when nil";
  // With a class name.
  TComponent* named = nullptr;
  ASSERT_TRUE(RVFLoadControlFromHex(hex, named, u"TTestControl", nullptr, nullptr));
  std::unique_ptr<TComponent> ownNamed(named);
  EXPECT_EQ(static_cast<TTestControl*>(named)->FCaption, u"OK");
}

TEST(RVFControls, UnreadableStreamsGiveFalseWithoutAnException) {
  TTestControl src;
  src.FCaption = u"x";
  std::string hex = RVFSaveControlToHex(&src);
  // An empty list of allowed classes sets no limit. The truncated row loses two whole bytes, so
  // its hex is still valid and the failure comes from reading the component, unlike the row with
  // an odd number of digits.
  struct Case {
    std::string hex;
    UnicodeString className;
    std::vector<TClass> allowed;
  } cases[] = {
      {hex.substr(0, hex.size() - 1), u"", {}},                          // odd hex
      {hex.substr(0, hex.size() - 4), u"", {}},                          // truncated
      {"5450463000", u"", {}},                                           // no class
      {hex, u"", {TOtherControl::StaticClass()}},                         // not allowed here
      {hex, u"TNoSuchControl", {}},                                      // unknown class name
      {RVRawStrToHex(std::string("TPF0\x0bTUnknownOne\x00\x00\x00", 19)), u"", {}},        // unregistered class
  };
  for (const Case& k : cases) {
    TComponent* c = nullptr;
    // Starts as true so that the false must come from the call. The pointer has to be null
    // afterwards, so a component left half read is not handed out.
    bool ok = true;
    EXPECT_NO_THROW(ok = RVFLoadControlFromHex(k.hex, c, k.className, nullptr, nullptr, k.allowed));
    EXPECT_FALSE(ok);
    EXPECT_EQ(c, nullptr);
  }
  // Hex that does not decode, with a class name: the component made by name stays the caller's.
  TComponent* made = nullptr;
  EXPECT_FALSE(RVFLoadControlFromHex("5", made, u"TTestControl", nullptr, nullptr));
  ASSERT_NE(made, nullptr);
  delete made;
  // An unknown property: false without a handler, true with one that skips it.
  std::string withUnknown = "TPF0" + std::string("\x0cTTestControl\x00\x04Gone\x02\x01\x00\x00", 23);
  TComponent* c = nullptr;
  // TTestControl publishes Caption but no property called Gone. Without a handler this makes the
  // whole load fail, and the component begun is not returned.
  EXPECT_FALSE(RVFLoadControlFromBinary(withUnknown, c, u"", nullptr, nullptr));
  EXPECT_EQ(c, nullptr);
  int reported = 0;
  ASSERT_TRUE(RVFLoadControlFromBinary(withUnknown, c, u"",
                                       [&](TReader&, const UnicodeString&, bool& handled) {
                                         // Setting handled tells the reader to pass over the value
                                         // and go on, so the load succeeds. The count shows that
                                         // the handler is asked once.
                                         ++reported;
                                         handled = true;
                                       },
                                       nullptr));
  delete c;
  EXPECT_EQ(reported, 1);
}

// ---------------------------------------------------------------------------------------------
// Readers of RVF lines and component blocks on random and cut input

TEST(RVFReaders, RandomInputNeverCrashes) {
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(777);
  TTestStyleNames names;
  // Characters that mean something to the readers: digits, minus, quote, space, the bytes 1 and 2
  // that encode line breaks, and the two bytes of a UTF-8 letter, which random choice can tear
  // apart.
  const char alphabet[] = "0123456789-\" aZ\x01\x02\xc3\xa9";
  TTestControl src;
  src.FCaption = u"fuzz";
  std::string block = RVFSaveControlToHex(&src);
  for (int iter = 0; iter < 5000; ++iter) {
    std::string line;
    size_t len = rng() % 24;
    // The subtracted 1 leaves out the literal's terminator, so no zero byte gets into the line and
    // its size is where the cursor has to stop.
    for (size_t i = 0; i < len; ++i) line += alphabet[rng() % (sizeof(alphabet) - 1)];
    const char* p = line.c_str();
    Integer v;
    bool nameUsed;
    UnicodeString s;
    std::string token;
    // The readers take turns. Their results are ignored, as random text may or may not be valid;
    // what counts is that they return and keep the cursor within the line.
    switch (iter % 5) {
      case 0: RVFReadIntegerA(p, v); break;
      case 1: RVFReadStringParam(p, true, 1252, iter % 2, s); break;
      case 2: RVFReadTextStyleRef(names, p, v, nameUsed, true); break;
      case 3: RVFReadToken(p, token); break;
      default: RVFReadQuotedString(p); break;
    }
    // The cursor may reach the terminator but not go past it.
    EXPECT_LE(p, line.c_str() + line.size());
    RVHexToRawStr(line);
    RVHexToUnicode(line);
    // A control block cut and flipped.
    std::string bad = block.substr(0, rng() % (block.size() + 1));
    // Overwrites one digit with a random hex digit, so the block mostly still decodes and the
    // damage reaches the component reader. The cut above may take nothing off or leave nothing at
    // all, hence the check for empty.
    if (!bad.empty()) bad[rng() % bad.size()] = "0123456789ABCDEF"[rng() % 16];
    TComponent* c = nullptr;
    // After a successful load the component belongs to this test and is deleted at once.
    if (RVFLoadControlFromHex(bad, c, u"", nullptr, nullptr)) delete c;
  }
}
