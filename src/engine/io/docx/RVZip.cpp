/*
 * Builds a ZIP archive in one forward pass over a stream. A caller picks one target, calls Add for
 * each entry and finishes with Close: Add deflates the content, writes local header, name and
 * data, and remembers a record that Close later turns into the directory. Failed is the shared
 * state: once an Add has set it, later Adds write nothing and Close only cleans up. A CRC-32
 * function and a DOS date conversion stand beside the packer.
 */
#include "RVZip.h"

#include <array>
#include <cstring>

#include "ByteOrder.h"
#include "Classes.h"
#include "Deflate.h"
#include "SysUtils.h"

RV_IMPLEMENT_CLASS(TRVZipPacker, TObject)

namespace {

constexpr Cardinal ZipLocalHeaderSignature = 0x04034B50;
constexpr Cardinal ZipEndOfCentralDirSignature = 0x06054B50;
// The largest value of the archive's 32-bit sizes and offsets and of its 16-bit counts.
constexpr Int64 ZipMax32 = 0xFFFFFFFF;
constexpr size_t ZipMax16 = 0xFFFF;
// Streams take counts as Integer: large blocks are written in pieces.
constexpr size_t ZipWritePiece = size_t(1) << 30;

void ZipAppendCommonHeader(std::string& s, const TRVZipCommonFileHeader& h) {
  AppendLE16(s, h.VersionNeededToExtract);
  AppendLE16(s, h.GeneralPurposeBitFlag);
  AppendLE16(s, h.CompressionMethod);
  AppendLE32(s, h.LastModFileTimeDate);
  AppendLE32(s, h.Crc32);
  AppendLE32(s, h.CompressedSize);
  AppendLE32(s, h.UncompressedSize);
  AppendLE16(s, h.FileNameLength);
  AppendLE16(s, h.ExtraFieldLength);
}

void ZipAppendCentralRecord(std::string& s, const TRVZipFileHeader& h) {
  AppendLE32(s, h.CentralFileHeaderSignature);
  AppendLE16(s, h.VersionMadeBy);
  ZipAppendCommonHeader(s, h.CommonFileHeader);
  AppendLE16(s, h.FileCommentLength);
  AppendLE16(s, h.DiskNumberStart);
  AppendLE16(s, h.InternalFileAttributes);
  AppendLE32(s, h.ExternalFileAttributes);
  AppendLE32(s, h.RelativeOffsetOfLocalHeader);
}

void ZipWriteAll(TStream& stream, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t piece = std::min(size, ZipWritePiece);
    stream.WriteBuffer(p, static_cast<Integer>(piece));
    p += piece;
    size -= piece;
  }
}

// The byte-at-a-time table (entry n: the CRC of byte n) and seven more derived from it, which let
// the loop take eight bytes per step; both give the same CRC.
using TZipCRCTables = std::array<std::array<Cardinal, 256>, 8>;

