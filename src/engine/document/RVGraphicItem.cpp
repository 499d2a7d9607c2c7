/*
 * Implements the picture item of a document and its clickable variant: sizing, painting, printing,
 * RVF reading and writing, and export to HTML, DocX and RTF. The picture itself lives in
 * GraphicHolder, which the methods ask for it, while ImageCopy holds a derived copy, either a
 * thumbnail or a palette copy, and FHasThumbnail tells which. An optional animator takes over
 * screen drawing and, where it asks for it, supplies the exported frame. Each export path first
 * obtains a picture, then a size or location, and then writes its code. RVF saving and reading
 * must agree on the number and order of lines.
 */
#include "RVGraphicItem.h"

#include <algorithm>
#include "RVHtmlSave.h"

#include "CRVData.h"
#include "Classes.h"
#include "Graphics.h"
#include "Pictures.h"
#include "Picture.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVDocX.h"
#include "RVDocXSaveFuncs.h"
#include "RVFMisc.h"
#include "RVFileNames.h"
#include "RVFuncs.h"
#include "RVGrCache.h"
#include "RVGrHandler.h"
#include "RVGrIn.h"
#include "RVHTMLFuncs.h"
#include "RVIOServices.h"
#include "RVLayoutServices.h"
#include "RVRTFPicture.h"
#include "RVRTFSave.h"
#include "RVStyle.h"
#include "RVThumbMaker.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVGraphicItemInfo, TRVRectItemInfo, TCustomRVData*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TRVHotGraphicItemInfo, TRVGraphicItemInfo, TCustomRVData*)

void (*RVUpdateAnimatorForItemHook)(TCustomRVData* RVData, TRVGraphicItemInfo* Item,
                                    std::unique_ptr<TRVItemAnimator>& Animator) = nullptr;
// Gives the resolution at which PrintToBitmapEx measures metafiles. With no hook, or an answer of
// 0 or less, the metafile's own width and height are used.
Integer (*RVMetafilePixelsPerInchHook)(TCustomRVData* RVData) = nullptr;

namespace {
// The constructor of the one static object registers both item classes during static
// initialisation. The numbers must match the StyleNo set in the item constructors below, -3 and
// -10.
struct TGraphicUnitInit {
  TGraphicUnitInit() {
    RVSetBuiltInItemClass(-3, TRVGraphicItemInfo::StaticClass());
    RVSetBuiltInItemClass(-10, TRVHotGraphicItemInfo::StaticClass());
  }
} GGraphicUnitInit;

// Class names and file extensions are ASCII.
TRVAnsiString Narrow(const UnicodeString& s) {
  // A character from 0x80 up becomes '?', so the result has one byte for each input code unit.
  TRVAnsiString r;
  for (Char c : s) r += c < 0x80 ? static_cast<char>(c) : '?';
  return r;
}
UnicodeString Widen(const TRVAnsiString& s) {
  UnicodeString r;
  // The step through unsigned char keeps a byte such as 0xE9 at 0x00E9; where char is signed, a
  // direct cast would extend the sign and give 0xFFE9.
  for (char c : s) r += static_cast<Char>(static_cast<unsigned char>(c));
  return r;
}

bool IsBitmap(TGraphic* g) { return g && dynamic_cast<TBitmap*>(g) != nullptr; }

// A still frame of the animator for export, as a PNG when a PNG class is registered.
TGraphic* AnimatorFrame(TRVItemAnimator* Animator, TGraphic* Picture) {
  // An animator that ignores scale names its own export size; otherwise the frame takes the size
  // of the picture, or 0 by 0 when there is none, which the clamp below turns into 1 by 1.
  TSize size = Animator->ExportIgnoresScale() ? Animator->GetExportImageSize()
                                              : TSize{Picture ? Picture->GetWidth() : 0,
                                                      Picture ? Picture->GetHeight() : 0};
  auto bmp = std::make_unique<TBitmap>();
  // The clamp keeps both sides at 1 or more and within the largest picture side, so neither an
  // empty nor a huge size reaches the bitmap.
  bmp->SetSize(std::clamp<Integer>(size.cx, 1, RVMaxPictureSidePixels),
               std::clamp<Integer>(size.cy, 1, RVMaxPictureSidePixels));
  Animator->DrawForExport(bmp->Canvas());
  TRVGraphicHandler* gh = RVGraphicHandler();
  // The caller owns the result. When the PNG is made, the bitmap is freed on return; when there is
  // no PNG class or the conversion gives null, the bitmap itself is handed over.
  if (gh->IsPngClassAssigned())
    if (TGraphic* png = gh->BitmapToPng(bmp.get())) return png;
  return bmp.release();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the picture

TRVGraphicItemInfo::TRVGraphicItemInfo(TCustomRVData* ARVData)
    : TRVRectItemInfo(ARVData), GraphicHolder(std::make_unique<TRVGraphicHolder>(RVGetGraphicCache(ARVData))) {
  // Must equal the number under which this class is registered above.
  StyleNo = -3;
}

// Delegates to the constructor above, so the holder and StyleNo exist before the picture is put
// in.
TRVGraphicItemInfo::TRVGraphicItemInfo(TCustomRVData* ARVData, TGraphic* AImage, TRVVAlign AVAlign)
    : TRVGraphicItemInfo(ARVData) {
  GraphicHolder->SetGraphic(AImage);
  VAlign = AVAlign;
}

TRVGraphicItemInfo::~TRVGraphicItemInfo() = default;

TGraphic* TRVGraphicItemInfo::Image() const { return GraphicHolder->GetGraphic(); }

bool TRVGraphicItemInfo::Shared() const { return GraphicHolder->GetShared(); }

void TRVGraphicItemInfo::SetShared(bool Value) { GraphicHolder->SetShared(Value); }

// Takes the item off the thumbnail cache before its copy is freed, so the cache does not go on
// listing an item without a thumbnail.
void TRVGraphicItemInfo::DropThumbnail(TCustomRVData* ARVData) {
  if (!HasThumbnail()) return;
  if (TRVThumbnailCache* tc = RVGetThumbnailCache(ARVData)) tc->RemoveThumbnail(this);
  FreeThumbnail();
}

// Clears the copy and its flag together; a flag left set without a copy would claim a thumbnail
// that is not there.
void TRVGraphicItemInfo::FreeThumbnail() {
  ImageCopy.reset();
  FHasThumbnail = false;
}

void TRVGraphicItemInfo::SetImage(TGraphic* AImage, TCustomRVData* ARVData) {
  // Setting the picture already held changes nothing, so its thumbnail and animator stay as they
  // are.
  if (AImage == GraphicHolder->GetGraphicAsIs()) return;
  GraphicHolder->SetGraphic(AImage);
  // The thumbnail shows the old picture and Paint prefers it to the original, so it has to go
  // whenever the picture changes. The animator is then brought in line with the new picture.
  DropThumbnail(ARVData);
  UpdateAnimator(ARVData);
}

// Copies the picture fields when the source is a picture item; the base class handles the rest,
// and also a source of another kind.
void TRVGraphicItemInfo::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TRVGraphicItemInfo*>(Source)) {
    Alt = src->Alt;
    FResizable = src->FResizable;
    ImageFileName = src->ImageFileName;
    ImageWidth = src->ImageWidth;
    ImageHeight = src->ImageHeight;
    NoHTMLImageSize = src->NoHTMLImageSize;
    // The old picture is let go while the shared flag still describes it: a shared holder does not
    // free its picture, so changing the flag first would change who frees the old one. The flag is
    // then in place before the new contents arrive.
    GraphicHolder->SetGraphic(nullptr);
    GraphicHolder->SetShared(src->GraphicHolder->GetShared());
    GraphicHolder->Assign(src->GraphicHolder.get());
    ImageCopy.reset();
    if (src->ImageCopy) ImageCopy.reset(RVGraphicHandler()->Clone(src->ImageCopy.get()));
    // The flag is carried over only when the clone exists, because cloning may yield no copy.
    FHasThumbnail = src->FHasThumbnail && ImageCopy;
  }
  TRVRectItemInfo::Assign(Source);
}

