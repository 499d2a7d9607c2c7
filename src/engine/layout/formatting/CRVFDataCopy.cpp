// Copying the selection of a formatted document to the clipboard: the document's own format
// (a 32-bit little-endian byte count, then the RVF), RTF, plain text and the single selected
// picture.
#include "CRVFData.h"

#include <cstring>

#include "CodePage.h"
#include "Ole2.h"
#include "RVBack.h"
#include "RVClasses.h"
#include "RVClipboard.h"
#include "RVErrors.h"
#include "RVDataRootProps.h"
#include "RVIOServices.h"
#include "RVNote.h"
#include "RVStartupRegistrations.h"

namespace {

// A stored format number is used once it is set. Otherwise the name is registered, which gives the
// same number each time for the same name.
TClipboardFormat RVFFormat() { return RVClipboardFormatRVF ? RVClipboardFormatRVF : RegisterClipboardFormat(u"VazeVeda Format"); }
TClipboardFormat RTFFormat() { return RVClipboardFormatRTF ? RVClipboardFormatRTF : RegisterClipboardFormat(u"Rich Text Format"); }

// A new block holding the stream's bytes; "No memory" when it cannot be had.
HGLOBAL BlockOfStream(TRVMemoryStream& Stream) {
  // Clipboard data has to be in a movable global block, hence GlobalAlloc and not a C++ buffer. On
  // success the block is not freed here: the callers hand it on through SetAsHandle.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<size_t>(Stream.Size()));
  void* p = mem ? GlobalLock(mem) : nullptr;
  if (!p) {
    if (mem) GlobalFree(mem);
    RaiseVazeVedaError(TRVErrorMessage::rverrNoMemory);
  }
  if (Stream.Size() > 0) std::memcpy(p, Stream.Memory(), static_cast<size_t>(Stream.Size()));
  GlobalUnlock(mem);
  return mem;
}

void PutRVF(TCustomRVFormattedData* Data, TColor Color, TRVBackground* Background) {
  TRVMemoryStream stream;
  const uint8_t count[4] = {0, 0, 0, 0};
  // Four bytes are reserved because the length is known only after saving. Memory() is fetched
  // after the save, since a growing stream may move its buffer.
  stream.WriteBuffer(count, 4);
  Data->SaveRVFToStream(stream, true, Color, Background, nullptr, true);
  const uint32_t n = static_cast<uint32_t>(stream.Position() - 4);
  auto* p = static_cast<uint8_t*>(stream.Memory());
  // Shifting writes the lowest byte first on any processor: 1000 is 0x3E8 and becomes E8 03 00 00.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(n >> (8 * i));
  Clipboard()->SetAsHandle(RVFFormat(), BlockOfStream(stream));
}

void PutRTF(TCustomRVFormattedData* Data, TColor Color, TRVBackground* Background) {
  TRVMemoryStream stream;
  TRVRTFSavingData saving;
  // Without an RTF writer there is no RTF to offer.
  if (!Data->SaveRTFToStream(stream, true, 0, Color, Background, &saving, rvrtfdtMain, true, false, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr))
    return;
  Clipboard()->SetAsHandle(RTFFormat(), BlockOfStream(stream));
}

void PutTextA(TCustomRVFormattedData* Data) {
  RVSetClipboardAnsiText(RVUnicodeToAnsi(RVClipboardTextCodePage(), Data->GetSelTextW(true)), CF_TEXT);
}

void PutTextW(TCustomRVFormattedData* Data) { RVSetClipboardUnicodeText(Data->GetSelTextW(false), CF_UNICODETEXT); }

void PutImage(TGraphic* Graphic) {
  try {
    Clipboard()->Assign(Graphic);
  } catch (const std::exception&) {
    // A picture the clipboard cannot take is left out; the other formats still go.
  }
}

// Runs Put between opening and closing the clipboard, after the copy handler; the clipboard is
// closed on every path.
template <class TPut>
void WithOpenClipboard(TCustomRVFormattedData* Data, TPut Put) {
  // If the clipboard cannot be opened, neither the copy handler nor Put runs, and the caller is
  // not told.
  if (!RVOpenClipboard()) return;
  try {
    if (TRVDataRootEvents* events = Data->GetRootEvents()) events->DoCopy();
    Put();
  } catch (...) {
    Clipboard()->Close();
    throw;
  }
  Clipboard()->Close();
}

// Null when no inner document is chosen or it is not a formatted one; the copy methods then work
// on the document itself.
TCustomRVFormattedData* Chosen(TCustomRVFormattedData* Data) {
  return dynamic_cast<TCustomRVFormattedData*>(Data->GetChosenRVData());
}

}  // namespace

