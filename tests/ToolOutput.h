// What a command-line tool writes to its standard output (empty when it cannot be run): tests
// use the system's PDF tools, office suite and converters to read back what the engine wrote.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// A file's bytes (empty when it cannot be read).
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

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
