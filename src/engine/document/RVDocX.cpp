/*
 * Keeps what one DocX export shares between its parts: relationship lists made on demand, pictures
 * written to the package, and a record of which image-list pictures are stored and which parts
 * refer to them. AddImageListImage chooses a stored form, has MarkImageListImage record the use,
 * and passes the bytes to AddGraphic only on the first one. The record is made for CurPart, so
 * that must be set before a picture is added. Nested documents are written with the same saving
 * data and so add to the same record.
 */
#include "RVDocX.h"

#include "CRVData.h"

#include "Graphics.h"
#include "ImgList.h"
#include "Pictures.h"
#include "RVErrors.h"
#include "RVGrHandler.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVDocXPartsList, TRVIntegerList)
RV_IMPLEMENT_CLASS(TRVDocXRelationCatalog, TObject)
RV_IMPLEMENT_CLASS(TRVDocXImageListItem, TObject)
RV_IMPLEMENT_CLASS(TRVDocXSavingData, TObject)

// ---------------------------------------------------------------------------------------------
// TRVDocXPartsList

TRVDocXParts TRVDocXPartsList::GetItems(Integer Index) const {
  // Each set lives in the integer list as a plain number, where 0 is the empty set; the ten parts
  // fit the 16 bits kept here.
  return TRVDocXParts::FromBits(static_cast<uint16_t>(Get(Index)));
}

void TRVDocXPartsList::SetItems(Integer Index, TRVDocXParts Value) {
  Put(Index, static_cast<Integer>(static_cast<uint16_t>(Value.Bits())));
}

void TRVDocXPartsList::IncludePart(Integer Index, TRVDocXPart Part) { SetItems(Index, GetItems(Index) + Part); }

// ---------------------------------------------------------------------------------------------
// TRVDocXRelationCatalog

TRVDocXRelationCatalog::TRVDocXRelationCatalog() = default;
TRVDocXRelationCatalog::~TRVDocXRelationCatalog() = default;

// The pointer being set is what makes IsEmpty false, even if no string is ever added, so code that
// only wants to look should ask IsEmpty first.
TRVStringList* TRVDocXRelationCatalog::Hyperlinks() {
  if (!FHyperlinks) FHyperlinks = std::make_unique<TRVStringList>();
  return FHyperlinks.get();
}

TRVStringList* TRVDocXRelationCatalog::Images() {
  if (!FImages) FImages = std::make_unique<TRVStringList>();
  return FImages.get();
}

// ---------------------------------------------------------------------------------------------
// TRVDocXImageListItem

TRVDocXImageListItem::TRVDocXImageListItem(TCustomImageList* AImageList)
    : ImageList(AImageList), SavedIndices(std::make_unique<TRVDocXPartsList>()) {
  // Without an image list there are no sets at first; MarkImageListImage appends them as indices
  // come up.
  const Integer n = AImageList ? AImageList->Count() : 0;
  for (Integer i = 0; i < n; i++) SavedIndices->Add(0);
}

TRVDocXImageListItem::~TRVDocXImageListItem() = default;

// ---------------------------------------------------------------------------------------------
// TRVDocXSavingData

TRVDocXSavingData::TRVDocXSavingData(IRVDocXPackage* AZip)
    : FZip(AZip),
      ListOverrideOffsetsList1(std::make_unique<TRVIntegerList>()),
      ListOverrideOffsetsList2(std::make_unique<TRVIntegerList>()) {}

TRVDocXSavingData::~TRVDocXSavingData() = default;

// The part's ordinal is the array index, so RVDocXPartCount has to follow the last enumerator.
TRVDocXRelationCatalog* TRVDocXSavingData::GetCatalogs(TRVDocXPart Part) {
  auto& c = FCatalogs[Part];
  if (!c) c = std::make_unique<TRVDocXRelationCatalog>();
  return c.get();
}

TRVList* TRVDocXSavingData::ImageLists() {
  if (!FImageLists) FImageLists = std::make_unique<TRVList>();
  return FImageLists.get();
}

void TRVDocXSavingData::AddGraphic(TGraphic* Graphic, const TRVAnsiString& FileName) {
  TRVMemoryStream data;
  // The picture goes through memory because the package takes an entry as one block of known size.
  if (Graphic) Graphic->SaveToStream(&data);
  // An entry's size has 32 bits: a larger picture is refused like any other that cannot be stored.
  if (!Graphic || !FZip || data.Size() > Int64(0xFFFFFFFF) ||
      !FZip->Add("word/media/" + FileName, data.Memory(), static_cast<Cardinal>(data.Size())))
    RaiseVazeVedaError(TRVErrorMessage::rverrDocXImage);
}

