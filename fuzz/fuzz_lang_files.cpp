// libFuzzer target: the ".lang" loader on a Lang folder holding one file of any bytes, as it is
// and padded with enough lines to reach every message (so the header and message paths run).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "RVALocalize.h"
#include "RVAMessageID.h"

namespace {
std::string g_dir;
const char16_t* g_english[RVA_MESSAGE_COUNT] = {};

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz_langXXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  if (chdir(tmpl) != 0 || mkdir("Lang", 0700) != 0) std::abort();
  RVAAddEnglishLanguage(g_english, u"");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Write(g_dir + "/Lang/a.lang", bytes);
  std::string padded = bytes;
  for (int i = 0; i < RVA_LANG_MIN_LINES; ++i) padded += (size && (data[0] & 1)) ? "m\\n\r\n" : "x\n";
  Write(g_dir + "/Lang/b.lang", padded);
  RVALoadLangFiles();
  for (Integer i = 0; i < RVALanguageCount(); ++i) {
    TRVALanguageInfo* lang = RVAGetLanguage(i);
    for (int m = 0; m < RVA_MESSAGE_COUNT; ++m) (void)(*lang->Messages)[m].size();
  }
  return 0;
}
