#include <gtest/gtest.h>

#include "Classes.h"
#include "CodePage.h"
#include "SysUtils.h"

TEST(Rounding, RoundIsHalfToEvenAndMulDivHalfAwayFromZero) {
  struct {
    long double v;
    Int64 r;
  } rounds[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {-2.5L, -2}, {2.4999L, 2}, {-7.6L, -8}};
  for (auto& c : rounds) EXPECT_EQ(Round(c.v), c.r) << static_cast<double>(c.v);
  EXPECT_EQ(MulDiv(1, 1, 2), 1);
  EXPECT_EQ(MulDiv(-1, 1, 2), -1);
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(7, 96, 1440), 0);
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
  EXPECT_EQ(MulDiv(INT32_MAX, 2, 1), -1);  // overflow
  EXPECT_EQ(MulDiv(100000, 100000, 100000), 100000);  // 64-bit intermediate
  EXPECT_EQ(Trunc(-2.7L), -2);
}

TEST(Strings, OneBasedHelpers) {
  UnicodeString s = u"Hello, world";
  EXPECT_EQ(Copy(s, 1, 5), u"Hello");
  EXPECT_EQ(Copy(s, 8, 100), u"world");
  EXPECT_EQ(Copy(s, 0, 2), u"He");
  EXPECT_EQ(Copy(s, 50, 2), u"");
  EXPECT_EQ(Pos(u"o", s), 5);
  EXPECT_EQ(Pos(u"o", s, 6), 9);
  EXPECT_EQ(Pos(u"xyz", s), 0);
  UnicodeString t = s;
  Delete(t, 6, 7);
  EXPECT_EQ(t, u"Hello");
  Insert(u"!", t, 6);
  EXPECT_EQ(t, u"Hello!");
  EXPECT_EQ(Trim(UnicodeString(u"\t a b \r\n")), u"a b");
  EXPECT_EQ(UpperCase(UnicodeString(u"abcé")), u"ABCé");
  EXPECT_EQ(AnsiUpperCase(u"abcé"), u"ABCÉ");
  EXPECT_TRUE(SameText(u"Caption", u"cAPTION"));
  EXPECT_LT(AnsiCompareText(u"apple", u"Banana"), 0);
}

TEST(Strings, Utf8RoundTripAndInvalidInput) {
  UnicodeString s = u"A\u00E9\u20AC\U0001F600";
  EXPECT_EQ(UTF8ToUnicode(UnicodeToUTF8(s)), s);
  EXPECT_EQ(UnicodeToUTF8(UnicodeString(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
  EXPECT_EQ(UTF8ToUnicode("a\xC3"), u"a\uFFFD");                                 // truncated
  EXPECT_EQ(UTF8ToUnicode("\xC0\x80"), u"\uFFFD");                                // overlong
}

TEST(Numbers, StrToIntAndErrors) {
  EXPECT_EQ(StrToInt(u"-42"), -42);
  EXPECT_EQ(StrToInt(u"$FF"), 255);
  EXPECT_EQ(StrToInt(u"0x10"), 16);
  EXPECT_EQ(StrToIntDef(u"x", 7), 7);
  EXPECT_EQ(StrToIntDef(u"2147483648", 7), 7);
  EXPECT_EQ(StrToIntDef(u"", 7), 7);
  try {
    StrToInt(u"12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'12a' is not a valid integer value");
  }
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
}

TEST(Format, PlatformRules) {
  struct {
    const char16_t* fmt;
    std::vector<TVarRec> args;
    const char16_t* expected;
  } cases[] = {
      {u"File %s not found", {u"a.eng"}, u"File a.eng not found"},
      {u"%d%%", {5}, u"5%"},
      {u"%.2d", {5}, u"05"},
      {u"%.3d", {-5}, u"-005"},
      {u"%x", {255}, u"FF"},
      {u"%x", {-1}, u"FFFFFFFF"},
      {u"%u", {-1}, u"4294967295"},
      {u"%f", {1.5}, u"1.50"},
      {u"%.1f", {0.25}, u"0.2"},
      {u"%5d|%-5d|", {1, 2}, u"    1|2    |"},
      {u"%1:s %0:s", {u"a", u"b"}, u"b a"},
      {u"%s,%d,%s,%d", {u"Arial", 10, u"x", 2}, u"Arial,10,x,2"},
      {u"%e", {1500.0}, u"1.50000000000000E+003"},
      {u"%n", {1234567.891}, u"1,234,567.89"},
      {u"%.3s", {u"abcdef"}, u"abc"},
      // Bad formats from files never throw: what cannot be formatted stays as written.
      {u"%d", {u"text"}, u"%d"},
      {u"%s %s", {u"one"}, u"one %s"},
      {u"100%", {}, u"100%"},
      {u"%z", {1}, u"%z"},
  };
  for (auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.expected) << UnicodeToUTF8(c.fmt);
}

TEST(FileNames, BothDelimitersAndExtensions) {
  EXPECT_EQ(ExtractFileName(u"C:\\Lang\\French.lang"), u"French.lang");
  EXPECT_EQ(ExtractFileName(u"/tmp/a.b/c"), u"c");
  EXPECT_EQ(ExtractFileExt(u"/tmp/a.b/c"), u"");
  EXPECT_EQ(ExtractFileExt(u"English.eng"), u".eng");
  EXPECT_EQ(ChangeFileExt(u"dir/English.vie", u".eng"), u"dir/English.eng");
  EXPECT_EQ(ExtractFilePath(u"dir\\x.txt"), u"dir\\");
  EXPECT_TRUE(MatchesMask(u"French.LANG", u"*.lang"));
  EXPECT_FALSE(MatchesMask(u"French.lang.bak", u"*.lang"));
  EXPECT_TRUE(MatchesMask(u"a", u"?"));
}

TEST(StringList, ReadsEveryEncodingAndWritesUtf8WithMarkAndFinalBreak) {
  // "é" and "€" in each encoding, with mixed line ends.
  const std::string utf8 = "\xEF\xBB\xBF" "caf\xC3\xA9\r\n\xE2\x82\xAC 5\nlast\rend";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (char16_t c : UnicodeString(u"caf\u00E9\r\n\u20AC 5\nlast\rend")) {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8);
    be += static_cast<char>(c & 0xFF);
  }
  const std::string ansi = "caf\xE9\r\n\x80 5\nlast\rend";
  const std::string* all[] = {&utf8, &le, &be, &ansi};
  for (const std::string* bytes : all) {
    TStringList list;
    list.LoadFromBytes(*bytes);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], u"caf\u00E9");
    EXPECT_EQ(list[1], u"\u20AC 5");
    EXPECT_EQ(list[3], u"end");
    EXPECT_EQ(list.SaveToBytes(TEncoding::UTF8()),
              "\xEF\xBB\xBF" "caf\xC3\xA9\r\n\xE2\x82\xAC 5\r\nlast\r\nend\r\n");
  }
}

