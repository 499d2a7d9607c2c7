// libFuzzer target: RVF string and hexadecimal decoding on any bytes, with the string read as
// UTF-8 and in several code pages, and hexadecimal into raw bytes, UTF-16 and a stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Classes.h"
#include "RVFMisc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string s(reinterpret_cast<const char*>(data), size);
  static const Cardinal pages[] = {0, 1252, 932, 936, 950, 1251, 65001, 50220};
  for (Cardinal cp : pages) {
    (void)RVFDecodeString(s, false, cp);
  }
  (void)RVFDecodeString(s, true, 1252);
  (void)RVHexToRawStr(s);
  (void)RVHexToUnicode(s);
  TMemoryStream stream;
  (void)RVHexToStream(s, stream);
  return 0;
}
