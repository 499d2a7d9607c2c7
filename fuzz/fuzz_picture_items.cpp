// libFuzzer target: the data lines of a picture item (text and binary bodies: class name,
// extra-property lines, picture data), a bullet's and a hotspot's header tail, and a tab's
// formatting stream; then what the items make of what they read (sizes, RVF written again).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CRVData.h"
#include "Classes.h"
#include "RVBulletItem.h"
#include "RVClasses.h"
#include "RVDataRootProps.h"
#include "RVGrHandler.h"
#include "RVGraphicItem.h"
#include "RVStyle.h"
#include "RVTabItem.h"

namespace {
// Holds borrowed pointers to the style and root properties, so both must outlive the document; the
// caller declares them first, and they are destroyed after it.
class TFuzzRVData : public TCustomRVData {
 public:
  TFuzzRVData(TRVStyle* style, TRVDataRootProperties* props) : FStyle(style), FProps(props) {}
  // Clearing here, not in the base destructor, lets virtual calls made meanwhile still reach this
  // class's overrides.
  ~TFuzzRVData() override { Clear(); }
  TRVFlags GetFlags() override { return {rvflRoot}; }
  void SetFlags(TRVFlags) override {}
  TRVStyle* GetRVStyle() override { return FStyle; }
  TRVDataRootProperties* GetRootProperties() override { return FProps; }

 private:
  TRVStyle* FStyle;
  TRVDataRootProperties* FProps;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression makes the static true after creating the handler, so this happens once
  // per process, not per input.
  static bool init = (RVCreateGraphicHandler(), true);
  (void)init;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t start = 0;
  // With <=, empty input still gives one empty line, which keeps lines[0] below valid; "a\n" gives
  // "a" and "".
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  TRVStyle style;
  TRVDataRootProperties props(nullptr);
  props.RVFOptions = {rvfoSavePicturesBody, rvfoIgnoreUnknownPicFmt};
  TFuzzRVData doc(&style, &props);
  // The first byte also stays in the first line: 'a' (0x61, odd) selects 2, 'b' selects 0.
  Integer readType = size > 0 && (data[0] & 1) ? 2 : 0;
  {
    TRVGraphicItemInfo pic(&doc);
    TRVUnicodeString name;
    TRVFReadMode mode = rmText;
    TRVFReadState state = rstData;
    bool complete = true, used = false;
    Integer n = static_cast<Integer>(lines.size());
    bool ok = true;
    // Name, mode and state carry over from line to line, and the first false result ends the
    // reading.
    for (Integer i = 0; i < n && ok; ++i)
      ok = pic.ReadRVFLine(lines[static_cast<size_t>(i)], &doc, readType, i, n, name, mode, state, true, complete,
                           used, 96);
    // Runs even after a failed read, so partly filled items are measured and saved too.
    pic.GetWidth(&style, 96);
    pic.GetHeight(&style, 600);
    TRVMemoryStream ms;
    pic.SaveRVF(ms, &doc, 0, 0, name, nullptr, false, nullptr);
  }
  {
    TRVHotspotItemInfo hs(&doc);
    const char* p = lines[0].c_str();
    bool used = false;
    hs.ReadRVFHeaderTail(p, &doc, true, used);
  }
  {
    TRVTabItemInfo tab(&doc);
    TBytesStream s(bytes);
    // Only EReadError is expected here; any other exception type leaves the function and ends the
    // run.
    try {
      tab.LoadFormattingFromStream(s);
    } catch (const EReadError&) {
    }
  }
  return 0;
}
