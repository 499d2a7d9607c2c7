/*
 * Keeps clipboard and drag data in process memory and records which window accepts drops. Bytes
 * are copied into a block by RVGlobalFromBytes, the block's handle travels inside a STGMEDIUM, and
 * ReleaseStgMedium ends its life. The data object stores one medium per clipboard format and hands
 * out copies, so a receiver releases its own copy and the stored one stays. The mutex covers the
 * block table only.
 */
#include "Ole2.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "WindowInternal.h"

// ---------------------------------------------------------------------------------------------
// Global memory: every block is known by its handle, so that a stale or foreign handle reads as
// no block instead of as memory.

namespace {

// The handle given to callers is the address of this struct, not of Bytes, so the data can be
// reached only through GlobalLock.
struct TGlobalBlock {
  std::unique_ptr<uint8_t[]> Bytes;
  size_t Size = 0;
  // Feeds GlobalUnlock's answer only: the bytes keep one address for the block's whole life,
  // locked or not.
  int Locks = 0;
};

// Function-local statics are built on first use, so a block can be allocated even while other
// files' globals are still being initialised.
std::mutex& GlobalLockMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<HGLOBAL, std::unique_ptr<TGlobalBlock>>& Blocks() {
  static std::unordered_map<HGLOBAL, std::unique_ptr<TGlobalBlock>> blocks;
  return blocks;
}

// The caller must hold GlobalLockMutex. That mutex is not recursive, so code holding it must not
// call the public Global functions.
TGlobalBlock* FindBlock(HGLOBAL mem) {
  auto& blocks = Blocks();
  auto it = blocks.find(mem);
  return it == blocks.end() ? nullptr : it->second.get();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, size_t bytes) {
  // Larger requests than a drag or clipboard block can be are refused rather than tried.
  constexpr size_t kLargest = size_t(1) << 31;
  if (bytes > kLargest) return nullptr;
  auto block = std::make_unique<TGlobalBlock>();
  // One byte at least, so that a block of 0 bytes has an address of its own; always zeroed.
  block->Bytes.reset(new (std::nothrow) uint8_t[bytes ? bytes : 1]());
  if (!block->Bytes) return nullptr;
  block->Size = bytes;
  // Taken before the move below empties the unique_ptr. The struct itself stays where it is on the
  // heap, so the handle remains right.
  HGLOBAL handle = reinterpret_cast<HGLOBAL>(block.get());
  std::lock_guard<std::mutex> g(GlobalLockMutex());
  Blocks().emplace(handle, std::move(block));
  return handle;
}

void* GlobalLock(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(GlobalLockMutex());
  TGlobalBlock* b = FindBlock(mem);
  if (!b) return nullptr;
  ++b->Locks;
  return b->Bytes.get();
}

// TRUE means that locks remain. After two GlobalLock calls the first unlock goes from 2 to 1 and
// gives TRUE, the second reaches 0 and gives FALSE, so FALSE is no sign of failure.
BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(GlobalLockMutex());
  TGlobalBlock* b = FindBlock(mem);
  if (!b || b->Locks == 0) return FALSE;
  return --b->Locks > 0;
}

size_t GlobalSize(HGLOBAL mem) {
  std::lock_guard<std::mutex> g(GlobalLockMutex());
  TGlobalBlock* b = FindBlock(mem);
  return b ? b->Size : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  // Declared before the guard and therefore destroyed after it, so the memory is given back once
  // the mutex is free again.
  std::unique_ptr<TGlobalBlock> gone;
  std::lock_guard<std::mutex> g(GlobalLockMutex());
  auto& blocks = Blocks();
  auto it = blocks.find(mem);
  if (it == blocks.end()) return mem;
  gone = std::move(it->second);
  blocks.erase(it);
  return nullptr;
}

HGLOBAL RVGlobalFromBytes(const void* data, size_t bytes) {
  HGLOBAL mem = GlobalAlloc(GHND, bytes);
  if (!mem) return nullptr;
  // With 0 bytes nothing is locked or read, so data may be null; the unlock below then finds a
  // count of 0 and changes nothing.
  if (bytes) std::memcpy(GlobalLock(mem), data, bytes);
  GlobalUnlock(mem);
  return mem;
}

