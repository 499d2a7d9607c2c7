// Style application in the editing document: paragraph styles for the paragraphs of the
// selection, text-style conversions of the selected text (text items split at the selection's
// ends and merged with equal neighbours afterwards), the current styles and tag, and the
// bookkeeping of the current styles when unused styles are deleted.
//
// Every conversion asks the editor's converter (FCurStyleConversion), so that one routine serves
// a given style, one changed font attribute, style templates and the application's own
// conversions; without a converter every style stays as it is.
#include <algorithm>

#include "RVERVData.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVParaInfo.h"
#include "RVResize.h"
#include "RVStyle.h"
#include "RVUndoRecords.h"

namespace {

// The converter's answer for a style (the style itself without a converter).
Integer ConvertedStyle(TRVEditRVData& Data, Integer StyleNo, Integer ParaStyleNo, Integer UserData,
                       bool AppliedToText) {
  Integer result = StyleNo;
  IRVEditorControl* editor = Data.GetEditorControl();
  TRVStyleConversionEvent_* conv = editor ? editor->CurStyleConversion() : nullptr;
  if (conv && *conv) (*conv)(Data.FVazeVeda, StyleNo, ParaStyleNo, UserData, AppliedToText, result);
  return result;
}

bool TextStyleHas(TRVEditRVData& Data, Integer StyleNo, TRVProtectOption Option) {
  TRVStyle* style = Data.GetRVStyle();
  return style && StyleNo >= 0 && StyleNo < style->TextStyles()->Count() &&
         style->TextStyles()->GetItem(StyleNo)->Protection().Contains(Option);
}

// Puts the caret at an item position (a list marker's draw item is stepped over).
void PutCaretAtItemPos(TRVEditRVData& Data, Integer ItemNo, Integer Offs) {
  if (ItemNo < 0 || ItemNo >= Data.ItemCount()) return;
  Integer di = -1, dOffs = 0;
  Data.Item2DrawItem(ItemNo, Offs, di, dOffs, rvdpBetterBelow);
  if (di < 0) return;
  if (Data.GetItemStyle(Data.DrawItems[di]->ItemNo) == -11 && di + 1 < Data.DrawItems.Count()) {
    ++di;
    dOffs = Data.GetOffsBeforeDrawItem(di);
  }
  Data.CaretDrawItemNo = di;
  Data.OnChangeCaretLine(dOffs - 2);
}

// One text-style conversion of a selection: its item bounds follow the split and merged items.
struct TTextConversion {
  TRVEditRVData& Data;
  Integer UserData;
  TRVEStyleConversionType ConvType;
  bool Recursive;
  bool ClearTag;
  Integer StartNo, StartOffs, EndNo, EndOffs;
  Integer ItemsAdded = 0;

  TCustomRVItemInfo* Item(Integer i) { return Data.GetItem(i); }
  Integer Length(Integer i) { return Integer(Item(i)->ItemText.size()); }
  bool IsText(Integer i) { return Item(i)->StyleNo >= 0; }
  bool SplitProtected(Integer i) { return TextStyleHas(Data, Item(i)->StyleNo, rvprStyleSplitProtect); }
  Integer NewStyleOf(Integer i) {
    return ConvertedStyle(Data, Data.GetActualStyle(Item(i)), Item(i)->ParaNo, UserData, true);
  }

  // The whole item: a text item gets its converted style (losing its tag first with the
  // option), another item converts what it has of text styles itself.
  void Whole(Integer i) {
    if (!IsText(i)) {
      Item(i)->ApplyStyleConversion(&Data, i, UserData, ConvType, Recursive);
      return;
    }
    const Integer s = NewStyleOf(i);
    if (s == Item(i)->StyleNo) return;
    if (ClearTag && !Item(i)->Tag().empty()) Data.Do_Tag(i, TRVTag(), true);
    Data.Do_StyleNo(i, s);
  }

  // A new item of the split: a copy of item i with the text and (converted) style.
  std::unique_ptr<TCustomRVItemInfo> Piece(Integer i, Integer StyleNo) {
    std::unique_ptr<TCustomRVItemInfo> piece = Data.CreateSplitTextItem(Item(i));
    if (StyleNo != Item(i)->StyleNo) {
      piece->StyleNo = StyleNo;
      if (ClearTag) piece->SetTag(TRVTag());
    }
    return piece;
  }

