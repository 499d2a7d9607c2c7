/*
 * Implements containers and byte streams: a list of raw pointers, text encodings, memory and file
 * streams, and lists of strings with attached objects. Text is loaded as bytes, goes through
 * ForEachTextLine, which settles the encoding and cuts the lines, and ends in SetLines; saving
 * joins the lines and encodes them as they were loaded unless another encoding is given. A string
 * list reports changes through Changing and Changed, which stay silent while the update count is
 * above zero. A sorted list is searched by halving, so its lines must stay in the order of
 * CompareStrings.
 */
#include "Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CodePage.h"
#include "SysUtils.h"

namespace {
// Sorts v by less with a merge sort. Comparisons come from callers (differences of positions that
// may overflow, user callbacks) and need not be a consistent order; the C++ library's sorts may
// then read outside the range, this one never does and always ends with the same items. Ties keep
// their order.
template <typename T, typename Less>
void MergeSort(std::vector<T>& v, Less less) {
  // Works bottom-up: runs of 1, 2, 4 and so on are merged in pairs into buf, which then changes
  // places with v. For 3, 1, 2 the first pass gives 1, 3 and 2, the second 1, 2, 3.
  size_t n = v.size();
  if (n < 2) return;
  std::vector<T> buf(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // Both ends are cut to n, so the last run may be short or have no partner: with n = 5 and
      // width 2, lo = 4 gives mid = hi = 5 and the single item is just moved across.
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      // The right item goes ahead only when it is strictly less, which is what keeps ties in
      // order. The bounds are tested before each comparison, so no answer from less can push an
      // index out of its run.
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buf[k++] = less(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
      while (i < mid) buf[k++] = std::move(v[i++]);
      while (j < hi) buf[k++] = std::move(v[j++]);
    }
    v.swap(buf);
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TList

RV_IMPLEMENT_CLASS_CREATABLE(TList, TObject)

TList::~TList() = default;

void TList::Error(const char16_t* msg, Integer data) { throw EListError(Format(msg, {data})); }

Integer TList::Add(void* item) {
  FList.push_back(item);
  return FCount() - 1;
}
void TList::Insert(Integer index, void* item) {
  if (index < 0 || index > FCount()) Error(RTLConsts::SListIndexError, index);
  FList.insert(FList.begin() + index, item);
}
void TList::Delete(Integer index) {
  if (index < 0 || index >= FCount()) Error(RTLConsts::SListIndexError, index);
  FList.erase(FList.begin() + index);
}
void TList::Clear() {
  FList.clear();
  FList.shrink_to_fit();
}
void TList::Exchange(Integer index1, Integer index2) {
  if (index1 < 0 || index1 >= FCount()) Error(RTLConsts::SListIndexError, index1);
  if (index2 < 0 || index2 >= FCount()) Error(RTLConsts::SListIndexError, index2);
  std::swap(FList[index1], FList[index2]);
}
// newIndex is the place the item has once the move is done: moving 0 to 2 in A, B, C, D gives B,
// C, A, D. Both indexes are checked, curIndex by Get, before the list is touched.
void TList::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  if (newIndex < 0 || newIndex >= FCount()) Error(RTLConsts::SListIndexError, newIndex);
  void* item = Get(curIndex);
  FList.erase(FList.begin() + curIndex);
  FList.insert(FList.begin() + newIndex, item);
}
Integer TList::IndexOf(const void* item) const {
  for (Integer i = 0; i < FCount(); ++i)
    if (FList[i] == item) return i;
  return -1;
}
Integer TList::Remove(void* item) {
  Integer i = IndexOf(item);
  if (i >= 0) Delete(i);
  return i;
}
void* TList::Extract(void* item) {
  Integer i = IndexOf(item);
  if (i < 0) return nullptr;
  FList.erase(FList.begin() + i);
  return item;
}
void* TList::Get(Integer index) const {
  if (index < 0 || index >= FCount()) Error(RTLConsts::SListIndexError, index);
  return FList[index];
}
void TList::Put(Integer index, void* item) {
  if (index < 0 || index >= FCount()) Error(RTLConsts::SListIndexError, index);
  FList[index] = item;
}
// Growing fills the new places with nullptr; shrinking drops items from the end without freeing
// what they point to.
void TList::SetCount(Integer newCount) {
  if (newCount < 0) Error(RTLConsts::SListCountError, newCount);
  FList.resize(static_cast<size_t>(newCount), nullptr);
}
void TList::SetCapacity(Integer newCapacity) {
  if (newCapacity < FCount()) Error(RTLConsts::SListCapacityError, newCapacity);
  FList.reserve(static_cast<size_t>(newCapacity));
}
void TList::Sort(const TListSortCompare& compare) {
  MergeSort(FList, [&](void* a, void* b) { return compare(a, b) < 0; });
}
void TList::Pack() { FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end()); }
void TList::Assign(const TList& source) {
  if (&source != this) FList = source.FList;
}

// ---------------------------------------------------------------------------------------------
// TEncoding

TEncoding* TEncoding::Default() {
  // Built on the first call and kept until the program ends. The same holds for the three below,
  // so callers share these pointers and must not delete them.
  static TEncoding e(Kind::Ansi, CP_ACP);
  return &e;
}
TEncoding* TEncoding::UTF8() {
  static TEncoding e(Kind::UTF8, CP_UTF8);
  return &e;
}
TEncoding* TEncoding::Unicode() {
  static TEncoding e(Kind::UTF16LE, 1200);
  return &e;
}
TEncoding* TEncoding::BigEndianUnicode() {
  static TEncoding e(Kind::UTF16BE, 1201);
  return &e;
}
// Pages that have an object above map to it, so that asking for 1200 gives the same pointer as
// Unicode(). Others are made once for each number and kept in the map.
TEncoding* TEncoding::GetEncoding(Cardinal codePage) {
  if (codePage == CP_UTF8) return UTF8();
  if (codePage == 1200) return Unicode();
  if (codePage == 1201) return BigEndianUnicode();
  if (codePage == CP_ACP) return Default();
  static std::mutex lock;
  static std::map<Cardinal, std::unique_ptr<TEncoding>> pages;
  std::lock_guard<std::mutex> g(lock);
  auto& slot = pages[codePage];
  if (!slot) slot.reset(new TEncoding(Kind::CodePage, codePage));
  return slot.get();
}

std::string TEncoding::GetPreamble() const {
  switch (FKind) {
    case Kind::UTF8: return "\xEF\xBB\xBF";
    case Kind::UTF16LE: return "\xFF\xFE";
    case Kind::UTF16BE: return "\xFE\xFF";
    default: return std::string();
  }
}

std::string TEncoding::GetBytes(const UnicodeString& s) const {
  switch (FKind) {
    case Kind::UTF8: return UnicodeToUTF8(s);
    case Kind::UTF16LE:
    case Kind::UTF16BE: {
      std::string out(s.size() * 2, '\0');
      bool le = FKind == Kind::UTF16LE;
      // Each 16-bit unit becomes two bytes: U+20AC is written as AC 20 in little-endian order and
      // as 20 AC in big-endian. A surrogate pair passes through as two units.
      for (size_t i = 0; i < s.size(); ++i) {
        out[2 * i + (le ? 0 : 1)] = static_cast<char>(s[i] & 0xFF);
        out[2 * i + (le ? 1 : 0)] = static_cast<char>(s[i] >> 8);
      }
      return out;
    }
    case Kind::Ansi: return UnicodeToCodePage(s, CP_ACP);
    case Kind::CodePage: return UnicodeToCodePage(s, FCodePage);
  }
  return std::string();
}

UnicodeString TEncoding::GetString(const std::string& bytes) const {
  switch (FKind) {
    case Kind::UTF8: return UTF8ToUnicode(bytes);
    case Kind::UTF16LE:
    case Kind::UTF16BE: {
      // An odd last byte cannot form a character; it is dropped rather than read past.
      UnicodeString out(bytes.size() / 2, u'\0');
      bool le = FKind == Kind::UTF16LE;
      for (size_t i = 0; i < out.size(); ++i) {
        // Taken as unsigned: where char is signed, a byte AC would be widened with its sign, and
        // the OR would then fill the high byte with ones.
        auto lo = static_cast<unsigned char>(bytes[2 * i + (le ? 0 : 1)]);
        auto hi = static_cast<unsigned char>(bytes[2 * i + (le ? 1 : 0)]);
        out[i] = static_cast<char16_t>(lo | (hi << 8));
      }
      return out;
    }
    case Kind::Ansi: return CodePageToUnicode(bytes, CP_ACP);
    case Kind::CodePage: return CodePageToUnicode(bytes, FCodePage);
  }
  return UnicodeString();
}

TEncoding* TEncoding::DetectBOM(const std::string& bytes, size_t& preambleLength) {
  preambleLength = 0;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    preambleLength = 3;
    return UTF8();
  }
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
    preambleLength = 2;
    return Unicode();
  }
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFE\xFF") == 0) {
    preambleLength = 2;
    return BigEndianUnicode();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Streams

