// Selection modes of a mouse drag: the moving end of the selection follows the mouse character
// by character, or snaps to whole words, lines or paragraphs. The selecting info remembers the
// anchor's word and the word under the end while a word- or paragraph-mode drag goes on.
#include "CRVFData.h"
#include "RVItem.h"
#include "RVStyle.h"

// ---------------------------------------------------------------------------------------------
// The selecting info

void TRVSelectingInfo::InitE(TRVSelectingState ASWordState) {
  // The end begins as a copy of the anchor, so AreWordsEqual holds right after this call. The
  // anchor's fields must therefore be filled in first.
  DrawItemEOffs = DrawItemSOffs;
  DrawItemENo = DrawItemSNo;
  DrawItemEWordOffs1 = DrawItemSWordOffs1;
  DrawItemEWordOffs2 = DrawItemSWordOffs2;
  // Paragraph mode marks both ends. Otherwise the argument describes the anchor alone, and the end
  // starts out as standing in a word.
  if (ASWordState == rvsesParaMode) {
    SWordState = rvsesParaMode;
    EWordState = rvsesParaMode;
  } else {
    SWordState = ASWordState;
    EWordState = rvsesInWord;
  }
}

// Both edges belong to the word. With bounds 3 and 7, offsets 3 and 7 are in it, 2 is above and 8
// is below.
bool TRVSelectingInfo::IsInSWord(Integer No, Integer Offs) const {
  return No == DrawItemSNo && DrawItemSWordOffs1 <= Offs && Offs <= DrawItemSWordOffs2;
}

bool TRVSelectingInfo::IsBelowSWord(Integer No, Integer Offs) const {
  return No > DrawItemSNo || (No == DrawItemSNo && Offs > DrawItemSWordOffs2);
}

bool TRVSelectingInfo::IsAboveSWord(Integer No, Integer Offs) const {
  return No < DrawItemSNo || (No == DrawItemSNo && Offs < DrawItemSWordOffs1);
}

bool TRVSelectingInfo::AreWordsEqual() const {
  return DrawItemENo == DrawItemSNo && DrawItemEWordOffs1 == DrawItemSWordOffs1 &&
         DrawItemEWordOffs2 == DrawItemSWordOffs2;
}

bool TRVSelectingInfo::IsEWord(Integer No, Integer WordOffs1, Integer WordOffs2) const {
  return No == DrawItemENo && WordOffs1 == DrawItemEWordOffs1 && WordOffs2 == DrawItemEWordOffs2;
}

// DrawItemEOffs is the offset seen last in the end's word, so this detects a turn back towards the
// anchor: below the anchor, 9 followed by 7 gives true and 9 followed by 10 gives false. No is not
// compared with DrawItemENo, so the caller has to check IsEWord first.
bool TRVSelectingInfo::IsEFreeStateNeeded(Integer No, Integer Offs) const {
  return (IsAboveSWord(No, Offs) && Offs > DrawItemEOffs) || (IsBelowSWord(No, Offs) && Offs < DrawItemEOffs);
}

// ---------------------------------------------------------------------------------------------
// Words of draw items

bool TCustomRVFormattedData::IsInsideWord(Integer DrawItemNo, Integer Offs) {
  // Items with a negative style are not text and have no words.
  if (!IsValidDrawItemNo(DrawItemNo) || GetItem(DrawItems[DrawItemNo]->ItemNo)->StyleNo < 0) return false;
  // An offset at either edge of the draw item has a character on one side only, so it is never
  // inside a word.
  if (Offs <= GetOffsBeforeDrawItem(DrawItemNo) || Offs >= GetOffsAfterDrawItem(DrawItemNo)) return false;
  const TRVUnicodeString s = DrawItems.GetString(DrawItemNo, Items());
  // Offset Offs stands between characters Offs - 1 and Offs, counted from 1. In "ab cd" offset 2
  // is inside a word, while offset 3, between "b" and the space, is not.
  return !IsDelimiterAtW(s, Offs - 1) && !IsDelimiterAtW(s, Offs);
}