// Handles are freed by being non-null, whatever tymed says. The medium is emptied at the end, so
// releasing it twice does nothing the second time.
void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // The handles belong to this object when it is set; freeing them here as well would free them
  // twice.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else {
    if (medium->hGlobal) GlobalFree(medium->hGlobal);
    if (medium->hBitmap) DeleteObject(medium->hBitmap);
    if (medium->hEnhMetaFile) DeleteEnhMetaFile(medium->hEnhMetaFile);
  }
  *medium = STGMEDIUM();
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

namespace {

// Each entry holds one reference to its target, taken in RegisterDragDrop and given back in
// RevokeDragDrop.
std::map<HWND, IDropTarget*>& Targets() {
  static std::map<HWND, IDropTarget*> targets;
  return targets;
}

}  // namespace

HRESULT DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect) {
  if (pdwEffect) *pdwEffect = DROPEFFECT_NONE;
  if (!pDataObj || !pDropSource) return E_INVALIDARG;
  // A local, so the host has a place to write even when the caller passes no pdwEffect, and an
  // effect left over from a cancelled drag is not passed on.
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = RVHostDoDragDrop(pDataObj, pDropSource, dwOKEffects, &effect);
  if (pdwEffect) *pdwEffect = hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
  return hr;
}

HRESULT RegisterDragDrop(HWND wnd, IDropTarget* target) {
  if (!WindowFromHandle(wnd)) return DRAGDROP_E_INVALIDHWND;
  if (!target) return E_INVALIDARG;
  auto& targets = Targets();
  if (targets.count(wnd)) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  targets[wnd] = target;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND wnd) {
  auto& targets = Targets();
  auto it = targets.find(wnd);
  if (it == targets.end()) return DRAGDROP_E_NOTREGISTERED;
  IDropTarget* target = it->second;
  // The entry goes before Release, which may destroy the target: code run by its destructor then
  // finds no registration instead of a dying pointer.
  targets.erase(it);
  target->Release();
  return S_OK;
}

// No reference is added for the caller, so the pointer may be used only while the registration
// lasts.
IDropTarget* RVRegisteredDropTarget(HWND wnd) {
  auto& targets = Targets();
  auto it = targets.find(wnd);
  return it == targets.end() ? nullptr : it->second;
}

void RVRevokeDragDropOfWindow(HWND wnd) { RevokeDragDrop(wnd); }

// ---------------------------------------------------------------------------------------------
// A data object that holds its data

namespace {

// A copy of a medium's data (nothing for what cannot be copied).
bool CopyMedium(const STGMEDIUM& from, STGMEDIUM& to) {
  // Also clears pUnkForRelease: the copy owns its handles itself, whoever owns the source's.
  to = STGMEDIUM();
  to.tymed = from.tymed;
  switch (from.tymed) {
    case TYMED_HGLOBAL:
    case TYMED_MFPICT: {
      const size_t size = GlobalSize(from.hGlobal);
      const void* p = GlobalLock(from.hGlobal);
      if (!p) return false;
      to.hGlobal = RVGlobalFromBytes(p, size);
      GlobalUnlock(from.hGlobal);
      return to.hGlobal != nullptr;
    }
    case TYMED_GDI:
      to.hBitmap = RVCopyBitmapHandle(from.hBitmap);
      return to.hBitmap != nullptr;
    case TYMED_ENHMF:
      to.hEnhMetaFile = CopyEnhMetaFileW(from.hEnhMetaFile, nullptr);
      return to.hEnhMetaFile != nullptr;
    default:
      return false;
  }
}

// Walks its own copy of the list, so a SetData on the data object during the walk does not disturb
// it.
class TRVFormatListEnum : public TInterfacedObject, public IEnumFORMATETC {
 public:
  TRVFormatListEnum(std::vector<FORMATETC> formats, size_t index) : FFormats(std::move(formats)), FIndex(index) {}
  ULONG AddRef() override { return static_cast<ULONG>(TInterfacedObject::AddRef()); }
  ULONG Release() override { return static_cast<ULONG>(TInterfacedObject::Release()); }
  HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override {
    ULONG n = 0;
    // With 3 formats and FIndex at 2, asking for 2 copies one, reports 1 fetched and answers
    // S_FALSE.
    for (; n < celt && FIndex < FFormats.size(); ++n) rgelt[n] = FFormats[FIndex++];
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    const size_t left = FFormats.size() - FIndex;
    // Clamped to the end: with 3 formats and FIndex at 1, Skip(5) stops at 3 and answers S_FALSE.
    FIndex += std::min<size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    FIndex = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    *out = RVCreateFormatEnumerator(FFormats, FIndex);
    return S_OK;
  }

