// DrawTextW: text broken into lines inside a rectangle, through the same text output and measuring
// calls as everything else, so that the lines wrap where the drawn text would overflow.
#include <algorithm>
#include <string>
#include <vector>

#include "GdiText.h"

namespace {

struct TFormattedLine {
  std::u16string Text;
  std::vector<int> Underlined;  // indexes in Text
};

int Extent(HDC dc, const std::u16string& s, size_t from, size_t count) {
  SIZE sz{0, 0};
  if (count > 0) GetTextExtentPoint32W(dc, s.data() + from, static_cast<int>(count), &sz);
  return sz.cx;
}

bool IsSpace(char16_t c) { return c == u' '; }

// The characters of the text after prefix processing, and which of them are underlined.
void StripPrefixes(const char16_t* str, int count, bool prefixes, std::u16string& text, std::vector<bool>& underline) {
  // With prefixes on, "&Save && E&xit" comes out as "Save & Exit" with positions 0 and 8 marked.
  for (int i = 0; i < count; ++i) {
    char16_t c = str[i];
    if (prefixes && c == u'&') {
      if (i + 1 < count && str[i + 1] == u'&') {
        ++i;
      } else {
        // The marked character is not in text yet, so underline grows one past it to hold the
        // mark. A single "&" at the very end has nothing to mark and is dropped.
        if (i + 1 < count) underline.resize(text.size() + 1, false), underline[text.size()] = true;
        continue;
      }
    }
    text.push_back(c);
  }
  underline.resize(text.size(), false);
}

void AddLine(std::vector<TFormattedLine>& lines, const std::u16string& text, const std::vector<bool>& underline,
             size_t from, size_t to) {
  TFormattedLine line;
  line.Text = text.substr(from, to - from);
  for (size_t i = from; i < to; ++i)
    if (underline[i]) line.Underlined.push_back(static_cast<int>(i - from));
  lines.push_back(std::move(line));
}

// One paragraph (no line ends inside) as lines no wider than width, greedily, between words;
// the spaces where a line wraps belong to no line.
void WrapParagraph(HDC dc, const std::u16string& text, const std::vector<bool>& underline, size_t from, size_t to,
                   int width, std::vector<TFormattedLine>& lines) {
  // With characters 10 wide and a width of 50, "aaa bbb" takes "aaa" (30), finds that " bbb" would
  // make 70, and ends the line; the space is skipped and "bbb" starts the next one.
  size_t start = from;
  while (true) {
    size_t end = start;      // the end of the words that fit so far
    size_t pos = start;
    bool any = false;
    while (pos < to) {
      size_t wordEnd = pos;
      while (wordEnd < to && IsSpace(text[wordEnd])) ++wordEnd;
      while (wordEnd < to && !IsSpace(text[wordEnd])) ++wordEnd;
      // Each test measures from the line's start, so it sees the width of the whole line and not a
      // sum of words. any is false only for a line's first word, which must be cut and not
      // refused, or the loop would never advance.
      if (Extent(dc, text, start, wordEnd - start) > width && any) break;
      if (Extent(dc, text, start, wordEnd - start) > width) {
        // A word wider than the rectangle alone: cut it after the last character that fits,
        // keeping at least one.
        size_t cut = start + 1;
        while (cut < wordEnd && Extent(dc, text, start, cut + 1 - start) <= width) ++cut;
        // Keeping one character means that start moves on even when width is zero or negative.
        end = cut;
        pos = cut;
        any = true;
        break;
      }
      end = pos = wordEnd;
      any = true;
    }
    size_t lineEnd = end;
    while (lineEnd > start && IsSpace(text[lineEnd - 1])) --lineEnd;
    AddLine(lines, text, underline, start, lineEnd);
    // Reading resumes at end, not at the trimmed lineEnd. If only spaces are left, the paragraph
    // ends without a further line; an empty paragraph has by now added its one empty line, which
    // keeps blank lines in the text.
    start = end;
    while (start < to && IsSpace(text[start])) ++start;
    if (start >= to) return;
  }
}

}  // namespace

