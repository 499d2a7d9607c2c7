// Formatting a document: the pass over the whole document (or its tail), the start of each line
// with its indents and spacing, full-width items, and the draw items of items and of vertical
// positions.
#include <algorithm>
#include <atomic>

#include "CRVFData.h"
#include "Controls.h"
#include "RVFontCache.h"
#include "RVFormatUtils.h"
#include "RVFormattingState.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVNonTextItem.h"
#include "RVStyle.h"
#include "RVUni.h"

using namespace rvformat;

namespace {

// Lays out a document by walking its items once and building their draw items. Format_ prepares
// the widths and the formatting state, FormatItemsOfPass hands each displayed item to FormatItem,
// and the last line is finished at the end. StartNewLine and the full-width branch of FormatItem
// each finish the previous line before they set up their own, so LineBaseline and LineDescent
// carry the vertical position from line to line. Afterwards the document area is resized, and a
// changed client size leads to one nested pass. The remaining methods look up draw items and place
// inserted controls.
std::atomic<Int64> GFullFormatCount{0}, GRootFullFormatCount{0};

// The parent control is on the screen: it has a window and it and its parents are visible.
bool ControlShowing(TControl* Control) {
  auto* win = dynamic_cast<TWinControl*>(Control);
  // A control whose window has not been created yet counts as not showing, so no scroll bar is
  // forced on it.
  if (!win || !win->HandleAllocated()) return false;
  for (TControl* c = Control; c; c = c->Parent())
    if (!c->Visible()) return false;
  return true;
}

void SetControlRedraw(TControl* Control, bool Redraw) {
  // A null parent, or one that is not a windowed control, is silently ignored.
  if (auto* win = dynamic_cast<TWinControl*>(Control)) win->SetRedraw(Redraw);
}

}  // namespace

Int64 RVGetFullFormatCount() { return GFullFormatCount.load(); }
Int64 RVGetRootFullFormatCount() { return GRootFullFormatCount.load(); }
void RVCountFullFormat() { ++GFullFormatCount; }

// Zero means that no pass without caching is running; any other value is the number of the running
// one.
uint32_t GRVNoCachingPass = 0;

TRVNoCachingPassScope::TRVNoCachingPassScope(bool Start) : FSaved(GRVNoCachingPass) {
  static uint32_t counter = 0;
  // A scope opened inside a running pass keeps the outer number, so all nested work shares it.
  if (!Start || FSaved != 0) return;
  // When the counter wraps around, zero is skipped, because zero stands for no pass.
  if (++counter == 0) ++counter;
  GRVNoCachingPass = counter;
}

// ---------------------------------------------------------------------------------------------
// The pass

