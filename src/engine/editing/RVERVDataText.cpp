// Typing and text insertion at the caret, and RVF or RTF read into the document at the caret.
//
// A character typed into a text item of the current text style goes straight into the item and
// joins the newest typing step; everything else makes items: one text item per line of the
// inserted text, tab items, page breaks, copies of the list marker for new list paragraphs. The
// first new item goes in through the caret insertion (which may split the caret's item and
// records itself); the others follow it directly and one record covers them all. Neighbours that
// can merge with what came in are merged afterwards, and only the touched paragraphs are
// formatted again unless a minimal width requires the whole document.
#include <algorithm>

#include "Classes.h"
#include "CodePage.h"
#include "RVERVData.h"
#include "RVErrors.h"
#include "RVFReader.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVParaInfo.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "RVTabItem.h"
#include "RVUndoRecords.h"
#include "RVUni.h"
#include "VazeVeda.h"

namespace {

TCustomVazeVeda* ViewerOf(TRVScroller* Control) { return dynamic_cast<TCustomVazeVeda*>(Control); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Typing

void TRVEditRVData::KeyPress(Char Key) {
  // Half a surrogate pair is no character: alone in the text it could not be shown or saved.
  if (RVIsHighSurrogate(Key) || RVIsLowSurrogate(Key)) return;
  if (!GetRVStyle() || PointerState().PartialSelectedItem || !CanDelete()) {
    Beep();
    return;
  }
  InsertTextTyping(TRVUnicodeString(1, Key));
}

void TRVEditRVData::InsertTextTyping(const TRVUnicodeString& Text) {
  PrepareForEdit();
  if (!GetRVStyle() || PointerState().PartialSelectedItem || !CanDelete()) {
    Beep();
    return;
  }
  if (Text.empty() || CaretOffs < 0 || CaretOffs >= CharEnds->Count()) return;
  CaretDrawItemNo = CharEnds->Items(CaretOffs)->DrawItemNo;
  const Integer caretItemNo = DrawItems[CaretDrawItemNo]->ItemNo;
  if (IsParaProtected(GetItem(caretItemNo)->ParaNo, rvpaoReadOnly)) {
    Beep();
    return;
  }
  const Integer caretOffs = GetOffsetInCurItem();

  // The item that takes the text: the caret's own when it has the current text style, or, at
  // the caret item's end, the next item of the line when that one has it.
  Integer itemNo = -1, p = 0;
  if (GetItem(caretItemNo)->StyleNo == FCurTextStyleNo) {
    itemNo = caretItemNo;
    p = caretOffs;
  } else if (caretOffs >= GetOffsAfterItem(caretItemNo) && CaretDrawItemNo + 1 < DrawItems.Count()) {
    const Integer next = DrawItems[CaretDrawItemNo + 1]->ItemNo;
    if (next == caretItemNo + 1 && GetItem(next)->SameAsPrev() && GetItem(next)->StyleNo == FCurTextStyleNo) {
      itemNo = next;
      p = GetOffsBeforeItem(next);
    }
  }
  if (itemNo >= 0 && GetItem(itemNo)->StyleNo < 0) itemNo = -1;
  // At the very edge of a modify-protected item a new item starts; inside it nothing is typed.
  if (itemNo >= 0 && IsProtected(itemNo, rvprModifyProtect)) {
    if (p > GetOffsBeforeItem(itemNo) && p < GetOffsAfterItem(itemNo)) {
      Beep();
      return;
    }
    itemNo = -1;
  }

  if (itemNo < 0) {
    // A new text item of the current style at the caret.
    IRVEditorControl* editor = GetEditorControl();
    if (editor && !editor->BeforeChange(false)) return;
    BeginUndoSequence(rvutMiscTyping, true);
    AssignCurTag();
    TRVUnicodeString s = Text, split;
    std::unique_ptr<TCustomRVItemInfo> item = CreateTextItem({}, FCurParaStyleNo, false, false, FCurTextStyleNo);
    InsertSomething(std::move(item), s, true, false, true, split);
    EndUndoSequence();
    Change();
    Refresh();
    return;
  }

  TCustomRVItemInfo* item = GetItem(itemNo);
  const Integer length = Integer(item->ItemText.size());
  p = std::clamp(p, 1, length + 1);
  // A character that goes into the text as it stands, into an item without spelling marks (the
  // marks of the word it joins may go), is reported to the formatting: it repaints only what
  // changed.
  bool plainInsertion = !item->WordPaintList() || item->WordPaintList()->empty();
  // A space typed into the widest word can narrow the document as a longer word widens it.
  const Integer w0 = CalculateParaSectionMinWidthDef(itemNo);
  const TRVUnicodeString oldText = item->ItemText;
  // An empty line that has not the current paragraph style takes it with the first character;
  // the change is recorded with the character, so that undo gives the line back as it was.
  const bool restyle = oldText.empty() && item->ParaNo != FCurParaStyleNo &&
                       FCurParaStyleNo >= 0 && FCurParaStyleNo < GetRVStyle()->ParaStyles()->Count();
  // One character, a surrogate pair too, joins the typing step and goes back whole on undo; more
  // text is a step of its own.
  const bool oneChar =
      Text.size() == 1 || (Text.size() == 2 && RVIsHighSurrogate(Text[0]) && RVIsLowSurrogate(Text[1]));
  if (!oneChar || restyle) {
    plainInsertion = false;
    BeginUndoSequence(rvutMiscTyping, true);
    if (restyle) {
      Integer first = itemNo, last = itemNo;
      bool fr = false;
      ExpandToPara(itemNo, itemNo, first, last);
      Do_Para(first, last, FCurParaStyleNo, fr);
    }
    Do_InsertSubstring(itemNo, p, Text);
    EndUndoSequence();
    LaterSetBackLiveSpellingTo(itemNo, 0, true);
  } else {
    TRVUnicodeString newText = oldText;
    Insert(Text, newText, p);
    item->ItemText = newText;
    bool edited = false;
    try {
      edited = ApplyItemTextEditEvent(oldText, itemNo, rvutTyping);
    } catch (...) {
      item->ItemText = oldText;
      throw;
    }
    item->ItemText = oldText;
    if (edited) {
      plainInsertion = false;
      // The handler's change opened a step of its own: the character joins it.
      Do_InsertSubstring(itemNo, p, Text);
      EndUndoSequence();
      LaterSetBackLiveSpellingTo(itemNo, 0, true);
    } else {
      UndoDest = udUndo;
      if (UndoList) UndoList->AddTyping(itemNo, std::min(length + 1, p), Integer(Text.size()));
      if (TCustomVazeVeda* viewer = ViewerOf(FVazeVeda))
        viewer->AdjustLiveSpellingOnKeyPress(GetSourceRVData(), itemNo, p, Text);
      ItemAction(rviaTextModifying, item, this, newText);
      item->ItemText = newText;
    }
  }

  // The caret's line, or the whole document when its width follows the paragraph's.
  const Integer firstDI = CharEnds->Items(0)->DrawItemNo;
  const Integer lastDI = CharEnds->Items(CharEnds->Count() - 1)->DrawItemNo;
  {
    // Said for this reformatting only, however it ends.
    struct TInsertedTextScope {
      TCustomRVFormattedData& Data;
      ~TInsertedTextScope() {
        if (Data.FPointerState) Data.FPointerState->InsertedText = TInsertedText();
      }
    } scope{*this};
    if (plainInsertion) EditPointerState().InsertedText = TInsertedText{itemNo, p, Integer(Text.size())};
    Reformat_(RVWidthChangeNeedsFullFormat(w0, CalculateParaSectionMinWidthDef(itemNo), DocumentWidth),
              std::min(firstDI, CaretDrawItemNo), std::max(lastDI, CaretDrawItemNo), 0, true);
  }
  const Integer offs = std::min(Integer(item->ItemText.size()) + 1, p + Integer(Text.size()));
  MoveCaretToItemOffset(itemNo, offs, true);
  ChangeCaret(false, true);
  DoAfterFormatAndCaretPositioning(true);
  Change();
}

// ---------------------------------------------------------------------------------------------
// Text with line breaks

namespace {

// The items after the first one of a text insertion go straight into the item list; one record
// covers them afterwards.
void PutItem(TRVEditRVData& Data, Integer ItemNo, TRVUnicodeString s, std::unique_ptr<TCustomRVItemInfo> Item) {
  TCustomRVItemInfo* raw = Item.get();
  raw->Inserting(&Data, s, true);
  Data.Items()->InsertObject(ItemNo, s, raw);
  Item.release();
  Data.DoOnAddSpecialItem(raw, ItemNo);
  raw->Inserted(&Data, ItemNo);
  if (const TRVPaletteAction pa = Data.GetDoInPaletteMode(); pa != rvpaDoNothing)
    raw->UpdatePaletteInfo(pa, false, Data.GetRVPalette(), Data.GetRVLogPalette());
}

}  // namespace

void TRVEditRVData::InsertTextA(const TRVAnsiString& Text, bool AutoTag, bool CaretBefore, Cardinal CodePage) {
  InsertTextW(RVAnsiToUnicode(CodePage, Text), AutoTag, CaretBefore);
}

void TRVEditRVData::InsertTextW(const TRVUnicodeString& AText, bool AutoTag, bool CaretBefore) {
  TRVUnicodeString buffer = AText;
  const Char* start = RVSkipUnicodeBOM(buffer);
  const TRVUnicodeString text(start, size_t(buffer.data() + buffer.size() - start));
  if (text.empty()) {
    Invalidate();
    return;
  }
  TRVStyle* style = GetRVStyle();
  if (!style) return;
  // The caret's paragraph with its neighbours, as laid out before the change.
  Integer paraStart = -1, paraEnd = -1;
  if (CaretDrawItemNo >= 0 && CaretDrawItemNo < DrawItems.Count())
    GetParaBoundsEx(CaretDrawItemNo, CaretDrawItemNo, paraStart, paraEnd, true);
  const Integer countBefore = ItemCount();
  // The caret's paragraph before: when it held the document's width, the width may change. All
  // of it counts: a new paragraph may restyle it, and its lines after the caret go to the last
  // new paragraph.
  const Integer w0 = CaretDrawItemNo >= 0 && CaretDrawItemNo < DrawItems.Count()
                         ? WholeParasMinWidth(DrawItems[CaretDrawItemNo]->ItemNo, DrawItems[CaretDrawItemNo]->ItemNo)
                         : 0;
  const bool tabItems = style->SpacesInTab() < 1;
  const bool pageBreaks = SupportsPageBreaks();

  Integer firstNo = -1, lastNo = -1, markerNo = -1;
  bool fullReformat = false, splitOff = false;
  bool newPara = false, newLine = false, pageBreak = false;
  auto tagged = [&](TCustomRVItemInfo* Item) {
    if (AutoTag && Item->Tag().empty() && Item->StyleNo >= 0 && IsTagCompatible(Item->StyleNo, FCurTagStyleNo))
      Item->SetTag(RVCopyTag(FCurTag));
  };
  // One more item after the last one; a new paragraph inside a list starts with a copy of the
  // first paragraph's marker, after which the item continues that paragraph.
  auto follow = [&](std::unique_ptr<TCustomRVItemInfo> Item, TRVUnicodeString s) {
    Integer at = lastNo + 1;
    bool same = !newPara && !newLine;
    if (newPara && markerNo >= 0) {
      bool fr = false;
      if (InsertParaMarkerCopy(markerNo, at, false, false, fr)) {
        fullReformat = fullReformat || fr;
        GetItem(at)->ParaNo = GetItem(markerNo)->ParaNo;
        if (pageBreak) GetItem(at)->IncludeOption(rvioPageBreakBefore);
        ++at;
        same = true;
      }
    }
    if (same) {
      Item->IncludeOption(rvioSameAsPrev);
      Item->ParaNo = GetItem(at - 1)->ParaNo;
    } else {
      Item->ExcludeOption(rvioSameAsPrev);
      if (newLine) {
        Item->IncludeOption(rvioBR);
        Item->ParaNo = GetItem(at - 1)->ParaNo;
      } else {
        Item->ExcludeOption(rvioBR);
        Item->ParaNo = FCurParaStyleNo;
        if (pageBreak) Item->IncludeOption(rvioPageBreakBefore);
      }
    }
    tagged(Item.get());
    PutItem(*this, at, std::move(s), std::move(Item));
    lastNo = at;
    newPara = newLine = pageBreak = false;
  };
  // A chunk of text: the first goes in at the caret, the others follow.
  auto chunk = [&](TRVUnicodeString s) -> bool {
    if (!tabItems) s = ReplaceTabs(s);
    std::unique_ptr<TCustomRVItemInfo> item = CreateTextItem({}, FCurParaStyleNo, false, false, FCurTextStyleNo);
    if (firstNo >= 0) {
      follow(std::move(item), std::move(s));
      return true;
    }
    tagged(item.get());
    // A text item never takes a list line's marker: no list to renumber comes back.
    Integer listNo = -1, takenListNo = -1, count = 0, no = -1;
    bool fr = false;
    TRVUnicodeString split;
    if (!InsertItemAtCaret(std::move(item), s, false, listNo, takenListNo, fr, count, no, false, false, split) ||
        no < 0) {
      Beep();
      return false;
    }
    fullReformat = fullReformat || fr;
    splitOff = count > 1;
    firstNo = lastNo = no;
    const Integer paraFirst = GetDisplayedParaStartItemNo(no);
    if (RVIsListMarkerItem(GetItem(paraFirst))) markerNo = paraFirst;
    return true;
  };

  TRVUnicodeString current;
  bool pending = true;  // the first chunk is always inserted
  const Integer n = Integer(text.size());
  for (Integer i = 0; i < n; ++i) {
    const Char ch = text[size_t(i)];
    switch (ch) {
      case 0:
        current += u'?';
        pending = true;
        break;
      case 9:
        if (!tabItems) {
          current += ch;
          pending = true;
          break;
        }
        if (!chunk(current)) return;
        current.clear();
        {
          auto tab = std::make_unique<TRVTabItemInfo>(this);
          tab->SetAssociatedTextStyleNo(FCurTextStyleNo);
          tab->ParaNo = FCurParaStyleNo;
          follow(std::move(tab), {});
        }
        pending = false;
        break;
      case 10:
      case 13:
      case 11:
      case 12:
      case 0x2028:
      case 0x2029:
        if (pending || !current.empty()) {
          if (!chunk(current)) return;
        }
        current.clear();
        pending = true;
        if (ch == 10 || ch == 13) {
          newPara = true;
          if (i + 1 < n && text[size_t(i + 1)] == (ch == 10 ? 13 : 10)) ++i;
        } else if (ch == 0x2029) {
          newPara = true;
        } else if (ch == 12) {
          newPara = true;
          pageBreak = pageBreaks;
        } else {
          newLine = true;
        }
        break;
      default:
        current += ch;
        pending = true;
    }
  }
  if (pending && (!current.empty() || newPara || newLine || firstNo < 0))
    if (!chunk(current)) return;
  if (firstNo < 0) return;
  FinishTextInsertion(firstNo, lastNo, CaretBefore, paraStart, paraEnd, ItemCount() - countBefore, fullReformat,
                      splitOff, w0);
}

void TRVEditRVData::FinishTextInsertion(Integer FirstItemNo, Integer LastItemNo, bool CaretBefore,
                                        Integer ParaStartDrawItemNo, Integer ParaEndDrawItemNo, Integer ItemsAdded,
                                        bool FullReformat, bool SplitOff, Integer OldWidth) {
  bool fr = false;
  if (LastItemNo > FirstItemNo) {
    TRVUndoInsertItemsInfo* record = Do_InsertItems_1(FirstItemNo + 1, LastItemNo - FirstItemNo);
    Do_InsertItems_2(FirstItemNo + 1, LastItemNo - FirstItemNo, fr, record);
    FullReformat = FullReformat || fr;
  }
  const bool single = FirstItemNo == LastItemNo;
  // The caret's offset in its item: after the last item, or before the first.
  Integer f = CaretBefore ? GetOffsBeforeItem(FirstItemNo) : GetOffsAfterItem(LastItemNo);
  // The item after the text.
  if (CanConcateWithNext(LastItemNo, nullptr, true, false, nullptr)) {
    const bool firstMergesToo = single && CanConcateWithNext(FirstItemNo - 1, nullptr, true, false, nullptr);
    TCustomRVItemInfo* last = GetItem(LastItemNo);
    const bool emptyLast = last->StyleNo >= 0 && last->ItemText.empty();
    const TRVUnicodeString old = last->ItemText;
    Do_Concate(LastItemNo);
    --ItemsAdded;
    // An empty last line gave its place to what followed it: the caret goes before that.
    if (emptyLast && (!CaretBefore || single)) f = GetOffsBeforeItem(LastItemNo);
    if (!firstMergesToo && GetItem(LastItemNo)->StyleNo >= 0) {
      ApplyItemTextEditEventNoUndo(old, LastItemNo);
      GetItem(LastItemNo)->ClearWordPainters(0);
    }
  } else if (SplitOff && LastItemNo + 1 < ItemCount()) {
    // The tail of the item that the caret insertion split.
    ApplyItemTextEditEventNoUndo(GetItem(LastItemNo + 1)->ItemText, LastItemNo + 1);
  }
  // The item before the text: whichever of the two goes, the text's items move back by one.
  Integer spellOffs = 0;
  if (CanConcateWithNext(FirstItemNo - 1, nullptr, true, false, nullptr)) {
    TCustomRVItemInfo* before = GetItem(FirstItemNo - 1);
    const Integer beforeLength = before->StyleNo >= 0 ? Integer(before->ItemText.size()) : 0;
    const TRVUnicodeString old = before->ItemText;
    Do_Concate(FirstItemNo - 1);
    --ItemsAdded;
    --FirstItemNo;
    --LastItemNo;
    if (CaretBefore || single) f += beforeLength;
    spellOffs = beforeLength;
    if (GetItem(FirstItemNo)->StyleNo >= 0) ApplyItemTextEditEventNoUndo(old, FirstItemNo);
  }
  const Integer caretNo = CaretBefore ? FirstItemNo : LastItemNo;
  f = std::clamp(f, GetOffsBeforeItem(caretNo), GetOffsAfterItem(caretNo));
  const Integer spellFrom = FirstItemNo;

  const Integer w1 = WholeParasMinWidth(FirstItemNo, std::min(LastItemNo + 1, ItemCount() - 1));
  const bool full = FullReformat || CalculateMinItemsWidthPlusEx(FirstItemNo, LastItemNo) > DocumentWidth ||
                    RVWidthChangeNeedsFullFormat(OldWidth, w1, DocumentWidth) || ParaStartDrawItemNo < 0;
  // Whether the whole document was formatted: a full format asked for still formats only these
  // paragraphs when the document keeps its width, and then the numbers after them are laid out
  // below.
  bool formattedWhole = true;
  if (ParaStartDrawItemNo < 0)
    Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false);
  else
    formattedWhole = Reformat_(full, ParaStartDrawItemNo, ParaEndDrawItemNo, ItemsAdded, true);
  MoveCaretToItemOffset(caretNo, f, true);
  ChangeCaret(false, true, true);
  const Integer paraFirst = GetDisplayedParaStartItemNo(FirstItemNo);
  if (RVIsListMarkerItem(GetItem(paraFirst))) UpdateRangeAfterMarkersOrSeq(FirstItemNo, LastItemNo, formattedWhole);
  LaterSetBackLiveSpellingTo(spellFrom, spellOffs, false);
  DoAfterFormatAndCaretPositioning(true);
}

// ---------------------------------------------------------------------------------------------
// Text from streams and files

bool TRVEditRVData::InsertTextFromStreamW(TStream& Stream, bool AutoTag) {
  const Int64 count = std::max<Int64>(Stream.Size() - Stream.Position(), 0);
  RVCheckUnicodeByteCount(Integer(count % 2));
  if (count == 0) return true;
  TRVUnicodeString text(size_t(count / 2), u'\0');
  try {
    Stream.ReadBuffer(text.data(), Integer(count));
    InsertTextW(text, AutoTag, false);
  } catch (...) {
    return false;
  }
  return true;
}

bool TRVEditRVData::InsertTextFromStream(TStream& Stream, bool OEM, bool AutoTag, Cardinal CodePage) {
  const Int64 count = std::max<Int64>(Stream.Size() - Stream.Position(), 0);
  if (count == 0) return true;
  try {
    TRVAnsiString bytes(size_t(count), '\0');
    Stream.ReadBuffer(bytes.data(), Integer(count));
    ReplaceNullCharsA(bytes);
    // OEM text is read in the OEM code page itself: going through the ANSI page first would lose
    // every character that page cannot hold.
    if (OEM)
      InsertTextW(CodePageToUnicode(bytes, GetOEMCP()), AutoTag, false);
    else
      InsertTextA(bytes, AutoTag, false, CodePage);
  } catch (...) {
    return false;
  }
  return true;
}

bool TRVEditRVData::InsertTextFromFileW(const UnicodeString& FileName, bool AutoTag) {
  try {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    return InsertTextFromStreamW(stream, AutoTag);
  } catch (...) {
    return false;
  }
}

bool TRVEditRVData::InsertTextFromFile(const UnicodeString& FileName, bool OEM, bool AutoTag, Cardinal CodePage) {
  try {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    return InsertTextFromStream(stream, OEM, AutoTag, CodePage);
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// RVF and RTF at the caret

void TRVEditRVData::MarkInsertionStart() {
  FInsertionMark = TRVInsertionMark();
  FInsertionMark.Set = true;
  if (TRVUndoList* list = GetUndoList(); list && list == UndoList.get()) {
    FInsertionMark.Step = list->Newest();
    FInsertionMark.RecordCount = FInsertionMark.Step ? FInsertionMark.Step->Count() : 0;
  }
  GetSelectionBounds(FInsertionMark.SelStartNo, FInsertionMark.SelStartOffs, FInsertionMark.SelEndNo,
                                      FInsertionMark.SelEndOffs, false);
  if (TRVStyle* style = GetRVStyle()) {
    FInsertionMark.TextStyles = style->TextStyles()->Count();
    FInsertionMark.ParaStyles = style->ParaStyles()->Count();
    FInsertionMark.ListStyles = style->ListStyles()->Count();
  }
}

bool TRVEditRVData::RollBackInsertion() {
  if (!FInsertionMark.Set) return false;
  const TRVInsertionMark mark = FInsertionMark;
  FInsertionMark = TRVInsertionMark();
  TRVUndoInfos* step = mark.Step;
  if (!step || !UndoList || UndoList->IndexOf(step) < 0) return false;
  // The records since the mark are replayed backwards with nothing recorded, and dropped.
  const TRVUndoDest saved = UndoDest;
  UndoDest = udNone;
  try {
    while (step->Count() > mark.RecordCount) {
      const Integer last = step->Count() - 1;
      step->Get(last)->Undo(this);
      step->Delete(last);
    }
  } catch (...) {
    UndoDest = saved;
    throw;
  }
  UndoDest = saved;
  if (UndoList->Newest() == step && step->IsEmpty()) UndoList->Delete(UndoList->Count() - 1);
  // Styles that the reader added for what it read are not used by anything now.
  if (TRVStyle* style = GetRVStyle()) {
    while (style->ListStyles()->Count() > mark.ListStyles) style->ListStyles()->Delete(style->ListStyles()->Count() - 1);
    while (style->ParaStyles()->Count() > mark.ParaStyles) style->ParaStyles()->Delete(style->ParaStyles()->Count() - 1);
    while (style->TextStyles()->Count() > mark.TextStyles) style->TextStyles()->Delete(style->TextStyles()->Count() - 1);
  }
  Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false);
  Invalidate();
  if (mark.SelStartNo >= 0 && mark.SelEndNo < ItemCount() && mark.SelStartNo < ItemCount()) {
    MoveCaretToItemOffset(mark.SelEndNo, mark.SelEndOffs, true);
    ChangeCaret(false, true, true);
    SetSelectionBounds(mark.SelStartNo, mark.SelStartOffs, mark.SelEndNo, mark.SelEndOffs);
  }
  return true;
}

bool TRVEditRVData::InsertStreamAtCaret(TStream& Stream, bool RTF) {
  // The mark of the editor's insertion (its deletion of the selection included), or one set here.
  if (!FInsertionMark.Set) {
    BeginUndoSequence(rvutInsert, true);
    MarkInsertionStart();
  } else {
    BeginUndoSequence(rvutInsert, true);
  }
  const Integer curItemNo = GetCurItemNo();
  if (curItemNo < 0) {
    FInsertionMark = TRVInsertionMark();
    return false;
  }
  Integer paraStart = -1, paraEnd = -1;
  if (CaretDrawItemNo >= 0 && CaretDrawItemNo < DrawItems.Count())
    GetParaBoundsEx(CaretDrawItemNo, CaretDrawItemNo, paraStart, paraEnd, true);
  // The caret's whole paragraph: the inserted paragraphs may restyle it, and its lines after the
  // caret go to the last of them, with that one's style.
  const Integer w0 = WholeParasMinWidth(curItemNo, curItemNo);
  Integer index = curItemNo;
  const Integer offs = GetOffsetInCurItem();
  if ((GetItemStyle(index) >= 0 && offs >= GetOffsAfterItem(index)) || (GetItemStyle(index) < 0 && offs >= 1)) ++index;
  const Integer countBefore = ItemCount();

  FRVFFirstItemNo = -1;
  FRVFFirstCount = 0;
  FRVFFirstTakenListNo = -1;
  bool fullReformat = false, inserted = false, protect = false, ok = false;
  Integer added = 0;
  try {
    if (!RTF) {
      TCustomVazeVeda* viewer = ViewerOf(FVazeVeda);
      TColor color = viewer ? viewer->Color() : clNone;
      std::unique_ptr<IRVFBackgroundTarget> background = viewer ? viewer->CreateRVFBackgroundTarget() : nullptr;
      Integer at = index;
      ok = DoInsertRVFFromStream(Stream, at, nullptr, fullReformat, inserted, protect, added, nullptr, background.get(),
                                 color, true, false, false, -1);
      if (viewer) viewer->SetColor(color);
    } else if (TRVRTFReaderProperties* props = GetRTFProperties()) {
      Integer at = index;
      const TRVRTFErrorCode code = props->InsertFromStreamEd(Stream, this, at);
      ok = code == rtf_ec_OK;
      inserted = FRVFFirstItemNo >= 0;
      added = inserted ? ItemCount() - countBefore - FRVFFirstCount : 0;
    }
  } catch (...) {
    ok = false;
  }
  if (inserted && FRVFFirstItemNo >= 0) {
    added = std::max(ItemCount() - countBefore - FRVFFirstCount, 0);
    // A checkpoint that the reader gave the first item is linked and recorded now.
    TCustomRVItemInfo* firstItem = GetItem(FRVFFirstItemNo);
    if (!FRVFFirstHadCP && firstItem->Checkpoint()) {
      std::unique_ptr<TRVCPInfo> cp = firstItem->ReleaseCheckpoint();
      try {
        Do_AddCP(FRVFFirstItemNo, std::move(cp));
      } catch (...) {
        ok = false;
      }
    }
  }
  if (!ok) {
    // Nothing of a failed read stays: the records of the insertion are taken back, and the
    // reader's items with them.
    if (inserted && added > 0) {
      bool fr = false;
      TRVUndoInsertItemsInfo* record = Do_InsertItems_1(FRVFFirstItemNo + 1, added);
      Do_InsertItems_2(FRVFFirstItemNo + 1, added, fr, record);
    }
    if (!RollBackInsertion()) {
      Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false);
      Invalidate();
    }
    if (!protect) Beep();
    return false;
  }
  FInsertionMark = TRVInsertionMark();
  if (!inserted) return true;

  Integer first = FRVFFirstItemNo, last = FRVFFirstItemNo + added, itemsAdded = ItemCount() - countBefore;
  bool fr = false;
  if (added > 0) {
    TRVUndoInsertItemsInfo* record = Do_InsertItems_1(first + 1, added);
    Do_InsertItems_2(first + 1, added, fr, record);
    fullReformat = fullReformat || fr;
  }
  Integer caretOffs = GetOffsAfterItem(last);
  ConcateAfterAdding(first, last, itemsAdded, caretOffs);
  const Integer w1 = WholeParasMinWidth(first, std::min(last + 1, ItemCount() - 1));
  if (fullReformat || paraStart < 0 || CalculateMinItemsWidthPlusEx(first, last) > DocumentWidth ||
      RVWidthChangeNeedsFullFormat(w0, w1, DocumentWidth)) {
    Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, false, false);
    Invalidate();
    fullReformat = true;
  } else {
    // The inserted paragraphs may have restyled the caret's paragraph: all its lines move.
    AdjustDrawItemsForFormatParas(paraStart, paraEnd, itemsAdded);
    FormatParasExact(paraStart, paraEnd, itemsAdded, false, true);
  }
  caretOffs = std::clamp(caretOffs, GetOffsBeforeItem(last), GetOffsAfterItem(last));
  MoveCaretToItemOffset(last, caretOffs, true);
  if (TRVDataRootProperties* props = GetRootProperties();
      props && props->UseStyleTemplates && props->StyleTemplateInsertMode != rvstimIgnoreSourceStyleTemplates)
    State.Include(rvstForceStyleChangeEvent);
  ChangeCaret(false, true, true);
  UpdateRangeAfterMarkersOrSeq(first, last, fullReformat, FRVFFirstTakenListNo);
  DoAfterFormatAndCaretPositioning(true);
  return true;
}

