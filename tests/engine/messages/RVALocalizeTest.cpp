#include <gtest/gtest.h>

#include "LangFixture.h"
#include "RVAEnglishMessages.h"
#include "RVPageLayoutMessages.h"
#include "VazeVedaActions.h"

namespace {
bool IsLetterOrDigit(Char c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
UnicodeString Text(TRVAMessageID id, TRVAControlPanel* panel = nullptr) { return RVAMessageText(id, panel); }
UnicodeString U8(const std::string& s) { return UTF8ToUnicode(s); }
}  // namespace

TEST(RVAMessageTable, GroupsStartWhereTheLanguageFilesExpectThem) {
  static_assert(RVA_MESSAGE_COUNT == 2973);
  static_assert(sizeof(EnglishMessages) / sizeof(EnglishMessages[0]) == 2973);
  struct {
    int id, expected;
  } firsts[] = {{rvam_Empty, 0}, {rvam_unit_Inches, 1}, {rvam_unitN_Inches, 7}, {rvam_menu_File, 13},
                {rvam_ribt_Home, 33}, {rvam_ribg_Clipboard, 37}, {rvam_rib_RecentDocuments, 56},
                {rvam_lbl_Zoom, 60}, {rvam_act_New, 61}, {rvam_btn_OK, 323}, {rvam_Percents, 332},
                {rvam_RVF, 340}, {rvam_err_Error, 341}, {rvam_flt_RTFFilesRtf, 345},
                {rvam_src_SearchComplete, 355}, {rvam_cl_Transparent, 361}, {rvam_cl_Black, 365},
                {rvam_cl_White, 404}, {rvam_cpcl_Color, 405}, {rvam_back_Background, 409},
                {rvam_fillc_FillColor, 420}, {rvam_font_Font, 430}, {rvam_4s_Left, 463},
                {rvam_hl_InsertHorizontalLine, 469}, {rvam_hp_Hyperlink, 477}, {rvam_is_InsertSymbol, 493},
                {rvam_ub_AlphabeticPresentationForms, 507}, {rvam_it_InsertTable, 532},
                {rvam_va_VerticalAlignment, 541}, {rvam_ip_ObjectProperties, 542}, {rvam_ps_PasteSpecial, 692},
                {rvam_lg_BulletsAndNumbering, 707}, {rvam_lg2_Bullet, 718}, {rvam_cul_CustomizeList, 730},
                {rvam_pbb_BordersAndShading, 763}, {rvam_par_Paragraph, 786}, {rvam_pp_PrintPreview, 841},
                {rvam_cs_CellSpacing, 851}, {rvam_tb_Borders, 859}, {rvam_spl_SplitCells, 870},
                {rvam_ar_AddRows, 879}, {rvam_pg_PageSetup, 881}, {rvam_ccp_TextCodePage, 914},
                {rvam_cvs_VisualStyle, 932}, {rvam_cd_ConvertToText, 934}, {rvam_ts_SortTable, 940},
                {rvam_in_InsertNumber, 953}, {rvam_ic_Caption, 960}, {rvam_in_Label, 961},
                {rvam_seq_Figure, 967}, {rvam_vs_VisibleSides, 970}, {rvam_ruler_LeftTab, 976},
                {rvam_ss_Normal, 992}, {rvam_sd_Font, 1028}, {rvam_si_StyleInspector, 1141},
                {rvam_st_Styles, 1150}, {rvam_sti_ImportStyles, 1175}, {rvam_scb_ClearFormatting, 1190},
                {rvam_spell_Ignore, 1194}, {rvam_msg_SpellingCheckIsComplete, 1197}, {rvam_note_Footnote, 1205},
                {rvam_spellf_Spelling, 1210}, {rvam_spell_Suggestions, 1219}, {rvam_bm_Bookmark, 1220},
                {rvam_eq_Equation, 1228}, {zvam_menu_File, 1290}, {zvam_act_Translate, 1324},
                {zvam_btn_Translate, 1332}, {zvam_statusbar_LineCol, 1334}, {zvam_flt_BrailleFilesBrfBrl, 1335},
                {zvam_msg_TheDocumentHasBeenModifiedDo, 1337}, {zvam_goto_GoTo, 1414},
                {zvam_msg_PageOutOfRange, 1419}, {zvam_about_AboutZVBraille, 1420}, {zvam_options_Options, 1429},
                {zvam_selecttable_SelectBrailleTable, 1560}, {zvam_opendlg_Open, 1609}, {zvam_finddlg_Find, 1622},
                {zvam_printdlg_Print, 1632}, {zvam_music_Score, 1647}, {zvam_socreinfo_ScoreInformation, 1648},
                {zvam_menu_MusicBraille, 1654}, {zvam_math_PlusMinus, 1656}, {zvam_math_Factorial, 2972}};
  for (const auto& f : firsts) EXPECT_EQ(f.id, f.expected);
}

TEST(RVAMessageTable, EnglishTextsAreRealAndFitTheLanguageFiles) {
  struct {
    int id;
    const char16_t* text;
  } quoted[] = {{rvam_Empty, u""},
                {rvam_unit_Inches, u"inches"},
                {rvam_unit_Points, u"points"},
                {rvam_unitN_Inches, u"''"},
                {rvam_unitN_Picas, u"pc"},
                {rvam_act_New, u"&New"},
                {rvam_act_New + 1, u"New|Creates a new blank document"},
                {rvam_SaveChanges, u"Save changes to %s?"},
                {rvam_RVF, u"VazeVeda Format"},
                {rvam_src_SearchComplete, u"Search Complete"},
                {rvam_src_SearchComplete + 1, u"Search string '%s' not found."},
                {rvam_cl_Transparent, u"Transparent"},
                {rvam_cl_Opacity, u"&Opacity:"},
                {rvam_cl_Black, u"Black"},
                {rvam_cl_DarkBlue, u"Dark blue"},
                {rvam_cl_Gray80, u"Gray-80%"},
                {rvam_cl_Grey, u"Grey-40%"},
                {rvam_cl_White, u"White"},
                {zvam_statusbar_LineCol, u"Ln %d Col %d - Page %d/%d"},
                {zvam_math_PlusMinus, u"plus-minus"},
                {zvam_math_Infinity, u"infinity"},
                {zvam_math_Factorial, u"factorial"}};
  for (const auto& q : quoted) EXPECT_EQ(UnicodeString(EnglishMessages[q.id]), q.text) << q.id;
  for (int i = 1; i < RVA_MESSAGE_COUNT; i++) {
    UnicodeString s = EnglishMessages[i];
    EXPECT_FALSE(Trim(s).empty()) << i;
    // A row of a language file is identifier "=" text, one line, "\n" standing for a break.
    EXPECT_EQ(s.find_first_of(u"=\n\\"), UnicodeString::npos) << i;
    EXPECT_EQ(Pos(u"Message ", s), 0) << i;
    // "&" marks one accelerator letter or digit; "&&" is the character itself.
    int accelerators = 0;
    for (size_t k = 0; k < s.size(); k++) {
      if (s[k] != u'&') continue;
      if (k + 1 < s.size() && s[k + 1] == u'&') {
        k++;
        continue;
      }
      accelerators++;
      EXPECT_TRUE(k + 1 < s.size() && IsLetterOrDigit(s[k + 1])) << i;
    }
    EXPECT_LE(accelerators, 1) << i;
  }
  // A text holding "|" outside the file filters is a hint: a short and a long part.
  for (int i = 1; i < RVA_MESSAGE_COUNT; i++) {
    bool filter = (i >= rvam_flt_RTFFilesRtf && i <= rvam_flt_AllFiles) ||
                  (i >= zvam_flt_BrailleFilesBrfBrl && i <= zvam_flt_ZVBrailleDocumentsZvb);
    UnicodeString s = EnglishMessages[i];
    Integer bar = Pos(u"|", s);
    if (filter || bar == 0) continue;
    EXPECT_GT(bar, 1) << i;
    EXPECT_LT(bar, Integer(s.size())) << i;
  }
  // Every caption of an action is followed by its hint "short|long".
  for (int i = rvam_act_New; i < rvam_btn_OK; i += 2) {
    UnicodeString hint = EnglishMessages[i + 1];
    EXPECT_GT(Pos(u"|", hint), 1) << i;
    EXPECT_EQ(Pos(u"|", EnglishMessages[i]), 0) << i;
  }
}

TEST_F(LangFolderTest, WithoutLangFolderOnlyEnglishAndBuiltInTexts) {
  RunUnitInitializations();
  EXPECT_EQ(RVALanguageCount(), 1);
  EXPECT_EQ(RVADefaultLanguageIndex, 0);
  EXPECT_EQ(RVACurrentLanguageIndex(), 0);
  EXPECT_EQ(RVACurrentLanguageName(), u"English (US)");
  EXPECT_EQ(Text(rvam_act_New), u"&New");
  EXPECT_EQ(RVAMessagePChar(rvam_RVF), UnicodeString(u"VazeVeda Format"));
  EXPECT_EQ(RVAGetLanguage(0)->SRVMessages, &EnglishPageLayoutBlock());
  EXPECT_EQ(RVAGetLanguage(0)->SRVMessages->Texts[13], u"Page ");
  EXPECT_THROW(RVAGetLanguage(1), EListError);
  EXPECT_THROW(RVAMessageText(static_cast<TRVAMessageID>(RVA_MESSAGE_COUNT)), EListError);
  RunUnitFinalizations();
  EXPECT_EQ(RVALanguages, nullptr);
  EXPECT_EQ(RVADefaultLanguageIndex, -1);
  EXPECT_EQ(RVAGetDefaultControlPanel(), nullptr);
}

TEST_F(LangFolderTest, LanguagesInNameOrderFoundByEitherNameWithCase) {
  MakeLangFolder();
  WriteLang("b_french.lang", LangLines("French", "Fran\xC3\xA7" "ais", "fr", 0));
  WriteLang("a_german.lang", LangLines("German", "Deutsch", "de", 0, "1"));
  WriteLang("notes.txt", LangLines("Text", "Text", "tx", 0));
  RunUnitInitializations();
  ASSERT_EQ(RVALanguageCount(), 3);
  EXPECT_EQ(RVAGetLanguage(1)->LanguageNameEnglish, u"German");
  EXPECT_EQ(RVAGetLanguage(1)->Charset, 1);
  EXPECT_EQ(RVAGetLanguage(2)->LanguageNameNative, u"Fran\u00E7ais");
  // The start-up panel was made before the choice, in English.
  TRVAControlPanel* panel = RVAGetDefaultControlPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->LanguageIndex(), 0);

