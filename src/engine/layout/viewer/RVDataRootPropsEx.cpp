/*
 * Passes the events of a document that is being drawn, loaded or saved to the handlers kept on the
 * viewer. The usual pattern is to set a neutral answer (null, empty text, or "do the default"), to
 * call the handler if there is one, and to return whatever the answer then holds, so a viewer
 * without handlers falls back to built-in behaviour. Handlers get GetOwner() as the sender. Two
 * calls also publish the current item on the shared style sheet while their handler runs. The
 * reference-counted informer at the end has its own life cycle and clears the viewer's pointer to
 * it when its last holder lets go.
 */
#include "RVDataRootPropsEx.h"

#include "CRVData.h"
#include "RVEventHandlers.h"
#include "RVItem.h"
#include "RVStyle.h"
#include "RVUni.h"
#include "RVViewerLink.h"

RV_IMPLEMENT_CLASS(TRVDataRootEventsEx, TRVDataRootEvents)
RV_IMPLEMENT_CLASS(TRVDestroyInformer, TObject)

namespace {

// Style numbers of the item kinds that a hyperlink read on a bullet or a picture turns into.
constexpr Integer rvsPicture = -3, rvsHotspot = -4, rvsBullet = -6, rvsHotPicture = -10;

// The style sheet's item reference for a handler's call, reset to none however the call ends.
class TStyleItemScope {
 public:
  // A viewer may have no style sheet. Then the scope does nothing, here and in the destructor.
  TStyleItemScope(TRVStyle* Style, TPersistent* RVData, Integer ItemNo) : FStyle(Style) {
    if (!FStyle) return;
    FStyle->RVData = RVData;
    FStyle->ItemNo = ItemNo;
  }
  ~TStyleItemScope() {
    if (!FStyle) return;
    FStyle->RVData = nullptr;
    FStyle->ItemNo = -1;
  }
  // A copy would reset the style sheet when it died, while the handler of the first scope might
  // still be running.
  TStyleItemScope(const TStyleItemScope&) = delete;
  TStyleItemScope& operator=(const TStyleItemScope&) = delete;

 private:
  TRVStyle* FStyle;
};

}  // namespace

TRVDataRootEventsEx::TRVDataRootEventsEx(TObject* AOwner, TRVViewerLink* AOwnerInfo)
    : TRVDataRootEvents(AOwner, AOwnerInfo), FViewer(AOwnerInfo) {}

TRVDataRootEventsEx::~TRVDataRootEventsEx() = default;

// The viewer's own handler runs first, then the handlers registered in the list. Both get the same
// sender.
void TRVDataRootEventsEx::ExecuteStyleTemplatesChange() {
  if (FViewer && FViewer->FOnStyleTemplatesChange) FViewer->FOnStyleTemplatesChange(GetOwner());
  ExecuteHandlers(StyleTemplatesChangeHandlers, GetOwner());
}

bool TRVDataRootEventsEx::IsOnCopyAssigned() { return TRVDataRootEvents::IsOnCopyAssigned(); }

void TRVDataRootEventsEx::DoCopy() {
  if (FViewer && FViewer->FOnCopy) FViewer->FOnCopy(GetOwner());
}

// Unlike its neighbours, this one does not go through the viewer: the handler is a public field of
// this object, and it gets the drawn item's data instead of the sender.
void TRVDataRootEventsEx::DoDrawHyperlink(TPersistent* RVData, Integer ItemNo, const TRect& R) {
  if (OnDrawHyperlink) OnDrawHyperlink(RVData, ItemNo, R);
}

bool TRVDataRootEventsEx::IsOnReadHyperlinkAssigned() { return TRVDataRootEvents::IsOnReadHyperlinkAssigned(); }

