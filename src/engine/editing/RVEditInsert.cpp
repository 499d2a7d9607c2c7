// The editor's insertion operations: one new item, a string or a text file put in at the caret in
// place of the selection, as one undoable step; the current item's text; checkpoints at the
// caret. Each goes to an active cell editor when there is one.
#include <fstream>
#include <iterator>

#include "Classes.h"
#include "CodePage.h"
#include "Forms.h"
#include "RVBreakItem.h"
#include "RVBulletItem.h"
#include "RVControlItem.h"
#include "RVEdit.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVStyle.h"
#include "RVTabItem.h"
#include "RVUni.h"
#include "SysUtils.h"
#include "WinUser.h"

namespace {

// The whole file decoded as UTF-8; false (and nothing) when it cannot be read.
bool ReadUTF8File(const UnicodeString& FileName, TRVUnicodeString& Text) {
  // Text is emptied before the file is opened, so whatever the caller had in it is gone in every
  // outcome.
  Text.clear();
  try {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
    const Int64 size = stream.Size();
    // A negative size counts as zero. An empty file skips the read and still returns true, so the
    // caller can tell it from a file that could not be opened.
    std::string bytes(size_t(std::max<Int64>(size, 0)), '\0');
    if (size > 0) stream.ReadBuffer(bytes.data(), Integer(size));
    Text = UTF8ToUnicode(bytes);
    return true;
  } catch (...) {
    // An exception from opening, reading or decoding ends here as a plain false. Text is cleared
    // again so that no half-made result goes out with it.
    Text.clear();
    return false;
  }
}

// The step an operation opened ends (an empty one goes); records go nowhere until the next.
void CloseStep(TRVEditRVData* Data) {
  Data->EndUndoSequence();
  Data->UndoDest = udNone;
}

// Edit inside a step of its own, closed however the edit ends.
template <typename TEdit>
void InOneStep(TRVEditRVData* Data, TRVUndoType UndoType, TEdit Edit) {
  // The step is opened outside the try, so the handler below only closes a step that was really
  // opened.
  Data->BeginUndoSequence(UndoType, true);
  try {
    Edit();
  } catch (...) {
    // The step is closed before the exception goes on. Callers put Change() after this function,
    // so a failed edit skips it.
    CloseStep(Data);
    throw;
  }
  CloseStep(Data);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The insertion frame

bool TCustomVazeVedaEdit::BeforeInserting() {
  // Opens the frame that an insertion runs in. After true, the undo step is open, group mode is on
  // and the selection is gone, so the caller must finish with AfterInserting or the same closing
  // steps. After false nothing was opened and the caller just returns.
  TRVEditRVData* data = EditData();
  if (data->PointerState().PartialSelectedItem || !CanDelete()) {
    // InsertTextFrame may have set this flag before calling and does not clear it on a refusal, so
    // both refusing exits do. For the other callers the flag was not set by them and the call
    // changes nothing.
    data->State.Exclude(rvstDoNotClearCurTag);
    data->Beep();
    return false;
  }
  if (!BeforeChange(false)) {
    data->State.Exclude(rvstDoNotClearCurTag);
    return false;
  }
  // The step starts before the selection is deleted, so that the deletion and the insertion after
  // it are undone together.
  data->BeginUndoSequence(rvutInsert, true);
  data->SetUndoGroupMode(true);
  // Where a failed read of inserted RVF or RTF goes back to: before the selection goes.
  data->MarkInsertionStart();
  // The text style is read before the selection goes and set again afterwards. Whatever the
  // deletion and Deselect do to the current style, the inserted item gets the one that was current
  // when the command was given.
  const Integer textStyle = GetActualCurTextStyleNo();
  data->AssignCurTag();
  data->DeleteSelection_();
  data->Deselect(nullptr, true);
  SetCurTextStyleNo(textStyle);
  return true;
}

// Closes what BeforeInserting opened: the mark, group mode, then the step. It also runs after a
// refused or throwing insertion, because the selection may already be deleted by then and that
// change has to be reported and shown.
void TCustomVazeVedaEdit::AfterInserting() {
  TRVEditRVData* data = EditData();
  data->ClearInsertionMark();
  data->SetUndoGroupMode(false);
  // The step ends here: a refused insertion leaves no empty step behind.
  CloseStep(data);
  Change();
  data->Refresh();
}

// Puts Item in at the caret and closes the frame, so BeforeInserting must have returned true just
// before. Item is owned from here on, whatever the result. The result is the answer of
// InsertSomething.
bool TCustomVazeVedaEdit::InsertNewItem(const TRVUnicodeString& AName, std::unique_ptr<TCustomRVItemInfo> Item) {
  bool result = false;
  TRVEditRVData* data = EditData();
  try {
    // InsertSomething gets a local copy of the name, so the caller's string stays as it was. What
    // comes back in split is not used.
    TRVUnicodeString s = AName, split;
    result = data->InsertSomething(std::move(Item), s, true, false, true, split);
  } catch (...) {
    // The frame is closed before the exception leaves; otherwise group mode and the undo step
    // would stay open for the next edit.
    AfterInserting();
    throw;
  }
  AfterInserting();
  return result;
}

// ---------------------------------------------------------------------------------------------
// Items

bool TCustomVazeVedaEdit::InsertBreak(TRVStyleLength AWidth, TRVBreakStyle AStyle, TColor AColor) {
  // An active cell editor takes the whole call, with its own checks and its own undo step. It
  // makes the same test in turn, so with nested cells the innermost editor does the work. The
  // other commands that forward like this follow the same course.
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertBreak(AWidth, AStyle, AColor);
  // A refusal has already cleaned up after itself, so returning here leaves no step open.
  if (!BeforeInserting()) return false;
  return InsertNewItem(u"", std::make_unique<TRVBreakItemInfo>(RVData, Byte(AWidth), AStyle, AColor));
}

bool TCustomVazeVedaEdit::InsertBullet(Integer ImageIndex, TCustomImageList* ImageList) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertBullet(ImageIndex, ImageList);
  if (!BeforeInserting()) return false;
  // The item is built only after BeforeInserting agreed, so a refusal creates nothing that would
  // have to be freed.
  return InsertNewItem(u"", std::make_unique<TRVBulletItemInfo>(RVData, ImageIndex, ImageList, rvvaBaseline));
}

bool TCustomVazeVedaEdit::InsertHotspot(Integer ImageIndex, Integer HotImageIndex, TCustomImageList* ImageList) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertHotspot(ImageIndex, HotImageIndex, ImageList);
  if (!BeforeInserting()) return false;
  return InsertNewItem(u"", std::make_unique<TRVHotspotItemInfo>(RVData, ImageIndex, HotImageIndex, ImageList,
                                                                 rvvaBaseline));
}

