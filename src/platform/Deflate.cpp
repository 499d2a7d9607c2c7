#include "Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "System.h"

namespace {

// zlib counts its buffers in 32-bit units; larger blocks go through in pieces of this size.
constexpr size_t kDeflatePiece = size_t(1) << 30;

[[noreturn]] void RaiseZlibError(int rc) {
  if (rc == Z_MEM_ERROR) throw EOutOfMemory(u"Out of memory");
  throw Exception(u"Compression error");
}

}  // namespace

TDeflatedBytes DeflateBytes(const void* data, size_t size, TDeflateFormat format) {
  z_stream z{};
  const int windowBits = format == TDeflateFormat::Raw ? -MAX_WBITS : MAX_WBITS;
  int rc = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) RaiseZlibError(rc);
  struct TEnd {
    z_stream* z;
    ~TEnd() { deflateEnd(z); }
  } end{&z};

  // The bound holds the whole output of one pass, so the buffer is allocated once; pages it does
  // not use are never touched.
  size_t capacity = deflateBound(&z, static_cast<uLong>(size));
  TDeflatedBytes out;
  out.Data.reset(new uint8_t[capacity]);
  const auto* in = static_cast<const uint8_t*>(data);
  size_t inLeft = size;
  do {
    if (z.avail_in == 0 && inLeft > 0) {
      const size_t piece = std::min(inLeft, kDeflatePiece);
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = static_cast<uInt>(piece);
      in += piece;
      inLeft -= piece;
    }
    if (out.Size == capacity) {
      // Not expected within the bound; grown rather than trusted.
      const size_t grown = capacity + capacity / 2 + 64;
      std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]);
      std::memcpy(bigger.get(), out.Data.get(), out.Size);
      out.Data = std::move(bigger);
      capacity = grown;
    }
    const size_t room = std::min(capacity - out.Size, kDeflatePiece);
    z.next_out = out.Data.get() + out.Size;
    z.avail_out = static_cast<uInt>(room);
    rc = deflate(&z, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) RaiseZlibError(rc);
    out.Size += room - z.avail_out;
  } while (rc != Z_STREAM_END);
  return out;
}

uint32_t ZlibCRC32(const void* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* p = static_cast<const Bytef*>(data);
  while (size > 0) {
    const size_t piece = std::min(size, kDeflatePiece);
    crc = crc32(crc, p, static_cast<uInt>(piece));
    p += piece;
    size -= piece;
  }
  return static_cast<uint32_t>(crc);
}
