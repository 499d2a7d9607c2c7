/*
 * Saves a tree of components to a binary stream and builds it again from one. A component is
 * written as its class name, its name, a list of properties and a list of children; a value starts
 * with a kind byte, so the reader can step over one it cannot use. The reader collects the
 * components read and the references it could not resolve yet; ReadRootComponent sets those once
 * the tree is complete and then calls Loaded. FCanHandleExcepts records whether the stream
 * position is still known after an error, and so whether OnError may let reading continue. The
 * stream must be able to seek.
 */
#include "ComponentStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Classes.h"
#include "CodePage.h"
#include "SysUtils.h"

namespace {
const char16_t* const SInvalidImage = u"Invalid stream format";
const char16_t* const SInvalidPropertyValue = u"Invalid property value";
const char16_t* const SInvalidPropertyPath = u"Invalid property path";
const char16_t* const SUnknownProperty = u"Property %s does not exist";
const char16_t* const SReadOnlyProperty = u"Property is read-only";
const char16_t* const SNestingTooDeep = u"Invalid stream format: nesting too deep";
const char16_t* const SAncestorNotFound = u"Ancestor for '%s' not found";

// Checks the shape of the sequences: the lead byte gives the length (0xC3 >> 5 is 6, so two bytes)
// and the rest must be of the form 10xxxxxx. A sequence cut off by the end of the string fails; an
// empty string passes.
bool IsValidUTF8(const std::string& s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    for (int k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// The bytes carry no mark of their encoding, so it is judged from their form: C3 A9 passes as
// UTF-8, while a lone E9 announces three bytes that are not there and is read in the system page
// instead.
UnicodeString DecodeShortString(const std::string& bytes) {
  // Streams of this format carry names as UTF-8; older writers used the system code page.
  return IsValidUTF8(bytes) ? UTF8ToUnicode(bytes) : CodePageToUnicode(bytes, GetACP());
}

bool IsAscii(const UnicodeString& s) {
  for (Char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool IsIntegerKind(TValueType v) { return v == vaInt8 || v == vaInt16 || v == vaInt32 || v == vaInt64; }

// Writes the low byte first whatever the byte order of the machine. The value is widened to 64
// bits before the shift, so the same expression serves each width, including a single byte.
template <typename T>
void PutLE(Byte* p, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<Byte>(static_cast<UInt64>(v) >> (8 * i));
}
}  // namespace

// ---------------------------------------------------------------------------------------------

void ExtendedToBytes(long double value, Byte out[10]) {
  // The layout is a 64-bit mantissa whose top bit is the explicit integer bit, then a word with 15
  // bits of exponent and the sign. Zero needs no branch: mantissa and exponent stay 0 and only the
  // sign is added.
  std::memset(out, 0, 10);
  UInt64 mant = 0;
  unsigned exp = 0;
  bool negative = std::signbit(value);
  if (std::isnan(value)) {
    exp = 0x7FFF;
    mant = 0xC000000000000000ULL;
  } else if (std::isinf(value)) {
    exp = 0x7FFF;
    mant = 0x8000000000000000ULL;
  } else if (value != 0) {
    int e = 0;
    long double m = std::frexp(std::fabs(value), &e);  // m in [0.5, 1)
    // As m is below 1, the scaled value is below 2^64 and fits. For 1.0, frexp gives m = 0.5 and e
    // = 1, so the mantissa is 2^63 and the biased exponent 1 - 1 + 16383 = 16383.
    mant = static_cast<UInt64>(std::ldexp(m, 64));
    int biased = e - 1 + 16383;
    if (biased >= 0x7FFF) {
      exp = 0x7FFF;
      mant = 0x8000000000000000ULL;
    } else if (biased <= 0) {
      // Too small for a normal exponent: the mantissa is shifted down to the scale of exponent 1,
      // which a stored exponent of 0 stands for. A biased exponent of 0 shifts by 1. Shifts of 64
      // or more are undefined in C++, so they are answered with 0 directly.
      int shift = 1 - biased;
      mant = shift >= 64 ? 0 : mant >> shift;
      exp = 0;
    } else {
      exp = static_cast<unsigned>(biased);
    }
  }
  PutLE<UInt64>(out, mant);
  PutLE<Word>(out + 8, static_cast<Word>(exp | (negative ? 0x8000 : 0)));
}

long double BytesToExtended(const Byte in[10]) {
  UInt64 mant = 0;
  for (int i = 7; i >= 0; --i) mant = (mant << 8) | in[i];
  unsigned expSign = in[8] | (in[9] << 8);
  bool negative = (expSign & 0x8000) != 0;
  int exp = static_cast<int>(expSign & 0x7FFF);
  long double v;
  // The shift drops the explicit integer bit: with nothing left below it the value is an infinity,
  // otherwise a NaN. In the last branch an exponent of 0 counts as 1, matching the shift made when
  // writing. For 1.0 the result is 2^63 scaled by 16383 - 16383 - 63, which is 1 again.
  if (exp == 0x7FFF)
    v = (mant << 1) == 0 ? HUGE_VALL : NAN;
  else if (exp == 0 && mant == 0)
    v = 0;
  else
    v = std::ldexp(static_cast<long double>(mant), (exp == 0 ? 1 : exp) - 16383 - 63);
  return negative ? -v : v;
}

// ---------------------------------------------------------------------------------------------
// TFiler

RV_IMPLEMENT_CLASS(TFiler, TObject)
RV_IMPLEMENT_CLASS(TWriter, TFiler)
RV_IMPLEMENT_CLASS(TReader, TFiler)

TFiler::TFiler(TStream& stream, Integer bufSize) : FStream(stream) {}
TFiler::~TFiler() = default;

// ---------------------------------------------------------------------------------------------
// TWriter

TWriter::TWriter(TStream& stream, Integer bufSize) : TFiler(stream, bufSize) {}
TWriter::~TWriter() = default;

// Goes straight to the stream with nothing held back. DefineBinaryProperty depends on that: it
// hands the bare stream to a callback between two writes of its own, and its positions would be
// off if bytes were still waiting here.
void TWriter::Write(const void* buffer, Integer count) { FStream.WriteBuffer(buffer, count); }

void TWriter::WriteValue(TValueType value) {
  Byte b = value;
  Write(&b, 1);
}

void TWriter::WriteSignature() { Write("TPF0", 4); }

void TWriter::WriteDescendent(TComponent* root, TComponent* ancestor) {
  // Must be set before anything is written, since ComponentReference names components as seen from
  // the root and WriteData passes the root to GetChildren.
  FRoot = root;
  WriteSignature();
  WriteComponent(root);
}

void TWriter::WriteComponent(TComponent* component) {
  // The depth is shared with WriteProperties, so nested components and nested sub-objects count
  // against one limit of 256. The count is taken back before the throw, as the handler below is
  // not yet in force.
  if (++FDepth > 256) {
    --FDepth;
    throw EWriteError(SNestingTooDeep);
  }
  // A component that is already being written keeps its csWriting flag when this call ends; only
  // the call that set the flag removes it, on the normal path and on an exception alike.
  bool wasWriting = component->ComponentState().Contains(TComponentStateFlag::csWriting);
  component->Include(TComponentStateFlag::csWriting);
  try {
    component->WriteState(*this);
  } catch (...) {
    if (!wasWriting) component->Exclude(TComponentStateFlag::csWriting);
    --FDepth;
    throw;
  }
  if (!wasWriting) component->Exclude(TComponentStateFlag::csWriting);
  --FDepth;
}

void TWriter::WriteData(TComponent* instance) {
  WriteStr(instance->ClassName());
  WriteStr(instance->Name());
  WriteProperties(instance);
  // Two lists follow the names, properties and then children, and both get their end mark even
  // when IgnoreChildren leaves the second one empty, because ReadData expects to consume two ends.
  WriteListEnd();
  if (!IgnoreChildren) instance->GetChildren([this](TComponent* child) { WriteComponent(child); }, FRoot);
  WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* instance) {
  if (++FDepth > 256) {
    --FDepth;
    throw EWriteError(SNestingTooDeep);
  }
  try {
    // Published properties come first, and only those that IsStoredProp accepts. DefineProperties
    // then calls back into DefineProperty and DefineBinaryProperty of this writer for the data the
    // class keeps outside its published properties.
    for (const TPropInfo* prop : GetPropList(instance->ClassType()))
      if (IsStoredProp(instance, *prop)) WriteProperty(instance, *prop);
    instance->DefineProperties(*this);
  } catch (...) {
    --FDepth;
    throw;
  }
  --FDepth;
}

// Puts the path of the enclosing sub-objects in front: inside a sub-object Font the path is
// "Font.", so its property Size is written as "Font.Size". ReadProperty takes the name apart again
// at the dots.
void TWriter::WritePropName(const UnicodeString& name) { WriteStr(FPropPath + name); }

// The name is written only once it is certain that a value follows. A name without a value would
// make the reader take the next name for the value and lose its place, so the class branch can
// leave without writing either.
void TWriter::WriteProperty(TPersistent* instance, const TPropInfo& prop) {
  UnicodeString name = UTF8ToUnicode(prop.Name);
  switch (prop.Kind) {
    case TTypeKind::tkInteger: {
      Int64 v = prop.GetOrd(instance);
      WritePropName(name);
      UnicodeString ident;
      // A symbolic name is preferred when the property can supply one. Otherwise the low 32 bits
      // are written as a signed number: an unsigned 4294967295 goes out as -1, and ReadPropValue
      // turns it back by its cast to uint32_t.
      if (prop.ToIdent && prop.ToIdent(static_cast<Integer>(v), ident))
        WriteIdent(ident);
      else
        WriteInteger(static_cast<Integer>(static_cast<uint32_t>(v)));
      break;
    }
    case TTypeKind::tkInt64:
      WritePropName(name);
      WriteInteger(prop.GetOrd(instance));
      break;
    case TTypeKind::tkEnumeration: {
      Int64 v = prop.GetOrd(instance);
      WritePropName(name);
      if (prop.IsBoolean)
        WriteBoolean(v != 0);
      else
        WriteIdent(GetEnumName(*prop.EnumType, static_cast<Integer>(v)));
      break;
    }
    case TTypeKind::tkSet: {
      auto bits = static_cast<UInt64>(prop.GetOrd(instance));
      std::vector<UnicodeString> names;
      // Bit i stands for the element with ordinal i, so bits 5 writes the names of elements 0 and
      // 2. The bound of 64 keeps the shift within the width of the word.
      for (Integer i = 0; i < prop.EnumType->Count && i < 64; ++i)
        if (bits & (UInt64(1) << i)) names.push_back(GetEnumName(*prop.EnumType, i));
      WritePropName(name);
      WriteSet(names);
      break;
    }
    case TTypeKind::tkFloat: {
      long double v = prop.GetFloat(instance);
      WritePropName(name);
      // Currency is stored as a whole number of ten-thousandths, so 1.5 becomes 15000 and carries
      // no binary fraction. What is neither currency, date nor single goes out in the ten-byte
      // form.
      if (prop.FloatType == TFloatType::ftCurr)
        WriteCurrency(Round(v * 10000.0L));
      else if (prop.IsDate)
        WriteDate(static_cast<double>(v));
      else if (prop.FloatType == TFloatType::ftSingle)
        WriteSingle(static_cast<float>(v));
      else
        WriteFloat(v);
      break;
    }
    case TTypeKind::tkUString:
      WritePropName(name);
      WriteString(prop.GetStr(instance));
      break;
    case TTypeKind::tkLString:
      WritePropName(name);
      WriteAnsiString(prop.GetAnsi(instance));
      break;
    case TTypeKind::tkClass: {
      TObject* obj = prop.GetObj(instance);
      if (!obj) break;
      if (auto* ref = dynamic_cast<TComponent*>(obj)) {
        // A reference to another component, by name as seen from the root.
        const UnicodeString value = ComponentReference(ref);
        // A component without a usable name gives an empty reference; the property is then left
        // out altogether rather than written with a value that names nothing.
        if (!value.empty()) {
          WritePropName(name);
          WriteIdent(value);
        }
      } else if (auto* sub = dynamic_cast<TPersistent*>(obj)) {
        // A sub-object's own properties under "Name.", then, for a collection, its items.
        UnicodeString saved = FPropPath;
        FPropPath += name + u".";
        try {
          WriteProperties(sub);
        } catch (...) {
          FPropPath = saved;
          throw;
        }
        FPropPath = saved;
        // A collection is written twice over: its own published properties have gone out above
        // under dotted names, and its items follow here under the plain property name, with the
        // path already restored.
        if (auto* coll = dynamic_cast<TCollection*>(obj)) {
          WritePropName(name);
          WriteCollection(coll);
        }
      }
      break;
    }
  }
}

// The nearest description wins: a plain name for a component the root owns, "Owner" for the root
// itself, then "OwnerName.Name" for one owned elsewhere. FindReference is the counterpart and can
// follow the dotted form when that owner is the root or one of its components.
UnicodeString TWriter::ComponentReference(TComponent* component) const {
  if (component->Owner() && component->Owner() == FRoot) return component->Name();
  if (component == FRoot) return u"Owner";
  if (component->Owner() && !component->Owner()->Name().empty() && !component->Name().empty())
    return component->Owner()->Name() + u"." + component->Name();
  if (!component->Name().empty()) return component->Name() + u".Owner";
  return UnicodeString();
}

void TWriter::WriteCollection(TCollection* value) {
  WriteValue(vaCollection);
  UnicodeString saved = FPropPath;
  // Names inside an item are relative to the item, so the outer path must not be put in front of
  // them. The path is put back on both ways out, since the caller goes on writing properties of
  // the enclosing object.
  FPropPath.clear();
  try {
    if (value)
      for (Integer i = 0; i < value->Count(); ++i) {
        WriteListBegin();
        WriteProperties(value->Items(i));
        WriteListEnd();
      }
    WriteListEnd();
  } catch (...) {
    FPropPath = saved;
    throw;
  }
  FPropPath = saved;
}

void TWriter::DefineProperty(const UnicodeString& name, const TReaderProc&, const TWriterProc& writeData, bool hasData) {
  // The writer uses only the writing callback; the reader's override of the same method uses only
  // the reading one. That lets a class describe its data once in DefineProperties for both
  // directions.
  if (hasData && writeData) {
    WritePropName(name);
    writeData(*this);
  }
}

void TWriter::DefineBinaryProperty(const UnicodeString& name, const TStreamProc&, const TStreamProc& writeData,
                                   bool hasData) {
  if (hasData && writeData) {
    WritePropName(name);
    // The value is written in place, its length filled in afterwards.
    WriteValue(vaBinary);
    const Int64 start = FStream.Position();
    int32_t len = 0;
    Write(&len, 4);
    writeData(FStream);
    const Int64 end = FStream.Position();
    // The four bytes of the length itself are not counted: with start at 100 and 20 bytes of data,
    // end is 124 and the length 20. The final seek to end matters, as later writes would otherwise
    // overwrite the data.
    if (end - start - 4 > INT32_MAX) throw EWriteError(RTLConsts::SWriteError);
    len = static_cast<int32_t>(end - start - 4);
    FStream.Seek(start, soBeginning);
    Write(&len, 4);
    FStream.Seek(end, soBeginning);
  }
}

// The type T fixes how many bytes follow the kind, so it has to agree with what the reader takes
// for that kind. Kind and value leave in one write.
template <typename T>
void TWriter::WriteKindLE(TValueType kind, T bits) {
  Byte buf[1 + sizeof(T)];
  buf[0] = kind;
  PutLE<T>(buf + 1, bits);
  Write(buf, static_cast<Integer>(sizeof(buf)));
}

void TWriter::WriteInteger(Integer value) {
  // The smallest kind that holds the value is chosen, by signed range because the reader extends
  // the sign: 127 takes one byte, 128 takes two, 40000 takes four.
  if (value >= -128 && value <= 127)
    WriteKindLE<Byte>(vaInt8, static_cast<Byte>(value));
  else if (value >= -32768 && value <= 32767)
    WriteKindLE<Word>(vaInt16, static_cast<Word>(value));
  else
    WriteKindLE<uint32_t>(vaInt32, static_cast<uint32_t>(value));
}

void TWriter::WriteInteger(Int64 value) {
  // Values that fit 32 bits go to the shorter kinds; 2147483648 is the first positive one to need
  // vaInt64. Readers therefore have to accept any integer kind, as ReadInt64 does.
  if (value >= INT32_MIN && value <= INT32_MAX)
    WriteInteger(static_cast<Integer>(value));
  else
    WriteKindLE<UInt64>(vaInt64, static_cast<UInt64>(value));
}

void TWriter::WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }

void TWriter::WriteFloat(long double value) {
  Byte buf[11];
  buf[0] = vaExtended;
  ExtendedToBytes(value, buf + 1);
  Write(buf, 11);
}

void TWriter::WriteSingle(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  WriteKindLE<uint32_t>(vaSingle, bits);
}

void TWriter::WriteDouble(double value) {
  UInt64 bits;
  std::memcpy(&bits, &value, 8);
  WriteKindLE<UInt64>(vaDouble, bits);
}

void TWriter::WriteCurrency(Int64 tenThousandths) { WriteKindLE<UInt64>(vaCurrency, static_cast<UInt64>(tenThousandths)); }

void TWriter::WriteDate(double value) {
  UInt64 bits;
  std::memcpy(&bits, &value, 8);
  WriteKindLE<UInt64>(vaDate, bits);
}

void TWriter::WriteAnsiString(const std::string& bytes) {
  // The short form has a single length byte, so 255 bytes still fit it and 256 bytes switch to
  // vaLString with a four-byte length.
  if (bytes.size() <= 255) {
    Byte head[2] = {vaString, static_cast<Byte>(bytes.size())};
    Write(head, 2);
  } else {
    WriteKindLE<uint32_t>(vaLString, static_cast<uint32_t>(bytes.size()));
  }
  Write(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TWriter::WriteUTF8String(const std::string& utf8) {
  WriteKindLE<uint32_t>(vaUTF8String, static_cast<uint32_t>(utf8.size()));
  Write(utf8.data(), static_cast<Integer>(utf8.size()));
}

void TWriter::WriteString(const UnicodeString& value) {
  // ReadString decodes vaString and vaLString through the system code page, which may differ on
  // the machine that reads. Only ASCII text is written that way; other text goes as vaUTF8String,
  // which does not depend on the page.
  if (IsAscii(value))
    WriteAnsiString(UnicodeToUTF8(value));
  else
    WriteUTF8String(UnicodeToUTF8(value));
}

void TWriter::WriteWideString(const UnicodeString& value) {
  // The count is in UTF-16 units, not bytes: "AB" is written with count 2 and then the four bytes
  // 41 00 42 00.
  WriteKindLE<uint32_t>(vaWString, static_cast<uint32_t>(value.size()));
  std::string bytes(value.size() * 2, '\0');
  for (size_t i = 0; i < value.size(); ++i) {
    bytes[2 * i] = static_cast<char>(value[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(value[i] >> 8);
  }
  Write(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TWriter::WriteIdent(const UnicodeString& ident) {
  // These words have kinds of their own and take a single byte with no text. The comparison
  // ignores case, and ReadIdent gives back the spelling used here, so "TRUE" returns as "True".
  if (SameText(ident, u"False"))
    WriteValue(vaFalse);
  else if (SameText(ident, u"True"))
    WriteValue(vaTrue);
  else if (SameText(ident, u"nil"))
    WriteValue(vaNil);
  else if (SameText(ident, u"Null"))
    WriteValue(vaNull);
  else {
    WriteValue(vaIdent);
    WriteStr(ident);
  }
}

void TWriter::WriteSet(const std::vector<UnicodeString>& names) {
  WriteValue(vaSet);
  // An empty name is the end mark of the set, so an empty element name is passed over; written
  // out, it would end the set early and leave the remaining names to be read as properties.
  for (const UnicodeString& n : names)
    if (!n.empty()) WriteStr(n);
  WriteStr(u"");
}

void TWriter::WriteBinary(const std::string& bytes) {
  WriteKindLE<uint32_t>(vaBinary, static_cast<uint32_t>(bytes.size()));
  Write(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TWriter::WriteStr(const UnicodeString& value) {
  std::string bytes = UnicodeToUTF8(value);
  // The length is a single byte, which limits a name to 255 bytes of UTF-8, not 255 characters.
  if (bytes.size() > 255) bytes.resize(255);
  Byte len = static_cast<Byte>(bytes.size());
  Write(&len, 1);
  Write(bytes.data(), len);
}

// ---------------------------------------------------------------------------------------------
// TReader

namespace {
// Restores the reader's owner, parent and current component when a level is left.
struct TReaderScope {
  TReader& r;
  TComponent* owner;
  TComponent* parent;
  explicit TReaderScope(TReader& reader) : r(reader), owner(reader.Owner()), parent(reader.Parent()) {}
  // Runs on an exception too, so a child that fails to load does not leave its own owner and
  // parent in force for what is read next.
  ~TReaderScope() {
    r.SetOwner(owner);
    r.SetParent(parent);
  }
};
}  // namespace

TReader::TReader(TStream& stream, Integer bufSize) : TFiler(stream, bufSize) {}
TReader::~TReader() = default;

void TReader::Read(void* buffer, Integer count) {
  if (count <= 0) return;
  FStream.ReadBuffer(buffer, count);
}

// Called before a string is allocated for a length taken from the stream, so that a damaged length
// ends in a read error rather than in a huge allocation.
void TReader::CheckAvailable(Int64 count) {
  Int64 left = FStream.Size() - FStream.Position();
  if (count < 0 || count > left) throw EReadError(RTLConsts::SReadError);
}

void TReader::SkipBytes(Int64 count) {
  CheckAvailable(count);
  FStream.Seek(count, soCurrent);
}

void TReader::EnterLevel() {
  // The count is undone before the throw, so callers enter the level outside their try block and
  // call LeaveLevel only for a level that was really entered. Clearing FCanHandleExcepts keeps
  // OnError from passing over this error.
  if (++FDepth > MaxDepth) {
    --FDepth;
    FCanHandleExcepts = false;
    throw EReadError(SNestingTooDeep);
  }
}

void TReader::PropValueError() { throw EReadError(SInvalidPropertyValue); }

// To be called when just the kind byte has been read. It steps back onto that byte so that
// SkipValue sees the whole value, then throws with the stream at the next item; this is what lets
// OnError continue with the following property.
void TReader::WrongKind() {
  FStream.Seek(-1, soCurrent);
  SkipValue();
  PropValueError();
}

void TReader::PropertyError(const UnicodeString& name) {
  SkipValue();
  throw EReadError(Format(SUnknownProperty, {name}));
}

TValueType TReader::ReadValue() {
  Byte b;
  Read(&b, 1);
  return static_cast<TValueType>(b);
}

// Looks at the kind without consuming it, by reading it and stepping back one byte. EndOfList
// rests on this, so a loop that ends by it still has to call ReadListEnd to take the end mark.
TValueType TReader::NextValue() {
  TValueType v = ReadValue();
  FStream.Seek(-1, soCurrent);
  return v;
}

bool TReader::EndOfList() { return NextValue() == vaNull; }

void TReader::ReadListBegin() {
  if (ReadValue() != vaList) {
    WrongKind();
  }
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) {
    WrongKind();
  }
}

// Reads only the data; the kind byte must have been consumed already. Results are sign-extended,
// so a byte FF of vaInt8 is -1, and callers that use it for lengths cast to uint32_t. It also
// serves as a plain four- or eight-byte read for floats.
Int64 TReader::ReadInt64Value(TValueType kind) {
  Byte buf[8];
  switch (kind) {
    case vaInt8:
      Read(buf, 1);
      return static_cast<int8_t>(buf[0]);
    case vaInt16:
      Read(buf, 2);
      return static_cast<int16_t>(buf[0] | (buf[1] << 8));
    case vaInt32: {
      Read(buf, 4);
      uint32_t u = 0;
      for (int i = 3; i >= 0; --i) u = (u << 8) | buf[i];
      return static_cast<int32_t>(u);
    }
    case vaInt64: {
      Read(buf, 8);
      UInt64 u = 0;
      for (int i = 7; i >= 0; --i) u = (u << 8) | buf[i];
      return static_cast<Int64>(u);
    }
    default:
      return 0;
  }
}

Int64 TReader::ReadInt64() {
  TValueType kind = ReadValue();
  if (!IsIntegerKind(kind)) {
    WrongKind();
  }
  return ReadInt64Value(kind);
}

Integer TReader::ReadInteger() {
  Int64 v = ReadInt64();
  // The value has been consumed by the time the range is checked, so the stream already stands
  // behind it when the error is thrown.
  if (v < INT32_MIN || v > INT32_MAX) PropValueError();
  return static_cast<Integer>(v);
}

bool TReader::ReadBoolean() {
  TValueType kind = ReadValue();
  if (kind == vaTrue) return true;
  if (kind == vaFalse) return false;
  WrongKind();
}

long double TReader::ReadFloat() {
  TValueType kind = ReadValue();
  Byte buf[10];
  switch (kind) {
    case vaExtended:
      Read(buf, 10);
      return BytesToExtended(buf);
    case vaDouble:
    case vaDate: {
      auto u = static_cast<UInt64>(ReadInt64Value(vaInt64));
      double d;
      std::memcpy(&d, &u, 8);
      return d;
    }
    case vaSingle: {
      // The sign extension done by the integer read does no harm: the cast keeps the low 32 bits,
      // which are the bit pattern of the float.
      auto u = static_cast<uint32_t>(ReadInt64Value(vaInt32));
      float f;
      std::memcpy(&f, &u, 4);
      return f;
    }
    case vaCurrency:
      return static_cast<long double>(ReadInt64Value(vaInt64)) / 10000.0L;
    default:
      if (IsIntegerKind(kind)) return static_cast<long double>(ReadInt64Value(kind));
      WrongKind();
  }
}

float TReader::ReadSingle() { return static_cast<float>(ReadFloat()); }
double TReader::ReadDouble() { return static_cast<double>(ReadFloat()); }
double TReader::ReadDate() { return static_cast<double>(ReadFloat()); }

Int64 TReader::ReadCurrency() {
  // A stored currency is taken as its integer, without a detour through floating point. Other
  // numbers are scaled and rounded: 1.5 as a float gives 15000.
  if (NextValue() == vaCurrency) {
    ReadValue();
    return ReadInt64Value(vaInt64);
  }
  long double v = ReadFloat() * 10000.0L;
  // The limit lies just under the largest Int64. Written as a negated comparison it also refuses a
  // NaN, for which no comparison holds.
  if (!(std::fabs(v) < 9.2e18L)) PropValueError();
  return Round(v);
}

std::string TReader::ReadStrBytes() {
  Byte len;
  Read(&len, 1);
  std::string s(len, '\0');
  Read(s.data(), len);
  return s;
}

UnicodeString TReader::ReadStr() { return DecodeShortString(ReadStrBytes()); }

std::string TReader::ReadAnsiString() {
  // Only peeks, because ReadString wants to read the kind itself. The two byte-string kinds are
  // returned as they lie in the stream, with no conversion; wide and UTF-8 strings are converted
  // to the system page.
  TValueType kind = NextValue();
  if (kind == vaString || kind == vaLString) {
    ReadValue();
    if (kind == vaString) return ReadStrBytes();
    uint32_t len = static_cast<uint32_t>(ReadInt64Value(vaInt32));
    CheckAvailable(len);
    std::string s(len, '\0');
    Read(s.data(), static_cast<Integer>(len));
    return s;
  }
  return UnicodeToCodePage(ReadString(), GetACP());
}

UnicodeString TReader::ReadString() {
  TValueType kind = ReadValue();
  switch (kind) {
    case vaString:
      return CodePageToUnicode(ReadStrBytes(), GetACP());
    case vaLString:
    case vaUTF8String: {
      Int64 len = static_cast<uint32_t>(ReadInt64Value(vaInt32));
      CheckAvailable(len);
      std::string s(static_cast<size_t>(len), '\0');
      Read(s.data(), static_cast<Integer>(len));
      return kind == vaUTF8String ? UTF8ToUnicode(s) : CodePageToUnicode(s, GetACP());
    }
    case vaWString: {
      Int64 count = static_cast<uint32_t>(ReadInt64Value(vaInt32));
      // The count is held in 64 bits, so doubling the largest 32-bit count does not wrap round and
      // slip past the check.
      CheckAvailable(count * 2);
      std::string s(static_cast<size_t>(count * 2), '\0');
      Read(s.data(), static_cast<Integer>(count * 2));
      UnicodeString w(static_cast<size_t>(count), u'\0');
      for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<Char>(static_cast<Byte>(s[2 * i]) | (static_cast<Byte>(s[2 * i + 1]) << 8));
      return w;
    }
    default:
      WrongKind();
  }
}

UnicodeString TReader::ReadIdent() {
  TValueType kind = ReadValue();
  switch (kind) {
    case vaIdent: return ReadStr();
    case vaFalse: return u"False";
    case vaTrue: return u"True";
    case vaNil: return u"nil";
    case vaNull: return u"Null";
    default:
      WrongKind();
  }
}

std::vector<UnicodeString> TReader::ReadSet(Integer maxNames) {
  if (ReadValue() != vaSet) {
    WrongKind();
  }
  std::vector<UnicodeString> names;
  for (;;) {
    UnicodeString s = ReadStr();
    if (s.empty()) break;
    // More names than the set has elements cannot be right. The rest is read up to the empty name
    // first, so that the error leaves the stream behind the value and the next property can still
    // be read.
    if (static_cast<Integer>(names.size()) >= maxNames) {
      while (!ReadStrBytes().empty()) {
      }
      PropValueError();
    }
    names.push_back(std::move(s));
  }
  return names;
}

std::string TReader::ReadBinary() {
  if (ReadValue() != vaBinary) {
    WrongKind();
  }
  Int64 len = static_cast<uint32_t>(ReadInt64Value(vaInt32));
  CheckAvailable(len);
  std::string s(static_cast<size_t>(len), '\0');
  Read(s.data(), static_cast<Integer>(len));
  return s;
}

void TReader::SkipValue() {
  // Iterative over nested lists so that hostile nesting cannot exhaust the stack; open counts
  // the lists not yet ended.
  Integer open = 0;
  // The body runs at least once, so a plain value takes one pass. A list holding one integer takes
  // three: the start raises open to 1, the integer is skipped, and the end brings it back to 0.
  do {
    TValueType kind = ReadValue();
    switch (kind) {
      case vaNull:  // a Null value, or the end of an open list
        if (open > 0) --open;
        break;
      case vaList:
        ++open;
        break;
      case vaInt8: SkipBytes(1); break;
      case vaInt16: SkipBytes(2); break;
      case vaInt32: SkipBytes(4); break;
      case vaExtended: SkipBytes(10); break;
      case vaString:
      case vaIdent: ReadStrBytes(); break;
      case vaFalse:
      case vaTrue:
      case vaNil: break;
      case vaBinary:
      case vaLString:
      case vaUTF8String: SkipBytes(static_cast<uint32_t>(ReadInt64Value(vaInt32))); break;
      // The length counts units of two bytes; it is widened before doubling for the same reason as
      // in ReadString.
      case vaWString: SkipBytes(2 * static_cast<Int64>(static_cast<uint32_t>(ReadInt64Value(vaInt32)))); break;
      case vaSet:
        while (!ReadStrBytes().empty()) {
        }
        break;
      case vaCollection:
        // Items: [integer] list-begin, properties (name + value), list-end; then an end.
        for (;;) {
          TValueType next = NextValue();
          if (next == vaNull) {
            ReadValue();
            break;
          }
          if (IsIntegerKind(next)) SkipValue();
          if (ReadValue() != vaList) throw EReadError(SInvalidImage);
          while (!EndOfList()) {
            ReadStrBytes();
            // A property inside an item can hold another collection, which recurses here. Lists
            // are handled by the loop, so this recursion is the part that needs the depth limit.
            EnterLevel();
            try {
              SkipValue();
            } catch (...) {
              LeaveLevel();
              throw;
            }
            LeaveLevel();
          }
          ReadValue();
        }
        break;
      case vaSingle: SkipBytes(4); break;
      case vaCurrency:
      case vaDate:
      case vaInt64:
      case vaDouble: SkipBytes(8); break;
      default:
        throw EReadError(SInvalidImage);
    }
    if (open > MaxDepth) {
      FCanHandleExcepts = false;
      throw EReadError(SNestingTooDeep);
    }
  } while (open > 0);
}

void TReader::ReadSignature() {
  char sig[4];
  Read(sig, 4);
  if (std::memcmp(sig, "TPF0", 4) != 0) throw EReadError(SInvalidImage);
}

void TReader::ReadPrefix(Integer& flags, Integer& childPos) {
  flags = 0;
  childPos = 0;
  Byte next = NextValue();
  // A byte from 0xF0 to 0xFF is a prefix with the flags in its low four bits, so 0xF1 gives flags
  // 1. Any other byte is left unread, because it is the length of the class name that follows.
  if ((next & 0xF0) == 0xF0) {
    flags = ReadValue() & 0x0F;
    if (flags & ffChildPos) childPos = ReadInteger();
  }
}

TClass TReader::FindComponentClass(const UnicodeString& className, TClass base) {
  TClass cls = nullptr;
  // The handler may supply a class before the registry is asked. Its answer gets no exemption: it
  // must have a factory, descend from base and pass AllowedClasses like a registered one.
  if (OnFindComponentClass) OnFindComponentClass(*this, className, cls);
  if (!cls) cls = GetClass(className);
  bool ok = cls && cls->Factory && cls->InheritsFrom(base);
  // An empty list means no restriction. With entries, a class passes if it is one of them or
  // descends from one.
  if (ok && !AllowedClasses.empty()) {
    ok = false;
    for (TClass allowed : AllowedClasses)
      if (cls->InheritsFrom(allowed)) ok = true;
  }
  if (!ok) throw EClassNotFound(Format(RTLConsts::SClassNotFound, {className}));
  return cls;
}

TComponent* TReader::CreateComponent(const UnicodeString& className, TComponent* owner) {
  TClass cls = FindComponentClass(className, TComponent::StaticClass());
  TObject* obj = cls->Create(owner);
  auto* component = dynamic_cast<TComponent*>(obj);
  if (!component) {
    delete obj;
    throw EClassNotFound(Format(RTLConsts::SClassNotFound, {className}));
  }
  return component;
}

TComponent* TReader::ReadRootComponent(TComponent* root) {
  ReadSignature();
  Integer flags, childPos;
  ReadPrefix(flags, childPos);
  UnicodeString className = ReadStr();
  UnicodeString name = ReadStr();
  bool created = false;
  // The class name in the stream counts only when a root has to be made; a root passed in is
  // filled as it is. The distinction is kept in created, since only a root made here may be
  // deleted on failure.
  if (!root) {
    root = CreateComponent(className, nullptr);
    created = true;
  }
  FLoaded.clear();
  FFixups.clear();
  try {
    root->Include(TComponentStateFlag::csLoading);
    root->Include(TComponentStateFlag::csReading);
    if (root->Name() != name) {
      // Another component of the same owner may have the name already; take a free one then.
      TComponent* owner = root->Owner();
      UnicodeString unique = name;
      // A name that is not an identifier is dropped, leaving the root unnamed. If the name "Form1"
      // is taken by another component of the owner, the loop tries "Form1_1", then "Form1_2",
      // until one is free.
      if (!name.empty() && !IsValidIdent(name)) unique.clear();
      for (Integer i = 1; owner && !unique.empty() && owner->FindComponent(unique) &&
                          owner->FindComponent(unique) != root;
           ++i)
        unique = name + u"_" + IntToStr(i);
      root->SetName(unique);
    }
    FRoot = root;
    FOwner = root;
    FParent = nullptr;
    FLoaded.push_back(root);
    TComponent* saved = FCurrent;
    FCurrent = root;
    EnterLevel();
    try {
      root->ReadState(*this);
    } catch (...) {
      LeaveLevel();
      FCurrent = saved;
      throw;
    }
    LeaveLevel();
    FCurrent = saved;
    // Only now are the components of the tree present, so references to ones that came later in
    // the stream can be found. It precedes the calls to Loaded, which may thus rely on those
    // references.
    ResolveFixups();
    root->Exclude(TComponentStateFlag::csReading);
  } catch (...) {
    // The queued references point into a tree that may be about to be deleted, so they go first.
    // The flags are cleared while the components still exist, which is why the root is deleted
    // last.
    FFixups.clear();
    for (TComponent* c : FLoaded) {
      c->Exclude(TComponentStateFlag::csReading);
      c->Exclude(TComponentStateFlag::csLoading);
    }
    FLoaded.clear();
    if (created) delete root;
    throw;
  }
  std::vector<TComponent*> loaded;
  // Loaded runs over a local list, so the reader's own list is already empty and cannot change
  // under the loop.
  loaded.swap(FLoaded);
  try {
    for (TComponent* c : loaded) {
      c->Exclude(TComponentStateFlag::csReading);
      c->Loaded();
    }
  } catch (...) {
    for (TComponent* c : loaded) c->Exclude(TComponentStateFlag::csLoading);
    if (created) delete root;
    throw;
  }
  return root;
}

TComponent* TReader::ReadComponent(TComponent* component) {
  EnterLevel();
  // Entries of FLoaded from this mark on are this component and whatever is read inside it, which
  // is what the handler below has to undo.
  size_t loadedMark = FLoaded.size();
  bool created = false;
  TComponent* savedCurrent = FCurrent;
  Integer flags = 0, childPos = 0;
  try {
    ReadPrefix(flags, childPos);
    UnicodeString className = ReadStr();
    UnicodeString name = ReadStr();
    if (!component && (flags & ffInherited)) {
      // A component the owner's class made itself (the stream holds only what differs from
      // its ancestor): read into it rather than make a second one of the same name.
      component = FOwner ? FOwner->FindComponent(name) : nullptr;
      if (!component) throw EReadError(Format(SAncestorNotFound, {name}));
      component->Include(TComponentStateFlag::csLoading);
      component->Include(TComponentStateFlag::csReading);
    } else if (!component) {
      component = CreateComponent(className, FOwner);
      created = true;
      // Covers a component whose creation did not register it with the owner; one that did is not
      // inserted again.
      if (FOwner && component->Owner() != FOwner) FOwner->InsertComponent(component);
      component->Include(TComponentStateFlag::csLoading);
      component->Include(TComponentStateFlag::csReading);
      component->SetName(name);
      if (FParent) component->SetParentComponent(FParent);
    } else {
      component->Include(TComponentStateFlag::csLoading);
      component->Include(TComponentStateFlag::csReading);
    }
    FLoaded.push_back(component);
    FCurrent = component;
    component->ReadState(*this);
    FCurrent = savedCurrent;
    component->Exclude(TComponentStateFlag::csReading);
    // The position is applied once the component has been read, and only under a parent, as it is
    // an index among that parent's children.
    if ((flags & ffChildPos) && FParent) FParent->SetChildOrder(component, childPos);
  } catch (...) {
    FCurrent = savedCurrent;
    // What was read inside the failed component goes with it, and so do its references.
    std::erase_if(FFixups, [&](const TFixup& f) {
      // Searches FLoaded from the mark on, so it must run before the list is cut back. An entry
      // left behind would have ResolveFixups set a property on a deleted component.
      return std::find(FLoaded.begin() + static_cast<std::ptrdiff_t>(loadedMark), FLoaded.end(), f.Instance) !=
             FLoaded.end();
    });
    for (size_t i = loadedMark; i < FLoaded.size(); ++i) {
      FLoaded[i]->Exclude(TComponentStateFlag::csReading);
      FLoaded[i]->Exclude(TComponentStateFlag::csLoading);
    }
    FLoaded.resize(loadedMark);
    if (created) delete component;
    LeaveLevel();
    // Reading broke off somewhere inside a component, so an enclosing ReadProperty must pass the
    // error on rather than offer it to OnError.
    FCanHandleExcepts = false;
    throw;
  }
  LeaveLevel();
  return component;
}

void TReader::ReadData(TComponent* instance) {
  TComponent* savedCurrent = FCurrent;
  FCurrent = instance;
  struct Restore {
    TReader& r;
    TComponent* c;
    ~Restore() { r.FCurrent = c; }
  } restoreCurrent{*this, savedCurrent};
  while (!EndOfList()) ReadProperty(instance);
  ReadListEnd();
  // Opened only after the properties, because owner and parent change for the children alone. The
  // children get what the instance names as their parent and owner, with the root as owner when it
  // names none.
  TReaderScope scope(*this);
  FParent = instance->GetChildParent();
  FOwner = instance->GetChildOwner();
  if (!FOwner) FOwner = FRoot;
  while (!EndOfList()) ReadComponent(nullptr);
  ReadListEnd();
}

bool TReader::HandleError(const Exception& e) {
  // Without an OnError handler, or with one that does not set handled, the answer is false and
  // ReadProperty throws the error on.
  if (!FCanHandleExcepts) return false;
  bool handled = false;
  if (OnError) OnError(*this, e.Message(), handled);
  return handled;
}

void TReader::ReadProperty(TPersistent* instance) {
  // Off while the name is read: if that fails, the start of the next property is unknown, and an
  // enclosing ReadProperty must not carry on. It is turned on again once the name is complete.
  FCanHandleExcepts = false;
  UnicodeString path = ReadStr();
  try {
    FCanHandleExcepts = true;
    TPersistent* target = instance;
    size_t start = 0;
    // Each part before a dot must lead to a sub-object, which becomes the target for the rest. For
    // "Font.Size" the dot is at 4, "Font" is followed, and start becomes 5, leaving "Size" to be
    // set on that object.
    for (;;) {
      size_t dot = path.find(u'.', start);
      if (dot == UnicodeString::npos) break;
      UnicodeString part = path.substr(start, dot - start);
      start = dot + 1;
      const TPropInfo* prop = GetPropInfo(target, part);
      if (!prop) {
        // No such published property: the class may define the whole dotted name itself.
        FPropName = path;
        ReadDefinedProperty(target);
        FPropName.clear();
        return;
      }
      TPersistent* next = nullptr;
      if (prop->Kind == TTypeKind::tkClass) next = dynamic_cast<TPersistent*>(prop->GetObj(target));
      if (!next) {
        // The value is passed over before the throw so that reading can resume at the next
        // property if OnError accepts the error.
        SkipValue();
        throw EReadError(SInvalidPropertyPath);
      }
      target = next;
    }
    FPropName = path.substr(start);
    const TPropInfo* prop = GetPropInfo(target, FPropName);
    if (prop)
      ReadPropValue(target, *prop);
    else
      ReadDefinedProperty(target);
  } catch (const Exception& e) {
    if (!HandleError(e)) throw;
  }
  FPropName.clear();
}

TComponent* TReader::FindReference(const UnicodeString& ident) const {
  if (!FRoot || ident.empty()) return nullptr;
  if (SameText(ident, u"Owner")) return FRoot;
  const size_t dot = ident.find(u'.');
  if (dot == UnicodeString::npos) return FRoot->FindComponent(ident);
  // "OwnerName.Name": the owner is the root itself or one of its components.
  const UnicodeString ownerName = ident.substr(0, dot), name = ident.substr(dot + 1);
  TComponent* owner = SameText(ownerName, FRoot->Name()) ? FRoot : FRoot->FindComponent(ownerName);
  return owner ? owner->FindComponent(name) : nullptr;
}

void TReader::ResolveFixups() {
  std::vector<TFixup> fixups;
  fixups.swap(FFixups);
  for (const TFixup& f : fixups) {
    TComponent* target = FindReference(f.Name);
    // A target that is still not found, or is not of the class the property takes, leaves the
    // property as it is and raises no error.
    if (target && target->ClassType()->InheritsFrom(f.Prop->PropClass)) f.Prop->SetObj(f.Instance, target);
  }
}

void TReader::ReadDefinedProperty(TPersistent* instance) {
  // A property the class keeps itself: its reader takes the value. An empty name never
  // matches, so the value after it is skipped rather than taken for the next name.
  FPropTaken = false;
  // While the class's own code reads, nobody knows how far it has got, so an error there cannot be
  // passed over. DefineBinaryProperty turns the flag on again itself once it is past the whole
  // value.
  FCanHandleExcepts = false;
  if (!FPropName.empty()) instance->DefineProperties(*this);
  FCanHandleExcepts = true;
  if (!FPropTaken) PropertyError(FPropName);
}

void TReader::ReadPropValue(TPersistent* instance, const TPropInfo& prop) {
  if (!prop.Writable()) {
    SkipValue();
    throw EReadError(SReadOnlyProperty);
  }
  switch (prop.Kind) {
    case TTypeKind::tkInteger: {
      Int64 v;
      TValueType next = NextValue();
      // False, True and nil are accepted here because WriteIdent turns identifiers of those names
      // into bare kinds; ReadIdent makes text of them again.
      if (prop.FromIdent && (next == vaIdent || next == vaString || next == vaFalse || next == vaTrue || next == vaNil)) {
        UnicodeString ident = next == vaString ? ReadString() : ReadIdent();
        Integer iv;
        if (!prop.FromIdent(ident, iv)) PropValueError();
        v = iv;
      } else {
        v = ReadInt64();
        // The lower bound is the signed one even for unsigned properties, since large unsigned
        // values are written as negative numbers: -1 passes and becomes 4294967295.
        if (v < INT32_MIN || v > (prop.IsUnsigned ? Int64(UINT32_MAX) : Int64(INT32_MAX))) PropValueError();
        if (prop.IsUnsigned) v = static_cast<uint32_t>(v);
      }
      prop.SetOrd(instance, v);
      break;
    }
    case TTypeKind::tkInt64:
      prop.SetOrd(instance, ReadInt64());
      break;
    case TTypeKind::tkEnumeration: {
      Integer ord;
      // An ordinal is checked against the number of elements, a name by looking it up. A Boolean
      // written as a bare kind takes the second way, as ReadIdent returns "True" or "False" for
      // it.
      if (IsIntegerKind(NextValue())) {
        Int64 v = ReadInt64();
        if (v < 0 || v >= prop.EnumType->Count) PropValueError();
        ord = static_cast<Integer>(v);
      } else {
        ord = GetEnumValue(*prop.EnumType, ReadIdent());
        if (ord < 0) PropValueError();
      }
      prop.SetOrd(instance, ord);
      break;
    }
    case TTypeKind::tkSet: {
      UInt64 bits = 0;
      for (const UnicodeString& name : ReadSet(prop.EnumType->Count)) {
        Integer ord = GetEnumValue(*prop.EnumType, name);
        // An unknown name gives a negative ordinal; that and one of 64 or more would make the
        // shift below undefined. A repeated name merely sets its bit again, and ordinals 0 and 2
        // together give 5.
        if (ord < 0 || ord >= 64) PropValueError();
        bits |= UInt64(1) << ord;
      }
      prop.SetOrd(instance, static_cast<Int64>(bits));
      break;
    }
    case TTypeKind::tkFloat:
      // Going through ReadCurrency rounds to four decimals whatever kind was stored: 1.23456
      // becomes 12346 ten-thousandths and is set as 1.2346.
      if (prop.FloatType == TFloatType::ftCurr)
        prop.SetFloat(instance, static_cast<long double>(ReadCurrency()) / 10000.0L);
      else
        prop.SetFloat(instance, ReadFloat());
      break;
    case TTypeKind::tkUString:
      prop.SetStr(instance, ReadString());
      break;
    case TTypeKind::tkLString:
      prop.SetAnsi(instance, ReadAnsiString());
      break;
    case TTypeKind::tkClass: {
      TValueType next = NextValue();
      const bool reference = prop.PropClass && prop.PropClass->InheritsFrom(TComponent::StaticClass());
      if (next == vaNil) {
        ReadValue();
        // An empty reference clears the property; an owned sub-object has nothing to fill.
        if (reference && prop.SetObj) prop.SetObj(instance, nullptr);
        break;
      }
      if (reference && (next == vaIdent || next == vaString)) {
        // A reference to another component, by name: "Owner" is the root, a plain name one of
        // the root's components. Others (in other roots or forms) cannot be found here and are
        // left unset, as a reference that cannot be resolved is.
        const UnicodeString ident = next == vaString ? ReadString() : ReadIdent();
        if (!prop.SetObj) break;
        // A target of the wrong class is ignored. A name not found yet is queued only for an
        // instance that is FCurrent or listed in FLoaded, since ReadComponent uses that list to
        // drop the queued references of a component that fails.
        if (TComponent* target = FindReference(ident)) {
          if (target->ClassType()->InheritsFrom(prop.PropClass)) prop.SetObj(instance, target);
        } else if (auto* holder = dynamic_cast<TComponent*>(instance);
                   holder && (holder == FCurrent ||
                              std::find(FLoaded.begin(), FLoaded.end(), holder) != FLoaded.end())) {
          // Most often a component read later in the stream (a child): resolved at the end.
          FFixups.push_back({holder, &prop, ident});
        }
        break;
      }
      if (next == vaCollection) {
        // The items go into the collection the instance already has; none is created. The kind
        // byte is taken just before ReadCollection, which therefore starts at the first item.
        auto* coll = dynamic_cast<TCollection*>(prop.GetObj(instance));
        if (!coll) {
          SkipValue();
          PropValueError();
        }
        ReadValue();
        ReadCollection(coll);
        break;
      }
      SkipValue();
      PropValueError();
    }
  }
}

void TReader::ReadCollection(TCollection* collection) {
  EnterLevel();
  collection->BeginUpdate();
  try {
    // Existing items are replaced only when the stream brings some; an empty collection in the
    // stream leaves them in place.
    if (!EndOfList()) collection->Clear();
    while (!EndOfList()) {
      // An integer may stand before an item; it is read to get past it and its value is not used.
      if (IsIntegerKind(NextValue())) ReadInt64();
      TCollectionItem* item = collection->Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    // The stream position inside a collection is lost: nothing after this can be trusted.
    FCanHandleExcepts = false;
    collection->EndUpdate();
    LeaveLevel();
    throw;
  }
  collection->EndUpdate();
  LeaveLevel();
}

void TReader::DefineProperty(const UnicodeString& name, const TReaderProc& readData, const TWriterProc&, bool) {
  // A class offers its names one after the other, and only the one that matches FPropName,
  // ignoring case, reads the value. FPropTaken keeps a second match from reading again.
  if (readData && !FPropTaken && !FPropName.empty() && SameText(name, FPropName)) {
    FPropTaken = true;
    readData(*this);
    FPropTaken = true;  // properties read inside (components in a list) must not undo it
  }
}

void TReader::DefineBinaryProperty(const UnicodeString& name, const TStreamProc& readData, const TStreamProc&, bool) {
  if (!readData || FPropTaken || FPropName.empty() || !SameText(name, FPropName)) return;
  FPropTaken = true;
  if (NextValue() != vaBinary) {
    SkipValue();
    FCanHandleExcepts = true;
    PropValueError();
  }
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&FStream)) {
    // The value is read where it lies (many small values, such as the cells of a table, would
    // otherwise each cost a copy).
    ReadValue();
    const Int64 len = static_cast<uint32_t>(ReadInt64Value(vaInt32));
    CheckAvailable(len);
    // The reader's stream is moved behind the value before the callback runs, so it does not
    // matter how much the callback reads or whether it throws. The pointer stream looks into the
    // memory of the source stream, which must stay unchanged meanwhile.
    const Int64 at = FStream.Position();
    FStream.Seek(len, soCurrent);
    TPointerStream data(static_cast<const char*>(memory->Memory()) + at, len);
    FCanHandleExcepts = true;
    readData(data);
    FPropTaken = true;
    return;
  }
  // Other streams have no memory to point into, so the value is copied and rewound to its start
  // for the callback. Here too the reader is past the value before the callback runs.
  std::string bytes = ReadBinary();
  TMemoryStream data;
  data.WriteString(bytes);
  data.SetPosition(0);
  FCanHandleExcepts = true;
  readData(data);
  FPropTaken = true;
}

// ---------------------------------------------------------------------------------------------

void WriteComponentToStream(TStream& stream, TComponent* component) {
  TWriter writer(stream, 4096);
  writer.WriteDescendent(component, nullptr);
}

TComponent* ReadComponentFromStream(TStream& stream, TComponent* root, const std::vector<TClass>& allowedClasses,
                                    const TReader::TReaderError& onError) {
  TReader reader(stream, 4096);
  // Both settings must be in place before reading starts, as the classes are checked while
  // components are created. With no root given, the result has no owner and belongs to the caller;
  // a failure arrives as an exception.
  reader.AllowedClasses = allowedClasses;
  reader.OnError = onError;
  return reader.ReadRootComponent(root);
}
