// Dropping into the editor: the drag caret and automatic scrolling while a drag is over the
// window, the application's drag events, the choice of the dropped data's format, a move inside
// the editor as one undo step, and the dropped content selected afterwards.
//
// Drop data comes from other programs: whatever cannot be read gives the effect none and leaves
// the document as it was. A move deletes its source only once the dragged data is kept (a drop
// source that cannot store it makes the drop a copy), and a drop that fails after the source
// went undoes the whole step, so that the source comes back.
#include <functional>
#include <memory>

#include "Classes.h"
#include "Clipbrd.h"
#include "CodePage.h"
#include "Messages.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVClipboard.h"
#include "RVDataRootProps.h"
#include "RVDragDrop.h"
#include "RVEdit.h"
#include "RVGrHandler.h"
#include "RVRTFProps.h"
#include "RVUndo.h"
#include "RVUni.h"
#include "SysUtils.h"
#include "WinUser.h"

namespace {

// Within this many pixels of the top or bottom edge a drag scrolls the document.
constexpr Integer kDropScrollBand = 20;

CLIPFORMAT DropFormat(const char16_t* Name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormat(Name)); }
CLIPFORMAT DropRVFFormat() { return RVRVFClipboardFormat(); }
CLIPFORMAT DropRTFFormat() { return RVRTFClipboardFormat(); }
CLIPFORMAT DropURLFormat() { return DropFormat(u"UniformResourceLocator"); }
CLIPFORMAT DropURLFormatW() { return DropFormat(u"UniformResourceLocatorW"); }
CLIPFORMAT DropHTMLFormat() { return DropFormat(u"HTML Format"); }

TShiftState DropShiftState(Integer KeyState) {
  TShiftState shift = KeysToShiftState(static_cast<Word>(KeyState));
  if (KeyState & MK_ALT) shift.Include(ssAlt);
  return shift;
}

// The bytes of a stream from its position on.
std::string DropStreamBytes(TRVMemoryStream& Stream) {
  const Int64 size = Stream.Size() - Stream.Position();
  std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  return bytes;
}

}  // namespace

TRVOleDropEffects RVOleDropEffectsOf(Integer Effects) {
  TRVOleDropEffects set;
  if (Effects & DROPEFFECT_COPY) set.Include(rvdeCopy);
  if (Effects & DROPEFFECT_MOVE) set.Include(rvdeMove);
  if (Effects & DROPEFFECT_LINK) set.Include(rvdeLink);
  return set;
}

TRVOleDropEffect RVOleDropEffectOf(Integer Effect) {
  switch (Effect & 0x0F) {
    case DROPEFFECT_COPY: return rvdeCopy;
    case DROPEFFECT_MOVE: return rvdeMove;
    case DROPEFFECT_LINK: return rvdeLink;
    default: return rvdeNone;
  }
}

Integer RVPlatformDropEffect(TRVOleDropEffect Effect) {
  return Effect == rvdeLink ? static_cast<Integer>(DROPEFFECT_LINK) : static_cast<Integer>(Effect);
}

UnicodeString ExtractURLExtension(const UnicodeString& URL) {
  UnicodeString s = URL;
  if (const size_t query = s.find(u'?'); query != UnicodeString::npos) s.resize(query);
  for (size_t i = s.size(); i > 0; --i) {
    const char16_t c = s[i - 1];
    if (c == u'.') return s.substr(i);
    if (c == u'/' || c == u'\\' || c == u':') break;
  }
  return UnicodeString();
}

// ---------------------------------------------------------------------------------------------
// The drag over the window

TRVEditRVData* TCustomVazeVedaEdit::DropRootData() {
  return RVData ? dynamic_cast<TRVEditRVData*>(RVData->GetAbsoluteRootData()) : nullptr;
}

TPoint TCustomVazeVedaEdit::DropRootPoint(TPoint pt) {
  TCustomVazeVedaEdit* root = RootEditor();
  if (!root || root == this || !HandleAllocated() || !root->HandleAllocated()) return pt;
  return root->ScreenToClient(ClientToScreen(pt));
}