bool TCustomRVFormattedData::Format_(bool OnlyResized, bool ForceFormat, bool NoScroll, Integer depth,
                                     TCanvas* Canvas, bool OnlyTail, bool NoCaching, bool Reformatting,
                                     bool CallOnFormat, bool AbsRotation) {
  // The area resize of an earlier pass asked for this call.
  if (AlreadyFormatted) {
    // SetDocumentAreaSize below may lead back here. The flag swallows one such call, since the
    // document has just been laid out.
    AlreadyFormatted = false;
    return false;
  }
  TRVStyle* style = GetRVStyle();
  // Depth 0 is the caller's pass and depth 1 the repeat after a changed client size. Stopping
  // there prevents an endless loop when a scroll bar appears at one width and vanishes at the
  // other.
  if (depth > 1 || !style || State.Contains(rvstSkipFormatting)) return false;
  // A tail pass has nothing to do when no items were added after the last formatted one.
  if (OnlyTail && LastItemFormatted >= ItemCount() - 1) return false;
  if (!Canvas) Canvas = GetFormatCanvas();
  // A pass without caching begins before the document's minimum width, which asks the items
  // for theirs before they are laid out.
  TRVNoCachingPassScope noCachingPass(NoCaching);
  // The condition names the cases in which the whole document is certain to be laid out below; a
  // mere resize may find its widths unchanged and skip the layout.
  if (NoCaching && depth == 0 && !OnlyTail && (!OnlyResized || ForceFormat))
    WholeNoCachingPass = GRVNoCachingPass;

  bool result = false;
  bool redrawOff = false;
  TRVFormattingState st;
  // The next item the pass has not formatted; on failure the items from here on get no draw item.
  Integer nextItem = ItemCount();
  bool laidOut = false;
  TRVStoreDocTransform transform;
  bool transformPrepared = false;

  // Releases that run however the pass ends.
  auto finish = [&](bool failed) {
    // The flag is cleared before the restore, so a failure there is not tried twice. Exceptions
    // are swallowed to let the remaining releases run and the first error get through.
    if (transformPrepared) {
      transformPrepared = false;
      try {
        RestoreTransform(Canvas, transform);
      } catch (...) {
      }
    }
    if (st.FontCache) {
      TRVFontInfoCache* cache = st.FontCache;
      st.FontCache = nullptr;
      try {
        DestroyFontInfoCache(cache);
      } catch (...) {
      }
    }
    st.Floats.reset();
    st.FloatsOfLine.reset();
    // Items before nextItem keep the draw item numbers they were given. Shared items are left
    // alone, as they are throughout the pass.
    if (failed && laidOut && !ShareItems()) {
      // Draw items of these items were never made, and those they had are gone.
      for (Integer i = std::max(nextItem, 0); i < ItemCount(); ++i) GetItem(i)->DrawItemNo = -1;
    }
    // A nested pass must leave these to the outer one, which is still working. LastItemFormatted
    // is set after a failure too, so a later tail pass starts with items added from then on.
    if (depth == 0) {
      State.Exclude(rvstSkipFormatting);
      State.Exclude(rvstFormatting);
      LastItemFormatted = ItemCount() - 1;
    }
  };
  auto endHooks = [&] {
    if (depth != 0) return;
    EnsureDocumentNotEmpty(0, ItemCount() - 1, false);
    RestartCaretTimer();
    if (redrawOff) {
      redrawOff = false;
      SetControlRedraw(GetParentControl(), true);
    }
  };

  try {
    // Recorded at the start of a resize: the selection, and the item at the top of the view.
    Integer selStartNo = -1, selEndNo = -1, selStartOffs = 0, selEndOffs = 0;
    Integer topItemNo = -1, topItemShift = 0, oldVOffs = 0;
    // These flags make other calls of Format_ return early while the pass runs.
    if (depth == 0) {
      State.Include(rvstSkipFormatting);
      State.Include(rvstFormatting);
      NotifyLayoutHostBeforeFormat();
      if (OnlyResized) {
        // The selection has to be stored now, because the draw items it may depend on are rebuilt
        // below; it is restored at the very end.
        StoreSelBounds(selStartNo, selEndNo, selStartOffs, selEndOffs, false);
        if (!NoScroll && DrawItems.Count() > 0) {
          Integer d = std::clamp(GetDrawItemNo(GetVOffs(), 0), 0, DrawItems.Count() - 1);
          const Integer item = DrawItems[d]->ItemNo;
          while (d > 0 && DrawItems[d - 1]->ItemNo == item) --d;
          // The view is remembered as an item and a distance from its first draw item, which
          // survives a new line layout. If the item's top was 500 and the view stood at 530, the
          // shift is 30, and a new top of 420 scrolls to 450.
          topItemNo = item;
          topItemShift = GetVOffs() - GetTransformedDItemTop(d);
        }
      }
      if (OnlyTail) oldVOffs = GetVOffs();
      // Show the vertical scroll bar while measuring, so that the width measured is the one
      // that the document will have in a long document.
      TControl* parent = GetParentControl();
      if (CanShowVScrollBar() && GetRotation() == rvrotNone && !IsVScrollBarShown() &&
          !GetVudizOderEzuvInterface() && ControlShowing(parent)) {
        // Redrawing is switched off so that the trial size is not seen. The flag makes endHooks
        // switch it on again, after a failure as well.
        SetControlRedraw(parent, false);
        redrawOff = true;
        // Twice the view's height is more than fits, which makes the bar necessary.
        SetDocumentAreaSize(1, 2 * GetHeight(), false, true);
      }
    }

    PrepareTransform(Canvas, transform, 0, 0, AbsRotation ? rvtrbAbsRoot : rvtrbRoot, -1);
    transformPrepared = true;

    // The old widths are kept to decide below whether a resize changed anything that affects the
    // lines.
    const Integer oldTextWidth = TextWidth, oldDocumentWidth = DocumentWidth;
    FillScreenAndDevice(st.SaD);
    st.LeftMargin = RVScreenToDeviceX(GetLeftMargin(), st.SaD);
    st.RightMargin = RVScreenToDeviceX(GetRightMargin(), st.SaD);
    Integer firstItem = OnlyTail ? LastItemFormatted + 1 : 0;

    const Integer margins = st.LeftMargin + st.RightMargin;
    // The document is at least as wide as its widest unbreakable content. With a view of 800,
    // margins of 10 on each side and a minimum of 900 it becomes 900. TextWidth then is 900 as
    // well, or 780 when the text follows the client width.
    DocumentWidth = std::max(GetWidthRot() - margins, CalculateMinDocWidthPlus(firstItem, &st.SaD, Canvas));
    const Integer minTextWidth = RVScreenToDeviceX(GetMinTextWidth(), st.SaD);
    DocumentWidth = std::max(DocumentWidth, minTextWidth);
    if (GetOptions().Contains(rvoClientTextWidth)) {
      TextWidth = std::max(GetWidthRot() - margins, minTextWidth);
    } else {
      const Integer maxTextWidth = RVScreenToDeviceX(GetMaxTextWidth(), st.SaD);
      // A maximum below 1 means no limit.
      TextWidth = maxTextWidth < 1 ? DocumentWidth : std::min(DocumentWidth, maxTextWidth);
    }

    const bool isRoot = GetFlags().Contains(rvflRoot);
    // A resize that leaves the widths as they were keeps the existing lines and goes straight on
    // to the area size.
    if ((depth == 0 && !OnlyResized) || TextWidth != oldTextWidth || (!isRoot && DocumentWidth != oldDocumentWidth) ||
        ForceFormat) {
      const TRVScreenAndDevice& SaD = st.SaD;
      if (OnlyTail) {
        // The tail continues from the end of the last line, so the bottom margin and the last
        // paragraph's space after are taken off the height again. StartNewLine or FormatItem adds
        // that space when the next paragraph begins.
        st.LineBaseline = DocumentHeight - RVScreenToDeviceY(GetBottomMargin(), SaD);
        if (LastItemFormatted >= 0)
          st.LineBaseline -=
              DeviceY(style, Para(this, GetDisplayedItemParaNo(LastItemFormatted))->SpaceAfter(), SaD);
      } else {
        st.LineBaseline = RVScreenToDeviceY(GetTopMargin(), SaD);
        ClearTemporal();
        firstItem = 0;
        RVCountFullFormat();
        if (!GetAbsoluteParentData()) ++GRootFullFormatCount;
      }
      result = true;
      laidOut = true;
      // The whole document is measured again when next asked.
      if (TRVMinDocWidthMemo* memo = MinDocWidthMemo()) memo->Reset();
      nextItem = firstItem;
      // New draw items go behind those present, which for a tail pass are the ones of the earlier
      // items.
      st.InsertIndex = DrawItems.Count();
      st.NoCaching = NoCaching;
      st.Reformatting = Reformatting;
      StartFormattingState(st, Canvas);
      // nextItem is passed by reference and kept current, so that after an exception finish knows
      // which items were not reached.
      FormatItemsOfPass(firstItem, ItemCount() - 1, st, Canvas, nextItem);

      FinishPendingTab(st);
      Integer E = 0;
      // Other lines are finished by the start of the next one, so the last must be finished here,
      // with its tab first. When the last paragraph is cut off, the line is not treated as a
      // paragraph's end and stays justified.
      FinishLine(!State.Contains(rvstLastParaAborted), st, E);
      if (st.FontCache) {
        TRVFontInfoCache* cache = st.FontCache;
        st.FontCache = nullptr;
        DestroyFontInfoCache(cache);
      }

      const Integer bottomMargin = RVScreenToDeviceY(GetBottomMargin(), SaD);
      // The baseline plus descent is the bottom of the last line, and E is the extra space that
      // FinishLine reports below it.
      DocumentHeight = bottomMargin + st.LineBaseline + st.LineDescent + E;
      const Integer lastDisplayed = GetLastDisplayedItemNo();
      if (lastDisplayed >= 0)
        DocumentHeight +=
            DeviceY(style, Para(this, GetDisplayedItemParaNo(lastDisplayed))->SpaceAfter(), SaD);
      // A floating box may hang lower than the last line, and the document must still contain it.
      DocumentHeight = std::max(DocumentHeight, bottomMargin + TRVFloatingDrawItems::GetFloatBottom(st.Floats.get()));
      AdjustVScrollUnits();
    }

    // The canvas gets its transform back before the area is resized, and clearing the flag keeps
    // finish from restoring it a second time.
    transformPrepared = false;
    RestoreTransform(Canvas, transform);

    // The area gets the new size; when that changes the client size (a scroll bar came or went)
    // the document is formatted once more for the new width.
    const Integer oldWidth = GetWidth(), oldHeight = GetHeight();
    AlreadyFormatted = true;
    try {
      if (GetRotation() == rvrot90 || GetRotation() == rvrot270)
        SetDocumentAreaSize(DocumentHeight, GetHeight(), true, true);
      else
        SetDocumentAreaSize(DocumentWidth + margins, DocumentHeight, true, true);
    } catch (...) {
      // If resizing fails, the flag must not stay set, or the next real request to format would be
      // swallowed.
      AlreadyFormatted = false;
      throw;
    }
    AlreadyFormatted = false;
    if (GetWidth() != oldWidth || GetHeight() != oldHeight) {
      const bool hadSkip = State.Contains(rvstSkipFormatting), hadFormatting = State.Contains(rvstFormatting);
      // The nested call would return at once if these flags were still set, so they are lifted for
      // its duration and put back on both ways out.
      State.Exclude(rvstSkipFormatting);
      State.Exclude(rvstFormatting);
      try {
        // OnlyResized is passed as true, so the nested pass lays the lines out again just when a
        // width really differs.
        Format_(true, false, false, depth + 1, Canvas, false, NoCaching, Reformatting, false, AbsRotation);
      } catch (...) {
        if (hadSkip) State.Include(rvstSkipFormatting);
        if (hadFormatting) State.Include(rvstFormatting);
        throw;
      }
      if (hadSkip) State.Include(rvstSkipFormatting);
      if (hadFormatting) State.Include(rvstFormatting);
    }

    if (depth == 0) {
      if (OnlyResized && !NoScroll) {
        // The item at the top may have no draw item any more; the result is then -1 and the view
        // goes to the start.
        const Integer d = FindDrawItemByItem(topItemNo);
        ScrollTo(d < 0 ? 0 : GetTransformedDItemTop(d) + topItemShift, false);
      }
      AdjustChildrenCoords();
      if (OnlyTail) ScrollTo(GetOptions().Contains(rvoScrollToEnd) ? DocumentHeight : oldVOffs, false);
      if (OnlyResized) RestoreSelBounds(selStartNo, selEndNo, selStartOffs, selEndOffs, false);
    }
  } catch (...) {
    // The releases run before the hooks, and errors from the hooks are dropped so that the
    // original exception is the one rethrown.
    finish(true);
    try {
      endHooks();
    } catch (...) {
    }
    throw;
  }
  finish(false);
  endHooks();
  // True means that this call laid out lines itself; the result of a nested pass is not included.
  return result;
}

