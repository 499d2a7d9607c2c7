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
};

// Raw is the bare deflate data (RFC 1951) that ZIP entries store; Zlib is the same data between
// zlib's 2-byte header and its 4-byte Adler-32 trailer (RFC 1950).
enum class TDeflateFormat { Raw, Zlib };

// Compresses size bytes at data in one go at zlib's default settings: level -1 (which zlib takes
// as 6), method 8, a 32 KB window, memory level 8, default strategy; the whole input is flushed.
// Raises EOutOfMemory when zlib cannot get its memory, Exception for any other zlib error.
TDeflatedBytes DeflateBytes(const void* data, size_t size, TDeflateFormat format = TDeflateFormat::Raw);

// zlib's CRC-32 of size bytes (the ISO 3309 CRC that ZIP and PNG use).
uint32_t ZlibCRC32(const void* data, size_t size);
