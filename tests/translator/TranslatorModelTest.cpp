#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GrowthCheck.h"
#include "RowListView.h"
#include "SysUtils.h"
#include "TranslatorModel.h"

namespace fs = std::filesystem;

namespace {

// A row line as files write it: the native text after a second "=".
UnicodeString Shown(UnicodeString line) {
  std::replace(line.begin(), line.end(), kNativeSeparator, u'=');
  return line;
}
// Runs each test in a scratch folder holding copies of the fixtures; relative names resolve there.
class TranslatorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("zvt_model_" + std::to_string(::getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (auto& e : fs::directory_iterator(fs::path(TEST_DATA_DIR) / "translator"))
      fs::copy_file(e.path(), dir / e.path().filename());
    fs::current_path(dir);
    model.OnError = [this](const UnicodeString& s) { errors.push_back(UnicodeToUTF8(s)); };
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  static std::string Read(const std::string& name) { return UnicodeToUTF8(u"") + ReadFileBytes(UTF8ToUnicode(name)); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> r;
    for (Integer i = 0; i < model.RowCount(); ++i)
      r.push_back(std::to_string(model.GetRowNumber(i)) + ":" + UnicodeToUTF8(Shown(model.lvData->Get(i))));
    return r;
  }
  fs::path old, dir;
  TTranslatorModel model;
  std::vector<std::string> errors;
};
TEST(SplitDataLine, Rules) {
  // "|" stands for the separator before the native text.
  struct {
    const char16_t *line, *id, *english, *native;
  } cases[] = {
      {u"ID=Open file", u"ID", u"Open file", u""},
      {u"ID=Open file|Ouvrir=x", u"ID", u"Open file", u"Ouvrir=x"},
      {u"ID=Press F1 = Help", u"ID", u"Press F1 = Help", u""},
      {u"ID=a=b|c", u"ID", u"a=b", u"c"},
      {u"[MESSAGES]", u"", u"", u""},
      {u"no equals sign", u"", u"", u""},
      {u"=x|", u"", u"x", u""},
  };
  for (auto& c : cases) {
    UnicodeString id = u"junk", en = u"junk", na = u"junk";
    UnicodeString line = c.line;
    std::replace(line.begin(), line.end(), u'|', kNativeSeparator);
    SplitDataLine(line, id, en, na);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(en, c.english);
    EXPECT_EQ(na, c.native);
  }
  EXPECT_TRUE(IsSectionLine(u"[MESSAGES]"));
  EXPECT_FALSE(IsSectionLine(u"[Note]=bracket row"));
  EXPECT_FALSE(IsSectionLine(u"no equals sign"));
}

TEST_F(TranslatorFiles, NewLanguageCodeTranslationSavesInTheLayoutOfItsBase) {
  ASSERT_EQ(model.NewTranslation((dir / "English.eng").u16string(), u"Vietnamese", u"vie"), TNewResult::Loaded);
  EXPECT_EQ(model.baseFile, u"English.eng");  // only the name is kept
  EXPECT_EQ(model.fileName, u"English.vie");
  EXPECT_EQ(model.Column1Caption, u"English");  // the base's "Name=" value
  EXPECT_EQ(model.Column2Caption, u"Vietnamese");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:[CONTROLS]", "2:btnOpen=Open file", "3:btnSave=Save", "4:[MESSAGES]",
                                              "5:msgDone=Done\\nAll files saved", "6:msgDup=First", "7:msgDup=Second"}));
  EXPECT_TRUE(model.CommitTranslation(1, u"M\u1edf\r\nt\u1ec7p"));
  EXPECT_FALSE(model.CommitTranslation(2, u""));  // an empty memo never erases a translation
  EXPECT_TRUE(model.modified);
  EXPECT_EQ(model.SaveTarget(), (dir / "English.vie").u16string());  // beside its base
  model.SaveLanguageFile(model.SaveTarget());
  EXPECT_EQ(Read("English.vie"),
            "\xEF\xBB\xBF;Use ISO 639-3 code table for naming extension\r\n[LANGUAGE]\r\nName=Vietnamese\r\n"
            "DateFormat=mm/dd/yyyy\r\n\r\n[CONTROLS]\r\nbtnOpen=M\xE1\xBB\x9F\\nt\xE1\xBB\x87p\r\nbtnSave=\r\n"
            "\r\n[MESSAGES]\r\nmsgDone=\r\nmsgDup=\r\nmsgDup=\r\n");
}

