// The textual forms of styles: INI keys of text styles, RTF, OOXML and CSS of text and paragraph
// styles, HTML and CSS of list styles and the whole sheet as CSS. Expected texts are hand-written
// fixtures in tests/data/stylewriters; RTF and OOXML are also given to real readers when present.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Classes.h"
#include "CommaLocale.h"
#include "Graphics.h"
#include "IniFiles.h"
#include "RVHTMLFuncs.h"
#include "RVRTFSave.h"
#include "engine/foundation/RTFTestTables.h"
#include "RVStyle.h"
#include "SysUtils.h"

namespace {

// TEST_DATA_DIR is joined to the literal as a string, so the build has to define it as a quoted
// path.
std::string DataPath(const std::string& name) { return std::string(TEST_DATA_DIR) + "/stylewriters/" + name; }

std::string Fixture(const std::string& name) {
  // Binary mode keeps the \r\n line ends as they are in the file, since the writers' output is
  // compared byte by byte.
  std::ifstream in(DataPath(name), std::ios::binary);
  // A missing file is reported as a failure but does not stop the test; the caller goes on with an
  // empty string.
  EXPECT_TRUE(in.good()) << "missing fixture " << name;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A fixture of one case a line: the name, a blank, the expected text.
std::map<std::string, std::string> Cases(const std::string& name) {
  std::map<std::string, std::string> cases;
  std::istringstream in(Fixture(name));
  std::string line;
  while (std::getline(in, line)) {
    const size_t blank = line.find(' ');
    // Only the first blank separates, so the expected text may hold blanks itself. Lines without a
    // blank are skipped, and a repeated name keeps the last text.
    if (blank != std::string::npos) cases[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return cases;
}

std::string Text(TMemoryStream& ms) {
  // The length comes from the stream's size and not from a terminating zero, so zero bytes in the
  // output would be compared as well.
  return std::string(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}

// The writers put their text on a stream. This runs one against a memory stream and returns the
// bytes, and the RTFOf, CSSOf and SheetCSS helpers are built on it.
std::string Collect(const std::function<void(TStream*)>& write) {
  TMemoryStream ms;
  write(&ms);
  return Text(ms);
}

// ---- the real readers -----------------------------------------------------------------------

bool HaveTool(const char* tool) {
  // The shell's own lookup succeeds when the tool is on the path, and its output is discarded.
  // Tests use this to leave out checks by a program that is not installed.
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class TWritersTempDir {
 public:
  TWritersTempDir() {
    // The process number keeps test programs that run side by side apart. Two objects in one
    // process would share the folder, and the first to go would delete it for both, so hold one at
    // a time.
    FPath = std::filesystem::temp_directory_path() / ("rvstylewriters-" + std::to_string(getpid()));
    std::filesystem::create_directories(FPath);
  }
  ~TWritersTempDir() {
    std::error_code ec;
    // This overload reports through the error code instead of throwing, which matters in a
    // destructor.
    std::filesystem::remove_all(FPath, ec);
  }
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::string path = (FPath / name).string();
    // The stream is a temporary and is closed at the end of the statement. The bytes are therefore
    // handed to the system before the path is given to another program. An existing file is
    // replaced.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  std::filesystem::path FPath;
};

struct ToolResult {
  // It stays -1 when the command could not be started. Otherwise it is the wait status as pclose
  // returns it, which is 0 exactly when the program ended with exit code 0.
  int Status = -1;
  std::string Out, Err;
};

ToolResult RunTool(const std::string& command, const TWritersTempDir& dir) {
  ToolResult r;
  // Errors go to a file and only the standard output through the pipe. With one pipe to read, the
  // program cannot block on a full second one.
  const std::string errFile = dir.File("stderr.txt", "");
  FILE* p = popen((command + " 2>" + errFile).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  // pclose waits for the program to end, so the error file is complete before it is read.
  r.Status = pclose(p);
  std::ifstream in(errFile);
  std::ostringstream ss;
  ss << in.rdbuf();
  r.Err = ss.str();
  return r;
}

// The colour table of the export: the automatic colour, then "\redR\greenG\blueB;" for each colour
// after the window-text colour, in index order.
std::string ColorTable(const TTestRTFTables& tables) {
  std::string s = "{\\colortbl;";
  // Entry 0 is the automatic colour, already written as the lone semicolon. Starting at 1 keeps
  // the index of a colour equal to the number used after \cf. A red entry becomes
  // "\red255\green0\blue0;".
  for (size_t i = 1; i < tables.Colors.size(); ++i) {
    const Cardinal rgb = ColorToRGB(tables.Colors[i]);
    s += "\\red" + std::to_string(rgb & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
         std::to_string((rgb >> 16) & 0xFF) + ";";
  }
  return s + "}";
}

// ---- text styles ------------------------------------------------------------------------------

struct TextCase {
  // The name is the key into both text fixtures and the label in failure messages, so a new case
  // needs a line in each of the two files.
  const char* Name;
  std::function<void(TFontInfo&)> Setup;
  // Only the OOXML writer is given a set of properties; the RTF writer is run on the whole style.
  TRVFontInfoProperties OOXMLProps;
};

void Underlined(TFontInfo& f, TRVUnderlineType t) {
  // SetStyle replaces the whole set, so a caller that wants bold or strikeout as well has to set
  // the full combination afterwards.
  f.SetStyle({fsUnderline});
  f.SetUnderlineType(t);
}

const TRVFontInfoProperties ShiftProps{rvfiSubSuperScriptType, rvfiSize, rvfiCharScale, rvfiCharSpacing, rvfiVShift};

std::vector<TextCase> TextCases() {
  std::vector<TextCase> cases;
  const char* const ulNames[] = {"ul-normal",      "ul-thick",           "ul-double",         "ul-dotted",
                                 "ul-thickdotted", "ul-dashed",          "ul-thickdashed",    "ul-longdashed",
                                 "ul-thicklongdashed", "ul-dashdotted",  "ul-thickdashdotted", "ul-dashdotdotted",
                                 "ul-thickdashdotdotted"};
  // The loop turns the index into the enumeration value, so the names above have to stand in the
  // order of TRVUnderlineType.
  for (int t = 0; t < 13; ++t)
    cases.push_back({ulNames[t], [t](TFontInfo& f) { Underlined(f, static_cast<TRVUnderlineType>(t)); },
                     {rvfiUnderline}});
  cases.push_back({"ul-colored",
                   [](TFontInfo& f) {
                     Underlined(f, rvutDouble);
                     f.SetUnderlineColor(clRed);
                   },
                   {rvfiUnderline, rvfiUnderlineColor}});
  cases.push_back({"sub", [](TFontInfo& f) { f.SetSubSuperScriptType(rvsssSubscript); }, ShiftProps});
  cases.push_back({"super", [](TFontInfo& f) { f.SetSubSuperScriptType(rvsssSuperScript); }, ShiftProps});
  cases.push_back({"super-shift",
                   [](TFontInfo& f) {
                     f.SetSubSuperScriptType(rvsssSuperScript);
                     // The shift is a percentage of the font size: 30 % of 24 half points is 7.2
                     // half points before rounding.
                     f.SetVShift(30);
                     f.SetSizeDouble(24);
                   },
                   ShiftProps});
  // -50 % of 10.5 points is -10.5 half points: the half goes to the even neighbour.
  cases.push_back({"sub-shift",
                   [](TFontInfo& f) {
                     f.SetSubSuperScriptType(rvsssSubscript);
                     f.SetVShift(-50);
                     f.SetSizeDouble(21);
                   },
                   ShiftProps});
  // The size is left at its default of 20 half points, so a shift of 50 % makes 10 half points.
  cases.push_back({"shift-up", [](TFontInfo& f) { f.SetVShift(50); }, ShiftProps});
  cases.push_back({"scale", [](TFontInfo& f) { f.SetCharScale(150); }, ShiftProps});
  cases.push_back({"spacing", [](TFontInfo& f) { f.SetCharSpacing(2); }, ShiftProps});
  cases.push_back({"spacing-neg", [](TFontInfo& f) { f.SetCharSpacing(-1); }, ShiftProps});
  cases.push_back({"hidden", [](TFontInfo& f) { f.SetOptions({rvteoHidden}); }, ShiftProps});
  cases.push_back(
      {"protected", [](TFontInfo& f) { f.SetProtection({rvprModifyProtect, rvprDeleteProtect}); }, ShiftProps});
  cases.push_back({"protected-partial", [](TFontInfo& f) { f.SetProtection({rvprModifyProtect}); }, ShiftProps});
  // A size of 20 pixels: RTF and OOXML give positive half points, the shift is of the amount.
  cases.push_back({"pixels",
                   [](TFontInfo& f) {
                     // A negative size means pixels: -30 stands for 15 points, which are 20 pixels
                     // at 96 dpi.
                     f.SetSizeDouble(-30);
                     f.SetVShift(50);
                   },
                   ShiftProps});
  // Many properties at once, written with the full property set, so that their order and their
  // combination are tested and not just single values.
  cases.push_back({"full",
                   [](TFontInfo& f) {
                     f.SetStyle({fsBold, fsItalic, fsStrikeOut});
                     f.SetStyleEx({rvfsAllCaps});
                     f.SetBiDiMode(rvbdRightToLeft);
                     f.SetCharset(204);
                     f.SetColor(clRed);
                     f.SetBackColor(clYellow);
                   },
                   RVAllFontInfoProperties});
  return cases;
}

// A sheet of pixels at 96 dpi with one text style more than a new sheet has.
struct TextFixture {
  TRVStyle sheet;
  // The sheet owns this style, which lives as long as the fixture. The sheet has to stay declared
  // before it, because the initializer adds the style to the finished sheet.
  TFontInfo* style;
  TextFixture() : style(sheet.TextStyles()->Add()) {}
};

// With inherited set, a style equal to the defaults writes nothing at all; without it, the font
// size is stated even then, as \fs20.
std::string RTFOf(const TCustomRVFontInfo& f, TCustomRVRTFTables& tables, const TRVStyle& sheet, bool inherited) {
  return Collect([&](TStream* s) { f.SaveRTFToStream(s, nullptr, &tables, &sheet, inherited); });
}

TEST(RVTextStyleWriters, RTFAndOOXMLOfUnderlinesScriptsSpacingHiddenAndProtected) {
  const auto rtf = Cases("text-rtf.txt");
  const auto ooxml = Cases("text-ooxml.txt");
  const auto cases = TextCases();
  // Comparing the counts catches a fixture line that no case uses any more. The opposite, a case
  // without its line, is caught inside the loop.
  EXPECT_EQ(rtf.size(), cases.size());
  EXPECT_EQ(ooxml.size(), cases.size());
  for (const TextCase& c : cases) {
    // Each case gets a sheet and colour tables of its own, so no property or colour number carries
    // over from the case before.
    TextFixture fx;
    c.Setup(*fx.style);
    TTestRTFTables tables;
    // The colours have to be entered first, as the writer only looks them up and never adds one.
    tables.AddTextStyleColors(*fx.style);
    // The assertion ends the test with the name of the case, where at() would throw without it.
    ASSERT_TRUE(rtf.count(c.Name)) << c.Name;
    EXPECT_EQ(RTFOf(*fx.style, tables, fx.sheet, false), rtf.at(c.Name)) << c.Name;
    ASSERT_TRUE(ooxml.count(c.Name)) << c.Name;
    EXPECT_EQ(fx.style->GetOOXMLStr(&fx.sheet, c.OOXMLProps), ooxml.at(c.Name)) << c.Name;
  }
}

TEST(RVTextStyleWriters, RTFOfDefaultsAndColourNumbersFromTheTables) {
  TextFixture fx;
  TTestRTFTables tables;
  EXPECT_EQ(RTFOf(*fx.style, tables, fx.sheet, true), "");
  EXPECT_EQ(RTFOf(*fx.style, tables, fx.sheet, false), "\\fs20");
  // Entry 0 is there from the start, so blue becomes 1 and green 2. The three entries counted
  // below are these, and red, added last, becomes 3.
  tables.AddColor(clBlue);
  tables.AddColor(clGreen);
  fx.style->SetColor(clRed);
  fx.style->SetBackColor(clBlue);
  fx.style->SetStyle({fsUnderline});
  fx.style->SetUnderlineColor(clGreen);
  // A colour that the tables lack (red was never added) is written as the automatic colour 0,
  // never as a number outside the written colour table; writing adds nothing.
  EXPECT_EQ(RTFOf(*fx.style, tables, fx.sheet, true), "\\ul\\ulc2\\chcbpat1\\cf0");
  EXPECT_EQ(tables.Colors.size(), 3u);
  tables.AddColor(clRed);
  EXPECT_EQ(RTFOf(*fx.style, tables, fx.sheet, true), "\\ul\\ulc2\\chcbpat1\\cf3");
  // No tables at all: every colour is the automatic one.
  EXPECT_EQ(Collect([&](TStream* s) { fx.style->SaveRTFToStream(s, nullptr, nullptr, &fx.sheet, true); }),
            "\\ul\\ulc0\\chcbpat0\\cf0");
}

TEST(RVTextStyleWriters, OOXMLOfSizeAloneAndUnderlineColourAlone) {
  TextFixture fx;
  EXPECT_EQ(fx.style->GetOOXMLStr(&fx.sheet, {rvfiSize}), "<w:sz w:val=\"20\"/>");
  fx.style->SetUnderlineColor(clRed);
  EXPECT_EQ(fx.style->GetOOXMLStr(&fx.sheet, {rvfiUnderlineColor}), "<w:u w:color=\"FF0000\"/>");
  // The style is not underlined. When the underline itself is asked for, "none" is written and the
  // colour is dropped with it, though the colour asked for alone is written.
  EXPECT_EQ(fx.style->GetOOXMLStr(&fx.sheet, {rvfiUnderline, rvfiUnderlineColor}), "<w:u w:val=\"none\"/>");
}

// The last argument is the indent put before each property, which is why the expected lines begin
// with a blank. With multiline off, the properties follow each other on one line.
std::string CSSOf(const TCustomRVFontInfo& f, const TCustomRVFontInfo* base, bool jump, bool multiline = true) {
  return Collect([&](TStream* s) { f.SaveCSSToStream(s, base, multiline, true, jump, " "); });
}

TEST(RVTextStyleWriters, CSSAgainstABaseWritesOnlyTheDifference) {
  TextFixture fx;
  TFontInfo* f = fx.style;
  // Browsers underline links by themselves. A link without underline has to say so even where it
  // equals its base, while the same style as plain text writes nothing.
  EXPECT_EQ(CSSOf(*f, f, true), " text-decoration: none;\r\n");
  EXPECT_EQ(CSSOf(*f, f, false), "");
  TFontInfo* g = fx.sheet.TextStyles()->Add();
  // This size is in half points, so 21 comes out as 10.5pt.
  g->SetSizeDouble(21);
  g->SetStyleEx({rvfsAllCaps});
  g->SetBackColor(clYellow);
  g->SetCharSpacing(3);
  g->SetBiDiMode(rvbdRightToLeft);
  g->SetOptions({rvteoHidden});
  EXPECT_EQ(CSSOf(*g, f, false),
            " font-size: 10.5pt;\r\n display: none;\r\n  direction: rtl;\r\n letter-spacing: 3px;\r\n"
            " text-transform: uppercase;\r\n background-color: #FFFF00;\r\n");
  // In the other direction, a property that the base sets and this style lacks has to be written
  // back to its neutral value, or the base's value would show through.
  EXPECT_EQ(CSSOf(*f, g, false),
            " font-size: 10pt;\r\n  direction: inherit;\r\n letter-spacing: 0px;\r\n text-transform: none;\r\n"
            " background-color: transparent;\r\n");
  // Without a base and on one line, the background is always stated.
  EXPECT_EQ(CSSOf(*f, nullptr, false, false),
            " font-size: 10pt; font-family: 'Arial', 'Helvetica', sans-serif; font-style: normal; font-weight: normal;"
            " color: #000000; background-color: transparent; text-decoration: none;");
}

TEST(RVTextStyleWriters, CSSSizesOfScriptsAndPixelSizes) {
  struct Case {
    Integer sizeDouble;
    TRVSubSuperScriptType script;
    // A script is written at about two thirds of its size, in whole units: 12pt becomes 8pt, 13pt
    // becomes 9pt, and 16px, from -24 half points, becomes 11px.
    const char* want;
  } cases[] = {{20, rvsssNormal, " font-size: 10pt;"},     {21, rvsssNormal, " font-size: 10.5pt;"},
               {24, rvsssSuperScript, " font-size: 8pt;"},  {26, rvsssSubscript, " font-size: 9pt;"},
               {-24, rvsssNormal, " font-size: 16px;"},     {-24, rvsssSubscript, " font-size: 11px;"}};
  for (const Case& c : cases) {
    TextFixture fx;
    fx.style->SetSizeDouble(c.sizeDouble);
    fx.style->SetSubSuperScriptType(c.script);
    const std::string css = CSSOf(*fx.style, nullptr, false);
    // Only the text before the first line end is compared, which is the font size, the first
    // property written.
    EXPECT_EQ(css.substr(0, css.find('\r')), c.want) << c.sizeDouble;
  }
  // Between a normal style and a script, the sizes as written decide.
  TextFixture fx;
  TFontInfo* sup = fx.sheet.TextStyles()->Add();
  sup->SetSizeDouble(24);
  sup->SetSubSuperScriptType(rvsssSuperScript);
  // 16 half points are 8pt, the very size the 12pt superscript is written with, so no font size is
  // needed. At 20 half points the base has 10pt and the 8pt must be stated.
  fx.style->SetSizeDouble(16);
  EXPECT_EQ(CSSOf(*sup, fx.style, false), " vertical-align: super;\r\n");
  fx.style->SetSizeDouble(20);
  EXPECT_EQ(CSSOf(*sup, fx.style, false), " font-size: 8pt;\r\n vertical-align: super;\r\n");
  // A base shifted where this style is not: its shift is undone.
  EXPECT_EQ(CSSOf(*fx.style, sup, false), " font-size: 10pt;\r\n vertical-align: baseline;\r\n");
}

// CSS output keeps "underline" for the plain, uncoloured kind. The other kinds and coloured lines
// become a bottom border, and the decoration then says "none" so that the line is not drawn twice.
TEST(RVTextStyleWriters, CSSUnderlinesAsDecorationOrBottomBorder) {
  struct Case {
    TRVUnderlineType type;
    TColor color;
    TColor hoverColor;
    const char* decoration;
    const char* border;
    const char* hoverBorder;
  } cases[] = {
      {rvutNormal, clNone, clNone, "underline", "", ""},
      {rvutNormal, clRed, clNone, "none", "border-bottom: solid 1px #FF0000", "border-bottom: solid 1px #FF0000"},
      {rvutThick, clNone, clNone, "none", "border-bottom: solid 2px", "border-bottom: solid 2px"},
      {rvutDouble, clNone, clBlue, "none", "border-bottom: double", "border-bottom: double #0000FF"},
      {rvutThickDotted, clNone, clNone, "none", "border-bottom: dotted 2px", "border-bottom: dotted 2px"},
      {rvutDashDotDotted, clNone, clNone, "none", "border-bottom: dashed 1px", "border-bottom: dashed 1px"},
      {rvutThickLongDashed, clNone, clNone, "none", "border-bottom: dashed 2px", "border-bottom: dashed 2px"},
  };
  for (const Case& c : cases) {
    TextFixture fx;
    Underlined(*fx.style, c.type);
    // Strikeout is added in each case, so the decoration is tested as a combination:
    // "line-through" stays even where the underline moves to the border.
    fx.style->SetStyle({fsUnderline, fsStrikeOut});
    fx.style->SetUnderlineColor(c.color);
    fx.style->SetHoverUnderlineColor(c.hoverColor);
    const std::string deco = c.decoration == std::string("none") ? "line-through" : std::string(c.decoration) + " line-through";
    EXPECT_EQ(fx.style->GetCSSTextDecoration(false), deco) << c.type;
    EXPECT_EQ(fx.style->GetCSSBottomBorder(false), c.border) << c.type;
    // Under the pointer, the hover colour replaces the line's own colour. Where no hover colour is
    // set, the border is the same as without hovering.
    EXPECT_EQ(fx.style->GetCSSBottomBorder(true), c.hoverBorder) << c.type;
  }
  // Hover underlining of a plain link, and the width of big fonts.
  TextFixture fx;
  fx.style->SetHoverEffects({rvheUnderline});
  EXPECT_EQ(fx.style->GetCSSTextDecoration(false), "none");
  EXPECT_EQ(fx.style->GetCSSTextDecoration(true), "underline");
  // The thickness follows the font size: the thick line that is 2px wide at the default size is
  // 6px wide at 40 points.
  fx.style->SetSize(40);
  fx.style->SetUnderlineType(rvutThick);
  EXPECT_EQ(fx.style->GetCSSBottomBorder(true), "border-bottom: solid 6px");
  fx.style->SetStyleEx({rvfsOverline});
  // The underline belongs to the hover effect alone, so the normal state shows nothing but the
  // overline.
  EXPECT_EQ(fx.style->GetCSSTextDecoration(false), "overline");
}

TEST(RVTextStyleWriters, CSSFamiliesOfSymbolAndOtherFonts) {
  TextFixture fx;
  TFontInfo* base = fx.sheet.TextStyles()->GetItem(0);
  fx.style->SetFontName(u"ARIAL");
  // Font names are compared without regard to case, so "ARIAL" equals the Arial of style 0 and
  // nothing is written.
  EXPECT_EQ(CSSOf(*fx.style, base, false), "");
  fx.style->SetFontName(u"Symbol");
  // Symbol is not named in the output. A list of fonts with wide Unicode coverage takes its place,
  // followed by the usual fallbacks.
  EXPECT_EQ(CSSOf(*fx.style, base, false),
            " font-family: Symbola, 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial', 'Helvetica', sans-serif;\r\n");
  fx.style->SetFontName(u"Caf\u00E9 Sans");
  EXPECT_EQ(CSSOf(*fx.style, base, false), " font-family: 'Caf\xC3\xA9 Sans';\r\n");
}

// ---- text styles in INI sections ----------------------------------------------------------------

std::vector<std::string> Keys(TCustomIniFile& ini, const UnicodeString& section) {
  TStringList keys;
  // Each entry comes back as "key=value", so comparing the whole list tests the order of the keys
  // and the absence of others as well as the values.
  ini.ReadSectionValues(section, &keys);
  std::vector<std::string> out;
  for (Integer i = 0; i < keys.Count(); ++i) out.push_back(UnicodeToUTF8(keys[i]));
  return out;
}

TEST(RVTextStyleINI, ADefaultStyleWritesItsNameFontJumpAndUnicode) {
  TMemIniFile ini(u"");
  TFontInfo f(nullptr);
  // The %s takes the property's name and the 3 is the style number, which gives keys such as
  // FontName3.
  f.SaveToINI(&ini, u"S", u"Font%s3");
  EXPECT_EQ(Keys(ini, u"S"),
            (std::vector<std::string>{"FontStyleName3=Font Style", "FontName3=Arial", "FontJump3=No", "FontUnicode3=Yes"}));
}

// Properties are set to values unlike the defaults, so one that were lost on the way would show in
// the comparison at the end.
TEST(RVTextStyleINI, EveryPropertyComesBack) {
  TRVStyle sheet;
  TFontInfo* f = sheet.TextStyles()->GetItem(1);
  f->SetStyleName(u"Fancy \u00FC");
  f->SetBaseStyleNo(0);
  f->SetStandard(false);
  f->SetSizeDouble(23);
  f->SetColor(clRed);
  f->SetBackColor(clYellow);
  f->SetHoverBackColor(clAqua);
  f->SetHoverColor(clLime);
  f->SetHoverEffects({rvheUnderline});
  f->SetCharset(204);
  f->SetCharScale(80);
  f->SetCharSpacing(-2);
  f->SetBiDiMode(rvbdRightToLeft);
  f->SetStyle({fsBold, fsItalic, fsUnderline, fsStrikeOut});
  f->SetStyleEx({rvfsOverline, rvfsAllCaps});
  f->SetProtection({rvprStyleProtect, rvprDeleteProtect, rvprSticking2});
  f->SetOptions({rvteoHTMLCode, rvteoRTFCode, rvteoDocXCode, rvteoDocXInRunCode, rvteoHidden});
  f->SetVShift(-33);
  f->SetEmptyWidth(7);
  f->SetSubSuperScriptType(rvsssSuperScript);
  f->SetUnderlineType(rvutThickDashDotted);
  f->SetUnderlineColor(clBlue);
  f->SetHoverUnderlineColor(clGreen);
  f->SetParaStyleTemplateId(42);
  f->SetJump(true);
  f->SetJumpCursor(5);
  f->SetNextStyleNo(0);
  TMemIniFile ini(u"");
  sheet.TextStyles()->SaveToINI(&ini, u"Styles");
  // 23 half points are 11.5 points, which the whole-point Size key cannot hold, so the size goes
  // into the SizeDouble key.
  EXPECT_EQ(ini.ReadString(u"Styles", u"FontSizeDouble1", u""), u"23");
  // The protection options are stored as a sum of bits: 521 is 512 + 8 + 1, one bit for each of
  // the three options set above.
  EXPECT_EQ(ini.ReadString(u"Styles", u"FontProtection1", u""), u"521");

  TRVStyle other;
  // The 9 is the jump cursor for styles whose section gives none; style 1 has its own, 5.
  other.TextStyles()->LoadFromINI(&ini, u"Styles", 9);
  ASSERT_EQ(other.TextStyles()->Count(), 6);
  EXPECT_TRUE(other.TextStyles()->GetItem(1)->IsEqual(f, {})) << "style 1";
  for (Integer i : {0, 2, 3, 4, 5})
    EXPECT_TRUE(other.TextStyles()->GetItem(i)->IsEqual(sheet.TextStyles()->GetItem(i), {})) << i;
}

TEST(RVTextStyleINI, OnlyTheGivenPropertiesAreWritten) {
  TMemIniFile ini(u"");
  TFontInfo f(nullptr);
  f.SetStyleName(u"");
  f.SetSize(12);
  f.SetStyle({fsBold});
  f.SetColor(clRed);
  f.SetOptions({rvteoDocXInRunCode});
  // Two options are set, yet only the bit 4 of one of them appears in the expected Protection key.
  f.SetProtection(TRVProtectOptions{rvprStickToTop, rvprModifyProtect});
  // The name and the colour were changed too, but they are not in the set and leave no key. The
  // bare %s makes the keys plain property names.
  f.SaveToINIEx(&ini, u"S", u"%s", {rvfiSize, rvfiBold, rvfiDocXCode, rvfiProtection});
  EXPECT_EQ(Keys(ini, u"S"), (std::vector<std::string>{"Size=12", "Bold=Yes", "Protection=4", "DocXInRunCode=Yes"}));
}

TEST(RVTextStyleINI, ASectionWithoutCountGivesTheSixStylesOfANewSheet) {
  TMemIniFile ini(u"");
  // This key has no property of its own. It turns on style protection and switches automatic
  // changing of the style off, as the check on style 2 shows.
  ini.WriteString(u"S", u"FontSingleSymbols2", u"yes");
  ini.WriteString(u"S", u"FontJump3", u"YES");
  ini.WriteString(u"S", u"FontJumpCursor3", u"7");
  ini.WriteString(u"S", u"FontJump4", u"no");
  // 8191 has thirteen bits set; the ten that are accepted remain, 0x3FF.
  ini.WriteString(u"S", u"FontProtection0", u"8191");
  // Twice this number of points does not fit in 32 bits, so the size in half points is held at the
  // largest even value, 2147483646.
  ini.WriteString(u"S", u"FontSize0", u"2000000000");
  ini.WriteString(u"S", u"FontScript1", u"9");
  TRVStyle sheet;
  TFontInfos* styles = sheet.TextStyles();
  styles->LoadFromINI(&ini, u"S", 33);
  ASSERT_EQ(styles->Count(), 6);
  // A new sheet has its links in styles 4 and 5. The keys make style 3 a link, whatever the case
  // of "YES", and take style 4 out.
  const bool jumps[] = {false, false, false, true, false, true};
  // Styles without a cursor key take the 33 handed to LoadFromINI, apart from number 4, which has
  // 101.
  const TCursor cursors[] = {33, 33, 33, 7, 101, 33};
  for (Integer i = 0; i < 6; ++i) {
    EXPECT_EQ(styles->GetItem(i)->Jump(), jumps[i]) << i;
    EXPECT_EQ(styles->GetItem(i)->JumpCursor(), cursors[i]) << i;
    // Loading also writes to the section. The FontJump keys of styles 0, 1, 2 and 5 did not exist
    // before, and the "YES" of style 3 now reads "Yes".
    EXPECT_EQ(ini.ReadString(u"S", u"FontJump" + IntToStr(i), u""), jumps[i] ? u"Yes" : u"No") << i;
    EXPECT_EQ(styles->GetItem(i)->FontName(), u"Arial");
  }
  EXPECT_EQ(styles->GetItem(0)->Protection().Bits(), 0x3FFu);
  EXPECT_EQ(styles->GetItem(2)->Protection(), (TRVProtectOptions{rvprStyleProtect, rvprDoNotAutoSwitch}));
  EXPECT_EQ(styles->GetItem(0)->SizeDouble(), INT32_MAX / 2 * 2);
  // 9 names no script type and falls back to the normal one.
  EXPECT_EQ(styles->GetItem(1)->SubSuperScriptType(), rvsssNormal);
  EXPECT_EQ(styles->GetItem(4)->StyleName(), u"Font Style");
  // A damaged count is bounded; a negative one gives no styles.
  ini.WriteInteger(u"S", u"FontsCount", -5);
  styles->LoadFromINI(&ini, u"S", 33);
  EXPECT_EQ(styles->Count(), 0);
}

// ---- paragraph styles ---------------------------------------------------------------------------

// A sheet in twips with the paragraph style of the fixtures: a hanging indent, three tabs of
// different kinds and leaders, and a four-sided red border with offsets.
struct WritersParaFixture {
  TRVStyle sheet;
  TParaInfo* para;
  WritersParaFixture() {
    // The units are set before any length, so the numbers that follow are twips from the start:
    // 720 is half an inch, or 36 points.
    sheet.SetUnits(rvstuTwips);
    para = sheet.ParaStyles()->Add();
    para->SetLeftIndent(720);
    // A negative first indent makes the first line hang out to the left of the others by 360
    // twips, 18 points.
    para->SetFirstIndent(-360);
    para->SetRightIndent(120);
    para->SetSpaceBefore(200);
    para->SetSpaceAfter(100);
    para->SetAlignment(rvaJustify);
    // The stops are entered out of order on purpose, so the writers' output depends on the list
    // having sorted them.
    struct {
      Integer pos;
      TRVTabAlign align;
      const char16_t* leader;
    } tabs[] = {{2880, rvtaCenter, u"-"}, {1440, rvtaLeft, u"."}, {4320, rvtaRight, u"\u00B7\u00B7"}};
    for (const auto& t : tabs) {
      TRVTabInfo* tab = para->Tabs()->Add();
      // Setting the position may move the stop within the list. The pointer still names the same
      // stop, so alignment and leader can be set after it.
      tab->SetPosition(t.pos);
      tab->SetAlign(t.align);
      tab->SetLeader(t.leader);
    }
    TRVBorder* b = para->Border();
    b->SetStyle(rvbSingle);
    b->SetColor(clRed);
    // 20 twips are one point.
    b->SetWidth(20);
    b->BorderOffsets()->SetLeft(40);
    b->BorderOffsets()->SetTop(60);
    b->BorderOffsets()->SetRight(40);
    b->BorderOffsets()->SetBottom(80);
  }
};

// Stops at or left of minTab are left out, so -1 keeps all those from 0 on. A non-empty fili is
// written in place of the paragraph's own \fi and \li.
std::string RTFOf(const TCustomRVParaInfo& p, TCustomRVRTFTables& tables, const TRVStyle& sheet,
                  Integer minTab = -1, const TRVAnsiString& fili = "") {
  return Collect([&](TStream* s) { p.SaveRTFToStream(s, &tables, minTab, fili, &sheet); });
}

// ignoreLeft leaves out a left alignment. ignoreStart leaves out the margin on the side where the
// text begins, which is the right one for right-to-left text.
std::string CSSOf(const TCustomRVParaInfo& p, const TCustomRVParaInfo* base, bool ignoreLeft = false,
                  bool ignoreStart = false, TRVBiDiMode main = rvbdUnspecified) {
  return Collect([&](TStream* s) { p.SaveCSSToStream(s, base, true, ignoreLeft, ignoreStart, main, " "); });
}

TEST(RVParaStyleWriters, HangingIndentTabsAndBorderInRTFOOXMLAndCSS) {
  WritersParaFixture fx;
  TTestRTFTables tables;
  tables.AddParaStyleColors(*fx.para);
  EXPECT_EQ(RTFOf(*fx.para, tables, fx.sheet, 0), Cases("para-rtf.txt").at("hanging"));
  const auto ooxml = Cases("para-ooxml.txt");
  EXPECT_EQ(fx.para->GetOOXMLStr(&fx.sheet, 0, nullptr, RVAllParaInfoProperties), ooxml.at("hanging"));
  TRVTabInfos parent;
  parent.Add()->SetPosition(720);
  // With the parent's stop at 720 and a limit of 1440, the result depends on three lists: the
  // stops inherited, those replaced and those cut off.
  EXPECT_EQ(fx.para->GetOOXMLStr(&fx.sheet, 1440, &parent, {rvpiTabs}), ooxml.at("parent-tabs"));
  EXPECT_EQ(CSSOf(*fx.para, nullptr), Fixture("para.css"));
  // The tabs at or left of the limit are left out of RTF.
  EXPECT_NE(RTFOf(*fx.para, tables, fx.sheet, 1440).find("\\fi-360\\li720\\tqc\\tlhyph\\tx2880\\tqr"), std::string::npos);
}

TEST(RVParaStyleWriters, RTFOfDefaultsLineSpacingAndBorders) {
  struct Case {
    const char* name;
    std::function<void(TParaInfo&)> setup;
    const char* want;
  } cases[] = {
      {"default", [](TParaInfo&) {}, "\\fi0\\li0\\ql\\ri0\\sb0\\sa0"},
      {"150%", [](TParaInfo& p) { p.SetLineSpacing(150); }, "\\sl360\\slmult1\\fi0\\li0\\ql\\ri0\\sb0\\sa0"},
      {"exact 12pt",
       [](TParaInfo& p) {
         // An exact height is written as a negative \sl and an "at least" height as a positive
         // one, both with \slmult0.
         p.SetLineSpacingType(rvlsLineHeightExact);
         p.SetLineSpacing(240);
       },
       "\\sl-240\\slmult0\\fi0\\li0\\ql\\ri0\\sb0\\sa0"},
      {"at least, options, rtl, heading",
       [](TParaInfo& p) {
         p.SetLineSpacingType(rvlsLineHeightAtLeast);
         p.SetLineSpacing(300);
         p.SetOptions({rvpaoKeepLinesTogether, rvpaoKeepWithNext, rvpaoWidowOrphanControl});
         p.SetBiDiMode(rvbdRightToLeft);
         // The RTF level counts from 0, so the outline level 2 becomes \outlinelevel1.
         p.SetOutlineLevel(2);
         p.SetAlignment(rvaDistribute);
       },
       "\\rtlpar\\sl300\\slmult0\\keep\\keepn\\widctlpar\\fi0\\li0\\qd\\ri0\\outlinelevel1\\sb0\\sa0"},
      {"border of no style", [](TParaInfo& p) { p.Border()->SetColor(clRed); }, "\\fi0\\li0\\ql\\ri0\\sb0\\sa0"},
      {"no visible side",
       [](TParaInfo& p) {
         p.Border()->SetStyle(rvbDouble);
         p.Border()->SetColor(clRed);
         p.Border()->VisibleBorders()->SetAll(false);
         p.SetSpaceBefore(100);
       },
       "\\fi0\\li0\\ql\\ri0\\brdrbtw\\sb100\\sa0"},
      {"thick inside, background",
       [](TParaInfo& p) {
         p.Border()->SetStyle(rvbThickInside);
         p.Border()->SetColor(clRed);
         // The width written is that of the thick line, 2 * 15 = 30. The negative top offset of
         // -30 becomes \brsp0, and the top and right sides use mirrored border words because the
         // thick line faces the text on both.
         p.Border()->SetWidth(15);
         p.Border()->VisibleBorders()->SetValues(false, true, true, false);
         p.Border()->BorderOffsets()->SetTop(-30);
         p.Background()->SetColor(clYellow);
       },
       "\\fi0\\li0\\ql\\ri0\\cbpat2\\brdrbtw\\brdrt\\brsp0\\brdrthtnmg\\brdrcf1\\brdrw30"
       "\\brdrr\\brsp0\\brdrtnthmg\\brdrcf1\\brdrw30\\sb0\\sa0"},
  };
  for (const Case& c : cases) {
    WritersParaFixture fx;
    // Style 0 is the untouched one of the sheet. The fixture's decorated paragraph is not used
    // here, only its sheet in twips.
    TParaInfo* p = fx.sheet.ParaStyles()->GetItem(0);
    c.setup(*p);
    TTestRTFTables tables;
    tables.AddParaStyleColors(*p);
    EXPECT_EQ(RTFOf(*p, tables, fx.sheet), c.want) << c.name;
  }
  WritersParaFixture fx;
  TTestRTFTables tables;
  // The text given for the indents stands where \fi0\li0 would be, and the rest of the paragraph
  // is unchanged.
  EXPECT_EQ(RTFOf(*fx.sheet.ParaStyles()->GetItem(0), tables, fx.sheet, -1, "\\fi-200\\li400"),
            "\\fi-200\\li400\\ql\\ri0\\sb0\\sa0");
}

TEST(RVParaStyleWriters, OOXMLSpacingLessTheBorderAndLineRules) {
  WritersParaFixture fx;
  TParaInfo* p = fx.sheet.ParaStyles()->GetItem(0);
  p->Border()->SetStyle(rvbSingle);
  p->Border()->SetWidth(20);
  p->SetSpaceBefore(100);
  // The border takes up part of the space above the text: 100 less the width of 20 leaves 80.
  EXPECT_EQ(p->GetOOXMLStr(&fx.sheet, 0, nullptr, {rvpiSpaceBefore}), "<w:spacing w:before=\"80\"/>");
  p->SetLineSpacingType(rvlsLineHeightExact);
  p->SetLineSpacing(280);
  EXPECT_EQ(p->GetOOXMLStr(&fx.sheet, 0, nullptr, {rvpiLineSpacing}),
            "<w:spacing w:lineRule=\"exact\" w:line=\"280\"/>");
  p->SetFirstIndent(100);
  p->SetOutlineLevel(1);
  p->Border()->SetStyle(rvbThickOutside);
  p->Border()->SetColor(clNone);
  p->Border()->VisibleBorders()->SetLeft(false);
  // The size is in eighths of a point: 20 twips are one point or 8, doubled to 16 for the thick
  // line. The hidden left side is written as "none", and no colour appears as it is clNone. Level
  // 1 becomes 0.
  EXPECT_EQ(p->GetOOXMLStr(&fx.sheet, 0, nullptr, {rvpiFirstIndent, rvpiOutlineLevel, rvpiBorder_Width}),
            "<w:pBdr><w:top w:val=\"thinThickMediumGap\" w:sz=\"16\"/><w:left w:val=\"none\" w:sz=\"16\"/>"
            "<w:bottom w:val=\"thickThinMediumGap\" w:sz=\"16\"/><w:right w:val=\"thickThinMediumGap\" "
            "w:sz=\"16\"/></w:pBdr><w:ind w:firstLine=\"100\"/><w:outlineLvl w:val=\"0\"/>");
}

TEST(RVParaStyleWriters, CSSAgainstABase) {
  WritersParaFixture fx;
  TParaInfo* base = fx.sheet.ParaStyles()->GetItem(0);
  TParaInfo* p = fx.sheet.ParaStyles()->GetItem(1);
  EXPECT_EQ(CSSOf(*base, nullptr, true), " text-indent: 0pt;\r\n padding: 0pt 0pt 0pt 0pt;\r\n margin: 0pt 0pt 0pt 0pt;\r\n");
  EXPECT_EQ(CSSOf(*p, base), " text-align: center;\r\n");
  // The spacing and the options are given to the base and not to p, so the expected text has to
  // undo them: line height 1.00, page break auto, widows and orphans 1.
  base->SetLineSpacing(150);
  p->SetAlignment(rvaJustify);
  p->SetLastLineAlignment(rvllaCenter);
  p->SetOptions({rvpaoNoWrap});
  base->SetOptions({rvpaoKeepWithNext, rvpaoWidowOrphanControl});
  EXPECT_EQ(CSSOf(*p, base),
            " text-align: justify;\r\n text-justify: inter-word;\r\n text-align-last: center;\r\n"
            " line-height: 1.00;\r\n white-space: nowrap;\r\n page-break-after: auto;\r\n widows: 1;\r\n"
            " orphans: 1;\r\n");
  // A background with offsets beyond the border's pads the text; margins leave out the start
  // side for the caller.
  TParaInfo* q = fx.sheet.ParaStyles()->Add();
  q->Background()->SetColor(clYellow);
  // Half opacity is written twice, first as a plain colour for readers that do not know rgba and
  // then as rgba with 0.5.
  q->Background()->SetOpacity(50000);
  // The 40 twips become 2pt of padding, which the margins give back: 100 twips are 5pt and leave
  // 3pt, 60 are 3pt and leave 1pt, and the space after, already 0, stays at 0 instead of turning
  // negative.
  q->Background()->BorderOffsets()->SetAll(40);
  q->SetLeftIndent(100);
  q->SetSpaceBefore(60);
  q->SetBiDiMode(rvbdRightToLeft);
  EXPECT_EQ(CSSOf(*q, nullptr, false, true),
            " text-align: left;\r\n direction: rtl;\r\n background: #FFFF00;\r\n"
            " background-color: rgba(255,255,0,0.5);\r\n padding: 2pt 2pt 2pt 2pt;\r\n margin-left: 3pt;\r\n"
            " margin-top: 1pt;\r\n margin-bottom: 0pt;\r\n");
  // A border the base has and this style lacks is switched off.
  EXPECT_NE(CSSOf(*base, fx.para).find(" border: none;\r\n"), std::string::npos);
}

// ---- list styles --------------------------------------------------------------------------------

// A three-level numbered list and a picture bullet list in a pixel sheet.
struct ListFixture {
  TRVStyle sheet;
  TRVListInfo* numbered;
  TRVListInfo* pictures;
  ListFixture() {
    numbered = sheet.ListStyles()->Add();
    const TRVListType types[] = {rvlstDecimal, rvlstLowerAlpha, rvlstLowerRoman};
    // The markers lie at 0, 24 and 72 against text at 24, 48 and 72. Two levels thus have their
    // marker left of the text and the third has it level with the text.
    const Integer left[] = {24, 48, 72}, marker[] = {0, 24, 72};
    for (int i = 0; i < 3; ++i) {
      TRVListLevel* level = numbered->Levels()->Add();
      level->SetListType(types[i]);
      level->SetLeftIndent(left[i]);
      level->SetMarkerIndent(marker[i]);
      level->SetFirstIndent(0);
    }
    pictures = sheet.ListStyles()->Add();
    TRVListLevel* level = pictures->Levels()->Add();
    level->SetListType(rvlstPicture);
    level->SetLeftIndent(24);
    level->SetFirstIndent(0);
  }
  // The pointer belongs to the list. It serves to change a level in place as well as to read it.
  TRVListLevel* Level(TRVListInfo* list, int i) const { return list->Levels()->GetItem(i); }
};

TEST(RVListStyleWriters, NumberedAndPictureListsAsHTMLAndCSS) {
  ListFixture fx;
  TRVHTMLListCSSList bullets;
  EXPECT_EQ(Collect([&](TStream* s) {
              fx.sheet.ListStyles()->SaveCSSToStream(s, &bullets, {}, "/* ========== Lists ========== */");
            }),
            Fixture("lists.css"));
  // Three numbered levels and one picture level make four different rules.
  EXPECT_EQ(bullets.Count(), 4);
  // The sheet's CSS ends with the same rules.
  const std::string sheetCSS = Collect([&](TStream* s) { fx.sheet.SaveCSSToStream(s, {}, " "); });
  const std::string lists = Fixture("lists.css");
  // Without this the subtraction below would wrap round for a short text, and substr would throw.
  ASSERT_GE(sheetCSS.size(), lists.size());
  EXPECT_EQ(sheetCSS.substr(sheetCSS.size() - lists.size()), lists);
  const std::string html = Collect([&](TStream* s) {
    // The levels are opened from the outside in and closed in reverse, so that the tags nest. This
    // first round uses classes and the next one plain attributes without CSS.
    for (int i = 0; i < 3; ++i) fx.Level(fx.numbered, i)->HTMLOpenTag(s, true, &fx.sheet, {rvsoXHTML}, &bullets, rvbdUnspecified);
    for (int i = 2; i >= 0; --i) fx.Level(fx.numbered, i)->HTMLCloseTag(s, true);
    for (int i = 0; i < 3; ++i) fx.Level(fx.numbered, i)->HTMLOpenTag(s, false, &fx.sheet, {}, nullptr, rvbdUnspecified);
    for (int i = 2; i >= 0; --i) fx.Level(fx.numbered, i)->HTMLCloseTag(s, false);
    fx.Level(fx.pictures, 0)->HTMLOpenTag(s, true, &fx.sheet, {}, &bullets, rvbdUnspecified);
    fx.Level(fx.pictures, 0)->HTMLCloseTag(s, true);
    fx.Level(fx.pictures, 0)->HTMLOpenTag(s, false, &fx.sheet, {}, &bullets, rvbdUnspecified);
    fx.Level(fx.pictures, 0)->HTMLCloseTag(s, false);
  });
  EXPECT_EQ(html, Fixture("lists.html"));
  // Markers as text: levels in a font become spans; equal texts share a class, pictures have none.
  TRVHTMLListCSSList spans;
  EXPECT_EQ(Collect([&](TStream* s) { fx.sheet.ListStyles()->SaveCSSToStream(s, &spans, {rvcssMarkersAsText}, "Markers"); }),
            Fixture("lists-markers.css"));
}

TEST(RVListStyleWriters, IndentsMarginsAndDirections) {
  ListFixture fx;
  TRVListLevel* first = fx.Level(fx.numbered, 0);
  // For right-to-left text the 24px move to the right margin, the second of the four values.
  EXPECT_EQ(first->GetHTMLOpenCSS(&fx.sheet, rvbdRightToLeft),
            "text-indent: 0px; padding: 0; margin: 0 24px 0 0; list-style-position: outside; list-style-type: decimal;");
  first->SetFirstIndent(-12);
  EXPECT_EQ(first->GetHTMLOpenCSS(&fx.sheet, rvbdLeftToRight),
            "text-indent: -12px; padding: 0; margin: 0 0 0 24px; list-style-position: outside; list-style-type: decimal;");
  // A marker at 36 lies inside the text that starts at 24, so the position turns to inside and the
  // indent becomes 36 - 24 = 12. The first indent of -12 plays no part any more.
  first->SetMarkerIndent(36);
  EXPECT_EQ(first->GetHTMLOpenCSS(&fx.sheet, rvbdLeftToRight),
            "text-indent: 12px; padding: 0; margin: 0 0 0 24px; list-style-position: inside; list-style-type: decimal;");
  EXPECT_EQ(first->GetIndentCSSForTextVersion(&fx.sheet, rvbdLeftToRight), "text-indent: 12px; margin-left: 24px;");
  // The marker at 6 hangs 18 before the text at 24. Margin 6 and padding 18 add up to the left
  // indent, and the indent of -18 pulls the marker back.
  first->SetMarkerIndent(6);
  EXPECT_EQ(first->GetIndentCSSForTextVersion(&fx.sheet, rvbdRightToLeft),
            "text-indent: -18px; padding-right: 18px; margin-right: 6px;");
  // With CSS but no list of classes the CSS goes inline.
  EXPECT_EQ(Collect([&](TStream* s) { first->HTMLOpenTag(s, true, &fx.sheet, {}, nullptr, rvbdUnspecified); }),
            "<ol style=\"text-indent: -12px; padding: 0; margin: 0 0 0 24px; list-style-position: outside; "
            "list-style-type: decimal;\">\r\n");
}

TEST(RVListStyleWriters, BulletKindsByCharacterAndFont) {
  struct Case {
    // The same character means different shapes in different fonts: "o" is a circle in Arial but
    // gets no type in Symbol, and "l" and "n" are a disc and a square in Wingdings. Texts of no or
    // several characters get no type.
    TRVListType type;
    const char16_t* text;
    const char16_t* font;
    const char* tag;
  } cases[] = {
      {rvlstBullet, u"\u00B7", u"Arial", "<ul type=\"disc\">"},
      {rvlstBullet, u"\u00B7", u"Symbol", "<ul type=\"disc\">"},
      {rvlstBullet, u"l", u"WINGDINGS", "<ul type=\"disc\">"},
      {rvlstBullet, u"n", u"Wingdings", "<ul type=\"square\">"},
      {rvlstUnicodeBullet, u"\u25A0", u"Arial", "<ul type=\"square\">"},
      {rvlstBullet, u"o", u"Arial", "<ul type=\"circle\">"},
      {rvlstBullet, u"o", u"Symbol", "<ul>"},
      {rvlstBullet, u"ab", u"Arial", "<ul>"},
      {rvlstBullet, u"", u"Arial", "<ul>"},
      {rvlstUpperAlpha, u"", u"Arial", "<ol type=\"A\">"},
      {rvlstUpperRoman, u"", u"Arial", "<ol type=\"I\">"},
      {rvlstDecimal, u"", u"Arial", "<ol>"},
      {rvlstImageList, u"", u"Arial", "<ul>"},
  };
  for (const Case& c : cases) {
    ListFixture fx;
    TRVListLevel* level = fx.Level(fx.pictures, 0);
    level->SetListType(c.type);
    // The Unicode bullet keeps its text in a string of its own, separate from the format string of
    // the other kinds.
    if (c.type == rvlstUnicodeBullet)
      level->SetFormatStringW(c.text);
    else
      level->SetFormatString(c.text);
    level->Font()->SetName(c.font);
    EXPECT_EQ(Collect([&](TStream* s) { level->HTMLOpenTag(s, false, &fx.sheet, {}, nullptr, rvbdUnspecified); }),
              std::string(c.tag) + "\r\n")
        << c.type << " " << UnicodeToUTF8(c.text) << " " << UnicodeToUTF8(c.font);
  }
}

TEST(RVListStyleWriters, EqualLevelsShareAClassAndNoStreamOnlyCollects) {
  ListFixture fx;
  TRVListInfo* copy = fx.sheet.ListStyles()->Add();
  copy->Assign(fx.numbered);
  TRVHTMLListCSSList bullets;
  // Without a stream nothing is written, but the rules are still collected in the list.
  fx.sheet.ListStyles()->SaveCSSToStream(nullptr, &bullets, {}, "never written");
  EXPECT_EQ(bullets.Count(), 4);
  // The third level of the copy has the same CSS as that of the original and is found at its
  // index, 2. This is why the count above stays at 4 with two equal lists.
  EXPECT_EQ(bullets.Find(fx.Level(copy, 2)->GetHTMLOpenCSS(&fx.sheet, rvbdUnspecified)), 2);
  // Add refuses a text that is already there and reports it by false, and Find matches whole texts
  // only, so a mere beginning such as "text-indent" is not found.
  EXPECT_FALSE(bullets.Add(bullets.Text(0)));
  EXPECT_EQ(bullets.Find("text-indent"), -1);
}

// ---- the sheet as CSS ---------------------------------------------------------------------------

std::string SheetCSS(TRVStyle& sheet, TRVSaveCSSOptions options) {
  return Collect([&](TStream* s) { sheet.SaveCSSToStream(s, options, " "); });
}

TEST(RVStyleSheetCSS, ANewSheet) {
  TRVStyle sheet;
  const std::string want = Fixture("default-sheet.css");
  // The options are empty here, so this text is the reference from which the next check cuts out
  // the rules of style 0.
  EXPECT_EQ(SheetCSS(sheet, {}), want);
  // Without style 0 the others still state only what differs from it.
  const size_t from = want.find("body, table"), to = want.find("span.rvts1");
  EXPECT_EQ(SheetCSS(sheet, {rvcssDefault0Style}), want.substr(0, from) + want.substr(to));
  // Saved to a file with its options.
  TWritersTempDir dir;
  // The file already has content, so the comparison below also shows that saving replaces it and
  // does not append.
  const std::string path = dir.File("sheet.css", "old");
  EXPECT_TRUE(sheet.SaveCSS(UTF8ToUnicode(path), {}));
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), want);
  // The path runs through a regular file as if it were a folder, so the file cannot be created.
  // The failure comes back as false.
  EXPECT_FALSE(sheet.SaveCSS(UTF8ToUnicode(path + "/no/such/folder/x.css"), {}));
}

TEST(RVStyleSheetCSS, OptionsCommentsAndHoverRules) {
  TRVStyle sheet;
  // This is the hover colour for links without one of their own, which is why the rules of both
  // rvts4 and rvts5 carry it.
  sheet.SetHoverColor(clRed);
  TFontInfo* link = sheet.TextStyles()->GetItem(5);
  link->SetHoverEffects({rvheUnderline});
  link->SetHoverBackColor(clYellow);
  link->SetStandard(false);
  sheet.TextStyles()->GetItem(2)->SetStyleName(u"Evil */ body { color: red }");
  sheet.ParaStyles()->GetItem(1)->SetOutlineLevel(1);
  // With this option, style 0 becomes an ordinary class, span.rvts0 and .rvps0, instead of rules
  // for body, table and paragraphs.
  const std::string css = SheetCSS(sheet, {rvcssNoDefCSSStyle});
  EXPECT_NE(css.find("span.rvts0 /* Normal text */\r\n{\r\n font-size: 10pt;"), std::string::npos);
  EXPECT_NE(css.find("span.rvts2 /* Evil * / body { color: red } */\r\n"), std::string::npos);
  EXPECT_NE(css.find("a.rvts4:hover\r\n{\r\n color: #FF0000;\r\n}\r\n"), std::string::npos);
  EXPECT_NE(css.find("a.rvts5, span.rvts5\r\n{"), std::string::npos);
  EXPECT_NE(css.find("a.rvts5:hover\r\n{\r\n color: #FF0000;\r\n background-color: #FFFF00;\r\n"
                     " text-decoration: underline;\r\n}\r\n"),
            std::string::npos);
  EXPECT_NE(css.find(".rvps0 /* Paragraph Style */\r\n{\r\n text-align: left;"), std::string::npos);
  // A heading is written whole, not against style 0.
  EXPECT_NE(css.find(".rvps1 /* Centered */\r\n{\r\n text-align: center;\r\n text-indent: 0px;"), std::string::npos);
  // Only the difference from a base style.
  sheet.TextStyles()->GetItem(3)->SetBaseStyleNo(1);
  const std::string diff = SheetCSS(sheet, {rvcssOnlyDifference, rvcssIgnoreLeftAlignment});
  EXPECT_NE(diff.find("span.rvts3 /* Keywords */\r\n{\r\n font-style: italic;\r\n font-weight: normal;\r\n color: #800000;\r\n}"),
            std::string::npos);
  EXPECT_NE(diff.find("p,ul,ol /* Paragraph Style */\r\n{\r\n text-indent: 0px;"), std::string::npos);
}

TEST(RVStyleSheetCSS, AnEmptySheetWritesItsTitles) {
  TRVStyle sheet;
  // With both lists empty the writer may not take style 0 for granted.
  sheet.TextStyles()->Clear();
  sheet.ParaStyles()->Clear();
  // The rule line takes the colour of the error style that stands for a missing style 0.
  EXPECT_EQ(SheetCSS(sheet, {}),
            "/* ========== Text Styles ========== */\r\nhr { color: #FFFFFF}\r\n"
            "/* ========== Para Styles ========== */\r\n");
}

TEST(RVStyleSheetCSS, NamesInUTF8OrTheSheetsCodePage) {
  TRVStyle sheet;
  sheet.TextStyles()->GetItem(1)->SetStyleName(u"\u00DCberschrift");
  sheet.SetDefCodePage(1252);
  // The literal is split because a hexadecimal escape runs on over all hex digits that follow, and
  // the "be" of the word would be taken into it.
  EXPECT_NE(SheetCSS(sheet, {rvcssUTF8}).find("span.rvts1 /* \xC3\x9C" "berschrift */"), std::string::npos);
  // In code page 1252 the same letter is the single byte DC, where UTF-8 needs two.
  EXPECT_NE(SheetCSS(sheet, {}).find("span.rvts1 /* \xDC" "berschrift */"), std::string::npos);
}

// Style and font names come from documents: whatever they hold, the sheet put into a page's style
// element neither ends it nor opens an element, and the rules after it stay in force.
TEST(RVStyleSheetCSS, NamesFromDocumentsStayInsideTheStyleElement) {
  const UnicodeString evil = u"y </style><script>alert(1)</script>";
  TRVStyle sheet;
  sheet.TextStyles()->GetItem(1)->SetStyleName(evil);
  // The name is put in three kinds of places: in comments, as a style name, and in quoted strings,
  // as the font of a text style and of a list marker.
  sheet.TextStyles()->GetItem(1)->SetFontName(evil);
  sheet.ParaStyles()->GetItem(1)->SetStyleName(evil);
  TRVListLevel* level = sheet.ListStyles()->Add()->Levels()->Add();
  level->SetFormatString(u"*");
  level->Font()->SetName(evil);
  TWritersTempDir dir;
  const bool python = HaveTool("python3");
  // Python's own HTML parser reads a style element as browsers do: up to "</style".
  const std::string parser = dir.File("parse.py",
                                      "import sys, html.parser\n"
                                      "class P(html.parser.HTMLParser):\n"
                                      "    tags, style, inside = [], '', False\n"
                                      "    def handle_starttag(self, tag, attrs):\n"
                                      "        self.tags.append(tag); self.inside = tag == 'style'\n"
                                      "    def handle_endtag(self, tag):\n"
                                      "        self.inside = False\n"
                                      "    def handle_data(self, data):\n"
                                      "        if self.inside: self.style += data\n"
                                      "p = P(); p.feed(open(sys.argv[1], encoding='latin-1').read()); p.close()\n"
                                      "print(' '.join(p.tags)); print('after' in p.style)\n");
  // The markers' fonts appear in the sheet only when markers are written as text, so both forms
  // are tried.
  for (const TRVSaveCSSOptions options : {TRVSaveCSSOptions{}, TRVSaveCSSOptions{rvcssMarkersAsText}}) {
    const std::string css = SheetCSS(sheet, options);
    // No end tag can be formed if "</" is nowhere in the text. The blank after \3C in the checks
    // below ends the escape and is not part of the name.
    EXPECT_EQ(css.find("</"), std::string::npos) << css;
    // The CSS escape of "<" keeps the name itself, in strings and comments alike.
    EXPECT_NE(css.find("font-family: 'y \\3C /style>\\3C script>alert(1)\\3C /script>';"), std::string::npos);
    EXPECT_NE(css.find(".rvps1 /* y \\3C /style>"), std::string::npos);
    if (options.Contains(rvcssMarkersAsText)) {
      const size_t rule = css.find("span.bullet0 {");
      ASSERT_NE(rule, std::string::npos) << css;
      // The search is limited to the one line of this rule, since the same font name also appears
      // in the rule of the text style.
      EXPECT_NE(css.substr(rule, css.find('\n', rule) - rule).find("font-family: 'y \\3C /style>"), std::string::npos);
    }
    if (!python) continue;
    // A rule is added after the sheet. If the style element ended early, this rule would no longer
    // be part of its data.
    const std::string page = dir.File("page.html", "<html><head><style>\n" + css +
                                                       "p.after { color: red }\n</style></head><body>"
                                                       "<p class=\"after\">x</p></body></html>\n");
    const ToolResult r = RunTool("python3 " + parser + " " + page, dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The list of opened elements has no script in it, and "True" says that the added rule was
    // still read as style text.
    EXPECT_EQ(r.Out, "html head style body p\nTrue\n");
  }
}

// Values from damaged files reach the writers too: every writer gives some text for them, and
// none overflows (the sanitizer build checks the arithmetic).
TEST(RVStyleWritersLimits, ExtremeValuesAreWrittenWithoutOverflow) {
  // The two ends of the range provoke overflow in sums, products and negation; -1 is a plain
  // negative number where a length or size is expected.
  for (Integer v : {INT32_MIN, INT32_MAX, -1}) {
    // The units take different paths of conversion, and their factors bring the extreme values
    // past 32 bits at different steps.
    for (TRVStyleUnits units : {rvstuPixels, rvstuTwips, rvstuEMU}) {
      TRVStyle sheet;
      sheet.SetUnits(units);
      TFontInfo* f = sheet.TextStyles()->GetItem(1);
      f->SetSizeDouble(v);
      f->SetVShift(v);
      f->SetCharScale(v);
      f->SetCharSpacing(v);
      f->SetStyle({fsUnderline});
      f->SetUnderlineType(rvutThickDashed);
      f->SetUnderlineColor(clRed);
      f->SetSubSuperScriptType(rvsssSubscript);
      TParaInfo* p = sheet.ParaStyles()->GetItem(1);
      p->SetFirstIndent(v);
      p->SetLeftIndent(v);
      p->SetRightIndent(v);
      p->SetSpaceBefore(v);
      p->SetSpaceAfter(v);
      p->SetLineSpacing(v);
      p->Border()->SetStyle(rvbThickOutside);
      p->Border()->SetColor(clRed);
      p->Border()->SetWidth(v);
      p->Border()->SetInternalWidth(v);
      p->Border()->BorderOffsets()->SetAll(v);
      p->Background()->SetColor(clRed);
      p->Background()->BorderOffsets()->SetAll(v);
      p->Tabs()->Add()->SetPosition(v);
      TRVListLevel* level = sheet.ListStyles()->Add()->Levels()->Add();
      level->SetLeftIndent(v);
      level->SetFirstIndent(v);
      // The negative of INT32_MIN does not fit in 32 bits, so the test itself uses INT32_MAX in
      // its place.
      level->SetMarkerIndent(v == INT32_MIN ? INT32_MAX : -v);
      for (TRVLineSpacingType t : {rvlsPercent, rvlsLineHeightAtLeast, rvlsLineHeightExact}) {
        p->SetLineSpacingType(t);
        // The tables are left empty, so the red colours are not found and the writers have to fall
        // back to the automatic one.
        TTestRTFTables tables;
        EXPECT_FALSE(RTFOf(*f, tables, sheet, false).empty());
        EXPECT_FALSE(RTFOf(*p, tables, sheet, INT32_MIN).empty());
        EXPECT_FALSE(f->GetOOXMLStr(&sheet, RVAllFontInfoProperties).empty());
        // The paragraph's own stops also serve as those of its parent, so positions at the
        // extremes are compared with each other.
        EXPECT_FALSE(p->GetOOXMLStr(&sheet, INT32_MIN, p->Tabs(), RVAllParaInfoProperties).empty());
        EXPECT_FALSE(CSSOf(*p, sheet.ParaStyles()->GetItem(0), false, true, rvbdRightToLeft).empty());
        EXPECT_FALSE(SheetCSS(sheet, {rvcssMarkersAsText}).empty());
        EXPECT_FALSE(SheetCSS(sheet, {rvcssOnlyDifference}).empty());
        EXPECT_FALSE(level->GetIndentCSSForTextVersion(&sheet, rvbdRightToLeft).empty());
      }
    }
  }
}

// ---- numbers and real readers ----------------------------------------------------------------

TEST(RVStyleWritersLocale, NumbersKeepTheirDotUnderACommaLocale) {
  CommaLocale comma;
  // The sheet is in twips, so its lengths are converted to points with decimals: 30 twips become
  // 1.5pt and the first indent of -360 becomes -18pt.
  WritersParaFixture fx;
  fx.para->SetLineSpacing(150);
  TFontInfo* f = fx.sheet.TextStyles()->GetItem(0);
  f->SetSizeDouble(21);
  f->SetCharSpacing(30);
  const std::string css = CSSOf(*f, nullptr, false) + CSSOf(*fx.para, nullptr);
  EXPECT_NE(css.find("font-size: 10.5pt;"), std::string::npos);
  EXPECT_NE(css.find("letter-spacing: 1.5pt;"), std::string::npos);
  EXPECT_NE(css.find("line-height: 1.50;"), std::string::npos);
  EXPECT_NE(css.find("text-indent: -18pt;"), std::string::npos);
  // The same numbers are also searched for with a comma, in case a value were written correctly in
  // one place and wrongly in another.
  for (const char* commaNumber : {"10,5", "1,5", "1,50"}) EXPECT_EQ(css.find(commaNumber), std::string::npos) << css;
}

TEST(RVStyleWritersReaders, RTFFragmentsAreReadByUnrtf) {
  if (!HaveTool("unrtf")) GTEST_SKIP() << "unrtf is not installed (scripts/setup installs it)";
  TWritersTempDir dir;
  const auto cases = TextCases();
  for (const TextCase& c : cases) {
    TextFixture fx;
    c.Setup(*fx.style);
    WritersParaFixture para;
    TTestRTFTables tables;
    // Both styles enter their colours in the same tables before either is written, so the numbers
    // in both fragments agree with the one colour table of the document.
    tables.AddParaStyleColors(*para.para);
    tables.AddTextStyleColors(*fx.style);
    const std::string paraRTF = RTFOf(*para.para, tables, para.sheet, 0);
    const std::string textRTF = RTFOf(*fx.style, tables, fx.sheet, false);
    // The blank before "Marker" ends the last control word and is not text, so the reader should
    // print the word alone.
    const std::string doc = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + ColorTable(tables) + "\n\\pard" + paraRTF +
                            "\\plain\\f0" + textRTF + " Marker\\par\n}";
    const ToolResult r = RunTool("unrtf --text " + dir.File("doc.rtf", doc), dir);
    EXPECT_EQ(r.Status, 0) << c.Name;
    EXPECT_EQ(r.Err, "") << c.Name;
    // Every control word was taken as one: nothing of them leaks into the text.
    const size_t body = r.Out.find("-----------------\n");
    // The position is needed for the substring below; without the dashed line that ends the
    // reader's heading there is no body to compare.
    ASSERT_NE(body, std::string::npos) << r.Out;
    // 18 is the length of the dashed line with its line end. Whatever follows is the document's
    // text, and a word that was not understood would appear in it.
    EXPECT_EQ(r.Out.substr(body + 18), "Marker\n") << c.Name << "\n" << doc;
  }
}

// The names of the top-level elements of an OOXML fragment ("<w:a/><w:b>...</w:b>" gives a, b).
std::vector<std::string> OOXMLElementNames(const std::string& xml) {
  std::vector<std::string> names;
  int depth = 0;
  // For "<w:a/><w:b><w:c/></w:b>" the depth is 0 at a and at b, 1 at c and 0 again after the
  // closing tag, so the names are a and b.
  for (size_t i = 0; (i = xml.find('<', i)) != std::string::npos; ++i) {
    const size_t end = xml.find('>', i);
    if (end == std::string::npos) break;
    const bool closing = xml[i + 1] == '/', empty = xml[end - 1] == '/';
    if (closing) {
      --depth;
      continue;
    }
    // The 3 skips "<w:", so the prefix has to be a single letter. The name ends at the first
    // blank, slash or bracket.
    if (depth == 0) names.push_back(xml.substr(i + 3, xml.find_first_of(" />", i) - i - 3));
    if (!empty) ++depth;
  }
  return names;
}

// Every element is one the schema's sequence lists, and they come in its order.
void ExpectSchemaOrder(const std::string& xml, const std::vector<std::string>& sequence) {
  // Positions are counted from 1 so that the first element is greater than this 0. As each must be
  // greater than the last, an element that comes twice fails too.
  size_t last = 0;
  for (const std::string& name : OOXMLElementNames(xml)) {
    const auto at = std::find(sequence.begin(), sequence.end(), name);
    // In a helper the assertion only leaves the helper, so the calling test goes on with its next
    // case.
    ASSERT_NE(at, sequence.end()) << name << " in " << xml;
    const size_t index = static_cast<size_t>(at - sequence.begin()) + 1;
    EXPECT_GT(index, last) << name << " out of order in " << xml;
    last = index;
  }
}

TEST(RVStyleWritersReaders, OOXMLPropertiesComeInTheSchemaOrder) {
  // The sequences of the paragraph and run properties (CT_PPr, CT_RPr) of WordprocessingML.
  const std::vector<std::string> pPr = {
      "pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl", "numPr",
      "suppressLineNumbers", "pBdr", "shd", "tabs", "suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct",
      "topLinePunct", "autoSpaceDE", "autoSpaceDN", "bidi", "adjustRightInd", "snapToGrid", "spacing", "ind",
      "contextualSpacing", "mirrorIndents", "suppressOverlap", "jc", "textDirection", "textAlignment",
      "textboxTightWrap", "outlineLvl", "divId", "cnfStyle", "rPr", "sectPr", "pPrChange"};
  const std::vector<std::string> rPr = {
      "rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline", "shadow",
      "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing", "w", "kern",
      "position", "sz", "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em",
      "lang", "eastAsianLayout", "specVanish", "oMath"};
  WritersParaFixture fx;
  fx.para->SetOutlineLevel(2);
  fx.para->SetBiDiMode(rvbdRightToLeft);
  // Outline level, direction and options are switched on to get as many different elements as
  // possible, as an order can only be tested among elements that are present.
  fx.para->SetOptions({rvpaoKeepLinesTogether, rvpaoKeepWithNext, rvpaoWidowOrphanControl, rvpaoNoWrap});
  TRVTabInfos parent;
  parent.Add()->SetPosition(100);
  const std::string para = fx.para->GetOOXMLStr(&fx.sheet, 0, &parent, RVAllParaInfoProperties);
  // The names are compared in full first, so the order check below cannot pass merely because
  // elements are missing.
  EXPECT_EQ(OOXMLElementNames(para),
            (std::vector<std::string>{"keepNext", "keepLines", "widowControl", "pBdr", "shd", "tabs", "wordWrap",
                                      "bidi", "spacing", "ind", "jc", "outlineLvl"}));
  ExpectSchemaOrder(para, pPr);
  for (const TextCase& c : TextCases()) {
    TextFixture text;
    c.Setup(*text.style);
    // The colour is added to each case, also to those without an underline, so that the "u"
    // element takes part in the order check.
    text.style->SetUnderlineColor(clRed);
    ExpectSchemaOrder(text.style->GetOOXMLStr(&text.sheet, RVAllFontInfoProperties), rPr);
  }
}

TEST(RVStyleWritersReaders, OOXMLFragmentsAreWellFormed) {
  if (!HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed (libxml2-utils; scripts/setup installs it)";
  TWritersTempDir dir;
  std::string runs, paras;
  for (const TextCase& c : TextCases()) {
    TextFixture fx;
    c.Setup(*fx.style);
    // The font name holds an ampersand, angle brackets and quotes. Written unescaped into an
    // attribute, they would make the document ill-formed.
    fx.style->SetFontName(u"A&B <\"Sans\">");
    // Each case becomes a run of its own, so a single call of the tool covers all of them.
    runs += "<w:r><w:rPr>" + fx.style->GetOOXMLStr(&fx.sheet, RVAllFontInfoProperties) + "</w:rPr></w:r>";
  }
  WritersParaFixture fx;
  TRVTabInfos parent;
  // This stop is not among the paragraph's own, so the fragment also has to deal with an inherited
  // stop that the paragraph lacks.
  parent.Add()->SetPosition(100);
  paras += "<w:pPr>" + fx.para->GetOOXMLStr(&fx.sheet, 0, &parent, RVAllParaInfoProperties) + "</w:pPr>";
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>" +
      paras + runs + "</w:p></w:body></w:document>\n";
  // With --noout the tool prints no document and reports only errors, so an empty error text
  // together with status 0 means that the fragments were parsed.
  const ToolResult r = RunTool("xmllint --noout " + dir.File("doc.xml", doc), dir);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
}

}  // namespace
