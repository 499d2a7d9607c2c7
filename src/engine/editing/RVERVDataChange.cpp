// The end of every edit (Change), the first line of an empty editor, the caret after formatting,
// and the hooks of the formatted and root data that an editor answers differently from a viewer:
// live hyperlinks only while Ctrl is held or a save runs, search starting at the caret, the caret
// following the selection's end, selection bounds without a selection, the input method's point,
// the drop caret and drop source of a drag, live spelling and the settings shared with the root.
#include <algorithm>

#include "RVDragDrop.h"
#include "RVERVData.h"
#include "RVFontInfo.h"
#include "RVItem.h"
#include "RVResize.h"
#include "RVSelectionHandles.h"
#include "RVStyle.h"
#include "VazeVeda.h"

namespace {

// The list marker's style number.
constexpr Integer ListMarkerStyleNo = -11;
// One bit of a mask, ORed into the effects that the base class has already allowed.
constexpr Integer DropEffectMove = 2;

// Falls back to Data when the absolute root is not an editor, so callers need no null test. A
// result equal to Data means there is no other editor root to ask, and GetForceFieldHighlight ends
// its recursion on that.
TRVEditRVData* EditRoot(TRVEditRVData* Data) {
  auto* root = dynamic_cast<TRVEditRVData*>(Data->GetAbsoluteRootData());
  return root ? root : Data;
}

// Changes a single flag in a local copy and writes the whole set back through SetFlags, so the
// root's other flags keep their values.
void SetRootFlag(TCustomRVData* Root, TRVFlag Flag, bool On) {
  TRVFlags flags = Root->GetFlags();
  if (On)
    flags.Include(Flag);
  else
    flags.Exclude(Flag);
  Root->SetFlags(flags);
}

}  // namespace

IRVEditorControl* TRVEditRVData::GetRootEditorControl() { return EditRoot(this)->GetEditorControl(); }

void TRVEditRVData::ClearCurTag() {
  FCurTag.clear();
  FCurTagStyleNo = -1;
}

// ---------------------------------------------------------------------------------------------
// The change notification

void TRVEditRVData::ChangeEx(bool ClearRedo) {
  // An edit can move or resize the item behind the handles, so an existing resizer is built again.
  if (FResizer) CreateResizer();
  if (auto* root = dynamic_cast<RUrozEzadRVData*>(GetAbsoluteRootData()); root && root->FSelectionHandles) {
    root->UpdateSelectionHandles(false);
    // The pointer is tested again, so positions are calculated only for handles that are still
    // there after the update.
    if (root->FSelectionHandles) root->FSelectionHandles->CalculatePositions();
  }
  ResetUpDownMovingX();
  IRVEditorControl* editor = GetEditorControl();
  // Set before DoChange, so whatever runs on the notification already finds the document modified.
  if (editor) editor->SetModified(true);
  if (!State.Contains(rvstDoNotClearCurTag)) ClearCurTag();
  // The remembered draw item number may mean another item after the edit. It is kept while an item
  // holds the mouse capture.
  if (FPointerState && !FPointerState->CaptureMouseItem) FPointerState->LastDIMovedAbove = -1;
  if (editor) editor->DoChange(ClearRedo);
}

// ---------------------------------------------------------------------------------------------
// Formatting and the caret

void TRVEditRVData::PrepareForEdit() {
  TRVStyle* style = GetRVStyle();
  // A document being cleared is asked for its caret on the way; it is not given a line then.
  if (ItemCount() != 0 || !style || State.Contains(rvstClearing)) return;
  AddNLW(u"", FCurTextStyleNo, FCurParaStyleNo);
  // Format_ calls PrepareForEdit in turn. The nested call finds the item just added and returns at
  // once, so the recursion is one level deep.
  Format_(false, true, false, 0, GetFormatCanvas(), false, false, false, true, false);
  if (DrawItems.Count() > 0) {
    CaretDrawItemNo = 0;
    // OnChangeCaretLine takes a draw-item offset less 2: -1 asks for offset 1, the place before
    // the first character of a text.
    OnChangeCaretLine(-1);
    CaretOffs = 0;
  }
}

