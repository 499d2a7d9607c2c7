// Touch selection handles: the two handles shown below the ends of a selection made by touch.
// The root document owns them and fills their document and the selection's caret places; how
// they are placed, drawn and dragged belongs to their own unit, which installs the maker below.
#pragma once

#include "System.h"

class TCustomRVData;

class TRVSelectionHandles : public TObject {
  RV_DECLARE_CLASS(TRVSelectionHandles)
 public:
  TRVSelectionHandles() = default;
  // A handle is being dragged.
  bool Dragging() const { return FDragging; }
  // Places the handles for the caret places below.
  virtual void CalculatePositions() = 0;

  // The caret places of the selection's start and end, in the document coordinates of RVData.
  Integer X1 = 0, X2 = 0;
  Integer Top1 = 0, Top2 = 0;
  Integer Bottom1 = 0, Bottom2 = 0;
  // The formatted document whose selection the handles show.
  TCustomRVData* RVData = nullptr;

 protected:
  bool FDragging = false;
};

// Makes the handles of a root document; nullptr while no handles unit is installed, and then no
// handles are shown.
extern TRVSelectionHandles* (*RVCreateSelectionHandles)();
