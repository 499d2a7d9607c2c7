// libFuzzer target: random data objects dropped onto a small editor: blocks of every format a
// drop may carry (document blocks with any count, RTF, HTML with SourceURL lines, odd-sized text,
// links and their descriptors, DIBs, metafiles), file lists naming small files of random names
// and content (pictures, RTF, RVF and text by their extensions, a missing file, a folder), links
// to those files with odd extensions and queries, under random accepted formats, keys, points and
// options; sometimes the editor's own selection is dragged. The editor's document ends with a
// table whose second cell holds another, so that some points are cells one and two deep. A drop
// that answers no effect must leave the document's RVF bytes as they were; one that answers an
// effect is one step of each editor it changed (a cell's editor takes what goes into a cell), or
// nothing when it changed nothing, undone and redone. Bit 1 of the second byte says that the byte
// after the header chooses the application's picture handlers (FuzzPictureHandlers.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Clipbrd.h"
#include "Forms.h"
#include "FuzzBlocks.h"
#include "FuzzFreeAtExit.h"
#include "FuzzPictureHandlers.h"
#include "GuiApplication.h"
#include "Metafile.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVDragDrop.h"
#include "RVEdit.h"
#include "RVParaInfo.h"
#include "RVStyle.h"
#include "RVTable.h"
#include "SysUtils.h"

namespace {

namespace fs = std::filesystem;

CLIPFORMAT FormatOf(uint8_t Selector) {
  static const CLIPFORMAT formats[] = {
      static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"VazeVeda Format")),
      static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"Rich Text Format")),
      static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"HTML Format")),
      static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"UniformResourceLocator")),
      static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"UniformResourceLocatorW")),
      static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"FileGroupDescriptorW")),
      static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"FileGroupDescriptor")),
      CF_TEXT,
      CF_UNICODETEXT,
      CF_DIB,
      CF_HDROP,
      CF_ENHMETAFILE,
  };
  return formats[Selector % (sizeof(formats) / sizeof(formats[0]))];
}

std::string RVFOf(TCustomVazeVeda* Editor) {
  TRVMemoryStream stream;
  Editor->SaveRVFToStream(stream, false);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

std::string Wide(const std::u16string& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2) + std::string(2, '\0');
}