// Walks outwards from Offs to the nearest delimiters or the ends of the text. In "ab cde f" offset
// 5 gives 4 and 7, the offsets before "c" and after "e". Character Offs - 1 is taken as part of
// the word untested, so the result means a word only where IsInsideWord is true.
void TCustomRVFormattedData::GetWordBounds(Integer DrawItemNo, Integer Offs, Integer& WordStart, Integer& WordEnd) {
  const TRVUnicodeString s = IsValidDrawItemNo(DrawItemNo) ? DrawItems.GetString(DrawItemNo, Items())
                                                            : TRVUnicodeString();
  const Integer len = static_cast<Integer>(s.size());
  WordStart = Offs - 1;
  while (WordStart - 1 >= 1 && WordStart - 1 <= len && !IsDelimiterAtW(s, WordStart - 1)) --WordStart;
  WordEnd = Offs;
  while (WordEnd >= 1 && WordEnd <= len && !IsDelimiterAtW(s, WordEnd)) ++WordEnd;
}

// ---------------------------------------------------------------------------------------------
// Lines and paragraphs of draw items

namespace {

// Draw item 0 counts as a start whatever its flag says.
bool StartsLine(TCustomRVFormattedData& D, Integer No) { return No == 0 || D.DrawItems[No]->FromNewLine; }
bool StartsPara(TCustomRVFormattedData& D, Integer No) { return No == 0 || D.IsDrawItemParaStart(No); }

// Moves a position to the start or end of its line (or paragraph).
template <typename Starts>
void ToStart(TCustomRVFormattedData& D, Integer& No, Integer& Offs, Starts starts) {
  while (No > 0 && !starts(D, No)) --No;
  Offs = D.GetOffsBeforeDrawItem(No);
}

template <typename Starts>
void ToEnd(TCustomRVFormattedData& D, Integer& No, Integer& Offs, Starts starts) {
  while (No + 1 < D.DrawItems.Count() && !starts(D, No + 1)) ++No;
  Offs = D.GetOffsAfterDrawItem(No);
}

// The first bound of the selection goes to the start of its line (paragraph), the second to the end.
template <typename Starts>
void WidenSelection(TCustomRVFormattedData& D, Starts starts) {
  // In a backward selection the first bound is the later one, so the two moves swap. The direction
  // of the selection survives the widening.
  if (D.IsSelectionForward()) {
    ToStart(D, D.FSelStartNo, D.FSelStartOffs, starts);
    ToEnd(D, D.FSelEndNo, D.FSelEndOffs, starts);
  } else {
    ToEnd(D, D.FSelStartNo, D.FSelStartOffs, starts);
    ToStart(D, D.FSelEndNo, D.FSelEndOffs, starts);
  }
}

// A snapshot of the raw bounds, taken before a change so that the extending methods can report
// whether anything moved.
struct TSelBounds {
  Integer StartNo, StartOffs, EndNo, EndOffs;
  explicit TSelBounds(const TCustomRVFormattedData& D)
      : StartNo(D.FSelStartNo), StartOffs(D.FSelStartOffs), EndNo(D.FSelEndNo), EndOffs(D.FSelEndOffs) {}
  bool operator==(const TSelBounds&) const = default;
};

}  // namespace

bool TCustomRVFormattedData::IsSelectionForward() {
  // An empty selection counts as forward, so widening a caret runs from the start of its line to
  // the end.
  return FSelStartNo < FSelEndNo || (FSelStartNo == FSelEndNo && FSelEndOffs >= FSelStartOffs);
}

void TCustomRVFormattedData::ExpandSelectionToLines(bool CollapseToStart) {
  if (!IsValidDrawItemNo(FSelStartNo)) return;
  if (CollapseToStart) {
    FSelEndNo = FSelStartNo;
    FSelEndOffs = FSelStartOffs;
  }
  // Checked after the collapse, since a collapse replaces an invalid end with the valid start.
  if (!IsValidDrawItemNo(FSelEndNo)) return;
  WidenSelection(*this, StartsLine);
}

bool TCustomRVFormattedData::ExpandSelectionToParagraph(bool OnlyIfMultiple) {
  if (!IsValidDrawItemNo(FSelStartNo) || !IsValidDrawItemNo(FSelEndNo)) return false;
  // A bare caret is not widened to its paragraph.
  if (FSelStartNo == FSelEndNo && FSelStartOffs == FSelEndOffs) return false;
  if (OnlyIfMultiple && !IsMultiParagraphSelection()) return false;
  WidenSelection(*this, StartsPara);
  // True means that the widening was applied, even if the bounds already stood at the paragraph
  // edges.
  return true;
}

// ---------------------------------------------------------------------------------------------
// Extending the selection to a point

