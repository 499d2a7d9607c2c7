#include "Picture.h"

#include "Graphics.h"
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
  c->MoveTo(14, 5);
  c->LineTo(4, 15);
  return bmp;
}

}  // namespace

TBitmap* LoadBitmapResource(const UnicodeString& Name) {
  if (SameText(Name, u"RV_BAD_PICTURE")) return MakeBadPicture();
  return nullptr;
}
