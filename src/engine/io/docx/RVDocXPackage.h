// The DocX package writer: a viewer's document (or its selection) as a ZIP package of
// WordprocessingML parts. It writes the core properties, the settings, the numbering part, the
// header and footer parts, the document part, the font table and the styles, the relationship
// parts, the notes parts, the package relationships and the content types, in this order, each
// part made in memory and added as one entry. Installed as the viewer's DocX writer
// (RVDocXWriter) at start-up, so that every viewer's and editor's SaveDocXToStream writes
// packages.
#pragma once

class TCustomRVData;
class TCustomVazeVeda;
class TStream;

// "docProps/core.xml": false, with nothing written, when neither the document parameters
// (with rvrtfSaveDocParameters) nor the application's extra code give core properties.
bool SaveOOXMLCorePropertiesToStream(TCustomRVData* RVData, TStream& Stream);
// "word/settings.xml" (always written; true). SaveColor asks the page colour to be shown.
bool SaveOOXMLDocumentSettingsToStream(TCustomRVData* RVData, TStream& Stream, bool SaveColor);

// The whole package from the stream's position on. True once it is complete; false when anything
// failed (a part that could not be made or added, a stream that refused bytes), in which case
// what reached the stream stays there. It raises nothing.
bool RVSaveDocXToStream(TCustomVazeVeda& Viewer, TStream& Stream, bool SelectionOnly);

// Installs the writer as RVDocXWriter; idempotent.
void RVInstallDocXPackageWriter();
