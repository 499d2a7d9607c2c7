/*
 * Forwards an editor root's notifications of caret moves and current style changes to the matching
 * handler lists, passing Sender on; the caret-move lock is not tested here.
 */
#include "RVEditRootProps.h"

#include "RVEventHandlers.h"

RV_IMPLEMENT_CLASS(TRVEditRootProperties, TCustomRVDataProperties)
RV_IMPLEMENT_CLASS(TRVEditRootEvents, TCustomRVDataEvents)

TRVEditRootEvents::~TRVEditRootEvents() = default;

void TRVEditRootEvents::ExecuteCaretMove(TObject* Sender) { ExecuteHandlers(CaretMoveHandlers, Sender); }
void TRVEditRootEvents::ExecuteCurParaStyleChange(TObject* Sender) {
  ExecuteHandlers(CurParaStyleChangeHandlers, Sender);
}
void TRVEditRootEvents::ExecuteCurTextStyleChange(TObject* Sender) {
  ExecuteHandlers(CurTextStyleChangeHandlers, Sender);
}
