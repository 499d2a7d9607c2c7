/*
 * Tests a builder that lets one collection hold items of several classes and still pass through a
 * component stream. On writing, the builder wraps the target's items and puts each item's class
 * name before its properties; on reading, the name decides which class to create. The items that
 * were read stay in the builder until BuildCollection replaces those of the target. The item
 * classes must be registered by name before anything is read, which a global object does at
 * start-up.
 */
#include <gtest/gtest.h>

#include "Classes.h"
#include "ComponentStream.h"
#include "Persistent.h"
#include "RVCollectionBuilder.h"
#include "SysUtils.h"

// Document objects of two classes in one collection, as a document keeps them.
namespace {
// Common base of the counter and the note. The collections name it as their item class, and the
// filter test allows it in order to admit both descendants.
class TTestDocObject : public TCollectionItem {
  RV_DECLARE_CLASS(TTestDocObject)
  RV_DECLARE_PUBLISHED
 public:
  using TCollectionItem::TCollectionItem;
  UnicodeString Name() const { return FName; }
  void SetName(const UnicodeString& v) { FName = v; }
  UnicodeString FName;
};

class TTestCounter : public TTestDocObject {
  RV_DECLARE_CLASS(TTestCounter)
  RV_DECLARE_PUBLISHED
 public:
  using TTestDocObject::TTestDocObject;
  Integer Start() const { return FStart; }
  void SetStart(Integer v) { FStart = v; }
  // Copies both fields from another counter and leaves every other source to the base class.
  // SetItem on a builder item depends on a working Assign to carry the values over.
  void Assign(TPersistent* source) override {
    if (auto* s = dynamic_cast<TTestCounter*>(source)) {
      FName = s->FName;
      FStart = s->FStart;
    } else {
      TTestDocObject::Assign(source);
    }
  }
  // Must equal the default given where the property is published: a value equal to the default is
  // not written, so the reader gets it from this initialiser. A start of 10 is written, a start of
  // 1 is not.
  Integer FStart = 1;
};

class TTestNote : public TTestDocObject {
  RV_DECLARE_CLASS(TTestNote)
  RV_DECLARE_PUBLISHED
 public:
  using TTestDocObject::TTestDocObject;
  UnicodeString Text() const { return FText; }
  void SetText(const UnicodeString& v) { FText = v; }
  UnicodeString FText;
};

// An item class that is not a document object.
class TTestStranger : public TCollectionItem {
  RV_DECLARE_CLASS(TTestStranger)
 public:
  using TCollectionItem::TCollectionItem;
};
}  // namespace

RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestDocObject, TCollectionItem, TCollection*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestCounter, TTestDocObject, TCollection*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestNote, TTestDocObject, TCollection*)
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestStranger, TCollectionItem, TCollection*)
RV_PUBLISHED(TTestDocObject, Prop("Name", &TTestDocObject::Name, &TTestDocObject::SetName))
RV_PUBLISHED(TTestCounter, Prop("Start", &TTestCounter::Start, &TTestCounter::SetStart).Default(1))
RV_PUBLISHED(TTestNote, Prop("Text", &TTestNote::Text, &TTestNote::SetText))

