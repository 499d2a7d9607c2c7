// Touch selection handles: the two handles shown below the start and the end of a selection made
// by touch. The root document owns them, fills their document and the selection's caret places
// and asks for their positions; painting draws them over the document, and a pan gesture that
// begins on one drags that end of the selection.
//
// Sizes are 96-dpi lengths scaled by the screen's resolution and by the zoom of a page-layout
// host (100 / its zoom percentage): the handle S 19 (the circle's diameter, the wedge's height
// and the hit radius), the layout height H 21 and the layout width W 11.5 for a wedge, H for a
// circle. The style sheet chooses wedges or circles.
#pragma once

#include "System.h"
#include "Types.h"
#include "WinGdi.h"

class TCanvas;
class TCustomRVData;
class TRVStyle;

class TRVSelectionHandles : public TObject {
  RV_DECLARE_CLASS(TRVSelectionHandles)
 public:
  TRVSelectionHandles() = default;
  // Deletes the regions of the shapes.
  ~TRVSelectionHandles() override;

  // A handle is being dragged.
  bool Dragging() const { return FDragging; }
  // Offset1 and Offset2: each handle stays inside the document and apart from the other.
  virtual void CalculatePositions();
  // Draws the start handle (Draw1) and the end handle (Draw2) at their places less (XOffs,
  // YOffs), with the canvas's clipping lifted meanwhile.
  void Draw(TCanvas* Canvas, Integer XOffs, Integer YOffs, TRVStyle* RVStyle, bool Draw1, bool Draw2);
  // The handle under the document point: the nearer one, the end handle on a tie; UpperBound
  // tells whether it is the start handle.
  bool GetHandleAt(Integer X, Integer Y, bool& UpperBound);
  void StartDrag(Integer X, Integer Y, bool UpperBound);
  // Moves the dragged end of the selection to the position under the point; true when the
  // selection changed. The handles exchange roles when they cross.
  bool MoveTo(Integer X, Integer Y);
  void EndDrag() { FDragging = false; }
  // Cuts the shapes' regions out of the canvas's clip region.
  void ExcludeRegions(TCanvas* Canvas);

  // ---- sizes in pixels
  Integer HandleSize();
  Integer HalfHandleSize();
  Integer LayoutHeight();
  Integer LayoutWidth();

  // ---- fields
  // The pointer at the start of a drag, moved along with the handle.
  TPoint FStartPoint;
  bool FDragging = false;
  // The dragged handle is the one at the selection's start.
  bool FDraggingUpperBound = false;
  // The caret places of the selection's start and end, in the document coordinates of RVData.
  Integer X1 = 0, X2 = 0;
  Integer Top1 = 0, Top2 = 0;
  Integer Bottom1 = 0, Bottom2 = 0;
  // How far each handle is moved from its natural place.
  TSize Offset1{0, 0}, Offset2{0, 0};
  // The formatted document whose selection the handles show.
  TCustomRVData* RVData = nullptr;
  // The device regions of the shapes (kept only for a page-layout host).
  HRGN Rgn1 = nullptr, Rgn2 = nullptr;
  bool RgnValid1 = false, RgnValid2 = false;

 private:
  // F: 1, or 100 / the zoom percentage of a page-layout host.
  long double Zoom();
  // F x the screen's pixels per inch / 96.
  long double Scale();
  bool IsCircle();
  void DrawHandle(TCanvas* Canvas, Integer X, Integer Bottom, TSize Offset, bool IsStart, TRVStyle* RVStyle);
};

// Makes the handles of a root document.
extern TRVSelectionHandles* (*RVCreateSelectionHandles)();
