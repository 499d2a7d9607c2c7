// Prints the events of the RTF reader for a file, one a line, and the outcome code last:
//   rtf_events file.rtf [--no-unicode]
// With --no-unicode every run arrives as 8-bit text (no Unicode handler is set).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RTFEventLog.h"
#include "SysUtils.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rtf_events file.rtf [--no-unicode]\n");
    return 2;
  }
  const bool unicode = !(argc > 2 && std::strcmp(argv[2], "--no-unicode") == 0);
  TRVRTFReader reader;
  std::vector<std::string> log;
  RTFLogEvents(reader, log, unicode);
  const TRVRTFErrorCode code = reader.ReadFromFile(UTF8ToUnicode(argv[1]));
  for (const std::string& line : log) std::printf("%s\n", line.c_str());
  std::printf("code %d\n", static_cast<int>(code));
  return 0;
}