// Moves a running animator from the item being replaced to this one. Nothing happens when this
// item already has an animator or the source has none.
void TRVGraphicItemInfo::TransferProperties(TCustomRVItemInfo* Source, TCustomRVData* ARVData) {
  auto* src = dynamic_cast<TRVGraphicItemInfo*>(Source);
  if (FAnimator || !src || !src->FAnimator) return;
  FAnimator = std::move(src->FAnimator);
  // The moved animator still points at the source item and must be redirected before
  // UpdateAnimator passes it to the hook, which may also replace it.
  FAnimator->SetItem(this);
  UpdateAnimator(ARVData);
}

// ---------------------------------------------------------------------------------------------
// Sizes

Integer TRVGraphicItemInfo::BorderX(TRVStyle* ARVStyle, Integer PixelsPerInch) const {
  // Without a style there is nothing to convert with, and the stored width is returned unchanged.
  return ARVStyle ? ARVStyle->GetAsPixels(GetBorderWidth(), PixelsPerInch, 1) : GetBorderWidth();
}

Integer TRVGraphicItemInfo::BorderY(TRVStyle* ARVStyle, Integer PixelsPerInch) const {
  return ARVStyle ? ARVStyle->GetAsPixels(GetBorderHeight(), PixelsPerInch, 1) : GetBorderHeight();
}

Integer TRVGraphicItemInfo::GetImageWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  // A width above 0 set on the item wins; 0 or less means the picture's natural width, which is in
  // standard pixels and therefore goes through a different conversion from the item's own units.
  if (ImageWidth > 0) return ARVStyle ? ARVStyle->GetAsPixels(ImageWidth, PixelsPerInch, 1) : ImageWidth;
  Integer w = GraphicHolder->GetWidth();
  return ARVStyle ? ARVStyle->StandardPixelsToPixels(w, PixelsPerInch) : w;
}

Integer TRVGraphicItemInfo::GetImageHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  if (ImageHeight > 0) return ARVStyle ? ARVStyle->GetAsPixels(ImageHeight, PixelsPerInch, 1) : ImageHeight;
  Integer h = GraphicHolder->GetHeight();
  return ARVStyle ? ARVStyle->StandardPixelsToPixels(h, PixelsPerInch) : h;
}

// Device-pixel form of GetImageWidth. Without a screen and device pair it falls back to that
// method.
Integer TRVGraphicItemInfo::GetImageWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  if (ImageWidth > 0 && ARVStyle) return ARVStyle->GetAsDevicePixelsX(ImageWidth, sad, PixelsPerInch, 1);
  if (!sad) return GetImageWidth(ARVStyle, PixelsPerInch);
  Integer w = ARVStyle ? ARVStyle->StandardPixelsToPixels(GraphicHolder->GetWidth(), sad->ppixScreen)
                       : GraphicHolder->GetWidth();
  // Scales from screen to device resolution: 100 screen pixels at 96 per inch become 100 * 600 /
  // 96 = 625 on a 600 per inch device.
  return MulDiv(w, sad->ppixDevice, sad->ppixScreen);
}

Integer TRVGraphicItemInfo::GetImageHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad,
                                             Integer PixelsPerInch) {
  if (ImageHeight > 0 && ARVStyle) return ARVStyle->GetAsDevicePixelsY(ImageHeight, sad, PixelsPerInch, 1);
  if (!sad) return GetImageHeight(ARVStyle, PixelsPerInch);
  Integer h = ARVStyle ? ARVStyle->StandardPixelsToPixels(GraphicHolder->GetHeight(), sad->ppiyScreen)
                       : GraphicHolder->GetHeight();
  // Heights use the vertical resolutions, since a device may differ in its two directions. A
  // height of 50 from 96 to 300 per inch gives 156.25, which MulDiv rounds to 156.
  return MulDiv(h, sad->ppiyDevice, sad->ppiyScreen);
}

Integer TRVGraphicItemInfo::GetWidth(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  return GetBoxWidth(ARVStyle, PixelsPerInch);
}

Integer TRVGraphicItemInfo::GetHeight(TRVStyle* ARVStyle, Integer PixelsPerInch) {
  return GetBoxHeight(ARVStyle, PixelsPerInch);
}

Integer TRVGraphicItemInfo::GetWidthEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  return GetBoxWidthEx(ARVStyle, sad, PixelsPerInch);
}

Integer TRVGraphicItemInfo::GetHeightEx(TRVStyle* ARVStyle, const TRVScreenAndDevice* sad, Integer PixelsPerInch) {
  return GetBoxHeightEx(ARVStyle, sad, PixelsPerInch);
}

Integer TRVGraphicItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, TCanvas* Canvas, TCustomRVData* ARVData) {
  // A picture cannot wrap, so its narrowest width is its full width. Without a document, 96 pixels
  // per inch is assumed.
  return GetWidthEx(ARVData ? ARVData->GetRVStyle() : nullptr, sad, ARVData ? ARVData->GetPixelsPerInch() : 96);
}

void TRVGraphicItemInfo::ConvertToDifferentUnits(TRVStyle* ARVStyle, TRVStyleUnits OldUnits, TRVStyleUnits NewUnits,
                                                 bool Recursive) {
  TRVRectItemInfo::ConvertToDifferentUnits(ARVStyle, OldUnits, NewUnits, Recursive);
  // The base lengths are passed on for conversion even without a style; the two picture sides need
  // one and otherwise keep their old numbers.
  if (!ARVStyle) return;
  ImageWidth = ARVStyle->GetAsDifferentUnitsEx(ImageWidth, OldUnits, NewUnits);
  ImageHeight = ARVStyle->GetAsDifferentUnitsEx(ImageHeight, OldUnits, NewUnits);
}

// ---------------------------------------------------------------------------------------------
// Queries and properties

bool TRVGraphicItemInfo::GetBoolValue(TRVItemBoolProperty Prop) const {
  switch (Prop) {
    // An empty picture (a bitmap of no size) is still the item's picture: the item goes wherever
    // documents go, through files too. Only an item that holds no picture at all is invalid.
    case rvbpValid: return GraphicHolder->GetGraphicAsIs() || GraphicHolder->IsSerialized();
    case rvbpDrawingChangesFont: return true;
    case rvbpResizable:
      // Resizing needs a picture that is not empty, a class that can be resized, the item's own
      // flag, and the consent of the animator if there is one.
      return !GraphicHolder->IsEmpty() && RVGraphicHandler()->IsResizeable2(GraphicHolder->GetGraphicClass()) &&
             FResizable && (!FAnimator || FAnimator->AllowsResizing());
    case rvbpResizeHandlesOutside: return FAnimator != nullptr;
    default: return TRVRectItemInfo::GetBoolValue(Prop);
  }
}

