// libFuzzer target: the binary component stream reader on any bytes, into an existing root and
// into components it creates, with and without an error handler, and through the collection
// builder. The root class carries a property of every kind (sub-object, collection, reference
// to another component, defined properties), so that every path of the reader is reachable.
// Build: CC=clang CXX=clang++ cmake -DBUILD_FUZZERS=ON -DSANITIZE=address,undefined.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "ComponentStream.h"
#include "Persistent.h"
#include "RVCollectionBuilder.h"
#include "TypInfo.h"

// Kind is published as a single value of this type and Kinds as a set of it. The name strings
// stand in the order of the enumerators, so a new enumerator needs its string at the same
// position.
enum TFuzzKind { fkOne, fkTwo, fkThree };
RV_ENUM_NAMES(TFuzzKind, "fkOne", "fkTwo", "fkThree")
using TFuzzKinds = TSet<TFuzzKind>;

// A sub-object that both TFuzzItem and TFuzzComponent own and publish through a getter alone.
class TFuzzSub : public TPersistent {
  RV_DECLARE_CLASS(TFuzzSub)
  RV_DECLARE_PUBLISHED
 public:
  Integer Width() const { return FWidth; }
  void SetWidth(Integer v) { FWidth = v; }
  Integer FWidth = 0;
};
RV_IMPLEMENT_CLASS(TFuzzSub, TPersistent)
RV_PUBLISHED(TFuzzSub, Prop("Width", &TFuzzSub::Width, &TFuzzSub::SetWidth).Default(0))

class TFuzzItem : public TCollectionItem {
  RV_DECLARE_CLASS(TFuzzItem)
  RV_DECLARE_PUBLISHED
 public:
  using TCollectionItem::TCollectionItem;
  UnicodeString Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& v) { FCaption = v; }
  TFuzzSub* Sub() const { return FSub.get(); }
  UnicodeString FCaption;
  // Sub has no setter, so nothing can supply this object later; it has to exist from construction
  // on.
  std::unique_ptr<TFuzzSub> FSub = std::make_unique<TFuzzSub>();
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TFuzzItem, TCollectionItem, TCollection*)
RV_PUBLISHED(TFuzzItem, Prop("Caption", &TFuzzItem::Caption, &TFuzzItem::SetCaption), Prop("Sub", &TFuzzItem::Sub))

