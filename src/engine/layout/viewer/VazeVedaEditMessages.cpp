// The viewer answers the standard messages by which other programs and accessibility tools read
// and select the text of an edit control. Positions are linear character positions over the
// whole document tree, with line breaks counted as CR LF.
//
// Positions from a message are clamped: a negative start counts as 0, an end before a start
// gives nothing, and a caller's buffer is never written beyond the room it gives.
#include <algorithm>

#include "RVFormatUtils.h"
#include "RVItem.h"
#include "RVLinear.h"
#include "RVRVData.h"
#include "VazeVeda.h"
#include "WinUser.h"

namespace {

// Line breaks are CR LF in every message.
constexpr Integer kLineBreakLen = 2;
using rvformat::kListMarkerStyle;

// Copies at most Capacity - 1 characters and a terminating zero; the count copied.
Integer CopyToBuffer(const TRVUnicodeString& Text, WCHAR* Buffer, Integer Capacity) {
  // With no buffer or no room even the terminator is left out. With a capacity of 1 just the
  // terminator is written and 0 comes back. Five characters into a capacity of 4 copy three, put
  // the zero at index 3 and return 3.
  if (!Buffer || Capacity <= 0) return 0;
  const Integer n = std::min(static_cast<Integer>(Text.size()), Capacity - 1);
  std::copy_n(Text.data(), n, Buffer);
  Buffer[n] = 0;
  return n;
}

bool IsTextItem(TCustomRVData* Data, Integer ItemNo) { return Data->GetItem(ItemNo)->StyleNo >= 0; }

// An item that is not text takes one linear position, whatever it holds, so its offsets are 0
// before it and 1 after it.
Integer ItemTextLength(TCustomRVData* Data, Integer ItemNo) {
  return IsTextItem(Data, ItemNo) ? static_cast<Integer>(Data->GetItemTextW(ItemNo).size()) : 1;
}

}  // namespace

TCustomRVFormattedData* TCustomVazeVeda::InnermostChosenData() {
  return RVData ? dynamic_cast<TCustomRVFormattedData*>(RVData->GetTopLevelChosenRVData()) : nullptr;
}

bool TCustomVazeVeda::PositionFromLinear(Integer LinearPos, TCustomRVFormattedData*& Data, Integer& ItemNo,
                                         Integer& Offs) {
  // False means that no item was found for the position or that its document is not a formatted
  // one, and the callers then use their own fallback. A negative position is read as 0 here, so a
  // caller for which a negative means the selection must test for that first.
  TCustomRVData* found = nullptr;
  Integer pos = std::max(LinearPos, 0);
  if (!RVGetItemPosFromLinear(this, RVData, pos, kLineBreakLen, Offs, ItemNo, found)) return false;
  Data = dynamic_cast<TCustomRVFormattedData*>(found->GetRVData());
  return Data != nullptr;
}

// ---------------------------------------------------------------------------------------------
// The messages

