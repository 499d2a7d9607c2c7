// The numbered lists of a document tree (sequence items, list markers) keep their items in
// document order, each item remembering its place (FCachedIndexInList, -1 when in no list).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "System.h"

class TRVStyle;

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

// Item takes its place in List right after Prev (first for nullptr), where the document puts it.
// An item listed there already stays. One listed elsewhere has moved (it came from a document that
// stood elsewhere: a merge of cells puts a lower cell's items before the cells on their left): it
// leaves its old place instead of being listed twice, numbered from there it would count wrongly,
// and the list is recounted from the earlier of its two places, every name or list (the item at
// its old place may be of another). A new item is counted from its place.
template <class TList, class TItem>
void RVPlaceListedItem(TList& List, TItem* Item, TItem* Prev, TRVStyle* Style) {
  const Integer at = Prev ? Prev->GetIndexInList(&List) + 1 : 0;
  if (at < List.Count() && List.Get(at) == Item) return;
  // An item that was never listed (or was taken out) has no cached place: no search for it.
  const Integer listed = Item->FCachedIndexInList >= 0 ? Item->GetIndexInList(&List) : -1;
  if (listed >= 0) {
    List.Delete(listed);
    Item->FCachedIndexInList = -1;
  }
  const Integer index = List.InsertAfter(Item, Prev);
  List.RecalcCounters(listed >= 0 ? std::min(listed, index) : index, Style, listed >= 0);
}
