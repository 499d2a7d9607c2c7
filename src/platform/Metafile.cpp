/*
 * Keeps enhanced metafiles as checked byte strings behind opaque handles, and builds the metafile
 * picture and its recording canvas on top of them. New bytes enter through SetEnhMetaFileBits,
 * which validates and trims them; later handle calls look the pointer up in one shared live set
 * before touching it. TMetafile holds either EMF bytes or bare WMF records and makes its handle on
 * demand in GetHandle, converting WMF records at that point. A TMetafileCanvas delivers its
 * recording when it is destroyed, so its picture must outlive it.
 */
#include "ByteOrder.h"
#include "Metafile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Classes.h"
#include "Pictures.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE(TMetafile, TGraphic)

namespace {


constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// The key, a 2-byte field, four 2-byte box sides, the units per inch, a 4-byte field and the
// checksum: 4 + 2 + 8 + 2 + 4 + 2 = 22.
constexpr size_t kPlaceableSize = 22;
constexpr size_t kMinEmfHeader = 88;

// What a metafile handle stands for: the bytes of a checked EMF.
struct TEnhMetaObject {
  std::string Bytes;
};

TLiveObjects<TEnhMetaObject>& LiveMetafiles() {
  static TLiveObjects<TEnhMetaObject> s;
  return s;
}

}  // namespace

// The checked bytes behind a metafile handle (a copy), empty for no live handle.
std::string EnhMetafileBytes(HENHMETAFILE h);

namespace {

// The handle is the object's address, so it is looked up among the live objects before anything is
// read through it; a deleted or foreign handle gives nullptr.
TEnhMetaObject* MetaFromHandle(HENHMETAFILE h) {
  auto* p = reinterpret_cast<TEnhMetaObject*>(h);
  return LiveMetafiles().Contains(p) ? p : nullptr;
}

// The caller must have checked the bytes, since later readers rely on a whole header. The object
// belongs to its handle until DeleteEnhMetaFile.
HENHMETAFILE RegisterMetafile(std::string bytes) {
  auto obj = std::make_unique<TEnhMetaObject>();
  obj->Bytes = std::move(bytes);
  TEnhMetaObject* p = obj.release();
  LiveMetafiles().Add(p);
  return reinterpret_cast<HENHMETAFILE>(p);
}

}  // namespace

bool CheckEnhMetafile(const std::string& data, size_t& size) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  if (data.size() < kMinEmfHeader || ReadLE32(p) != EMR_HEADER || ReadLE32(p + 40) != ENHMETA_SIGNATURE) return false;
  const uint32_t hdr = ReadLE32(p + 4);
  if (hdr < kMinEmfHeader || hdr > data.size() || hdr % 4) return false;
  size_t pos = 0;
  // The walk starts at 0, so the header is also checked as a record. Since n never exceeds what is
  // left, pos cannot pass the end and the subtraction cannot wrap.
  while (pos < data.size()) {
    if (data.size() - pos < 8) return false;
    const uint32_t type = ReadLE32(p + pos), n = ReadLE32(p + pos + 4);
    if (n < 8 || n % 4 || n > data.size() - pos) return false;
    pos += n;
    if (type == EMR_EOF) {
      size = pos;
      return true;
    }
  }
  // A metafile whose end record is missing still has every record whole.
  size = pos;
  return true;
}

bool CheckWinMetafile(const std::string& data, size_t& size) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  if (data.size() < 18) return false;
  const uint16_t type = ReadLE16(p), hdrWords = ReadLE16(p + 2);
  if ((type != 1 && type != 2) || hdrWords != 9) return false;
  size_t pos = 18;
  while (pos < data.size()) {
    if (data.size() - pos < 6) return false;
    // Record sizes count 16-bit words. Doubling in 64 bits keeps a size of 0x80000000 from
    // wrapping to 0; the smallest record is 3 words, 6 bytes.
    const uint64_t bytes = uint64_t(ReadLE32(p + pos)) * 2;
    if (bytes < 6 || bytes > data.size() - pos) return false;
    const uint16_t fn = ReadLE16(p + pos + 4);
    pos += size_t(bytes);
    // Function 0 ends the records, and what follows is left out of size. Records that run exactly
    // to the end of the data without it are accepted too.
    if (fn == 0) break;
  }
  size = pos;
  return true;
}

