/*
 * Turns registered property tables into per-class property lists, and reads and writes properties
 * by name through them. TPublishedRegistration objects put a builder function for each class into
 * one registry; the first GetPropList call for a class runs its builder, merges the result into
 * the parent's list and caches it. GetPropInfo searches that list, and the by-name getters and
 * setters find their descriptor through it before calling its accessors. Enumeration and set
 * values pass through the name conversions at the top. One recursive lock guards the registry, and
 * the cached lists and descriptors are handed out by reference or pointer, so they must stay in
 * place once built.
 */
#include "TypInfo.h"

#include <algorithm>

#include <map>
#include <memory>
#include <mutex>

#include "SysUtils.h"

// The position in the array is the ordinal, so False must stay at 0 and True at 1 to agree with
// the 0 and 1 that a Boolean property's accessors use.
const TEnumInfo& TRVEnumNames<bool>::Info() {
  static const char* const names[] = {"False", "True"};
  static const TEnumInfo info{"Boolean", names, 2};
  return info;
}

UnicodeString GetEnumName(const TEnumInfo& info, Integer value) {
  if (value < 0 || value >= info.Count) return UnicodeString();
  return UTF8ToUnicode(info.Names[value]);
}

// A linear search, so if two names differ only in case the lower ordinal wins.
Integer GetEnumValue(const TEnumInfo& info, const UnicodeString& name) {
  for (Integer i = 0; i < info.Count; ++i)
    if (SameText(UTF8ToUnicode(info.Names[i]), name)) return i;
  return -1;
}

UnicodeString SetToString(const TEnumInfo& info, UInt64 bits, bool brackets) {
  UnicodeString s;
  // The limit of 64 keeps the shift within the width of UInt64; a longer shift is undefined. Bits
  // beyond the last named value are dropped silently. With the names a, b, c, bits 5 gives
  // "[a,c]", and 0 gives "[]".
  for (Integer i = 0; i < info.Count && i < 64; ++i)
    if (bits & (UInt64(1) << i)) {
      if (!s.empty()) s += u",";
      s += GetEnumName(info, i);
    }
  return brackets ? u"[" + s + u"]" : s;
}

// Each bracket is optional by itself, and empty pieces are skipped, so "", "[]" and "a,,b" all
// parse. With the names a, b, c, "[a, c]" sets bit 0 and then bit 2, which gives 5.
UInt64 StringToSet(const TEnumInfo& info, const UnicodeString& value) {
  UnicodeString s = Trim(value);
  if (!s.empty() && s.front() == u'[') s.erase(0, 1);
  if (!s.empty() && s.back() == u']') s.pop_back();
  UInt64 bits = 0;
  size_t start = 0;
  while (start <= s.size()) {
    size_t comma = s.find(u',', start);
    // The last piece has no comma after it. Ending it at s.size() makes the next start s.size() +
    // 1, which stops the loop; npos + 1 would wrap to 0 and start over.
    if (comma == UnicodeString::npos) comma = s.size();
    UnicodeString name = Trim(s.substr(start, comma - start));
    if (!name.empty()) {
      Integer ord = GetEnumValue(info, name);
      // Ordinals from 64 up have no bit in the mask, so they are refused like unknown names.
      if (ord < 0 || ord >= 64) throw EPropertyError(Format(u"Invalid property element: %s", {name}));
      bits |= UInt64(1) << ord;
    }
    start = comma + 1;
  }
  return bits;
}

// ---------------------------------------------------------------------------------------------
// The registry of tables

