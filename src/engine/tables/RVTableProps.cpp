// The table's published properties (their storing rules are those of the component stream), the
// background picture, and copying another table's properties.
#include "ComponentStream.h"
#include "Graphics.h"
#include "RVGrCache.h"
#include "RVTable.h"
#include "RVTableStreamPictures.h"
#include "RVThumbCache.h"
#include "RVEdit.h"

using TRVTablePropsItem = TRVTableItemInfo;

// The index is a template argument, so both accessors become plain member pointers that take no
// index, as an entry of the property table needs. The same index picks the default value, which
// keeps the name, the accessors and the default of an entry together. Idents gives the two
// functions that turn a colour into an identifier and back.
#define RV_TABLE_COLOR_PROP(Name, Index)                                               \
  Prop(Name, &TRVTablePropsItem::ColorProp<Index>, &TRVTablePropsItem::SetColorProp<Index>)                            \
      .Default(TRVTablePropsItem::GetDefaultColorValue(Index))                                         \
      .Idents(&ColorToIdent, &IdentToColor)

// These names are also the keys that the setters pass to ChangeIntProperty, so a renamed entry
// needs the same change in the setters' strings. BackgroundImage is not stored here because
// DefineProperties writes the picture as a binary property. CellPadding has no field of its own:
// it is derived from CellHPadding and CellVPadding.
RV_PUBLISHED(TRVTableItemInfo, RV_TABLE_COLOR_PROP("Color", rvtcColor),
             RV_TABLE_COLOR_PROP("BorderColor", rvtcBorderColor),
             RV_TABLE_COLOR_PROP("BorderLightColor", rvtcBorderLightColor),
             RV_TABLE_COLOR_PROP("CellBorderColor", rvtcCellBorderColor),
             RV_TABLE_COLOR_PROP("CellBorderLightColor", rvtcCellBorderLightColor),
             RV_TABLE_COLOR_PROP("VRuleColor", rvtcVRuleColor), RV_TABLE_COLOR_PROP("HRuleColor", rvtcHRuleColor),
             RV_TABLE_COLOR_PROP("HeadingRowColor", rvtcHeadingRowColor),
             RV_TABLE_COLOR_PROP("LastRowColor", rvtcLastRowColor),
             RV_TABLE_COLOR_PROP("OddRowsColor", rvtcOddRowsColor),
             RV_TABLE_COLOR_PROP("EvenRowsColor", rvtcEvenRowsColor),
             RV_TABLE_COLOR_PROP("FirstColumnColor", rvtcFirstColumnColor),
             RV_TABLE_COLOR_PROP("LastColumnColor", rvtcLastColumnColor),
             RV_TABLE_COLOR_PROP("OddColumnsColor", rvtcOddColumnsColor),
             RV_TABLE_COLOR_PROP("EvenColumnsColor", rvtcEvenColumnsColor),
             RV_TABLE_COLOR_PROP("CellOverrideColor", rvtcCellOverrideColor),
             Prop("HeadingRowCount", &TRVTablePropsItem::IntProp<rvtipHeadingRowCount>, &TRVTablePropsItem::SetIntProp<rvtipHeadingRowCount>)
                 .Default(0),
             Prop("RowBandSize", &TRVTablePropsItem::IntProp<rvtipRowBandSize>, &TRVTablePropsItem::SetIntProp<rvtipRowBandSize>).Default(1),
             Prop("ColBandSize", &TRVTablePropsItem::IntProp<rvtipColBandSize>, &TRVTablePropsItem::SetIntProp<rvtipColBandSize>).Default(1),
             Prop("Opacity", &TRVTablePropsItem::Opacity, &TRVTablePropsItem::SetOpacity).Default(100000),
             Prop("BackgroundImage", &TRVTablePropsItem::BackgroundImage, &TRVTablePropsItem::SetBackgroundImage).Stored(false),
             Prop("BackgroundStyle", &TRVTablePropsItem::BackgroundStyle, &TRVTablePropsItem::SetBackgroundStyle).Default(rvbsColor),
             Prop("Options", &TRVTablePropsItem::Options, &TRVTablePropsItem::SetOptions).Default(RVTableDefaultOptions),
             Prop("PrintOptions", &TRVTablePropsItem::PrintOptions, &TRVTablePropsItem::SetPrintOptions).Default(RVTableDefaultPrintOptions),
             Prop("BestWidth", &TRVTablePropsItem::BestWidth, &TRVTablePropsItem::SetBestWidth).Default(0),
             Prop("TextRowSeparator", &TRVTablePropsItem::TextRowSeparator, &TRVTablePropsItem::SetTextRowSeparator),
             Prop("TextColSeparator", &TRVTablePropsItem::TextColSeparator, &TRVTablePropsItem::SetTextColSeparator),
             Prop("BorderWidth", &TRVTablePropsItem::BorderWidth, &TRVTablePropsItem::SetBorderWidth).Default(0),
             Prop("BorderStyle", &TRVTablePropsItem::BorderStyle, &TRVTablePropsItem::SetBorderStyle).Default(rvtbRaised),
             Prop("BorderVSpacing", &TRVTablePropsItem::BorderVSpacing, &TRVTablePropsItem::SetBorderVSpacing).Default(2),
             Prop("BorderHSpacing", &TRVTablePropsItem::BorderHSpacing, &TRVTablePropsItem::SetBorderHSpacing).Default(2),
             Prop("VisibleBorders", &TRVTablePropsItem::VisibleBorders, &TRVTablePropsItem::SetVisibleBorders).Stored(&TRVTablePropsItem::IsVisibleBordersStored),
             Prop("CellHPadding", &TRVTablePropsItem::CellHPadding, &TRVTablePropsItem::SetCellHPadding).Stored(&TRVTablePropsItem::IsCellHPaddingStored),
             Prop("CellVPadding", &TRVTablePropsItem::CellVPadding, &TRVTablePropsItem::SetCellVPadding).Stored(&TRVTablePropsItem::IsCellVPaddingStored),
             Prop("CellPadding", &TRVTablePropsItem::GetCellPadding, &TRVTablePropsItem::SetCellPadding).Stored(&TRVTablePropsItem::IsCellPaddingStored),
             Prop("CellBorderStyle", &TRVTablePropsItem::CellBorderStyle, &TRVTablePropsItem::SetCellBorderStyle).Default(rvtbLowered),
             Prop("CellBorderWidth", &TRVTablePropsItem::CellBorderWidth, &TRVTablePropsItem::SetCellBorderWidth).Default(0),
             Prop("CellVSpacing", &TRVTablePropsItem::CellVSpacing, &TRVTablePropsItem::SetCellVSpacing).Default(2),
             Prop("CellHSpacing", &TRVTablePropsItem::CellHSpacing, &TRVTablePropsItem::SetCellHSpacing).Default(2),
             Prop("VRuleWidth", &TRVTablePropsItem::VRuleWidth, &TRVTablePropsItem::SetVRuleWidth).Default(0),
             Prop("HRuleWidth", &TRVTablePropsItem::HRuleWidth, &TRVTablePropsItem::SetHRuleWidth).Default(0),
             Prop("VOutermostRule", &TRVTablePropsItem::VOutermostRule, &TRVTablePropsItem::SetVOutermostRule).Default(false),
             Prop("HOutermostRule", &TRVTablePropsItem::HOutermostRule, &TRVTablePropsItem::SetHOutermostRule).Default(false))