// Gives the caret as an item and an offset in it, which still mean something after the draw items
// are rebuilt. Both stay -1 without a valid caret draw item. CaretDrawItemNo is also brought in
// line with the stop, which may belong to a neighbouring draw item.
void TRVEditRVData::CaretItemPosition(Integer& ItemNo, Integer& ItemOffs) {
  ItemNo = -1;
  ItemOffs = -1;
  if (!IsValidDrawItemNo(CaretDrawItemNo)) return;
  Integer offs;
  if (CaretOffs >= 0 && CaretOffs < CharEnds->Count() && IsValidDrawItemNo(CharEnds->Items(CaretOffs)->DrawItemNo)) {
    CaretDrawItemNo = CharEnds->Items(CaretOffs)->DrawItemNo;
    offs = CharEnds->Items(CaretOffs)->Offset;
  } else {
    // A caret without the stops of its line stands at its draw item's start.
    offs = GetOffsBeforeDrawItem(CaretDrawItemNo);
  }
  DrawItem2Item(CaretDrawItemNo, offs, ItemNo, ItemOffs);
}

void TRVEditRVData::CaretToFirstItem() {
  if (DrawItems.Count() == 0) {
    CaretDrawItemNo = -1;
    CaretOffs = -1;
    return;
  }
  CaretDrawItemNo = 0;
  // A text begins at offset 1 and passes -1, an object begins at 0 and passes -2. If the line
  // starts with a list marker, the call moves CaretDrawItemNo past it.
  OnChangeCaretLine(GetOffsBeforeItem(0) - 2);
  // Takes the first stop of the line, whichever index the search above arrived at.
  CaretOffs = 0;
}

// Wraps the base formatting with the caret's upkeep. After a resize or a tail format the caret
// returns to the same item and offset; after any other top-level format the selection is dropped
// and the caret goes to the document's start. Nested levels (depth above 0) leave the caret alone.
bool TRVEditRVData::Format_(bool OnlyResized, bool ForceFormat, bool NoScroll, Integer depth, TCanvas* Canvas,
                            bool OnlyTail, bool NoCaching, bool Reformatting, bool CallOnFormat, bool AbsRotation) {
  if (State.Contains(rvstSkipFormatting)) return false;
  PrepareForEdit();
  // The flag works once: it skips this format and is reset, so the next call formats again.
  if (AlreadyFormatted) {
    AlreadyFormatted = false;
    return false;
  }
  const bool topLevel = depth == 0 && GetRVStyle() && !State.Contains(rvstSkipFormatting);
  const bool keepCaret = OnlyResized || OnlyTail;
  Integer caretItemNo = -1, caretItemOffs = -1;
  // Must come before the base call, which rebuilds the draw items that CaretDrawItemNo and the
  // stops refer to.
  if (topLevel && keepCaret) CaretItemPosition(caretItemNo, caretItemOffs);
  const bool result = RUrozEzadRVData::Format_(OnlyResized, ForceFormat, NoScroll, depth, Canvas, OnlyTail,
                                               NoCaching, Reformatting, CallOnFormat, AbsRotation);
  if (topLevel) {
    if (keepCaret) {
      Integer o = 0;
      // The remembered item is looked up only if its number still exists. Otherwise the caret draw
      // item becomes -1 and OnChangeCaretLine clears the stops.
      if (caretItemNo >= 0 && caretItemNo < ItemCount())
        Item2DrawItem(caretItemNo, caretItemOffs, CaretDrawItemNo, o, rvdpBetterBelow);
      else
        CaretDrawItemNo = -1;
      // Here o is an offset in the draw item: for 5 the call gets 3 and looks for the stop at 3 +
      // 2 = 5.
      OnChangeCaretLine(o - 2);
    } else {
      Deselect(nullptr, false);
      CaretToFirstItem();
    }
    // Comes before ChangeCaret, which tests FResizer to decide between hiding the caret and
    // placing it.
    CreateResizer();
    // The current text style is taken from the caret only in a freshly loaded document.
    ChangeCaret(false, false, !State.Contains(rvstEditorUnformatted), false);
    if (CallOnFormat) DoAfterFormatAndCaretPositioning(false);
  }
  // Cleared only now, because the ChangeCaret call above reads it to decide whether the current
  // styles follow the caret.
  if (depth == 0) State.Exclude(rvstEditorUnformatted);
  return result;
}