namespace {
// Filled in two steps: Own from the builder, then All, whose entries point into this Own and into
// the ancestors' ones. Own must therefore not change after All is built.
struct TClassTable {
  std::vector<TPropInfo> (*Build)() = nullptr;
  bool Built = false;
  std::vector<TPropInfo> Own;      // the class's own descriptors
  bool ListBuilt = false;
  TPropList All;                   // parents' first
};

struct TTableRegistry {
  // Recursive because GetPropList calls itself for the parent class while it holds the lock.
  std::recursive_mutex Lock;
  // Held by pointer, as are the inherited lists, so a reference to a list stays valid when other
  // classes are added.
  std::map<TClass, std::unique_ptr<TClassTable>> Tables;
  std::map<TClass, std::unique_ptr<TPropList>> Inherited;  // classes without a table of their own
};

// A function-local static is constructed on first use, so registrations that run during static
// initialization find it ready whatever the order of the source files.
TTableRegistry& Tables() {
  static TTableRegistry r;
  return r;
}

UnicodeString PropName(const TPropInfo& p) { return UTF8ToUnicode(p.Name); }
}  // namespace

// Only stores the builder. Running it waits for the first GetPropList, when static initialization
// no longer has to be considered for the names and defaults it uses.
TPublishedRegistration::TPublishedRegistration(TClass cls, std::vector<TPropInfo> (*build)()) {
  auto& r = Tables();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  auto& t = r.Tables[cls];
  if (!t) t = std::make_unique<TClassTable>();
  t->Build = build;
}

const TPropList& GetPropList(TClass cls) {
  static const TPropList empty;
  // A null class ends the recursion up the parents.
  if (!cls) return empty;
  auto& r = Tables();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  auto it = r.Tables.find(cls);
  if (it == r.Tables.end()) {
    // No table of its own: the parent's list.
    auto inh = r.Inherited.find(cls);
    if (inh != r.Inherited.end()) return *inh->second;
    // Copies the parent's pointers, not the descriptors, so both classes share the same TPropInfo
    // objects.
    auto list = std::make_unique<TPropList>(GetPropList(cls->Parent()));
    return *(r.Inherited[cls] = std::move(list));
  }
  TClassTable& t = *it->second;
  if (!t.ListBuilt) {
    if (!t.Built) {
      // Own gets its final contents before any address into it is taken below.
      t.Own = t.Build();
      t.Built = true;
    }
    TPropList all = GetPropList(cls->Parent());
    for (const TPropInfo& p : t.Own) {
      bool replaced = false;
      for (auto& q : all)
        if (SameText(PropName(*q), PropName(p))) {
          // Keeps the inherited position: a parent list of Width, Name and an own table of Name,
          // Height give Width, the new Name, Height. The parent's own list is untouched, since all
          // is a copy.
          q = &p;
          replaced = true;
        }
      if (!replaced) all.push_back(&p);
    }
    t.All = std::move(all);
    t.ListBuilt = true;
  }
  return t.All;
}

const TPropInfo* GetPropInfo(TClass cls, const UnicodeString& name) {
  // Names of properties are ASCII: they are compared as they stand, without regard to ASCII case
  // (streams look properties up once for every value they read).
  const auto sameName = [&name](const std::string& propName) {
    // For ASCII names one byte matches one UTF-16 unit, so different lengths rule out a match.
    if (propName.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      Char a = name[i], b = static_cast<unsigned char>(propName[i]);
      if (a >= u'a' && a <= u'z') a -= 32;
      if (b >= u'a' && b <= u'z') b -= 32;
      if (a != b) return false;
    }
    return true;
  };
  for (const TPropInfo* p : GetPropList(cls)) {
    // A name with any byte above 127 goes through the slower SameText on the decoded text, because
    // its byte count need not equal its UTF-16 length.
    const bool ascii = std::all_of(p->Name.begin(), p->Name.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii ? sameName(p->Name) : SameText(PropName(*p), name)) return p;
  }
  return nullptr;
}

const TPropInfo* GetPropInfo(const TObject* instance, const UnicodeString& name) {
  return instance ? GetPropInfo(instance->ClassType(), name) : nullptr;
}