void TCustomRVFormattedData::Copy(TColor Color, TRVBackground* Background) {
  // The inner document is copied without the outer colour and background.
  if (TCustomRVFormattedData* sub = Chosen(this)) return sub->Copy(clNone, nullptr);
  // Checked before Clear, so a call without a selection keeps what the clipboard holds.
  if (!SelectionExists(true, true)) return;
  Clipboard()->Clear();
  WithOpenClipboard(this, [&] {
    PutRVF(this, Color, Background);
    // Windows NT derives CF_TEXT from the Unicode text by itself, so the ANSI form is written only
    // on other systems.
    if (!RVIsNTPlatform) PutTextA(this);
    if (TGraphic* image = GetSelectedImage()) PutImage(image);
    PutTextW(this);
    PutRTF(this, Color, Background);
  });
}

// Returns whether an automatic format or a copy handler applies, not whether something was copied:
// with rvoAutoCopyRTF set and nothing selected, the result is true and the clipboard stays
// unchanged.
bool TCustomRVFormattedData::CopyDef(TColor Color, TRVBackground* Background) {
  if (TCustomRVFormattedData* sub = Chosen(this)) return sub->CopyDef(clNone, nullptr);
  const TRVOptions options = Options();
  TGraphic* image = GetSelectedImage();
  TRVDataRootEvents* events = GetRootEvents();
  // The two plain text options do not count while a picture is selected, as no plain text is
  // written then.
  const bool configured = (!image && options.Contains(rvoAutoCopyText)) || options.Contains(rvoAutoCopyRVF) ||
                          (!image && options.Contains(rvoAutoCopyUnicodeText)) || options.Contains(rvoAutoCopyRTF) ||
                          options.Contains(rvoAutoCopyImage) || (events && events->IsOnCopyAssigned());
  if (!configured || !SelectionExists(true, true)) return configured;
  Clipboard()->Clear();
  WithOpenClipboard(this, [&] {
    if (options.Contains(rvoAutoCopyRVF)) PutRVF(this, Color, Background);
    if (!image) {
      // On NT the ANSI text gives way to the Unicode text when both options are on.
      if (options.Contains(rvoAutoCopyText) && (!RVIsNTPlatform || !options.Contains(rvoAutoCopyUnicodeText)))
        PutTextA(this);
      if (options.Contains(rvoAutoCopyUnicodeText)) PutTextW(this);
    } else if (options.Contains(rvoAutoCopyImage)) {
      PutImage(image);
    }
    if (options.Contains(rvoAutoCopyRTF)) PutRTF(this, Color, Background);
  });
  return configured;
}

// Offers one format alone. Unlike Copy, it does not go through WithOpenClipboard, so it does not
// call DoCopy; the same holds for the single-format methods below.
void TCustomRVFormattedData::CopyRVF(TColor Color, TRVBackground* Background) {
  if (TCustomRVFormattedData* sub = Chosen(this)) return sub->CopyRVF(clNone, nullptr);
  if (!SelectionExists(true, true)) return;
  Clipboard()->Clear();
  PutRVF(this, Color, Background);
}

void TCustomRVFormattedData::CopyRTF(TColor Color, TRVBackground* Background) {
  if (TCustomRVFormattedData* sub = Chosen(this)) return sub->CopyRTF(clNone, nullptr);
  if (!SelectionExists(true, true)) return;
  Clipboard()->Clear();
  PutRTF(this, Color, Background);
}

void TCustomRVFormattedData::CopyTextA() {
  if (TCustomRVFormattedData* sub = Chosen(this)) return sub->CopyTextA();
  if (!SelectionExists(true, true)) return;
  Clipboard()->Clear();
  PutTextA(this);
}

void TCustomRVFormattedData::CopyTextW() {
  if (TCustomRVFormattedData* sub = Chosen(this)) return sub->CopyTextW();
  if (!SelectionExists(true, true)) return;
  Clipboard()->Clear();
  PutTextW(this);
}

void TCustomRVFormattedData::CopyImage() {
  if (TCustomRVFormattedData* sub = Chosen(this)) return sub->CopyImage();
  if (!SelectionExists(true, true)) return;
  // The clipboard is cleared only once a picture is found, so a selection without one leaves it as
  // it was.
  if (TGraphic* image = GetSelectedImage()) {
    Clipboard()->Clear();
    PutImage(image);
  }
}
