// The navigation keys of the editing document (Home, End, the arrows and the page keys, with
// Shift extending the selection and Ctrl jumping by words, paragraphs or to the ends), the x that
// vertical moves return to, the caret tests that the editing keys share, and the custom caret
// that the application draws on a blink timer.
#include <algorithm>

#include "Controls.h"
#include "Graphics.h"
#include "RVERVData.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVScroll.h"
#include "RVStyle.h"
#include "WinUser.h"

namespace {

// The window timer of the custom caret.
constexpr uintptr_t KeysCustomCaretTimerID = 3;

// Only U+0020 counts here; a tab or a no-break space is judged by IsDelimiterW alone in the word
// jumps.
bool IsSpace(Char c) { return c == u' '; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Moving the caret

void TRVEditRVData::SkipListMarkerDrawItem(bool Forward, Integer& Offs) {
  // The caret must not rest on a list marker. It leaves forwards when Forward is set or the marker
  // is draw item 0, which has nothing before it, and otherwise backwards. A marker that ends the
  // document sends the caret back even with Forward; a marker that is the only draw item keeps it.
  if (!IsListMarkerDrawItem(CaretDrawItemNo)) return;
  if ((CaretDrawItemNo == 0 || Forward) && IsValidDrawItemNo(CaretDrawItemNo + 1)) {
    ++CaretDrawItemNo;
    Offs = GetOffsBeforeDrawItem(CaretDrawItemNo);
  } else if (CaretDrawItemNo > 0) {
    --CaretDrawItemNo;
    Offs = GetOffsAfterDrawItem(CaretDrawItemNo);
  }
}

// Does the same for item numbers, with two differences: offset 1 on the marker leads forwards even
// without Forward, and a last marker that would have to be left forwards keeps ItemNo and Offs
// unchanged.
void TRVEditRVData::SkipListMarkerItem(Integer& ItemNo, Integer& Offs, bool Forward) {
  if (ItemNo < 0 || ItemNo >= ItemCount() || GetItemStyle(ItemNo) != -11) return;
  if (ItemNo > 0 && !Forward && Offs != 1) {
    --ItemNo;
    Offs = GetOffsAfterItem(ItemNo);
  } else if (ItemNo + 1 < ItemCount()) {
    ++ItemNo;
    Offs = GetOffsBeforeItem(ItemNo);
  }
}

// CaretDrawItemNo has to be set first, because SkipListMarkerDrawItem reads it and may change both
// it and Offs. The selection end and the caret's refresh are left to the caller, which follows
// with UpdateSelectionEnd and ChangeCaret.
void TRVEditRVData::MoveCaretToDrawItem(Integer DrawItemNo, Integer Offs, bool Forward) {
  CaretDrawItemNo = DrawItemNo;
  SkipListMarkerDrawItem(Forward, Offs);
  OnChangeCaretLine(Offs - 2);
}

// Takes an offset in the whole item, so it can reach a part of a wrapped text that lies on another
// line. If no draw item matches, the caret stays where it was.
void TRVEditRVData::MoveCaretToItemOffset(Integer ItemNo, Integer Offs, bool Forward) {
  Integer drawItemNo = -1, drawItemOffs = 0;
  Item2DrawItem(ItemNo, Offs, drawItemNo, drawItemOffs, rvdpBetterBelow);
  if (!IsValidDrawItemNo(drawItemNo)) return;
  MoveCaretToDrawItem(drawItemNo, drawItemOffs, Forward);
}

// Copies the caret's stop into the selection end and leaves the start alone, so the end may come
// before the start. Call it after the move, when CharEnds and CaretOffs already describe the new
// line.
void TRVEditRVData::UpdateSelectionEnd() {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return;
  FSelEndNo = CharEnds->Items(CaretOffs)->DrawItemNo;
  FSelEndOffs = CharEnds->Items(CaretOffs)->Offset;
}

// Selection events stay locked while the item takes the caret. The lock has to be released on the
// exception path too, or it would outlive the call.
bool TRVEditRVData::EnterItem(TCustomRVItemInfo* Item, TRVEnterDirection From, Integer Coord) {
  LockSelectionEvents();
  bool entered = false;
  try {
    entered = Item->EnterItem(static_cast<Integer>(From), Coord);
  } catch (...) {
    UnlockSelectionEvents();
    throw;
  }
  UnlockSelectionEvents();
  return entered;
}

// Call this before the caret moves. Without a selection both ends collapse onto the caret, which
// fixes the anchor; an existing selection keeps its start, so a further Shift move extends it.
void TRVEditRVData::StartShiftMoving() {
  if (SelectionExists(false, false) || CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return;
  const TRVCharPos* stop = CharEnds->Items(CaretOffs);
  FSelStartNo = FSelEndNo = stop->DrawItemNo;
  FSelStartOffs = FSelEndOffs = stop->Offset;
}

// The order matters: the end is taken from the caret first and then widened to whole paragraphs,
// since a later UpdateSelectionEnd would undo the widening. The notifications come last and see
// the final range.
void TRVEditRVData::EndShiftMoving() {
  UpdateSelectionEnd();
  if (TRVStyle* style = GetRVStyle(); style && style->SelectionMode() == rvsmParagraph)
    ExpandSelectionToParagraph(false);
  DoOnSelection(true);
  DoSelect();
}

// When the inherited method reports no start, the caret's position stands in for it, provided that
// the caret is on a valid stop.
void TRVEditRVData::GetSelStart(Integer& DINo, Integer& DIOffs) {
  RUrozEzadRVData::GetSelStart(DINo, DIOffs);
  if (DINo < 0 && CaretDrawItemNo >= 0 && CaretOffs >= 0 && CaretOffs < CharEnds->Count()) {
    DINo = CharEnds->Items(CaretOffs)->DrawItemNo;
    DIOffs = CharEnds->Items(CaretOffs)->Offset;
  }
}

// ---------------------------------------------------------------------------------------------
// The caret tests

bool TRVEditRVData::IsCaretOnLastLine() {
  // CharEnds holds the stops of the caret's line, so it is enough to compare the draw item of its
  // last stop with the document's last one.
  return CharEnds->Count() > 0 && CharEnds->Items(CharEnds->Count() - 1)->DrawItemNo == DrawItems.Count() - 1;
}

// Turns a stop's offset in its draw item into an offset in the item. A wrapped text has one draw
// item per piece: if a piece starts at Offs 11, its stop 3 is item offset 11 + 3 - 1 = 13.
// Non-text items (negative style) need no shift. Index is not checked, so the caller must pass a
// valid one.
Integer TRVEditRVData::CharEndToItemOffset(Integer Index) {
  const TRVCharPos* stop = CharEnds->Items(Index);
  const TRVDrawLineInfo* d = DrawItems[stop->DrawItemNo];
  return GetItemStyle(d->ItemNo) < 0 ? stop->Offset : d->Offs + stop->Offset - 1;
}

bool TRVEditRVData::CaretAtStartOfParaOrLine(bool ParaStart, bool AllowEmptyWide) {
  if (!IsValidDrawItemNo(CaretDrawItemNo) || CharEnds->Count() == 0) return false;
  // Works on a copy, so that the test does not move the caret.
  Integer offs = CaretOffs;
  // The second stop of an empty text item shown with a width still counts as the line's start.
  if (AllowEmptyWide && CaretOffs == 1 && CharEnds->Count() == 2 &&
      CharEnds->Items(0)->DrawItemNo == CharEnds->Items(1)->DrawItemNo &&
      IsWideEmptyTextItem(DrawItems[CharEnds->Items(0)->DrawItemNo]->ItemNo))
    offs = 0;
  if (offs != 0) return false;
  const Integer firstItemNo = DrawItems[CharEnds->Items(0)->DrawItemNo]->ItemNo;
  // A line that begins in the middle of a wrapped text item is only a continuation, not a start.
  if (CharEndToItemOffset(0) > GetOffsBeforeItem(firstItemNo)) return false;
  Integer itemNo = DrawItems[CaretDrawItemNo]->ItemNo;
  // Text after a list marker is not itself from a new line; the marker before it carries the
  // paragraph start, so that item is the one to ask.
  if (!IsFromNewLine(itemNo) && itemNo > 0 && GetItemStyle(itemNo - 1) == -11) --itemNo;
  return ParaStart ? IsDisplayedParaStart(itemNo) : IsDisplayedFromNewLine(itemNo);
}

// Besides testing, this sets CaretDrawItemNo to the draw item of the caret's stop, and the change
// remains even when the result is false. The tests below depend on it.
bool TRVEditRVData::CaretAtEndOfParaOrLine(bool ParaStart) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return false;
  CaretDrawItemNo = CharEnds->Items(CaretOffs)->DrawItemNo;
  if (!IsCaretAtLineEnd()) return false;
  const Integer itemNo = DrawItems[CaretDrawItemNo]->ItemNo;
  // At a soft wrap the line ends but the text item goes on below, so this is not the end of a line
  // or paragraph.
  if (CharEndToItemOffset(CaretOffs) < GetOffsAfterItem(itemNo)) return false;
  // The last draw item has no successor to look at, and its end always counts.
  if (CaretDrawItemNo == DrawItems.Count() - 1) return true;
  const Integer next = DrawItems[CaretDrawItemNo + 1]->ItemNo;
  return ParaStart ? IsDisplayedParaStart(next) : IsDisplayedFromNewLine(next);
}

// ---------------------------------------------------------------------------------------------
// The remembered x of vertical moves

Integer TRVEditRVData::GetUpDownMovingX() {
  // The x is kept once, in the root document and in the root's coordinates, so that it survives
  // moves between nested documents. MaxInt means that none is remembered and is returned
  // unconverted. With a stored 250 and an origin 100 from the left, a nested document gets 150.
  auto* root = dynamic_cast<TRVEditRVData*>(GetAbsoluteRootData());
  if (!root) root = this;
  Integer x = root->FUpDownMovingX;
  if (x == MaxInt || root == this) return x;
  Integer left = 0, top = 0;
  GetOriginEx(left, top);
  return x - left;
}

// The reverse of GetUpDownMovingX: 150 in a document whose origin is at 100 is stored as 250.
// Passing MaxInt forgets the x, and the next vertical move then starts from the caret's own x.
void TRVEditRVData::SetUpDownMovingX(Integer X) {
  auto* root = dynamic_cast<TRVEditRVData*>(GetAbsoluteRootData());
  if (!root) root = this;
  if (X != MaxInt && root != this) {
    // A rotated sub-document has no x that the root's coordinates could keep.
    if (IsRotationUsed()) {
      X = MaxInt;
    } else {
      Integer left = 0, top = 0;
      GetOriginEx(left, top);
      X += left;
    }
  }
  root->FUpDownMovingX = X;
}

// ---------------------------------------------------------------------------------------------
// Home and End

bool TRVEditRVData::OnHomePress(bool Shift, bool Ctrl) {
  // Returns true only with Ctrl. Plain Home stays within the current stops and needs no
  // OnChangeCaretLine.
  if (CharEnds->Count() == 0 || DrawItems.Count() == 0) return false;
  bool result = false;
  if (Ctrl) {
    CaretDrawItemNo = 0;
    OnChangeCaretLine(GetOffsBeforeDrawItem(0) - 2);
    CaretOffs = 0;
    result = true;
  } else {
    CaretOffs = 0;
    CaretDrawItemNo = CharEnds->Items(0)->DrawItemNo;
  }
  if (Shift) UpdateSelectionEnd();
  ChangeCaret(false, true, false, false);
  return result;
}

// The mirror of OnHomePress. PageMove also calls both with Ctrl set when it finds no line to go
// to.
bool TRVEditRVData::OnEndPress(bool Shift, bool Ctrl) {
  if (CharEnds->Count() == 0 || DrawItems.Count() == 0) return false;
  bool result = false;
  if (Ctrl) {
    CaretDrawItemNo = DrawItems.Count() - 1;
    OnChangeCaretLine(GetOffsAfterDrawItem(CaretDrawItemNo) - 2);
    // Has to follow OnChangeCaretLine, because the count wanted is that of the new line's stops.
    CaretOffs = CharEnds->Count() - 1;
    result = true;
  } else {
    CaretOffs = CharEnds->Count() - 1;
    CaretDrawItemNo = CharEnds->Items(CaretOffs)->DrawItemNo;
  }
  if (Shift) UpdateSelectionEnd();
  ChangeCaret(false, true, false, false);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Left and Right

bool TRVEditRVData::PassShiftKeyToNestedSelection(Word Key, bool Shift) {
  // While an item holds a partial selection of its own, Shift with an arrow belongs to that item.
  // Only Shift is passed on, so Ctrl is lost. On true the caller must leave its own caret alone.
  if (!Shift || !PointerState().PartialSelectedItem) return false;
  PointerState().PartialSelectedItem->KeyDown(Key, TShiftState{ssShift});
  return true;
}

// Applies only in paragraph selection mode and once the selection spans several paragraphs. The
// two moves update the selection and refresh the caret themselves, so callers return at once on
// true.
bool TRVEditRVData::ExtendSelectionByParagraph(bool Forward, bool Shift) {
  TRVStyle* style = GetRVStyle();
  if (!Shift || !style || style->SelectionMode() != rvsmParagraph || !IsMultiParagraphSelection()) return false;
  if (Forward)
    MoveCaretToTheEndOfTheNextParagraph(Shift);
  else
    MoveCaretToTheBeginningOfThePrevParagraph(Shift);
  return true;
}

// Returns true when the caret cannot go further left in this document. Ctrl searches for a word
// start inside the text item; at the item's first offset it falls through to the plain step.
bool TRVEditRVData::OnLeftPress(bool Shift, bool Ctrl) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return false;
  if (PassShiftKeyToNestedSelection(VK_LEFT, Shift) || ExtendSelectionByParagraph(false, Shift)) return false;
  bool result = false;
  const TRVCharPos* stop = CharEnds->Items(CaretOffs);
  const Integer itemNo = DrawItems[stop->DrawItemNo]->ItemNo;
  const Integer c = CharEndToItemOffset(CaretOffs);
  if (Ctrl && GetItemStyle(itemNo) >= 0 && c - 1 > 0) {
    // A word to the left: the boundary right before the caret is always passed.
    const TRVUnicodeString& s = GetItem(itemNo)->ItemText;
    auto ch = [&](Integer k) { return s[static_cast<size_t>(k - 1)]; };
    Integer i = 1;
    for (Integer k = c - 2; k >= 1; --k) {
      const bool d1 = IsDelimiterW(ch(k)), d2 = IsDelimiterW(ch(k + 1));
      // Stops where a word follows a delimiter, or where a delimiter other than a space follows a
      // word; spaces after a word are passed together with it. In "one two", with the space a
      // delimiter, offset 8 gives i = 3 and lands on 5, before the t; the next press gives i = 4
      // and lands on 1.
      if ((d1 && !d2) || (!d1 && !IsSpace(ch(k + 1)) && d2)) break;
      ++i;
    }
    // The step fits into the stops before the caret on this line. Otherwise the word began on an
    // earlier line and the target is found by its item offset, which is at least 1 because i never
    // exceeds c - 1.
    if (i <= CaretOffs) {
      CaretOffs -= i;
    } else {
      MoveCaretToItemOffset(itemNo, c - i, false);
    }
  } else if (CaretOffs == 0) {
    if (CaretDrawItemNo <= 0) {
      result = true;
    } else {
      --CaretDrawItemNo;
      // A marker at the very start has nothing before it, so this counts as the document's start,
      // and the move below brings the caret back to the text after the marker.
      if (CaretDrawItemNo == 0 && IsListMarkerDrawItem(0)) result = true;
      MoveCaretToDrawItem(CaretDrawItemNo, GetOffsAfterDrawItem(CaretDrawItemNo), false);
    }
  } else {
    // A plain Left first offers the caret to the item at this stop, from its right side. If the
    // item takes it, CaretOffs stays; with Shift or Ctrl the item is passed over.
    if (Shift || Ctrl || !EnterItem(GetItem(itemNo), rvedRight, 0)) --CaretOffs;
  }
  if (Shift) UpdateSelectionEnd();
  ChangeCaret(false, true, false, false);
  return result;
}

// Returns true at the document's end. Ctrl differs from OnLeftPress in that it takes one step
// first and then searches from the new place.
bool TRVEditRVData::OnRightPress(bool Shift, bool Ctrl) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return false;
  if (PassShiftKeyToNestedSelection(VK_RIGHT, Shift) || ExtendSelectionByParagraph(true, Shift)) return false;
  bool result = false;
  // From the last stop of a line to the start of the next draw item.
  auto toNextDrawItem = [&] {
    // Counts from the line's last stop, since CaretDrawItemNo may still name an earlier draw item.
    CaretDrawItemNo = CharEnds->Items(CharEnds->Count() - 1)->DrawItemNo + 1;
    MoveCaretToDrawItem(CaretDrawItemNo, GetOffsBeforeDrawItem(CaretDrawItemNo), true);
  };
  const bool lastDrawItem = CharEnds->Items(CharEnds->Count() - 1)->DrawItemNo >= DrawItems.Count() - 1;
  if (!Ctrl) {
    if (!IsCaretAtLineEnd()) {
      // The item to enter is the one that owns the stop to the right, not the one at the caret.
      const Integer nextItemNo = DrawItems[CharEnds->Items(CaretOffs + 1)->DrawItemNo]->ItemNo;
      if (Shift || !EnterItem(GetItem(nextItemNo), rvedLeft, 0)) ++CaretOffs;
    } else if (lastDrawItem) {
      result = true;
    } else {
      toNextDrawItem();
    }
  } else {
    if (IsCaretAtLineEnd()) {
      // At the very end nothing happens, not even the caret's refresh.
      if (lastDrawItem) return true;
      toNextDrawItem();
    } else {
      ++CaretOffs;
    }
    // A word to the right, from the caret's offset in its item.
    const Integer itemNo = DrawItems[CharEnds->Items(CaretOffs)->DrawItemNo]->ItemNo;
    const Integer o = CharEndToItemOffset(CaretOffs);
    // The search compares the characters on both sides of the caret, so it needs one before it; at
    // offset 1 the caret has just reached the item's start and stays there.
    if (GetItemStyle(itemNo) >= 0 && o > 1) {
      const TRVUnicodeString& s = GetItem(itemNo)->ItemText;
      auto ch = [&](Integer k) { return s[static_cast<size_t>(k - 1)]; };
      const Integer len = static_cast<Integer>(s.size());
      Integer i = 0;
      for (Integer k = o; k <= len; ++k) {
        const Char a = ch(k - 1), b = ch(k);
        const bool da = IsDelimiterW(a), db = IsDelimiterW(b);
        // In "one two" the first step from offset 1 gives o = 2. The pairs up to "e" and the space
        // pass, the pair of space and "t" stops the loop with i = 3, and the caret lands on 5.
        // With no further word the loop runs to the offset after the last character.
        if ((IsSpace(a) && !IsSpace(b)) || (da && !db) || (!da && !IsSpace(b) && db)) break;
        ++i;
      }
      // A target beyond this line's stops lies on a later line of the wrapped text and is reached
      // by its item offset.
      if (CaretOffs + i < CharEnds->Count())
        CaretOffs += i;
      else
        MoveCaretToItemOffset(itemNo, o + i, true);
    }
  }
  if (Shift) UpdateSelectionEnd();
  ChangeCaret(false, true, false, false);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Paragraph jumps

void TRVEditRVData::ParagraphJumpUp(bool Shift) {
  // CaretOffs must be valid here, which VerticalMove checks. Neither paragraph jump refreshes the
  // caret; the caller does.
  Integer d = CharEnds->Items(CaretOffs)->DrawItemNo;
  // From the start of a line the search begins one draw item earlier, or a second press would find
  // the same paragraph start again. A marker there belongs to the caret's own paragraph and is
  // stepped over as well.
  if (IsCaretAtLineStart()) {
    --d;
    if (IsListMarkerDrawItem(d)) --d;
  }
  d = std::max(d, 0);
  while (d > 0 && !IsDrawItemParaStart(d)) --d;
  // The paragraph may start with a marker; the caret goes to the draw item after it.
  if (IsListMarkerDrawItem(d) && IsValidDrawItemNo(d + 1)) ++d;
  CaretDrawItemNo = d;
  OnChangeCaretLine(GetOffsBeforeDrawItem(d) - 2);
  if (Shift) UpdateSelectionEnd();
}

// Begins one draw item past the caret, so the current paragraph's start is never found. When no
// paragraph follows, the caret goes to the end of the document.
void TRVEditRVData::ParagraphJumpDown(bool Shift) {
  Integer d = CharEnds->Items(CaretOffs)->DrawItemNo + 1;
  while (d < DrawItems.Count() && !IsDrawItemParaStart(d)) ++d;
  if (d < DrawItems.Count()) {
    MoveCaretToDrawItem(d, GetOffsBeforeDrawItem(d), true);
  } else {
    CaretDrawItemNo = DrawItems.Count() - 1;
    OnChangeCaretLine(GetOffsAfterDrawItem(CaretDrawItemNo) - 2);
  }
  if (Shift) UpdateSelectionEnd();
}

// Goes back to the start of its own paragraph, steps into the one before and goes back to that
// start. With paragraphs starting at draw items 0, 4 and 9, a caret in 6 goes by 4 and 3 to 0. In
// the first paragraph it ends at that paragraph's start.
void TRVEditRVData::MoveCaretToTheBeginningOfThePrevParagraph(bool Select) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return;
  Integer d = CharEnds->Items(CaretOffs)->DrawItemNo;
  while (d > 0 && !IsDrawItemParaStart(d)) --d;
  if (d > 0) --d;
  while (d > 0 && !IsDrawItemParaStart(d)) --d;
  MoveCaretToDrawItem(d, GetOffsBeforeDrawItem(d), true);
  if (Select) UpdateSelectionEnd();
  ChangeCaret(false, true, false, false);
}

// With the same starts at 0, 4 and 9, a caret in 2 goes to 3, steps to 4 and ends after 8. In the
// last paragraph it goes to the end of the document.
void TRVEditRVData::MoveCaretToTheEndOfTheNextParagraph(bool Select) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return;
  const Integer last = DrawItems.Count() - 1;
  Integer d = CharEnds->Items(CaretOffs)->DrawItemNo;
  while (d < last && !IsDrawItemParaStart(d + 1)) ++d;
  if (d < last) ++d;
  while (d < last && !IsDrawItemParaStart(d + 1)) ++d;
  CaretDrawItemNo = d;
  OnChangeCaretLine(GetOffsAfterDrawItem(d) - 2);
  if (Select) UpdateSelectionEnd();
  ChangeCaret(false, true, false, false);
}

