/*
 * Turns PNG, JPEG, icon, GIF, TIFF and BMP data into graphics that can be drawn, copied and saved,
 * and keeps the table from file extensions to graphic classes. A load reads the rest of the
 * stream, decodes it, stores the result, calls Changed and then KeepOriginal; a save tries
 * WriteOriginal first and encodes only when that wrote nothing. Changed has to come before
 * KeepOriginal or CopyOriginal, since it marks the kept bytes as out of date. Raster classes draw
 * through a cached bitmap filled by AssignTo, while icons are objects behind handles, looked up in
 * a list of live ones.
 */
#include "ByteOrder.h"
#include "Pictures.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Classes.h"
#include "Metafile.h"
#include "RasterCodecs.h"
#include "SysUtils.h"

// The two base classes have no factory; the creatable ones are those that TPicture can make from a
// class reference.
RV_IMPLEMENT_CLASS(TRasterGraphic, TGraphic)
RV_IMPLEMENT_CLASS_CREATABLE(TPngImage, TRasterGraphic)
RV_IMPLEMENT_CLASS(TDecodedGraphic, TRasterGraphic)
RV_IMPLEMENT_CLASS_CREATABLE(TJPEGImage, TDecodedGraphic)
RV_IMPLEMENT_CLASS_CREATABLE(TIcon, TGraphic)
RV_IMPLEMENT_CLASS_CREATABLE(TWICImage, TDecodedGraphic)

namespace {


// The rest of a stream from its position; a picture file is read whole.
std::string ReadRest(TStream* stream) {
  if (!stream) return std::string();
  const Int64 rest = stream->Size() - stream->Position();
  if (rest <= 0) return std::string();
  // The limit of 2^30 bytes keeps the count within the Integer that ReadBuffer is given and bounds
  // the allocation for one picture.
  if (rest > (Int64(1) << 30)) throw EInvalidGraphic("Picture is too large");
  std::string s(size_t(rest), '\0');
  stream->ReadBuffer(s.data(), Integer(rest));
  return s;
}

[[noreturn]] void CannotResize(const TGraphic* g) {
  throw EInvalidGraphicOperation(Format(u"Cannot change the size of a %s", {g->ClassName()}));
}

}  // namespace

// ---- TRasterGraphic ------------------------------------------------------------------------------

TRasterGraphic::TRasterGraphic() = default;
TRasterGraphic::~TRasterGraphic() = default;

// Drops the cached bitmap so that the next Draw builds it from the new pixels. A pointer obtained
// from DrawBitmap is dead after this.
void TRasterGraphic::Changed() {
  FDrawBitmap.reset();
  TGraphic::Changed();
}

// The cache is set only once AssignTo has succeeded, so a class that cannot fill a bitmap yields
// null and is asked again next time. The returned bitmap stays owned by this object.
TBitmap* TRasterGraphic::DrawBitmap() {
  if (!FDrawBitmap) {
    auto b = std::make_unique<TBitmap>();
    if (!AssignTo(b.get())) return nullptr;
    FDrawBitmap = std::move(b);
  }
  return FDrawBitmap.get();
}

void TRasterGraphic::Draw(TCanvas* canvas, const TRect& r) {
  if (GetEmpty() || !canvas) return;
  if (TBitmap* b = DrawBitmap()) b->Draw(canvas, r);
}

// ---- TPngImage -----------------------------------------------------------------------------------

TPngImage::TPngImage() = default;
TPngImage::~TPngImage() = default;

// Splits four-byte pixels into a three-byte colour plane and an optional alpha plane: pixel 2 is
// read at byte 8, its colour goes to byte 6 of FPixels and its alpha to FAlpha[2]. An empty FAlpha
// means an opaque picture. Changed is not called here, so the caller must do it.
void TPngImage::FromRaster(const TRasterImage& img, bool alpha) {
  FWidth = img.Width;
  FHeight = img.Height;
  const size_t n = size_t(FWidth) * size_t(FHeight);
  FPixels.assign(n * 3, 0);
  FAlpha.clear();
  if (alpha) FAlpha.assign(n, 0xFF);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* s = img.Pixels.data() + i * 4;
    std::memcpy(&FPixels[i * 3], s, 3);
    if (alpha) FAlpha[i] = s[3];
  }
}

TRasterImage TPngImage::ToRaster() const {
  TRasterImage img;
  if (GetEmpty()) return img;
  img.Allocate(FWidth, FHeight);
  img.HasAlpha = HasAlpha();
  const size_t n = size_t(FWidth) * size_t(FHeight);
  for (size_t i = 0; i < n; ++i) {
    uint8_t* d = img.Pixels.data() + i * 4;
    std::memcpy(d, &FPixels[i * 3], 3);
    d[3] = FAlpha.empty() ? 0xFF : FAlpha[i];
  }
  return img;
}