bool TRVGraphicItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpDisplayActiveState:
    case rvbpPrintToBMPIfNoMetafiles: return true;
    case rvbpPrintToBMP: {
      TGraphicClass cls = GraphicHolder->GetGraphicClass();
      // A vector picture prints directly; a raster one, or an item with no picture class, goes
      // through a bitmap.
      return !cls || !RVGraphicHandler()->IsVectorGraphic2(cls);
    }
    default: return TRVRectItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

// Answers true for the properties handled here and passes the rest to the base class. Sizes are
// stored without a check: a width of -5 is kept but acts like 0, because the size methods test for
// more than 0.
bool TRVGraphicItemInfo::SetExtraIntProperty(TRVExtraItemProperty Prop, Integer Value) {
  switch (Prop) {
    case rvepImageWidth: ImageWidth = Value; return true;
    case rvepImageHeight: ImageHeight = Value; return true;
    // A negative minimum height is stored as 0, the value that SaveRVFExtraProperties leaves out.
    case rvepMinHeightOnPage: FMinHeightOnPage = std::max(Value, 0); return true;
    case rvepResizable: FResizable = Value != 0; return true;
    case rvepNoHTMLImageSize: NoHTMLImageSize = Value != 0; return true;
    case rvepAnimationInterval: Interval = Value; return true;
    case rvepShared: GraphicHolder->SetShared(Value != 0); return true;
    case rvepTransparent: GraphicHolder->SetTransparent(Value != 0); return true;
    case rvepTransparentMode:
      // Any value but tmFixed is taken as tmAuto, so an unknown number from outside cannot become
      // a mode.
      GraphicHolder->SetTransparentMode(Value == tmFixed ? tmFixed : tmAuto);
      return true;
    case rvepTransparentColor: GraphicHolder->SetTransparentColor(Value); return true;
    default: return TRVRectItemInfo::SetExtraIntProperty(Prop, Value);
  }
}

bool TRVGraphicItemInfo::GetExtraIntProperty(TRVExtraItemProperty Prop, Integer& Value) const {
  // The three transparency properties are reported for bitmaps alone; for other pictures the
  // answer is false and Value is left untouched.
  bool bitmap = GraphicHolder->IsImageOfClass(TBitmap::StaticClass());
  switch (Prop) {
    case rvepImageWidth: Value = ImageWidth; return true;
    case rvepImageHeight: Value = ImageHeight; return true;
    case rvepMinHeightOnPage: Value = FMinHeightOnPage; return true;
    case rvepResizable: Value = FResizable ? 1 : 0; return true;
    case rvepNoHTMLImageSize: Value = NoHTMLImageSize ? 1 : 0; return true;
    case rvepAnimationInterval: Value = Interval; return true;
    case rvepShared: Value = GraphicHolder->GetShared() ? 1 : 0; return true;
    case rvepTransparent:
      if (!bitmap) return false;
      Value = GraphicHolder->GetTransparent() ? 1 : 0;
      return true;
    case rvepTransparentMode:
      if (!bitmap) return false;
      Value = GraphicHolder->GetTransparentMode();
      return true;
    case rvepTransparentColor:
      if (!bitmap) return false;
      Value = GraphicHolder->GetTransparentColor();
      return true;
    default: return TRVRectItemInfo::GetExtraIntProperty(Prop, Value);
  }
}

bool TRVGraphicItemInfo::SetExtraStrProperty(TRVExtraItemStrProperty Prop, const TRVUnicodeString& Value) {
  if (Prop == rvespAlt) Alt = Value;
  else if (Prop == rvespImageFileName) ImageFileName = Value;
  else return TRVRectItemInfo::SetExtraStrProperty(Prop, Value);
  return true;
}