// ---------------------------------------------------------------------------------------------
// Up and Down

bool TRVEditRVData::VerticalMove(bool Down, bool Shift, bool Ctrl) {
  // Returns true only when the move began at the document's edge in the key's direction, whatever
  // was done there.
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return false;
  if (PassShiftKeyToNestedSelection(Down ? VK_DOWN : VK_UP, Shift)) return false;
  const TRVCharPos* stop = CharEnds->Items(CaretOffs);
  // The remembered x keeps the column across short lines: a move that began at x 300 still probes
  // at 300 after a line that ends at 80. Ctrl goes by paragraphs and neither reads nor stores it.
  Integer x = Ctrl ? stop->X : GetUpDownMovingX();
  if (x == MaxInt) {
    x = stop->X;
    SetUpDownMovingX(x);
  }
  auto scrollToEnd = [&] {
    // With reversed line order the last line is at the top, so Down scrolls to 0 and Up to the
    // document's height.
    const bool toBottom = Down != IsLineOrderReversed();
    ScrollTo(toBottom ? DocumentHeight : 0, true);
  };
  // At the document's edge: the caret goes to the line's end in the key's direction with Shift,
  // jumps a paragraph with Ctrl, else the view scrolls to the document's end and the caret stays.
  auto atEdge = [&] {
    const Integer edgeStop = Down ? CharEnds->Count() - 1 : 0;
    // A caret already on that stop has nothing left to select on the line, so the key goes on to
    // the Ctrl jump or the scroll.
    if (Shift && CaretOffs != edgeStop) {
      CaretOffs = edgeStop;
      UpdateSelectionEnd();
      ChangeCaret(false, true, false, false);
    } else if (Ctrl) {
      Down ? ParagraphJumpDown(Shift) : ParagraphJumpUp(Shift);
      ChangeCaret(false, true, false, false);
    } else {
      scrollToEnd();
    }
    return true;
  };
  const bool edge = Down ? IsCaretOnLastLine() : CharEnds->Items(0)->DrawItemNo == 0;
  if (edge) return atEdge();
  if (ExtendSelectionByParagraph(Down, Shift)) return false;
  if (Ctrl) {
    Down ? ParagraphJumpDown(Shift) : ParagraphJumpUp(Shift);
    ChangeCaret(false, true, false, false);
    return false;
  }
  // The probe: a point just inside the top of the line above, or of the line below.
  Integer y;
  if (Down) {
    Integer first, last;
    GetDrawItemsOfLine(CharEnds->Items(CharEnds->Count() - 1)->DrawItemNo, first, last);
    const Integer n = last + 1;
    const TRVDrawLineInfo* d = DrawItems[n];
    // The space above the line is included in the probe. Top 100, extra space 4 and height 20 give
    // y = 97; a height of 1 or 0 adds nothing and gives 96.
    y = GetTransformedDItemTop(n) - d->GetExtraSpaceAbove() + std::min(std::max(d->Height - 1, 0), 1);
  } else {
    Integer p = CharEnds->Items(0)->DrawItemNo - 1;
    // A marker right before the first stop is on the caret's own line, so the line above ends one
    // draw item earlier. If the marker is draw item 0 there is no line above.
    if (IsListMarkerDrawItem(p)) {
      if (p == 0) return atEdge();
      --p;
    }
    y = GetTransformedDItemTop(p) + std::min(std::max(DrawItems[p]->Height - 1, 0), 1);
  }
  Integer no = -1, offs = 0;
  FindDrawItemForSel(x, y, no, offs, false, true, true, false);
  if (!IsValidDrawItemNo(no)) return false;
  const TRVDrawLineInfo* found = DrawItems[no];
  // The item found may lie beside x rather than under it. Only an item really under x is offered
  // the caret, with x made relative to its left side; otherwise the caret is placed at the offset
  // found.
  const bool inside = x >= found->Left && x <= found->Left + found->Width;
  if (!(inside && !Shift && !Ctrl && EnterItem(GetItem(found->ItemNo), Down ? rvedTop : rvedBottom, x - found->Left))) {
    CaretDrawItemNo = no;
    OnChangeCaretLine(offs - 2);
    if (Shift) UpdateSelectionEnd();
  }
  ChangeCaret(false, true, false, false);
  return false;
}

