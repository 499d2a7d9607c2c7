// Backspace and Delete at the caret (without a selection). Inside a text they remove a
// character, a character cluster or a word; at line and paragraph boundaries they join
// paragraphs, merge text items, delete empty items and remove list markers and page breaks; next
// to a full-width item (a table, a break) they only move the caret. Delete moves the caret one
// character to the right and deletes backwards. Each key is one undo step that it closes itself,
// and only the paragraphs it touched are formatted again.
#include <algorithm>

#include "Classes.h"
#include "RVEditChange.h"
#include "RVERVData.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "VazeVeda.h"

namespace {

bool IsFullWidthItem(TCustomRVItemInfo* Item) { return Item->GetBoolValue(rvbpFullWidth); }
bool IsEmptyTextItem(TCustomRVItemInfo* Item) { return Item->StyleNo >= 0 && Item->ItemText.empty(); }

// The editor's BeforeChange (silent when it refuses); KeyPress: asked for a typed deletion.
bool AskBeforeChange(TRVEditRVData& Data, bool KeyPress) {
  IRVEditorControl* editor = Data.GetEditorControl();
  if (!editor) return true;
  const bool had = Data.State.Contains(rvstKeyPress);
  if (KeyPress) Data.State.Include(rvstKeyPress);
  bool allowed = false;
  try {
    allowed = editor->BeforeChange(false);
  } catch (...) {
    if (!had) Data.State.Exclude(rvstKeyPress);
    throw;
  }
  if (!had) Data.State.Exclude(rvstKeyPress);
  return allowed;
}

// The caret as its draw item and the offset of its stop, to go back to after a refusal.
struct TSavedCaret {
  Integer DrawItemNo = -1, Offset = 0;
  explicit TSavedCaret(TRVEditRVData& Data) {
    if (Data.CaretOffs < 0 || Data.CaretOffs >= Data.CharEnds->Count()) return;
    DrawItemNo = Data.CharEnds->Items(Data.CaretOffs)->DrawItemNo;
    Offset = Data.CharEnds->Items(Data.CaretOffs)->Offset;
  }
  void Restore(TRVEditRVData& Data) const {
    if (!Data.IsValidDrawItemNo(DrawItemNo)) return;
    Data.CaretDrawItemNo = DrawItemNo;
    Data.OnChangeCaretLine(Offset - 2);
    Data.ChangeCaret(false, true, true, false);
  }
};

// The numbers of lists and sequences after removed items: collected before, renewed after. After
// a whole format of the document (Formatted) its own lines are right, but the numbers may reach
// past it (from a cell editor, to the notes and markers after the table) and are renewed there,
// and undo and redo must find the range recorded either way.
struct TRemovedNumbers {
  Integer FirstItemNo = -1, LastMarkerIndex = -1, LastSeqIndex = -1;
  std::unique_ptr<TRVIntegerList> ListNos;
  std::unique_ptr<TStringList> SeqNames;
  void Prepare(TRVEditRVData& Data, Integer StartNo, Integer EndNo) {
    Data.PrepareForUpdateRangeAfterMarkersOrSeq(StartNo, EndNo, true, FirstItemNo, LastMarkerIndex, LastSeqIndex,
                                                ListNos, SeqNames);
  }
  void Update(TRVEditRVData& Data, Integer CaretItemNo, bool Formatted) {
    if (!ListNos && !SeqNames) return;
    if (Data.ItemCount() == 0) return;
    CaretItemNo = std::clamp(CaretItemNo, 0, Data.ItemCount() - 1);
    Data.UpdateAfterMarkersOrSeq(Data.GetDisplayedParaStartItemNo(CaretItemNo), LastMarkerIndex, LastSeqIndex,
                                 ListNos.get(), SeqNames.get(), Formatted);
  }
};

// One Backspace or Delete: its options, the paragraph draw items to format again and the full
// format that the primitives' answers ask for. The steps answer true when they changed the
// document; a refusal beeps.
struct TDeletionKey : TRVEditChange {
  bool Ctrl = false;
  bool WholeCluster = false;
  Integer Count = 0;
  Integer ParaStart = 0, ParaEnd = -1;

