/*
 * Drives the list, string list and memory stream classes through their public calls and reads back
 * counts, bytes and capacities. Tracked objects add to a counter held by the test when they die,
 * so who owns a list item shows up as a number. The stream tests compare exact bytes, and damaged
 * or oversized requests are followed by a check that the old content is still there. Block sizes
 * are checked in steps of 262144 bytes, where the way a size was reached (written, set or cleared)
 * decides the result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "RVClasses.h"

namespace {

// An object that records its destruction, to see who frees what.
struct Tracked : TObject {
  // The counter is only borrowed, so it has to outlive the object; the tests declare it before the
  // first Tracked that points at it.
  explicit Tracked(int v, int* freed) : value(v), freed(freed) {}
  ~Tracked() override { ++*freed; }
  int value;
  int* freed;
};

// Takes the list item first and the sought object second, and is negative when the item sorts
// lower. The difference serves as an order only while it fits an int, which the small values used
// here ensure.
int CompareTracked(void* item, void* toFind) {
  return static_cast<Tracked*>(item)->value - static_cast<Tracked*>(toFind)->value;
}

}  // namespace

TEST(RVList, OwnsItsObjectsExceptWhenDeletedAsPointer) {
  int freed = 0;
  auto* kept = new Tracked(2, &freed);
  {
    TRVList list;
    list.Add(new Tracked(1, &freed));
    list.Add(kept);
    list.Add(new Tracked(3, &freed));
    // Frees the object with value 1 at once and moves kept down to index 0, which the next call
    // relies on.
    list.Delete(0);
    EXPECT_EQ(freed, 1);
    list.DeleteAsPointer(0);  // kept leaves the list alive
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(list.Count(), 1);
    // Removing an object that is no longer in the list reports -1 and must not free it.
    EXPECT_EQ(list.Remove(kept), -1);
    EXPECT_THROW(list.Delete(5), EListError);
  }
  EXPECT_EQ(freed, 2);  // the destructor freed the last one
  // DeleteAsPointer handed kept back to the test, so the test has to free it; that brings the
  // counter from 2 to 3.
  delete kept;
  EXPECT_EQ(freed, 3);
}

TEST(RVList, FindBisectsAndNeverComparesOnAnEmptyList) {
  int freed = 0, calls = 0;
  Tracked probe(7, &freed);
  TRVList list;
  // Counts the comparisons, to prove that the search of an empty list returns before it calls back
  // with an item that does not exist.
  auto counting = [&](void* a, void* b) {
    ++calls;
    return CompareTracked(a, b);
  };
  EXPECT_EQ(list.Find(&probe, counting), -1);
  EXPECT_EQ(calls, 0);
  // Bisecting needs ascending items, so they are added in order. Value v then sits at (v - 1) / 2,
  // for example 7 at index 3.
  for (int v : {1, 3, 5, 7, 9, 11}) list.Add(new Tracked(v, &freed));
  for (int v : {1, 3, 5, 7, 9, 11}) {
    Tracked t(v, &freed);
    EXPECT_EQ(list.Find(&t, CompareTracked), (v - 1) / 2) << v;
  }
  // One value below the first item, one in a gap and one above the last, so the search runs out on
  // both sides and in the middle.
  for (int v : {0, 4, 12}) {
    Tracked t(v, &freed);
    EXPECT_EQ(list.Find(&t, CompareTracked), -1) << v;
  }
  // Orders by address and not by value, so the order that Find needs may be gone afterwards; that
  // is why this step comes last.
  list.SortPointers();
  for (Integer i = 1; i < list.Count(); i++) EXPECT_LT(list.Get(i - 1), list.Get(i));
}

TEST(RVIntegerList, StreamFormIsCountThenLittleEndianValues) {
  TRVIntegerList list;
  list.Add(1);
  list.Add(-2);
  list.Add(0x01020304);
  TMemoryStream ms;
  list.SaveToStream(ms);
  // The length is passed because the literal contains zero bytes, and a string built from the bare
  // literal would end at the first one. Four values of four bytes make 16; -2 appears as FE FF FF
  // FF.
  const std::string expected("\x03\0\0\0\x01\0\0\0\xFE\xFF\xFF\xFF\x04\x03\x02\x01", 16);
  EXPECT_EQ(ms.Bytes(), expected);

  TRVIntegerList back;
  // Must be gone after loading: a load replaces the content and does not append, so the count is 3
  // and not 4.
  back.Add(99);
  // Saving left the position behind the last value; the load starts at the current position and
  // needs the count first.
  ms.SetPosition(0);
  back.LoadFromStream(ms);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1], -2);
  EXPECT_EQ(back[2], 0x01020304);
}

TEST(RVIntegerList, LoadRefusesCountsTheStreamCannotHoldAndKeepsTheList) {
  const std::string cases[] = {
      std::string("\x05\0\0\0\x01\0\0\0", 8),   // five announced, one present
      std::string("\xFF\xFF\xFF\x7F", 4),       // a huge count
      std::string("\xFF\xFF\xFF\xFF", 4),       // a negative count
      std::string("\x01\0", 2),                 // no whole count
  };
  for (const auto& bytes : cases) {
    TRVIntegerList list;
    // Shows that a refused load leaves the list alone, so the count has to be checked before the
    // old items are dropped.
    list.Add(42);
    TBytesStream s(bytes);
    EXPECT_THROW(list.LoadFromStream(s), EReadError);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], 42);
  }
}

TEST(RVIntegerList, Operations) {
  std::unique_ptr<TRVIntegerList> list(TRVIntegerList::CreateEx(3, 7));
  EXPECT_EQ(list->Count(), 3);
  EXPECT_TRUE(list->AreAllEqualTo(7));
  EXPECT_FALSE(list->IsIdentityMap());
  // Returns the index of the first equal item, or of the new one: 7 is already at 0, while 8 is
  // appended behind three items and gets 3.
  EXPECT_EQ(list->AddUnique(7), 0);
  EXPECT_EQ(list->AddUnique(8), 3);
  EXPECT_EQ(list->IndexOf(9), -1);
  list->Fill(1);
  EXPECT_TRUE(list->AreAllEqualTo(1));
  list->InitWith(0, 0);
  EXPECT_TRUE(list->AreAllEqualTo(5));  // empty: vacuously true
  EXPECT_TRUE(list->IsIdentityMap());

  TRVIntegerList map;
  for (int v : {2, 0, 1}) map.Add(v);
  std::unique_ptr<TRVIntegerList> copy(TRVIntegerList::CreateCopy(map));
  EXPECT_EQ(copy->Count(), 3);
  TRVIntegerList reverse;
  // The target must have its full size beforehand, since the map fills it by index: map[0] = 2
  // sets reverse[2] = 0. The value comes first, then the count.
  reverse.InitWith(-1, 3);
  map.FillReverseMap(reverse);
  EXPECT_EQ(reverse[0], 1);
  EXPECT_EQ(reverse[1], 2);
  EXPECT_EQ(reverse[2], 0);
  TRVIntegerList tooShort;
  EXPECT_THROW(map.FillReverseMap(tooShort), EListError);
  EXPECT_THROW(map.Get(3), EListError);
}

TEST(RVIntegerList, SortOrdersFarApartValuesCorrectly) {
  // Ordering by the difference of two values would overflow here and misplace them.
  TRVIntegerList list;
  for (int v : {INT32_MAX, -1, INT32_MIN, 0, 5}) list.Add(v);
  list.Sort();
  const int expected[] = {INT32_MIN, -1, 0, 5, INT32_MAX};
  for (int i = 0; i < 5; i++) EXPECT_EQ(list[i], expected[i]);
}

TEST(RVColorList, AddUniqueSkipsNoColorAndDuplicates) {
  TRVColorList list;
  list.AddUnique(0x1FFFFFFF);
  EXPECT_EQ(list.Count(), 0);
  list.AddUnique(0xFF);
  list.AddUnique(0xFF);
  // Zero is an ordinary colour and not a mark for none, so it is added and makes two with the
  // single 0xFF.
  list.AddUnique(0);
  EXPECT_EQ(list.Count(), 2);
}

TEST(RVStringList, UnicodeOperationsMapToTheList) {
  TRVStringList list;
  list.AddUnicodeString(u"b\u0101");
  int freed = 0;
  // Lives on the stack, so the string list must not free the objects attached to its strings.
  Tracked obj(1, &freed);
  EXPECT_EQ(list.AddUnicodeStringWithObject(u"c", &obj), 1);
  list.AddUnicodeString(u"a");
  EXPECT_EQ(list.GetUnicodeString(0), u"b\u0101");
  EXPECT_EQ(list.IndexOfUnicodeString(u"c"), 1);
  EXPECT_EQ(list.GetObject(1), &obj);
  list.SetSorted(true);
  Integer index = -1;
  EXPECT_TRUE(list.FindUnicodeString(u"c", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.FindUnicodeString(u"bb", index));
}

TEST(RVMemoryStream, CapacityGrowsInQuarterMegabyteSteps) {
  TRVMemoryStream ms;
  EXPECT_EQ(ms.Capacity(), 0);
  ms.WriteBuffer("x", 1);
  EXPECT_EQ(ms.Capacity(), 262144);
  EXPECT_EQ(ms.Size(), 1);
  ms.SetSize(1);  // equal to the size: taken exactly
  EXPECT_EQ(ms.Capacity(), 1);
  // Stands behind the one byte, so the next write ends at 262145, one byte more than a single step
  // holds.
  ms.SetPosition(1);
  std::string big(262144, 'y');
  ms.WriteBuffer(big.data(), static_cast<Integer>(big.size()));
  EXPECT_EQ(ms.Capacity(), 2 * 262144);
  EXPECT_EQ(ms.Size(), 262145);
  ms.SetSize(10);
  EXPECT_EQ(ms.Capacity(), 262144);  // differs from the old size: rounded up
  EXPECT_EQ(ms.Position(), 10);      // was beyond the new end
  ms.Clear();
  EXPECT_EQ(ms.Capacity(), 0);
  EXPECT_EQ(ms.Size(), 0);
  EXPECT_EQ(ms.Position(), 0);
}

// Writes beyond the block grow it by half (so that writing a large part in small pieces copies
// it a few times, not once per step); sizes and capacities that are set are taken as asked.
TEST(RVMemoryStream, WritesGrowTheBlockByHalf) {
  TRVMemoryStream ms;
  ms.WriteBuffer("x", 1);
  EXPECT_EQ(ms.Capacity(), 262144);
  std::string big(262144, 'y');
  ms.WriteBuffer(big.data(), static_cast<Integer>(big.size()));
  EXPECT_EQ(ms.Capacity(), 2 * 262144);  // a step is more than half
  // Four of these eight writes outgrow the block, when the size passes 2, 3, 5 and 8 steps; the
  // others fit into the room gained before.
  for (int i = 0; i < 8; i++) ms.WriteBuffer(big.data(), static_cast<Integer>(big.size()));
  EXPECT_EQ(ms.Size(), 1 + 9 * 262144);
  EXPECT_EQ(ms.Capacity(), 3 * 4 * 262144);  // 2 -> 3 -> 5 (rounded up from 4.5) -> 8 -> 12 steps
  EXPECT_EQ(static_cast<const char*>(ms.Memory())[9 * 262144], 'y');
  ms.SetSize(1);  // shrinking is not stretched: one step
  EXPECT_EQ(ms.Capacity(), 262144);
  ms.SetSize(3 * 262144 + 1);  // nor is a size that is set
  EXPECT_EQ(ms.Capacity(), 4 * 262144);
  ms.SetCapacity(5 * 262144 + 1);  // nor a capacity
  EXPECT_EQ(ms.Capacity(), 6 * 262144);
}

TEST(RVMemoryStream, ReadWriteSeekEdgeRules) {
  TRVMemoryStream ms;
  char buf[8] = {};
  EXPECT_EQ(ms.Read(buf, 4), 0);
  EXPECT_EQ(ms.Write("abc", -1), 0);
  EXPECT_EQ(ms.Write("abc", 0), 0);  // position + count <= 0
  EXPECT_EQ(ms.Seek(-5, soBeginning), -5);  // no range check
  // The end would be -5 + 3 = -2, so nothing is written and no memory is touched.
  EXPECT_EQ(ms.Write("abc", 3), 0);
  EXPECT_EQ(ms.Read(buf, 3), 0);
  ms.Seek(0, soBeginning);
  EXPECT_EQ(ms.Write("abcdef", 6), 6);
  EXPECT_EQ(ms.Seek(-2, soEnd), 4);
  // Eight bytes are asked for but only two lie between position 4 and the end at 6; the short
  // count is the result, not an error.
  EXPECT_EQ(ms.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(ms.Seek(-3, soCurrent), 3);
  EXPECT_EQ(ms.Read(buf, -1), 0);
  // A write beyond the end fills the gap with zeros.
  ms.SetSize(2);
  // Bytes 2 and 3 held "cd" before the stream was cut to two bytes, so the gap has to be cleared
  // and not just skipped.
  ms.Seek(4, soBeginning);
  EXPECT_EQ(ms.Write("z", 1), 1);
  TMemoryStream out;
  // The position is at the end, yet all five bytes come out: saving ignores it and starts at the
  // first byte.
  ms.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), std::string("ab\0\0z", 5));
}

TEST(RVMemoryStream, GrownBytesReadAsZerosAndAWriteBeyondTheLimitChangesNothing) {
  TRVMemoryStream ms;
  ms.WriteBuffer("abcdef", 6);
  ms.SetSize(2);
  ms.SetSize(6);  // the same block: the old "cdef" must not come back
  EXPECT_EQ(std::string(static_cast<const char*>(ms.Memory()), 6), std::string("ab\0\0\0\0", 6));
  // Position plus count would pass the largest 64-bit value, so the write has to be refused before
  // the size changes.
  ms.Seek(INT64_MAX - 1, soBeginning);
  EXPECT_THROW(ms.Write("xyz", 3), EStreamError);
  EXPECT_EQ(ms.Size(), 6);
}

TEST(RVMemoryStream, FailedGrowthRaisesAndKeepsTheBlock) {
  TRVMemoryStream ms;
  ms.WriteBuffer("abc", 3);
  try {
    // Rounding this size up to a whole step would overflow 64 bits; the growth has to fail with
    // the old block still in place.
    ms.SetSize(INT64_MAX - 5);
    FAIL() << "no exception";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), u"Out of memory while expanding memory stream");
  }
  EXPECT_EQ(ms.Size(), 3);
  EXPECT_EQ(ms.Capacity(), 262144);
  EXPECT_EQ(std::string(static_cast<const char*>(ms.Memory()), 3), "abc");
}

TEST(RVMemoryStream, LoadsWholeSourceFromItsStart) {
  TBytesStream src(std::string("hello"));
  // Loading must ignore this position: five bytes arrive, not the two that follow it.
  src.SetPosition(3);
  TRVMemoryStream ms;
  ms.LoadFromStream(src);
  EXPECT_EQ(ms.Size(), 5);
  EXPECT_EQ(ms.Capacity(), 262144);
  EXPECT_EQ(std::string(static_cast<const char*>(ms.Memory()), 5), "hello");
  TMemoryStream out;
  TRVMemoryStream empty;
  empty.SaveToStream(out);
  EXPECT_EQ(out.Size(), 0);
  EXPECT_THROW(ms.LoadFromFile(u"/nonexistent/dir/file.bin"), EFOpenError);
}
