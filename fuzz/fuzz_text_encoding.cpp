// libFuzzer target: text bytes of any kind read into a string list, with the encoding detected
// from the bytes and with each encoding forced, then written back in the encoding found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TEncoding* forced[] = {nullptr, TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode(),
                         TEncoding::Default(), TEncoding::GetEncoding(932)};
  for (TEncoding* enc : forced) {
    TStringList list;
    try {
      list.LoadFromBytes(bytes, enc);
    } catch (const Exception&) {
      continue;
    }
    (void)list.SaveToBytes(list.Encoding());
  }
  return 0;
}
