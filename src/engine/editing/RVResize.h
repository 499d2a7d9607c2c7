// The eight resize handles around a selected picture or control: where they lie, which one is
// under the mouse, the rectangle a dragged handle makes (at least 2 pixels, about the centre with
// Ctrl, keeping the aspect ratio with Shift or for a corner) and its inverted dotted frame.
// It knows nothing of undo or of item properties: the editing data makes it for the selected
// item, passes the mouse to it and, after a drag, resizes the item from Width and Height.
// Coordinates are those of the document (the draw item's object box); the caller passes the
// scroll offsets for drawing.
#pragma once

#include "Classes.h"
#include "Graphics.h"
#include "GraphicsNames.h"
#include "RVClasses.h"
#include "Types.h"

class TCanvas;
class TCustomRVFormattedData;
class TCustomRVItemInfo;
class TRVDrawLineInfo;
class TRVGraphicInterface;

enum TRVResizeHandleIndex : int {
  rvrhLeftTop, rvrhRightTop, rvrhRightBottom, rvrhLeftBottom, rvrhTop, rvrhRight, rvrhBottom, rvrhLeft
};
constexpr Integer RVResizeHandleCount = 8;

// Whether the squares lie inside the object's edges or outside them.
enum TRVResizeHandlesPosition { rvhpInside, rvhpOutside };

inline bool IsCornerResizeHandle(TRVResizeHandleIndex Index) { return Index <= rvrhLeftBottom; }

class TRVItemResizer : public TObject {
  RV_DECLARE_CLASS(TRVItemResizer)
 public:
  TRVItemResizer(TRVDrawLineInfo* ADrawItem, TCustomRVItemInfo* AItem, Integer ADrawItemNo, Integer ABorderWidth,
                 Integer ABorderHeight, bool ARotated, TCustomRVFormattedData* ARVData);
  // Takes the draw item again after reformatting: its index, object top, size and item.
  void UpdateItem(TRVDrawLineInfo* ADrawItem, TCustomRVItemInfo* AItem, Integer ADrawItemNo, Integer ABorderWidth,
                  Integer ABorderHeight, bool ARotated, TCustomRVFormattedData* ARVData);

  // The handles: black squares with an inverted inside, centred on their shifted points, drawn
  // with the canvas's clipping removed for the duration.
  void Draw(TCanvas* Canvas, Integer HOffs, Integer VOffs, TRVGraphicInterface* GraphicInterface,
            Integer PixelsPerInch);
  // A handle's point relative to the object, moved in or out by half a square when Shifted.
  void GetResizeHandleCoords(TRVResizeHandleIndex Index, bool Shifted, Integer PixelsPerInch, Integer& X,
                             Integer& Y) const;
  // The handle at a document point. ExtraRadius (touch): the nearest within the touch radius,
  // the lower index among equals; otherwise the first whose square holds the point.
  bool GetResizeHandleAt(Integer X, Integer Y, bool ExtraRadius, Integer PixelsPerInch,
                         TRVResizeHandleIndex& Index) const;
  // Starts a drag when a handle is at the point.
  bool MouseDown(Integer X, Integer Y, bool ExtraRadius, Integer PixelsPerInch);
  void DragTo(TShiftState Shift, Integer X, Integer Y);
  // Ends the drag; the dragged size is taken unless the drag was cancelled.
  void MouseUp(Integer X, Integer Y);
  void CancelDrag();
  // The dragged rectangle as an inverted dotted frame: the second call erases the first.
  void XorDrawing(TCanvas* Canvas, Integer HOffs, Integer VOffs);
  TCursor GetResizeHandleCursor(TRVResizeHandleIndex Index) const;

  // The square's side (even) and the touch radius at a resolution.
  static Integer HandleSize(Integer PixelsPerInch);
  static Integer TouchRadius(Integer PixelsPerInch);

  bool Dragging() const { return FDragging; }
  bool DragCancelled() const { return FDragCancelled; }
  Integer ItemNo() const { return FItemNo; }
  Integer DrawItemNo() const { return FDrawItemNo; }
  TRVDrawLineInfo* DrawItem() const { return FDrawItem; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  TRVResizeHandlesPosition Position() const { return FPosition; }
  void SetPosition(TRVResizeHandlesPosition Value) { FPosition = Value; }
  const TRect& DragRect() const { return FDragRect; }

 private:
  Integer FWidth = 0, FHeight = 0;
  bool FRotated = false;
  TRVDrawLineInfo* FDrawItem = nullptr;
  Integer FBorderWidth = 0, FBorderHeight = 0;
  Integer FDrawItemNo = -1, FItemNo = -1;
  bool FDragging = false, FDragCancelled = false;
  Integer FDx = 0, FDy = 0;
  TRVResizeHandleIndex FDraggedResizeHandle = rvrhLeftTop;
  TCustomRVItemInfo* FItem = nullptr;
  TRVResizeHandlesPosition FPosition = rvhpInside;
  Integer FObjectTop = 0;
  TRect FDragRect;

  Integer ObjectLeft() const;
  void GetResizeHandleShift(TRVResizeHandleIndex Index, Integer PixelsPerInch, Integer& DX, Integer& DY) const;
  // MovedLeft ..: the edges the dragged handle set.
  void AdjustDragRect(TShiftState Shift, bool MovedLeft, bool MovedTop, bool MovedRight, bool MovedBottom);
};
