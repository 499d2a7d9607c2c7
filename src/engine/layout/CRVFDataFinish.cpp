// The end of a line: its pending tab, and the line itself. Lines stay where placing put them
// (aligned left); alignment, justification, line spacing, visual reordering and the boxes
// anchored after other content come with the finishing of lines.
#include <algorithm>

#include "CRVFData.h"
#include "RVFormatUtils.h"
#include "RVFormattingState.h"
#include "RVRectItem.h"
#include "RVStyle.h"
#include "RVStyleValues.h"

using namespace rvformat;

// Widens a right or centre tab once the content after it is known, and moves that content by the
// same amount. The pending mark is cleared first, so each tab is settled only once.
void TCustomRVFormattedData::FinishPendingTab(TRVFormattingState& State) {
  if (State.PendingTabDItem < 0) return;
  const Integer tabNo = State.PendingTabDItem;
  State.PendingTabDItem = -1;
  const Integer lastNo = State.InsertIndex - 1;
  if (tabNo > lastNo || tabNo >= DrawItems.Count()) return;
  // A tab stop beyond the right edge of the line is pulled back to that edge.
  const Integer T = std::min(State.PendingTabPos, State.LineLeft + State.LineWidth);
  TRVDrawLineInfo* L = DrawItems[lastNo];
  TRVDrawLineInfo* B = DrawItems[tabNo];
  Integer D;
  // With the stop at 200, the tab ending at 50 and the content ending at 110, a right tab grows by
  // 200 - 110 = 90. A centre tab grows by (400 - 50 - 110) / 2 = 120, which puts the content at
  // 170 to 230, centred on 200.
  if (State.PendingTabAlign == rvtaRight)
    D = T - (L->Left + L->Width);
  else
    D = (2 * T - B->Left - B->Width - L->Left - L->Width) / 2;
  // Content that already passes the stop stays where it is, since the tab must not shrink.
  if (D < 0) D = 0;
  B->Width += D;
  for (Integer i = tabNo + 1; i <= lastNo; ++i) DrawItems[i]->Left += D;
  State.CurX += D;
}

void TCustomRVFormattedData::FinishLine(bool IsParaEnd, TRVFormattingState& State, Integer& E) {
  E = 0;
  if (State.SkipFirstLineEnd) {
    State.SkipFirstLineEnd = false;
    return;
  }
  (void)IsParaEnd;
}

void TCustomRVFormattedData::PlaceFloatingBox(TRVFormattingState& State, Integer& Y, Integer DItemNo) {
  auto* box = dynamic_cast<TRVFloatingDrawLineInfo*>(DrawItems[DItemNo]);
  auto* rect = dynamic_cast<TRVRectItemInfo*>(GetItem(DrawItems[DItemNo]->ItemNo));
  if (!box || !rect) return;
  if (!State.Floats) State.Floats = std::make_unique<TRVFloatingDrawItems>();
  box->FloatTop = Y;
  box->FloatType = rect->VAlign == rvvaRight ? rvdifRight : rvdifLeft;
  Integer desc = 0;
  ObjectSize(this, rect, State, GetFlags().Contains(rvflPrinting), box->FloatWidth, box->FloatHeight, &desc);
  box->FloatBaseLine = box->FloatTop + box->FloatHeight - desc;
  box->FloatLeft = State.MinLineLeft;
  Integer W = State.MaxLineRight - State.MinLineLeft;
  const bool pb = rect->PageBreakBefore();
  // The position may be changed to fit around earlier boxes, so Y and the baseline are taken from
  // the box again afterwards.
  TRVFloatingDrawItems::AdjustLineSize(State.Floats.get(), State.MinLineLeft, box->FloatWidth, State.MaxLineRight,
                                       box->FloatTop, box->FloatLeft, W, false, rect->ClearLeft() || pb,
                                       rect->ClearRight() || pb, State.FloatsOfLine.get());
  Y = box->FloatTop;
  box->FloatBaseLine = box->FloatTop + box->FloatHeight - desc;
  // In a free width of 500, a box 120 wide moves 380 to the right and so touches the right edge.
  if (box->FloatType == rvdifRight) box->FloatLeft += W - box->FloatWidth;
  State.Floats->Add(box);
  if (!State.FloatsOfLine) State.FloatsOfLine = std::make_unique<TRVFloatingDrawItems>();
  State.FloatsOfLine->Add(box);
}
