// The caret line and caret placement of the editing document: the stops of the caret's line, the
// platform caret made from the caret's stop, the current styles taken from the item on the
// caret's left, and the toggle between a character and its hexadecimal code at the caret.
#include <algorithm>

#include "Controls.h"
#include "RVErrors.h"
#include "RVERVData.h"
#include "RVFontInfo.h"
#include "RVFormattingState.h"
#include "RVItem.h"
#include "RVScroll.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "SysUtils.h"
#include "WinUser.h"

namespace {

bool IsHexDigit(Char c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

// Two units that make one character: a boundary between them is no caret stop.
bool SplitsPair(const TRVUnicodeString& s, Integer k) {
  return k > 0 && k < static_cast<Integer>(s.size()) && RVIsHighSurrogate(s[static_cast<size_t>(k - 1)]) &&
         RVIsLowSurrogate(s[static_cast<size_t>(k)]);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Small helpers

HWND TRVEditRVData::CaretWindow() {
  return FVazeVeda && FVazeVeda->HandleAllocated() ? FVazeVeda->WindowHandle() : nullptr;
}

bool TRVEditRVData::ControlFocused() { return FVazeVeda && FVazeVeda->HandleAllocated() && FVazeVeda->Focused(); }

bool TRVEditRVData::IsListMarkerDrawItem(Integer DrawItemNo) {
  return IsValidDrawItemNo(DrawItemNo) && GetItemStyle(DrawItems[DrawItemNo]->ItemNo) == -11;
}

// ---------------------------------------------------------------------------------------------
// The stops of the caret line

void TRVEditRVData::OnChangeCaretLine(Integer DLOffs) {
  if (CaretDrawItemNo == -1 || !IsValidDrawItemNo(CaretDrawItemNo)) {
    CharEnds->Clear();
    if (CaretDrawItemNo != -1) CaretOffs = 100000;  // none found
    return;
  }
  CaretOffs = 100000;  // none found yet
  // The stops of the line before are taken again (every keystroke builds the caret line anew);
  // those left over go at the end, also when measuring fails.
  Integer used = 0;
  struct TTrim {
    TRVCharPosCollection* Stops;
    Integer& Used;
    ~TTrim() {
      while (Stops->Count() > Used) Stops->Delete(Stops->Count() - 1);
    }
  } trim{CharEnds.get(), used};
  Integer first, last;
  GetDrawItemsOfLine(CaretDrawItemNo, first, last);
  // The caret never stands before a list marker: a caret put on it goes after it.
  if (first < last && IsListMarkerDrawItem(first)) {
    if (CaretDrawItemNo == first) {
      CaretDrawItemNo = first + 1;
      DLOffs = GetOffsBeforeDrawItem(first + 1) - 2;
    }
    ++first;
  }
  auto addStop = [&](Integer X, Integer DrawItemNo, Integer Offset) {
    auto* stop = used < CharEnds->Count() ? CharEnds->Items(used) : static_cast<TRVCharPos*>(CharEnds->Add());
    stop->X = X;
    stop->DrawItemNo = DrawItemNo;
    stop->Offset = Offset;
    return used++;
  };
  const Integer caret = CaretDrawItemNo;
  // A line of many runs (a paragraph that does not wrap) asks each run's paragraph in turn.
  TRVDisplayedParaWalks walks;
  for (Integer no = first; no <= last; ++no) {
    const TRVDrawLineInfo* d = DrawItems[no];
    const bool isText = GetItemStyle(d->ItemNo) >= 0;
    const bool wideEmpty = isText && d->TextLength == 0 && IsWideEmptyTextItem(d->ItemNo);
    const bool rtl = GetItemBiDiMode(d->ItemNo) == rvbdRightToLeft;
    const bool atCaret = no == caret;
    const bool beforeCaret = no + 1 == caret;
    // The left stop of the line's first draw item, when it is no text with characters.
    if (no == first && (!isText || wideEmpty)) {
      const Integer offset = isText ? 1 : 0;
      const Integer index = addStop(rtl ? d->Left + d->Width : d->Left, no, offset);
      if ((atCaret && DLOffs < 0) || (atCaret && offset == DLOffs + 2)) CaretOffs = index;
    }
    if (isText && d->TextLength > 0) {
      std::vector<Integer> positions;
      GetDrawItemCaretPositions(no, positions, &walks);
      const TRVUnicodeString text = DrawItems.GetString(no, Items());
      const Integer count = static_cast<Integer>(positions.size()) - 1;
      const Integer textLeft = d->Left + d->GetSpaceAtLeft();
      const Integer wanted = DLOffs + 2;  // the wanted draw-item offset
      Integer k = no == first ? 0 : 1;
      while (k <= count) {
        Integer next = k + 1;
        while (next < count && SplitsPair(text, next)) ++next;
        const Integer offset = k + 1;
        const Integer index = addStop(textLeft + positions[static_cast<size_t>(k)], no, offset);
        const bool lastBoundary = k == count;
        if (atCaret && DLOffs < 0 && k == 0) CaretOffs = index;
        if (atCaret && offset == wanted) CaretOffs = index;
        if (beforeCaret && DLOffs < 0 && lastBoundary) CaretOffs = index;
        if (atCaret && DLOffs > count - 2 && lastBoundary) CaretOffs = index;
        // An offset inside a surrogate pair shows before the pair.
        if (atCaret && !lastBoundary && wanted > offset && wanted < next + 1) CaretOffs = index;
        k = next;
      }
    } else {
      // The right stop of an object or of an empty text.
      const Integer offset = GetOffsAfterDrawItem(no);
      const Integer index = addStop(rtl ? d->Left : d->Left + d->Width, no, offset);
      if ((beforeCaret && DLOffs < 0) || (atCaret && DLOffs > (wideEmpty ? -1 : -2)) || (atCaret && offset == DLOffs + 2))
        CaretOffs = index;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Placing the caret

Integer TRVEditRVData::GetCaretWidth() {
  if (RVCaretWidth > 0) return RVCaretWidth;
  DWORD width = 0;
  if (!SystemParametersInfo(SPI_GETCARETWIDTH, 0, &width, 0)) width = 0;
  return std::max<Integer>(static_cast<Integer>(width), 1);
}

void TRVEditRVData::GetCaretRect(Integer X, Integer Y, TRect& Rect, Integer Height) {
  // The caret's bottom is its draw item's bottom.
  const Integer drawItemHeight = IsValidDrawItemNo(CaretDrawItemNo) ? DrawItems[CaretDrawItemNo]->Height : 0;
  const Integer top = Y + drawItemHeight - GetVOffs() - RVCaretExtraHeight - Height + 1;
  const Integer height = Height + 2 * RVCaretExtraHeight;
  Integer left, right;
  if (RVCaretMode == 1 && !IsCaretAtLineEnd() && GetCurrentCharCoord(left, right)) {
    Rect = TRect(left - GetHOffs(), top, right - GetHOffs(), top + height);
    FCaretPosAdjustable = false;
  } else {
    Rect = TRect(X - GetHOffs(), top, X - GetHOffs() + GetCaretWidth(), top + height);
    FCaretPosAdjustable = true;
  }
}

void TRVEditRVData::AlignCaretRect(TRect& Rect) {
  const Integer w = Rect.Width();
  if (RVCaretMode != 1) {
    if (RVCaretAlignment == 1) {
      Rect.Offset(-(w / 2), 0);
      return;
    }
    if (RVCaretAlignment != 0) return;
  } else if (!FCaretPosAdjustable) {
    return;
  }
  // In right-to-left text the caret ends at its stop.
  if (IsValidDrawItemNo(CaretDrawItemNo) && GetItemBiDiMode(DrawItems[CaretDrawItemNo]->ItemNo) == rvbdRightToLeft)
    Rect.Offset(1 - w, 0);
}

bool TRVEditRVData::GetCurrentCharCoord(Integer& Left, Integer& Right) {
  if (CaretOffs < 0 || CaretOffs >= CharEnds->Count() - 1) return false;
  const TRVCharPos* cur = CharEnds->Items(CaretOffs);
  const TRVCharPos* next = CharEnds->Items(CaretOffs + 1);
  const Integer no = next->DrawItemNo;
  if (!IsValidDrawItemNo(no)) return false;
  const Integer to = next->Offset;
  const Integer from = cur->DrawItemNo == no ? cur->Offset : GetOffsBeforeDrawItem(no);
  if (from >= to) return false;
  const TRVDrawLineInfo* d = DrawItems[no];
  if (GetItemStyle(d->ItemNo) < 0 || d->TextLength == 0) {
    Left = d->Left;
    Right = d->Left + d->Width;
    return true;
  }
  Integer l = 0, r = 0;
  if (!GetDrawItemCharRangeCoords(no, from - 1, to - 2, l, r)) return false;
  Left = l;
  Right = r;
  return true;
}

void TRVEditRVData::ChangeCaret(bool /*ForceCreate*/, bool ScrollToCaret, bool DontChangeStyle, bool RefreshBefore) {
  if (State.Contains(rvstSkipFormatting)) return;
  if (RefreshBefore && !GetVudizOderEzuvInterface()) {
    UpdateResizer();
    UpdateView();
  }
  IRVEditorControl* editor = GetEditorControl();
  const HWND wnd = CaretWindow();
  auto afterCaretMove = [&] {
    if (editor) editor->AfterCaretMove();
  };
  if (PointerState().PartialSelectedItem || GetInplaceEditor() || State.Contains(rvstCompletelySelected)) {
    if (wnd) HideCaret(wnd);
    afterCaretMove();
    return;
  }
  const bool resizing = FResizer != nullptr;
  Integer height = 0, x = 0, y = 0;
  if (resizing) {
    if (wnd) HideCaret(wnd);
    // Hidden behind the handles, the caret still stands on its stop.
    if (CaretOffs >= 0 && CaretOffs < CharEnds->Count() && IsValidDrawItemNo(CharEnds->Items(CaretOffs)->DrawItemNo))
      CaretDrawItemNo = CharEnds->Items(CaretOffs)->DrawItemNo;
    afterCaretMove();
  } else {
    if (CaretDrawItemNo != -1) {
      const bool valid = CaretOffs >= 0 && CaretOffs < CharEnds->Count() &&
                         IsValidDrawItemNo(CharEnds->Items(CaretOffs)->DrawItemNo);
      if (!valid) {
        // Back to a place that exists, then the fault is told.
        CaretDrawItemNo = DrawItems.Count() > 0 ? 0 : -1;
        CaretOffs = 0;
        if (CaretDrawItemNo == 0) {
          Integer offs = GetOffsBeforeDrawItem(0);
          SkipListMarkerDrawItem(true, offs);
          OnChangeCaretLine(offs - 2);
          CaretOffs = std::clamp(CaretOffs, 0, std::max(CharEnds->Count() - 1, 0));
        } else {
          CharEnds->Clear();
        }
        RaiseVazeVedaError(TRVErrorMessage::rverrInvalidCaretPosition);
      }
      const TRVCharPos* stop = CharEnds->Items(CaretOffs);
      CaretDrawItemNo = stop->DrawItemNo;
      if (FSelStartNo == FSelEndNo && FSelStartOffs == FSelEndOffs) {
        FSelStartNo = CaretDrawItemNo;
        FSelStartOffs = stop->Offset;
      }
      FSelEndNo = CaretDrawItemNo;
      FSelEndOffs = stop->Offset;
      height = std::clamp(DrawItems[CaretDrawItemNo]->Height + 2, RVMinCaretHeight, RVMaxCaretHeight);
      x = stop->X;
      y = GetTransformedDItemTop(CaretDrawItemNo) - 1;
    }
    const bool focused = ControlFocused();
    if (CaretHeight != 0 && focused) {
      HideCaret(wnd);
      DestroyCaret();
    }
    const bool hideReadOnly = editor && editor->GetReadOnly() && editor->GetEditorOptions().Contains(rvoHideReadOnlyCaret);
    if (height != 0 && !GetDragDropCaretInfo() && !hideReadOnly && focused) {
      if (RootEditProperties()->CustomCaretInterval > 0) {
        // The custom caret draws itself at the next tick of its timer.
        GetCaretRect(x, y, FCustomCaretRect, height);
      } else {
        TRect r;
        GetCaretRect(x, y, r, height);
        if (RVMeasureStandardCaret) {
          FCustomCaretRect = r;
          if (editor) editor->DoMeasureCustomCaret(r);
        }
        AlignCaretRect(r);
        RotateRectFromDocToScreen(r, rvtrbRoot);
        CreateCaret(wnd, nullptr, r.Width(), r.Height());
        SetCaretPos(r.Left, r.Top);
        ShowCaret(wnd);
      }
    }
    CaretHeight = height;
  }

  if (IsValidDrawItemNo(CaretDrawItemNo) && CaretOffs >= 0 && CaretOffs < CharEnds->Count()) {
    // The item that gives the current styles: at an item boundary, the one on the caret's left.
    Integer itemNo = DrawItems[CaretDrawItemNo]->ItemNo;
    if (CharEndToItemOffset(CaretOffs) <= GetOffsBeforeItem(itemNo) && itemNo > 0 && !IsFromNewLine(itemNo) &&
        !IsItemNotDisplayed(itemNo - 1) && GetItemStyle(itemNo - 1) != -11)
      --itemNo;
    const bool selected = FSelStartNo >= 0 && (FSelStartNo != FSelEndNo || FSelStartOffs != FSelEndOffs);
    if (selected && IsValidDrawItemNo(FSelEndNo)) {
      itemNo = DrawItems[FSelEndNo]->ItemNo;
      const bool backward = FSelEndNo < FSelStartNo || (FSelEndNo == FSelStartNo && FSelEndOffs < FSelStartOffs);
      if (backward && FSelEndOffs >= GetOffsAfterDrawItem(FSelEndNo) && IsValidDrawItemNo(FSelEndNo + 1)) {
        const Integer nextItemNo = DrawItems[FSelEndNo + 1]->ItemNo;
        if (!IsParaStart(nextItemNo)) itemNo = nextItemNo;
      }
    }
    TCustomRVItemInfo* item = GetItem(itemNo);
    TRVStyle* style = GetRVStyle();
    const Integer oldParaNo = FCurParaStyleNo;
    if (!DontChangeStyle) FCurParaStyleNo = item->ParaNo;
    if (item->GetBoolValueEx(rvbpDisplayActiveState, style)) {
      if (PointerState().ActiveItem != item) {
        EditPointerState().ActiveItem = item;
        Invalidate();
      }
    } else if (PointerState().ActiveItem) {
      EditPointerState().ActiveItem = nullptr;
      Invalidate();
    }
    if (!DontChangeStyle && style) {
      Integer v = item->StyleNo;
      if (v < 0) v = item->GetBoolValue(rvbpSwitchToAssStyleNo) ? item->GetActualTextStyleNo(this) : -1;
      if (v >= 0) {
        const Integer actual = GetActualStyleEx(v, item->ParaNo);
        if (v == MaxInt) v = actual;
        auto noSwitch = [&](Integer StyleNo) {
          return StyleNo >= 0 && StyleNo < style->TextStyles()->Count() &&
                 style->TextStyles()->GetItem(StyleNo)->Protection().Contains(rvprDoNotAutoSwitch);
        };
        if (noSwitch(actual)) {
          // An item that keeps the style the caret brought in (a hyperlink typed over).
          if (!noSwitch(FPrevTextStyleNo)) SetCurTextStyleNo(FPrevTextStyleNo);
        } else {
          SetCurTextStyleNo(v);
          FPrevTextStyleNo = v;
        }
      }
      if (FCurParaStyleNo != oldParaNo) {
        const bool wasForced = State.Contains(rvstForceStyleChangeEvent);
        State.Include(rvstForceStyleChangeEvent);
        try {
          SetCurParaStyleNo(FCurParaStyleNo);
        } catch (...) {
          if (!wasForced) State.Exclude(rvstForceStyleChangeEvent);
          throw;
        }
        if (!wasForced) State.Exclude(rvstForceStyleChangeEvent);
      }
    }
    if (!(editor && editor->GetReadOnly())) {
      if (item->GetBoolValueEx(rvbpHotColdJump, style) && !(editor && editor->GetEditorOptions().Contains(rvoNoCaretHighlightJumps))) {
        EditPointerState().LastJumpDIMovedAboveFirst = EditPointerState().LastJumpDIMovedAboveLast = CaretDrawItemNo;
        State.Include(rvstDrawHover);
        FCaretHoverShown = true;
        Invalidate();
      } else if (FCaretHoverShown) {
        FCaretHoverShown = false;
        State.Exclude(rvstDrawHover);
        Invalidate();
      }
    }
  }

  // The whole caret comes into view (its height, not a strip of it).
  if (!resizing && ScrollToCaret && CaretHeight != 0 && !PointerState().CaptureMouseItem) ShowRectangle(x, y, 5, CaretHeight);
  afterCaretMove();
}

// ---------------------------------------------------------------------------------------------
// Character codes

void TRVEditRVData::GetCurrentHexNumberOrChar(TRVUnicodeString& Text, Integer& ItemNo, Integer MaxLength,
                                              Integer& Offs) {
  Text.clear();
  ItemNo = GetCurItemNo();
  Offs = GetOffsetInCurItem();
  if (ItemNo < 0) return;
  // At the start of an item that continues a line, what stands before the caret is the end of
  // the previous displayed item.
  if (Offs <= GetOffsBeforeItem(ItemNo) && ItemNo > 0 && !IsDisplayedFromNewLine(ItemNo)) {
    const Integer prev = GetPrevDisplayedItemNo(ItemNo);
    if (prev >= 0) {
      ItemNo = prev;
      Offs = GetOffsAfterItem(ItemNo);
    }
  }
  if (GetItemStyle(ItemNo) < 0) return;
  const TRVUnicodeString& s = GetItem(ItemNo)->ItemText;
  Offs = std::min<Integer>(Offs - 1, static_cast<Integer>(s.size()));
  if (Offs < 1) return;
  Integer start = Offs;
  while (start > 0 && Offs - start < MaxLength && IsHexDigit(s[static_cast<size_t>(start - 1)])) --start;
  if (start < Offs) {
    Text = s.substr(static_cast<size_t>(start), static_cast<size_t>(Offs - start));
    return;
  }
  const Integer n = Offs >= 2 && RVIsLowSurrogate(s[static_cast<size_t>(Offs - 1)]) &&
                            RVIsHighSurrogate(s[static_cast<size_t>(Offs - 2)])
                        ? 2
                        : 1;
  Text = s.substr(static_cast<size_t>(Offs - n), static_cast<size_t>(n));
}

bool TRVEditRVData::ReplaceCharCode() {
  IRVEditorControl* editor = GetEditorControl();
  const bool selected = SelectionExists(false, false);
  TRVUnicodeString source;
  Integer itemNo = -1, offs = 0;
  if (selected) {
    source = GetSelTextW(false);
    const size_t len = source.size();
    if (len >= 7) return false;
    if (len >= 2) {
      const bool hex = std::all_of(source.begin(), source.end(), IsHexDigit);
      if (!hex && len > 2) return false;
      // Two characters only as one surrogate pair: a two-digit code is not turned.
      if (len == 2 && !(RVIsHighSurrogate(source[0]) && RVIsLowSurrogate(source[1]))) return false;
    }
  } else {
    GetCurrentHexNumberOrChar(source, itemNo, 6, offs);
  }
  if (source.empty()) return false;
  const Integer len = static_cast<Integer>(source.size());
  auto selectAndTakeStyle = [&](Integer From, Integer To) {
    if (selected) return;
    SetSelectionBounds(itemNo, From, itemNo, To);
    SetCurTextStyleNo(GetItemStyle(itemNo));
  };
  TRVUnicodeString result;
  if (len >= 2 && IsHexDigit(source[0])) {
    Cardinal code = 0;
    for (Char c : source) code = code * 16 + static_cast<Cardinal>(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
    // Not a character: beyond the code space, or a surrogate that would stand alone in the text.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    selectAndTakeStyle(offs - len + 1, offs + 1);
    result = RVCodePointToString(code);
  } else if (len == 1) {
    selectAndTakeStyle(offs, offs + 1);
    result = IntToHex(static_cast<Integer>(source[0]), 4);
  } else if (len == 2 && RVIsHighSurrogate(source[0]) && RVIsLowSurrogate(source[1])) {
    selectAndTakeStyle(offs - 1, offs + 1);
    result = IntToHex(static_cast<Integer>(RVSurrogatePairToCodePoint(source[0], source[1])), 4);
  } else {
    return false;
  }
  if (editor) editor->InsertTextW(result);
  return true;
}
