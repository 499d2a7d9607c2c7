// A strict reader of the archives the ZIP packer writes, written from the format's published
// description: every record, offset, size and CRC is checked against the others, and the
// entries are inflated to exactly their sizes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zip_test_reader {

inline uint16_t Get16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
inline uint32_t Get32(const std::string& b, size_t at) { return uint32_t(Get16(b, at)) | uint32_t(Get16(b, at + 2)) << 16; }

// The CRC bit by bit, with no table.
inline uint32_t BitwiseCRC32(const std::string& s) {
  uint32_t c = 0xFFFFFFFF;
  for (unsigned char byte : s) {
    c ^= byte;
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

struct TZipEntryRead {
  std::string Name, Data;
  uint32_t Offset = 0, Crc = 0, CompressedSize = 0, DosTimeDate = 0;
  uint16_t Flags = 0;
};

// Raw deflate data that must end exactly at its last byte and give size bytes.
inline bool InflateExactly(const std::string& packed, uint32_t size, std::string& out) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  out.assign(size_t(size) + 1, '\0');  // one byte more: output beyond the size is caught
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = uInt(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = inflate(&z, Z_FINISH);
  const bool ok = rc == Z_STREAM_END && z.avail_in == 0 && z.total_out == size;
  inflateEnd(&z);
  out.resize(size);
  return ok;
}

inline bool ValidDosTime(uint32_t v) {
  const uint32_t time = v & 0xFFFF, date = v >> 16;
  const uint32_t sec2 = time & 31, min = (time >> 5) & 63, hour = time >> 11;
  const uint32_t day = date & 31, month = (date >> 5) & 15;
  return sec2 < 30 && min < 60 && hour < 24 && day >= 1 && month >= 1 && month <= 12;
}

// Reads an archive that starts at start in bytes; "" when everything agrees, else what did not.
inline std::string ReadZip(const std::string& b, std::vector<TZipEntryRead>& entries, size_t start = 0) {
  entries.clear();
  if (b.size() < start + 22) return "too short for an end record";
  // The end record: found from the end, its comment running to the last byte.
  size_t eocd = std::string::npos;
  for (size_t p = b.size() - 22;; p--) {
    if (Get32(b, p) == 0x06054B50 && p + 22 + Get16(b, p + 20) == b.size()) {
      eocd = p;
      break;
    }
    if (p == start || b.size() - p > 22 + 0xFFFF) break;
  }
  if (eocd == std::string::npos) return "no end record";
  if (Get16(b, eocd + 4) != 0 || Get16(b, eocd + 6) != 0) return "disk numbers";
  const uint16_t count = Get16(b, eocd + 8);
  if (Get16(b, eocd + 10) != count) return "entries on this disk differ from the total";
  const uint32_t cdSize = Get32(b, eocd + 12), cdOffset = Get32(b, eocd + 16);
  if (Get16(b, eocd + 20) != 0) return "a comment";
  if (size_t(cdOffset) + cdSize != eocd) return "directory offset and size do not reach the end record";
  size_t p = cdOffset;
  size_t nextLocal = start;  // entries stand one after the other from the archive's start
  for (uint16_t i = 0; i < count; i++) {
    if (p + 46 > eocd) return "central record " + std::to_string(i) + " runs past the directory";
    if (Get32(b, p) != 0x02014B50) return "central record signature";
    if (Get16(b, p + 4) != 20 || Get16(b, p + 6) != 20) return "versions";
    const uint16_t method = Get16(b, p + 10), nameLen = Get16(b, p + 28), extraLen = Get16(b, p + 30),
                   commentLen = Get16(b, p + 32);
    if (method != 8 || extraLen != 0 || commentLen != 0 || Get16(b, p + 34) != 0 || Get16(b, p + 36) != 0 ||
        Get32(b, p + 38) != 0)
      return "central record fields";
    TZipEntryRead e;
    e.Flags = Get16(b, p + 8);
    e.DosTimeDate = Get32(b, p + 12);
    e.Crc = Get32(b, p + 16);
    e.CompressedSize = Get32(b, p + 20);
    const uint32_t size = Get32(b, p + 24);
    e.Offset = Get32(b, p + 42);
    if (p + 46 + nameLen > eocd) return "central name runs past the directory";
    e.Name = b.substr(p + 46, nameLen);
    if (e.Flags != 0) return "flags";
    if (!ValidDosTime(e.DosTimeDate)) return "date or time";
    // The local header repeats the central record's common part byte for byte.
    const size_t l = e.Offset;
    if (l != nextLocal) return "local header " + std::to_string(i) + " is not where the previous entry ended";
    if (l + 30 + nameLen > cdOffset) return "local header runs into the directory";
    if (Get32(b, l) != 0x04034B50) return "local header signature";
    if (b.compare(l + 4, 26, b, p + 6, 26) != 0) return "local and central headers differ";
    if (b.compare(l + 30, nameLen, e.Name) != 0) return "local and central names differ";
    const size_t data = l + 30 + nameLen;
    if (data + e.CompressedSize > cdOffset) return "data runs into the directory";
    if (!InflateExactly(b.substr(data, e.CompressedSize), size, e.Data)) return "data does not inflate to its size";
    if (BitwiseCRC32(e.Data) != e.Crc) return "CRC";
    nextLocal = data + e.CompressedSize;
    p += 46 + nameLen;
    entries.push_back(std::move(e));
  }
  if (p != eocd) return "directory size does not match its records";
  if (nextLocal != cdOffset) return "bytes between the last entry and the directory";
  return "";
}

}  // namespace zip_test_reader
