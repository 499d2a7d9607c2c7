// libFuzzer target: a dropped data object of random blocks (any formats, any sizes) read through
// every reader of the drop target: streams of documents and text, 8-bit and UTF-16 text, DIB and
// bitmap pictures, metafiles and file lists. Nothing may be read beyond a block.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "Clipbrd.h"
#include "FuzzBlocks.h"
#include "Graphics.h"
#include "Ole2.h"
#include "RVClasses.h"
#include "RVDragDrop.h"

namespace {

// The formats a block may be offered under.
CLIPFORMAT FormatOf(uint8_t selector) {
  static const CLIPFORMAT formats[] = {RVRVFClipboardFormat(), RVRTFClipboardFormat(), CF_TEXT, CF_UNICODETEXT,
                                       CF_DIB, CF_HDROP, CF_ENHMETAFILE, CF_BITMAP};
  return formats[selector % (sizeof(formats) / sizeof(formats[0]))];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TRVScroller* owner = new TRVScroller(nullptr);
  auto* target = new TRVDropTarget(owner);
  target->AddRef();
  auto* object = new TRVDataObject();
  object->AddRef();
  // Blocks (FuzzBlocks.h).
  size_t at = 0;
  for (TFuzzBlock b; RVFuzzNextBlock(data, size, at, b);) {
    const CLIPFORMAT cf = FormatOf(b.Selector);
    const size_t n = b.Size;
    const uint8_t* block = b.Data;
    if (cf == CF_ENHMETAFILE || cf == CF_BITMAP) {
      // Pictures come as handles: a metafile of the bytes, or a bitmap of the DIB they hold.
      FORMATETC fe;
      fe.cfFormat = cf;
      STGMEDIUM m;
      if (cf == CF_ENHMETAFILE) {
        m.tymed = TYMED_ENHMF;
        m.hEnhMetaFile = SetEnhMetaFileBits(static_cast<UINT>(n), block);
      } else if (n >= sizeof(BITMAPINFOHEADER)) {
        m.tymed = TYMED_GDI;
        m.hBitmap = CreateDIBitmapEx(nullptr, reinterpret_cast<const BITMAPINFO*>(block), static_cast<DWORD>(n),
                                     block, static_cast<DWORD>(n), DIB_RGB_COLORS);
      }
      if (m.hEnhMetaFile || m.hBitmap) object->SetData(&fe, &m, TRUE);
    } else {
      object->SetBytes(cf, block, n);
    }
  }
  const CLIPFORMAT read[] = {RVRVFClipboardFormat(), RVRTFClipboardFormat(), CF_TEXT, CF_UNICODETEXT, CF_DIB,
                             CF_HDROP};
  for (CLIPFORMAT cf : read) {
    (void)target->GetAsStream(object, cf);
    TRVAnsiString a;
    TRVUnicodeString w;
    (void)target->GetAsTextA(object, cf, a);
    (void)target->GetAsTextW(object, cf, w);
    (void)target->HasFormat(object, cf);
  }
  (void)target->GetAsBitmap(object, true);
  (void)target->GetAsBitmap(object, false);
  (void)target->GetAsMetafile(object);
  (void)target->GetAsFiles(object);
  object->Release();
  target->Release();
  return 0;
}
