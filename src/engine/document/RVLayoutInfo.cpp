/*
 * Stores the layout record of an RVF document in binary, with a hexadecimal text form on top.
 * Saving works out the payload size first, because it precedes the data; loading uses that size to
 * tell which parts are present. The text and raw-byte loaders wrap their input in a memory stream
 * and share one binary reader, so its checks apply to both.
 */
#include "RVLayoutInfo.h"

#include "Classes.h"
#include "RVClasses.h"
#include "RVErrors.h"

RV_IMPLEMENT_CLASS(TRVLayoutInfo, TObject)

namespace {
// Six 4-byte integers and the one-byte text direction: 6 * 4 + 1 = 25. It must change together
// with the writes and reads of this part.
constexpr Integer MarginPartSize = 25;
constexpr Integer ParaPartSize = 16;

void WriteInt(TStream& s, Integer v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  s.WriteBuffer(b, 4);
}

Integer ReadInt(TStream& s) {
  uint8_t b[4];
  s.ReadBuffer(b, 4);
  // Widened to unsigned before shifting, so a high top byte cannot overflow a signed int; four FF
  // bytes give -1.
  return static_cast<Integer>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}
}  // namespace

void TRVLayoutInfo::SaveToStream(TStream& Stream, bool IncludeSize, bool OnlyPageInfo) const {
  // With both flags 0 the marker list number and level are not written either.
  bool paraPart = FirstParaAborted != 0 || LastParaAborted != 0;
  Integer payload = (OnlyPageInfo ? 0 : MarginPartSize) + (paraPart ? ParaPartSize : 0);
  // The 8 covers the kind and payload size fields: with both parts, 25 + 16 + 8 = 49.
  if (IncludeSize) WriteInt(Stream, payload + 8);
  WriteInt(Stream, OnlyPageInfo ? 1 : 0);
  WriteInt(Stream, payload);
  if (!OnlyPageInfo) {
    WriteInt(Stream, LeftMargin);
    WriteInt(Stream, RightMargin);
    WriteInt(Stream, TopMargin);
    WriteInt(Stream, BottomMargin);
    WriteInt(Stream, MinTextWidth);
    WriteInt(Stream, MaxTextWidth);
    uint8_t bidi = static_cast<uint8_t>(BiDiMode);
    Stream.WriteBuffer(&bidi, 1);
  }
  if (paraPart) {
    WriteInt(Stream, FirstParaAborted);
    WriteInt(Stream, LastParaAborted);
    WriteInt(Stream, FirstMarkerListNo);
    WriteInt(Stream, FirstMarkerLevel);
  }
}

void TRVLayoutInfo::LoadFromStream(TStream& Stream, bool IncludeSize) {
  // Read only to step past it; the payload size sets the bounds.
  if (IncludeSize) ReadInt(Stream);
  Integer kind = ReadInt(Stream);
  Integer remaining = ReadInt(Stream);
  // The payload size comes from the file: it must fit in what the stream still holds.
  Int64 available = Stream.Size() - Stream.Position();
  if (remaining < 0 || remaining > available) RaiseVazeVedaError(TRVErrorMessage::rverrInvalidRVF);
  if (kind == 0) {
    if (remaining < MarginPartSize) RaiseVazeVedaError(TRVErrorMessage::rverrInvalidRVF);
    LeftMargin = ReadInt(Stream);
    RightMargin = ReadInt(Stream);
    TopMargin = ReadInt(Stream);
    BottomMargin = ReadInt(Stream);
    MinTextWidth = ReadInt(Stream);
    MaxTextWidth = ReadInt(Stream);
    uint8_t bidi = 0;
    Stream.ReadBuffer(&bidi, 1);
    // An unknown direction falls back to unspecified instead of failing the load.
    BiDiMode = bidi <= rvbdRightToLeft ? static_cast<TRVBiDiMode>(bidi) : rvbdUnspecified;
    remaining -= MarginPartSize;
  }
  // The bytes left over reveal this part: 41 - 25 = 16 reads it, while 0 leaves the four fields
  // unchanged.
  if (remaining > ParaPartSize - 1) {
    FirstParaAborted = ReadInt(Stream);
    LastParaAborted = ReadInt(Stream);
    FirstMarkerListNo = ReadInt(Stream);
    FirstMarkerLevel = ReadInt(Stream);
    remaining -= ParaPartSize;
  }
  if (remaining > 0) Stream.Seek(remaining, soCurrent);
  Loaded = true;
}

void TRVLayoutInfo::SaveTextToStream(TStream& Stream, bool OnlyPageInfo) const {
  TRVMemoryStream mem;
  SaveToStream(mem, false, OnlyPageInfo);
  RVFWriteLine(Stream, RVStreamToHex(mem));
}

void TRVLayoutInfo::LoadText(const TRVAnsiString& s) {
  TRVMemoryStream mem;
  if (!RVHexToStream(s, mem)) RaiseVazeVedaError(TRVErrorMessage::rverrInvalidRVF);
  mem.SetPosition(0);
  LoadFromStream(mem, false);
}

void TRVLayoutInfo::LoadBinary(const TRVRawByteString& s) {
  std::unique_ptr<TRVMemoryStream> mem = RVRawStrToStream(s);
  LoadFromStream(*mem, false);
}