bool TCustomRVFormattedData::ExtendLineSelectionTo(Integer X, Integer Y) {
  const TSelBounds old(*this);
  Integer no, offs;
  FindDrawItemForSel(X, Y, no, offs, false, false, false, false);
  if (no < 0) return false;
  FSelEndNo = no;
  FSelEndOffs = offs;
  // The start is widened again along with the new end. When the drag crosses the anchor's line,
  // the start moves to the other side of that line, which thus stays selected in both directions.
  ExpandSelectionToLines(false);
  TRVStyle* style = GetRVStyle();
  // Paragraph mode keeps whole lines until the selection reaches a second paragraph.
  if (style && style->SelectionMode() == rvsmParagraph) ExpandSelectionToParagraph(true);
  return !(TSelBounds(*this) == old);
}

bool TCustomRVFormattedData::ExtendSelectionTo(Integer X, Integer Y) {
  const TSelBounds old(*this);
  Integer no, offs;
  FindDrawItemForSel(X, Y, no, offs, false, false, false, false);
  if (no < 0) return false;
  TRVSelectingInfo* info = PointerState().SelectingInfo.get();
  if (info && info->SWordState == rvsesParaMode) {
    info->DrawItemENo = no;
    info->DrawItemEOffs = offs;
    // The widening below moves the start, so each step begins again from the exact anchor. Without
    // this the selection could not shrink back when the mouse returns to the anchor's paragraph.
    FSelStartNo = info->DrawItemSNo;
    FSelStartOffs = info->DrawItemSOffs;
    FSelEndNo = no;
    FSelEndOffs = offs;
    ExpandSelectionToParagraph(true);
    return !(TSelBounds(*this) == old);
  }
  if (info) {
    // The anchor's word: leaving it snaps the start to its far side; coming back into it puts
    // the start back at the exact anchor and frees the end.
    bool snap = true;
    switch (info->SWordState) {
      case rvsesInWord:
        if (info->IsAboveSWord(no, offs)) {
          info->SWordState = rvsesOutsideWord;
          // With the anchor at 5 in a word from 3 to 7, a drag upwards puts the start at 7 and a
          // drag downwards at 3, so the whole word is covered. Only the offset changes, as the
          // word lies within one draw item.
          FSelStartOffs = info->DrawItemSWordOffs2;
        } else if (info->IsBelowSWord(no, offs)) {
          info->SWordState = rvsesOutsideWord;
          FSelStartOffs = info->DrawItemSWordOffs1;
        } else {
          snap = false;
        }
        break;
      case rvsesOutsideWord:
        if (info->IsInSWord(no, offs)) {
          FSelStartOffs = info->DrawItemSOffs;
          // Free mode has no case in this switch, so from here on the start stays at the exact
          // anchor.
          info->SWordState = rvsesFreeMode;
          snap = false;
        }
        break;
      default:
        break;
    }
    // The word under the end: the end snaps to its far side, unless the mouse went back
    // towards the anchor inside it.
    if (snap) {
      if (IsInsideWord(no, offs)) {
        Integer w1, w2;
        GetWordBounds(no, offs, w1, w2);
        // Still in the word met last time, so the direction of the movement decides. For a word
        // from 10 to 15 below the anchor, entering at 11 puts the end at 15, moving on to 13 keeps
        // it there, and going back to 12 frees it at 12.
        if (info->IsEWord(no, w1, w2)) {
          if (info->EWordState == rvsesInWord) {
            if (info->IsEFreeStateNeeded(no, offs)) {
              info->EWordState = rvsesFreeMode;
              snap = false;
            } else {
              // Keeps the latest offset, so that a later turn back is measured from here and not
              // from where the word was entered.
              info->DrawItemEOffs = offs;
            }
          } else if (info->EWordState == rvsesFreeMode) {
            snap = false;
          }
        } else {
          // A different word starts snapping again, even if the end was free in the previous one.
          info->EWordState = rvsesInWord;
          info->DrawItemENo = no;
          info->DrawItemEWordOffs1 = w1;
          info->DrawItemEWordOffs2 = w2;
          info->DrawItemEOffs = offs;
        }
        if (snap) {
          // Inside the anchor's own word neither test holds, and the end stays at the mouse.
          if (info->IsAboveSWord(no, offs))
            offs = w1;
          else if (info->IsBelowSWord(no, offs))
            offs = w2;
        }
      } else {
        info->EWordState = rvsesInWord;
        // No word has these bounds, so the next word entered counts as new, even if it is the one
        // just left.
        info->DrawItemEWordOffs1 = -1;
        info->DrawItemEWordOffs2 = -1;
      }
    }
  }
  FSelEndNo = no;
  FSelEndOffs = offs;
  return !(TSelBounds(*this) == old);
}
