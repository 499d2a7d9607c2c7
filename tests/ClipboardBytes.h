// Bytes of clipboard blocks as other programs write them: 32-bit little-endian counts and UTF-16
// text, with or without its terminating zero unit.
#pragma once

#include <cstdint>
#include <string>

inline std::string LE32Bytes(uint32_t n) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(n >> (8 * i));
  return s;
}

inline std::string UTF16Bytes(const std::u16string& s, bool Terminated = false) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2) + std::string(Terminated ? 2 : 0, '\0');
}
