// Line breaking by a pair table: every UTF-16 code unit has one of 24 line-breaking classes, and
// the table, indexed by the class of the character before a position and the class of the
// character after it, tells whether a line may break there. The searches treat U+0020 SPACE
// apart (spaces never block a break and are not looked up) and keep a surrogate pair together as
// one character. They take the text's length and never read beyond it.
#pragma once

#include <functional>

#include "System.h"

class TCustomRVData;

constexpr Integer RVLBClassCount = 24;

// Pair table values, [class before][class after]: 0, a break is allowed directly between the two
// characters; 1, only when a space stands directly after the character before; 2 and 4, never.
extern const Byte RVLBPairTable[RVLBClassCount][RVLBClassCount];

// The line-breaking class of one UTF-16 code unit (0..23); surrogates answer their own classes
// (22 low, 23 high).
Integer RVLBCharClass(Char Ch);
// The class of a character outside the basic plane: always 12.
Integer RVLBSupplementaryClass(Cardinal CodePoint);

// Text holds Length code units; Index is the first code unit that no longer fits on the line.
// Returns the last code unit that stays on the line when the line breaks at the last opportunity
// at or before Index, or nullptr when there is none (also for an Index outside the text).
// AtFinalSpace: a space at Index may end the line. SkipSpaces: spaces at Index are passed over
// first.
const Char* RVLBFindBreakBefore(const Char* Text, Integer Length, Integer Index, bool AtFinalSpace, bool SkipSpaces);

// Text (Length code units) follows other text on the same line: PrevChar is the last non-space
// character before it (0 when none, and then the first character of Text takes its place) and
// PrevClass its class; SpacesBefore, that spaces stood between it and Text. Answers the number
// of code units that stay before the first break opportunity inside Text (trailing spaces not
// counted) with LastChar 0; -1 when the opportunity lies right at the start of Text. Without an
// opportunity: the index after the last non-space code unit, with LastChar and LastClass that
// character and its class; a text of spaces only answers 0 with LastChar 32 and LastClass kept.
// An empty text answers 0 and changes nothing.
Integer RVLBFindFirstBreak(const Char* Text, Integer Length, Char PrevChar, Integer PrevClass, Integer& LastClass,
                           Char& LastChar, bool SpacesBefore);

// What the word-end search asks of the document that lays the items out: whether an item gets
// no draw item, and whether a displayed item starts a line.
struct TRVLBDisplayedItems {
  std::function<bool(Integer ItemNo)> IsItemNotDisplayed;
  std::function<bool(Integer ItemNo)> IsDisplayedFromNewLine;
};

// The end (ItemNo, Offs) of the word that ends item ItemNo of RVData, when that word runs on into
// the following items of its line: text continuing without a break opportunity, and objects
// kept with the text before them. Offs is an item offset (text 1..length + 1, objects 0..1).
// False, with ItemNo kept and Offs -1, when ItemNo is not an item of the document.
bool FindWordEndAcrossItems(TCustomRVData& RVData, const TRVLBDisplayedItems& Displayed, Integer& ItemNo,
                            Integer& Offs);