TEST_F(TranslatorFiles, OpenUilMergesByIdentifierAndRoundTrips) {
  ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
  EXPECT_EQ(model.filetype, ftUil);
  EXPECT_EQ(model.EnglishName, u"Vietnamese");
  EXPECT_EQ(model.NativeName, u"Ti\u1ebfng Vi\u1ec7t");
  // Other case matches; an unknown identifier is dropped; two lines for one row both land there.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:caption=Open file=M\xE1\xBB\x9F t\xE1\xBB\x87p",
                                              "2:hint=Opens a file\\nfrom disk=first=second", "3:quit=Quit"}));
  model.SaveLanguageFile(u"Out.uil");
  EXPECT_EQ(Read("Out.uil"),
            "\xEF\xBB\xBF" "EnglishLanguageName=Vietnamese\r\nNativeLanguageName=Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t\r\n"
            "EnglishFile=Base.uil\r\n\r\ncaption=M\xE1\xBB\x9F t\xE1\xBB\x87p\r\nhint=first=second\r\nquit=\r\n");
  // A native text holding "=" survives a save and a reopen.
  TTranslatorModel again;
  ASSERT_TRUE(again.OpenLanguageFile((dir / "Out.uil").u16string()));
  UnicodeString id, en, na;
  SplitDataLine(again.lvData->Get(1), id, en, na);
  EXPECT_EQ(na, u"first=second");
}

TEST_F(TranslatorFiles, UilBaseIsFoundBesideTheTranslationFromAnotherDirectory) {
  fs::create_directories(dir / "elsewhere");
  fs::current_path(dir / "elsewhere");
  ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
  EXPECT_EQ(model.RowCount(), 3);
  EXPECT_EQ(model.baseFile, u"Base.uil");
}

TEST_F(TranslatorFiles, OpenLanguageCodeFile) {
  ASSERT_TRUE(model.OpenLanguageFile((dir / "English.fra").u16string()));
  EXPECT_EQ(model.filetype, ftLanguageCode);
  EXPECT_EQ(model.EnglishName, u"French");
  EXPECT_EQ(model.NativeName, u"fra");
  // Duplicate rows: only the first receives the translation; an empty translation still merges.
  EXPECT_EQ(Rows()[1], "2:btnOpen=Open file=Ouvrir=le fichier");
  EXPECT_EQ(Rows()[2], "3:btnSave=Save=");
  EXPECT_EQ(Rows()[5], "6:msgDup=First=Premier");
  EXPECT_EQ(Rows()[6], "7:msgDup=Second");
  EXPECT_EQ(model.SaveTarget(), (dir / "English.fra").u16string());
}

TEST_F(TranslatorFiles, ExportWritesRowNumberOrderWithEnglishFallback) {
  ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
  model.lvData->Exchange(0, 2);
  model.SortByRowNumber();
  EXPECT_EQ(model.ExportTarget(), (dir / "Vietnamese.lang").u16string());
  model.ExportLangFile(model.ExportTarget(), model.EnglishName, model.NativeName);
  EXPECT_EQ(Read("Vietnamese.lang"),
            "\xEF\xBB\xBFVietnamese\r\nTi\xE1\xBA\xBFng Vi\xE1\xBB\x87t\r\n0\r\n\r\nM\xE1\xBB\x9F t\xE1\xBB\x87p\r\n"
            "first=second\r\nQuit\r\n");
}

TEST_F(TranslatorFiles, BadInputChangesNothing) {
  ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
  auto before = Rows();
  auto type = model.filetype;
  struct {
    const char* base;
    TNewResult result;
    const char* error;
  } cases[] = {
      {"ENGLISH.ENG", TNewResult::CannotOpenType, "Cannot open this file type"},
      {"missing.eng", TNewResult::NotFound, "File %DIR%/missing.eng not found"},
      {"Short.uil", TNewResult::NotALanguageFile, "%DIR%/Short.uil is not a language file"},
  };
  for (auto& c : cases) {
    errors.clear();
    EXPECT_EQ(model.NewTranslation((dir / c.base).u16string(), u"X", u"y"), c.result) << c.base;
    std::string expected = c.error;
    size_t p = expected.find("%DIR%");
    if (p != std::string::npos) expected.replace(p, 5, dir.string());
    EXPECT_EQ(errors, std::vector<std::string>{expected});
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(model.filetype, type);
    EXPECT_EQ(model.EnglishName, u"Vietnamese");
  }
  // A translation whose base is missing shows an empty list, never the old rows mixed with it.
  std::ofstream(dir / "Orphan.uil") << "EnglishLanguageName=A\r\nNativeLanguageName=B\r\nEnglishFile=Gone.uil\r\n\r\ncaption=x\r\n";
  errors.clear();
  EXPECT_FALSE(model.OpenLanguageFile((dir / "Orphan.uil").u16string()));
  EXPECT_EQ(model.RowCount(), 0);
  EXPECT_EQ(errors, std::vector<std::string>{"File Gone.uil not found"});
  // An unreadable translation raises with the file's name and keeps the rows in hand.
  ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
  EXPECT_THROW(model.OpenLanguageFile((dir / "nope" / "x.uil").u16string()), EFOpenError);
  EXPECT_EQ(model.RowCount(), 3);
}

