#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "Classes.h"
#include "GrowthCheck.h"
#include "IniFiles.h"
#include "Registry.h"
#include "SysUtils.h"

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ini-test-XXXXXX";
    FDir = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  UnicodeString Path(const char* name) const { return UTF8ToUnicode(FDir + "/" + name); }
  void WriteBytes(const UnicodeString& file, const std::string& bytes) { WriteFileAtomically(file, bytes); }
  std::string FDir;
};

const std::string kSample =
    "; settings of the program\r\n"
    "\r\n"
    "[Main]\r\n"
    "Name=First\r\n"
    "  spaced  =  keeps its blanks  \r\n"
    "; a comment inside\r\n"
    "name=second, never read\r\n"
    "not a key line\r\n"
    "\r\n"
    "; about the next section\r\n"
    "[Other]\r\n"
    "Count=0x1F\r\n"
    "Flag=yes\r\n"
    "[MAIN]\r\n"
    "Hidden=the first section of a name wins\r\n";

}  // namespace

TEST_F(IniFileTest, ReadsByTheRulesOfTheFormat) {
  UnicodeString file = Path("a.ini");
  WriteBytes(file, kSample);
  TIniFile ini(file);
  struct {
    const char16_t *section, *key, *value;
  } cases[] = {
      {u"Main", u"Name", u"First"},                    // first key of a name wins
      {u"main", u"NAME", u"First"},                    // names without regard to case
      {u"Main", u"spaced", u"  keeps its blanks  "},   // the value as it stands after "="
      {u"Main", u"Hidden", u"(default)"},              // the repeated section is not read
      {u"Main", u"not a key line", u"(default)"},
      {u"Other", u"Count", u"0x1F"},
      {u"Nowhere", u"Name", u"(default)"},
  };
  for (auto& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.key, u"(default)"), c.value) << UnicodeToUTF8(c.key);
  EXPECT_EQ(ini.ReadInteger(u"Other", u"Count", 0), 31);
  EXPECT_EQ(ini.ReadInteger(u"Other", u"Flag", 7), 7);  // not a number: the default
  EXPECT_TRUE(ini.ReadBool(u"Other", u"Flag", true));  // not a number: the default
  EXPECT_TRUE(ini.SectionExists(u"OTHER"));
  EXPECT_FALSE(ini.SectionExists(u"Nowhere"));
  EXPECT_TRUE(ini.ValueExists(u"main", u"SPACED"));

  TStringList list;
  ini.ReadSections(&list);
  EXPECT_EQ(list.Text(), u"Main\r\nOther\r\n");
  ini.ReadSection(u"Main", &list);
  EXPECT_EQ(list.Text(), u"Name\r\nspaced\r\n");
  ini.ReadSectionValues(u"Main", &list);
  EXPECT_EQ(list.Text(), u"Name=First\r\nspaced=  keeps its blanks  \r\n");
}

TEST_F(IniFileTest, WritingKeepsEveryOtherLineByteForByte) {
  UnicodeString file = Path("b.ini");
  WriteBytes(file, kSample);
  {
    TIniFile ini(file);
    ini.WriteString(u"main", u"NAME", u"changed");  // replaced in place, its own spelling kept
    ini.WriteString(u"Main", u"Added", u"new");      // after the last key of the section
    ini.WriteInteger(u"Third", u"N", -5);            // a new section at the end
    ini.WriteString(u"Other", u"Count", u"0x1F");    // the same value: the file is not touched
  }
  std::string expected =
      "; settings of the program\r\n"
      "\r\n"
      "[Main]\r\n"
      "Name=changed\r\n"
      "  spaced  =  keeps its blanks  \r\n"
      "; a comment inside\r\n"
      "name=second, never read\r\n"
      "Added=new\r\n"
      "not a key line\r\n"
      "\r\n"
      "; about the next section\r\n"
      "[Other]\r\n"
      "Count=0x1F\r\n"
      "Flag=yes\r\n"
      "[MAIN]\r\n"
      "Hidden=the first section of a name wins\r\n"
      "\r\n"
      "[Third]\r\n"
      "N=-5\r\n";
  EXPECT_EQ(ReadFileBytes(file), expected);

  // Read back, every key and value is what was written, and a further round changes nothing.
  TMemIniFile mem(file);
  EXPECT_EQ(mem.ReadString(u"Main", u"spaced", u""), u"  keeps its blanks  ");
  EXPECT_EQ(mem.ReadInteger(u"Third", u"N", 0), -5);
  EXPECT_EQ(mem.GetBytes(), expected);
}

