// The picture object of the component framework: it owns one graphic of any class and copies
// it, and the bitmap resources of the program.
#pragma once

#include <memory>

#include "Persistent.h"

class TGraphic;
class TBitmap;
class TFiler;
class TStream;

class TPicture : public TPersistent {
  RV_DECLARE_CLASS(TPicture)
 public:
  TPicture();
  ~TPicture() override;
  TGraphic* Graphic() const { return FGraphic.get(); }
  // Takes a copy of the graphic (nil empties the picture).
  void SetGraphic(const TGraphic* Value);
  // The graphic as a bitmap, replacing a graphic of another class by an empty bitmap.
  TBitmap* Bitmap();
  Integer Width() const;
  Integer Height() const;
  // From another picture (a copy of its graphic) or from a graphic; nil empties.
  void Assign(TPersistent* Source) override;
  void Assign(const TPicture* Source) { SetGraphic(Source ? Source->Graphic() : nullptr); }
  // Loads a file into a picture of the class registered for its extension; raises
  // EInvalidGraphic "Unknown picture file extension (.%s)" for an extension no class has, and
  // what the class's loading raises.
  void LoadFromFile(const UnicodeString& FileName);
  void SaveToFile(const UnicodeString& FileName);
  // The registry of picture classes by file extension (Pictures.h holds the table).
  static void RegisterFileFormat(const UnicodeString& Ext, const UnicodeString& Description, TClass GraphicClass);
  // Component streams keep the graphic as "Data": the graphic's class name as a short string,
  // then its data (a bitmap's with its 32-bit length in front).
  void DefineProperties(TFiler& Filer) override;

 private:
  void ReadData(TStream& Stream);
  void WriteData(TStream& Stream) const;
  std::unique_ptr<TGraphic> FGraphic;
};

// A bitmap resource of the program by name; nullptr when there is none of that name. The
// caller owns the bitmap.
TBitmap* LoadBitmapResource(const UnicodeString& Name);