  // The characters from Offs on become a new item after i in StyleNo, continuing the line.
  void SplitTail(Integer i, Integer Offs, Integer StyleNo) {
    std::unique_ptr<TCustomRVItemInfo> tail = Piece(i, StyleNo);
    tail->IncludeOption(rvioSameAsPrev);
    TRVUnicodeString text = Item(i)->ItemText.substr(static_cast<size_t>(Offs - 1));
    bool fr = false;
    Data.Do_InsertItem(i + 1, text, std::move(tail), false, fr);
    Data.Do_DeleteSubstring(i, Offs, -1);
    ++ItemsAdded;
  }

  // The characters before Offs become a new item before i in StyleNo; it takes the place of i
  // as a paragraph or line start, with i's checkpoint, page break and clear settings, and i
  // continues its line.
  void SplitHead(Integer i, Integer Offs, Integer StyleNo) {
    TCustomRVItemInfo* item = Item(i);
    std::unique_ptr<TCustomRVItemInfo> head = Piece(i, StyleNo);
    for (TRVItemOption o : {rvioSameAsPrev, rvioBR, rvioPageBreakBefore, rvioClearLeft, rvioClearRight})
      if (item->HasOption(o))
        head->IncludeOption(o);
      else
        head->ExcludeOption(o);
    TRVUnicodeString text = item->ItemText.substr(0, static_cast<size_t>(Offs - 1));
    const bool hadClear = item->HasOption(rvioClearLeft) || item->HasOption(rvioClearRight);
    bool fr = false;
    Data.Do_InsertItem(i, text, std::move(head), false, fr);
    if (!Item(i + 1)->SameAsPrev()) Data.Do_NewLine(i + 1, true, -1, fr);
    if (hadClear) Data.Do_ClearTextFlow(i + 1, false, false);
    if (Item(i + 1)->Checkpoint()) Data.Do_MoveCP(i + 1, i);
    Data.Do_DeleteSubstring(i + 1, 1, Offs - 1);
    ++ItemsAdded;
  }

  // Where the selected text of one item stands after its conversion, and the items it added.
  struct TPart {
    Integer FromNo, FromOffs, ToNo, ToOffs, Added;
  };

  // The selected part From .. To of text item i.
  TPart Within(Integer i, Integer From, Integer To) {
    const Integer len = Length(i);
    TPart r{i, From, i, To, 0};
    if (From >= To) return r;
    if (SplitProtected(i) || (From <= 1 && To >= len + 1)) {
      Whole(i);
      return r;
    }
    const Integer s = NewStyleOf(i);
    if (s == Item(i)->StyleNo) return r;
    if (From > 1 && To < len + 1) {
      // Three parts: the item itself keeps the middle.
      SplitTail(i, To, Item(i)->StyleNo);
      SplitHead(i, From, Item(i)->StyleNo);
      if (ClearTag && !Item(i + 1)->Tag().empty()) Data.Do_Tag(i + 1, TRVTag(), true);
      Data.Do_StyleNo(i + 1, s);
      return {i + 1, 1, i + 1, To - From + 1, 2};
    }
    if (From > 1) {
      SplitTail(i, From, s);
      return {i + 1, 1, i + 1, len - From + 2, 1};
    }
    SplitHead(i, To, s);
    return {i, 1, i, To, 1};
  }

