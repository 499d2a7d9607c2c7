/*
 * Converts between positions inside a tree of nested documents and offsets into one flat text, and
 * extracts pieces of that text. Three recursive walks do the work: CharPosIn adds up lengths until
 * it reaches an item, PosFromLinear spends an offset until an item absorbs it, and CollectData
 * emits the characters. ItemLength and DataLength measure for the first two. The walks have to
 * agree on where a line break is counted, so a change to the counting in one must be matched in
 * the others. The functions after the namespace add null checks, the root's dropped first break
 * and the selection calls.
 */
#include "RVLinear.h"

#include <algorithm>
#include <memory>

#include "CRVFData.h"
#include "RVItem.h"
#include "RVRVData.h"
#include "VazeVeda.h"

namespace {

// Sub-documents nest inside items: deeper trees than this are not walked.
constexpr Integer kMaxNesting = 256;

Integer BreakLen(Integer LineBreakLen) { return LineBreakLen < 0 ? 2 : LineBreakLen; }

bool HasSubDocuments(TCustomRVItemInfo* Item) { return Item->GetBoolValue(rvbpHasSubRVData); }

// Style numbers of 0 and up mark text; negative ones mark other kinds, such as the tab that
// CollectData tests for.
bool IsText(TCustomRVItemInfo* Item) { return Item->StyleNo >= 0; }

// Calls Proc for each sub-document of the item in order, until it answers true (the answer).
template <class TProc>
bool ForEachSubData(TCustomRVItemInfo* Item, TProc Proc) {
  // The store is handed to the first call and to the following ones, so it must live as long as
  // the loop. The searches answer true to stop at a hit, CollectData to stop once its count is
  // used up.
  std::unique_ptr<TRVStoreSubRVData> store;
  for (TCustomRVData* sub = Item->GetSubRVData(store, rvdFirst, nullptr); sub;
       sub = Item->GetSubRVData(store, rvdNext, sub))
    if (Proc(sub)) return true;
  return false;
}

// Declared ahead because ItemLength and DataLength call each other, one level deeper per nested
// document.
void ItemLength(TCustomRVData* RVData, Integer ItemNo, Integer LineBreakLen, Integer Depth, Integer& Length,
                Integer& Lines);

// Overwrites both results, so callers sum them into their own totals. Past the nesting limit a
// document measures 0, and the other walks stop at the same depth, which keeps their positions in
// step.
void DataLength(TCustomRVData* RVData, Integer LineBreakLen, Integer Depth, Integer& Length, Integer& Lines) {
  Length = Lines = 0;
  if (Depth > kMaxNesting) return;
  for (Integer i = 0; i < RVData->ItemCount(); ++i) {
    Integer length = 0, lines = 0;
    ItemLength(RVData, i, LineBreakLen, Depth, length, lines);
    Length += length;
    Lines += lines;
  }
}

// With breaks of 2, an item on a new line holding two cells "a" and "b", each starting a line,
// measures 2 + (2 + 1) + (2 + 1) + 2 = 10 characters and 4 lines.
void ItemLength(TCustomRVData* RVData, Integer ItemNo, Integer LineBreakLen, Integer Depth, Integer& Length,
                Integer& Lines) {
  const Integer br = BreakLen(LineBreakLen);
  TCustomRVItemInfo* item = RVData->GetItem(ItemNo);
  const bool newLine = RVData->IsFromNewLine(ItemNo);
  Length = newLine ? br : 0;
  Lines = newLine ? 1 : 0;
  if (HasSubDocuments(item)) {
    ForEachSubData(item, [&](TCustomRVData* sub) {
      Integer length = 0, lines = 0;
      DataLength(sub, LineBreakLen, Depth + 1, length, lines);
      Length += length;
      Lines += lines;
      return false;
    });
    Length += br;
    ++Lines;
  } else if (IsText(item)) {
    Length += static_cast<Integer>(RVData->GetItemTextW(ItemNo).size());
  } else {
    Length += 1;
  }
}

// The document that the walk meets as Data: the target itself, or the document it shows (an
// in-place editor's document is its cell's).
bool IsTarget(TCustomRVData* Data, TCustomRVData* Target) {
  return Data == Target || Data == Target->GetSourceRVData();
}

// Adds to Pos the characters of Data before the target position; true when it was found.
bool CharPosIn(TCustomRVData* Data, TCustomRVData* Target, Integer ItemNo, Integer Offs, Integer LineBreakLen,
               Integer Depth, Integer& Pos) {
  if (Depth > kMaxNesting) return false;
  const Integer br = BreakLen(LineBreakLen);
  if (IsTarget(Data, Target)) {
    // An item number outside the document fails the search, including the -1 of an unset position.
    if (ItemNo < 0 || ItemNo >= Data->ItemCount()) return false;
    for (Integer i = 0; i < ItemNo; ++i) {
      Integer length = 0, lines = 0;
      ItemLength(Data, i, LineBreakLen, Depth, length, lines);
      Pos += length;
    }
    TCustomRVItemInfo* item = Data->GetItem(ItemNo);
    const Integer lineBreak = Data->IsFromNewLine(ItemNo) ? br : 0;
    if (IsText(item)) {
      const Integer len = static_cast<Integer>(Data->GetItemTextW(ItemNo).size());
      // Text offsets count from 1: offset 3 in "abcd" adds 2 characters. The clamp keeps offset 0,
      // or one past the end, within the text.
      Pos += lineBreak + std::clamp(Offs - 1, 0, len);
    } else if (Offs > 0) {
      // After a non-text item means past its whole length, nested documents included. That length
      // already contains the break before the item, so lineBreak is not added again.
      Integer length = 0, lines = 0;
      ItemLength(Data, ItemNo, LineBreakLen, Depth, length, lines);
      Pos += length;
    } else {
      Pos += lineBreak;
    }
    return true;
  }
  // This document is not the target, so its items are passed one by one. A sub-document searched
  // in vain has still added its full length to Pos, so only the item's own breaks are added around
  // the search.
  for (Integer i = 0; i < Data->ItemCount(); ++i) {
    TCustomRVItemInfo* item = Data->GetItem(i);
    if (!HasSubDocuments(item)) {
      Integer length = 0, lines = 0;
      ItemLength(Data, i, LineBreakLen, Depth, length, lines);
      Pos += length;
      continue;
    }
    if (Data->IsFromNewLine(i)) Pos += br;
    if (ForEachSubData(item, [&](TCustomRVData* sub) {
          return CharPosIn(sub, Target, ItemNo, Offs, LineBreakLen, Depth + 1, Pos);
        }))
      return true;
    Pos += br;
  }
  return false;
}

// Reduces LinearPos by what it passes, also across recursive calls, so after a failed nested
// search the caller goes on with the remainder.
bool PosFromLinear(TCustomRVData* RVData, Integer& LinearPos, Integer LineBreakLen, Integer Depth, Integer& Offs,
                   Integer& ItemNo, TCustomRVData*& RVDataOut) {
  if (Depth > kMaxNesting) return false;
  const Integer br = BreakLen(LineBreakLen);
  for (Integer i = 0; i < RVData->ItemCount(); ++i) {
    TCustomRVItemInfo* item = RVData->GetItem(i);
    const bool breakBefore = i > 0 && RVData->IsFromNewLine(i);
    if (HasSubDocuments(item)) {
      if (breakBefore) LinearPos -= br;
      // Nothing left before the first cell: the position is the gap in front of the item itself,
      // not inside a cell.
      if (LinearPos == 0) {
        RVDataOut = RVData;
        ItemNo = i;
        Offs = 0;
        return true;
      }
      if (ForEachSubData(item, [&](TCustomRVData* sub) {
            // Takes the break of the sub-document's first item here; the nested call then leaves
            // that break out for its item 0.
            LinearPos -= br;
            return PosFromLinear(sub, LinearPos, LineBreakLen, Depth + 1, Offs, ItemNo, RVDataOut);
          }))
        return true;
      LinearPos -= br;
      if (LinearPos == 0) {
        RVDataOut = RVData;
        ItemNo = i;
        Offs = 1;
        return true;
      }
      continue;
    }
    Integer length = 0, lines = 0;
    ItemLength(RVData, i, LineBreakLen, Depth, length, lines);
    // The first item's break is either absent (the root) or already taken by the caller, so it
    // must not count again.
    if (i == 0 && RVData->IsFromNewLine(0)) length -= br;
    // The strict comparison gives a position on the border of two items to the end of the earlier
    // one.
    if (length < LinearPos) {
      LinearPos -= length;
      continue;
    }
    if (breakBefore) LinearPos -= br;
    Offs = IsText(item) ? LinearPos + 1 : LinearPos;
    // A position inside a line break comes out below the item's first offset and is pulled up to
    // it.
    Offs = std::clamp(Offs, RVData->GetOffsBeforeItem(i), RVData->GetOffsAfterItem(i));
    RVDataOut = RVData;
    ItemNo = i;
    return true;
  }
  return false;
}

// Emits the flat text in pieces, first skipping, then taking up to a count.
class TRangeCollector {
 public:
  TRangeCollector(Integer Skip, Integer Take, TRVUnicodeString& Text) : FSkip(std::max(Skip, 0)), FTake(Take), FText(Text) {}
  // Taking starts only once the skipping is over: a count used up means all is done.
  bool Done() const { return FTake <= 0; }
  // Skipping 3 and taking 4 of "ab", "\r\n", "cdef" drops "ab" and "\r", then appends "\n" and
  // "cde".
  void Emit(const Char* Piece, Integer Length) {
    if (Done() || Length <= 0) return;
    if (FSkip > 0) {
      if (Length <= FSkip) {
        FSkip -= Length;
        return;
      }
      Piece += FSkip;
      Length -= FSkip;
      FSkip = 0;
    }
    const Integer n = std::min(Length, FTake);
    FText.append(Piece, static_cast<size_t>(n));
    FTake -= n;
  }

