// A shown editor holding "ab", a 100x50 picture and "cd", with the picture selected: the client
// point of one of its resize handles, for tests that drive the handles through Qt's own events.
#pragma once

#include <QApplication>

#include "RVResize.h"
#include "engine/editing/EditTestDocs.h"
#include "engine/editing/EditViewerTestControl.h"

inline TPoint SelectPictureAndFindHandle(TCustomVazeVeda& Editor, TRVResizeHandleIndex Handle) {
  TRVEditRVData& data = *static_cast<TRVEditRVData*>(Editor.RVData);
  // Shown empty, the editor got its first line; the document replaces it.
  data.Clear();
  data.AddNL(u"ab", 0, 0);
  data.AddItem(u"", NewPictureItem(data, 100, 50, -1, true));
  data.AddNL(u"cd", 0, -1);
  data.Format(false, false);
  // What showing the window posted is handled before the picture is selected.
  QApplication::processEvents();
  data.SetSelectionBounds(1, 0, 1, 1);
  TRVItemResizer* resizer = data.Resizer();
  if (!resizer) return TPoint(-1, -1);
  Integer hx, hy;
  resizer->GetResizeHandleCoords(Handle, true, data.GetPixelsPerInch(), hx, hy);
  const TPoint doc(resizer->DrawItem()->GetObjectLeft() + hx, data.GetTransformedDItemObjectTop(resizer->DrawItemNo()) + hy);
  return Editor.DocumentToClient(doc);
}
