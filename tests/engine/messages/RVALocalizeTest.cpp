/*
 * Checks the built-in English message table against fixed numbers, quoted texts and format rules,
 * and then drives the language loader over small language files written into a scratch folder. The
 * folder tests write their files first and then run the unit initializations, because that is when
 * the folder is read; a later change on disk shows only after the languages are loaded again.
 * Loaded languages are reached by index, with built-in English at 0 and the files after it in name
 * order. The language list, the default index and the default control panel are process-wide, so
 * the finalizations must clear them between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "LangFixture.h"
#include "RVAEnglishMessages.h"
#include "RVPageLayoutMessages.h"
#include "VazeVedaActions.h"

namespace {
bool IsLetterOrDigit(Char c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// Without a panel the lookup goes through the default control panel, so the same call can answer
// in another language after a panel is created or a language is chosen. Passing a panel pins the
// answer to that panel's language.
UnicodeString Text(TRVAMessageID id, TRVAControlPanel* panel = nullptr) { return RVAMessageText(id, panel); }
UnicodeString U8(const std::string& s) { return UTF8ToUnicode(s); }
}  // namespace

// An identifier's number is also its row in a language file: message n stands n lines after the
// four header lines. Inserting or removing an identifier in the middle would shift every later
// text of existing language files, so the first number of many groups is pinned here.
TEST(RVAMessageTable, GroupsStartWhereTheLanguageFilesExpectThem) {
  // The enumeration and the text array are counted separately, so that an identifier added without
  // its text, or the reverse, stops the build. With 2973 messages the last valid identifier is
  // 2972, zvam_math_Factorial.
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
  // The check goes on after a failure. One inserted identifier makes every later group in the list
  // fail by the same amount, so the first failing group and the one before it bound the place of
  // the change.
  for (const auto& f : firsts) EXPECT_EQ(f.id, f.expected);
}

TEST(RVAMessageTable, EnglishTextsAreRealAndFitTheLanguageFiles) {
  // An entry written as an identifier plus one reaches the text that directly follows the named
  // one, such as the hint after the caption "&New".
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
  // The text in the row is a bare pointer. Turning the table's entry into a string makes the
  // comparison go by characters and not by address.
  for (const auto& q : quoted) EXPECT_EQ(UnicodeString(EnglishMessages[q.id]), q.text) << q.id;
  // Units in the order of the unit enumeration, with their signs; the dialog buttons; the forty
  // colours of the colour panel.
  const char16_t* const units[] = {u"inches", u"cm", u"mm", u"picas", u"pixels", u"points",
                                   u"''",     u"cm", u"mm", u"pc",    u"px",     u"pt"};
  // One loop covers two groups of six that lie side by side: full names at 1 to 6 and signs at 7
  // to 12. For i = 6 it reads identifier 7, the inches sign, so the groups must stay adjacent and
  // in the same unit order.
  for (int i = 0; i < 12; i++) EXPECT_EQ(UnicodeString(EnglishMessages[rvam_unit_Inches + i]), units[i]) << i;
  EXPECT_EQ(UnicodeString(EnglishMessages[rvam_btn_OK]), u"OK");
  EXPECT_EQ(UnicodeString(EnglishMessages[rvam_btn_Cancel]), u"Cancel");
  EXPECT_EQ(UnicodeString(EnglishMessages[rvam_btn_Close]), u"Close");
  const char16_t* const colours[RVA_COLOR_COUNT] = {
      u"Black", u"Brown", u"Olive Green", u"Dark Green", u"Dark Teal", u"Dark blue", u"Indigo", u"Gray-80%",
      u"Dark Red", u"Orange", u"Dark Yellow", u"Green", u"Teal", u"Blue", u"Blue-Gray", u"Gray-50%",
      u"Red", u"Light Orange", u"Lime", u"Sea Green", u"Aqua", u"Light Blue", u"Violet", u"Grey-40%",
      u"Pink", u"Gold", u"Yellow", u"Bright Green", u"Turquoise", u"Sky Blue", u"Plum", u"Gray-25%",
      u"Rose", u"Tan", u"Light Yellow", u"Light Green", u"Light Turquoise", u"Pale Blue", u"Lavender", u"White"};
  // The colour names are found by offset from rvam_cl_Black, so their order matters as much as
  // their wording: i = 39 reads 365 + 39 = 404, which is rvam_cl_White.
  for (int i = 0; i < RVA_COLOR_COUNT; i++) EXPECT_EQ(UnicodeString(EnglishMessages[rvam_cl_Black + i]), colours[i]) << i;
  // The loop begins at 1 because message 0, rvam_Empty, is meant to be empty and would fail the
  // test for blank texts.
  for (int i = 1; i < RVA_MESSAGE_COUNT; i++) {
    UnicodeString s = EnglishMessages[i];
    EXPECT_FALSE(Trim(s).empty()) << i;
    // A row of a language file is identifier "=" text, one line, "\n" standing for a break.
    EXPECT_EQ(s.find_first_of(u"=\n\\"), UnicodeString::npos) << i;
    // Pos counts from 1 and gives 0 when nothing is found, so this forbids the word with its
    // following space anywhere in a text, not only at the start.
    EXPECT_EQ(Pos(u"Message ", s), 0) << i;
    // "&" marks one accelerator letter or digit; "&&" is the character itself.
    int accelerators = 0;
    // The scan moves over "&&" as a pair, so that its second half is not taken for a marker. "A &&
    // B" counts no accelerator, while "&&&File" skips the first two characters and counts the "&"
    // before F.
    for (size_t k = 0; k < s.size(); k++) {
      if (s[k] != u'&') continue;
      if (k + 1 < s.size() && s[k + 1] == u'&') {
        k++;
        continue;
      }
      accelerators++;
      // The length is tested before the next character is read, so a text ending in a single "&"
      // is reported as a failure and not read past its end.
      EXPECT_TRUE(k + 1 < s.size() && IsLetterOrDigit(s[k + 1])) << i;
    }
    EXPECT_LE(accelerators, 1) << i;
  }
  // A text holding "|" outside the file filters is a hint: a short and a long part.
  for (int i = 1; i < RVA_MESSAGE_COUNT; i++) {
    // The file filters are recognised by their identifier ranges, both ends included, since in
    // them "|" separates descriptions from patterns. A filter added outside these ranges would be
    // judged as a hint, here and in the loop over the filters below.
    bool filter = (i >= rvam_flt_RTFFilesRtf && i <= rvam_flt_AllFiles) ||
                  (i >= zvam_flt_BrailleFilesBrfBrl && i <= zvam_flt_ZVBrailleDocumentsZvb);
    UnicodeString s = EnglishMessages[i];
    Integer bar = Pos(u"|", s);
    if (filter || bar == 0) continue;
    // With positions counted from 1, a bar beyond 1 means the short part is not empty, and a bar
    // before the last character means the long part is not empty. In "New|Creates a new blank
    // document" the bar is at 4.
    EXPECT_GT(bar, 1) << i;
    EXPECT_LT(bar, Integer(s.size())) << i;
  }
  // A file filter is pairs of a description and its patterns "*.ext;*.ext"; a description that
  // shows patterns in parentheses shows the ones it filters by.
  for (int i = 1; i < RVA_MESSAGE_COUNT; i++) {
    bool filter = (i >= rvam_flt_RTFFilesRtf && i <= rvam_flt_AllFiles) ||
                  (i >= zvam_flt_BrailleFilesBrfBrl && i <= zvam_flt_ZVBrailleDocumentsZvb);
    if (!filter) continue;
    std::vector<UnicodeString> p;
    UnicodeString rest = EnglishMessages[i];
    // Each turn cuts off what stands before the next bar. The last piece has no bar behind it, so
    // it is added after the loop; "Text|*.txt" gives two pieces.
    for (Integer bar; (bar = Pos(u"|", rest)) > 0; rest = Copy(rest, bar + 1)) p.push_back(Copy(rest, 1, bar - 1));
    p.push_back(rest);
    // This has to stop the test on an odd count, because the loop below reads a pattern piece
    // after each description and would run past the end of the vector.
    ASSERT_EQ(p.size() % 2, 0u) << i;
    for (size_t k = 0; k < p.size(); k += 2) {
      EXPECT_FALSE(Trim(p[k]).empty()) << i;
      // The added semicolon gives the last pattern a terminator too, so "*.htm;*.html" is cut into
      // both patterns by the same step. An empty pattern list becomes a single ";" and yields an
      // empty piece, which fails the "*." test.
      UnicodeString patterns = p[k + 1] + u";";
      for (Integer semi; (semi = Pos(u";", patterns)) > 0; patterns = Copy(patterns, semi + 1))
        EXPECT_TRUE(StartsStr(u"*.", Copy(patterns, 1, semi - 1))) << i;
      // The count passed to Copy leaves out both parentheses. For "Text (*.txt)" they stand at 6
      // and 12, so 12 - 6 - 1 = 5 characters are taken from position 7, giving "*.txt".
      Integer open = Pos(u"(", p[k]);
      if (open > 0) { EXPECT_EQ(Copy(p[k], open + 1, Pos(u")", p[k]) - open - 1), p[k + 1]) << i; }
    }
  }
  // Every caption of an action is followed by its hint "short|long".
  for (int i = rvam_act_New; i < rvam_btn_OK; i += 2) {
    // Captions and hints alternate from 61 up to 322, just before rvam_btn_OK at 323. An action
    // must bring both texts: a single one would turn the captions and hints after it around for
    // this loop.
    UnicodeString hint = EnglishMessages[i + 1];
    EXPECT_GT(Pos(u"|", hint), 1) << i;
    EXPECT_EQ(Pos(u"|", EnglishMessages[i]), 0) << i;
  }
}

// The accelerator letter of a text: the character after its single "&", lower-cased; 0 for none.
static Char AcceleratorOf(const UnicodeString& s) {
  // Stopping one short of the end keeps the look at the following character inside the string; a
  // "&" standing last is therefore ignored. The first real marker decides, and later ones are not
  // looked at.
  for (size_t k = 0; k + 1 < s.size(); k++) {
    if (s[k] != u'&') continue;
    if (s[k + 1] == u'&') {
      k++;
      continue;
    }
    Char c = s[k + 1];
    // Capitals are folded because Alt with a letter is the same key in either case: "&File" and
    // "&find" must collide. Digits pass through unchanged.
    return (c >= u'A' && c <= u'Z') ? Char(c - u'A' + u'a') : c;
  }
  return 0;
}

// The fixed pages and the option pages go into one list and share one check. A control added to a
// dialog or menu has to be added to its row here, or a clash with its letter goes unnoticed.
TEST(RVAMessageTable, CaptionsShownTogetherHaveDistinctAccelerators) {
  // Each row: the captions of one menu, menu bar or dialog page, which a user reaches by Alt and
  // one letter; two items with the same letter would make the key ambiguous.
  const std::vector<std::vector<int>> pages = {
      {rvam_ip_Browse, rvam_ip_Width, rvam_ip_Height, rvam_ip_ScaleProportionally, rvam_ip_Reset, rvam_ip_Transparent,
       rvam_ip_TransparentColor, rvam_ip_Change, rvam_ip_White, rvam_ip_InsertImage},
      {rvam_ip_AlternativeText, rvam_ip_Title, rvam_ip_Spacing, rvam_ip_BorderWidth, rvam_ip_BorderColor,
       rvam_ip_BackgroundColor},
      {rvam_ip_Width4, rvam_ip_FillColor, rvam_ip_CellSpacing, rvam_ip_HorizontalCellSpacing,
       rvam_ip_VerticalCellSpacing, rvam_ip_TableBorder, rvam_ip_VisibleBorders, rvam_ip_Autosize,
       rvam_ip_FitToWindow, rvam_ip_Manual, rvam_ip_TableAlignment, rvam_ip_Left, rvam_ip_Center, rvam_ip_Right},
      {rvam_act_InsertTable, rvam_menu_TableInsert, rvam_menu_TableDelete, rvam_menu_TableSelect,
       rvam_act_TableMergeCells, rvam_act_TableSplitCells, rvam_act_TableSplit, rvam_menu_TableCellAlign,
       rvam_menu_TableCellBorders, rvam_menu_TableCellRotation, rvam_act_TableProperties, rvam_act_TableGrid,
       rvam_act_TableToText, rvam_act_TableSort},
      {rvam_act_AlignLeft, rvam_act_AlignCenter, rvam_act_AlignRight, rvam_act_AlignJustify, rvam_act_IndentInc,
       rvam_act_IndentDec, rvam_act_LS100, rvam_act_LS150, rvam_act_LS200, rvam_act_ParaLTR, rvam_act_ParaRTL,
       rvam_act_KeepLinesTogether, rvam_act_KeepWithNext, rvam_act_Bullets, rvam_act_Numbering, rvam_act_Paragraph},
      {rvam_act_Font, rvam_act_FontGrow, rvam_act_FontShrink, rvam_act_FontGrowOnePoint, rvam_act_FontShrinkOnePoint,
       rvam_act_FontColor, rvam_act_FontBackColor, rvam_menu_FontStyle, rvam_act_TextLTR, rvam_act_TextRTL},
      {rvam_cul_Count, rvam_cul_ListType, rvam_cul_NumberingFormat, rvam_cul_StartLevelNumberingFrom, rvam_cul_Font,
       rvam_cul_Image2, rvam_cul_Symbol, rvam_cul_BulletCharacter, rvam_cul_Select, rvam_cul_Left, rvam_cul_Right,
       rvam_cul_Center, rvam_cul_Level, rvam_cul_Indent, rvam_cul_FirstLineIndent, rvam_cul_LeftMargin,
       rvam_cul_TextIndent, rvam_cul_LegalStyleNumbering},
      {zvam_menu_File, zvam_menu_Edit, zvam_menu_View, zvam_menu_Insert, zvam_menu_Format, zvam_menu_Tools,
       zvam_menu_Braille, zvam_menu_Table, zvam_menu_Window, zvam_menu_Help, zvam_menu_MusicBraille},
      {rvam_menu_File, rvam_menu_Edit, rvam_menu_View, rvam_menu_Insert, rvam_menu_Format, rvam_menu_Styles,
       rvam_menu_Table, rvam_menu_Tools, rvam_menu_Window, rvam_menu_Help},
      {zvam_menu_TranslateToBraille, zvam_menu_BackTranslateToPrint, zvam_menu_Emboss, zvam_menu_EmbossPreview,
       zvam_menu_BrailleTable, zvam_menu_Grade1, zvam_menu_Grade2, zvam_menu_ComputerBraille, zvam_menu_SixKeyEntry,
       zvam_menu_BrailleFont},
      {zvam_menu_ShowPrintText, zvam_menu_ShowBrailleText, zvam_menu_ShowBoth, zvam_menu_StatusBar, zvam_menu_Toolbar},
      {zvam_menu_Options, zvam_menu_GoTo, zvam_menu_DocumentStatistics, zvam_menu_SpeakSelection,
       zvam_menu_StopSpeaking, zvam_menu_KeyboardShortcuts, zvam_menu_CheckForUpdates},
      {rvam_act_New, rvam_act_Open, rvam_act_Save, rvam_act_SaveAs, rvam_act_Export, rvam_act_Print,
       rvam_act_QuickPrint, rvam_act_PrintPreview, rvam_act_PageSetup, rvam_act_Exit},
      {rvam_act_Undo, rvam_act_Redo, rvam_act_Cut, rvam_act_Copy, rvam_act_Paste, rvam_act_PasteAsText,
       rvam_act_PasteSpecial, rvam_act_SelectAll, rvam_act_Find, rvam_act_FindNext, rvam_act_Replace},
      {rvam_act_Bold, rvam_act_Italic, rvam_act_Underline, rvam_act_StrikeOut, rvam_act_Subscript,
       rvam_act_Superscript, rvam_act_AllCaps, rvam_act_Overline},
      {rvam_act_InsertFile, rvam_act_InsertPicture, rvam_act_InsertHLine, rvam_act_InsertHyperlink,
       rvam_act_InsertSymbol, rvam_act_InsertNumber, rvam_act_InsertCaption, rvam_act_InsertFootnote,
       rvam_act_InsertEndnote, rvam_act_InsertSidenote, rvam_act_InsertTextBox, rvam_act_InsertPageBreak,
       rvam_act_InsertPageNumber, rvam_act_InsertPageCount, rvam_act_InsertEquation, rvam_act_InsertBookmark},
      {rvam_act_TextLTR, rvam_act_TextRTL, rvam_act_ParaLTR, rvam_act_ParaRTL},
      {rvam_back_Color, rvam_back_None, rvam_back_Stretched, rvam_back_Tiled, rvam_back_Centered,
       rvam_back_TopLeftCorner, rvam_back_Browse},
      {rvam_font_Font3, rvam_font_Size, rvam_font_FontStyle, rvam_font_Bold, rvam_font_Italic, rvam_font_Color,
       rvam_font_Background, rvam_font_Underline, rvam_font_Overline, rvam_font_Strikethrough, rvam_font_AllCapitals},
      {rvam_hp_TextToDisplay, rvam_hp_Target, rvam_hp_WebPageOrFile, rvam_hp_BookmarkInThisDocument, rvam_hp_Browse,
       rvam_hp_Normal, rvam_hp_Highlight},
      {rvam_pbb_Color, rvam_pbb_Width, rvam_pbb_InternalWidth, rvam_pbb_Offsets, rvam_pbb_BorderType, rvam_pbb_None,
       rvam_pbb_Single, rvam_pbb_Double, rvam_pbb_Triple, rvam_pbb_ThickInside, rvam_pbb_ThickOutside},
      {rvam_par_TabPosition, rvam_par_Set, rvam_par_Delete, rvam_par_DeleteAll, rvam_par_Left3, rvam_par_Right3,
       rvam_par_Center2},
      {rvam_par_KeepWithNext, rvam_par_KeepLinesTogether, rvam_par_PageBreakBefore, rvam_par_OutlineLevel,
       rvam_par_LineBreak, rvam_par_WidowControl},
      {rvam_tb_Color, rvam_tb_LightColor, rvam_tb_ShadowColor, rvam_tb_Width, rvam_tb_BorderType, rvam_tb_None,
       rvam_tb_Box, rvam_tb_All},
      {rvam_pg_Left, rvam_pg_Top, rvam_pg_Right, rvam_pg_Bottom, rvam_pg_MirrorMargins, rvam_pg_Portrait,
       rvam_pg_Landscape, rvam_pg_Size, rvam_pg_Source},
      {rvam_pg_Text, rvam_pg_HeaderOnTheFirstPage, rvam_pg_Font, rvam_pg_Left2, rvam_pg_Center, rvam_pg_Right2,
       rvam_pg_Text2, rvam_pg_FooterOnTheFirstPage, rvam_pg_Font2, rvam_pg_Left3, rvam_pg_Center2, rvam_pg_Right3,
       rvam_pg_StartFrom},
      {rvam_ts_Column, rvam_ts_Ascending, rvam_ts_Descending, rvam_ts_CaseSensitive, rvam_ts_ExcludeHeadingRow},
      {rvam_st_Styles2, rvam_st_New, rvam_st_Delete, rvam_st_Import, rvam_st_Export, rvam_st_Name, rvam_st_Kind,
       rvam_st_Parent, rvam_st_StyleForFollowingParagraph, rvam_st_Font, rvam_st_Paragraph, rvam_st_Borders,
       rvam_st_Tabs, rvam_st_Modify, rvam_st_ApplyToSelection},
      {rvam_sti_StylesInFile, rvam_sti_SelectAll, rvam_sti_SelectNone, rvam_sti_InvertSelection, rvam_sti_Override,
       rvam_sti_Rename, rvam_sti_UseExisting, rvam_sti_ImportAllStyles, rvam_sti_ImportOnlySelected},
      {rvam_spell_Ignore, rvam_spell_IgnoreAll, rvam_spell_AddToDictionary},
      {rvam_spellf_NotInDictionary, rvam_spellf_Suggestions, rvam_spellf_IgnoreOnce, rvam_spellf_IgnoreAll,
       rvam_spellf_AddToDictionary, rvam_spellf_Change, rvam_spellf_ChangeAll},
      {rvam_bm_BookmarkName, rvam_bm_Add, rvam_bm_Delete, rvam_bm_GoTo, rvam_bm_Name, rvam_bm_Location},
      {zvam_goto_Page, zvam_goto_Line, zvam_goto_BraillePage, zvam_goto_GoTo2},
      {zvam_finddlg_FindWhat, zvam_finddlg_ReplaceWith, zvam_finddlg_MatchCase, zvam_finddlg_MatchWholeWordOnly,
       zvam_finddlg_SearchInBraille, zvam_finddlg_FindNext, zvam_finddlg_Replace2, zvam_finddlg_ReplaceAll},
      {zvam_printdlg_Printer, zvam_printdlg_Embosser, zvam_printdlg_Properties, zvam_printdlg_All,
       zvam_printdlg_CurrentPage, zvam_printdlg_Selection, zvam_printdlg_Pages, zvam_printdlg_NumberOfCopies,
       zvam_printdlg_Collate, zvam_printdlg_PrintBrailleAsDots, zvam_printdlg_PrintBothPrintAndBraille,
       zvam_printdlg_Interpoint},
      {zvam_opendlg_LookIn, zvam_opendlg_FileName, zvam_opendlg_FilesOfType, zvam_opendlg_Open2,
       zvam_opendlg_Encoding, zvam_opendlg_OpenAsReadOnly, zvam_opendlg_TranslateAfterOpening},
      {zvam_socreinfo_Title, zvam_socreinfo_Composer, zvam_socreinfo_KeySignature, zvam_socreinfo_TimeSignature,
       zvam_socreinfo_Tempo},
      {zvam_insertpic_FileName, zvam_insertpic_Browse, zvam_insertpic_DescriptionForBraille,
       zvam_insertpic_Width, zvam_insertpic_Height, zvam_insertpic_KeepProportions, zvam_insertpic_OriginalSize, zvam_insertpic_EmbossAsTactileGraphic,
       zvam_insertpic_Threshold, zvam_insertpic_Invert, zvam_insertpic_InLineWithText,
       zvam_insertpic_SeparateParagraph},
      {zvam_splitdoc_VolumesOf, zvam_splitdoc_AtEachPageBreak, zvam_splitdoc_AtEachHeadingOfLevel,
       zvam_splitdoc_OutputFolder, zvam_splitdoc_FileNames, zvam_splitdoc_StartEachVolumeOnANew},
  };
  // The pages of the word processor's options: every captioned control between two identifiers.
  const std::pair<int, int> optionPages[] = {
      {zvam_options_Language, zvam_options_RestoreDefaults},
      {zvam_options_BrailleTable, zvam_options_NumberSign},
      {zvam_options_Emphasis, zvam_options_KeepPrintLineBreaks},
      {zvam_options_BlankLineBetweenParagraphs, zvam_options_A4},
      {zvam_options_Embosser2, zvam_options_UnicodeBraille},
      {zvam_options_SpeakWhileTyping, zvam_options_SpeakBrailleDots},
      {zvam_options_AutoSaveEvery, zvam_options_EnterKey},
      {zvam_options_ShowSpacesAndParagraphMarks, zvam_options_ShowPageBreaks},
      {zvam_options_DefaultFolder, zvam_options_Assign}};
  std::vector<std::vector<int>> all = pages;
  for (const auto& [first, last] : optionPages) {
    std::vector<int> page;
    // Option pages are identifier ranges with both ends included, and they also hold texts that
    // have no accelerator. Those are left out here, so a lost "&" on an option page does not fail,
    // whereas in the fixed pages above it does.
    for (int id = first; id <= last; id++)
      if (AcceleratorOf(EnglishMessages[id]) != 0) page.push_back(id);
    all.push_back(page);
  }
  for (const auto& page : all) {
    std::map<Char, int> seen;
    for (int id : page) {
      Char key = AcceleratorOf(EnglishMessages[id]);
      // A caption without a marker gives 0, which would also be entered in the map as if it were a
      // key; this check names it as the real cause.
      EXPECT_NE(key, 0) << id;
      // emplace leaves an existing entry alone and returns it, so on a clash the iterator points
      // at the earlier caption and the failure message can name both identifiers.
      auto [it, added] = seen.emplace(key, id);
      EXPECT_TRUE(added) << id << " and " << it->second << " share an accelerator";
    }
  }
  // A short hint is what a tool tip shows: the command's name, without the dots of its caption.
  for (int i = rvam_act_New + 1; i < rvam_btn_OK; i += 2) {
    // Starting one after rvam_act_New and stepping by two visits only the hints. The part before
    // the bar is cut out, so dots in the long description are allowed.
    UnicodeString hint = EnglishMessages[i];
    EXPECT_FALSE(EndsStr(u"...", Copy(hint, 1, Pos(u"|", hint) - 1))) << i;
  }
}

TEST_F(LangFolderTest, WithoutLangFolderOnlyEnglishAndBuiltInTexts) {
  // The scratch directory has no "Lang" folder in this test; start-up must still leave a usable
  // language list and a default panel.
  RunUnitInitializations();
  EXPECT_EQ(RVALanguageCount(), 1);
  EXPECT_EQ(RVADefaultLanguageIndex, 0);
  EXPECT_EQ(RVACurrentLanguageIndex(), 0);
  EXPECT_EQ(RVACurrentLanguageName(), u"English (US)");
  EXPECT_EQ(Text(rvam_act_New), u"&New");
  // The call yields a character pointer, so the expected value is made a string to compare
  // contents.
  EXPECT_EQ(RVAMessagePChar(rvam_RVF), UnicodeString(u"VazeVeda Format"));
  // The addresses are compared: English refers to the one built-in block itself and not to a copy
  // of it.
  EXPECT_EQ(RVAGetLanguage(0)->SRVMessages, &EnglishPageLayoutBlock());
  EXPECT_EQ(RVAGetLanguage(0)->SRVMessages->Texts[13], u"Page ");
  EXPECT_THROW(RVAGetLanguage(1), EListError);
  // The message count is one past the last identifier, the smallest number that must be refused.
  // The cast is needed because no enumerator stands for a message there.
  EXPECT_THROW(RVAMessageText(static_cast<TRVAMessageID>(RVA_MESSAGE_COUNT)), EListError);
  // The fixture runs the finalizations again when the test is torn down, so they must tolerate a
  // second call with the list and the panel already gone.
  RunUnitFinalizations();
  EXPECT_EQ(RVALanguages, nullptr);
  EXPECT_EQ(RVADefaultLanguageIndex, -1);
  EXPECT_EQ(RVAGetDefaultControlPanel(), nullptr);
}

TEST_F(LangFolderTest, LanguagesInNameOrderFoundByEitherNameWithCase) {
  MakeLangFolder();
  // The literal is split because a hexadecimal escape takes every hexadecimal digit that follows:
  // without the break, the "a" of "ais" would become part of the escape.
  WriteLang("b_french.lang", LangLines("French", "Fran\xC3\xA7" "ais", "fr", 0));
  WriteLang("a_german.lang", LangLines("German", "Deutsch", "de", 0, "1"));
  // The content would make a complete language, so only the file's extension can keep it out of
  // the count below.
  WriteLang("notes.txt", LangLines("Text", "Text", "tx", 0));
  RunUnitInitializations();
  ASSERT_EQ(RVALanguageCount(), 3);
  // German was written second but its file name sorts first, so it takes index 1. The order comes
  // from the file names, not from the language names or the order of writing.
  EXPECT_EQ(RVAGetLanguage(1)->LanguageNameEnglish, u"German");
  EXPECT_EQ(RVAGetLanguage(1)->Charset, 1);
  EXPECT_EQ(RVAGetLanguage(2)->LanguageNameNative, u"Fran\u00E7ais");
  // The start-up panel was made before the choice, in English.
  TRVAControlPanel* panel = RVAGetDefaultControlPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->LanguageIndex(), 0);

  // The choice is made by the native name here and by the English one below. It moves the existing
  // default panel, and so changes what a lookup without a panel returns: message 61 now reads "fr
  // 61".
  RVAChooseLanguage(u"Fran\u00E7ais");
  EXPECT_EQ(panel->LanguageIndex(), 2);
  EXPECT_EQ(RVACurrentLanguageName(), u"French");
  EXPECT_EQ(Text(rvam_act_New), u"fr 61");
  RVAChooseLanguage(u"German");
  EXPECT_EQ(Text(zvam_math_Factorial), u"de 2972");

  // EListError derives from Exception, so its handler has to come first; otherwise a list error
  // would reach the general handler. The name differs from the built-in one only in case, which
  // must be enough to refuse it.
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
  // Only the last message is missing now, and one missing text is enough to leave out the whole
  // file.
  shortFile.pop_back();  // 2976 lines
  WriteLang("1.lang", shortFile);
  // The message texts are complete; what rules the file out is a charset line that is not a
  // number.
  WriteLang("3.lang", LangLines("Word", "Word", "wo", 0, "x"));
  WriteLang("4.lang", {});
  // Three page-layout lines are fewer than a full set, yet the file is accepted: these texts are
  // optional and the absent ones read as empty. Skipped files take no index, so this language is
  // number 1.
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

TEST_F(LangFolderTest, ACharsetOutsideAByteIsTakenAsAByte) {
  MakeLangFolder();
  struct Row {
    const char* file;
    const char* charsetLine;
    Byte windows;  // the byte the charset field holds on Windows
  } rows[] = {{"a.lang", "256", 0}, {"b.lang", "-1", 255}, {"c.lang", "1000", 232}, {"d.lang", "238", 238}};
  for (const Row& r : rows) WriteLang(r.file, LangLines(r.file, r.file, "cs", 0, r.charsetLine));
  RunUnitInitializations();
  ASSERT_EQ(RVALanguageCount(), 5);
  // Language k comes from row k - 1, since the rows are listed in file-name order. The charset
  // keeps the low eight bits: 256 gives 0, -1 gives 255, and 1000 = 3 * 256 + 232 gives 232. The
  // last message shows that the odd charset did not cost the file its texts.
  for (int k = 1; k <= 4; k++) {
    EXPECT_EQ(RVAGetLanguage(k)->Charset, rows[k - 1].windows) << rows[k - 1].charsetLine;
    EXPECT_EQ((*RVAGetLanguage(k)->Messages)[zvam_math_Factorial], u"cs 2972");
  }
}

TEST_F(LangFolderTest, LineBreakEscapesAndEncodings) {
  MakeLangFolder();
  auto lines = LangLines("Breaks", "Breaks", "br", 1);
  // The four header lines come before message 0, hence the offset. The doubled backslash puts the
  // two characters "\" and "n" into the file, not a real line break, which would shift all later
  // messages by one line.
  lines[4 + rvam_act_New] = "Line one\\nLine two";
  // With one page-layout text requested, the last line is text 0 of that block, so the escape is
  // tried there as well.
  lines.back() = "layout\\nsecond";
  WriteLang("a.lang", lines);
  // A byte E7 followed by a plain letter is not valid UTF-8, so the native name comes out right
  // only if a file without the mark is read in the ANSI code page.
  auto ansi = LangLines("Ansi", "Fran\xE7" "ais", "an", 0);  // no byte-order mark: code page 1252
  WriteLang("b.lang", ansi, false);
  RunUnitInitializations();
  ASSERT_EQ(RVALanguageCount(), 3);
  EXPECT_EQ((*RVAGetLanguage(1)->Messages)[rvam_act_New], u"Line one\r\nLine two");
  EXPECT_EQ(RVAGetLanguage(1)->SRVMessages->Texts[0], u"layout\r\nsecond");
  EXPECT_EQ(RVAGetLanguage(2)->LanguageNameNative, u"Fran\u00E7ais");
}

TEST_F(LangFolderTest, LinesAfterThePageLayoutTextsAreNotReadInAnyEncoding) {
  MakeLangFolder();
  // Each file: every message, the 61 page-layout texts, then a great many lines that must not
  // reach the language; written in UTF-16 of both byte orders and in UTF-8, with each kind of
  // line end.
  struct Case {
    const char* name;
    const char* bom;
    int width;  // 1: UTF-8; 2: UTF-16 LE; -2: UTF-16 BE
    const char* eol;
  } cases[] = {{"a.lang", "\xFF\xFE", 2, "\r"},
               {"b.lang", "\xFE\xFF", -2, "\n"},
               {"c.lang", "\xEF\xBB\xBF", 1, "\r\n"},
               {"d.lang", "\xFF\xFE", 2, "\r\n"}};
  for (const auto& c : cases) {
    auto lines = LangLines(c.name, c.name, c.name, 61);
    // Blank lines alternate with filled ones, so neither an empty line nor a filled one may be
    // what ends the reading.
    for (int k = 0; k < 20000; k++) lines.push_back(k % 2 ? "" : "beyond");
    std::string text;
    for (const auto& l : lines) text += l + c.eol;
    std::string bytes = c.bom;
    for (char ch : text) {
      // The text is plain ASCII, so UTF-16 needs just a zero byte beside each character: "A"
      // becomes 41 00 in little-endian order and 00 41 in big-endian. The braces make a string of
      // exactly two characters; parentheses would mean a repeat count and a fill character.
      if (c.width == 1) bytes += ch;
      else if (c.width == 2) bytes += std::string{ch, '\0'};
      else bytes += std::string{'\0', ch};
    }
    WriteFileAtomically(U8(std::string("Lang/") + c.name), bytes);
  }
  RunUnitInitializations();
  ASSERT_EQ(RVALanguageCount(), 5);
  for (int k = 1; k <= 4; k++) {
    TRVALanguageInfo* lang = RVAGetLanguage(k);
    std::string tag = cases[k - 1].name;
    EXPECT_EQ(lang->LanguageNameEnglish, U8(tag)) << k;
    EXPECT_EQ((*lang->Messages)[zvam_math_Factorial], U8(tag + " 2972")) << k;
    ASSERT_NE(lang->SRVMessages, nullptr);
    EXPECT_EQ(lang->SRVMessages->Texts[60], U8(tag + " layout 60")) << k;
    // The lines kept in memory are bounded too: the 20000 extra lines must not be stored, even if
    // no text shows them.
    EXPECT_LE(lang->PageLayoutLines.size(), size_t(RV_PAGELAYOUT_MESSAGE_COUNT)) << k;
  }
}

TEST_F(LangFolderTest, FilesOpenedByTheirListedNamesAndReadOnlyAsFarAsTheirLines) {
  MakeLangFolder();
  // The bytes of a file: the four header lines, Messages message lines, Layout page-layout lines
  // (all complete lines), then Tail.
  auto bytesOf = [](const std::string& tag, int messages, int layout, const std::string& tail = "") {
    std::vector<std::string> lines = LangLines(tag, tag, tag, layout);
    // Lines are cut from the end, so a shortened message count works only with no page-layout
    // lines. With 100 messages and 0 layout lines the file keeps 104 lines; asking for 5 layout
    // lines as well would keep 105 messages instead.
    lines.resize(RVA_LANG_HEADER_LINES + messages + layout);
    std::string bytes = "\xEF\xBB\xBF";
    for (const auto& l : lines) bytes += l + "\r\n";
    return bytes + tail;
  };
  // 65 MB of lines that are no texts of the language.
  std::string otherLines;
  const std::string other = std::string(63, 'o') + "\r\n";
  otherLines.reserve(other.size() * 1065000);
  for (int k = 0; k < 1065000; ++k) otherLines += other;
  // The cast comes before the shift because 1 as an int is too narrow to be shifted by 40. Reading
  // such a file whole would not finish in reasonable time or memory, so the loader has to stop at
  // the lines it needs.
  constexpr uintmax_t kSparse = uintmax_t(1) << 40;  // a terabyte of zeros that the disk never holds
  // The two rows cut off by zeros differ in where the endless line begins. After 10 layout texts
  // the language is complete and the rest reads as empty; after 100 messages a required text has
  // no end, so the file is dropped.
  const struct Row {
    const char* name;      // as the folder holds it: not always UTF-8
    std::string tag;       // the language the file holds
    int messages, layout;  // its complete message and page-layout lines
    std::string tail;      // what follows them
    bool sparse;           // then runs on with zeros, one line without end
    bool kept;
  } rows[] = {
      {"caf\xE9.lang", "latin-1 name", RVA_MESSAGE_COUNT, 2, "", false, true},
      // What the name above becomes through UTF-16 and back: another file.
      {"caf\xEF\xBF\xBD.lang", "replacement character", RVA_MESSAGE_COUNT, 2, "", false, true},
      // Through UTF-16 the backslash turns into a folder delimiter, naming the file below.
      {"x\\y.lang", "backslash", RVA_MESSAGE_COUNT, 2, "", false, true},
      {"x/y.lang", "in a folder", RVA_MESSAGE_COUNT, 2, "", false, false},
      {"tail.lang", "long tail", RVA_MESSAGE_COUNT, RV_PAGELAYOUT_MESSAGE_COUNT, otherLines, false, true},
      {"zeros.lang", "endless tail", RVA_MESSAGE_COUNT, RV_PAGELAYOUT_MESSAGE_COUNT, "", true, true},
      {"layout cut.lang", "page-layout text without end", RVA_MESSAGE_COUNT, 10, "", true, true},
      {"messages cut.lang", "message without end", 100, 0, "", true, false},
  };
  ASSERT_TRUE(ForceDirectories(u"Lang/x"));
  for (const Row& r : rows) {
    // The path stays a byte string and goes straight to the file stream. Passing it through UTF-16
    // would change the names that are not UTF-8 and so create other files than the rows describe.
    const std::string path = std::string("Lang/") + r.name;
    {
      // The inner block closes the stream, so that the complete lines are on disk before the file
      // is lengthened below.
      std::ofstream out(path, std::ios::binary);
      out << bytesOf(r.tag, r.messages, r.layout, r.tail);
      ASSERT_TRUE(out.good()) << r.name;
    }
    if (r.sparse) {
      std::error_code ec;
      // Lengthening the file fills the gap with zeros, which a file system with sparse files does
      // not store. The error-code form turns a refusal, for example by a file system with a
      // smaller size limit, into a test failure with its message and not an exception.
      std::filesystem::resize_file(path, kSparse, ec);
      ASSERT_FALSE(ec) << ec.message();
    }
  }
  RunUnitInitializations();

  std::vector<const Row*> kept;
  for (const Row& r : rows)
    if (r.kept) kept.push_back(&r);
  // In the order of the names' bytes.
  std::sort(kept.begin(), kept.end(), [](const Row* a, const Row* b) { return std::string(a->name) < b->name; });
  // Six rows are marked as kept, so seven languages are expected with English. Stopping on a
  // mismatch keeps the loop below from asking for a language that is not there.
  ASSERT_EQ(RVALanguageCount(), 1 + Integer(kept.size()));
  for (size_t k = 0; k < kept.size(); ++k) {
    const Row& r = *kept[k];
    SCOPED_TRACE(r.tag);
    TRVALanguageInfo* lang = RVAGetLanguage(Integer(k) + 1);
    EXPECT_EQ(lang->LanguageNameEnglish, U8(r.tag));
    EXPECT_EQ((*lang->Messages)[zvam_math_Factorial], U8(r.tag + " 2972"));
    ASSERT_NE(lang->SRVMessages, nullptr);
    // The loop runs over the full set of 61 texts and not just the ones written, which also proves
    // that nothing of the tail slipped into the places after the last complete line.
    for (int j = 0; j < RV_PAGELAYOUT_MESSAGE_COUNT; ++j)
      EXPECT_EQ(lang->SRVMessages->Texts[j], j < r.layout ? U8(r.tag + " layout " + std::to_string(j)) : u"") << j;
  }
}

TEST_F(LangFolderTest, PageLayoutBlocksFromTheLinesAfterTheMessages) {
  MakeLangFolder();
  WriteLang("a.lang", LangLines("Bare", "Bare", "ba", 0));    // 2977 lines
  // One page-layout line more than the 61 the block holds; the surplus line must be ignored
  // without spoiling the others.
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
  // The language is looked up by name, and the block passed in is attached by pointer in place of
  // the one it had. A name that differs in case finds nothing and gives false.
  EXPECT_TRUE(RVAAttachPageLayoutMessages(u"Full", bare));
  EXPECT_EQ(RVAGetLanguage(2)->SRVMessages, bare);
  EXPECT_FALSE(RVAAttachPageLayoutMessages(u"full", full));
}

TEST_F(LangFolderTest, ControlPanelColourNamesFollowItsLanguage) {
  MakeLangFolder();
  WriteLang("a.lang", LangLines("Other", "Other", "ot", 0));
  RunUnitInitializations();
  // Kept for later, because the panel made in the block below takes over as the default and this
  // one would otherwise be out of reach.
  TRVAControlPanel* startup = RVAGetDefaultControlPanel();
  {
    TRVAControlPanel panel;
    EXPECT_EQ(RVAGetDefaultControlPanel(), &panel);  // replaces the start-up panel as default
    EXPECT_EQ(UnicodeString(panel.ColorNames[5].Name), u"Dark blue");
    // The colour value holds red in the low byte and blue in the high one: dark blue is 0x800000
    // here, and entry 16, red, is 0x0000FF.
    EXPECT_EQ(panel.ColorNames[5].Color, 0x800000);
    panel.SetLanguageIndex(1);
    // The names are refilled from the new language: entry 0 is message 365 and entry 39 is message
    // 404. The colour values do not depend on the language.
    EXPECT_EQ(UnicodeString(panel.ColorNames[0].Name), u"ot 365");
    EXPECT_EQ(UnicodeString(panel.ColorNames[39].Name), u"ot 404");
    EXPECT_EQ(panel.ColorNames[39].Color, 0xFFFFFF);
    // A bad index raises and leaves the panel as it was.
    EXPECT_THROW(panel.SetLanguageIndex(7), EListError);
    EXPECT_EQ(panel.LanguageIndex(), 1);
    EXPECT_EQ(UnicodeString(panel.ColorNames[0].Name), u"ot 365");
    // Index -1 is accepted and means no language. The colour names then fall back to the built-in
    // English ones, but a message lookup through the panel raises, while asking for the language's
    // name gives an empty text.
    panel.SetLanguageIndex(-1);
    EXPECT_EQ(UnicodeString(panel.ColorNames[0].Name), u"Black");
    EXPECT_EQ(panel.ColorNames[16].Color, 0x0000FF);
    // A lookup through a panel with no language raises the list-index error.
    EXPECT_THROW(RVAMessageText(rvam_act_New, &panel), EListError);
    EXPECT_EQ(RVACurrentLanguageName(&panel), u"");
    panel.SetLanguageIndex(1);
    TRVAControlPanel second;  // takes the default panel's language
    EXPECT_EQ(second.LanguageIndex(), 1);
    // A second panel does not displace a default made by the program; only the start-up panel gave
    // way above. A lookup without a panel therefore still uses the first one.
    EXPECT_EQ(RVAGetDefaultControlPanel(), &panel);
    EXPECT_EQ(Text(rvam_act_New), u"ot 61");
    EXPECT_EQ(Text(rvam_act_New, startup), u"&New");
    // The panel's Language property: the English name; set by either name, only for this panel.
    EXPECT_EQ(second.Language(), u"Other");
    second.SetLanguage(u"English (US)");
    EXPECT_EQ(second.LanguageIndex(), 0);
    EXPECT_EQ(panel.LanguageIndex(), 1);
    try {
      second.SetLanguage(u"Nowhere");
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"Invalid language: Nowhere");
    }
    EXPECT_EQ(second.Language(), u"English (US)");
  }
  // When the panels of the block are destroyed, the start-up panel becomes the default again, so
  // no lookup is left pointing at a dead panel.
  EXPECT_EQ(RVAGetDefaultControlPanel(), startup);
}

// Loaded again while panels live, the languages keep their users: a panel stays with its language
// wherever it now stands in the list, or goes to English when it is gone; its colour names are
// its language's, and every language loaded has its page-layout texts.
TEST_F(LangFolderTest, PanelsKeepTheirLanguagesWhenTheLanguagesAreLoadedAgain) {
  MakeLangFolder();
  WriteLang("b.lang", LangLines("First", "First", "fi", 0));
  WriteLang("c.lang", LangLines("Second", "Second", "se", 0));
  RunUnitInitializations();
  // What the folder holds when the languages are loaded again, and the language each panel (on
  // the built-in names, which is none, English, First, Second) has then.
  const struct {
    const char* name;
    // Run between two loads to alter the folder. The functions capture nothing and can still write
    // files because WriteLang is a static member of the fixture.
    std::function<void()> change;
    std::vector<const char16_t*> languages;
  } reloads[] = {
      {"the same files", [] {}, {u"", u"English (US)", u"First", u"Second"}},
      {"no files", [] {
         DeleteFile(u"Lang/b.lang");
         DeleteFile(u"Lang/c.lang");
       }, {u"", u"English (US)", u"English (US)", u"English (US)"}},
      {"other texts in the same files", [] {
         WriteLang("b.lang", LangLines("First", "First", "changed", 0));
         WriteLang("c.lang", LangLines("Second", "Second", "changed too", 0));
       }, {u"", u"English (US)", u"First", u"Second"}},
      {"a language before them, one gone", [] {
         WriteLang("a.lang", LangLines("Before", "Before", "be", 0));
         DeleteFile(u"Lang/b.lang");
       }, {u"", u"English (US)", u"English (US)", u"Second"}},
  };
  for (const auto& reload : reloads) {
    SCOPED_TRACE(reload.name);
    // Earlier rounds leave the folder changed, so every round first restores the same two files
    // and loads them, giving First index 1 and Second index 2. In the first round there is no such
    // file to delete, and the result is not looked at.
    DeleteFile(u"Lang/a.lang");
    WriteLang("b.lang", LangLines("First", "First", "fi", 0));
    WriteLang("c.lang", LangLines("Second", "Second", "se", 0));
    RVALoadLangFiles();
    ASSERT_EQ(RVALanguageCount(), 3);
    // The panels are held by pointer so that they keep their addresses while the vector grows.
    // They are destroyed at the end of the round, before the next one reloads the languages.
    std::vector<std::unique_ptr<TRVAControlPanel>> panels;
    for (Integer index : {-1, 0, 1, 2}) {
      panels.push_back(std::make_unique<TRVAControlPanel>());
      panels.back()->SetLanguageIndex(index);
    }
    ASSERT_EQ(UnicodeString(panels[3]->ColorNames[0].Name), u"se 365");
    // A name taken from a panel lives as long as its language, whatever the panel shows later.
    const char16_t* held = panels[2]->ColorNames[0].Name;
    // Going to another language and back makes the panel fill its names twice. The pointer taken
    // before must still read "fi 365", so the text has to belong to the language and not to the
    // panel's own storage.
    panels[2]->SetLanguageIndex(2);
    panels[2]->SetLanguageIndex(1);
    EXPECT_EQ(UnicodeString(held), u"fi 365");
    reload.change();
    RVALoadLangFiles();
    // The last case tells names from indexes: Before now stands at 1, where First was. The panel
    // that used First must go to English, not to whatever language took its number.
    for (size_t p = 0; p < panels.size(); ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(panels[p]->Language(), reload.languages[p]);
      // The panel without a language is compared with the built-in table, since a message lookup
      // through it would raise. For the others the names must match a fresh lookup, which in the
      // case with changed texts gives "changed 365" and not the old "fi 365".
      for (int i = 0; i < RVA_COLOR_COUNT; ++i)
        EXPECT_EQ(UnicodeString(panels[p]->ColorNames[i].Name),
                  p == 0 ? UnicodeString(EnglishMessages[rvam_cl_Black + i])
                         : RVAMessageText(static_cast<TRVAMessageID>(rvam_cl_Black + i), panels[p].get()))
            << i;
    }
    for (Integer k = 1; k < RVALanguageCount(); ++k) EXPECT_NE(RVAGetLanguage(k)->SRVMessages, nullptr) << k;
    // A new panel takes the default language, which was kept the same way.
    EXPECT_NO_THROW(TRVAControlPanel());
  }
}
