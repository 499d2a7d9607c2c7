// libFuzzer target: any bytes read into a document as 8-bit text (in several code pages) and as
// UTF-16, as separate paragraphs and as one, into a document with page breaks and one without (as
// a table cell), with a progress handler listening; the document is written back as text, and
// what was written reads back into a document that writes the same text again. The same bytes go
// through a viewer's automatic recognition of 8-bit and UTF-16 text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "CRVData.h"
#include "Classes.h"
#include "Forms.h"
#include "FuzzFreeAtExit.h"
#include "GuiApplication.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVStyle.h"
#include "VazeVeda.h"

namespace {

struct TFuzzProgress : TRVDataRootEvents {
  TFuzzProgress() : TRVDataRootEvents(nullptr) {}
  bool IsOnProgressAssigned() override { return true; }
  void DoProgress(TRVLongOperation, TRVProgressStage Stage, Byte PercentDone) override {
    if (PercentDone > 100) abort();
  }
};

class TFuzzData : public TCustomRVData {
 public:
  TFuzzData(TRVStyle* style, bool pageBreaks) : Style(style), PageBreaks(pageBreaks) {}
  ~TFuzzData() override { Clear(); }
  TRVFlags GetFlags() override { return {rvflRoot}; }
  void SetFlags(TRVFlags) override {}
  TRVStyle* GetRVStyle() override { return Style; }
  TRVDataRootEvents* GetRootEvents() override { return &Progress; }
  bool SupportsPageBreaks() const override { return PageBreaks; }
  TRVStyle* Style;
  bool PageBreaks;
  TFuzzProgress Progress;
};

std::string WrittenText(TCustomRVData& Doc) {
  TRVMemoryStream ms;
  if (!Doc.SaveTextToStreamW(u"", ms, 80, false, false, false, false, true)) abort();
  return ms.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TRVStyle style;
  for (Integer spacesInTab : {0, 4}) {
    style.SetSpacesInTab(spacesInTab);
    for (bool single : {false, true}) {
      for (int form = 0; form < 4; ++form) {
        TFuzzData doc(&style, form != 3);
        TBytesStream in(bytes);
        const bool read = form >= 2 ? doc.LoadTextFromStreamW(in, 0, 0, single)
                                    : doc.LoadTextFromStream(in, 0, 0, single, form == 0 ? 65001 : 932);
        if (!read) continue;
        if (!doc.AllowNewPara()) abort();
        const std::string once = WrittenText(doc);
        TFuzzData again(&style, true);
        TBytesStream back(once);
        if (!again.LoadTextFromStreamW(back, 0, 0, single)) abort();
        if (WrittenText(again) != once) abort();
        TRVMemoryStream ansi;
        (void)doc.SaveTextToStreamA(u"", ansi, 80, false, false, 1251, true);
      }
    }
  }
  // The viewer decides between 8-bit text and UTF-16 (with either byte-order mark) by itself.
  RVEnsureGuiApplication();
  static TForm* form = [] {
    auto* f = new TForm();
    f->SetBounds(0, 0, 300, 200);
    f->HandleNeeded();
    RVFuzzFreeAtExit([] { delete form; });
    return f;
  }();
  auto viewer = std::make_unique<RUrozEzad>(form);
  viewer->SetParent(form);
  viewer->SetBounds(0, 0, 200, 100);
  viewer->SetStyle(&style);
  TBytesStream in(bytes);
  bool unicode = false;
  TRVLoadFormat format = rvlfOther;
  (void)viewer->LoadFromStreamEx(in, rvynaAuto, TRVLoadFormats{rvlfText}, true, unicode, format);
  viewer->Format();
  viewer->SelectAll();
  (void)viewer->GetSelTextW();
  return 0;
}
