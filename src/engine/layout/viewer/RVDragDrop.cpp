/*
 * Implements both ends of OLE drag and drop for a viewer, and the transfer of data between them.
 * On the receiving side the target picks an effect, asks its handlers and, on a drop, lets the
 * fetch helpers copy the foreign data into streams, strings, pictures or file lists. On the giving
 * side one list of formats, walked by the enumerator, decides what the source offers, and the
 * source renders a format only when it is asked for. Data may also be rendered ahead and kept in
 * the source, which then serves it even without its control. Ownership of handles is the rule to
 * watch: a medium that is fetched is released here, while a medium that is handed out belongs to
 * the receiver.
 */
#include "RVDragDrop.h"

#include <cstring>

#include "ByteOrder.h"
#include "Clipbrd.h"
#include "CodePage.h"
#include "CRVFData.h"
#include "Metafile.h"
#include "RVClasses.h"
#include "RVGrHandler.h"
#include "RVIOServices.h"
#include "RVRVData.h"
#include "RVUni.h"
#include "VazeVeda.h"

RV_IMPLEMENT_CLASS(TRVDragDropCaretInfo, TObject)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVDropTarget, TObject, TRVScroller*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVDropSource, TObject, TRVScroller*)

namespace {

// Most formats a drag's enumerator is asked for at once: a sane bound on foreign enumerators.
constexpr int kMaxEnumeratedFormats = 1024;

// Asks for the whole content (lindex -1) for no particular device, in the one storage medium that
// RVTymedOfFormat ties to the format.
FORMATETC FormatEtcOf(CLIPFORMAT Format) {
  FORMATETC fe;
  fe.cfFormat = Format;
  fe.ptd = nullptr;
  fe.dwAspect = DVASPECT_CONTENT;
  fe.lindex = -1;
  fe.tymed = RVTymedOfFormat(Format);
  return fe;
}

// The bytes of a global block for as long as it is locked.
class TLockedBlock {
 public:
  // GlobalLock may fail. Data() is then null, Size() is 0 and nothing is unlocked later, so
  // callers test Data() before reading.
  explicit TLockedBlock(HGLOBAL Mem) : FMem(Mem), FData(static_cast<const uint8_t*>(GlobalLock(Mem))) {
    FSize = FData ? GlobalSize(Mem) : 0;
  }
  ~TLockedBlock() {
    if (FData) GlobalUnlock(FMem);
  }
  TLockedBlock(const TLockedBlock&) = delete;
  TLockedBlock& operator=(const TLockedBlock&) = delete;
  const uint8_t* Data() const { return FData; }
  // GlobalSize may be larger than the size once asked for, so this is only an upper bound on the
  // real content. The readers below find the true end by a leading count or a terminator.
  size_t Size() const { return FSize; }

 private:
  HGLOBAL FMem;
  const uint8_t* FData;
  size_t FSize = 0;
};

// A medium released on every path.
struct TMediumScope {
  STGMEDIUM Medium;
  ~TMediumScope() { ReleaseStgMedium(&Medium); }
};

}  // namespace

// Both sides use this mapping: the target to ask for data, the source to describe and check what
// it offers. A format not listed is taken to travel in global memory.
DWORD RVTymedOfFormat(CLIPFORMAT Format) {
  switch (Format) {
    case CF_BITMAP: return TYMED_GDI;
    case CF_METAFILEPICT: return TYMED_MFPICT;
    case CF_ENHMETAFILE: return TYMED_ENHMF;
    default: return TYMED_HGLOBAL;
  }
}

// Windows gives the same number for the same name in every process of a session, which is how two
// programs agree on a private format. Registered numbers fit the 16 bits of CLIPFORMAT.
CLIPFORMAT RVRVFClipboardFormat() { return static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"VazeVeda Format")); }
CLIPFORMAT RVRTFClipboardFormat() { return static_cast<CLIPFORMAT>(RegisterClipboardFormat(u"Rich Text Format")); }

// ---------------------------------------------------------------------------------------------
// The drop target

TRVDropTarget::TRVDropTarget(TRVScroller* AOwner) : TRVScrollerInternalIfcObject(AOwner) {}

