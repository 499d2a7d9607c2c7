// Operations of the editor control on its whole document: the document's layout, page and
// background properties as undoable steps, the DocX export with live hyperlinks, resizing an
// item by a touch pan on its resize handles, and scrolling a draw item into view. Editor is the
// editor control as the viewer it is built on, with an editing data as its root data; the
// editor's members of the same names call these with itself.
#pragma once

#include <functional>

#include "Controls.h"
#include "RVUndo.h"
#include "VazeVeda.h"

class TCustomRVFormattedData;
class TGraphic;

// Each does nothing when the value is the current one (a length: within 1e-20) or the editor's
// BeforeChange refuses; else one undo step. With AutoReformat the change is shown (margins,
// widths and direction lay the document out again, the background style repaints) and reported.
void RVEditSetIntPropertyEd(TCustomVazeVeda& Editor, TRVIntProperty Prop, Integer Value, bool AutoReformat);
void RVEditSetStrPropertyEd(TCustomVazeVeda& Editor, TRVStrProperty Prop, const TRVUnicodeString& Value,
                            bool AutoReformat);
void RVEditSetFloatPropertyEd(TCustomVazeVeda& Editor, TRVFloatProperty Prop, TRVLength Value, bool AutoReformat);
// The background picture becomes a copy of Graphic, as one step.
void RVEditSetBackgroundImageEd(TCustomVazeVeda& Editor, TGraphic* Graphic, bool AutoReformat);

// The kind of step a property's change is.
TRVUndoType RVIntPropertyUndoType(TRVIntProperty Prop);

// Runs the viewer's DocX export with the hyperlinks live; they go again however it ends.
bool RVEditSaveDocXToStream(TCustomVazeVeda& Editor, const std::function<bool()>& ViewerExport);

// The pan gesture on the resize handles: it begins on a handle (the drag starts and its outline
// shows), moves the dragged edge (inertia moves nothing), and at its end resizes the item as one
// step. False when the gesture is not one of these (the viewer handles it).
bool RVEditDoGesture(TCustomVazeVeda& Editor, const TGestureEventInfo& EventInfo, bool& Handled);

// Scrolls so that the top of the draw item's line is just inside the window (1 pixel above it
// stays hidden), or with ToCenter so that the draw item's middle is at the window's middle.
void RVEditScrollToDrawItem(TCustomVazeVeda& Editor, TCustomRVFormattedData* ARVData, Integer DrawItemNo,
                            bool ToCenter);