RV_IMPLEMENT_CLASS(TStream, TObject)
RV_IMPLEMENT_CLASS(TCustomMemoryStream, TStream)
RV_IMPLEMENT_CLASS_CREATABLE(TMemoryStream, TCustomMemoryStream)
RV_IMPLEMENT_CLASS_CREATABLE(TBytesStream, TMemoryStream)
RV_IMPLEMENT_CLASS(TFileStream, TStream)

TStream::~TStream() = default;

Int64 TStream::GetSize() {
  Int64 pos = Seek(0, soCurrent);
  Int64 size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}
void TStream::SetSize(Int64) {}

// All or nothing for the caller: a short read throws, though the bytes that did arrive have been
// consumed by then. A count of 0 succeeds without calling Read.
void TStream::ReadBuffer(void* buffer, Integer count) {
  if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw EReadError(RTLConsts::SReadError);
}
void TStream::WriteBuffer(const void* buffer, Integer count) {
  if (count < 0 || (count > 0 && Write(buffer, count) != count)) throw EWriteError(RTLConsts::SWriteError);
}

// A count of 0 means the whole source from its start; a positive count copies from the source's
// present position. Writing begins at this stream's present position in both cases.
Int64 TStream::CopyFrom(TStream& source, Int64 count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  Int64 result = count;
  // Copies in pieces of little more than 1 MiB, however long the source; the extra byte keeps the
  // buffer from being empty when there is nothing to copy. 3145728 bytes go as two pieces of
  // 1048577 and one of 1048574.
  std::vector<char> buf(static_cast<size_t>(std::min<Int64>(count, 1 << 20)) + 1);
  while (count > 0) {
    Integer n = static_cast<Integer>(std::min<Int64>(count, static_cast<Int64>(buf.size())));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    count -= n;
  }
  return result;
}

