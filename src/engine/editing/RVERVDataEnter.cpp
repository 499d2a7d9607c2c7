// Enter and Shift+Enter at the caret: a new paragraph, or a new line of the same paragraph. Inside
// a text the item is split; at a line boundary an empty text item makes the new line, in the
// paragraph and text styles that follow the current ones. A list paragraph goes on as a new list
// item, and Enter in an empty list item leaves the list. Each press is one undo step that it
// closes itself, and only the touched paragraphs are formatted again.
#include <algorithm>

#include "RVDataRootProps.h"
#include "RVEditChange.h"
#include "RVERVData.h"
#include "RVFontInfo.h"
#include "RVFuncs.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"

namespace {

bool IsMarkerOfList(TCustomRVItemInfo* Item) { return Item && Item->StyleNo == -11; }
bool TakesWholeWidth(TCustomRVItemInfo* Item) { return Item->GetBoolValue(rvbpFullWidth); }

bool UsesStyleTemplates(TRVEditRVData& Data) {
  TRVDataRootProperties* props = Data.GetRootProperties();
  return props && props->UseStyleTemplates;
}

TRVStyleTemplate* FindTemplate(TRVStyle* Style, TRVStyleTemplateId Id) {
  TRVStyleTemplateCollection* templates = Style->StyleTemplates();
  return templates ? templates->FindItemById(Id) : nullptr;
}

// One Enter: its options, the caret's item and where the changed paragraphs' draw items are.
struct TEnterKey : TRVEditChange {
  bool Shift = false;
  bool Recursive = false;
  Integer I = -1;
  Integer FirstDrawItemNo = 0, LastDrawItemNo = -1;


  // The list marker that begins the paragraph of ItemNo; -1 when none (OnlyDisplayed: none
  // that is shown).
  Integer ParaMarker(Integer ItemNo, bool OnlyDisplayed) {
    const Integer first = Data.GetFirstParaItem(ItemNo);
    if (!IsMarkerOfList(At(first))) return -1;
    return OnlyDisplayed && Data.IsItemNotDisplayed(first) ? -1 : first;
  }
  // A copy of the paragraph's marker (a new list item of the same list and level) at DestItemNo.
  void InsertMarkerCopy(Integer MarkerNo, Integer DestItemNo) {
    bool fr = false;
    Data.InsertParaMarkerCopy(MarkerNo, DestItemNo, false, true, fr);
    Or(fr);
  }
  // The caret goes before the first draw item of ItemNo (after a list marker), the numbers of
  // the list that a marker copy joined are renewed, and the edit reports its end.
  void Finish(bool Full, Integer ItemsInserted, Integer CaretItemNo, Integer MarkerNo) {
    Data.Reformat_(Full, FirstDrawItemNo, LastDrawItemNo, ItemsInserted, true);
    // The current styles are those that Enter chose: the caret does not take them from the text.
    Integer di = -1, dOffs = 0;
    Data.Item2DrawItem(CaretItemNo, Data.GetOffsBeforeItem(CaretItemNo), di, dOffs, rvdpBetterBelow);
    if (di >= 0 && IsMarkerOfList(At(Data.DrawItems[di]->ItemNo)) && di + 1 < Data.DrawItems.Count()) {
      ++di;
      dOffs = Data.GetOffsBeforeDrawItem(di);
    }
    Data.CaretDrawItemNo = di;
    Data.OnChangeCaretLine(dOffs - 2);
    Data.ChangeCaret(false, true, true, false);
    if (MarkerNo >= 0) Data.UpdateRangeAfterMarkersOrSeq(MarkerNo, MarkerNo);
    Data.DoAfterFormatAndCaretPositioning(true);
  }

