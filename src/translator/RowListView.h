// What the row list shows of each row, and the work behind its header clicks and search edits:
// sorting the rows, finding a row, and the column widths that follow the search panels. Kept free
// of widgets so that it can be tested and measured on its own.
#pragma once

#include "System.h"

class TStringList;

constexpr Integer ListColumnCount = 4;
constexpr Integer ListSubItemCount = ListColumnCount - 1;

// "No.", "English", "Your language", "TextID".
extern const char16_t* const ColumnTitles[ListColumnCount];

// One list item: its caption (the row number) and its sub-items (English text, native text,
// identifier). A section row has two empty sub-items and its whole line as the third; a line
// that is neither a section nor holds "=" has none.
struct TRowItem {
  UnicodeString Caption;
  Integer SubItemCount = 0;
  UnicodeString SubItems[ListSubItemCount];
};
TRowItem RowItem(const TStringList& rows, Integer index);

// The texts the two memos show for a row, with every "\n" turned into a line break.
enum class TRowDisplay {
  Clear,  // no row or no texts: both memos are emptied
  Keep,   // a section or a line without identifier: the memos keep what they show
  Show,   // English and Native hold the row's texts
};
struct TRowTexts {
  TRowDisplay Display = TRowDisplay::Clear;
  UnicodeString English, Native;
};
// index -1: no row selected.
TRowTexts RowTexts(const TStringList& rows, Integer index);

// The sort comparison of two rows by a list column: row numbers for column 0; otherwise the
// English text (1), native text (2) or identifier (3), compared by code unit with ASCII letters
// folded, a prefix first. Reversed when descending.
Integer CompareDataLines(const TStringList& list, Integer index1, Integer index2, Integer column, bool ascending);
// Sorts the rows (lines with their row numbers) in the order CompareDataLines gives; equal rows
// keep their relative order.
void SortDataLines(TStringList& list, Integer column, bool ascending);
// The caption of a column after a header click: its title, a blank and a triangle pointing up
// (ascending) or down (descending).
UnicodeString SortedColumnCaption(Integer column, bool ascending);

// Which text a search edit looks in.
enum class TSearchField { Number, English, Native, TextID };
// Runs one search from resume: returns the row found, or -1, and moves resume on (the next row
// after a text match, 0 after a number match or when nothing was found). A resume position
// outside the rows starts at the top.
Integer SearchRows(const TStringList& rows, TSearchField field, const UnicodeString& text, Integer& resume);

// The widths of the search panels and list columns for a list of the given width: the English
// and native panels share what the number and identifier panels leave, the columns take the
// panels' widths (the outer two less the list's borders).
struct TColumnLayout {
  Integer EnglishPanel = 0, NativePanel = 0;
  Integer Columns[ListColumnCount] = {};
};
TColumnLayout LayoutColumns(Integer listWidth, Integer stripWidth, Integer numberPanel, Integer idPanel);