bool TCustomVazeVeda::DispatchEditMessage(TMessage& Message) {
  // Messages outside this list leave at once, before the viewer's state is looked at. A new
  // message needs a case in this switch and in the one below, or it is refused here.
  switch (Message.Msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETTEXT:
    case EM_GETSEL:
    case EM_SETSEL:
    case EM_GETTEXTRANGE:
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR:
    case EM_LINEINDEX:
    case EM_LINELENGTH: break;
    default: return false;
  }
  // False leaves Message.Result untouched. The handlers below use RVData without testing it again,
  // so this test has to come before them.
  if (!Flags.Contains(rvflCanProcessGetText) || Destroying() || !RVData) return false;
  const bool hasItems = RVData->ItemCount() > 0;
  switch (Message.Msg) {
    case WM_GETTEXT: {
      Message.Result = 0;
      // WParam is unsigned and can be wider than Integer; the cap keeps a huge capacity from
      // turning negative in the cast.
      const auto capacity = static_cast<Integer>(std::min<WPARAM>(Message.WParam, MaxInt));
      if (capacity == 0 || !hasItems) return true;
      TRVUnicodeString text;
      RVGetTextRange(this, 0, -1, text, kLineBreakLen);
      auto* buffer = reinterpret_cast<WCHAR*>(Message.LParam);
      // Without a buffer the answer is the count that would have been copied: ten characters and a
      // capacity of 6 give 5.
      Message.Result = buffer ? CopyToBuffer(text, buffer, capacity)
                              : std::min(static_cast<Integer>(text.size()), capacity - 1);
      return true;
    }
    case WM_GETTEXTLENGTH: Message.Result = hasItems ? RVGetTextLength(this, kLineBreakLen) : 0; return true;
    case WM_SETTEXT: {
      const auto* text = reinterpret_cast<const WCHAR*>(Message.LParam);
      Message.Result = 0;
      // A null text is refused before Clear, so the document survives it and the result stays 0.
      if (!text) return true;
      Clear();
      RVData->AddTextNL(TRVUnicodeString(text), 0, 0, 0, false, TRVTag());
      Format();
      Message.Result = 1;
      return true;
    }
    case EM_GETSEL: Message.Result = EMGetSel(Message.WParam, Message.LParam); return true;
    case EM_SETSEL:
      // The detour through intptr_t keeps the sign, so that a start sent as -1 reaches EMSetSel as
      // -1, which it tests for.
      EMSetSel(static_cast<Integer>(static_cast<intptr_t>(Message.WParam)), static_cast<Integer>(Message.LParam));
      Message.Result = 0;
      return true;
    case EM_GETTEXTRANGE: Message.Result = EMGetTextRange(reinterpret_cast<TEXTRANGEW*>(Message.LParam)); return true;
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
      // The two messages differ just in where the position travels: WParam for the first, LParam
      // for the second.
      const LPARAM param = Message.Msg == EM_LINEFROMCHAR ? static_cast<LPARAM>(Message.WParam) : Message.LParam;
      Message.Result = hasItems ? EMLineFromChar(static_cast<Integer>(param)) : 0;
      return true;
    }
    case EM_LINEINDEX:
      Message.Result = hasItems ? EMLineIndex(static_cast<Integer>(static_cast<intptr_t>(Message.WParam))) : 0;
      return true;
    case EM_LINELENGTH:
      Message.Result = hasItems ? EMLineLength(static_cast<Integer>(static_cast<intptr_t>(Message.WParam))) : 0;
      return true;
  }
  return false;
}

// The length is negative when the selection was made backwards, so the ends are sorted first: a
// start of 10 with a length of -4 gives 6 and 10. Either pointer may be null. Ends of 3 and 7 pack
// into 7 * 65536 + 3 = 458755.
LRESULT TCustomVazeVeda::EMGetSel(WPARAM StartPtr, LPARAM EndPtr) {
  Integer start = 0, length = 0;
  RVGetLinearSelection(this, start, length, kLineBreakLen);
  const Integer lo = std::min(start, start + length), hi = std::max(start, start + length);
  if (StartPtr) *reinterpret_cast<DWORD*>(StartPtr) = static_cast<DWORD>(lo);
  if (EndPtr) *reinterpret_cast<DWORD*>(EndPtr) = static_cast<DWORD>(hi);
  // The halves are packed in unsigned arithmetic: positions beyond 65535 wrap, as the
  // platform's answer does, without overflowing.
  const uint32_t packed = static_cast<uint32_t>(hi) * 65536u + static_cast<uint32_t>(lo);
  return static_cast<LRESULT>(packed);
}

// Two pairs are special: a start of -1 drops the selection, and 0 with -1 selects everything.
// Otherwise the ends become a start and a length. In a text of 20 characters, (5, -1) selects from
// 5 with a length of 15, and (-3, 4) from 0 with a length of 4.
void TCustomVazeVeda::EMSetSel(Integer Start, Integer End) {
  if (Start == -1) {
    RVData->Deselect(nullptr, true);
  } else if (Start == 0 && End == -1) {
    RVData->SelectAll();
  } else {
    Start = std::max(Start, 0);
    // An end before 0 reaches the end of the text, as an edit control's does.
    if (End < 0) End = RVGetTextLength(this, kLineBreakLen);
    RVSetLinearSelection(this, Start, End - Start, kLineBreakLen);
  }
  Invalidate();
}