// Entry t[k][n] is the CRC state of byte n followed by k zero bytes, got from t[k - 1][n] by one
// more byte step. That step looks up t[0], so the whole of t[0] has to be filled before the second
// pair of loops starts.
constexpr TZipCRCTables MakeZipCRCTables() {
  TZipCRCTables t{};
  for (Cardinal n = 0; n < 256; n++) {
    Cardinal c = n;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  for (size_t n = 0; n < 256; n++)
    for (size_t k = 1; k < 8; k++) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

constexpr TZipCRCTables ZipCRCTables = MakeZipCRCTables();

}  // namespace

Cardinal RVCalcCRC32(const void* Buffer, size_t Size) {
  const auto& t = ZipCRCTables;
  const auto* p = static_cast<const uint8_t*>(Buffer);
  // The state starts with all bits set and is inverted on return, so an empty buffer gives 0.
  Cardinal c = 0xFFFFFFFF;
  for (; Size >= 8; Size -= 8, p += 8) {
    // The running CRC affects only the first four bytes of the block. The first byte goes through
    // t[7] because seven bytes still follow it, the last one through t[0] because none does.
    const Cardinal lo = ReadLE32(p) ^ c, hi = ReadLE32(p + 4);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
        t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; Size > 0; Size--, p++) c = (c >> 8) ^ t[0][(c ^ *p) & 0xFF];
  return ~c;
}

Cardinal RVDateTimeToDosDateTime(const std::tm& LocalTime) {
  const int year = LocalTime.tm_year + 1900;
  if (year < 1980) return Cardinal(1 | (1 << 5)) << 16;  // 1980-01-01 00:00:00
  if (year > 2107)                                        // 2107-12-31 23:59:58
    return (Cardinal(127 << 9 | 12 << 5 | 31) << 16) | Cardinal(23 << 11 | 59 << 5 | 29);
  // For 2024-03-15 13:45:30 the date is 44 << 9 | 3 << 5 | 15 = 0x586F and the time 13 << 11 | 45
  // << 5 | 15 = 0x6DAF, together 0x586F6DAF.
  const Cardinal date = Cardinal(year - 1980) << 9 | Cardinal(LocalTime.tm_mon + 1) << 5 | Cardinal(LocalTime.tm_mday);
  // A leap second stays in its minute.
  const int seconds = std::min(LocalTime.tm_sec, 59);
  const Cardinal time = Cardinal(LocalTime.tm_hour) << 11 | Cardinal(LocalTime.tm_min) << 5 | Cardinal(seconds / 2);
  return date << 16 | time;
}

TRVZipPacker::TRVZipPacker() = default;

TRVZipPacker::~TRVZipPacker() { DropOwnedFile(); }

void TRVZipPacker::DropOwnedFile() {
  // FOwnedStream is set only by CreateZipFile, so a caller's stream never gets as far as the
  // deletion.
  if (!FOwnedStream) return;
  FOwnedStream.reset();  // closes the file
  // It pointed to the stream just freed and must not outlive it.
  FZipStream = nullptr;
  DeleteFile(FZipFileName);
}

bool TRVZipPacker::CreateZipFile(const TRVUnicodeString& FileName) {
  if (FZipStream) return false;
  try {
    FOwnedStream = std::make_unique<TFileStream>(FileName, fmCreate);
  } catch (const std::exception&) {
    return false;
  }
  FZipStream = FOwnedStream.get();
  FZipFileName = FileName;
  return true;
}

void TRVZipPacker::CreateZipInStream(TStream* Stream) {
  if (!FZipStream) FZipStream = Stream;
}

bool TRVZipPacker::Add(const TRVAnsiString& FileName, const void* Content, Cardinal Size) {
  if (Failed) return false;
  try {
    // Taken before anything is written, as the directory must point to the start of the local
    // header. Without a target the -1 falls into the refusal below.
    const Int64 offset = FZipStream ? FZipStream->Position() : -1;
    if (offset < 0 || offset > ZipMax32 || FileName.size() > ZipMax16 || FCentralDirectory.size() >= ZipMax16 ||
        (!Content && Size > 0)) {
      Failed = true;
      return false;
    }
    TRVZipCommonFileHeader h;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    h.LastModFileTimeDate = RVDateTimeToDosDateTime(local);
    h.UncompressedSize = Size;
    h.FileNameLength = static_cast<Word>(FileName.size());
    // Packing comes before the header because the header already states the packed size and the
    // CRC; nothing is patched afterwards.
    const TDeflatedBytes packed = DeflateBytes(Content, Size, TDeflateFormat::Raw);
    if (packed.Size > size_t(ZipMax32)) {
      Failed = true;
      return false;
    }
    h.CompressedSize = static_cast<Cardinal>(packed.Size);
    h.Crc32 = packed.Crc32;

    std::string head;
    // 30 is the 4-byte signature and the 26 bytes of the common header.
    head.reserve(30 + FileName.size());
    AppendLE32(head, ZipLocalHeaderSignature);
    ZipAppendCommonHeader(head, h);
    head += FileName;
    ZipWriteAll(*FZipStream, head.data(), head.size());
    ZipWriteAll(*FZipStream, packed.Data.get(), packed.Size);

    TRVZipFileHeader record;
    record.CommonFileHeader = h;
    record.RelativeOffsetOfLocalHeader = static_cast<Cardinal>(offset);
    // Recorded only after both writes succeeded. FFileNames runs parallel to this list, and Close
    // pairs the two by index.
    FCentralDirectory.push_back(record);
    FFileNames.push_back(FileName);
    return true;
  } catch (...) {
    Failed = true;
    return false;
  }
}

bool TRVZipPacker::Close() {
  if (!FZipStream) return false;
  if (Failed) {
    DropOwnedFile();
    FZipStream = nullptr;
    return false;
  }
  // The packer's own file is closed (and kept) whatever happens below.
  struct TCloseTarget {
    TRVZipPacker& p;
    // Runs on each return below and also when a write throws; Close does not catch that exception,
    // so it goes on to the caller.
    ~TCloseTarget() {
      p.FOwnedStream.reset();
      p.FZipStream = nullptr;
    }
  } closeTarget{*this};
  const Int64 start = FZipStream->Position();
  Int64 directorySize = 0;
  // 46 is the fixed part of a central record: names of 10 and 20 bytes give 56 + 66 = 122. The end
  // record adds 22 more to the reserved size.
  for (const TRVAnsiString& name : FFileNames) directorySize += 46 + Int64(name.size());
  if (start < 0 || start > ZipMax32 || directorySize > ZipMax32) {
    Failed = true;
    DropOwnedFile();
    return false;
  }
  std::string directory;
  directory.reserve(size_t(directorySize) + 22);
  for (size_t i = 0; i < FCentralDirectory.size(); i++) {
    ZipAppendCentralRecord(directory, FCentralDirectory[i]);
    directory += FFileNames[i];
  }
  const Word count = static_cast<Word>(FCentralDirectory.size());
  AppendLE32(directory, ZipEndOfCentralDirSignature);
  AppendLE16(directory, 0);  // this disk
  AppendLE16(directory, 0);  // the disk where the central directory starts
  AppendLE16(directory, count);
  AppendLE16(directory, count);
  AppendLE32(directory, static_cast<Cardinal>(directorySize));
  AppendLE32(directory, static_cast<Cardinal>(start));
  AppendLE16(directory, 0);  // comment length
  ZipWriteAll(*FZipStream, directory.data(), directory.size());
  return true;
}
