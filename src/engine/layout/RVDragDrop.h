// The drop source of a drag that starts in a viewer. The root document makes it (of the class the
// viewer names, with the viewer as owner) and forgets it when the drag ends; the reference
// counting of the drag frees it. The drag protocol itself belongs to the drag-and-drop unit.
#pragma once

#include "RVScroll.h"

struct IRVDropSource {
  virtual ~IRVDropSource() = default;
};

class TRVDropSource : public TRVScrollerInternalIfcObject, public IRVDropSource {
  RV_DECLARE_CLASS(TRVDropSource)
 public:
  explicit TRVDropSource(TRVScroller* AOwner);
  ~TRVDropSource() override;
};
