// The binary component stream ("TPF0"): TWriter writes a component with its published
// properties (TypInfo.h), its defined properties and its children; TReader reads it back into an
// existing root or into components of registered classes.
//
// Stream layout: "TPF0", then a component: [0xF0|flags prefix] class name, component name
// (short strings), properties (name + value) up to a 0 byte, child components up to a 0 byte.
// Values are one kind byte and little-endian data (TValueType).
//
// Readers of outside data: every length is checked against what the stream holds (a short
// stream raises EReadError "Stream read error"), nesting of components, collections and lists is
// bounded (MaxDepth), and a component or collection item is created only of a class that is
// registered (RegisterClass), derives from what that place needs and, when the reader has
// AllowedClasses, derives from one of them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Persistent.h"

class TStream;
class TMemoryStream;

enum TValueType : Byte {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

enum TFilerFlag { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

// 80-bit x87 extended floats as the stream stores them.
void ExtendedToBytes(long double value, Byte out[10]);
long double BytesToExtended(const Byte in[10]);

class TFiler : public TObject {
  RV_DECLARE_CLASS(TFiler)
 public:
  using TReaderProc = std::function<void(TReader&)>;
  using TWriterProc = std::function<void(TWriter&)>;
  using TStreamProc = std::function<void(TStream&)>;
  // bufSize is accepted for callers that give one; the filer reads and writes the stream
  // directly, so the stream's position is always the filer's.
  explicit TFiler(TStream& stream, Integer bufSize = 4096);
  ~TFiler() override;
  TStream& Stream() const { return FStream; }
  TComponent* Root() const { return FRoot; }
  void SetRoot(TComponent* root) { FRoot = root; }
  // Properties that a class keeps outside its published ones (TPersistent::DefineProperties).
  // The writer writes the property when hasData; the reader calls readData when the property
  // being read has this name.
  virtual void DefineProperty(const UnicodeString& name, const TReaderProc& readData,
                              const TWriterProc& writeData, bool hasData) = 0;
  // Binary properties: a vaBinary value of an Int32 length and the bytes.
  virtual void DefineBinaryProperty(const UnicodeString& name, const TStreamProc& readData,
                                    const TStreamProc& writeData, bool hasData) = 0;

 protected:
  TStream& FStream;
  TComponent* FRoot = nullptr;
};

// ---------------------------------------------------------------------------------------------

class TWriter : public TFiler {
  RV_DECLARE_CLASS(TWriter)
 public:
  explicit TWriter(TStream& stream, Integer bufSize = 4096);
  ~TWriter() override;
  // Owned child components are written after the properties unless IgnoreChildren.
  bool IgnoreChildren = false;

  // "TPF0" and the root with everything it holds (no ancestor: every stored property is
  // compared with its default only).
  void WriteDescendent(TComponent* root, TComponent* ancestor = nullptr);
  void WriteRootComponent(TComponent* root) { WriteDescendent(root, nullptr); }
  void WriteSignature();
  // One component: header, properties, children (through its WriteState).
  void WriteComponent(TComponent* component);
  void WriteData(TComponent* instance);
  // The published and defined properties of an object, each under the current property path.
  void WriteProperties(TPersistent* instance);
  void WriteCollection(TCollection* value);

  void DefineProperty(const UnicodeString& name, const TReaderProc& readData, const TWriterProc& writeData,
                      bool hasData) override;
  void DefineBinaryProperty(const UnicodeString& name, const TStreamProc& readData, const TStreamProc& writeData,
                            bool hasData) override;