TPoint TRVDropTarget::OwnerClientPoint(POINTL pt) { return FOwner->ScreenToClient(TPoint(pt.x, pt.y)); }

// Moves only if Ctrl is up, a move is allowed and the viewer's own data is being dragged. With
// copy and move both allowed, an own drag gives a move, the same drag with Ctrl gives a copy, and
// a drag from elsewhere gives a copy. Link is what remains.
DWORD TRVDropTarget::ChooseEffect(DWORD KeyState, DWORD Allowed) {
  auto* data = dynamic_cast<TCustomRVFormattedData*>(FOwner->GetViewerRVData());
  if (!(KeyState & MK_CONTROL) && (Allowed & DROPEFFECT_MOVE) && data && data->IsDragging()) return DROPEFFECT_MOVE;
  if (Allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  return DROPEFFECT_LINK;
}

// Effect is in-out: it brings the effects the source allows and takes back the chosen one, where 0
// refuses the drag. The answer is remembered in FAccepted for the DragOver calls that follow.
HRESULT TRVDropTarget::DragEnter(IDataObject* DataObj, DWORD KeyState, POINTL pt, DWORD* Effect) {
  if (!Effect) return E_INVALIDARG;
  const TPoint p = OwnerClientPoint(pt);
  FAccepted = false;
  bool acceptable = false;
  IEnumFORMATETC* formats = nullptr;
  if (DataObj && DataObj->EnumFormatEtc(DATADIR_GET, &formats) == S_OK && formats) {
    FORMATETC fe;
    ULONG fetched = 0;
    // Formats are fetched one by one and the loop stops at the first usable one. An enumerator
    // that never reports its end is cut off by the bound.
    for (int i = 0; i < kMaxEnumeratedFormats && !acceptable; ++i) {
      if (formats->Next(1, &fe, &fetched) != S_OK || fetched != 1) break;
      acceptable = DoAcceptsFormat(fe.cfFormat);
    }
    formats->Release();
  }
  const DWORD allowed = *Effect;
  Integer effect = acceptable ? static_cast<Integer>(ChooseEffect(KeyState, allowed)) : 0;
  DoDragEnterEvent(DataObj, static_cast<Integer>(KeyState), p, static_cast<Integer>(allowed), effect);
  // The effect is tested after the event has run, and DoDragEnter is called only for a drag that
  // is still wanted. If it refuses, the effect goes back to 0.
  if (effect != 0) {
    FAccepted = DoDragEnter(p.X, p.Y);
    if (!FAccepted) effect = 0;
  }
  *Effect = static_cast<DWORD>(effect);
  return S_OK;
}

HRESULT TRVDropTarget::DragOver(DWORD KeyState, POINTL pt, DWORD* Effect) {
  if (!Effect) return E_INVALIDARG;
  const TPoint p = OwnerClientPoint(pt);
  const DWORD allowed = *Effect;
  // After a refused DragEnter neither DoDragOver nor the event is called, and the effect stays 0.
  if (FAccepted && DoDragOver(p.X, p.Y)) {
    Integer effect = static_cast<Integer>(ChooseEffect(KeyState, allowed));
    DoDragOverEvent(static_cast<Integer>(KeyState), p, static_cast<Integer>(allowed), effect);
    *Effect = static_cast<DWORD>(effect);
  } else {
    *Effect = 0;
  }
  return S_OK;
}

HRESULT TRVDropTarget::DragLeave() {
  DoDragLeave();
  return S_OK;
}

// The effect is chosen again from the keys held at the moment of the drop, so pressing Ctrl late
// still turns a move into a copy. What is reported back is what DoDrop says was done, not what was
// planned, because the source may act on it.
HRESULT TRVDropTarget::Drop(IDataObject* DataObj, DWORD KeyState, POINTL pt, DWORD* Effect) {
  if (!Effect) return E_INVALIDARG;
  const TPoint p = OwnerClientPoint(pt);
  const DWORD allowed = *Effect;
  const bool moving = ChooseEffect(KeyState, allowed) == DROPEFFECT_MOVE;
  const DWORD performed = static_cast<DWORD>(
      DoDrop(DataObj, moving, static_cast<Integer>(KeyState), p, static_cast<Integer>(allowed)));
  // A copy where copying was not allowed is told as a link.
  *Effect = performed == DROPEFFECT_COPY && !(allowed & DROPEFFECT_COPY) ? DROPEFFECT_LINK : performed;
  return S_OK;
}

bool TRVDropTarget::RegisterDragDropWindow() {
  if (!FOwner->HandleAllocated()) return false;
  return RegisterDragDrop(FOwner->WindowHandle(), this) == S_OK;
}

void TRVDropTarget::UnRegisterDragDropWindow() {
  if (FOwner->HandleAllocated()) RevokeDragDrop(FOwner->WindowHandle());
}

bool TRVDropTarget::HasFormat(IDataObject* DataObj, CLIPFORMAT Format) {
  if (!DataObj) return false;
  FORMATETC fe = FormatEtcOf(Format);
  return DataObj->QueryGetData(&fe) == S_OK;
}

bool TRVDropTarget::GetMedium(IDataObject* DataObj, CLIPFORMAT Format, STGMEDIUM& StgMedium) {
  // Blanked first, so that even without a data object the caller's ReleaseStgMedium meets an empty
  // medium, which it ignores.
  StgMedium = STGMEDIUM();
  if (!DataObj) return false;
  FORMATETC fe = FormatEtcOf(Format);
  return DataObj->GetData(&fe, &StgMedium) == S_OK;
}

// Null means that the format could not be had as global memory. An empty stream means that it was
// there but held nothing. The stream owns a copy of the bytes and stands at its start.
std::unique_ptr<TRVMemoryStream> TRVDropTarget::GetAsStream(IDataObject* DataObj, CLIPFORMAT Format) {
  TMediumScope m;
  if (!GetMedium(DataObj, Format, m.Medium)) return nullptr;
  // The medium is checked as well as the format, because a source may answer with another kind of
  // storage than was asked for, and hGlobal would then be the wrong member to read.
  if (RVTymedOfFormat(Format) != TYMED_HGLOBAL || m.Medium.tymed != TYMED_HGLOBAL) return nullptr;
  TLockedBlock block(m.Medium.hGlobal);
  if (!block.Data()) return nullptr;
  auto stream = std::make_unique<TRVMemoryStream>();
  const uint8_t* bytes = block.Data();
  size_t count = block.Size();
  // This format starts with a four-byte little-endian length, written by RenderFormat, which
  // separates the content from padding at the block's end. In a 16-byte block a length of 10 gives
  // 10 bytes from offset 4, while a length of 100 is cut to the 12 that are there.
  if (Format == RVRVFClipboardFormat()) {
    // The count that leads the block never reaches beyond it.
    if (count < 4) {
      count = 0;
    } else {
      count = std::min<size_t>(ReadLE32(bytes), count - 4);
      bytes += 4;
    }
  }
  if (count > 0) stream->WriteBuffer(bytes, static_cast<Integer>(count));
  stream->SetPosition(0);
  return stream;
}

bool TRVDropTarget::GetAsTextA(IDataObject* DataObj, CLIPFORMAT Format, TRVAnsiString& s) {
  s.clear();
  std::unique_ptr<TRVMemoryStream> stream = GetAsStream(DataObj, Format);
  if (!stream) return false;
  const auto* p = static_cast<const char*>(stream->Memory());
  const size_t size = static_cast<size_t>(stream->Size());
  // The text ends at the first zero byte, or at the end of the block if there is none, so padding
  // after the terminator is dropped.
  s.assign(p, p ? std::find(p, p + size, '\0') - p : 0);
  return true;
}

bool TRVDropTarget::GetAsTextW(IDataObject* DataObj, CLIPFORMAT Format, TRVUnicodeString& s) {
  s.clear();
  std::unique_ptr<TRVMemoryStream> stream = GetAsStream(DataObj, Format);
  if (!stream) return false;
  const auto* p = static_cast<const uint8_t*>(stream->Memory());
  // Whole units only: an odd last byte has no partner inside the block.
  const size_t units = static_cast<size_t>(stream->Size()) / 2;
  // Units are put together from bytes, low byte first: 16 04 (hex) gives 0416. Five bytes make two
  // units, and a zero unit ends the text early.
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    if (c == 0) break;
    s += c;
  }
  return true;
}