bool IsDefaultPropValue(const TObject* instance, const TPropInfo& prop) {
  switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
      // Without a declared default an ordinal never counts as default, even at 0.
      return prop.HasDefault && prop.GetOrd(instance) == prop.DefaultValue;
    case TTypeKind::tkInt64: return prop.GetOrd(instance) == 0;
    case TTypeKind::tkFloat: return prop.GetFloat(instance) == 0;
    case TTypeKind::tkUString: return prop.GetStr(instance).empty();
    case TTypeKind::tkLString: return prop.GetAnsi(instance).empty();
    // A sub-object that exists counts as non-default, whatever its own properties hold.
    case TTypeKind::tkClass: return prop.GetObj(instance) == nullptr;
  }
  return false;
}

// A predicate takes precedence over the constant. Either one can only forbid writing: a value
// equal to its default is still left out when the predicate returns true.
bool IsStoredProp(const TObject* instance, const TPropInfo& prop) {
  if (prop.StoredFn) {
    if (!prop.StoredFn(instance)) return false;
  } else if (!prop.StoredConst) {
    return false;
  }
  return !IsDefaultPropValue(instance, prop);
}

// ---------------------------------------------------------------------------------------------
// By name

namespace {
// A null instance ends here too, since GetPropInfo returns nullptr for it, and is reported as an
// unknown property.
const TPropInfo& FindProp(const TObject* instance, const UnicodeString& name) {
  const TPropInfo* p = GetPropInfo(instance, name);
  if (!p) throw EPropertyError(Format(u"Unknown property: %s", {name}));
  return *p;
}

[[noreturn]] void TypeError(const UnicodeString& name) {
  throw EPropertyError(Format(u"Invalid property type: %s", {name}));
}

bool IsOrdinal(TTypeKind k) {
  return k == TTypeKind::tkInteger || k == TTypeKind::tkInt64 || k == TTypeKind::tkEnumeration ||
         k == TTypeKind::tkSet;
}
}  // namespace

TPropValue GetPropValue(const TObject* instance, const UnicodeString& name) {
  const TPropInfo& p = FindProp(instance, name);
  switch (p.Kind) {
    case TTypeKind::tkFloat: return p.GetFloat(instance);
    case TTypeKind::tkUString: return p.GetStr(instance);
    case TTypeKind::tkLString: return p.GetAnsi(instance);
    case TTypeKind::tkClass: return p.GetObj(instance);
    // The four ordinal kinds share GetOrd and come back as Int64.
    default: return p.GetOrd(instance);
  }
}

// The value's alternative must match the property's kind; the one widening accepted is Int64 into
// a float property. A read-only property has an empty setter, so it falls through to the type
// error as well.
void SetPropValue(TObject* instance, const UnicodeString& name, const TPropValue& value) {
  const TPropInfo& p = FindProp(instance, name);
  if (IsOrdinal(p.Kind) && std::holds_alternative<Int64>(value) && p.SetOrd) {
    Int64 v = std::get<Int64>(value);
    // Keeps ordinals without a name out of the setter; for a Boolean only 0 and 1 pass.
    if (p.Kind == TTypeKind::tkEnumeration && (v < 0 || v >= p.EnumType->Count)) TypeError(name);
    p.SetOrd(instance, v);
  } else if (p.Kind == TTypeKind::tkFloat && p.SetFloat && std::holds_alternative<long double>(value)) {
    p.SetFloat(instance, std::get<long double>(value));
  } else if (p.Kind == TTypeKind::tkFloat && p.SetFloat && std::holds_alternative<Int64>(value)) {
    p.SetFloat(instance, static_cast<long double>(std::get<Int64>(value)));
  } else if (p.Kind == TTypeKind::tkUString && p.SetStr && std::holds_alternative<UnicodeString>(value)) {
    p.SetStr(instance, std::get<UnicodeString>(value));
  } else if (p.Kind == TTypeKind::tkLString && p.SetAnsi && std::holds_alternative<std::string>(value)) {
    p.SetAnsi(instance, std::get<std::string>(value));
  } else if (p.Kind == TTypeKind::tkClass && p.SetObj && std::holds_alternative<TObject*>(value)) {
    p.SetObj(instance, std::get<TObject*>(value));
  } else {
    TypeError(name);
  }
}

