// Lists, string lists, streams and text encodings of the platform.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "System.h"

// ---------------------------------------------------------------------------------------------
// TList: a list of pointers. Index errors raise EListError "List index out of bounds (%d)".

class TList : public TObject {
  RV_DECLARE_CLASS(TList)
 public:
  using TListSortCompare = std::function<int(void*, void*)>;
  TList() = default;
  ~TList() override;
  Integer Add(void* item);
  void Insert(Integer index, void* item);
  virtual void Delete(Integer index);
  virtual void Clear();
  void Exchange(Integer index1, Integer index2);
  void Move(Integer curIndex, Integer newIndex);
  Integer IndexOf(const void* item) const;
  Integer Remove(void* item);
  void* Extract(void* item);
  void* First() const { return Get(0); }
  void* Last() const { return Get(FCount() - 1); }
  void* Get(Integer index) const;
  void Put(Integer index, void* item);
  void* operator[](Integer index) const { return Get(index); }
  Integer Count() const { return FCount(); }
  void SetCount(Integer newCount);
  Integer Capacity() const { return static_cast<Integer>(FList.capacity()); }
  void SetCapacity(Integer newCapacity);
  void Sort(const TListSortCompare& compare);
  void Pack();  // removes nil entries
  void Assign(const TList& source);
  void** List() { return FList.data(); }

 protected:
  Integer FCount() const { return static_cast<Integer>(FList.size()); }
  [[noreturn]] static void Error(const char16_t* msg, Integer data);
  std::vector<void*> FList;
};

// ---------------------------------------------------------------------------------------------
// Text encodings: the byte-order mark picks UTF-8, UTF-16 LE or BE; anything else is read in the
// system ANSI code page.

class TEncoding {
 public:
  enum class Kind { Ansi, UTF8, UTF16LE, UTF16BE, CodePage };
  static TEncoding* Default();           // the system ANSI code page
  static TEncoding* ANSI() { return Default(); }
  static TEncoding* UTF8();               // writes the mark EF BB BF
  static TEncoding* Unicode();            // UTF-16 LE with FF FE
  static TEncoding* BigEndianUnicode();   // UTF-16 BE with FE FF
  static TEncoding* GetEncoding(Cardinal codePage);  // a shared instance per page
  Kind GetKind() const { return FKind; }
  Cardinal CodePage() const { return FCodePage; }
  std::string GetPreamble() const;
  std::string GetBytes(const UnicodeString& s) const;
  UnicodeString GetString(const std::string& bytes) const;
  // Recognises a byte-order mark at the start of bytes; sets preambleLength (0 when none) and
  // returns the encoding it names, or nullptr when there is none.
  static TEncoding* DetectBOM(const std::string& bytes, size_t& preambleLength);

 private:
  TEncoding(Kind kind, Cardinal cp) : FKind(kind), FCodePage(cp) {}
  Kind FKind;
  Cardinal FCodePage;
};

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse state of input events, in the platform's order.

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand, ssHorizontal };
using TShiftState = TSet<TShiftStateItem>;
// Horizontal placement of a text inside a wider area.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// ---------------------------------------------------------------------------------------------
// Streams

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
  RV_DECLARE_CLASS(TStream)
 public:
  ~TStream() override;
  // Reads up to count bytes; returns how many were read.
  virtual Integer Read(void* buffer, Integer count) = 0;
  virtual Integer Write(const void* buffer, Integer count) = 0;
  virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;
  virtual Int64 GetSize();
  virtual void SetSize(Int64 newSize);
  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 pos) { Seek(pos, soBeginning); }
  Int64 Size() { return GetSize(); }
  // Read or write exactly count bytes, else EReadError "Stream read error" / EWriteError.
  void ReadBuffer(void* buffer, Integer count);
  void WriteBuffer(const void* buffer, Integer count);
  // Copies count bytes from source (0: all of source, from its beginning); returns the count.
  Int64 CopyFrom(TStream& source, Int64 count);
  // Convenience for byte strings.
  void WriteString(const std::string& bytes) { WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size())); }
  std::string ReadAll();  // from the position to the end
};