 private:
  Integer FSkip, FTake;
  TRVUnicodeString& FText;
};

void CollectData(TCustomRVData* RVData, Integer LineBreakLen, Integer Depth, TRangeCollector& Out) {
  if (Depth > kMaxNesting) return;
  static const Char kBreak[] = u"\r\n";
  const Integer br = BreakLen(LineBreakLen);
  for (Integer i = 0; i < RVData->ItemCount() && !Out.Done(); ++i) {
    TCustomRVItemInfo* item = RVData->GetItem(i);
    // The first item's break is left out here; for a sub-document the caller has emitted it just
    // before the recursive call.
    if (i > 0 && RVData->IsFromNewLine(i)) Out.Emit(kBreak, br);
    if (HasSubDocuments(item)) {
      ForEachSubData(item, [&](TCustomRVData* sub) {
        Out.Emit(kBreak, br);
        CollectData(sub, LineBreakLen, Depth + 1, Out);
        return Out.Done();
      });
      Out.Emit(kBreak, br);
    } else if (IsText(item)) {
      const TRVUnicodeString& text = RVData->GetItemTextW(i);
      Out.Emit(text.data(), static_cast<Integer>(text.size()));
    } else {
      const Char c = item->StyleNo == -12 ? u'\t' : u' ';
      Out.Emit(&c, 1);
    }
  }
}

}  // namespace

