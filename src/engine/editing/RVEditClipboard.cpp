// The editor's side of the clipboard: pasting in the order of preference of the formats it
// accepts (the engine's own, RTF, a link, UTF-16 text, 8-bit text, picture files, a bitmap, a
// metafile), cutting, the paste-availability tests and messages, and RVF and RTF inserted from
// streams and files as one undo step. Every block that another program put on the clipboard is
// checked before it is read; a bad one is refused with a beep and changes nothing.
#include <memory>

#include "Classes.h"
#include "Clipbrd.h"
#include "Messages.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVClipboard.h"
#include "RVDataRootProps.h"
#include "RVEdit.h"
#include "RVFileNames.h"
#include "RVGrHandler.h"
#include "RVKeyboardFuncs.h"
#include "RVRTFProps.h"
#include "RVStartupRegistrations.h"
#include "RVUndo.h"
#include "WinUser.h"

namespace {

TClipboardFormat Registered(TClipboardFormat Kept, const char16_t* Name) {
  return Kept ? Kept : RegisterClipboardFormat(Name);
}
TClipboardFormat RVFFormat() { return Registered(RVClipboardFormatRVF, u"VazeVeda Format"); }
TClipboardFormat RTFFormat() { return Registered(RVClipboardFormatRTF, u"Rich Text Format"); }
TClipboardFormat URLFormat() { return Registered(RVClipboardFormatURL, u"UniformResourceLocator"); }
TClipboardFormat URLFormatW() { return Registered(RVClipboardFormatURLW, u"UniformResourceLocatorW"); }

bool Has(TClipboardFormat Format) { return Clipboard()->HasFormat(Format); }

// The clipboard, opened with retries, closed on every path out of the scope.
class TOpenClipboard {
 public:
  TOpenClipboard() : FOpen(RVOpenClipboard()) {}
  ~TOpenClipboard() {
    if (FOpen) Clipboard()->Close();
  }
  explicit operator bool() const { return FOpen; }

