/*
 * Registers the test picture and its part with their base classes and publishes their properties
 * by name; Unsettable gets a getter but no setter, so it can just be read.
 */
#include "PropTestItem.h"

RV_IMPLEMENT_CLASS(TPropTestPart, TPersistent)
RV_PUBLISHED(TPropTestPart, Prop("Level", &TPropTestPart::Level, &TPropTestPart::SetLevel),
             Prop("Label", &TPropTestPart::Label, &TPropTestPart::SetLabel))
RV_IMPLEMENT_CLASS(TPropTestItem, TRVGraphicItemInfo)
RV_PUBLISHED(TPropTestItem, Prop("PicWidth", &TPropTestItem::PicWidth, &TPropTestItem::SetPicWidth),
             Prop("PicHeight", &TPropTestItem::PicHeight, &TPropTestItem::SetPicHeight),
             Prop("AltText", &TPropTestItem::AltText, &TPropTestItem::SetAltText),
             Prop("Unsettable", &TPropTestItem::Unsettable))