bool TRVGraphicItemInfo::GetExtraStrProperty(TRVExtraItemStrProperty Prop, TRVUnicodeString& Value) const {
  if (Prop == rvespAlt) Value = Alt;
  else if (Prop == rvespImageFileName) Value = ImageFileName;
  else return TRVRectItemInfo::GetExtraStrProperty(Prop, Value);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Life in the document

void TRVGraphicItemInfo::Inserting(TCustomRVData* ARVData, TRVUnicodeString& AText, bool Safe) {
  TRVRectItemInfo::Inserting(ARVData, AText, Safe);
  // An item made with the cache of one document may be put into another, so its holder has to move
  // to the cache of the document it now belongs to.
  if (ARVData) GraphicHolder->ChangeCache(RVGetGraphicCache(ARVData));
}

// The item leaves the visible document but keeps its picture, so that undo can bring it back. What
// can be rebuilt, the thumbnail and the animator, is dropped first.
void TRVGraphicItemInfo::MovingToUndoList(Integer ItemNo, TCustomRVData* ARVData, TRVUndoInfo* AContainerUndoItem) {
  if (TRVThumbnailCache* tc = RVGetThumbnailCache(ARVData)) tc->RemoveThumbnail(this);
  FreeThumbnail();
  FAnimator.reset();
  TRVRectItemInfo::MovingToUndoList(ItemNo, ARVData, AContainerUndoItem);
}

// Does nothing until the document has formatted data. Where animation is allowed, the hook
// receives FAnimator by reference and may create, replace or clear it; where it is not, the
// animator is destroyed.
void TRVGraphicItemInfo::UpdateAnimator(TCustomRVData* ARVData) {
  if (!ARVData || !RVGetFormattedData(ARVData)) return;
  if (RVFormattedAllowAnimation(ARVData)) {
    if (RVUpdateAnimatorForItemHook) RVUpdateAnimatorForItemHook(ARVData, this, FAnimator);
  } else {
    FAnimator.reset();
  }
}

// Applies a palette to the picture itself or builds a palette copy of it in ImageCopy. This is the
// second use of ImageCopy, beside thumbnails.
void TRVGraphicItemInfo::UpdatePaletteInfo(TRVPaletteAction PaletteAction, bool ForceRecreateCopy, HPALETTE Palette,
                                           tagLOGPALETTE* LogPalette) {
  bool copying = PaletteAction == rvpaCreateCopies || PaletteAction == rvpaCreateCopiesEx;
  // An existing copy survives only a copying action that has a palette and does not force a
  // rebuild. In the other cases it is dropped, and the code below makes a new one if asked to.
  if (!copying || ForceRecreateCopy || !Palette) {
    ImageCopy.reset();
    FHasThumbnail = false;
  }
  TGraphic* gr = GraphicHolder->GetGraphicAsIs();
  if (!gr) return;
  TRVGraphicHandler* gh = RVGraphicHandler();
  if (PaletteAction == rvpaAssignPalette && LogPalette) gh->SetPalette(gr, reinterpret_cast<const LOGPALETTE*>(LogPalette));
  if (copying && LogPalette && !ImageCopy) {
    // In the extended mode a JPEG is copied into a bitmap, which DrawImage can then paint through
    // its bitmap branch; other pictures keep their class.
    if (PaletteAction == rvpaCreateCopiesEx && gh->GetGraphicType(gr) == rvgtJPEG)
      ImageCopy = std::make_unique<TBitmap>();
    else
      ImageCopy.reset(gh->CreateGraphic(gr->ClassType()));
    // If no object of that class can be made, the item goes on without a copy and drawing falls
    // back to the original.
    if (!ImageCopy) return;
    ImageCopy->Assign(gr);
    gh->SetPalette(ImageCopy.get(), reinterpret_cast<const LOGPALETTE*>(LogPalette));
    // Marks the copy as a full-size palette copy. The preview printing methods use ImageCopy only
    // when this flag is off.
    FHasThumbnail = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Painting

void TRVGraphicItemInfo::DrawImage(TCanvas* Canvas, Integer X, Integer Y, Integer iw, Integer ih, bool UseCopy,
                                   TRVStyle* Style) {
  TRVGraphicInterface* gi = Style->GraphicInterface();
  if (UseCopy && ImageCopy) {
    if (auto* bmp = dynamic_cast<TBitmap*>(ImageCopy.get())) {
      if (bmp->GetWidth() == iw && bmp->GetHeight() == ih)
        gi->DrawBitmap(Canvas, X, Y, bmp);
      else
        gi->StretchDrawBitmap(Canvas, TRect(X, Y, X + iw, Y + ih), bmp);
      return;
    }
  }
  TGraphic* gr = UseCopy && ImageCopy ? ImageCopy.get() : GraphicHolder->GetGraphic();
  if (!gr) return;
  // The clip region is saved here and restored after the catch block, so it comes back whether or
  // not the drawing throws.
  NativeUInt rgn = 0;
  gi->GetClipRgn(Canvas, rgn);
  try {
    // Keeps a picture that paints beyond its own rectangle, as a metafile can, from spilling over
    // nearby text.
    gi->IntersectClipRect(Canvas, X, Y, X + iw, Y + ih);
    if (gr->GetWidth() == iw && gr->GetHeight() == ih)
      gi->DrawGraphic(Canvas, X, Y, gr);
    else
      gi->StretchDrawGraphic(Canvas, TRect(X, Y, X + iw, Y + ih), gr);
  } catch (...) {
    // A picture that cannot draw itself shows nothing.
  }
  gi->RestoreClipRgn(Canvas, rgn);
  gi->FreeClipRgn(rgn);
}

void TRVGraphicItemInfo::Paint(Integer X, Integer Y, TCanvas* Canvas, TRVItemDrawStates State, TRVDrawLineInfo* dli,
                               TCustomRVData* ARVData, bool ForMetafile) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!style || !Canvas) return;
  Integer ppi = ARVData->GetPixelsPerInch();
  // The base class paints at the outer corner, so this call must come before X and Y move in past
  // the border.
  TRVRectItemInfo::Paint(X, Y, Canvas, State, dli, ARVData, ForMetafile);
  Integer iw = GetImageWidth(style, ppi), ih = GetImageHeight(style, ppi);
  X += BorderX(style, ppi);
  Y += BorderY(style, ppi);
  // An animator draws its own frame, and the thumbnail steps are skipped.
  if (FAnimator) {
    FAnimator->Draw(X, Y, Canvas);
    return;
  }
  // Thumbnails serve the screen only: printing keeps the full picture, and the holder must support
  // them.
  bool thumbs = State.Contains(rvidsUseWordPainters) && !State.Contains(rvidsPrint) &&
                GraphicHolder->SupportsThumbnails();
  if (thumbs) {
    Integer tw = iw, th = ih;
    if (IRVVudizOderEzuvInterface* host = ARVData->GetVudizOderEzuvInterface()) {
      // The thumbnail is made at the size seen on screen. A picture 200 wide at 150 percent needs
      // one 300 wide, while iw stays 200 for the drawing call.
      double zoom = host->GetZoomPercent() / 100.0;
      tw = static_cast<Integer>(Round(tw * zoom));
      th = static_cast<Integer>(Round(th * zoom));
    }
    TRVThumbnailCache* tc = RVGetThumbnailCache(ARVData);
    Integer ow = GraphicHolder->GetWidth(), oh = GraphicHolder->GetHeight();
    // At its natural size the picture needs no scaled copy, so none is made and an old one is
    // freed below.
    bool ownSize = ow == tw && oh == th;
    // A cache whose MaxCount is 0 switches off the making of thumbnails.
    if (tc && tc->MaxCount > 0 && !ownSize) RVRefreshThumbnail(GraphicHolder.get(), tw, th, ImageCopy, FHasThumbnail);
    if (HasThumbnail()) {
      if (ownSize) {
        if (tc) tc->RemoveThumbnail(this);
        FreeThumbnail();
      } else if (tc) {
        // Called on every paint that uses the thumbnail, not just on the one that made it.
        tc->AddThumbnail(this);
      }
    }
  }
  // With thumbs false the copy is ignored and the original is drawn.
  DrawImage(Canvas, X, Y, iw, ih, thumbs, style);
}

// ---------------------------------------------------------------------------------------------
// Printing

void TRVGraphicItemInfo::Print(TCanvas* Canvas, Integer X, Integer Y, Integer x2, bool Printing, bool Preview,
                               bool Correction, const TRVScreenAndDevice& sad, TRVMultiDrawItemPart* Part,
                               TRVColorMode ColorMode, TCustomRVData* ARVData, Integer DItemNo, Integer PageNo,
                               bool ForMetafile) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!style || !Canvas) return;
  TRVGraphicInterface* gi = style->GraphicInterface();
  // The state is restored on both ways out; unlike DrawImage, a failed drawing is passed on to the
  // caller here.
  Integer st = gi->SaveCanvasState(Canvas);
  try {
    Integer left = X + style->GetAsDevicePixelsX(GetBorderWidth(), &sad, 0, 1);
    Integer top = Y + style->GetAsDevicePixelsY(GetBorderHeight(), &sad, 0, 1);
    TRect r(left, top, left + GetImageWidthEx(style, &sad, sad.ppiyScreen),
            top + GetImageHeightEx(style, &sad, sad.ppiyScreen));
    // Confines the picture to its scaled rectangle inside the border.
    gi->IntersectClipRect(Canvas, r.Left, r.Top, r.Right, r.Bottom);
    TRVTemporaryGraphic tmp(GraphicHolder.get());
    if (tmp.Graphic) gi->StretchDrawGraphic(Canvas, r, tmp.Graphic);
  } catch (...) {
    gi->RestoreCanvasState(Canvas, st);
    throw;
  }
  gi->RestoreCanvasState(Canvas, st);
}

bool TRVGraphicItemInfo::PrintToBitmap(TCanvas* Bkgnd, bool Preview, TCustomRVData* ARVData, Integer DItemNo,
                                       TRVMultiDrawItemPart* Part, TRVColorMode ColorMode) {
  // Layout prints through the bitmap variant (which may resize the bitmap); a bare canvas gets
  // the background colour and the picture stretched over its clip rectangle.
  if (!Bkgnd) return true;
  TRect r = Bkgnd->GetClipRect();
  // With no background colour the canvas keeps what is already there, so it shows through
  // transparent parts.
  if (BackgroundColor != clNone) {
    Bkgnd->Brush()->SetStyle(bsSolid);
    Bkgnd->Brush()->SetColor(BackgroundColor);
    Bkgnd->FillRect(r);
  }
  TRVTemporaryGraphic tmp(GraphicHolder.get());
  // A palette copy will do for a preview, but a thumbnail has the size of some screen zoom and
  // would look coarse, so then the picture itself is used.
  TGraphic* gr = Preview && ImageCopy && !FHasThumbnail ? ImageCopy.get() : tmp.Graphic;
  try {
    if (gr) Bkgnd->StretchDraw(r, gr);
  } catch (...) {
    // A picture that cannot draw itself prints nothing.
  }
  return true;
}