int DrawTextW(HDC dc, const WCHAR* str, int count, RECT* rect, UINT format) {
  if (!dc || !rect || (count != 0 && !str)) return 0;
  if (count < 0) {
    count = 0;
    while (str[count]) ++count;
  }
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(dc, &tm)) return 0;
  const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  std::u16string text;
  std::vector<bool> underline;
  StripPrefixes(reinterpret_cast<const char16_t*>(str), count, !(format & DT_NOPREFIX), text, underline);

  std::vector<TFormattedLine> lines;
  const int width = rect->right - rect->left;
  if (format & DT_SINGLELINE) {
    AddLine(lines, text, underline, 0, text.size());
  } else {
    size_t from = 0;
    while (true) {
      size_t to = from;
      while (to < text.size() && text[to] != u'\r' && text[to] != u'\n') ++to;
      if (format & DT_WORDBREAK)
        WrapParagraph(dc, text, underline, from, to, width, lines);
      else
        AddLine(lines, text, underline, from, to);
      // Tested after the line is added, so empty text gives one line and text ending in a line
      // break gives a last empty one.
      if (to >= text.size()) break;
      from = to + ((text[to] == u'\r' && to + 1 < text.size() && text[to + 1] == u'\n') ? 2 : 1);
    }
  }

  int top = rect->top;
  const int textHeight = static_cast<int>(lines.size()) * lineHeight;
  if (format & DT_SINGLELINE) {
    if (format & DT_BOTTOM)
      top = rect->bottom - lineHeight;
    else if (format & DT_VCENTER)
      top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
  }
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const TFormattedLine& l : lines) widest = std::max(widest, Extent(dc, l.Text, 0, l.Text.size()));
    // While wrapping, the right edge stays as given unless some line is still wider, as when one
    // character exceeds the width.
    if (!(format & DT_WORDBREAK) || widest > width) rect->right = rect->left + widest;
    rect->bottom = rect->top + textHeight;
    return textHeight;
  }

  // The positions below are top left corners, so the context's own alignment is put aside and
  // restored at the end.
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  HBRUSH underlineBrush = nullptr;
  int y = top;
  for (const TFormattedLine& l : lines) {
    const int w = Extent(dc, l.Text, 0, l.Text.size());
    int x = rect->left;
    if (format & DT_RIGHT)
      x = rect->right - w;
    else if (format & DT_CENTER)
      x = rect->left + (width - w) / 2;
    ExtTextOutW(dc, x, y, (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, rect, reinterpret_cast<const WCHAR*>(l.Text.data()),
                static_cast<UINT>(l.Text.size()), nullptr);
    for (int i : l.Underlined) {
      if (!underlineBrush) underlineBrush = CreateSolidBrush(GetTextColor(dc));
      RECT u{x + Extent(dc, l.Text, 0, size_t(i)), y + tm.tmAscent + 1, x + Extent(dc, l.Text, 0, size_t(i) + 1),
             y + tm.tmAscent + 2};
      // ETO_CLIPPED covers only the text call, so the underline is cut to the rectangle by hand;
      // one wholly outside ends up empty and is not filled.
      if (!(format & DT_NOCLIP)) {
        u.left = std::max(u.left, rect->left), u.right = std::min(u.right, rect->right);
        u.top = std::max(u.top, rect->top), u.bottom = std::min(u.bottom, rect->bottom);
      }
      if (u.left < u.right && u.top < u.bottom) FillRect(dc, &u, underlineBrush);
    }
    y += lineHeight;
  }
  if (underlineBrush) DeleteObject(underlineBrush);
  SetTextAlign(dc, oldAlign);
  // For a single line moved down, the answer counts from the rectangle's top: in a height of 40
  // with lines of 16, centring gives an offset of 12 and an answer of 28.
  return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + lineHeight : textHeight;
}