// What every pass over items takes from the document: its limits, its resolution, the font
// cache and the canvases.
void TCustomRVFormattedData::StartFormattingState(TRVFormattingState& State, TCanvas* Canvas) {
  // Fills the state from the document's settings. It needs State.SaD to be filled already, because
  // the font cache is given a pointer to it.
  State.MaxLength = GetMaxLength();
  State.WordWrap = GetWordWrap();
  State.PixelsPerInch = GetPixelsPerInch();
  CreateFontInfoCache(GetCanvas(), Canvas);
  State.FontCache = GetFontInfoCache(GetCanvas(), Canvas, this);
  if (State.FontCache) {
    // The cache points into the state here, so it must be destroyed before the state goes away.
    // Format_ does that after the last line, and in finish when the pass fails.
    if (!State.FontCache->PSaD) State.FontCache->PSaD = &State.SaD;
    State.FontCache->Rotation = GetRealRotation(false);
    State.FontCache->UseVerticalFonts = UseVerticalFonts();
    State.FontCache->LastTextStyle = -1;
  }
  State.UseFormatCanvas = GetFormatCanvasEx(nullptr) != nullptr;
  State.Canvas = Canvas;
  State.PassCanvas = Canvas;
}

void TCustomRVFormattedData::FormatItemsOfPass(Integer FirstItemNo, Integer LastItemNo, TRVFormattingState& State,
                                               TCanvas* Canvas, Integer& NextItemNo) {
  const bool shared = ShareItems();
  for (Integer i = FirstItemNo; i <= LastItemNo; ++i) {
    // Recorded before the item is touched, so an item that fails halfway counts as not formatted.
    NextItemNo = i;
    if (IsItemNotDisplayed(i)) {
      if (!shared) {
        TCustomRVItemInfo* item = GetItem(i);
        // A hidden item loses its draw item and its jump number, so that no stale index leads into
        // the rebuilt DrawItems.
        item->DrawItemNo = -1;
        item->JumpID = -1;
        item->Hiding(this);
      }
      continue;
    }
    // This must be set before the item is formatted, because StartNewLine looks up the paragraph's
    // start itself just when the value is negative.
    if (IsDisplayedParaStart(i)) State.ParaStartItemNo = i;
    FormatItem(GetItemTextW(i), i, State, Canvas);
  }
  // With an empty range the result is FirstItemNo. Otherwise it is one past the last item, which
  // tells the caller that nothing is left.
  NextItemNo = std::max(LastItemNo + 1, FirstItemNo);
}

