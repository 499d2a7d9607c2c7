// Basic types, rounding, sets, the object root with its meta-classes, and the exception hierarchy.
// Every other unit of the platform and of the engine stands on this one, so it includes little.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <exception>
#include <string>

using Integer = int32_t;
using Cardinal = uint32_t;
using Int64 = int64_t;
using UInt64 = uint64_t;
using Word = uint16_t;
using Byte = uint8_t;
using ShortInt = int8_t;
using SmallInt = int16_t;
using LongInt = int32_t;
using LongWord = uint32_t;
using NativeInt = intptr_t;
using NativeUInt = uintptr_t;
using Boolean = bool;
using Double = double;
using Single = float;
using Extended = long double;
using Char = char16_t;
using WideChar = char16_t;
using AnsiChar = char;
using UnicodeString = std::u16string;
using WideString = std::u16string;
using RawByteString = std::string;
using AnsiString = std::string;
using UTF8String = std::string;
using TColor = int32_t;

constexpr Integer MaxInt = 0x7FFFFFFF;

// ---------------------------------------------------------------------------------------------
// Rounding. Round is banker's rounding on long double (an exact half goes to the even
// neighbour); MulDiv is 64-bit with halves away from zero and -1 on a zero divisor;
// Trunc truncates towards zero.
Int64 Round(long double value);
Int64 Trunc(long double value);
Integer MulDiv(Integer number, Integer numerator, Integer denominator);

// ---------------------------------------------------------------------------------------------
// The process's random generator: Random(Range) gives 0 to Range - 1 (0 for a Range of 0 or
// below). It starts from a seed of its own; RandSeed makes the numbers that follow repeatable
// (tests fix it), Randomize draws a fresh seed. Main thread only, like everything it serves.
Integer Random(Integer Range);
void RandSeed(Cardinal Seed);
void Randomize();

// ---------------------------------------------------------------------------------------------
// A set over an enumeration (up to 64 values); the enumeration's order is the bit order, so that
// files that store sets as numbers read the same bits.
template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) FBits |= Bit(e);
  }
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }
  constexpr uint64_t Bits() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr TSet operator+(const TSet& o) const { return FromBits(FBits | o.FBits); }
  constexpr TSet operator-(const TSet& o) const { return FromBits(FBits & ~o.FBits); }
  constexpr TSet operator*(const TSet& o) const { return FromBits(FBits & o.FBits); }
  constexpr TSet operator+(E e) const { return FromBits(FBits | Bit(e)); }
  constexpr TSet operator-(E e) const { return FromBits(FBits & ~Bit(e)); }
  constexpr TSet& operator+=(const TSet& o) {
    FBits |= o.FBits;
    return *this;
  }
  constexpr TSet& operator-=(const TSet& o) {
    FBits &= ~o.FBits;
    return *this;
  }
  constexpr TSet& operator*=(const TSet& o) {
    FBits &= o.FBits;
    return *this;
  }
  constexpr TSet& operator+=(E e) { return Include(e); }
  constexpr TSet& operator-=(E e) { return Exclude(e); }
  constexpr bool operator==(const TSet& o) const = default;
  // True when every member of this set is also in o.
  constexpr bool SubsetOf(const TSet& o) const { return (FBits & ~o.FBits) == 0; }

 private:
  static constexpr uint64_t Bit(E e) { return uint64_t(1) << static_cast<unsigned>(e); }
  uint64_t FBits = 0;
};

// ---------------------------------------------------------------------------------------------
// The object root. Every class that registries create by name, or that asks its own class name,
// declares itself with RV_DECLARE_CLASS in its body and RV_IMPLEMENT_CLASS in its source.

class TObject;
struct TClassRec;
using TClass = const TClassRec*;

struct TClassRec {
  const char* Name;
  TClass (*ParentFn)();               // nullptr for TObject
  TObject* (*Factory)(TObject* arg);  // nullptr for classes that are not created by name
  TClass Parent() const { return ParentFn ? ParentFn() : nullptr; }
  bool InheritsFrom(TClass other) const;
  UnicodeString ClassName() const;
  // Creates an instance (arg: the owner or collection the class's constructor takes); nullptr
  // when the class has no factory.
  TObject* Create(TObject* arg = nullptr) const { return Factory ? Factory(arg) : nullptr; }
};

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject();
  static TClass StaticClass();
  virtual TClass ClassType() const;
  UnicodeString ClassName() const;
  bool InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }
  template <typename T>
  bool Is() const {
    return InheritsFrom(T::StaticClass());
  }
};

#define RV_DECLARE_CLASS(ThisClass)     \
 public:                                \
  static TClass StaticClass();          \
  TClass ClassType() const override;    \
                                        \
 private:

