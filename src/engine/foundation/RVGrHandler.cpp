/*
 * Works out what kind of picture an object, a block of bytes or a file extension stands for,
 * creates picture objects, and converts them to bitmaps and PNG. FDefaultGraphicClasses links
 * these steps: loading from a stream turns the leading bytes into a type, looks up the class for
 * it, creates an object and lets that read the stream. Pictures returned by the creating, loading,
 * cloning and converting methods are new objects that the caller must free. LoadFromFile and
 * LoadFromStream answer a failure with null instead of raising. A single global handler is made on
 * first use by RVGraphicHandler, together with the streamer for the RVF helpers.
 */
#include "RVGrHandler.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Classes.h"
#include "Metafile.h"
#include "Picture.h"
#include "Pictures.h"
#include "RVClasses.h"
#include "RVFMisc.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVGraphicHandler, TObject)

namespace {

// Puts the low byte first whatever the machine's byte order: the bytes 'B' (0x42) and 'M' (0x4D)
// give 0x4D42, the value DataGraphicType compares with.
uint16_t W(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The top byte is widened before the shift, as a value of 0x80 or more would not fit a signed int
// once moved up by 24 bits.
uint32_t D(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Accepts null on either side, so a type without a class in the table simply does not match.
bool OfClass(TGraphic* g, TGraphicClass cls) { return g && cls && g->InheritsFrom(cls); }

// The 8 bytes that some stored bitmaps carry in front of their file: 1, 256 and the length of
// what follows.
bool IsBitmapWrapper(const uint8_t* p, Int64 following) {
  return W(p) == 1 && W(p + 2) == 256 && Int64(D(p + 4)) == following;
}

}  // namespace

TRVGraphicHandler::TRVGraphicHandler() {
  RegisterPngGraphic(TPngImage::StaticClass());
  RegisterJpegGraphic(TJPEGImage::StaticClass());
  FDefaultGraphicClasses[rvgtBitmap] = TBitmap::StaticClass();
  FDefaultGraphicClasses[rvgtIcon] = TIcon::StaticClass();
  FDefaultGraphicClasses[rvgtMetafile] = TMetafile::StaticClass();
  FDefaultGraphicClasses[rvgtTIFF] = TWICImage::StaticClass();
}

TRVGraphicHandler::~TRVGraphicHandler() = default;

UnicodeString TRVGraphicHandler::GetGraphicExt(TGraphic* Graphic) {
  if (!Graphic) return UnicodeString();
  // One TWICImage class covers several formats, so the format of the object is asked first; other
  // formats fall back to the extension of the class.
  if (auto* w = dynamic_cast<TWICImage*>(Graphic)) {
    switch (w->GetImageFormat()) {
      case wifBmp: return u"bmp";
      case wifPng: return u"png";
      case wifJpeg: return u"jpg";
      case wifGif: return u"gif";
      case wifTiff: return u"tif";
      default: break;
    }
  }
  return GraphicExtension(Graphic->ClassType());
}

TRVGraphicType TRVGraphicHandler::GetGraphicType(TGraphic* Graphic) {
  if (!Graphic) return rvgtOther;
  // Cleared for a TWICImage whose format is not one of the three below, which then goes straight
  // to the table search.
  bool byClass = true;
  if (auto* w = dynamic_cast<TWICImage*>(Graphic)) {
    switch (w->GetImageFormat()) {
      case wifBmp: return rvgtBitmap;
      case wifPng: return rvgtPNG;
      case wifJpeg: return rvgtJPEG;
      default: byClass = false;
    }
  }
  if (byClass) {
    if (OfClass(Graphic, TBitmap::StaticClass())) return rvgtBitmap;
    if (OfClass(Graphic, TIcon::StaticClass())) return rvgtIcon;
    if (OfClass(Graphic, TMetafile::StaticClass())) return rvgtMetafile;
    if (OfClass(Graphic, TJPEGImage::StaticClass())) return rvgtJPEG;
    if (OfClass(Graphic, TPngImage::StaticClass()) || OfClass(Graphic, FDefaultGraphicClasses[rvgtPNG])) return rvgtPNG;
  }
  // The first type whose class the picture derives from wins, so the order of the type values
  // matters when two entries fit.
  for (int t = rvgtBitmap; t <= rvgtAnyMap; ++t)
    if (OfClass(Graphic, FDefaultGraphicClasses[t])) return TRVGraphicType(t);
  return rvgtOther;
}

TGraphicClass TRVGraphicHandler::GetGraphicClassByType(TRVGraphicType GraphicType) {
  // The range test protects the array index. A null result is acceptable to CreateGraphic, which
  // then returns null as well.
  return GraphicType >= 0 && GraphicType < RVGraphicTypeCount ? FDefaultGraphicClasses[GraphicType] : nullptr;
}

// Answers true unless the picture is known to cover its whole area: callers get true for null,
// icons and metafiles, while bitmaps and TPngImage pictures report their own setting.
bool TRVGraphicHandler::IsTransparent(TGraphic* Graphic) {
  if (!Graphic) return true;
  if (OfClass(Graphic, TBitmap::StaticClass()) || OfClass(Graphic, TPngImage::StaticClass())) return Graphic->GetTransparent();
  if (OfClass(Graphic, TJPEGImage::StaticClass())) return false;
  if (auto* w = dynamic_cast<TWICImage*>(Graphic))
    if (w->GetImageFormat() == wifJpeg || w->GetImageFormat() == wifTiff) return false;
  return true;
}

bool TRVGraphicHandler::IsVectorGraphic(TGraphic* Graphic) { return GetGraphicType(Graphic) == rvgtMetafile; }

bool TRVGraphicHandler::IsVectorGraphic2(TGraphicClass GraphicClass) {
  return GraphicClass && GraphicClass->InheritsFrom(TMetafile::StaticClass());
}

bool TRVGraphicHandler::IsResizeable(TGraphic* Graphic) { return Graphic && IsResizeable2(Graphic->ClassType()); }

// A null class counts as resizeable here, although IsResizeable answers false for a null picture.
bool TRVGraphicHandler::IsResizeable2(TGraphicClass GraphicClass) {
  return !(GraphicClass && GraphicClass->InheritsFrom(TIcon::StaticClass()));
}

bool TRVGraphicHandler::IsHTMLGraphic(TGraphic* Graphic) {
  if (!Graphic) return false;
  const TRVGraphicType t = GetGraphicType(Graphic);
  if (t == rvgtJPEG || t == rvgtPNG) return true;
  // Registered formats are compared by exact class, so a class derived from a registered one does
  // not match. The list does not exist until the first registration.
  return FHTMLGraphicFormats &&
         std::find(FHTMLGraphicFormats->begin(), FHTMLGraphicFormats->end(), Graphic->ClassType()) !=
             FHTMLGraphicFormats->end();
}

TGraphicClass TRVGraphicHandler::GetGraphicClass(const UnicodeString& AClassName) {
  // Stored data may use this other class name for PNG pictures, so it is mapped before the
  // registry is asked.
  if (SameText(AClassName, u"TPNGObject")) return TPngImage::StaticClass();
  TClass cls = GetClass(AClassName);
  // A stored class name may name anything; only pictures are made from it.
  return cls && cls->InheritsFrom(TGraphic::StaticClass()) ? cls : nullptr;
}

// Tries TPicture first and then the leading bytes of the file, so a file that TPicture rejects can
// still load if its content is recognised.
TGraphic* TRVGraphicHandler::LoadFromFile(const UnicodeString& FileName) {
  std::unique_ptr<TGraphic> result;
  try {
    TPicture pic;
    pic.LoadFromFile(FileName);
    if (pic.Graphic()) {
      // A copy is made because pic keeps its own picture and is destroyed at the end of the block.
      result.reset(CreateGraphic(pic.Graphic()->ClassType()));
      if (result) {
        result->Assign(pic.Graphic());
        if (OfClass(result.get(), TMetafile::StaticClass())) AfterLoadMetafile(result.get());
      }
    }
  } catch (const std::exception&) {
    result.reset();
  }
  // A picture with both sizes zero counts as a failed load and gets the second attempt too.
  if (result && result->GetWidth() == 0 && result->GetHeight() == 0) result.reset();
  if (!result) {
    try {
      TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
      result.reset(LoadFromStream(&s));
    } catch (const std::exception&) {
      result.reset();
    }
  }
  return result.release();
}

TGraphic* TRVGraphicHandler::LoadFromStream(TStream* Stream) {
  if (!Stream) return nullptr;
  try {
    const TRVGraphicType t = GetStreamGraphicType(Stream);
    // Detection leaves the position where it was, so reading below starts at the first byte of the
    // picture. After a later failure the stream stays wherever reading stopped.
    if (t == rvgtOther) return nullptr;
    std::unique_ptr<TGraphic> g(CreateGraphicByType(t));
    if (!g) return nullptr;
    const Int64 start = Stream->Position();
    // Steps over the 8 wrapper bytes when they are present. With 1000 bytes left, the stored
    // length must be 992; otherwise the position returns to start and those bytes are read as part
    // of the bitmap.
    if (t == rvgtBitmap && Stream->Size() - start >= 8) {
      uint8_t wrap[8];
      const Integer got = Stream->Read(wrap, 8);
      if (got != 8 || !IsBitmapWrapper(wrap, Stream->Size() - start - 8)) Stream->SetPosition(start);
    }
    g->LoadFromStream(Stream);
    return g.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

void TRVGraphicHandler::PrepareGraphic(TGraphic* Graphic) {
  // An icon's size is known once its handle exists; ours are made when the icon is read.
  if (auto* i = dynamic_cast<TIcon*>(Graphic)) (void)i->GetHandle();
}

void TRVGraphicHandler::AfterImportGraphic(TGraphic*) {}

void TRVGraphicHandler::SetPalette(TGraphic* Graphic, const LOGPALETTE* PLogPal) {
  if (!PLogPal || !Graphic) return;
  // Done before the palette is set, as a palette goes with 8-bit colour.
  if (auto* j = dynamic_cast<TJPEGImage*>(Graphic)) j->SetPixelFormat(jf8Bit);
  HPALETTE pal = CreatePalette(PLogPal);
  if (!pal) return;
  Graphic->SetPalette(pal);
  // If the picture did not keep this very handle, nothing else owns it, so it is deleted here.
  if (Graphic->GetPalette() != pal) DeleteObject(pal);
}

void TRVGraphicHandler::RegisterPngGraphic(TGraphicClass GraphicClass) { FDefaultGraphicClasses[rvgtPNG] = GraphicClass; }

HICON TRVGraphicHandler::GetIconHandle(TGraphic* Graphic) {
  auto* i = dynamic_cast<TIcon*>(Graphic);
  return i ? i->GetHandle() : nullptr;
}

HENHMETAFILE TRVGraphicHandler::GetMetafileHandle(TGraphic* Graphic) {
  auto* m = dynamic_cast<TMetafile*>(Graphic);
  return m ? m->GetHandle() : nullptr;
}

void TRVGraphicHandler::AfterLoadMetafile(TGraphic* Graphic) {
  auto* m = dynamic_cast<TMetafile*>(Graphic);
  // Only an old-style metafile that carries no units per inch gets 1440; an existing value is
  // kept, so a second call changes nothing.
  if (m && !m->GetEnhanced() && m->GetInch() == 0) m->SetInch(1440);
}

void TRVGraphicHandler::GetMetafileMMSize(TGraphic* Graphic, TSize& Size) {
  auto* m = dynamic_cast<TMetafile*>(Graphic);
  Size.cx = m ? m->GetMMWidth() : 0;
  Size.cy = m ? m->GetMMHeight() : 0;
}

bool TRVGraphicHandler::IsEnhancedMetafile(TGraphic* Graphic) {
  auto* m = dynamic_cast<TMetafile*>(Graphic);
  return m && m->GetEnhanced();
}

void TRVGraphicHandler::SetMetafileEnhanced(TGraphic* Graphic, bool Enhanced) {
  if (auto* m = dynamic_cast<TMetafile*>(Graphic)) m->SetEnhanced(Enhanced);
}

void TRVGraphicHandler::SetMetafileHandle(TGraphic* Graphic, HENHMETAFILE Handle) {
  if (auto* m = dynamic_cast<TMetafile*>(Graphic)) m->SetHandle(Handle);
}

// Without ACopy the bitmap is given Handle itself, so the caller must not free it afterwards. With
// ACopy a failure at any step leaves the old bitmap in place.
void TRVGraphicHandler::SetBitmapHandle(TGraphic* Graphic, HBITMAP Handle, bool ACopy) {
  auto* b = dynamic_cast<TBitmap*>(Graphic);
  if (!b) return;
  if (!ACopy) {
    b->SetHandle(Handle);
    return;
  }
  // A copy of the pixels, as the bitmap clipboard format carries them; the caller keeps Handle.
  BITMAPINFO info{};
  // With a zero bit count and no buffer, GetDIBits only fills in the header, which supplies the
  // width and height needed below.
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  if (!GetDIBits(nullptr, Handle, 0, 0, nullptr, &info, DIB_RGB_COLORS)) return;
  info.bmiHeader.biBitCount = 32;
  // Recomputed because the depth has just been changed to 32 bits: 10 by 4 pixels need 10 * 4 * 4
  // = 160 bytes.
  info.bmiHeader.biSizeImage = DibImageSize(&info.bmiHeader);
  std::string bits(info.bmiHeader.biSizeImage, '\0');
  const UINT rows = UINT(info.bmiHeader.biHeight);
  // Fewer rows than asked for means an incomplete copy, which is dropped.
  if (GetDIBits(nullptr, Handle, 0, rows, bits.data(), &info, DIB_RGB_COLORS) != int(rows)) return;
  if (HBITMAP copy = CreateDIBitmapEx(nullptr, &info, sizeof(BITMAPINFOHEADER), bits.data(), DWORD(bits.size()),
                                      DIB_RGB_COLORS))
    b->SetHandle(copy);
}

HBITMAP TRVGraphicHandler::GetBitmapHandle(TGraphic* Graphic) {
  auto* b = dynamic_cast<TBitmap*>(Graphic);
  return b ? b->GetHandle() : nullptr;
}

Integer TRVGraphicHandler::GetBitmapScanLineWidth(TGraphic* Graphic) {
  auto* b = dynamic_cast<TBitmap*>(Graphic);
  if (!b) return 0;
  if (b->GetHeight() < 2) return b->GetWidth();
  return b->BytesPerScanLine();
}

TCanvas* TRVGraphicHandler::GetBitmapCanvas(TGraphic* Graphic) {
  auto* b = dynamic_cast<TBitmap*>(Graphic);
  return b ? b->Canvas() : nullptr;
}

bool TRVGraphicHandler::IsJpegClassAssigned() { return FDefaultGraphicClasses[rvgtJPEG] != nullptr; }

void TRVGraphicHandler::RegisterJpegGraphic(TGraphicClass GraphicClass) { FDefaultGraphicClasses[rvgtJPEG] = GraphicClass; }

bool TRVGraphicHandler::CanConvertIconToPng() { return true; }

namespace {

// The PNG of a 32-bit bitmap, its alpha bytes as the alpha channel when any is non-zero (and,
// failing that, the complement of the mask's first byte when a mask is given).
TGraphic* PngOf32BitBitmap(TRVGraphicHandler& h, TBitmap& bmp, bool hadAlpha, TBitmap* mask) {
  std::unique_ptr<TGraphic> g(h.CreateGraphicByType(rvgtPNG));
  // The registered PNG class may be a different one. Then null is returned, and GraphicToPng goes
  // on to its general conversion.
  auto* png = dynamic_cast<TPngImage*>(g.get());
  if (!png) return nullptr;
  png->Assign(&bmp);
  const int w = bmp.GetWidth(), ht = bmp.GetHeight();
  // The search stops at the first non-zero alpha byte. If all of them are zero they are taken as
  // unused, since applying them would make the whole picture invisible.
  bool anyAlpha = false;
  for (int y = 0; hadAlpha && y < ht && !anyAlpha; ++y) {
    const auto* row = static_cast<const Byte*>(bmp.ScanLine(y));
    for (int x = 0; x < w && !anyAlpha; ++x) anyAlpha = row[x * 4 + 3] != 0;
  }
  if (anyAlpha) {
    const bool premultiplied = bmp.GetAlphaFormat() == afPremultiplied;
    png->CreateAlpha();
    for (int y = 0; y < ht; ++y) {
      const auto* row = static_cast<const Byte*>(bmp.ScanLine(y));
      Byte* alpha = png->AlphaScanline(y);
      // Colour that was multiplied by alpha is divided back, as PNG stores it unmultiplied. A
      // value of 64 with alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero
      // and 255 changes nothing, so both are skipped; the limit of 255 catches a colour larger
      // than its alpha.
      Byte* colour = png->Scanline(y);
      for (int x = 0; x < w; ++x) {
        const Byte a = row[x * 4 + 3];
        alpha[x] = a;
        // Our 32-bit bitmaps of pictures with alpha hold premultiplied colour.
        if (premultiplied && a != 0 && a != 255)
          for (int k = 0; k < 3; ++k) colour[x * 3 + k] = Byte(std::min(255, (row[x * 4 + k] * 255 + a / 2) / a));
      }
    }
  } else if (mask && mask->GetWidth() == w && mask->GetHeight() == ht) {
    // Brings a mask of any depth to three bytes per pixel, which the index x * 3 below relies on.
    mask->SetPixelFormat(pf24bit);
    png->CreateAlpha();
    for (int y = 0; y < ht; ++y) {
      const auto* m = static_cast<const Byte*>(mask->ScanLine(y));
      Byte* alpha = png->AlphaScanline(y);
      // A white mask pixel (255) becomes alpha 0, fully transparent, and a black one (0) becomes
      // 255, opaque.
      for (int x = 0; x < w; ++x) alpha[x] = Byte(~m[x * 3]);
    }
  }
  return g.release();
}

}  // namespace

TGraphic* TRVGraphicHandler::IconToPng(TGraphic* Graphic) {
  HICON icon = GetIconHandle(Graphic);
  if (!icon) return nullptr;
  try {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return nullptr;
    TBitmap colour, mask;
    // GetIconInfo creates both bitmaps and leaves them to the caller, so the two local objects
    // take them over.
    colour.SetHandle(info.hbmColor);
    mask.SetHandle(info.hbmMask);
    colour.SetPixelFormat(pf32bit);
    colour.SetTransparent(false);
    // Alpha is reported as present so that the bytes themselves are examined; an icon without any
    // falls back to its mask.
    return PngOf32BitBitmap(*this, colour, true, &mask);
  } catch (const std::exception&) {
    return nullptr;
  }
}

TGraphic* TRVGraphicHandler::BitmapToPng(TBitmap* Bitmap) {
  if (!Bitmap) return nullptr;
  try {
    // Exporting works on a copy: the document's bitmap keeps its format and transparency.
    TBitmap copy;
    copy.Assign(Bitmap);
    // Must be read before the conversion, after which each bitmap is 32-bit and the fourth byte no
    // longer tells whether alpha was there.
    const bool hadAlpha = copy.GetPixelFormat() == pf32bit;
    copy.SetPixelFormat(pf32bit);
    copy.SetTransparent(false);
    return PngOf32BitBitmap(*this, copy, hadAlpha, nullptr);
  } catch (const std::exception&) {
    return nullptr;
  }
}

void TRVGraphicHandler::RegisterHTMLGraphicFormat(TGraphicClass GraphicClass) {
  if (!FHTMLGraphicFormats) FHTMLGraphicFormats = std::make_unique<std::vector<TGraphicClass>>();
  // A class is listed once however often it is registered.
  if (std::find(FHTMLGraphicFormats->begin(), FHTMLGraphicFormats->end(), GraphicClass) == FHTMLGraphicFormats->end())
    FHTMLGraphicFormats->push_back(GraphicClass);
}

// Size is the number of bytes readable at p, while Remaining is the length up to the end of the
// data; the latter is used only to check the wrapper length. Tests run from specific marks to
// weaker ones.
TRVGraphicType TRVGraphicHandler::DataGraphicType(const uint8_t* p, Int64 Size, Int64 Remaining) {
  TRVGraphicType found = rvgtOther;
  bool decided = false;
  if (Size >= 4) {
    if (p[0] == 'G' && p[1] == 'I' && p[2] == 'F') {
      found = rvgtGIF;
      decided = true;
    } else if (p[0] == 'P' && p[1] >= '1' && p[1] <= '6') {
      found = rvgtAnyMap;
      decided = true;
    }
  }
  // The tests below read up to byte 43, so shorter data can be recognised only by the two short
  // marks above. A 40-byte piece of a PNG gives rvgtOther.
  if (Size < 44 || decided) return found;
  // Tested before the switch, because the wrapper's own first bytes match none of the later tests
  // and would end as rvgtOther.
  if (IsBitmapWrapper(p, Remaining - 8) && p[8] == 'B' && p[9] == 'M') return rvgtBitmap;
  switch (W(p)) {
    case 0x4949: return W(p + 2) == 0x002A ? rvgtTIFF : rvgtOther;
    case 0x4D42: return rvgtBitmap;  // "BM"
    case 0x4D4D: return W(p + 2) == 0x2A00 ? rvgtTIFF : rvgtOther;
    case 0xD8FF: return rvgtJPEG;
    default: break;
  }
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(p, sig, 8) == 0) return rvgtPNG;
  if (D(p) == 0x9AC6CDD7 || (D(p) == 1 && D(p + 40) == 0x464D4520)) return rvgtMetafile;
  // Kept last, since it looks at a single word that other data could easily contain.
  if (W(p + 2) == 1) return rvgtIcon;
  return rvgtOther;
}

TRVGraphicType TRVGraphicHandler::GetDataGraphicType(const void* Buffer, Integer Size) {
  if (!Buffer || Size <= 0) return rvgtOther;
  return DataGraphicType(static_cast<const uint8_t*>(Buffer), Size, Size);
}

TRVGraphicType TRVGraphicHandler::GetStreamGraphicType(TStream* Stream) {
  if (!Stream) return rvgtOther;
  const Int64 pos = Stream->Position();
  const Int64 rest = Stream->Size() - pos;
  if (rest <= 3) return rvgtOther;
  // A memory stream is examined in place, without moving its position or copying.
  if (auto* m = dynamic_cast<TCustomMemoryStream*>(Stream))
    return DataGraphicType(static_cast<const uint8_t*>(m->Memory()) + pos, rest, rest);
  uint8_t buf[44];
  const Integer got = Stream->Read(buf, Integer(std::min<Int64>(rest, 44)));
  // Goes back by the number of bytes actually read, so the caller finds the stream where it was
  // even after a short read.
  Stream->Seek(-Int64(got), soCurrent);
  // The wrapped-bitmap length is checked against what the stream truly holds.
  return DataGraphicType(buf, got, rest);
}

// Takes the extension with or without its dot and in any case: ".JPEG" becomes "jpeg" and gives
// rvgtJPEG. An unknown extension sets rvgtOther and returns false, but an empty one leaves
// GraphicType untouched.
bool TRVGraphicHandler::GetGraphicTypeByExt(const UnicodeString& Ext, TRVGraphicType& GraphicType) {
  if (Ext.empty()) return false;
  UnicodeString e = Ext[0] == u'.' ? Ext.substr(1) : Ext;
  e = LowerCase(e);
  struct {
    const char16_t* Ext;
    TRVGraphicType Type;
  } static const table[] = {{u"bmp", rvgtBitmap}, {u"ico", rvgtIcon}, {u"wmf", rvgtMetafile}, {u"emf", rvgtMetafile},
                            {u"jpg", rvgtJPEG},   {u"jpeg", rvgtJPEG}, {u"png", rvgtPNG},     {u"gif", rvgtGIF},
                            {u"tif", rvgtTIFF},   {u"tiff", rvgtTIFF}};
  for (const auto& r : table)
    if (e == r.Ext) {
      GraphicType = r.Type;
      return true;
    }
  GraphicType = rvgtOther;
  return false;
}

void TRVGraphicHandler::SetDefaultGraphicClass(TRVGraphicType GraphicType, TGraphicClass GraphicClass) {
  if (GraphicType >= 0 && GraphicType < RVGraphicTypeCount) FDefaultGraphicClasses[GraphicType] = GraphicClass;
}

TGraphic* TRVGraphicHandler::CreateGraphicByType(TRVGraphicType GraphicType) {
  return CreateGraphic(GetGraphicClassByType(GraphicType));
}

TGraphic* TRVGraphicHandler::CreateGraphic(TGraphicClass GraphicClass) {
  if (!GraphicClass || !GraphicClass->InheritsFrom(TGraphic::StaticClass())) return nullptr;
  TObject* made = GraphicClass->Create();
  auto* g = dynamic_cast<TGraphic*>(made);
  // An object that turns out not to be a picture is freed here, as the caller would get only null.
  if (!g) delete made;
  return g;
}

TGraphic* TRVGraphicHandler::Clone(TGraphic* Graphic) {
  if (!Graphic) return nullptr;
  // The guard frees the new picture if Assign raises; the exception itself reaches the caller.
  std::unique_ptr<TGraphic> g(CreateGraphic(Graphic->ClassType()));
  if (g) g->Assign(Graphic);
  return g.release();
}

void TRVGraphicHandler::AssignToBitmap(TGraphic* Graphic, TBitmap* bmp) {
  if (!Graphic || !bmp) return;
  try {
    bmp->Assign(Graphic);
  } catch (const Exception&) {
    // For a picture that cannot be assigned to a bitmap, it is drawn instead. The white fill comes
    // first, so parts the picture leaves unpainted have a defined colour.
    bmp->SetSize(Graphic->GetWidth(), Graphic->GetHeight());
    bmp->Canvas()->Brush()->SetColor(TColor(0xFFFFFF));
    bmp->Canvas()->Brush()->SetStyle(bsSolid);
    bmp->Canvas()->FillRect(TRect(0, 0, bmp->GetWidth(), bmp->GetHeight()));
    bmp->Canvas()->Draw(0, 0, Graphic);
  }
}

// A null Graphic gives an empty bitmap rather than null.
TBitmap* TRVGraphicHandler::ToBitmap(TGraphic* Graphic) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf32bit);
  AssignToBitmap(Graphic, bmp.get());
  return bmp.release();
}

void TRVGraphicHandler::MakeBitmapTransparent(TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->GetEmpty()) return;
  // The alpha byte at x * 4 + 3 exists only in 32-bit rows, so the format is set first. Colour
  // bytes keep their values.
  Bitmap->SetPixelFormat(pf32bit);
  for (int y = 0; y < Bitmap->GetHeight(); ++y) {
    auto* row = static_cast<Byte*>(Bitmap->ScanLine(y));
    for (int x = 0; x < Bitmap->GetWidth(); ++x) row[x * 4 + 3] = 0;
  }
}