bool TCustomVazeVedaEdit::InsertTab() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertTab();
  if (!BeforeInserting()) return false;
  auto tab = std::make_unique<TRVTabItemInfo>(RVData);
  // BeforeInserting has put the current text style back after deleting the selection, so the tab
  // takes the style that was current before the command.
  tab->FTextStyleNo = GetActualCurTextStyleNo();
  return InsertNewItem(u"", std::move(tab));
}

bool TCustomVazeVedaEdit::InsertControl(const TRVUnicodeString& AName, TControl* Ctrl, TRVVAlign AVAlign) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertControl(AName, Ctrl, AVAlign);
  // Ctrl reaches an item only past this point; on a refusal here the control has not been touched.
  if (!BeforeInserting()) return false;
  // The item hides the control and gives it this editor's window as parent as it goes in.
  return InsertNewItem(AName, std::make_unique<TRVControlItemInfo>(RVData, Ctrl, AVAlign));
}

namespace {

// A picture item's sizes come in pixels; its palette follows the editor's palette mode.
void PreparePicture(TCustomVazeVedaEdit* Editor, TCustomRVItemInfo* Item) {
  // The conversion needs the units of a style, so without a style the sizes stay in pixels.
  if (TRVStyle* style = Editor->Style()) Item->ConvertToDifferentUnits(style, rvstuPixels, style->Units(), false);
  TCustomRVData* data = Editor->RVData;
  // In the do-nothing mode the item keeps its palette as it is. Both callers run this before the
  // item goes into the document.
  if (const TRVPaletteAction pa = data->GetDoInPaletteMode(); pa != rvpaDoNothing)
    Item->UpdatePaletteInfo(pa, false, data->GetRVPalette(), data->GetRVLogPalette());
}

}  // namespace