TEST_F(IniFileTest, EraseAndDeleteRemoveWholeLinesOnly) {
  UnicodeString file = Path("c.ini");
  WriteBytes(file, kSample);
  TIniFile ini(file);
  ini.DeleteKey(u"Main", u"name");  // the first "name" goes; the repeated one becomes visible
  EXPECT_EQ(ini.ReadString(u"Main", u"Name", u""), u"second, never read");
  ini.EraseSection(u"main");  // both sections of the name
  ini.WriteString(u"Other", u"Z", u"1");
  EXPECT_EQ(ReadFileBytes(file),
            "; settings of the program\r\n"
            "\r\n"
            "[Other]\r\n"
            "Count=0x1F\r\n"
            "Flag=yes\r\n"
            "Z=1\r\n");
  EXPECT_FALSE(ini.SectionExists(u"Main"));
}

TEST_F(IniFileTest, EncodingsAreReadAndKept) {
  struct {
    const char* name;
    std::string bytes;      // "[S]" CR LF "K=" e-acute
    std::string rewritten;  // after writing K2=x
  } cases[] = {
      {"utf8", "[S]\r\nK=\xC3\xA9\r\n", "[S]\r\nK=\xC3\xA9\r\nK2=x\r\n"},
      {"utf8 bom", "\xEF\xBB\xBF[S]\r\nK=\xC3\xA9\r\n", "\xEF\xBB\xBF[S]\r\nK=\xC3\xA9\r\nK2=x\r\n"},
      {"ansi", "[S]\nK=\xE9", "[S]\r\nK=\xE9\r\nK2=x\r\n"},
      {"utf16 bom", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0\xE9\0", 18),
       std::string("\xFF\xFE[\0S\0]\0\r\0\n\0K\0=\0\xE9\0\r\0\n\0K\0" "2\0=\0x\0\r\0\n\0", 34)},
  };
  for (auto& c : cases) {
    UnicodeString file = Path(c.name);
    WriteBytes(file, c.bytes);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString(u"S", u"K", u""), u"\u00E9") << c.name;
    ini.WriteString(u"S", u"K2", u"x");
    EXPECT_EQ(ReadFileBytes(file), c.rewritten) << c.name;
  }
  // An 8-bit file that must hold a character its code page lacks becomes UTF-8 with its mark.
  UnicodeString file = Path("ansi2");
  WriteBytes(file, "[S]\r\nK=\xE9\r\n");
  TIniFile ini(file);
  ini.WriteString(u"S", u"K", u"\u0416");
  EXPECT_EQ(ReadFileBytes(file), "\xEF\xBB\xBF[S]\r\nK=\xD0\x96\r\n");
  EXPECT_EQ(TIniFile(file).ReadString(u"S", u"K", u""), u"\u0416");
  // A new file is UTF-8 without a mark: a pair of surrogates is one character, ASCII lines stay
  // as they are.
  TMemIniFile mem(u"");
  mem.WriteString(u"S", u"A", u"plain");
  mem.WriteString(u"S", u"B", u"\U0001F600|\u00E9");
  EXPECT_EQ(mem.GetBytes(), "[S]\r\nA=plain\r\nB=\xF0\x9F\x98\x80|\xC3\xA9\r\n");
}