  // The draw items of the caret's whole paragraph (the lines of a paragraph that joins another,
  // loses its marker or leaves a list all change); WithAdjacent: the paragraphs around it too.
  void TakeRange(Integer I, bool WithAdjacent) {
    Data.GetParaBoundsEx(Data.CaretDrawItemNo, Data.CaretDrawItemNo, ParaStart, ParaEnd, WithAdjacent);
    Integer last = Data.GetDisplayedParaEndItemNo(I);
    if (WithAdjacent && last + 1 < Data.ItemCount()) last = Data.GetDisplayedParaEndItemNo(last + 1);
    Integer first = -1, lastDI = -1;
    Data.Item2FirstDrawItem(Data.GetDisplayedParaStartItemNo(I), first);
    Data.Item2LastDrawItem(last, lastDI);
    if (first >= 0) ParaStart = std::min(ParaStart, first);
    ParaEnd = std::max(ParaEnd, lastDI);
  }
  // Formats the touched paragraphs again, the whole document when Full and its width changes;
  // answers whether the whole document was formatted.
  bool Reformat(bool Full, Integer ItemsInserted) { return Data.Reformat_(Full, ParaStart, ParaEnd, ItemsInserted, true); }
  void Finish(Integer CaretItemNo, Integer CaretItemOffs, bool WithParaStyle) {
    Data.PlaceCaretAfterBackspace(CaretItemNo, CaretItemOffs, WithParaStyle);
    Data.DoAfterFormatAndCaretPositioning(true);
  }
  bool PersistentCheckpointCanMove(Integer X) {
    if (!Data.HasPersistentCheckpoint(X)) return true;
    if (X + 1 < Data.ItemCount() && !Data.IsParaStart(X + 1) && !At(X + 1)->Checkpoint()) return true;
    return X > 0 && !Data.IsParaStart(X) && !At(X - 1)->Checkpoint();
  }

  // Deletes item X; when X began a line that goes on after it, the next item takes over X's
  // line start (paragraph or line break, page break, text flow), and answers true. When X began
  // a paragraph whose next line follows a line break, that line begins the paragraph now.
  bool DeleteKeepingLineStart(Integer X) {
    TCustomRVItemInfo* x = At(X);
    const bool sameAsPrev = x->SameAsPrev(), br = x->BR(), pageBreak = x->PageBreakBefore();
    const bool clearLeft = x->ClearLeft(), clearRight = x->ClearRight();
    bool fr = false;
    Data.Do_DeleteItem(X, fr);
    Or(fr);
    if (sameAsPrev || X >= Data.ItemCount()) return false;
    const bool sameLine = At(X)->SameAsPrev();
    if (!sameLine && (br || !At(X)->BR())) return false;
    if (sameLine) {
      Data.Do_NewLine(X, false, -1, fr);
      Or(fr);
    }
    Data.Do_BR(X, br, fr);
    Or(fr);
    Data.Do_PageBreak(X, pageBreak);
    Data.Do_ClearTextFlow(X, clearLeft, clearRight);
    return sameLine;
  }
  // Merges item No with the next one when they can be one; the caret position at the end of
  // item No is adjusted. Answers whether they merged.
  bool MergeWithNext(Integer No, Integer& CaretOffs) {
    if (No < 0 || !Data.CanConcateWithNext(No, nullptr, true, false, nullptr)) return false;
    const bool firstGoes = IsEmptyTextItem(At(No)) && !IsEmptyTextItem(At(No + 1));
    const TRVUnicodeString old = At(No)->ItemText;
    Data.Do_Concate(No);
    if (firstGoes) CaretOffs = Data.GetOffsBeforeItem(No);
    if (At(No)->StyleNo >= 0) Data.ApplyItemTextEditEventNoUndo(old, No);
    return true;
  }