namespace {
// Registers the classes before main runs, so that a name found in a stream can be turned into a
// class. The stranger is registered as well; its refusal therefore comes from the allowed list and
// not from an unknown name.
struct Registrar {
  Registrar() {
    for (TClass c : {TTestDocObject::StaticClass(), TTestCounter::StaticClass(), TTestNote::StaticClass(),
                     TTestStranger::StaticClass()})
      RegisterClass(c);
  }
} registrar;

// Returns the collection in its streamed form. The builder without an owner is only a wrapper for
// the writing; the collection itself stays as it is.
std::string WriteMixed(TCollection& objects) {
  TMemoryStream ms;
  TRVCollectionBuilder builder(nullptr, &objects);
  TRVWriter writer(ms, 4096);
  writer.WriteCollection(&builder);
  return ms.Bytes();
}

// Reads a collection value into target through a builder; returns the reader's error messages.
std::vector<UnicodeString> ReadMixed(const std::string& bytes, TCollection& target, std::vector<TClass> allowed = {}) {
  std::vector<UnicodeString> errors;
  TBytesStream s(bytes);
  TReader reader(s, 4096);
  // Marking the error as handled lets the reader go on with the next item, so one bad item does
  // not end the load and all messages are gathered.
  reader.OnError = [&](TReader&, const UnicodeString& msg, bool& handled) {
    errors.push_back(msg);
    handled = true;
  };
  TRVCollectionBuilder builder(nullptr, &target);
  // An empty list means no restriction, which the round trip relies on.
  builder.AllowedItemClasses = std::move(allowed);
  // The type byte has to be taken off the stream first, because ReadCollection expects to stand
  // behind it.
  EXPECT_EQ(reader.ReadValue(), vaCollection);
  reader.ReadCollection(&builder);
  // Only now does the target change; its former items are replaced by those that the builder
  // holds.
  builder.BuildCollection();
  return errors;
}

// One length byte and then the characters, the stream's form for short strings; it can describe
// 255 characters at most.
std::string Short(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
}  // namespace

TEST(RVCollectionBuilder, MixedItemClassesRoundTrip) {
  TOwnedCollection objects(nullptr, TTestDocObject::StaticClass());
  auto* counter = new TTestCounter(&objects);
  counter->FName = u"fig";
  counter->FStart = 10;
  auto* note = new TTestNote(&objects);
  note->FText = u"remember";
  std::string bytes = WriteMixed(objects);
  EXPECT_EQ(objects.Count(), 2) << "writing leaves the target as it was";
  // Each item: its class name first, then its own properties under "Item.".
  std::string first = std::string("\x0e\x01", 2) + Short("ItemClassName") + "\x06" + Short("TTestCounter") +
                      Short("Item.Name") + "\x06" + Short("fig") + Short("Item.Start") + "\x02\x0a" + '\0';
  // 0E marks a collection and 01 opens the item; 06 stands before a short string, 02 0A is the
  // 8-bit number 10, and the zero ends the item's properties. Only the first item is compared, the
  // rest is covered by reading back.
  EXPECT_EQ(bytes.substr(0, first.size()), first);

  TOwnedCollection read(nullptr, TTestDocObject::StaticClass());
  new TTestNote(&read);  // replaced by what is read
  EXPECT_TRUE(ReadMixed(bytes, read).empty());
  ASSERT_EQ(read.Count(), 2);
  auto* c = dynamic_cast<TTestCounter*>(read.Items(0));
  auto* n = dynamic_cast<TTestNote*>(read.Items(1));
  ASSERT_TRUE(c && n);
  EXPECT_EQ(c->FName, u"fig");
  EXPECT_EQ(c->FStart, 10);
  EXPECT_EQ(n->FText, u"remember");
}

TEST(RVCollectionBuilder, UnknownAndDisallowedClassesAreReportedAndLeftOut) {
  TOwnedCollection objects(nullptr, TTestDocObject::StaticClass());
  new TTestCounter(&objects);
  new TTestStranger(&objects);
  (new TTestNote(&objects))->FText = u"kept";
  std::string bytes = WriteMixed(objects);
  // Rename the counter's class to one that nobody registered (same length keeps the layout).
  size_t at = bytes.find("TTestCounter");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 12, "TTestMissing");

  TOwnedCollection read(nullptr, TTestDocObject::StaticClass());
  // Allowing the base class admits its descendants, so the note passes. The stranger fails here,
  // and the renamed counter fails because its name is unknown.
  auto errors = ReadMixed(bytes, read, {TTestDocObject::StaticClass()});
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], u"Unknown collection item class in DocObjects: TTestMissing");
  EXPECT_EQ(errors[1], u"Unknown collection item class in DocObjects: TTestStranger");
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(static_cast<TTestNote*>(read.Items(0))->FText, u"kept");
}

TEST(RVCollectionBuilder, BuildingFromAnUnreadBuilderKeepsTheItems) {
  TOwnedCollection objects(nullptr, TTestDocObject::StaticClass());
  (new TTestNote(&objects))->FText = u"a";
  (new TTestNote(&objects))->FText = u"b";
  // Built from a filled collection, the builder has an item for each object right away, with the
  // class name taken from the object.
  TRVCollectionBuilder builder(&objects, &objects);
  EXPECT_EQ(builder.GetOwner(), &objects);
  ASSERT_EQ(builder.Count(), 2);
  EXPECT_EQ(static_cast<TRVCollectionBuilderItem*>(builder.Items(1))->ItemClassName(), u"TTestNote");
  builder.BuildCollection();
  ASSERT_EQ(objects.Count(), 2);
  EXPECT_EQ(static_cast<TTestNote*>(objects.Items(1))->FText, u"b");

  // Setting the class name directly: an unknown one raises and leaves no item.
  auto* item = static_cast<TRVCollectionBuilderItem*>(builder.Add());
  EXPECT_THROW(item->SetItemClassName(u"TNothing"), Exception);
  EXPECT_EQ(item->Item(), nullptr);
  item->SetItemClassName(u"TTestCounter");
  ASSERT_NE(item->Item(), nullptr);
  // Belongs to no collection and lives on the stack, so the builder item cannot take it over;
  // SetItem has to copy the value 4 over the default 1.
  TTestCounter model(nullptr);
  model.FStart = 4;
  item->SetItem(&model);
  EXPECT_EQ(static_cast<TTestCounter*>(item->Item())->FStart, 4);
  item->SetItemClassName(u"TTestNote");  // frees the counter it made
}