  // Values.
  void WriteValue(TValueType value);
  void WriteInteger(Integer value);  // smallest of vaInt8, vaInt16, vaInt32
  void WriteInteger(Int64 value);    // as an Integer when it fits, else vaInt64
  void WriteBoolean(bool value);
  void WriteFloat(long double value);  // vaExtended
  void WriteSingle(float value);
  void WriteDouble(double value);
  void WriteCurrency(Int64 tenThousandths);
  void WriteDate(double value);
  // ASCII text as vaString (up to 255) or vaLString; anything else as vaUTF8String.
  void WriteString(const UnicodeString& value);
  void WriteWideString(const UnicodeString& value);
  void WriteUTF8String(const std::string& utf8);
  // 8-bit text as it stands: vaString or vaLString.
  void WriteAnsiString(const std::string& bytes);
  // "True", "False", "nil" and "Null" (any case) get their own kinds; other names vaIdent.
  void WriteIdent(const UnicodeString& ident);
  // vaSet, the names, an empty name.
  void WriteSet(const std::vector<UnicodeString>& names);
  void WriteBinary(const std::string& bytes);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  // A short string: one length byte and up to 255 bytes of UTF-8.
  void WriteStr(const UnicodeString& value);
  void Write(const void* buffer, Integer count);
  // Names of properties are written under this path ("Font." while a sub-object is written).
  const UnicodeString& PropPath() const { return FPropPath; }

 private:
  void WriteProperty(TPersistent* instance, const TPropInfo& prop);
  // The name by which a reference to component is written: its name when the root owns it,
  // "Owner" for the root, "OwnerName.Name" otherwise; empty when it has no usable name.
  UnicodeString ComponentReference(TComponent* component) const;
  void WritePropName(const UnicodeString& name);
  template <typename T>
  void WriteKindLE(TValueType kind, T bits);  // the kind byte, then bits little-endian
  UnicodeString FPropPath;
  Integer FDepth = 0;
};

// ---------------------------------------------------------------------------------------------

class TReader : public TFiler {
  RV_DECLARE_CLASS(TReader)
 public:
  // Called for an error while a property is read (unknown property, bad value, unknown class of
  // a collection item...). The value has been skipped already; set handled to go on with the
  // next property, leave it false to let the error end the reading.
  using TReaderError = std::function<void(TReader& reader, const UnicodeString& message, bool& handled)>;
  // May give the class of a component by name (before the registry is asked); what it gives
  // must still pass AllowedClasses.
  using TFindComponentClassEvent = std::function<void(TReader& reader, const UnicodeString& className, TClass& cls)>;

  explicit TReader(TStream& stream, Integer bufSize = 4096);
  ~TReader() override;

  TReaderError OnError;
  TFindComponentClassEvent OnFindComponentClass;
  // When not empty, components and collection items are created only of classes that derive
  // from one of these (on top of being registered).
  std::vector<TClass> AllowedClasses;
  // Nesting of components, collections, lists and property paths that the reader accepts.
  Integer MaxDepth = 64;

  // "TPF0", then the root: read into root when given (its class name is not checked, its name
  // is taken unless another component of its owner has it), else into a new component of the
  // registered class the stream names. Loaded() is called for every component read. On an
  // error a component created here is freed; a given root keeps what was read into it.
  TComponent* ReadRootComponent(TComponent* root);
  void ReadSignature();
  // One component (header, properties, children). With component nil it is created of its
  // class, owned by the current owner; on an error that component is freed again. A component
  // given here is told Loaded once per reading after the whole stream, so it must live until
  // then (a defined property may read several entries into one such component).
  TComponent* ReadComponent(TComponent* component);
  // The properties up to the list end and the children up to theirs.
  void ReadData(TComponent* instance);
  // The items of a collection value (after its vaCollection byte): each item is added to the
  // collection and its properties read. The collection is cleared first unless the value is
  // empty.
  void ReadCollection(TCollection* collection);
  // One property (name and value) into instance; errors go to OnError.
  void ReadProperty(TPersistent* instance);

  void DefineProperty(const UnicodeString& name, const TReaderProc& readData, const TWriterProc& writeData,
                      bool hasData) override;
  void DefineBinaryProperty(const UnicodeString& name, const TStreamProc& readData, const TStreamProc& writeData,
                            bool hasData) override;