// ---------------------------------------------------------------------------------------------
// One item

void TCustomRVFormattedData::FormatItem(const TRVUnicodeString& Text, Integer ItemNo, TRVFormattingState& State,
                                        TCanvas* Canvas) {
  // Sends the item one of three ways: text to PlaceTextItem, inline objects to PlaceInlineObject,
  // and full-width items to the code below, which builds their line here without StartNewLine.
  TCustomRVItemInfo* item = GetItem(ItemNo);
  // At -1 no paragraph is current yet and the item's own number is looked up. After that the
  // current number is passed along, so that it can be used again.
  State.CurParaNo = State.CurParaNo == -1 ? GetDisplayedItemParaNo(ItemNo)
                                          : GetDisplayedParaNoOrCurrent(ItemNo, State.CurParaNo);
  if (IsDisplayedFromNewLine(ItemNo)) {
    State.HardLineStart = true;
    State.TrailingSpaceCut = false;
  }
  TRVStyle* style = GetRVStyle();
  if (item->StyleNo >= 0) {
    PlaceTextItem(Text, ItemNo, State);
    return;
  }
  if (!item->GetBoolValue(rvbpFullWidth)) {
    PlaceInlineObject(ItemNo, State, Canvas);
    // Jump numbers are handed out in the order of formatting, one for each jump object.
    if (item->GetBoolValueEx(rvbpJump, style)) item->JumpID = nJmps++;
    return;
  }

  // A full-width item (a break, a table) stands on a line of its own.
  const TRVScreenAndDevice& SaD = State.SaD;
  Integer E = 0;
  // The same order as in StartNewLine: the tab settles the right edge that FinishLine measures
  // from, and E then moves the baseline on.
  FinishPendingTab(State);
  FinishLine(true, State, E);
  State.LineBaseline += E;
  State.FloatsOfLine.reset();
  const Integer prev = GetPrevDisplayedItemNo(ItemNo);
  // The space after the previous paragraph and the space before this one are both added to the
  // descent; neither replaces the other.
  if (prev >= 0)
    State.LineDescent += DeviceY(style, Para(this, GetDisplayedItemParaNo(prev))->SpaceAfter(), SaD);
  TParaInfo* para = Para(this, State.CurParaNo);
  Integer left = 0, right = 0;
  const bool ignorePara = item->GetBoolValue(rvbpIgnorePara);
  if (ignorePara) {
    // An item that ignores its paragraph takes the space before from paragraph style 0 and has no
    // indents.
    State.LineDescent += DeviceY(style, Para(this, 0)->SpaceBefore(), SaD);
  } else {
    State.LineDescent += DeviceY(style, para->SpaceBefore(), SaD);
    left = DeviceX(style, para->LeftIndent(), SaD);
    right = DeviceX(style, para->RightIndent(), SaD);
  }
  State.LeftIndent = left;
  State.RightIndent = right;
  State.LineFirstIndent = 0;
  // y0 is where the item would stand without floating boxes, and y is where it really goes. Their
  // difference is added to the baseline at the end.
  const Integer y0 = State.LineBaseline + State.LineDescent;
  Integer y = y0;
  State.LineWidth = TextWidth - left - right;
  State.MinLineLeft = State.LeftMargin + left;
  State.MaxLineRight = State.MinLineLeft + State.LineWidth;
  Integer lineLeft = State.MinLineLeft;
  if (State.Floats && State.Floats->Count() > 0) {
    const bool pb = item->PageBreakBefore();
    // Moves y down and narrows the line until the item's minimum width fits beside the boxes. It
    // clears a side when the item asks for it, and both for a page break.
    TRVFloatingDrawItems::AdjustLineSize(State.Floats.get(), State.MinLineLeft, CalculateMinLineWidth(ItemNo, &SaD, Canvas),
                                         State.MaxLineRight, y, lineLeft, State.LineWidth, true,
                                         item->ClearLeft() || pb, item->ClearRight() || pb, State.FloatsOfLine.get());
    // Measuring the minimum width may have left another font selected, so the current style is
    // forgotten and will be selected anew.
    State.CurTextStyle = -1;
  }

  std::unique_ptr<TRVDrawLineInfo> dli;
  if (GetFlags().Contains(rvflAllowCustomDrawItems))
    dli.reset(static_cast<TRVDrawLineInfo*>(item->CreatePrintingDrawItem(this, para, &SaD)));
  // The standard class is used when custom draw items are not allowed, and also when the item does
  // not supply one.
  if (!dli) dli.reset(static_cast<TRVDrawLineInfo*>(GetStandardDrawLineInfoClass(item, para)->Create()));
  if (!ShareItems()) item->Unhiding(this);
  Integer hShift = 0, desc = 0;
  const bool printing = GetFlags().Contains(rvflPrinting);
  // The item fits itself to the line's width here, so this has to come before its size is read for
  // the alignment below.
  item->OnDocWidthChange(State.LineWidth, dli.get(), Canvas, this, &SaD, hShift, desc,
                         GetDocWidthChangeStates(State.NoCaching, State.Reformatting, State.UseFormatCanvas,
                                                 State.ThisLevelOnly));
  if (item->GetBoolValue(rvbpDrawingChangesFont)) State.CurTextStyle = -1;
  if (!item->GetBoolValueEx(rvbpActualPrintSize, style)) {
    Integer w = 0, h = 0;
    ObjectSize(this, item, State, printing, w, h);
    dli->SetSize(w, h);
  }
  Integer x;
  const Integer free = State.LineWidth - dli->Width;
  if (ignorePara || para->Alignment() == rvaCenter)
    x = lineLeft + std::max(0, free / 2);
  else if (para->Alignment() == rvaRight)
    x = lineLeft + free;
  else
    x = lineLeft;
  dli->SetData(x + hShift, y, ItemNo, true);
  dli->BaseLine = y + dli->Height;
  dli->FromNewPara = true;
  dli->FloatingAboveUsed = y != y0 || (State.Floats && State.Floats->Count() > 0);
  // The height is copied because the draw item is released to the list just below and is not used
  // through dli afterwards.
  const Integer height = dli->Height;
  // InsertIndex is the place the draw item is about to take, so this must come before the
  // increment.
  if (!ShareItems()) item->DrawItemNo = State.InsertIndex;
  DrawItems.Insert(State.InsertIndex, dli.release());
  ++State.InsertIndex;
  TCustomRVData* root = GetAbsoluteRootData();
  if (root && root->GetFlags().Contains(rvflUseJumps)) item->BuildJumps(nJmps);
  // Leaves the baseline at the item's bottom with no descent. With a baseline of 100, a descent of
  // 5, y moved from 105 to 125 and a height of 40, it becomes 165, which is 125 + 40.
  State.LineBaseline += State.LineDescent + height + (y - y0);
  State.LineAscent = height;
  State.LineDescent = 0;
  State.CharsOnLine = 0;
  State.HardLineStart = true;
}

