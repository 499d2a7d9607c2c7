// libFuzzer target: any bytes read into a document as 8-bit text (in several code pages) and as
// UTF-16, as separate paragraphs and as one; the document is written back as text, and what was
// written reads back into a document that writes the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CRVData.h"
#include "Classes.h"
#include "RVClasses.h"
#include "RVStyle.h"
#include "RVTextSave.h"

namespace {

class TFuzzData : public TCustomRVData {
 public:
  explicit TFuzzData(TRVStyle* style) : Style(style) {}
  ~TFuzzData() override { Clear(); }
  TRVFlags GetFlags() override { return {rvflRoot}; }
  void SetFlags(TRVFlags) override {}
  TRVStyle* GetRVStyle() override { return Style; }
  TRVStyle* Style;
};

std::string WrittenText(TCustomRVData& Doc) {
  TRVMemoryStream ms;
  if (!Doc.SaveTextToStreamW(u"", ms, 80, false, false, false, false, true)) abort();
  return ms.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (RVInstallTextWriter(), true);
  (void)installed;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TRVStyle style;
  for (Integer spacesInTab : {0, 4}) {
    style.SetSpacesInTab(spacesInTab);
    for (bool single : {false, true}) {
      for (int form = 0; form < 3; ++form) {
        TFuzzData doc(&style);
        TBytesStream in(bytes);
        const bool read = form == 2 ? doc.LoadTextFromStreamW(in, 0, 0, single)
                                    : doc.LoadTextFromStream(in, 0, 0, single, form == 0 ? 1252 : 932);
        if (!read) continue;
        const std::string once = WrittenText(doc);
        TFuzzData again(&style);
        TBytesStream back(once);
        if (!again.LoadTextFromStreamW(back, 0, 0, single)) abort();
        if (WrittenText(again) != once) abort();
        TRVMemoryStream ansi;
        (void)doc.SaveTextToStreamA(u"", ansi, 80, false, false, 1252, true);
      }
    }
  }
  return 0;
}
