// The blocks of the clipboard and drop targets' inputs: a selector byte, a length byte, then that
// many bytes, cut at the input's end. A length byte of 255 is followed by two more bytes (low
// first) that give the length, so that a whole file (a document another program wrote, as a seed)
// can be one block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct TFuzzBlock {
  uint8_t Selector = 0;
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

// The block that starts at At, which moves past it; false when fewer than two bytes are left.
inline bool RVFuzzNextBlock(const uint8_t* Input, size_t InputSize, size_t& At, TFuzzBlock& Block) {
  if (At + 2 > InputSize) return false;
  Block.Selector = Input[At];
  size_t n = Input[At + 1];
  At += 2;
  if (n == 255 && At + 2 <= InputSize) {
    n = size_t(Input[At]) | (size_t(Input[At + 1]) << 8);
    At += 2;
  }
  n = std::min(n, InputSize - At);
  Block.Data = Input + At;
  Block.Size = n;
  At += n;
  return true;
}
