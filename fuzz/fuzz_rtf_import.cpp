// libFuzzer target: any bytes read as RTF into documents, in each of the three style modes: a
// load into an empty root (a root with style templates too, so that a style sheet in the input
// replaces the styles) and an insertion into a root that already holds text. Afterwards every
// item has a text and a paragraph style of the sheet, the paragraph rules hold and the style
// templates link only within their collection. Seeds: tests/data/rtf/.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CRVData.h"
#include "Classes.h"
#include "RVDataRootProps.h"
#include "RVItem.h"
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
  TRVStyle* Style;
  TRVDataRootProperties* Props;
  TRVFlags Flags{rvflRoot};
};

void CheckImported(TCustomRVData& d, TRVStyle& style) {
  const Integer texts = style.TextStyles()->Count(), paras = style.ParaStyles()->Count();
  if (texts < 1 || paras < 1) abort();
  for (Integer i = 0; i < d.ItemCount(); ++i) {
    TCustomRVItemInfo* item = d.GetItem(i);
    if (item->StyleNo >= texts) abort();
    if (item->ParaNo < 0 || item->ParaNo >= paras) abort();
    if (i == 0 && (item->SameAsPrev() || item->BR())) abort();
    if (item->SameAsPrev() && (item->BR() || item->PageBreakBefore())) abort();
    // A paragraph keeps one paragraph style.
    if (item->SameAsPrev() && i > 0 && d.GetItem(i - 1)->ParaNo != item->ParaNo) abort();
  }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (TRVReaderStyleMode mode : {rvrsUseSpecified, rvrsUseClosest, rvrsAddIfNeeded}) {
    ReadInto(bytes, mode, false, false);
    ReadInto(bytes, mode, true, false);
  }
  ReadInto(bytes, rvrsAddIfNeeded, false, true);
  ReadInto(bytes, rvrsAddIfNeeded, true, true);
  return 0;
}
