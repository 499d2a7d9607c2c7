/*
 * Keeps what the documents of one root share and passes the root's events on to those who
 * registered for them. The properties object makes its lists, caches and page parameters when they
 * are first asked for, while the owner and the header and footer documents are only borrowed.
 * Caches are made, cleared and freed through one maker held for the whole program. Events take two
 * paths: handler lists walked with the owner as sender, and operations that raise an error until a
 * descendant overrides them. The assigned checks ask the owner, and for some events the
 * page-layout host as well.
 */
#include "RVDataRootProps.h"

#include <vector>

#include "Classes.h"
#include "RVClasses.h"
#include "RVDocParams.h"
#include "RVEventHandlers.h"
#include "RVGrCache.h"

RV_IMPLEMENT_CLASS(TCustomRVDataProperties, TObject)
RV_IMPLEMENT_CLASS(TCustomRVDataEvents, TObject)
RV_IMPLEMENT_CLASS(TRVDataRootProperties, TCustomRVDataProperties)
RV_IMPLEMENT_CLASS(TRVDataRootEvents, TCustomRVDataEvents)

// ---------------------------------------------------------------------------------------------
// Cache maker

namespace {
// Borrowed, not owned: installing another maker drops this pointer without freeing what it points
// to.
TRVRootCacheMaker* GRootCacheMaker = RVDefaultRootCacheMaker();
}

TRVRootCacheMaker::~TRVRootCacheMaker() = default;
// Roots look the maker up at each use and remember none, so the maker installed when a root is
// destroyed is the one handed its caches.
void RVSetRootCacheMaker(TRVRootCacheMaker* Maker) { GRootCacheMaker = Maker; }
TRVRootCacheMaker* RVGetRootCacheMaker() { return GRootCacheMaker; }

// ---------------------------------------------------------------------------------------------
// Handler registration

void TCustomRVDataEvents::RegisterEventHandler(TObject* Component, const TNotifyEvent& Event,
                                               std::unique_ptr<TRVEventHandlerList>& Handlers) {
  if (!Handlers) Handlers = std::make_unique<TRVEventHandlerList>();
  Handlers->RegisterHandler(Component, Event);
}

void TCustomRVDataEvents::UnregisterEventHandler(TObject* Component, std::unique_ptr<TRVEventHandlerList>& Handlers) {
  if (!Handlers) return;
  Handlers->UnregisterHandler(Component);
  // Resetting the caller's own pointer is what lets a walk in ExecuteHandlers notice that the list
  // has gone.
  if (Handlers->Count() == 0) Handlers.reset();
}

void TCustomRVDataEvents::ExecuteHandlers(const std::unique_ptr<TRVEventHandlerList>& Handlers, TObject* Sender) {
  // The list's own Execute cannot be used: unregistering the last handler frees the list while
  // it would still be walking it. The walk asks the owning pointer afresh before each call.
  if (!Handlers) return;
  // Indexes shift when a handler unregisters during the walk, so the items are noted first. A
  // handler registered meanwhile is not in the snapshot and waits for the next event.
  std::vector<TRVEventHandlerItem*> snapshot;
  snapshot.reserve(static_cast<size_t>(Handlers->Count()));
  for (Integer i = 0; i < Handlers->Count(); ++i) snapshot.push_back(Handlers->Items(i));
  // With A, B and C registered in that order, C runs first; if C unregisters A, B still runs and A
  // is skipped. The object holding the list must outlive the walk, because its pointer is read
  // again after each handler.
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    // This test must come before the item is read, since an unregistered item may no longer exist.
    if (!Handlers || Handlers->IndexOf(*it) < 0) continue;
    TNotifyEvent event = (*it)->Event;  // a copy: the handler may unregister itself
    // Calling an empty std::function would throw, so an item without a handler is passed over.
    if (event) event(Sender);
  }
}

// ---------------------------------------------------------------------------------------------
// Root properties

TRVDataRootProperties::TRVDataRootProperties(TControl* AOwner, IRVRootOwner* AOwnerInfo)
    : FOwner(AOwner), FOwnerInfo(AOwnerInfo) {}

TRVDataRootProperties::~TRVDataRootProperties() {
  // The caches belong to the picture units, which free what they made.
  if (TRVRootCacheMaker* maker = RVGetRootCacheMaker()) {
    // A cache that was never asked for is still null and is not handed to the maker.
    if (FThumbnailCache) maker->FreeThumbnailCache(FThumbnailCache);
    if (FGraphicCache) maker->FreeGraphicCache(FGraphicCache);
  }
}

