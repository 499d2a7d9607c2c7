// libFuzzer target: a break item's RVF header tail and extra-property lines, then what the
// break makes of the values it read (its size, its text row).
#include <cstddef>
#include <cstdint>
#include <string>

#include "CRVData.h"
#include "RVBreakItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t eol = bytes.find('\n');
  std::string tail = bytes.substr(0, eol);
  TRVBreakItemInfo br(nullptr);
  const char* p = tail.c_str();
  bool used = false;
  if (!br.ReadRVFHeaderTail(p, nullptr, true, used)) return 0;
  if (eol != std::string::npos) {
    size_t start = eol + 1;
    while (start <= bytes.size()) {
      size_t end = bytes.find('\n', start);
      br.ReadRVFExtraProperty(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start), true, 0);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  Integer w, h, d;
  br.GetSize(800, nullptr, nullptr, 96, w, h, d);
  br.AsText(nullptr, 0, u"", nullptr);
  return 0;
}