Int64 GetOrdProp(const TObject* instance, const UnicodeString& name) {
  const TPropInfo& p = FindProp(instance, name);
  if (!IsOrdinal(p.Kind)) TypeError(name);
  return p.GetOrd(instance);
}

// Also accepts a float property, through the widening in SetPropValue, whereas GetOrdProp raises
// for one.
void SetOrdProp(TObject* instance, const UnicodeString& name, Int64 value) { SetPropValue(instance, name, value); }

UnicodeString GetStrProp(const TObject* instance, const UnicodeString& name) {
  const TPropInfo& p = FindProp(instance, name);
  if (p.Kind == TTypeKind::tkUString) return p.GetStr(instance);
  if (p.Kind == TTypeKind::tkLString) return UTF8ToUnicode(p.GetAnsi(instance));
  TypeError(name);
}

// 8-bit text is converted to UTF-8 here, because SetPropValue takes only a std::string for it.
// Other kinds go on to SetPropValue, which raises the type error where needed.
void SetStrProp(TObject* instance, const UnicodeString& name, const UnicodeString& value) {
  const TPropInfo& p = FindProp(instance, name);
  if (p.Kind == TTypeKind::tkLString && p.SetAnsi)
    p.SetAnsi(instance, UnicodeToUTF8(value));
  else
    SetPropValue(instance, name, value);
}

long double GetFloatProp(const TObject* instance, const UnicodeString& name) {
  const TPropInfo& p = FindProp(instance, name);
  if (p.Kind != TTypeKind::tkFloat) TypeError(name);
  return p.GetFloat(instance);
}

void SetFloatProp(TObject* instance, const UnicodeString& name, long double value) {
  SetPropValue(instance, name, value);
}

TObject* GetObjectProp(const TObject* instance, const UnicodeString& name) {
  const TPropInfo& p = FindProp(instance, name);
  if (p.Kind != TTypeKind::tkClass) TypeError(name);
  return p.GetObj(instance);
}

UnicodeString GetEnumProp(const TObject* instance, const UnicodeString& name) {
  const TPropInfo& p = FindProp(instance, name);
  if (p.Kind != TTypeKind::tkEnumeration) TypeError(name);
  // An ordinal outside the named range yields an empty string, not an exception.
  return GetEnumName(*p.EnumType, static_cast<Integer>(p.GetOrd(instance)));
}

void SetEnumProp(TObject* instance, const UnicodeString& name, const UnicodeString& value) {
  const TPropInfo& p = FindProp(instance, name);
  if (p.Kind != TTypeKind::tkEnumeration || !p.SetOrd) TypeError(name);
  Integer ord = GetEnumValue(*p.EnumType, value);
  // Names the rejected value, not the property.
  if (ord < 0) throw EPropertyError(Format(u"Invalid property element: %s", {value}));
  p.SetOrd(instance, ord);
}

UnicodeString GetSetProp(const TObject* instance, const UnicodeString& name, bool brackets) {
  const TPropInfo& p = FindProp(instance, name);
  if (p.Kind != TTypeKind::tkSet) TypeError(name);
  return SetToString(*p.EnumType, static_cast<UInt64>(p.GetOrd(instance)), brackets);
}

void SetSetProp(TObject* instance, const UnicodeString& name, const UnicodeString& value) {
  const TPropInfo& p = FindProp(instance, name);
  if (p.Kind != TTypeKind::tkSet || !p.SetOrd) TypeError(name);
  // The whole text is parsed before the setter runs, so an unknown name raises and leaves the
  // property as it was.
  p.SetOrd(instance, static_cast<Int64>(StringToSet(*p.EnumType, value)));
}
