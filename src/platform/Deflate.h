// Deflate compression over zlib, for packages whose entries the engine writes itself. zlib stays
// private to the platform: callers get bytes, never zlib's types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The compressed bytes: Size bytes at Data.
struct TDeflatedBytes {
  std::unique_ptr<uint8_t[]> Data;
  size_t Size = 0;
  // The CRC-32 of the input (the ISO 3309 CRC that ZIP stores beside the entry).
  uint32_t Crc32 = 0;
};

// Raw is the bare deflate data (RFC 1951) that ZIP entries store; Zlib is the same data between
// zlib's 2-byte header and its 4-byte Adler-32 trailer (RFC 1950).
enum class TDeflateFormat { Raw, Zlib };

// Compresses size bytes at data at zlib's default settings: level -1 (which zlib takes as 6),
// method 8, a 32 KB window, memory level 8, default strategy; the whole input is flushed.
// Raw input of at least kDeflateChunkedMin bytes is compressed in pieces of kDeflateChunk bytes on
// several threads: each piece is primed with the 32 KB before it as its dictionary and ends with a
// sync flush (the last one with the finish), so the pieces joined are still one deflate stream at
// the same settings; smaller input, and Zlib input, is compressed in one pass.
// Raises EOutOfMemory when zlib cannot get its memory, Exception for any other zlib error.
TDeflatedBytes DeflateBytes(const void* data, size_t size, TDeflateFormat format = TDeflateFormat::Raw);

constexpr size_t kDeflateChunk = size_t(1) << 20;
constexpr size_t kDeflateChunkedMin = 4 * kDeflateChunk;

// zlib's CRC-32 of size bytes (the ISO 3309 CRC that ZIP and PNG use).
uint32_t ZlibCRC32(const void* data, size_t size);
