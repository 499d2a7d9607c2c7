/*
 * Places one picture from an image list inside the text, either as a plain image or as a jump that
 * can show a second picture under the mouse. The item holds only a pointer to the list plus an
 * index, so sizes, painting and each export go back to the list for the pixels. RVF keeps the
 * list's Tag and the index instead of the image, and loading asks the document's events for the
 * list with that Tag before it checks the index against it. The jump class builds on the bullet,
 * adding its second index to the end of the same header text and reading it after the bullet's
 * part.
 */
#include "RVBulletItem.h"

#include <algorithm>
#include "RVHtmlSave.h"

#include "CRVData.h"
#include "Classes.h"
#include "Graphics.h"
#include "ImgList.h"
#include "RVClasses.h"
#include "RVDocX.h"
#include "RVDocXSaveFuncs.h"
#include "RVFMisc.h"
#include "RVFuncs.h"
#include "RVGrIn.h"
#include "RVHTMLFuncs.h"
#include "RVIOServices.h"
#include "RVLayoutServices.h"
#include "RVRTFPicture.h"
#include "RVRTFSave.h"
#include "RVStyle.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVBulletItemInfo, TRVRectItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVHotspotItemInfo, TRVBulletItemInfo, TCustomRVData*)

namespace {
// The static instance registers both classes before main runs. The numbers must equal the StyleNo
// values the constructors set, because they tie a stored style number to the class created for it.
struct TBulletUnitInit {
  TBulletUnitInit() {
    RVSetBuiltInItemClass(-6, TRVBulletItemInfo::StaticClass());
    RVSetBuiltInItemClass(-4, TRVHotspotItemInfo::StaticClass());
  }
} GBulletUnitInit;

// Scales screen pixels to device pixels; a null sad leaves the value as it is. For example, 16
// pixels at 96 per inch on a 600 per inch device become 16 * 600 / 96 = 100. The vertical twin
// uses its own resolutions, as a device may differ in the two directions.
Integer ToDeviceX(Integer v, const TRVScreenAndDevice* sad) {
  return sad ? MulDiv(v, sad->ppixDevice, sad->ppixScreen) : v;
}
Integer ToDeviceY(Integer v, const TRVScreenAndDevice* sad) {
  return sad ? MulDiv(v, sad->ppiyDevice, sad->ppiyScreen) : v;
}
}  // namespace

TRVBulletItemInfo::TRVBulletItemInfo(TCustomRVData* ARVData) : TRVRectItemInfo(ARVData) { StyleNo = -6; }

TRVBulletItemInfo::TRVBulletItemInfo(TCustomRVData* ARVData, Integer AImageIndex, TCustomImageList* AImageList,
                                     TRVVAlign AVAlign)
    : TRVRectItemInfo(ARVData) {
  StyleNo = -6;
  ImageIndex = AImageIndex;
  ImageList = AImageList;
  VAlign = AVAlign;
}

// The image fields are taken only when the source is a bullet or a descendant, while the base
// class gets any source. The list pointer is copied, not the list, so both items then draw from
// the same one.
void TRVBulletItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVBulletItemInfo*>(Source)) {
    ImageList = src->ImageList;
    ImageIndex = src->ImageIndex;
    NoHTMLImageSize = src->NoHTMLImageSize;
  }
  TRVRectItemInfo::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// Sizes: the list's size is in pixels at the document resolution.

Integer TRVBulletItemInfo::GetImageWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  // Without a list the image counts as zero wide. The list's size is returned whatever
  // PixelsPerInch says; scaling for a device happens in GetImageWidthEx.
  return ImageList ? ImageList->GetWidth() : 0;
}

Integer TRVBulletItemInfo::GetImageHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  return ImageList ? ImageList->GetHeight() : 0;
}

Integer TRVBulletItemInfo::GetImageWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  return ToDeviceX(GetImageWidth(ARVStyle, PixelsPerInch), sad);
}

Integer TRVBulletItemInfo::GetImageHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  return ToDeviceY(GetImageHeight(ARVStyle, PixelsPerInch), sad);
}

Integer TRVBulletItemInfo::GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  return GetBoxWidth(ARVStyle, PixelsPerInch);
}

