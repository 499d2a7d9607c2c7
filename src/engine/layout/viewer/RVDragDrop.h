// Drag and drop of documents through the desktop: the drop target of a control (it reads dropped
// data as streams, text, pictures and file lists, and asks its owner whether to accept), the
// enumerator of the formats a dragged selection is offered in, the drop source that renders the
// selection of its control in those formats, and the drop caret's information.
#pragma once

#include <memory>

#include "Ole2.h"
#include "RVStrFuncs.h"
#include "RVScroll.h"

class TGraphic;
class TStringList;
class TRVMemoryStream;
class TCustomRVFormattedData;

// Where a drop would insert, shown as a dotted caret line; the editor's root data owns one.
class TRVDragDropCaretInfo : public TObject {
  RV_DECLARE_CLASS(TRVDragDropCaretInfo)
 public:
  // Document coordinates of the caret line in RVData.
  Integer X = 0, Y = 0, Height = 0;
  Integer ItemNo = -1, ItemOffs = 0;
  // The document that shows the caret; nullptr when none is shown.
  TCustomRVFormattedData* RVData = nullptr;
  Integer RefCount = 0;
};

// The formats of a dragged selection: the storage each format comes in.
DWORD RVTymedOfFormat(CLIPFORMAT Format);
// The registered formats of documents.
CLIPFORMAT RVRVFClipboardFormat();
CLIPFORMAT RVRTFClipboardFormat();

class TRVDropTarget : public TRVScrollerInternalIfcObject, public IDropTarget {
  RV_DECLARE_CLASS(TRVDropTarget)
 public:
  explicit TRVDropTarget(TRVScroller* AOwner);
  ULONG AddRef() override { return static_cast<ULONG>(TInterfacedObject::AddRef()); }
  ULONG Release() override { return static_cast<ULONG>(TInterfacedObject::Release()); }

  HRESULT DragEnter(IDataObject* DataObj, DWORD KeyState, POINTL pt, DWORD* Effect) override;
  HRESULT DragOver(DWORD KeyState, POINTL pt, DWORD* Effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* DataObj, DWORD KeyState, POINTL pt, DWORD* Effect) override;

  // Registers the owner's window for drops (true on success); nothing without a window.
  virtual bool RegisterDragDropWindow();
  virtual void UnRegisterDragDropWindow();

  // ---- reading dropped data. Each answers nothing (nullptr, false) for a format that is missing
  // or stored otherwise, and reads nothing beyond the block it was given.
  bool HasFormat(IDataObject* DataObj, CLIPFORMAT Format);
  // The caller releases the medium.
  bool GetMedium(IDataObject* DataObj, CLIPFORMAT Format, STGMEDIUM& StgMedium);
  // Positioned at 0. For documents the block's first 4 bytes count the bytes that follow (the
  // count is cut to what the block holds; a block under 4 bytes gives an empty stream).
  std::unique_ptr<TRVMemoryStream> GetAsStream(IDataObject* DataObj, CLIPFORMAT Format);
  // Up to the first zero byte.
  bool GetAsTextA(IDataObject* DataObj, CLIPFORMAT Format, TRVAnsiString& s);
  // UTF-16 up to the first zero unit; an odd last byte is dropped.
  bool GetAsTextW(IDataObject* DataObj, CLIPFORMAT Format, TRVUnicodeString& s);
  // A packed DIB (CF_DIB, with TryDIBFirst) when its header, colour table and rows fit its block,
  // else a bitmap (CF_BITMAP); a bitmap graphic of the graphic handler.
  std::unique_ptr<TGraphic> GetAsBitmap(IDataObject* DataObj, bool TryDIBFirst);
  std::unique_ptr<TGraphic> GetAsMetafile(IDataObject* DataObj);
  // The names of a file list (CF_HDROP).
  std::unique_ptr<TStringList> GetAsFiles(IDataObject* DataObj);

  // The owner accepted the drag when it entered.
  bool FAccepted = false;

 protected:
  // Move when Ctrl is up, moving is allowed and the owner's own document is being dragged; else
  // copy when allowed; else link.
  DWORD ChooseEffect(DWORD KeyState, DWORD Allowed);
  TPoint OwnerClientPoint(POINTL pt);
};

class TRVEnumFormatEtc : public TInterfacedObject, public IEnumFORMATETC {
 public:
  // Graphic: the single selected picture (nullptr for none); Index: the position to start at.
  TRVEnumFormatEtc(TGraphic* Graphic, Integer Index);
  ULONG AddRef() override { return static_cast<ULONG>(TInterfacedObject::AddRef()); }
  ULONG Release() override { return static_cast<ULONG>(TInterfacedObject::Release()); }
  HRESULT Next(ULONG Celt, FORMATETC* Elt, ULONG* PCeltFetched) override;
  HRESULT Skip(ULONG Celt) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumFORMATETC** Enum) override;

 private:
  // The format at a position; 0 past the end.
  CLIPFORMAT FormatAt(Integer Index);
  TGraphic* FGraphic;
  Integer FIndex;
};

struct IRVDropSource {
  virtual ~IRVDropSource() = default;
};

// The source of a drag that starts in a control: it answers the desktop's questions and renders
// the control's selection when the data is asked for. Once its control is gone or the drag that
// made it has ended (ControlGone), it hands out only what StoreData kept.
class TRVDropSource : public TRVScrollerInternalIfcObject,
                      public IRVDropSource,
                      public IDropSource,
                      public IDataObject {
  RV_DECLARE_CLASS(TRVDropSource)
 public:
  explicit TRVDropSource(TRVScroller* AOwner);
  ~TRVDropSource() override;
  ULONG AddRef() override { return static_cast<ULONG>(TInterfacedObject::AddRef()); }
  ULONG Release() override { return static_cast<ULONG>(TInterfacedObject::Release()); }

  // ---- IDropSource
  HRESULT QueryContinueDrag(BOOL FEscapePressed, DWORD KeyState) override;
  HRESULT GiveFeedback(DWORD Effect) override;
  // ---- IDataObject
  HRESULT GetData(FORMATETC* FormatEtcIn, STGMEDIUM* Medium) override;
  HRESULT GetDataHere(FORMATETC* FormatEtcIn, STGMEDIUM* Medium) override;
  HRESULT QueryGetData(FORMATETC* FormatEtc) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC* FormatEtc, FORMATETC* FormatEtcOut) override;
  HRESULT SetData(FORMATETC* FormatEtc, STGMEDIUM* Medium, BOOL FRelease) override;
  HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Enum) override;
  HRESULT DAdvise(FORMATETC* FormatEtc, DWORD advf, IAdviseSink* AdvSink, DWORD* Connection) override;
  HRESULT DUnadvise(DWORD Connection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** EnumAdvise) override;

  // Renders the format now and keeps it, so that it survives changes of the document before the
  // drop completes.
  bool StoreData(CLIPFORMAT Format);
  // The control stops being reachable: only kept data is handed out from now on.
  void ControlGone() { FOwner = nullptr; }

 protected:
  // The selection of the control in a format, into a new block; E_OUTOFMEMORY when the block
  // cannot be had.
  virtual HRESULT RenderFormat(CLIPFORMAT Format, HGLOBAL& Mem);
  // Whether the format is offered now (the four document formats, and the picture's kind).
  bool Offered(CLIPFORMAT Format);
  TGraphic* SelectedImage();

  STGMEDIUM FMedium;
  bool FUseMedium = false;
  // The format FMedium holds: kept data answers only for its own format.
  CLIPFORMAT FStoredFormat = 0;
};