// A small file of the input's bytes under a name made of them, with an extension the drop reads.
std::string MakeFile(const fs::path& Dir, const uint8_t* Data, size_t Size, uint8_t Kind, unsigned No) {
  static const char* exts[] = {".txt", ".rtf", ".rvf", ".png", ".bmp", ".TXT", "", ".emf"};
  std::string name = "f" + std::to_string(No);
  for (size_t i = 0; i < Size && i < 6; ++i)
    if (std::isalnum(Data[i])) name += static_cast<char>(Data[i]);
  const fs::path p = Dir / (name + exts[Kind % 8]);
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  return p.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TRVStyle* style = nullptr;
  static TForm* form = nullptr;
  static RUrozEzadEdit* editor = nullptr;
  static fs::path dir;
  static TRVOptions viewerOptions;
  if (!editor) {
    RVEnsureGuiApplication();
    style = new TRVStyle(nullptr);
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 320, 220);
    editor = new RUrozEzadEdit(form);
    editor->SetParent(form);
    editor->SetBounds(0, 0, 300, 200);
    editor->SetStyle(style);
    editor->HandleNeeded();
    viewerOptions = editor->Options();
    RVFuzzFreeAtExit([] {
      delete form;  // and the editor it owns
      delete style;
    });
    char tmpl[] = "/tmp/rv-drop-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
  }
  if (size < 6 || !editor->FDropTarget) return 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
  // Header: accepted formats (two bytes), options and keys, the point (two bytes), the mode of
  // the picture handlers when the second byte's bit 1 says so; then blocks (FuzzBlocks.h).
  size_t at = 5;
  const uint8_t mode = data[1] & 2 ? data[at++] : 0;
  // Where the mode refuses, the text is in a paragraph style that refuses insertions.
  const Integer readOnly =
      RVFuzzSetEditorPictureHandlers(*editor, mode, viewerOptions) ? RVFuzzReadOnlyParaNo(*style) : 0;
  // What the last input's cell editors left queued (their freeing, handed steps) goes first.
  Application()->ProcessMessages();
  editor->Clear();
  editor->AddNL(u"alpha beta", 0, readOnly);
  editor->AddNL(u"gamma", 0, readOnly);
  // Cells to drop onto, one and two tables deep.
  auto table = std::make_unique<TRVTableItemInfo>(2, 1, editor->RVData);
  table->GetCells(0, 0)->Clear();
  table->GetCells(0, 0)->AddNL(u"delta", 0, readOnly);
  TRVTableCellData* holder = table->GetCells(1, 0);
  holder->Clear();
  auto inner = std::make_unique<TRVTableItemInfo>(1, 1, holder);
  inner->GetCells(0, 0)->Clear();
  inner->GetCells(0, 0)->AddNL(u"epsilon", 0, readOnly);
  holder->AddItem(u"", std::move(inner));
  editor->RVData->AddItem(u"", std::move(table));
  editor->Format();
  editor->SetSelectionBounds(0, 3, 1, 2);
  editor->SetAcceptDragDropFormats(TRVDragDropFormats::FromBits(data[0] | ((data[1] & 1) << 8)));
  TRVEditorOptions options = editor->EditorOptions();
  if (data[2] & 1)
    options.Include(rvoDragDropPicturesFromLinks);
  else
    options.Exclude(rvoDragDropPicturesFromLinks);
  editor->SetEditorOptions(options);
  const DWORD keys = (data[2] & 2 ? MK_CONTROL : 0) | (data[2] & 4 ? MK_SHIFT : 0) | MK_LBUTTON;
  const TPoint client(data[3] % 300, data[4] % 200);
  const bool within = data[2] & 8;

  auto* object = new TRVDataObject();
  object->AddRef();
  std::vector<std::string> files;
  unsigned fileNo = 0;
  for (TFuzzBlock b; RVFuzzNextBlock(data, size, at, b);) {
    const uint8_t selector = b.Selector;
    const size_t n = b.Size;
    const uint8_t* block = b.Data;
    const CLIPFORMAT cf = FormatOf(selector);
    if (cf == CF_HDROP && (selector & 0x80)) {
      // A file of the block's bytes joins the list (a missing name or the folder now and then).
      if (selector & 0x40)
        files.push_back((dir / "missing.txt").string());
      else if (selector & 0x20)
        files.push_back(dir.string());
      else
        files.push_back(MakeFile(dir, block, n, selector >> 2, fileNo++));
    } else if (cf == CF_ENHMETAFILE) {
      STGMEDIUM medium;
      medium.tymed = TYMED_ENHMF;
      medium.hEnhMetaFile = SetEnhMetaFileBits(static_cast<UINT>(n), block);
      FORMATETC fe;
      fe.cfFormat = CF_ENHMETAFILE;
      fe.tymed = TYMED_ENHMF;
      if (medium.hEnhMetaFile) object->SetData(&fe, &medium, TRUE);
    } else if ((cf == FormatOf(4)) && (selector & 0x80) && !files.empty()) {
      // A link to one of the files, with the block as its query.
      std::u16string url = u"file://" + UTF8ToUnicode(files.back()) + u"?" + UTF8ToUnicode(std::string(block, block + n));
      object->SetBytes(cf, Wide(url).data(), Wide(url).size());
    } else {
      object->SetBytes(cf, block, n);
    }
  }
  if (!files.empty()) {
    std::string list(20, '\0');
    list[0] = 20;
    list[16] = 1;
    for (const std::string& f : files) list += Wide(UTF8ToUnicode(f));
    list += std::string(2, '\0');
    object->SetBytes(CF_HDROP, list.data(), list.size());
  }

  const std::string before = RVFOf(editor);
  const TPoint screen = editor->ClientToScreen(client);
  const POINTL pt{screen.X, screen.Y};
  TRVDropTarget* target = editor->FDropTarget;
  IDataObject* dropped = object;
  auto* root = static_cast<TRVEditRVData*>(editor->RVData);
  TRVDropSource* source = nullptr;
  DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  if (within) {
    root->State.Include(rvstCanDragDropDeleteSelection);
    IRVDropSource* made = nullptr;
    Integer ok = 0;
    if (root->CreateDropSourceForDrag(made, ok) && root->FDropSource) {
      source = root->FDropSource;
      source->AddRef();
      dropped = source;
      allowed = static_cast<DWORD>(ok);
    }
  }
  DWORD effect = allowed;
  target->DragEnter(dropped, keys, pt, &effect);
  effect = allowed;
  target->DragOver(keys, pt, &effect);
  effect = allowed;
  const Integer steps = root->UndoList->Count();
  bool failed = false;
  try {
    target->Drop(dropped, keys, pt, &effect);
  } catch (const Exception&) {
    // An application's event that failed ended the drop.
    if (mode == 0) std::abort();
    failed = true;
    effect = DROPEFFECT_NONE;
  }
  if (source) {
    root->ReleaseDropSource(effect == DROPEFFECT_MOVE && root->State.Contains(rvstCanDragDropDeleteSelection));
    source->Release();
  }
  object->Release();
  // The drop's steps: the editor's, and those of the cell editors open in it (a drop onto a cell
  // inserts through the cell's editor, opened for it).
  auto recorded = [&] {
    Integer n = root->UndoList->Count() - steps;
    for (TCustomVazeVedaEdit* e = editor->InplaceEditEditor(); e; e = e->InplaceEditEditor())
      n += e->EditData()->UndoList->Count();
    return n;
  };
  // Undo and redo, with the steps handed to a cell editor replayed from its messages.
  auto replay = [&](bool Redo, Integer Times) {
    for (Integer i = 0; i < Times; ++i) {
      if (Redo)
        editor->DoRedo(false);
      else
        editor->DoUndo(false);
      Application()->ProcessMessages();
    }
  };
  // A failed drop is one step or nothing, as a refused one is nothing.
  if (failed && RVFOf(editor) != before) {
    if (recorded() != 1) std::abort();
    replay(false, 1);
  }
  if (effect == DROPEFFECT_NONE && RVFOf(editor) != before) std::abort();
  // A drop that answers an effect is one step of each editor it changed (the editor's, and a
  // cell editor's for what went into a cell), or nothing when it changed nothing (onto the
  // selection itself): a change left outside the undo lists, or spread over more steps, is a
  // fault.
  const bool inCell = editor->InplaceEditEditor() != nullptr;
  const Integer made = recorded();
  if (!failed && effect != DROPEFFECT_NONE) {
    if (made > (inCell ? 2 : 1) || made < 0) std::abort();
    if (made == 0 && RVFOf(editor) != before) std::abort();
  }
  // Those steps are taken back by Undo to the same bytes and given again by Redo.
  if (!failed && effect != DROPEFFECT_NONE && made > 0) {
    const std::string after = RVFOf(editor);
    replay(false, made);
    if (RVFOf(editor) != before) std::abort();
    replay(true, made);
    if (RVFOf(editor) != after) std::abort();
  }
  return 0;
}
