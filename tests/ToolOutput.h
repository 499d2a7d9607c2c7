// What a command-line tool writes to its standard output (empty when it cannot be run): tests
// use the system's PDF tools to read back what the printer wrote.
#pragma once

#include <cstdio>
#include <string>

inline std::string RunTool(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}