bool TCustomVazeVedaEdit::DropTargetEnter(Integer X, Integer Y) {
  TRVEditRVData* root = DropRootData();
  if (Designing() || !Style() || !root || !EditData()->AllowChanging()) return false;
  root->CreateDragDropCaretInfo();
  ActivateScrollTimer(true);
  DropTargetOver(X, Y);
  if (TCustomVazeVedaEdit* top = GetTopLevelEditor()) top->EditData()->ChangeCaret(false, false, false, true);
  return true;
}

void TCustomVazeVedaEdit::DropTargetEnterEvent(IDataObject* DataObj, Integer KeyState, TPoint pt,
                                               Integer PossibleEffects, Integer& Effect) {
  if (!FOnOleDragEnter) return;
  const TPoint p = DropRootPoint(pt);
  TRVOleDropEffect effect = RVOleDropEffectOf(Effect);
  FOnOleDragEnter(RootEditor(), DataObj, DropShiftState(KeyState), p.X, p.Y, RVOleDropEffectsOf(PossibleEffects),
                  effect);
  Effect = RVPlatformDropEffect(effect);
}

bool TCustomVazeVedaEdit::DropTargetOver(Integer X, Integer Y) {
  if (Y < kDropScrollBand)
    VScrollDelta = -1;
  else if (Y > ClientHeight() - kDropScrollBand)
    VScrollDelta = 1;
  else
    VScrollDelta = 0;
  TRVEditRVData* root = DropRootData();
  TRVDragDropCaretInfo* info = root ? root->GetDragDropCaretInfo() : nullptr;
  if (!info) return false;
  EditData()->SetDragDropCaretTo(X, Y);
  return info->RVData && info->RVData->CanInsertHere(info->ItemNo, info->ItemOffs);
}

void TCustomVazeVedaEdit::DropTargetOverEvent(Integer KeyState, TPoint pt, Integer PossibleEffects, Integer& Effect) {
  if (!FOnOleDragOver) return;
  const TPoint p = DropRootPoint(pt);
  TRVOleDropEffect effect = RVOleDropEffectOf(Effect);
  FOnOleDragOver(RootEditor(), DropShiftState(KeyState), p.X, p.Y, RVOleDropEffectsOf(PossibleEffects), effect);
  Effect = RVPlatformDropEffect(effect);
}

void TCustomVazeVedaEdit::DropTargetLeave() {
  DeactivateScrollTimer();
  if (RVData) EditData()->RemoveDragDropCaret();
  if (TRVEditRVData* root = DropRootData()) {
    root->ReleaseDragDropCaretInfo();
    if (!root->GetDragDropCaretInfo())
      if (TCustomVazeVedaEdit* top = GetTopLevelEditor()) top->EditData()->ChangeCaret(false, false, false, true);
  }
  if (FOnOleDragLeave) FOnOleDragLeave(RootEditor());
}

bool TCustomVazeVedaEdit::DropTargetAcceptsFormat(Word Format) {
  const TRVDragDropFormats accept = FAcceptDragDropFormats;
  switch (Format) {
    case CF_TEXT: return accept.Contains(rvddText);
    case CF_BITMAP:
    case CF_DIB: return accept.Contains(rvddBitmap);
    case CF_UNICODETEXT: return accept.Contains(rvddUnicodeText);
    case CF_ENHMETAFILE: return accept.Contains(rvddMetafile);
    case CF_HDROP: return accept.Contains(rvddFiles);
    default:
      if (Format == DropRTFFormat()) return accept.Contains(rvddRTF);
      if (Format == DropRVFFormat()) return accept.Contains(rvddRVF);
      if (Format == DropURLFormat() || Format == DropURLFormatW()) return accept.Contains(rvddURL);
      return false;
  }
}

void TCustomVazeVedaEdit::DropTargetReleased() { FDropTarget = nullptr; }

// ---------------------------------------------------------------------------------------------
// The drop

