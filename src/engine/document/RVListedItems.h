// The numbered lists of a document tree (sequence items, list markers) keep their items in
// document order, each item remembering its place (FCachedIndexInList, -1 when in no list).
#pragma once

#include <cstddef>
#include <vector>

#include "System.h"

// Takes out of Slots (a list's item pointers), in one pass, every item for which Remove is
// true; the others keep their order and learn their new places. Returns the index the first
// removed item had, -1 when none.
template <class TItem, class TRemove>
Integer RVRemoveListedItems(std::vector<void*>& Slots, TRemove Remove) {
  size_t kept = 0;
  Integer first = -1;
  for (size_t i = 0; i < Slots.size(); ++i) {
    auto* p = static_cast<TItem*>(Slots[i]);
    if (Remove(p)) {
      if (first < 0) first = Integer(i);
      p->FCachedIndexInList = -1;
      continue;
    }
    p->FCachedIndexInList = Integer(kept);
    Slots[kept++] = p;
  }
  Slots.resize(kept);
  return first;
}
