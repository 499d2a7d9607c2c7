// Published properties: a table per class of the properties that component streaming writes and
// reads, and that code may get and set by name (undo restores a property by its name).
//
// Declaring a class's properties
// ------------------------------
//   // Header: enumerations that properties use get their value names once, beside the type.
//   enum TRVFooKind { rvfkPlain, rvfkBold };
//   RV_ENUM_NAMES(TRVFooKind, "rvfkPlain", "rvfkBold")     // needs TypInfo.h
//   using TRVFooKinds = TSet<TRVFooKind>;                   // sets take the names of their enum
//
//   class TRVFoo : public TPersistent {
//     RV_DECLARE_CLASS(TRVFoo)
//     RV_DECLARE_PUBLISHED                                  // the class's own table, below
//    public:
//     Integer Width() const;  void SetWidth(Integer v);     // getters and setters may be private
//     ...
//   };
//
//   // Source: one line per property, in the order they are written; parents' come first.
//   RV_PUBLISHED(TRVFoo,
//     Prop("Width", &TRVFoo::Width, &TRVFoo::SetWidth).Default(10),
//     Prop("Kind", &TRVFoo::Kind, &TRVFoo::SetKind).Default(rvfkPlain),
//     Prop("Kinds", &TRVFoo::Kinds, &TRVFoo::SetKinds).Default(TRVFooKinds{rvfkBold}),
//     Prop("Color", &TRVFoo::Color, &TRVFoo::SetColor).Idents(&ColorToIdent, &IdentToColor),
//     Prop("Name", &TRVFoo::Name, &TRVFoo::SetName).Stored(&TRVFoo::IsNameStored),
//     Prop("Border", &TRVFoo::Border, &TRVFoo::SetBorder),   // a TPersistent*: "Border.Width"
//     Prop("Tabs", &TRVFoo::Tabs))                           // a TCollection*: a collection value
//
// RV_ENUM_NAMES and RV_PUBLISHED stand at global scope (not inside a namespace), once per type
// and class. The kind of a property follows from its getter's type: bool, enumerations with value names,
// TSet<E>, 8- to 32-bit integers, Int64, float/double/long double, UnicodeString, std::string
// (8-bit text) and pointers to TPersistent descendants (owned sub-objects and collections: the
// setter, when given, receives a source to Assign from). Getters may return by value or by const
// reference; setters take the value or a const reference.
//
// Storing rules, as the component stream writes them: an ordinal property (integer,
// enumeration, Boolean, set) without Default() is always written, with Default() only when it
// differs; Int64, float and string properties are written when not 0 or empty; Stored() can
// forbid or decide. Modifiers: Default(v), NoDefault(), Stored(bool | member predicate),
// Idents(toIdent, fromIdent) for integers written as names (colours), AsDate(), AsCurrency().
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "System.h"

class TPersistent;

// ---------------------------------------------------------------------------------------------
// Value names of enumerations. Ordinals run from 0 in declaration order.

struct TEnumInfo {
  const char* TypeName;
  const char* const* Names;
  Integer Count;
};

template <typename E>
struct TRVEnumNames;  // specialised by RV_ENUM_NAMES

template <>
struct TRVEnumNames<bool> {
  static const TEnumInfo& Info();
};

#define RV_ENUM_NAMES(EnumType, ...)                                                         \
  template <>                                                                               \
  struct TRVEnumNames<EnumType> {                                                           \
    static const TEnumInfo& Info() {                                                        \
      static const char* const names[] = {__VA_ARGS__};                                    \
      static const TEnumInfo info{#EnumType, names,                                         \
                                  static_cast<Integer>(sizeof(names) / sizeof(names[0]))};  \
      return info;                                                                          \
    }                                                                                       \
  };

template <typename E>
const TEnumInfo& EnumInfo() {
  return TRVEnumNames<E>::Info();
}