// ---------------------------------------------------------------------------------------------
// Background

TGraphic* TRVTableItemInfo::BackgroundImage() const { return FBackground ? FBackground->Bitmap() : nullptr; }

// The pointer is borrowed from FBackground and dies with it. A change of the picture can drop the
// whole background, so callers fetch the holder again after AssignBackgroundImage.
TRVGraphicHolder* TRVTableItemInfo::BackgroundImageGraphicHolder() const {
  return FBackground ? FBackground->GraphicHolder.get() : nullptr;
}

// A table without a background object reads as rvbsColor, which is also the declared default.
// SetBackgroundStyle relies on this: rvbsColor on a bare table compares equal and creates nothing.
TRVItemBackgroundStyle TRVTableItemInfo::BackgroundStyle() const {
  return FBackground ? FBackground->ItemBackStyle() : rvbsColor;
}

// Returns the table to the null state that the getters read as no picture and rvbsColor.
void TRVTableItemInfo::FreeEmptyBackground() {
  if (FBackground && FBackground->Empty()) FBackground.reset();
}

void TRVTableItemInfo::AfterBackgroundChange() {
  if (FInplaceEditor) FInplaceEditor->Invalidate();
  // The main document need not be a formatted one; the cast then gives nil and this step is left
  // out.
  if (auto* main = dynamic_cast<TCustomRVFormattedData*>(FRows->MainRVData())) main->ResetAniBackground();
}

