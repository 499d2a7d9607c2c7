// Data transfer between programs: global memory blocks, the data-object interface with its
// formats, storage kinds and result codes, and drag and drop (a drag source's loop, the drop
// targets registered for windows). The desktop's drag and drop carries the data (qt/DragDropQt):
// a dragged data object is offered under MIME types and rendered only when a target asks; a drop
// from any program reaches the registered target as a data object over what was dropped.
#pragma once

#include <functional>
#include <vector>

#include "ComObj.h"
#include "Messages.h"
#include "WinGdi.h"
#include "WinPictures.h"

// ---- global memory blocks (the storage of clipboard and drag data)
struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;
constexpr UINT GMEM_FIXED = 0, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040, GMEM_DDESHARE = 0x2000,
               GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// nullptr when the block cannot be had. A block of 0 bytes is a valid block.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// nullptr for a handle that is no block.
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
// 0 for a handle that is no block.
size_t GlobalSize(HGLOBAL mem);
// nullptr on success, the handle when it is no block.
HGLOBAL GlobalFree(HGLOBAL mem);
// The block's bytes copied into a new block (tests and the desktop's data).
HGLOBAL RVGlobalFromBytes(const void* data, size_t bytes);

// A new bitmap with the pixels of another (nullptr for a handle that is no bitmap).
HBITMAP RVCopyBitmapHandle(HBITMAP bmp);

// ---- result codes
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069);
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006B);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102);

// ---- formats and storage
using CLIPFORMAT = WORD;
using ULONG = uint32_t;
constexpr DWORD TYMED_HGLOBAL = 1, TYMED_FILE = 2, TYMED_ISTREAM = 4, TYMED_ISTORAGE = 8, TYMED_GDI = 16,
                TYMED_MFPICT = 32, TYMED_ENHMF = 64, TYMED_NULL = 0;
constexpr DWORD DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8;
constexpr DWORD DATADIR_GET = 1, DATADIR_SET = 2;
constexpr DWORD DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;
// Key-state bits of drag and drop beside the MK_ ones.
constexpr DWORD MK_ALT = 0x0020;

struct DVTARGETDEVICE;
struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  DVTARGETDEVICE* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = TYMED_NULL;
};

class IUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

// One piece of data: the storage kind tells which handle holds it. Whoever receives a medium
// releases it (ReleaseStgMedium), or its pUnkForRelease does.
struct STGMEDIUM {
  DWORD tymed = TYMED_NULL;
  HGLOBAL hGlobal = nullptr;
  HBITMAP hBitmap = nullptr;
  HENHMETAFILE hEnhMetaFile = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};
void ReleaseStgMedium(STGMEDIUM* medium);

class IEnumFORMATETC : public IUnknown {
 public:
  virtual HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** ppenum) = 0;
};

class IAdviseSink;
class IEnumSTATDATA;

class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
  virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};

class IDropSource : public IUnknown {
 public:
  virtual HRESULT QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) = 0;
  virtual HRESULT GiveFeedback(DWORD dwEffect) = 0;
};

struct POINTL {
  LONG x = 0, y = 0;
};

class IDropTarget : public IUnknown {
 public:
  virtual HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};

// ---- drag and drop
// Runs the drag until the source answers drop or cancel: DRAGDROP_S_DROP with the effect the
// target performed, DRAGDROP_S_CANCEL with DROPEFFECT_NONE. E_INVALIDARG without a data object
// or source. The source's QueryContinueDrag decides on each change of keys and buttons.
HRESULT DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect);
// The window's drops go to the target (kept referenced until revoked or the window goes).
HRESULT RegisterDragDrop(HWND wnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND wnd);
// The target registered for the window, or nullptr.
IDropTarget* RVRegisteredDropTarget(HWND wnd);
// The window is destroyed: its registration goes.
void RVRevokeDragDropOfWindow(HWND wnd);

// The bridge to the desktop (qt/DragDropQt.cpp): runs the drag of a data object, answering the
// result and effect as DoDragDrop does.
HRESULT RVHostDoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect);

// An enumerator of a fixed list of formats, starting at Index (referenced once: the caller
// releases it).
IEnumFORMATETC* RVCreateFormatEnumerator(std::vector<FORMATETC> Formats, size_t Index = 0);

// A data object that holds its data: SetData keeps a medium per format (taking it over when
// fRelease is set, else a copy), GetData hands out copies. Formats are offered in the order
// they were first set.
class TRVDataObject : public TInterfacedObject, public IDataObject {
 public:
  TRVDataObject() = default;
  ~TRVDataObject() override;
  ULONG AddRef() override { return static_cast<ULONG>(TInterfacedObject::AddRef()); }
  ULONG Release() override { return static_cast<ULONG>(TInterfacedObject::Release()); }
  HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(FORMATETC* pformatetc) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pformatetcOut) override;
  HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
  HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;
  // A block of bytes in global memory under the format.
  void SetBytes(CLIPFORMAT Format, const void* Data, size_t Bytes);

 private:
  struct TEntry {
    FORMATETC Format;
    STGMEDIUM Medium;
  };
  std::vector<TEntry> FEntries;
};