bool TRVEditRVData::OnUpPress(bool Shift, bool Ctrl) { return VerticalMove(false, Shift, Ctrl); }

bool TRVEditRVData::OnDownPress(bool Shift, bool Ctrl) { return VerticalMove(true, Shift, Ctrl); }

// ---------------------------------------------------------------------------------------------
// Page Up and Page Down

bool TRVEditRVData::PageMove(bool Down, bool Shift) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return false;
  Integer x = GetUpDownMovingX();
  if (x == MaxInt) {
    x = CharEnds->Items(CaretOffs)->X;
    SetUpDownMovingX(x);
  }
  const bool reversed = IsLineOrderReversed();
  // A negative height lets the same formulas for y and step serve reversed lines, where moving
  // down means a smaller y.
  const Integer h = reversed ? -GetHeight() : GetHeight();
  // The probe steps by half a view, and by a pixel at least: a view under two pixels high would
  // otherwise never move it.
  Integer step = h / 2;
  if (step == 0) step = h < 0 ? -1 : 1;
  Integer caretFirst, caretLast;
  GetDrawItemsOfLine(CaretDrawItemNo, caretFirst, caretLast);
  // The first probe is three quarters of a view from the scroll position, which leaves some
  // overlap. With h = 400 and an offset of 1000, Down starts at 1300 and Up at 700, then each goes
  // on in steps of 200.
  Integer y = Down ? GetVOffs() + h * 3 / 4 : GetVOffs() - h * 3 / 4;
  Integer no = -1, offs = 0;
  bool found = false;
  auto inside = [&] {
    if (Down) return reversed ? y > 0 : y < DocumentHeight;
    return reversed ? y < DocumentHeight : y > 0;
  };
  while (inside()) {
    FindDrawItemForSel(x, y, no, offs, false, true, true, false);
    // Only a hit beyond the caret's whole line counts, so that a page key cannot leave the caret
    // on the line it was on.
    if (IsValidDrawItemNo(no) && (Down ? no > caretLast : no < caretFirst)) {
      found = true;
      break;
    }
    y += Down ? step : -step;
  }
  if (!found) {
    // No line was found before the probe left the document, so the caret goes to its end or start.
    // These calls update the selection and refresh the caret themselves.
    Down ? OnEndPress(Shift, true) : OnHomePress(Shift, true);
    return false;
  }
  CaretDrawItemNo = no;
  OnChangeCaretLine(offs - 2);
  if (Shift) UpdateSelectionEnd();
  // Page Up scrolls to the caret; Page Down puts the caret's line at the top of the view (each
  // the other way round when the lines run upwards).
  const bool scrollToLine = Down != reversed;
  ChangeCaret(false, !scrollToLine, false, false);
  if (scrollToLine) ScrollTo(GetTransformedDItemTop(CaretDrawItemNo), true);
  return false;
}

