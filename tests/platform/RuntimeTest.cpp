#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <random>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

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

TEST(Strings, WellFormedUtf8) {
  struct {
    const char* bytes;
    bool wellFormed;
  } cases[] = {
      {"", true},
      {"plain ASCII\r\n", true},
      {"Fran\xC3\xA7" "ais M\xE1\xBB\x9F", true},
      {"\xF0\x9F\x98\x80", true},
      {"Fran\xE7" "ais", false},      // the same word in code page 1252
      {"\xC3", false},                // cut short
      {"\xC3(", false},               // not a continuation byte
      {"\xC0\xAF", false},            // overlong
      {"\xED\xA0\x80", false},        // a surrogate
      {"\xF4\x90\x80\x80", false},    // above U+10FFFF
      {"\x80", false},                // a lone continuation byte
  };
  for (auto& c : cases) EXPECT_EQ(IsWellFormedUTF8(c.bytes), c.wellFormed) << c.bytes;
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
      // An exact decimal half rounds away from zero, as the platform writes floats.
      {u"%.1f", {0.25}, u"0.3"},
      {u"%.1f", {-0.25}, u"-0.3"},
      {u"%.0f", {2.5}, u"3"},
      {u"%.2f", {9.995}, u"9.99"},  // 9.995 is stored a little below the half
      {u"%.0f", {99.5}, u"100"},
      {u"%.0n", {999.5}, u"1,000"},
      {u"%.2f", {0.125}, u"0.13"},
      {u"%.3e", {9.875}, u"9.88E+000"},
      {u"%.3e", {9.9990234375}, u"1.00E+001"},
      {u"%.2e", {-0.00125}, u"-1.3E-003"},  // 0.00125 is stored a little above the half
      {u"%.2g", {0.125}, u"0.13"},
      {u"%g", {2.384185791015625e-07}, u"2.38418579101563E-7"},  // 2^-22: a half at 15 digits
      {u"%f", {std::numeric_limits<double>::infinity()}, u"INF"},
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

// Writing beyond the block grows it by half (in 8 KB steps), so that a stream written in small
// pieces is copied a few times rather than once per step; sizes and capacities that are set are
// taken as asked.
TEST(Streams, MemoryStreamWritesGrowTheBlockByHalf) {
  TMemoryStream m;
  const std::string piece(8192, 'p');
  std::vector<Int64> steps;
  for (int i = 0; i < 64; ++i) {
    m.WriteBuffer(piece.data(), 8192);
    if (steps.empty() || steps.back() != m.Capacity() / 8192) steps.push_back(m.Capacity() / 8192);
  }
  EXPECT_EQ(m.Size(), 64 * 8192);
  EXPECT_EQ(steps, (std::vector<Int64>{1, 2, 3, 5, 8, 12, 18, 27, 41, 62, 93}));
  m.SetSize(10);
  EXPECT_EQ(m.Capacity(), 8192);
  m.SetSize(3 * 8192 + 1);
  EXPECT_EQ(m.Capacity(), 4 * 8192);
  m.SetCapacity(5 * 8192 + 1);
  EXPECT_EQ(m.Capacity(), 6 * 8192);
  EXPECT_EQ(m.Size(), 3 * 8192 + 1);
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
  // Positions and sizes no memory can hold are refused, not wrapped around.
  m.SetPosition(INT64_MAX - 1);
  EXPECT_EQ(m.Write("z", 1), 0);
  EXPECT_THROW(m.SetSize(INT64_MAX), EStreamError);
  EXPECT_EQ(m.Size(), 2);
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

namespace {
// Counts its destructions, to see which list frees what.
class TCountedObject : public TObject {
 public:
  explicit TCountedObject(int& freed) : FFreed(freed) {}
  ~TCountedObject() override { ++FFreed; }

 private:
  int& FFreed;
};
}  // namespace

TEST(StringList, MoveKeepsOwnedObjectsAndSortedListsRefuse) {
  int freed = 0;
  {
    TStringList list(true);
    TObject* a = new TCountedObject(freed);
    list.AddObject(u"a", a);
    list.AddObject(u"b", new TCountedObject(freed));
    list.AddObject(u"c", new TCountedObject(freed));
    list.Move(0, 2);
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(list.Text(), u"b\r\nc\r\na\r\n");
    EXPECT_EQ(list.GetObject(2), a);
    EXPECT_THROW(list.Move(0, 3), EStringListError);
    list.SetSorted(true);
    EXPECT_THROW(list.Move(0, 1), EStringListError);
    EXPECT_EQ(list.Text(), u"a\r\nb\r\nc\r\n");
  }
  EXPECT_EQ(freed, 3);
}


TEST(StringList, AppendingToALineGrowsItsStorageByHalfAtMost) {
  // A row of the translator gets its translation appended once: its storage must come out at
  // what it holds (or half again), not doubled, or a big file's rows hold a third more.
  TStringList list;
  const UnicodeString line(40, u'e');
  list.Add(line);
  const size_t before = list.Ref(0).capacity();
  list.AppendTo(0, u"=native text");
  EXPECT_EQ(list.Ref(0), line + u"=native text");
  EXPECT_LE(list.Ref(0).capacity(), std::max<size_t>(52, before + before / 2));
  // Many additions to one line still cost what they add in all.
  for (int i = 0; i < 1000; ++i) list.AppendTo(0, u"=x");
  EXPECT_EQ(list.Ref(0).size(), 52u + 2000u);
  EXPECT_LE(list.Ref(0).capacity(), (52u + 2000u) * 3 / 2 + 1);
  list.SetSorted(true);
  EXPECT_THROW(list.AppendTo(0, u"y"), EStringListError);
}
TEST(StringList, RefusedDuplicateLeavesTheListNotifying) {
  TStringList list;
  list.SetSorted(true);
  list.Duplicates = dupError;
  int changes = 0;
  list.OnChange = [&](TObject*) { ++changes; };
  EXPECT_THROW(list.SetText(u"b\r\na\r\nB\r\n"), EStringListError);
  EXPECT_EQ(list.UpdateCount(), 0);
  changes = 0;
  list.Add(u"c");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list.Text(), u"a\r\nb\r\nc\r\n");
}

TEST(StringList, CommaTextQuotingAndHostileInput) {
  TStringList list;
  list.SetCommaText(u" a, \"b c\" ,\"q\"\"x\",,last,");
  EXPECT_EQ(list.Text(), u"a\r\nb c\r\nq\"x\r\n\r\nlast\r\n\r\n");
  list.SetCommaText(list.CommaText());
  EXPECT_EQ(list.Text(), u"a\r\nb c\r\nq\"x\r\n\r\nlast\r\n\r\n");
  // A NUL ends the text instead of stalling the reader.
  list.SetCommaText(UnicodeString(u"x,y\0z,w", 7));
  EXPECT_EQ(list.Text(), u"x\r\ny\r\n");
}

TEST(Runtime, AnswersAsWindowsGivesThem) {
  auto comma = [](std::initializer_list<const char16_t*> items) {
    TStringList list;
    for (const char16_t* s : items) list.Add(s);
    return list.CommaText();
  };
  struct Row {
    const char* what;
    UnicodeString got;
    const char16_t* windows;
  } rows[] = {
      {"star width", Format(u"%*d", {5, 42}), u"   42"},
      {"star width and precision", Format(u"%*.*f", {8, 1, 2.25}), u"     2.3"},
      {"star width, left-aligned", Format(u"%-*d|", {4, 7}), u"7   |"},
      {"star precision of a string", Format(u"%.*s", {2, u"abc"}), u"ab"},
      {"star then an index", Format(u"%*d %0:d", {3, 9}), u"  9 3"},
      {"empty item between commas", comma({u"a", u"", u"b"}), u"a,,b"},
      {"empty items at both ends", comma({u"", u"a", u""}), u",a,"},
      {"two empty items", comma({u"", u""}), u","},
      {"one empty item", comma({u""}), u"\"\""},
      {"quoted items", comma({u"a b", u"q\"x"}), u"\"a b\",\"q\"\"x\""},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.windows) << r.what;
}

TEST(StringList, LinesDecodedOneAtATimeAreThoseOfTheWholeText) {
  // Random bytes (bad UTF-8, lone CR and LF, odd UTF-16 lengths, lead bytes before a break) with
  // every mark and forced encoding: the lines handed over one by one are the lines of the text
  // decoded whole.
  std::mt19937 rng(4242);
  const char alphabet[] = "ab\r\n\xC3\xA9\x81\x40\xE3\x81\xFF\xFE\xEF\xBB\xBF\x00";
  TEncoding* forced[] = {nullptr, TEncoding::UTF8(), TEncoding::GetEncoding(1252), TEncoding::GetEncoding(932),
                         TEncoding::Unicode()};
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) bytes += alphabet[rng() % (sizeof alphabet - 1)];
    for (TEncoding* enc : forced) {
      std::vector<UnicodeString> lines;
      TEncoding* used = ForEachTextLine(bytes, enc, [&](UnicodeString& l) { lines.push_back(l); });
      size_t bom = 0;
      TEncoding* detected = TEncoding::DetectBOM(bytes, bom);
      ASSERT_EQ(used, detected ? detected : (enc ? enc : TEncoding::Default()));
      TStringList whole;
      whole.SetText(used->GetString(bytes.substr(bom)));
      ASSERT_EQ(static_cast<Integer>(lines.size()), whole.Count()) << round;
      for (Integer i = 0; i < whole.Count(); ++i) EXPECT_EQ(lines[static_cast<size_t>(i)], whole.Ref(i)) << round;
    }
  }
}

