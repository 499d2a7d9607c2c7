/*
 * Checks the layout record in its binary and hex text forms: the exact bytes written, payloads
 * longer or shorter than the known fields, and damaged input. A record is a kind and a payload
 * size, each a little-endian 32-bit number, then the payload. Kind 0 begins with 25 bytes of page
 * layout and may go on with 16 about paragraphs and markers; kind 1 has only the latter.
 */
#include <gtest/gtest.h>

#include "RVClasses.h"
#include "RVErrors.h"
#include "RVLayoutInfo.h"

namespace {

std::string Int(int32_t v) {
  std::string s(4, '\0');
  // The cast to unsigned makes the shift well defined for negative values too: -5 gives FB FF FF
  // FF.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

std::string ReadBackBytes(TRVMemoryStream& s) {
  // Writing leaves the position at the end, where there would be nothing to read.
  s.SetPosition(0);
  return s.ReadAll();
}

TEST(RVLayoutInfo, WritesTheRecord) {
  TRVLayoutInfo li;
  li.LeftMargin = 5;
  li.MaxTextWidth = 600;
  li.BiDiMode = rvbdRightToLeft;
  TRVMemoryStream s;
  li.SaveToStream(s, true, false);
  // The leading 33 is the optional size field: 8 bytes of kind and payload size plus 25 of payload
  // (six numbers and a direction byte). It does not count itself, so the whole is 37 bytes.
  std::string expected = Int(33) + Int(0) + Int(25) + Int(5) + Int(0) + Int(0) + Int(0) + Int(0) + Int(600) +
                         std::string(1, '\x02');
  EXPECT_EQ(ReadBackBytes(s), expected);
  EXPECT_EQ(expected.size(), 37u);

  TRVLayoutInfo sub;
  sub.FirstParaAborted = 1;
  sub.FirstMarkerListNo = 3;
  sub.FirstMarkerLevel = 2;
  TRVMemoryStream s2;
  sub.SaveToStream(s2, false, true);
  EXPECT_EQ(ReadBackBytes(s2), Int(1) + Int(16) + Int(1) + Int(0) + Int(3) + Int(2));

  TRVMemoryStream text;
  sub.SaveTextToStream(text, true);
  // The same bytes as the binary form above, two hex digits each: kind 1, size 16 (hex 10), then
  // 1, 0, 3, 2.
  EXPECT_EQ(ReadBackBytes(text), "010000001000000001000000000000000300000002000000\r\n");
}

TEST(RVLayoutInfo, ReadsKnownPartsAndSkipsTheRest) {
  // Kind 0 with a payload of 50: 25 + 16 known bytes, 9 skipped; a sentinel follows.
  std::string rec = Int(0) + Int(50) + Int(1) + Int(2) + Int(3) + Int(4) + Int(5) + Int(6) + std::string(1, '\x01') +
                    Int(1) + Int(1) + Int(7) + Int(8) + std::string(9, 'x') + "END";
  auto stream = RVRawStrToStream(rec);
  TRVLayoutInfo li;
  li.LoadFromStream(*stream, false);
  EXPECT_TRUE(li.Loaded);
  EXPECT_EQ(li.LeftMargin, 1);
  EXPECT_EQ(li.MaxTextWidth, 6);
  EXPECT_EQ(li.BiDiMode, rvbdLeftToRight);
  EXPECT_EQ(li.LastParaAborted, 1);
  EXPECT_EQ(li.FirstMarkerListNo, 7);
  EXPECT_EQ(li.FirstMarkerLevel, 8);
  // Reading must end at the payload's stated end, not after the last known field, or whatever
  // follows in the stream would be misread.
  EXPECT_EQ(stream->Position(), 8 + 50);

  TRVLayoutInfo only;
  // An empty payload is valid for kind 1; the fields keep their defaults, with -1 for no list.
  only.LoadBinary(Int(1) + Int(0));
  EXPECT_TRUE(only.Loaded);
  EXPECT_EQ(only.FirstMarkerListNo, -1);

  TRVLayoutInfo text;
  text.LoadText("010000001000000001000000000000000300000002000000");
  EXPECT_EQ(text.FirstParaAborted, 1);
  EXPECT_EQ(text.FirstMarkerListNo, 3);
}

TEST(RVLayoutInfo, BadRecordsFail) {
  struct Case {
    std::string bytes;
    bool vazeVeda;  // EVazeVedaError "Invalid RVF format" (else the stream's read error)
  } cases[] = {
      {Int(0) + Int(24) + std::string(24, '\0'), true},  // kind 0 under 25 bytes
      {Int(0) + Int(1000) + std::string(41, '\0'), true},  // more than the stream holds
      {Int(1) + Int(-5), true},
      {Int(0), false},  // shorter than the record
  };
  for (const Case& c : cases) {
    TRVLayoutInfo li;
    try {
      li.LoadBinary(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EVazeVedaError& e) {
      EXPECT_TRUE(c.vazeVeda);
      EXPECT_EQ(e.Message(), u"Invalid RVF format");
    } catch (const EReadError&) {
      EXPECT_FALSE(c.vazeVeda);
    }
    // A failed load must not leave the record marked as loaded, whichever exception ended it.
    EXPECT_FALSE(li.Loaded);
  }
  TRVLayoutInfo li;
  EXPECT_THROW(li.LoadText("0G"), EVazeVedaError);
}

}  // namespace

namespace {

// Every cut of a valid record, and random bytes, either load or fail with an exception.
TEST(RVLayoutInfo, TruncatedAndRandomRecords) {
  TRVLayoutInfo full;
  full.FirstParaAborted = 1;
  TRVMemoryStream s;
  full.SaveToStream(s, false, false);
  std::string rec = ReadBackBytes(s);
  uint32_t seed = 12345;
  // Up to the record's size this takes a prefix; beyond it, the full record gets 1 to 40 generated
  // bytes appended. The fixed seed makes each run the same.
  for (size_t cut = 0; cut <= rec.size() + 40; ++cut) {
    std::string bytes = rec.substr(0, std::min(cut, rec.size()));
    if (cut > rec.size())
      for (size_t i = 0; i < cut - rec.size(); ++i) bytes += static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
    TRVLayoutInfo li;
    try {
      li.LoadBinary(bytes);
      // Nothing shorter than the kind and size fields, 4 + 4 bytes, may load.
      EXPECT_GE(bytes.size(), 8u);
    } catch (const Exception&) {
      EXPECT_FALSE(li.Loaded);
    }
  }
}

}  // namespace