bool TRVEditRVData::OnPgUpPress(bool Shift) { return PageMove(false, Shift); }

bool TRVEditRVData::OnPgDownPress(bool Shift) { return PageMove(true, Shift); }

// ---------------------------------------------------------------------------------------------
// After formatting and caret placement

void TRVEditRVData::DoAfterFormatAndCaretPositioning(bool UpdateControl) {
  // A page-layout host would hear of it here; none can be attached.
  if (UpdateControl) UpdateView();
}

// ---------------------------------------------------------------------------------------------
// The custom caret

void TRVEditRVData::ActivateCustomCaretTimer() {
  // PaintBuffered draws the custom caret only while FCustomCaretActive is set, so without a
  // positive interval and a window there is no custom caret at all.
  const Integer interval = RootEditProperties()->CustomCaretInterval;
  const HWND wnd = CaretWindow();
  if (FCustomCaretActive || interval <= 0 || !wnd) return;
  SetTimer(wnd, KeysCustomCaretTimerID, static_cast<UINT>(interval));
  FCustomCaretActive = true;
}

// Deactivation must come first, as ActivateCustomCaretTimer does nothing while the caret is
// active. The restart also picks up a changed interval.
void TRVEditRVData::RestartCaretTimer() {
  DeactivateCustomCaretTimer();
  ActivateCustomCaretTimer();
}

