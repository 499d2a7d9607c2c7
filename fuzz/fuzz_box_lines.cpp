// libFuzzer target: the extra-property lines of a sidenote (its "box" lines among them), then
// what the box makes of the values it read: its RVF lines (as many as it counts), its total
// paddings, its RTF shape and its DocX run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "RVBoxExport.h"
#include "RVClasses.h"
#include "RVSidenote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TRVSidenoteItemInfo note(nullptr);
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    note.ReadRVFExtraProperty(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start), true,
                              0);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  TRVMemoryStream ms;
  note.SaveRVFExtraProperties(ms);
  std::string written(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
  Integer lines = 0;
  for (size_t p = written.find("\r\n"); p != std::string::npos; p = written.find("\r\n", p + 2)) ++lines;
  if (lines != note.GetRVFExtraPropertyCount()) std::abort();

  const TRVStyleUnitsConverter units;
  TRVBoxProperties* box = note.BoxProperties();
  box->GetMinWidth(&units, nullptr, 96);
  box->GetInternalRect(TRect(0, 0, 100, 100), &units, 96);
  RVGetBoxRTFShape(*box, *note.BoxPosition(), units, false, "");
  RVGetBoxOOXMLRun(*box, *note.BoxPosition(), units, 1, false, "");
  return 0;
}