namespace {
// Indexed by TRVHFType through KindIndex, so the names must keep the order of that enumeration:
// normal, first page, even pages.
const char16_t* const kHeaderNames[] = {u"header", u"headerf", u"headerr"};
const char16_t* const kFooterNames[] = {u"footer", u"footerf", u"footerr"};

// Kinds and slots are ordered differently, so a cast would pick the wrong slot: normal is kind 0
// but slot 2, first page is kind 1 but slot 0, even pages is kind 2 but slot 1.
TRVFullHeaderFooterType HeaderSlot(TRVHFType t) {
  switch (t) {
    case rvhftFirstPage: return rvfhftFirstPageHeader;
    case rvhftEvenPages: return rvfhftEvenPagesHeader;
    default: return rvfhftNormalHeader;
  }
}

// Footers follow the three headers in the array: normal goes to slot 5, first page to 3 and even
// pages to 4.
TRVFullHeaderFooterType FooterSlot(TRVHFType t) {
  switch (t) {
    case rvhftFirstPage: return rvfhftFirstPageFooter;
    case rvhftEvenPages: return rvfhftEvenPagesFooter;
    default: return rvfhftNormalFooter;
  }
}

// A kind outside the enumeration is taken as the normal header or footer, never as an index.
Integer KindIndex(TRVHFType t) { return (t == rvhftFirstPage || t == rvhftEvenPages) ? t : rvhftNormal; }
}  // namespace

void TRVDataRootProperties::SetExtraDocument(const UnicodeString& Name, TPersistent* RVData) {
  // Only storing a document creates the list; removing one from a list that was never made has
  // nothing to do.
  TRVStringList* list = RVData ? GetExtraDocumentsList() : FExtraDocuments.get();
  if (!list) return;
  Integer i = list->IndexOf(Name);
  // A name already listed has its document replaced or its entry deleted, so repeated calls do not
  // pile up duplicates.
  if (i >= 0) {
    if (RVData)
      list->PutObject(i, RVData);
    else
      list->Delete(i);
  } else if (RVData) {
    list->AddObject(Name, RVData);
  }
}

// The slot and the named entry must change together, as readers may use either. For even pages
// this sets slot 1 and the name "headerr"; nullptr empties the slot and removes the name.
void TRVDataRootProperties::SetHeader(TPersistent* RVData, TRVHFType HeaderType) {
  FHeadersFooters[HeaderSlot(HeaderType)] = RVData;
  SetExtraDocument(kHeaderNames[KindIndex(HeaderType)], RVData);
}

void TRVDataRootProperties::SetFooter(TPersistent* RVData, TRVHFType FooterType) {
  FHeadersFooters[FooterSlot(FooterType)] = RVData;
  SetExtraDocument(kFooterNames[KindIndex(FooterType)], RVData);
}

TPersistent* TRVDataRootProperties::GetHeaderFooter(TRVFullHeaderFooterType HFType) const {
  // The bounds are the first and last enumerators, 0 and 5, so a value outside the six slots gives
  // nullptr instead of reading past the array.
  if (HFType < rvfhftFirstPageHeader || HFType > rvfhftNormalFooter) return nullptr;
  return FHeadersFooters[HFType];
}

// Only the slots count here; a document placed in the extra documents by SetExtraDocumentsList
// does not change the answer.
bool TRVDataRootProperties::HasHeaderOrFooter() const {
  for (TPersistent* p : FHeadersFooters)
    if (p) return true;
  return false;
}

TRVStringList* TRVDataRootProperties::GetExtraDocumentsList() {
  if (!FExtraDocuments) FExtraDocuments = std::make_unique<TRVStringList>();
  return FExtraDocuments.get();
}

void TRVDataRootProperties::SetExtraDocumentsList(TRVStringList* Value) {
  // Assigning the list to itself is left out. When both are null the code falls through and does
  // nothing.
  if (Value == FExtraDocuments.get() && Value) return;
  // The list object is kept in both cases, so a pointer obtained earlier from
  // GetExtraDocumentsList stays valid.
  if (Value)
    GetExtraDocumentsList()->Assign(*Value);
  else if (FExtraDocuments)
    FExtraDocuments->Clear();
}

TRVGraphicCache* TRVDataRootProperties::GetGraphicCache() {
  // Having no maker is not remembered: the field stays null, and a later call tries again once a
  // maker is installed.
  if (!FGraphicCache)
    if (TRVRootCacheMaker* maker = RVGetRootCacheMaker()) FGraphicCache = maker->CreateGraphicCache();
  return FGraphicCache;
}

TRVThumbnailCache* TRVDataRootProperties::GetThumbnailCache() {
  if (!FThumbnailCache)
    if (TRVRootCacheMaker* maker = RVGetRootCacheMaker()) FThumbnailCache = maker->CreateThumbnailCache();
  return FThumbnailCache;
}