const Byte* TPngImage::PixelRow(Integer row, Integer& bytesPerPixel) const {
  // Set even when the row is out of range and null is returned. Rows lie FWidth * 3 bytes apart,
  // without padding.
  bytesPerPixel = 3;
  if (row < 0 || row >= FHeight) return nullptr;
  return &FPixels[size_t(row) * size_t(FWidth) * 3];
}

// Keeps the top left corner that both sizes share; new area is black and, where there is an alpha
// plane, opaque. Going from 4x4 to 6x2 copies two rows of 4 pixels, row 1 from byte 12 of the old
// plane to byte 18 of the new one. The planes are built aside because the row lengths differ.
void TPngImage::SetSize(Integer w, Integer h) {
  if (w == FWidth && h == FHeight) return;
  if (w < 0 || h < 0) throw EInvalidGraphicOperation("Invalid image size");
  if (w > 0 && h > 0) CheckPictureSize(w, h);
  std::vector<Byte> px(size_t(w) * size_t(h) * 3, 0);
  std::vector<Byte> al(HasAlpha() ? size_t(w) * size_t(h) : 0, 0xFF);
  for (Integer y = 0; y < std::min(h, FHeight); ++y) {
    const Integer cw = std::min(w, FWidth);
    std::memcpy(&px[size_t(y) * size_t(w) * 3], &FPixels[size_t(y) * size_t(FWidth) * 3], size_t(cw) * 3);
    if (!al.empty()) std::memcpy(&al[size_t(y) * size_t(w)], &FAlpha[size_t(y) * size_t(FWidth)], size_t(cw));
  }
  FWidth = w;
  FHeight = h;
  FPixels.swap(px);
  FAlpha.swap(al);
  Changed();
}

void TPngImage::SetTransparent(bool v) {
  if (v == HasAlpha()) return;
  if (v)
    CreateAlpha();
  else
    RemoveTransparency();
}

void TPngImage::CreateAlpha() {
  if (HasAlpha() || GetEmpty()) return;
  FAlpha.assign(size_t(FWidth) * size_t(FHeight), 0xFF);
  // An opaque plane changes no pixel: the bytes the picture was loaded from still hold it, and
  // stay its saved form.
  std::string bytes = OriginalBytes();
  // The bytes were copied out before this call and are given back after it; in another order they
  // would not remain the saved form.
  Changed();
  KeepOriginal(std::move(bytes));
}

void TPngImage::RemoveTransparency() {
  if (!HasAlpha()) return;
  FAlpha.clear();
  // Unlike CreateAlpha, this does not give the loaded bytes back, as they still hold the alpha
  // that was just removed.
  Changed();
}