// StyleNo, ItemTag and ItemName are in-out: the caller builds the item from what they hold
// afterwards. The style number is converted before the handler is asked, so a link on a bullet
// (-6) reaches the handler as -4 and one on a picture (-3) as -10. Other numbers pass unchanged.
void TRVDataRootEventsEx::ReadHyperlink(TPersistent* RVData, UnicodeString& Target, UnicodeString& Extras,
                                        TRVLoadFormat DocFormat, Integer& StyleNo, TRVTag& ItemTag,
                                        TRVUnicodeString& ItemName) {
  // A link read on a bullet or a picture makes a hotspot or a hot picture.
  if (StyleNo == rvsBullet)
    StyleNo = rvsHotspot;
  else if (StyleNo == rvsPicture)
    StyleNo = rvsHotPicture;
  // With no handler the link's target itself becomes the item's tag. With one, the tag is left
  // entirely to the handler, and Target is not copied into it. WriteHyperlink mirrors this by
  // taking the target from the tag.
  if (!IsOnReadHyperlinkAssigned()) {
    ItemTag = Target;
    return;
  }
  FViewer->FOnReadHyperlink(GetOwner(), Target, Extras, DocFormat, StyleNo, ItemTag, ItemName);
}

bool TRVDataRootEventsEx::IsOnWriteHyperlinkAssigned() { return TRVDataRootEvents::IsOnWriteHyperlinkAssigned(); }

void TRVDataRootEventsEx::WriteHyperlink(Integer id, TPersistent* RVData, Integer ItemNo, TRVSaveFormat SaveFormat,
                                         UnicodeString& Target, UnicodeString& Extras) {
  // Both outputs start empty, so text left by an earlier item cannot reach this link.
  Target.clear();
  Extras.clear();
  auto* data = dynamic_cast<TCustomRVData*>(RVData);
  // The item stays null if RVData is not a document or the number is outside 0 to ItemCount() - 1.
  // The hint and the default target are then skipped, but an assigned handler is still called.
  TCustomRVItemInfo* item = data && ItemNo >= 0 && ItemNo < data->ItemCount() ? data->GetItem(ItemNo) : nullptr;
  // The hint attribute is prepared before the handler runs, so the handler finds it in Extras and
  // can keep, extend or replace it.
  if (item) {
    TRVUnicodeString hint;
    item->GetExtraStrProperty(rvespHint, hint);
    Extras = RVMakeHintAttribute(SaveFormat, hint);
  }
  if (IsOnWriteHyperlinkAssigned()) {
    FViewer->FOnWriteHyperlink(GetOwner(), id, data, ItemNo, SaveFormat, Target, Extras);
    return;
  }
  // Reached only without a handler. A handler therefore starts with an empty Target and has to
  // fill it itself.
  if (item) Target = item->Tag();
}

void TRVDataRootEventsEx::GetObjectPropertiesForSaving(TPersistent* RVData, Integer ItemNo, TRVSaveFormat SaveFormat,
                                                       TRVObjectExportProperties* Props) {
  // The cast gives null for an RVData of another class, and the handler is called with that null.
  // The other saving events below that cast do the same.
  if (FViewer && FViewer->FOnWriteObjectProperties)
    FViewer->FOnWriteObjectProperties(GetOwner(), dynamic_cast<TCustomRVData*>(RVData), ItemNo, SaveFormat, Props);
}

bool TRVDataRootEventsEx::IsOnReadMergeFieldAssigned() { return TRVDataRootEvents::IsOnReadMergeFieldAssigned(); }

void TRVDataRootEventsEx::ReadMergeField(TPersistent*, const UnicodeString& FieldName, const UnicodeString& Extras,
                                         TRVLoadFormat DocFormat, Integer& StyleNo, TRVTag& ItemTag,
                                         TRVUnicodeString& ItemName) {
  if (FViewer && FViewer->FOnReadMergeField)
    FViewer->FOnReadMergeField(GetOwner(), FieldName, Extras, DocFormat, StyleNo, ItemTag, ItemName);
}

bool TRVDataRootEventsEx::IsOnProgressAssigned() { return TRVDataRootEvents::IsOnProgressAssigned(); }

void TRVDataRootEventsEx::DoProgress(TRVLongOperation Operation, TRVProgressStage Stage, Byte PercentDone) {
  if (FViewer && FViewer->FOnProgress) FViewer->FOnProgress(GetOwner(), Operation, Stage, PercentDone);
}

bool TRVDataRootEventsEx::IsOnSaveItemToFileAssigned() { return TRVDataRootEvents::IsOnSaveItemToFileAssigned(); }