  RVAChooseLanguage(u"Fran\u00E7ais");
  EXPECT_EQ(panel->LanguageIndex(), 2);
  EXPECT_EQ(RVACurrentLanguageName(), u"French");
  EXPECT_EQ(Text(rvam_act_New), u"fr 61");
  RVAChooseLanguage(u"German");
  EXPECT_EQ(Text(zvam_math_Factorial), u"de 2972");

  try {
    RVAChooseLanguage(u"english (us)");
    FAIL() << "no exception";
  } catch (const EListError&) {
    FAIL() << "wrong exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Invalid language: english (us)");
  }
  EXPECT_EQ(panel->LanguageIndex(), 1);  // unchanged
}

TEST_F(LangFolderTest, FilesThatCannotSupplyEveryMessageAreSkipped) {
  MakeLangFolder();
  auto shortFile = LangLines("Short", "Short", "sh", 0);
  shortFile.pop_back();  // 2976 lines
  WriteLang("1.lang", shortFile);
  WriteLang("2.lang", LangLines("Wide", "Wide", "wi", 0, "256"));
  WriteLang("3.lang", LangLines("Word", "Word", "wo", 0, "x"));
  WriteLang("4.lang", {});
  WriteLang("5.lang", LangLines("Good", "Good", "go", 3));
  RunUnitInitializations();
  ASSERT_EQ(RVALanguageCount(), 2);
  EXPECT_EQ(RVAGetLanguage(1)->LanguageNameEnglish, u"Good");
  // The page-layout texts come from the good file itself, not from the first file found.
  const TRVPageLayoutMessages* block = RVAGetLanguage(1)->SRVMessages;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Texts[0], u"go layout 0");
  EXPECT_EQ(block->Texts[2], u"go layout 2");
  EXPECT_EQ(block->Texts[3], u"");
}

