// libFuzzer target: bytes of any kind converted from every code page the service knows (the pages
// of our own tables, the pages iconv converts for us, stateful ones, UTF-7/8, the pseudo pages and
// an unknown one) to UTF-16 and back, strict and not, and the bytes taken as UTF-16 written to
// each page with the page's and with a caller's default character. Besides crashes it checks what
// every conversion promises: no output beyond what the input can give, nothing left behind by a
// failure, and text a table page reads strictly is written back to the same bytes' characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CodePage.h"
#include "CodePageTables.h"

namespace {
const Cardinal kPages[] = {
    // pseudo pages: system ANSI, OEM, Mac, thread ANSI
    0, 1, 2, 3,
    // our tables
    874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
    // through iconv
    437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, 1361, 10000, 10007,
    20127, 20866, 20932, 21866, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599,
    28603, 28605, 50220, 51932, 51949, 54936, 65000, 65001,
    // unknown
    12345};

void Check(bool ok) {
  if (!ok) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  UnicodeString wide(size / 2, u'\0');
  for (size_t i = 0; i < size / 2; ++i) wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  for (Cardinal cp : kPages) {
    UnicodeString u = CodePageToUnicode(bytes, cp);
    // UTF-7 may give two units for a three-byte run; everything else at most one per byte or,
    // for UTF-8 and the pages of four-byte characters, a pair per four bytes.
    Check(u.size() <= size * 2);
    bool usedDefault = false;
    (void)UnicodeToCodePage(u, cp, &usedDefault);
    std::string written = UnicodeToCodePage(wide, cp, &usedDefault);
    UnicodeString strict = u"x";
    bool strictOk = TryCodePageToUnicode(bytes, cp, strict, MB_ERR_INVALID_CHARS);
    if (!strictOk) Check(strict.empty());
    std::string back;
    (void)TryUnicodeToCodePage(wide, cp, back, "*", &usedDefault);
    const TCodePageTable* table = FindCodePageTable(cp);
    if (table) {
      // Table pages: one unit per byte or pair, and one or two bytes per unit written.
      Check(u.size() <= size && u.size() * table->MaxCharSize >= size);
      Check(written.size() >= wide.size() && written.size() <= wide.size() * table->MaxCharSize);
      if (strictOk) {
        Check(strict == u);
        bool used = true;
        std::string again = UnicodeToCodePage(strict, cp, &used);
        Check(!used && CodePageToUnicode(again, cp) == strict);
      }
    }
  }
  return 0;
}