void TRVGraphicHandler::ConvertBitmapTo32Bit(TBitmap* Bitmap) {
  if (Bitmap) Bitmap->SetPixelFormat(pf32bit);
}

void TRVGraphicHandler::ConvertBitmapTo24Bit(TBitmap* Bitmap) {
  if (Bitmap) Bitmap->SetPixelFormat(pf24bit);
}

// Bitmaps and icons go first through the converters that carry alpha over. If those give nothing,
// or for other pictures, the PNG object is asked to assign the picture directly, and last of all a
// bitmap made from it.
TGraphic* TRVGraphicHandler::GraphicToPng(TGraphic* Graphic) {
  if (!Graphic) return nullptr;
  TGraphic* r = nullptr;
  if (auto* b = dynamic_cast<TBitmap*>(Graphic))
    r = BitmapToPng(b);
  else if (GetGraphicType(Graphic) == rvgtIcon)
    r = IconToPng(Graphic);
  if (r) return r;
  std::unique_ptr<TGraphic> png(CreateGraphicByType(rvgtPNG));
  if (!png) return nullptr;
  try {
    png->Assign(Graphic);
  } catch (const Exception&) {
    std::unique_ptr<TBitmap> bmp(ToBitmap(Graphic));
    try {
      png->Assign(bmp.get());
    } catch (const Exception&) {
      return nullptr;
    }
  }
  return png.release();
}