TEST_F(LangFolderTest, LineBreakEscapesAndEncodings) {
  MakeLangFolder();
  auto lines = LangLines("Breaks", "Breaks", "br", 1);
  lines[4 + rvam_act_New] = "Line one\\nLine two";
  lines.back() = "layout\\nsecond";
  WriteLang("a.lang", lines);
  auto ansi = LangLines("Ansi", "Fran\xE7" "ais", "an", 0);  // no byte-order mark: code page 1252
  WriteLang("b.lang", ansi, false);
  RunUnitInitializations();
  ASSERT_EQ(RVALanguageCount(), 3);
  EXPECT_EQ((*RVAGetLanguage(1)->Messages)[rvam_act_New], u"Line one\r\nLine two");
  EXPECT_EQ(RVAGetLanguage(1)->SRVMessages->Texts[0], u"layout\r\nsecond");
  EXPECT_EQ(RVAGetLanguage(2)->LanguageNameNative, u"Fran\u00E7ais");
}

TEST_F(LangFolderTest, PageLayoutBlocksFromTheLinesAfterTheMessages) {
  MakeLangFolder();
  WriteLang("a.lang", LangLines("Bare", "Bare", "ba", 0));    // 2977 lines
  WriteLang("b.lang", LangLines("Full", "Full", "fu", 62));   // 3039 lines
  RunUnitInitializations();
  ASSERT_EQ(RVALanguageCount(), 3);
  const TRVPageLayoutMessages* bare = RVAGetLanguage(1)->SRVMessages;
  const TRVPageLayoutMessages* full = RVAGetLanguage(2)->SRVMessages;
  ASSERT_TRUE(bare && full);
  for (int j = 0; j < RV_PAGELAYOUT_MESSAGE_COUNT; j++) {
    EXPECT_EQ(bare->Texts[j], u"") << j;
    EXPECT_EQ(full->Texts[j], U8("fu layout " + std::to_string(j))) << j;
  }
  // Making the blocks again gives the same texts.
  LoadPageLayoutMessages();
  ASSERT_NE(RVAGetLanguage(2)->SRVMessages, nullptr);
  EXPECT_EQ(RVAGetLanguage(2)->SRVMessages->Texts[60], u"fu layout 60");
  EXPECT_EQ(RVAGetLanguage(1)->SRVMessages->Texts[0], u"");
  // English keeps its built-in block, whatever the files hold.
  ASSERT_EQ(RVAGetLanguage(0)->SRVMessages, &EnglishPageLayoutBlock());
  for (int j = 0; j < RV_PAGELAYOUT_MESSAGE_COUNT; j++)
    EXPECT_EQ(RVAGetLanguage(0)->SRVMessages->Texts[j], UnicodeString(EnglishPageLayoutMessages[j]));
  EXPECT_TRUE(RVAAttachPageLayoutMessages(u"Full", bare));
  EXPECT_EQ(RVAGetLanguage(2)->SRVMessages, bare);
  EXPECT_FALSE(RVAAttachPageLayoutMessages(u"full", full));
}