// The name of an ordinal ("" when out of range) and the ordinal of a name, compared without
// regard to ASCII case (-1 when no value has it).
UnicodeString GetEnumName(const TEnumInfo& info, Integer value);
Integer GetEnumValue(const TEnumInfo& info, const UnicodeString& name);
// "[a,b]" with the member names in ordinal order, and back (blanks around names are allowed;
// an unknown name raises EPropertyError "Invalid property element: %s").
UnicodeString SetToString(const TEnumInfo& info, UInt64 bits, bool brackets = true);
UInt64 StringToSet(const TEnumInfo& info, const UnicodeString& value);

// ---------------------------------------------------------------------------------------------
// Property descriptors

enum class TTypeKind : Byte {
  tkInteger,      // up to 32 bits, written as the smallest integer value
  tkInt64,
  tkEnumeration,  // Boolean too (EnumType is "Boolean")
  tkSet,
  tkFloat,
  tkUString,      // UTF-16 text
  tkLString,      // 8-bit text
  tkClass,        // a TPersistent sub-object or collection
};

enum class TFloatType : Byte { ftSingle, ftDouble, ftExtended, ftCurr };

using TIntToIdent = bool (*)(Integer value, UnicodeString& ident);
using TIdentToInt = bool (*)(const UnicodeString& ident, Integer& value);

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = TTypeKind::tkInteger;
  const TEnumInfo* EnumType = nullptr;  // enumerations; the element type of sets
  bool IsBoolean = false;
  bool IsUnsigned = false;  // a 32-bit unsigned integer: kept as its bits, as the stream does
  TFloatType FloatType = TFloatType::ftDouble;
  bool IsDate = false;
  TIntToIdent ToIdent = nullptr;
  TIdentToInt FromIdent = nullptr;
  TClass PropClass = nullptr;  // tkClass: the class the getter declares
  bool HasDefault = false;
  Int64 DefaultValue = 0;  // ordinal default (set: its bits)
  bool StoredConst = true;
  std::function<bool(const TObject*)> StoredFn;

  // Type-erased accessors; the helpers below fill the ones of the property's kind.
  std::function<Int64(const TObject*)> GetOrd;
  std::function<void(TObject*, Int64)> SetOrd;
  std::function<long double(const TObject*)> GetFloat;
  std::function<void(TObject*, long double)> SetFloat;
  std::function<UnicodeString(const TObject*)> GetStr;
  std::function<void(TObject*, const UnicodeString&)> SetStr;
  std::function<std::string(const TObject*)> GetAnsi;
  std::function<void(TObject*, const std::string&)> SetAnsi;
  std::function<TObject*(const TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;

  bool Writable() const {
    switch (Kind) {
      case TTypeKind::tkFloat: return static_cast<bool>(SetFloat);
      case TTypeKind::tkUString: return static_cast<bool>(SetStr);
      case TTypeKind::tkLString: return static_cast<bool>(SetAnsi);
      case TTypeKind::tkClass: return true;  // sub-objects are filled through the getter
      default: return static_cast<bool>(SetOrd);
    }
  }

  // Modifiers (chainable).
  template <typename V>
  TPropInfo& Default(V value) {
    HasDefault = true;
    if constexpr (requires { value.Bits(); })
      DefaultValue = static_cast<Int64>(value.Bits());
    else
      DefaultValue = static_cast<Int64>(value);
    return *this;
  }
  TPropInfo& NoDefault() {
    HasDefault = false;
    return *this;
  }
  TPropInfo& Stored(bool stored) {
    StoredConst = stored;
    StoredFn = nullptr;
    return *this;
  }
  template <typename C>
  TPropInfo& Stored(bool (C::*pred)() const) {
    StoredFn = [pred](const TObject* o) { return (static_cast<const C*>(o)->*pred)(); };
    return *this;
  }
  TPropInfo& Idents(TIntToIdent toIdent, TIdentToInt fromIdent) {
    ToIdent = toIdent;
    FromIdent = fromIdent;
    return *this;
  }
  TPropInfo& AsDate() {
    IsDate = true;
    return *this;
  }
  TPropInfo& AsCurrency() {
    FloatType = TFloatType::ftCurr;
    return *this;
  }
};

using TPropList = std::vector<const TPropInfo*>;