bool TRVEditRVData::InsertRVFFromStreamEd_(TStream& Stream) { return InsertStreamAtCaret(Stream, false); }

bool TRVEditRVData::InsertRTFFromStreamEd_(TStream& Stream) {
  if (!GetRTFProperties()) {
    // No reader: as a read that fails, the insertion goes back to its mark.
    if (!RollBackInsertion()) ClearInsertionMark();
    Beep();
    return false;
  }
  return InsertStreamAtCaret(Stream, true);
}

void TRVEditRVData::ConcateAfterAdding(Integer& InsertPoint, Integer& LastInserted, Integer& ItemsAdded, Integer& Offs) {
  bool fr = false;
  bool offsFixed = false;
  // After the last inserted item.
  if (CanConcateWithNext(LastInserted, nullptr, true, false, nullptr)) {
    const bool emptyLast = GetItem(LastInserted)->StyleNo >= 0 && GetItem(LastInserted)->ItemText.empty();
    Do_Concate(LastInserted);
    --ItemsAdded;
    TCustomRVItemInfo* result = GetItem(LastInserted);
    if (result->StyleNo >= 0) result->ClearWordPainters(0);
    if (emptyLast && result->StyleNo < 0) {
      Offs = 0;
      offsFixed = true;
    } else if (emptyLast) {
      Offs = GetOffsBeforeItem(LastInserted);
    }
  }
  // What follows a full-width item starts a paragraph (without a line break), also where the
  // item took the empty text after it that continued the caret's line.
  if (LastInserted + 1 < ItemCount() && GetItem(LastInserted)->GetBoolValue(rvbpFullWidth)) {
    if (GetItem(LastInserted + 1)->SameAsPrev()) Do_NewLine(LastInserted + 1, false, -1, fr);
    Do_BR(LastInserted + 1, false, fr);
  }
  // Backwards through the inserted items.
  bool merging = !offsFixed;
  for (Integer i = LastInserted; i > InsertPoint; --i) {
    MassSimpleConcateSubDocs(i);
    if (!CanConcateWithNext(i - 1, nullptr, true, false, nullptr)) {
      merging = false;
      continue;
    }
    TCustomRVItemInfo* prev = GetItem(i - 1);
    const bool prevEmpty = prev->StyleNo >= 0 && prev->ItemText.empty();
    const Integer prevLength = prev->StyleNo >= 0 ? Integer(prev->ItemText.size()) : 0;
    Do_Concate(i - 1);
    --LastInserted;
    --ItemsAdded;
    if (merging) {
      if (prevEmpty && GetItem(i - 1)->StyleNo < 0)
        Offs = 1;
      else
        Offs += prevLength;
    }
  }
  // At the insertion point.
  if (InsertPoint > 0 && InsertPoint < ItemCount()) {
    MassSimpleConcateSubDocs(InsertPoint);
    if (CanConcateWithNext(InsertPoint - 1, nullptr, true, false, nullptr)) {
      TCustomRVItemInfo* prev = GetItem(InsertPoint - 1);
      const bool prevEmpty = prev->StyleNo >= 0 && prev->ItemText.empty();
      const Integer prevLength = prev->StyleNo >= 0 ? Integer(prev->ItemText.size()) : 0;
      Do_Concate(InsertPoint - 1);
      --InsertPoint;
      --LastInserted;
      --ItemsAdded;
      if (merging) {
        if (prevEmpty && GetItem(InsertPoint)->StyleNo < 0)
          Offs = 1;
        else if (LastInserted == InsertPoint)
          Offs += prevLength;
      }
      LaterSetBackLiveSpellingTo(InsertPoint, prevLength, false);
    } else {
      TCustomRVItemInfo* item = GetItem(InsertPoint);
      if (item->StyleNo >= 0 && item->ItemText.empty() && item->SameAsPrev() && !IsWideEmptyTextItem(InsertPoint) &&
          !RVIsListMarkerItem(GetItem(InsertPoint - 1)) && InsertPoint < LastInserted) {
        Do_DeleteItem(InsertPoint, fr);
        --LastInserted;
        --ItemsAdded;
      }
      LaterSetBackLiveSpellingTo(InsertPoint, 0, false);
    }
  }
}

