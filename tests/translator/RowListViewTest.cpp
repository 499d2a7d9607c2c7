#include <gtest/gtest.h>

#include <algorithm>

#include "Classes.h"
#include "RowListView.h"
#include "TranslatorModel.h"
#include "SysUtils.h"

namespace {

// Rows as a loaded base holds them: numbered 1..N in the given order. Each is given as files
// write it, "identifier=English=native": the native text after a second "=" is held after the
// row's separator.
std::unique_ptr<TStringList> MakeRows(std::initializer_list<const char16_t*> lines) {
  auto rows = std::make_unique<TStringList>();
  for (const char16_t* line : lines) {
    UnicodeString row = line;
    if (const size_t first = row.find(u'='); first != UnicodeString::npos)
      if (const size_t second = row.find(u'=', first + 1); second != UnicodeString::npos)
        row[second] = kNativeSeparator;
    rows->Add(row);
    rows->SetInt(rows->Count() - 1, rows->Count());
  }
  return rows;
}

std::vector<NativeInt> Numbers(const TStringList& rows) {
  std::vector<NativeInt> out;
  for (Integer i = 0; i < rows.Count(); ++i) out.push_back(rows.GetInt(i));
  return out;
}

}  // namespace

TEST(RowItem, SectionDataAndPlainLines) {
  auto rows = MakeRows({u"[CONTROLS]", u"btnOpen=Open file=Mở tệp=x", u"no equals", u"id=English"});
  TRowItem section = RowItem(*rows, 0);
  EXPECT_EQ(section.Caption, u"1");
  EXPECT_EQ(section.SubItemCount, 3);
  EXPECT_EQ(section.SubItems[0], u"");
  EXPECT_EQ(section.SubItems[1], u"");
  EXPECT_EQ(section.SubItems[2], u"[CONTROLS]");
  TRowItem data = RowItem(*rows, 1);
  EXPECT_EQ(data.SubItems[0], u"Open file");
  EXPECT_EQ(data.SubItems[1], u"Mở tệp=x");
  EXPECT_EQ(data.SubItems[2], u"btnOpen");
  EXPECT_EQ(RowItem(*rows, 2).SubItemCount, 0);
  EXPECT_EQ(RowItem(*rows, 3).SubItems[1], u"");
}

TEST(RowTexts, WhatTheMemosShow) {
  auto rows = MakeRows({u"[MESSAGES]", u"=orphan", u"plain", u"msg=Done\\nAll saved=Xong\\nĐã lưu", u"[OTHER]"});
  EXPECT_EQ(RowTexts(*rows, -1).Display, TRowDisplay::Clear);
  EXPECT_EQ(RowTexts(*rows, 99).Display, TRowDisplay::Clear);
  EXPECT_EQ(RowTexts(*rows, 0).Display, TRowDisplay::Keep);
  EXPECT_EQ(RowTexts(*rows, 1).Display, TRowDisplay::Keep);
  EXPECT_EQ(RowTexts(*rows, 2).Display, TRowDisplay::Clear);
  TRowTexts shown = RowTexts(*rows, 3);
  EXPECT_EQ(shown.Display, TRowDisplay::Show);
  EXPECT_EQ(shown.English, u"Done\r\nAll saved");
  EXPECT_EQ(shown.Native, u"Xong\r\nĐã lưu");
  // Another section is shown like a row without texts: both memos empty.
  TRowTexts other = RowTexts(*rows, 4);
  EXPECT_EQ(other.Display, TRowDisplay::Show);
  EXPECT_EQ(other.English, u"");
}

TEST(CompareDataLines, Columns) {
  // Letters fold to upper case, so "_" (after "Z") sorts after every letter, and a prefix first.
  auto rows = MakeRows({u"b=abc=zeta", u"A=ab=Alpha", u"c=a_=", u"D=AB"});
  struct {
    Integer i1, i2, column;
    int sign;
  } cases[] = {
      {0, 1, 0, -1}, {3, 2, 0, 1},  // row numbers
      {1, 0, 1, -1},                 // "ab" is a prefix of "abc"
      {1, 3, 1, 0},                  // "ab" and "AB" are equal
      {3, 2, 1, -1},                 // "AB" before "A_"
      {2, 1, 2, -1},                 // empty native text first
      {0, 1, 2, 1},                  // "zeta" after "Alpha"
      {1, 0, 3, -1}, {3, 2, 3, 1},   // identifiers, case folded
  };
  for (auto& c : cases) {
    Integer up = CompareDataLines(*rows, c.i1, c.i2, c.column, true);
    Integer down = CompareDataLines(*rows, c.i1, c.i2, c.column, false);
    EXPECT_EQ((up > 0) - (up < 0), c.sign) << c.i1 << "," << c.i2 << " column " << c.column;
    EXPECT_EQ((down > 0) - (down < 0), -c.sign) << c.i1 << "," << c.i2 << " column " << c.column;
  }
}

