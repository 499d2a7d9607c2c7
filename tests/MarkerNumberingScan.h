// The numbering of list markers found again by plain scans, for tests to compare what the
// marker list counts with.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVStyle.h"

// The numbering rules written out once more as plain scans: a marker's counter from the earlier
// markers of its list (the last one at its level, unless a shallower one came since and the level
// restarts after one; else the level's start, one more when a deeper marker came before), and
// its text from its parents (the nearest earlier marker of its list at a shallower level, in the
// list and then in the markers that precede it; a level beyond the list's last counts as the
// last), shown through the level's format. For lists of decimal and bullet levels.
struct TPlainNumbering {
  std::vector<Integer> Counters;
  std::vector<std::u16string> Texts;
};

inline TPlainNumbering PlainNumbering(TRVMarkerList& List, TRVStyle& Style) {
  TPlainNumbering r;
  const Integer n = List.Count();
  for (Integer i = 0; i < n; ++i) {
    TRVMarkerItemInfo* m = List.GetMarker(i);
    TRVListLevel* level = RVGetListLevelInfo(&Style, m->ListNo, m->Level);
    Integer counter = 0;
    if (m->Reset) {
      counter = m->StartFrom;
    } else if (level) {
      const bool levelReset = level->Options().Contains(rvloLevelReset);
      bool decided = false, deeper = false;
      for (Integer j = i - 1; j >= 0 && !decided; --j) {
        TRVMarkerItemInfo* p = List.GetMarker(j);
        if (p->ListNo != m->ListNo) continue;
        if (p->Level == m->Level) {
          counter = r.Counters[size_t(j)] + 1;
          decided = true;
        } else if (p->Level < m->Level) {
          if (levelReset) counter = level->StartFrom(), decided = true;
        } else {
          deeper = true;
        }
      }
      if (!decided) counter = level->StartFrom() + (deeper ? 1 : 0);
    }
    r.Counters.push_back(counter);
  }
  // The parent of the marker at index i of list L (Prev: the preceding markers), with its counter.
  struct TFound {
    TRVMarkerList* L;
    Integer Index, Counter;
  };
  auto parentOf = [&](TRVMarkerList* L, Integer i) -> std::optional<TFound> {
    TRVMarkerItemInfo* m = L->GetMarker(i);
    for (TRVMarkerList* in = L; in; in = in->PrevMarkerList, i = in ? in->Count() : 0)
      for (Integer j = i - 1; j >= 0; --j) {
        TRVMarkerItemInfo* p = in->GetMarker(j);
        if (p->ListNo == m->ListNo && p->Level < m->Level)
          return TFound{in, j, in == &List ? r.Counters[size_t(j)] : p->Counter};
      }
    return std::nullopt;
  };
  for (Integer i = 0; i < n; ++i) {
    TRVMarkerItemInfo* m = List.GetMarker(i);
    TRVListLevel* level = RVGetListLevelInfo(&Style, m->ListNo, m->Level);
    if (!level) {
      r.Texts.push_back(u"");
      continue;
    }
    if (level->ListType() == rvlstBullet) {
      r.Texts.push_back(level->FormatString());
      continue;
    }
    // Levels beyond the list's last one count as the last one.
    const Integer last = Style.ListStyles()->GetItem(m->ListNo)->Levels()->Count() - 1;
    auto shown = [last](Integer Level) { return Level < 0 ? Integer(-1) : std::min(Level, last); };
    Integer cur = shown(m->Level);
    const TRVListLevel* format = RVGetListLevelInfo(&Style, m->ListNo, cur);
    std::vector<std::u16string> parts(size_t(cur) + 1);
    auto number = [](Integer v) {
      const std::string digits = std::to_string(v);
      return std::u16string(digits.begin(), digits.end());
    };
    parts[size_t(cur)] = number(r.Counters[size_t(i)]);
    TRVMarkerList* L = &List;
    Integer at = i;
    while (true) {
      std::optional<TFound> p = parentOf(L, at);
      Integer pl = p ? shown(p->L->GetMarker(p->Index)->Level) : -1;
      // A parent shown at this level or deeper, or at none, gives nothing more.
      if (p && (pl >= cur || pl < 0)) p.reset(), pl = -1;
      for (Integer k = pl + 1; k < cur; ++k) parts[size_t(k)] = number(RVGetListLevelInfo(&Style, m->ListNo, k)->StartFrom());
      if (!p) break;
      parts[size_t(pl)] = number(p->Counter);
      L = p->L, at = p->Index, cur = pl;
      if (cur == 0) break;
    }
    // The level's format: "%s" takes the next number, "%N:s" number N, "%%" is a percent sign.
    std::u16string text;
    const std::u16string& f = format->FormatString();
    size_t next = 0;
    for (size_t c = 0; c < f.size(); ++c) {
      if (f[c] != u'%') {
        text += f[c];
        continue;
      }
      if (c + 1 < f.size() && f[c + 1] == u'%') {
        text += u'%';
        ++c;
        continue;
      }
      size_t d = c + 1, index = 0;
      while (d < f.size() && f[d] >= u'0' && f[d] <= u'9') index = index * 10 + size_t(f[d++] - u'0');
      if (d < f.size() && f[d] == u':')
        ++d;
      else
        index = next;
      if (index < parts.size()) text += parts[index];
      next = index + 1;
      c = d;  // the 's'
    }
    r.Texts.push_back(text);
  }
  return r;
}