namespace {

struct TExtractState {
  TRVGraphicHandler* Handler;
  std::unique_ptr<TGraphic> Result;
  bool Failed = false;
};

// Called for each record of the metafile: returning 1 goes on, and 0 ends the enumeration. It
// succeeds only for a metafile that holds one bitmap and otherwise just the record types passed
// over below; anything else sets Failed.
int ExtractProc(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, void* data) {
  auto* st = static_cast<TExtractState*>(data);
  switch (rec->iType) {
    case 1: case 9: case 10: case 11: case 14: case 17: case 18: case 21: case 24: case 25: case 27: case 33:
    case 34: case 37: case 39: case 48: case 70: case 75: case 76: case 82: case 98: return 1;
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS: {
      // A second bitmap makes the metafile more than a wrapper around one picture, so the
      // extraction fails.
      if (st->Result) break;
      // Offsets of the header and bits, their sizes and the colour usage in either record.
      const auto* p = reinterpret_cast<const uint8_t*>(rec);
      const uint32_t n = rec->nSize;
      // Makes sure the five fields read below, which end at byte 68, lie inside the record.
      if (n < 76) break;
      const uint32_t offBmi = D(p + 48), cbBmi = D(p + 52), offBits = D(p + 56), cbBits = D(p + 60),
                     usage = D(p + 64);
      // Each offset is checked before it is subtracted, so the unsigned difference cannot wrap. In
      // a record of 1000 bytes, bits at offset 120 may be up to 880 bytes long.
      if (!cbBmi || offBmi > n || cbBmi > n - offBmi || offBits > n || cbBits > n - offBits) break;
      HBITMAP h = CreateDIBitmapEx(nullptr, reinterpret_cast<const BITMAPINFO*>(p + offBmi), cbBmi, p + offBits,
                                   cbBits, usage);
      if (!h) break;
      std::unique_ptr<TGraphic> g(st->Handler->CreateGraphicByType(rvgtBitmap));
      if (!g) {
        // No bitmap object has taken the handle yet, so it is freed here.
        DeleteObject(h);
        break;
      }
      // Passing false hands h over to the new bitmap without copying the pixels.
      st->Handler->SetBitmapHandle(g.get(), h, false);
      st->Result = std::move(g);
      return 1;
    }
    default: break;
  }
  st->Failed = true;
  return 0;
}

}  // namespace

