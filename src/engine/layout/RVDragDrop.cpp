/*
 * Defines the drop source, which hands its owning scroller to the base class.
 */
#include "RVDragDrop.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVDropSource, TObject, TRVScroller*)
RV_IMPLEMENT_CLASS(TRVDragDropCaretInfo, TObject)

TRVDropSource::TRVDropSource(TRVScroller* AOwner) : TRVScrollerInternalIfcObject(AOwner) {}
TRVDropSource::~TRVDropSource() = default;
