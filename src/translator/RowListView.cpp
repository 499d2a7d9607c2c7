#include "RowListView.h"

#include <algorithm>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"
#include "TranslatorModel.h"

const char16_t* const ColumnTitles[ListColumnCount] = {u"No.", u"English", u"Your language", u"TextID"};

namespace {

const UnicodeString kControls = u"[CONTROLS]";
const UnicodeString kMessages = u"[MESSAGES]";

bool HoldsEquals(const UnicodeString& line) { return line.find(u'=') != UnicodeString::npos; }

// The field a sort column or search edit reads from a split line.
const UnicodeString& Field(Integer column, const UnicodeString& english, const UnicodeString& native,
                           const UnicodeString& id) {
  switch (column) {
    case 1: return english;
    case 2: return native;
    default: return id;
  }
}

// Letters folded to upper case, the order in which text columns sort.
UnicodeString SortKey(const UnicodeString& line, Integer column) {
  UnicodeString id, english, native;
  SplitDataLine(LowerCase(line), id, english, native);
  return UpperCase(Field(column, english, native, id));
}

Integer CompareKeys(const UnicodeString& a, const UnicodeString& b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A decimal integer, optionally signed; 0 for anything else (including one that overflows).
Integer DecimalOrZero(const UnicodeString& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  if (i == s.size()) return 0;
  Int64 value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return 0;
    value = value * 10 + (s[i] - u'0');
    if (value > MaxInt) return 0;
  }
  return static_cast<Integer>(negative ? -value : value);
}

}  // namespace

TRowItem RowItem(const TStringList& rows, Integer index) {
  TRowItem item;
  const UnicodeString& line = rows.Ref(index);
  item.Caption = IntToStr(rows.GetInt(index));
  if (IsSectionLine(line)) {
    item.SubItemCount = 3;
    item.SubItems[2] = line;
  } else if (HoldsEquals(line)) {
    item.SubItemCount = 3;
    SplitDataLine(line, item.SubItems[2], item.SubItems[0], item.SubItems[1]);
  }
  return item;
}

TRowTexts RowTexts(const TStringList& rows, Integer index) {
  TRowTexts texts;
  if (index < 0 || index >= rows.Count()) return texts;
  TRowItem item = RowItem(rows, index);
  if (item.SubItemCount < 2) return texts;
  const UnicodeString& id = item.SubItems[2];
  if (id.empty() || id == kControls || id == kMessages) {
    texts.Display = TRowDisplay::Keep;
    return texts;
  }
  texts.Display = TRowDisplay::Show;
  texts.English = EscapesToLineBreaks(item.SubItems[0]);
  texts.Native = EscapesToLineBreaks(item.SubItems[1]);
  return texts;
}

Integer CompareDataLines(const TStringList& list, Integer index1, Integer index2, Integer column, bool ascending) {
  Integer result;
  if (column == 0) {
    Int64 diff = static_cast<Int64>(list.GetInt(index1)) - list.GetInt(index2);
    result = diff < 0 ? -1 : (diff > 0 ? 1 : 0);
  } else {
    result = CompareKeys(SortKey(list.Ref(index1), column), SortKey(list.Ref(index2), column));
  }
  return ascending ? result : -result;
}

void SortDataLines(TStringList& list, Integer column, bool ascending) {
  struct Row {
    UnicodeString line;
    NativeInt number;
    UnicodeString key;
  };
  const Integer count = list.Count();
  std::vector<Row> rows;
  rows.reserve(count);
  for (Integer i = 0; i < count; ++i) {
    // Each key is made once, not at every comparison: a few thousand rows sort in well under
    // the time of a repaint.
    rows.push_back({list.Ref(i), list.GetInt(i), column == 0 ? UnicodeString() : SortKey(list.Ref(i), column)});
  }
  auto less = [column, ascending](const Row& a, const Row& b) {
    Integer c = column == 0 ? (a.number < b.number ? -1 : (a.number > b.number ? 1 : 0)) : CompareKeys(a.key, b.key);
    return ascending ? c < 0 : c > 0;
  };
  std::stable_sort(rows.begin(), rows.end(), less);
  list.BeginUpdate();
  for (Integer i = 0; i < count; ++i) {
    list.Put(i, rows[i].line);
    list.SetInt(i, rows[i].number);
  }
  list.EndUpdate();
}

UnicodeString SortedColumnCaption(Integer column, bool ascending) {
  return UnicodeString(ColumnTitles[column]) + u" " + (ascending ? u"\u25B2" : u"\u25BC");
}

Integer SearchRows(const TStringList& rows, TSearchField field, const UnicodeString& text, Integer& resume) {
  const Integer count = rows.Count();
  // A resume position left over from a longer list starts again at the top; one just past the
  // last row (after a match there) finds nothing, so that the next search starts at the top.
  if (resume < 0 || resume > count) resume = 0;
  const UnicodeString needle = LowerCase(text);
  if (field == TSearchField::Number) {
    Integer number = std::clamp(DecimalOrZero(needle), 0, count);
    for (Integer i = resume; i < count; ++i) {
      if (rows.GetInt(i) == number) {
        resume = 0;
        return i;
      }
    }
  } else if (!needle.empty()) {
    // An empty search text is found nowhere, as an empty substring never is.
    const Integer column = field == TSearchField::English ? 1 : (field == TSearchField::Native ? 2 : 3);
    UnicodeString id, english, native;
    for (Integer i = resume; i < count; ++i) {
      SplitDataLine(LowerCase(rows.Ref(i)), id, english, native);
      if (Field(column, english, native, id).find(needle) != UnicodeString::npos) {
        resume = i + 1;
        return i;
      }
    }
  }
  resume = 0;
  return -1;
}

TColumnLayout LayoutColumns(Integer listWidth, Integer stripWidth, Integer numberPanel, Integer idPanel) {
  TColumnLayout layout;
  layout.EnglishPanel = (listWidth + 4 - numberPanel - idPanel) / 2;
  layout.NativePanel = stripWidth - numberPanel - layout.EnglishPanel - idPanel;
  layout.Columns[0] = numberPanel - 4;
  layout.Columns[1] = layout.EnglishPanel;
  layout.Columns[2] = layout.NativePanel;
  layout.Columns[3] = idPanel - 4;
  return layout;
}