// Tries the device-independent form first if asked, and falls back to CF_BITMAP if that is absent
// or malformed. The flag copy records who owns the handle: a bitmap made here is ours to give
// away, while one in a fetched medium goes when the medium is released.
std::unique_ptr<TGraphic> TRVDropTarget::GetAsBitmap(IDataObject* DataObj, bool TryDIBFirst) {
  HBITMAP bmp = nullptr;
  bool copy = false;
  TMediumScope dib, gdi;
  if (TryDIBFirst && GetMedium(DataObj, CF_DIB, dib.Medium) && dib.Medium.tymed == TYMED_HGLOBAL) {
    TLockedBlock block(dib.Medium.hGlobal);
    // The header, its colour table and the rows must all lie inside the block.
    if (block.Data() && block.Size() >= sizeof(BITMAPINFOHEADER)) {
      const auto* info = reinterpret_cast<const BITMAPINFO*>(block.Data());
      const DWORD head = DibHeaderSize(info, static_cast<DWORD>(std::min<size_t>(block.Size(), 0xFFFFFFFFu)));
      const DWORD rows = head ? DibImageSize(&info->bmiHeader) : 0;
      // Adding in size_t keeps a huge row size from wrapping in 32 bits where size_t is wider. A
      // 40-byte header with 64 bytes of rows needs a block of at least 104 bytes.
      if (head && rows && size_t(head) + rows <= block.Size())
        bmp = CreateDIBitmapEx(nullptr, info, head, block.Data() + head, rows, DIB_RGB_COLORS);
    }
  }
  if (!bmp && GetMedium(DataObj, CF_BITMAP, gdi.Medium) && gdi.Medium.tymed == TYMED_GDI && gdi.Medium.hBitmap) {
    bmp = gdi.Medium.hBitmap;
    copy = true;
  }
  if (!bmp) return nullptr;
  TRVGraphicHandler* handler = RVGraphicHandler();
  std::unique_ptr<TGraphic> graphic(handler ? handler->CreateGraphicByType(rvgtBitmap) : nullptr);
  if (!graphic) {
    // Only a bitmap created here is deleted. The medium's scope takes care of the other one.
    if (!copy) DeleteObject(bmp);
    return nullptr;
  }
  handler->SetBitmapHandle(graphic.get(), bmp, copy);
  return graphic;
}