Word TCustomVazeVedaEdit::GetMoveDataFormat() {
  const TRVDragDropFormats accept = FAcceptDragDropFormats;
  if (accept.Contains(rvddRVF)) return DropRVFFormat();
  if (accept.Contains(rvddRTF)) return DropRTFFormat();
  if (TGraphic* picture = GetSelectedImage())
    if (TRVGraphicHandler* handler = RVGraphicHandler()) {
      const TRVGraphicType type = handler->GetGraphicType(picture);
      if (type == rvgtBitmap && accept.Contains(rvddBitmap)) return CF_BITMAP;
      if (type == rvgtMetafile && accept.Contains(rvddMetafile)) return CF_ENHMETAFILE;
    }
  if (accept.Contains(rvddUnicodeText)) return CF_UNICODETEXT;
  if (accept.Contains(rvddText)) return CF_TEXT;
  return 0;
}

void TCustomVazeVedaEdit::SetRootEditorRedraw(bool Redraw) {
  TCustomVazeVedaEdit* root = RootEditor();
  if (!root) root = this;
  if (root->HandleAllocated()) SendMessage(root->WindowHandle(), WM_SETREDRAW, Redraw ? TRUE : FALSE, 0);
}

void TCustomVazeVedaEdit::OpenDropGroup() {
  EditData()->BeginUndoSequence(rvutInsert, true);
  EditData()->SetUndoGroupMode(true);
  SetRootEditorRedraw(false);
  FDrop.GroupOpened = true;
}

std::vector<TCustomVazeVedaEdit*> TCustomVazeVedaEdit::DropCellEditors() {
  std::vector<TCustomVazeVedaEdit*> editors;
  for (TCustomVazeVedaEdit* e = InplaceEditEditor(); e; e = e->InplaceEditEditor()) editors.push_back(e);
  return editors;
}

void TCustomVazeVedaEdit::FinalizeDropCellSteps() {
  // The innermost first: each editor's steps go into the one around it, and from there on.
  const std::vector<TCustomVazeVedaEdit*> editors = DropCellEditors();
  for (size_t i = editors.size() + 1; i-- > 1;) {
    TRVEditRVData* data = i == 1 ? EditData() : editors[i - 2]->EditData();
    const TRVUndoDest dest = data->UndoDest;
    data->FinalizeUndoGroup();
    data->UndoDest = dest;
  }
  FDrop.UndoCount = EditData()->UndoList ? EditData()->UndoList->Count() : 0;
  FDrop.RedoCount = EditData()->RedoList ? EditData()->RedoList->Count() : 0;
  FDrop.Counted = true;
}

void TCustomVazeVedaEdit::UndoDropCellSteps() {
  // The innermost first, each editor's own steps, at once (not from the messages that a step
  // handed to a cell editor posts): they are all the drop's.
  const std::vector<TCustomVazeVedaEdit*> editors = DropCellEditors();
  for (auto it = editors.rbegin(); it != editors.rend(); ++it) {
    TRVEditRVData* data = (*it)->EditData();
    while (data->UndoList && data->UndoList->Count() > 0) data->UndoList->Undo(data);
    if (data->RedoList) data->RedoList->Clear();
    (*it)->RemoveUndoMessagesFromQueue();
  }
}

void TCustomVazeVedaEdit::RollBackDrop() {
  const bool opened = FDrop.GroupOpened;
  TRVEditRVData* data = EditData();
  // What went into the cell editors below this one (the insertion into a target cell, a source
  // moved out of an open cell) is theirs to take back; then this editor's step, which may hold
  // the steps of cell editors closed meanwhile: they are opened again and take theirs back too.
  if (FDrop.Counted) UndoDropCellSteps();
  if (opened) data->SetUndoGroupMode(false);
  FDrop.GroupOpened = false;
  FDrop.InsertionBegun = false;
  FDrop.Move = false;
  TRVUndoList* undo = data->UndoList.get();
  if (undo) undo->PopIfEmpty();
  if (FDrop.Counted && undo && undo->Count() > FDrop.UndoCount) {
    // Undone like any step (a moved source comes back), with the cell editors closed as an
    // undo of the editor closes them, then forgotten.
    DestroyInplace();
    undo->Undo(data);
    UndoDropCellSteps();
    TRVUndoList* redo = data->RedoList.get();
    while (redo && redo->Count() > FDrop.RedoCount) redo->Delete(redo->Count() - 1);
  }
  if (opened) {
    SetRootEditorRedraw(true);
    RefreshAll();
  }
}

