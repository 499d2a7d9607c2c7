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
// list and then in the markers that precede it). For lists of decimal levels whose level k shows
// "%0:s.%1:s. ... %k:s." and bullet levels.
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
    std::vector<Integer> parts(size_t(m->Level) + 1);
    parts[size_t(m->Level)] = r.Counters[size_t(i)];
    TRVMarkerList* L = &List;
    Integer at = i, cur = m->Level;
    while (cur > 0) {
      const std::optional<TFound> p = parentOf(L, at);
      const Integer pl = p ? p->L->GetMarker(p->Index)->Level : -1;
      for (Integer k = std::max<Integer>(pl, -1) + 1; k < cur; ++k)
        parts[size_t(k)] = RVGetListLevelInfo(&Style, m->ListNo, k)->StartFrom();
      if (!p || pl < 0) break;
      parts[size_t(pl)] = p->Counter;
      L = p->L, at = p->Index, cur = pl;
    }
    std::u16string text;
    for (Integer v : parts) {
      const std::string digits = std::to_string(v);
      text += std::u16string(digits.begin(), digits.end()) + u".";
    }
    r.Texts.push_back(text);
  }
  return r;
}