// A negative cpMax reads to the end of the text, and one at or before the start leaves the text
// empty, so just the terminator is written. A cpMin of 2 and a cpMax of 6 ask for four characters;
// cchTextMax includes the terminator, so with room for 3 two of them arrive.
LRESULT TCustomVazeVeda::EMGetTextRange(TEXTRANGEW* Range) {
  if (!Range || !Range->lpstrText || Range->cchTextMax <= 0) return 0;
  const Integer first = std::max<Integer>(Range->chrg.cpMin, 0);
  TRVUnicodeString text;
  if (Range->chrg.cpMax < 0)
    RVGetTextRange(this, first, -1, text, kLineBreakLen);
  else if (Range->chrg.cpMax > first)
    RVGetTextRange(this, first, Range->chrg.cpMax - first, text, kLineBreakLen);
  return CopyToBuffer(text, Range->lpstrText, Range->cchTextMax);
}

// A negative position asks for the line where the selection starts. The answer counts from 0 while
// GetLineNoEx counts from 1, hence the final subtraction.
Integer TCustomVazeVeda::EMLineFromChar(Integer Pos) {
  TCustomRVFormattedData* data = nullptr;
  Integer itemNo = -1, offs = 0;
  bool lineBegin = false;
  if (Pos < 0) {
    data = InnermostChosenData();
    if (!data) return 0;
    Integer startNo = -1, endNo = -1, startOffs = 0, endOffs = 0;
    data->GetSelBounds(startNo, endNo, startOffs, endOffs, true);
    if (startNo < 0) return 0;
    // GetSelBounds answers in draw items. Where an item wraps, the end of one line and the start
    // of the next become the same item offset, so the side is noted here before DrawItem2Item
    // loses it.
    lineBegin = startOffs <= data->GetOffsBeforeDrawItem(startNo);
    data->DrawItem2Item(startNo, startOffs, itemNo, offs);
  } else if (!PositionFromLinear(Pos, data, itemNo, offs)) {
    // Beyond the end: the end of the last item.
    data = RVData;
    // There is at least one item here, because DispatchEditMessage answers 0 for an empty document
    // without calling this method.
    itemNo = RVData->ItemCount() - 1;
    offs = RVData->GetOffsAfterItem(itemNo);
  }
  return data->GetLineNoEx(itemNo, offs, lineBegin, RVData) - 1;
}

Integer TCustomVazeVeda::EMLineIndex(Integer Line) {
  TCustomRVData* data = nullptr;
  Integer itemNo = -1, offs = 0;
  if (Line >= 0) {
    Integer lineNo = Line + 1;
    if (!RVData->GetPositionAtLine(lineNo, data, itemNo, offs)) return -1;
  } else {
    TCustomRVFormattedData* chosen = InnermostChosenData();
    if (!chosen) return 0;
    Integer startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    chosen->GetSelectionBoundsEx(startNo, startOffs, endNo, endOffs, true);
    if (startNo < 0) return 0;
    data = chosen;
    itemNo = startNo;
    offs = startOffs;
    // An item with documents of its own keeps the selection's position. For others the position
    // moves back to the start of the line, by way of the draw items.
    if (!chosen->GetItem(startNo)->GetBoolValue(rvbpHasSubRVData)) {
      Integer d = -1, dOffs = 0;
      chosen->Item2DrawItem(startNo, startOffs, d, dOffs, rvdpBetterBelow);
      // The walk goes back to the draw item marked FromNewLine, which opens the line, and stops at
      // draw item 0 at the latest.
      if (chosen->IsValidDrawItemNo(d)) {
        while (d > 0 && !chosen->DrawItems[d]->FromNewLine) --d;
        // A line that opens with a list marker begins at what the marker numbers.
        if (chosen->GetItem(chosen->DrawItems[d]->ItemNo)->StyleNo == kListMarkerStyle &&
            d + 1 < chosen->DrawItems.Count() && !chosen->DrawItems[d + 1]->FromNewLine)
          ++d;
        chosen->DrawItem2Item(d, chosen->GetOffsBeforeDrawItem(d), itemNo, offs);
      }
    }
  }
  Integer pos = 0;
  // The position found lies in data, which may be a nested document; this turns it into a linear
  // position over the whole tree.
  if (!RVGetLinearCharPos(this, RVData, data, kLineBreakLen, pos, offs, itemNo)) return -1;
  return pos;
}