// A class that is never created by name.
#define RV_IMPLEMENT_CLASS(ThisClass, ParentClass)                                            \
  TClass ThisClass::StaticClass() {                                                           \
    static const TClassRec rec{#ThisClass, &ParentClass::StaticClass, nullptr};               \
    return &rec;                                                                              \
  }                                                                                           \
  TClass ThisClass::ClassType() const { return ThisClass::StaticClass(); }

// A class created by name through its default constructor.
#define RV_IMPLEMENT_CLASS_CREATABLE(ThisClass, ParentClass)                                  \
  TClass ThisClass::StaticClass() {                                                           \
    static const TClassRec rec{#ThisClass, &ParentClass::StaticClass,                         \
                               [](TObject*) -> TObject* { return new ThisClass(); }};         \
    return &rec;                                                                              \
  }                                                                                           \
  TClass ThisClass::ClassType() const { return ThisClass::StaticClass(); }

// A class created by name with one argument (its owner, collection or parent), cast to ArgType.
#define RV_IMPLEMENT_CLASS_CREATABLE_WITH(ThisClass, ParentClass, ArgType)                    \
  TClass ThisClass::StaticClass() {                                                           \
    static const TClassRec rec{#ThisClass, &ParentClass::StaticClass,                         \
                               [](TObject* a) -> TObject* {                                   \
                                 return new ThisClass(static_cast<ArgType>(a));               \
                               }};                                                            \
    return &rec;                                                                              \
  }                                                                                           \
  TClass ThisClass::ClassType() const { return ThisClass::StaticClass(); }

// The process-wide registry of classes by name (case-insensitive, ASCII names).
void RegisterClass(TClass cls);
void UnRegisterClass(TClass cls);
TClass GetClass(const UnicodeString& name);  // nullptr when not registered
TClass FindClass(const UnicodeString& name);  // raises EClassNotFound

// ---------------------------------------------------------------------------------------------
// Exceptions. Message is UTF-16; what() gives it as UTF-8.

class Exception : public std::exception {
 public:
  explicit Exception(const UnicodeString& msg);
  explicit Exception(const char* msg);  // ASCII or UTF-8
  ~Exception() override;
  const UnicodeString& Message() const { return FMessage; }
  void SetMessage(const UnicodeString& msg);
  const char* what() const noexcept override { return FUtf8.c_str(); }
  virtual const char* ExceptionClassName() const { return "Exception"; }

 private:
  UnicodeString FMessage;
  std::string FUtf8;
};

#define RV_DECLARE_EXCEPTION(Name, Base)                                          \
  class Name : public Base {                                                      \
   public:                                                                        \
    using Base::Base;                                                             \
    const char* ExceptionClassName() const override { return #Name; }             \
  };

RV_DECLARE_EXCEPTION(EAbort, Exception)
RV_DECLARE_EXCEPTION(EAbstractError, Exception)
RV_DECLARE_EXCEPTION(EAssertionFailed, Exception)
RV_DECLARE_EXCEPTION(EConvertError, Exception)
RV_DECLARE_EXCEPTION(EListError, Exception)
RV_DECLARE_EXCEPTION(EStringListError, Exception)
RV_DECLARE_EXCEPTION(EStreamError, Exception)
RV_DECLARE_EXCEPTION(EFilerError, EStreamError)
RV_DECLARE_EXCEPTION(EReadError, EFilerError)
RV_DECLARE_EXCEPTION(EWriteError, EFilerError)
RV_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
RV_DECLARE_EXCEPTION(EInvalidImage, EFilerError)
RV_DECLARE_EXCEPTION(EFileStreamError, EStreamError)
RV_DECLARE_EXCEPTION(EFOpenError, EFileStreamError)
RV_DECLARE_EXCEPTION(EFCreateError, EFileStreamError)
RV_DECLARE_EXCEPTION(EInOutError, Exception)
RV_DECLARE_EXCEPTION(EOutOfResources, Exception)
RV_DECLARE_EXCEPTION(EOutOfMemory, Exception)
RV_DECLARE_EXCEPTION(EInvalidOperation, Exception)
RV_DECLARE_EXCEPTION(EInvalidPointer, Exception)
RV_DECLARE_EXCEPTION(EInvalidCast, Exception)
RV_DECLARE_EXCEPTION(EArgumentException, Exception)
RV_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
RV_DECLARE_EXCEPTION(ERangeError, Exception)
RV_DECLARE_EXCEPTION(EIntOverflow, Exception)
RV_DECLARE_EXCEPTION(EDivByZero, Exception)
RV_DECLARE_EXCEPTION(EZeroDivide, Exception)
RV_DECLARE_EXCEPTION(EOverflow, Exception)
RV_DECLARE_EXCEPTION(EEncodingError, Exception)
RV_DECLARE_EXCEPTION(EOSError, Exception)
RV_DECLARE_EXCEPTION(EPrinter, Exception)
RV_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
RV_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)
RV_DECLARE_EXCEPTION(EComponentError, Exception)
RV_DECLARE_EXCEPTION(EPropertyError, Exception)

// The platform's error texts that several units raise.
namespace RTLConsts {
extern const char16_t* const SListIndexError;       // "List index out of bounds (%d)"
extern const char16_t* const SListCapacityError;    // "List capacity out of bounds (%d)"
extern const char16_t* const SListCountError;       // "List count out of bounds (%d)"
extern const char16_t* const SDuplicateString;      // "String list does not allow duplicates"
extern const char16_t* const SSortedListError;      // "Operation not allowed on sorted list"
extern const char16_t* const SReadError;            // "Stream read error"
extern const char16_t* const SWriteError;           // "Stream write error"
extern const char16_t* const SFOpenErrorEx;         // "Cannot open file \"%s\". %s"
extern const char16_t* const SFCreateErrorEx;       // "Cannot create file \"%s\". %s"
extern const char16_t* const SInvalidInteger;       // "'%s' is not a valid integer value"
extern const char16_t* const SInvalidFloat;         // "'%s' is not a valid floating point value"
extern const char16_t* const SAbstractError;        // "Abstract Error"
extern const char16_t* const SClassNotFound;        // "Class %s not found"
extern const char16_t* const SMemoryStreamError;    // "Out of memory while expanding memory stream"
extern const char16_t* const SWrongEndOfCellsList;  // "Wrong end of cells list"
extern const char16_t* const SNoMappingForUnicodeCharacter;  // "No mapping for the Unicode character exists in the target multi-byte code page"
}  // namespace RTLConsts

// Raises EAbstractError with the platform's text; the body of operations that a base class
// declares but only descendants implement.
[[noreturn]] void AbstractError();