TEST_F(IniFileTest, FileObjectWritesAtOnceAndSeesOtherWriters) {
  UnicodeString file = Path("d.ini");
  TIniFile a(file);
  TIniFile b(file);
  EXPECT_FALSE(FileExists(file));
  a.WriteString(u"S", u"K", u"1");
  EXPECT_EQ(ReadFileBytes(file), "[S]\r\nK=1\r\n");
  EXPECT_EQ(b.ReadString(u"S", u"K", u""), u"1");
  b.WriteBool(u"S", u"B", true);
  EXPECT_TRUE(a.ReadBool(u"S", u"B", false));
  EXPECT_EQ(ReadFileBytes(file), "[S]\r\nK=1\r\nB=1\r\n");
}

TEST_F(IniFileTest, FileThatCannotBeReadIsNeverWrittenOver) {
  // This file exists but answers every read with an I/O error.
  TIniFile ini(u"/proc/self/mem");
  EXPECT_EQ(ini.ReadString(u"S", u"K", u"default"), u"default");
  EXPECT_THROW(ini.WriteString(u"S", u"K", u"1"), EIniFileException);
  EXPECT_EQ(ini.ReadString(u"S", u"K", u"default"), u"default");  // the refused change is not kept
}

TEST_F(IniFileTest, MemoryObjectWritesOnlyOnUpdate) {
  UnicodeString file = Path("e.ini");
  TMemIniFile mem(file);
  mem.WriteString(u"S", u"K", u"v");
  EXPECT_FALSE(FileExists(file));
  mem.UpdateFile();
  EXPECT_EQ(ReadFileBytes(file), "[S]\r\nK=v\r\n");

  TStringList lines;
  lines.SetText(u"; c\r\n[A]\r\nx=1\r\n");
  mem.SetStrings(&lines);
  EXPECT_EQ(mem.ReadString(u"a", u"X", u""), u"1");
  TStringList back;
  mem.GetStrings(&back);
  EXPECT_EQ(back.Text(), u"; c\r\n[A]\r\nx=1\r\n");
}

TEST_F(IniFileTest, RefusesWhatWouldNotReadBack) {
  TMemIniFile mem(u"");
  for (const char16_t* key : {u"a=b", u"", u"  ", u";x", u"[x]", u"a\nb"})
    EXPECT_THROW(mem.WriteString(u"S", key, u"v"), EIniFileException);
  EXPECT_THROW(mem.WriteString(u"S", u"K", u"one\r\n[Other]\r\nK=two"), EIniFileException);
  EXPECT_THROW(mem.WriteString(u"S\r\n", u"K", u"v"), EIniFileException);
  // A lone surrogate would come back as U+FFFD: refused in a key, a section and a value alike.
  const UnicodeString lone(1, u'\xD800'), loneLow = UnicodeString(u"x") + u'\xDC00';
  EXPECT_THROW(mem.WriteString(u"S", u"K" + lone, u"v"), EIniFileException);
  EXPECT_THROW(mem.WriteString(loneLow, u"K", u"v"), EIniFileException);
  EXPECT_THROW(mem.WriteString(u"S", u"K", u"a" + lone + u"b"), EIniFileException);
  EXPECT_THROW(mem.WriteString(u"S", u"K", loneLow), EIniFileException);
  EXPECT_EQ(mem.GetBytes(), "");
  // A section name is found trimmed, as a header read from a file is.
  mem.WriteString(u" Spaced ", u"K", u"1");
  mem.WriteString(u"Spaced", u"K2", u"2");
  EXPECT_EQ(mem.ReadString(u" Spaced ", u"K2", u""), u"2");
  EXPECT_EQ(mem.GetBytes(), "[Spaced]\r\nK=1\r\nK2=2\r\n");
  mem.Clear();
  // A file in a folder that does not exist cannot be written.
  TIniFile ini(Path("missing/f.ini"));
  EXPECT_THROW(ini.WriteString(u"S", u"K", u"v"), EIniFileException);
  // The failed change is not kept: reads show what the file holds.
  EXPECT_EQ(ini.ReadString(u"S", u"K", u"default"), u"default");
  EXPECT_FALSE(ini.ValueExists(u"S", u"K"));
}

