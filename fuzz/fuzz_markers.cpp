// libFuzzer target: the preceding-markers block (binary and hexadecimal forms) and a marker's
// RVF header tail, then a recount and the texts of the markers read, against a list style whose
// level templates come from the input too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CRVData.h"
#include "RVListInfo.h"
#include "RVMarker.h"
#include "RVStyle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  TRVStyle style;
  TRVListInfo* list = style.ListStyles()->Add();
  // Two levels: a template from the input's first line, numbered in the kind the first byte picks.
  size_t eol = bytes.find('\n');
  std::string fmt = bytes.substr(0, eol);
  for (int i = 0; i < 2; ++i) {
    TRVListLevel* level = list->Levels()->Add();
    level->SetListType(static_cast<TRVListType>(data[0] % 10));
    level->SetFormatString(UnicodeString(fmt.begin(), fmt.end()));
    if (data[0] & 0x10) level->SetOptions({rvloLevelReset, rvloLegalStyleNumbering});
  }
  std::string rest = eol == std::string::npos ? std::string() : bytes.substr(eol + 1);
  TRVMarkerList markers;
  bool read = (data[0] & 0x20) ? markers.LoadText(rest, nullptr) : markers.LoadBinary(rest, nullptr);
  if (read) {
    markers.RecalcCounters(0, &style, true);
    for (Integer i = 0; i < markers.Count(); ++i) markers.GetMarker(i)->AsTextEx(&style, false);
  }
  TRVMarkerItemInfo marker(nullptr);
  const char* p = rest.c_str();
  bool used = false;
  if (marker.ReadRVFHeaderTail(p, nullptr, true, used)) marker.GetLevelInfo(&style);
  return 0;
}
