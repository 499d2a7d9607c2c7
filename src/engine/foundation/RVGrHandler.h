// The engine's registry of picture classes and its one place of picture knowledge: which class
// stands for which kind of picture, which kind a block of bytes, a stream, an extension or a live
// picture is, and how pictures are created, loaded, cloned, saved and converted. Loading never
// raises: failures give nullptr. New pictures returned belong to the caller.
#pragma once

#include <vector>

#include "Graphics.h"
#include "WinPictures.h"

class TStream;

enum TRVGraphicType { rvgtBitmap, rvgtIcon, rvgtMetafile, rvgtJPEG, rvgtPNG, rvgtGIF, rvgtTIFF, rvgtAnyMap, rvgtOther };
constexpr int RVGraphicTypeCount = rvgtOther + 1;

class TRVGraphicHandler : public TObject {
  RV_DECLARE_CLASS(TRVGraphicHandler)
 public:
  // Registers the PNG and JPEG classes through the virtual registrations and fills the other
  // default classes.
  TRVGraphicHandler();
  ~TRVGraphicHandler() override;

  virtual UnicodeString GetGraphicExt(TGraphic* Graphic);
  virtual TRVGraphicType GetGraphicType(TGraphic* Graphic);
  virtual TGraphicClass GetGraphicClassByType(TRVGraphicType GraphicType);
  virtual bool IsTransparent(TGraphic* Graphic);
  virtual bool IsVectorGraphic(TGraphic* Graphic);
  virtual bool IsVectorGraphic2(TGraphicClass GraphicClass);
  virtual bool IsResizeable(TGraphic* Graphic);
  virtual bool IsResizeable2(TGraphicClass GraphicClass);
  virtual bool IsHTMLGraphic(TGraphic* Graphic);
  // "TPNGObject" (any case) is the PNG class; other names are looked up in the platform's class
  // registry; nullptr for unknown names and for classes that are not pictures.
  virtual TGraphicClass GetGraphicClass(const UnicodeString& AClassName);
  virtual TGraphic* LoadFromFile(const UnicodeString& FileName);
  virtual TGraphic* LoadFromStream(TStream* Stream);
  virtual void PrepareGraphic(TGraphic* Graphic);
  virtual void AfterImportGraphic(TGraphic* Graphic);
  virtual void SetPalette(TGraphic* Graphic, const LOGPALETTE* PLogPal);
  virtual void RegisterPngGraphic(TGraphicClass GraphicClass);
  virtual HICON GetIconHandle(TGraphic* Graphic);
  virtual HENHMETAFILE GetMetafileHandle(TGraphic* Graphic);
  virtual void AfterLoadMetafile(TGraphic* Graphic);
  virtual void GetMetafileMMSize(TGraphic* Graphic, TSize& Size);
  virtual bool IsEnhancedMetafile(TGraphic* Graphic);
  virtual void SetMetafileEnhanced(TGraphic* Graphic, bool Enhanced);
  virtual void SetMetafileHandle(TGraphic* Graphic, HENHMETAFILE Handle);
  virtual void SetBitmapHandle(TGraphic* Graphic, HBITMAP Handle, bool ACopy);
  virtual HBITMAP GetBitmapHandle(TGraphic* Graphic);
  virtual Integer GetBitmapScanLineWidth(TGraphic* Graphic);
  virtual TCanvas* GetBitmapCanvas(TGraphic* Graphic);
  virtual bool IsJpegClassAssigned();
  virtual void RegisterJpegGraphic(TGraphicClass GraphicClass);
  virtual bool CanConvertIconToPng();
  virtual TGraphic* IconToPng(TGraphic* Graphic);
  // A PNG of a copy of the bitmap (the bitmap itself is left as it is).
  virtual TGraphic* BitmapToPng(TBitmap* Bitmap);

  void RegisterHTMLGraphicFormat(TGraphicClass GraphicClass);
  TRVGraphicType GetDataGraphicType(const void* Buffer, Integer Size);
  // Kind of the data at the stream's position; the position is left unchanged.
  TRVGraphicType GetStreamGraphicType(TStream* Stream);
  bool GetGraphicTypeByExt(const UnicodeString& Ext, TRVGraphicType& GraphicType);
  bool IsPngClassAssigned() const { return FDefaultGraphicClasses[rvgtPNG] != nullptr; }
  void SetDefaultGraphicClass(TRVGraphicType GraphicType, TGraphicClass GraphicClass);
  TGraphic* CreateGraphicByType(TRVGraphicType GraphicType);
  TGraphic* CreateGraphic(TGraphicClass GraphicClass);
  TGraphic* Clone(TGraphic* Graphic);
  // bmp.Assign(Graphic); when that raises, bmp is sized to the picture, filled white and the
  // picture drawn on it.
  void AssignToBitmap(TGraphic* Graphic, TBitmap* bmp);
  TBitmap* ToBitmap(TGraphic* Graphic);
  void MakeBitmapTransparent(TBitmap* Bitmap);
  void ConvertBitmapTo32Bit(TBitmap* Bitmap);
  void ConvertBitmapTo24Bit(TBitmap* Bitmap);
  TGraphic* GraphicToPng(TGraphic* Graphic);
  // The one bitmap an enhanced metafile consists of, or nullptr.
  TGraphic* ExtractBitmapFromMetafile(TGraphic* Graphic);

  static void SaveToFile(TGraphic* Graphic, const UnicodeString& FileName);
  static void LoadGraphicFromFile(TGraphic* Graphic, const UnicodeString& FileName);
  static void RegisterClass(TGraphicClass GraphicClass);

 protected:
  // The kind of Size bytes at Buffer; Remaining is how many bytes the source holds from there
  // (the wrapped-bitmap length is checked against it).
  TRVGraphicType DataGraphicType(const uint8_t* Buffer, Int64 Size, Int64 Remaining);

 private:
  std::unique_ptr<std::vector<TGraphicClass>> FHTMLGraphicFormats;
  TGraphicClass FDefaultGraphicClasses[RVGraphicTypeCount] = {};
};

// The global handler: made at start-up (or on first use) and freed at shutdown. The start-up
// also registers the picture classes by name, PNG as an HTML picture format, and the handler as
// the RVF helpers' picture streamer.
TRVGraphicHandler* RVGraphicHandler();
void RVCreateGraphicHandler();
void RVFreeGraphicHandler();