TEST_F(LangFolderTest, ControlPanelColourNamesFollowItsLanguage) {
  MakeLangFolder();
  WriteLang("a.lang", LangLines("Other", "Other", "ot", 0));
  RunUnitInitializations();
  TRVAControlPanel* startup = RVAGetDefaultControlPanel();
  {
    TRVAControlPanel panel;
    EXPECT_EQ(RVAGetDefaultControlPanel(), &panel);  // replaces the start-up panel as default
    EXPECT_EQ(UnicodeString(panel.ColorNames[5].Name), u"Dark blue");
    EXPECT_EQ(panel.ColorNames[5].Color, 0x800000);
    panel.SetLanguageIndex(1);
    EXPECT_EQ(UnicodeString(panel.ColorNames[0].Name), u"ot 365");
    EXPECT_EQ(UnicodeString(panel.ColorNames[39].Name), u"ot 404");
    EXPECT_EQ(panel.ColorNames[39].Color, 0xFFFFFF);
    // A bad index raises and leaves the panel as it was.
    EXPECT_THROW(panel.SetLanguageIndex(7), EListError);
    EXPECT_EQ(panel.LanguageIndex(), 1);
    EXPECT_EQ(UnicodeString(panel.ColorNames[0].Name), u"ot 365");
    panel.SetLanguageIndex(-1);
    EXPECT_EQ(UnicodeString(panel.ColorNames[0].Name), u"Black");
    EXPECT_EQ(panel.ColorNames[16].Color, 0x0000FF);
    // A lookup through a panel with no language raises the list-index error.
    EXPECT_THROW(RVAMessageText(rvam_act_New, &panel), EListError);
    EXPECT_EQ(RVACurrentLanguageName(&panel), u"");
    panel.SetLanguageIndex(1);
    TRVAControlPanel second;  // takes the default panel's language
    EXPECT_EQ(second.LanguageIndex(), 1);
    EXPECT_EQ(RVAGetDefaultControlPanel(), &panel);
    EXPECT_EQ(Text(rvam_act_New), u"ot 61");
    EXPECT_EQ(Text(rvam_act_New, startup), u"&New");
  }
  EXPECT_EQ(RVAGetDefaultControlPanel(), startup);
}