TGraphic* TRVGraphicHandler::ExtractBitmapFromMetafile(TGraphic* Graphic) {
  auto* m = dynamic_cast<TMetafile*>(Graphic);
  if (!m || !m->GetEnhanced()) return nullptr;
  HENHMETAFILE h = m->GetHandle();
  if (!h) return nullptr;
  TExtractState st{this, nullptr};
  HDC screen = GetDC(nullptr);
  RECT r{0, 0, m->GetWidth(), m->GetHeight()};
  EnumEnhMetaFile(screen, h, ExtractProc, &st, &r);
  ReleaseDC(nullptr, screen);
  // A bitmap found before the failure is freed with st. With no failure and no bitmap, the result
  // is null.
  if (st.Failed) return nullptr;
  return st.Result.release();
}

// The file is created even for a null Graphic and is then empty.
void TRVGraphicHandler::SaveToFile(TGraphic* Graphic, const UnicodeString& FileName) {
  TFileStream s(FileName, fmCreate);
  if (Graphic) Graphic->SaveToStream(&s);
}

// Unlike LoadFromFile, this reads into an existing object of a class the caller has chosen, and
// errors reach the caller.
void TRVGraphicHandler::LoadGraphicFromFile(TGraphic* Graphic, const UnicodeString& FileName) {
  TFileStream s(FileName, fmOpenRead | fmShareDenyWrite);
  if (Graphic) Graphic->LoadFromStream(&s);
}