TEST_F(TranslatorFiles, FailedSaveKeepsThePreviousFile) {
  ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
  std::string before = Read("Vietnamese.uil");
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  bool threw = false;
  try {
    model.SaveLanguageFile((dir / "Vietnamese.uil").u16string());
  } catch (const Exception& e) {
    threw = true;
    EXPECT_NE(e.Message().find(u"Vietnamese.uil"), UnicodeString::npos);
  }
  fs::permissions(dir, fs::perms::owner_all);
  if (::geteuid() != 0) { EXPECT_TRUE(threw); }  // root writes anyway; the content check still holds
  if (threw) { EXPECT_EQ(Read("Vietnamese.uil"), before); }
}

TEST_F(TranslatorFiles, SameRowsFromEveryEncoding) {
  // One base in four encodings: é as E9 and € as 80 in the ANSI page.
  const std::string header = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\n";
  UnicodeString body = u"a=caf\u00E9\r\nb=5 \u20AC\r\n";
  auto utf16 = [&](bool le) {
    std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : UTF8ToUnicode(header) + body) {
      out += static_cast<char>(le ? (c & 0xFF) : (c >> 8));
      out += static_cast<char>(le ? (c >> 8) : (c & 0xFF));
    }
    return out;
  };
  std::string files[] = {"\xEF\xBB\xBF" + header + UnicodeToUTF8(body), utf16(true), utf16(false),
                         header + "a=caf\xE9\r\nb=5 \x80\r\n"};
  std::vector<std::string> first;
  for (auto& bytes : files) {
    std::ofstream(dir / "Enc.uil", std::ios::binary) << bytes;
    TTranslatorModel m;
    ASSERT_TRUE(m.LoadBaseFile((dir / "Enc.uil").u16string(), u"E", u""));
    std::vector<std::string> rows;
    for (Integer i = 0; i < m.RowCount(); ++i) rows.push_back(UnicodeToUTF8(m.lvData->Get(i)));
    EXPECT_EQ(rows, (std::vector<std::string>{"a=caf\xC3\xA9", "b=5 \xE2\x82\xAC"}));
    EXPECT_EQ(m.NativeName, u"E");  // an empty native name becomes the English one
  }
}

TEST_F(TranslatorFiles, UnreadableBaseKeepsTheTranslationInHand) {
  ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
  // A base that exists but fails to read (this file answers every read with an I/O error).
  std::ofstream(dir / "Bad.uil") << "EnglishLanguageName=A\r\nNativeLanguageName=B\r\nEnglishFile=/proc/self/mem\r\n\r\nx=y\r\n";
  EXPECT_THROW(model.OpenLanguageFile((dir / "Bad.uil").u16string()), EReadError);
  EXPECT_EQ(model.filetype, ftUil);
  EXPECT_EQ(model.baseFile, u"Base.uil");
  EXPECT_EQ(model.RowCount(), 3);
  EXPECT_EQ(model.EnglishName, u"Vietnamese");
}