std::string WinMetafileRecordsWithWindow(const std::string& data) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  if (data.size() < kPlaceableSize + 18 || ReadLE32(p) != kPlaceableKey) return {};
  std::string records = data.substr(kPlaceableSize);
  size_t used = 0;
  if (!CheckWinMetafile(records, used)) return {};
  records.resize(used);
  const int16_t left = int16_t(ReadLE16(p + 6)), top = int16_t(ReadLE16(p + 8));
  const int16_t right = int16_t(ReadLE16(p + 10)), bottom = int16_t(ReadLE16(p + 12));
  // Map mode, window origin and window extent (parameters last coordinate first).
  std::string mapping;
  auto record = [&mapping](uint16_t fn, std::initializer_list<int32_t> words) {
    // The size is in words: two for the size itself, one for the function, then the parameters.
    // Two parameters make 5 words, or 10 bytes.
    AppendLE32(mapping, uint32_t(3 + words.size()));
    AppendLE16(mapping, fn);
    for (int32_t w : words) AppendLE16(mapping, uint16_t(int16_t(w)));
  };
  record(0x0103, {MM_ANISOTROPIC});
  record(0x020B, {top, left});
  record(0x020C, {int32_t(bottom) - top, int32_t(right) - left});
  const auto* h = reinterpret_cast<const uint8_t*>(records.data());
  // The header's total must grow by the inserted records: 8 + 10 + 10 = 28 bytes, so 14 words.
  const uint32_t words = ReadLE32(h + 6) + uint32_t(mapping.size() / 2);
  // The largest-record field must cover the inserted records too, and the longest of those is 5
  // words.
  const uint32_t maxRecord = std::max<uint32_t>(ReadLE32(h + 12), 5);
  std::string out = records.substr(0, 6);
  AppendLE32(out, words);
  out += records.substr(10, 2);
  AppendLE32(out, maxRecord);
  out += records.substr(16, 2);
  // The mapping goes straight after the 18-byte header, so a window the picture's own records set
  // later still takes effect over it.
  return out + mapping + records.substr(18);
}

std::string EnhMetafileBytes(HENHMETAFILE h) {
  TEnhMetaObject* o = MetaFromHandle(h);
  return o ? o->Bytes : std::string();
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  if (!data) return nullptr;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t used = 0;
  if (!CheckEnhMetafile(bytes, used)) return nullptr;
  bytes.resize(used);
  return RegisterMetafile(std::move(bytes));
}

UINT GetEnhMetaFileBits(HENHMETAFILE mf, UINT size, BYTE* out) {
  TEnhMetaObject* o = MetaFromHandle(mf);
  if (!o) return 0;
  if (!out) return UINT(o->Bytes.size());
  const UINT n = std::min<UINT>(size, UINT(o->Bytes.size()));
  std::memcpy(out, o->Bytes.data(), n);
  return n;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE mf, UINT size, ENHMETAHEADER* out) {
  TEnhMetaObject* o = MetaFromHandle(mf);
  if (!o) return 0;
  const UINT hdr = ReadLE32(reinterpret_cast<const uint8_t*>(o->Bytes.data()) + 4);
  if (!out) return hdr;
  const UINT n = std::min<UINT>({size, UINT(sizeof(ENHMETAHEADER)), hdr});
  // The whole destination is cleared first, so a header shorter than the structure leaves the
  // fields beyond it zero. The copy also stops at the header's own size, keeping the following
  // record's bytes out.
  std::memset(out, 0, std::min<size_t>(size, sizeof(ENHMETAHEADER)));
  std::memcpy(out, o->Bytes.data(), n);
  return n;
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE mf, const WCHAR* fileName) {
  TEnhMetaObject* o = MetaFromHandle(mf);
  if (!o || fileName) return nullptr;
  return RegisterMetafile(o->Bytes);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE mf) {
  auto* p = reinterpret_cast<TEnhMetaObject*>(mf);
  // Removing the pointer from the live set comes first and decides the result, so a second delete
  // of the same handle returns FALSE instead of freeing twice.
  if (!LiveMetafiles().Remove(p)) return FALSE;
  delete p;
  return TRUE;
}

