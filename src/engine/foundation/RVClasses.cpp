#include "RVClasses.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

RV_IMPLEMENT_CLASS(TRVList, TList)
RV_IMPLEMENT_CLASS(TRVIntegerList, TList)
RV_IMPLEMENT_CLASS(TRVColorList, TRVIntegerList)
RV_IMPLEMENT_CLASS(TRVStringList, TStringList)
RV_IMPLEMENT_CLASS(TRVMemoryStream, TMemoryStream)

// ---------------------------------------------------------------------------------------------
// TRVList

TRVList::~TRVList() { TRVList::Clear(); }

void TRVList::Clear() {
  // Entries are detached before their objects are freed, so that a destructor that looks at
  // this list never meets a freed object.
  std::vector<void*> items;
  items.swap(FList);
  for (void* p : items) delete static_cast<TObject*>(p);
}

void TRVList::Delete(Integer index) {
  void* p = Get(index);
  TList::Delete(index);
  delete static_cast<TObject*>(p);
}

void TRVList::DeleteAsPointer(Integer index) { TList::Delete(index); }

Integer TRVList::Remove(void* item) {
  Integer i = IndexOf(item);
  if (i >= 0) DeleteAsPointer(i);
  return i;
}

void TRVList::SortPointers() { std::sort(FList.begin(), FList.end(), std::less<void*>()); }

