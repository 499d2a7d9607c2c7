/*
 * Empties the hash index and supplies its shared empty bucket.
 */
#include "RVStyleHashIndex.h"

void TRVStyleHashIndex::Clear() {
  FTaken = 0;
  FFirstID = FLastID = -1;
  FBuckets.clear();
  FUnhashed.clear();
}

const std::vector<Integer>& TRVStyleHashIndex::None() {
  // Static because Bucket hands out a reference to it.
  static const std::vector<Integer> none;
  return none;
}
