/*
 * Turns an error id into its English text and throws that text as EVazeVedaError. The id, cast to
 * int, is the index into one constant table, so the enum and the table must keep the same order.
 * Both raising functions take their text from the same bounds-checked lookup, so a bad id still
 * produces an exception with a readable message.
 */
#include "RVErrors.h"

namespace {

// Indexed by TRVErrorMessage: rverrInvalidCheckpointIndex has the value 5 and picks the sixth
// text. Insert a new text at the position of its enum value, or every later id reports its
// neighbour's message.
const char16_t* const kMessages[RVErrorMessageCount] = {
    u"Parameter can't be NIL",
    u"VazeVeda must be formatted for this operation",
    u"No memory",
    u"Can't get or set this kind of information for this item",
    u"Can't perform Unicode operation",
    u"Invalid checkpoint index - %d",
    u"Invalid checkpoint data",
    u"Item index is out of bounds",
    u"Checkpoint already exists",
    u"Style of printable RUrozEzad component is not assigned",
    u"Invalid page number is specified for printing",
    u"This method is not supported for TRVItemFormattedData",
    u"Not supported in editor",
    u"Undo error",
    u"Checkpoint error",
    u"Can't register VazeVeda item type - this StyleNo is already registered",
    u"Can't modify empty undo list",
    u"Incorrect adding into undo list",
    u"Undo buffer is empty",
    u"Value must not be negative",
    u"Invalid RVF format",
    u"Invalid caret position. Please contact the developer, if you can reproduce this problem",
    u"Internal printing error",
    u"Error when comparing positions in the document",
    u"This property is not valid here",
    u"VazeVeda Error",
    u"Circular references in StyleTemplates are not allowed",
    u"Wrong kind of StyleTemplate parent",
    u"Error in reading RVF subdocument",
    u"Invalid value of property %s",
    u"RTF must have a single style sheet",
    u"Cannot assign StyleTemplate property because MainRVStyle is assigned",
    u"Headers/footers must use StyleTemplates of the main document",
    // One message written on two lines.
    (u"Headers/footers and main document have mismatched values of UseStyleTemplates and/or "
     u"StyleTemplateInsertMode"),
    u"Error while saving image to DocX",
    u"Incorrect drawing item type for a marker",
    u"The method is not implemented",
    u"This operation is not supported for virtual printer",
    u"Can't start undo group: undo is already in a grouping mode",
    u"Can't end undo group: undo is in a grouping mode",
    u"Unknown collection item class in DocObjects: %s",
    u"Integer identifier is expected",
};

}  // namespace

// Ties the last id to the count: 41 + 1 = 42. It checks the enum only; a text left out of the
// table would still compile and leave a null pointer in the last entry.
static_assert(static_cast<int>(TRVErrorMessage::rverrIntegerIdExpected) + 1 == RVErrorMessageCount);

const char16_t* RVErrorMessage(TRVErrorMessage id) {
  const int i = static_cast<int>(id);
  // An id outside the table (a cast from a bad number) still gets the engine's generic text.
  if (i < 0 || i >= RVErrorMessageCount) return kMessages[static_cast<int>(TRVErrorMessage::rverrVazeVeda)];
  return kMessages[i];
}

void RaiseVazeVedaError(TRVErrorMessage id) { throw EVazeVedaError(UnicodeString(RVErrorMessage(id))); }

// The args must match the placeholders of the chosen text in number and type, such as one integer
// for "%d".
void RaiseVazeVedaError(TRVErrorMessage id, std::initializer_list<TVarRec> args) {
  throw EVazeVedaError(Format(RVErrorMessage(id), args));
}
