/*
 * Holds one graphic whose class is chosen at run time and makes it from another graphic, a file or
 * a component stream. Each of these ways creates the new object through its class's factory, fills
 * it and only then moves it into FGraphic, so a load that raises leaves the old graphic in place.
 * Streaming enters at DefineProperties, which hands ReadData and WriteData to the filer; those two
 * must agree on the layout byte for byte. The end of the file draws the one bitmap resource it
 * knows by name.
 */
#include "Picture.h"

#include <algorithm>

#include "Classes.h"
#include "ComponentStream.h"
#include "Graphics.h"
#include "Pictures.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE(TPicture, TPersistent)

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* Value) {
  if (!Value) {
    FGraphic.reset();
    return;
  }
  if (Value == FGraphic.get()) return;
  // The copy has the run-time class of the source, so a picture given a TPngImage holds a
  // TPngImage.
  TObject* made = Value->ClassType()->Create();
  auto* copy = dynamic_cast<TGraphic*>(made);
  if (!copy) {
    delete made;
    throw EInvalidGraphic(Format(u"Cannot assign a %s to a %s", {Value->ClassName(), ClassName()}));
  }
  std::unique_ptr<TGraphic> holder(copy);
  holder->Assign(Value);
  FGraphic = std::move(holder);
}

TBitmap* TPicture::Bitmap() {
  // The cast fails for an empty picture as well as for another class, so the result is not null.
  // The picture still owns the bitmap, and the pointer dies when the graphic is next replaced.
  if (!dynamic_cast<TBitmap*>(FGraphic.get())) FGraphic = std::make_unique<TBitmap>();
  return static_cast<TBitmap*>(FGraphic.get());
}

Integer TPicture::Width() const { return FGraphic ? FGraphic->GetWidth() : 0; }
Integer TPicture::Height() const { return FGraphic ? FGraphic->GetHeight() : 0; }

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    FGraphic.reset();
    return;
  }
  if (auto* p = dynamic_cast<TPicture*>(Source)) {
    Assign(static_cast<const TPicture*>(p));
    return;
  }
  TPersistent::Assign(Source);
}

void TPicture::LoadFromFile(const UnicodeString& FileName) {
  const UnicodeString ext = ExtractFileExt(FileName);
  TGraphicClass cls = FileFormatClass(ext);
  if (!cls) {
    // The message has a dot of its own: ".xyz" must show as "(.xyz)", not "(..xyz)".
    const UnicodeString bare = !ext.empty() && ext[0] == u'.' ? ext.substr(1) : ext;
    throw EInvalidGraphic(Format(u"Unknown picture file extension (.%s)", {bare}));
  }
  TObject* made = cls->Create();
  std::unique_ptr<TGraphic> graphic(dynamic_cast<TGraphic*>(made));
  if (!graphic) {
    delete made;
    throw EInvalidGraphic(Format(u"Unknown picture file extension (.%s)", {ext}));
  }
  graphic->LoadFromFile(FileName);
  FGraphic = std::move(graphic);
}

void TPicture::SaveToFile(const UnicodeString& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::RegisterFileFormat(const UnicodeString& Ext, const UnicodeString& Description, TClass GraphicClass) {
  ::RegisterFileFormat(Ext, Description, GraphicClass);
}

void TPicture::DefineProperties(TFiler& Filer) {
  TPersistent::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      u"Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, FGraphic != nullptr);
}

void TPicture::WriteData(TStream& Stream) const {
  if (!FGraphic) return;
  const std::string name = UnicodeToUTF8(FGraphic->ClassName());
  const Byte len = static_cast<Byte>(std::min<size_t>(name.size(), 255));
  Stream.WriteBuffer(&len, 1);
  Stream.WriteBuffer(name.data(), len);
  // A bitmap goes through memory first because its length must stand before its data: 310 bytes
  // are announced as 54, 1, 0, 0. Other graphics get no length, and ReadData takes all that is
  // left of the stream for them.
  if (dynamic_cast<TBitmap*>(FGraphic.get())) {
    TMemoryStream data;
    FGraphic->SaveToStream(&data);
    const uint32_t size = static_cast<uint32_t>(data.Size());
    const Byte le[4] = {Byte(size), Byte(size >> 8), Byte(size >> 16), Byte(size >> 24)};
    Stream.WriteBuffer(le, 4);
    data.SetPosition(0);
    if (size > 0) Stream.CopyFrom(data, size);
  } else {
    FGraphic->SaveToStream(&Stream);
  }
}

void TPicture::ReadData(TStream& Stream) {
  // Data that names no graphic class or does not load leaves the picture as it was.
  Byte len = 0;
  if (Stream.Read(&len, 1) != 1) return;
  std::string name(len, '\0');
  if (len && Stream.Read(name.data(), len) != len) return;
  TClass cls = GetClass(UTF8ToUnicode(name));
  // A bitmap stays readable when GetClass does not know its name.
  if (!cls && name == "TBitmap") cls = TBitmap::StaticClass();
  if (!cls || !cls->InheritsFrom(TGraphic::StaticClass())) return;
  TObject* made = cls->Create();
  std::unique_ptr<TGraphic> graphic(dynamic_cast<TGraphic*>(made));
  if (!graphic) {
    delete made;
    return;
  }
  try {
    TMemoryStream data;
    // Measured before the bitmap's length is read, hence the 4 taken off below: with 100 bytes
    // left, a length above 96 is refused.
    Int64 rest = Stream.Size() - Stream.Position();
    if (dynamic_cast<TBitmap*>(graphic.get())) {
      Byte le[4];
      if (Stream.Read(le, 4) != 4) return;
      const Int64 size = Int64(le[0]) | Int64(le[1]) << 8 | Int64(le[2]) << 16 | Int64(le[3]) << 24;
      if (size > rest - 4) return;
      rest = size;
    }
    // CopyFrom takes a count of 0 as "the whole stream".
    if (rest <= 0) return;
    data.CopyFrom(Stream, rest);
    data.SetPosition(0);
    graphic->LoadFromStream(&data);
  } catch (const Exception&) {
    return;
  }
  FGraphic = std::move(graphic);
}

namespace {

// "RV_BAD_PICTURE": a framed white square with a red cross, shown for a picture that cannot be
// read.
TBitmap* MakeBadPicture() {
  auto* bmp = new TBitmap(20, 20);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(clWhite);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(TRect(0, 0, 20, 20));
  c->Brush()->SetColor(clGray);
  c->FrameRect(TRect(0, 0, 20, 20));
  c->Pen()->SetColor(clRed);
  c->Pen()->SetWidth(2);
  c->MoveTo(5, 5);
  c->LineTo(15, 15);
  // As in GDI, LineTo leaves out its end point, so starting at 14 makes both strokes cover 5 to
  // 14.
  c->MoveTo(14, 5);
  c->LineTo(4, 15);
  return bmp;
}

}  // namespace

TBitmap* LoadBitmapResource(const UnicodeString& Name) {
  if (SameText(Name, u"RV_BAD_PICTURE")) return MakeBadPicture();
  return nullptr;
}