void RVGetLinearItemLength(TCustomRVData* RVData, Integer ItemNo, Integer& Length, Integer LineBreakLen,
                           Integer& Lines) {
  ItemLength(RVData, ItemNo, LineBreakLen, 0, Length, Lines);
}

void RVGetLinearDataLength(TCustomRVData* RVData, Integer& Length, Integer& Lines, Integer LineBreakLen) {
  DataLength(RVData, LineBreakLen, 0, Length, Lines);
}

// For lines "ab" and "cd" with breaks of 2, offset 2 of the second item sums to 4 + 2 + 1 = 7;
// less the first break it is 5, the gap before "d".
bool RVGetLinearCharPos(TCustomVazeVeda* Control, TCustomRVData* RootRVData, TCustomRVData* RVData,
                        Integer LineBreakLen, Integer& LinearPos, Integer Offs, Integer ItemNo) {
  LinearPos = 0;
  if (!RootRVData || !RVData) return false;
  if (!CharPosIn(RootRVData, RVData, ItemNo, Offs, LineBreakLen, 0, LinearPos)) return false;
  // The document's first item starts no line of the flat text.
  if (LinearPos > 0) LinearPos -= BreakLen(LineBreakLen);
  return true;
}

bool RVGetItemPosFromLinear(TCustomVazeVeda* Control, TCustomRVData* RVData, Integer& LinearPos,
                            Integer LineBreakLen, Integer& Offs, Integer& ItemNo, TCustomRVData*& RVDataOut) {
  if (!RVData) return false;
  return PosFromLinear(RVData, LinearPos, LineBreakLen, 0, Offs, ItemNo, RVDataOut);
}