// ---- TMetafile -----------------------------------------------------------------------------------

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() { Clear(); }

// Does not call Changed; LoadFromStream, SetHandle and Assign do so themselves once the new
// content is in place.
void TMetafile::Clear() {
  if (FHandle) DeleteEnhMetaFile(FHandle);
  FHandle = nullptr;
  FEmf.clear();
  FWmf.clear();
  FMMWidth = FMMHeight = 0;
  FInch = 0;
  FBounds = RECT{0, 0, 0, 0};
  FEnhanced = true;
}

// An inch is 2540 hundredths of a millimetre. Going through pixels rounds: 1000 reads as 38
// pixels, and setting 38 pixels stores 1005.
Integer TMetafile::GetWidth() const { return MulDiv(FMMWidth, 96, 2540); }
Integer TMetafile::GetHeight() const { return MulDiv(FMMHeight, 96, 2540); }
void TMetafile::SetWidth(Integer v) { SetMMWidth(MulDiv(v, 2540, 96)); }
void TMetafile::SetHeight(Integer v) { SetMMHeight(MulDiv(v, 2540, 96)); }

void TMetafile::SetMMWidth(Integer v) {
  if (v == FMMWidth) return;
  FMMWidth = v;
  Changed();
}
void TMetafile::SetMMHeight(Integer v) {
  if (v == FMMHeight) return;
  FMMHeight = v;
  Changed();
}
void TMetafile::SetInch(Word v) {
  if (v == FInch) return;
  FInch = v;
  Changed();
}
void TMetafile::SetEnhanced(bool v) {
  if (v == FEnhanced) return;
  FEnhanced = v;
  Changed();
}

// Needs bytes that passed CheckEnhMetafile, because the frame at offsets 24 to 39 is read
// unchecked. The size is taken before emf is moved away. Sides are subtracted in 64 bits and
// clamped, so extreme coordinates cannot overflow.
void TMetafile::SetFromEmf(std::string emf) {
  const auto* p = reinterpret_cast<const uint8_t*>(emf.data());
  // The frame is in hundredths of a millimetre, inclusive-inclusive.
  auto side = [p](size_t a, size_t b) {
    const int64_t v = int64_t(int32_t(ReadLE32(p + b))) - int64_t(int32_t(ReadLE32(p + a)));
    return Integer(std::clamp<int64_t>(v, -0x7FFFFFFF, 0x7FFFFFFF));
  };
  FMMWidth = side(24, 32);
  FMMHeight = side(28, 36);
  FEmf = std::move(emf);
}