// For a position of 0 or more this is the length of its line. A negative one asks for the
// characters on the lines the selection touches that are not selected. Take one text item wrapped
// into lines of 20 and 30 characters, selected from offset 6 to 31: 50 - 25 = 25, which is 5
// before the selection and 20 after it.
Integer TCustomVazeVeda::EMLineLength(Integer Pos) {
  TCustomRVFormattedData* data = nullptr;
  Integer startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
  if (Pos < 0) {
    data = InnermostChosenData();
    if (!data) return 0;
    data->GetSelectionBoundsEx(startNo, startOffs, endNo, endOffs, true);
    if (startNo < 0 || endNo < 0) return 0;
  } else {
    if (!PositionFromLinear(Pos, data, startNo, startOffs)) return 0;
    endNo = startNo;
    endOffs = startOffs;
  }
  const bool same = startNo == endNo && startOffs == endOffs;
  if (same && data->GetItem(startNo)->GetBoolValue(rvbpHasSubRVData)) return 0;
  // The characters of the lines that the range touches...
  Integer d1 = -1, d2 = -1, o = 0;
  // The start asks for the draw item below and the end for the one above, so that a selection that
  // ends exactly at a wrap does not bring in the line after it.
  data->Item2DrawItem(startNo, startOffs, d1, o, rvdpBetterBelow);
  data->Item2DrawItem(endNo, endOffs, d2, o, rvdpBetterAbove);
  if (!data->IsValidDrawItemNo(d1) || !data->IsValidDrawItemNo(d2)) return 0;
  Integer first = 0, last = 0, unused = 0;
  data->GetDrawItemsOfLine(d1, first, unused);
  data->GetDrawItemsOfLine(d2, unused, last);
  Integer count = 0;
  for (Integer i = first; i <= last; ++i) {
    const TRVDrawLineInfo* d = data->DrawItems[i];
    count += IsTextItem(data, d->ItemNo) ? d->TextLength : 1;
  }
  if (same) return count;
  // ... less those inside it.
  if (startNo == endNo) return count - (endOffs - startOffs);
  // Offsets in text run from 1 to the length plus 1, those of other items are 0 or 1, so the two
  // kinds need different sums. A start at offset 9 in a text of 12 removes 4 characters, and an
  // end at offset 4 removes 3.
  const bool startText = IsTextItem(data, startNo), endText = IsTextItem(data, endNo);
  count -= startText ? ItemTextLength(data, startNo) - startOffs + 1 : 1 - startOffs;
  count -= endText ? endOffs - 1 : endOffs;
  // Items strictly between the ends are selected whole. Those not displayed are left out, since
  // the count was made from draw items.
  for (Integer i = startNo + 1; i < endNo; ++i)
    if (!data->IsItemNotDisplayed(i)) count -= ItemTextLength(data, i);
  return count;
}

// ---------------------------------------------------------------------------------------------
// Timer 2

bool TCustomVazeVeda::DispatchAnimationTimer(TMessage& Message) {
  // The timer's id travels in WParam. Another id gives false with nothing done, so the caller can
  // still handle it.
  if (Message.Msg != WM_TIMER || Message.WParam != 2) return false;
  AnimationTimer();
  return true;
}