// ---------------------------------------------------------------------------------------------
// Lines

void TCustomRVFormattedData::GetLineIndents(Integer ItemNo, bool FirstLine, const TRVScreenAndDevice& SaD,
                                            Integer& LeftIndent, Integer& RightIndent, Integer& FirstIndent,
                                            TRVDisplayedParaWalks* Walks) {
  // Chooses the indents in the style's units and converts them to device units at the end. A list
  // level takes precedence over the paragraph's own left indent, and the first-line indent is
  // reported separately, not as part of LeftIndent.
  TRVStyle* style = GetRVStyle();
  TCustomRVItemInfo* item = GetItem(ItemNo);
  const Integer paraNo = GetDisplayedItemParaNo(ItemNo, Walks);
  TParaInfo* para = Para(this, paraNo);
  // The list level of the marker that starts the paragraph.
  TRVListLevel* level = nullptr;
  const Integer start = GetDisplayedParaStartItemNo(ItemNo, Walks);
  if (start >= 0 && start < ItemCount() && GetItem(start)->StyleNo == kListMarkerStyle)
    level = static_cast<TRVMarkerItemInfo*>(GetItem(start))->GetLevelInfo(style);
  // (The flag first: finding the first displayed item costs a look at the items' hidden state.)
  const bool aborted = State.Contains(rvstFirstParaAborted) && [&] {
    const Integer firstDisplayed = GetFirstDisplayedItemNo();
    return firstDisplayed >= 0 && start <= firstDisplayed;
  }();
  // When the beginning of the paragraph is cut off, its first visible line is a continuation and
  // gets neither the first-line indent nor the marker's.
  if (FirstLine && aborted) FirstLine = false;
  FirstIndent = 0;
  Integer left;
  if (FirstLine) {
    if (level) {
      // FirstLine is also true after a line break inside the paragraph. Such a line aligns with
      // the text of the list entry, not with its marker, and outside lists it gets no first-line
      // indent.
      left = item->BR() ? level->LeftIndent() : level->MarkerIndent();
    } else {
      left = para->LeftIndent();
      if (!item->GetBoolValue(rvbpFullWidth) && !item->BR()) FirstIndent = para->FirstIndent();
    }
  } else if (level) {
    left = level->LeftIndent();
  } else {
    Integer listNo = -1, levelNo = -1;
    TRVListLevel* abortedLevel = nullptr;
    // The marker of a cut-off paragraph is not among the displayed items, so its list level is
    // looked up by number to keep the text aligned with the part before. Numbers out of range fall
    // back to the paragraph's indent.
    if (aborted && GetAbortedFirstParaList(listNo, levelNo) && listNo >= 0 &&
        listNo < style->ListStyles()->Count()) {
      TRVListInfo* list = style->ListStyles()->GetItem(listNo);
      if (levelNo >= 0 && levelNo < list->Levels()->Count()) abortedLevel = list->Levels()->GetItem(levelNo);
    }
    left = abortedLevel ? abortedLevel->LeftIndent() : para->LeftIndent();
  }
  Integer right = para->RightIndent();
  // In a right-to-left list the level's indent belongs on the right, where the marker stands, and
  // the left side takes the paragraph's LeftIndent.
  if (level && GetParaBiDiMode(paraNo) == rvbdRightToLeft) {
    right = left;
    left = para->LeftIndent();
  }
  LeftIndent = DeviceX(style, left, SaD);
  RightIndent = DeviceX(style, right, SaD);
  FirstIndent = DeviceX(style, FirstIndent, SaD);
}