void TRVEditRVData::LoadFormattingFromStream(TStream& Stream) {
  RUrozEzadRVData::LoadFormattingFromStream(Stream);
  State.Exclude(rvstEditorUnformatted);
  CaretToFirstItem();
  // The styles are taken from the first item here whatever the state flags say, since
  // DontChangeStyle is false.
  if (CaretDrawItemNo >= 0) ChangeCaret(false, false, false, false);
}

void TRVEditRVData::EnsureDocumentNotEmpty(Integer, Integer, bool) {
  TRVStyle* style = GetRVStyle();
  // Also covers a document that has items of which none is displayed, so the test is not on
  // ItemCount.
  if (DrawItems.Count() != 0 || !style || GetFirstDisplayedItemNo() >= 0) return;
  // The new empty line gets the first text style that is not hidden. If all styles are hidden,
  // nothing is added.
  for (Integer i = 0; i < style->TextStyles()->Count(); ++i) {
    if (style->TextStyles()->GetItem(i)->Options().Contains(rvteoHidden)) continue;
    AddNL(u"", i, 0);
    Format(true, false);
    return;
  }
}

// A read-only control still allows changes when the root carries rvflDBVazeVedaEdit.
bool TRVEditRVData::AllowChanging() {
  IRVEditorControl* editor = GetEditorControl();
  if (!editor || !editor->GetReadOnly()) return true;
  return GetAbsoluteRootData()->GetFlags().Contains(rvflDBVazeVedaEdit);
}

// ---------------------------------------------------------------------------------------------
// Live hyperlinks

bool TRVEditRVData::ReadOnlyKeepsJumpsLive() {
  IRVEditorControl* editor = GetEditorControl();
  // The option is a negative one: a read-only control without it keeps its hyperlinks live, and
  // then ClearJumpsInfo leaves them as they are.
  return editor && editor->GetReadOnly() && !editor->GetEditorOptions().Contains(rvoNoReadOnlyJumps);
}

// Returns the count that BuildJumps reaches from 0. It also returns 0 when it declines to build,
// so 0 does not prove that the document has no hyperlinks.
Integer TRVEditRVData::BuildJumpsInfo(bool IgnoreReadOnly) {
  if (!IgnoreReadOnly && ReadOnlyKeepsJumpsLive()) return 0;
  if (PointerState().CaptureMouseItem) return 0;
  ClearJumps(true);
  Integer n = 0;
  BuildJumps(n);
  TCustomRVData* root = GetAbsoluteRootData();
  // The flag goes on the absolute root, where ClearJumpsInfo looks for it.
  SetRootFlag(root, rvflUseJumps, true);
  root->State.Include(rvstJumpsJustBuilt);
  State.Exclude(rvstDrawHover);
  Invalidate();
  return n;
}

void TRVEditRVData::ClearJumpsInfo() {
  TCustomRVData* root = GetAbsoluteRootData();
  // Without rvflUseJumps on the root there is nothing to undo, so a second call, or one without a
  // build before it, does nothing.
  if (ReadOnlyKeepsJumpsLive() || PointerState().CaptureMouseItem || !root->GetFlags().Contains(rvflUseJumps)) return;
  ClearJumps(true);
  SetRootFlag(root, rvflUseJumps, false);
  State.Exclude(rvstDrawHover);
  // Run after rvstDrawHover is dropped, so that an editable document gets the highlight back if
  // the caret stands in a hyperlink. The current styles stay unchanged.
  ChangeCaret(false, false, true, false);
  Invalidate();
}

