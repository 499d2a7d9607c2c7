// The drop source of a drag that starts in a viewer. The root document makes it (of the class the
// viewer names, with the viewer as owner) and forgets it when the drag ends; the reference
// counting of the drag frees it. The drag protocol itself belongs to the drag-and-drop unit.
#pragma once

#include "RVScroll.h"

class TCustomRVData;

struct IRVDropSource {
  virtual ~IRVDropSource() = default;
};

class TRVDropSource : public TRVScrollerInternalIfcObject, public IRVDropSource {
  RV_DECLARE_CLASS(TRVDropSource)
 public:
  explicit TRVDropSource(TRVScroller* AOwner);
  ~TRVDropSource() override;
};

// The caret that shows where a drop of a drag would insert; the editor's root data owns it.
class TRVDragDropCaretInfo {
 public:
  virtual ~TRVDragDropCaretInfo() = default;
  // The caret line in document coordinates of RVData.
  Integer X = 0, Y = 0, Height = 0;
  // The item position where a drop would insert.
  Integer ItemNo = -1, ItemOffs = -1;
  // The data that holds the caret; nullptr while no caret is shown.
  TCustomRVData* RVData = nullptr;
  Integer RefCount = 0;
};