 private:
  bool FOpen;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pasting

void TCustomVazeVedaEdit::Paste() {
  if (!BeforeChange(false)) return;
  try {
    bool doDefault = true;
    if (FOnPaste) FOnPaste(RootEditor(), doDefault);
    if (!doDefault) return;
    const TRVDragDropFormats accept = AcceptPasteFormats();
    if (accept.Contains(rvddRVF) && Has(RVFFormat())) {
      PasteRVF();
      return;
    }
    if (accept.Contains(rvddRTF) && Has(RTFFormat()) && PasteRTF()) return;
    PasteOtherFormats();
  } catch (...) {
    // Whatever another program put there, a failed paste is only refused.
    EditData()->Beep();
  }
}

void TCustomVazeVedaEdit::PasteOtherFormats() {
  const TRVDragDropFormats accept = AcceptPasteFormats();
  if (accept.Contains(rvddURL) && (Has(URLFormat()) || Has(URLFormatW()))) {
    PasteURL();
  } else if (accept.Contains(rvddUnicodeText) && Has(CF_UNICODETEXT)) {
    PasteTextW();
  } else if (accept.Contains(rvddText) && Has(CF_TEXT)) {
    PasteTextA();
  } else if (!(accept.Contains(rvddFiles) && PasteGraphicFiles(false, Options().Contains(rvoAssignImageFileNames)))) {
    if (accept.Contains(rvddBitmap) && Has(CF_BITMAP))
      PasteBitmap(false);
    else if (accept.Contains(rvddMetafile) && Has(CF_METAFILEPICT))
      PasteMetafile(false);
  }
}

bool TCustomVazeVedaEdit::CanPaste() {
  const TRVDragDropFormats accept = AcceptPasteFormats();
  return (accept.Contains(rvddText) && Has(CF_TEXT)) || (accept.Contains(rvddUnicodeText) && Has(CF_UNICODETEXT)) ||
         (accept.Contains(rvddBitmap) && Has(CF_BITMAP)) || (accept.Contains(rvddMetafile) && Has(CF_METAFILEPICT)) ||
         (accept.Contains(rvddFiles) && Has(CF_HDROP)) || (accept.Contains(rvddRTF) && Has(RTFFormat())) ||
         (accept.Contains(rvddURL) && CanPasteURL()) || (accept.Contains(rvddRVF) && Has(RVFFormat()));
}

bool TCustomVazeVedaEdit::CanPasteRVF() { return Has(RVFFormat()); }
bool TCustomVazeVedaEdit::CanPasteRTF() { return Has(RTFFormat()); }
bool TCustomVazeVedaEdit::CanPasteURL() { return Has(URLFormat()) || Has(URLFormatW()); }

LRESULT TCustomVazeVedaEdit::CanPasteFormat(WPARAM Format) {
  if (GetReadOnly()) return 0;
  if (Format == 0) return CanPaste() ? 1 : 0;
  const TRVDragDropFormats accept = AcceptPasteFormats();
  auto flagged = [&](TRVDragDropFormat Flag, TClipboardFormat F) { return accept.Contains(Flag) && Has(F); };
  bool answer = false;
  switch (Format) {
    case CF_TEXT: answer = flagged(rvddText, CF_TEXT); break;
    case CF_BITMAP: answer = flagged(rvddBitmap, CF_BITMAP); break;
    case CF_METAFILEPICT: answer = flagged(rvddMetafile, CF_METAFILEPICT); break;
    case CF_UNICODETEXT: answer = flagged(rvddUnicodeText, CF_UNICODETEXT); break;
    case CF_HDROP: answer = flagged(rvddFiles, CF_HDROP); break;
    default:
      if (Format == RTFFormat())
        answer = accept.Contains(rvddRTF) && CanPasteRTF();
      else if (Format == URLFormat() || Format == URLFormatW())
        answer = Has(static_cast<TClipboardFormat>(Format));
      else if (Format == RVFFormat())
        answer = CanPasteRVF();
  }
  return answer ? 1 : 0;
}

bool TCustomVazeVedaEdit::PasteRVF() {
  std::string block;
  if (!Has(RVFFormat()) || !RVGetClipboardBlock(RVFFormat(), block)) return false;
  TRVMemoryStream stream;
  // A count that runs past its block comes from a broken or hostile program: nothing is read.
  if (!RVReadRVFClipboardBlock(block, stream)) {
    EditData()->Beep();
    return false;
  }
  return InsertRVFFromStreamEd(stream);
}

bool TCustomVazeVedaEdit::PasteRTF() {
  if (!Has(RTFFormat())) return false;
  TRVMemoryStream stream;
  bool valid = false;
  UnicodeString basePath;
  {
    TOpenClipboard open;
    if (!open) return false;
    HANDLE handle = Clipboard()->GetAsHandle(RTFFormat());
    valid = handle && handle != reinterpret_cast<HANDLE>(intptr_t(-1));
    if (valid) {
      auto mem = static_cast<HGLOBAL>(handle);
      if (const void* p = GlobalLock(mem)) {
        if (GlobalSize(mem)) stream.WriteBuffer(p, static_cast<Integer>(GlobalSize(mem)));
        GlobalUnlock(mem);
      }
    }
    basePath = GetClipboardHTMLBasePath();
  }
  TRVRTFReaderProperties* props = RTFReadProperties();
  if (props) props->BasePath = basePath;
  try {
    if (valid) {
      stream.SetPosition(0);
      InsertRTFFromStreamEd(stream);
    }
  } catch (...) {
    if (props) props->BasePath.clear();
    throw;
  }
  if (props) props->BasePath.clear();
  // Whether a block was found, not whether it could be inserted.
  return valid;
}

bool TCustomVazeVedaEdit::PasteURL() {
  if (!CanPasteURL()) return false;
  TOpenClipboard open;
  if (!open) return false;
  TRVUnicodeString url;
  if (!RVGetClipboardURL(url)) return false;
  TRVUnicodeString linkText = url;
  std::string block;
  bool taken = false;
  TRVUnicodeString name;
  if (RVGetClipboardBlock(RegisterClipboardFormat(u"FileGroupDescriptorW"), block)) {
    name = RVFileGroupDescriptorName(block, true);
    taken = true;
  } else if (RVGetClipboardBlock(RegisterClipboardFormat(u"FileGroupDescriptor"), block)) {
    name = RVFileGroupDescriptorName(block, false);
    taken = true;
  }
  // An Internet shortcut's name without its extension (".url").
  if (taken) linkText = name.size() < 5 ? url : name.substr(0, name.size() - 4);
  InsertURLText(url, linkText);
  return true;
}

void TCustomVazeVedaEdit::InsertURLText(const TRVUnicodeString& URL, const TRVUnicodeString& LinkText) {
  if (FOnReadHyperlink) {
    Integer styleNo = CurTextStyleNo();
    TRVTag tag;
    TRVUnicodeString name = LinkText;
    FOnReadHyperlink(this, URL, u"", rvlfURL, styleNo, tag, name);
    SetCurTextStyleNo(styleNo);
    InsertStringWTag(name, tag);
  } else {
    InsertTextW(URL, false);
  }
}

void TCustomVazeVedaEdit::PasteTextW() {
  TRVUnicodeString text;
  if (BeforeChange(false) && RVGetClipboardUnicodeText(text, CF_UNICODETEXT)) InsertTextW(text, false);
}

void TCustomVazeVedaEdit::PasteTextA() {
  TRVAnsiString text;
  if (BeforeChange(false) && RVGetClipboardAnsiText(text, CF_TEXT))
    InsertTextW(RVAnsiToUnicode(RVGetClipboardTextCodePage(), text), false);
}

bool TCustomVazeVedaEdit::PastePicture(bool Metafile, bool TextAsName) {
  const TClipboardFormat Format = Metafile ? CF_METAFILEPICT : CF_BITMAP;
  const TRVGraphicType Type = Metafile ? rvgtMetafile : rvgtBitmap;
  if (!BeforeChange(false) || !Has(Format)) return false;
  TRVGraphicHandler* handler = RVGraphicHandler();
  std::unique_ptr<TGraphic> graphic(handler ? handler->CreateGraphicByType(Type) : nullptr);
  if (!graphic || !Clipboard()->AssignTo(graphic.get())) return false;
  if (Type == rvgtMetafile) handler->AfterLoadMetafile(graphic.get());
  TRVUnicodeString name;
  if (TextAsName) RVGetClipboardUnicodeText(name, CF_UNICODETEXT);
  const bool inserted = InsertPicture(name, graphic.release(), DefaultPictureVAlign());
  return Type == rvgtMetafile || inserted;
}

bool TCustomVazeVedaEdit::PasteBitmap(bool TextAsName) {
  if (TCustomVazeVedaEdit* cell = InplaceEditEditor()) return cell->PasteBitmap(TextAsName);
  return PastePicture(false, TextAsName);
}

bool TCustomVazeVedaEdit::PasteMetafile(bool TextAsName) {
  if (TCustomVazeVedaEdit* cell = InplaceEditEditor()) return cell->PasteMetafile(TextAsName);
  return PastePicture(true, TextAsName);
}

bool TCustomVazeVedaEdit::PasteGraphicFiles(bool FileNamesAsNames, bool StoreFileNames) {
  if (TCustomVazeVedaEdit* cell = InplaceEditEditor()) return cell->PasteGraphicFiles(FileNamesAsNames, StoreFileNames);
  if (!BeforeChange(false) || !Has(CF_HDROP)) return false;
  std::vector<TRVUnicodeString> names;
  {
    TOpenClipboard open;
    if (!open) return false;
    // Each name as far as a path can be (259 characters and its zero).
    for (const UnicodeString& name : RVDropFileNames(static_cast<HDROP>(Clipboard()->GetAsHandle(CF_HDROP))))
      if (!name.empty()) names.push_back(name.substr(0, 259));
  }
  if (names.empty()) return false;
  // All the pictures form one undo step.
  TRVEditRVData* data = EditData();
  data->BeginUndoSequence(rvutInsert, true);
  data->SetUndoGroupMode(true);
  bool result = false;
  for (const TRVUnicodeString& fileName : names) {
    try {
      bool doDefault = true;
      if (FOnDropFile) FOnDropFile(this, fileName, doDefault);
      if (!doDefault) continue;
      TRVGraphicHandler* handler = RVGraphicHandler();
      std::unique_ptr<TGraphic> graphic(handler ? handler->LoadFromFile(fileName) : nullptr);
      if (!graphic) continue;
      if (InsertPicture(FileNamesAsNames ? fileName : TRVUnicodeString(), graphic.release(), DefaultPictureVAlign())) {
        result = true;
        if (StoreFileNames)
          if (TRVDataRootEvents* events = RVData->GetRootEvents())
            PasteSetImageFileName(events->GetImageFileName(fileName));
      }
    } catch (const std::exception&) {
      // A file that cannot be read as a picture is passed over.
    }
  }
  data->SetUndoGroupMode(false);
  // Nothing inserted leaves no step.
  data->EndUndoSequence();
  data->UndoDest = udNone;
  return result;
}

// Storing the name needs the current-item operations, which fill this in.
void TCustomVazeVedaEdit::PasteSetImageFileName(const UnicodeString&) {}

void TCustomVazeVedaEdit::CutDef() {
  if (TCustomVazeVedaEdit* inner = InplaceEditEditor()) return inner->CutDef();
  if (BeforeChange(false) && CopyDef()) DeleteSelection();
}

// ---------------------------------------------------------------------------------------------
// RVF and RTF from streams and files, as one undo step

bool TCustomVazeVedaEdit::InsertFromStreamEd(TStream& Stream, bool RTF) {
  // A change that may not start or a selection that may not go is refused, not failed: true.
  if (!BeforeInserting()) return true;
  TRVEditRVData* data = EditData();
  bool result = false;
  try {
    // A reader that fails takes back what the step recorded since the insertion's mark (the
    // deleted selection comes back) and leaves no step.
    result = RTF ? data->InsertRTFFromStreamEd_(Stream) : data->InsertRVFFromStreamEd_(Stream);
  } catch (...) {
    data->RollBackInsertion();
    EndRefusedInsertion();
    throw;
  }
  if (result)
    AfterInserting();
  else
    EndRefusedInsertion();
  return result;
}

void TCustomVazeVedaEdit::EndRefusedInsertion() {
  TRVEditRVData* data = EditData();
  data->ClearInsertionMark();
  data->SetUndoGroupMode(false);
  data->EndUndoSequence();
  data->UndoDest = udNone;
}

bool TCustomVazeVedaEdit::InsertRVFFromStreamEd(TStream& Stream) {
  if (TCustomVazeVedaEdit* cell = InplaceEditEditor()) return cell->InsertRVFFromStreamEd(Stream);
  return InsertFromStreamEd(Stream, false);
}

bool TCustomVazeVedaEdit::InsertRTFFromStreamEd(TStream& Stream) {
  if (TCustomVazeVedaEdit* cell = InplaceEditEditor()) return cell->InsertRTFFromStreamEd(Stream);
  return InsertFromStreamEd(Stream, true);
}

bool TCustomVazeVedaEdit::InsertRVFFromFileEd(const UnicodeString& FileName) {
  try {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
    return InsertRVFFromStreamEd(stream);
  } catch (const std::exception&) {
    return false;
  }
}

bool TCustomVazeVedaEdit::InsertRTFFromFileEd(const UnicodeString& FileName) {
  TRVRTFReaderProperties* props = RTFReadProperties();
  bool result = false;
  try {
    if (props) props->BasePath = RVExtractFilePath(FileName);
    TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
    result = InsertRTFFromStreamEd(stream);
  } catch (const std::exception&) {
    if (props) props->ErrorCode = rtf_ec_FileOpenError;
    result = false;
  }
  if (props) props->BasePath.clear();
  return result;
}