// A stream over memory that another object owns or that a descendant manages.
class TCustomMemoryStream : public TStream {
  RV_DECLARE_CLASS(TCustomMemoryStream)
 public:
  Integer Read(void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SaveToStream(TStream& stream);
  void SaveToFile(const UnicodeString& fileName);
  void* Memory() const { return FMemory; }

 protected:
  void SetPointer(void* ptr, Int64 size) {
    FMemory = ptr;
    FSize = size;
  }
  void* FMemory = nullptr;
  Int64 FSize = 0;
  Int64 FPosition = 0;
};

// Its block is a multiple of 8 KB; writing beyond it grows it by half (at least to what the
// write needs). SetCapacity and SetSize take the capacity asked for (rounded up to the step), and
// a capacity equal to the size exactly.
class TMemoryStream : public TCustomMemoryStream {
  RV_DECLARE_CLASS(TMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  Integer Write(const void* buffer, Integer count) override;
  void SetSize(Int64 newSize) override;
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const UnicodeString& fileName);
  Int64 Capacity() const { return FCapacity; }
  void SetCapacity(Int64 newCapacity);
  // The bytes as a string (a copy).
  std::string Bytes() const { return std::string(static_cast<const char*>(FMemory), static_cast<size_t>(FSize)); }

 protected:
  virtual void* Realloc(Int64& newCapacity);
  // Makes room for a write that ends at needed (beyond the capacity).
  void GrowFor(Int64 needed);
  Int64 FCapacity = 0;
};

// A read-only stream over memory that the caller owns and leaves unchanged while the stream lives
// (a part of a larger stream read in place, without a copy). Writing raises the write error.
class TPointerStream : public TCustomMemoryStream {
  RV_DECLARE_CLASS(TPointerStream)
 public:
  TPointerStream(const void* Ptr, Int64 Size) { SetPointer(const_cast<void*>(Ptr), Size); }
  Integer Write(const void* buffer, Integer count) override { return 0; }
};

// A read-only stream over a byte string it owns (handy for tests and parsers).
class TBytesStream : public TMemoryStream {
  RV_DECLARE_CLASS(TBytesStream)
 public:
  explicit TBytesStream(const std::string& bytes = std::string());
};

enum : Word {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
  RV_DECLARE_CLASS(TFileStream)
 public:
  // Raises EFOpenError "Cannot open file "%s". %s" or EFCreateError for fmCreate.
  TFileStream(const UnicodeString& fileName, Word mode);
  ~TFileStream() override;
  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  void SetSize(Int64 newSize) override;
  const UnicodeString& FileName() const { return FFileName; }

 private:
  UnicodeString FFileName;
  int FHandle = -1;
};

// Decodes text bytes line by line: a byte-order mark picks the encoding, else encoding (nullptr:
// the system ANSI code page); lines end with CR LF, LF or CR, with no empty line after a final
// break (the lines a string list reads). Each line goes to onLine as it is decoded, so that a
// reader that keeps only some lines never holds the whole text. Returns the encoding used.
TEncoding* ForEachTextLine(const std::string& bytes, TEncoding* encoding,
                           const std::function<void(UnicodeString& line)>& onLine);

// ---------------------------------------------------------------------------------------------
// String lists

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TObject {
  RV_DECLARE_CLASS(TStrings)
 public:
  ~TStrings() override;
  virtual Integer Count() const = 0;
  virtual UnicodeString Get(Integer index) const = 0;
  virtual void Put(Integer index, const UnicodeString& s);
  virtual TObject* GetObject(Integer index) const;
  virtual void PutObject(Integer index, TObject* obj);
  virtual void Clear() = 0;
  virtual void Delete(Integer index) = 0;
  virtual void Insert(Integer index, const UnicodeString& s) = 0;
  virtual void InsertObject(Integer index, const UnicodeString& s, TObject* obj);
  virtual Integer Add(const UnicodeString& s);
  virtual Integer AddObject(const UnicodeString& s, TObject* obj);
  virtual Integer IndexOf(const UnicodeString& s) const;
  virtual void Exchange(Integer index1, Integer index2);
  virtual void Move(Integer curIndex, Integer newIndex);
  void AddStrings(const TStrings& strings);
  virtual void Assign(const TStrings& source);
  Integer IndexOfName(const UnicodeString& name) const;
  Integer IndexOfObject(const TObject* obj) const;
  // Name=value lines (separator "=" by default).
  UnicodeString Names(Integer index) const;
  UnicodeString ValueFromIndex(Integer index) const;
  UnicodeString Values(const UnicodeString& name) const;
  void SetValue(const UnicodeString& name, const UnicodeString& value);
  Char NameValueSeparator = u'=';
  // Lines joined by LineBreak (CR LF), with one after the last line.
  UnicodeString Text() const;
  void SetText(const UnicodeString& text);
  UnicodeString CommaText() const;
  void SetCommaText(const UnicodeString& text);
  UnicodeString DelimitedText(Char delimiter = u',', Char quote = u'"') const;
  UnicodeString LineBreak = u"\r\n";
  // Files and streams: reading detects a byte-order mark (UTF-8, UTF-16 LE or BE) or else uses
  // encoding (nullptr: the system ANSI code page); lines end with CR LF, LF or CR. Writing uses
  // encoding (nullptr: the one the strings were read with, else ANSI), writes its mark and ends
  // every line, the last one included, with LineBreak. SaveToFile replaces the file only once the
  // new content is complete.
  void LoadFromFile(const UnicodeString& fileName, TEncoding* encoding = nullptr);
  void LoadFromStream(TStream& stream, TEncoding* encoding = nullptr);
  void LoadFromBytes(const std::string& bytes, TEncoding* encoding = nullptr);
  void SaveToFile(const UnicodeString& fileName, TEncoding* encoding = nullptr) const;
  void SaveToStream(TStream& stream, TEncoding* encoding = nullptr) const;
  std::string SaveToBytes(TEncoding* encoding = nullptr) const;
  TEncoding* Encoding() const { return FEncoding; }
  bool WriteBOM = true;
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }
  UnicodeString operator[](Integer index) const { return Get(index); }
  // Integer data attached in the object slot (row numbers, flags): stored as the pointer value.
  NativeInt GetInt(Integer index) const { return reinterpret_cast<NativeInt>(GetObject(index)); }
  void SetInt(Integer index, NativeInt value) { PutObject(index, reinterpret_cast<TObject*>(value)); }

