// Deleting the selection: the protection rules decide first, then the selection goes as one
// undo step that keeps the paragraph structure valid (an emptied paragraph keeps an empty line,
// two partly deleted paragraphs join), the caret is placed where the selection was and only
// the touched paragraphs are formatted again.
#include <algorithm>

#include "RVDragDrop.h"
#include "RVEditChange.h"
#include "RVERVData.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "Classes.h"
#include "RVStyle.h"

namespace {

bool IsMarker(TCustomRVItemInfo* Item) { return Item && Item->StyleNo == -11; }

// The text style of a text item whose empty text is shown with a width; nullptr otherwise.
TFontInfo* EmptyWidthStyle(TCustomRVData& Data, Integer ItemNo) {
  TCustomRVItemInfo* item = Data.GetItem(ItemNo);
  TRVStyle* style = Data.GetRVStyle();
  if (item->StyleNo < 0 || !style) return nullptr;
  const Integer styleNo = Data.GetActualStyle(item);
  if (styleNo < 0 || styleNo >= style->TextStyles()->Count()) return nullptr;
  TFontInfo* fi = style->TextStyles()->GetItem(styleNo);
  return fi->EmptyWidth() > 0 ? fi : nullptr;
}

// The selection is all the text of one text item whose style shows it with a width when empty.
bool IsEmptyWidthItemSelected(TRVEditRVData& Data, Integer StartNo, Integer StartOffs, Integer EndNo, Integer EndOffs) {
  if (StartNo != EndNo || StartNo < 0) return false;
  TCustomRVItemInfo* item = Data.GetItem(StartNo);
  return item->StyleNo >= 0 && !item->ItemText.empty() && EmptyWidthStyle(Data, StartNo) && StartOffs <= 1 &&
         EndOffs >= Integer(item->ItemText.size()) + 1;
}

// Whether the characters or the object from offset A to B of the item may go.
bool CanDeleteFromItem(TRVEditRVData& Data, Integer ItemNo, Integer A, Integer B) {
  const Integer before = Data.GetOffsBeforeItem(ItemNo), after = Data.GetOffsAfterItem(ItemNo);
  if (A == B || B <= before || A >= after) return true;
  TCustomRVItemInfo* item = Data.GetItem(ItemNo);
  if (item->StyleNo < 0) return !Data.IsProtected(ItemNo, rvprDeleteProtect);
  const bool whole = A <= before && B >= after;
  if (whole && Data.IsProtected(ItemNo, rvprDeleteProtect)) return false;
  if (!whole && Data.IsProtected(ItemNo, rvprModifyProtect)) return false;
  return true;
}

// The deletion would join a paragraph holding a persistent checkpoint to the one before it.
bool JoinsPersistentCheckpoint(TRVEditRVData& Data, Integer StartNo, Integer EndNo) {
  bool passed = false;
  for (Integer i = StartNo + 1; i <= EndNo; ++i) {
    if (Data.IsParaStart(i)) passed = true;
    if (passed && Data.HasPersistentCheckpoint(i)) return true;
  }
  if (!passed) return false;
  for (Integer i = EndNo + 1; i < Data.ItemCount() && !Data.IsParaStart(i); ++i)
    if (Data.HasPersistentCheckpoint(i)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Persistent checkpoints

bool TRVEditRVData::HasPersistentCheckpoint(Integer ItemNo) {
  TRVCPInfo* cp = GetItem(ItemNo)->Checkpoint();
  return cp && cp->Persistent;
}

bool TRVEditRVData::ParaHasPersistentCheckpoint(Integer ItemNo) {
  for (Integer i = ItemNo; i >= 0; --i) {
    if (HasPersistentCheckpoint(i)) return true;
    if (IsParaStart(i)) break;
  }
  for (Integer i = ItemNo + 1; i < ItemCount() && !IsParaStart(i); ++i)
    if (HasPersistentCheckpoint(i)) return true;
  return false;
}

bool TRVEditRVData::MovePersistentCheckpoint(Integer ItemNo, bool NoNext) {
  if (!HasPersistentCheckpoint(ItemNo)) return true;
  if (!NoNext && ItemNo + 1 < ItemCount() && !IsParaStart(ItemNo + 1) && !GetItem(ItemNo + 1)->Checkpoint()) {
    Do_MoveCP(ItemNo, ItemNo + 1);
    return true;
  }
  if (ItemNo > 0 && !IsParaStart(ItemNo) && !GetItem(ItemNo - 1)->Checkpoint()) {
    Do_MoveCP(ItemNo, ItemNo - 1);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Whether the selection may go

bool TRVEditRVData::CanDelete() {
  bool answer = true;
  if (!SelectionExists(false, false)) {
    if (!PointerState().PartialSelectedItem) return true;
    answer = PointerState().PartialSelectedItem->CanDeletePartiallySelected();
  } else if (TCustomRVData* chosen = GetChosenRVData()) {
    auto* edit = dynamic_cast<TRVEditRVData*>(chosen);
    return edit && edit->CanDelete();
  } else {
    Integer startNo, endNo, startOffs, endOffs;
    StoreSelBounds(startNo, endNo, startOffs, endOffs, true);
    if (startNo < 0 || endNo < 0) return true;
    if (IsEmptyWidthItemSelected(*this, startNo, startOffs, endNo, endOffs))
      return !IsProtected(startNo, rvprModifyProtect);
    for (Integer i = startNo + 1; i < endNo; ++i)
      if (IsProtected(i, rvprDeleteProtect)) return false;
    if (startNo == endNo) {
      if (!CanDeleteFromItem(*this, startNo, startOffs, endOffs)) return false;
    } else if (!CanDeleteFromItem(*this, startNo, startOffs, GetOffsAfterItem(startNo)) ||
               !CanDeleteFromItem(*this, endNo, GetOffsBeforeItem(endNo), endOffs)) {
      return false;
    }
    // A protected paragraph goes only whole: from its start, up to its end.
    if (IsItemParaProtected(startNo) && (!IsParaStart(startNo) || startOffs > GetOffsBeforeItem(startNo))) return false;
    if (IsItemParaProtected(endNo) &&
        (endOffs < GetOffsAfterItem(endNo) || (endNo + 1 < ItemCount() && !IsParaStart(endNo + 1))))
      return false;
    if (IsItemParaProtected(startNo) && startNo == endNo && startOffs == endOffs) return false;
    answer = !(IsParaProtected(FCurParaStyleNo, rvpaoReadOnly) || JoinsPersistentCheckpoint(*this, startNo, endNo));
  }
  if (answer)
    if (IRVEditorControl* editor = GetEditorControl()) editor->DoDeleting(answer);
  return answer;
}

// ---------------------------------------------------------------------------------------------
// Reformatting after an edit

bool TRVEditRVData::Reformat_(bool FullFormat, Integer StartDrawItemNo, Integer EndDrawItemNo, Integer ItemsInserted,
                              bool ThisLevelOnly) {
  if (FullFormat && CalculateMinDocWidthPlus(0, nullptr, GetFormatCanvas()) != DocumentWidth) {
    Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false);
    Invalidate();
    return true;
  }
  FormatParas(StartDrawItemNo, EndDrawItemNo, ItemsInserted, ThisLevelOnly);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Deleting the selection

namespace {

// One deletion: the selection bounds, where the caret goes and what the reformat needs.
struct TDeletion : TRVEditChange {
  Integer StartNo, StartOffs, EndNo, EndOffs;
  TRVTag KeepTag{};
  Integer MinW = 0;
  Integer Removed = 0;
  bool EndKept = false;
  bool NextStarts = false;
  Integer CaretItemNo = 0, CaretItemOffs = 0;

  // There is no next item, or it does not continue the item's paragraph.
  bool NextDoesNotContinue(Integer ItemNo) const {
    return ItemNo + 1 >= Data.ItemCount() || !At(ItemNo + 1)->SameAsPrev();
  }

  void EditedText(const TRVUnicodeString& OldText, Integer ItemNo) { Data.ApplyItemTextEditEventNoUndo(OldText, ItemNo); }

  // The item at No now continues the paragraph before it: it and the rest of its paragraph take
  // that paragraph's style. Needed also when the end item went whole but its paragraph goes on.
  void Join(Integer No) {
    if (No <= 0 || No >= Data.ItemCount()) return;
    if (!EndKept && At(No)->BR() && !At(No)->SameAsPrev() && At(No)->ParaNo != At(No - 1)->ParaNo) {
      // A line-break line whose paragraph start went joins the paragraph before as a line of it,
      // in its style. One that the selection ended inside lost its line break with the selection:
      // what is left of it continues the line where the selection began.
      bool fr = false;
      Data.Do_Para(No, Data.GetDisplayedParaEndItemNo(No), At(No - 1)->ParaNo, fr);
      Or(fr);
      return;
    }
    if (!EndKept && !(At(No)->SameAsPrev() && At(No)->ParaNo != At(No - 1)->ParaNo)) return;
    bool fr = false;
    Data.Do_NewLine(No, true, -1, fr);
    Or(fr);
  }

  void FromEndItem() {
    MinW = std::max(MinW, Data.CalculateMinItemWidthPlusEx(EndNo));
    if (EndOffs < Data.GetOffsAfterItem(EndNo)) {
      if (At(EndNo)->StyleNo >= 0 && EndOffs > 1) {
        const TRVUnicodeString old = At(EndNo)->ItemText;
        At(EndNo)->ClearWordPainters(0);
        Data.Do_DeleteSubstring(EndNo, 1, EndOffs - 1);
        EditedText(old, EndNo);
      }
      EndKept = true;
      NextStarts = false;
    } else {
      NextStarts = NextDoesNotContinue(EndNo);
      bool fr = false;
      Data.Do_DeleteItem(EndNo, fr);
      Or(fr);
      ++Removed;
    }
  }

  void MiddleItems() {
    if (EndNo - 1 < StartNo + 1) return;
    MinW = std::max(MinW, Data.CalculateMinItemsWidthPlusEx(StartNo + 1, EndNo - 1));
    Removed += EndNo - 1 - StartNo;
    bool fr = false;
    Data.Do_DeleteItems(StartNo + 1, EndNo - 1, fr);
    Or(fr);
  }

  void FromStartItem(Integer A, Integer B) {
    MinW = std::max(MinW, Data.CalculateMinItemWidthPlusEx(StartNo));
    TCustomRVItemInfo* item = At(StartNo);
    bool fr = false;
    if (A <= Data.GetOffsBeforeItem(StartNo) && B >= Data.GetOffsAfterItem(StartNo)) {
      // A list marker keeps an item on its line also when what follows cannot join its
      // paragraph (a full-width item such as a break or a table).
      const bool afterMarker = StartNo > 0 && IsMarker(At(StartNo - 1));
      const bool nextFullWidth = StartNo + 1 < Data.ItemCount() && At(StartNo + 1)->GetBoolValue(rvbpFullWidth);
      const bool emptyPara = (NextStarts && (!item->SameAsPrev() || afterMarker)) || (afterMarker && nextFullWidth);
      std::unique_ptr<TRVCPInfo> checkpoint;
      if (emptyPara && Data.HasPersistentCheckpoint(StartNo))
        checkpoint = item->Checkpoint()->CreateCopy(Data.GetOptions().Contains(rvoTagsArePChars));
      const bool br = item->BR(), sameAsPrev = item->SameAsPrev();
      const Integer paraNo = item->ParaNo;
      const bool wasText = item->StyleNo >= 0;
      const TRVUnicodeString text = item->ItemText;
      if (!emptyPara) Data.MovePersistentCheckpoint(StartNo, false);
      Data.Do_DeleteItem(StartNo, fr);
      Or(fr);
      ++Removed;
      const bool follows = StartNo < Data.ItemCount();
      if (emptyPara) {
        // The paragraph's content is gone: an empty line of the current text style keeps it.
        Data.InsertEmptyTextItem(StartNo, KeepTag, br, sameAsPrev, Data.FCurTextStyleNo, paraNo);
        if (wasText) EditedText(text, StartNo);
        KeepTag.clear();
        if (checkpoint) Data.Do_AddCP(StartNo, std::move(checkpoint));
        // Lines of a paragraph whose start went with the selection go on in this one.
        if (StartNo + 1 < Data.ItemCount() && At(StartNo + 1)->BR() && At(StartNo + 1)->ParaNo != paraNo) {
          Data.Do_Para(StartNo + 1, Data.GetDisplayedParaEndItemNo(StartNo + 1), paraNo, fr);
          Or(fr);
        }
        --Removed;
        CaretItemNo = StartNo;
        CaretItemOffs = 1;
      } else if (sameAsPrev || !follows) {
        CaretItemNo = StartNo - 1;
        CaretItemOffs = Data.GetOffsAfterItem(StartNo - 1);
        if (follows) Join(StartNo);
      } else {
        // The item started a paragraph (or a line) that goes on: what follows starts it now.
        if (!(StartNo > 0 && Data.IsProtected(StartNo, rvprParaStartProtect))) {
          Data.Do_NewLine(StartNo, false, -1, fr);
          Or(fr);
          if (br && StartNo > 0 && !At(StartNo)->GetBoolValue(rvbpFullWidth)) {
            // A line of the paragraph before: what follows becomes that line, in its style.
            Data.Do_Para(StartNo, Data.GetDisplayedParaEndItemNo(StartNo), At(StartNo - 1)->ParaNo, fr);
            Or(fr);
            // The page break and the clearing of the text flow belonged to the paragraph start
            // that went with the selection; a line carries neither (a reader drops them there).
            Data.Do_PageBreak(StartNo, false);
            Data.Do_ClearTextFlow(StartNo, false, false);
          }
          Data.Do_BR(StartNo, br, fr);
          Or(fr);
        } else if (At(StartNo)->SameAsPrev()) {
          // It may not start a paragraph: it joins the one before, with that paragraph's style.
          Data.Do_NewLine(StartNo, true, -1, fr);
          Or(fr);
        }
        CaretItemNo = StartNo;
        CaretItemOffs = Data.GetOffsBeforeItem(StartNo);
      }
      return;
    }
    if (item->StyleNo >= 0 && B > A) {
      const TRVUnicodeString old = item->ItemText;
      item->ClearWordPainters(0);
      Data.Do_DeleteSubstring(StartNo, A, B - A);
      EditedText(old, StartNo);
    }
    CaretItemNo = StartNo;
    CaretItemOffs = A;
    if (StartNo + 1 < Data.ItemCount()) {
      if (item->GetBoolValue(rvbpFullWidth)) {
        // After a full-width item a paragraph starts; a line break there would only say so
        // twice (and a reader drops it, so the file would not read back as it was saved).
        Data.Do_NewLine(StartNo + 1, false, -1, fr);
        Or(fr);
        Data.Do_BR(StartNo + 1, false, fr);
        Or(fr);
      } else {
        Join(StartNo + 1);
      }
    }
  }

  // The persistent checkpoint that the deletion would take away moves to where the kept text
  // begins.
  void RescuePersistentCheckpoint() {
    Integer found = -1;
    if (Data.HasPersistentCheckpoint(StartNo) && StartOffs < Data.GetOffsAfterItem(StartNo)) {
      found = StartNo;
    } else {
      for (Integer i = StartNo + 1; i < EndNo; ++i) {
        if (Data.IsParaStart(i)) break;
        if (Data.HasPersistentCheckpoint(i)) {
          found = i;
          break;
        }
      }
      if (found < 0 && StartNo < EndNo && !Data.IsParaStart(EndNo) && EndOffs >= Data.GetOffsAfterItem(EndNo) &&
          Data.HasPersistentCheckpoint(EndNo))
        found = EndNo;
    }
    // A line of its own (a paragraph or a line break) keeps it on its first item.
    const Integer dest = StartOffs > Data.GetOffsBeforeItem(StartNo) || StartNo == 0 || !At(StartNo)->SameAsPrev()
                             ? StartNo
                             : StartNo - 1;
    if (found > dest && !Data.HasPersistentCheckpoint(dest)) Data.Do_MoveCP(found, dest);
  }
};

}  // namespace

bool TRVEditRVData::DeleteSelection_() {
  if (!SelectionExists(false, false)) {
    if (!PointerState().PartialSelectedItem) return true;
    if (PointerState().PartialSelectedItem->CanDeletePartiallySelected()) {
      PointerState().PartialSelectedItem->DeletePartiallySelected();
      return true;
    }
    Beep();
    return false;
  }
  if (!CanDelete() || GetChosenRVData()) {
    Beep();
    return false;
  }
  TRVDragDropCaretInfo* drop = GetDragDropCaretInfo();
  if (drop && drop->RVData != this) drop = nullptr;
  if (drop && Item_InsideSelection(drop->ItemNo, drop->ItemOffs, false)) {
    Beep();
    return false;
  }

  const Integer savedTextStyleNo = FCurTextStyleNo;
  BeginUndoSequence(rvutDelete, true);
  Integer paraStart = 0, paraEnd = 0, startNo = 0, endNo = 0, startOffs = 0, endOffs = 0;
  // What the deleted range held of numbered lists and sequences.
  Integer listFirstItemNo = -1, lastMarkerIndex = -1, lastSeqIndex = -1;
  std::unique_ptr<TRVIntegerList> listNos;
  std::unique_ptr<TStringList> seqNames;
  auto closing = [&] {
    listNos.reset();
    seqNames.reset();
    FCurTextStyleNo = savedTextStyleNo;
    DoAfterFormatAndCaretPositioning(true);
    Change();
    DoSelect();
  };
  try {
    {
      // The selection's draw items widened to whole paragraphs: a joined paragraph takes the
      // style of the first one down to its last line.
      Integer sd, ed, so, eo;
      GetSelBounds(sd, ed, so, eo, true);
      GetParaBoundsEx(sd, ed, paraStart, paraEnd, false);
      Integer s0, e0, so0, eo0;
      StoreSelBounds(s0, e0, so0, eo0, true);
      if (s0 >= 0 && e0 >= 0) {
        Integer first = paraStart, last = paraEnd;
        Item2FirstDrawItem(GetDisplayedParaStartItemNo(s0), first);
        Item2LastDrawItem(GetDisplayedParaEndItemNo(e0), last);
        if (first >= 0) paraStart = std::min(paraStart, first);
        paraEnd = std::max(paraEnd, last);
      }
    }
    TDeletion del{{*this}, 0, 0, 0, 0};
    {
      // The item the selection ends in gives its tag to an emptied line of the current style.
      StoreSelBounds(startNo, endNo, startOffs, endOffs, false);
      if (endNo >= 0 && GetItem(endNo)->StyleNo == FCurTextStyleNo) del.KeepTag = RVCopyTag(GetItem(endNo)->Tag());
      StoreSelBounds(startNo, endNo, startOffs, endOffs, true);
    }
    // A drop caret after the selection follows its item; one before it keeps its place.
    TCustomRVItemInfo* dropItem = nullptr;
    Integer dropOffs = 0;
    if (drop && (drop->ItemNo > endNo || (drop->ItemNo == endNo && drop->ItemOffs >= endOffs))) {
      dropItem = GetItem(drop->ItemNo);
      dropOffs = drop->ItemOffs;
      // The text before the selection's end goes from its item: all of it when the selection
      // began in an item before, else only the selected part.
      if (drop->ItemNo == endNo && dropItem->StyleNo >= 0 && endOffs < GetOffsAfterItem(endNo))
        dropOffs -= startNo == endNo ? endOffs - startOffs : endOffs - 1;
    }
    // The text of an item shown with a width when empty is emptied, the item kept: decided on
    // the selection as CanDelete saw it.
    const bool emptyWidthItem = IsEmptyWidthItemSelected(*this, startNo, startOffs, endNo, endOffs);
    const Integer emptyWidthItemNo = startNo;
    Deselect(nullptr, false);
    if (startNo > 0 && GetItem(startNo)->SameAsPrev() && startOffs <= GetOffsBeforeItem(startNo)) {
      --startNo;
      startOffs = GetOffsAfterItem(startNo);
    }
    if (IsMarker(GetItem(startNo)) && startNo + 1 < ItemCount()) {
      ++startNo;
      startOffs = GetOffsBeforeItem(startNo);
    }
    if (IsMarker(GetItem(endNo)) && endNo + 1 < ItemCount()) {
      ++endNo;
      endOffs = GetOffsBeforeItem(endNo);
    }
    if (startNo > endNo) {
      // Only a list marker was selected: nothing goes.
      endNo = startNo;
      endOffs = startOffs;
    }
    PrepareForUpdateRangeAfterMarkersOrSeq(startNo, endNo, true, listFirstItemNo, lastMarkerIndex, lastSeqIndex, listNos,
                                           seqNames);
    del.StartNo = startNo;
    del.StartOffs = startOffs;
    del.EndNo = endNo;
    del.EndOffs = endOffs;
    // Where the selection takes a paragraph's start, the lines after it down to that paragraph's
    // end go on in the paragraph where the selection begins, in its style (a paragraph that does
    // not wrap, say, becomes one that does): what they need is measured in their own paragraph
    // now and in that one afterwards. Otherwise the line the deletion joins is.
    const Integer tailEnd = GetDisplayedParaStartItemNo(endNo) > startNo ? GetDisplayedParaEndItemNo(endNo) : endNo;
    del.MinW = CalculateParaSectionsMinWidthDef(endNo, tailEnd);
    if (emptyWidthItem) {
      TCustomRVItemInfo* item = GetItem(emptyWidthItemNo);
      const TRVUnicodeString old = item->ItemText;
      item->ClearWordPainters(0);
      Do_ChangeText(emptyWidthItemNo, u"");
      ApplyItemTextEditEventNoUndo(old, emptyWidthItemNo);
      if (dropItem == item) dropOffs = 1;
      del.CaretItemNo = emptyWidthItemNo;
      del.CaretItemOffs = GetOffsAfterItem(emptyWidthItemNo);
    } else {
      del.RescuePersistentCheckpoint();
      if (startNo == endNo) {
        del.NextStarts = del.NextDoesNotContinue(startNo);
        del.FromStartItem(startOffs, endOffs);
      } else {
        del.FromEndItem();
        del.MiddleItems();
        del.FromStartItem(startOffs, GetOffsAfterItem(startNo));
      }
    }
    // The caret's item merges with the next one where the two can be one.
    Integer caretNo = del.CaretItemNo, caretOffs = del.CaretItemOffs;
    if (caretNo >= 0 && CanConcateWithNext(caretNo, nullptr, true, false, nullptr)) {
      TCustomRVItemInfo* first = GetItem(caretNo);
      TCustomRVItemInfo* next = GetItem(caretNo + 1);
      const bool firstGoes = first->StyleNo >= 0 && first->ItemText.empty() && !(next->StyleNo >= 0 && next->ItemText.empty());
      const Integer firstLength = Integer(first->ItemText.size());
      Do_Concate(caretNo);
      if (firstGoes)
        caretOffs = GetOffsBeforeItem(caretNo);
      else if (dropItem == next)
        dropItem = GetItem(caretNo), dropOffs += firstLength;
      ++del.Removed;
    }
    if (drop && dropItem) {
      // A drop caret on a removed item stands where the selection was.
      const Integer no = GetItemNo(dropItem);
      drop->ItemNo = no >= 0 ? no : caretNo;
      drop->ItemOffs = no >= 0 ? dropOffs : caretOffs;
    }
    LaterSetBackLiveSpellingTo(caretNo, 0, false);
    const Integer widthAfter = CalculateParaSectionsMinWidthDef(caretNo, tailEnd - del.Removed);
    Reformat_(del.FR || del.MinW >= DocumentWidth || widthAfter > DocumentWidth, paraStart, paraEnd, -del.Removed,
              true);
    Integer dItem = -1, dOffs = 0;
    Item2DrawItem(caretNo, caretOffs, dItem, dOffs, rvdpBetterBelow);
    if (dItem >= 0 && IsMarker(GetItem(DrawItems[dItem]->ItemNo)) && dItem + 1 < DrawItems.Count()) {
      ++dItem;
      dOffs = GetOffsBeforeDrawItem(dItem);
    }
    CaretDrawItemNo = dItem;
    OnChangeCaretLine(dOffs - 2);
    ChangeCaret(false, true, true);
    ApplyParaStyle(GetItem(caretNo)->ParaNo, rvscParaStyle, false, false);
    UpdateAfterMarkersOrSeq(GetDisplayedParaStartItemNo(std::min(startNo, ItemCount() - 1)), lastMarkerIndex,
                            lastSeqIndex, listNos.get(), seqNames.get());
  } catch (...) {
    closing();
    throw;
  }
  closing();
  return true;
}