// Does not create a cache just to empty it, and the cache object itself remains in use afterwards.
void TRVDataRootProperties::ClearThumbnailCache() {
  if (FThumbnailCache)
    if (TRVRootCacheMaker* maker = RVGetRootCacheMaker()) maker->ClearThumbnailCache(FThumbnailCache);
}

TStringList* TRVDataRootProperties::GetDocProperties() {
  if (!FDocProperties) FDocProperties = std::make_unique<TStringList>();
  return FDocProperties.get();
}

void TRVDataRootProperties::ClearDocProperties() {
  if (FDocProperties) FDocProperties->Clear();
}

TRVDocParameters* TRVDataRootProperties::GetDocParameters() {
  // An owner that is no viewer has no style sheet to give; the parameters then count pixels at
  // the standard 96 per inch instead of failing.
  // The owner's style sheet is asked each time: a viewer may have been given another one, or lost
  // its own, since the parameters were made, and they must not keep a freed sheet.
  TRVStyle* style = FOwnerInfo ? FOwnerInfo->GetRootOwnerStyle() : nullptr;
  if (!FDocParameters)
    FDocParameters = std::make_unique<TRVDocParameters>(style);
  else
    FDocParameters->SetRVStyle(style);
  // The pointer stays valid until SetDocParameters is given nullptr or the root is destroyed.
  return FDocParameters.get();
}

void TRVDataRootProperties::SetDocParameters(TRVDocParameters* Value) {
  if (!Value) {
    // Afterwards IsDocParametersAssigned is false and AreAllDocParametersDefault is true, until
    // the parameters are next asked for.
    FDocParameters.reset();
    return;
  }
  // Creates the parameters if needed and refreshes their style sheet before the copy. Passing the
  // root's own parameters therefore only refreshes the sheet.
  TRVDocParameters* p = GetDocParameters();
  if (p != Value) p->Assign(Value);
}

bool TRVDataRootProperties::AreAllDocParametersDefault() const {
  // Parameters never created count as default, so asking does not bring them into being.
  return !FDocParameters || FDocParameters->AreAllValuesDefault();
}

void TRVDataRootProperties::ResetDocParameters() {
  // Goes through GetDocParameters rather than the field so that the current style sheet is set
  // before the layout is reset.
  if (FDocParameters) GetDocParameters()->ResetLayout();
}

Integer TRVDataRootProperties::GetRealDocumentPixelsPerInch() const {
  // A setting of 120 is returned as it is, while 0 or -1 falls back to the screen of the owner.
  return DocumentPixelsPerInch > 0 ? DocumentPixelsPerInch : RVGetScreenPPI(FOwner);
}

// ---------------------------------------------------------------------------------------------
// Root events

TRVDataRootEvents::TRVDataRootEvents(TObject* AOwner, IRVRootOwner* AOwnerInfo)
    : FOwner(AOwner), FOwnerInfo(AOwnerInfo) {}

// Defined here because the header only forward-declares TRVEventHandlerList, and unique_ptr needs
// the complete type to delete it.
TRVDataRootEvents::~TRVDataRootEvents() = default;

// The owner is asked first and its refusal is final; a host can only narrow a yes, never turn a no
// into a yes.
bool TRVDataRootEvents::IsHostedEventAssigned(TRVRootOwnerEvent Event) {
  if (!FOwnerInfo || !FOwnerInfo->IsRootOwnerEventAssigned(Event)) return false;
  IRVVudizOderEzuvInterface* host = FOwnerInfo->GetRootOwnerVudizOderEzuvInterface();
  // Without a host the owner's answer stands alone.
  if (!host) return true;
  switch (Event) {
    case rvroeCopy: return host->IsOnCopyAssigned();
    case rvroeReadHyperlink: return host->IsOnReadHyperlinkAssigned();
    case rvroeWriteHyperlink: return host->IsOnWriteHyperlinkAssigned();
    case rvroeReadMergeField: return host->IsOnReadMergeFieldAssigned();
    // Events the host is not asked about pass on the owner's word.
    default: return true;
  }
}

bool TRVDataRootEvents::IsOnCopyAssigned() { return IsHostedEventAssigned(rvroeCopy); }
bool TRVDataRootEvents::IsOnReadHyperlinkAssigned() { return IsHostedEventAssigned(rvroeReadHyperlink); }
bool TRVDataRootEvents::IsOnWriteHyperlinkAssigned() { return IsHostedEventAssigned(rvroeWriteHyperlink); }
bool TRVDataRootEvents::IsOnReadMergeFieldAssigned() { return IsHostedEventAssigned(rvroeReadMergeField); }
// The host has no say over progress or saving items to files, so these two checks go straight to
// the owner.
bool TRVDataRootEvents::IsOnProgressAssigned() {
  return FOwnerInfo && FOwnerInfo->IsRootOwnerEventAssigned(rvroeProgress);
}
bool TRVDataRootEvents::IsOnSaveItemToFileAssigned() {
  return FOwnerInfo && FOwnerInfo->IsRootOwnerEventAssigned(rvroeSaveItemToFile);
}

