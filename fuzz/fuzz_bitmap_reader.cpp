// libFuzzer target: a bitmap file of any bytes loaded from a stream, then measured, copied and
// saved again, as a picture reader does with whatever a document carries.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Classes.h"
#include "Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TBitmap bmp;
  try {
    TBytesStream s(bytes);
    bmp.LoadFromStream(&s);
  } catch (const Exception&) {
    return 0;
  }
  if (!bmp.GetEmpty() && bmp.GetWidth() > 0 && bmp.GetHeight() > 0) {
    (void)bmp.ScanLine(bmp.GetHeight() - 1);
    TMemoryStream out;
    bmp.SaveToStream(&out);
  }
  return 0;
}