// Draws the picture into Bkgnd, which may be enlarged first so that the picture does not lose
// detail. The answer is true even when there is nothing to draw.
bool TRVGraphicItemInfo::PrintToBitmapEx(TBitmap* Bkgnd, TColor BkColor, bool Preview, TCustomRVData* ARVData,
                                         TRVMultiDrawItemPart* Part) {
  if (!Bkgnd) return true;
  TRVGraphicHandler* gh = RVGraphicHandler();
  TRVTemporaryGraphic tmp(GraphicHolder.get());
  TGraphic* gr = Preview && ImageCopy && !FHasThumbnail ? ImageCopy.get() : tmp.Graphic;
  if (!gr) return true;
  Integer w = gr->GetWidth(), h = gr->GetHeight();
  Integer mppi = RVMetafilePixelsPerInchHook && ARVData ? RVMetafilePixelsPerInchHook(ARVData) : 0;
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  // A metafile has no pixels of its own, so its size is recomputed for the resolution the hook
  // gives; other kinds keep their pixel size.
  if (mppi > 0 && style && gh->GetGraphicType(gr) == rvgtMetafile) {
    w = style->StandardPixelsToPixels(w, mppi);
    h = style->StandardPixelsToPixels(h, mppi);
  }
  // Limits the size before the bitmap is resized by it: 0 becomes 1, and neither side passes the
  // largest picture side.
  w = std::clamp<Integer>(w, 1, RVMaxPictureSidePixels);
  h = std::clamp<Integer>(h, 1, RVMaxPictureSidePixels);
  // Without a part the whole picture is drawn and the bitmap may grow in both directions. With a
  // part the bitmap is one slice of the picture, so its height must stay.
  bool whole = Part == nullptr;
  if (BkColor == clNone) {
    if (w != Bkgnd->GetWidth() || (whole && h != Bkgnd->GetHeight())) {
      std::unique_ptr<TBitmap> copy;
      // A transparent picture lets the background through, so the old contents are kept to be
      // stretched over the new size. An opaque one covers them, and a white fill is enough.
      if (gr->GetTransparent()) {
        copy = std::make_unique<TBitmap>();
        copy->Assign(Bkgnd);
      }
      // The bitmap grows but does not shrink: 200 by 100 with a picture of 300 by 80 becomes 300
      // by 100.
      Bkgnd->SetSize(std::max(w, Bkgnd->GetWidth()), whole ? std::max(h, Bkgnd->GetHeight()) : Bkgnd->GetHeight());
      if (copy) {
        Bkgnd->Canvas()->StretchDraw(TRect(0, 0, Bkgnd->GetWidth(), Bkgnd->GetHeight()), copy.get());
      } else {
        Bkgnd->Canvas()->Brush()->SetStyle(bsSolid);
        Bkgnd->Canvas()->Brush()->SetColor(clWhite);
        Bkgnd->Canvas()->FillRect(TRect(0, 0, Bkgnd->GetWidth(), Bkgnd->GetHeight()));
      }
    }
  } else {
    Bkgnd->Canvas()->Brush()->SetStyle(bsSolid);
    Bkgnd->Canvas()->Brush()->SetColor(BkColor);
    Bkgnd->Canvas()->FillRect(TRect(0, 0, Bkgnd->GetWidth(), Bkgnd->GetHeight()));
  }
  // By default the picture is stretched over the full height of the bitmap.
  Integer t = 0, hh = Bkgnd->GetHeight();
  if (Part) {
    if (Integer top = Part->GetSoftPageBreakInfo(); top >= 0) {
      // For a slice, the picture is drawn at its own height and moved up by the part's start. With
      // h = 1000, a start of 400 and a bitmap 300 high, it spans -400 to 600, and the bitmap shows
      // rows 400 to 699.
      t = -top;
      hh = h;
    }
  }
  try {
    Bkgnd->Canvas()->StretchDraw(TRect(0, t, Bkgnd->GetWidth(), t + hh), gr);
  } catch (...) {
    // A picture that cannot draw itself prints nothing.
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// RVF

Integer TRVGraphicItemInfo::GetRVFExtraPropertyCount() const {
  Integer n = TRVRectItemInfo::GetRVFExtraPropertyCount();
  // Each condition adds 1 when true and 0 when false.
  n += !FResizable;
  n += ImageWidth > 0;
  n += ImageHeight > 0;
  n += FMinHeightOnPage > 0;
  n += NoHTMLImageSize;
  n += Interval > 0;
  n += GraphicHolder->GetShared();
  // A transparent bitmap writes its flag and mode, and the colour as a third line when the mode is
  // tmFixed.
  if (GraphicHolder->IsImageOfClass(TBitmap::StaticClass()) && GraphicHolder->GetTransparent())
    n += GraphicHolder->GetTransparentMode() == tmFixed ? 3 : 2;
  n += !ImageFileName.empty();
  n += !Alt.empty();
  return n;
}

// Writes the values that differ from their defaults. A new property needs a line here and the same
// condition in GetRVFExtraPropertyCount.
void TRVGraphicItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
  TRVRectItemInfo::SaveRVFExtraProperties(Stream);
  if (!FResizable) RVWriteRVFExtraIntProperty(Stream, rvepResizable, 0);
  if (ImageWidth > 0) RVWriteRVFExtraIntProperty(Stream, rvepImageWidth, ImageWidth);
  if (ImageHeight > 0) RVWriteRVFExtraIntProperty(Stream, rvepImageHeight, ImageHeight);
  if (FMinHeightOnPage > 0) RVWriteRVFExtraIntProperty(Stream, rvepMinHeightOnPage, FMinHeightOnPage);
  if (NoHTMLImageSize) RVWriteRVFExtraIntProperty(Stream, rvepNoHTMLImageSize, 1);
  if (Interval > 0) RVWriteRVFExtraIntProperty(Stream, rvepAnimationInterval, Interval);
  if (GraphicHolder->GetShared()) RVWriteRVFExtraIntProperty(Stream, rvepShared, 1);
  if (GraphicHolder->IsImageOfClass(TBitmap::StaticClass()) && GraphicHolder->GetTransparent()) {
    RVWriteRVFExtraIntProperty(Stream, rvepTransparent, 1);
    RVWriteRVFExtraIntProperty(Stream, rvepTransparentMode, GraphicHolder->GetTransparentMode());
    if (GraphicHolder->GetTransparentMode() == tmFixed)
      RVWriteRVFExtraIntProperty(Stream, rvepTransparentColor, GraphicHolder->GetTransparentColor());
  }
  if (!ImageFileName.empty()) RVWriteRVFExtraStrProperty(Stream, rvespImageFileName, ImageFileName);
  if (!Alt.empty()) RVWriteRVFExtraStrProperty(Stream, rvespAlt, Alt);
}

void TRVGraphicItemInfo::SaveRVF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer AParaNo,
                                 const TRVUnicodeString& Name, TRVMultiDrawItemPart* Part, bool ForceSameAsPrev,
                                 const TRVScreenAndDevice* PSaD) {
  TRVFOptions opts = ARVData->GetRVFOptions();
  bool body = opts.Contains(rvfoSavePicturesBody);
  bool binary = opts.Contains(rvfoSaveBinary);
  // 0 means picture data as hex text, 1 no picture data, 2 binary data; ReadRVFLine takes the same
  // numbers as ReadType.
  Integer readType = body ? (binary ? 2 : 0) : 1;
  // With the body, three lines come on top of the properties: name, class name and data. Two
  // properties thus make 5 lines: 0 name, 1 class, 2 and 3 properties, 4 data. Without the body
  // only the name is added.
  Integer lines = GetRVFExtraPropertyCount() + (body ? 3 : 1);
  SaveRVFHeaderLine(Stream, ARVData, lines, AParaNo, ForceSameAsPrev, readType);
  RVFWriteLine(Stream, RVFEncodeString(Name));
  if (!body) {
    SaveRVFExtraProperties(Stream);
    return;
  }
  // Taken after the header and the name, which stay valid if the picture fails to save; only what
  // follows is rolled back.
  Int64 start = Stream.Position();
  // Remembered because the stream may be cut back only when the writing began at its end;
  // otherwise the bytes after this point were there before.
  bool endedThere = start == Stream.Size();
  try {
    TGraphicClass cls = GraphicHolder->GetGraphicClass();
    RVFWriteLine(Stream, cls ? Narrow(cls->ClassName()) : TRVAnsiString());
    SaveRVFExtraProperties(Stream);
    if (binary)
      GraphicHolder->SaveToStream(Stream, true);
    else
      RVFWriteLine(Stream, GraphicHolder->SaveToString());
    return;
  } catch (...) {
    // The file must stay readable: cut back what this picture wrote and save the invalid
    // picture in its place.
  }
  if (endedThere) Stream.SetSize(start);
  Stream.Seek(start, soBeginning);
  TGraphic* bad = ARVData->GetRVStyle() ? ARVData->GetRVStyle()->InvalidPicture()->Graphic() : nullptr;
  // Repeats the same sequence of class name, properties and data, so the line count already
  // written in the header still holds.
  RVFWriteLine(Stream, bad ? Narrow(bad->ClassName()) : TRVAnsiString());
  SaveRVFExtraProperties(Stream);
  if (binary)
    RVFSavePictureToStream(Stream, bad);
  else
    RVFWriteLine(Stream, RVFSavePictureToHex(bad));
}

