// The items of a collection by a hash of each, so that a search for an item equal to another
// compares it only with the items of its hash: style merging (RVStyleInfos) and the RTF import's
// searches for an equal text or paragraph style share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "Persistent.h"

class TRVStyleHashIndex {
 public:
  // Takes in the item at Index with its Hash; items come in ascending order of index.
  void Add(Integer Index, size_t Hash) { FBuckets[Hash].push_back(Index); }
  // Takes in the item at Index that has no hash: it may equal an item of any hash.
  void AddUnhashed(Integer Index) { FUnhashed.push_back(Index); }
  void Clear();

  // Takes in the items appended to Items since the last call (all of them at the first call), as
  // HashOf(Item, Hash) hashes them (false for an item without a hash). An index of a collection
  // that lost, replaced or moved items at the ends of the part taken in is built again.
  template <class THashOf>
  void TakeIn(const TCollection& Items, THashOf&& HashOf);

  // The indexes of the items of the hash, ascending (items without a hash left out).
  const std::vector<Integer>& Bucket(size_t Hash) const {
    auto it = FBuckets.find(Hash);
    return it != FBuckets.end() ? it->second : None();
  }
  // The lowest index in [From, To) of an item of the hash or without one for which Fits(Index)
  // holds, or -1: what a walk over every item of the range in index order finds, when only items
  // of the same hash (or without one) may fit.
  template <class TFits>
  Integer FindFirst(size_t Hash, Integer From, Integer To, TFits&& Fits) const;
  // The indexes of the items without a hash, ascending.
  const std::vector<Integer>& Unhashed() const { return FUnhashed; }

 private:
  static const std::vector<Integer>& None();
  // TakeIn: the items taken in, and the identifiers of the first and the last of them (a
  // collection never gives an identifier twice).
  Integer FTaken = 0;
  Integer FFirstID = -1, FLastID = -1;
  std::unordered_map<size_t, std::vector<Integer>> FBuckets;
  std::vector<Integer> FUnhashed;
};

template <class THashOf>
void TRVStyleHashIndex::TakeIn(const TCollection& Items, THashOf&& HashOf) {
  const Integer count = Items.Count();
  if (FTaken > count ||
      (FTaken > 0 && (Items.Items(0)->ID() != FFirstID || Items.Items(FTaken - 1)->ID() != FLastID)))
    Clear();
  for (Integer i = FTaken; i < count; ++i) {
    size_t hash = 0;
    if (HashOf(Items.Items(i), hash))
      Add(i, hash);
    else
      AddUnhashed(i);
  }
  FTaken = count;
  if (count > 0) {
    FFirstID = Items.Items(0)->ID();
    FLastID = Items.Items(count - 1)->ID();
  }
}

template <class TFits>
Integer TRVStyleHashIndex::FindFirst(size_t Hash, Integer From, Integer To, TFits&& Fits) const {
  const std::vector<Integer>& same = Bucket(Hash);
  // Both lists ascend.
  auto a = std::lower_bound(same.begin(), same.end(), From);
  auto b = std::lower_bound(FUnhashed.begin(), FUnhashed.end(), From);
  while (a != same.end() || b != FUnhashed.end()) {
    const bool fromSame = b == FUnhashed.end() || (a != same.end() && *a < *b);
    const Integer j = fromSame ? *a++ : *b++;
    if (j >= To) break;
    if (Fits(j)) return j;
  }
  return -1;
}