bool TCustomVazeVedaEdit::InsertPicture(const TRVUnicodeString& AName, TGraphic* gr, TRVVAlign AVAlign) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertPicture(AName, gr, AVAlign);
  // From here the picture belongs to this call and is freed when the insertion is refused. It is
  // wrapped only after the cell editor was tried, because that editor takes ownership of the same
  // raw pointer itself.
  std::unique_ptr<TGraphic> owned(gr);
  if (!BeforeInserting()) return false;
  // release() hands the picture over to the item, so that it never has two owners.
  auto item = std::make_unique<TRVGraphicItemInfo>(RVData, owned.release(), AVAlign);
  PreparePicture(this, item.get());
  return InsertNewItem(AName, std::move(item));
}

bool TCustomVazeVedaEdit::InsertHotPicture(const TRVUnicodeString& AName, TGraphic* gr, TRVVAlign AVAlign) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertHotPicture(AName, gr, AVAlign);
  // Ownership is as in InsertPicture: the picture is freed on a refusal and handed to the item
  // otherwise.
  std::unique_ptr<TGraphic> owned(gr);
  if (!BeforeInserting()) return false;
  auto item = std::make_unique<TRVHotGraphicItemInfo>(RVData, owned.release(), AVAlign);
  PreparePicture(this, item.get());
  return InsertNewItem(AName, std::move(item));
}

bool TCustomVazeVedaEdit::InsertItem(const TRVUnicodeString& AName, TCustomRVItemInfo* Item) {
  // Item is owned at once, before forwarding, and released again when a cell editor takes it. On a
  // refusal it is destroyed, so the caller must not use the pointer after the call, even when the
  // result is false.
  std::unique_ptr<TCustomRVItemInfo> owned(Item);
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertItem(AName, owned.release());
  if (!BeforeInserting()) return false;
  // A page-layout host would hear of a new note or print field here; none exists.
  return InsertNewItem(AName, std::move(owned));
}

// ---------------------------------------------------------------------------------------------
// Strings and text

bool TCustomVazeVedaEdit::InsertStringWTag(const TRVUnicodeString& s, const TRVTag& ATag) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertStringWTag(s, ATag);
  if (!BeforeInserting()) return false;
  TRVEditRVData* data = EditData();
  // The item is created after BeforeInserting, so its paragraph style is the one at the caret once
  // the selection is gone, and its text style is the restored one.
  std::unique_ptr<TCustomRVItemInfo> item =
      data->CreateTextItem(ATag, GetCurParaStyleNo(), false, false, GetActualCurTextStyleNo());
  TRVUnicodeString text = data->ReplaceTabs(s);
  return InsertTextItem(std::move(item), text);
}

bool TCustomVazeVedaEdit::InsertStringATag(const TRVAnsiString& s, const TRVTag& ATag) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertStringATag(s, ATag);
  if (!BeforeInserting()) return false;
  TRVEditRVData* data = EditData();
  // The item has to exist before the string is decoded, since the code page is looked up through
  // the item's actual style.
  std::unique_ptr<TCustomRVItemInfo> item =
      data->CreateTextItem(ATag, GetCurParaStyleNo(), false, false, GetActualCurTextStyleNo());
  // The bytes are in the code page of the text's own style.
  TRVUnicodeString text = data->ReplaceTabs(RVAnsiToUnicode(data->GetStyleCodePage(data->GetActualStyle(item.get())), s));
  return InsertTextItem(std::move(item), text);
}

// Does for text what InsertNewItem does for other items: it inserts inside the frame its caller
// opened and closes that frame on success, refusal and exception alike. Text is handed on by
// reference, so the callers pass a string of their own.
bool TCustomVazeVedaEdit::InsertTextItem(std::unique_ptr<TCustomRVItemInfo> Item, TRVUnicodeString& Text) {
  bool result = false;
  try {
    TRVUnicodeString split;
    result = EditData()->InsertSomething(std::move(Item), Text, true, false, false, split);
  } catch (...) {
    AfterInserting();
    throw;
  }
  AfterInserting();
  return result;
}

