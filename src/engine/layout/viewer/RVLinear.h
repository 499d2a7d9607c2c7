// Linear character positions: a viewer's document, sub-documents included, as one flat string
// with positions 0, 1, 2 ..., as the edit-control messages speak of it.
//
// The flat text, item by item: a text item gives its characters, any other item one character
// (a tab for a tab item, a space otherwise), each preceded by a line break when the item starts a
// line; an item with sub-documents gives a line break when it starts a line, each sub-document's
// flat text (which begins with the line break of its first item, so every cell starts a line)
// and a line break after them. A line break is LineBreakLen characters: 0, 1 ("\r") or 2
// ("\r\n"); a negative LineBreakLen means 2. The whole document drops the line break of its very
// first item. Every counted line break counts one line.
//
// A linear position is the gap before the character of that index. A text item's offset k (from
// 1) is k - 1 characters into its text; another item's offset 0 is before its character and 1
// after it.
#pragma once

#include "System.h"

using TRVUnicodeString = UnicodeString;

class TCustomRVData;
class TCustomVazeVeda;

// One item's part of the flat text, and the line breaks counted in it.
void RVGetLinearItemLength(TCustomRVData* RVData, Integer ItemNo, Integer& Length, Integer LineBreakLen,
                           Integer& Lines);
// The sum over a document's items.
void RVGetLinearDataLength(TCustomRVData* RVData, Integer& Length, Integer& Lines, Integer LineBreakLen);
// The linear position of (RVData, ItemNo, Offs) counted from RootRVData; false when RVData is not
// in RootRVData's tree.
bool RVGetLinearCharPos(TCustomVazeVeda* Control, TCustomRVData* RootRVData, TCustomRVData* RVData,
                        Integer LineBreakLen, Integer& LinearPos, Integer Offs, Integer ItemNo);
// The item position of a linear position in RVData's tree (LinearPos is used up on the way);
// false beyond the last item.
bool RVGetItemPosFromLinear(TCustomVazeVeda* Control, TCustomRVData* RVData, Integer& LinearPos, Integer LineBreakLen,
                            Integer& Offs, Integer& ItemNo, TCustomRVData*& RVDataOut);
// The selection of the control's innermost chosen document: its start and its length (negative
// for a selection made backwards); (0, 0) without a selection.
void RVGetLinearSelection(TCustomVazeVeda* Control, Integer& SelStart, Integer& SelLength, Integer LineBreakLen);
// Selects the linear range when both of its ends lie in one document; nothing otherwise.
void RVSetLinearSelection(TCustomVazeVeda* Control, Integer SelStart, Integer SelLength, Integer LineBreakLen);
// RangeLength characters of the flat text from RangeStart (below 1: to the end; a negative
// RangeStart counts as 0); "" for a RangeLength of 0.
void RVGetTextRange(TCustomVazeVeda* Control, Integer RangeStart, Integer RangeLength, TRVUnicodeString& Text,
                    Integer LineBreakLen);
// The length of the flat text; 0 without items.
Integer RVGetTextLength(TCustomVazeVeda* Control, Integer LineBreakLen);
