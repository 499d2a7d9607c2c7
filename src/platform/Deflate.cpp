#include "Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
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

namespace {

// Compresses one block of input into out (grown as needed) at the default settings, after the
// dictionary when there is one; the block ends with last ? Z_FINISH : Z_SYNC_FLUSH. Returns zlib's
// error code, Z_OK when the block was compressed.
int DeflateBlock(const uint8_t* in, size_t size, const uint8_t* dict, size_t dictSize, bool last, int windowBits,
                 std::unique_ptr<uint8_t[]>& out, size_t& outSize) {
  z_stream z{};
  int rc = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return rc;
  struct TEnd {
    z_stream* z;
    ~TEnd() { deflateEnd(z); }
  } end{&z};
  if (dictSize > 0) {
    rc = deflateSetDictionary(&z, dict, static_cast<uInt>(dictSize));
    if (rc != Z_OK) return rc;
  }
  // The bound holds the whole output of one pass (a sync flush adds a few bytes more), so the
  // buffer is allocated once; pages it does not use are never touched.
  size_t capacity = deflateBound(&z, static_cast<uLong>(size)) + 16;
  out.reset(new uint8_t[capacity]);
  outSize = 0;
  size_t inLeft = size;
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    if (z.avail_in == 0 && inLeft > 0) {
      const size_t piece = std::min(inLeft, kDeflatePiece);
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = static_cast<uInt>(piece);
      in += piece;
      inLeft -= piece;
    }
    if (outSize == capacity) {
      // Not expected within the bound; grown rather than trusted.
      const size_t grown = capacity + capacity / 2 + 64;
      std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]);
      std::memcpy(bigger.get(), out.get(), outSize);
      out = std::move(bigger);
      capacity = grown;
    }
    const size_t room = std::min(capacity - outSize, kDeflatePiece);
    z.next_out = out.get() + outSize;
    z.avail_out = static_cast<uInt>(room);
    rc = deflate(&z, inLeft == 0 ? flush : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) return rc;
    outSize += room - z.avail_out;
    if (rc == Z_STREAM_END) return Z_OK;
    // A sync flush is complete once all input is taken and zlib left room unused.
    if (!last && inLeft == 0 && z.avail_in == 0 && z.avail_out > 0) return Z_OK;
  }
}

TDeflatedBytes DeflateInChunks(const uint8_t* data, size_t size) {
  const size_t count = (size + kDeflateChunk - 1) / kDeflateChunk;
  struct TChunk {
    std::unique_ptr<uint8_t[]> Data;
    size_t Size = 0;
    uLong Crc = 0;
    int Rc = Z_OK;
    bool OutOfMemory = false;
  };
  std::vector<TChunk> chunks(count);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      TChunk& c = chunks[i];
      const size_t from = i * kDeflateChunk, n = std::min(kDeflateChunk, size - from);
      const size_t dictSize = std::min(from, size_t(32768));
      try {
        c.Rc = DeflateBlock(data + from, n, data + from - dictSize, dictSize, i + 1 == count, -MAX_WBITS, c.Data,
                            c.Size);
      } catch (const std::bad_alloc&) {
        c.OutOfMemory = true;
      }
      c.Crc = crc32(0L, data + from, static_cast<uInt>(n));
    }
  };
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min<size_t>(std::min<size_t>(hardware, 8), count) - 1;
  std::vector<std::thread> threads;
  try {
    for (size_t t = 0; t < helpers; t++) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than hoped: the ones running, and this one, take the rest.
  }
  work();
  for (std::thread& t : threads) t.join();

  TDeflatedBytes out;
  size_t total = 0;
  for (size_t i = 0; i < count; i++) {
    const TChunk& c = chunks[i];
    if (c.OutOfMemory) throw EOutOfMemory(u"Out of memory");
    if (c.Rc != Z_OK) RaiseZlibError(c.Rc);
    total += c.Size;
  }
  out.Data.reset(new uint8_t[std::max<size_t>(total, 1)]);
  uLong crc = 0;
  for (size_t i = 0; i < count; i++) {
    std::memcpy(out.Data.get() + out.Size, chunks[i].Data.get(), chunks[i].Size);
    out.Size += chunks[i].Size;
    const size_t n = std::min(kDeflateChunk, size - i * kDeflateChunk);
    crc = i == 0 ? chunks[i].Crc : crc32_combine(crc, chunks[i].Crc, static_cast<z_off_t>(n));
  }
  out.Crc32 = static_cast<uint32_t>(crc);
  return out;
}

}  // namespace

TDeflatedBytes DeflateBytes(const void* data, size_t size, TDeflateFormat format) {
  const auto* in = static_cast<const uint8_t*>(data);
  if (format == TDeflateFormat::Raw && size >= kDeflateChunkedMin) return DeflateInChunks(in, size);
  TDeflatedBytes out;
  const int rc = DeflateBlock(in, size, nullptr, 0, true, format == TDeflateFormat::Raw ? -MAX_WBITS : MAX_WBITS,
                              out.Data, out.Size);
  if (rc != Z_OK) RaiseZlibError(rc);
  out.Crc32 = ZlibCRC32(data, size);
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
