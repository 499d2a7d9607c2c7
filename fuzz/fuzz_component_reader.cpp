// libFuzzer target: the binary component stream reader on any bytes, into an existing root and
// into components it creates, with and without an error handler, and through the collection
// builder. Build: CC=clang CXX=clang++ cmake -DBUILD_FUZZERS=ON -DSANITIZE=address,undefined.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Classes.h"
#include "ComponentStream.h"
#include "Persistent.h"
#include "RVCollectionBuilder.h"

namespace {
struct Registrar {
  Registrar() {
    RegisterClass(TComponent::StaticClass());
    RegisterClass(TCollectionItem::StaticClass());
    RegisterClass(TRVCollectionBuilderItem::StaticClass());
  }
} registrar;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bool handle = size > 0 && (data[0] & 1);
  auto onError = [handle](TReader&, const UnicodeString&, bool& handled) { handled = handle; };
  try {
    TComponent root;
    TBytesStream s(bytes);
    ReadComponentFromStream(s, &root, {}, onError);
  } catch (const Exception&) {
  }
  try {
    TBytesStream s(bytes);
    delete ReadComponentFromStream(s, nullptr, {}, onError);
  } catch (const Exception&) {
  }
  try {
    TOwnedCollection target(nullptr, TCollectionItem::StaticClass());
    TRVCollectionBuilder builder(nullptr, &target);
    TBytesStream s(bytes);
    TReader reader(s);
    reader.OnError = onError;
    if (reader.ReadValue() == vaCollection) {
      reader.ReadCollection(&builder);
      builder.BuildCollection();
    }
  } catch (const Exception&) {
  }
  return 0;
}
