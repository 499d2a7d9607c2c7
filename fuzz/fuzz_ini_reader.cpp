// libFuzzer target: INI text of any bytes read into an in-memory INI file, every key read, the
// first key of each section deleted and one added, the text written back and read again (it
// must give the same bytes), and the style-value readers run over every key.
// Build: CC=clang CXX=clang++ cmake -DBUILD_FUZZERS=ON -DSANITIZE=address,undefined.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes.h"
#include "IniFiles.h"
#include "RVIniValues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TMemIniFile ini(u"");
  ini.SetBytes(bytes);
  TStringList sections, keys;
  ini.ReadSections(&sections);
  for (Integer i = 0; i < sections.Count(); ++i) {
    UnicodeString section = sections.Get(i);
    ini.ReadSection(section, &keys);
    for (Integer k = 0; k < keys.Count(); ++k) {
      UnicodeString key = keys.Get(k), value;
      ini.ReadInteger(section, key, 0);
      RVIniReadBoolean(&ini, section, key, true);
      RVIniReadUnicodeString(&ini, section, key, value, u"");
      RVIniReadLongString(&ini, section, key, value);
    }
  }
  // Edits: the first key of every section goes, a key is added; each must read back so.
  for (Integer i = 0; i < sections.Count(); ++i) {
    UnicodeString section = sections.Get(i);
    ini.ReadSection(section, &keys);
    if (keys.Count() > 0) ini.DeleteKey(section, keys.Get(0));
    try {
      ini.WriteString(section, u"Added", u"v");
    } catch (const EIniFileException&) {
      continue;  // a name that would not read back (a lone surrogate from UTF-16 text)
    }
    if (ini.ReadString(section, u"Added", u"") != u"v") std::abort();
  }
  std::string once = ini.GetBytes();
  TMemIniFile again(u"");
  again.SetBytes(once);
  if (again.GetBytes() != once) std::abort();
  return 0;
}
