// Data objects and the desktop's MIME data, both ways, shared by drag and drop and the clipboard.
#pragma once

class QMimeData;
class IDataObject;

// MIME data that renders the object's formats when a program asks (the object stays referenced
// as long as the MIME data lives).
QMimeData* RVMimeDataOfObject(IDataObject* Object);
// Whether the MIME data is one that RVMimeDataOfObject made.
bool RVIsObjectMimeData(const QMimeData* Data);
// A data object over another program's MIME data (referenced once: the caller releases it). It
// offers nothing once the MIME data is gone.
IDataObject* RVObjectOfMimeData(const QMimeData* Data);