// Only the root editor makes the hyperlinks live around a save. A nested editor saves directly, so
// it cannot switch them off while the root's save is still running.
template <typename TSave>
bool TRVEditRVData::SaveWithLiveJumps(TSave Save) {
  if (!GetFlags().Contains(rvflRootEditor)) return Save();
  BuildJumpsInfo(false);
  // The hyperlinks go inactive again however the save ends.
  struct TClear {
    TRVEditRVData* Data;
    ~TClear() {
      // An exception leaving a destructor would end the program, so a failure to clear is
      // swallowed and the save's own result or exception goes on to the caller.
      try {
        Data->ClearJumpsInfo();
      } catch (...) {
      }
    }
  } clear{this};
  return Save();
}

bool TRVEditRVData::SaveHTMLToStream(TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                                     TRVHTMLSavingData* SavingData) {
  return SaveWithLiveJumps(
      [&] { return RUrozEzadRVData::SaveHTMLToStream(Stream, Color, Background, SavingData); });
}

bool TRVEditRVData::SaveHTMLToStreamEx(TStream& Stream, TColor Color, IRVBackgroundInfo* Background,
                                       TRVHTMLSavingData* SavingData) {
  return SaveWithLiveJumps(
      [&] { return RUrozEzadRVData::SaveHTMLToStreamEx(Stream, Color, Background, SavingData); });
}

bool TRVEditRVData::SaveRTFToStream(TStream& Stream, bool SelectionOnly, Integer Level, TColor Color,
                                    IRVBackgroundInfo* Background, TRVRTFSavingData* SavingData, Integer DocType,
                                    bool CompleteDocument, bool HiddenParent, TCustomRVData* Header,
                                    TCustomRVData* Footer, TCustomRVData* FirstPageHeader,
                                    TCustomRVData* FirstPageFooter, TCustomRVData* EvenPagesHeader,
                                    TCustomRVData* EvenPagesFooter) {
  // Captures by reference, which holds because the lambda is called before this method returns.
  auto save = [&] {
    return RUrozEzadRVData::SaveRTFToStream(Stream, SelectionOnly, Level, Color, Background, SavingData, DocType,
                                            CompleteDocument, HiddenParent, Header, Footer, FirstPageHeader,
                                            FirstPageFooter, EvenPagesHeader, EvenPagesFooter);
  };
  return SaveWithLiveJumps(save);
}

// ---------------------------------------------------------------------------------------------
// Search and selection

void TRVEditRVData::SrchStart(bool Down, bool FromStart, bool SmartStart, Integer& strt, Integer& Offs) {
  // The base class decides the start when the search runs from the document's start, or from an
  // existing selection with SmartStart.
  if (FromStart || (SmartStart && SelectionExists(true, false))) {
    RUrozEzadRVData::SrchStart(Down, FromStart, SmartStart, strt, Offs);
    return;
  }
  strt = GetCurItemNo();
  Offs = GetOffsetInCurItem();
  if (strt < 0) return;
  if (Down) {
    // In a text of three characters the end is offset 4: a caret there starts the downward search
    // at the beginning of the next item. After the last item strt becomes ItemCount(), and upward
    // from the first it becomes -1; Offs then keeps its old value.
    if (Offs >= GetOffsAfterItem(strt)) {
      ++strt;
      if (strt < ItemCount()) Offs = GetOffsBeforeItem(strt);
    }
  } else if (Offs <= GetOffsBeforeItem(strt)) {
    --strt;
    if (strt >= 0) Offs = GetOffsAfterItem(strt);
  }
}

void TRVEditRVData::SrchSelectIt(Integer StartItemNo, Integer StartOffs, Integer EndItemNo, Integer EndOffs,
                                 bool Invert) {
  // Done first, while the current item is still the one the caret is about to leave.
  LiveSpellCurrentItem();
  DeselectPartiallySelectedItem(nullptr);
  // Inverted, the selection ends (and the caret stands) at the match's start.
  if (Invert)
    RestoreSelBounds(EndItemNo, StartItemNo, EndOffs, StartOffs, false);
  else
    RestoreSelBounds(StartItemNo, EndItemNo, StartOffs, EndOffs, false);
  DoOnSelection(true);
  DoSelect();
  Invalidate();
}