void TRVGraphicHandler::RegisterClass(TGraphicClass GraphicClass) {
  // A class that cannot be registered is passed over, so RVCreateGraphicHandler still goes through
  // the rest of its list.
  try {
    ::RegisterClass(GraphicClass);
  } catch (const std::exception&) {
  }
}

// ---- the global handler ------------------------------------------------------------------------

namespace {

// The RVF helpers reach pictures through this.
class TRVHandlerPictureStreamer : public TRVPictureStreamer {
 public:
  void SavePicture(TGraphic& graphic, TStream& stream) override { graphic.SaveToStream(&stream); }
  void LoadPicture(TGraphic& graphic, TStream& stream) override { graphic.LoadFromStream(&stream); }
  TGraphic* CreatePicture(TStream& stream) override { return RVGraphicHandler()->LoadFromStream(&stream); }
};

std::unique_ptr<TRVGraphicHandler> GHandler;
TRVHandlerPictureStreamer GStreamer;

}  // namespace

void RVCreateGraphicHandler() {
  // Repeated calls do nothing, so classes that were set on the existing handler are kept.
  if (GHandler) return;
  GHandler = std::make_unique<TRVGraphicHandler>();
  for (TGraphicClass c : {TBitmap::StaticClass(), TIcon::StaticClass(), TMetafile::StaticClass(),
                          TWICImage::StaticClass(), TJPEGImage::StaticClass(), TPngImage::StaticClass()})
    TRVGraphicHandler::RegisterClass(c);
  GHandler->RegisterHTMLGraphicFormat(TPngImage::StaticClass());
  RVSetPictureStreamer(&GStreamer);
}

void RVFreeGraphicHandler() {
  // The streamer is withdrawn only if it is still this one; another installed in the meantime
  // stays.
  if (RVGetPictureStreamer() == &GStreamer) RVSetPictureStreamer(nullptr);
  GHandler.reset();
}

TRVGraphicHandler* RVGraphicHandler() {
  // A call after RVFreeGraphicHandler creates a new handler with the default classes and installs
  // the streamer again. Callers must not delete the result or keep it past RVFreeGraphicHandler.
  if (!GHandler) RVCreateGraphicHandler();
  return GHandler.get();
}
