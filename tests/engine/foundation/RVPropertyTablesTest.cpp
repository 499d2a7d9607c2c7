// The published-property tables of the style classes are a file format: component streams
// written elsewhere name these properties, and ours are read there. Names, their order (the
// order in which the writer puts them) and the defaults (which decide what is written) are
// checked here as one table per class.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ComponentStream.h"
#include "Cursors.h"
#include "Persistent.h"
#include "RVFontInfo.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleValues.h"
#include "TypInfo.h"

namespace {

// Keeps the order in which GetPropList gives the properties and sorts nothing, so the comparison
// with a TableCase fails on a moved name as well as on a missing or extra one.
std::vector<std::string> NamesOf(TClass cls) {
  std::vector<std::string> names;
  for (const TPropInfo* p : GetPropList(cls)) names.push_back(p->Name);
  return names;
}

// These names open the expected lists of both TFontInfo and TParaInfo, so a change here changes
// what is expected of both classes.
const std::vector<std::string> kRVInfo{"StyleName", "BaseStyleNo", "Standard", "StyleTemplateId"};

// Takes a by value, so kRVInfo stays as it is and can be joined again for the next class.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Class and Make must belong to the same class: the defaults test finds the properties through
// Class and reads them from the object that Make returns. Label appears only in failure messages.
struct TableCase {
  const char* Label;
  TClass Class;
  std::vector<std::string> Names;
  // A function rather than a ready object, because the constructors take different arguments. Each
  // call gives a new object that the caller owns.
  std::function<std::unique_ptr<TObject>()> Make;
};

// A new published property has to be added here at its place in the writing order, or
// NamesInWritingOrder fails. The defaults test needs no such entry, since it walks GetPropList
// itself.
std::vector<TableCase> Cases() {
  return {
      {"TFontInfo", TFontInfo::StaticClass(),
       Join(kRVInfo, {"BiDiMode", "JumpCursor", "FontName", "Size", "SizeDouble", "Color", "BackColor", "HoverColor",
                      "HoverBackColor", "UnderlineColor", "HoverUnderlineColor", "UnderlineType", "HoverEffects",
                      "Style", "StyleEx", "VShift", "Charset", "Protection", "Options", "CharScale", "CharSpacing",
                      "EmptyWidth", "SubSuperScriptType", "ParaStyleTemplateId", "Jump", "NextStyleNo"}),
       [] { return std::unique_ptr<TObject>(new TFontInfo(nullptr)); }},
      {"TParaInfo", TParaInfo::StaticClass(),
       Join(kRVInfo, {"FirstIndent", "LeftIndent", "RightIndent", "SpaceBefore", "SpaceAfter", "LineSpacing",
                      "LineSpacingType", "Alignment", "LastLineAlignment", "Border", "Background", "Options",
                      "BiDiMode", "OutlineLevel", "Tabs", "NextParaNo", "DefStyleNo"}),
       [] { return std::unique_ptr<TObject>(new TParaInfo(nullptr)); }},
      {"TRVRect", TRVRect::StaticClass(), {"Left", "Right", "Top", "Bottom"},
       [] { return std::unique_ptr<TObject>(new TRVRect(nullptr)); }},
      {"TRVBooleanRect", TRVBooleanRect::StaticClass(), {"Left", "Right", "Top", "Bottom"},
       [] { return std::unique_ptr<TObject>(new TRVBooleanRect(true)); }},
      {"TRVBorder", TRVBorder::StaticClass(),
       {"Width", "InternalWidth", "Color", "Style", "VisibleBorders", "BorderOffsets"},
       [] { return std::unique_ptr<TObject>(new TRVBorder(nullptr)); }},
      {"TRVBackgroundRect", TRVBackgroundRect::StaticClass(), {"Color", "Opacity", "BorderOffsets"},
       [] { return std::unique_ptr<TObject>(new TRVBackgroundRect(nullptr)); }},
      {"TRVTabInfo", TRVTabInfo::StaticClass(), {"Position", "Leader", "Align"},
       [] { return std::unique_ptr<TObject>(new TRVTabInfo(nullptr)); }},
      {"TRVStyle", TRVStyle::StaticClass(),
       {"Tag",
        "TextStyles",
        "ParaStyles",
        "ListStyles",
        "StyleTemplates",
        "MainRVStyle",
        "Units",
        "UnitsPixelsPerInch",
        "SpacesInTab",
        "DefTabWidth",
        "JumpCursor",
        "LineSelectCursor",
        "FullRedraw",
        "UseSound",
        "Color",
        "HoverColor",
        "CurrentItemColor",
        "SelColor",
        "InactiveSelColor",
        "SelTextColor",
        "InactiveSelTextColor",
        "CheckpointColor",
        "CheckpointEvColor",
        "PageBreakColor",
        "SoftPageBreakColor",
        "LiveSpellingColor",
        "FloatingLineColor",
        "SpecialCharactersColor",
        "GridColor",
        "GridReadOnlyColor",
        "GridStyle",
        "GridReadOnlyStyle",
        "SelectionMode",
        "SelectionStyle",
        "TextBackgroundKind",
        "FieldHighlightColor",
        "FieldHighlightType",
        "DisabledFontColor",
        "FootnoteNumbering",
        "EndnoteNumbering",
        "SidenoteNumbering",
        "FootnotePageReset",
        "LineWrapMode",
        "DefUnicodeStyle",
        "DefCodePage",
        "InvalidPicture",
        "FontQuality",
        "SelectionHandleKind",
        "TextEngine"},
       [] { return std::unique_ptr<TObject>(new TRVStyle(nullptr)); }},
  };
}

TEST(RVPropertyTables, NamesInWritingOrder) {
  // The check is an EXPECT, so one wrong table does not hide the results of the classes after it.
  for (const TableCase& c : Cases()) {
    EXPECT_EQ(NamesOf(c.Class), c.Names) << c.Label;
  }
}

// Every declared default is the value a new object has: otherwise a new style would write
// properties it never changed, or lose a changed value that equals a wrong default.
TEST(RVPropertyTables, DeclaredDefaultsAreTheValuesOfNewObjects) {
  for (const TableCase& c : Cases()) {
    std::unique_ptr<TObject> obj = c.Make();
    // Properties without a declared default are passed over, as there is no value to compare them
    // with.
    for (const TPropInfo* p : GetPropList(c.Class))
      if (p->HasDefault) { EXPECT_TRUE(IsDefaultPropValue(obj.get(), *p)) << c.Label << "." << p->Name; }
  }
}

// Streams name the standard cursors ("crHandPoint"), as they name colours; a program's own
// cursor numbers stay numbers.
TEST(RVPropertyTables, CursorsStreamByTheirStandardNames) {
  // The test relies on a new sheet already having text styles at indexes 0 to 2; none is added
  // here.
  TRVStyle sheet(nullptr);
  sheet.SetJumpCursor(crHandPoint);
  sheet.SetLineSelectCursor(crIBeam);
  sheet.TextStyles()->GetItem(1)->SetJumpCursor(crHandPoint);
  sheet.TextStyles()->GetItem(2)->SetJumpCursor(150);
  TMemoryStream stream;
  WriteComponentToStream(stream, &sheet);
  const std::string bytes = stream.Bytes();
  // A name is stored as its length and its letters: 0x0A is the 10 letters of JumpCursor, 7 marks
  // an identifier, and 0x0B is the 11 letters of crHandPoint. The literal is split because the c
  // of "cr" is a hexadecimal digit and would be taken into the escape. The sheet and text style 1
  // share this value, so either could satisfy the search; the values read back below tell them
  // apart.
  EXPECT_NE(bytes.find(std::string("\x0A" "JumpCursor\x07\x0B" "crHandPoint")), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\x10" "LineSelectCursor\x07\x07" "crIBeam")), std::string::npos);
  // 150 is 0x96, too large for a signed byte, so it is stored as a 16-bit integer (type 3), low
  // byte first: 96 00. The zero is added separately because a string built from a literal ends at
  // its first zero.
  EXPECT_NE(bytes.find(std::string("\x0A" "JumpCursor\x03\x96") + '\0'), std::string::npos);

  TRVStyle back(nullptr);
  // Writing leaves the position at the end of the data, so it must go back to the start before
  // reading.
  stream.SetPosition(0);
  ReadComponentFromStream(stream, &back);
  EXPECT_EQ(back.JumpCursor(), crHandPoint);
  EXPECT_EQ(back.LineSelectCursor(), crIBeam);
  // Text style 0 was given no cursor above, so it must keep the value it started with.
  EXPECT_EQ(back.TextStyles()->GetItem(0)->JumpCursor(), 101);
  EXPECT_EQ(back.TextStyles()->GetItem(1)->JumpCursor(), crHandPoint);
  EXPECT_EQ(back.TextStyles()->GetItem(2)->JumpCursor(), 150);
}

// A damaged style-sheet stream (bytes changed, cut short) is refused or read in part, through
// the style classes' own setters, without a crash and with the sheet still usable afterwards.
TEST(RVPropertyTables, DamagedStyleSheetStreamsAreSafe) {
  TRVStyle sheet(nullptr);
  // The changes below put a set, a nested border and a collection of tabs into the stream, so that
  // the damage can reach those kinds of data too. The two tab positions are given in descending
  // order.
  sheet.SetUnits(rvstuTwips);
  TFontInfo* font = sheet.TextStyles()->GetItem(1);
  font->SetSizeDouble(21);
  font->SetModifiedProperties({rvfiBold, rvfiColor});
  TParaInfo* para = sheet.ParaStyles()->GetItem(1);
  para->SetSpaceBefore(120);
  para->Border()->SetStyle(rvbDouble);
  para->Tabs()->Add()->SetPosition(720);
  para->Tabs()->Add()->SetPosition(360);
  TMemoryStream clean;
  WriteComponentToStream(clean, &sheet);
  const std::string bytes = clean.Bytes();

  // The fixed seed gives the same 400 damaged streams on every run, so a failing round can be
  // repeated.
  std::mt19937 rng(2024);
  for (int round = 0; round < 400; ++round) {
    std::string damaged = bytes;
    if (round % 4 == 0) {
      // Every fourth round cuts the stream. The new length is from 0 to one less than the full
      // size, so it is always shorter and may be empty.
      damaged.resize(rng() % damaged.size());
    } else {
      // Changes one to four bytes. The count is drawn once, before the loop; the same place may be
      // hit twice, and a new byte may equal the old one.
      for (int k = 0, n = 1 + rng() % 4; k < n; ++k) damaged[rng() % damaged.size()] = static_cast<char>(rng());
    }
    TBytesStream stream(damaged);
    TRVStyle back(nullptr);
    try {
      // Marking a reported error as handled lets the reader go on past it, so more of the damaged
      // data reaches the setters. An Exception that still comes out is an accepted refusal;
      // another type of exception would fail the test.
      ReadComponentFromStream(stream, &back, {TRVStyle::StaticClass()},
                              [](TReader&, const UnicodeString&, bool& handled) { handled = true; });
    } catch (const Exception&) {
    }
    // Still a working sheet: every style can be asked for and copied.
    for (Integer i = 0; i < back.TextStyles()->Count(); ++i) {
      TFontInfo copy(nullptr);
      copy.Assign(back.TextStyles()->GetItem(i));
      // Compared with the style that was read, not with the 21 set above, because the damage may
      // have changed that value.
      EXPECT_EQ(copy.SizeDouble(), back.TextStyles()->GetItem(i)->SizeDouble());
    }
    // No particular number of styles is expected: the damage may have changed it, and with none
    // the loop does nothing.
    for (Integer i = 0; i < back.ParaStyles()->Count(); ++i) {
      TParaInfo copy(nullptr);
      copy.Assign(back.ParaStyles()->GetItem(i));
      EXPECT_EQ(copy.Tabs()->Count(), back.ParaStyles()->GetItem(i)->Tabs()->Count());
    }
  }
}

}  // namespace