Integer TRVBulletItemInfo::GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  return GetBoxHeight(ARVStyle, PixelsPerInch);
}

Integer TRVBulletItemInfo::GetWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  return GetBoxWidthEx(ARVStyle, sad, PixelsPerInch);
}

Integer TRVBulletItemInfo::GetHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  return GetBoxHeightEx(ARVStyle, sad, PixelsPerInch);
}

// A picture cannot be wrapped, so its smallest width is its full width. Without document data 96
// pixels per inch is assumed.
Integer TRVBulletItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) {
  return GetWidthEx(ARVData ? ARVData->GetRVStyle() : nullptr, sad, ARVData ? ARVData->GetPixelsPerInch() : 96);
}

// ---------------------------------------------------------------------------------------------
// Queries and properties

bool TRVBulletItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  // An item whose list could not be found while loading still reads successfully, because
  // CheckReadIndex accepts an index it has no list to compare with. Such an item answers false
  // here.
  if (Prop == rvbpValid) return ImageList != nullptr;
  return TRVRectItemInfo::GetBoolValue(Prop);
}

bool TRVBulletItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpDisplayActiveState:
    case rvbpImageSizeInDocDPI: return true;
    default: return TRVRectItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

bool TRVBulletItemInfo::SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) {
  if (Prop == rvepNoHTMLImageSize) {
    // A nonzero value sets the flag, and the getter gives it back as exactly 1.
    NoHTMLImageSize = Value != 0;
    return true;
  }
  return TRVRectItemInfo::SetExtraIntProperty(Prop, Value);
}

bool TRVBulletItemInfo::GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const {
  if (Prop == rvepNoHTMLImageSize) {
    Value = NoHTMLImageSize ? 1 : 0;
    return true;
  }
  return TRVRectItemInfo::GetExtraIntProperty(Prop, Value);
}

bool TRVBulletItemInfo::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  if (Prop == rveipcBulletImageIndex) {
    // The index is stored as given. The comparison with the list's Count is made by CheckReadIndex
    // during RVF loading, so a caller setting it here must pass an index that fits the list.
    ImageIndex = Value;
    return true;
  }
  return TRVRectItemInfo::SetExtraIntPropertyEx(Prop, Value);
}

bool TRVBulletItemInfo::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  if (Prop == rveipcBulletImageIndex) {
    Value = ImageIndex;
    return true;
  }
  return TRVRectItemInfo::GetExtraIntPropertyEx(Prop, Value);
}

bool TRVBulletItemInfo::SetExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value) {
  if (Prop == rvespAlt) {
    Alt = Value;
    return true;
  }
  return TRVRectItemInfo::SetExtraStrProperty(Prop, Value);
}

bool TRVBulletItemInfo::GetExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) const {
  if (Prop == rvespAlt) {
    Value = Alt;
    return true;
  }
  return TRVRectItemInfo::GetExtraStrProperty(Prop, Value);
}

// ---------------------------------------------------------------------------------------------
// Painting and printing

void TRVBulletItemInfo::Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                              TCustomRVData* ARVData, bool ForMetafile) {
  // The base class paints first so that the image lands on top of whatever it draws.
  TRVRectItemInfo::Paint(X, Y, Canvas, State, dli, ARVData, ForMetafile);
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!style || !Canvas || !ImageList) return;
  // clNone leaves the image untinted; a selected item is blended with the selection colour, which
  // depends on whether the control has the focus.
  TColor blend = clNone;
  if (State.Contains(rvidsSelected))
    blend = State.Contains(rvidsControlFocused) ? style->SelColor() : style->InactiveSelColor();
  Integer ppi = ARVData->GetPixelsPerInch();
  // The border sizes are in style units and must become pixels before they are added to X and Y,
  // which are pixels already.
  Integer bx = style->GetAsPixels(GetBorderWidth(), ppi, 1), by = style->GetAsPixels(GetBorderHeight(), ppi, 1);
  style->GraphicInterface()->DrawImageList(Canvas, ImageList, GetImageIndex(State.Contains(rvidsHover)), X + bx,
                                           Y + by, blend, ppi);
}