// Trims and finishes the line before the insertion point, then sets up the state for the line that
// ItemNo begins. Wrapped tells a line broken for lack of room from one that starts by itself. The
// old line has to be finished before its indents, width and required heights in State are
// overwritten.
void TCustomRVFormattedData::StartNewLine(Integer ItemNo, bool Wrapped, TRVFormattingState& State) {
  TRVStyle* style = GetRVStyle();
  TRVGraphicInterface* gi = style->GraphicInterface();
  const TRVScreenAndDevice& SaD = State.SaD;
  TCustomRVItemInfo* item = GetItem(ItemNo);

  const Integer lastNo = State.InsertIndex - 1;
  TRVDrawLineInfo* last = lastNo >= 0 && lastNo < DrawItems.Count() ? DrawItems[lastNo] : nullptr;
  const bool lastIsText = last && last->ItemNo < ItemCount() && GetItem(last->ItemNo)->StyleNo >= 0 &&
                          last->TextLength > 0;
  // A wrapped line does not keep the space it wrapped at.
  if (Wrapped && !State.TrailingSpaceCut && lastIsText) {
    const TRVUnicodeString& text = GetItemTextW(last->ItemNo);
    // Offs counts from 1, so Offs = 5 with TextLength = 3 gives index 6, the last character of the
    // piece.
    const Integer endIdx = last->Offs - 1 + last->TextLength - 1;
    if (endIdx >= 0 && endIdx < static_cast<Integer>(text.size()) && text[endIdx] == u' ') {
      // A draw item holding just that space is removed if an earlier piece of the same item stands
      // before it on the line. Otherwise it stays with length 0, so that the item and the line
      // keep a draw item.
      if (last->TextLength == 1 && !last->FromNewLine && lastNo > 0 && DrawItems[lastNo - 1]->ItemNo == last->ItemNo) {
        DrawItems.Delete(lastNo);
        --State.InsertIndex;
        // The soft hyphen check below must look at the piece that now ends the line.
        last = DrawItems[lastNo - 1];
      } else {
        --last->TextLength;
        const Integer styleNo = GetActualStyle(GetItem(last->ItemNo));
        TRVFontInfoCacheItem* fi = State.FontCache->GetItems(styleNo);
        TRVUnicodeString shown;
        // The shortened piece is measured again from its displayed text, since FinishLine takes
        // the free space from this width.
        RVGetDisplayText(text.substr(last->Offs - 1, last->TextLength),
                         style->TextStyles()->GetItem(styleNo)->StyleEx().Contains(rvfsAllCaps), false,
                         AreSpecialCharactersShown(), false, fi->IsSymbolFont, shown);
        // A separate state is used so that the canvas and font settings of the running pass are
        // not disturbed.
        TRVFormattingState measuring;
        measuring.Canvas = fi->Canvas;
        measuring.SymbolFont = fi->IsSymbolFont;
        measuring.TextBiDiMode = State.TextBiDiMode;
        measuring.UseFormatCanvas = State.UseFormatCanvas;
        last->Width = MeasureText(gi, measuring, shown.data(), static_cast<Integer>(shown.size()));
      }
      // Prevents a second space from being cut until the flag is cleared, as FormatItem does at an
      // item that starts a new line.
      State.TrailingSpaceCut = true;
    }
  }
  // A line that wraps at a soft hyphen shows a hyphen there.
  if (Wrapped && last && last->TextLength > 0 && !AreSpecialCharactersShown() && last->ItemNo < ItemCount() &&
      GetItem(last->ItemNo)->StyleNo >= 0) {
    const TRVUnicodeString& text = GetItemTextW(last->ItemNo);
    const Integer endIdx = last->Offs - 1 + last->TextLength - 1;
    if (endIdx >= 0 && endIdx < static_cast<Integer>(text.size()) && text[endIdx] == kSoftHyphen) {
      TRVFontInfoCacheItem* fi = State.FontCache->GetItems(GetActualStyle(GetItem(last->ItemNo)));
      // The hyphen's width is added before the line is finished, so that alignment leaves room for
      // it.
      if (!fi->IsSymbolFont) last->Width += fi->HyphenWidth;
    }
  }

  Integer E = 0;
  FinishPendingTab(State);
  // A line that was not wrapped ends a paragraph or stands before a line break, and either way
  // takes the last-line alignment.
  FinishLine(!Wrapped, State, E);

  Integer left = 0, right = 0, first = 0;
  GetLineIndents(ItemNo, !Wrapped, SaD, left, right, first, &State.ParaWalks);
  State.LeftIndent = left;
  State.RightIndent = right;
  State.LineFirstIndent = first;
  if (State.ParaStartItemNo < 0) State.ParaStartItemNo = GetDisplayedParaStartItemNo(ItemNo);

  // Paragraph spacing is added at the start of a paragraph, not after a wrap or a line break
  // within it.
  if (State.HardLineStart && IsDisplayedParaStart(ItemNo)) {
    const Integer prev = GetPrevDisplayedItemNo(ItemNo);
    if (prev >= 0)
      State.LineDescent += DeviceY(style, Para(this, GetDisplayedItemParaNo(prev))->SpaceAfter(), SaD);
    State.LineDescent += DeviceY(style, Para(this, State.CurParaNo)->SpaceBefore(), SaD);
  }
  // E belongs to the line just finished, and LineDescent now also includes the paragraph spacing.
  // Together they give the top of the new line.
  State.LineBaseline += E;
  State.LineTop = State.LineBaseline + State.LineDescent;

  TParaInfo* para = Para(this, State.CurParaNo);
  // Without wrapping, the line may use the full document width, which can be larger than
  // TextWidth.
  const bool noWrap = para->Options().Contains(rvpaoNoWrap) || !State.WordWrap;
  State.LineWidth = (noWrap ? DocumentWidth : TextWidth) - left - right;
  State.MinLineLeft = State.LeftMargin + left;
  State.MaxLineRight = State.MinLineLeft + State.LineWidth;
  // Wrapped lines keep the boxes anchored on the lines before them, while a line that starts by
  // itself begins with none.
  if (!Wrapped) State.FloatsOfLine.reset();

  if (State.Floats && State.Floats->Count() > 0) {
    State.LineWidth += first;
    Integer lineLeft = State.LeftMargin + State.LeftIndent;
    Integer y = State.LineTop;
    const bool pb = item->PageBreakBefore();
    // y, lineLeft and LineWidth are passed in as wished and come back fitted beside the floating
    // boxes, lower down if the item's minimum width does not fit at LineTop.
    TRVFloatingDrawItems::AdjustLineSize(State.Floats.get(), State.MinLineLeft,
                                         CalculateMinLineWidth(ItemNo, &SaD, State.PassCanvas), State.MaxLineRight, y,
                                         lineLeft, State.LineWidth, true, item->ClearLeft() || pb,
                                         item->ClearRight() || pb, State.FloatsOfLine.get());
    State.CurTextStyle = -1;
    State.LeftIndent = lineLeft - State.LeftMargin;
    State.LinePushedByFloats = y != State.LineTop;
    // The baseline follows the push: if LineTop was 200 and the line fits at 260, both move down
    // by 60.
    State.LineBaseline += y - State.LineTop;
    State.LineTop = y;
  } else {
    State.LinePushedByFloats = false;
  }
  // The first-line indent moves the left edge and shortens the width by the same amount, so the
  // right edge stays where it was.
  State.LineWidth -= first;
  State.LineLeft = State.LeftMargin + State.LeftIndent + first;

  State.CharsOnLine = 0;
  State.HasFloatingOnLine = State.HasPlaceholderOnLine = State.HasAbsAlignedObjects = false;
  if (para->LineSpacingType() == rvlsLineHeightAtLeast || para->LineSpacingType() == rvlsLineHeightExact) {
    // Splits the required height into four fifths above the baseline and the rest below. A height
    // of 20 gives 16 and 4, and 21 gives 17 and 4; taking the descent as the remainder keeps the
    // sum exact. Heights under 4 are raised to 4.
    const Integer h = std::max(DeviceY(style, para->LineSpacing(), SaD), 4);
    State.ReqAscent = static_cast<Integer>(Round(static_cast<Extended>(h) * 0.8L));
    State.ReqDescent = h - State.ReqAscent;
  }
  State.AtLineStart = true;
}