Integer TCustomVazeVedaEdit::DropTargetDrop(IDataObject* DataObj, bool Moving, Integer KeyState, TPoint pt,
                                            Integer PossibleDropEffects) {
  FDrop = TRVDropState();
  FDrop.DataObject = DataObj;
  FDrop.Move = Moving;
  FDrop.PossibleEffects = PossibleDropEffects;
  FDrop.Point = pt;
  FDrop.KeyState = KeyState;
  TRVEditRVData* root = DropRootData();
  if (!root) return DROPEFFECT_NONE;
  Integer effect = DROPEFFECT_NONE;
  DeactivateScrollTimer();
  EditData()->RemoveDragDropCaret();
  try {
    TRVDragDropCaretInfo* caret = root->GetDragDropCaretInfo();
    if (caret && caret->RVData && caret->ItemNo >= 0) {
      TCustomRVFormattedData* target = caret->RVData;
      if (target->Item_InsideSelection(caret->ItemNo, caret->ItemOffs, Moving)) {
        // A selection dropped onto itself only places the caret.
        auto* edited = dynamic_cast<TCustomRVFormattedData*>(target->Edit());
        if (edited) {
          edited->SetSelectionBounds(caret->ItemNo, caret->ItemOffs, caret->ItemNo, caret->ItemOffs);
          edited->Invalidate();
        }
      } else if (target->CanInsertHere(caret->ItemNo, caret->ItemOffs)) {
        // The steps of the open cell editors so far become this editor's: from here on, the
        // steps in this editor's lists and below are the drop's, and a failed drop takes back
        // exactly those.
        FinalizeDropCellSteps();
        if (root->IsDragging()) {
          FDrop.Format = GetMoveDataFormat();
          TRVDropSource* source = root->FDropSource;
          if (FDrop.Format != 0 && !(source && source->StoreData(FDrop.Format))) FDrop.Format = 0;
          // Without its data kept the source must stay: the drop becomes a copy.
          if (FDrop.Format == 0) FDrop.Move = false;
          if (FDrop.Move) {
            OpenDropGroup();
            root->State.Include(rvstNoDBExitUpdate);
            try {
              DeleteSelection();
            } catch (...) {
              root->State.Exclude(rvstNoDBExitUpdate);
              throw;
            }
            root->State.Exclude(rvstNoDBExitUpdate);
            root->State.Exclude(rvstCanDragDropDeleteSelection);
          }
        } else {
          FDrop.Format = 0;
        }
        // The deletion moved the drop caret along with its item. A closed cell is edited through
        // its cell editor, opened now (in the undo step of a move when the source's cell editor
        // closes for it).
        target = caret->RVData;
        const Integer itemNo = caret->ItemNo, itemOffs = caret->ItemOffs;
        auto* edited = target ? dynamic_cast<TCustomRVFormattedData*>(target->Edit()) : nullptr;
        if (edited) edited->SetSelectionBounds(itemNo, itemOffs, itemNo, itemOffs);
        if (dynamic_cast<TRVEditRVData*>(edited)) {
          root->ReleaseDragDropCaretInfo();
          Integer performed = DROPEFFECT_NONE;
          if (PerformOleDrop(performed)) {
            effect = performed != DROPEFFECT_NONE ? performed
                                                  : static_cast<Integer>(FDrop.Move ? DROPEFFECT_MOVE : DROPEFFECT_COPY);
          } else {
            RollBackDrop();
          }
        } else {
          // Nothing can go in (a cell that stays closed): a moved source comes back.
          if (target) target->Beep();
          RollBackDrop();
        }
      }
    }
  } catch (...) {
    // A drop that fails halfway leaves the document as it was.
    effect = DROPEFFECT_NONE;
    try {
      RollBackDrop();
    } catch (...) {
    }
  }
  root->ReleaseDragDropCaretInfo();
  if (FDrop.GroupOpened) {
    EditData()->SetUndoGroupMode(false);
    EditData()->EndUndoSequence();
    SetRootEditorRedraw(true);
    RefreshAll();
    FDrop.GroupOpened = false;
  }
  if (TCustomVazeVedaEdit* top = GetTopLevelEditor()) top->EditData()->ChangeCaret(false, false, true, true);
  FDrop.DataObject = nullptr;
  return effect;
}

