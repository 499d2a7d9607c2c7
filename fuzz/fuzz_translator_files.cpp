// libFuzzer target: the translator opening a file of any bytes, as a base English file, as a
// ".uil" translation (its base beside it) and as a language-code translation (base ".eng").
// Everything is written to a private temporary folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Classes.h"
#include "SysUtils.h"
#include "TranslatorModel.h"

namespace {
std::string g_dir;

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

UnicodeString U(const std::string& s) { return UnicodeString(s.begin(), s.end()); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz_translatorXXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  if (chdir(tmpl) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // First half as the base file, the whole as the translation.
  std::string base = bytes.substr(0, size / 2);
  Write(g_dir + "/Base.uil", base);
  Write(g_dir + "/English.eng", base);
  Write(g_dir + "/Any.uil", bytes);
  Write(g_dir + "/Any.fra", bytes);
  const char* names[] = {"/Any.uil", "/Any.fra"};
  for (const char* name : names) {
    TTranslatorModel model;
    model.OnError = [](const UnicodeString&) {};
    try {
      model.LoadBaseFile(U(g_dir + name), u"English", u"Native");
      model.OpenLanguageFile(U(g_dir + name));
      for (Integer i = 0; i < model.RowCount(); ++i) (void)model.GetRowNumber(i);
      (void)model.BuildTranslationLines();
      (void)model.BuildExportLines(u"English", u"Native");
    } catch (const Exception&) {
    }
  }
  return 0;
}