// ---------------------------------------------------------------------------------------------
// Draw items of items and of positions

Integer TCustomRVFormattedData::FindDrawItemByItem(Integer ItemNo) {
  // Searches from the start and returns the first of the item's draw items. The result is -1 for a
  // negative number or an item that has none.
  if (ItemNo < 0) return -1;
  for (Integer i = 0; i < DrawItems.Count(); ++i)
    if (DrawItems[i]->ItemNo == ItemNo) return i;
  return -1;
}

// Option 1: the last draw item of the line two lines above the one at BoundLine (a safe start for
// painting); option 3: like the others, but the last draw item when every line is above
// BoundLine; other options: the first draw item whose top is at or below BoundLine.
Integer TCustomRVFormattedData::GetDrawItemNo(Integer BoundLine, Integer Option) {
  const Integer count = DrawItems.Count();
  if (count == 0) return -1;
  if (DrawItems[0]->Top >= BoundLine) return 0;
  if (Option == 3 && DrawItems[count - 1]->Top < BoundLine) return count - 1;
  // Item 0 is known to lie above BoundLine at this point, so the search starts at 1, where reading
  // index - 1 is valid.
  Integer low = 1, high = count - 1, index = 1;
  // Narrows the range until the tops cross BoundLine between index - 1 and index, or two
  // candidates are left. Tops can differ within one line, so the result is an approximation that
  // the steps below refine.
  while (high - low > 1) {
    index = (low + high) / 2;
    if (DrawItems[index]->Top < BoundLine)
      low = index;
    else if (DrawItems[index - 1]->Top < BoundLine)
      break;
    else
      high = index;
  }
  index = std::min(index, count - 1);
  if (Option == 1) {
    // Each step goes to the start of the current line and then back by one, to the last item of
    // the line before. With lines of items 0-2, 3-5 and 6-8, index 7 leads to 5 and then to 2. It
    // stops at item 0.
    for (int step = 0; step < 2; ++step) {
      while (index > 0 && !DrawItems[index]->FromNewLine) --index;
      if (index > 0) --index;
    }
    return index;
  }
  while (index < count - 1 && DrawItems[index]->Top < BoundLine) ++index;
  return index;
}