// Called once for each line, with LineNo from 0 to LineCount - 1. The holder and FReadFailed carry
// the state between calls, and the final checks run on the last line alone.
bool TRVGraphicItemInfo::ReadRVFLine(const TRVRawByteString& s, TCustomRVData* ARVData, Integer ReadType,
                                     Integer LineNo, Integer LineCount, TRVUnicodeString& Name, TRVFReadMode& ReadMode,
                                     TRVFReadState& ReadState, bool UTF8Strings, bool& UTF8Complete,
                                     bool& AssStyleNameUsed, Integer PixelsPerInch) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  Cardinal cp = style ? style->DefCodePage() : 0;
  TRVDataRootProperties* props = ARVData ? ARVData->GetRootProperties() : nullptr;
  TRVFOptions opts = props ? props->RVFOptions : TRVFOptions();
  bool last = LineNo == LineCount - 1;
  if (LineNo == 0) {
    Name = RVFDecodeString(s, UTF8Complete, cp);
    // Reset at the first line, so a failure from an earlier reading does not count against this
    // one.
    FReadFailed = false;
  } else if (ReadType == 1) {
    // Without picture data every line after the name is a property, the last one included.
    ReadRVFExtraProperty(s, UTF8Strings, cp);
  } else if (LineNo == 1 && LineCount >= 3) {
    if (!opts.Contains(rvfoIgnoreGraphicClasses)) {
      // Only picture classes are made from a name in a file.
      TGraphicClass cls = RVGraphicHandler()->GetGraphicClass(Widen(s));
      // An unknown class name empties the holder; the data line then has to create the picture
      // from its contents.
      GraphicHolder->SetGraphic(cls ? RVGraphicHandler()->CreateGraphic(cls) : nullptr);
    }
  } else if (!last) {
    ReadRVFExtraProperty(s, UTF8Strings, cp);
  } else {
    TGraphic* gr = GraphicHolder->GetGraphicAsIs();
    try {
      if (gr) {
        // A picture of a named class saved empty (no data, or the data of a picture of no size)
        // reads back as the empty picture it was.
        bool ok = true;
        // An empty data line leaves the picture as the class created it.
        if (!s.empty()) {
          if (ReadType == 2)
            RVFLoadPictureFromBinary(s, gr);
          else
            ok = RVFLoadPictureFromHex(s, gr);
        }
        // Hex text that does not load empties the holder without setting FReadFailed, so it ends
        // in the unknown format warning; an exception ends in the invalid picture warning.
        if (!ok) GraphicHolder->SetGraphic(nullptr);
      } else {
        // No class was named or accepted, so the kind of picture must be found from the data
        // itself.
        GraphicHolder->SetGraphic(ReadType == 2 ? RVFCreatePictureFromBinary(s) : RVFCreatePictureFromHex(s));
      }
    } catch (...) {
      FReadFailed = true;
      GraphicHolder->SetGraphic(nullptr);
    }
  }
  // Set on the last line but one, because the line that follows is raw binary and cannot be read
  // as text up to a line end.
  if (ReadType == 2 && LineNo == LineCount - 2) ReadMode = rmBeforeBinary;
  if (!last) return true;
  // A picture made here from the file belongs to no one else, whatever its "shared" line says
  // (a shared holder never frees its picture).
  if (ReadType != 1 && GraphicHolder->GetShared()) GraphicHolder->SetShared(false);

  if (ReadType == 1) {
    // The file holds no picture data: the application supplies the picture by name.
    TRVDataRootEvents* events = ARVData ? ARVData->GetRootEvents() : nullptr;
    try {
      if (events) GraphicHolder->SetGraphic(events->RVFPictureNeeded(Name, this, 0, 0, false));
    } catch (const EAbstractError&) {
      // No application answers.
    }
  }
  // Sides from a file are bounded before anything sizes a bitmap by them.
  if (style) {
    // The limit is in pixels but the sides are in the document's units, so it is converted before
    // the comparison.
    TRVStyleLength maxSide = style->StandardPixelsToUnits(RVMaxPictureSidePixels);
    ImageWidth = std::min(ImageWidth, maxSide);
    ImageHeight = std::min(ImageHeight, maxSide);
  }
  if (TGraphic* gr = GraphicHolder->GetGraphicAsIs()) {
    if (ReadType == 1) return true;  // the application's picture, as it gave it
    TRVGraphicHandler* gh = RVGraphicHandler();
    // Bitmaps are left out because their transparency comes from their own property lines.
    if (!IsBitmap(gr)) gr->SetTransparent(true);
    if (gh->GetGraphicType(gr) == rvgtMetafile) gh->AfterLoadMetafile(gr);
    return true;
  }
  // Without a picture the item shows the invalid picture (its own copy).
  GraphicHolder->SetShared(false);
  TGraphic* bad = style ? style->InvalidPicture()->Graphic() : nullptr;
  // The invalid picture belongs to the style, so a clone is stored; the item can then free its
  // picture without harming the style's.
  GraphicHolder->SetGraphic(bad ? RVGraphicHandler()->Clone(bad) : nullptr);
  // Damaged data gives a warning, but the item stays in the document with the invalid picture.
  if (FReadFailed) {
    if (props) props->RVFWarnings.Include(rvfwInvalidPicture);
    return true;
  }
  if (props) props->RVFWarnings.Include(rvfwUnknownPicFmt);
  // A picture written without its data that no application supplies is not damage of the file:
  // the item keeps its place (with the warning) rather than being dropped.
  return ReadType == 1 || opts.Contains(rvfoIgnoreUnknownPicFmt);
}