std::string TStream::ReadAll() {
  std::string out;
  Int64 remain = Size() - Position();
  if (remain > 0) {
    if (remain > INT32_MAX) throw EReadError(RTLConsts::SReadError);
    out.resize(static_cast<size_t>(remain));
    ReadBuffer(out.data(), static_cast<Integer>(remain));
  }
  return out;
}

Integer TCustomMemoryStream::Read(void* buffer, Integer count) {
  if (FPosition >= 0 && count >= 0) {
    // What is left caps the count: at position 8 of 10 a request for 5 copies 2 bytes and returns
    // 2. A position past the end makes n negative, and the result is 0.
    Int64 n = FSize - FPosition;
    if (n > 0) {
      if (n > count) n = count;
      std::memcpy(buffer, static_cast<char*>(FMemory) + FPosition, static_cast<size_t>(n));
      FPosition += n;
      return static_cast<Integer>(n);
    }
  }
  return 0;
}

// The position is not held within the data: it may be set before the start or past the end, and
// Read and Write test it when they are called.
Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = FSize + offset; break;
  }
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
  if (FSize > 0) stream.WriteBuffer(FMemory, static_cast<Integer>(FSize));
}
void TCustomMemoryStream::SaveToFile(const UnicodeString& fileName) {
  WriteFileAtomically(fileName, std::string(static_cast<const char*>(FMemory), static_cast<size_t>(FSize)));
}

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  SetCapacity(0);
  FSize = 0;
  FPosition = 0;
}

// Writes the rounded capacity back through the reference, and SetCapacity stores it with the block
// returned. When this throws, neither member has changed and a failed realloc has left the old
// block intact.
void* TMemoryStream::Realloc(Int64& newCapacity) {
  constexpr Int64 kDelta = 8192;
  if (newCapacity > INT64_MAX / 2) throw EStreamError(RTLConsts::SMemoryStreamError);
  // Rounds up to a multiple of 8192, so that many small writes seldom reallocate: 10000 becomes
  // 16384. A capacity equal to the present size is taken exactly, which trims the block to its
  // data.
  if (newCapacity > 0 && newCapacity != FSize) newCapacity = (newCapacity + (kDelta - 1)) & ~(kDelta - 1);
  if (newCapacity == FCapacity) return FMemory;
  if (newCapacity == 0) {
    std::free(FMemory);
    return nullptr;
  }
  void* p = std::realloc(FMemory, static_cast<size_t>(newCapacity));
  if (!p) throw EStreamError(RTLConsts::SMemoryStreamError);
  return p;
}

void TMemoryStream::SetCapacity(Int64 newCapacity) {
  if (newCapacity < 0) newCapacity = 0;
  void* p = Realloc(newCapacity);
  FMemory = p;
  FCapacity = newCapacity;
}

void TMemoryStream::SetSize(Int64 newSize) {
  if (newSize < 0) newSize = 0;
  Int64 oldPosition = FPosition;
  SetCapacity(newSize);
  FSize = newSize;
  if (oldPosition > newSize) Seek(0, soEnd);
}