Byte* TPngImage::Scanline(Integer row) {
  if (row < 0 || row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  // The caller writes through the pointer after Changed has run. Edits that follow a draw
  // therefore need the line fetched again, or the cached bitmap stays in use.
  Changed();
  return &FPixels[size_t(row) * size_t(FWidth) * 3];
}

Byte* TPngImage::AlphaScanline(Integer row) {
  // Null tells that the picture has no alpha plane; a bad row raises instead.
  if (!HasAlpha()) return nullptr;
  if (row < 0 || row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  Changed();
  return &FAlpha[size_t(row) * size_t(FWidth)];
}

void TPngImage::LoadFromStream(TStream* stream) {
  std::string data = ReadRest(stream);
  // Decoding comes before any member is touched, so the old picture survives when DecodePng
  // raises.
  TRasterImage img = DecodePng(data);
  FromRaster(img, img.HasAlpha);
  Changed();
  KeepOriginal(std::move(data));
}

void TPngImage::SaveToStream(TStream* stream) {
  // Bytes kept from a load go out as they came, so loading and saving loses nothing. The encoder
  // serves pictures that were edited, resized or assigned from a bitmap.
  if (!stream || WriteOriginal(stream) || GetEmpty()) return;
  stream->WriteString(EncodePng(ToRaster(), HasAlpha()));
}

void TPngImage::Assign(const TGraphic* source) {
  if (auto* p = dynamic_cast<const TPngImage*>(source)) {
    if (p == this) return;
    FWidth = p->FWidth;
    FHeight = p->FHeight;
    FPixels = p->FPixels;
    FAlpha = p->FAlpha;
    Changed();
    CopyOriginal(p);
    return;
  }
  if (auto* b = dynamic_cast<const TBitmap*>(source)) {
    if (b->GetEmpty()) {
      FWidth = FHeight = 0;
      FPixels.clear();
      FAlpha.clear();
    } else {
      // Alpha in the bitmap is not taken over; the result is opaque until CreateAlpha adds a
      // plane.
      FromRaster(TBitmapPixels::Get(*b), false);
    }
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

bool TPngImage::AssignTo(TGraphic* dest) const {
  auto* b = dynamic_cast<TBitmap*>(dest);
  // False tells the caller that there is no conversion to this class. An empty picture is a
  // success and empties the bitmap.
  if (!b) return false;
  if (GetEmpty())
    b->SetSize(0, 0);
  else
    TBitmapPixels::Set(*b, ToRaster(), HasAlpha());
  return true;
}

// ---- TDecodedGraphic ------------------------------------------------------------------------------

TDecodedGraphic::TDecodedGraphic() = default;
TDecodedGraphic::~TDecodedGraphic() = default;

bool TDecodedGraphic::GetEmpty() const { return !FImage || FImage->Width == 0; }
Integer TDecodedGraphic::GetWidth() const { return FImage ? FImage->Width : 0; }
Integer TDecodedGraphic::GetHeight() const { return FImage ? FImage->Height : 0; }
void TDecodedGraphic::SetWidth(Integer v) {
  // Storing back the present width does nothing; only a different one raises, as the decoded image
  // cannot be resized.
  if (v != GetWidth()) CannotResize(this);
}
void TDecodedGraphic::SetHeight(Integer v) {
  if (v != GetHeight()) CannotResize(this);
}

const Byte* TDecodedGraphic::PixelRow(Integer row, Integer& bytesPerPixel) const {
  // Four bytes here against three in TPngImage, so callers must step by this value.
  bytesPerPixel = 4;
  if (!FImage || row < 0 || row >= FImage->Height) return nullptr;
  return FImage->Row(row);
}

// ---- TJPEGImage ----------------------------------------------------------------------------------

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetGrayscale(bool v) {
  if (v == FGrayscale) return;
  // FImage keeps its colours; the flag is only passed to EncodeJpeg when a save encodes anew.
  FGrayscale = v;
  Changed();
}

void TJPEGImage::LoadFromStream(TStream* stream) {
  std::string data = ReadRest(stream);
  auto img = std::make_unique<TRasterImage>(DecodeJpeg(data));
  // Read here because the move on the next line leaves img null.
  FGrayscale = img->Grayscale;
  FImage = std::move(img);
  Changed();
  KeepOriginal(std::move(data));
}

void TJPEGImage::SaveToStream(TStream* stream) {
  if (!stream || WriteOriginal(stream) || GetEmpty()) return;
  stream->WriteString(EncodeJpeg(*FImage, FQuality, FGrayscale));
}

void TJPEGImage::Assign(const TGraphic* source) {
  if (auto* j = dynamic_cast<const TJPEGImage*>(source)) {
    if (j == this) return;
    FImage = j->FImage ? std::make_unique<TRasterImage>(*j->FImage) : nullptr;
    FQuality = j->FQuality;
    FGrayscale = j->FGrayscale;
    FPixelFormat = j->FPixelFormat;
    FPerformance = j->FPerformance;
    Changed();
    CopyOriginal(j);
    return;
  }
  if (auto* b = dynamic_cast<const TBitmap*>(source)) {
    FImage = b->GetEmpty() ? nullptr : std::make_unique<TRasterImage>(TBitmapPixels::Get(*b));
    // JPEG has no alpha, so whatever the bitmap carried is marked as absent. Quality and the other
    // settings keep their values.
    if (FImage) FImage->HasAlpha = false;
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

bool TJPEGImage::AssignTo(TGraphic* dest) const {
  auto* b = dynamic_cast<TBitmap*>(dest);
  if (!b) return false;
  if (GetEmpty())
    b->SetSize(0, 0);
  else
    TBitmapPixels::Set(*b, *FImage, false);
  return true;
}

// ---- icons -------------------------------------------------------------------------------------

namespace {

// What an icon handle stands for: one image with its colour (straight alpha when the image has
// alpha, else alpha bytes 0) and its mask (1 where transparent).
struct TIconObject {
  TRasterImage Color;
  std::vector<uint8_t> Mask;
  bool HasAlpha = false;
};

// Holds the address of each icon that has a handle. It does not free them: whoever holds the
// handle must call DestroyIcon.
TLiveObjects<TIconObject>& LiveIcons() {
  static TLiveObjects<TIconObject> s;
  return s;
}

// The handle is the address of the object. Ownership passes from the unique_ptr to the holder of
// the handle.
HICON RegisterIcon(std::unique_ptr<TIconObject> obj) {
  TIconObject* p = obj.release();
  LiveIcons().Add(p);
  return reinterpret_cast<HICON>(p);
}

TIconObject* IconFromHandle(HICON h) {
  auto* p = reinterpret_cast<TIconObject*>(h);
  // The address is looked up before anything reads through it, so a null or destroyed handle gives
  // null.
  return LiveIcons().Contains(p) ? p : nullptr;
}

struct TIconEntry {
  int Width, Height, Bits;
  uint32_t Size, Offset;
};

// The directory of an icon file; raises for a directory that the data cannot hold.
std::vector<TIconEntry> ReadIconDirectory(const std::string& data) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  // The header has 6 bytes: a zero word, the kind (1 for icons, 2 for cursors) and the count.
  // Entries take 16 bytes each, so two images need at least 6 + 2 * 16 = 38 bytes.
  if (data.size() < 6 || ReadLE16(p) != 0 || (ReadLE16(p + 2) != 1 && ReadLE16(p + 2) != 2)) throw EInvalidGraphic("Icon image is not valid");
  const size_t count = ReadLE16(p + 4);
  if (count == 0 || 6 + count * 16 > data.size()) throw EInvalidGraphic("Icon image is not valid");
  std::vector<TIconEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 6 + i * 16;
    // A size byte of 0 stands for 256, which one byte cannot hold.
    TIconEntry en{e[0] ? e[0] : 256, e[1] ? e[1] : 256, ReadLE16(e + 6), ReadLE32(e + 8), ReadLE32(e + 12)};
    // The size is compared with what is left after the offset: in 150 bytes, an offset of 100
    // allows 50. Adding the two 32-bit values instead could wrap round and pass.
    if (en.Size == 0 || en.Offset > data.size() || en.Size > data.size() - en.Offset)
      throw EInvalidGraphic("Icon image is not valid");
    entries.push_back(en);
  }
  return entries;
}

// One icon image: a PNG, or a DIB whose height counts the colour and the mask rows.
std::unique_ptr<TIconObject> DecodeIconImage(const uint8_t* p, size_t size) {
  auto obj = std::make_unique<TIconObject>();
  if (size >= 8 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') {
    obj->Color = DecodePng(std::string(reinterpret_cast<const char*>(p), size));
    // A PNG carries its transparency in the alpha bytes, so the mask is derived from them: 1 only
    // where alpha is 0, while a half-transparent pixel gets 0.
    obj->HasAlpha = true;
    obj->Mask.resize(size_t(obj->Color.Width) * size_t(obj->Color.Height));
    for (size_t i = 0; i < obj->Mask.size(); ++i) obj->Mask[i] = obj->Color.Pixels[i * 4 + 3] == 0;
    return obj;
  }
  if (size < 40) throw EInvalidGraphic("Icon image is not valid");
  const uint32_t hdr = ReadLE32(p);
  const int32_t w = int32_t(ReadLE32(p + 4)), h2 = int32_t(ReadLE32(p + 8));
  const int bits = ReadLE16(p + 14);
  const uint32_t compression = ReadLE32(p + 16), used = ReadLE32(p + 32);
  if (hdr < 40 || hdr > size || compression != BI_RGB || w <= 0 || h2 <= 0 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    throw EInvalidGraphic("Icon image is not valid");
  // A 32x32 icon has 64 in its header, 32 colour rows and 32 mask rows.
  const int h = h2 / 2;
  CheckPictureSize(w, h);
  // A count of 0 means the full palette, 16 colours at 4 bits, and a count above that is read the
  // same way. Images of 24 and 32 bits have no palette here.
  const size_t colours = bits <= 8 ? (used && used <= (1u << bits) ? used : (1u << bits)) : 0;
  // Rows are padded to 4 bytes: 20 pixels at 4 bits are 80 bits, (80 + 31) / 32 = 3 units, so 12
  // bytes. The mask row of 20 bits takes 4.
  const size_t xorStride = ((size_t(w) * size_t(bits) + 31) / 32) * 4;
  const size_t andStride = ((size_t(w) + 31) / 32) * 4;
  const size_t palette = hdr, xorStart = palette + colours * 4, andStart = xorStart + xorStride * size_t(h);
  if (andStart > size) throw EInvalidGraphic("Icon image is not valid");
  // Some files leave the mask out; their pixels are all opaque.
  const bool hasMask = andStart + andStride * size_t(h) <= size;
  obj->Color.Allocate(w, h);
  obj->Mask.assign(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    // DIB rows are stored from the bottom up, so row 0 of the image is the last one stored.
    const uint8_t* row = p + xorStart + size_t(h - 1 - y) * xorStride;
    const uint8_t* mrow = hasMask ? p + andStart + size_t(h - 1 - y) * andStride : nullptr;
    uint8_t* out = obj->Color.Row(y);
    for (int x = 0; x < w; ++x, out += 4) {
      if (bits == 32) {
        std::memcpy(out, row + size_t(x) * 4, 4);
        // One nonzero alpha byte makes the whole image an alpha image. When all are 0 the flag
        // stays false and the mask decides; taken as alpha, those zeros would make the icon
        // invisible.
        if (out[3]) obj->HasAlpha = true;
      } else if (bits == 24) {
        std::memcpy(out, row + size_t(x) * 3, 3);
        out[3] = 0;
      } else {
        const size_t bit = size_t(x) * size_t(bits);
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 starts at bit 12: byte
        // 1, shift 8 - 4 - 4 = 0, the low half. An index beyond the palette leaves the colour as
        // allocated.
        const unsigned v = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (v < colours) std::memcpy(out, p + palette + v * 4, 3);
        out[3] = 0;
      }
      if (mrow) obj->Mask[size_t(y) * size_t(w) + size_t(x)] = (mrow[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return obj;
}

// A single-image icon file of an icon object: a 32-bit DIB with its mask.
std::string EncodeIcon(const TIconObject& obj) {
  const int w = obj.Color.Width, h = obj.Color.Height;
  const size_t andStride = ((size_t(w) + 31) / 32) * 4;
  std::string img;
  AppendLE32(img, 40);
  AppendLE32(img, uint32_t(w));
  // Doubled because the height counts colour and mask rows; DecodeIconImage halves it again.
  AppendLE32(img, uint32_t(h * 2));
  AppendLE16(img, 1);
  AppendLE16(img, 32);
  AppendLE32(img, 0);
  AppendLE32(img, uint32_t(size_t(w) * size_t(h) * 4 + andStride * size_t(h)));
  AppendLE32(img, 0);
  AppendLE32(img, 0);
  AppendLE32(img, 0);
  AppendLE32(img, 0);
  // Alpha bytes go out unchanged. An icon without alpha has zeros there, which makes
  // DecodeIconImage fall back on the mask when it is read again.
  for (int y = h - 1; y >= 0; --y) img.append(reinterpret_cast<const char*>(obj.Color.Row(y)), size_t(w) * 4);
  for (int y = h - 1; y >= 0; --y) {
    std::string row(andStride, '\0');
    // Bit 0x80 is the leftmost pixel of a byte: x = 10 sets 0x20 in byte 1.
    for (int x = 0; x < w; ++x)
      if (obj.Mask[size_t(y) * size_t(w) + size_t(x)]) row[size_t(x) / 8] = char(row[size_t(x) / 8] | (0x80 >> (x % 8)));
    img += row;
  }
  std::string out;
  AppendLE16(out, 0);
  AppendLE16(out, 1);
  AppendLE16(out, 1);
  // 0 stands for 256, as ReadIconDirectory reads it.
  out.push_back(char(w >= 256 ? 0 : w));
  out.push_back(char(h >= 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  AppendLE16(out, 1);
  AppendLE16(out, 32);
  AppendLE32(out, uint32_t(img.size()));
  // The image starts after the 6-byte header and one 16-byte entry.
  AppendLE32(out, 22);
  return out + img;
}

// The icon as a 32-bit premultiplied bitmap: alpha from the image, else from the mask.
std::unique_ptr<TBitmap> IconDrawBitmap(const TIconObject& obj) {
  TRasterImage img = obj.Color;
  img.HasAlpha = true;
  for (size_t i = 0; i < obj.Mask.size(); ++i) {
    uint8_t* px = img.Pixels.data() + i * 4;
    // Without alpha of its own a pixel is either gone or solid: mask 1 gives 0, mask 0 gives 255.
    if (!obj.HasAlpha) px[3] = obj.Mask[i] ? 0 : 0xFF;
  }
  auto b = std::make_unique<TBitmap>();
  TBitmapPixels::Set(*b, img, true);
  return b;
}

}  // namespace

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  TIconObject* obj = IconFromHandle(icon);
  if (!obj || !info) return FALSE;
  TBitmap colour, mask;
  TRasterImage c = obj->Color;
  c.HasAlpha = true;
  TBitmapPixels::Set(colour, c, false);
  colour.SetPixelFormat(pf32bit);
  // The colour bitmap keeps the icon's own four bytes (alpha 0 for images without alpha).
  for (int y = 0; y < c.Height; ++y) std::memcpy(colour.ScanLine(y), c.Row(y), size_t(c.Width) * 4);
  TRasterImage m;
  m.Allocate(c.Width, c.Height);
  // White marks the transparent pixels and black the visible ones, the Windows convention for icon
  // masks.
  for (size_t i = 0; i < obj->Mask.size(); ++i) std::memset(m.Pixels.data() + i * 4, obj->Mask[i] ? 0xFF : 0, 3);
  TBitmapPixels::Set(mask, m, false);
  info->fIcon = TRUE;
  // The hot spot is the centre, 16 for a width of 32; TIconObject stores none.
  info->xHotspot = DWORD(c.Width / 2);
  info->yHotspot = DWORD(c.Height / 2);
  // Both bitmaps now belong to the caller, who must delete them; the local objects no longer free
  // them.
  info->hbmColor = colour.ReleaseHandle();
  info->hbmMask = mask.ReleaseHandle();
  return TRUE;
}

HICON CreateIconFromImage(const TRasterImage& img) {
  if (img.Width <= 0 || img.Height <= 0) return nullptr;
  auto obj = std::make_unique<TIconObject>();
  obj->Color = img;
  // The alpha bytes count whatever they are, so an image whose alpha is 0 throughout gives an
  // invisible icon. The caller owns the handle and ends it with DestroyIcon.
  obj->HasAlpha = true;
  obj->Mask.resize(size_t(img.Width) * size_t(img.Height));
  for (size_t i = 0; i < obj->Mask.size(); ++i) obj->Mask[i] = img.Pixels[i * 4 + 3] == 0;
  return RegisterIcon(std::move(obj));
}

BOOL DestroyIcon(HICON icon) {
  auto* p = reinterpret_cast<TIconObject*>(icon);
  // Leaving the list comes first and decides: a second call with the same handle finds nothing,
  // returns FALSE and deletes nothing.
  if (!LiveIcons().Remove(p)) return FALSE;
  delete p;
  return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h, UINT, HBRUSH, UINT) {
  TIconObject* obj = IconFromHandle(icon);
  if (!obj || !dc) return FALSE;
  auto bmp = IconDrawBitmap(*obj);
  TCanvas canvas;
  canvas.SetHandle(dc);
  // A width or height of 0 or less means the icon's own. The unnamed step, brush and flags
  // arguments have no effect.
  bmp->Draw(&canvas, Bounds(x, y, w > 0 ? w : obj->Color.Width, h > 0 ? h : obj->Color.Height));
  // The dc is the caller's, so it is detached before the local canvas goes.
  canvas.SetHandle(nullptr);
  return TRUE;
}

TIcon::TIcon() = default;
TIcon::~TIcon() { Clear(); }

void TIcon::Clear() {
  if (FHandle) DestroyIcon(FHandle);
  FHandle = nullptr;
  FImageCount = 0;
}

Integer TIcon::GetWidth() const {
  TIconObject* o = IconFromHandle(FHandle);
  return o ? o->Color.Width : 0;
}
Integer TIcon::GetHeight() const {
  TIconObject* o = IconFromHandle(FHandle);
  return o ? o->Color.Height : 0;
}
void TIcon::SetWidth(Integer v) {
  if (v != GetWidth()) CannotResize(this);
}
void TIcon::SetHeight(Integer v) {
  if (v != GetHeight()) CannotResize(this);
}

void TIcon::LoadFromStream(TStream* stream) {
  std::string data = ReadRest(stream);
  std::vector<TIconEntry> entries = ReadIconDirectory(data);
  // The image nearest the system icon size, with the most colours among equals.
  size_t best = 0;
  // Distance from 32x32: 16x16 and 48x48 both score 32, and then the greater bit depth wins. On a
  // full tie the earlier entry stays.
  auto score = [](const TIconEntry& e) { return std::abs(e.Width - 32) + std::abs(e.Height - 32); };
  for (size_t i = 1; i < entries.size(); ++i) {
    const int a = score(entries[i]), b = score(entries[best]);
    if (a < b || (a == b && entries[i].Bits > entries[best].Bits)) best = i;
  }
  const TIconEntry& e = entries[best];
  auto obj = DecodeIconImage(reinterpret_cast<const uint8_t*>(data.data()) + e.Offset, e.Size);
  // The old icon is destroyed only after the new one has been decoded, so bad data leaves it in
  // place.
  Clear();
  FHandle = RegisterIcon(std::move(obj));
  // Counts all images of the file although the handle holds just the chosen one; the others live
  // on only in the kept bytes.
  FImageCount = entries.size();
  Changed();
  KeepOriginal(std::move(data));
}

void TIcon::SaveToStream(TStream* stream) {
  if (!stream || WriteOriginal(stream)) return;
  if (TIconObject* o = IconFromHandle(FHandle)) stream->WriteString(EncodeIcon(*o));
}

void TIcon::Assign(const TGraphic* source) {
  auto* src = dynamic_cast<const TIcon*>(source);
  if (!src) {
    TGraphic::Assign(source);
    return;
  }
  if (src == this) return;
  Clear();
  // The object itself is copied, since each TIcon destroys its own handle. With a shared one, the
  // first to go would take the other's icon with it.
  if (TIconObject* o = IconFromHandle(src->FHandle)) FHandle = RegisterIcon(std::make_unique<TIconObject>(*o));
  FImageCount = src->FImageCount;
  Changed();
  CopyOriginal(src);
}

void TIcon::SetHandle(HICON h) {
  if (h == FHandle) return;
  Clear();
  // The icon takes over the handle and will destroy it. A handle that is not live is stored as
  // null, with an image count of 0.
  FHandle = IconFromHandle(h) ? h : nullptr;
  FImageCount = FHandle ? 1 : 0;
  Changed();
}

HICON TIcon::ReleaseHandle() {
  HICON h = FHandle;
  // Forgotten rather than destroyed: the caller now owns the handle.
  FHandle = nullptr;
  FImageCount = 0;
  Changed();
  return h;
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) {
  if (!FHandle || !canvas) return;
  DrawIconEx(canvas->GetHandle(), r.Left, r.Top, FHandle, r.Width(), r.Height(), 0, nullptr, DI_NORMAL);
}

// ---- TWICImage -----------------------------------------------------------------------------------

TWICImage::TWICImage() = default;
TWICImage::~TWICImage() = default;

bool TWICImage::GetTransparent() const { return FImage && FImage->HasAlpha; }

void TWICImage::LoadFromStream(TStream* stream) {
  std::string data = ReadRest(stream);
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  auto img = std::make_unique<TRasterImage>();
  TWICImageFormat fmt;
  // The first bytes decide the format, not the file name, so a PNG named .gif is read as a PNG.
  // The format found later selects the encoder.
  if (data.size() >= 8 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') {
    fmt = wifPng;
    *img = DecodePng(data);
  } else if (data.size() >= 3 && p[0] == 0xFF && p[1] == 0xD8) {
    fmt = wifJpeg;
    *img = DecodeJpeg(data);
  } else if (data.size() >= 6 && data.compare(0, 3, "GIF") == 0) {
    fmt = wifGif;
    *img = DecodeGif(data);
  } else if (data.size() >= 4 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
                                  (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42))) {
    fmt = wifTiff;
    *img = DecodeTiff(data);
  } else if (data.size() >= 2 && p[0] == 'B' && p[1] == 'M') {
    fmt = wifBmp;
    TBitmap bmp;
    TBytesStream s(data);
    bmp.LoadFromStream(&s);
    *img = TBitmapPixels::Get(bmp);
    // Only 32-bit pixels have a fourth byte that can hold alpha.
    img->HasAlpha = bmp.GetPixelFormat() == pf32bit;
  } else {
    throw EInvalidGraphic("Image format is not recognized");
  }
  // Members change only from here on; a decoder that raises leaves the old image and format.
  FImage = std::move(img);
  FFormat = fmt;
  Changed();
  KeepOriginal(std::move(data));
}

void TWICImage::SaveToStream(TStream* stream) {
  if (!stream || WriteOriginal(stream) || GetEmpty()) return;
  switch (FFormat) {
    case wifPng: stream->WriteString(EncodePng(*FImage, FImage->HasAlpha)); return;
    case wifJpeg: stream->WriteString(EncodeJpeg(*FImage, 90, false)); return;
    case wifTiff: stream->WriteString(EncodeTiff(*FImage, FImage->HasAlpha)); return;
    case wifBmp: {
      TBitmap bmp;
      TBitmapPixels::Set(bmp, *FImage, FImage->HasAlpha);
      bmp.SaveToStream(stream);
      return;
    }
    // GIF ends here: it can be read, but without kept bytes there is no encoder for it.
    default: throw EInvalidGraphicOperation("Cannot save the image in its format");
  }
}

void TWICImage::SetImageFormat(TWICImageFormat v) {
  if (v == FFormat) return;
  // The pixels stay as they are; the new format matters when a save encodes them.
  FFormat = v;
  Changed();
}

void TWICImage::Assign(const TGraphic* source) {
  if (auto* w = dynamic_cast<const TWICImage*>(source)) {
    if (w == this) return;
    FImage = w->FImage ? std::make_unique<TRasterImage>(*w->FImage) : nullptr;
    FFormat = w->FFormat;
    Changed();
    CopyOriginal(w);
    return;
  }
  // Any raster picture comes in through a bitmap, and is kept as a BMP.
  if (auto* b = dynamic_cast<const TBitmap*>(source)) {
    FImage = b->GetEmpty() ? nullptr : std::make_unique<TRasterImage>(TBitmapPixels::Get(*b));
    if (FImage) FImage->HasAlpha = b->GetPixelFormat() == pf32bit && b->GetAlphaFormat() != afIgnored;
    FFormat = wifBmp;
    Changed();
    return;
  }
  // Comes after the TWICImage case, as that class is a raster graphic too and would lose its
  // format on the way through a bitmap.
  if (source && dynamic_cast<const TRasterGraphic*>(source)) {
    TBitmap b;
    b.Assign(source);
    Assign(&b);
    return;
  }
  TGraphic::Assign(source);
}

bool TWICImage::AssignTo(TGraphic* dest) const {
  auto* b = dynamic_cast<TBitmap*>(dest);
  if (!b) return false;
  if (GetEmpty())
    b->SetSize(0, 0);
  else
    TBitmapPixels::Set(*b, *FImage, FImage->HasAlpha);
  return true;
}

// ---- file formats ------------------------------------------------------------------------------

namespace {

struct TFileFormat {
  UnicodeString Ext, Description;
  TGraphicClass Class;
};

// Built on first use. Order counts, because GraphicExtension takes the first match: "jpg" for
// TJPEGImage, "gif" for TWICImage, "emf" for TMetafile. Callers must hold FormatsLock.
std::vector<TFileFormat>& FileFormats() {
  static std::vector<TFileFormat> list = [] {
    std::vector<TFileFormat> l;
    auto add = [&](const char16_t* e, const char16_t* d, TGraphicClass c) { l.push_back({e, d, c}); };
    add(u"bmp", u"Bitmaps", TBitmap::StaticClass());
    add(u"ico", u"Icons", TIcon::StaticClass());
    add(u"emf", u"Enhanced Metafiles", TMetafile::StaticClass());
    add(u"wmf", u"Metafiles", TMetafile::StaticClass());
    add(u"jpg", u"JPEG Image File", TJPEGImage::StaticClass());
    add(u"jpeg", u"JPEG Image File", TJPEGImage::StaticClass());
    add(u"png", u"Portable Network Graphics", TPngImage::StaticClass());
    add(u"gif", u"GIF Image", TWICImage::StaticClass());
    add(u"tif", u"TIFF Image", TWICImage::StaticClass());
    add(u"tiff", u"TIFF Image", TWICImage::StaticClass());
    return l;
  }();
  return list;
}

std::mutex& FormatsLock() {
  static std::mutex m;
  return m;
}

// ".JPG" and "jpg" both become "jpg", the form in which the table is kept and searched.
UnicodeString NormalExt(const UnicodeString& ext) {
  UnicodeString e = ext;
  if (!e.empty() && e[0] == u'.') e.erase(0, 1);
  return LowerCase(e);
}

}  // namespace

void RegisterFileFormat(const UnicodeString& ext, const UnicodeString& description, TGraphicClass cls) {
  std::lock_guard<std::mutex> g(FormatsLock());
  const UnicodeString e = NormalExt(ext);
  for (auto& f : FileFormats())
    if (f.Ext == e) {
      // A known extension is replaced where it stands, so each has one entry and the last
      // registration wins.
      f.Description = description;
      f.Class = cls;
      return;
    }
  FileFormats().push_back({e, description, cls});
}

void UnregisterGraphicClass(TGraphicClass cls) {
  std::lock_guard<std::mutex> g(FormatsLock());
  auto& l = FileFormats();
  // Removes every extension of exactly this class; entries of classes derived from it stay.
  l.erase(std::remove_if(l.begin(), l.end(), [cls](const TFileFormat& f) { return f.Class == cls; }), l.end());
}

TGraphicClass FileFormatClass(const UnicodeString& ext) {
  std::lock_guard<std::mutex> g(FormatsLock());
  const UnicodeString e = NormalExt(ext);
  for (auto& f : FileFormats())
    if (f.Ext == e) return f.Class;
  // TPicture::LoadFromFile turns this null into its unknown extension error.
  return nullptr;
}

UnicodeString GraphicExtension(TGraphicClass cls) {
  std::lock_guard<std::mutex> g(FormatsLock());
  // Climbs to the parent classes, so an unregistered class derived from TPngImage still gets
  // "png".
  for (TGraphicClass c = cls; c; c = c->Parent())
    for (auto& f : FileFormats())
      if (f.Class == c) return f.Ext;
  return UnicodeString();
}