// Runs Insert between BeforeInserting and the closing steps. False comes only from Insert itself;
// a refusal by BeforeInserting returns true, so true does not prove that text went in. KeepTag
// holds rvstDoNotClearCurTag on for the whole frame.
template <typename TInsert>
bool TCustomVazeVedaEdit::InsertTextFrame(bool KeepTag, TInsert Insert) {
  TRVEditRVData* data = EditData();
  // The flag must be on before BeforeInserting runs, because the selection is already deleted in
  // there. If BeforeInserting refuses, it has taken the flag off again.
  if (KeepTag) data->State.Include(rvstDoNotClearCurTag);
  if (!BeforeInserting()) return true;
  bool result = true;
  try {
    result = Insert(data);
  } catch (...) {
    if (KeepTag) data->State.Exclude(rvstDoNotClearCurTag);
    AfterInserting();
    throw;
  }
  // These are the closing steps of AfterInserting without its Refresh. The flag goes off only
  // after the step is closed and before Change() is called.
  data->ClearInsertionMark();
  data->SetUndoGroupMode(false);
  CloseStep(data);
  if (KeepTag) data->State.Exclude(rvstDoNotClearCurTag);
  Change();
  return result;
}

void TCustomVazeVedaEdit::InsertTextW(const TRVUnicodeString& AText, bool CaretBefore) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertTextW(AText, CaretBefore);
  // The selection is deleted by the frame before the text is looked at, so an empty AText still
  // removes the selection.
  InsertTextFrame(true, [&](TRVEditRVData* data) {
    data->InsertTextW(AText, true, CaretBefore);
    return true;
  });
}

void TCustomVazeVedaEdit::InsertTextA(const TRVAnsiString& AText, bool CaretBefore) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertTextA(AText, CaretBefore);
  InsertTextFrame(true, [&](TRVEditRVData* data) {
    // The bytes are decoded in the document's default code page, not in that of the current text
    // style as InsertStringATag does.
    data->InsertTextA(AText, true, CaretBefore, data->GetDefaultCodePage());
    return true;
  });
}

bool TCustomVazeVedaEdit::InsertTextFromFile(const UnicodeString& FileName, Cardinal CodePage) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertTextFromFile(FileName, CodePage);
  return InsertTextFrame(true, [&](TRVEditRVData* data) {
    // False from the reader passes through the frame to the caller. The selection has gone by
    // then, but its deletion is in the undo step.
    return data->InsertTextFromFile(FileName, false, true, CodePage);
  });
}

bool TCustomVazeVedaEdit::InsertTextFromFileW(const UnicodeString& FileName) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertTextFromFileW(FileName);
  return InsertTextFrame(true, [&](TRVEditRVData* data) { return data->InsertTextFromFileW(FileName, true); });
}

bool TCustomVazeVedaEdit::InsertOEMTextFromFile(const UnicodeString& FileName) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertOEMTextFromFile(FileName);
  // The tag flag is not set for this variant, and the code page comes from the system instead of
  // the caller.
  return InsertTextFrame(false, [&](TRVEditRVData* data) {
    return data->InsertTextFromFile(FileName, true, true, GetOEMCP());
  });
}

bool TCustomVazeVedaEdit::InsertTextFromFileUTF8(const UnicodeString& FileName) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertTextFromFileUTF8(FileName);
  TRVUnicodeString text;
  // The file is read before any frame opens, so an unreadable file leaves the document and the
  // selection alone. The result says that the file was read, not that the text was accepted.
  const bool read = ReadUTF8File(FileName, text);
  if (read) InsertTextW(text, false);
  return read;
}

// ---------------------------------------------------------------------------------------------
// Deleting

bool TCustomVazeVedaEdit::CanDelete() { return GetTopLevelEditor()->EditData()->CanDelete(); }

// ---------------------------------------------------------------------------------------------
// The current item's text

TRVAnsiString TCustomVazeVedaEdit::GetCurrentItemTextA() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->GetCurrentItemTextA();
  const Integer itemNo = EditData()->GetCurItemNo();
  // A negative number means there is no current item; the answer is then an empty string, the same
  // as for an item without text.
  return itemNo < 0 ? TRVAnsiString() : GetItemTextA(itemNo);
}

TRVUnicodeString TCustomVazeVedaEdit::GetCurrentItemTextW() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->GetCurrentItemTextW();
  const Integer itemNo = EditData()->GetCurItemNo();
  return itemNo < 0 ? TRVUnicodeString() : GetItemTextW(itemNo);
}