// The checks above already work at this level, but the operations from here on need a descendant's
// override.
void TRVDataRootEvents::ExecuteStyleTemplatesChange() { AbstractError(); }
void TRVDataRootEvents::DoCopy() { AbstractError(); }
void TRVDataRootEvents::DoDrawHyperlink(TPersistent*, Integer, const TRect&) { AbstractError(); }
void TRVDataRootEvents::ReadHyperlink(TPersistent*, UnicodeString&, UnicodeString&, TRVLoadFormat, Integer&, TRVTag&,
                                      TRVUnicodeString&) {
  AbstractError();
}
void TRVDataRootEvents::WriteHyperlink(Integer, TPersistent*, Integer, TRVSaveFormat, UnicodeString&,
                                       UnicodeString&) {
  AbstractError();
}
void TRVDataRootEvents::GetObjectPropertiesForSaving(TPersistent*, Integer, TRVSaveFormat,
                                                     TRVObjectExportProperties*) {
  AbstractError();
}
void TRVDataRootEvents::ReadMergeField(TPersistent*, const UnicodeString&, const UnicodeString&, TRVLoadFormat,
                                       Integer&, TRVTag&, TRVUnicodeString&) {
  AbstractError();
}
void TRVDataRootEvents::DoProgress(TRVLongOperation, TRVProgressStage, Byte) { AbstractError(); }
bool TRVDataRootEvents::SaveItemToFile(const UnicodeString&, TPersistent*, Integer, TRVSaveFormat,
                                       TRVUnicodeString&) {
  // Bodies with a result type return nothing and rely on AbstractError raising instead of coming
  // back.
  AbstractError();
}
UnicodeString TRVDataRootEvents::SaveComponentToFile(const UnicodeString&, TComponent*, TPersistent*, Integer,
                                                     TRVSaveFormat) {
  AbstractError();
}
TControl* TRVDataRootEvents::RVFControlNeeded(const UnicodeString&, const TRVTag&) { AbstractError(); }
TRVAnsiString TRVDataRootEvents::GetExtraRTFCode(TRVRTFSaveArea, TObject*, Integer, Integer, bool) {
  AbstractError();
}
TRVAnsiString TRVDataRootEvents::GetExtraDocXCode(TRVDocXSaveArea, TObject*, Integer, Integer) { AbstractError(); }
UnicodeString TRVDataRootEvents::GetExtraHTMLCode(TRVHTMLSaveArea, bool) { AbstractError(); }
UnicodeString TRVDataRootEvents::GetParaHTMLCode(TPersistent*, Integer, bool, bool) { AbstractError(); }
void TRVDataRootEvents::HTMLSaveImage(TPersistent*, Integer, const UnicodeString&, TColor, UnicodeString&, bool&) {
  AbstractError();
}
void TRVDataRootEvents::SaveImage2(TPersistent*, Integer, TGraphic*, TRVSaveFormat, const UnicodeString&,
                                   const UnicodeString&, Integer&, UnicodeString&, bool&) {
  AbstractError();
}
TCustomImageList* TRVDataRootEvents::RVFImageListNeeded(Integer) { AbstractError(); }
TGraphic* TRVDataRootEvents::ImportPicture(const UnicodeString&, Integer, Integer, bool&) { AbstractError(); }
UnicodeString TRVDataRootEvents::GetImageFileName(const UnicodeString&) { AbstractError(); }
TGraphic* TRVDataRootEvents::RVFPictureNeeded(const UnicodeString&, TPersistent*, Integer, Integer, bool) {
  AbstractError();
}

// Of the handler lists, the one for style-template changes has no runner here:
// ExecuteStyleTemplatesChange is left to the descendant, which can reach the protected
// ExecuteHandlers.
void TRVDataRootEvents::ExecuteAfterHScroll() { ExecuteHandlers(HScrollHandlers, FOwner); }
void TRVDataRootEvents::ExecuteAfterVScroll() { ExecuteHandlers(VScrollHandlers, FOwner); }
void TRVDataRootEvents::ExecuteResize() { ExecuteHandlers(ResizeHandlers, FOwner); }
void TRVDataRootEvents::ExecuteSave() { ExecuteHandlers(SaveHandlers, FOwner); }
void TRVDataRootEvents::ExecuteClear() { ExecuteHandlers(ClearHandlers, FOwner); }

void TRVDataRootEvents::DoOnInsertControl(TControl* Control) {
  // A single callback, not a list: assigning another replaces it, and an empty one is skipped.
  if (OnInsertControl) OnInsertControl(FOwner, Control);
}
