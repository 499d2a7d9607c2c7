// examples/English.uil is the built-in tables as a base file for the translator; these tests keep
// the two equal and walk a translation made from it through to the start-up loader.
#include <gtest/gtest.h>

#include <set>

#include "Classes.h"
#include "LangFixture.h"
#include "RVAEnglishMessages.h"
#include "RVPageLayoutMessages.h"
#include "TranslatorModel.h"
#include "VazeVedaActions.h"

namespace {

// The source tree's root is the parent of tests/data (which need not exist).
UnicodeString SourceFile(const std::string& relative) {
  std::string data = TEST_DATA_DIR;
  return UTF8ToUnicode(data.substr(0, data.rfind("/tests/data")) + "/" + relative);
}
UnicodeString BaseFile() { return SourceFile("examples/English.uil"); }

// The enumeration's names in order, read from its header: one enumerator a line, the first of
// each group with its number.
std::vector<UnicodeString> EnumeratorNames() {
  TStringList lines;
  lines.LoadFromFile(SourceFile("src/engine/messages/RVAMessageID.h"));
  std::vector<UnicodeString> names;
  bool inside = false;
  for (Integer i = 0; i < lines.Count(); i++) {
    UnicodeString line = Trim(lines.Ref(i));
    if (!inside) {
      inside = StartsStr(u"enum TRVAMessageID", line);
      continue;
    }
    if (StartsStr(u"}", line)) break;
    if (line.empty() || StartsStr(u"//", line)) continue;
    Integer end = 1;
    while (end <= Integer(line.size()) && line[end - 1] != u',' && line[end - 1] != u' ') end++;
    Integer eq = Pos(u"= ", line);
    if (eq > 0) {
      EXPECT_EQ(StrToInt(Trim(StringReplace(Copy(line, eq + 2), u",", u"", {TReplaceFlag::rfReplaceAll}))), Integer(names.size())) << UnicodeToUTF8(line);
    }
    names.push_back(Copy(line, 1, end - 1));
  }
  return names;
}
constexpr int kHeaderLines = 5;

// A text as a row of a language file holds it: every line break as the two characters "\n".
UnicodeString Escaped(const UnicodeString& s) {
  UnicodeString r = StringReplace(s, u"\r\n", u"\\n", {TReplaceFlag::rfReplaceAll});
  return StringReplace(r, u"\r", u"\\n", {TReplaceFlag::rfReplaceAll});
}
// A text as the loader gives it back from a language file.
UnicodeString Reloaded(const UnicodeString& s) {
  return StringReplace(Escaped(s), u"\\n", u"\r\n", {TReplaceFlag::rfReplaceAll});
}

struct Row {
  UnicodeString id, english;
};

// The base file's rows as the translator takes them: the header dropped, blank lines removed,
// each row split at its first "=".
std::vector<Row> BaseRows() {
  TStringList lines;
  lines.LoadFromFile(BaseFile());
  std::vector<Row> rows;
  for (Integer i = kHeaderLines; i < lines.Count(); i++) {
    const UnicodeString& line = lines.Ref(i);
    if (Trim(line).empty()) continue;
    Integer eq = Pos(u"=", line);
    if (eq == 0) continue;
    rows.push_back({Copy(line, 1, eq - 1), Copy(line, eq + 1)});
  }
  return rows;
}

bool IsIdentifier(const UnicodeString& s) {
  if (s.empty() || (s[0] >= u'0' && s[0] <= u'9')) return false;
  for (Char c : s)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
  return true;
}

}  // namespace