void TRVEditRVData::DoOnSelection(bool AllowScrolling) {
  if (IRVEditorControl* editor = GetEditorControl()) editor->Selecting();
  // The caret cannot stand on a list marker, so a selection ending there is moved to the start of
  // the next draw item, if there is one.
  if (IsValidDrawItemNo(FSelEndNo) && IsValidDrawItemNo(FSelEndNo + 1) &&
      GetItemStyle(DrawItems[FSelEndNo]->ItemNo) == ListMarkerStyleNo) {
    ++FSelEndNo;
    FSelEndOffs = GetOffsBeforeDrawItem(FSelEndNo);
  }
  if (FSelEndNo >= 0) {
    CaretDrawItemNo = FSelEndNo;
    // The stops must be rebuilt before ChangeCaret, which reads the stop at CaretOffs and writes
    // it back as the selection's end.
    OnChangeCaretLine(FSelEndOffs - 2);
  }
  CreateResizer();
  ChangeCaret(false, AllowScrolling, false, false);
  ResetAniBackground();
}

void TRVEditRVData::GetSelBounds(Integer& StartNo, Integer& EndNo, Integer& StartOffs, Integer& EndOffs,
                                 bool ANormalize) {
  if (FSelStartNo >= 0 && FSelEndNo >= 0) {
    RUrozEzadRVData::GetSelBounds(StartNo, EndNo, StartOffs, EndOffs, ANormalize);
    return;
  }
  // Without a selection both bounds are the caret's place, an empty range. The offsets are -1 if
  // the caret has no valid draw item.
  StartNo = EndNo = CaretDrawItemNo;
  Integer offs = -1;
  if (IsValidDrawItemNo(CaretDrawItemNo))
    offs = CaretOffs >= 0 && CaretOffs < CharEnds->Count() ? CharEnds->Items(CaretOffs)->Offset
                                                           : GetOffsBeforeDrawItem(CaretDrawItemNo);
  StartOffs = EndOffs = offs;
}

void TRVEditRVData::GetSelectionBoundsEx(Integer& StartItemNo, Integer& StartItemOffs, Integer& EndItemNo,
                                         Integer& EndItemOffs, bool ANormalize) {
  if (SelectionExists(false, false)) {
    RUrozEzadRVData::GetSelectionBoundsEx(StartItemNo, StartItemOffs, EndItemNo, EndItemOffs, ANormalize);
    return;
  }
  // The same empty range at the caret, here in item numbers and item offsets rather than draw-item
  // ones.
  StartItemNo = EndItemNo = GetCurItemNo();
  StartItemOffs = EndItemOffs = GetOffsetInCurItem();
}

TPoint TRVEditRVData::GetIMEWinCoord() {
  if (!IsValidDrawItemNo(CaretDrawItemNo)) return TPoint(0, 0);
  Integer x = CaretOffs >= 0 && CaretOffs < CharEnds->Count() ? CharEnds->Items(CaretOffs)->X
                                                               : DrawItems[CaretDrawItemNo]->Left;
  // Scrolling is taken off before the rotation to the screen: a stop at 101 with the view scrolled
  // by 40 gives 60.
  x = x - 1 - GetHOffs();
  Integer y = GetTransformedDItemTop(CaretDrawItemNo) - 1 - GetVOffs();
  RotateCoordsFromDocToScreen(x, y, rvtrbRoot);
  return TPoint(x, y);
}

void TRVEditRVData::DeselectPartiallySelectedItem(TCustomRVItemInfo* Item) {
  // Read before the base call, which may reset the partially selected item.
  bool notify = PointerState().PartialSelectedItem != nullptr;
  // A document being cleared, or inside one, tells nobody.
  for (TCustomRVData* d = this; notify && d; d = d->GetAbsoluteParentData())
    if (d->State.Contains(rvstClearing)) notify = false;
  RUrozEzadRVData::DeselectPartiallySelectedItem(Item);
  if (notify)
    if (IRVEditorControl* editor = GetEditorControl()) editor->AfterCaretMove();
}