TEST_F(TranslatorFiles, ShortTranslationsTakeTheHeaderLinesTheyHave) {
  // A translation without rows still names its language (and a ".uil" its base) in the header
  // lines it has; a ".uil" too short to name a base keeps the one in hand. Saved, it writes the
  // same header back.
  std::ofstream(dir / "Four.uil") << "EnglishLanguageName=A\r\nNativeLanguageName=B\r\nEnglishFile=Base.uil\r\n\r\n";
  std::ofstream(dir / "Two.uil") << "EnglishLanguageName=A\r\nNativeLanguageName=B\r\n";
  std::ofstream(dir / "Lost.uil") << "EnglishLanguageName=A\r\nNativeLanguageName=B\r\nEnglishFile=Gone.uil\r\n";
  std::ofstream(dir / "English.deu") << ";x\r\n[LANGUAGE]\r\nName=German\r\nDateFormat=mm/dd/yyyy\r\n";
  std::ofstream(dir / "English.ita");
  struct {
    const char* file;
    int rows;
    const char16_t *english, *native;
    std::vector<std::string> errors;
  } cases[] = {
      {"Four.uil", 3, u"A", u"B", {}},
      {"Two.uil", 3, u"A", u"B", {}},
      {"Lost.uil", 0, u"A", u"B", {"File Gone.uil not found"}},
      {"English.deu", 7, u"German", u"deu", {}},
      {"English.ita", 7, u"", u"ita", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
    errors.clear();
    EXPECT_EQ(model.OpenLanguageFile((dir / c.file).u16string()), c.errors.empty());
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(model.RowCount(), c.rows);
    EXPECT_EQ(model.EnglishName, c.english);
    EXPECT_EQ(model.NativeName, c.native);
    EXPECT_EQ(model.SaveTarget(), (dir / c.file).u16string());
  }
}

TEST_F(TranslatorFiles, ExportOfAFullBaseHasAHeaderAndOneLinePerRow) {
  // 2973 messages and 61 page-layout texts, as the word processor's base holds them.
  std::ofstream base(dir / "Full.uil", std::ios::binary);
  base << "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\n";
  for (int i = 1; i <= 2973 + 61; ++i) base << "id" << i << "=Text " << i << "\r\n";
  base.close();
  ASSERT_EQ(model.NewTranslation((dir / "Full.uil").u16string(), u"Vietnamese", u""), TNewResult::Loaded);
  ASSERT_EQ(model.RowCount(), 3034);
  model.CommitTranslation(2972, u"last message");
  model.ExportLangFile(model.ExportTarget(), model.EnglishName, model.NativeName);
  TStringList lines;
  lines.LoadFromFile(u"Vietnamese.lang");
  EXPECT_EQ(lines.Count(), 3038);
  EXPECT_EQ(lines.Get(4), u"Text 1");
  EXPECT_EQ(lines.Get(2976), u"last message");  // line 2977, the last message
  EXPECT_EQ(lines.Get(2977), u"Text 2974");      // line 2978, the first page-layout text
}

TEST_F(TranslatorFiles, SectionRowsAreSavedWithoutTexts) {
  // A section row ("[" and no "=") shows no texts in the list; saves write it so. A line that
  // begins with "[" and holds "=" is a row like any other, and a base row's English text may hold
  // "=": the base gives no translation.
  std::ofstream(dir / "Sections.uil") << "1\r\n2\r\n3\r\n4\r\n5\r\n[A=b=c]\r\n[CONTROLS]\r\nid=x=y\r\n";
  ASSERT_EQ(model.NewTranslation((dir / "Sections.uil").u16string(), u"E", u"N"), TNewResult::Loaded);
  struct {
    int filetype;
    std::vector<std::string> rows;
  } cases[] = {
      {ftUil, {"[A=", "[CONTROLS]=", "id="}},
      {ftLanguageCode, {"[A=", "", "[CONTROLS]", "id="}},
  };
  for (auto& c : cases) {
    model.filetype = c.filetype;
    auto lines = model.BuildTranslationLines();
    std::vector<std::string> rows;
    for (Integer i = 4; i < lines->Count(); ++i) rows.push_back(UnicodeToUTF8(lines->Get(i)));
    EXPECT_EQ(rows, c.rows) << c.filetype;
  }
}

// A literal's bytes, embedded NULs included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

TEST_F(TranslatorFiles, DamagedTranslationsOpenOrRaiseWithoutHarm) {
  // Odd UTF-16, control characters, lone CR and LF line ends, a header without "=", a file that
  // is only a byte-order mark: each is read or refused, never half-merged into the rows in hand.
  const std::string cases[] = {
      Bytes("\xFF\xFE" "c\0=\0x"),
      Bytes("EnglishLanguageName=A\0B\r\nNativeLanguageName=\0\r\nEnglishFile=Base.uil\r\n\r\ncaption=\0\1\2\rhint=a\0\n"),
      "EnglishLanguageName\rNativeLanguageName\nEnglishFile=Base.uil\r\n\r\nquit=Q",
      "\xEF\xBB\xBF",
      "\xFE\xFF",
  };
  for (const std::string& bytes : cases) {
    ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
    const auto before = Rows();
    std::ofstream(dir / "Damaged.uil", std::ios::binary) << bytes;
    try {
      model.OpenLanguageFile((dir / "Damaged.uil").u16string());
    } catch (const Exception&) {
      EXPECT_EQ(Rows(), before);
      continue;
    }
    // Read: the rows are the base's, each numbered, with at most the damaged file's texts merged.
    ASSERT_EQ(model.RowCount(), 3);
    for (Integer i = 0; i < 3; ++i) EXPECT_EQ(model.GetRowNumber(i), i + 1);
  }
}

TEST_F(TranslatorFiles, RepeatsOfOneIdentifierMergeInTimeOfWhatTheyAdd) {
  // A translation whose lines repeat one identifier n times (and name rows that do not exist):
  // the first goes to the identifier's first row, every later one to its last row, each
  // costing what it appends.
  auto open = [&](int n) {
    std::string base = "\xEF\xBB\xBF" "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nID=English\r\nOther=Text\r\nid=second row\r\n";
    std::string tr = "\xEF\xBB\xBF" "EnglishLanguageName=X\r\nNativeLanguageName=Y\r\nEnglishFile=Big.uil\r\n\r\n";
    for (int i = 0; i < n; ++i) tr += (i % 2 ? "id=t" : "ID=t") + std::to_string(i % 10) + "\r\nNone=x\r\n";
    WriteFileAtomically(u"Big.uil", base);
    WriteFileAtomically(u"Tr.uil", tr);
    TTranslatorModel m;
    double t = SecondsOf([&] { EXPECT_TRUE(m.OpenLanguageFile(u"Tr.uil")); });
    EXPECT_EQ(m.RowCount(), 3);
    EXPECT_EQ(Shown(m.lvData->Ref(0)), u"ID=English=t0");
    EXPECT_EQ(m.lvData->Ref(2).size(), UnicodeString(u"id=second row").size() + 3 * static_cast<size_t>(n - 1));
    return t;
  };
  EXPECT_LT(GrowthRatio(open, 10000), kLinearGrowthLimit);
}

TEST_F(TranslatorFiles, BlankLinesAndUnknownRowsAreNeverKept) {
  // A base of a header, many blank lines and three rows; a translation that names rows beyond
  // them: the rows in hand are what they would be for a small file.
  std::string base = "h1\nh2\nName=Base\nh4\nh5\n";
  base += std::string(200000, '\n');
  base += "A=Alpha\r\n\r\n   \t\r\nB=Beta\rC=Gamma";
  WriteFileAtomically(u"Blank.eng", base);
  std::string tr = "h1\r\nh2\r\nName=French\r\nh4\r\n";
  for (int i = 0; i < 50000; ++i) tr += "Unknown" + std::to_string(i) + "=x\r\n";
  tr += "b=Bita";
  WriteFileAtomically(u"Blank.fra", tr);
  ASSERT_TRUE(model.OpenLanguageFile(u"Blank.fra"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:A=Alpha", "2:B=Beta=Bita", "3:C=Gamma"}));
  EXPECT_EQ(model.Column1Caption, u"Base");
  EXPECT_EQ(model.EnglishName, u"French");
}

// The rows of a model as the list shows them (number, identifier, English and native text), in
// row-number order, after the two names.
std::vector<std::string> ShownRows(const TTranslatorModel& m) {
  std::vector<std::pair<Integer, std::string>> rows;
  for (Integer i = 0; i < m.RowCount(); ++i) {
    const UnicodeString& line = m.lvData->Ref(i);
    UnicodeString id, english, native;
    SplitDataLine(line, id, english, native);
    rows.emplace_back(m.GetRowNumber(i), UnicodeToUTF8(IsSectionLine(line) ? line : id + u'|' + english + u'|' + native));
  }
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> out{UnicodeToUTF8(m.EnglishName), UnicodeToUTF8(m.NativeName)};
  for (auto& [number, line] : rows) out.push_back(std::to_string(number) + ":" + line);
  return out;
}

TEST_F(TranslatorFiles, WhatSaveWritesOpensAgainFromAnotherDirectory) {
  // Translations started or opened in a folder that is not the current directory: Save writes
  // beside the base, or over the file that was opened, and what it wrote opens again from yet
  // another current directory with every row as it was shown. The bases stay as they were.
  const fs::path work = dir / "work", old = dir / "old";
  for (const fs::path& d : {work, old, dir / "elsewhere", dir / "third"}) fs::create_directories(d);
  for (const char* f : {"Base.uil", "English.eng"}) fs::copy_file(dir / f, work / f);
  std::ofstream(work / "fr.uil") << "EnglishLanguageName=French\r\nNativeLanguageName=Fran\xC3\xA7" "ais\r\n"
                                    "EnglishFile=Base.uil\r\n\r\nquit=Quitter\r\n";
  std::ofstream(work / "English.deu") << ";x\r\n[LANGUAGE]\r\nName=German\r\nDateFormat=mm/dd/yyyy\r\n";
  // Saved where an older Save wrote, its base in the current directory only.
  std::ofstream(old / "es.uil") << "EnglishLanguageName=Spanish\r\nNativeLanguageName=Espa\xC3\xB1ol\r\n"
                                   "EnglishFile=Base.uil\r\n\r\ncaption=Abrir\r\n";
  const std::string bases = Read("work/Base.uil") + Read("work/English.eng") + Read("Base.uil");
  struct {
    const char* name;
    fs::path cwd;
    std::function<bool(TTranslatorModel&)> start;
    fs::path target, exported;
  } cases[] = {
      {"new from .eng", dir / "elsewhere",
       [&](TTranslatorModel& m) {
         return m.NewTranslation((work / "English.eng").u16string(), u"French", u"fra") == TNewResult::Loaded;
       },
       work / "English.fra", work / "French.lang"},
      {"new from .uil", dir / "elsewhere",
       [&](TTranslatorModel& m) {
         return m.NewTranslation((work / "Base.uil").u16string(), u"French", u"Fran\u00E7ais") == TNewResult::Loaded;
       },
       work / "French.uil", work / "French.lang"},
      {"opened .uil", dir / "elsewhere",
       [&](TTranslatorModel& m) { return m.OpenLanguageFile((work / "fr.uil").u16string()); }, work / "fr.uil",
       work / "French.lang"},
      {"opened header alone", dir / "elsewhere",
       [&](TTranslatorModel& m) { return m.OpenLanguageFile((work / "English.deu").u16string()); },
       work / "English.deu", work / "German.lang"},
      {"base in the current directory", dir,
       [&](TTranslatorModel& m) { return m.OpenLanguageFile((old / "es.uil").u16string()); }, old / "es.uil",
       dir / "Spanish.lang"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::current_path(c.cwd);
    TTranslatorModel m;
    m.OnError = model.OnError;
    ASSERT_TRUE(c.start(m));
    ASSERT_TRUE(m.CommitTranslation(1, u"typed"));
    EXPECT_EQ(m.SaveTarget(), c.target.u16string());
    EXPECT_EQ(m.ExportTarget(), c.exported.u16string());
    EXPECT_EQ(m.SaveRefusal(), u"");
    m.SaveLanguageFile(m.SaveTarget());
    const std::vector<std::string> shown = ShownRows(m);
    fs::current_path(dir / "third");
    TTranslatorModel again;
    again.OnError = model.OnError;
    ASSERT_TRUE(again.OpenLanguageFile(c.target.u16string()));
    EXPECT_EQ(ShownRows(again), shown);
    EXPECT_EQ(again.SaveTarget(), c.target.u16string());
    EXPECT_TRUE(errors.empty());
  }
  fs::current_path(dir);
  EXPECT_EQ(Read("work/Base.uil") + Read("work/English.eng") + Read("Base.uil"), bases);
}

TEST_F(TranslatorFiles, NamesThatWouldNotOpenAgainAreRefused) {
  // The code a language-code translation is named with, and the English name a ".uil" one is:
  // only names that open again as that translation, never the base itself.
  const char* const letters = "The file extension must be a language code of three letters, such as fra";
  fs::create_symlink(dir / "Base.uil", dir / "Linked.uil");
  struct {
    const char *base, *english, *native, *problem;
  } cases[] = {
      {"Base.uil", "Linked", "", "Linked.uil is the base file: the translation cannot be saved over it"},
      {"English.eng", "French", "fra", ""},
      {"English.eng", "French", "FRA", ""},
      {"English.eng", "French", "", letters},
      {"English.eng", "French", "fr", letters},
      {"English.eng", "French", "fran", letters},
      {"English.eng", "Portuguese", "pt.br", letters},
      {"English.eng", "French", "f/r", letters},
      {"English.eng", "French", "fr\xC3\xA9", letters},
      {"English.eng", "English", "eng", "English.eng is the base file: the translation cannot be saved over it"},
      {"English.eng", "English", "Eng", "English.Eng is the base file: the translation cannot be saved over it"},
      {"English.eng", "French", "uil", "English.uil would open as a .uil translation: choose another language code"},
      {"Base.uil", "French", "Fran\xC3\xA7" "ais", ""},
      {"Base.uil", "pt.br", "", ""},
      {"Base.uil", "Base", "", "Base.uil is the base file: the translation cannot be saved over it"},
      {"Base.uil", "BASE", "", "BASE.uil is the base file: the translation cannot be saved over it"},
      {"Base.uil", "fr/ca", "", "The English name names the file fr/ca.uil and cannot hold \"/\" or \"\\\""},
      {"Base.uil", "fr\\ca", "", "The English name names the file fr\\ca.uil and cannot hold \"/\" or \"\\\""},
      {"notes.txt", "French", "", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(UnicodeToUTF8(NewTranslationNameProblem((dir / c.base).u16string(), UTF8ToUnicode(c.english),
                                                      UTF8ToUnicode(c.native))),
              c.problem)
        << c.base << " " << c.english << " " << c.native;
  }
  // New refuses such names with the same words and keeps the translation in hand.
  ASSERT_TRUE(model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()));
  const auto before = Rows();
  EXPECT_EQ(model.NewTranslation((dir / "English.eng").u16string(), u"English", u"eng"), TNewResult::BadName);
  EXPECT_EQ(errors, std::vector<std::string>{"English.eng is the base file: the translation cannot be saved over it"});
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(model.filetype, ftUil);
  EXPECT_EQ(model.SaveTarget(), (dir / "Vietnamese.uil").u16string());
}

TEST_F(TranslatorFiles, SaveRefusesToWriteOverTheBase) {
  // A translation whose own file is its base: the base opened as a language-code translation,
  // a ".uil" that names itself, a new translation whose file is a link to its base.
  std::ofstream(dir / "Self.uil") << "EnglishLanguageName=A\r\nNativeLanguageName=B\r\nEnglishFile=Self.uil\r\n\r\nx=y\r\n";
  struct {
    const char* name;
    std::function<bool()> start;
    const char* refusal;
  } cases[] = {
      {"base opened", [&] { return model.OpenLanguageFile((dir / "English.eng").u16string()); },
       "English.eng is the base file: the translation cannot be saved over it"},
      {"names itself", [&] { return model.OpenLanguageFile((dir / "Self.uil").u16string()); },
       "Self.uil is the base file: the translation cannot be saved over it"},
      {"a link to the base made after New",
       [&] {
         const bool loaded = model.NewTranslation((dir / "Base.uil").u16string(), u"Link", u"") == TNewResult::Loaded;
         fs::create_symlink(dir / "Base.uil", dir / "Link.uil");
         return loaded;
       },
       "Link.uil is the base file: the translation cannot be saved over it"},
      {"another file", [&] { return model.OpenLanguageFile((dir / "Vietnamese.uil").u16string()); }, ""},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(c.start()) << c.name;
    EXPECT_EQ(UnicodeToUTF8(model.SaveRefusal()), c.refusal) << c.name;
  }
}

TEST_F(TranslatorFiles, RepeatedIdentifiersComeBackToTheirRows) {
  // Rows of one identifier (in any case), translated, the list sorted or not, saved and opened
  // again three times: each row keeps its own text; a text holding "=" stays whole, an English
  // one too, and a row that begins with "[" is a row.
  std::ofstream(dir / "Rep.uil") << "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\nID=First\r\nOther=x\r\nID=Second\r\nid=Third\r\n"
                                    "Help=Press F1 = Help\r\n[Note]=bracket row\r\n";
  struct {
    const char* name;
    std::vector<std::pair<Integer, const char16_t*>> texts;  // row number, translation
    int sortColumn;                                           // -1: not sorted
    bool ascending;
  } cases[] = {
      {"two rows", {{1, u"un"}, {3, u"deux"}}, -1, true},
      {"two rows, sorted by English", {{1, u"un"}, {3, u"deux"}}, 1, false},
      {"first untranslated, sorted by identifier", {{3, u"deux"}}, 3, false},
      {"three rows, last first", {{1, u"un"}, {3, u"deux"}, {4, u"trois"}}, 0, false},
      {"a text holding =", {{3, u"a=b"}, {4, u"c"}}, 0, false},
      {"English holding =", {{5, u"Aide = F1"}, {6, u"crochet"}}, 1, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = std::make_unique<TTranslatorModel>();
    ASSERT_EQ(m->NewTranslation((dir / "Rep.uil").u16string(), u"French", u""), TNewResult::Loaded);
    for (auto& [number, text] : c.texts) ASSERT_TRUE(m->CommitTranslation(number - 1, text));
    const std::vector<std::string> shown = ShownRows(*m);
    for (int round = 0; round < 3; ++round) {
      if (c.sortColumn >= 0) SortDataLines(*m->lvData, c.sortColumn, c.ascending);
      m->SaveLanguageFile(m->SaveTarget());
      m = std::make_unique<TTranslatorModel>();
      ASSERT_TRUE(m->OpenLanguageFile((dir / "French.uil").u16string()));
      EXPECT_EQ(ShownRows(*m), shown) << "round " << round;
    }
  }
  // Untranslated, such rows export their English text whole.
  TTranslatorModel m;
  ASSERT_EQ(m.NewTranslation((dir / "Rep.uil").u16string(), u"French", u""), TNewResult::Loaded);
  auto exported = m.BuildExportLines(u"French", u"Fr");
  ASSERT_EQ(exported->Count(), 10);
  EXPECT_EQ(exported->Get(8), u"Press F1 = Help");
  EXPECT_EQ(exported->Get(9), u"bracket row");
}

namespace {
// A text in one of the encodings a language file may come in.
enum class TFileEncoding { Utf8, Utf8Mark, Utf16LE, Utf16BE, Ansi };
std::string EncodeAs(const std::string& utf8, TFileEncoding enc) {
  const UnicodeString text = UTF8ToUnicode(utf8);
  std::string out;
  switch (enc) {
    case TFileEncoding::Utf8: return utf8;
    case TFileEncoding::Utf8Mark: return "\xEF\xBB\xBF" + utf8;
    case TFileEncoding::Utf16LE:
    case TFileEncoding::Utf16BE: {
      const bool le = enc == TFileEncoding::Utf16LE;
      out = le ? "\xFF\xFE" : "\xFE\xFF";
      for (char16_t c : text) {
        out += static_cast<char>(le ? (c & 0xFF) : (c >> 8));
        out += static_cast<char>(le ? (c >> 8) : (c & 0xFF));
      }
      return out;
    }
    case TFileEncoding::Ansi:
      // Code page 1252: Latin-1 as is, the euro sign at 80.
      for (char16_t c : text) {
        EXPECT_TRUE(c < 0x100 || c == 0x20AC) << "not in code page 1252";
        out += static_cast<char>(c == 0x20AC ? 0x80 : c);
      }
      return out;
  }
  return out;
}
}  // namespace

TEST_F(TranslatorFiles, EveryEncodingReadsAndSavesTheSameText) {
  // A base and its translation in each encoding: the rows and names read the same, Save writes
  // them as UTF-8 with its mark, untouched rows and header lines keep their text, and the saved
  // file opens again to the same bytes each time. Export's English fallback is the base's text.
  const std::string base = "h1\r\nh2\r\nh3\r\nh4\r\nh5\r\ncaption=Open file\r\nhint=Cr\xC3\xA8me \xE2\x82\xAC\r\nquit=Quit\r\n";
  const std::string latin = "EnglishLanguageName=French\r\nNativeLanguageName=Fran\xC3\xA7" "ais\r\nEnglishFile=Enc.uil\r\n\r\n"
                            "caption=Ouvrir \xC3\xA0 5 \xE2\x82\xAC\r\n";
  const std::string vietnamese = "EnglishLanguageName=Vietnamese\r\nNativeLanguageName=Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t\r\n"
                                 "EnglishFile=Enc.uil\r\n\r\ncaption=M\xE1\xBB\x9F t\xE1\xBB\x87p\r\n";
  struct {
    const char* name;
    TFileEncoding enc;
    const std::string& translation;
  } cases[] = {
      {"UTF-8 without a mark", TFileEncoding::Utf8, vietnamese}, {"UTF-8 without a mark, Latin", TFileEncoding::Utf8, latin},
      {"UTF-8 with its mark", TFileEncoding::Utf8Mark, vietnamese}, {"UTF-16 LE", TFileEncoding::Utf16LE, vietnamese},
      {"UTF-16 BE", TFileEncoding::Utf16BE, vietnamese}, {"code page 1252", TFileEncoding::Ansi, latin},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileAtomically(u"Enc.uil", EncodeAs(base, c.enc));
    WriteFileAtomically(u"Tr.uil", EncodeAs(c.translation, c.enc));
    TTranslatorModel m;
    ASSERT_TRUE(m.OpenLanguageFile((dir / "Tr.uil").u16string()));
    // What the file says, line for line, as the rows and names hold it.
    TStringList lines;
    lines.SetText(UTF8ToUnicode(c.translation));
    EXPECT_EQ(u"EnglishLanguageName=" + m.EnglishName, lines.Get(0));
    EXPECT_EQ(u"NativeLanguageName=" + m.NativeName, lines.Get(1));
    EXPECT_EQ(Shown(m.lvData->Get(0)), u"caption=Open file=" + lines.Get(4).substr(8));
    EXPECT_EQ(m.lvData->Get(1), u"hint=Cr\u00E8me \u20AC");
    m.SaveLanguageFile(u"Tr.uil");
    const std::string saved = Read("Tr.uil");
    EXPECT_EQ(saved, "\xEF\xBB\xBF" + c.translation + "hint=\r\nquit=\r\n");
    for (int round = 0; round < 3; ++round) {
      TTranslatorModel again;
      ASSERT_TRUE(again.OpenLanguageFile((dir / "Tr.uil").u16string()));
      again.SaveLanguageFile(u"Tr.uil");
      EXPECT_EQ(Read("Tr.uil"), saved) << "round " << round;
    }
    m.ExportLangFile(m.ExportTarget(), m.EnglishName, m.NativeName);
    EXPECT_NE(Read(UnicodeToUTF8(ExtractFileName(m.ExportTarget()))).find("\r\nCr\xC3\xA8me \xE2\x82\xAC\r\n"),
              std::string::npos);
  }
}

}  // namespace