Integer TMemoryStream::Write(const void* buffer, Integer count) {
  // A position sought far past the end cannot grow the stream beyond what an Int64 counts.
  if (FPosition >= 0 && count >= 0 && FPosition <= INT64_MAX / 2 - count) {
    Int64 pos = FPosition + count;
    if (pos > 0) {
      if (pos > FSize) {
        if (pos > FCapacity) SetCapacity(pos);
        FSize = pos;
      }
      std::memcpy(static_cast<char*>(FMemory) + FPosition, buffer, static_cast<size_t>(count));
      FPosition = pos;
      return count;
    }
  }
  return 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  Int64 count = stream.Size();
  SetSize(count);
  if (count != 0) stream.ReadBuffer(FMemory, static_cast<Integer>(count));
}

void TMemoryStream::LoadFromFile(const UnicodeString& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

RV_IMPLEMENT_CLASS(TPointerStream, TCustomMemoryStream)

TBytesStream::TBytesStream(const std::string& bytes) {
  if (!bytes.empty()) {
    WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    // Back to the start, because WriteBuffer left the position behind the last byte and a reader
    // would find nothing there.
    FPosition = 0;
  }
}

TFileStream::TFileStream(const UnicodeString& fileName, Word mode) : FFileName(fileName) {
  std::string name = SysFileName(fileName);
  if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
    // The permissions the user's mask allows, as for any file a program creates.
    FHandle = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) {
      int e = errno;
      throw EFCreateError(Format(RTLConsts::SFCreateErrorEx, {ExpandFileName(fileName), SysErrorMessage(e)}));
    }
    return;
  }
  int flags = O_CLOEXEC;
  switch (mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  FHandle = ::open(name.c_str(), flags);
  struct stat st;
  // A directory can be opened for reading on POSIX systems and only the reads would fail, so it is
  // refused here with a fitting error. errno is set after close, which could overwrite it.
  if (FHandle >= 0 && ::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    errno = EISDIR;
  }
  if (FHandle < 0) {
    int e = errno;
    throw EFOpenError(Format(RTLConsts::SFOpenErrorEx, {ExpandFileName(fileName), SysErrorMessage(e)}));
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

Integer TFileStream::Read(void* buffer, Integer count) {
  if (count <= 0) return 0;
  ssize_t r;
  // A call that a signal interrupted before any data moved is repeated. Other failures come back
  // as 0 bytes, which ReadBuffer turns into an exception; a direct caller sees the same result as
  // at the end of the file.
  do r = ::read(FHandle, buffer, static_cast<size_t>(count));
  while (r < 0 && errno == EINTR);
  return r < 0 ? 0 : static_cast<Integer>(r);
}
Integer TFileStream::Write(const void* buffer, Integer count) {
  if (count <= 0) return 0;
  ssize_t r;
  do r = ::write(FHandle, buffer, static_cast<size_t>(count));
  while (r < 0 && errno == EINTR);
  return r < 0 ? 0 : static_cast<Integer>(r);
}
Int64 TFileStream::Seek(Int64 offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  return static_cast<Int64>(r);
}
void TFileStream::SetSize(Int64 newSize) {
  Int64 pos = Position();
  if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) throw EStreamError(RTLConsts::SWriteError);
  // ftruncate leaves the file offset where it was; from beyond the new end, the next write would
  // leave a hole.
  if (pos > newSize) Seek(0, soEnd);
}

// ---------------------------------------------------------------------------------------------
// TStrings

namespace {
// BeginUpdate now, EndUpdate when the scope ends, also when a line is refused (a duplicate in a
// sorted list) halfway: the list must not stay silent for ever after.
class TUpdateScope {
 public:
  // Notes how many exceptions are in flight at the start: a higher count in the destructor means
  // that a new one is leaving the scope.
  explicit TUpdateScope(TStrings& strings) : FStrings(strings), FUncaught(std::uncaught_exceptions()) {
    FStrings.BeginUpdate();
  }
  // A change handler may raise; it is passed on unless another exception is already on its way.
  ~TUpdateScope() noexcept(false) {
    if (std::uncaught_exceptions() == FUncaught) {
      FStrings.EndUpdate();
      return;
    }
    // An exception that escaped while another unwinds the stack would end the program.
    try {
      FStrings.EndUpdate();
    } catch (...) {
    }
  }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  TStrings& FStrings;
  int FUncaught;
};
}  // namespace

RV_IMPLEMENT_CLASS(TStrings, TObject)
RV_IMPLEMENT_CLASS_CREATABLE(TStringList, TStrings)

TStrings::~TStrings() = default;

void TStrings::Error(const char16_t* msg, Integer data) { throw EStringListError(Format(msg, {data})); }

void TStrings::Put(Integer index, const UnicodeString& s) {
  TObject* obj = GetObject(index);
  Delete(index);
  InsertObject(index, s, obj);
}
TObject* TStrings::GetObject(Integer) const { return nullptr; }
void TStrings::PutObject(Integer, TObject*) {}
void TStrings::InsertObject(Integer index, const UnicodeString& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}
Integer TStrings::Add(const UnicodeString& s) {
  Integer i = Count();
  Insert(i, s);
  return i;
}
Integer TStrings::AddObject(const UnicodeString& s, TObject* obj) {
  Integer i = Add(s);
  PutObject(i, obj);
  return i;
}
Integer TStrings::IndexOf(const UnicodeString& s) const {
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiCompareText(Get(i), s) == 0) return i;
  return -1;
}
void TStrings::Exchange(Integer index1, Integer index2) {
  UnicodeString s1 = Get(index1), s2 = Get(index2);
  TObject *o1 = GetObject(index1), *o2 = GetObject(index2);
  Put(index1, s2);
  PutObject(index1, o2);
  Put(index2, s1);
  PutObject(index2, o1);
}
void TStrings::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  UnicodeString s = Get(curIndex);
  TObject* o = GetObject(curIndex);
  Delete(curIndex);
  InsertObject(newIndex, s, o);
}
void TStrings::AddStrings(const TStrings& strings) {
  TUpdateScope update(*this);
  for (Integer i = 0; i < strings.Count(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
}
void TStrings::Assign(const TStrings& source) {
  if (&source == this) return;
  TUpdateScope update(*this);
  Clear();
  NameValueSeparator = source.NameValueSeparator;
  LineBreak = source.LineBreak;
  AddStrings(source);
}
Integer TStrings::IndexOfName(const UnicodeString& name) const {
  for (Integer i = 0; i < Count(); ++i) {
    UnicodeString s = Get(i);
    // Only the first separator divides a line: with = as separator, a=b=c has the name a and the
    // value b=c. A line without one is passed over.
    size_t p = s.find(NameValueSeparator);
    if (p != UnicodeString::npos && AnsiCompareText(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}
Integer TStrings::IndexOfObject(const TObject* obj) const {
  for (Integer i = 0; i < Count(); ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}
UnicodeString TStrings::Names(Integer index) const {
  UnicodeString s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == UnicodeString::npos ? UnicodeString() : s.substr(0, p);
}
UnicodeString TStrings::ValueFromIndex(Integer index) const {
  UnicodeString s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == UnicodeString::npos ? UnicodeString() : s.substr(p + 1);
}
UnicodeString TStrings::Values(const UnicodeString& name) const {
  Integer i = IndexOfName(name);
  return i < 0 ? UnicodeString() : ValueFromIndex(i);
}
void TStrings::SetValue(const UnicodeString& name, const UnicodeString& value) {
  Integer i = IndexOfName(name);
  // An empty value removes the first line of that name, so that no name is stored with nothing
  // after it.
  if (!value.empty()) {
    UnicodeString line = name + NameValueSeparator + value;
    if (i < 0) Add(line);
    else Put(i, line);
  } else if (i >= 0) {
    Delete(i);
  }
}

UnicodeString TStrings::Text() const {
  UnicodeString out;
  for (Integer i = 0; i < Count(); ++i) {
    out += Get(i);
    // The last line gets its break too: with CR LF, the lines a and b give a, CR LF, b, CR LF.
    // SplitLines counts no empty line after a final break, so this reads back as two lines.
    out += LineBreak;
  }
  return out;
}

std::vector<UnicodeString> TStrings::SplitLines(const UnicodeString& text) {
  std::vector<UnicodeString> lines;
  size_t n = text.size(), start = 0, i = 0;
  while (i < n) {
    Char c = text[i];
    // CR, LF and CR LF each end one line; the pair is taken together so that it does not add an
    // empty line. Two LFs in a row do give one.
    if (c == u'\r' || c == u'\n') {
      lines.emplace_back(text, start, i - start);
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.emplace_back(text, start, n - start);
  return lines;
}

void TStrings::SetLines(std::vector<UnicodeString>&& lines) {
  TUpdateScope update(*this);
  Clear();
  for (auto& l : lines) Add(l);
}

void TStrings::SetText(const UnicodeString& text) { SetLines(SplitLines(text)); }

UnicodeString TStrings::DelimitedText(Char delimiter, Char quote) const {
  UnicodeString out;
  for (Integer i = 0; i < Count(); ++i) {
    UnicodeString s = Get(i);
    // An empty item is nothing between two delimiters; only a list of one empty string is
    // written as two quotes, so that it does not read back as no item at all.
    bool needQuote = s.empty() && Count() == 1;
    for (Char c : s)
      if (c <= u' ' || c == delimiter || c == quote) needQuote = true;
    if (needQuote) {
      // A quote mark inside is doubled: with a comma and double quotes, the items a b and c"d are
      // written as "a b","c""d".
      UnicodeString q(1, quote);
      for (Char c : s) {
        q.push_back(c);
        if (c == quote) q.push_back(c);
      }
      q.push_back(quote);
      s = q;
    }
    if (i > 0) out.push_back(delimiter);
    out += s;
  }
  return out;
}
UnicodeString TStrings::CommaText() const { return DelimitedText(u',', u'"'); }

void TStrings::SetCommaText(const UnicodeString& value) {
  // The text ends at a NUL, as the platform's does; a NUL is neither a blank nor part of an item,
  // so reading on past it would find an empty item there for ever.
  const UnicodeString text = value.substr(0, value.find(u'\0'));
  std::vector<UnicodeString> items;
  size_t i = 0, n = text.size();
  auto skipBlanks = [&] {
    while (i < n && text[i] > 0 && text[i] <= u' ') ++i;
  };
  skipBlanks();
  while (i < n) {
    UnicodeString item;
    // A quoted item runs to the next mark that is not doubled; a doubled one stands for the mark
    // itself, so "a""b" gives a"b. Blanks and commas inside are kept, and without a closing mark
    // the item runs to the end.
    if (text[i] == u'"') {
      ++i;
      while (i < n) {
        if (text[i] == u'"') {
          if (i + 1 < n && text[i + 1] == u'"') {
            item.push_back(u'"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item.push_back(text[i++]);
      }
    } else {
      while (i < n && text[i] > u' ' && text[i] != u',') item.push_back(text[i++]);
    }
    // Stored even when empty, which is how two commas in a row yield an empty item. Blanks alone
    // also part items: a b gives two.
    items.push_back(item);
    skipBlanks();
    if (i < n && text[i] == u',') {
      ++i;
      skipBlanks();
      // A comma at the very end announces one more item, an empty one. DelimitedText writes the
      // items a and an empty string as "a," and this brings both back.
      if (i >= n) items.emplace_back();
    }
  }
  SetLines(std::move(items));
}

// Hands the lines over one at a time in the same string, which is refilled before each call, so
// onLine may change the text or move it out.
TEncoding* ForEachTextLine(const std::string& bytes, TEncoding* encoding,
                           const std::function<void(UnicodeString& line)>& onLine) {
  size_t bom = 0;
  // A byte order mark in the data overrules the encoding passed in, which in turn overrules the
  // default. The one used is returned so that the caller can remember it.
  TEncoding* detected = TEncoding::DetectBOM(bytes, bom);
  TEncoding* enc = detected ? detected : (encoding ? encoding : TEncoding::Default());
  const TEncoding::Kind kind = enc->GetKind();
  UnicodeString line;
  if (kind == TEncoding::Kind::UTF16LE || kind == TEncoding::Kind::UTF16BE) {
    // An odd last byte cannot form a character; it is dropped, as decoding the whole text does.
    const bool le = kind == TEncoding::Kind::UTF16LE;
    const size_t units = (bytes.size() - bom) / 2;
    auto unit = [&](size_t i) {
      auto lo = static_cast<unsigned char>(bytes[bom + 2 * i + (le ? 0 : 1)]);
      auto hi = static_cast<unsigned char>(bytes[bom + 2 * i + (le ? 1 : 0)]);
      return static_cast<Char>(lo | (hi << 8));
    };
    size_t i = 0;
    while (i < units) {
      line.clear();
      Char c = 0;
      for (; i < units; ++i) {
        c = unit(i);
        if (c == u'\r' || c == u'\n') break;
        line.push_back(c);
      }
      if (i < units) {
        ++i;
        if (c == u'\r' && i < units && unit(i) == u'\n') ++i;
      }
      onLine(line);
    }
    return enc;
  }
  // For the Ansi kind GetString decodes with CP_ACP, so the width of a character has to be asked
  // of that same page.
  Cardinal codePage = kind == TEncoding::Kind::CodePage ? enc->CodePage() : CP_ACP;
  if (kind != TEncoding::Kind::UTF8 && CodePageMaxCharSize(codePage) != 1) {
    // In a page of several bytes a character could hold a CR or LF byte: decode the whole text.
    UnicodeString text = enc->GetString(bytes.substr(bom));
    size_t n = text.size(), i = 0;
    while (i < n) {
      size_t end = i;
      while (end < n && text[end] != u'\r' && text[end] != u'\n') ++end;
      line.assign(text, i, end - i);
      i = end;
      if (i < n) {
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        ++i;
      }
      onLine(line);
    }
    return enc;
  }
  // UTF-8 and single-byte pages: a CR or LF byte is always a line end, and a character never
  // spans one, so each line decodes on its own exactly as within the whole text.
  size_t n = bytes.size(), i = bom;
  std::string chunk;
  while (i < n) {
    size_t end = i;
    while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    if (end == i) {
      // Emptied by hand, since line may still hold what the previous call left in it.
      line.clear();
    } else {
      chunk.assign(bytes, i, end - i);
      line = enc->GetString(chunk);
    }
    i = end;
    if (i < n) {
      if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
      ++i;
    }
    onLine(line);
  }
  return enc;
}

void TStrings::LoadFromBytes(const std::string& bytes, TEncoding* encoding) {
  // The lines are collected first, so that an exception while decoding leaves the list as it was.
  std::vector<UnicodeString> lines;
  TEncoding* enc = ForEachTextLine(bytes, encoding, [&](UnicodeString& line) { lines.push_back(std::move(line)); });
  SetLines(std::move(lines));
  // Remembered only once the lines are in. SaveToBytes falls back on it when no encoding is named,
  // so text loaded as UTF-16 is written back as UTF-16.
  FEncoding = enc;
}

void TStrings::LoadFromStream(TStream& stream, TEncoding* encoding) { LoadFromBytes(stream.ReadAll(), encoding); }

void TStrings::LoadFromFile(const UnicodeString& fileName, TEncoding* encoding) {
  LoadFromBytes(ReadFileBytes(fileName), encoding);
}

std::string TStrings::SaveToBytes(TEncoding* encoding) const {
  TEncoding* enc = encoding ? encoding : (FEncoding ? FEncoding : TEncoding::Default());
  std::string out = WriteBOM ? enc->GetPreamble() : std::string();
  out += enc->GetBytes(Text());
  return out;
}

void TStrings::SaveToStream(TStream& stream, TEncoding* encoding) const { stream.WriteString(SaveToBytes(encoding)); }

void TStrings::SaveToFile(const UnicodeString& fileName, TEncoding* encoding) const {
  WriteFileAtomically(fileName, SaveToBytes(encoding));
}

void TStrings::BeginUpdate() {
  if (FUpdateCount++ == 0) SetUpdateState(true);
}
void TStrings::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

// ---------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  if (FOwnsObjects)
    for (auto& it : FList) delete it.obj;
}

void TStringList::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count()) Error(RTLConsts::SListIndexError, index);
}

const UnicodeString& TStringList::Ref(Integer index) const {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)].str;
}
UnicodeString TStringList::Get(Integer index) const { return Ref(index); }

void TStringList::SetCapacity(Integer newCapacity) {
  if (newCapacity < Count()) Error(RTLConsts::SListCapacityError, newCapacity);
  if (newCapacity == Count())
    FList.shrink_to_fit();
  else
    FList.reserve(static_cast<size_t>(newCapacity));
}

void TStringList::AppendTo(Integer index, const UnicodeString& text) {
  // Longer text could put the line out of order, and Find relies on the order; Put and
  // InsertObject refuse for the same reason.
  if (FSorted) Error(RTLConsts::SSortedListError, 0);
  CheckIndex(index);
  Changing();
  UnicodeString& line = FList[static_cast<size_t>(index)].str;
  // Grown by half again, not doubled: most lines get one addition, and a line that gets many
  // still costs what they add in all. The new storage is made at that size and the line moved
  // into it (reserve on the line itself would double its capacity whatever it is asked for).
  const size_t needed = line.size() + text.size();
  if (needed > line.capacity()) {
    UnicodeString grown;
    grown.reserve(std::max(needed, line.capacity() + line.capacity() / 2));
    grown += line;
    line.swap(grown);
  }
  line += text;
  Changed();
}

void TStringList::Put(Integer index, const UnicodeString& s) {
  if (FSorted) Error(RTLConsts::SSortedListError, 0);
  CheckIndex(index);
  Changing();
  // Only the text is replaced. The base version deletes the line and inserts it anew, which here
  // would free an owned object.
  FList[static_cast<size_t>(index)].str = s;
  Changed();
}
TObject* TStringList::GetObject(Integer index) const {
  CheckIndex(index);
  return FList[static_cast<size_t>(index)].obj;
}
void TStringList::PutObject(Integer index, TObject* obj) {
  CheckIndex(index);
  Changing();
  auto& slot = FList[static_cast<size_t>(index)].obj;
  if (FOwnsObjects && slot != obj) delete slot;
  slot = obj;
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  if (FOwnsObjects)
    for (auto& it : FList) delete it.obj;
  FList.clear();
  Changed();
}

void TStringList::Delete(Integer index) {
  CheckIndex(index);
  Changing();
  TObject* obj = FList[static_cast<size_t>(index)].obj;
  FList.erase(FList.begin() + index);
  // Freed only when its line is gone, so that its destructor cannot come upon it through this
  // list.
  if (FOwnsObjects) delete obj;
  Changed();
}

// Checks neither index nor order: InsertObject has checked the index before, and AddObject passes
// the end of the list or the place that Find gave.
void TStringList::InsertItem(Integer index, const UnicodeString& s, TObject* obj) {
  Changing();
  FList.insert(FList.begin() + index, Item{s, obj});
  Changed();
}

void TStringList::Insert(Integer index, const UnicodeString& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(Integer index, const UnicodeString& s, TObject* obj) {
  if (FSorted) Error(RTLConsts::SSortedListError, 0);
  if (index < 0 || index > Count()) Error(RTLConsts::SListIndexError, index);
  InsertItem(index, s, obj);
}

Integer TStringList::Add(const UnicodeString& s) { return AddObject(s, nullptr); }

Integer TStringList::AddObject(const UnicodeString& s, TObject* obj) {
  Integer index;
  // Duplicates matters in a sorted list alone. There Find sets index to the place for s, whether
  // or not it is found.
  if (!FSorted) {
    index = Count();
  } else if (Find(s, index)) {
    switch (Duplicates) {
      // The line already there stands for the new one; obj is not stored, so it does not become
      // the list's to free.
      case dupIgnore: return index;
      case dupError: throw EStringListError(RTLConsts::SDuplicateString);
      case dupAccept: break;
    }
  }
  InsertItem(index, s, obj);
  return index;
}

// The one ordering shared by Sort, Find and IndexOf; searching a sorted list works only as long as
// they agree.
Integer TStringList::CompareStrings(const UnicodeString& s1, const UnicodeString& s2) const {
  return FCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

Integer TStringList::IndexOf(const UnicodeString& s) const {
  if (FSorted) {
    Integer index;
    return Find(s, index) ? index : -1;
  }
  for (Integer i = 0; i < Count(); ++i)
    if (CompareStrings(FList[static_cast<size_t>(i)].str, s) == 0) return i;
  return -1;
}

// Halves the range until it is empty; index then holds the match or the place where s belongs.
// Looking for d in a, c, e: c is less, so lo = 2; e is greater, so hi = 1; the result is false
// with index 2.
bool TStringList::Find(const UnicodeString& s, Integer& index) const {
  bool result = false;
  Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    Integer mid = lo + (hi - lo) / 2;
    Integer c = CompareStrings(FList[static_cast<size_t>(mid)].str, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        result = true;
        // Where equal lines may occur the search goes on to the left for the first of them: in b,
        // b, c it meets b at 1, then at 0, and gives 0. Otherwise lo = mid with hi = mid - 1 ends
        // the loop at once.
        if (Duplicates != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return result;
}

void TStringList::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
  Changed();
}

void TStringList::Move(Integer curIndex, Integer newIndex) {
  // The line moves with its object: going through Delete and Insert would free an owned object
  // on the way. A sorted list refuses before anything changes.
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (FSorted) Error(RTLConsts::SSortedListError, 0);
  Changing();
  Item item = std::move(FList[static_cast<size_t>(curIndex)]);
  FList.erase(FList.begin() + curIndex);
  FList.insert(FList.begin() + newIndex, std::move(item));
  Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (Count() <= 1) return;
  Changing();
  // Sort a permutation and apply it, so that the comparison sees the list as it was.
  std::vector<Integer> order(FList.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Integer>(i);
  // Only the indexes are reordered here, so a comparison that throws leaves the lines as they
  // were. compare must not alter the list, since a and b are places in it.
  MergeSort(order, [&](Integer a, Integer b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(FList.size());
  // Each entry of order is the old place of the line that comes next: 2, 0, 1 turns A, B, C into
  // C, A, B. The objects go along with their strings.
  for (Integer i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
  FList = std::move(sorted);
  Changed();
}

void TStringList::Sort() {
  CustomSort([](TStringList& l, Integer a, Integer b) { return l.CompareStrings(l.FList[a].str, l.FList[b].str); });
}

void TStringList::SetSorted(bool value) {
  if (FSorted == value) return;
  // Sorted before the flag is set, since Find trusts the flag. Switching it off leaves the lines
  // in their present order.
  if (value) Sort();
  FSorted = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (FCaseSensitive == value) return;
  // Set before the sort, which compares by it; lines left in the old order would mislead Find.
  FCaseSensitive = value;
  if (FSorted) Sort();
}

void TStringList::SetUpdateState(bool updating) {
  if (updating) Changing();
  else Changed();
}

void TStringList::Changed() {
  // EndUpdate brings the count to 0 before it calls SetUpdateState, so the report held back during
  // the update gets through here, once for the whole batch.
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}
void TStringList::Changing() {
  if (FUpdateCount == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetLines(std::vector<UnicodeString>&& lines) {
  // Clear, Add and the direct additions to FList below call no handler while this scope holds the
  // count up; OnChange hears of the new lines when it ends.
  TUpdateScope update(*this);
  Clear();
  if (!FSorted) {
    FList.reserve(lines.size());
    for (auto& l : lines) FList.push_back(Item{std::move(l), nullptr});
  } else {
    // Add finds the place for each line and applies Duplicates; if it throws, the lines added
    // before that stay.
    for (auto& l : lines) Add(l);
  }
}