void TRVEditRVData::SetPartialSelectedItem(TCustomRVItemInfo* Value) {
  // Kept from before the base call, so that setting the same item again notifies nobody.
  TCustomRVItemInfo* previous = PointerState().PartialSelectedItem;
  RUrozEzadRVData::SetPartialSelectedItem(Value);
  if (Value != previous)
    if (IRVEditorControl* editor = GetEditorControl()) editor->AfterCaretMove();
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

TRVDragDropCaretInfo* TRVEditRVData::GetDragDropCaretInfo() {
  if (GetFlags().Contains(rvflRoot)) return FDragDropCaretInfo.get();
  auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
  // The test against this prevents endless recursion for data that is its own absolute root but
  // lacks rvflRoot.
  return root && root != this ? root->GetDragDropCaretInfo() : nullptr;
}

// Counts its users: after two calls the first release leaves a count of 1 and the second frees the
// object. While it exists, ChangeCaret shows no ordinary caret.
void TRVEditRVData::CreateDragDropCaretInfo() {
  if (!GetFlags().Contains(rvflRoot)) return;
  if (!FDragDropCaretInfo) FDragDropCaretInfo = std::make_unique<TRVDragDropCaretInfo>();
  ++FDragDropCaretInfo->RefCount;
}

void TRVEditRVData::ReleaseDragDropCaretInfo() {
  if (!GetFlags().Contains(rvflRoot) || !FDragDropCaretInfo) return;
  // An unmatched release does not drive the count below zero: the object goes at zero.
  if (--FDragDropCaretInfo->RefCount <= 0) FDragDropCaretInfo.reset();
}

bool TRVEditRVData::CreateDropSourceForDrag(IRVDropSource*& DropSource, Integer& OKEffect) {
  const bool made = RUrozEzadRVData::CreateDropSourceForDrag(DropSource, OKEffect);
  // Moving deletes the source text, so it is offered only where the document may change and the
  // selection can be deleted.
  if (made && GetFlags().Contains(rvflRoot) && AllowChanging() && CanDelete()) OKEffect |= DropEffectMove;
  return made;
}

void TRVEditRVData::ReleaseDropSource(bool DeleteSelection) {
  RUrozEzadRVData::ReleaseDropSource(DeleteSelection);
  // The second half of a move: the selection goes only after the base class has released the drop
  // source.
  if (DeleteSelection)
    if (IRVEditorControl* editor = GetEditorControl()) editor->DeleteSelection();
}

// ---------------------------------------------------------------------------------------------
// Live spelling and the root's settings

void TRVEditRVData::LaterSetBackLiveSpellingTo(Integer ItemNo, Integer Offs, bool ClearPainters) {
  if (ItemNo < 0 || ItemNo >= ItemCount()) return;
  if (ClearPainters) {
    TCustomRVItemInfo* item = GetItem(ItemNo);
    TRVItemStates state = item->ItemState();
    // Without this state the item no longer counts as checked. Text offsets start at 1, so for
    // Offs 5 the painters are cleared with position 4.
    state.Exclude(rvisSpellChecked);
    item->SetItemState(state);
    item->ClearWordPainters(Offs - 1);
  }
  if (auto* viewer = dynamic_cast<TCustomVazeVeda*>(FVazeVeda))
    viewer->LaterSetBackLiveSpellingTo(GetSourceRVData(), ItemNo, Offs);
}

void TRVEditRVData::LiveSpellCurrentItem() {
  IRVEditorControl* editor = GetEditorControl();
  // The caret may be in another editor than this one, so the control is asked first which data is
  // on top; this object is the fallback.
  TRVEditRVData* top = editor ? editor->GetTopLevelEditorData() : nullptr;
  if (!top) top = this;
  if (auto* viewer = dynamic_cast<TCustomVazeVeda*>(top->FVazeVeda))
    viewer->LiveSpellingCheckCurrentItem(top->GetSourceRVData(), top->GetCurItemNo());
}

bool TRVEditRVData::GetForceFieldHighlight() {
  TRVEditRVData* root = EditRoot(this);
  // A nested editor takes the root's answer, so the whole document highlights its fields alike. A
  // root without an editor control answers false.
  if (root != this) return root->GetForceFieldHighlight();
  IRVEditorControl* editor = GetEditorControl();
  return editor && editor->GetForceFieldHighlight();
}
