// A whole style sheet in INI files, the registry and style-template files: round trips in every
// unit, the exact keys written, merging a style file by name, and damaged or hostile input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Classes.h"
#include "ComponentStream.h"
#include "IniFiles.h"
#include "RVStyle.h"
#include "Registry.h"
#include "RVStyleValues.h"
#include "SysUtils.h"

namespace {

// Owns a fresh directory for the length of one test. Tests declare it before the objects that use
// its files, so by the order of destruction those objects go first. Do not copy one: each copy's
// destructor would remove the same directory.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X's in place with a unique suffix, so it needs this writable
    // string and not a literal.
    std::string tmpl = (std::filesystem::temp_directory_path() / "rvstyleini-XXXXXX").string();
    FPath = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // With an error code remove_all reports file system errors through it instead of throwing; an
    // exception leaving a destructor would end the whole test program.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  // Only builds the path and creates nothing. The result is the library's string type, so tests
  // that open the file with std streams convert it back with UnicodeToUTF8.
  UnicodeString File(const std::string& name) const { return UTF8ToUnicode((FPath / name).string()); }
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

// The sheet as the component stream writes it: every published property of the sheet, its
// styles and templates, independent of the INI form under test.
std::string Streamed(TRVStyle& s) {
  // Tests compare two sheets by comparing these bytes, so a property that the INI form drops or
  // alters shows up as a difference without a check of its own.
  TMemoryStream stream;
  WriteComponentToStream(stream, &s);
  return stream.Bytes();
}

// Adds five templates in a fixed order that tests rely on: the quote template is at index 3, where
// its indent and the key of its name are looked up. Every value set here also has its property in
// the template's valid set, and the two are saved under separate keys.
void AddTemplates(TRVStyleTemplateCollection* c) {
  TRVStyleTemplate* normal = c->Add();
  normal->SetName(u"Normal");
  normal->SetValidTextProperties({rvfiFontName, rvfiSize});
  normal->TextStyle()->SetFontName(u"Times New Roman");
  normal->TextStyle()->SetSize(12);
  normal->SetValidParaProperties({rvpiSpaceAfter, rvpiLineSpacing});
  normal->ParaStyle()->SetSpaceAfter(8);
  normal->ParaStyle()->SetLineSpacing(115);

  TRVStyleTemplate* heading = c->Add();
  heading->SetName(u"heading 1");
  // Ids are drawn when templates are made, so links are taken from Id() and never written as
  // constants. This is also why the parent must be added before its children.
  heading->SetParentId(normal->Id());
  heading->SetNextId(normal->Id());
  heading->SetValidTextProperties({rvfiBold, rvfiColor, rvfiSize});
  heading->TextStyle()->SetStyle({fsBold});
  heading->TextStyle()->SetColor(clNavy);
  heading->TextStyle()->SetSize(16);
  heading->SetValidParaProperties({rvpiSpaceBefore, rvpiKeepWithNext, rvpiOutlineLevel, rvpiBorder_Style,
                                   rvpiBorder_Color, rvpiBorder_Width, rvpiBackground_Color});
  heading->ParaStyle()->SetSpaceBefore(12);
  heading->ParaStyle()->SetOptions({rvpaoKeepWithNext});
  heading->ParaStyle()->SetOutlineLevel(1);
  heading->ParaStyle()->Border()->SetStyle(rvbSingle);
  heading->ParaStyle()->Border()->SetColor(clGray);
  heading->ParaStyle()->Border()->SetWidth(2);
  heading->ParaStyle()->Background()->SetColor(clSilver);

  TRVStyleTemplate* link = c->Add();
  link->SetName(u"Hyperlink");
  link->SetQuickAccess(false);
  link->SetValidTextProperties({rvfiUnderline, rvfiColor});
  link->TextStyle()->SetStyle({fsUnderline});
  link->TextStyle()->SetColor(clBlue);

  TRVStyleTemplate* quote = c->Add();
  // The characters outside ASCII make the name of template 3 go out under a key ending in "_Hex",
  // which the style file test searches for.
  quote->SetName(u"Zitat \u00FC\u4E2D");
  quote->SetKind(rvstkPara);
  quote->SetParentId(normal->Id());
  // A next link to the template itself must survive saving and loading, though inserting a file
  // into another collection drops such a link.
  quote->SetNextId(quote->Id());
  quote->SetValidParaProperties({rvpiLeftIndent, rvpiRightIndent, rvpiFirstIndent, rvpiAlignment, rvpiTabs});
  quote->ParaStyle()->SetLeftIndent(40);
  quote->ParaStyle()->SetRightIndent(20);
  quote->ParaStyle()->SetFirstIndent(-10);
  quote->ParaStyle()->SetAlignment(rvaJustify);
  quote->ParaStyle()->Tabs()->Add()->SetPosition(150);

  // An odd size in pixels (negative half points).
  TRVStyleTemplate* small = c->Add();
  small->SetName(u"Small");
  small->SetValidTextProperties({rvfiSize});
  small->TextStyle()->SetSizeDouble(-23);
}

// Every kind of style and template, and sheet properties that differ from a new sheet's.
void FillSheet(TRVStyle& s, TRVStyleUnits units) {
  // Set before any length, so the numbers below count in these units: an indent of 24 is 24
  // pixels, 24 twips or 24 EMU depending on the caller.
  s.SetUnits(units);
  s.SetColor(clCream);
  s.SetHoverColor(clRed);
  s.SetSelColor(clMaroon);
  s.SetUseSound(false);
  s.SetFootnotePageReset(false);
  s.SetSelectionMode(rvsmParagraph);
  s.SetEndnoteNumbering(rvseqUpperAlpha);
  s.SetLineWrapMode(rvWrapAnywhere);
  s.SetSelectionHandleKind(rvshkCircle);
  s.SetDefTabWidth(720);
  s.SetDefCodePage(1251);
  s.SetJumpCursor(5);

  // A new sheet already has six text styles and two paragraph styles, so index 1 exists. The two
  // text styles added below become numbers 6 and 7, the paragraph style number 2.
  TFontInfo* f = s.TextStyles()->GetItem(1);
  f->SetStyleName(u"Fancy \u00FC");
  f->SetSizeDouble(23);
  f->SetColor(clRed);
  f->SetBackColor(clYellow);
  f->SetHoverEffects({rvheUnderline});
  f->SetCharScale(80);
  f->SetCharSpacing(-2);
  f->SetStyle({fsBold, fsItalic});
  f->SetStyleEx({rvfsOverline});
  f->SetProtection({rvprStyleProtect, rvprDeleteProtect});
  f->SetVShift(-33);
  f->SetSubSuperScriptType(rvsssSuperScript);
  f->SetUnderlineType(rvutDashed);
  f->SetNextStyleNo(0);
  TFontInfo* jump = s.TextStyles()->Add();
  jump->SetStyleName(u"Link");
  jump->SetJump(true);
  jump->SetJumpCursor(5);
  jump->SetHoverColor(clLime);
  // The templates are added only at the end of this function, so the id is stored as a bare number
  // with no template behind it at this point.
  jump->SetStyleTemplateId(77);
  s.TextStyles()->Add()->SetSizeDouble(-23);  // an odd size in pixels

  TParaInfo* p = s.ParaStyles()->Add();
  p->SetStyleName(u"Body");
  p->SetLeftIndent(24);
  p->SetFirstIndent(-12);
  p->SetSpaceAfter(6);
  p->SetLineSpacing(150);
  p->SetAlignment(rvaJustify);
  p->SetOptions({rvpaoKeepLinesTogether});
  p->Border()->SetStyle(rvbDouble);
  p->Border()->SetWidth(3);
  p->Background()->SetColor(clAqua);
  p->Tabs()->Add()->SetPosition(300);
  p->SetNextParaNo(0);

  TRVListInfo* bullets = s.ListStyles()->Add();
  bullets->SetStyleName(u"Bullets");
  bullets->SetListID(1234);
  TRVListLevel* b0 = bullets->Levels()->Add();
  b0->SetListType(rvlstBullet);
  b0->SetFormatString(u"\u00B7");
  b0->SetLeftIndent(24);
  b0->SetMarkerIndent(6);
  TRVListInfo* numbers = s.ListStyles()->Add();
  numbers->SetStyleName(u"Numbers");
  numbers->SetListID(5678);
  numbers->SetOneLevelPreview(true);
  // Makes levels with the formats "%0.", "%1." and "%2." and left indents of 24, 48 and 72, so
  // that a mix-up of level indexes changes the streamed bytes.
  for (Integer i = 0; i < 3; ++i) {
    TRVListLevel* l = numbers->Levels()->Add();
    l->SetListType(rvlstDecimal);
    l->SetFormatString(u"%" + IntToStr(i) + u".");
    l->SetLeftIndent(24 * (i + 1));
    l->SetFirstIndent(-12);
    l->SetMarkerAlignment(rvmaRight);
  }
  // Only the middle level starts at 5, which shows that the value is kept per level and not per
  // list.
  numbers->Levels()->GetItem(1)->SetStartFrom(5);

  AddTemplates(s.StyleTemplates());
}

TEST(RVStyleIni, SheetRoundTripsThroughAnIniFileInEveryUnit) {
  TempDir dir;
  for (TRVStyleUnits units : {rvstuPixels, rvstuTwips, rvstuEMU}) {
    SCOPED_TRACE(units);
    // The unit's ordinal goes into the name, giving sheet0.ini, sheet1.ini and sheet2.ini, so no
    // round reads the file of an earlier one.
    const UnicodeString file = dir.File("sheet" + std::to_string(units) + ".ini");
    {
      // Puts a foreign section and a leftover key in the file before the sheet is saved. The block
      // ends this object before SaveINI works on the same file, so its in-memory copy cannot be
      // mixed up with the later content.
      TMemIniFile other(file);
      other.WriteString(u"Other", u"Keep", u"me");
      other.WriteString(u"Sheet", u"Stale", u"1");
      other.UpdateFile();
    }
    TRVStyle s;
    FillSheet(s, units);
    s.SaveINI(file, u"Sheet");

    TRVStyle back;
    // The target starts with a list and a colour of its own. Equal streams below then prove that
    // loading replaces what was there and does not add to it.
    back.ListStyles()->Add();
    back.SetColor(clBlack);
    back.LoadINI(file, u"Sheet");
    EXPECT_EQ(Streamed(back), Streamed(s));
    EXPECT_EQ(back.Units(), units);

    // Opened only after the save, because a TMemIniFile works on the content it read when it was
    // made.
    TMemIniFile check(file);
    EXPECT_EQ(check.ReadString(u"Other", u"Keep", u""), u"me") << "other sections stay";
    EXPECT_FALSE(check.ValueExists(u"Sheet", u"Stale")) << "the section is erased first";
    EXPECT_EQ(check.ReadString(u"Sheet", u"UseSound", u""), u"No");
  }
}

TEST(RVStyleIni, LoadingNeverChangesTheFileOrTheRegistry) {
  // Text styles write their "Jump" key back while they load; that must stay in memory.
  TempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // the pointer serves only to tell a variable that was unset from one that was empty.
  const std::string saved = old ? old : "";
  // The registry file is looked up under this directory, so the test works on a file of its own
  // and leaves the user's registry alone.
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  // The section has no "Jump" keys, so a write-back that reached the disk would change these
  // bytes. The CRLF line ends are part of the comparison as well.
  const std::string text = "[Sheet]\r\nFontsCount=2\r\nFontName0=Courier New\r\n";
  const UnicodeString file = dir.File("plain.ini");
  std::ofstream(UnicodeToUTF8(file), std::ios::binary) << text;
  std::ofstream(UnicodeToUTF8(RegistryCurrentUserFileName()), std::ios::binary) << "";
  {
    // Writes the section "RVStyle" under the base key, the place LoadReg reads when it is given
    // that base key. The block ends the object before the file's bytes are taken as the reference.
    TRegistryIniFile reg(u"Software\\Tests");
    reg.WriteString(u"RVStyle", u"FontsCount", u"2");
  }
  // Reads a whole file in binary mode, so line ends and any other bytes are compared exactly as
  // they are on disk.
  const auto bytes = [](const UnicodeString& name) {
    std::ifstream in(UnicodeToUTF8(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string registryBefore = bytes(RegistryCurrentUserFileName());
  TRVStyle s;
  s.LoadINI(file, u"Sheet");
  EXPECT_EQ(s.TextStyles()->GetItem(0)->FontName(), u"Courier New");
  TRVStyle r;
  r.LoadReg(u"Software\\Tests");
  EXPECT_EQ(r.TextStyles()->Count(), 2);
  // Has to be read before the variable is put back, since the registry file's name depends on it.
  const std::string registryAfter = bytes(RegistryCurrentUserFileName());
  // The environment belongs to the whole process, so it is restored for later tests. Up to this
  // point the test uses only EXPECT, which does not return early; an ASSERT above would skip this
  // step when it fails.
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(bytes(file), text);
  EXPECT_EQ(registryAfter, registryBefore);
}

TEST(RVStyleIni, SheetRoundTripsThroughTheRegistry) {
  TempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  TRVStyle s;
  FillSheet(s, rvstuTwips);
  s.SaveReg(u"Software\\Tests\\Styles");
  TRVStyle back;
  // Saved with backslashes and loaded with slashes on purpose: both spellings have to reach the
  // same key.
  back.LoadReg(u"Software/Tests/Styles");
  const std::string registry = Streamed(back);
  // The registry file is itself an INI file whose section names are full key paths, so it can be
  // inspected without the registry classes. The lookup is done while the variable still points at
  // the test directory.
  TMemIniFile store(RegistryCurrentUserFileName());
  const bool underKey = store.ValueExists(u"Software\\Tests\\Styles\\RVStyle", u"FontsCount");
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(registry, Streamed(s));
  EXPECT_TRUE(underKey) << "the sheet lives in the subkey \"RVStyle\" of the base key";
}

TEST(RVStyleIni, TemplatesRoundTripThroughStyleFilesAndStreams) {
  TempDir dir;
  for (TRVStyleUnits units : {rvstuPixels, rvstuTwips, rvstuEMU}) {
    SCOPED_TRACE(units);
    TRVStyle s;
    s.SetUnits(units);
    AddTemplates(s.StyleTemplates());
    // Taken before any saving, so it also serves as the reference for both loads below.
    const std::string expected = Streamed(s);

    const UnicodeString file = dir.File("styles" + std::to_string(units) + ".rvst");
    ASSERT_TRUE(s.StyleTemplates()->SaveToRVST(file, units));
    TRVStyle fromFile;
    fromFile.SetUnits(units);
    // This template must be gone after the load, which replaces the collection. InsertFromRVST is
    // the call that merges instead.
    fromFile.StyleTemplates()->Add()->SetName(u"Gone");
    ASSERT_TRUE(fromFile.StyleTemplates()->LoadFromRVST(file, units, nullptr));
    EXPECT_EQ(Streamed(fromFile), expected);

    TMemoryStream stream;
    stream.WriteString(std::string(100000, 'x'));  // longer than the file: cut to what is written
    ASSERT_TRUE(s.StyleTemplates()->SaveToStreamRVST(&stream, units));
    std::ifstream in(UnicodeToUTF8(file), std::ios::binary);
    const std::string fileBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stream.Bytes(), fileBytes) << "the stream holds what the file holds";
    EXPECT_NE(fileBytes.find("STName3_Hex="), std::string::npos);
    // Saving leaves the position behind the written text, and the loader reads from the current
    // position.
    stream.SetPosition(0);
    TRVStyle fromStream;
    fromStream.SetUnits(units);
    ASSERT_TRUE(fromStream.StyleTemplates()->LoadFromStreamRVST(&stream, units, nullptr));
    EXPECT_EQ(Streamed(fromStream), expected);
  }
}

// Checks the conversion on loading against ConvertToDifferentUnits applied to the same templates.
// Both sides start from equal numbers, once read as twips from a stream and once converted in
// memory.
TEST(RVStyleIni, StyleFilesConvertTheirUnits) {
  TRVStyle twips;
  twips.SetUnits(rvstuTwips);
  AddTemplates(twips.StyleTemplates());
  TMemoryStream stream;
  ASSERT_TRUE(twips.StyleTemplates()->SaveToStreamRVST(&stream, rvstuTwips));

  TRVStyle expected;
  AddTemplates(expected.StyleTemplates());
  expected.StyleTemplates()->ConvertToDifferentUnits(&expected, rvstuTwips, rvstuPixels);
  TRVStyle pixels;
  stream.SetPosition(0);
  // The null sheet is enough here because the collection belongs to a sheet that it can convert
  // with. The collection without an owner further down has no such fallback.
  ASSERT_TRUE(pixels.StyleTemplates()->LoadFromStreamRVST(&stream, rvstuPixels, nullptr));
  // An inch has 1440 twips, so a pixel at 96 per inch is 15 twips and 40 / 15 = 2.67 rounds to 3.
  EXPECT_EQ(pixels.StyleTemplates()->GetItem(3)->ParaStyle()->LeftIndent(), 3) << "40 twips at 96 pixels per inch";
  ASSERT_EQ(pixels.StyleTemplates()->Count(), expected.StyleTemplates()->Count());
  // The styles are compared one by one and not as streams, because the two sheets drew their
  // template ids separately.
  for (Integer i = 0; i < expected.StyleTemplates()->Count(); ++i) {
    const TRVStyleTemplate *a = pixels.StyleTemplates()->GetItem(i), *e = expected.StyleTemplates()->GetItem(i);
    EXPECT_TRUE(a->ParaStyle()->IsEqual(e->ParaStyle(), {})) << i;
    EXPECT_TRUE(a->TextStyle()->IsEqual(e->TextStyle(), {})) << i;
  }

  // Without "Units" the file counts as pixels; a collection without a sheet to convert with fails.
  TMemIniFile ini(u"");
  ini.WriteString(u"Styles", u"STItemCount", u"1");
  ini.WriteString(u"Styles", u"ST0ParaLeftIndent", u"15");
  // The valid set is given along with the indent, so that the template really defines the property
  // whose value is checked.
  ini.WriteString(u"Styles", u"STValidParaProperties0", u"LeftIndent");
  stream.Clear();
  stream.WriteString(ini.GetBytes());
  stream.SetPosition(0);
  TRVStyleTemplateCollection loose(nullptr);
  // The file's units and the requested ones are both pixels, so nothing is converted and no sheet
  // is needed.
  EXPECT_TRUE(loose.LoadFromStreamRVST(&stream, rvstuPixels, nullptr));
  EXPECT_EQ(loose.GetItem(0)->ParaStyle()->LeftIndent(), 15);
  stream.SetPosition(0);
  EXPECT_FALSE(loose.LoadFromStreamRVST(&stream, rvstuTwips, nullptr));
  stream.SetPosition(0);
  // The sheet passed in supplies the resolution for the conversion: 15 pixels at 15 twips each
  // give 225 twips.
  EXPECT_TRUE(loose.LoadFromStreamRVST(&stream, rvstuTwips, &twips));
  EXPECT_EQ(loose.GetItem(0)->ParaStyle()->LeftIndent(), 225);
}

// A load that cannot take a style file's templates answers false and keeps the templates in hand,
// the same objects (styles link to them by id): files and streams of other kinds, and a file that
// is not there, are refused before anything goes; a style file without templates is one and
// empties the collection. Each file goes through the file and stream loaders and the insertion.
TEST(RVStyleIni, LoadersGivenFilesOfTheWrongKindKeepTheTemplates) {
  // One template whose left indent is 15 twips (a pixel at 96 pixels per inch).
  const std::string styleFile =
      "[Styles]\r\nSTItemCount=1\r\nSTId0=7\r\nSTName0=Loaded\r\nSTParentId0=-1\r\nSTNextId0=-1\r\n"
      "STKind0=1\r\nSTValidTextProperties0=\r\nSTValidParaProperties0=LeftIndent\r\n"
      "ST0ParaLeftIndent=15\r\nUnits=1\r\n";
  std::string binary;
  // A fixed formula gives the same bytes on each run. The factor is odd, so every 256 steps go
  // through all 256 byte values, including zeros and line ends.
  for (Integer i = 0; i < 3000; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
  struct TCase {
    const char* Name;
    // No value and an empty string are different cases: a missing file against a file of zero
    // length. The stream loader has no such difference and gets an empty stream for both.
    std::optional<std::string> Bytes;  // none: the file is not there
    Integer Templates;                 // after a load; -1: refused
  };
  // The refused cases differ from a valid file in one respect each, such as a count in another
  // section than "Styles" or a count of 3 with no template keys. The case cut short takes the keys
  // of template 0 out of the valid file, leaves out its "Units" line and puts a count of 2 in
  // front.
  const TCase cases[] = {
      {"no file", std::nullopt, -1},
      {"an empty file", "", -1},
      {"plain text", "Dear translator,\r\nthe styles are attached.\r\n", -1},
      {"an RTF document", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par}", -1},
      {"an RVF document", "-8 1 3 2\r\n0 1 0 8 3 0\r\n48006900\r\n", -1},
      {"a style sheet saved in its own section",
       "[RVStyle]\r\nParasCount=2\r\nFontsCount=6\r\nListCount=0\r\nSTItemCount=0\r\n", -1},
      {"templates without their count", "[Styles]\r\nSTName0=Body\r\nSTKind0=1\r\nUnits=0\r\n", -1},
      {"bytes that are no text", binary, -1},
      {"a count that is no number", "[Styles]\r\nSTItemCount=abc\r\nUnits=0\r\n", -1},
      {"a count below zero", "[Styles]\r\nSTItemCount=-3\r\nUnits=0\r\n", -1},
      {"a count of templates that are not there", "[Styles]\r\nSTItemCount=3\r\nUnits=0\r\n", -1},
      // Two templates counted, the second never reached.
      {"a style file cut short",
       "[Styles]\r\nSTItemCount=2" + styleFile.substr(styleFile.find("\r\nSTId0"), styleFile.find("\r\nUnits") - styleFile.find("\r\nSTId0")),
       -1},
      {"a style file without templates", "[Styles]\r\nSTItemCount=0\r\nUnits=0\r\n", 0},
      {"a style file", styleFile, 1},
  };
  TempDir dir;
  enum TLoader { fromFile, fromStream, inserted };
  for (const TCase& c : cases)
    for (const TLoader loader : {fromFile, fromStream, inserted}) {
      SCOPED_TRACE(std::string(c.Name) + (loader == fromFile ? ", file" : loader == fromStream ? ", stream" : ", insert"));
      const UnicodeString file = dir.File("case.rvst");
      // All cases share one file name, so the file of the case before has to go first; otherwise a
      // case without bytes could load it.
      std::filesystem::remove(UnicodeToUTF8(file));
      if (c.Bytes) std::ofstream(UnicodeToUTF8(file), std::ios::binary) << *c.Bytes;
      TRVStyle s;
      AddTemplates(s.StyleTemplates());
      TRVStyleTemplateCollection* t = s.StyleTemplates();
      const Integer count = t->Count();
      // The pointer and the streamed bytes check different things. Equal bytes could also come
      // from rebuilt templates, while the same pointer shows that the objects themselves were
      // kept.
      const TRVStyleTemplate* first = t->GetItem(0);
      const std::string before = Streamed(s);
      bool ok = false;
      if (loader == fromStream) {
        TMemoryStream stream;
        stream.WriteString(c.Bytes.value_or(""));
        stream.SetPosition(0);
        ok = t->LoadFromStreamRVST(&stream, rvstuPixels, nullptr);
      } else if (loader == fromFile) {
        ok = t->LoadFromRVST(file, rvstuPixels, nullptr);
      } else {
        ok = t->InsertFromRVST(file, rvstuPixels, nullptr);
      }
      EXPECT_EQ(ok, c.Templates >= 0);
      if (!ok) {
        EXPECT_EQ(Streamed(s), before) << "the templates in hand stay";
        ASSERT_EQ(t->Count(), count);
        EXPECT_EQ(t->GetItem(0), first);
        continue;
      }
      // Inserting adds to the five templates in hand, as the name "Loaded" is new to them: 5 + 1 =
      // 6, or 5 + 0 for the file without templates. Loading leaves just the file's own count.
      EXPECT_EQ(t->Count(), loader == inserted ? count + c.Templates : c.Templates);
      // The file without templates also gets here, and then there is nothing to find. Otherwise
      // the indent of 15 twips has become 1 pixel.
      if (const TRVStyleTemplate* loaded = t->FindItemByName(u"Loaded")) {
        EXPECT_EQ(loaded->ParaStyle()->LeftIndent(), 1) << "converted from twips";
      }
    }

  // A style file that fails midway (its twips with no sheet to convert them) puts back the
  // templates that were there, with their ids and links.
  TRVStyleTemplateCollection loose(nullptr);
  TRVStyleTemplate* parent = loose.Add();
  parent->SetName(u"Kept");
  TRVStyleTemplate* child = loose.Add();
  child->SetName(u"Child");
  child->SetParentId(parent->Id());
  // Kept by value, so the checks after the failed load do not depend on what the parent object
  // says by then.
  const TRVStyleTemplateId parentId = parent->Id();
  TMemoryStream stream;
  stream.WriteString(styleFile);
  stream.SetPosition(0);
  EXPECT_FALSE(loose.LoadFromStreamRVST(&stream, rvstuPixels, nullptr));
  ASSERT_EQ(loose.Count(), 2);
  EXPECT_EQ(loose.GetItem(0), parent);
  // Looks the template up by id as well as by index, because the child's link works only if the id
  // still leads to the same object.
  EXPECT_EQ(loose.FindItemById(parentId), parent);
  EXPECT_EQ(loose.GetItem(1), child);
  EXPECT_EQ(child->ParentId(), parentId);
  EXPECT_EQ(loose.FindItemByName(u"Loaded"), nullptr);
}

// The lines of a section, "key=value".
std::vector<std::string> Lines(TCustomIniFile& ini, const UnicodeString& section) {
  TStringList lines;
  ini.ReadSectionValues(section, &lines);
  std::vector<std::string> out;
  for (Integer i = 0; i < lines.Count(); ++i) out.push_back(UnicodeToUTF8(lines[i]));
  return out;
}

TEST(RVStyleIni, ANewSheetWritesOnlyTheCountsBesideItsStyles) {
  TRVStyle s;
  TMemIniFile ini(u"");
  s.SaveToINI(&ini, u"S");
  // Style keys end in their style's index; the sheet's own keys do not.
  std::vector<std::string> own;
  for (const std::string& line : Lines(ini, u"S")) {
    // Only the part before "=" is looked at, because values may end in a digit too: "ParasCount=2"
    // is a key of the sheet itself, while "FontCharScale2=90" would belong to text style 2.
    const std::string key = line.substr(0, line.find('='));
    if (!std::isdigit(static_cast<unsigned char>(key.back()))) own.push_back(line);
  }
  EXPECT_EQ(own, (std::vector<std::string>{"ParasCount=2", "FontsCount=6", "ListCount=0", "STItemCount=0"}));

  // An empty section gives a new sheet's defaults in place of everything held before.
  TRVStyle filled;
  FillSheet(filled, rvstuTwips);
  // Nothing was ever written to this section. FillSheet left eight text styles and three paragraph
  // styles, so the counts of 6 and 2 show that the extra ones are removed.
  filled.LoadFromINI(&ini, u"Empty");
  EXPECT_EQ(filled.ParaStyles()->Count(), 2);
  ASSERT_EQ(filled.TextStyles()->Count(), 6);
  // Of a new sheet's six text styles the last two, numbers 4 and 5, are jumps.
  for (Integer i = 0; i < 6; ++i) EXPECT_EQ(filled.TextStyles()->GetItem(i)->Jump(), i >= 4) << i;
  EXPECT_EQ(filled.TextStyles()->GetItem(4)->JumpCursor(), crJump);
  EXPECT_EQ(filled.ListStyles()->Count(), 0);
  EXPECT_EQ(filled.StyleTemplates()->Count(), 0);
  EXPECT_EQ(filled.Units(), rvstuPixels);
  EXPECT_EQ(filled.Color(), clWindow);
  EXPECT_TRUE(filled.UseSound());

  TMemIniFile rvst(u"");
  rvst.WriteString(u"Styles", u"Stale", u"1");
  // The templates go to the section "Styles" whatever section is asked for, and that section is
  // emptied first, so the stale key disappears. EMU is written as 2.
  s.StyleTemplates()->SaveToINIEx(&rvst, u"Templates", rvstuEMU);
  EXPECT_EQ(Lines(rvst, u"Styles"), (std::vector<std::string>{"STItemCount=0", "Units=2"}));
  EXPECT_FALSE(rvst.SectionExists(u"Templates"));
}

// The sheet with one list and one template, the base that each case changes by one property.
void BaseSheet(TRVStyle& s) {
  TRVListInfo* list = s.ListStyles()->Add();
  list->SetStyleName(u"L");
  list->SetListID(1);
  list->Levels()->Add();
  TRVStyleTemplate* t = s.StyleTemplates()->Add();
  t->SetName(u"T");
  // A fixed id: a drawn one would differ between the two saves.
  TMemIniFile ids(u"");
  ids.WriteString(u"S", u"STItemCount", u"1");
  ids.WriteString(u"S", u"STId0", u"9");
  ids.WriteString(u"S", u"STName0", u"T");
  // Loading replaces the template added above with one of the same name and the id 9. The pointer
  // to the earlier template must not be used after this.
  s.StyleTemplates()->LoadFromINI(&ids, u"S");
}

// The set gives the lines in sorted order, which set_difference requires of both its inputs.
std::set<std::string> SheetLines(TRVStyle& s) {
  TMemIniFile ini(u"");
  s.SaveToINI(&ini, u"S");
  const std::vector<std::string> lines = Lines(ini, u"S");
  return {lines.begin(), lines.end()};
}

// One change to the base sheet and the lines it takes out of and puts into the section. Change is
// a plain function pointer, so its lambdas cannot capture anything. Added is sorted by the test,
// but Removed is compared as written, so several removed lines would have to be listed in sorted
// order.
struct TChangeCase {
  const char* What;
  void (*Change)(TRVStyle&);
  std::vector<std::string> Removed, Added;
};

TEST(RVStyleIni, OneChangedPropertyOfEachKindWritesItsKeys) {
  // The keys show how indexes are written: a style's index stands at the end, as in
  // "ParaRightIndent1", while a list level has the list's index inside and its own at the end, as
  // in "List0LvlMarkerIndent0". Colours are decimal numbers, so clRed is 255.
  const TChangeCase cases[] = {
      {"sheet colour", [](TRVStyle& s) { s.SetColor(clRed); }, {}, {"Color=255"}},
      {"sheet flag", [](TRVStyle& s) { s.SetFootnotePageReset(false); }, {}, {"FootnotePageReset=No"}},
      {"sheet units", [](TRVStyle& s) { s.SetUnits(rvstuTwips); }, {}, {"Units=1"}},
      {"text style", [](TRVStyle& s) { s.TextStyles()->GetItem(2)->SetCharScale(90); }, {}, {"FontCharScale2=90"}},
      {"paragraph style",
       [](TRVStyle& s) { s.ParaStyles()->GetItem(1)->SetRightIndent(7); },
       {},
       {"ParaRightIndent1=7"}},
      {"list level",
       [](TRVStyle& s) { s.ListStyles()->GetItem(0)->Levels()->GetItem(0)->SetMarkerIndent(4); },
       {},
       {"List0LvlMarkerIndent0=4"}},
      {"list level start",
       [](TRVStyle& s) { s.ListStyles()->GetItem(0)->Levels()->GetItem(0)->SetStartFrom(5); },
       {},
       {"List0LvlStartFrom0=5"}},
      {"text size in pixels",
       [](TRVStyle& s) { s.TextStyles()->GetItem(2)->SetSizeDouble(-23); },
       {},
       {"FontSizeDouble2=-23"}},
      {"template",
       [](TRVStyle& s) { s.StyleTemplates()->GetItem(0)->SetQuickAccess(false); },
       {},
       {"STQuickAccess0=No"}},
      {"template's paragraph",
       [](TRVStyle& s) {
         TRVStyleTemplate* t = s.StyleTemplates()->GetItem(0);
         // The base sheet already writes this key with an empty value, so setting one property
         // replaces a line; this is the one case with a removed line.
         t->SetValidParaProperties({rvpiSpaceBefore});
         t->ParaStyle()->SetSpaceBefore(5);
       },
       {"STValidParaProperties0="},
       {"STValidParaProperties0=SpaceBefore", "ST0ParaSpaceBefore=5"}},
  };
  TRVStyle base;
  BaseSheet(base);
  const std::set<std::string> before = SheetLines(base);
  EXPECT_TRUE(before.count("STId0=9"));
  for (const TChangeCase& c : cases) {
    // Each case starts from a fresh sheet, so a change cannot leak into the next comparison.
    TRVStyle s;
    BaseSheet(s);
    c.Change(s);
    const std::set<std::string> after = SheetLines(s);
    std::vector<std::string> removed, added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(removed));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    std::vector<std::string> expectAdded = c.Added;
    // The differences come out sorted, so the expected lines must be too: "ST0Para..." sorts
    // before "STValid..." because "0" comes before "V".
    std::sort(expectAdded.begin(), expectAdded.end());
    EXPECT_EQ(removed, c.Removed) << c.What;
    EXPECT_EQ(added, expectAdded) << c.What;
  }
}

TEST(RVStyleIni, InsertingAStyleFileMergesByNameAndKeepsIds) {
  TempDir dir;
  const UnicodeString file = dir.File("insert.rvst");
  {
    // The file holds Heading, Quote and Body, while the collection below holds Body and Heading.
    // The different order means that matching by index would pair the wrong templates.
    TRVStyle source;
    TRVStyleTemplateCollection* c = source.StyleTemplates();
    TRVStyleTemplate* heading = c->Add();
    heading->SetName(u"Heading");
    heading->SetValidTextProperties({rvfiBold});
    heading->TextStyle()->SetStyle({fsBold});
    TRVStyleTemplate* quote = c->Add();
    quote->SetName(u"Quote");
    quote->SetParentId(heading->Id());
    quote->SetNextId(quote->Id());
    TRVStyleTemplate* body = c->Add();
    body->SetName(u"Body");
    body->SetNextId(heading->Id());
    ASSERT_TRUE(c->SaveToRVST(file, rvstuPixels));
  }
  TRVStyle s;
  TRVStyleTemplateCollection* c = s.StyleTemplates();
  TRVStyleTemplate* body = c->Add();
  body->SetName(u"Body");
  // Links to itself at first, so the later check that the next link is the heading's id shows that
  // the file's link took its place.
  body->SetNextId(body->Id());
  TRVStyleTemplate* heading = c->Add();
  heading->SetName(u"Heading");
  const TRVStyleTemplateId headingId = heading->Id(), bodyId = body->Id();
  TFontInfo* text = s.TextStyles()->GetItem(0);
  text->SetStyleTemplateId(headingId);

  ASSERT_TRUE(c->InsertFromRVST(file, rvstuPixels, nullptr));
  // Body and Heading are matched by name and updated in place; only Quote is new, and it goes to
  // the end at index 2.
  ASSERT_EQ(c->Count(), 3);
  EXPECT_EQ(c->GetItem(1), heading);
  EXPECT_EQ(heading->Id(), headingId) << "the existing template keeps its id";
  EXPECT_EQ(body->Id(), bodyId);
  EXPECT_EQ(heading->ValidTextProperties(), TRVFontInfoProperties{rvfiBold});
  EXPECT_TRUE(heading->TextStyle()->Style().Contains(fsBold)) << "its formatting comes from the file";
  EXPECT_EQ(c->FindItemById(text->StyleTemplateId()), heading) << "styles keep their link";
  const TRVStyleTemplate* quote = c->GetItem(2);
  EXPECT_EQ(quote->Name(), u"Quote");
  // The id stored in the file belongs to the source's Heading. It is carried over through the
  // template of the same name, so Quote ends up under the Heading of this collection.
  EXPECT_EQ(quote->ParentId(), headingId) << "the file's link becomes the id here";
  EXPECT_EQ(quote->Parent(), heading);
  EXPECT_EQ(quote->NextId(), -1) << "a next link to itself is not carried over";
  EXPECT_EQ(body->NextId(), headingId);

  // A link that this collection refuses (a text template under a paragraph one, which the file
  // itself never checked) is left out; the rest of the file still comes in.
  const UnicodeString kinds = dir.File("kinds.rvst");
  {
    std::ofstream out(UnicodeToUTF8(kinds), std::ios::binary);
    // The ids 10 and 11 have meaning only within the file. Char (kind 2, text) names as parent
    // Block (kind 1, paragraph), which comes after it, so the link can be resolved only when both
    // have been read.
    out << "[Styles]\r\nSTItemCount=2\r\n"
           "STId0=10\r\nSTName0=Char\r\nSTParentId0=11\r\nSTNextId0=-1\r\nSTKind0=2\r\n"
           "STValidTextProperties0=Italic\r\nSTValidParaProperties0=\r\nST0FontItalic=Yes\r\n"
           "STId1=11\r\nSTName1=Block\r\nSTParentId1=-1\r\nSTNextId1=-1\r\nSTKind1=1\r\n"
           "STValidTextProperties1=\r\nSTValidParaProperties1=\r\nUnits=0\r\n";
  }
  ASSERT_TRUE(c->InsertFromRVST(kinds, rvstuPixels, nullptr));
  ASSERT_EQ(c->Count(), 5);
  const TRVStyleTemplate* chr = c->FindItemByName(u"Char");
  ASSERT_NE(chr, nullptr);
  EXPECT_EQ(chr->Kind(), rvstkText);
  EXPECT_TRUE(chr->TextStyle()->Style().Contains(fsItalic));
  EXPECT_EQ(chr->Parent(), nullptr);
  EXPECT_EQ(c->FindItemByName(u"Block")->Kind(), rvstkPara);

  // A file in other units with no sheet to convert with is not inserted.
  TRVStyleTemplateCollection loose(nullptr);
  loose.Add()->SetName(u"Heading");
  const UnicodeString twips = dir.File("twips.rvst");
  // Saving in twips works without a sheet, but the file is then marked as twips. Inserting it as
  // pixels needs a conversion that this collection cannot do.
  ASSERT_TRUE(loose.SaveToRVST(twips, rvstuTwips));
  EXPECT_FALSE(loose.InsertFromRVST(twips, rvstuPixels, nullptr));
  EXPECT_EQ(loose.Count(), 1);
}

TEST(RVStyleIni, DamagedAndHostileInputGivesTheStylesItCouldRead) {
  // Counts far beyond what the section holds, impossible ordinals and unknown property names.
  TMemIniFile ini(u"");
  // Each bad value falls back on its own: units 9 to pixels, kind 77 to paragraph and text,
  // selection mode -1 to word, size "zz" to 10. From the valid set "Bold  Nope  Size x" the known
  // names Bold and Size remain, in spite of the double spaces.
  const std::pair<const char16_t*, const char16_t*> values[] = {
      {u"STItemCount", u"2000000000"}, {u"STName0", u"Kept"},      {u"STKind0", u"77"},
      {u"STId0", u"-5"},               {u"STParentId0", u"0"},     {u"STValidTextProperties0", u"Bold  Nope  Size x"},
      {u"ST0FontBold", u"Yes"},        {u"ST0FontSize", u"zz"},    {u"STParentId1", u"1"},
      {u"Units", u"9"},                {u"SelectionMode", u"-1"},  {u"UseSound", u"maybe"},
      {u"ListCount", u"1"},            {u"ListLevelsCount0", u"2"},
  };
  for (const auto& [key, value] : values) ini.WriteString(u"S", key, value);
  TRVStyle s;
  s.LoadFromINI(&ini, u"S");
  EXPECT_EQ(s.Units(), rvstuPixels);
  EXPECT_EQ(s.SelectionMode(), rvsmWord);
  EXPECT_FALSE(s.UseSound()) << "anything but yes is no";
  // The section has no keys for the levels themselves, yet a small count is honoured and gives two
  // default levels.
  EXPECT_EQ(s.ListStyles()->GetItem(0)->Levels()->Count(), 2);
  TRVStyleTemplateCollection* c = s.StyleTemplates();
  // The claimed two billion templates must not be created. The limit of 30 is a loose ceiling,
  // well above the 14 keys written here, and leaves the exact count open.
  EXPECT_LE(c->Count(), 30) << "no more templates than the section has keys";
  ASSERT_GE(c->Count(), 1);
  const TRVStyleTemplate* t = c->GetItem(0);
  EXPECT_EQ(t->Name(), u"Kept");
  EXPECT_EQ(t->Kind(), rvstkParaText);
  EXPECT_EQ(t->ValidTextProperties(), (TRVFontInfoProperties{rvfiBold, rvfiSize}));
  EXPECT_EQ(t->TextStyle()->Size(), 10);
  EXPECT_TRUE(t->TextStyle()->Style().Contains(fsBold));
  EXPECT_GT(t->Id(), 0) << "an id of 0 or below is drawn";
  // Template 1 names parent id 1 and has no id of its own in the section. Whatever ids are drawn,
  // no template may become its own parent, as a walk up the parents would then never end.
  for (Integer i = 0; i < c->Count(); ++i) EXPECT_NE(c->GetItem(i)->Parent(), c->GetItem(i));

  // Many lists that each claim the most levels a list may have: the levels of all lists together
  // are bounded, so loading ends instead of making billions of levels.
  TMemIniFile lists(u"");
  lists.WriteString(u"S", u"ListCount", u"100000");
  lists.WriteString(u"S", u"ListLevelsCount0", u"5");
  // Lists 1 to 999 claim 100000 levels each, nearly 100 million together. List 1 already passes
  // the bound, so loading stops there and list 0 keeps its five levels.
  for (Integer i = 1; i < 1000; ++i) lists.WriteString(u"S", u"ListLevelsCount" + IntToStr(i), u"100000");
  TRVListInfos* l = s.ListStyles();
  l->LoadFromINI(&lists, u"S");
  ASSERT_EQ(l->Count(), 1) << "the lists before the one that passes the bound are kept";
  EXPECT_EQ(l->GetItem(0)->Levels()->Count(), 5);

  // A "Normal" template keeps the file's kind; a missing file holds no templates.
  TMemIniFile normal(u"");
  normal.WriteString(u"Styles", u"STItemCount", u"1");
  normal.WriteString(u"Styles", u"STName0", u"Normal");
  normal.WriteString(u"Styles", u"STKind0", u"0");
  TRVStyleTemplateCollection n(nullptr);
  n.LoadFromINIEx(&normal, u"", rvstuPixels, nullptr);
  EXPECT_EQ(n.GetItem(0)->Kind(), rvstkParaText);
  EXPECT_EQ(n.NormalStyleTemplate(), n.GetItem(0));
  TempDir dir;
  EXPECT_FALSE(n.LoadFromRVST(dir.File("missing.rvst"), rvstuPixels, nullptr));
  EXPECT_EQ(n.Count(), 1);

  // Bytes that are no INI text at all.
  TMemoryStream junk;
  std::string bytes;
  for (Integer i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919) % 256);
  // The line break ends the junk, so that "[Styles]" starts a line and is read as a section with a
  // huge count. The lone "=" and the unclosed "[" add a line without a key and a broken section
  // header.
  junk.WriteString(bytes + "\n[Styles]\nSTItemCount=99999999\n=\n[");
  junk.SetPosition(0);
  // Its count names templates of which it holds nothing: refused, the template in hand kept.
  EXPECT_FALSE(n.LoadFromStreamRVST(&junk, rvstuPixels, nullptr));
  EXPECT_EQ(n.Count(), 1);
}

}  // namespace