void TRVDocXSavingData::AddImageListImage(TCustomImageList* ImageList, Integer ImageIndex, TRVAnsiString& FileName,
                                          TRVAnsiString& RelId) {
  FileName.clear();
  RelId.clear();
  if (!ImageList || ImageIndex < 0 || ImageIndex >= ImageList->Count()) return;
  TRVGraphicHandler* handler = RVGraphicHandler();
  // The stored form: a PNG made from the icon keeps the picture's transparency; failing that the
  // icon itself, except in the numbering part (bullets there take no icons); failing that the
  // bitmap, as PNG where a PNG class exists.
  std::unique_ptr<TGraphic> picture;
  // Declared outside the block because an icon whose PNG conversion failed is reused as the next
  // choice. When the handler cannot convert icons it stays null, and the bitmap is used directly.
  std::unique_ptr<TIcon> icon;
  TRVDocXImageListPicType type = rvdxilptBitmap;
  if (handler->CanConvertIconToPng()) {
    icon = std::make_unique<TIcon>();
    ImageList->GetIcon(ImageIndex, icon.get());
    picture.reset(handler->IconToPng(icon.get()));
    if (picture) {
      HasPng = true;
      type = rvdxilptPng;
    }
  }
  if (!picture && icon && CurPart != rvdocxpNumbering) {
    picture = std::move(icon);
    HasIcons = true;
    type = rvdxilptIcon;
  }
  if (!picture) {
    auto bitmap = std::make_unique<TBitmap>();
    ImageList->GetBitmap(ImageIndex, bitmap.get());
    if (handler->IsPngClassAssigned()) picture.reset(handler->BitmapToPng(bitmap.get()));
    if (picture) {
      HasPng = true;
      type = rvdxilptPng;
    } else {
      picture = std::move(bitmap);
      HasBitmaps = true;
      type = rvdxilptBitmap;
    }
  }
  bool isNew = false;
  // The format is part of the entry's key, so it must be final by now. Picture 4 of entry 1 gets a
  // name starting "bullet1_4." and the identifier "prId1_4"; the underscore keeps it apart from
  // the plain "prId" numbers of item pictures.
  const Integer entry = MarkImageListImage(ImageList, ImageIndex, type, isNew);
  const TRVAnsiString suffix = std::to_string(entry) + "_" + std::to_string(ImageIndex);
  FileName = "bullet" + suffix + "." + UnicodeToUTF8(handler->GetGraphicExt(picture.get()));
  if (isNew) AddGraphic(picture.get(), FileName);
  RelId = "prId" + suffix;
}

bool TRVDocXSavingData::HasImageListImagesFor(TRVDocXPart Part) {
  // Tests the field instead of calling ImageLists(), so that asking does not create the list.
  if (!FImageLists) return false;
  for (Integer i = 0; i < FImageLists->Count(); i++) {
    auto* item = static_cast<TRVDocXImageListItem*>(FImageLists->Get(i));
    for (Integer j = 0; j < item->SavedIndices->Count(); j++)
      if (item->SavedIndices->GetItems(j).Contains(Part)) return true;
  }
  return false;
}

Integer TRVDocXSavingData::MarkImageListImage(TCustomImageList* ImageList, Integer ImageIndex,
                                              TRVDocXImageListPicType PicType, bool& IsNew) {
  IsNew = false;
  TRVList* lists = ImageLists();
  TRVDocXImageListItem* item = nullptr;
  Integer entry = 0;
  for (; entry < lists->Count(); entry++) {
    auto* candidate = static_cast<TRVDocXImageListItem*>(lists->Get(entry));
    if (candidate->ImageList == ImageList && candidate->PicsType == PicType) {
      item = candidate;
      break;
    }
  }
  if (!item) {
    auto made = std::make_unique<TRVDocXImageListItem>(ImageList);
    made->PicsType = PicType;
    item = made.get();
    // The entry's position becomes part of file names and identifiers, so entries must not be
    // removed or reordered during an export.
    entry = lists->Add(made.release());
  }
  // A negative index only finds or makes the entry: no picture is marked and IsNew stays false.
  if (ImageIndex < 0) return entry;
  // The image list may have grown since the entry was made: its new pictures get sets too.
  while (item->SavedIndices->Count() <= ImageIndex) item->SavedIndices->Add(0);
  // Must be read before the part is included, since the set is never empty afterwards. A picture
  // used in the main part and then in a header is new only the first time, but ends with both
  // parts in its set.
  IsNew = item->SavedIndices->GetItems(ImageIndex).Empty();
  item->SavedIndices->IncludePart(ImageIndex, CurPart);
  return entry;
}

TRVAnsiString RVGetOOXMLSubDocument(TCustomRVData* Document, TRVDocXSavingData* SavingData, bool HiddenParent) {
  if (!Document) return "<w:p/>";
  TRVMemoryStream ms;
  Document->SaveOOXMLDocumentToStream(ms, {}, false, false, true, HiddenParent, clNone, nullptr, SavingData);
  // The length is passed explicitly because the stream's bytes carry no terminating zero.
  return TRVAnsiString(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}