// ---------------------------------------------------------------------------------------------
// Building descriptors from member functions

namespace rv_typinfo_detail {
template <typename T>
using Bare = std::remove_cvref_t<T>;
template <typename T>
struct IsSet : std::false_type {};
template <typename E>
struct IsSet<TSet<E>> : std::true_type {
  using Elem = E;
};
}  // namespace rv_typinfo_detail

template <typename C, typename R, typename S = std::nullptr_t>
TPropInfo Prop(const char* name, R (C::*getter)() const, S setter = nullptr) {
  using namespace rv_typinfo_detail;
  using V = Bare<R>;
  TPropInfo p;
  p.Name = name;
  constexpr bool hasSetter = !std::is_same_v<S, std::nullptr_t>;
  auto get = [getter](const TObject* o) -> V { return (static_cast<const C*>(o)->*getter)(); };
  if constexpr (std::is_same_v<V, bool>) {
    p.Kind = TTypeKind::tkEnumeration;
    p.IsBoolean = true;
    p.EnumType = &EnumInfo<bool>();
    p.GetOrd = [get](const TObject* o) -> Int64 { return get(o) ? 1 : 0; };
    if constexpr (hasSetter) p.SetOrd = [setter](TObject* o, Int64 v) { (static_cast<C*>(o)->*setter)(v != 0); };
  } else if constexpr (std::is_enum_v<V>) {
    p.Kind = TTypeKind::tkEnumeration;
    p.EnumType = &EnumInfo<V>();
    p.GetOrd = [get](const TObject* o) -> Int64 { return static_cast<Int64>(get(o)); };
    if constexpr (hasSetter)
      p.SetOrd = [setter](TObject* o, Int64 v) { (static_cast<C*>(o)->*setter)(static_cast<V>(v)); };
  } else if constexpr (IsSet<V>::value) {
    p.Kind = TTypeKind::tkSet;
    p.EnumType = &EnumInfo<typename IsSet<V>::Elem>();
    p.GetOrd = [get](const TObject* o) -> Int64 { return static_cast<Int64>(get(o).Bits()); };
    if constexpr (hasSetter)
      p.SetOrd = [setter](TObject* o, Int64 v) {
        (static_cast<C*>(o)->*setter)(V::FromBits(static_cast<uint64_t>(v)));
      };
  } else if constexpr (std::is_integral_v<V> && sizeof(V) <= 4) {
    p.Kind = TTypeKind::tkInteger;
    p.IsUnsigned = std::is_unsigned_v<V> && sizeof(V) == 4;
    p.GetOrd = [get](const TObject* o) -> Int64 { return static_cast<Int64>(get(o)); };
    if constexpr (hasSetter)
      p.SetOrd = [setter](TObject* o, Int64 v) { (static_cast<C*>(o)->*setter)(static_cast<V>(v)); };
  } else if constexpr (std::is_integral_v<V>) {
    p.Kind = TTypeKind::tkInt64;
    p.GetOrd = [get](const TObject* o) -> Int64 { return static_cast<Int64>(get(o)); };
    if constexpr (hasSetter)
      p.SetOrd = [setter](TObject* o, Int64 v) { (static_cast<C*>(o)->*setter)(static_cast<V>(v)); };
  } else if constexpr (std::is_floating_point_v<V>) {
    p.Kind = TTypeKind::tkFloat;
    p.FloatType = std::is_same_v<V, float>    ? TFloatType::ftSingle
                  : std::is_same_v<V, double> ? TFloatType::ftDouble
                                              : TFloatType::ftExtended;
    p.GetFloat = [get](const TObject* o) -> long double { return get(o); };
    if constexpr (hasSetter)
      p.SetFloat = [setter](TObject* o, long double v) { (static_cast<C*>(o)->*setter)(static_cast<V>(v)); };
  } else if constexpr (std::is_same_v<V, UnicodeString>) {
    p.Kind = TTypeKind::tkUString;
    p.GetStr = get;
    if constexpr (hasSetter) p.SetStr = [setter](TObject* o, const UnicodeString& v) { (static_cast<C*>(o)->*setter)(v); };
  } else if constexpr (std::is_same_v<V, std::string>) {
    p.Kind = TTypeKind::tkLString;
    p.GetAnsi = get;
    if constexpr (hasSetter) p.SetAnsi = [setter](TObject* o, const std::string& v) { (static_cast<C*>(o)->*setter)(v); };
  } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<V>>>) {
    using Obj = std::remove_cv_t<std::remove_pointer_t<V>>;
    p.Kind = TTypeKind::tkClass;
    p.PropClass = Obj::StaticClass();
    p.GetObj = [get](const TObject* o) -> TObject* { return const_cast<Obj*>(get(o)); };
    if constexpr (hasSetter)
      p.SetObj = [setter](TObject* o, TObject* v) { (static_cast<C*>(o)->*setter)(static_cast<Obj*>(v)); };
  } else {
    static_assert(sizeof(V) == 0, "this type cannot be a published property");
  }
  return p;
}

