#include "RVRTFPicture.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "Classes.h"
#include "Graphics.h"
#include "ImgList.h"
#include "Metafile.h"
#include "Pictures.h"
#include "RVFMisc.h"
#include "RVGrHandler.h"
#include "RVStyle.h"
#include "SysUtils.h"

namespace {

// RTF readers take picture sizes up to this many twips (or hundredths of a millimetre).
constexpr Integer kMaxRTFPictureSize = 31681;

// Both sides scaled down alike when the larger one is too large for RTF.
void FitRTFSize(Integer& W, Integer& H) {
  const Integer larger = std::max(W, H);
  if (larger <= kMaxRTFPictureSize) return;
  W = MulDiv(W, kMaxRTFPictureSize, larger);
  H = MulDiv(H, kMaxRTFPictureSize, larger);
}

std::string Fmt2(const char* Word, Integer A, Integer B) {
  return std::string(Word) + "\\picw" + std::to_string(A) + "\\pich" + std::to_string(B) + " ";
}

// The picture's saved bytes; empty when it cannot be saved.
std::string SavedBytes(TGraphic* Graphic) {
  TMemoryStream ms;
  try {
    Graphic->SaveToStream(&ms);
  } catch (const Exception&) {
    // A picture that cannot be saved leaves its group without data rather than the document unsaved.
    return {};
  }
  return ms.Bytes();
}

// Picture data as hexadecimal text or as one binary run.
void WriteBytes(TStream& Stream, const std::string& data, TRVRTFOptions Options) {
  if (data.empty()) return;
  if (Options.Contains(rvrtfSavePicturesBinary)) {
    Stream.WriteString("{\\bin" + std::to_string(data.size()) + " " + data + "}");
    return;
  }
  // RTF writes its picture data in lower-case hexadecimal.
  std::string hex = RVRawStrToHex(data);
  for (char& c : hex) c = char(std::tolower(static_cast<unsigned char>(c)));
  Stream.WriteString(hex);
}

// The picture's saved bytes less the first Skip.
void WriteData(TStream& Stream, TGraphic* Graphic, size_t Skip, TRVRTFOptions Options) {
  const std::string bytes = SavedBytes(Graphic);
  if (bytes.size() > Skip) WriteBytes(Stream, bytes.substr(Skip), Options);
}

// "\pngblip": the picture itself when it is a PNG, else a PNG copy; false when none can be made.
bool WritePngBody(TStream& Stream, TGraphic* Graphic, TRVRTFOptions Options) {
  TRVGraphicHandler* h = RVGraphicHandler();
  std::unique_ptr<TGraphic> copy;
  TGraphic* png = Graphic;
  if (h->GetGraphicType(Graphic) != rvgtPNG) {
    copy.reset(h->GraphicToPng(Graphic));
    png = copy.get();
  }
  if (!png || png->GetEmpty()) return false;
  Stream.WriteString(Fmt2("\\pngblip", png->GetWidth(), png->GetHeight()));
  WriteData(Stream, png, 0, Options);
  return true;
}

// "\dibitmap0": the bitmap's file bytes without the 14-byte file header.
void WriteDibBody(TStream& Stream, TGraphic* Graphic, TRVRTFOptions Options) {
  std::unique_ptr<TBitmap> copy;
  auto* bmp = dynamic_cast<TBitmap*>(Graphic);
  if (!bmp) {
    copy.reset(RVGraphicHandler()->ToBitmap(Graphic));
    bmp = copy.get();
  }
  Stream.WriteString("\\dibitmap0\\wbmwidthbytes" + std::to_string(bmp->BytesPerScanLine()) +
                     Fmt2("", bmp->GetWidth(), bmp->GetHeight()));
  WriteData(Stream, bmp, 14, Options);
}

bool CanWritePng(TRVRTFOptions Options) {
  return Options.Contains(rvrtfPNGInsteadOfBitmap) && RVGraphicHandler()->IsPngClassAssigned();
}

// A bitmap without transparency: as PNG when asked, else drawn onto white as a 24-bit DIB.
void WriteOpaqueBitmap(TStream& Stream, TBitmap* Bitmap, TRVRTFOptions Options) {
  if (CanWritePng(Options) && WritePngBody(Stream, Bitmap, Options)) return;
  TBitmap white;
  white.SetPixelFormat(pf24bit);
  white.SetSize(Bitmap->GetWidth(), Bitmap->GetHeight());
  white.Canvas()->Brush()->SetStyle(bsSolid);
  white.Canvas()->Brush()->SetColor(clWhite);
  white.Canvas()->FillRect(TRect(0, 0, white.GetWidth(), white.GetHeight()));
  white.Canvas()->Draw(0, 0, Bitmap);
  WriteDibBody(Stream, &white, Options);
}

// An enhanced metafile as "\emfblip", a Windows one as "\wmetafile8", both with their size in
// hundredths of a millimetre.
void WriteMetafileBody(TStream& Stream, TMetafile* Metafile, TRVRTFOptions Options) {
  Integer w = Metafile->GetMMWidth(), h = Metafile->GetMMHeight();
  FitRTFSize(w, h);
  Stream.WriteString(Fmt2(Metafile->GetEnhanced() ? "\\emfblip" : "\\wmetafile8", w, h));
  if (Metafile->GetEnhanced()) {
    WriteData(Stream, Metafile, 0, Options);
    return;
  }
  // The placeable header is not part of RTF's Windows metafile data, and with it would go the
  // box that the records are drawn in: the records set it themselves first.
  const std::string bytes = SavedBytes(Metafile);
  const std::string records = WinMetafileRecordsWithWindow(bytes);
  WriteBytes(Stream, records.empty() && bytes.size() > 22 ? bytes.substr(22) : records, Options);
}

// Whether a Windows metafile made of the enhanced one draws the same picture.
bool ConvertsToWin(TMetafile* Metafile) {
  HENHMETAFILE h = Metafile->GetHandle();
  return h && EnhMetafileHasWinForm(h);
}

// Draw(canvas) recorded into a new metafile of W x H pixels: enhanced as above, a Windows one as
// "\wmetafile1" with its size in pixels.
template <typename TDraw>
void WriteDrawnMetafile(TStream& Stream, Integer W, Integer H, bool Enhanced, TRVRTFOptions Options, TDraw Draw) {
  TMetafile mf;
  mf.SetWidth(W);
  mf.SetHeight(H);
  {
    TMetafileCanvas canvas(&mf, nullptr);
    Draw(canvas);
  }
  // A drawing that a Windows metafile cannot hold whole stays enhanced.
  mf.SetEnhanced(Enhanced || !ConvertsToWin(&mf));
  if (mf.GetEnhanced()) {
    WriteMetafileBody(Stream, &mf, Options);
    return;
  }
  Stream.WriteString(Fmt2("\\wmetafile1", W, H));
  WriteData(Stream, &mf, 22, Options);
}

}  // namespace

