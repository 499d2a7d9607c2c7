/*
 * These tests build small component classes with published property tables, write them to the
 * binary component stream that starts with "TPF0", and check what comes back. Most tests take one
 * of two routes: an object is filled, written to bytes and read into a second object, or a stream
 * is put together by hand from length-prefixed names and type bytes and read into a fresh target.
 * An optional error handler decides whether reading goes on after a bad property, and several
 * tests depend on it. Classes that the reader must create by name are registered by
 * namespace-scope objects before the tests run. The last parts cover ownership, names,
 * collections, access by property name and running cost without necessarily using a stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Classes.h"
#include "GrowthCheck.h"
#include "ComponentStream.h"
#include "Persistent.h"
#include "SysUtils.h"
#include "TypInfo.h"

// ---------------------------------------------------------------------------------------------
// Test classes: every kind of property, a sub-object, a collection, defined properties, children.

enum TTestKind { tkPlain, tkBold, tkItalic };
// The names stand in the order of the enumerators. The stream holds the name and not the number:
// tkBold is written as type byte 07, length 06 and the text "tkBold".
RV_ENUM_NAMES(TTestKind, "tkPlain", "tkBold", "tkItalic")
using TTestKinds = TSet<TTestKind>;

namespace {
// Returning false leaves ident untouched and makes the writer fall back to the plain number: 0xFF
// goes out as the name clTestRed, while 256 goes out as the integer 03 00 01.
bool TestColorToIdent(Integer v, UnicodeString& ident) {
  if (v == 0xFF) {
    ident = u"clTestRed";
    return true;
  }
  return false;
}
// The inverse of TestColorToIdent, and the two must agree or a written colour would not read back.
// SameText makes the look-up ignore case; v is set only on success.
bool TestIdentToColor(const UnicodeString& ident, Integer& v) {
  if (SameText(ident, u"clTestRed")) {
    v = 0xFF;
    return true;
  }
  return false;
}
}  // namespace

// A sub-object whose properties are streamed under a dotted path such as "Sub.Width". The field
// initialisers (1 and false) must equal the Default values in the table below, because a value
// equal to its default is not written and the reading side then keeps whatever its constructor
// set.
class TTestSub : public TPersistent {
  RV_DECLARE_CLASS(TTestSub)
  RV_DECLARE_PUBLISHED
 public:
  Integer Width() const { return FWidth; }
  void SetWidth(Integer v) { FWidth = v; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  Integer FWidth = 1;
  bool FFlag = false;
};
// Declared without a constructor argument, since no stream here creates a TTestSub: the component
// makes its own and the reader fills that one in.
RV_IMPLEMENT_CLASS(TTestSub, TPersistent)
RV_PUBLISHED(TTestSub, Prop("Width", &TTestSub::Width, &TTestSub::SetWidth).Default(1),
             Prop("Flag", &TTestSub::Flag, &TTestSub::SetFlag).Default(false))

class TTestItem : public TCollectionItem {
  RV_DECLARE_CLASS(TTestItem)
  RV_DECLARE_PUBLISHED
 public:
  using TCollectionItem::TCollectionItem;
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& v) { FCaption = v; }
  Integer Value() const { return FValue; }
  void SetValue(Integer v) { FValue = v; }
  // Copies the two values between items of this class. dynamic_cast yields null for a foreign
  // class as well as for a null source, so both cases go to the base class.
  void Assign(TPersistent* source) override {
    if (auto* s = dynamic_cast<TTestItem*>(source)) {
      FCaption = s->FCaption;
      FValue = s->FValue;
    } else {
      TCollectionItem::Assign(source);
    }
  }
  UnicodeString FCaption;
  Integer FValue = 0;
};
// The third argument is the type of the constructor's parameter. It has to match the inherited
// constructor, through which a new item is given its collection.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestItem, TCollectionItem, TCollection*)
RV_PUBLISHED(TTestItem, Prop("Caption", &TTestItem::Caption, &TTestItem::SetCaption),
             Prop("Value", &TTestItem::Value, &TTestItem::SetValue).Default(0))

class TTestComponent : public TComponent {
  RV_DECLARE_CLASS(TTestComponent)
  RV_DECLARE_PUBLISHED
 public:
  // The sub-object and the collection exist as soon as the component does. Their table entries
  // have a getter but no setter, so the reader can fill them in but could not supply them.
  explicit TTestComponent(TComponent* owner = nullptr)
      : TComponent(owner), FSub(std::make_unique<TTestSub>()), FItems(std::make_unique<TCollection>(TTestItem::StaticClass())) {}
  Integer Count() const { return FCount; }
  void SetCount(Integer v) { FCount = v; }
  Int64 Big() const { return FBig; }
  void SetBig(Int64 v) { FBig = v; }
  Cardinal Bits() const { return FBits; }
  void SetBits(Cardinal v) { FBits = v; }
  UnicodeString Title() const { return FTitle; }
  void SetTitle(const UnicodeString& v) { FTitle = v; }
  std::string Raw() const { return FRaw; }
  void SetRaw(const std::string& v) { FRaw = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  TTestKind Kind() const { return FKind; }
  void SetKind(TTestKind v) { FKind = v; }
  TTestKinds Kinds() const { return FKinds; }
  void SetKinds(TTestKinds v) { FKinds = v; }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  float Scale() const { return FScale; }
  void SetScale(float v) { FScale = v; }
  double Price() const { return FPrice; }
  void SetPrice(double v) { FPrice = v; }
  double When() const { return FWhen; }
  void SetWhen(double v) { FWhen = v; }
  Integer Color() const { return FColor; }
  void SetColor(Integer v) { FColor = v; }
  Integer Hidden() const { return FHidden; }
  void SetHidden(Integer v) { FHidden = v; }
  // The component keeps ownership of both the sub-object and the collection; callers get borrowed
  // pointers that end with the component.
  TTestSub* Sub() const { return FSub.get(); }
  TCollection* Items() const { return FItems.get(); }
  TComponent* GetLink() const { return Link; }
  void SetLink(TComponent* v) { Link = v; }
  // Not owned: the target belongs to its own owner. It may even be the component itself, which the
  // reference test uses as a marker for "left alone".
  TComponent* Link = nullptr;
  bool LoadedCalled = false;
  std::vector<Integer> Extra;  // a defined property: a list of integers
  std::string Blob;            // a defined binary property

  // Serves both directions. Each definition hands the filer a read callback, a write callback and
  // a flag that says whether there is anything to write, so an empty Extra or Blob leaves no trace
  // in the stream.
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    filer.DefineProperty(
        u"Extra",
        [this](TReader& r) {
          // Reading replaces the old content; without the clear, a second reading into the same
          // component would append to the first.
          Extra.clear();
          r.ReadListBegin();
          while (!r.EndOfList()) Extra.push_back(r.ReadInteger());
          // Takes the zero byte that ends the list, so that the next property name is read from
          // the right place. For the value 01 02 01 03 00 01 00, the list opens, 1 and 256 are
          // read, and the last 00 is consumed here.
          r.ReadListEnd();
        },
        [this](TWriter& w) {
          w.WriteListBegin();
          for (Integer v : Extra) w.WriteInteger(v);
          w.WriteListEnd();
        },
        !Extra.empty());
    // The stream form is type byte 0A, a four-byte length and the raw bytes, so zero bytes inside
    // Blob survive. ReadAll replaces the whole string.
    filer.DefineBinaryProperty(
        u"Blob", [this](TStream& s) { Blob = s.ReadAll(); }, [this](TStream& s) { s.WriteString(Blob); },
        !Blob.empty());
  }
  // The counter tells two calls from one, which LoadedCalled alone cannot. The grid test relies on
  // it.
  void Loaded() override {
    TComponent::Loaded();
    LoadedCalled = true;
    ++LoadedCount;
  }
  int LoadedCount = 0;

  Integer FCount = 0;
  Int64 FBig = 0;
  Cardinal FBits = 0;
  UnicodeString FTitle;
  std::string FRaw;
  // True, to match Default(true) in the table. A component with Enabled false therefore has
  // something to write, and one with true has not.
  bool FEnabled = true;
  TTestKind FKind = tkPlain;
  TTestKinds FKinds;
  double FRatio = 0, FPrice = 0, FWhen = 0;
  float FScale = 0;
  Integer FColor = 0;
  // Fill sets 99 on the source, so finding 7 after a reading shows that the value was not in the
  // stream.
  Integer FHidden = 7;
  std::unique_ptr<TTestSub> FSub;
  std::unique_ptr<TCollection> FItems;
};
// The order of the entries is the order in the property list, after the parent's. AsCurrency
// stores an integer of ten-thousandths (15000 for 1.5), AsDate gives the value a type byte of its
// own, and Idents lets Color use names. Default values must equal what the constructor leaves in
// the fields, otherwise a skipped value would read back as something else.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestComponent, TComponent, TComponent*)
RV_PUBLISHED(TTestComponent,
             Prop("Count", &TTestComponent::Count, &TTestComponent::SetCount).Default(0),
             Prop("Big", &TTestComponent::Big, &TTestComponent::SetBig),
             Prop("Bits", &TTestComponent::Bits, &TTestComponent::SetBits).Default(0),
             Prop("Title", &TTestComponent::Title, &TTestComponent::SetTitle),
             Prop("Raw", &TTestComponent::Raw, &TTestComponent::SetRaw),
             Prop("Enabled", &TTestComponent::Enabled, &TTestComponent::SetEnabled).Default(true),
             Prop("Kind", &TTestComponent::Kind, &TTestComponent::SetKind).Default(tkPlain),
             Prop("Kinds", &TTestComponent::Kinds, &TTestComponent::SetKinds).Default(TTestKinds{}),
             Prop("Ratio", &TTestComponent::Ratio, &TTestComponent::SetRatio),
             Prop("Scale", &TTestComponent::Scale, &TTestComponent::SetScale),
             Prop("Price", &TTestComponent::Price, &TTestComponent::SetPrice).AsCurrency(),
             Prop("When", &TTestComponent::When, &TTestComponent::SetWhen).AsDate(),
             Prop("Color", &TTestComponent::Color, &TTestComponent::SetColor).Default(0).Idents(&TestColorToIdent, &TestIdentToColor),
             Prop("Hidden", &TTestComponent::Hidden, &TTestComponent::SetHidden).Stored(false),
             Prop("Sub", &TTestComponent::Sub),
             Prop("Items", &TTestComponent::Items),
             Prop("Link", &TTestComponent::GetLink, &TTestComponent::SetLink))

// A class that is registered nowhere.
class TUnregisteredComponent : public TComponent {
  RV_DECLARE_CLASS(TUnregisteredComponent)
 public:
  using TComponent::TComponent;
};
// The class can be created with an owner like the others, so when reading it fails, the missing
// registration is the reason.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TUnregisteredComponent, TComponent, TComponent*)

// A derived class that gives a parent's property another default.
class TTestDerived : public TTestComponent {
  RV_DECLARE_CLASS(TTestDerived)
  RV_DECLARE_PUBLISHED
 public:
  // The constructor's 5 and the Default(5) in the table below belong together. If just one were
  // changed, an unwritten Count would come back wrong.
  explicit TTestDerived(TComponent* owner = nullptr) : TTestComponent(owner) { FCount = 5; }
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestDerived, TTestComponent, TComponent*)
RV_PUBLISHED(TTestDerived, Prop("Count", &TTestDerived::Count, &TTestDerived::SetCount).Default(5))

namespace {
// The constructor of the single object runs before main, so the tests find these classes by name.
// TTestSub and TUnregisteredComponent are left out on purpose by their tests' needs: one is never
// created from a stream, the other must be refused.
struct Registrar {
  Registrar() {
    RegisterClass(TTestComponent::StaticClass());
    RegisterClass(TTestDerived::StaticClass());
    RegisterClass(TTestItem::StaticClass());
  }
} registrar;

// One length byte followed by the characters: "Root" becomes 04 52 6F 6F 74. The size is cut to a
// byte, so the text may have at most 255 characters. An empty string gives a single zero byte, the
// same byte that ends a list.
std::string Short(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
// Low byte first, whatever the machine's own order: 300 gives 2C 01 00 00.
std::string Int32LE(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

std::string WriteToBytes(TComponent* c) {
  TMemoryStream ms;
  WriteComponentToStream(ms, c);
  return ms.Bytes();
}

// "TPF0", TTestComponent "Root", one property (name + value bytes), no children.
std::string OneProperty(const std::string& name, const std::string& value) {
  // The value must start with its type byte. Of the two closing zeros, the first ends the root's
  // properties and the second its list of children.
  return "TPF0" + Short("TTestComponent") + Short("Root") + Short(name) + value + std::string(2, '\0');
}

// The empty class list puts no limit on the registered classes that may be created. With a null
// handler the first property error is thrown to the caller, and the half-read root is freed by its
// unique_ptr.
std::unique_ptr<TTestComponent> ReadBytes(const std::string& bytes, const TReader::TReaderError& onError = nullptr) {
  auto root = std::make_unique<TTestComponent>();
  TBytesStream s(bytes);
  ReadComponentFromStream(s, root.get(), {}, onError);
  return root;
}

// Gives each streamed property a value other than its default, so that one the writer or reader
// dropped would show up as a difference.
void Fill(TTestComponent& c) {
  c.SetName(u"Root");
  // The integers cover different widths. 300 does not fit a signed byte, 0x123456789 needs more
  // than 32 bits, and 0xFFFFFFF0 has the top bit set, so it is also -16 when taken as signed.
  c.FCount = 300;
  c.FBig = 0x123456789LL;
  c.FBits = 0xFFFFFFF0u;
  c.FTitle = u"Caf\u00e9 \u4e16";
  // 300 characters are more than a one-byte length can count, which forces the string form with a
  // four-byte length.
  c.FRaw = std::string(300, 'r');
  c.FEnabled = false;
  c.FKind = tkItalic;
  c.FKinds = {tkPlain, tkItalic};
  c.FRatio = 2.5;
  c.FScale = 0.25f;
  // Has exactly four decimals, so currency scaling gives the whole number 123456 and loses nothing
  // but binary rounding.
  c.FPrice = 12.3456;
  c.FWhen = 45000.5;
  c.FColor = 0xFF;
  c.FHidden = 99;
  c.FSub->FWidth = 40;
  c.FSub->FFlag = true;
  auto* a = static_cast<TTestItem*>(c.Items()->Add());
  a->FCaption = u"first";
  a->FValue = -5;
  // This item keeps Value at its default of 0, so its entry in the stream holds the caption alone.
  static_cast<TTestItem*>(c.Items()->Add())->FCaption = u"second";
  // These three need one, two and four bytes as signed integers.
  c.Extra = {1, 1000, -100000};
  // The explicit length keeps the leading zero byte; without it the string would be empty.
  c.Blob = std::string("\0\1\2\3", 4);
  auto* child = new TTestComponent(&c);
  child->SetName(u"Child");
  child->FCount = 7;
  c.Link = child;  // a reference to a component read after the root's properties
  // Owned by the child and not by the root, so it is nested one level deeper in the stream. After
  // reading, it belongs to the root instead.
  auto* grandChild = new TTestComponent(child);
  grandChild->SetName(u"GrandChild");
  grandChild->FTitle = u"deep";
}
}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(ComponentStream, EveryPropertyKindRoundTripsWithChildren) {
  TTestComponent src;
  Fill(src);
  std::string bytes = WriteToBytes(&src);
  ASSERT_EQ(bytes.substr(0, 4), "TPF0");

  // Both ways of reading: into a component the caller already has, and with null, where the reader
  // creates the root from the class name in the stream.
  for (bool intoExisting : {true, false}) {
    TBytesStream s(bytes);
    std::unique_ptr<TComponent> holder;
    TComponent* read = nullptr;
    if (intoExisting) {
      holder = std::make_unique<TTestComponent>();
      read = ReadComponentFromStream(s, holder.get());
      EXPECT_EQ(read, holder.get());
    } else {
      read = ReadComponentFromStream(s, nullptr);
      // A root made by the reader belongs to the caller, so the holder takes it over.
      holder.reset(read);
    }
    auto* c = dynamic_cast<TTestComponent*>(read);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Name(), u"Root");
    EXPECT_EQ(c->FCount, 300);
    EXPECT_EQ(c->FBig, 0x123456789LL);
    EXPECT_EQ(c->FBits, 0xFFFFFFF0u);
    EXPECT_EQ(c->FTitle, src.FTitle);
    EXPECT_EQ(c->FRaw, src.FRaw);
    EXPECT_FALSE(c->FEnabled);
    EXPECT_EQ(c->FKind, tkItalic);
    EXPECT_EQ(c->FKinds, (TTestKinds{tkPlain, tkItalic}));
    EXPECT_EQ(c->FRatio, 2.5);
    EXPECT_EQ(c->FScale, 0.25f);
    // 12.3456 has no exact binary form and passes through a scaled integer, hence the tolerance.
    // The other floating-point values are exact in binary and are compared as they are.
    EXPECT_NEAR(c->FPrice, 12.3456, 1e-9);
    EXPECT_EQ(c->FWhen, 45000.5);
    EXPECT_EQ(c->FColor, 0xFF);
    EXPECT_EQ(c->FHidden, 7) << "a property stored false is never written";
    EXPECT_EQ(c->FSub->FWidth, 40);
    EXPECT_TRUE(c->FSub->FFlag);
    ASSERT_EQ(c->Items()->Count(), 2);
    EXPECT_EQ(static_cast<TTestItem*>(c->Items()->Items(0))->FCaption, u"first");
    EXPECT_EQ(static_cast<TTestItem*>(c->Items()->Items(0))->FValue, -5);
    EXPECT_EQ(static_cast<TTestItem*>(c->Items()->Items(1))->FCaption, u"second");
    EXPECT_EQ(c->Extra, src.Extra);
    EXPECT_EQ(c->Blob, src.Blob);
    // Every component read belongs to the root, the one nested in the child too.
    ASSERT_EQ(c->ComponentCount(), 2);
    auto* child = dynamic_cast<TTestComponent*>(c->Components(0));
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Name(), u"Child");
    EXPECT_EQ(child->FCount, 7);
    // The source's child owned GrandChild; the component read from it owns nothing, because
    // ownership has moved to the root.
    EXPECT_EQ(child->ComponentCount(), 0);
    auto* grandChild = dynamic_cast<TTestComponent*>(c->FindComponent(u"GrandChild"));
    ASSERT_TRUE(grandChild);
    EXPECT_EQ(grandChild->FTitle, u"deep");
    // The reference stood in the stream before the child did, so it can be filled in only after
    // the child has been read.
    EXPECT_EQ(c->Link, child);
    EXPECT_TRUE(c->LoadedCalled);
    EXPECT_TRUE(child->LoadedCalled);
    EXPECT_FALSE(c->ComponentState().Contains(TComponentStateFlag::csLoading));
    // Written again (the two side by side now), it reads back to the same components.
    const std::string again = WriteToBytes(c);
    // These bytes may differ from the first ones, since the grandchild has moved up a level. The
    // comparison is therefore between the second writing and the third, which must be identical.
    TTestComponent back;
    TBytesStream s2(again);
    ReadComponentFromStream(s2, &back);
    ASSERT_EQ(back.ComponentCount(), 2);
    EXPECT_EQ(back.Link, back.Components(0));
    EXPECT_EQ(static_cast<TTestComponent*>(back.Components(1))->FTitle, u"deep");
    EXPECT_EQ(WriteToBytes(&back), again);
  }
}

TEST(ComponentStream, DefaultsAreNotWrittenAndTheLayoutIsTheDocumentedOne) {
  TTestComponent c;
  c.SetName(u"Root");
  // Only the properties without a default (Bits has one; Enabled's default is true) and the
  // collection (always written) remain: nothing but "Items" = empty collection.
  std::string expected = "TPF0" + Short("TTestComponent") + Short("Root") + Short("Items") + "\x0e" + '\0' +
                         std::string(2, '\0');
  // Byte 0E opens the collection and the next 00 ends it, with no items in between; the last two
  // zeros end the properties and the children. Zero numbers, empty strings and a null Link are
  // missing as well, although their table entries name no default.
  EXPECT_EQ(WriteToBytes(&c), expected);

  // A derived class's default of 5 replaces the parent's 0: 5 is not written, 0 is.
  TTestDerived d;
  // Searching for the length byte together with the name avoids a match inside a longer name.
  EXPECT_EQ(WriteToBytes(&d).find(Short("Count")), std::string::npos);
  d.FCount = 0;
  // The value is 02 00, a one-byte integer 0. The zero is added as a character because a string
  // literal would end in front of it.
  EXPECT_NE(WriteToBytes(&d).find(Short("Count") + "\x02" + '\0'), std::string::npos);
}

// Hand-made values of every kind, read through the property they fit; canonical ones (what the
// writer would produce for the value read) must come out byte for byte.
TEST(ComponentStream, HandMadeValuesOfEveryKind) {
  // One property name with its raw value bytes. When canonical is set, the writer must produce the
  // same name and bytes for the value that was read; otherwise the form is merely accepted on
  // reading.
  struct Case {
    const char* prop;
    std::string value;
    bool canonical;
    std::function<void(TTestComponent&)> check;
  };
  // The ten-byte form is a 64-bit mantissa, low byte first, with its leading 1 stored, followed by
  // sign and exponent. Mantissa 0x8000000000000000 with exponent 0x3FFF, the bias itself, gives
  // 1.0.
  std::string extended1 = std::string("\0\0\0\0\0\0\0\x80\xff\x3f", 10);  // 1.0
  std::string double15 = std::string("\0\0\0\0\0\0\xf8\x3f", 8);          // 1.5
  std::string single25 = std::string("\0\0\x20\x40", 4);                  // 2.5f
  // The writer picks the shortest signed integer: -5 is 02 FB, 300 is 03 2C 01 and 100000 takes
  // four bytes after 04. Hence 9 in the eight-byte form can be read but is not canonical, and the
  // Cardinal 0xFFFFFFFF comes out as 02 FF, the same bits as -1. A double is written in the
  // ten-byte form, so the eight-byte one is read-only too. Names of enumerators may differ in case
  // when read.
  Case cases[] = {
      {"Count", std::string("\x02\x05", 2), true, [](auto& c) { EXPECT_EQ(c.FCount, 5); }},
      {"Count", std::string("\x02\xfb", 2), true, [](auto& c) { EXPECT_EQ(c.FCount, -5); }},
      {"Count", std::string("\x03\x2c\x01", 3), true, [](auto& c) { EXPECT_EQ(c.FCount, 300); }},
      {"Count", "\x04" + Int32LE(100000), true, [](auto& c) { EXPECT_EQ(c.FCount, 100000); }},
      {"Count", "\x13" + Int32LE(9) + Int32LE(0), false, [](auto& c) { EXPECT_EQ(c.FCount, 9); }},
      {"Big", "\x13" + Int32LE(1) + Int32LE(1), true, [](auto& c) { EXPECT_EQ(c.FBig, 0x100000001LL); }},
      {"Bits", "\x04" + Int32LE(0xFFFFFFFF), false, [](auto& c) { EXPECT_EQ(c.FBits, 0xFFFFFFFFu); }},
      {"Bits", std::string("\x02\xff", 2), true, [](auto& c) { EXPECT_EQ(c.FBits, 0xFFFFFFFFu); }},
      {"Ratio", "\x05" + extended1, true, [](auto& c) { EXPECT_EQ(c.FRatio, 1.0); }},
      {"Ratio", "\x15" + double15, false, [](auto& c) { EXPECT_EQ(c.FRatio, 1.5); }},
      {"Ratio", std::string("\x02\x03", 2), false, [](auto& c) { EXPECT_EQ(c.FRatio, 3.0); }},
      {"Scale", "\x0f" + single25, true, [](auto& c) { EXPECT_EQ(c.FScale, 2.5f); }},
      {"Price", "\x10" + Int32LE(15000) + Int32LE(0), true, [](auto& c) { EXPECT_EQ(c.FPrice, 1.5); }},
      {"When", "\x11" + double15, true, [](auto& c) { EXPECT_EQ(c.FWhen, 1.5); }},
      {"Title", "\x06" + Short("abc"), true, [](auto& c) { EXPECT_EQ(c.FTitle, u"abc"); }},
      {"Title", "\x06" + Short("\xe9"), false, [](auto& c) { EXPECT_EQ(c.FTitle, u"\u00e9"); }},  // cp 1252
      {"Title", "\x0c" + Int32LE(2) + "hi", false, [](auto& c) { EXPECT_EQ(c.FTitle, u"hi"); }},
      {"Title", "\x12" + Int32LE(2) + std::string("\x16\x4e\x4c\x75", 4), false,
       [](auto& c) { EXPECT_EQ(c.FTitle, u"\u4e16\u754c"); }},
      {"Title", "\x14" + Int32LE(6) + "\xe4\xb8\x96\xe7\x95\x8c", true,
       [](auto& c) { EXPECT_EQ(c.FTitle, u"\u4e16\u754c"); }},
      {"Raw", "\x0c" + Int32LE(256) + std::string(256, 'x'), true, [](auto& c) { EXPECT_EQ(c.FRaw.size(), 256u); }},
      {"Enabled", "\x08", true, [](auto& c) { EXPECT_FALSE(c.FEnabled); }},
      {"Enabled", "\x07" + Short("False"), false, [](auto& c) { EXPECT_FALSE(c.FEnabled); }},
      {"Kind", "\x07" + Short("tkBold"), true, [](auto& c) { EXPECT_EQ(c.FKind, tkBold); }},
      {"Kind", "\x07" + Short("TKITALIC"), false, [](auto& c) { EXPECT_EQ(c.FKind, tkItalic); }},
      {"Kinds", "\x0b" + Short("tkBold") + Short("tkItalic") + '\0', true,
       [](auto& c) { EXPECT_EQ(c.FKinds, (TTestKinds{tkBold, tkItalic})); }},
      {"Color", "\x07" + Short("clTestRed"), true, [](auto& c) { EXPECT_EQ(c.FColor, 0xFF); }},
      {"Color", std::string("\x03\x00\x01", 3), true, [](auto& c) { EXPECT_EQ(c.FColor, 256); }},
      {"Sub", "\x0d", false, [](auto& c) { EXPECT_EQ(c.FSub->FWidth, 1); }},
      {"Sub.Width", std::string("\x02\x09", 2), true, [](auto& c) { EXPECT_EQ(c.FSub->FWidth, 9); }},
      {"Extra", std::string("\x01\x02\x01\x03\x00\x01", 6) + '\0', true,
       [](auto& c) { EXPECT_EQ(c.Extra, (std::vector<Integer>{1, 256})); }},
      {"Blob", "\x0a" + Int32LE(3) + "xyz", true, [](auto& c) { EXPECT_EQ(c.Blob, "xyz"); }},
      {"Items", std::string("\x0e\x01", 2) + Short("Caption") + "\x06" + Short("a") + '\0' + "\x02\x04\x01" +
                    Short("Value") + "\x02\x03" + '\0' + '\0',
       false, [](auto& c) {
         // The second item has the integer 4 (02 04) in front of its opening 01. It is accepted,
         // yet the item still lands at index 1, right after the first.
         ASSERT_EQ(c.Items()->Count(), 2);
         EXPECT_EQ(static_cast<TTestItem*>(c.Items()->Items(0))->FCaption, u"a");
         EXPECT_EQ(static_cast<TTestItem*>(c.Items()->Items(1))->FValue, 3);
       }},
  };
  for (const Case& k : cases) {
    // The number in the trace is the type byte, which tells apart the cases that share a property.
    SCOPED_TRACE(k.prop + std::string(" ") + std::to_string(static_cast<unsigned char>(k.value[0])));
    std::string stream = OneProperty(k.prop, k.value);
    std::unique_ptr<TTestComponent> c;
    ASSERT_NO_THROW(c = ReadBytes(stream));
    k.check(*c);
    if (k.canonical) {
      std::string out = WriteToBytes(c.get());
      // A search and not a comparison of whole streams, because the writer always adds the
      // collection too.
      EXPECT_NE(out.find(Short(k.prop) + k.value), std::string::npos);
    }
  }
}

TEST(ComponentStream, ExtendedFloatsConvertBothWays) {
  for (long double v : {0.0L, 1.0L, -2.5L, 1e300L, 1e-300L, 3.141592653589793238L, 123456789.125L}) {
    Byte b[10];
    ExtendedToBytes(v, b);
    // Compared exactly: the conversion must not round. The values include zero, a negative number
    // and exponents far outside the range of a float.
    EXPECT_EQ(BytesToExtended(b), v);
  }
  Byte b[10];
  ExtendedToBytes(1.0L, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 10), std::string("\0\0\0\0\0\0\0\x80\xff\x3f", 10));
  // Infinity has a special exponent and must not come back as a large finite number.
  ExtendedToBytes(INFINITY, b);
  EXPECT_TRUE(std::isinf(BytesToExtended(b)));
}

TEST(ComponentStream, UnknownPropertyGoesToTheHandlerAndIsSkipped) {
  // An unknown property holding a list and a collection, then a known one.
  std::string bytes = "TPF0" + Short("TTestComponent") + Short("Root") + Short("Gone") + "\x01\x06" + Short("x") +
                      "\x0e\x01" + Short("A") + "\x02\x01" + '\0' + '\0' + '\0' + Short("Unknown.Path") + "\x09" +
                      Short("Count.Deep") + "\x08" + Short("Count") + "\x02\x2a" + std::string(2, '\0');
  // In the first value, the three zeros end the collection's item, the collection and the list, in
  // that order. The reader must step over all of this nesting to find the next name.
  std::vector<UnicodeString> messages;
  auto c = ReadBytes(bytes, [&](TReader&, const UnicodeString& msg, bool& handled) {
    messages.push_back(msg);
    handled = true;
  });
  // Count is the last property, so 0x2A arriving here shows that each of the three refused values
  // was skipped to its exact end.
  EXPECT_EQ(c->FCount, 42);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], u"Property Gone does not exist");
  // A path whose first name is no property is offered whole to the defined properties.
  EXPECT_EQ(messages[1], u"Property Unknown.Path does not exist");
  // A path through a property that holds no object.
  EXPECT_EQ(messages[2], u"Invalid property path");

  // Without a handler the first error ends the reading.
  TTestComponent root;
  // The same bytes again, now with no handler to say that an error has been dealt with.
  TBytesStream s(bytes);
  try {
    ReadComponentFromStream(s, &root);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Property Gone does not exist");
  }
}

TEST(ComponentStream, BadValuesAreConsumedSoTheHandlerCanGoOn) {
  std::string bytes = "TPF0" + Short("TTestComponent") + Short("Root") + Short("Kind") + "\x07" + Short("tkNone") +
                      Short("Count") + "\x06" + Short("text") + Short("Kinds") + "\x0b" + Short("tkBold") +
                      Short("tkMissing") + '\0' + Short("Title") + "\x06" + Short("ok") + std::string(2, '\0');
  // The three bad values are an enumerator name that does not exist, a string where an integer
  // belongs, and a set whose second name is unknown. The set is the hardest to skip, as its
  // remaining names and closing zero must still be consumed.
  int errors = 0;
  auto c = ReadBytes(bytes, [&](TReader&, const UnicodeString& msg, bool& handled) {
    EXPECT_EQ(msg, u"Invalid property value");
    ++errors;
    handled = true;
  });
  EXPECT_EQ(errors, 3);
  // Title follows the bad values and is read correctly only if the position in the stream is still
  // right.
  EXPECT_EQ(c->FTitle, u"ok");
  EXPECT_EQ(c->FKind, tkPlain);
}

TEST(ComponentStream, ClassesAreCreatedOnlyWhenRegisteredAndAllowed) {
  // Writing needs no registration. It matters when a null root asks the reader to create the class
  // named in the stream.
  TUnregisteredComponent lone;
  lone.SetName(u"X");
  std::string bytes = WriteToBytes(&lone);
  TBytesStream s1(bytes);
  EXPECT_THROW(ReadComponentFromStream(s1, nullptr), EClassNotFound);

  // A registered class is refused where the caller allows only another one.
  TTestComponent parent;
  parent.SetName(u"P");
  // Freed by its owner, parent, so no pointer is kept.
  new TTestComponent(&parent);
  std::string withChild = WriteToBytes(&parent);
  TTestComponent target;
  TBytesStream s2(withChild);
  // The child's class is registered, but the list names just the derived class, so being a parent
  // class of an allowed one is not enough.
  EXPECT_THROW(ReadComponentFromStream(s2, &target, {TTestDerived::StaticClass()}), EClassNotFound);
  EXPECT_EQ(target.ComponentCount(), 0);
  TBytesStream s3(withChild);
  TTestComponent target2;
  ReadComponentFromStream(s3, &target2, {TTestComponent::StaticClass()});
  EXPECT_EQ(target2.ComponentCount(), 1);
}

TEST(ComponentStream, TruncatedStreamsFailWithTheReadErrorAndLeaveTheTargetConsistent) {
  TTestComponent src;
  Fill(src);
  std::string bytes = WriteToBytes(&src);
  // Cuts the stream at every length from 0 to one byte short of the whole, so the end falls inside
  // names, numbers, lists and children in turn.
  for (size_t len = 0; len < bytes.size(); ++len) {
    TTestComponent target;
    TBytesStream s(bytes.substr(0, len));
    try {
      // The handler accepts whatever it is offered, and still the end of the data must stop the
      // reading: it is not an error that can be waved through.
      ReadComponentFromStream(s, &target, {}, [](TReader&, const UnicodeString&, bool& handled) { handled = true; });
      ADD_FAILURE() << "read a stream cut at " << len;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), u"Stream read error") << len;
    }
    // The full stream holds two nested components, so a cut one cannot leave more than that.
    EXPECT_LE(target.ComponentCount(), 2);
    for (Integer i = 0; i < target.ComponentCount(); ++i)
      EXPECT_FALSE(target.Components(i)->ComponentState().Contains(TComponentStateFlag::csReading));
    // The loading state has to be cleared on the way out through the exception as well, or the
    // target would look half-read for good.
    EXPECT_FALSE(target.ComponentState().Contains(TComponentStateFlag::csLoading));
  }
  // Short data of a length field: the length is checked before anything is allocated.
  std::unique_ptr<TTestComponent> c;
  // The length field claims 2147483632 characters while two follow.
  EXPECT_THROW(ReadBytes(OneProperty("Title", "\x0c" + Int32LE(0x7FFFFFF0) + "ab")), EReadError);
}

TEST(ComponentStream, NestingIsBounded) {
  // 100000 nested lists as the value of an unknown property, and components nested 1000 deep.
  std::string lists = OneProperty("Gone", std::string(100000, '\x01'));
  // Each 01 opens another list inside the previous one. Skipping them recursively without a limit
  // could exhaust the stack, and the accepting handler does not lift the limit.
  EXPECT_THROW(ReadBytes(lists, [](TReader&, const UnicodeString&, bool& h) { h = true; }), EReadError);
  std::string nested = "TPF0";
  // A class name, an empty name and the zero that ends the properties; the next round then starts
  // a child of this component. Empty names keep the test clear of name clashes.
  for (int i = 0; i < 1000; ++i) nested += Short("TTestComponent") + Short("") + std::string(1, '\0');
  // One zero for each open level, which ends its list of children. The stream is thus well-formed
  // and fails for its depth alone.
  nested += std::string(1000, '\0');
  TTestComponent root;
  TBytesStream s(nested);
  EXPECT_THROW(ReadComponentFromStream(s, &root), EReadError);
  EXPECT_EQ(root.ComponentCount(), 0);
}

TEST(ComponentStream, RandomAndMutatedStreamsNeverCrash) {
  TTestComponent src;
  Fill(src);
  std::string bytes = WriteToBytes(&src);
  // The fixed seed repeats the same streams on each run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  for (int iter = 0; iter < 3000; ++iter) {
    std::string data = bytes;
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      size_t pos = rng() % data.size();
      // Overwrites a byte, removes 1 to 16 bytes, or inserts a value below 24, a range that covers
      // the type bytes used in the hand-made cases and so tends to change the structure.
      switch (rng() % 3) {
        case 0: data[pos] = static_cast<char>(rng()); break;
        case 1: data.erase(pos, 1 + rng() % 16); break;
        default: data.insert(pos, 1, static_cast<char>(rng() % 24)); break;
      }
      // The next edit takes a remainder by the size, which must not be zero.
      if (data.empty()) data = "TPF0";
    }
    if (iter % 4 == 0) {  // pure noise after the signature
      data = "TPF0";
      for (int i = 0; i < 64; ++i) data += static_cast<char>(rng());
    }
    TTestComponent target;
    TBytesStream s(data);
    try {
      // Accepts errors at random, so that both going on after an error and giving up are
      // exercised.
      ReadComponentFromStream(s, &target, {}, [&](TReader&, const UnicodeString&, bool& h) { h = rng() % 2; });
    } catch (const Exception&) {
    }
    TBytesStream s2(data);
    try {
      // The caller owns a root created from null. If reading throws, nothing is returned to
      // delete. Exceptions not derived from Exception are not caught and fail the test.
      delete ReadComponentFromStream(s2, nullptr);
    } catch (const Exception&) {
    }
  }
}

// A component that carries further components inside a defined property, each after an
// integer, read again and again into one existing component (as a table streams its cells). The
// reader tells that component Loaded once per reading, after the whole stream.
namespace {
class TTestGrid : public TComponent {
  RV_DECLARE_CLASS(TTestGrid)
 public:
  using TComponent::TComponent;
  std::vector<std::pair<Integer, UnicodeString>> Cells;  // span, caption
  // One component serves for all the cells and is filled again for each, so its caption has to be
  // copied out before the next is read.
  TTestComponent Cell;
  void DefineProperties(TFiler& filer) override {
    // The final true writes the list even when there are no cells. The reading and writing
    // callbacks must keep the same order within a cell: the integer first, then the component.
    filer.DefineProperty(
        u"C",
        [this](TReader& r) {
          Cells.clear();
          r.ReadListBegin();
          while (!r.EndOfList()) {
            Integer span = r.ReadInteger();
            r.ReadComponent(&Cell);
            Cells.emplace_back(span, Cell.FTitle);
          }
          r.ReadListEnd();
        },
        [this](TWriter& w) {
          w.WriteListBegin();
          for (auto& [span, caption] : Cells) {
            w.WriteInteger(span);
            // A fresh component for each cell, so that nothing set for an earlier cell can get
            // into the stream.
            TTestComponent cell;
            cell.FTitle = caption;
            w.WriteComponent(&cell);
          }
          w.WriteListEnd();
        },
        true);
  }
};
}  // namespace
// The class is not registered, and need not be: the test reads into a grid that already exists.
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestGrid, TComponent, TComponent*)

TEST(ComponentStream, ComponentsInsideADefinedProperty) {
  TTestGrid grid;
  grid.Cells = {{1, u"a"}, {2, u"b"}};
  std::string bytes = WriteToBytes(&grid);
  TTestGrid back;
  TBytesStream s(bytes);
  ReadComponentFromStream(s, &back);
  EXPECT_EQ(back.Cells, grid.Cells);
  // Cells read through the property stay out of the grid's list of owned components.
  EXPECT_EQ(back.ComponentCount(), 0);
  // Two cells were read into the same component, which makes two readings and two calls.
  EXPECT_EQ(back.Cell.LoadedCount, 2);
}

TEST(ComponentStream, AnEmptyPropertyNameIsAnErrorNotAShift) {
  // "Sub." names nothing: its value is skipped, not read as the next name.
  std::string bytes = "TPF0" + Short("TTestComponent") + Short("Root") + Short("Sub.") + "\x02\x07" + Short("Count") +
                      "\x02\x03" + std::string(2, '\0');
  // If the value 02 07 were left in place, its 02 would be taken as the length of the next
  // property name and the rest of the stream would be misread.
  int errors = 0;
  auto c = ReadBytes(bytes, [&](TReader&, const UnicodeString&, bool& h) {
    ++errors;
    h = true;
  });
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(c->FCount, 3);
}

// A collection with a published property of its own, and a component that orders its children.
class TTestCollection : public TCollection {
  RV_DECLARE_CLASS(TTestCollection)
  RV_DECLARE_PUBLISHED
 public:
  // The item class is fixed here, so the holder can make the collection without arguments.
  TTestCollection() : TCollection(TTestItem::StaticClass()) {}
  Integer Mode() const { return FMode; }
  void SetMode(Integer v) { FMode = v; }
  Integer FMode = 0;
};
RV_IMPLEMENT_CLASS(TTestCollection, TCollection)
RV_PUBLISHED(TTestCollection, Prop("Mode", &TTestCollection::Mode, &TTestCollection::SetMode).Default(0))

class TTestHolder : public TComponent {
  RV_DECLARE_CLASS(TTestHolder)
  RV_DECLARE_PUBLISHED
 public:
  using TComponent::TComponent;
  TTestCollection* Rows() const { return FRows.get(); }
  // Made in the member initialiser because the inherited constructors have no body of this class
  // in which to do it.
  std::unique_ptr<TTestCollection> FRows = std::make_unique<TTestCollection>();
  std::vector<std::pair<TComponent*, Integer>> Orders;
  // Records the calls so that a test can see which children came with a position. The pointers are
  // not owned.
  void SetChildOrder(TComponent* child, Integer order) override { Orders.emplace_back(child, order); }
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestHolder, TComponent, TComponent*)
RV_PUBLISHED(TTestHolder, Prop("Rows", &TTestHolder::Rows))
namespace {
// The comma expression gives the registration a place to run before main; the constant itself is
// never read.
[[maybe_unused]] const bool holderRegistered = (RegisterClass(TTestHolder::StaticClass()), true);
}  // namespace

TEST(ComponentStream, ACollectionsOwnPropertiesComeBeforeItsItems) {
  TTestHolder h;
  h.FRows->FMode = 3;
  static_cast<TTestItem*>(h.FRows->Add())->FValue = 9;
  const std::string bytes = WriteToBytes(&h);
  // The collection's own property is written under the path "Rows.Mode". The collection follows
  // under "Rows": 0E, an item opened by 01 with Value 9, then one zero for the end of the item and
  // one for the end of the collection.
  EXPECT_NE(bytes.find(Short("Rows.Mode") + "\x02\x03" + Short("Rows") + "\x0e\x01" + Short("Value") + "\x02\x09" +
                       '\0' + '\0'),
            std::string::npos);
  TTestHolder back;
  TBytesStream s(bytes);
  ReadComponentFromStream(s, &back);
  EXPECT_EQ(back.FRows->FMode, 3);
  ASSERT_EQ(back.FRows->Count(), 1);
  EXPECT_EQ(static_cast<TTestItem*>(back.FRows->Items(0))->FValue, 9);
}

TEST(ComponentStream, ReferencesToComponentsGoByName) {
  TTestComponent root;
  root.SetName(u"Root");
  auto* child = new TTestComponent(&root);
  child->SetName(u"Child");
  child->Link = &root;  // the root is "Owner"
  root.Link = child;
  const std::string bytes = WriteToBytes(&root);
  // A reference is stored as an identifier, type byte 07 and a name, and not as a nested copy of
  // the component.
  EXPECT_NE(bytes.find(Short("Link") + "\x07" + Short("Child")), std::string::npos);
  EXPECT_NE(bytes.find(Short("Link") + "\x07" + Short("Owner")), std::string::npos);

  struct Case {
    std::string value;
    bool toChild;
  } cases[] = {
      {"\x07" + Short("Child"), true},       // resolved once the child has been read
      {"\x07" + Short("Root.Child"), true},  // owner and name
      {"\x07" + Short("Nobody"), false},     // another form's component: left unset, no error
      {"\x0d", false},                       // nil clears
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    TTestComponent target;
    // Starting from a link to itself separates the three outcomes: resolved to the child, cleared
    // to null, or left as it was.
    target.Link = &target;
    // Link comes ahead of the child it names, so the name cannot be resolved at the moment it is
    // read. The final three zeros end the child's properties, the child's children and the root's
    // children.
    std::string stream = "TPF0" + Short("TTestComponent") + Short("Root") + Short("Link") + k.value + '\0' +
                         Short("TTestComponent") + Short("Child") + std::string(3, '\0');
    TBytesStream s(stream);
    ASSERT_NO_THROW(ReadComponentFromStream(s, &target));
    ASSERT_EQ(target.ComponentCount(), 1);
    if (k.toChild)
      EXPECT_EQ(target.Link, target.Components(0));
    else if (k.value == "\x0d")
      EXPECT_EQ(target.Link, nullptr);
    else
      EXPECT_EQ(target.Link, &target);
  }
}

// A component that sits in a parent and writes the components placed in it, as visual
// controls do; every one of them belongs to the form, wherever it sits.
class TTestWidget : public TTestComponent {
  RV_DECLARE_CLASS(TTestWidget)
 public:
  using TTestComponent::TTestComponent;
  // Cuts the links in both directions. The kids' pointers are cleared directly, because their
  // SetParentComponent would erase from Kids during the loop. It must happen here: owned kids may
  // be freed later by the base destructor, when Kids no longer exists, and a null FParent keeps
  // them from touching it.
  ~TTestWidget() override {
    SetParentComponent(nullptr);
    for (TTestWidget* k : Kids) k->FParent = nullptr;
  }
  // Keeps FParent and the parent's Kids in step: it leaves the old list before joining the new
  // one. Null, or a parent that is not a widget, leaves the component without a parent. Setting
  // the same parent again moves it to the end of the list.
  void SetParentComponent(TComponent* parent) override {
    if (FParent) std::erase(FParent->Kids, this);
    FParent = dynamic_cast<TTestWidget*>(parent);
    if (FParent) FParent->Kids.push_back(this);
  }
  TComponent* GetParentComponent() const override { return FParent; }
  // Adds to the base class's children the kids that sit here but belong to the root. Kids owned by
  // this component itself are passed over, so that they are not handed out a second time. This is
  // how a button owned by the form is written inside its panel.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override {
    TComponent::GetChildren(proc, root);
    // Works on a copy, so a callback that changes Kids does not invalidate the loop.
    for (TTestWidget* k : std::vector<TTestWidget*>(Kids))
      if (k->Owner() == root && k->Owner() != this) proc(k);
  }
  TTestWidget* FParent = nullptr;
  std::vector<TTestWidget*> Kids;
};
RV_IMPLEMENT_CLASS_CREATABLE_WITH(TTestWidget, TTestComponent, TComponent*)
namespace {
[[maybe_unused]] const bool widgetRegistered = (RegisterClass(TTestWidget::StaticClass()), true);
}  // namespace

TEST(ComponentStream, NestedComponentsBelongToTheRootAndSitInTheirParent) {
  // Form { Link = Button; Panel { Button } }: the button is read inside the panel.
  const std::string stream = "TPF0" + Short("TTestWidget") + Short("Form") + Short("Link") + "\x07" +
                             Short("Button") + '\0' + Short("TTestWidget") + Short("Panel") + '\0' +
                             Short("TTestWidget") + Short("Button") + Short("Count") + "\x02\x05" +
                             std::string(4, '\0');
  // The four zeros that end the stream close the button's properties, the button's children, the
  // panel's children and the form's children.
  TTestWidget form;
  TBytesStream s(stream);
  ASSERT_NO_THROW(ReadComponentFromStream(s, &form));
  TComponent* panel = form.FindComponent(u"Panel");
  TComponent* button = form.FindComponent(u"Button");
  // Each condition tests the pointer first, so a component that was not found gives a failed row
  // with its text instead of a crash.
  struct Row {
    const char* what;
    bool got;
  } rows[] = {
      {"the root finds the nested button", button != nullptr},
      {"the root owns the button", button && button->Owner() == &form},
      {"the panel owns nothing", panel && panel->ComponentCount() == 0},
      {"the button sits in the panel", button && button->GetParentComponent() == panel},
      {"the panel sits in the form", panel && panel->GetParentComponent() == &form},
      {"a reference to the nested button resolves", button && form.Link == button},
      {"the button's own properties were read", button && static_cast<TTestWidget*>(button)->FCount == 5},
  };
  for (const Row& r : rows) EXPECT_TRUE(r.got) << r.what;

  // Written again, the button is written once, inside its panel, and reads back the same.
  const std::string again = WriteToBytes(&form);
  // The first and the last occurrence are the same position, so the button's data is there once.
  // It would appear twice if both the form and the panel wrote it.
  EXPECT_EQ(again.find(Short("Button") + Short("Count")), again.rfind(Short("Button") + Short("Count")));
  TTestWidget back;
  TBytesStream s2(again);
  ASSERT_NO_THROW(ReadComponentFromStream(s2, &back));
  ASSERT_EQ(back.ComponentCount(), 2);
  EXPECT_EQ(back.FindComponent(u"Button")->GetParentComponent(), back.FindComponent(u"Panel"));
  EXPECT_EQ(back.Link, back.FindComponent(u"Button"));

  // Two nested components of one name in one form cannot both belong to it.
  const std::string twice = "TPF0" + Short("TTestWidget") + Short("Form") + '\0' + Short("TTestWidget") +
                            Short("Same") + '\0' + Short("TTestWidget") + Short("Same") + std::string(4, '\0');
  // The two sit at different depths, but both are to be owned by the root, where names must be
  // unique.
  TTestWidget clash;
  TBytesStream s3(twice);
  EXPECT_THROW(ReadComponentFromStream(s3, &clash), EComponentError);
}

TEST(ComponentStream, PrefixFlagsOfChildren) {
  // The first child is inherited (the holder made it itself), the second has a position.
  const std::string bytes = "TPF0" + Short("TTestHolder") + Short("Root") + '\0' + "\xf1" + Short("TTestComponent") +
                            Short("Made") + Short("Count") + "\x02\x03" + '\0' + '\0' + "\xf2\x02\x01" +
                            Short("TTestComponent") + Short("Second") + '\0' + '\0' + '\0';
  // The prefix F1 marks a child that must already exist under its name; F2 is followed by a
  // position, here 02 01 for the integer 1.
  TTestHolder target;
  // Has to be in place before the reading, since the stream fills in this component and does not
  // create it.
  auto* made = new TTestComponent(&target);
  made->SetName(u"Made");
  TBytesStream s(bytes);
  ReadComponentFromStream(s, &target);
  // Two and not three: the inherited child was reused and just the second was added.
  ASSERT_EQ(target.ComponentCount(), 2);
  EXPECT_EQ(made->FCount, 3);
  EXPECT_TRUE(made->LoadedCalled);
  // The inherited child had no position in its prefix, so it causes no call.
  ASSERT_EQ(target.Orders.size(), 1u);
  EXPECT_EQ(target.Orders[0].first, target.Components(1));
  EXPECT_EQ(target.Orders[0].second, 1);

  // Without the component the stream says is there, the reading fails.
  TTestHolder bare;
  TBytesStream s2(bytes);
  try {
    ReadComponentFromStream(s2, &bare);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Ancestor for 'Made' not found");
  }
  EXPECT_EQ(bare.ComponentCount(), 0);
}

// ---------------------------------------------------------------------------------------------

TEST(Components, OwnershipNamesAndFreeNotification) {
  // Remembers the last component reported as removed. The pointer is for comparison alone, as the
  // object is going away.
  struct TWatcher : TComponent {
    using TComponent::TComponent;
    TComponent* Removed = nullptr;
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      if (op == opRemove) Removed = c;
    }
  };
  auto owner = std::make_unique<TComponent>();
  auto* a = new TComponent(owner.get());
  a->SetName(u"Alpha");
  auto* b = new TComponent(owner.get());
  // Names within one owner are compared without regard to case, so ALPHA collides with Alpha.
  EXPECT_THROW(b->SetName(u"ALPHA"), EComponentError);
  // An identifier may not start with a digit.
  EXPECT_THROW(b->SetName(u"1bad"), EComponentError);
  b->SetName(u"Beta");
  EXPECT_EQ(owner->FindComponent(u"beta"), b);
  EXPECT_EQ(b->ComponentIndex(), 1);
  TWatcher watcher;
  a->FreeNotification(&watcher);
  delete a;
  // Compares the address without following it: a has been freed by now.
  EXPECT_EQ(watcher.Removed, a);
  EXPECT_EQ(owner->ComponentCount(), 1);
  // The watcher going first unlinks itself: freeing b later tells nobody dead.
  {
    TWatcher shortLived;
    b->FreeNotification(&shortLived);
  }
  owner.reset();  // frees b
}

TEST(Collections, ItemsMoveAssignAndIndex) {
  TCollection a(TTestItem::StaticClass()), b(TTestItem::StaticClass());
  for (int i = 0; i < 3; ++i) static_cast<TTestItem*>(a.Add())->FValue = i;
  // The values 0, 1, 2 become 2, 0, 1, as moving the last item to the front shifts the others up.
  // The copy in b must have the same order, so its item 1 holds 0.
  a.Items(2)->SetIndex(0);
  EXPECT_EQ(static_cast<TTestItem*>(a.Items(0))->FValue, 2);
  b.Assign(&a);
  ASSERT_EQ(b.Count(), 3);
  EXPECT_EQ(static_cast<TTestItem*>(b.Items(1))->FValue, 0);
  TCollectionItem* moved = a.Items(1);
  // The item changes its collection as the same object, without a copy: a drops from 3 to 2 and b
  // grows from 3 to 4.
  moved->SetCollection(&b);
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(b.Count(), 4);
  EXPECT_EQ(moved->Collection(), &b);
  a.Delete(0);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_THROW(a.Items(5), EListError);
  TTestSub sub;
  // The source is an object that is not a collection, so there is nothing to convert from.
  EXPECT_THROW(b.Assign(&sub), EConvertError);
  // Assigning a collection to itself keeps its items (clearing first would lose them all).
  b.Assign(&b);
  ASSERT_EQ(b.Count(), 4);
  EXPECT_EQ(static_cast<TTestItem*>(b.Items(0))->FValue, 2);
}

TEST(PropertiesByName, GetAndSetThroughTheTable) {
  TTestComponent c;
  SetEnumProp(&c, u"Kind", u"tkBold");
  // The property name is found whatever its case, and the value comes back as the enumerator's
  // name.
  EXPECT_EQ(GetEnumProp(&c, u"kind"), u"tkBold");
  SetSetProp(&c, u"Kinds", u"[tkPlain, tkItalic]");
  // The text form is normalised: the blank after the comma that was accepted on setting is gone.
  EXPECT_EQ(GetSetProp(&c, u"Kinds"), u"[tkPlain,tkItalic]");
  SetPropValue(&c, u"Title", UnicodeString(u"x"));
  EXPECT_EQ(GetStrProp(&c, u"Title"), u"x");
  TPropValue old = GetPropValue(&c, u"Count");
  SetOrdProp(&c, u"Count", 9);
  SetPropValue(&c, u"Count", old);  // undo by name
  EXPECT_EQ(c.FCount, 0);
  SetFloatProp(&c, u"Ratio", 0.5L);
  EXPECT_EQ(c.FRatio, 0.5);
  EXPECT_EQ(GetObjectProp(&c, u"Sub"), c.Sub());
  EXPECT_THROW(SetEnumProp(&c, u"Kind", u"tkNone"), EPropertyError);
  // The kind of value must suit the property; a number is not turned into text.
  EXPECT_THROW(SetPropValue(&c, u"Title", Int64(3)), EPropertyError);
  EXPECT_THROW(GetPropValue(&c, u"Nope"), EPropertyError);
  // TTestKind has the ordinals 0 to 2, so 7 is refused instead of being stored as an enumerator
  // that does not exist.
  EXPECT_THROW(SetOrdProp(&c, u"Kind", 7), EPropertyError);
  // Parents' properties come first, in declaration order.
  const TPropList& list = GetPropList(TTestComponent::StaticClass());
  // Tag is inherited from the parent, which puts it ahead of Count, the first entry in this
  // class's own table.
  EXPECT_EQ(list.front()->Name, "Tag");
  EXPECT_EQ(list[1]->Name, "Count");
}

// ---------------------------------------------------------------------------------------------
// Costs that must grow with the input, not with its square.

TEST(ComponentCosts, ManyNamedChildrenAndItemsGrowLinearly) {
  // A stream of n named children: every name is checked against the others, every component is
  // freed with the root.
  auto readChildren = [](int n) {
    std::string stream = "TPF0" + Short("TTestComponent") + Short("Root") + '\0';
    for (int i = 0; i < n; ++i) stream += Short("TTestComponent") + Short("C" + std::to_string(i)) + '\0' + '\0';
    stream += '\0';
    // The stream is built before the clock starts. The root lives inside the timed part, so
    // freeing its n children is measured along with reading them.
    return SecondsOf([&] {
      TTestComponent root;
      TBytesStream s(stream);
      ReadComponentFromStream(s, &root);
      EXPECT_EQ(root.ComponentCount(), n);
      EXPECT_NE(root.FindComponent(u"c" + IntToStr(n - 1)), nullptr);
    });
  };
  EXPECT_LT(GrowthRatio(readChildren, 3000), kLinearGrowthLimit);

  auto clearItems = [](int n) {
    TCollection items(TTestItem::StaticClass());
    for (int i = 0; i < n; ++i) items.Add();
    // Measures the clearing alone; adding the items happens outside.
    return SecondsOf([&] { items.Clear(); });
  };
  EXPECT_LT(GrowthRatio(clearItems, 30000), kLinearGrowthLimit);
}

TEST(ComponentCosts, NamesStayUniqueAndFoundWithManyComponents) {
  // Past the size at which names are indexed, renames, removals and look-ups agree with the list.
  TComponent owner;
  std::vector<TComponent*> made;
  for (int i = 0; i < 100; ++i) {
    made.push_back(new TComponent(&owner));
    made.back()->SetName(u"N" + IntToStr(i));
  }
  // The name differs from N7 in case only. The refused rename must leave made[5] with its old
  // name, from which the next line starts.
  EXPECT_THROW(made[5]->SetName(u"n7"), EComponentError);
  made[5]->SetName(u"Renamed");
  EXPECT_EQ(owner.FindComponent(u"RENAMED"), made[5]);
  EXPECT_EQ(owner.FindComponent(u"N5"), nullptr);
  // An empty name takes the component out of the look-up and frees N6 for another one, while the
  // component stays with its owner.
  made[6]->SetName(u"");
  EXPECT_EQ(owner.FindComponent(u"N6"), nullptr);
  made[7]->SetName(u"N6");  // the name freed above
  EXPECT_EQ(owner.FindComponent(u"n6"), made[7]);
  delete made[99];
  EXPECT_EQ(owner.FindComponent(u"N99"), nullptr);
  TComponent other;
  // Inserting into another owner also removes it from the first, list and names alike.
  other.InsertComponent(made[98]);  // moved to another owner
  EXPECT_EQ(owner.FindComponent(u"N98"), nullptr);
  EXPECT_EQ(other.FindComponent(u"N98"), made[98]);
  // Of the 100, one was deleted and one moved away; renaming changes no count.
  EXPECT_EQ(owner.ComponentCount(), 98);
}

TEST(ComponentStream, ASetHoldsNoMoreNamesThanItsEnumeration) {
  // Kinds has three values: four names are refused (the rest of the value is skipped) and the
  // next property is read as usual.
  std::string names;
  // Four names that all exist, one of them twice. The refusal is thus due to their number and not
  // to an unknown name.
  for (const char* n : {"tkPlain", "tkBold", "tkPlain", "tkItalic"}) names += Short(n);
  const std::string stream = "TPF0" + Short("TTestComponent") + Short("Root") + Short("Kinds") + "\x0b" + names +
                             '\0' + Short("Count") + "\x02\x09" + std::string(2, '\0');
  std::vector<UnicodeString> errors;
  auto c = ReadBytes(stream, [&](TReader&, const UnicodeString& m, bool& h) {
    errors.push_back(m);
    h = true;
  });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], u"Invalid property value");
  // The names before the excess one are not kept either: a refused set leaves the property as it
  // was.
  EXPECT_EQ(c->FKinds, TTestKinds{});
  EXPECT_EQ(c->FCount, 9);
  // Three names, repeats included, are a set as before.
  const std::string three = "TPF0" + Short("TTestComponent") + Short("Root") + Short("Kinds") + "\x0b" +
                            Short("tkBold") + Short("tkBold") + Short("tkItalic") + '\0' + std::string(2, '\0');
  EXPECT_EQ(ReadBytes(three)->FKinds, (TTestKinds{tkBold, tkItalic}));
}