TEST_F(IniFileTest, RegistryKeysLiveInOneFileOfTheUser) {
  std::string old = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
  EXPECT_EQ(RegistryCurrentUserFileName(), UTF8ToUnicode(FDir + "/ZVTranslator/registry.ini"));
  {
    TRegistryIniFile reg(u"Software\\Maker\\App");
    reg.WriteString(u"RVStyle", u"Units", u"1");
    reg.WriteInteger(u"RVStyle\\Sub", u"N", 2);
    reg.WriteString(u"Other", u"K", u"v");
    EXPECT_EQ(reg.ReadInteger(u"rvstyle", u"UNITS", 0), 1);
    TStringList sections;
    reg.ReadSections(&sections);
    EXPECT_EQ(sections.Text(), u"RVStyle\r\nOther\r\n");
  }
  TRegistryIniFile again(u"/Software/Maker/App/");  // a later run finds the same keys
  EXPECT_EQ(again.ReadString(u"RVStyle", u"Units", u""), u"1");
  again.EraseSection(u"RVStyle");  // with its subkeys
  EXPECT_EQ(ReadFileBytes(RegistryCurrentUserFileName()), "[Software\\Maker\\App\\Other]\r\nK=v\r\n");
  // The root of the user's keys cannot be erased: that would take every program's keys.
  TRegistryIniFile root(u"");
  root.EraseSection(u"");
  root.EraseSection(u"\\");
  EXPECT_EQ(root.ReadString(u"Software\\Maker\\App\\Other", u"K", u""), u"v");
  if (old.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", old.c_str(), 1);
}

TEST(IniDocument, AnyBytesReadWithoutHarmAndWriteBackStably) {
  std::mt19937 rng(12345);
  const char alphabet[] = "[]=;# \r\nabAB\xC3\xA9\xFF\xFE\x00";
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) bytes += alphabet[rng() % (sizeof alphabet - 1)];
    TMemIniFile ini(u"");
    ini.SetBytes(bytes);
    TStringList sections, keys;
    ini.ReadSections(&sections);
    for (Integer i = 0; i < sections.Count(); ++i) ini.ReadSectionValues(sections.Get(i), &keys);
    std::string once = ini.GetBytes();
    TMemIniFile again(u"");
    again.SetBytes(once);
    EXPECT_EQ(again.GetBytes(), once) << round;
  }
}

TEST(IniDocument, RandomEditsAgreeWithASimpleModel) {
  std::mt19937 rng(777);
  const char16_t* sections[] = {u"A", u"b", u"Long Section"};
  const char16_t* keys[] = {u"k", u"K2", u"name", u"x y"};
  auto fold = [](UnicodeString s) { return UpperCase(s); };
  for (int round = 0; round < 50; ++round) {
    TMemIniFile ini(u"");
    std::map<std::pair<UnicodeString, UnicodeString>, UnicodeString> model;
    for (int step = 0; step < 60; ++step) {
      UnicodeString sec = sections[rng() % 3], key = keys[rng() % 4];
      if (rng() % 2) sec = LowerCase(sec);  // names without regard to case
      int op = static_cast<int>(rng() % 10);
      if (op < 6) {
        UnicodeString value = IntToStr(static_cast<Int64>(rng() % 1000)) + (rng() % 2 ? u" = x" : u"");
        ini.WriteString(sec, key, value);
        model[{fold(sec), fold(key)}] = value;
      } else if (op < 9) {
        ini.DeleteKey(sec, key);
        model.erase({fold(sec), fold(key)});
      } else {
        ini.EraseSection(sec);
        std::erase_if(model, [&](const auto& kv) { return kv.first.first == fold(sec); });
      }
    }
    TMemIniFile reread(u"");
    reread.SetBytes(ini.GetBytes());
    for (const char16_t* sec : sections)
      for (const char16_t* key : keys) {
        auto it = model.find({fold(sec), fold(key)});
        UnicodeString expected = it == model.end() ? u"<none>" : it->second;
        EXPECT_EQ(ini.ReadString(sec, key, u"<none>"), expected) << round;
        EXPECT_EQ(reread.ReadString(sec, key, u"<none>"), expected) << round;
      }
  }
}