bool TRVBulletItemInfo::PrintToBitmap(TCanvas* Bkgnd, bool Preview, TCustomRVData* ARVData, Integer DItemNo,
                                      TRVMultiDrawItemPart* Part, TRVColorMode ColorMode) {
  if (!Bkgnd) return true;
  // The fill has to come before the image, so that its transparent parts show the item's own
  // background. With clNone whatever is already on the canvas stays visible there.
  if (BackgroundColor != clNone) {
    Bkgnd->Brush()->SetStyle(bsSolid);
    Bkgnd->Brush()->SetColor(BackgroundColor);
    Bkgnd->FillRect(Bkgnd->GetClipRect());
  }
  // Drawn unscaled at the bitmap's corner, with no border offset as in Paint. ImageIndex is used
  // directly because there is no hover state in print.
  if (ImageList) ImageList->Draw(Bkgnd, 0, 0, ImageIndex, true);
  return true;
}

// ---------------------------------------------------------------------------------------------
// RVF

Integer TRVBulletItemInfo::GetRVFExtraPropertyCount() const {
  // Must count exactly the lines SaveRVFExtraProperties writes, under the same conditions, since
  // SaveRVF puts the number in the header before those lines. With the flag set and a nonempty
  // Alt, 2 are added to the base count. A new property has to be added in both places.
  return TRVRectItemInfo::GetRVFExtraPropertyCount() + (NoHTMLImageSize ? 1 : 0) + (Alt.empty() ? 0 : 1);
}

void TRVBulletItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TRVRectItemInfo::SaveRVFExtraProperties(Stream);
  if (NoHTMLImageSize) RVWriteRVFExtraIntProperty(Stream, rvepNoHTMLImageSize, 1);
  if (!Alt.empty()) RVWriteRVFExtraStrProperty(Stream, rvespAlt, Alt);
}

// Writes the list's Tag and the image index separated by a space: Tag 3 and index 5 give "3 5". A
// missing list is written as 0. ReadRVFHeaderTail reads the numbers in this order.
TRVAnsiString TRVBulletItemInfo::GetRVFHeaderTail(TCustomRVData* ARVData) {
  return std::to_string(ImageList ? static_cast<Integer>(ImageList->Tag()) : 0) + " " + std::to_string(ImageIndex);
}

bool TRVBulletItemInfo::CheckReadIndex(TCustomRVData* ARVData, Integer& Index) const {
  // A negative index addresses no image in any list.
  if (Index < 0) return false;
  // Without a list there is no upper bound to test. With a Count of 4, indexes 0 to 3 pass and 4
  // goes on to the handling below.
  if (!ImageList || Index < ImageList->Count()) return true;
  TRVDataRootProperties* props = ARVData ? ARVData->GetRootProperties() : nullptr;
  // The warning is recorded whether the index is then replaced by 0 or refused, so the application
  // can learn of it in both cases. Index is a reference: the caller must store the value it holds
  // after the call.
  if (props) props->RVFWarnings.Include(rvfwConvLargeImageIdx);
  if (props && props->RVFOptions.Contains(rvfoConvLargeImageIdxToZero)) {
    Index = 0;
    return true;
  }
  return false;
}

bool TRVBulletItemInfo::ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings,
                                          bool& AssStyleNameUsed) {
  Integer tag = 0, index = 0;
  if (!RVFReadIntegerA(P, tag) || !RVFReadIntegerA(P, index)) return false;
  TRVDataRootEvents* events = ARVData ? ARVData->GetRootEvents() : nullptr;
  // The list has to be known before the index is checked, because its Count is the limit. On a
  // refused index the reading fails with ImageList already replaced but ImageIndex unchanged.
  ImageList = events ? events->RVFImageListNeeded(tag) : nullptr;
  if (!CheckReadIndex(ARVData, index)) return false;
  ImageIndex = index;
  while (*P == ' ') ++P;
  // Tells the hotspot reader whether a further number follows. After the spaces are skipped, "3 5"
  // is at its end, while "3 5 6" stops at the 6 with the flag false.
  FTailEnded = *P == 0 || *P == '\r' || *P == '\n';
  return true;
}