// ---------------------------------------------------------------------------------------------
// HTML, DocX, RTF

UnicodeString TRVGraphicItemInfo::GetDefaultHTMLLocation(const UnicodeString& Path, TRVSaveOptions Options) const {
  if (ImageFileName.empty() || !Options.Contains(rvsoUseItemImageFileNames)) return {};
  return RVExtractRelativePath(Path, ImageFileName);
}

// The location comes from the application's event handler, else from the item's file name, else
// from saving the picture. imgSaveNo is passed by reference so that the numbering runs on from
// picture to picture.
UnicodeString TRVGraphicItemInfo::GetHTMLLocation(TCustomRVData* ARVData, Integer ItemNo, const UnicodeString& Path,
                                                  const UnicodeString& imgSavePrefix, Integer& imgSaveNo,
                                                  TRVSaveOptions Options, TColor CurrentFileColor) {
  UnicodeString location = GetDefaultHTMLLocation(Path, Options);
  bool doDefault = true;
  if (TRVDataRootEvents* events = ARVData ? ARVData->GetRootEvents() : nullptr) {
    try {
      events->HTMLSaveImage(ARVData, ItemNo, Path, CurrentFileColor, location, doDefault);
    } catch (const EAbstractError&) {
      doDefault = true;  // no application answers
    }
  }
  if (!doDefault) return location;
  // Computed again, because the handler may have changed location and still left the default
  // handling on.
  location = GetDefaultHTMLLocation(Path, Options);
  if (!location.empty() || !ARVData) return location;
  const TColor color = BackgroundColor != clNone ? BackgroundColor : CurrentFileColor;
  const bool overrideFiles = Options.Contains(rvsoOverrideImages);
  if (FAnimator && FAnimator->SpecialDocXSaving()) {
    // The frame was made for this export and is freed on leaving the block, also when saving
    // throws.
    std::unique_ptr<TGraphic> frame(AnimatorFrame(FAnimator.get(), GraphicHolder->GetGraphic()));
    return ARVData->DoSavePicture(rvsfHTML, ARVData, ItemNo, imgSavePrefix, Path, imgSaveNo, overrideFiles, color,
                                  frame.get());
  }
  TGraphic* gr = nullptr;
  bool wasActive = false;
  // Each call must be matched by FinalizeGetGraphicTemporary with the same wasActive, so it is
  // made on the normal way out and before rethrowing.
  GraphicHolder->GetGraphicTemporary(gr, wasActive);
  try {
    location =
        ARVData->DoSavePicture(rvsfHTML, ARVData, ItemNo, imgSavePrefix, Path, imgSaveNo, overrideFiles, color, gr);
  } catch (...) {
    GraphicHolder->FinalizeGetGraphicTemporary(wasActive);
    throw;
  }
  GraphicHolder->FinalizeGetGraphicTemporary(wasActive);
  return location;
}

TRVAnsiString TRVGraphicItemInfo::GetHTMLCode(TCustomRVData* ARVData, Integer ItemNo, const UnicodeString& Location,
                                              const UnicodeString& Path, TRVSaveOptions Options, bool UseCSS,
                                              const TRVAnsiString& IdAttr, const TRVAnsiString& EndingSlash) {
  // No location means no picture, so no tag is written.
  if (Location.empty()) return {};
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  TRVAnsiString attrs;
  GetHTMLImageAttributes(style, NoHTMLImageSize, attrs, Options, UseCSS, false, false, Alt);
  // The location is an attribute value: quotes and ampersands in it must not end or break it.
  TRVAnsiString src = RVStringToHTMLString(RVMakeHTMLAttrStrW(RVBackslashesToSlashes(Location)), Options, style);
  TRVAnsiString more =
      RVStringToHTMLString(GetMoreImgAttributes(ARVData, ItemNo, Path, Options, UseCSS), Options, style);
  // No spaces are put between the pieces: the id, alignment and size attributes must bring their
  // own, or the tag runs together.
  return "<img" + IdAttr + RVGetHTMLAlignAttribute(VAlign, Options.Contains(rvsoXHTML), UseCSS) + attrs + "src=\"" +
         src + "\"" + more + EndingSlash + ">";
}

// Returns the picture in a form fit for DocX. Owned true means the caller must delete it; false
// means it belongs to the holder. Null is possible when the item has no picture.
TGraphic* TRVGraphicItemInfo::GetExportGraphic(bool& Owned) {
  Owned = false;
  TGraphic* gr = GraphicHolder->GetGraphic();
  if (FAnimator && FAnimator->SpecialDocXSaving()) {
    Owned = true;
    return AnimatorFrame(FAnimator.get(), gr);
  }
  if (!gr) return nullptr;
  TRVGraphicHandler* gh = RVGraphicHandler();
  gh->PrepareGraphic(gr);
  TRVGraphicType type = gh->GetGraphicType(gr);
  // Bitmaps, and icons below, are turned into PNG; if the conversion gives null, the held picture
  // is returned with Owned still false.
  if (type == rvgtBitmap && gh->IsPngClassAssigned()) {
    if (TGraphic* png = gh->BitmapToPng(static_cast<TBitmap*>(gr))) {
      Owned = true;
      return png;
    }
  } else if (type == rvgtIcon) {
    if (TGraphic* png = gh->IconToPng(gr)) {
      Owned = true;
      return png;
    }
  }
  return gr;
}

// Gives the size in document units. An animator that exports at its own size overrides the sides
// set on the item, matching the frame that AnimatorFrame draws.
void TRVGraphicItemInfo::GetOOXMLSize(TRVStyle* RVStyle, TRVStyleLength& Width, TRVStyleLength& Height) {
  if (FAnimator && FAnimator->SpecialDocXSaving() && FAnimator->ExportIgnoresScale()) {
    TSize sz = FAnimator->GetExportImageSize();
    Width = RVStyle ? RVStyle->StandardPixelsToUnits(sz.cx) : sz.cx;
    Height = RVStyle ? RVStyle->StandardPixelsToUnits(sz.cy) : sz.cy;
    return;
  }
  // The two sides are decided separately: with a width of 300 and a height of 0, the width is 300
  // and the height is the natural one.
  Width = ImageWidth > 0 ? ImageWidth
                         : (RVStyle ? RVStyle->StandardPixelsToUnits(GraphicHolder->GetWidth())
                                    : GraphicHolder->GetWidth());
  Height = ImageHeight > 0 ? ImageHeight
                           : (RVStyle ? RVStyle->StandardPixelsToUnits(GraphicHolder->GetHeight())
                                      : GraphicHolder->GetHeight());
}

TRVAnsiString TRVGraphicItemInfo::GetOOXMLImageFileName(Integer ImageNo, TGraphic* Graphic) {
  // The extension must come without a dot, which is added below. Picture number 3 without a
  // graphic gives "img3.bmp".
  UnicodeString ext = Graphic ? RVGraphicHandler()->GetGraphicExt(Graphic) : UnicodeString(u"bmp");
  return "img" + std::to_string(ImageNo) + "." + Narrow(ext);
}

TRVAnsiString TRVGraphicItemInfo::GetOOXMLRelationshipId(Integer PartImageCount) {
  return "prId" + std::to_string(PartImageCount);
}