void RVWriteRTFPicture(TStream& Stream, TRVStyle* RVStyle, TGraphic* Graphic, Integer ItemWidth, Integer ItemHeight,
                       TRVRTFOptions Options, Integer BlipTag, bool WriteBlipTag) {
  if (!Graphic) return;
  TRVGraphicHandler* h = RVGraphicHandler();
  // The goal size: the picture's own at 96 pixels per inch, or the item's where it has one (an
  // empty picture keeps its group, of goal 0, so that the item is still there for a reader).
  Integer gw = MulDiv(Graphic->GetWidth(), 1440, 96), gh = MulDiv(Graphic->GetHeight(), 1440, 96);
  if (RVStyle && ItemWidth > 0 && Graphic->GetWidth() > 0) gw = RVStyle->GetAsTwips(ItemWidth);
  if (RVStyle && ItemHeight > 0 && Graphic->GetHeight() > 0) gh = RVStyle->GetAsTwips(ItemHeight);
  FitRTFSize(gw, gh);
  Stream.WriteString("{\\pict\\picwgoal" + std::to_string(gw) + "\\pichgoal" + std::to_string(gh));
  if (WriteBlipTag) Stream.WriteString("\\bliptag" + std::to_string(BlipTag));
  const TRVGraphicType type = h->GetGraphicType(Graphic);
  auto* metafile = dynamic_cast<TMetafile*>(Graphic);
  if (type == rvgtBitmap) {
    if (!(CanWritePng(Options) && WritePngBody(Stream, Graphic, Options))) WriteDibBody(Stream, Graphic, Options);
  } else if (type == rvgtMetafile && metafile) {
    // Only a metafile that converts whole goes as a Windows one; another keeps its own form.
    if (metafile->GetEnhanced() && Options.Contains(rvrtfSaveEMFAsWMF) && ConvertsToWin(metafile)) {
      TMetafile wmf;
      wmf.Assign(metafile);
      wmf.SetEnhanced(false);
      WriteMetafileBody(Stream, &wmf, Options);
    } else {
      WriteMetafileBody(Stream, metafile, Options);
    }
  } else if (type == rvgtJPEG && Options.Contains(rvrtfSaveJpegAsJpeg)) {
    Stream.WriteString(Fmt2("\\jpegblip", Graphic->GetWidth(), Graphic->GetHeight()));
    WriteData(Stream, Graphic, 0, Options);
  } else if (type == rvgtPNG && Options.Contains(rvrtfSavePngAsPng)) {
    WritePngBody(Stream, Graphic, Options);
  } else if (!Options.Contains(rvrtfSaveBitmapDefault) && type != rvgtBitmap) {
    WriteDrawnMetafile(Stream, Graphic->GetWidth(), Graphic->GetHeight(), Options.Contains(rvrtfSaveEMFDefault),
                       Options, [Graphic](TCanvas& c) { c.Draw(0, 0, Graphic); });
  } else if (!(CanWritePng(Options) && WritePngBody(Stream, Graphic, Options))) {
    std::unique_ptr<TBitmap> bmp(h->ToBitmap(Graphic));
    WriteOpaqueBitmap(Stream, bmp.get(), Options);
  }
  Stream.WriteString("}");
}