bool TCustomVazeVedaEdit::PerformOleDrop(Integer& Effect) {
  Effect = DROPEFFECT_NONE;
  if (FOnBeforeOleDrop) FOnBeforeOleDrop(RootEditor());
  bool result = false;
  try {
    bool dispatch = true;
    if (FOnOleDrop) {
      Effect = FDrop.Move ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
      BeginDropInsert();
      bool doDefault = true;
      const TPoint p = DropRootPoint(FDrop.Point);
      TRVOleDropEffect dropEffect = RVOleDropEffectOf(Effect);
      FOnOleDrop(RootEditor(), FDrop.DataObject, DropShiftState(FDrop.KeyState), p.X, p.Y,
                 RVOleDropEffectsOf(FDrop.PossibleEffects), dropEffect, doDefault);
      Effect = RVPlatformDropEffect(dropEffect);
      if (!doDefault) {
        EndDropInsert(true);
        result = true;
        dispatch = false;
      }
    }
    if (dispatch) {
      const Word f = FDrop.Format;
      if (f == 0)
        result = DropRVF() || DropRTF() || DropFileList() || DropURL() || DropAnyText() || DropBitmap() ||
                 DropMetafile();
      else if (f == CF_TEXT)
        result = DropAnsiText();
      else if (f == CF_BITMAP)
        result = DropBitmap();
      else if (f == CF_UNICODETEXT)
        result = DropUnicodeText();
      else if (f == CF_ENHMETAFILE)
        result = DropMetafile();
      else if (f == DropRVFFormat())
        result = DropRVF();
      else if (f == DropRTFFormat())
        result = DropRTF();
    }
  } catch (...) {
    if (FOnAfterOleDrop) FOnAfterOleDrop(RootEditor());
    throw;
  }
  if (FOnAfterOleDrop) FOnAfterOleDrop(RootEditor());
  return result;
}

// ---------------------------------------------------------------------------------------------
// The insertion frame of a drop

void TCustomVazeVedaEdit::BeginDropInsert() {
  if (FDrop.InsertionBegun) return;
  FDrop.InsertionBegun = true;
  // After a move the step that deleted the source takes the insertion too.
  if (!FDrop.GroupOpened) OpenDropGroup();
  TRVEditRVData* top = GetTopLevelEditor()->EditData();
  FDrop.StartItemNo = top->GetCurItemNo();
  FDrop.StartOffs = top->GetOffsetInCurItem();
  FDrop.StartItemCount = top->ItemCount();
  FDrop.AtStart = false;
  FDrop.WasText = false;
  if (FDrop.StartItemNo >= 0 && FDrop.StartItemNo < top->ItemCount()) {
    FDrop.AtStart = FDrop.StartOffs <= top->GetOffsBeforeItem(FDrop.StartItemNo);
    if (FDrop.AtStart) FDrop.WasText = top->GetItemStyle(FDrop.StartItemNo) >= 0;
  }
}

