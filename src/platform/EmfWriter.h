// Writing enhanced-metafile records: the records one after the other, then the header that
// counts them. Shared by the WMF conversion and the recording device context.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ByteOrder.h"
#include "WinPictures.h"

// What the header says of the picture besides its records.
struct TEmfHeaderInfo {
  RECTL Bounds{0, 0, -1, -1};  // device pixels drawn, inclusive; (0, 0, -1, -1) for none
  RECTL Frame{0, 0, 0, 0};     // hundredths of a millimetre, inclusive
  SIZEL Device{0, 0};          // the reference device in pixels ...
  SIZEL Millimetres{0, 0};     // ... and in millimetres
  uint16_t Handles = 1;        // object table entries, index 0 (the metafile itself) included
  std::u16string Description;  // with its terminating nulls, or empty
};

class TEmfWriter {
 public:
  // A record of the type with its parameters (padded to whole 32-bit words).
  void Record(uint32_t type, const std::string& params) {
    size_t size = (8 + params.size() + 3) & ~size_t(3);
    AppendLE32(FRecords, type);
    AppendLE32(FRecords, uint32_t(size));
    FRecords += params;
    FRecords.resize(FRecords.size() + (size - 8 - params.size()), '\0');
    ++FCount;
  }
  void Ints(uint32_t type, std::initializer_list<int32_t> v) {
    std::string p;
    for (int32_t x : v) AppendLE32(p, uint32_t(x));
    Record(type, p);
  }
  size_t Count() const { return FCount; }
  // The finished metafile: header, records, end record.
  std::string Finish(const TEmfHeaderInfo& info) {
    Ints(EMR_EOF, {0, 16, 20});
    const uint32_t descBytes = uint32_t(info.Description.size() * 2);
    const uint32_t headerSize = 108 + ((descBytes + 3) & ~uint32_t(3));
    std::string h;
    AppendLE32(h, EMR_HEADER);
    AppendLE32(h, headerSize);
    for (const RECTL& r : {info.Bounds, info.Frame})
      for (LONG v : {r.left, r.top, r.right, r.bottom}) AppendLE32(h, uint32_t(v));
    AppendLE32(h, ENHMETA_SIGNATURE);
    AppendLE32(h, 0x10000);
    AppendLE32(h, uint32_t(headerSize + FRecords.size()));
    AppendLE32(h, uint32_t(FCount + 1));
    AppendLE16(h, info.Handles);
    AppendLE16(h, 0);
    AppendLE32(h, uint32_t(info.Description.size()));
    AppendLE32(h, info.Description.empty() ? 0 : 108);
    AppendLE32(h, 0);  // palette entries
    for (LONG v : {info.Device.cx, info.Device.cy, info.Millimetres.cx, info.Millimetres.cy}) AppendLE32(h, uint32_t(v));
    AppendLE32(h, 0);  // pixel format: none
    AppendLE32(h, 0);
    AppendLE32(h, 0);  // not OpenGL
    for (LONG v : {info.Millimetres.cx, info.Millimetres.cy}) AppendLE32(h, uint32_t(v * 1000));
    for (char16_t c : info.Description) AppendLE16(h, c);
    h.resize(headerSize, '\0');
    return h + FRecords;
  }

 private:
  std::string FRecords;
  size_t FCount = 0;
};
