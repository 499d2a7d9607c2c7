/*
 * Connects code that holds document data as a plain TObject to the layout layer. Each RVFormatted
 * helper looks up the formatted side through RVGetFormattedData, forwards the call when there is
 * one, and otherwise returns a neutral value or does nothing. No state is kept between calls.
 * RVCreatePrinterDC stands apart from the rest and turns a failure to reach the printer into a
 * null context.
 */
#include "RVLayoutServices.h"

#include "Printers.h"

IRVVudizOderEzuvInterface::~IRVVudizOderEzuvInterface() = default;
IRVRootOwner::~IRVRootOwner() = default;
IRVFormattedData::~IRVFormattedData() = default;

// A cast across two separate base classes of one object, which only the run-time type can resolve.
// A null RVData also gives nullptr, so the helpers below accept null.
IRVFormattedData* RVGetFormattedData(TObject* RVData) { return dynamic_cast<IRVFormattedData*>(RVData); }

Integer RVFormattedGetWidth(TObject* RVData) {
  IRVFormattedData* f = RVGetFormattedData(RVData);
  return f ? f->GetWidth() : 0;
}

TCanvas* RVFormattedGetFormatCanvasEx(TObject* RVData, TCanvas* DefCanvas) {
  IRVFormattedData* f = RVGetFormattedData(RVData);
  // A null result has two sources, no formatted side or a formatted document without such a
  // canvas, and the caller cannot tell them apart.
  return f ? f->GetFormatCanvasEx(DefCanvas) : nullptr;
}

void RVFormattedDoCurrentTextStyleConversion(TObject* RVData, Integer& StyleNo, Integer ParaStyleNo, Integer ItemNo,
                                             Integer UserData, bool ToWholeParagraphs) {
  if (IRVFormattedData* f = RVGetFormattedData(RVData))
    f->DoCurrentTextStyleConversion(StyleNo, ParaStyleNo, ItemNo, UserData, ToWholeParagraphs);
}

bool RVFormattedGetForceFieldHighlight(TObject* RVData) {
  IRVFormattedData* f = RVGetFormattedData(RVData);
  return f && f->GetForceFieldHighlight();
}

void RVFormattedDoJump(TObject* RVData, Integer JumpNo) {
  if (IRVFormattedData* f = RVGetFormattedData(RVData)) f->DoJump(JumpNo);
}

void RVFormattedSetControlHint(TObject* RVData, const UnicodeString& Hint) {
  if (IRVFormattedData* f = RVGetFormattedData(RVData)) f->SetControlHint(Hint);
}

void RVFormattedSetCursor(TObject* RVData, TCursor Cursor) {
  if (IRVFormattedData* f = RVGetFormattedData(RVData)) f->SetCursor(Cursor);
}

bool RVFormattedAllowAnimation(TObject* RVData) {
  IRVFormattedData* f = RVGetFormattedData(RVData);
  return f && f->AllowAnimation();
}

TClass RVFormattedGetStandardDrawLineInfoClass(TObject* RVData, TCustomRVItemInfo* Item, TParaInfo* ParaStyle) {
  IRVFormattedData* f = RVGetFormattedData(RVData);
  return f ? f->GetStandardDrawLineInfoClass(Item, ParaStyle) : nullptr;
}

TRVFontInfoCache* RVFormattedCreateFontInfoCache(TObject* RVData, TCanvas* ACanvas, TCanvas* AFormatCanvas) {
  IRVFormattedData* f = RVGetFormattedData(RVData);
  return f ? f->CreateFontInfoCache(ACanvas, AFormatCanvas) : nullptr;
}

HDC RVCreatePrinterDC() {
  // A printer that cannot be reached (no print system, a broken driver) means no context; the
  // callers then measure on the screen.
  try {
    return Printer()->CreateInfoDC();
  } catch (...) {
    return nullptr;
  }
}