class TFuzzComponent : public TComponent {
  RV_DECLARE_CLASS(TFuzzComponent)
  RV_DECLARE_PUBLISHED
 public:
  // The owner may be left out, which lets the fuzz target build a root as a local variable.
  explicit TFuzzComponent(TComponent* owner = nullptr) : TComponent(owner) {}
  Integer Count() const { return FCount; }
  void SetCount(Integer v) { FCount = v; }
  Int64 Big() const { return FBig; }
  void SetBig(Int64 v) { FBig = v; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  TFuzzKind Kind() const { return FKind; }
  void SetKind(TFuzzKind v) { FKind = v; }
  TFuzzKinds Kinds() const { return FKinds; }
  void SetKinds(TFuzzKinds v) { FKinds = v; }
  long double Ratio() const { return FRatio; }
  void SetRatio(long double v) { FRatio = v; }
  double Price() const { return FPrice; }
  void SetPrice(double v) { FPrice = v; }
  UnicodeString Title() const { return FTitle; }
  void SetTitle(const UnicodeString& v) { FTitle = v; }
  std::string Raw() const { return FRaw; }
  void SetRaw(const std::string& v) { FRaw = v; }
  TFuzzSub* Sub() const { return FSub.get(); }
  TCollection* Items() const { return FItems.get(); }
  TComponent* Link() const { return FLink; }
  void SetLink(TComponent* v) { FLink = v; }

  // Each entry has a read handler, no write handler and false as its last argument, so these
  // properties are only ever read.
  void DefineProperties(TFiler& filer) override {
    filer.DefineProperty(
        u"Extra",
        [this](TReader& r) {
          // The values are appended without clearing first, so a stream that names Extra twice
          // leaves both lists in FExtra, one after the other.
          r.ReadListBegin();
          while (!r.EndOfList()) FExtra.push_back(r.ReadInteger());
          r.ReadListEnd();
        },
        nullptr, false);
    filer.DefineProperty(
        u"Cells",
        [this](TReader& r) {
          // Every element is read into the same member FCell, so a list of any length creates no
          // cell components and leaves nothing to free.
          r.ReadListBegin();
          while (!r.EndOfList()) r.ReadComponent(&FCell);
          r.ReadListEnd();
        },
        nullptr, false);
    filer.DefineBinaryProperty(u"Blob", [this](TStream& s) { FBlob = s.ReadAll(); }, nullptr, false);
  }

  // Count, Flag, Kind and Kinds start at the values given to Default in the published list; change
  // both together, since a property absent from the stream keeps its initial value.
  Integer FCount = 0;
  Int64 FBig = 0;
  bool FFlag = false;
  TFuzzKind FKind = fkOne;
  TFuzzKinds FKinds;
  long double FRatio = 0;
  double FPrice = 0;
  UnicodeString FTitle;
  std::string FRaw, FBlob;
  std::unique_ptr<TFuzzSub> FSub = std::make_unique<TFuzzSub>();
  // The item class given here decides what the collection creates: TFuzzItem, whose own Sub adds
  // another level of nesting.
  std::unique_ptr<TCollection> FItems = std::make_unique<TCollection>(TFuzzItem::StaticClass());
  // Not owned: SetLink stores the pointer and nothing here deletes it.
  TComponent* FLink = nullptr;
  std::vector<Integer> FExtra;
  TComponent FCell;
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TFuzzComponent, TComponent, TComponent*)
RV_PUBLISHED(TFuzzComponent, Prop("Count", &TFuzzComponent::Count, &TFuzzComponent::SetCount).Default(0),
             Prop("Big", &TFuzzComponent::Big, &TFuzzComponent::SetBig),
             Prop("Flag", &TFuzzComponent::Flag, &TFuzzComponent::SetFlag).Default(false),
             Prop("Kind", &TFuzzComponent::Kind, &TFuzzComponent::SetKind).Default(fkOne),
             Prop("Kinds", &TFuzzComponent::Kinds, &TFuzzComponent::SetKinds).Default(TFuzzKinds{}),
             Prop("Ratio", &TFuzzComponent::Ratio, &TFuzzComponent::SetRatio),
             Prop("Price", &TFuzzComponent::Price, &TFuzzComponent::SetPrice).AsCurrency(),
             Prop("Title", &TFuzzComponent::Title, &TFuzzComponent::SetTitle),
             Prop("Raw", &TFuzzComponent::Raw, &TFuzzComponent::SetRaw), Prop("Sub", &TFuzzComponent::Sub),
             Prop("Items", &TFuzzComponent::Items),
             Prop("Link", &TFuzzComponent::Link, &TFuzzComponent::SetLink))

namespace {
// The constructor of the static object below runs before the first input, so the classes are
// registered by the time a stream names one.
struct Registrar {
  Registrar() {
    RegisterClass(TComponent::StaticClass());
    RegisterClass(TFuzzComponent::StaticClass());
    RegisterClass(TCollectionItem::StaticClass());
    RegisterClass(TFuzzItem::StaticClass());
    RegisterClass(TRVCollectionBuilderItem::StaticClass());
  }
} registrar;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // The size test comes first because empty input has no data[0]. The byte stays part of the
  // stream as well: 0x03 makes the handler report errors as handled, 0x54 does not.
  bool handle = size > 0 && (data[0] & 1);
  auto onError = [handle](TReader&, const UnicodeString&, bool& handled) { handled = handle; };
  // Each of the three passes opens its own stream over the same bytes, so where one stops does not
  // affect the next. Only Exception is caught; anything else thrown ends the run as a crash.
  try {
    TFuzzComponent root;
    TBytesStream s(bytes);
    ReadComponentFromStream(s, &root, {}, onError);
  } catch (const Exception&) {
  }
  try {
    TBytesStream s(bytes);
    // With no root given, the component returned belongs to the caller and is deleted at once;
    // deleting null does nothing.
    delete ReadComponentFromStream(s, nullptr, {}, onError);
  } catch (const Exception&) {
  }
  try {
    // Declared before the builder that points to it, so it is destroyed after the builder.
    TOwnedCollection target(nullptr, TCollectionItem::StaticClass());
    TRVCollectionBuilder builder(nullptr, &target);
    TBytesStream s(bytes);
    TReader reader(s);
    reader.OnError = onError;
    // ReadValue consumes the leading kind byte, and ReadCollection continues behind it. Input
    // starting with another kind skips the builder.
    if (reader.ReadValue() == vaCollection) {
      reader.ReadCollection(&builder);
      builder.BuildCollection();
    }
  } catch (const Exception&) {
  }
  return 0;
}