  // Values. Each raises EReadError "Invalid property value" when the value there is of another
  // kind; the value is consumed either way.
  TValueType ReadValue();
  TValueType NextValue();
  bool EndOfList();
  void ReadListBegin();
  void ReadListEnd();
  Integer ReadInteger();  // any integer kind that fits
  Int64 ReadInt64();
  bool ReadBoolean();      // vaTrue, vaFalse
  long double ReadFloat();  // any float or integer kind
  float ReadSingle();
  double ReadDouble();
  Int64 ReadCurrency();  // ten-thousandths
  double ReadDate();
  UnicodeString ReadString();  // any string kind (8-bit ones in the system code page)
  std::string ReadAnsiString();  // 8-bit kinds as they stand; the others in the system code page
  // vaIdent, and the names of vaFalse, vaTrue, vaNil and vaNull.
  UnicodeString ReadIdent();
  // The names of a set value. A set cannot hold more names than its enumeration has values:
  // past maxNames the rest of the value is skipped without being kept and EReadError "Invalid
  // property value" is raised.
  std::vector<UnicodeString> ReadSet(Integer maxNames = MaxInt);
  std::string ReadBinary();
  UnicodeString ReadStr();  // a short string (UTF-8, or the system code page when invalid)
  std::string ReadStrBytes();
  void SkipValue();
  void Read(void* buffer, Integer count);  // exactly count bytes, else EReadError
  // The component whose properties are read now, and the name of the property being read
  // (without its path).
  TComponent* CurrentComponent() const { return FCurrent; }
  const UnicodeString& PropName() const { return FPropName; }
  TComponent* Owner() const { return FOwner; }
  void SetOwner(TComponent* owner) { FOwner = owner; }
  TComponent* Parent() const { return FParent; }
  void SetParent(TComponent* parent) { FParent = parent; }

 private:
  friend struct TReaderDepth;
  void ReadPrefix(Integer& flags, Integer& childPos);
  TClass FindComponentClass(const UnicodeString& className, TClass base);
  TComponent* CreateComponent(const UnicodeString& className, TComponent* owner);
  void ReadPropValue(TPersistent* instance, const TPropInfo& prop);
  void ReadDefinedProperty(TPersistent* instance);
  // A reference to another component by the name the writer gave it; nullptr when it is not
  // among the root's components.
  TComponent* FindReference(const UnicodeString& ident) const;
  void ResolveFixups();
  void SkipBytes(Int64 count);
  void CheckAvailable(Int64 count);
  [[noreturn]] void PropValueError();
  // The kind byte just read does not fit: step back, skip the whole value, raise.
  [[noreturn]] void WrongKind();
  [[noreturn]] void PropertyError(const UnicodeString& name);
  void EnterLevel();
  void LeaveLevel() { --FDepth; }
  Int64 ReadInt64Value(TValueType kind);
  bool HandleError(const Exception& e);

  TComponent* FOwner = nullptr;
  TComponent* FParent = nullptr;
  TComponent* FCurrent = nullptr;
  UnicodeString FPropName;
  bool FPropTaken = false;  // a defined property's reader took the current value
  bool FCanHandleExcepts = false;
  Integer FDepth = 0;
  std::vector<TComponent*> FLoaded;
  // References of components read here that named a component not read yet.
  struct TFixup {
    TComponent* Instance;
    const TPropInfo* Prop;
    UnicodeString Name;
  };
  std::vector<TFixup> FFixups;
};

// Helpers over a whole stream.
void WriteComponentToStream(TStream& stream, TComponent* component);
// Raises the reader's errors; returns the component read (root when given).
TComponent* ReadComponentFromStream(TStream& stream, TComponent* root,
                                    const std::vector<TClass>& allowedClasses = {},
                                    const TReader::TReaderError& onError = nullptr);
