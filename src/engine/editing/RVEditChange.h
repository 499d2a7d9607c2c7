// The state every key and deletion of the editing data carries while it changes the document:
// the data, and whether a primitive asked for the whole document to be formatted again.
#pragma once

#include "RVERVData.h"
#include "RVItem.h"

struct TRVEditChange {
  TRVEditRVData& Data;
  bool FR = false;

  TCustomRVItemInfo* At(Integer i) const { return Data.GetItem(i); }
  // Collects a primitive's full-reformat answer.
  void Or(bool fr) { FR = FR || fr; }
  // The change is not allowed here: a beep, nothing changed.
  bool Refuse() {
    Data.Beep();
    return false;
  }
};