void TCustomVazeVedaEdit::SetCurrentItemTextW(const TRVUnicodeString& s) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->SetCurrentItemTextW(s);
  const Integer itemNo = EditData()->GetCurItemNo();
  // With no current item the call does nothing. The undo step and the change report are in
  // SetItemTextEdW.
  if (itemNo >= 0) SetItemTextEdW(itemNo, s);
}

void TCustomVazeVedaEdit::SetCurrentItemTextA(const TRVAnsiString& s) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->SetCurrentItemTextA(s);
  const Integer itemNo = EditData()->GetCurItemNo();
  if (itemNo >= 0) SetItemTextEdA(itemNo, s);
}

void TCustomVazeVedaEdit::SetItemTextEdA(Integer ItemNo, const TRVAnsiString& s) {
  // The bytes are decoded in the code page of the item that receives them; the edit itself is left
  // to SetItemTextEdW.
  SetItemTextEdW(ItemNo, RVAnsiToUnicode(EditData()->GetItemCodePage(ItemNo), s));
}

void TCustomVazeVedaEdit::SetItemTextEdW(Integer ItemNo, const TRVUnicodeString& s) {
  TRVEditRVData* data = EditData();
  // The range is tested first, so BeforeChange is not asked about an item that does not exist.
  if (ItemNo < 0 || ItemNo >= data->ItemCount() || !BeforeChange(false)) return;
  InOneStep(data, rvutModifyItem, [&] { data->SetItemTextEd_(ItemNo, s); });
  Change();
}

// ---------------------------------------------------------------------------------------------
// Checkpoints at the caret

void TCustomVazeVedaEdit::SetCheckpointInfoEd(Integer ItemNo, const TRVTag& ATag, const TRVUnicodeString& AName,
                                              bool ARaiseEvent) {
  TRVEditRVData* data = EditData();
  if (ItemNo < 0 || ItemNo >= data->ItemCount() || !BeforeChange(false)) return;
  // This is read before the edit because it decides two things: the kind of the undo step, and
  // whether an old checkpoint must be deleted first.
  const bool had = data->GetItem(ItemNo)->Checkpoint() != nullptr;
  InOneStep(data, had ? rvutModifyCheckpoint : rvutAddCheckpoint, [&] {
    // The old checkpoint goes before the new one is added, so the item never holds two. Both
    // records lie in one step, and a single undo brings the old one back.
    if (had) data->Do_DeleteCP(ItemNo);
    auto cp = std::make_unique<TRVCPInfo>();
    cp->Name = AName;
    cp->Tag = RVCopyTag(ATag);
    cp->RaiseEvent = ARaiseEvent;
    data->Do_AddCP(ItemNo, std::move(cp));
  });
  Change();
  Invalidate();
}

void TCustomVazeVedaEdit::RemoveCheckpointEd(Integer ItemNo) {
  TRVEditRVData* data = EditData();
  // An item without a checkpoint ends the call before BeforeChange, so nothing is asked, recorded
  // or reported when there is nothing to remove.
  if (ItemNo < 0 || ItemNo >= data->ItemCount() || !data->GetItem(ItemNo)->Checkpoint()) return;
  if (!BeforeChange(false)) return;
  InOneStep(data, rvutRemoveCheckpoint, [&] { data->Do_DeleteCP(ItemNo); });
  Change();
  Invalidate();
}

void TCustomVazeVedaEdit::SetCurrentCheckpointInfo(const TRVTag& ATag, const TRVUnicodeString& AName,
                                                   bool ARaiseEvent) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->SetCurrentCheckpointInfo(ATag, AName, ARaiseEvent);
  // The current item number may be negative here; the range test in SetCheckpointInfoEd then drops
  // the call.
  SetCheckpointInfoEd(EditData()->GetCurItemNo(), ATag, AName, ARaiseEvent);
}

void TCustomVazeVedaEdit::RemoveCurrentCheckpoint() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->RemoveCurrentCheckpoint();
  RemoveCheckpointEd(EditData()->GetCurItemNo());
}