void TCustomVazeVedaEdit::EndDropInsert(bool CallChange) {
  const bool opened = FDrop.GroupOpened;
  if (opened) {
    EditData()->SetUndoGroupMode(false);
    EditData()->EndUndoSequence();
    if (CallChange) Change();
  }
  TRVEditRVData* top = GetTopLevelEditor()->EditData();
  Integer startNo = FDrop.StartItemNo, startOffs = FDrop.StartOffs;
  if (startNo >= 0 && startNo < top->ItemCount()) {
    const bool isText = top->GetItemStyle(startNo) >= 0;
    if (FDrop.AtStart) {
      if (FDrop.WasText && !isText) startOffs = 0;
      if (isText && startOffs == 0) startOffs = 1;
    }
    // The dropped content ends up selected.
    const Integer caretNo = top->GetCurItemNo(), caretOffs = top->GetOffsetInCurItem();
    if (caretNo >= 0) top->SetSelectionBounds(startNo, startOffs, caretNo, caretOffs);
  }
  if (opened) {
    SetRootEditorRedraw(true);
    RefreshAll();
    FDrop.GroupOpened = false;
  }
  // The frame is closed: a handler tried after a failed one opens its own.
  FDrop.InsertionBegun = false;
}

bool TCustomVazeVedaEdit::DropInsertedNothing() {
  // Whatever goes in moves the caret past it.
  TRVEditRVData* top = GetTopLevelEditor()->EditData();
  return top->ItemCount() == FDrop.StartItemCount && top->GetCurItemNo() == FDrop.StartItemNo &&
         top->GetOffsetInCurItem() == FDrop.StartOffs;
}

// ---------------------------------------------------------------------------------------------
// The formats

bool TCustomVazeVedaEdit::InsertInDropFrame(const std::function<bool()>& Insert) {
  BeginDropInsert();
  bool inserted = false;
  try {
    inserted = Insert();
  } catch (...) {
    EndDropInsert(true);
    throw;
  }
  EndDropInsert(true);
  return inserted;
}

bool TCustomVazeVedaEdit::DropStream(Word Format, bool RTF) {
  std::unique_ptr<TRVMemoryStream> stream = FDropTarget->GetAsStream(FDrop.DataObject, Format);
  if (!stream) return false;
  TRVRTFReaderProperties* props = RTF ? RTFReadProperties() : nullptr;
  if (props) {
    UnicodeString basePath;
    TRVEditRVData* root = DropRootData();
    if (!(root && root->IsDragging()) && FDropTarget->HasFormat(FDrop.DataObject, DropHTMLFormat())) {
      TRVAnsiString html;
      if (FDropTarget->GetAsTextA(FDrop.DataObject, DropHTMLFormat(), html)) basePath = ExtractSourceURLPath(html);
    }
    props->BasePath = basePath;
  }
  BeginDropInsert();
  bool inserted = false;
  try {
    stream->SetPosition(0);
    inserted = RTF ? InsertRTFFromStreamEd(*stream) : InsertRVFFromStreamEd(*stream);
  } catch (...) {
    if (props) props->BasePath.clear();
    RollBackDrop();
    throw;
  }
  if (props) props->BasePath.clear();
  if (!inserted || DropInsertedNothing()) {
    // A stream that does not read, or holds nothing, leaves the document as it was, a moved
    // source included.
    RollBackDrop();
    return false;
  }
  EndDropInsert(true);
  return true;
}

bool TCustomVazeVedaEdit::DropRVF() {
  if (!FDropTarget || !FAcceptDragDropFormats.Contains(rvddRVF) ||
      !FDropTarget->HasFormat(FDrop.DataObject, DropRVFFormat()))
    return false;
  return DropStream(DropRVFFormat(), false);
}

bool TCustomVazeVedaEdit::DropRTF() {
  if (!FDropTarget || !FAcceptDragDropFormats.Contains(rvddRTF) ||
      !FDropTarget->HasFormat(FDrop.DataObject, DropRTFFormat()))
    return false;
  return DropStream(DropRTFFormat(), true);
}