bool TRVBulletItemInfo::ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType,
                                    Integer LineNo, Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode,
                                    TRVFReadState& ReadState, bool UTF8Strings, bool& UTF8Complete,
                                    bool& AssStyleNameUsed, Integer PixelsPerInch) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Cardinal cp = style ? style->DefCodePage() : 0;
  if (LineNo == 0)
    Name = RVFDecodeString(s, UTF8Complete, cp);
  else
    ReadRVFExtraProperty(s, UTF8Strings, cp);
  return true;
}

void TRVBulletItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                                const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                                const TRVScreenAndDevice* PSaD) {
  // Bullets and hotspots alike keep their alignment in a "valign" line.
  bool valign = VAlign != rvvaBaseline;
  // The count in the header covers the name line, the optional alignment line and the extra
  // properties. If the base has none, a nonbaseline item with an Alt text has 1 + 1 + 1 = 3. The
  // alignment is counted here because GetRVFExtraPropertyCount does not include it.
  SaveRVFHeaderLine(Stream, ARVData, GetRVFExtraPropertyCount() + 1 + (valign ? 1 : 0), AParaNo, ForceSameAsPrev, 0);
  RVFWriteLine(Stream, RVFEncodeString(Name));
  if (valign) RVWriteRVFExtraIntProperty(Stream, rvepVAlign, VAlign);
  SaveRVFExtraProperties(Stream);
}

// ---------------------------------------------------------------------------------------------
// RTF and HTML

TRVAnsiString TRVBulletItemInfo::GetRTFCode(TRVStyle* RVStyle, Integer ColorIndex, const TRVAnsiString& ImageCode,
                                            bool HiddenParent) const {
  return WrapRTFBorderAndHidden(RVStyle, ColorIndex, ImageCode, HiddenParent);
}

// Collects the picture's RTF in a memory stream so that GetRTFCode can wrap it as a string. The
// object id is passed together with a flag saying whether the document supplied one; without
// document data the result is empty.
TRVAnsiString TRVBulletItemInfo::GetRTFImageCode(TCustomRVData* ARVData, Integer ItemNo) const {
  if (!ARVData) return {};
  Integer id = 0;
  const bool tagged = ARVData->GetRTFObjectId(ItemNo, id);
  TMemoryStream ms;
  RVWriteRTFImageListImage(ms, ImageList, ImageIndex, id, tagged, ARVData->GetRTFOptions());
  return ms.Bytes();
}

void TRVBulletItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  // Looks up the border colour in the export's table, so FillRTFTables must have run before the
  // text is written.
  const Integer colorNo = RVGetRTFColorNumber(SavingData ? SavingData->RTFTables : nullptr, BorderColor);
  Stream.WriteString(GetRTFCode(ARVData ? ARVData->GetRVStyle() : nullptr, colorNo, GetRTFImageCode(ARVData, ItemNo),
                                HiddenParent));
}

void TRVBulletItemInfo::FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                                      TCustomRVData* ARVData) {
  // RTF declares its colours ahead of the text that refers to them, so the colour is added in
  // advance, and only if there is a border to draw with it.
  if (RTFTables && BorderWidth > 0 && BorderColor != clNone) RTFTables->AddColor(BorderColor);
}

// The result begins and ends with a space, which lets GetHTMLCode put it between the other
// attributes without adding separators.
TRVAnsiString TRVBulletItemInfo::GetBulletHTMLAttributes(TRVStyle* RVStyle, TRVSaveOptions Options, bool UseCSS) {
  TRVAnsiString r;
  auto add = [&](const TRVAnsiString& s) {
    if (s.empty()) return;
    if (!r.empty()) r += " ";
    r += s;
  };
  if (UseCSS) {
    TRVAnsiString css;
    GetCSS(RVStyle, false, css, false);
    if (!css.empty()) add("style=\"" + css + "\"");
  }
  // The alternative text is written even when it is empty, unlike the style and hint attributes,
  // which are left out.
  add("alt=\"" + RVStringToHTMLString(RVMakeHTMLAttrStrW(Alt), Options, RVStyle) + "\"");
  if (!Hint().empty()) add(RVStringToHTMLString(RVMakeHintAttribute(rvsfHTML, Hint()), Options, RVStyle));
  // Without CSS the spacing has to go into the image's own attributes. Inner and outer spacing are
  // summed before conversion: Spacing 2 with OuterHSpacing 3 gives 5 units, then turned into HTML
  // pixels.
  if (!UseCSS && Spacing > 0 && RVStyle)
    add("hspace=" + RVQuoteHTMLAttrVal(std::to_string(RVStyle->GetAsHTMLPixels(Spacing + OuterHSpacing)), Options) +
        " vspace=" + RVQuoteHTMLAttrVal(std::to_string(RVStyle->GetAsHTMLPixels(Spacing + OuterVSpacing)), Options));
  return " " + r + " ";
}