 protected:
  virtual void SetUpdateState(bool updating) {}
  [[noreturn]] static void Error(const char16_t* msg, Integer data);
  // Splits text into lines at CR LF, LF or CR (no empty line after a final break).
  static std::vector<UnicodeString> SplitLines(const UnicodeString& text);
  virtual void SetLines(std::vector<UnicodeString>&& lines);
  mutable TEncoding* FEncoding = nullptr;
  Integer FUpdateCount = 0;
};

class TStringList : public TStrings {
  RV_DECLARE_CLASS(TStringList)
 public:
  using TStringListSortCompare = std::function<int(TStringList& list, Integer index1, Integer index2)>;
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
  ~TStringList() override;
  Integer Count() const override { return static_cast<Integer>(FList.size()); }
  UnicodeString Get(Integer index) const override;
  void Put(Integer index, const UnicodeString& s) override;
  TObject* GetObject(Integer index) const override;
  void PutObject(Integer index, TObject* obj) override;
  void Clear() override;
  void Delete(Integer index) override;
  void Insert(Integer index, const UnicodeString& s) override;
  void InsertObject(Integer index, const UnicodeString& s, TObject* obj) override;
  Integer Add(const UnicodeString& s) override;
  Integer AddObject(const UnicodeString& s, TObject* obj) override;
  Integer IndexOf(const UnicodeString& s) const override;
  void Exchange(Integer index1, Integer index2) override;
  void Move(Integer curIndex, Integer newIndex) override;
  // Bisection search of a sorted list; index is where s is or would be inserted.
  virtual bool Find(const UnicodeString& s, Integer& index) const;
  virtual void Sort();
  // Sorts with compare(list, i, j) < 0 meaning item i goes before item j; ties keep their order.
  virtual void CustomSort(const TStringListSortCompare& compare);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  TDuplicates Duplicates = dupIgnore;
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool value) { FOwnsObjects = value; }
  std::function<void(TObject*)> OnChange;
  std::function<void(TObject*)> OnChanging;
  // Direct access to a line, for code that reads many rows.
  const UnicodeString& Ref(Integer index) const;
  // Room for this many lines; the number of lines itself gives back what is not used.
  Integer Capacity() const { return static_cast<Integer>(FList.capacity()); }
  void SetCapacity(Integer newCapacity);
  // Appends text to the line where it is: the line's storage grows by steps, so that many
  // additions to one line cost what they add. Refused on a sorted list, as Put is.
  void AppendTo(Integer index, const UnicodeString& text);

 protected:
  // Compares two strings as the list does (case-sensitive or not, linguistic).
  virtual Integer CompareStrings(const UnicodeString& s1, const UnicodeString& s2) const;
  void SetUpdateState(bool updating) override;
  void Changed();
  void Changing();
  void SetLines(std::vector<UnicodeString>&& lines) override;

 private:
  struct Item {
    UnicodeString str;
    TObject* obj = nullptr;
  };
  void CheckIndex(Integer index) const;
  void InsertItem(Integer index, const UnicodeString& s, TObject* obj);
  std::vector<Item> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
};