void TMetafile::LoadFromStream(TStream* stream) {
  if (!stream) return;
  const Int64 rest = stream->Size() - stream->Position();
  // At least 22 bytes must be there, so the key and the placeable header's fields can be read
  // below without further checks.
  if (rest < 22 || rest > (Int64(1) << 30)) throw EInvalidGraphic("Metafile is not valid");
  std::string data(size_t(rest), '\0');
  stream->ReadBuffer(data.data(), Integer(rest));
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  size_t used = 0;
  if (ReadLE32(p) == kPlaceableKey) {
    std::string records = data.substr(kPlaceableSize);
    if (!CheckWinMetafile(records, used)) throw EInvalidGraphic("Metafile is not valid");
    // Cleared only after the records pass the check, here as in the EMF branch, so a file that is
    // refused leaves the current picture untouched.
    Clear();
    const SmallInt left = SmallInt(ReadLE16(p + 6)), top = SmallInt(ReadLE16(p + 8));
    const SmallInt right = SmallInt(ReadLE16(p + 10)), bottom = SmallInt(ReadLE16(p + 12));
    FInch = ReadLE16(p + 14);
    FBounds = RECT{left, top, right, bottom};
    // With no units per inch given, 1440 is assumed: a box 720 units wide is then 1270 hundredths
    // of a millimetre.
    const Integer inch = FInch ? FInch : 1440;
    FMMWidth = MulDiv(right - left, 2540, inch);
    FMMHeight = MulDiv(bottom - top, 2540, inch);
    records.resize(used);
    FWmf = std::move(records);
    FEnhanced = false;
    data.resize(kPlaceableSize + used);
  } else if (CheckEnhMetafile(data, used)) {
    Clear();
    data.resize(used);
    // Passed as a copy, because data itself is still handed to KeepOriginal below.
    SetFromEmf(data);
  } else {
    throw EInvalidGraphic("Metafile is not valid");
  }
  Changed();
  KeepOriginal(std::move(data));
}

// The handle is made on first use and kept until Clear. A failed conversion gives nullptr and is
// tried again on the next call.
HENHMETAFILE TMetafile::GetHandle() {
  if (FHandle) return FHandle;
  if (!FEmf.empty()) {
    FHandle = SetEnhMetaFileBits(UINT(FEmf.size()), reinterpret_cast<const BYTE*>(FEmf.data()));
  } else if (!FWmf.empty()) {
    FHandle = WinMetafileToEnhanced(FWmf, FMMWidth, FMMHeight, &FBounds);
  }
  return FHandle;
}

void TMetafile::SetHandle(HENHMETAFILE h) {
  const UINT n = GetEnhMetaFileBits(h, 0, nullptr);
  Clear();
  if (n) {
    std::string emf(n, '\0');
    GetEnhMetaFileBits(h, n, reinterpret_cast<BYTE*>(emf.data()));
    SetFromEmf(std::move(emf));
    FHandle = h;
  }
  Changed();
}

void TMetafile::SaveToStream(TStream* stream) {
  if (!stream || WriteOriginal(stream) || GetEmpty()) return;
  if (FEnhanced) {
    HENHMETAFILE h = GetHandle();
    const UINT n = h ? GetEnhMetaFileBits(h, 0, nullptr) : 0;
    if (!n) throw EInvalidGraphicOperation("Cannot convert the metafile");
    std::string out(n, '\0');
    GetEnhMetaFileBits(h, n, reinterpret_cast<BYTE*>(out.data()));
    stream->WriteString(out);
    return;
  }
  std::string records = FWmf;
  if (records.empty()) {
    HENHMETAFILE h = GetHandle();
    const UINT n = h ? GetWinMetaFileBits(h, 0, nullptr, MM_ANISOTROPIC, nullptr) : 0;
    if (!n) throw EInvalidGraphicOperation("Cannot convert the metafile");
    records.assign(n, '\0');
    GetWinMetaFileBits(h, n, reinterpret_cast<BYTE*>(records.data()), MM_ANISOTROPIC, nullptr);
  }
  const Word inch = FInch ? FInch : 1440;
  // Records of our own keep the box they were drawn in.
  const bool own = !FWmf.empty();
  const int32_t left = own ? FBounds.left : 0, top = own ? FBounds.top : 0;
  std::string out;
  AppendLE32(out, kPlaceableKey);
  AppendLE16(out, 0);
  AppendLE16(out, uint16_t(SmallInt(left)));
  AppendLE16(out, uint16_t(SmallInt(top)));
  // The far sides are rebuilt from the current size: left 100, width 2540 and 1440 units per inch
  // give right 1540.
  AppendLE16(out, uint16_t(SmallInt(int64_t(left) + MulDiv(FMMWidth, inch, 2540))));
  AppendLE16(out, uint16_t(SmallInt(int64_t(top) + MulDiv(FMMHeight, inch, 2540))));
  AppendLE16(out, inch);
  AppendLE32(out, 0);
  uint16_t sum = 0;
  // The checksum is the exclusive-or of the ten words written so far, so it must come after every
  // other header field.
  for (size_t i = 0; i + 1 < out.size(); i += 2) sum ^= ReadLE16(reinterpret_cast<const uint8_t*>(out.data()) + i);
  AppendLE16(out, sum);
  stream->WriteString(out + records);
}