std::unique_ptr<TGraphic> TRVDropTarget::GetAsMetafile(IDataObject* DataObj) {
  TMediumScope m;
  if (!GetMedium(DataObj, CF_ENHMETAFILE, m.Medium) || m.Medium.tymed != TYMED_ENHMF || !m.Medium.hEnhMetaFile)
    return nullptr;
  TRVGraphicHandler* handler = RVGraphicHandler();
  // The medium destroys its own metafile on return, so the graphic is given a copy. If no graphic
  // can be made, that copy is deleted here.
  HENHMETAFILE mf = CopyEnhMetaFileW(m.Medium.hEnhMetaFile, nullptr);
  if (!mf) return nullptr;
  std::unique_ptr<TGraphic> graphic(handler ? handler->CreateGraphicByType(rvgtMetafile) : nullptr);
  if (!graphic) {
    DeleteEnhMetaFile(mf);
    return nullptr;
  }
  handler->SetMetafileHandle(graphic.get(), mf);
  return graphic;
}

std::unique_ptr<TStringList> TRVDropTarget::GetAsFiles(IDataObject* DataObj) {
  TMediumScope m;
  if (!GetMedium(DataObj, CF_HDROP, m.Medium) || m.Medium.tymed != TYMED_HGLOBAL) return nullptr;
  {
    // A header cut short, or names that would start past the block, is no list at all.
    TLockedBlock block(m.Medium.hGlobal);
    // 20 bytes is the size of the DROPFILES header, whose first field is the offset of the names.
    // An offset equal to the block's size already points past the last byte.
    if (!block.Data() || block.Size() < 20 || ReadLE32(block.Data()) >= block.Size()) return nullptr;
  }
  auto files = std::make_unique<TStringList>();
  for (const UnicodeString& name : RVDropFileNames(static_cast<HDROP>(m.Medium.hGlobal))) files->Add(name);
  return files;
}