// Copy decides the ownership: with true the caller keeps Graphic, with false the background takes
// the object itself, which is how the undo helpers move pictures. An empty Graphic on a table
// without a background is not taken at all, so a caller that passes false must check afterwards
// who holds it.
void TRVTableItemInfo::AssignBackgroundImage(TGraphic* Graphic, bool Copy) {
  // Compares the objects, not their contents. Without this the background would be given its own
  // picture as the source of the replacement.
  if (Graphic == BackgroundImage()) return;
  TCustomRVData* main = FRows->MainRVData();
  // An empty picture creates no background, but it can still replace the picture of an existing
  // one.
  if (!FBackground && Graphic && !Graphic->GetEmpty())
    FBackground = std::make_unique<TRVBackground>(false, RVGetGraphicCache(main));
  if (FBackground) {
    // The thumbnail shows the old picture, so it leaves both the cache and the background before
    // the new one is assigned.
    if (FBackground->HasThumbnail()) {
      if (TRVThumbnailCache* cache = RVGetThumbnailCache(main)) cache->RemoveThumbnail(this);
      FBackground->FreeThumbnail();
    }
    FBackground->AssignImage(Graphic, main, Copy, this);
  }
  // Has to follow the assignment, which may have just cleared the picture.
  FreeEmptyBackground();
  AfterBackgroundChange();
}

// ---------------------------------------------------------------------------------------------
// Copying another table's properties

void TRVTableItemInfo::AssignProperties(TRVTableItemInfo* Source) {
  // The options, the file name and the separators go straight into the fields and leave no undo
  // record. The values that go through setters follow the usual path, so on an inserted table in
  // an editing document each change is recorded by itself.
  FOptions = Source->FOptions;
  FPrintOptions = Source->FPrintOptions;
  SetBestWidth(Source->BestWidth());
  // The setter assigns a copy, so Source keeps its picture. A nil picture in Source clears the one
  // here.
  SetBackgroundImage(Source->BackgroundImage());
  SetBackgroundStyle(Source->BackgroundStyle());
  FBackgroundImageFileName = Source->FBackgroundImageFileName;
  SetIntProp<rvtipHeadingRowCount>(Source->IntProp<rvtipHeadingRowCount>());
  FTextRowSeparator = Source->FTextRowSeparator;
  FTextColSeparator = Source->FTextColSeparator;
  SetBorderWidth(Source->BorderWidth());
  SetBorderStyle(Source->BorderStyle());
  SetBorderVSpacing(Source->BorderVSpacing());
  SetBorderHSpacing(Source->BorderHSpacing());
  SetCellBorderWidth(Source->CellBorderWidth());
  SetOpacity(Source->Opacity());
  SetCellHPadding(Source->CellHPadding());
  SetCellVPadding(Source->CellVPadding());
  SetCellBorderStyle(Source->CellBorderStyle());
  SetVRuleWidth(Source->VRuleWidth());
  SetHRuleWidth(Source->HRuleWidth());
  SetCellVSpacing(Source->CellVSpacing());
  SetCellHSpacing(Source->CellHSpacing());
  SetVOutermostRule(Source->VOutermostRule());
  SetHOutermostRule(Source->HOutermostRule());
  SetIntProp<rvtipRowBandSize>(Source->IntProp<rvtipRowBandSize>());
  SetIntProp<rvtipColBandSize>(Source->IntProp<rvtipColBandSize>());
  // Relies on the colour indexes running from 0 to RVTableColorCount - 1 without gaps.
  for (Integer i = 0; i < RVTableColorCount; ++i)
    SetColor(static_cast<TRVTableColorProperty>(i), Source->GetColor(static_cast<TRVTableColorProperty>(i)));
}

void TRVTableItemInfo::DefineProperties(TFiler& Filer) {
  TRVFullLineItemInfo::DefineProperties(Filer);
  // Without save information the picture is not written, whatever the table holds.
  const bool pictures = FStreamSaveInfo && FStreamSaveInfo->SavePictures;
  TRVGraphicHolder* holder = BackgroundImageGraphicHolder();
  // The last argument governs writing alone. The reader is registered regardless, so a picture in
  // the stream is loaded even into a table that has none yet.
  Filer.DefineBinaryProperty(
      u"BackgroundImg",
      [this](TStream& Stream) {
        // Goes past SetBackgroundImage, so loading records no undo step. The graphic is copied and
        // the reader's object is not taken over.
        RVTableReadBackgroundImg(Stream, FRows->MainRVData(),
                                 [this](TGraphic* Graphic) { AssignBackgroundImage(Graphic, true); });
      },
      [this](TStream& Stream) { RVTableWriteBackgroundImg(Stream, BackgroundImageGraphicHolder()); },
      pictures && holder && !holder->IsEmpty());
}
