/*
 * Backs the platform's base types: rounding and scaling, the shared random generator, run-time
 * class records and the exception texts. A class record reaches its parent through a function
 * pointer, so ancestry tests walk from record to record until the root's null parent. Classes
 * entered by name go into one mutex-guarded map with lower-cased keys, which the lookups by name
 * read. Random, RandSeed and Randomize share one generator without a lock.
 */
#include "System.h"

#include <cfenv>
#include <cmath>
#include <map>
#include <mutex>
#include <random>

#include "SysUtils.h"

namespace {
std::mt19937& RandomGenerator() {
  // Built and seeded on first use, then kept for the life of the process, so a later RandSeed or
  // Randomize replaces the state that Random draws from.
  static std::mt19937 gen(std::random_device{}());
  return gen;
}
}  // namespace

Integer Random(Integer Range) {
  if (Range <= 0) return 0;
  return std::uniform_int_distribution<Integer>(0, Range - 1)(RandomGenerator());
}

void RandSeed(Cardinal Seed) { RandomGenerator().seed(Seed); }

void Randomize() { RandomGenerator().seed(std::random_device{}()); }

Int64 Round(long double value) {
  // NaN must go first: it fails both range tests below and would reach the cast, which is
  // undefined for it. Values at or past the ends saturate for the same reason.
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18L) return INT64_MAX;
  if (value <= -9.2233720368547758e18L) return INT64_MIN;
  // Halves go to the even neighbour, worked out from the value truncated toward zero: in this
  // range a long double holds that integer and the fraction left exactly (and no rounding-mode
  // call is needed, which costs more than the rest; lengths are converted by the million).
  const Int64 t = static_cast<Int64>(value);
  const long double diff = value - static_cast<long double>(t);
  // 2.5 leaves t = 2, which is even, and stays 2; 3.5 leaves t = 3, odd, and becomes 4. The next
  // line mirrors this: -3.5 gives -4 and -2.5 gives -2.
  if (diff > 0.5L || (diff == 0.5L && (t & 1) != 0)) return t + 1;
  if (diff < -0.5L || (diff == -0.5L && (t & 1) != 0)) return t - 1;
  return t;
}

Int64 Trunc(long double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18L) return INT64_MAX;
  if (value <= -9.2233720368547758e18L) return INT64_MIN;
  return static_cast<Int64>(value);
}

Integer MulDiv(Integer number, Integer numerator, Integer denominator) {
  if (denominator == 0) return -1;
  Int64 p = static_cast<Int64>(number) * numerator;
  bool negative = (p < 0) != (denominator < 0);
  UInt64 ap = p < 0 ? static_cast<UInt64>(-(p + 1)) + 1 : static_cast<UInt64>(p);
  UInt64 ad = denominator < 0 ? static_cast<UInt64>(-(static_cast<Int64>(denominator))) : denominator;
  // Adding half the divisor to the magnitude rounds halves away from zero: 7 * 1 / 2 gives (7 + 1)
  // / 2 = 4, and -7 gives -4 once the sign is put back.
  UInt64 q = (ap + ad / 2) / ad;
  // A negative result may reach 2^31, one more than a positive one. Overflow returns -1, which is
  // also a possible true result.
  if (q > static_cast<UInt64>(INT32_MAX) + (negative ? 1 : 0)) return -1;
  return negative ? static_cast<Integer>(-static_cast<Int64>(q)) : static_cast<Integer>(q);
}

// ---------------------------------------------------------------------------------------------

bool TClassRec::InheritsFrom(TClass other) const {
  // The class itself counts as its own ancestor, and records are compared by address. A null other
  // gives false, since the walk stops before comparing null.
  for (TClass c = this; c; c = c->Parent())
    if (c == other) return true;
  return false;
}

UnicodeString TClassRec::ClassName() const { return UTF8ToUnicode(Name); }

TObject::~TObject() = default;

TClass TObject::StaticClass() {
  static const TClassRec rec{"TObject", nullptr, [](TObject*) -> TObject* { return new TObject(); }};
  return &rec;
}
TClass TObject::ClassType() const { return StaticClass(); }
UnicodeString TObject::ClassName() const { return ClassType()->ClassName(); }

namespace {
struct ClassRegistry {
  std::mutex lock;
  std::map<std::string, TClass> byName;
};
ClassRegistry& Registry() {
  static ClassRegistry r;
  return r;
}
std::string RegistryKey(const std::string& name) {
  std::string k = name;
  // Folds ASCII letters alone, so the bytes of multi-byte UTF-8 characters pass unchanged and no
  // locale takes part.
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}
}  // namespace

void RegisterClass(TClass cls) {
  if (!cls) return;
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.lock);
  // emplace keeps the entry already there, so the first class registered under a name wins over
  // later ones.
  r.byName.emplace(RegistryKey(cls->Name), cls);
}

void UnRegisterClass(TClass cls) {
  if (!cls) return;
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.byName.find(RegistryKey(cls->Name));
  // The record is compared too, so a class that lost a name clash cannot remove the one that holds
  // the name.
  if (it != r.byName.end() && it->second == cls) r.byName.erase(it);
}

TClass GetClass(const UnicodeString& name) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.byName.find(RegistryKey(UnicodeToUTF8(name)));
  return it == r.byName.end() ? nullptr : it->second;
}

TClass FindClass(const UnicodeString& name) {
  TClass c = GetClass(name);
  if (!c) throw EClassNotFound(Format(RTLConsts::SClassNotFound, {name}));
  return c;
}

// ---------------------------------------------------------------------------------------------

Exception::Exception(const UnicodeString& msg) : FMessage(msg), FUtf8(UnicodeToUTF8(msg)) {}
Exception::Exception(const char* msg) : FMessage(UTF8ToUnicode(msg)), FUtf8(msg) {}
Exception::~Exception() = default;
void Exception::SetMessage(const UnicodeString& msg) {
  FMessage = msg;
  // Both copies must change together, or what() and Message() would disagree. A pointer taken from
  // what() earlier may dangle after this.
  FUtf8 = UnicodeToUTF8(msg);
}

namespace RTLConsts {
const char16_t* const SListIndexError = u"List index out of bounds (%d)";
const char16_t* const SListCapacityError = u"List capacity out of bounds (%d)";
const char16_t* const SListCountError = u"List count out of bounds (%d)";
const char16_t* const SDuplicateString = u"String list does not allow duplicates";
const char16_t* const SSortedListError = u"Operation not allowed on sorted list";
const char16_t* const SWrongEndOfCellsList = u"Wrong end of cells list";
const char16_t* const SReadError = u"Stream read error";
const char16_t* const SWriteError = u"Stream write error";
const char16_t* const SFOpenErrorEx = u"Cannot open file \"%s\". %s";
const char16_t* const SFCreateErrorEx = u"Cannot create file \"%s\". %s";
const char16_t* const SInvalidInteger = u"'%s' is not a valid integer value";
const char16_t* const SInvalidFloat = u"'%s' is not a valid floating point value";
const char16_t* const SAbstractError = u"Abstract Error";
const char16_t* const SClassNotFound = u"Class %s not found";
const char16_t* const SMemoryStreamError = u"Out of memory while expanding memory stream";
const char16_t* const SNoMappingForUnicodeCharacter =
    u"No mapping for the Unicode character exists in the target multi-byte code page";
}  // namespace RTLConsts

void AbstractError() { throw EAbstractError(RTLConsts::SAbstractError); }