  // ---- Backspace
  bool BackspaceInsideLine(Integer I, const TRVDrawLineInfo* D, Integer Offset);
  bool BackspaceAtLineStart(Integer I);
  bool RemovePageBreak(Integer I);
  bool DeleteCharactersBack(Integer I, Integer CaretItemOffs, Integer Len);
  bool DeleteWholeItem(Integer X);
  bool ReplaceWithEmptyTextItem(Integer X);
  bool DeleteEmptyItemAtCaret(Integer I);
  bool DeletePreviousEmptyItem(Integer E, Integer I);
  bool ConcateWithPreviousParagraph(Integer I);
  bool JoinPreviousParagraph(Integer I);
  // ---- Delete
  bool DeleteForward(Integer I, bool AfterLineEnd);
  bool DeleteAtLineEnd(Integer I, Integer N);
  bool ConcateWithNextParagraph(Integer I);
  bool JoinNextParagraph(Integer N);
  bool DeleteEmptyItemForward(Integer X, bool Forward);
};

// ---------------------------------------------------------------------------------------------
// Steps of Backspace

bool TDeletionKey::BackspaceInsideLine(Integer I, const TRVDrawLineInfo* D, Integer Offset) {
  TCustomRVItemInfo* item = At(I);
  if (item->StyleNo >= 0) {
    const Integer caretItemOffs = D->Offs + Offset - 1;
    if (caretItemOffs <= 1) return false;
    const Integer length = static_cast<Integer>(item->ItemText.size());
    const Integer len = Data.GetBackspaceLength(item->ItemText, caretItemOffs - 1, Ctrl, WholeCluster, Count);
    if (len < length) return DeleteCharactersBack(I, caretItemOffs, len);
    // An item whose style shows it with a width when empty stays, empty.
    TRVStyle* style = Data.GetRVStyle();
    const Integer styleNo = Data.GetActualStyle(item);
    if (style && styleNo >= 0 && styleNo < style->TextStyles()->Count() &&
        style->TextStyles()->GetItem(styleNo)->EmptyWidth() > 0 && length > 0)
      return DeleteCharactersBack(I, caretItemOffs, length);
  } else if (Offset != 1) {
    return false;
  }
  // The whole item goes; alone on its line it leaves an empty text item.
  const bool lineStart = !item->SameAsPrev() || (I > 0 && RVIsListMarkerItem(At(I - 1)));
  const bool alone = I + 1 >= Data.ItemCount() || !At(I + 1)->SameAsPrev();
  return lineStart && alone ? ReplaceWithEmptyTextItem(I) : DeleteWholeItem(I);
}

bool TDeletionKey::BackspaceAtLineStart(Integer I) {
  if (Data.GetPageBreaksBeforeItems(I)) return RemovePageBreak(I);
  const Integer caretDI = Data.CaretDrawItemNo;
  if (caretDI > 0 && RVIsListMarkerItem(At(Data.DrawItems[caretDI - 1]->ItemNo)))
    return DeleteWholeItem(Data.DrawItems[caretDI - 1]->ItemNo);
  TCustomRVItemInfo* item = At(I);
  if (IsEmptyTextItem(item) && (!Data.IsWideEmptyTextItem(I) || Data.CaretOffs == 1)) return DeleteEmptyItemAtCaret(I);
  if (caretDI > 0) {
    const Integer e = Data.DrawItems[caretDI - 1]->ItemNo;
    if (e == I - 1 && IsEmptyTextItem(At(e)) &&
        (Data.IsDisplayedFromNewLine(e) || (caretDI > 1 && RVIsListMarkerItem(At(Data.DrawItems[caretDI - 2]->ItemNo)))))
      return DeletePreviousEmptyItem(e, I);
  }
  if (I > 0 && Data.GetPrevDisplayedItemNo(I) == I - 1 && Data.CanConcateWithNext(I - 1, nullptr, false, true, nullptr))
    return ConcateWithPreviousParagraph(I);
  return JoinPreviousParagraph(I);
}

bool TDeletionKey::RemovePageBreak(Integer I) {
  if (!AskBeforeChange(Data, false)) return false;
  Data.Do_PageBreak(I, false);
  Data.Format_(false, true, false, 0, Data.GetFormatCanvas(), false, false, false, false, false);
  Finish(I, Data.GetOffsBeforeItem(I), false);
  Data.Change();
  Data.Invalidate();
  return true;
}

bool TDeletionKey::DeleteCharactersBack(Integer I, Integer CaretItemOffs, Integer Len) {
  if (Data.IsProtected(I, rvprModifyProtect)) return Refuse();
  if (!AskBeforeChange(Data, true)) return false;
  const Integer minWidth = Data.CalculateParaSectionMinWidthDef(I);
  const Integer from = CaretItemOffs - Len;
  const TRVUnicodeString old = At(I)->ItemText;
  Data.Do_DeleteSubstring(I, from, Len);
  Data.ApplyItemTextEditEventNoUndo(old, I);
  // The deletion's primitive moved the marks and set the check back to the word it touched.
  Reformat(minWidth >= Data.DocumentWidth, 0);
  const bool emptyShown = At(I)->ItemText.empty() && Data.IsWideEmptyTextItem(I);
  Finish(I, emptyShown ? Data.GetOffsAfterItem(I) : from, false);
  return true;
}

bool TDeletionKey::DeleteWholeItem(Integer X) {
  if (Data.IsItemParaProtected(X) || Data.IsProtected(X, rvprDeleteProtect) || !PersistentCheckpointCanMove(X))
    return Refuse();
  if (!AskBeforeChange(Data, false)) return false;
  const Integer minWidth = Data.CalculateMinItemWidthPlusEx(X);
  TRemovedNumbers numbers;
  numbers.Prepare(Data, X, X);
  Data.MovePersistentCheckpoint(X, false);
  const bool continued = At(X)->SameAsPrev();
  Integer removed = 1;
  Integer caretNo = X, caretOffs = 0;
  if (DeleteKeepingLineStart(X)) {
    caretOffs = Data.GetOffsBeforeItem(X);
  } else if (X > 0) {
    caretNo = X - 1;
    caretOffs = Data.GetOffsAfterItem(X - 1);
    if (continued && X < Data.ItemCount() && At(X)->SameAsPrev() && MergeWithNext(X - 1, caretOffs)) ++removed;
  } else {
    caretOffs = Data.GetOffsBeforeItem(0);
  }
  Data.LaterSetBackLiveSpellingTo(caretNo, 0, false);
  const bool full = Reformat(FR || minWidth >= Data.DocumentWidth, -removed);
  Finish(caretNo, caretOffs, false);
  numbers.Update(Data, caretNo, full);
  return true;
}

bool TDeletionKey::ReplaceWithEmptyTextItem(Integer X) {
  if (Data.IsItemParaProtected(X) || Data.IsProtected(X, rvprDeleteProtect)) return Refuse();
  if (!AskBeforeChange(Data, false)) return false;
  const Integer minWidth = Data.CalculateMinItemWidthPlusEx(X);
  TRemovedNumbers numbers;
  numbers.Prepare(Data, X, X);
  TCustomRVItemInfo* x = At(X);
  // A paragraph of its own takes the current paragraph style; a line of a paragraph keeps it.
  const bool ownPara = x->ParaStart(false) && (X + 1 >= Data.ItemCount() || Data.IsParaStart(X + 1));
  std::unique_ptr<TCustomRVItemInfo> empty =
      Data.CreateTextItem(TRVTag(), ownPara ? Data.FCurParaStyleNo : x->ParaNo, x->BR(), x->SameAsPrev(),
                          Data.FCurTextStyleNo);
  if (empty->StyleNo == x->StyleNo) empty->SetTag(RVCopyTag(x->Tag()));
  // The paragraph's page break and text flow belong to the line, not to the removed content.
  if (!x->SameAsPrev()) {
    empty->SetPageBreakBefore(x->PageBreakBefore());
    empty->SetClearLeft(x->ClearLeft());
    empty->SetClearRight(x->ClearRight());
  }
  if (TRVCPInfo* cp = x->Checkpoint()) empty->SetCheckpoint(cp->CreateCopy(Data.GetOptions().Contains(rvoTagsArePChars)));
  const bool wasText = x->StyleNo >= 0;
  const TRVUnicodeString old = x->ItemText;
  bool fr = false;
  Data.Do_DeleteItem(X, fr);
  Or(fr);
  TRVUnicodeString s;
  Data.Do_InsertItem(X, s, std::move(empty), false, fr);
  Or(fr);
  if (wasText) Data.ApplyItemTextEditEventNoUndo(old, X);
  Data.LaterSetBackLiveSpellingTo(X, 0, false);
  const bool full = Reformat(FR || minWidth >= Data.DocumentWidth, 0);
  Finish(X, Data.GetOffsBeforeItem(X), false);
  numbers.Update(Data, X, full);
  return true;
}

bool TDeletionKey::DeleteEmptyItemAtCaret(Integer I) {
  if (Data.IsProtected(I, rvprDeleteProtect) || Data.IsItemParaProtected(I) || Data.HasPersistentCheckpoint(I))
    return Refuse();
  // The document keeps its last line.
  if (Data.ItemCount() == 1) return false;
  if (!AskBeforeChange(Data, false)) return false;
  const Integer prev = Data.GetPrevDisplayedItemNo(I);
  Integer caretNo, caretOffs;
  if (DeleteKeepingLineStart(I)) {
    caretNo = I;
    caretOffs = Data.GetOffsBeforeItem(I);
  } else if (prev >= 0) {
    caretNo = prev;
    caretOffs = Data.GetOffsAfterItem(prev);
  } else {
    caretNo = std::max<Integer>(Data.GetFirstDisplayedItemNo(), 0);
    caretOffs = Data.GetOffsBeforeItem(caretNo);
  }
  Data.LaterSetBackLiveSpellingTo(caretNo, 0, false);
  Reformat(FR, -1);
  Finish(caretNo, caretOffs, true);
  return true;
}

bool TDeletionKey::DeletePreviousEmptyItem(Integer E, Integer I) {
  const bool afterMarker = E > 0 && RVIsListMarkerItem(At(E - 1));
  if (Data.IsProtected(E, rvprDeleteProtect) || Data.IsItemParaProtected(E) || Data.IsItemParaProtected(I) ||
      Data.ParaHasPersistentCheckpoint(E) || (afterMarker && Data.ParaHasPersistentCheckpoint(I)))
    return Refuse();
  if (!AskBeforeChange(Data, false)) return false;
  bool fr = false;
  if (!At(E)->BR()) {
    Data.Do_BR(I, false, fr);
    Or(fr);
  }
  if (afterMarker) {
    // The line takes the empty item's place after the marker.
    Data.Do_NewLine(I, true, -1, fr);
    Or(fr);
  }
  Data.Do_DeleteItem(E, fr);
  Or(fr);
  Data.LaterSetBackLiveSpellingTo(E, 0, false);
  Reformat(FR, -1);
  Finish(E, Data.GetOffsBeforeItem(E), false);
  return true;
}

bool TDeletionKey::ConcateWithPreviousParagraph(Integer I) {
  if (Data.IsItemParaProtected(I - 1) || Data.IsItemParaProtected(I) || Data.IsProtected(I, rvprParaStartProtect) ||
      Data.ParaHasPersistentCheckpoint(I))
    return Refuse();
  if (!AskBeforeChange(Data, false)) return false;
  const TRVUnicodeString old = At(I - 1)->ItemText;
  Integer caretOffs = Data.GetOffsBeforeItem(I - 1) + static_cast<Integer>(old.size());
  bool fr = false;
  // The line joins the paragraph before it (with that paragraph's style), then the two merge.
  Data.Do_NewLine(I, true, -1, fr);
  Or(fr);
  if (IsEmptyTextItem(At(I - 1)) && !IsEmptyTextItem(At(I))) caretOffs = Data.GetOffsBeforeItem(I);
  Data.Do_Concate(I - 1);
  if (At(I - 1)->StyleNo >= 0) Data.ApplyItemTextEditEventNoUndo(old, I - 1);
  Data.LaterSetBackLiveSpellingTo(I - 1, 0, false);
  Reformat(FR, -1);
  Finish(I - 1, caretOffs, true);
  return true;
}

bool TDeletionKey::JoinPreviousParagraph(Integer I) {
  const Integer prev = Data.GetPrevDisplayedItemNo(I);
  if (Data.IsProtected(I, rvprParaStartProtect) || Data.IsItemParaProtected(I) ||
      (prev >= 0 && Data.IsItemParaProtected(prev)) || Data.ParaHasPersistentCheckpoint(I))
    return Refuse();
  if (prev < 0) return false;
  if (!AskBeforeChange(Data, false)) return false;
  bool fr = false;
  Data.Do_NewLine(I, true, -1, fr);
  Or(fr);
  Data.LaterSetBackLiveSpellingTo(I, 0, false);
  Reformat(FR, 0);
  Finish(I, Data.GetOffsBeforeItem(I), true);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Steps of Delete

bool TDeletionKey::DeleteForward(Integer I, bool AfterLineEnd) {
  TCustomRVItemInfo* item = At(I);
  const TSavedCaret saved(Data);
  const Integer caretItemOffs = Data.CharEndToItemOffset(Data.CaretOffs);
  const Integer length = static_cast<Integer>(item->ItemText.size());
  if (Ctrl && item->StyleNo >= 0 && caretItemOffs <= length) {
    // A word: the caret goes after it, and Backspace removes exactly its characters.
    const Integer n = Data.GetForwardWordLength(item->ItemText, caretItemOffs - 1);
    if (n <= 0) return false;
    Integer di = -1, dOffs = 0;
    Data.Item2DrawItem(I, caretItemOffs + n, di, dOffs, rvdpBetterBelow);
    Data.CaretDrawItemNo = di;
    Data.OnChangeCaretLine(dOffs - 2);
    Data.ChangeCaret(false, false, true, false);
    const bool done = Data.OnBackSpacePress_(true, true, n, false);
    if (!done) saved.Restore(Data);
    Data.ChangeCaret(false, true, false, true);
    return done;
  }
  // One character (a whole cluster) or object to the right.
  const Integer last = Data.CharEnds->Count() - 1;
  bool stepRight = true;
  if (AfterLineEnd) {
    const Integer di = Data.CaretDrawItemNo;
    stepRight = (di > 0 && Data.DrawItems[di - 1]->ItemNo == I) || Data.IsDrawItemItemStart(di);
  }
  if (stepRight) {
    if (Data.CaretOffs == last) {
      const Integer di = Data.CharEnds->Items(last)->DrawItemNo;
      if (di + 1 >= Data.DrawItems.Count()) return false;
      const bool continues = Data.DrawItems[di + 1]->ItemNo == I;
      Data.CaretDrawItemNo = di + 1;
      Data.OnChangeCaretLine(Data.GetOffsBeforeDrawItem(di + 1) - 2);
      Data.CaretOffs = 0;
      if (continues) {
        const bool done = Data.OnDeletePress_(Ctrl, true);
        if (!done) saved.Restore(Data);
        Data.ChangeCaret(false, true, false, true);
        return done;
      }
    } else {
      const Integer stopDI = Data.CharEnds->Items(Data.CaretOffs)->DrawItemNo;
      ++Data.CaretOffs;
      if (item->StyleNo >= 0) {
        // Stops inside a combining sequence are passed: the cluster goes whole.
        const Integer target = TCustomRVData::GetNextCharOffs(item->ItemText, caretItemOffs);
        while (Data.CaretOffs < last && Data.CharEnds->Items(Data.CaretOffs)->DrawItemNo == stopDI &&
               Data.CharEndToItemOffset(Data.CaretOffs) < target)
          ++Data.CaretOffs;
      }
    }
  }
  const bool done = Data.OnBackSpacePress_(false, true, 0, false);
  if (done)
    Data.ChangeCaret(false, true, false, true);
  else
    saved.Restore(Data);
  return done;
}

bool TDeletionKey::DeleteAtLineEnd(Integer I, Integer N) {
  TCustomRVItemInfo* item = At(I);
  if (!IsEmptyTextItem(item) || Data.IsWideEmptyTextItem(I)) {
    if (IsEmptyTextItem(At(N))) return DeleteEmptyItemForward(N, false);
    if (N == I + 1 && Data.CanConcateWithNext(I, nullptr, false, true, nullptr)) return ConcateWithNextParagraph(I);
    return JoinNextParagraph(N);
  }
  return DeleteEmptyItemForward(I, true);
}

bool TDeletionKey::ConcateWithNextParagraph(Integer I) {
  if (Data.IsItemParaProtected(I) || Data.IsItemParaProtected(I + 1) || Data.IsProtected(I + 1, rvprParaStartProtect) ||
      Data.ParaHasPersistentCheckpoint(I + 1))
    return Refuse();
  if (!AskBeforeChange(Data, false)) return false;
  const Integer minWidth = Data.CalculateParaSectionMinWidthDef(I);
  const TRVUnicodeString old = At(I)->ItemText;
  const Integer caretOffs = Data.GetOffsBeforeItem(I) + static_cast<Integer>(old.size());
  bool fr = false;
  Data.Do_NewLine(I + 1, true, -1, fr);
  Or(fr);
  Data.Do_Concate(I);
  Data.ApplyItemTextEditEventNoUndo(old, I);
  Data.LaterSetBackLiveSpellingTo(I, 0, false);
  Reformat(FR || minWidth >= Data.DocumentWidth, -1);
  Finish(I, caretOffs, true);
  return true;
}

bool TDeletionKey::JoinNextParagraph(Integer N) {
  const bool marker = RVIsListMarkerItem(At(N));
  if (Data.IsItemParaProtected(N - 1) || Data.IsItemParaProtected(N) || Data.IsProtected(N, rvprParaStartProtect) ||
      Data.ParaHasPersistentCheckpoint(N) || (marker && Data.IsProtected(N, rvprDeleteProtect)))
    return Refuse();
  if (!AskBeforeChange(Data, false)) return false;
  const Integer prev = Data.GetPrevDisplayedItemNo(N);
  Integer caretNo = prev >= 0 ? prev : N - 1, caretOffs = Data.GetOffsAfterItem(caretNo);
  TRemovedNumbers numbers;
  Integer removed = 0;
  bool fr = false;
  if (marker) {
    // The list marker goes; the line after it joins the paragraph.
    numbers.Prepare(Data, N, N);
    Data.Do_DeleteItem(N, fr);
    Or(fr);
    removed = 1;
  }
  if (N < Data.ItemCount()) {
    Data.Do_NewLine(N, true, -1, fr);
    Or(fr);
    if (marker && MergeWithNext(N - 1, caretOffs)) removed = 2;
  }
  Data.LaterSetBackLiveSpellingTo(caretNo, 0, false);
  const bool full = Reformat(FR, -removed);
  Finish(caretNo, caretOffs, true);
  if (marker) numbers.Update(Data, caretNo, full);
  return true;
}

bool TDeletionKey::DeleteEmptyItemForward(Integer X, bool Forward) {
  const bool afterMarker = X > 0 && RVIsListMarkerItem(At(X - 1));
  if (Data.IsProtected(X, rvprDeleteProtect) || Data.IsItemParaProtected(X) || Data.ParaHasPersistentCheckpoint(X) ||
      (afterMarker && Data.IsProtected(X - 1, rvprDeleteProtect)))
    return Refuse();
  if (!AskBeforeChange(Data, false)) return false;
  TRemovedNumbers numbers;
  if (afterMarker) numbers.Prepare(Data, X - 1, X);
  bool fr = false;
  // A line break after the removed line's paragraph start takes the paragraph over.
  if (!At(X)->BR() && X + 1 < Data.ItemCount()) {
    Data.Do_BR(X + 1, false, fr);
    Or(fr);
  }
  Integer removed = 1;
  DeleteKeepingLineStart(X);
  if (afterMarker) {
    --X;
    DeleteKeepingLineStart(X);
    ++removed;
  }
  Integer caretNo, caretOffs;
  if (Forward && X < Data.ItemCount()) {
    caretNo = X;
    caretOffs = Data.GetOffsBeforeItem(X);
  } else {
    caretNo = std::max<Integer>(X - 1, 0);
    caretOffs = X > 0 ? Data.GetOffsAfterItem(X - 1) : Data.GetOffsBeforeItem(0);
  }
  Data.LaterSetBackLiveSpellingTo(caretNo, 0, false);
  const bool full = Reformat(FR, -removed);
  Finish(caretNo, caretOffs, !Forward);
  if (afterMarker) numbers.Update(Data, caretNo, full);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Character counts and caret tests

Integer TRVEditRVData::GetBackspaceLength(const TRVUnicodeString& Text, Integer K, bool Ctrl, bool WholeCluster,
                                          Integer Count) {
  const Integer length = static_cast<Integer>(Text.size());
  K = std::min(K, length);
  if (K <= 0) return 0;
  auto ch = [&](Integer k) { return Text[static_cast<size_t>(k - 1)]; };
  if (!Ctrl) {
    if (WholeCluster) return K - GetPrevCharOffs(Text, K + 1) + 1;
    return K >= 2 && RVIsHighSurrogate(ch(K - 1)) && RVIsLowSurrogate(ch(K)) ? 2 : 1;
  }
  if (Count > 0) return std::min(Count, K);
  // Back over the word: a delimiter before a non-delimiter, or a non-delimiter before a
  // delimiter other than a space, ends it.
  Integer n = 1;
  for (Integer j = K - 1; j >= 1; --j) {
    const bool before = IsDelimiterAtW(Text, j), after = IsDelimiterAtW(Text, j + 1);
    if ((before && !after) || (!before && after && ch(j + 1) != u' ')) break;
    ++n;
  }
  return n;
}

Integer TRVEditRVData::GetForwardWordLength(const TRVUnicodeString& Text, Integer K) {
  const Integer length = static_cast<Integer>(Text.size());
  if (length - K <= 1) return 1;
  auto ch = [&](Integer k) { return Text[static_cast<size_t>(k - 1)]; };
  Integer n = 1;
  for (Integer j = K + 1; j < length; ++j) {
    const bool here = IsDelimiterAtW(Text, j), next = IsDelimiterAtW(Text, j + 1);
    if (here != next || (here && (ch(j) == u' ') != (ch(j + 1) == u' '))) break;
    ++n;
  }
  while (K + n < length && ch(K + n + 1) == u' ') ++n;
  return n;
}

bool TRVEditRVData::IsCharOffsAtTheLineEndAndItemEnd(Integer Offs) {
  if (Offs < 0 || Offs != CharEnds->Count() - 1) return false;
  const Integer itemNo = DrawItems[CharEnds->Items(Offs)->DrawItemNo]->ItemNo;
  return CharEndToItemOffset(Offs) >= GetOffsAfterItem(itemNo);
}

bool TRVEditRVData::IsCharOffsAtTheLineStartAndItemStart(Integer Offs) {
  if (Offs != 0 || CharEnds->Count() == 0) return false;
  const Integer itemNo = DrawItems[CharEnds->Items(0)->DrawItemNo]->ItemNo;
  return CharEndToItemOffset(0) <= GetOffsBeforeItem(itemNo);
}

void TRVEditRVData::PlaceCaretAfterBackspace(Integer ItemNo, Integer Offs, bool WithParaStyle) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return;
  Integer di = -1, dOffs = 0;
  Item2DrawItem(ItemNo, Offs, di, dOffs, rvdpBetterBelow);
  if (di >= 0 && IsListMarkerDrawItem(di) && di + 1 < DrawItems.Count()) {
    ++di;
    dOffs = GetOffsBeforeDrawItem(di);
  }
  CaretDrawItemNo = di;
  OnChangeCaretLine(dOffs - 2);
  ChangeCaret(false, true, false, true);
  if (WithParaStyle) ApplyParaStyle(FCurParaStyleNo, rvscParaStyle);
}

// ---------------------------------------------------------------------------------------------
// The keys

bool TRVEditRVData::OnBackSpacePress_(bool Ctrl, bool WholeCluster, Integer Count, bool AfterLineEnd) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return false;
  const TRVCharPos* stop = CharEnds->Items(CaretOffs);
  CaretDrawItemNo = stop->DrawItemNo;
  const TRVDrawLineInfo* d = DrawItems[CaretDrawItemNo];
  const Integer I = d->ItemNo;
  Integer offset = stop->Offset;
  if (AfterLineEnd && CaretDrawItemNo + 1 < DrawItems.Count() && DrawItems[CaretDrawItemNo + 1]->ItemNo != I)
    offset = GetOffsAfterDrawItem(CaretDrawItemNo);
  if (IsItemParaProtected(I)) {
    Beep();
    return false;
  }
  const bool atItemStart = IsCharOffsAtTheLineStartAndItemStart(CaretOffs);
  if (atItemStart) {
    if (I == GetFirstDisplayedItemNo()) {
      // Before the first item only a page break there goes.
      if (!GetPageBreaksBeforeItems(I)) return false;
      IRVEditorControl* editor = GetEditorControl();
      if (editor && editor->CallRemoveCurrentPageBreak()) return true;
      BeginUndoSequence(rvutRemovePageBreak, true);
      bool done = false;
      try {
        TDeletionKey key{{*this}};
        done = key.RemovePageBreak(I);
      } catch (...) {
        EndUndoSequence();
        throw;
      }
      EndUndoSequence();
      return done;
    }
    const Integer prev = GetPrevDisplayedItemNo(I);
    if (IsFullWidthItem(GetItem(I)) || (prev >= 0 && IsFullWidthItem(GetItem(prev)) && !IsEmptyTextItem(GetItem(I)))) {
      OnLeftPress(false, false);
      return true;
    }
  }
  const bool atLineStart = CaretAtStartOfParaOrLine(false, true);
  if (atItemStart && !IsDisplayedFromNewLine(I) && !(CaretDrawItemNo > 0 && IsListMarkerDrawItem(CaretDrawItemNo - 1))) {
    // A wrapped line: the character at the end of the line before goes.
    const TSavedCaret saved(*this);
    --CaretDrawItemNo;
    OnChangeCaretLine(GetOffsAfterDrawItem(CaretDrawItemNo) - 2);
    CaretOffs = CharEnds->Count() - 1;
    const bool done = OnBackSpacePress_(Ctrl, WholeCluster, 0, true);
    if (!done) saved.Restore(*this);
    ChangeCaret(false, true, false, true);
    return done;
  }
  TDeletionKey key{{*this}, Ctrl, WholeCluster, Count};
  key.TakeRange(I, atLineStart);
  BeginUndoSequence(rvutDelete, true);
  bool done = false;
  try {
    done = atLineStart ? key.BackspaceAtLineStart(I) : key.BackspaceInsideLine(I, d, offset);
  } catch (...) {
    EndUndoSequence();
    throw;
  }
  EndUndoSequence();
  return done;
}

bool TRVEditRVData::OnDeletePress_(bool Ctrl, bool AfterLineEnd) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return false;
  CaretDrawItemNo = CharEnds->Items(CaretOffs)->DrawItemNo;
  const Integer I = DrawItems[CaretDrawItemNo]->ItemNo;
  if (IsItemParaProtected(I)) {
    Beep();
    return false;
  }
  const bool atEnd = IsCharOffsAtTheLineEndAndItemEnd(CaretOffs);
  const Integer next = GetNextDisplayedItemNo(I);
  if (atEnd) {
    if (IsFullWidthItem(GetItem(I)) || (next >= 0 && IsFullWidthItem(GetItem(next)) && !IsEmptyTextItem(GetItem(I)))) {
      OnRightPress(false, false);
      return true;
    }
    // After the last item only an empty last paragraph goes, backwards.
    if (next < 0) return IsEmptyTextItem(GetItem(I)) && OnBackSpacePress_(false, false, 0, false);
    if (!IsDisplayedFromNewLine(next)) {
      // The paragraph goes on in the next line: Delete works there.
      const TSavedCaret saved(*this);
      ++CaretDrawItemNo;
      OnChangeCaretLine(GetOffsBeforeDrawItem(CaretDrawItemNo) - 2);
      CaretOffs = 0;
      const bool done = OnDeletePress_(Ctrl, true);
      if (!done) saved.Restore(*this);
      ChangeCaret(false, true, false, true);
      return done;
    }
  }
  TDeletionKey key{{*this}, Ctrl};
  key.TakeRange(I, atEnd);
  BeginUndoSequence(rvutDelete, true);
  bool done = false;
  try {
    done = atEnd ? key.DeleteAtLineEnd(I, next) : key.DeleteForward(I, AfterLineEnd);
  } catch (...) {
    EndUndoSequence();
    throw;
  }
  EndUndoSequence();
  return done;
}