TEST(IniDocument, EditsOfSectionsAsReadAgreeWithASimpleModel) {
  // Files of sections of 0 to 12 keys (small ones are read differently from big ones), with
  // repeated keys and sections, comments and blank lines; then random edits. The model keeps,
  // for the first section of each name, every value of each key in file order: reading gives
  // the first, writing replaces it, deleting lets the next one come forward.
  std::mt19937 rng(4242);
  const char* sectionNames[] = {"A", "b", "C d"};
  auto fold = [](const std::string& s) { return UnicodeToUTF8(UpperCase(UTF8ToUnicode(s))); };
  for (int round = 0; round < 60; ++round) {
    using TModel = std::map<std::string, std::map<std::string, std::vector<std::string>>>;
    TModel model;
    std::string text = round % 2 ? "; head\r\n\r\n" : "";
    for (int s = 0; s < 6; ++s) {
      const std::string sec = sectionNames[rng() % 3];
      const bool first = !model.contains(fold(sec));
      auto& keys = model[fold(sec)];
      text += (rng() % 2 ? "[" : " [ ") + (rng() % 2 ? sec : fold(sec)) + "]\r\n";
      const int count = static_cast<int>(rng() % 13);
      for (int k = 0; k < count; ++k) {
        const std::string key = "k" + std::to_string(rng() % 10), value = std::to_string(rng() % 1000);
        text += (rng() % 2 ? key : fold(key)) + "=" + value + "\r\n";
        if (first) keys[fold(key)].push_back(value);
        if (rng() % 4 == 0) text += rng() % 2 ? "; note\r\n" : "\r\n";
      }
    }
    TMemIniFile ini(u"");
    ini.SetBytes(text);
    for (int step = 0; step < 40; ++step) {
      const std::string sec = sectionNames[rng() % 3], key = "K" + std::to_string(rng() % 12);
      const int op = static_cast<int>(rng() % 10);
      if (op < 5) {
        const std::string value = "v" + std::to_string(step);
        ini.WriteString(UTF8ToUnicode(sec), UTF8ToUnicode(key), UTF8ToUnicode(value));
        auto& values = model[fold(sec)][key];
        if (values.empty())
          values.push_back(value);
        else
          values.front() = value;
      } else if (op < 9) {
        ini.DeleteKey(UTF8ToUnicode(sec), UTF8ToUnicode(key));
        if (auto s = model.find(fold(sec)); s != model.end())
          if (auto k = s->second.find(key); k != s->second.end() && !k->second.empty())
            k->second.erase(k->second.begin());
      } else {
        ini.EraseSection(UTF8ToUnicode(sec));
        model.erase(fold(sec));
      }
    }
    TMemIniFile reread(u"");
    reread.SetBytes(ini.GetBytes());
    for (const char* sec : sectionNames) {
      const auto s = model.find(fold(sec));
      std::vector<std::string> expected;
      if (s != model.end())
        for (const auto& [key, values] : s->second)
          if (!values.empty()) expected.push_back(key);
      for (TMemIniFile* file : {&ini, &reread}) {
        TStringList names;
        file->ReadSection(UTF8ToUnicode(sec), &names);
        std::vector<std::string> got;
        for (Integer i = 0; i < names.Count(); ++i) got.push_back(fold(UnicodeToUTF8(names.Get(i))));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << round << " " << sec;
        for (int k = 0; k < 12; ++k) {
          const std::string key = "K" + std::to_string(k);
          std::string value = "<none>";
          if (s != model.end())
            if (auto it = s->second.find(key); it != s->second.end() && !it->second.empty()) value = it->second.front();
          EXPECT_EQ(UnicodeToUTF8(file->ReadString(UTF8ToUnicode(sec), UTF8ToUnicode(key), u"<none>")), value)
              << round << " " << sec << " " << key;
        }
      }
    }
  }
}

