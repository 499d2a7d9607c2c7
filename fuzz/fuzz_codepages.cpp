// libFuzzer target: bytes of any kind converted from several code pages (single-byte, double-byte,
// stateful, UTF-7/8) to UTF-16 and back, and the bytes taken as UTF-16 converted to each page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  static const Cardinal pages[] = {0, 437, 850, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1255, 1256,
                                   1258, 10000, 20127, 20932, 50220, 51932, 54936, 65000, 65001, 12345};
  UnicodeString wide(size / 2, u'\0');
  for (size_t i = 0; i < size / 2; ++i) wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  for (Cardinal cp : pages) {
    UnicodeString u = CodePageToUnicode(bytes, cp);
    bool usedDefault = false;
    (void)UnicodeToCodePage(u, cp, &usedDefault);
    (void)UnicodeToCodePage(wide, cp, &usedDefault);
    UnicodeString out;
    (void)TryCodePageToUnicode(bytes, cp, out, MB_ERR_INVALID_CHARS);
    std::string back;
    (void)TryUnicodeToCodePage(wide, cp, back, "*", &usedDefault);
  }
  return 0;
}
