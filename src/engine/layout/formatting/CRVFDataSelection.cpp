// Selection and navigation queries: what is selected and how (a single item, a picture, plain
// text, whole paragraphs), words, lines and items under a point, what a draw item is in its line
// and paragraph, protection before typing, and the base hooks of a chosen sub-document.
#include <algorithm>
#include <memory>

#include "CRVFData.h"
#include "Controls.h"
#include "RVClasses.h"
#include "RVControlItem.h"
#include "RVFontInfo.h"
#include "RVFormatUtils.h"
#include "RVParaInfo.h"
#include "RVScroll.h"
#include "RVStyle.h"
#include "RVUni.h"

namespace {

using rvformat::kListMarkerStyle;

using rvformat::Formatted;

// (No1, Offs1) before (No2, Offs2).
bool PositionBefore(Integer No1, Integer Offs1, Integer No2, Integer Offs2) {
  return No1 < No2 || (No1 == No2 && Offs1 < Offs2);
}

// Whether (No, Offs) lies between the bounds, the bounds themselves included when IncludeBorders.
bool PositionInside(Integer No, Integer Offs, Integer StartNo, Integer StartOffs, Integer EndNo, Integer EndOffs,
                    bool IncludeBorders) {
  // In a selection from offset 3 to offset 8 of one item, 3 and 8 count with IncludeBorders, and
  // only 4 to 7 without it.
  if (IncludeBorders)
    return !PositionBefore(No, Offs, StartNo, StartOffs) && !PositionBefore(EndNo, EndOffs, No, Offs);
  return PositionBefore(StartNo, StartOffs, No, Offs) && PositionBefore(No, Offs, EndNo, EndOffs);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Selection state

void TCustomRVFormattedData::SetSelectionBoundsDown(Integer StartItemNo, Integer StartItemOffs, Integer EndItemNo,
                                                    Integer EndItemOffs) {
  // Runs while the old bounds are still in place, before the next call replaces them.
  LiveSpellCurrentItem();
  DoSetSelectionBounds(StartItemNo, StartItemOffs, EndItemNo, EndItemOffs, true);
}

// More than a query: when both bounds stand at one caret place, it may deselect or move the start
// onto the end. A caller that holds the raw bounds should read them again afterwards.
bool TCustomRVFormattedData::SelectionExists(bool AllowReset, bool UsePartialSelected) {
  // The chosen sub-document answers alone; this document's own bounds are not looked at.
  if (TCustomRVFormattedData* chosen = Formatted(GetChosenRVData()))
    return chosen->SelectionExists(AllowReset, UsePartialSelected);
  if (UsePartialSelected && PointerState().PartialSelectedItem && PointerState().PartialSelectedItem->PartiallySelected()) return true;
  Integer startNo, endNo, startOffs, endOffs;
  // Mind the order of the arguments: GetSelBounds gives both numbers and then both offsets, in
  // draw items, while GetSelectionBounds gives number and offset in pairs, in items.
  GetSelBounds(startNo, endNo, startOffs, endOffs, true);
  const Integer n = DrawItems.Count();
  // Bounds left from another layout count as none.
  if (startNo < 0 || endNo < 0 || startNo >= n || endNo >= n) return false;
  // Two positions at the same caret place: one, or the end of a draw item and the start of the
  // next one on the same line.
  const bool samePlace =
      (startNo == endNo && startOffs == endOffs) ||
      (endNo == startNo + 1 && startOffs >= GetOffsAfterDrawItem(startNo) &&
       endOffs <= GetOffsBeforeDrawItem(endNo) && !IsDrawItemFromNewLine(endNo));
  if (!samePlace) return true;
  // While a selection is being made, equal bounds are left untouched, so the start remains
  // available for extending it.
  if (!State.Contains(rvstMakingSelection)) {
    if (AllowReset) {
      Deselect(PointerState().PartialSelectedItem, false);
    } else {
      // One caret place held as two positions: an editor's caret stands at the end, and its edits
      // move the start along only when the two are one position. A start left on the other side
      // of the boundary would point into items that an edit at the caret changes, so it joins the
      // end; nothing shown changes.
      FSelStartNo = FSelEndNo;
      FSelStartOffs = FSelEndOffs;
    }
  }
  return false;
}

bool TCustomRVFormattedData::Item_InsideSelection(Integer ItemNo, Integer ItemOffs, bool IncludeBorders) {
  // An item is also inside when the item that holds this document is selected in the parent. The
  // parent does the same with its own parent, so a selection at any outer level counts.
  if (auto* parent = Formatted(GetParentData())) {
    Integer parentItemNo;
    std::unique_ptr<TRVStoreSubRVData> location;
    GetParentInfo(parentItemNo, location);
    if (parentItemNo >= 0 && parent->Item_InsideSelection(parentItemNo, 0, true)) return true;
  }
  if (FSelStartNo < 0 || FSelEndNo < 0) return false;
  Integer startNo, startOffs, endNo, endOffs;
  GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  // An empty selection contains nothing, not even its own position with IncludeBorders.
  if (startNo < 0 || endNo < 0 || (startNo == endNo && startOffs == endOffs)) return false;
  return PositionInside(ItemNo, ItemOffs, startNo, startOffs, endNo, endOffs, IncludeBorders);
}

// The counterpart of Item_InsideSelection for draw items. It looks at this document's bounds alone
// and does not ask the parent.
bool TCustomRVFormattedData::IsDrawItemInsideSelection(Integer DrawItemNo, Integer Offs, bool IncludeBorders) {
  Integer startNo, endNo, startOffs, endOffs;
  GetSelBounds(startNo, endNo, startOffs, endOffs, true);
  if (startNo < 0 || endNo < 0 || (startNo == endNo && startOffs == endOffs)) return false;
  return PositionInside(DrawItemNo, Offs, startNo, startOffs, endNo, endOffs, IncludeBorders);
}

bool TCustomRVFormattedData::IsMultiParagraphSelection() {
  Integer startNo, endNo, startOffs, endOffs;
  GetSelBounds(startNo, endNo, startOffs, endOffs, true);
  if (startNo < 0 || endNo < 0) return false;
  // Bounds left from a longer layout may point past the last draw item.
  endNo = std::min(endNo, DrawItems.Count() - 1);
  // The first draw item is skipped, because a paragraph starting there is where the selection
  // begins and not a second one. For draw items 4 to 6, a paragraph start at 5 or 6 gives true,
  // even if the end stands at the very beginning of 6.
  for (Integer i = startNo + 1; i <= endNo; ++i)
    if (IsDrawItemParaStart(i)) return true;
  return false;
}

// True for one or more complete paragraphs: the selection has to begin at a paragraph start and
// stop where the next displayed item starts a paragraph or none follows.
bool TCustomRVFormattedData::IsWholeParagraphSelection() {
  Integer startNo, startOffs, endNo, endOffs;
  GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  if (startNo < 0 || endNo < 0) return false;
  if (startOffs != GetOffsBeforeItem(startNo) || endOffs != GetOffsAfterItem(endNo)) return false;
  // In a list the paragraph starts with its marker, so a selection that begins with the item right
  // after the marker still counts as whole.
  if (!IsDisplayedParaStart(startNo)) {
    const Integer prev = GetPrevDisplayedItemNo(startNo);
    if (prev < 0 || GetItem(prev)->StyleNo != kListMarkerStyle) return false;
  }
  const Integer next = GetNextDisplayedItemNo(endNo);
  return next < 0 || IsDisplayedParaStart(next);
}

// ---------------------------------------------------------------------------------------------
// What is selected

bool TCustomRVFormattedData::GetSingleSelectedItem(TCustomRVData*& RVData, Integer& ItemNo) {
  // The search goes down to the chosen sub-document, and RVData then names the document in which
  // ItemNo counts.
  if (TCustomRVFormattedData* chosen = Formatted(GetChosenRVData())) return chosen->GetSingleSelectedItem(RVData, ItemNo);
  RVData = this;
  ItemNo = -1;
  Integer startNo, startOffs, endNo, endOffs;
  GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
  if (startNo < 0 || endNo < 0) return false;
  DoGetSingleSelectedItem(startNo, startOffs, endNo, endOffs, ItemNo);
  return ItemNo >= 0;
}

// One item can be selected with bounds in three forms: both in the item, one of them at the near
// edge of a neighbour, or both at the near edges of its two neighbours. The bounds have to be in
// document order, as EndNo below StartNo gives -1.
void TCustomRVFormattedData::DoGetSingleSelectedItem(Integer StartNo, Integer StartOffs, Integer EndNo,
                                                     Integer EndOffs, Integer& ItemNo) {
  ItemNo = -1;
  if (StartNo < 0 || EndNo >= ItemCount() || EndNo < StartNo) return;
  auto atStart = [&](Integer No, Integer Offs) { return Offs <= GetOffsBeforeItem(No); };
  auto atEnd = [&](Integer No, Integer Offs) { return Offs >= GetOffsAfterItem(No); };
  if (StartNo == EndNo) {
    if (atStart(StartNo, StartOffs) && atEnd(EndNo, EndOffs)) ItemNo = StartNo;
  } else if (EndNo == StartNo + 1) {
    // From the end of item 4 to the end of item 5 selects 5, and from the start of 4 to the start
    // of 5 selects 4. An item whose two edges coincide is at its start and its end at once, and
    // the first test keeps it from being passed over as merely left behind.
    if (!atStart(StartNo, StartOffs) && atEnd(StartNo, StartOffs) && atEnd(EndNo, EndOffs))
      ItemNo = EndNo;
    else if (atStart(StartNo, StartOffs) && atStart(EndNo, EndOffs))
      ItemNo = StartNo;
  } else if (EndNo == StartNo + 2) {
    // From the end of item 4 to the start of item 6, only item 5 lies between.
    if (atEnd(StartNo, StartOffs) && atStart(EndNo, EndOffs)) ItemNo = StartNo + 1;
  }
}

TGraphic* TCustomRVFormattedData::GetSelectedImage() {
  TCustomRVData* data;
  Integer itemNo;
  if (!GetSingleSelectedItem(data, itemNo)) return nullptr;
  // The item number belongs to the document returned with it, which may be a sub-document, so the
  // item is fetched from there and not from this document.
  return data->GetItem(itemNo)->AsImage();
}

TRVUnicodeString TCustomRVFormattedData::GetSelTextW(bool ForANSI) {
  // A cell being edited holds its items in its editor's document.
  if (TCustomRVData* chosen = GetChosenRVData())
    if (TCustomRVFormattedData* data = Formatted(chosen->GetRVData())) return data->GetSelTextW(ForANSI);
  // With AllowReset off this does not deselect, though it may still join two bounds that stand at
  // one caret place.
  if (!SelectionExists(false, true)) return {};
  TRVMemoryStream stream;
  if (!SaveTextToStreamW(u"", stream, 80, true, true, ForANSI, false, true)) return {};
  // Saving leaves the position behind the written text, so reading without this step would find
  // nothing.
  stream.SetPosition(0);
  // A failed read gives an empty string, so callers cannot tell it from an empty selection.
  try {
    return RVReadRawUnicode(stream);
  } catch (...) {
    return {};
  }
}

// The text is gathered as Unicode first and converted once, with the document's default code page.
TRVAnsiString TCustomRVFormattedData::GetSelTextA() { return RVUnicodeToAnsi(GetDefaultCodePage(), GetSelTextW(true)); }

// ---------------------------------------------------------------------------------------------
// Words and items under a point

namespace {

// A point of the control's window (or, in a sub-document reached from its parent, of the
// sub-document's box) in the document's coordinates.
void ToDocument(TCustomRVFormattedData& Data, Integer& X, Integer& Y, bool CoordRelativeToControl) {
  if (CoordRelativeToControl)
    Data.RotateCoordsFromScreenToDocAbs(X, Y);
  else
    Data.RotateCoordsFromScreenToDoc(X, Y, true, false);
}

// The sub-document of item ItemNo under the document point (X, Y), with the point moved into its
// box; nullptr when there is none. Items look their documents up by a point of their own (a
// table's cells lie in the table's coordinates), wherever the item stands in the document.
TCustomRVFormattedData* SubDocumentAt(TCustomRVFormattedData& Data, Integer ItemNo, Integer& X, Integer& Y,
                                      bool ReturnClosest) {
  Integer itemLeft, itemTop;
  // X and Y are changed only once a sub-document has been found, so after nullptr the caller can
  // go on using them as document coordinates.
  if (!Data.GetItemCoords(ItemNo, itemLeft, itemTop)) return nullptr;
  TCustomRVFormattedData* sub =
      Formatted(Data.GetItem(ItemNo)->GetSubRVDataAt(X - itemLeft, Y - itemTop, ReturnClosest));
  if (!sub) return nullptr;
  Integer left, top, subLeft, subTop;
  Data.GetOriginEx(left, top);
  sub->GetOriginEx(subLeft, subTop);
  // The shift is the difference of the two origins: with this document at 100 and the sub-document
  // at 130, X = 150 becomes 120.
  X += left - subLeft;
  Y += top - subTop;
  return sub;
}

}  // namespace

bool TCustomRVFormattedData::FindWordAt(TRVUnicodeString& Word, Integer X, Integer Y, Integer& StyleNo,
                                        Integer& ItemNo, Integer& Offs, TCustomRVData*& RVData) {
  // The scroll offsets are added only here. The search of nested documents calls FindWordAt_
  // directly, so they are not added again at each level.
  return FindWordAt_(Word, X + GetHOffs(), Y + GetVOffs(), StyleNo, ItemNo, Offs, RVData, true);
}

// True means that an item was found, not that there is a word: on a delimiter or an empty text
// Word comes back empty. ItemNo, Offs and StyleNo refer to RVData, the innermost document reached.
// After false they may be unset or left over from an outer level.
bool TCustomRVFormattedData::FindWordAt_(TRVUnicodeString& Word, Integer X, Integer Y, Integer& StyleNo,
                                         Integer& ItemNo, Integer& Offs, TCustomRVData*& RVData,
                                         bool CoordRelativeToControl) {
  RVData = this;
  ToDocument(*this, X, Y, CoordRelativeToControl);
  Integer drawItemNo, drawItemOffs;
  FindDrawItemForSel(X, Y, drawItemNo, drawItemOffs, true, false, true, false);
  if (drawItemNo < 0) return false;
  DrawItem2Item(drawItemNo, drawItemOffs, ItemNo, Offs);
  if (ItemNo < 0) return false;
  // The inner search overwrites all the results, including the item number found at this level.
  if (TCustomRVFormattedData* sub = SubDocumentAt(*this, ItemNo, X, Y, false))
    return sub->FindWordAt_(Word, X, Y, StyleNo, ItemNo, Offs, RVData, false);
  Word = GetItemTextW(ItemNo);
  StyleNo = GetItemStyle(ItemNo);
  // For an item that is not text, Word holds its whole text and Offs stays as the search found it.
  if (StyleNo < 0) return true;
  const TRVUnicodeString text = Word;
  const Integer len = static_cast<Integer>(text.size());
  // The offset after the last character is one more than the length, so a point at the very end is
  // taken as being on the last character.
  Offs = std::min(Offs, len);
  // Offs counts from 1 and the string from 0, so character Offs is at index Offs - 1.
  if (len == 0 || Offs < 1 || IsDelimiterW(text[static_cast<size_t>(Offs - 1)])) {
    Word.clear();
    return true;
  }
  while (Offs > 1 && !IsDelimiterW(text[static_cast<size_t>(Offs - 2)])) --Offs;
  Integer end = Offs;
  while (end <= len && !IsDelimiterW(text[static_cast<size_t>(end - 1)])) ++end;
  // In "ab cde" with Offs at 5, Offs moves back to 4 and end runs to 7, which gives the three
  // characters of "cde". Offs is returned as the start of the word.
  Word = text.substr(static_cast<size_t>(Offs - 1), static_cast<size_t>(end - Offs));
  return true;
}

void TCustomRVFormattedData::GetWordAt(Integer X, Integer Y, TCustomRVData*& RVData, Integer& ItemNo,
                                       TRVUnicodeString& Word) {
  Integer styleNo, offs;
  if (FindWordAt(Word, X, Y, styleNo, ItemNo, offs, RVData)) return;
  // FindWordAt may have filled in an item number before it failed, so both results are reset here.
  // RVData keeps the document where the search ended.
  ItemNo = -1;
  Word.clear();
}

void TCustomRVFormattedData::SelectWordAt(Integer X, Integer Y) {
  if (!GetOptions().Contains(rvoAllowSelection)) return;
  TRVUnicodeString word;
  Integer styleNo, itemNo, offs;
  TCustomRVData* data;
  if (!FindWordAt(word, X, Y, styleNo, itemNo, offs, data)) return;
  TCustomRVFormattedData* target = Formatted(data);
  if (!target) return;
  // The word "cde" at offset 4 is selected from 4 to 7. An empty word gives equal bounds, which is
  // a caret. An item that is not text is covered by offsets 0 to 1.
  if (styleNo >= 0)
    target->SetSelectionBounds(itemNo, offs, itemNo, offs + static_cast<Integer>(word.size()));
  else
    target->SetSelectionBounds(itemNo, 0, itemNo, 1);
  // A word of a cell becomes the control's selection, as a double click makes it.
  if (target != this) target->ChooseMe();
  Invalidate();
}

// Stays in this document: a point in a table cell gives the table itself. GetItemAtEx is the one
// that goes into sub-documents.
void TCustomRVFormattedData::GetItemAt(Integer X, Integer Y, Integer& ItemNo, Integer& OffsetInItem) {
  Integer drawItemNo, drawItemOffs;
  FindDrawItemForSel(X, Y, drawItemNo, drawItemOffs, true, false, false, false);
  DrawItem2Item(drawItemNo, drawItemOffs, ItemNo, OffsetInItem);
}

void TCustomRVFormattedData::GetItemAtEx(Integer X, Integer Y, TCustomRVData*& RVData, Integer& ItemNo,
                                         Integer& OffsetInItem, bool FStrict, bool ClosestSubRVData,
                                         bool& InSubRVDataOwnerItem, bool IgnoreFloating,
                                         bool CoordRelativeToControl) {
  // Every level of the recursion clears this, so the value that remains comes from the innermost
  // document reached.
  InSubRVDataOwnerItem = false;
  RVData = this;
  ToDocument(*this, X, Y, CoordRelativeToControl);
  Integer drawItemNo, drawItemOffs;
  FindDrawItemForSel(X, Y, drawItemNo, drawItemOffs, FStrict, IgnoreFloating, true, false);
  DrawItem2Item(drawItemNo, drawItemOffs, ItemNo, OffsetInItem);
  // Nothing was hit at this level. RVData already names this document, so a miss inside a cell
  // still reports the cell.
  if (ItemNo < 0) return;
  if (TCustomRVFormattedData* sub = SubDocumentAt(*this, ItemNo, X, Y, ClosestSubRVData)) {
    // The point is already in the coordinates of the sub-document's box, hence false for a point
    // relative to the control.
    sub->GetItemAtEx(X, Y, RVData, ItemNo, OffsetInItem, FStrict, ClosestSubRVData, InSubRVDataOwnerItem,
                     IgnoreFloating, false);
    return;
  }
  // A point on an item with documents but in none of them (a table's border).
  InSubRVDataOwnerItem = GetItem(ItemNo)->GetBoolValue(rvbpHasSubRVData);
}

// ---------------------------------------------------------------------------------------------
// Lines and controls

void TCustomRVFormattedData::SelectLine(Integer ItemNo, Integer Offs) {
  const Integer n = DrawItems.Count();
  if (n == 0) return;
  Integer drawItemNo, drawItemOffs;
  Item2DrawItem(ItemNo, Offs, drawItemNo, drawItemOffs, rvdpBetterBelow);
  if (drawItemNo < 0 || drawItemNo >= n) return;
  Integer first, last;
  // A line may hold several items or only a piece of a long one, so it is measured in draw items.
  // Its two ends are then turned back into item positions, which SetSelectionBounds takes.
  GetDrawItemsOfLine(drawItemNo, first, last);
  Integer startItemNo, startItemOffs, endItemNo, endItemOffs;
  DrawItem2Item(first, GetOffsBeforeDrawItem(first), startItemNo, startItemOffs);
  DrawItem2Item(last, GetOffsAfterDrawItem(last), endItemNo, endItemOffs);
  SetSelectionBounds(startItemNo, startItemOffs, endItemNo, endItemOffs);
}

// Searches the items in order and goes down into the sub-documents of each. The selection is made
// by the document that directly holds the control, and the callers above it only pass the result
// on.
bool TCustomRVFormattedData::SelectControl(TControl* AControl) {
  for (Integer i = 0; i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (item->StyleNo >= 0) continue;
    if (dynamic_cast<TRVControlItemInfo*>(item) && item->OwnsControl(AControl)) {
      // Edit comes before the selection, because the document it returns is the one to be selected
      // in and may differ from this one. The index i is used there unchanged.
      TCustomRVFormattedData* data = Formatted(Edit());
      if (!data) return false;
      data->SetSelectionBounds(i, 0, i, 1);
      data->Invalidate();
      return true;
    }
    // Each item gets a store of its own, which GetSubRVData uses from the first call through the
    // following ones, so it has to live as long as the inner loop.
    std::unique_ptr<TRVStoreSubRVData> store;
    for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
         sub = item->GetSubRVData(store, rvdNext, sub)) {
      if (TCustomRVFormattedData* subData = Formatted(sub))
        if (subData->SelectControl(AControl)) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// What a draw item is in its line and paragraph

bool TCustomRVFormattedData::IsDrawItemItemStart(Integer DrawItemNo) {
  if (DrawItemNo < 0 || DrawItemNo >= DrawItems.Count()) return false;
  // An item broken over several lines has several draw items, and only the first is its start.
  // With item numbers 0, 1, 1, 2 the draw items 0, 1 and 3 are starts.
  return DrawItemNo == 0 || DrawItems[DrawItemNo - 1]->ItemNo != DrawItems[DrawItemNo]->ItemNo;
}

bool TCustomRVFormattedData::IsDrawItemParaStart(Integer DrawItemNo) {
  if (DrawItemNo == 0) return DrawItems.Count() > 0;
  // Both tests are needed: the later pieces of a wrapped item share its number, and without the
  // first test they would count as paragraph starts too.
  return IsDrawItemItemStart(DrawItemNo) && IsDisplayedParaStart(DrawItems[DrawItemNo]->ItemNo);
}

// Like IsDrawItemParaStart, but it also accepts an item that begins a new line without beginning a
// paragraph.
bool TCustomRVFormattedData::IsDrawItemParaSectionStart(Integer DrawItemNo) {
  if (DrawItemNo == 0) return DrawItems.Count() > 0;
  return IsDrawItemItemStart(DrawItemNo) && IsDisplayedFromNewLine(DrawItems[DrawItemNo]->ItemNo);
}

namespace {

// The draw item ends its paragraph (its line section when NewLine): the last one, or followed by
// another item that starts one.
bool EndsDisplayedStart(TCustomRVFormattedData& Data, Integer DrawItemNo, bool NewLine) {
  const Integer n = Data.DrawItems.Count();
  if (n == 0 || DrawItemNo < -1 || DrawItemNo >= n) return false;
  // -1 stands for the place before the first draw item. It counts as an end, which agrees with
  // draw item 0 always being a start.
  if (DrawItemNo == -1 || DrawItemNo == n - 1) return true;
  const Integer next = Data.DrawItems[DrawItemNo + 1]->ItemNo;
  // The next draw item continues the same item, so the paragraph goes on.
  if (next == Data.DrawItems[DrawItemNo]->ItemNo) return false;
  return NewLine ? Data.IsDisplayedFromNewLine(next) : Data.IsDisplayedParaStart(next);
}

// The draw item at or before DrawItemNo that starts a line (draw item 0 always does).
Integer LineStartAtOrBefore(TRVDrawLines& Items, Integer DrawItemNo) {
  while (DrawItemNo > 0 && !Items[DrawItemNo]->FromNewLine) --DrawItemNo;
  return DrawItemNo;
}

}  // namespace

bool TCustomRVFormattedData::IsDrawItemParaEnd(Integer DrawItemNo) { return EndsDisplayedStart(*this, DrawItemNo, false); }

bool TCustomRVFormattedData::IsDrawItemParaSectionEnd(Integer DrawItemNo) {
  return EndsDisplayedStart(*this, DrawItemNo, true);
}

bool TCustomRVFormattedData::IsDrawItemFromNewLine(Integer DrawItemNo) {
  if (DrawItemNo < 0 || DrawItemNo >= DrawItems.Count()) return false;
  if (DrawItems[DrawItemNo]->FromNewLine) return true;
  // Text after a list marker stands on the marker's line, and its own flag need not be set. It
  // still counts as the beginning of the line, so a position at its start is not merged with the
  // end of the marker in SelectionExists.
  return IsDrawItemItemStart(DrawItemNo) && DrawItemNo > 0 &&
         GetItem(DrawItems[DrawItemNo - 1]->ItemNo)->StyleNo == kListMarkerStyle;
}

bool TCustomRVFormattedData::IsDrawItemLastOnWrappedLine(Integer DrawItemNo) {
  if (DrawItemNo < 0 || DrawItemNo + 1 >= DrawItems.Count()) return false;
  const TRVDrawLineInfo* next = DrawItems[DrawItemNo + 1];
  if (!next->FromNewLine) return false;
  // The next line is a wrap if it continues the same item or begins with an item that does not
  // itself ask for a new line. A line ended by a paragraph or a line break gives false.
  return next->ItemNo == DrawItems[DrawItemNo]->ItemNo || !IsDisplayedFromNewLine(next->ItemNo);
}

bool TCustomRVFormattedData::IsDrawItemStartsTheSecondParaLine(Integer DrawItemNo) {
  if (DrawItemNo <= 0 || DrawItemNo >= DrawItems.Count()) return false;
  if (!DrawItems[DrawItemNo]->FromNewLine || IsDrawItemParaStart(DrawItemNo)) return false;
  // The line before has to be the first of the paragraph. If lines start at draw items 5, 7 and 9
  // and the paragraph at 5, then 7 gives true, while 9 leads back to 7 and gives false.
  return IsDrawItemParaStart(LineStartAtOrBefore(DrawItems, DrawItemNo - 1));
}

bool TCustomRVFormattedData::IsDrawItemStartsTheLastParaLine(Integer DrawItemNo) {
  const Integer n = DrawItems.Count();
  if (DrawItemNo <= 0 || DrawItemNo >= n) return false;
  // The first line is excluded, so a paragraph of one line has no such draw item. In a paragraph
  // of two lines the same draw item starts both the second line and the last.
  if (!DrawItems[DrawItemNo]->FromNewLine || IsDrawItemParaStart(DrawItemNo)) return false;
  Integer next = DrawItemNo + 1;
  while (next < n && !DrawItems[next]->FromNewLine) ++next;
  // The line is the last when the next one starts a paragraph or no draw item follows.
  return next >= n || IsDrawItemParaStart(next);
}

Integer TCustomRVFormattedData::GetDrawItemStyle(Integer DrawItemNo) {
  // An invalid number gives a negative style, so callers that test for text see it as not text.
  if (DrawItemNo < 0 || DrawItemNo >= DrawItems.Count()) return -1;
  return GetItem(DrawItems[DrawItemNo]->ItemNo)->StyleNo;
}

bool TCustomRVFormattedData::IsDrawItemFollowedByUndisplayedText(Integer DrawItemNo) {
  if (DrawItemNo < 0 || DrawItemNo >= DrawItems.Count()) return false;
  const TRVDrawLineInfo* d = DrawItems[DrawItemNo];
  if (GetItem(d->ItemNo)->StyleNo < 0) return false;
  // The offset just after the last character shown: a piece from offset 1 with 5 characters ends
  // at 6.
  const Integer end = d->Offs + d->TextLength;
  // For a text of 5 characters an end of 6 is past the last one, so nothing is left over.
  if (end > static_cast<Integer>(GetItemTextW(d->ItemNo).size())) return false;
  if (DrawItemNo + 1 < DrawItems.Count()) {
    const TRVDrawLineInfo* next = DrawItems[DrawItemNo + 1];
    // If the next piece of the item starts exactly at the end, no text is skipped. With an end of
    // 6 and the next piece at 7, character 6 is not displayed and the result is true.
    if (next->ItemNo == d->ItemNo && next->Offs == end) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Protection

bool TCustomRVFormattedData::IsProtected(Integer ItemNo, TRVProtectOption Option) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
  TCustomRVItemInfo* item = GetItem(ItemNo);
  // Items that are not text can carry delete protection of their own. If it is unset or zero, the
  // text style still decides.
  if (item->StyleNo < 0 && Option == rvprDeleteProtect) {
    Integer deleteProtect = 0;
    if (item->GetExtraIntProperty(rvepDeleteProtect, deleteProtect) && deleteProtect != 0) return true;
  }
  TRVStyle* style = GetRVStyle();
  if (!style) return false;
  const Integer textStyle = GetActualTextStyle(item);
  // An item without a valid text style counts as not protected.
  if (textStyle < 0 || textStyle >= style->TextStyles()->Count()) return false;
  return style->TextStyles()->GetItem(textStyle)->Protection().Contains(Option);
}

bool TCustomRVFormattedData::IsParaProtected(Integer ParaNo, TRVParaOption Option) {
  TRVStyle* style = GetRVStyle();
  if (!style || ParaNo < 0 || ParaNo >= style->ParaStyles()->Count()) return false;
  return style->ParaStyles()->GetItem(ParaNo)->Options().Contains(Option);
}

bool TCustomRVFormattedData::IsItemParaProtected(Integer ItemNo) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
  return IsParaProtected(GetDisplayedItemParaNo(ItemNo), rvpaoReadOnly);
}

// Tells whether the boundary after item FirstItemNo must stay closed: -1 is the place before the
// first item, and the last item's number is the place after it.
bool TCustomRVFormattedData::IsSticking(Integer FirstItemNo, bool NoSound) {
  const Integer n = ItemCount();
  bool sticks = false;
  // Tested first because in an empty document n - 1 is also -1. The check of n then gives false.
  if (FirstItemNo == -1) {
    sticks = n > 0 && IsProtected(0, rvprStickToTop);
  } else if (FirstItemNo == n - 1) {
    sticks = IsProtected(FirstItemNo, rvprStickToBottom);
  } else if (FirstItemNo >= 0 && FirstItemNo < n - 1) {
    // Both neighbours need the same one of the three options, so an item with rvprSticking does
    // not stick to one that has only rvprSticking2.
    for (TRVProtectOption option : {rvprSticking, rvprSticking2, rvprSticking3})
      if (IsProtected(FirstItemNo, option) && IsProtected(FirstItemNo + 1, option)) sticks = true;
  }
  if (sticks && !NoSound) Beep();
  return sticks;
}

// Three places follow different rules: before the item the boundary with the previous one counts,
// inside it modify protection, and after it the boundary with the next. A read-only paragraph
// refuses all three.
bool TCustomRVFormattedData::CanInsertHere(Integer ItemNo, Integer Offs) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return false;
  if (IsItemParaProtected(ItemNo)) return false;
  // For item 0 this passes -1, which asks about the top of the document. The second argument keeps
  // the check silent.
  if (Offs <= GetOffsBeforeItem(ItemNo)) return !IsSticking(ItemNo - 1, true);
  if (Offs < GetOffsAfterItem(ItemNo)) return !IsProtected(ItemNo, rvprModifyProtect);
  return !IsSticking(ItemNo, true);
}

// ---------------------------------------------------------------------------------------------
// The chosen sub-document and the base hooks

void TCustomRVFormattedData::ChooseMe() {
  // Under a root editor nothing is chosen here.
  if (GetAbsoluteRootData()->GetFlags().Contains(rvflRootEditor)) return;
  TCustomRVData* parent = GetParentData();
  // There is nothing to do for a document without a parent or one that is chosen already.
  if (!parent || parent->GetChosenRVData() == this) return;
  Integer parentItemNo;
  std::unique_ptr<TRVStoreSubRVData> location;
  GetParentInfo(parentItemNo, location);
  // The parent's item finds this document by its stored location, so without one the choice is
  // skipped.
  if (parentItemNo >= 0 && parentItemNo < parent->ItemCount() && location)
    parent->GetItem(parentItemNo)->ChooseSubRVData(location.get());
}

void TCustomRVFormattedData::AfterDeleteStyles(TRVDeleteUnusedStylesData& Data) {
  // An item being edited in place has its content in the editor's own document, so the style
  // changes are passed on to that one too.
  if (auto* viewer = dynamic_cast<TCustomRVControl*>(GetInplaceEditor()))
    if (TCustomRVData* data = viewer->GetViewerRVData()) data->AfterDeleteStyles(Data);
}

void TCustomRVFormattedData::GetRVFSaveRange(TRVFSaveScope SaveScope, Integer& StartItem, Integer& EndItem,
                                             Integer& StartOffs, Integer& EndOffs, TRVMultiDrawItemPart*& FirstPart,
                                             TRVMultiDrawItemPart*& LastPart, TCustomRVItemInfo*& SelectedItem) {
  if (SaveScope != rvfss_Selection) {
    TCustomRVData::GetRVFSaveRange(SaveScope, StartItem, EndItem, StartOffs, EndOffs, FirstPart, LastPart,
                                   SelectedItem);
    return;
  }
  // No partial draw items are returned for a selection, so both pointers are cleared instead of
  // keeping the caller's values.
  FirstPart = LastPart = nullptr;
  SelectedItem = PointerState().PartialSelectedItem;
  StoreSelBounds(StartItem, EndItem, StartOffs, EndOffs, true);
  // An item that is selected only in part replaces the stored range with itself, so the range
  // covers exactly that item. The offsets stay as StoreSelBounds gave them.
  if (SelectedItem) StartItem = EndItem = GetItemNo(SelectedItem);
}