TRVCPInfo* TCustomVazeVedaEdit::GetCurrentCheckpoint() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->GetCurrentCheckpoint();
  const Integer itemNo = EditData()->GetCurItemNo();
  // The pointer is to the item's own checkpoint and is null when there is none.
  // SetCheckpointInfoEd replaces that object, so do not keep the pointer across an edit.
  return itemNo < 0 ? nullptr : EditData()->GetItem(itemNo)->Checkpoint();
}

// Finds the item whose start the caret touches. With item offsets from 1 to 6, a caret at 1 gives
// this item, at 6 the next one, and at 3 gives -1. At the end of the last item the answer is -1
// too. Where both offsets are equal, the first test wins and the item itself is returned.
Integer TCustomVazeVedaEdit::CheckpointItemAtCaret() {
  TRVEditRVData* data = EditData();
  const Integer itemNo = data->GetCurItemNo();
  if (itemNo < 0) return -1;
  const Integer offs = data->GetOffsetInCurItem();
  if (offs <= data->GetOffsBeforeItem(itemNo)) return itemNo;
  if (offs >= data->GetOffsAfterItem(itemNo) && itemNo + 1 < data->ItemCount()) return itemNo + 1;
  return -1;
}

TRVCPInfo* TCustomVazeVedaEdit::GetCheckpointAtCaret() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->GetCheckpointAtCaret();
  // Unlike GetCurrentCheckpoint, this can look at the item after the current one, when the caret
  // stands at the end of its item.
  const Integer itemNo = CheckpointItemAtCaret();
  return itemNo < 0 ? nullptr : EditData()->GetItem(itemNo)->Checkpoint();
}

void TCustomVazeVedaEdit::RemoveCheckpointAtCaret() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->RemoveCheckpointAtCaret();
  const Integer itemNo = CheckpointItemAtCaret();
  if (itemNo >= 0) RemoveCheckpointEd(itemNo);
}

void TCustomVazeVedaEdit::InsertCheckpoint(const TRVTag& ATag, const TRVUnicodeString& AName, bool ARaiseEvent) {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->InsertCheckpoint(ATag, AName, ARaiseEvent);
  TRVEditRVData* data = EditData();
  if (!BeforeChange(false)) return;
  data->BeginUndoSequence(rvutAddCheckpoint, true);
  // SetCheckpointInfoEd below opens and closes a step of its own. Group mode spans the split and
  // that inner step, so it must be on before both.
  data->SetUndoGroupMode(true);
  bool changed = false, placed = false;
  try {
    // The item number is taken before the split, which can change the current item.
    const Integer remembered = data->GetCurItemNo();
    // The caret goes to an item boundary.
    changed = data->SplitTextAtCaret_();
    Integer j = data->GetCurItemNo();
    Integer offs = data->GetOffsetInCurItem();
    bool room = j >= 0;
    // At the end of an item that has a length, the checkpoint belongs to the next item. With
    // offsets 1 to 3 and the caret at 3, item 4 gives way to item 5. An item whose two offsets are
    // equal fails the second test and takes the checkpoint itself.
    if (room && offs >= data->GetOffsAfterItem(j) && data->GetOffsBeforeItem(j) < offs) {
      ++j;
      // One item with StyleNo -11 is stepped over. If that leads past the last item, there is no
      // room and only the beep follows.
      if (j < data->ItemCount() && data->GetItem(j)->StyleNo == -11) ++j;
      room = j < data->ItemCount();
    }
    if (room) {
      offs = data->GetOffsBeforeItem(j);
      SetCheckpointInfoEd(j, ATag, AName, ARaiseEvent);
      data->LaterSetBackLiveSpellingTo(remembered, 0, false);
      // Start and end are the same, so this selects nothing and puts the caret directly before the
      // item that got the checkpoint.
      data->SetSelectionBounds(j, offs, j, offs);
      placed = true;
    } else {
      // No item can take the checkpoint; the document stays as consistent as the split left it.
      MessageBeep(0);
    }
  } catch (...) {
    data->SetUndoGroupMode(false);
    CloseStep(data);
    throw;
  }
  // Group mode goes off before the step is closed, in the same order as in AfterInserting and in
  // the exception path above.
  data->SetUndoGroupMode(false);
  CloseStep(data);
  // A split alone has already altered the items, so it is reported even when no checkpoint could
  // be placed.
  if (placed || changed) {
    Change();
    Invalidate();
  }
}