// ---------------------------------------------------------------------------------------------
// The table of a class: RV_DECLARE_PUBLISHED in the class body, RV_PUBLISHED in its source.

#define RV_DECLARE_PUBLISHED                              \
 public:                                                  \
  static std::vector<TPropInfo> PublishedProperties();    \
                                                          \
 private:

struct TPublishedRegistration {
  TPublishedRegistration(TClass cls, std::vector<TPropInfo> (*build)());
};

#define RV_PUBLISHED(ThisClass, ...)                                                         \
  std::vector<TPropInfo> ThisClass::PublishedProperties() { return {__VA_ARGS__}; }          \
  static const TPublishedRegistration RVPublishedRegistration_##ThisClass(                  \
      ThisClass::StaticClass(), &ThisClass::PublishedProperties);

// All published properties of a class: its parents' first (a property that a class declares
// again replaces the parent's at the parent's place), then its own, in declaration order.
const TPropList& GetPropList(TClass cls);
// Case-insensitive lookup; nullptr when the class has no such property.
const TPropInfo* GetPropInfo(TClass cls, const UnicodeString& name);
const TPropInfo* GetPropInfo(const TObject* instance, const UnicodeString& name);

// Whether the stream writes the property of this instance (stored rule and default).
bool IsStoredProp(const TObject* instance, const TPropInfo& prop);
bool IsDefaultPropValue(const TObject* instance, const TPropInfo& prop);

// ---------------------------------------------------------------------------------------------
// Getting and setting by name. A TPropValue holds an ordinal (integer, enumeration, Boolean,
// set bits, Int64), a float, a UTF-16 text, an 8-bit text or an object.

using TPropValue = std::variant<Int64, long double, UnicodeString, std::string, TObject*>;

// Raise EPropertyError "Unknown property: %s" when the instance has no such property and
// "Invalid property type: %s" when the value does not fit the property.
TPropValue GetPropValue(const TObject* instance, const UnicodeString& name);
void SetPropValue(TObject* instance, const UnicodeString& name, const TPropValue& value);
Int64 GetOrdProp(const TObject* instance, const UnicodeString& name);
void SetOrdProp(TObject* instance, const UnicodeString& name, Int64 value);
UnicodeString GetStrProp(const TObject* instance, const UnicodeString& name);
void SetStrProp(TObject* instance, const UnicodeString& name, const UnicodeString& value);
long double GetFloatProp(const TObject* instance, const UnicodeString& name);
void SetFloatProp(TObject* instance, const UnicodeString& name, long double value);
TObject* GetObjectProp(const TObject* instance, const UnicodeString& name);
// Enumerations and sets by their value names ("rvfkBold", "[rvfkPlain,rvfkBold]").
UnicodeString GetEnumProp(const TObject* instance, const UnicodeString& name);
void SetEnumProp(TObject* instance, const UnicodeString& name, const UnicodeString& value);
UnicodeString GetSetProp(const TObject* instance, const UnicodeString& name, bool brackets = true);
void SetSetProp(TObject* instance, const UnicodeString& name, const UnicodeString& value);
