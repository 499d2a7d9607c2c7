// The engine's exception class and its table of error texts. Misuse of the engine raises
// EVazeVedaError with one of these texts; a few operations raise the platform's plain Exception
// with one of them instead, as their own units say.
#pragma once

#include <initializer_list>

#include "SysUtils.h"

RV_DECLARE_EXCEPTION(EVazeVedaError, Exception)

// The error texts, in the order of the engine's resource table.
enum class TRVErrorMessage {
  rverrNil,                        // "Parameter can't be NIL"
  rverrNotFormatted,               // "VazeVeda must be formatted for this operation"
  rverrNoMemory,                   // "No memory"
  rverrCantGetSetItemInfo,         // "Can't get or set this kind of information for this item"
  rverrUnicode,                    // "Can't perform Unicode operation"
  rverrInvalidCheckpointIndex,     // "Invalid checkpoint index - %d"
  rverrInvalidCheckpointData,      // "Invalid checkpoint data"
  rverrItemIndexOutOfBounds,       // "Item index is out of bounds"
  rverrCheckpointExists,           // "Checkpoint already exists"
  rverrPrintStyleNotAssigned,      // "Style of printable RUrozEzad component is not assigned"
  rverrInvalidPageNumber,          // "Invalid page number is specified for printing"
  rverrItemFormattedData,          // "This method is not supported for TRVItemFormattedData"
  rverrNotSupportedInEditor,       // "Not supported in editor"
  rverrUndo,                       // "Undo error"
  rverrCheckpoint,                 // "Checkpoint error"
  rverrStyleNoRegistered,          // "Can't register VazeVeda item type - this StyleNo is already registered"
  rverrModifyEmptyUndo,            // "Can't modify empty undo list"
  rverrIncorrectUndoAdding,        // "Incorrect adding into undo list"
  rverrUndoBufferEmpty,            // "Undo buffer is empty"
  rverrNegativeValue,              // "Value must not be negative"
  rverrInvalidRVF,                 // "Invalid RVF format"
  rverrInvalidCaretPosition,       // "Invalid caret position. Please contact the developer, ..."
  rverrInternalPrinting,           // "Internal printing error"
  rverrComparingPositions,         // "Error when comparing positions in the document"
  rverrPropertyNotValidHere,       // "This property is not valid here"
  rverrVazeVeda,                   // "VazeVeda Error"
  rverrCircularStyleTemplates,     // "Circular references in StyleTemplates are not allowed"
  rverrStyleTemplateParentKind,    // "Wrong kind of StyleTemplate parent"
  rverrReadingRVFSubdocument,      // "Error in reading RVF subdocument"
  rverrInvalidPropertyValue,       // "Invalid value of property %s"
  rverrRTFSingleStyleSheet,        // "RTF must have a single style sheet"
  rverrStyleTemplatesMainRVStyle,  // "Cannot assign StyleTemplate property because MainRVStyle is assigned"
  rverrHeaderStyleTemplates,       // "Headers/footers must use StyleTemplates of the main document"
  rverrHeaderStyleTemplateModes,   // "Headers/footers and main document have mismatched values of ..."
  rverrDocXImage,                  // "Error while saving image to DocX"
  rverrMarkerDrawingItem,          // "Incorrect drawing item type for a marker"
  rverrNotImplemented,             // "The method is not implemented"
  rverrVirtualPrinter,             // "This operation is not supported for virtual printer"
  rverrUndoGroupStart,             // "Can't start undo group: undo is already in a grouping mode"
  rverrUndoGroupEnd,               // "Can't end undo group: undo is in a grouping mode"
  rverrUnknownDocObjectClass,      // "Unknown collection item class in DocObjects: %s"
  rverrIntegerIdExpected,          // "Integer identifier is expected"
};

constexpr Integer RVErrorMessageCount = 42;

// The text of an error, exactly as the engine reports it (placeholders not filled).
const char16_t* RVErrorMessage(TRVErrorMessage id);

// Raises EVazeVedaError with the text of id; args fill its placeholders ("%d", "%s").
[[noreturn]] void RaiseVazeVedaError(TRVErrorMessage id);
[[noreturn]] void RaiseVazeVedaError(TRVErrorMessage id, std::initializer_list<TVarRec> args);
