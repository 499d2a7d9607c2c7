// libFuzzer target: any bytes read as RTF into documents, in each of the three style modes: a
// load into an empty root (a root with style templates too, so that a style sheet in the input
// replaces the styles), an insertion into a root that already holds text, and a load into a
// root with header, first-page header and footer documents, where lists, notes, fields,
// pictures and links are all made. Afterwards every item, in the root, in tables' cells and in
// notes, headers and footers, has a text and a paragraph style of the sheet, every marker a list
// style or none, the paragraph rules hold and the style templates link only within their
// collection. One more read, into a root with the application's picture handlers and events
// (FuzzPictureHandlers.h), takes its mode from a hash of the input's first bytes. Seeds:
// tests/data/rtf/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "CRVData.h"
#include "Classes.h"
#include "FuzzPictureHandlers.h"
#include "RVDataRootProps.h"
#include "RVItem.h"
#include "RVMarker.h"
#include "RVNote.h"
#include "RVRTFProps.h"
#include "RVStyle.h"
#include "RVStyleTemplate.h"

namespace {

class TFuzzImportData : public TCustomRVData {
 public:
  TFuzzImportData(TRVStyle* style, TRVDataRootProperties* props) : Style(style), Props(props) {}
  ~TFuzzImportData() override {
    try {
      Clear();
    } catch (...) {
    }
  }
  TRVFlags GetFlags() override { return Flags; }
  void SetFlags(TRVFlags v) override { Flags = v; }
  TRVStyle* GetRVStyle() override { return Style; }
  TRVDataRootProperties* GetRootProperties() override { return Props; }
  TRVDataRootEvents* GetRootEvents() override { return Events; }
  TRVOptions GetOptions() override { return Options; }
  // Refuses the first item when asked to, as an editor does where its caret's paragraph is
  // read-only.
  bool InsertFirstRVFItem(Integer& Index, TRVUnicodeString& s, Integer& NewListNo, bool& FullReformat, bool EditFlag,
                          std::unique_ptr<TCustomRVItemInfo>& Item) override {
    if (RefuseFirst) return false;
    return TCustomRVData::InsertFirstRVFItem(Index, s, NewListNo, FullReformat, EditFlag, Item);
  }
  // Numbers its markers, as a viewer's document does.
  TRVMarkerList* GetMarkers(bool AllowCreate) override {
    if (!Markers && AllowCreate) Markers = std::make_unique<TRVMarkerList>();
    return Markers.get();
  }
  void DestroyMarkers() override { Markers.reset(); }
  TRVStyle* Style;
  TRVDataRootProperties* Props;
  TRVFlags Flags{rvflRoot};
  std::unique_ptr<TRVMarkerList> Markers;
  TRVDataRootEvents* Events = nullptr;
  TRVOptions Options;
  bool RefuseFirst = false;
};

// The root's events of a read with the application's handlers: included pictures come from the
// importer, a link's target becomes its tag (or the event fails), image file names are renamed
// (or the event fails).
class TFuzzImportEvents : public TRVDataRootEvents {
 public:
  explicit TFuzzImportEvents(const TFuzzPictureMode& AMode) : TRVDataRootEvents(nullptr), Mode(AMode) {}
  void ReadHyperlink(TPersistent*, UnicodeString& Target, UnicodeString&, TRVLoadFormat, Integer&, TRVTag& ItemTag,
                     TRVUnicodeString&) override {
    if (Mode.Failure == ffLink) throw Exception(u"No links here");
    ItemTag = Target;
  }
  TGraphic* ImportPicture(const UnicodeString&, Integer, Integer, bool& Invalid) override {
    return RVFuzzImportedPicture(Mode.Importer, Invalid);
  }
  UnicodeString GetImageFileName(const UnicodeString& FileName) override {
    if (Mode.Failure == ffFileName) throw Exception(u"No file names here");
    return u"renamed " + FileName;
  }
  TFuzzPictureMode Mode;
};

// Every document read: the root, each table's cells, the notes' documents, at any depth.
void CheckItems(TCustomRVData& d, TRVStyle& style, Integer depth) {
  const Integer texts = style.TextStyles()->Count(), paras = style.ParaStyles()->Count();
  if (depth > 64) abort();  // the reader bounds its nesting far below this
  for (Integer i = 0; i < d.ItemCount(); ++i) {
    TCustomRVItemInfo* item = d.GetItem(i);
    if (item->StyleNo >= texts) abort();
    if (item->ParaNo < 0 || item->ParaNo >= paras) abort();
    if (i == 0 && (item->SameAsPrev() || item->BR())) abort();
    if (item->SameAsPrev() && (item->BR() || item->PageBreakBefore())) abort();
    // A paragraph keeps one paragraph style.
    if (item->SameAsPrev() && i > 0 && d.GetItem(i - 1)->ParaNo != item->ParaNo) abort();
    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
      if (marker->ListNo < -1 || marker->ListNo >= style.ListStyles()->Count()) abort();
    std::unique_ptr<TRVStoreSubRVData> store;
    for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst, nullptr); sub;
         sub = item->GetSubRVData(store, rvdNext, sub))
      CheckItems(*sub, style, depth + 1);
    if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item))
      if (note->Document()) CheckItems(*note->Document(), style, depth + 1);
  }
}

