/*
 * Gives the default answers a viewer control owes its root document: which owner-level events have
 * a handler, and which layout host the document belongs to. The document reaches them through
 * RVViewerLinkOf, which yields nullptr for a control that is no viewer. The message classes posted
 * to the viewer's window are registered here too.
 */
#include "RVViewerLink.h"

#include "CRVData.h"
#include "RVDataRootPropsEx.h"
#include "RVDragDrop.h"
#include "RVScroll.h"

TRVViewerLink::TRVViewerLink() = default;
TRVViewerLink::~TRVViewerLink() = default;

TClass TRVViewerLink::GetRVDropSourceClass() { return TRVDropSource::StaticClass(); }

bool TRVViewerLink::IsRootOwnerEventAssigned(TRVRootOwnerEvent Event) {
  switch (Event) {
    case rvroeCopy: return bool(FOnCopy);
    case rvroeReadHyperlink: return bool(FOnReadHyperlink);
    case rvroeWriteHyperlink: return bool(FOnWriteHyperlink);
    case rvroeReadMergeField: return bool(FOnReadMergeField);
    case rvroeProgress: return bool(FOnProgress);
    case rvroeSaveItemToFile: return bool(FOnSaveItemToFile);
  }
  // An event not listed above counts as having no handler.
  return false;
}

IRVVudizOderEzuvInterface* TRVViewerLink::GetRootOwnerVudizOderEzuvInterface() {
  // Control and document may each be null here; the answer is then nullptr.
  TRVScroller* control = GetViewerControl();
  TCustomRVData* data = control ? control->GetViewerRVData() : nullptr;
  return data ? data->GetVudizOderEzuvInterface() : nullptr;
}

TRVViewerLink* RVViewerLinkOf(TObject* Control) { return dynamic_cast<TRVViewerLink*>(Control); }

RV_IMPLEMENT_CLASS(TRVMessageData, TObject)
RV_IMPLEMENT_CLASS(TRVClickMessageData, TRVMessageData)
RV_IMPLEMENT_CLASS(TRVTripleClickMessageData, TRVMessageData)
RV_IMPLEMENT_CLASS(TRVDblClickMessageData, TRVMessageData)
RV_IMPLEMENT_CLASS(TRVJumpMessageData, TRVMessageData)
RV_IMPLEMENT_CLASS(TRVMouseMoveMessageData, TRVMessageData)
RV_IMPLEMENT_CLASS(TRVMouseUpDownMessageData, TRVMouseMoveMessageData)
RV_IMPLEMENT_CLASS(TRVDNDMessageData, TRVMessageData)