bool TRVDataRootEventsEx::SaveItemToFile(const UnicodeString& Path, TPersistent* RVData, Integer ItemNo,
                                         TRVSaveFormat SaveFormat, TRVUnicodeString& Text) {
  if (!FViewer || !FViewer->FOnSaveItemToFile) return false;
  // The handler answers "do the default", the opposite of this method's result. A handler that
  // leaves the flag alone makes the method return false.
  bool doDefault = true;
  FViewer->FOnSaveItemToFile(GetOwner(), Path, dynamic_cast<TCustomRVData*>(RVData), ItemNo, SaveFormat, Text,
                             doDefault);
  // True: the handler wrote the item; otherwise the writer saves it itself.
  return !doDefault;
}

// Returns the text that stands for the component in the saved file. It is empty without a handler
// or if the handler sets none.
UnicodeString TRVDataRootEventsEx::SaveComponentToFile(const UnicodeString& Path, TComponent* SaveMe,
                                                       TPersistent* RVData, Integer ItemNo,
                                                       TRVSaveFormat SaveFormat) {
  UnicodeString result;
  if (!FViewer || !FViewer->FOnSaveComponentToFile) return result;
  // The event's arguments do not say which item holds the component, so the handler can learn it
  // only from the style sheet's RVData and ItemNo during the call.
  TStyleItemScope scope(FViewer->FStyle, RVData, ItemNo);
  FViewer->FOnSaveComponentToFile(GetOwner(), Path, SaveMe, SaveFormat, result);
  return result;
}

TControl* TRVDataRootEventsEx::RVFControlNeeded(const UnicodeString& ItemName, const TRVTag& ItemTag) {
  TControl* ctrl = nullptr;
  if (FViewer && FViewer->FOnRVFControlNeeded) FViewer->FOnRVFControlNeeded(GetOwner(), ItemName, ItemTag, ctrl);
  return ctrl;
}

// The handler writes Unicode and the result is converted to single-byte text, using the style
// sheet's default code page, or 0 if the viewer has no style sheet.
TRVAnsiString TRVDataRootEventsEx::GetExtraRTFCode(TRVRTFSaveArea Area, TObject* Obj, Integer Index1,
                                                   Integer Index2, bool InStyleSheet) {
  if (!FViewer || !FViewer->FOnSaveRTFExtra) return {};
  TRVUnicodeString code;
  FViewer->FOnSaveRTFExtra(GetOwner(), Area, Obj, Index1, Index2, InStyleSheet, code);
  return RVUnicodeToAnsi(FViewer->FStyle ? FViewer->FStyle->DefCodePage() : 0, code);
}

TRVAnsiString TRVDataRootEventsEx::GetExtraDocXCode(TRVDocXSaveArea Area, TObject* Obj, Integer Index1,
                                                    Integer Index2) {
  if (!FViewer || !FViewer->FOnSaveDocXExtra) return {};
  TRVUnicodeString code;
  FViewer->FOnSaveDocXExtra(GetOwner(), Area, Obj, Index1, Index2, code);
  return RVUnicodeToAnsiOrUTF8(code, true);
}

UnicodeString TRVDataRootEventsEx::GetExtraHTMLCode(TRVHTMLSaveArea Area, bool CSSVersion) {
  UnicodeString code;
  if (FViewer && FViewer->FOnSaveHTMLExtra) FViewer->FOnSaveHTMLExtra(GetOwner(), Area, CSSVersion, code);
  return code;
}

UnicodeString TRVDataRootEventsEx::GetParaHTMLCode(TPersistent* RVData, Integer ItemNo, bool ParaStart,
                                                   bool CSSVersion) {
  UnicodeString code;
  if (FViewer && FViewer->FOnSaveParaToHTML)
    FViewer->FOnSaveParaToHTML(GetOwner(), dynamic_cast<TCustomRVData*>(RVData), ItemNo, ParaStart, CSSVersion, code);
  return code;
}

