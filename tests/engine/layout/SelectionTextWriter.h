// A plain-text writer for tests that copy or drag a selection: it writes the selected part of the
// one text item that holds the selection, as UTF-16. Installed for the life of the object; the
// writers that were installed before come back afterwards.
#pragma once

#include "CRVFData.h"
#include "Classes.h"
#include "RVIOServices.h"

class TSelectionTextWriter {
 public:
  TSelectionTextWriter() : FSaved(RVWritingHooks()) {
    RVWritingHooks().SaveTextToStreamW = [](TCustomRVData* RVData, const TRVUnicodeString&, TStream& Stream, Integer,
                                            bool, bool, bool, bool, bool) {
      auto* d = dynamic_cast<TCustomRVFormattedData*>(RVData);
      Integer sn, so, en, eo;
      d->GetSelectionBounds(sn, so, en, eo, true);
      const TRVUnicodeString text = d->GetItemTextW(sn).substr(so - 1, eo - so);
      Stream.WriteBuffer(text.data(), static_cast<Integer>(text.size() * 2));
      return true;
    };
  }
  ~TSelectionTextWriter() { RVWritingHooks() = FSaved; }
  TSelectionTextWriter(const TSelectionTextWriter&) = delete;
  TSelectionTextWriter& operator=(const TSelectionTextWriter&) = delete;

 private:
  TRVWritingHooks FSaved;
};