TEST(StringList, SortedFindNamesAndCustomSort) {
  TStringList list;
  list.SetText(u"b=2\r\nA=1\r\nc=3\r\n");
  EXPECT_EQ(list.Values(u"a"), u"1");
  EXPECT_EQ(list.IndexOfName(u"C"), 2);
  for (Integer i = 0; i < list.Count(); ++i) list.SetInt(i, i + 1);
  list.CustomSort([](TStringList& l, Integer a, Integer b) { return CompareText(l[a], l[b]); });
  EXPECT_EQ(list[0], u"A=1");
  EXPECT_EQ(list.GetInt(0), 2);  // attached data moves with its line
  list.SetSorted(true);
  Integer index;
  EXPECT_TRUE(list.Find(u"C=3", index));
  EXPECT_EQ(index, 2);
  EXPECT_THROW(list.Insert(0, u"x"), EStringListError);
  EXPECT_THROW(list.Get(3), EStringListError);
  try {
    list.Get(-1);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (-1)");
  }
}

TEST(Streams, MemoryStreamEdgesAndFileErrors) {
  TMemoryStream m;
  EXPECT_EQ(m.Write("abc", 3), 3);
  EXPECT_EQ(m.Capacity(), 8192);
  m.SetPosition(1);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  EXPECT_EQ(m.Read(buf, 8), 0);
  m.SetPosition(10);
  EXPECT_EQ(m.Write("z", 1), 1);  // writing past the end grows the stream
  EXPECT_EQ(m.Size(), 11);
  m.SetSize(2);
  EXPECT_EQ(m.Position(), 2);
  m.SetPosition(0);
  EXPECT_THROW(m.ReadBuffer(buf, 3), EReadError);
  try {
    TFileStream f(u"/nonexistent/dir/file.txt", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find(u"Cannot open file \""), UnicodeString::npos);
  }
}

TEST(CodePages, WindowsMappingOfUndefinedBytes) {
  EXPECT_EQ(CodePageToUnicode("\x80\x81\x8D\x8F\x90\x9D", 1252), u"\u20AC\u0081\u008D\u008F\u0090\u009D");
  bool usedDefault = false;
  EXPECT_EQ(UnicodeToCodePage(u"\u20AC\u4E00", 1252, &usedDefault), "\x80?");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(CodePageToUnicode("\x82\xA0", 932), u"\u3042");
}

TEST(Classes, RegistryCreatesByName) {
  RegisterClass(TStringList::StaticClass());
  TClass c = GetClass(u"tstringlist");
  ASSERT_NE(c, nullptr);
  std::unique_ptr<TObject> obj(c->Create());
  EXPECT_TRUE(obj->Is<TStrings>());
  EXPECT_EQ(obj->ClassName(), u"TStringList");
  EXPECT_EQ(GetClass(u"TNoSuchClass"), nullptr);
  EXPECT_THROW(FindClass(u"TNoSuchClass"), EClassNotFound);
}
