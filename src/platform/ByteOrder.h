// Little-endian integers in file data, and the set of live objects behind handles that the
// picture units hand out (so that a stale or foreign handle is refused, never followed).
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

inline uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void AppendLE16(std::string& s, uint16_t v) { s.append({char(v & 0xFF), char(v >> 8)}); }
inline void AppendLE32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

template <typename T>
class TLiveObjects {
 public:
  void Add(const T* p) {
    std::lock_guard<std::mutex> g(FLock);
    FObjects.insert(p);
  }
  // Whether p was live (and is now forgotten).
  bool Remove(const T* p) {
    std::lock_guard<std::mutex> g(FLock);
    return FObjects.erase(p) > 0;
  }
  bool Contains(const T* p) const {
    std::lock_guard<std::mutex> g(FLock);
    return FObjects.count(p) > 0;
  }

 private:
  mutable std::mutex FLock;
  std::set<const T*> FObjects;
};
