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

class TCustomRVData;

// Where the caret of a drag over an editor stands: the caret line in document coordinates of
// RVData (nullptr while no caret is shown) and the item position a drop would insert at. The
// editor's root data owns it while RefCount users hold it.
class TRVDragDropCaretInfo : public TObject {
  RV_DECLARE_CLASS(TRVDragDropCaretInfo)
 public:
  Integer X = 0, Y = 0, Height = 0;
  Integer ItemNo = -1, ItemOffs = -1;
  TCustomRVData* RVData = nullptr;
  Integer RefCount = 0;
};