// ---------------------------------------------------------------------------------------------
// The format enumerator

TRVEnumFormatEtc::TRVEnumFormatEtc(TGraphic* Graphic, Integer Index) : FGraphic(Graphic), FIndex(Index) {}

// The single list of what a drag offers, with the richest formats first. Zero marks the end, so
// the positions must have no gaps. Position 4 exists only while a bitmap or a metafile is
// selected.
CLIPFORMAT TRVEnumFormatEtc::FormatAt(Integer Index) {
  switch (Index) {
    case 0: return RVRVFClipboardFormat();
    case 1: return RVRTFClipboardFormat();
    case 2: return CF_TEXT;
    case 3: return CF_UNICODETEXT;
    case 4: {
      TRVGraphicHandler* handler = RVGraphicHandler();
      if (!FGraphic || !handler) return 0;
      switch (handler->GetGraphicType(FGraphic)) {
        case rvgtBitmap: return CF_BITMAP;
        case rvgtMetafile: return CF_ENHMETAFILE;
        default: return 0;
      }
    }
    default: return 0;
  }
}

// Returns S_FALSE if fewer than Celt formats were left, and the position moves only past those
// delivered. With a bitmap selected and the position at 3, asking for three gives two,
// CF_UNICODETEXT and CF_BITMAP.
HRESULT TRVEnumFormatEtc::Next(ULONG Celt, FORMATETC* Elt, ULONG* PCeltFetched) {
  ULONG n = 0;
  for (; n < Celt; ++n) {
    const CLIPFORMAT cf = FormatAt(FIndex);
    if (cf == 0) break;
    if (Elt) Elt[n] = FormatEtcOf(cf);
    ++FIndex;
  }
  if (PCeltFetched) *PCeltFetched = n;
  return n == Celt ? S_OK : S_FALSE;
}

// Stops at the end of the list just as Next does: skipping 10 from the start without a picture
// moves 4 places and returns S_FALSE.
HRESULT TRVEnumFormatEtc::Skip(ULONG Celt) {
  ULONG n = 0;
  for (; n < Celt && FormatAt(FIndex) != 0; ++n) ++FIndex;
  return n == Celt ? S_OK : S_FALSE;
}

HRESULT TRVEnumFormatEtc::Reset() {
  FIndex = 0;
  return S_OK;
}