  bool EnterBeforeItem(Integer J, Integer MinWidth);
  bool EnterAfterItem(Integer MinWidth);
  bool EnterInsideTextItem(Integer P, Integer MinWidth);
  bool EnterAtLineBoundary(bool AtEnd);
  bool LeaveList();
};

bool TEnterKey::EnterBeforeItem(Integer J, Integer MinWidth) {
  if (Data.IsProtected(J, rvprParaStartProtect) || (J > 0 && Data.IsSticking(J - 1, true))) return Refuse();
  bool fr = false;
  Integer inserted = 0, markerNo = -1;
  if (Shift) {
    Data.Do_NewLine(J, false, -1, fr);
    Or(fr);
    Data.Do_BR(J, true, fr);
    Or(fr);
  } else if (const Integer marker = ParaMarker(J, true); marker >= 0) {
    // A new list item begins with J.
    InsertMarkerCopy(marker, J);
    markerNo = J;
    inserted = 1;
  } else {
    Data.Do_NewLine(J, false, -1, fr);
    Or(fr);
  }
  Data.LaterSetBackLiveSpellingTo(J, 0, false);
  Finish(FR || MinWidth >= Data.DocumentWidth, inserted, J + inserted, markerNo);
  return true;
}

bool TEnterKey::EnterAfterItem(Integer MinWidth) {
  const Integer next = Data.CaretDrawItemNo + 1;
  if (next >= Data.DrawItems.Count()) return false;
  const Integer j = Data.DrawItems[next]->ItemNo;
  if (j == I || Data.IsDisplayedFromNewLine(j)) return false;
  return EnterBeforeItem(j, MinWidth);
}

bool TEnterKey::EnterInsideTextItem(Integer P, Integer MinWidth) {
  TCustomRVItemInfo* item = At(I);
  if (item->StyleNo < 0 || Data.IsProtected(I, rvprParaStartProtect) || Data.IsProtected(I, rvprModifyProtect))
    return Refuse();
  const TRVUnicodeString old = item->ItemText;
  TRVUnicodeString tail = old.substr(static_cast<size_t>(P - 1));
  Data.Do_DeleteSubstring(I, P, -1);
  std::unique_ptr<TCustomRVItemInfo> fresh = Data.CreateSplitTextItem(item);
  fresh->ExcludeOption(rvioSameAsPrev);
  Data.ApplyItemTextEditEventNoUndo(old, I);
  Integer at = I + 1, markerNo = -1;
  if (Shift) {
    fresh->SetBR(true);
  } else if (const Integer marker = ParaMarker(I, true); marker >= 0) {
    InsertMarkerCopy(marker, I + 1);
    markerNo = I + 1;
    fresh->SetSameAsPrev(true);
    at = I + 2;
  }
  bool fr = false;
  Data.Do_InsertItem(at, tail, std::move(fresh), false, fr);
  Or(fr);
  Data.ApplyItemTextEditEventNoUndo(old, at);
  Data.LaterSetBackLiveSpellingTo(I, 0, false);
  Finish(FR || MinWidth >= Data.DocumentWidth, at - I, at, markerNo);
  return true;
}

// An empty list item leaves its list: Backspace removes the marker, and Enter runs again on the
// line, now a paragraph of its own. Both go into this key's undo step.
bool TEnterKey::LeaveList() {
  Data.SetUndoGroupMode(true);
  bool done = false;
  try {
    done = Data.OnBackSpacePress_(false, false, 0, false);
    if (done) Data.OnEnterPress_(Shift, true);
  } catch (...) {
    Data.SetUndoGroupMode(false);
    throw;
  }
  Data.SetUndoGroupMode(false);
  return done;
}

bool TEnterKey::EnterAtLineBoundary(bool AtEnd) {
  TCustomRVItemInfo* item = At(I);
  const bool firstStop = Data.CaretOffs == 0 && Data.CharEnds->Count() > 1;
  if (Data.IsProtected(I, rvprParaStartProtect) ||
      (firstStop ? I > 0 && Data.IsSticking(I - 1, true) : Data.IsSticking(I, true)))
    return Refuse();
  // The line section of I, with the items that are not shown around it.
  Integer first = I, last = I;
  Data.ExpandToParaSection(I, I, first, last);
  while (first > 0 && Data.IsItemNotDisplayed(first - 1)) Data.ExpandToParaSection(first - 1, last, first, last);
  while (last + 1 < Data.ItemCount() && Data.IsItemNotDisplayed(last + 1))
    Data.ExpandToParaSection(first, last + 1, first, last);
  if (IsMarkerOfList(At(first)) && first < last) ++first;
  bool shift = Shift;
  if (shift && ((AtEnd && At(last)->ParaNo != item->ParaNo) || (!AtEnd && I != first))) shift = false;
  if (!shift && !Recursive && item->StyleNo >= 0 && !RVEnterKeepsEmptyListItems && item->ItemText.empty()) {
    const Integer prev = Data.GetPrevDisplayedItemNo(I);
    if (prev >= 0 && IsMarkerOfList(At(prev))) return LeaveList();
  }
  // The styles that follow.
  if (AtEnd)
    Data.SetCurTextStyleNo(Data.GetNextStyleNo(item->StyleNo >= 0 ? Data.GetActualStyle(item) : -1, item->ParaNo, true));
  const bool lineBreakFollows = last + 1 < Data.ItemCount() && At(last + 1)->BR();
  if (!shift && !lineBreakFollows) {
    if (AtEnd)
      Data.SetCurParaStyleNo(Data.GetNextParaNo(item->ParaNo));
    else if (Data.IsParaProtected(item->ParaNo, rvpaoReadOnly))
      Data.SetCurParaStyleNo(0);
  }
  Integer styleNo = Data.FCurTextStyleNo;
  if (TRVStyle* style = Data.GetRVStyle()) {
    const Integer actual = Data.GetActualStyleEx(Data.FCurTextStyleNo, Data.FCurParaStyleNo);
    if (actual >= 0 && actual < style->TextStyles()->Count() &&
        style->TextStyles()->GetItem(actual)->Protection().Contains(rvprModifyProtect))
      styleNo = 0;
  }
  std::unique_ptr<TCustomRVItemInfo> fresh =
      Data.CreateTextItem(TRVTag(), shift ? item->ParaNo : Data.FCurParaStyleNo, false, false, styleNo);
  if (styleNo == item->StyleNo) {
    fresh->SetTag(RVCopyTag(item->Tag()));
    fresh->SetHint(item->Hint());
  }
  // Where the new item goes, and the item that gets the caret.
  Integer pos, caretItem, inserted = 1, markerNo = -1;
  bool fr = false;
  if (AtEnd) {
    if (shift) fresh->SetBR(!TakesWholeWidth(item));
    pos = last + 1;
    if (const Integer marker = ParaMarker(I, false); !shift && marker >= 0 && fresh->ParaNo == item->ParaNo) {
      // The new paragraph is a new list item.
      InsertMarkerCopy(marker, pos);
      markerNo = pos;
      ++pos;
      fresh->SetSameAsPrev(true);
      ++inserted;
    }
    caretItem = pos;
  } else {
    pos = first;
    caretItem = I + 1;
    const bool markerBefore = first > 0 && IsMarkerOfList(At(first - 1));
    if (!shift) {
      if (markerBefore) fresh->SetSameAsPrev(true);
      if (const Integer marker = ParaMarker(I, true); marker >= 0) {
        // The old list item keeps its marker and gets the empty line; the text moves down to a
        // new list item.
        InsertMarkerCopy(marker, first);
        markerNo = first;
        Data.Do_NewLine(first + 1, true, -1, fr);
        Or(fr);
        ++caretItem;
        ++inserted;
      } else {
        Data.Do_NewLine(first, false, -1, fr);
        Or(fr);
        // A line that began with a line break begins its own paragraph now.
        Data.Do_BR(first, false, fr);
        Or(fr);
      }
    } else if (markerBefore) {
      fresh->SetSameAsPrev(true);
      Data.Do_NewLine(first, false, -1, fr);
      Or(fr);
      Data.Do_BR(first, true, fr);
      Or(fr);
    } else {
      fresh->SetBR(item->BR() && I > 0 && !TakesWholeWidth(At(I - 1)));
      // The new empty line starts the paragraph now: the page break and the clearing of the
      // text flow, which only a paragraph start carries, go to it.
      if (Data.IsParaStart(first) && !TakesWholeWidth(At(first))) {
        fresh->SetPageBreakBefore(At(first)->PageBreakBefore());
        fresh->SetClearLeft(At(first)->ClearLeft());
        fresh->SetClearRight(At(first)->ClearRight());
        Data.Do_PageBreak(first, false);
        Data.Do_ClearTextFlow(first, false, false);
      }
      Data.Do_BR(first, true, fr);
      Or(fr);
    }
  }
  // A line of a paragraph has the paragraph's style.
  if ((fresh->SameAsPrev() || fresh->BR()) && pos > 0) fresh->ParaNo = At(pos - 1)->ParaNo;
  TRVUnicodeString s;
  Data.Do_InsertItem(pos, s, std::move(fresh), false, fr);
  Or(fr);
  if (markerNo >= pos) ++markerNo;
  // A checkpoint at the start of the line stays at the start.
  if (pos < caretItem && At(caretItem)->Checkpoint() && !Data.IsProtected(caretItem, rvprModifyProtect))
    Data.Do_MoveCP(caretItem, pos);
  Data.LaterSetBackLiveSpellingTo(pos, 0, false);
  Finish(FR, inserted, caretItem, markerNo);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The styles that follow

Integer TRVEditRVData::GetNextParaNo(Integer ParaNo) {
  TRVStyle* style = GetRVStyle();
  if (!style || ParaNo < 0 || ParaNo >= style->ParaStyles()->Count()) return ParaNo;
  TParaInfo* para = style->ParaStyles()->GetItem(ParaNo);
  if (UsesStyleTemplates(*this)) {
    TRVStyleTemplate* t = FindTemplate(style, para->StyleTemplateId());
    TRVStyleTemplate* next = t ? t->Next() : nullptr;
    if (next && next != t) {
      TParaInfo temp(nullptr);
      temp.Assign(para);
      TRVStyleTemplate::UpdateModifiedParaStyleProperties(t, &temp);
      TRVStyleTemplate::ApplyToParaStyle(next, &temp);
      return GetOrAddParaStyle(&temp);
    }
  } else if (para->NextParaNo() >= 0 && para->NextParaNo() < style->ParaStyles()->Count()) {
    return para->NextParaNo();
  }
  return IsParaProtected(ParaNo, rvpaoReadOnly) ? 0 : ParaNo;
}

Integer TRVEditRVData::GetNextStyleNo(Integer StyleNo, Integer ParaNo, bool NewPara) {
  if (StyleNo < 0) StyleNo = FCurTextStyleNo;
  TRVStyle* style = GetRVStyle();
  if (!style || StyleNo < 0 || StyleNo >= style->TextStyles()->Count()) return FCurTextStyleNo;
  TFontInfo* font = style->TextStyles()->GetItem(StyleNo);
  if (!UsesStyleTemplates(*this)) {
    const Integer next = font->NextStyleNo();
    if (StyleNo == FCurTextStyleNo && next >= 0 && next < style->TextStyles()->Count()) return next;
    return FCurTextStyleNo;
  }
  if (!font->Jump() && !NewPara) return StyleNo;
  TRVStyleTemplate* t = FindTemplate(style, font->StyleTemplateId());
  TRVStyleTemplate* paraTemplate = FindTemplate(style, font->ParaStyleTemplateId());
  TRVStyleTemplate* base = paraTemplate;
  if (NewPara && paraTemplate) base = paraTemplate->Next() ? paraTemplate->Next() : paraTemplate;
  if (NewPara && base == paraTemplate && IsParaProtected(ParaNo, rvpaoReadOnly) && style->ParaStyles()->Count() > 0)
    base = FindTemplate(style, style->ParaStyles()->GetItem(0)->StyleTemplateId());
  TFontInfo temp(nullptr);
  temp.Assign(font);
  TRVStyleTemplate::UpdateModifiedTextStyleProperties(t, &temp, paraTemplate);
  temp.SetJump(false);
  // A hyperlink's template does not go on into the new text.
  TRVStyleTemplate::ApplyToTextStyle(font->Jump() ? nullptr : t, &temp, base);
  temp.SetParaStyleTemplateId(base ? base->Id() : -1);
  return GetOrAddTextStyle(&temp);
}

// ---------------------------------------------------------------------------------------------
// The key

bool TRVEditRVData::OnEnterPress_(bool Shift, bool Recursive) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return false;
  CaretDrawItemNo = CharEnds->Items(CaretOffs)->DrawItemNo;
  const Integer I = DrawItems[CaretDrawItemNo]->ItemNo;
  TCustomRVItemInfo* item = GetItem(I);
  const bool readOnly = IsItemParaProtected(I);
  if (IsParaProtected(item->ParaNo, rvpaoDoNotWantReturns) || (Shift && readOnly)) {
    Beep();
    return false;
  }
  TEnterKey key{{*this}, Shift, Recursive, I};
  const bool atStart = CaretAtStartOfParaOrLine(false, true), atEnd = CaretAtEndOfParaOrLine(false);
  if (readOnly && !((atStart && CaretAtStartOfParaOrLine(true, true)) || (atEnd && CaretAtEndOfParaOrLine(true)))) {
    Beep();
    return false;
  }
  // The draw items of the caret's paragraph: its lines after the caret may go to the new
  // paragraph, out of a list or into a new list item.
  key.FirstDrawItemNo = CharEnds->Items(0)->DrawItemNo;
  key.LastDrawItemNo = CharEnds->Items(CharEnds->Count() - 1)->DrawItemNo;
  {
    Integer first = -1, last = -1;
    Item2FirstDrawItem(GetDisplayedParaStartItemNo(I), first);
    Item2LastDrawItem(GetDisplayedParaEndItemNo(I), last);
    if (first >= 0) key.FirstDrawItemNo = std::min(key.FirstDrawItemNo, first);
    key.LastDrawItemNo = std::max(key.LastDrawItemNo, last);
  }
  BeginUndoSequence(rvutMiscTyping, true);
  bool done = false;
  try {
    if (atStart || atEnd) {
      done = key.EnterAtLineBoundary(atEnd && CaretOffs == CharEnds->Count() - 1);
    } else {
      const Integer minWidth = CalculateParaSectionMinWidthDef(I);
      const Integer p = CharEndToItemOffset(CaretOffs);
      if (p > GetOffsBeforeItem(I) && p < GetOffsAfterItem(I))
        done = key.EnterInsideTextItem(p, minWidth);
      else if (p >= GetOffsAfterItem(I))
        done = key.EnterAfterItem(minWidth);
      else
        done = key.EnterBeforeItem(I, minWidth);
    }
  } catch (...) {
    EndUndoSequence();
    throw;
  }
  EndUndoSequence();
  return done;
}