TEST(SortDataLines, AgreesWithCompareAndKeepsRowNumbers) {
  auto rows = MakeRows({u"[CONTROLS]", u"b=Save file=Lưu", u"a=open=Mở", u"z=Zoom", u"x=Save=", u"y=_under",
                        u"plain", u"m=save as=Lưu thành"});
  for (Integer column = 0; column < ListColumnCount; ++column) {
    for (bool ascending : {true, false}) {
      SortDataLines(*rows, column, ascending);
      for (Integer i = 0; i + 1 < rows->Count(); ++i)
        EXPECT_LE(CompareDataLines(*rows, i, i + 1, column, ascending), 0) << "column " << column << " at " << i;
      // Every line still carries the number it had in the base.
      for (Integer i = 0; i < rows->Count(); ++i) {
        if (rows->Get(i) == u"a=open=Mở") { EXPECT_EQ(rows->GetInt(i), 3); }
        if (rows->Get(i) == u"[CONTROLS]") { EXPECT_EQ(rows->GetInt(i), 1); }
      }
    }
  }
  SortDataLines(*rows, 0, true);
  EXPECT_EQ(Numbers(*rows), (std::vector<NativeInt>{1, 2, 3, 4, 5, 6, 7, 8}));
  SortDataLines(*rows, 1, false);
  EXPECT_EQ(rows->Get(0), u"y=_under");  // "_" sorts above the folded letters
  EXPECT_EQ(rows->Get(1), u"z=Zoom");
}

TEST(SortedColumnCaption, Triangles) {
  EXPECT_EQ(SortedColumnCaption(1, false), u"English \u25BC");
  EXPECT_EQ(SortedColumnCaption(0, true), u"No. \u25B2");
  EXPECT_EQ(SortedColumnCaption(2, true), u"Your language \u25B2");
}

TEST(SearchRows, TextSearchWalksMatchesThenStartsAgain) {
  auto rows = MakeRows({u"[CONTROLS]", u"btnOpen=Open File", u"btnSave=Save", u"btnClose=Close the file=Đóng tệp",
                        u"msgDone=Done\\nAll FILES saved"});
  Integer resume = 0;
  std::vector<Integer> found;
  for (int i = 0; i < 5; ++i) found.push_back(SearchRows(*rows, TSearchField::English, u"FiLe", resume));
  EXPECT_EQ(found, (std::vector<Integer>{1, 3, 4, -1, 1}));
  EXPECT_EQ(resume, 2);

  struct {
    TSearchField field;
    const char16_t* text;
    Integer expected;
  } cases[] = {
      {TSearchField::Native, u"đóng", -1},    // only A to Z are lower-cased: the row's "Đ" stays
      {TSearchField::Native, u"ĐÓNG", -1},    // ... and so do the text's "Ó"
      {TSearchField::Native, u"Đóng", 3},
      {TSearchField::Native, u"tệp", 3},
      {TSearchField::TextID, u"SAVE", 2},
      {TSearchField::TextID, u"controls", -1},  // a section line, split, has no identifier
      {TSearchField::English, u"btn", -1},     // identifiers are not English text
      {TSearchField::English, u"", -1},        // an empty text is found nowhere
  };
  for (auto& c : cases) {
    Integer r = 0;
    EXPECT_EQ(SearchRows(*rows, c.field, c.text, r), c.expected) << UnicodeToUTF8(c.text);
  }
}

TEST(SearchRows, NumberSearch) {
  auto rows = MakeRows({u"a=1", u"b=2", u"c=3", u"d=4"});
  SortDataLines(*rows, 0, false);  // 4 3 2 1
  struct {
    const char16_t* text;
    Integer expected;
  } cases[] = {{u"4", 0}, {u"1", 3}, {u"+2", 2}, {u"99", 0}, {u"0", -1}, {u"-1", -1}, {u"x", -1},
               {u"", -1}, {u"2x", -1}, {u"$2", -1}, {u"99999999999", -1}};
  for (auto& c : cases) {
    Integer resume = 0;
    EXPECT_EQ(SearchRows(*rows, TSearchField::Number, c.text, resume), c.expected) << UnicodeToUTF8(c.text);
    EXPECT_EQ(resume, 0);
  }
  // A resume position past the last row (left by a longer file) starts at the top.
  Integer resume = 17;
  EXPECT_EQ(SearchRows(*rows, TSearchField::Number, u"4", resume), 0);
  resume = 3;
  EXPECT_EQ(SearchRows(*rows, TSearchField::Number, u"4", resume), -1);  // the row is above resume
}

TEST(LayoutColumns, PanelsShareTheWidth) {
  TColumnLayout l = LayoutColumns(800, 800, 46, 217);
  EXPECT_EQ(l.EnglishPanel, (800 + 4 - 46 - 217) / 2);
  EXPECT_EQ(l.NativePanel, 800 - 46 - 217 - l.EnglishPanel);
  EXPECT_EQ(l.Columns[0], 42);
  EXPECT_EQ(l.Columns[1], l.EnglishPanel);
  EXPECT_EQ(l.Columns[2], l.NativePanel);
  EXPECT_EQ(l.Columns[3], 213);
  // Odd widths round toward zero; the native panel takes the remaining pixel.
  TColumnLayout odd = LayoutColumns(300, 300, 46, 217);
  EXPECT_EQ(odd.EnglishPanel, 20);
  EXPECT_EQ(odd.NativePanel, 17);
}