 private:
  std::vector<FORMATETC> FFormats;
  size_t FIndex;
};

}  // namespace

IEnumFORMATETC* RVCreateFormatEnumerator(std::vector<FORMATETC> Formats, size_t Index) {
  IEnumFORMATETC* e = new TRVFormatListEnum(std::move(Formats), Index);
  e->AddRef();
  return e;
}

TRVDataObject::~TRVDataObject() {
  for (TEntry& e : FEntries) ReleaseStgMedium(&e.Medium);
}

// The requested tymed is a set of bits: HGLOBAL and GDI together (17) match a stored bitmap (16),
// while HGLOBAL alone gives DV_E_TYMED. The lindex is not looked at.
HRESULT TRVDataObject::QueryGetData(FORMATETC* fe) {
  if (!fe) return E_INVALIDARG;
  for (const TEntry& e : FEntries)
    if (e.Format.cfFormat == fe->cfFormat) {
      if (fe->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
      if (!(fe->tymed & e.Medium.tymed)) return DV_E_TYMED;
      return S_OK;
    }
  return DV_E_FORMATETC;
}

HRESULT TRVDataObject::GetData(FORMATETC* fe, STGMEDIUM* medium) {
  if (!fe || !medium) return E_INVALIDARG;
  *medium = STGMEDIUM();
  HRESULT hr = QueryGetData(fe);
  if (hr != S_OK) return hr;
  // A stored medium of a kind CopyMedium does not handle also ends as E_OUTOFMEMORY.
  for (const TEntry& e : FEntries)
    if (e.Format.cfFormat == fe->cfFormat) return CopyMedium(e.Medium, *medium) ? S_OK : E_OUTOFMEMORY;
  return DV_E_FORMATETC;
}

HRESULT TRVDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TRVDataObject::SetData(FORMATETC* fe, STGMEDIUM* medium, BOOL fRelease) {
  if (!fe || !medium) return E_INVALIDARG;
  TEntry entry{*fe, STGMEDIUM()};
  // The device pointer belongs to the caller and is not kept. The storage kind comes from the
  // medium, not from the format, which lets SetBytes leave tymed unset.
  entry.Format.ptd = nullptr;
  entry.Format.tymed = medium->tymed;
  // Taking over empties the caller's medium, so a later release there cannot free the stored
  // handle. A failed copy returns before any entry is touched.
  if (fRelease) {
    entry.Medium = *medium;
    *medium = STGMEDIUM();
  } else if (!CopyMedium(*medium, entry.Medium)) {
    return E_OUTOFMEMORY;
  }
  // A known format is replaced in its place, which keeps its position in the enumeration and
  // leaves one entry per cfFormat.
  for (TEntry& e : FEntries)
    if (e.Format.cfFormat == fe->cfFormat) {
      ReleaseStgMedium(&e.Medium);
      e = entry;
      return S_OK;
    }
  FEntries.push_back(entry);
  return S_OK;
}

HRESULT TRVDataObject::EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (dir != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  for (const TEntry& e : FEntries) formats.push_back(e.Format);
  *out = RVCreateFormatEnumerator(std::move(formats), 0);
  return S_OK;
}

HRESULT TRVDataObject::EnumDAdvise(IEnumSTATDATA** out) {
  if (out) *out = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

void TRVDataObject::SetBytes(CLIPFORMAT Format, const void* Data, size_t Bytes) {
  FORMATETC fe;
  fe.cfFormat = Format;
  STGMEDIUM m;
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = RVGlobalFromBytes(Data, Bytes);
  // Ownership of the new block passes to the entry. If no block could be had, the old data of the
  // format stays.
  if (m.hGlobal) SetData(&fe, &m, TRUE);
}
