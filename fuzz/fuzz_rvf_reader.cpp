// libFuzzer target: the RVF reader on any bytes. The input is loaded into an empty document
// (styles replaced), inserted into a document with text (styles merged, the maps in use) and read
// as a sub-document frame; the documents are then merged and normalised, and their invariants
// checked; the document keeps marker and sequence lists with preceding markers, and is saved as
// part of a page at the end. Seeds: the files under tests/data/rvf; with RV_FUZZ_SEED set, the
// target also writes a seed with style, list, layout, property and parameter blocks (text form,
// and binary form with ".bin" appended) made by the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "CRVData.h"
#include "Classes.h"
#include "RVDataRootProps.h"
#include "RVDocParams.h"
#include "RVFReader.h"
#include "RVItem.h"
#include "RVLayoutInfo.h"
#include "RVControlItem.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "RVStyle.h"

namespace {

class TFuzzRVData : public TCustomRVData {
 public:
  TFuzzRVData(TRVStyle* style, TRVDataRootProperties* props) : Style(style), Props(props) {}
  ~TFuzzRVData() override {
    try {
      Clear();
    } catch (...) {
    }
  }
  TRVFlags GetFlags() override { return Flags; }
  void SetFlags(TRVFlags v) override { Flags = v; }
  TRVStyle* GetRVStyle() override { return Style; }
  TRVDataRootProperties* GetRootProperties() override { return Props; }
  // The tree's lists, as a viewer's root keeps them, with markers that precede the document.
  TRVMarkerList* GetMarkers(bool AllowCreate) override {
    if (!Markers && AllowCreate) {
      Markers = std::make_unique<TRVMarkerList>();
      Markers->PrevMarkerList = &Prev;
    }
    return Markers.get();
  }
  void DestroyMarkers() override { Markers.reset(); }
  TRVMarkerList* GetPrevMarkers() override { return &Prev; }
  TRVSeqList* GetSeqList(bool AllowCreate) override {
    if (!Seqs && AllowCreate) Seqs = std::make_unique<TRVSeqList>();
    return Seqs.get();
  }
  void DestroySeqList() override { Seqs.reset(); }
  TRVMarkerList Prev;
  std::unique_ptr<TRVMarkerList> Markers;
  std::unique_ptr<TRVSeqList> Seqs;
  TRVStyle* Style;
  TRVDataRootProperties* Props;
  TRVFlags Flags{rvflRoot};
};

// The document keeps what the rules of paragraphs, list markers and checkpoints ask, whatever was
// read.
void Check(TCustomRVData& d) {
  Integer cps = d.NotAddedCP ? 1 : 0;
  for (Integer i = 0; i < d.ItemCount(); ++i) {
    TCustomRVItemInfo* item = d.Items()->At(i);
    if (i == 0 && (item->SameAsPrev() || item->BR())) abort();
    if ((item->ItemOptions().Bits() & ~63u) != 0) abort();
    if (item->SameAsPrev() && (item->BR() || item->PageBreakBefore())) abort();
    bool afterFullWidth = i > 0 && d.Items()->At(i - 1)->GetBoolValue(rvbpFullWidth);
    if ((afterFullWidth || item->GetBoolValue(rvbpFullWidth)) && (item->SameAsPrev() || item->BR())) abort();
    // A list marker starts its paragraph and is never its last item.
    if (item->StyleNo == -11 && (item->SameAsPrev() || item->BR() || i + 1 == d.ItemCount() ||
                                 !d.Items()->At(i + 1)->SameAsPrev()))
      abort();
    if (item->Checkpoint()) ++cps;
  }
  if (cps != d.CPCount) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
  RVSetBuiltInItemClass(-5, TRVControlItemInfo::StaticClass());
  const char* seed = std::getenv("RV_FUZZ_SEED");
  if (!seed) return 0;
  TRVStyle style;
  style.ListStyles()->Add();
  TRVDataRootProperties props(nullptr);
  props.DocumentPixelsPerInch = 96;
  props.GetDocProperties()->Add(u"Author=Fuzz");
  props.GetDocParameters()->SetTopMargin(2);
  TFuzzRVData doc(&style, &props);
  doc.AddNLWTag(u"Hi", 1, 0, u"t\"ag");
  doc.AddNamedCheckpointEx(u"cp", true);
  doc.AddNL(u" there", 2, -1);
  doc.AddBreak();
  doc.AddNL(u"End", 0, 1);
  doc.Items()->Last()->SetHint(u"hint");
  doc.AddNamedCheckpoint(u"pending");
  TRVLayoutInfo layout;
  layout.LeftMargin = 5;
  for (bool binary : {false, true}) {
    props.RVFOptions = {rvfoSaveTextStyles, rvfoSaveParaStyles, rvfoSaveLayout, rvfoSaveDocProperties};
    if (binary) props.RVFOptions.Include(rvfoSaveBinary);
    TMemoryStream ms;
    doc.SaveRVFToStream(ms, false, clNone, nullptr, &layout, true);
    std::ofstream(std::string(seed) + (binary ? ".bin" : ""), std::ios::binary) << ms.Bytes();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  props.RVFOptions.Include(rvfoLoadLayout);
  props.RVFOptions.Include(rvfoLoadBack);
  props.UseStyleTemplates = size % 2 == 0;
  if (size % 3 == 0) props.RVFOptions.Include(rvfoConvUnknownStylesToZero);
  TFuzzRVData doc(&style, &props);
  TColor color = clNone;
  {
    TBytesStream s(bytes);
    TRVLayoutInfo layout;
    doc.LoadRVFFromStream(s, color, nullptr, &layout);
    Check(doc);
  }
  {
    TFuzzRVData other(&style, &props);
    other.AddNL(u"before", 0, 0);
    other.AddNL(u"after", 0, 0);
    TBytesStream s(bytes);
    other.InsertRVFFromStream(s, 1, color, nullptr, nullptr, false);
    Check(other);
    TBytesStream a(bytes);
    other.AppendRVFFromStream(a, -1, color, nullptr);
    Check(other);
    other.MassSimpleConcateAll();
    Check(other);
    other.NormalizeDocument(0, true);
    Check(other);
  }
  {
    TFuzzRVData sub(&style, &props);
    TBytesStream s(bytes);
    try {
      sub.ReadRVFSubDoc(s);
    } catch (const Exception&) {
    }
    Check(sub);
  }
  doc.NormalizeDocument(0, true);
  Check(doc);
  // Saved as part of a page (markers restart at their counters) in both forms.
  for (bool binary : {false, true}) {
    props.RVFOptions = binary ? TRVFOptions{rvfoSaveBinary, rvfoSaveControlsBody} : TRVFOptions{};
    TMemoryStream ms;
    TRVLayoutInfo layout;
    doc.SaveRVFToStreamEx(ms, rvfss_FullInPage, clNone, nullptr, &layout, true, nullptr);
  }
  return 0;
}
