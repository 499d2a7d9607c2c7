// Until the caret unit builds the stops of the whole caret line, the line holds the caret's own
// stop only, and placing the caret only moves the selection to it. Replaced by the caret unit.
#include <algorithm>

#include "RVERVData.h"

void TRVEditRVData::OnChangeCaretLine(Integer DLOffs) {
  CharEnds->Clear();
  CaretOffs = -1;
  if (CaretDrawItemNo < 0 || CaretDrawItemNo >= DrawItems.Count()) return;
  auto* stop = static_cast<TRVCharPos*>(CharEnds->Add());
  stop->DrawItemNo = CaretDrawItemNo;
  stop->Offset = std::clamp(DLOffs + 2, GetOffsBeforeDrawItem(CaretDrawItemNo), GetOffsAfterDrawItem(CaretDrawItemNo));
  stop->X = DrawItems[CaretDrawItemNo]->Left;
  CaretOffs = 0;
}

void TRVEditRVData::ChangeCaret(bool ForceCreate, bool ScrollToCaret, bool DontChangeStyle, bool RefreshBefore) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return;
  const TRVCharPos* stop = CharEnds->Items(CaretOffs);
  CaretDrawItemNo = stop->DrawItemNo;
  FSelStartNo = FSelEndNo = stop->DrawItemNo;
  FSelStartOffs = FSelEndOffs = stop->Offset;
}
