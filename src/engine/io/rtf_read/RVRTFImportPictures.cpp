// Pictures of an RTF read: picture items (or what the application makes of them), their sizes
// from the file's goal sizes and scales, character borders, links around them, and linked
// pictures loaded through the root.
#include <algorithm>
#include <cmath>

#include "CRVData.h"
#include "RVDataRootProps.h"
#include "RVGrHandler.h"
#include "RVGraphicItem.h"
#include "RVItem.h"
#include "RVRTFImport.h"
#include "RVStyle.h"
#include "Picture.h"
#include "SysUtils.h"

namespace {

// Pictures wider or taller than this (in style units of pixels) are not usable on a page.
constexpr Int64 kRVRTFMaxPictureSidePx = 32000;

TRVStyleLength RVRTFPictureScaled(TRVStyleLength Size, Integer ScalePercent, TRVStyleLength Limit) {
  // A scale of 0 or less means "as it is".
  const Integer scale = ScalePercent > 0 ? ScalePercent : 100;
  const Int64 v = std::llround(double(Size) * scale / 100.0);
  return static_cast<TRVStyleLength>(std::clamp<Int64>(v, 1, std::max<Int64>(Limit, 1)));
}

}  // namespace

void TRVRTFImport::ReaderNewPicture(TRVRTFPicture* RTFPicture, TGraphic* Graphic, TRVRTFPosition Position,
                                    const UnicodeString& FileName, bool& Inserted) {
  Inserted = false;
  // Who owns Graphic when: see RVRTFReader.h at OnNewPicture, and with the application's handler
  // RVRTFProps.h where OnCustomImageItem is declared. We answer Inserted for the reader's graphic
  // as soon as an item holds it: anything after that may fail, and the item frees it then.
  std::unique_ptr<TGraphic> owned(RTFPicture ? Graphic : nullptr);
  // 1.
  if (Props.SkipHiddenText() && Reader.RTFState().CharProps().Hidden) return;
  if (Props.LineBreaksAsParagraphs() && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
  UnicodeString target, extras, hint;
  const bool link = GetHyperlinkInfo(target, extras, hint);
  TRVDataRootEvents* events = RVData->GetAbsoluteRootData()->GetRootEvents();
  std::unique_ptr<TCustomRVItemInfo> item;
  TRVUnicodeString name;
  if (Props.OnCustomImageItem) {
    // 2. Who owns Graphic before and after the handler, and what a handler that answers otherwise
    // gets: see RVRTFProps.h where OnCustomImageItem is declared. Until the handler returns, a
    // picture group's stays in owned and another with the reader.
    TCustomRVItemInfo* made = nullptr;
    bool freeGraphic = false;
    Props.OnCustomImageItem(CurrentRVData, Graphic, link, made, freeGraphic, RTFPicture, FileName, name);
    item.reset(made);
    if (!item) return;
    if (freeGraphic && item->AsImage() != Graphic) {
      owned.reset();
      if (!RTFPicture) delete Graphic;
    } else {
      owned.release();
    }
    // Before the hyperlink event, which may fail.
    if (!RTFPicture) Inserted = true;
    if (link && events) {
      TRVTag tag = item->Tag();
      events->ReadHyperlink(RVData, target, extras, rvlfRTF, item->StyleNo, tag, name);
      item->SetTag(tag);
    }
  } else {
    // 3. A picture whose group held no data reaches here as an empty graphic: it has nothing
    // to show and no size, so it counts as missing.
    if (Graphic && RTFPicture && Graphic->GetEmpty()) {
      owned.reset();
      Graphic = nullptr;
    }
    TGraphic* readersGraphic = nullptr;
    if (!Graphic) {
      if (RTFPicture && RTFPicture->ShpPict) return;
      TGraphic* bad = FRVStyle->InvalidPicture() ? FRVStyle->InvalidPicture()->Graphic() : nullptr;
      if (!bad) return;
      owned.reset(RVGraphicHandler()->CreateGraphic(bad->ClassType()));
      if (!owned) return;
      owned->Assign(bad);
    } else if (!RTFPicture) {
      readersGraphic = Graphic;
    }
    Integer styleNo = -3;
    TRVTag tag;
    if (link && events) events->ReadHyperlink(RVData, target, extras, rvlfRTF, styleNo, tag, name);
    UnicodeString fieldName;
    TRVDataRootEvents* dataEvents = CurrentRVData->GetAbsoluteRootData()->GetRootEvents();
    if (dataEvents && dataEvents->IsOnReadMergeFieldAssigned() && GetMergeFieldName(fieldName) && !fieldName.empty())
      dataEvents->ReadMergeField(CurrentRVData, fieldName, UnicodeString(), rvlfRTF, styleNo, tag, name);
    item = RVCreateItemByStyleNo(styleNo, CurrentRVData);
    auto* picture = dynamic_cast<TRVGraphicItemInfo*>(item.get());
    // A handler that asks for something other than a picture cannot be given this one.
    if (!picture) throw Exception(u"The hyperlink handler made a picture into an item of another kind");
    // The item holds the reader's graphic from here: the reader lets it go, whatever becomes of
    // the item (setting the image may fail once the item holds it).
    if (readersGraphic) Inserted = true;
    picture->SetImage(readersGraphic ? readersGraphic : owned.release(), CurrentRVData);
    item->SetTag(tag);
  }
  // 4.
  item->ConvertToDifferentUnits(FRVStyle, rvstuPixels, FRVStyle->Units(), true);
  auto* picture = dynamic_cast<TRVGraphicItemInfo*>(item.get());
  TGraphic* image = picture ? picture->Image() : nullptr;
  if (picture && RTFPicture && image) {
    TRVGraphicHandler* handler = RVGraphicHandler();
    const bool force = handler->GetGraphicType(image) == rvgtMetafile || RTFPicture->PicScaleX != 100 ||
                       RTFPicture->PicScaleY != 100 || RTFPicture->SuggestedWidthTw > 0 ||
                       RTFPicture->SuggestedHeightTw > 0;
    const TRVStyleLength limit = FRVStyle->DifferentUnitsToUnits(kRVRTFMaxPictureSidePx, rvstuPixels);
    const TRVStyleLength ownW = FRVStyle->DifferentUnitsToUnits(image->GetWidth(), rvstuPixels);
    const TRVStyleLength ownH = FRVStyle->DifferentUnitsToUnits(image->GetHeight(), rvstuPixels);
    const TRVStyleLength w =
        RTFPicture->SuggestedWidthTw > 0 ? FRVStyle->TwipsToUnits(RTFPicture->SuggestedWidthTw) : ownW;
    const TRVStyleLength h =
        RTFPicture->SuggestedHeightTw > 0 ? FRVStyle->TwipsToUnits(RTFPicture->SuggestedHeightTw) : ownH;
    if (force || w != ownW) picture->ImageWidth = RVRTFPictureScaled(w, RTFPicture->PicScaleX, limit);
    if (force || h != ownH) picture->ImageHeight = RVRTFPictureScaled(h, RTFPicture->PicScaleY, limit);
  }
  // 5.
  const TRVRTFCharProperties& cp = Reader.RTFState().CharProps();
  if (cp.BorderWidthTw > 0 && cp.BorderType != rtf_brdr_None) {
    item->SetExtraIntProperty(rvepBorderWidth, FRVStyle->TwipsToUnits(cp.BorderWidthTw));
    item->SetExtraIntProperty(rvepBorderColor, static_cast<Integer>(cp.BorderColor));
    item->SetExtraIntProperty(rvepSpacing, FRVStyle->TwipsToUnits(cp.BorderSpacingTw));
  }
  // 6.
  item->ParaNo = ParaNoForPosition(Position);
  if (!hint.empty()) item->SetHint(hint);
  if (RVData->GetAbsoluteRootData()->Options().Contains(rvoAssignImageFileNames) && events)
    item->SetExtraStrProperty(rvespImageFileName, events->GetImageFileName(FileName));
  // 7.
  item->BeforeLoading(rvlfRTF);
  InsertItem(name, std::move(item), Position);
  Inserted = true;
}

void TRVRTFImport::ReaderImportPicture(const UnicodeString& Location, TGraphic*& Graphic, bool& Invalid) {
  TRVDataRootEvents* events = CurrentRVData->GetAbsoluteRootData()->GetRootEvents();
  Graphic = events ? events->ImportPicture(Location, 0, 0, Invalid) : nullptr;
}