void RVGetLinearSelection(TCustomVazeVeda* Control, Integer& SelStart, Integer& SelLength, Integer LineBreakLen) {
  SelStart = SelLength = 0;
  if (!Control || !Control->RVData) return;
  auto* data = dynamic_cast<TCustomRVFormattedData*>(Control->RVData->GetTopLevelChosenRVData());
  if (!data) return;
  Integer startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
  data->GetSelectionBoundsEx(startNo, startOffs, endNo, endOffs, false);
  if (startNo < 0 || endNo < 0) return;
  Integer start = 0, end = 0;
  // Both ends are measured from the root, so a selection inside a cell still gets positions in the
  // whole text.
  if (!RVGetLinearCharPos(Control, Control->RVData, data, LineBreakLen, start, startOffs, startNo) ||
      !RVGetLinearCharPos(Control, Control->RVData, data, LineBreakLen, end, endOffs, endNo))
    return;
  SelStart = start;
  SelLength = end - start;
}

void RVSetLinearSelection(TCustomVazeVeda* Control, Integer SelStart, Integer SelLength, Integer LineBreakLen) {
  if (!Control || !Control->RVData) return;
  // Copies, because the search below uses up the position it is given.
  Integer pos1 = SelStart, pos2 = SelStart + SelLength;
  Integer offs1 = 0, offs2 = 0, no1 = -1, no2 = -1;
  TCustomRVData* data1 = nullptr;
  TCustomRVData* data2 = nullptr;
  if (!RVGetItemPosFromLinear(Control, Control->RVData, pos1, LineBreakLen, offs1, no1, data1) ||
      !RVGetItemPosFromLinear(Control, Control->RVData, pos2, LineBreakLen, offs2, no2, data2) || data1 != data2)
    return;
  // The selection is set on what Edit() returns rather than on data1; unless that is a formatted
  // document, nothing is selected.
  auto* target = dynamic_cast<TCustomRVFormattedData*>(data1->Edit());
  if (!target) return;
  target->SetSelectionBounds(no1, offs1, no2, offs2);
  target->Invalidate();
}

void RVGetTextRange(TCustomVazeVeda* Control, Integer RangeStart, Integer RangeLength, TRVUnicodeString& Text,
                    Integer LineBreakLen) {
  Text.clear();
  if (RangeLength == 0 || !Control || !Control->RVData) return;
  TRangeCollector out(RangeStart, RangeLength < 1 ? MaxInt : RangeLength, Text);
  CollectData(Control->RVData, LineBreakLen, 0, out);
}

Integer RVGetTextLength(TCustomVazeVeda* Control, Integer LineBreakLen) {
  if (!Control || !Control->RVData || Control->RVData->ItemCount() == 0) return 0;
  TCustomRVData* root = Control->RVData;
  const Integer last = root->ItemCount() - 1;
  Integer pos = 0;
  // The length is the position just after the last item, so the first item's break is already left
  // out.
  RVGetLinearCharPos(Control, root, root, LineBreakLen, pos, root->GetOffsAfterItem(last), last);
  return pos;
}
