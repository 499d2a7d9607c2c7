#include "RVDragDrop.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVDropSource, TObject, TRVScroller*)

TRVDropSource::TRVDropSource(TRVScroller* AOwner) : TRVScrollerInternalIfcObject(AOwner) {}
TRVDropSource::~TRVDropSource() = default;