void TRVGraphicItemInfo::SaveOOXML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                   TRVDocXSavingData* SavingData, bool HiddenParent) {
  TRVStyle* style = ARVData ? ARVData->GetRVStyle() : nullptr;
  if (!SavingData || !GraphicHolder || !style) return;
  TGraphic* live = nullptr;
  bool wasActive = false;
  // Keeps the picture available while GetExportGraphic and GetOOXMLSize ask the holder for it;
  // finalised on both ways out.
  GraphicHolder->GetGraphicTemporary(live, wasActive);
  try {
    bool owned = false;
    TGraphic* gr = GetExportGraphic(owned);
    // Holds null when the picture belongs to the holder, so only a converted copy or an animator
    // frame is deleted here.
    std::unique_ptr<TGraphic> ownedGraphic(owned ? gr : nullptr);
    if (gr) {
      TRVStyleLength width, height;
      GetOOXMLSize(style, width, height);
      // Raised before use, so this picture's file name differs from those numbered earlier.
      ++SavingData->ImageIndex;
      ++SavingData->DrawingIndex;
      const TRVAnsiString fileName = GetOOXMLImageFileName(SavingData->ImageIndex, gr);
      TRVStringList* images = SavingData->CurCatalog()->Images();
      images->Add(UTF8ToUnicode(fileName));
      SavingData->AddGraphic(gr, fileName);
      TRVObjectExportProperties props;
      InitAdditionalOOXMLProperties(ARVData, ItemNo, SavingData, props);
      // Runs after the defaults are filled in, so the application sees them and can change them.
      ARVData->GetObjectPropertiesForSaving(ItemNo, rvsfDocX, props);
      // The id is read back because it may have been changed. It has to be a number: StrToInt
      // raises an error otherwise, which finalises the holder and stops the export.
      SavingData->DrawingIndex = StrToInt(props.Id);
      // The relationship id comes from the list's count after this picture was added, so a first
      // entry gets "prId1". Adding the name later would shift the number.
      RVWriteOOXMLPicture(&Stream, UTF8ToUnicode(fileName), GetOOXMLRelationshipId(images->Count()), Alt, props.Name,
                          style->GetAsEMU(width), style->GetAsEMU(height), VAlign, style->GetAsEMU(OuterVSpacing),
                          style->GetAsEMU(OuterHSpacing), SavingData->DrawingIndex, style->GetAsEMU(BorderWidth),
                          BorderColor, BackgroundColor);
    }
  } catch (...) {
    GraphicHolder->FinalizeGetGraphicTemporary(wasActive);
    throw;
  }
  GraphicHolder->FinalizeGetGraphicTemporary(wasActive);
}

TRVAnsiString TRVGraphicItemInfo::GetAdditionalOOXMLRunProperties(TCustomRVData* ARVData, Integer ItemNo,
                                                                  TRVDocXSavingData* SavingData) {
  return GetOOXMLBorderRunProperty(ARVData ? ARVData->GetRVStyle() : nullptr);
}

TRVAnsiString TRVGraphicItemInfo::GetRTFCode(TRVStyle* RVStyle, Integer ColorIndex, const TRVAnsiString& PictureCode,
                                             bool HiddenParent) const {
  return WrapRTFBorderAndHidden(RVStyle, ColorIndex, PictureCode, HiddenParent);
}

// Collects the RTF code in a memory stream and returns its bytes; without a document the result is
// empty.
TRVAnsiString TRVGraphicItemInfo::GetRTFPictureCode(TCustomRVData* ARVData, Integer ItemNo) {
  if (!ARVData || !GraphicHolder) return {};
  Integer id = 0;
  // The id has a meaning only when tagged is true, so the two are passed on together.
  const bool tagged = ARVData->GetRTFObjectId(ItemNo, id);
  TMemoryStream ms;
  RVWriteRTFPicture(ms, ARVData->GetRVStyle(), GraphicHolder->GetGraphic(), ImageWidth, ImageHeight,
                    ARVData->GetRTFOptions(), id, tagged);
  return ms.Bytes();
}

void TRVGraphicItemInfo::SaveRTF(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo, Integer ALevel,
                                 TRVRTFSavingData* SavingData, Integer DocType, bool HiddenParent) {
  // The number refers to the colour table that FillRTFTables contributes to, so that pass must
  // have run before this one.
  const Integer colorNo = RVGetRTFColorNumber(SavingData ? SavingData->RTFTables : nullptr, BorderColor);
  Stream.WriteString(GetRTFCode(ARVData ? ARVData->GetRVStyle() : nullptr, colorNo,
                                GetRTFPictureCode(ARVData, ItemNo), HiddenParent));
}

void TRVGraphicItemInfo::FillRTFTables(TCustomRVRTFTables* RTFTables, TRVIntegerList* ListOverrideCountList,
                                       TCustomRVData* ARVData) {
  // The colour is added only for a border that shows: one with a width and a real colour.
  if (RTFTables && BorderWidth > 0 && BorderColor != clNone) RTFTables->AddColor(BorderColor);
}

// ---------------------------------------------------------------------------------------------
// Hot pictures

TRVHotGraphicItemInfo::TRVHotGraphicItemInfo(TCustomRVData* ARVData) : TRVGraphicItemInfo(ARVData) {
  // Replaces the -3 set by the base constructor, so the item is known by the number registered for
  // this class.
  StyleNo = -10;
}

TRVHotGraphicItemInfo::TRVHotGraphicItemInfo(TCustomRVData* ARVData, TGraphic* AImage, TRVVAlign AVAlign)
    : TRVGraphicItemInfo(ARVData, AImage, AVAlign) {
  StyleNo = -10;
}

// Adds the abilities to jump and to take the focus; other questions go to the plain picture item.
bool TRVHotGraphicItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx Prop, TRVStyle* RVStyle) const {
  switch (Prop) {
    case rvbpJump:
    case rvbpAllowsFocus:
    case rvbpXORFocus: return true;
    default: return TRVGraphicItemInfo::GetBoolValueEx(Prop, RVStyle);
  }
}

void TRVHotGraphicItemInfo::Execute(TCustomRVData* ARVData) {
  if (!ARVData || !RVGetFormattedData(ARVData)) return;
  // JumpID counts within this document, and FirstJumpNo shifts it to the overall number: JumpID 2
  // with a first number of 10 gives 12.
  RVFormattedDoJump(ARVData, JumpID + ARVData->FirstJumpNo());
}

void TRVGraphicItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* ARVData, Integer ItemNo,
                                    const TRVUnicodeString& AText, TRVHTMLSavingData* SavingData) {
  // The location has to be settled first, as this call may write the image file that the tag
  // refers to and advance ImgSaveNo.
  const UnicodeString location =
      GetHTMLLocation(ARVData, ItemNo, SavingData->Path, SavingData->imgSavePrefix, SavingData->ImgSaveNo,
                      SavingData->SaveOptions, SavingData->CurrentFileColor);
  if (location.empty()) return;
  Stream.WriteString(GetHTMLCode(ARVData, ItemNo, location, SavingData->Path, SavingData->SaveOptions,
                                 SavingData->UseCSS,
                                 ARVData->GetHTMLImgIdAttr(ItemNo, SavingData->CSSVersion, SavingData->SaveOptions),
                                 SavingData->GetEndingSlash()));
}