// Puts back the pixels saved by DrawCustomCaret. A null FCustomCaretBack means that nothing is
// drawn; the copy is dropped after use, even without a canvas, so it is never put back twice.
void TRVEditRVData::ClearCustomCaret() {
  if (!FCustomCaretBack) return;
  TCanvas* canvas = GetCanvas();
  TRVStyle* style = GetRVStyle();
  if (canvas && style) style->GraphicInterface()->DrawGraphic(canvas, FCustomCaretOldPos.X, FCustomCaretOldPos.Y,
                                                              FCustomCaretBack.get());
  FCustomCaretBack.reset();
}

void TRVEditRVData::DrawCustomCaret() {
  // The old caret has to go first, or the copy taken below would contain it and bring it back
  // later.
  ClearCustomCaret();
  // It blinks: drawn on every second call.
  FCustomCaretVisible = !FCustomCaretVisible;
  // The flag is true on the calls that leave the caret erased: starting from false, the first call
  // only erases and the second draws.
  if (FCustomCaretVisible) return;
  IRVEditorControl* editor = GetEditorControl();
  if (!editor || editor->GetActiveCellEditor() || !FVazeVeda || !FVazeVeda->FocusedEx() || FResizer ||
      PointerState().PartialSelectedItem || !editor->IsAssignedDrawCustomCaret())
    return;
  if (auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData()); root && root->GetDragDropCaretInfo())
    return;
  try {
    // The handler and the alignment adjust a copy, so FCustomCaretRect keeps its value for the
    // next blink.
    TRect r = FCustomCaretRect;
    editor->DoMeasureCustomCaret(r);
    AlignCaretRect(r);
    TCanvas* canvas = GetCanvas();
    TRVStyle* style = GetRVStyle();
    if (!canvas || !style || r.Width() <= 0 || r.Height() <= 0) return;
    auto back = std::make_unique<TBitmap>();
    back->SetSize(r.Width(), r.Height());
    style->GraphicInterface()->CopyRect(back->Canvas(), TRect(0, 0, r.Width(), r.Height()), canvas, r);
    // The copy and its position are stored before the handler draws, so that the next
    // ClearCustomCaret can remove even a half-drawn caret.
    FCustomCaretBack = std::move(back);
    FCustomCaretOldPos = TPoint(r.Left, r.Top);
    editor->DoDrawCustomCaret(canvas, r);
  } catch (...) {
    // A failing handler leaves the caret undrawn; the editor goes on.
  }
}

// The saved pixels belong to the old picture, so they are used up before the repaint; put back
// later, they would cover new content. The caret is drawn last to lie on top, and each paint also
// advances its blink.
void TRVEditRVData::PaintBuffered() {
  ClearCustomCaret();
  RUrozEzadRVData::PaintBuffered();
  if (FCustomCaretActive) DrawCustomCaret();
}