Integer TRVList::Find(void* toFind, const TRVCompareFunc& compare) const {
  Integer low = 0, high = FCount() - 1;
  while (low <= high) {
    Integer mid = (low + high) / 2;
    int r = compare(FList[mid], toFind);
    if (r < 0)
      low = mid + 1;
    else if (r > 0)
      high = mid - 1;
    else
      return mid;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// TRVIntegerList

TRVIntegerList* TRVIntegerList::CreateEx(Integer count, Integer value) {
  auto* list = new TRVIntegerList();
  list->InitWith(value, count);
  return list;
}

TRVIntegerList* TRVIntegerList::CreateCopy(const TRVIntegerList& source) {
  auto* list = new TRVIntegerList();
  list->Assign(source);
  return list;
}

Integer TRVIntegerList::Add(Integer value) { return TList::Add(ToPtr(value)); }
void TRVIntegerList::Insert(Integer index, Integer value) { TList::Insert(index, ToPtr(value)); }
Integer TRVIntegerList::Get(Integer index) const { return FromPtr(TList::Get(index)); }
void TRVIntegerList::Put(Integer index, Integer value) { TList::Put(index, ToPtr(value)); }

Integer TRVIntegerList::IndexOf(Integer value) const {
  for (Integer i = 0; i < FCount(); i++)
    if (FromPtr(FList[i]) == value) return i;
  return -1;
}

Integer TRVIntegerList::AddUnique(Integer value) {
  Integer i = IndexOf(value);
  return i >= 0 ? i : Add(value);
}

void TRVIntegerList::Assign(const TRVIntegerList& source) {
  if (&source == this) return;
  FList = source.FList;
}

void TRVIntegerList::InitWith(Integer value, Integer count) {
  FList.clear();
  if (count <= 0) return;
  SetCapacity(count);
  FList.assign(static_cast<size_t>(count), ToPtr(value));
}

void TRVIntegerList::Fill(Integer value) { std::fill(FList.begin(), FList.end(), ToPtr(value)); }

void TRVIntegerList::Sort() {
  // Compared as values, not as their difference: a difference of two far-apart values
  // overflows and would put them in the wrong order.
  std::sort(FList.begin(), FList.end(), [](void* a, void* b) { return FromPtr(a) < FromPtr(b); });
}

bool TRVIntegerList::AreAllEqualTo(Integer value) const {
  for (void* p : FList)
    if (FromPtr(p) != value) return false;
  return true;
}

bool TRVIntegerList::IsIdentityMap() const {
  for (Integer i = 0; i < FCount(); i++)
    if (FromPtr(FList[i]) != i) return false;
  return true;
}

void TRVIntegerList::FillReverseMap(TRVIntegerList& map) const {
  for (Integer i = 0; i < FCount(); i++) map.Put(FromPtr(FList[i]), i);
}

namespace {
void PutLE32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
int32_t GetLE32(const unsigned char* p) {
  return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
}  // namespace

void TRVIntegerList::SaveToStream(TStream& stream) const {
  std::string bytes(4 * (static_cast<size_t>(FCount()) + 1), '\0');
  auto* p = reinterpret_cast<unsigned char*>(bytes.data());
  PutLE32(p, static_cast<uint32_t>(FCount()));
  for (Integer i = 0; i < FCount(); i++) PutLE32(p + 4 * (i + 1), static_cast<uint32_t>(FromPtr(FList[i])));
  stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
}

void TRVIntegerList::LoadFromStream(TStream& stream) {
  unsigned char head[4];
  stream.ReadBuffer(head, 4);
  Integer count = GetLE32(head);
  // The count comes from outside: it must fit in what the stream still holds before anything
  // is allocated or the list is touched.
  Int64 remaining = stream.Size() - stream.Position();
  if (count < 0 || Int64(count) * 4 > remaining) throw EReadError(RTLConsts::SReadError);
  std::string bytes(static_cast<size_t>(count) * 4, '\0');
  if (count > 0) stream.ReadBuffer(bytes.data(), count * 4);
  FList.clear();
  SetCapacity(count);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (Integer i = 0; i < count; i++) FList.push_back(ToPtr(GetLE32(p + 4 * i)));
}

// ---------------------------------------------------------------------------------------------
// TRVColorList

void TRVColorList::AddUnique(Integer color) {
  constexpr Integer clNone = 0x1FFFFFFF;
  if (color != clNone && IndexOf(color) < 0) Add(color);
}

// ---------------------------------------------------------------------------------------------
// TRVMemoryStream

TRVMemoryStream::~TRVMemoryStream() = default;

void* TRVMemoryStream::Realloc(Int64& newCapacity) {
  if (newCapacity > INT64_MAX - MemoryDelta) throw EStreamError(RTLConsts::SMemoryStreamError);
  // A capacity equal to the size is taken exactly: the stream is being trimmed to its content.
  if (newCapacity > 0 && newCapacity != FSize)
    newCapacity = (newCapacity + (MemoryDelta - 1)) / MemoryDelta * MemoryDelta;
  if (newCapacity == FCapacity) return FMemory;
  if (newCapacity == 0) {
    std::free(FMemory);
    return nullptr;
  }
  if (static_cast<UInt64>(newCapacity) > SIZE_MAX) throw EStreamError(RTLConsts::SMemoryStreamError);
  // realloc keeps the old block when it fails, so the stream stays as it was.
  void* p = std::realloc(FMemory, static_cast<size_t>(newCapacity));
  if (!p) throw EStreamError(RTLConsts::SMemoryStreamError);
  return p;
}

void TRVMemoryStream::SetSize(Int64 newSize) {
  Int64 oldSize = FSize;
  TMemoryStream::SetSize(newSize);
  // Grown bytes read as zeros, never as whatever the block held before.
  if (FSize > oldSize) std::memset(static_cast<char*>(FMemory) + oldSize, 0, static_cast<size_t>(FSize - oldSize));
}

Integer TRVMemoryStream::Write(const void* buffer, Integer count) {
  if (FPosition < 0 || count < 0) return 0;
  // Seek does not limit the position; a write that would end beyond the largest position
  // cannot be held.
  if (FPosition > INT64_MAX - count) throw EStreamError(RTLConsts::SMemoryStreamError);
  Int64 pos = FPosition + count;
  if (pos <= 0) return 0;
  if (pos > FSize) {
    if (pos > FCapacity) GrowFor(pos);
    // A write after a seek beyond the end leaves a gap; it reads as zeros, never as stale bytes.
    if (FPosition > FSize) std::memset(static_cast<char*>(FMemory) + FSize, 0, static_cast<size_t>(FPosition - FSize));
    FSize = pos;
  }
  if (count > 0) std::memcpy(static_cast<char*>(FMemory) + FPosition, buffer, static_cast<size_t>(count));
  FPosition = pos;
  return count;
}