TRVAnsiString TRVBulletItemInfo::GetHTMLCode(TRVStyle* RVStyle, TRVSaveOptions Options, bool UseCSS,
                                             const TRVAnsiString& IdAttr, const TRVAnsiString& ExtraImgStr,
                                             const UnicodeString& Location, const TRVAnsiString& EndingSlash) {
  return "<img" + IdAttr + ExtraImgStr + GetBulletHTMLAttributes(RVStyle, Options, UseCSS) + "src=\"" +
         RVStringToHTMLString(RVMakeHTMLAttrStrW(Location), Options, RVStyle) + "\"" + EndingSlash + ">";
}

// ---------------------------------------------------------------------------------------------
// Hotspots

TRVHotspotItemInfo::TRVHotspotItemInfo(TCustomRVData* ARVData) : TRVBulletItemInfo(ARVData) { StyleNo = -4; }

TRVHotspotItemInfo::TRVHotspotItemInfo(TCustomRVData* ARVData, Integer AImageIndex, Integer AHotImageIndex,
                                       TCustomImageList* AImageList, TRVVAlign AVAlign)
    : TRVBulletItemInfo(ARVData, AImageIndex, AImageList, AVAlign) {
  // Replaces the -6 that the bullet constructor has just set.
  StyleNo = -4;
  HotImageIndex = AHotImageIndex;
}

void TRVHotspotItemInfo::Assign(TPersistent* Source) {
  // When a plain bullet is assigned, the hot index keeps its former value, since the source has
  // none to give.
  if (auto* src = dynamic_cast<TRVHotspotItemInfo*>(Source)) HotImageIndex = src->HotImageIndex;
  TRVBulletItemInfo::Assign(Source);
}

bool TRVHotspotItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpJump:
    case rvbpAllowsFocus:
    case rvbpXORFocus: return true;
    // With equal indexes hovering would show the same picture, so there is no hot state to report.
    case rvbpHotColdJump: return ImageIndex != HotImageIndex;
    default: return TRVBulletItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

bool TRVHotspotItemInfo::SetExtraIntPropertyEx(Integer Prop, Integer Value) {
  if (Prop == rveipcHotspotHotImageIndex) {
    HotImageIndex = Value;
    return true;
  }
  return TRVBulletItemInfo::SetExtraIntPropertyEx(Prop, Value);
}

bool TRVHotspotItemInfo::GetExtraIntPropertyEx(Integer Prop, Integer& Value) const {
  if (Prop == rveipcHotspotHotImageIndex) {
    Value = HotImageIndex;
    return true;
  }
  return TRVBulletItemInfo::GetExtraIntPropertyEx(Prop, Value);
}

void TRVHotspotItemInfo::Execute(TCustomRVData* ARVData) {
  // The jump needs formatted data, so without it the call does nothing.
  if (!ARVData || !RVGetFormattedData(ARVData)) return;
  // JumpID counts from the start of this data, and FirstJumpNo shifts it to the numbering the jump
  // handler expects: JumpID 2 with a first number of 5 is reported as jump 7.
  RVFormattedDoJump(ARVData, JumpID + ARVData->FirstJumpNo());
}

// Adds a third number to the bullet's two, so Tag 3, image 5 and hot image 6 give "3 5 6".
TRVAnsiString TRVHotspotItemInfo::GetRVFHeaderTail(TCustomRVData* ARVData) {
  return TRVBulletItemInfo::GetRVFHeaderTail(ARVData) + " " + std::to_string(HotImageIndex);
}