TEST(EnglishBaseFile, HoldsTheBuiltInTablesRowForRow) {
  std::string bytes = ReadFileBytes(BaseFile());
  ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  TStringList lines;
  lines.LoadFromFile(BaseFile());
  ASSERT_EQ(lines.Count(), kHeaderLines + RVA_MESSAGE_COUNT + RV_PAGELAYOUT_MESSAGE_COUNT);

  std::vector<Row> rows = BaseRows();
  ASSERT_EQ(rows.size(), size_t(RVA_MESSAGE_COUNT + RV_PAGELAYOUT_MESSAGE_COUNT));
  // The translator finds a row by its identifier without regard to case, so identifiers must
  // differ in more than case.
  std::set<UnicodeString> ids;
  for (int i = 0; i < RVA_MESSAGE_COUNT; i++) {
    EXPECT_EQ(rows[i].english, Escaped(EnglishMessages[i])) << i;
    EXPECT_TRUE(IsIdentifier(rows[i].id)) << i;
    EXPECT_TRUE(StartsStr(i < 1290 ? u"rvam_" : u"zvam_", rows[i].id)) << i;
    EXPECT_TRUE(ids.insert(LowerCase(rows[i].id)).second) << "duplicate " << UnicodeToUTF8(rows[i].id);
  }
  for (int j = 0; j < RV_PAGELAYOUT_MESSAGE_COUNT; j++) {
    const Row& r = rows[RVA_MESSAGE_COUNT + j];
    EXPECT_EQ(r.english, Escaped(EnglishPageLayoutMessages[j])) << j;
    EXPECT_TRUE(IsIdentifier(r.id)) << j;
    EXPECT_TRUE(ids.insert(LowerCase(r.id)).second) << "duplicate " << UnicodeToUTF8(r.id);
  }
  // The identifiers are the enumeration's names.
  std::vector<UnicodeString> names = EnumeratorNames();
  ASSERT_EQ(names.size(), size_t(RVA_MESSAGE_COUNT));
  for (int i = 0; i < RVA_MESSAGE_COUNT; i++) EXPECT_EQ(rows[i].id, names[i]) << i;
  EXPECT_EQ(rows[rvam_act_New].id, u"rvam_act_New");
  EXPECT_EQ(rows[rvam_cl_Black].id, u"rvam_cl_Black");
  EXPECT_EQ(rows[rvam_SaveChanges].id, u"rvam_SaveChanges");
  EXPECT_EQ(rows[zvam_statusbar_LineCol].id, u"zvam_statusbar_LineCol");
}

TEST_F(LangFolderTest, TranslationExportedFromTheBaseFileLoadsAtStartUp) {
  // The translator's own road: a new ".uil" translation from the base file, a few rows
  // translated (one over two lines, two page-layout texts), saved, opened again, exported.
  WriteFileAtomically(u"English.uil", ReadFileBytes(BaseFile()));
  {
    TTranslatorModel model;
    ASSERT_EQ(model.NewTranslation(u"English.uil", u"French", u"Fran\u00E7ais"), TNewResult::Loaded);
    ASSERT_EQ(model.RowCount(), RVA_MESSAGE_COUNT + RV_PAGELAYOUT_MESSAGE_COUNT);
    EXPECT_TRUE(model.CommitTranslation(rvam_act_New, u"&Nouveau"));
    EXPECT_TRUE(model.CommitTranslation(rvam_cl_Black, u"Noir"));
    EXPECT_TRUE(model.CommitTranslation(rvam_SaveChanges, u"Enregistrer les modifications de %s ?\r\nOui ou non"));
    EXPECT_TRUE(model.CommitTranslation(RVA_MESSAGE_COUNT + 1, u"En-t\u00EAte"));
    EXPECT_TRUE(model.CommitTranslation(RVA_MESSAGE_COUNT + 60, u"pour les pages paires et impaires"));
    model.SaveLanguageFile(model.SaveTarget());
  }
  TTranslatorModel model;
  ASSERT_TRUE(model.OpenLanguageFile(u"French.uil"));
  model.SortByRowNumber();
  MakeLangFolder();
  model.ExportLangFile(u"Lang/" + ExtractFileName(model.ExportTarget()), model.EnglishName, model.NativeName);
  TStringList exported;
  exported.LoadFromFile(u"Lang/French.lang");
  ASSERT_EQ(exported.Count(), 3038);

  RunUnitInitializations();
  ASSERT_EQ(RVALanguageCount(), 2);
  RVAChooseLanguage(u"Fran\u00E7ais");
  EXPECT_EQ(RVACurrentLanguageName(), u"French");
  const TRVAMessages& texts = *RVAGetLanguage(1)->Messages;
  EXPECT_EQ(texts[rvam_act_New], u"&Nouveau");
  EXPECT_EQ(texts[rvam_SaveChanges], u"Enregistrer les modifications de %s ?\r\nOui ou non");
  EXPECT_EQ(UnicodeString(RVAGetDefaultControlPanel()->ColorNames[0].Name), u"Noir");
  const std::set<int> translated = {rvam_act_New, rvam_cl_Black, rvam_SaveChanges};
  for (int i = 0; i < RVA_MESSAGE_COUNT; i++)
    if (!translated.count(i)) { EXPECT_EQ(texts[i], Reloaded(EnglishMessages[i])) << i; }
  const TRVPageLayoutMessages* block = RVAGetLanguage(1)->SRVMessages;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Texts[1], u"En-t\u00EAte");
  EXPECT_EQ(block->Texts[60], u"pour les pages paires et impaires");
  EXPECT_EQ(block->Texts[13], u"Page ");
  EXPECT_EQ(block->Texts[0], u"");
}
