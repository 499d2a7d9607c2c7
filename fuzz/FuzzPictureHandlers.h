// The application's handlers of the pictures of an RTF read, for the targets that read RTF: one
// byte of the input (the mode) chooses them; 0 sets none, and the read runs as it does without an
// application.
//   bits 0-2: what the item maker (the reading properties' OnCustomImageItem) answers, in the
//             order of TPictureItemAnswer (tests/engine/io/PictureItemMakers.h);
//   bits 3-4: what the picture importer (the root's ImportPicture) answers for an included file;
//   bits 5-6: which failure the read meets: none, the target refuses the first item (a read-only
//             paragraph at an editor's caret), the hyperlink event fails, or image file names
//             are assigned by a handler that fails;
//   bit 7:    image file names are assigned (by a handler that renames them).
#pragma once

#include <cstdint>

#include "../tests/engine/io/PictureItemMakers.h"
#include "Graphics.h"
#include "RVEdit.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "SysUtils.h"

enum TFuzzImporterAnswer : uint8_t { fimNone, fimBitmap, fimPlaceholder, fimFails };
enum TFuzzFailure : uint8_t { ffNone, ffRefuse, ffLink, ffFileName };

struct TFuzzPictureMode {
  explicit TFuzzPictureMode(uint8_t Mode)
      : Item(static_cast<TPictureItemAnswer>(Mode & 7)),
        Importer(static_cast<TFuzzImporterAnswer>((Mode >> 3) & 3)),
        Failure(static_cast<TFuzzFailure>((Mode >> 5) & 3)),
        FileNames((Mode & 0x80) != 0 || Failure == ffFileName) {}
  TPictureItemAnswer Item;
  TFuzzImporterAnswer Importer;
  TFuzzFailure Failure;
  bool FileNames;
};

// The importer's answer for an included file: nullptr (the reader then reads the file itself), a
// small bitmap, the same marked invalid (a placeholder), or a failure.
inline TGraphic* RVFuzzImportedPicture(TFuzzImporterAnswer Answer, bool& Invalid) {
  Invalid = false;
  if (Answer == fimNone) return nullptr;
  if (Answer == fimFails) throw Exception(u"No picture from this place");
  Invalid = Answer == fimPlaceholder;
  return new TCountedBitmap;
}

// Sets the handlers of Mode on an editor, or (Mode 0) none; Options are the editor's options
// without assigned image file names. True when the target should refuse: the caller makes the
// paragraphs at the insertion point read-only.
inline bool RVFuzzSetEditorPictureHandlers(RUrozEzadEdit& Editor, uint8_t Mode, TRVOptions Options) {
  const TFuzzPictureMode mode(Mode);
  Editor.RTFReadProperties()->OnCustomImageItem = nullptr;
  Editor.FOnImportPicture = nullptr;
  Editor.FOnReadHyperlink = nullptr;
  Editor.FOnAssignImageFileName = nullptr;
  Editor.SetOptions(Options);
  if (Mode == 0) return false;
  Editor.RTFReadProperties()->OnCustomImageItem = RVPictureItemMaker(mode.Item);
  RUrozEzadEdit* editor = &Editor;
  Editor.FOnImportPicture = [editor, mode](TObject*, const UnicodeString&, Integer, Integer, TGraphic*& Graphic) {
    bool invalid = false;
    Graphic = RVFuzzImportedPicture(mode.Importer, invalid);
    editor->CurPictureInvalid = invalid;
  };
  if (mode.Failure == ffLink)
    Editor.FOnReadHyperlink = [](TObject*, const UnicodeString&, const UnicodeString&, TRVLoadFormat, Integer&,
                                 TRVTag&, TRVUnicodeString&) { throw Exception(u"No links here"); };
  if (mode.FileNames) {
    Options.Include(rvoAssignImageFileNames);
    Editor.SetOptions(Options);
    const bool fails = mode.Failure == ffFileName;
    Editor.FOnAssignImageFileName = [fails](TObject*, UnicodeString& FileName) {
      if (fails) throw Exception(u"No file names here");
      FileName = u"renamed " + FileName;
    };
  }
  return mode.Failure == ffRefuse;
}

// A paragraph style of Style that refuses insertions (the first there is, or a new one), for the
// text at the insertion point of a target that should refuse.
inline Integer RVFuzzReadOnlyParaNo(TRVStyle& Style) {
  TParaInfos* paras = Style.ParaStyles();
  for (Integer i = 1; i < paras->Count(); ++i)
    if (paras->GetItem(i)->Options().Contains(rvpaoReadOnly)) return i;
  paras->Add()->SetOptions(TRVParaOptions{rvpaoReadOnly});
  return paras->Count() - 1;
}
