/*
 * Stores a background picture as a class name followed by its data, and restores it by creating a
 * graphic of that class or, with no class to go by, from the data alone. Both functions must keep
 * the same field order, since nothing in the stream marks the fields.
 */
#include "RVTableStreamPictures.h"

#include <memory>

#include "CRVData.h"
#include "Classes.h"
#include "Graphics.h"
#include "RVFMisc.h"
#include "RVGrCache.h"
#include "RVGrHandler.h"

namespace {
// A class name longer than this is no class name.
constexpr Integer RVTableMaxClassNameLength = 256;
}  // namespace

void RVTableWriteBackgroundImg(TStream& Stream, TRVGraphicHolder* Holder) {
  TGraphic* graphic = Holder ? Holder->GetGraphic() : nullptr;
  UnicodeString name = graphic ? graphic->ClassName() : UnicodeString();
  std::string bytes;
  bytes.reserve(name.size());
  for (Char c : name) bytes.push_back(static_cast<char>(c & 0xFF));
  Integer len = static_cast<Integer>(bytes.size());
  Stream.WriteBuffer(&len, 4);
  if (len > 0) Stream.WriteBuffer(bytes.data(), len);
  if (Holder) Holder->SaveToStream(Stream, true);
}

void RVTableReadBackgroundImg(TStream& Stream, TCustomRVData* RVData, const std::function<void(TGraphic*)>& Assign) {
  Integer len = 0;
  Stream.ReadBuffer(&len, 4);
  // Checked before the buffer is allocated, so a damaged length such as -1 or 300 raises the error
  // instead of sizing a string.
  if (len < 0 || len > RVTableMaxClassNameLength || len > Stream.Size() - Stream.Position())
    throw EReadError(u"Stream read error");
  std::string bytes(static_cast<size_t>(len), '\0');
  if (len > 0) Stream.ReadBuffer(bytes.data(), len);
  UnicodeString name;
  // Going through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
  for (char c : bytes) name.push_back(static_cast<Char>(static_cast<unsigned char>(c)));
  // Comes before the picture is read, so if reading throws, null is the last value Assign
  // received.
  Assign(nullptr);
  TRVDataRootProperties* props = RVData ? RVData->GetRootProperties() : nullptr;
  TGraphicClass cls = nullptr;
  if (!(props && props->RVFOptions.Contains(rvfoIgnoreGraphicClasses)))
    cls = RVGraphicHandler()->GetGraphicClass(name);
  std::unique_ptr<TGraphic> graphic;
  if (cls) {
    graphic.reset(RVGraphicHandler()->CreateGraphic(cls));
    if (graphic) RVFLoadPictureFromStream(Stream, graphic.get());
  } else {
    graphic.reset(RVFCreatePictureFromStream(Stream));
  }
  if (graphic) Assign(graphic.get());
}
