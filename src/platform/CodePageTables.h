// The code pages converted from our own tables (generated from Microsoft's published tables by
// scripts/gen-codepages.py) rather than through iconv. Internal to the code-page service.
#pragma once

#include <cstddef>
#include <cstdint>

// Both directions are run streams of 16-bit words, one run after the other:
//   key, n, value...        n values for the keys key, key+1, ... (n below 0x8000)
//   key, 0x8000 | n, value  the keys key .. key+n-1 map to value, value+1, ...
// Bytes to UTF-16: the key is a byte, or lead << 8 | trail for a pair; every listed entry.
// UTF-16 to bytes: only what differs from the plain reverse of the first direction (where the
// lowest code of a character wins): best fit, the other code of a duplicate, and kNoCode for a
// character that is read but never written back.
struct TCodePageTable {
  uint16_t CodePage;
  uint8_t MaxCharSize;           // 1 or 2
  uint8_t DefaultByte;           // written for a character the page lacks
  uint16_t UnicodeDefault;       // read for a pair the page does not list
  uint16_t UnicodeDefaultCode;   // the code that UnicodeDefault is written as
  uint8_t LeadRanges[4];         // first and last lead byte of up to two ranges; zeros end them
  const uint16_t* ToUnicode;
  size_t ToUnicodeSize;
  const uint16_t* FromUnicode;
  size_t FromUnicodeSize;
};

constexpr uint16_t kCodePageRunSequential = 0x8000;
constexpr uint16_t kCodePageNoCode = 0xFFFF;

// The table of the page, or nullptr.
const TCodePageTable* FindCodePageTable(unsigned codePage);

// Calls f(key, value) for every entry of a run stream, in order. Stops (returning false) at a run
// that reaches past the stream, which only a damaged table has.
template <typename F>
bool ForEachCodePageRun(const uint16_t* w, size_t size, F&& f) {
  size_t i = 0;
  while (i + 2 <= size) {
    unsigned key = w[i], n = w[i + 1];
    if (n & kCodePageRunSequential) {
      if (i + 3 > size) return false;
      n &= ~kCodePageRunSequential;
      unsigned value = w[i + 2];
      for (unsigned k = 0; k < n; ++k) f(key + k, static_cast<uint16_t>(value + k));
      i += 3;
    } else {
      if (i + 2 + n > size) return false;
      for (unsigned k = 0; k < n; ++k) f(key + k, w[i + 2 + k]);
      i += 2 + n;
    }
  }
  return i == size;
}
