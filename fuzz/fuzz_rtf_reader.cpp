// libFuzzer target: any bytes read by the RTF reader twice, once with every event recorded (the
// options taken from the first byte) and once with no handler at all. Included pictures never
// reach the file system: the import handler answers with a small bitmap, every other one marked
// invalid so that the placeholder path runs too. Seeds: tests/data/rtf/.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../bench/RTFEventLog.h"
#include "Classes.h"
#include "Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const uint8_t flags = size > 0 ? data[0] : 0;
  {
    TRVRTFReader reader;
    std::vector<std::string> log;
    RTFLogEvents(reader, log, (flags & 1) == 0);
    reader.TabAsSeparateChar = flags & 2;
    reader.SkipHiddenText = flags & 4;
    reader.ProcessFinalPar = flags & 8;
    reader.ExtractMetafileBitmaps = (flags & 16) == 0;
    reader.BasePath = u"/nonexistent/";
    if (flags & 32) reader.ConvertHighlight = rtf_hl_ColorTable;
    reader.OnImportPicture = [&log](TRVRTFReader*, const UnicodeString& location, TGraphic*& graphic, bool& invalid) {
      auto* bmp = new TBitmap();
      bmp->SetSize(1, 1);
      graphic = bmp;
      invalid = location.size() % 2 == 1;
      log.push_back("import");
    };
    reader.OnUpdateMarker = [&log](TRVRTFReader*) { log.push_back("marker"); };
    reader.OnTranslateKeyword = [](TRVRTFReader*, const TRVAnsiString& keyword, Integer, bool, TRVAnsiString& text,
                                   bool& doDefault) {
      // A word of the input's own stands for text.
      if (keyword == "fuzztext") {
        text = "x";
        doDefault = false;
      }
    };
    TBytesStream stream(bytes);
    (void)reader.ReadFromStream(stream);
    // A second read by the same reader: the tables start anew, the document properties stay.
    TBytesStream again(bytes);
    (void)reader.ReadFromStream(again);
  }
  {
    TRVRTFReader reader;
    TBytesStream stream(bytes);
    (void)reader.ReadFromStream(stream);
  }
  return 0;
}