void TMetafile::Assign(const TGraphic* source) {
  auto* m = dynamic_cast<const TMetafile*>(source);
  if (!m) {
    TGraphic::Assign(source);
    return;
  }
  // Must come before Clear, which would wipe the very content to be copied.
  if (m == this) return;
  Clear();
  // The handle is not copied: each picture deletes its own, so a shared one would be deleted
  // twice. GetHandle makes a new one here when needed.
  FEmf = m->FEmf;
  FWmf = m->FWmf;
  FEnhanced = m->FEnhanced;
  FMMWidth = m->FMMWidth;
  FMMHeight = m->FMMHeight;
  FInch = m->FInch;
  FBounds = m->FBounds;
  Changed();
  CopyOriginal(m);
}

void TMetafile::Draw(TCanvas* canvas, const TRect& r) {
  if (!canvas || GetEmpty()) return;
  HENHMETAFILE h = GetHandle();
  if (!h) return;
  RECT rr{r.Left, r.Top, r.Right, r.Bottom};
  PlayEnhMetaFile(canvas->GetHandle(), h, &rr);
}

// ---- TMetafileCanvas -----------------------------------------------------------------------------

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC referenceDevice)
    : TMetafileCanvas(metafile, referenceDevice, UnicodeString(), UnicodeString()) {}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, HDC referenceDevice, const UnicodeString& createdBy,
                                 const UnicodeString& description)
    : FMetafile(metafile) {
  if (!FMetafile) throw EInvalidOperation("Canvas does not allow drawing");
  HDC ref = referenceDevice ? referenceDevice : GetDC(nullptr);
  // HORZSIZE and VERTSIZE are in millimetres, so a device 320 mm wide gives 32000.
  const int mmX = GetDeviceCaps(ref, HORZSIZE) * 100, mmY = GetDeviceCaps(ref, VERTSIZE) * 100;
  const int resX = GetDeviceCaps(ref, HORZRES), resY = GetDeviceCaps(ref, VERTRES);
  if (FMetafile->GetMMWidth() == 0)
    FMetafile->SetMMWidth(FMetafile->GetWidth() == 0 ? mmX : MulDiv(FMetafile->GetWidth(), mmX, resX));
  if (FMetafile->GetMMHeight() == 0)
    FMetafile->SetMMHeight(FMetafile->GetHeight() == 0 ? mmY : MulDiv(FMetafile->GetHeight(), mmY, resY));
  const RECT frame{0, 0, FMetafile->GetMMWidth(), FMetafile->GetMMHeight()};
  UnicodeString comment;
  // Each of the two strings ends with a null character and one more closes the pair, the layout
  // CreateEnhMetaFileW expects.
  if (!createdBy.empty() || !description.empty()) comment = createdBy + u'\0' + description + u'\0' + u'\0';
  HDC dc = CreateEnhMetaFileW(referenceDevice, nullptr, &frame, comment.empty() ? nullptr : comment.c_str());
  // The borrowed screen context is released before the check below, so a failed creation does not
  // leak it.
  if (!referenceDevice) ReleaseDC(nullptr, ref);
  if (!dc) throw EOutOfResources("Out of system resources");
  SetHandle(dc);
}

TMetafileCanvas::~TMetafileCanvas() {
  HDC dc = GetHandle();
  // The context is detached from the canvas before closing, since CloseEnhMetaFile ends its life.
  // The picture then owns the resulting handle; if closing fails, it keeps what it had.
  SetHandle(nullptr);
  if (HENHMETAFILE h = CloseEnhMetaFile(dc)) FMetafile->SetHandle(h);
}
