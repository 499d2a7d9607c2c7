// libFuzzer target: the clipboard filled with random blocks of every format the editor pastes
// (RVF blocks with any count, RTF, odd-sized text, HTML with SourceURL lines, file-group
// descriptors of any size, URLs, file lists, a locale), the clipboard routines run over them, and
// the blocks pasted into a small document in every order of preference. A paste that is refused
// leaves the document's RVF as it was; one that is taken is undone, redone and undone again. Bit 2 of the second byte says that the byte after it
// chooses the application's picture handlers (FuzzPictureHandlers.h) before the blocks begin.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Clipbrd.h"
#include "Forms.h"
#include "FuzzBlocks.h"
#include "FuzzFreeAtExit.h"
#include "FuzzPictureHandlers.h"
#include "GuiApplication.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVClipboard.h"
#include "RVEdit.h"
#include "RVParaInfo.h"
#include "RVStyle.h"

namespace {

TClipboardFormat FormatOf(uint8_t selector) {
  static const TClipboardFormat formats[] = {
      RegisterClipboardFormat(u"VazeVeda Format"),         RegisterClipboardFormat(u"Rich Text Format"),
      RegisterClipboardFormat(u"HTML Format"),             RegisterClipboardFormat(u"UniformResourceLocator"),
      RegisterClipboardFormat(u"UniformResourceLocatorW"), RegisterClipboardFormat(u"FileGroupDescriptorW"),
      RegisterClipboardFormat(u"FileGroupDescriptor"),     CF_TEXT,
      CF_UNICODETEXT,                                      CF_HDROP,
      CF_LOCALE};
  return formats[selector % (sizeof(formats) / sizeof(formats[0]))];
}

std::string RVFOf(TCustomVazeVeda* Editor) {
  TRVMemoryStream stream;
  Editor->SaveRVFToStream(stream, false);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// A list marker starts its paragraph and is never its last item, whatever was pasted.
void CheckMarkers(TCustomRVData* D) {
  for (Integer i = 0; i < D->ItemCount(); ++i) {
    TCustomRVItemInfo* item = D->GetItem(i);
    if (item->StyleNo == -11 && (item->SameAsPrev() || item->BR() || i + 1 == D->ItemCount() ||
                                 !D->GetItem(i + 1)->SameAsPrev()))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TRVStyle* style = nullptr;
  static TForm* form = nullptr;
  static RUrozEzadEdit* editor = nullptr;
  static TRVOptions options;
  if (!editor) {
    RVEnsureGuiApplication();
    RVClipboardSleep = [](Cardinal) {};
    style = new TRVStyle(nullptr);
    form = new TForm(nullptr);
    editor = new RUrozEzadEdit(form);
    editor->SetParent(form);
    editor->SetBounds(0, 0, 300, 200);
    editor->SetStyle(style);
    // Names in a fuzzed file list are not opened.
    editor->FOnDropFile = [](TObject*, const TRVUnicodeString&, bool& DoDefault) { DoDefault = false; };
    editor->HandleNeeded();
    options = editor->Options();
    RVFuzzFreeAtExit([] {
      delete form;  // and the editor it owns
      delete style;
    });
  }
  if (size < 2) return 0;
  size_t at = 2;
  const uint8_t mode = (data[1] & 4) && size > 2 ? data[at++] : 0;
  const bool refuse = RVFuzzSetEditorPictureHandlers(*editor, mode, options);
  // A paragraph style that refuses insertions, for the caret's paragraph when the mode asks.
  const Integer readOnly = refuse ? RVFuzzReadOnlyParaNo(*style) : 0;
  editor->Clear();
  editor->AddNL(u"alpha beta", 0, readOnly);
  editor->AddNL(u"gamma", 0, 0);
  // Over text, or (second byte's bit 1) at the caret on an empty line, where a pasted list
  // marker stays; at a caret in a read-only paragraph when the mode refuses.
  if (data[1] & 2) {
    editor->AddNL(u"", 0, readOnly);
    editor->Format();
    editor->SetSelectionBounds(2, 1, 2, 1);
  } else {
    editor->Format();
    if (refuse)
      editor->SetSelectionBounds(0, 3, 0, 3);
    else
      editor->SetSelectionBounds(0, 3, 1, 2);
  }
  // The first byte chooses the accepted formats (the second's bit 0 too), the rest (after the
  // mode byte, when there is one) are blocks (FuzzBlocks.h).
  editor->SetAcceptPasteFormats(TRVDragDropFormats::FromBits(data[0] | ((data[1] & 1) << 8)));
  Clipboard()->Open();
  Clipboard()->Clear();
  for (TFuzzBlock block; RVFuzzNextBlock(data, size, at, block);)
    Clipboard()->SetAsHandle(FormatOf(block.Selector), RVGlobalFromBytes(block.Data, block.Size));
  Clipboard()->Close();

  TRVUnicodeString text;
  TRVAnsiString ansi;
  RVGetClipboardUnicodeText(text, CF_UNICODETEXT);
  RVGetClipboardAnsiText(ansi, CF_TEXT);
  RVGetClipboardURL(text);
  RVGetClipboardTextCodePage();
  GetClipboardHTMLBasePath();
  editor->CanPaste();
  for (WPARAM f : {WPARAM(0), WPARAM(CF_TEXT), WPARAM(CF_UNICODETEXT), WPARAM(CF_HDROP), WPARAM(0xC000)})
    editor->Perform(EM_CANPASTE, f, 0);

  const std::string before = RVFOf(editor);
  const Integer steps = static_cast<TRVEditRVData*>(editor->RVData)->UndoList->Count();
  try {
    editor->Paste();
  } catch (const Exception&) {
    // An application's event that fails ends the paste; what the paste did stays one step or
    // nothing all the same.
    if (mode == 0) std::abort();
  }
  // A paste is one step or nothing: a refused one leaves the document's RVF as it was, and an
  // accepted one is taken back by Undo to the same bytes, given again by Redo (the pasted items
  // put back the last first) and taken back once more.
  if (static_cast<TRVEditRVData*>(editor->RVData)->UndoList->Count() == steps) {
    if (RVFOf(editor) != before) std::abort();
  } else {
    if (static_cast<TRVEditRVData*>(editor->RVData)->UndoList->Count() != steps + 1) std::abort();
    CheckMarkers(editor->RVData);
    const std::string after = RVFOf(editor);
    editor->DoUndo(false);
    if (RVFOf(editor) != before) std::abort();
    editor->DoRedo(false);
    if (RVFOf(editor) != after) std::abort();
    editor->DoUndo(false);
    if (RVFOf(editor) != before) std::abort();
  }
  return 0;
}
