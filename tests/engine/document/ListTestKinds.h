// Documents for the list, sub-document and note tests: a root that keeps the tree's marker and
// sequence lists (as a viewer's document does), and helpers that build list paragraphs.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DocTestKinds.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVSeqItem.h"
#include "StreamTestBytes.h"

class TMarkerRootData : public TTestRVData {
 public:
  using TTestRVData::TTestRVData;
  ~TMarkerRootData() override { Clear(); }
  TRVMarkerList* GetMarkers(bool AllowCreate) override {
    if (!Markers && AllowCreate) Markers = std::make_unique<TRVMarkerList>();
    return Markers.get();
  }
  void DestroyMarkers() override { Markers.reset(); }
  TRVSeqList* GetSeqList(bool AllowCreate) override {
    if (!Seqs && AllowCreate) Seqs = std::make_unique<TRVSeqList>();
    return Seqs.get();
  }
  void DestroySeqList() override { Seqs.reset(); }
  std::unique_ptr<TRVMarkerList> Markers;
  std::unique_ptr<TRVSeqList> Seqs;
};

// A list style with one level per entry (type and format); returns its index.
inline Integer AddTestList(TRVStyle& style, const std::vector<std::pair<TRVListType, std::u16string>>& levels,
                           const std::u16string& name = u"") {
  TRVListInfo* list = style.ListStyles()->Add();
  if (!name.empty()) list->SetStyleName(name);
  for (auto& [type, fmt] : levels) {
    TRVListLevel* l = list->Levels()->Add();
    l->SetListType(type);
    l->SetFormatString(fmt);
  }
  return list->Index();
}

// A list paragraph: the marker and a text after it.
inline TRVMarkerItemInfo* AddTestListPara(TCustomRVData& doc, Integer list, Integer level, bool reset = false,
                                          Integer startFrom = 1, const std::u16string& text = u"text") {
  auto m = std::make_unique<TRVMarkerItemInfo>(&doc, list, level, startFrom, reset);
  TRVMarkerItemInfo* raw = m.get();
  raw->ParaNo = 0;
  doc.AddItem(u"", std::move(m));
  doc.AddNL(text, 0, -1);
  return raw;
}

// The root as the tests use it: real markers, the given root properties with no RVF options.
inline void PrepareListRoot(TMarkerRootData& doc, TRVDataRootProperties& props) {
  RVSetBuiltInItemClass(-11, TRVMarkerItemInfo::StaticClass());
  props.RVFOptions = {};
  doc.RootProps = &props;
  doc.FFlags = {rvflRoot};
}