TEST(Files, ReadsWholeFilesWhateverSizeTheyReport) {
  // A file of the kernel reports no size and is read to its end; a big file comes back whole.
  EXPECT_NE(ReadFileBytes(u"/proc/self/status").find("Pid:"), std::string::npos);
  const std::string dir = ::testing::TempDir() + "rt_read_" + std::to_string(::getpid());
  ASSERT_TRUE(ForceDirectories(UTF8ToUnicode(dir)));
  std::string big(3 * 65536 + 17, 'b');
  big[70000] = 'x';
  WriteFileAtomically(UTF8ToUnicode(dir + "/big"), big);
  EXPECT_EQ(ReadFileBytes(UTF8ToUnicode(dir + "/big")), big);
  WriteFileAtomically(UTF8ToUnicode(dir + "/empty"), "");
  EXPECT_EQ(ReadFileBytes(UTF8ToUnicode(dir + "/empty")), "");
  std::filesystem::remove_all(dir);
}

TEST(FileNames, RootsKeepTheirDelimiter) {
  struct {
    const char16_t* name;
    const char16_t* dir;
  } cases[] = {{u"/a.txt", u"/"}, {u"C:\\a.txt", u"C:\\"}, {u"c:/Lang/a.lang", u"c:/Lang"},
               {u"dir/sub/", u"dir/sub"}, {u"a.txt", u""}, {u"1:\\a", u"1:"}};
  for (auto& c : cases) EXPECT_EQ(ExtractFileDir(c.name), c.dir) << UnicodeToUTF8(c.name);
}