bool TRVEditRVData::InsertFirstRVFItem(Integer& Index, TRVUnicodeString& s, Integer& NewListNo, bool& FullReformat,
                                       bool EditFlag, std::unique_ptr<TCustomRVItemInfo>& Item) {
  if (!EditFlag) return RUrozEzadRVData::InsertFirstRVFItem(Index, s, NewListNo, FullReformat, EditFlag, Item);
  Integer count = 0, no = -1;
  TRVUnicodeString split;
  const bool marker = RVIsListMarkerItem(Item.get());
  // The first item joins the caret's paragraph; the items after it keep their own paragraphs.
  Integer takenListNo = -1;
  if (!InsertItemAtCaret(std::move(Item), s, false, NewListNo, takenListNo, FullReformat, count, no, false, false,
                         split)) {
    Beep();
    return false;
  }
  if (no < 0 && marker) {
    // A list marker outside an empty line is dropped, as the editor's insertion drops one: the
    // reader goes on with the next item as the first (Index -1 tells it so).
    Index = -1;
    return true;
  }
  if (no < 0) {
    // Dropped (an item that would part sticking items): the read is refused as for protection.
    Beep();
    return false;
  }
  FRVFFirstItemNo = no;
  FRVFFirstCount = count;
  FRVFFirstTakenListNo = takenListNo;
  FRVFFirstHadCP = GetItem(no)->Checkpoint() != nullptr;
  Index = no;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Item text and the caret's item, for the editor's operations

void TRVEditRVData::SetItemTextEd_(Integer ItemNo, const TRVUnicodeString& s) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return;
  Integer sn = -1, en = -1, so = 0, eo = 0;
  StoreSelBounds(sn, en, so, eo, false);
  const Integer oldWidth = CalculateMinItemWidthPlusEx(ItemNo);
  Do_ChangeText(ItemNo, s);
  // A selection end inside the item stays inside its new text.
  const Integer end = GetOffsAfterItem(ItemNo);
  if (sn == ItemNo) so = std::min(so, end);
  if (en == ItemNo) eo = std::min(eo, end);
  LaterSetBackLiveSpellingTo(ItemNo, 0, true);
  Deselect(nullptr, false);
  bool formatted = false;
  if (RVItemWidthChangeNeedsFullFormat(oldWidth, this, ItemNo))
    formatted = Format_(true, true, false, 0, GetFormatCanvas(), false, false, false, false, false);
  if (!formatted) {
    Integer d = -1, o = 0;
    Item2DrawItem(ItemNo, GetOffsBeforeItem(ItemNo), d, o, rvdpBetterBelow);
    if (d >= 0) FormatParas(d, d, 0, false);
  }
  if (sn >= 0 && en >= 0) {
    MoveCaretToItemOffset(en, eo, true);
    ChangeCaret(false, false, true);
    SetSelectionBounds(sn, so, en, eo);
  }
  Invalidate();
}

bool TRVEditRVData::SplitTextAtCaret_() {
  const Integer itemNo = GetCurItemNo();
  if (itemNo < 0 || GetItemStyle(itemNo) < 0) return false;
  const Integer offs = GetOffsetInCurItem();
  if (offs <= GetOffsBeforeItem(itemNo) || offs >= GetOffsAfterItem(itemNo)) return false;
  Integer paraStart = -1, paraEnd = -1;
  GetParaBoundsEx(CaretDrawItemNo, CaretDrawItemNo, paraStart, paraEnd, false);
  TCustomRVItemInfo* item = GetItem(itemNo);
  TRVUnicodeString tail = Copy(item->ItemText, offs, MaxInt);
  Do_DeleteSubstring(itemNo, offs, -1);
  std::unique_ptr<TCustomRVItemInfo> rest = CreateSplitTextItem(item);
  rest->IncludeOption(rvioSameAsPrev);
  bool fr = false;
  Do_InsertItem(itemNo + 1, tail, std::move(rest), false, fr);
  Reformat_(fr, paraStart, paraEnd, 1, true);
  MoveCaretToItemOffset(itemNo + 1, GetOffsBeforeItem(itemNo + 1), true);
  ChangeCaret(false, true, true);
  return true;
}
