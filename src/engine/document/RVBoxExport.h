// A floating box in the export formats: an RTF shape with its shape properties, and in DocX a
// drawing anchor with a text box plus the same box in VML for readers without drawing shapes.
// The functions take the box values, the sheet's unit conversions and the content already
// written in the target form, and return the markup; the items and writers place it.
#pragma once

#include "RVFloatingBox.h"

// RTF: "{\shp{\*\shpinst ...}{\shprslt}}" with DocumentRTF inside "{\shptxt ... \par}".
// HeaderFooter: the shape is written in a header or footer.
TRVAnsiString RVGetBoxRTFShape(const TRVBoxProperties& Box, const TRVBoxPosition& Pos,
                               const TRVStyleUnitsConverter& Units, bool HeaderFooter,
                               const TRVAnsiString& DocumentRTF);

// DocX: the DrawingML box "<w:drawing><wp:anchor ...>...</wp:anchor></w:drawing>" with the box's
// document XML in its text-box content; DrawingIndex numbers the drawing.
TRVAnsiString RVGetBoxOOXMLDrawing(const TRVBoxProperties& Box, const TRVBoxPosition& Pos,
                                   const TRVStyleUnitsConverter& Units, Integer DrawingIndex,
                                   const TRVAnsiString& DocumentXML);
// DocX: the VML box "<w:pict>...</w:pict>".
TRVAnsiString RVGetBoxOOXMLVML(const TRVBoxProperties& Box, const TRVBoxPosition& Pos,
                               const TRVStyleUnitsConverter& Units, Integer DrawingIndex,
                               const TRVAnsiString& DocumentXML);
// DocX: the run holding both forms as alternate content (hidden with the vanish property).
TRVAnsiString RVGetBoxOOXMLRun(const TRVBoxProperties& Box, const TRVBoxPosition& Pos,
                               const TRVStyleUnitsConverter& Units, Integer DrawingIndex, bool Hidden,
                               const TRVAnsiString& DocumentXML);

// A share in thousandths of a percent as tenths of a percent (halves to even).
Integer RVBoxShareToTenths(Integer Value);