TEST(Files, AtomicWriteGoesThroughLinksAndKeepsPermissions) {
  std::string dir = ::testing::TempDir() + "rt_atomic_" + std::to_string(::getpid());
  ASSERT_TRUE(ForceDirectories(UTF8ToUnicode(dir)));
  UnicodeString real = UTF8ToUnicode(dir + "/real.txt"), link = UTF8ToUnicode(dir + "/link.txt");
  WriteFileAtomically(real, "old");
  ASSERT_EQ(::chmod(SysFileName(real).c_str(), 0600), 0);
  ASSERT_EQ(::symlink("real.txt", SysFileName(link).c_str()), 0);  // relative to its folder
  WriteFileAtomically(link, "new");
  struct stat st;
  ASSERT_EQ(::lstat(SysFileName(link).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));  // still a link
  EXPECT_EQ(ReadFileBytes(real), "new");
  ASSERT_EQ(::stat(SysFileName(real).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A link that leads back to itself is refused, and stays a link.
  UnicodeString loop = UTF8ToUnicode(dir + "/loop");
  ASSERT_EQ(::symlink("loop", SysFileName(loop).c_str()), 0);
  EXPECT_THROW(WriteFileAtomically(loop, "x"), EFCreateError);
  ASSERT_EQ(::lstat(SysFileName(loop).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // New files get what the user's mask allows, whichever way they are made.
  mode_t oldMask = ::umask(002);
  WriteFileAtomically(UTF8ToUnicode(dir + "/fresh1"), "a");
  { TFileStream f(UTF8ToUnicode(dir + "/fresh2"), fmCreate); }
  ::umask(oldMask);
  for (const char* name : {"/fresh1", "/fresh2"}) {
    ASSERT_EQ(::stat((dir + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u) << name;
  }
  // DeleteFile takes files only, and a link itself rather than what it leads to.
  EXPECT_TRUE(DeleteFile(link));
  EXPECT_TRUE(FileExists(real));
  ASSERT_TRUE(ForceDirectories(UTF8ToUnicode(dir + "/empty")));
  EXPECT_FALSE(DeleteFile(UTF8ToUnicode(dir + "/empty")));
  EXPECT_TRUE(DirectoryExists(UTF8ToUnicode(dir + "/empty")));
  std::filesystem::remove_all(dir);
}

TEST(Lists, SortsSurviveInconsistentComparisons) {
  // A comparison that is no order (here: "less" whatever the pair) must not take a sort out of
  // its list; every item is still there once afterwards.
  TList list;
  std::vector<int> values(200);
  for (int i = 0; i < 200; ++i) list.Add(&values[static_cast<size_t>(i)]);
  list.Sort([](void*, void*) { return -1; });
  std::set<void*> seen;
  for (Integer i = 0; i < list.Count(); ++i) seen.insert(list[i]);
  EXPECT_EQ(seen.size(), 200u);
  TStringList strings;
  for (int i = 0; i < 200; ++i) strings.Add(IntToStr(i));
  strings.CustomSort([](TStringList&, Integer, Integer) { return -1; });
  std::set<UnicodeString> lines;
  for (Integer i = 0; i < strings.Count(); ++i) lines.insert(strings[i]);
  EXPECT_EQ(lines.size(), 200u);
  // A consistent comparison still sorts, ties in their old order.
  strings.SetText(u"b=1\r\na=2\r\nb=3\r\na=4\r\n");
  strings.CustomSort([](TStringList& l, Integer a, Integer b) { return CompareText(l.Names(a), l.Names(b)); });
  EXPECT_EQ(strings.Text(), u"a=2\r\na=4\r\nb=1\r\nb=3\r\n");
}