void TCustomRVFormattedData::AdjustChildrenCoords() {
  if (GetFlags().Contains(rvflShareContents) || State.Contains(rvstDoNotMoveChildren)) return;
  auto* parent = dynamic_cast<TWinControl*>(GetParentControl());
  if (!parent || parent->ControlCount() == 0) return;
  // The controls are placed here: the control's own alignment of its children waits, and does
  // not follow afterwards.
  auto* rootControl = dynamic_cast<TWinControl*>(GetRootData()->GetParentControl());
  // Pairs with EnableAlign on both ways out, including the one through the exception handler, so
  // alignment is not left disabled.
  if (rootControl) rootControl->DisableAlign();
  try {
    for (Integer i = 0; i < DrawItems.Count(); ++i) {
      TRVDrawLineInfo* d = DrawItems[i];
      auto* item = dynamic_cast<TRVNonTextItemInfo*>(GetItem(d->ItemNo));
      if (!item) continue;
      // Controls are positioned relative to the view, so the scroll offsets are subtracted from
      // the document coordinates.
      item->AdjustInserted(d->GetObjectLeft() - GetHOffs(), GetTransformedDItemObjectTop(i) - GetVOffs(), true, this);
    }
  } catch (...) {
    if (rootControl) rootControl->EnableAlign();
    throw;
  }
  if (rootControl) {
    // The pending request is cleared before alignment is enabled, since EnableAlign would
    // otherwise carry it out and move the controls just placed.
    rootControl->SetAlignmentNeeded(false);
    rootControl->EnableAlign();
  }
  if (TCustomRVFormattedData* root = AbsoluteRootFormatted()) root->AdjustSpecialControlsCoords(this);
}