void CheckImported(TCustomRVData& d, TRVStyle& style) {
  if (style.TextStyles()->Count() < 1 || style.ParaStyles()->Count() < 1) abort();
  CheckItems(d, style, 0);
  TRVStyleTemplateCollection* templates = style.StyleTemplates();
  for (Integer i = 0; templates && i < templates->Count(); ++i) {
    const TRVStyleTemplate* t = templates->GetItem(i);
    Integer depth = 0;
    for (const TRVStyleTemplate* p = t->Parent(); p; p = p->Parent())
      if (++depth > templates->Count()) abort();  // a parent chain that loops
  }
}

void ReadInto(const std::string& bytes, TRVReaderStyleMode mode, bool insert, bool templates) {
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  props.UseStyleTemplates = templates;
  TFuzzImportData doc(&style, &props);
  if (insert) {
    style.TextStyles()->Add()->SetStyle({fsBold});
    doc.AddNL(u"before", 1, 0);
    doc.AddNL(u"after", 0, -1);
  }
  TRVRTFReaderProperties rtf(&doc);
  rtf.SetTextStyleMode(mode);
  rtf.SetParaStyleMode(mode);
  rtf.SetTextStyleNo(1);
  rtf.SetParaStyleNo(2);
  rtf.SetSkipHiddenText(bytes.size() % 2 == 0);
  TBytesStream stream(bytes);
  (void)rtf.ReadFromStream(stream, &doc, insert);
  CheckImported(doc, style);
}

// A load into a root with header and footer documents of the same style sheet.
void ReadWithHeaderAndFooter(const std::string& bytes) {
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  TFuzzImportData doc(&style, &props), header(&style, &props), first(&style, &props), footer(&style, &props);
  props.SetHeader(&header, rvhftNormal);
  props.SetHeader(&first, rvhftFirstPage);
  props.SetFooter(&footer, rvhftNormal);
  TRVRTFReaderProperties rtf(&doc);
  rtf.SetTextStyleMode(rvrsAddIfNeeded);
  rtf.SetParaStyleMode(rvrsAddIfNeeded);
  TBytesStream stream(bytes);
  (void)rtf.ReadFromStream(stream, &doc, false);
  for (TFuzzImportData* d : {&doc, &header, &first, &footer}) CheckImported(*d, style);
  props.SetHeader(nullptr, rvhftNormal);
  props.SetHeader(nullptr, rvhftFirstPage);
  props.SetFooter(nullptr, rvhftNormal);
}

// A read with the application's handlers, their mode (and whether the read inserts) from a hash
// of the first 64 bytes: mutations there try other handlers on the same document.
void ReadWithPictureHandlers(const std::string& bytes) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < bytes.size() && i < 64; ++i) hash = (hash ^ uint8_t(bytes[i])) * 16777619u;
  const TFuzzPictureMode mode(static_cast<uint8_t>(hash));
  const bool insert = hash & 0x100;
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  TFuzzImportEvents events(mode);
  TFuzzImportData doc(&style, &props);
  if (insert) doc.AddNL(u"before", 0, 0);
  doc.Events = &events;
  if (mode.FileNames) doc.Options.Include(rvoAssignImageFileNames);
  doc.RefuseFirst = mode.Failure == ffRefuse;
  TRVRTFReaderProperties rtf(&doc);
  rtf.SetTextStyleMode(rvrsAddIfNeeded);
  rtf.SetParaStyleMode(rvrsAddIfNeeded);
  rtf.OnCustomImageItem = RVPictureItemMaker(mode.Item);
  TBytesStream stream(bytes);
  (void)rtf.ReadFromStream(stream, &doc, insert);
  CheckImported(doc, style);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (TRVReaderStyleMode mode : {rvrsUseSpecified, rvrsUseClosest, rvrsAddIfNeeded}) {
    ReadInto(bytes, mode, false, false);
    ReadInto(bytes, mode, true, false);
  }
  ReadInto(bytes, rvrsAddIfNeeded, false, true);
  ReadInto(bytes, rvrsAddIfNeeded, true, true);
  ReadWithHeaderAndFooter(bytes);
  ReadWithPictureHandlers(bytes);
  return 0;
}
