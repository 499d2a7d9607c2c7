// libFuzzer target: a style sheet (TRVStyle with its text, paragraph and list styles) read from
// a component stream of any bytes, with and without an error handler, then written out and read back into a fresh sheet.
// With RV_FUZZ_SEED set, writes a seed: the stream of a sheet with a few styles, to that path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Classes.h"
#include "ComponentStream.h"
#include "RVStyle.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seed = std::getenv("RV_FUZZ_SEED")) {
    TRVStyle sheet(nullptr);
    sheet.SetUnits(rvstuTwips);
    sheet.TextStyles()->GetItem(1)->SetSizeDouble(21);
    sheet.ParaStyles()->GetItem(0)->Tabs()->Add()->SetPosition(360);
    sheet.ListStyles()->Add();
    TMemoryStream s;
    WriteComponentToStream(s, &sheet);
    std::ofstream(seed, std::ios::binary) << s.Bytes();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bool handle = size > 0 && (data[size - 1] & 1);
  TRVStyle back(nullptr);
  try {
    TBytesStream s(bytes);
    ReadComponentFromStream(s, &back, {TRVStyle::StaticClass()},
                            [handle](TReader&, const UnicodeString&, bool& handled) { handled = handle; });
  } catch (const Exception&) {
  }
  // Whatever was read is written out and read back into a fresh sheet.
  TMemoryStream out;
  WriteComponentToStream(out, &back);
  out.SetPosition(0);
  TRVStyle again(nullptr);
  ReadComponentFromStream(out, &again, {TRVStyle::StaticClass()});
  return 0;
}