// Location and DoDefault are reset before the handler check, so without a handler the caller still
// gets defined values: no location, and the default saving wanted.
void TRVDataRootEventsEx::HTMLSaveImage(TPersistent* RVData, Integer ItemNo, const UnicodeString& Path,
                                        TColor BackgroundColor, UnicodeString& Location, bool& DoDefault) {
  Location.clear();
  DoDefault = true;
  if (FViewer && FViewer->FOnHTMLSaveImage)
    FViewer->FOnHTMLSaveImage(GetOwner(), dynamic_cast<TCustomRVData*>(RVData), ItemNo, Path, BackgroundColor,
                              Location, DoDefault);
}

// Starts from the same defaults as HTMLSaveImage. ImageSaveNo is not reset, because it is the
// caller's running number, which the handler may move on.
void TRVDataRootEventsEx::SaveImage2(TPersistent* RVData, Integer ItemNo, TGraphic* Graphic,
                                     TRVSaveFormat SaveFormat, const UnicodeString& Path,
                                     const UnicodeString& ImagePrefix, Integer& ImageSaveNo,
                                     UnicodeString& Location, bool& DoDefault) {
  Location.clear();
  DoDefault = true;
  if (!FViewer || !FViewer->FOnSaveImage2) return;
  // This event carries the graphic but not its item, so the item is published through the style
  // sheet, as in SaveComponentToFile.
  TStyleItemScope scope(FViewer->FStyle, RVData, ItemNo);
  FViewer->FOnSaveImage2(GetOwner(), Graphic, SaveFormat, Path, ImagePrefix, ImageSaveNo, Location, DoDefault);
}

TCustomImageList* TRVDataRootEventsEx::RVFImageListNeeded(Integer ImageListTag) {
  TCustomImageList* list = nullptr;
  if (FViewer && FViewer->FOnRVFImageListNeeded) FViewer->FOnRVFImageListNeeded(GetOwner(), ImageListTag, list);
  return list;
}

// Returns the handler's picture, or null if it gives none. Invalid is a separate answer, so the
// caller has to look at both.
TGraphic* TRVDataRootEventsEx::ImportPicture(const UnicodeString& Location, Integer Width, Integer Height,
                                             bool& Invalid) {
  Invalid = false;
  TGraphic* graphic = nullptr;
  if (!FViewer || !FViewer->FOnImportPicture) return graphic;
  // The event has no parameter for "invalid", so the handler reports it through this flag on the
  // viewer. Clearing it first keeps an earlier answer from being read as this one, and clearing it
  // afterwards leaves nothing for the next import.
  FViewer->CurPictureInvalid = false;
  FViewer->FOnImportPicture(GetOwner(), Location, Width, Height, graphic);
  Invalid = FViewer->CurPictureInvalid;
  FViewer->CurPictureInvalid = false;
  return graphic;
}

// The handler edits a copy that starts as the given name, so without a handler, or with one that
// changes nothing, the name comes back as it was.
UnicodeString TRVDataRootEventsEx::GetImageFileName(const UnicodeString& FileName) {
  UnicodeString name = FileName;
  if (FViewer && FViewer->FOnAssignImageFileName) FViewer->FOnAssignImageFileName(GetOwner(), name);
  return name;
}

TGraphic* TRVDataRootEventsEx::RVFPictureNeeded(const UnicodeString& ItemName, TPersistent* Item, Integer Index1,
                                                Integer Index2, bool) {
  TGraphic* graphic = nullptr;
  if (FViewer && FViewer->FOnRVFPictureNeeded)
    FViewer->FOnRVFPictureNeeded(GetOwner(), ItemName, Item, Index1, Index2, graphic);
  return graphic;
}

// ---------------------------------------------------------------------------------------------

TRVDestroyInformer::TRVDestroyInformer(TRVViewerLink* AOwner) : Owner(AOwner) {}

// RefCount starts at 0, so a holder must call AddRef before its Release. After two AddRef calls,
// the first Release leaves 1 and returns, and the second reaches 0 and deletes the object. A
// caller must not use the informer after its own Release.
void TRVDestroyInformer::Release() {
  if (--RefCount > 0) return;
  // A destroyed owner is gone: it is not touched.
  if (!ControlDestroyed && Owner && Owner->FDestroyInformer == this) Owner->FDestroyInformer = nullptr;
  // Must stay the last statement, since no member may be touched after it.
  delete this;
}