TEST(IniDocument, ManyDeletionsAndRepeatedKeysKeepTheLinesInOrder) {
  // A section of many keys, some of them repeated, and comments: after deleting most keys in a
  // random order and adding new ones, the text is what deleting and adding whole lines gives.
  std::mt19937 rng(99);
  std::vector<std::string> lines = {"[S]"};
  for (int i = 0; i < 600; ++i) {
    lines.push_back("k" + std::to_string(i % 500) + "=" + std::to_string(i));  // 100 repeats
    if (i % 50 == 0) lines.push_back("; note " + std::to_string(i));
  }
  lines.push_back("");
  lines.push_back("; trailer");
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  TMemIniFile ini(u"");
  ini.SetBytes(text);
  auto keyOf = [](const std::string& l) { return l.find('=') == std::string::npos || l[0] == ';' ? std::string() : UnicodeToUTF8(UpperCase(UTF8ToUnicode(l.substr(0, l.find('='))))); };
  auto firstLine = [&](const std::string& key) {
    for (size_t i = 1; i < lines.size(); ++i)
      if (keyOf(lines[i]) == key) return static_cast<int>(i);
    return -1;
  };
  for (int step = 0; step < 1500; ++step) {
    std::string key = "K" + std::to_string(rng() % 560);
    if (rng() % 4) {
      int at = firstLine(key);
      ini.DeleteKey(u"s", UTF8ToUnicode(key));
      if (at >= 0) lines.erase(lines.begin() + at);
    } else {
      std::string value = "v" + std::to_string(step);
      ini.WriteString(u"S", UTF8ToUnicode(key), UTF8ToUnicode(value));
      int at = firstLine(key);
      if (at >= 0) {
        lines[at] = lines[at].substr(0, lines[at].find('=') + 1) + value;
      } else {
        int last = 0;
        for (size_t i = 1; i < lines.size(); ++i)
          if (!keyOf(lines[i]).empty()) last = static_cast<int>(i);
        lines.insert(lines.begin() + last + 1, key + "=" + value);
      }
    }
    if (step % 100 == 0 || step == 1499) {
      std::string expected;
      for (const auto& l : lines) expected += l + "\r\n";
      ASSERT_EQ(ini.GetBytes(), expected) << step;
      int probe = static_cast<int>(rng() % 500);
      int at = firstLine("K" + std::to_string(probe));
      EXPECT_EQ(ini.ReadString(u"S", u"k" + IntToStr(probe), u"<none>"),
                at < 0 ? UnicodeString(u"<none>") : UTF8ToUnicode(lines[at].substr(lines[at].find('=') + 1)));
    }
  }
}

TEST(IniDocument, DeletingKeysCostsTheSameWhateverTheSectionSize) {
  // Every other key of a section of n keys is deleted, in file order: ten times the keys, ten
  // times the time.
  auto deleteHalf = [](int n) {
    std::string text = "[S]\r\n";
    for (int i = 0; i < n; ++i) text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    TMemIniFile ini(u"");
    ini.SetBytes(text);
    std::vector<UnicodeString> names;
    for (int i = 0; i < n; i += 2) names.push_back(u"key" + IntToStr(i));
    double t = SecondsOf([&] {
      for (const UnicodeString& name : names) ini.DeleteKey(u"S", name);
    });
    EXPECT_EQ(ini.ReadString(u"S", u"Key1", u""), u"value 1");
    EXPECT_EQ(ini.ReadString(u"S", u"Key0", u"<none>"), u"<none>");
    return t;
  };
  EXPECT_LT(GrowthRatio(deleteHalf, 20000), kLinearGrowthLimit);
}
