// The metafile picture: an enhanced metafile (EMF) or a placeable Windows metafile (WMF), kept as
// the bytes it was loaded from and checked record by record before anything reads them.
#pragma once

#include <string>

#include "Graphics.h"
#include "WinPictures.h"

class TMetafile : public TGraphic {
  RV_DECLARE_CLASS(TMetafile)
 public:
  TMetafile();
  ~TMetafile() override;
  bool GetEmpty() const override { return FEmf.empty() && FWmf.empty(); }
  // Pixels at the screen's 96 dpi, from the size in hundredths of a millimetre.
  Integer GetWidth() const override;
  Integer GetHeight() const override;
  void SetWidth(Integer v) override;
  void SetHeight(Integer v) override;
  Integer GetMMWidth() const { return FMMWidth; }
  Integer GetMMHeight() const { return FMMHeight; }
  void SetMMWidth(Integer v);
  void SetMMHeight(Integer v);
  // Metafile units per inch of a placeable Windows metafile (0 for enhanced ones).
  Word GetInch() const { return FInch; }
  void SetInch(Word v);
  // Whether the picture is saved as an enhanced metafile (else as a placeable Windows one).
  bool GetEnhanced() const { return FEnhanced; }
  void SetEnhanced(bool v);
  // Metafiles are drawn over what is behind them.
  bool GetTransparent() const override { return true; }
  // Reads an EMF or a placeable WMF; anything else raises EInvalidGraphic.
  void LoadFromStream(TStream* stream) override;
  void SaveToStream(TStream* stream) override;
  void Assign(const TGraphic* source) override;
  void Draw(TCanvas* canvas, const TRect& r) override;
  // The picture as an enhanced metafile: a handle the picture owns (nullptr when empty).
  HENHMETAFILE GetHandle();
  // Takes the metafile over (the picture deletes it).
  void SetHandle(HENHMETAFILE h);
  void Clear();

 private:
  void SetFromEmf(std::string emf);
  std::string FEmf;  // the picture as an EMF, when it came as one
  std::string FWmf;  // the WMF records (without the placeable header), when it came as one
  bool FEnhanced = true;
  Integer FMMWidth = 0, FMMHeight = 0;
  Word FInch = 0;
  RECT FBounds{0, 0, 0, 0};  // a placeable WMF's bounding box, in its units
  HENHMETAFILE FHandle = nullptr;
};

// A canvas that records what is drawn on it into a metafile: the metafile gets the recording
// when the canvas is freed. The picture's size (MMWidth, MMHeight; else Width, Height; else the
// reference device's size) is the frame; referenceDevice nullptr means the screen.
class TMetafileCanvas : public TCanvas {
 public:
  TMetafileCanvas(TMetafile* metafile, HDC referenceDevice);
  // With a comment in the header: who made the picture and what it is.
  TMetafileCanvas(TMetafile* metafile, HDC referenceDevice, const UnicodeString& createdBy,
                  const UnicodeString& description);
  ~TMetafileCanvas() override;

 private:
  TMetafile* FMetafile;
};

// The metafile's parts that callers check without loading it.
// True when data holds a well-formed EMF: a header the size it claims, records of at least 8
// bytes (a multiple of 4) that end within the data. size gets the bytes up to and with EOF.
bool CheckEnhMetafile(const std::string& data, size_t& size);
// True when data (after any placeable header) holds well-formed WMF records.
bool CheckWinMetafile(const std::string& data, size_t& size);
// An enhanced metafile of WMF records (no placeable header) for a picture of mmW x mmH
// hundredths of a millimetre; window is the placeable header's bounding box, the picture's
// window until its records set one (nullptr: the picture's size in pixels). nullptr for records
// that are not well formed.
HENHMETAFILE WinMetafileToEnhanced(const std::string& records, int mmW, int mmH, const RECT* window);
// True when every record of the enhanced metafile that the player draws has a Windows-metafile
// form, so that the metafile converted to WMF draws the same picture.
bool EnhMetafileHasWinForm(HENHMETAFILE h);
// The records of a placeable Windows metafile (its bytes as saved) without the placeable header,
// with the picture's mapping set at their start (anisotropic, the header's box as the window):
// where no placeable header comes with the records, they still draw the picture in its box.
// Empty when data is not a placeable Windows metafile.
std::string WinMetafileRecordsWithWindow(const std::string& data);