void RVWriteRTFImageListImage(TStream& Stream, TCustomImageList* ImageList, Integer ImageIndex, Integer BlipTag,
                              bool WriteBlipTag, TRVRTFOptions Options) {
  if (!ImageList || ImageIndex < 0 || ImageIndex >= ImageList->Count()) return;
  Stream.WriteString("{\\pict");
  if (WriteBlipTag) Stream.WriteString("\\bliptag" + std::to_string(BlipTag));
  if (Options.Contains(rvrtfSaveBitmapDefault)) {
    bool done = false;
    if (Options.Contains(rvrtfPNGInsteadOfBitmap)) {
      // As an icon the image keeps its transparency in the PNG.
      TIcon icon;
      ImageList->GetIcon(ImageIndex, &icon);
      done = !icon.GetEmpty() && WritePngBody(Stream, &icon, Options);
    }
    if (!done) {
      TBitmap bmp;
      ImageList->GetBitmap(ImageIndex, &bmp);
      Stream.WriteString("\\picwgoal" + std::to_string(ImageList->GetWidth() * 15) + "\\pichgoal" +
                         std::to_string(ImageList->GetHeight() * 15));
      WriteOpaqueBitmap(Stream, &bmp, Options);
    }
  } else {
    WriteDrawnMetafile(Stream, ImageList->GetWidth(), ImageList->GetHeight(), Options.Contains(rvrtfSaveEMFDefault),
                       Options, [&](TCanvas& c) { ImageList->Draw(&c, 0, 0, ImageIndex, true); });
  }
  Stream.WriteString("}");
}
