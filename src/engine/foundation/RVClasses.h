// The engine's small containers: an owning object list, integer and colour lists, a UTF-16
// string list and a memory stream that grows in large steps.
#pragma once

#include <functional>

#include "Classes.h"

// A list that owns its objects: deleting an entry or clearing the list frees the objects.
class TRVList : public TList {
  RV_DECLARE_CLASS(TRVList)
 public:
  // Answers below 0, 0 or above 0 for (list item, object looked for).
  using TRVCompareFunc = std::function<int(void* item, void* toFind)>;
  TRVList() = default;
  ~TRVList() override;
  void Clear() override;
  void Delete(Integer index) override;
  // Removes the entry without freeing its object.
  void DeleteAsPointer(Integer index);
  // Removes the first entry holding item without freeing it (the caller takes it back).
  Integer Remove(void* item);
  void SortPointers();
  // Bisection search of a list sorted by compare; -1 when the object is not there.
  Integer Find(void* toFind, const TRVCompareFunc& compare) const;
};

// Signed 32-bit integers (index maps, style numbers).
class TRVIntegerList : public TList {
  RV_DECLARE_CLASS(TRVIntegerList)
 public:
  TRVIntegerList() = default;
  static TRVIntegerList* CreateEx(Integer count, Integer value);
  static TRVIntegerList* CreateCopy(const TRVIntegerList& source);
  Integer Add(Integer value);
  void Insert(Integer index, Integer value);
  Integer Get(Integer index) const;
  void Put(Integer index, Integer value);
  Integer operator[](Integer index) const { return Get(index); }
  Integer IndexOf(Integer value) const;
  Integer AddUnique(Integer value);
  void Assign(const TRVIntegerList& source);
  void InitWith(Integer value, Integer count);
  void Fill(Integer value);
  void Sort();
  bool AreAllEqualTo(Integer value) const;
  bool IsIdentityMap() const;
  // For every i: map[item i] := i. Entries that fall outside map raise the list-index error.
  void FillReverseMap(TRVIntegerList& map) const;
  // A 32-bit little-endian count, then each value as a 32-bit little-endian integer.
  void SaveToStream(TStream& stream) const;
  // Raises EReadError when the stream ends before the count or the values it announces.
  void LoadFromStream(TStream& stream);

 private:
  static void* ToPtr(Integer v) { return reinterpret_cast<void*>(static_cast<NativeInt>(v)); }
  static Integer FromPtr(void* p) { return static_cast<Integer>(reinterpret_cast<NativeInt>(p)); }
};

// 32-bit colour values, each at most once.
class TRVColorList : public TRVIntegerList {
  RV_DECLARE_CLASS(TRVColorList)
 public:
  // Adds the colour unless it is the no-colour value 0x1FFFFFFF or already listed.
  void AddUnique(Integer color);
};

class TRVStringList : public TStringList {
  RV_DECLARE_CLASS(TRVStringList)
 public:
  TRVStringList() = default;
  void AddUnicodeString(const UnicodeString& s) { Add(s); }
  Integer AddUnicodeStringWithObject(const UnicodeString& s, TObject* obj) { return AddObject(s, obj); }
  UnicodeString GetUnicodeString(Integer index) const { return Get(index); }
  bool FindUnicodeString(const UnicodeString& s, Integer& index) const { return Find(s, index); }
  Integer IndexOfUnicodeString(const UnicodeString& s) const { return IndexOf(s); }
};

// A memory stream whose capacity is a multiple of 256 KB and grows, when a write goes beyond it,
// by half of what it holds (never less than a step), so that writing a document piece by piece
// rarely reallocates: a part of many megabytes is copied a few times, not once per step. Reading,
// seeking, loading and saving are the platform memory stream's; the step differs, and bytes that
// writing past the end or growing the size adds read as zeros.
class TRVMemoryStream : public TMemoryStream {
  RV_DECLARE_CLASS(TRVMemoryStream)
 public:
  static constexpr Int64 MemoryDelta = 262144;
  TRVMemoryStream() = default;
  ~TRVMemoryStream() override;
  Integer Write(const void* buffer, Integer count) override;
  void SetSize(Int64 newSize) override;

 protected:
  void* Realloc(Int64& newCapacity) override;
};