bool TRVHotspotItemInfo::ReadRVFHeaderTail(const char*& P, TCustomRVData* ARVData, bool UTF8Strings,
                                           bool& AssStyleNameUsed) {
  // The bullet part must be read first: it moves P past its two numbers, finds the list that
  // limits the hot index and sets FTailEnded.
  if (!TRVBulletItemInfo::ReadRVFHeaderTail(P, ARVData, UTF8Strings, AssStyleNameUsed)) return false;
  // A tail of only two numbers is accepted; the hot image then equals the normal one, which makes
  // rvbpHotColdJump false.
  if (FTailEnded) {
    HotImageIndex = ImageIndex;
    return true;
  }
  Integer hot = 0;
  // The hot index passes the same check as the normal one, so a value too large for the list may
  // likewise become 0 or make the reading fail.
  if (!RVFReadIntegerA(P, hot) || !CheckReadIndex(ARVData, hot)) return false;
  HotImageIndex = hot;
  return true;
}

void TRVBulletItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                   const TRVUnicodeString& AText, TRVHTMLSavingData* SavingData) {
  UnicodeString location;
  // The default saving runs only when the question returns true; otherwise the location it left is
  // used. The picture is saved over the item's background, or over the current page colour when
  // the item has none.
  if (RVHTMLAskSaveImage(ARVData, ItemNo, SavingData, SavingData->CurrentFileColor, location))
    SavingData->SaveImageSharedImage(ImageList, GetImageIndex(false), nullptr, location, ARVData, ItemNo,
                                     BackgroundColor != clNone ? BackgroundColor : SavingData->CurrentFileColor);
  // With no location there is nothing for the element to point to, so nothing is written for the
  // item.
  if (location.empty()) return;
  const Integer w = ImageList ? ImageList->GetWidth() : 0, h = ImageList ? ImageList->GetHeight() : 0;
  Stream.WriteString(GetHTMLCode(ARVData->GetRVStyle(), SavingData->SaveOptions, SavingData->UseCSS,
                                 ARVData->GetHTMLImgIdAttr(ItemNo, SavingData->CSSVersion, SavingData->SaveOptions),
                                 SavingData->GetExtraIMGStr(w, h, NoHTMLImageSize), location,
                                 SavingData->GetEndingSlash()));
}

void TRVBulletItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                  TRVDocXSavingData* SavingData, bool HiddenParent) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!SavingData || !style) return;
  const Integer ppi = ARVData->GetPixelsPerInch();
  // The size goes from the list's pixels to style units and later to EMU. At 96 pixels per inch,
  // 16 pixels are a sixth of an inch, or 152400 EMU apart from rounding.
  const TRVStyleLength width = ImageList ? style->PixelsToUnits(ImageList->GetWidth(), ppi) : 0;
  const TRVStyleLength height = ImageList ? style->PixelsToUnits(ImageList->GetHeight(), ppi) : 0;
  ++SavingData->DrawingIndex;
  TRVAnsiString fileName, relId;
  SavingData->AddImageListImage(ImageList, ImageIndex, fileName, relId);
  // An image that received no relationship id cannot be referenced, so an empty text element takes
  // its place in the run.
  if (relId.empty()) {
    Stream.WriteString("<w:t/>");
    return;
  }
  TRVObjectExportProperties props;
  InitAdditionalOOXMLProperties(ARVData, ItemNo, SavingData, props);
  ARVData->GetObjectPropertiesForSaving(ItemNo, rvsfDocX, props);
  // The id is read back after the document has had its chance to change the properties, and the
  // counter continues from it: an Id of "12" makes the next drawing start from 13.
  SavingData->DrawingIndex = StrToInt(props.Id);
  RVWriteOOXMLPicture(&Stream, UTF8ToUnicode(fileName), relId, Alt, props.Name, style->GetAsEMU(width),
                      style->GetAsEMU(height), VAlign, style->GetAsEMU(OuterVSpacing), style->GetAsEMU(OuterHSpacing),
                      SavingData->DrawingIndex, 0, clNone, clNone);
}