bool TCustomVazeVedaEdit::DropAnsiText() {
  TRVAnsiString text;
  if (!FDropTarget || !FAcceptDragDropFormats.Contains(rvddText) || !FDropTarget->HasFormat(FDrop.DataObject, CF_TEXT) ||
      !FDropTarget->GetAsTextA(FDrop.DataObject, CF_TEXT, text) || text.empty())
    return false;
  return InsertInDropFrame([&] {
    InsertTextA(text, false);
    return true;
  });
}

bool TCustomVazeVedaEdit::DropUnicodeText() {
  TRVUnicodeString text;
  if (!FDropTarget || !FAcceptDragDropFormats.Contains(rvddUnicodeText) ||
      !FDropTarget->HasFormat(FDrop.DataObject, CF_UNICODETEXT) ||
      !FDropTarget->GetAsTextW(FDrop.DataObject, CF_UNICODETEXT, text) || text.empty())
    return false;
  return InsertInDropFrame([&] {
    InsertTextW(text, false);
    return true;
  });
}

bool TCustomVazeVedaEdit::DropAnyText() { return DropUnicodeText() || DropAnsiText(); }

bool TCustomVazeVedaEdit::DropPicture(std::unique_ptr<TGraphic> Graphic, const UnicodeString& FileName) {
  if (!Graphic || Graphic->GetEmpty()) return false;
  return InsertInDropFrame([&] {
    const bool inserted = InsertPicture(u"", Graphic.release(), FDefaultPictureVAlign);
    if (inserted && !FileName.empty()) StoreDroppedImageFileName(FileName);
    return inserted;
  });
}

bool TCustomVazeVedaEdit::DropBitmap() {
  if (!FDropTarget || !FAcceptDragDropFormats.Contains(rvddBitmap) ||
      !(FDropTarget->HasFormat(FDrop.DataObject, CF_BITMAP) || FDropTarget->HasFormat(FDrop.DataObject, CF_DIB)))
    return false;
  return DropPicture(FDropTarget->GetAsBitmap(FDrop.DataObject, FDrop.Format != CF_BITMAP), UnicodeString());
}

bool TCustomVazeVedaEdit::DropMetafile() {
  if (!FDropTarget || !FAcceptDragDropFormats.Contains(rvddMetafile) ||
      !FDropTarget->HasFormat(FDrop.DataObject, CF_ENHMETAFILE))
    return false;
  return DropPicture(FDropTarget->GetAsMetafile(FDrop.DataObject), UnicodeString());
}

void TCustomVazeVedaEdit::StoreDroppedImageFileName(const UnicodeString& FileName) {
  if (!Options().Contains(rvoAssignImageFileNames)) return;
  if (TRVDataRootEvents* events = RVData->GetRootEvents()) PasteSetImageFileName(events->GetImageFileName(FileName));
}

bool TCustomVazeVedaEdit::DropFileList() {
  if (!FDropTarget || !FAcceptDragDropFormats.Contains(rvddFiles) ||
      !FDropTarget->HasFormat(FDrop.DataObject, CF_HDROP))
    return false;
  std::unique_ptr<TStringList> files = FDropTarget->GetAsFiles(FDrop.DataObject);
  if (!files) return false;
  BeginDropInsert();
  bool result = false;
  try {
    bool doDefault = true;
    TRVDropFileAction action = rvdfNone;
    if (FOnDropFiles) FOnDropFiles(RootEditor(), files.get(), action, doDefault);
    if (doDefault) {
      for (Integer i = 0; i < files->Count(); ++i)
        if (DropOneFile(files->Get(i))) result = true;
    } else {
      result = action != rvdfNone;
    }
  } catch (...) {
    EndDropInsert(false);
    throw;
  }
  EndDropInsert(result);
  return result;
}

