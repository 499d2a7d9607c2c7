// libFuzzer target: the RVF line readers (integers, tokens, string parameters, style
// references), hexadecimal decoding and component blocks on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Classes.h"
#include "Persistent.h"
#include "RVFMisc.h"

namespace {
struct Names : TRVStyleNameSource {
  Integer TextStyleCount() const override { return 2; }
  UnicodeString TextStyleName(Integer i) const override { return i == 0 ? u"Normal" : u"Heading"; }
  Integer ParaStyleCount() const override { return 1; }
  UnicodeString ParaStyleName(Integer) const override { return u"Body"; }
  Cardinal DefCodePage() const override { return 1252; }
};
struct Registrar {
  Registrar() { RegisterClass(TComponent::StaticClass()); }
} registrar;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  std::string cstr = line.c_str();  // a line as the reader sees it: up to the first NUL
  Names names;
  for (int kind = 0; kind < 5; ++kind) {
    const char* p = cstr.c_str();
    Integer v;
    bool used;
    UnicodeString s;
    std::string token;
    // Read tokens until the line is used up, as a header reader does.
    for (int guard = 0; *p && guard < 1000; ++guard) {
      const char* before = p;
      switch (kind) {
        case 0: RVFReadIntegerA(p, v); break;
        case 1: RVFReadStringParam(p, true, 1252, size % 2, s); break;
        case 2: RVFReadTextStyleRef(names, p, v, used, true); break;
        case 3: RVFReadToken(p, token); break;
        default: RVFReadQuotedString(p); break;
      }
      if (p == before) break;
    }
  }
  UnicodeString wide(line.begin(), line.end());
  const Char* pw = wide.c_str();
  Integer v;
  RVFReadIntegerW(pw, v);
  RVHexToRawStr(line);
  RVHexToUnicode(line);
  RVFDecodeString(line, true, 1252);
  RVFDecodeString(line, false, 932);
  TComponent* c = nullptr;
  if (RVFLoadControlFromBinary(line, c, u"", nullptr, nullptr)) delete c;
  c = nullptr;
  if (RVFLoadControlFromHex(line, c, u"", nullptr, nullptr)) delete c;
  try {
    TBytesStream s(line);
    // No picture streamer here: only the block is read, and nothing is created.
    (void)RVFCreatePictureFromStream(s);
  } catch (const Exception&) {
  }
  return 0;
}
