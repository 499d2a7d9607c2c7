// The process's clipboard kept in step with the desktop's, through Qt's clipboard: what this
// process publishes is offered as MIME data rendered on request (qt/DragDropQt's data-object
// bridge); what another program put there is read through a data object over its MIME data.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include "Clipbrd.h"
#include "GuiApplication.h"
#include "MimeBridge.h"
#include "Ole2.h"

namespace {
// Set whenever the desktop's clipboard changes; the data another program put there is read once
// per change.
bool gDirty = true;
const QMimeData* gLastForeign = nullptr;

void WatchChanges() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [] { gDirty = true; });
}
}  // namespace

void RVHostClipboardPublish(IDataObject* Data) {
  RVEnsureGuiApplication();
  WatchChanges();
  QGuiApplication::clipboard()->setMimeData(RVMimeDataOfObject(Data));
}

bool RVHostClipboardChanged(IDataObject*& Data) {
  Data = nullptr;
  RVEnsureGuiApplication();
  WatchChanges();
  const QMimeData* now = QGuiApplication::clipboard()->mimeData();
  if (now && RVIsObjectMimeData(now)) {
    // What this process published: its own list is the clipboard.
    gDirty = false;
    gLastForeign = nullptr;
    return false;
  }
  if (!gDirty && now == gLastForeign) return false;
  gDirty = false;
  gLastForeign = now;
  if (now && !now->formats().isEmpty()) Data = RVObjectOfMimeData(now);
  return true;
}