  // Converts the selection, from its last item to its first so that splits leave the earlier
  // indices alone; the bounds become those of the converted text.
  void Run() {
    if (StartNo == EndNo) {
      if (IsText(StartNo)) {
        const TPart r = Within(StartNo, StartOffs, EndOffs);
        StartNo = r.FromNo, StartOffs = r.FromOffs, EndNo = r.ToNo, EndOffs = r.ToOffs;
      } else if (StartOffs < EndOffs) {
        Whole(StartNo);
      }
      return;
    }
    if (IsText(EndNo)) {
      const TPart r = Within(EndNo, 1, EndOffs);
      EndNo = r.ToNo, EndOffs = r.ToOffs;
    } else if (EndOffs > Data.GetOffsBeforeItem(EndNo)) {
      Whole(EndNo);
    }
    for (Integer i = EndNo - 1; i > StartNo; --i) Whole(i);
    if (IsText(StartNo)) {
      const TPart r = Within(StartNo, StartOffs, Length(StartNo) + 1);
      StartNo = r.FromNo, StartOffs = r.FromOffs;
      EndNo += r.Added;
    } else if (StartOffs <= Data.GetOffsBeforeItem(StartNo)) {
      Whole(StartNo);
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Current styles and tag

Integer TRVEditRVData::GetActualCurStyleNo() { return GetActualStyleEx(FCurTextStyleNo, FCurParaStyleNo); }

void TRVEditRVData::DoCurrentTextStyleConversion(Integer& StyleNo, Integer ParaStyleNo, Integer ItemNo,
                                                 Integer UserData, bool ToWholeParagraphs) {
  IRVEditorControl* editor = GetEditorControl();
  TRVStyleConversionEvent_* conv = editor ? editor->CurStyleConversion() : nullptr;
  if (!conv || !*conv) return;
  Integer newStyleNo = StyleNo;
  (*conv)(FVazeVeda, StyleNo, ParaStyleNo, UserData, true, newStyleNo);
  if (ItemNo >= 0 && ItemNo < ItemCount()) Do_AssociatedTextStyleNo(ItemNo, newStyleNo);
  StyleNo = newStyleNo;
}

void TRVEditRVData::AssignCurTag() {
  ClearCurTag();
  const Integer itemNo = GetCurItemNo();
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  TCustomRVItemInfo* item = GetItem(itemNo);
  if (!IsTagCompatible(item->StyleNo, FCurTextStyleNo)) return;
  FCurTag = RVCopyTag(item->Tag());
  FCurTagStyleNo = FCurTextStyleNo;
}

// ---------------------------------------------------------------------------------------------
// Paragraph styles

void TRVEditRVData::ApplyParaStyle(Integer ParaStyleNo, TRVEStyleConversionType ConvType, bool Recursive,
                                   bool CallOnChange) {
  if (PointerState().PartialSelectedItem) {
    PointerState().PartialSelectedItem->ApplyStyleConversionToSubRVDatas(ParaStyleNo, true, ConvType);
    return;
  }
  if (ItemCount() == 0 || !IsValidDrawItemNo(CaretDrawItemNo)) return;
  // The items of the selection (or the caret's); those inside it are noted for their
  // sub-documents.
  Integer sd, ed, so, eo;
  GetSelBounds(sd, ed, so, eo, true);
  if (!IsValidDrawItemNo(sd) || !IsValidDrawItemNo(ed)) return;
  Integer firstNo, firstOffs, lastNo, lastOffs;
  DrawItem2Item(sd, so, firstNo, firstOffs);
  DrawItem2Item(ed, eo, lastNo, lastOffs);
  Integer insideFirst = firstNo, insideLast = lastNo;
  if (firstOffs >= GetOffsAfterItem(firstNo)) ++insideFirst;
  if (lastOffs <= GetOffsBeforeItem(lastNo)) --insideLast;
  Integer caretNo, caretOffs;
  CaretItemPosition(caretNo, caretOffs);
  Integer selStartNo, selEndNo, selStartOffs, selEndOffs;
  StoreSelBounds(selStartNo, selEndNo, selStartOffs, selEndOffs, false);
  const bool hadSelection = SelectionExists(false, false);
  Integer first = firstNo, last = lastNo;
  ExpandToDisplayedPara(firstNo, lastNo, first, last);
  // The styles given to the documents inside the items (a table's cells) change the items' minimal
  // widths too, which the paragraphs' own change does not see.
  const Integer oldMinWidth = Recursive ? CalculateParaSectionsMinWidthDef(first, last) : 0;

  bool fullReformat = false, changed;
  if (ConvType == rvscParaStyle) {
    changed = Do_Para(first, last, ParaStyleNo, fullReformat);
  } else {
    TRVIntegerList paras;
    for (Integer i = first; i <= last; ++i) {
      const Integer p = GetItem(i)->ParaNo;
      paras.Add(ConvertedStyle(*this, p, p, ParaStyleNo, false));
    }
    changed = Do_ParaList(first, paras, fullReformat);
  }
  bool inside = false;
  if (Recursive)
    for (Integer i = std::max(insideFirst, 0); i <= insideLast && i < ItemCount(); ++i) {
      if (!GetItem(i)->GetBoolValue(rvbpHasSubRVData)) continue;
      GetItem(i)->ApplyStyleConversionToSubRVDatas(ParaStyleNo, false, ConvType);
      changed = inside = true;
    }
  if (inside && !fullReformat)
    fullReformat = RVWidthChangeNeedsFullFormat(oldMinWidth, CalculateParaSectionsMinWidthDef(first, last), DocumentWidth);
  if (changed) {
    DestroyResizer();
    State.Include(rvstInvalidSelection);
    try {
      if (fullReformat) {
        Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false);
      } else {
        Integer d1 = -1, d2 = -1;
        Item2FirstDrawItem(first, d1);
        Item2LastDrawItem(last, d2);
        // An item laying out documents of its own (a table) in a paragraph of another style has
        // another width to fill, whether or not its documents took the style.
        FormatParas(d1, d2, 0, !Recursive && !LaysOutSubDocuments(first, last));
      }
    } catch (...) {
      State.Exclude(rvstInvalidSelection);
      throw;
    }
    State.Exclude(rvstInvalidSelection);
    if (hadSelection) RestoreSelBounds(selStartNo, selEndNo, selStartOffs, selEndOffs, false);
    PutCaretAtItemPos(*this, caretNo, caretOffs);
  }
  ChangeCaret(false, false, true);
  // The caret's paragraph may have another style now (and a deletion that calls this may have
  // joined the caret to another paragraph): text typed next goes on in that paragraph's style.
  if (IsValidDrawItemNo(CaretDrawItemNo)) {
    const Integer curItemNo = GetCurItemNo();
    if (curItemNo >= 0 && curItemNo < ItemCount()) SetCurParaStyleNo(GetItem(curItemNo)->ParaNo);
  }
  DoAfterFormatAndCaretPositioning(true);
  if (CallOnChange) Change();
  Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Text styles

void TRVEditRVData::ApplyStyleConversion_(Integer UserData, TRVEStyleConversionType ConvType, bool Recursive) {
  if (PointerState().PartialSelectedItem) {
    PointerState().PartialSelectedItem->ApplyStyleConversionToSubRVDatas(UserData, true, ConvType);
    return;
  }
  if (!TextStyleHas(*this, GetActualCurStyleNo(), rvprDoNotAutoSwitch)) FPrevTextStyleNo = FCurTextStyleNo;
  const Integer newCur = ConvertedStyle(*this, FCurTextStyleNo, FCurParaStyleNo, UserData, false);
  IRVEditorControl* editor = GetEditorControl();
  const bool clearTag = editor && editor->ClearTagOnStyleApp();

  if (!SelectionExists(false, false)) {
    // Typing takes the new style; only an empty text item shows it at once.
    Integer itemNo, offs;
    CaretItemPosition(itemNo, offs);
    if (itemNo >= 0 && GetItem(itemNo)->StyleNo >= 0 && GetItem(itemNo)->ItemText.empty()) {
      BeginUndoSequence(rvutStyleNo, true);
      TTextConversion conv{*this, UserData, ConvType, Recursive, clearTag, itemNo, 1, itemNo, 1};
      conv.Whole(itemNo);
      FormatParas(CaretDrawItemNo, CaretDrawItemNo, 0, true);
      SetCurTextStyleNo(newCur);
      PutCaretAtItemPos(*this, itemNo, offs);
      ChangeCaret(false, false, true, true);
      DoAfterFormatAndCaretPositioning(true);
      Change();
      return;
    }
    SetCurTextStyleNo(newCur);
    return;
  }

  BeginUndoSequence(rvutStyleNo, true);
  Integer sd, ed, so, eo, paraStart, paraEnd;
  GetSelBounds(sd, ed, so, eo, true);
  GetParaBoundsEx(sd, ed, paraStart, paraEnd, true);
  Integer s0, e0, so0, eo0;
  StoreSelBounds(s0, e0, so0, eo0, false);
  const bool backwards = s0 > e0 || (s0 == e0 && so0 > eo0);
  TTextConversion conv{*this, UserData, ConvType, Recursive, clearTag, 0, 0, 0, 0};
  StoreSelBounds(conv.StartNo, conv.EndNo, conv.StartOffs, conv.EndOffs, true);
  const Integer oldMinWidth = CalculateParaSectionsMinWidthDef(conv.StartNo, conv.EndNo);
  Deselect(nullptr, false);
  const Integer firstNo = conv.StartNo;
  conv.Run();

  Integer startNo = conv.StartNo, startOffs = conv.StartOffs, endNo = conv.EndNo, endOffs = conv.EndOffs;

  // Equal neighbours merge again, from one item after the range down to its first.
  LaterSetBackLiveSpellingTo(std::max(firstNo - 1, 0), 0, false);
  Integer lastNo = std::min(endNo + 1, ItemCount() - 1);
  for (Integer i = lastNo; i >= std::max(firstNo, 1); --i) {
    if (i >= ItemCount() || !CanConcateWithNext(i - 1, nullptr, false, false, nullptr)) continue;
    const Integer len = Integer(GetItem(i - 1)->ItemText.size());
    auto follow = [&](Integer& No, Integer& Offs) {
      if (No == i) {
        No = i - 1;
        Offs += len;
      } else if (No > i) {
        --No;
      }
    };
    follow(startNo, startOffs);
    follow(endNo, endOffs);
    Do_Concate(i - 1);
    GetItem(i - 1)->ClearWordPainters(0);
    --conv.ItemsAdded;
  }

  const Integer newMinWidth = CalculateParaSectionsMinWidthDef(std::min(startNo, endNo), std::max(startNo, endNo));
  const bool fullReformat =
      newMinWidth != oldMinWidth && (oldMinWidth >= DocumentWidth || newMinWidth >= DocumentWidth);
  State.Include(rvstInvalidSelection);
  try {
    Reformat_(fullReformat, paraStart, paraEnd, conv.ItemsAdded, !Recursive);
  } catch (...) {
    State.Exclude(rvstInvalidSelection);
    throw;
  }
  State.Exclude(rvstInvalidSelection);
  if (State.Contains(rvstSkipFormatting)) return;
  if (backwards)
    SetSelectionBounds(endNo, endOffs, startNo, startOffs);
  else
    SetSelectionBounds(startNo, startOffs, endNo, endOffs);
  if (backwards)
    PutCaretAtItemPos(*this, startNo, startOffs);
  else
    PutCaretAtItemPos(*this, endNo, endOffs);
  SetCurTextStyleNo(newCur);
  ChangeCaret(false, false, true, true);
  DoAfterFormatAndCaretPositioning(true);
  Change();
}

// ---------------------------------------------------------------------------------------------
// Deleting unused styles

void TRVEditRVData::MarkStylesInUse(TRVDeleteUnusedStylesData& Data) {
  if (FCurTextStyleNo != -1) FCurTextStyleNo = GetActualCurStyleNo();
  RUrozEzadRVData::MarkStylesInUse(Data);
  TRVDeleteUnusedStylesData::MarkUsed(Data.UsedTextStyles(), FCurTextStyleNo);
  TRVDeleteUnusedStylesData::MarkUsed(Data.UsedParaStyles(), FCurParaStyleNo);
}

void TRVEditRVData::AfterDeleteStyles(TRVDeleteUnusedStylesData& Data) {
  if (UndoList) UndoList->Clear();
  if (RedoList) RedoList->Clear();
  auto renumber = [](const TRVIntegerList* List, Integer& No, Integer IfDeleted) {
    if (!List || No < 0 || No >= List->Count()) return;
    const Integer n = TRVDeleteUnusedStylesData::RenumberReference(List, No);
    No = n < 0 ? IfDeleted : n;
  };
  if (Data.TextStyles()) {
    renumber(Data.UsedTextStyles(), FCurTextStyleNo, FCurTextStyleNo);
    renumber(Data.UsedTextStyles(), FPrevTextStyleNo, 0);
  }
  if (Data.ParaStyles()) renumber(Data.UsedParaStyles(), FCurParaStyleNo, FCurParaStyleNo);
  IRVEditorControl* editor = GetEditorControl();
  if (!editor || !editor->GetActiveCellEditor()) {
    // The styles keep their look under new numbers: the editor reports them again.
    const bool forced = State.Contains(rvstForceStyleChangeEvent);
    State.Include(rvstForceStyleChangeEvent);
    SetCurTextStyleNo(FCurTextStyleNo);
    SetCurParaStyleNo(FCurParaStyleNo);
    if (!forced) State.Exclude(rvstForceStyleChangeEvent);
  }
  RUrozEzadRVData::AfterDeleteStyles(Data);
}
