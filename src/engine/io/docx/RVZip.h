// The ZIP package writer of DocX export: a new archive written to a stream in one forward pass.
// Each entry is deflated in memory as a whole (a large one in pieces on several threads, still one
// deflate stream) and written behind its local header; the central directory is kept in memory
// and written by Close with the end-of-central-directory record. It
// writes nothing else: no folder entries, extra fields, comments, data descriptors, encryption or
// zip64 records, so an entry, offset or count that would not fit the format's 32- and 16-bit
// fields is refused rather than written wrongly.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "RVDocX.h"
#include "System.h"

class TStream;

using TRVAnsiString = std::string;
using TRVUnicodeString = std::u16string;

// The part of an entry's header that the local header and the central record share (26 bytes in
// the archive, little-endian, no padding).
struct TRVZipCommonFileHeader {
  Word VersionNeededToExtract = 20;
  Word GeneralPurposeBitFlag = 0;
  Word CompressionMethod = 8;  // deflate
  // The MS-DOS time in the low 16 bits, the date in the high 16 bits.
  Cardinal LastModFileTimeDate = 0;
  Cardinal Crc32 = 0;
  Cardinal CompressedSize = 0;
  Cardinal UncompressedSize = 0;
  Word FileNameLength = 0;
  Word ExtraFieldLength = 0;
};

// A central directory record (46 bytes in the archive; the entry's name follows it).
struct TRVZipFileHeader {
  Cardinal CentralFileHeaderSignature = 0x02014B50;
  Word VersionMadeBy = 20;
  TRVZipCommonFileHeader CommonFileHeader;
  Word FileCommentLength = 0;
  Word DiskNumberStart = 0;
  Word InternalFileAttributes = 0;
  Cardinal ExternalFileAttributes = 0;
  Cardinal RelativeOffsetOfLocalHeader = 0;
};

class TRVZipPacker : public TObject, public IRVDocXPackage {
  RV_DECLARE_CLASS(TRVZipPacker)
 public:
  TRVZipPacker();
  // A file the packer created and did not close is deleted: an unfinished archive is no archive.
  ~TRVZipPacker() override;

  // Creates (or replaces) the file and writes into it; false, with no target, when it cannot be
  // created.
  bool CreateZipFile(const TRVUnicodeString& FileName);
  // Writes into the caller's stream from its current position; the stream is never freed here.
  void CreateZipInStream(TStream* Stream);
  // Adds an entry named by the bytes of FileName ("/" separates folders) holding Size bytes at
  // Content. Any error (no target, a write error, no memory, a size, offset, name or count the
  // format cannot hold) sets Failed and gives false; from then on nothing more is written.
  bool Add(const TRVAnsiString& FileName, const void* Content, Cardinal Size) override;
  // Writes the central directory and the end record: true when they were written. After a failed
  // Add (or a directory that would not fit), a file the packer created is deleted and the result
  // is false; a caller's stream keeps what it had received. A file the packer made is closed
  // whatever the result.
  bool Close();

  bool Failed = false;

 private:
  std::unique_ptr<TStream> FOwnedStream;
  TStream* FZipStream = nullptr;
  std::vector<TRVZipFileHeader> FCentralDirectory;
  std::vector<TRVAnsiString> FFileNames;
  // The file the packer created; empty when it writes into a caller's stream.
  TRVUnicodeString FZipFileName;

  void DropOwnedFile();
};

// The CRC-32 of ZIP (ISO 3309 / ITU-T V.42, reflected polynomial 0xEDB88320) of Size bytes.
Cardinal RVCalcCRC32(const void* Buffer, size_t Size);

// The MS-DOS date and time of a local time (time in the low word, date in the high word, seconds
// in two-second steps). A time before 1980 gives the first moment of 1980, one after 2107 the
// last one of 2107.
Cardinal RVDateTimeToDosDateTime(const std::tm& LocalTime);
