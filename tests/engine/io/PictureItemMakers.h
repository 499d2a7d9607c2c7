// The application's item maker of the pictures of an RTF read (the reading properties'
// OnCustomImageItem) in each answer it may give, and a bitmap that counts the live ones: the
// import's tests and the fuzz targets that read RTF (fuzz/FuzzPictureHandlers.h) play the same
// handlers.
#pragma once

#include <cstdint>
#include <memory>

#include "Graphics.h"
#include "RVGrHandler.h"
#include "RVGraphicItem.h"
#include "RVRTFProps.h"
#include "SysUtils.h"

// A 2 x 2 bitmap that counts the live ones, so that a test sees whether a graphic given to a read
// is freed exactly once. It has no class record of its own: a copy made through the graphic
// handler is a plain bitmap, which the count leaves out.
class TCountedBitmap : public TBitmap {
 public:
  TCountedBitmap() {
    ++Live;
    SetSize(2, 2);
  }
  ~TCountedBitmap() override { --Live; }
  static inline int Live = 0;
};

// What the item maker answers. The fuzz targets take it from three bits of their mode, in this
// order, so that their seeds keep choosing the same answers.
enum TPictureItemAnswer : uint8_t {
  piaNone,             // no item maker: the import makes its own items
  piaItemOfIt,         // a picture item of the graphic
  piaCopyAndFree,      // a picture item of a copy, and the graphic to be freed
  piaNoItem,           // no item, nothing asked
  piaNoItemAndFree,    // no item, and the graphic to be freed
  piaItemOfItAndFree,  // a picture item of the graphic, and the graphic to be freed as well
  piaLinkItemOfIt,     // a picture item of the graphic, a hot one where the picture is a link
  piaFails,            // the maker fails
};

// The item maker of an answer; empty for piaNone.
inline decltype(TRVRTFReaderProperties::OnCustomImageItem) RVPictureItemMaker(TPictureItemAnswer Answer) {
  if (Answer == piaNone) return nullptr;
  return [Answer](TCustomRVData* Data, TGraphic* Graphic, bool Link, TCustomRVItemInfo*& Item, bool& FreeGraphic,
                  TRVRTFPicture*, const UnicodeString&, TRVUnicodeString&) {
    // A picture with nothing to show gets no item of the application's.
    if (!Graphic && Answer != piaFails) return;
    switch (Answer) {
      case piaItemOfIt: Item = new TRVGraphicItemInfo(Data, Graphic, rvvaBaseline); break;
      case piaCopyAndFree: {
        std::unique_ptr<TGraphic> copy(RVGraphicHandler()->Clone(Graphic));
        if (!copy) break;
        Item = new TRVGraphicItemInfo(Data, copy.get(), rvvaBaseline);
        copy.release();
        FreeGraphic = true;
        break;
      }
      case piaNoItemAndFree: FreeGraphic = true; break;
      case piaItemOfItAndFree:
        Item = new TRVGraphicItemInfo(Data, Graphic, rvvaBaseline);
        FreeGraphic = true;
        break;
      case piaLinkItemOfIt:
        Item = Link ? new TRVHotGraphicItemInfo(Data, Graphic, rvvaBaseline)
                    : new TRVGraphicItemInfo(Data, Graphic, rvvaBaseline);
        break;
      case piaFails: throw Exception(u"No item for this picture");
      default: break;
    }
  };
}
