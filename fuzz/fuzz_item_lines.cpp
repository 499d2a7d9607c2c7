// libFuzzer target: what RVF gives an item and its document besides the item's own data: the
// layout record (binary and hexadecimal), a text item's header tail, and extra-property lines
// read by a text item and by the item base.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CRVData.h"
#include "RVItem.h"
#include "RVLayoutInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (bool hex : {false, true}) {
    TRVLayoutInfo li;
    try {
      if (hex)
        li.LoadText(bytes);
      else
        li.LoadBinary(bytes);
    } catch (const Exception&) {
    }
  }
  TRVTextItemInfo text(nullptr);
  const char* p = bytes.c_str();
  bool used = false;
  text.ReadRVFHeaderTail(p, nullptr, size % 2 == 0, used);
  TCustomRVItemInfo base(nullptr);
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    text.ReadRVFExtraProperty(line, true, 0);
    base.ReadRVFExtraProperty(line, false, 1251);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 0;
}