bool TCustomVazeVedaEdit::DropOneFile(const UnicodeString& FileName) {
  try {
    bool doDefault = true;
    if (FOnDropFile) FOnDropFile(this, FileName, doDefault);
    if (!doDefault) return true;
    // A named pipe or a device would block the editor or never end: only regular files are read.
    if (!FileExists(FileName)) return false;
    TRVGraphicHandler* handler = RVGraphicHandler();
    if (std::unique_ptr<TGraphic> picture{handler ? handler->LoadFromFile(FileName) : nullptr}) {
      if (InsertPicture(u"", picture.release(), FDefaultPictureVAlign)) StoreDroppedImageFileName(FileName);
      return true;
    }
    const UnicodeString ext = LowerCase(ExtractFileExt(FileName));
    if (ext == u".rtf") {
      InsertRTFFromFileEd(FileName);
      return true;
    }
    if (ext == u".rvf") {
      InsertRVFFromFileEd(FileName);
      return true;
    }
    if (ext == u".txt") return InsertTextFileAuto(FileName);
  } catch (const std::exception&) {
    // A file that cannot be read is passed over; the next one is tried.
  }
  return false;
}

bool TCustomVazeVedaEdit::InsertTextFileAuto(const UnicodeString& FileName) {
  if (RVTestFileUnicode(FileName) == rvutUnicode) return InsertTextFromFileW(FileName);
  if (RVFileHasUTF8BOM(FileName)) return InsertTextFromFileUTF8(FileName);
  return InsertTextFromFile(FileName, CP_ACP);
}

bool TCustomVazeVedaEdit::DropURL() {
  if (!FDropTarget || !FAcceptDragDropFormats.Contains(rvddURL)) return false;
  IDataObject* data = FDrop.DataObject;
  TRVUnicodeString url;
  if (FDropTarget->HasFormat(data, DropURLFormatW())) {
    if (!FDropTarget->GetAsTextW(data, DropURLFormatW(), url)) return false;
  } else if (FDropTarget->HasFormat(data, DropURLFormat())) {
    TRVAnsiString ansi;
    if (!FDropTarget->GetAsTextA(data, DropURLFormat(), ansi)) return false;
    url = CodePageToUnicode(ansi, CP_ACP);
  } else {
    return false;
  }
  if (DropPictureURL(url)) return true;
  // The name of an Internet shortcut, without its extension, names the link.
  TRVUnicodeString linkText = url;
  bool named = false;
  TRVUnicodeString name;
  for (bool wide : {true, false}) {
    const CLIPFORMAT f = DropFormat(wide ? u"FileGroupDescriptorW" : u"FileGroupDescriptor");
    if (!FDropTarget->HasFormat(data, f)) continue;
    if (std::unique_ptr<TRVMemoryStream> block = FDropTarget->GetAsStream(data, f)) {
      name = RVFileGroupDescriptorName(DropStreamBytes(*block), wide);
      named = true;
    }
    break;
  }
  if (named) linkText = name.size() < 5 ? url : name.substr(0, name.size() - 4);
  return InsertInDropFrame([&] {
    InsertURLText(url, linkText);
    return true;
  });
}

bool TCustomVazeVedaEdit::DropPictureURL(const UnicodeString& URL) {
  if (!FEditorOptions.Contains(rvoDragDropPicturesFromLinks)) return false;
  TRVGraphicHandler* handler = RVGraphicHandler();
  TRVGraphicType type = rvgtOther;
  if (!handler || !handler->GetGraphicTypeByExt(ExtractURLExtension(URL), type) ||
      !handler->GetGraphicClassByType(type))
    return false;
  std::unique_ptr<TGraphic> picture;
  if (TRVDataRootEvents* events = RVData->GetRootEvents()) {
    bool invalid = false;
    picture.reset(events->ImportPicture(URL, 0, 0, invalid));
    if (picture && invalid) picture.reset();
  }
  if (!picture) {
    // A local file's address names it by its path after the prefix, as it is.
    UnicodeString path = URL;
    if (path.size() >= 7 && LowerCase(path.substr(0, 7)) == u"file://") path = path.substr(7);
    if (FileExists(path)) picture.reset(handler->LoadFromFile(path));
  }
  if (!picture) return false;
  // The link itself is the picture's file name.
  DropPicture(std::move(picture), URL);
  return true;
}