// The clone starts at the current position and moves independently from there. The caller receives
// it with one reference and has to release it.
HRESULT TRVEnumFormatEtc::Clone(IEnumFORMATETC** Enum) {
  if (!Enum) return E_INVALIDARG;
  *Enum = new TRVEnumFormatEtc(FGraphic, FIndex);
  (*Enum)->AddRef();
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The drop source

TRVDropSource::TRVDropSource(TRVScroller* AOwner) : TRVScrollerInternalIfcObject(AOwner) {}

// Kept data that nobody fetched is still owned here.
TRVDropSource::~TRVDropSource() {
  if (FUseMedium) ReleaseStgMedium(&FMedium);
}

// Escape is tested first, so pressing it while letting the button go cancels the drag. Only the
// left button keeps a drag alive.
HRESULT TRVDropSource::QueryContinueDrag(BOOL FEscapePressed, DWORD KeyState) {
  if (FEscapePressed) return DRAGDROP_S_CANCEL;
  if (!(KeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT TRVDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

TGraphic* TRVDropSource::SelectedImage() {
  if (!FOwner) return nullptr;
  auto* data = dynamic_cast<TCustomRVFormattedData*>(FOwner->GetViewerRVData());
  return data ? data->GetSelectedImage() : nullptr;
}

// Walks the same enumerator that EnumFormatEtc hands out, so the formats listed and the formats
// granted cannot drift apart. It lives on the stack for this call and is not reference counted.
bool TRVDropSource::Offered(CLIPFORMAT Format) {
  TRVEnumFormatEtc formats(SelectedImage(), 0);
  FORMATETC fe;
  ULONG fetched = 0;
  while (formats.Next(1, &fe, &fetched) == S_OK && fetched == 1)
    if (fe.cfFormat == Format) return true;
  return false;
}

HRESULT TRVDropSource::EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) {
  if (!Enum) return E_INVALIDARG;
  *Enum = nullptr;
  if (Direction == DATADIR_SET) return E_NOTIMPL;
  if (Direction != DATADIR_GET) return E_INVALIDARG;
  *Enum = new TRVEnumFormatEtc(SelectedImage(), 0);
  (*Enum)->AddRef();
  return S_OK;
}

// The order of the tests decides which error the caller sees: format, then aspect, then medium.
// Kept data is answered before the owner is looked at, so it outlives the control.
HRESULT TRVDropSource::QueryGetData(FORMATETC* FormatEtc) {
  if (!FormatEtc) return E_INVALIDARG;
  if (FUseMedium && FormatEtc->cfFormat == FStoredFormat) return S_OK;
  // Without the control nothing can be rendered any more.
  if (!FOwner || !Offered(FormatEtc->cfFormat)) return DV_E_FORMATETC;
  if (FormatEtc->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  // tymed is a set of bits, and one match is enough: a caller that takes global memory or a stream
  // (1 | 4) matches a global-memory format (1).
  if (!(FormatEtc->tymed & RVTymedOfFormat(FormatEtc->cfFormat))) return DV_E_TYMED;
  return S_OK;
}

// Serves kept data first, then pictures, then formats rendered from the document. On success the
// receiver owns the handle and frees it with ReleaseStgMedium.
HRESULT TRVDropSource::GetData(FORMATETC* FormatEtcIn, STGMEDIUM* Medium) {
  if (!FormatEtcIn || !Medium) return E_INVALIDARG;
  *Medium = STGMEDIUM();
  if (FUseMedium && FormatEtcIn->cfFormat == FStoredFormat) {
    // The kept data goes to the caller, who owns it from now on.
    *Medium = FMedium;
    // Forgetting the medium keeps the destructor and StoreData from releasing what the caller now
    // owns. Kept data is thus served once, and a later request is rendered from the viewer.
    FMedium = STGMEDIUM();
    FUseMedium = false;
    return S_OK;
  }
  HRESULT hr = QueryGetData(FormatEtcIn);
  if (hr != S_OK) return hr;
  const CLIPFORMAT cf = FormatEtcIn->cfFormat;
  if (cf == CF_BITMAP || cf == CF_ENHMETAFILE) {
    TGraphic* graphic = SelectedImage();
    if (cf == CF_BITMAP) {
      auto* bitmap = dynamic_cast<TBitmap*>(graphic);
      // The receiver will destroy the handle, so it gets a duplicate and the document's own
      // picture stays intact. The metafile below is copied for the same reason.
      HBITMAP copy = bitmap ? RVCopyBitmapHandle(bitmap->GetHandle()) : nullptr;
      if (!copy) return DV_E_FORMATETC;
      Medium->tymed = TYMED_GDI;
      Medium->hBitmap = copy;
    } else {
      auto* metafile = dynamic_cast<TMetafile*>(graphic);
      HENHMETAFILE copy = metafile ? CopyEnhMetaFileW(metafile->GetHandle(), nullptr) : nullptr;
      if (!copy) return DV_E_FORMATETC;
      Medium->tymed = TYMED_ENHMF;
      Medium->hEnhMetaFile = copy;
    }
    return S_OK;
  }
  HGLOBAL mem = nullptr;
  hr = RenderFormat(cf, mem);
  if (hr != S_OK) return hr;
  Medium->tymed = TYMED_HGLOBAL;
  Medium->hGlobal = mem;
  return S_OK;
}

// Fills memory that the caller has allocated and still owns. The data is rendered into a temporary
// block and copied, and data kept by StoreData is neither used nor given away.
HRESULT TRVDropSource::GetDataHere(FORMATETC* FormatEtcIn, STGMEDIUM* Medium) {
  if (!FormatEtcIn || !Medium) return E_INVALIDARG;
  HRESULT hr = QueryGetData(FormatEtcIn);
  if (hr != S_OK) return hr;
  const CLIPFORMAT cf = FormatEtcIn->cfFormat;
  // The owner is tested again because QueryGetData also agrees to a kept format when the control
  // is gone, and rendering needs the control.
  if (!FOwner || !(cf == CF_TEXT || cf == RVRVFClipboardFormat() || cf == RVRTFClipboardFormat()))
    return DV_E_FORMATETC;
  HGLOBAL mem = nullptr;
  hr = RenderFormat(cf, mem);
  if (hr != S_OK) return hr;
  {
    TLockedBlock from(mem);
    const size_t room = GlobalSize(Medium->hGlobal);
    // Nothing is written unless all of it fits, so the caller never gets truncated data.
    if (room < from.Size()) {
      hr = STG_E_MEDIUMFULL;
    } else if (void* to = GlobalLock(Medium->hGlobal)) {
      if (from.Size()) std::memcpy(to, from.Data(), from.Size());
      GlobalUnlock(Medium->hGlobal);
    } else {
      hr = STG_E_MEDIUMFULL;
    }
  }
  // The inner scope has ended, so the block is already unlocked when it is freed.
  GlobalFree(mem);
  return hr;
}

HRESULT TRVDropSource::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* FormatEtcOut) {
  // COM asks for a null device pointer in the output even when the call is not implemented.
  if (FormatEtcOut) FormatEtcOut->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TRVDropSource::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT TRVDropSource::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT TRVDropSource::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT TRVDropSource::EnumDAdvise(IEnumSTATDATA** EnumAdvise) {
  if (EnumAdvise) *EnumAdvise = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

// Renders a format now and keeps it for a later GetData. Returns false, with nothing kept, if it
// cannot be rendered. Data kept earlier is dropped in both cases.
bool TRVDropSource::StoreData(CLIPFORMAT Format) {
  if (FUseMedium) ReleaseStgMedium(&FMedium);
  // Must be cleared before GetData is called. Otherwise a request for the same format would be
  // given the medium that was just released, not a fresh one.
  FUseMedium = false;
  FORMATETC fe = FormatEtcOf(Format);
  STGMEDIUM m;
  if (GetData(&fe, &m) != S_OK) return false;
  FMedium = m;
  FStoredFormat = Format;
  FUseMedium = true;
  return true;
}

// Writes the selection in one format to a new global block that the caller must free or pass on.
// Mem is null on failure. A missing owner fails the cast and is reported as an unavailable format.
HRESULT TRVDropSource::RenderFormat(CLIPFORMAT Format, HGLOBAL& Mem) {
  Mem = nullptr;
  auto* viewer = dynamic_cast<TCustomVazeVeda*>(FOwner);
  if (!viewer || !viewer->RVData) return DV_E_FORMATETC;
  TRVMemoryStream stream;
  const uint8_t zeros[2] = {0, 0};
  if (Format == CF_TEXT) {
    viewer->SaveTextToStream(u"", stream, 80, true, true, CP_ACP);
    // Text readers look for a terminator, one byte for CF_TEXT and two for CF_UNICODETEXT below,
    // because the size of a block does not tell the length exactly.
    stream.WriteBuffer(zeros, 1);
  } else if (Format == CF_UNICODETEXT) {
    viewer->SaveTextToStreamW(u"", stream, 80, true, true, false);
    stream.WriteBuffer(zeros, 2);
  } else if (Format == RVRVFClipboardFormat()) {
    const uint8_t placeholder[4] = {0, 0, 0, 0};
    // The length is not known until the content is written, so four bytes are reserved and filled
    // in afterwards.
    stream.WriteBuffer(placeholder, 4);
    viewer->SaveRVFToStream(stream, true);
    const uint32_t n = static_cast<uint32_t>(stream.Size() - 4);
    // The buffer's address is taken only after the last write, since a growing stream may move its
    // memory. A content of 300 bytes is stored as 2C 01 00 00 (hex), the order in which
    // GetAsStream reads it.
    auto* p = static_cast<uint8_t*>(stream.Memory());
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(n >> (8 * i));
  } else if (Format == RVRTFClipboardFormat()) {
    TRVRTFSavingData saving;
    viewer->RVData->SaveRTFToStream(stream, true, 0, viewer->GetColor(), viewer->Background.get(), &saving, 0, true,
                                    false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  } else {
    return DV_E_FORMATETC;
  }
  Mem = RVGlobalFromBytes(stream.Memory(), static_cast<size_t>(stream.Size()));
  return Mem ? S_OK : E_OUTOFMEMORY;
}
